// The main window's password expiry (two one-second counts and their
// expire-now buttons) and the choice of the default method.
#include "shell/Keldara.h"
#include "shell/Unit1.h"

namespace kel::keldara {

namespace {

// Shown in the status line after every method switch.
const char* const MethodChangeText =
    "Since your default encryption method has changed, you will be prompted to assign a new password.";

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

}  // namespace

// Only marks the session password expired and stops its count. The password itself stays in
// CurPwd.
void TMainWin::SetPwdExpired() {
  if (CurPwd) CurPwd->Expired = true;
  PwdTimer.SetEnabled(false);
  ToolBar1.EnableButton(idPwdExpire_Button, false);
}

void TMainWin::PwdTimerTimer() {
  if (!CurPwd) return;
  ++CurPwd->Seconds;
  // The limit is read on every tick, so lowered minutes count at once.
  if (CurPwd->Seconds > CurPwd->ExpTime * 60) SetPwdExpired();
}

void TMainWin::SetMasterPwdExpired() {
  MasterPwd_Timer.SetEnabled(false);
  if (PwdTable) PwdTable->Master.Expired = true;
  ToolBar1.EnableButton(idMasterPwdExpire_Button, false);
}

void TMainWin::MasterPwd_TimerTimer() {
  if (!PwdTable) return;
  TQJ_MasterPass& m = PwdTable->Master;
  ++m.Seconds;
  // Example: ExpTime 5 expires the master password on the 300th tick, since equality already
  // counts.
  if (m.Seconds >= m.ExpTime * 60) SetMasterPwdExpired();
}

// Each setter puts one button down with a blue caption and the other two up in black. It then
// calls NotifyOfMethodChange, so every switch expires the session password.
void TMainWin::SetDES() {
  DefaultMethod = emDES;
  DES_Button.SetCaptionColor(kBlue);
  DES_Button.SetDown(true);
  TDES_Button.SetCaptionColor(kBlack);
  TDES_Button.SetDown(false);
  IDEA_Button.SetCaptionColor(kBlack);
  IDEA_Button.SetDown(false);
  NotifyOfMethodChange();
}

void TMainWin::SetIDEA() {
  DefaultMethod = emIDEA;
  DES_Button.SetCaptionColor(kBlack);
  DES_Button.SetDown(false);
  TDES_Button.SetCaptionColor(kBlack);
  TDES_Button.SetDown(false);
  IDEA_Button.SetCaptionColor(kBlue);
  IDEA_Button.SetDown(true);
  NotifyOfMethodChange();
}

void TMainWin::SetTripleDES() {
  DefaultMethod = emTripleDES;
  DES_Button.SetCaptionColor(kBlack);
  DES_Button.SetDown(false);
  TDES_Button.SetCaptionColor(kBlue);
  TDES_Button.SetDown(true);
  IDEA_Button.SetCaptionColor(kBlack);
  IDEA_Button.SetDown(false);
  NotifyOfMethodChange();
}

void TMainWin::NotifyOfMethodChange() {
  SetPwdExpired();
  UpdateStatus(MethodChangeText);
}

// Re-applies the stored method through its setter, which also expires the session password and
// posts the note. An unknown method leaves the buttons as they are. Each button then gets the
// panel's height and keeps its width.
void TMainWin::SetButtonsInStatus() {
  switch (DefaultMethod) {
    case emIDEA: SetIDEA(); break;
    case emDES: SetDES(); break;
    case emTripleDES: SetTripleDES(); break;
    default: break;
  }
  RECT panel = Method_Panel.GetWindowRect();
  const int h = panel.bottom - panel.top;
  for (kel::win::SpeedButton* b : {&DES_Button, &IDEA_Button, &TDES_Button}) {
    RECT r = b->GetWindowRect();
    SetWindowPos(b->Handle(), nullptr, 0, 0, r.right - r.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The lambdas capture f by reference, so f must outlive its timers and buttons.
void BindMethods(TMainWin& f) {
  f.PwdTimer.on_timer([&f] { f.PwdTimerTimer(); });
  f.MasterPwd_Timer.on_timer([&f] { f.MasterPwd_TimerTimer(); });
  f.ToolBar1.on_click(idPwdExpire_Button, [&f] { f.PwdExpire_ButtonClick(); });
  f.ToolBar1.on_click(idMasterPwdExpire_Button, [&f] { f.MasterPwdExpire_ButtonClick(); });
  f.ToolBar1.on_click(idStopProcess_Button, [&f] { f.Button1Click(); });
  f.DES_Button.on_click([&f] { f.SpeedButton1Click(); });
  f.TDES_Button.on_click([&f] { f.SpeedButton2Click(); });
  f.IDEA_Button.on_click([&f] { f.SpeedButton3Click(); });
}

}  // namespace kel::keldara
