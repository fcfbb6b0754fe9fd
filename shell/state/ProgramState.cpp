/*
 * Links a single TQJ_PrgState to the cipher core through one file-level pointer that the stop and
 * progress hooks use. The hooks are installed only for a non-null state, and passing null removes
 * them.
 */
#include "shell/state/ProgramState.h"

#include "crypto/Progress.h"

namespace kel::state {
namespace {

TQJ_PrgState* g_connected = nullptr;

bool StopQueried() { return g_connected->Abort; }

void ProgressMade(std::int32_t done, std::int32_t total) {
  g_connected->BlocksDone = done;
  g_connected->BlocksTotal = total;
}

}  // namespace

void ConnectCipherCore(TQJ_PrgState* state) {
  g_connected = state;
  SetStopQuery(state ? &StopQueried : nullptr);
  SetProgressSink(state ? &ProgressMade : nullptr);
}

}  // namespace kel::state
