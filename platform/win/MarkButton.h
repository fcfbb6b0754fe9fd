// A button with a mark beside its caption (a check box, a radio button). It
// is at least as wide as its mark and caption need in its own font.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class MarkButton : public Control {
 public:
  void SetCaption(const std::string& caption) {
    SetText(caption);
    GrowToCaption();
  }
  // A new font is measured again.
  void SetFont(HFONT f) {
    Window::SetFont(f);
    GrowToCaption();
  }
  // The user changed the mark (BN_CLICKED); SetChecked does not report.
  void on_click(std::function<void()> fn) { on_notify(BN_CLICKED, std::move(fn)); }
  void SetChecked(bool on) { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
  bool IsChecked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
  // Clicks the button as the mouse would.
  void Click() { Send(BM_CLICK); }

 protected:
  bool CreateMarked(Form& parent, const std::string& caption, DWORD style, int x, int y, int w, int h) {
    if (!CreateChild(parent, "BUTTON", caption, style, 0, x, y, w, h)) return false;
    GrowToCaption();
    return true;
  }
};

}  // namespace kel::win
