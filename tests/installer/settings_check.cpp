// Reads the settings the setup program left, through Keldara's own reader,
// in the Wine prefix the setup ran in, where Keldara reads them: the user's
// classes first, the machine's behind them.
//   settings_check first|roundtrip|changed INSTALL_DIR
// first: the installed first values; roundtrip: those, then the changed
// values written and read back; changed: the changed values (a second setup
// run must keep them). Each reading starts from the other set of values, so
// a value that was not read shows. The folder of the password database must
// exist after each reading. Exit code 0 when every value is as expected.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "shell/state/Settings.h"

namespace {

using kel::state::TBandSettings;
using kel::state::TInterfaceSettings;

struct Values {
  TInterfaceSettings ui;
  bool onePassword = false;
  std::int32_t expire = 0;
  kel::state::TProgramOptions options;
  bool store = false;
  std::string dir;
  bool expires = false;
  std::int32_t expTime = 0;
};

void Columns(std::int32_t (&to)[kel::state::ListColumns], std::initializer_list<std::int32_t> w) {
  int i = 0;
  for (std::int32_t x : w) to[i++] = x;
}

std::string UserAppData() {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
    return "";
  return path;
}

// What a fresh installation holds: the window's design layout.
Values First() {
  Values v;
  v.ui.Width = 591;
  v.ui.Height = 479;
  Columns(v.ui.SourceColumns, {100, 80, 50, 50, 50});
  Columns(v.ui.CryptedColumns, {100, 80, 50, 50, 50});
  const TBandSettings bands[kel::state::CoolBands] = {
      {true, 405, 0}, {true, 185, 1}, {true, 185, 2}, {false, 392, 3}};
  for (int n = 0; n < kel::state::CoolBands; ++n) v.ui.Bands[n] = bands[n];
  v.options.DefaultMethod = kel::emDES;
  v.options.ShowTIP = true;
  v.dir = UserAppData() + "\\Keldara\\xwords.001";
  return v;
}

// What a user leaves after one session: a bigger window, a dragged column,
// the method panel dragged to the first row, every option turned.
Values Changed() {
  Values v;
  v.ui.Width = 700;
  v.ui.Height = 520;
  Columns(v.ui.SourceColumns, {180, 80, 50, 50, 50});
  Columns(v.ui.CryptedColumns, {100, 80, 50, 66, 50});
  const TBandSettings bands[kel::state::CoolBands] = {
      {true, 185, 2}, {false, 405, 0}, {true, 185, 1}, {false, 392, 3}};
  for (int n = 0; n < kel::state::CoolBands; ++n) v.ui.Bands[n] = bands[n];
  v.onePassword = true;
  v.expire = 30;
  v.options.DefaultMethod = kel::emTripleDES;
  v.options.OnePerListDefault = true;
  v.options.ShowCry = true;
  v.options.ShowTIP = false;
  v.store = true;
  v.dir = "C:\\users\\Public\\Documents\\words.001";
  v.expires = true;
  v.expTime = 45;
  return v;
}

int failures = 0;

void ExpectNumber(const std::string& what, long long got, long long want) {
  if (got == want) return;
  ++failures;
  std::fprintf(stderr, "%s: %lld, expected %lld\n", what.c_str(), got, want);
}

void ExpectText(const std::string& what, const std::string& got, const std::string& want) {
  if (got == want) return;
  ++failures;
  std::fprintf(stderr, "%s: \"%s\", expected \"%s\"\n", what.c_str(), got.c_str(), want.c_str());
}

void Compare(const Values& got, const Values& want) {
  ExpectNumber("MainWin Width", got.ui.Width, want.ui.Width);
  ExpectNumber("MainWin Height", got.ui.Height, want.ui.Height);
  for (int i = 0; i < kel::state::ListColumns; ++i) {
    ExpectNumber("Source column " + std::to_string(i), got.ui.SourceColumns[i],
                 want.ui.SourceColumns[i]);
    ExpectNumber("Crypted column " + std::to_string(i), got.ui.CryptedColumns[i],
                 want.ui.CryptedColumns[i]);
  }
  for (int n = 0; n < kel::state::CoolBands; ++n) {
    const std::string band = "band " + std::to_string(n + 1);
    ExpectNumber(band + " Break", got.ui.Bands[n].Break, want.ui.Bands[n].Break);
    ExpectNumber(band + " Width", got.ui.Bands[n].Width, want.ui.Bands[n].Width);
    ExpectNumber(band + " Control", got.ui.Bands[n].Control, want.ui.Bands[n].Control);
  }
  ExpectNumber("OnePassword", got.onePassword, want.onePassword);
  ExpectNumber("Expire", got.expire, want.expire);
  ExpectNumber("OnePerList", got.options.OnePerListDefault, want.options.OnePerListDefault);
  ExpectNumber("ShowCry", got.options.ShowCry, want.options.ShowCry);
  ExpectNumber("ShowTIP", got.options.ShowTIP, want.options.ShowTIP);
  ExpectNumber("Method", got.options.DefaultMethod, want.options.DefaultMethod);
  ExpectNumber("Store", got.store, want.store);
  ExpectText("Dir", got.dir, want.dir);
  ExpectNumber("Expires", got.expires, want.expires);
  ExpectNumber("ExpTime", got.expTime, want.expTime);
}

// One reading, starting from start; false when the reader gave up.
bool Read(const kel::state::TSettingsLocation& where, const Values& start, Values& out,
          std::string& helpFile) {
  out = start;
  kel::TQJ_Pwd pwd;
  pwd.OnePassword = start.onePassword;
  pwd.ExpTime = start.expire;
  kel::TQJ_MasterPass master;
  master.Store = start.store;
  master.Dir = start.dir;
  master.Expires = start.expires;
  master.ExpTime = start.expTime;
  kel::state::TSettingsReport report;
  bool notInstalled = false;
  report.NotInstalled = [&notInstalled] { notInstalled = true; };
  const bool ok =
      kel::state::ReadSettings(where, out.ui, pwd, master, out.options, helpFile, report);
  out.onePassword = pwd.OnePassword;
  out.expire = pwd.ExpTime;
  out.store = master.Store;
  out.dir = master.Dir;
  out.expires = master.Expires;
  out.expTime = master.ExpTime;
  if (notInstalled || !ok) {
    ++failures;
    std::fprintf(stderr, "the reading reported: %s\n", kel::state::NotInstalledText);
  }
  return ok && !notInstalled;
}

bool Write(const kel::state::TSettingsLocation& where, const Values& v) {
  kel::TQJ_Pwd pwd;
  pwd.OnePassword = v.onePassword;
  pwd.ExpTime = v.expire;
  kel::TQJ_MasterPass master;
  master.Store = v.store;
  master.Dir = v.dir;
  master.Expires = v.expires;
  master.ExpTime = v.expTime;
  kel::state::TSettingsReport report;
  std::string why;
  report.WriteFailed = [&why](const std::string& text) { why = text.empty() ? "?" : text; };
  const bool ok = kel::state::WriteSettings(where, v.ui, pwd, master, v.options, report);
  if (!ok || !why.empty()) {
    ++failures;
    std::fprintf(stderr, "the writing failed: %s\n", why.c_str());
    return false;
  }
  return true;
}

void Check(const kel::state::TSettingsLocation& where, const Values& start, const Values& want,
           const std::string& helpWant, const char* stage) {
  Values got;
  std::string help = "(not set)";
  const int before = failures;
  if (Read(where, start, got, help)) {
    Compare(got, want);
    ExpectText("help file", help, helpWant);
  }
  // The folder of the database is there by the time a user could save it.
  const std::size_t cut = got.dir.find_last_of('\\');
  const DWORD attrs = cut == std::string::npos ? INVALID_FILE_ATTRIBUTES
                                                : GetFileAttributesA(got.dir.substr(0, cut).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    ++failures;
    std::fprintf(stderr, "the folder of %s is missing\n", got.dir.c_str());
  }
  if (failures != before) std::fprintf(stderr, "-- in the reading of %s\n", stage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: settings_check first|roundtrip|changed DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  const kel::state::TSettingsLocation where;
  const std::string help = std::string(argv[2]) + "\\Keldara.hlp";
  const Values first = First(), changed = Changed();
  if (mode == "first" || mode == "roundtrip") {
    Check(where, changed, first, help, "the installed values");
    if (mode == "roundtrip" && failures == 0 && Write(where, changed))
      Check(where, first, changed, help, "the values written");
  } else if (mode == "changed") {
    Check(where, first, changed, help, "the values kept");
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  if (failures == 0) std::printf("ok: %s\n", mode.c_str());
  return failures == 0 ? 0 : 1;
}
