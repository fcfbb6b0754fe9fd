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
#include "tests/support/CrashHook.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/TempDir.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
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

// The record's file as it stands, read past the file layer so that a hook
// can look at it.
std::string RecordText(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

void WriteText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(WriteAll(path, Bytes(text.begin(), text.end())));
}

// Let go of as a kill does: nothing more reaches the disk.
void Kill(TQJ_ScratchRecord& record) {
  keltest::CrashHook dead(1);
  record.Close();
}

std::string Line(char kind, const std::string& path, const std::string& of) {
  return std::string(1, kind) + "\t" + path + "\t" + of + "\n";
}

// The bytes written under the folder's names, by a hook that only looks.
std::int64_t WrittenIn(const keltest::ScriptedHook& hook, const std::string& folder) {
  std::int64_t n = 0;
  for (const keltest::Call& c : hook.Of(keltest::Op::write))
    if (c.path.compare(0, folder.size(), folder) == 0) n += c.count;
  return n;
}

class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& to) {
#ifdef _WIN32
    char buf[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, buf);
    saved_ = buf;
    SetCurrentDirectoryA(to.c_str());
#else
    char buf[4096] = {0};
    if (getcwd(buf, sizeof buf)) saved_ = buf;
    if (chdir(to.c_str()) != 0) saved_.clear();
#endif
  }
  ~CurrentFolder() {
#ifdef _WIN32
    SetCurrentDirectoryA(saved_.c_str());
#else
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) std::perror("chdir");
#endif
  }

 private:
  std::string saved_;
};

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

// A record's lines are trusted with no more than the names the program
// gives: a line naming a file of the user's, by a relative name, a path
// with a way up or around in it, or a name away from the file it stands
// for, touches nothing, is not told of, and leaves the record.
TEST(ScratchRecord, ALineTheProgramCouldNotHaveWrittenTouchesNothing) {
  TempDir home, d;
  MakeFolder(d / "sub");
  MakeFolder(d / "other");
  const std::string user = "the user's";
  const std::string sep(1, keltest::kSep);
  struct Case {
    char kind;
    std::string path, of, file;  // file: what stands at path, made here
  };
  std::vector<Case> cases = {
      {'W', d / "thesis.doc", d / "thesis.doc", d / "thesis.doc"},
      {'D', d / "photo.jpg", d / "photo", d / "photo.jpg"},
      {'E', d / "photo.jpg", d / "photo.jpg.cry", ""},
      {'D', "rel.txt.~kd0.tmp", "rel.txt", d / "rel.txt.~kd0.tmp"},
      {'W', "~", "rel.txt", d / "~"},
      {'D', d / ("sub" + sep + ".." + sep + "up.txt.~kd0.tmp"), d / "up.txt", d / "up.txt.~kd0.tmp"},
      {'D', d / ("sub" + sep + "." + sep + "dot.txt.~kd0.tmp"), d / "sub" + sep + "dot.txt",
       d / ("sub" + sep + "dot.txt.~kd0.tmp")},
      {'D', d / ("other" + sep + "away.txt.~kd0.tmp"), d / "away.txt", d / ("other" + sep + "away.txt.~kd0.tmp")},
      {'E', d / "y.txt.cry.~kd0.tmp", d / "z.txt.cry", d / "y.txt.cry.~kd0.tmp"},
      {'W', d / "~x", d / "w.txt", d / "~x"},
#ifdef _WIN32
      {'D', "\\\\?\\" + (d / "long.txt.~kd0.tmp"), "\\\\?\\" + (d / "long.txt"), d / "long.txt.~kd0.tmp"},
      {'D', d / "sub/../slash.txt.~kd0.tmp", d / "slash.txt", d / "slash.txt.~kd0.tmp"},
#endif
  };
  std::string text;
  for (const Case& c : cases) {
    if (!c.file.empty()) {
      ASSERT_TRUE(WriteAll(c.file, Bytes(user.begin(), user.end()))) << c.file;
    }
    text += Line(c.kind, c.path, c.of);
  }
  WriteText(home / "names.3", text);
  const std::vector<std::string> before = d.List();
  {
    CurrentFolder in(d.path());
    ProgramRecord next(home.path());
    ASSERT_TRUE(next.ok);
    const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
    for (const ScratchLeftover& l : done) ADD_FAILURE() << "finished " << l.Entry.Path;
    for (const Case& c : cases) EXPECT_FALSE(next.record.Holds(c.path)) << c.path;
  }
  EXPECT_EQ(d.List(), before);
  for (const Case& c : cases)
    if (!c.file.empty()) {
      EXPECT_EQ(ReadAll(c.file), Bytes(user.begin(), user.end())) << c.file;
    }
  for (const std::string& n : home.List()) EXPECT_EQ(RecordText(home / n), "") << n;
}

