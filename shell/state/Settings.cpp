/*
 * Reads and writes the program's registry settings. The reader opens each subkey under both the
 * user root and the machine root, prefers the user's values, and stops for good at the first
 * failure. The writer writes only under the user root and creates each key at its first write; an
 * optional memo either just records the values (remember mode) or makes it skip values that have
 * not changed. ReadSettings walks the interface, DefaultIcon, options and master-password keys in
 * that order, then corrects out-of-range values.
 */
#include "shell/state/Settings.h"

namespace kel::state {

const char* const BandControlNames[BandControls] = {"StatusBar2", "StatusBar1", "Method_Panel",
                                                    "StatusBar3"};
const char* const NotInstalledText = "The program has not been installed correctly!";

namespace {

const char* const SourceColumnNames[ListColumns] = {"Name", "Size", "Date", "Attributes",
                                                    "FileType"};
const char* const CryptedColumnNames[ListColumns] = {"Name", "Size", "Date", "Attributes",
                                                     "EncryptedBy"};
const char* const BandKeys[CoolBands] = {"Settings\\CoolBands\\1", "Settings\\CoolBands\\2",
                                         "Settings\\CoolBands\\3", "Settings\\CoolBands\\4"};

// Only ASCII letters are lowered; every other byte is compared as it is.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  // Both texts must end together: "StatusBar" does not match "StatusBar1".
  return i == a.size() && b[i] == '\0';
}

// Reads a width into v only when it is a width at all.
bool Extent(TSettingsReader& reg, const char* name, std::int32_t& v, std::int32_t min) {
  std::int32_t x = 0;
  if (!reg.Number(name, x)) return false;
  // A width that is present but out of range still counts as read, and v keeps its old value:
  // Width 0 with min 1 leaves ui.Width unchanged and returns true.
  if (x >= min && x <= MaxExtent) v = x;
  return true;
}

bool ReadColumns(TSettingsReader& reg, const char* key, const char* const names[],
                 std::int32_t widths[]) {
  if (!reg.Open(key)) return false;
  for (int i = 0; i < ListColumns; ++i)
    if (!Extent(reg, names[i], widths[i], 0)) return false;
  return true;
}

bool ReadBands(TSettingsReader& reg, TInterfaceSettings& ui) {
  for (int n = 0; n < CoolBands; ++n) {
    TBandSettings& b = ui.Bands[n];
    std::string control;
    if (!reg.Open(BandKeys[n]) || !reg.Bool("Break", b.Break) ||
        !Extent(reg, "Width", b.Width, 0) || !reg.String("Control", control))
      return false;
    // A control name that is not known gives NoControl for this band.
    ui.PlaceControl(n, BandControlIndex(control));
  }
  return true;
}

std::string ControlName(std::int32_t control) {
  return (control >= 0 && control < BandControls) ? BandControlNames[control] : "";
}

}  // namespace

std::int32_t BandControlIndex(const std::string& name) {
  for (int i = 0; i < BandControls; ++i)
    if (SameText(name, BandControlNames[i])) return i;
  return NoControl;
}

void TInterfaceSettings::PlaceControl(int band, std::int32_t control) {
  // Placing a control takes it off any other band, so each control sits on at most one band. For
  // example, placing control 2 on band 0 clears band 3 if band 3 held it.
  if (control < 0 || control >= BandControls) control = NoControl;
  if (control != NoControl)
    for (TBandSettings& b : Bands)
      if (b.Control == control) b.Control = NoControl;
  Bands[band].Control = control;
}

void TInterfaceSettings::RepairBands() {
  // Names from a damaged registry may leave a control twice or out of range.
  bool held[BandControls] = {};
  for (TBandSettings& b : Bands) {
    // The first band naming a control keeps it; later duplicates and out-of-range numbers are
    // cleared.
    if (b.Control < 0 || b.Control >= BandControls || held[b.Control])
      b.Control = NoControl;
    else
      held[b.Control] = true;
  }
  // Each control left without a band then goes to the first empty band.
  for (int c = 0; c < BandControls; ++c) {
    if (held[c]) continue;
    for (TBandSettings& b : Bands)
      if (b.Control == NoControl) {
        b.Control = c;
        break;
      }
  }
}

std::int32_t UsableMethod(std::int32_t method) {
  // Any other number, including the legacy DES methods, becomes emDES.
  return (method == emIDEA || method == emDES || method == emTripleDES) ? method : emDES;
}

std::int32_t UsableMinutes(std::int32_t minutes) {
  // Clamps to the range 0 to MaxExpireMinutes: -5 gives 0, and anything above the maximum gives
  // MaxExpireMinutes.
  return minutes < 0 ? 0 : (minutes > MaxExpireMinutes ? MaxExpireMinutes : minutes);
}

