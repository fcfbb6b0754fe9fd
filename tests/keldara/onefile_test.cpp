// One file encrypted or decrypted from the main window: paths from the
// caption, the overwrite question, attributes, the messages of failed
// results and the lists kept current. Boxes are answered by the recorder.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "MainWinFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/Links.h"
#include "tests/support/TempDir.h"
#include "platform/win/Button.h"
#include "shell/windows/MainWindowFileLists.h"
#include "shell/windows/OneFileSteps.h"
#include "tests/support/CryCrossCheck.h"

namespace kel::keldara {
namespace {

using keltest::PumpUntil;

std::vector<std::string> Captions(const kel::win::ListView& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
  return out;
}

DWORD Attrs(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// The ".cry" read by the independent libgcrypt reader gives plain.
void ExpectReadsAs(const std::string& cry, const std::string& password, const std::string& plain) {
  std::string got, why;
  ASSERT_TRUE(keltest::ReadWithGcrypt(cry, password, &got, &why)) << why;
  EXPECT_EQ(got, plain);
}

class OneFile : public KeldaraFolderWindow {
 protected:
  void SetUp() override {
    KeldaraFolderWindow::SetUp();
    DirCryptor->Dir = dir.path();
    CurPwd->SetPassword("secret12", 8);
    DefaultMethod = emDES;
  }
  std::string Path(const std::string& name) const { return dir / name; }
};

TEST_F(OneFile, EncryptsAndDecryptsAndMovesTheEntry) {
  const std::string text(25000, 'k');
  for (bool showCry : {false, true}) {
    SCOPED_TRACE(showCry ? "ShowCry on" : "ShowCry off");
    ShowCry = showCry;
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), text));
    SetFileAttributesA(Path("a.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    Reread();
    const std::string encCaption = showCry ? "a.txt.cry" : "a.txt";

    EXPECT_TRUE(MainWin.EncrFile("a.txt"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(keltest::PathExists(Path("a.txt")));
    ASSERT_TRUE(keltest::PathExists(Path("a.txt.cry")));
    // The output takes the plain file's attributes.
    EXPECT_TRUE(Attrs(Path("a.txt.cry")) & FILE_ATTRIBUTE_READONLY);
    ExpectReadsAs(Path("a.txt.cry"), "secret12", text);
    EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{});
    EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{encCaption});
    EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle.");
    EXPECT_TRUE(PrgState->ProcState.Empty());
    EXPECT_FALSE(MainWin.Process_Timer.IsEnabled());

    EXPECT_TRUE(MainWin.DecrFile(encCaption));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(keltest::PathExists(Path("a.txt.cry")));
    EXPECT_EQ(keltest::ReadAll(Path("a.txt")), keltest::Bytes(text.begin(), text.end()));
    EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{});
    SetFileAttributesA(Path("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(Path("a.txt").c_str());
  }
}

TEST_F(OneFile, AnExistingOutputIsOverwrittenOnlyWhenAllowed) {
  for (bool showCry : {false, true}) {
    SCOPED_TRACE(showCry ? "ShowCry on" : "ShowCry off");
    ShowCry = showCry;
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), std::string(100, 'n')));
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt.cry"), std::string("old")));
    SetFileAttributesA(Path("a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    Reread();
    const std::string encCaption = showCry ? "a.txt.cry" : "a.txt";

    PrgState->TargetExisted = false;
    answer = IDCANCEL;
    EXPECT_FALSE(MainWin.EncrFile("a.txt"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File " + Path("a.txt.cry") + " already exist in the list of encrypted files. Overwrite?");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    // Refused: nothing touched.
    EXPECT_EQ(keltest::ReadAll(Path("a.txt.cry")), (keltest::Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(Attrs(Path("a.txt")) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(PrgState->TargetExisted);

    boxes.clear();
    answer = IDOK;
    EXPECT_TRUE(MainWin.EncrFile("a.txt"));
    EXPECT_TRUE(PrgState->TargetExisted);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{encCaption});
    ExpectReadsAs(Path("a.txt.cry"), "secret12", std::string(100, 'n'));

    // And back over a plain file of the same name.
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), std::string("older")));
    Reread();
    boxes.clear();
    EXPECT_TRUE(MainWin.DecrFile(encCaption));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File " + Path("a.txt") + " already exist in the list of non encrypted files. Overwrite?");
    EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(keltest::ReadAll(Path("a.txt")), keltest::Bytes(100, 'n'));
    boxes.clear();
    SetFileAttributesA(Path("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(Path("a.txt").c_str());
  }
}

// Another program saves a file of its own at a name, written beside it and
// moved over whatever stands there, at the first operation of a kind on a
// file of a given name.
class SavesAt : public kel::file::FaultHook {
 public:
  SavesAt(kel::file::Op op, std::string on, std::string at, std::string bytes)
      : op_(op), on_(std::move(on)), at_(std::move(at)), bytes_(std::move(bytes)) {
    kel::file::SetFaultHook(this);
  }
  ~SavesAt() override { kel::file::SetFaultHook(nullptr); }
  SavesAt(const SavesAt&) = delete;
  SavesAt& operator=(const SavesAt&) = delete;
  bool Fail(kel::file::Op op, const std::string& path, std::int64_t*) override {
    if (op != op_ || path.substr(path.find_last_of("\\/") + 1) != on_ || tried) return false;
    tried = true;
    // As a program saves: MoveFileEx with replace, beside this process's
    // own handles.
    const std::string beside = at_ + ".new";
    saved = keltest::WriteAll(beside, bytes_) &&
            MoveFileExA(beside.c_str(), at_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    return false;
  }
  bool tried = false, saved = false;

 private:
  kel::file::Op op_;
  std::string on_, at_, bytes_;
};

// A plain file saved anew between the read and the wipe is left as it is:
// the box says so, the ".cry" holds the version read, the list keeps the
// plain file. While it is read, Windows refuses to replace the open file:
// the version read is the one wiped.
TEST_F(OneFile, APlainFileSavedAnewWhileItIsEncryptedIsNotWiped) {
  const std::string read(40000, 'r'), saved(123, 's');
  struct Case {
    const char* what;
    kel::file::Op op;
    const char* on;
    bool saves;
  } cases[] = {
      {"saved once the .cry has its name", kel::file::Op::setAttributes, "a.txt.cry", true},
      {"saved while it is read", kel::file::Op::read, "a.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), read));
    Reread();
    boxes.clear();
    {
      SavesAt other(c.op, c.on, Path("a.txt"), saved);
      EXPECT_TRUE(MainWin.EncrFile("a.txt"));
      ASSERT_TRUE(other.tried);
      ASSERT_EQ(other.saved, c.saves);
    }
    ExpectReadsAs(Path("a.txt.cry"), "secret12", read);
    EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"a.txt"});
    if (c.saves) {
      EXPECT_EQ(keltest::ReadAll(Path("a.txt")), keltest::Bytes(saved.begin(), saved.end()));
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "The file " + Path("a.txt") +
                                   " was changed while it was encrypted, and was left as it is. Its encrypted file "
                                   "holds the version read before the change.");
      EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"a.txt"});
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.txt", "a.txt.cry"}));
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_FALSE(keltest::PathExists(Path("a.txt")));
      EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{});
      // The other program's save failed; its new version is its own still.
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.txt.cry", "a.txt.new"}));
      DeleteFileA(Path("a.txt.new").c_str());
    }
    DeleteFileA(Path("a.txt").c_str());
    DeleteFileA(Path("a.txt.cry").c_str());
  }
}

// A wipe serves no message while it runs: a long one has its text on the
// screen, painted, before its first write, while a run holds the lists'
// painting and while nothing does.
TEST_F(OneFile, ALongWipeShowsItsTextWhileItRuns) {
  struct AtFirstWrite : kel::file::FaultHook {
    std::string on, text;
    bool seen = false, painted = false;
    HWND bar = nullptr;
    bool Fail(kel::file::Op op, const std::string& path, std::int64_t*) override {
      if (seen || op != kel::file::Op::write || path != on) return false;
      seen = true;
      text = MainWin.StatusBar3.GetPartText(0);
      RECT r;
      painted = !GetUpdateRect(bar, &r, FALSE);
      return false;
    }
  };
  const std::string big((2 << 20) + 77, 'w');
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "in a run" : "alone");
    ASSERT_TRUE(keltest::WriteAll(Path("big.bin"), big));
    Reread();
    MainWin.UpdateStatus("Idle.");
    Pump();
    AtFirstWrite hook;
    hook.on = Path("~");
    hook.bar = MainWin.StatusBar3.Handle();
    kel::file::SetFaultHook(&hook);
    {
      std::unique_ptr<ListPaintingHeld> hold;
      if (held) hold = std::make_unique<ListPaintingHeld>(MainWin);
      EXPECT_TRUE(MainWin.EncrFile("big.bin"));
    }
    kel::file::SetFaultHook(nullptr);
    ASSERT_TRUE(hook.seen);
    EXPECT_EQ(hook.text, "Wiping out the file " + Path("big.bin") + " ...");
    EXPECT_TRUE(hook.painted);
    EXPECT_FALSE(keltest::PathExists(Path("big.bin")));
    DeleteFileA(Path("big.bin.cry").c_str());
  }
}

