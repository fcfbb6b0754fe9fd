// The record of throw-away names: what an ended program left is finished at
// the next start, a running program's names are left alone, and a name the
// program did not make is never recorded, so never touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/ResultCodes.h"
#include "crypto/ScratchRecord.h"
#include "crypto/TempFile.h"
#include "crypto/WipeFile.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace kel;
using keltest::Bytes;
using keltest::ReadAll;
using keltest::TempDir;
using keltest::WriteAll;

namespace {

using Names = std::vector<std::string>;

// The program's record for the length of a test.
struct ProgramRecord {
  explicit ProgramRecord(const std::string& folder) {
    ok = record.Open(folder);
    UseScratchRecord(&record);
  }
  ~ProgramRecord() { UseScratchRecord(nullptr); }
  TQJ_ScratchRecord record;
  bool ok = false;
};

void MakeFolder(const std::string& path) {
#ifdef _WIN32
  CreateDirectoryA(path.c_str(), nullptr);
#else
  mkdir(path.c_str(), 0777);
#endif
}

// Each kind of leftover goes as its kind says; a name whose file is gone
// is passed over; the user's own files stay as they are.
TEST(ScratchRecord, TheNextStartFinishesEachKindOfLeftover) {
  TempDir home, d;
  const Bytes plain = keltest::Pattern(5000, 3);
  ASSERT_TRUE(WriteAll(d / "a.txt.~kd0.tmp", plain));
  ASSERT_TRUE(WriteAll(d / "~", plain));
  ASSERT_TRUE(WriteAll(d / "b.txt.cry.~kd0.tmp", keltest::Pattern(800, 4)));
  ASSERT_TRUE(WriteAll(d / "mine.txt", plain));
  {
    TQJ_ScratchRecord ended;
    ASSERT_TRUE(ended.Open(home.path()));
    ASSERT_TRUE(ended.Add({{ScratchKind::plainPart, d / "a.txt.~kd0.tmp", d / "a.txt"},
                           {ScratchKind::wipeRest, d / "~~~~~~~~.~~~", d / "c.txt"},
                           {ScratchKind::wipeRest, d / "~", d / "c.txt"},
                           {ScratchKind::cipherPart, d / "b.txt.cry.~kd0.tmp", d / "b.txt.cry"}}));
    // Closed with names in it, as a kill leaves it.
  }
  ProgramRecord next(home.path());
  ASSERT_TRUE(next.ok);
  const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].Entry.Path, d / "a.txt.~kd0.tmp");
  EXPECT_EQ(done[0].Entry.Kind, ScratchKind::plainPart);
  EXPECT_EQ(done[0].Entry.Of, d / "a.txt");
  EXPECT_EQ(done[1].Entry.Path, d / "~");
  EXPECT_EQ(done[1].Entry.Of, d / "c.txt");
  EXPECT_EQ(done[2].Entry.Path, d / "b.txt.cry.~kd0.tmp");
  for (const ScratchLeftover& l : done) EXPECT_TRUE(l.Removed) << l.Entry.Path;
  EXPECT_EQ(d.List(), Names{"mine.txt"});
  EXPECT_EQ(ReadAll(d / "mine.txt"), plain);
  EXPECT_FALSE(next.record.Holds(d / "~"));
  // Told once: the start after finds nothing.
  EXPECT_TRUE(next.record.FinishLeftovers().empty());
}

// While a program runs, its record is its own: a second program finishes
// nothing of it, and takes a record of its own.
TEST(ScratchRecord, ARunningProgramsNamesAreLeftAlone) {
  TempDir home, d;
  ASSERT_TRUE(WriteAll(d / "a.txt.~kd0.tmp", "being written"));
  TQJ_ScratchRecord running;
  ASSERT_TRUE(running.Open(home.path()));
  ASSERT_TRUE(running.Add({{ScratchKind::plainPart, d / "a.txt.~kd0.tmp", d / "a.txt"}}));
  TQJ_ScratchRecord second;
  ASSERT_TRUE(second.Open(home.path()));
  EXPECT_TRUE(second.FinishLeftovers().empty());
  EXPECT_EQ(d.List(), Names{"a.txt.~kd0.tmp"});
  EXPECT_FALSE(second.Holds(d / "a.txt.~kd0.tmp"));
  EXPECT_TRUE(running.Holds(d / "A.TXT.~KD0.TMP"));
}

