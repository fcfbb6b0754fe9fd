// The file layer against the real file system, and its fault hook.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/FaultHooks.h"
#include "tests/support/Links.h"
#include "tests/support/TempDir.h"
#include "platform/file/File.h"

namespace kf = kel::file;
using keltest::Bytes;
using kel::file::Op;
using keltest::ReadAll;
using keltest::TempDir;
using keltest::WriteAll;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(File, WriteSeekReadTruncate) {
  TempDir dir;
  const std::string p = dir / "a.bin";
  kf::Error err = kf::Error::other;
  kf::File f = kf::File::Create(p, &err);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(err, kf::Error::none);
  ASSERT_TRUE(f.Write("0123456789", 10));
  EXPECT_TRUE(f.Write("", 0));
  EXPECT_EQ(f.Size(), 10);
  ASSERT_TRUE(f.Seek(2));
  ASSERT_TRUE(f.Write("ab", 2));
  ASSERT_TRUE(f.Seek(0));
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 16), 10);  // short only at the end
  EXPECT_EQ(std::string(buf, 10), "01ab456789");
  EXPECT_EQ(f.Read(buf, 4), 0);
  ASSERT_TRUE(f.Seek(6));
  ASSERT_TRUE(f.Truncate());
  EXPECT_EQ(f.Size(), 6);
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.Close());  // a second close is harmless
  EXPECT_EQ(ReadAll(p), Text("01ab45"));
}

TEST(File, OpenModesKeepOrReplaceContent) {
  TempDir dir;
  const std::string p = dir / "k.txt";
  ASSERT_TRUE(WriteAll(p, "keep me"));
  {
    kf::File rw = kf::File::OpenReadWrite(p);
    ASSERT_TRUE(rw.IsOpen());
    EXPECT_EQ(rw.Size(), 7);
    ASSERT_TRUE(rw.Write("K", 1));
  }  // the destructor closes
  EXPECT_EQ(ReadAll(p), Text("Keep me"));

  kf::Error err = kf::Error::none;
  EXPECT_FALSE(kf::File::CreateNew(p, &err).IsOpen());
  EXPECT_EQ(err, kf::Error::exists);
  EXPECT_EQ(ReadAll(p), Text("Keep me"));

  EXPECT_TRUE(kf::File::Create(p).IsOpen());
  EXPECT_EQ(ReadAll(p), Bytes());
  EXPECT_TRUE(kf::File::CreateNew(dir / "new.txt").IsOpen());
  EXPECT_TRUE(kf::Exists(dir / "new.txt"));
}

TEST(File, MoveKeepsTheHandle) {
  TempDir dir;
  kf::File a = kf::File::Create(dir / "m");
  kf::File b(std::move(a));
  EXPECT_FALSE(a.IsOpen());
  ASSERT_TRUE(b.IsOpen());
  EXPECT_TRUE(b.Write("x", 1));
  a = std::move(b);
  EXPECT_TRUE(a.IsOpen());
  EXPECT_EQ(a.Size(), 1);
}

TEST(File, MissingPathsReportNotFound) {
  TempDir dir;
  struct Case {
    const char* what;
    bool (*run)(const std::string& missing, kf::Error* err);
  } cases[] = {
      {"OpenRead", [](const std::string& m, kf::Error* e) { return kf::File::OpenRead(m, e).IsOpen(); }},
      {"OpenReadWrite", [](const std::string& m, kf::Error* e) { return kf::File::OpenReadWrite(m, e).IsOpen(); }},
      {"Create in a missing folder",
       [](const std::string& m, kf::Error* e) { return kf::File::Create(keltest::Join(m, "x"), e).IsOpen(); }},
      {"Delete", [](const std::string& m, kf::Error* e) { return kf::Delete(m, e); }},
      {"Rename", [](const std::string& m, kf::Error* e) { return kf::Rename(m, m + "2", e); }},
      {"MoveReplace", [](const std::string& m, kf::Error* e) { return kf::MoveReplace(m, m + "2", e); }},
  };
  for (const auto& c : cases) {
    kf::Error err = kf::Error::none;
    EXPECT_FALSE(c.run(dir / "missing", &err)) << c.what;
    EXPECT_EQ(err, kf::Error::notFound) << c.what;
  }
  std::uint32_t attrs = 0;
  EXPECT_FALSE(kf::GetAttributes(dir / "missing", &attrs));
  EXPECT_FALSE(kf::SetAttributes(dir / "missing", kf::attrArchive));
  EXPECT_FALSE(kf::Exists(dir / "missing"));
  EXPECT_EQ(dir.List(), std::vector<std::string>());
}

