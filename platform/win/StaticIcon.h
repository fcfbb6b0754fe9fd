// A picture of an icon (a STATIC of style SS_ICON), such as the system's
// error sign beside a message.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class StaticIcon : public Control {
 public:
  bool Create(Form& parent, HICON icon, int x, int y) {
    if (!CreateChild(parent, "STATIC", "", SS_ICON, 0, x, y, 32, 32)) return false;
    SetIcon(icon);
    return true;
  }
  void SetIcon(HICON icon) { Send(STM_SETICON, reinterpret_cast<WPARAM>(icon)); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(Send(STM_GETICON)); }
};

}  // namespace kel::win
