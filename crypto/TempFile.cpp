#include "crypto/TempFile.h"

#include <cstdint>

#include "crypto/WipeFile.h"

namespace kel {
namespace {

// Leftovers of earlier runs only make the search longer; the numbers do
// not run out.
file::File CreateNumbered(const std::string& stem, std::string* tempPath, file::Error* err) {
  for (std::uint64_t n = 0;; ++n) {
    std::string candidate = stem + std::to_string(n) + ".tmp";
    *err = file::Error::none;
    file::File f = file::File::CreateNew(candidate, err);
    if (f.IsOpen()) {
      *tempPath = candidate;
      return f;
    }
    if (*err != file::Error::exists) return file::File();
  }
}

}  // namespace

file::File CreateFileBeside(const std::string& target, std::string* tempPath) {
  file::Error err = file::Error::none;
  file::File f = CreateNumbered(target + ".~kd", tempPath, &err);
  if (f.IsOpen() || target.empty()) return f;
  return CreateNumbered(DirPrefix(target) + "~kd", tempPath, &err);
}

}  // namespace kel
