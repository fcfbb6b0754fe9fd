// Folder runs: the directory box moves from folder to folder, depth first,
// and in each one every item of the direction's list goes through the selection
// run.
#include "shell/windows/MainWindowFolderRun.h"

#include <set>
#include <vector>

#include "platform/win/Application.h"
#include "shell/state/FileNames.h"
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/OneFileSteps.h"
#include "shell/windows/MainWindowSelectionRun.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowFileLists.h"
#include "shell/windows/OwnFiles.h"

namespace kel::keldara {

namespace {

const char* const SearchText = "Processing search for files...";
const char* const RecurseQuestion = "Recurse subdirectories?";
const char* const VisitedText = "The folder %s was skipped: the run has been in it already.";
const char* const FolderLinkText = "The folder %s is a link and was skipped.";
const char* const OwnFolderText = "The folder %s is Keldara's own and was skipped.";

// "Idle.", and what the run skipped: links, and Keldara's own files.
std::string EndOfRunText(std::int32_t links, std::int32_t own) {
  std::string text = "Idle.";
  if (links == 1) text += " 1 link was skipped.";
  if (links > 1) text += " " + std::to_string(links) + " links were skipped.";
  if (own == 1) text += " 1 item of Keldara's own was skipped.";
  if (own > 1) text += " " + std::to_string(own) + " items of Keldara's own were skipped.";
  return text;
}

// The folders the run has entered: a link that leads back to one of them,
// or to one already done, is not followed again.
std::set<FileIdentity> g_visited;

void ServeMessages() { kel::win::Application().ProcessMessages(); }

// The error box of a folder that cannot be entered; the run ends after it.
void ReportFolderError(const std::string& path, DWORD code) {
  char buf[512] = {0};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                                 sizeof buf, nullptr);
  std::string why(buf, n);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
  if (why.empty()) why = "I/O error " + std::to_string(code) + ".";
  ShowBox("Cannot enter the folder " + path + ". " + why, ProgramTitle, MB_OK | MB_ICONERROR);
  if (PrgState) PrgState->Abort = true;
}

enum class Entered { yes, skipped, failed };

// Makes the subfolder at path the directory box's directory, unless it is a
// link or a folder the run has been in.
Entered EnterFolder(TMainWin& w, const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    ReportFolderError(path, GetLastError());
    return Entered::failed;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Entered::skipped;
  // What a link leads to lies outside the folder the run was started on:
  // said, and counted with the links to files.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    ++w.LinksSkipped;
    ShowBox(FormatText(FolderLinkText, path), ProgramTitle, MB_OK | MB_ICONINFORMATION);
    return Entered::skipped;
  }
  // The running program, its companions and its record are never
  // encrypted.
  if (IsOwnFolder(path)) {
    ++w.OwnSkipped;
    ShowBox(FormatText(OwnFolderText, path), ProgramTitle, MB_OK | MB_ICONINFORMATION);
    return Entered::skipped;
  }
  FileIdentity id;
  if (!IdentifyFile(path, &id)) {
    ReportFolderError(path, GetLastError());
    return Entered::failed;
  }
  if (!g_visited.insert(id).second) {
    // Reached again by another way; said, so that the user does not take
    // its files for done.
    ShowBox(FormatText(VisitedText, path), ProgramTitle, MB_OK | MB_ICONINFORMATION);
    return Entered::skipped;
  }
  if (!w.User_DirectoryListBox.SetDirectory(path)) {
    ReportFolderError(path, GetLastError());
    return Entered::failed;
  }
  return Entered::yes;
}

}  // namespace

