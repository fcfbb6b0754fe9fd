// A check box that ticks itself when clicked (BS_AUTOCHECKBOX).
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class CheckBox : public Control {
 public:
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h) {
    return CreateChild(parent, "BUTTON", caption, BS_AUTOCHECKBOX | WS_TABSTOP, 0, x, y, w, h);
  }
  // The user changed the tick (BN_CLICKED); setting it with SetChecked
  // does not report.
  void on_click(std::function<void()> fn) { on_notify(BN_CLICKED, std::move(fn)); }
  void SetChecked(bool on) { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
  bool IsChecked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
  // Clicks the box as the mouse would.
  void Click() { Send(BM_CLICK); }
};

}  // namespace kel::win
