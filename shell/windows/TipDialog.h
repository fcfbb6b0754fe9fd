// The tip of the day: one of the built-in tips at random, never the same
// twice in a row, with its help topic and the choice to show it at start.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/win/Button.h"
#include "platform/win/CheckBox.h"
#include "platform/win/Form.h"
#include "platform/win/GroupBox.h"
#include "platform/win/Image.h"
#include "platform/win/Memo.h"
#include "platform/win/Panel.h"

namespace kel::keldara {

constexpr int TipCount = 13;
extern const char* const TipTexts[TipCount];
extern const int TipContexts[TipCount];  // help topic of each tip
// The tip shown last; 0 when the program starts, so the first tip shown
// is never the first one.
extern std::int32_t LastTip;

class TTIP_Form : public kel::win::Form {
 public:
  kel::win::GroupBox GroupBox1;
  kel::win::Image Image1;
  kel::win::Memo TIP_Memo;
  kel::win::Button Ok_Button;
  kel::win::Button Button3;  // Next Tip
  kel::win::Button Button2;  // More Info...
  kel::win::Panel Panel1;
  kel::win::CheckBox Show_CheckBox;

  // Lays the dialog out and draws the first tip, once per showing.
  void FormActivate();
  void SetTIP();
  void Button3Click() { SetTIP(); }
  void Button2Click();
  void Ok_ButtonClick();

  // Where "More Info..." sends the tip's help topic; tests replace it.
  std::function<void(int context)> ShowHelp;
  bool FreshShowing = false;
};

extern TTIP_Form TIP_Form;

void BuildTIP_Form(TTIP_Form& f);
// Read-only, with the text laid out in the whole field.
void MakeMemoReadOnly(kel::win::Memo& memo);

}  // namespace kel::keldara
