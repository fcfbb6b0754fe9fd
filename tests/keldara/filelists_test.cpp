// The main window's file lists on a real folder: reading it into the plain
// and the encrypted list, the detail columns, sorting, keeping the lists
// current after a file was processed, drags, the active list and the views.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "MainWinFixture.h"
#include "tests/support/Screenshot.h"
#include "shell/windows/MainWindowFileLists.h"
#include "tests/support/WineWindows.h"

namespace kel::keldara {
namespace {

using kel::win::ListView;

using keltest::PumpUntil;

// Packs x into the low word and y into the high word of a mouse message's lParam, the client
// coordinates the list and its header read from WM_LBUTTONDOWN, WM_MOUSEMOVE and the like.
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }
// Integer midpoint of a rectangle, rounded down: {0, 0, 101, 21} gives {50, 10}.
POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A file time (UTC) of a calendar date.
std::uint64_t TimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  // Zeroed first, so milliseconds and the day of the week are 0. SystemTimeToFileTime ignores the
  // day of the week. If it fails, ft stays zero and so does the result.
  SYSTEMTIME st{};
  st.wYear = year, st.wMonth = month, st.wDay = day, st.wHour = hour, st.wMinute = minute, st.wSecond = second;
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  // The two dwords become one count of 100-nanosecond ticks, high part shifted up 32, so FileSpec
  // can hold it and WriteFile can split it back.
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The user locale's short-date picture. The first test passes it to state::DateText to build the
// expected date texts, so the comparison holds under any locale. If the call fails, the zeroed
// buffer makes it empty.
std::string ShortDate() {
  char buf[80] = {0};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buf, sizeof buf);
  return buf;
}

// One file of the folder: its bytes (a ".cry" file starts with its
// signature), its last-write time and attributes.
struct FileSpec {
  const char* name;
  std::string bytes;
  // The last-write time in the 64-bit form TimeOf returns.
  std::uint64_t time;
  DWORD attributes;  // 0: as created
};

// Built once, on first call, and shared by SetUp, which writes these files, and by the first test,
// which looks their dates up by name. Six are plain, including "a.cry.txt", whose ".cry" is not
// last. Five end in ".cry" in either case. The empty "x.cry" and the three-byte ".cry" are the
// ones the first test expects "-" for in the last column.
const std::vector<FileSpec>& FolderFiles() {
  static const std::vector<FileSpec> files = {
      {"b.txt", std::string(300, 'b'), TimeOf(2001, 3, 4, 5, 6, 7), 0},
      {"big.dat", std::string(5000, 'g'), TimeOf(1999, 12, 31, 23, 0, 0), 0},
      {"a.cry.txt", std::string(20, 'a'), TimeOf(2000, 6, 1, 12, 0, 0), 0},
      {"ro.txt", std::string(1000, 'r'), TimeOf(2002, 1, 1, 0, 0, 1), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {"hidden.txt", std::string(7, 'h'), TimeOf(2003, 7, 8, 9, 10, 11), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
      {"locked.txt", std::string(50, 'l'), TimeOf(2004, 1, 1, 0, 0, 0), 0},
      {"REPORT.CRY", "QJ9C" + std::string(60, '\1'), TimeOf(2005, 2, 3, 4, 5, 6), 0},
      {"a.txt.cry", "QJ97" + std::string(30, '\2'), TimeOf(2006, 10, 11, 12, 13, 14), 0},
      {"idea.cry", "QJ98" + std::string(10, '\3'), TimeOf(2007, 5, 6, 7, 8, 9), 0},
      {"x.cry", "", TimeOf(2008, 8, 8, 8, 8, 8), 0},
      {".cry", "QJ9", TimeOf(2009, 9, 9, 9, 9, 9), 0},
  };
  return files;
}

// Creates or truncates the file, writes its bytes, sets only the last-write time and closes it.
// Attributes are set after the close. An ASSERT here leaves only this helper: the failure is
// recorded, but the test goes on.
void WriteFile(const std::string& path, const std::string& bytes, std::uint64_t time, DWORD attributes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  // A zero-length file such as "x.cry" gets no write call at all.
  if (!bytes.empty()) {
    ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  // FILETIME holds the low dword first, then the high one: the reverse of how TimeOf joined them.
  FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  // 0 leaves the attributes the file got on creation.
  if (attributes) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
  }
}

// What one item shows: its caption and the texts of columns 1 to 4.
struct Row {
  // Columns 0 to 4 in order: name, size, date, attributes, and file type or the encrypting method.
  std::string caption, size, date, attributes, kind;
  // Lets EXPECT_EQ compare whole vectors of rows.
  bool operator==(const Row& o) const {
    return caption == o.caption && size == o.size && date == o.date && attributes == o.attributes && kind == o.kind;
  }
};

// gtest finds this through argument-dependent lookup and uses it to print a Row in failure
// messages, in place of its raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << '{' << r.caption << " | " << r.size << " | " << r.date << " | " << r.attributes << " | " << r.kind << '}';
}

// Reads every item in the order the list now shows, so it checks both the contents and the sort.
std::vector<Row> RowsOf(const ListView& list) {
  std::vector<Row> rows;
  for (int i = 0; i < list.GetItemCount(); ++i)
    rows.push_back({list.GetItemText(i, 0), list.GetItemText(i, 1), list.GetItemText(i, 2), list.GetItemText(i, 3),
                    list.GetItemText(i, 4)});
  return rows;
}

// Captions only: enough for the order checks, and for captions that ShowCry changes.
std::vector<std::string> CaptionsOf(const ListView& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.GetItemCount(); ++i) captions.push_back(list.GetItemText(i, 0));
  return captions;
}

