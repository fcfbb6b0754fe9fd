// Keldara's command line driven through the main window with a given
// argument list: real files encrypted and decrypted, the dialogs answered
// by a timer, the message boxes recorded.
#include <gtest/gtest.h>
#include <windows.h>

#include <corecrt_startup.h>
#include <stdlib.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "MainWinFixture.h"
#include "tests/support/TempDir.h"
#include "platform/win/Timer.h"
#include "shell/state/FileNames.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "tests/support/CryCrossCheck.h"

namespace kel::keldara {
namespace {

std::string g_line;
std::string g_start;

// This program's own arguments are the test runner's: every main window
// of it starts without any unless a test gives them.
const bool g_noArguments = [] {
  TMainWin::CommandLineSource = [] { return g_line; };
  g_line = "keldara.exe";
  return true;
}();

class CommandLine : public KeldaraMainWindow {
 protected:
  void SetUp() override {
    KeldaraMainWindow::SetUp();
    savedStart = TMainWin::StartFolderSource;
    TMainWin::StartFolderSource = [] { return g_start; };
    g_start = dir.path();
    answerer.Create(MainWin, 20);
    answerer.on_timer([this] { AnswerDialog(); });
    boxes.clear();
    CurPwd->OnePassword = true;  // the /pass: password goes without a dialog
  }
  void TearDown() override {
    if (IsWindow(MainWin.Handle())) answerer.SetEnabled(false);
    g_line = "keldara.exe";
    TMainWin::StartFolderSource = savedStart;
    SetCurrentDirectoryA(savedCwd.c_str());
    KeldaraMainWindow::TearDown();
  }

  // Types the next password into the dialog that is showing.
  void AnswerDialog() {
    TPwdPrompt* shown = Encrypt.IsVisible()   ? static_cast<TPwdPrompt*>(&Encrypt)
                        : Decrypt.IsVisible() ? static_cast<TPwdPrompt*>(&Decrypt)
                                              : nullptr;
    if (!shown) return;
    prompted.push_back(NameOfPath(shown->FName_Label.GetText()));
    listOffered.push_back(shown->OnePwdList_CheckBox.IsEnabled());
    if (tickOnePerList) shown->OnePwdList_CheckBox.SetChecked(true);
    if (duringDialog) duringDialog();
    if (passwords.empty()) {
      // Not expected: cancelled, so that the test fails instead of waiting.
      shown->Button1.Click();  // Cancel
      return;
    }
    const std::string p = passwords.front();
    passwords.pop_front();
    shown->MaskEdit1.SetText(p);
    if (shown == &Encrypt) Encrypt.MaskEdit2.SetText(p);
    shown->Submit_Button.Click();
  }

  // The dialog shows the file's path, shortened to fit.
  static std::string NameOfPath(const std::string& p) { return p.substr(p.find_last_of('\\') + 1); }
  static std::string Quote(const std::string& s) { return keltest::crosscheck::QuoteArgument(s); }
  // Runs the command line made of these arguments; ProcessParameters'
  // result.
  bool Run(const std::vector<std::string>& args) {
    g_line = "\"C:\\Program Files\\Keldara\\Keldara.exe\"";
    for (const std::string& a : args) g_line += " " + Quote(a);
    const bool result = MainWin.ProcessParameters();
    // A later start of the program in the same test has none.
    g_line = "keldara.exe";
    return result;
  }
  void Make(const std::string& name, const std::string& text) { ASSERT_TRUE(keltest::WriteAll(dir / name, text)); }
  void ExpectEncrypted(const std::string& name, const std::string& text, const std::string& password) {
    EXPECT_FALSE(keltest::PathExists(dir / name)) << name;
    std::string plain, why;
    ASSERT_TRUE(keltest::ReadWithGcrypt(dir / (name + ".cry"), password, &plain, &why)) << name << ": " << why;
    EXPECT_EQ(plain, text) << name;
  }
  void ExpectPlain(const std::string& name, const std::string& text) {
    EXPECT_FALSE(keltest::PathExists(dir / (name + ".cry"))) << name;
    const keltest::Bytes b = keltest::ReadAll(dir / name);
    EXPECT_EQ(std::string(b.begin(), b.end()), text) << name;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Box& b : boxes) t.push_back(b.text);
    return t;
  }
  bool Closed() { return !IsWindow(MainWin.Handle()); }

