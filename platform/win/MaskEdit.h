// A single-line edit for a password: it also reports a mouse click inside
// it, and its text can be replaced without keeping the old text for undo.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "platform/win/Edit.h"

namespace kel::win {

class MaskEdit : public Edit {
 public:
  ~MaskEdit() override {
    if (h_ && IsWindow(h_)) RemoveWindowSubclass(h_, &MaskEdit::Proc, kSubclassId);
  }

  bool Create(Form& parent, int x, int y, int w, int h) {
    if (!Edit::Create(parent, "", x, y, w, h)) return false;
    return SetWindowSubclass(h_, &MaskEdit::Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  }
  // The left button pressed and released inside the field (after the
  // field took the focus).
  void on_click(std::function<void()> fn) { onClick_ = std::move(fn); }

  using Edit::ReplaceSel;
  void ReplaceSel(const std::string& s, bool canUndo) {
    Send(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(s.c_str()));
  }
  void GetSel(DWORD* start, DWORD* end) const {
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
  }
  void EmptyUndoBuffer() { Send(EM_EMPTYUNDOBUFFER); }

 private:
  static constexpr UINT_PTR kSubclassId = 1;

  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<MaskEdit*>(ref);
    if (msg == WM_LBUTTONDOWN) self->pressed_ = true;
    // The field ends its own handling of the button (and its capture) first.
    const LRESULT r = DefSubclassProc(h, msg, w, l);
    if (msg == WM_LBUTTONUP && self->pressed_) {
      self->pressed_ = false;
      RECT c;
      ::GetClientRect(h, &c);
      const POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      if (PtInRect(&c, p) && self->onClick_) self->onClick_();
    } else if (msg == WM_NCDESTROY) {
      RemoveWindowSubclass(h, &MaskEdit::Proc, kSubclassId);
      self->pressed_ = false;
    }
    return r;
  }

  std::function<void()> onClick_;
  bool pressed_ = false;
};

}  // namespace kel::win
