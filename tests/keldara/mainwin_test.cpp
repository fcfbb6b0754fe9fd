// Keldara's main window and its dialog forms, created in this process under
// Wine; message boxes are answered by a recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/Progress.h"
#include "tests/support/Screenshot.h"
#include "platform/win/Application.h"
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowSelectionRun.h"
#include "DialogScript.h"
#include "MainWinFixture.h"
#include "SettingsKeys.h"
#include "platform/win/Timer.h"
#include "shell/state/OpenFiles.h"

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
  // The cipher core asks this state whether to stop and reports to it.
  PrgState->Abort = true;
  EXPECT_TRUE(kel::StopRequested());
  PrgState->Abort = false;
  EXPECT_FALSE(kel::StopRequested());
  kel::ReportProgress(5, 8);
  EXPECT_EQ(PrgState->BlocksDone, 5);
  EXPECT_EQ(PrgState->BlocksTotal, 8);
  PrgState->BlocksDone = PrgState->BlocksTotal = 0;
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
  // The design width, or wider where the status texts need it.
  EXPECT_GE(client.right, 583);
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
  EXPECT_EQ(w.DES_Button.GetCaptionColor(), RGB(0, 0, 255));
  EXPECT_EQ(w.TDES_Button.GetCaptionColor(), RGB(0, 0, 0));
  EXPECT_EQ(w.IDEA_Button.GetCaptionColor(), RGB(0, 0, 0));
  // The list titles and the directory box in their colours.
  EXPECT_EQ(w.Avail_Label.GetTextColor(), RGB(0, 0, 255));
  EXPECT_EQ(w.User_DirectoryListBox.GetTextColor(), RGB(0, 0, 128));
  EXPECT_EQ(w.DriveComboBox1.GetTextColor(), RGB(0, 0, 128));
  EXPECT_FALSE(w.TDES_Button.IsDown());
  EXPECT_FALSE(w.IDEA_Button.IsDown());

  // The status bands: texts and right edges of their parts. The activation
  // gave each statistics panel a third of the cool bar.
  RECT coolBar = w.Status_CoolBar.GetWindowRect();
  const int third = (coolBar.right - coolBar.left) / 3;
  ASSERT_GT(third, 100);
  struct Status {
    const char* name;
    const kel::win::StatusBar* bar;
    std::vector<std::string> texts;
    std::vector<int> rights;
  };
  const Status status[] = {
      {"StatusBar2", &w.StatusBar2, {"Elapsed: ", "Remaining: ", "Throughout: "}, {third, 2 * third, 3 * third}},
      {"StatusBar1", &w.StatusBar1, {"Estimated: ", "Done: ", "Size: "}, {third, 2 * third, 3 * third}},
      // The first reading of the lists ended with its own text.
      {"StatusBar3", &w.StatusBar3, {"Idle."}, {-1}}};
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
  EXPECT_TRUE(keltest::SaveWindowPng(w.Handle(), "keldara-main.png"));
}

