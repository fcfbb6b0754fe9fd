// The password dialog; its OK runs the lock.
#pragma once
#include "platform/win/Button.h"
#include "platform/win/Edit.h"
#include "platform/win/Form.h"
#include "platform/win/Label.h"

namespace kel::ornaby {

class Tform2 : public kel::win::Form {
 public:
  kel::win::Label Label1;
  kel::win::Edit edit1;
  kel::win::Button OKBtn;
  kel::win::Button CancelBtn;

  void OKBtnClick();
  void CancelBtnClick();
};

extern Tform2 form2;

void BuildForm2(Tform2& f);

}  // namespace kel::ornaby
