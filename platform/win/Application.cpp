#include "platform/win/Application.h"

namespace kel::win {

namespace {

bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// The keys that stand for a command of the window rather than for its
// control; true when m was one of them and is used up.
bool CommandKey(const MSG& m, Form* form, const std::function<void(int)>& help) {
  if (!m.hwnd) return false;
  const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  const bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
  if (!down && !up) return false;
  switch (m.wParam) {
    case VK_F1:
      if (!form || !form->HelpContext() || !help || ShiftDown()) return false;
      if (down) help(form->HelpContext());
      return true;
    case VK_APPS:
      break;
    case VK_F10:
      if (!ShiftDown()) return false;
      break;
    default:
      return false;
  }
  // The menu opens once, on the key going down; Windows itself would open
  // it again on the key coming up.
  if (down) SendMessageA(m.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m.hwnd), static_cast<LPARAM>(-1));
  return true;
}

}  // namespace

void Application::Dispatch(MSG& m) {
  HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
  if (CommandKey(m, root ? Form::FromHandle(root) : nullptr, help_)) return;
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