TEST_F(KeldaraMainWindow, ExitWaitsWhileBusyAndClosesWhenIdle) {
  // Idle: a work command leaves the status line alone.
  MainWin.StatusBar3.SetPartText(0, "Idle");
  MainWin.Encrypt1.Click();
  EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle");

  PrgState->ProcState.Include(state::psEncrypting);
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
  // The core is parted from the freed state.
  EXPECT_FALSE(kel::StopRequested());
  kel::ReportProgress(1, 2);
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

TEST_F(KeldaraMainWindow, SessionEndAsksAsTheCloseQueryDoesAndWritesTheSettingsOnce) {
  const std::string base = "Software\\KeldaraTest\\session-" + std::to_string(GetCurrentProcessId());
  const std::string options = base + "\\Settings\\Options";
  DeleteKeyTree(HKEY_CURRENT_USER, base);
  ASSERT_TRUE(MakeInstalledKeys(base));
  SettingsLocation = TestLocation(base);
  struct Case {
    const char* what;
    bool busy;
    bool openFile;  // a file held by an application that gave no process
    int answer;
    LRESULT result;
    bool asked;
  } cases[] = {
      {"idle, nothing open", false, false, IDOK, TRUE, false},
      {"busy", true, true, IDOK, FALSE, false},
      {"a file open, Cancel", false, true, IDCANCEL, FALSE, true},
      {"a file open, OK", false, true, IDOK, TRUE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    answer = c.answer;
    if (c.busy) PrgState->ProcState.Include(state::psEncrypting);
    if (c.openFile) state::TakeSlot(PrgState->OpFiles, "C:\\held.txt", nullptr, {}, 0);
    EXPECT_EQ(MainWin.Send(WM_QUERYENDSESSION, 0, 0), c.result);
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(boxes[0].text, OpenFilesText);
      EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    }
    // The query writes nothing, and the file stays watched.
    std::uint32_t method = 0;
    EXPECT_FALSE(ReadDword(options, "Method", method));
    EXPECT_EQ(PrgState->OpFiles.Count, c.openFile ? 1 : 0);
    PrgState->ProcState.Clear();
    state::FreeSlot(PrgState->OpFiles, 0);
  }

  // A session end called off writes nothing; one that happens writes the
  // settings then, and the window destroyed later does not write again.
  DefaultMethod = emTripleDES;
  MainWin.Send(WM_ENDSESSION, FALSE, 0);
  std::uint32_t method = 0;
  EXPECT_FALSE(ReadDword(options, "Method", method));
  MainWin.Send(WM_ENDSESSION, TRUE, 0);
  ASSERT_TRUE(ReadDword(options, "Method", method));
  EXPECT_EQ(method, static_cast<std::uint32_t>(emTripleDES));
  DefaultMethod = emIDEA;
  boxes.clear();
  MainWin.Exit1.Click();
  Pump();
  EXPECT_FALSE(IsWindow(MainWin.Handle()));
  ASSERT_TRUE(ReadDword(options, "Method", method));
  EXPECT_EQ(method, static_cast<std::uint32_t>(emTripleDES));
  EXPECT_TRUE(boxes.empty());
  DefaultMethod = emDES;
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

// Geometry of a control in its parent's client area.
RECT Place(const kel::win::Window& w) {
  RECT r = w.GetWindowRect();
  MapWindowPoints(nullptr, GetParent(w.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
int Height(const kel::win::Window& w) { return Place(w).bottom - Place(w).top; }
int Width(const kel::win::Window& w) { return Place(w).right - Place(w).left; }
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// Checks the layout rules against the panels' present sizes.
void ExpectLaidOut(TMainWin& w, bool ciphering) {
  const int H = Height(w.User_DirectoryListBox);
  EXPECT_EQ(H, std::max(0, Height(w.Dir_Panel) - 40));
  EXPECT_EQ(Width(w.User_DirectoryListBox), Width(w.Dir_Panel) - 8);
  EXPECT_EQ(Width(w.DriveComboBox1), Width(w.User_DirectoryListBox));
  EXPECT_EQ(Width(w.Source_ListView), Width(w.Grid_Panel) - 12);
  for (const kel::win::Window* c : {static_cast<const kel::win::Window*>(&w.Crypted_ListView),
                                    static_cast<const kel::win::Window*>(&w.ProgressBar1),
                                    static_cast<const kel::win::Window*>(&w.ProgressBar2)})
    EXPECT_EQ(Width(*c), Width(w.Source_ListView));
  const int g = ciphering ? 58 : 30;
  const int C = std::max(0, (H - g) / 2);
  const RECT src = Place(w.Source_ListView), enc = Place(w.Crypted_ListView);
  EXPECT_EQ(src.top, 28);
  EXPECT_EQ(enc.bottom - enc.top, C);
  EXPECT_EQ(enc.top, Place(w.User_DirectoryListBox).top + H - C - (ciphering ? 14 : 0));
  EXPECT_EQ(src.bottom - src.top, std::max(0, H - g - C));
  // The encrypted list's picture and title keep the plain list's distances.
  EXPECT_EQ(w.Closed_Image.Top(), enc.top - 24);
  EXPECT_EQ(w.Closed_Image_Hl.Top(), enc.top - 24);
  EXPECT_EQ(Place(w.Crypted_Label).top, enc.top - 20);
  if (ciphering) {
    EXPECT_EQ(Place(w.ProgressBar1).top, src.bottom + 4);
    EXPECT_EQ(Place(w.ProgressBar2).top, enc.bottom + 4);
  } else {
    EXPECT_EQ(Place(w.ProgressBar1).bottom, src.bottom);
    EXPECT_EQ(Place(w.ProgressBar2).bottom, enc.bottom);
  }
}

TEST_F(KeldaraMainWindow, ReresizeLaysOutTheListsForEveryActivity) {
  TMainWin& w = MainWin;
  // Idle at the design size: the plain list ends 32 pixels above the
  // encrypted one and the encrypted list ends level with the directory box.
  ExpectLaidOut(w, false);
  EXPECT_EQ(Place(w.Crypted_ListView).top - Place(w.Source_ListView).bottom, 32);
  EXPECT_EQ(Place(w.Crypted_ListView).bottom, Place(w.User_DirectoryListBox).bottom);

  struct Case {
    const char* name;
    std::uint8_t flags;
    bool ciphering;  // the gap for a progress bar
  };
  const Case cases[] = {{"idle", 0, false},
                        {"encrypting", state::psEncrypting, true},
                        {"decrypting", state::psDecrypting, true},
                        {"folder run between files", state::psDirRun, false},
                        {"deleting", state::psDeleting, false},
                        {"folder run, encrypting", state::psDirRun | state::psEncrypting, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrgState->ProcState.Bits = c.flags;
    // A resize of the window lays the lists out.
    SetWindowPos(w.Handle(), nullptr, 0, 0, 700, 560, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ExpectLaidOut(w, c.ciphering);
    EXPECT_EQ(Width(w.Grid_Panel) + Width(w.Dir_Panel) + 6, static_cast<int>(w.GetClientRect().right));
    SetWindowPos(w.Handle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ExpectLaidOut(w, c.ciphering);
  }
  PrgState->ProcState.Clear();

  // A window lower than the gap: no list gets a negative height.
  SetWindowPos(w.Handle(), nullptr, 0, 0, 400, 160, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  ExpectLaidOut(w, false);
  EXPECT_EQ(Height(w.Crypted_ListView), 0);
  EXPECT_EQ(Height(w.Source_ListView), 0);
}

// What the list panel shows on screen: its pixels as the last painting left
// them, not as a repaint would make them.
std::vector<COLORREF> ShownPixels(const TMainWin& w) {
  const RECT panel = Place(w.Grid_Panel);
  const int cx = panel.right - panel.left, cy = panel.bottom - panel.top;
  HDC dc = GetDC(w.Handle());
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, cx, cy);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(mem, 0, 0, cx, cy, dc, panel.left, panel.top, SRCCOPY);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) pixels.push_back(GetPixel(mem, x, y));
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(w.Handle(), dc);
  return pixels;
}

// A resize repaints all it uncovers: what the lists show then is what a
// repaint of the whole window draws.
TEST_F(KeldaraMainWindow, AResizeRepaintsWhatItUncovers) {
  TMainWin& w = MainWin;
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"taller and wider", 700, 560}, {"back to the design size", 640, 480},
                        {"lower", 640, 400}, {"narrower", 560, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowPos(w.Handle(), HWND_TOP, 0, 0, c.width, c.height, SWP_NOMOVE);
    Pump();
    const std::vector<COLORREF> shown = ShownPixels(w);
    RedrawWindow(w.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const std::vector<COLORREF> repainted = ShownPixels(w);
    ASSERT_EQ(shown.size(), repainted.size());
    // The first and last pixel left stale, as x, y within the list panel.
    const int cx = Width(w.Grid_Panel);
    std::size_t differ = 0, first = 0, last = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == repainted[i]) continue;
      if (!differ++) first = i;
      last = i;
    }
    EXPECT_EQ(differ, 0u) << "stale from " << first % cx << ", " << first / cx << " to " << last % cx << ", "
                          << last / cx;
  }
}

TEST_F(KeldaraMainWindow, HidingTheBarsLetsThePanelsGrow) {
  TMainWin& w = MainWin;
  const RECT before = Place(w.Dir_Panel);
  const int toolH = Height(w.ToolBar1), coolH = Height(w.Status_CoolBar);
  EXPECT_EQ(before.top, toolH);
  EXPECT_EQ(before.bottom, Place(w.Status_CoolBar).top);

  struct Case {
    kel::win::MenuItem* item;
    kel::win::Window* bar;
    int top, bottom;  // the panels' edges with the bar hidden
  };
  const Case cases[] = {{&w.ToolBar_MenuItem, &w.ToolBar1, 0, before.bottom},
                        {&w.StatusBars_MenuItem, &w.Status_CoolBar, toolH, before.bottom + coolH}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item->Id());
    c.item->Click();
    EXPECT_FALSE(c.item->IsChecked());
    EXPECT_FALSE(c.bar->IsVisible());
    for (const kel::win::Window* p : {static_cast<kel::win::Window*>(&w.Dir_Panel),
                                      static_cast<kel::win::Window*>(&w.Grid_Panel),
                                      static_cast<kel::win::Window*>(&w.Splitter1)}) {
      EXPECT_EQ(Place(*p).top, c.top);
      EXPECT_EQ(Place(*p).bottom, c.bottom);
    }
    ExpectLaidOut(w, false);
    c.item->Click();
    EXPECT_TRUE(c.item->IsChecked());
    EXPECT_TRUE(c.bar->IsVisible());
    EXPECT_EQ(Place(w.Dir_Panel).top, before.top);
    EXPECT_EQ(Place(w.Dir_Panel).bottom, before.bottom);
    ExpectLaidOut(w, false);
  }
}

TEST_F(KeldaraMainWindow, MovingTheSplitterChangesWidthsOnly) {
  TMainWin& w = MainWin;
  const int dirW = Width(w.Dir_Panel), listW = Width(w.Source_ListView);
  const int heights[] = {Height(w.User_DirectoryListBox), Height(w.Source_ListView), Height(w.Crypted_ListView)};
  w.Splitter1.Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(3, 100));
  w.Splitter1.Send(WM_MOUSEMOVE, MK_LBUTTON, Point(3 + 40, 100));
  w.Splitter1.Send(WM_LBUTTONUP, 0, Point(3 + 40, 100));
  Pump();
  EXPECT_EQ(Width(w.Dir_Panel), dirW + 40);
  EXPECT_EQ(Width(w.User_DirectoryListBox), dirW + 40 - 8);
  EXPECT_EQ(Width(w.DriveComboBox1), dirW + 40 - 8);
  EXPECT_EQ(Width(w.Source_ListView), listW - 40);
  EXPECT_EQ(Width(w.Crypted_ListView), listW - 40);
  EXPECT_EQ(Width(w.ProgressBar1), listW - 40);
  EXPECT_EQ(Width(w.ProgressBar2), listW - 40);
  EXPECT_EQ(Height(w.User_DirectoryListBox), heights[0]);
  EXPECT_EQ(Height(w.Source_ListView), heights[1]);
  EXPECT_EQ(Height(w.Crypted_ListView), heights[2]);
}

TEST_F(KeldaraMainWindow, RaisingAndDroppingTheListsAreIdempotent) {
  TMainWin& w = MainWin;
  const int src = Height(w.Source_ListView), enc = Height(w.Crypted_ListView);
  const int srcTop = Place(w.Source_ListView).top, encTop = Place(w.Crypted_ListView).top;
  w.ProgressBar1.SetPos(70);
  for (int i = 0; i < 2; ++i) {
    w.RaiseLists();
    EXPECT_TRUE(PrgState->ListsRaised);
    EXPECT_EQ(Height(w.Source_ListView), src - 16);
    EXPECT_EQ(Height(w.Crypted_ListView), enc - 16);
    EXPECT_EQ(Place(w.Source_ListView).top, srcTop);
    EXPECT_EQ(Place(w.Crypted_ListView).top, encTop);
    EXPECT_TRUE(w.ProgressBar1.IsVisible() && w.ProgressBar2.IsVisible());
    EXPECT_EQ(w.ProgressBar1.GetPos(), 0);
  }
  for (int i = 0; i < 2; ++i) {
    w.DropLists();
    EXPECT_FALSE(PrgState->ListsRaised);
    EXPECT_EQ(Height(w.Source_ListView), src);
    EXPECT_EQ(Height(w.Crypted_ListView), enc);
    EXPECT_FALSE(w.ProgressBar1.IsVisible() || w.ProgressBar2.IsVisible());
  }

  // A list lower than 16 pixels is raised to no height, and dropped back
  // to what it was.
  SetWindowPos(w.Handle(), nullptr, 0, 0, 400, 215, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  const int low = Height(w.Source_ListView);
  ASSERT_LT(low, 16);
  w.RaiseLists();
  EXPECT_EQ(Height(w.Source_ListView), 0);
  w.DropLists();
  EXPECT_EQ(Height(w.Source_ListView), low);

  // A resize between the two lays the raised lists out anew; the drop then
  // gives the idle layout, not sixteen pixels more.
  PrgState->ProcState.Include(state::psEncrypting);
  w.RaiseLists();
  SetWindowPos(w.Handle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  ExpectLaidOut(w, true);
  PrgState->ProcState.Clear();
  w.DropLists();
  ExpectLaidOut(w, false);
}

TEST_F(KeldaraMainWindow, StatusLineKeepsTheLastText) {
  const char* texts[] = {"Retrieving directory contents...", "Idle.", ""};
  for (const char* t : texts) {
    MainWin.UpdateStatus(t);
    EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), t);
  }
}

TEST_F(KeldaraMainWindow, ProgressTimerFillsTheBarsAndPanels) {
  TMainWin& w = MainWin;
  struct Case {
    const char* name;
    bool encrypting;
    std::int32_t tickBefore, done, total;
    int bar1, bar2;
    // Panel texts after the tick; empty where the panel keeps its text.
    const char* elapsed;
    const char* remaining;
    const char* throughout;
    const char* estimated;
    const char* doneText;
    const char* size;
  };
  const Case cases[] = {
      // 80 000 bytes encrypted: 10 001 blocks, all done at E = 100.
      {"encrypted, all done", true, 1999, 10001, 10001, 0, 100, "Elapsed: 01m:40s", "Remaining: 00m:00s",
       "Throughout: 800 bytes per second", "Estimated: 01m:40s", "Done: 78 KBytes", "Size: 78 Kbytes"},
      {"decrypting, a quarter", false, 3724 * 20 - 1, 2500, 10000, 25, 75, "Elapsed: 62m:04s",
       "Remaining: 186m:12s", "Throughout: 5 bytes per second", "Estimated: 248m:16s", "Done: 19 KBytes",
       "Size: 78 Kbytes"},
      // Between counted seconds only the bars move.
      {"encrypting, between seconds", true, 5, 500, 1000, 50, 50, "", "", "", "", "", ""},
      // A file with no whole block: nothing to divide by.
      {"nothing to count", false, 19, 0, 0, 0, 100, "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* before[] = {"Elapsed: ", "Remaining: ", "Throughout: ", "Estimated: ", "Done: ", "Size: "};
    w.StatusBar2.SetPartText(0, before[0]);
    w.StatusBar2.SetPartText(1, before[1]);
    w.StatusBar2.SetPartText(2, before[2]);
    w.StatusBar1.SetPartText(0, before[3]);
    w.StatusBar1.SetPartText(1, before[4]);
    w.StatusBar1.SetPartText(2, before[5]);
    PrgState->ProcState.SetOnly(c.encrypting ? state::psEncrypting : state::psDecrypting);
    PrgState->BlocksDone = c.done;
    PrgState->BlocksTotal = c.total;
    w.ProcessTicks = c.tickBefore;
    w.Process_TimerTimer();
    EXPECT_EQ(w.ProcessTicks, c.tickBefore + 1);
    EXPECT_EQ(w.ProgressBar1.GetPos(), c.bar1);
    EXPECT_EQ(w.ProgressBar2.GetPos(), c.bar2);
    const char* want[] = {c.elapsed, c.remaining, c.throughout, c.estimated, c.doneText, c.size};
    const std::string got[] = {w.StatusBar2.GetPartText(0), w.StatusBar2.GetPartText(1),
                               w.StatusBar2.GetPartText(2), w.StatusBar1.GetPartText(0),
                               w.StatusBar1.GetPartText(1), w.StatusBar1.GetPartText(2)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], *want[i] ? want[i] : before[i]) << i;
  }
  PrgState->ProcState.Clear();
  PrgState->BlocksDone = PrgState->BlocksTotal = 0;
}

TEST_F(KeldaraMainWindow, ClosingADialogDoesNotRepeatTheStartUpSteps) {
  TMainWin& w = MainWin;
  // The activation put the focus into the directory box.
  EXPECT_EQ(GetFocus(), w.User_DirectoryListBox.Handle());
  w.Source_ListView.Focus();
  w.StatusBar2.SetPartText(0, "x");
  w.StatusBar2.SetParts({10, 20, 30});
  kel::win::Timer close;
  close.Create(About, 50);
  close.on_timer([&] {
    close.SetEnabled(false);
    About.SetModalResult(IDOK);
  });
  About.ShowModal();
  Pump();
  // Back in the list that had the focus, with the panels as they were.
  EXPECT_EQ(GetFocus(), w.Source_ListView.Handle());
  EXPECT_EQ(w.StatusBar2.GetParts(), (std::vector<int>{10, 30, 60}));
}

TEST_F(KeldaraMainWindow, LayoutAndOptionsSurviveARestart) {
  const std::string base = "Software\\KeldaraTest\\restart-" + std::to_string(GetCurrentProcessId());
  DeleteKeyTree(HKEY_CURRENT_USER, base);
  ASSERT_TRUE(InstallStartValues(base));

  Restart(TestLocation(base));
  TMainWin& w = MainWin;
  ASSERT_TRUE(boxes.empty());
  // The user sizes the window, drags two column borders, moves the method
  // panel's band to the first row and changes options.
  SetWindowPos(w.Handle(), nullptr, 0, 0, 700, 520, SWP_NOMOVE | SWP_NOZORDER);
  w.Source_ListView.SetColumnWidth(0, 150);
  w.Crypted_ListView.SetColumnWidth(4, 90);
  ASSERT_TRUE(w.Status_CoolBar.MoveBand(2, 0));
  ASSERT_TRUE(w.Status_CoolBar.SetBand(0, 170, true));
  ShowCry = true;
  DefaultMethod = emTripleDES;
  Pump();

  Restart(TestLocation(base));
  EXPECT_TRUE(boxes.empty());
  RECT r = w.GetWindowRect();
  EXPECT_EQ(r.right - r.left, 700);
  EXPECT_EQ(r.bottom - r.top, 520);
  EXPECT_EQ(w.Source_ListView.GetColumnWidth(0), 150);
  EXPECT_EQ(w.Source_ListView.GetColumnWidth(1), 80);
  EXPECT_EQ(w.Crypted_ListView.GetColumnWidth(4), 90);
  const HWND order[] = {w.Method_Panel.Handle(), w.StatusBar2.Handle(), w.StatusBar1.Handle(), w.StatusBar3.Handle()};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    REBARBANDINFOA band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_CHILD | RBBIM_SIZE;
    ASSERT_TRUE(w.Status_CoolBar.Send(RB_GETBANDINFOA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&band)));
    EXPECT_EQ(band.hwndChild, order[n]);
    if (n == 0) {
      EXPECT_EQ(band.cx, 170u);
    }
  }
  EXPECT_TRUE(ShowCry);
  EXPECT_EQ(DefaultMethod, emTripleDES);
  ShowCry = false;
  DefaultMethod = emDES;
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

// One value of a wrong kind in the machine's keys stops the reading; the
// exit then writes into the user's keys only what was read and what the
// user changed. Once the machine's keys are mended, the user gets the
// values that were never read from them again, the database path among
// them.
TEST_F(KeldaraMainWindow, AReadingThatStoppedWritesOnlyWhatWasReadOrChanged) {
  const std::string base = "Software\\KeldaraTest\\stopped-" + std::to_string(GetCurrentProcessId());
  const std::string user = base + "\\user", machine = base + "\\machine";
  DeleteKeyTree(HKEY_CURRENT_USER, base);
  ASSERT_TRUE(MakeInstalledKeys(machine));
  TQJ_Pwd pwd;
  TQJ_MasterPass master;
  master.Dir = "C:\\keldara-machine\\xwords.001";
  master.Expires = true;
  master.ExpTime = 30;
  state::TProgramOptions options;
  options.ShowCry = true;
  ASSERT_TRUE(state::WriteSettings(TestLocation(machine), state::TInterfaceSettings{}, pwd, master, options,
                                   state::TSettingsReport{}));
  auto setOnePerList = [&](bool damaged) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (machine + "\\Settings\\Options").c_str(), 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    const DWORD off = 0;
    if (damaged)
      RegSetValueExA(key, "OnePerList", 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2);
    else
      RegSetValueExA(key, "OnePerList", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(key);
  };
  setOnePerList(true);
  state::TSettingsLocation where;
  where.User = {HKEY_CURRENT_USER, user};
  where.Machine = {HKEY_CURRENT_USER, machine};

  Restart(where);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, state::NotInstalledText);
  EXPECT_EQ(PwdTable->Master.Dir, "");
  MainWin.TDES_Button.Click();  // the user's one change
  ASSERT_EQ(DefaultMethod, emTripleDES);
  Restart(where);
  boxes.clear();

  const std::string opts = user + "\\Settings\\Options";
  std::uint32_t v = 0;
  std::string text;
  EXPECT_TRUE(ReadDword(user + "\\Settings\\MainWin", "Width", v));  // read, so written
  EXPECT_TRUE(ReadDword(opts, "OnePassword", v));
  ASSERT_TRUE(ReadDword(opts, "Method", v));
  EXPECT_EQ(v, static_cast<std::uint32_t>(emTripleDES));
  for (const char* never : {"OnePerList", "ShowCry", "ShowTIP"}) EXPECT_FALSE(ReadDword(opts, never, v)) << never;
  for (const char* never : {"Store", "Expires", "ExpTime"})
    EXPECT_FALSE(ReadDword(user + "\\Settings\\MasterPass", never, v)) << never;
  EXPECT_FALSE(ReadString(user + "\\Settings\\MasterPass", "Dir", text));

  setOnePerList(false);
  Restart(where);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(PwdTable->Master.Dir, master.Dir);
  EXPECT_TRUE(PwdTable->Master.Expires);
  EXPECT_EQ(PwdTable->Master.ExpTime, 30);
  EXPECT_TRUE(ShowCry);
  EXPECT_EQ(DefaultMethod, emTripleDES);
  ShowCry = false;
  DefaultMethod = emDES;
  Restart(TestLocation(absent));
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

void ClickTool(TMainWin& w, int id) {
  w.Send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(w.ToolBar1.Handle()));
}

TEST_F(KeldaraMainWindow, PasswordsExpireOnTheirTick) {
  TMainWin& w = MainWin;
  // The start-up method choice left the file password expired.
  EXPECT_TRUE(CurPwd->Expired);
  struct Case {
    const char* name;
    bool master;
    std::int32_t expTime, secondsBefore;
    int ticks;  // the tick on which the password expires
  };
  const Case cases[] = {{"file, one minute", false, 1, 0, 61},
                        {"master, one minute", true, 1, 0, 60},
                        {"file, no time limit counts to the next tick", false, 0, 0, 1},
                        {"master, no time limit", true, 0, 0, 1},
                        {"file, minutes lowered below the count", false, 1, 100, 1},
                        {"master, two minutes", true, 2, 0, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQJ_Pwd& p = c.master ? static_cast<TQJ_Pwd&>(PwdTable->Master) : *CurPwd;
    kel::win::Timer& timer = c.master ? w.MasterPwd_Timer : w.PwdTimer;
    const int button = c.master ? idMasterPwdExpire_Button : idPwdExpire_Button;
    p.Expired = false;
    p.ExpTime = c.expTime;
    p.Seconds = c.secondsBefore;
    timer.SetEnabled(true);
    w.ToolBar1.EnableButton(button, true);
    for (int t = 1; t < c.ticks; ++t) c.master ? w.MasterPwd_TimerTimer() : w.PwdTimerTimer();
    EXPECT_FALSE(p.Expired);
    EXPECT_TRUE(timer.IsEnabled());
    EXPECT_TRUE(w.ToolBar1.IsButtonEnabled(button));
    c.master ? w.MasterPwd_TimerTimer() : w.PwdTimerTimer();
    EXPECT_TRUE(p.Expired);
    EXPECT_EQ(p.Seconds, c.secondsBefore + c.ticks);
    EXPECT_FALSE(timer.IsEnabled());
    EXPECT_FALSE(w.ToolBar1.IsButtonEnabled(button));
  }

  // The buttons expire at once and keep the count where it was.
  for (bool master : {false, true}) {
    SCOPED_TRACE(master ? "master now" : "file now");
    TQJ_Pwd& p = master ? static_cast<TQJ_Pwd&>(PwdTable->Master) : *CurPwd;
    kel::win::Timer& timer = master ? w.MasterPwd_Timer : w.PwdTimer;
    const int button = master ? idMasterPwdExpire_Button : idPwdExpire_Button;
    p.Expired = false;
    p.Valid = true;
    p.Seconds = 5;
    timer.SetEnabled(true);
    w.ToolBar1.EnableButton(button, true);
    ClickTool(w, button);
    EXPECT_TRUE(p.Expired);
    EXPECT_FALSE(p.Valid);  // nothing runs that could still use it
    EXPECT_EQ(p.Seconds, 5);
    EXPECT_FALSE(timer.IsEnabled());
    EXPECT_FALSE(w.ToolBar1.IsButtonEnabled(button));
  }
}

// Expired, a password leaves no text behind, masked or plain, once nothing
// runs that may still use it; a run that is under way keeps it until its
// validity rule.
TEST_F(KeldaraMainWindow, AnExpiredPasswordLeavesNoTextInMemory) {
  TMainWin& w = MainWin;
  struct Case {
    const char* name;
    bool master;
    std::function<void()> expire;
    const char* typed;
  };
  const Case cases[] = {
      {"file password, its time up", false, [&] { CurPwd->ExpTime = 0, w.PwdTimerTimer(); }, "Kz4-Wupe1"},
      {"file password, expire now", false, [&] { ClickTool(w, idPwdExpire_Button); }, "Lx5-Vqof2"},
      {"file password, another method", false, [&] { w.TDES_Button.Click(); }, "My6-Trng3"},
      {"master password, its time up", true, [&] { PwdTable->Master.ExpTime = 0, w.MasterPwd_TimerTimer(); },
       "Nw7-Smah4"},
      {"master password, expire now", true, [&] { ClickTool(w, idMasterPwdExpire_Button); }, "Ov8-Rlbi5"},
  };
  enum Work { idle, run, otherWork };
  for (Work work : {idle, run, otherWork}) {
    const bool working = work != idle;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (work == idle ? ", idle" : work == run ? ", in a run" : ", in other work"));
      TQJ_Pwd& p = c.master ? static_cast<TQJ_Pwd&>(PwdTable->Master) : *CurPwd;
      p.SetPassword(c.typed, static_cast<std::int32_t>(std::strlen(c.typed)));
      p.Valid = true;
      p.Expired = false;
      p.OnePassword = !c.master;
      (c.master ? w.MasterPwd_Timer : w.PwdTimer).SetEnabled(true);
      w.ToolBar1.EnableButton(c.master ? idMasterPwdExpire_Button : idPwdExpire_Button, true);
      ASSERT_TRUE(HeapsHoldMasked(c.typed, 6));  // the scan finds it while it is kept
      if (working) PrgState->ProcState.Include(state::psEncrypting);
      c.expire();
      Pump();
      EXPECT_TRUE(p.Expired);
      EXPECT_EQ(p.Valid, working);
      EXPECT_EQ(HeapsHoldMasked(c.typed, 6), working);
      if (working) {
        PrgState->ProcState.Clear();
        // A run's end applies the validity rule; other work ends what waited.
        work == run ? ApplyPwdValidity() : EndWaitingExpiries();
        EXPECT_FALSE(p.Valid);
      }
      EXPECT_EQ(p.PwdLen, 0);
      EXPECT_FALSE(HeapsHoldMasked(c.typed, 6));
      EXPECT_FALSE(HeapsHold(c.typed, 6));
    }
  }
  CurPwd->OnePassword = false;
  DefaultMethod = emDES;
}

