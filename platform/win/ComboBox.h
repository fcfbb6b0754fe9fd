// A combo box of strings. Indices are 0-based; -1 is "no item".
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class ComboBox : public Control {
 public:
  static constexpr DWORD kDropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

  // h is the height of the closed box; the drop-down list gets dropHeight more.
  bool Create(Form& parent, int x, int y, int w, int h, DWORD style = kDropDownList,
              int dropHeight = 200) {
    if (!CreateChild(parent, "COMBOBOX", "", style, 0, x, y, w, h + dropHeight)) return false;
    // The edit part follows the requested height (the border adds 6 pixels).
    if (h > 6) Send(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), h - 6);
    return true;
  }
  void on_selchange(std::function<void()> fn) { on_notify(CBN_SELCHANGE, std::move(fn)); }

  int AddString(const std::string& s) { return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()))); }
  void ResetContent() { Send(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
  std::string GetString(int index) const {
    LRESULT n = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (n == CB_ERR) return {};
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s;
  }
  int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
  void SetCurSel(int index) { Send(CB_SETCURSEL, static_cast<WPARAM>(index)); }
  LPARAM GetItemData(int index) const { return Send(CB_GETITEMDATA, static_cast<WPARAM>(index)); }
  void SetItemData(int index, LPARAM data) { Send(CB_SETITEMDATA, static_cast<WPARAM>(index), data); }
  void ShowDropDown(bool on) { Send(CB_SHOWDROPDOWN, on ? TRUE : FALSE); }
};

}  // namespace kel::win
