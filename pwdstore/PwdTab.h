// The password database: the master password, the sorted list of
// "path=password" lines and the "PT98" file that holds them, IDEA-encrypted
// under the master password.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/FilePassword.h"
#include "crypto/SecureMemory.h"

namespace kel {

// Default of the database path setting; the preferences dialog puts it in
// place of an empty path.
constexpr const char* DefaultDatabasePath = "c:\\xwords.001";

constexpr std::int32_t PwdHeaderSize = 14;

// The one message of the store operations; it never names a file or a
// password.
constexpr const char* PwdDatabaseError = "Error occured while accessing database of passwords.";
// An operation that would change the database while another Keldara works
// on it, after a short wait, does nothing and says so.
constexpr const char* PwdDatabaseBusy =
    "The database of passwords is in use by another Keldara. Please try again in a moment.";
// Beside the database: held from the load to the save of every operation
// on the database, and by the master password test, so that no two writers
// overwrite each other and no reader, whose open file cannot be replaced,
// makes a writer's save fail.
constexpr const char* PwdLockSuffix = ".lock";

// A stored password shorter than this makes no key: such an entry is taken
// as absent.
constexpr std::int32_t MinStoredPwdLen = 6;

// A growable byte stream in memory; its storage is zeroed when released.
class TQJ_MemoryStream {
 public:
  std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Position() const { return pos_; }
  void Seek(std::int64_t pos) { pos_ = pos < 0 ? 0 : pos; }
  void Reserve(std::size_t n) { bytes_.reserve(n); }
  // Writes at the position, growing the stream as needed.
  void Write(const void* buf, std::size_t count);
  const std::uint8_t* Data() const { return bytes_.data(); }

 private:
  SecureBytes bytes_;
  std::int64_t pos_ = 0;
};

// Overwrites the stream's whole content with zero bytes; its size stays.
void WipeStream(TQJ_MemoryStream& stream);

// Ordinal comparison of the bytes folded by the system's letter case
// (file::FoldCase): "\xDC" and "\xFC" (U and u with diaeresis) are one
// letter, while every other byte, a soft hyphen included, counts, so two
// different paths never become one entry.
int CompareText(std::string_view a, std::string_view b);

// The database lines, kept sorted under CompareText; each line's storage is
// zeroed when it leaves the list.
class TQJ_EntryList {
 public:
  TQJ_EntryList() = default;
  ~TQJ_EntryList() { Clear(); }
  TQJ_EntryList(const TQJ_EntryList&) = delete;
  TQJ_EntryList& operator=(const TQJ_EntryList&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(lines_.size()); }
  std::string_view operator[](std::int32_t i) const;
  // false when a line equal to it, ignoring case, is already present.
  bool Add(std::string_view line);
  void Delete(std::int32_t i);
  // Index of the first line that is name's entry, -1 when there is none:
  // it starts with name and "=", ignoring case, since a path may hold "="
  // as well as a password. Where the line could also be the entry of a
  // longer name (up to a later "="), taken(longer) tells whether it is.
  std::int32_t IndexOfName(std::string_view name,
                           const std::function<bool(std::string_view longer)>& taken = {}) const;
  // The text after name and "=" of line i, which IndexOfName found for name.
  std::string_view ValueAfter(std::int32_t i, std::string_view name) const;
  // Zeroes every line in place, then empties the list.
  void Clear();
  void Swap(TQJ_EntryList& other) noexcept { lines_.swap(other.lines_); }

 private:
  std::vector<SecureBytes> lines_;
};

class TQJ_MasterPass : public TQJ_Pwd {
 public:
  TQJ_MasterPass() = default;
  ~TQJ_MasterPass() override = default;

  bool Store = false;  // "Store passwords on disk"
  std::string Dir;     // full path of the database file
};

class TQJ_PwdTable {
 public:
  // What a look-up does with the entry it found.
  enum class Take { remove, keep };

  TQJ_PwdTable() = default;
  ~TQJ_PwdTable() = default;
  TQJ_PwdTable(const TQJ_PwdTable&) = delete;
  TQJ_PwdTable& operator=(const TQJ_PwdTable&) = delete;

  // decode 0: header and key check only;
  // otherwise also decodes the file into Entries.
  std::int32_t LoadTable(std::int32_t decode);
  // Writes Entries to Master.Dir; the old database stays until the new one
  // is complete.
  std::int32_t SaveTable();
  void WipeEntries() { Entries.Clear(); }

  enum class MasterTest { taken, refused, busy };
  // The test of the master password just put into Master, under the
  // database's lock: refused when the database's key check is not its
  // own. A database that is there but cannot be read is said at once
  // (ReportError), before anything is entrusted to it; the password is
  // taken and the file left as it is. busy: another Keldara holds the
  // database, which is said too. No database yet: taken, silently.
  MasterTest TestMaster();

  // The operations below load and save with the master password and the
  // path that Master held when they began: a change made meanwhile (the
  // load serves the message loop) counts from the next operation on. Each
  // holds the database's lock from its load to its save, readers too.
  //
  // Records cur's password for path, asking for the master password first
  // when it is not valid. Does nothing while "Store passwords on disk" is
  // off.
  void StorePassword(const std::string& path, const TQJ_Pwd& cur);
  // Puts the password stored for path into cur; true when there was one.
  // Take::remove also deletes the entry; Take::keep leaves it until
  // RemoveEntry, so a decryption that fails does not lose it.
  bool LookupPassword(const std::string& path, TQJ_Pwd& cur, Take how = Take::remove);
  // Deletes the entry of path (once its file was decrypted with it,
  // deleted, or encrypted under another password); no prompt: false unless
  // the store is on, the master password valid and an entry was removed.
  bool RemoveEntry(const std::string& path);
  // The database work under the two above.
  void AddEntry(const std::string& path, const TQJ_Pwd& cur);
  bool TakeEntry(const std::string& path, TQJ_Pwd& cur, Take how = Take::remove);

  // True while one of the operations above runs: the load serves the
  // message loop and the prompt is a modal dialog, and an operation
  // started from there returns having done nothing.
  bool Busy() const { return busy_; }

  // Asks for the master password (the shell's dialog); it sets Master's
  // Pwd, PwdLen and Valid. Unset: no master password is ever given.
  std::function<void(TQJ_MasterPass&)> PromptMaster;
  // Shows an error text to the user. Unset: errors are silent.
  std::function<void(const char* text)> ReportError;

  TQJ_EntryList Entries;
  TQJ_MasterPass Master;

 private:
  class Guard;
  class EntryWipe;
  class Session;
  bool AskMaster();
  // Index of path's entry in Entries; -1 when there is none.
  std::int32_t EntryOf(const std::string& path) const;
  void DoAdd(const std::string& path, const TQJ_Pwd& cur);
  bool DoTake(const std::string& path, TQJ_Pwd& cur, Take how);
  bool DoRemove(const std::string& path);

  bool busy_ = false;
};

}  // namespace kel
