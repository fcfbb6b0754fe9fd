/*
 * Builds the preferences dialog and moves settings between it and the program's state. Load copies
 * the current options into the controls, and while the modal loop runs, the click handlers keep
 * the dependent panels in step. Apply writes the controls back, but only after OK. ShowPreferences
 * is the one entry that runs Load, ShowModal and Apply in that order; it needs CurPwd and PwdTable
 * set and the form built. Load and Apply both read and write PwdTable->Master, and Apply may call
 * into MainWin for the cipher method, the file lists and the master password.
 */
#include "shell/windows/PreferencesDialog.h"

#include <vector>

#include "shell/windows/CurrentDirectory.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

const char* const DefaultKeyFile = "c:\\xwords.001";
const char* const ShowCryCaption = "Show \".cry\" extensions for crypted files";

TPreferences Preferences;

namespace {

// kClientW 361 less kGroupW 345 leaves an 8-pixel margin on each side of every group box, all of
// which start at x 8.
constexpr int kClientW = 361;
constexpr int kGroupW = 345;

void ShowIf(kel::win::Window& w, bool on) {
  if (on)
    w.Show();
  else
    w.Hide();
}

// "expires in [n] minutes [Never expires]" on a panel of its own.
void MakeExpiryRow(kel::win::Panel& panel, kel::win::Form& parent, int y, kel::win::Label& before,
                   kel::win::SpinEdit& minutes, kel::win::Label& after, kel::win::Button& never) {
  // The spin edit gets 0 and state::MaxExpireMinutes as its last two arguments; "Never expires"
  // sets the value to 0.
  panel.Create(parent, 24, y, 310, 25);
  before.Create(panel, "expires in", 0, 5, 0, 0);
  minutes.Create(panel, 56, 1, 56, 21, 0, state::MaxExpireMinutes);
  after.Create(panel, "minutes", 118, 5, 0, 0);
  never.Create(panel, "Never expires", 200, 0, 90, 23);
}

}  // namespace

// The handlers capture f by reference, so f must live as long as its controls can send clicks.
void BuildPreferences(TPreferences& f) {
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  f.Create("Preferences", kel::win::Form::Border::dialog, kClientW, 400, false, false);
  f.SetHelpContext(80);
  f.SetStyle(f.GetStyle() & ~static_cast<LONG_PTR>(WS_SYSMENU));

  f.Panel2.Create(f, 0, 0, kClientW, 346);
  f.GroupBox1.Create(f.Panel2, "Security", 8, 4, kGroupW, 74);
  f.OnePwd_CheckBox.Create(f.GroupBox1, "One password for a session", 12, 18, 250, 17);
  MakeExpiryRow(f.Panel1, f.GroupBox1, 40, f.Label1, f.ExpTime_SpinEdit, f.Label2, f.Never_Button);
  // Hidden and disabled until the session option is ticked; Load sets the real state before each
  // showing.
  f.Panel1.Hide();
  f.Panel1.Enable(false);
  // In the place of the minutes, shown while they are not.
  f.OnePerList_CheckBox.Create(f.GroupBox1, "One password for a file list", 12, 44, 250, 17);

  f.GroupBox2.Create(f.Panel2, "Encrypt with", 8, 82, kGroupW, 46);
  f.DES_RadioButton.Create(f.GroupBox2, "DES", 24, 20, 70, 17, true);
  f.IDEA_RadioButton.Create(f.GroupBox2, "IDEA", 128, 20, 70, 17);
  f.TDES_RadioButton.Create(f.GroupBox2, "Triple DES", 232, 20, 90, 17);
  // IDEA is the starting choice; Load replaces it with DefaultMethod when that is one of the three
  // methods.
  f.IDEA_RadioButton.SetChecked(true);

  f.GroupBox3.Create(f.Panel2, "External passwords store", 8, 132, kGroupW, 130);
  f.Store_CheckBox.Create(f.GroupBox3, "Store passwords on disk", 12, 18, 250, 17);
  f.StorePanel.Create(f.GroupBox3, 24, 38, 315, 25);
  f.Label4.Create(f.StorePanel, "Path to key file:", 0, 5, 0, 0);
  f.Path_Edit.Create(f.StorePanel, "", 82, 1, 142, 21);
  f.Browse.Create(f.StorePanel, "Set path...", 230, 0, 80, 23);
  f.MasterPwdExpires_CheckBox.Create(f.GroupBox3, "One master password for a session", 12, 72, 250, 17);
  MakeExpiryRow(f.Panel3, f.GroupBox3, 94, f.Label3, f.MasterPwdExpTime_SpinEdit, f.Min_Label, f.Button1);

  f.GroupBox4.Create(f.Panel2, "Other", 8, 266, kGroupW, 74);
  f.ShowCry_CheckBox.Create(f.GroupBox4, ShowCryCaption, 12, 20, 300, 17);
  f.ShowTIP_CheckBox.Create(f.GroupBox4, "Show Tip window starting Keldara", 12, 44, 300, 17);

  f.Ok_Button.Create(f, "Ok", 104, 354, 75, 25);
  f.Button2.Create(f, "Cancel", 184, 354, 75, 25);
  f.Ok_Button.SetId(IDOK);
  f.SetDefaultButton(f.Ok_Button);
  f.SetCancelButton(f.Button2);
  f.SetTabOrder({&f.Panel2, &f.Ok_Button, &f.Button2});
  f.CenterOnScreen();

  f.SaveDialog1.DefaultExt = "key";
  f.SaveDialog1.Title = "Password database file";
  f.SaveDialog1.Filter = "Key files (*.key)|*.key|All files (*.*)|*.*";
  // All files: the default key file "xwords.001" is no ".key".
  f.SaveDialog1.FilterIndex = 2;

  // The two options of one session or one list share a handler.
  f.OnePwd_CheckBox.on_click([&f] { f.OnePwd_CheckBoxClick(); });
  f.OnePerList_CheckBox.on_click([&f] { f.OnePwd_CheckBoxClick(); });
  f.Never_Button.on_click([&f] { f.Never_ButtonClick(); });
  f.Button1.on_click([&f] { f.Button1Click(); });
  f.Store_CheckBox.on_click([&f] { f.Store_CheckBoxClick(); });
  f.MasterPwdExpires_CheckBox.on_click([&f] { f.MasterPwdExpires_CheckBoxClick(); });
  f.Browse.on_click([&f] { f.BrowseClick(); });
  f.Ok_Button.on_click([&f] { f.SetModalResult(IDOK); });
  f.Button2.on_click([&f] { f.SetModalResult(IDCANCEL); });
  f.on_activate([&f] { f.FormActivate(); });
}

