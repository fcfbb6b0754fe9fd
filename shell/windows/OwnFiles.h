// Keldara's own files, which no run works on: the folder it was started
// from (the program, its companion and its uninstaller), the folder of its
// record of throw-away names, and the password database it uses,
// whichever path leads to them.
#pragma once
#include <string>

namespace kel::keldara {

// The folder holds the running program or the program's record.
bool IsOwnFolder(const std::string& folder);
// The file is the password database of the settings.
bool IsPasswordDatabase(const std::string& path);

}  // namespace kel::keldara
