// Path text helpers for the ANSI file API.
#pragma once
#include <string>

namespace kel::win {

// dir, a backslash unless dir already ends in one ("C:\"), then name.
inline std::string AppendPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  return last == '\\' || last == '/' ? dir + name : dir + "\\" + name;
}

}  // namespace kel::win
