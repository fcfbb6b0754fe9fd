#include "crypto/TempFile.h"

#include <cstdint>
#include <vector>

#include "crypto/WipeFile.h"

namespace kel {
namespace {

constexpr const char kStem[] = "~kd";
constexpr const char kTail[] = ".tmp";

std::string Numbered(const std::string& stem, std::uint64_t n) { return stem + std::to_string(n) + kTail; }
std::string BesideStem(const std::string& target) { return target + "." + kStem; }

// Leftovers of earlier runs only make the search longer; the numbers do
// not run out.
file::File CreateNumbered(const std::string& stem, const std::string& target, std::string* tempPath,
                          TQJ_ScratchNames* names, ScratchKind kind, const BesideLook* look, file::Error* err) {
  for (std::uint64_t n = 0;; ++n) {
    std::string candidate = Numbered(stem, n);
    // Only a name that is free goes into the record: a file standing there
    // is someone else's, which a clean-up must never take for a leftover.
    if (names) {
      const bool looked = n == 0 && look != nullptr;
      if (looked ? !look->FirstFree : !file::NameIsFree(candidate)) continue;
      *names = TQJ_ScratchNames(kind, {candidate}, target);
    }
    *err = file::Error::none;
    file::File f = file::File::CreateNew(candidate, err);
    if (f.IsOpen()) {
      *tempPath = candidate;
      // The file made: the next start finishes this one, and no other that
      // takes the name later.
      file::FileStamp stamp;
      if (names && f.Stamp(&stamp)) names->SetStamp(stamp);
      return f;
    }
    if (names) names->Forget();
    if (*err != file::Error::exists) return file::File();
  }
}

}  // namespace

BesideLook LookBeside(const std::string& target) {
  BesideLook look;
  look.Target = target;
  const std::vector<bool> free = file::NamesAreFree({target, Numbered(BesideStem(target), 0)});
  look.TargetFree = free[0];
  look.FirstFree = free[1];
  return look;
}

file::File CreateFileBeside(const std::string& target, std::string* tempPath, TQJ_ScratchNames* names,
                            ScratchKind kind, const BesideLook* look) {
  if (look != nullptr && look->Target != target) look = nullptr;
  file::Error err = file::Error::none;
  file::File f = CreateNumbered(BesideStem(target), target, tempPath, names, kind, look, &err);
  if (f.IsOpen() || target.empty()) return f;
  return CreateNumbered(DirPrefix(target) + kStem, target, tempPath, names, kind, nullptr, &err);
}

bool IsBesideName(const std::string& name) {
  const std::string stem = kStem, tail = kTail;
  if (name.size() < stem.size() + 1 + tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  std::size_t digits = name.size() - tail.size();
  std::size_t first = digits;
  while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
  if (first == digits || first < stem.size() || name.compare(first - stem.size(), stem.size(), stem) != 0) return false;
  const std::size_t at = first - stem.size();
  return at == 0 || name[at - 1] == '.';
}

}  // namespace kel
