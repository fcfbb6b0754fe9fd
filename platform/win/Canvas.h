// Drawing on a bitmap: a memory DC with the bitmap and the current pen
// selected, the pen position kept by GDI.
#pragma once
#include <functional>

#include "platform/win/Gdi.h"

namespace kel::win {

class Canvas {
 public:
  // A canvas over a new white bitmap of w x h pixels.
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Handle() const { return dc_.Get(); }
  int Width() const { return w_; }
  int Height() const { return h_; }

  void SetPenColor(COLORREF c);
  void MoveTo(int x, int y) { MoveToEx(dc_.Get(), x, y, nullptr); }
  // A line from the pen position to (x, y), the end point itself not drawn.
  void LineTo(int x, int y);
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(dc_.Get(), x, y); }

  // Runs after every drawing operation (the owner repaints).
  void on_change(std::function<void()> fn) { onChange_ = std::move(fn); }

 private:
  MemoryDC dc_;
  Bitmap bitmap_;
  Pen pen_;
  HGDIOBJ oldBitmap_ = nullptr;
  HGDIOBJ oldPen_ = nullptr;
  int w_, h_;
  std::function<void()> onChange_;
};

}  // namespace kel::win
