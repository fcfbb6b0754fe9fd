/*
 * Implements the locker tests' file helpers and recording UI. TempDir makes a newly named folder
 * when built and removes it with RemoveTree when destroyed; ReadBytes and WriteBytes move whole
 * files; RecordingUi logs each box as one event line and answers it from a queue.
 */
#include "LockerTestSupport.h"

#include <atomic>

namespace kel::ornaby::test {

namespace {
std::string TempBase() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  return base;
}
}  // namespace

TempDir::TempDir() : TempDir(TempBase()) {}

TempDir::TempDir(const std::string& base) {
  static std::atomic<int> counter{0};
  for (;;) {
    // The name joins the process id, a counter shared by every TempDir in the process, and the
    // tick count. The loop retries with the next counter until CreateDirectoryA succeeds, so an
    // existing folder is never taken. base is joined with no separator, so it needs the trailing
    // backslash that GetTempPathA gives.
    path_ = std::string(base) + "ornaby-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(counter++) + "-" + std::to_string(GetTickCount());
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
  }
}

TempDir::~TempDir() {
  // Leave the folder first: a current directory cannot be removed.
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  // rfind at 0 is a prefix test, so a current directory inside a subfolder of path_ also counts.
  if (CurrentDir().rfind(path_, 0) == 0) SetCurrentDirectoryA(base);
  RemoveTree(path_);
}

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      std::string full = path + "\\" + n;
      // Attributes are cleared first so read-only entries can be deleted. Failures are ignored,
      // leaving whatever could not be removed.
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileA(full.c_str());
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  RemoveDirectoryA(path.c_str());
}

bool WriteBytes(const std::string& path, const Bytes& data) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // Empty data skips WriteFile. ok needs every byte written, and a failed close also gives false.
  bool ok = data.empty() || (WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) &&
                             put == data.size());
  return CloseHandle(h) && ok;
}

Bytes ReadBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  Bytes data(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!data.empty()) ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
  // Trimmed to the bytes actually read, so a failed or short read returns fewer bytes.
  data.resize(got);
  CloseHandle(h);
  return data;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Bytes 0..255 come first, so any n of 256 or more holds every byte value. Later bytes take
    // the high bits of the running state, and seed changes only those.
    b[i] = static_cast<std::uint8_t>(i < 256 ? i : x >> 16);
  }
  return b;
}

std::string CurrentDir() {
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  return std::string(buf, n);
}

int RecordingUi::Box(const std::string& text, const std::string& caption, UINT type) {
  boxes.push_back({text, caption, type});
  events.push_back("box " + caption + "|" + text + "|" + std::to_string(type));
  // With no queued answer the box returns IDOK; otherwise the oldest answer is used and removed.
  if (answers.empty()) return IDOK;
  int a = answers.front();
  answers.pop_front();
  return a;
}

}  // namespace kel::ornaby::test
