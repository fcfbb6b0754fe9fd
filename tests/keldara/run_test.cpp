// Selection runs through the main window with the real password dialogs,
// answered by a timer that types into them and presses their buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "MainWinFixture.h"
#include "crypto/Tools.h"
#include "platform/file/File.h"
#include "platform/win/Timer.h"
#include "pwdstore/PwdTab.h"
#include "shell/state/FileNames.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "shell/windows/MasterPasswordDialog.h"
#include "tests/support/TempDir.h"
#include "tests/support/CryCrossCheck.h"

namespace kel::keldara {
namespace {

// One answer to one showing of a password dialog.
struct Answer {
  enum Kind { ok, cancel, cancelAll } kind;
  std::string password;
  bool stopDuringFile = false;  // press Stop once the file is being worked on
  bool save = true;             // "Save password on disk", where it is offered
  bool onePerList = false;      // tick "One password for a file list"
  kel::win::SpeedButton* pressDuringFile = nullptr;  // a method button clicked while the file is worked on
};

// The system's message boxes shown meanwhile, read from their windows and
// closed with OK.
class SystemBoxes {
 public:
  SystemBoxes() : before_(ShowBox) {
    ShowBox = DefaultShowBox;
    g_seen = this;
    timer_ = SetTimer(nullptr, 0, 50, &Answer);
  }
  ~SystemBoxes() {
    KillTimer(nullptr, timer_);
    g_seen = nullptr;
    ShowBox = before_;
  }
  SystemBoxes(const SystemBoxes&) = delete;
  SystemBoxes& operator=(const SystemBoxes&) = delete;
  std::vector<std::string> texts;

 private:
  static BOOL CALLBACK Read(HWND h, LPARAM) {
    char cls[16] = {0};
    GetClassNameA(h, cls, sizeof cls);
    if (std::string(cls) != "#32770" || !IsWindowVisible(h) || !g_seen) return TRUE;
    char text[512] = {0};
    GetDlgItemTextA(h, 0xFFFF, text, sizeof text);
    g_seen->texts.push_back(text);
    // Closed before the next tick can find it again.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return FALSE;
  }
  static void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), &Read, 0); }

  static inline SystemBoxes* g_seen = nullptr;
  MessageBoxFn before_;
  UINT_PTR timer_ = 0;
};

class SelectionRun : public KeldaraFolderWindow {
 protected:
  void SetUp() override {
    KeldaraFolderWindow::SetUp();
    answerer.Create(MainWin, 20);
    answerer.on_timer([this] { AnswerDialog(); });
  }
  void TearDown() override {
    answerer.SetEnabled(false);
    EXPECT_EQ(unexpected, std::vector<std::string>{}) << "prompts no answer was given for";
    KeldaraFolderWindow::TearDown();
  }

