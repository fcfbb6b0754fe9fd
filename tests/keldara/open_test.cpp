// Opening and printing in the associated application under Wine: a small
// program of the tests stands in for the application of a document type
// of their own, and the watcher encrypts its file again when it ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "MainWinFixture.h"
#include "tests/support/TempDir.h"
#include "platform/win/Timer.h"
#include "shell/state/FileNames.h"
#include "shell/state/OpenFiles.h"
#include "shell/windows/FilePasswordDialogs.h"
#include "tests/support/CryCrossCheck.h"

namespace kel::keldara {
namespace {

std::string HandlerPath() {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string p(buf, n);
  return p.substr(0, p.find_last_of('\\') + 1) + "kel_edit_handler.exe";
}

bool SetDefault(const std::string& key, const std::string& value) {
  HKEY h = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(h);
  return ok;
}

// ".kdt" documents open and print with the handler; ".kdh" documents open
// with its launcher, which hands them to another process; ".kdv" ones with
// a launcher alike whose viewer reads the file, lets it go and stays. Wine shows the
// machine's classes under HKEY_CLASSES_ROOT, not the user's.
bool RegisterDocumentType() {
  const std::string handler = "\"" + HandlerPath() + "\"";
  return SetDefault("Software\\Classes\\.kdt", "KeldaraTestDocument") &&
         SetDefault("Software\\Classes\\KeldaraTestDocument\\shell\\open\\command", handler + " \"%1\"") &&
         SetDefault("Software\\Classes\\KeldaraTestDocument\\shell\\print\\command", handler + " /p \"%1\"") &&
         SetDefault("Software\\Classes\\.kdh", "KeldaraTestHandedDocument") &&
         SetDefault("Software\\Classes\\KeldaraTestHandedDocument\\shell\\open\\command", handler + " /hand \"%1\"") &&
         SetDefault("Software\\Classes\\.kdv", "KeldaraTestViewedDocument") &&
         SetDefault("Software\\Classes\\KeldaraTestViewedDocument\\shell\\open\\command",
                    handler + " /handview \"%1\"");
}

struct Answer {
  std::string password;                // empty: Cancel
  std::function<void()> before;        // runs while the dialog shows
};

class OpenInApplication : public KeldaraFolderWindow {
 protected:
  void SetUp() override {
    KeldaraFolderWindow::SetUp();
    ASSERT_TRUE(RegisterDocumentType());
    ASSERT_TRUE(SetEnvironmentVariableA("KEL_HANDLER_DIR", signals.path().c_str()));
    answerer.Create(MainWin, 20);
    answerer.on_timer([this] { AnswerDialog(); });
  }
  void TearDown() override {
    answerer.SetEnabled(false);
    // Handlers still waiting are ended; their files are the test's.
    for (int i = 0; i < state::OpFilesSlots; ++i) {
      state::OpenFileInfoR& s = PrgState->OpFiles.Slots[i];
      if (!s.InUse) continue;
      if (s.Process) {
        TerminateProcess(static_cast<HANDLE>(s.Process), 9);
        WaitForSingleObject(static_cast<HANDLE>(s.Process), 5000);
        CloseHandle(static_cast<HANDLE>(s.Process));
      }
      state::FreeSlot(PrgState->OpFiles, i);
    }
    MainWin.NotifyOpenFiles_Timer.SetEnabled(false);
    SetEnvironmentVariableA("KEL_HANDLER_DIR", nullptr);
    KeldaraFolderWindow::TearDown();
  }

  void AnswerDialog() {
    if (!Decrypt.IsVisible() || answers.empty()) return;
    const Answer a = answers.front();
    answers.pop_front();
    if (a.before) a.before();
    if (a.password.empty()) return Decrypt.Button1.Click();
    Decrypt.MaskEdit1.SetText(a.password);
    Decrypt.MaskEdit1.Focus();
    Decrypt.Submit_Button.Click();
  }

