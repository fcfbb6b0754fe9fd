// "Encrypt All" and "Decrypt All" of the directory box on folder trees of the
// test's own, with the real password dialogs answered by a timer.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MainWinFixture.h"
#include "shell/windows/Leftovers.h"
#include "tests/support/Links.h"
#include "tests/support/TempDir.h"
#include "platform/win/Timer.h"
#include "shell/state/FileList.h"
#include "shell/state/FileNames.h"
#include "shell/windows/MainWindowFileLists.h"
#include "shell/windows/MainWindowFolderRun.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "tests/support/CryCrossCheck.h"

namespace kel::keldara {
namespace {

const char* const Recurse = "Recurse subdirectories?";

// How the dialog for one file is answered.
struct Answer {
  enum Kind { ok, cancel, cancelAll };
  Answer(Kind k = ok, std::string pw = "", bool stop = false, bool perList = false)
      : kind(k), password(std::move(pw)), stopDuringFile(stop), onePerList(perList) {}
  Kind kind;
  std::string password;
  bool stopDuringFile;  // press Stop once the file is being worked on
  bool onePerList;      // tick "One password for a file list"
};

// One showing of a password dialog: the box's folder, relative to the top
// of the tree, and the file's name.
struct Prompt {
  std::string folder, name;
  bool operator==(const Prompt& o) const { return folder == o.folder && name == o.name; }
};
std::ostream& operator<<(std::ostream& os, const Prompt& p) { return os << p.folder << "|" << p.name; }

std::string Content(const std::string& name) { return "the bytes of " + name + std::string(300, '.'); }

using keltest::RunUnixIn;

class FolderRun : public KeldaraFolderWindow {
 protected:
  void SetUp() override {
    KeldaraFolderWindow::SetUp();
    // The recursion question gets its own answer; every other box answer.
    ShowBox = [this](const std::string& text, const std::string& caption, UINT type) {
      boxes.push_back({text, caption, type});
      return text == Recurse ? recurse : answer;
    };
    answerer.Create(MainWin, 20);
    answerer.on_timer([this] { AnswerDialog(); });
  }
  void TearDown() override {
    answerer.SetEnabled(false);
    // Links first: removing the tree must not walk through them.
    for (const std::string& link : links) {
      const std::string path = dir / link;
      const std::size_t cut = path.rfind('\\');
      RunUnixIn(path.substr(0, cut), "Z:\\bin\\rm -f " + path.substr(cut + 1));
      for (int i = 0; i < 200 && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    }
    SetCurrentDirectoryA(dir.path().c_str());
    KeldaraFolderWindow::TearDown();
  }

  void AnswerDialog() {
    kel::win::Form* shown = Encrypt.IsVisible() ? static_cast<kel::win::Form*>(&Encrypt)
                            : Decrypt.IsVisible() ? static_cast<kel::win::Form*>(&Decrypt)
                                                  : nullptr;
    if (!shown || answering) return;
    answering = true;
    const std::string label = shown == &Encrypt ? Encrypt.FName_Label.GetText() : Decrypt.FName_Label.GetText();
    const std::string name = label.substr(label.rfind('\\') + 1);
    prompted.push_back({Relative(MainWin.User_DirectoryListBox.GetDirectory()), name});
    if (duringDialog) duringDialog();
    auto it = answers.find(name);
    // A file the test did not expect ends the run, so that it cannot hang.
    const Answer a = it == answers.end() ? Answer(Answer::cancelAll) : it->second;
    if (a.stopDuringFile)
      // Served by the message loop's first turn after the dialog.
      MainWin.Post(WM_COMMAND, MAKEWPARAM(idStopProcess_Button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(MainWin.ToolBar1.Handle()));
    TPwdPrompt& d = shown == &Encrypt ? static_cast<TPwdPrompt&>(Encrypt) : static_cast<TPwdPrompt&>(Decrypt);
    if (a.kind == Answer::cancel) {
      d.Button1.Click();
    } else if (a.kind == Answer::cancelAll) {
      d.CancelAll.Click();
    } else {
      if (a.onePerList) d.OnePwdList_CheckBox.SetChecked(true);
      d.MaskEdit1.SetText(a.password);
      if (shown == &Encrypt) {
        Encrypt.MaskEdit2.SetText(a.password);
        Encrypt.MaskEdit2.Focus();
      } else {
        Decrypt.MaskEdit1.Focus();
      }
      d.Submit_Button.Click();
    }
    answering = false;
  }

  std::string Relative(const std::string& folder) const {
    if (folder == dir.path()) return "";
    return folder.compare(0, dir.path().size() + 1, dir.path() + "\\") == 0 ? folder.substr(dir.path().size() + 1)
                                                                           : folder;
  }
  // Folders end in a backslash; every file holds its own bytes.
  void MakeTree(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) {
      if (e.back() == '\\')
        ASSERT_TRUE(CreateDirectoryA((dir / e.substr(0, e.size() - 1)).c_str(), nullptr)) << e;
      else
        ASSERT_TRUE(keltest::WriteAll(dir / e, Content(Base(e)))) << e;
    }
    Reread();
  }
  static std::string Base(const std::string& path) { return path.substr(path.rfind('\\') + 1); }
  // A Unix link in dir's folder rel, made as Wine users make them.
  void MakeLink(const std::string& rel, const std::string& link, const std::string& target) {
    ASSERT_TRUE(RunUnixIn(rel.empty() ? dir.path() : dir / rel, "Z:\\bin\\ln -s " + target + " " + link));
    links.push_back(rel.empty() ? link : rel + "\\" + link);
    const std::string path = dir / links.back();
    for (int i = 0; i < 200 && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    ASSERT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the link " << path << " was not made";
  }

  std::string Text(const std::string& rel) const {
    const keltest::Bytes b = keltest::ReadAll(dir / rel);
    return std::string(b.begin(), b.end());
  }
  bool Plain(const std::string& rel) const {
    return keltest::PathExists(dir / rel) && !keltest::PathExists(dir / (rel + ".cry"));
  }
  // rel is encrypted with password, as the libgcrypt reader sees it, and
  // the plain file is gone.
  void ExpectEncrypted(const std::string& rel, const std::string& password) const {
    EXPECT_FALSE(keltest::PathExists(dir / rel)) << rel;
    std::string plain, why;
    ASSERT_TRUE(keltest::ReadWithGcrypt(dir / (rel + ".cry"), password, &plain, &why)) << rel << ": " << why;
    EXPECT_EQ(plain, Content(Base(rel))) << rel;
  }
  // The run is over: idle, the boxes usable, the box in folder.
  void ExpectEndedIn(const std::string& folder, const std::string& status = "Idle.") const {
    EXPECT_TRUE(PrgState->ProcState.Empty());
    EXPECT_FALSE(PrgState->Abort);
    EXPECT_FALSE(PrgState->ListsRaised);
    EXPECT_EQ(Relative(MainWin.User_DirectoryListBox.GetDirectory()), folder);
    char cur[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, cur);
    EXPECT_EQ(Relative(cur), folder);
    EXPECT_TRUE(MainWin.User_DirectoryListBox.IsEnabled());
    EXPECT_TRUE(MainWin.DriveComboBox1.IsEnabled());
    EXPECT_FALSE(MainWin.ToolBar1.IsButtonEnabled(idStopProcess_Button));
    EXPECT_FALSE(Encrypt.CancelAll.IsVisible());
    EXPECT_FALSE(Decrypt.CancelAll.IsVisible());
    EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), status);
  }
  // The test's folder emptied for the next case.
  void ClearFolder() {
    ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
    for (const std::string& n : dir.List()) {
      keltest::RemoveTree(dir / n);
      DeleteFileA((dir / n).c_str());
    }
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& b : boxes) texts.push_back(b.text);
    return texts;
  }
  // The folder's entry of the directory box highlighted, not opened.
  void Highlight(const std::string& rel) {
    kel::win::DirectoryListBox& box = MainWin.User_DirectoryListBox;
    for (int i = 0; i < box.GetCount(); ++i) {
      box.SetCurSel(i);
      if (box.SelectedPath() == dir / rel) return;
    }
    FAIL() << rel << " is not in the directory box";
  }
  void Start(int mode, int recurseAnswer) {
    recurse = recurseAnswer;
    prompted.clear();
    boxes.clear();
    allBoxes.clear();
    if (mode == 0) MainWin.EncriptAll1.Click(); else MainWin.Decriptall1.Click();
  }

