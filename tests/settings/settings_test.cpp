// The registry settings against keys of the test's own under
// HKEY_CLASSES_ROOT of the private Wine prefix.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/Settings.h"

namespace kel {
namespace {

const char* const kKeys[] = {"Settings",
                             "Settings\\MainWin",
                             "Settings\\ListView",
                             "Settings\\ListView\\Source",
                             "Settings\\ListView\\Crypted",
                             "Settings\\CoolBands",
                             "Settings\\CoolBands\\1",
                             "Settings\\CoolBands\\2",
                             "Settings\\CoolBands\\3",
                             "Settings\\CoolBands\\4",
                             "Settings\\Options",
                             "Settings\\MasterPass",
                             "DefaultIcon"};

void DeleteTree(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
    std::vector<std::string> subs;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD len = sizeof name;
      if (RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      subs.emplace_back(name, len);
    }
    RegCloseKey(k);
    for (const std::string& s : subs) DeleteTree(root, path + "\\" + s);
  }
  RegDeleteKeyA(root, path.c_str());
}

// The values an installed program holds after one run: none of them equal
// to the start values below, so every read shows.
struct Stored {
  TInterfaceSettings ui;
  TQJ_Pwd pwd;
  TQJ_MasterPass master;
  TProgramOptions options;
  Stored() {
    ui.Width = 640;
    ui.Height = 480;
    const std::int32_t src[ListColumns] = {210, 71, 92, 43, 120};
    const std::int32_t cry[ListColumns] = {150, 60, 77, 55, 133};
    for (int i = 0; i < ListColumns; ++i)
      ui.SourceColumns[i] = src[i], ui.CryptedColumns[i] = cry[i];
    // The method panel dragged to the first row.
    ui.Bands[0] = {true, 190, 2};
    ui.Bands[1] = {false, 380, 3};
    ui.Bands[2] = {true, 400, 0};
    ui.Bands[3] = {true, 170, 1};
    pwd.OnePassword = true;
    pwd.ExpTime = 45;
    options.DefaultMethod = emTripleDES;
    options.OnePerListDefault = true;
    options.ShowCry = true;
    options.ShowTIP = true;
    master.Store = true;
    master.Dir = "C:\\Keys\\pwd.tab";
    master.Expires = true;
    master.ExpTime = 120;
  }
};

// What the program holds before reading.
struct Start {
  TInterfaceSettings ui;
  TQJ_Pwd pwd;
  TQJ_MasterPass master;
  TProgramOptions options;
  std::string help = "unset";
  Start() {
    ui.Width = 591;
    ui.Height = 487;
    pwd.ExpTime = 7;
    master.Dir = "start";
    master.ExpTime = 9;
    options.DefaultMethod = emIDEA;
  }
};

void ExpectUi(const TInterfaceSettings& want, const TInterfaceSettings& got) {
  EXPECT_EQ(want.Width, got.Width);
  EXPECT_EQ(want.Height, got.Height);
  for (int i = 0; i < ListColumns; ++i) {
    EXPECT_EQ(want.SourceColumns[i], got.SourceColumns[i]) << "source column " << i;
    EXPECT_EQ(want.CryptedColumns[i], got.CryptedColumns[i]) << "crypted column " << i;
  }
  for (int n = 0; n < CoolBands; ++n) {
    EXPECT_EQ(want.Bands[n].Break, got.Bands[n].Break) << "band " << n;
    EXPECT_EQ(want.Bands[n].Width, got.Bands[n].Width) << "band " << n;
    EXPECT_EQ(want.Bands[n].Control, got.Bands[n].Control) << "band " << n;
  }
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    where_.Root = HKEY_CLASSES_ROOT;
    where_.Base = "kel settings test " + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(++serial);
    DeleteTree(where_.Root, where_.Base);
    report_.NotInstalled = [this] { ++boxes_; };
    report_.WriteFailed = [this](const std::string& m) { writeErrors_.push_back(m); };
  }
  void TearDown() override { DeleteTree(where_.Root, where_.Base); }

