// A plain container of controls inside a form, without a bevel: it has the
// form's colour and font and routes its controls' messages as a form does.
#pragma once
#include "platform/win/Form.h"

namespace kel::win {

class Panel : public Form {
 public:
  bool Create(Form& parent, int x, int y, int w, int h);
};

}  // namespace kel::win
