// The folders of the current directory's path, one per line and indented by
// depth, followed by its subfolders. Double-clicking an entry opens it: it
// becomes the process's current directory and the attached file list shows
// it.
#pragma once
#include <vector>

#include "platform/win/ListBox.h"

namespace kel::win {

class DriveComboBox;
class FileListBox;
class Label;

// path with the folders after the drive replaced by "...", first to last,
// until it fits width pixels in font; the last folder always stays.
std::string ShortenPath(const std::string& path, HFONT font, int width);

class DirectoryListBox : public ListBox {
 public:
  // The file type (FileListBox::SetFileType) of the subfolders the box
  // lists: every folder but the hidden ones. A subfolder listing made with
  // it holds the folders the box shows.
  static constexpr DWORD SubfolderType = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM;

  bool Create(Form& parent, int x, int y, int w, int h);
  void SetFileList(FileListBox* list);
  void SetDriveBox(DriveComboBox* box) { drives_ = box; }
  // The label shows the directory, shortened to the box's width in the
  // label's font, now and whenever it changes.
  void SetDirLabel(Label* label);
  void on_change(std::function<void()> fn) { onChange_ = std::move(fn); }
  // The box receives the keyboard focus.
  void on_enter(std::function<void()> fn) { on_notify(LBN_SETFOCUS, std::move(fn)); }

  // Makes dir the current directory and shows it; false (nothing changes)
  // when it cannot be made current.
  bool SetDirectory(const std::string& dir);
  const std::string& GetDirectory() const { return dir_; }
  // Makes the box's directory the process's current directory again, after
  // something else made another one current; false when it cannot.
  bool MakeCurrent() const;
  // Opens the selected entry, as a double click does.
  bool OpenCurrent();
  // Full path of the selected entry; empty when none is selected.
  std::string SelectedPath() const;

 private:
  void Fill();
  void WriteDirLabel();

  std::string dir_;
  std::vector<std::string> paths_;  // full path of every line
  FileListBox* files_ = nullptr;
  DriveComboBox* drives_ = nullptr;
  Label* dirLabel_ = nullptr;
  std::function<void()> onChange_;
};

}  // namespace kel::win
