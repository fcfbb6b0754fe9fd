// WipeFile: the steps, what each failure leaves, and taken throw-away names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "crypto/FilePassword.h"
#include "crypto/Random.h"
#include "crypto/WipeFile.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/Links.h"
#include "tests/support/TempDir.h"
#include "platform/file/File.h"

using namespace kel;
using keltest::Bytes;
using keltest::Op;
using keltest::ReadAll;
using keltest::ScriptedHook;
using keltest::TempDir;
using keltest::WriteAll;

namespace {

using Names = std::vector<std::string>;

// The 1024 bytes a wipe draws from a generator in the given state.
Bytes Draw(std::uint32_t seed) {
  const std::uint32_t saved = RandomState();
  RandomSeed(seed);
  Bytes b(1024);
  for (auto& c : b) c = static_cast<std::uint8_t>(RandomValue(256));
  RandomSeed(saved);
  return b;
}

TEST(WipeFile, DirectoryPart) {
  struct Case {
    const char* name;
    const char* dir;
  } cases[] = {
      {"C:\\data\\letter.doc", "C:\\data\\"},
      {"C:\\letter.doc", "C:\\"},
      {"C:letter.doc", "C:"},
      {"letter.doc", ""},
      {"\\letter.doc", "\\"},
      {"\\\\server\\share\\a.txt", "\\\\server\\share\\"},
      {"C:\\a\\\\b.txt", "C:\\a\\\\"},
      {"ab\\x.txt", "ab\\"},  // short relative folders keep their own folder
      {"a\\x.txt", "a\\"},
      {"/tmp/dir/f", "/tmp/dir/"},
      {"/f", "/"},
      {"rel/f", "rel/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirPrefix(c.name), c.dir) << c.name;
}

TEST(WipeFile, OverwritesInKilobytesThenDeletes) {
  TempDir dir;
  const std::string p = dir / "letter.doc";
  ASSERT_TRUE(WriteAll(p, keltest::Pattern(2500)));
  RandomSeed(0x1234);
  ScriptedHook hook;
  std::string leftAs = "unset";
  EXPECT_EQ(WipeFile(p, &leftAs), rcOk);
  EXPECT_EQ(dir.List(), Names());
  EXPECT_EQ(leftAs, "");

  auto renames = hook.Of(Op::rename);
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames[0].path, p);
  EXPECT_EQ(renames[1].path, dir / "~~~~~~~~.~~~");
  auto writes = hook.Of(Op::write);
  ASSERT_EQ(writes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[i].path, dir / "~");
    EXPECT_EQ(writes[i].count, i < 2 ? 1024 : 452);
  }
  EXPECT_EQ(hook.Of(Op::truncate).size(), 1u);
  auto removes = hook.Of(Op::remove);
  ASSERT_EQ(removes.size(), 1u);
  EXPECT_EQ(removes[0].path, dir / "~");
  // Drawn from the generator as it stood, never seeded: 1024 values further on.
  RandomSeed(0x1234);
  for (int i = 0; i < 1024; ++i) RandomValue(256);
  const std::uint32_t expected = RandomState();
  RandomSeed(0x1234);
  ASSERT_TRUE(WriteAll(p, "x"));
  EXPECT_EQ(WipeFile(p), rcOk);
  EXPECT_EQ(RandomState(), expected);
}

// Stopped before truncation, the file shows what was written over it.
TEST(WipeFile, EveryKilobyteGetsTheSameBytes) {
  TempDir dir;
  const std::string p = dir / "letter.doc";
  ASSERT_TRUE(WriteAll(p, keltest::Pattern(2500)));
  const std::uint32_t seed = 0xBEEF;
  RandomSeed(seed);
  ScriptedHook hook({{Op::truncate, ""}});
  EXPECT_EQ(WipeFile(p), rcOpenFailed);
  EXPECT_EQ(dir.List(), Names{"~"});
  const Bytes got = ReadAll(dir / "~");
  const Bytes buf = Draw(seed);
  ASSERT_EQ(got.size(), 2500u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 1024), buf);
  EXPECT_EQ(Bytes(got.begin() + 1024, got.begin() + 2048), buf);
  EXPECT_EQ(Bytes(got.begin() + 2048, got.end()), Bytes(buf.begin(), buf.begin() + 452));
  // The overwrite is on the disk before the file is cut: unflushed, it would
  // go with the truncation and never reach the disk.
  auto flushes = hook.Of(Op::flush);
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].path, dir / "~");
}

