// The password database: round trips, the "PT98" layout and a fixture made
// from the format alone, every load and save failure, a save cut short at
// every file call, and the entry list's comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/FilePassword.h"
#include "crypto/MessageLoop.h"
#include "tests/support/CrashHook.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/TempDir.h"
#include "pwdstore/PwdTab.h"
#include "Pt98Fixture.h"

namespace kel {
namespace {

using keltest::Bytes;
using keltest::CrashHook;
using keltest::HookRule;
using keltest::ScriptedHook;
using keltest::TempDir;
using kel::file::Op;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Hands over the string's bytes and full size, so masters longer than 16 characters reach
// SetPassword whole; the cut to 16 key characters tested below is the table's own.
void SetMaster(TQJ_PwdTable& t, const std::string& pwd) {
  t.Master.SetPassword(pwd.data(), static_cast<std::int32_t>(pwd.size()));
}

// Copies the list in index order. The list keeps its lines sorted, so the result is the order that
// the expected values below are written in.
Lines ListOf(const TQJ_EntryList& e) {
  Lines out;
  for (std::int32_t i = 0; i < e.Count(); ++i) out.emplace_back(e[i]);
  return out;
}

// Add refuses a line equal to one already held when letter case is ignored, so case twins are
// dropped here without a trace.
void Fill(TQJ_EntryList& e, const Lines& lines) {
  for (const auto& l : lines) e.Add(l);
}

// Always adds a whole block of 1 to 8 bytes: 34 gives 40, 40 gives 48, and 0 gives 8. A file is 14
// header bytes plus Padded(L).
std::int64_t Padded(std::int64_t l) { return l + 8 - l % 8; }

// Little-endian read. The top byte is widened to 32 bits before the shift by 24, so a byte above
// 0x7F does not shift into the sign bit of an int.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// Inverse of U32At; the tests use it to rewrite the L field at offset 4. A negative length passed
// through uint32_t is written as its two's complement, e.g. -1 as FF FF FF FF.
void PutU32At(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Counts message-loop turns while CountTurn is installed as the loop hook.
int g_turns = 0;
void CountTurn() { ++g_turns; }

// Resets the count and installs the hook; the destructor removes it so no later test is counted.
// ChunkBoundaries closes one counter before making the next, so the save and the load are counted
// apart.
struct TurnCounter {
  TurnCounter() {
    g_turns = 0;
    SetMessageLoopTurn(&CountTurn);
  }
  ~TurnCounter() { SetMessageLoopTurn(nullptr); }
};

// A database folder and a table pointed at it.
class PwdTabTest : public ::testing::Test {
 protected:
  // Every test of this fixture works on one database path with the master "Master12", unless a
  // test changes it.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    path = dir / "xwords.001";
    table.Master.Dir = path;
    SetMaster(table, "Master12");
  }

  // Saves lines with the fixture's table and leaves its list empty.
  Bytes SaveLines(const Lines& lines) {
    // The list is wiped after the save, so a second SaveLines call writes only its own lines;
    // SaveReplacesTheDatabase relies on this.
    Fill(table.Entries, lines);
    EXPECT_EQ(table.SaveTable(), rcOk);
    table.WipeEntries();
    return keltest::ReadAll(path);
  }

  std::int32_t LoadWith(const std::string& master, std::int32_t decode, TQJ_PwdTable& t) {
    // Sets the path on every call, so a table whose Dir was moved elsewhere is pointed back at the
    // fixture's file before the load.
    t.Master.Dir = path;
    SetMaster(t, master);
    return t.LoadTable(decode);
  }

  TempDir dir;
  std::string path;
  TQJ_PwdTable table;
};

// saved goes through Add, so loaded is also deduplicated ignoring case.
struct RoundTripCase {
  const char* name;
  Lines saved;
  Lines loaded;  // as sorted by the list
};

TEST_F(PwdTabTest, RoundTripKeepsLinesAndLayout) {
  // In "lone CR and LF" each CR, LF or CR LF ends a line on load, so "w=4\r\n\r\nv=5" and "z=3\n"
  // both give an empty line; the list keeps that empty line once.
  const RoundTripCase cases[] = {
      {"empty", {}, {}},
      {"one", {"c:\\docs\\letter.doc=secret1"}, {"c:\\docs\\letter.doc=secret1"}},
      {"sorted ignoring case",
       {"C:\\b.txt=pw2", "c:\\a.txt=pw1", "c:\\C.txt=pw3"},
       {"c:\\a.txt=pw1", "C:\\b.txt=pw2", "c:\\C.txt=pw3"}},
      {"= in password and path", {"c:\\f=pa=ss=", "c:\\we=ird\\g=p"}, {"c:\\f=pa=ss=", "c:\\we=ird\\g=p"}},
      {"case twins are one line", {"C:\\X=Secret", "c:\\x=secret"}, {"C:\\X=Secret"}},
      {"ANSI bytes", {"c:\\\xC4rger\xE9.doc=p\xFC\xDF" "8"}, {"c:\\\xC4rger\xE9.doc=p\xFC\xDF" "8"}},
      // Line ends inside a line come back as line breaks of their own.
      {"lone CR and LF", {"x=1\ry=2", "z=3\n", "w=4\r\n\r\nv=5"}, {"", "v=5", "w=4", "x=1", "y=2", "z=3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted from the list after Fill, so a dropped case twin adds nothing. Example: "case twins"
    // keeps "C:\X=Secret", 11 + 2 = 13 bytes, padded to 16, file of 30 bytes.
    std::int64_t textLen = 0;
    Fill(table.Entries, c.saved);
    for (std::int32_t i = 0; i < table.Entries.Count(); ++i) textLen += table.Entries[i].size() + 2;
    ASSERT_EQ(table.SaveTable(), rcOk);
    table.WipeEntries();

    const Bytes file = keltest::ReadAll(path);
    // Header layout as the gcrypt test reads it: "PT98", L at offset 4, checksum at 8, key check
    // at 12, cipher text from 14.
    ASSERT_EQ(static_cast<std::int64_t>(file.size()), 14 + Padded(textLen));
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "PT98");
    EXPECT_EQ(U32At(file, 4), static_cast<std::uint32_t>(textLen));

    TQJ_PwdTable other;
    // Decode 0 only checks the key: it succeeds without loading any entry.
    EXPECT_EQ(LoadWith("Master12", 0, other), rcOk);
    EXPECT_EQ(other.Entries.Count(), 0);
    ASSERT_EQ(LoadWith("Master12", 1, other), rcOk);
    EXPECT_EQ(ListOf(other.Entries), c.loaded);
    // The save leaves no temporary file beside the database.
    EXPECT_EQ(dir.List(), Lines{"xwords.001"});
  }
}

// The turn formula implies 10240-byte chunks of padded text: 10231 pads to 10232, one turn; 10240
// pads to 10248, two turns; 25000 pads to 25008, three turns.
TEST_F(PwdTabTest, ChunkBoundaries) {
  // One line of textLen - 2 bytes plus CR LF; the load turns the message
  // loop once per chunk, the save never.
  for (std::int64_t textLen : {10231, 10232, 10239, 10240, 10241, 20472, 20480, 25000}) {
    SCOPED_TRACE(textLen);
    std::string line = "c:\\big=";
    line += std::string(static_cast<std::size_t>(textLen - 2) - line.size(), 'q');
    // A distinct last byte makes a lost or shifted tail show in the comparison.
    line.back() = 'E';
    {
      TurnCounter turns;
      const Bytes file = SaveLines({line});
      EXPECT_EQ(g_turns, 0);
      ASSERT_EQ(static_cast<std::int64_t>(file.size()), 14 + Padded(textLen));
    }
    TurnCounter turns;
    TQJ_PwdTable other;
    ASSERT_EQ(LoadWith("Master12", 1, other), rcOk);
    EXPECT_EQ(g_turns, (Padded(textLen) + 10239) / 10240);
    EXPECT_EQ(ListOf(other.Entries), Lines{line});
  }
}

// Each master is tried in both modes: a wrong or differently cased master is refused by the key
// check alone, before any decoding.
TEST_F(PwdTabTest, MasterPasswordMustMatch) {
  SaveLines({"c:\\a=secret1"});
  struct Case {
    const char* master;
    std::int32_t rc;
  } cases[] = {
      {"Master12", rcOk},   {"master12", rcBadPassword}, {"MASTER12", rcBadPassword},
      {"Master1", rcBadPassword}, {"Master123", rcBadPassword}, {"Nester12", rcBadPassword},
  };
  for (const auto& c : cases) {
    for (std::int32_t decode : {0, 1}) {
      SCOPED_TRACE(std::string(c.master) + (decode ? " decoded" : " key check"));
      TQJ_PwdTable other;
      EXPECT_EQ(LoadWith(c.master, decode, other), c.rc);
      // Entries arrive only when the master matches and decode is 1.
      EXPECT_EQ(other.Entries.Count(), (c.rc == rcOk && decode) ? 1 : 0);
    }
  }
}

// The key is made from the first 16 characters, so both longer masters give the same key. With 15
// characters the key repeats them, so key byte 15 comes from 'a' instead of 'p' and the load is
// refused.
TEST_F(PwdTabTest, OnlyFirstSixteenMasterCharactersCount) {
  SetMaster(table, "abcdefghijklmnopQRST");
  SaveLines({"c:\\a=secret1"});
  for (const char* m : {"abcdefghijklmnop", "abcdefghijklmnopXYZ"}) {
    TQJ_PwdTable other;
    EXPECT_EQ(LoadWith(m, 1, other), rcOk) << m;
    EXPECT_EQ(other.Entries.Count(), 1);
  }
  TQJ_PwdTable other;
  EXPECT_EQ(LoadWith("abcdefghijklmno", 1, other), rcBadPassword);
}

// Fewer than 14 bytes cannot hold a header and fail as a read; a full header with any other
// signature, even only in letter case, is rcNotCrypted, in both modes.
TEST_F(PwdTabTest, ShortOrForeignHeader) {
  const Bytes good = SaveLines({"c:\\a=secret1"});
  struct Case {
    const char* name;
    Bytes content;
    std::int32_t rc;
  };
  auto withSig = [&](const char* sig) {
    Bytes b = good;
    std::memcpy(b.data(), sig, 4);
    return b;
  };
  const Case cases[] = {
      {"empty file", {}, rcReadFailed},
      {"10 bytes", Bytes(good.begin(), good.begin() + 10), rcReadFailed},
      {"13 bytes", Bytes(good.begin(), good.begin() + 13), rcReadFailed},
      {"lower case", withSig("pt98"), rcNotCrypted},
      {"PT99", withSig("PT99"), rcNotCrypted},
      {"QT98", withSig("QT98"), rcNotCrypted},
      {"PT9 ", withSig("PT9 "), rcNotCrypted},
  };
  for (const auto& c : cases) {
    for (std::int32_t decode : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (decode ? " decoded" : " key check"));
      ASSERT_TRUE(keltest::WriteAll(path, c.content));
      TQJ_PwdTable other;
      EXPECT_EQ(LoadWith("Master12", decode, other), c.rc);
      EXPECT_EQ(other.Entries.Count(), 0);
    }
  }
}

TEST_F(PwdTabTest, LengthFieldMustFitTheData) {
  // Two lines of 12 + 2 and 18 + 2 bytes: L = 34, P = 40.
  const Bytes good = SaveLines({"c:\\a=secret1", "c:\\bbbbbb=secret22"});
  // 12 + 2 plus 18 + 2 gives 34; padded this is 40 data bytes and a 54-byte file.
  ASSERT_EQ(U32At(good, 4), 34u);
  struct Case {
    const char* name;
    std::int64_t length;  // the L field
    int dataDelta;        // bytes appended (+) or cut (-) at the end
    std::int32_t rc;
  } cases[] = {
      {"as written", 34, 0, rcOk},
      {"negative", -1, 0, rcBadPassword},
      {"most negative", INT32_MIN, 0, rcBadPassword},
      {"one block short", 31, 0, rcBadPassword},
      {"equal to the data", 40, 0, rcBadPassword},
      {"beyond the data", 100000, 0, rcBadPassword},
      {"largest", INT32_MAX, 0, rcBadPassword},
      {"data not whole blocks", 34, 3, rcBadPassword},
      {"last block missing", 34, -8, rcBadPassword},
      {"header only", 34, -40, rcBadPassword},
  };
  // L is accepted only when its padded length equals the data's size: 31 pads to 32 and 40 pads to
  // 48, neither 40; 43 data bytes are not whole blocks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    PutU32At(b, 4, static_cast<std::uint32_t>(c.length));
    if (c.dataDelta > 0) b.insert(b.end(), static_cast<std::size_t>(c.dataDelta), 0x5A);
    if (c.dataDelta < 0) b.resize(b.size() - static_cast<std::size_t>(-c.dataDelta));
    ASSERT_TRUE(keltest::WriteAll(path, b));
    TQJ_PwdTable other;
    EXPECT_EQ(LoadWith("Master12", 1, other), c.rc);
    EXPECT_EQ(other.Entries.Count() > 0, c.rc == rcOk);
    // The master password test reads the header only.
    EXPECT_EQ(LoadWith("Master12", 0, other), rcOk);
  }
}

TEST_F(PwdTabTest, TextMustEndInCrLfWithoutZeroBytes) {
  // The checksum covers the padded text, not L: a length moved within the
  // same padded length keeps it matching. Our writer ends every text in
  // CR LF and writes no zero byte, so anything else is damage.
  const Lines l47 = {"c:\\docs\\letter.doc=secret1", "c:\\tax.xls=pw4567"};   // L mod 8 = 7
  const Lines l48 = {"c:\\docs\\letter.doc=secret1", "c:\\tax.xls=pw45678"};  // L mod 8 = 0
  // Each delta keeps the padded length: l47 lowered by 1 to 7 stays at 48; l48 raised by 1 to 7
  // stays at 56; the empty list raised stays at 8, so the text then takes in padding and no longer
  // ends in CR LF.
  struct Case {
    const char* name;
    Lines lines;
    int from, to;  // changes to the L field, both ends included
    std::int32_t rc;
  } cases[] = {
      {"as written", l47, 0, 0, rcOk},
      {"as written, L a multiple of 8", l48, 0, 0, rcOk},
      {"empty list", {}, 0, 0, rcOk},
      {"lowered within the padded length", l47, -7, -1, rcBadPassword},
      {"cut to a lone LF", {"c:\\a=secret1\n"}, -2, -2, rcBadPassword},
      {"raised into the padding", l48, 1, 7, rcBadPassword},
      {"empty list raised into the padding", {}, 1, 7, rcBadPassword},
      {"zero byte in a password", {"c:\\a=se\0cret1"s, "c:\\b=secret2"}, 0, 0, rcBadPassword},
      {"zero byte as a line", {"\0"s, "c:\\b=secret2"}, 0, 0, rcBadPassword},
      {"zero byte before the last CR LF", {"c:\\b=secret2\0"s}, 0, 0, rcBadPassword},
  };
  for (const auto& c : cases) {
    for (int delta = c.from; delta <= c.to; ++delta) {
      SCOPED_TRACE(std::string(c.name) + ", L " + std::to_string(delta));
      const Bytes good = SaveLines(c.lines);
      const std::int64_t written = U32At(good, 4);
      const std::int64_t length = written + delta;
      // Otherwise the data's size alone would give the damage away.
      ASSERT_GE(length, 0);
      ASSERT_EQ(Padded(length), Padded(written));
      Bytes b = good;
      PutU32At(b, 4, static_cast<std::uint32_t>(length));
      ASSERT_TRUE(keltest::WriteAll(path, b));

      TQJ_PwdTable other;
      // A line already in the list must survive any refused load and be replaced by the file's
      // lines on success.
      other.Entries.Add("kept=as before");
      EXPECT_EQ(LoadWith("Master12", 1, other), c.rc);
      TQJ_EntryList expected;
      // Built through an entry list, so the expected lines get the same sort and deduplication as
      // the loaded ones.
      Fill(expected, c.rc == rcOk ? c.lines : Lines{"kept=as before"});
      EXPECT_EQ(ListOf(other.Entries), ListOf(expected));
      // The header is untouched, so the key check still passes after a refused decode.
      EXPECT_EQ(LoadWith("Master12", 0, other), rcOk);
    }
  }
}

TEST_F(PwdTabTest, DamagedFileLoadsNothing) {
  std::string big = "c:\\big=" + std::string(15000, 'x');
  const Bytes good = SaveLines({"c:\\a=secret1", big});
  // Offsets 8 and 11 are the ends of the checksum field, 14 the first cipher byte, 14 + 10239 and
  // 14 + 10240 the last byte of the first chunk and the first of the second, and the last byte of
  // the file; each flip is refused as rcBadPassword.
  const std::size_t at[] = {8, 11, 14, 14 + 10239, 14 + 10240, good.size() - 1};
  for (std::size_t pos : at) {
    SCOPED_TRACE(pos);
    Bytes b = good;
    b[pos] ^= 0x01;
    ASSERT_TRUE(keltest::WriteAll(path, b));
    TQJ_PwdTable other;
    other.Entries.Add("kept=as before");
    EXPECT_EQ(LoadWith("Master12", 1, other), rcBadPassword);
    EXPECT_EQ(ListOf(other.Entries), Lines{"kept=as before"});
  }
}

TEST_F(PwdTabTest, OnlyAMissingFileMeansNoDatabase) {
  TQJ_PwdTable other;
  // Missing file and missing folder: no database yet, and none is made.
  EXPECT_EQ(LoadWith("Master12", 1, other), rcOpenFailed);
  // A missing folder gives the same result as a missing file, and the load makes neither.
  other.Master.Dir = dir / "nofolder" + keltest::kSep + "xwords.001";
  EXPECT_EQ(other.LoadTable(1), rcOpenFailed);
  EXPECT_TRUE(dir.List().empty());
  // An empty path cannot be opened for reading or created for writing.
  other.Master.Dir.clear();
  EXPECT_EQ(other.LoadTable(1), rcOpenFailed);
  EXPECT_EQ(other.SaveTable(), rcCreateFailed);

  // A database that exists but cannot be read is not an empty one.
  SaveLines({"c:\\a=secret1"});
  struct Case {
    const char* name;
    HookRule rule;
  } cases[] = {
      {"open denied", {Op::openRead, "xwords.001"}},
      {"size fails", {Op::size, "xwords.001"}},
      {"header read fails", {Op::read, "xwords.001", 1}},
      {"chunk read fails", {Op::read, "xwords.001", 2}},
      {"chunk read short", {Op::read, "xwords.001", 2, false, 7}},
  };
  // Each rule breaks one file call of the load: a database that exists but cannot be read gives
  // rcReadFailed, never an empty table, and the list in memory is kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHook hook({c.rule});
    TQJ_PwdTable t;
    t.Entries.Add("kept=as before");
    EXPECT_EQ(LoadWith("Master12", 1, t), rcReadFailed);
    EXPECT_EQ(ListOf(t.Entries), Lines{"kept=as before"});
    // Proves the rule was reached, so the result comes from the injected failure.
    EXPECT_GT(hook.rules[0].seen, 0);
  }
}

