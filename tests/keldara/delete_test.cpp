// Deleting the selected files of either list through the main window, with
// the real confirmation dialog answered by a timer that presses its buttons
// or keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "MainWinFixture.h"
#include "crypto/ScratchRecord.h"
#include "tests/support/Screenshot.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/Links.h"
#include "tests/support/TempDir.h"
#include "platform/win/Timer.h"
#include "shell/state/FileNames.h"
#include "shell/windows/DeleteConfirmDialog.h"
#include "shell/windows/MasterPasswordDialog.h"

namespace kel::keldara {
namespace {

// How one showing of the dialog is answered.
enum class Press { del, all, skip, cancelAll, enter, esc };

std::vector<std::string> Captions(const kel::win::ListView& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
  return out;
}

// The writes into the folder: the program's record of its throw-away
// names, kept elsewhere, is written too.
std::vector<keltest::Call> WritesIn(const keltest::ScriptedHook& hook, const std::string& folder) {
  std::vector<keltest::Call> out;
  for (const keltest::Call& c : hook.Of(keltest::Op::write))
    if (c.path.compare(0, folder.size() + 1, folder + "\\") == 0) out.push_back(c);
  return out;
}

class DeleteRun : public KeldaraFolderWindow {
 protected:
  void SetUp() override {
    KeldaraFolderWindow::SetUp();
    answerer.Create(MainWin, 20);
    answerer.on_timer([this] { AnswerDialog(); });
  }
  void TearDown() override {
    answerer.SetEnabled(false);
    for (const std::string& n : dir.List()) SetFileAttributesA((dir / n).c_str(), FILE_ATTRIBUTE_NORMAL);
    KeldaraFolderWindow::TearDown();
  }

  void AnswerDialog() {
    if (MasterPwd_Form.IsVisible()) {
      ++masterPrompts;
      return MasterPwd_Form.SubmitLater_Button.Click();
    }
    if (!DelDialog.IsVisible() || answering) return;
    answering = true;
    prompted.push_back(DelDialog.FName_Label.GetText());
    if (duringDialog) duringDialog();
    if (presses.empty()) {
      DelDialog.SetModalResult(daCancelAll);  // a failing test must not hang
    } else {
      const Press p = presses.front();
      presses.pop_front();
      switch (p) {
        case Press::del: DelDialog.Button1.Click(); break;
        case Press::all: DelDialog.Button3.Click(); break;
        case Press::skip: DelDialog.Button2.Click(); break;
        case Press::cancelAll: DelDialog.CancelAll_Button.Click(); break;
        case Press::enter: PressKey(FocusInDialog(), VK_RETURN); break;
        case Press::esc: PressKey(FocusInDialog(), VK_ESCAPE); break;
      }
    }
    answering = false;
  }
  static HWND FocusInDialog() {
    HWND f = GetFocus();
    return f && IsChild(DelDialog.Handle(), f) ? f : DelDialog.Button1.Handle();
  }

  // Files f1.txt ... holding distinct bytes, listed anew.
  void MakeFiles(int n, const std::string& suffix = "") {
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(keltest::WriteAll(dir / (Name(i) + suffix), Content(i)));
    Reread();
  }
  static std::string Name(int i) { return "f" + std::to_string(i) + ".txt"; }
  static std::string Content(int i) { return std::string(3000 + i, static_cast<char>('a' + i)); }
  bool Exists(const std::string& name) const { return keltest::PathExists(dir / name); }
  std::string Path(const std::string& name) const { return state::JoinPath(dir.path(), name); }
  void ExpectIdleAfterTheRun() const {
    EXPECT_FALSE(PrgState->ProcState.Has(state::psDeleting));
    EXPECT_FALSE(PrgState->Abort);
    EXPECT_FALSE(MainWin.ToolBar1.IsButtonEnabled(idStopProcess_Button));
    EXPECT_FALSE(DelDialog.IsVisible());
  }