// A left click on a column header of the list, as the header gets it.
void ClickHeader(ListView& list, int column) {
  // The click goes to the header control itself, at the centre of the column's rectangle, so the
  // list gets the same notification a user's click would give. HDM_GETITEMRECT fails for a column
  // that is not there.
  HWND header = reinterpret_cast<HWND>(list.Send(LVM_GETHEADER));
  RECT r{};
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)));
  POINT p = Center(r);
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, Point(p.x, p.y));
  SendMessageA(header, WM_LBUTTONUP, 0, Point(p.x, p.y));
}

// The flags of the item in the main window's menu bar, looked up by command id. Callers mask them
// with MF_GRAYED or MF_CHECKED.
UINT MenuState(const kel::win::MenuItem& item) {
  return GetMenuState(GetMenu(MainWin.Handle()), item.Id(), MF_BYCOMMAND);
}

// The main window showing a folder of plain and encrypted files; locked.txt
// is held open exclusively, so its details cannot be read.
class KeldaraFileLists : public KeldaraMainWindow {
 protected:
  // The base SetUp comes first because it makes the window. ShowCry and the current directory are
  // saved because the tests change them.
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    savedShowCry = ShowCry;
    char cwd[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    savedDir = cwd;
    char tmp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, tmp);
    // The process id and the tick count keep the folder of one run apart from any other left in
    // the temp folder.
    dir = std::string(tmp) + "kel-filelists-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(GetTickCount());
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
    for (const FileSpec& f : FolderFiles()) WriteFile(Path(f.name), f.bytes, f.time, f.attributes);
    // Share mode 0 keeps every other open of locked.txt failing while this handle lives. That is
    // why its row has no size, date, attributes or type.
    locked = CreateFileA(Path("locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  }
  // The lock is closed first, so RemoveTree can delete locked.txt. The window is torn down before
  // ShowCry and the directory are put back.
  void TearDown() override {
    if (locked != INVALID_HANDLE_VALUE) CloseHandle(locked);
    KeldaraMainWindow::TearDown();
    ShowCry = savedShowCry;
    SetCurrentDirectoryA(savedDir.c_str());
    RemoveTree(dir);
  }
  // Depth first: files and subfolders go before RemoveDirectoryA, which succeeds only on an empty
  // folder. Failures are ignored.
  static void RemoveTree(const std::string& d) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((d + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string n = fd.cFileName;
        if (n == "." || n == "..") continue;
        const std::string p = d + "\\" + n;
        // Subfolders such as the "empty" one a test makes are removed the same way.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(p);
          continue;
        }
        // Read-only files such as ro.txt would refuse DeleteFileA, so their attributes are cleared
        // first.
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(p.c_str());
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(d.c_str());
  }
  std::string Path(const std::string& name) const { return dir + "\\" + name; }
  // Shows the folder in the directory box, whose change reads the lists.
  void ShowFolder(bool showCry) {
    // Set before the directory changes, because that change reads the lists and the captions of
    // the encrypted list depend on ShowCry.
    ShowCry = showCry;
    ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir));
  }