  kel::win::Timer answerer;
  std::map<std::string, Answer> answers;  // by file name
  std::vector<Prompt> prompted;
  std::function<void()> duringDialog;  // runs at each showing, before the answer
  std::vector<std::string> links;      // relative to dir
  int recurse = IDYES;
  bool answering = false;
};

const std::vector<std::string> kTree = {
    "t.txt", "old.txt.cry", "a\\", "a\\a.txt", "a\\h.txt", "a\\x\\", "a\\x\\x.txt",
    "b\\",   "b\\b.txt",    "b\\r.txt", "e\\", "e\\f\\", "e\\f\\f.txt"};

TEST_F(FolderRun, ATreeIsEncryptedDepthFirstAndDecryptedBack) {
  MakeTree(kTree);
  MakeTree({"h\\", "h\\h.txt", "s\\", "s\\s.txt"});
  SetFileAttributesA((dir / "a\\h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  SetFileAttributesA((dir / "b\\r.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // The run enters the folders the directory box lists: not the hidden
  // ones (a profile's AppData, a drive's recycle bin), but a system folder
  // that is not hidden.
  for (const char* hidden : {"e\\f", "h"})
    ASSERT_TRUE(SetFileAttributesA((dir / hidden).c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA((dir / "s").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(GetFileAttributesA((dir / "e\\f").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(GetFileAttributesA((dir / "s").c_str()) & FILE_ATTRIBUTE_SYSTEM);
  const std::vector<std::string> files = {"t.txt", "a\\a.txt", "a\\h.txt", "a\\x\\x.txt",
                                          "b\\b.txt", "b\\r.txt", "s\\s.txt"};
  for (const std::string& f : files) answers[Base(f)] = {Answer::ok, "pw-" + Base(f)};
  const std::vector<Prompt> order = {{"", "t.txt"},  {"a", "a.txt"}, {"a", "h.txt"}, {"a\\x", "x.txt"},
                                     {"b", "b.txt"}, {"b", "r.txt"}, {"s", "s.txt"}};

  Start(0, IDYES);
  EXPECT_EQ(prompted, order);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Recurse});
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
  for (const std::string& f : files) ExpectEncrypted(f, "pw-" + Base(f));
  EXPECT_EQ(Text("old.txt.cry"), Content("old.txt.cry"));  // not a plain file
  EXPECT_TRUE(Plain("e\\f\\f.txt"));
  EXPECT_TRUE(Plain("h\\h.txt"));
  EXPECT_TRUE(GetFileAttributesA((dir / "a\\h.txt.cry").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(GetFileAttributesA((dir / "b\\r.txt.cry").c_str()) & FILE_ATTRIBUTE_READONLY);
  ExpectEndedIn("");
  // The lists show the top folder as it is now.
  EXPECT_EQ(MainWin.Source_ListView.GetItemCount(), 0);
  EXPECT_EQ(MainWin.Crypted_ListView.GetItemCount(), 2);
  EXPECT_FALSE(CurPwd->Valid);  // each password served its file only

  // The subfolder listing holds the folders only, in brackets, and
  // exactly those the directory box shows below the folder.
  MainWin.DirShow_FileListBox.SetDirectory(dir.path());
  std::vector<std::string> listed;
  for (int i = 0; i < MainWin.DirShow_FileListBox.GetCount(); ++i)
    listed.push_back(MainWin.DirShow_FileListBox.GetString(i));
  std::vector<std::string> folders = {"[.]", "[..]", "[a]", "[b]", "[e]", "[s]"};
  std::sort(listed.begin(), listed.end());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(listed, folders);
  kel::win::DirectoryListBox& box = MainWin.User_DirectoryListBox;
  std::vector<std::string> shown = {"[.]", "[..]"};
  for (int i = 0; i < box.GetCount(); ++i) {
    box.SetCurSel(i);
    const std::string p = box.SelectedPath();
    if (p.size() > dir.path().size() + 1 && p.compare(0, dir.path().size() + 1, dir.path() + "\\") == 0 &&
        p.find('\\', dir.path().size() + 1) == std::string::npos)
      shown.push_back("[" + p.substr(dir.path().size() + 1) + "]");
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, listed);
  ASSERT_TRUE(box.SetDirectory(dir.path()));  // the open folder highlighted again

  // Back: the old file that never was one is skipped with Cancel.
  answers["old.txt"] = {Answer::cancel};
  Start(1, IDYES);
  std::vector<Prompt> back = order;
  back.insert(back.begin(), {"", "old.txt"});
  EXPECT_EQ(prompted, back);
  for (const std::string& f : files) {
    EXPECT_TRUE(Plain(f)) << f;
    EXPECT_EQ(Text(f), Content(Base(f))) << f;
  }
  EXPECT_TRUE(GetFileAttributesA((dir / "a\\h.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(GetFileAttributesA((dir / "b\\r.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Recurse});
  ExpectEndedIn("");
}

TEST_F(FolderRun, TheAnswerAndTheHighlightedFolderChooseWhatIsDone) {
  struct Case {
    const char* what;
    int recurse;
    const char* highlighted;  // nullptr: the open folder's entry
    std::vector<Prompt> prompts;
    const char* endsIn;
  };
  const Case cases[] = {
      {"No: the open folder's own files", IDNO, nullptr, {{"", "t.txt"}}, ""},
      {"Cancel: nothing", IDCANCEL, nullptr, {}, ""},
      {"Closing the box: nothing", 0, nullptr, {}, ""},
      {"No on a highlighted subfolder: its files", IDNO, "a", {{"a", "a.txt"}, {"a", "h.txt"}}, "a"},
      {"Yes on a highlighted subfolder: its tree", IDYES, "a", {{"a", "a.txt"}, {"a", "h.txt"}, {"a\\x", "x.txt"}},
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeTree(kTree);
    ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
    if (c.highlighted) Highlight(c.highlighted);
    answers.clear();
    for (const Prompt& p : c.prompts) answers[p.name] = {Answer::ok, "pw-" + p.name};
    MainWin.StatusBar3.SetPartText(0, "before");
    Start(0, c.recurse);
    EXPECT_EQ(prompted, c.prompts);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Recurse});
    std::vector<std::string> done;
    for (const Prompt& p : c.prompts) {
      done.push_back(p.folder.empty() ? p.name : p.folder + "\\" + p.name);
      ExpectEncrypted(done.back(), "pw-" + p.name);
    }
    for (const std::string& e : kTree) {
      if (e.back() != '\\' && e != "old.txt.cry" && std::find(done.begin(), done.end(), e) == done.end()) {
        EXPECT_TRUE(Plain(e)) << e;
      }
    }
    if (c.prompts.empty()) {
      // Nothing started: no status text, no change of folder.
      EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "before");
      EXPECT_TRUE(PrgState->ProcState.Empty());
      EXPECT_EQ(Relative(MainWin.User_DirectoryListBox.GetDirectory()), c.endsIn);
    } else {
      ExpectEndedIn(c.endsIn);
    }
    ClearFolder();
  }
}

TEST_F(FolderRun, LinksToFoldersAreNotFollowed) {
  MakeTree({"t.txt", "a\\", "a\\a.txt", "b\\", "b\\b.txt"});
  MakeLink("a", "up", "..");      // back to the top: a loop
  MakeLink("b", "side", "../a");  // to a folder done before
  MakeLink("", "again", "b");     // to one still to come
  for (const char* n : {"t.txt", "a.txt", "b.txt"}) answers[n] = {Answer::ok, std::string("pw-") + n};
  Start(0, IDYES);
  // Each folder once, by its own name; each link is named in its box and
  // counted with the links to files.
  std::map<std::string, int> times;
  for (const Prompt& p : prompted) ++times[p.name];
  EXPECT_EQ(times, (std::map<std::string, int>{{"a.txt", 1}, {"b.txt", 1}, {"t.txt", 1}}));
  EXPECT_EQ(prompted.front(), (Prompt{"", "t.txt"}));
  for (const char* f : {"t.txt", "a\\a.txt", "b\\b.txt"}) ExpectEncrypted(f, std::string("pw-") + Base(f));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Recurse, "The folder " + (dir / "a\\up") + " is a link and was skipped.",
                                                  "The folder " + (dir / "again") + " is a link and was skipped.",
                                                  "The folder " + (dir / "b\\side") + " is a link and was skipped."}));
  ExpectEndedIn("", "Idle. 3 links were skipped.");
}

// Links to files, and files with other names (hard links), are skipped
// before any prompt, each named in its box, and the end of the run says
// how many; what they lead to, or share, stays as it was.
TEST_F(FolderRun, LinksToFilesAreSkippedAndCounted) {
  MakeTree({"t.txt", "a\\", "a\\a.txt", "a\\h.txt", "k\\", "k\\v.cry"});
  MakeLink("", "l1.txt", "k/v.cry");
  MakeLink("a", "l2.txt", "../k/v.cry");
  // Its other name is an encrypted file's: nothing an encryption run lists.
  ASSERT_TRUE(keltest::MakeHardLink(dir / "a\\h.txt", dir / "k\\h.cry"));
  Reread();
  for (const char* n : {"t.txt", "a.txt"}) answers[n] = {Answer::ok, std::string("pw-") + n};
  Start(0, IDYES);
  EXPECT_EQ(prompted, (std::vector<Prompt>{{"", "t.txt"}, {"a", "a.txt"}}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Recurse, "The file " + (dir / "l1.txt") + " is a link and was skipped.",
                                                  "The file " + (dir / "a\\h.txt") +
                                                      " has other names (hard links) and was skipped.",
                                                  "The file " + (dir / "a\\l2.txt") + " is a link and was skipped."}));
  EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle. 3 links were skipped.");
  EXPECT_EQ(Text("a\\h.txt"), Content("h.txt"));
  EXPECT_EQ(Text("k\\h.cry"), Content("h.txt"));
  EXPECT_FALSE(keltest::PathExists(dir / "a\\h.txt.cry"));
  for (const char* f : {"t.txt", "a\\a.txt"}) ExpectEncrypted(f, std::string("pw-") + Base(f));
  EXPECT_EQ(Text("k\\v.cry"), Content("v.cry"));
  EXPECT_EQ(Text("l1.txt"), Content("v.cry"));
  EXPECT_FALSE(keltest::PathExists(dir / "l1.txt.cry"));
  EXPECT_FALSE(keltest::PathExists(dir / "a\\l2.txt.cry"));
  EXPECT_TRUE(PrgState->ProcState.Empty());

  // The count is the run's own: one link in the top folder this time.
  Start(0, IDNO);
  EXPECT_TRUE(prompted.empty());
  EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle. 1 link was skipped.");
}

// A run over a tree that holds Keldara's own files, as a run over the
// user's profile does: the password database and the folder of the
// program's record are skipped before any prompt, each named in its box,
// and counted at the end; both stay as they were.
TEST_F(FolderRun, KeldarasOwnFilesAreSkippedAndCounted) {
  MakeTree({"t.txt", "data\\", "data\\xwords.001", "own\\", "own\\kept.txt"});
  PwdTable->Master.Dir = dir / "data\\xwords.001";
  CloseScratchRecord();
  ScratchFolder = dir / "own";
  OpenScratchRecord();
  ASSERT_EQ(ScratchRecordFolder(), dir / "own");
  answers["t.txt"] = {Answer::ok, "pw-t.txt"};
  Start(0, IDYES);
  EXPECT_EQ(prompted, (std::vector<Prompt>{{"", "t.txt"}}));
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{Recurse,
                                      "The file " + (dir / "data\\xwords.001") +
                                          " is Keldara's password database and was skipped.",
                                      "The folder " + (dir / "own") + " is Keldara's own and was skipped."}));
  ExpectEncrypted("t.txt", "pw-t.txt");
  for (const char* f : {"data\\xwords.001", "own\\kept.txt"}) {
    EXPECT_EQ(Text(f), Content(Base(f))) << f;
    EXPECT_FALSE(keltest::PathExists(dir / (std::string(f) + ".cry"))) << f;
  }
  ExpectEndedIn("", "Idle. 2 items of Keldara's own were skipped.");
}

// The folder of the running program, met inside a tree, is left as it is.
// This test program is copied into the tree and started from there, so
// that the folder is its own; the copy runs this same test's other half.
TEST_F(FolderRun, TheRunningProgramsFolderWithinATreeIsSkipped) {
  const char* const kTreeVariable = "KEL_TEST_OWN_TREE";
  const char* given = std::getenv(kTreeVariable);
  if (given != nullptr && *given != 0) {
    // The copy in the tree's folder "prog".
    const std::string tree = given;
    answers["t.txt"] = {Answer::ok, "pw-t.txt"};
    answers["kept.txt"] = {Answer::ok, "pw-kept.txt"};
    ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(tree));
    Start(0, IDYES);
    EXPECT_EQ(prompted, (std::vector<Prompt>{{tree, "t.txt"}}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Recurse, "The folder " + tree +
                                                                  "\\prog is Keldara's own and was skipped."}));
    EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle. 1 item of Keldara's own was skipped.");
    keltest::WriteAll(tree + "\\ran", std::string("ran"));
    return;
  }
  MakeTree({"tree\\", "tree\\t.txt", "tree\\prog\\", "tree\\prog\\kept.txt"});
  char self[MAX_PATH] = {0};
  ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  const std::string copy = dir / "tree\\prog\\keldara_copy.exe";
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), TRUE)) << GetLastError();
  const keltest::Bytes program = keltest::ReadAll(copy);
  const std::string tree = dir / "tree";
  std::string line = "\"" + copy + "\" --gtest_filter=FolderRun.TheRunningProgramsFolderWithinATreeIsSkipped";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  SetEnvironmentVariableA(kTreeVariable, tree.c_str());
  const BOOL started =
      CreateProcessA(copy.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, tree.c_str(), &si, &pi);
  SetEnvironmentVariableA(kTreeVariable, nullptr);
  ASSERT_TRUE(started) << "the copy did not start: " << GetLastError();
  CloseHandle(pi.hThread);
  const DWORD waited = WaitForSingleObject(pi.hProcess, 180000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the copy did not end within 3 minutes";
  EXPECT_EQ(code, 0u) << "the copy's half failed, exit code " << code << " (its output above)";
  EXPECT_TRUE(keltest::PathExists(tree + "\\ran")) << "the copy did not run the test's other half";
  EXPECT_EQ(Text("tree\\prog\\kept.txt"), Content("kept.txt"));
  EXPECT_FALSE(keltest::PathExists(dir / "tree\\prog\\kept.txt.cry"));
  EXPECT_FALSE(keltest::PathExists(copy + ".cry"));
  EXPECT_EQ(keltest::ReadAll(copy), program);
  ExpectEncrypted("tree\\t.txt", "pw-t.txt");
}