TEST(WipeFile, EmptyFileTakesBothNamesAndGoes) {
  TempDir dir;
  const std::string p = dir / "empty";
  ASSERT_TRUE(WriteAll(p, Bytes()));
  ScriptedHook hook;
  EXPECT_EQ(WipeFile(p), rcOk);
  EXPECT_EQ(hook.Of(Op::rename).size(), 2u);
  auto writes = hook.Of(Op::write);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].count, 0);
  EXPECT_EQ(dir.List(), Names());
}

TEST(WipeFile, ReadOnlyHiddenAndSystemFilesAreWiped) {
  TempDir dir;
  for (std::uint32_t attrs : {std::uint32_t(file::attrReadOnly), std::uint32_t(file::attrHidden),
                              std::uint32_t(file::attrSystem),
                              std::uint32_t(file::attrReadOnly | file::attrHidden | file::attrSystem)}) {
    const std::string p = dir / "guarded.txt";
    ASSERT_TRUE(WriteAll(p, keltest::Pattern(3000)));
    ASSERT_TRUE(file::SetAttributes(p, attrs));
    EXPECT_EQ(WipeFile(p), rcOk) << attrs;
    EXPECT_EQ(dir.List(), Names()) << attrs;
  }
}

// A link is neither renamed nor wiped, and what it leads to keeps its bytes
// and its attributes.
TEST(WipeFile, ALinkIsNotWipedNorWhatItLeadsTo) {
  TempDir dir;
  const Bytes victim = keltest::Pattern(1500, 5);
  ASSERT_TRUE(WriteAll(dir / "victim.txt", victim));
  ASSERT_TRUE(file::SetAttributes(dir / "victim.txt", file::attrReadOnly));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "link.txt", "victim.txt"));
  std::string leftAs;
  {
    ScriptedHook hook;
    EXPECT_EQ(WipeFile(dir / "link.txt", &leftAs), rcOpenFailed);
    EXPECT_TRUE(hook.Of(Op::rename).empty());
    EXPECT_TRUE(hook.Of(Op::setAttributes).empty());
  }
  EXPECT_EQ(leftAs, dir / "link.txt");
  EXPECT_TRUE(file::IsLink(dir / "link.txt"));
  EXPECT_EQ(dir.List(), (Names{"link.txt", "victim.txt"}));
  EXPECT_EQ(ReadAll(dir / "victim.txt"), victim);
  std::uint32_t attrs = 0;
  ASSERT_TRUE(file::GetAttributes(dir / "victim.txt", &attrs));
  EXPECT_TRUE(attrs & file::attrReadOnly);
  ASSERT_TRUE(keltest::RemoveLink(dir.path(), "link.txt"));
  ASSERT_TRUE(file::SetAttributes(dir / "victim.txt", file::attrNormal));
}

// Gives the file a second name just before the wipe opens it.
class NameAddedBeforeTheOpen : public file::FaultHook {
 public:
  explicit NameAddedBeforeTheOpen(std::string second) : second_(std::move(second)) { file::SetFaultHook(this); }
  ~NameAddedBeforeTheOpen() override { file::SetFaultHook(nullptr); }
  NameAddedBeforeTheOpen(const NameAddedBeforeTheOpen&) = delete;
  NameAddedBeforeTheOpen& operator=(const NameAddedBeforeTheOpen&) = delete;
  bool Fail(Op op, const std::string& path, std::int64_t*) override {
    if (op == Op::openReadWrite && !added) added = keltest::MakeHardLink(path, second_);
    if (op == Op::write) ++writes;
    return false;
  }
  bool added = false;
  int writes = 0;

 private:
  std::string second_;
};