  // The keys the installer makes, filled with Stored's values.
  void Install() {
    for (const char* k : kKeys) {
      HKEY h = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(where_.Root, (where_.Base + "\\" + k).c_str(), 0,
                                               nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
      RegCloseKey(h);
    }
    SetString("DefaultIcon", "", "C:\\Program Files\\Keldara\\Keldara.exe,0");
    ASSERT_TRUE(
        WriteSettings(where_, stored_.ui, stored_.pwd, stored_.master, stored_.options, report_));
    ASSERT_TRUE(writeErrors_.empty());
  }

  HKEY Open(const std::string& sub, REGSAM access = KEY_ALL_ACCESS) {
    HKEY h = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(where_.Root, (where_.Base + "\\" + sub).c_str(), 0, access, &h))
        << sub;
    return h;
  }
  void SetString(const std::string& sub, const char* name, const std::string& v,
                 DWORD type = REG_SZ) {
    HKEY h = Open(sub);
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>(v.size() + 1)));
    RegCloseKey(h);
  }
  void SetDword(const std::string& sub, const char* name, DWORD v) {
    HKEY h = Open(sub);
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v));
    RegCloseKey(h);
  }
  void DeleteValue(const std::string& sub, const char* name) {
    HKEY h = Open(sub);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(h, name));
    RegCloseKey(h);
  }
  bool Read() {
    return ReadSettings(where_, start_.ui, start_.pwd, start_.master, start_.options, start_.help,
                        report_);
  }

  TSettingsLocation where_;
  TSettingsReport report_;
  int boxes_ = 0;
  std::vector<std::string> writeErrors_;
  Stored stored_;
  Start start_;
};

TEST_F(SettingsTest, ValuesWrittenComeBack) {
  Install();
  ASSERT_TRUE(Read());
  EXPECT_EQ(0, boxes_);
  ExpectUi(stored_.ui, start_.ui);
  EXPECT_EQ("C:\\Program Files\\Keldara\\Keldara.hlp", start_.help);
  EXPECT_TRUE(start_.pwd.OnePassword);
  EXPECT_EQ(45, start_.pwd.ExpTime);
  EXPECT_EQ(emTripleDES, start_.options.DefaultMethod);
  EXPECT_TRUE(start_.options.OnePerListDefault);
  EXPECT_TRUE(start_.options.ShowCry);
  EXPECT_TRUE(start_.options.ShowTIP);
  EXPECT_TRUE(start_.master.Store);
  EXPECT_EQ("C:\\Keys\\pwd.tab", start_.master.Dir);
  EXPECT_TRUE(start_.master.Expires);
  EXPECT_EQ(120, start_.master.ExpTime);

  // Off again, with an expandable string and a boolean decided by its low byte.
  TQJ_Pwd pwd;
  TQJ_MasterPass master;
  TProgramOptions off;
  off.DefaultMethod = emIDEA;
  ASSERT_TRUE(WriteSettings(where_, stored_.ui, pwd, master, off, report_));
  SetDword("Settings\\Options", "ShowTIP", 0x100);
  SetDword("Settings\\Options", "ShowCry", 0x201);
  SetString("Settings\\MasterPass", "Dir", "%TEMP%\\pwd.tab", REG_EXPAND_SZ);
  Start again;
  again.pwd.OnePassword = true;
  ASSERT_TRUE(
      ReadSettings(where_, again.ui, again.pwd, again.master, again.options, again.help, report_));
  EXPECT_FALSE(again.pwd.OnePassword);
  EXPECT_EQ(0, again.pwd.ExpTime);
  EXPECT_EQ(emIDEA, again.options.DefaultMethod);
  EXPECT_FALSE(again.options.ShowTIP);
  EXPECT_TRUE(again.options.ShowCry);
  EXPECT_FALSE(again.master.Store);
  EXPECT_EQ("%TEMP%\\pwd.tab", again.master.Dir);
  EXPECT_EQ(0, boxes_);
}