// The database is told by the file itself, whatever path the settings give
// for it: its short name, a link to it, or a folder link on the way.
TEST_F(FolderRun, ThePasswordDatabaseIsSkippedWhicheverPathTheSettingsGive) {
  MakeTree({"data\\", "data\\passwords.kdbx", "elsewhere\\"});
  MakeLink("elsewhere", "store.kdb", "../data/passwords.kdbx");
  MakeLink("", "via", "data");
  const std::string db = dir / "data\\passwords.kdbx";
  char shortName[MAX_PATH] = {0};
  ASSERT_GT(GetShortPathNameA(db.c_str(), shortName, MAX_PATH), 0u);
  ASSERT_NE(std::string(shortName).find('~'), std::string::npos) << shortName;
  const std::string given[] = {shortName, dir / "elsewhere\\store.kdb", dir / "via\\passwords.kdbx"};
  for (const std::string& path : given) {
    SCOPED_TRACE(path);
    PwdTable->Master.Dir = path;
    Start(0, IDYES);
    const std::vector<std::string> texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The file " + db + " is Keldara's password database and was skipped."),
              texts.end());
    EXPECT_EQ(Text("data\\passwords.kdbx"), Content("passwords.kdbx"));
    EXPECT_FALSE(keltest::PathExists(db + ".cry"));
  }
}

