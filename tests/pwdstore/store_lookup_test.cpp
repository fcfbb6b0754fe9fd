// Storing and looking up file passwords: the master prompt and the error
// report are scripted, the database lives in a private folder.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <cstdlib>
#include <thread>

#include "crypto/FilePassword.h"
#include "crypto/MessageLoop.h"
#include "crypto/ScratchRecord.h"
#include "crypto/Tools.h"
#include "tests/support/CrashHook.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/TempDir.h"
#include "pwdstore/PwdTab.h"
#include "Pt98Fixture.h"

namespace kel {
namespace {

using keltest::Bytes;
using keltest::ScriptedHook;
using keltest::TempDir;
using Take = TQJ_PwdTable::Take;
using namespace std::string_literals;

void SetPwd(TQJ_Pwd& p, const std::string& text) { p.SetPassword(text.data(), static_cast<std::int32_t>(text.size())); }

std::string PlainOf(const TQJ_Pwd& p) {
  std::string s(p.Pwd.data(), p.Pwd.size());
  MaskPassword(s.data(), static_cast<std::int32_t>(s.size()));
  return s;
}

class StoreLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    path = dir / "xwords.001";
    table.Master.Dir = path;
    table.Master.Store = true;
    table.PromptMaster = [this](TQJ_MasterPass& m) {
      ++prompts;
      if (onPrompt) onPrompt();
      if (master.empty()) {
        m.Valid = false;
        return;
      }
      SetPwd(m, master);
      m.Valid = true;
    };
    table.ReportError = [this](const char* text) { reports.emplace_back(text); };
  }

  void Store(const std::string& file, const std::string& pwd) {
    TQJ_Pwd p;
    SetPwd(p, pwd);
    table.StorePassword(file, p);
  }

  // The lines of the database under the master password it was made with.
  std::vector<std::string> Lines(const std::string& withMaster = "Master-1") {
    TQJ_PwdTable t;
    t.Master.Dir = path;
    SetPwd(t.Master, withMaster);
    std::vector<std::string> out;
    if (t.LoadTable(1) != rcOk) return {"<unreadable>"};
    for (std::int32_t i = 0; i < t.Entries.Count(); ++i) out.emplace_back(t.Entries[i]);
    return out;
  }

  TempDir dir;
  std::string path;
  TQJ_PwdTable table;
  std::string master = "Master-1";  // what the prompt answers; empty: cancel
  std::function<void()> onPrompt;
  int prompts = 0;
  std::vector<std::string> reports;
  TQJ_Pwd cur;
};

