// The system's dialog that asks for the name of a file to save.
#pragma once
#include <windows.h>

#include <string>

namespace kel::win {

class SaveDialog {
 public:
  std::string Title;       // empty: the system's own
  std::string Filter;      // pairs "Name|*.ext|..." of the file-type box
  int FilterIndex = 1;     // the pair chosen at the start, from 1
  std::string DefaultExt;  // added to a name typed without one
  std::string FileName;    // the starting name, and the chosen one

  // Shows the dialog modally over owner; true with FileName set when the
  // user confirmed a name.
  bool Execute(HWND owner);
};

}  // namespace kel::win
