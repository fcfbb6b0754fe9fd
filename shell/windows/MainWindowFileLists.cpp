// The main window's file lists: reading the current directory into the
// plain and the encrypted list, details, sorting, views, the active list and
// the gestures between the lists.
#include "shell/windows/MainWindowFileLists.h"

#include <shellapi.h>

#include <memory>

#include "crypto/ScratchRecord.h"
#include "platform/win/Handle.h"
#include "shell/state/FileNames.h"
#include "shell/windows/CurrentDirectory.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

using kel::state::TFileItem;
using kel::state::TFileList;
using kel::win::ListView;

namespace {

constexpr COLORREF kActiveColor = RGB(0, 0, 255);
constexpr COLORREF kInactiveColor = RGB(0, 0, 128);

struct Column {
  const char* plain;
  const char* crypted;
  int width;
  int format;
};
const Column kColumns[] = {{"Name", "Name", 100, LVCFMT_LEFT},
                           {"Size", "Size", 80, LVCFMT_RIGHT},
                           {"Date", "Date", 50, LVCFMT_LEFT},
                           {"Attributes", "Attributes", 50, LVCFMT_LEFT},
                           {"File Type", "Encrypted by", 50, LVCFMT_LEFT}};

TFileItem* ItemOf(LPARAM param) { return reinterpret_cast<TFileItem*>(param); }

TFileList KindOf(const ListView& list) {
  return &list == &MainWin.Crypted_ListView ? TFileList::Crypted : TFileList::Plain;
}

// A folder run with a shared password fills the lists with captions only,
// opening no file.
bool CaptionsOnly() {
  return PrgState && PrgState->ProcState.Has(state::psDirRun) && CurPwd && (CurPwd->OnePerList || CurPwd->OnePassword);
}

std::string ShortDatePicture() {
  char buf[80] = {0};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buf, sizeof buf) <= 0) return "dd/MM/yyyy";
  return buf;
}

// Items that compare equal keep their order, whatever sort the list view
// runs: ties go by the places they had before.
void SortList(TMainWin& f, ListView& list) {
  for (int i = 0, n = list.GetItemCount(); i < n; ++i)
    if (TFileItem* item = ItemOf(list.GetItemParam(i))) item->Order = i;
  list.SortItems([&f, &list](LPARAM a, LPARAM b) {
    const int r = f.Source_ListViewCompare(list, a, b);
    if (r != 0 || !a || !b) return r;
    return ItemOf(a)->Order < ItemOf(b)->Order ? -1 : ItemOf(a)->Order > ItemOf(b)->Order ? 1 : 0;
  });
}

// The active list is shown in blue with its open picture; only its command
// can be chosen.
void MarkActive(TMainWin& f, bool plain) {
  f.Avail_Label.SetTextColor(plain ? kActiveColor : kInactiveColor);
  f.Crypted_Label.SetTextColor(plain ? kInactiveColor : kActiveColor);
  f.Open_Image_Hl.SetVisible(plain);
  f.Open_Image.SetVisible(!plain);
  f.Closed_Image.SetVisible(plain);
  f.Closed_Image_Hl.SetVisible(!plain);
  f.ToolBar1.EnableButton(idEncrypt_Button, plain);
  f.ToolBar1.EnableButton(idDecrypt_Button, !plain);
  f.Encrypt_MenuItem.SetEnabled(plain);
  f.Decrypt_MenuItem.SetEnabled(!plain);
}

}  // namespace

const TFileItem* FileItemOf(const ListView& list, int index) { return ItemOf(list.GetItemParam(index)); }

void AddFileItem(ListView& list, const std::string& caption) {
  TMainWin& f = MainWin;
  auto values = std::make_unique<TFileItem>();
  values->Caption = caption;
  const int index = list.InsertItem(list.GetItemCount(), caption, I_IMAGENONE, reinterpret_cast<LPARAM>(values.get()));
  if (index < 0) return;
  values.release();  // the item owns it now
  const bool captionsOnly = CaptionsOnly();
  if (PrgState) PrgState->ShowDetails = !captionsOnly;
  if (captionsOnly) return;
  list.SetItemImage(index, f.GetImageIndex(state::CaptionPath(caption, KindOf(list), ShowCry)));
  f.GetFileInfo(list, index);
}

