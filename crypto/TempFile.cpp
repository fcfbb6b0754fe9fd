#include "crypto/TempFile.h"

#include "crypto/WipeFile.h"

namespace kel {

file::File CreateFileBeside(const std::string& target, std::string* tempPath) {
  const std::string dir = DirPrefix(target);
  for (int n = 0; n < 1000; ++n) {
    std::string candidate = dir + "~kd" + std::to_string(n) + ".tmp";
    file::Error err = file::Error::none;
    file::File f = file::File::CreateNew(candidate, &err);
    if (f.IsOpen()) {
      *tempPath = candidate;
      return f;
    }
    if (err != file::Error::exists) break;
  }
  return file::File();
}

}  // namespace kel
