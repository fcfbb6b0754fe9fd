// A stand-in for the application the shell associates with a document
// type in the open-and-print tests. "handler FILE" announces itself in the
// signal folder (KEL_HANDLER_DIR), waits until the test drops a "go" file
// there, appends that file's text to FILE and exits; "handler /p FILE"
// records the printing and exits at once. "handler /hand FILE" is a
// launcher that hands FILE to another process and exits at once: that
// process ("handler /hold FILE") opens FILE, sharing it with everyone,
// announces itself in "held-NAME" (its process id), waits for "go-NAME",
// appends that file's text through its handle and closes it.
// "handler /handview FILE" is a launcher alike for a viewer ("handler
// /view FILE") that reads FILE, closes it and stays: it announces itself
// in "viewing-NAME" (its process id), and saves FILE anew, what it read
// followed by the texts of the "go-NAME" files so far, for each of them
// until one reads "/quit".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string NameOf(const std::string& p) { return p.substr(p.find_last_of("\\/:") + 1); }

bool WriteText(const std::string& path, const std::string& text, bool append) {
  std::FILE* f = std::fopen(path.c_str(), append ? "ab" : "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

bool ReadText(const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  text->clear();
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text->append(buf, n);
  std::fclose(f);
  return true;
}

// A signal the test reads as soon as its name is there: whole or not at all.
bool Signal(const std::string& path, const std::string& text) {
  return WriteText(path + ".part", text, false) &&
         MoveFileExA((path + ".part").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Waits for the test's "go" file; false after a minute.
bool WaitForGo(const std::string& go, std::string* edit) {
  for (int waited = 0; !ReadText(go, edit); waited += 10) {
    if (waited > 60000) return false;
    Sleep(10);
  }
  return true;
}

int Hold(const std::string& signals, const std::string& file) {
  const std::string name = NameOf(file);
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  if (!Signal(signals + "\\held-" + name, std::to_string(GetCurrentProcessId()))) return 3;
  std::string edit;
  if (!WaitForGo(signals + "\\go-" + name, &edit)) return 4;
  DWORD written = 0;
  const bool ok = SetFilePointer(h, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  WriteFile(h, edit.data(), static_cast<DWORD>(edit.size()), &written, nullptr) &&
                  written == edit.size();
  return CloseHandle(h) && ok ? 0 : 5;
}

int View(const std::string& signals, const std::string& file) {
  const std::string name = NameOf(file);
  std::string shown;
  if (!ReadText(file, &shown)) return 3;
  const std::string viewing = signals + "\\viewing-" + name;
  if (!WriteText(viewing + ".part", std::to_string(GetCurrentProcessId()), false) ||
      !MoveFileA((viewing + ".part").c_str(), viewing.c_str()))
    return 3;
  const std::string go = signals + "\\go-" + name;
  for (;;) {
    std::string edit;
    if (!WaitForGo(go, &edit)) return 4;
    // Gone before the save, so that the test's next one is a new one.
    if (!DeleteFileA(go.c_str())) return 5;
    if (edit == "/quit") return 0;
    shown += edit;
    if (!WriteText(file, shown, false)) return 5;
  }
}

// Starts the holder (or the viewer) and ends as soon as it has the file
// open (or has read it).
int HandOver(const std::string& signals, const std::string& file, const char* mode, const char* signal) {
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 3;
  std::string line = "\"" + std::string(self, n) + "\" " + mode + " \"" + file + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 3;
  CloseHandle(pi.hThread);
  const std::string held = signals + "\\" + signal + "-" + NameOf(file);
  std::string pid;
  for (int waited = 0; !ReadText(held, &pid); waited += 10) {
    if (waited > 20000 || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
      CloseHandle(pi.hProcess);
      return 4;
    }
    Sleep(10);
  }
  CloseHandle(pi.hProcess);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  char dir[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("KEL_HANDLER_DIR", dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || argc < 2) return 2;
  const std::string signals(dir);
  if (argc == 3 && std::strcmp(argv[1], "/hold") == 0) return Hold(signals, argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "/hand") == 0) return HandOver(signals, argv[2], "/hold", "held");
  if (argc == 3 && std::strcmp(argv[1], "/view") == 0) return View(signals, argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "/handview") == 0) return HandOver(signals, argv[2], "/view", "viewing");
  const bool print = std::strcmp(argv[1], "/p") == 0;
  if (print && argc < 3) return 2;
  const std::string file = argv[print ? 2 : 1];
  const std::string name = NameOf(file);
  if (print) return Signal(signals + "\\printed-" + name, file) ? 0 : 3;
  // Everything it was given, so that a test sees each argument arrive whole.
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + "\n";
  if (!Signal(signals + "\\started-" + name, args)) return 3;
  const std::string go = signals + "\\go-" + name;
  std::string edit;
  if (!WaitForGo(go, &edit)) return 4;
  return WriteText(file, edit, true) ? 0 : 5;
}
