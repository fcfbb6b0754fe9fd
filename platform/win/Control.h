// A child control: a window of a system class created inside a form. The
// form routes the control's notifications (WM_COMMAND codes) and colour
// requests (WM_CTLCOLOR...) back to it.
#pragma once
#include <functional>
#include <map>
#include <optional>

#include "platform/win/Gdi.h"
#include "platform/win/Window.h"

namespace kel::win {

class Form;

class Control : public Window {
 public:
  ~Control() override;

  // The wrapper of a control window made by Create, or nullptr.
  static Control* FromHandle(HWND h);

  // Binds a handler to one notification code (BN_CLICKED, LBN_SELCHANGE ...).
  void on_notify(WORD code, std::function<void()> fn) { notify_[code] = std::move(fn); }
  // Runs the handler bound to code; false when there is none.
  bool Notify(WORD code);

  // Background colour of the control; without one it takes its parent's.
  void SetColor(COLORREF c);
  bool HasColor() const { return color_.has_value(); }
  COLORREF GetColor() const { return color_.value_or(0); }
  HBRUSH ColorBrush() const { return brush_.Get(); }

  Form* Parent() const { return parent_; }

 protected:
  // Creates the control window at (x, y, w, h) in parent's client area, with
  // the parent's font; WS_CHILD | WS_VISIBLE are added to style.
  bool CreateChild(Form& parent, const char* className, const std::string& text, DWORD style,
                   DWORD exStyle, int x, int y, int w, int h);

 private:
  Form* parent_ = nullptr;
  std::map<WORD, std::function<void()>> notify_;
  std::optional<COLORREF> color_;
  Brush brush_;
};

}  // namespace kel::win
