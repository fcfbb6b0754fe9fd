// Files handed to the application the shell associates with them, and the
// watcher that encrypts a decrypted one again when its application ends.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/file/File.h"
#include "platform/win/Application.h"
#include "shell/state/FileList.h"
#include "shell/state/FileNames.h"
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/OneFileSteps.h"
#include "shell/windows/MainWindowSelectionRun.h"
#include "shell/state/OpenFiles.h"
#include "shell/windows/MainWindow.h"

namespace kel::keldara {

namespace {

const char* const ExecutingText = "Executing associated application...";
const char* const NoShellText = "Unable to shell the respective application for the file %s .";
const char* const NoApplicationText = "No application is associated with the type of the file %s .";
const char* const TableFullText =
    "Keldara watches no more than 20 opened files at a time. Close one of them in its application, then try again.";
const char* const EncryptedAgainText =
    "%s was encrypted again: Keldara watches no more than 20 opened files at a time.";

// The directory of a path without its trailing backslash; a drive root
// keeps it.
std::string DirectoryOf(const std::string& path) {
  const std::string::size_type cut = path.find_last_of("\\:");
  if (cut == std::string::npos) return std::string();
  std::string d = path.substr(0, cut + 1);
  if (d.size() > 1 && d.back() == '\\' && d[d.size() - 2] != ':') d.pop_back();
  return d;
}

std::string NameOf(const std::string& path) {
  const std::string::size_type cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void CloseProcess(void* process) {
  if (process != nullptr) CloseHandle(static_cast<HANDLE>(process));
}

// Another process has the file open: share mode 0 is refused while any
// handle with data access is open, whatever that handle lets others do.
// Only a sharing or lock violation counts; a file that is gone or denied
// is left to the encryption, which reports it.
bool HeldByAnother(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  const DWORD e = GetLastError();
  return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
}

// A plain file, not a folder, is on the disk under the name.
bool PlainFileThere(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Succeeded(const SHELLEXECUTEINFOA& record) {
  return reinterpret_cast<INT_PTR>(record.hInstApp) > 32;
}

// A type without an application is told apart from an application that
// failed to start.
std::string ShellFailedText(const SHELLEXECUTEINFOA& record, const std::string& path) {
  const bool noApplication = reinterpret_cast<INT_PTR>(record.hInstApp) == SE_ERR_NOASSOC;
  return FormatText(noApplication ? NoApplicationText : NoShellText, path);
}

std::string ProgramFolder() {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  return DirectoryOf(std::string(buf, n));
}

bool IsAbsolute(const std::string& p) {
  return (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) || (p.size() >= 2 && p[0] == '\\' && p[1] == '\\');
}

}  // namespace

void TMainWin::OpenAssociatedApp(const std::string& path, const std::string& directory, const char* verb,
                                 SHELLEXECUTEINFOA& record) {
  UpdateStatus(ExecutingText);
  // The file's name is passed as it stands: no environment variables are
  // expanded in it, and quotes keep a name with blanks one argument.
  const std::string parameters = "\"" + path + "\"";
  record = SHELLEXECUTEINFOA{};
  record.cbSize = sizeof record;
  record.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
  record.hwnd = Handle();
  record.lpVerb = verb;
  record.lpFile = path.c_str();
  record.lpParameters = parameters.c_str();
  record.lpDirectory = directory.empty() ? nullptr : directory.c_str();
  record.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&record);
  // The strings do not outlive this call.
  record.lpVerb = record.lpFile = record.lpParameters = record.lpDirectory = nullptr;
  UpdateStatus("Idle.");
}

void TMainWin::ProcessCmd(const char* verb) {
  CollectSelection(*DirCryptor, Source_ListView);
  const std::vector<std::string> files = DirCryptor->Files;
  const std::string dir = DirCryptor->Dir;
  for (const std::string& name : files) {
    const std::string path = state::JoinPath(dir, name);
    SHELLEXECUTEINFOA record;
    OpenAssociatedApp(path, dir, verb, record);
    // A plain file needs no watching.
    CloseProcess(record.hProcess);
    if (!Succeeded(record)) ShowBox(ShellFailedText(record, path), ProgramTitle, MB_OK | MB_ICONERROR);
  }
}

void TMainWin::ProcessDecrCmd(const char* verb, const std::string& path) {
  std::vector<TDecryptedFile> decrypted;
  std::string dir;
  if (path.empty()) {
    if (PrgState->OpFiles.Count >= state::OpFilesSlots) {
      ShowBox(TableFullText, ProgramTitle, MB_OK | MB_ICONINFORMATION);
      return;
    }
    // Only the files this run decrypts are opened: not one whose prompt was
    // cancelled, whose decryption failed or whose older plain file was kept.
    DecryptedFiles = &decrypted;
    ProcessFileList(RunDirection::decrypt);
    DecryptedFiles = nullptr;
    dir = DirCryptor->Dir;
  } else {
    dir = DirectoryOf(path);
    decrypted.push_back({NameOf(path), CurPwd->Pwd, CurPwd->PwdLen});
  }
  for (const TDecryptedFile& f : decrypted) {
    const std::string plain = state::PlainName(f.Caption, ShowCry);
    const std::string full = state::JoinPath(dir, plain);
    if (!file::Exists(full)) continue;
    if (PrgState->OpFiles.Count >= state::OpFilesSlots) {
      // Unwatched, it would stay decrypted: encrypted again at once.
      EncryptAgain(dir, plain, f.Pwd, f.PwdLen);
      ShowBox(FormatText(EncryptedAgainText, full), ProgramTitle, MB_OK | MB_ICONINFORMATION);
      continue;
    }
    SHELLEXECUTEINFOA record;
    OpenAssociatedApp(full, dir, verb, record);
    if (Succeeded(record)) {
      CreateFileObject(full, record.hProcess, f.Pwd, f.PwdLen);
    } else {
      CloseProcess(record.hProcess);
      // The ".cry" is written again before the message is shown.
      EncryptAgain(dir, plain, f.Pwd, f.PwdLen);
      ShowBox(ShellFailedText(record, full), ProgramTitle, MB_OK | MB_ICONERROR);
    }
  }
}

void TMainWin::CreateFileObject(const std::string& path, void* process, const SecureText& pwd, std::int32_t pwdLen) {
  if (state::TakeSlot(PrgState->OpFiles, path, process, pwd, pwdLen) < 0) CloseProcess(process);
  if (PrgState->OpFiles.Count > 0) NotifyOpenFiles_Timer.SetEnabled(true);
}

bool TMainWin::EncryptAgain(const std::string& dir, const std::string& plain, const SecureText& pwd,
                            std::int32_t pwdLen, Overwrite overwrite) {
  const SavedPassword own(*CurPwd);
  const std::vector<std::string> files = DirCryptor->Files;
  const std::string savedDir = DirCryptor->Dir;
  CurPwd->Pwd = pwd;
  CurPwd->PwdLen = pwdLen;
  DirCryptor->Files.clear();
  DirCryptor->Dir = dir;
  const bool raised = PrgState->ListsRaised;
  if (!raised) RaiseLists();
  const bool done = CryptOneFile(plain, true, nullptr, overwrite);
  if (!raised) DropLists();
  own.PutBack(*CurPwd);
  DirCryptor->Files = files;
  DirCryptor->Dir = savedDir;
  return done;
}

bool TMainWin::WatcherEncrypts(const std::string& path, const SecureText& pwd, std::int32_t pwdLen,
                               Overwrite overwrite) {
  // No stop left by an earlier run reaches this file, and none meant for it
  // reaches the next.
  PrgState->Abort = false;
  PrgState->ProcState.SetOnly(state::psEncrypting);
  const bool done = EncryptAgain(DirectoryOf(path), NameOf(path), pwd, pwdLen, overwrite);
  PrgState->ProcState.Clear();
  PrgState->Abort = false;
  return done;
}

void TMainWin::NotifyOpenFiles() {
  // Not while a run, the command line or this watcher itself is between
  // two files: they hold the processing folder and the current password,
  // and a box shown by a re-encryption lets the timer tick again.
  const bool mayEncrypt = PrgState->ProcState.Empty() && !selectionRun_ && !commandLineRun_ && !watching_;
  const std::vector<int> ready = state::WatchSlots(
      PrgState->OpFiles,
      [](void* process, std::uint32_t* code) {
        DWORD c = 0;
        if (!GetExitCodeProcess(static_cast<HANDLE>(process), &c)) return false;
        *code = c;
        return true;
      },
      HeldByAnother, mayEncrypt);
  // A file encrypted again whose application saved it once more: taken
  // now, before any slot's box lets the user change it.
  std::vector<state::TWatchedName> back;
  for (std::size_t k : state::ReappearedNames(PrgState->OpFiles, PlainFileThere, HeldByAnother, mayEncrypt))
    back.push_back(PrgState->OpFiles.Kept[k]);
  if (!ready.empty() || !back.empty()) {
    watching_ = true;
    for (int i : ready) {
      state::OpenFileInfoR& slot = PrgState->OpFiles.Slots[i];
      const std::string path = slot.Path;
      const SecureText pwd = slot.Pwd;
      const std::int32_t pwdLen = slot.PwdLen;
      CloseProcess(slot.Process);
      // Free before the encryption: it reports its own failures, and the
      // file is not tried again.
      state::FreeSlot(PrgState->OpFiles, i);
      // Its application may have read it and let it go while it still
      // shows it: a save brings the plain file back. Watched from now on,
      // so that a tick during the encryption keeps the timer going.
      state::KeepWatching(PrgState->OpFiles, path, pwd, pwdLen);
      if (!WatcherEncrypts(path, pwd, pwdLen, Overwrite::ask))
        state::KeepWatching(PrgState->OpFiles, path, pwd, pwdLen, false);
    }
    // Its ".cry" is this watcher's own, and is replaced only once the new
    // one is whole.
    for (const state::TWatchedName& k : back)
      if (!WatcherEncrypts(k.Path, k.Pwd, k.PwdLen, Overwrite::replace))
        state::KeepWatching(PrgState->OpFiles, k.Path, k.Pwd, k.PwdLen, false);
    watching_ = false;
    // A password that expired meanwhile was left for this work to end.
    EndWaitingExpiries();
  }
  if (!state::Watching(PrgState->OpFiles)) NotifyOpenFiles_Timer.SetEnabled(false);
}

std::string OpenFilesWarning() {
  if (!PrgState) return std::string();
  const std::vector<std::string> left = state::PlainFilesLeft(PrgState->OpFiles, PlainFileThere);
  if (PrgState->OpFiles.Count == 0 && left.empty()) return std::string();
  std::string text = OpenFilesText;
  if (!left.empty()) text += "\n";
  for (const std::string& path : left) text += "\n" + path;
  return text;
}

std::string TMainWin::HelpFilePath() const {
  if (HelpFile.empty() || IsAbsolute(HelpFile)) return HelpFile;
  const std::string folder = ProgramFolder();
  return folder.empty() ? std::string() : state::JoinPath(folder, HelpFile);
}

void TMainWin::Contents1Click() {
  const std::string help = HelpFilePath();
  if (help.empty()) return;
  SHELLEXECUTEINFOA record;
  OpenAssociatedApp(help, DirectoryOf(help), "open", record);
  CloseProcess(record.hProcess);
}

void BindOpenFiles(TMainWin& f) {
  f.Open1.on_click([&f] { f.Open1Click(); });
  f.Print1.on_click([&f] { f.Print1Click(); });
  f.Open2.on_click([&f] { f.Open2Click(); });
  f.Print2.on_click([&f] { f.Print2Click(); });
  f.Contents1.on_click([&f] { f.Contents1Click(); });
  f.ToolBar1.on_click(idHelp_Button, [&f] { f.Contents1Click(); });
  // F1 opens the help as Contents does: the file has one road in.
  kel::win::Application::on_help([&f](int) { f.Contents1Click(); });
  f.NotifyOpenFiles_Timer.on_timer([&f] { f.NotifyOpenFiles_TimerTimer(); });
}

}  // namespace kel::keldara
