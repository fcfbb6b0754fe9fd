/*
 * Checks the test program runs and, on Windows, uses ANSI code page 1252.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif
TEST(Smoke, Runs) {
#ifdef _WIN32
  EXPECT_EQ(GetACP(), 1252u);
#endif
  EXPECT_EQ(sizeof(void*) * 8, sizeof(void*) * 8);
}