namespace {

std::string KeyPath(const TSettingsPlace& place, const std::string& sub) {
  return sub.empty() ? place.Base : place.Base + "\\" + sub;
}

}  // namespace

// The key that both memo tables use, such as "Settings\Options\Method".
std::string TSettingsMemo::Id(const std::string& sub, const char* name) { return sub + "\\" + name; }

void TSettingsMemo::MarkRead(const std::string& sub, const char* name) { read_.insert(Id(sub, name)); }

void TSettingsMemo::Remember(const std::string& sub, const char* name, const std::string& value) {
  start_[Id(sub, name)] = value;
}

bool TSettingsMemo::MustWrite(const std::string& sub, const char* name, const std::string& value) const {
  const std::string id = Id(sub, name);
  // A value that was read from the registry is always written back. Any other value is written
  // only when no start value was remembered for it, or when it differs from that value.
  if (read_.count(id) != 0) return true;
  const auto at = start_.find(id);
  return at == start_.end() || at->second != value;
}

bool TSettingsReader::Fail() {
  // Closes both keys and latches the failure: every later Open or read returns false.
  failed_ = true;
  user_.Close();
  machine_.Close();
  return false;
}

bool TSettingsReader::Got(const char* name) {
  if (memo_) memo_->MarkRead(sub_, name);
  return true;
}

bool TSettingsReader::Open(const std::string& sub) {
  if (failed_) return false;
  sub_ = sub;
  // Reading needs no right to write: a user who may only read gets the settings.
  auto open = [&sub](const TSettingsPlace& place, win::RegistryKey& key) {
    // A place without a root leaves its key closed, so that side is skipped.
    if (place.Root == nullptr)
      key.Close();
    else
      key.Open(place.Root, KeyPath(place, sub), KEY_READ);
  };
  open(where_.User, user_);
  open(where_.Machine, machine_);
  // Open fails only when neither key could be opened.
  if (!user_.IsOpen() && !machine_.IsOpen()) return Fail();
  return true;
}

template <typename ReadFn>
LONG TSettingsReader::Lookup(ReadFn read) {
  LONG rc = ERROR_FILE_NOT_FOUND;
  if (user_.IsOpen()) rc = read(user_);
  // Only a value the user's key lacks comes from the machine's: one of
  // the wrong kind there is a failure of its own.
  if (rc == ERROR_FILE_NOT_FOUND && machine_.IsOpen()) rc = read(machine_);
  return rc;
}

bool TSettingsReader::Number(const char* name, std::int32_t& value) {
  if (failed_) return false;
  std::uint32_t v = 0;
  // A number missing from both keys ends as ERROR_FILE_NOT_FOUND and fails the whole read; the
  // DWORD is then reinterpreted as signed.
  if (Lookup([&](const win::RegistryKey& k) { return k.ReadDword(name, v); }) != ERROR_SUCCESS)
    return Fail();
  value = static_cast<std::int32_t>(v);
  return Got(name);
}

bool TSettingsReader::Bool(const char* name, bool& value) {
  std::int32_t v = 0;
  if (!Number(name, v)) return false;
  // Only the low byte counts: a stored 0x100 reads as false.
  value = (v & 0xFF) != 0;
  return true;
}

bool TSettingsReader::Text(const char* name, std::string& value, DWORD& kind) {
  if (failed_) return false;
  std::string s;
  kind = REG_SZ;
  LONG rc = Lookup([&](const win::RegistryKey& k) { return k.ReadString(name, s, &kind); });
  // Unlike a number, a missing string reads as empty text and is not a failure.
  if (rc == ERROR_FILE_NOT_FOUND) {
    s.clear();
    kind = REG_SZ;
  } else if (rc != ERROR_SUCCESS) {
    return Fail();
  }
  value = std::move(s);
  return Got(name);
}

bool TSettingsReader::String(const char* name, std::string& value) {
  DWORD kind = REG_SZ;
  return Text(name, value, kind);
}

bool TSettingsReader::Path(const char* name, std::string& value, bool& expanded) {
  DWORD kind = REG_SZ;
  if (!Text(name, value, kind)) return false;
  expanded = kind == REG_EXPAND_SZ;
  // Only REG_EXPAND_SZ values are expanded; the flag tells ReadMaster whether the folder may need
  // making.
  if (expanded) value = win::ExpandVariables(value);
  return true;
}

