// Encrypting and decrypting one file of the processing directory from the
// main window, and the small routines around it.
#include "shell/windows/OneFileSteps.h"

#include "crypto/TempFile.h"
#include "crypto/WipeFile.h"
#include "platform/file/File.h"
#include "shell/state/FileNames.h"
#include "shell/state/FileList.h"
#include "shell/state/OpenFiles.h"
#include "shell/windows/Keldara.h"
#include "shell/windows/MainWindowFileLists.h"
#include "shell/windows/MainWindow.h"
#include "shell/windows/OwnFiles.h"

namespace kel::keldara {

std::string FormatText(const std::string& pattern, const std::string& s) {
  const std::size_t at = pattern.find("%s");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + s + pattern.substr(at + 2);
}

namespace {
// A wipe of this many bytes outlasts a paint of the lists many times over.
constexpr std::int64_t kPaintedWipeSize = std::int64_t{1} << 20;
}  // namespace

bool RemoveFile(const std::string& path, bool wipe, std::string* left, const file::FileStamp* readAs,
                bool* changed) {
  if (changed) *changed = false;
  std::string at = path;
  bool gone;
  // What the user is told once the file is gone, and how.
  const char* told = nullptr;
  UINT icon = MB_ICONWARNING;
  if (wipe && file::LinkCount(path) > 1) {
    // Its other names show the same data, which an overwrite would destroy
    // for them too: only this name goes, their attributes left as they are.
    MainWin.UpdateStatus(FormatText("Deleting the file %s ...", path));
    gone = file::DeleteName(path);
    told = "The file %s has other names. Only this name was deleted; its contents stay under the other names.";
    icon = MB_ICONINFORMATION;
  } else if (wipe) {
    // The wipe serves no message: a long one has its text painted first.
    // Those of small files may merge with the texts around them.
    file::FileStamp size;
    if (readAs != nullptr)
      size = *readAs;
    else
      file::StampOf(path, &size);
    const std::string text = FormatText("Wiping out the file %s ...", path);
    if (size.size >= kPaintedWipeSize)
      MainWin.ShowStatusNow(text);
    else
      MainWin.UpdateStatus(text);
    // A wipe that failed halfway has given the file a throw-away name: the
    // plain delete goes there, or the plain bytes would stay under it.
    bool other = false;
    const bool wiped = WipeFile(path, &at, readAs, &other) == rcOk;
    if (other) {
      // Saved anew by another program since it was read: a delete would
      // take the user's new version.
      if (changed) *changed = true;
      MainWin.UpdateStatus("Idle.");
      ShowBox(FormatText("The file %s was changed while it was encrypted, and was left as it is. Its encrypted "
                         "file holds the version read before the change.",
                         path),
              ProgramTitle, MB_OK | MB_ICONWARNING);
      if (left) *left = at;
      return false;
    }
    // A link holds no data of its own: the wipe refuses it, and its delete
    // loses nothing.
    const bool link = !wiped && file::IsLink(path);
    gone = wiped || file::Delete(at);
    // Deleted here, the throw-away name has nothing left for the next start.
    if (!wiped && gone && kel::ProgramScratchRecord()) kel::ProgramScratchRecord()->Remove({at});
    // Never passed off as wiped: its bytes may still be on the disk.
    if (!wiped && !link)
      told = "The file %s could not be wiped. It was deleted, but its contents may still be on the disk.";
  } else {
    MainWin.UpdateStatus(FormatText("Deleting the file %s ...", path));
    file::SetAttributes(path, file::attrArchive);
    gone = file::Delete(path);
  }
  MainWin.UpdateStatus("Idle.");
  if (gone && told) ShowBox(FormatText(told, path), ProgramTitle, MB_OK | icon);
  if (left) *left = gone ? std::string() : at;
  return gone;
}

void ReportUndeleted(const std::string& text, const std::string& path, const std::string& left) {
  std::string shown = text;
  if (!left.empty() && left != path) shown += FormatText(" Its contents were left in the file %s .", left);
  ShowBox(shown, ProgramTitle, MB_OK | MB_ICONERROR);
}

std::string CryptErrorText(std::int32_t code, const std::string& name) {
  const char* pattern = nullptr;
  switch (code) {
    case rcOpenFailed: pattern = "Couldn't open file %s ."; break;
    case rcTooLarge: pattern = "The file %s is too large for an encrypted file."; break;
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
    if (ShowAllBox(text, ProgramTitle) && PrgState) PrgState->Abort = true;
    return;
  }
  ShowBox(text, ProgramTitle, MB_OK | MB_ICONERROR);
}

void StartProgressTimer() {
  MainWin.Process_Timer.SetEnabled(true);
  MainWin.ProcessTicks = 1;
}

void StopProgressTimer() { MainWin.Process_Timer.SetEnabled(false); }

namespace {

// Which way one file goes, and the texts and lists of that way.
struct Way {
  bool encrypt;
  state::TProcFlag flag;
  const char* existsText;
  const char* workText;
  const char* undeletableText;
};
const Way kEncrypt{true, state::psEncrypting, "File %s already exist in the list of encrypted files. Overwrite?",
                   "Encrypting file %s ...", "Unable to delete file %s from the list of non encrypted files."};
const Way kDecrypt{false, state::psDecrypting, "File %s already exist in the list of non encrypted files. Overwrite?",
                   "Decrypting file %s ...", "Unable to delete file %s from the list of encrypted files."};

// The file a caption of the plain (encrypt) or the encrypted list stands for.
std::string SourcePath(const std::string& dir, const std::string& c, bool encrypt) {
  const state::TFileList kind = encrypt ? state::TFileList::Plain : state::TFileList::Crypted;
  return state::JoinPath(dir, state::CaptionPath(c, kind, ShowCry));
}

}  // namespace

bool TMainWin::SkipLink(const std::string& c, bool encrypt) {
  const std::string source = SourcePath(DirCryptor ? DirCryptor->Dir : std::string(), c, encrypt);
  const char* text = nullptr;
  std::int32_t* count = &LinksSkipped;
  std::int32_t names = -1;
  if (file::IsLink(source)) {
    text = "The file %s is a link and was skipped.";
  } else if (encrypt && (names = file::LinkCount(source)) > 1) {
    // The wipe after the encryption would take the data from its other
    // names too. A ".cry" of several names loses only one when decrypted.
    text = "The file %s has other names (hard links) and was skipped.";
  } else if (encrypt && IsPasswordDatabase(source, names)) {
    // Encrypted under a file password, it would keep its stored passwords
    // from the master password that is to open it.
    text = "The file %s is Keldara's password database and was skipped.";
    count = &OwnSkipped;
  }
  if (text == nullptr) return false;
  ++*count;
  ShowBox(FormatText(text, source), ProgramTitle, MB_OK | MB_ICONINFORMATION);
  return true;
}

bool TMainWin::CryptOneFile(const std::string& c, bool encrypt, bool* refused, Overwrite overwrite) {
  const Way& way = encrypt ? kEncrypt : kDecrypt;
  if (refused) *refused = false;
  const std::string dir = DirCryptor ? DirCryptor->Dir : std::string();
  const std::string source = SourcePath(dir, c, encrypt);
  std::string output, outputCaption;
  if (encrypt) {
    output = state::JoinPath(dir, c + ".cry");
    outputCaption = ShowCry ? c + ".cry" : c;
  } else {
    const std::string p = state::PlainName(c, ShowCry);
    output = state::JoinPath(dir, p);
    outputCaption = p;
  }
  // What a link leads to lies outside the folder the user works in.
  if (SkipLink(c, encrypt)) return false;
  if (!file::Exists(source)) {
    ShowBox(FormatText("File %s not found.", source), ProgramTitle, MB_OK | MB_ICONERROR);
    return false;
  }
  // One look at the output's name, which also tells the output's own
  // throw-away name: after a question it is looked at afresh.
  const BesideLook look = LookBeside(output);
  // What the output may replace: the file the question is about, as it was
  // when asked; any other file found at the name at the end is asked about
  // then.
  OutputTarget target = OutputTargetAt(output, &look);
  const auto askOverwrite = [&way](const std::string& name) {
    return ShowBox(FormatText(way.existsText, name), ProgramTitle, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
  };
  if (!look.TargetFree) {
    if (overwrite == Overwrite::ask && !askOverwrite(output)) return false;
    PrgState->TargetExisted = true;
  } else {
    PrgState->TargetExisted = false;
  }
  target.ReplaceOther = [&askOverwrite](const std::string& name) {
    if (!askOverwrite(name)) return false;
    // Its entry, if the list shows one, goes with it.
    PrgState->TargetExisted = true;
    return true;
  };
  const BesideLook* fresh = PrgState->TargetExisted ? nullptr : &look;
  std::uint32_t attrs = file::attrArchive;
  file::GetAttributes(source, &attrs);
  file::SetAttributes(source, file::attrArchive);
  UpdateStatus(FormatText(way.workText, c));
  // A default method that names none would write a file nothing reads.
  if (encrypt && state::UsableMethod(DefaultMethod) != DefaultMethod) SetDES();
  PrgState->ProcState.Include(way.flag);
  StartProgressTimer();
  bool keyMatched = false;
  // The prompts see to a password that fits the method; one the watcher
  // takes from the file's slot gives the method way instead of being cut.
  const std::int32_t method = state::MethodTaking(DefaultMethod, CurPwd->PwdLen);
  file::FileStamp readAs;
  const std::int32_t code = encrypt ? CurPwd->EncryptFile(source.c_str(), method, fresh, &target, &readAs)
                                    : CurPwd->DecryptFile(source.c_str(), &keyMatched, fresh, &target);
  StopProgressTimer();
  if (PrgState) PrgState->ProcState.Exclude(way.flag);
  UpdateStatus("Idle.");
  ProgressBar1.SetPos(0);
  ProgressBar2.SetPos(0);
  if (code != rcOk) {
    // The source stays as it was, its attributes included.
    file::SetAttributes(source, attrs);
    // Past the key check the password was right and the file is damaged:
    // said as such, and no other password is asked for.
    const bool damaged = code == rcBadPassword && keyMatched;
    if (refused) *refused = code == rcBadPassword && !damaged;
    // Nothing was written: an older output keeps its own attributes.
    ReportCryptError(damaged ? rcNotCrypted : code, c);
    return false;
  }
  file::SetAttributes(output, attrs);
  // Made by Keldara on purpose: no longer a file to encrypt behind the
  // user's back. Encrypted anew, a watched name keeps the new password.
  if (encrypt)
    state::ChangeWatchedPassword(PrgState->OpFiles, source, CurPwd->Pwd, CurPwd->PwdLen);
  else
    state::StopWatching(PrgState->OpFiles, output);
  // Only the lists of this folder change: the directory box may have moved
  // while the file was worked on.
  if (PrgState->TargetExisted && User_DirectoryListBox.GetDirectory() == dir)
    RemoveListItem(encrypt ? Crypted_ListView : Source_ListView, outputCaption);
  std::string left;
  bool changed = false;
  const bool removed = RemoveFile(source, encrypt, &left, encrypt ? &readAs : nullptr, &changed);
  if (!removed && !changed) ReportUndeleted(FormatText(way.undeletableText, encrypt ? c : source), source, left);
  // The entry stays only while the file is there under its name.
  if (User_DirectoryListBox.GetDirectory() == dir) UpdateFLists(c, encrypt ? RunDirection::encrypt : RunDirection::decrypt, left == source);
  return true;
}

bool TMainWin::EncrFile(const std::string& caption) { return CryptOneFile(caption, true); }
bool TMainWin::DecrFile(const std::string& caption, bool* refused) { return CryptOneFile(caption, false, refused); }

}  // namespace kel::keldara
