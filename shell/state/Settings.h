// Keldara's settings in the registry: read once at start-up, written once at
// exit. The window's values travel as a plain struct that the main window
// fills before writing and applies after reading.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "crypto/FilePassword.h"
#include "platform/win/RegistryKey.h"
#include "pwdstore/PwdTab.h"

namespace kel::state {

constexpr int ListColumns = 5;
constexpr int CoolBands = 4;
constexpr int BandControls = 4;
constexpr std::int32_t NoControl = -1;
// Widths and sizes above this are taken as damage, not as a layout.
constexpr std::int32_t MaxExtent = 32767;
// The preferences offer 0 to 600 minutes.
constexpr std::int32_t MaxExpireMinutes = 600;

// The main window's controls that a band of the status cool bar can hold.
extern const char* const BandControlNames[BandControls];
// Index into BandControlNames (case ignored); NoControl for any other name.
std::int32_t BandControlIndex(const std::string& name);

struct TBandSettings {
  bool Break;  // the band begins a new row
  std::int32_t Width;
  std::int32_t Control;  // index into BandControlNames, or NoControl
};

struct TInterfaceSettings {
  // Outer size; 0 until the main window puts its design size in.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t SourceColumns[ListColumns] = {100, 80, 50, 50, 50};
  std::int32_t CryptedColumns[ListColumns] = {100, 80, 50, 50, 50};
  TBandSettings Bands[CoolBands] = {
      {true, 405, 0}, {true, 185, 1}, {true, 185, 2}, {false, 392, 3}};

  // Gives the control to the band, taking it from the band that held it.
  void PlaceControl(int band, std::int32_t control);
  // Every control that no band holds goes into the first empty band, so
  // that each control ends in exactly one band.
  void RepairBands();
};

// The program-wide options the settings carry.
struct TProgramOptions {
  std::int32_t DefaultMethod = emDES;
  bool OnePerListDefault = false;
  bool ShowCry = false;
  bool ShowTIP = false;
};

// One registry key that holds a tree of settings keys.
struct TSettingsPlace {
  HKEY Root = nullptr;  // nullptr: no such place
  std::string Base;
};

// Where the settings live: the program's file type among the user's own
// classes, and among the machine's, which an installation for all users
// fills. Each value is read from the user's key first and from the
// machine's when the user's lacks it; writing goes to the user's alone,
// so one user's change never reaches the others.
struct TSettingsLocation {
  TSettingsPlace User{HKEY_CURRENT_USER, "Software\\Classes\\crypt file"};
  TSettingsPlace Machine{HKEY_LOCAL_MACHINE, "Software\\Classes\\crypt file"};
};

extern const char* const NotInstalledText;  // "The program has not been installed correctly!"

// How failures reach the user; either may be left empty.
struct TSettingsReport {
  std::function<void()> NotInstalled;                   // first failed read
  std::function<void(const std::string&)> WriteFailed;  // the registry's message
};

// A method number the program can encrypt with: 1, 3 or 4, else emDES.
std::int32_t UsableMethod(std::int32_t method);
// Minutes of an expiry brought to 0..MaxExpireMinutes.
std::int32_t UsableMinutes(std::int32_t minutes);

// Which values one run read, and what every value held once start-up had
// applied them. At exit a value is written only when it was read or has
// changed since: a reading that stopped early must not put the start
// values of what it never read into the user's keys, where they would
// hide the machine's values from then on.
class TSettingsMemo {
 public:
  // sub and name as the reader and the writer take them.
  void MarkRead(const std::string& sub, const char* name);
  void Remember(const std::string& sub, const char* name, const std::string& value);
  bool MustWrite(const std::string& sub, const char* name, const std::string& value) const;