// The names are the program's, but the file under one of them is another
// than the one made there: left as it is. The one made there, even cut
// to nothing by a wipe, is finished. (A wipe's rest is stopped by a kill;
// an output stays recorded at the end, its removal having failed.)
TEST(ScratchRecord, OnlyTheFileMadeUnderANameIsFinished) {
  struct Case {
    const char* what;
    bool wipe;      // a wipe's rest; otherwise a decryption's output
    bool cut;       // the rest was cut to nothing before the stop
    bool replaced;  // another file took the name after the stop
  } cases[] = {
      {"output", false, false, false},
      {"output replaced", false, false, true},
      {"wipe rest", true, false, false},
      {"wipe rest cut to nothing", true, true, false},
      {"wipe rest replaced", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home, d;
    const Bytes plain = keltest::Pattern(3000, 9);
    const Bytes other = keltest::Pattern(3000, 10);
    std::string name;
    {
      TQJ_ScratchRecord stopped;
      ASSERT_TRUE(stopped.Open(home.path()));
      UseScratchRecord(&stopped);
      if (c.wipe) {
        ASSERT_TRUE(WriteAll(d / "w.txt", plain));
        name = d / WipeName2;
        keltest::ScriptedHook hook({c.cut ? keltest::HookRule{keltest::Op::remove, WipeName2, 0}
                                          : keltest::HookRule{keltest::Op::write, WipeName2, 1}});
        EXPECT_EQ(WipeFile(d / "w.txt"), rcOpenFailed);
      } else {
        TQJ_ScratchNames names;
        file::File f = CreateFileBeside(d / "t.txt", &name, &names, ScratchKind::plainPart);
        ASSERT_TRUE(f.IsOpen());
        ASSERT_TRUE(f.Write(plain.data(), static_cast<std::int64_t>(plain.size())));
        f.Close();
        // Its removal failed: the name stays recorded at the program's end.
        UseScratchRecord(nullptr);
        stopped.Close();
        names = TQJ_ScratchNames();
      }
      UseScratchRecord(nullptr);
      if (stopped.IsOpen()) Kill(stopped);
    }
    ASSERT_TRUE(keltest::PathExists(name));
    if (c.replaced) {
      // Made while the old file still stands: a file of its own.
      ASSERT_TRUE(WriteAll(d / "new", other));
      ASSERT_TRUE(file::Delete(name));
      ASSERT_TRUE(file::Rename(d / "new", name));
    }
    ProgramRecord next(home.path());
    const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
    if (c.replaced) {
      EXPECT_TRUE(done.empty());
      EXPECT_EQ(ReadAll(name), other);
      EXPECT_FALSE(next.record.Holds(name));
    } else {
      ASSERT_EQ(done.size(), 1u);
      EXPECT_EQ(done[0].Entry.Path, name);
      EXPECT_TRUE(done[0].Removed);
      EXPECT_FALSE(keltest::PathExists(name));
    }
  }
}

// A wipe that fails after its renames leaves its rest under "~", which the
// caller then deletes itself: the name leaves the record with the file, so
// a file of the user's that takes the name later is never wiped for it.
TEST(ScratchRecord, ANameDeletedByAnotherHandLeavesTheRecord) {
  TempDir home, d;
  ASSERT_TRUE(WriteAll(d / "w.txt", keltest::Pattern(3000, 5)));
  std::string left;
  {
    ProgramRecord program(home.path());
    ASSERT_TRUE(program.ok);
    {
      keltest::ScriptedHook hook({{keltest::Op::write, WipeName2, 1}});
      EXPECT_EQ(WipeFile(d / "w.txt", &left), rcOpenFailed);
    }
    ASSERT_EQ(left, d / WipeName2);
    ASSERT_TRUE(file::Delete(left));
  }
  const Bytes users = keltest::Pattern(3000, 6);
  ASSERT_TRUE(WriteAll(d / WipeName2, users));
  ProgramRecord next(home.path());
  EXPECT_TRUE(next.record.FinishLeftovers().empty());
  EXPECT_EQ(ReadAll(d / WipeName2), users);
}

// A name used again holds what its latest use puts there: an output of an
// encryption's name taken for a decryption's is plain text, wiped at the
// next start; a name holding plain text stays plain whatever is said of it.
TEST(ScratchRecord, ANameUsedAgainIsRecordedAsWhatItHoldsNow) {
  struct Case {
    const char* what;
    ScratchKind first, second;
    bool thereBetween;  // the file holds the first use's data when the second comes
    ScratchKind want;
  } cases[] = {
      {"cipher, then plain", ScratchKind::cipherPart, ScratchKind::plainPart, false, ScratchKind::plainPart},
      {"plain, then cipher, gone between", ScratchKind::plainPart, ScratchKind::cipherPart, false,
       ScratchKind::cipherPart},
      {"plain, then cipher, still there", ScratchKind::plainPart, ScratchKind::cipherPart, true,
       ScratchKind::plainPart},
      {"wipe rest, then cipher, still there", ScratchKind::wipeRest, ScratchKind::cipherPart, true,
       ScratchKind::wipeRest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home, d;
    const bool wipe = c.first == ScratchKind::wipeRest;
    const std::string name = wipe ? d / WipeName2 : d / "t.cry.~kd0.tmp";
    const std::string of = d / "t.cry";
    const Bytes data = keltest::Pattern(4000, 3);
    {
      TQJ_ScratchRecord stopped;
      ASSERT_TRUE(stopped.Open(home.path()));
      if (c.thereBetween) {
        ASSERT_TRUE(WriteAll(name, data));
      }
      ASSERT_TRUE(stopped.Add({{c.first, name, of}}));
      ASSERT_TRUE(stopped.Add({{c.second, name, of}}));
      ASSERT_TRUE(WriteAll(name, data));
      Kill(stopped);
    }
    ProgramRecord next(home.path());
    keltest::ScriptedHook hook;
    const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Entry.Kind, c.want);
    EXPECT_TRUE(done[0].Removed);
    if (c.want != ScratchKind::cipherPart) {
      EXPECT_GE(WrittenIn(hook, d.path()), static_cast<std::int64_t>(data.size()));
    }
  }
}

// The next start overwrites plain text before it lets it go: a decryption's
// output and a wipe's rest are written over in full, not just deleted.
TEST(ScratchRecord, PlainLeftoversAreOverwrittenBeforeTheyGo) {
  struct Case {
    ScratchKind kind;
    const char* name;
    const char* of;
  } cases[] = {
      {ScratchKind::plainPart, "a.txt.~kd0.tmp", "a.txt"},
      {ScratchKind::plainPart, "~kd4.tmp", "long name.txt"},
      {ScratchKind::wipeRest, "~", "b.txt"},
      {ScratchKind::wipeRest, "~~~~~~~~.~~~", "b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home, d;
    const Bytes plain = keltest::Pattern(70000, 4);
    ASSERT_TRUE(WriteAll(d / c.name, plain));
    {
      TQJ_ScratchRecord ended;
      ASSERT_TRUE(ended.Open(home.path()));
      ASSERT_TRUE(ended.Add({{c.kind, d / c.name, d / c.of}}));
    }
    ProgramRecord next(home.path());
    keltest::ScriptedHook hook;
    const std::vector<ScratchLeftover> done = next.record.FinishLeftovers();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].Removed);
    EXPECT_TRUE(d.List().empty());
    EXPECT_GE(WrittenIn(hook, d.path()), static_cast<std::int64_t>(plain.size()));
  }
}