#ifdef _WIN32
TEST_F(PwdTabTest, LockedDatabaseIsNeitherReadNorReplaced) {
  const Bytes before = SaveLines({"c:\\a=secret1"});
  // Share mode 0 keeps every other open out while the handle is held.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  TQJ_PwdTable t;
  // A locked file is a read failure, not a missing database.
  EXPECT_EQ(LoadWith("Master12", 1, t), rcReadFailed);
  t.Entries.Add("c:\\new=pw");
  EXPECT_NE(t.SaveTable(), rcOk);
  CloseHandle(h);
  // The save failed without touching the file or leaving a temporary.
  EXPECT_EQ(keltest::ReadAll(path), before);
  EXPECT_EQ(dir.List(), Lines{"xwords.001"});
}
#endif

TEST_F(PwdTabTest, FailedSaveKeepsTheOldDatabase) {
  // Write calls are numbered in order: 1 the header, 2 to 4 the three chunks, then a seek and
  // write 5 for the checksum, which is known only after all the data.
  const std::string big = "c:\\big=" + std::string(25000, 'n');  // header, 3 chunks, checksum
  // The temporary is named after the database.
  const std::string temp = "xwords.001.~kd";
  struct Case {
    const char* name;
    HookRule rule;
    std::int32_t rc;
    int failures;
  } cases[] = {
      // Both names are refused: the one beside the database, then "~kdN.tmp".
      {"create", {Op::create, ".tmp", 0}, rcCreateFailed, 2},
      {"header write", {Op::write, temp, 1}, rcWriteFailed, 1},
      {"first chunk", {Op::write, temp, 2}, rcWriteFailed, 1},
      {"second chunk", {Op::write, temp, 3}, rcWriteFailed, 1},
      {"last chunk", {Op::write, temp, 4}, rcWriteFailed, 1},
      {"checksum seek", {Op::seek, temp, 1}, rcWriteFailed, 1},
      {"checksum write", {Op::write, temp, 5}, rcWriteFailed, 1},
      {"flush", {Op::flush, temp, 1}, rcWriteFailed, 1},
      {"close", {Op::close, temp, 1}, rcWriteFailed, 1},
      {"replace", {Op::moveReplace, temp, 1}, rcWriteFailed, 1},
  };
  // Each failure is tried once with an older database to keep and once on a first save, which must
  // leave the folder empty.
  for (bool hadDatabase : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (hadDatabase ? "" : ", first save"));
      TempDir d;
      table.Master.Dir = d / "xwords.001";
      Bytes before;
      if (hadDatabase) {
        table.Entries.Add("c:\\old=secret1");
        ASSERT_EQ(table.SaveTable(), rcOk);
        table.WipeEntries();
        before = keltest::ReadAll(table.Master.Dir);
      }
      Fill(table.Entries, {"c:\\new=secret2", big});
      {
        ScriptedHook hook({c.rule});
        EXPECT_EQ(table.SaveTable(), c.rc);
        EXPECT_EQ(hook.failures, c.failures);
      }
      // A failed save keeps the entries in memory for another try.
      EXPECT_EQ(table.Entries.Count(), 2);
      table.WipeEntries();
      if (hadDatabase) {
        EXPECT_EQ(keltest::ReadAll(table.Master.Dir), before);
        EXPECT_EQ(d.List(), Lines{"xwords.001"});
      } else {
        EXPECT_TRUE(d.List().empty());
      }
    }
  }
}

