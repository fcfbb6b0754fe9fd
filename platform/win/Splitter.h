// A thin bar between two side-by-side windows: dragging it with the mouse
// moves the border between them (the left one's width, the right one's
// left edge). Windows has no such control; this is a small window class of
// its own, with the horizontal-resize cursor.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class Splitter : public Control {
 public:
  bool Create(Form& parent, int x, int y, int w, int h);
  void SetPanes(Window* left, Window* right) { left_ = left, right_ = right; }
  // Neither side is made narrower than this.
  void SetMinSize(int px) { minSize_ = px; }
  // Runs when a drag ends with the border moved.
  void on_moved(std::function<void()> fn) { onMoved_ = std::move(fn); }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
  void Drag(int x);

  Window* left_ = nullptr;
  Window* right_ = nullptr;
  int minSize_ = 30;
  int grabX_ = 0;
  bool dragging_ = false;
  bool moved_ = false;
  std::function<void()> onMoved_;
};

}  // namespace kel::win
