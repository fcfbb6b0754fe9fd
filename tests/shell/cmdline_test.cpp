// The command line's split into arguments, the steps of the arguments and
// the path rules of a file argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/FilePassword.h"
#include "shell/state/CommandLine.h"

namespace kel::state {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, QuotesBlanksAndBackslashes) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"", {""}},
      {"keldara.exe", {"keldara.exe"}},
      // The program name knows no backslash rule and ends at its quote.
      {"\"C:\\Program Files\\K\\Keldara.exe\" a", {"C:\\Program Files\\K\\Keldara.exe", "a"}},
      {"\"C:\\dir\\\"x", {"C:\\dir\\", "x"}},
      {"k  a \t b   ", {"k", "a", "b"}},
      {"k \"C:\\My Files\\report one.txt\"", {"k", "C:\\My Files\\report one.txt"}},
      // Quotes may stand in the middle of an argument.
      {"k C:\\My\" \"Files\\a.txt", {"k", "C:\\My Files\\a.txt"}},
      {"k \"/pass:two words\" next", {"k", "/pass:two words", "next"}},
      {"k \"\"", {"k", ""}},
      // A trailing backslash before the closing quote must be doubled.
      {"k \"C:\\dir\\\\\" b", {"k", "C:\\dir\\", "b"}},
      {"k \"C:\\dir\\\" b", {"k", "C:\\dir\" b"}},
      {"k a\\\\b\\c", {"k", "a\\\\b\\c"}},
      {"k a\\\"b", {"k", "a\"b"}},
      {"k a\\\\\\\"b", {"k", "a\\\"b"}},
      {"k \"a\"\"b\"", {"k", "a\"b"}},
      // An unclosed quote runs to the end of the line.
      {"k \"a b", {"k", "a b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

std::string Describe(const TCmdStep& s) {
  switch (s.kind) {
    case TCmdStep::stCommand: return "command " + s.Text;
    case TCmdStep::stMethod: return "method " + std::to_string(s.Method);
    case TCmdStep::stPass: return "pass [" + s.Text + "]";
    case TCmdStep::stMasterPass: return "master [" + s.Text + "]";
    case TCmdStep::stUseKeyFile: return "usekeyfile";
    case TCmdStep::stUnknown: return "unknown " + s.Text;
    case TCmdStep::stFile: return "file " + s.Text;
  }
  return "?";
}

std::vector<std::string> Steps(const Args& args) {
  std::vector<std::string> r;
  for (const TCmdStep& s : ParseArguments(args)) r.push_back(Describe(s));
  return r;
}

TEST(ParseArguments, EachArgumentInItsOrder) {
  const std::string des = "method " + std::to_string(emDES), idea = "method " + std::to_string(emIDEA),
                    tdes = "method " + std::to_string(emTripleDES);
  struct Case {
    Args args;
    std::vector<std::string> steps;
  } cases[] = {
      {{}, {}},
      {{"/open", "/PRINT", "/Encrypt", "/decrypT"},
       {"command /open", "command /print", "command /encrypt", "command /decrypt"}},
      {{"/des", "/IDEA", "/3xDES"}, {des, idea, tdes}},
      // The password keeps its case, the option word does not matter.
      {{"/pass:SeCret12", "/PASS:x", "/Pass:"}, {"pass [SeCret12]", "pass [x]", "pass []"}},
      {{"/MasterPass:Top Secret", "/masterpass:"}, {"master [Top Secret]", "master []"}},
      {{"/pass:/masterpass:abc"}, {"pass [/masterpass:abc]"}},
      {{"/UseKeyFile"}, {"usekeyfile"}},
      // Options act on what follows them: the order is kept.
      {{"a.txt", "/open", "b.cry", "/des", "c.txt"}, {"file a.txt", "command /open", "file b.cry", des, "file c.txt"}},
      // Unknown and malformed options lose what follows their name.
      {{"/pas:secret12", "/pass", "/password=abcdef", "/usekeyfile:1", "/open:x", "/x"},
       {"unknown /pas", "unknown /pass", "unknown /password", "unknown /usekeyfile", "unknown /open", "unknown /x"}},
      // Not options: names and paths.
      {{"/", "/dir/file.txt", "C:\\My Files\\a b.txt", "*.txt", "report.CRY", "-des", ""},
       {"file /", "file /dir/file.txt", "file C:\\My Files\\a b.txt", "file *.txt", "file report.CRY", "file -des",
        "file "}},
      // Blanks around an option word make it no option of ours.
      {{" /des", "/des "}, {"file  /des", "unknown /des"}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "<" + a + ">";
    EXPECT_EQ(Steps(c.args), c.steps) << joined;
  }
}

TEST(ParseArguments, WipingLeavesNoPassword) {
  Args args{"/pass:secret12", "/masterpass:master99"};
  std::vector<TCmdStep> steps = ParseArguments(args);
  WipeSteps(steps);
  WipeArguments(args);
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(args.empty());
}

TEST(ParseArguments, FromAGivenArgumentOn) {
  const Args line{"/pass:named", "/pass:Secret12", "a.txt"};
  EXPECT_EQ(Steps(Args(line.begin() + 1, line.end())), (std::vector<std::string>{"pass [Secret12]", "file a.txt"}));
  std::vector<std::string> from1;
  for (const TCmdStep& s : ParseArguments(line, 1)) from1.push_back(Describe(s));
  EXPECT_EQ(from1, (std::vector<std::string>{"pass [Secret12]", "file a.txt"}));
  EXPECT_TRUE(ParseArguments(line, 3).empty());
  EXPECT_TRUE(ParseArguments(line, 7).empty());
}

// The line as the process keeps it loses every password character; the
// rest stands, so that it still splits into as many arguments.
TEST(BlankPasswords, InTheWholeLine) {
  struct Case {
    const char* line;
    const char* blanked;
  } cases[] = {
      {"k /pass:Secret12 a.txt", "k /pass:******** a.txt"},
      {"k /PassWord a.txt /MASTERPASS:Top99", "k /PassWord a.txt /MASTERPASS:*****"},
      // Inside quotes, blanks of the password go too; the quotes stay.
      {"k \"/pass:two words\" x", "k \"/pass:*********\" x"},
      {"k /pass:\"two words\"", "k /pass:\"*********\""},
      // A quote escaped by a backslash stays with its backslash.
      {"k /masterpass:Top\\\"Q b", "k /masterpass:***\\\"* b"},
      {"k /pass:a\"\"b", "k /pass:*\"\"*"},
      // Not password options, or empty ones: unchanged.
      {"k /pass: next", "k /pass: next"},
      {"k /pas:abcdef a/pass:abcdef /passX:abcdef", "k /pas:abcdef a/pass:abcdef /passX:abcdef"},
      // The program name is no argument.
      {"/pass:abcdef /pass:x", "/pass:abcdef /pass:*"},
      {"\"C:\\K\\k.exe\" /pass:abcdef", "\"C:\\K\\k.exe\" /pass:******"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    BlankPasswords(&line[0]);
    EXPECT_EQ(line, c.blanked) << c.line;
    EXPECT_EQ(SplitCommandLine(line).size(), SplitCommandLine(c.line).size()) << c.line;

    std::wstring wide(line.size(), L' ');
    for (std::size_t i = 0; i < line.size(); ++i) wide[i] = static_cast<unsigned char>(c.line[i]);
    BlankPasswords(&wide[0]);
    EXPECT_EQ(std::wstring(c.blanked, c.blanked + std::string(c.blanked).size()), wide) << c.line;
  }
}

TEST(BlankPasswords, InSplitArguments) {
  char a0[] = "/pass:name", a1[] = "/Pass:abc", a2[] = "x", a3[] = "/masterpass:z z", a4[] = "/pass:";
  char* argv[] = {a0, a1, a2, a3, a4, nullptr};
  BlankPasswords(argv);
  EXPECT_EQ((Args{a0, a1, a2, a3, a4}), (Args{"/pass:name", "/Pass:***", "x", "/masterpass:***", "/pass:"}));
  wchar_t w0[] = L"k", w1[] = L"/PASS:\"q\"";
  wchar_t* wargv[] = {w0, w1, nullptr};
  BlankPasswords(wargv);
  EXPECT_EQ(std::wstring(w1), L"/PASS:***");
  char* none[] = {nullptr};
  BlankPasswords(none);
  BlankPasswords(static_cast<char**>(nullptr));
  BlankPasswords(static_cast<char*>(nullptr));
}

TEST(ResolveArgument, RelativeNamesAgainstTheStartFolder) {
  struct Case {
    const char* arg;
    const char* start;
    const char* resolved;
  } cases[] = {
      {"a.txt", "C:\\start", "C:\\start\\a.txt"},
      {"sub\\a.txt", "C:\\start", "C:\\start\\sub\\a.txt"},
      {"..\\a.txt", "C:\\start\\in", "C:\\start\\in\\..\\a.txt"},
      {"a.txt", "C:\\", "C:\\a.txt"},
      {"a.txt", "C:\\start\\", "C:\\start\\a.txt"},
      {"C:\\other\\a.txt", "C:\\start", "C:\\other\\a.txt"},
      {"\\\\server\\share\\a.txt", "C:\\start", "\\\\server\\share\\a.txt"},
      {"\\top\\a.txt", "D:\\start", "D:\\top\\a.txt"},
      {"c:a.txt", "C:\\start", "C:\\start\\a.txt"},
      {"E:a.txt", "C:\\start", "E:a.txt"},
      {"a.txt", "", "a.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveArgument(c.arg, c.start), c.resolved) << c.arg << " in " << c.start;
}

TEST(FileArgumentPaths, DirectoryNameAndProcessingDir) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* processing;
  } cases[] = {
      {"C:\\dir\\a.txt", "C:\\dir\\", "a.txt", "C:\\dir"},
      {"C:\\a.txt", "C:\\", "a.txt", "C:\\"},
      {"C:a.txt", "C:", "a.txt", "C:"},
      {"a.txt", "", "a.txt", ""},
      {"\\a.txt", "\\", "a.txt", "\\"},
      {"\\\\srv\\share\\a.txt", "\\\\srv\\share\\", "a.txt", "\\\\srv\\share"},
      {"C:\\dir\\", "C:\\dir\\", "", "C:\\dir"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryPart(c.path), c.dir) << c.path;
    EXPECT_EQ(NamePart(c.path), c.name) << c.path;
    EXPECT_EQ(ProcessingDir(c.path), c.processing) << c.path;
  }
}

TEST(FileArgumentPaths, WildcardsAndTheCryExtension) {
  struct Case {
    const char* name;
    bool wildcard, cry;
  } cases[] = {
      {"a.txt", false, false}, {"*.txt", true, false},  {"a?.cry", true, true}, {"a.cry", false, true},
      {"A.CRY", false, true},  {"a.cry.txt", false, false}, {"cry", false, false}, {".cry", false, true},
      {"a.cryx", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasWildcard(c.name), c.wildcard) << c.name;
    EXPECT_EQ(IsCryName(c.name), c.cry) << c.name;
  }
}

}  // namespace
}  // namespace kel::state