 private:
  static std::string Id(const std::string& sub, const char* name);
  std::set<std::string> read_;
  std::map<std::string, std::string> start_;
};

// One reading pass over the user's and the machine's keys. Keys are opened
// for reading only; a key is there when either place has it. The first
// failure stops the pass and every later call does nothing. Each value
// read is marked in memo, when one is given.
class TSettingsReader {
 public:
  explicit TSettingsReader(const TSettingsLocation& where, TSettingsMemo* memo = nullptr)
      : where_(where), memo_(memo) {}
  // sub is relative to the base key ("" for the base itself).
  bool Open(const std::string& sub);
  bool Number(const char* name, std::int32_t& value);
  bool Bool(const char* name, bool& value);
  // A missing string reads as empty and is no failure.
  bool String(const char* name, std::string& value);
  // A string naming a file: an expandable one has its variables replaced,
  // and expanded tells whether it was one.
  bool Path(const char* name, std::string& value, bool& expanded);
  bool Failed() const { return failed_; }

 private:
  bool Fail();
  bool Text(const char* name, std::string& value, DWORD& kind);
  // The value's code from the user's key, or from the machine's where the
  // user's key lacks it.
  template <typename ReadFn>
  LONG Lookup(ReadFn read);
  bool Got(const char* name);
  TSettingsLocation where_;
  TSettingsMemo* memo_;
  std::string sub_;
  win::RegistryKey user_, machine_;
  bool failed_ = false;
};

// One writing pass into the user's keys, made where they are missing (a
// key only once a value goes into it). The first key that cannot be made or
// value that cannot be written stops the pass. With a memo only the values
// it says must be written are.
class TSettingsWriter {
 public:
  explicit TSettingsWriter(const TSettingsLocation& where, const TSettingsMemo* only = nullptr)
      : where_(where), only_(only) {}
  // A pass that writes nothing and keeps every value in memo instead.
  explicit TSettingsWriter(TSettingsMemo& remember) : remember_(&remember) {}
  void Open(const std::string& sub);
  void Number(const char* name, std::int32_t value);
  void Bool(const char* name, bool value) { Number(name, value ? 1 : 0); }
  void String(const char* name, const std::string& value);
  bool Failed() const { return error_ != ERROR_SUCCESS; }
  LONG Error() const { return error_; }

 private:
  // value is the text the memo compares; write puts it into the open key.
  template <typename WriteFn>
  void Put(const char* name, const std::string& value, WriteFn write);
  TSettingsLocation where_;
  const TSettingsMemo* only_ = nullptr;
  TSettingsMemo* remember_ = nullptr;
  std::string sub_;
  win::RegistryKey key_;
  LONG error_ = ERROR_SUCCESS;
};

// Window size, columns and bands. Values out of range keep what ui held;
// the bands are repaired whether or not the reading got through.
bool ReadInterfaceSettings(TSettingsReader& reg, TInterfaceSettings& ui);
void WriteInterfaceSettings(TSettingsWriter& reg, const TInterfaceSettings& ui);

// The help file beside the program whose path the installer wrote.
std::string HelpFileFromProgramPath(const std::string& programPath);

// The whole reading: interface, help file, options, master password
// settings. On the first failed read the rest keeps its values and
// report.NotInstalled is called; false then. helpFile is set only when the
// reading gets that far. DefaultMethod always ends usable. A database path
// given with variables (an installation for all users) names a folder of
// each user's own, which is made here when it is missing. The values read
// are marked in memo, when one is given.
bool ReadSettings(const TSettingsLocation& where, TInterfaceSettings& ui, TQJ_Pwd& curPwd,
                  TQJ_MasterPass& master, TProgramOptions& options, std::string& helpFile,
                  const TSettingsReport& report, TSettingsMemo* memo = nullptr);
// Keeps in memo what every value holds now, once start-up has applied them.
void RememberSettings(const TInterfaceSettings& ui, const TQJ_Pwd& curPwd,
                      const TQJ_MasterPass& master, const TProgramOptions& options,
                      TSettingsMemo& memo);
// The whole writing; the first failed write ends it and is passed to
// report.WriteFailed. With a memo, only the values it marked as read and
// those changed since it remembered them.
bool WriteSettings(const TSettingsLocation& where, const TInterfaceSettings& ui,
                   const TQJ_Pwd& curPwd, const TQJ_MasterPass& master,
                   const TProgramOptions& options, const TSettingsReport& report,
                   const TSettingsMemo* memo = nullptr);

// The outer size of the window as it is when neither minimised nor
// maximised, which is the size to keep at exit.
bool RestoredSize(HWND window, std::int32_t& width, std::int32_t& height);

}  // namespace kel::state