// A file that appeared at the output's name while the work ran gets the
// overwrite question then: OK replaces it, Cancel leaves it, and the
// source, as they were, with no output left behind.
TEST_F(OneFile, AFileThatAppearsAtTheOutputIsAskedAbout) {
  const std::string plain(40000, 'p'), theirs = "theirs";
  struct Case {
    bool encrypt;
    int answer;
  } cases[] = {{true, IDCANCEL}, {true, IDOK}, {false, IDCANCEL}, {false, IDOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encrypt ? "encryption" : "decryption") + (c.answer == IDOK ? ", OK" : ", Cancel"));
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), plain));
    if (!c.encrypt) {
      ASSERT_EQ(CurPwd->EncryptFile(Path("a.txt").c_str(), emDES), rcOk);
      ASSERT_TRUE(DeleteFileA(Path("a.txt").c_str()));
    }
    Reread();
    boxes.clear();
    answer = c.answer;
    const std::string source = Path(c.encrypt ? "a.txt" : "a.txt.cry");
    const std::string output = Path(c.encrypt ? "a.txt.cry" : "a.txt");
    const keltest::Bytes source0 = keltest::ReadAll(source);
    bool done;
    {
      SavesAt other(kel::file::Op::read, c.encrypt ? "a.txt" : "a.txt.cry", output, theirs);
      done = c.encrypt ? MainWin.EncrFile("a.txt") : MainWin.DecrFile("a.txt");
      ASSERT_TRUE(other.saved);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File " + output + " already exist in the list of " +
                                 (c.encrypt ? "encrypted" : "non encrypted") + " files. Overwrite?");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    if (c.answer == IDOK) {
      EXPECT_TRUE(done);
      EXPECT_EQ(dir.List(), std::vector<std::string>{c.encrypt ? "a.txt.cry" : "a.txt"});
      if (c.encrypt) {
        ExpectReadsAs(output, "secret12", plain);
      } else {
        EXPECT_EQ(keltest::ReadAll(output), keltest::Bytes(plain.begin(), plain.end()));
      }
    } else {
      EXPECT_FALSE(done);
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.txt", "a.txt.cry"}));
      EXPECT_EQ(keltest::ReadAll(output), keltest::Bytes(theirs.begin(), theirs.end()));
      EXPECT_EQ(keltest::ReadAll(source), source0);
    }
    DeleteFileA(Path("a.txt").c_str());
    DeleteFileA(Path("a.txt.cry").c_str());
  }
  answer = IDOK;
}

