/*
 * Tests the helpers behind the shell's file lists: sorting an entry into the plain or encrypted
 * list with its caption, turning a caption back into a file name, and the text of the attribute,
 * size, date and method columns. CompareCaptions and CompareItems are then checked, the latter
 * through std::stable_sort on a small fixture. TSortState is driven through header clicks last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file/File.h"
#include "shell/state/FileList.h"

namespace {

using kel::state::TFileItem;
using kel::state::TFileList;

TEST(FileLists, ClassificationAndCaptions) {
  const struct {
    const char* name;
    TFileList list;
    const char* captionShowCry;
    const char* captionHideCry;
  } cases[] = {
      {"report.txt", TFileList::Plain, "report.txt", "report.txt"},
      {"a.cry", TFileList::Crypted, "a.cry", "a"},
      {"REPORT.CRY", TFileList::Crypted, "REPORT.CRY", "REPORT"},
      {"Mixed.CrY", TFileList::Crypted, "Mixed.CrY", "Mixed"},
      {".cry", TFileList::Crypted, ".cry", ""},
      {"a.txt.cry", TFileList::Crypted, "a.txt.cry", "a.txt"},
      {"a.cry.txt", TFileList::Plain, "a.cry.txt", "a.cry.txt"},
      {"a.cryx", TFileList::Plain, "a.cryx", "a.cryx"},
      {"acry", TFileList::Plain, "acry", "acry"},
      {"cry", TFileList::Plain, "cry", "cry"},
      {"noext", TFileList::Plain, "noext", "noext"},
      {"a.", TFileList::Plain, "a.", "a."},
  };
  for (const auto& c : cases) {
    // The ".cry" test ignores case and does not depend on the show flag; only the caption does.
    // With the flag off, the last four characters are dropped, so ".cry" gets an empty caption.
    const auto on = kel::state::ClassifyEntry(c.name, true);
    const auto off = kel::state::ClassifyEntry(c.name, false);
    EXPECT_EQ(on.List, c.list) << c.name;
    EXPECT_EQ(off.List, c.list) << c.name;
    EXPECT_EQ(on.Caption, c.captionShowCry) << c.name;
    EXPECT_EQ(off.Caption, c.captionHideCry) << c.name;
    // The caption leads back to a file of the same name.
    std::string lower = c.name, back = kel::state::CaptionPath(off.Caption, off.List, false);
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::transform(back.begin(), back.end(), back.begin(), ::tolower);
    EXPECT_EQ(back, lower) << c.name;
    EXPECT_EQ(kel::state::CaptionPath(on.Caption, on.List, true), c.name);
    // Either caption of an encrypted entry names the same plain file.
    if (on.List == TFileList::Crypted) {
      EXPECT_EQ(kel::state::PlainName(on.Caption, true), kel::state::PlainName(off.Caption, false)) << c.name;
    }
  }
  EXPECT_EQ(kel::state::CaptionPath("REPORT", TFileList::Crypted, false), "REPORT.cry");
}

TEST(FileLists, CaptionWithoutItsCryExtension) {
  const struct {
    const char* name;
    const char* plain;
  } cases[] = {
      {"a.txt.cry", "a.txt"}, {"REPORT.CRY", "REPORT"}, {".cry", ""}, {"cry", ""}, {"", ""}, {"ab.c.cry", "ab.c"},
  };
  // Only the last extension goes: "ab.c.cry" gives "ab.c". A bare "cry" and an empty name both
  // give "".
  for (const auto& c : cases) EXPECT_EQ(kel::state::WithoutCryExtension(c.name), c.plain) << c.name;
}

TEST(FileLists, AttributeLetters) {
  const struct {
    std::uint32_t attributes;
    const char* text;
  } cases[] = {
      {0, "----"},
      {kel::file::attrArchive | kel::file::attrReadOnly, "A-R-"},
      {kel::file::attrHidden | kel::file::attrReadOnly, "-HR-"},
      {kel::file::attrSystem, "---S"},
      {kel::file::attrArchive | kel::file::attrHidden | kel::file::attrReadOnly | kel::file::attrSystem, "AHRS"},
      {0x10 | 0x80, "----"},  // directory and normal have no letter
  };
  // Four fixed positions, A, H, R, S, with "-" for each flag not set; other bits such as 0x10 and
  // 0x80 print nothing.
  for (const auto& c : cases) EXPECT_EQ(kel::state::AttributeText(c.attributes), c.text) << c.attributes;
  // These values are the standard Windows file attribute bits, which the letters above depend on.
  EXPECT_EQ(kel::file::attrReadOnly, 1u);
  EXPECT_EQ(kel::file::attrHidden, 2u);
  EXPECT_EQ(kel::file::attrSystem, 4u);
  EXPECT_EQ(kel::file::attrArchive, 0x20u);
}

TEST(FileLists, SizeText) {
  EXPECT_EQ(kel::state::SizeText(0), "0");
  EXPECT_EQ(kel::state::SizeText(80008), "80008");
  EXPECT_EQ(kel::state::SizeText(2147483647), "2147483647");
  // The size is unsigned 64-bit, so 3221225472 prints as itself rather than as a negative 32-bit
  // value.
  EXPECT_EQ(kel::state::SizeText(3221225472ull), "3221225472");  // past 2 GiB, not negative
}

TEST(FileLists, DateText) {
  const struct {
    std::uint64_t time;
    const char* pattern;
    const char* text;
  } cases[] = {
      {125911583990000000ull, "M/d/yy", "12/31/99 23:59:59"},
      {126227808000000000ull, "M/d/yy", "1/1/01 00:00:00"},
      {126227808000000000ull, "dd.MM.yyyy", "01.01.2001 00:00:00"},
      {125962995090000000ull, "yyyy-MM-dd", "2000-02-29 12:05:09"},
      {125962995099999999ull, "d/M/yyyy", "29/2/2000 12:05:09"},  // fraction dropped
      {134417920890000000ull, "dd'.'MM'.'yy", "15.12.26 07:08:09"},
      {134417920890000000ull, "d 'de' M", "15 de 12 07:08:09"},
      {0, "yyyy/MM/dd", "1601/01/01 00:00:00"},
  };
  // The time counts 100-nanosecond ticks from 1601, as 0 shows. The pattern formats only the date,
  // with quoted text copied literally. A 24-hour time with seconds is always appended, and any
  // fraction of a second is cut, not rounded.
  for (const auto& c : cases) EXPECT_EQ(kel::state::DateText(c.time, c.pattern), c.text) << c.pattern;
}

TEST(FileLists, MethodColumn) {
  const struct {
    const char* head;
    std::size_t count;
    const char* text;
  } cases[] = {
      {"QJ97", 4, "DES"},  {"QJ98", 4, "IDEA"}, {"QJ9A", 4, "DES"},
      {"QJ9B", 4, "DES"},  {"QJ9C", 4, "3xDES"}, {"XYZC", 4, "3xDES"},
      {"QJ9D", 4, "-"},    {"QJ99", 4, "-"},    {"QJ9c", 4, "-"},
      {"QJ9C", 3, "-"},    {"", 0, "-"},
  };
  for (const auto& c : cases) {
    // At least four bytes are needed, and only the fourth counts: "XYZC" is 3xDES. The lower-case
    // "c", "9" and "D" all give "-".
    EXPECT_EQ(kel::state::MethodText(reinterpret_cast<const unsigned char*>(c.head), c.count), c.text)
        << c.head << " " << c.count;
  }
}

TEST(FileLists, CaptionOrder) {
  const struct {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},  {"abc", "abd", -1}, {"b", "A", 1},
      {"ab", "abc", -1},  {"abc", "ab", 1},   {"", "", 0},
      {"_", "a", 1},      // '_' (0x5F) after 'A' (0x41): letters compare as upper case
      {"\xe4", "z", 1},   // bytes beyond ASCII by value, unsigned
      {"\xe4", "\xc4", 1},  // and not folded
  };
  for (const auto& c : cases) {
    // Letters compare as upper case, so "_" sorts after them. A shorter prefix comes first, and
    // bytes above 0x7F compare unsigned and unfolded.
    const int r = kel::state::CompareCaptions(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

// Sorts a fixture and gives the captions in order.
std::string SortedCaptions(std::vector<TFileItem> items, int column, bool descending,
                           bool showDetails = true) {
  // A stable sort, so items the comparator calls equal keep their fixture order;
  // ItemsWithoutDetails relies on this.
  std::stable_sort(items.begin(), items.end(), [&](const TFileItem& a, const TFileItem& b) {
    return kel::state::CompareItems(a, b, column, descending, showDetails) < 0;
  });
  std::string out;
  for (const auto& i : items) out += i.Caption + " ";
  return out;
}

// Columns 0 to 4 are name, size, date, attribute text and method text. Size and date sort by
// value: 9 before 10, and 1999 before 2000 before 2026. Attribute and method texts sort as
// strings, "-" before letters. Descending reverses each order.
TEST(FileLists, ComparatorPerColumnAndDirection) {
  // Sizes and times whose texts sort differently from their values: 9 and
  // 10 bytes, 3 GiB, and two-digit years on either side of 2000.
  const std::vector<TFileItem> items = {
      {"b", true, 10, 126227808000000000ull, "A---", "IDEA"},           // 1/1/01
      {"C", true, 3221225472ull, 125911583990000000ull, "-HR-", "3xDES"},  // 12/31/99
      {"a", true, 9, 134417920890000000ull, "A-R-", "DES"},            // 12/15/26
      {"d", true, 2147483647, 125962995090000000ull, "----", "-"},     // 2/29/00
  };
  const struct {
    int column;
    bool descending;
    const char* order;
  } cases[] = {
      {0, false, "a b C d "}, {0, true, "d C b a "},
      {1, false, "a b d C "}, {1, true, "C d b a "},
      {2, false, "C d b a "}, {2, true, "a b d C "},
      {3, false, "d C b a "}, {3, true, "a b C d "},
      {4, false, "d C a b "}, {4, true, "b a C d "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SortedCaptions(items, c.column, c.descending), c.order)
        << "column " << c.column << " descending " << c.descending;
  }
}

TEST(FileLists, ItemsWithoutDetails) {
  const std::vector<TFileItem> items = {
      {"b", true, 5, 2, "A---", "x"},
      {"a", false, 0, 0, "", ""},  // could not be opened
      {"c", true, 1, 1, "----", "y"},
  };
  // They come first ascending and last descending, on every detail column.
  for (int column = 1; column <= 4; ++column) {
    // Every caption is one letter and a space, so the first two characters hold the first item and
    // substr(4) the last of three.
    EXPECT_EQ(SortedCaptions(items, column, false).substr(0, 2), "a ") << column;
    EXPECT_EQ(SortedCaptions(items, column, true).substr(4), "a ") << column;
  }
  // Captions alone: detail columns keep the present order, names still sort.
  for (int column = 1; column <= 4; ++column) {
    // With showDetails false, every detail column compares items as equal, so the stable sort
    // keeps "b a c" even when descending.
    EXPECT_EQ(SortedCaptions(items, column, true, false), "b a c ") << column;
  }
  EXPECT_EQ(SortedCaptions(items, 0, false, false), "a b c ");
}

TEST(FileLists, HeaderClicksShareOneDirection) {
  // The state starts on column 0, ascending.
  kel::state::TSortState s;
  EXPECT_EQ(s.Column, 0);
  EXPECT_FALSE(s.Descending);
  // The first click on "Size" lists the largest first.
  ASSERT_TRUE(s.ColumnClick(1, true));
  EXPECT_EQ(s.Column, 1);
  EXPECT_TRUE(s.Descending);
  // A second click, on "Name", sorts ascending.
  ASSERT_TRUE(s.ColumnClick(0, true));
  EXPECT_EQ(s.Column, 0);
  EXPECT_FALSE(s.Descending);
  // Without details the click is ignored.
  EXPECT_FALSE(s.ColumnClick(2, false));
  EXPECT_EQ(s.Column, 0);
  EXPECT_FALSE(s.Descending);
}

}  // namespace
