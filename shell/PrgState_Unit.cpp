#include "shell/PrgState_Unit.h"

namespace kel {

TQJ_PrgState* PrgState = nullptr;

}  // namespace kel