TEST_F(StoreLookupTest, StoredPasswordServesUntilRemoved) {
  Store("c:\\docs\\letter.doc", "Sesame-42");
  EXPECT_EQ(prompts, 1);  // no database yet: the first master password makes it
  EXPECT_TRUE(table.Master.Valid);
  EXPECT_EQ(Lines(), std::vector<std::string>{"c:\\docs\\letter.doc=Sesame-42"});

  // The keeping form leaves the entry for a decryption that may fail.
  cur.Valid = true;
  cur.Seconds = 7;
  for (int i = 0; i < 2; ++i) {
    SetPwd(cur, "other-pw");
    ASSERT_TRUE(table.LookupPassword("c:\\docs\\letter.doc", cur, Take::keep));
    EXPECT_EQ(PlainOf(cur), "Sesame-42");
    EXPECT_EQ(cur.PwdLen, 9);
  }
  EXPECT_TRUE(cur.Valid);
  EXPECT_EQ(cur.Seconds, 7);
  EXPECT_EQ(Lines().size(), 1u);

  EXPECT_TRUE(table.RemoveEntry("c:\\docs\\letter.doc"));
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(table.RemoveEntry("c:\\docs\\letter.doc"));
  EXPECT_FALSE(table.LookupPassword("c:\\docs\\letter.doc", cur));

  // The removing form: good for one look-up.
  Store("c:\\b.txt", "pa=ss=word");
  ASSERT_TRUE(table.LookupPassword("c:\\b.txt", cur));
  EXPECT_EQ(PlainOf(cur), "pa=ss=word");
  EXPECT_FALSE(table.LookupPassword("c:\\b.txt", cur));
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(StoreLookupTest, PathsCompareIgnoringCase) {
  struct Case {
    const char* stored;
    const char* asked;
    bool found;
  } cases[] = {
      {"C:\\Docs\\A.DOC", "c:\\docs\\a.doc", true},
      {"c:\\docs\\a.doc", "C:\\DOCS\\A.DOC", true},
      {"c:\\docs\\a.doc", "c:\\docs\\a.doc ", false},
      {"c:\\docs\\a.doc", "c:/docs/a.doc", false},  // text, not normalised
      {"c:\\docs\\a.doc", "c:\\docs\\a.do", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.asked);
    Store(c.stored, "Secret-77");
    SetPwd(cur, "before-1");
    EXPECT_EQ(table.LookupPassword(c.asked, cur, Take::keep), c.found);
    EXPECT_EQ(PlainOf(cur), c.found ? "Secret-77" : "before-1");
    ASSERT_TRUE(table.RemoveEntry(c.stored));
  }
  // Storing again under a case twin replaces the one entry.
  Store("c:\\x\\File.txt", "first-pw");
  Store("C:\\X\\FILE.TXT", "second-pw");
  EXPECT_EQ(Lines(), std::vector<std::string>{"C:\\X\\FILE.TXT=second-pw"});
  EXPECT_TRUE(reports.empty());
}

// Windows names may hold "=": an entry is the whole path followed by "=".
// Where a line could be the entry of a shorter path with "=" in its
// password, the file of the longer path on disk tells whose it is.
TEST_F(StoreLookupTest, PathsHoldingEqualsSignsAreStoredFoundAndRemoved) {
  const std::string a = dir / "a";
  const std::string ab = dir / "a=b.doc";
  for (const char* pwd : {"First-pw1", "Second-pw2", "Third-pw3"}) Store(ab, pwd);
  EXPECT_EQ(Lines(), std::vector<std::string>{ab + "=Third-pw3"});
  ASSERT_TRUE(keltest::WriteAll(ab + ".cry", std::string("QJ98")));

  SetPwd(cur, "before-1");
  EXPECT_FALSE(table.LookupPassword(a, cur, Take::keep));
  EXPECT_EQ(PlainOf(cur), "before-1");
  ASSERT_TRUE(table.LookupPassword(ab, cur, Take::keep));
  EXPECT_EQ(PlainOf(cur), "Third-pw3");

  // The shorter path's own entry, with "=" in its password, beside it.
  Store(a, "pw=Own-4");
  Store(a, "pw=Own-5");
  EXPECT_EQ(Lines().size(), 2u);
  ASSERT_TRUE(table.LookupPassword(a, cur, Take::keep));
  EXPECT_EQ(PlainOf(cur), "pw=Own-5");
  ASSERT_TRUE(table.LookupPassword(ab, cur, Take::keep));
  EXPECT_EQ(PlainOf(cur), "Third-pw3");

  EXPECT_TRUE(table.RemoveEntry(ab));
  EXPECT_EQ(Lines(), std::vector<std::string>{a + "=pw=Own-5"});
  EXPECT_FALSE(table.RemoveEntry(ab));
  ASSERT_TRUE(table.LookupPassword(a, cur));
  EXPECT_EQ(PlainOf(cur), "pw=Own-5");
  EXPECT_TRUE(Lines().empty());

  // With no file of the longer path the line is the shorter one's.
  Store(ab, "Fourth-pw6");
  ASSERT_TRUE(file::Delete(ab + ".cry"));
  ASSERT_TRUE(table.LookupPassword(a, cur, Take::keep));
  EXPECT_EQ(PlainOf(cur), "b.doc=Fourth-pw6");
  EXPECT_TRUE(reports.empty());
}

// A database written when only A-Z folded: its order was another, and one
// file may stand in it under two cases of an accented letter.
TEST_F(StoreLookupTest, AnOldDatabaseServesAccentedPathsInAnyCase) {
  ASSERT_TRUE(keltest::WriteAll(path, Bytes(std::begin(keltest::kOldFoldFile), std::end(keltest::kOldFoldFile))));
  master = keltest::kFixtureMaster;
  struct Case {
    const char* asked;
    const char* password;
  } cases[] = {
      {"C:\\DOCS\\\xE4RGER.TXT", "Aerger-1"},
      {"c:\\docs\\\xC9T\xC9.TXT", "Ete-0001"},
      {"C:\\Docs\\Zebra.txt", "Zebra-01"},
      {"c:\\docs\\\xFC" "BUNG.txt", "Uebung-1"},  // one of the two, in the list's order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    SetPwd(cur, "before-1");
    EXPECT_TRUE(table.LookupPassword(c.asked, cur, Take::keep));
    EXPECT_EQ(PlainOf(cur), c.password);
  }
  // Storing again leaves that file one entry, under the case now given.
  Store("c:\\docs\\\xDC" "BUNG.TXT", "Renewed-9");
  EXPECT_EQ(Lines(keltest::kFixtureMaster), (std::vector<std::string>{
                                                "c:\\docs\\zebra.txt=Zebra-01",
                                                "c:\\docs\\\xC4rger.txt=Aerger-1",
                                                "c:\\docs\\\xE9t\xE9.txt=Ete-0001",
                                                "c:\\docs\\\xDC" "BUNG.TXT=Renewed-9",
                                            }));
  EXPECT_TRUE(table.LookupPassword("C:\\DOCS\\\xFC" "bung.txt", cur));
  EXPECT_EQ(PlainOf(cur), "Renewed-9");
  EXPECT_FALSE(table.LookupPassword("C:\\DOCS\\\xFC" "bung.txt", cur));
  EXPECT_TRUE(reports.empty());
}

TEST_F(StoreLookupTest, StoreOffTouchesNeitherPromptNorFile) {
  Store("c:\\a.doc", "Secret-77");
  const Bytes before = keltest::ReadAll(path);
  table.Master.Store = false;
  for (bool valid : {false, true}) {
    SCOPED_TRACE(valid);
    table.Master.Valid = valid;
    prompts = 0;
    ScriptedHook hook;
    Store("c:\\b.doc", "Secret-88");
    EXPECT_FALSE(table.LookupPassword("c:\\a.doc", cur));
    EXPECT_FALSE(table.LookupPassword("c:\\a.doc", cur, Take::keep));
    EXPECT_FALSE(table.RemoveEntry("c:\\a.doc"));
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(hook.calls.empty());
  }
  EXPECT_EQ(keltest::ReadAll(path), before);
}

TEST_F(StoreLookupTest, CancelledPromptDoesNothing) {
  Store("c:\\a.doc", "Secret-77");
  table.Master.Valid = false;
  master.clear();
  prompts = 0;
  const Bytes before = keltest::ReadAll(path);
  ScriptedHook hook;
  Store("c:\\b.doc", "Secret-88");
  EXPECT_FALSE(table.LookupPassword("c:\\a.doc", cur));
  EXPECT_FALSE(table.RemoveEntry("c:\\a.doc"));  // never asks
  EXPECT_EQ(prompts, 2);
  EXPECT_TRUE(hook.calls.empty());
  EXPECT_TRUE(cur.Pwd.empty());
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(keltest::ReadAll(path), before);
}

TEST_F(StoreLookupTest, UnreadableDatabaseIsReportedAndKept) {
  Store("c:\\a.doc", "Secret-77");
  const Bytes good = keltest::ReadAll(path);
  struct Case {
    const char* name;
    Bytes content;
    const char* master;  // the accepted master password
  };
  ASSERT_EQ(good.size(), 14u + 24u);
  Bytes damaged = good;
  damaged[30] ^= 0x20;
  Bytes foreign = good;
  foreign[3] = '9';
  const Case cases[] = {
      {"other master password", good, "Master-2"},
      {"master differing in case", good, "master-1"},
      {"damaged data", damaged, "Master-1"},
      {"foreign signature", foreign, "Master-1"},
      {"shorter than its header", Bytes(good.begin(), good.begin() + 10), "Master-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(keltest::WriteAll(path, c.content));
    SetPwd(table.Master, c.master);
    table.Master.Valid = true;
    reports.clear();
    SetPwd(cur, "before-1");

    Store("c:\\b.doc", "Secret-88");
    EXPECT_FALSE(table.LookupPassword("c:\\a.doc", cur));
    EXPECT_FALSE(table.LookupPassword("c:\\a.doc", cur, Take::keep));
    EXPECT_FALSE(table.RemoveEntry("c:\\a.doc"));
    EXPECT_EQ(reports, std::vector<std::string>(4, PwdDatabaseError));
    EXPECT_EQ(PlainOf(cur), "before-1");
    EXPECT_EQ(table.Entries.Count(), 0);
    EXPECT_EQ(keltest::ReadAll(path), c.content);
  }
  EXPECT_STREQ(PwdDatabaseError, "Error occured while accessing database of passwords.");
}

// Decoded passwords never outlive an operation, however it ends: the list
// is empty after each one, and already empty while a failure is shown.
TEST_F(StoreLookupTest, NoOperationLeavesDecodedEntries) {
  Store("c:\\a.doc", "Secret-77");
  Store("c:\\b.doc", "Secret-88");
  const Bytes good = keltest::ReadAll(path);
  Bytes damaged = good;
  damaged[30] ^= 0x20;
  std::vector<std::int32_t> listAtReport;
  table.ReportError = [&](const char* text) {
    reports.emplace_back(text);
    listAtReport.push_back(table.Entries.Count());
  };
  const struct {
    const char* name;
    std::function<void()> run;
  } operations[] = {
      {"store a new entry", [&] { Store("c:\\c.doc", "Secret-99"); }},
      {"store over an entry", [&] { Store("c:\\a.doc", "Secret-99"); }},
      {"look up and keep", [&] { table.LookupPassword("c:\\a.doc", cur, Take::keep); }},
      {"look up and remove", [&] { table.LookupPassword("c:\\a.doc", cur); }},
      {"look up an absent entry", [&] { table.LookupPassword("c:\\z.doc", cur); }},
      {"remove an entry", [&] { table.RemoveEntry("c:\\b.doc"); }},
      {"remove an absent entry", [&] { table.RemoveEntry("c:\\z.doc"); }},
  };
  enum class Fault { none, save, load };
  for (const auto& op : operations) {
    for (Fault fault : {Fault::none, Fault::save, Fault::load}) {
      SCOPED_TRACE(std::string(op.name) + (fault == Fault::save ? ", save fails" : fault == Fault::load ? ", unreadable" : ""));
      ASSERT_TRUE(keltest::WriteAll(path, fault == Fault::load ? damaged : good));
      reports.clear();
      listAtReport.clear();
      {
        ScriptedHook hook(fault == Fault::save ? std::vector<keltest::HookRule>{{keltest::Op::create, "", 0}}
                                               : std::vector<keltest::HookRule>{});
        op.run();
      }
      EXPECT_EQ(table.Entries.Count(), 0);
      EXPECT_EQ(listAtReport, std::vector<std::int32_t>(reports.size(), 0));
      if (fault == Fault::load) {
        EXPECT_EQ(reports.size(), 1u);
      }
    }
  }
}

TEST_F(StoreLookupTest, FailedSaveOfALookUpStillGivesThePassword) {
  Store("c:\\a.doc", "Secret-77");
  {
    ScriptedHook hook({{keltest::Op::create, "", 0}});
    ASSERT_TRUE(table.LookupPassword("c:\\a.doc", cur));
    EXPECT_EQ(PlainOf(cur), "Secret-77");
    EXPECT_EQ(reports, std::vector<std::string>{PwdDatabaseError});
    EXPECT_GT(hook.failures, 0);
  }
  // The old database is still there, entry and all.
  EXPECT_EQ(Lines(), std::vector<std::string>{"c:\\a.doc=Secret-77"});
  reports.clear();
  ScriptedHook hook;
  ASSERT_TRUE(table.LookupPassword("c:\\a.doc", cur, Take::keep));
  EXPECT_TRUE(hook.Of(keltest::Op::create).empty());
  EXPECT_TRUE(hook.Of(keltest::Op::moveReplace).empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(StoreLookupTest, ShortStoredValuesAreNotFound) {
  // Written past the store's own checks, as a damaged or foreign writer might.
  SetPwd(table.Master, "Master-1");
  for (const char* l : {"c:\\empty=", "c:\\five=abcde", "c:\\none", "c:\\six=abcdef"}) table.Entries.Add(l);
  ASSERT_EQ(table.SaveTable(), rcOk);
  table.WipeEntries();
  table.Master.Valid = true;
  const Bytes before = keltest::ReadAll(path);
  for (const char* name : {"c:\\empty", "c:\\five", "c:\\none"}) {
    SCOPED_TRACE(name);
    SetPwd(cur, "before-1");
    for (Take how : {Take::remove, Take::keep}) EXPECT_FALSE(table.LookupPassword(name, cur, how));
    EXPECT_EQ(PlainOf(cur), "before-1");
  }
  EXPECT_EQ(keltest::ReadAll(path), before);
  ASSERT_TRUE(table.LookupPassword("c:\\six", cur));
  EXPECT_EQ(PlainOf(cur), "abcdef");
  EXPECT_TRUE(reports.empty());
}

TEST_F(StoreLookupTest, PasswordsThatWouldBreakTheFileAreRefused) {
  Store("c:\\kept.doc", "Secret-77");
  const Bytes before = keltest::ReadAll(path);
  struct Case {
    const char* name;
    std::string file, pwd;
  } cases[] = {
      {"CR", "c:\\a.doc", "abc\rdef1"},
      {"LF", "c:\\a.doc", "abc\ndef1"},
      {"CR LF at the end", "c:\\a.doc", "abcdef\r\n"},
      {"zero byte", "c:\\a.doc", "abc\0def1"s},
      {"LF in the path", "c:\\a.doc\nc:\\b.doc", "abcdef12"},
      {"too short", "c:\\a.doc", "abcde"},
      {"empty", "c:\\a.doc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.file, c.pwd);
    TQJ_Pwd p;
    SetPwd(p, c.pwd);
    table.AddEntry(c.file, p);
    EXPECT_EQ(keltest::ReadAll(path), before);
  }
  EXPECT_TRUE(reports.empty());
}

// The load gives the message loop a turn, and the prompt is a dialog: an
// operation started from either must not run inside the first one.
TQJ_PwdTable* g_table = nullptr;
std::vector<std::string> g_nested;

void NestedCalls() {
  TQJ_Pwd p;
  SetPwd(p, "Nested-99");
  g_table->StorePassword("c:\\nested.doc", p);
  g_table->AddEntry("c:\\nested.doc", p);
  g_nested.push_back(g_table->LookupPassword("c:\\a.doc", p) ? "looked up" : "-");
  g_nested.push_back(g_table->LookupPassword("c:\\a.doc", p, Take::keep) ? "looked up" : "-");
  g_nested.push_back(g_table->TakeEntry("c:\\a.doc", p) ? "taken" : "-");
  g_nested.push_back(g_table->RemoveEntry("c:\\a.doc") ? "removed" : "-");
  g_nested.push_back(g_table->Busy() ? "busy" : "idle");
}

struct NestedTurn {
  explicit NestedTurn(TQJ_PwdTable& t) {
    g_table = &t;
    g_nested.clear();
    SetMessageLoopTurn(&NestedCalls);
  }
  ~NestedTurn() { SetMessageLoopTurn(nullptr); }
};

TEST_F(StoreLookupTest, OperationsStartedInsideOneDoNothing) {
  Store("c:\\a.doc", "Secret-77");
  const std::vector<std::string> refused = {"-", "-", "-", "-", "busy"};
  {
    // From the load's message loop turn, in each operation.
    NestedTurn turn(table);
    Store("c:\\b.doc", "Secret-88");
    EXPECT_EQ(g_nested, refused);
    g_nested.clear();
    ASSERT_TRUE(table.LookupPassword("c:\\a.doc", cur, Take::keep));
    EXPECT_EQ(g_nested, refused);
    g_nested.clear();
    ASSERT_TRUE(table.RemoveEntry("c:\\b.doc"));
    EXPECT_EQ(g_nested, refused);
  }
  EXPECT_EQ(Lines(), std::vector<std::string>{"c:\\a.doc=Secret-77"});

  // From the master prompt.
  table.Master.Valid = false;
  g_table = &table;
  g_nested.clear();
  onPrompt = NestedCalls;
  ASSERT_TRUE(table.LookupPassword("c:\\a.doc", cur));
  EXPECT_EQ(g_nested, refused);
  EXPECT_EQ(prompts, 2);
  EXPECT_TRUE(Lines().empty());

  // Once done, the table takes work again.
  onPrompt = nullptr;
  EXPECT_FALSE(table.Busy());
  Store("c:\\c.doc", "Secret-99");
  EXPECT_EQ(Lines(), std::vector<std::string>{"c:\\c.doc=Secret-99"});
  EXPECT_TRUE(reports.empty());
}

// Another Keldara's operation (another table here: the lock is the open
// file's, so a second one in this process is kept out just as a second
// process is) holds the database from its load to its save.
std::function<void()> g_turn;
void RunTurn() {
  if (g_turn) g_turn();
}
struct Turn {
  explicit Turn(std::function<void()> f) {
    g_turn = std::move(f);
    SetMessageLoopTurn(&RunTurn);
  }
  ~Turn() {
    SetMessageLoopTurn(nullptr);
    g_turn = nullptr;
  }
};

TEST_F(StoreLookupTest, WritesOfAnotherKeldaraWaitForTheDatabase) {
  Store("c:\\a.doc", "Secret-77");
  const std::string lock = path + PwdLockSuffix;
  {
    // Held by the other one: every operation waits a moment, then gives
    // up and says why; a look-up that keeps the entry too, since a file
    // open for reading keeps the other one's save from replacing it.
    file::File held = file::File::OpenExclusive(lock);
    ASSERT_TRUE(held.IsOpen());
    const Bytes before = keltest::ReadAll(path);
    const auto start = std::chrono::steady_clock::now();
    Store("c:\\b.doc", "Secret-88");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(table.LookupPassword("c:\\a.doc", cur));
    EXPECT_FALSE(table.RemoveEntry("c:\\a.doc"));
    EXPECT_FALSE(table.LookupPassword("c:\\a.doc", cur, Take::keep));
    EXPECT_EQ(reports, std::vector<std::string>(4, PwdDatabaseBusy));
    EXPECT_EQ(table.Entries.Count(), 0);
    EXPECT_EQ(keltest::ReadAll(path), before);
    reports.clear();
  }
  ASSERT_TRUE(table.LookupPassword("c:\\a.doc", cur, Take::keep));
  EXPECT_EQ(PlainOf(cur), "Secret-77");
  // Held by this table from its load to its save, and let go after.
  TQJ_PwdTable other;
  other.Master = table.Master;
  std::vector<std::string> seen;
  {
    Turn turn([&] {
      TQJ_Pwd p;
      SetPwd(p, "Other-999");
      other.StorePassword("c:\\other.doc", p);
      seen.push_back(file::File::OpenExclusive(lock).IsOpen() ? "free" : "held");
    });
    std::vector<std::string> errors;
    other.ReportError = [&](const char* text) { errors.emplace_back(text); };
    Store("c:\\b.doc", "Secret-88");
    EXPECT_EQ(errors, std::vector<std::string>(seen.size(), PwdDatabaseBusy));
  }
  EXPECT_FALSE(seen.empty());
  EXPECT_EQ(seen, std::vector<std::string>(seen.size(), "held"));
  EXPECT_TRUE(file::File::OpenExclusive(lock).IsOpen());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"c:\\a.doc=Secret-77", "c:\\b.doc=Secret-88"}));
  EXPECT_TRUE(reports.empty());
}

// This test program started again by HolderProcess holds the lock named
// in its environment until told to let go, then ends before any test runs.
const bool g_lockHolder = [] {
  const char* lock = std::getenv("KEL_TEST_HOLD_LOCK");
  if (lock == nullptr || *lock == 0) return false;
  const std::string path = lock;
  {
    file::File held = file::File::OpenExclusive(path);
    keltest::WriteAll(path + ".ready", std::string(held.IsOpen() ? "held" : "refused"));
    for (int i = 0; i < 1200 && !keltest::PathExists(path + ".release"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::exit(0);
}();

// Started again by WriterProcess, it stores one entry in the database
// named in its environment under "Master-1", as a second Keldara does,
// and writes what it was told into "<database>.stored".
const bool g_writer = [] {
  const char* db = std::getenv("KEL_TEST_STORE_IN");
  if (db == nullptr || *db == 0) return false;
  const std::string path = db;
  TQJ_PwdTable t;
  t.Master.Dir = path;
  t.Master.Store = true;
  SetPwd(t.Master, "Master-1");
  t.Master.Valid = true;
  std::string said = "stored";
  t.ReportError = [&](const char* text) { said = text; };
  keltest::WriteAll(path + ".storing", std::string("go"));
  TQJ_Pwd p;
  SetPwd(p, "Second-55");
  t.StorePassword("c:\\second.doc", p);
  keltest::WriteAll(path + ".stored", said);
  std::exit(0);
}();

// This test program started again with one variable of its environment set.
class SelfProcess {
 public:
  SelfProcess(const char* variable, const std::string& value) {
#ifdef _WIN32
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    SetEnvironmentVariableA(variable, value.c_str());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = std::string("\"") + self + "\"";
    if (CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
    }
    SetEnvironmentVariableA(variable, nullptr);
#else
    setenv(variable, value.c_str(), 1);
    char* argv[] = {const_cast<char*>("/proc/self/exe"), nullptr};
    if (posix_spawn(&pid_, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    unsetenv(variable);
#endif
  }
  ~SelfProcess() { Wait(); }
  SelfProcess(const SelfProcess&) = delete;
  SelfProcess& operator=(const SelfProcess&) = delete;
  bool Started() const {
#ifdef _WIN32
    return process_ != nullptr;
#else
    return pid_ > 0;
#endif
  }
  // Waits until it has ended.
  void Wait() {
#ifdef _WIN32
    if (process_) {
      WaitForSingleObject(process_, 30000);
      CloseHandle(process_);
      process_ = nullptr;
    }
#else
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
#endif
  }

 private:
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
};

// Waits up to 30 s for path to appear.
bool Appears(const std::string& path) {
  for (int i = 0; i < 600 && !keltest::PathExists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return keltest::PathExists(path);
}

// Another process holding the lock, as a second Keldara does.
class HolderProcess {
 public:
  explicit HolderProcess(const std::string& lock) : lock_(lock), process_("KEL_TEST_HOLD_LOCK", lock) {
    Appears(lock_ + ".ready");
    const Bytes b = keltest::ReadAll(lock_ + ".ready");
    state = std::string(b.begin(), b.end());
  }
  ~HolderProcess() { Release(); }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;
  // Tells it to let go and waits until it has ended.
  void Release() {
    keltest::WriteAll(lock_ + ".release", std::string("go"));
    process_.Wait();
  }
  std::string state;  // "held" once it holds the lock

 private:
  std::string lock_;
  SelfProcess process_;
};

TEST_F(StoreLookupTest, AnotherProcessHoldingTheDatabaseKeepsWritesOut) {
  Store("c:\\a.doc", "Secret-77");
  const Bytes before = keltest::ReadAll(path);
  HolderProcess other(path + PwdLockSuffix);
  ASSERT_EQ(other.state, "held");
  Store("c:\\b.doc", "Secret-88");
  EXPECT_FALSE(table.RemoveEntry("c:\\a.doc"));
  EXPECT_EQ(reports, std::vector<std::string>(2, PwdDatabaseBusy));
  EXPECT_EQ(keltest::ReadAll(path), before);
  other.Release();
  reports.clear();
  Store("c:\\b.doc", "Secret-88");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"c:\\a.doc=Secret-77", "c:\\b.doc=Secret-88"}));
  EXPECT_TRUE(reports.empty());
}

// The preferences may move the database while a load serves the message
// loop: the entries loaded from one database are saved back there.
TEST_F(StoreLookupTest, ADatabaseMovedDuringAnOperationCountsFromTheNextOne) {
  Store("c:\\a.doc", "Secret-77");
  const std::string moved = dir / "moved.key";
  {
    Turn turn([&] {
      table.Master.Dir = moved;
      SetPwd(table.Master, "Master-2");
    });
    Store("c:\\b.doc", "Secret-88");
  }
  EXPECT_FALSE(keltest::PathExists(moved));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"c:\\a.doc=Secret-77", "c:\\b.doc=Secret-88"}));
  Store("c:\\c.doc", "Secret-99");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"c:\\a.doc=Secret-77", "c:\\b.doc=Secret-88"}));
  path = moved;
  EXPECT_EQ(Lines("Master-2"), std::vector<std::string>{"c:\\c.doc=Secret-99"});
  EXPECT_TRUE(reports.empty());
}