  // name + ".cry" under password, the plain file gone.
  void MakeCry(const std::string& name, const std::string& text, const std::string& password) {
    ASSERT_TRUE(keltest::WriteAll(dir / name, text));
    TQJ_Pwd p;
    p.SetPassword(password.c_str(), static_cast<std::int32_t>(password.size()));
    ASSERT_EQ(p.EncryptFile((dir / name).c_str(), emIDEA), rcOk);
    ASSERT_TRUE(DeleteFileA((dir / name).c_str()));
  }
  static std::string Caption(const std::string& plain) { return ShowCry ? plain + ".cry" : plain; }
  void SelectEncrypted(const std::vector<std::string>& plains) {
    Reread();
    std::vector<std::string> captions;
    for (const std::string& p : plains) captions.push_back(Caption(p));
    Select(MainWin.Crypted_ListView, captions);
  }
  std::string Signal(const std::string& what, const std::string& name) const { return signals / (what + "-" + name); }
  bool Started(const std::string& name) const { return keltest::PathExists(Signal("started", name)); }
  // Whole or not at all: the handler reads it as soon as the name is there.
  // A case may reuse a name, so an earlier signal is replaced.
  bool Go(const std::string& name, const std::string& edit) const {
    const std::string go = Signal("go", name);
    return keltest::WriteAll(go + ".part", edit) && MoveFileExA((go + ".part").c_str(), go.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  void ExpectEncrypted(const std::string& name, const std::string& text, const std::string& password) const {
    EXPECT_FALSE(keltest::PathExists(dir / name)) << name;
    std::string plain, why;
    ASSERT_TRUE(keltest::ReadWithGcrypt(dir / (name + ".cry"), password, &plain, &why)) << name << ": " << why;
    EXPECT_EQ(plain, text) << name;
  }
  std::string Text(const std::string& path) const {
    const keltest::Bytes b = keltest::ReadAll(path);
    return std::string(b.begin(), b.end());
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Box& b : boxes) t.push_back(b.text);
    return t;
  }
  // Waits until the slot's application has ended and the watcher saw it.
  bool Ended(int slot) {
    HANDLE p = static_cast<HANDLE>(PrgState->OpFiles.Slots[slot].Process);
    if (!p || WaitForSingleObject(p, 20000) != WAIT_OBJECT_0) return false;
    return keltest::PumpUntil([&] { return !PrgState->OpFiles.Slots[slot].Running; }, 5000);
  }

  keltest::TempDir signals;
  kel::win::Timer answerer;
  std::deque<Answer> answers;
};

TEST_F(OpenInApplication, TheFileIsEncryptedAgainWithThePasswordThatOpenedItOnceItsApplicationEnds) {
  MakeCry("report one.kdt", "draft", "FirstPw1");
  MakeCry("other.txt", "other", "SecondPw2");
  SelectEncrypted({"report one.kdt"});
  answers = {{"FirstPw1", nullptr}};
  MainWin.Open2Click();
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("report one.kdt"); }, 20000));
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  ASSERT_EQ(PrgState->OpFiles.Count, 1);
  EXPECT_EQ(PrgState->OpFiles.Slots[0].Path, dir / "report one.kdt");
  EXPECT_TRUE(MainWin.NotifyOpenFiles_Timer.IsEnabled());
  // The name with its blank reached the application as one argument.
  EXPECT_EQ(Text(Signal("started", "report one.kdt")).substr(0, (dir / "report one.kdt").size() + 1),
            dir / "report one.kdt" + "\n");

  // Another file decrypted under a second password; the application ends
  // while that run's dialog is open, and the watcher waits for the run.
  bool encryptedDuringRun = true;
  SelectEncrypted({"other.txt"});
  answers = {{"SecondPw2", [&] {
                ASSERT_TRUE(Go("report one.kdt", " edited"));
                ASSERT_TRUE(Ended(0));
                encryptedDuringRun = keltest::PathExists(dir / "report one.kdt.cry");
              }}};
  MainWin.Decrypt1Click();
  EXPECT_FALSE(encryptedDuringRun);
  EXPECT_EQ(Text(dir / "other.txt"), "other");

  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 5000));
  ExpectEncrypted("report one.kdt", "draft edited", "FirstPw1");
  // Its name is still watched, should the file come back.
  EXPECT_TRUE(MainWin.NotifyOpenFiles_Timer.IsEnabled());
  EXPECT_TRUE(PrgState->ProcState.Empty());
  EXPECT_EQ(PrgState->OpFiles.Slots[0].Pwd.size(), 0u);  // zeroed with its slot
}

// Opened with its stored password, a file goes back under that password
// when its application ends, so the entry stays for it; the next plain
// decryption uses it up.
TEST_F(OpenInApplication, AFileOpenedWithItsStoredPasswordKeepsItsEntry) {
  MakeCry("stored.kdt", "draft", "StoredPw1");
  UseTestDatabase(dir / "passwords.db");
  TQJ_Pwd p;
  p.SetPassword("StoredPw1", 9);
  PwdTable->StorePassword(dir / "stored.kdt", p);
  auto stored = [&] {
    TQJ_Pwd probe;
    return PwdTable->LookupPassword(dir / "stored.kdt", probe, TQJ_PwdTable::Take::keep);
  };
  bool prompted = false;
  answers = {{"", [&] { prompted = true; }}};  // should a prompt come after all
  SelectEncrypted({"stored.kdt"});
  MainWin.Open2Click();
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("stored.kdt"); }, 20000));
  EXPECT_FALSE(prompted);
  EXPECT_TRUE(stored());
  ASSERT_TRUE(Go("stored.kdt", " edited"));
  ASSERT_TRUE(Ended(0));
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 5000));
  ExpectEncrypted("stored.kdt", "draft edited", "StoredPw1");
  EXPECT_TRUE(stored());
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);

  SelectEncrypted({"stored.kdt"});
  MainWin.Decrypt1Click();
  EXPECT_FALSE(prompted);
  EXPECT_EQ(Text(dir / "stored.kdt"), "draft edited");
  EXPECT_FALSE(stored());
}

