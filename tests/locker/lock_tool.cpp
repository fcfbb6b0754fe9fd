// Locks one file through Ornaby's windows, for tests that go on to run the
// locked file elsewhere (DOSBox):
//   ornaby_lock_tool ORNABY.EXE DIR FILE WORDCOLOR BACKCOLOR PASSWORD
// Ornaby starts in DIR (its start-up directory, where FILE is listed).
// Exit code 0 once "Locked the file !" was shown and Ornaby ended with 0.
#include <cstdio>

#include "OrnabyDriver.h"

int main(int argc, char** argv) {
  using namespace kel::ornaby::test;
  if (argc != 7) {
    std::fprintf(stderr, "usage: ornaby_lock_tool ORNABY.EXE DIR FILE WORDCOLOR BACKCOLOR PASSWORD\n");
    return 2;
  }
  OrnabyProcess p(argv[1], argv[2]);
  if (!p.Started()) {
    std::fprintf(stderr, "Ornaby did not start\n");
    return 1;
  }
  std::string error = LockThroughTheWindows(p, argv[3], argv[4], argv[5], argv[6]);
  if (error.empty()) {
    std::string said = p.AnswerBox("Message");
    if (said != "Locked the file !") error = "after OK Ornaby said: " + said;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  PostMessageA(p.Wait("KelForm", "Ornaby  (v1.1)"), WM_CLOSE, 0, 0);
  long code = p.ExitCode();
  if (code != 0) {
    std::fprintf(stderr, "Ornaby ended with %ld\n", code);
    return 1;
  }
  return 0;
}
