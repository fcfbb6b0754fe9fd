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
// password that decrypted it. -1 when every slot is in use. A watched file
// is in the program's record of its throw-away names (ScratchRecord.h) from
// now until its watch ends (StopWatching, or the program's end), so that
// the start after a crash names it.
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

// Whether a plain file is on the disk at path.
using FileThereQuery = std::function<bool(const std::string& path)>;

// The name of a file the watcher has tried to encrypt again stays watched
// with its password (a name watched already takes the new one); encrypt
// false when that failed: the name is then only named at the close.
void KeepWatching(OpFilesR& files, const std::string& path, const SecureText& pwd, std::int32_t pwdLen,
                  bool encrypt = true);
// Keldara encrypted the file of a watched name anew: it goes on being
// watched under that password. Nothing changes for a name not watched.
void ChangeWatchedPassword(OpFilesR& files, const std::string& path, const SecureText& pwd, std::int32_t pwdLen);
// Keldara itself made the plain file (a decryption): the name is no longer
// watched, its password zeroed.
void StopWatching(OpFilesR& files, const std::string& path);
// The kept names still to encrypt whose plain file is back and no other
// process holds: to encrypt again now, in the order they were kept; none
// unless mayEncrypt.
std::vector<std::size_t> ReappearedNames(const OpFilesR& files, const FileThereQuery& there,
                                         const FileHeldQuery& held, bool mayEncrypt);
// The plain files on the disk under a watched name, slots first: what a
// closing program leaves decrypted.
std::vector<std::string> PlainFilesLeft(const OpFilesR& files, const FileThereQuery& there);
// Anything to watch: a slot in use or a kept name.
bool Watching(const OpFilesR& files);

}  // namespace kel::state
