/*
 * The common control classes are registered before the progress bar window is created.
 */
#include "platform/win/ProgressBar.h"

#include "platform/win/CommonControls.h"

namespace kel::win {

bool ProgressBar::Create(Form& parent, int x, int y, int w, int h, DWORD style) {
  InitCommonControlsOnce();
  return CreateChild(parent, PROGRESS_CLASSA, "", style, 0, x, y, w, h);
}

}  // namespace kel::win