  std::string (*savedStart)() = nullptr;
  std::string savedCwd = [] {
    char buf[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buf);
    return std::string(buf);
  }();
  keltest::TempDir dir;
  kel::win::Timer answerer;
  std::deque<std::string> passwords;
  std::vector<std::string> prompted;
  std::function<void()> duringDialog;  // runs at each showing, before the answer
  std::vector<bool> listOffered;       // "One password for a file list" enabled, at each showing
  bool tickOnePerList = false;         // tick it at each showing
};

TEST_F(CommandLine, NoArgumentsLeaveTheWindowOpen) {
  g_line = "\"C:\\Program Files\\Keldara\\Keldara.exe\"   ";
  EXPECT_TRUE(MainWin.ProcessParameters());
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandLine, EncryptsThenDecryptsNamedFilesAndCloses) {
  Make("a.txt", "first file");
  Make("two words.txt", "second file");
  DefaultMethod = emIDEA;
  // Mixed-case options; the password keeps its case.
  EXPECT_FALSE(Run({"/3XDES", "/Pass:SeCret12", dir / "a.txt", dir / "two words.txt"}));
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(DefaultMethod, emIDEA);  // put back
  ExpectEncrypted("a.txt", "first file", "SeCret12");
  ExpectEncrypted("two words.txt", "second file", "SeCret12");
  EXPECT_EQ(state::ReadFileMethod(dir / "a.txt.cry"), "3xDES");

  // A new run of the program decrypts them, one named with ".CRY".
  ASSERT_NO_FATAL_FAILURE(Restart(SettingsLocation));
  boxes.clear();  // the settings key of the test is not installed
  CurPwd->OnePassword = true;
  EXPECT_FALSE(Run({"/pass:SeCret12", dir / "a.txt.cry", dir / "TWO WORDS.TXT.CRY"}));
  EXPECT_TRUE(Closed());
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  ExpectPlain("a.txt", "first file");
  // The name as the file system spells it.
  ExpectPlain("two words.txt", "second file");
}

TEST_F(CommandLine, OptionsActOnWhatFollowsThemAndAreThenPutBack) {
  Make("a.txt", "one");
  Make("b.txt", "two");
  DefaultMethod = emIDEA;
  PwdTable->Master.Store = false;
  PrgState->OpFiles.Count = 1;  // an opened file keeps the window open
  // A short password replaces the valid one and is no password at all.
  EXPECT_TRUE(Run({"/pass:Secret12", dir / "a.txt", "/des", dir / "b.txt", "/usekeyfile", "/masterpass:abc",
                   "/pass:short"}));
  EXPECT_TRUE(prompted.empty());
  EXPECT_FALSE(Closed());
  EXPECT_EQ(state::ReadFileMethod(dir / "a.txt.cry"), "IDEA");
  EXPECT_EQ(state::ReadFileMethod(dir / "b.txt.cry"), "DES");
  EXPECT_EQ(DefaultMethod, emIDEA);
  EXPECT_FALSE(PwdTable->Master.Store);
  EXPECT_TRUE(PrgState->SavePwd);
  EXPECT_FALSE(CurPwd->Valid);
  EXPECT_EQ(CurPwd->PwdLen, 5);
  EXPECT_EQ(PwdTable->Master.PwdLen, 3);
  EXPECT_FALSE(PwdTable->Master.Valid);  // too short to count
  EXPECT_EQ(DirCryptor->Dir, dir.path());
  PrgState->SavePwd = false;
  PrgState->OpFiles.Count = 0;
}

// Below six characters, or beyond what the method's key takes, a password
// is no password: the dialog asks, also after a valid one and with "One
// password for a session" on. A password is never cut to fit.
TEST_F(CommandLine, APasswordTheDialogWouldRefuseLeavesTheDialogToAsk) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // the arguments ahead of b.txt
    std::vector<std::string> prompted;
    const char* given = "Secret12";  // b.txt's password when nothing is asked
  };
  const Case cases[] = {
      {"five characters", {"/pass:abcde"}, {"b.txt"}},
      {"three after a valid one", {"/pass:Secret12", "A", "/pass:abc"}, {"b.txt"}},
      {"empty after a valid one", {"/pass:Secret12", "A", "/pass:"}, {"b.txt"}},
      {"a short master password", {"/masterpass:Master99", "/masterpass:abc", "/pass:Secret12"}, {}},
      {"longer than DES takes", {"/des", "/pass:abcdefgh-and-a-long-secret-tail"}, {"b.txt"}},
      {"nine under DES, named after it", {"/pass:abcdefghi", "/des"}, {"b.txt"}},
      {"longer than any method takes", {"/3xdes", "/pass:abcdefghijklmnopqrstuvwxy"}, {"b.txt"}},
      {"sixteen under IDEA", {"/idea", "/pass:abcdefghijklmnop"}, {}, "abcdefghijklmnop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make("a.txt", "one");
    Make("b.txt", "two");
    CurPwd->Valid = false;
    PwdTable->Master.Valid = false;
    passwords = {"typed123"};
    prompted.clear();
    std::vector<std::string> args;
    for (const std::string& a : c.before) args.push_back(a == "A" ? dir / "a.txt" : a);
    args.push_back(dir / "b.txt");
    PrgState->OpFiles.Count = 1;  // keeps the window open for the next case
    EXPECT_TRUE(Run(args));
    PrgState->OpFiles.Count = 0;
    EXPECT_EQ(prompted, c.prompted);
    ExpectEncrypted("b.txt", "two", c.prompted.empty() ? c.given : "typed123");
    if (c.before.size() > 1 && c.before[1] == "A") {
      ExpectEncrypted("a.txt", "one", "Secret12");
    }
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    if (std::string(c.what) == "a short master password") {
      EXPECT_FALSE(PwdTable->Master.Valid);
    }
    for (const std::string& n : dir.List()) DeleteFileA((dir / n).c_str());
  }
}

