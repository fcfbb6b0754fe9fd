// A list box of strings. Indices are 0-based; -1 is "no item".
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

// Wraps a standard LISTBOX child control, where each method sends one list-box message through
// Send and casts the result to an int or string. The two event setters bind handlers to the
// LBN_SELCHANGE and LBN_DBLCLK notifications. ContextPoint places the keyboard's context menu
// beside the selected line while that line is in view.
class ListBox : public Control {
 public:
  // LBS_NOTIFY makes the box send LBN_SELCHANGE and LBN_DBLCLK to its parent, so without it the
  // on_selchange and on_dblclick handlers never run; LBS_NOINTEGRALHEIGHT keeps the given height
  // instead of rounding it to whole lines.
  static constexpr DWORD kDefaultStyle =
      LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;

  bool Create(Form& parent, int x, int y, int w, int h, DWORD style = kDefaultStyle) {
    return CreateChild(parent, "LISTBOX", "", style, WS_EX_CLIENTEDGE, x, y, w, h);
  }
  void on_selchange(std::function<void()> fn) { on_notify(LBN_SELCHANGE, std::move(fn)); }
  void on_dblclick(std::function<void()> fn) { on_notify(LBN_DBLCLK, std::move(fn)); }

  // Returns the index of the new string, or a negative LB_ERR or LB_ERRSPACE on failure.
  int AddString(const std::string& s) { return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()))); }
  int InsertString(int index, const std::string& s) {
    return static_cast<int>(Send(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str())));
  }
  void DeleteString(int index) { Send(LB_DELETESTRING, static_cast<WPARAM>(index)); }
  void ResetContent() { Send(LB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
  std::string GetString(int index) const {
    // A bad index gives LB_ERR, and the method returns an empty string; otherwise the buffer holds
    // n characters plus the terminator, so for "abc" n is 3, the buffer is 4, LB_GETTEXT copies 3
    // and the string is resized to 3.
    LRESULT n = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (n == LB_ERR) return {};
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s;
  }
  // With after at -1 the search starts at the first item; the result is -1 when no item matches.
  int FindStringExact(const std::string& s, int after = -1) const {
    return static_cast<int>(Send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(s.c_str())));
  }
  // Returns -1 when nothing is selected.
  int GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL)); }
  void SetCurSel(int index) { Send(LB_SETCURSEL, static_cast<WPARAM>(index)); }
  LPARAM GetItemData(int index) const { return Send(LB_GETITEMDATA, static_cast<WPARAM>(index)); }
  void SetItemData(int index, LPARAM data) { Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data); }
  void SetItemHeight(int h) { Send(LB_SETITEMHEIGHT, 0, h); }
  int GetItemHeight() const { return static_cast<int>(Send(LB_GETITEMHEIGHT)); }
  RECT GetItemRect(int index) const {
    RECT r{};
    Send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  void SetTopIndex(int index) { Send(LB_SETTOPINDEX, static_cast<WPARAM>(index)); }

 protected:
  // The keyboard's menu opens at the selected line while it is in sight.
  POINT ContextPoint() const override {
    const int sel = GetCurSel();
    const RECT client = GetClientRect();
    RECT r = sel >= 0 ? GetItemRect(sel) : RECT{};
    // Falls back to the base point when nothing is selected or the line lies wholly above or below
    // the client area, for example when it is scrolled out of view.
    if (sel < 0 || r.bottom <= client.top || r.top >= client.bottom) return Control::ContextPoint();
    // Eight pixels in from the line's left edge, at its vertical middle: a line from 40 to 56
    // gives y = 48.
    POINT p{r.left + 8, r.top + (r.bottom - r.top) / 2};
    ClientToScreen(h_, &p);
    return p;
  }
};

}  // namespace kel::win
