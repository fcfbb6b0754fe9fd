#include "shell/windows/FilePasswordDialogs.h"

#include "shell/state/FileList.h"
#include "shell/state/FileNames.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MasterPasswordDialog.h"
#include "shell/windows/PasswordDialogParts.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowFileLists.h"

namespace kel::keldara {

const char* const LineBreakText = "The password may not contain a line break.";

namespace {

using namespace pwdparts;

constexpr int kDecryptMaxLen = MaxKeyLength;

const char* const EnterText = "Enter the password ";
const char* const NoteText = "Note: case of characters is meaningful";

bool HasLineBreak(const SecureText& t) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\r' || t[i] == '\n') return true;
  return false;
}

// Upper length limit of a new password: the method's key length.
int EncryptMaxLen(std::int32_t method) { return KeyLength(state::UsableMethod(method)); }

const char* EncryptHint(std::int32_t method) {
  switch (method) {
    case emIDEA: return "(6 - 16 symbols)";
    case emDES: return "(6 - 8 symbols)";
    case emTripleDES: return "(6 - 24 symbols)";
    default: return "";
  }
}

const char* DecryptHint(const std::string& methodName) {
  if (methodName == "DES") return "(6 - 8 symbols)";
  if (methodName == "IDEA") return "(6 - 16 symbols)";
  return "(6 - 24 symbols)";
}

// ---- Pictures ----

// A padlock: the shackle closed into the body, or swung open.
void DrawLock(HDC dc, COLORREF back, bool open) {
  Fill(dc, RECT{0, 0, 32, 32}, back);
  {
    Shape s(dc, kBlack, kSilver);
    const int shift = open ? 8 : 0;
    Rectangle(dc, 8 + shift, 4 - (open ? 2 : 0), 24 + shift, 18);
  }
  {
    Shape s(dc, kGray, back);
    const int shift = open ? 8 : 0;
    Rectangle(dc, 12 + shift, 8 - (open ? 2 : 0), 20 + shift, 18);
  }
  {
    Shape s(dc, kBlack, kYellow);
    Rectangle(dc, 4, 14, 28, 30);
  }
  Shape s(dc, kOlive, kBlack);
  Ellipse(dc, 14, 18, 19, 23);
  Rectangle(dc, 15, 21, 18, 27);
}

// ---- What both dialogs share ----

void MakeDialog(TPwdPrompt& f, const char* caption, int clientH) {
  MakeDialogForm(f, caption, clientH);
  f.ItalicFont = kel::win::MakeFontPixels("MS Sans Serif", 11, true);
}

// The group box at the top: pictures, heading, file, method and note.
void MakeHeading(TPwdPrompt& f, const char* heading, const char* methodHeading, kel::win::Label& note, bool openLock) {
  f.GroupBox1.Create(f, 0, 0, 393, 97);
  f.Image1.Create(f.GroupBox1, 20, 16, 32, 32);
  f.Label4.Create(f.GroupBox1, heading, 72, 14, 0, 0);
  f.FName_Label.Create(f.GroupBox1, "", 72, 31, 0, 0);
  f.Label1.Create(f.GroupBox1, methodHeading, 72, 50, 0, 0);
  const RECT l1 = PlaceOf(f.Label1);
  f.Method_Label.Create(f.GroupBox1, "", l1.right + 4, 50, 0, 0);
  f.Method_Label.SetFont(f.ItalicFont.Get());
  f.Image2.Create(f.GroupBox1, 36, 70, 16, 16);
  note.Create(f.GroupBox1, NoteText, 72, 71, 0, 0);
  note.SetFont(f.ItalicFont.Get());
  note.SetCaption(NoteText);  // measured again in its own font
  DrawLock(f.Image1.GetCanvas().Handle(), f.GetColor(), openLock);
  DrawNote(f.Image2, f.GetColor());
}

// The password field that comes first in the panel, after its label.
void MakeFirstField(TPwdPrompt& f) {
  f.Enter_Label.Create(f.Panel1, EnterText, 18, 12, 0, 0);
  MakePasswordField(f.MaskEdit1, f.Panel1, 10);
  f.Fields.Add(f.MaskEdit1);
}

// The buttons under the panel, the tab order and the form's own handlers:
// submit is the Submit button's, reset runs once per showing.
void FinishDialog(TPwdPrompt& f, int y, std::function<void()> submit, std::function<void()> reset) {
  f.Submit_Button.Create(f, "Submit", 8, y, 100, 25);
  f.Button1.Create(f, "Cancel", 115, y, 100, 25);
  f.CancelAll.Create(f, "Cancel All", 224, y, 100, 25);
  f.CancelAll.Hide();
  f.SetDefaultButton(f.Submit_Button);
  f.SetCancelButton(f.Button1);
  f.Submit_Button.on_click(std::move(submit));
  f.Button1.on_click([&f] { f.SetModalResult(IDCANCEL); });
  f.CancelAll.on_click([&f] { f.SetModalResult(IDABORT); });
  f.SetTabOrder({&f.Panel1, &f.GroupBox1, &f.Submit_Button, &f.Button1, &f.CancelAll});
  KeepClientWidth(f, f.GroupBox1);
  ResetOncePerShowing(f, f.FreshShowing, std::move(reset));
}

void Resize(TPwdPrompt& f) {
  const RECT edit = PlaceOf(f.MaskEdit1);
  const RECT outer = f.GetWindowRect();
  SetWindowPos(f.Handle(), nullptr, 0, 0, edit.right + 60, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT group = PlaceOf(f.GroupBox1);
  const RECT panel = PlaceOf(f.Panel1);
  f.Panel1.Move(panel.left, panel.top, group.right - group.left, panel.bottom - panel.top);
  const RECT submit = PlaceOf(f.Submit_Button);
  const RECT now = f.GetWindowRect();
  SetWindowPos(f.Handle(), nullptr, 0, 0, now.right - now.left, submit.bottom + 35,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// "One password for a file list" is offered only for a list of files and
// only while no session password is in use.
void SetOnePerListBox(TPwdPrompt& f) {
  const bool on = !CurPwd->OnePassword && DirCryptor->Files.size() > 1;
  f.OnePwdList_CheckBox.Enable(on);
  f.OnePwdList_CheckBox.SetChecked(on && OnePerListDefault);
}

// The processing directory, shortened by the main window's directory box,
// joined with the file's name.
void ShowFileName(TPwdPrompt& f, const std::string& name) {
  kel::win::DirectoryListBox& box = MainWin.Process_DirectoryListBox;
  box.SetDirLabel(&f.FName_Label);
  if (!box.SetDirectory(DirCryptor->Dir)) {
    const RECT r = box.GetWindowRect();
    const auto font = reinterpret_cast<HFONT>(f.FName_Label.Send(WM_GETFONT));
    f.FName_Label.SetCaption(kel::win::ShortenPath(DirCryptor->Dir, font, r.right - r.left));
  }
  // The hidden box made the run's folder current; the lists show the
  // directory box's.
  MainWin.User_DirectoryListBox.MakeCurrent();
  f.FName_Label.SetCaption(state::JoinPath(f.FName_Label.GetText(), name));
}

// A shared password still valid serves without asking, as long as the
// dialog itself would take it: one longer than the method's key, after a
// change of method or from the command line, is never cut to fit.
bool SkipPrompt(int maxLen) {
  return CurPwd->Valid && (CurPwd->OnePassword || CurPwd->OnePerList) && CurPwd->PwdLen >= kMinLen &&
         CurPwd->PwdLen <= maxLen;
}

// The submitted password becomes CurPwd; a session password starts its
// expiry count.
void TakePassword(TPwdPrompt& f) {
  const SecureText pwd = PasswordOf(f.MaskEdit1);
  CurPwd->SetPassword(pwd.data(), static_cast<std::int32_t>(pwd.size()));
  CurPwd->Valid = true;
  if (CurPwd->OnePassword) {
    CurPwd->Expired = false;
    if (CurPwd->ExpTime > 0) {
      CurPwd->Seconds = 0;
      if (!MainWin.PwdTimer.IsEnabled()) MainWin.PwdTimer.SetEnabled(true);
    }
  }
  CurPwd->OnePerList = f.OnePwdList_CheckBox.IsChecked();
}

// Shows the dialog with the file's method and its length hint; IDOK once
// the submitted password is in CurPwd.
int Ask(TPwdPrompt& f, const std::string& method, const char* hint) {
  f.Method_Label.SetCaption(method);
  f.Enter_Label.SetCaption(std::string(EnterText) + hint);
  int result;
  {
    const ListsPaintFreely painting;
    result = f.ShowModal();
  }
  if (result == IDOK) TakePassword(f);
  // However the dialog was closed, its fields keep nothing.
  f.Fields.Clear();
  if (result != IDOK) return result == IDABORT ? IDABORT : IDCANCEL;
  return IDOK;
}

void EnableExpireButton() {
  if (CurPwd->OnePassword) MainWin.ToolBar1.EnableButton(idPwdExpire_Button, true);
}

// The checks both dialogs make on the first field; false after an error box.
bool CheckPassword(TPwdPrompt& f, const SecureText& pwd, int maxLen) {
  const auto n = static_cast<int>(pwd.size());
  const char* error = n < kMinLen ? TooFewText : n > maxLen ? TooManyText : HasLineBreak(pwd) ? LineBreakText : nullptr;
  if (error) f.Fields.Error(error, f.MaskEdit1);
  return error == nullptr;
}

// A check box the user clicked gives the focus back to the password.
void ReturnFocus(kel::win::CheckBox& box, kel::win::MaskEdit& edit) {
  if (GetFocus() == box.Handle()) edit.Focus();
}

}  // namespace

// ---- The encryption dialog ----

void BuildEncrypt(TEncrypt& f) {
  MakeDialog(f, "Encryption procedure", 261);
  MakeHeading(f, "Please assign a password for the file", "Encryption method:", f.Label3, false);

  f.Panel1.Create(f, 0, 100, 393, 118);
  MakeFirstField(f);
  f.Label5.Create(f.Panel1, "Reenter the password for verification", 18, 46, 0, 0);
  MakePasswordField(f.MaskEdit2, f.Panel1, 44);
  f.Fields.Add(f.MaskEdit2);
  f.Fields.SubmitOnClick(
      f.MaskEdit2, [&f] { return VerificationTyped(f.MaskEdit1, f.MaskEdit2); }, [&f] { f.Submit_ButtonClick(); });
  f.OnePwdList_CheckBox.Create(f.Panel1, "One password for a file list", 18, 74, 220, 17);
  f.SavePwd_CheckBox.Create(f.Panel1, "Save password on disk", 18, 94, 220, 17);
  f.OnePwdList_CheckBox.on_click([&f] { f.OnePwdList_CheckBoxClick(); });
  f.SavePwd_CheckBox.on_click([&f] { f.SavePwd_CheckBoxClick(); });

  FinishDialog(f, 226, [&f] { f.Submit_ButtonClick(); }, [&f] { f.FormActivate(); });
}

int TEncrypt::PromptToEncrypt(const std::string& name) {
  if (!CurPwd || !DirCryptor || !Handle()) return IDCANCEL;
  // Only these three methods write files; the main window shows DES for
  // any other number.
  DefaultMethod = state::UsableMethod(DefaultMethod);
  if (SkipPrompt(EncryptMaxLen(DefaultMethod))) return IDOK;
  ShowFileName(*this, name);
  const int result = Ask(*this, state::MethodName(DefaultMethod), EncryptHint(DefaultMethod));
  if (result != IDOK) return result;
  if (PrgState) PrgState->SavePwd = SavePwd_CheckBox.IsChecked();
  EnableExpireButton();
  return IDOK;
}

void TEncrypt::EncryptResize() { Resize(*this); }

void TEncrypt::FormActivate() {
  EncryptResize();
  SetOnePerListBox(*this);
  const bool store = PwdTable && PwdTable->Master.Store;
  SavePwd_CheckBox.Enable(store);
  SavePwd_CheckBox.SetChecked(store);
  MaskEdit1.Focus();
  Fields.Clear();
}

void TEncrypt::Submit_ButtonClick() {
  // Enter in the first field moves on to the verification.
  if (MovedOn(MaskEdit1, MaskEdit2)) return;
  const SecureText pwd = PasswordOf(MaskEdit1);
  if (!CheckPassword(*this, pwd, EncryptMaxLen(DefaultMethod))) return;
  if (pwd != PasswordOf(MaskEdit2)) return Fields.Error(VerifyFailedText, MaskEdit2);
  SetModalResult(IDOK);
}

void TEncrypt::OnePwdList_CheckBoxClick() { ReturnFocus(OnePwdList_CheckBox, MaskEdit1); }
void TEncrypt::SavePwd_CheckBoxClick() { ReturnFocus(SavePwd_CheckBox, MaskEdit1); }

// ---- The decryption dialog ----

void BuildDecrypt(TDecrypt& f) {
  MakeDialog(f, "Decryption procedure", 218);
  MakeHeading(f, "Please enter a valid password for the file", "Encrypted by: ", f.Label5, true);

  f.Panel1.Create(f, 0, 100, 393, 76);
  MakeFirstField(f);
  f.Fields.SubmitOnClick(
      f.MaskEdit1, [&f] { return f.MaskEdit1.GetTextLength() >= kMinLen; }, [&f] { f.Submit_ButtonClick(); });
  f.OnePwdList_CheckBox.Create(f.Panel1, "One password for a file list", 18, 46, 220, 17);
  f.OnePwdList_CheckBox.on_click([&f] { f.OnePwdList_CheckBoxClick(); });

  FinishDialog(f, 184, [&f] { f.Submit_ButtonClick(); }, [&f] { f.FormActivate(); });
}

int TDecrypt::PromptToDecrypt(const std::string& name) {
  if (!CurPwd || !DirCryptor || !Handle()) return IDCANCEL;
  if (SkipPrompt(kDecryptMaxLen)) return IDOK;
  ShowFileName(*this, name);
  const std::string file = state::CaptionPath(name, state::TFileList::Crypted, ShowCry);
  const std::string method = state::ReadFileMethod(state::JoinPath(DirCryptor->Dir, file));
  const int result = Ask(*this, method, DecryptHint(method));
  if (result != IDOK) return result;
  EnableExpireButton();
  return IDOK;
}

void TDecrypt::ResizeDecrypt() { Resize(*this); }

void TDecrypt::FormActivate() {
  ResizeDecrypt();
  SetOnePerListBox(*this);
  MaskEdit1.Focus();
  Fields.Clear();
}

void TDecrypt::Submit_ButtonClick() {
  // Any method's password may be up to the longest key: the hint only
  // tells what the method uses.
  if (!CheckPassword(*this, PasswordOf(MaskEdit1), kDecryptMaxLen)) return;
  SetModalResult(IDOK);
}

void TDecrypt::OnePwdList_CheckBoxClick() { ReturnFocus(OnePwdList_CheckBox, MaskEdit1); }

}  // namespace kel::keldara
