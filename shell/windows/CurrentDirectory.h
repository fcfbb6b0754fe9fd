// The process's current directory, which the directory box follows.
#pragma once
#include <string>

namespace kel::keldara {

// Empty when the system cannot tell it.
std::string CurrentDirectory();

}  // namespace kel::keldara
