// The drives of the machine ("c: [label]"). Choosing one makes its current
// directory the process's current directory and shows it in the attached
// directory list.
#pragma once
#include "platform/win/ComboBox.h"

namespace kel::win {

class DirectoryListBox;

class DriveComboBox : public ComboBox {
 public:
  bool Create(Form& parent, int x, int y, int w, int h);
  void SetDirList(DirectoryListBox* list);

  char GetDrive() const;
  // Changes to drive letter; false (the box shows the old drive again) when
  // the drive cannot be made current.
  bool SetDrive(char letter);
  // Selects the entry of the drive of path without changing directory.
  void ShowDriveOf(const std::string& path);

 private:
  void Fill();
  DirectoryListBox* dirs_ = nullptr;
  char shown_ = 0;
};

}  // namespace kel::win