TEST_F(OneFile, FailuresAreReportedAndLeaveTheFiles) {
  ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), std::string(3000, 'p')));
  ASSERT_TRUE(MainWin.EncrFile("a.txt"));
  ASSERT_TRUE(keltest::WriteAll(Path("older.txt"), std::string("mine")));
  SetFileAttributesA(Path("older.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  Reread();

  // A missing source.
  EXPECT_FALSE(MainWin.EncrFile("gone.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "File " + Path("gone.txt") + " not found.");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  boxes.clear();
  EXPECT_FALSE(MainWin.DecrFile("gone"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "File " + Path("gone.cry") + " not found.");
  boxes.clear();

  // A wrong password over an older plain file the user let it replace:
  // the box with All, the source kept with its attributes back, the older
  // file as it was, with its own attributes, the lists as they were.
  CurPwd->SetPassword("wrong123", 8);
  SetFileAttributesA(Path("a.txt.cry").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), std::string("older")));
  SetFileAttributesA(Path("a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  Reread();
  pressAll = true;
  EXPECT_FALSE(MainWin.DecrFile("a.txt"));
  ASSERT_EQ(boxes.size(), 1u);  // the overwrite question
  boxes.clear();
  ASSERT_EQ(allBoxes.size(), 1u);
  EXPECT_EQ(allBoxes[0], "Invalid password for the file a.txt !Press 'All' button to abort processing the file list.");
  EXPECT_TRUE(PrgState->Abort);
  EXPECT_TRUE(keltest::PathExists(Path("a.txt.cry")));
  EXPECT_EQ(keltest::ReadAll(Path("a.txt")), (keltest::Bytes{'o', 'l', 'd', 'e', 'r'}));
  EXPECT_EQ(Attrs(Path("a.txt")) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Attrs(Path("a.txt.cry")) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"a.txt"});

  // A stop request already set: the core sees it and the file is aborted.
  ASSERT_TRUE(keltest::WriteAll(Path("b.txt"), std::string(30000, 'q')));
  SetFileAttributesA(Path("b.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(MainWin.EncrFile("b.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "You have aborted processing b.txt.");
  EXPECT_TRUE(keltest::PathExists(Path("b.txt")));
  EXPECT_EQ(Attrs(Path("b.txt")) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(keltest::PathExists(Path("b.txt.cry")));
  PrgState->Abort = false;
}

TEST_F(OneFile, ListsOfAnotherDirectoryAreLeftAlone) {
  keltest::TempDir other;
  ASSERT_TRUE(keltest::WriteAll(other / "x.txt", std::string(50, 'x')));
  // The lists show dir; the file is in other, and in dir written otherwise.
  for (const std::string& processing : {other.path(), dir.path() + "\\"}) {
    SCOPED_TRACE(processing);
    DirCryptor->Dir = processing;
    const std::string name = processing == other.path() ? "x.txt" : "y.txt";
    if (name == "y.txt") {
      ASSERT_TRUE(keltest::WriteAll(Path("y.txt"), std::string(50, 'y')));
    }
    Reread();
    const std::vector<std::string> before = Captions(MainWin.Source_ListView);
    EXPECT_TRUE(MainWin.EncrFile(name));
    EXPECT_EQ(Captions(MainWin.Source_ListView), before);
    EXPECT_TRUE(Captions(MainWin.Crypted_ListView).empty());
  }
}

// Moved to another folder while a file overwrites its older output, the
// lists keep that folder's entries: they change only for the folder the
// file is in.
TEST_F(OneFile, AnOverwriteLeavesTheListsOfAFolderShownMeanwhile) {
  keltest::TempDir other;
  for (const char* n : {"a.txt", "a.txt.cry", "a"}) ASSERT_TRUE(keltest::WriteAll(other / n, "the other folder's"));
  for (bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
    ShowCry = true;
    ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), std::string(50, 'a')));
    if (encrypt) {
      ASSERT_TRUE(keltest::WriteAll(Path("a.txt.cry"), "older"));
    } else {
      ASSERT_TRUE(MainWin.EncrFile("a.txt"));
      ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), "older"));
    }
    Reread();
    boxes.clear();
    BoxHook = [&] { MainWin.User_DirectoryListBox.SetDirectory(other.path()); };
    EXPECT_TRUE(encrypt ? MainWin.EncrFile("a.txt") : MainWin.DecrFile("a.txt.cry"));
    BoxHook = nullptr;
    ASSERT_EQ(boxes.size(), 1u);  // the overwrite question
    EXPECT_EQ(MainWin.User_DirectoryListBox.GetDirectory(), other.path());
    EXPECT_EQ(Captions(MainWin.Source_ListView), (std::vector<std::string>{"a", "a.txt"}));
    EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"a.txt.cry"});
    EXPECT_EQ(keltest::PathExists(Path("a.txt.cry")), encrypt);
  }
  ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
}

