// Keldara's main window and its dialog forms, created in this process under
// Wine; message boxes are answered by a recorder.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "locker/Screenshot.h"
#include "platform/win/Application.h"
#include "shell/Dialogs.h"
#include "shell/Keldara.h"
#include "shell/Unit1.h"
#include "keldara/MainWinFixture.h"

namespace kel::keldara {
namespace {

using kel::win::Form;

// One line of a menu: its text ("-" for a separator), checked, and the
// lines of its submenu.
struct MenuLine {
  MenuLine(std::string t = "", bool c = false, std::vector<MenuLine> s = {})
      : text(std::move(t)), checked(c), sub(std::move(s)) {}
  std::string text;
  bool checked = false;
  std::vector<MenuLine> sub;
  bool operator==(const MenuLine& o) const { return text == o.text && checked == o.checked && sub == o.sub; }
};

std::vector<MenuLine> ReadMenu(HMENU m) {
  std::vector<MenuLine> lines;
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    MENUITEMINFOA mi{};
    char buf[128] = {0};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    mi.dwTypeData = buf;
    mi.cch = sizeof buf;
    GetMenuItemInfoA(m, static_cast<UINT>(i), TRUE, &mi);
    MenuLine line;
    line.text = (mi.fType & MFT_SEPARATOR) ? "-" : buf;
    line.checked = (mi.fState & MFS_CHECKED) != 0;
    if (mi.hSubMenu) line.sub = ReadMenu(mi.hSubMenu);
    lines.push_back(line);
  }
  return lines;
}

void PrintTo(const MenuLine& l, std::ostream* os) {
  *os << '"' << l.text << '"' << (l.checked ? "*" : "");
  if (!l.sub.empty()) {
    *os << "{";
    for (const MenuLine& s : l.sub) PrintTo(s, os), *os << ' ';
    *os << "}";
  }
}

TEST_F(KeldaraMainWindow, StartUpMakesTheSharedStateAndTheHiddenDialogs) {
  EXPECT_EQ(app.MainForm(), &MainWin);
  EXPECT_TRUE(DirCryptor && CurPwd && PwdTable && PrgState);
  EXPECT_TRUE(PrgState->ProcState.Empty());
  // The missing settings are reported once, as an error box with OK.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The program has not been installed correctly!");
  EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
  // With nothing read the method is the usable default.
  EXPECT_EQ(DefaultMethod, emDES);
  EXPECT_TRUE(MainWin.Small_ImageList.IsShared());
  EXPECT_TRUE(MainWin.Large_ImageList.IsShared());
  EXPECT_EQ(MainWin.Small_ImageList.GetIconSize().cx, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(MainWin.Large_ImageList.GetIconSize().cx, GetSystemMetrics(SM_CXICON));

  struct Dialog {
    Form* form;
    const char* caption;
  };
  const Dialog dialogs[] = {{&Encrypt, "Encryption procedure"},
                            {&Decrypt, "Decryption procedure"},
                            {&About, "About Keldara 95"},
                            {&Preferences, "Preferences"},
                            {&DelDialog, "Please confirm this action"},
                            {&ComboChange, "Error!"},
                            {&MasterPwd_Form, "The Master password"},
                            {&TIP_Form, "Tip of the day"}};
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.caption);
    ASSERT_TRUE(IsWindow(d.form->Handle()));
    EXPECT_EQ(TextOf(d.form->Handle()), d.caption);
    EXPECT_FALSE(d.form->IsVisible());
    EXPECT_FALSE(d.form->IsMainForm());
  }
  RECT r = DelDialog.GetClientRect();
  EXPECT_EQ(r.right, 326);
  EXPECT_EQ(r.bottom, 133);
  r = MasterPwd_Form.GetClientRect();
  EXPECT_EQ(r.right, 393);
  EXPECT_EQ(r.bottom, 233);
}

