// The program's arguments, worked through once when the main window is
// first activated: options, then each named file encrypted or decrypted
// with the window's own prompts and per-file steps.
#include <windows.h>

#include <corecrt_startup.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/state/CommandLine.h"
#include "shell/state/FileList.h"
#include "shell/state/FileNames.h"
#include "shell/windows/CurrentDirectory.h"
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/OneFileSteps.h"
#include "shell/windows/MainWindowSelectionRun.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

using kel::state::TCmdStep;

namespace {

// Taken before anything can change the current directory.
const std::string g_startFolder = CurrentDirectory();

std::string ProgramCommandLine() { return GetCommandLineA(); }
std::string ProgramStartFolder() { return g_startFolder; }

const char* const NotFoundText = "File %s not found.";
const char* const UnknownOptionText = "Unknown option %s.";
const char* const NoFolderText = "Cannot change to the folder %s.";
const char* const IsFolderText = "%s is a folder.";

bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The passwords of the command line do not outlive its processing.
struct WipedOnExit {
  ~WipedOnExit() {
    state::WipeSteps(steps);
    state::WipeArguments(args);
    std::string& l = line;
    for (char& c : l) *static_cast<volatile char*>(&c) = 0;
  }
  std::string line;
  std::vector<std::string> args;
  std::vector<TCmdStep> steps;
};

// The process keeps the line it was started with: the system's wide
// original, GetCommandLineA's copy and the C run-time's copies, whole and
// split. The passwords in them go once they are read.
void BlankProcessCommandLine() {
  state::BlankPasswords(GetCommandLineA());
  state::BlankPasswords(GetCommandLineW());
  state::BlankPasswords(_acmdln);
  state::BlankPasswords(_wcmdln);
  state::BlankPasswords(__argv);
  state::BlankPasswords(__wargv);
}

// The argument's directory made current and its name as the file system
// spells it; false when the directory cannot be made current. A name with
// wildcards is not looked up: the search would pick any one file.
bool ExpandLongFileName(const std::string& a, std::string* full) {
  const std::string d = state::DirectoryPart(a);
  if (!d.empty() && !SetCurrentDirectoryA(d.c_str())) return false;
  *full = a;
  const std::string name = state::NamePart(a);
  if (name.empty() || state::HasWildcard(name)) return true;
  WIN32_FIND_DATAA fd;
  const HANDLE h = FindFirstFileA(a.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return true;
  *full = d + fd.cFileName;
  FindClose(h);
  return true;
}

}  // namespace

std::string (*TMainWin::CommandLineSource)() = &ProgramCommandLine;
std::string (*TMainWin::StartFolderSource)() = &ProgramStartFolder;

bool TMainWin::ProcessParameters() {
  WipedOnExit held;
  held.line = CommandLineSource();
  held.args = state::SplitCommandLine(held.line);
  // The passwords are read: the process's own copies of the line go.
  BlankProcessCommandLine();
  if (held.args.size() <= 1) return true;
  // The program name is left in place: moving the arguments down would
  // leave bytes of short ones behind.
  held.steps = state::ParseArguments(held.args, 1);
  const std::string start = StartFolderSource();
  {
    // While the arguments are worked through the program is busy, and the
    // watcher leaves the processing folder alone; afterwards no stop of
    // theirs is pending and the directory box's folder is current again.
    struct Running {
      explicit Running(TMainWin& w) : win(w), was(w.commandLineRun_) { win.commandLineRun_ = true; }
      ~Running() {
        win.commandLineRun_ = was;
        PrgState->Abort = false;
        win.User_DirectoryListBox.MakeCurrent();
        // A password that expired meanwhile was left for this work to end.
        EndWaitingExpiries();
      }
      TMainWin& win;
      bool was;
    } running(*this);
    if (!ProcessArguments(held.steps, start)) return false;
  }
  if (PrgState->OpFiles.Count > 0) return true;
  Send(WM_CLOSE);
  return IsWindow(h_) != FALSE;
}

bool TMainWin::ProcessArguments(const std::vector<TCmdStep>& steps, const std::string& start) {
  const std::int32_t savedMethod = DefaultMethod;
  const bool savedStore = PwdTable->Master.Store;
  auto putBack = [&] {
    DefaultMethod = savedMethod;
    PwdTable->Master.Store = savedStore;
    DirCryptor->Files.clear();
  };
  // The files named are a file list: with more than one, the prompts offer
  // "One password for a file list", which then serves the files after.
  DirCryptor->Files.clear();
  for (const TCmdStep& step : steps)
    if (step.kind == TCmdStep::stFile) DirCryptor->Files.push_back(state::NamePart(step.Text));
  std::string command;
  for (const TCmdStep& step : steps) {
    // "All" in one file's box stops that file's run, not the arguments
    // after it.
    PrgState->Abort = false;
    switch (step.kind) {
      case TCmdStep::stCommand: command = step.Text; continue;
      case TCmdStep::stMethod: DefaultMethod = step.Method; continue;
      case TCmdStep::stPass:
        CurPwd->SetPassword(step.Text.c_str(), static_cast<std::int32_t>(step.Text.size()));
        // One too short or too long for a prompt to take is no password at
        // all; whether the method of a file takes it is the prompt's to say.
        CurPwd->Valid = CurPwd->PwdLen >= MinPasswordLength && CurPwd->PwdLen <= MaxKeyLength;
        continue;
      case TCmdStep::stMasterPass:
        PwdTable->Master.SetPassword(step.Text.c_str(), static_cast<std::int32_t>(step.Text.size()));
        PwdTable->Master.Valid = PwdTable->Master.PwdLen >= MinPasswordLength;
        PwdTable->Master.Store = true;
        continue;
      case TCmdStep::stUseKeyFile:
        PrgState->SavePwd = true;
        PwdTable->Master.Store = true;
        continue;
      case TCmdStep::stUnknown:
        // Its name only: what followed it may be a password.
        ShowBox(FormatText(UnknownOptionText, step.Text), ProgramTitle, MB_OK | MB_ICONERROR);
        continue;
      case TCmdStep::stFile: break;
    }
    // Relative names go from the start folder, not from the folder the
    // previous argument made current.
    const std::string a = state::ResolveArgument(step.Text, start);
    DirCryptor->Dir = state::ProcessingDir(a);
    std::string full;
    if (!ExpandLongFileName(a, &full)) {
      putBack();
      ShowBox(FormatText(NoFolderText, state::DirectoryPart(a)), ProgramTitle, MB_OK | MB_ICONERROR);
      return false;
    }
    const std::string dir = DirCryptor->Dir;
    const std::string name = state::NamePart(full);
    // Only files are encrypted or decrypted: a folder, named with or
    // without a trailing backslash, is named, no password is asked for it,
    // and it keeps its attributes.
    const std::string named = name.empty() ? a : state::JoinPath(dir, name);
    if (IsFolder(named)) {
      ShowBox(FormatText(IsFolderText, named), ProgramTitle, MB_OK | MB_ICONERROR);
      continue;
    }
    if (name.empty() || state::HasWildcard(name)) {
      ShowBox(FormatText(NotFoundText, state::JoinPath(dir, name)), ProgramTitle, MB_OK | MB_ICONERROR);
      continue;
    }
    if (!state::IsCryName(name)) {
      if (Encrypt.PromptToEncrypt(name) != IDOK) continue;
      const bool save = PrgState->SavePwd;
      // Stored only for a file that was encrypted with it.
      if (EncrFile(name)) RecordPassword(state::JoinPath(dir, name), save);
      continue;
    }
    const std::string plain = state::WithoutCryExtension(name);
    const std::string caption = ShowCry ? name : plain;
    const std::string plainPath = state::JoinPath(dir, plain);
    const bool opens = command == "/open" || command == "/print";
    auto decrypt = [&](bool* refused) {
      if (PwdTable->Master.Valid) ToolBar1.EnableButton(idMasterPwdExpire_Button, true);
      if (CurPwd->Valid) ToolBar1.EnableButton(idPwdExpire_Button, true);
      const bool done = DecrFile(caption, refused);
      // Only a file this command decrypted is opened, and watched with the
      // password that decrypted it, which CurPwd still holds here.
      if (done && opens)
        ProcessDecrCmd(command.c_str() + 1, state::JoinPath(dir, caption));
      return done;
    };
    // The password from the command line or a prompt stays for the files
    // after this one. A file opened goes back under its stored password,
    // which its entry keeps.
    const bool ask = !PwdTable->Master.Store ||
                     TryStoredPassword(plainPath, decrypt, opens ? AfterDecryption::reencrypt : AfterDecryption::forget);
    if (ask && Decrypt.PromptToDecrypt(caption) == IDOK) decrypt(nullptr);
  }
  putBack();
  return true;
}

}  // namespace kel::keldara
