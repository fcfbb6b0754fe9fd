// The table of files opened in their applications: taking and freeing its
// slots and the watcher's decisions, apart from the processes themselves,
// which the caller asks about.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/state/ProgramState.h"

namespace kel::state {

// The exit code a process reports while it runs.
constexpr std::uint32_t StillActive = 259;

// Takes the free slot with the lowest index for a decrypted file, its
// application's process (null when the shell gave none) and the masked
// password that decrypted it. -1 when every slot is in use.
int TakeSlot(OpFilesR& files, const std::string& path, void* process, const SecureText& pwd, std::int32_t pwdLen);

// Frees a slot in use: its password is zeroed, its process forgotten
// (closing it is the caller's).
void FreeSlot(OpFilesR& files, int slot);

// Asks for a process's exit code; false when none can be had.
using ExitCodeQuery = std::function<bool(void* process, std::uint32_t* code)>;

// Whether another process still has a file open; false when the file can
// be had for exclusive access or is gone.
using FileHeldQuery = std::function<bool(const std::string& path)>;

// One pass of the watcher over the slots in use, in slot order: a slot
// whose process has reported an exit code other than StillActive stops
// running. A slot without a process, or whose process gives no exit code,
// keeps running: its application may still have the file open, so the file
// stays until the program ends and the close query warns about it.
// Returns the slots to encrypt again now, lowest first: the ones not
// running whose file no other process holds, when mayEncrypt; none
// otherwise. The others wait for a later pass: a launcher may end at once
// and leave the file with an application that was running already.
std::vector<int> WatchSlots(OpFilesR& files, const ExitCodeQuery& exitCode, const FileHeldQuery& held,
                            bool mayEncrypt);

}  // namespace kel::state