TEST_F(KeldaraMainWindow, ShowsTheDesignedComponents) {
  TMainWin& w = MainWin;
  EXPECT_EQ(TextOf(w.Handle()), "Keldara 95 ( IDEA )");
  RECT client = w.GetClientRect();
  EXPECT_EQ(client.right, 583);
  EXPECT_EQ(client.bottom, 433);

  struct Text {
    const char* name;
    const kel::win::Window* control;
    const char* text;
  };
  const Text texts[] = {{"Avail_Label", &w.Avail_Label, "Available for encryption"},
                        {"Crypted_Label", &w.Crypted_Label, "Crypted files"},
                        {"DES_Button", &w.DES_Button, "DES"},
                        {"TDES_Button", &w.TDES_Button, "3xDES"},
                        {"IDEA_Button", &w.IDEA_Button, "IDEA"}};
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(IsWindow(t.control->Handle()));
    EXPECT_EQ(t.control->GetText(), t.text);
  }
  EXPECT_TRUE(w.DES_Button.IsDown());
  EXPECT_FALSE(w.TDES_Button.IsDown());
  EXPECT_FALSE(w.IDEA_Button.IsDown());

  // The status bands: texts and right edges of their parts.
  struct Status {
    const char* name;
    const kel::win::StatusBar* bar;
    std::vector<std::string> texts;
    std::vector<int> rights;
  };
  const Status status[] = {
      {"StatusBar2", &w.StatusBar2, {"Elapsed: ", "Remaining: ", "Throughout: "}, {180, 360, 410}},
      {"StatusBar1", &w.StatusBar1, {"Estimated: ", "Done: ", "Size: "}, {180, 360, 540}},
      {"StatusBar3", &w.StatusBar3, {"Idle"}, {240}}};
  for (const Status& s : status) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.bar->GetParts(), s.rights);
    for (std::size_t i = 0; i < s.texts.size(); ++i) EXPECT_EQ(s.bar->GetPartText(static_cast<int>(i)), s.texts[i]);
  }
  ASSERT_EQ(w.Status_CoolBar.GetBandCount(), 4);
  const HWND bandChildren[] = {w.StatusBar2.Handle(), w.StatusBar1.Handle(), w.Method_Panel.Handle(),
                               w.StatusBar3.Handle()};
  const bool breaks[] = {true, true, true, false};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    kel::win::ReBar::Band band;
    ASSERT_TRUE(w.Status_CoolBar.GetBand(i, &band));
    EXPECT_EQ(band.breakLine, breaks[i]);
    EXPECT_EQ(GetParent(bandChildren[i]), w.Status_CoolBar.Handle());
  }
  EXPECT_EQ(w.Status_CoolBar.GetRowCount(), 3);
  // The cool bar lies along the bottom of the client area.
  RECT bar = w.Status_CoolBar.GetWindowRect();
  POINT bottom{0, client.bottom};
  ClientToScreen(w.Handle(), &bottom);
  EXPECT_EQ(bar.bottom, bottom.y);
  EXPECT_GT(bar.top, bottom.y - 100);

  // Tool buttons in order: id (0 a divider), image, enabled, hint.
  struct Tool {
    int id;
    int image;
    bool enabled;
    const char* hint;
  };
  const Tool tools[] = {{idEncrypt_Button, 1, true, "Encrypt"},
                        {idDecrypt_Button, 2, false, "Decrypt"},
                        {0, 0, false, ""},
                        {idMasterPwdExpire_Button, 5, false, "Make master password expire now!"},
                        {idPwdExpire_Button, 0, false, "Make password expire now!"},
                        {idStopProcess_Button, 4, false, "Stop current process!"},
                        {0, 0, false, ""},
                        {idHelp_Button, 3, true, "Help"}};
  ASSERT_EQ(w.ToolBar1.ButtonCount(), 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    TBBUTTON b{};
    ASSERT_TRUE(w.ToolBar1.GetButton(i, &b));
    if (!tools[i].id) {
      EXPECT_TRUE(b.fsStyle & BTNS_SEP);
      continue;
    }
    EXPECT_EQ(b.idCommand, tools[i].id);
    EXPECT_EQ(b.iBitmap, tools[i].image);
    EXPECT_EQ(w.ToolBar1.IsButtonEnabled(tools[i].id), tools[i].enabled);
    EXPECT_EQ(w.Hint1.GetText(w.ToolBar1, static_cast<UINT>(tools[i].id)), tools[i].hint);
  }
  EXPECT_EQ(w.ImageList1.GetImageCount(), 6);
  EXPECT_EQ(w.ImageList1.GetIconSize().cx, 24);
  EXPECT_EQ(w.Hint1.GetText(w.Method_Panel), "Select encryption method by default");
  EXPECT_EQ(w.Hint1.GetText(w.DES_Button), "DES (56 bit/ CBC)");
  EXPECT_EQ(w.Hint1.GetText(w.TDES_Button), "Triple DES (EDE3/ 56 x 3 bit/ outer CBC)");
  EXPECT_EQ(w.Hint1.GetText(w.IDEA_Button), "IDEA (128 bit/ CBC)");

  // Lists, bars and the hidden helpers.
  EXPECT_EQ(w.Source_ListView.GetView(), kel::win::ListView::View::report);
  EXPECT_EQ(w.Crypted_ListView.GetView(), kel::win::ListView::View::report);
  EXPECT_FALSE(w.ProgressBar1.IsVisible());
  EXPECT_FALSE(w.ProgressBar2.IsVisible());
  EXPECT_EQ(w.ProgressBar1.GetRange().iHigh, 100);
  EXPECT_EQ(w.ProgressBar2.GetRange().iHigh, 100);
  EXPECT_FALSE(w.Process_DirectoryListBox.IsVisible());
  EXPECT_FALSE(w.DirShow_FileListBox.IsVisible());
  EXPECT_FALSE(w.FileShow_FileListBox.IsVisible());
  EXPECT_TRUE(w.User_DirectoryListBox.IsVisible());
  EXPECT_TRUE(w.DriveComboBox1.IsVisible());
  const kel::win::Timer* timers[] = {&w.Process_Timer, &w.PwdTimer, &w.MasterPwd_Timer, &w.NotifyOpenFiles_Timer};
  const UINT intervals[] = {50, 1000, 1000, 200};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(timers[i]->IsEnabled()) << i;
    EXPECT_EQ(timers[i]->Interval(), intervals[i]) << i;
  }

  using L = MenuLine;
  const std::vector<MenuLine> mainMenu = {
      {"&File", false, {{"&Encrypt"}, {"&Decrypt"}, {"&Options..."}, {"-"}, {"E&xit"}}},
      {"&View",
       false,
       {{"File lists",
         false,
         {L{"Lar&ge icons"}, L{"S&mall icons"}, L{"&List"}, L{"&Details", true}}},
        {"Status Bars", true},
        {"ToolBar", true}}},
      {"&Help", false, {{"&Contents"}, {"&Tips"}, {"&About..."}}}};
  EXPECT_EQ(ReadMenu(GetMenu(w.Handle())), mainMenu);
  EXPECT_EQ(ReadMenu(w.PopupMenu1.Handle()), (std::vector<MenuLine>{{"Encrypt All"}, {"Decrypt All"}}));
  EXPECT_EQ(ReadMenu(w.PopupMenu2.Handle()),
            (std::vector<MenuLine>{{"Encrypt"}, {"Open"}, {"Print"}, {"Delete"}}));
  EXPECT_EQ(ReadMenu(w.PopupMenu3.Handle()),
            (std::vector<MenuLine>{{"Decrypt"}, {"Open"}, {"Print"}, {"Delete"}}));

  Pump();
  EXPECT_TRUE(kel::ornaby::test::SaveWindowPng(w.Handle(), "keldara-main.png"));
}