// A name that stands there already is never in the record, not even for
// the moment between its look-up and the create that finds it taken: a
// stop at that moment would leave a file of the user's to the next start.
TEST(ScratchRecord, ATakenNameIsNeverInTheRecordForAMoment) {
  struct Watch : keltest::ScriptedHook {
    std::string record;
    std::vector<std::string> taken;
    std::string seen;
    bool Fail(keltest::Op op, const std::string& path, std::int64_t* count) override {
      const std::string text = RecordText(record);
      for (const std::string& t : taken)
        if (text.find("\t" + t + "\t") != std::string::npos) seen += " " + t;
      return keltest::ScriptedHook::Fail(op, path, count);
    }
  };
  TempDir home, d;
  ProgramRecord program(home.path());
  ASSERT_TRUE(program.ok);
  for (const char* n : {"t.~kd0.tmp", "~", "~~~~~~~~.~~~"}) ASSERT_TRUE(WriteAll(d / n, "user's"));
  ASSERT_TRUE(WriteAll(d / "w.txt", keltest::Pattern(2000, 1)));
  Watch watch;
  watch.record = home / "names.0";
  watch.taken = {d / "t.~kd0.tmp", d / "~", d / "~~~~~~~~.~~~"};
  std::string temp;
  TQJ_ScratchNames names;
  file::File f = CreateFileBeside(d / "t", &temp, &names, ScratchKind::plainPart);
  EXPECT_EQ(temp, d / "t.~kd1.tmp");
  EXPECT_NE(RecordText(watch.record).find(temp), std::string::npos);
  EXPECT_EQ(WipeFile(d / "w.txt"), rcOk);
  EXPECT_EQ(watch.seen, "");
  EXPECT_FALSE(watch.calls.empty());
}

