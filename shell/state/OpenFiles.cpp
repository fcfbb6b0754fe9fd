/*
 * Keeps the table of decrypted files that are open in their applications, inside an OpFilesR the
 * caller passes in: TakeSlot and FreeSlot fill and empty its fixed slots, WatchSlots decides which
 * slots are ready to encrypt again, and Kept holds names that stay watched after that. Process and
 * file queries come in as callbacks, so the table itself never touches a process. A watched path
 * is added to the program's scratch record when it is first taken or kept. StopWatching removes it
 * only when no slot in use still has that path.
 */
#include "shell/state/OpenFiles.h"

#include "crypto/ScratchRecord.h"
#include "platform/file/File.h"

namespace kel::state {
namespace {

// A watched file is in the program's record while it is watched, so that
// the start after a crash can name the file left decrypted.
void RecordWatched(const std::string& path) {
  // The record entry pairs the plain path with the same path plus ".cry".
  if (TQJ_ScratchRecord* r = ProgramScratchRecord()) r->Add({{ScratchKind::opened, path, path + ".cry"}});
}

}  // namespace

int TakeSlot(OpFilesR& files, const std::string& path, void* process, const SecureText& pwd, std::int32_t pwdLen) {
  for (int i = 0; i < OpFilesSlots; ++i) {
    OpenFileInfoR& s = files.Slots[i];
    // The scan starts at index 0, so the lowest free slot is taken.
    if (s.InUse) continue;
    s.InUse = true;
    s.Running = true;
    s.Process = process;
    s.Path = path;
    s.Pwd = pwd;
    s.PwdLen = pwdLen;
    // Count mirrors the slots in use; Watching relies on it staying exact.
    ++files.Count;
    RecordWatched(path);
    return i;
  }
  return -1;
}

void FreeSlot(OpFilesR& files, int slot) {
  // A slot index out of range, or a slot already free, is ignored, so Count is never decremented
  // twice for one slot.
  if (slot < 0 || slot >= OpFilesSlots || !files.Slots[slot].InUse) return;
  OpenFileInfoR& s = files.Slots[slot];
  s.InUse = false;
  s.Running = false;
  s.Process = nullptr;
  s.Path.clear();
  s.Pwd.clear();
  s.PwdLen = 0;
  --files.Count;
}

std::vector<int> WatchSlots(OpFilesR& files, const ExitCodeQuery& exitCode, const FileHeldQuery& held,
                            bool mayEncrypt) {
  std::vector<int> ready;
  for (int i = 0; i < OpFilesSlots; ++i) {
    OpenFileInfoR& s = files.Slots[i];
    if (!s.InUse) continue;
    std::uint32_t code = StillActive;
    // A slot is only asked about while it is running and has a process; when the query fails,
    // Running stays true. Nothing here sets Running back to true.
    if (s.Running && s.Process != nullptr && exitCode(s.Process, &code) && code != StillActive) s.Running = false;
    // The held check is made only for slots that have stopped running, and only when encryption is
    // allowed.
    if (!s.Running && mayEncrypt && !held(s.Path)) ready.push_back(i);
  }
  return ready;
}

void KeepWatching(OpFilesR& files, const std::string& path, const SecureText& pwd, std::int32_t pwdLen,
                  bool encrypt) {
  for (TWatchedName& k : files.Kept) {
    if (!file::SameName(k.Path, path)) continue;
    k.Pwd = pwd;
    k.PwdLen = pwdLen;
    k.Encrypt = encrypt;
    return;
  }
  // A new name is recorded once; a name already kept is updated in place above and is not added a
  // second time.
  files.Kept.push_back({path, pwd, pwdLen, encrypt});
  RecordWatched(path);
}

void ChangeWatchedPassword(OpFilesR& files, const std::string& path, const SecureText& pwd, std::int32_t pwdLen) {
  for (TWatchedName& k : files.Kept) {
    if (!file::SameName(k.Path, path)) continue;
    k.Pwd = pwd;
    k.PwdLen = pwdLen;
    // Turns encryption back on even for a name whose earlier encryption failed.
    k.Encrypt = true;
    return;
  }
}

void StopWatching(OpFilesR& files, const std::string& path) {
  for (std::size_t i = 0; i < files.Kept.size(); ++i) {
    if (!file::SameName(files.Kept[i].Path, path)) continue;
    files.Kept[i].Pwd.clear();
    files.Kept.erase(files.Kept.begin() + static_cast<std::ptrdiff_t>(i));
    // KeepWatching never adds a name twice, so at most one kept entry can match.
    break;
  }
  // While a slot in use still has this path, its scratch-record entry stays.
  for (const OpenFileInfoR& s : files.Slots)
    if (s.InUse && file::SameName(s.Path, path)) return;
  if (TQJ_ScratchRecord* r = ProgramScratchRecord()) r->RemoveOpened(path);
}

std::vector<std::size_t> ReappearedNames(const OpFilesR& files, const FileThereQuery& there,
                                         const FileHeldQuery& held, bool mayEncrypt) {
  std::vector<std::size_t> back;
  if (!mayEncrypt) return back;
  for (std::size_t i = 0; i < files.Kept.size(); ++i) {
    const TWatchedName& k = files.Kept[i];
    if (k.Encrypt && there(k.Path) && !held(k.Path)) back.push_back(i);
  }
  return back;
}

std::vector<std::string> PlainFilesLeft(const OpFilesR& files, const FileThereQuery& there) {
  std::vector<std::string> left;
  for (const OpenFileInfoR& s : files.Slots)
    if (s.InUse && there(s.Path)) left.push_back(s.Path);
  for (const TWatchedName& k : files.Kept)
    if (there(k.Path)) left.push_back(k.Path);
  return left;
}

bool Watching(const OpFilesR& files) { return files.Count > 0 || !files.Kept.empty(); }

}  // namespace kel::state