void TSettingsWriter::Open(const std::string& sub) {
  if (Failed()) return;
  sub_ = sub;
  // Open only records the subkey and closes the old key; the new key is created at the first write
  // that is needed.
  key_.Close();
}

template <typename WriteFn>
void TSettingsWriter::Put(const char* name, const std::string& value, WriteFn write) {
  if (Failed()) return;
  // In remember mode the value is only recorded in the memo, and the registry is never touched.
  if (remember_) return remember_->Remember(sub_, name, value);
  if (only_ && !only_->MustWrite(sub_, name, value)) return;
  // error_ keeps the result of creating the key, then of the write, so once Failed reports true
  // every later Put does nothing.
  if (!key_.IsOpen()) error_ = key_.Create(where_.User.Root, KeyPath(where_.User, sub_), KEY_SET_VALUE);
  if (!Failed()) error_ = write();
}

void TSettingsWriter::Number(const char* name, std::int32_t value) {
  // The memo text is prefixed with "#" for numbers and a quote for strings, so the number 5 ("#5")
  // and the string "5" ("\"5") never compare equal.
  Put(name, "#" + std::to_string(value),
      [&] { return key_.WriteDword(name, static_cast<std::uint32_t>(value)); });
}

void TSettingsWriter::String(const char* name, const std::string& value) {
  Put(name, "\"" + value, [&] { return key_.WriteString(name, value); });
}

bool ReadInterfaceSettings(TSettingsReader& reg, TInterfaceSettings& ui) {
  // The && chain stops at the first failure, and the parts after it keep their previous values.
  bool ok =
      reg.Open("Settings\\MainWin") && Extent(reg, "Width", ui.Width, 1) &&
      Extent(reg, "Height", ui.Height, 1) &&
      ReadColumns(reg, "Settings\\ListView\\Source", SourceColumnNames, ui.SourceColumns) &&
      ReadColumns(reg, "Settings\\ListView\\Crypted", CryptedColumnNames, ui.CryptedColumns) &&
      ReadBands(reg, ui);
  // Runs even when reading failed, so the bands always come out repaired.
  ui.RepairBands();
  return ok;
}

void WriteInterfaceSettings(TSettingsWriter& reg, const TInterfaceSettings& ui) {
  reg.Open("Settings\\MainWin");
  reg.Number("Height", ui.Height);
  reg.Number("Width", ui.Width);
  reg.Open("Settings\\ListView\\Source");
  for (int i = 0; i < ListColumns; ++i) reg.Number(SourceColumnNames[i], ui.SourceColumns[i]);
  reg.Open("Settings\\ListView\\Crypted");
  for (int i = 0; i < ListColumns; ++i) reg.Number(CryptedColumnNames[i], ui.CryptedColumns[i]);
  for (int n = 0; n < CoolBands; ++n) {
    reg.Open(BandKeys[n]);
    reg.Bool("Break", ui.Bands[n].Break);
    reg.Number("Width", ui.Bands[n].Width);
    // A band without a valid control is written as empty text, which reads back as NoControl.
    reg.String("Control", ControlName(ui.Bands[n].Control));
  }
}

std::string HelpFileFromProgramPath(const std::string& programPath) {
  // "C:\Prog\Keldara.exe" gives "C:\Prog\Keldara.hlp", "C:x.exe" gives "C:Keldara.hlp", and a path
  // with neither "\" nor ":" gives "Keldara.hlp".
  const std::size_t cut = programPath.find_last_of("\\:");
  const std::string dir = cut == std::string::npos ? std::string() : programPath.substr(0, cut + 1);
  return dir + "Keldara.hlp";
}

