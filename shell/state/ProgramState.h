// The program state every part of Keldara consults: the stop request, the
// activity set, the files opened in their applications and a few run flags.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/SecureMemory.h"

namespace kel::state {

// Activity flags of TQJ_PrgState::ProcState, with their bit values.
enum TProcFlag : std::uint8_t {
  psEncrypting = 1,
  psDecrypting = 2,
  psDirRun = 4,
  psDeleting = 8,
};

// A set of activity flags held in one byte; empty means idle.
struct TProcState {
  std::uint8_t Bits = 0;

  bool Empty() const { return Bits == 0; }
  bool Has(TProcFlag f) const { return (Bits & f) != 0; }
  void Include(TProcFlag f) { Bits = static_cast<std::uint8_t>(Bits | f); }
  void Exclude(TProcFlag f) { Bits = static_cast<std::uint8_t>(Bits & ~f); }
  void Clear() { Bits = 0; }
  void SetOnly(TProcFlag f) { Bits = f; }
};

// One decrypted file opened in its associated application.
struct OpenFileInfoR {
  bool InUse = false;
  void* Process = nullptr;  // process handle of the application; null when the shell gave none
  bool Running = false;
  std::string Path;         // full path of the decrypted file
  // The masked password that decrypted the file: it is encrypted again
  // with this one, whatever the current password is by then.
  SecureText Pwd;
  std::int32_t PwdLen = 0;
};

constexpr int OpFilesSlots = 20;

// A file the watcher has encrypted again. Its application may have let the
// file go yet still show it, and save it again under the same name.
struct TWatchedName {
  std::string Path;
  SecureText Pwd;  // masked, as in the slot it came from
  std::int32_t PwdLen = 0;
  // false once an encryption of it failed: it is not tried again, only
  // named when the program closes.
  bool Encrypt = true;
};

struct OpFilesR {
  OpenFileInfoR Slots[OpFilesSlots];
  std::int32_t Count = 0;  // slots in use
  // The names still watched once their slot is free, for the rest of the
  // program's run.
  std::vector<TWatchedName> Kept;
};

class TQJ_PrgState {
 public:
  bool Abort = false;
  OpFilesR OpFiles;
  TProcState ProcState;
  bool ListsStale = true;
  bool SavePwd = false;
  bool ListsRaised = false;
  bool TargetExisted = false;
  bool ShowDetails = true;
  // The file in progress, in 8-byte blocks, as the cipher core reports it.
  std::int32_t BlocksDone = 0;
  std::int32_t BlocksTotal = 0;
};

// Joins the state to the cipher core, done by the main window at start-up:
// the core's stop query reads Abort, its progress lands in BlocksDone and
// BlocksTotal. nullptr parts them: no stop request, progress kept nowhere.
void ConnectCipherCore(TQJ_PrgState* state);

}  // namespace kel::state
