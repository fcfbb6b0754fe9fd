/*
 * Runs GetSaveFileNameA with the SaveDialog fields. It turns Filter's '|' separators into the
 * NUL-separated list the dialog takes and gives it a writable name buffer seeded from FileName.
 * The chosen name is copied back only when the user confirms.
 */
#include "platform/win/SaveDialog.h"

#include <commdlg.h>

#include <algorithm>

#include <vector>

namespace kel::win {

bool SaveDialog::Execute(HWND owner) {
  // The filter's pairs are separated by NULs, with a second NUL at the end.
  std::string filter = Filter;
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.append(2, '\0');
  std::vector<char> name(MAX_PATH * 4, '\0');
  // A longer FileName is cut so the buffer's last byte stays NUL.
  FileName.copy(name.data(), std::min(FileName.size(), name.size() - 1));
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  // A FilterIndex below 1 falls back to the first pair.
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex > 0 ? FilterIndex : 1);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameA(&ofn)) return false;
  FileName = name.data();
  return true;
}

}  // namespace kel::win