// The master password test reads the whole database: one that cannot be
// read is said then, before a file is encrypted under a password the store
// cannot keep, and a wrong password is told from damage by the length.
TEST_F(StoreLookupTest, TheMasterTestSaysADatabaseThatCannotBeRead) {
  Store("c:\\a.doc", "Secret-77");
  const Bytes good = keltest::ReadAll(path);
  ASSERT_EQ(good.size(), 14u + 24u);
  Bytes damaged = good;
  damaged[30] ^= 0x20;
  Bytes garbage = {'P', 'T', '9', '8'};
  const Bytes noise = keltest::Pattern(57, 3);
  garbage.insert(garbage.end(), noise.begin(), noise.end());
  Bytes foreign = good;
  foreign[0] = 'p';
  using Test = TQJ_PwdTable::MasterTest;
  const struct {
    const char* name;
    bool present;
    Bytes content;
    const char* master;
    Test result;
    bool said;
  } cases[] = {
      {"no database yet", false, {}, "Master-1", Test::taken, false},
      {"whole", true, good, "Master-1", Test::taken, false},
      {"whole, other master password", true, good, "Master-2", Test::refused, false},
      {"cut within its data", true, Bytes(good.begin(), good.end() - 8), "Master-1", Test::taken, true},
      {"cut to its header", true, Bytes(good.begin(), good.begin() + 14), "Master-1", Test::taken, true},
      {"cut within its header", true, Bytes(good.begin(), good.begin() + 10), "Master-1", Test::taken, true},
      {"garbage behind PT98", true, garbage, "Master-1", Test::taken, true},
      {"damaged data", true, damaged, "Master-1", Test::taken, true},
      {"foreign signature", true, foreign, "Master-1", Test::taken, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.present) {
      ASSERT_TRUE(keltest::WriteAll(path, c.content));
    } else {
      ASSERT_TRUE(file::Delete(path));
    }
    reports.clear();
    SetPwd(table.Master, c.master);
    table.Master.Valid = false;
    EXPECT_EQ(table.TestMaster(), c.result);
    EXPECT_EQ(reports, c.said ? std::vector<std::string>{PwdDatabaseError} : std::vector<std::string>{});
    EXPECT_EQ(table.Entries.Count(), 0);
    EXPECT_EQ(keltest::PathExists(path), c.present);
    if (c.present) {
      EXPECT_EQ(keltest::ReadAll(path), c.content);
    }
    if (c.result != Test::taken) continue;
    // The first store then creates the database, or leaves the damaged
    // one as it is.
    reports.clear();
    table.Master.Valid = true;
    Store("c:\\b.doc", "Secret-88");
    EXPECT_EQ(reports, c.said ? std::vector<std::string>{PwdDatabaseError} : std::vector<std::string>{});
    if (c.said) {
      EXPECT_EQ(keltest::ReadAll(path), c.content);
    } else if (c.present) {
      EXPECT_EQ(Lines(), (std::vector<std::string>{"c:\\a.doc=Secret-77", "c:\\b.doc=Secret-88"}));
    } else {
      EXPECT_EQ(Lines(), std::vector<std::string>{"c:\\b.doc=Secret-88"});
    }
  }
}

