/*
 * Registers one window class, shared by top-level forms and by the panels made inside them, and
 * maps each window back to its Form through GWLP_USERDATA, which is set on WM_NCCREATE from the
 * create parameter. Proc passes every message to Dispatch. Dispatch tries Route first, which sends
 * commands, notifications, timers, control colours, painting, activation and pop-up menus to where
 * they belong. It then tries a handler bound with on_message, then its own close and destroy
 * rules, then DefWindowProc. WM_NCDESTROY clears the per-window state so the same Form can make a
 * new window, and ShowModal runs its own message loop while the thread's other windows are
 * disabled.
 */
#include "platform/win/Form.h"

#include <windowsx.h>

#include "platform/win/Application.h"
#include "platform/win/Button.h"
#include "platform/win/Control.h"

namespace kel::win {
namespace {

const char kClassName[] = "KelForm";
// Class atom, 0 until registration succeeds; FromHandle compares a window's class against it so
// that a window of another class is never read as a Form.
ATOM g_atom = 0;

// Only dialog uses WS_POPUP and only sizeable gets a thick frame; WS_CLIPCHILDREN keeps the form's
// own painting off its controls.
DWORD StyleOf(Form::Border border, bool minimizeBox, bool maximizeBox) {
  DWORD s = WS_CLIPCHILDREN;
  switch (border) {
    case Form::Border::sizeable: s |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; break;
    case Form::Border::single: s |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU; break;
    case Form::Border::dialog: s |= WS_POPUP | WS_CAPTION | WS_SYSMENU; break;
  }
  if (minimizeBox) s |= WS_MINIMIZEBOX;
  if (maximizeBox) s |= WS_MAXIMIZEBOX;
  return s;
}

// The lParam points to the modal form's handle and a list; every window this callback disables is
// recorded, so ShowModal re-enables just those and leaves windows that were already disabled or
// hidden as they were.
BOOL CALLBACK DisableOthers(HWND h, LPARAM l) {
  auto* list = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(l);
  if (h != list->first && IsWindowVisible(h) && IsWindowEnabled(h)) {
    EnableWindow(h, FALSE);
    list->second->push_back(h);
  }
  return TRUE;
}

}  // namespace

Form::~Form() {
  if (h_ && IsWindow(h_)) {
    // With the user data cleared first, the messages sent during DestroyWindow find no Form and
    // Proc hands them to DefWindowProc instead of to an object being destroyed.
    SetWindowLongPtrA(h_, GWLP_USERDATA, 0);
    DestroyWindow(h_);
  }
  h_ = nullptr;
}

Form* Form::FromHandle(HWND h) {
  // The atom check must come first, because the user data of a window of another class is not a
  // Form pointer.
  if (!h || !g_atom || GetClassLongPtrA(h, GCW_ATOM) != g_atom) return nullptr;
  return reinterpret_cast<Form*>(GetWindowLongPtrA(h, GWLP_USERDATA));
}

bool Form::RegisterClassOnce() {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  // A failed registration leaves g_atom at 0, so a later call tries again.
  if (!g_atom) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Form::Proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    g_atom = RegisterClassExA(&wc);
  }
  return g_atom != 0;
}

bool Form::CreateInside(Form& parent, int x, int y, int w, int h) {
  if (!RegisterClassOnce()) return false;
  // A panel inside a panel still takes its ids from the outermost form, because parent.idOwner_
  // already points there.
  idOwner_ = parent.idOwner_ ? parent.idOwner_ : &parent;
  if (!brush_) brush_ = MakeBrush(color_);
  // The child id comes from the owner's counter, WS_EX_CONTROLPARENT lets Tab move into the
  // panel's controls, and this is passed so Proc can bind the window on WM_NCCREATE.
  HWND hw = CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, "",
                            WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, x, y, w, h,
                            parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.NextControlId())),
                            GetModuleHandleA(nullptr), this);
  return hw != nullptr;
}

