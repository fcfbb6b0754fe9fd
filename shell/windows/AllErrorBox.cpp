// The error box with OK and All: the system's message box has no "All"
// button, so this is a small dialog of its own, in the same layout.
#include "platform/win/Button.h"
#include "platform/win/Label.h"
#include "platform/win/StaticIcon.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowFileLists.h"

namespace kel::keldara {

AllBoxFn ShowAllBox = DefaultShowAllBox;

bool DefaultShowAllBox(const std::string& text, const std::string& caption) {
  using kel::win::Form;
  Form box;
  box.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  if (!box.Create(caption, Form::Border::dialog, 360, 112, false, false)) return false;
  kel::win::StaticIcon sign;
  sign.Create(box, LoadIconA(nullptr, IDI_ERROR), 16, 16);
  kel::win::Label message;
  message.Create(box, text, 64, 16, 280, 48);
  // A fixed box the text wraps in.
  message.SetStyle((message.GetStyle() & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_LEFT);
  message.Move(64, 16, 280, 48);
  kel::win::Button ok, all;
  ok.Create(box, "OK", 100, 76, 75, 25, BS_DEFPUSHBUTTON | WS_TABSTOP);
  all.Create(box, "All", 185, 76, 75, 25);
  ok.on_click([&box] { box.SetModalResult(IDOK); });
  all.on_click([&box] { box.SetModalResult(IDABORT); });
  box.SetDefaultButton(ok);
  box.SetCancelButton(ok);
  box.SetTabOrder({&ok, &all});
  box.CenterOnScreen();
  int r;
  {
    const ListsPaintFreely painting;
    r = box.ShowModal();
  }
  box.Destroy();
  return r == IDABORT;
}

}  // namespace kel::keldara
