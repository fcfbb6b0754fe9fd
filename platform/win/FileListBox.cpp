/*
 * Fills the list box with one FindFirstFile pass per ';'-separated mask in dir_, keeping the
 * entries ListsEntry admits for types_. Each setter stores its value and reloads at once, so
 * setting the mask, type and directory in turn lists three times. LBS_SORT orders the lines.
 * FileName joins dir_ with the selected line's text.
 */
#include "platform/win/FileListBox.h"

#include <set>

#include "platform/win/Path.h"

namespace kel::win {

bool ListsEntry(DWORD fileType, DWORD attributes) {
  // Directory, hidden and system attributes missing from fileType exclude an entry. The default
  // type skips all three, leaving plain files.
  const DWORD skip = (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~fileType;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Folders need no FILE_ATTRIBUTE_NORMAL; other files are listed only with it.
  return (attributes & skip) == 0 && (folder || (fileType & FILE_ATTRIBUTE_NORMAL));
}

bool FileListBox::Create(Form& parent, int x, int y, int w, int h) {
  return ListBox::Create(parent, x, y, w, h, kDefaultStyle | LBS_SORT);
}

void FileListBox::SetMask(const std::string& mask) {
  mask_ = mask;
  Reload();
}

void FileListBox::SetFileType(DWORD attributes) {
  types_ = attributes;
  Reload();
}

void FileListBox::SetDirectory(const std::string& dir) {
  dir_ = dir;
  Reload();
}

namespace {

// The list box's own idea of one entry: letter case ignored.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};

}  // namespace

void FileListBox::Reload() {
  Send(WM_SETREDRAW, FALSE);
  ResetContent();
  // A name that two masks both match is listed once. Asked of the box, that
  // test would read every entry again for each new one.
  std::set<std::string, NoCaseLess> listed;
  // With no directory set, the list is left empty.
  if (!dir_.empty()) {
    size_t start = 0;
    // With <= the last mask, which has no ';' after it, is read; empty pieces from ";;" are
    // skipped.
    while (start <= mask_.size()) {
      size_t end = mask_.find(';', start);
      if (end == std::string::npos) end = mask_.size();
      std::string one = mask_.substr(start, end - start);
      start = end + 1;
      if (one.empty()) continue;
      WIN32_FIND_DATAA fd;
      HANDLE f = FindFirstFileA(AppendPath(dir_, one).c_str(), &fd);
      if (f == INVALID_HANDLE_VALUE) continue;
      do {
        if (!ListsEntry(types_, fd.dwFileAttributes)) continue;
        const bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::string entry = folder ? "[" + std::string(fd.cFileName) + "]" : std::string(fd.cFileName);
        // The set compares without case, like the box, so "A.TXT" and "a.txt" from two masks
        // appear once.
        if (listed.insert(entry).second) AddString(entry);
      } while (FindNextFileA(f, &fd));
      FindClose(f);
    }
  }
  Send(WM_SETREDRAW, TRUE);
  Invalidate();
}

std::string FileListBox::FileName() const {
  int i = GetCurSel();
  if (i < 0) return {};
  return AppendPath(dir_, GetString(i));
}

}  // namespace kel::win