void RemoveListItem(ListView& list, const std::string& text) {
  const int index = list.FindItem(text);
  if (index >= 0) list.DeleteItem(index);
}

void TMainWin::ReadFLists() {
  ListView* const lists[] = {&Source_ListView, &Crypted_ListView};
  for (ListView* l : lists) {
    l->SetRedraw(false);
    l->DeleteAllItems();
  }
  UpdateStatus("Retrieving directory contents...");
  // Set for an empty directory too, so that it never stays off after a
  // folder run.
  if (PrgState) PrgState->ShowDetails = !CaptionsOnly();
  const std::string dir = CurrentDirectory();
  for (int i = 0, n = FileShow_FileListBox.GetCount(); i < n; ++i) {
    const std::string name = FileShow_FileListBox.GetString(i);
    // Keldara's own throw-away names are no files of the user's to work on.
    if (IsThrowAwayName(state::JoinPath(dir, name))) continue;
    const state::TListEntry e = state::ClassifyEntry(name, ShowCry);
    AddFileItem(e.List == TFileList::Crypted ? Crypted_ListView : Source_ListView, e.Caption);
  }
  UpdateStatus("Idle.");
  for (ListView* l : lists) {
    l->SetRedraw(true);
    SortList(*this, *l);
  }
}

void TMainWin::GetFileInfo(ListView& list, int index) {
  const TFileList kind = KindOf(list);
  const std::string path = state::CaptionPath(list.GetItemText(index, 0), kind, ShowCry);
  kel::win::Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) return;
  TFileItem scratch;
  TFileItem* values = ItemOf(list.GetItemParam(index));
  if (!values) values = &scratch;
  values->HasDetails = true;
  values->Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  values->Time = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                 info.ftLastWriteTime.dwLowDateTime;
  values->Attributes = state::AttributeText(info.dwFileAttributes);
  if (kind == TFileList::Crypted) {
    unsigned char head[4] = {0};
    DWORD got = 0;
    if (!ReadFile(file.Get(), head, sizeof head, &got, nullptr)) got = 0;
    values->Kind = state::MethodText(head, got);
  } else {
    SHFILEINFOA shell{};
    if (SHGetFileInfoA(path.c_str(), 0, &shell, sizeof shell, SHGFI_TYPENAME)) values->Kind = shell.szTypeName;
  }
  list.SetItemText(index, 1, state::SizeText(values->Size));
  list.SetItemText(index, 2, state::DateText(values->Time, ShortDatePicture()));
  list.SetItemText(index, 3, values->Attributes);
  if (!values->Kind.empty()) list.SetItemText(index, 4, values->Kind);
}

int TMainWin::GetImageIndex(const std::string& path) {
  const int i = kel::win::ImageList::SystemIconIndex(path, Source_ListView.GetView() == ListView::View::icon);
  return i < 0 ? 0 : i;
}

void TMainWin::UpdateFLists(const std::string& caption, RunDirection direction, bool keep) {
  const bool encrypted = direction == RunDirection::encrypt;
  ListView& target = encrypted ? Crypted_ListView : Source_ListView;
  ListView& source = encrypted ? Source_ListView : Crypted_ListView;
  std::string shown = caption;
  if (ShowCry) shown = encrypted ? caption + ".cry" : state::WithoutCryExtension(caption);
  AddFileItem(target, shown);
  SortList(*this, target);
  if (!keep) RemoveListItem(source, caption);
}

void TMainWin::SetupImageList(kel::win::ImageList& list) {
  const bool large = &list == &Large_ImageList;
  if (!list.BindSystem(large)) return;
  for (ListView* l : {&Source_ListView, &Crypted_ListView}) l->SetImageList(list, large ? LVSIL_NORMAL : LVSIL_SMALL);
}

void TMainWin::SetListViewStyle(int style) {
  static const ListView::View views[] = {ListView::View::icon, ListView::View::smallIcon, ListView::View::list,
                                         ListView::View::report};
  if (style < 0 || style > 3) return;
  Source_ListView.SetView(views[style]);
  Crypted_ListView.SetView(views[style]);
}

