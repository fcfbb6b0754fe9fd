// A tool bar (TOOLBARCLASSNAME) of buttons with images from an image list,
// and separators of a width. A button is known by its command id; a click
// runs the handler bound to that id.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <map>

#include "platform/win/Control.h"

namespace kel::win {

class Hint;
class ImageList;

class ToolBar : public Control {
 public:
  static constexpr DWORD kDefaultStyle = TBSTYLE_FLAT | CCS_TOP | CCS_NODIVIDER;

  bool Create(Form& parent, int x, int y, int w, int h, DWORD style = kDefaultStyle);
  void on_click(int id, std::function<void()> fn) { clicks_[id] = std::move(fn); }
  bool Command(WORD code, WORD id) override;

  void SetImageList(const ImageList& list);
  bool SetButtonSize(int w, int h) { return Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(w, h)) != 0; }
  SIZE GetButtonSize() const {
    LRESULT r = Send(TB_GETBUTTONSIZE);
    return SIZE{LOWORD(r), HIWORD(r)};
  }
  // A button showing image; its command id is id.
  bool AddButton(int id, int image, bool enabled = true);
  // A gap of width pixels between buttons.
  bool AddSeparator(int width);
  int ButtonCount() const { return static_cast<int>(Send(TB_BUTTONCOUNT)); }
  int CommandToIndex(int id) const { return static_cast<int>(Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(id))); }
  bool GetButton(int index, TBBUTTON* b) const {
    return Send(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(b)) != 0;
  }
  bool EnableButton(int id, bool on) { return Send(TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(on ? TRUE : FALSE, 0)) != 0; }
  bool IsButtonEnabled(int id) const { return Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)) != 0; }
  RECT GetItemRect(int index) const {
    RECT r{};
    Send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  void AutoSize() { Send(TB_AUTOSIZE); }
  // Registers the hint of button id with hint, over the button's place.
  bool SetButtonHint(Hint& hint, int id, const std::string& text);

 private:
  std::map<int, std::function<void()>> clicks_;
};

}  // namespace kel::win
