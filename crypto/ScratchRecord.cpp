#include "crypto/ScratchRecord.h"

#include <algorithm>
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
         c == static_cast<char>(ScratchKind::wipeRest);
}

// One line an entry: its kind's letter, a tab, the name, a tab, the file
// it stands for. Names hold neither tabs nor line breaks.
std::string Format(const std::vector<ScratchEntry>& a, const std::vector<ScratchEntry>& b) {
  std::string text;
  for (const auto* list : {&a, &b})
    for (const ScratchEntry& e : *list) text += std::string(1, static_cast<char>(e.Kind)) + '\t' + e.Path + '\t' + e.Of + '\n';
  return text;
}

// A line that does not read as an entry is passed over: a record cut short
// by a crash loses at most its last line, which was never acted on.
std::vector<ScratchEntry> Parse(const std::string& text) {
  std::vector<ScratchEntry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t tab = line.find('\t', 2);
    if (line.size() < 3 || !KnownKind(line[0]) || line[1] != '\t' || tab == std::string::npos || tab == 2) continue;
    entries.push_back({static_cast<ScratchKind>(line[0]), line.substr(2, tab - 2), line.substr(tab + 1)});
  }
  return entries;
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
  for (const ScratchEntry& e : entries)
    if (!Holds(e.Path)) entries_.push_back(e);
  return Write(true, false);
}

void TQJ_ScratchRecord::Remove(const std::vector<std::string>& paths, bool evenIfThere) {
  if (!IsOpen()) return;
  const std::size_t before = entries_.size();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&paths, evenIfThere](const ScratchEntry& e) {
                                  for (const std::string& p : paths)
                                    if (file::SameName(p, e.Path)) return evenIfThere || !file::Exists(e.Path);
                                  return false;
                                }),
                 entries_.end());
  if (entries_.size() != before) Write(false, false);
}

bool TQJ_ScratchRecord::Holds(const std::string& path) const {
  for (const auto* list : {&entries_, &inherited_})
    for (const ScratchEntry& e : *list)
      if (file::SameName(e.Path, path)) return true;
  return false;
}

std::vector<ScratchLeftover> TQJ_ScratchRecord::FinishLeftovers() {
  std::vector<ScratchLeftover> done;
  if (!IsOpen()) return done;
  std::vector<ScratchEntry> kept;
  auto finish = [&](const std::vector<ScratchEntry>& entries) {
    for (const ScratchEntry& e : entries) {
      // Gone already: the work got past it, or its name was never made.
      if (!file::Exists(e.Path)) continue;
      const bool removed = e.Kind == ScratchKind::cipherPart ? file::Delete(e.Path) : WipeFile(e.Path) == rcOk;
      if (!removed) kept.push_back(e);
      done.push_back({e, removed});
    }
  };
  // Kept in the record until finished: a crash now leaves them for the
  // start after.
  const std::vector<ScratchEntry> own = inherited_;
  finish(own);
  inherited_.clear();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot == slot_) continue;
    // Held: that program is running, and its names are in use.
    file::File lock = file::File::OpenExclusive(RecordPath(slot) + ".lock");
    if (!lock.IsOpen()) continue;
    const std::string path = RecordPath(slot);
    if (!file::Exists(path)) continue;
    finish(ReadRecord(path));
    file::Delete(path);
  }
  for (const ScratchEntry& e : kept)
    if (!Holds(e.Path)) entries_.push_back(e);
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

TQJ_ScratchNames::TQJ_ScratchNames(ScratchKind kind, std::initializer_list<std::string> paths, const std::string& of)
    : record_(ProgramScratchRecord()), paths_(paths) {
  if (!record_ || !record_->IsOpen()) {
    record_ = nullptr;
    return;
  }
  std::vector<ScratchEntry> entries;
  for (const std::string& p : paths_) entries.push_back({kind, p, of});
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

void TQJ_ScratchNames::Forget() {
  if (record_ && record_ == ProgramScratchRecord()) record_->Remove(paths_, true);
  record_ = nullptr;
  paths_.clear();
}

}  // namespace kel
