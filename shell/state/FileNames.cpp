/*
 * Builds paths from a directory and a name, reads the encryption method from the first bytes of a
 * file, and maps method numbers to the names and fallbacks the dialogs use. Reading a method
 * briefly changes the file's attributes to archive only, then puts the old ones back.
 */
#include "shell/state/FileNames.h"

#include "crypto/FilePassword.h"
#include "platform/file/File.h"
#include "shell/state/FileList.h"

namespace kel::state {

std::string JoinPath(const std::string& dir, const std::string& name, JoinRule rule) {
  std::string path = dir;
  // With afterLongerDirs, "C:\" (3 characters) gets no separator and gives "C:\name", while "C:\A"
  // gives "C:\A\name"; with unlessPresent, "" and "D:\" get none.
  const bool separate = rule == JoinRule::afterLongerDirs ? dir.size() > 3 : !dir.empty() && dir.back() != '\\';
  if (separate) path += '\\';
  AppendText(path, name, path);
  return path;
}

void AppendText(std::string& s, const std::string& t, std::string& out) {
  s += t;
  out = s;
}

std::string ReadFileMethod(const std::string& path) {
  std::uint32_t attrs = 0;
  const bool saved = file::GetAttributes(path, &attrs);
  // Attributes are changed only when the old ones could be read, so they can always be put back
  // afterwards.
  if (saved) file::SetAttributes(path, file::attrArchive);
  unsigned char head[4] = {0};
  std::int64_t got = 0;
  {
    file::File f = file::File::OpenRead(path);
    // The braces close the file before the attributes are restored; a negative read count becomes
    // 0, which gives "-".
    if (f.IsOpen()) got = f.Read(head, sizeof head);
  }
  if (saved) file::SetAttributes(path, attrs);
  return MethodText(head, got < 0 ? 0 : static_cast<std::size_t>(got));
}

std::string MethodName(std::int32_t method) {
  switch (method) {
    case emDESLegacyECB:
    case emDESLegacyCBC:
    case emDES: return "DES";
    case emIDEA: return "IDEA";
    case emTripleDES: return "3xDES";
    default: return "";
  }
}

std::int32_t MethodTaking(std::int32_t method, std::int32_t pwdLen) {
  if (KeyLength(method) >= pwdLen) return method;
  // Falls back to IDEA when its key is long enough, otherwise to triple DES even if that key is
  // shorter than pwdLen.
  return KeyLength(emIDEA) >= pwdLen ? emIDEA : emTripleDES;
}

}  // namespace kel::state