// "All" in the wrong-password box of one file stops that file only: the
// next argument is worked on, and no stop is left pending.
TEST_F(CommandLine, AllInOneFilesBoxLeavesTheLaterArgumentsAlone) {
  Make("b.txt", "wrong one");
  {
    TQJ_Pwd other;
    other.SetPassword("Other123", 8);
    ASSERT_EQ(other.EncryptFile((dir / "b.txt").c_str(), emIDEA), rcOk);
    ASSERT_TRUE(DeleteFileA((dir / "b.txt").c_str()));
  }
  Make("c.txt", "after it");
  std::vector<std::string> allBoxes;
  ShowAllBox = [&](const std::string& text, const std::string&) {
    allBoxes.push_back(text);
    return true;
  };
  PrgState->OpFiles.Count = 1;  // keeps the window, and the program state, open
  EXPECT_TRUE(Run({"/pass:Secret12", dir / "b.txt.cry", dir / "c.txt"}));
  PrgState->OpFiles.Count = 0;
  ShowAllBox = DefaultShowAllBox;
  EXPECT_EQ(allBoxes.size(), 1u);
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  ExpectEncrypted("c.txt", "after it", "Secret12");
  EXPECT_FALSE(PrgState->Abort);
}

// Between its files the command line is busy as a selection run is: no
// command starts and the window does not close under it.
TEST_F(CommandLine, CountsAsBusyWhileItWorks) {
  Make("a.txt", "one");
  CurPwd->OnePassword = false;
  passwords = {"typed123"};
  std::vector<std::string> during;
  duringDialog = [&] {
    for (const std::string& m : UnrefusedWorkItems(MainWin)) during.push_back(m);
    MainWin.Exit1.Click();
    during.push_back(IsWindow(MainWin.Handle()) ? "open" : "closed");
  };
  EXPECT_FALSE(Run({dir / "a.txt"}));
  EXPECT_EQ(during, std::vector<std::string>{"open"});
  ExpectEncrypted("a.txt", "one", "typed123");
  EXPECT_TRUE(Closed());  // by the command line's own end
}