TEST_F(KeldaraMainWindow, MethodButtonsChooseTheMethodAndExpireThePassword) {
  TMainWin& w = MainWin;
  const char* notice = "Since your default encryption method has changed, you will be prompted to assign a new password.";
  kel::win::SpeedButton* buttons[] = {&w.DES_Button, &w.TDES_Button, &w.IDEA_Button};
  struct Case {
    int press;
    std::int32_t method;
  };
  // The button already down still expires the password and tells so.
  for (Case c : {Case{2, emIDEA}, Case{1, emTripleDES}, Case{1, emTripleDES}, Case{0, emDES}}) {
    SCOPED_TRACE(c.method);
    CurPwd->Expired = false;
    w.PwdTimer.SetEnabled(true);
    w.ToolBar1.EnableButton(idPwdExpire_Button, true);
    w.StatusBar3.SetPartText(0, "Idle.");
    buttons[c.press]->Click();
    Pump();
    EXPECT_EQ(DefaultMethod, c.method);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(buttons[i]->IsDown(), i == c.press) << i;
      EXPECT_EQ(buttons[i]->GetCaptionColor(), i == c.press ? RGB(0, 0, 255) : RGB(0, 0, 0)) << i;
    }
    EXPECT_TRUE(CurPwd->Expired);
    EXPECT_FALSE(w.PwdTimer.IsEnabled());
    EXPECT_FALSE(w.ToolBar1.IsButtonEnabled(idPwdExpire_Button));
    EXPECT_EQ(w.StatusBar3.GetPartText(0), notice);
  }
  // The stored method is shown at start-up, with the buttons as high as
  // their panel.
  for (std::int32_t method : {emIDEA, emTripleDES, emDES}) {
    SCOPED_TRACE(method);
    DefaultMethod = method;
    w.SetButtonsInStatus();
    const int down = method == emDES ? 0 : method == emTripleDES ? 1 : 2;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(buttons[i]->IsDown(), i == down) << i;
      EXPECT_EQ(Height(*buttons[i]), Height(w.Method_Panel)) << i;
    }
  }
}

