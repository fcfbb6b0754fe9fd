// A new file beside a target, for output that takes the target's place only
// once it is complete. It never replaces a file that already stands there.
#pragma once
#include <string>

#include "crypto/ScratchRecord.h"
#include "platform/file/File.h"

namespace kel {

// What stands at a target and at the first name CreateFileBeside tries for
// it, told by one read of the folder (Wine reads the whole folder for every
// name it does not find): the check of a target before its output is made
// also serves the output's first name. Taken just before the output is
// made, with nothing in between that waits for the user.
struct BesideLook {
  std::string Target;
  bool TargetFree = false;
  bool FirstFree = false;
};
BesideLook LookBeside(const std::string& target);

// Creates target + ".~kdN.tmp" with the first free N, so a leftover says
// which file it belongs to; where that name is too long for the folder,
// "~kdN.tmp" beside the target. Closed File on failure. *tempPath receives
// the name. With names, the name is in the program's record (as kind)
// before it is made, for as long as *names lives and the file is there.
// look, when it is of this target, answers for the first name instead of a
// look-up of its own.
file::File CreateFileBeside(const std::string& target, std::string* tempPath, TQJ_ScratchNames* names = nullptr,
                            ScratchKind kind = ScratchKind::cipherPart, const BesideLook* look = nullptr);

// A name (without its folder) of the form CreateFileBeside gives.
bool IsBesideName(const std::string& name);

}  // namespace kel
