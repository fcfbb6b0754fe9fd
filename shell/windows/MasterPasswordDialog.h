// The master password dialog: it asks for the password of the password
// database, tests it against the database file and records the outcome.
#pragma once
#include "platform/win/Button.h"
#include "platform/win/Form.h"
#include "platform/win/Gdi.h"
#include "platform/win/GroupBox.h"
#include "platform/win/Image.h"
#include "platform/win/Label.h"
#include "platform/win/MaskEdit.h"
#include "platform/win/Panel.h"
#include "pwdstore/PwdTab.h"
#include "shell/windows/PasswordDialogParts.h"

namespace kel::keldara {

class TMasterPwd_Form : public kel::win::Form {
 public:
  kel::win::GroupBox GroupBox1;
  kel::win::Image Image1;
  kel::win::Label Label1;
  kel::win::Image Image2;
  kel::win::Label Label5;
  kel::win::Panel Panel1;
  kel::win::Label Enter_Label;
  kel::win::MaskEdit MaskEdit1;
  kel::win::Label Label2;
  kel::win::MaskEdit MaskEdit2;
  kel::win::Button Submit_Button;
  kel::win::Button SubmitLater_Button;
  kel::win::Button NotUse_Button;
  kel::win::Font NoteFont;  // Label5's
  pwdparts::PasswordFields Fields;  // MaskEdit1 and MaskEdit2

  void FormActivate();
  void Submit_ButtonClick();
  void NotUse_ButtonClick();

  // Set when the form is shown: activation lays it out once per showing,
  // not again when a message box over it closes.
  bool FreshShowing = false;
};

// Texts of the dialog's error boxes.
extern const char* const TooFewText;       // "Too few characters in password."
extern const char* const TooManyText;      // "Too many characters in password."
extern const char* const VerifyFailedText; // "Verification failed."
extern const char* const InvalidPwdText;   // "Invalid password."

void BuildMasterPwd_Form(TMasterPwd_Form& f);
// Sizes MasterPwd_Form from its components.
void ResizeMasterPwd();
// Shows the dialog modally and records the outcome in PwdTable->Master and
// the main window's expiry timer and button.
void PromptMasterPassword(TQJ_MasterPass& master);
// Sets every character of a zero-terminated buffer, up to its terminating
// zero, to c.
void FillChars(char* buffer, char c);
// Lets PwdTable ask for the master password with PromptMasterPassword and
// report its errors through ShowBox; call once PwdTable exists.
void ConnectPwdTable();

}  // namespace kel::keldara
