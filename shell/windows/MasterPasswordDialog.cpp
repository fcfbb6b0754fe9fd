#include "shell/windows/MasterPasswordDialog.h"

#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/PasswordDialogParts.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowFileLists.h"

namespace kel::keldara {

const char* const TooFewText = "Too few characters in password.";
const char* const TooManyText = "Too many characters in password.";
const char* const VerifyFailedText = "Verification failed.";
const char* const InvalidPwdText = "Invalid password.";

namespace {

using namespace pwdparts;

constexpr int kMaxLen = 16;

// A key lying across the picture: a ring with a hole, a shaft and two bits.
void DrawKey(HDC dc, COLORREF back) {
  Fill(dc, RECT{0, 0, 32, 32}, back);
  {
    Shape s(dc, kBlack, kYellow);
    Ellipse(dc, 2, 8, 17, 23);
    Rectangle(dc, 15, 13, 30, 18);
    Rectangle(dc, 22, 17, 25, 23);
    Rectangle(dc, 26, 17, 29, 25);
  }
  Shape s(dc, kOlive, back);
  Ellipse(dc, 6, 12, 11, 19);
}

void DrawPictures(TMasterPwd_Form& f) {
  const COLORREF back = f.GetColor();
  DrawKey(f.Image1.GetCanvas().Handle(), back);
  // The second picture is shown at half its size, on the form's colour.
  DrawNote(f.Image2, back);
}

}  // namespace

void BuildMasterPwd_Form(TMasterPwd_Form& f) {
  MakeDialogForm(f, "The Master password", 233);

  f.GroupBox1.Create(f, 0, 0, 393, 97);
  f.Image1.Create(f.GroupBox1, 20, 16, 32, 32);
  f.Label1.Create(f.GroupBox1, "Please enter the Master Password to access the database of file passwords.", 72, 16,
                  297, 33);
  // A fixed box the text wraps in.
  f.Label1.SetStyle((f.Label1.GetStyle() & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_LEFT);
  f.Label1.Move(72, 16, 297, 33);
  f.Image2.Create(f.GroupBox1, 36, 64, 16, 16);
  f.Label5.Create(f.GroupBox1, "Note: case of characters is meaningful", 72, 64, 300, 15);
  f.NoteFont = kel::win::MakeFontPixels("Arial", 12, true);
  f.Label5.SetFont(f.NoteFont.Get());
  f.Label5.SetTextColor(kBlack);
  f.Label5.Move(72, 64, 300, 15);
  DrawPictures(f);

  f.Panel1.Create(f, 0, 104, 393, 89);
  f.Enter_Label.Create(f.Panel1, "Enter the password ( 6 - 16 symbols )", 18, 12, 0, 0);
  MakePasswordField(f.MaskEdit1, f.Panel1, 10);
  f.Label2.Create(f.Panel1, "Reenter the password for verification", 18, 46, 0, 0);
  MakePasswordField(f.MaskEdit2, f.Panel1, 44);
  f.Fields.Add(f.MaskEdit1);
  f.Fields.Add(f.MaskEdit2);
  f.Fields.SubmitOnClick(
      f.MaskEdit2, [&f] { return VerificationTyped(f.MaskEdit1, f.MaskEdit2); }, [&f] { f.Submit_ButtonClick(); });

  f.Submit_Button.Create(f, "Submit", 8, 200, 100, 25);
  f.SubmitLater_Button.Create(f, "Do not use now", 115, 200, 100, 25);
  f.NotUse_Button.Create(f, "Do not use at all", 224, 200, 100, 25);
  // Enter finds the default button by its id, searching the panels'
  // controls too, whose ids repeat the form's: IDOK is taken by none.
  f.Submit_Button.SetId(IDOK);
  f.SetDefaultButton(f.Submit_Button);
  f.SetCancelButton(f.SubmitLater_Button);
  f.SetTabOrder({&f.Panel1, &f.GroupBox1, &f.Submit_Button, &f.SubmitLater_Button, &f.NotUse_Button});

  f.Submit_Button.on_click([&f] { f.Submit_ButtonClick(); });
  f.SubmitLater_Button.on_click([&f] { f.SetModalResult(IDCANCEL); });
  f.NotUse_Button.on_click([&f] {
    f.NotUse_ButtonClick();
    f.SetModalResult(IDCANCEL);
  });
  // The group box is aligned to the top: it takes the client width.
  KeepClientWidth(f, f.GroupBox1);
  ResetOncePerShowing(f, f.FreshShowing, [&f] { f.FormActivate(); });
}

void ResizeMasterPwd() {
  TMasterPwd_Form& f = MasterPwd_Form;
  const RECT edit = PlaceOf(f.MaskEdit1);
  const RECT submit = PlaceOf(f.Submit_Button);
  SetWindowPos(f.Handle(), nullptr, 0, 0, edit.right + 60, submit.bottom + 35,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT group = PlaceOf(f.GroupBox1);
  const RECT panel = PlaceOf(f.Panel1);
  f.Panel1.Move(panel.left, panel.top, group.right - group.left, panel.bottom - panel.top);
}

void TMasterPwd_Form::FormActivate() {
  ResizeMasterPwd();
  Fields.Clear();
  MaskEdit1.Focus();
}

void TMasterPwd_Form::Submit_ButtonClick() {
  if (MovedOn(MaskEdit1, MaskEdit2)) return;
  const SecureText pwd = PasswordOf(MaskEdit1);
  const auto n = static_cast<int>(pwd.size());
  if (n < kMinLen) return Fields.Error(TooFewText, MaskEdit1);
  if (n > kMaxLen) return Fields.Error(TooManyText, MaskEdit1);
  if (pwd != PasswordOf(MaskEdit2)) return Fields.Error(VerifyFailedText, MaskEdit2);
  if (!PwdTable) return;
  // The test reads the master password from where it is kept.
  PwdTable->Master.SetPassword(pwd.data(), n);
  // Only a key check that fails refuses the password: with no file yet it
  // becomes the key of the first save; a database that cannot be read is
  // said by the test. A password refused or not tested is kept nowhere.
  switch (PwdTable->TestMaster()) {
    case TQJ_PwdTable::MasterTest::refused:
      PwdTable->Master.ClearPassword();
      return Fields.Error(InvalidPwdText, MaskEdit1);
    case TQJ_PwdTable::MasterTest::busy:
      PwdTable->Master.ClearPassword();
      return;
    case TQJ_PwdTable::MasterTest::taken:
      break;
  }
  SetModalResult(IDOK);
}

void TMasterPwd_Form::NotUse_ButtonClick() {
  if (PwdTable) PwdTable->Master.Store = false;
  if (PrgState) PrgState->SavePwd = false;
}

void FillChars(char* buffer, char c) {
  if (!buffer) return;
  for (char* p = buffer; *p; ++p) *p = c;
}

void PromptMasterPassword(TQJ_MasterPass& master) {
  (void)master;  // the program-wide master password is the one asked for
  TMasterPwd_Form& f = MasterPwd_Form;
  // One prompt at a time: a second one from a handler the first lets run
  // would share its fields and its modal result.
  if (!PwdTable || !f.Handle() || f.IsVisible()) return;
  f.Fields.Clear();
  int result;
  {
    const ListsPaintFreely painting;
    result = f.ShowModal();
  }
  // The accepted password is in Master by now; the fields keep nothing.
  f.Fields.Clear();
  TQJ_MasterPass& m = PwdTable->Master;
  if (result != IDOK) {
    m.Valid = false;
    m.ClearPassword();
    return;
  }
  m.Valid = true;
  if (!m.Expires) return;
  m.Expired = false;
  if (m.ExpTime > 0) {
    m.Seconds = 0;
    if (!MainWin.MasterPwd_Timer.IsEnabled()) MainWin.MasterPwd_Timer.SetEnabled(true);
  }
  MainWin.ToolBar1.EnableButton(idMasterPwdExpire_Button, true);
}

void ConnectPwdTable() {
  if (!PwdTable) return;
  PwdTable->PromptMaster = [](TQJ_MasterPass& m) { PromptMasterPassword(m); };
  PwdTable->ReportError = [](const char* text) { ErrorBox(text); };
}

}  // namespace kel::keldara