TEST_F(OneFile, ASourceThatCannotBeRemovedKeepsItsEntry) {
  ASSERT_TRUE(keltest::WriteAll(Path("held.txt"), std::string(2000, 'h')));
  Reread();
  // Another program holds the file open with reading shared only: it can
  // be read and encrypted but neither wiped nor deleted.
  HANDLE held = CreateFileA(Path("held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(MainWin.EncrFile("held.txt"));
  CloseHandle(held);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to delete file held.txt from the list of non encrypted files.");
  EXPECT_TRUE(keltest::PathExists(Path("held.txt")));
  EXPECT_TRUE(keltest::PathExists(Path("held.txt.cry")));
  EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"held.txt"});
  EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"held.txt"});
}

// A wipe that fails after its renames left the plain file under a
// throw-away name: the plain delete goes there, and the list and the box
// speak of the file the user knows.
TEST_F(OneFile, AWipeThatFailsHalfwayIsFinishedUnderTheNameItLeft) {
  const std::string leftover = Path("~");
  struct Case {
    const char* what;
    std::vector<keltest::HookRule> rules;
    std::vector<Box> wantBoxes;
    std::vector<std::string> onDisk;
  };
  const Case cases[] = {
      {"the delete finds the file",
       {{keltest::Op::write, leftover, 2}},
       {{"The file " + Path("a.txt") + " could not be wiped. It was deleted, but its contents may still be on the disk.",
         ProgramTitle, MB_OK | MB_ICONWARNING}},
       {"a.txt.cry"}},
      {"the file cannot be deleted there either",
       {{keltest::Op::write, leftover, 2}, {keltest::Op::remove, leftover, 0}},
       {{"Unable to delete file a.txt from the list of non encrypted files. Its contents were left in the file " +
             leftover + " .",
         ProgramTitle, MB_OK | MB_ICONERROR}},
       {"a.txt.cry", "~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), std::string(3000, 'p')));
    Reread();
    boxes.clear();
    {
      keltest::ScriptedHook hook(c.rules);
      EXPECT_TRUE(MainWin.EncrFile("a.txt"));
    }
    ASSERT_EQ(boxes.size(), c.wantBoxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].text, c.wantBoxes[i].text);
      EXPECT_EQ(boxes[i].type, c.wantBoxes[i].type);
    }
    EXPECT_EQ(dir.List(), c.onDisk);
    // No file of its name is left: its entry is gone either way.
    EXPECT_TRUE(Captions(MainWin.Source_ListView).empty());
    EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"a.txt"});
    for (const std::string& n : dir.List()) DeleteFileA(Path(n).c_str());
  }
}