// The holder of a handed-over file, ended should a test stop before it
// let the file go. It is taken by its id while it certainly runs (it waits
// for the test's "go"), never later: once it has ended, its id may be
// another process's, a test of another program among them.
struct HolderGuard {
  HANDLE process = nullptr;
  void Take(const std::string& pidFile) {
    const keltest::Bytes b = keltest::ReadAll(pidFile);
    if (b.empty()) return;
    const DWORD pid = static_cast<DWORD>(std::stoul(std::string(b.begin(), b.end())));
    process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  }
  ~HolderGuard() {
    if (!process) return;
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 9);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
};

TEST_F(OpenInApplication, AFileHandedToAnotherProcessIsEncryptedOnlyOnceThatProcessLetsItGo) {
  MakeCry("handed.kdh", "draft", "HandPw12");
  SelectEncrypted({"handed.kdh"});
  answers = {{"HandPw12", nullptr}};
  HolderGuard holder;
  MainWin.Open2Click();
  ASSERT_EQ(PrgState->OpFiles.Count, 1);
  // The launcher ends as soon as the holder has the file open, sharing it
  // with everyone.
  ASSERT_TRUE(Ended(0));
  ASSERT_TRUE(keltest::PathExists(Signal("held", "handed.kdh")));
  holder.Take(Signal("held", "handed.kdh"));
  ASSERT_NE(holder.process, nullptr);
  keltest::PumpUntil([] { return false; }, 1000);
  EXPECT_TRUE(PrgState->OpFiles.Slots[0].InUse);
  EXPECT_TRUE(MainWin.NotifyOpenFiles_Timer.IsEnabled());
  EXPECT_FALSE(keltest::PathExists(dir / "handed.kdh.cry"));
  EXPECT_EQ(Text(dir / "handed.kdh"), "draft");

  // A later save through the holder's handle, which it then closes: the
  // next tick encrypts the file with the save.
  ASSERT_TRUE(Go("handed.kdh", " saved later"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 20000));
  ExpectEncrypted("handed.kdh", "draft saved later", "HandPw12");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
}

