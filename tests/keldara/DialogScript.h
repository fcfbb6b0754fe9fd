// Plays the user's part in a dialog shown modally in this process: a thread
// timer runs one step per tick while the form is shown.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "crypto/Cryptbox_Unit.h"
#include "crypto/Tools.h"
#include "platform/win/Form.h"

namespace kel::keldara {

using Step = std::function<void()>;

// A form still open after the last step is closed (as Cancel) so that a
// failing test cannot hang.
class Script {
 public:
  Script(kel::win::Form& form, std::vector<Step> steps) : form_(form), steps_(std::move(steps)) {
    current_ = this;
    id_ = SetTimer(nullptr, 0, 15, &Script::Tick);
  }
  ~Script() {
    KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  bool Finished() const { return next_ == steps_.size() && !leftOpen_; }
  bool Shown() const { return shown_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current_;
    if (!s || !s->form_.IsVisible() || s->running_) return;
    s->running_ = true;
    s->shown_ = true;
    if (s->next_ < s->steps_.size()) {
      Step step = s->steps_[s->next_++];
      step();
    } else {
      s->leftOpen_ = true;
      s->form_.SetModalResult(IDCANCEL);
    }
    s->running_ = false;
  }

  static inline Script* current_ = nullptr;
  kel::win::Form& form_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  UINT_PTR id_ = 0;
  bool running_ = false;
  bool leftOpen_ = false;
  bool shown_ = false;
};

// The password in clear.
inline std::string PlainOf(const TQJ_Pwd& p) {
  std::string s(p.Pwd.data(), p.Pwd.size());
  MaskPassword(s.data(), static_cast<std::int32_t>(s.size()));
  return s;
}

inline void PressKey(HWND to, WPARAM key) {
  PostMessageA(to, WM_KEYDOWN, key, 1);
  PostMessageA(to, WM_KEYUP, key, 0xC0000001);
}

// A click of the left button inside the window.
inline void ClickInto(const kel::win::Window& w) {
  const LPARAM at = MAKELPARAM(5, 5);
  PostMessageA(w.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(w.Handle(), WM_LBUTTONUP, 0, at);
}

}  // namespace kel::keldara
