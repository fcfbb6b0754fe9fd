#include "shell/state/ProgramState.h"

namespace kel {

TQJ_PrgState* PrgState = nullptr;

}  // namespace kel
