#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/UnixShell.h"

// A file the user made on the Unix side has a UTF-8 name; the program must
// see it in the ANSI code page, and a file it makes must have the UTF-8
// name there. That holds only under a Unix locale Wine really has: under a
// missing one the code page still reads as 1252, but accented names are
// lost on the way.
TEST(TestEnvironment, AccentedFileNamesCrossBetweenUnixAndWindows) {
  struct Name {
    std::string ansi, utf8;
  } names[] = {
      {"Gr\xF6\xDF" "e \xDC" "bung.txt", "Gr\xC3\xB6\xC3\x9F" "e \xC3\x9C" "bung.txt"},
      {"\xC4rger.txt", "\xC3\x84rger.txt"},
      // Windows-1252 is not Latin-1 from 0x80 to 0x9F.
      {"\x8Cuvre \x80 \x9F.doc", "\xC5\x92uvre \xE2\x82\xAC \xC5\xB8.doc"},
  };
  keltest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string unixDir = keltest::unixside::UnixPath(dir.path());
  ASSERT_FALSE(unixDir.empty());
  keltest::TempDir work;
  std::string fromUnix;
  for (const Name& n : names) {
    ASSERT_TRUE(keltest::WriteAll(dir / ("w-" + n.ansi), std::string("made on Windows"))) << "cannot make " << n.ansi;
    fromUnix += "u-" + n.utf8 + "\n";
  }
  ASSERT_TRUE(keltest::WriteAll(work / "names", fromUnix));

  // $1 the folder, $2 the names to make there, $3 where its listing goes.
  const std::string script =
      "while IFS= read -r n; do : >\"$1/$n\"; done <\"$2\"; "
      "for f in \"$1\"/*; do printf '%s\\n' \"${f##*/}\"; done >\"$3\"";
  int rc = -1;
  std::string why;
  const std::string unixWork = keltest::unixside::UnixPath(work.path());
  ASSERT_TRUE(keltest::RunUnixShell(script, {unixDir, unixWork + "/names", unixWork + "/listing"}, &rc, &why)) << why;
  ASSERT_EQ(rc, 0);

  const keltest::Bytes raw = keltest::ReadAll(work / "listing");
  std::vector<std::string> seenOnUnix;
  std::string line;
  for (std::uint8_t b : raw) {
    if (b != '\n') {
      line += static_cast<char>(b);
      continue;
    }
    seenOnUnix.push_back(line);
    line.clear();
  }
  const std::vector<std::string> seenOnWindows = dir.List();
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  for (const Name& n : names) {
    EXPECT_TRUE(has(seenOnUnix, "w-" + n.utf8)) << "made on Windows as " << n.ansi;
    EXPECT_TRUE(has(seenOnWindows, "u-" + n.ansi)) << "made on Unix as " << n.utf8;
    // Found by its name, not only listed.
    EXPECT_NE(GetFileAttributesA((dir / ("u-" + n.ansi)).c_str()), INVALID_FILE_ATTRIBUTES) << n.ansi;
  }
  EXPECT_EQ(seenOnUnix.size(), 2 * std::size(names));
  EXPECT_EQ(seenOnWindows.size(), 2 * std::size(names));
}
