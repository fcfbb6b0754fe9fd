// The main window's password expiry (two one-second counts and their
// expire-now buttons) and the choice of the default method.
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowSelectionRun.h"

namespace kel::keldara {

const char* const MethodChangeText =
    "Since your default encryption method has changed, you will be prompted to assign a new password.";

namespace {

// The chosen method's caption is drawn in blue, the other two in black.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

}  // namespace

// The timer stops and the expire button greys out even with no current password; only then is the
// password marked expired and passed to EndExpiredUnlessWorking.
void TMainWin::SetPwdExpired() {
  PwdTimer.SetEnabled(false);
  ToolBar1.EnableButton(idPwdExpire_Button, false);
  if (!CurPwd) return;
  CurPwd->Expired = true;
  EndExpiredUnlessWorking(*CurPwd);
}

// With ExpTime 5 the count first exceeds 300 on tick 301, and the password expires then.
void TMainWin::PwdTimerTimer() {
  if (!CurPwd) return;
  ++CurPwd->Seconds;
  // The limit is read on every tick, so lowered minutes count at once.
  if (CurPwd->Seconds > CurPwd->ExpTime * 60) SetPwdExpired();
}

void TMainWin::SetMasterPwdExpired() {
  MasterPwd_Timer.SetEnabled(false);
  ToolBar1.EnableButton(idMasterPwdExpire_Button, false);
  if (!PwdTable) return;
  PwdTable->Master.Expired = true;
  EndExpiredUnlessWorking(PwdTable->Master);
}

void TMainWin::MasterPwd_TimerTimer() {
  if (!PwdTable) return;
  TQJ_MasterPass& m = PwdTable->Master;
  ++m.Seconds;
  // Here reaching the limit is enough: with ExpTime 5 the master password expires on tick 300, one
  // tick before the current password would.
  if (m.Seconds >= m.ExpTime * 60) SetMasterPwdExpired();
}

// Only the button whose method matches is pressed; a method none of the three carries leaves all
// of them up, and the current password is expired in every case.
void TMainWin::ChooseMethod(std::int32_t method) {
  DefaultMethod = method;
  struct MethodButton {
    kel::win::SpeedButton& button;
    std::int32_t method;
  };
  const MethodButton buttons[] = {{DES_Button, emDES}, {TDES_Button, emTripleDES}, {IDEA_Button, emIDEA}};
  for (const MethodButton& b : buttons) {
    b.button.SetCaptionColor(b.method == method ? kBlue : kBlack);
    b.button.SetDown(b.method == method);
  }
  NotifyOfMethodChange();
}

void TMainWin::SetDES() { ChooseMethod(emDES); }
void TMainWin::SetIDEA() { ChooseMethod(emIDEA); }
void TMainWin::SetTripleDES() { ChooseMethod(emTripleDES); }

void TMainWin::NotifyOfMethodChange() {
  SetPwdExpired();
  UpdateStatus(MethodChangeText);
}

void TMainWin::SetButtonsInStatus() {
  // Going through the setters means restoring the buttons also expires the current password and
  // shows the method-change text; any other value leaves the buttons as they are.
  switch (DefaultMethod) {
    case emIDEA: SetIDEA(); break;
    case emDES: SetDES(); break;
    case emTripleDES: SetTripleDES(); break;
    default: break;
  }
  for (kel::win::SpeedButton* b : {&DES_Button, &IDEA_Button, &TDES_Button}) b->SetHeight(Method_Panel.Height());
}

// The handlers hold f by reference, so f must outlive its timers and buttons.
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
