#include "shell/Keldara.h"

namespace kel::keldara {

// The help file is not wired up yet: a topic asked for shows nothing.
void ShowHelpContext(int context) { (void)context; }

}  // namespace kel::keldara