TEST_F(SettingsTest, HelpFileSitsBesideTheProgram) {
  struct Case {
    const char* program;
    const char* help;
  } cases[] = {
      {"C:\\Keldara\\Keldara.exe", "C:\\Keldara\\Keldara.hlp"},
      {"D:Keldara.exe", "D:Keldara.hlp"},
      {"Keldara.exe", "Keldara.hlp"},
      {"", "Keldara.hlp"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.help, HelpFileFromProgramPath(c.program)) << c.program;
}

// A failed read shows the box once, stops there and keeps the start values
// of everything after it.
TEST_F(SettingsTest, FailedReadStopsWithOneBox) {
  enum Reached { kNothing, kUi, kHelp, kOptions };
  struct Case {
    const char* key;
    const char* value;  // nullptr: the whole key is missing
    bool asString;      // the value is there as a string instead
    Reached reached;
  } cases[] = {
      {"Settings\\MainWin", nullptr, false, kNothing},
      {"Settings\\MainWin", "Width", true, kNothing},
      {"Settings\\Options", nullptr, false, kHelp},
      {"Settings\\Options", "Expire", false, kHelp},
      {"Settings\\MasterPass", nullptr, false, kOptions},
      {"Settings\\MasterPass", "Store", true, kOptions},
      {"DefaultIcon", nullptr, false, kUi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + (c.value ? c.value : "(key)"));
    TearDown();
    Install();
    if (c.value == nullptr)
      DeleteTree(where_.Root, where_.Base + "\\" + c.key);
    else if (c.asString)
      SetString(c.key, c.value, "12");
    else
      DeleteValue(c.key, c.value);
    boxes_ = 0;
    start_ = Start();
    EXPECT_FALSE(Read());
    EXPECT_EQ(1, boxes_);
    const Start fresh;
    ExpectUi(c.reached >= kUi ? stored_.ui : fresh.ui, start_.ui);
    EXPECT_EQ(c.reached >= kHelp ? "C:\\Program Files\\Keldara\\Keldara.hlp" : "unset",
              start_.help);
    const bool opts = c.reached >= kOptions;
    EXPECT_EQ(opts, start_.options.ShowTIP);
    EXPECT_EQ(opts ? emTripleDES : emIDEA, start_.options.DefaultMethod);
    EXPECT_EQ(opts ? 45 : 7, start_.pwd.ExpTime);
    EXPECT_FALSE(start_.master.Store);
    EXPECT_EQ("start", start_.master.Dir);
    EXPECT_EQ(9, start_.master.ExpTime);
  }
}

// Strings the installer may leave out read as empty, with no box.
TEST_F(SettingsTest, MissingStringsReadEmpty) {
  Install();
  DeleteValue("Settings\\MasterPass", "Dir");
  DeleteValue("DefaultIcon", "");
  ASSERT_TRUE(Read());
  EXPECT_EQ(0, boxes_);
  EXPECT_EQ("", start_.master.Dir);
  EXPECT_EQ(120, start_.master.ExpTime);  // read after "Dir"
  EXPECT_EQ("Keldara.hlp", start_.help);
}

std::int32_t Method(const Start& s) { return s.options.DefaultMethod; }
std::int32_t Expire(const Start& s) { return s.pwd.ExpTime; }
std::int32_t MasterExpTime(const Start& s) { return s.master.ExpTime; }
std::int32_t Width(const Start& s) { return s.ui.Width; }
std::int32_t Height(const Start& s) { return s.ui.Height; }
std::int32_t SourceSize(const Start& s) { return s.ui.SourceColumns[1]; }
std::int32_t CryptedBy(const Start& s) { return s.ui.CryptedColumns[4]; }
std::int32_t Band2Width(const Start& s) { return s.ui.Bands[1].Width; }

// Values that no setting can hold: the method falls back to DES, minutes
// are clamped to what the preferences offer, sizes keep what they were.
TEST_F(SettingsTest, OutOfRangeNumbersAreMended) {
  struct Case {
    const char* key;
    const char* value;
    DWORD stored;
    std::int32_t want;
    std::int32_t (*field)(const Start&);
  } cases[] = {
      {"Settings\\Options", "Method", 0, emDES, Method},
      {"Settings\\Options", "Method", 2, emDES, Method},
      {"Settings\\Options", "Method", 5, emDES, Method},
      {"Settings\\Options", "Method", 0xFFFFFFFF, emDES, Method},
      {"Settings\\Options", "Method", 1, emIDEA, Method},
      {"Settings\\Options", "Method", 3, emDES, Method},
      {"Settings\\Options", "Expire", 0xFFFFFFFB, 0, Expire},
      {"Settings\\Options", "Expire", 601, 600, Expire},
      {"Settings\\Options", "Expire", 600, 600, Expire},
      {"Settings\\MasterPass", "ExpTime", 0x80000000, 0, MasterExpTime},
      {"Settings\\MasterPass", "ExpTime", 100000, 600, MasterExpTime},
      {"Settings\\MainWin", "Width", 0xFFFFFFFF, 591, Width},
      {"Settings\\MainWin", "Height", 0, 487, Height},
      {"Settings\\MainWin", "Height", 70000, 487, Height},
      {"Settings\\ListView\\Source", "Size", 0xFFFFFFFE, 80, SourceSize},
      {"Settings\\ListView\\Crypted", "EncryptedBy", 0, 0, CryptedBy},
      {"Settings\\CoolBands\\2", "Width", 0xFFFFFF00, 185, Band2Width},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value + " " + std::to_string(c.stored));
    Install();
    SetDword(c.key, c.value, c.stored);
    start_ = Start();
    EXPECT_TRUE(Read());
    EXPECT_EQ(c.want, c.field(start_));
  }
  // A method that was never read is not left at a number no cipher takes.
  DeleteValue("Settings\\Options", "Method");
  start_ = Start();
  start_.options.DefaultMethod = 0;
  EXPECT_FALSE(Read());
  EXPECT_EQ(emDES, start_.options.DefaultMethod);
}

