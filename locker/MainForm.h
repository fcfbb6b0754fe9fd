// Ornaby's main window: a file browser in which the program to lock is
// picked.
#pragma once
#include "platform/win/DirectoryListBox.h"
#include "platform/win/DriveComboBox.h"
#include "platform/win/FileListBox.h"
#include "platform/win/FilterComboBox.h"
#include "platform/win/Form.h"
#include "platform/win/Image.h"
#include "platform/win/Menu.h"

namespace kel::ornaby {

class TForm1 : public kel::win::Form {
 public:
  kel::win::Image Image1;
  kel::win::FileListBox fl1;
  kel::win::DirectoryListBox DirectoryListBox1;
  kel::win::DriveComboBox DriveComboBox1;
  kel::win::FilterComboBox FilterComboBox1;
  kel::win::MainMenu MainMenu1;
  kel::win::MenuItem Option1;
  kel::win::MenuItem About1;

  void FormCreate();
  void fl1Click();
  void About1Click();
};

extern TForm1 Form1;

// Makes the window with its components, binds its handlers and runs
// FormCreate.
void BuildForm1(TForm1& f);

}  // namespace kel::ornaby
