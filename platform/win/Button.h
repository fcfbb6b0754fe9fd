// A push button.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class Button : public Control {
 public:
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h,
              DWORD style = BS_PUSHBUTTON | WS_TABSTOP) {
    return CreateChild(parent, "BUTTON", caption, style, 0, x, y, w, h);
  }
  void on_click(std::function<void()> fn) { on_notify(BN_CLICKED, std::move(fn)); }
  // Presses the button as a mouse click would (BN_CLICKED to its form).
  void Click() { Send(BM_CLICK); }
};

}  // namespace kel::win
