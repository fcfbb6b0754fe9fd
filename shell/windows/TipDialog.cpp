/*
 * Builds the tip-of-the-day dialog and picks its tip. Each showing lays the form out, loads the
 * show-at-start tick from ShowTIP, seeds the random source and shows a tip other than LastTip.
 * LastTip is shared state: SetTIP writes it, and "More Info..." reads it to find the help topic in
 * TipContexts, whose entries line up with TipTexts by index. The form can only be left through OK,
 * which writes the tick back to ShowTIP.
 */
#include "shell/windows/TipDialog.h"

#include "crypto/Random.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/PasswordDialogParts.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

const char* const TipTexts[TipCount] = {
    "You can encrypt file with 7(!) different ways: double-clicking on it, drag n' dropping it, choosing respective "
    "command from context menu/main menu, pressing respective tool button, using command string and via command "
    "'Encrypt all' from directories box context sensetive menu.",
    "Status bars in the bottom of the main screen allow you see statistics about the last encrypted/decrypted file "
    "such as average crypting speed, time of crypting etc.",
    "You can freely resize/move status bars in the bottom of the main screen. When you next time start Keldara these "
    "settings will be restored.",
    "You can change the way file lists look by choosing 'View' in the main menu, as well as changing appearence of "
    "the tool bar and status bars.",
    "You can encrypt the contents of entire folders with subfolders, using 'Encrypt all' command in the context "
    "sensetive menu of the directory box.",
    "You can re-order files in the file lists by pressing a respective caption above a file list. To use this feature "
    "you must select 'Details'in the 'View/File lists' part of the main menu.",
    "As you make your passwords longer securiry of encryption grows.",
    "Buttons placed onto the status bar at the bottom of the window indicate an ecryption method, choosen by default",
    "You can move between active controls in the main window by a 'TAB'-key. When you activate a file list the "
    "respective image above the list is highlighted.",
    "If you attempt to exit the program before closing any open crypted files Keldara prompts you to close the "
    "respective applications before allowing you to exit.",
    "When you open a crypted file in it's respective application and then close the application, Keldara will "
    "attempt to re-encrypt a file automatically.",
    "Files from the non encrypted file list are physically deleted, when you choose the 'delete' command from a "
    "context-sensetive menu. The same happens when you encrypt a file. In this case the original file is wiped from "
    "the disk.",
    "You can transfer files to Keldara from an external environment. During the installation, Keldara adds a "
    "reference to itself into the system's 'SendTo' folder. So you can, for example, within a Windows Explorer and "
    "by right-clicking on the file, choose SendTo/Keldara 95 IDEA.The file is then passed to Keldara for either "
    "automatic encryption, or decryption.",
};

// Help topic of each tip, in the same order as TipTexts; several tips share one topic.
const int TipContexts[TipCount] = {20, 20, 20, 20, 20, 20, 10, 10, 10, 10, 60, 70, 50};

std::int32_t LastTip = 0;

TTIP_Form TIP_Form;

namespace {

using namespace pwdparts;

constexpr int kClientW = 393;

// A light bulb.
void DrawBulb(kel::win::Image& image, COLORREF back) {
  HDC dc = image.GetCanvas().Handle();
  // The whole 32 x 32 canvas is first painted in the given colour, so the picture's background
  // matches the dialog.
  Fill(dc, RECT{0, 0, 32, 32}, back);
  {
    // The yellow glass and its neck overlap in rows 18 to 21, so the neck joins the disc. The
    // inner block ends this Shape before the base's Shape is made.
    Shape s(dc, kOlive, kYellow);
    Ellipse(dc, 6, 1, 26, 21);
    Rectangle(dc, 11, 18, 21, 24);
  }
  Shape s(dc, kBlack, kSilver);
  Rectangle(dc, 11, 23, 21, 27);
  Rectangle(dc, 12, 26, 20, 30);
  // A gray tip two pixels high, rows 29 and 30, just below the base.
  Fill(dc, RECT{14, 29, 18, 31}, kGray);
}

}  // namespace