  void AnswerDialog() {
    if (MasterPwd_Form.IsVisible()) {
      // Only the tests that take the master password away see it.
      ++masterPrompts;
      return MasterPwd_Form.SubmitLater_Button.Click();
    }
    kel::win::Form* shown = Encrypt.IsVisible() ? static_cast<kel::win::Form*>(&Encrypt)
                            : Decrypt.IsVisible() ? static_cast<kel::win::Form*>(&Decrypt)
                                                  : nullptr;
    if (shown && poking) {
      // A prompt while the test is giving other commands belongs to a
      // second run that was let start: noted, and ended at once.
      secondRuns.push_back(shown == &Encrypt ? Encrypt.FName_Label.GetText() : Decrypt.FName_Label.GetText());
      return shown == &Encrypt ? Encrypt.CancelAll.Click() : Decrypt.CancelAll.Click();
    }
    if (!shown) return;
    if (answers.empty()) {
      if (answersComeLater) return;
      // Not expected: the run is ended, so that the test fails at once
      // instead of waiting for an answer that never comes.
      unexpected.push_back(shown == &Encrypt ? Encrypt.FName_Label.GetText() : Decrypt.FName_Label.GetText());
      return shown == &Encrypt ? Encrypt.CancelAll.Click() : Decrypt.CancelAll.Click();
    }
    const Answer a = answers.front();
    answers.pop_front();
    prompted.push_back(shown == &Encrypt ? Encrypt.FName_Label.GetText() : Decrypt.FName_Label.GetText());
    if (a.stopDuringFile)
      // Served by the message loop's first turn inside the cipher operation.
      MainWin.Post(WM_COMMAND, MAKEWPARAM(idStopProcess_Button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(MainWin.ToolBar1.Handle()));
    if (a.pressDuringFile) PostMessageA(a.pressDuringFile->Handle(), BM_CLICK, 0, 0);
    if (shown == &Encrypt) {
      if (a.kind == Answer::cancel) return Encrypt.Button1.Click();
      if (a.kind == Answer::cancelAll) return Encrypt.CancelAll.Click();
      if (Encrypt.SavePwd_CheckBox.IsEnabled()) Encrypt.SavePwd_CheckBox.SetChecked(a.save);
      if (a.onePerList) Encrypt.OnePwdList_CheckBox.SetChecked(true);
      Encrypt.MaskEdit1.SetText(a.password);
      Encrypt.MaskEdit2.SetText(a.password);
      Encrypt.MaskEdit2.Focus();
      Encrypt.Submit_Button.Click();
    } else {
      if (a.kind == Answer::cancel) return Decrypt.Button1.Click();
      if (a.kind == Answer::cancelAll) return Decrypt.CancelAll.Click();
      Decrypt.MaskEdit1.SetText(a.password);
      Decrypt.MaskEdit1.Focus();
      Decrypt.Submit_Button.Click();
    }
  }

  // n files f1.txt ... of size bytes, all selected in the plain list.
  void MakeFiles(int n, std::size_t size) {
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(keltest::WriteAll(dir / Name(i), std::string(size, 'a' + i)));
    Reread();
    SelectAll(MainWin.Source_ListView);
  }
  static std::string Name(int i) { return "f" + std::to_string(i) + ".txt"; }
  static void SelectAll(kel::win::ListView& list) {
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  // File i encrypted with password, as the libgcrypt reader sees it.
  void ExpectEncryptedWith(int i, std::size_t size, const std::string& password) const {
    std::string plain, why;
    ASSERT_TRUE(keltest::ReadWithGcrypt(dir / (Name(i) + ".cry"), password, &plain, &why)) << Name(i) << ": " << why;
    EXPECT_EQ(plain, std::string(size, static_cast<char>('a' + i))) << Name(i);
  }
  // Whether the database holds a password for file i (looked at without
  // taking it).
  bool Stored(int i) const {
    TQJ_Pwd probe;
    return PwdTable->LookupPassword(state::JoinPath(dir.path(), Name(i)), probe, TQJ_PwdTable::Take::keep);
  }
  // The database in the test's folder, its master password given.
  void UseDatabase() const {
    UseTestDatabase(dir / "passwords.db");
  }
  std::string PlainPath(int i) const { return state::JoinPath(dir.path(), Name(i)); }
  static void StoreFor(const std::string& path, const std::string& password) {
    TQJ_Pwd p;
    p.SetPassword(password.c_str(), static_cast<std::int32_t>(password.size()));
    PwdTable->StorePassword(path, p);
  }
  bool Encrypted(int i) const { return keltest::PathExists(dir / (Name(i) + ".cry")) && !keltest::PathExists(dir / Name(i)); }
  bool Untouched(int i) const { return keltest::PathExists(dir / Name(i)) && !keltest::PathExists(dir / (Name(i) + ".cry")); }

  kel::win::Timer answerer;
  std::deque<Answer> answers;
  std::vector<std::string> prompted;
  int masterPrompts = 0;
  bool poking = false;                  // the test gives other commands from inside a prompt
  bool answersComeLater = false;        // the test gives each answer while the prompt shows
  std::vector<std::string> unexpected;  // the prompts shown with no answer left, each ended with Cancel All
  std::vector<std::string> secondRuns;  // the prompts shown meanwhile
};

TEST_F(SelectionRun, CancelSkipsAFileAndCancelAllEndsTheRun) {
  MakeFiles(5, 100);
  answers = {{Answer::ok, "secret12"}, {Answer::ok, "secret34"}, {Answer::cancel, ""}, {Answer::cancelAll, ""}};
  MainWin.Encrypt_ButtonClick();
  EXPECT_EQ(prompted.size(), 4u);
  EXPECT_TRUE(Encrypted(1));
  EXPECT_TRUE(Encrypted(2));
  ExpectEncryptedWith(1, 100, "secret12");
  ExpectEncryptedWith(2, 100, "secret34");
  EXPECT_TRUE(Untouched(3));
  EXPECT_TRUE(Untouched(4));
  EXPECT_TRUE(Untouched(5));
  EXPECT_TRUE(boxes.empty());  // no stop message
  EXPECT_FALSE(Encrypt.CancelAll.IsVisible());
  EXPECT_FALSE(MainWin.ToolBar1.IsButtonEnabled(idStopProcess_Button));
  EXPECT_FALSE(PrgState->ListsRaised);
  // The password given for one file is gone after the run.
  EXPECT_FALSE(CurPwd->Valid);

  // Each file decrypts with its own password.
  Reread();
  SelectAll(MainWin.Crypted_ListView);
  answers = {{Answer::ok, "secret12"}, {Answer::ok, "secret34"}};
  MainWin.Decrypt_ButtonClick();
  EXPECT_TRUE(allBoxes.empty());
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(Untouched(i)) << i;
}

TEST_F(SelectionRun, AllInTheWrongPasswordBoxEndsTheRunAfterThatFile) {
  MakeFiles(5, 100);
  CurPwd->OnePassword = true;  // one password for the session: asked once
  answers = {{Answer::ok, "secret12"}};
  MainWin.Encrypt_ButtonClick();
  EXPECT_EQ(prompted.size(), 1u);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(Encrypted(i)) << i;
    ExpectEncryptedWith(i, 100, "secret12");
  }
  EXPECT_TRUE(CurPwd->Valid);  // a session password survives the run
  CurPwd->OnePassword = false;
  CurPwd->Valid = false;

  Reread();
  SelectAll(MainWin.Crypted_ListView);
  pressAll = true;
  answers = {{Answer::ok, "secret12"}, {Answer::ok, "wrong123"}, {Answer::ok, "secret12"}};
  MainWin.Decrypt_ButtonClick();
  ASSERT_EQ(allBoxes.size(), 1u);
  EXPECT_EQ(allBoxes[0], "Invalid password for the file f2.txt !Press 'All' button to abort processing the file list.");
  EXPECT_EQ(prompted.size(), 3u);  // the third showing was never reached
  EXPECT_TRUE(keltest::PathExists(dir / "f1.txt"));
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(Encrypted(i)) << i;
  // The stop request was used up by the run.
  EXPECT_FALSE(PrgState->Abort);
}

// A method chosen while the run goes on applies from the next file: a list
// password the new method's key cannot take is asked for again, never cut
// to fit; one it can take serves on.
TEST_F(SelectionRun, AMethodChosenDuringTheRunAsksAgainForAPasswordItCannotTake) {
  MakeFiles(3, 200000);
  MainWin.SetIDEA();
  answers = {{Answer::ok, "sixteen-chars-pw", false, true, true, &MainWin.DES_Button},
             {Answer::ok, "eight-pw", false, true, true}};
  MainWin.Encrypt_ButtonClick();
  EXPECT_EQ(prompted.size(), 2u);
  EXPECT_EQ(state::ReadFileMethod(dir / "f1.txt.cry"), "IDEA");
  ExpectEncryptedWith(1, 200000, "sixteen-chars-pw");
  for (int i = 2; i <= 3; ++i) {
    EXPECT_EQ(state::ReadFileMethod(dir / (Name(i) + ".cry")), "DES") << i;
    ExpectEncryptedWith(i, 200000, "eight-pw");
  }
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);

  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(DeleteFileA((dir / (Name(i) + ".cry")).c_str()));
  prompted.clear();
  MakeFiles(2, 200000);
  answers = {{Answer::ok, "eight-pw", false, true, true, &MainWin.TDES_Button}};
  MainWin.Encrypt_ButtonClick();
  EXPECT_EQ(prompted.size(), 1u);
  EXPECT_EQ(state::ReadFileMethod(dir / "f2.txt.cry"), "3xDES");
  ExpectEncryptedWith(2, 200000, "eight-pw");
}

