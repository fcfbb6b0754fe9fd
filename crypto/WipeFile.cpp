#include "crypto/WipeFile.h"

#include <vector>

#include "crypto/Random.h"
#include "crypto/ResultCodes.h"
#include "crypto/ScratchRecord.h"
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

std::int32_t WipeFile(const std::string& name, std::string* leftAs, const file::FileStamp* readAs, bool* changed) {
  if (changed) *changed = false;
  // Not the file that was read, or no longer as it was read.
  const auto otherThanRead = [&](bool told, const file::FileStamp& now) {
    const bool other = readAs != nullptr && readAs->size >= 0 && (!told || now != *readAs);
    if (other && changed) *changed = true;
    return other;
  };
  std::string current = name;
  auto fail = [&] {
    if (leftAs) *leftAs = current;
    return rcOpenFailed;
  };
  // Through a link, the attributes and the overwrite would reach a file
  // somewhere else.
  if (file::IsLink(name)) return fail();
  // A folder is no file: refused before it is renamed.
  std::uint32_t attrs = 0;
  if (file::GetAttributes(name, &attrs) && (attrs & file::attrDirectory) != 0) return fail();
  // The file's other names show the same data: an overwrite would destroy
  // theirs too.
  if (file::LinkCount(name) > 1) return fail();
  std::uint32_t saved = file::attrArchive;
  file::GetAttributes(name, &saved);
  file::SetAttributes(name, file::attrArchive);  // outcome not tested

  // A file that cannot be opened for writing (a running program, one that
  // another program holds) cannot be wiped: found out while it still has
  // its own name, which it keeps, with its attributes.
  // Its stamp also tells the record which file the throw-away names hold.
  file::FileStamp stamp;
  bool stamped = false;
  {
    file::File probe = file::File::OpenReadWrite(name, nullptr, file::Links::refuse);
    stamped = probe.IsOpen() && probe.Stamp(&stamp);
    if (!probe.IsOpen() || otherThanRead(stamped, stamp)) {
      probe.Close();
      file::SetAttributes(name, saved);
      return fail();
    }
  }

  const std::string dir = DirPrefix(name);
  const std::string first = dir + WipeName1;
  const std::string last = dir + WipeName2;

  // The throw-away names that are free go into the program's record before
  // the file takes them, so that a crash leaves no rest of it unwiped under
  // a name nobody looks at. A name that is taken is someone else's.
  // With the file's stamp, a file that takes either name later is not
  // taken for its rest.
  TQJ_ScratchNames names;
  const file::FileStamp* recorded = stamped ? &stamp : nullptr;
  const std::vector<bool> free = file::NamesAreFree({first, last});
  if (free[0] && free[1])
    names = TQJ_ScratchNames(ScratchKind::wipeRest, {first, last}, name, recorded);
  else if (free[0])
    names = TQJ_ScratchNames(ScratchKind::wipeRest, {first}, name, recorded);

  // The throw-away names hide the file's name. When one is taken (a leftover,
  // or a file of the user's), the file is overwritten under the name it has
  // by then: its bytes are never freed unwiped. Any other failure leaves the
  // file where it is, and the caller is told that name.
  file::Error err = file::Error::none;
  for (const std::string* next : {&first, &last}) {
    if (current == *next) continue;  // a leftover of an earlier wipe, finished now
    if (!file::Rename(current, *next, &err)) {
      if (err == file::Error::exists) break;
      return fail();
    }
    current = *next;
  }
  // Nothing is overwritten yet: a wipe that cannot start gives the file its
  // own name back.
  auto notStarted = [&] {
    if (current != name && file::Rename(current, name)) current = name;
    return fail();
  };

  std::uint8_t buf[WipeBufferSize];
  for (auto& b : buf) b = static_cast<std::uint8_t>(RandomValue(256));

  // Never through a link, should one have taken the file's place meanwhile.
  file::File f = file::File::OpenReadWrite(current, nullptr, file::Links::refuse);
  if (!f.IsOpen()) return notStarted();
  // Given another name since it was looked at: its data is no longer its
  // own. Another file under the throw-away name is not the one to wipe.
  file::FileStamp now;
  if (f.LinkCount() > 1 || f.Size() < 0 || otherThanRead(f.Stamp(&now), now)) {
    f.Close();
    return notStarted();
  }
  const std::int64_t size = f.Size();

  std::int64_t written = 0;
  do {
    std::int64_t n = size - written < WipeBufferSize ? size - written : WipeBufferSize;
    // Write reports success only when every byte went out, so a write that
    // moves nothing cannot keep this loop going.
    if (!f.Write(buf, n)) return fail();
    written += n;
  } while (written < size);

  // Unflushed, the overwrite would be dropped from the cache with the
  // truncation and never reach the disk, where the plain bytes stay.
  if (!f.Flush()) return fail();
  if (!f.Seek(0) || !f.Truncate()) return fail();
  if (!f.Close()) return fail();
  if (!file::Delete(current)) return fail();
  // Both names are gone by this routine's own moves: no need to look.
  names.Forget();
  if (leftAs) leftAs->clear();
  return rcOk;
}

}  // namespace kel
