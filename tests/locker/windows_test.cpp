// Ornaby's three windows under Wine, driven by messages to their controls;
// the boxes are answered by a RecordingUi, except where a real message box
// is answered from another thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LockerTestSupport.h"
#include "tests/support/Screenshot.h"
#include "locker/ColorForm.h"
#include "locker/Lock.h"
#include "locker/MainForm.h"
#include "locker/Ornaby.h"
#include "locker/PasswordDialog.h"
#include "platform/win/Application.h"
#include "tests/support/WineWindows.h"

namespace kel::ornaby::test {
namespace {

using kel::win::Application;

// The \r joins the box's two lines exactly as the colour form writes them, so this text is
// compared byte for byte.
const char kColorError[] =
    "Number of color input Error ! Num of color of Word need between(0-15)\r"
    "Num of color of background need between(0-6)";

// Reads through GetWindowTextA, which for a window of this process returns the control's text. It
// holds up to 255 characters.
std::string ClassText(HWND h) {
  char buf[256] = {0};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

// This is evaluated during static initialisation, before main and so before any test creates a
// window.
const bool g_unmanaged = keltest::LeaveOwnWindowsToWine();

class OrnabyWindows : public ::testing::Test {
 protected:
  // progs holds two .exe files, one .com, a .txt that neither filter lists, and a subfolder. The
  // current directory is set to start before the forms are made, so StartDir and the browser begin
  // there.
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryA(progs().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((progs() + "\\deeper").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(progs() + "\\one.exe", Pattern(3000, 1)));
    ASSERT_TRUE(WriteBytes(progs() + "\\two.exe", Pattern(25000, 2)));
    ASSERT_TRUE(WriteBytes(progs() + "\\three.com", Pattern(900, 3)));
    ASSERT_TRUE(WriteBytes(progs() + "\\readme.txt", Pattern(10, 4)));
    ASSERT_TRUE(SetCurrentDirectoryA(start.Path().c_str()));
    SetUi(&ui);
    CreateOrnabyForms(app);
    Form1.ShowNormal();
    Pump();
  }
  // The UI hook is taken away before the forms are destroyed. Messages still queued are then
  // drained, so none of them reaches the next test's windows.
  void TearDown() override {
    SetUi(nullptr);
    Form3.Destroy();
    form2.Destroy();
    Form1.Destroy();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  std::string progs() const { return start / "progs"; }

  void Pump() { app.ProcessMessages(); }
  // Pumps first and checks done after each pump. It returns false once ms have passed; the
  // unsigned subtraction also holds across a wrap of GetTickCount.
  bool PumpUntil(const std::function<bool()>& done, DWORD ms = 3000) {
    DWORD t0 = GetTickCount();
    for (;;) {
      Pump();
      if (done()) return true;
      if (GetTickCount() - t0 > ms) return false;
      Sleep(1);
    }
  }
  // Lets the colour form's 1 ms timer tick a good many times.
  void Ticks() {
    DWORD t0 = GetTickCount();
    while (GetTickCount() - t0 < 60) {
      Pump();
      Sleep(1);
    }
  }

  // The cast to unsigned char keeps bytes above 0x7F from turning into negative WPARAMs. Each
  // WM_CHAR has a repeat count of 1.
  static void Type(kel::win::Window& w, const std::string& text) {
    for (char c : text) w.Send(WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  // The field is cleared first, so the new text replaces the old one instead of being added to it.
  static void Retype(kel::win::Edit& e, const std::string& text) {
    e.SetText("");
    Type(e, text);
  }
  // Presses at the centre of the item's rectangle. With twice, a double-click message follows the
  // first release, in the order Windows sends them for a second press.
  static void ClickItem(kel::win::ListBox& list, int index, bool twice = false) {
    RECT r = list.GetItemRect(index);
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    list.Send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.Send(WM_LBUTTONUP, 0, at);
    if (twice) {
      list.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      list.Send(WM_LBUTTONUP, 0, at);
    }
  }
  static std::vector<std::string> Items(const kel::win::ListBox& list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.GetCount(); ++i) v.push_back(list.GetString(i));
    return v;
  }
  // Opens a folder of the directory list by double-clicking its line.
  void OpenFolder(const std::string& line) {
    auto& dirs = Form1.DirectoryListBox1;
    for (int i = 0; i < dirs.GetCount(); ++i) {
      std::string s = dirs.GetString(i);
      // Directory lines are indented by depth, so leading spaces are dropped before comparing
      // names.
      if (s.substr(s.find_first_not_of(' ')) == line) {
        ClickItem(dirs, i, true);
        return;
      }
    }
    ADD_FAILURE() << "no folder line " << line;
  }
  // The road up to the password dialog: folder, file, confirmation, colours.
  void ReachPasswordDialog(const std::string& file, const std::string& word, const std::string& back) {
    // The file click raises "Lock this file ?". With the recording UI's answer the colour form
    // appears, and OK on valid numbers swaps it for the password dialog.
    OpenFolder("progs");
    int i = Form1.fl1.FindStringExact(file);
    ASSERT_GE(i, 0);
    ClickItem(Form1.fl1, i);
    ASSERT_TRUE(PumpUntil([] { return Form3.IsVisible(); }));
    Retype(Form3.Edit3, word);
    Retype(Form3.Edit4, back);
    Form3.Button1.Click();
    ASSERT_TRUE(PumpUntil([] { return form2.IsVisible(); }));
    EXPECT_FALSE(Form3.IsVisible());
  }

  TempDir start;
  Application app;
  RecordingUi ui;
};

// Sizes are those of the client area, so frame and caption widths under Wine do not count.
TEST_F(OrnabyWindows, WindowsAreLaidOutAsDesigned) {
  struct Expect {
    kel::win::Form* form;
    const char* caption;
    int w, h;
    bool visible;
  } forms[] = {
      {&Form1, "Ornaby  (v1.1)", 337, 222, true},
      {&Form3, "Color Setting", 365, 59, false},
      {&form2, "Password Dialog", 193, 93, false},
  };
  for (const Expect& e : forms) {
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.form->GetText(), e.caption);
    RECT r = e.form->GetClientRect();
    EXPECT_EQ(r.right, e.w);
    EXPECT_EQ(r.bottom, e.h);
    EXPECT_EQ(e.form->IsVisible(), e.visible);
  }
  EXPECT_FALSE(Form1.GetStyle() & WS_MAXIMIZEBOX);
  EXPECT_TRUE(Form1.GetStyle() & WS_MINIMIZEBOX);
  EXPECT_FALSE(Form1.GetStyle() & WS_THICKFRAME);

  // Tab order, from the first control of each form.
  auto order = [](kel::win::Form& f, int n) {
    std::vector<HWND> v;
    HWND h = GetNextDlgTabItem(f.Handle(), nullptr, FALSE);
    for (int i = 0; i < n && h; ++i, h = GetNextDlgTabItem(f.Handle(), h, FALSE)) v.push_back(h);
    return v;
  };
  EXPECT_EQ(order(Form1, 4), (std::vector<HWND>{Form1.fl1.Handle(), Form1.DirectoryListBox1.Handle(),
                                                Form1.DriveComboBox1.Handle(), Form1.FilterComboBox1.Handle()}));
  EXPECT_EQ(order(form2, 3), (std::vector<HWND>{form2.edit1.Handle(), form2.OKBtn.Handle(), form2.CancelBtn.Handle()}));
  // Only positions 0, 3 and 4 are pinned. Edit4 comes before Edit3 in this order.
  std::vector<HWND> colors = order(Form3, 5);
  ASSERT_EQ(colors.size(), 5u);
  EXPECT_EQ(colors[0], Form3.Button1.Handle());
  EXPECT_EQ(colors[3], Form3.Edit4.Handle());
  EXPECT_EQ(colors[4], Form3.Edit3.Handle());

  EXPECT_EQ(form2.edit1.GetPasswordChar(), '*');
  EXPECT_TRUE(Form3.Edit1.IsReadOnly());
  EXPECT_TRUE(Form3.Edit2.IsReadOnly());
  EXPECT_FALSE(Form3.Edit3.IsReadOnly());
  EXPECT_EQ(Form3.Label1.GetText(), "Color of words:");
  EXPECT_EQ(Form3.Label2.GetText(), "Color of background:");
  EXPECT_EQ(Form3.Button1.GetText(), "&OK");
  EXPECT_EQ(form2.Label1.GetText(), "Enter password:");

  // The browser starts in the start-up directory with the first filter.
  EXPECT_EQ(StartDir, start.Path());
  EXPECT_EQ(Form1.DirectoryListBox1.GetDirectory(), start.Path());
  EXPECT_EQ(Form1.fl1.GetMask(), "*.exe");
  EXPECT_EQ(Form1.FilterComboBox1.GetCount(), 2);
  EXPECT_EQ(Form1.FilterComboBox1.GetString(0), "Execute file (*.exe)");
  EXPECT_EQ(Form1.FilterComboBox1.GetString(1), "Execute file (*.com)");
  EXPECT_EQ(Form1.fl1.GetCurSel(), -1);
  EXPECT_EQ(WordColor, 15);
  EXPECT_EQ(BackColor, 15);

  // The gradient: row y in red y, from near black at the top.
  kel::win::Canvas& c = Form1.Image1.GetCanvas();
  EXPECT_EQ(c.Width(), 353);
  EXPECT_EQ(c.Height(), 225);
  for (int y : {1, 100, 224}) EXPECT_EQ(c.GetPixel(50, y), RGB(y, 0, 0)) << "row " << y;

  OpenFolder("progs");
  Pump();
  EXPECT_TRUE(keltest::SaveWindowPng(Form1.Handle(), "ornaby-main.png"));
}

// Each label's text measured in the label's own font: it must fit the label,
// and no sibling control may lie over it (Wine's fonts are wider than the
// design's).
std::vector<std::string> CoveredLabels(HWND form) {
  // Gathers every direct child of the form. Each visible, non-empty Static is measured in its own
  // font, then checked against its size and against every other visible child.
  std::vector<HWND> children;
  for (HWND c = GetWindow(form, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  auto shown = [](HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0; };
  auto place = [form](HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    // Passing two points converts the RECT's two corners from screen coordinates to the form's
    // client coordinates.
    MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  std::vector<std::string> found;
  for (HWND label : children) {
    char cls[16] = {0};
    GetClassNameA(label, cls, sizeof cls);
    const std::string text = ClassText(label);
    if (lstrcmpiA(cls, "Static") != 0 || text.empty() || !shown(label)) continue;
    HDC dc = GetDC(label);
    // The label's own font is selected so that the measure matches what it draws. The old object
    // is put back before ReleaseDC.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    SIZE need{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &need);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT r = place(label);
    if (need.cx > r.right - r.left || need.cy > r.bottom - r.top)
      found.push_back("\"" + text + "\" needs " + std::to_string(need.cx) + " x " + std::to_string(need.cy));
    // Only the measured text extent counts as ink, so a sibling that lies past the end of a short
    // text does not count as covering it.
    const RECT ink{r.left, r.top, r.left + need.cx, r.top + need.cy};
    for (HWND other : children) {
      RECT o = place(other), both{};
      if (other != label && shown(other) && IntersectRect(&both, &ink, &o))
        found.push_back("\"" + text + "\" is covered by \"" + ClassText(other) + "\" from x " +
                        std::to_string(o.left));
    }
  }
  return found;
}

TEST_F(OrnabyWindows, EveryLabelIsShownWholeAndUncovered) {
  for (kel::win::Form* f : {static_cast<kel::win::Form*>(&Form1), static_cast<kel::win::Form*>(&Form3),
                            static_cast<kel::win::Form*>(&form2)}) {
    SCOPED_TRACE(f->GetText());
    EXPECT_EQ(CoveredLabels(f->Handle()), std::vector<std::string>{});
  }
}

TEST_F(OrnabyWindows, BrowsingDrivesTheFileListAndTheCurrentDirectory) {
  OpenFolder("progs");
  EXPECT_EQ(CurrentDir(), progs());
  EXPECT_EQ(Form1.fl1.GetDirectory(), progs());
  // readme.txt is not listed, and neither is three.com, because the mask is still *.exe.
  EXPECT_EQ(Items(Form1.fl1), (std::vector<std::string>{"one.exe", "two.exe"}));
  // The subfolder is listed under the path.
  std::vector<std::string> lines = Items(Form1.DirectoryListBox1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(lines.back().find_first_not_of(' ')), "deeper");

  // The second filter lists the .com programs.
  Form1.FilterComboBox1.SetCurSel(1);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification a user's pick would cause is sent
  // here by hand.
  Form1.Send(WM_COMMAND, MAKEWPARAM(Form1.FilterComboBox1.GetId(), CBN_SELCHANGE),
             reinterpret_cast<LPARAM>(Form1.FilterComboBox1.Handle()));
  EXPECT_EQ(Items(Form1.fl1), (std::vector<std::string>{"three.com"}));
  EXPECT_EQ(Form1.fl1.GetMask(), "*.com");

  ClickItem(Form1.fl1, 0);
  EXPECT_EQ(Form1.fl1.FileName(), progs() + "\\three.com");

  // Another drive: its current directory becomes the process's and the lists follow.
  auto& drives = Form1.DriveComboBox1;
  int other = -1;
  for (int i = 0; i < drives.GetCount(); ++i)
    if (static_cast<char>(drives.GetItemData(i)) != drives.GetDrive()) other = i;
  ASSERT_GE(other, 0) << "Wine gives at least c: and z:";
  char letter = static_cast<char>(drives.GetItemData(other));
  drives.SetCurSel(other);
  Form1.Send(WM_COMMAND, MAKEWPARAM(drives.GetId(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(drives.Handle()));
  std::string now = CurrentDir();
  EXPECT_EQ(tolower(static_cast<unsigned char>(now[0])), letter);
  EXPECT_EQ(Form1.DirectoryListBox1.GetDirectory(), now);
  EXPECT_EQ(Form1.fl1.GetDirectory(), now);
  EXPECT_EQ(Form1.fl1.GetCurSel(), -1);
}

TEST_F(OrnabyWindows, NameFieldsAndColoursFollowTypedNumbers) {
  Form3.ShowNormal();
  struct Row {
    bool word;  // Edit3 (text colour) or Edit4 (background)
    const char* typed;
    const char* name;
    int value;
  } rows[] = {
      {true, " 5", "Magenta", 5},
      {true, "2", "Green", 2},
      {true, "5 ", "Green", 2},  // does not parse: nothing changes
      {true, "$F", "White", 15},
      {true, "16", "", 16},
      {true, "300", "", 300 & 0xFF},
      {true, "-1", "", 0xFF},
      {true, "", "", 0xFF},  // empty: nothing changes
      {false, "6", "Brown", 6},
      {false, "7", "", 7},  // 7 is no background colour
      {false, "$3", "Cyan", 3},
      {false, "x", "Cyan", 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    Retype(r.word ? Form3.Edit3 : Form3.Edit4, r.typed);
    // The name fields and the colour variables are updated by the colour form's timer, not by
    // typing, so the timer has to run first.
    Ticks();
    EXPECT_EQ((r.word ? Form3.Edit1 : Form3.Edit2).GetText(), r.name);
    EXPECT_EQ(r.word ? WordColor : BackColor, r.value);
  }
  Retype(Form3.Edit3, "14");
  Retype(Form3.Edit4, "1");
  ASSERT_TRUE(PumpUntil([] { return Form3.Edit1.GetText() == "Yellow" && Form3.Edit2.GetText() == "Blue"; }));
  EXPECT_TRUE(keltest::SaveWindowPng(Form3.Handle(), "ornaby-colors.png"));
}

// OK applies stricter rules than the timer. "$F" and "5 " are refused here even though the timer
// accepted or ignored them. Words must be 0 to 15 and the background 0 to 6; equal numbers get
// their own message.
TEST_F(OrnabyWindows, ColourOkTestsTheNumbers) {
  struct Row {
    const char* word;
    const char* back;
    const char* message;  // nullptr: accepted
  } rows[] = {
      {"3", "3", "Two color can't equal !"},
      {"1", "7", kColorError},
      {"16", "0", kColorError},
      {"-1", "0", kColorError},
      {"", "1", kColorError},
      {"5 ", "1", kColorError},
      {"$F", "$f", kColorError},
      {"11", "3", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.word) + "/" + r.back);
    ui = RecordingUi();
    Form3.ShowNormal();
    Retype(Form3.Edit3, r.word);
    Retype(Form3.Edit4, r.back);
    Form3.Button1.Click();
    Pump();
    if (r.message) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, r.message);
      EXPECT_EQ(ui.boxes[0].caption, "Error");
      EXPECT_EQ(ui.boxes[0].type, static_cast<UINT>(MB_OK));
      EXPECT_TRUE(Form3.IsVisible());
      EXPECT_FALSE(form2.IsVisible());
    } else {
      EXPECT_TRUE(ui.boxes.empty());
      EXPECT_FALSE(Form3.IsVisible());
      EXPECT_TRUE(form2.IsVisible());
    }
  }
}

TEST_F(OrnabyWindows, OneLockThroughTheWindows) {
  const Bytes two = ReadBytes(progs() + "\\two.exe");
  // The only box before the dialog is the confirmation, an OK/Cancel box that the recording UI
  // answered.
  ReachPasswordDialog("two.exe", "14", "1");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Lock this file ?");
  EXPECT_EQ(ui.boxes[0].caption, "Message");
  EXPECT_EQ(ui.boxes[0].type, static_cast<UINT>(MB_OKCANCEL));

  form2.edit1.Focus();
  Type(form2.edit1, "s3cr3t");
  EXPECT_EQ(form2.edit1.GetText(), "s3cr3t");
  Pump();
  EXPECT_TRUE(keltest::SaveWindowPng(form2.Handle(), "ornaby-password.png"));
  // Enter in the field presses the default button, through the message loop.
  form2.edit1.Post(WM_KEYDOWN, VK_RETURN, 1);
  ASSERT_TRUE(PumpUntil([] { return !form2.IsVisible(); }));

  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, "Locked the file !");
  EXPECT_EQ(ui.boxes[1].caption, "Message");
  EXPECT_FALSE(ui.ended);

  Bytes locked = ReadBytes(progs() + "\\two.exe");
  ASSERT_EQ(locked.size(), PayloadOffset + two.size());
  EXPECT_EQ(locked[WordColorPatchPos], 14);
  EXPECT_EQ(locked[BackColorPatchPos], 1);
  EXPECT_EQ(locked[AddendPatchPos], PasswordAddend);
  EXPECT_EQ(locked[StubSize], static_cast<std::uint8_t>('s' + PasswordAddend));
  EXPECT_TRUE(std::equal(two.begin(), two.end(), locked.begin() + PayloadOffset));
  EXPECT_EQ(ReadBytes(progs() + "\\one.exe"), Pattern(3000, 1));
  EXPECT_FALSE(FileExists(start / LockTempName));
  EXPECT_FALSE(FileExists(progs() + "\\" + LockTempName));
  // Locking keeps the file's name, so the list shows the same two programs as before.
  EXPECT_EQ(Items(Form1.fl1), (std::vector<std::string>{"one.exe", "two.exe"}));
  // The field keeps no password once the dialog has closed.
  EXPECT_EQ(form2.edit1.GetText(), "");
}

TEST_F(OrnabyWindows, EveryNewSelectionAsksAndCancelShowsNothing) {
  OpenFolder("progs");
  ui.answers = {IDCANCEL};
  ClickItem(Form1.fl1, 0);
  Pump();
  EXPECT_FALSE(Form3.IsVisible());
  // The arrow key moves the selection, and that asks again.
  Form1.fl1.Send(WM_KEYDOWN, VK_DOWN, 1);
  Form1.fl1.Send(WM_KEYUP, VK_DOWN, 1);
  ASSERT_TRUE(PumpUntil([] { return Form3.IsVisible(); }));
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, "Lock this file ?");
  EXPECT_EQ(Form1.fl1.FileName(), progs() + "\\two.exe");
}

TEST_F(OrnabyWindows, PasswordDialogRefusesOtherLengthsAndCancelClearsTheText) {
  ReachPasswordDialog("one.exe", "10", "0");
  ui = RecordingUi();
  Type(form2.edit1, "five5");
  form2.OKBtn.Click();
  Pump();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Password must has 6 character !");
  EXPECT_EQ(ui.boxes[0].caption, "Error");
  EXPECT_TRUE(form2.IsVisible());
  // A refused length leaves both the dialog and its text as they were.
  EXPECT_EQ(form2.edit1.GetText(), "five5");  // still open, to be corrected
  // Esc presses Cancel.
  form2.edit1.Post(WM_KEYDOWN, VK_ESCAPE, 1);
  ASSERT_TRUE(PumpUntil([] { return !form2.IsVisible(); }));
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(form2.edit1.GetText(), "");
  EXPECT_EQ(ReadBytes(progs() + "\\one.exe"), Pattern(3000, 1));
}

TEST_F(OrnabyWindows, AnotherFolderWhileTheDialogIsOpenLeavesNothingToLock) {
  ReachPasswordDialog("one.exe", "10", "0");
  // Opening another folder clears the file selection (index -1). The dialog's OK then has no file
  // to lock and takes the failure path.
  OpenFolder("deeper");
  EXPECT_EQ(Form1.fl1.GetCurSel(), -1);
  ui = RecordingUi();
  Type(form2.edit1, "secret");
  form2.OKBtn.Click();
  Pump();
  std::vector<std::string> expected = {"beep", "box Error|This file cannot locker !|0", "end"};
  EXPECT_EQ(ui.events, expected);
  EXPECT_EQ(ReadBytes(progs() + "\\one.exe"), Pattern(3000, 1));
  EXPECT_FALSE(FileExists(start / LockTempName));
  EXPECT_FALSE(FileExists(progs() + "\\" + LockTempName));
}

TEST_F(OrnabyWindows, AboutBox) {
  Form1.About1.Click();
  Pump();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "About");
  EXPECT_EQ(ui.boxes[0].type, static_cast<UINT>(MB_OK));
  const std::string& text = ui.boxes[0].text;
  // At most two newlines, so the About text spans at most three lines.
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(OrnabyWindows, RealConfirmationBoxIsAnsweredFromAnotherThread) {
  // With no UI hook, the real MessageBoxA runs. It is modal, so the click below blocks until
  // another thread answers it.
  SetUi(nullptr);  // the desktop's own MessageBoxA
  OpenFolder("progs");
  std::string seen;
  std::thread answer([&seen] {
    // Polls up to 500 times, 10 ms apart. If no box is found, seen stays empty and the expectation
    // after the join fails.
    for (int i = 0; i < 500; ++i) {
      // Other test programs may show a box of that caption at the same time.
      HWND box = nullptr;
      for (HWND h = FindWindowExA(nullptr, nullptr, "#32770", "Message"); h;
           h = FindWindowExA(nullptr, h, "#32770", "Message")) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        // Only a box owned by this process counts. The last match found wins.
        if (pid == GetCurrentProcessId()) box = h;
      }
      if (box && IsWindowVisible(box)) {
        Sleep(100);  // let it paint
        keltest::SaveWindowPng(box, "ornaby-confirm.png");
        // The text is read from the box's child with id 0xFFFF. Posting IDOK as WM_COMMAND closes
        // the box just as the OK button would.
        seen = ClassText(GetDlgItem(box, 0xFFFF));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(10);
    }
  });
  ClickItem(Form1.fl1, 1);  // returns once the box is answered
  answer.join();
  EXPECT_EQ(seen, "Lock this file ?");
  EXPECT_TRUE(PumpUntil([] { return Form3.IsVisible(); }));
}

}  // namespace
}  // namespace kel::ornaby::test