// A stamp follows the file, not its name: a rename keeps it, a write
// changes its state, and another file moved in under the name is told
// apart.
TEST(File, StampsTellFilesAndTheirStatesApart) {
  TempDir dir;
  const std::string p = dir / "doc.bin", q = dir / "doc.bin.new", r = dir / "renamed";
  ASSERT_TRUE(WriteAll(p, "first"));
  kf::FileStamp byName, byHandle;
  ASSERT_TRUE(kf::StampOf(p, &byName));
  {
    kf::File f = kf::File::OpenRead(p);
    ASSERT_TRUE(f.Stamp(&byHandle));
  }
  EXPECT_EQ(byName, byHandle);
  EXPECT_EQ(byName.size, 5);

  ASSERT_TRUE(kf::Rename(p, r));
  kf::FileStamp moved;
  ASSERT_TRUE(kf::StampOf(r, &moved));
  EXPECT_EQ(moved, byName);
  ASSERT_TRUE(kf::Rename(r, p));

  // A later write: another size, or the same size at a later time.
  {
    kf::File f = kf::File::OpenReadWrite(p);
    ASSERT_TRUE(f.Seek(5));
    ASSERT_TRUE(f.Write("+", 1));
    kf::FileStamp grown;
    ASSERT_TRUE(f.Stamp(&grown));
    EXPECT_TRUE(grown.SameFile(byName));
    EXPECT_NE(grown, byName);
  }

  // Saved by a new file moved over the old one: another file.
  ASSERT_TRUE(WriteAll(q, "second"));
  kf::FileStamp before;
  ASSERT_TRUE(kf::StampOf(p, &before));
  ASSERT_TRUE(kf::MoveReplace(q, p));
  kf::FileStamp after;
  ASSERT_TRUE(kf::StampOf(p, &after));
  EXPECT_FALSE(after.SameFile(before));

  kf::FileStamp none;
  EXPECT_FALSE(kf::StampOf(dir / "missing", &none));
  EXPECT_FALSE(kf::File().Stamp(&none));
}

TEST(File, RenameNeverReplacesMoveReplaceDoes) {
  TempDir dir;
  ASSERT_TRUE(WriteAll(dir / "a", "A"));
  ASSERT_TRUE(WriteAll(dir / "b", "B"));
  kf::Error err = kf::Error::none;
  EXPECT_FALSE(kf::Rename(dir / "a", dir / "b", &err));
  EXPECT_EQ(err, kf::Error::exists);
  EXPECT_EQ(ReadAll(dir / "a"), Text("A"));
  EXPECT_EQ(ReadAll(dir / "b"), Text("B"));

  EXPECT_TRUE(kf::Rename(dir / "a", dir / "c", &err));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"b", "c"}));

  EXPECT_TRUE(kf::MoveReplace(dir / "c", dir / "b", &err));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(ReadAll(dir / "b"), Text("A"));

  EXPECT_TRUE(kf::Delete(dir / "b", &err));
  EXPECT_EQ(dir.List(), std::vector<std::string>());
}