// A file open for reading cannot be replaced: a look-up that keeps its
// entry, and the master password test, hold the lock as the writers do, so
// a save of another Keldara waits for them instead of failing.
TEST_F(StoreLookupTest, ReadersKeepWritersOutUntilTheyAreDone) {
  Store("c:\\a.doc", "Secret-77");
  const std::string lock = path + PwdLockSuffix;
  TQJ_PwdTable other;
  other.Master = table.Master;
  std::vector<std::string> errors;
  other.ReportError = [&](const char* text) { errors.emplace_back(text); };
  std::vector<std::string> seen;
  {
    Turn turn([&] {
      seen.push_back(file::File::OpenExclusive(lock).IsOpen() ? "free" : "held");
      TQJ_Pwd p;
      SetPwd(p, "Other-999");
      other.StorePassword("c:\\other.doc", p);
    });
    ASSERT_TRUE(table.LookupPassword("c:\\a.doc", cur, Take::keep));
  }
  EXPECT_EQ(PlainOf(cur), "Secret-77");
  EXPECT_FALSE(seen.empty());
  EXPECT_EQ(seen, std::vector<std::string>(seen.size(), "held"));
  EXPECT_EQ(errors, std::vector<std::string>(seen.size(), PwdDatabaseBusy));
  EXPECT_EQ(Lines(), std::vector<std::string>{"c:\\a.doc=Secret-77"});
  EXPECT_TRUE(reports.empty());

  // Held by another process, the test waits for it, then says so.
  HolderProcess holder(lock);
  ASSERT_EQ(holder.state, "held");
  EXPECT_EQ(table.TestMaster(), TQJ_PwdTable::MasterTest::busy);
  EXPECT_EQ(reports, std::vector<std::string>{PwdDatabaseBusy});
  holder.Release();
  reports.clear();
  EXPECT_EQ(table.TestMaster(), TQJ_PwdTable::MasterTest::taken);
  EXPECT_TRUE(reports.empty());
}

