// The calls came with Vista: their types are taken from there, the call
// itself is looked up, and before it the one older call answers.
#undef _WIN32_WINNT
// Set before the header pulls in windows.h, so FILE_BASIC_INFO, FILE_STANDARD_INFO and
// FILE_INFO_BY_HANDLE_CLASS are declared.
#define _WIN32_WINNT 0x0600
#include "platform/file/HandleInfo_win32.h"

namespace kel::file {
namespace {

using InfoFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// Looked up once and kept; nullptr when kernel32 lacks the call, and every caller then falls back
// to GetFileInformationByHandle.
InfoFn InfoByHandle() {
  static const auto fn = reinterpret_cast<InfoFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
  return fn;
}

// The file's number alone, without the volume's serial number that
// GetFileInformationByHandle also fetches.
struct InternalInfo {
  LARGE_INTEGER index;
};
// Room for the outcome block NtQueryInformationFile writes; nothing reads it after the call.
struct IoStatus {
  union {
    LONG status;
    PVOID pointer;
  };
  ULONG_PTR information;
};
using QueryFn = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, int);

// Cached like InfoByHandle; nullptr sends StampOfHandle down its older path.
QueryFn QueryFile() {
  static const auto fn = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
  return fn;
}

}  // namespace

bool BasicsOf(HANDLE h, HandleBasics* basics) {
  FILE_BASIC_INFO b{};
  // A failed newer call, not only a missing one, also drops to the older call below.
  if (InfoByHandle() != nullptr && InfoByHandle()(h, FileBasicInfo, &b, sizeof b)) {
    basics->attributes = b.FileAttributes;
    basics->written.dwLowDateTime = b.LastWriteTime.LowPart;
    basics->written.dwHighDateTime = static_cast<DWORD>(b.LastWriteTime.HighPart);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  basics->attributes = info.dwFileAttributes;
  basics->written = info.ftLastWriteTime;
  return true;
}

bool StampOfHandle(HANDLE h, std::uint64_t* id, std::int64_t* size, std::int64_t* written) {
  constexpr int kFileInternalInformation = 6;
  InternalInfo internal{};
  IoStatus io{};
  FILE_BASIC_INFO b{};
  FILE_STANDARD_INFO s{};
  // A non-negative status counts as success. All three queries must succeed; any failure takes the
  // older call.
  if (QueryFile() != nullptr && InfoByHandle() != nullptr &&
      QueryFile()(h, &io, &internal, sizeof internal, kFileInternalInformation) >= 0 &&
      InfoByHandle()(h, FileBasicInfo, &b, sizeof b) && InfoByHandle()(h, FileStandardInfo, &s, sizeof s)) {
    *id = static_cast<std::uint64_t>(internal.index.QuadPart);
    *size = s.EndOfFile.QuadPart;
    *written = b.LastWriteTime.QuadPart;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  *id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  *size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  *written = (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return true;
}

// Returns -1 only when both calls fail.
std::int32_t NamesOf(HANDLE h) {
  FILE_STANDARD_INFO s{};
  if (InfoByHandle() != nullptr && InfoByHandle()(h, FileStandardInfo, &s, sizeof s))
    return static_cast<std::int32_t>(s.NumberOfLinks);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return -1;
  return static_cast<std::int32_t>(info.nNumberOfLinks);
}

}  // namespace kel::file
