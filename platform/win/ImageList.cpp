/*
 * Makes image lists that are owned here, or binds the shell's system icon list, which is marked
 * shared so that Reset never destroys it.
 */
#include "platform/win/ImageList.h"

#include <shellapi.h>

#include "platform/win/CommonControls.h"

namespace kel::win {

bool ImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  InitCommonControlsOnce();
  // A list this object made earlier is destroyed first.
  Reset();
  h_ = ImageList_Create(cx, cy, flags, initial, grow);
  return h_ != nullptr;
}

bool ImageList::BindSystem(bool large) {
  SHFILEINFOA info{};
  // Any path will do: the answer is the list itself, not an icon of it.
  DWORD_PTR list = SHGetFileInfoA("C:\\", 0, &info, sizeof info,
                                  SHGFI_SYSICONINDEX | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON));
  // On failure the current list is kept.
  if (!list) return false;
  Reset();
  h_ = reinterpret_cast<HIMAGELIST>(list);
  shared_ = true;
  return true;
}

int ImageList::SystemIconIndex(const std::string& path, bool large) {
  SHFILEINFOA info{};
  if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof info,
                      SHGFI_SYSICONINDEX | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON)))
    return -1;
  // iIcon is the position in the system list bound by BindSystem.
  return info.iIcon;
}

}  // namespace kel::win
