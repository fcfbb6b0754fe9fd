// Modal message boxes (MessageBoxA): returns the button pressed (IDOK ...).
#pragma once
#include <windows.h>

#include <string>

namespace kel::win {

inline int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

}  // namespace kel::win
