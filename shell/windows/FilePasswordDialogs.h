// The file password prompts: the encryption dialog asks for a new password
// twice, the decryption dialog once, and each hands the password to CurPwd.
#pragma once
#include <string>

#include "platform/win/Button.h"
#include "platform/win/CheckBox.h"
#include "platform/win/Form.h"
#include "platform/win/Gdi.h"
#include "platform/win/GroupBox.h"
#include "platform/win/Image.h"
#include "platform/win/Label.h"
#include "platform/win/MaskEdit.h"
#include "platform/win/Panel.h"
#include "shell/windows/PasswordDialogParts.h"

namespace kel::keldara {

// PromptToEncrypt and PromptToDecrypt return the dialog's modal result:
// IDOK (1) a password is in CurPwd, IDCANCEL (2) skip this file, IDABORT (3)
// stop the run.

// Refusal of a password with a line break: it would add lines to the
// password database.
extern const char* const LineBreakText;  // "The password may not contain a line break."

// What both dialogs hold: their shared components bear the same names.
class TPwdPrompt : public kel::win::Form {
 public:
  kel::win::GroupBox GroupBox1;
  kel::win::Image Image1;
  kel::win::Image Image2;
  kel::win::Label Label4;
  kel::win::Label FName_Label;
  kel::win::Label Label1;
  kel::win::Label Method_Label;
  kel::win::Panel Panel1;
  kel::win::Label Enter_Label;
  kel::win::MaskEdit MaskEdit1;
  kel::win::CheckBox OnePwdList_CheckBox;
  kel::win::Button Submit_Button;
  kel::win::Button Button1;
  kel::win::Button CancelAll;
  kel::win::Font ItalicFont;  // Method_Label's and the note's
  pwdparts::PasswordFields Fields;  // MaskEdit1 and, in TEncrypt, MaskEdit2

  bool FreshShowing = false;  // activation resets the dialog once per showing
};

class TEncrypt : public TPwdPrompt {
 public:
  kel::win::Label Label3;  // the note
  kel::win::Label Label5;
  kel::win::MaskEdit MaskEdit2;
  kel::win::CheckBox SavePwd_CheckBox;

  // name: the file's caption in the plain list, relative to DirCryptor->Dir.
  int PromptToEncrypt(const std::string& name);
  void FormActivate();
  void EncryptResize();
  void Submit_ButtonClick();
  void OnePwdList_CheckBoxClick();
  void SavePwd_CheckBoxClick();
};

class TDecrypt : public TPwdPrompt {
 public:
  kel::win::Label Label5;  // the note

  // name: the file's caption in the encrypted list (with ".cry" only when
  // ShowCry is on), relative to DirCryptor->Dir.
  int PromptToDecrypt(const std::string& name);
  void FormActivate();
  void ResizeDecrypt();
  void Submit_ButtonClick();
  void OnePwdList_CheckBoxClick();
};

void BuildEncrypt(TEncrypt& f);
void BuildDecrypt(TDecrypt& f);

}  // namespace kel::keldara
