// A radio button that selects itself when clicked (BS_AUTORADIOBUTTON) and
// clears the other buttons of its group: the buttons of one parent from a
// group's first button up to the next first button. SetChecked sets this
// button only; a click selects it and clears the group.
#pragma once
#include "platform/win/MarkButton.h"

namespace kel::win {

class RadioButton : public MarkButton {
 public:
  // first starts a group, and the group is reached with Tab through it.
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h, bool first = false) {
    return CreateMarked(parent, caption, BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), x, y, w, h);
  }
};

}  // namespace kel::win