// Between the load and the save another Keldara's writer, started then in
// a process of its own, is kept waiting; it goes on once the save is done,
// and the entries of both are kept.
TEST_F(StoreLookupTest, TheLockIsHeldFromTheLoadThroughTheSave) {
  Store("c:\\a.doc", "Secret-77");
  const std::string lock = path + PwdLockSuffix;
  struct BeforeTheSave : file::FaultHook {
    std::function<void()> run;
    bool done = false;
    bool Fail(file::Op op, const std::string& p, std::int64_t*) override {
      if (done || op != file::Op::create || p.find(".~kd") == std::string::npos) return false;
      done = true;
      run();
      return false;
    }
  } hook;
  std::string lockAtSave;
  std::unique_ptr<SelfProcess> second;
  hook.run = [&] {
    lockAtSave = file::File::OpenExclusive(lock).IsOpen() ? "free" : "held";
    second = std::make_unique<SelfProcess>("KEL_TEST_STORE_IN", path);
    // Let it try the lock before this save goes on.
    if (second->Started() && Appears(path + ".storing")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  file::SetFaultHook(&hook);
  Store("c:\\b.doc", "Secret-88");
  file::SetFaultHook(nullptr);
  ASSERT_TRUE(hook.done);
  ASSERT_TRUE(second && second->Started());
  second->Wait();
  EXPECT_EQ(lockAtSave, "held");
  const Bytes said = keltest::ReadAll(path + ".stored");
  EXPECT_EQ(std::string(said.begin(), said.end()), "stored");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"c:\\a.doc=Secret-77", "c:\\b.doc=Secret-88",
                                               "c:\\second.doc=Second-55"}));
  EXPECT_TRUE(reports.empty());
}

