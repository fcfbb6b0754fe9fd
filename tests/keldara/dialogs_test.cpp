// The tip of the day, the about box and the drive picker, shown from the
// main window under Wine; a thread timer plays the user's part.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "MainWinFixture.h"
#include "tests/support/Screenshot.h"
#include "shell/windows/AboutBox.h"
#include "shell/windows/DrivePickerDialog.h"
#include "shell/windows/TipDialog.h"

namespace kel::keldara {
namespace {

// Fixture for the tip dialog. It keeps the show-tip option so that tests which change it leave it
// as they found it, and it records each help context that the dialog asks to open.
class TipOfTheDay : public KeldaraMainWindow {
 protected:
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    savedShowTip = ShowTIP;
    // Replaces the dialog's help call with a recorder, so "More Info..." only appends its context
    // number to helpTopics.
    TIP_Form.ShowHelp = [this](int context) { helpTopics.push_back(context); };
  }
  void TearDown() override {
    ShowTIP = savedShowTip;
    KeldaraMainWindow::TearDown();
  }
  // Help > Tips with the steps played while the tip is shown; false when
  // they did not close it.
  static bool Run(std::vector<Step> steps) {
    // The script is built before the click, because its steps have to play while the click has the
    // dialog shown.
    Script s(TIP_Form, std::move(steps));
    MainWin.Tips1.Click();
    // Playing every step is not enough. The dialog must also be hidden afterwards, so a step list
    // that leaves it open fails.
    return s.Finished() && !TIP_Form.IsVisible();
  }
  static std::string Shown() { return TIP_Form.TIP_Memo.GetText(); }

  // Help contexts in the order the dialog requested them. It is filled only through the hook set
  // in SetUp.
  std::vector<int> helpTopics;
  // The option's value before the test, put back in TearDown.
  bool savedShowTip = false;
};

TEST_F(TipOfTheDay, NextTipNeverRepeatsAndTheFirstIsNeverTheFirstOfTheTable) {
  // Each showing after the program starts, when the last tip is still 0.
  for (int run = 0; run < 15; ++run) {
    SCOPED_TRACE(run);
    // Each loop pass resets the last tip as at program start, so every pass tests the first choice
    // afresh.
    LastTip = 0;
    ASSERT_TRUE(Run({[] {
                       // Index 0 is the table's first tip, and it must not come up as the first
                       // tip shown.
                       EXPECT_NE(LastTip, 0);
                       EXPECT_EQ(Shown(), TipTexts[LastTip]);
                     },
                     [] { TIP_Form.Ok_Button.Click(); }}));
  }
  // Many presses of "Next Tip" go round the whole table, the first tip
  // included, never showing one twice in a row.
  std::vector<std::int32_t> seen;
  // The first sample is the tip shown on opening. Each of the 200 "Next Tip" clicks adds one more,
  // giving 201 indices to check.
  ASSERT_TRUE(Run({[&] {
                     seen.push_back(LastTip);
                     for (int i = 0; i < 200; ++i) {
                       TIP_Form.Button3.Click();
                       seen.push_back(LastTip);
                       EXPECT_EQ(Shown(), TipTexts[LastTip]);
                     }
                   },
                   [] { TIP_Form.Ok_Button.Click(); }}));
  std::set<std::int32_t> all;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Every recorded index must lie in [0, TipCount) before it is used to index TipTexts.
    ASSERT_GE(seen[i], 0);
    ASSERT_LT(seen[i], TipCount);
    if (i > 0) {
      // Streamed with its position, so a failure names the click that repeated its predecessor.
      EXPECT_NE(seen[i], seen[i - 1]) << i;
    }
    all.insert(seen[i]);
  }
  // The set of distinct indices must cover the whole table, tip 0 included, even though tip 0 is
  // never the first one shown.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(TipCount));
}

