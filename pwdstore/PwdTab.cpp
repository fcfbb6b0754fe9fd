#include "pwdstore/PwdTab.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "crypto/CRC32.h"
#include "crypto/Engine.h"
#include "crypto/Idea.h"
#include "crypto/MessageLoop.h"
#include "crypto/TempFile.h"
#include "crypto/Tools.h"
#include "platform/file/File.h"

namespace kel {

void TQJ_MemoryStream::Write(const void* buf, std::size_t count) {
  if (count == 0) return;
  const auto pos = static_cast<std::size_t>(pos_);
  if (bytes_.size() < pos + count) bytes_.resize(pos + count);
  std::memcpy(bytes_.data() + pos, buf, count);
  pos_ += static_cast<std::int64_t>(count);
}

void WipeStream(TQJ_MemoryStream& stream) {
  // A fixed zero block: wiping needs no allocation that could fail.
  static const std::uint8_t zeros[ChunkSize] = {};
  std::int64_t left = stream.Size();
  stream.Seek(0);
  while (left > 0) {
    const std::int64_t n = std::min<std::int64_t>(left, ChunkSize);
    stream.Write(zeros, static_cast<std::size_t>(n));
    left -= n;
  }
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = file::FoldCase(static_cast<unsigned char>(a[i]));
    const unsigned char y = file::FoldCase(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string_view TQJ_EntryList::operator[](std::int32_t i) const {
  const SecureBytes& l = lines_.at(static_cast<std::size_t>(i));
  return std::string_view(reinterpret_cast<const char*>(l.data()), l.size());
}

bool TQJ_EntryList::Add(std::string_view line) {
  auto it = std::lower_bound(lines_.begin(), lines_.end(), line, [](const SecureBytes& l, std::string_view v) {
    return CompareText(std::string_view(reinterpret_cast<const char*>(l.data()), l.size()), v) < 0;
  });
  if (it != lines_.end() &&
      CompareText(std::string_view(reinterpret_cast<const char*>(it->data()), it->size()), line) == 0)
    return false;
  lines_.insert(it, SecureBytes(line.begin(), line.end()));
  return true;
}

void TQJ_EntryList::Delete(std::int32_t i) {
  SecureBytes& l = lines_.at(static_cast<std::size_t>(i));
  WipeMemory(l.data(), l.size());
  lines_.erase(lines_.begin() + i);
}

namespace {

bool StartsWithName(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == '=' &&
         CompareText(line.substr(0, name.size()), name) == 0;
}

}  // namespace

std::int32_t TQJ_EntryList::IndexOfName(std::string_view name,
                                        const std::function<bool(std::string_view)>& taken) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const std::string_view line = (*this)[i];
    if (!StartsWithName(line, name)) continue;
    bool longer = false;
    for (auto eq = line.find('=', name.size() + 1); taken && !longer && eq != std::string_view::npos;
         eq = line.find('=', eq + 1))
      longer = taken(line.substr(0, eq));
    if (!longer) return i;
  }
  return -1;
}

std::string_view TQJ_EntryList::ValueAfter(std::int32_t i, std::string_view name) const {
  const std::string_view line = (*this)[i];
  return line.size() > name.size() ? line.substr(name.size() + 1) : std::string_view();
}

void TQJ_EntryList::Clear() {
  for (SecureBytes& l : lines_) WipeMemory(l.data(), l.size());
  lines_.clear();
}

namespace {

constexpr std::int32_t kKeyBytes = 16;
static_assert(ChunkSize % 8 == 0, "a chunk holds whole cipher blocks");

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Text length L to padded length P: 1 to 8 padding bytes.
std::int64_t PaddedLength(std::int64_t l) { return l + 8 - l % 8; }

// Everything made from the key, and the CBC chain, which starts from a
// zero block; zeroed on every exit.
struct CipherState {
  IdeaKeySchedule enc{};
  IdeaKeySchedule dec{};
  std::uint16_t check = 0;
  std::uint8_t chain[8] = {};
  ~CipherState() { ZeroBytes(this, sizeof *this); }
};

// The database key: the 16-byte IDEA key of the master password; its check
// covers only the first min(PwdLen, 16) key bytes.
bool PrepareKey(const TQJ_MasterPass& m, bool forDecrypt, CipherState& cs) {
  const std::int32_t used = std::min(m.PwdLen, kKeyBytes);
  if (used < 1 || static_cast<std::size_t>(used) > m.Pwd.size()) return false;
  std::uint8_t key[kKeyBytes];
  MakeKey(m, emIDEA, key);
  cs.check = KeyCheck(key, used);
  IdeaExpandKey(key, cs.enc);
  if (forDecrypt) IdeaInvertKey(cs.enc, cs.dec);
  ZeroBytes(key, sizeof key);
  return true;
}

// The file layer reads short only at the end of the file, so fewer bytes
// than asked for means the file is shorter than it should be.
bool ReadFull(file::File& f, void* buf, std::int64_t count) { return f.Read(buf, count) == count; }

// Wipes the plain text however the operation ends.
struct StreamWiper {
  TQJ_MemoryStream& s;
  ~StreamWiper() { WipeStream(s); }
};

// The checksum does not cover L, so a length moved within the padding still
// matches. The writer ends every text in CR LF and writes no zero byte:
// anything else is a damaged length or damaged data.
bool WellFormedText(const std::uint8_t* d, std::size_t len) {
  if (len == 0) return true;
  return len >= 2 && d[len - 2] == '\r' && d[len - 1] == '\n' && std::memchr(d, 0, len) == nullptr;
}

// Lines end at CR LF, a lone CR or a lone LF.
void SplitLines(const std::uint8_t* d, std::size_t len, TQJ_EntryList& out) {
  const char* t = reinterpret_cast<const char*>(d);
  std::size_t start = 0, i = 0;
  while (i < len) {
    if (t[i] == '\r' || t[i] == '\n') {
      out.Add(std::string_view(t + start, i - start));
      if (t[i] == '\r' && i + 1 < len && t[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < len) out.Add(std::string_view(t + start, len - start));
}

// A length that does not fit the data is damage, whatever the checksum.
bool LengthFits(std::int32_t textLen, std::int64_t dataLen) { return textLen >= 0 && PaddedLength(textLen) == dataLen; }

// serve: the message loop has a turn after each chunk.
std::int32_t Load(TQJ_EntryList& entries, const TQJ_MasterPass& master, std::int32_t decode, bool serve = true) {
  if (master.Dir.empty()) return rcOpenFailed;
  file::Error err = file::Error::none;
  file::File f = file::File::OpenRead(master.Dir, &err);
  // Only a missing file or folder means "no database yet": a locked or
  // denied one must not be taken for absent and later overwritten.
  if (!f.IsOpen()) return err == file::Error::notFound ? rcOpenFailed : rcReadFailed;

  std::uint8_t header[PwdHeaderSize];
  if (!ReadFull(f, header, PwdHeaderSize)) return rcReadFailed;
  if (std::memcmp(header, "PT98", 4) != 0) return rcNotCrypted;

  CipherState cs;
  if (!PrepareKey(master, true, cs)) return rcBadPassword;
  if (cs.check != static_cast<std::uint16_t>(header[12] | header[13] << 8)) return rcBadPassword;
  if (decode == 0) return rcOk;

  const auto textLen = static_cast<std::int32_t>(GetU32(header + 4));
  const std::uint32_t storedCrc = GetU32(header + 8);
  const std::int64_t size = f.Size();
  if (size < 0) return rcReadFailed;
  const std::int64_t dataLen = size - PwdHeaderSize;
  if (!LengthFits(textLen, dataLen)) return rcBadPassword;

  SecureBytes chunk(ChunkSize);
  TQJ_MemoryStream plain;
  StreamWiper wiper{plain};
  plain.Reserve(static_cast<std::size_t>(textLen));

  std::uint32_t crc = 0;
  for (std::int64_t done = 0; done < dataLen;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(ChunkSize, dataLen - done));
    std::uint8_t* p = chunk.data();
    if (!ReadFull(f, p, n)) return rcReadFailed;
    IdeaCbcDecrypt(cs.dec, p, static_cast<std::size_t>(n) / 8, cs.chain, ActiveEngine());
    const std::int64_t keep = std::min<std::int64_t>(n, textLen - done);
    if (keep > 0) plain.Write(p, static_cast<std::size_t>(keep));
    if (serve) ProcessMessages();
    crc = UpdateCRC(crc, p, n);
    done += n;
  }
  f.Close();
  if (crc != storedCrc) return rcBadPassword;
  if (!WellFormedText(plain.Data(), static_cast<std::size_t>(plain.Size()))) return rcBadPassword;

  TQJ_EntryList loaded;
  SplitLines(plain.Data(), static_cast<std::size_t>(plain.Size()), loaded);
  entries.Swap(loaded);  // the old content is wiped with `loaded`
  return rcOk;
}

// Removes the unfinished temporary file unless the save went through.
struct TempFile {
  file::File& f;
  const std::string& path;
  bool done = false;
  ~TempFile() {
    if (done) return;
    if (f.IsOpen()) f.Close();
    file::Delete(path);
  }
};

std::int32_t Save(const TQJ_EntryList& entries, const TQJ_MasterPass& master) {
  if (master.Dir.empty()) return rcCreateFailed;
  CipherState cs;
  if (!PrepareKey(master, false, cs)) return rcBadPassword;

  // The new database is written beside the old one and put in its place
  // only when complete, so a failure loses no stored password.
  std::string tmpPath;
  // Recorded while it is there, so that the start after a crash deletes
  // it; it holds the entries only encrypted.
  TQJ_ScratchNames names;
  file::File f = CreateFileBeside(master.Dir, &tmpPath, &names, ScratchKind::cipherPart);
  if (!f.IsOpen()) return rcCreateFailed;
  TempFile tmp{f, tmpPath};

  SecureBytes chunk(ChunkSize);
  TQJ_MemoryStream text;
  StreamWiper wiper{text};
  for (std::int32_t i = 0; i < entries.Count(); ++i) {
    const std::string_view line = entries[i];
    text.Write(line.data(), line.size());
    text.Write("\r\n", 2);
  }
  const std::int64_t textLen = text.Size();
  if (textLen > INT32_MAX - 8) return rcWriteFailed;  // L is a signed 32-bit field
  const std::int64_t padded = PaddedLength(textLen);

  std::uint8_t header[PwdHeaderSize] = {'P', 'T', '9', '8'};
  PutU32(header + 4, static_cast<std::uint32_t>(textLen));
  header[12] = static_cast<std::uint8_t>(cs.check);
  header[13] = static_cast<std::uint8_t>(cs.check >> 8);
  if (!f.Write(header, PwdHeaderSize)) return rcWriteFailed;

  std::uint32_t crc = 0;
  for (std::int64_t done = 0; done < padded;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(ChunkSize, padded - done));
    std::uint8_t* p = chunk.data();
    const std::int64_t fromText = std::max<std::int64_t>(0, std::min<std::int64_t>(n, textLen - done));
    if (fromText > 0) std::memcpy(p, text.Data() + done, static_cast<std::size_t>(fromText));
    std::memset(p + fromText, 0, static_cast<std::size_t>(n - fromText));
    crc = UpdateCRC(crc, p, n);
    IdeaCbcEncrypt(cs.enc, p, static_cast<std::size_t>(n) / 8, cs.chain, ActiveEngine());
    if (!f.Write(p, n)) return rcWriteFailed;
    done += n;
  }

  std::uint8_t crcBytes[4];
  PutU32(crcBytes, crc);
  if (!f.Seek(8) || !f.Write(crcBytes, 4)) return rcWriteFailed;
  // On the disk before it replaces the old database: after a power loss a
  // replaced file that was never flushed can come back empty.
  if (!f.Flush() || !f.Close()) return rcWriteFailed;
  if (!file::MoveReplace(tmpPath, master.Dir)) return rcWriteFailed;
  tmp.done = true;
  names.Forget();
  return rcOk;
}

std::int32_t LoadCaught(TQJ_EntryList& entries, const TQJ_MasterPass& master, std::int32_t decode,
                        bool serve = true) {
  try {
    return Load(entries, master, decode, serve);
  } catch (const std::bad_alloc&) {
    return rcNoMemory;
  }
}

std::int32_t SaveCaught(const TQJ_EntryList& entries, const TQJ_MasterPass& master) {
  try {
    return Save(entries, master);
  } catch (const std::bad_alloc&) {
    return rcNoMemory;
  }
}

}  // namespace

std::int32_t TQJ_PwdTable::LoadTable(std::int32_t decode) { return LoadCaught(Entries, Master, decode); }

std::int32_t TQJ_PwdTable::SaveTable() { return SaveCaught(Entries, Master); }

// Marks the table busy for one operation; a second one started meanwhile
// (from a handler the load or the prompt lets run) finds it taken.
class TQJ_PwdTable::Guard {
 public:
  explicit Guard(TQJ_PwdTable& t) : t_(t), entered_(!t.busy_) { t_.busy_ = true; }
  ~Guard() {
    if (entered_) t_.busy_ = false;
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  TQJ_PwdTable& t_;
  bool entered_;
};

namespace {

// A line break would split the entry into lines of its own, and a zero byte
// makes the whole database text malformed on the next load.
bool FitsOneLine(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

bool Loaded(std::int32_t rc) { return rc == rcOk || rc == rcOpenFailed; }

// Whether a longer name taken from the start of a line names a file, plain
// or encrypted: then the line is that file's entry. The name may hold part
// of a password, so its copy is zeroed.
bool NamesAFile(std::string_view name) {
  std::string p;
  p.reserve(name.size() + 4);
  p.assign(name);
  bool found = file::Exists(p);
  if (!found) {
    p += ".cry";
    found = file::Exists(p);
  }
  ZeroBytes(p.data(), static_cast<std::int32_t>(p.size()));
  return found;
}

constexpr int kLockTries = 10;
constexpr auto kLockPause = std::chrono::milliseconds(100);

// The database's lock file, held exclusively while this lives; another
// holder is waited for a moment.
class DatabaseLock {
 public:
  explicit DatabaseLock(const std::string& database) : taken_(Take(database)) {}
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  bool Taken() const { return taken_; }

 private:
  bool Take(const std::string& database) {
    if (database.empty()) return true;
    const std::string path = database + PwdLockSuffix;
    for (int i = 1;; ++i) {
      file::Error err = file::Error::none;
      lock_ = file::File::OpenExclusive(path, &err);
      // Without the database's folder there is nothing to keep apart: the
      // load finds no database and the save reports its failure.
      if (lock_.IsOpen() || err == file::Error::notFound) return true;
      if (i == kLockTries) return false;
      std::this_thread::sleep_for(kLockPause);
    }
  }

  file::File lock_;
  bool taken_;
};

// Whether the header's length fits the file's data: a wrong master
// password on a whole database is told apart from damage by it.
bool HeaderFitsData(const std::string& database) {
  file::File f = file::File::OpenRead(database);
  std::uint8_t header[PwdHeaderSize];
  if (!f.IsOpen() || !ReadFull(f, header, PwdHeaderSize)) return false;
  const std::int64_t size = f.Size();
  return size >= PwdHeaderSize && LengthFits(static_cast<std::int32_t>(GetU32(header + 4)), size - PwdHeaderSize);
}

// The master password test's look at the database: rcOpenFailed when there
// is none, rcBadPassword when the key check refuses a database that is
// whole, rcOk when it opens it; anything else is a database that cannot be
// read. The decoded entries go at once, wiped.
std::int32_t TestDatabase(const TQJ_MasterPass& master) {
  TQJ_EntryList entries;
  const std::int32_t rc = LoadCaught(entries, master, 0);
  if (rc == rcOpenFailed) return rc;
  if (rc == rcBadPassword) return HeaderFitsData(master.Dir) ? rcBadPassword : rcReadFailed;
  if (rc != rcOk) return rc;
  // Read whole without the message loop: the test runs in the dialog's
  // handler, which must not be entered again meanwhile.
  return LoadCaught(entries, master, 1, false) == rcOk ? rcOk : rcReadFailed;
}

}  // namespace

TQJ_PwdTable::MasterTest TQJ_PwdTable::TestMaster() {
  MasterTest result = MasterTest::taken;
  const char* failure = nullptr;
  {
    const DatabaseLock lock(Master.Dir);
    std::int32_t rc = rcReadFailed;
    if (!lock.Taken()) {
      result = MasterTest::busy;
      failure = PwdDatabaseBusy;
    } else if ((rc = TestDatabase(Master)) == rcBadPassword) {
      result = MasterTest::refused;
    } else if (rc != rcOk && rc != rcOpenFailed) {
      failure = PwdDatabaseError;
    }
  }
  // Said once the lock is let go: no box keeps another Keldara waiting.
  if (failure && ReportError) ReportError(failure);
  return result;
}

// Wipes the decoded entries on every way out of a store operation. A
// failure is reported on the way out, once they are gone and the lock is
// let go (the session ends first): no message box stands over decoded
// passwords or keeps another Keldara waiting.
class TQJ_PwdTable::EntryWipe {
 public:
  explicit EntryWipe(TQJ_PwdTable& t) : t_(t) {}
  ~EntryWipe() {
    if (armed_) t_.WipeEntries();
    if (failure_ && t_.ReportError) t_.ReportError(failure_);
  }
  EntryWipe(const EntryWipe&) = delete;
  EntryWipe& operator=(const EntryWipe&) = delete;
  // For a refusal before the database is touched: the list stays as it is.
  void Dismiss() { armed_ = false; }
  void Fail(const char* text = PwdDatabaseError) {
    t_.WipeEntries();
    failure_ = text;
  }

