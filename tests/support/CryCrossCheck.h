// Wine tests check the ".cry" files the Windows build writes with the
// native libgcrypt reader (cry_gcrypt_read): libgcrypt exists only on the
// Unix side, reached through RunUnixShell. The password goes through a
// file: on a command line Wine would turn its ANSI bytes into UTF-8 ones,
// and the key is made from the bytes.
#pragma once
#include <windows.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/UnixShell.h"

#ifndef KEL_GCRYPT_READER
#error "KEL_GCRYPT_READER: the path of the native cry_gcrypt_read (kel_use_gcrypt_reader in CMake)"
#endif

namespace keltest {

namespace crosscheck {

using unixside::Narrow;
using unixside::QuoteArgument;
using unixside::UnixPath;
using unixside::WindowsPath;
using unixside::Widen;
using unixside::WineExport;

inline std::string Text(const std::string& path) {
  const Bytes b = ReadAll(path);
  std::string s(b.begin(), b.end());
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace crosscheck

// Decrypts windowsPathOfCry with the native libgcrypt reader. True with the
// plain bytes when every check of the reader holds; otherwise false with
// why (the reader missing included: a test using this must then fail).
inline bool ReadWithGcrypt(const std::string& windowsPathOfCry, const std::string& password,
                           std::string* plain, std::string* why, DWORD timeoutMs = 60000) {
  using namespace crosscheck;
  const std::string reader = KEL_GCRYPT_READER;
  if (WineExport<void*>("wine_get_unix_file_name") == nullptr) {
    *why = "not running under Wine: the libgcrypt reader is a Unix program";
    return false;
  }
  const std::string readerWin = WindowsPath(reader);
  if (readerWin.empty() || GetFileAttributesA(readerWin.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *why = "the libgcrypt reader " + reader + " is missing: build the native configuration first";
    return false;
  }
  if (password.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
    *why = "a password with a line break or a zero byte cannot be passed to the reader";
    return false;
  }
  TempDir work;
  if (work.path().empty()) {
    *why = "no temporary folder";
    return false;
  }
  if (!WriteAll(work / "password", password + "\n")) {
    *why = "cannot write " + (work / "password");
    return false;
  }
  const std::string cry = UnixPath(windowsPathOfCry);
  const std::string dir = UnixPath(work.path());
  if (cry.empty() || dir.empty()) {
    *why = "Wine gives no Unix path for " + (cry.empty() ? windowsPathOfCry : work.path());
    return false;
  }
  // $1 reader, $2 the .cry file, $3 password file, $4 out, $5 stderr.
  const std::string script = "IFS= read -r pw <\"$3\"; \"$1\" \"$2\" \"$pw\" \"$4\" 2>\"$5\"";
  int rc = 0;
  std::string failed;
  if (!RunUnixShell(script, {reader, cry, dir + "/password", dir + "/out", dir + "/err"}, &rc, &failed, timeoutMs)) {
    *why = "the libgcrypt reader: " + failed;
    return false;
  }
  if (rc != 0) {
    const std::string err = Text(work / "err");
    *why = err.empty() ? "the libgcrypt reader ended with exit code " + std::to_string(rc) : err;
    return false;
  }
  if (!PathExists(work / "out")) {
    *why = "the libgcrypt reader ended well but wrote nothing";
    return false;
  }
  const Bytes out = ReadAll(work / "out");
  plain->assign(out.begin(), out.end());
  return true;
}

}  // namespace keltest
