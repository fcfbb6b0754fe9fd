/*
 * Draws the caption in the chosen colour into a bitmap sized to the text in the button's font,
 * over the button-face colour. It then switches the button to BS_BITMAP and hands it that bitmap,
 * which picture_ keeps, replacing the previous one.
 */
#include "platform/win/SpeedButton.h"

#include <algorithm>

namespace kel::win {

void SpeedButton::SetCaptionColor(COLORREF c) {
  captionColor_ = c;
  // Before the window exists, only the colour is stored.
  if (!h_) return;
  const std::string text = GetText();
  ClientDC screen(h_);
  MemoryDC dc;
  SelectObjectScope font(dc.Get(), reinterpret_cast<HGDIOBJ>(Send(WM_GETFONT)));
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
  // At least 1 by 1, since an empty caption measures 0.
  Bitmap picture(CreateCompatibleBitmap(screen.Get(), std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1)));
  {
    SelectObjectScope use(dc.Get(), picture.Get());
    RECT r{0, 0, size.cx, size.cy};
    FillRect(dc.Get(), &r, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc.Get(), TRANSPARENT);
    ::SetTextColor(dc.Get(), c);
    TextOutA(dc.Get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  }
  SetStyle(GetStyle() | BS_BITMAP);
  Send(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.Get()));
  picture_ = std::move(picture);  // the button does not free its picture
  Invalidate();
}

}  // namespace kel::win
