// The lock driven directly: the bytes of a locked file and every way it
// can fail, with the chosen file untouched after each failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "LockerTestSupport.h"
#include "crypto/WipeFile.h"
#include "locker/Lock.h"
#include "locker/Ornaby.h"
#include "tests/support/CrashHook.h"
#include "platform/file/File.h"

namespace kel::ornaby::test {
namespace {

std::uint8_t Scrambled(char c) { return static_cast<std::uint8_t>((static_cast<unsigned char>(c) + PasswordAddend) % 256); }

// What the lock must write for payload and password, with the colours as
// they stand now.
Bytes LockedImage(const Bytes& payload, const std::string& password) {
  Bytes b(StubImageData, StubImageData + StubSize);
  b[AddendPatchPos] = PasswordAddend;
  b[BackColorPatchPos] = BackColor;
  b[WordColorPatchPos] = WordColor;
  for (char c : password) b.push_back(Scrambled(c));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// The names of the files in folder.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
  } while (FindNextFileA(f, &fd));
  FindClose(f);
  return names;
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillStubImage();
    StartDir = start.Path();
    WordColor = 14;
    BackColor = 1;
    SetCurrentDirectoryA(progs.Path().c_str());  // as after browsing
  }
  void TearDown() override { kel::file::SetFaultHook(nullptr); }

  LockResult Lock(const std::string& path, const std::string& password = "secret") {
    SecureText pw;
    pw.assign(password.data(), password.size());
    return LockChosenFile(path, pw, ui);
  }
  // The failure path as the user meets it: beep, box, end.
  void ExpectFailurePath() {
    std::vector<std::string> expected = {"beep", "box Error|This file cannot locker !|0", "end"};
    EXPECT_EQ(ui.events, expected);
  }
  void ExpectLocked(const std::string& path, const Bytes& payload, const std::string& password) {
    const Bytes locked = ReadBytes(path);
    const Bytes want = LockedImage(payload, password);
    ASSERT_EQ(locked.size(), want.size());
    const auto at = static_cast<std::int32_t>(std::mismatch(locked.begin(), locked.end(), want.begin()).first -
                                              locked.begin());
    if (at < StubSize) {
      ADD_FAILURE() << "stub byte " << at;
    } else if (at < PayloadOffset) {
      ADD_FAILURE() << "password byte " << at - StubSize;
    } else if (at < static_cast<std::int32_t>(locked.size())) {
      ADD_FAILURE() << "payload byte " << at - PayloadOffset;
    }
    // Neither beside it nor in StartDir is anything left.
    EXPECT_FALSE(FileExists(kel::DirPrefix(path) + LockTempName));
    EXPECT_FALSE(FileExists(start / LockTempName));
  }

  TempDir start;  // StartDir
  TempDir progs;  // where the chosen programs are
  RecordingUi ui;
};

TEST_F(LockTest, LockedFileIsPatchedStubScrambledPasswordAndPayload) {
  // '~' and 0xFF go past 255 with any addend above 0x81; 'A' and ' ' do not.
  static_assert(PasswordAddend > 0x81, "the password below must wrap");
  const std::string password = "A~\xFF z0";
  Bytes payload = Pattern(3000);
  ASSERT_TRUE(WriteBytes(progs / "game.exe", payload));

  ASSERT_EQ(Lock(progs / "game.exe", password), LockResult::locked);
  ExpectLocked(progs / "game.exe", payload, password);
  EXPECT_EQ(Scrambled('~'), '~' + PasswordAddend - 256);
  std::vector<std::string> expected = {"box Message|Locked the file !|0"};
  EXPECT_EQ(ui.events, expected);
  // The lock leaves StartDir current, whatever was browsed before.
  EXPECT_EQ(CurrentDir(), start.Path());
}

TEST_F(LockTest, PayloadSizesAroundTheCopyChunk) {
  // 0 (stub and password only), exactly one chunk, one chunk and a byte, several.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{20480}, std::size_t{20481},
                           std::size_t{3 * 20480 + 7}}) {
    SCOPED_TRACE(size);
    Bytes payload = Pattern(size, static_cast<unsigned>(size));
    std::string path = progs / ("p" + std::to_string(size) + ".com");
    ASSERT_TRUE(WriteBytes(path, payload));
    ASSERT_EQ(Lock(path), LockResult::locked);
    ExpectLocked(path, payload, "secret");
  }
  EXPECT_EQ(ReadBytes(progs / "p0.com").size(), static_cast<std::size_t>(PayloadOffset));
}

