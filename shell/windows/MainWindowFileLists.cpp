// The main window's file lists: reading the current directory into the
// plain and the encrypted list, details, sorting, views, the active list and
// the gestures between the lists.
#include "shell/windows/MainWindowFileLists.h"

#include <shellapi.h>

#include <map>
#include <memory>

#include "crypto/ScratchRecord.h"
#include "platform/file/HandleInfo_win32.h"
#include "platform/win/Handle.h"
#include "shell/state/FileNames.h"
#include "shell/windows/CurrentDirectory.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindow.h"
#include "shell/state/FileNames.h"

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

// What an item's lParam owns: the values its columns sort on and, once a
// paint, a sort or a reader has needed them, its icon and detail texts.
// Reading them costs the shell's look-ups and an open of the file, so a
// folder of many files is listed by its names first.
struct ListItem {
  TFileItem values;
  bool later = false;  // icon and details are looked up when needed
  std::string path;    // the file, as the list's directory named it
  bool detailsRead = false, kindRead = false, imageRead = false;
  int image = 0;
  std::string texts[5];  // columns 1 to 4
};

ListItem* ItemOf(LPARAM param) { return reinterpret_cast<ListItem*>(param); }
const TFileItem* ValuesOf(LPARAM param) { return param ? &ItemOf(param)->values : nullptr; }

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