// A viewer that read the file and let it go still shows it once the file
// is encrypted again: each save it makes afterwards is encrypted again
// under the same password, and one the close finds is named in its box.
// A decryption by Keldara itself ends the watch.
TEST_F(OpenInApplication, AFileSavedAgainAfterItsEncryptionIsEncryptedAgainAndNamedAtTheClose) {
  MakeCry("viewed.kdv", "draft", "ViewPw12");
  SelectEncrypted({"viewed.kdv"});
  answers = {{"ViewPw12", nullptr}};
  HolderGuard viewer;
  MainWin.Open2Click();
  ASSERT_EQ(PrgState->OpFiles.Count, 1);
  ASSERT_TRUE(Ended(0));
  ASSERT_TRUE(keltest::PathExists(Signal("viewing", "viewed.kdv")));
  viewer.Take(Signal("viewing", "viewed.kdv"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 20000));
  ExpectEncrypted("viewed.kdv", "draft", "ViewPw12");

  // Saved in the viewer, twice: the ".cry" is replaced without a question.
  auto encryptedAs = [&](const std::string& text, const std::string& password = "ViewPw12") {
    std::string plain, why;
    return !keltest::PathExists(dir / "viewed.kdv") &&
           keltest::ReadWithGcrypt(dir / "viewed.kdv.cry", password, &plain, &why) && plain == text;
  };
  std::string shown = "draft";
  for (const std::string edit : {" saved", " again"}) {
    SCOPED_TRACE(edit);
    shown += edit;
    ASSERT_TRUE(Go("viewed.kdv", edit));
    ASSERT_TRUE(keltest::PumpUntil([&] { return encryptedAs(shown); }, 20000))
        << "plain file there: " << keltest::PathExists(dir / "viewed.kdv") << ", go taken: "
        << !keltest::PathExists(Signal("go", "viewed.kdv")) << ", watched: " << PrgState->OpFiles.Kept.size()
        << (PrgState->OpFiles.Kept.empty() ? "" : PrgState->OpFiles.Kept[0].Encrypt ? " to encrypt" : " not to encrypt")
        << ", boxes: " << ::testing::PrintToString(Texts());
  }
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_TRUE(MainWin.NotifyOpenFiles_Timer.IsEnabled());

  // A save the watcher has not taken yet when the program is closed.
  MainWin.NotifyOpenFiles_Timer.SetEnabled(false);
  ASSERT_TRUE(Go("viewed.kdv", " unsaved"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return !keltest::PathExists(Signal("go", "viewed.kdv")); }, 20000));
  ASSERT_TRUE(keltest::PumpUntil([&] { return keltest::PathExists(dir / "viewed.kdv"); }, 20000));
  answer = IDCANCEL;
  EXPECT_FALSE(MainWin.FormCloseQuery());
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string(OpenFilesText) + "\n\n" + (dir / "viewed.kdv")});
  boxes.clear();
  MainWin.NotifyOpenFiles_Timer.SetEnabled(true);
  ASSERT_TRUE(keltest::PumpUntil([&] { return encryptedAs("draft saved again unsaved"); }, 20000));
  EXPECT_TRUE(MainWin.FormCloseQuery());
  EXPECT_TRUE(boxes.empty());

  // Encrypted by the user under a password of their own, the name goes on
  // under that one.
  MainWin.NotifyOpenFiles_Timer.SetEnabled(false);
  ASSERT_TRUE(Go("viewed.kdv", " mine"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return Text(dir / "viewed.kdv") == "draft saved again unsaved mine"; }, 20000));
  keltest::PumpUntil([] { return false; }, 300);  // the viewer lets it go
  DirCryptor->Dir = dir.path();
  CurPwd->SetPassword("MinePw12", 8);
  answer = IDOK;  // to the overwrite question
  EXPECT_TRUE(MainWin.EncrFile("viewed.kdv"));
  boxes.clear();
  MainWin.NotifyOpenFiles_Timer.SetEnabled(true);
  ASSERT_TRUE(Go("viewed.kdv", " later"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return encryptedAs("draft saved again unsaved mine later", "MinePw12"); }, 20000));

  // Decrypted on purpose, it stays decrypted.
  ASSERT_TRUE(Go("viewed.kdv", "/quit"));
  SelectEncrypted({"viewed.kdv"});
  answers = {{"MinePw12", nullptr}};
  MainWin.Decrypt1Click();
  keltest::PumpUntil([] { return false; }, 1000);
  EXPECT_EQ(Text(dir / "viewed.kdv"), "draft saved again unsaved mine later");
  EXPECT_FALSE(keltest::PathExists(dir / "viewed.kdv.cry"));
  EXPECT_FALSE(MainWin.NotifyOpenFiles_Timer.IsEnabled());
  EXPECT_TRUE(MainWin.FormCloseQuery());
  EXPECT_TRUE(boxes.empty());
}

// The watch of a name goes on through a box that its encryption shows,
// however often the timer ticks meanwhile: the plain file that comes back
// later is still encrypted again.
TEST_F(OpenInApplication, TheWatchOutlastsABoxOfItsEncryption) {
  MakeCry("boxed.kdt", "first", "BoxPw123");
  SelectEncrypted({"boxed.kdt"});
  answers = {{"BoxPw123", nullptr}};
  MainWin.Open2Click();
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("boxed.kdt"); }, 20000));
  ASSERT_TRUE(keltest::WriteAll(dir / "boxed.kdt.cry", "someone else's"));
  bool inHook = false;
  BoxHook = [&] {
    if (inHook) return;
    inHook = true;
    keltest::PumpUntil([] { return false; }, 600);
    inHook = false;
  };
  answer = IDOK;  // to the overwrite question
  ASSERT_TRUE(Go("boxed.kdt", ""));
  ASSERT_TRUE(keltest::PumpUntil(
      [&] { return PrgState->OpFiles.Count == 0 && !keltest::PathExists(dir / "boxed.kdt"); }, 20000));
  BoxHook = nullptr;
  EXPECT_EQ(Texts(), std::vector<std::string>{"File " + (dir / "boxed.kdt.cry") +
                                              " already exist in the list of encrypted files. Overwrite?"});
  ExpectEncrypted("boxed.kdt", "first", "BoxPw123");

  // Back under its name, as an application that still shows it saves it.
  boxes.clear();
  ASSERT_TRUE(keltest::WriteAll(dir / "boxed.kdt", "first, saved"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return !keltest::PathExists(dir / "boxed.kdt"); }, 20000));
  ExpectEncrypted("boxed.kdt", "first, saved", "BoxPw123");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
}

