// The dialog windows of Keldara, created once at start-up and afterwards
// only shown and hidden.
#pragma once
#include "platform/win/Form.h"
#include "shell/About_Unit.h"
#include "shell/ComboChange_Unit.h"
#include "shell/DelDialog_Unit.h"
#include "shell/MPwdForm_Unit.h"
#include "shell/Preferences_Unit.h"
#include "shell/PwdPrompt_Unit.h"
#include "shell/TIP_Unit.h"

namespace kel::keldara {

extern TEncrypt Encrypt;
extern TDecrypt Decrypt;
extern TAbout About;
extern TPreferences Preferences;
extern TComboChange ComboChange;
extern TMasterPwd_Form MasterPwd_Form;
extern TTIP_Form TIP_Form;

}  // namespace kel::keldara