// Each case gives the option's value before showing, the user's steps, and the value expected
// after the dialog ends.
TEST_F(TipOfTheDay, OnlyOkTakesTheTickOver) {
  struct Case {
    const char* name;
    bool before;
    std::vector<Step> steps;
    bool after;
  };
  const Step untick = [] { TIP_Form.Show_CheckBox.Click(); };
  const Step ok = [] { TIP_Form.Ok_Button.Click(); };
  // The order matters. The second case starts with the option off, which is the state the first
  // case leaves, and checks that the box opens unticked.
  const Case cases[] = {
      {"unticked and OK", true, {untick, ok}, false},
      // The next showing starts from the option, now off.
      {"shown again unticked, ticked and Enter", false,
       {[] { EXPECT_FALSE(TIP_Form.Show_CheckBox.IsChecked()); }, untick,
        [] { PressKey(TIP_Form.Ok_Button.Handle(), VK_RETURN); }},
       true},
      // Neither Escape nor a close request ends the dialog; the other
      // buttons change nothing.
      {"unticked, other buttons, Escape and close", true,
       {untick, [] { TIP_Form.Button3.Click(); }, [] { TIP_Form.Button2.Click(); },
        [] { PressKey(TIP_Form.Ok_Button.Handle(), VK_ESCAPE); }, [] { TIP_Form.Post(WM_CLOSE); },
        [] {
          // After Escape and a close request the dialog is still up, and the option still holds
          // its old value despite the untick.
          EXPECT_TRUE(TIP_Form.IsVisible());
          EXPECT_TRUE(ShowTIP);
        },
        ok},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before each showing, because the dialog takes its initial tick from this option.
    ShowTIP = c.before;
    ASSERT_TRUE(Run(c.steps));
    EXPECT_EQ(ShowTIP, c.after);
  }
  // Closed from outside, not by OK: the tick is not taken over.
  ShowTIP = true;
  {
    // Only the untick is played and OK is never pressed. The dialog is shown but ends some other
    // way, and the option keeps its true value.
    Script s(TIP_Form, {untick});
    MainWin.Tips1.Click();
    EXPECT_TRUE(s.Shown());
  }
  EXPECT_TRUE(ShowTIP);
}

// Each case sets the last tip and presses "More Info..." once. The help topic recorded must be the
// one paired with that tip.
TEST_F(TipOfTheDay, MoreInfoOpensTheTipsTopic) {
  struct Case {
    std::int32_t tip;
    int topic;
  };
  // Pairs of tip index and expected help context. Several tips share a context, for example tips
  // 1, 2 and 0 all map to 20.
  const Case cases[] = {{10, 60}, {1, 20}, {2, 20}, {0, 20}, {6, 10}, {9, 10}, {11, 70}, {12, 50}};
  ASSERT_TRUE(Run({[&] {
                     for (const Case& c : cases) {
                       LastTip = c.tip;
                       TIP_Form.Button2.Click();
                     }
                   },
                   [] { TIP_Form.Ok_Button.Click(); }}));
  std::vector<int> want;
  for (const Case& c : cases) want.push_back(c.topic);
  // The comparison is order-sensitive. There must be exactly one request per click, in case order.
  EXPECT_EQ(helpTopics, want);
}

TEST_F(TipOfTheDay, TheTextIsShownReadOnlyAndTheDialogFitsItsButtons) {
  std::string shot;
  ASSERT_TRUE(Run({[&] {
                     TTIP_Form& f = TIP_Form;
                     EXPECT_EQ(TextOf(f.Handle()), "Tip of the day");
                     // The tip dialog has no system menu, unlike the about box checked below.
                     EXPECT_EQ(f.GetStyle() & WS_SYSMENU, 0);
                     EXPECT_EQ(f.Ok_Button.GetText(), "OK");
                     EXPECT_EQ(f.Button3.GetText(), "Next Tip");
                     EXPECT_EQ(f.Button2.GetText(), "More Info...");
                     EXPECT_EQ(f.Show_CheckBox.GetText(), "Show this window next time Keldara is started");
                     // The layout is derived from the OK button and the group box. The form ends
                     // 35 pixels below OK, and the memo is 75 narrower than the form and 35
                     // shorter than its group box.
                     EXPECT_EQ(f.Height(), f.Ok_Button.Place().bottom + 35);
                     EXPECT_EQ(f.TIP_Memo.Width(), f.Width() - 75);
                     EXPECT_EQ(f.TIP_Memo.Height(), f.GroupBox1.Height() - 35);
                     EXPECT_TRUE(f.TIP_Memo.IsReadOnly());
                     // The longest tip, laid out across the field from its
                     // first line: a rectangle of no size would show none.
                     LastTip = 11;
                     f.TIP_Memo.SetText(TipTexts[12]);
                     const RECT client = f.TIP_Memo.GetClientRect();
                     const RECT text = f.TIP_Memo.GetRect();
                     // The memo's formatting rectangle must cover at least three quarters of its
                     // client area in each direction. For example, a client area 400 wide needs a
                     // text width of 300 or more.
                     EXPECT_GE(text.right - text.left, client.right * 3 / 4);
                     EXPECT_GE(text.bottom - text.top, client.bottom * 3 / 4);
                     EXPECT_GT(f.TIP_Memo.GetLineCount(), 3);
                     EXPECT_EQ(f.TIP_Memo.GetFirstVisibleLine(), 0);
                     if (!keltest::SaveWindowPng(f.Handle(), "keldara-tip.png")) shot = "not saved";
                   },
                   [] { TIP_Form.Ok_Button.Click(); }}));
  // An empty shot string means the screenshot was saved.
  EXPECT_EQ(shot, "");
}

// Fixture for the about box. Opening an address goes to a recorder whose result the test controls,
// and the shell opener is put back in TearDown.
class AboutBox : public KeldaraMainWindow {
 protected:
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    // Recorded message boxes are cleared, so each test sees only the boxes it caused.
    boxes.clear();
    OpenAddress = [this](const std::string& a) {
      opened.push_back(a);
      // The result of the open call comes from opens, so a test can make the launch fail by
      // setting opens to false.
      return opens;
    };
  }
  void TearDown() override {
    OpenAddress = ShellOpenAddress;
    KeldaraMainWindow::TearDown();
  }
  static bool Run(std::vector<Step> steps) {
    Script s(About, std::move(steps));
    MainWin.About1.Click();
    return s.Finished() && !About.IsVisible();
  }
  std::vector<std::string> opened;
  // What the replaced opener reports. False makes the about box take its failure path.
  bool opens = true;
};

