// What the locker asks of the desktop: message boxes, the beep and the end
// of the program. The windows and the lock go through Ui(), so a test can
// answer the boxes and see the end instead of dying.
#pragma once
#include <windows.h>

#include <string>

namespace kel::ornaby {

class LockerUi {
 public:
  virtual ~LockerUi() = default;
  // A modal box without an icon; type is MB_OK or MB_OKCANCEL. Returns IDOK
  // or IDCANCEL.
  virtual int Box(const std::string& text, const std::string& caption, UINT type) = 0;
  virtual void Beep() = 0;
  // Ends the whole program with exit code 0; returns only in tests.
  virtual void EndProgram() = 0;
};

// The desktop's own: MessageBoxA, MessageBeep, ExitProcess.
LockerUi& DesktopUi();
LockerUi& Ui();
void SetUi(LockerUi* ui);  // nullptr: the desktop's own again

}  // namespace kel::ornaby
