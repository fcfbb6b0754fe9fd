// The dialog windows of Keldara, created once at start-up and afterwards
// only shown and hidden. For now each is an empty form of its class.
#pragma once
#include "platform/win/Form.h"
#include "shell/DelDialog_Unit.h"
#include "shell/MPwdForm_Unit.h"
#include "shell/PwdPrompt_Unit.h"

namespace kel::keldara {

class TAbout : public kel::win::Form {};
class TPreferences : public kel::win::Form {};
class TComboChange : public kel::win::Form {};
class TTIP_Form : public kel::win::Form {};

extern TEncrypt Encrypt;
extern TDecrypt Decrypt;
extern TAbout About;
extern TPreferences Preferences;
extern TComboChange ComboChange;
extern TMasterPwd_Form MasterPwd_Form;
extern TTIP_Form TIP_Form;

void BuildAbout(TAbout& f);
void BuildPreferences(TPreferences& f);
void BuildComboChange(TComboChange& f);
void BuildTIP_Form(TTIP_Form& f);

}  // namespace kel::keldara
