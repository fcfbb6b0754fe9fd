// The comctl32 window classes are registered once, before the first of
// them is created.
#pragma once
#include <windows.h>
#include <commctrl.h>

namespace kel::win {

inline void InitCommonControlsOnce() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_COOL_CLASSES |
                                              ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)done;
}

}  // namespace kel::win
