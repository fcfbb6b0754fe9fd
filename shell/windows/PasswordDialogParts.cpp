/*
 * Helpers shared by the password dialogs: error boxes, a group of password fields, placement and
 * sizing of controls, form setup and small drawn pictures. PasswordFields keeps its registered
 * edits and a flag, set by Error and cleared by any edit or by Clear, that stops a click from
 * submitting text an error was just shown for. SubmitOnClick submits from a click only when the
 * caret sits at the end of complete text.
 */
#include "shell/windows/PasswordDialogParts.h"

#include "platform/win/SecretText.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MasterPasswordDialog.h"

namespace kel::keldara::pwdparts {

void ErrorBox(const char* text) { ShowBox(text, ProgramTitle, MB_OK | MB_ICONERROR); }

void PasswordFields::Add(kel::win::MaskEdit& e) {
  fields_.push_back(&e);
  // Any change to a field clears the flag, so a later click may submit again.
  e.on_change([this] { reported_ = false; });
}

void PasswordFields::SubmitOnClick(kel::win::MaskEdit& field, std::function<bool()> complete,
                                   std::function<void()> submit) {
  field.on_click([this, &field, complete = std::move(complete), submit = std::move(submit)] {
    DWORD start = 0, end = 0;
    field.GetSel(&start, &end);
    const auto n = static_cast<DWORD>(field.GetTextLength());
    // For text of 8 characters, a caret at 8 with no selection submits; a selection from 0 to 8,
    // or a caret at 5, does not.
    if (reported_ || start != end || end != n || !complete()) return;
    submit();
  });
}

void PasswordFields::Error(const char* text, kel::win::MaskEdit& concerns) {
  // Set so that clicks on the field do nothing until the text changes.
  reported_ = true;
  ErrorBox(text);
  concerns.Focus();
  concerns.SelectAll();
}

void PasswordFields::Clear() {
  for (kel::win::MaskEdit* e : fields_) kel::win::WipeText(*e);
  reported_ = false;
}

SecureText PasswordOf(const kel::win::MaskEdit& e) { return kel::win::SecretTextOf(e); }

RECT PlaceOf(const kel::win::Window& w) {
  RECT r = w.GetWindowRect();
  // The window rectangle is in screen coordinates; its two corners are mapped into the parent's
  // client coordinates.
  MapWindowPoints(nullptr, GetParent(w.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void MakeDialogForm(kel::win::Form& f, const char* caption, int clientH) {
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  f.Create(caption, kel::win::Form::Border::dialog, 393, clientH, false, false);
  // Without the system menu the caption shows no close button.
  f.SetStyle(f.GetStyle() & ~static_cast<LONG_PTR>(WS_SYSMENU));
  f.CenterOnScreen();
}

void MakeBevelPanel(kel::win::Form& f, kel::win::Panel& panel, int w, int h, UINT edge) {
  panel.Create(f, 0, 0, w, h);
  // Shared by WM_PAINT and WM_PRINTCLIENT so both draw the same edge.
  auto bevel = [&panel, edge](HDC dc) {
    RECT r = panel.GetClientRect();
    DrawEdge(dc, &r, edge, BF_RECT);
  };
  panel.on_message(WM_PAINT, [&panel, bevel](kel::win::Params) -> LRESULT {
    kel::win::PaintScope ps(panel.Handle());
    bevel(ps.Get());
    return 0;
  });
  panel.on_message(WM_PRINTCLIENT, [bevel](kel::win::Params p) -> LRESULT {
    bevel(reinterpret_cast<HDC>(p.wParam));
    return 0;
  });
  f.on_message(WM_SIZE, [&panel](kel::win::Params p) -> LRESULT {
    // The low and high words of lParam are the new client width and height: the panel fills the
    // client area.
    panel.Move(0, 0, LOWORD(p.lParam), HIWORD(p.lParam));
    panel.Invalidate();
    return 0;
  });
}

void MakePasswordField(kel::win::MaskEdit& e, kel::win::Form& panel, int y) {
  e.Create(panel, 216, y, 125, 21);
  e.SetPasswordChar('*');
}

bool VerificationTyped(const kel::win::MaskEdit& first, const kel::win::MaskEdit& second) {
  const int n = second.GetTextLength();
  // True once the second field is as long as the first, and not empty: 8 and 8 gives true, 8 and 0
  // gives false.
  return n > 0 && n >= first.GetTextLength();
}

bool MovedOn(const kel::win::MaskEdit& first, kel::win::MaskEdit& second) {
  // Submitting from the first field only moves the focus on; true tells the caller to stop.
  if (GetFocus() != first.Handle()) return false;
  second.Focus();
  return true;
}

void KeepClientWidth(kel::win::Form& f, kel::win::Window& top) {
  f.on_message(WM_SIZE, [&top](kel::win::Params p) -> LRESULT {
    const RECT g = PlaceOf(top);
    top.Move(0, 0, LOWORD(p.lParam), g.bottom - g.top);
    return 0;
  });
}

void ResetOncePerShowing(kel::win::Form& f, bool& fresh, std::function<void()> reset) {
  f.on_message(WM_SHOWWINDOW, [&f, &fresh](kel::win::Params p) -> LRESULT {
    // A nonzero wParam means the form is being shown; hiding leaves the flag as it is.
    if (p.wParam) fresh = true;
    return DefWindowProcA(f.Handle(), p.msg, p.wParam, p.lParam);
  });
  f.on_activate([&fresh, reset = std::move(reset)] {
    if (!fresh) return;
    fresh = false;
    reset();
  });
}

void Fill(HDC dc, const RECT& r, COLORREF c) {
  kel::win::Brush b = kel::win::MakeBrush(c);
  FillRect(dc, &r, b.Get());
}

void DrawNote(kel::win::Image& image, COLORREF back) {
  kel::win::Canvas big(32, 32);
  HDC dc = big.Handle();
  Fill(dc, RECT{0, 0, 32, 32}, back);
  {
    Shape s(dc, kNavy, kBlue);
    Ellipse(dc, 1, 1, 31, 31);
  }
  Fill(dc, RECT{14, 7, 19, 12}, kWhite);
  Fill(dc, RECT{14, 14, 19, 25}, kWhite);
  Fill(dc, RECT{11, 14, 14, 16}, kWhite);
  Fill(dc, RECT{11, 23, 22, 25}, kWhite);
  HDC to = image.GetCanvas().Handle();
  // HALFTONE needs the brush origin set afterwards; the 32-pixel drawing shrinks to 16.
  SetStretchBltMode(to, HALFTONE);
  SetBrushOrgEx(to, 0, 0, nullptr);
  StretchBlt(to, 0, 0, 16, 16, dc, 0, 0, 32, 32, SRCCOPY);
}

}  // namespace kel::keldara::pwdparts