// The setting may spell the database's path in any way the system takes
// for it; the quick comparison of names must not take it for another file.
TEST_F(FolderRun, ThePasswordDatabaseIsSkippedUnderEverySpellingOfItsPath) {
  MakeTree({"data\\", "data\\sub\\", "data\\xwords-database.001"});
  const std::string db = dir / "data\\xwords-database.001";
  char shortName[MAX_PATH] = {0};
  ASSERT_GT(GetShortPathNameA(db.c_str(), shortName, MAX_PATH), 0u);
  ASSERT_NE(std::string(shortName).find('~'), std::string::npos) << shortName;
  std::string slashes = db, upper = db;
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  CharUpperA(upper.data());
  const struct {
    const char* name;
    std::string setting;
  } spellings[] = {
      {"trailing space", db + " "},
      {"trailing dot", db + "."},
      {"trailing dots and spaces", db + ". ."},
      {"short name", shortName},
      {"forward slashes", slashes},
      {"long path prefix", "\\\\?\\" + db},
      {"a folder up on the way", dir / "data\\sub\\..\\xwords-database.001"},
      {"other letter case", upper},
  };
  for (const auto& s : spellings) {
    SCOPED_TRACE(s.name);
    PwdTable->Master.Dir = s.setting;
    ASSERT_EQ(GetFileAttributesA(s.setting.c_str()), GetFileAttributesA(db.c_str())) << s.setting;
    Start(0, IDYES);
    const std::vector<std::string> texts = BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The file " + db + " is Keldara's password database and was skipped."),
              texts.end())
        << s.setting;
    EXPECT_TRUE(prompted.empty());
    EXPECT_EQ(Text("data\\xwords-database.001"), Content("xwords-database.001"));
    EXPECT_FALSE(keltest::PathExists(db + ".cry"));
  }
}

