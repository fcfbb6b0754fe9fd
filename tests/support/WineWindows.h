// Without a window manager, Wine waits two seconds for every hidden window
// to be withdrawn by one. A test program's windows are left to Wine itself
// (which then also draws their frames); the X driver reads the setting when
// it is loaded, with the first window, so this runs before any.
#pragma once
#include <windows.h>

#include <string>

namespace keltest {

inline bool LeaveOwnWindowsToWine() {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string name(exe, n);
  name = name.substr(name.find_last_of("\\/") + 1);
  HKEY key;
  std::string path = "Software\\Wine\\AppDefaults\\" + name + "\\X11 Driver";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(key);
  return true;
}

}  // namespace keltest
