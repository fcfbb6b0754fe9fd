// A text field of several lines that wraps its text at its width.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class Memo : public Control {
 public:
  bool Create(Form& parent, const std::string& text, int x, int y, int w, int h) {
    return CreateChild(parent, "EDIT", text, ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                       WS_EX_CLIENTEDGE, x, y, w, h);
  }
  // The formatting rectangle, in client coordinates: the text is laid out
  // and drawn inside it only.
  void SetRect(const RECT& r) { Send(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r)); }
  RECT GetRect() const {
    RECT r{0, 0, 0, 0};
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  void SetReadOnly(bool on) { Send(EM_SETREADONLY, on ? TRUE : FALSE); }
  bool IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
  int GetLineCount() const { return static_cast<int>(Send(EM_GETLINECOUNT)); }
  // The first line on view.
  int GetFirstVisibleLine() const { return static_cast<int>(Send(EM_GETFIRSTVISIBLELINE)); }
};

}  // namespace kel::win