// A link in the list is never encrypted or decrypted, nor is what it leads
// to touched: the box names it, and the cipher core refuses it besides.
TEST_F(OneFile, ALinkIsSkippedWithABoxNamingIt) {
  ASSERT_TRUE(CreateDirectoryA(Path("out").c_str(), nullptr));
  ASSERT_TRUE(keltest::WriteAll(Path("out\\victim.txt"), std::string("outside")));
  ASSERT_TRUE(keltest::WriteAll(Path("out\\victim.cry"), std::string("outside too")));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "link.txt", "out/victim.txt"));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "other.txt.cry", "out/victim.cry"));
  ShowCry = false;
  Reread();
  ASSERT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"link.txt"});
  ASSERT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"other.txt"});
  MainWin.LinksSkipped = 0;
  EXPECT_FALSE(MainWin.EncrFile("link.txt"));
  EXPECT_FALSE(MainWin.DecrFile("other.txt"));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "The file " + Path("link.txt") + " is a link and was skipped.");
  EXPECT_EQ(boxes[1].text, "The file " + Path("other.txt.cry") + " is a link and was skipped.");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(MainWin.LinksSkipped, 2);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"link.txt", "other.txt.cry", "out"}));
  EXPECT_EQ(keltest::ReadAll(Path("out\\victim.txt")), keltest::Bytes({'o', 'u', 't', 's', 'i', 'd', 'e'}));
  EXPECT_EQ(keltest::ReadAll(Path("out\\victim.cry")).size(), 11u);
  EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"link.txt"});
  EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"other.txt"});
  EXPECT_TRUE(PrgState->ProcState.Empty());
  ASSERT_TRUE(keltest::RemoveLink(dir.path(), "link.txt"));
  ASSERT_TRUE(keltest::RemoveLink(dir.path(), "other.txt.cry"));
}

