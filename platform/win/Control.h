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
class PopupMenu;

class Control : public Window {
 public:
  ~Control() override;

  // The wrapper of a control window made by Create, or nullptr.
  static Control* FromHandle(HWND h);

  // Binds a handler to one notification code (BN_CLICKED, LBN_SELCHANGE ...).
  void on_notify(WORD code, std::function<void()> fn) { notify_[code] = std::move(fn); }
  // Runs the handler bound to code; false when there is none.
  bool Notify(WORD code);
  // A WM_COMMAND from this control; id is the command (a tool button's).
  virtual bool Command(WORD code, WORD id) { (void)id; return Notify(code); }

  // Binds a handler to one WM_NOTIFY code (LVN_COLUMNCLICK, NM_DBLCLK ...);
  // its result is the message's result.
  using NotifyHandler = std::function<LRESULT(NMHDR&)>;
  void on_wm_notify(UINT code, NotifyHandler fn) { wmNotify_[code] = std::move(fn); }
  bool HandleNotify(NMHDR& n, LRESULT* result);

  // Background colour of the control; without one it takes its parent's.
  void SetColor(COLORREF c);
  bool HasColor() const { return color_.has_value(); }
  COLORREF GetColor() const { return color_.value_or(0); }
  HBRUSH ColorBrush() const { return brush_.Get(); }
  // Colour of the control's text (static, edit, list box, button).
  void SetTextColor(COLORREF c);
  bool HasTextColor() const { return textColor_.has_value(); }
  COLORREF GetTextColor() const { return textColor_.value_or(0); }

  // The menu shown for this control on a right-click, the context-menu key
  // or Shift+F10; nullptr for none. The menu stays owned by the caller.
  void SetPopupMenu(PopupMenu* menu) { popup_ = menu; }
  PopupMenu* GetPopupMenu() const { return popup_; }
  // Shows the pop-up menu at a point of the screen, or, from the keyboard
  // (at == nullptr), at ContextPoint(); false without a menu.
  bool ShowPopupMenu(const POINT* at);

  Form* Parent() const { return parent_; }

  // Repainting off (WM_SETREDRAW) while the control is changed many times;
  // turned on, the control is painted anew at the next turn of the message
  // loop.
  void SetRedraw(bool on) {
    Send(WM_SETREDRAW, on ? TRUE : FALSE);
    if (on) Invalidate();
  }

  // Width and height of text in the control's own font (WM_GETFONT), with
  // room for the last glyph, which may reach past its advance.
  SIZE ExtentOf(const std::string& text) const;

 protected:
  // Where a menu asked for from the keyboard opens, in screen coordinates:
  // near the top left corner unless the control has a better place.
  virtual POINT ContextPoint() const;
  // A right-click at a point of the screen, before the menu shows.
  virtual void ContextClick(POINT at) { (void)at; }

  // Creates the control window at (x, y, w, h) in parent's client area, with
  // the parent's font; WS_CHILD | WS_VISIBLE are added to style.
  bool CreateChild(Form& parent, const char* className, const std::string& text, DWORD style,
                   DWORD exStyle, int x, int y, int w, int h);
  // A check box or radio button made wide enough for its mark, the gap and
  // its caption in its own font; a wider one keeps its width.
  void GrowToCaption();

 private:
  Form* parent_ = nullptr;
  std::map<WORD, std::function<void()>> notify_;
  std::map<UINT, NotifyHandler> wmNotify_;
  std::optional<COLORREF> color_;
  std::optional<COLORREF> textColor_;
  Brush brush_;
  PopupMenu* popup_ = nullptr;
};

}  // namespace kel::win
