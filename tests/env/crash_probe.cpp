// Crashes on purpose: the test run must count a crash under Wine as a
// failure, though Wine sometimes ends such a program with exit code 0.
#include <cstdio>

int main() {
  std::puts("crashing on purpose");
  std::fflush(stdout);
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}
