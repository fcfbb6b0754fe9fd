// Settings keys of the tests' own under HKEY_CURRENT_USER: made as the
// setup program makes them, read back, and removed.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/state/Settings.h"

namespace kel::keldara {

// The settings kept in the test's own key HKCU\\base, with no machine's
// keys behind it.
inline kel::state::TSettingsLocation TestLocation(const std::string& base) {
  kel::state::TSettingsLocation where;
  where.User = {HKEY_CURRENT_USER, base};
  where.Machine = {};
  return where;
}

// Removes a key with everything under it.
inline void DeleteKeyTree(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
    std::vector<std::string> subs;
    char name[256];
    DWORD len = sizeof name;
    for (DWORD i = 0; RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, len = sizeof name)
      subs.emplace_back(name, len);
    RegCloseKey(k);
    for (const std::string& sub : subs) DeleteKeyTree(root, path + "\\" + sub);
  }
  RegDeleteKeyA(root, path.c_str());
}

// The settings keys as the setup program makes them, under HKCU\\base,
// without values.
inline bool MakeInstalledKeys(const std::string& base) {
  for (const char* k : {"Settings\\MainWin", "Settings\\ListView\\Source", "Settings\\ListView\\Crypted",
                        "Settings\\CoolBands\\1", "Settings\\CoolBands\\2", "Settings\\CoolBands\\3",
                        "Settings\\CoolBands\\4", "Settings\\Options", "Settings\\MasterPass", "DefaultIcon"}) {
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (base + "\\" + k).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
      return false;
    RegCloseKey(h);
  }
  return true;
}

// The keys as above under HKCU\\base, each value in them as a run that read
// none of them would hold it: the design layout, every option off.
inline bool InstallStartValues(const std::string& base) {
  return MakeInstalledKeys(base) &&
         kel::state::WriteSettings(TestLocation(base), kel::state::TInterfaceSettings{}, kel::TQJ_Pwd{},
                                   kel::TQJ_MasterPass{}, kel::state::TProgramOptions{}, kel::state::TSettingsReport{});
}

// A value written at exit, as the registry holds it; missing is false.
inline bool ReadDword(const std::string& key, const char* name, std::uint32_t& value) {
  DWORD v = 0, size = sizeof v, type = 0;
  if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, &type, &v, &size) != ERROR_SUCCESS)
    return false;
  value = v;
  return true;
}
inline bool ReadString(const std::string& key, const char* name, std::string& value) {
  char buf[1024] = {0};
  DWORD size = sizeof buf;
  if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return false;
  value = buf;
  return true;
}

}  // namespace kel::keldara
