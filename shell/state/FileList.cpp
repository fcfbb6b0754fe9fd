/*
 * Turns directory entries into file list items. Names ending in ".cry" go to the Crypted list,
 * with their caption showing or hiding the extension. Helpers convert between captions and on-disk
 * names, and render the detail columns: attributes, size, a date in a short date pattern, and the
 * method named by a header byte. Items are compared per column for sorting, and TSortState records
 * which column a click chose and flips the direction.
 */
#include "shell/state/FileList.h"

#include "platform/file/File.h"

namespace kel::state {

namespace {

// ASCII only; bytes from 128 up pass through unchanged.
unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// ".cry" contains only its leading dot, so a name whose last four
// characters match it has ".cry" from its last dot on. ANSI lower-casing
// maps no other byte onto these letters.
bool HasCryExtension(const std::string& name) {
  if (name.size() < 4) return false;
  static const char kExt[] = ".cry";
  for (std::size_t i = 0; i < 4; ++i) {
    auto c = static_cast<unsigned char>(name[name.size() - 4 + i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(kExt[i])) return false;
  }
  return true;
}

// Pads with zeros up to width and never truncates: (7, 2) gives "07", (2024, 2) gives "2024".
std::string Digits(std::uint64_t v, std::size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// A broken-down time with no time zone applied.
struct TCivil {
  std::int64_t Year;
  unsigned Month, Day, Hour, Minute, Second;
};

// Days since 1970-01-01 to the proleptic Gregorian date.
TCivil ToCivil(std::uint64_t fileTime) {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kEpochDelta = 11644473600;  // 1601 to 1970, seconds
  // FILETIME counts 100 ns ticks since 1601; this gives whole seconds since 1970, with fractions
  // dropped.
  const std::int64_t secs =
      static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kEpochDelta;
  std::int64_t days = secs / 86400;
  std::int64_t sod = secs % 86400;
  // Floors toward earlier days: secs -1 gives days -1 and sod 86399.
  if (sod < 0) {
    sod += 86400;
    --days;
  }
  // Shifts to a calendar whose years start on March 1, so a leap day falls last; an era is 400
  // years of 146097 days, doe runs 0..146096 and yoe 0..399.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11); doy is the day within that March-based year.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  TCivil c;
  // January and February belong to the next civil year. For example, days 0 gives era 4, doe
  // 135080, yoe 369, doy 306, mp 10, and so 1970-01-01.
  c.Year = yoe + era * 400 + (m <= 2 ? 1 : 0);
  c.Month = static_cast<unsigned>(m);
  c.Day = static_cast<unsigned>(d);
  c.Hour = static_cast<unsigned>(sod / 3600);
  c.Minute = static_cast<unsigned>(sod / 60 % 60);
  c.Second = static_cast<unsigned>(sod % 60);
  return c;
}

// A three-way compare without subtraction, which could overflow for 64-bit values.
int Order(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// Drops the last four characters whatever they are; names shorter than four give an empty string.
std::string WithoutCryExtension(const std::string& name) {
  return name.substr(0, name.size() < 4 ? 0 : name.size() - 4);
}

// A name without ".cry" keeps TListEntry's default List, with the name as its caption.
TListEntry ClassifyEntry(const std::string& name, bool showCry) {
  TListEntry e;
  if (!HasCryExtension(name)) {
    e.Caption = name;
    return e;
  }
  e.List = TFileList::Crypted;
  e.Caption = showCry ? name : WithoutCryExtension(name);
  return e;
}

// With showCry the caption carries ".cry" and loses it here; without it the caption is already
// plain.
std::string PlainName(const std::string& caption, bool showCry) {
  return showCry ? WithoutCryExtension(caption) : caption;
}

// Rebuilds the on-disk name: "a.txt" in Crypted with showCry false gives "a.txt.cry".
std::string CaptionPath(const std::string& caption, TFileList list,
                        bool showCry) {
  if (list == TFileList::Crypted && !showCry) return caption + ".cry";
  return caption;
}

std::string AttributeText(std::uint32_t attributes) {
  // Fixed positions A, H, R, S, with "-" for a missing flag: archive plus read-only gives "A-R-".
  std::string s = "----";
  if (attributes & file::attrArchive) s[0] = 'A';
  if (attributes & file::attrHidden) s[1] = 'H';
  if (attributes & file::attrReadOnly) s[2] = 'R';
  if (attributes & file::attrSystem) s[3] = 'S';
  return s;
}

std::string SizeText(std::uint64_t size) { return std::to_string(size); }

std::string DateText(std::uint64_t fileTime, const std::string& shortDate) {
  const TCivil c = ToCivil(fileTime);
  std::string out;
  // Walks the pattern: quoted text is copied literally, and each run of one repeated letter is a
  // single field.
  for (std::size_t i = 0; i < shortDate.size();) {
    const char ch = shortDate[i];
    if (ch == '\'') {
      // An unterminated quote takes the rest of the pattern literally.
      const std::size_t end = shortDate.find('\'', i + 1);
      const std::size_t stop = end == std::string::npos ? shortDate.size() : end;
      out.append(shortDate, i + 1, stop - i - 1);
      i = stop == shortDate.size() ? stop : stop + 1;
      continue;
    }
    std::size_t n = 1;
    while (i + n < shortDate.size() && shortDate[i + n] == ch) ++n;
    if (ch == 'd') {
      // "d" gives at least one digit; "dd" or longer gives two.
      out += Digits(c.Day, n >= 2 ? 2 : 1);
    } else if (ch == 'M') {
      out += Digits(c.Month, n >= 2 ? 2 : 1);
    } else if (ch == 'y') {
      const auto y = static_cast<std::uint64_t>(c.Year);
      // "yyy" or longer gives the full year padded to four digits; "y" or "yy" gives the last two
      // digits padded to the run length, so "y" for 2005 is "5".
      if (n >= 3) out += Digits(y, 4);
      else out += Digits(y % 100, n);
    } else {
      // Any other character, such as a separator, is copied as often as it repeats.
      out.append(n, ch);
    }
    i += n;
  }
  // The time is always appended as HH:MM:SS in 24-hour form.
  out += ' ';
  out += Digits(c.Hour, 2) + ":" + Digits(c.Minute, 2) + ":" + Digits(c.Second, 2);
  return out;
}

std::string MethodText(const unsigned char* head, std::size_t count) {
  // At least four header bytes are needed, and the fourth one picks the name.
  if (head == nullptr || count < 4) return "-";
  switch (head[3]) {
    case '7':
    case 'A':
    case 'B':
      return "DES";
    case '8':
      return "IDEA";
    case 'C':
      return "3xDES";
    default:
      return "-";
  }
}

// ASCII case-insensitive and byte-wise; only the sign of the difference matters to callers.
int CompareCaptions(const std::string& a, const std::string& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = UpperAscii(static_cast<unsigned char>(a[i]));
    const int cb = UpperAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  // The end of the shorter text reads as a zero byte.
  if (a.size() > n) return UpperAscii(static_cast<unsigned char>(a[n]));
  if (b.size() > n) return -UpperAscii(static_cast<unsigned char>(b[n]));
  return 0;
}

int CompareItems(const TFileItem& a, const TFileItem& b, std::int32_t column,
                 bool descending, bool showDetails) {
  // With details hidden, only the caption column sorts; every other column compares equal.
  if (column != 0 && !showDetails) return 0;
  int r = 0;
  if (column == 0) {
    r = CompareCaptions(a.Caption, b.Caption);
  } else if (!a.HasDetails || !b.HasDetails) {
    // Items without details sort before those with them in ascending order.
    r = static_cast<int>(a.HasDetails) - static_cast<int>(b.HasDetails);
  } else if (column == 1) {
    r = Order(a.Size, b.Size);
  } else if (column == 2) {
    r = Order(a.Time, b.Time);
  } else if (column == 3) {
    r = CompareCaptions(a.Attributes, b.Attributes);
  } else if (column == 4) {
    r = CompareCaptions(a.Kind, b.Kind);
  }
  // An unknown column gives 0; descending flips the sign.
  return descending ? -r : r;
}

// Each click flips the direction, even on a newly chosen column; with details hidden the state
// stays unchanged and false is returned.
bool TSortState::ColumnClick(std::int32_t column, bool showDetails) {
  if (!showDetails) return false;
  Column = column;
  Descending = !Descending;
  return true;
}

}  // namespace kel::state
