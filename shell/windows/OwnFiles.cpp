#include "shell/windows/OwnFiles.h"

#include <windows.h>

#include "platform/file/File.h"
#include "platform/win/Handle.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/Leftovers.h"

namespace kel::keldara {
namespace {

bool Same(const std::string& a, const std::string& b) {
  FileIdentity x, y;
  return IdentifyFile(a, &x) && IdentifyFile(b, &y) && x == y;
}

std::string LastName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ProgramFolder() {
  char exe[MAX_PATH] = {0};
  const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (n == 0 || n >= sizeof exe) return std::string();
  std::string path(exe, n);
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut == 2 ? 3 : cut);
}

}  // namespace

bool IdentifyFile(const std::string& path, FileIdentity* id) {
  if (path.empty()) return false;
  kel::win::Handle h(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.IsOpen()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.Get(), &info)) return false;
  *id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool IsOwnFolder(const std::string& folder) {
  return Same(folder, ProgramFolder()) || Same(folder, ScratchRecordFolder());
}

bool IsPasswordDatabase(const std::string& path) { return PwdTable && Same(path, PwdTable->Master.Dir); }

bool IsPasswordDatabase(const std::string& path, std::int32_t names) {
  if (!PwdTable) return false;
  const std::string& database = PwdTable->Master.Dir;
  // Asking the names is much cheaper than the identities, which ask the
  // volume for its serial number. Two files of one name each, neither a
  // link, are the same only under the same last name. A short name the
  // system made up holds a "~": a last name without one is the long name.
  const std::string a = LastName(path), b = LastName(database);
  const bool apart = names == 1 && a.find('~') == std::string::npos && b.find('~') == std::string::npos &&
                     lstrcmpiA(a.c_str(), b.c_str()) != 0 && file::LinkCount(database) == 1 &&
                     !file::IsLink(database);
  return !apart && Same(path, database);
}

}  // namespace kel::keldara