// A file opened with a password longer than the key of the method chosen
// since goes back under the whole password: the method gives way, the
// password is never cut.
TEST_F(OpenInApplication, AFileOpenedWithALongPasswordGoesBackUnderAllOfIt) {
  MakeCry("long.kdt", "draft", "sixteen-chars-pw");
  SelectEncrypted({"long.kdt"});
  answers = {{"sixteen-chars-pw", nullptr}};
  MainWin.Open2Click();
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("long.kdt"); }, 20000));
  MainWin.SetDES();
  ASSERT_TRUE(Go("long.kdt", " edited"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 20000));
  ExpectEncrypted("long.kdt", "draft edited", "sixteen-chars-pw");
  EXPECT_EQ(state::ReadFileMethod(dir / "long.kdt.cry"), "IDEA");
  std::string plain, why;
  EXPECT_FALSE(keltest::ReadWithGcrypt(dir / "long.kdt.cry", "sixteen-", &plain, &why));
  EXPECT_EQ(DefaultMethod, emDES);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
}

// Logoff and shutdown, as Windows asks the window: the watcher's pass
// runs first, so only the files still open are asked about.
TEST_F(OpenInApplication, SessionEndEncryptsWhatHasEndedAndAsksAboutTheRest) {
  MakeCry("ended.kdt", "closed before", "SamePw11");
  MakeCry("still.kdt", "closed after", "SamePw11");
  CurPwd->OnePassword = true;
  SelectEncrypted({"ended.kdt", "still.kdt"});
  answers = {{"SamePw11", nullptr}, {"SamePw11", nullptr}};
  MainWin.Open2Click();
  ASSERT_EQ(PrgState->OpFiles.Count, 2);
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("ended.kdt") && Started("still.kdt"); }, 20000));
  // Only the session's end may encrypt them here.
  MainWin.NotifyOpenFiles_Timer.SetEnabled(false);
  ASSERT_TRUE(Go("ended.kdt", ", edited"));
  ASSERT_EQ(WaitForSingleObject(static_cast<HANDLE>(PrgState->OpFiles.Slots[0].Process), 20000), WAIT_OBJECT_0);

  bool endedEncryptedBeforeBox = false;
  BoxHook = [&] { endedEncryptedBeforeBox = keltest::PathExists(dir / "ended.kdt.cry"); };
  answer = IDCANCEL;
  EXPECT_EQ(MainWin.Send(WM_QUERYENDSESSION, 0, 0), FALSE);
  BoxHook = nullptr;
  // The box names the file it would leave decrypted.
  const std::string stillOpen = std::string(OpenFilesText) + "\n\n" + (dir / "still.kdt");
  EXPECT_EQ(Texts(), std::vector<std::string>{stillOpen});
  EXPECT_TRUE(endedEncryptedBeforeBox);
  ExpectEncrypted("ended.kdt", "closed before, edited", "SamePw11");
  ASSERT_EQ(PrgState->OpFiles.Count, 1);
  EXPECT_TRUE(PrgState->OpFiles.Slots[1].InUse);

  boxes.clear();
  answer = IDOK;
  EXPECT_EQ(MainWin.Send(WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(Texts(), std::vector<std::string>{stillOpen});
  // The application closes as the session ends; so does Keldara, and it
  // encrypts that file first.
  ASSERT_TRUE(Go("still.kdt", ""));
  ASSERT_EQ(WaitForSingleObject(static_cast<HANDLE>(PrgState->OpFiles.Slots[1].Process), 20000), WAIT_OBJECT_0);
  boxes.clear();
  MainWin.Send(WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(PrgState->OpFiles.Count, 0);
  ExpectEncrypted("still.kdt", "closed after", "SamePw11");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenInApplication, TheWatcherDoesNotEnterItselfWhileABoxOfItsOwnIsOpen) {
  MakeCry("a.kdt", "first", "SamePw11");
  MakeCry("b.kdt", "second", "SamePw11");
  CurPwd->OnePassword = true;
  SelectEncrypted({"a.kdt", "b.kdt"});
  answers = {{"SamePw11", nullptr}, {"SamePw11", nullptr}};
  MainWin.Open2Click();
  ASSERT_EQ(PrgState->OpFiles.Count, 2);
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("a.kdt") && Started("b.kdt"); }, 20000));
  // a's ".cry" name is taken meanwhile: its re-encryption asks, and the
  // timer ticks while that box is open.
  ASSERT_TRUE(keltest::WriteAll(dir / "a.kdt.cry", "someone else's"));
  ASSERT_TRUE(Go("a.kdt", "") && Go("b.kdt", ""));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(WaitForSingleObject(static_cast<HANDLE>(PrgState->OpFiles.Slots[i].Process), 20000), WAIT_OBJECT_0);
  }
  answer = IDCANCEL;
  bool bDuringBox = true, closable = true, inHook = false;
  BoxHook = [&] {
    if (!boxes.empty() || inHook) return;
    inHook = true;
    keltest::PumpUntil([] { return false; }, 600);
    bDuringBox = keltest::PathExists(dir / "b.kdt.cry");
    // Nor can the window be closed or start other work under the box.
    closable = MainWin.FormCloseQuery();
    inHook = false;
  };
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 5000));
  BoxHook = nullptr;
  EXPECT_FALSE(bDuringBox);
  EXPECT_FALSE(closable);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Text(dir / "a.kdt.cry"), "someone else's");
  EXPECT_EQ(Text(dir / "a.kdt"), "first");  // stays decrypted; not tried again
  ExpectEncrypted("b.kdt", "second", "SamePw11");
}

