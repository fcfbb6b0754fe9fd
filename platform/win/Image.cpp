/*
 * Registers the image with its form as a graphic; it paints nothing until its canvas exists, and
 * each change of canvas, visibility or position invalidates the part of the form it covers.
 */
#include "platform/win/Image.h"

namespace kel::win {

void Image::Create(Form& parent, int x, int y, int w, int h) {
  parent_ = &parent;
  x_ = x, y_ = y, w_ = w, h_ = h;
  parent.AddGraphic(this);
}

Canvas& Image::GetCanvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<Canvas>(w_, h_);
    // Every change of the canvas invalidates the image's whole area.
    canvas_->on_change([this] { Repaint(Bounds()); });
  }
  return *canvas_;
}

void Image::Repaint(const RECT& r) {
  // This does nothing before the form has a window.
  if (parent_ && parent_->Handle()) InvalidateRect(parent_->Handle(), &r, TRUE);
}

void Image::SetVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  Repaint(Bounds());
}

void Image::SetTop(int y) {
  if (y == y_) return;
  RECT old = Bounds();
  y_ = y;
  // Both rectangles are invalidated, or the old place would keep stale pixels; e.g. moving from y
  // 10 to 40 with a height of 20 repaints rows 10 to 30 and 40 to 60.
  Repaint(old);
  Repaint(Bounds());
}

void Image::Paint(HDC dc) {
  // The canvas is copied 1:1 at the image's position.
  if (visible_ && canvas_) BitBlt(dc, x_, y_, w_, h_, canvas_->Handle(), 0, 0, SRCCOPY);
}

}  // namespace kel::win
