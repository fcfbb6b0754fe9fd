// The thin file layer the portable core calls instead of the OS. One Win32
// side and one POSIX side; paths are 8-bit ANSI strings as the formats and
// the Windows ANSI API store them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kel::file {

enum Attr : std::uint32_t {
  attrReadOnly = 0x01,
  attrHidden = 0x02,
  attrSystem = 0x04,
  attrDirectory = 0x10,  // read back only
  attrArchive = 0x20,
  attrNormal = 0x80,  // no other attribute (Win32 FILE_ATTRIBUTE_NORMAL)
};

// What tells one file from the others of its volume, and one state of it
// from the next: a name looked at earlier is still that file, unchanged,
// when its stamp is the same.
struct FileStamp {
  std::uint64_t id = 0;      // the file's number on its volume (inode, file index)
  std::int64_t size = -1;
  std::int64_t written = 0;  // last write time, in the system's own units
  bool SameFile(const FileStamp& o) const { return id == o.id; }
  bool operator==(const FileStamp& o) const { return id == o.id && size == o.size && written == o.written; }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

enum class Error {
  none,
  notFound,      // the file or a folder of its path does not exist
  accessDenied,  // read-only, denied, or held open by another process
  exists,        // rename target exists
  link,          // a link, opened by an open that refuses links
  other,
};

// Whether an open goes through a link (or any other reparse point) standing
// at the path's last name. Refused, the open fails with Error::link and
// touches nothing behind the link.
enum class Links { follow, refuse };

// An open file. Move-only; closes itself when destroyed.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static File OpenRead(const std::string& path, Error* err = nullptr, Links links = Links::follow);
  // As OpenRead, but no other program may write the file while it is open:
  // Win32 shares reading only, so a file held open for writing fails
  // (Error::accessDenied). POSIX has no such lock; a reader that needs the
  // file whole checks that it ended where its size said.
  static File OpenReadDenyWriters(const std::string& path, Error* err = nullptr, Links links = Links::follow);
  static File Create(const std::string& path, Error* err = nullptr);          // replaces
  // No truncation.
  static File OpenReadWrite(const std::string& path, Error* err = nullptr, Links links = Links::follow);
  // Fails (Error::exists) when the file exists; asks the hook as Op::create.
  static File CreateNew(const std::string& path, Error* err = nullptr);
  // Opens path, made when missing, for this handle alone: while it is open
  // every other open of it this way fails (Error::accessDenied), in this
  // process or another, and the system lets go of it when the process
  // ends. A lock between processes. Win32: no sharing, deleted when
  // closed; POSIX: flock, the file stays. Asks the hook as Op::openReadWrite.
  static File OpenExclusive(const std::string& path, Error* err = nullptr);

  bool IsOpen() const;
  // Bytes delivered, or -1 on error. Short only at end of file.
  std::int64_t Read(void* buf, std::int64_t count);
  // true only when all count bytes were written.
  bool Write(const void* buf, std::int64_t count);
  bool Seek(std::int64_t offset);  // from the start
  std::int64_t Size();             // -1 on error
  bool Truncate();                 // at the current position
  // Puts everything written so far on the disk (fsync, FlushFileBuffers):
  // a file that is to replace another must survive a power loss first.
  bool Flush();
  // Starts putting count bytes written from offset on the disk and returns
  // at once, so a long write leaves less for the Flush at its end. Only a
  // hint: it reports nothing and changes nothing that can be read back.
  void StartWriteOut(std::int64_t offset, std::int64_t count);
  bool Close();                    // false when the close failed
  // The number of names (hard links) the open file has; -1 when unknown.
  std::int32_t LinkCount();
  // The open file's stamp; false when the system does not tell.
  bool Stamp(FileStamp* stamp);

 private:
  File(std::intptr_t h, const std::string& path);  // adopts an OS handle; -1 for none
  std::intptr_t h_ = -1;
  std::string path_;
};

// Delete, Rename, MoveReplace (for its old path) and SetAttributes act on a
// link itself or not at all (Error::link, false), never on what it leads to.
bool Delete(const std::string& path, Error* err = nullptr);
// Deletes one name of a file that has others (hard links), a read-only one
// too, and leaves the file's attributes as they were for the other names.
// Asks the hook as Op::remove.
bool DeleteName(const std::string& path, Error* err = nullptr);
// Fails (Error::exists) when newPath exists.
bool Rename(const std::string& oldPath, const std::string& newPath, Error* err = nullptr);
// Replaces newPath when it exists; may cross folders on one volume. A
// read-only newPath is refused (Error::accessDenied) on both sides, and a
// link at newPath is replaced, never written through. Returns once the new
// name is on the disk.
bool MoveReplace(const std::string& oldPath, const std::string& newPath, Error* err = nullptr);
bool Exists(const std::string& path);
// true when the last name of path is a link or another reparse point, the
// link itself looked at, not what it leads to. Wine shows a Unix link to a
// file as that file (and a dangling one as nothing); it is told by the name
// the opened file really has.
bool IsLink(const std::string& path);
// Nothing stands at path, not even a link that leads nowhere: what
// !Exists && !IsLink tell, in one look-up.
bool NameIsFree(const std::string& path);
// NameIsFree for each of several names of one folder, in the order given.
// Win32: one read of the folder for all of them, where each name alone would
// cost one (Wine reads the whole folder for every name it does not find).
std::vector<bool> NamesAreFree(const std::vector<std::string>& paths);
// The stamp of what stands at path, a link itself, not what it leads to;
// false when nothing stands there or the system does not tell.
bool StampOf(const std::string& path, FileStamp* stamp);
// The number of names (hard links) the file at path has, a link at the
// last name counted itself, not what it leads to; -1 when unknown.
std::int32_t LinkCount(const std::string& path);
// Returns false on failure. POSIX: read-only maps to the owner write bit,
// the others read back as set only when last set (no-ops on disk).
bool GetAttributes(const std::string& path, std::uint32_t* attrs);
bool SetAttributes(const std::string& path, std::uint32_t attrs);

// Letter case of the system's 8-bit names: a capital folds to its small
// letter, every other byte to itself, and two names are one name ignoring
// case when their bytes fold alike. Win32: the letters of the ANSI code
// page, as the system maps them; POSIX: those of Windows-1252, the code
// page of the formats.
unsigned char FoldCase(unsigned char c);
// Two names of one file: the same bytes, letter case folded as above.
bool SameName(const std::string& a, const std::string& b);

// Test seam: a hook that may fail any file operation. Production code never
// installs one. The hook sees the operation and the path it concerns; for
// operations on an open file, the path it was opened with.
enum class Op { openRead, create, openReadWrite, read, write, seek, size, truncate, flush, close,
                remove, rename, moveReplace, setAttributes };
struct FaultHook {
  virtual ~FaultHook() = default;
  // Return true to make this operation fail. *count is the byte count of a
  // read or write (a read may lower it to deliver a short read instead), the
  // offset of a seek, and the real size for size (which may be replaced to
  // fake one); 0 otherwise.
  virtual bool Fail(Op op, const std::string& path, std::int64_t* count) = 0;
  // Told after a rename or a replacing move took effect.
  virtual void Moved(const std::string& from, const std::string& to) { (void)from, (void)to; }
};
void SetFaultHook(FaultHook* hook);  // nullptr removes it

}  // namespace kel::file
