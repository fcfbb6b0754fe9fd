// Keldara's program-wide state: the shared objects that the main window
// creates and frees, the options read from the registry, and start-up.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crypto/FilePassword.h"
#include "pwdstore/PwdTab.h"
#include "shell/state/DirCryptor.h"
#include "shell/state/ProgramState.h"
#include "shell/state/Settings.h"

namespace kel::win {
class Application;
}

namespace kel::keldara {

// Live from the main window's creation handler to its destruction handler.
extern std::unique_ptr<kel::state::TQJ_DirCryptor> DirCryptor;
extern std::unique_ptr<TQJ_Pwd> CurPwd;
extern std::unique_ptr<TQJ_PwdTable> PwdTable;
extern std::unique_ptr<kel::state::TQJ_PrgState> PrgState;

extern std::int32_t DefaultMethod;
extern bool OnePerListDefault;
extern bool ShowCry;
extern bool ShowTIP;

// Where the settings live; tests point it at a key of their own.
extern kel::state::TSettingsLocation SettingsLocation;

// Every message box of the program goes through this (MessageBoxA owned by
// the main window); tests replace it to answer the boxes.
using MessageBoxFn = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
extern MessageBoxFn ShowBox;
int DefaultShowBox(const std::string& text, const std::string& caption, UINT type);

// The error box with the buttons OK and All (which the system's message
// box does not offer); true when All was pressed. Tests replace it.
using AllBoxFn = std::function<bool(const std::string& text, const std::string& caption)>;
extern AllBoxFn ShowAllBox;
bool DefaultShowAllBox(const std::string& text, const std::string& caption);

// Shows the topic of the help file with this context number.
void ShowHelpContext(int context);

// Caption of the program's message boxes.
extern const char* const ProgramTitle;

// Creates the nine forms, each once, the main window first.
void CreateKeldaraForms(kel::win::Application& app);

// Creates the forms and runs the message loop until the main window
// closes; returns the exit code, 0.
int KeldaraMain();

}  // namespace kel::keldara