  kel::win::Timer answerer;
  std::deque<Press> presses;
  std::vector<std::string> prompted;
  std::function<void()> duringDialog;  // runs at each showing, before the answer
  bool answering = false;
  int masterPrompts = 0;
};

TEST_F(DeleteRun, EachAnswerOfTheDialog) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
    std::vector<int> shownFor;  // the files the dialog asked about
    std::vector<int> kept;
  };
  const Case cases[] = {
      {"Delete each", {Press::del, Press::del, Press::del}, {1, 2, 3}, {}},
      {"Enter deletes", {Press::enter, Press::enter, Press::enter}, {1, 2, 3}, {}},
      {"Delete All on the first asks no more", {Press::all}, {1}, {}},
      {"Delete All on the second", {Press::skip, Press::all}, {1, 2}, {1}},
      {"Cancel skips the second", {Press::del, Press::skip, Press::del}, {1, 2, 3}, {2}},
      {"Esc skips the second", {Press::del, Press::esc, Press::del}, {1, 2, 3}, {2}},
      {"Cancel All on the second ends the run", {Press::del, Press::cancelAll}, {1, 2}, {2, 3}},
      {"Cancel All on the first", {Press::cancelAll}, {1}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFiles(3);
    ASSERT_TRUE(keltest::WriteAll(dir / "other.txt", std::string("not selected")));
    Reread();
    Select(MainWin.Source_ListView, {Name(1), Name(2), Name(3)});
    presses.assign(c.presses.begin(), c.presses.end());
    prompted.clear();
    boxes.clear();
    MainWin.Delete1.Click();
    std::vector<std::string> want;
    for (int i : c.shownFor) want.push_back(Path(Name(i)) + "?");
    EXPECT_EQ(prompted, want);
    EXPECT_TRUE(presses.empty());
    std::vector<std::string> keptCaptions{"other.txt"};
    for (int i = 1; i <= 3; ++i) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
      EXPECT_EQ(Exists(Name(i)), kept) << Name(i);
      if (kept) keptCaptions.push_back(Name(i));
    }
    EXPECT_TRUE(Exists("other.txt"));
    std::vector<std::string> listed = Captions(MainWin.Source_ListView);
    std::sort(listed.begin(), listed.end());
    std::sort(keptCaptions.begin(), keptCaptions.end());
    EXPECT_EQ(listed, keptCaptions);
    EXPECT_TRUE(boxes.empty());
    ExpectIdleAfterTheRun();
    for (int i = 1; i <= 3; ++i) DeleteFileA((dir / Name(i)).c_str());
    DeleteFileA((dir / "other.txt").c_str());
  }
}

