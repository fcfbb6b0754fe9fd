#include "locker/LockerUi.h"

#include "platform/win/MessageBox.h"

namespace kel::ornaby {
namespace {

class Desktop : public LockerUi {
 public:
  int Box(const std::string& text, const std::string& caption, UINT type) override {
    return kel::win::ShowMessageBox(GetActiveWindow(), text, caption, type);
  }
  void Beep() override { MessageBeep(MB_OK); }
  void EndProgram() override { ExitProcess(0); }
};

Desktop g_desktop;
LockerUi* g_ui = &g_desktop;

}  // namespace

LockerUi& DesktopUi() { return g_desktop; }
LockerUi& Ui() { return *g_ui; }
void SetUi(LockerUi* ui) { g_ui = ui ? ui : &g_desktop; }

}  // namespace kel::ornaby
