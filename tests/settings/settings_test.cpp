// The registry settings against keys of the test's own in the private Wine
// prefix: a user's classes key and a machine's classes key behind it.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "shell/state/Settings.h"

namespace kel::state {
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

// Every value below a key: "sub\\name" -> kind and bytes.
using Snapshot = std::map<std::string, std::pair<DWORD, std::string>>;

void TakeSnapshot(HKEY root, const std::string& path, const std::string& rel, Snapshot& out) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  std::vector<std::string> subs;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.emplace_back(name, len);
  }
  out[rel + "\\"] = {REG_NONE, ""};  // the key itself
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name, type = 0;
    BYTE data[1024];
    DWORD size = sizeof data;
    if (RegEnumValueA(k, i, name, &len, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    out[rel + "\\" + std::string(name, len)] = {type, std::string(reinterpret_cast<char*>(data), size)};
  }
  RegCloseKey(k);
  for (const std::string& sub : subs) TakeSnapshot(root, path + "\\" + sub, rel + "\\" + sub, out);
}

Snapshot TakeSnapshot(const TSettingsPlace& place) {
  Snapshot s;
  TakeSnapshot(place.Root, place.Base, "", s);
  return s;
}

// The settings of one place alone, as a location to read or write.
TSettingsLocation Alone(const TSettingsPlace& place) {
  TSettingsLocation where;
  where.User = place;
  where.Machine = {};
  return where;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    scratch_ = "Software\\KeldaraTest\\settings-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(++serial);
    where_.User = {HKEY_CURRENT_USER, scratch_ + "\\user classes\\crypt file"};
    where_.Machine = {HKEY_LOCAL_MACHINE, scratch_ + "\\machine classes\\crypt file"};
    Clear();
    report_.NotInstalled = [this] { ++boxes_; };
    report_.WriteFailed = [this](const std::string& m) { writeErrors_.push_back(m); };
  }
  void TearDown() override { Clear(); }
  void Clear() {
    DeleteTree(HKEY_CURRENT_USER, scratch_);
    DeleteTree(HKEY_LOCAL_MACHINE, scratch_);
  }

  // The keys an installation makes in place, filled with Stored's values.
  void Install(const TSettingsPlace& place) {
    for (const char* k : kKeys) {
      HKEY h = nullptr;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(place.Root, (place.Base + "\\" + k).c_str(), 0,
                                               nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
      RegCloseKey(h);
    }
    SetString(place, "DefaultIcon", "", "C:\\Program Files\\Keldara\\Keldara.exe,0");
    ASSERT_TRUE(WriteSettings(Alone(place), stored_.ui, stored_.pwd, stored_.master,
                              stored_.options, report_));
    ASSERT_TRUE(writeErrors_.empty());
  }
  void Install() { Install(where_.User); }

  HKEY Open(const TSettingsPlace& place, const std::string& sub, REGSAM access = KEY_ALL_ACCESS) {
    HKEY h = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(place.Root, (place.Base + "\\" + sub).c_str(), 0, access, &h))
        << sub;
    return h;
  }
  void SetString(const TSettingsPlace& place, const std::string& sub, const char* name,
                 const std::string& v, DWORD type = REG_SZ) {
    HKEY h = Open(place, sub);
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>(v.size() + 1)));
    RegCloseKey(h);
  }
  void SetDword(const TSettingsPlace& place, const std::string& sub, const char* name, DWORD v) {
    HKEY h = Open(place, sub);
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v));
    RegCloseKey(h);
  }
  void DeleteValue(const TSettingsPlace& place, const std::string& sub, const char* name) {
    HKEY h = Open(place, sub);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(h, name));
    RegCloseKey(h);
  }
  void SetString(const std::string& sub, const char* name, const std::string& v,
                 DWORD type = REG_SZ) {
    SetString(where_.User, sub, name, v, type);
  }
  void SetDword(const std::string& sub, const char* name, DWORD v) {
    SetDword(where_.User, sub, name, v);
  }
  void DeleteValue(const std::string& sub, const char* name) {
    DeleteValue(where_.User, sub, name);
  }
  bool Read() {
    return ReadSettings(where_, start_.ui, start_.pwd, start_.master, start_.options, start_.help,
                        report_);
  }

  std::string scratch_;
  TSettingsLocation where_;
  TSettingsReport report_;
  int boxes_ = 0;
  std::vector<std::string> writeErrors_;
  Stored stored_;
  Start start_;
};