void MakeMemoReadOnly(kel::win::Memo& memo) {
  // The text is laid out inside the formatting rectangle only: an empty
  // one would show nothing, so it is the field's whole client area less a
  // small margin.
  RECT r = memo.GetClientRect();
  // For example, a 300 x 115 client area gives the rectangle 2..298 by 1..114.
  InflateRect(&r, -2, -1);
  // A field too small to lose the margin keeps its whole client area.
  if (r.right <= r.left || r.bottom <= r.top) r = memo.GetClientRect();
  memo.SetRect(r);
  memo.SetReadOnly(true);
}

void BuildTIP_Form(TTIP_Form& f) {
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  f.Create("Tip of the day", kel::win::Form::Border::dialog, kClientW, 220, false, false);
  f.SetStyle(f.GetStyle() & ~static_cast<LONG_PTR>(WS_SYSMENU));
  f.GroupBox1.Create(f, 0, 0, kClientW, 150);
  f.Image1.Create(f.GroupBox1, 12, 16, 32, 32);
  DrawBulb(f.Image1, f.GetColor());
  f.TIP_Memo.Create(f.GroupBox1, "", 56, 16, 300, 115);
  f.Panel1.Create(f, 0, 152, kClientW, 26);
  f.Show_CheckBox.Create(f.Panel1, "Show this window next time Keldara is started", 12, 4, 330, 17);
  f.Button2.Create(f, "More Info...", 12, 184, 90, 25);
  f.Button3.Create(f, "Next Tip", 200, 184, 85, 25);
  f.Ok_Button.Create(f, "OK", 294, 184, 85, 25);
  f.Ok_Button.SetId(IDOK);
  f.SetDefaultButton(f.Ok_Button);
  f.SetTabOrder({&f.Ok_Button, &f.Button3, &f.Button2, &f.Panel1, &f.GroupBox1});
  f.CenterOnScreen();
  f.ShowHelp = [](int context) { ShowHelpContext(context); };

  f.Ok_Button.on_click([&f] { f.Ok_ButtonClick(); });
  f.Button3.on_click([&f] { f.Button3Click(); });
  f.Button2.on_click([&f] { f.Button2Click(); });
  // OK is the only way out, and so every showing takes over the tick.
  f.on_message(WM_CLOSE, [](kel::win::Params) -> LRESULT { return 0; });
  // Once per showing: the help window's return must not change the tip.
  ResetOncePerShowing(f, f.FreshShowing, [&f] {
    f.FormActivate();
    // Focus moves to OK only when no control of the form already holds it, so a fresh showing
    // starts on OK.
    if (!IsChild(f.Handle(), GetFocus())) f.Ok_Button.Focus();
  });
}

void TTIP_Form::FormActivate() {
  const RECT ok = Ok_Button.Place();
  // The height is the OK button's bottom plus 35: 184 + 25 + 35 gives 244.
  SetWindowPos(Handle(), nullptr, 0, 0, Width(), ok.bottom + 35, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT memo = TIP_Memo.Place();
  // The memo follows the form and the group box; a group box 150 high gives 115, the height the
  // memo was built with.
  TIP_Memo.Move(memo.left, memo.top, Width() - 75, GroupBox1.Height() - 35);
  // Runs after the Move, so the formatting rectangle comes from the new size.
  MakeMemoReadOnly(TIP_Memo);
  Show_CheckBox.SetChecked(ShowTIP);
  // Seeded on each showing, before the tip is drawn.
  RandomizeFromClock();
  SetTIP();
}

void TTIP_Form::SetTIP() {
  std::int32_t k = 0;
  // Draws again while the draw equals LastTip, so both Next Tip and each new showing change the
  // text.
  do {
    k = static_cast<std::int32_t>(RandomValue(TipCount));
  } while (k == LastTip);
  LastTip = k;
  TIP_Memo.SetText(TipTexts[k]);
}

void TTIP_Form::Button2Click() {
  // The range check keeps a LastTip set elsewhere from indexing past TipContexts; with no ShowHelp
  // set, the button does nothing.
  if (LastTip >= 0 && LastTip < TipCount && ShowHelp) ShowHelp(TipContexts[LastTip]);
}

void TTIP_Form::Ok_ButtonClick() {
  ShowTIP = Show_CheckBox.IsChecked();
  SetModalResult(IDOK);
}

}  // namespace kel::keldara