  std::string dir, savedDir;
  bool savedShowCry = false;
  HANDLE locked = INVALID_HANDLE_VALUE;
};

// Both lists have the same five columns; only the last one's caption differs. Size is
// right-aligned; the others are left-aligned.
TEST_F(KeldaraFileLists, ReadsTheFolderIntoTheTwoListsWithTheirDetails) {
  TMainWin& w = MainWin;
  struct ColumnHead {
    const char* plain;
    const char* crypted;
    int width;
    int format;
  };
  const ColumnHead heads[] = {{"Name", "Name", 100, LVCFMT_LEFT},
                              {"Size", "Size", 80, LVCFMT_RIGHT},
                              {"Date", "Date", 50, LVCFMT_LEFT},
                              {"Attributes", "Attributes", 50, LVCFMT_LEFT},
                              {"File Type", "Encrypted by", 50, LVCFMT_LEFT}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    std::string caption;
    int format = -1;
    ASSERT_TRUE(w.Source_ListView.GetColumn(i, &caption, &format));
    EXPECT_EQ(caption, heads[i].plain);
    EXPECT_EQ(format, heads[i].format);
    ASSERT_TRUE(w.Crypted_ListView.GetColumn(i, &caption, &format));
    EXPECT_EQ(caption, heads[i].crypted);
    EXPECT_EQ(format, heads[i].format);
    EXPECT_EQ(w.Source_ListView.GetColumnWidth(i), heads[i].width);
    EXPECT_EQ(w.Crypted_ListView.GetColumnWidth(i), heads[i].width);
  }

  const std::string picture = ShortDate();
  // Formats a file's time the same way the program does. An unknown name gives "?", which fails
  // the comparison.
  auto date = [&](const char* name) {
    for (const FileSpec& f : FolderFiles())
      if (std::string(f.name) == name) return state::DateText(f.time, picture);
    return std::string("?");
  };
  // The shell's type name of a file, empty when it has none.
  auto type = [&](const char* name) {
    SHFILEINFOA info{};
    if (!SHGetFileInfoA(Path(name).c_str(), 0, &info, sizeof info, SHGFI_TYPENAME)) return std::string();
    return std::string(info.szTypeName);
  };
  // Plain files in name order.
  const std::vector<Row> plain = {
      {"a.cry.txt", "20", date("a.cry.txt"), "A---", type("a.cry.txt")},
      {"b.txt", "300", date("b.txt"), "A---", type("b.txt")},
      {"big.dat", "5000", date("big.dat"), "A---", type("big.dat")},
      {"hidden.txt", "7", date("hidden.txt"), "AH--", type("hidden.txt")},
      {"locked.txt", "", "", "", ""},
      {"ro.txt", "1000", date("ro.txt"), "A-R-", type("ro.txt")},
  };
  // ".txt" is a registered type: it has a name.
  EXPECT_FALSE(type("b.txt").empty());
  // With ShowCry off, the encrypted captions lose their ".cry": ".cry" becomes "" and "a.txt.cry"
  // becomes "a.txt". Sizes count the whole file, header included: "a.txt.cry" has 4 + 30 = 34
  // bytes. The name order ignores case, so REPORT.CRY falls between idea.cry and x.cry.
  struct Case {
    bool showCry;
    std::vector<Row> crypted;
  };
  const Case cases[] = {
      {true,
       {{".cry", "3", date(".cry"), "A---", "-"},
        {"a.txt.cry", "34", date("a.txt.cry"), "A---", "DES"},
        {"idea.cry", "14", date("idea.cry"), "A---", "IDEA"},
        {"REPORT.CRY", "64", date("REPORT.CRY"), "A---", "3xDES"},
        {"x.cry", "0", date("x.cry"), "A---", "-"}}},
      {false,
       {{"", "3", date(".cry"), "A---", "-"},
        {"a.txt", "34", date("a.txt.cry"), "A---", "DES"},
        {"idea", "14", date("idea.cry"), "A---", "IDEA"},
        {"REPORT", "64", date("REPORT.CRY"), "A---", "3xDES"},
        {"x", "0", date("x.cry"), "A---", "-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showCry ? "ShowCry on" : "ShowCry off");
    // Cleared first, so the "Idle." that follows proves this read set it.
    w.StatusBar3.SetPartText(0, "");
    ShowFolder(c.showCry);
    EXPECT_EQ(w.StatusBar3.GetPartText(0), "Idle.");
    EXPECT_EQ(RowsOf(w.Crypted_ListView), c.crypted);
    std::vector<Row> got = RowsOf(w.Source_ListView);
    ASSERT_EQ(got.size(), plain.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(plain[i].caption);
      EXPECT_EQ(got[i], plain[i]);
      // The locked file has none of its details.
      const state::TFileItem* values = FileItemOf(w.Source_ListView, static_cast<int>(i));
      // Every item carries its state::TFileItem.
      ASSERT_NE(values, nullptr);
      EXPECT_EQ(values->HasDetails, plain[i].caption != "locked.txt");
      // Every item has its place in the system's icons.
      EXPECT_GE(w.Source_ListView.GetItemImage(static_cast<int>(i)), 0);
    }
    // An ordinary read, outside a folder run, leaves details on.
    EXPECT_TRUE(PrgState->ShowDetails);
  }
  Pump();
  // Read again with ShowCry on after pumping, so the screenshot shows the full captions.
  ShowFolder(true);
  Pump();
  EXPECT_TRUE(keltest::SaveWindowPng(w.Handle(), "keldara-folder.png"));
}

// The sizes are compared as numbers, not as text. Descending by text would put hidden.txt's "7"
// first; by number, 5000 leads and 7 comes last among the files with details.
TEST_F(KeldaraFileLists, HeaderClicksSortOnTheRawValues) {
  TMainWin& w = MainWin;
  ShowFolder(true);
  using V = std::vector<std::string>;
  ASSERT_EQ(CaptionsOf(w.Source_ListView), (V{"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"}));
  // Every accepted click flips the one direction, whichever list it is on:
  // the first one sorts descending. The locked file, without details, goes
  // before the others on the detail columns. big.dat of 1999 comes before
  // b.txt of 2001 with any short-date picture.
  struct Click {
    ListView* list;
    int column;
    V order;
  };
  // Traced: size descending gives 5000, 1000, 300, 20, 7, then locked. Name flips to ascending.
  // Date flips to descending: 2003, 2002, 2001, 2000, 1999, then locked. The same date column
  // again flips to ascending, locked first. On the encrypted list, date descending runs 2009 down
  // to 2005. Size ascending gives 0, 3, 14, 34, 64.
  const Click clicks[] = {
      {&w.Source_ListView, 1, {"big.dat", "ro.txt", "b.txt", "a.cry.txt", "hidden.txt", "locked.txt"}},
      {&w.Source_ListView, 0, {"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"}},
      {&w.Source_ListView, 2, {"hidden.txt", "ro.txt", "b.txt", "a.cry.txt", "big.dat", "locked.txt"}},
      {&w.Source_ListView, 2, {"locked.txt", "big.dat", "a.cry.txt", "b.txt", "ro.txt", "hidden.txt"}},
      {&w.Crypted_ListView, 2, {".cry", "x.cry", "idea.cry", "a.txt.cry", "REPORT.CRY"}},
      {&w.Crypted_ListView, 1, {"x.cry", ".cry", "idea.cry", "a.txt.cry", "REPORT.CRY"}},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(testing::Message() << (c.list == &w.Source_ListView ? "plain " : "crypted ") << c.column);
    ClickHeader(*c.list, c.column);
    Pump();
    EXPECT_EQ(CaptionsOf(*c.list), c.order);
  }
  // The other list takes the last column and direction when it is sorted
  // again: size ascending.
  w.ReadFLists();
  // After the last, ascending size click, the plain list read anew comes out 7, 20, 300, 1000,
  // 5000, with the detail-less locked.txt first.
  EXPECT_EQ(CaptionsOf(w.Source_ListView), (V{"locked.txt", "hidden.txt", "a.cry.txt", "b.txt", "ro.txt", "big.dat"}));
}

// A folder run with one shared password turns details off, so only names are read.
TEST_F(KeldaraFileLists, CaptionsOnlyDuringAFolderRunWithASharedPassword) {
  TMainWin& w = MainWin;
  ShowFolder(true);
  ClickHeader(w.Source_ListView, 1);  // size, descending
  Pump();
  const std::vector<std::string> bySize = CaptionsOf(w.Source_ListView);
  ASSERT_EQ(bySize.front(), "big.dat");

  // Both flags are needed for the captions-only read that ReadFLists is then checked for.
  PrgState->ProcState.Include(state::psDirRun);
  CurPwd->OnePassword = true;
  w.ReadFLists();
  EXPECT_FALSE(PrgState->ShowDetails);
  // The names' order, no icon, no details; the size order is not applied.
  using V = std::vector<std::string>;
  EXPECT_EQ(CaptionsOf(w.Source_ListView), (V{"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"}));
  for (int i = 0; i < w.Source_ListView.GetItemCount(); ++i) {
    EXPECT_EQ(w.Source_ListView.GetItemText(i, 1), "") << i;
    EXPECT_LT(w.Source_ListView.GetItemImage(i), 0) << i;
  }
  // A header click is ignored: it neither sorts nor flips the direction.
  ClickHeader(w.Source_ListView, 0);
  Pump();
  EXPECT_EQ(CaptionsOf(w.Source_ListView), (V{"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"}));
  // The column and the direction from the size click before the run are still in place.
  EXPECT_EQ(w.SortColumn, 1);
  EXPECT_TRUE(w.SortDescending);

  // After the run an empty folder is read: details are on again, and the
  // next click sorts.
  PrgState->ProcState.Exclude(state::psDirRun);
  // Made inside the test folder, so RemoveTree removes it too.
  const std::string empty = Path("empty");
  ASSERT_TRUE(CreateDirectoryA(empty.c_str(), nullptr));
  ASSERT_TRUE(w.User_DirectoryListBox.SetDirectory(empty));
  EXPECT_EQ(w.Source_ListView.GetItemCount(), 0);
  EXPECT_TRUE(PrgState->ShowDetails);
  ASSERT_TRUE(w.User_DirectoryListBox.SetDirectory(dir));
  // The direction was still descending, so this click flips it to ascending on the size column.
  ClickHeader(w.Source_ListView, 1);  // size, ascending
  Pump();
  EXPECT_EQ(CaptionsOf(w.Source_ListView), (V{"locked.txt", "hidden.txt", "a.cry.txt", "b.txt", "ro.txt", "big.dat"}));
}

// Focus moves from the plain list into the directory box. The lists are read again only when they
// were marked stale, and the mark is cleared in both cases.
TEST_F(KeldaraFileLists, FirstReadOnEnteringTheDirectoryBox) {
  TMainWin& w = MainWin;
  ShowFolder(true);
  auto hasItem = [&](const char* caption) { return w.Source_ListView.FindItem(caption) >= 0; };
  struct Step {
    bool stale;
    const char* added;
    bool listed;
  };
  // new1.txt is written while the lists are stale and so appears. new2.txt is written while they
  // are not, and stays out.
  const Step steps[] = {{true, "new1.txt", true}, {false, "new2.txt", false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.added);
    WriteFile(Path(s.added), "n", TimeOf(2010, 1, 1, 0, 0, 0), 0);
    PrgState->ListsStale = s.stale;
    w.Source_ListView.Focus();
    Pump();
    w.User_DirectoryListBox.Focus();
    Pump();
    EXPECT_EQ(hasItem(s.added), s.listed);
    EXPECT_FALSE(PrgState->ListsStale);
  }
}

TEST_F(KeldaraFileLists, ListsFollowAnEncryptionOrADecryption) {
  TMainWin& w = MainWin;
  // The output of encrypting b.txt is there beforehand: 4 + 12 = 16 bytes, with the header that
  // makes the list show "DES". So the added item can read real details.
  WriteFile(Path("b.txt.cry"), "QJ9B" + std::string(12, '\4'), TimeOf(2011, 1, 1, 0, 0, 0), 0);
  using V = std::vector<std::string>;
  struct Case {
    bool showCry;
    const char* caption;  // as the source list shows it
    RunDirection direction;
    bool keep;
    V plain, crypted;  // afterwards, in name order
  };
  // Without keep, the processed item leaves its list; with keep, it stays. With ShowCry off,
  // b.txt.cry is listed as "b.txt". No REPORT file is ever written, so the decrypt cases check
  // only where its item lands.
  const Case cases[] = {
      {true, "b.txt", RunDirection::encrypt, false,
       {"a.cry.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"},
       {".cry", "a.txt.cry", "b.txt.cry", "idea.cry", "REPORT.CRY", "x.cry"}},
      {true, "b.txt", RunDirection::encrypt, true,
       {"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"},
       {".cry", "a.txt.cry", "b.txt.cry", "idea.cry", "REPORT.CRY", "x.cry"}},
      {false, "b.txt", RunDirection::encrypt, false,
       {"a.cry.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"},
       {"", "a.txt", "b.txt", "idea", "REPORT", "x"}},
      {true, "REPORT.CRY", RunDirection::decrypt, false,
       {"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "REPORT", "ro.txt"},
       {".cry", "a.txt.cry", "b.txt.cry", "idea.cry", "x.cry"}},
      {true, "REPORT.CRY", RunDirection::decrypt, true,
       {"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "REPORT", "ro.txt"},
       {".cry", "a.txt.cry", "b.txt.cry", "idea.cry", "REPORT.CRY", "x.cry"}},
      {false, "REPORT", RunDirection::decrypt, false,
       {"a.cry.txt", "b.txt", "big.dat", "hidden.txt", "locked.txt", "REPORT", "ro.txt"},
       {"", "a.txt", "b.txt", "idea", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.caption << (c.showCry ? " ShowCry" : "") << (c.direction == RunDirection::encrypt ? " encrypt" : " decrypt")
                                    << (c.keep ? " keep" : ""));
    // The lists as they were before the file was processed: the output is
    // not listed yet.
    ShowFolder(c.showCry);
    ListView& target = c.direction == RunDirection::encrypt ? w.Crypted_ListView : w.Source_ListView;
    const std::string output = c.direction == RunDirection::encrypt ? (c.showCry ? "b.txt.cry" : "b.txt") : "REPORT";
    // The output's item is taken out of the target list first, so UpdateFLists itself has to add
    // it.
    int stale = target.FindItem(output);
    if (stale >= 0) target.DeleteItem(stale);
    w.UpdateFLists(c.caption, c.direction, c.keep);
    EXPECT_EQ(CaptionsOf(w.Source_ListView), c.plain);
    EXPECT_EQ(CaptionsOf(w.Crypted_ListView), c.crypted);
    // The new item has its details when its file is there.
    const int added = target.FindItem(output);
    ASSERT_GE(added, 0);
    // Details are checked only for the encrypted output, the one file that exists.
    if (c.direction == RunDirection::encrypt) {
      EXPECT_EQ(target.GetItemText(added, 1), "16");
      EXPECT_EQ(target.GetItemText(added, 4), "DES");
    }
  }
}

// A match needs the whole caption, compared without regard to case. "big" leaves big.dat alone, a
// second "b.txt" finds nothing, and "" matches no plain caption.
TEST_F(KeldaraFileLists, RemoveListItemMatchesTheWholeCaptionInAnyCase) {
  TMainWin& w = MainWin;
  ShowFolder(true);
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V left;
  };
  const Case cases[] = {
      {"B.TXT", {"a.cry.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"}},
      {"b.txt", {"a.cry.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"}},  // already gone
      {"big", {"a.cry.txt", "big.dat", "hidden.txt", "locked.txt", "ro.txt"}},
      {"Ro.Txt", {"a.cry.txt", "big.dat", "hidden.txt", "locked.txt"}},
      {"", {"a.cry.txt", "big.dat", "hidden.txt", "locked.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RemoveListItem(w.Source_ListView, c.text);
    EXPECT_EQ(CaptionsOf(w.Source_ListView), c.left);
  }
  // The encrypted list's empty caption is one to remove, with ShowCry off.
  ShowFolder(false);
  // With ShowCry off, ".cry" shows as an empty caption, which "" matches.
  RemoveListItem(w.Crypted_ListView, "");
  EXPECT_EQ(CaptionsOf(w.Crypted_ListView), (V{"a.txt", "idea", "REPORT", "x"}));
}

// Presses on an item of from and moves away with the button down: the list
// begins a drag.
void BeginDrag(ListView& from, int item) {
  // The move is posted before the button-down is sent, so it waits in the queue while the list
  // handles the press and looks for movement. 40 by 30 pixels is a move well past the drag
  // threshold.
  POINT q = Center(from.GetItemRect(item, LVIR_LABEL));
  from.Post(WM_MOUSEMOVE, MK_LBUTTON, Point(q.x + 40, q.y + 30));
  from.Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(q.x, q.y));
  from.Send(WM_MOUSEMOVE, MK_LBUTTON, Point(q.x + 40, q.y + 30));
}

// A drop on the other list, or a double click, reaches a command. A drop on the list the drag
// began in does not.
TEST_F(KeldaraFileLists, DragsAndDoubleClicksReachTheCommands) {
  TMainWin& w = MainWin;
  ShowFolder(true);
  // While work runs every command only shows the busy notice: it shows
  // which gestures reach one.
  PrgState->ProcState.Include(state::psEncrypting);
  struct Case {
    const char* name;
    ListView* from;
    ListView* over;  // nullptr: a double click on from
    bool reached;
  };
  const Case cases[] = {{"plain onto crypted", &w.Source_ListView, &w.Crypted_ListView, true},
                        {"crypted onto plain", &w.Crypted_ListView, &w.Source_ListView, true},
                        {"plain onto itself", &w.Source_ListView, &w.Source_ListView, false},
                        {"crypted onto itself", &w.Crypted_ListView, &w.Crypted_ListView, false},
                        {"double click plain", &w.Source_ListView, nullptr, true},
                        {"double click crypted", &w.Crypted_ListView, nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.StatusBar3.SetPartText(0, "Idle.");
    auto reached = [&] { return w.StatusBar3.GetPartText(0) == BusyText; };
    if (!c.over) {
      POINT p = Center(c.from->GetItemRect(1, LVIR_LABEL));
      c.from->Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Point(p.x, p.y));
      c.from->Send(WM_LBUTTONUP, 0, Point(p.x, p.y));
    } else {
      BeginDrag(*c.from, 1);
      // The list holding the mouse capture shows that the drag has begun.
      ASSERT_TRUE(PumpUntil([&] { return GetCapture() == c.from->Handle(); }));
      POINT p = Center(c.over->GetWindowRect());
      // Mouse messages to the capturing list are in that list's client coordinates, so the other
      // list's screen centre is converted to them.
      ScreenToClient(c.from->Handle(), &p);
      c.from->Send(WM_LBUTTONUP, 0, Point(p.x, p.y));
    }
    // The short wait keeps the cases that must not reach a command quick.
    PumpUntil(reached, c.reached ? 3000 : 100);
    EXPECT_EQ(reached(), c.reached);
    // Each gesture ends with the capture released.
    EXPECT_NE(GetCapture(), c.from->Handle());
  }
}

TEST_F(KeldaraFileLists, TheFocusedListIsMarkedActive) {
  TMainWin& w = MainWin;
  ShowFolder(true);
  struct Case {
    ListView* focus;
    bool plain;
  };
  // Crypted, plain, crypted, so each mark is seen changing both ways.
  const Case cases[] = {{&w.Crypted_ListView, false}, {&w.Source_ListView, true}, {&w.Crypted_ListView, false}};
  const COLORREF blue = RGB(0, 0, 255), navy = RGB(0, 0, 128);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain ? "plain" : "crypted");
    c.focus->Focus();
    Pump();
    // The active list's label is blue; the other is navy.
    EXPECT_EQ(w.Avail_Label.GetTextColor(), c.plain ? blue : navy);
    EXPECT_EQ(w.Crypted_Label.GetTextColor(), c.plain ? navy : blue);
    EXPECT_EQ(w.Open_Image_Hl.IsVisible(), c.plain);
    EXPECT_EQ(w.Open_Image.IsVisible(), !c.plain);
    EXPECT_EQ(w.Closed_Image.IsVisible(), c.plain);
    EXPECT_EQ(w.Closed_Image_Hl.IsVisible(), !c.plain);
    // Encrypting is offered only from the plain list, and decrypting only from the encrypted one.
    EXPECT_EQ(w.ToolBar1.IsButtonEnabled(idEncrypt_Button), c.plain);
    EXPECT_EQ(w.ToolBar1.IsButtonEnabled(idDecrypt_Button), !c.plain);
    EXPECT_EQ((MenuState(w.Encrypt_MenuItem) & MF_GRAYED) == 0, c.plain);
    EXPECT_EQ((MenuState(w.Decrypt_MenuItem) & MF_GRAYED) == 0, !c.plain);
  }
}

TEST_F(KeldaraFileLists, ViewItemsSetTheStyleOfBothLists) {
  TMainWin& w = MainWin;
  ShowFolder(true);
  kel::win::MenuItem* const items[] = {&w.Large_MenuItem, &w.Small_MenuItem, &w.List_MenuItem, &w.Details_MenuItem};
  struct Case {
    int item;
    ListView::View view;
  };
  // Each step changes the view from the previous one. Report comes last.
  const Case cases[] = {{0, ListView::View::icon},
                        {2, ListView::View::list},
                        {1, ListView::View::smallIcon},
                        {3, ListView::View::report}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    items[c.item]->Click();
    EXPECT_EQ(w.Source_ListView.GetView(), c.view);
    EXPECT_EQ(w.Crypted_ListView.GetView(), c.view);
    // Exactly one view item is checked: the one just clicked.
    for (int i = 0; i < 4; ++i) EXPECT_EQ((MenuState(*items[i]) & MF_CHECKED) != 0, i == c.item) << i;
  }
}

}  // namespace
}  // namespace kel::keldara