TEST_F(LockTest, PasswordOfOtherLengthIsRefusedAndNothingIsTouched) {
  Bytes payload = Pattern(100);
  ASSERT_TRUE(WriteBytes(progs / "game.exe", payload));
  for (const char* password : {"", "abcde", "abcdefg"}) {
    SCOPED_TRACE(password);
    ui.events.clear();
    EXPECT_EQ(Lock(progs / "game.exe", password), LockResult::refused);
    std::vector<std::string> expected = {"box Error|Password must has 6 character !|0"};
    EXPECT_EQ(ui.events, expected);
    EXPECT_EQ(ReadBytes(progs / "game.exe"), payload);
    EXPECT_EQ(CurrentDir(), progs.Path());  // not even the directory changes
  }
  EXPECT_FALSE(ui.ended);
  // Six blanks are six characters.
  ASSERT_EQ(Lock(progs / "game.exe", "      "), LockResult::locked);
  ExpectLocked(progs / "game.exe", payload, "      ");
}

TEST_F(LockTest, UnopenableChosenFileTakesTheFailurePath) {
  Bytes payload = Pattern(500);
  ASSERT_TRUE(WriteBytes(progs / "ro.exe", payload));
  ASSERT_TRUE(SetFileAttributesA((progs / "ro.exe").c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"nothing selected", ""},
      {"read-only file", progs / "ro.exe"},
      {"file gone", progs / "gone.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui = RecordingUi();
    EXPECT_EQ(Lock(c.path), LockResult::failed);
    ExpectFailurePath();
    EXPECT_FALSE(FileExists(progs / LockTempName));
    EXPECT_FALSE(FileExists(start / LockTempName));
  }
  EXPECT_EQ(ReadBytes(progs / "ro.exe"), payload);
  EXPECT_FALSE(FileExists(progs / "gone.exe"));
}

TEST_F(LockTest, RunningProgramCannotBeLocked) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  Bytes before = ReadBytes(self);
  EXPECT_EQ(Lock(self), LockResult::failed);
  ExpectFailurePath();
  EXPECT_EQ(ReadBytes(self), before);
}

TEST_F(LockTest, StartDirThatIsGoneTakesTheFailurePath) {
  ASSERT_TRUE(WriteBytes(progs / "game.exe", Pattern(10)));
  StartDir = start / "removed";
  EXPECT_EQ(Lock(progs / "game.exe"), LockResult::failed);
  ExpectFailurePath();
  EXPECT_EQ(ReadBytes(progs / "game.exe"), Pattern(10));
}

// Fails the n-th (from 1) operation op on path; 0 never fails.
class FailNth : public kel::file::FaultHook {
 public:
  FailNth(kel::file::Op op, std::string path, int n) : op_(op), path_(std::move(path)), n_(n) {}
  bool Fail(kel::file::Op op, const std::string& path, std::int64_t*) override {
    return op == op_ && path == path_ && ++seen_ == n_;
  }

 private:
  kel::file::Op op_;
  std::string path_;
  int n_;
  int seen_ = 0;
};

TEST_F(LockTest, EveryStepAfterTheOpenIsTested) {
  using kel::file::Op;
  const std::string chosen = progs / "game.exe";
  const std::string temp = progs / LockTempName;
  const Bytes payload = Pattern(50000);
  struct Case {
    const char* name;
    Op op;
    std::string path;
    int nth;
  } cases[] = {
      {"create the temporary file", Op::create, temp, 1},
      {"write the stub", Op::write, temp, 1},
      {"write the password", Op::write, temp, 2},
      {"write the second chunk", Op::write, temp, 4},
      {"read the first chunk", Op::read, chosen, 1},
      {"read the last, empty chunk", Op::read, chosen, 4},
      {"flush the temporary file", Op::flush, temp, 1},
      {"close the chosen file", Op::close, chosen, 1},
      {"close the temporary file", Op::close, temp, 1},
      // As when the folder's drive is full or the chosen file is held.
      {"put the locked file in place", Op::moveReplace, temp, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(chosen, payload));
    ui = RecordingUi();
    FailNth hook(c.op, c.path, c.nth);
    kel::file::SetFaultHook(&hook);
    EXPECT_EQ(Lock(chosen), LockResult::failed);
    kel::file::SetFaultHook(nullptr);
    ExpectFailurePath();
    EXPECT_FALSE(SourceFile.IsOpen());
    EXPECT_FALSE(TempFile.IsOpen());
    // Whatever failed, the chosen file is as it was and nothing else is left.
    EXPECT_EQ(ReadBytes(chosen), payload);
    EXPECT_EQ(FilesIn(progs.Path()), std::set<std::string>{"game.exe"});
    EXPECT_TRUE(FilesIn(start.Path()).empty());
  }
}