// A wipe overwrites the file under its throw-away name before it deletes
// it; a plain delete writes nothing.
TEST_F(DeleteRun, PlainFilesAreWipedEncryptedOnesDeleted) {
  struct Case {
    const char* what;
    bool plainList;
    bool showCry;
    std::string onDisk;   // the file the item stands for
    std::string caption;  // its caption in the list
    bool wiped;
  };
  const Case cases[] = {
      {"plain list", true, false, "f1.txt", "f1.txt", true},
      {"plain list, ShowCry on", true, true, "f1.txt", "f1.txt", true},
      {"encrypted list, ShowCry off", false, false, "f1.txt.cry", "f1.txt", false},
      {"encrypted list, ShowCry on", false, true, "f1.txt.cry", "f1.txt.cry", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowCry = c.showCry;
    // The plain and the encrypted file of one name side by side: only the
    // one of the list in hand may go. Both read-only.
    ASSERT_TRUE(keltest::WriteAll(dir / "f1.txt", Content(1)));
    ASSERT_TRUE(keltest::WriteAll(dir / "f1.txt.cry", Content(2)));
    const std::string other = c.plainList ? "f1.txt.cry" : "f1.txt";
    for (const char* n : {"f1.txt", "f1.txt.cry"}) SetFileAttributesA((dir / n).c_str(), FILE_ATTRIBUTE_READONLY);
    Reread();
    kel::win::ListView& list = c.plainList ? MainWin.Source_ListView : MainWin.Crypted_ListView;
    Select(list, {c.caption});
    ASSERT_EQ(list.GetSelectedCount(), 1);
    presses = {Press::del};
    prompted.clear();
    boxes.clear();
    std::vector<keltest::Call> writes;
    {
      keltest::ScriptedHook hook;
      (c.plainList ? MainWin.Delete1 : MainWin.Delete2).Click();
      writes = WritesIn(hook, dir.path());
    }
    EXPECT_EQ(prompted, std::vector<std::string>{Path(c.onDisk) + "?"});
    EXPECT_FALSE(Exists(c.onDisk));
    EXPECT_TRUE(Exists(other));
    if (c.wiped) {
      // Every byte overwritten under the last throw-away name.
      ASSERT_EQ(writes.size(), 3u);
      for (const keltest::Call& w : writes) EXPECT_EQ(w.path, dir / "~");
      EXPECT_EQ(writes[0].count + writes[1].count + writes[2].count, static_cast<std::int64_t>(Content(1).size()));
    } else {
      EXPECT_TRUE(writes.empty());
    }
    EXPECT_TRUE(Captions(list).empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle.");
    ExpectIdleAfterTheRun();
    SetFileAttributesA((dir / other).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA((dir / other).c_str());
  }
}

TEST_F(DeleteRun, AFileThatCannotBeDeletedIsNamedAndKept) {
  struct Case {
    const char* what;
    bool plainList;
    std::string onDisk;
  };
  const Case cases[] = {{"wiped", true, "f2.txt"}, {"deleted", false, "f2.txt.cry"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowCry = false;
    MakeFiles(3, c.plainList ? "" : ".cry");
    // Held open without sharing, as another program would.
    HANDLE lock = CreateFileA((dir / c.onDisk).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    kel::win::ListView& list = c.plainList ? MainWin.Source_ListView : MainWin.Crypted_ListView;
    Select(list, {Name(1), Name(2), Name(3)});
    presses = {Press::all};
    boxes.clear();
    (c.plainList ? MainWin.Delete1 : MainWin.Delete2).Click();
    CloseHandle(lock);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to delete file " + Path(c.onDisk) + " .");
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Captions(list), std::vector<std::string>{Name(2)});
    EXPECT_TRUE(Exists(c.onDisk));
    EXPECT_FALSE(Exists(c.plainList ? Name(3) : Name(3) + ".cry"));  // the run went on
    // A failed wipe leaves no file behind under a throw-away name.
    EXPECT_EQ(dir.List().size(), 1u);
    ExpectIdleAfterTheRun();
    DeleteFileA((dir / c.onDisk).c_str());
  }
}

// A wipe that fails after its renames: the plain delete finds the file
// under the throw-away name; the box, when there is one, names the file the
// user chose and where its contents are.
TEST_F(DeleteRun, AWipeThatFailsHalfwayIsFinishedUnderTheNameItLeft) {
  const std::string leftover = dir / "~";
  struct Case {
    const char* what;
    std::vector<keltest::HookRule> rules;
    std::vector<std::string> boxTexts;
    std::vector<std::string> onDisk;
  };
  const Case cases[] = {
      {"the delete finds the file",
       {{keltest::Op::write, leftover, 2}},
       {"The file " + Path(Name(1)) + " could not be wiped. It was deleted, but its contents may still be on the disk."},
       {}},
      {"the file cannot be deleted there either",
       {{keltest::Op::write, leftover, 2}, {keltest::Op::remove, leftover, 0}},
       {"Unable to delete file " + Path(Name(1)) + " . Its contents were left in the file " + leftover + " ."},
       {"~"}},
      {"the file keeps its name",
       {{keltest::Op::rename, "", 1}, {keltest::Op::remove, "", 0}},
       {"Unable to delete file " + Path(Name(1)) + " ."},
       {Name(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFiles(1);
    Select(MainWin.Source_ListView, {Name(1)});
    presses = {Press::del};
    boxes.clear();
    {
      keltest::ScriptedHook hook(c.rules);
      MainWin.Delete1.Click();
    }
    std::vector<std::string> texts;
    for (const Box& b : boxes) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxTexts);
    EXPECT_EQ(dir.List(), c.onDisk);
    // The entry stays only while a file of its name does.
    EXPECT_EQ(Captions(MainWin.Source_ListView),
              c.onDisk == std::vector<std::string>{Name(1)} ? std::vector<std::string>{Name(1)}
                                                             : std::vector<std::string>{});
    ExpectIdleAfterTheRun();
    // The throw-away name is recorded only while a file stands under it,
    // whoever removed it: a file the user later gives that name is theirs.
    ASSERT_NE(kel::ProgramScratchRecord(), nullptr);
    EXPECT_EQ(kel::ProgramScratchRecord()->Holds(leftover), keltest::PathExists(leftover));
    for (const std::string& n : dir.List()) DeleteFileA((dir / n).c_str());
  }
}

// The data of a file with other names (hard links) is theirs too: only the
// name goes, nothing is overwritten, and the box says where the data stays.
// The other names keep their read-only attribute.
TEST_F(DeleteRun, AFileWithOtherNamesLosesOnlyThisName) {
  ASSERT_TRUE(CreateDirectoryA((dir / "else").c_str(), nullptr));
  MakeFiles(2);
  ASSERT_TRUE(keltest::MakeHardLink(dir / Name(1), dir / "else\\kept.txt"));
  SetFileAttributesA((dir / Name(1)).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  Select(MainWin.Source_ListView, {Name(1), Name(2)});
  presses = {Press::all};
  std::vector<keltest::Call> writes;
  {
    keltest::ScriptedHook hook;
    MainWin.Delete1.Click();
    writes = WritesIn(hook, dir.path());
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The file " + Path(Name(1)) +
                               " has other names. Only this name was deleted; its contents stay under the other names.");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  EXPECT_FALSE(Exists(Name(1)));
  EXPECT_FALSE(Exists(Name(2)));  // wiped as ever
  for (const keltest::Call& w : writes) EXPECT_EQ(w.path, dir / "~");
  const keltest::Bytes kept = keltest::ReadAll(dir / "else\\kept.txt");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), Content(1));
  EXPECT_EQ(GetFileAttributesA((dir / "else\\kept.txt").c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(Captions(MainWin.Source_ListView).empty());
  ExpectIdleAfterTheRun();
  SetFileAttributesA((dir / "else\\kept.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The text of the message box on show, and OK pressed on it.
BOOL CALLBACK ReadAndCloseBox(HWND h, LPARAM out) {
  char cls[16] = {0};
  GetClassNameA(h, cls, sizeof cls);
  if (std::string(cls) != "#32770" || !IsWindowVisible(h)) return TRUE;
  char text[512] = {0};
  GetDlgItemTextA(h, 0xFFFF, text, sizeof text);
  reinterpret_cast<std::vector<std::string>*>(out)->push_back(text);
  PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return FALSE;
}

// Another program reads the file and lets it be renamed and deleted, but
// not written: the wipe cannot overwrite it. The box of the system says
// so; the file is never passed off as wiped.
TEST_F(DeleteRun, AFileThatCannotBeOverwrittenIsNotPassedOffAsWiped) {
  MakeFiles(1);
  HANDLE reader = CreateFileA((dir / Name(1)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  Select(MainWin.Source_ListView, {Name(1)});
  presses = {Press::del};
  ShowBox = DefaultShowBox;
  std::vector<std::string> shown;
  kel::win::Timer reading;
  reading.Create(MainWin, 30);
  reading.on_timer([&] {
    if (!DelDialog.IsVisible()) EnumThreadWindows(GetCurrentThreadId(), &ReadAndCloseBox, reinterpret_cast<LPARAM>(&shown));
  });
  MainWin.Delete1.Click();
  reading.SetEnabled(false);
  CloseHandle(reader);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "The file " + Path(Name(1)) +
                          " could not be wiped. It was deleted, but its contents may still be on the disk.");
  EXPECT_EQ(dir.List(), std::vector<std::string>{});
  EXPECT_TRUE(Captions(MainWin.Source_ListView).empty());
  ExpectIdleAfterTheRun();
}

// Deleting a link never reaches what it leads to. Under Wine every call on
// a link to a file would act on its target, so the link stays, named.
TEST_F(DeleteRun, ALinkIsDeletedItselfOrKeptNeverItsTarget) {
  ASSERT_TRUE(CreateDirectoryA((dir / "out").c_str(), nullptr));
  ASSERT_TRUE(keltest::WriteAll(dir / "out\\victim.txt", std::string("outside")));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "link.txt", "out/victim.txt"));
  ASSERT_TRUE(keltest::MakeLink(dir.path(), "link.cry", "out/victim.txt"));
  ShowCry = true;
  Reread();
  Select(MainWin.Source_ListView, {"link.txt"});
  Select(MainWin.Crypted_ListView, {"link.cry"});
  presses = {Press::del, Press::del};
  boxes.clear();
  MainWin.Delete1.Click();
  MainWin.Delete2.Click();
  EXPECT_EQ(keltest::ReadAll(dir / "out\\victim.txt"), keltest::Bytes({'o', 'u', 't', 's', 'i', 'd', 'e'}));
  EXPECT_EQ(prompted.size(), 2u);
  if (keltest::UnderWine()) {
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Unable to delete file " + Path("link.txt") + " .");
    EXPECT_EQ(boxes[1].text, "Unable to delete file " + Path("link.cry") + " .");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"link.cry", "link.txt", "out"}));
    EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"link.txt"});
    ASSERT_TRUE(keltest::RemoveLink(dir.path(), "link.txt"));
    ASSERT_TRUE(keltest::RemoveLink(dir.path(), "link.cry"));
  } else {
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out"});
  }
  ExpectIdleAfterTheRun();
}

TEST_F(DeleteRun, WhileTheDialogIsUpItemsAreGoneAndOtherWorkWaits) {
  MakeFiles(3);
  Select(MainWin.Source_ListView, {Name(1), Name(2), Name(3)});
  std::vector<std::vector<std::string>> listedAt;
  std::vector<std::string> refused;
  int nested = 0;
  duringDialog = [&] {
    TMainWin& w = MainWin;
    listedAt.push_back(Captions(w.Source_ListView));
    EXPECT_TRUE(PrgState->ProcState.Has(state::psDeleting));
    EXPECT_TRUE(w.ToolBar1.IsButtonEnabled(idStopProcess_Button));
    if (listedAt.size() != 2) return;
    const std::size_t before = prompted.size();
    for (kel::win::MenuItem* m : {&w.Delete1, &w.Delete2, &w.Encrypt1, &w.Decrypt1, &w.Encrypt_MenuItem}) {
      w.StatusBar3.SetPartText(0, "");
      m->Click();
      if (w.StatusBar3.GetPartText(0) != "Please wait until the process is finished.")
        refused.push_back("menu item " + std::to_string(m->Id()) + " was not refused");
    }
    w.Exit1.Click();
    if (!IsWindow(w.Handle())) refused.push_back("the window closed");
    nested += static_cast<int>(prompted.size() - before);
  };
  presses = {Press::del, Press::skip, Press::del};
  MainWin.Delete1Click();
  EXPECT_TRUE(refused.empty()) << refused.front();
  EXPECT_EQ(nested, 0);
  ASSERT_EQ(listedAt.size(), 3u);
  EXPECT_EQ(listedAt[0], (std::vector<std::string>{Name(1), Name(2), Name(3)}));
  EXPECT_EQ(listedAt[1], (std::vector<std::string>{Name(2), Name(3)}));
  EXPECT_EQ(listedAt[2], (std::vector<std::string>{Name(2), Name(3)}));
  EXPECT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{Name(2)});
  ExpectIdleAfterTheRun();
  // Once the run is over the same command works again.
  duringDialog = nullptr;
  Select(MainWin.Source_ListView, {Name(2)});
  presses = {Press::del};
  MainWin.Delete1.Click();
  EXPECT_FALSE(Exists(Name(2)));
}

TEST_F(DeleteRun, StopEndsTheRunAfterTheCurrentFile) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
    int stopAt;  // the showing during which Stop is pressed
    std::vector<int> kept;
  };
  const Case cases[] = {
      // Stop arrives between files: no dialog serves it.
      {"Stop with Delete All", {Press::all}, 1, {2, 3, 4}},
      {"Stop, then Delete on the second", {Press::del, Press::del}, 2, {3, 4}},
      {"Stop, then Cancel on the second", {Press::del, Press::skip}, 2, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFiles(4);
    Select(MainWin.Source_ListView, {Name(1), Name(2), Name(3), Name(4)});
    prompted.clear();
    boxes.clear();
    duringDialog = [&] {
      if (static_cast<int>(prompted.size()) == c.stopAt)
        MainWin.Post(WM_COMMAND, MAKEWPARAM(idStopProcess_Button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(MainWin.ToolBar1.Handle()));
    };
    presses.assign(c.presses.begin(), c.presses.end());
    MainWin.Delete1.Click();
    EXPECT_EQ(prompted.size(), static_cast<std::size_t>(c.stopAt));
    for (int i = 1; i <= 4; ++i) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
      EXPECT_EQ(Exists(Name(i)), kept) << Name(i);
    }
    EXPECT_TRUE(boxes.empty());  // no question: nothing is half done
    ExpectIdleAfterTheRun();
    for (int i = 1; i <= 4; ++i) DeleteFileA((dir / Name(i)).c_str());
  }
}

TEST_F(DeleteRun, NothingSelectedDoesNothing) {
  MakeFiles(2);
  MakeFiles(2, ".cry");
  Select(MainWin.Source_ListView, {});
  Select(MainWin.Crypted_ListView, {});
  MainWin.StatusBar3.SetPartText(0, "Idle");
  presses = {Press::del, Press::del};
  MainWin.Delete1.Click();
  MainWin.Delete2.Click();
  EXPECT_TRUE(prompted.empty());
  EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), "Idle");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(Exists(Name(i)));
    EXPECT_TRUE(Exists(Name(i) + ".cry"));
  }
  EXPECT_FALSE(PrgState->ProcState.Has(state::psDeleting));
}

