/*
 * Builds the about box once and fills its system lines each time it is shown. BuildAbout creates
 * the controls at fixed places, draws the emblem, sets the fonts, and wires the button, the link
 * click and the hand cursor. On every activation FormActivate refits the window to the bevel and
 * the memory label. About1Click writes the Windows version and the total memory into the empty
 * labels before the modal show.
 */
#include "shell/windows/AboutBox.h"

#include <shellapi.h>

#include <cstdio>

#include "shell/windows/Keldara.h"
#include "shell/windows/PasswordDialogParts.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

const char* const DownloadAddress = "https://keldara.example/download/";
const char* const NoBrowserText = "Couldn't launch the HTML browser.";

TAbout About;

std::string WindowsVersionText(DWORD version) {
  char buf[32];
  // Example: a lowest byte of 4 and a next byte of 10 give "Windows 4.10"; %.2u pads the minor
  // version, so 0 shows as "00".
  std::snprintf(buf, sizeof buf, "Windows %u.%.2u", static_cast<unsigned>(version & 0xFF),
                static_cast<unsigned>((version >> 8) & 0xFF));
  return buf;
}

// Integer division rounds down, so 1536 bytes shows as "1".
std::string TotalMemoryText(std::uint64_t totalBytes) { return std::to_string(totalBytes / 1024); }