// A read-only file is not replaced, on either side (POSIX rename would, and
// Wine's MoveFileEx would too); moves are reported to the hook.
TEST(File, MoveReplaceRefusesReadOnlyTargets) {
  TempDir dir;
  ASSERT_TRUE(WriteAll(dir / "new", "N"));
  ASSERT_TRUE(WriteAll(dir / "old", "O"));
  ASSERT_TRUE(kf::SetAttributes(dir / "old", kf::attrReadOnly));
  kf::Error err = kf::Error::none;
  EXPECT_FALSE(kf::MoveReplace(dir / "new", dir / "old", &err));
  EXPECT_EQ(err, kf::Error::accessDenied);
  EXPECT_EQ(ReadAll(dir / "old"), Text("O"));
  EXPECT_EQ(ReadAll(dir / "new"), Text("N"));

  struct MoveLog : kf::FaultHook {
    std::vector<std::string> moves;
    bool Fail(Op, const std::string&, std::int64_t*) override { return false; }
    void Moved(const std::string& from, const std::string& to) override { moves.push_back(from + ">" + to); }
  } log;
  kf::SetFaultHook(&log);
  ASSERT_TRUE(kf::SetAttributes(dir / "old", kf::attrNormal));
  EXPECT_TRUE(kf::MoveReplace(dir / "new", dir / "old", &err));
  EXPECT_TRUE(kf::Rename(dir / "old", dir / "other", &err));
  kf::SetFaultHook(nullptr);
  EXPECT_EQ(log.moves, (std::vector<std::string>{(dir / "new") + ">" + (dir / "old"),
                                                 (dir / "old") + ">" + (dir / "other")}));
  EXPECT_EQ(ReadAll(dir / "other"), Text("N"));
}

TEST(File, AttributesReadBack) {
  TempDir dir;
  const std::string p = dir / "f";
  ASSERT_TRUE(WriteAll(p, "x"));
  struct Case {
    std::uint32_t set, expect;
  } cases[] = {
      {kf::attrReadOnly, kf::attrReadOnly},
      {kf::attrHidden | kf::attrSystem, kf::attrHidden | kf::attrSystem},
      {kf::attrArchive, kf::attrArchive},
      {kf::attrReadOnly | kf::attrHidden | kf::attrArchive, kf::attrReadOnly | kf::attrHidden | kf::attrArchive},
      {kf::attrNormal, kf::attrNormal},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kf::SetAttributes(p, c.set)) << c.set;
    std::uint32_t got = 0;
    ASSERT_TRUE(kf::GetAttributes(p, &got));
    // Wine adds the archive bit to every file it reports.
    EXPECT_EQ(got & 0x07u, c.expect & 0x07u) << c.set;
  }
  std::uint32_t d = 0;
  ASSERT_TRUE(kf::GetAttributes(dir.path(), &d));
  EXPECT_TRUE(d & kf::attrDirectory);
}

// Every capital of Windows-1252 folds with its small letter (the run pins
// that code page, so the system's own fold is this one too); every other
// byte folds to itself alone.
TEST(File, FoldCaseJoinsEachCapitalWithItsSmallLetterOnly) {
  std::vector<std::pair<int, int>> pairs = {
      {0x8A, 0x9A},  // S caron
      {0x8C, 0x9C},  // OE
      {0x8E, 0x9E},  // Z caron
      {0x9F, 0xFF},  // Y diaeresis
  };
  for (int c = 'A'; c <= 'Z'; ++c) pairs.push_back({c, c + 0x20});
  // Not the multiplication sign: 0xD7 and 0xF7 are no letters.
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) pairs.push_back({c, c + 0x20});
  std::vector<int> smallOf(256);
  for (int c = 0; c < 256; ++c) smallOf[c] = c;  // the sharp s, micro sign, soft hyphen, ...
  for (const auto& [capital, small] : pairs) smallOf[capital] = small;
  for (int c = 0; c < 256; ++c) EXPECT_EQ(kf::FoldCase(static_cast<unsigned char>(c)), smallOf[c]) << std::hex << c;
}

