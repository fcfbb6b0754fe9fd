#include "shell/state/CommandLine.h"

#include <cstddef>
#include <string>
#include <type_traits>

#include "crypto/Methods.h"
#include "crypto/SecureMemory.h"
#include "shell/state/FileNames.h"

namespace kel::state {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Option words are plain ASCII: the rest of an argument keeps its bytes.
std::string LowerAscii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::string(prefix).size(), prefix) == 0; }

// "/word", "/word:…", "/word=…" or "/word …" with a word of letters and digits: an
// option, whether or not it is one of ours. A path such as "/dir/file" is not.
bool LooksLikeOption(const std::string& arg, std::size_t* nameEnd) {
  if (arg.size() < 2 || arg[0] != '/') return false;
  std::size_t i = 1;
  while (i < arg.size() && ((arg[i] >= 'a' && arg[i] <= 'z') || (arg[i] >= 'A' && arg[i] <= 'Z') ||
                            (arg[i] >= '0' && arg[i] <= '9')))
    ++i;
  if (i == 1) return false;
  if (i < arg.size() && arg[i] != ':' && arg[i] != '=' && !IsBlank(arg[i])) return false;
  *nameEnd = i;
  return true;
}

// The whole buffer, beyond the text too: a string moved from, or shortened,
// keeps bytes of its older text there.
void Wipe(std::string& s) {
  s.resize(s.capacity());
  WipeMemory(&s[0], s.size());
  s.clear();
}

bool IsSeparator(char c) { return c == '\\' || c == ':'; }

template <class C>
bool IsBlankChar(C c) {
  return c == C(' ') || c == C('\t');
}

