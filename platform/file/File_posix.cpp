// POSIX side of the file layer. Read-only maps to the write bits; hidden,
// system and archive have no place on disk here and are only remembered for
// the process, so the core reads back what it set.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/file/FileHook.h"

namespace kel::file {
namespace {

using detail::HookFails;
using detail::HookMoved;
using detail::SetError;

Error FromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return Error::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EISDIR:
      return Error::accessDenied;
    case EEXIST:
      return Error::exists;
    case ELOOP:  // O_NOFOLLOW met a link
      return Error::link;
    default:
      return Error::other;
  }
}

constexpr std::uint32_t kRemembered = attrHidden | attrSystem | attrArchive;

std::mutex g_attrMutex;
std::map<std::string, std::uint32_t>& RememberedAttrs() {
  static std::map<std::string, std::uint32_t> attrs;
  return attrs;
}

void ForgetAttrs(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_attrMutex);
  RememberedAttrs().erase(path);
}

void MoveAttrs(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(g_attrMutex);
  auto& attrs = RememberedAttrs();
  auto it = attrs.find(from);
  std::uint32_t bits = it == attrs.end() ? 0 : it->second;
  if (it != attrs.end()) attrs.erase(it);
  if (bits) attrs[to] = bits; else attrs.erase(to);
}

int OpenFd(const std::string& path, int flags, Error* err) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(err, FromErrno(errno));
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetError(err, Error::accessDenied);
    return -1;
  }
  SetError(err, Error::none);
  return fd;
}

// The descriptor, or -1 after setting *err.
int OpenChecked(Op op, const std::string& path, int flags, Error* err) {
  if (HookFails(op, path)) {
    SetError(err, Error::other);
    return -1;
  }
  return OpenFd(path, flags, err);
}

// A rename is on the disk only once its folder is: fsync the folder. File
// systems that cannot sync a folder say so with EINVAL; that is no failure.
bool SyncFolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  const bool ok = rc == 0 || errno == EINVAL || errno == ENOTSUP;
  ::close(fd);
  return ok;
}

int NoFollow(Links links) { return links == Links::refuse ? O_NOFOLLOW : 0; }

}  // namespace

File File::OpenRead(const std::string& path, Error* err, Links links) {
  return File(OpenChecked(Op::openRead, path, O_RDONLY | NoFollow(links), err), path);
}

// POSIX knows no lock that keeps other writers out.
File File::OpenReadDenyWriters(const std::string& path, Error* err, Links links) { return OpenRead(path, err, links); }

File File::Create(const std::string& path, Error* err) {
  return File(OpenChecked(Op::create, path, O_RDWR | O_CREAT | O_TRUNC, err), path);
}

File File::CreateNew(const std::string& path, Error* err) {
  return File(OpenChecked(Op::create, path, O_RDWR | O_CREAT | O_EXCL, err), path);
}

File File::OpenReadWrite(const std::string& path, Error* err, Links links) {
  return File(OpenChecked(Op::openReadWrite, path, O_RDWR | NoFollow(links), err), path);
}

File File::OpenExclusive(const std::string& path, Error* err) {
  const int fd = OpenChecked(Op::openReadWrite, path, O_RDWR | O_CREAT, err);
  if (fd < 0) return File(-1, path);
  // A lock of the open file, not of the process: a second open in this
  // process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    SetError(err, e == EWOULDBLOCK ? Error::accessDenied : FromErrno(e));
    return File(-1, path);
  }
  return File(fd, path);
}

bool File::IsOpen() const { return h_ >= 0; }