TEST_F(SelectionRun, StopDuringAFileEndsTheRunOnlyWhenConfirmed) {
  MakeFiles(5, 200000);
  // Stop and Cancel: the file goes on, and so does the run.
  answer = IDCANCEL;
  answers = {{Answer::ok, "secret12", true}, {Answer::ok, "secret12"}, {Answer::cancelAll, ""}};
  MainWin.Encrypt_ButtonClick();
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Do you really want to cancel the process?");
  EXPECT_TRUE(Encrypted(1));
  EXPECT_TRUE(Encrypted(2));
  EXPECT_TRUE(Untouched(3));

  // Stop confirmed during the third file of the remaining ones.
  boxes.clear();
  prompted.clear();
  Reread();
  SelectAll(MainWin.Source_ListView);
  answer = IDOK;
  answers = {{Answer::ok, "secret12"}, {Answer::ok, "secret12"}, {Answer::ok, "secret12", true}};
  MainWin.Encrypt_ButtonClick();
  EXPECT_EQ(prompted.size(), 3u);
  std::vector<std::string> texts;
  for (const Box& b : boxes) texts.push_back(b.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Do you really want to cancel the process?",
                                             "You have aborted processing f5.txt."}));
  EXPECT_TRUE(Encrypted(3));
  EXPECT_TRUE(Encrypted(4));
  EXPECT_TRUE(Untouched(5));
  EXPECT_FALSE(PrgState->Abort);  // the next run starts with no stop pending
}

