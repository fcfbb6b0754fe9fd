// Wine tests check the ".cry" files the Windows build writes with the
// native libgcrypt reader (cry_gcrypt_read): libgcrypt exists only on the
// Unix side, and Wine starts Unix programs as it starts Windows ones.
//
// Wine tells a Windows program neither the end nor the exit code of a Unix
// one, so the reader runs under /bin/sh, which writes its exit code to a
// file last; that file showing up is the end. The password goes through a
// file as well: on a command line Wine would turn its ANSI bytes into
// UTF-8 ones, and the key is made from the bytes.
#pragma once
#include <windows.h>

#include <string>

#include "platform/TempDir.h"

#ifndef KEL_GCRYPT_READER
#error "KEL_GCRYPT_READER: the path of the native cry_gcrypt_read (kel_use_gcrypt_reader in CMake)"
#endif

namespace keltest {

namespace crosscheck {

// Quoted so that the command-line split gives back exactly s.
inline std::string QuoteArgument(const std::string& s) {
  std::string q = "\"";
  std::size_t slashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    q += c;
  }
  q.append(2 * slashes, '\\');
  return q + "\"";
}

inline std::wstring Widen(const std::string& s, UINT codePage) {
  const int n = MultiByteToWideChar(codePage, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, s.c_str(), -1, &w[0], n);
  w.resize(static_cast<std::size_t>(n - 1));
  return w;
}

inline std::string Narrow(const std::wstring& w, UINT codePage) {
  const int n = WideCharToMultiByte(codePage, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

template <typename Fn>
Fn WineExport(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// The Unix path of a Windows one, in the ANSI code page (as a command line
// of CreateProcessA wants it); empty when Wine cannot tell.
inline std::string UnixPath(const std::string& windowsPath) {
  using Fn = char*(CDECL*)(LPCWSTR);
  const Fn toUnix = WineExport<Fn>("wine_get_unix_file_name");
  if (toUnix == nullptr) return std::string();
  char* p = toUnix(Widen(windowsPath, CP_ACP).c_str());
  if (p == nullptr) return std::string();
  const std::string unixPath = Narrow(Widen(p, CP_UTF8), CP_ACP);
  HeapFree(GetProcessHeap(), 0, p);
  return unixPath;
}

// The Windows path of a Unix one; empty when Wine cannot tell.
inline std::string WindowsPath(const std::string& unixPath) {
  using Fn = WCHAR*(CDECL*)(LPCSTR);
  const Fn toDos = WineExport<Fn>("wine_get_dos_file_name");
  if (toDos == nullptr) return std::string();
  WCHAR* p = toDos(unixPath.c_str());
  if (p == nullptr) return std::string();
  const std::string windowsPath = Narrow(p, CP_ACP);
  HeapFree(GetProcessHeap(), 0, p);
  return windowsPath;
}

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
  const std::string shell = WindowsPath("/bin/sh");
  if (shell.empty() || GetFileAttributesA(shell.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *why = "/bin/sh is not reachable from Wine";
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
  // $1 reader, $2 the .cry file, $3 password file, $4 out, $5 stderr, $6 exit code.
  const std::string script =
      "IFS= read -r pw <\"$3\"; \"$1\" \"$2\" \"$pw\" \"$4\" 2>\"$5\"; echo $? >\"$6\"";
  std::string cmd = QuoteArgument(shell) + " -c " + QuoteArgument(script) + " sh";
  for (const std::string& a : {reader, cry, dir + "/password", dir + "/out", dir + "/err", dir + "/rc"})
    cmd += " " + QuoteArgument(a);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    *why = "cannot start " + shell + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  // echo writes its line at once: a line ending in a newline is complete.
  const std::string rcFile = work / "rc";
  std::string rc;
  for (const DWORD start = GetTickCount();;) {
    const Bytes b = ReadAll(rcFile);
    if (!b.empty() && b.back() == '\n') {
      rc = std::string(b.begin(), b.end() - 1);
      break;
    }
    if (GetTickCount() - start > timeoutMs) {
      *why = "the libgcrypt reader did not finish within " + std::to_string(timeoutMs) + " ms";
      return false;
    }
    Sleep(20);
  }
  if (rc != "0") {
    const std::string err = Text(work / "err");
    *why = err.empty() ? "the libgcrypt reader ended with exit code " + rc : err;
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