// The data of a file with other names (hard links) is theirs too: it is
// never overwritten, whether the name is there before the wipe or comes
// between its renames and its overwrite.
TEST(WipeFile, DataThatOtherNamesShowIsNeverOverwritten) {
  TempDir dir;
  const Bytes data = keltest::Pattern(2500, 9);
  {
    ASSERT_TRUE(WriteAll(dir / "a.txt", data));
    ASSERT_TRUE(file::SetAttributes(dir / "a.txt", file::attrHidden));
    ASSERT_TRUE(keltest::MakeHardLink(dir / "a.txt", dir / "b.txt"));
    std::string leftAs;
    ScriptedHook hook;
    EXPECT_EQ(WipeFile(dir / "a.txt", &leftAs), rcOpenFailed);
    EXPECT_TRUE(hook.Of(Op::rename).empty());
    EXPECT_TRUE(hook.Of(Op::setAttributes).empty());
    EXPECT_TRUE(hook.Of(Op::write).empty());
    EXPECT_EQ(leftAs, dir / "a.txt");
    EXPECT_EQ(dir.List(), (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadAll(dir / "b.txt"), data);
    ASSERT_TRUE(file::Delete(dir / "a.txt"));
    ASSERT_TRUE(file::Delete(dir / "b.txt"));
  }
  {
    ASSERT_TRUE(WriteAll(dir / "a.txt", data));
    std::string leftAs;
    NameAddedBeforeTheOpen hook(dir / "b.txt");
    EXPECT_EQ(WipeFile(dir / "a.txt", &leftAs), rcOpenFailed);
    ASSERT_TRUE(hook.added);
    EXPECT_EQ(hook.writes, 0);
    // Nothing was overwritten: the file has its own name back.
    EXPECT_EQ(leftAs, dir / "a.txt");
    EXPECT_EQ(dir.List(), (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadAll(dir / "b.txt"), data);
  }
}

// A folder is no file to wipe: refused before anything is renamed.
TEST(WipeFile, AFolderIsRefusedAsItIs) {
  TempDir dir;
  const std::string sub = dir / "sub";
#ifdef _WIN32
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
#else
  ASSERT_EQ(mkdir(sub.c_str(), 0777), 0);
#endif
  ASSERT_TRUE(WriteAll(keltest::Join(sub, "inner.txt"), "inner"));
  std::string leftAs;
  ScriptedHook hook;
  EXPECT_EQ(WipeFile(sub, &leftAs), rcOpenFailed);
  EXPECT_TRUE(hook.Of(Op::rename).empty());
  EXPECT_TRUE(hook.Of(Op::setAttributes).empty());
  EXPECT_EQ(leftAs, sub);
  EXPECT_EQ(dir.List(), Names{"sub"});
  EXPECT_EQ(ReadAll(keltest::Join(sub, "inner.txt")), Bytes({'i', 'n', 'n', 'e', 'r'}));
}

TEST(WipeFile, MissingFileChangesNothing) {
  TempDir dir;
  ASSERT_TRUE(WriteAll(dir / "other", "keep"));
  EXPECT_EQ(WipeFile(dir / "missing"), rcOpenFailed);
  EXPECT_EQ(dir.List(), Names{"other"});
}

// A taken throw-away name ends the renaming: the file is overwritten and
// deleted under the name it has, and the leftover is never touched.
TEST(WipeFile, TakenThrowAwayNames) {
  struct Case {
    const char* leftover;
    const char* wipedAs;  // the name the overwrite goes to
  } cases[] = {
      {"~~~~~~~~.~~~", "a.txt"},
      {"~", "~~~~~~~~.~~~"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(WriteAll(dir / c.leftover, "user's file"));
    ASSERT_TRUE(WriteAll(dir / "a.txt", keltest::Pattern(1500)));
    ScriptedHook hook;
    EXPECT_EQ(WipeFile(dir / "a.txt"), rcOk) << c.leftover;
    auto writes = hook.Of(Op::write);
    ASSERT_EQ(writes.size(), 2u) << c.leftover;
    EXPECT_EQ(writes[0].path, dir / c.wipedAs) << c.leftover;
    EXPECT_EQ(hook.Of(Op::truncate).size(), 1u) << c.leftover;
    ASSERT_EQ(hook.Of(Op::remove).size(), 1u) << c.leftover;
    EXPECT_EQ(hook.Of(Op::remove)[0].path, dir / c.wipedAs) << c.leftover;
    EXPECT_EQ(ReadAll(dir / c.leftover), Bytes({'u', 's', 'e', 'r', '\'', 's', ' ', 'f', 'i', 'l', 'e'}))
        << c.leftover;
    EXPECT_EQ(dir.List(), Names{c.leftover}) << c.leftover;
  }
}

// A failing step leaves the file under the name it had then, and says
// which: a caller that falls back to a plain delete finds it there.
TEST(WipeFile, FailingStepLeavesTheFileWhereItIs) {
  struct Case {
    const char* what;
    Op op;
    int nth;
    const char* left;      // the name the file has afterwards
    std::size_t sizeLeft;  // what the file holds afterwards
    bool overwritten;
  } cases[] = {
      {"first rename", Op::rename, 1, "plain.txt", 3000, false},
      {"second rename", Op::rename, 2, "~~~~~~~~.~~~", 3000, false},
      // Before anything is overwritten the file keeps, or gets back, its
      // own name.
      {"opening before the renames", Op::openReadWrite, 1, "plain.txt", 3000, false},
      {"opening after the renames", Op::openReadWrite, 2, "plain.txt", 3000, false},
      {"size", Op::size, 1, "plain.txt", 3000, false},
      {"second write", Op::write, 2, "~", 3000, true},
      {"flush", Op::flush, 1, "~", 3000, true},
      {"positioning", Op::seek, 1, "~", 3000, true},
      {"truncation", Op::truncate, 1, "~", 3000, true},
      {"closing", Op::close, 2, "~", 0, true},  // the first closes the test of the opening
      {"deleting", Op::remove, 1, "~", 0, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Bytes original = keltest::Pattern(3000);
    const std::string p = dir / "plain.txt";
    ASSERT_TRUE(WriteAll(p, original));
    RandomSeed(77);
    std::string leftAs;
    {
      ScriptedHook hook({{c.op, "", c.nth}});
      EXPECT_EQ(WipeFile(p, &leftAs), rcOpenFailed) << c.what;
    }
    EXPECT_EQ(dir.List(), Names{c.left}) << c.what;
    EXPECT_EQ(leftAs, dir / c.left) << c.what;  // the caller is told where
    const Bytes got = ReadAll(dir / c.left);
    ASSERT_EQ(got.size(), c.sizeLeft) << c.what;
    if (c.sizeLeft > 0) {
      const Bytes buf = Draw(77);
      EXPECT_EQ(Bytes(got.begin(), got.begin() + 1024) == buf, c.overwritten) << c.what;
      EXPECT_EQ(got == original, !c.overwritten) << c.what;
    }
  }
}

// Moves a file of other bytes over a name once the wipe has renamed its file
// to it: the wipe then finds another file than the one it was to wipe.
class SwapsAfterTheMove : public file::FaultHook {
 public:
  SwapsAfterTheMove(std::string to, std::string other) : to_(std::move(to)), other_(std::move(other)) {
    file::SetFaultHook(this);
  }
  ~SwapsAfterTheMove() override { file::SetFaultHook(nullptr); }
  SwapsAfterTheMove(const SwapsAfterTheMove&) = delete;
  SwapsAfterTheMove& operator=(const SwapsAfterTheMove&) = delete;
  bool Fail(Op, const std::string&, std::int64_t*) override { return false; }
  void Moved(const std::string&, const std::string& to) override {
    if (to != to_ || swapped) return;
    swapped = true;
    file::SetFaultHook(nullptr);
    swapped = WriteAll(other_, "other bytes, the same file no more") && file::MoveReplace(other_, to_);
  }
  bool swapped = false;

 private:
  std::string to_, other_;
};

// A file that is no longer what its reader took for it (written since, or
// another file under its name) is left as it is, and the caller told so; the
// same file unchanged is wiped.
TEST(WipeFile, AFileChangedSinceItWasReadIsLeftAsItIs) {
  const Bytes read = keltest::Pattern(3000, 2);
  const Bytes saved = keltest::Pattern(3100, 8);
  enum class Change { none, savedOver, grown, rewrittenSameSize, swappedWhileRenamed };
  const struct {
    const char* what;
    Change change;
  } cases[] = {
      {"unchanged", Change::none},
      {"another file moved over it", Change::savedOver},
      {"written to, longer", Change::grown},
      {"written to, the same size", Change::rewrittenSameSize},
      {"another file put in its place under a throw-away name", Change::swappedWhileRenamed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string p = dir / "doc.bin";
    ASSERT_TRUE(WriteAll(p, read));
    file::FileStamp stamp;
    {
      file::File f = file::File::OpenRead(p);
      ASSERT_TRUE(f.Stamp(&stamp));
    }
    std::string leftAs;
    bool changed = true;
    std::int32_t rc = rcOk;
    switch (c.change) {
      case Change::none:
        break;
      case Change::savedOver:
        ASSERT_TRUE(WriteAll(dir / "doc.bin.new", saved));
        ASSERT_TRUE(file::MoveReplace(dir / "doc.bin.new", p));
        break;
      case Change::grown:
        ASSERT_TRUE(WriteAll(p, saved));
        break;
      case Change::rewrittenSameSize: {
        // Past the resolution of the system's write times.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Bytes other = read;
        other[0] ^= 0xFF;
        file::File f = file::File::OpenReadWrite(p);
        ASSERT_TRUE(f.Write(other.data(), 1));
        break;
      }
      case Change::swappedWhileRenamed:
        break;
    }
    if (c.change == Change::swappedWhileRenamed) {
      SwapsAfterTheMove swap(dir / WipeName2, dir / "other.bin");
      rc = WipeFile(p, &leftAs, &stamp, &changed);
      ASSERT_TRUE(swap.swapped);
    } else {
      rc = WipeFile(p, &leftAs, &stamp, &changed);
    }
    if (c.change == Change::none) {
      EXPECT_EQ(rc, rcOk);
      EXPECT_FALSE(changed);
      EXPECT_EQ(dir.List(), Names{});
      continue;
    }
    EXPECT_EQ(rc, rcOpenFailed);
    EXPECT_TRUE(changed);
    // Nothing overwritten, and under its own name again.
    EXPECT_EQ(dir.List(), Names{"doc.bin"});
    EXPECT_EQ(leftAs, p);
    const Bytes now = ReadAll(p);
    EXPECT_NE(now, read);
    if (c.change == Change::savedOver || c.change == Change::grown) {
      EXPECT_EQ(now, saved);
    }
    if (c.change == Change::rewrittenSameSize) {
      EXPECT_EQ(now.size(), read.size());
    }
    if (c.change == Change::swappedWhileRenamed) {
      const std::string text = "other bytes, the same file no more";
      EXPECT_EQ(now, Bytes(text.begin(), text.end()));
    }
  }
}

#ifdef _WIN32
TEST(WipeFileWin32, FileHeldOpenKeepsItsNameAndContents) {
  TempDir dir;
  const std::string p = dir / "held.doc";
  ASSERT_TRUE(WriteAll(p, "in use"));
  ASSERT_TRUE(file::SetAttributes(p, file::attrHidden | file::attrReadOnly));
  HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WipeFile(p), rcOpenFailed);
  CloseHandle(h);
  EXPECT_EQ(dir.List(), Names{"held.doc"});
  EXPECT_EQ(ReadAll(p), Bytes({'i', 'n', ' ', 'u', 's', 'e'}));
  std::uint32_t attrs = 0;
  ASSERT_TRUE(file::GetAttributes(p, &attrs));
  EXPECT_EQ(attrs & (file::attrHidden | file::attrReadOnly), file::attrHidden | file::attrReadOnly);
}

// A running program cannot be opened for writing, so it is never wiped:
// it keeps its name, and the program starts again.
TEST(WipeFileWin32, RunningProgramKeepsItsName) {
  TempDir dir;
  char system[MAX_PATH] = {0};
  ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
  const std::string prog = dir / "prog.exe";
  ASSERT_TRUE(CopyFileA((std::string(system) + "\\cmd.exe").c_str(), prog.c_str(), TRUE));
  const Bytes image = ReadAll(prog);
  // "pause" waits on its input, a pipe this test holds.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = readEnd;
  si.hStdOutput = si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string line = "\"" + prog + "\" /c pause";
  ASSERT_TRUE(CreateProcessA(prog.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &si, &pi));
  CloseHandle(readEnd);
  WaitForInputIdle(pi.hProcess, 5000);
  std::string leftAs;
  EXPECT_EQ(WipeFile(prog, &leftAs), rcOpenFailed);
  EXPECT_EQ(leftAs, prog);
  EXPECT_EQ(dir.List(), Names{"prog.exe"});
  EXPECT_EQ(ReadAll(prog), image);
  CloseHandle(writeEnd);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

// The root of drive C: (the test prefix's own drive under Wine).
TEST(WipeFileWin32, FileInADriveRoot) {
  const std::string p = "C:\\kelwipe" + std::to_string(GetCurrentProcessId()) + ".doc";
  ASSERT_TRUE(WriteAll(p, keltest::Pattern(1500)));
  ScriptedHook hook;
  EXPECT_EQ(WipeFile(p), rcOk);
  auto renames = hook.Of(Op::rename);
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames[0].path, p);
  EXPECT_EQ(renames[1].path, "C:\\~~~~~~~~.~~~");
  ASSERT_EQ(hook.Of(Op::remove).size(), 1u);
  EXPECT_EQ(hook.Of(Op::remove)[0].path, "C:\\~");
  for (const char* gone : {"C:\\~", "C:\\~~~~~~~~.~~~"}) EXPECT_FALSE(keltest::PathExists(gone)) << gone;
  EXPECT_FALSE(keltest::PathExists(p));
}
#endif

}  // namespace
