// Win32 side of the file layer, through the ANSI API. Files are opened with
// read and write sharing, as the rest of the system expects to read a file
// that another program has open for reading; only OpenReadDenyWriters
// shares reading alone.
#include <windows.h>

#include "platform/file/FileHook.h"
#include "platform/file/HandleInfo_win32.h"

namespace kel::file {
namespace {

using detail::HookFails;
using detail::HookMoved;
using detail::SetError;

Error FromLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return Error::notFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return Error::accessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Error::exists;
    default:
      return Error::other;
  }
}

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Closes a handle of this file's own lookups.
struct Closer {
  HANDLE h;
  ~Closer() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// The name the system gives an open file, in the usual form: no "\\?\",
// and "\\?\UNC\server" back to "\\server". Empty when it cannot tell.
// Looked up, not linked: the call came with Vista, and before it no file
// could be a link without the reparse attribute.
std::string RealName(HANDLE h) {
  using Fn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  static const auto finalName = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  if (finalName == nullptr) return std::string();
  char buf[1024];
  const DWORD n = finalName(h, buf, sizeof buf, 0 /* FILE_NAME_NORMALIZED | VOLUME_NAME_DOS */);
  if (n == 0 || n >= sizeof buf) return std::string();
  std::string name(buf, n);
  if (name.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\" + name.substr(7);
  if (name.compare(0, 4, "\\\\?\\") == 0) return name.substr(4);
  return name;
}

// The folder part of a full name, without a separator at its end.
std::string FolderOf(const std::string& full) {
  const std::size_t cut = full.find_last_of('\\');
  return cut == std::string::npos ? std::string() : full.substr(0, cut);
}

std::string LastName(const std::string& full) { return full.substr(full.find_last_of('\\') + 1); }

// A folder by the name the system gives it, the asked name when it cannot
// tell.
std::string RealFolder(const std::string& folder) {
  Closer d{CreateFileA((folder + "\\").c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  std::string real = d.h != INVALID_HANDLE_VALUE ? RealName(d.h) : std::string();
  if (real.empty()) return folder;
  if (real.back() == '\\') real.pop_back();
  return real;
}

// Windows marks a link with the reparse attribute. Wine opens a Unix link
// to a file as that file and marks nothing, but the handle knows the name
// it really has: opened through a link, a file has another name than the
// one asked for, or lies in another folder. Nothing told, it is no link.
bool OpenedThroughLink(HANDLE h, const std::string& path) {
  HandleBasics basics;
  if (BasicsOf(h, &basics) && (basics.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  const std::string real = RealName(h);
  char full[1024];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (real.empty() || n == 0 || n >= sizeof full) return false;
  const std::string asked(full, n);
  // The folder's entry holds the long name, whatever form was asked for;
  // a name the handle has already is its long one. (Each look-up costs the
  // system calls a run over a folder of many files would spend on them.)
  std::string name = LastName(asked);
  if (lstrcmpiA(LastName(real).c_str(), name.c_str()) != 0) {
    WIN32_FIND_DATAA found{};
    HANDLE f = FindFirstFileA(asked.c_str(), &found);
    if (f != INVALID_HANDLE_VALUE) {
      name = found.cFileName;
      FindClose(f);
    }
    if (lstrcmpiA(LastName(real).c_str(), name.c_str()) != 0) return true;
  }
  // Both folders as the system names them: a folder reached through a
  // link of its own is still the file's own folder. One asked for by the
  // name the system gives it is the file's own.
  const std::string folder = FolderOf(real);
  if (lstrcmpiA(folder.c_str(), FolderOf(asked).c_str()) == 0) return false;
  return lstrcmpiA(folder.c_str(), RealFolder(FolderOf(asked)).c_str()) != 0;
}

// The handle as the layer stores it, or -1 after setting *err.
std::intptr_t OpenChecked(Op op, const std::string& path, DWORD access, DWORD disposition, Error* err,
                          Links links = Links::follow, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
  if (HookFails(op, path)) {
    SetError(err, Error::other);
    return -1;
  }
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (links == Links::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetError(err, FromLastError());
    return -1;
  }
  if (links == Links::refuse && OpenedThroughLink(h, path)) {
    CloseHandle(h);
    SetError(err, Error::link);
    return -1;
  }
  SetError(err, Error::none);
  return reinterpret_cast<std::intptr_t>(h);
}

enum class LinkKind { none, own, followed };

// What stands at path: no link, a link the system acts on as itself
// (Windows' own), or one whose target every call reaches instead (Wine's
// view of a Unix link to a file: a delete or rename there acts on the
// target, wherever it lies).
LinkKind LinkAt(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return LinkKind::none;
  if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return LinkKind::own;
  Closer h{CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  return h.h != INVALID_HANDLE_VALUE && OpenedThroughLink(h.h, path) ? LinkKind::followed : LinkKind::none;
}

// true, with Error::link, when a call on path would act on a link's target.
bool ReachesThroughLink(const std::string& path, Error* err) {
  if (LinkAt(path) != LinkKind::followed) return false;
  SetError(err, Error::link);
  return true;
}

// Win32 counts in DWORDs: long transfers go in pieces.
constexpr std::int64_t kMaxPiece = 0x40000000;

}  // namespace

File File::OpenRead(const std::string& path, Error* err, Links links) {
  return File(OpenChecked(Op::openRead, path, GENERIC_READ, OPEN_EXISTING, err, links), path);
}

File File::OpenReadDenyWriters(const std::string& path, Error* err, Links links) {
  return File(OpenChecked(Op::openRead, path, GENERIC_READ, OPEN_EXISTING, err, links, FILE_SHARE_READ), path);
}

File File::Create(const std::string& path, Error* err) {
  return File(OpenChecked(Op::create, path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, err), path);
}

File File::CreateNew(const std::string& path, Error* err) {
  return File(OpenChecked(Op::create, path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, err), path);
}

File File::OpenReadWrite(const std::string& path, Error* err, Links links) {
  return File(OpenChecked(Op::openReadWrite, path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, err, links),
              path);
}

File File::OpenExclusive(const std::string& path, Error* err) {
  if (HookFails(Op::openReadWrite, path)) {
    SetError(err, Error::other);
    return File(-1, path);
  }
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetError(err, FromLastError());
    return File(-1, path);
  }
  SetError(err, Error::none);
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

bool File::IsOpen() const { return h_ != -1; }

std::int64_t File::Read(void* buf, std::int64_t count) {
  if (!IsOpen() || count < 0) return -1;
  if (HookFails(Op::read, path_, &count)) return -1;
  auto* p = static_cast<char*>(buf);
  std::int64_t done = 0;
  while (done < count) {
    DWORD want = static_cast<DWORD>(count - done < kMaxPiece ? count - done : kMaxPiece);
    DWORD got = 0;
    if (!ReadFile(AsHandle(h_), p + done, want, &got, nullptr)) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool File::Write(const void* buf, std::int64_t count) {
  if (!IsOpen() || count < 0) return false;
  if (HookFails(Op::write, path_, &count)) return false;
  auto* p = static_cast<const char*>(buf);
  std::int64_t done = 0;
  while (done < count) {
    DWORD want = static_cast<DWORD>(count - done < kMaxPiece ? count - done : kMaxPiece);
    DWORD put = 0;
    if (!WriteFile(AsHandle(h_), p + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

bool File::Seek(std::int64_t offset) {
  if (!IsOpen() || offset < 0) return false;
  if (HookFails(Op::seek, path_, &offset)) return false;
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return SetFilePointerEx(AsHandle(h_), to, nullptr, FILE_BEGIN) != 0;
}

std::int64_t File::Size() {
  if (!IsOpen()) return -1;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(h_), &size)) return -1;
  std::int64_t result = size.QuadPart;
  // The hook may stand in a size of its own (a huge file, say).
  if (HookFails(Op::size, path_, &result)) return -1;
  return result;
}

bool File::Truncate() {
  if (!IsOpen()) return false;
  if (HookFails(Op::truncate, path_)) return false;
  return SetEndOfFile(AsHandle(h_)) != 0;
}

// FlushFileBuffers has no form that returns before the data is out; the
// system's lazy writer starts on its own.
void File::StartWriteOut(std::int64_t, std::int64_t) {}

bool File::Flush() {
  if (!IsOpen()) return false;
  if (HookFails(Op::flush, path_)) return false;
  return FlushFileBuffers(AsHandle(h_)) != 0;
}

bool File::Close() {
  if (!IsOpen()) return true;
  bool failed = HookFails(Op::close, path_);
  HANDLE h = AsHandle(h_);
  h_ = -1;
  // The handle is released either way; a failed close is reported.
  if (!CloseHandle(h)) failed = true;
  return !failed;
}

std::int32_t File::LinkCount() { return IsOpen() ? NamesOf(AsHandle(h_)) : -1; }

bool File::Stamp(FileStamp* stamp) {
  return IsOpen() && StampOfHandle(AsHandle(h_), &stamp->id, &stamp->size, &stamp->written);
}

bool Delete(const std::string& path, Error* err) {
  if (HookFails(Op::remove, path)) {
    SetError(err, Error::other);
    return false;
  }
  if (ReachesThroughLink(path, err)) return false;
  if (!DeleteFileA(path.c_str())) {
    SetError(err, FromLastError());
    return false;
  }
  SetError(err, Error::none);
  return true;
}

bool DeleteName(const std::string& path, Error* err) {
  if (HookFails(Op::remove, path)) {
    SetError(err, Error::other);
    return false;
  }
  if (ReachesThroughLink(path, err)) return false;
  // Opened first: once the name is gone the handle still reaches the file,
  // whose attributes its other names share.
  Closer h{CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  HandleBasics info;
  const bool readOnly = h.h != INVALID_HANDLE_VALUE && BasicsOf(h.h, &info) &&
                        (info.attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Windows deletes no read-only name.
  if (readOnly) SetFileAttributesA(path.c_str(), info.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  const bool deleted = DeleteFileA(path.c_str()) != 0;
  const Error why = deleted ? Error::none : FromLastError();
  if (readOnly && !deleted) SetFileAttributesA(path.c_str(), info.attributes);
  if (readOnly && deleted) {
    // Looked up, not linked: the call came with Vista. Before it the other
    // names lose the attribute.
    struct Basic {
      LARGE_INTEGER created, accessed, written, changed;  // 0: left as they are
      DWORD attributes;
    };
    using Fn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    static const auto setInfo = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
    Basic basic{};
    basic.attributes = info.attributes;
    if (setInfo != nullptr) setInfo(h.h, 0 /* FileBasicInfo */, &basic, sizeof basic);
  }
  SetError(err, why);
  return deleted;
}

bool Rename(const std::string& oldPath, const std::string& newPath, Error* err) {
  if (HookFails(Op::rename, oldPath)) {
    SetError(err, Error::other);
    return false;
  }
  if (ReachesThroughLink(oldPath, err)) return false;
  // As MoveFileA, but a move to another drive is on the disk before it returns.
  if (!MoveFileExA(oldPath.c_str(), newPath.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    SetError(err, FromLastError());
    return false;
  }
  HookMoved(oldPath, newPath);
  SetError(err, Error::none);
  return true;
}

bool MoveReplace(const std::string& oldPath, const std::string& newPath, Error* err) {
  if (HookFails(Op::moveReplace, oldPath)) {
    SetError(err, Error::other);
    return false;
  }
  if (ReachesThroughLink(oldPath, err)) return false;
  // Most often nothing stands at the new name. Wine reads the whole folder
  // for every name it does not find: looked up once by the move, not also
  // by the question below.
  if (MoveFileExA(oldPath.c_str(), newPath.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    HookMoved(oldPath, newPath);
    SetError(err, Error::none);
    return true;
  }
  if (const Error why = FromLastError(); why != Error::exists) {
    SetError(err, why);
    return false;
  }
  // Windows refuses to replace a read-only file; Wine does not. Ask first,
  // so both behave the same.
  const DWORD target = GetFileAttributesA(newPath.c_str());
  if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY) != 0) {
    SetError(err, Error::accessDenied);
    return false;
  }
  if (!MoveFileExA(oldPath.c_str(), newPath.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    SetError(err, FromLastError());
    return false;
  }
  HookMoved(oldPath, newPath);
  SetError(err, Error::none);
  return true;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsLink(const std::string& path) { return LinkAt(path) != LinkKind::none; }

// Windows looks at a link itself; Wine shows a dangling one as nothing,
// which no call can reach either.
bool NameIsFree(const std::string& path) { return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; }

std::vector<bool> NamesAreFree(const std::vector<std::string>& paths) {
  std::vector<bool> free(paths.size(), true);
  auto eachAlone = [&] {
    for (std::size_t i = 0; i < paths.size(); ++i) free[i] = NameIsFree(paths[i]);
    return free;
  };
  if (paths.empty()) return free;
  const std::size_t cut = paths[0].find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : paths[0].substr(0, cut + 1);
  std::vector<std::string> names;
  std::string common;
  for (const std::string& p : paths) {
    if (p.size() <= folder.size() || p.compare(0, folder.size(), folder) != 0) return eachAlone();
    std::string name = p.substr(folder.size());
    // A wildcard (the system takes <, > and " for ones too) would widen the
    // search; the system drops a trailing dot or blank from a name, which a
    // comparison of names would not.
    if (name.find_first_of("\\/:*?<>\"") != std::string::npos || name.back() == '.' || name.back() == ' ')
      return eachAlone();
    if (names.empty()) common = name;
    std::size_t same = 0;
    while (same < common.size() && same < name.size() &&
           FoldCase(static_cast<unsigned char>(common[same])) == FoldCase(static_cast<unsigned char>(name[same])))
      ++same;
    common.resize(same);
    names.push_back(name);
  }
  // Every entry that begins as all the names do, long and short names alike.
  WIN32_FIND_DATAA found{};
  HANDLE h = FindFirstFileA((folder + common + "*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? free : eachAlone();
  do {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (SameName(found.cFileName, names[i]) ||
          (found.cAlternateFileName[0] != 0 && SameName(found.cAlternateFileName, names[i])))
        free[i] = false;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return free;
}

std::int32_t LinkCount(const std::string& path) {
  // Attributes only: held open by another program without sharing, the
  // file still tells.
  Closer h{CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  return h.h == INVALID_HANDLE_VALUE ? -1 : NamesOf(h.h);
}

bool StampOf(const std::string& path, FileStamp* stamp) {
  // Attributes only: held open by another program without sharing, the
  // file still tells.
  Closer h{CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  return h.h != INVALID_HANDLE_VALUE && StampOfHandle(h.h, &stamp->id, &stamp->size, &stamp->written);
}

bool GetAttributes(const std::string& path, std::uint32_t* attrs) {
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  if (attrs) *attrs = a;
  return true;
}

bool SetAttributes(const std::string& path, std::uint32_t attrs) {
  if (HookFails(Op::setAttributes, path) || ReachesThroughLink(path, nullptr)) return false;
  return SetFileAttributesA(path.c_str(), attrs) != 0;
}

unsigned char FoldCase(unsigned char c) {
  static const struct Table {
    unsigned char to[256];
    Table() {
      for (int i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        char lower = byte;
        CharLowerBuffA(&lower, 1);
        char back = lower;
        CharUpperBuffA(&back, 1);
        // A capital folds only when its small letter turns back into it: a
        // small letter outside the code page comes as a stand-in byte, which
        // must not join the capital to that byte.
        to[i] = static_cast<unsigned char>(i != 0 && lower != byte && back == byte ? lower : byte);
      }
    }
  } table;
  return table.to[c];
}

}  // namespace kel::file