// Walks a command line as SplitCommandLine splits it: text(i, c) for each
// character c an argument receives, i being the position in the line it
// comes from, and end() after each argument, the program name first.
template <class C, class Text, class End>
void WalkCommandLine(const C* line, std::size_t n, Text text, End end) {
  std::size_t i = 0;
  // The program name.
  if (i < n && line[i] == C('"')) {
    for (++i; i < n && line[i] != C('"'); ++i) text(i, line[i]);
    if (i < n) ++i;
  } else {
    for (; i < n && !IsBlankChar(line[i]); ++i) text(i, line[i]);
  }
  end();
  for (;;) {
    while (i < n && IsBlankChar(line[i])) ++i;
    if (i >= n) break;
    bool quoted = false;
    while (i < n && (quoted || !IsBlankChar(line[i]))) {
      if (line[i] == C('\\')) {
        const std::size_t first = i;
        while (i < n && line[i] == C('\\')) ++i;
        const std::size_t slashes = i - first;
        if (i < n && line[i] == C('"')) {
          for (std::size_t k = 0; k < slashes / 2; ++k) text(first + 2 * k, C('\\'));
          if (slashes % 2) text(i++, C('"'));
        } else {
          for (std::size_t k = 0; k < slashes; ++k) text(first + k, C('\\'));
        }
        continue;
      }
      if (line[i] == C('"')) {
        if (quoted && i + 1 < n && line[i + 1] == C('"')) {
          text(i + 1, C('"'));
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      text(i, line[i]);
      ++i;
    }
    end();
  }
}

// Tells, character by character, whether an argument is a password option
// and where its password begins.
template <class C>
class PasswordOption {
 public:
  // The argument's next character; true when it belongs to the password.
  bool Take(C c) {
    if (cut_ != 0) return true;
    if (seen_ < sizeof word_) {
      // Option words are plain ASCII; anything else matches none.
      const auto u = static_cast<std::make_unsigned_t<C>>(c);
      const char a = u < 128 ? static_cast<char>(u) : '\0';
      word_[seen_] = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
    }
    ++seen_;
    if (seen_ == 6 && Is("/pass:")) cut_ = 6;
    if (seen_ == 12 && Is("/masterpass:")) cut_ = 12;
    return false;
  }
  void Reset() { seen_ = cut_ = 0; }

 private:
  bool Is(const char* w) const { return std::char_traits<char>::compare(word_, w, seen_) == 0; }
  char word_[12] = {};
  std::size_t seen_ = 0, cut_ = 0;
};

template <class C>
std::size_t Length(const C* s) {
  std::size_t n = 0;
  while (s[n] != C(0)) ++n;
  return n;
}

// Quotes and backslashes stay where they are, so the line splits as before.
template <class C>
void BlankLine(C* line) {
  if (line == nullptr) return;
  PasswordOption<C> option;
  int arg = 0;
  WalkCommandLine(
      line, Length(line),
      [&](std::size_t i, C c) {
        if (arg > 0 && option.Take(c) && c != C('"') && c != C('\\')) line[i] = C('*');
      },
      [&] {
        ++arg;
        option.Reset();
      });
}

template <class C>
void BlankArguments(C** argv) {
  if (argv == nullptr || argv[0] == nullptr) return;
  for (C** a = argv + 1; *a != nullptr; ++a) {
    PasswordOption<C> option;
    for (C* c = *a; *c != C(0); ++c)
      if (option.Take(*c)) *c = C('*');
  }
}


bool HasDrive(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  // Each argument is put together in one buffer zeroed when it goes, and
  // copied out at its final length: no freed growth block keeps a password.
  std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> arg;
  arg.reserve(line.size());
  std::size_t count = 0;
  WalkCommandLine(line.data(), line.size(), [](std::size_t, char) {}, [&count] { ++count; });
  std::vector<std::string> args;
  // Room for all at once: a vector that grew would leave short arguments,
  // kept inside their string objects, in the block it gave back.
  args.reserve(count);
  WalkCommandLine(
      line.data(), line.size(), [&arg](std::size_t, char c) { arg += c; },
      [&] {
        args.emplace_back(arg.data(), arg.size());
        WipeMemory(&arg[0], arg.size());
        arg.clear();
      });
  WipeMemory(&arg[0], arg.capacity());
  return args;
}

std::vector<TCmdStep> ParseArguments(const std::vector<std::string>& args, std::size_t first) {
  std::vector<TCmdStep> steps;
  // Room for all at once, as for the arguments.
  steps.reserve(args.size() > first ? args.size() - first : 0);
  for (std::size_t a = first; a < args.size(); ++a) {
    const std::string& arg = args[a];
    std::string low = LowerAscii(arg);
    TCmdStep s{TCmdStep::stFile, std::string(), 0};
    std::size_t nameEnd = 0;
    if (low == "/open" || low == "/print" || low == "/encrypt" || low == "/decrypt") {
      s.kind = TCmdStep::stCommand;
      s.Text = low;
    } else if (low == "/des" || low == "/idea" || low == "/3xdes") {
      s.kind = TCmdStep::stMethod;
      s.Method = low == "/des" ? emDES : low == "/idea" ? emIDEA : emTripleDES;
    } else if (StartsWith(low, "/pass:")) {
      s.kind = TCmdStep::stPass;
      s.Text = arg.substr(6);
    } else if (StartsWith(low, "/masterpass:")) {
      s.kind = TCmdStep::stMasterPass;
      s.Text = arg.substr(12);
    } else if (low == "/usekeyfile") {
      s.kind = TCmdStep::stUseKeyFile;
    } else if (LooksLikeOption(arg, &nameEnd)) {
      // What follows the name may be a mistyped password.
      s.kind = TCmdStep::stUnknown;
      s.Text = arg.substr(0, nameEnd);
    } else {
      s.Text = arg;
    }
    Wipe(low);
    steps.push_back(std::move(s));
    Wipe(s.Text);
  }
  return steps;
}

void WipeSteps(std::vector<TCmdStep>& steps) {
  for (TCmdStep& s : steps) Wipe(s.Text);
  steps.clear();
}

void WipeArguments(std::vector<std::string>& args) {
  for (std::string& a : args) Wipe(a);
  args.clear();
}

void BlankPasswords(char* line) { BlankLine(line); }
void BlankPasswords(wchar_t* line) { BlankLine(line); }
void BlankPasswords(char** argv) { BlankArguments(argv); }
void BlankPasswords(wchar_t** argv) { BlankArguments(argv); }

std::string ResolveArgument(const std::string& arg, const std::string& start) {
  if (arg.empty() || start.empty()) return arg;
  // "\\server\share\…" and "C:\…".
  if (arg.size() >= 2 && arg[0] == '\\' && arg[1] == '\\') return arg;
  if (HasDrive(arg) && arg.size() >= 3 && arg[2] == '\\') return arg;
  if (arg[0] == '\\') {
    // Rooted on the start folder's drive.
    return HasDrive(start) ? start.substr(0, 2) + arg : arg;
  }
  std::string rest = arg;
  if (HasDrive(arg)) {
    // "D:name" is relative to D's own current folder, which only the
    // system knows unless D is the start folder's drive.
    if (!HasDrive(start) || LowerAscii(start.substr(0, 1)) != LowerAscii(arg.substr(0, 1))) return arg;
    rest = arg.substr(2);
    if (rest.empty()) return start;
  }
  return JoinPath(start, rest, JoinRule::unlessPresent);
}

std::string DirectoryPart(const std::string& path) {
  std::size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return path.substr(0, i);
}

std::string NamePart(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

std::string ProcessingDir(const std::string& path) {
  std::string d = DirectoryPart(path);
  if (!d.empty() && d.back() == '\\') {
    const bool root = d.size() == 1 || (d.size() == 3 && HasDrive(d));
    if (!root) d.pop_back();
  }
  return d;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool IsCryName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && LowerAscii(name.substr(dot)) == ".cry";
}

}  // namespace kel::state
