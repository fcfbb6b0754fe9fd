// A password field's text read and cleared without leaving a plain copy:
// read into a block that is zeroed when freed, and overwritten in the
// field's own buffer before the field is emptied.
#pragma once
#include <windows.h>

#include <string>

#include "crypto/SecureMemory.h"
#include "platform/win/Edit.h"

namespace kel::win {

inline SecureText SecretTextOf(const Window& w) {
  const int n = w.GetTextLength();
  SecureBytes buf(static_cast<std::size_t>(n) + 1);
  const int got = GetWindowTextA(w.Handle(), reinterpret_cast<char*>(buf.data()), n + 1);
  SecureText t;
  t.assign(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(got > 0 ? got : 0));
  return t;
}

// Emptying a field alone leaves the old characters behind the new end of
// its buffer: they are replaced in place by as many blanks first. Neither
// step keeps the old text for undo.
inline void WipeText(Edit& e) {
  const int n = e.GetTextLength();
  if (n > 0) {
    e.SelectAll();
    e.Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(std::string(static_cast<std::size_t>(n), ' ').c_str()));
  }
  e.SelectAll();
  e.Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  e.Send(EM_EMPTYUNDOBUFFER);
}

}  // namespace kel::win