// The core's names go into the program's record before they are made and
// leave it once gone; a name that stands there already (a file of the
// user's, or of an older run) is never recorded, and so never touched.
TEST(ScratchRecord, OnlyNamesTheProgramMadeAreRecorded) {
  TempDir home, d;
  ASSERT_TRUE(WriteAll(d / "t.~kd0.tmp", "user's"));
  ASSERT_TRUE(WriteAll(d / "~", "user's too"));
  {
    ProgramRecord program(home.path());
    ASSERT_TRUE(program.ok);
    std::string temp;
    TQJ_ScratchNames names;
    file::File f = CreateFileBeside(d / "t", &temp, &names, ScratchKind::plainPart);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(temp, d / "t.~kd1.tmp");
    EXPECT_TRUE(program.record.Holds(temp));
    EXPECT_FALSE(program.record.Holds(d / "t.~kd0.tmp"));
    // A wipe that finds "~" taken records only the name it may use.
    ASSERT_TRUE(WriteAll(d / "w.txt", keltest::Pattern(3000, 5)));
    {
      keltest::ScriptedHook hook({{keltest::Op::write, "~~~~~~~~.~~~", 1}});
      EXPECT_EQ(WipeFile(d / "w.txt"), rcOpenFailed);
    }
    EXPECT_TRUE(program.record.Holds(d / "~~~~~~~~.~~~"));
    EXPECT_FALSE(program.record.Holds(d / "~"));
    f.Close();
    // Gone again: out of the record.
    ASSERT_TRUE(file::Delete(temp));
    names.Release();
    EXPECT_FALSE(program.record.Holds(temp));
  }
  // The wipe's rest, still there, is finished at the next start; the
  // user's files stay.
  ProgramRecord next(home.path());
  const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].Entry.Path, d / "~~~~~~~~.~~~");
  EXPECT_EQ(done[0].Entry.Of, d / "w.txt");
  EXPECT_EQ(d.List(), (Names{"t.~kd0.tmp", "~"}));
  EXPECT_EQ(ReadAll(d / "~"), Bytes({'u', 's', 'e', 'r', '\'', 's', ' ', 't', 'o', 'o'}));
}

// One look at a target tells what stands there and at its output's first
// name; the output then takes that answer for the first name instead of a
// look-up of its own, and a look at another target is not taken for it.
TEST(ScratchRecord, ALookAtTheTargetServesItsOutputsFirstName) {
  TempDir home, d;
  ASSERT_TRUE(WriteAll(d / "both.cry", "x"));
  ASSERT_TRUE(WriteAll(d / "both.cry.~kd0.tmp", "user's"));
  ASSERT_TRUE(WriteAll(d / "temp.cry.~kd0.tmp", "user's"));
  const struct {
    const char* target;
    bool targetFree, firstFree;
  } looks[] = {{"none.cry", true, true}, {"both.cry", false, false}, {"temp.cry", true, false}};
  for (const auto& c : looks) {
    const BesideLook look = LookBeside(d / c.target);
    EXPECT_EQ(look.Target, d / c.target);
    EXPECT_EQ(look.TargetFree, c.targetFree) << c.target;
    EXPECT_EQ(look.FirstFree, c.firstFree) << c.target;
  }

  ProgramRecord program(home.path());
  ASSERT_TRUE(program.ok);
  struct Made {
    std::string temp;
    TQJ_ScratchNames names;
    file::File f;
  };
  auto make = [](const std::string& target, const BesideLook* look, Made* m) {
    m->f = CreateFileBeside(target, &m->temp, &m->names, ScratchKind::cipherPart, look);
  };
  // Told the first name is taken, the output goes on to the next one.
  BesideLook taken = LookBeside(d / "none.cry");
  taken.FirstFree = false;
  Made a;
  make(d / "none.cry", &taken, &a);
  ASSERT_TRUE(a.f.IsOpen());
  EXPECT_EQ(a.temp, d / "none.cry.~kd1.tmp");
  EXPECT_TRUE(program.record.Holds(a.temp));
  // Told of another target, it looks for itself.
  Made b;
  make(d / "fresh.cry", &taken, &b);
  ASSERT_TRUE(b.f.IsOpen());
  EXPECT_EQ(b.temp, d / "fresh.cry.~kd0.tmp");
  // Looking for itself, it passes over the user's file.
  Made c;
  make(d / "temp.cry", nullptr, &c);
  EXPECT_EQ(c.temp, d / "temp.cry.~kd1.tmp");
  EXPECT_FALSE(program.record.Holds(d / "temp.cry.~kd0.tmp"));
  EXPECT_EQ(ReadAll(d / "temp.cry.~kd0.tmp"), Bytes({'u', 's', 'e', 'r', '\'', 's'}));
}

