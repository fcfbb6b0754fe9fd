/*
 * Builds and runs the colour-setting dialog. A timer keeps reading the two number fields, stores
 * each number that parses into WordColor or BackColor, and shows its name in the read-only field
 * below. OK checks both numbers before handing over to form2.
 */
#include "locker/ColorForm.h"

#include "locker/Colors.h"
#include "locker/LockerUi.h"
#include "locker/Ornaby.h"
#include "locker/PasswordDialog.h"

namespace kel::ornaby {

TForm3 Form3;

void BuildForm3(TForm3& f) {
  f.Create("Color Setting", kel::win::Form::Border::dialog, 365, 59, true, false);
  f.CenterOnScreen();
  f.Label1.Create(f, "Color of words:", 8, 8, 70, 13);
  // Wine's font draws the label a few pixels wider than the design's; the
  // field keeps its right edge above the colour's name.
  f.Edit3.Create(f, "", 84, 8, 37, 21);
  f.Label2.Create(f, "Color of background:", 144, 8, 99, 13);
  f.Edit4.Create(f, "", 248, 8, 41, 21);
  f.Edit1.Create(f, "", 8, 32, 113, 21);
  f.Edit2.Create(f, "", 144, 32, 145, 21);
  // The name fields are read-only and painted in the menu colour, so only the timer writes them.
  for (kel::win::Edit* name : {&f.Edit1, &f.Edit2}) {
    name->SetReadOnly(true);
    name->SetColor(GetSysColor(COLOR_MENU));
  }
  f.Button1.Create(f, "&OK", 304, 7, 57, 46);
  f.Button1.on_click([&f] { f.Button1Click(); });
  f.SetTabOrder({&f.Button1, &f.Edit1, &f.Edit2, &f.Edit4, &f.Edit3});
  f.Timer1.on_timer([&f] { f.Timer1Timer(); });
  f.Timer1.Create(f, 1, true);
}

void TForm3::Timer1Timer() {
  std::int32_t v;
  if (ParseColorNumber(Edit3.GetText(), &v)) {
    std::string name;
    WordColorName(v, name);
    WordColor = static_cast<std::uint8_t>(v);
    // The text is set only when it differs, so a field that already shows the right name is left
    // untouched on each tick.
    if (Edit1.GetText() != name) Edit1.SetText(name);
  }
  if (ParseColorNumber(Edit4.GetText(), &v)) {
    std::string name;
    BackColorName(v, name);
    BackColor = static_cast<std::uint8_t>(v);
    if (Edit2.GetText() != name) Edit2.SetText(name);
  }
}

void TForm3::Button1Click() {
  std::int32_t word = 0, back = 0;
  // With &&, Edit4 is parsed only when Edit3 parses; either failure gives the same range error.
  bool parsed = ParseColorNumber(Edit3.GetText(), &word) && ParseColorNumber(Edit4.GetText(), &back);
  if (!parsed || word < 0 || word > 15 || back < 0 || back > 6) {
    Ui().Box("Number of color input Error ! Num of color of Word need between(0-15)\r"
             "Num of color of background need between(0-6)",
             "Error", MB_OK);
    return;
  }
  // Reached only with both numbers in range, for example word 7 and back 7.
  if (word == back) {
    Ui().Box("Two color can't equal !", "Error", MB_OK);
    return;
  }
  Hide();
  form2.ShowNormal();
}

}  // namespace kel::ornaby