// After the command line the current folder is the one the window shows.
TEST_F(CommandLine, LeavesTheDirectoryBoxsFolderCurrent) {
  ASSERT_TRUE(CreateDirectoryA((dir / "sub").c_str(), nullptr));
  Make("sub\\a.txt", "in sub");
  const std::string shown = MainWin.User_DirectoryListBox.GetDirectory();
  PrgState->OpFiles.Count = 1;  // keeps the window open
  EXPECT_TRUE(Run({"/pass:Secret12", dir / "sub\\a.txt"}));
  PrgState->OpFiles.Count = 0;
  ExpectEncrypted("sub\\a.txt", "in sub", "Secret12");
  char cur[MAX_PATH] = {0};
  GetCurrentDirectoryA(MAX_PATH, cur);
  EXPECT_EQ(std::string(cur), shown);
  EXPECT_NE(shown, dir / "sub");
}

TEST_F(CommandLine, AStoredPasswordTheFileRefusesGoesAndTheUserIsAsked) {
  Make("a.txt", "one");
  TQJ_Pwd right;
  right.SetPassword("right123", 8);
  ASSERT_EQ(right.EncryptFile((dir / "a.txt").c_str(), emIDEA), rcOk);
  ASSERT_TRUE(DeleteFileA((dir / "a.txt").c_str()));
  UseTestDatabase(dir / "passwords.db");
  TQJ_Pwd wrong;
  wrong.SetPassword("wrong123", 8);
  const std::string key = state::JoinPath(dir.path(), "a.txt");
  PwdTable->StorePassword(key, wrong);
  CurPwd->OnePassword = false;
  std::vector<std::string> allBoxes;
  ShowAllBox = [&allBoxes](const std::string& text, const std::string&) {
    allBoxes.push_back(text);
    return false;
  };
  passwords = {"right123"};
  PrgState->OpFiles.Count = 1;  // keeps the window open for the look that follows
  EXPECT_TRUE(Run({dir / "a.txt.cry"}));
  ShowAllBox = DefaultShowAllBox;
  PrgState->OpFiles.Count = 0;
  EXPECT_EQ(allBoxes.size(), 1u);  // the stored password's refusal
  EXPECT_EQ(prompted, std::vector<std::string>{"a.txt"});
  ExpectPlain("a.txt", "one");
  TQJ_Pwd probe;
  EXPECT_FALSE(PwdTable->LookupPassword(key, probe, TQJ_PwdTable::Take::keep));
}

