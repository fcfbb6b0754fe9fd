/*
 * Builds Keldara's main window at a fixed 583 by 433 client size: the tool bar on top, the
 * directory panel, a splitter and the file list panel in the middle, and a band bar of status bars
 * and method buttons at the bottom. It then adds the menus, wires them and the tool bar to
 * TMainWin handlers, and hooks close and destroy. FormCreate runs last: it allocates the state
 * objects and reads the settings into them. FormDestroy writes the settings back before releasing
 * those objects. A close request passes through FormCloseQuery, which refuses while a process is
 * pending and asks the user when decrypted files are still open.
 */
#include "shell/Unit1.h"

#include <cstring>
#include <vector>

#include "shell/Keldara.h"
#include "shell/ToolbarImages.h"

namespace kel::keldara {

using kel::win::Form;

const char* const MainCaption = "Keldara 95 ( IDEA )";
const char* const BusyText = "Please wait until the process is finished.";
// FormCloseQuery shows this when PrgState->OpFiles.Count is positive; only IDOK lets the window
// close.
const char* const OpenFilesText =
    "Some crypted files have been decrypted  and opened in their associated applications. If you "
    "press 'OK' then program will exit without re-encrypting the opened files. Press 'Cancel' "
    "button to ensure that all such files are closed. Terminate respective applications.";

// The single main window instance, filled in by BuildMainWin; the handlers capture it by
// reference, so it must outlive its controls.
TMainWin MainWin;

namespace {

// Layout in client pixels: the middle row spans 433 - 34 - 68 = 331; the directory panel takes x 0
// to 190, the splitter 190 to 196, and the grid panel the remaining 387.
constexpr int kClientW = 583;
constexpr int kClientH = 433;
constexpr int kToolBarH = 34;
constexpr int kCoolBarH = 68;
constexpr int kDirPanelW = 190;
constexpr int kSplitterW = 6;

// The build-time picture strip as a bitmap for the tool bar's image list.
bool LoadToolbarImages(kel::win::ImageList& list) {
  // Each image is a ToolbarImageSize square, so the strip is ToolbarImageCount images wide and one
  // image high.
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
  // A DIB section with no device context; bits points at its pixel memory, which receives the
  // strip.
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return false;
  std::memcpy(bits, ToolbarPixels, sizeof ToolbarPixels);  // rows of 432 bytes need no padding
  // Pixels of ToolbarClearColor become the masked, transparent part of each image.
  int first = list.AddMasked(bmp, ToolbarClearColor);
  DeleteObject(bmp);
  // Success only if the strip landed as image 0 and was cut into exactly ToolbarImageCount images.
  return first == 0 && list.GetImageCount() == ToolbarImageCount;
}

struct StatusPanel {
  const char* text;
  int width;
};

// Parts are set from the widths in panel order, then each part gets its text by the same index, so
// the part count equals panels.size().
void MakeStatusBar(kel::win::StatusBar& bar, Form& parent, int width, const std::vector<StatusPanel>& panels) {
  bar.Create(parent, 0, 0, width, 20);
  std::vector<int> widths;
  for (const StatusPanel& p : panels) widths.push_back(p.width);
  bar.SetParts(widths);
  for (std::size_t i = 0; i < panels.size(); ++i) bar.SetPartText(static_cast<int>(i), panels[i].text);
}

void BuildToolBar(TMainWin& f) {
  // The default style with CCS_NODIVIDER cleared, so the bar keeps its divider line.
  f.ToolBar1.Create(f, 0, 0, kClientW, kToolBarH, kel::win::ToolBar::kDefaultStyle & ~CCS_NODIVIDER);
  // The result is ignored: the tool bar gets the list even if loading failed.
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
  // image indexes the picture strip; only Encrypt and Help start enabled, and the two dividers are
  // 10 and 11 pixels wide.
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
    // An id of 0 marks a divider; its image and hint are unused.
    if (!b.id) {
      f.ToolBar1.AddSeparator(b.width);
      continue;
    }
    f.ToolBar1.AddButton(b.id, b.image, b.enabled);
    // Hints go to Hint1 by button id, so Hint1 must exist first; BuildMainWin creates it before
    // calling this.
    f.ToolBar1.SetButtonHint(f.Hint1, b.id, b.hint);
  }
  f.ToolBar1.AutoSize();
}

void BuildDirPanel(TMainWin& f, int top, int height) {
  f.Dir_Panel.Create(f, 0, top, kDirPanelW, height);
  f.User_DirectoryListBox.Create(f.Dir_Panel, 4, 30, 185, 283);
  f.DriveComboBox1.Create(f.Dir_Panel, 4, 4, 185, 19);
  // The drive box and the directory list each receive a pointer to the other.
  f.DriveComboBox1.SetDirList(&f.User_DirectoryListBox);
  f.User_DirectoryListBox.SetDriveBox(&f.DriveComboBox1);
  // The splitter sits between the two columns and is given both panes; Grid_Panel is only created
  // afterwards in BuildGridPanel, so at this point only its address is passed.
  f.Splitter1.Create(f, kDirPanelW, top, kSplitterW, height);
  f.Splitter1.SetPanes(&f.Dir_Panel, &f.Grid_Panel);
}

void BuildGridPanel(TMainWin& f, int top, int height) {
  Form& g = f.Grid_Panel;
  // Starts at x 196 and takes 583 - 190 - 6 = 387 pixels.
  f.Grid_Panel.Create(f, kDirPanelW + kSplitterW, top, kClientW - kDirPanelW - kSplitterW, height);
  // Panel coordinates, stacked downward: the source list at 28, its progress bar at 144, the
  // crypted caption at 160, the crypted list at 184, and its progress bar at 300.
  f.Open_Image_Hl.Create(g, 4, 4, 19, 24);
  f.Avail_Label.Create(g, "Available for encryption", 32, 6, 200, 12);
  f.Source_ListView.Create(g, 4, 28, 280, 112);
  f.ProgressBar1.Create(g, 4, 144, 280, 10);
  // Both progress bars run from 0 to 100 and start hidden.
  f.ProgressBar1.SetRange(0, 100);
  f.ProgressBar1.Hide();
  f.Closed_Image.Create(g, 4, 160, 19, 24);
  f.Crypted_Label.Create(g, "Crypted files", 32, 162, 200, 12);
  f.Crypted_ListView.Create(g, 4, 184, 280, 112);
  f.ProgressBar2.Create(g, 4, 300, 280, 10);
  f.ProgressBar2.SetRange(0, 100);
  f.ProgressBar2.Hide();
  // Hidden helper list boxes; their size is never shown.
  f.Process_DirectoryListBox.Create(g, 0, 0, 64, 40);
  f.Process_DirectoryListBox.Hide();
  f.DirShow_FileListBox.Create(g, 0, 0, 64, 40);
  f.DirShow_FileListBox.SetMask("*.");  // directories only
  f.DirShow_FileListBox.Hide();
}

void BuildCoolBar(TMainWin& f) {
  // Docked at the bottom from y 433 - 68 = 365 across the full width.
  f.Status_CoolBar.Create(f, 0, kClientH - kCoolBarH, kClientW, kCoolBarH, kel::win::ReBar::kDefaultStyle | CCS_BOTTOM);
  // The status bars and the method panel are created as children of the form, then moved into the
  // band bar below.
  MakeStatusBar(f.StatusBar2, f, 405, {{"Elapsed: ", 180}, {"Remaining: ", 180}, {"Throughout: ", 50}});
  MakeStatusBar(f.StatusBar1, f, 185, {{"Estimated: ", 180}, {"Done: ", 180}, {"Size: ", 180}});
  f.Method_Panel.Create(f, 0, 0, 185, 20);
  f.DES_Button.Create(f.Method_Panel, "DES", 0, 0, 50, 20, true);
  f.TDES_Button.Create(f.Method_Panel, "3xDES", 56, 0, 50, 20, false);
  f.IDEA_Button.Create(f.Method_Panel, "IDEA", 112, 0, 50, 20, false);
  // DES is the pressed method button at start.
  f.DES_Button.SetDown(true);
  MakeStatusBar(f.StatusBar3, f, 392, {{"Idle", 240}});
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
  // Bands get ids 1 to 4 in array order and are appended with -1; each width matches its child's
  // created width.
  UINT id = 1;
  for (const Band& b : bands) f.Status_CoolBar.InsertBand(-1, id++, *b.child, b.width, 20, b.breakLine);
}

// later is the handler shared by all file commands; WorkCommand's version only reports the busy
// state.
void BuildMenus(TMainWin& f, const std::function<void()>& later) {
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
  // Details view, status bars and tool bar start checked.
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

  // Every handler captures f by reference, so f must live as long as its menus and tool bar.
  f.Exit1.on_click([&f] { f.Exit1Click(); });
  // Commands that start work on files: only the busy rule for now.
  for (kel::win::MenuItem* m : {&f.EncriptAll1, &f.Decriptall1, &f.Open1, &f.Print1, &f.Delete1, &f.Open2,
                                &f.Print2, &f.Delete2})
    m->on_click(later);
  // The Encrypt menu command reuses the source list's double-click handler, and Decrypt reuses the
  // crypted list's.
  f.Encrypt_MenuItem.on_click([&f] { f.Source_ListViewDblClick(); });
  f.Decrypt_MenuItem.on_click([&f] { f.Crypted_ListViewDblClick(); });
  f.Encrypt1.on_click([&f] { f.Encrypt1Click(); });
  f.Decrypt1.on_click([&f] { f.Decrypt1Click(); });
  f.StatusBars_MenuItem.on_click([&f] { f.StatusBars_MenuItemClick(); });
  f.ToolBar_MenuItem.on_click([&f] { f.ToolBar_MenuItemClick(); });
  // Tool bar clicks are routed by button id.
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

// Order matters: the form first, Hint1 before the tool bar, the layout, then menus, timers and
// list bindings, and FormCreate only once all handlers are attached.
void BuildMainWin(TMainWin& f) {
  f.Create(MainCaption, Form::Border::sizeable, kClientW, kClientH, true, true);
  f.Hint1.Create(f);
  BuildToolBar(f);
  // The middle row lies between the tool bar (34) and the band bar (68): 331 pixels high.
  const int top = kToolBarH, height = kClientH - kToolBarH - kCoolBarH;
  BuildDirPanel(f, top, height);
  BuildGridPanel(f, top, height);
  BuildCoolBar(f);
  f.FileShow_FileListBox.Create(f, 0, 0, 64, 40);
  f.FileShow_FileListBox.Hide();
  // The command callback is bound to f through WorkCommand.
  BuildMenus(f, f.WorkCommand());
  BuildTimers(f);
  BindFileLists(f);
  f.SetClientSize(kClientW, kClientH);  // again, now that the menu bar takes its room
  f.CenterOnScreen();
  // The window is destroyed only if FormCloseQuery agrees; otherwise returning 0 leaves it open.
  f.on_message(WM_CLOSE, [&f](kel::win::Params) -> LRESULT {
    if (f.FormCloseQuery()) DestroyWindow(f.Handle());
    return 0;
  });
  // FormDestroy saves the settings; the message loop is asked to quit only for the main form.
  f.on_message(WM_DESTROY, [&f](kel::win::Params) -> LRESULT {
    f.FormDestroy();
    if (f.IsMainForm()) PostQuitMessage(0);
    return 0;
  });
  f.FormCreate();
}

// The objects must exist before ReadSettings, which fills *CurPwd and PwdTable->Master; created_
// lets FormDestroy run once.
void TMainWin::FormCreate() {
  DirCryptor = std::make_unique<TQJ_DirCryptor>();
  CurPwd = std::make_unique<TQJ_Pwd>();
  PwdTable = std::make_unique<TQJ_PwdTable>();
  PrgState = std::make_unique<TQJ_PrgState>();
  created_ = true;
  TProgramOptions options;
  TSettingsReport report;
  // If the settings report that the program is not installed, an error box is shown.
  report.NotInstalled = [] { ShowBox(NotInstalledText, ProgramTitle, MB_OK | MB_ICONERROR); };
  ReadSettings(SettingsLocation, Interface, *CurPwd, PwdTable->Master, options, HelpFile, report);
  DefaultMethod = options.DefaultMethod;
  OnePerListDefault = options.OnePerListDefault;
  ShowCry = options.ShowCry;
  ShowTIP = options.ShowTIP;
  SetupImageList(Small_ImageList);
  SetupImageList(Large_ImageList);
}

void TMainWin::FormDestroy() {
  // Does nothing without a prior FormCreate or on a second call; the flag is cleared first.
  if (!created_) return;
  created_ = false;
  TProgramOptions options;
  options.DefaultMethod = DefaultMethod;
  options.OnePerListDefault = OnePerListDefault;
  options.ShowCry = ShowCry;
  options.ShowTIP = ShowTIP;
  TSettingsReport report;
  report.WriteFailed = [](const std::string& why) { ShowBox(why, ProgramTitle, MB_OK | MB_ICONERROR); };
  // Settings are written before the pointers are reset, since the call dereferences CurPwd and
  // PwdTable.
  WriteSettings(SettingsLocation, Interface, *CurPwd, PwdTable->Master, options, report);
  DirCryptor.reset();
  CurPwd.reset();
  PwdTable.reset();
  PrgState.reset();
}

bool TMainWin::FormCloseQuery() {
  // A missing PrgState or any pending process blocks closing; with open decrypted files, OK closes
  // and Cancel keeps the window.
  if (!PrgState || !PrgState->ProcState.Empty()) return false;
  if (PrgState->OpFiles.Count > 0)
    return ShowBox(OpenFilesText, ProgramTitle, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
  return true;
}

// Goes through the same WM_CLOSE path, and so through FormCloseQuery.
void TMainWin::Exit1Click() { Send(WM_CLOSE); }

// True, with BusyText shown in StatusBar3, while ProcState holds work; false when there is none or
// no state exists yet.
bool TMainWin::Busy() {
  if (!PrgState || PrgState->ProcState.Empty()) return false;
  UpdateStatus(BusyText);
  return true;
}

// Part 0 is StatusBar3's only part, which starts as "Idle".
void TMainWin::UpdateStatus(const std::string& text) { StatusBar3.SetPartText(0, text); }

// The lambda captures this and stays valid only while the form lives.
std::function<void()> TMainWin::WorkCommand() {
  return [this] { Busy(); };
}

}  // namespace kel::keldara

namespace kel::keldara {
void TMainWin::FormActivate() {}
void TMainWin::Reresize() {}
void TMainWin::UpdateWidths() {}
void TMainWin::RenderGrid2Images() {}
void TMainWin::StatusBars_MenuItemClick() {}
void TMainWin::ToolBar_MenuItemClick() {}
void TMainWin::RaiseLists() {}
void TMainWin::DropLists() {}
void TMainWin::SetStatusBars() {}
void TMainWin::Process_TimerTimer() {}
}  // namespace kel::keldara
