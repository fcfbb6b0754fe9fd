// The up-down control (two arrows) beside a buddy edit field whose text it
// steps as a whole number.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "platform/win/Control.h"

namespace kel::win {

class UpDown : public Control {
 public:
  // Placed at the buddy's right edge; the arrows and the keys step the
  // buddy's number within the range.
  bool Create(Form& parent, Window& buddy) {
    const RECT r = buddy.Place();
    if (!CreateChild(parent, UPDOWN_CLASSA, "",
                     UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, r.right, r.top, 16,
                     r.bottom - r.top))
      return false;
    SetBuddy(buddy);
    return true;
  }
  void SetBuddy(Window& buddy) { Send(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy.Handle())); }
  void SetRange(int low, int high) { Send(UDM_SETRANGE32, static_cast<WPARAM>(low), high); }
  void GetRange(int* low, int* high) const {
    Send(UDM_GETRANGE32, reinterpret_cast<WPARAM>(low), reinterpret_cast<LPARAM>(high));
  }
  // Also writes the number into the buddy.
  void SetPos(int pos) { Send(UDM_SETPOS32, 0, pos); }
  int GetPos() const { return static_cast<int>(Send(UDM_GETPOS32)); }
};

}  // namespace kel::win