void ExpectStored(const Stored& want, const Start& got) {
  ExpectUi(want.ui, got.ui);
  EXPECT_EQ("C:\\Program Files\\Keldara\\Keldara.hlp", got.help);
  EXPECT_EQ(want.pwd.OnePassword, got.pwd.OnePassword);
  EXPECT_EQ(want.pwd.ExpTime, got.pwd.ExpTime);
  EXPECT_EQ(want.options.DefaultMethod, got.options.DefaultMethod);
  EXPECT_EQ(want.options.OnePerListDefault, got.options.OnePerListDefault);
  EXPECT_EQ(want.options.ShowCry, got.options.ShowCry);
  EXPECT_EQ(want.options.ShowTIP, got.options.ShowTIP);
  EXPECT_EQ(want.master.Store, got.master.Store);
  EXPECT_EQ(want.master.Dir, got.master.Dir);
  EXPECT_EQ(want.master.Expires, got.master.Expires);
  EXPECT_EQ(want.master.ExpTime, got.master.ExpTime);
}

// Installed for the user alone or for the machine alone, every value comes
// back as it was stored.
TEST_F(SettingsTest, ValuesWrittenComeBack) {
  for (bool machine : {false, true}) {
    SCOPED_TRACE(machine ? "installed for the machine" : "installed for the user");
    Clear();
    Install(machine ? where_.Machine : where_.User);
    start_ = Start();
    ASSERT_TRUE(Read());
    EXPECT_EQ(0, boxes_);
    ExpectStored(stored_, start_);
  }

  // Off again in the user's keys, over the machine's, with a boolean
  // decided by its low byte; an empty path is the user's too.
  TQJ_Pwd pwd;
  TQJ_MasterPass master;
  TProgramOptions off;
  off.DefaultMethod = emIDEA;
  ASSERT_TRUE(WriteSettings(where_, stored_.ui, pwd, master, off, report_));
  SetDword("Settings\\Options", "ShowTIP", 0x100);
  SetDword("Settings\\Options", "ShowCry", 0x201);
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
  EXPECT_EQ("", again.master.Dir);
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
// of everything after it, whichever place holds the keys: a key is missing
// only when neither place has it.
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
  for (bool machine : {false, true}) {
    const TSettingsPlace& holder = machine ? where_.Machine : where_.User;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(machine ? "machine " : "user ") + c.key + " " +
                   (c.value ? c.value : "(key)"));
      Clear();
      Install(holder);
      if (c.value == nullptr)
        DeleteTree(holder.Root, holder.Base + "\\" + c.key);
      else if (c.asString)
        SetString(holder, c.key, c.value, "12");
      else
        DeleteValue(holder, c.key, c.value);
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
}

