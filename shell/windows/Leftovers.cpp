#include "shell/windows/Leftovers.h"

#include <windows.h>
#include <shlobj.h>

#include "shell/windows/Keldara.h"

namespace kel::keldara {

std::string ScratchFolder;

namespace {

kel::TQJ_ScratchRecord g_record;
std::string g_folder;  // of g_record

// The machine's own application data: the record names files of this
// machine's disks, and is of no use on another one a profile roams to.
std::string RecordFolder() {
  if (!ScratchFolder.empty()) return ScratchFolder;
  char data[MAX_PATH] = {0};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, data)))
    return std::string();
  return std::string(data) + "\\Keldara";
}

std::string Line(const kel::ScratchLeftover& l) {
  const kel::ScratchEntry& e = l.Entry;
  if (e.Kind == kel::ScratchKind::opened) return e.Path + " was left decrypted for its application. Encrypt it again.";
  std::string what;
  switch (e.Kind) {
    case kel::ScratchKind::plainPart: what = " (part of the decrypted file " + e.Of + ")"; break;
    case kel::ScratchKind::wipeRest: what = " (the rest of " + e.Of + ", which was being wiped)"; break;
    case kel::ScratchKind::cipherPart: what = " (part of the encrypted file " + e.Of + ")"; break;
    case kel::ScratchKind::opened: break;
  }
  if (!l.Removed) return e.Path + what + " could not be removed. Keldara tries again at its next start.";
  return e.Path + what + (e.Kind == kel::ScratchKind::cipherPart ? " was deleted." : " was wiped.");
}

}  // namespace

void OpenScratchRecord() {
  const std::string folder = RecordFolder();
  if (folder.empty()) return;
  CreateDirectoryA(folder.c_str(), nullptr);
  // Without a record the work goes on as before; only a crash's leftovers
  // would wait for a start that has one.
  if (!g_record.Open(folder)) return;
  kel::UseScratchRecord(&g_record);
  g_folder = folder;
}

std::string ScratchRecordFolder() { return g_folder; }

void CloseScratchRecord() {
  if (kel::ProgramScratchRecord() == &g_record) kel::UseScratchRecord(nullptr);
  g_record.Close();
  g_folder.clear();
}

std::string LeftoverText(const std::vector<kel::ScratchLeftover>& done) {
  if (done.empty()) return std::string();
  std::string text = "Keldara was ended before its work was finished. What that work had left behind:";
  for (const kel::ScratchLeftover& l : done) text += "\n" + Line(l);
  return text;
}

void FinishLeftoverWork() {
  if (!g_record.IsOpen()) return;
  const std::string text = LeftoverText(g_record.FinishLeftovers());
  if (!text.empty()) ShowBox(text, ProgramTitle, MB_OK | MB_ICONINFORMATION);
}

}  // namespace kel::keldara
