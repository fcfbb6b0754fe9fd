/*
 * Implements the Window helpers over h_. Text is read by measuring its length and then copying it.
 * Rectangles come straight from the system. The single-edge setters read the current size or place
 * and pass SWP flags that keep everything else.
 */
#include "platform/win/Window.h"

namespace kel::win {

std::string Window::GetText() const {
  int n = GetWindowTextLengthA(h_);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(h_, &s[0], n + 1);
  // A failed read (0), or a text shorter than first measured, is trimmed to what was copied.
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

RECT Window::GetClientRect() const {
  RECT r{};
  ::GetClientRect(h_, &r);
  return r;
}

RECT Window::Place() const {
  RECT r = GetWindowRect();
  // Only child windows are mapped into the parent's client area; a top-level window keeps screen
  // coordinates.
  if (HWND parent = GetAncestor(h_, GA_PARENT); parent && (GetWindowLongPtrA(h_, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int Window::Width() const {
  RECT r = GetWindowRect();
  return r.right - r.left;
}

int Window::Height() const {
  RECT r = GetWindowRect();
  return r.bottom - r.top;
}

void Window::SetWidth(int w) {
  SetWindowPos(h_, nullptr, 0, 0, w < 0 ? 0 : w, Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetHeight(int h) {
  SetWindowPos(h_, nullptr, 0, 0, Width(), h < 0 ? 0 : h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetTop(int y) {
  // Place gives the current left in parent coordinates, so only the top changes.
  RECT r = Place();
  SetWindowPos(h_, nullptr, r.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Window::GetWindowRect() const {
  RECT r{};
  ::GetWindowRect(h_, &r);
  return r;
}

void Window::Destroy() {
  // h_ is cleared either way, so a second call does nothing.
  if (h_) DestroyWindow(h_);
  h_ = nullptr;
}

}  // namespace kel::win
