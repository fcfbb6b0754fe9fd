// Plays the user's part in a dialog shown modally in this process: a thread
// timer runs one step per tick while the form is shown.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "crypto/FilePassword.h"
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

// Keys typed into the window, one WM_CHAR each, as from the keyboard.
inline void TypeInto(const kel::win::Window& w, const char* text) {
  for (const char* p = text; *p; ++p) PostMessageA(w.Handle(), WM_CHAR, static_cast<unsigned char>(*p), 1);
}

// A click of the left button at x in the window, halfway down.
inline void ClickAt(const kel::win::Window& w, int x) {
  const RECT c = w.GetClientRect();
  const LPARAM at = MAKELPARAM(x, c.bottom / 2);
  PostMessageA(w.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(w.Handle(), WM_LBUTTONUP, 0, at);
}
// In a short text's field: past its end, or on its first character.
inline void ClickAfterText(const kel::win::Window& w) { ClickAt(w, w.GetClientRect().right - 3); }
inline void ClickIntoText(const kel::win::Window& w) { ClickAt(w, 3); }

// The field has the focus and all its text is selected.
inline ::testing::AssertionResult FocusedWithTextSelected(const kel::win::Window& field) {
  if (GetFocus() != field.Handle()) return ::testing::AssertionFailure() << "the field does not have the focus";
  DWORD start = 0, end = 0;
  SendMessageA(field.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto n = static_cast<DWORD>(GetWindowTextLengthA(field.Handle()));
  if (start != 0 || end != n)
    return ::testing::AssertionFailure() << "selected " << start << " to " << end << " of " << n;
  return ::testing::AssertionSuccess();
}

// Whether a block of the process's heaps, in use or given back, holds run
// characters of text in a row, as wide characters (the edit controls'
// own) or as bytes. The patterns stay on the stack, out of the scan.
inline bool HeapsHold(const char* text, std::size_t run) {
  const std::size_t len = std::strlen(text);
  if (len < run || len > 64) return false;
  wchar_t wide[64];
  for (std::size_t i = 0; i < len; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  auto holds = [&](const unsigned char* p, std::size_t n) {
    for (std::size_t o = 0; o + run <= len; ++o) {
      const auto* w = reinterpret_cast<const unsigned char*>(wide + o);
      const auto* a = reinterpret_cast<const unsigned char*>(text + o);
      for (std::size_t i = 0; i + run <= n; ++i) {
        if (p[i] == a[0] && std::memcmp(p + i, a, run) == 0) return true;
        if (i + 2 * run <= n && p[i] == w[0] && std::memcmp(p + i, w, 2 * run) == 0) return true;
      }
    }
    return false;
  };
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  bool found = false;
  for (DWORD h = 0; h < count && h < 64 && !found; ++h) {
    if (!HeapLock(heaps[h])) continue;
    PROCESS_HEAP_ENTRY e{};
    while (!found && HeapWalk(heaps[h], &e)) {
      if (e.wFlags & (PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE)) continue;
      found = holds(static_cast<const unsigned char*>(e.lpData), e.cbData);
    }
    HeapUnlock(heaps[h]);
  }
  return found;
}

// The same for text in the masked form a password object keeps it in.
inline bool HeapsHoldMasked(const char* text, std::size_t run) {
  char masked[65] = {};
  const std::size_t len = std::strlen(text);
  if (len > 64) return false;
  std::memcpy(masked, text, len);
  MaskPassword(masked, static_cast<std::int32_t>(len));
  const bool found = HeapsHold(masked, run);
  ZeroBytes(masked, sizeof masked);
  return found;
}

}  // namespace kel::keldara
