// Base of every window wrapper: a borrowed HWND and the messages that all
// windows understand. Destroying the wrapper does not destroy the window.
#pragma once
#include <windows.h>

#include <string>

namespace kel::win {

// One window message, as handed to bound handlers.
struct Params {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class Window {
 public:
  Window() = default;
  explicit Window(HWND h) : h_(h) {}
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return SendMessageA(h_, msg, w, l); }
  bool Post(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return PostMessageA(h_, msg, w, l) != 0; }

  int GetTextLength() const { return GetWindowTextLengthA(h_); }
  std::string GetText() const;
  void SetText(const std::string& text) { SetWindowTextA(h_, text.c_str()); }

  void Show(int cmd = SW_SHOW) { ShowWindow(h_, cmd); }
  void Hide() { ShowWindow(h_, SW_HIDE); }
  bool IsVisible() const { return IsWindowVisible(h_) != 0; }
  void Enable(bool on) { EnableWindow(h_, on ? TRUE : FALSE); }
  bool IsEnabled() const { return IsWindowEnabled(h_) != 0; }
  void Focus() { ::SetFocus(h_); }
  void BringToFront() { SetForegroundWindow(h_); BringWindowToTop(h_); }

  void Move(int x, int y, int w, int h) { MoveWindow(h_, x, y, w, h, TRUE); }
  RECT GetClientRect() const;
  RECT GetWindowRect() const;
  // The window's outer rectangle in its parent's client area (the screen's
  // for a top-level window), and its outer size.
  RECT Place() const;
  int Width() const;
  int Height() const;
  // One edge or size changed, the rest kept; sizes below 0 are 0.
  void SetWidth(int w);
  void SetHeight(int h);
  void SetTop(int y);
  void SetFont(HFONT f) { Send(WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE); }
  void Invalidate(const RECT* r = nullptr) { InvalidateRect(h_, r, TRUE); }
  void Update() { UpdateWindow(h_); }
  void Destroy();

  LONG_PTR GetStyle() const { return GetWindowLongPtrA(h_, GWL_STYLE); }
  void SetStyle(LONG_PTR s) { SetWindowLongPtrA(h_, GWL_STYLE, s); }
  int GetId() const { return static_cast<int>(GetWindowLongPtrA(h_, GWLP_ID)); }
  void SetId(int id) { SetWindowLongPtrA(h_, GWLP_ID, id); }

 protected:
  HWND h_ = nullptr;
};

}  // namespace kel::win
