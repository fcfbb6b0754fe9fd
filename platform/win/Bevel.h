// An etched horizontal line (a separator).
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class Bevel : public Control {
 public:
  bool Create(Form& parent, int x, int y, int w, int h = 2) {
    if (!CreateChild(parent, "STATIC", "", SS_ETCHEDHORZ, 0, x, y, w, h)) return false;
    // Some systems widen an etched line by its edges when it is made.
    Move(x, y, w, h);
    return true;
  }
};

}  // namespace kel::win