// Before its first file and between two files nothing is ciphering, yet the
// run goes on: every other command is refused at once with the busy notice
// and the window stays open; the run then goes on as answered.
TEST_F(SelectionRun, WorkWaitsWhileARunIsInADialog) {
  MakeFiles(3, 100);
  TMainWin& w = MainWin;
  // What each showing of the prompt let through, in order.
  std::vector<std::vector<std::string>> unrefused;
  auto tool = [&w](int id) {
    return [&w, id] { w.Send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(w.ToolBar1.Handle())); };
  };
  const std::pair<const char*, std::function<void()>> buttons[] = {{"Encrypt button", tool(idEncrypt_Button)},
                                                                   {"Decrypt button", tool(idDecrypt_Button)}};
  answersComeLater = true;
  kel::win::Timer poke;
  poke.Create(MainWin, 30);
  poke.on_timer([&] {
    // Once for each showing, before its answer.
    if (!Encrypt.IsVisible() || poking || !answers.empty() || unrefused.size() > prompted.size()) return;
    poking = true;
    std::vector<std::string> let = UnrefusedWorkItems(w);
    for (const auto& [name, press] : buttons) {
      if (!let.empty()) break;  // what was let start would take the later ones
      w.StatusBar3.SetPartText(0, "");
      press();
      if (w.StatusBar3.GetPartText(0) != BusyText) let.push_back(name);
    }
    if (let.empty()) {
      w.Exit1.Click();
      if (!IsWindow(w.Handle())) let.push_back("the window closed");
    }
    poking = false;
    unrefused.push_back(let);
    answers.push_back({Answer::ok, "secret1" + std::to_string(unrefused.size())});
  });
  MainWin.Encrypt_ButtonClick();
  poke.SetEnabled(false);
  EXPECT_EQ(unrefused, (std::vector<std::vector<std::string>>(3)));
  EXPECT_EQ(secondRuns, std::vector<std::string>{});
  EXPECT_EQ(prompted.size(), 3u);
  ASSERT_TRUE(IsWindow(MainWin.Handle()));
  for (int i = 1; i <= 3; ++i) ExpectEncryptedWith(i, 100, "secret1" + std::to_string(i));
  EXPECT_TRUE(boxes.empty());  // a refused folder run asks nothing
  EXPECT_FALSE(MainWin.ToolBar1.IsButtonEnabled(idStopProcess_Button));
}

