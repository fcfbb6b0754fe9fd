/*
 * Lists the drives that GetLogicalDrives reports. Each entry carries its lower-case letter as item
 * data, and the letter lookups go by that data, not by the shown text. Picking an entry goes
 * through SetDrive. Without a directory list, SetDrive only moves the selection; with one, it
 * changes directory through it. shown_ remembers the drive last shown, so a failed change can be
 * undone.
 */
#include "platform/win/DriveComboBox.h"

#include <cctype>

#include "platform/win/DirectoryListBox.h"

namespace kel::win {

bool DriveComboBox::Create(Form& parent, int x, int y, int w, int h, bool capitals) {
  if (!ComboBox::Create(parent, x, y, w, h)) return false;
  capitals_ = capitals;
  Fill();
  // onClick_ runs first, so a selection it changes is the one read below.
  on_notify(CBN_SELCHANGE, [this] {
    if (onClick_) onClick_();
    int i = GetCurSel();
    if (i >= 0) SetDrive(static_cast<char>(GetItemData(i)));
  });
  char buf[MAX_PATH];
  // At creation the entry of the process's current drive is selected.
  if (GetCurrentDirectoryA(MAX_PATH, buf)) ShowDriveOf(buf);
  return true;
}

void DriveComboBox::SetDirList(DirectoryListBox* list) {
  dirs_ = list;
  if (dirs_) dirs_->SetDriveBox(this);
}

void DriveComboBox::Fill() {
  ResetContent();
  DWORD mask = GetLogicalDrives();
  for (int d = 0; d < 26; ++d) {
    // Bit d stands for drive 'a' + d: a mask of 0b1100 gives c and d.
    if (!(mask & (1u << d))) continue;
    char letter = static_cast<char>('a' + d);
    std::string root = std::string(1, letter) + ":\\";
    std::string text = std::string(1, capitals_ ? static_cast<char>(std::toupper(letter)) : letter) + ":";
    UINT type = GetDriveTypeA(root.c_str());
    // Only fixed and network drives are asked for a label: others may be empty.
    if (type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) {
      char label[MAX_PATH + 1] = {0};
      if (GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr,
                                nullptr, 0) && label[0])
        text += std::string(" [") + label + "]";
    }
    int i = AddString(text);
    // The stored letter is always lower case, whatever capitals_ shows.
    SetItemData(i, letter);
  }
}

char DriveComboBox::EntryLetter(int index) const {
  const std::string text = GetString(index);
  return text.empty() ? 0 : text[0];
}

char DriveComboBox::GetDrive() const {
  int i = GetCurSel();
  return i >= 0 ? static_cast<char>(GetItemData(i)) : 0;
}

void DriveComboBox::ShowDriveOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return;
  // "C:\x" is matched as 'c'; a drive without an entry leaves both the selection and shown_ as
  // they were.
  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  for (int i = 0; i < GetCount(); ++i) {
    if (static_cast<char>(GetItemData(i)) == letter) {
      SetCurSel(i);
      shown_ = letter;
      return;
    }
  }
}

bool DriveComboBox::SetDrive(char letter) {
  if (!dirs_) {
    ShowDriveOf(std::string(1, letter) + ":");
    return true;
  }
  char old = shown_;
  std::string drive = std::string(1, letter) + ":";
  char buf[MAX_PATH];
  // "x:" alone is the drive's own current directory.
  bool ok = SetCurrentDirectoryA(drive.c_str()) && GetCurrentDirectoryA(MAX_PATH, buf) > 0;
  if (ok && dirs_) ok = dirs_->SetDirectory(buf);
  if (!ok) {
    ShowDriveOf(std::string(1, old) + ":");
    return false;
  }
  ShowDriveOf(drive);
  return true;
}

}  // namespace kel::win