std::int64_t File::Read(void* buf, std::int64_t count) {
  if (!IsOpen() || count < 0) return -1;
  if (HookFails(Op::read, path_, &count)) return -1;
  auto* p = static_cast<char*>(buf);
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::read(static_cast<int>(h_), p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

bool File::Write(const void* buf, std::int64_t count) {
  if (!IsOpen() || count < 0) return false;
  if (HookFails(Op::write, path_, &count)) return false;
  auto* p = static_cast<const char*>(buf);
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::write(static_cast<int>(h_), p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += n;
  }
  return true;
}

bool File::Seek(std::int64_t offset) {
  if (!IsOpen() || offset < 0) return false;
  if (HookFails(Op::seek, path_, &offset)) return false;
  return ::lseek(static_cast<int>(h_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::int64_t File::Size() {
  if (!IsOpen()) return -1;
  std::int64_t size = 0;
  struct stat st;
  if (::fstat(static_cast<int>(h_), &st) != 0) return -1;
  size = st.st_size;
  // The hook may stand in a size of its own (a huge file, say).
  if (HookFails(Op::size, path_, &size)) return -1;
  return size;
}

bool File::Truncate() {
  if (!IsOpen()) return false;
  if (HookFails(Op::truncate, path_)) return false;
  off_t pos = ::lseek(static_cast<int>(h_), 0, SEEK_CUR);
  return pos >= 0 && ::ftruncate(static_cast<int>(h_), pos) == 0;
}

bool File::Flush() {
  if (!IsOpen()) return false;
  if (HookFails(Op::flush, path_)) return false;
  int rc;
  do {
    rc = ::fsync(static_cast<int>(h_));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void File::StartWriteOut(std::int64_t offset, std::int64_t count) {
  if (!IsOpen() || offset < 0 || count <= 0) return;
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(static_cast<int>(h_), static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
#endif
}

bool File::Close() {
  if (!IsOpen()) return true;
  bool failed = HookFails(Op::close, path_);
  int fd = static_cast<int>(h_);
  h_ = -1;
  // The descriptor is released either way; a failed close is reported.
  if (::close(fd) != 0) failed = true;
  return !failed;
}

std::int32_t File::LinkCount() {
  struct stat st;
  if (!IsOpen() || ::fstat(static_cast<int>(h_), &st) != 0) return -1;
  return static_cast<std::int32_t>(st.st_nlink);
}

namespace {
void FromStat(const struct stat& st, FileStamp* stamp) {
  // Volume and number: a stamp is compared within one folder, but a mount
  // point may stand in it.
  stamp->id = static_cast<std::uint64_t>(st.st_ino) ^ (static_cast<std::uint64_t>(st.st_dev) << 48);
  stamp->size = static_cast<std::int64_t>(st.st_size);
  stamp->written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
}  // namespace

bool File::Stamp(FileStamp* stamp) {
  struct stat st;
  if (!IsOpen() || ::fstat(static_cast<int>(h_), &st) != 0) return false;
  FromStat(st, stamp);
  return true;
}

bool StampOf(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  FromStat(st, stamp);
  return true;
}

bool Delete(const std::string& path, Error* err) {
  if (HookFails(Op::remove, path)) {
    SetError(err, Error::other);
    return false;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetError(err, Error::accessDenied);
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    SetError(err, FromErrno(errno));
    return false;
  }
  ForgetAttrs(path);
  SetError(err, Error::none);
  return true;
}

// Read-only is the mode of the file, which no unlink needs or changes.
bool DeleteName(const std::string& path, Error* err) { return Delete(path, err); }

bool Rename(const std::string& oldPath, const std::string& newPath, Error* err) {
  if (HookFails(Op::rename, oldPath)) {
    SetError(err, Error::other);
    return false;
  }
  int rc = ::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without the flag: a hard link cannot replace either.
    rc = ::link(oldPath.c_str(), newPath.c_str());
    if (rc == 0 && ::unlink(oldPath.c_str()) != 0) {
      int e = errno;
      ::unlink(newPath.c_str());
      errno = e;
      rc = -1;
    }
  }
  if (rc != 0) {
    SetError(err, FromErrno(errno));
    return false;
  }
  MoveAttrs(oldPath, newPath);
  HookMoved(oldPath, newPath);
  SetError(err, Error::none);
  return true;
}

bool MoveReplace(const std::string& oldPath, const std::string& newPath, Error* err) {
  if (HookFails(Op::moveReplace, oldPath)) {
    SetError(err, Error::other);
    return false;
  }
  // The link itself is what gets replaced, so look at it, not through it.
  // rename() ignores the mode, and root passes every permission check:
  // refuse a read-only target here, as Windows does.
  struct stat st;
  if (::lstat(newPath.c_str(), &st) == 0 &&
      (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0))) {
    SetError(err, Error::accessDenied);
    return false;
  }
  if (::rename(oldPath.c_str(), newPath.c_str()) != 0) {
    SetError(err, FromErrno(errno));
    return false;
  }
  MoveAttrs(oldPath, newPath);
  HookMoved(oldPath, newPath);
  if (!SyncFolderOf(newPath)) {
    SetError(err, Error::other);
    return false;
  }
  SetError(err, Error::none);
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool NameIsFree(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0;
}

std::vector<bool> NamesAreFree(const std::vector<std::string>& paths) {
  std::vector<bool> free;
  for (const std::string& p : paths) free.push_back(NameIsFree(p));
  return free;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::int32_t LinkCount(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<std::int32_t>(st.st_nlink);
}

bool GetAttributes(const std::string& path, std::uint32_t* attrs) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= attrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) a |= attrReadOnly;
  {
    std::lock_guard<std::mutex> lock(g_attrMutex);
    auto it = RememberedAttrs().find(path);
    if (it != RememberedAttrs().end()) a |= it->second;
  }
  if (attrs) *attrs = a ? a : attrNormal;
  return true;
}

bool SetAttributes(const std::string& path, std::uint32_t attrs) {
  if (HookFails(Op::setAttributes, path)) return false;
  // chmod would change the mode of the link's target; a link has none.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  mode_t mode = st.st_mode & 07777;
  if (attrs & attrReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0) return false;
  std::lock_guard<std::mutex> lock(g_attrMutex);
  std::uint32_t bits = attrs & kRemembered;
  if (bits)
    RememberedAttrs()[path] = bits;
  else
    RememberedAttrs().erase(path);
  return true;
}

unsigned char FoldCase(unsigned char c) {
  // Windows-1252: A-Z, the Latin capitals from 0xC0 but the multiplication
  // sign, and four capitals among its own 0x80 to 0x9F.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      return static_cast<unsigned char>(c + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
    default:
      return c;
  }
}

}  // namespace kel::file