// A folder moved during the run under one still to come is the same folder
// reached a second time: it is skipped, and the run says so.
TEST_F(FolderRun, AFolderReachedAgainIsSkippedAndReported) {
  MakeTree({"a\\", "a\\a.txt", "c\\", "c\\c.txt"});
  answers = {{"a.txt", {Answer::ok, "pw-a.txt"}}, {"c.txt", {Answer::ok, "pw-c.txt"}}};
  duringDialog = [&] {
    if (prompted.size() == 2) {
      ASSERT_TRUE(MoveFileA((dir / "a").c_str(), (dir / "c\\a2").c_str()));
    }
  };
  Start(0, IDYES);
  EXPECT_EQ(prompted, (std::vector<Prompt>{{"a", "a.txt"}, {"c", "c.txt"}}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            Recurse, "The folder " + (dir / "c\\a2") + " was skipped: the run has been in it already."}));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  ExpectEncrypted("c\\a2\\a.txt", "pw-a.txt");
  ExpectEncrypted("c\\c.txt", "pw-c.txt");
  ExpectEndedIn("");
}

TEST_F(FolderRun, StopEntersNoFurtherFolder) {
  struct Case {
    const char* what;
    Answer atA;  // how a.txt's dialog is answered
    std::vector<std::string> boxesAfter;
  };
  const Case cases[] = {
      {"Stop during a file", {Answer::ok, "pw-a.txt", true},
       {"Do you really want to cancel the process?", "You have aborted processing a.txt."}},
      {"Stop between files", {Answer::cancel, "", true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeTree({"a\\", "a\\x\\", "a\\x\\x.txt", "b\\", "b\\b.txt", "t.txt"});
    ASSERT_TRUE(keltest::WriteAll(dir / "a\\a.txt", std::string(400000, 'a')));
    answers = {{"t.txt", {Answer::ok, "pw-t.txt"}}, {"a.txt", c.atA}};
    answer = IDOK;
    Start(0, IDYES);
    EXPECT_EQ(prompted, (std::vector<Prompt>{{"", "t.txt"}, {"a", "a.txt"}}));
    std::vector<std::string> expected = {Recurse};
    expected.insert(expected.end(), c.boxesAfter.begin(), c.boxesAfter.end());
    EXPECT_EQ(BoxTexts(), expected);
    ExpectEncrypted("t.txt", "pw-t.txt");
    EXPECT_TRUE(Plain("a\\a.txt"));
    EXPECT_TRUE(Plain("a\\x\\x.txt"));
    EXPECT_TRUE(Plain("b\\b.txt"));
    ExpectEndedIn("");
    ClearFolder();
  }
}

TEST_F(FolderRun, CancelAllAndAllInTheWrongPasswordBoxEndTheRun) {
  MakeTree({"t.txt", "a\\", "a\\a.txt", "a\\c.txt", "a\\x\\", "a\\x\\x.txt", "b\\", "b\\b.txt"});
  answers = {{"t.txt", {Answer::ok, "pw-t.txt"}}, {"a.txt", {Answer::cancelAll}}};
  Start(0, IDYES);
  EXPECT_EQ(prompted, (std::vector<Prompt>{{"", "t.txt"}, {"a", "a.txt"}}));
  ExpectEncrypted("t.txt", "pw-t.txt");
  for (const char* f : {"a\\a.txt", "a\\c.txt", "a\\x\\x.txt", "b\\b.txt"}) EXPECT_TRUE(Plain(f)) << f;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Recurse});
  ExpectEndedIn("");

  // Everything encrypted with one password, then decrypted with a wrong one
  // for a.txt and All in its box.
  for (const char* n : {"a.txt", "c.txt", "x.txt", "b.txt"}) answers[n] = {Answer::ok, "secret12"};
  Start(0, IDYES);
  answers = {{"t.txt", {Answer::ok, "pw-t.txt"}}, {"a.txt", {Answer::ok, "wrong123"}}};
  pressAll = true;
  Start(1, IDYES);
  EXPECT_EQ(prompted, (std::vector<Prompt>{{"", "t.txt"}, {"a", "a.txt"}}));
  ASSERT_EQ(allBoxes.size(), 1u);
  EXPECT_EQ(allBoxes[0], "Invalid password for the file a.txt !Press 'All' button to abort processing the file list.");
  EXPECT_TRUE(Plain("t.txt"));
  for (const char* f : {"a\\a.txt", "a\\c.txt", "a\\x\\x.txt", "b\\b.txt"}) ExpectEncrypted(f, "secret12");
  ExpectEndedIn("");
}

