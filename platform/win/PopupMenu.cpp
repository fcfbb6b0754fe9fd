#include "platform/win/PopupMenu.h"

namespace kel::win {

void PopupMenu::Create(Form& form) {
  form_ = &form;
  if (menu_) DestroyMenu(menu_);
  menu_ = CreatePopupMenu();
  root_ = MenuItem(&form, nullptr, 0, menu_);
}

bool PopupMenu::Popup(int x, int y) {
  if (!menu_ || !form_ || !form_->Handle()) return false;
  // The owner must be in front, or the menu does not close when the user
  // clicks elsewhere.
  SetForegroundWindow(form_->Handle());
  BOOL ok = TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, form_->Handle(), nullptr);
  form_->Post(WM_NULL);
  return ok != FALSE;
}

}  // namespace kel::win
