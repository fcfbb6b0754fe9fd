// diskloop FOLDER: the disk work of encrypting every file of a folder, and
// nothing else, timed: the yardstick the folder benchmark holds Keldara's
// runs against. For each file (not ".cry", not a folder): read it whole,
// write name.cry of its size under a temporary name, flush it, rename it,
// overwrite the plain file, flush it, delete it. Prints one line:
//   files N seconds S
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool EndsWithCry(const std::string& name) {
  return name.size() >= 4 && lstrcmpiA(name.c_str() + name.size() - 4, ".cry") == 0;
}

bool WriteAll(HANDLE h, const std::vector<char>& data) {
  DWORD done = 0;
  return data.empty() || (WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &done, nullptr) &&
                          done == data.size());
}

bool OneFile(const std::string& path) {
  HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(in, &size);
  std::vector<char> data(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  const bool read = data.empty() || (ReadFile(in, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) &&
                                     got == data.size());
  CloseHandle(in);
  if (!read) return false;

  const std::string out = path + ".cry", temp = out + ".~kd0.tmp";
  HANDLE o = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (o == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(o, data) && FlushFileBuffers(o);
  CloseHandle(o);
  if (!ok || !MoveFileExA(temp.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;

  HANDLE w = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (w == INVALID_HANDLE_VALUE) return false;
  for (char& c : data) c = static_cast<char>(0x5a);
  ok = WriteAll(w, data) && FlushFileBuffers(w);
  CloseHandle(w);
  return ok && DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: diskloop FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !EndsWithCry(fd.cFileName)) names.push_back(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  for (const std::string& n : names) {
    if (!OneFile(dir + "\\" + n)) {
      std::fprintf(stderr, "diskloop: %s\\%s failed (error %lu)\n", dir.c_str(), n.c_str(), GetLastError());
      return 1;
    }
  }
  QueryPerformanceCounter(&end);
  std::printf("files %u seconds %.3f\n", static_cast<unsigned>(names.size()),
              static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart));
  return 0;
}