// The version text takes the major number from the low byte of the low word and the minor number
// from its high byte, two digits wide. For example, 0x0A04 gives major 4 and minor 0x0A, so
// "4.10". The memory text is the byte count divided by 1024 and truncated, so 2047 gives "1" and 3
// << 30 gives "3145728".
TEST(AboutTexts, VersionAndMemory) {
  struct Version {
    DWORD number;
    const char* text;
  };
  // The build number in the high word is not shown.
  for (const Version& v : {Version{0x0A04, "Windows 4.10"}, Version{0x0004, "Windows 4.00"},
                           Version{0x23F00206, "Windows 6.02"}, Version{0x0A, "Windows 10.00"}})
    EXPECT_EQ(WindowsVersionText(v.number), v.text) << v.text;
  struct Memory {
    std::uint64_t bytes;
    const char* text;
  };
  // Beyond 4 GB the whole amount, not a 32-bit count's limit.
  for (const Memory& m : {Memory{3ull << 30, "3145728"}, Memory{8ull << 30, "8388608"},
                          Memory{24ull << 30, "25165824"}, Memory{1024, "1"}, Memory{2047, "1"},
                          Memory{(4ull << 30) - 1, "4194303"}, Memory{4ull << 30, "4194304"}})
    EXPECT_EQ(TotalMemoryText(m.bytes), m.text) << m.text;
}