// A link is told from the link itself, whatever it leads to; an open that
// refuses links fails on one, and no call changes what a link leads to.
TEST(FileLinks, LinksAreToldAndNeverReachedThrough) {
  TempDir dir;
  const std::string real = dir / "real";
  ASSERT_TRUE(WriteAll(dir / "target.txt", "target"));
#ifdef _WIN32
  ASSERT_TRUE(CreateDirectoryA(real.c_str(), nullptr));
#else
  ASSERT_EQ(mkdir(real.c_str(), 0777), 0);
#endif
  ASSERT_TRUE(WriteAll(keltest::Join(real, "inner.txt"), "inner"));
  const std::vector<std::string> links = {"link.txt", "inner.txt", "via", "moving.txt"};
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "link.txt", "target.txt"));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "inner.txt", "real/inner.txt"));  // same name, other folder
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "via", "real"));                  // a folder
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "moving.txt", "target.txt"));

  struct Case {
    std::string path;
    bool link;
  } cases[] = {
      {dir / "target.txt", false},
      {dir / "link.txt", true},
      {dir / "inner.txt", true},
      {dir / "via", true},
      {real, false},
      // A folder reached through a link is still the file's own folder.
      {keltest::Join(dir / "via", "inner.txt"), false},
      {dir / "missing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kf::IsLink(c.path), c.link) << c.path;

  for (const char* name : {"link.txt", "inner.txt"}) {
    SCOPED_TRACE(name);
    kf::Error err = kf::Error::none;
    EXPECT_FALSE(kf::File::OpenRead(dir / name, &err, kf::Links::refuse).IsOpen());
    EXPECT_EQ(err, kf::Error::link);
    err = kf::Error::none;
    EXPECT_FALSE(kf::File::OpenReadWrite(dir / name, &err, kf::Links::refuse).IsOpen());
    EXPECT_EQ(err, kf::Error::link);
    EXPECT_TRUE(kf::File::OpenRead(dir / name).IsOpen());  // followed when asked to
  }
  for (const std::string& plain : {dir / "target.txt", keltest::Join(dir / "via", "inner.txt")})
    EXPECT_TRUE(kf::File::OpenReadWrite(plain, nullptr, kf::Links::refuse).IsOpen()) << plain;

  // Windows and POSIX act on the link itself; Wine's calls would reach the
  // target, so they are refused there.
#ifdef _WIN32
  const bool onTheLink = !keltest::UnderWine();
#else
  const bool onTheLink = true;
#endif
  kf::Error err = kf::Error::none;
  EXPECT_EQ(kf::Rename(dir / "moving.txt", dir / "moved.txt", &err), onTheLink);
  EXPECT_EQ(err, onTheLink ? kf::Error::none : kf::Error::link);
  err = kf::Error::none;
  EXPECT_EQ(kf::Delete(dir / "link.txt", &err), onTheLink);
  EXPECT_EQ(err, onTheLink ? kf::Error::none : kf::Error::link);
  kf::SetAttributes(dir / "inner.txt", kf::attrReadOnly);
  std::uint32_t attrs = 0;
  ASSERT_TRUE(kf::GetAttributes(keltest::Join(real, "inner.txt"), &attrs));
  EXPECT_FALSE(attrs & kf::attrReadOnly);
  EXPECT_EQ(ReadAll(dir / "target.txt"), Text("target"));
  EXPECT_EQ(ReadAll(keltest::Join(real, "inner.txt")), Text("inner"));

  for (const std::string& link : links) keltest::RemoveLink(dir.path(), link);
  if (onTheLink) keltest::RemoveLink(dir.path(), "moved.txt");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"real", "target.txt"}));
}

