/*
 * Defines the single global instance of each dialog and builds the About, Preferences, ComboChange
 * and tip dialogs as hidden, screen-centred dialog forms. Each gets its own caption and size, and
 * only About keeps its system menu.
 */
#include "shell/Dialogs.h"

namespace kel::keldara {

using kel::win::Form;

TEncrypt Encrypt;
TDecrypt Decrypt;
TAbout About;
TPreferences Preferences;
TComboChange ComboChange;
TMasterPwd_Form MasterPwd_Form;
TTIP_Form TIP_Form;

namespace {

// A hidden dialog form in the middle of the screen.
void MakeDialog(Form& f, const char* caption, int w, int h, bool systemMenu = false) {
  f.Create(caption, Form::Border::dialog, w, h, false, false);
  // Clearing WS_SYSMENU removes the system menu and the close box from the caption.
  if (!systemMenu) f.SetStyle(f.GetStyle() & ~static_cast<LONG_PTR>(WS_SYSMENU));
  f.CenterOnScreen();
}

}  // namespace

void BuildAbout(TAbout& f) { MakeDialog(f, "About Keldara 95", 330, 230, true); }
void BuildPreferences(TPreferences& f) { MakeDialog(f, "Preferences", 420, 300); }
void BuildComboChange(TComboChange& f) { MakeDialog(f, "Error!", 300, 120); }
void BuildTIP_Form(TTIP_Form& f) { MakeDialog(f, "Tip of the day", 400, 250); }

}  // namespace kel::keldara
