// A container of controls framed by an etched line, with a caption on the
// frame's top edge or without one: it has the form's colour and font,
// routes its controls' messages as a form does and paints its pictures
// inside the frame.
#pragma once
#include "platform/win/Form.h"

namespace kel::win {

class GroupBox : public Form {
 public:
  bool Create(Form& parent, int x, int y, int w, int h) { return Create(parent, "", x, y, w, h); }
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h) {
    caption_ = caption;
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
      if (!caption_.empty()) DrawCaption(ps.Get());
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

 const std::string& Caption() const { return caption_; }

 private:
  // The caption interrupts the frame a little right of its corner.
  void DrawCaption(HDC dc) const {
    SelectObjectScope font(dc, GetFont());
    SetBkColor(dc, GetColor());
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkMode(dc, OPAQUE);
    RECT t{8, 0, 0, 0};
    DrawTextA(dc, caption_.c_str(), -1, &t, DT_CALCRECT | DT_SINGLELINE);
    t.left -= 2;
    t.right += 2;
    DrawTextA(dc, caption_.c_str(), -1, &t, DT_SINGLELINE | DT_CENTER);
  }

  std::string caption_;
  // The frame runs where a caption's middle would be.
  int FrameTop(HDC dc) const {
    SelectObjectScope font(dc, GetFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return tm.tmHeight / 2 - 1;
  }
};

}  // namespace kel::win
