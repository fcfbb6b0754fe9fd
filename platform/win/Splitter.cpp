/*
 * Registers one window class and routes its messages to the Splitter found for the handle. A
 * left-button press captures the mouse and records the grab point. Each move during the drag calls
 * Drag, which resizes the left pane, moves the bar and resizes the right pane so the three stay
 * adjacent. Release or lost capture ends the drag, and onMoved_ runs only if something moved.
 */
#include "platform/win/Splitter.h"

#include <windowsx.h>

#include <algorithm>

namespace kel::win {
namespace {

const char kClassName[] = "KelSplitter";

// Where w lies in its parent's client area.
RECT PlaceInParent(const Window& w) {
  RECT r = w.GetWindowRect();
  MapWindowPoints(nullptr, GetParent(w.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

bool Splitter::Create(Form& parent, int x, int y, int w, int h) {
  // The static local registers the class on the first Create only; if registration fails (atom 0),
  // every later Create fails.
  static const ATOM atom = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Splitter::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEWE));
    wc.lpszClassName = kClassName;
    return RegisterClassExA(&wc);
  }();
  return atom && CreateChild(parent, kClassName, "", 0, 0, x, y, w, h);
}

LRESULT CALLBACK Splitter::Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* s = static_cast<Splitter*>(Control::FromHandle(h));
  // Messages that arrive before the wrapper is known go to the default procedure.
  if (!s) return DefWindowProcA(h, msg, w, l);
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r = s->GetClientRect();
      FillRect(reinterpret_cast<HDC>(w), &r,
               s->HasColor() ? s->ColorBrush() : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_LBUTTONDOWN:
      SetCapture(h);
      // x is in the bar's client coordinates. The bar moves with the mouse, so later x values stay
      // measured from the grab point.
      s->grabX_ = GET_X_LPARAM(l);
      s->dragging_ = true;
      s->moved_ = false;
      return 0;
    case WM_MOUSEMOVE:
      if (s->dragging_) s->Drag(GET_X_LPARAM(l));
      return 0;
    case WM_LBUTTONUP:
    // Losing the capture to another window ends the drag too. ReleaseCapture is needed only on
    // button up, since after WM_CAPTURECHANGED the capture is already gone.
    case WM_CAPTURECHANGED:
      if (s->dragging_) {
        s->dragging_ = false;
        if (msg == WM_LBUTTONUP) ReleaseCapture();
        if (s->moved_ && s->onMoved_) s->onMoved_();
        s->moved_ = false;
      }
      return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

void Splitter::Drag(int x) {
  RECT me = PlaceInParent(*this);
  int width = me.right - me.left;
  int shift = x - grabX_;
  if (shift == 0 || !left_ || !right_) return;
  RECT lr = PlaceInParent(*left_), rr = PlaceInParent(*right_);
  // The new left edge of the bar, keeping both sides at least minSize_ wide.
  int lo = lr.left + minSize_, hi = rr.right - minSize_ - width;
  // Example: left pane 0..200, bar 4 wide at 200, right pane ending at 500, minimum 30. Then lo is
  // 30 and hi is 466, so a shift of +300 is clamped to 466. When hi is below lo, the bar stays
  // put.
  int newX = hi < lo ? me.left : std::clamp(static_cast<int>(me.left + shift), lo, hi);
  if (newX == me.left) return;
  left_->Move(lr.left, lr.top, newX - lr.left, lr.bottom - lr.top);
  Move(newX, me.top, width, me.bottom - me.top);
  right_->Move(newX + width, rr.top, rr.right - newX - width, rr.bottom - rr.top);
  moved_ = true;
}

}  // namespace kel::win
