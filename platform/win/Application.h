// The program's message loop. The first form created is the main form:
// closing it ends Run.
#pragma once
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
  // typed in.
  static void Dispatch(MSG& m);

 private:
  Form* main_ = nullptr;
  bool terminated_ = false;
};

}  // namespace kel::win