TEST_F(LockTest, TheCopyBufferNeverHoldsThePassword) {
  // Nothing overwrites the buffer after an empty program or a first read
  // that fails: had the password passed through it, it would stay there.
  const std::string chosen = progs / "game.exe";
  const std::string password = "Qz7#Kp";
  Bytes scrambled;
  for (char c : password) scrambled.push_back(Scrambled(c));
  struct Case {
    const char* name;
    std::size_t size;
    bool failRead;
    LockResult result;
  } cases[] = {
      {"an empty program", 0, false, LockResult::locked},
      {"the first read fails", 500, true, LockResult::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(CopyBuf, CopyBuf + kCopyBufSize, 0);
    ASSERT_TRUE(WriteBytes(chosen, Pattern(c.size)));
    ui = RecordingUi();
    FailNth hook(kel::file::Op::read, chosen, 1);
    if (c.failRead) kel::file::SetFaultHook(&hook);
    EXPECT_EQ(Lock(chosen, password), c.result);
    kel::file::SetFaultHook(nullptr);
    EXPECT_EQ(std::search(CopyBuf, CopyBuf + kCopyBufSize, scrambled.begin(), scrambled.end()), CopyBuf + kCopyBufSize);
    if (c.result == LockResult::locked) {
      ExpectLocked(chosen, {}, password);
    }
  }
}

// A kill at each file call of the lock in turn, then a power loss: the
// chosen path holds the program or the complete locked file, and nothing
// but LockTempName beside it is left behind.
TEST_F(LockTest, ProgramSurvivesACrashAtEveryFileCall) {
  TempDir otherDrive("Z:\\tmp\\");
  struct Case {
    const char* name;
    std::string startDir, folder;  // folder: the chosen file's
  } cases[] = {
      {"StartDir is the chosen file's folder", progs.Path(), progs.Path()},
      {"StartDir is another folder", start.Path(), progs.Path()},
      {"the chosen file on another drive", start.Path(), otherDrive.Path()},
  };
  const Bytes payload = Pattern(2 * kCopyBufSize + 99);
  const Bytes locked = LockedImage(payload, "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartDir = c.startDir;
    const std::string chosen = c.folder + "\\game.exe";
    const std::string temp = c.folder + "\\" + LockTempName;
    auto expectWhole = [&](const char* when) {
      SCOPED_TRACE(when);
      const Bytes atChosen = ReadBytes(chosen);
      EXPECT_TRUE(atChosen == payload || atChosen == locked)
          << "chosen file: " << (FileExists(chosen) ? std::to_string(atChosen.size()) + " bytes" : "gone");
      for (const std::string& folder : {c.folder, c.startDir}) {
        for (const std::string& name : FilesIn(folder)) {
          const bool allowed = folder == c.folder && (name == "game.exe" || name == LockTempName);
          EXPECT_TRUE(allowed) << "left over: " << folder << "\\" << name;
        }
      }
    };
    bool finished = false;
    for (int k = 1; !finished; ++k) {
      SCOPED_TRACE("crash set for file call " + std::to_string(k));
      DeleteFileA(temp.c_str());
      ASSERT_TRUE(WriteBytes(chosen, payload));
      ui = RecordingUi();
      keltest::CrashHook hook(k);
      const LockResult result = Lock(chosen);
      finished = !hook.stopped();
      if (finished) {
        EXPECT_EQ(result, LockResult::locked);
      } else {
        EXPECT_EQ(result, LockResult::failed);
        ExpectFailurePath();
      }
      expectWhole("after the kill");
      hook.PowerLoss();
      expectWhole("after a power loss");
      if (finished) {
        EXPECT_EQ(ReadBytes(chosen), locked);
        EXPECT_FALSE(FileExists(temp));
      }
    }
  }
}

TEST_F(LockTest, LockedFileIsANewFileMadeOnTheChosenFilesDrive) {
  // Wine's temp folder (StartDir) lies on C:, the Unix /tmp on Z:.
  ASSERT_EQ(toupper(start.Path()[0]), 'C');
  TempDir elsewhere("Z:\\tmp\\");
  const std::string path = elsewhere / "old.exe";
  Bytes payload = Pattern(21000);
  ASSERT_TRUE(WriteBytes(path, payload));
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME old{0, 0x01A00000};  // in 1985
  ASSERT_TRUE(SetFileTime(h, &old, &old, &old));
  CloseHandle(h);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // Wine keeps DOS attributes in extended attributes, which some /tmp lack.
  const bool keepsAttributes = GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN;

  ASSERT_EQ(Lock(path), LockResult::locked);
  ExpectLocked(path, payload, "secret");
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info));
  if (keepsAttributes) {
    EXPECT_FALSE(info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  }
  EXPECT_GT(CompareFileTime(&info.ftLastWriteTime, &old), 0);
}

