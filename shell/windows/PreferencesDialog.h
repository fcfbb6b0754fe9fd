// The preferences dialog: Keldara's options edited while it runs. Nothing
// changes while the dialog is open; OK applies everything in memory, and
// the settings reach the registry at exit.
#pragma once
#include <string>

#include "platform/win/Button.h"
#include "platform/win/CheckBox.h"
#include "platform/win/Edit.h"
#include "platform/win/Form.h"
#include "platform/win/GroupBox.h"
#include "platform/win/Label.h"
#include "platform/win/Panel.h"
#include "platform/win/RadioButton.h"
#include "platform/win/SaveDialog.h"
#include "platform/win/SpinEdit.h"

namespace kel::keldara {

// The database file taken when none is set.
extern const char* const DefaultKeyFile;  // "c:\xwords.001"
// The caption of the ".cry" check box.
extern const char* const ShowCryCaption;

class TPreferences : public kel::win::Form {
 public:
  kel::win::Panel Panel2;  // the four group boxes
  kel::win::GroupBox GroupBox1;
  kel::win::CheckBox OnePwd_CheckBox;
  kel::win::Panel Panel1;
  kel::win::Label Label1, Label2;
  kel::win::SpinEdit ExpTime_SpinEdit;
  kel::win::Button Never_Button;
  kel::win::CheckBox OnePerList_CheckBox;
  kel::win::GroupBox GroupBox2;
  kel::win::RadioButton DES_RadioButton, IDEA_RadioButton, TDES_RadioButton;
  kel::win::GroupBox GroupBox3;
  kel::win::CheckBox Store_CheckBox;
  kel::win::Panel StorePanel;
  kel::win::Label Label4;
  kel::win::Edit Path_Edit;
  kel::win::Button Browse;
  kel::win::CheckBox MasterPwdExpires_CheckBox;
  kel::win::Panel Panel3;
  kel::win::Label Label3, Min_Label;
  kel::win::SpinEdit MasterPwdExpTime_SpinEdit;
  kel::win::Button Button1;
  kel::win::GroupBox GroupBox4;
  kel::win::CheckBox ShowCry_CheckBox;
  kel::win::CheckBox ShowTIP_CheckBox;
  kel::win::Button Ok_Button;
  kel::win::Button Button2;  // Cancel
  kel::win::SaveDialog SaveDialog1;

  // Loads the settings, shows the dialog and applies them on OK; the
  // current directory is the same afterwards.
  void ShowPreferences();

  void OnePwd_CheckBoxClick();
  void Never_ButtonClick() { ExpTime_SpinEdit.SetValue(0); }
  void Button1Click() { MasterPwdExpTime_SpinEdit.SetValue(0); }
  void Store_CheckBoxClick();
  void MasterPwdExpires_CheckBoxClick();
  void BrowseClick();
  void FormActivate();

 private:
  void Load();
  void Apply();
};

extern TPreferences Preferences;

void BuildPreferences(TPreferences& f);

}  // namespace kel::keldara