TEST_F(SelectionRun, NothingSelectedAsksNothingButAppliesTheValidityRule) {
  MakeFiles(1, 100);
  MainWin.Source_ListView.SetItemState(-1, 0, LVIS_SELECTED);
  CurPwd->Valid = true;  // a password of the last file, not a session one
  MainWin.ToolBar1.EnableButton(idPwdExpire_Button, true);
  MainWin.Encrypt_ButtonClick();
  EXPECT_TRUE(prompted.empty());
  EXPECT_FALSE(CurPwd->Valid);
  EXPECT_FALSE(MainWin.ToolBar1.IsButtonEnabled(idPwdExpire_Button));
  EXPECT_TRUE(Untouched(1));
}

TEST_F(SelectionRun, StoredPasswordsServeTheirFileOnceAndAWrongOneGivesWayToThePrompt) {
  MakeFiles(6, 300);
  UseTestDatabase(dir / "passwords.db");
  // f2's output exists and the overwrite is refused: no password is kept
  // for a file that was not encrypted.
  ASSERT_TRUE(keltest::WriteAll(dir / "f2.txt.cry", std::string("older")));
  answer = IDCANCEL;
  Select(MainWin.Source_ListView, {"f1.txt", "f2.txt", "f3.txt", "f4.txt"});
  answers = {{Answer::ok, "first111"}, {Answer::ok, "second22"}, {Answer::ok, "third333"}, {Answer::ok, "fourth44"}};
  MainWin.Encrypt_ButtonClick();
  ASSERT_EQ(prompted.size(), 4u);
  EXPECT_TRUE(Stored(1));
  EXPECT_FALSE(Stored(2));
  EXPECT_TRUE(Stored(3));
  EXPECT_TRUE(Stored(4));
  ExpectEncryptedWith(1, 300, "first111");
  ExpectEncryptedWith(3, 300, "third333");
  DeleteFileA((dir / "f2.txt.cry").c_str());

  // f4's entry made wrong: the file refuses it.
  TQJ_Pwd wrong;
  wrong.SetPassword("wrongpw4", 8);
  ASSERT_TRUE(PwdTable->RemoveEntry(state::JoinPath(dir.path(), "f4.txt")));
  PwdTable->StorePassword(state::JoinPath(dir.path(), "f4.txt"), wrong);
  ASSERT_TRUE(Stored(4));

  for (bool showCry : {false, true}) {
    SCOPED_TRACE(showCry ? "ShowCry on" : "ShowCry off");
    ShowCry = showCry;
    Reread();
    prompted.clear();
    allBoxes.clear();
    const int file = showCry ? 3 : 1;
    const std::string cry = showCry ? Name(file) + ".cry" : Name(file);
    Select(MainWin.Crypted_ListView, {cry});
    MainWin.Decrypt_ButtonClick();
    EXPECT_TRUE(prompted.empty());  // the stored password, no dialog
    EXPECT_TRUE(Untouched(file));
    EXPECT_FALSE(Stored(file));  // used once
  }
  // A stored password the file refuses goes. With "All" in the refusal's
  // box the run ends there; otherwise the user is asked for that file:
  // cancelled, the file stays; the next attempt asks at once.
  ShowCry = false;
  Reread();
  Select(MainWin.Crypted_ListView, {"f4.txt"});
  prompted.clear();
  allBoxes.clear();
  pressAll = true;
  MainWin.Decrypt_ButtonClick();
  pressAll = false;
  EXPECT_EQ(allBoxes.size(), 1u);
  EXPECT_TRUE(prompted.empty());
  EXPECT_TRUE(Encrypted(4));
  EXPECT_FALSE(Stored(4));
  PwdTable->StorePassword(state::JoinPath(dir.path(), "f4.txt"), wrong);
  Reread();
  Select(MainWin.Crypted_ListView, {"f4.txt"});
  allBoxes.clear();
  answers = {{Answer::cancel, ""}};
  MainWin.Decrypt_ButtonClick();
  EXPECT_EQ(allBoxes.size(), 1u);
  EXPECT_EQ(prompted.size(), 1u);
  EXPECT_TRUE(Encrypted(4));
  EXPECT_FALSE(Stored(4));
  Reread();
  Select(MainWin.Crypted_ListView, {"f4.txt"});
  allBoxes.clear();
  answers = {{Answer::ok, "fourth44"}};
  MainWin.Decrypt_ButtonClick();
  EXPECT_TRUE(allBoxes.empty());
  EXPECT_EQ(prompted.size(), 2u);
  EXPECT_TRUE(Untouched(4));

  // A session password stays for the files after one that had a stored
  // password of its own: f5 has its own, f6 was encrypted with the session
  // password and has none.
  Reread();
  Select(MainWin.Source_ListView, {"f5.txt"});
  answers = {{Answer::ok, "own55555"}};
  MainWin.Encrypt_ButtonClick();
  Reread();
  Select(MainWin.Source_ListView, {"f6.txt"});
  CurPwd->OnePassword = true;
  answers = {{Answer::ok, "session1"}};
  MainWin.Encrypt_ButtonClick();
  ASSERT_TRUE(PwdTable->RemoveEntry(state::JoinPath(dir.path(), "f6.txt")));
  ASSERT_TRUE(Stored(5));
  ASSERT_TRUE(CurPwd->Valid);
  Reread();
  Select(MainWin.Crypted_ListView, {"f5.txt", "f6.txt"});
  prompted.clear();
  allBoxes.clear();
  MainWin.Decrypt_ButtonClick();
  EXPECT_TRUE(prompted.empty());
  EXPECT_TRUE(allBoxes.empty());
  EXPECT_TRUE(Untouched(5));
  EXPECT_TRUE(Untouched(6));
  CurPwd->OnePassword = false;
}