// Refused before anything is read or written: the box says why, and the
// file keeps its attributes and its entry.
TEST_F(OneFile, AFileTooLargeForTheFormatIsNamedAndLeftAlone) {
  ASSERT_TRUE(keltest::WriteAll(Path("big.txt"), std::string(5000, 'b')));
  SetFileAttributesA(Path("big.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  Reread();
  {
    keltest::ScriptedHook hook({{keltest::Op::size, "big.txt", 0, false, std::int64_t{1} << 31}});
    EXPECT_FALSE(MainWin.EncrFile("big.txt"));
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The file big.txt is too large for an encrypted file.");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(Attrs(Path("big.txt")) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(keltest::ReadAll(Path("big.txt")), keltest::Bytes(5000, 'b'));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"big.txt"});
  EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"big.txt"});
  SetFileAttributesA(Path("big.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program has the file open for writing: it cannot be opened to
// be read whole, so nothing is encrypted and nothing wiped.
TEST_F(OneFile, AFileOpenForWritingElsewhereIsNotEncrypted) {
  ASSERT_TRUE(keltest::WriteAll(Path("busy.txt"), std::string(3000, 'w')));
  Reread();
  HANDLE writer = CreateFileA(Path("busy.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MainWin.EncrFile("busy.txt"));
  CloseHandle(writer);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Couldn't open file busy.txt .");
  EXPECT_EQ(keltest::ReadAll(Path("busy.txt")), keltest::Bytes(3000, 'w'));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"busy.txt"});
  EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"busy.txt"});
  EXPECT_TRUE(Captions(MainWin.Crypted_ListView).empty());
}

// A plain file with a second name elsewhere is skipped as a link is: its
// wipe would take the data from that name too. A ".cry" of two names is
// decrypted, and only this name goes.
TEST_F(OneFile, AFileWithOtherNamesIsNotEncrypted) {
  ASSERT_TRUE(CreateDirectoryA(Path("else").c_str(), nullptr));
  ASSERT_TRUE(keltest::WriteAll(Path("a.txt"), std::string(3000, 'a')));
  ASSERT_TRUE(keltest::MakeHardLink(Path("a.txt"), Path("else\\a2.txt")));
  ASSERT_TRUE(keltest::WriteAll(Path("c.txt"), std::string(2000, 'c')));
  ASSERT_TRUE(MainWin.EncrFile("c.txt"));
  ASSERT_TRUE(keltest::MakeHardLink(Path("c.txt.cry"), Path("else\\c2.cry")));
  const keltest::Bytes cry = keltest::ReadAll(Path("c.txt.cry"));
  ShowCry = true;
  Reread();
  boxes.clear();
  MainWin.LinksSkipped = 0;
  EXPECT_FALSE(MainWin.EncrFile("a.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The file " + Path("a.txt") + " has other names (hard links) and was skipped.");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(MainWin.LinksSkipped, 1);
  EXPECT_EQ(keltest::ReadAll(Path("else\\a2.txt")), keltest::Bytes(3000, 'a'));
  EXPECT_EQ(keltest::ReadAll(Path("a.txt")), keltest::Bytes(3000, 'a'));
  EXPECT_FALSE(keltest::PathExists(Path("a.txt.cry")));

  boxes.clear();
  EXPECT_TRUE(MainWin.DecrFile("c.txt.cry"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(keltest::ReadAll(Path("c.txt")), keltest::Bytes(2000, 'c'));
  EXPECT_EQ(keltest::ReadAll(Path("else\\c2.cry")), cry);
  EXPECT_EQ(MainWin.LinksSkipped, 1);
  EXPECT_EQ(Captions(MainWin.Source_ListView), (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST_F(OneFile, EveryResultCodeHasItsMessage) {
  struct Case {
    std::int32_t code;
    const char* text;  // "" shows nothing
    bool all;          // the box with All
  };
  const Case cases[] = {{rcOpenFailed, "Couldn't open file f.txt .", false},
                        {rcTooLarge, "The file f.txt is too large for an encrypted file.", false},
                        {rcCreateFailed, "Couldn't create a new file.", false},
                        {rcReadFailed, "Couldn't read file f.txt .", false},
                        {rcBadPassword,
                         "Invalid password for the file f.txt !Press 'All' button to abort processing the file list.",
                         true},
                        {rcNoMemory, "No memory.", false},
                        {rcNotCrypted, "Cannot identify file f.txt as a valid crypted file.", false},
                        {rcAborted, "You have aborted processing f.txt.", false},
                        {rcWriteFailed, "Processing file f.txt has been aborted. The disk may be full.", false},
                        {rcOk, "", false},
                        {-1, "", false},
                        {-5, "", false},
                        {-16, "", false},
                        {3, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    boxes.clear();
    allBoxes.clear();
    pressAll = false;
    ReportCryptError(c.code, "f.txt");
    if (!*c.text) {
      EXPECT_TRUE(boxes.empty() && allBoxes.empty());
      continue;
    }
    if (c.all) {
      ASSERT_EQ(allBoxes.size(), 1u);
      EXPECT_EQ(allBoxes[0], c.text);
      EXPECT_FALSE(PrgState->Abort);  // OK pressed
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    }
  }
}

// The box with All as a real window, answered by a click on All.
TEST_F(OneFile, TheAllBoxIsADialogWithOkAndAll) {
  ShowAllBox = DefaultShowAllBox;
  HWND seen = nullptr;
  kel::win::Timer click;
  click.Create(MainWin, 50);
  click.on_timer([&] {
    HWND box = FindWindowA(nullptr, "Keldara");
    if (!box || box == MainWin.Handle() || !IsWindowVisible(box)) return;
    click.SetEnabled(false);
    seen = box;
    keltest::SaveWindowPng(box, "keldara-all-box.png");
    HWND all = FindWindowExA(box, nullptr, "Button", "All");
    HWND ok = FindWindowExA(box, nullptr, "Button", "OK");
    if (ok && all) SendMessageA(all, BM_CLICK, 0, 0);
  });
  ReportCryptError(rcBadPassword, "f.txt");
  EXPECT_NE(seen, nullptr);
  EXPECT_TRUE(PrgState->Abort);
  PrgState->Abort = false;
}

}  // namespace
}  // namespace kel::keldara
