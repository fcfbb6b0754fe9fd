#include "platform/win/Application.h"

namespace kel::win {

void Application::Dispatch(MSG& m) {
  HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
  if (root && Form::FromHandle(root) && IsDialogMessageA(root, &m)) return;
  TranslateMessage(&m);
  DispatchMessageA(&m);
}

int Application::Run() {
  if (main_) main_->ShowNormal();
  MSG m;
  BOOL r;
  while ((r = GetMessageA(&m, nullptr, 0, 0)) > 0) Dispatch(m);
  terminated_ = true;
  return r == 0 ? static_cast<int>(m.wParam) : 0;
}

void Application::ProcessMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      terminated_ = true;
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    Dispatch(m);
  }
}

}  // namespace kel::win
