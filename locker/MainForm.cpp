#include "locker/MainForm.h"

#include "locker/ColorForm.h"
#include "locker/LockerUi.h"
#include "locker/Ornaby.h"

namespace kel::ornaby {

TForm1 Form1;

void BuildForm1(TForm1& f) {
  using kel::win::Form;
  f.Create("Ornaby  (v1.1)", Form::Border::single, 337, 222, true, false);
  f.SetIcon(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  f.MainMenu1.Create(f);
  f.Option1 = f.MainMenu1.AddMenu("&Option");
  f.About1 = f.Option1.Add("&About");
  f.About1.on_click([&f] { f.About1Click(); });
  f.SetClientSize(337, 222);
  f.CenterOnScreen();

  f.Image1.Create(f, -8, 0, 353, 225);
  f.fl1.Create(f, 176, 16, 153, 169);
  f.fl1.SetItemHeight(13);
  f.fl1.SetMask("*.exe");
  f.fl1.on_click([&f] { f.fl1Click(); });
  f.DirectoryListBox1.Create(f, 8, 16, 161, 169);
  f.DirectoryListBox1.SetItemHeight(16);
  f.DriveComboBox1.Create(f, 8, 192, 161, 19);
  f.FilterComboBox1.Create(f, 176, 192, 153, 21);
  f.FilterComboBox1.SetFilter("Execute file (*.exe)|*.exe|Execute file (*.com)|*.com");

  f.DriveComboBox1.SetDirList(&f.DirectoryListBox1);
  f.DirectoryListBox1.SetFileList(&f.fl1);
  f.FilterComboBox1.SetFileList(&f.fl1);
  char dir[MAX_PATH];
  if (GetCurrentDirectoryA(MAX_PATH, dir)) f.DirectoryListBox1.SetDirectory(dir);
  f.SetTabOrder({&f.fl1, &f.DirectoryListBox1, &f.DriveComboBox1, &f.FilterComboBox1});

  f.FormCreate();
}

void TForm1::FormCreate() {
  char dir[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, dir);
  StartDir = n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string();
  FillStubImage();
  WordColor = 15;
  BackColor = 15;
  // Rows past the image's height fall outside the picture.
  kel::win::Canvas& c = Image1.GetCanvas();
  for (int y = 1; y <= 255; ++y) {
    c.SetPenColor(RGB(y, 0, 0));
    c.MoveTo(0, y);
    c.LineTo(400, y);
  }
}

void TForm1::fl1Click() {
  if (Ui().Box("Lock this file ?", "Message", MB_OKCANCEL) == IDOK) Form3.ShowNormal();
}

void TForm1::About1Click() {
  Ui().Box("Ornaby  (v1.1)\r\nLocks a DOS or Windows program behind a password\r\n"
           "Made by the Ornaby authors",
           "About", MB_OK);
}

}  // namespace kel::ornaby
