#include <windows.h>

#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

// A topic of the help file, found by its absolute path; without a help
// file nothing is shown.
void ShowHelpContext(int context) {
  const std::string help = MainWin.HelpFilePath();
  if (help.empty() || !IsWindow(MainWin.Handle())) return;
  WinHelpA(MainWin.Handle(), help.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

}  // namespace kel::keldara