int g_masterPrompts = 0;
// Answers a shown master-password prompt with "Do not use now".
void CALLBACK AnswerMasterPrompt(HWND, UINT, UINT_PTR, DWORD) {
  if (!MasterPwd_Form.IsVisible()) return;
  ++g_masterPrompts;
  MasterPwd_Form.SubmitLater_Button.Click();
}

TEST_F(KeldaraMainWindow, StoredPasswordsAskForTheMasterPasswordOnceAtStart) {
  const std::string base = "Software\\KeldaraTest\\master-" + std::to_string(GetCurrentProcessId());
  DeleteKeyTree(HKEY_CURRENT_USER, base);
  const state::TSettingsLocation where = TestLocation(base);
  ASSERT_TRUE(MakeInstalledKeys(base));
  state::TInterfaceSettings ui;
  ui.Width = 600;
  ui.Height = 450;
  TQJ_Pwd pwd;
  TQJ_MasterPass master;
  master.Store = true;
  master.Dir = "C:\\keldara-test-absent.db";
  state::TProgramOptions options;
  ASSERT_TRUE(state::WriteSettings(where, ui, pwd, master, options, state::TSettingsReport{}));

  // A thread timer: it lives through the restart, whose activation shows
  // the prompt before any window of the new run could carry a timer.
  g_masterPrompts = 0;
  const UINT_PTR answerer = SetTimer(nullptr, 0, 30, &AnswerMasterPrompt);
  int& prompts = g_masterPrompts;
  ASSERT_NE(answerer, 0u);
  Restart(where);
  EXPECT_TRUE(keltest::PumpUntil([&] { return prompts == 1; }));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(PwdTable->Master.Valid);
  EXPECT_TRUE(PwdTable->Master.Store);  // "Do not use now" keeps the store on

  // A modal dialog closed later does not ask again.
  kel::win::Timer close;
  close.Create(MainWin, 50);
  close.on_timer([&] {
    close.SetEnabled(false);
    Preferences.SetModalResult(IDOK);
  });
  Preferences.ShowModal();
  keltest::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(prompts, 1);
  KillTimer(nullptr, answerer);
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

// Answers the prompt with "Do not use now" once a close posted while it is
// up has been served, noting whether the window outlived that close.
bool g_windowOutlivedClose = false;
void CALLBACK CloseUnderMasterPrompt(HWND, UINT, UINT_PTR, DWORD) {
  static bool inside = false;
  if (inside || !MasterPwd_Form.IsVisible()) return;
  inside = true;
  ++g_masterPrompts;
  MainWin.Post(WM_CLOSE);
  keltest::PumpUntil([] { return false; }, 300);
  g_windowOutlivedClose = IsWindow(MainWin.Handle()) != FALSE;
  if (MasterPwd_Form.IsVisible()) MasterPwd_Form.SubmitLater_Button.Click();
  inside = false;
}

// The start-up prompt for the master password is work: a close while it
// is up is refused, as during a run, and the prompt ends with the password
// table it fills in still there.
TEST_F(KeldaraMainWindow, AClosePostedUnderTheStartUpMasterPromptIsRefused) {
  const std::string base = "Software\\KeldaraTest\\master-close-" + std::to_string(GetCurrentProcessId());
  DeleteKeyTree(HKEY_CURRENT_USER, base);
  const state::TSettingsLocation where = TestLocation(base);
  ASSERT_TRUE(MakeInstalledKeys(base));
  TQJ_Pwd pwd;
  TQJ_MasterPass master;
  master.Store = true;
  master.Dir = "C:\\keldara-test-absent.db";
  state::TProgramOptions options;
  ASSERT_TRUE(state::WriteSettings(where, state::TInterfaceSettings{}, pwd, master, options, state::TSettingsReport{}));

  g_masterPrompts = 0;
  g_windowOutlivedClose = false;
  const UINT_PTR answerer = SetTimer(nullptr, 0, 30, &CloseUnderMasterPrompt);
  ASSERT_NE(answerer, 0u);
  Restart(where);
  EXPECT_TRUE(keltest::PumpUntil([] { return g_masterPrompts == 1 && !MasterPwd_Form.IsVisible(); }));
  KillTimer(nullptr, answerer);
  EXPECT_TRUE(g_windowOutlivedClose);
  ASSERT_TRUE(IsWindow(MainWin.Handle()));
  EXPECT_FALSE(PwdTable->Master.Valid);
  EXPECT_TRUE(boxes.empty());
  // Afterwards the window closes as ever.
  MainWin.Exit1.Click();
  EXPECT_FALSE(IsWindow(MainWin.Handle()));
  DeleteKeyTree(HKEY_CURRENT_USER, base);
}

}  // namespace
}  // namespace kel::keldara
