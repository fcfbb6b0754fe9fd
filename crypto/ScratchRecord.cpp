#include "crypto/ScratchRecord.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "crypto/ResultCodes.h"
#include "crypto/TempFile.h"
#include "crypto/WipeFile.h"

namespace kel {
namespace {

TQJ_ScratchRecord* g_program = nullptr;

std::string JoinName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '\\' || last == '/') return folder + name;
  return folder + (folder.find('\\') != std::string::npos ? '\\' : '/') + name;
}

bool KnownKind(char c) {
  return c == static_cast<char>(ScratchKind::cipherPart) || c == static_cast<char>(ScratchKind::plainPart) ||
         c == static_cast<char>(ScratchKind::wipeRest) || c == static_cast<char>(ScratchKind::opened);
}

bool IsOpened(const ScratchEntry& e) { return e.Kind == ScratchKind::opened; }
bool IsPlain(ScratchKind k) { return k == ScratchKind::plainPart || k == ScratchKind::wipeRest; }

// One line an entry: its kind's letter, a tab, the name, a tab, the file
// it stands for and, once the file under the name is made, a tab and its
// stamp (its number on the volume, a colon, its size). Names hold neither
// tabs nor line breaks. A reader that knows no stamp takes it for a part of
// the file's name, which it only shows.
std::string Format(const std::vector<ScratchEntry>& a, const std::vector<ScratchEntry>& b) {
  std::string text;
  for (const auto* list : {&a, &b})
    for (const ScratchEntry& e : *list) {
      text += std::string(1, static_cast<char>(e.Kind)) + '\t' + e.Path + '\t' + e.Of;
      if (e.Stamped) text += '\t' + std::to_string(e.Stamp.id) + ':' + std::to_string(e.Stamp.size);
      text += '\n';
    }
  return text;
}

bool ReadStamp(const std::string& field, file::FileStamp* stamp) {
  const std::size_t colon = field.find(':');
  if (colon == 0 || colon == std::string::npos || colon + 1 == field.size()) return false;
  std::uint64_t id = 0;
  for (std::size_t i = 0; i < colon; ++i) {
    if (field[i] < '0' || field[i] > '9' || id > (UINT64_MAX - 9) / 10) return false;
    id = id * 10 + static_cast<std::uint64_t>(field[i] - '0');
  }
  std::size_t at = colon + 1;
  const bool negative = field[at] == '-';
  if (negative) ++at;
  if (at == field.size()) return false;
  std::int64_t size = 0;
  for (; at < field.size(); ++at) {
    if (field[at] < '0' || field[at] > '9' || size > (INT64_MAX - 9) / 10) return false;
    size = size * 10 + (field[at] - '0');
  }
  stamp->id = id;
  stamp->size = negative ? -size : size;
  return true;
}

// A line that does not read as an entry is passed over: a record cut short
// by a crash loses at most its last line, which was never acted on. A line
// without a stamp is one whose file was not made yet, or of an older
// program, which recorded none.
std::vector<ScratchEntry> Parse(const std::string& text) {
  std::vector<ScratchEntry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() < 3 || fields.size() > 4 || fields[0].size() != 1 || !KnownKind(fields[0][0]) ||
        fields[1].empty())
      continue;
    ScratchEntry e{static_cast<ScratchKind>(fields[0][0]), fields[1], fields[2]};
    if (fields.size() == 4) {
      if (!ReadStamp(fields[3], &e.Stamp)) continue;
      e.Stamped = true;
    }
    entries.push_back(e);
  }
  return entries;
}

