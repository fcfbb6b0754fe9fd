// The main window's commands that show the preferences and the tip, and the
// bindings of the dialogs to the menus and the drive box.
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

void TMainWin::Options2Click() { Preferences.ShowPreferences(); }

void TMainWin::Tips1Click() { TIP_Form.ShowModal(); }

void BindDialogs(TMainWin& f) {
  f.Options2.on_click([&f] { f.Options2Click(); });
  f.Tips1.on_click([&f] { f.Tips1Click(); });
  f.About1.on_click([&f] { f.About1Click(); });
  f.DriveComboBox1.on_click([&f] { f.DriveComboBox1Click(); });
}

}  // namespace kel::keldara

namespace kel::keldara {

// The watcher counts while it encrypts a file again: a box it shows lets
// the user reach the window. So does the command line between its files,
// as a selection run does, and the start-up prompt for the master password.
bool TMainWin::Working() const {
  return PrgState && (!PrgState->ProcState.Empty() || selectionRun_ || commandLineRun_ || watching_ || startupPrompt_);
}

}  // namespace kel::keldara
