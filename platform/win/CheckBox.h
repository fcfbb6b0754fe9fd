// A check box that ticks itself when clicked (BS_AUTOCHECKBOX).
#pragma once
#include "platform/win/MarkButton.h"

namespace kel::win {

class CheckBox : public MarkButton {
 public:
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h) {
    return CreateMarked(parent, caption, BS_AUTOCHECKBOX | WS_TABSTOP, x, y, w, h);
  }
};

}  // namespace kel::win
