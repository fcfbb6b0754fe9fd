// A picture on its form, without a window of its own: it is painted by the
// form under the controls. Its canvas is made at the image's size on first
// use.
#pragma once
#include <memory>

#include "platform/win/Canvas.h"
#include "platform/win/Form.h"

namespace kel::win {

class Image : public GraphicControl {
 public:
  void Create(Form& parent, int x, int y, int w, int h);
  Canvas& GetCanvas();
  void Paint(HDC dc) override;
  RECT Bounds() const { return RECT{x_, y_, x_ + w_, y_ + h_}; }
  // A hidden image is not painted; it keeps its place and picture.
  void SetVisible(bool on);
  bool IsVisible() const { return visible_; }
  void SetTop(int y);
  int Top() const { return y_; }

 private:
  Form* parent_ = nullptr;
  void Repaint(const RECT& r);

  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  bool visible_ = true;
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace kel::win