// A stored password decrypts its file without a prompt and is used up: its
// entry goes from the database on disk, the other entries stay, and the
// line's password still serves the next file.
TEST_F(CommandLine, AStoredPasswordThatDecryptsItsFileLeavesTheDatabase) {
  struct Case {
    const char* what;
    bool showCry;
    bool masterOnLine;  // not given before: the line's /masterpass: opens the database
  };
  const Case cases[] = {
      {"the session's master password", false, false},
      {"captions with .cry", true, false},
      {"the master password on the line", false, true},
  };
  const bool savedShowCry = ShowCry;
  const std::string db = dir / "passwords.db";
  // What the database file holds for a file, read with a table of its own.
  auto storedFor = [&db](const std::string& path) {
    TQJ_PwdTable fresh;
    fresh.Master.Store = true;
    fresh.Master.Dir = db;
    fresh.Master.SetPassword("master12", 8);
    fresh.Master.Valid = true;
    TQJ_Pwd probe;
    return fresh.LookupPassword(path, probe, TQJ_PwdTable::Take::keep) ? PlainOf(probe) : std::string("none");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, pwd] : {std::pair<const char*, const char*>{"a.txt", "stored12"}, {"b.txt", "Secret12"}}) {
      Make(name, std::string("text of ") + name);
      TQJ_Pwd p;
      p.SetPassword(pwd, 8);
      ASSERT_EQ(p.EncryptFile((dir / name).c_str(), emIDEA), rcOk);
      ASSERT_TRUE(DeleteFileA((dir / name).c_str()));
    }
    TQJ_MasterPass& m = PwdTable->Master;
    m.Store = true;
    m.Dir = db;
    m.SetPassword("master12", 8);
    m.Valid = true;
    TQJ_Pwd stored, other;
    stored.SetPassword("stored12", 8);
    other.SetPassword("others12", 8);
    PwdTable->StorePassword(state::JoinPath(dir.path(), "a.txt"), stored);
    PwdTable->StorePassword(state::JoinPath(dir.path(), "c.txt"), other);
    ASSERT_EQ(storedFor(state::JoinPath(dir.path(), "a.txt")), "stored12");
    std::vector<std::string> args{"/pass:Secret12", dir / "a.txt.cry", dir / "b.txt.cry"};
    if (c.masterOnLine) {
      m.Store = false;
      m.SetPassword("", 0);
      m.Valid = false;
      args.insert(args.begin(), "/masterpass:master12");
    }
    ShowCry = c.showCry;
    prompted.clear();
    PrgState->OpFiles.Count = 1;  // keeps the window open for the next case
    EXPECT_TRUE(Run(args));
    PrgState->OpFiles.Count = 0;
    ShowCry = savedShowCry;
    EXPECT_EQ(prompted, std::vector<std::string>{});
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ExpectPlain("a.txt", "text of a.txt");
    ExpectPlain("b.txt", "text of b.txt");
    EXPECT_EQ(storedFor(state::JoinPath(dir.path(), "a.txt")), "none");
    EXPECT_EQ(storedFor(state::JoinPath(dir.path(), "c.txt")), "others12");
    for (const std::string& n : dir.List()) DeleteFileA((dir / n).c_str());
    boxes.clear();
  }
}

// A file the line encrypts goes into the database with /usekeyfile; without
// it an older entry of its path goes, so that the new file is not first
// tried with the old password.
TEST_F(CommandLine, AnEncryptionStoresItsPasswordOrDropsAnOlderOne) {
  UseTestDatabase(dir / "passwords.db");
  TQJ_Pwd old;
  old.SetPassword("oldpass1", 8);
  auto stored = [&](const std::string& name) {
    TQJ_Pwd probe;
    return PwdTable->LookupPassword(state::JoinPath(dir.path(), name), probe, TQJ_PwdTable::Take::keep)
               ? PlainOf(probe)
               : std::string("none");
  };
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* after;
  } cases[] = {
      {"a.txt", {"/pass:Secret12"}, "none"},
      {"b.txt", {"/usekeyfile", "/pass:Secret12"}, "Secret12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.name, "text");
    PwdTable->StorePassword(state::JoinPath(dir.path(), c.name), old);
    PrgState->SavePwd = false;
    std::vector<std::string> args = c.options;
    args.push_back(dir / c.name);
    PrgState->OpFiles.Count = 1;  // keeps the window open for the next case
    EXPECT_TRUE(Run(args));
    PrgState->OpFiles.Count = 0;
    ExpectEncrypted(c.name, "text", "Secret12");
    EXPECT_EQ(stored(c.name), c.after);
  }
  EXPECT_TRUE(prompted.empty());
  EXPECT_EQ(Texts(), std::vector<std::string>{});
}

TEST_F(CommandLine, MissingNamesWildcardsAndUnknownOptionsAreReported) {
  Make("a.txt", "one");
  Make("b.txt", "two");
  EXPECT_FALSE(Run({"/pass:Secret12", dir / "*.txt", dir / "a?.txt", dir / "missing.txt", "/pas:Hidden99",
                    "/masterpas=Hidden77", "/decrypt"}));
  const std::vector<std::string> expected{
      "File " + (dir / "*.txt") + " not found.", "File " + (dir / "a?.txt") + " not found.",
      "File " + (dir / "missing.txt") + " not found.", "Unknown option /pas.", "Unknown option /masterpas."};
  EXPECT_EQ(Texts(), expected);
  for (const std::string& t : Texts()) {
    EXPECT_EQ(t.find("Hidden"), std::string::npos) << t;
    EXPECT_EQ(t.find("Secret"), std::string::npos) << t;
  }
  // The search's first match is not taken for the wildcard.
  ExpectPlain("a.txt", "one");
  ExpectPlain("b.txt", "two");
}

