// The filters of a file list: "Text (*.txt)|*.txt|All (*.*)|*.*" gives two
// entries; choosing one sets the attached file list's mask.
#pragma once
#include <vector>

#include "platform/win/ComboBox.h"

namespace kel::win {

class FileListBox;

class FilterComboBox : public ComboBox {
 public:
  bool Create(Form& parent, int x, int y, int w, int h);
  void SetFilter(const std::string& filter);
  void SetFileList(FileListBox* list) { files_ = list; }
  // Mask of the chosen entry ("" when the filter is empty).
  std::string GetMask() const;

 private:
  std::vector<std::string> masks_;
  FileListBox* files_ = nullptr;
};

}  // namespace kel::win
