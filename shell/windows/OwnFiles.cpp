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

namespace {

bool EndsInDotOrSpace(const std::string& name) { return !name.empty() && (name.back() == '.' || name.back() == ' '); }

// The system's full, long form of a full path; empty when there is none
// (no such file). The system drops a last name's trailing dots and spaces,
// so the setting may spell the database in ways the folder never lists.
std::string LongForm(const std::string& path) {
  const bool full = (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
                    path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0;
  // A relative path names another file in each current folder.
  if (!full) return std::string();
  char fuller[MAX_PATH] = {0};
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, fuller, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::string();
  char longer[MAX_PATH] = {0};
  n = GetLongPathNameA(fuller, longer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(longer, n);
}

// The long form of the database setting, made once for each text the
// setting takes (read or changed), and again while there is none: the
// database may be made during a run.
const std::string& DatabaseLongForm(const std::string& setting) {
  static std::string madeFrom, made;
  if (made.empty() || madeFrom != setting) {
    madeFrom = setting;
    made = LongForm(setting);
  }
  return made;
}

}  // namespace

bool IsPasswordDatabase(const std::string& path, std::int32_t names) {
  if (!PwdTable) return false;
  const std::string& setting = PwdTable->Master.Dir;
  const std::string& database = DatabaseLongForm(setting);
  // Asking the names is much cheaper than the identities, which ask the
  // volume for its serial number. Two files of one name each, neither a
  // link, are the same only under the same long last name. The names the
  // folder lists are long ones: one with a "~" may be a short name the
  // system made up, one ending in a dot or a space another spelling.
  const std::string a = LastName(path);
  const bool apart = !database.empty() && names == 1 && a.find('~') == std::string::npos && !EndsInDotOrSpace(a) &&
                     lstrcmpiA(a.c_str(), LastName(database).c_str()) != 0 && file::LinkCount(database) == 1 &&
                     !file::IsLink(database);
  if (apart) return false;
  // The database first: without one, nothing is asked of the file.
  FileIdentity x, y;
  return IdentifyFile(setting, &y) && IdentifyFile(path, &x) && x == y;
}

}  // namespace kel::keldara