bool ShellOpenAddress(const std::string& address) {
  // The shell finds the browser itself; the address is one argument and
  // never part of a command line of ours.
  const HINSTANCE r = ShellExecuteA(MainWin.Handle(), "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32, and values up to 32 are error codes.
  return reinterpret_cast<INT_PTR>(r) > 32;
}

OpenAddressFn OpenAddress = ShellOpenAddress;

namespace {

using namespace pwdparts;

enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

kel::win::Font StyledFont(int pixels, unsigned style) {
  const bool bold = style & fsBold, italic = style & fsItalic, underline = style & fsUnderline;
  // A negative height asks GDI for that character height, not that cell height.
  return kel::win::Font(CreateFontA(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
}

// The emblem: a padlock on a blue shield.
void DrawEmblem(kel::win::Image& image, COLORREF back) {
  HDC dc = image.GetCanvas().Handle();
  // The whole image is first painted in the form's colour so that the shield's corners blend with
  // the dialog.
  Fill(dc, RECT{0, 0, 64, 62}, back);
  {
    Shape s(dc, kNavy, kBlue);
    const POINT shield[] = {{6, 4}, {58, 4}, {58, 30}, {32, 60}, {6, 30}};
    Polygon(dc, shield, 5);
  }
  {
    kel::win::Pen pen = kel::win::MakePen(kYellow, 4);
    kel::win::SelectObjectScope p(dc, pen.Get());
    kel::win::SelectObjectScope b(dc, GetStockObject(NULL_BRUSH));
    // The shackle is the upper half of a 20×22 ellipse, drawn from its right end to its left end;
    // the two lines extend the ends down towards the body.
    Arc(dc, 22, 10, 42, 32, 42, 21, 22, 21);
    MoveToEx(dc, 22, 21, nullptr);
    LineTo(dc, 22, 26);
    MoveToEx(dc, 42, 21, nullptr);
    LineTo(dc, 42, 26);
  }
  Shape s(dc, kOlive, kYellow);
  // The body is drawn after the shackle so that it covers the shackle's lower ends; the black
  // strip is the keyhole.
  Rectangle(dc, 17, 25, 47, 47);
  Fill(dc, RECT{30, 31, 34, 41}, kBlack);
}

}  // namespace

void BuildAbout(TAbout& f) {
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  f.Create("About Keldara 95", kel::win::Form::Border::dialog, 440, 240, false, false);
  f.Panel1.Create(f, 0, 0, 452, 180);
  f.Image1.Create(f.Panel1, 16, 12, 64, 62);
  DrawEmblem(f.Image1, f.GetColor());
  f.Label1.Create(f.Panel1, "Keldara 95 IDEA", 96, 12, 0, 0);
  f.NameFont = StyledFont(24, fsBold | fsItalic);
  f.Label1.SetFont(f.NameFont.Get());
  f.Label12.Create(f.Panel1, "Version 2.0", 96, 46, 0, 0);
  f.Label10.Create(f.Panel1, "Download the latest version of our software at", 96, 70, 0, 0);
  f.ItalicFont = StyledFont(11, fsItalic);
  f.Label10.SetFont(f.ItalicFont.Get());
  f.Http_Label.Create(f.Panel1, DownloadAddress, 96, 88, 0, 0);
  f.LinkFont = StyledFont(11, fsBold | fsItalic | fsUnderline);
  f.Http_Label.SetFont(f.LinkFont.Get());
  f.Http_Label.SetTextColor(RGB(0, 128, 0));
  // A static control reports clicks, and takes the mouse, only with this.
  f.Http_Label.SetStyle(f.Http_Label.GetStyle() | SS_NOTIFY);
  f.Bevel1.Create(f.Panel1, 16, 112, 345);
  f.Label5.Create(f.Panel1, "OS version:", 96, 124, 0, 0);
  f.Label6.Create(f.Panel1, "", 200, 124, 160, 13);
  f.Total_Label.Create(f.Panel1, "Total memory , Kb:", 96, 142, 0, 0);
  f.Label9.Create(f.Panel1, "", 200, 142, 160, 13);
  f.Ok_Button.Create(f, "Ok", 180, 190, 75, 25);
  f.Ok_Button.SetId(IDOK);
  f.SetDefaultButton(f.Ok_Button);
  // OK is both the default and the cancel button, so Enter and Escape both close the box with
  // IDOK.
  f.SetCancelButton(f.Ok_Button);
  f.CenterOnScreen();

  f.Ok_Button.on_click([&f] { f.SetModalResult(IDOK); });
  f.Http_Label.on_notify(STN_CLICKED, [&f] { f.Http_LabelClick(); });
  // The hand over the link; everywhere else the window's own cursor.
  f.Panel1.on_message(WM_SETCURSOR, [&f](kel::win::Params p) -> LRESULT {
    if (reinterpret_cast<HWND>(p.wParam) == f.Http_Label.Handle()) {
      SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
      return TRUE;
    }
    return DefWindowProcA(f.Panel1.Handle(), p.msg, p.wParam, p.lParam);
  });
  f.on_activate([&f] {
    f.FormActivate();
    // When activation leaves the focus outside the box, it goes to OK.
    if (!IsChild(f.Handle(), GetFocus())) f.Ok_Button.Focus();
  });
}

void TAbout::FormActivate() {
  // The width follows the bevel: 345 + 107 = 452, the width the panel was created with.
  const int width = Bevel1.Width() + 107;
  const RECT total = Total_Label.Place();
  const int panelH = total.top + 32;
  // The width is set first so that the client rectangle read next matches it. The height is set
  // only once OK's place is known.
  SetWindowPos(Handle(), nullptr, 0, 0, width, Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Panel1.Move(0, 0, GetClientRect().right, panelH);
  const int okW = Ok_Button.Width(), okH = Ok_Button.Height();
  const int okTop = panelH + 8;
  Ok_Button.Move((width - okW) / 2, okTop, okW, okH);
  // The outer height leaves 30 pixels below OK for the frame and caption.
  SetWindowPos(Handle(), nullptr, 0, 0, width, okTop + okH + 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TAbout::Http_LabelClick() {
  // The address opened is the label's own text, so what the box shows is what opens.
  if (!OpenAddress || !OpenAddress(Http_Label.GetText())) ShowBox(NoBrowserText, ProgramTitle, MB_OK | MB_ICONERROR);
}

}  // namespace kel::keldara

namespace kel::keldara {

void TMainWin::About1Click() {
  About.Label6.SetCaption(WindowsVersionText(GetVersion()));
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // If the memory query fails, the label shows "0".
  About.Label9.SetCaption(GlobalMemoryStatusEx(&status) ? TotalMemoryText(status.ullTotalPhys) : std::string("0"));
  About.ShowModal();
}

}  // namespace kel::keldara