// Every one of the four controls ends in exactly one band, whatever names
// the bands held.
TEST_F(SettingsTest, BandsGetEveryControlOnce) {
  struct Case {
    const char* names[CoolBands];
    std::int32_t want[CoolBands];
  } cases[] = {
      {{"StatusBar2", "StatusBar1", "Method_Panel", "StatusBar3"}, {0, 1, 2, 3}},
      {{"StatusBar3", "Method_Panel", "StatusBar1", "StatusBar2"}, {3, 2, 1, 0}},
      {{"method_panel", "STATUSBAR3", "statusbar2", "StatusBar1"}, {2, 3, 0, 1}},
      {{"StatusBar2", "NoSuchControl", "Method_Panel", "StatusBar3"}, {0, 1, 2, 3}},
      {{"StatusBar3", "", "StatusBar2", ""}, {3, 1, 0, 2}},
      {{"StatusBar3", "StatusBar3", "", "Source_ListView"}, {0, 3, 1, 2}},
      {{"", "", "", ""}, {0, 1, 2, 3}},
      {{"StatusBar1", "StatusBar1", "StatusBar1", "StatusBar1"}, {0, 2, 3, 1}},
  };
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.names[0]) + "," + c.names[1] + "," + c.names[2] + "," + c.names[3]);
    for (int n = 0; n < CoolBands; ++n)
      SetString("Settings\\CoolBands\\" + std::to_string(n + 1), "Control", c.names[n]);
    start_ = Start();
    EXPECT_TRUE(Read());
    for (int n = 0; n < CoolBands; ++n)
      EXPECT_EQ(c.want[n], start_.ui.Bands[n].Control) << "band " << n + 1;
  }
  EXPECT_EQ(0, boxes_);

  // A layout damaged in memory is mended the same way.
  TInterfaceSettings ui;
  const std::int32_t bad[CoolBands] = {7, -5, 1, 1};
  for (int n = 0; n < CoolBands; ++n) ui.Bands[n].Control = bad[n];
  ui.RepairBands();
  const std::int32_t want[CoolBands] = {0, 2, 1, 3};
  for (int n = 0; n < CoolBands; ++n) EXPECT_EQ(want[n], ui.Bands[n].Control) << "band " << n + 1;
}

// Grants everyone only reading (and deleting, for the clean-up) on the keys.
void MakeReadOnly(HKEY root, const std::string& base) {
  std::vector<std::string> paths{base};
  for (const char* k : kKeys) paths.push_back(base + "\\" + k);
  for (const std::string& p : paths) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, p.c_str(), 0, READ_CONTROL | WRITE_DAC, &h)) << p;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    EXPLICIT_ACCESSA ea{};
    ea.grfAccessPermissions = KEY_READ | DELETE;
    ea.grfAccessMode = SET_ACCESS;
    ea.grfInheritance = NO_INHERITANCE;
    ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    ea.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    ea.Trustee.ptstrName = static_cast<LPSTR>(everyone);
    PACL acl = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, SetEntriesInAclA(1, &ea, nullptr, &acl));
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, &sd));
    LocalFree(acl);
    FreeSid(everyone);
    RegCloseKey(h);
  }
}