TEST_F(PwdTabTest, SaveReplacesTheDatabase) {
  SaveLines({"c:\\old=secret1", "c:\\gone=secret3"});
  // The entry "gone" must be absent after loading, so the second save replaced the file rather
  // than merging into it.
  SaveLines({"c:\\old=secret2"});
  EXPECT_EQ(dir.List(), Lines{"xwords.001"});
  TQJ_PwdTable other;
  ASSERT_EQ(LoadWith("Master12", 1, other), rcOk);
  EXPECT_EQ(ListOf(other.Entries), Lines{"c:\\old=secret2"});
}

// A leftover of an unfinished save: "xwords.001.~kd<N>.tmp".
bool IsNamedTemporary(const std::string& name) {
  // The middle part must be one or more digits: "xwords.001.~kd12.tmp" matches,
  // "xwords.001.~kd.tmp" fails the size check.
  const std::string head = "xwords.001.~kd", tail = ".tmp";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string n = name.substr(head.size(), name.size() - head.size() - tail.size());
  return n.find_first_not_of("0123456789") == std::string::npos;
}

TEST(PwdTabCrashTest, SaveCutShortLeavesTheOldOrTheNewDatabase) {
  const std::string big = "c:\\big=" + std::string(12000, 'b');  // two chunks
  const Lines before = {"c:\\a=secret1", "c:\\b=secret2", "c:\\gone=secret3"};
  const Lines after = {"c:\\a=secret1", "c:\\b=changed2", big, "c:\\new=secret4"};
  // Passes lines through an entry list so the expectations use the list's order and deduplication.
  auto sorted = [](const Lines& lines) {
    TQJ_EntryList e;
    Fill(e, lines);
    return ListOf(e);
  };
  for (bool hadDatabase : {true, false}) {
    // Stops the save at file call k, for k = 1, 2, ..., until one save runs to its end; the assert
    // bounds the loop.
    for (int k = 1;; ++k) {
      SCOPED_TRACE((hadDatabase ? "replacing, stop at call " : "first save, stop at call ") + std::to_string(k));
      ASSERT_LT(k, 100) << "the save never ends";
      TempDir d;
      TQJ_PwdTable t;
      t.Master.Dir = d / "xwords.001";
      SetMaster(t, "Master12");
      if (hadDatabase) {
        Fill(t.Entries, before);
        ASSERT_EQ(t.SaveTable(), rcOk);
        t.WipeEntries();
      }
      Fill(t.Entries, after);

      CrashHook crash(k);
      const std::int32_t rc = t.SaveTable();
      const bool finished = !crash.stopped();
      if (finished) {
        EXPECT_EQ(rc, rcOk);
      }
      t.WipeEntries();
      // Removes the hook so the checks' own file calls are neither counted nor stopped.
      kel::file::SetFaultHook(nullptr);  // the checks read through the file layer
      // Each outcome is checked as left by the stop and again after crash.PowerLoss().
      for (bool powerLoss : {false, true}) {
        SCOPED_TRACE(powerLoss ? "after a power loss" : "after the stop");
        if (powerLoss) crash.PowerLoss();
        bool database = false;
        for (const auto& name : d.List()) {
          if (name == "xwords.001")
            database = true;
          else
            EXPECT_TRUE(IsNamedTemporary(name)) << name;
        }
        if (finished) {
          EXPECT_EQ(d.List(), Lines{"xwords.001"});
        }
        if (!database) {
          // A database may be missing only on a first save that did not finish.
          EXPECT_FALSE(hadDatabase || finished) << "no database left";
          continue;
        }
        TQJ_PwdTable check;
        check.Master.Dir = t.Master.Dir;
        SetMaster(check, "Master12");
        // Whatever database is present must load completely: a stop may leave the old or the new
        // content, never a mix.
        ASSERT_EQ(check.LoadTable(1), rcOk);
        const Lines got = ListOf(check.Entries);
        if (finished) {
          EXPECT_EQ(got, sorted(after));
        } else {
          EXPECT_TRUE(got == sorted(after) || (hadDatabase && got == sorted(before))) << got.size() << " lines";
        }
      }
      if (finished) break;
    }
  }
}