TEST_F(FolderRun, OtherWorkWaitsWhileAFolderRunIsActive) {
  MakeTree({"a\\", "a\\a.txt", "b\\", "b\\b.txt"});
  std::vector<std::string> during;
  duringDialog = [&] {
    TMainWin& w = MainWin;
    if (!during.empty()) return;
    // Between files only the folder run is marked, and the user cannot
    // move the folder under it.
    if (PrgState->ProcState.Bits != state::psDirRun)
      during.push_back("state " + std::to_string(PrgState->ProcState.Bits));
    if (w.User_DirectoryListBox.IsEnabled()) during.push_back("directory box enabled");
    if (w.DriveComboBox1.IsEnabled()) during.push_back("drive box enabled");
    if (!w.ToolBar1.IsButtonEnabled(idStopProcess_Button)) during.push_back("Stop disabled");
    if (!Encrypt.CancelAll.IsVisible()) during.push_back("no Cancel All");
    for (const std::string& m : UnrefusedWorkItems(w)) during.push_back(m);
    w.StatusBar3.SetPartText(0, "");
    w.Encrypt_ButtonClick();
    if (w.StatusBar3.GetPartText(0) != "Please wait until the process is finished.") during.push_back("Encrypt");
    w.Exit1.Click();
    during.push_back(IsWindow(w.Handle()) ? "open" : "closed");
  };
  answers = {{"a.txt", {Answer::ok, "pw-a.txt"}}, {"b.txt", {Answer::ok, "pw-b.txt"}}};
  Start(0, IDYES);
  EXPECT_EQ(during, std::vector<std::string>{"open"});
  EXPECT_EQ(prompted, (std::vector<Prompt>{{"a", "a.txt"}, {"b", "b.txt"}}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Recurse});  // the refused runs asked nothing
  ExpectEncrypted("a\\a.txt", "pw-a.txt");
  ExpectEncrypted("b\\b.txt", "pw-b.txt");
  ExpectEndedIn("");
}

