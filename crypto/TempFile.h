// A new file beside a target, for output that takes the target's place only
// once it is complete. It never replaces a file that already stands there.
#pragma once
#include <string>

#include "platform/file/File.h"

namespace kel {

// Creates target + ".~kdN.tmp" with the first free N, so a leftover says
// which file it belongs to; where that name is too long for the folder,
// "~kdN.tmp" beside the target. Closed File on failure. *tempPath receives
// the name.
file::File CreateFileBeside(const std::string& target, std::string* tempPath);

}  // namespace kel
