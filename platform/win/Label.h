// A static text on one line, sized to its text (the given size is the size
// before the text is measured).
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class Label : public Control {
 public:
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h) {
    if (!CreateChild(parent, "STATIC", caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, x, y, w, h))
      return false;
    FitToText();
    return true;
  }
  void SetCaption(const std::string& caption) {
    SetText(caption);
    FitToText();
  }
  // A new font is measured again.
  void SetFont(HFONT f) {
    Window::SetFont(f);
    FitToText();
  }
  // Width and height of the text in the label's font.
  SIZE TextExtent() const { return ExtentOf(GetText()); }

 private:
  void FitToText() {
    SIZE s = TextExtent();
    SetWindowPos(h_, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

}  // namespace kel::win
