// Keldara's own files, which no run works on: the folder it was started
// from (the program, its companion and its uninstaller), the folder of its
// record of throw-away names, and the password database it uses,
// whichever path leads to them.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>

namespace kel::keldara {

// A file or folder as the file system knows it: links and other spellings
// of its path lead to the same one.
struct FileIdentity {
  std::uint32_t volume = 0, high = 0, low = 0;
  bool operator==(const FileIdentity& o) const {
    return std::tie(volume, high, low) == std::tie(o.volume, o.high, o.low);
  }
  bool operator<(const FileIdentity& o) const {
    return std::tie(volume, high, low) < std::tie(o.volume, o.high, o.low);
  }
};
// False, with the system's error, when the path leads nowhere.
bool IdentifyFile(const std::string& path, FileIdentity* id);

// The folder holds the running program or the program's record.
bool IsOwnFolder(const std::string& folder);
// The file is the password database of the settings.
bool IsPasswordDatabase(const std::string& path);
// The same for a file known to be no link, with names names (file::LinkCount).
bool IsPasswordDatabase(const std::string& path, std::int32_t names);

}  // namespace kel::keldara
