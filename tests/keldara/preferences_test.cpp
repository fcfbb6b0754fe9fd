// The preferences dialog opened from File > Options... under Wine: a thread
// timer plays the user's part, and the settings go through the registry
// by ending the program's run and starting it again.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "MainWinFixture.h"
#include "SettingsKeys.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempDir.h"
#include "shell/state/FileNames.h"
#include "shell/windows/MainWindowFileLists.h"
#include "shell/windows/PreferencesDialog.h"

namespace kel::keldara {
namespace {

const char* const MethodNotice =
    "Since your default encryption method has changed, you will be prompted to assign a new password.";

// Every step reaches the dialog through this, so all of them act on the same global Preferences
// form that the Options menu item opens.
TPreferences& P() { return Preferences; }

// OK is Ok_Button and Cancel is Button2, whose caption the layout test checks as "Cancel".
void PressOk() { P().Ok_Button.Click(); }
void PressCancel() { P().Button2.Click(); }

// Collects the column-0 text of each item in list order, so a comparison against a whole vector
// checks both the count and the order of the captions.
std::vector<std::string> Captions(const kel::win::ListView& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
  return out;
}

// Answers the prompts a restart shows: the master password with "Do not
// use now", the tip with OK.
int g_tipsAtStart = 0;
// A thread timer delivers this through whatever message loop the test thread is running, so it
// fires during a restart and inside the modal prompts. Each tick answers whichever prompt is
// visible, and g_tipsAtStart counts the tip windows it closed.
void CALLBACK AnswerStartUp(HWND, UINT, UINT_PTR, DWORD) {
  if (MasterPwd_Form.IsVisible()) MasterPwd_Form.SubmitLater_Button.Click();
  if (TIP_Form.IsVisible()) {
    ++g_tipsAtStart;
    TIP_Form.Ok_Button.Click();
  }
}

// Builds on KeldaraFolderWindow and fixes a known start: IDEA as the method, a valid unexpired
// file password, a master key path and "Idle." in the status bar. It saves three globals so that
// TearDown can put them back after a test has edited them.
class PreferencesDialog : public KeldaraFolderWindow {
 protected:
  void SetUp() override {
    KeldaraFolderWindow::SetUp();
    saved = {DefaultMethod, OnePerListDefault, ShowTIP};
    DefaultMethod = emIDEA;
    MainWin.SetButtonsInStatus();
    CurPwd->Valid = true;
    CurPwd->Expired = false;
    // The dialog's Path_Edit and later checks of Master.Dir are compared against this path in
    // several tests.
    PwdTable->Master.Dir = "C:\\keys\\xwords.001";
    PwdTable->Master.Expired = false;
    // "Idle." is the baseline that tests compare Status() against, to show that closing the dialog
    // wrote no notice.
    MainWin.StatusBar3.SetPartText(0, "Idle.");
  }
  void TearDown() override {
    DefaultMethod = saved.method;
    OnePerListDefault = saved.onePerList;
    ShowTIP = saved.showTip;
    // The fixture's globals are restored first, and the base window's teardown runs last.
    KeldaraFolderWindow::TearDown();
  }
  // Opens the dialog from the menu and plays the steps while it is shown;
  // false when the steps did not close it.
  static bool Run(std::vector<Step> steps) {
    // The script is armed before the click because its steps are played while the dialog is shown,
    // during the Options2 click.
    Script s(Preferences, std::move(steps));
    MainWin.Options2.Click();
    // True only when every step ran and the dialog ended hidden; a step list that leaves the
    // dialog open gives false, which every caller asserts.
    return s.Finished() && !P().IsVisible();
  }
  std::string Status() const { return MainWin.StatusBar3.GetPartText(0); }