bool Form::Create(const std::string& caption, Border border, int clientW, int clientH,
                  bool minimizeBox, bool maximizeBox) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  if (!RegisterClassOnce()) return false;
  // The font is made only when none was set, so a SetFont call before Create is kept.
  if (!font_) font_ = MakeFont("MS Sans Serif", 8);
  if (!brush_) brush_ = MakeBrush(color_);
  DWORD exStyle = border == Border::dialog ? WS_EX_DLGMODALFRAME : 0;
  // The window is made without WS_VISIBLE; clientW x clientH is first used as the outer size and
  // then corrected by SetClientSize.
  HWND h = CreateWindowExA(exStyle, kClassName, caption.c_str(),
                           StyleOf(border, minimizeBox, maximizeBox), CW_USEDEFAULT,
                           CW_USEDEFAULT, clientW, clientH, nullptr, nullptr, inst, this);
  if (!h) return false;
  SetClientSize(clientW, clientH);
  return true;
}

void Form::SetClientSize(int w, int h) {
  RECT r{0, 0, w, h};
  // The client rectangle is widened by the caption, borders and any menu bar of the current
  // styles, so the client area itself ends up w x h; only the size changes.
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetStyle()), GetMenu(h_) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrA(h_, GWL_EXSTYLE)));
  SetWindowPos(h_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::CenterOnScreen() {
  RECT r = GetWindowRect();
  int w = r.right - r.left, h = r.bottom - r.top;
  // The whole window is centred on the primary screen, e.g. a window 400 wide on a screen 1024
  // wide gets x = 312.
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(h_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetColor(COLORREF c) {
  color_ = c;
  // Assigning the new brush deletes the old one, and the invalidation repaints the background in
  // the new colour.
  brush_ = MakeBrush(c);
  if (h_) Invalidate();
}

void Form::SetFont(Font font) { font_ = std::move(font); }

void Form::SetIcon(HICON icon) {
  icon_ = icon;
  Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void Form::SetTabOrder(std::initializer_list<Window*> order) {
  HWND prev = HWND_TOP;
  for (Window* w : order) {
    // Each window goes right after the previous one in Z order, with the first one at the top,
    // which is the order Tab follows.
    SetWindowPos(w->Handle(), prev, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    prev = w->Handle();
  }
}

void Form::SetDefaultButton(Button& b) {
  defaultId_ = b.GetId();
  // DM_GETDEFID answers with defaultId_; BS_DEFPUSHBUTTON gives the button its heavy border and
  // TRUE redraws it.
  b.Send(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Esc makes the dialog manager send WM_COMMAND with IDCANCEL, which then reaches this button by
// its id.
void Form::SetCancelButton(Button& b) { b.SetId(IDCANCEL); }

void Form::ShowNormal() {
  // SW_SHOW alone would leave a minimized window minimized.
  if (IsIconic(h_)) ShowWindow(h_, SW_RESTORE);
  Show(SW_SHOW);
  BringToFront();
}

int Form::ShowModal() {
  std::vector<HWND> disabled;
  std::pair<HWND, std::vector<HWND>*> ctx(h_, &disabled);
  EnumThreadWindows(GetCurrentThreadId(), &DisableOthers, reinterpret_cast<LPARAM>(&ctx));
  modalResult_ = 0;
  inModal_ = true;
  ShowNormal();
  MSG m;
  // The loop ends when SetModalResult sets a non-zero result, when WM_CLOSE sets IDCANCEL, or when
  // the window is destroyed and h_ becomes null; SetModalResult(0) does not end it.
  while (modalResult_ == 0 && h_) {
    BOOL r = GetMessageA(&m, nullptr, 0, 0);
    // A return of 0 is WM_QUIT and -1 is an error; the quit is posted again with its code so the
    // outer loop ends as well.
    if (r <= 0) {
      PostQuitMessage(static_cast<int>(m.wParam));  // leave the quit for the main loop
      if (modalResult_ == 0) modalResult_ = IDCANCEL;
      break;
    }
    Application::Dispatch(m);
  }
  // The other windows are enabled again before the form hides, so activation has an enabled window
  // to go back to.
  for (HWND h : disabled) EnableWindow(h, TRUE);
  inModal_ = false;
  if (h_) Hide();
  return modalResult_;
}

LRESULT CALLBACK Form::Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Form* f = nullptr;
  // WM_NCCREATE is the first message that carries the create parameter; h_ is set here so that
  // handlers of the messages sent during creation can use it.
  if (msg == WM_NCCREATE) {
    f = static_cast<Form*>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams);
    f->h_ = h;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(f));
  } else {
    f = reinterpret_cast<Form*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  }
  // Messages that come before WM_NCCREATE, or arrive after the user data has been cleared, go
  // straight to DefWindowProc.
  if (!f) return DefWindowProcA(h, msg, w, l);
  LRESULT r = f->Dispatch(msg, w, l);
  // This runs after Dispatch, so handlers still see their state during WM_NCDESTROY.
  if (msg == WM_NCDESTROY) {
    // What belonged to this window goes with it; the form may be made again.
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    f->h_ = nullptr;
    f->graphics_.clear();
    f->commands_.clear();
    f->timers_.clear();
    f->onActivate_ = nullptr;
    f->lastFocus_ = nullptr;
    f->defaultId_ = 0;
  }
  return r;
}

LRESULT Form::Dispatch(UINT msg, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  // Routed messages take precedence over on_message handlers, except WM_PAINT, which RoutePaint
  // declines when a handler is bound; a handler holding an empty function is skipped.
  if (Route(msg, w, l, &r)) return r;
  auto it = handlers_.find(msg);
  if (it != handlers_.end() && it->second) return it->second(Params{msg, w, l});
  switch (msg) {
    case WM_CLOSE:
      if (isMain_) {
        DestroyWindow(h_);
      } else {
        // In a modal loop, closing a secondary form ends the loop with IDCANCEL.
        if (inModal_) modalResult_ = IDCANCEL;
        Hide();
      }
      return 0;
    case WM_DESTROY:
      if (isMain_) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(h_, msg, w, l);
}

bool Form::Route(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_TIMER:
    case DM_GETDEFID:
      return RouteCommand(msg, w, l, result);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      return RouteColor(msg, w, l, result);
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return RoutePaint(msg, w, l, result);
    case WM_ACTIVATE:
    case WM_CONTEXTMENU:
      return RouteFocusAndMenu(msg, w, l, result);
  }
  return false;
}

// Commands, notes from controls, timers and the default button.
bool Form::RouteCommand(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_COMMAND: {
      HWND ctl = reinterpret_cast<HWND>(l);
      // A command from a control goes to that control only if it lies inside this form at any
      // depth; FromHandle gives null for windows that are not Controls.
      if (ctl) {
        // The dialog keys send a panel's button to the top-level form.
        Control* c = GetParent(ctl) == h_ || IsChild(h_, ctl) ? Control::FromHandle(ctl) : nullptr;
        return c && c->Command(HIWORD(w), LOWORD(w));
      }
      // lParam 0 means a menu item or an accelerator, known by its id alone.
      auto it = commands_.find(LOWORD(w));
      if (it != commands_.end() && it->second) {
        it->second();
        return true;
      }
      // Enter and Esc name the default or cancel button by its id alone
      // when it sits in a panel, out of the dialog manager's sight.
      if (HIWORD(w) == BN_CLICKED) {
        // The id is found at any depth; ids are unique within a top-level form because
        // NextControlId counts for the whole form.
        if (Control* c = Control::FromHandle(DescendantById(LOWORD(w)))) return c->Command(BN_CLICKED, LOWORD(w));
      }
      return false;
    }
    case WM_NOTIFY: {
      // Bars that hold controls (a rebar) pass their children's notes on.
      auto* n = reinterpret_cast<NMHDR*>(l);
      Control* c = n ? Control::FromHandle(n->hwndFrom) : nullptr;
      // Only a control whose Parent() is this form handles the notification, even when a bar
      // passed it on.
      return c && c->Parent() == this && c->HandleNotify(*n, result);
    }
    case WM_TIMER: {
      auto it = timers_.find(static_cast<UINT_PTR>(w));
      // An id that is bound is handled even when its function is empty, so DefWindowProc never
      // sees it.
      if (it == timers_.end()) return false;
      if (it->second) it->second();
      return true;
    }
    case DM_GETDEFID:
      *result = defaultId_ ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
      return true;
  }
  return false;
}

// The colours a control is drawn in.
bool Form::RouteColor(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(w);
      HWND ctl = reinterpret_cast<HWND>(l);
      // Unlike commands, only the form's direct children are coloured here.
      Control* c = GetParent(ctl) == h_ ? Control::FromHandle(ctl) : nullptr;
      if (c && c->HasTextColor()) {
        ::SetTextColor(dc, c->GetTextColor());
        if (!c->HasColor()) {
          // The text colour alone: the background stays the system's or the form's.
          if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
            *result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
          } else {
            SetBkColor(dc, color_);
            *result = reinterpret_cast<LRESULT>(brush_.Get());
          }
          return true;
        }
      }
      // A control with its own background colour gets its own brush.
      if (c && c->HasColor()) {
        SetBkColor(dc, c->GetColor());
        *result = reinterpret_cast<LRESULT>(c->ColorBrush());
        return true;
      }
      // Labels and buttons without colours take the form's background; edits and list boxes fall
      // through to the default.
      if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
        SetBkColor(dc, color_);
        *result = reinterpret_cast<LRESULT>(brush_.Get());
        return true;
      }
      return false;
    }
  }
  return false;
}

