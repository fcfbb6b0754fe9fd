// The record of the throw-away names the program is using: the outputs that
// take their target's place only once complete, and the names a wipe gives
// a file. Each entry is on the disk before its name is made and goes once
// the name is gone, so that after a crash the next start can finish what
// was cut off: a decryption's output and a wiped file's rest are wiped, an
// encryption's output is deleted. Names the program did not make are never
// recorded, and a line the next start cannot show to be one of them (a name
// not of the program's forms, not beside the file it stands for, or another
// file than the one made) is passed over: never touched.
//
// A record is a file in a folder of the program's own, one per running
// program (each holds a lock beside its record while it runs), so one
// program never finishes the work of another that is still running.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/file/File.h"

namespace kel {

// What a recorded name holds, and so how a crash's leftover goes.
enum class ScratchKind : char {
  cipherPart = 'E',  // an unfinished encryption's output: cipher text, deleted
  plainPart = 'D',   // an unfinished decryption's output: plain text, wiped
  wipeRest = 'W',    // a file given a throw-away name by a wipe: wiped
  opened = 'O',      // a decrypted file left to its application: only named
};

struct ScratchEntry {
  ScratchKind Kind = ScratchKind::cipherPart;
  std::string Path;  // the throw-away name
  std::string Of;    // the file it stands for: the target, or the wiped file
                     // (an opened file: its ".cry")
  // The file made under the name, once it is: until then the name and its
  // place alone tell it. A wiped file's size is the one it had.
  bool Stamped = false;
  file::FileStamp Stamp{};
};

// A leftover of an ended program and what became of it.
// An opened file is never removed: it is named once, and leaves the record.
struct ScratchLeftover {
  ScratchEntry Entry;
  bool Removed = false;  // false: still there, and kept in the record
};

class TQJ_ScratchRecord {
 public:
  // Records at most this many programs at once; a further one keeps none.
  static constexpr int kSlots = 8;

  TQJ_ScratchRecord() = default;
  ~TQJ_ScratchRecord() { Close(); }
  TQJ_ScratchRecord(const TQJ_ScratchRecord&) = delete;
  TQJ_ScratchRecord& operator=(const TQJ_ScratchRecord&) = delete;

  // Takes the first record of the folder that no running program holds.
  // false when the folder cannot be used or every record is held: nothing
  // is recorded then.
  bool Open(const std::string& folder);
  bool IsOpen() const { return lock_.IsOpen(); }
  // Lets go of the record at the program's end: only the names still on
  // the disk stay, and no opened file; an empty record is removed.
  void Close();

  // Written and flushed when this returns. false when it could not be
  // written (the names are then not recorded). A name held already takes
  // the newer kind and file, but one holding plain text stays plain.
  bool Add(const std::vector<ScratchEntry>& entries);
  // The stamp of the file made under the paths, on the disk with the
  // record's next write.
  void SetStamp(const std::vector<std::string>& paths, const file::FileStamp& stamp);
  // Whichever of the paths are gone from the disk leave the record; with
  // evenIfThere, all of them (names that turned out not to be made here).
  void Remove(const std::vector<std::string>& paths, bool evenIfThere = false);
  // A file opened in its application is no longer watched.
  void RemoveOpened(const std::string& path);
  // The path is a throw-away name of the record (letter case ignored).
  bool Holds(const std::string& path) const;

  // Finishes the work of every ended program whose record is in the folder,
  // this program's own predecessor included: each leftover that is still
  // there, and is the file the program made, is wiped or deleted as its
  // kind says. One that cannot be removed stays recorded, in this
  // program's record, for the next start. An opened file still there is
  // named. All of them are in this program's record, on the disk, before
  // the first is touched, and each leaves it once finished.
  std::vector<ScratchLeftover> FinishLeftovers();

 private:
  // flush: on the disk when this returns, as an addition must be before
  // its names are made. A removal that a crash loses names only files that
  // are gone, which the next start passes over. cut: the file ends with
  // the text; otherwise a shorter text is padded with blank lines.
  bool Write(bool flush, bool cut);
  std::string RecordPath(int slot) const;
  std::string folder_;
  int slot_ = -1;
  file::File lock_;
  file::File record_;
  std::int64_t written_ = -1;  // the record file's length, -1 when not known
  std::vector<ScratchEntry> entries_;
  std::vector<ScratchEntry> inherited_;  // the entries of the slot's last owner
};

// The program's record, which the core's throw-away names go into; none
// (the default) keeps no record.
void UseScratchRecord(TQJ_ScratchRecord* record);
TQJ_ScratchRecord* ProgramScratchRecord();

// True for a name (a full path) that is one of the program's throw-away
// names: an output beside its target (TempFile.h), or any name the
// program's record holds. The file lists leave such names out: they are no
// files of the user's to work on.
bool IsThrowAwayName(const std::string& path);

// Names of one kind in the program's record while this object lives: added
// when it is made, and when it goes, those no longer on the disk go too. A
// name that is still there (its removal failed) stays for the next start.
class TQJ_ScratchNames {
 public:
  TQJ_ScratchNames() = default;
  // stamp: of the file that takes the names, when it is known already.
  TQJ_ScratchNames(ScratchKind kind, std::initializer_list<std::string> paths, const std::string& of,
                   const file::FileStamp* stamp = nullptr);
  ~TQJ_ScratchNames() { Release(); }
  TQJ_ScratchNames(TQJ_ScratchNames&& other) noexcept;
  TQJ_ScratchNames& operator=(TQJ_ScratchNames&& other) noexcept;
  TQJ_ScratchNames(const TQJ_ScratchNames&) = delete;
  TQJ_ScratchNames& operator=(const TQJ_ScratchNames&) = delete;
  void Release();
  // The file made under the names.
  void SetStamp(const file::FileStamp& stamp);
  // The names leave the record now, on the disk or not: none was made
  // here, or the work moved or deleted every one of them itself.
  void Forget();

 private:
  TQJ_ScratchRecord* record_ = nullptr;
  std::vector<std::string> paths_;
};

}  // namespace kel
