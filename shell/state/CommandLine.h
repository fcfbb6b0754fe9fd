// Keldara's command line without the window: the split of the line into
// arguments, the steps the arguments stand for, and the path rules of a
// file argument.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kel::state {

// Splits a command line as Windows programs do: blanks and tabs separate,
// quotes group (the quotes themselves are dropped), 2n backslashes before a
// quote give n and the quote groups, 2n+1 give n and a literal quote, other
// backslashes stand as they are; inside quotes "" is a literal quote. The
// program name, first, ends at its closing quote or first blank and knows
// no backslash rule.
std::vector<std::string> SplitCommandLine(const std::string& line);

// What one argument stands for.
struct TCmdStep {
  enum Kind {
    stCommand,     // Text: "/open", "/print", "/encrypt" or "/decrypt"
    stMethod,      // Method: emDES, emIDEA or emTripleDES
    stPass,        // Text: the file password, as typed
    stMasterPass,  // Text: the master password, as typed
    stUseKeyFile,
    stUnknown,     // Text: the option's name, without what follows it
    stFile,        // Text: the argument
  };
  Kind kind;
  std::string Text;
  std::int32_t Method = 0;
};

// The steps of the arguments from args[first] on, in their order (first is
// 1 to leave out the program name of a split line). Option words are
// matched ignoring letter case.
std::vector<TCmdStep> ParseArguments(const std::vector<std::string>& args, std::size_t first = 0);

// Overwrites the passwords held in the steps and the arguments before they
// are released.
void WipeSteps(std::vector<TCmdStep>& steps);
void WipeArguments(std::vector<std::string>& args);

// Overwrites with "*" what each "/pass:" or "/masterpass:" argument gives
// after its option word (letter case ignored; the program name is no
// argument): in a whole command line as the process keeps it, where quotes
// and backslashes stay so that the line still splits as before, or in
// arguments already split, argv ending with a null pointer.
void BlankPasswords(char* line);
void BlankPasswords(wchar_t* line);
void BlankPasswords(char** argv);
void BlankPasswords(wchar_t** argv);

// A relative argument made absolute against start, the folder the program
// was started in; an absolute one, or one on another drive than start,
// unchanged.
std::string ResolveArgument(const std::string& arg, const std::string& start);

// Everything up to and including the last "\" or ":", empty when there is
// none.
std::string DirectoryPart(const std::string& path);
// What follows the last "\" or ":".
std::string NamePart(const std::string& path);
// The processing directory of a file argument: its directory part without
// the trailing backslash, except for a drive root such as "C:\".
std::string ProcessingDir(const std::string& path);
// True when the name holds "*" or "?": such a name stands for no one file.
bool HasWildcard(const std::string& name);
// True when the extension, ignoring letter case, is ".cry".
bool IsCryName(const std::string& name);

}  // namespace kel::state