// The height becomes the OK button's bottom plus 35, so OK placed at 354 with height 25 gives 414;
// the width and position stay as they are.
void TPreferences::FormActivate() {
  const RECT ok = Ok_Button.Place();
  SetWindowPos(Handle(), nullptr, 0, 0, Width(), ok.top + (ok.bottom - ok.top) + 35,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The two options exclude each other. With the session option ticked, the expiry row shows and the
// list option is hidden, disabled and unticked. With it unticked, the list option returns while
// the session option stays off. Because Load calls this after setting each box, OnePerListDefault
// only reaches the screen when OnePassword is false.
void TPreferences::OnePwd_CheckBoxClick() {
  const bool session = OnePwd_CheckBox.IsChecked();
  Panel1.Enable(session);
  ShowIf(Panel1, session);
  OnePerList_CheckBox.Enable(!session);
  ShowIf(OnePerList_CheckBox, !session);
  if (OnePerList_CheckBox.IsEnabled())
    OnePwd_CheckBox.SetChecked(false);
  else
    OnePerList_CheckBox.SetChecked(false);
}

void TPreferences::Store_CheckBoxClick() { ShowIf(StorePanel, Store_CheckBox.IsChecked()); }

void TPreferences::MasterPwdExpires_CheckBoxClick() { ShowIf(Panel3, MasterPwdExpires_CheckBox.IsChecked()); }

// Without a password table there is no master entry to start from, so nothing opens. A cancelled
// save dialog leaves the path edit as it was, and a new path is stored only by Apply.
void TPreferences::BrowseClick() {
  if (!PwdTable) return;
  SaveDialog1.FileName = PwdTable->Master.Dir;
  if (SaveDialog1.Execute(Handle())) Path_Edit.SetText(SaveDialog1.FileName);
}

void TPreferences::Load() {
  ShowCry_CheckBox.SetChecked(ShowCry);
  ShowTIP_CheckBox.SetChecked(ShowTIP);
  // Each tick set here runs its click handler, so the panels follow.
  OnePwd_CheckBox.SetChecked(CurPwd->OnePassword);
  OnePwd_CheckBoxClick();
  OnePerList_CheckBox.SetChecked(OnePerListDefault);
  OnePwd_CheckBoxClick();
  ExpTime_SpinEdit.SetValue(CurPwd->ExpTime);
  // Set again after the click handler, so the row's enabled state follows OnePassword directly.
  Panel1.Enable(CurPwd->OnePassword);
  struct Radio {
    kel::win::RadioButton& button;
    std::int32_t method;
  };
  const Radio radios[] = {{IDEA_RadioButton, emIDEA}, {DES_RadioButton, emDES}, {TDES_RadioButton, emTripleDES}};
  // Another number leaves the buttons as they were.
  for (const Radio& r : radios)
    if (r.method == DefaultMethod)
      for (const Radio& o : radios) o.button.SetChecked(&o.button == &r.button);
  TQJ_MasterPass& m = PwdTable->Master;
  Store_CheckBox.SetChecked(m.Store);
  Store_CheckBoxClick();
  MasterPwdExpires_CheckBox.SetChecked(m.Expires);
  MasterPwdExpires_CheckBoxClick();
  MasterPwdExpTime_SpinEdit.SetValue(m.ExpTime);
  // Kept even when the dialog is cancelled.
  if (m.Dir.empty()) m.Dir = DefaultKeyFile;
  Path_Edit.SetText(m.Dir);
  // A run collected its captions under the present rule: the rule waits
  // until no work runs.
  ShowCry_CheckBox.Enable(!MainWin.Working());
}

void TPreferences::Apply() {
  // While the main window is busy, a change of the .cry option is dropped and the old value kept;
  // otherwise the file list box and the file lists are reread under the new value.
  if (ShowCry_CheckBox.IsChecked() != ShowCry && !MainWin.Busy()) {
    ShowCry = ShowCry_CheckBox.IsChecked();
    MainWin.FileShow_FileListBox.Reload();
    MainWin.ReadFLists();
  }
  ShowTIP = ShowTIP_CheckBox.IsChecked();
  CurPwd->OnePassword = OnePwd_CheckBox.IsChecked();
  CurPwd->ExpTime = ExpTime_SpinEdit.Value();
  OnePerListDefault = OnePerList_CheckBox.IsChecked();
  // Only a method number the dialog showed can change, and only to the
  // button selected now.
  const bool moved = (DefaultMethod == emIDEA && !IDEA_RadioButton.IsChecked()) ||
                     (DefaultMethod == emDES && !DES_RadioButton.IsChecked()) ||
                     (DefaultMethod == emTripleDES && !TDES_RadioButton.IsChecked());
  if (moved) {
    // For example, a default of emIDEA with DES ticked makes moved true and calls SetDES.
    if (DES_RadioButton.IsChecked())
      MainWin.SetDES();
    else if (IDEA_RadioButton.IsChecked())
      MainWin.SetIDEA();
    else if (TDES_RadioButton.IsChecked())
      MainWin.SetTripleDES();
  }
  TQJ_MasterPass& m = PwdTable->Master;
  const std::string path = Path_Edit.GetText();
  // Any change calls MasterPwdExpire_ButtonClick while m still holds the old values, and the new
  // ones are written after it. An empty path counts as a change because it is compared before it
  // becomes DefaultKeyFile.
  if (Store_CheckBox.IsChecked() != m.Store || path != m.Dir || MasterPwdExpires_CheckBox.IsChecked() != m.Expires ||
      MasterPwdExpTime_SpinEdit.Value() != m.ExpTime)
    MainWin.MasterPwdExpire_ButtonClick();
  m.Store = Store_CheckBox.IsChecked();
  m.Dir = path.empty() ? std::string(DefaultKeyFile) : path;
  m.Expires = MasterPwdExpires_CheckBox.IsChecked();
  m.ExpTime = MasterPwdExpTime_SpinEdit.Value();
  // The next file asks for a password under the new options.
  CurPwd->Valid = false;
}

void TPreferences::ShowPreferences() {
  // Returns without showing when the password state, the table or the window is missing, since
  // Load and Apply dereference CurPwd and PwdTable.
  if (!CurPwd || !PwdTable || !Handle()) return;
  const std::string dir = CurrentDirectory();
  Load();
  if (ShowModal() == IDOK) Apply();
  // The directory read before the dialog is put back whether the user chose OK or Cancel; an empty
  // read leaves the directory as the dialog left it.
  if (!dir.empty()) SetCurrentDirectoryA(dir.c_str());
}

}  // namespace kel::keldara
