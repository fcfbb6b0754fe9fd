// What Keldara's password dialogs have in common: their frame, password
// fields, error box, once-per-showing reset and the pictures' drawing.
#pragma once
#include <windows.h>

#include <functional>
#include <vector>

#include "crypto/FilePassword.h"
#include "crypto/SecureMemory.h"
#include "platform/win/Form.h"
#include "platform/win/Gdi.h"
#include "platform/win/Image.h"
#include "platform/win/MaskEdit.h"
#include "platform/win/Panel.h"
#include "platform/win/Window.h"

namespace kel::keldara::pwdparts {

// The shortest password any of the dialogs takes.
constexpr int kMinLen = MinPasswordLength;

// Colours of the 16-colour palette the pictures are drawn in.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGray = RGB(128, 128, 128);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kOlive = RGB(128, 128, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

void ErrorBox(const char* text);

// The password fields of one dialog: what a click into one of them does,
// where the focus goes after a box about them, and their clearing.
class PasswordFields {
 public:
  // A field of the dialog; an edit to it makes its text new to the check.
  void Add(kel::win::MaskEdit& e);
  // A click into field runs submit only when the fields the check reads
  // are complete (complete()), the click left the caret at the end of the
  // text with nothing selected, and no box has reported on the text as it
  // stands. Any other click only puts the caret where the user wants to
  // type or correct.
  void SubmitOnClick(kel::win::MaskEdit& field, std::function<bool()> complete, std::function<void()> submit);
  // The dialog's error box; the focus then goes back to the field the
  // message concerns, with its text selected.
  void Error(const char* text, kel::win::MaskEdit& concerns);
  // Every field emptied, its text overwritten in the control first.
  void Clear();

 private:
  std::vector<kel::win::MaskEdit*> fields_;
  bool reported_ = false;
};

// The field's text in storage that is zeroed when freed.
SecureText PasswordOf(const kel::win::MaskEdit& e);

// A window's place in its parent's client area.
RECT PlaceOf(const kel::win::Window& w);

// A fixed dialog 393 pixels wide, without a system menu, in the middle of
// the screen.
void MakeDialogForm(kel::win::Form& f, const char* caption, int clientH);

// A panel of w x h at the form's top left with a bevel of the given edge
// (BDR_SUNKENINNER, BDR_SUNKENOUTER ...), on screen and in a print of the
// window; it fills the client area whatever the form's size.
void MakeBevelPanel(kel::win::Form& f, kel::win::Panel& panel, int w, int h, UINT edge);

// A password field of a panel, shown as '*', beside its label.
void MakePasswordField(kel::win::MaskEdit& e, kel::win::Form& panel, int y);

// The verification holds as many characters as the password at least: a
// click into it may check the two.
bool VerificationTyped(const kel::win::MaskEdit& first, const kel::win::MaskEdit& second);

// Enter in the first of two fields moves on to the second; true when it did.
bool MovedOn(const kel::win::MaskEdit& first, kel::win::MaskEdit& second);

// The top window keeps the client width when the form is sized.
void KeepClientWidth(kel::win::Form& f, kel::win::Window& top);

// Runs reset when the form is activated after being shown, not again when
// a message box over it closes; fresh is set by the showing.
void ResetOncePerShowing(kel::win::Form& f, bool& fresh, std::function<void()> reset);

void Fill(HDC dc, const RECT& r, COLORREF c);

// Pen and brush for one shape.
struct Shape {
  Shape(HDC dc, COLORREF line, COLORREF fill)
      : pen(kel::win::MakePen(line)), brush(kel::win::MakeBrush(fill)), p(dc, pen.Get()), b(dc, brush.Get()) {}
  kel::win::Pen pen;
  kel::win::Brush brush;
  kel::win::SelectObjectScope p, b;
};

// A note sign: a white "i" on a blue disc, drawn at 32 x 32 and shown halved.
void DrawNote(kel::win::Image& image, COLORREF back);

}  // namespace kel::keldara::pwdparts