// The fixture comes from the format alone; a key check over all 16 key
// bytes, a different key rule or a different checksum fails it.
TEST(PwdTabFixtureTest, LoadsAndSavesBackByteForByte) {
  // The saved bytes must equal the fixture, so the writer's output follows only from the master
  // and the lines.
  const Bytes fixture(std::begin(keltest::kFixtureFile), std::end(keltest::kFixtureFile));
  TempDir dir;
  TQJ_PwdTable t;
  t.Master.Dir = dir / "xwords.001";
  SetMaster(t, keltest::kFixtureMaster);
  ASSERT_TRUE(keltest::WriteAll(t.Master.Dir, fixture));
  // The key check passes before the decoding load.
  EXPECT_EQ(t.LoadTable(0), rcOk);
  ASSERT_EQ(t.LoadTable(1), rcOk);
  EXPECT_EQ(ListOf(t.Entries), keltest::kFixtureLines);

  t.Master.Dir = dir / "saved.001";
  ASSERT_EQ(t.SaveTable(), rcOk);
  EXPECT_EQ(keltest::ReadAll(t.Master.Dir), fixture);
}

// No master is set: the save is refused and no file is made.
TEST(PwdTabKeyTest, NoKeyFromAnEmptyMaster) {
  TempDir dir;
  TQJ_PwdTable t;
  t.Master.Dir = dir / "xwords.001";
  t.Entries.Add("c:\\a=secret1");
  EXPECT_EQ(t.SaveTable(), rcBadPassword);
  EXPECT_TRUE(dir.List().empty());
}

