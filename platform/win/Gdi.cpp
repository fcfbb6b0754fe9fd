/*
 * Makes fonts from a height in points, converted through the screen's vertical DPI, or from a
 * height in pixels.
 */
#include "platform/win/Gdi.h"

namespace kel::win {

Font MakeFont(const char* face, int points) {
  ClientDC screen(nullptr);
  // A negative height asks for the character height rather than the cell height; e.g. 8 points at
  // 96 DPI gives MulDiv(8, 96, 72) = 11, so -11.
  int height = -MulDiv(points, GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
  return Font(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, face));
}

Font MakeFontPixels(const char* face, int pixels, bool italic) {
  // The pixels are negated for the same reason: 11 gives -11, characters 11 pixels high.
  return Font(CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, face));
}

}  // namespace kel::win
