#include <gtest/gtest.h>
#include <windows.h>

// Password bytes typed or given on the command line must be the same bytes
// on every test machine, so the run pins Windows-1252.
TEST(TestEnvironment, AnsiCodePageIsPinned) {
  EXPECT_EQ(GetACP(), 1252u);
  char up[] = "\xE9";  // e acute
  CharUpperA(up);
  EXPECT_EQ(static_cast<unsigned char>(up[0]), 0xC9u);
}
