#include "platform/win/Control.h"

#include "platform/win/Form.h"

namespace kel::win {

Control::~Control() {
  if (h_ && IsWindow(h_) && FromHandle(h_) == this) SetWindowLongPtrA(h_, GWLP_USERDATA, 0);
}

Control* Control::FromHandle(HWND h) {
  if (!h) return nullptr;
  return reinterpret_cast<Control*>(GetWindowLongPtrA(h, GWLP_USERDATA));
}

bool Control::Notify(WORD code) {
  auto it = notify_.find(code);
  if (it == notify_.end() || !it->second) return false;
  it->second();
  return true;
}

bool Control::HandleNotify(NMHDR& n, LRESULT* result) {
  auto it = wmNotify_.find(n.code);
  if (it == wmNotify_.end() || !it->second) return false;
  *result = it->second(n);
  return true;
}

void Control::SetColor(COLORREF c) {
  color_ = c;
  brush_ = MakeBrush(c);
  if (h_) Invalidate();
}

void Control::SetTextColor(COLORREF c) {
  textColor_ = c;
  if (h_) Invalidate();
}

bool Control::CreateChild(Form& parent, const char* className, const std::string& text,
                          DWORD style, DWORD exStyle, int x, int y, int w, int h) {
  parent_ = &parent;
  h_ = CreateWindowExA(exStyle, className, text.c_str(), style | WS_CHILD | WS_VISIBLE, x, y, w, h,
                       parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.NextControlId())),
                       GetModuleHandleA(nullptr), nullptr);
  if (!h_) return false;
  SetWindowLongPtrA(h_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (parent.GetFont()) SetFont(parent.GetFont());
  return true;
}

}  // namespace kel::win