std::string LastName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A full path of the form the program's own names have: from a drive or a
// share, every folder named, none of them a way up or a way around.
bool PlainFullPath(const std::string& p) {
#ifdef _WIN32
  const char sep = '\\';
  std::size_t at = 0;
  const unsigned char drive = static_cast<unsigned char>(p.empty() ? 0 : p[0]);
  if (p.size() >= 3 && ((drive | 0x20) >= 'a' && (drive | 0x20) <= 'z') && p[1] == ':' && p[2] == sep) {
    at = 3;
  } else if (p.size() > 2 && p[0] == sep && p[1] == sep && p[2] != '?' && p[2] != '.') {
    const std::size_t server = p.find(sep, 2);
    if (server == std::string::npos || server == 2) return false;
    const std::size_t share = p.find(sep, server + 1);
    if (share == std::string::npos || share == server + 1) return false;
    at = share + 1;
  } else {
    return false;
  }
  if (p.find('/') != std::string::npos || p.find(':', at) != std::string::npos) return false;
#else
  const char sep = '/';
  if (p.empty() || p[0] != sep) return false;
  std::size_t at = 1;
#endif
  for (;;) {
    const std::size_t end = p.find(sep, at);
    const std::string part = p.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    at = end + 1;
  }
}

// The name is one the program gives for the file the entry stands for,
// beside it.
bool NameOfItsForm(const ScratchEntry& e) {
  if (!PlainFullPath(e.Path) || !PlainFullPath(e.Of) || !file::SameName(DirPrefix(e.Path), DirPrefix(e.Of)))
    return false;
  const std::string name = LastName(e.Path);
  if (e.Kind == ScratchKind::wipeRest) return name == WipeName1 || name == WipeName2;
  if (!IsBesideName(name)) return false;
  const std::string of = LastName(e.Of);
  const std::size_t stem = name.rfind("~kd");
  return stem == 0 || (stem == of.size() + 1 && file::SameName(name.substr(0, of.size()), of));
}

// The file under the name is the one made there, as far as its stamp
// tells; one not stamped yet is told by its name and place alone. A wiped
// file keeps its size until it is cut to nothing.
bool TheFileMadeThere(const ScratchEntry& e) {
  if (!e.Stamped) return true;
  file::FileStamp now;
  if (!file::StampOf(e.Path, &now) || !now.SameFile(e.Stamp)) return false;
  return e.Kind != ScratchKind::wipeRest || now.size == e.Stamp.size || now.size == 0;
}

ScratchEntry* Find(std::vector<ScratchEntry>& list, const std::string& path, bool opened) {
  for (ScratchEntry& e : list)
    if (IsOpened(e) == opened && file::SameName(e.Path, path)) return &e;
  return nullptr;
}

std::vector<ScratchEntry> ReadRecord(const std::string& path) {
  file::File f = file::File::OpenRead(path);
  if (!f.IsOpen()) return {};
  std::string text;
  char buf[4096];
  for (;;) {
    const std::int64_t n = f.Read(buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return Parse(text);
}

}  // namespace

std::string TQJ_ScratchRecord::RecordPath(int slot) const {
  return JoinName(folder_, "names." + std::to_string(slot));
}

bool TQJ_ScratchRecord::Open(const std::string& folder) {
  Close();
  folder_ = folder;
  for (int slot = 0; slot < kSlots; ++slot) {
    file::Error err = file::Error::none;
    lock_ = file::File::OpenExclusive(RecordPath(slot) + ".lock", &err);
    if (lock_.IsOpen()) {
      slot_ = slot;
      inherited_ = ReadRecord(RecordPath(slot));
      return true;
    }
    if (err != file::Error::accessDenied) break;  // no folder to keep a record in
  }
  folder_.clear();
  return false;
}

void TQJ_ScratchRecord::Close() {
  if (!IsOpen()) return;
  // The program's end ends the watch of its opened files, and a name gone
  // from the disk, whoever removed it, has nothing left to finish.
  for (auto* list : {&entries_, &inherited_})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [](const ScratchEntry& e) { return IsOpened(e) || !file::Exists(e.Path); }),
                list->end());
  if (entries_.empty() && inherited_.empty()) {
    record_.Close();
    file::Delete(RecordPath(slot_));
  } else {
    Write(true, true);
    record_.Close();
  }
  written_ = -1;
  lock_.Close();
  entries_.clear();
  inherited_.clear();
  slot_ = -1;
  folder_.clear();
}