void TMainWin::User_DirectoryListBoxChange() { ReadFLists(); }

void TMainWin::User_DirectoryListBoxEnter() {
  if (!PrgState || !PrgState->ListsStale) return;
  // A box that shows no directory yet is given the current one; its change
  // handler then reads the lists.
  if (!User_DirectoryListBox.GetDirectory().empty() || !User_DirectoryListBox.SetDirectory(CurrentDirectory())) {
    FileShow_FileListBox.Reload();
    ReadFLists();
  }
  if (PrgState) PrgState->ListsStale = false;
}

void TMainWin::Source_ListViewEnter() { MarkActive(*this, true); }
void TMainWin::Crypted_ListViewEnter() { MarkActive(*this, false); }

void TMainWin::Source_ListViewColumnClick(ListView& list, int column) {
  state::TSortState sort{SortColumn, SortDescending};
  if (!sort.ColumnClick(column, !PrgState || PrgState->ShowDetails)) return;
  SortColumn = sort.Column;
  SortDescending = sort.Descending;
  SortList(*this, list);
}

int TMainWin::Source_ListViewCompare(ListView&, LPARAM item1, LPARAM item2) {
  static const TFileItem none;
  const TFileItem* a = ItemOf(item1);
  const TFileItem* b = ItemOf(item2);
  return state::CompareItems(a ? *a : none, b ? *b : none, SortColumn, SortDescending,
                             !PrgState || PrgState->ShowDetails);
}

void TMainWin::ChangeView(kel::win::MenuItem& item) {
  kel::win::MenuItem* const items[] = {&Large_MenuItem, &Small_MenuItem, &List_MenuItem, &Details_MenuItem};
  for (int style = 0; style < 4; ++style) {
    if (items[style]->Id() != item.Id()) continue;
    SetListViewStyle(style);
    for (kel::win::MenuItem* m : items) m->SetChecked(m == items[style]);
    return;
  }
}

void BindFileLists(TMainWin& f) {
  f.SortColumn = 0;
  f.SortDescending = false;
  struct List {
    ListView& list;
    ListView& other;
    bool crypted;
  };
  const List lists[] = {{f.Source_ListView, f.Crypted_ListView, false}, {f.Crypted_ListView, f.Source_ListView, true}};
  for (const List& l : lists) {
    ListView& list = l.list;
    if (!list.GetColumn(0, nullptr, nullptr)) {
      int i = 0;
      for (const Column& c : kColumns) list.InsertColumn(i++, l.crypted ? c.crypted : c.plain, c.width, c.format);
    }
    // Only AddFileItem makes items of these lists: each lParam is its own.
    list.on_delete_item([](LPARAM param) { delete ItemOf(param); });
    list.on_column_click([&f, &list](int column) { f.Source_ListViewColumnClick(list, column); });
    ListView* other = &l.other;
    // A list takes a drag from the other list only.
    list.on_drag_over([other](ListView& source) { return &source == other; });
    if (l.crypted) {
      list.on_enter([&f] { f.Crypted_ListViewEnter(); });
      list.on_dblclick([&f] { f.Crypted_ListViewDblClick(); });
      list.on_drag_drop([&f](ListView&) { f.EncrFileList(); });
    } else {
      list.on_enter([&f] { f.Source_ListViewEnter(); });
      list.on_dblclick([&f] { f.Source_ListViewDblClick(); });
      list.on_drag_drop([&f](ListView&) { f.DecrFileList(); });
    }
  }
  f.FileShow_FileListBox.SetFileType(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL);
  f.User_DirectoryListBox.SetFileList(&f.FileShow_FileListBox);
  f.User_DirectoryListBox.on_change([&f] { f.User_DirectoryListBoxChange(); });
  f.User_DirectoryListBox.on_enter([&f] { f.User_DirectoryListBoxEnter(); });
  for (kel::win::MenuItem* m : {&f.Large_MenuItem, &f.Small_MenuItem, &f.List_MenuItem, &f.Details_MenuItem})
    m->on_click([&f, m] { f.ChangeView(*m); });
}

}  // namespace kel::keldara
