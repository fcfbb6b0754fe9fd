// The file lists' rules that need no window: which list a directory entry
// belongs to and its caption, the detail texts of an item, and the sort
// order over the raw values kept with each item.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kel::state {

enum class TFileList { Plain, Crypted };

// Where a directory entry goes and the caption it is shown with.
struct TListEntry {
  TFileList List = TFileList::Plain;
  std::string Caption;
};

// An entry whose extension (from its last ".") is ".cry" in any letter case
// goes to the encrypted list; there, with showCry off, the caption is the
// name less its last four characters.
TListEntry ClassifyEntry(const std::string& name, bool showCry);

// The name less its last four characters, the ".cry" a caption leaves off;
// empty for a shorter name.
std::string WithoutCryExtension(const std::string& name);

// The name of the plain file an encrypted list's caption stands for.
std::string PlainName(const std::string& caption, bool showCry);

// The file behind a caption, relative to the current directory.
std::string CaptionPath(const std::string& caption, TFileList list,
                        bool showCry);

// "AHRS", each letter replaced by "-" when its attribute (file::Attr) is
// absent.
std::string AttributeText(std::uint32_t attributes);

// The size in bytes, decimal, no separators; the whole 64-bit size, so a
// file of 2 GiB or more shows its true size.
std::string SizeText(std::uint64_t size);

// A file time (100 ns units since 1601-01-01, UTC, not converted) as the
// short date, a blank and hh:mm:ss. shortDate is a locale short-date picture:
// d/dd day, M/MM month, y/yy/yyyy year, text in single quotes literal, any
// other character copied.
std::string DateText(std::uint64_t fileTime, const std::string& shortDate);

// The "Encrypted by" text from the first bytes of a ".cry" file; count is
// how many could be read. Fewer than four, or an unknown method, give "-".
std::string MethodText(const unsigned char* head, std::size_t count);

// One list item with the raw values its columns are sorted by.
struct TFileItem {
  std::string Caption;
  bool HasDetails = false;  // false: the file could not be opened or queried
  std::uint64_t Size = 0;
  std::uint64_t Time = 0;   // file time, as for DateText
  std::string Attributes;   // column 3
  std::string Kind;         // column 4: type name or method
  std::int32_t Order = 0;   // place in the list before a sort, for equal items
};

// Column 0 text order: "a" to "z" as upper case, other bytes by value; the
// difference of the first differing pair, the shorter text first.
int CompareCaptions(const std::string& a, const std::string& b);

// Negative puts a first. Without details (showDetails false) only column 0
// orders. An item without details sorts before one with them on columns 1
// to 4. descending negates the result.
int CompareItems(const TFileItem& a, const TFileItem& b, std::int32_t column,
                 bool descending, bool showDetails);

// The sort state both lists share. Every accepted header click flips the
// one direction flag, whichever column it is on.
struct TSortState {
  std::int32_t Column = 0;
  bool Descending = false;

  // false: the click is ignored (the items carry no details).
  bool ColumnClick(std::int32_t column, bool showDetails);
};

}  // namespace kel::state
