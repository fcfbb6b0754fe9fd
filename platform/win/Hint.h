// Hints: one tooltip window (TOOLTIPS_CLASS) of a form that shows a text
// for each control, or for a rectangle of one (a tool button), registered
// with it. The tooltip goes with its form.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "platform/win/Form.h"

namespace kel::win {

class Hint : public Window {
 public:
  bool Create(Form& owner);

  // The hint of the whole window w.
  bool AddTool(const Window& w, const std::string& text);
  // The hint of the part r of w, known by id.
  bool AddTool(const Window& w, UINT id, const RECT& r, const std::string& text);
  void SetToolRect(const Window& w, UINT id, const RECT& r);
  // The text registered for w (id 0: the whole window).
  std::string GetText(const Window& w, UINT id = 0) const;
  int GetToolCount() const { return static_cast<int>(Send(TTM_GETTOOLCOUNT)); }
  // Milliseconds before a hint shows (TTDT_INITIAL ...).
  void SetDelayTime(DWORD which, int ms) { Send(TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0)); }
};

}  // namespace kel::win
