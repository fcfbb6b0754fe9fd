/*
 * Builds menus by appending to HMENU handles, giving each item a command id from the form's
 * NextControlId, which on_command uses to route WM_COMMAND. A MenuItem holds the menu it sits in
 * and, for a drop-down, its own pop-up handle.
 */
#include "platform/win/Menu.h"

namespace kel::win {

MenuItem MenuItem::Add(const std::string& caption) {
  UINT id = static_cast<UINT>(form_->NextControlId());
  AppendMenuA(sub_, MF_STRING, id, caption.c_str());
  return MenuItem(form_, sub_, id, nullptr);
}

MenuItem MenuItem::AddSubMenu(const std::string& caption) {
  HMENU sub = CreatePopupMenu();
  UINT id = static_cast<UINT>(form_->NextControlId());
  AppendMenuA(sub_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
  return MenuItem(form_, sub_, id, sub);
}

void MainMenu::Create(Form& form) {
  form_ = &form;
  menu_ = CreateMenu();
  SetMenu(form.Handle(), menu_);
}

MenuItem MainMenu::AddMenu(const std::string& caption) {
  HMENU sub = CreatePopupMenu();
  AppendMenuA(menu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
  DrawMenuBar(form_->Handle());
  return MenuItem(form_, menu_, static_cast<UINT>(form_->NextControlId()), sub);
}

}  // namespace kel::win
