/*
 * Sets up a white w x h bitmap in a memory DC with a black pen selected. Only LineTo draws, and
 * each line it draws is reported to the owner through on_change.
 */
#include "platform/win/Canvas.h"

namespace kel::win {

Canvas::Canvas(int w, int h) : w_(w), h_(h) {
  {
    ClientDC screen(nullptr);
    bitmap_.Reset(CreateCompatibleBitmap(screen.Get(), w, h));
  }
  oldBitmap_ = SelectObject(dc_.Get(), bitmap_.Get());
  RECT r{0, 0, w, h};
  FillRect(dc_.Get(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  pen_ = MakePen(RGB(0, 0, 0));
  oldPen_ = SelectObject(dc_.Get(), pen_.Get());
}

Canvas::~Canvas() {
  // The pen and bitmap members are destroyed before the DC, so the DC's original objects are
  // selected back first.
  SelectObject(dc_.Get(), oldPen_);
  SelectObject(dc_.Get(), oldBitmap_);
}

void Canvas::SetPenColor(COLORREF c) {
  Pen next = MakePen(c);
  SelectObject(dc_.Get(), next.Get());
  pen_ = std::move(next);  // the old pen is no longer selected when it is deleted
}

void Canvas::LineTo(int x, int y) {
  ::LineTo(dc_.Get(), x, y);
  if (onChange_) onChange_();
}

}  // namespace kel::win
