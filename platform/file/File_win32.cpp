// Win32 side of the file layer, through the ANSI API. Files are opened with
// read and write sharing, as the rest of the system expects to read a file
// that another program has open for reading.
#include <windows.h>

#include "platform/file/FileHook.h"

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

// The handle as the layer stores it, or -1 after setting *err.
std::intptr_t OpenChecked(Op op, const std::string& path, DWORD access, DWORD disposition,
                          Error* err) {
  if (HookFails(op, path)) {
    SetError(err, Error::other);
    return -1;
  }
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetError(err, FromLastError());
    return -1;
  }
  SetError(err, Error::none);
  return reinterpret_cast<std::intptr_t>(h);
}

// Win32 counts in DWORDs: long transfers go in pieces.
constexpr std::int64_t kMaxPiece = 0x40000000;

}  // namespace

File File::OpenRead(const std::string& path, Error* err) {
  return File(OpenChecked(Op::openRead, path, GENERIC_READ, OPEN_EXISTING, err), path);
}

File File::Create(const std::string& path, Error* err) {
  return File(OpenChecked(Op::create, path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, err), path);
}

File File::CreateNew(const std::string& path, Error* err) {
  return File(OpenChecked(Op::create, path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, err), path);
}

File File::OpenReadWrite(const std::string& path, Error* err) {
  return File(OpenChecked(Op::openReadWrite, path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, err),
              path);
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

bool Delete(const std::string& path, Error* err) {
  if (HookFails(Op::remove, path)) {
    SetError(err, Error::other);
    return false;
  }
  if (!DeleteFileA(path.c_str())) {
    SetError(err, FromLastError());
    return false;
  }
  SetError(err, Error::none);
  return true;
}

bool Rename(const std::string& oldPath, const std::string& newPath, Error* err) {
  if (HookFails(Op::rename, oldPath)) {
    SetError(err, Error::other);
    return false;
  }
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

bool GetAttributes(const std::string& path, std::uint32_t* attrs) {
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  if (attrs) *attrs = a;
  return true;
}

bool SetAttributes(const std::string& path, std::uint32_t attrs) {
  if (HookFails(Op::setAttributes, path)) return false;
  return SetFileAttributesA(path.c_str(), attrs) != 0;
}

}  // namespace kel::file
