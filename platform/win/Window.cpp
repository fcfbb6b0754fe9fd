#include "platform/win/Window.h"

namespace kel::win {

std::string Window::GetText() const {
  int n = GetWindowTextLengthA(h_);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(h_, &s[0], n + 1);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

RECT Window::GetClientRect() const {
  RECT r{};
  ::GetClientRect(h_, &r);
  return r;
}

RECT Window::GetWindowRect() const {
  RECT r{};
  ::GetWindowRect(h_, &r);
  return r;
}

void Window::Destroy() {
  if (h_) DestroyWindow(h_);
  h_ = nullptr;
}

}  // namespace kel::win
