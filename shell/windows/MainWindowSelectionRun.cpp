#include "shell/windows/MainWindowSelectionRun.h"

#include "shell/state/FileList.h"
#include "shell/state/FileNames.h"
#include "shell/windows/Dialogs.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/MainWindowFileLists.h"

namespace kel::keldara {

namespace {

const char* const StopQuestion = "Do you really want to cancel the process?";

}  // namespace

void CollectSelection(state::TQJ_DirCryptor& cryptor, const kel::win::ListView& list) {
  std::vector<std::string> captions;
  std::vector<std::int32_t> selected;
  for (int i = 0, n = list.GetItemCount(); i < n; ++i) {
    captions.push_back(list.GetItemText(i, 0));
    if (list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) selected.push_back(i);
  }
  // The folder the lists show: a prompt or the command line may have made
  // another one current meanwhile.
  cryptor.CollectSelection(captions, selected, MainWin.User_DirectoryListBox.GetDirectory());
}

namespace {

// An expired password is no longer valid, and its text goes with it.
void EndIfExpired(TQJ_Pwd& p) {
  if (!p.Expired) return;
  p.Valid = false;
  p.ClearPassword();
}

// Work under way may still need an expired password: it serves the rest of
// a run. Its expiry then waits for the work's end.
bool g_fileExpiryWaits = false;
bool g_masterExpiryWaits = false;

bool& ExpiryWaits(const TQJ_Pwd& p) { return &p == CurPwd.get() ? g_fileExpiryWaits : g_masterExpiryWaits; }

}  // namespace

void ApplyPwdValidity() {
  if (CurPwd) {
    CurPwd->Valid = CurPwd->Valid && CurPwd->OnePassword;
    EndIfExpired(*CurPwd);
  }
  if (PwdTable) EndIfExpired(PwdTable->Master);
  g_fileExpiryWaits = g_masterExpiryWaits = false;
}

void EndExpiredUnlessWorking(TQJ_Pwd& p) {
  if (MainWin.Working())
    ExpiryWaits(p) = true;
  else
    EndIfExpired(p);
}

void EndWaitingExpiries() {
  if (MainWin.Working()) return;
  if (g_fileExpiryWaits && CurPwd) EndIfExpired(*CurPwd);
  if (g_masterExpiryWaits && PwdTable) EndIfExpired(PwdTable->Master);
  g_fileExpiryWaits = g_masterExpiryWaits = false;
}

void DeselectAllItems(kel::win::ListView& list) { list.SetItemState(-1, 0, LVIS_SELECTED); }

bool DropStoredPassword(const std::string& plainPath, bool done, bool refused, AfterDecryption after) {
  if ((done && after == AfterDecryption::forget) || refused) PwdTable->RemoveEntry(plainPath);
  return refused && !done && !PrgState->Abort;
}

bool TryStoredPassword(const std::string& plainPath, const std::function<bool(bool* refused)>& decrypt,
                       AfterDecryption after) {
  const SavedPassword own(*CurPwd);
  if (!PwdTable->LookupPassword(plainPath, *CurPwd, TQJ_PwdTable::Take::keep)) return true;
  bool refused = false;
  const bool done = decrypt(&refused);
  own.PutBack(*CurPwd);
  return DropStoredPassword(plainPath, done, refused, after);
}

void RecordPassword(const std::string& plainPath, bool save) {
  if (save)
    PwdTable->StorePassword(plainPath, *CurPwd);
  else
    PwdTable->RemoveEntry(plainPath);
}

void TMainWin::EncrFileList() {
  if (!Busy()) ProcessFileList(RunDirection::encrypt);
}

void TMainWin::DecrFileList() {
  if (!Busy()) ProcessFileList(RunDirection::decrypt);
}

void TMainWin::ProcessFileList(RunDirection direction) {
  const bool encrypt = direction == RunDirection::encrypt;
  kel::win::ListView& list = encrypt ? Source_ListView : Crypted_ListView;
  kel::win::Button& cancelAll = encrypt ? Encrypt.CancelAll : Decrypt.CancelAll;
  const bool inDirRun = PrgState->ProcState.Has(state::psDirRun);
  // Between two files nothing is ciphering, yet the run goes on: other work
  // must wait for it as for a file.
  const bool wasRunning = selectionRun_;
  selectionRun_ = true;
  ListPaintingHeld painting(*this);
  cancelAll.Show();
  if (!inDirRun) {
    ToolBar1.EnableButton(idStopProcess_Button, true);
    PrgState->ListsRaised = false;
    CurPwd->OnePerList = false;
    ApplyPwdValidity();
  }
  // A default method that names no method would write files nothing reads;
  // the window shows DES down for it.
  if (encrypt && state::UsableMethod(DefaultMethod) != DefaultMethod) SetDES();
  CollectSelection(*DirCryptor, list);
  if (inDirRun) DeselectAllItems(list);
  const std::vector<std::string> files = DirCryptor->Files;
  const std::string dir = DirCryptor->Dir;
  for (const std::string& c : files) {
    // Before any prompt: a link is never worked on, so no password is asked.
    if (SkipLink(c, encrypt)) continue;
    if (encrypt) {
      const int r = Encrypt.PromptToEncrypt(c);
      if (r == IDCANCEL) continue;
      if (r == IDABORT) {
        if (inDirRun) PrgState->Abort = true;
        break;
      }
      // Read before the file is processed: a nested prompt may change it.
      const bool save = PrgState->SavePwd;
      if (!PrgState->ListsRaised) RaiseLists();
      // Stored only for a file that was encrypted with it.
      if (EncrFile(c)) RecordPassword(state::JoinPath(dir, c), save);
    } else {
      const std::string path = state::JoinPath(dir, state::PlainName(c, ShowCry));
      auto decrypt = [&](bool* refused) {
        if (!PrgState->ListsRaised) RaiseLists();
        const bool done = DecrFile(c, refused);
        if (done && DecryptedFiles) DecryptedFiles->push_back({c, CurPwd->Pwd, CurPwd->PwdLen});
        return done;
      };
      // The password the user gave stays for the files after this one. A
      // file opened in its application goes back under its stored password.
      const AfterDecryption after = DecryptedFiles ? AfterDecryption::reencrypt : AfterDecryption::forget;
      if (TryStoredPassword(path, decrypt, after)) {
        const int r = Decrypt.PromptToDecrypt(c);
        if (r == IDCANCEL) continue;
        if (r == IDABORT) {
          if (inDirRun) PrgState->Abort = true;
          break;
        }
        decrypt(nullptr);
      }
    }
    if (PrgState->Abort) break;
    painting.PaintIfDue();
  }
  if (!inDirRun) {
    PrgState->Abort = false;
    ApplyPwdValidity();
  }
  cancelAll.Hide();
  selectionRun_ = wasRunning;
  if (inDirRun) return;
  if (PrgState->ListsRaised) DropLists();
  ToolBar1.EnableButton(idStopProcess_Button, false);
  if (!CurPwd->Valid) ToolBar1.EnableButton(idPwdExpire_Button, false);
  if (!PwdTable->Master.Valid) ToolBar1.EnableButton(idMasterPwdExpire_Button, false);
}

void TMainWin::Button1Click() {
  if (PrgState->ProcState.Has(state::psEncrypting) || PrgState->ProcState.Has(state::psDecrypting)) {
    if (ShowBox(StopQuestion, ProgramTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
      UpdateStatus(BusyText);
      PrgState->Abort = true;
    }
    return;
  }
  PrgState->Abort = true;
}

}  // namespace kel::keldara