TEST_F(DeleteRun, TheDialogShowsTheWholePathAndFitsItsButtons) {
  // A name longer than the label: the label keeps its size.
  const std::string name = std::string(60, 'n') + ".txt";
  ASSERT_TRUE(keltest::WriteAll(dir / name, std::string("x")));
  Reread();
  Select(MainWin.Source_ListView, {name});
  RECT outer{}, label{};
  std::string labelText, shot;
  duringDialog = [&] {
    outer = DelDialog.GetWindowRect();
    label = DelDialog.FName_Label.GetWindowRect();
    MapWindowPoints(HWND_DESKTOP, DelDialog.Panel1.Handle(), reinterpret_cast<POINT*>(&label), 2);
    labelText = DelDialog.FName_Label.GetText();
    if (!keltest::SaveWindowPng(DelDialog.Handle(), "keldara-delete.png")) shot = "not saved";
  };
  presses = {Press::skip};
  MainWin.Delete1.Click();
  ASSERT_EQ(prompted.size(), 1u);
  EXPECT_EQ(labelText, Path(name) + "?");
  EXPECT_EQ(outer.right - outer.left, 340);
  EXPECT_EQ(outer.bottom - outer.top, 158);
  EXPECT_EQ(label.left, 20);
  EXPECT_EQ(label.top, 44);
  EXPECT_EQ(label.right - label.left, 293);
  EXPECT_EQ(label.bottom - label.top, 13);
  EXPECT_TRUE(shot.empty());
  EXPECT_TRUE(Exists(name));

  struct Text {
    const kel::win::Window* w;
    const char* text;
  };
  const Text texts[] = {{&DelDialog.Label1, "Are you sure to delete the file"},
                        {&DelDialog.Button1, "&Delete"},
                        {&DelDialog.Button3, "Delete &All"},
                        {&DelDialog.Button2, "&Cancel"},
                        {&DelDialog.CancelAll_Button, "Ca&ncel All"}};
  for (const Text& t : texts) EXPECT_EQ(TextOf(t.w->Handle()), t.text);
  EXPECT_FALSE(DelDialog.GetStyle() & WS_SYSMENU);
  LOGFONTA lf{};
  GetObjectA(reinterpret_cast<HFONT>(DelDialog.FName_Label.Send(WM_GETFONT)), sizeof lf, &lf);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

// The user moves the directory box while a run's prompt shows; the prompt
// of the run's next file does not take the run's folder along: the next
// command works in the folder the window shows.
TEST_F(DeleteRun, WorksInTheFolderTheBoxShowsAfterARunMovedIt) {
  keltest::TempDir other;
  ASSERT_TRUE(keltest::WriteAll(other / "f1.txt", "the other folder's"));
  MakeFiles(2);
  Select(MainWin.Source_ListView, {"f1.txt", "f2.txt"});
  {
    Script user(Encrypt, {[&] {
                            ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(other.path()));
                            Encrypt.Button1.Click();
                          },
                          [] { Encrypt.Button1.Click(); }});
    MainWin.Encrypt_ButtonClick();
    EXPECT_TRUE(user.Finished());
  }
  char cur[MAX_PATH] = {0};
  GetCurrentDirectoryA(MAX_PATH, cur);
  EXPECT_EQ(std::string(cur), other.path());
  ASSERT_EQ(Captions(MainWin.Source_ListView), std::vector<std::string>{"f1.txt"});
  Select(MainWin.Source_ListView, {"f1.txt"});
  presses = {Press::del};
  MainWin.Delete1.Click();
  EXPECT_EQ(prompted, std::vector<std::string>{state::JoinPath(other.path(), "f1.txt") + "?"});
  EXPECT_FALSE(keltest::PathExists(other / "f1.txt"));
  ASSERT_TRUE(Exists("f1.txt"));
  const keltest::Bytes kept = keltest::ReadAll(Path("f1.txt"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), Content(1));
  EXPECT_TRUE(Captions(MainWin.Source_ListView).empty());
  ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
}