  struct {
    std::int32_t method;
    bool onePerList, showTip;
  } saved{};
};

// Each field is edited, OK is pressed, and the program is restarted, so the value must survive a
// write at exit and a read at start through a private registry tree.
TEST_F(PreferencesDialog, EachFieldSetsItsVariableAndReachesTheRegistryAtExit) {
  // The key name carries the process id so that separate test processes do not share settings, and
  // any leftover tree from an earlier run is deleted before seeding.
  const std::string base = "Software\\KeldaraTest\\prefs-" + std::to_string(GetCurrentProcessId());
  DeleteKeyTree(HKEY_CURRENT_USER, base);
  ASSERT_TRUE(InstallStartValues(base));
  const state::TSettingsLocation where = TestLocation(base);
  g_tipsAtStart = 0;
  // Ticks every 30 ms for the whole loop, so each Restart below has its master-password and tip
  // prompts answered; it is killed only at the end.
  const UINT_PTR answerer = SetTimer(nullptr, 0, 30, &AnswerStartUp);
  ASSERT_NE(answerer, 0u);
  // This first restart makes the program run off the seeded test key before any field is edited.
  Restart(where);
  const std::string options = base + "\\Settings\\Options", master = base + "\\Settings\\MasterPass";
  const std::string keyFile = "C:\\keldara-prefs\\db.key";

  // name labels the trace; edit is the step played in the dialog; variable checks memory; key and
  // value are the registry key path and value name; a non-null text selects a string comparison,
  // otherwise number is the expected DWORD.
  struct Field {
    const char* name;
    Step edit;
    std::function<bool()> variable;  // what the field sets, in memory
    std::string key;
    const char* value;
    std::uint32_t number;
    const char* text;  // for a string value
  };
  // The entries share one program state and run in order, so each starts from what the last one
  // left. The third has an empty edit and expects OnePerList written as 0, because the second
  // ticked the session option, which unticks the list's. "900" reads back as 600, the top of the
  // spin's 0..600 range. "12a" gives 0. An emptied key path falls back to DefaultKeyFile and is
  // stored as "c:\xwords.001".
  const Field fields[] = {
      {"one password for a file list", [] { P().OnePerList_CheckBox.Click(); }, [] { return OnePerListDefault; },
       options, "OnePerList", 1, nullptr},
      {"one password for a session unticks the list's",
       [] { P().OnePwd_CheckBox.Click(); }, [] { return CurPwd->OnePassword && !OnePerListDefault; }, options,
       "OnePassword", 1, nullptr},
      {"the list's option written off", [] {}, [] { return !OnePerListDefault; }, options, "OnePerList", 0, nullptr},
      {"its minutes", [] { P().ExpTime_SpinEdit.Field().SetText("45"); }, [] { return CurPwd->ExpTime == 45; },
       options, "Expire", 45, nullptr},
      {"minutes past the range", [] { P().ExpTime_SpinEdit.Field().SetText("900"); },
       [] { return CurPwd->ExpTime == 600; }, options, "Expire", 600, nullptr},
      {"a text that is no number", [] { P().ExpTime_SpinEdit.Field().SetText("12a"); },
       [] { return CurPwd->ExpTime == 0; }, options, "Expire", 0, nullptr},
      {"never expires", [] {
         // ExpTime is 0 after the "12a" entry, so 30 is typed first; the check then shows that the
         // Never button really replaces a nonzero value with 0.
         P().ExpTime_SpinEdit.Field().SetText("30");
         P().Never_Button.Click();
       }, [] { return CurPwd->ExpTime == 0; }, options, "Expire", 0, nullptr},
      {"triple DES", [] { P().TDES_RadioButton.Click(); }, [] { return DefaultMethod == emTripleDES; }, options,
       "Method", emTripleDES, nullptr},
      {"DES", [] { P().DES_RadioButton.Click(); }, [] { return DefaultMethod == emDES; }, options, "Method", emDES,
       nullptr},
      {"show .cry", [] { P().ShowCry_CheckBox.Click(); }, [] { return ShowCry; }, options, "ShowCry", 1, nullptr},
      {"show the tip", [] { P().ShowTIP_CheckBox.Click(); }, [] { return ShowTIP; }, options, "ShowTIP", 1, nullptr},
      {"store passwords", [] { P().Store_CheckBox.Click(); }, [] { return PwdTable->Master.Store; }, master, "Store",
       1, nullptr},
      {"key file", [keyFile] { P().Path_Edit.SetText(keyFile); },
       [keyFile] { return PwdTable->Master.Dir == keyFile; }, master, "Dir", 0, "C:\\keldara-prefs\\db.key"},
      {"an emptied key file", [] { P().Path_Edit.SetText(""); },
       [] { return PwdTable->Master.Dir == DefaultKeyFile; }, master, "Dir", 0, "c:\\xwords.001"},
      {"one master password", [] { P().MasterPwdExpires_CheckBox.Click(); }, [] { return PwdTable->Master.Expires; },
       master, "Expires", 1, nullptr},
      {"its minutes", [] { P().MasterPwdExpTime_SpinEdit.Field().SetText("30"); },
       [] { return PwdTable->Master.ExpTime == 30; }, master, "ExpTime", 30, nullptr},
      {"master never expires", [] { P().Button1.Click(); }, [] { return PwdTable->Master.ExpTime == 0; }, master,
       "ExpTime", 0, nullptr},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    // Asserted because if the dialog stays open, the restart and reads that follow would act on a
    // program still inside the dialog.
    ASSERT_TRUE(Run({f.edit, PressOk}));
    EXPECT_TRUE(f.variable()) << "in memory";
    // The registry holds what the last run wrote at its exit.
    Restart(where);
    EXPECT_TRUE(boxes.empty());
    // Checked after the restart, so the variable now holds what start-up read from the registry
    // rather than what the dialog set.
    EXPECT_TRUE(f.variable()) << "read back";
    if (f.text) {
      std::string v;
      ASSERT_TRUE(ReadString(f.key, f.value, v));
      EXPECT_EQ(v, f.text);
    } else {
      // v starts at 99 rather than 0, so an untouched v cannot pass for the entries that expect 0.
      std::uint32_t v = 99;
      ASSERT_TRUE(ReadDword(f.key, f.value, v));
      EXPECT_EQ(v, f.number);
    }
  }
  // The start after "show the tip" and each one after it showed the tip.
  EXPECT_EQ(g_tipsAtStart, 7);
  KillTimer(nullptr, answerer);
  // ShowCry is not among the globals the fixture saves, so it is reset here, along with ShowTIP.
  ShowCry = false;
  ShowTIP = false;
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

TEST_F(PreferencesDialog, TheDialogShowsTheSettingsItOpensWith) {
  struct Case {
    const char* name;
    bool onePassword, onePerList, store, masterExpires;
    std::int32_t method;
    // What the dialog shows.
    bool sessionTicked, listTicked, listShown, minutesShown, storeShown, masterMinutesShown;
    int radio;  // 0 DES, 1 IDEA, 2 triple DES: the one selected
  };
  const Case cases[] = {
      {"nothing on", false, false, false, false, emDES, false, false, true, false, false, false, 0},
      {"one list", false, true, true, false, emIDEA, false, true, true, false, true, false, 1},
      {"both stored: the list's unticked", true, true, false, true, emTripleDES, true, false, false, true, false,
       true, 2},
  };
  // The index order DES, IDEA, triple DES matches Case::radio.
  kel::win::RadioButton* radios[] = {&P().DES_RadioButton, &P().IDEA_RadioButton, &P().TDES_RadioButton};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurPwd->OnePassword = c.onePassword;
    // The two expiry times are set to different values, 7 and 9, so the spin checks show each spin
    // reads its own variable.
    CurPwd->ExpTime = 7;
    OnePerListDefault = c.onePerList;
    PwdTable->Master.Store = c.store;
    PwdTable->Master.Expires = c.masterExpires;
    PwdTable->Master.ExpTime = 9;
    DefaultMethod = c.method;
    ASSERT_TRUE(Run({[&] {
                       EXPECT_EQ(P().OnePwd_CheckBox.IsChecked(), c.sessionTicked);
                       EXPECT_EQ(P().OnePerList_CheckBox.IsChecked(), c.listTicked);
                       EXPECT_EQ(P().OnePerList_CheckBox.IsVisible(), c.listShown);
                       EXPECT_EQ(P().Panel1.IsVisible(), c.minutesShown);
                       // The session's minutes panel is expected to be both visible and enabled
                       // exactly when the session option is on.
                       EXPECT_EQ(P().Panel1.IsEnabled(), c.minutesShown);
                       EXPECT_EQ(P().StorePanel.IsVisible(), c.storeShown);
                       EXPECT_EQ(P().Panel3.IsVisible(), c.masterMinutesShown);
                       EXPECT_EQ(P().ExpTime_SpinEdit.Value(), 7);
                       EXPECT_EQ(P().MasterPwdExpTime_SpinEdit.Value(), 9);
                       for (int i = 0; i < 3; ++i) EXPECT_EQ(radios[i]->IsChecked(), i == c.radio) << i;
                       EXPECT_EQ(P().Path_Edit.GetText(), "C:\\keys\\xwords.001");
                     },
                     PressOk}));
    EXPECT_FALSE(OnePerListDefault && CurPwd->OnePassword);
  }
  // Ticking the session's option shows its minutes and unticks the list's;
  // unticking it brings the list's back, unticked.
  CurPwd->OnePassword = false;
  // The list option starts on and both master panels start hidden, so each click below shows its
  // own visible change.
  OnePerListDefault = true;
  PwdTable->Master.Store = false;
  PwdTable->Master.Expires = false;
  ASSERT_TRUE(Run({[] {
                     P().OnePwd_CheckBox.Click();
                     EXPECT_FALSE(P().OnePerList_CheckBox.IsVisible());
                     EXPECT_FALSE(P().OnePerList_CheckBox.IsChecked());
                     EXPECT_TRUE(P().Panel1.IsVisible());
                     // Unticking the session option brings the list box back, but not its former
                     // tick.
                     P().OnePwd_CheckBox.Click();
                     EXPECT_TRUE(P().OnePerList_CheckBox.IsVisible());
                     EXPECT_FALSE(P().OnePerList_CheckBox.IsChecked());
                     EXPECT_FALSE(P().Panel1.IsVisible());
                     P().Store_CheckBox.Click();
                     EXPECT_TRUE(P().StorePanel.IsVisible());
                     P().MasterPwdExpires_CheckBox.Click();
                     EXPECT_TRUE(P().Panel3.IsVisible());
                   },
                   PressCancel}));
  // Cancel undid the untick of the list option made inside the dialog.
  EXPECT_TRUE(OnePerListDefault);  // cancelled
}

TEST_F(PreferencesDialog, OkAndCancelWithoutChanges) {
  struct Case {
    const char* name;
    Step press;
    bool valid;  // the current file password afterwards
  };
  // Escape and Enter are sent to the focused control and are expected to act as Cancel and OK. OK
  // clears Valid even when nothing changed, while Cancel keeps it.
  const Case cases[] = {{"Cancel", PressCancel, true},
                        {"Escape", [] { PressKey(GetFocus(), VK_ESCAPE); }, true},
                        {"OK", PressOk, false},
                        {"Enter", [] { PressKey(GetFocus(), VK_RETURN); }, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurPwd->Valid = true;
    // A list entry of no file: a refresh of the lists would drop it.
    MainWin.Source_ListView.InsertItem(0, "marker.none");
    // The path is emptied to check that opening the dialog fills in the default.
    PwdTable->Master.Dir.clear();
    ASSERT_TRUE(Run({c.press}));
    EXPECT_EQ(CurPwd->Valid, c.valid);
    EXPECT_GE(MainWin.Source_ListView.FindItem("marker.none"), 0);
    EXPECT_EQ(Status(), "Idle.");
    EXPECT_FALSE(CurPwd->Expired);
    EXPECT_FALSE(PwdTable->Master.Expired);
    EXPECT_EQ(DefaultMethod, emIDEA);
    // The empty path became the default on opening, cancelled or not.
    EXPECT_EQ(PwdTable->Master.Dir, DefaultKeyFile);
    // The marker is removed so the next case inserts a fresh one and is not satisfied by this one.
    RemoveListItem(MainWin.Source_ListView, "marker.none");
  }
}

TEST_F(PreferencesDialog, AChangedMethodExpiresTheFilePassword) {
  TMainWin& w = MainWin;
  // This order, DES, triple DES, IDEA, differs from the dialog's radio order; Case::down indexes
  // this array, so "IDEA to triple DES" expects index 1, TDES_Button.
  kel::win::SpeedButton* buttons[] = {&w.DES_Button, &w.TDES_Button, &w.IDEA_Button};
  struct Case {
    const char* name;
    std::int32_t before;
    kel::win::RadioButton* press;  // nullptr: none
    std::int32_t after;
    int down;  // the method button down afterwards, -1 when unchanged
    bool notice;
  };
  // A notice is expected only when the selected method differs from the one the dialog opened
  // with; reselecting the current one changes nothing.
  const Case cases[] = {
      {"IDEA to triple DES", emIDEA, &P().TDES_RadioButton, emTripleDES, 1, true},
      {"triple DES to DES", emTripleDES, &P().DES_RadioButton, emDES, 0, true},
      {"DES to IDEA", emDES, &P().IDEA_RadioButton, emIDEA, 2, true},
      {"unchanged", emDES, nullptr, emDES, -1, false},
      {"the selected one again", emIDEA, &P().IDEA_RadioButton, emIDEA, -1, false},
      // A number of no button changes through no button.
      {"another number", 2, &P().TDES_RadioButton, 2, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultMethod = c.before;
    CurPwd->Expired = false;
    CurPwd->Valid = true;
    // The timer, the toolbar button and the status bar are reset for every case, so a case that
    // expects no notice is not failed by what an earlier case changed.
    w.PwdTimer.SetEnabled(true);
    w.ToolBar1.EnableButton(idPwdExpire_Button, true);
    w.StatusBar3.SetPartText(0, "Idle.");
    ASSERT_TRUE(Run({[&] {
                       if (c.press) c.press->Click();
                     },
                     PressOk}));
    EXPECT_EQ(DefaultMethod, c.after);
    EXPECT_EQ(CurPwd->Expired, c.notice);
    // A notice expires the file password, which disables PwdTimer and the expire button; without
    // one both stay enabled.
    EXPECT_EQ(w.PwdTimer.IsEnabled(), !c.notice);
    EXPECT_EQ(w.ToolBar1.IsButtonEnabled(idPwdExpire_Button), !c.notice);
    EXPECT_EQ(Status(), c.notice ? MethodNotice : "Idle.");
    // Valid is false after OK in every case, changed method or not, as in
    // OkAndCancelWithoutChanges.
    EXPECT_FALSE(CurPwd->Valid);
    if (c.down >= 0) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons[i]->IsDown(), i == c.down) << i;
    }
  }
}

TEST_F(PreferencesDialog, MasterPasswordSettingsExpireItWhenTheyChange) {
  TMainWin& w = MainWin;
  struct Case {
    const char* name;
    Step edit;
    bool expires;
  };
  // Only the master settings expire the master password. The same path typed again does not, but
  // the same path in other letter case does, so the comparison of paths is case-sensitive.
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"the same path typed again", [] { P().Path_Edit.SetText("C:\\keys\\xwords.001"); }, false},
      {"a path in other letter case", [] { P().Path_Edit.SetText("C:\\KEYS\\xwords.001"); }, true},
      {"an emptied path", [] { P().Path_Edit.SetText(""); }, true},
      {"the store", [] { P().Store_CheckBox.Click(); }, true},
      {"one master password", [] { P().MasterPwdExpires_CheckBox.Click(); }, true},
      {"its minutes", [] { P().MasterPwdExpTime_SpinEdit.Field().SetText("5"); }, true},
      {"the file password's options only", [] {
         P().OnePwd_CheckBox.Click();
         P().ShowTIP_CheckBox.Click();
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every master field is reset at the top of each case, so each case compares against the same
    // starting state.
    TQJ_MasterPass& m = PwdTable->Master;
    m.Dir = "C:\\keys\\xwords.001";
    m.Store = false;
    m.Expires = false;
    m.ExpTime = 0;
    m.Expired = false;
    w.MasterPwd_Timer.SetEnabled(true);
    w.ToolBar1.EnableButton(idMasterPwdExpire_Button, true);
    ASSERT_TRUE(Run({c.edit, PressOk}));
    EXPECT_EQ(m.Expired, c.expires);
    EXPECT_EQ(w.MasterPwd_Timer.IsEnabled(), !c.expires);
    EXPECT_EQ(w.ToolBar1.IsButtonEnabled(idMasterPwdExpire_Button), !c.expires);
    // The timer is stopped after each case so it does not keep running into the next case or past
    // the test.
    w.MasterPwd_Timer.SetEnabled(false);
  }
  // The last case leaves the path alone, so Dir still holds the value reset at the top of that
  // case.
  EXPECT_EQ(PwdTable->Master.Dir, "C:\\keys\\xwords.001");
}

TEST_F(PreferencesDialog, ShowCryRebuildsBothListsUnlessWorkRuns) {
  // Two plain files and two ".cry" files; with ShowCry off, the crypted list shows the names
  // without the extension, so "report.doc.cry" appears as "report.doc".
  for (const char* n : {"notes.txt", "report.doc.cry", "photo.cry", "readme"})
    ASSERT_TRUE(keltest::WriteAll(dir / n, std::string("x")));
  ShowCry = false;
  Reread();
  const std::vector<std::string> plain = {"notes.txt", "readme"};
  const std::vector<std::string> without = {"photo", "report.doc"};
  const std::vector<std::string> with = {"photo.cry", "report.doc.cry"};
  ASSERT_EQ(Captions(MainWin.Source_ListView), plain);
  ASSERT_EQ(Captions(MainWin.Crypted_ListView), without);

  struct Case {
    const char* name;
    bool busy;
    bool showCryAfter;
    const std::vector<std::string>* crypted;
  };
  // In the busy case, ShowCry was left true by the first case, so it stays true and the crypted
  // list keeps the names with ".cry", even though the step sets the tick to false.
  const Case cases[] = {
      {"ticked", false, true, &with},
      {"ticked, the box refused while a file is encrypted", true, true, &with},
      {"unticked", false, false, &without},
      {"ticked again", false, true, &with},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool before = ShowCry;
    // The encrypting flag is set before Run, so the dialog already sees the work running when it
    // opens.
    if (c.busy) PrgState->ProcState.Include(state::psEncrypting);
    ASSERT_TRUE(Run({[&] {
                       EXPECT_EQ(P().ShowCry_CheckBox.IsEnabled(), !c.busy);
                       // Even a tick set past the greyed box does not count.
                       P().ShowCry_CheckBox.SetChecked(!before);
                     },
                     PressOk}));
    // The flag is cleared after every case, busy or not, so later cases run idle.
    PrgState->ProcState.Clear();
    EXPECT_EQ(ShowCry, c.busy ? before : c.showCryAfter);
    EXPECT_EQ(Captions(MainWin.Source_ListView), plain);
    EXPECT_EQ(Captions(MainWin.Crypted_ListView), c.busy ? (before ? with : without) : *c.crypted);
    if (c.busy) {
      EXPECT_EQ(Status(), BusyText);
    }
    // The shown rule is the one the lists follow: an item's details come
    // from the file its caption names.
    const int i = MainWin.Crypted_ListView.FindItem(ShowCry ? "photo.cry" : "photo");
    ASSERT_GE(i, 0);
    EXPECT_EQ(MainWin.Crypted_ListView.GetItemText(i, 3), "A---");
  }
}

// The file dialog of the system, answered by a thread timer: the name is
// typed into its file-name field and OK or Cancel pressed.
struct FileDialogAnswer {
  // The text typed into the file-name field.
  std::string name;
  // Chooses whether the timer presses OK or Cancel in the file dialog.
  bool ok = true;
  // Set on the first tick that finds the dialog, so the dialog is read and answered only once.
  bool seen = false;
  std::string startName;  // what the dialog started with
  // The file-type box's entries and the one chosen, and the names the
  // dialog lists in its folder.
  std::vector<std::string> types;
  std::string type;
  std::vector<std::string> listed;
};
// Null between uses; the timer callback does nothing while it is null.
FileDialogAnswer* g_fileAnswer = nullptr;

// EnumChildWindows callback: skips children of any other class, stores the first "SysListView32"
// handle and returns FALSE to end the enumeration.
BOOL CALLBACK FindFileList(HWND h, LPARAM out) {
  char cls[32] = {0};
  GetClassNameA(h, cls, sizeof cls);
  if (std::string(cls) != "SysListView32") return TRUE;
  *reinterpret_cast<HWND*>(out) = h;
  return FALSE;
}

// What the dialog offers: its file types and the files it shows.
void ReadFileDialog(HWND dlg, FileDialogAnswer& a) {
  HWND types = GetDlgItem(dlg, 0x470);  // the file-type box
  // CB_GETCOUNT gives CB_ERR (-1) on failure, in which case the loop below runs no times.
  const int n = static_cast<int>(SendMessageA(types, CB_GETCOUNT, 0, 0));
  char buf[MAX_PATH] = {0};
  for (int i = 0; i < n; ++i) {
    SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    a.types.push_back(buf);
  }
  const int chosen = static_cast<int>(SendMessageA(types, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; the range check then leaves type
  // empty.
  if (chosen >= 0 && chosen < n) a.type = a.types[static_cast<std::size_t>(chosen)];
  HWND list = nullptr;
  EnumChildWindows(dlg, &FindFileList, reinterpret_cast<LPARAM>(&list));
  // Without a list view, no names are collected.
  const int items = list ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < items; ++i) {
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    // LVM_GETITEMTEXTA copies subitem 0 into pszText, up to cchTextMax bytes.
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    a.listed.push_back(buf);
  }
}

// Stops at the first visible window of the standard dialog class "#32770" that the thread owns.
BOOL CALLBACK FindFileDialog(HWND h, LPARAM out) {
  char cls[16] = {0};
  GetClassNameA(h, cls, sizeof cls);
  if (std::string(cls) == "#32770" && IsWindowVisible(h)) {
    *reinterpret_cast<HWND*>(out) = h;
    return FALSE;
  }
  return TRUE;
}

// The order per tick: find the dialog, then return if no answer is armed, no dialog is up yet, or
// it was already answered. seen is marked before acting, so ticks that arrive while the dialog
// closes do nothing.
void CALLBACK AnswerFileDialog(HWND, UINT, UINT_PTR, DWORD) {
  FileDialogAnswer* a = g_fileAnswer;
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindFileDialog, reinterpret_cast<LPARAM>(&dlg));
  if (!a || !dlg || a->seen) return;
  a->seen = true;
  // The types and listed names are read before the name is typed, so they show what the dialog
  // offered when it opened.
  ReadFileDialog(dlg, *a);
  // The file-name field: a combo box's edit in the dialog of today, an
  // edit of its own in the older one.
  HWND field = GetDlgItem(dlg, 0x47c);
  if (!field) field = GetDlgItem(dlg, 0x480);
  char buf[MAX_PATH] = {0};
  GetWindowTextA(field, buf, sizeof buf);
  a->startName = buf;
  SetWindowTextA(field, a->name.c_str());
  // Posted rather than sent, so this callback returns before the dialog handles the press and
  // closes.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(a->ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
}

TEST_F(PreferencesDialog, SetPathChoosesTheKeyFileAndTheDirectoryStays) {
  keltest::TempDir other;
  const std::string chosen = state::JoinPath(other.path(), "my.key");
  char start[MAX_PATH] = {0};
  GetCurrentDirectoryA(MAX_PATH, start);
  const UINT_PTR answerer = SetTimer(nullptr, 0, 50, &AnswerFileDialog);
  ASSERT_NE(answerer, 0u);
  struct Case {
    const char* name;
    bool ok;
    Step after;  // the press that closes the preferences
    std::string path;  // the key file afterwards
    bool expired;
  };
  // Choosing a file changes only the edit box; Master.Dir changes, and the master password
  // expires, only when the preferences are then closed with OK.
  const Case cases[] = {
      {"a file chosen and the preferences cancelled", true, PressCancel, "C:\\keys\\xwords.001", false},
      {"the file dialog cancelled", false, PressOk, "C:\\keys\\xwords.001", false},
      {"a file chosen", true, PressOk, chosen, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PwdTable->Master.Dir = "C:\\keys\\xwords.001";
    PwdTable->Master.Expired = false;
    FileDialogAnswer answer;
    answer.name = chosen;
    answer.ok = c.ok;
    g_fileAnswer = &answer;
    std::string field;
    // Browse opens the file dialog, which the timer answers during the click; the second step then
    // reads what the edit box holds; the third closes the preferences.
    ASSERT_TRUE(Run({[] { P().Browse.Click(); }, [&] { field = P().Path_Edit.GetText(); }, c.after}));
    g_fileAnswer = nullptr;
    EXPECT_TRUE(answer.seen);
    // The file dialog must start with the current key file's name in its name field.
    EXPECT_NE(answer.startName.find("xwords.001"), std::string::npos) << answer.startName;
    EXPECT_EQ(field, c.ok ? chosen : "C:\\keys\\xwords.001");
    EXPECT_EQ(PwdTable->Master.Dir, c.path);
    EXPECT_EQ(PwdTable->Master.Expired, c.expired);
    char now[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(now, start);
  }
  KillTimer(nullptr, answerer);
}

TEST_F(PreferencesDialog, SetPathShowsTheDefaultKeyFileAmongAllFiles) {
  keltest::TempDir keys;
  ASSERT_TRUE(keltest::WriteAll(keys / "xwords.001", std::string("x")));
  ASSERT_TRUE(keltest::WriteAll(keys / "other.key", std::string("x")));
  // "xwords.001" does not match "*.key", so the dialog lists it only if it opens with "All files
  // (*.*)" chosen, which the checks below expect along with other.key.
  PwdTable->Master.Dir = keys / "xwords.001";
  const UINT_PTR answerer = SetTimer(nullptr, 0, 50, &AnswerFileDialog);
  ASSERT_NE(answerer, 0u);
  FileDialogAnswer answer;
  answer.ok = false;
  g_fileAnswer = &answer;
  ASSERT_TRUE(Run({[] { P().Browse.Click(); }, PressCancel}));
  g_fileAnswer = nullptr;
  KillTimer(nullptr, answerer);
  ASSERT_TRUE(answer.seen);
  EXPECT_EQ(answer.types, (std::vector<std::string>{"Key files (*.key)", "All files (*.*)"}));
  EXPECT_EQ(answer.type, "All files (*.*)");
  auto listed = [&](const std::string& name) {
    return std::find(answer.listed.begin(), answer.listed.end(), name) != answer.listed.end();
  };
  EXPECT_TRUE(listed("xwords.001")) << ::testing::PrintToString(answer.listed);
  EXPECT_TRUE(listed("other.key")) << ::testing::PrintToString(answer.listed);
}

TEST_F(PreferencesDialog, LayoutCaptionsAndScreenshot) {
  CurPwd->OnePassword = true;
  CurPwd->ExpTime = 15;
  PwdTable->Master.Store = true;
  PwdTable->Master.Expires = true;
  PwdTable->Master.ExpTime = 10;
  std::string shot;
  // Both options are set true beforehand so the session's and master's minute panels are shown in
  // the screenshot and the bounds checks.
  ASSERT_TRUE(Run({[&] {
                     TPreferences& f = P();
                     EXPECT_EQ(TextOf(f.Handle()), "Preferences");
                     // The dialog has no system menu.
                     EXPECT_EQ(f.GetStyle() & WS_SYSMENU, 0);
                     // As high as the buttons need, and no higher.
                     const RECT ok = f.Ok_Button.Place();
                     // The dialog's height must be exactly the OK button's bottom plus 35.
                     EXPECT_EQ(f.Height(), ok.bottom + 35);
                     struct Caption {
                       const kel::win::Window& w;
                       const char* text;
                     };
                     const Caption captions[] = {{f.OnePwd_CheckBox, "One password for a session"},
                                                 {f.OnePerList_CheckBox, "One password for a file list"},
                                                 {f.Label1, "expires in"},
                                                 {f.Label2, "minutes"},
                                                 {f.Never_Button, "Never expires"},
                                                 {f.DES_RadioButton, "DES"},
                                                 {f.IDEA_RadioButton, "IDEA"},
                                                 {f.TDES_RadioButton, "Triple DES"},
                                                 {f.Store_CheckBox, "Store passwords on disk"},
                                                 {f.Label4, "Path to key file:"},
                                                 {f.Browse, "Set path..."},
                                                 {f.MasterPwdExpires_CheckBox, "One master password for a session"},
                                                 {f.Label3, "expires in"},
                                                 {f.Min_Label, "minutes"},
                                                 {f.Button1, "Never expires"},
                                                 {f.ShowCry_CheckBox, "Show \".cry\" extensions for crypted files"},
                                                 {f.ShowTIP_CheckBox, "Show Tip window starting Keldara"},
                                                 {f.Ok_Button, "Ok"},
                                                 {f.Button2, "Cancel"}};
                     for (const Caption& c : captions) EXPECT_EQ(c.w.GetText(), c.text);
                     const kel::win::GroupBox* groups[] = {&f.GroupBox1, &f.GroupBox2, &f.GroupBox3, &f.GroupBox4};
                     const char* titles[] = {"Security", "Encrypt with", "External passwords store", "Other"};
                     for (int i = 0; i < 4; ++i) EXPECT_EQ(groups[i]->Caption(), titles[i]);
                     int low = -1, high = -1;
                     // 0 to 600 is the range that made "900" come back as 600 in the registry
                     // test.
                     f.ExpTime_SpinEdit.Arrows().GetRange(&low, &high);
                     EXPECT_EQ(low, 0);
                     EXPECT_EQ(high, 600);
                     f.MasterPwdExpTime_SpinEdit.Arrows().GetRange(&low, &high);
                     EXPECT_EQ(high, 600);
                     EXPECT_EQ(f.SaveDialog1.DefaultExt, "key");
                     // Every control lies inside the dialog.
                     const RECT client = f.GetWindowRect();
                     for (const Caption& c : captions) {
                       if (!c.w.IsVisible()) continue;
                       const RECT r = c.w.GetWindowRect();
                       EXPECT_LE(r.right, client.right) << c.text;
                       EXPECT_LE(r.bottom, client.bottom) << c.text;
                     }
                     if (!keltest::SaveWindowPng(f.Handle(), "keldara-preferences.png")) shot = "not saved";
                   },
                   PressCancel}));
  EXPECT_EQ(shot, "");
}

}  // namespace
}  // namespace kel::keldara
