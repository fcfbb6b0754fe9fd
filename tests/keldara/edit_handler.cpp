// A stand-in for the application the shell associates with a document
// type in the open-and-print tests. "handler FILE" announces itself in the
// signal folder (KEL_HANDLER_DIR), waits until the test drops a "go" file
// there, appends that file's text to FILE and exits; "handler /p FILE"
// records the printing and exits at once.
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

}  // namespace

int main(int argc, char** argv) {
  char dir[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("KEL_HANDLER_DIR", dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || argc < 2) return 2;
  const std::string signals(dir);
  const bool print = std::strcmp(argv[1], "/p") == 0;
  if (print && argc < 3) return 2;
  const std::string file = argv[print ? 2 : 1];
  const std::string name = NameOf(file);
  if (print) return WriteText(signals + "\\printed-" + name, file, false) ? 0 : 3;
  // Everything it was given, so that a test sees each argument arrive whole.
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + "\n";
  if (!WriteText(signals + "\\started-" + name, args, false)) return 3;
  const std::string go = signals + "\\go-" + name;
  std::string edit;
  for (int waited = 0; !ReadText(go, &edit); waited += 10) {
    if (waited > 60000) return 4;
    Sleep(10);
  }
  return WriteText(file, edit, true) ? 0 : 5;
}
