// The files of one directory that match a mask ("*.exe", or several joined
// by ';'), sorted by name. Selecting an entry, by mouse or keyboard, is its
// click event.
#pragma once
#include "platform/win/ListBox.h"

namespace kel::win {

// Whether a list of the given file type (FileListBox::SetFileType) holds an
// entry with these attributes.
bool ListsEntry(DWORD fileType, DWORD attributes);

class FileListBox : public ListBox {
 public:
  bool Create(Form& parent, int x, int y, int w, int h);
  void on_click(std::function<void()> fn) { on_selchange(std::move(fn)); }

  void SetMask(const std::string& mask);
  const std::string& GetMask() const { return mask_; }
  // The attributes of the entries listed (FILE_ATTRIBUTE_...): an entry that
  // is hidden, a system file or a directory is listed only when the set
  // holds that attribute, and files other than directories only while it
  // holds FILE_ATTRIBUTE_NORMAL. A directory is listed by its name between
  // square brackets, "[.]" and "[..]" of a folder below a root included.
  // Read-only, archive and normal files by default.
  void SetFileType(DWORD attributes);
  DWORD GetFileType() const { return types_; }
  void SetDirectory(const std::string& dir);
  const std::string& GetDirectory() const { return dir_; }
  // Lists the directory again; no entry stays selected.
  void Reload();
  // Full path of the selected entry; empty when none is selected.
  std::string FileName() const;

 private:
  std::string mask_ = "*.*";
  std::string dir_;
  DWORD types_ = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
};

}  // namespace kel::win
