// Shared by the fuzz targets: a private folder for the input file.
#pragma once
#include <stdlib.h>

#include <string>

namespace keltest {

inline const std::string& FuzzDir() {
  static const std::string dir = [] {
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/kelfuzz.XXXXXX";
    if (!mkdtemp(&tmpl[0])) abort();
    return tmpl;
  }();
  return dir;
}

}  // namespace keltest