TEST_F(OpenInApplication, OnlyFilesThisCommandDecryptedAreOpened) {
  struct Case {
    const char* what;
    std::string password;  // typed in the dialog; empty: Cancel
    bool olderPlainFile;   // a plain file of the same name is there and kept
  } cases[] = {
      {"prompt cancelled", "", false},
      {"wrong password", "WrongPw9", false},
      {"overwrite refused", "RightPw1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("case ") + std::to_string(&c - cases) + ".kdt";
    MakeCry(name, "secret text", "RightPw1");
    if (c.olderPlainFile) {
      ASSERT_TRUE(keltest::WriteAll(dir / name, "older plain file"));
    }
    answer = IDCANCEL;  // the overwrite question
    SelectEncrypted({name});
    answers = {{c.password, nullptr}};
    MainWin.Open2Click();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(PrgState->OpFiles.Count, 0);
    EXPECT_FALSE(keltest::PumpUntil([&] { return Started(name); }, 1000));
    EXPECT_TRUE(keltest::PathExists(dir / (name + ".cry")));
  }
}

TEST_F(OpenInApplication, AFullTableRefusesOrEncryptsAgainAtOnceAndSaysSo) {
  // 19 files held by applications that gave no process handle.
  for (int i = 0; i < state::OpFilesSlots - 1; ++i)
    state::TakeSlot(PrgState->OpFiles, "C:\\held" + std::to_string(i), nullptr, {}, 0);
  MakeCry("a.kdt", "aaa", "SamePw11");
  MakeCry("b.kdt", "bbb", "SamePw11");
  CurPwd->OnePassword = true;
  SelectEncrypted({"a.kdt", "b.kdt"});
  answers = {{"SamePw11", nullptr}, {"SamePw11", nullptr}};
  MainWin.Open2Click();
  ASSERT_EQ(PrgState->OpFiles.Count, state::OpFilesSlots);
  EXPECT_EQ(PrgState->OpFiles.Slots[state::OpFilesSlots - 1].Path, dir / "a.kdt");
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         dir / "b.kdt" + " was encrypted again: Keldara watches no more than 20 opened files at a time."});
  ExpectEncrypted("b.kdt", "bbb", "SamePw11");
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("a.kdt"); }, 20000));

  // With every slot taken nothing is decrypted.
  boxes.clear();
  SelectEncrypted({"b.kdt"});
  answers = {{"SamePw11", nullptr}};
  MainWin.Open2Click();
  EXPECT_EQ(answers.size(), 1u);  // no prompt
  EXPECT_EQ(Texts(), std::vector<std::string>{"Keldara watches no more than 20 opened files at a time. Close one "
                                              "of them in its application, then try again."});
  EXPECT_TRUE(keltest::PathExists(dir / "b.kdt.cry"));
  EXPECT_FALSE(keltest::PathExists(dir / "b.kdt"));
}

TEST_F(OpenInApplication, WithoutAnApplicationTheFileIsEncryptedAgainBeforeTheMessage) {
  MakeCry("data.zzq", "no application for this", "ThirdPw3");
  SelectEncrypted({"data.zzq"});
  answers = {{"ThirdPw3", nullptr}};
  bool cryBeforeBox = false;
  BoxHook = [&] { cryBeforeBox = keltest::PathExists(dir / "data.zzq.cry") && !keltest::PathExists(dir / "data.zzq"); };
  MainWin.Open2Click();
  BoxHook = nullptr;
  EXPECT_EQ(Texts(), std::vector<std::string>{"No application is associated with the type of the file " +
                                              (dir / "data.zzq") + " ."});
  EXPECT_TRUE(cryBeforeBox);
  EXPECT_EQ(PrgState->OpFiles.Count, 0);
  ExpectEncrypted("data.zzq", "no application for this", "ThirdPw3");
}

