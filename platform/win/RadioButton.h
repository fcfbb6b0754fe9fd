// A radio button that selects itself when clicked (BS_AUTORADIOBUTTON) and
// clears the other buttons of its group: the buttons of one parent from a
// group's first button up to the next first button. It is at least as
// wide as its mark and caption need in its own font.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class RadioButton : public Control {
 public:
  // first starts a group, and the group is reached with Tab through it.
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h, bool first = false) {
    if (!CreateChild(parent, "BUTTON", caption, BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), 0, x, y,
                     w, h))
      return false;
    GrowToCaption();
    return true;
  }
  void SetCaption(const std::string& caption) {
    SetText(caption);
    GrowToCaption();
  }
  // A new font is measured again.
  void SetFont(HFONT f) {
    Window::SetFont(f);
    GrowToCaption();
  }
  // The user selected the button (BN_CLICKED); SetChecked does not report.
  void on_click(std::function<void()> fn) { on_notify(BN_CLICKED, std::move(fn)); }
  // Sets this button only; the others of the group keep their state.
  void SetChecked(bool on) { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
  bool IsChecked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
  // Clicks the button as the mouse would: it is selected, the group cleared.
  void Click() { Send(BM_CLICK); }
};

}  // namespace kel::win
