// A new file beside a target, for output that takes the target's place only
// once it is complete. It never replaces a file that already stands there.
#pragma once
#include <string>

#include "platform/file/File.h"

namespace kel {

// Creates "~kdN.tmp" in the target's folder with the first free N; closed
// File on failure. *tempPath receives the name.
file::File CreateFileBeside(const std::string& target, std::string* tempPath);

}  // namespace kel
