// A container of controls framed by an etched line, without a caption: it
// has the form's colour and font, routes its controls' messages as a form
// does and paints its pictures inside the frame.
#pragma once
#include "platform/win/Form.h"

namespace kel::win {

class GroupBox : public Form {
 public:
  bool Create(Form& parent, int x, int y, int w, int h) {
    SetColor(parent.GetColor());
    LOGFONTA lf;
    if (parent.GetFont() && GetObjectA(parent.GetFont(), sizeof lf, &lf) == sizeof lf)
      SetFont(Font(CreateFontIndirectA(&lf)));
    if (!CreateInside(parent, x, y, w, h)) return false;
    on_message(WM_PAINT, [this](Params) -> LRESULT {
      PaintScope ps(h_);
      RECT r = GetClientRect();
      r.top = FrameTop(ps.Get());
      DrawEdge(ps.Get(), &r, EDGE_ETCHED, BF_RECT);
      // The form paints its pictures on a DC it is given.
      Send(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(ps.Get()), PRF_CLIENT);
      return 0;
    });
    // The frame moves with the size: paint it anew.
    on_message(WM_SIZE, [this](Params) -> LRESULT {
      Invalidate();
      return 0;
    });
    return true;
  }

 private:
  // The frame runs where a caption's middle would be.
  int FrameTop(HDC dc) const {
    SelectObjectScope font(dc, GetFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return tm.tmHeight / 2 - 1;
  }
};

}  // namespace kel::win