// A stop while the next start finishes the leftovers, at any moment: what
// is not finished yet is still recorded, and the start after finishes it.
TEST(ScratchRecord, AStopWhileFinishingLosesNoLeftover) {
  const Bytes plain = keltest::Pattern(3000, 2);
  auto setUp = [&plain](const TempDir& home, const TempDir& d) {
    ASSERT_TRUE(WriteAll(d / "a.txt.~kd0.tmp", plain));
    ASSERT_TRUE(WriteAll(d / "b.txt.cry.~kd0.tmp", plain));
    ASSERT_TRUE(WriteAll(d / "~", plain));
    MakeFolder(d / "x.~kd0.tmp");  // cannot go
    // Two ended programs, neither in the slot the next start takes.
    TQJ_ScratchRecord held, first, second;
    ASSERT_TRUE(held.Open(home.path()));
    ASSERT_TRUE(first.Open(home.path()));
    ASSERT_TRUE(second.Open(home.path()));
    ASSERT_TRUE(first.Add({{ScratchKind::plainPart, d / "a.txt.~kd0.tmp", d / "a.txt"},
                           {ScratchKind::plainPart, d / "x.~kd0.tmp", d / "x"}}));
    ASSERT_TRUE(second.Add({{ScratchKind::cipherPart, d / "b.txt.cry.~kd0.tmp", d / "b.txt.cry"},
                            {ScratchKind::wipeRest, d / "~", d / "c.txt"}}));
  };
  bool reached = true;
  for (int k = 1; reached; ++k) {
    SCOPED_TRACE("stopped at call " + std::to_string(k));
    TempDir home, d;
    setUp(home, d);
    {
      TQJ_ScratchRecord stopped;
      ASSERT_TRUE(stopped.Open(home.path()));
      UseScratchRecord(&stopped);
      keltest::CrashHook hook(k);
      stopped.FinishLeftovers();
      reached = hook.calls() >= k;
      UseScratchRecord(nullptr);
      stopped.Close();
    }
    ProgramRecord next(home.path());
    std::vector<std::string> kept;
    for (const ScratchLeftover& l : next.record.FinishLeftovers())
      if (!l.Removed) kept.push_back(l.Entry.Path);
    EXPECT_EQ(d.List(), Names{"x.~kd0.tmp"});
    EXPECT_EQ(kept, Names{d / "x.~kd0.tmp"});
    ASSERT_LT(k, 500);
  }
}

// A file decrypted for its application is recorded while it is watched,
// never as a throw-away name: after a kill the next start names it if it
// is still there, touches it never, and forgets it; the program's own end
// forgets it too.
TEST(ScratchRecord, AnOpenedFileLeftDecryptedIsNamedOnce) {
  TempDir home, d;
  const Bytes plain = keltest::Pattern(500, 8);
  ASSERT_TRUE(WriteAll(d / "doc.txt", plain));
  ASSERT_TRUE(WriteAll(d / "back.txt.cry", plain));
  ASSERT_TRUE(WriteAll(d / "ended.txt", plain));
  {
    TQJ_ScratchRecord ended;
    ASSERT_TRUE(ended.Open(home.path()));
    ASSERT_TRUE(ended.Add({{ScratchKind::opened, d / "doc.txt", d / "doc.txt.cry"},
                           {ScratchKind::opened, d / "back.txt", d / "back.txt.cry"},
                           {ScratchKind::opened, "doc.txt", "doc.txt.cry"}}));
    EXPECT_FALSE(ended.Holds(d / "doc.txt"));
    Kill(ended);
  }
  {
    // Watched until the program's end, which forgets it.
    ProgramRecord program(home.path());
    ASSERT_TRUE(program.ok);
    ASSERT_TRUE(program.record.Add({{ScratchKind::opened, d / "ended.txt", d / "ended.txt.cry"}}));
    EXPECT_FALSE(IsThrowAwayName(d / "ended.txt"));
    const std::vector<ScratchLeftover> done = program.record.FinishLeftovers();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Entry.Kind, ScratchKind::opened);
    EXPECT_EQ(done[0].Entry.Path, d / "doc.txt");
    EXPECT_EQ(done[0].Entry.Of, d / "doc.txt.cry");
    EXPECT_FALSE(done[0].Removed);
  }
  ProgramRecord next(home.path());
  EXPECT_TRUE(next.record.FinishLeftovers().empty());
  EXPECT_EQ(d.List(), (Names{"back.txt.cry", "doc.txt", "ended.txt"}));
  EXPECT_EQ(ReadAll(d / "doc.txt"), plain);
  EXPECT_EQ(ReadAll(d / "ended.txt"), plain);
}

}  // namespace