TEST_F(KeldaraMainWindow, ExitWaitsWhileBusyAndClosesWhenIdle) {
  // Idle: a work command leaves the status line alone.
  MainWin.Encrypt1.Click();
  EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle");

  PrgState->ProcState.Include(psEncrypting);
  MainWin.Exit1.Click();
  Pump();
  EXPECT_TRUE(IsWindow(MainWin.Handle()));
  EXPECT_TRUE(PrgState);
  EXPECT_EQ(boxes.size(), 1u);  // only the start-up box: refused silently
  // Every work command while busy: the notice, nothing else.
  const kel::win::MenuItem* items[] = {&MainWin.Encrypt_MenuItem, &MainWin.Decrypt_MenuItem, &MainWin.EncriptAll1,
                                       &MainWin.Decriptall1, &MainWin.Open1, &MainWin.Print1, &MainWin.Delete1,
                                       &MainWin.Decrypt1, &MainWin.Open2, &MainWin.Print2, &MainWin.Delete2};
  for (const kel::win::MenuItem* m : items) {
    MainWin.StatusBar3.SetPartText(0, "Idle");
    kel::win::MenuItem(*m).Click();
    EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Please wait until the process is finished.") << m->Id();
  }

  PrgState->ProcState.Clear();
  boxes.clear();
  MainWin.Exit1.Click();
  Pump();
  EXPECT_FALSE(IsWindow(MainWin.Handle()));
  // The shared objects are freed; the settings of an absent key are
  // skipped without a box.
  EXPECT_FALSE(DirCryptor || CurPwd || PwdTable || PrgState);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(KeldaraMainWindow, OpenFilesAskBeforeClosing) {
  const std::string text =
      "Some crypted files have been decrypted  and opened in their associated applications. If you press "
      "'OK' then program will exit without re-encrypting the opened files. Press 'Cancel' button to ensure "
      "that all such files are closed. Terminate respective applications.";
  PrgState->OpFiles.Count = 1;
  boxes.clear();
  answer = IDCANCEL;
  MainWin.Exit1.Click();
  Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, text);
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
  EXPECT_TRUE(IsWindow(MainWin.Handle()));

  answer = IDOK;
  MainWin.Exit1.Click();
  Pump();
  EXPECT_FALSE(IsWindow(MainWin.Handle()));
}

}  // namespace
}  // namespace kel::keldara
