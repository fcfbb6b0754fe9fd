// A status bar (STATUSCLASSNAME) of panels, without a size grip. It keeps
// the size and place it is given (it may sit in a rebar band).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/win/Control.h"

namespace kel::win {

class StatusBar : public Control {
 public:
  static constexpr DWORD kDefaultStyle = CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;

  bool Create(Form& parent, int x, int y, int w, int h, DWORD style = kDefaultStyle);

  // Panels of the given widths, left to right (SB_SETPARTS takes their
  // right edges); a last width of ToRightEdge runs to the bar's right edge.
  static constexpr int ToRightEdge = -1;
  bool SetParts(const std::vector<int>& widths);
  // The width a panel needs to show text whole in the bar's font: the text
  // and, on either side, the panel's sunken edge and the bar's inset.
  int PartWidthFor(const std::string& text) const;
  // The right edges of the panels.
  std::vector<int> GetParts() const;
  bool SetPartText(int part, const std::string& text) {
    return Send(SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str())) != 0;
  }
  std::string GetPartText(int part) const;
};

}  // namespace kel::win
