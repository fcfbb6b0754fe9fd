// A whole number in an edit field with an up-down control beside it. The
// value is the field's text: a text that is no whole number reads as 0, and
// numbers outside the range read as the nearest end.
#pragma once
#include <cstdlib>
#include <string>

#include "platform/win/Edit.h"
#include "platform/win/UpDown.h"

namespace kel::win {

class SpinEdit {
 public:
  // w is the width of the field and its arrows together.
  bool Create(Form& parent, int x, int y, int w, int h, int low, int high) {
    low_ = low;
    high_ = high;
    if (!edit_.Create(parent, "0", x, y, w - 16, h, ES_LEFT | ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP)) return false;
    if (!arrows_.Create(parent, edit_)) return false;
    arrows_.SetRange(low, high);
    return true;
  }
  void SetValue(int v) { edit_.SetText(std::to_string(Clamp(v))); }
  int Value() const {
    const std::string t = edit_.GetText();
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || end == t.c_str() || *end != '\0') return Clamp(0);
    return Clamp(v < low_ ? low_ : v > high_ ? high_ : static_cast<int>(v));
  }
  int Low() const { return low_; }
  int High() const { return high_; }
  Edit& Field() { return edit_; }
  UpDown& Arrows() { return arrows_; }

 private:
  int Clamp(int v) const { return v < low_ ? low_ : v > high_ ? high_ : v; }
  Edit edit_;
  UpDown arrows_;
  int low_ = 0, high_ = 0;
};

}  // namespace kel::win