// A save stopped at any of its file calls, as a kill or a power loss stops
// it, leaves its new database under a name in the program's record: the
// next start deletes it, and the database is the old one or the new one.
TEST_F(StoreLookupTest, TheNextStartDeletesTheNewDatabaseOfASaveCutOff) {
  Store("c:\\a.doc", "Secret-77");
  const Bytes before = keltest::ReadAll(path);
  int stops = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("stop at file call " + std::to_string(k));
    ASSERT_TRUE(keltest::WriteAll(path, before));
    TempDir home;
    bool reached = false;
    {
      TQJ_ScratchRecord stopped;
      ASSERT_TRUE(stopped.Open(home.path()));
      UseScratchRecord(&stopped);
      {
        keltest::CrashHook hook(k);
        Store("c:\\b.doc", "Secret-88");
        reached = hook.calls() >= k;
        UseScratchRecord(nullptr);
        stopped.Close();
      }
    }
    if (!reached) break;
    ++stops;
    TQJ_ScratchRecord next;
    ASSERT_TRUE(next.Open(home.path()));
    UseScratchRecord(&next);
    for (const ScratchLeftover& l : next.FinishLeftovers()) EXPECT_TRUE(l.Removed) << l.Entry.Path;
    UseScratchRecord(nullptr);
    std::string extra;
    for (const std::string& n : dir.List())
      if (n != "xwords.001" && n != std::string("xwords.001") + PwdLockSuffix) extra += " " + n;
    EXPECT_EQ(extra, "");
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(lines == std::vector<std::string>{"c:\\a.doc=Secret-77"} ||
                lines == (std::vector<std::string>{"c:\\a.doc=Secret-77", "c:\\b.doc=Secret-88"}))
        << ::testing::PrintToString(lines);
    reports.clear();
  }
  EXPECT_GT(stops, 5);
}

}  // namespace
}  // namespace kel