bool TQJ_ScratchRecord::Write(bool flush, bool cut) {
  if (!IsOpen()) return false;
  if (!record_.IsOpen()) {
    record_ = file::File::OpenReadWrite(RecordPath(slot_));
    if (!record_.IsOpen()) record_ = file::File::Create(RecordPath(slot_));
    if (!record_.IsOpen()) return false;
    written_ = -1;
  }
  std::string text = Format(entries_, inherited_);
  // Blank lines read as nothing. Cutting the file costs as much as the
  // write itself, several times for every file of a run.
  const auto length = static_cast<std::int64_t>(text.size());
  cut = cut || written_ < 0;
  if (!cut && length < written_) text.append(static_cast<std::size_t>(written_ - length), '\n');
  const auto size = static_cast<std::int64_t>(text.size());
  const bool ok = record_.Seek(0) && record_.Write(text.data(), size) && (!cut || record_.Truncate()) &&
                  (!flush || record_.Flush());
  written_ = ok ? size : -1;
  return ok;
}

bool TQJ_ScratchRecord::Add(const std::vector<ScratchEntry>& entries) {
  if (!IsOpen()) return false;
  for (const ScratchEntry& e : entries) {
    ScratchEntry* held = Find(entries_, e.Path, IsOpened(e));
    if (!held) held = Find(inherited_, e.Path, IsOpened(e));
    if (!held) {
      entries_.push_back(e);
      continue;
    }
    // Plain text under the name stays recorded as such until it is gone.
    if (IsPlain(held->Kind) && !IsPlain(e.Kind) && file::Exists(held->Path)) continue;
    *held = e;
  }
  return Write(true, false);
}

void TQJ_ScratchRecord::SetStamp(const std::vector<std::string>& paths, const file::FileStamp& stamp) {
  if (!IsOpen()) return;
  // Not written now: a rewrite of the record that a power loss catches
  // unflushed would lose the names it holds. Until the record's next
  // write, the name and its place alone tell the file.
  for (const std::string& p : paths)
    if (ScratchEntry* e = Find(entries_, p, false)) {
      e->Stamped = true;
      e->Stamp = stamp;
    }
}

void TQJ_ScratchRecord::Remove(const std::vector<std::string>& paths, bool evenIfThere) {
  if (!IsOpen()) return;
  const std::size_t before = entries_.size();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&paths, evenIfThere](const ScratchEntry& e) {
                                  if (IsOpened(e)) return false;
                                  for (const std::string& p : paths)
                                    if (file::SameName(p, e.Path)) return evenIfThere || !file::Exists(e.Path);
                                  return false;
                                }),
                 entries_.end());
  if (entries_.size() != before) Write(false, false);
}

void TQJ_ScratchRecord::RemoveOpened(const std::string& path) {
  if (!IsOpen()) return;
  const std::size_t before = entries_.size();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&path](const ScratchEntry& e) { return IsOpened(e) && file::SameName(e.Path, path); }),
                 entries_.end());
  if (entries_.size() != before) Write(false, false);
}

bool TQJ_ScratchRecord::Holds(const std::string& path) const {
  for (const auto* list : {&entries_, &inherited_})
    for (const ScratchEntry& e : *list)
      if (!IsOpened(e) && file::SameName(e.Path, path)) return true;
  return false;
}