// The details of the item's file: size, time, attributes and, in the
// encrypted list, the method; the plain list's type name with kind.
void ReadDetails(const ListView& list, ListItem& item, bool kind) {
  TFileItem& v = item.values;
  if (!item.detailsRead) {
    item.detailsRead = true;
    kel::win::Handle file(CreateFileA(item.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    kel::file::HandleBasics info;
    LARGE_INTEGER size{};
    if (!file.IsOpen() || !kel::file::BasicsOf(file.Get(), &info) || !GetFileSizeEx(file.Get(), &size)) return;
    v.HasDetails = true;
    v.Size = static_cast<std::uint64_t>(size.QuadPart);
    v.Time = (static_cast<std::uint64_t>(info.written.dwHighDateTime) << 32) | info.written.dwLowDateTime;
    v.Attributes = state::AttributeText(info.attributes);
    if (KindOf(list) == TFileList::Crypted) {
      unsigned char head[4] = {0};
      DWORD got = 0;
      if (!ReadFile(file.Get(), head, sizeof head, &got, nullptr)) got = 0;
      v.Kind = state::MethodText(head, got);
      item.texts[4] = v.Kind;
      item.kindRead = true;
    }
    item.texts[1] = state::SizeText(v.Size);
    item.texts[2] = state::DateText(v.Time, ShortDatePicture());
    item.texts[3] = v.Attributes;
  }
  if (!kind || item.kindRead || !v.HasDetails) return;
  item.kindRead = true;
  SHFILEINFOA shell{};
  if (SHGetFileInfoA(item.path.c_str(), 0, &shell, sizeof shell, SHGFI_TYPENAME)) v.Kind = shell.szTypeName;
  item.texts[4] = v.Kind;
}

// What a comparison by the current column needs of every item.
void ReadSortValues(const TMainWin& f, const ListView& list, ListItem& item) {
  if (!item.later || f.SortColumn < 1 || (PrgState && !PrgState->ShowDetails)) return;
  ReadDetails(list, item, f.SortColumn == 4);
}

// The order a list was last sorted in; a list that is still in it takes a
// new item at its place, without a sort of the whole list.
struct SortKey {
  std::int32_t column;
  bool descending, details;
  bool operator==(const SortKey& o) const {
    return column == o.column && descending == o.descending && details == o.details;
  }
};
std::map<const ListView*, SortKey> g_sortedBy;

SortKey CurrentKey(const TMainWin& f) { return {f.SortColumn, f.SortDescending, !PrgState || PrgState->ShowDetails}; }

// Items that compare equal keep their order, whatever sort the list view
// runs: ties go by the places they had before.
void SortList(TMainWin& f, ListView& list) {
  for (int i = 0, n = list.GetItemCount(); i < n; ++i) {
    if (ListItem* item = ItemOf(list.GetItemParam(i))) {
      item->values.Order = i;
      ReadSortValues(f, list, *item);
    }
  }
  list.SortItems([&f, &list](LPARAM a, LPARAM b) {
    const int r = f.Source_ListViewCompare(list, a, b);
    if (r != 0 || !a || !b) return r;
    const std::int32_t oa = ItemOf(a)->values.Order, ob = ItemOf(b)->values.Order;
    return oa < ob ? -1 : oa > ob ? 1 : 0;
  });
  g_sortedBy[&list] = CurrentKey(f);
}

// Where a sort would put a new item of a sorted list: after every item that
// compares equal to it, as it came last.
int SortedPlace(TMainWin& f, ListView& list, LPARAM item) {
  int low = 0, high = list.GetItemCount();
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (f.Source_ListViewCompare(list, item, list.GetItemParam(mid)) < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

// While a run is held, the lists are painted at most this often, and less
// often when painting them takes long (it reads the details of the items
// that come into sight): every change would otherwise repaint a list and
// its scroll bar at once.
constexpr DWORD kHeldPaintMs = 100;
int g_paintHolds = 0;
DWORD g_paintedAt = 0;
DWORD g_paintGap = kHeldPaintMs;

void SetListsRedraw(TMainWin& f, bool on) {
  f.Source_ListView.SetRedraw(on);
  f.Crypted_ListView.SetRedraw(on);
}

// Appends, or with sorted in, puts the new item where a sort of the list
// would.
void InsertFileItem(ListView& list, const std::string& caption, bool sorted) {
  TMainWin& f = MainWin;
  auto values = std::make_unique<ListItem>();
  values->values.Caption = caption;
  const bool captionsOnly = CaptionsOnly();
  if (PrgState) PrgState->ShowDetails = !captionsOnly;
  values->later = !captionsOnly;
  if (values->later) {
    const std::string relative = state::CaptionPath(caption, KindOf(list), ShowCry);
    const std::string dir = CurrentDirectory();
    values->path = dir.empty() ? relative : state::JoinPath(dir, relative);
  }
  int at = list.GetItemCount();
  const auto sortedBy = g_sortedBy.find(&list);
  if (sorted && sortedBy != g_sortedBy.end() && sortedBy->second == CurrentKey(f)) {
    ReadSortValues(f, list, *values);
    at = SortedPlace(f, list, reinterpret_cast<LPARAM>(values.get()));
    sorted = false;
  } else {
    g_sortedBy.erase(&list);
  }
  const int index = list.InsertItem(at, caption, values->later ? I_IMAGECALLBACK : I_IMAGENONE,
                                    reinterpret_cast<LPARAM>(values.get()));
  if (index < 0) return;
  const bool later = values->later;
  values.release();  // the item owns it now
  if (later)
    for (int column = 1; column <= 4; ++column) list.SetItemTextCallback(index, column);
  if (sorted) SortList(f, list);
}

// The icon and the detail texts a list asks for as it paints an item (or
// a reader asks for its texts).
void FillDispInfo(TMainWin& f, ListView& list, NMLVDISPINFOA& d) {
  LPARAM param = d.item.lParam ? d.item.lParam : list.GetItemParam(d.item.iItem);
  ListItem* item = ItemOf(param);
  if (!item || !item->later) return;
  if (d.item.mask & LVIF_IMAGE) {
    if (!item->imageRead) {
      item->imageRead = true;
      item->image = f.GetImageIndex(item->path);
    }
    d.item.iImage = item->image;
  }
  const int column = d.item.iSubItem;
  if ((d.item.mask & LVIF_TEXT) && column >= 1 && column <= 4 && d.item.pszText && d.item.cchTextMax > 0) {
    ReadDetails(list, *item, column == 4);
    lstrcpynA(d.item.pszText, item->texts[column].c_str(), d.item.cchTextMax);
  }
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

const TFileItem* FileItemOf(const ListView& list, int index) {
  ListItem* item = ItemOf(list.GetItemParam(index));
  if (!item) return nullptr;
  if (item->later) ReadDetails(list, *item, true);
  return &item->values;
}

void AddFileItem(ListView& list, const std::string& caption) { InsertFileItem(list, caption, false); }

void RemoveListItem(ListView& list, const std::string& text) {
  const int index = list.FindItem(text);
  if (index >= 0) list.DeleteItem(index);
}

void TMainWin::ReadFLists() {
  ListView* const lists[] = {&Source_ListView, &Crypted_ListView};
  for (ListView* l : lists) {
    l->SetRedraw(false);
    l->DeleteAllItems();
    g_sortedBy.erase(l);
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
    // A held run paints them when it is due.
    if (g_paintHolds == 0) l->SetRedraw(true);
    SortList(*this, *l);
  }
}

void TMainWin::GetFileInfo(ListView& list, int index) {
  if (ListItem* item = ItemOf(list.GetItemParam(index)))
    if (item->later) ReadDetails(list, *item, true);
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
  InsertFileItem(target, shown, true);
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
  const TFileItem* a = ValuesOf(item1);
  const TFileItem* b = ValuesOf(item2);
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
    list.on_get_disp_info([&f, &list](NMLVDISPINFOA& d) { FillDispInfo(f, list, d); });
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

namespace kel::keldara {

ListPaintingHeld::ListPaintingHeld(TMainWin& f) : f_(f) {
  if (g_paintHolds++ > 0) return;
  SetListsRedraw(f_, false);
  g_paintedAt = GetTickCount();
}

ListPaintingHeld::~ListPaintingHeld() {
  if (--g_paintHolds > 0) return;
  SetListsRedraw(f_, true);
  f_.ShowHeldStatus();
}

void ListPaintingHeld::PaintIfDue() {
  const DWORD start = GetTickCount();
  if (g_paintHolds == 0 || start - g_paintedAt < g_paintGap) return;
  f_.ShowHeldStatus();
  for (ListView* l : {&f_.Source_ListView, &f_.Crypted_ListView}) {
    l->SetRedraw(true);
    l->Update();
    l->SetRedraw(false);
  }
  g_paintedAt = GetTickCount();
  // Painting takes a tenth of the run at most.
  const DWORD took = g_paintedAt - start;
  g_paintGap = took * 9 > kHeldPaintMs ? took * 9 : kHeldPaintMs;
}

bool ListPaintingIsHeld() { return g_paintHolds > 0; }

ListsPaintFreely::ListsPaintFreely() : holds_(g_paintHolds) {
  if (holds_ == 0) return;
  g_paintHolds = 0;
  SetListsRedraw(MainWin, true);
  MainWin.ShowHeldStatus();
}

ListsPaintFreely::~ListsPaintFreely() {
  if (holds_ == 0) return;
  g_paintHolds = holds_;
  SetListsRedraw(MainWin, false);
  g_paintedAt = GetTickCount();
}

}  // namespace kel::keldara
