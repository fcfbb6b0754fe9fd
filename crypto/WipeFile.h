// Secure wipe of one file: two throw-away names, an overwrite with
// pseudo-random bytes, truncation and deletion.
#pragma once
#include <cstdint>
#include <string>

#include "platform/file/File.h"

namespace kel {

// rcOk when the file was overwritten and deleted, rcOpenFailed when any
// step failed; the file then stays under the name it had at that step,
// which *leftAs receives (empty after rcOk). A file that cannot be opened
// for writing (a running program) is found out before it is renamed, and
// a wipe that fails before its first write leaves the file under its own
// name. The throw-away names it takes are in the program's record
// (ScratchRecord.h) while the file has them. A throw-away name that is
// taken ends the renaming: the file is overwritten and deleted under the
// name it has. A link is never wiped, nor is what it leads to, nor a
// folder, nor a file with other names (hard links), whose data those names
// still show: each fails at once and stays as it is. The caller closes the
// file first.
// With readAs, only that file unchanged is wiped (its stamp, as a reader
// took it on its own handle; a stamp the system did not give, size -1,
// checks nothing): a file written since, or another one put under its
// name, fails before anything is overwritten, under its own name, with
// *changed (when given) set. *changed is false after every other outcome.
std::int32_t WipeFile(const std::string& name, std::string* leftAs = nullptr,
                      const file::FileStamp* readAs = nullptr, bool* changed = nullptr);

// The directory part of a name, ready for a file name to be appended:
// C:\data\letter.doc gives C:\data\, C:\letter.doc gives C:\, letter.doc
// gives the empty string (the current directory). '/' counts as '\'.
std::string DirPrefix(const std::string& name);

// The two throw-away names, in the order they are given.
constexpr const char* WipeName1 = "~~~~~~~~.~~~";
constexpr const char* WipeName2 = "~";
constexpr std::int32_t WipeBufferSize = 1024;

}  // namespace kel
