// A top-level window: caption, border, client size, colour, font, the
// controls inside it and the handlers bound to its messages.
//
//   form.Create("Caption", Form::Border::single, 337, 222);
//   form.on_message(WM_CLOSE, [&](Params) -> LRESULT { ...; return 0; });
//
// Messages of the controls are routed to the controls' own handlers; a
// message without a bound handler goes to DefWindowProc.
#pragma once
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/Window.h"

namespace kel::win {

class Button;
class Control;

// A control that has no window of its own and paints on its form (an image).
class GraphicControl {
 public:
  virtual ~GraphicControl() = default;
  virtual void Paint(HDC dc) = 0;
};

class Form : public Window {
 public:
  enum class Border { sizeable, single, dialog };
  using Handler = std::function<LRESULT(Params)>;

  Form() = default;
  ~Form() override;

  static Form* FromHandle(HWND h);

  // Makes the (hidden) window with a client area of clientW x clientH.
  bool Create(const std::string& caption, Border border, int clientW, int clientH,
              bool minimizeBox = true, bool maximizeBox = false);

  void on_message(UINT msg, Handler fn) { handlers_[msg] = std::move(fn); }
  // The form became the active window (WM_ACTIVATE). Unless the handler
  // puts the focus into the form, it then goes back to the control that
  // last had it.
  void on_activate(std::function<void()> fn) { onActivate_ = std::move(fn); }
  // A command without a control window: a menu item or an accelerator.
  void on_command(UINT id, std::function<void()> fn) { commands_[id] = std::move(fn); }

  void SetClientSize(int w, int h);
  void CenterOnScreen();
  void SetColor(COLORREF c);
  COLORREF GetColor() const { return color_; }
  HBRUSH ColorBrush() const { return brush_.Get(); }
  void SetFont(Font font);
  HFONT GetFont() const { return font_.Get(); }
  void SetIcon(HICON icon);
  // The help topic F1 asks for while the form is active; 0 for none.
  void SetHelpContext(int context) { helpContext_ = context; }
  int HelpContext() const { return helpContext_; }

  // Tab order of the controls: the first one gets the focus.
  void SetTabOrder(std::initializer_list<Window*> order);
  // Enter presses the default button, Esc the cancel button.
  void SetDefaultButton(Button& b);
  void SetCancelButton(Button& b);

  // Closing the main form destroys it and ends the message loop; closing
  // any other form hides it.
  void SetMainForm(bool on) { isMain_ = on; }
  bool IsMainForm() const { return isMain_; }

  // Shows the form and brings it to the front.
  void ShowNormal();
  // Shows the form modally: the thread's other windows take no input until
  // SetModalResult is called or the form is closed (IDCANCEL).
  int ShowModal();
  void SetModalResult(int r) { modalResult_ = r; }

  // Ids are unique across a top-level window and the panels inside it:
  // the dialog keys look a default button up by id in the whole window.
  int NextControlId() { return idOwner_ ? idOwner_->NextControlId() : nextId_++; }
  void AddGraphic(GraphicControl* g);
  // Timers of the form, by id; the Timer class registers itself here.
  void BindTimer(UINT_PTR id, std::function<void()> fn) { timers_[id] = std::move(fn); }
  void UnbindTimer(UINT_PTR id) { timers_.erase(id); }
  UINT_PTR NextTimerId() { return nextTimerId_++; }

 protected:
  // Makes the window as a child of parent: a container of controls inside it.
  bool CreateInside(Form& parent, int x, int y, int w, int h);

 private:
  static bool RegisterClassOnce();
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
  LRESULT Dispatch(UINT msg, WPARAM w, LPARAM l);
  bool Route(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  bool RouteCommand(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  bool RouteColor(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  bool RoutePaint(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  bool RouteFocusAndMenu(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  void PaintGraphics(HDC dc);
  // The first window inside this one, at any depth, with that id.
  HWND DescendantById(int id) const;

  std::map<UINT, Handler> handlers_;
  std::map<UINT, std::function<void()>> commands_;
  std::map<UINT_PTR, std::function<void()>> timers_;
  std::function<void()> onActivate_;
  std::vector<GraphicControl*> graphics_;
  Font font_;
  Brush brush_;
  COLORREF color_ = GetSysColor(COLOR_BTNFACE);
  HWND lastFocus_ = nullptr;
  HICON icon_ = nullptr;
  int defaultId_ = 0;
  int nextId_ = 100;
  Form* idOwner_ = nullptr;  // the top-level form a panel takes its ids from
  UINT_PTR nextTimerId_ = 1;
  int modalResult_ = 0;
  int helpContext_ = 0;
  bool inModal_ = false;
  bool isMain_ = false;
};

}  // namespace kel::win
