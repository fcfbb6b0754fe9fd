// Saves a file the way many Windows programs do: the new version written
// beside it, then moved over it with MoveFileEx and replace. Tried again
// every millisecond until the move succeeds or the time is up, so the first
// moment it is allowed is found.
//   saver NEW TARGET MILLISECONDS
// Prints the attempts, the first refusal's error and the outcome; exit 0
// once moved, 1 when the time ran out, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: saver NEW TARGET MILLISECONDS\n");
    return 2;
  }
  const DWORD limit = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  const DWORD start = GetTickCount();
  unsigned long attempts = 0;
  DWORD first = 0;
  for (;;) {
    ++attempts;
    if (MoveFileExA(argv[1], argv[2], MOVEFILE_REPLACE_EXISTING)) {
      std::printf("moved after %lu attempts, first refusal %lu\n", attempts, first);
      return 0;
    }
    if (first == 0) first = GetLastError();
    if (GetTickCount() - start > limit) {
      std::printf("refused %lu times, first refusal %lu, last %lu\n", attempts, first, GetLastError());
      return 1;
    }
    Sleep(1);
  }
}