// A type without an application is named as such; an application that
// cannot be started gets the general message.
TEST_F(OpenInApplication, PlainFilesAreHandedOverUnwatched) {
  ASSERT_TRUE(SetDefault("Software\\Classes\\.kdm", "KeldaraTestMissingProgram") &&
              SetDefault("Software\\Classes\\KeldaraTestMissingProgram\\shell\\print\\command",
                         "\"C:\\keldara-no-such-program.exe\" /p \"%1\""));
  ASSERT_TRUE(keltest::WriteAll(dir / "letter.kdt", "to print"));
  ASSERT_TRUE(keltest::WriteAll(dir / "x.zzq", "nothing opens this"));
  ASSERT_TRUE(keltest::WriteAll(dir / "y.kdm", "its program is gone"));
  Reread();
  Select(MainWin.Source_ListView, {"letter.kdt", "x.zzq", "y.kdm"});
  MainWin.Print1Click();
  ASSERT_TRUE(keltest::PumpUntil([&] { return keltest::PathExists(Signal("printed", "letter.kdt")); }, 20000));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "No application is associated with the type of the file " + (dir / "x.zzq") + " .",
                         "Unable to shell the respective application for the file " + (dir / "y.kdm") + " ."}));
  EXPECT_EQ(PrgState->OpFiles.Count, 0);
  EXPECT_FALSE(MainWin.NotifyOpenFiles_Timer.IsEnabled());
  EXPECT_EQ(Text(dir / "letter.kdt"), "to print");
}

TEST_F(OpenInApplication, TheBusyRuleHoldsWhileAFileIsWorkedOn) {
  PrgState->ProcState.Include(state::psEncrypting);
  for (auto click : {&TMainWin::Open1Click, &TMainWin::Print1Click, &TMainWin::Open2Click, &TMainWin::Print2Click}) {
    MainWin.StatusBar3.SetPartText(0, "");
    (MainWin.*click)();
    EXPECT_EQ(MainWin.StatusBar3.GetPartText(0), BusyText);
  }
  PrgState->ProcState.Clear();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenInApplication, HelpOpensTheHelpFileByItsAbsolutePathOnly) {
  const std::string exe = HandlerPath();
  const std::string programFolder = exe.substr(0, exe.find_last_of('\\'));
  const std::string beside = programFolder + "\\keldara-help-test.kdt";
  ASSERT_TRUE(keltest::WriteAll(beside, "the program's help"));
  // A file of the same name in the current directory is never the one.
  ASSERT_TRUE(keltest::WriteAll(dir / "keldara-help-test.kdt", "planted"));
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  struct Case {
    const char* what;
    std::string setting;
    std::string opened;  // empty: nothing is opened, nothing shown
  } cases[] = {
      {"absolute", beside, beside},
      {"relative: the program's folder", "keldara-help-test.kdt", beside},
      {"none", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(Signal("started", "keldara-help-test.kdt").c_str());
    MainWin.HelpFile = c.setting;
    EXPECT_EQ(MainWin.HelpFilePath(), c.opened);
    // The help button, as the tool bar reports its click.
    MainWin.Send(WM_COMMAND, MAKEWPARAM(idHelp_Button, BN_CLICKED), reinterpret_cast<LPARAM>(MainWin.ToolBar1.Handle()));
    if (!c.opened.empty()) {
      ASSERT_TRUE(keltest::PumpUntil([&] { return Started("keldara-help-test.kdt"); }, 20000));
      EXPECT_EQ(Text(Signal("started", "keldara-help-test.kdt")).substr(0, c.opened.size()), c.opened);
      ASSERT_TRUE(Go("keldara-help-test.kdt", ""));
    }
    EXPECT_EQ(PrgState->OpFiles.Count, 0);  // help is not watched
    EXPECT_TRUE(boxes.empty());
  }
  keltest::PumpUntil([] { return false; }, 300);
  DeleteFileA(beside.c_str());
}

std::string g_line;

TEST_F(OpenInApplication, TheCommandLineOpensAndStaysOpenUntilTheProgramIsClosed) {
  MakeCry("from shell.kdt", "opened from the command line", "ShellPw12");
  auto savedSource = TMainWin::CommandLineSource;
  TMainWin::CommandLineSource = [] { return g_line; };
  g_line = "keldara.exe /open /pass:ShellPw12 \"" + (dir / "from shell.kdt.cry") + "\"";
  CurPwd->OnePassword = true;
  const bool open = MainWin.ProcessParameters();
  TMainWin::CommandLineSource = savedSource;
  EXPECT_TRUE(open);
  EXPECT_TRUE(IsWindow(MainWin.Handle()));
  ASSERT_EQ(PrgState->OpFiles.Count, 1);
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("from shell.kdt"); }, 20000));
  ASSERT_TRUE(Go("from shell.kdt", ", edited"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 20000));
  ExpectEncrypted("from shell.kdt", "opened from the command line, edited", "ShellPw12");
  // It does not close by itself afterwards.
  keltest::PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(IsWindow(MainWin.Handle()));
}

