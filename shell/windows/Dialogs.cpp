/*
 * Defines the encrypt, decrypt and master password dialog objects the header declares.
 */
#include "shell/windows/Dialogs.h"

namespace kel::keldara {

TEncrypt Encrypt;
TDecrypt Decrypt;
TMasterPwd_Form MasterPwd_Form;

}  // namespace kel::keldara