TEST_F(FolderRun, ASharedPasswordIsAskedOnceAndTheListsAreReadInFullAfterwards) {
  struct Case {
    const char* what;
    bool session;     // "One password for a session"
    bool onePerList;  // ticked in the first dialog
  };
  const Case cases[] = {{"session password", true, false}, {"one password for the list", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeTree({"t.txt", "u.txt", "a\\", "a\\a.txt", "a\\x\\", "a\\x\\x.txt"});
    CurPwd->OnePassword = c.session;
    CurPwd->Valid = false;
    answers = {{"t.txt", {Answer::ok, "shared12", false, c.onePerList}}};
    std::vector<bool> details;
    duringDialog = [&] { details.push_back(PrgState->ShowDetails); };
    Start(0, IDYES);
    EXPECT_EQ(prompted, (std::vector<Prompt>{{"", "t.txt"}}));
    for (const char* f : {"t.txt", "u.txt", "a\\a.txt", "a\\x\\x.txt"}) ExpectEncrypted(f, "shared12");
    // The session password was in use from the start, captions only;
    // the list password only from its dialog on.
    EXPECT_EQ(details, std::vector<bool>{!c.session});
    ExpectEndedIn("");
    EXPECT_TRUE(PrgState->ShowDetails);
    ASSERT_EQ(MainWin.Crypted_ListView.GetItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
      const state::TFileItem* item = FileItemOf(MainWin.Crypted_ListView, i);
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(item->HasDetails) << i;
    }
    EXPECT_EQ(CurPwd->Valid, c.session);
    CurPwd->OnePassword = false;
    CurPwd->OnePerList = false;
    CurPwd->Valid = false;
    duringDialog = nullptr;
    ClearFolder();
  }
}

// What a list holds after each of added was put in and the whole list
// sorted again (ties keep their places), as the lists' rules say each
// processed file leaves it.
std::vector<std::string> SortedAfterEach(const std::vector<state::TFileItem>& added, int column, bool descending) {
  std::vector<state::TFileItem> list;
  for (const state::TFileItem& item : added) {
    list.push_back(item);
    std::stable_sort(list.begin(), list.end(), [&](const state::TFileItem& a, const state::TFileItem& b) {
      return state::CompareItems(a, b, column, descending, true) < 0;
    });
  }
  std::vector<std::string> captions;
  for (const state::TFileItem& item : list) captions.push_back(item.Caption);
  return captions;
}

std::vector<std::string> CaptionsOf(const kel::win::ListView& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.GetItemCount(); ++i) captions.push_back(list.GetItemText(i, 0));
  return captions;
}

// Hundreds of files through a selection run each way and a folder run: the
// lists end as a sort after every file would leave them, each item with its
// caption and detail texts, and the files come back byte for byte.
TEST_F(FolderRun, HundredsOfFilesEndWithTheListsAndFilesOfOneFileAtATime) {
  constexpr int kFiles = 200;
  const std::string password = "many1234";
  struct Case {
    bool showCry;
    int column;  // sorted by, descending when not the name
  };
  const Case cases[] = {{false, 0}, {true, 1}};
  kel::win::ListView& plain = MainWin.Source_ListView;
  kel::win::ListView& crypted = MainWin.Crypted_ListView;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ShowCry " << c.showCry << ", column " << c.column);
    ShowCry = c.showCry;
    // Thirteen sizes, so that many files sort as equals; written out of
    // name order.
    std::map<std::string, std::string> contents;
    for (int i = 0; i < kFiles; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%03d.txt", (i * 7) % kFiles);
      contents[name] = std::string(40 + (i % 13) * 40, static_cast<char>('a' + i % 26));
      ASSERT_TRUE(keltest::WriteAll(dir / name, contents[name]));
    }
    for (const auto& [name, data] : contents) {
      answers[name] = {Answer::ok, password, false, true};
      answers[name + ".cry"] = {Answer::ok, password, false, true};
    }
    Reread();
    if (c.column != 0) MainWin.Source_ListViewColumnClick(plain, c.column);
    ASSERT_EQ(MainWin.SortDescending, c.column != 0);
    // The detail texts of every item, as its file gives them now.
    auto item = [](const std::string& caption, const std::string& path) {
      state::TFileItem v;
      v.Caption = caption;
      v.HasDetails = true;
      v.Size = keltest::ReadAll(path).size();
      return v;
    };
    auto expectDetails = [&](kel::win::ListView& list, bool encrypted) {
      for (int i = 0; i < list.GetItemCount(); ++i) {
        const std::string caption = list.GetItemText(i, 0);
        const std::string path = dir / (encrypted && !ShowCry ? caption + ".cry" : caption);
        const keltest::Bytes bytes = keltest::ReadAll(path);
        EXPECT_EQ(list.GetItemText(i, 1), std::to_string(bytes.size())) << caption;
        EXPECT_EQ(list.GetItemText(i, 3), "A---") << caption;
        if (encrypted) {
          EXPECT_EQ(list.GetItemText(i, 4), state::MethodText(bytes.data(), bytes.size())) << caption;
        }
        EXPECT_GE(list.GetItemImage(i), 0) << caption;
      }
    };

    // Encrypt the whole plain list.
    const std::vector<std::string> plainOrder = CaptionsOf(plain);
    ASSERT_EQ(plainOrder.size(), static_cast<std::size_t>(kFiles));
    plain.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    prompted.clear();
    MainWin.EncrFileList();
    EXPECT_EQ(prompted.size(), 1u);
    ExpectEndedIn("");
    std::vector<state::TFileItem> added;
    for (const std::string& p : plainOrder) {
      EXPECT_FALSE(keltest::PathExists(dir / p)) << p;
      added.push_back(item(ShowCry ? p + ".cry" : p, dir / (p + ".cry")));
    }
    EXPECT_EQ(plain.GetItemCount(), 0);
    EXPECT_EQ(CaptionsOf(crypted), SortedAfterEach(added, c.column, c.column != 0));
    expectDetails(crypted, true);
    for (const std::string& p : {plainOrder.front(), plainOrder.back()}) {
      std::string got, why;
      EXPECT_TRUE(keltest::ReadWithGcrypt(dir / (p + ".cry"), password, &got, &why)) << p << ": " << why;
      EXPECT_EQ(got, contents[p]) << p;
    }

    // And decrypt it back.
    const std::vector<std::string> cryptedOrder = CaptionsOf(crypted);
    crypted.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    prompted.clear();
    MainWin.DecrFileList();
    EXPECT_EQ(prompted.size(), 1u);
    ExpectEndedIn("");
    added.clear();
    for (const std::string& e : cryptedOrder) {
      const std::string p = state::PlainName(e, ShowCry);
      added.push_back(item(p, dir / p));
    }
    EXPECT_EQ(crypted.GetItemCount(), 0);
    EXPECT_EQ(CaptionsOf(plain), SortedAfterEach(added, c.column, c.column != 0));
    expectDetails(plain, false);
    for (const auto& [name, data] : contents) {
      EXPECT_EQ(Text(name), data) << name;
      EXPECT_FALSE(keltest::PathExists(dir / (name + ".cry"))) << name;
    }

    // A folder run with the password for the list: the lists it ends with
    // are read in full, in the listing's order sorted once.
    Start(0, IDNO);
    EXPECT_EQ(prompted.size(), 1u);
    ExpectEndedIn("");
    added.clear();
    for (const auto& [name, data] : contents) added.push_back(item(ShowCry ? name + ".cry" : name, dir / (name + ".cry")));
    std::stable_sort(added.begin(), added.end(), [&](const state::TFileItem& a, const state::TFileItem& b) {
      return state::CompareItems(a, b, c.column, c.column != 0, true) < 0;
    });
    std::vector<std::string> reread;
    for (const state::TFileItem& v : added) reread.push_back(v.Caption);
    EXPECT_EQ(plain.GetItemCount(), 0);
    EXPECT_EQ(CaptionsOf(crypted), reread);
    expectDetails(crypted, true);
    CurPwd->OnePerList = false;
    CurPwd->Valid = false;
    answers.clear();
    ClearFolder();
  }
}

