// Ornaby.exe started as its own process and driven the way a user would:
// clicks and texts sent to its controls, its real message boxes answered
// by pressing their buttons.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace kel::ornaby::test {

std::string WindowsPath(std::string unixPath);  // "/a/b" -> "Z:\a\b"
bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000);
// The text of another process's control (GetWindowText reads only captions).
std::string TextOf(HWND h);

class OrnabyProcess {
 public:
  // Copies exe to a folder of its own under a name whose windows Wine
  // draws itself (no window manager to wait for) and starts it in dir.
  OrnabyProcess(const std::string& exe, const std::string& dir);
  ~OrnabyProcess();
  OrnabyProcess(const OrnabyProcess&) = delete;
  OrnabyProcess& operator=(const OrnabyProcess&) = delete;

  bool Started() const { return started_; }
  // A visible top-level window of the program, waited for.
  HWND Wait(const char* cls, const char* caption);
  // Presses OK in the message box with this caption; returns its text.
  std::string AnswerBox(const char* caption);
  // The exit code once the program has ended, or -1 when it goes on.
  long ExitCode(DWORD ms = 10000);

 private:
  std::string bin_, exe_;
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// Clicks file in the main window, confirms "Lock this file ?", types the
// two colour numbers, presses the colour form's OK, types the password and
// presses the password dialog's OK. Returns "" or what went wrong.
std::string LockThroughTheWindows(OrnabyProcess& p, const std::string& file, const std::string& word,
                                  const std::string& back, const std::string& password);

}  // namespace kel::ornaby::test