// A leftover that cannot be removed (here a folder has taken its name) is
// reported as such and stays recorded for the start after.
TEST(ScratchRecord, ALeftoverThatCannotGoStaysRecorded) {
  TempDir home, d;
  MakeFolder(d / "x.~kd0.tmp");
  {
    TQJ_ScratchRecord ended;
    ASSERT_TRUE(ended.Open(home.path()));
    ASSERT_TRUE(ended.Add({{ScratchKind::plainPart, d / "x.~kd0.tmp", d / "x"}}));
  }
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ProgramRecord next(home.path());
    const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].Removed);
    EXPECT_TRUE(next.record.Holds(d / "x.~kd0.tmp"));
  }
}

// A record cut short or damaged loses only the lines it cannot read.
TEST(ScratchRecord, UnreadableLinesArePassedOver) {
  TempDir home, d;
  ASSERT_TRUE(WriteAll(d / "a.~kd0.tmp", "plain"));
  ASSERT_TRUE(WriteAll(d / "b.~kd0.tmp", "plain"));
  const std::string good = "D\t" + (d / "a.~kd0.tmp") + "\t" + (d / "a") + "\n";
  const std::string text = "garbage\nZ\tnothing\tnone\nD\t\t\n" + good + "D\t" + (d / "b.~kd0.tmp") + "\t" + (d / "b");
  ASSERT_TRUE(WriteAll(home / "names.0", Bytes(text.begin(), text.end())));
  ProgramRecord next(home.path());
  const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].Entry.Path, d / "a.~kd0.tmp");
  EXPECT_EQ(d.List(), Names{"b.~kd0.tmp"});
}

TEST(ScratchRecord, NamesOfTheOutputsBesideTheirTargets) {
  struct Case {
    const char* name;
    bool beside;
  } cases[] = {
      {"big.bin.~kd0.tmp", true},      {"big.bin.cry.~kd17.tmp", true}, {"~kd3.tmp", true},
      {"xwords.001.~kd0.tmp", true},   {"big.bin", false},              {"a.~kd.tmp", false},
      {"a~kd0.tmp", false},            {"a.~kd0.tmp.txt", false},       {"a.~kdx0.tmp", false},
      {"~", false},                    {"~~~~~~~~.~~~", false},         {".tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBesideName(c.name), c.beside) << c.name;
}

// The lists leave out the outputs beside their targets, and the wipe's
// names only while the record holds them: a file of the user's named "~"
// is the user's.
TEST(ScratchRecord, ThrowAwayNamesOfAFolder) {
  TempDir home, d;
  EXPECT_TRUE(IsThrowAwayName(d / "big.bin.~kd0.tmp"));
  EXPECT_FALSE(IsThrowAwayName(d / "big.bin"));
  EXPECT_FALSE(IsThrowAwayName(d / "~"));
  ProgramRecord program(home.path());
  ASSERT_TRUE(program.record.Add({{ScratchKind::wipeRest, d / "~", d / "a.txt"}}));
  EXPECT_TRUE(IsThrowAwayName(d / "~"));
  EXPECT_FALSE(IsThrowAwayName(d / "~~~~~~~~.~~~"));
  EXPECT_FALSE(IsThrowAwayName(home / "~"));
}

}  // namespace
