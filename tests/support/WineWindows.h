// Without a window manager, Wine waits two seconds for every hidden window
// to be withdrawn by one. A test program's windows are left to Wine itself
// (which then also draws their frames); the X driver reads the setting when
// it is loaded, with the first window, so this runs before any.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace keltest {

// Serves this thread's messages until done() holds or the time is up;
// done()'s last answer.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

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