// A user who may read the settings but not write them gets them, with no box;
// the writing at exit then leaves them alone without an error.
TEST_F(SettingsTest, ReadOnlyKeysAreRead) {
  Install();
  MakeReadOnly(where_.Root, where_.Base);
  HKEY h = nullptr;
  const LONG rw = RegOpenKeyExA(where_.Root, (where_.Base + "\\Settings\\Options").c_str(), 0,
                                KEY_READ | KEY_WRITE, &h);
  if (h != nullptr) RegCloseKey(h);
  ASSERT_EQ(ERROR_ACCESS_DENIED, rw) << "the keys did not become read-only";

  ASSERT_TRUE(Read());
  EXPECT_EQ(0, boxes_);
  ExpectUi(stored_.ui, start_.ui);
  EXPECT_EQ(emTripleDES, start_.options.DefaultMethod);
  EXPECT_EQ("C:\\Keys\\pwd.tab", start_.master.Dir);

  EXPECT_TRUE(
      WriteSettings(where_, Start().ui, Start().pwd, Start().master, Start().options, report_));
  EXPECT_TRUE(writeErrors_.empty());
  Start again;
  ASSERT_TRUE(
      ReadSettings(where_, again.ui, again.pwd, again.master, again.options, again.help, report_));
  ExpectUi(stored_.ui, again.ui);
}

// A key that cannot be opened for writing is skipped with its values; the
// keys after it are still written, and no key is made.
TEST_F(SettingsTest, WritingSkipsMissingKeys) {
  Install();
  DeleteTree(where_.Root, where_.Base + "\\Settings\\ListView\\Crypted");
  Stored other;
  other.ui.Width = 800;
  other.master.Dir = "E:\\other.tab";
  EXPECT_TRUE(WriteSettings(where_, other.ui, other.pwd, other.master, other.options, report_));
  EXPECT_TRUE(writeErrors_.empty());
  HKEY h = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyExA(where_.Root, (where_.Base + "\\Settings\\ListView\\Crypted").c_str(), 0,
                          KEY_READ, &h));
  TSettingsReader reg(where_);
  std::string dir;
  std::int32_t width = 0;
  ASSERT_TRUE(reg.Open("Settings\\MainWin") && reg.Number("Width", width));
  ASSERT_TRUE(reg.Open("Settings\\MasterPass") && reg.String("Dir", dir));
  EXPECT_EQ(800, width);
  EXPECT_EQ("E:\\other.tab", dir);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// At exit the window may be an icon or fill the screen: the size kept is
// the one it has when restored.
TEST(RestoredSizeTest, TakesTheNormalSize) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KelSettingsTestWindow";
  RegisterClassA(&wc);
  const int shows[] = {SW_SHOWNORMAL, SW_MAXIMIZE, SW_MINIMIZE};
  for (int show : shows) {
    SCOPED_TRACE(show);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "Keldara", WS_OVERLAPPEDWINDOW, 40, 30, 523, 377,
                             nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, w);
    ShowWindow(w, show);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Without a window manager Wine leaves a maximised window's frame as it
    // was; the icon's frame differs, which is what shows a wrong source.
    if (show == SW_MAXIMIZE) {
      EXPECT_TRUE(IsZoomed(w));
    }
    if (show == SW_MINIMIZE) {
      RECT r;
      GetWindowRect(w, &r);
      EXPECT_TRUE(IsIconic(w));
      EXPECT_NE(523, r.right - r.left) << "the icon kept the window's size";
    }
    std::int32_t width = 0, height = 0;
    EXPECT_TRUE(RestoredSize(w, width, height));
    EXPECT_EQ(523, width);
    EXPECT_EQ(377, height);
    DestroyWindow(w);
  }
}

}  // namespace
}  // namespace kel
