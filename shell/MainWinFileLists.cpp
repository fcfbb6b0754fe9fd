// The main window's file lists: reading the current directory into the
// plain and the encrypted list, details, sorting, views, the active list and
// the gestures between the lists.
#include "shell/Keldara.h"
#include "shell/Unit1.h"

namespace kel::keldara {

void TMainWin::EncrFileList() { Busy(); }
void TMainWin::DecrFileList() { Busy(); }

void TMainWin::ReadFLists() {}
void TMainWin::GetFileInfo(kel::win::ListView&, int) {}
int TMainWin::GetImageIndex(const std::string&) { return 0; }
void TMainWin::UpdateFLists(const std::string&, int, bool) {}
void TMainWin::SetupImageList(kel::win::ImageList& list) { list.BindSystem(&list == &Large_ImageList); }
void TMainWin::SetListViewStyle(int) {}
void TMainWin::User_DirectoryListBoxChange() {}
void TMainWin::User_DirectoryListBoxEnter() {}
void TMainWin::Source_ListViewEnter() {}
void TMainWin::Crypted_ListViewEnter() {}
void TMainWin::Source_ListViewColumnClick(kel::win::ListView&, int) {}
int TMainWin::Source_ListViewCompare(kel::win::ListView&, LPARAM, LPARAM) { return 0; }
void TMainWin::ChangeView(kel::win::MenuItem&) {}

void BindFileLists(TMainWin&) {}

}  // namespace kel::keldara