// Moved to another folder during a "Delete All", the list keeps that
// folder's entries, files of the same names among them: it changes only
// for the folder whose files are deleted.
TEST_F(DeleteRun, MovingTheBoxDuringDeleteAllLeavesTheListOfTheFolderShown) {
  keltest::TempDir other;
  for (const char* n : {"f1.txt", "f2.txt"}) ASSERT_TRUE(keltest::WriteAll(other / n, "the other folder's"));
  MakeFiles(2);
  Select(MainWin.Source_ListView, {"f1.txt", "f2.txt"});
  duringDialog = [&] { ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(other.path())); };
  presses = {Press::all};
  MainWin.Delete1.Click();
  duringDialog = nullptr;
  EXPECT_EQ(prompted.size(), 1u);
  EXPECT_FALSE(Exists("f1.txt"));
  EXPECT_FALSE(Exists("f2.txt"));
  EXPECT_TRUE(keltest::PathExists(other / "f1.txt"));
  EXPECT_TRUE(keltest::PathExists(other / "f2.txt"));
  EXPECT_EQ(Captions(MainWin.Source_ListView), (std::vector<std::string>{"f1.txt", "f2.txt"}));
  ASSERT_TRUE(MainWin.User_DirectoryListBox.SetDirectory(dir.path()));
}