// Several files on one command line are a file list: the first dialog
// offers "One password for a file list", and ticked it serves the files
// after it, to encrypt or to decrypt. A single file is no list.
TEST_F(CommandLine, SeveralFilesOfferOnePasswordForTheList) {
  Make("a.txt", "one");
  Make("b.txt", "two");
  Make("c.txt", "three");
  {
    TQJ_Pwd p;
    p.SetPassword("typed123", 8);
    ASSERT_EQ(p.EncryptFile((dir / "c.txt").c_str(), emIDEA), rcOk);
    ASSERT_TRUE(DeleteFileA((dir / "c.txt").c_str()));
  }
  CurPwd->OnePassword = false;
  passwords = {"typed123"};
  tickOnePerList = true;
  PrgState->OpFiles.Count = 1;  // keeps the window open for the second command line
  EXPECT_TRUE(Run({dir / "a.txt", dir / "b.txt", dir / "c.txt.cry"}));
  EXPECT_EQ(prompted, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(listOffered, std::vector<bool>{true});
  ExpectEncrypted("a.txt", "one", "typed123");
  ExpectEncrypted("b.txt", "two", "typed123");
  ExpectPlain("c.txt", "three");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);

  prompted.clear();
  listOffered.clear();
  CurPwd->OnePerList = false;
  passwords = {"typed456"};
  EXPECT_TRUE(Run({"/pass:Given123", dir / "c.txt"}));
  PrgState->OpFiles.Count = 0;
  EXPECT_EQ(listOffered, std::vector<bool>{false});
  ExpectEncrypted("c.txt", "three", "typed456");
}