 private:
  TQJ_PwdTable& t_;
  bool armed_ = true;
  const char* failure_ = nullptr;
};

// One operation's hold on the database file: a copy of the master password
// and the path as they were when it began, and the lock, from its load to
// its save.
class TQJ_PwdTable::Session {
 public:
  explicit Session(TQJ_PwdTable& t) : t_(t), master_(t.Master), lock_(master_.Dir) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Empties Entries and loads the database into them; true also when
  // there is no database yet (the list is then empty). False, with the
  // failure noted, when another Keldara holds the database or it cannot be
  // loaded.
  bool Load(EntryWipe& wipe) {
    t_.WipeEntries();
    if (!lock_.Taken()) {
      wipe.Fail(PwdDatabaseBusy);
      return false;
    }
    if (Loaded(LoadCaught(t_.Entries, master_, 1))) return true;
    wipe.Fail();
    return false;
  }
  bool Save() { return SaveCaught(t_.Entries, master_) == rcOk; }

 private:
  TQJ_PwdTable& t_;
  const TQJ_MasterPass master_;
  const DatabaseLock lock_;
};

bool TQJ_PwdTable::AskMaster() {
  if (!Master.Valid && PromptMaster) PromptMaster(Master);
  return Master.Valid;
}

std::int32_t TQJ_PwdTable::EntryOf(const std::string& path) const { return Entries.IndexOfName(path, NamesAFile); }

void TQJ_PwdTable::StorePassword(const std::string& path, const TQJ_Pwd& cur) {
  Guard g(*this);
  if (!g || !Master.Store) return;
  if (AskMaster()) DoAdd(path, cur);
}

bool TQJ_PwdTable::LookupPassword(const std::string& path, TQJ_Pwd& cur, Take how) {
  Guard g(*this);
  if (!g || !Master.Store) return false;
  return AskMaster() && DoTake(path, cur, how);
}

bool TQJ_PwdTable::RemoveEntry(const std::string& path) {
  Guard g(*this);
  if (!g || !Master.Store || !Master.Valid) return false;
  return DoRemove(path);
}

void TQJ_PwdTable::AddEntry(const std::string& path, const TQJ_Pwd& cur) {
  Guard g(*this);
  if (g) DoAdd(path, cur);
}

bool TQJ_PwdTable::TakeEntry(const std::string& path, TQJ_Pwd& cur, Take how) {
  Guard g(*this);
  return g && DoTake(path, cur, how);
}

void TQJ_PwdTable::DoAdd(const std::string& path, const TQJ_Pwd& cur) {
  const std::int32_t n = cur.PwdLen;
  if (n < MinStoredPwdLen || static_cast<std::size_t>(n) > cur.Pwd.size() || !FitsOneLine(path)) return;
  EntryWipe wipe(*this);
  try {
    // The line is made first: a password that would break the file is
    // refused before the database is touched.
    SecureBytes line(path.begin(), path.end());
    line.push_back('=');
    const std::size_t at = line.size();
    line.insert(line.end(), cur.Pwd.data(), cur.Pwd.data() + n);
    MaskPassword(line.data() + at, n);
    const std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
    if (!FitsOneLine(text.substr(at))) {
      wipe.Dismiss();
      return;
    }

    Session session(*this);
    if (!session.Load(wipe)) return;
    // A database from before names folded beyond A-Z may hold one path
    // under two spellings of its case: all of them go, so it keeps one entry.
    for (std::int32_t old; (old = EntryOf(path)) >= 0;) Entries.Delete(old);
    Entries.Add(text);
    if (!session.Save()) wipe.Fail();
  } catch (const std::bad_alloc&) {
    wipe.Fail();
  }
}

bool TQJ_PwdTable::DoTake(const std::string& path, TQJ_Pwd& cur, Take how) {
  EntryWipe wipe(*this);
  try {
    Session session(*this);
    if (!session.Load(wipe)) return false;
    const std::int32_t i = EntryOf(path);
    const std::string_view value = i >= 0 ? Entries.ValueAfter(i, path) : std::string_view();
    // No key can be made from a short value: it counts as no entry, and the
    // file stays as it is.
    if (i < 0 || value.size() < static_cast<std::size_t>(MinStoredPwdLen) || value.size() > INT32_MAX) return false;
    cur.SetPassword(value.data(), static_cast<std::int32_t>(value.size()));
    if (how == Take::keep) return true;
    Entries.Delete(i);
    if (!session.Save()) wipe.Fail();
    return true;
  } catch (const std::bad_alloc&) {
    wipe.Fail();
    return false;
  }
}

bool TQJ_PwdTable::DoRemove(const std::string& path) {
  EntryWipe wipe(*this);
  try {
    Session session(*this);
    if (!session.Load(wipe)) return false;
    const std::int32_t i = EntryOf(path);
    if (i < 0) return false;
    Entries.Delete(i);
    if (session.Save()) return true;
  } catch (const std::bad_alloc&) {
  }
  wipe.Fail();
  return false;
}

}  // namespace kel
