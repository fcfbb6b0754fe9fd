// The small routines the shell shares around single files: paths from a
// directory and a caption, and the method names the dialogs show.
#pragma once
#include <cstdint>
#include <string>

namespace kel::state {

// When a join puts "\" between directory and name.
enum class JoinRule {
  // Only after a directory longer than 3 characters: a drive root such as
  // "C:\" has its own. The lists' folder is never given with a trailing one.
  afterLongerDirs,
  // Unless the directory is empty or ends in one (a command-line argument's
  // start folder, which may be a root).
  unlessPresent,
};

// dir, the "\" the rule asks for, then name.
std::string JoinPath(const std::string& dir, const std::string& name, JoinRule rule = JoinRule::afterLongerDirs);

// s := s + t; out := the new s.
void AppendText(std::string& s, const std::string& t, std::string& out);

// "DES", "IDEA", "3xDES" from a file's signature; "-" when it cannot be told.
// The file's attributes are archive only while it is read, and put back.
std::string ReadFileMethod(const std::string& path);

// "DES" for the DES methods (old ones included), "IDEA", "3xDES"; empty
// for any other number.
std::string MethodName(std::int32_t method);

// The method a file is encrypted with under a password of pwdLen
// characters: method itself when its key takes the whole password,
// otherwise the first of IDEA and triple DES whose key does. A password is
// never cut to fit a key.
std::int32_t MethodTaking(std::int32_t method, std::int32_t pwdLen);

}  // namespace kel::state
