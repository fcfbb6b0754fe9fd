#include "platform/win/Application.h"
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowFileLists.h"

namespace kel::keldara {

std::unique_ptr<state::TQJ_DirCryptor> DirCryptor;
std::unique_ptr<TQJ_Pwd> CurPwd;
std::unique_ptr<TQJ_PwdTable> PwdTable;
std::unique_ptr<state::TQJ_PrgState> PrgState;

std::int32_t DefaultMethod = 0;
bool OnePerListDefault = false;
bool ShowCry = false;
bool ShowTIP = false;

state::TSettingsLocation SettingsLocation;

const char* const ProgramTitle = "Keldara";

int DefaultShowBox(const std::string& text, const std::string& caption, UINT type) {
  // A box over a modal dialog belongs to the dialog: the dialog takes no
  // input while the box is up and is active again after it. The main
  // window, disabled under the dialog, would leave it open to both.
  HWND owner = GetActiveWindow();
  if (!owner || !IsWindowEnabled(owner)) owner = MainWin.Handle();
  const ListsPaintFreely painting;
  return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

MessageBoxFn ShowBox = DefaultShowBox;

void CreateKeldaraForms(kel::win::Application& app) {
  app.CreateForm(MainWin, BuildMainWin);
  app.CreateForm(Encrypt, BuildEncrypt);
  app.CreateForm(Decrypt, BuildDecrypt);
  app.CreateForm(About, BuildAbout);
  app.CreateForm(Preferences, BuildPreferences);
  app.CreateForm(DelDialog, BuildDelDialog);
  app.CreateForm(ComboChange, BuildComboChange);
  app.CreateForm(MasterPwd_Form, BuildMasterPwd_Form);
  app.CreateForm(TIP_Form, BuildTIP_Form);
}

int KeldaraMain() {
  kel::win::Application app;
  CreateKeldaraForms(app);
  app.Run();
  return 0;
}

}  // namespace kel::keldara
