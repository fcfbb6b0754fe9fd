// Test helpers: a private temporary folder per test and whole-file I/O,
// through the OS directly so the helpers do not depend on the code under test.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h maps these names to its own A/W functions; the core's methods
// bear the same names.
#undef EncryptFile
#undef DecryptFile
#else
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace keltest {

#ifdef _WIN32
// Separator used by Join and operator/, so paths built in tests match the platform.
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

using Bytes = std::vector<std::uint8_t>;

inline std::string Join(const std::string& dir, const std::string& name) {
  return dir + kSep + name;
}

// Deletes dir and everything under it, depth first. Failures are ignored, and the caller is not
// told whether anything was left behind.
inline void RemoveTree(const std::string& dir) {
#ifdef _WIN32
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string p = dir + "\\" + name;
      // Clears read-only and other attributes first, because DeleteFileA and RemoveDirectoryA
      // refuse read-only entries.
      SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(p);
      else
        DeleteFileA(p.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
#else
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string p = dir + "/" + name;
      struct stat st;
      // Uses lstat, so a symbolic link to a folder is unlinked rather than followed into the
      // folder it points to.
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(p);
      else
        unlink(p.c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
#endif
}

// Names in a folder, sorted, without "." and "..".
inline std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
#else
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
#endif
  // readdir and FindNextFileA return names in no fixed order; sorting lets tests compare listings
  // directly.
  std::sort(names.begin(), names.end());
  return names;
}

class TempDir {
 public:
  // On failure path_ stays empty, so tests check path() before using it, and the destructor then
  // removes nothing.
  TempDir() {
#ifdef _WIN32
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string b = base;
    if (!b.empty() && b.back() == '\\') b.pop_back();
    // Candidate names start from the tick count mixed with the process id and count upward. The %
    // 100000000 keeps the number at most 8 digits, for example kelt12345678.
    for (unsigned n = GetTickCount() ^ (GetCurrentProcessId() << 12);; ++n) {
      std::string p = b + "\\kelt" + std::to_string(n % 100000000u);
      if (CreateDirectoryA(p.c_str(), nullptr)) {
        path_ = p;
        break;
      }
      // Another process's folder may already hold the name, so the loop tries the next number. Any
      // other error ends the search with no folder.
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
#else
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/kelt.XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder with owner-only access. TMPDIR
    // is used only when it is set and non-empty.
    if (mkdtemp(&tmpl[0])) path_ = tmpl;
#endif
  }
  ~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
  }
  // Copying is refused so that two objects never remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return Join(path_, name); }
  std::vector<std::string> List() const { return ListDir(path_); }

 private:
  std::string path_;
};

inline bool WriteAll(const std::string& path, const Bytes& data) {
  // Truncates any existing file. The result reflects whether opening and writing both succeeded.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

inline bool WriteAll(const std::string& path, const std::string& text) {
  return WriteAll(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty vector, with nothing to tell it apart from an
  // empty file.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool PathExists(const std::string& path) {
#ifdef _WIN32
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return stat(path.c_str(), &st) == 0;
#endif
}

// Deterministic filler so failures are reproducible.
inline Bytes Pattern(std::size_t size, std::uint32_t seed = 1) {
  Bytes b(size);
  // The seed is spread first, so nearby seeds give unrelated streams. The same size and seed
  // always give the same bytes.
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (auto& c : b) {
    x = x * 1103515245u + 12345u;
    // Keeps bits 23 to 30 of the generator state, because the low bits of this recurrence repeat
    // with short periods.
    c = static_cast<std::uint8_t>(x >> 23);
  }
  return b;
}

}  // namespace keltest
