// Wine tests reach the Unix side through /bin/sh: Wine starts Unix programs
// as it starts Windows ones, and maps paths both ways.
//
// Wine tells a Windows program neither the end nor the exit code of a Unix
// one, so the script runs under /bin/sh, which writes its exit code to a
// file last; that file showing up is the end. Anything but ASCII goes
// through files: on a command line Wine would turn its ANSI bytes into
// UTF-8 ones.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace keltest {

namespace unixside {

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

}  // namespace unixside

// Runs script under the Unix /bin/sh with args as $1, $2, ... and waits for
// it. True with its exit code in *rc once it ended; false with why when it
// could not be started or did not end in time.
inline bool RunUnixShell(const std::string& script, const std::vector<std::string>& args, int* rc,
                         std::string* why, DWORD timeoutMs = 60000) {
  using namespace unixside;
  if (WineExport<void*>("wine_get_unix_file_name") == nullptr) {
    *why = "not running under Wine: there is no Unix side";
    return false;
  }
  const std::string shell = WindowsPath("/bin/sh");
  if (shell.empty() || GetFileAttributesA(shell.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *why = "/bin/sh is not reachable from Wine";
    return false;
  }
  TempDir work;
  const std::string unixWork = work.path().empty() ? std::string() : UnixPath(work.path());
  if (unixWork.empty()) {
    *why = "no temporary folder with a Unix path";
    return false;
  }
  // $0 is the exit code file.
  const std::string wrapped = "(" + script + "); echo $? >\"$0\"";
  std::string cmd = QuoteArgument(shell) + " -c " + QuoteArgument(wrapped) + " " + QuoteArgument(unixWork + "/rc");
  for (const std::string& a : args) cmd += " " + QuoteArgument(a);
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
  for (const DWORD start = GetTickCount();;) {
    const Bytes b = ReadAll(work / "rc");
    if (!b.empty() && b.back() == '\n') {
      *rc = std::atoi(std::string(b.begin(), b.end() - 1).c_str());
      return true;
    }
    if (GetTickCount() - start > timeoutMs) {
      *why = "the Unix shell did not finish within " + std::to_string(timeoutMs) + " ms";
      return false;
    }
    Sleep(20);
  }
}

}  // namespace keltest