// A name is free when nothing at all stands there: no file, no folder, no
// link, not even one whose target is gone (which Wine cannot see).
TEST(FileLinks, AFreeNameHasNothingAtIt) {
  TempDir dir;
  ASSERT_TRUE(WriteAll(dir / "file.txt", "file"));
  ASSERT_TRUE(WriteAll(dir / "doomed.txt", "doomed"));
#ifdef _WIN32
  ASSERT_TRUE(CreateDirectoryA((dir / "folder").c_str(), nullptr));
  const bool wine = keltest::UnderWine();
#else
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0777), 0);
  const bool wine = false;
#endif
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "link.txt", "file.txt"));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "dangling.txt", "doomed.txt"));
  ASSERT_TRUE(kf::Delete(dir / "doomed.txt"));
  const struct {
    const char* name;
    bool free;
  } cases[] = {{"missing.txt", true}, {"file.txt", false},   {"folder", false},
               {"link.txt", false},   {"dangling.txt", wine}};
  for (const auto& c : cases) EXPECT_EQ(kf::NameIsFree(dir / c.name), c.free) << c.name;
  // Asked all at once, in one read of the folder: the same answers.
  std::vector<std::string> all;
  for (const auto& c : cases) all.push_back(dir / c.name);
  const std::vector<bool> together = kf::NamesAreFree(all);
  ASSERT_EQ(together.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(together[i], cases[i].free) << "together: " << cases[i].name;
  keltest::RemoveLink(dir.path(), "link.txt");
  keltest::RemoveLink(dir.path(), "dangling.txt");
}

// Names asked together are told as each alone would be: the folder's
// entries are compared with them as the system compares names (letter case,
// short names), whatever else begins as they do.
TEST(FileLinks, NamesAskedTogetherAreToldAsEachAlone) {
  TempDir dir, other;
  for (const char* n : {"~", "~kd.tmp", "file.txt", "Long file name.text"}) ASSERT_TRUE(WriteAll(dir / n, n));
#ifdef _WIN32
  const bool folded = true;
  char shortPath[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameA((dir / "Long file name.text").c_str(), shortPath, MAX_PATH), 0u);
  const std::string shortName = std::string(shortPath).substr(std::string(shortPath).find_last_of('\\') + 1);
  ASSERT_NE(shortName, "Long file name.text");
#else
  const bool folded = false;
  const std::string shortName = "LONGFI~1.TEX";
#endif
  const struct {
    std::vector<std::string> names;
    std::vector<bool> free;
  } cases[] = {
      {{dir / "~", dir / "~~~~~~~~.~~~"}, {false, true}},
      {{dir / "~~~~~~~~.~~~", dir / "~"}, {true, false}},
      {{dir / "FILE.TXT", dir / "file.txt.cry"}, {!folded, true}},
      {{dir / shortName, dir / "Long file name"}, {!folded, true}},
      {{dir / "~", other / "~"}, {false, true}},
      {{dir / "*", dir / "~"}, {true, false}},
      {{dir / "missing.txt"}, {true}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::string asked;
    for (const std::string& n : c.names) asked += " " + n;
    EXPECT_EQ(kf::NamesAreFree(c.names), c.free) << asked;
    for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(kf::NameIsFree(c.names[i]), c.free[i]) << c.names[i];
  }
}

// Every name of a file counts, through its path and its open handle; a
// symbolic link counts itself.
TEST(FileLinks, LinkCountCountsTheNamesOfAFile) {
  TempDir dir;
  const std::string a = dir / "a.txt";
  ASSERT_TRUE(WriteAll(a, "shared"));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "sym.txt", "a.txt"));
  EXPECT_EQ(kf::LinkCount(a), 1);
  EXPECT_EQ(kf::LinkCount(dir / "sym.txt"), 1);
  EXPECT_EQ(kf::LinkCount(dir / "missing"), -1);
  EXPECT_EQ(kf::File::OpenRead(a).LinkCount(), 1);
  EXPECT_EQ(kf::File().LinkCount(), -1);

  ASSERT_TRUE(keltest::MakeHardLink(a, dir / "b.txt"));
  for (const std::string& name : {a, dir / "b.txt"}) {
    EXPECT_EQ(kf::LinkCount(name), 2) << name;
    EXPECT_EQ(kf::File::OpenRead(name).LinkCount(), 2) << name;
  }
  // One name goes, read-only or not; the other keeps the attributes.
  ASSERT_TRUE(kf::SetAttributes(dir / "b.txt", kf::attrReadOnly | kf::attrHidden));
  kf::Error err = kf::Error::other;
  EXPECT_TRUE(kf::DeleteName(dir / "b.txt", &err));
  EXPECT_EQ(err, kf::Error::none);
  EXPECT_FALSE(keltest::PathExists(dir / "b.txt"));
  EXPECT_EQ(kf::LinkCount(a), 1);
  std::uint32_t attrs = 0;
  ASSERT_TRUE(kf::GetAttributes(a, &attrs));
  EXPECT_TRUE(attrs & kf::attrReadOnly);