// A deleted ".cry" takes its stored password along, which would otherwise
// be tried first on a new file of its name; one that stays, and a plain
// file of the name, keep it. Removing asks for no master password: without
// a valid one the entry stays.
TEST_F(DeleteRun, DeletingAnEncryptedFileTakesItsStoredPasswordAlong) {
  TQJ_MasterPass& m = UseTestDatabase(dir / "passwords.db");
  auto stored = [&](int i) {
    TQJ_Pwd probe;
    return PwdTable->LookupPassword(Path(Name(i)), probe, TQJ_PwdTable::Take::keep);
  };
  for (bool showCry : {false, true}) {
    SCOPED_TRACE(showCry ? "ShowCry on" : "ShowCry off");
    ShowCry = showCry;
    auto caption = [&](int i) { return showCry ? Name(i) + ".cry" : Name(i); };
    MakeFiles(3, ".cry");
    ASSERT_TRUE(keltest::WriteAll(dir / Name(3), Content(3)));
    for (int i = 1; i <= 3; ++i) {
      TQJ_Pwd p;
      p.SetPassword("stored-pw", 9);
      PwdTable->StorePassword(Path(Name(i)), p);
    }
    Reread();
    Select(MainWin.Crypted_ListView, {caption(1), caption(2)});
    presses = {Press::del, Press::skip};
    MainWin.Delete2.Click();
    EXPECT_FALSE(Exists(Name(1) + ".cry"));
    EXPECT_FALSE(stored(1));
    EXPECT_TRUE(stored(2));

    Select(MainWin.Source_ListView, {Name(3)});
    presses = {Press::del};
    MainWin.Delete1.Click();
    EXPECT_FALSE(Exists(Name(3)));
    EXPECT_TRUE(stored(3));

    m.Valid = false;
    Select(MainWin.Crypted_ListView, {caption(2)});
    presses = {Press::del};
    MainWin.Delete2.Click();
    EXPECT_FALSE(Exists(Name(2) + ".cry"));
    EXPECT_EQ(masterPrompts, 0);
    m.Valid = true;
    EXPECT_TRUE(stored(2));

    EXPECT_TRUE(boxes.empty());
    ExpectIdleAfterTheRun();
    for (int i = 2; i <= 3; ++i) PwdTable->RemoveEntry(Path(Name(i)));
    DeleteFileA((dir / (Name(3) + ".cry")).c_str());
  }
}

}  // namespace
}  // namespace kel::keldara
