// The drive picker: shown when the drive picked in the main window is not
// ready, and closed only by OK on a drive that is.
#pragma once
#include "platform/win/Button.h"
#include "platform/win/DriveComboBox.h"
#include "platform/win/Form.h"
#include "platform/win/Label.h"
#include "platform/win/Panel.h"

namespace kel::keldara {

// A drive is ready when the system can report its size.
bool DriveReady(char letter);

class TComboChange : public kel::win::Form {
 public:
  kel::win::Panel Panel1;
  kel::win::Label Label1;
  kel::win::Label Another_Label;
  kel::win::DriveComboBox DriveComboBox1;
  kel::win::Button Ok_Button;

  void FormActivate();
  void Ok_ButtonClick();
};

extern TComboChange ComboChange;

void BuildComboChange(TComboChange& f);
// Places the drive box beside its prompt and sizes the form around them.
void ResizeComboChange();

}  // namespace kel::keldara