void SelectAllItems(kel::win::ListView& list) {
  for (int i = 0, n = list.GetItemCount(); i < n; ++i) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

std::string StripBrackets(const std::string& entry) {
  return entry.size() < 2 ? std::string() : entry.substr(1, entry.size() - 2);
}

void TMainWin::EncriptAll1Click() { DoForAll(RunDirection::encrypt); }
void TMainWin::Decriptall1Click() { DoForAll(RunDirection::decrypt); }

void TMainWin::DoForAll(RunDirection direction) {
  if (Busy()) return;
  const int answer = ShowBox(RecurseQuestion, ProgramTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer != IDYES && answer != IDNO) return;
  const bool recurse = answer == IDYES;
  kel::win::Button& cancelAll = direction == RunDirection::encrypt ? Encrypt.CancelAll : Decrypt.CancelAll;
  PrgState->ProcState.Include(state::psDirRun);
  CurPwd->OnePerList = false;
  ApplyPwdValidity();
  cancelAll.Show();
  UpdateStatus(SearchText);
  LinksSkipped = 0;
  OwnSkipped = 0;
  g_visited.clear();
  // The run starts in the highlighted folder, even when another is open.
  std::string start = User_DirectoryListBox.SelectedPath();
  if (start.empty()) start = User_DirectoryListBox.GetDirectory();
  const bool entered = User_DirectoryListBox.SetDirectory(start);
  if (!entered) ReportFolderError(start, GetLastError());
  User_DirectoryListBox.Enable(false);
  DriveComboBox1.Enable(false);
  ToolBar1.EnableButton(idStopProcess_Button, true);
  const bool own = entered && IsOwnFolder(User_DirectoryListBox.GetDirectory());
  if (own) {
    ++OwnSkipped;
    ShowBox(FormatText(OwnFolderText, User_DirectoryListBox.GetDirectory()), ProgramTitle,
            MB_OK | MB_ICONINFORMATION);
  }
  if (entered && !own) {
    FileIdentity id;
    if (IdentifyFile(User_DirectoryListBox.GetDirectory(), &id)) g_visited.insert(id);
    const ListPaintingHeld painting(*this);
    ProcessDirectory(direction, recurse);
  }
  g_visited.clear();
  ApplyPwdValidity();
  PrgState->Abort = false;
  PrgState->ProcState.Exclude(state::psDirRun);
  cancelAll.Hide();
  UpdateStatus(EndOfRunText(LinksSkipped, OwnSkipped));
  DriveComboBox1.Enable(true);
  User_DirectoryListBox.Enable(true);
  if (PrgState->ListsRaised) DropLists();
  ToolBar1.EnableButton(idStopProcess_Button, false);
  if (!CurPwd->Valid) ToolBar1.EnableButton(idPwdExpire_Button, false);
  if (!PwdTable->Master.Valid) ToolBar1.EnableButton(idMasterPwdExpire_Button, false);
  // With a shared password the lists of the run carried captions only.
  if (CurPwd->OnePerList || CurPwd->OnePassword) {
    FileShow_FileListBox.Reload();
    ReadFLists();
  }
}

void TMainWin::ProcessDirectory(RunDirection direction, bool recurse) {
  if (PrgState->Abort) return;
  SelectAllItems(direction == RunDirection::encrypt ? Source_ListView : Crypted_ListView);
  ProcessFileList(direction);
  if (!recurse) return;
  DirShow_FileListBox.SetDirectory(User_DirectoryListBox.GetDirectory());
  // Taken once: the folder's entries change while the run works in it.
  std::vector<std::string> entries;
  for (int i = 0, n = DirShow_FileListBox.GetCount(); i < n; ++i) entries.push_back(DirShow_FileListBox.GetString(i));
  for (const std::string& entry : entries) {
    if (entry == "[.]" || entry == "[..]") continue;
    const std::string saved = User_DirectoryListBox.GetDirectory();
    ServeMessages();
    // A stop served just now: no further folder is entered.
    if (PrgState->Abort) return;
    const Entered e = EnterFolder(*this, state::JoinPath(saved, StripBrackets(entry)));
    if (e == Entered::failed) return;
    if (e == Entered::skipped) continue;
    ServeMessages();
    ProcessDirectory(direction, recurse);
    ServeMessages();
    if (!User_DirectoryListBox.SetDirectory(saved)) {
      ReportFolderError(saved, GetLastError());
      return;
    }
    ServeMessages();
    DirShow_FileListBox.SetDirectory(saved);
    ServeMessages();
    if (PrgState->Abort) return;
    UpdateStatus(SearchText);
  }
}

}  // namespace kel::keldara
