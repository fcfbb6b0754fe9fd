// RAII owner of a kernel handle (files, processes, events).
#pragma once
#include <windows.h>

#include <utility>

namespace kel::win {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) { Close(); h_ = std::exchange(o.h_, INVALID_HANDLE_VALUE); }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE Get() const { return h_; }
  bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // false when the handle was open and CloseHandle failed.
  bool Close() {
    bool ok = true;
    if (IsOpen()) ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace kel::win
