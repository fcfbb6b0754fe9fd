// A pop-up menu of a form, built like the drop-down menus of the menu bar:
// a chosen item runs the handler bound to it.
#pragma once
#include "platform/win/Menu.h"

namespace kel::win {

class PopupMenu {
 public:
  PopupMenu() = default;
  ~PopupMenu() { if (menu_) DestroyMenu(menu_); }
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  void Create(Form& form);
  MenuItem Add(const std::string& caption) { return root_.Add(caption); }
  void AddSeparator() { root_.AddSeparator(); }
  // Shows the menu at (x, y) on the screen until an item is chosen or the
  // menu is dismissed; the item's handler runs from the form's queue.
  bool Popup(int x, int y);
  HMENU Handle() const { return menu_; }

 private:
  Form* form_ = nullptr;
  HMENU menu_ = nullptr;
  MenuItem root_;
};

}  // namespace kel::win
