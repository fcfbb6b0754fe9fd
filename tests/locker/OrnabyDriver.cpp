/*
 * Drives a separate Ornaby program through its windows. OrnabyProcess copies the program into a
 * fresh folder and starts it there. It finds the program's top-level windows by class and caption,
 * answers its message boxes and reads its exit code. Its destructor ends the process and removes
 * the copy. LockThroughTheWindows uses a started process to pick a file, confirm, enter two colour
 * numbers and a password. It returns an empty string, or the first step that failed. Every wait
 * polls through WaitFor.
 */
#include "OrnabyDriver.h"

#include <atomic>

namespace kel::ornaby::test {
namespace {

const char kRunName[] = "ornaby_road.exe";

// Walks all top-level windows matching cls and caption and keeps the last visible one owned by
// pid; nullptr when none match.
HWND FindOf(DWORD pid, const char* cls, const char* caption) {
  HWND found = nullptr;
  for (HWND h = FindWindowExA(nullptr, nullptr, cls, caption); h; h = FindWindowExA(nullptr, h, cls, caption)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == pid && IsWindowVisible(h)) found = h;
  }
  return found;
}

// The child of parent of class cls whose top-left corner lies at (x, y) of
// parent's client area.
HWND ChildAt(HWND parent, const char* cls, int x, int y) {
  for (HWND c = FindWindowExA(parent, nullptr, cls, nullptr); c; c = FindWindowExA(parent, c, cls, nullptr)) {
    RECT r;
    GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ScreenToClient(parent, &p);
    // Only an exact match of the client coordinates counts, so a control placed elsewhere is not
    // found.
    if (p.x == x && p.y == y) return c;
  }
  return nullptr;
}

void SetText(HWND h, const std::string& text) {
  SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

std::string WindowsPath(std::string unixPath) {
  for (char& c : unixPath)
    if (c == '/') c = '\\';
  // For example, /tmp/a.txt becomes Z:\tmp\a.txt.
  return "Z:" + unixPath;
}

bool WaitFor(const std::function<bool()>& done, DWORD ms) {
  DWORD t0 = GetTickCount();
  while (!done()) {
    // done is tested before the clock, so a true first answer wins even with ms 0. The unsigned
    // subtraction stays right across a tick-count wrap, and the loop polls every 10 ms.
    if (GetTickCount() - t0 > ms) return false;
    Sleep(10);
  }
  return true;
}

std::string TextOf(HWND h) {
  char buf[256] = {0};
  // Text longer than the 256-byte buffer comes back cut.
  SendMessageA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

OrnabyProcess::OrnabyProcess(const std::string& exe, const std::string& dir) {
  static std::atomic<int> counter{0};
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // A folder of its own that did not exist: Wine reuses process ids, and an
  // earlier copy whose program was still ending could not be overwritten.
  for (int tries = 0;; ++tries) {
    bin_ = std::string(temp) + "ornaby-bin-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount()) + "-" + std::to_string(counter++);
    if (CreateDirectoryA(bin_.c_str(), nullptr)) break;
    // After 101 taken names it gives up, and the process is never started.
    if (tries == 100) return;
  }
  exe_ = bin_ + "\\" + kRunName;
  if (!CopyFileA(exe.c_str(), exe_.c_str(), FALSE)) return;
  HKEY key;
  std::string path = std::string("Software\\Wine\\AppDefaults\\") + kRunName + "\\X11 Driver";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    // The Wine setting is keyed by the run name, which is why the copy is named kRunName. The
    // value is written with its terminating NUL, 2 bytes.
    RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    RegCloseKey(key);
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  std::string cmd = "\"" + exe_ + "\"";
  // cmd is a mutable string because CreateProcessA may write into its command-line buffer. The
  // program runs with dir as its working directory.
  started_ = CreateProcessA(exe_.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi_) != 0;
}

OrnabyProcess::~OrnabyProcess() {
  if (started_) {
    // The process is killed only if it is still running. The wait of up to 5 s lets the copied
    // program file be deleted afterwards.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
    WaitForSingleObject(pi_.hProcess, 5000);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  DeleteFileA(exe_.c_str());
  RemoveDirectoryA(bin_.c_str());
}

HWND OrnabyProcess::Wait(const char* cls, const char* caption) {
  HWND h = nullptr;
  WaitFor([&] { return (h = FindOf(pi_.dwProcessId, cls, caption)) != nullptr; });
  return h;
}

std::string OrnabyProcess::AnswerBox(const char* caption) {
  // A standard dialog window with this caption. The OK command is posted, not sent, so the test
  // does not block on the program. It then waits until the box is gone or hidden.
  HWND box = Wait("#32770", caption);
  if (!box) return "(no box)";
  std::string text = TextOf(GetDlgItem(box, 0xFFFF));
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  return text;
}

long OrnabyProcess::ExitCode(DWORD ms) {
  // Returns -1 when the process has not ended within ms.
  if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(pi_.hProcess, &code);
  return static_cast<long>(code);
}

std::string LockThroughTheWindows(OrnabyProcess& p, const std::string& file, const std::string& word,
                                  const std::string& back, const std::string& password) {
  HWND main = p.Wait("KelForm", "Ornaby  (v1.1)");
  if (!main) return "no main window";
  HWND files = ChildAt(main, "ListBox", 176, 16);
  if (!files) return "no file list";
  int index = static_cast<int>(SendMessageA(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(file.c_str())));
  if (index < 0) return file + " is not listed";
  int itemHeight = static_cast<int>(SendMessageA(files, LB_GETITEMHEIGHT, 0, 0));
  // The click lands 20 pixels in, on the middle of the row. For example, index 3 with an item
  // height of 16 gives y = 56.
  LPARAM at = MAKELPARAM(20, index * itemHeight + itemHeight / 2);
  PostMessageA(files, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(files, WM_LBUTTONUP, 0, at);
  std::string asked = p.AnswerBox("Message");
  if (asked != "Lock this file ?") return "confirmation box said: " + asked;

  HWND colors = p.Wait("KelForm", "Color Setting");
  if (!colors) return "no colour form";
  HWND wordEdit = ChildAt(colors, "Edit", 84, 8), backEdit = ChildAt(colors, "Edit", 248, 8);
  HWND wordName = ChildAt(colors, "Edit", 8, 32), backName = ChildAt(colors, "Edit", 144, 32);
  SetText(wordEdit, word);
  SetText(backEdit, back);
  // The timer copies both numbers; their names show it has.
  if (!WaitFor([&] { return !TextOf(wordName).empty() && !TextOf(backName).empty(); }))
    return "the colour names did not follow the numbers";
  // OK is clicked only after both colour names have appeared.
  PostMessageA(FindWindowExA(colors, nullptr, "Button", "&OK"), BM_CLICK, 0, 0);

  HWND dialog = p.Wait("KelForm", "Password Dialog");
  if (!dialog) return "no password dialog";
  SetText(FindWindowExA(dialog, nullptr, "Edit", nullptr), password);
  PostMessageA(FindWindowExA(dialog, nullptr, "Button", "OK"), BM_CLICK, 0, 0);
  // An empty result means every step was posted, not that the file is already locked.
  return "";
}

}  // namespace kel::ornaby::test
