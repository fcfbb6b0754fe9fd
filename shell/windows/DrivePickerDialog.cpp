/*
 * Asks for another drive when the one picked in the main window's drive box is not ready.
 * DriveComboBox1Click checks the chosen letter with DriveReady and shows ComboChange modally only
 * when the drive fails. That dialog is left only by OK on a ready drive, whose lower-case letter
 * it then sets in the main window's box. Each activation refits the layout and selects the first
 * entry.
 */
#include "shell/windows/DrivePickerDialog.h"

#include <cctype>

#include "platform/win/DirectoryListBox.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/PasswordDialogParts.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

TComboChange ComboChange;

bool DriveReady(char letter) {
  // A letter of 0, as given when no entry is selected, is never ready.
  if (!letter) return false;
  const char root[] = {letter, ':', '\\', '\0'};
  ULARGE_INTEGER free{}, total{}, totalFree{};
  // No message box of the system's for a drive without a medium.
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  // The drive counts as ready when the free-space query succeeds, for instance when a medium is
  // in.
  const bool ready = GetDiskFreeSpaceExA(root, &free, &total, &totalFree) != 0;
  SetErrorMode(old);
  return ready;
}

void BuildComboChange(TComboChange& f) {
  f.SetFont(kel::win::MakeFontPixels("MS Sans Serif", 11));
  f.Create("Error!", kel::win::Form::Border::dialog, 300, 110, false, false);
  f.SetStyle(f.GetStyle() & ~static_cast<LONG_PTR>(WS_SYSMENU));
  pwdparts::MakeBevelPanel(f, f.Panel1, 300, 110, BDR_SUNKENOUTER);
  f.Label1.Create(f.Panel1, "Device is not ready. ", 16, 16, 0, 0);
  f.Label1.SetTextColor(RGB(255, 0, 0));
  f.Another_Label.Create(f.Panel1, "Please specify another", 16, 40, 0, 0);
  f.DriveComboBox1.Create(f.Panel1, 150, 36, 110, 19, true);
  f.Ok_Button.Create(f.Panel1, "Ok", 110, 72, 75, 25);
  // Enter finds the default button by its id inside the panel.
  f.Ok_Button.SetId(IDOK);
  f.SetDefaultButton(f.Ok_Button);
  f.CenterOnScreen();
  f.Ok_Button.on_click([&f] { f.Ok_ButtonClick(); });
  // No way out but a ready drive.
  f.on_message(WM_CLOSE, [](kel::win::Params) -> LRESULT { return 0; });
  f.on_activate([&f] {
    f.FormActivate();
    if (!IsChild(f.Handle(), GetFocus())) f.DriveComboBox1.Focus();
  });
}

void ResizeComboChange() {
  TComboChange& f = ComboChange;
  const RECT prompt = f.Another_Label.Place();
  const RECT box = f.DriveComboBox1.Place();
  // Example: a prompt spanning 16 to 136 puts the box's left edge at 166, 30 pixels right of the
  // prompt.
  const int left = prompt.left + (prompt.right - prompt.left) + 30;
  f.DriveComboBox1.Move(left, box.top, box.right - box.left, box.bottom - box.top);
  const RECT ok = f.Ok_Button.Place();
  // The outer size leaves 45 pixels past the box's right edge and 50 below OK's bottom.
  SetWindowPos(f.Handle(), nullptr, 0, 0, left + (box.right - box.left) + 45, ok.bottom + 50,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // OK is centred on the panel's width as it stands after the window's resize.
  f.Ok_Button.Move((f.Panel1.Width() - (ok.right - ok.left)) / 2, ok.top, ok.right - ok.left, ok.bottom - ok.top);
}

void TComboChange::FormActivate() {
  ResizeComboChange();
  // The first entry is selected on every activation.
  DriveComboBox1.SetCurSel(0);
}

void TComboChange::Ok_ButtonClick() {
  const int i = DriveComboBox1.GetCurSel();
  const char letter = i >= 0 ? DriveComboBox1.EntryLetter(i) : 0;
  // An unready drive leaves the dialog open with nothing said.
  if (!DriveReady(letter)) return;
  // The main window's box gets the letter in lower case.
  MainWin.DriveComboBox1.SetDrive(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
  SetModalResult(IDOK);
}

}  // namespace kel::keldara

namespace kel::keldara {

void TMainWin::DriveComboBox1Click() {
  const int i = DriveComboBox1.GetCurSel();
  // With no selection or a ready drive there is nothing to ask.
  if (i < 0 || DriveReady(DriveComboBox1.EntryLetter(i))) return;
  ComboChange.ShowModal();
}

}  // namespace kel::keldara
