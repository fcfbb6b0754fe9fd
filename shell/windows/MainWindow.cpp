#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowFileLists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/MessageLoop.h"
#include "platform/win/Application.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/Leftovers.h"
#include "shell/windows/MasterPasswordDialog.h"
#include "shell/state/StatusLine.h"
#include "shell/windows/ToolbarImages.h"

namespace kel::keldara {

using kel::win::Form;

const char* const MainCaption = "Keldara 95 ( IDEA )";
const char* const BusyText = "Please wait until the process is finished.";
const char* const OpenFilesText =
    "Some crypted files have been decrypted  and opened in their associated applications. If you "
    "press 'OK' then program will exit without re-encrypting the opened files. Press 'Cancel' "
    "button to ensure that all such files are closed. Terminate respective applications.";

TMainWin MainWin;

namespace {

constexpr int kClientW = 583;
constexpr int kClientH = 433;
constexpr int kToolBarH = 34;
constexpr int kCoolBarH = 68;
constexpr int kDirPanelW = 190;
constexpr int kSplitterW = 6;

// The build-time picture strip as a bitmap for the tool bar's image list.
bool LoadToolbarImages(kel::win::ImageList& list) {
  if (!list.Create(ToolbarImageSize, ToolbarImageSize)) return false;
  const int w = ToolbarImageSize * ToolbarImageCount, h = ToolbarImageSize;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return false;
  std::memcpy(bits, ToolbarPixels, sizeof ToolbarPixels);  // rows of 432 bytes need no padding
  int first = list.AddMasked(bmp, ToolbarClearColor);
  DeleteObject(bmp);
  return first == 0 && list.GetImageCount() == ToolbarImageCount;
}

// The cipher core's turn of the message loop.
void ServeMessages() { kel::win::Application().ProcessMessages(); }

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kSilver = RGB(192, 192, 192);

// The pictures beside the list titles: a padlock, open over the plain
// list and shut over the encrypted one, golden while its list is active.
// The background is the form's, so the picture looks transparent.
enum class Shackle { shut, open };
enum class Shade { grey, golden };

void DrawLock(kel::win::Canvas& c, Shackle shackle, Shade shade) {
  const bool open = shackle == Shackle::open;
  const bool active = shade == Shade::golden;
  HDC dc = c.Handle();
  RECT all{0, 0, c.Width(), c.Height()};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  const COLORREF edge = RGB(64, 64, 64);
  kel::win::Brush body = kel::win::MakeBrush(active ? RGB(255, 200, 0) : RGB(170, 170, 170));
  kel::win::Pen pen = kel::win::MakePen(edge, 2);
  kel::win::SelectObjectScope usePen(dc, pen.Get());
  // The shackle: two legs and an arch; an open one has its right leg lifted.
  const int lift = open ? 5 : 0;
  MoveToEx(dc, 5, 12, nullptr);
  LineTo(dc, 5, 6);
  Arc(dc, 5, 1, 15, 11, 15, 6, 5, 6);
  MoveToEx(dc, 14, 6, nullptr);
  LineTo(dc, 14, 12 - lift);
  RECT box{2, 11, 18, 23};
  FillRect(dc, &box, body.Get());
  kel::win::Pen thin = kel::win::MakePen(edge, 1);
  kel::win::SelectObjectScope useThin(dc, thin.Get());
  kel::win::SelectObjectScope noFill(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, box.left, box.top, box.right, box.bottom);
  // The keyhole.
  Ellipse(dc, 8, 14, 12, 18);
  MoveToEx(dc, 10, 18, nullptr);
  LineTo(dc, 10, 21);
}

struct StatusPanel {
  const char* text;
  int width;
};

void MakeStatusBar(kel::win::StatusBar& bar, Form& parent, int width, const std::vector<StatusPanel>& panels) {
  bar.Create(parent, 0, 0, width, 20);
  std::vector<int> widths;
  for (const StatusPanel& p : panels) widths.push_back(p.width);
  bar.SetParts(widths);
  for (std::size_t i = 0; i < panels.size(); ++i) bar.SetPartText(static_cast<int>(i), panels[i].text);
}

void BuildToolBar(TMainWin& f) {
  f.ToolBar1.Create(f, 0, 0, kClientW, kToolBarH, kel::win::ToolBar::kDefaultStyle & ~CCS_NODIVIDER);
  LoadToolbarImages(f.ImageList1);
  f.ToolBar1.SetImageList(f.ImageList1);
  f.ToolBar1.SetButtonSize(31, 30);
  struct Button {
    int id;  // 0: a divider of the given width
    int image;
    bool enabled;
    const char* hint;
    int width;
  };
  const Button buttons[] = {
      {idEncrypt_Button, 1, true, "Encrypt", 0},
      {idDecrypt_Button, 2, false, "Decrypt", 0},
      {0, 0, false, nullptr, 10},  // ToolButton5
      {idMasterPwdExpire_Button, 5, false, "Make master password expire now!", 0},
      {idPwdExpire_Button, 0, false, "Make password expire now!", 0},
      {idStopProcess_Button, 4, false, "Stop current process!", 0},
      {0, 0, false, nullptr, 11},  // ToolButton7
      {idHelp_Button, 3, true, "Help", 0},
  };
  for (const Button& b : buttons) {
    if (!b.id) {
      f.ToolBar1.AddSeparator(b.width);
      continue;
    }
    f.ToolBar1.AddButton(b.id, b.image, b.enabled);
    f.ToolBar1.SetButtonHint(f.Hint1, b.id, b.hint);
  }
  f.ToolBar1.AutoSize();
}

void BuildDirPanel(TMainWin& f, int top, int height) {
  f.Dir_Panel.Create(f, 0, top, kDirPanelW, height);
  f.User_DirectoryListBox.Create(f.Dir_Panel, 4, 30, 185, 283);
  f.DriveComboBox1.Create(f.Dir_Panel, 4, 4, 185, 19, true);
  f.DriveComboBox1.SetTextColor(kNavy);
  f.User_DirectoryListBox.SetTextColor(kNavy);
  f.DirBoxFont = kel::win::MakeFontPixels("Arial", 12, true);
  f.User_DirectoryListBox.SetFont(f.DirBoxFont.Get());
  f.DriveComboBox1.SetDirList(&f.User_DirectoryListBox);
  f.User_DirectoryListBox.SetDriveBox(&f.DriveComboBox1);
  f.Splitter1.Create(f, kDirPanelW, top, kSplitterW, height);
  f.Splitter1.SetPanes(&f.Dir_Panel, &f.Grid_Panel);
  f.Splitter1.SetColor(kSilver);
}

void BuildGridPanel(TMainWin& f, int top, int height) {
  Form& g = f.Grid_Panel;
  f.Grid_Panel.Create(f, kDirPanelW + kSplitterW, top, kClientW - kDirPanelW - kSplitterW, height);
  f.Open_Image.Create(g, 4, 4, 19, 24);
  f.Open_Image.SetVisible(false);
  f.Open_Image_Hl.Create(g, 4, 4, 19, 24);
  f.Closed_Image.Create(g, 4, 160, 19, 24);
  f.Closed_Image_Hl.Create(g, 4, 160, 19, 24);
  f.Closed_Image_Hl.SetVisible(false);
  DrawLock(f.Open_Image.GetCanvas(), Shackle::open, Shade::grey);
  DrawLock(f.Open_Image_Hl.GetCanvas(), Shackle::open, Shade::golden);
  DrawLock(f.Closed_Image.GetCanvas(), Shackle::shut, Shade::grey);
  DrawLock(f.Closed_Image_Hl.GetCanvas(), Shackle::shut, Shade::golden);
  f.LabelFont = kel::win::MakeFontPixels("MS Sans Serif", 12);
  f.Avail_Label.Create(g, "Available for encryption", 32, 6, 200, 12);
  f.Avail_Label.SetFont(f.LabelFont.Get());
  f.Avail_Label.SetCaption(f.Avail_Label.GetText());  // measured again in its own font
  f.Avail_Label.SetTextColor(kBlue);
  f.Source_ListView.Create(g, 4, 28, 280, 112);
  f.ProgressBar1.Create(g, 4, 144, 280, 10);
  f.ProgressBar1.SetRange(0, 100);
  f.ProgressBar1.Hide();
  f.Crypted_Label.Create(g, "Crypted files", 32, 162, 200, 12);
  f.Crypted_Label.SetFont(f.LabelFont.Get());
  f.Crypted_Label.SetCaption(f.Crypted_Label.GetText());
  f.Crypted_Label.SetTextColor(kNavy);
  f.Crypted_ListView.Create(g, 4, 184, 280, 112);
  f.ProgressBar2.Create(g, 4, 300, 280, 10);
  f.ProgressBar2.SetRange(0, 100);
  f.ProgressBar2.Hide();
  f.Process_DirectoryListBox.Create(g, 0, 0, 64, 40);
  f.Process_DirectoryListBox.Hide();
  f.DirShow_FileListBox.Create(g, 0, 0, 64, 40);
  // Subfolders only, as "[name]": those the directory box lists, so that a
  // folder run enters no folder the user cannot see there.
  f.DirShow_FileListBox.SetFileType(kel::win::DirectoryListBox::SubfolderType);
  f.DirShow_FileListBox.Hide();
}

void BuildCoolBar(TMainWin& f) {
  f.Status_CoolBar.Create(f, 0, kClientH - kCoolBarH, kClientW, kCoolBarH, kel::win::ReBar::kDefaultStyle | CCS_BOTTOM);
  MakeStatusBar(f.StatusBar2, f, 405, {{"Elapsed: ", 180}, {"Remaining: ", 180}, {"Throughout: ", 50}});
  MakeStatusBar(f.StatusBar1, f, 185, {{"Estimated: ", 180}, {"Done: ", 180}, {"Size: ", 180}});
  f.Method_Panel.Create(f, 0, 0, 185, 20);
  f.DES_Button.Create(f.Method_Panel, "DES", 0, 0, 50, 20, true);
  f.TDES_Button.Create(f.Method_Panel, "3xDES", 56, 0, 50, 20, false);
  f.IDEA_Button.Create(f.Method_Panel, "IDEA", 112, 0, 50, 20, false);
  f.DES_Button.SetDown(true);
  // The current method's caption is blue, the others black.
  f.DES_Button.SetCaptionColor(kBlue);
  f.TDES_Button.SetCaptionColor(RGB(0, 0, 0));
  f.IDEA_Button.SetCaptionColor(RGB(0, 0, 0));
  // The status line's one panel takes the whole bar, whatever the text.
  MakeStatusBar(f.StatusBar3, f, 392, {{"Idle", kel::win::StatusBar::ToRightEdge}});
  f.Hint1.AddTool(f.Method_Panel, "Select encryption method by default");
  f.Hint1.AddTool(f.DES_Button, "DES (56 bit/ CBC)");
  f.Hint1.AddTool(f.TDES_Button, "Triple DES (EDE3/ 56 x 3 bit/ outer CBC)");
  f.Hint1.AddTool(f.IDEA_Button, "IDEA (128 bit/ CBC)");
  struct Band {
    kel::win::Window* child;
    int width;
    bool breakLine;
  };
  const Band bands[] = {{&f.StatusBar2, 405, true},
                        {&f.StatusBar1, 185, true},
                        {&f.Method_Panel, 185, true},
                        {&f.StatusBar3, 392, false}};
  UINT id = 1;
  for (const Band& b : bands) f.Status_CoolBar.InsertBand(-1, id++, *b.child, b.width, 20, b.breakLine);
}

// The design width, or more where the status texts need it in the font the
// system gives: the status line's longest text beside the method buttons,
// and the widest statistics in a third of the cool bar each (the bars are
// narrower than the cool bar by a band's gripper, the last third the less).
int StatusTextsWidth(TMainWin& f) {
  const int band = f.Status_CoolBar.Width() - f.StatusBar2.Width();
  const int line = f.Method_Panel.Width() + 2 * band + f.StatusBar3.PartWidthFor(MethodChangeText);
  const state::TProgressStats widest = state::WidestStats();
  int stats = 0;
  for (const std::string* t : {&widest.Elapsed, &widest.Remaining, &widest.Throughout})
    stats = std::max(stats, f.StatusBar2.PartWidthFor(*t));
  for (const std::string* t : {&widest.Estimated, &widest.Done, &widest.Size})
    stats = std::max(stats, f.StatusBar1.PartWidthFor(*t));
  return std::max({kClientW, line, 3 * (stats + band)});
}

void BuildMenus(TMainWin& f) {
  f.MainMenu1.Create(f);
  f.File1 = f.MainMenu1.AddMenu("&File");
  f.Encrypt_MenuItem = f.File1.Add("&Encrypt");
  f.Decrypt_MenuItem = f.File1.Add("&Decrypt");
  f.Options2 = f.File1.Add("&Options...");
  f.File1.AddSeparator();  // N2
  f.Exit1 = f.File1.Add("E&xit");
  f.View1 = f.MainMenu1.AddMenu("&View");
  f.Filelists1 = f.View1.AddSubMenu("File lists");
  f.Large_MenuItem = f.Filelists1.Add("Lar&ge icons");
  f.Small_MenuItem = f.Filelists1.Add("S&mall icons");
  f.List_MenuItem = f.Filelists1.Add("&List");
  f.Details_MenuItem = f.Filelists1.Add("&Details");
  f.Details_MenuItem.SetChecked(true);
  f.StatusBars_MenuItem = f.View1.Add("Status Bars");
  f.StatusBars_MenuItem.SetChecked(true);
  f.ToolBar_MenuItem = f.View1.Add("ToolBar");
  f.ToolBar_MenuItem.SetChecked(true);
  f.Help1 = f.MainMenu1.AddMenu("&Help");
  f.Contents1 = f.Help1.Add("&Contents");
  f.Tips1 = f.Help1.Add("&Tips");
  f.About1 = f.Help1.Add("&About...");

  f.PopupMenu1.Create(f);
  f.EncriptAll1 = f.PopupMenu1.Add("Encrypt All");
  f.Decriptall1 = f.PopupMenu1.Add("Decrypt All");
  f.PopupMenu2.Create(f);
  f.Encrypt1 = f.PopupMenu2.Add("Encrypt");
  f.Open1 = f.PopupMenu2.Add("Open");
  f.Print1 = f.PopupMenu2.Add("Print");
  f.Delete1 = f.PopupMenu2.Add("Delete");
  f.PopupMenu3.Create(f);
  f.Decrypt1 = f.PopupMenu3.Add("Decrypt");
  f.Open2 = f.PopupMenu3.Add("Open");
  f.Print2 = f.PopupMenu3.Add("Print");
  f.Delete2 = f.PopupMenu3.Add("Delete");
  f.User_DirectoryListBox.SetPopupMenu(&f.PopupMenu1);
  f.Source_ListView.SetPopupMenu(&f.PopupMenu2);
  f.Crypted_ListView.SetPopupMenu(&f.PopupMenu3);

  f.Exit1.on_click([&f] { f.Exit1Click(); });
  f.EncriptAll1.on_click([&f] { f.EncriptAll1Click(); });
  f.Decriptall1.on_click([&f] { f.Decriptall1Click(); });
  f.Delete1.on_click([&f] { f.Delete1Click(); });
  f.Delete2.on_click([&f] { f.Delete2Click(); });
  f.Encrypt_MenuItem.on_click([&f] { f.Source_ListViewDblClick(); });
  f.Decrypt_MenuItem.on_click([&f] { f.Crypted_ListViewDblClick(); });
  f.Encrypt1.on_click([&f] { f.Encrypt1Click(); });
  f.Decrypt1.on_click([&f] { f.Decrypt1Click(); });
  f.StatusBars_MenuItem.on_click([&f] { f.StatusBars_MenuItemClick(); });
  f.ToolBar_MenuItem.on_click([&f] { f.ToolBar_MenuItemClick(); });
  f.ToolBar1.on_click(idEncrypt_Button, [&f] { f.Encrypt_ButtonClick(); });
  f.ToolBar1.on_click(idDecrypt_Button, [&f] { f.Decrypt_ButtonClick(); });
}

void BuildTimers(TMainWin& f) {
  f.Process_Timer.Create(f, 50, false);
  f.PwdTimer.Create(f, 1000, false);
  f.MasterPwd_Timer.Create(f, 1000, false);
  f.NotifyOpenFiles_Timer.Create(f, 200, false);
}

}  // namespace

void BuildMainWin(TMainWin& f) {
  constexpr bool kMinimizeBox = true, kMaximizeBox = true;
  f.Create(MainCaption, Form::Border::sizeable, kClientW, kClientH, kMinimizeBox, kMaximizeBox);
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  f.SetHelpContext(20);
  f.Hint1.Create(f);
  BuildToolBar(f);
  const int top = kToolBarH, height = kClientH - kToolBarH - kCoolBarH;
  BuildDirPanel(f, top, height);
  BuildGridPanel(f, top, height);
  BuildCoolBar(f);
  f.FileShow_FileListBox.Create(f, 0, 0, 64, 40);
  f.FileShow_FileListBox.Hide();
  BuildMenus(f);
  BuildTimers(f);
  BindFileLists(f);
  BindMethods(f);
  BindOpenFiles(f);
  BindDialogs(f);
  // Again, now that the menu bar takes its room. The cool bar follows at
  // once: the activation gives each statistics panel a third of it.
  const int width = StatusTextsWidth(f);
  f.SetClientSize(width, kClientH);
  f.Status_CoolBar.SetWidth(width);
  f.CenterOnScreen();
  f.on_message(WM_CLOSE, [&f](kel::win::Params) -> LRESULT {
    if (f.FormCloseQuery()) DestroyWindow(f.Handle());
    return 0;
  });
  f.on_message(WM_QUERYENDSESSION,
               [&f](kel::win::Params) -> LRESULT { return f.FormQueryEndSession() ? TRUE : FALSE; });
  f.on_message(WM_ENDSESSION, [&f](kel::win::Params p) -> LRESULT {
    if (p.wParam) f.FormEndSession();
    return 0;
  });
  f.on_message(WM_SIZE, [&f](kel::win::Params p) -> LRESULT {
    if (p.wParam != SIZE_MINIMIZED) f.FormResize();
    return 0;
  });
  f.on_activate([&f] { f.FormActivate(); });
  f.Status_CoolBar.on_height_change([&f] { f.Status_CoolBarResize(); });
  f.Splitter1.on_moved([&f] { f.Splitter1Moved(); });
  f.Process_Timer.on_timer([&f] { f.Process_TimerTimer(); });
  f.on_message(WM_DESTROY, [&f](kel::win::Params) -> LRESULT {
    f.FormDestroy();
    if (f.IsMainForm()) PostQuitMessage(0);
    return 0;
  });
  f.FormCreate();
}

void TMainWin::FormCreate() {
  DirCryptor = std::make_unique<state::TQJ_DirCryptor>();
  CurPwd = std::make_unique<TQJ_Pwd>();
  PwdTable = std::make_unique<TQJ_PwdTable>();
  ConnectPwdTable();
  PrgState = std::make_unique<state::TQJ_PrgState>();
  // The cipher core asks it whether to stop and tells it the progress, and
  // gives the message loop a turn after every chunk.
  state::ConnectCipherCore(PrgState.get());
  SetMessageLoopTurn(&ServeMessages);
  // Before any work: the throw-away names it makes are recorded.
  OpenScratchRecord();
  created_ = true;
  activated_ = false;
  settingsWritten_ = false;
  state::TProgramOptions options;
  state::TSettingsReport report;
  report.NotInstalled = [] { ShowBox(state::NotInstalledText, ProgramTitle, MB_OK | MB_ICONERROR); };
  // What is not read keeps the design values.
  CaptureInterface();
  SettingsRead = state::TSettingsMemo{};
  state::ReadSettings(SettingsLocation, Interface, *CurPwd, PwdTable->Master, options, HelpFile, report,
                      &SettingsRead);
  ApplyInterface();
  DefaultMethod = options.DefaultMethod;
  OnePerListDefault = options.OnePerListDefault;
  ShowCry = options.ShowCry;
  ShowTIP = options.ShowTIP;
  // What this run holds from the start: unless it was read, only a change
  // of it is written at exit.
  CaptureInterface();
  state::RememberSettings(Interface, *CurPwd, PwdTable->Master, options, SettingsRead);
  SetupImageList(Small_ImageList);
  SetupImageList(Large_ImageList);
}

void TMainWin::FormDestroy() {
  if (!created_) return;
  created_ = false;
  WriteSettingsOnce();
  SetMessageLoopTurn(nullptr);
  state::ConnectCipherCore(nullptr);
  CloseScratchRecord();
  DirCryptor.reset();
  CurPwd.reset();
  PwdTable.reset();
  PrgState.reset();
}

void TMainWin::WriteSettingsOnce() {
  if (settingsWritten_) return;
  settingsWritten_ = true;
  state::TProgramOptions options;
  options.DefaultMethod = DefaultMethod;
  options.OnePerListDefault = OnePerListDefault;
  options.ShowCry = ShowCry;
  options.ShowTIP = ShowTIP;
  CaptureInterface();
  state::TSettingsReport report;
  report.WriteFailed = [](const std::string& why) { ShowBox(why, ProgramTitle, MB_OK | MB_ICONERROR); };
  state::WriteSettings(SettingsLocation, Interface, *CurPwd, PwdTable->Master, options, report, &SettingsRead);
}

void TMainWin::ApplyInterface() {
  RECT r = GetWindowRect();
  // The setup program stores the design width as the first one: it stands
  // for the default width, which is wider where the status texts need it.
  const int frame = (r.right - r.left) - GetClientRect().right;
  if (Interface.Width == kClientW + frame) Interface.Width = r.right - r.left;
  if (Interface.Width > 0 && Interface.Height > 0 &&
      (Interface.Width != r.right - r.left || Interface.Height != r.bottom - r.top)) {
    SetWindowPos(h_, nullptr, 0, 0, Interface.Width, Interface.Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterOnScreen();
  }
  for (int i = 0; i < state::ListColumns; ++i) {
    Source_ListView.SetColumnWidth(i, Interface.SourceColumns[i]);
    Crypted_ListView.SetColumnWidth(i, Interface.CryptedColumns[i]);
  }
  // Band ids are the controls' numbers plus one: put each band in its
  // stored place, then give it its width and row.
  for (int n = 0; n < state::CoolBands; ++n) {
    const state::TBandSettings& b = Interface.Bands[n];
    if (b.Control == state::NoControl) continue;
    const int from = Status_CoolBar.IdToIndex(static_cast<UINT>(b.Control + 1));
    if (from >= 0 && from != n) Status_CoolBar.MoveBand(from, n);
  }
  for (int n = 0; n < state::CoolBands; ++n)
    Status_CoolBar.SetBand(n, Interface.Bands[n].Width, Interface.Bands[n].Break);
}

void TMainWin::CaptureInterface() {
  state::RestoredSize(h_, Interface.Width, Interface.Height);
  for (int i = 0; i < state::ListColumns; ++i) {
    Interface.SourceColumns[i] = Source_ListView.GetColumnWidth(i);
    Interface.CryptedColumns[i] = Crypted_ListView.GetColumnWidth(i);
  }
  for (int n = 0; n < state::CoolBands; ++n) {
    kel::win::ReBar::Band band;
    if (!Status_CoolBar.GetBand(n, &band)) continue;
    const bool known = band.id >= 1 && band.id <= static_cast<UINT>(state::BandControls);
    Interface.Bands[n] = {band.breakLine, band.width,
                          known ? static_cast<std::int32_t>(band.id) - 1 : state::NoControl};
  }
}

bool TMainWin::FormCloseQuery() {
  if (!PrgState || Working()) return false;
  const std::string warning = OpenFilesWarning();
  if (!warning.empty()) return ShowBox(warning, ProgramTitle, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
  return true;
}

bool TMainWin::FormQueryEndSession() {
  if (!PrgState || Working()) return false;
  NotifyOpenFiles();
  return FormCloseQuery();
}

void TMainWin::FormEndSession() {
  if (!created_) return;
  // The process may end as soon as this returns, without a WM_DESTROY:
  // what has ended since the query is encrypted again, and the settings
  // are written now.
  NotifyOpenFiles();
  WriteSettingsOnce();
}

void TMainWin::Exit1Click() { Send(WM_CLOSE); }

bool TMainWin::Busy() {
  if (!Working()) return false;
  UpdateStatus(BusyText);
  return true;
}



}  // namespace kel::keldara

namespace kel::keldara {

void TMainWin::FormActivate() {
  // Windows activates the window again after every modal dialog and every
  // switch between programs; the start-up steps belong to the first time.
  if (activated_ || !created_) return;
  activated_ = true;
  SetButtonsInStatus();
  SetStatusBars();
  Reresize();
  // What a crash left is gone before the lists show the folder.
  FinishLeftoverWork();
  // Its entry handler reads the file lists for the first time.
  User_DirectoryListBox.Focus();
  if (!ProcessParameters()) return;
  if (PwdTable->Master.Store) {
    // Work as any other: a close meanwhile would free the password table
    // the prompt fills in.
    startupPrompt_ = true;
    PromptMasterPassword(PwdTable->Master);
    startupPrompt_ = false;
  }
  if (ShowTIP) Tips1Click();
}

void TMainWin::AlignPanels() {
  RECT client = GetClientRect();
  int top = 0, bottom = client.bottom;
  if (ToolBar1.IsVisible()) {
    ToolBar1.AutoSize();
    top = ToolBar1.Height();
  }
  if (Status_CoolBar.IsVisible()) {
    // A bottom-aligned rebar places itself along the parent's lower edge.
    Status_CoolBar.Send(WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    bottom -= Status_CoolBar.Height();
  }
  const int height = std::max(0, bottom - top);
  const int dirW = std::min<int>(Dir_Panel.Width(), std::max<int>(0, client.right - kSplitterW));
  Dir_Panel.Move(0, top, dirW, height);
  Splitter1.Move(dirW, top, kSplitterW, height);
  Grid_Panel.Move(dirW + kSplitterW, top, std::max<int>(0, client.right - dirW - kSplitterW), height);
}

void TMainWin::UpdateWidths() {
  User_DirectoryListBox.SetWidth(Dir_Panel.Width() - 8);
  DriveComboBox1.SetWidth(User_DirectoryListBox.Width());
  Source_ListView.SetWidth(Grid_Panel.Width() - 12);
  const int w = Source_ListView.Width();
  for (kel::win::Window* c : std::initializer_list<kel::win::Window*>{&Crypted_ListView, &ProgressBar1, &ProgressBar2})
    c->SetWidth(w);
}

void TMainWin::RenderGrid2Images() {
  const int d = Source_ListView.Place().top - Open_Image.Top();
  const int top = Crypted_ListView.Place().top - d;
  Closed_Image.SetTop(top);
  Closed_Image_Hl.SetTop(top);
  Crypted_Label.SetTop(top + 4);
}

void TMainWin::Reresize() {
  // Placing the cool bar may change its height, which asks for this again.
  if (inLayout_) return;
  inLayout_ = true;
  AlignPanels();
  UpdateWidths();
  const int H = std::max(0, Dir_Panel.Height() - 40);
  User_DirectoryListBox.SetHeight(H);
  const bool ciphering =
      PrgState && (PrgState->ProcState.Has(state::psEncrypting) || PrgState->ProcState.Has(state::psDecrypting));
  const int g = ciphering ? 58 : 30;
  // A window too low for the gap leaves both lists at no height at all.
  const int C = std::max(0, (H - g) / 2);
  Crypted_ListView.SetHeight(C);
  Crypted_ListView.SetTop(User_DirectoryListBox.Place().top + H - C - (ciphering ? 14 : 0));
  RenderGrid2Images();
  Source_ListView.SetHeight(std::max(0, H - g - C));
  const RECT src = Source_ListView.Place(), enc = Crypted_ListView.Place();
  if (ciphering) {
    ProgressBar1.SetTop(src.bottom + 4);
    ProgressBar2.SetTop(enc.bottom + 4);
  } else {
    ProgressBar1.SetTop(src.bottom - ProgressBar1.Height());
    ProgressBar2.SetTop(enc.bottom - ProgressBar2.Height());
  }
  // Raised lists laid out anew keep their new heights; dropping them lays
  // them out again rather than adding back what the raise took.
  if (PrgState && PrgState->ListsRaised) {
    raisedBy_[0] = raisedBy_[1] = 0;
    relaidWhileRaised_ = true;
  }
  RepaintPanels();
  inLayout_ = false;
}

void TMainWin::RepaintPanels() {
  for (kel::win::Window* p : {static_cast<kel::win::Window*>(&Dir_Panel), static_cast<kel::win::Window*>(&Grid_Panel)})
    RedrawWindow(p->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TMainWin::StatusBars_MenuItemClick() {
  const bool on = !StatusBars_MenuItem.IsChecked();
  StatusBars_MenuItem.SetChecked(on);
  if (on) Status_CoolBar.Show(); else Status_CoolBar.Hide();
  Reresize();
}

void TMainWin::ToolBar_MenuItemClick() {
  const bool on = !ToolBar_MenuItem.IsChecked();
  ToolBar_MenuItem.SetChecked(on);
  if (on) ToolBar1.Show(); else ToolBar1.Hide();
  Reresize();
}

void TMainWin::RaiseLists() {
  if (!PrgState || PrgState->ListsRaised) return;
  kel::win::ListView* lists[] = {&Source_ListView, &Crypted_ListView};
  for (int i = 0; i < 2; ++i) {
    const int h = lists[i]->Height();
    raisedBy_[i] = std::min(16, h);  // never below no height
    lists[i]->SetHeight(h - raisedBy_[i]);
  }
  for (kel::win::ProgressBar* bar : {&ProgressBar1, &ProgressBar2}) {
    bar->SetPos(0);
    bar->Show();
  }
  PrgState->ListsRaised = true;
}

void TMainWin::DropLists() {
  if (!PrgState || !PrgState->ListsRaised) return;
  kel::win::ListView* lists[] = {&Source_ListView, &Crypted_ListView};
  for (int i = 0; i < 2; ++i) {
    lists[i]->SetHeight(lists[i]->Height() + raisedBy_[i]);
    raisedBy_[i] = 0;
  }
  ProgressBar1.Hide();
  ProgressBar2.Hide();
  PrgState->ListsRaised = false;
  if (relaidWhileRaised_) {
    relaidWhileRaised_ = false;
    Reresize();
  }
}

void TMainWin::UpdateStatus(const std::string& text) {
  // While a run works through its files it gives four texts a file, each
  // costing the bar a paint: the line then shows the last text given, each
  // time the lists are painted.
  if (ListPaintingIsHeld()) {
    heldStatus_ = text;
    statusHeld_ = true;
    return;
  }
  statusHeld_ = false;
  for (const std::string& t : state::StatusBounce(text)) StatusBar3.SetPartText(0, t);
}

void TMainWin::ShowHeldStatus() {
  if (!statusHeld_) return;
  statusHeld_ = false;
  StatusBar3.SetPartText(0, heldStatus_);
}

void TMainWin::ShowStatusNow(const std::string& text) {
  UpdateStatus(text);
  ShowHeldStatus();
  StatusBar3.Update();
}

void TMainWin::SetStatusBars() {
  const int w = Status_CoolBar.Width() / 3;
  StatusBar1.SetParts({w, w, w});
  StatusBar2.SetParts({w, w, w});
}

void TMainWin::Process_TimerTimer() {
  // A step that outlasts a tick shows its own text, not the one before it.
  ShowHeldStatus();
  const bool encrypting = PrgState && PrgState->ProcState.Has(state::psEncrypting);
  const std::int32_t done = PrgState ? PrgState->BlocksDone : 0;
  const std::int32_t total = PrgState ? PrgState->BlocksTotal : 0;
  const state::TProgressTick t =
      state::ProgressTick(ProcessTicks, static_cast<std::int32_t>(Process_Timer.Interval()), done, total, encrypting);
  ProgressBar1.SetPos(t.Bar1);
  ProgressBar2.SetPos(t.Bar2);
  if (!t.StatsDue) return;
  StatusBar2.SetPartText(0, t.Stats.Elapsed);
  StatusBar2.SetPartText(1, t.Stats.Remaining);
  StatusBar1.SetPartText(0, t.Stats.Estimated);
  StatusBar2.SetPartText(2, t.Stats.Throughout);
  StatusBar1.SetPartText(1, t.Stats.Done);
  StatusBar1.SetPartText(2, t.Stats.Size);
}

}  // namespace kel::keldara
