/*
 * Keeps a directory, its listing and the attached controls in step. SetDirectory makes the
 * directory current and reads the resulting path back. It then rebuilds the lines through Fill,
 * passes the path to the file list, drive box and label, and finally runs on_change. paths_ holds
 * the full path of every line in list order, so a selection index maps straight to a path. A
 * double click feeds that path back into SetDirectory.
 */
#include "platform/win/DirectoryListBox.h"

#include <algorithm>

#include "platform/win/DriveComboBox.h"
#include "platform/win/FileListBox.h"
#include "platform/win/Label.h"
#include "platform/win/Path.h"

namespace kel::win {

bool DirectoryListBox::Create(Form& parent, int x, int y, int w, int h) {
  if (!ListBox::Create(parent, x, y, w, h)) return false;
  on_dblclick([this] { OpenCurrent(); });
  return true;
}

void DirectoryListBox::SetFileList(FileListBox* list) {
  files_ = list;
  if (files_ && !dir_.empty()) files_->SetDirectory(dir_);
}

bool DirectoryListBox::SetDirectory(const std::string& dir) {
  // On failure dir_, the lines and every attached control stay as they were.
  if (!SetCurrentDirectoryA(dir.c_str())) return false;
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  // The path is stored in the form the system reports; the requested string is kept only when that
  // read fails or needs more than MAX_PATH.
  dir_ = n > 0 && n < MAX_PATH ? std::string(buf, n) : dir;
  Fill();
  if (files_) files_->SetDirectory(dir_);
  if (drives_) drives_->ShowDriveOf(dir_);
  WriteDirLabel();
  if (onChange_) onChange_();
  return true;
}

bool DirectoryListBox::MakeCurrent() const { return !dir_.empty() && SetCurrentDirectoryA(dir_.c_str()); }

void DirectoryListBox::SetDirLabel(Label* label) {
  dirLabel_ = label;
  WriteDirLabel();
}

void DirectoryListBox::WriteDirLabel() {
  // A label attached before its window exists is skipped until the next change.
  if (!dirLabel_ || !dirLabel_->Handle()) return;
  const auto font = reinterpret_cast<HFONT>(dirLabel_->Send(WM_GETFONT));
  const RECT r = GetWindowRect();
  // The width is the list box's own window width, not the label's.
  dirLabel_->SetCaption(ShortenPath(dir_, font, r.right - r.left));
}

std::string ShortenPath(const std::string& path, HFONT font, int width) {
  ClientDC dc(nullptr);
  SelectObjectScope keep(dc.Get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  auto fits = [&dc, width](const std::string& s) {
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc.Get(), s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx <= width;
  };
  // A path that already fits is returned unchanged.
  if (fits(path)) return path;
  // The drive: "C:", or "\\server\share" of a network path.
  std::size_t rootEnd = 0;
  // For "\\srv\sh\a", server is the backslash at 5 and rootEnd the one at 8, so the kept root is
  // "\\srv\sh".
  if (path.compare(0, 2, "\\\\") == 0) {
    const std::size_t server = path.find('\\', 2);
    rootEnd = server == std::string::npos ? path.size() : path.find('\\', server + 1);
    if (rootEnd == std::string::npos) rootEnd = path.size();
  } else if (path.size() >= 2 && path[1] == ':') {
    rootEnd = 2;
  }
  std::vector<std::string> folders;
  // Empty pieces, from a doubled or trailing backslash, are not counted as folders.
  for (std::size_t pos = rootEnd; pos < path.size();) {
    std::size_t end = path.find('\\', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) folders.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  // With fewer than two folders nothing can go while the last stays, so the path comes back whole
  // even when too wide.
  if (folders.size() < 2) return path;
  std::string shortened;
  // Each pass drops one more leading folder: "C:\a\b\c" tries "C:\...\b\c", then "C:\...\c". When
  // nothing fits, the last try is returned anyway.
  for (std::size_t first = 1; first < folders.size(); ++first) {
    shortened = path.substr(0, rootEnd) + "\\...";
    for (std::size_t i = first; i < folders.size(); ++i) shortened += "\\" + folders[i];
    if (fits(shortened)) break;
  }
  return shortened;
}

bool DirectoryListBox::OpenCurrent() {
  const std::string path = SelectedPath();
  return !path.empty() && SetDirectory(path);
}

std::string DirectoryListBox::SelectedPath() const {
  const int i = GetCurSel();
  // No selection (-1) or an index past paths_ gives an empty path.
  if (i < 0 || static_cast<size_t>(i) >= paths_.size()) return {};
  return paths_[static_cast<size_t>(i)];
}

void DirectoryListBox::Fill() {
  Send(WM_SETREDRAW, FALSE);
  ResetContent();
  paths_.clear();
  // The path, one folder per line: "C:\", "work", "main".
  size_t rootEnd = dir_.find('\\');
  std::string path = rootEnd == std::string::npos ? dir_ + "\\" : dir_.substr(0, rootEnd + 1);
  int depth = 0;
  auto add = [this](int level, const std::string& text, const std::string& full) {
    AddString(std::string(static_cast<size_t>(level) * 2, ' ') + text);
    paths_.push_back(full);
  };
  add(depth, path, path);
  size_t pos = rootEnd == std::string::npos ? dir_.size() : rootEnd + 1;
  while (pos < dir_.size()) {
    size_t end = dir_.find('\\', pos);
    if (end == std::string::npos) end = dir_.size();
    std::string name = dir_.substr(pos, end - pos);
    if (!name.empty()) {
      path = AppendPath(path, name);
      // Each folder sits one level deeper; depth ends at the current directory's level.
      add(++depth, name, path);
    }
    pos = end + 1;
  }
  // The current directory's line is the last one added so far; it is selected once the subfolders
  // follow.
  int current = GetCount() - 1;
  // Then the subfolders of the current directory.
  std::vector<std::string> subs;
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA(AppendPath(dir_, "*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      // With SubfolderType, ListsEntry skips only hidden entries, so system folders are listed.
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && n != "." && n != ".." &&
          ListsEntry(SubfolderType, fd.dwFileAttributes))
        subs.push_back(n);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  std::sort(subs.begin(), subs.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  });
  // Subfolders are added after sorting, one level below the current directory, so paths_ stays
  // parallel to the lines.
  for (const std::string& s : subs) add(depth + 1, s, AppendPath(dir_, s));
  SetCurSel(current);
  Send(WM_SETREDRAW, TRUE);
  Invalidate();
}

}  // namespace kel::win
