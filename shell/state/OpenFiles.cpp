#include "shell/state/OpenFiles.h"

namespace kel::state {

int TakeSlot(OpFilesR& files, const std::string& path, void* process, const SecureText& pwd, std::int32_t pwdLen) {
  for (int i = 0; i < OpFilesSlots; ++i) {
    OpenFileInfoR& s = files.Slots[i];
    if (s.InUse) continue;
    s.InUse = true;
    s.Running = true;
    s.Process = process;
    s.Path = path;
    s.Pwd = pwd;
    s.PwdLen = pwdLen;
    ++files.Count;
    return i;
  }
  return -1;
}

void FreeSlot(OpFilesR& files, int slot) {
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
    if (s.Running && s.Process != nullptr && exitCode(s.Process, &code) && code != StillActive) s.Running = false;
    if (!s.Running && mayEncrypt && !held(s.Path)) ready.push_back(i);
  }
  return ready;
}

}  // namespace kel::state