// Each case is checked both ways; results compare by sign only.
TEST(CompareTextTest, FoldsLetterCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"", "", 0},
      {"c:\\Docs\\A.TXT", "C:\\docs\\a.txt", 0},
      {"a\xAD" "b", "ab", 1},  // a soft hyphen is a character like any other
      // Accented capitals and small letters of the code page are one letter.
      {"c:\\Gr\xD6\xDF" "e \xDC" "bung.txt", "C:\\GR\xF6\xDF" "E \xFC" "BUNG.TXT", 0},
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", 0},
      {"\xC4", "\xE0", 1},   // and sort as their small letter
      {"\xD7", "\xF7", -1},  // signs, no letters
      {"\xDF", "ss", 1},      // the sharp s has no capital of its own
      {"ab", "abc", -1},
      {"Z", "a", 1},
      {"_", "a", -1},
      {"[", "A", -1},
      {"a=1", "a=2", -1},
      {"a\x80", "a\x7F", 1},  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(CompareText(c.a, c.b)), c.sign);
    EXPECT_EQ(sign(CompareText(c.b, c.a)), -c.sign);
  }
}

TEST(EntryListTest, SortedUniqueIgnoringCaseOnly) {
  TQJ_EntryList e;
  EXPECT_TRUE(e.Add("c:\\b=2"));
  EXPECT_TRUE(e.Add("a\xAD" "b=x"));
  EXPECT_TRUE(e.Add("ab=x"));
  // A case twin of "ab=x" is refused.
  EXPECT_FALSE(e.Add("AB=X"));
  EXPECT_TRUE(e.Add("C:\\A=1"));
  EXPECT_TRUE(e.Add("noequals"));
  EXPECT_TRUE(e.Add("c:\\p=ir=v"));
  // The soft hyphen line sorts after "ab=x" because 'b' (0x62) is below 0xAD.
  EXPECT_EQ(ListOf(e), (Lines{"ab=x", "a\xAD" "b=x", "C:\\A=1", "c:\\b=2", "c:\\p=ir=v", "noequals"}));
  for (std::int32_t i = 1; i < e.Count(); ++i) EXPECT_LT(CompareText(e[i - 1], e[i]), 0);

  struct Case {
    const char* name;
    std::int32_t index;
  } lookups[] = {
      {"ab", 0}, {"AB", 0}, {"a\xAD" "b", 1}, {"c:\\a", 2}, {"c:\\p", 4},
      {"c:\\p=ir", 4}, {"C:\\P=IR", 4}, {"c:\\p=i", -1}, {"c:\\p=ir=v", -1},
      {"noequals", -1}, {"", -1}, {"a", -1},
  };
  for (const auto& l : lookups) EXPECT_EQ(e.IndexOfName(l.name), l.index) << l.name;
  EXPECT_EQ(e.ValueAfter(4, "c:\\p"), "ir=v");
  EXPECT_EQ(e.ValueAfter(4, "c:\\p=ir"), "v");

  // A line that could be the entry of a longer name is that one's when the
  // table says it is taken; only names ending before a later "=" are asked.
  std::vector<std::string> asked;
  auto takenBy = [&](const char* owner) {
    return [&asked, owner](std::string_view longer) {
      asked.emplace_back(longer);
      return longer == owner;
    };
  };
  // The line belongs to the longer name, so the shorter one finds nothing; only "c:\p=ir" is
  // asked.
  EXPECT_EQ(e.IndexOfName("c:\\p", takenBy("c:\\p=ir")), -1);
  EXPECT_EQ(asked, (Lines{"c:\\p=ir"}));
  asked.clear();
  EXPECT_EQ(e.IndexOfName("c:\\p", takenBy("none")), 4);
  // The names at 987 and 988 have no later "=" in their lines, so nothing is asked and the list
  // still holds one name.
  EXPECT_EQ(e.IndexOfName("c:\\p=ir", takenBy("c:\\p=ir")), 4);
  EXPECT_EQ(e.IndexOfName("c:\\a", takenBy("c:\\a")), 2);
  EXPECT_EQ(asked, (Lines{"c:\\p=ir"}));

  // Deleting shifts the indexes down: the soft hyphen line moves to 0.
  e.Delete(0);
  EXPECT_EQ(e.IndexOfName("ab"), -1);
  EXPECT_EQ(e.IndexOfName("a\xAD" "b"), 0);
  EXPECT_EQ(e.Count(), 5);
  e.Clear();
  EXPECT_EQ(e.Count(), 0);
  EXPECT_TRUE(e.Add("ab=x"));
}