// A file under the temporary name may be the only copy of a program (a
// stub that could not restore it leaves one): beside the chosen file the
// lock leaves it alone and fails; in StartDir it is none of the lock's.
TEST_F(LockTest, AFileUnderTheTemporaryNameIsNeverTouched) {
  struct Case {
    const char* name;
    std::string other;  // where the other program lies
    LockResult result;
  } cases[] = {
      {"beside the chosen file", progs / LockTempName, LockResult::failed},
      {"in StartDir", start / LockTempName, LockResult::locked},
  };
  const Bytes payload = Pattern(1234), other = Pattern(90000, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(c.other, other));
    ASSERT_TRUE(WriteBytes(progs / "game.exe", payload));
    ui = RecordingUi();
    ASSERT_EQ(Lock(progs / "game.exe"), c.result);
    EXPECT_EQ(ReadBytes(c.other), other);
    if (c.result == LockResult::failed) {
      ExpectFailurePath();
      EXPECT_EQ(ReadBytes(progs / "game.exe"), payload);
    } else {
      EXPECT_EQ(ReadBytes(progs / "game.exe"), LockedImage(payload, "secret"));
    }
    DeleteFileA(c.other.c_str());
  }
}

// Nothing can be made where Ornaby started (Program Files for a user
// without administrator rights): the lock needs nothing there.
TEST_F(LockTest, StartDirWhereNothingCanBeMade) {
  struct NothingMadeIn : kel::file::FaultHook {
    std::string folder;
    bool Fail(kel::file::Op op, const std::string& path, std::int64_t*) override {
      char full[MAX_PATH];
      const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
      return op == kel::file::Op::create && n > 0 && n < MAX_PATH && kel::DirPrefix(full) == folder + "\\";
    }
  } hook;
  hook.folder = start.Path();
  const Bytes payload = Pattern(5000);
  ASSERT_TRUE(WriteBytes(progs / "game.exe", payload));
  kel::file::SetFaultHook(&hook);
  EXPECT_EQ(Lock(progs / "game.exe"), LockResult::locked);
  kel::file::SetFaultHook(nullptr);
  ExpectLocked(progs / "game.exe", payload, "secret");
}

TEST_F(LockTest, LockingALockedFileNestsIt) {
  Bytes payload = Pattern(700);
  ASSERT_TRUE(WriteBytes(progs / "game.exe", payload));
  ASSERT_EQ(Lock(progs / "game.exe", "first1"), LockResult::locked);
  Bytes once = ReadBytes(progs / "game.exe");
  WordColor = 10;
  BackColor = 0;
  ASSERT_EQ(Lock(progs / "game.exe", "second"), LockResult::locked);
  // Every lock writes all three bytes again: nothing of the first carries over.
  ExpectLocked(progs / "game.exe", once, "second");
}

}  // namespace
}  // namespace kel::ornaby::test