TEST_F(AboutBox, ShowsTheSystemAndOpensTheLink) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  std::string shot;
  ASSERT_TRUE(Run({[&] {
                     TAbout& f = About;
                     EXPECT_EQ(TextOf(f.Handle()), "About Keldara 95");
                     EXPECT_NE(f.GetStyle() & WS_SYSMENU, 0);
                     // Expected texts are produced by the same helpers on this machine's values,
                     // so the check holds on any host.
                     EXPECT_EQ(f.Label6.GetText(), WindowsVersionText(GetVersion()));
                     EXPECT_EQ(f.Label9.GetText(), TotalMemoryText(status.ullTotalPhys));
                     // A machine with more than 4 GB shows more than a
                     // 32-bit count holds.
                     if (status.ullTotalPhys > (4ull << 30)) {
                       // 4194303 is (4 GB - 1) / 1024, the most any amount under 4 GB can show.
                       EXPECT_GT(std::stoull(f.Label9.GetText()), 4194303u) << f.Label9.GetText();
                     }
                     struct Caption {
                       const kel::win::Window& w;
                       const char* text;
                     };
                     for (const Caption& c : {Caption{f.Label1, "Keldara 95 IDEA"}, Caption{f.Label12, "Version 2.0"},
                                              Caption{f.Label10, "Download the latest version of our software at"},
                                              Caption{f.Http_Label, DownloadAddress},
                                              Caption{f.Label5, "OS version:"},
                                              Caption{f.Total_Label, "Total memory , Kb:"}, Caption{f.Ok_Button, "Ok"}})
                       EXPECT_EQ(c.w.GetText(), c.text);
                     // The bevel sets the width, the memory heading the
                     // panel's height, and the button sits centred below.
                     EXPECT_EQ(f.Bevel1.Width(), 345);
                     // The form is 107 pixels wider than the bevel.
                     EXPECT_EQ(f.Width(), 345 + 107);
                     EXPECT_EQ(f.Panel1.Height(), f.Total_Label.Place().top + 32);
                     const RECT ok = f.Ok_Button.Place();
                     // OK sits 8 pixels below the panel and centred on the form's width. The form
                     // ends 30 pixels below the button.
                     EXPECT_EQ(ok.top, f.Panel1.Height() + 8);
                     EXPECT_EQ(ok.left, (f.Width() - (ok.right - ok.left)) / 2);
                     EXPECT_EQ(f.Height(), ok.bottom + 30);
                     // The hand over the link only.
                     f.Http_Label.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(f.Http_Label.Handle()),
                                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                     // WM_SETCURSOR with HTCLIENT makes each control choose its cursor. The link
                     // label must pick the system hand, and the panel must keep the arrow.
                     EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
                     f.Panel1.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(f.Panel1.Handle()),
                                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                     EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
                     if (!keltest::SaveWindowPng(f.Handle(), "keldara-about.png")) shot = "not saved";
                   },
                   [] { ClickInto(About.Http_Label); },
                   [this] {
                     // After the first click the address is opened once and no message box
                     // appears. The opener is then made to fail for the second click.
                     EXPECT_EQ(opened, std::vector<std::string>{DownloadAddress});
                     EXPECT_TRUE(boxes.empty());
                     opens = false;
                     ClickInto(About.Http_Label);
                   },
                   [this] {
                     // A failed launch must produce exactly one message box, with the error icon
                     // and this text.
                     ASSERT_EQ(boxes.size(), 1u);
                     EXPECT_EQ(boxes[0].text, "Couldn't launch the HTML browser.");
                     EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
                   },
                   [] { About.Ok_Button.Click(); }}));
  EXPECT_EQ(shot, "");
  // Two launch attempts in total, one from each click on the link.
  EXPECT_EQ(opened.size(), 2u);
  // Enter and Escape close the box as well.
  for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key);
    // Each key is sent to the OK button, and Run requires the box to close with no other step.
    ASSERT_TRUE(Run({[key] { PressKey(About.Ok_Button.Handle(), key); }}));
  }
}