// The form's background and the graphics drawn on it.
bool Form::RoutePaint(UINT msg, WPARAM w, LPARAM, LRESULT* result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r = GetClientRect();
      // The whole client area is filled with the form's brush, and the result 1 reports that it
      // was erased.
      FillRect(reinterpret_cast<HDC>(w), &r, brush_.Get());
      *result = 1;
      return true;
    }
    case WM_PAINT: {
      // A bound WM_PAINT handler paints instead; GroupBox's handler then sends WM_PRINTCLIENT,
      // which lands below.
      if (handlers_.count(WM_PAINT)) return false;
      PaintScope ps(h_);
      PaintGraphics(ps.Get());
      return true;
    }
    case WM_PRINTCLIENT:
      PaintGraphics(reinterpret_cast<HDC>(w));
      return true;
  }
  return false;
}

// Activation, which brings the focus back, and the controls' pop-up menus.
bool Form::RouteFocusAndMenu(UINT msg, WPARAM w, LPARAM l, LRESULT*) {
  switch (msg) {
    case WM_ACTIVATE:
      // On deactivation the focus is remembered only when it sits inside this form.
      if (LOWORD(w) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(h_, f)) lastFocus_ = f;
      } else {
        // The handler may choose the focus itself; otherwise it goes back to
        // the control that last had it.
        if (onActivate_) onActivate_();
        HWND now = GetFocus();
        if (!now || !IsChild(h_, now)) {
          // If the remembered control has been destroyed, the first tab stop gets the focus.
          HWND f = lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : GetNextDlgTabItem(h_, nullptr, FALSE);
          if (f) ::SetFocus(f);
        }
      }
      // Returning true keeps DefWindowProc from moving the focus to the form window itself.
      return true;
    case WM_CONTEXTMENU: {
      // Sent up from the control it is for; a control without a pop-up menu
      // passes it on to the form's parent.
      HWND from = reinterpret_cast<HWND>(w);
      Control* c = from && IsChild(h_, from) ? Control::FromHandle(from) : nullptr;
      // Returning false lets DefWindowProc pass the message on to the parent.
      if (!c || !c->GetPopupMenu()) return false;
      const POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      // The position (-1, -1) means the menu was asked for from the keyboard, so no point is
      // passed.
      const bool keyboard = at.x == -1 && at.y == -1;
      c->ShowPopupMenu(keyboard ? nullptr : &at);
      return true;
    }
  }
  return false;
}

namespace {

struct IdSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND child, LPARAM p) {
  auto* s = reinterpret_cast<IdSearch*>(p);
  if (GetDlgCtrlID(child) != s->id) return TRUE;
  s->found = child;
  // FALSE stops the walk at the first match; found stays null when no window has the id.
  return FALSE;
}

}  // namespace

HWND Form::DescendantById(int id) const {
  IdSearch search{id, nullptr};
  // EnumChildWindows also visits grandchildren, so panels are searched too.
  EnumChildWindows(h_, &MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Form::AddGraphic(GraphicControl* g) {
  // A graphic that is already known is not added again, so it is never painted twice; the pointers
  // are not owned and are dropped on WM_NCDESTROY.
  for (GraphicControl* known : graphics_)
    if (known == g) return;
  graphics_.push_back(g);
}

void Form::PaintGraphics(HDC dc) {
  // Graphics are painted in the order they were added, so later ones cover earlier ones.
  for (GraphicControl* g : graphics_) g->Paint(dc);
}

}  // namespace kel::win
