// The shell's single-file routines: paths from a directory and a caption,
// and the method names taken from a file's signature or a method number.
#include <gtest/gtest.h>

#include <string>

#include "crypto/FilePassword.h"
#include "tests/support/TempDir.h"
#include "platform/file/File.h"
#include "shell/state/FileNames.h"
#include "shell/state/FileList.h"

namespace kel::state {
namespace {

// dir joined with name gives path; a table for each join rule.
struct JoinCase {
  const char* dir;
  const char* name;
  const char* path;
};

// The default rule, as this table pins it, depends on the directory's length, not on its last
// character. Directories of three characters or fewer are joined as they are, so "C:" + "x" gives
// "C:x". Longer ones always get a backslash, even when they already end in one, so "C:\\data\\" +
// "x" gives a doubled separator.
TEST(JoinPathTest, AddsABackslashOnlyAfterLongerDirectories) {
  const JoinCase cases[] = {{"C:\\", "a.txt", "C:\\a.txt"},
                            {"C:\\data", "a.txt", "C:\\data\\a.txt"},
                            {"", "a.txt", "a.txt"},
                            {"C:", "x", "C:x"},
                            {"C:\\data\\", "x", "C:\\data\\\\x"},
                            {"D:\\a", "", "D:\\a\\"}};
  for (const JoinCase& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.path) << c.dir << " + " << c.name;
}

// The start folder of the command line: one backslash, whatever its length.
TEST(JoinPathTest, UnlessPresentAddsOneWhereNoneEnds) {
  // With JoinRule::unlessPresent a backslash is added whenever the directory does not already end
  // in one, whatever its length: "C:" becomes "C:\\x". An empty directory still gives the bare
  // name.
  const JoinCase cases[] = {{"C:\\", "a.txt", "C:\\a.txt"},
                            {"C:\\data", "a.txt", "C:\\data\\a.txt"},
                            {"C:\\data\\", "x", "C:\\data\\x"},
                            {"C:", "x", "C:\\x"},
                            {"ab", "x", "ab\\x"},
                            {"", "x", "x"},
                            {"\\\\srv\\share", "x", "\\\\srv\\share\\x"}};
  for (const JoinCase& c : cases)
    EXPECT_EQ(JoinPath(c.dir, c.name, JoinRule::unlessPresent), c.path) << c.dir << " + " << c.name;
}

// AppendText both extends its first argument in place and writes the result to the third; the test
// checks both.
TEST(AppendTextTest, ChangesTheStringAndGivesIt) {
  std::string s = "a.txt", out;
  AppendText(s, ".cry", out);
  EXPECT_EQ(s, "a.txt.cry");
  EXPECT_EQ(out, "a.txt.cry");
}

TEST(MethodNameTest, NamesEveryMethodNumber) {
  struct Case {
    std::int32_t method;
    const char* name;
  };
  // Both legacy DES numbers name "DES" like emDES. A number outside the known set, such as 5 or
  // -1, gives an empty string rather than a placeholder.
  const Case cases[] = {{emDESLegacyECB, "DES"}, {emIDEA, "IDEA"}, {emDESLegacyCBC, "DES"}, {emDES, "DES"},
                        {emTripleDES, "3xDES"},  {5, ""},           {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(MethodName(c.method), c.name) << c.method;
}

TEST(MethodTakingTest, AMethodGivesWayOnlyToOneWhoseKeyTakesThePassword) {
  struct Case {
    std::int32_t method, pwdLen, taken;
  };
  // Worked cases: DES keeps an 8-character password, moves to IDEA at 9 and to 3xDES at 17. IDEA
  // holds up to 16 and moves on at 17. A short password never moves a method down, as the
  // 6-character rows show.
  const Case cases[] = {{emDES, 8, emDES},       {emDES, 9, emIDEA},         {emDES, 17, emTripleDES},
                        {emIDEA, 16, emIDEA},    {emIDEA, 17, emTripleDES},  {emTripleDES, 24, emTripleDES},
                        {emTripleDES, 6, emTripleDES}, {emIDEA, 6, emIDEA}};
  for (const Case& c : cases) EXPECT_EQ(MethodTaking(c.method, c.pwdLen), c.taken) << c.method << " " << c.pwdLen;
}

TEST(ReadFileMethodTest, TheFourthByteDecidesAndAttributesComeBack) {
  keltest::TempDir dir;
  struct Case {
    const char* name;
    std::string head;  // "" with missing: no file at all
    bool missing;
    const char* method;
  };
  // Only the fourth byte of the head picks the name: "7", "A" and "B" give DES, "8" IDEA, "C"
  // 3xDES. An unknown byte, a file under four bytes, an empty file or no file at all gives "-".
  const Case cases[] = {{"des.cry", "QJ17rest", false, "DES"},
                        {"old-ecb.cry", "xyzA", false, "DES"},
                        {"old-cbc.cry", "xyzB", false, "DES"},
                        {"idea.cry", "XY98....", false, "IDEA"},
                        {"tdes.cry", "XY9C", false, "3xDES"},
                        {"odd.cry", "XY9Z", false, "-"},
                        {"three.cry", "XY7", false, "-"},
                        {"empty.cry", "", false, "-"},
                        {"absent.cry", "", true, "-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    if (!c.missing) {
      ASSERT_TRUE(keltest::WriteAll(path, c.head));
      // The file is made read-only first, so the test also shows that reading the method neither
      // fails on nor clears that attribute.
      ASSERT_TRUE(file::SetAttributes(path, file::attrReadOnly | file::attrArchive));
    }
    EXPECT_EQ(ReadFileMethod(path), c.method);
    if (c.missing) continue;
    std::uint32_t attrs = 0;
    ASSERT_TRUE(file::GetAttributes(path, &attrs));
    EXPECT_TRUE(attrs & file::attrReadOnly);
    // The attributes are set back to archive only once checked, so the file does not stay
    // read-only after its case.
    file::SetAttributes(path, file::attrArchive);
  }
}

}  // namespace
}  // namespace kel::state
