// Menus: a menu bar of a form, its drop-down menus and their items. A click
// on an item runs the handler bound to it.
#pragma once
#include <functional>

#include "platform/win/Form.h"

namespace kel::win {

class MenuItem {
 public:
  MenuItem() = default;
  MenuItem(Form* form, HMENU parent, UINT id, HMENU sub) : form_(form), parent_(parent), id_(id), sub_(sub) {}

  // Appends an item to this drop-down menu.
  MenuItem Add(const std::string& caption);
  // Appends a drop-down menu to this one.
  MenuItem AddSubMenu(const std::string& caption);
  void AddSeparator() { AppendMenuA(sub_, MF_SEPARATOR, 0, nullptr); }

  void on_click(std::function<void()> fn) { if (form_) form_->on_command(id_, std::move(fn)); }
  void Click() { if (form_) form_->Send(WM_COMMAND, MAKEWPARAM(id_, 0), 0); }
  void SetChecked(bool on) { CheckMenuItem(parent_, id_, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }
  void SetEnabled(bool on) { EnableMenuItem(parent_, id_, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }
  bool IsChecked() const { return (GetMenuState(parent_, id_, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  bool IsEnabled() const { return (GetMenuState(parent_, id_, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0; }
  UINT Id() const { return id_; }
  HMENU SubMenu() const { return sub_; }

 private:
  Form* form_ = nullptr;
  HMENU parent_ = nullptr;
  UINT id_ = 0;
  HMENU sub_ = nullptr;
};

// The menu bar; the form destroys it with its window.
class MainMenu {
 public:
  void Create(Form& form);
  MenuItem AddMenu(const std::string& caption);
  HMENU Handle() const { return menu_; }

 private:
  Form* form_ = nullptr;
  HMENU menu_ = nullptr;
};

}  // namespace kel::win
