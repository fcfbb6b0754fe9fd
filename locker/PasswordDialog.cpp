#include "locker/PasswordDialog.h"

#include "locker/Lock.h"
#include "locker/MainForm.h"
#include "platform/win/SecretText.h"

namespace kel::ornaby {

Tform2 form2;

void BuildForm2(Tform2& f) {
  f.Create("Password Dialog", kel::win::Form::Border::dialog, 193, 93, false, false);
  f.CenterOnScreen();
  f.Label1.Create(f, "Enter password:", 8, 9, 76, 13);
  f.edit1.Create(f, "", 8, 27, 177, 21, ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP);
  f.edit1.SetPasswordChar('*');
  f.OKBtn.Create(f, "OK", 30, 59, 75, 25);
  f.CancelBtn.Create(f, "Cancel", 110, 59, 75, 25);
  f.SetDefaultButton(f.OKBtn);
  f.SetCancelButton(f.CancelBtn);
  f.OKBtn.on_click([&f] { f.OKBtnClick(); });
  f.CancelBtn.on_click([&f] { f.CancelBtnClick(); });
  f.SetTabOrder({&f.edit1, &f.OKBtn, &f.CancelBtn});
  // However it closes (a lock, Cancel, the system menu), the field keeps
  // no password.
  f.on_message(WM_SHOWWINDOW, [&f](kel::win::Params p) -> LRESULT {
    if (!p.wParam) kel::win::WipeText(f.edit1);
    return DefWindowProcA(f.Handle(), p.msg, p.wParam, p.lParam);
  });
}

void Tform2::OKBtnClick() {
  const SecureText password = kel::win::SecretTextOf(edit1);
  if (LockChosenFile(Form1.fl1.FileName(), password, Ui()) == LockResult::locked) Hide();
}

void Tform2::CancelBtnClick() { Hide(); }

}  // namespace kel::ornaby
