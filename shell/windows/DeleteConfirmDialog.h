// The confirmation asked before each file of a deletion run.
#pragma once
#include <string>

#include "platform/win/Button.h"
#include "platform/win/Form.h"
#include "platform/win/Gdi.h"
#include "platform/win/Label.h"
#include "platform/win/Panel.h"

namespace kel::keldara {

// The dialog's modal results.
enum TDelAnswer : int {
  daDelete = IDOK,         // delete this file
  daSkip = IDCANCEL,       // leave this file, go on with the next
  daCancelAll = IDABORT,   // end the run
  daAll = 8,               // delete this and all following files unasked
};

class TDelDialog : public kel::win::Form {
 public:
  kel::win::Panel Panel1;
  kel::win::Label Label1;
  kel::win::Label FName_Label;
  kel::win::Button Button1;  // Delete
  kel::win::Button Button3;  // Delete All
  kel::win::Button Button2;  // Cancel
  kel::win::Button CancelAll_Button;
  kel::win::Font BoldFont;  // FName_Label's

  // The full path of the file in question, followed by "?"; the label keeps
  // its size whatever the length.
  void ShowFileName(const std::string& path);
  // Fits the outer size to the buttons.
  void FormActivate();
};

extern TDelDialog DelDialog;

void BuildDelDialog(TDelDialog& f);

}  // namespace kel::keldara
