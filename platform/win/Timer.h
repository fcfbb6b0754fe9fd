// A message-loop timer of a form (WM_TIMER); its handler runs in the loop,
// never inside another handler.
#pragma once
#include <functional>

#include "platform/win/Form.h"

namespace kel::win {

class Timer {
 public:
  Timer() = default;
  // The id is unbound from the form so the form no longer holds a handler that refers to this
  // destroyed timer.
  ~Timer() { Stop(); if (form_) form_->UnbindTimer(id_); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void Create(Form& form, UINT intervalMs, bool enabled = true) {
    form_ = &form;
    // Each Create takes a fresh id from the form.
    id_ = form.NextTimerId();
    interval_ = intervalMs;
    form.BindTimer(id_, [this] { if (onTimer_) onTimer_(); });
    SetEnabled(enabled);
  }
  void on_timer(std::function<void()> fn) { onTimer_ = std::move(fn); }

  void SetEnabled(bool on) { on ? Start() : Stop(); }
  bool IsEnabled() const { return running_; }
  // SetTimer with the id already in use replaces the running timer, so the new interval takes
  // effect at once.
  void SetInterval(UINT ms) { interval_ = ms; if (running_) Start(); }
  UINT Interval() const { return interval_; }

 private:
  // Without a window handle nothing starts, and running_ is not changed.
  void Start() { if (form_ && form_->Handle()) running_ = SetTimer(form_->Handle(), id_, interval_, nullptr) != 0; }
  void Stop() {
    if (running_ && form_ && form_->Handle()) KillTimer(form_->Handle(), id_);
    running_ = false;
  }

  Form* form_ = nullptr;
  UINT_PTR id_ = 0;
  UINT interval_ = 1000;
  bool running_ = false;
  std::function<void()> onTimer_;
};

}  // namespace kel::win
