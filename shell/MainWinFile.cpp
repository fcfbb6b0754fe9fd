// Encrypting and decrypting one file of the processing directory from the
// main window, and the small routines around it.
#include "shell/MainWinFile.h"

#include "crypto/WipeFile.h"
#include "platform/file/File.h"
#include "shell/CryptFile_Unit.h"
#include "shell/FileList_Unit.h"
#include "shell/Keldara.h"
#include "shell/MainWinFileLists.h"
#include "shell/Unit1.h"

namespace kel::keldara {

// Only the first "%s" is replaced. A pattern without one is returned unchanged, so "No memory."
// ignores s. Example: "Deleting %s" with "a.txt" gives "Deleting a.txt".
std::string FormatText(const std::string& pattern, const std::string& s) {
  const std::size_t at = pattern.find("%s");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + s + pattern.substr(at + 2);
}

bool RemoveFile(const std::string& path, bool wipe) {
  bool gone;
  if (wipe) {
    MainWin.UpdateStatus(FormatText("Wiping out the file %s ...", path));
    // The plain delete runs only when the wipe did not return rcOk. After a successful wipe, the
    // short-circuit skips it.
    gone = WipeFile(path) == rcOk || file::Delete(path);
  } else {
    MainWin.UpdateStatus(FormatText("Deleting the file %s ...", path));
    // Resetting to the plain archive attribute clears a read-only flag before the delete.
    file::SetAttributes(path, faArchive);
    gone = file::Delete(path);
  }
  MainWin.UpdateStatus("Idle.");
  return gone;
}

// Any code not listed, rcOk included, gives empty text. ReportCryptError takes empty text as
// nothing to show.
std::string CryptErrorText(std::int32_t code, const std::string& name) {
  const char* pattern = nullptr;
  switch (code) {
    case rcOpenFailed: pattern = "Couldn't open file %s ."; break;
    case rcCreateFailed: pattern = "Couldn't create a new file."; break;
    case rcReadFailed: pattern = "Couldn't read file %s ."; break;
    case rcBadPassword:
      pattern = "Invalid password for the file %s !Press 'All' button to abort processing the file list.";
      break;
    case rcNoMemory: pattern = "No memory."; break;
    case rcNotCrypted: pattern = "Cannot identify file %s as a valid crypted file."; break;
    case rcAborted: pattern = "You have aborted processing %s."; break;
    case rcWriteFailed: pattern = "Processing file %s has been aborted. The disk may be full."; break;
    default: return "";
  }
  return FormatText(pattern, name);
}

void ReportCryptError(std::int32_t code, const std::string& name) {
  const std::string text = CryptErrorText(code, name);
  if (text.empty()) return;
  if (code == rcBadPassword) {
    // Without a program state there is no stop request to set, so the user's answer is dropped.
    if (ShowAllBox(text, ProgramTitle) && PrgState) PrgState->Abort = true;
    return;
  }
  ShowBox(text, ProgramTitle, MB_OK | MB_ICONERROR);
}

void StartProgressTimer() {
  MainWin.Process_Timer.SetEnabled(true);
  // Every start of the timer restarts the tick count at 1.
  MainWin.ProcessTicks = 1;
}

void StopProgressTimer() { MainWin.Process_Timer.SetEnabled(false); }

namespace {

// Which way one file goes, and the texts and lists of that way.
struct Way {
  bool encrypt;
  // Held in ProcState only while the cipher call runs.
  TProcFlag flag;
  const char* existsText;
  const char* workText;
  // Shown when the source cannot be removed after a successful run.
  const char* undeletableText;
};
const Way kEncrypt{true, psEncrypting, "File %s already exist in the list of encrypted files. Overwrite?",
                   "Encrypting file %s ...", "Unable to delete file %s from the list of non encrypted files."};
const Way kDecrypt{false, psDecrypting, "File %s already exist in the list of non encrypted files. Overwrite?",
                   "Decrypting file %s ...", "Unable to delete file %s from the list of encrypted files."};

}  // namespace

// c is the list caption, which carries ".cry" only when ShowCry is set. refused reports only a
// wrong password. Returns true once the cipher succeeded, even if the source then could not be
// removed.
bool TMainWin::CryptOneFile(const std::string& c, bool encrypt, bool* refused) {
  const Way& way = encrypt ? kEncrypt : kDecrypt;
  if (refused) *refused = false;
  const std::string dir = DirCryptor ? DirCryptor->Dir : std::string();
  std::string source, output, outputCaption;
  if (encrypt) {
    source = JoinPath(dir, c);
    output = JoinPath(dir, c + ".cry");
    // Example for encrypting "a.txt": source is dir\a.txt, output is dir\a.txt.cry, and the new
    // caption is "a.txt.cry" with ShowCry, otherwise "a.txt".
    outputCaption = ShowCry ? c + ".cry" : c;
  } else {
    // Decrypting "a.txt.cry" with ShowCry drops the last four characters, giving "a.txt". Without
    // ShowCry the caption is "a.txt" and ".cry" is added only to the source path.
    const std::string p = ShowCry ? c.substr(0, c.size() < 4 ? 0 : c.size() - 4) : c;
    source = JoinPath(dir, ShowCry ? c : c + ".cry");
    output = JoinPath(dir, p);
    outputCaption = p;
  }
  if (!file::Exists(source)) {
    ShowBox(FormatText("File %s not found.", source), ProgramTitle, MB_OK | MB_ICONERROR);
    return false;
  }
  if (file::Exists(output)) {
    // Cancel returns before any state or file has changed.
    if (ShowBox(FormatText(way.existsText, output), ProgramTitle, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
      return false;
    // Remembered so that a successful run removes the old output's list item.
    PrgState->TargetExisted = true;
  } else {
    PrgState->TargetExisted = false;
  }
  // If reading fails, attrs stays archive. The saved value is put on the output only after
  // success.
  std::uint32_t attrs = faArchive;
  file::GetAttributes(source, &attrs);
  file::SetAttributes(source, faArchive);
  UpdateStatus(FormatText(way.workText, c));
  // A default method that names none would write a file nothing reads.
  if (encrypt && DefaultMethod != emIDEA && DefaultMethod != emDES && DefaultMethod != emTripleDES) SetDES();
  PrgState->ProcState.Include(way.flag);
  StartProgressTimer();
  // The timer runs around the call so the progress can be shown while it works.
  const std::int32_t code = encrypt ? CurPwd->EncryptFile(source.c_str(), DefaultMethod)
                                    : CurPwd->DecryptFile(source.c_str());
  StopProgressTimer();
  if (PrgState) PrgState->ProcState.Exclude(way.flag);
  UpdateStatus("Idle.");
  ProgressBar1.SetPos(0);
  ProgressBar2.SetPos(0);
  if (code != rcOk) {
    // Set only for a wrong password, so the caller can tell that case from other failures.
    if (refused) *refused = code == rcBadPassword;
    // Nothing was written: an older output keeps its own attributes.
    ReportCryptError(code, c);
    return false;
  }
  file::SetAttributes(output, attrs);
  if (PrgState->TargetExisted) RemoveListItem(encrypt ? Crypted_ListView : Source_ListView, outputCaption);
  // Encryption wipes the plain source. Decryption only deletes its source, which is the encrypted
  // file.
  const bool removed = RemoveFile(source, encrypt);
  if (!removed) ShowBox(FormatText(way.undeletableText, encrypt ? c : source), ProgramTitle, MB_OK | MB_ICONERROR);
  // The lists are refreshed only when the shown directory is the processing one. !removed tells
  // the update that the source is still there.
  if (User_DirectoryListBox.GetDirectory() == dir) UpdateFLists(c, encrypt ? 0 : 1, !removed);
  return true;
}

// Passes no refused pointer, because only decryption reports a refusal.
bool TMainWin::EncrFile(const std::string& caption) { return CryptOneFile(caption, true); }
bool TMainWin::DecrFile(const std::string& caption, bool* refused) { return CryptOneFile(caption, false, refused); }

}  // namespace kel::keldara
