// A new file beside a target, for output that takes the target's place only
// once it is complete. It never replaces a file that already stands there.
#pragma once
#include <string>

#include "crypto/ScratchRecord.h"
#include "platform/file/File.h"

namespace kel {

// Creates target + ".~kdN.tmp" with the first free N, so a leftover says
// which file it belongs to; where that name is too long for the folder,
// "~kdN.tmp" beside the target. Closed File on failure. *tempPath receives
// the name. With names, the name is in the program's record (as kind)
// before it is made, for as long as *names lives and the file is there.
file::File CreateFileBeside(const std::string& target, std::string* tempPath, TQJ_ScratchNames* names = nullptr,
                            ScratchKind kind = ScratchKind::cipherPart);

// A name (without its folder) of the form CreateFileBeside gives.
bool IsBesideName(const std::string& name);

}  // namespace kel