// A drive letter the prefix does not map.
char UnmappedLetter() {
  // Bit n of the mask is drive 'A' + n, so Q is bit 16. Only Q to Y are tried, and 0 means every
  // one of them is mapped, which the callers reject.
  const DWORD mask = GetLogicalDrives();
  for (char c = 'Q'; c <= 'Y'; ++c)
    if (!(mask & (1u << (c - 'A')))) return c;
  return 0;
}

// Adds an entry for the letter as the box shows its drives; its index.
int AddDriveEntry(kel::win::DriveComboBox& box, char letter) {
  const int i = box.AddString(std::string(1, letter) + ":");
  // The item data is the letter in lower case, whatever case the caller passes.
  box.SetItemData(i, std::tolower(static_cast<unsigned char>(letter)));
  return i;
}

// Returns the index of the entry whose letter, upper-cased, equals the letter given, or -1 if
// there is none. The letter must be passed in capitals to match.
int EntryOf(const kel::win::DriveComboBox& box, char letter) {
  for (int i = 0; i < box.GetCount(); ++i)
    if (std::toupper(static_cast<unsigned char>(box.EntryLetter(i))) == letter) return i;
  return -1;
}

// The user picks the entry in the main window's drive box.
void PickInMainWindow(int index) {
  kel::win::DriveComboBox& box = MainWin.DriveComboBox1;
  // Setting the selection alone sends no CBN_SELCHANGE. The notification is sent to the panel by
  // hand, as a user's pick would send it.
  box.SetCurSel(index);
  MainWin.Dir_Panel.Send(WM_COMMAND, MAKEWPARAM(box.GetId(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(box.Handle()));
}

using DrivePicker = KeldaraFolderWindow;

TEST_F(DrivePicker, ReadyDrivesAreThoseThatReportTheirSize) {
  const char unmapped = UnmappedLetter();
  ASSERT_NE(unmapped, 0);
  struct Case {
    char letter;
    bool ready;
  };
  // Lower case is accepted like capitals, and a zero letter is never ready.
  for (const Case& c : {Case{'C', true}, Case{'c', true}, Case{'Z', true}, Case{unmapped, false}, Case{0, false}})
    EXPECT_EQ(DriveReady(c.letter), c.ready) << c.letter;
}

TEST_F(DrivePicker, ANotReadyDriveAsksForAnotherUntilOneIsReady) {
  const char unmapped = UnmappedLetter();
  ASSERT_NE(unmapped, 0);
  TMainWin& w = MainWin;
  // One file in the test folder gives an entry whose disappearance later shows that the lists were
  // read again.
  ASSERT_TRUE(keltest::WriteAll(dir / "here.txt", std::string("x")));
  Reread();
  ASSERT_EQ(w.Source_ListView.GetItemCount(), 1);

  // A ready drive is taken without the picker.
  {
    // No steps are given. If the picker opened nothing would close it, and Shown() reports that it
    // did not open.
    Script s(ComboChange, {});
    PickInMainWindow(EntryOf(w.DriveComboBox1, 'C'));
    Pump();
    EXPECT_FALSE(s.Shown());
  }
  // Picking C moved the window off the test folder, so it is set back before the real case.
  ASSERT_TRUE(w.User_DirectoryListBox.SetDirectory(dir.path()));
  Pump();
  ASSERT_EQ(w.Source_ListView.FindItem("here.txt"), 0);

  // This entry is added in lower case, so the picker must capitalise the letters it shows. That is
  // checked through entries below.
  const int bad = AddDriveEntry(w.DriveComboBox1, static_cast<char>(std::tolower(unmapped)));
  std::vector<std::string> entries;
  Script s(ComboChange,
           {[&] {
              TComboChange& f = ComboChange;
              EXPECT_EQ(TextOf(f.Handle()), "Error!");
              EXPECT_EQ(f.GetStyle() & WS_SYSMENU, 0);
              EXPECT_EQ(f.Label1.GetText(), "Device is not ready. ");
              EXPECT_EQ(f.Label1.GetTextColor(), RGB(255, 0, 0));
              EXPECT_EQ(f.Another_Label.GetText(), "Please specify another");
              EXPECT_EQ(f.Ok_Button.GetText(), "Ok");
              // The first drive is selected, the letters are capitals.
              EXPECT_EQ(f.DriveComboBox1.GetCurSel(), 0);
              // The entries are copied while the dialog is open, to be checked after it closes.
              for (int i = 0; i < f.DriveComboBox1.GetCount(); ++i) entries.push_back(f.DriveComboBox1.GetString(i));
              // The box beside its prompt, the form around them.
              const RECT prompt = f.Another_Label.Place(), box = f.DriveComboBox1.Place(), ok = f.Ok_Button.Place();
              // The combo box is 30 pixels right of its prompt, and the form is 45 wider than the
              // box's right edge and 50 taller than OK's bottom. OK is centred on the panel.
              EXPECT_EQ(box.left, prompt.right + 30);
              EXPECT_EQ(f.Width(), box.right + 45);
              EXPECT_EQ(f.Height(), ok.bottom + 50);
              EXPECT_EQ(ok.left, (f.Panel1.Width() - (ok.right - ok.left)) / 2);
              // OK, Enter, Escape and a close request on a drive that is
              // not ready leave it open.
              f.DriveComboBox1.SetCurSel(AddDriveEntry(f.DriveComboBox1, unmapped));
              f.Ok_Button.Click();
              PressKey(f.DriveComboBox1.Handle(), VK_RETURN);
              PressKey(f.DriveComboBox1.Handle(), VK_ESCAPE);
              f.Post(WM_CLOSE);
            },
            [&] {
              EXPECT_TRUE(ComboChange.IsVisible());
              // Picking a drive here moves nothing yet.
              kel::win::DriveComboBox& box = ComboChange.DriveComboBox1;
              box.SetCurSel(EntryOf(box, 'Z'));
              ComboChange.Panel1.Send(WM_COMMAND, MAKEWPARAM(box.GetId(), CBN_SELCHANGE),
                                      reinterpret_cast<LPARAM>(box.Handle()));
              // The picker's selection now shows Z. The working directory and the main window's
              // folder must still be the test folder until OK.
              EXPECT_EQ(std::toupper(static_cast<unsigned char>(box.EntryLetter(box.GetCurSel()))), 'Z');
              char now[MAX_PATH] = {0};
              GetCurrentDirectoryA(MAX_PATH, now);
              EXPECT_EQ(std::string(now), dir.path());
              EXPECT_EQ(MainWin.User_DirectoryListBox.GetDirectory(), dir.path());
              ComboChange.Ok_Button.Click();
            }});
  // Picking the unready entry in the main window is what opens the picker. Both script steps play
  // before this returns.
  PickInMainWindow(bad);
  Pump();
  EXPECT_TRUE(s.Finished());
  EXPECT_FALSE(ComboChange.IsVisible());
  for (const std::string& e : entries) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(e[0]))) << e;
  EXPECT_GE(entries.size(), 2u);
  // The main window moved to the chosen drive and read its lists anew.
  EXPECT_EQ(w.DriveComboBox1.GetDrive(), 'z');
  const std::string shown = w.User_DirectoryListBox.GetDirectory();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(std::toupper(static_cast<unsigned char>(shown[0])), 'Z') << shown;
  char cwd[MAX_PATH] = {0};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  EXPECT_EQ(std::toupper(static_cast<unsigned char>(cwd[0])), 'Z') << cwd;
  // here.txt is gone, so the file list was read again from the new drive.
  EXPECT_LT(w.Source_ListView.FindItem("here.txt"), 0);
  // The main window goes back to the test folder, so nothing after this test starts on drive Z.
  ASSERT_TRUE(w.User_DirectoryListBox.SetDirectory(dir.path()));
  Pump();
}

}  // namespace
}  // namespace kel::keldara
