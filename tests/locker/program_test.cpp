// Ornaby.exe itself, started as its own process and driven from here the
// way a user would: clicks and keys posted to its controls, its real
// message boxes answered by pressing their buttons.
#include <gtest/gtest.h>

#include <functional>

#include "LockerTestSupport.h"
#include "locker/Lock.h"
#include "StubImage.h"

#ifndef ORNABY_EXE
#error "the build gives the path of Ornaby.exe"
#endif

namespace kel::ornaby::test {
namespace {

std::string WindowsPath(std::string unixPath) {
  for (char& c : unixPath)
    if (c == '/') c = '\\';
  return "Z:" + unixPath;
}

bool WaitFor(const std::function<bool()>& done, DWORD ms = 10000) {
  DWORD t0 = GetTickCount();
  while (!done()) {
    if (GetTickCount() - t0 > ms) return false;
    Sleep(10);
  }
  return true;
}

// A visible top-level window of process pid with this class and caption.
HWND FindOf(DWORD pid, const char* cls, const char* caption) {
  HWND found = nullptr;
  for (HWND h = FindWindowExA(nullptr, nullptr, cls, caption); h; h = FindWindowExA(nullptr, h, cls, caption)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == pid && IsWindowVisible(h)) found = h;
  }
  return found;
}

// The text of another process's control (GetWindowText reads only captions).
std::string TextOf(HWND h) {
  char buf[256] = {0};
  SendMessageA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

// The child of parent of class cls whose top-left corner lies at (x, y) of
// parent's client area.
HWND ChildAt(HWND parent, const char* cls, int x, int y) {
  for (HWND c = FindWindowExA(parent, nullptr, cls, nullptr); c; c = FindWindowExA(parent, c, cls, nullptr)) {
    RECT r;
    GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ScreenToClient(parent, &p);
    if (p.x == x && p.y == y) return c;
  }
  return nullptr;
}

// Copies Ornaby.exe under a name of its own, whose windows Wine manages
// itself (no window manager to wait for), and runs it in dir.
class OrnabyProcess {
 public:
  explicit OrnabyProcess(const std::string& dir) {
    exe_ = bin_ / "ornaby_road.exe";
    CopyFileA(WindowsPath(ORNABY_EXE).c_str(), exe_.c_str(), FALSE);
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\ornaby_road.exe\\X11 Driver", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
      RegCloseKey(key);
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string cmd = "\"" + exe_ + "\"";
    started_ = CreateProcessA(exe_.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi_) != 0;
  }
  ~OrnabyProcess() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
    WaitForSingleObject(pi_.hProcess, 5000);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  bool Started() const { return started_; }
  DWORD Pid() const { return pi_.dwProcessId; }
  HWND Wait(const char* cls, const char* caption) {
    HWND h = nullptr;
    WaitFor([&] { return (h = FindOf(Pid(), cls, caption)) != nullptr; });
    return h;
  }
  // Presses OK in the message box with this caption; returns its text.
  std::string AnswerBox(const char* caption) {
    HWND box = Wait("#32770", caption);
    if (!box) return "(no box)";
    std::string text = TextOf(GetDlgItem(box, 0xFFFF));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    return text;
  }
  // The exit code once the program has ended, or -1 when it goes on.
  long ExitCode(DWORD ms = 10000) {
    if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  TempDir bin_;
  std::string exe_;
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

class OrnabyProgram : public ::testing::Test {
 protected:
  // Clicks file in the main window, confirms, picks the colours and types
  // the password, up to the press of OK in the password dialog.
  void LockThroughTheWindows(OrnabyProcess& p, const std::string& file) {
    HWND main = p.Wait("KelForm", "Ornaby  (v1.1)");
    ASSERT_TRUE(main);
    HWND files = ChildAt(main, "ListBox", 176, 16);
    ASSERT_TRUE(files);
    int index = static_cast<int>(SendMessageA(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(file.c_str())));
    ASSERT_GE(index, 0);
    int itemHeight = static_cast<int>(SendMessageA(files, LB_GETITEMHEIGHT, 0, 0));
    LPARAM at = MAKELPARAM(20, index * itemHeight + itemHeight / 2);
    PostMessageA(files, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(files, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(p.AnswerBox("Message"), "Lock this file ?");

    HWND colors = p.Wait("KelForm", "Color Setting");
    ASSERT_TRUE(colors);
    SendMessageA(ChildAt(colors, "Edit", 80, 8), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12"));
    SendMessageA(ChildAt(colors, "Edit", 248, 8), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("2"));
    HWND wordName = ChildAt(colors, "Edit", 8, 32);
    ASSERT_TRUE(WaitFor([&] { return TextOf(wordName) == "Lightred"; }));
    PostMessageA(FindWindowExA(colors, nullptr, "Button", "&OK"), BM_CLICK, 0, 0);

    HWND password = p.Wait("KelForm", "Password Dialog");
    ASSERT_TRUE(password);
    SendMessageA(FindWindowExA(password, nullptr, "Edit", nullptr), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("Pa55wd"));
    PostMessageA(FindWindowExA(password, nullptr, "Button", "OK"), BM_CLICK, 0, 0);
  }

  TempDir dir;
};

TEST_F(OrnabyProgram, LocksAFileAndEndsWithZeroWhenClosed) {
  Bytes game = Pattern(30000, 9);
  ASSERT_TRUE(WriteBytes(dir / "game.exe", game));
  OrnabyProcess p(dir.Path());
  ASSERT_TRUE(p.Started());
  LockThroughTheWindows(p, "game.exe");
  EXPECT_EQ(p.AnswerBox("Message"), "Locked the file !");

  Bytes locked = ReadBytes(dir / "game.exe");
  ASSERT_EQ(locked.size(), PayloadOffset + game.size());
  EXPECT_EQ(locked[WordColorPatchPos], 12);
  EXPECT_EQ(locked[BackColorPatchPos], 2);
  EXPECT_EQ(locked[StubSize], static_cast<std::uint8_t>('P' + PasswordAddend));
  EXPECT_TRUE(std::equal(game.begin(), game.end(), locked.begin() + PayloadOffset));
  EXPECT_FALSE(FileExists(dir / LockTempName));

  PostMessageA(p.Wait("KelForm", "Ornaby  (v1.1)"), WM_CLOSE, 0, 0);
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST(OrnabyExe, CarriesAnIconOfItsOwn) {
  HMODULE exe = LoadLibraryExA(WindowsPath(ORNABY_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(exe);
  EXPECT_TRUE(FindResourceA(exe, "MAINICON", reinterpret_cast<LPCSTR>(RT_GROUP_ICON)));
  FreeLibrary(exe);
}

TEST_F(OrnabyProgram, FailedLockEndsTheProgramWithZero) {
  Bytes game = Pattern(500, 5);
  ASSERT_TRUE(WriteBytes(dir / "game.exe", game));
  ASSERT_TRUE(SetFileAttributesA((dir / "game.exe").c_str(), FILE_ATTRIBUTE_READONLY));
  OrnabyProcess p(dir.Path());
  ASSERT_TRUE(p.Started());
  LockThroughTheWindows(p, "game.exe");
  EXPECT_EQ(p.AnswerBox("Error"), "This file cannot locker !");
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(ReadBytes(dir / "game.exe"), game);
  EXPECT_FALSE(FileExists(dir / LockTempName));
}

}  // namespace
}  // namespace kel::ornaby::test
