// The dialog windows of Keldara, created once at start-up and afterwards
// only shown and hidden.
#pragma once
#include "platform/win/Form.h"
#include "shell/windows/AboutBox.h"
#include "shell/windows/DrivePickerDialog.h"
#include "shell/windows/DeleteConfirmDialog.h"
#include "shell/windows/MasterPasswordDialog.h"
#include "shell/windows/PreferencesDialog.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "shell/windows/TipDialog.h"

namespace kel::keldara {

extern TEncrypt Encrypt;
extern TDecrypt Decrypt;
extern TAbout About;
extern TPreferences Preferences;
extern TComboChange ComboChange;
extern TMasterPwd_Form MasterPwd_Form;
extern TTIP_Form TIP_Form;

}  // namespace kel::keldara
