// The program's message loop. The first form created is the main form:
// closing it ends Run.
#pragma once
#include <functional>

#include "platform/win/Form.h"

namespace kel::win {

class Application {
 public:
  // Makes form by build (which creates its window, controls and handlers);
  // the first one becomes the main form.
  template <class F, class Build>
  void CreateForm(F& form, Build build) {
    build(form);
    if (!main_) {
      main_ = &form;
      form.SetMainForm(true);
    }
  }
  Form* MainForm() const { return main_; }

  // Shows the main form and runs the loop until it is closed; returns the
  // exit code of the quit message.
  int Run();
  // Serves the messages that are waiting, then returns.
  void ProcessMessages();
  void Terminate() { PostQuitMessage(0); }
  bool Terminated() const { return terminated_; }

  // One message: dialog keys (Tab, Enter, Esc) go to the form they were
  // typed in; F1 asks for the help of that form's context, the context-menu
  // key and Shift+F10 for the pop-up menu of the control with the focus.
  static void Dispatch(MSG& m);
  // What F1 does with a form's help context (a form without one has none).
  static void on_help(std::function<void(int context)> fn) { help_ = std::move(fn); }

 private:
  Form* main_ = nullptr;
  bool terminated_ = false;
  static inline std::function<void(int)> help_;
};

}  // namespace kel::win