// A folder is no file: it is named and left as it is, and no password is
// asked for it, whichever way its name would go.
TEST_F(CommandLine, AFolderIsNamedAndLeftUntouched) {
  for (const char* folder : {"sub", "old.cry"}) {
    ASSERT_TRUE(CreateDirectoryA((dir / folder).c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesA((dir / folder).c_str(), FILE_ATTRIBUTE_HIDDEN));
  }
  Make("a.txt", "one");
  CurPwd->OnePassword = false;
  passwords = {"typed123"};
  EXPECT_FALSE(Run({dir / "sub", dir / "old.cry", dir / "sub\\", dir / "a.txt"}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{dir / "sub" + " is a folder.", dir / "old.cry" + " is a folder.",
                                               dir / "sub\\" + " is a folder."}));
  EXPECT_EQ(prompted, std::vector<std::string>{"a.txt"});
  ExpectEncrypted("a.txt", "one", "typed123");
  for (const char* folder : {"sub", "old.cry"}) {
    EXPECT_EQ(GetFileAttributesA((dir / folder).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN))
        << folder;
    EXPECT_FALSE(keltest::PathExists(dir / folder + ".cry")) << folder;
    SetFileAttributesA((dir / folder).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(CommandLine, RelativeNamesGoFromTheStartFolder) {
  ASSERT_TRUE(CreateDirectoryA((dir / "sub").c_str(), nullptr));
  Make("sub\\a.txt", "in sub");
  Make("b.txt", "in start");
  // Only the start folder has b.txt: after sub\a.txt, b.txt is still the
  // start folder's.
  EXPECT_FALSE(Run({"/pass:Secret12", "sub\\a.txt", "b.txt"}));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  ExpectEncrypted("sub\\a.txt", "in sub", "Secret12");
  ExpectEncrypted("b.txt", "in start", "Secret12");
}

TEST_F(CommandLine, AFolderThatCannotBeEnteredStopsThereAndPutsTheSettingsBack) {
  Make("a.txt", "one");
  DefaultMethod = emIDEA;
  PwdTable->Master.Store = false;
  EXPECT_FALSE(Run({"/des", "/usekeyfile", "/pass:Secret12", dir / "no such folder\\x.txt", dir / "a.txt"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot change to the folder " + (dir / "no such folder\\") + "."});
  EXPECT_FALSE(Closed());
  EXPECT_EQ(DefaultMethod, emIDEA);
  EXPECT_FALSE(PwdTable->Master.Store);
  ExpectPlain("a.txt", "one");  // later arguments are not processed
  PrgState->SavePwd = false;
}

TEST_F(CommandLine, RunsAtTheFirstActivation) {
  // Only an option: the window closes at once, before the master password
  // prompt and the tip could show, and the method is put back.
  g_line = "keldara.exe /3xdes";
  ASSERT_NO_FATAL_FAILURE(Restart(SettingsLocation));
  const std::int32_t method = DefaultMethod;
  EXPECT_TRUE(Closed());
  EXPECT_NE(method, emTripleDES);
  EXPECT_FALSE(MasterPwd_Form.IsVisible());
  EXPECT_FALSE(TIP_Form.IsVisible());
}

// The process's own copies of its command line, whole and split, keep no
// password once the main window has read the line. The test starts this
// program again with passwords on its line and looks there.
const char* const kChildPasswords[] = {"Child-pw1", "Master-pw2"};

// Every copy the process keeps, as "where: text".
std::vector<std::string> CommandLineCopies() {
  std::vector<std::string> copies;
  auto take = [&copies](const char* what, const auto* text) {
    std::string narrow = what;
    narrow += ": ";
    for (; text && *text; ++text) narrow += static_cast<char>(*text);
    copies.push_back(narrow);
  };
  take("GetCommandLineA", GetCommandLineA());
  take("GetCommandLineW", GetCommandLineW());
  take("_acmdln", _acmdln);
  take("_wcmdln", _wcmdln);
  for (char** a = __argv; a && *a; ++a) take("__argv", *a);
  for (wchar_t** a = __wargv; a && *a; ++a) take("__wargv", *a);
  return copies;
}

std::vector<std::string> HoldingChildPasswords() {
  std::vector<std::string> found;
  for (const std::string& c : CommandLineCopies())
    for (const char* p : kChildPasswords)
      if (c.find(p) != std::string::npos) found.push_back(c);
  return found;
}

// Taken as the program starts, before any main window read the line.
const bool g_childStartedWithPasswords = !HoldingChildPasswords().empty();

TEST_F(CommandLine, TheProcessKeepsNoCopyOfItsPasswords) {
  if (GetEnvironmentVariableA("KEL_CMDLINE_CHILD", nullptr, 0) > 0) {
    // The fixture's main window has been activated and has read the line.
    ASSERT_TRUE(g_childStartedWithPasswords) << "the child was started without its passwords";
    EXPECT_EQ(HoldingChildPasswords(), std::vector<std::string>{});
    return;
  }
  const char* const* passwords = kChildPasswords;
  char exe[MAX_PATH] = {0};
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
  std::string line = Quote(exe) + " /pass:" + passwords[0] + " \"/masterpass:" + passwords[1] + " x\"";
  ASSERT_TRUE(SetEnvironmentVariableA("KEL_CMDLINE_CHILD", "1"));
  ASSERT_TRUE(SetEnvironmentVariableA("GTEST_FILTER", "CommandLine.TheProcessKeepsNoCopyOfItsPasswords"));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const bool started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("KEL_CMDLINE_CHILD", nullptr);
  SetEnvironmentVariableA("GTEST_FILTER", nullptr);
  ASSERT_TRUE(started);
  CloseHandle(pi.hThread);
  const bool ended = keltest::PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 60000);
  DWORD code = 1;
  if (ended) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 9);
  CloseHandle(pi.hProcess);
  ASSERT_TRUE(ended);
  EXPECT_EQ(code, 0u) << "the child found a password left (its output is on this test's output)";
}

}  // namespace
}  // namespace kel::keldara
