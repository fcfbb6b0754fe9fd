// A single-line edit field.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class Edit : public Control {
 public:
  bool Create(Form& parent, const std::string& text, int x, int y, int w, int h,
              DWORD style = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP) {
    // WS_EX_CLIENTEDGE gives the field its sunken border.
    return CreateChild(parent, "EDIT", text, style, WS_EX_CLIENTEDGE, x, y, w, h);
  }
  void on_change(std::function<void()> fn) { on_notify(EN_CHANGE, std::move(fn)); }

  // Through unsigned char, a character above 127 does not sign-extend into WPARAM; 0 shows the
  // text plainly.
  void SetPasswordChar(char c) { Send(EM_SETPASSWORDCHAR, static_cast<unsigned char>(c)); }
  char GetPasswordChar() const { return static_cast<char>(Send(EM_GETPASSWORDCHAR)); }
  void SetReadOnly(bool on) { Send(EM_SETREADONLY, on ? TRUE : FALSE); }
  // Read from the style bit that EM_SETREADONLY sets.
  bool IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
  void SetLimitText(int n) { Send(EM_LIMITTEXT, static_cast<WPARAM>(n)); }
  void SetSel(int start, int end) { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
  // An end of -1 selects through the end of the text.
  void SelectAll() { SetSel(0, -1); }
  // TRUE lets the replacement be undone.
  void ReplaceSel(const std::string& s) { Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(s.c_str())); }
};

}  // namespace kel::win