// Names that differ by a soft hyphen stay two entries through a save and a load, each keeping its
// own password.
TEST_F(PwdTabTest, SoftHyphenPathsStayTwoEntries) {
  SaveLines({"c:\\a\xAD" "b=first1", "c:\\ab=second2"});
  TQJ_PwdTable other;
  ASSERT_EQ(LoadWith("Master12", 1, other), rcOk);
  ASSERT_EQ(other.Entries.Count(), 2);
  EXPECT_EQ(other.Entries.ValueAfter(other.Entries.IndexOfName("c:\\ab"), "c:\\ab"), "second2");
  EXPECT_EQ(other.Entries.ValueAfter(other.Entries.IndexOfName("c:\\a\xAD" "b"), "c:\\a\xAD" "b"), "first1");
}

TEST(WipeStreamTest, ZeroesAllAndKeepsTheSize) {
  // Sizes around the 10240-byte chunk and zero; WipeStream must zero every byte and keep the size.
  for (std::size_t size : {0, 1, 10240, 10241, 25000}) {
    SCOPED_TRACE(size);
    TQJ_MemoryStream s;
    const Bytes data = keltest::Pattern(size, 7);
    s.Write(data.data(), data.size());
    WipeStream(s);
    ASSERT_EQ(s.Size(), static_cast<std::int64_t>(size));
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(s.Data()[i], 0) << i;
  }
}

}  // namespace
}  // namespace kel
