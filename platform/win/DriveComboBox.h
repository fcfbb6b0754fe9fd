// The drives of the machine ("c: [label]"). With a directory list
// attached, choosing one makes its current directory the process's current
// directory and shows it in the list; without one, choosing only selects.
#pragma once
#include "platform/win/ComboBox.h"

namespace kel::win {

class DirectoryListBox;

class DriveComboBox : public ComboBox {
 public:
  // capitals: the entries begin with the capital letter ("C:").
  bool Create(Form& parent, int x, int y, int w, int h, bool capitals = false);
  void SetDirList(DirectoryListBox* list);
  // The user picked an entry: fn runs before the box applies it, and the
  // box then applies the entry selected when fn returns.
  void on_click(std::function<void()> fn) { onClick_ = std::move(fn); }

  // The letter an entry begins with, as it is shown; 0 for no entry.
  char EntryLetter(int index) const;

  char GetDrive() const;
  // Changes to drive letter; false (the box shows the old drive again) when
  // the drive cannot be made current. Without a directory list it only
  // selects the drive's entry.
  bool SetDrive(char letter);
  // Selects the entry of the drive of path without changing directory.
  void ShowDriveOf(const std::string& path);

 private:
  void Fill();
  DirectoryListBox* dirs_ = nullptr;
  std::function<void()> onClick_;
  char shown_ = 0;
  bool capitals_ = false;
};

}  // namespace kel::win
