/*
 * The panel takes the parent's colour and gets its own font made from the parent font's LOGFONT,
 * then creates itself inside the parent.
 */
#include "platform/win/Panel.h"

namespace kel::win {

bool Panel::Create(Form& parent, int x, int y, int w, int h) {
  SetColor(parent.GetColor());
  LOGFONTA lf;
  if (parent.GetFont() && GetObjectA(parent.GetFont(), sizeof lf, &lf) == sizeof lf)
    SetFont(Font(CreateFontIndirectA(&lf)));
  return CreateInside(parent, x, y, w, h);
}

}  // namespace kel::win