// After an installation for the machine the user's keys hold only what the
// user changed: each value missing there, or a key missing there, comes
// from the machine's. A value of the wrong kind in the user's key is a
// failure of its own, not hidden by the machine's.
TEST_F(SettingsTest, ReadingFallsBackValueByValue) {
  Install(where_.Machine);
  for (const char* k : {"Settings\\MainWin", "Settings\\ListView\\Source", "Settings\\Options",
                        "Settings\\MasterPass"}) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(where_.User.Root, (where_.User.Base + "\\" + k).c_str(),
                                             0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
    RegCloseKey(h);
  }
  SetDword("Settings\\MainWin", "Width", 800);
  SetDword("Settings\\Options", "Method", emIDEA);
  SetDword("Settings\\Options", "ShowTIP", 0);
  SetString("Settings\\MasterPass", "Dir", "D:\\mine.tab");
  ASSERT_TRUE(Read());
  EXPECT_EQ(0, boxes_);
  Stored want;
  want.ui.Width = 800;
  want.options.DefaultMethod = emIDEA;
  want.options.ShowTIP = false;
  want.master.Dir = "D:\\mine.tab";
  ExpectStored(want, start_);

  struct Case {
    const char* key;
    const char* value;
    bool number;  // stored as a number where a string belongs, else the other way
  } cases[] = {
      {"Settings\\MainWin", "Height", false},
      {"Settings\\Options", "Expire", false},
      {"Settings\\MasterPass", "Dir", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    if (c.number)
      SetDword(c.key, c.value, 1);
    else
      SetString(c.key, c.value, "12");
    boxes_ = 0;
    start_ = Start();
    EXPECT_FALSE(Read());
    EXPECT_EQ(1, boxes_);
    DeleteValue(c.key, c.value);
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
void MakeReadOnly(HKEY root, const std::vector<std::string>& paths) {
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
  HKEY h = nullptr;
  const LONG rw = RegOpenKeyExA(root, paths.back().c_str(), 0, KEY_READ | KEY_WRITE, &h);
  if (h != nullptr) RegCloseKey(h);
  ASSERT_EQ(ERROR_ACCESS_DENIED, rw) << "the keys did not become read-only";
}

// Values written at exit that differ from Stored's in every key.
struct Other : Stored {
  Other() {
    ui.Width = 800;
    ui.SourceColumns[2] = 61;
    ui.CryptedColumns[0] = 99;
    ui.Bands[3].Width = 111;
    options.DefaultMethod = emIDEA;
    master.Dir = "E:\\other.tab";
    master.ExpTime = 5;
  }
};

// Writing goes into the user's keys, made where they are missing; the
// machine's keys, which every user reads, stay as they were.
TEST_F(SettingsTest, WritingFillsTheUsersKeysOnly) {
  Install(where_.Machine);
  const Snapshot machine = TakeSnapshot(where_.Machine);
  const Other other;
  EXPECT_TRUE(WriteSettings(where_, other.ui, other.pwd, other.master, other.options, report_));
  EXPECT_TRUE(writeErrors_.empty());
  EXPECT_EQ(machine, TakeSnapshot(where_.Machine));
  ASSERT_TRUE(Read());
  ExpectStored(other, start_);

  // The user's keys hold them on their own; the program's path stays the
  // installation's.
  TSettingsReader user(Alone(where_.User));
  std::int32_t width = 0, band = 0, minutes = 0;
  EXPECT_TRUE(user.Open("Settings\\MainWin") && user.Number("Width", width));
  EXPECT_TRUE(user.Open("Settings\\CoolBands\\4") && user.Number("Width", band));
  EXPECT_TRUE(user.Open("Settings\\MasterPass") && user.Number("ExpTime", minutes));
  EXPECT_EQ(800, width);
  EXPECT_EQ(111, band);
  EXPECT_EQ(5, minutes);
  EXPECT_EQ(0u, TakeSnapshot(where_.User).count("\\DefaultIcon\\"));
}

// With a memo of the reading, the exit writes a value only when it was read
// or has changed since start-up: a reading stopped by a value of the wrong
// kind in the machine's keys leaves the values after it to the machine's.
TEST_F(SettingsTest, WritingWithAMemoKeepsWhatWasNeverReadToTheMachine) {
  Install(where_.Machine);
  SetString(where_.Machine, "Settings\\Options", "ShowCry", "1");
  TSettingsMemo memo;
  ASSERT_FALSE(ReadSettings(where_, start_.ui, start_.pwd, start_.master, start_.options, start_.help,
                            report_, &memo));
  RememberSettings(start_.ui, start_.pwd, start_.master, start_.options, memo);
  // This run changes the method, which it never read, and the minutes,
  // which it read.
  Start exit = start_;
  exit.options.DefaultMethod = emDES;
  exit.pwd.ExpTime = 50;
  ASSERT_TRUE(WriteSettings(where_, exit.ui, exit.pwd, exit.master, exit.options, report_, &memo));
  const Snapshot user = TakeSnapshot(where_.User);
  struct Case {
    const char* value;
    bool written;
  } cases[] = {
      {"\\Settings\\MainWin\\Width", true},     {"\\Settings\\CoolBands\\4\\Control", true},
      {"\\Settings\\Options\\OnePassword", true}, {"\\Settings\\Options\\Expire", true},
      {"\\Settings\\Options\\OnePerList", true},  {"\\Settings\\Options\\ShowCry", false},
      {"\\Settings\\Options\\ShowTIP", false},    {"\\Settings\\Options\\Method", true},
      {"\\Settings\\MasterPass\\Store", false},   {"\\Settings\\MasterPass\\Dir", false},
      {"\\Settings\\MasterPass\\Expires", false}, {"\\Settings\\MasterPass\\ExpTime", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, user.count(c.value) == 1) << c.value;
  // Nothing of the master password's key was written, so none is made.
  EXPECT_EQ(0u, user.count("\\Settings\\MasterPass\\"));

  // The machine's keys mended: the values never read come from them.
  SetDword(where_.Machine, "Settings\\Options", "ShowCry", 1);
  start_ = Start();
  ASSERT_TRUE(Read());
  Stored want;
  want.options.DefaultMethod = emDES;
  want.pwd.ExpTime = 50;
  ExpectStored(want, start_);
}

// A user who may read the settings but not write them gets them, with no
// box. A write that fails, or a key that cannot be made, ends the writing
// there and is reported once with the registry's message: what came before
// it is written, nothing after it.
TEST_F(SettingsTest, FailedWriteIsReportedOnce) {
  enum Damage { kAllReadOnly, kCryptedReadOnly, kOptionsCannotBeMade };
  struct Case {
    const char* what;
    Damage damage;
    LONG error;
    bool mainWin;  // the values of the keys before the failure are written
    bool source;
    bool bands;
  } cases[] = {
      {"every key read-only", kAllReadOnly, ERROR_ACCESS_DENIED, false, false, false},
      {"the encrypted list's key read-only", kCryptedReadOnly, ERROR_ACCESS_DENIED, true, true,
       false},
      // A lasting key cannot go below one that ends with the session.
      {"the options' key cannot be made", kOptionsCannotBeMade, ERROR_CHILD_MUST_BE_VOLATILE, true,
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    writeErrors_.clear();
    const std::string base = where_.User.Base;
    switch (c.damage) {
      case kAllReadOnly: {
        Install();
        std::vector<std::string> all{base};
        for (const char* k : kKeys) all.push_back(base + "\\" + k);
        MakeReadOnly(where_.User.Root, all);
        break;
      }
      case kCryptedReadOnly:
        Install();
        MakeReadOnly(where_.User.Root, {base + "\\Settings\\ListView\\Crypted"});
        break;
      case kOptionsCannotBeMade:
        Install(where_.Machine);
        for (const char* k : kKeys) {
          if (std::string(k) == "Settings\\Options") continue;
          HKEY h = nullptr;
          ASSERT_EQ(ERROR_SUCCESS,
                    RegCreateKeyExA(where_.User.Root, (base + "\\" + k).c_str(), 0, nullptr,
                                    REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, nullptr));
          RegCloseKey(h);
        }
        break;
    }
    if (c.damage == kAllReadOnly) {
      boxes_ = 0;
      start_ = Start();
      ASSERT_TRUE(Read());
      EXPECT_EQ(0, boxes_);
      ExpectStored(stored_, start_);
    }
    const Other other;
    EXPECT_FALSE(WriteSettings(where_, other.ui, other.pwd, other.master, other.options, report_));
    ASSERT_EQ(1u, writeErrors_.size());
    EXPECT_EQ(win::ErrorText(c.error), writeErrors_[0]);

    TSettingsReader reg(where_);
    std::int32_t width = 0, column = 0, band = 0, method = 0, minutes = 0;
    std::string dir;
    ASSERT_TRUE(reg.Open("Settings\\MainWin") && reg.Number("Width", width));
    ASSERT_TRUE(reg.Open("Settings\\ListView\\Source") && reg.Number("Date", column));
    ASSERT_TRUE(reg.Open("Settings\\CoolBands\\4") && reg.Number("Width", band));
    ASSERT_TRUE(reg.Open("Settings\\Options") && reg.Number("Method", method));
    ASSERT_TRUE(reg.Open("Settings\\MasterPass") && reg.String("Dir", dir) &&
                reg.Number("ExpTime", minutes));
    EXPECT_EQ(c.mainWin ? 800 : 640, width);
    EXPECT_EQ(c.source ? 61 : 92, column);
    EXPECT_EQ(c.bands ? 111 : 170, band);
    EXPECT_EQ(emTripleDES, method);
    EXPECT_EQ("C:\\Keys\\pwd.tab", dir);
    EXPECT_EQ(120, minutes);
  }
}

// The database path of an installation for every user names each user's
// own folder by a variable: it is expanded when read, and the folder is made
// so that the first save finds it. A plain string is taken as it is.
TEST_F(SettingsTest, ExpandablePathNamesTheUsersFolder) {
  keltest::TempDir home;
  ASSERT_FALSE(home.path().empty());
  ASSERT_TRUE(SetEnvironmentVariableA("KELTEST_HOME", home.path().c_str()));
  struct Case {
    const char* stored;
    DWORD kind;
    std::string dir;     // as read
    std::string folder;  // made by the reading; empty: none
  } cases[] = {
      {"%KELTEST_HOME%\\Keldara\\xwords.001", REG_EXPAND_SZ, home / "Keldara\\xwords.001",
       home / "Keldara"},
      {"%KELTEST_HOME%\\Keldara\\xwords.001", REG_SZ, "%KELTEST_HOME%\\Keldara\\xwords.001", ""},
      // Only the database's own folder is made, never the ones above it.
      {"%KELTEST_HOME%\\gone\\Keldara\\xwords.001", REG_EXPAND_SZ,
       home / "gone\\Keldara\\xwords.001", ""},
      {"%KELTEST_NOT_SET%\\Keldara\\xwords.001", REG_EXPAND_SZ,
       "%KELTEST_NOT_SET%\\Keldara\\xwords.001", ""},
  };
  Install(where_.Machine);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + (c.kind == REG_SZ ? " plain" : " expandable"));
    SetString(where_.Machine, "Settings\\MasterPass", "Dir", c.stored, c.kind);
    start_ = Start();
    ASSERT_TRUE(Read());
    EXPECT_EQ(0, boxes_);
    EXPECT_EQ(c.dir, start_.master.Dir);
    EXPECT_EQ(c.folder.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Keldara"},
              home.List());
    if (c.folder.empty()) continue;
    TQJ_PwdTable table;
    table.Master.Dir = start_.master.Dir;
    table.Master.SetPassword("Master12", 8);
    table.Master.Valid = true;
    table.Entries.Add("C:\\a.txt=Secret12");
    EXPECT_EQ(rcOk, table.SaveTable());
    EXPECT_EQ(std::vector<std::string>{"xwords.001"}, keltest::ListDir(c.folder));
    keltest::RemoveTree(c.folder);
  }
  SetEnvironmentVariableA("KELTEST_HOME", nullptr);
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
}  // namespace kel::state
