#include "crypto/WipeFile.h"

#include "crypto/Cryptbox_Unit.h"
#include "crypto/Random.h"
#include "crypto/Tools.h"
#include "platform/file/File.h"

namespace kel {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string DirPrefix(const std::string& name) {
  std::size_t cut = name.find_last_of("\\/:");
  if (cut == std::string::npos) return std::string();
  std::string dir;
  if (name[cut] == ':') {
    dir = name.substr(0, cut + 1);  // a last colon stays
  } else {
    // A drive or share root keeps its separator; any other is dropped.
    bool root = cut == 0 || name[cut - 1] == ':' || IsSep(name[cut - 1]);
    dir = name.substr(0, root ? cut + 1 : cut);
  }
  // Put the separator back unless the directory already ends in one (a
  // root) or in a drive colon. Relative directories of one or two
  // characters get it too, so the names stay in the file's own folder.
  char last = dir.back();
  if (!IsSep(last) && last != ':') dir += name[cut] == ':' ? '\\' : name[cut];
  return dir;
}

std::int32_t WipeFile(const std::string& name) {
  file::SetAttributes(name, file::attrArchive);  // outcome not tested

  const std::string dir = DirPrefix(name);
  const std::string first = dir + WipeName1;
  const std::string last = dir + WipeName2;

  if (!file::Rename(name, first)) return rcOpenFailed;
  // From here on a failure gives the file its own name back, so nothing is
  // left under a throw-away name and the caller can still delete it.
  std::string current = first;
  auto fail = [&](file::File* f) {
    if (f) f->Close();
    file::Rename(current, name);
    return rcOpenFailed;
  };

  if (!file::Rename(first, last)) return fail(nullptr);
  current = last;

  std::uint8_t buf[WipeBufferSize];
  for (auto& b : buf) b = static_cast<std::uint8_t>(RandomValue(256));

  file::File f = file::File::OpenReadWrite(last);
  if (!f.IsOpen()) return fail(nullptr);
  const std::int64_t size = f.Size();
  if (size < 0) return fail(&f);

  std::int64_t written = 0;
  do {
    std::int64_t n = size - written < WipeBufferSize ? size - written : WipeBufferSize;
    // Write reports success only when every byte went out, so a write that
    // moves nothing cannot keep this loop going.
    if (!f.Write(buf, n)) return fail(&f);
    written += n;
  } while (written < size);

  if (!f.Seek(0) || !f.Truncate()) return fail(&f);
  if (!f.Close()) return fail(nullptr);
  if (!file::Delete(last)) return fail(nullptr);
  return rcOk;
}

}  // namespace kel
