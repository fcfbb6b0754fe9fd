/*
 * Reads the process's current directory into a buffer of four times MAX_PATH.
 */
#include "shell/windows/CurrentDirectory.h"

#include <windows.h>

#include <vector>

namespace kel::keldara {

std::string CurrentDirectory() {
  std::vector<char> buf(MAX_PATH * 4);
  const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  // A result of 0 means the call failed, and one as large as the buffer means the path did not
  // fit; either gives empty.
  return n > 0 && n < buf.size() ? std::string(buf.data(), n) : std::string();
}

}  // namespace kel::keldara
