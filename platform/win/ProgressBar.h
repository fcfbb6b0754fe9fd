// A progress bar (PROGRESS_CLASS).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "platform/win/Control.h"

namespace kel::win {

// Wraps a progress bar: SetRange sends a 32-bit range, GetRange reads both limits back into a
// PBRANGE, and SetPos returns the earlier position. Create must run before any of these sends.
class ProgressBar : public Control {
 public:
  bool Create(Form& parent, int x, int y, int w, int h, DWORD style = 0);

  void SetRange(int low, int high) { Send(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
  PBRANGE GetRange() const {
    PBRANGE r{};
    Send(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The previous position.
  int SetPos(int pos) { return static_cast<int>(Send(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int GetPos() const { return static_cast<int>(Send(PBM_GETPOS)); }
};

}  // namespace kel::win
