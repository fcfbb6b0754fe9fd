/*
 * Turns a raw command line into arguments and then into typed steps: commands, cipher method,
 * password, master password, key-file switch, unknown option or file. Strings that may hold a
 * password are zeroed once used. Path helpers resolve an argument against a start folder and split
 * a path into folder and name, with both `\` and `:` ending the folder.
 */
#include "shell/CmdLine_Unit.h"

#include <cstddef>

#include "crypto/Cryptbox_Unit.h"

namespace kel::keldara {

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
  // No letter or digit follows the slash, so there is no option word.
  if (i == 1) return false;
  // In "/dir/file" the name stops at the second `/`, which is none of `:`, `=` or a blank, so the
  // argument counts as a path.
  if (i < arg.size() && arg[i] != ':' && arg[i] != '=' && !IsBlank(arg[i])) return false;
  *nameEnd = i;
  return true;
}

void Wipe(std::string& s) {
  // The writes go through a volatile pointer so they are not dropped as dead stores before
  // `clear`. An empty string skips the loop.
  volatile char* p = s.empty() ? nullptr : &s[0];
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

bool IsSeparator(char c) { return c == '\\' || c == ':'; }

bool HasDrive(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  // The program name.
  {
    std::string name;
    // In the program name a quote runs to the next quote, and backslashes are kept as they are.
    if (i < n && line[i] == '"') {
      ++i;
      while (i < n && line[i] != '"') name += line[i++];
      if (i < n) ++i;
    } else {
      while (i < n && !IsBlank(line[i])) name += line[i++];
    }
    args.push_back(name);
  }
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < n && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        // A run of backslashes is halved only before a quote. Three backslashes and a quote give
        // one backslash and a literal quote. Two give one backslash, and the quote then toggles
        // quoting.
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        // Inside quotes, a doubled quote yields one literal quote and quoting stays on.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    // An argument written as "" is pushed as an empty string.
    args.push_back(arg);
  }
  return args;
}

std::vector<TCmdStep> ParseArguments(const std::vector<std::string>& args) {
  std::vector<TCmdStep> steps;
  for (const std::string& arg : args) {
    std::string low = LowerAscii(arg);
    TCmdStep s{TCmdStep::stFile, std::string(), 0};
    std::size_t nameEnd = 0;
    // Matching uses the lowered copy, so "/OPEN" is accepted.
    if (low == "/open" || low == "/print" || low == "/encrypt" || low == "/decrypt") {
      s.kind = TCmdStep::stCommand;
      s.Text = low;
    } else if (low == "/des" || low == "/idea" || low == "/3xdes") {
      s.kind = TCmdStep::stMethod;
      s.Method = low == "/des" ? emDES : low == "/idea" ? emIDEA : emTripleDES;
    } else if (StartsWith(low, "/pass:")) {
      s.kind = TCmdStep::stPass;
      // Slices the original `arg` past the 6 characters of "/pass:", so the password keeps its
      // case.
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
    // The lowered copy may hold a password too.
    Wipe(low);
    steps.push_back(std::move(s));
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

std::string ResolveArgument(const std::string& arg, const std::string& start) {
  if (arg.empty() || start.empty()) return arg;
  // "\\server\share\…" and "C:\…".
  if (arg.size() >= 2 && arg[0] == '\\' && arg[1] == '\\') return arg;
  // "C:\x" is absolute. "C:x" falls through to the drive-relative case below.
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
    // With start "D:\work", "d:a.txt" becomes "D:\work\a.txt", while a bare "d:" gives the start
    // folder itself.
    if (rest.empty()) return start;
  }
  std::string path = start;
  // `start` is known to be non-empty here.
  if (path.back() != '\\') path += '\\';
  return path + rest;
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
    // A root such as "\" or "C:\" keeps its backslash; "C:\dir\" becomes "C:\dir".
    const bool root = d.size() == 1 || (d.size() == 3 && HasDrive(d));
    if (!root) d.pop_back();
  }
  return d;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool IsCryName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // Only the last extension counts: "a.CRY" matches, "a.cry.txt" does not.
  return dot != std::string::npos && LowerAscii(name.substr(dot)) == ".cry";
}

}  // namespace kel::keldara