namespace {

bool ReadOptions(TSettingsReader& reg, TQJ_Pwd& curPwd, TProgramOptions& options) {
  std::int32_t minutes = 0, method = 0;
  if (!reg.Open("Settings\\Options") || !reg.Bool("OnePassword", curPwd.OnePassword) ||
      !reg.Number("Expire", minutes))
    return false;
  curPwd.ExpTime = UsableMinutes(minutes);
  if (!reg.Bool("OnePerList", options.OnePerListDefault) || !reg.Bool("ShowCry", options.ShowCry) ||
      !reg.Bool("ShowTIP", options.ShowTIP) || !reg.Number("Method", method))
    return false;
  // Stored as read; ReadSettings turns it into a usable method afterwards.
  options.DefaultMethod = method;
  return true;
}

// The folder of a full database path, made when it is missing: one level
// only, so a path whose upper folders are gone (or a variable that stayed
// unexpanded) makes nothing.
void MakeFolderOf(const std::string& path) {
  // Only a drive-rooted ("X:\") or UNC ("\\") path counts. For "C:\file" the cut is 2, so nothing
  // is made; "C:\Users\me\Keldara\db" makes "C:\Users\me\Keldara". The result of the create call
  // is ignored.
  const bool full = (path.size() > 2 && path[1] == ':' && path[2] == '\\') || path.rfind("\\\\", 0) == 0;
  const std::size_t cut = path.find_last_of('\\');
  if (!full || cut <= 2) return;
  CreateDirectoryA(path.substr(0, cut).c_str(), nullptr);
}

bool ReadMaster(TSettingsReader& reg, TQJ_MasterPass& master) {
  std::int32_t minutes = 0;
  bool expanded = false;
  if (!reg.Open("Settings\\MasterPass") || !reg.Bool("Store", master.Store) ||
      !reg.Path("Dir", master.Dir, expanded))
    return false;
  // The path was written once for every user, naming each user's own
  // folder, which nobody has made for this user yet.
  if (expanded) MakeFolderOf(master.Dir);
  if (!reg.Bool("Expires", master.Expires) || !reg.Number("ExpTime", minutes)) return false;
  master.ExpTime = UsableMinutes(minutes);
  return true;
}

}  // namespace

bool ReadSettings(const TSettingsLocation& where, TInterfaceSettings& ui, TQJ_Pwd& curPwd,
                  TQJ_MasterPass& master, TProgramOptions& options, std::string& helpFile,
                  const TSettingsReport& report, TSettingsMemo* memo) {
  TSettingsReader reg(where, memo);
  std::string program;
  // The unnamed (default) value of DefaultIcon gives the program path from which the help file's
  // name is built.
  bool ok = ReadInterfaceSettings(reg, ui) && reg.Open("DefaultIcon") && reg.String("", program);
  if (ok) helpFile = HelpFileFromProgramPath(program);
  ok = ok && ReadOptions(reg, curPwd, options) && ReadMaster(reg, master);
  // Encryption takes only 1, 3 or 4, whether or not "Method" was read.
  options.DefaultMethod = UsableMethod(options.DefaultMethod);
  // A single report covers every failure, whichever key or value it came from.
  if (!ok && report.NotInstalled) report.NotInstalled();
  return ok;
}

namespace {

void PutSettings(TSettingsWriter& reg, const TInterfaceSettings& ui, const TQJ_Pwd& curPwd,
                 const TQJ_MasterPass& master, const TProgramOptions& options) {
  WriteInterfaceSettings(reg, ui);
  reg.Open("Settings\\Options");
  reg.Number("Expire", curPwd.ExpTime);
  reg.Bool("OnePassword", curPwd.OnePassword);
  reg.Bool("OnePerList", options.OnePerListDefault);
  reg.Bool("ShowCry", options.ShowCry);
  reg.Bool("ShowTIP", options.ShowTIP);
  reg.Number("Method", options.DefaultMethod);
  reg.Open("Settings\\MasterPass");
  reg.Bool("Store", master.Store);
  reg.String("Dir", master.Dir);
  reg.Bool("Expires", master.Expires);
  reg.Number("ExpTime", master.ExpTime);
}

}  // namespace

void RememberSettings(const TInterfaceSettings& ui, const TQJ_Pwd& curPwd,
                      const TQJ_MasterPass& master, const TProgramOptions& options,
                      TSettingsMemo& memo) {
  // A writer built on the memo alone records the values and writes nothing to the registry.
  TSettingsWriter reg(memo);
  PutSettings(reg, ui, curPwd, master, options);
}

bool WriteSettings(const TSettingsLocation& where, const TInterfaceSettings& ui,
                   const TQJ_Pwd& curPwd, const TQJ_MasterPass& master,
                   const TProgramOptions& options, const TSettingsReport& report,
                   const TSettingsMemo* memo) {
  TSettingsWriter reg(where, memo);
  PutSettings(reg, ui, curPwd, master, options);
  // Reports the first error that made the writer stop, as text, and only when a handler is set.
  if (reg.Failed() && report.WriteFailed) report.WriteFailed(win::ErrorText(reg.Error()));
  return !reg.Failed();
}

bool RestoredSize(HWND window, std::int32_t& width, std::int32_t& height) {
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement needs length set before the call.
  wp.length = sizeof wp;
  if (!GetWindowPlacement(window, &wp)) return false;
  // Uses the restored (normal) rectangle, so a maximized or minimized window still reports its
  // normal size.
  width = wp.rcNormalPosition.right - wp.rcNormalPosition.left;
  height = wp.rcNormalPosition.bottom - wp.rcNormalPosition.top;
  return true;
}

}  // namespace kel::state