TEST_F(FolderRun, AFolderThatCannotBeEnteredEndsTheRunWithItsBox) {
  // b goes while the run is in a; c, after it, is not reached.
  MakeTree({"a\\", "a\\a.txt", "b\\", "b\\b.txt", "c\\", "c\\c.txt"});
  answers = {{"a.txt", {Answer::ok, "pw-a.txt"}}};
  duringDialog = [&] { keltest::RemoveTree(dir / "b"); };
  Start(0, IDYES);
  EXPECT_EQ(prompted, (std::vector<Prompt>{{"a", "a.txt"}}));
  ExpectEncrypted("a\\a.txt", "pw-a.txt");
  EXPECT_TRUE(Plain("c\\c.txt"));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text.rfind("Cannot enter the folder " + (dir / "b") + ". ", 0), 0u) << boxes[1].text;
  EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  ExpectEndedIn("");

  // The highlighted folder itself gone: the box, and nothing else.
  duringDialog = nullptr;
  Highlight("c");
  keltest::RemoveTree(dir / "c");
  Start(0, IDYES);
  EXPECT_TRUE(prompted.empty());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text.rfind("Cannot enter the folder " + (dir / "c") + ". ", 0), 0u) << boxes[1].text;
  ExpectEndedIn("");
}

// A drive of the test's own whose root is the test's folder: Wine keeps its
// drives as links in the prefix's dosdevices folder.
class DriveRoot {
 public:
  explicit DriveRoot(const std::string& target) {
    const std::string c = keltest::crosscheck::UnixPath("C:\\");
    const std::size_t cut = c.rfind("/c:");
    const std::string unixTarget = keltest::crosscheck::UnixPath(target);
    if (cut == std::string::npos || unixTarget.empty()) return;
    devices_ = keltest::crosscheck::WindowsPath(c.substr(0, cut));
    for (char d = 'm'; d <= 'y' && root_.empty(); ++d) {
      const std::string drive = std::string(1, d) + ":";
      if (GetDriveTypeA((drive + "\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
      if (!RunUnixIn(devices_, "Z:\\bin\\ln -s " + unixTarget + " " + drive)) return;
      for (int i = 0; i < 200 && GetFileAttributesA((drive + "\\").c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
      link_ = drive;
      if (GetFileAttributesA((drive + "\\").c_str()) != INVALID_FILE_ATTRIBUTES) root_ = drive + "\\";
    }
  }
  ~DriveRoot() {
    if (link_.empty()) return;
    RunUnixIn(devices_, "Z:\\bin\\rm -f " + link_);
    for (int i = 0; i < 200 && GetFileAttributesA((link_ + "\\").c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  }
  const std::string& Root() const { return root_; }

 private:
  std::string devices_, link_, root_;
};

TEST_F(FolderRun, ARunFromADriveRootVisitsEverySubfolder) {
  MakeTree({"r.txt", "a\\", "a\\a.txt", "b\\", "b\\b.txt"});
  DriveRoot drive(dir.path());
  ASSERT_FALSE(drive.Root().empty()) << "no drive letter could be defined";
  const std::string root = drive.Root();
  ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(root));
  for (const char* n : {"r.txt", "a.txt", "b.txt"}) answers[n] = {Answer::ok, std::string("pw-") + n};
  Start(0, IDYES);
  EXPECT_EQ(prompted, (std::vector<Prompt>{{root, "r.txt"}, {root + "a", "a.txt"}, {root + "b", "b.txt"}}));
  for (const char* f : {"r.txt", "a\\a.txt", "b\\b.txt"}) ExpectEncrypted(f, std::string("pw-") + Base(f));
  EXPECT_EQ(MainWin.User_DirectoryListBox.GetDirectory(), root);
  ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
}

TEST(FolderRunText, StripBrackets) {
  const struct {
    const char* entry;
    const char* name;
  } cases[] = {{"[a]", "a"}, {"[my folder]", "my folder"}, {"[..]", ".."}, {"[]", ""}, {"x", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(StripBrackets(c.entry), c.name) << c.entry;
}

}  // namespace
}  // namespace kel::keldara
