// Symbolic links for tests, made the way each platform allows: natively with
// symlink(), under Wine with the Unix ln (Wine has no Windows links of its
// own, but a Unix link beside its files is one to it), on Windows with
// CreateSymbolicLinkA; and hard links.
#pragma once
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace keltest {

#ifdef _WIN32
inline bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// Starts a Unix program through Wine's Z: drive in folder dir.
inline bool RunUnixIn(const std::string& dir, std::string cmd) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Wine tells neither the end nor the exit code of a Unix program reliably:
// wait for the name to come or go.
inline bool WaitForName(const std::string& path, bool present) {
  for (int i = 0; i < 200; ++i) {
    if ((GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    Sleep(50);
  }
  return false;
}
#endif

// A link named link in folder dir to target (relative to dir), whose target
// exists when it is made.
inline bool MakeLink(const std::string& dir, const std::string& link, const std::string& target) {
#ifdef _WIN32
  if (UnderWine()) return RunUnixIn(dir, "Z:\\bin\\ln -s " + target + " " + link) && WaitForName(dir + "\\" + link, true);
  using Fn = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
  auto create = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
  return create != nullptr && create((dir + "\\" + link).c_str(), target.c_str(), 2 /* unprivileged */);
#else
  return symlink(target.c_str(), (dir + "/" + link).c_str()) == 0;
#endif
}

// A second name, in full path to, for the file at the full path from: a
// hard link, which shares the file's data (Wine makes it with the Unix
// link(), whose count the file then shows).
inline bool MakeHardLink(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0;
#else
  return link(from.c_str(), to.c_str()) == 0;
#endif
}

// Removes the link itself: under Wine every Win32 call on a link to a file
// reaches its target. The link's target must exist.
inline bool RemoveLink(const std::string& dir, const std::string& link) {
#ifdef _WIN32
  if (UnderWine()) return RunUnixIn(dir, "Z:\\bin\\rm -f " + link) && WaitForName(dir + "\\" + link, false);
  return DeleteFileA((dir + "\\" + link).c_str()) != 0;
#else
  return unlink((dir + "/" + link).c_str()) == 0;
#endif
}

}  // namespace keltest