// A file damaged past its key check is no wrong password: it is named as
// no valid encrypted file, nothing else is asked, and its stored password
// stays for it.
TEST_F(SelectionRun, ADamagedFileIsNamedSoAndKeepsItsStoredPassword) {
  MakeFiles(1, 3000);
  UseDatabase();
  Select(MainWin.Source_ListView, {"f1.txt"});
  answers = {{Answer::ok, "first111"}};
  MainWin.Encrypt_ButtonClick();
  ASSERT_TRUE(Stored(1));
  const std::string cry = dir / "f1.txt.cry";
  keltest::Bytes damaged = keltest::ReadAll(cry);
  ASSERT_GT(damaged.size(), 2000u);
  damaged[1000] ^= 0x20;
  ASSERT_TRUE(keltest::WriteAll(cry, damaged));
  ShowCry = false;
  const std::string text = "Cannot identify file f1.txt as a valid crypted file.";

  SystemBoxes shown;
  Reread();
  Select(MainWin.Crypted_ListView, {"f1.txt"});
  prompted.clear();
  answers = {{Answer::cancel, ""}};  // should a prompt come after all
  MainWin.Decrypt_ButtonClick();
  EXPECT_TRUE(prompted.empty());
  EXPECT_EQ(shown.texts, std::vector<std::string>{text});
  EXPECT_TRUE(allBoxes.empty());
  EXPECT_TRUE(Stored(1));
  EXPECT_EQ(keltest::ReadAll(cry), damaged);
  EXPECT_FALSE(keltest::PathExists(dir / "f1.txt"));

  // Typed, the right password meets the same box, not the wrong-password one.
  ASSERT_TRUE(PwdTable->RemoveEntry(PlainPath(1)));
  shown.texts.clear();
  Reread();
  Select(MainWin.Crypted_ListView, {"f1.txt"});
  answers = {{Answer::ok, "first111"}, {Answer::cancel, ""}};
  MainWin.Decrypt_ButtonClick();
  EXPECT_EQ(prompted.size(), 1u);
  EXPECT_EQ(shown.texts, std::vector<std::string>{text});
  EXPECT_TRUE(allBoxes.empty());
  EXPECT_EQ(keltest::ReadAll(cry), damaged);
}