std::vector<ScratchLeftover> TQJ_ScratchRecord::FinishLeftovers() {
  std::vector<ScratchLeftover> done;
  if (!IsOpen()) return done;
  // Every ended program's entries go into this program's record, on the
  // disk, before the first is touched: a stop meanwhile leaves each one
  // still to finish to the start after. Only then do their records go.
  std::vector<ScratchEntry> left = std::move(inherited_);
  inherited_.clear();
  std::vector<int> taken;
  std::vector<file::File> locks;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot == slot_) continue;
    // Held: that program is running, and its names are in use.
    file::File lock = file::File::OpenExclusive(RecordPath(slot) + ".lock");
    if (!lock.IsOpen() || !file::Exists(RecordPath(slot))) continue;
    for (const ScratchEntry& e : ReadRecord(RecordPath(slot))) left.push_back(e);
    taken.push_back(slot);
    locks.push_back(std::move(lock));
  }
  std::vector<ScratchEntry> todo;
  for (const ScratchEntry& e : left) {
    if (Find(entries_, e.Path, IsOpened(e))) continue;
    entries_.push_back(e);
    todo.push_back(e);
  }
  if (Write(true, true))
    for (int slot : taken) file::Delete(RecordPath(slot));
  locks.clear();

  for (const ScratchEntry& e : todo) {
    bool keep = false;
    if (IsOpened(e)) {
      // Never touched: only the user has its password.
      if (PlainFullPath(e.Path) && PlainFullPath(e.Of) && file::Exists(e.Path)) done.push_back({e, false});
    } else if (file::Exists(e.Path) && NameOfItsForm(e) && TheFileMadeThere(e)) {
      // Anything else under a recorded name is passed over, unsaid: it is
      // nothing the program made.
      const bool removed = e.Kind == ScratchKind::cipherPart ? file::Delete(e.Path) : WipeFile(e.Path) == rcOk;
      done.push_back({e, removed});
      keep = !removed;
    }
    if (keep) continue;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&e](const ScratchEntry& x) {
                                    return IsOpened(x) == IsOpened(e) && file::SameName(x.Path, e.Path);
                                  }),
                   entries_.end());
    Write(true, false);
  }
  Write(true, true);
  return done;
}

bool IsThrowAwayName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  if (IsBesideName(cut == std::string::npos ? path : path.substr(cut + 1))) return true;
  return g_program && g_program->Holds(path);
}

void UseScratchRecord(TQJ_ScratchRecord* record) { g_program = record; }
TQJ_ScratchRecord* ProgramScratchRecord() { return g_program; }

TQJ_ScratchNames::TQJ_ScratchNames(ScratchKind kind, std::initializer_list<std::string> paths, const std::string& of,
                                   const file::FileStamp* stamp)
    : record_(ProgramScratchRecord()), paths_(paths) {
  if (!record_ || !record_->IsOpen()) {
    record_ = nullptr;
    return;
  }
  std::vector<ScratchEntry> entries;
  for (const std::string& p : paths_) {
    entries.push_back({kind, p, of});
    if (stamp) {
      entries.back().Stamped = true;
      entries.back().Stamp = *stamp;
    }
  }
  record_->Add(entries);
}

TQJ_ScratchNames::TQJ_ScratchNames(TQJ_ScratchNames&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)), paths_(std::move(other.paths_)) {}

TQJ_ScratchNames& TQJ_ScratchNames::operator=(TQJ_ScratchNames&& other) noexcept {
  if (this != &other) {
    Release();
    record_ = std::exchange(other.record_, nullptr);
    paths_ = std::move(other.paths_);
  }
  return *this;
}

void TQJ_ScratchNames::Release() {
  if (record_ && record_ == ProgramScratchRecord()) record_->Remove(paths_);
  record_ = nullptr;
  paths_.clear();
}

void TQJ_ScratchNames::SetStamp(const file::FileStamp& stamp) {
  if (record_ && record_ == ProgramScratchRecord()) record_->SetStamp(paths_, stamp);
}

void TQJ_ScratchNames::Forget() {
  if (record_ && record_ == ProgramScratchRecord()) record_->Remove(paths_, true);
  record_ = nullptr;
  paths_.clear();
}

}  // namespace kel
