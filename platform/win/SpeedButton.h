// A button that stays down, one of a group of which one is down: an auto
// radio button drawn push-like. The first button of a group starts it.
#pragma once
#include "platform/win/Control.h"

namespace kel::win {

class SpeedButton : public Control {
 public:
  bool Create(Form& parent, const std::string& caption, int x, int y, int w, int h, bool firstOfGroup) {
    return CreateChild(parent, "BUTTON", caption,
                       BS_AUTORADIOBUTTON | BS_PUSHLIKE | (firstOfGroup ? WS_GROUP | WS_TABSTOP : 0), 0, x,
                       y, w, h);
  }
  void on_click(std::function<void()> fn) { on_notify(BN_CLICKED, std::move(fn)); }
  // Presses the button as a mouse click would: it goes down, the others of
  // its group up.
  void Click() { Send(BM_CLICK); }
  void SetDown(bool on) { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
  bool IsDown() const { return Send(BM_GETCHECK) == BST_CHECKED; }

  // A push-like button draws its text in the system's colour; a caption of
  // another colour is shown as a picture of the text (BS_BITMAP), while the
  // window text stays the caption for readers and automation.
  void SetCaptionColor(COLORREF c);
  COLORREF GetCaptionColor() const { return captionColor_; }
  // The picture the button shows, or nullptr.
  HBITMAP GetCaptionBitmap() const { return reinterpret_cast<HBITMAP>(Send(BM_GETIMAGE, IMAGE_BITMAP)); }

 private:
  COLORREF captionColor_ = GetSysColor(COLOR_BTNTEXT);
  Bitmap picture_;
};

}  // namespace kel::win