#ifdef _WIN32
  EXPECT_TRUE(attrs & kf::attrHidden);
#endif
  EXPECT_EQ(ReadAll(a), Text("shared"));
  ASSERT_TRUE(kf::SetAttributes(a, kf::attrNormal));
  ASSERT_TRUE(keltest::RemoveLink(dir.path(), "sym.txt"));
}

#ifdef _WIN32
// A reader that keeps writers out: a file open for writing elsewhere does
// not open, and while it is open nobody opens the file for writing. Other
// readers are let in.
TEST(FileWin32, ReadingThatDeniesWriters) {
  TempDir dir;
  const std::string p = dir / "w.txt";
  ASSERT_TRUE(WriteAll(p, "data"));
  HANDLE writer = CreateFileA(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  kf::Error err = kf::Error::none;
  EXPECT_FALSE(kf::File::OpenReadDenyWriters(p, &err).IsOpen());
  EXPECT_EQ(err, kf::Error::accessDenied);
  EXPECT_TRUE(kf::File::OpenRead(p).IsOpen());  // the ordinary reader shares writing
  CloseHandle(writer);

  kf::File reader = kf::File::OpenReadDenyWriters(p, &err);
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_EQ(err, kf::Error::none);
  EXPECT_FALSE(kf::File::OpenReadWrite(p).IsOpen());
  HANDLE late = CreateFileA(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  EXPECT_EQ(late, INVALID_HANDLE_VALUE);
  if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
  EXPECT_TRUE(kf::File::OpenRead(p).IsOpen());
  char buf[8] = {};
  EXPECT_EQ(reader.Read(buf, sizeof buf), 4);
}

// What only Windows enforces: files held open elsewhere. (Wine run as root
// enforces no read-only attribute, so that is left to the fault hook.)
TEST(FileWin32, HeldOpenWithoutSharing) {
  TempDir dir;
  const std::string p = dir / "held.txt";
  ASSERT_TRUE(WriteAll(p, "data"));
  HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  kf::Error err = kf::Error::none;
  EXPECT_FALSE(kf::File::OpenRead(p, &err).IsOpen());
  EXPECT_EQ(err, kf::Error::accessDenied);
  EXPECT_FALSE(kf::Rename(p, dir / "other", &err));
  EXPECT_EQ(err, kf::Error::accessDenied);
  EXPECT_FALSE(kf::Delete(p, &err));
  CloseHandle(h);
  EXPECT_TRUE(kf::Rename(p, dir / "other"));
}

TEST(FileWin32, OwnOpensShareReadAndWrite) {
  TempDir dir;
  const std::string p = dir / "s.txt";
  ASSERT_TRUE(WriteAll(p, "data"));
  kf::File r1 = kf::File::OpenRead(p);
  kf::File rw = kf::File::OpenReadWrite(p);
  kf::File r2 = kf::File::OpenRead(p);
  EXPECT_TRUE(r1.IsOpen());
  EXPECT_TRUE(rw.IsOpen());
  EXPECT_TRUE(r2.IsOpen());
}
#endif

// Every operation asks the hook first; a failure it injects leaves the disk as it was.
TEST(FileHook, EveryOperationCanBeFailed) {
  TempDir dir;
  const std::string p = dir / "h.txt";
  ASSERT_TRUE(WriteAll(p, "hooked"));
  struct Case {
    Op op;
    bool (*run)(const std::string& p);
  } cases[] = {
      {Op::openRead, [](const std::string& p) { return kf::File::OpenRead(p).IsOpen(); }},
      {Op::openReadWrite, [](const std::string& p) { return kf::File::OpenReadWrite(p).IsOpen(); }},
      {Op::create, [](const std::string& p) { return kf::File::Create(p).IsOpen(); }},
      {Op::create, [](const std::string& p) { return kf::File::CreateNew(p + ".new").IsOpen(); }},
      {Op::read, [](const std::string& p) { char b[4]; return kf::File::OpenRead(p).Read(b, 4) >= 0; }},
      {Op::write, [](const std::string& p) { return kf::File::OpenReadWrite(p).Write("X", 1); }},
      {Op::seek, [](const std::string& p) { return kf::File::OpenReadWrite(p).Seek(1); }},
      {Op::size, [](const std::string& p) { return kf::File::OpenRead(p).Size() >= 0; }},
      {Op::truncate, [](const std::string& p) { return kf::File::OpenReadWrite(p).Truncate(); }},
      {Op::flush, [](const std::string& p) { return kf::File::OpenReadWrite(p).Flush(); }},
      {Op::close, [](const std::string& p) { return kf::File::OpenRead(p).Close(); }},
      {Op::remove, [](const std::string& p) { return kf::Delete(p); }},
      {Op::rename, [](const std::string& p) { return kf::Rename(p, p + ".r"); }},
      {Op::moveReplace, [](const std::string& p) { return kf::MoveReplace(p, p + ".m"); }},
      {Op::setAttributes, [](const std::string& p) { return kf::SetAttributes(p, kf::attrReadOnly); }},
  };
  for (const auto& c : cases) {
    keltest::ScriptedHook hook({{c.op, "h.txt", 0}});
    EXPECT_FALSE(c.run(p)) << static_cast<int>(c.op);
    EXPECT_GE(hook.fired, 1) << static_cast<int>(c.op);
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"h.txt"});
  EXPECT_EQ(ReadAll(p), Text("hooked"));
  std::uint32_t attrs = 0;
  ASSERT_TRUE(kf::GetAttributes(p, &attrs));
  EXPECT_FALSE(attrs & kf::attrReadOnly);
}

TEST(FileHook, ShortReadFakeSizeAndReleasedHandle) {
  TempDir dir;
  const std::string p = dir / "s.bin";
  ASSERT_TRUE(WriteAll(p, "0123456789"));
  keltest::ScriptedHook hook({{Op::read, "", 1, false, 3}, {Op::size, "", 1, false, 1LL << 31}});
  kf::File f = kf::File::OpenRead(p);
  char buf[10];
  EXPECT_EQ(f.Read(buf, 10), 3);
  EXPECT_EQ(std::string(buf, 3), "012");
  EXPECT_EQ(f.Read(buf, 10), 7);  // the next read is real again
  EXPECT_EQ(f.Size(), 1LL << 31);
  EXPECT_EQ(f.Size(), 10);
  // A close that fails still lets the file go.
  hook.rules.push_back({Op::close, "", 1});
  EXPECT_FALSE(f.Close());
  EXPECT_FALSE(f.IsOpen());
  hook.rules.clear();
  EXPECT_TRUE(kf::Delete(p));
  // The hook sees each write's count and the path the file was opened with.
  kf::File w = kf::File::Create(dir / "w.bin");
  ASSERT_TRUE(w.Write("abcd", 4));
  auto writes = hook.Of(Op::write);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].count, 4);
  EXPECT_EQ(writes[0].path, dir / "w.bin");
}

}  // namespace
