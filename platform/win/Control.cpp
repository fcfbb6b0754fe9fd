#include "platform/win/Control.h"

#include "platform/win/Form.h"
#include "platform/win/PopupMenu.h"

namespace kel::win {
namespace {

// The wrapper is found through a property of its window: a window of a
// system class that is no control of ours (a list view's header, a panel)
// has none, whatever it keeps in its user data.
const char kWrapperProp[] = "KelControl";

}  // namespace

Control::~Control() {
  if (h_ && IsWindow(h_) && FromHandle(h_) == this) RemovePropA(h_, kWrapperProp);
}

Control* Control::FromHandle(HWND h) {
  if (!h) return nullptr;
  return static_cast<Control*>(GetPropA(h, kWrapperProp));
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

bool Control::ShowPopupMenu(const POINT* at) {
  if (!popup_) return false;
  POINT p = at ? *at : ContextPoint();
  if (at) ContextClick(p);
  return popup_->Popup(p.x, p.y);
}

POINT Control::ContextPoint() const {
  POINT p{4, 4};
  ClientToScreen(h_, &p);
  return p;
}

bool Control::CreateChild(Form& parent, const char* className, const std::string& text,
                          DWORD style, DWORD exStyle, int x, int y, int w, int h) {
  parent_ = &parent;
  h_ = CreateWindowExA(exStyle, className, text.c_str(), style | WS_CHILD | WS_VISIBLE, x, y, w, h,
                       parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.NextControlId())),
                       GetModuleHandleA(nullptr), nullptr);
  if (!h_) return false;
  SetPropA(h_, kWrapperProp, this);
  if (parent.GetFont()) SetFont(parent.GetFont());
  return true;
}

}  // namespace kel::win