// A stop meant for one file of the command line, "All" in its
// wrong-password box, reaches neither the files after it nor the watcher
// that encrypts an opened file again; nor does a stop left from anywhere.
TEST_F(OpenInApplication, AStopOfTheCommandLineDoesNotKeepAnOpenedFileDecrypted) {
  MakeCry("from shell.kdt", "opened from the command line", "ShellPw12");
  MakeCry("wrong.kdt", "not this one", "OtherPw34");
  pressAll = true;
  auto savedSource = TMainWin::CommandLineSource;
  TMainWin::CommandLineSource = [] { return g_line; };
  g_line = "keldara.exe /open /pass:ShellPw12 \"" + (dir / "from shell.kdt.cry") + "\" \"" + (dir / "wrong.kdt.cry") +
           "\"";
  CurPwd->OnePassword = true;
  const bool open = MainWin.ProcessParameters();
  TMainWin::CommandLineSource = savedSource;
  EXPECT_TRUE(open);
  EXPECT_EQ(allBoxes.size(), 1u);
  EXPECT_FALSE(PrgState->Abort);
  ASSERT_EQ(PrgState->OpFiles.Count, 1);
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("from shell.kdt"); }, 20000));
  PrgState->Abort = true;  // left by some earlier run
  ASSERT_TRUE(Go("from shell.kdt", ", edited"));
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 20000));
  ExpectEncrypted("from shell.kdt", "opened from the command line, edited", "ShellPw12");
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_FALSE(PrgState->Abort);
}

// Killed while a file it decrypted is open in its application, Keldara
// cannot encrypt it again: the next start leaves it as it is and names it,
// once. Watching that ends as it should takes it off the record.
TEST_F(OpenInApplication, AFileLeftDecryptedByAKillIsNamedAtTheNextStart) {
  MakeCry("left.kdt", "draft", "LeftPw12");
  SelectEncrypted({"left.kdt"});
  answers = {{"LeftPw12", nullptr}};
  MainWin.Open2Click();
  ASSERT_TRUE(keltest::PumpUntil([&] { return Started("left.kdt"); }, 20000));
  // What a start says of a crash's leftovers.
  auto told = [this] {
    std::vector<std::string> t;
    for (const Box& b : boxes)
      if (b.text.find("Keldara was ended") == 0) t.push_back(b.text);
    return t;
  };
  // The record as a kill would leave it now.
  const keltest::Bytes record = keltest::ReadAll(scratchHome / "names.0");
  const std::string text(record.begin(), record.end());
  EXPECT_NE(text.find("\t" + (dir / "left.kdt") + "\t"), std::string::npos) << "the record: " << text;
  ASSERT_TRUE(Go("left.kdt", ""));
  ASSERT_TRUE(keltest::PumpUntil([&] { return PrgState->OpFiles.Count == 0; }, 20000));
  ExpectEncrypted("left.kdt", "draft", "LeftPw12");
  // Ended as it should: nothing to tell.
  ASSERT_NO_FATAL_FAILURE(Restart(SettingsLocation));
  EXPECT_EQ(told(), std::vector<std::string>{});

  // What the killed program left: the plain file, its ".cry" gone, and
  // its record.
  ASSERT_TRUE(keltest::WriteAll(dir / "left.kdt", "draft"));
  ASSERT_TRUE(DeleteFileA((dir / "left.kdt.cry").c_str()));
  ASSERT_TRUE(keltest::WriteAll(scratchHome / "names.5", record));
  ASSERT_NO_FATAL_FAILURE(Restart(SettingsLocation));
  EXPECT_EQ(told(), std::vector<std::string>{"Keldara was ended before its work was finished. What that work had "
                                              "left behind:\n" +
                                              (dir / "left.kdt") +
                                              " was left decrypted for its application. Encrypt it again."});
  EXPECT_EQ(Text(dir / "left.kdt"), "draft");
  ASSERT_NO_FATAL_FAILURE(Restart(SettingsLocation));
  EXPECT_EQ(told(), std::vector<std::string>{});
  EXPECT_EQ(Text(dir / "left.kdt"), "draft");
}

}  // namespace
}  // namespace kel::keldara
