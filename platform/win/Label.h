// A static text.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class Label : public Control {
 public:
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h) {
    return CreateChild(parent, "STATIC", caption, SS_LEFT | SS_NOPREFIX, 0, x, y, w, h);
  }
};

}  // namespace kel::win