// An entry left by an older file of the path (its ".cry" deleted outside
// Keldara, or while the master password was not given) goes when the path
// is encrypted without "Save password on disk": the new file is not first
// tried with the old password.
TEST_F(SelectionRun, EncryptingWithoutSavingDropsAnOlderEntryOfThePath) {
  MakeFiles(3, 300);
  UseDatabase();
  for (int i = 1; i <= 3; ++i) StoreFor(PlainPath(i), "oldpass" + std::to_string(i));
  Select(MainWin.Source_ListView, {"f1.txt", "f2.txt"});
  answers = {{Answer::ok, "newpass1", false, false}, {Answer::ok, "newpass2", false, true}};
  MainWin.Encrypt_ButtonClick();
  ASSERT_TRUE(Encrypted(1) && Encrypted(2));
  EXPECT_FALSE(Stored(1));
  TQJ_Pwd probe;
  ASSERT_TRUE(PwdTable->LookupPassword(PlainPath(2), probe, TQJ_PwdTable::Take::keep));
  std::string plain(probe.Pwd.data(), probe.Pwd.size());
  MaskPassword(plain.data(), static_cast<std::int32_t>(plain.size()));
  EXPECT_EQ(plain, "newpass2");

  Reread();
  Select(MainWin.Crypted_ListView, {"f1.txt"});
  prompted.clear();
  answers = {{Answer::ok, "newpass1"}};
  MainWin.Decrypt_ButtonClick();
  EXPECT_EQ(prompted.size(), 1u);
  EXPECT_TRUE(allBoxes.empty());
  EXPECT_TRUE(Untouched(1));

  // Without a valid master password nothing asks for one just to remove:
  // the entry stays.
  PwdTable->Master.Valid = false;
  Reread();
  Select(MainWin.Source_ListView, {"f3.txt"});
  answers = {{Answer::ok, "newpass3", false, false}};
  MainWin.Encrypt_ButtonClick();
  EXPECT_TRUE(Encrypted(3));
  EXPECT_EQ(masterPrompts, 0);
  PwdTable->Master.Valid = true;
  EXPECT_TRUE(Stored(3));
}

// Another Keldara holds the database: the store waits a moment, then says
// so in a box of its own; the file is encrypted all the same.
TEST_F(SelectionRun, ADatabaseHeldByAnotherKeldaraIsNamedInABox) {
  MakeFiles(1, 300);
  UseDatabase();
  StoreFor(PlainPath(2), "other222");
  file::File held = file::File::OpenExclusive(PwdTable->Master.Dir + PwdLockSuffix);
  ASSERT_TRUE(held.IsOpen());
  {
    SystemBoxes shown;
    Select(MainWin.Source_ListView, {"f1.txt"});
    answers = {{Answer::ok, "first111"}};
    MainWin.Encrypt_ButtonClick();
    EXPECT_EQ(shown.texts, std::vector<std::string>{
                               "The database of passwords is in use by another Keldara. Please try again in a moment."});
  }
  EXPECT_TRUE(Encrypted(1));
  held.Close();
  EXPECT_FALSE(Stored(1));
  EXPECT_TRUE(Stored(2));
}

}  // namespace
}  // namespace kel::keldara
