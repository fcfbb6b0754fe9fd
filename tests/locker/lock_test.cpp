// The lock driven directly: the bytes of a locked file and every way it
// can fail, with the chosen file untouched after each failure.
#include <gtest/gtest.h>

#include "LockerTestSupport.h"
#include "locker/Lock.h"
#include "locker/Ornaby.h"
#include "platform/file/File.h"

namespace kel::ornaby::test {
namespace {

std::uint8_t Scrambled(char c) { return static_cast<std::uint8_t>((static_cast<unsigned char>(c) + PasswordAddend) % 256); }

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
    return LockChosenFile(path, password, ui);
  }
  // The failure path as the user meets it: beep, box, end.
  void ExpectFailurePath() {
    std::vector<std::string> expected = {"beep", "box Error|This file cannot locker !|0", "end"};
    EXPECT_EQ(ui.events, expected);
  }
  void ExpectLocked(const std::string& path, const Bytes& payload, const std::string& password) {
    Bytes locked = ReadBytes(path);
    ASSERT_EQ(locked.size(), static_cast<std::size_t>(PayloadOffset) + payload.size());
    for (std::int32_t i = 0; i < StubSize; ++i) {
      std::uint8_t want = StubImageData[i];
      if (i == AddendPatchPos) want = PasswordAddend;
      if (i == BackColorPatchPos) want = BackColor;
      if (i == WordColorPatchPos) want = WordColor;
      ASSERT_EQ(locked[i], want) << "stub byte " << i;
    }
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(locked[StubSize + i], Scrambled(password[i])) << "password byte " << i;
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), locked.begin() + PayloadOffset));
    if (path != start / LockTempName) {
      EXPECT_FALSE(FileExists(start / LockTempName));
    }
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
  const Bytes payload = Pattern(50000);
  struct Case {
    const char* name;
    Op op;
    std::string path;
    int nth;
    bool chosenStays;  // else the complete locked file stays in StartDir
  } cases[] = {
      {"create the temporary file", Op::create, LockTempName, 1, true},
      {"write the stub", Op::write, LockTempName, 1, true},
      {"write the password", Op::write, LockTempName, 2, true},
      {"write the second chunk", Op::write, LockTempName, 4, true},
      {"read the first chunk", Op::read, chosen, 1, true},
      {"read the last, empty chunk", Op::read, chosen, 4, true},
      {"close the chosen file", Op::close, chosen, 1, true},
      {"close the temporary file", Op::close, LockTempName, 1, true},
      {"delete the chosen file", Op::remove, chosen, 1, true},
      {"move the locked file", Op::rename, LockTempName, 1, false},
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
    if (c.chosenStays) {
      EXPECT_EQ(ReadBytes(chosen), payload);
      EXPECT_FALSE(FileExists(start / LockTempName));
    } else {
      EXPECT_FALSE(FileExists(chosen));
      ExpectLocked(start / LockTempName, payload, "secret");
    }
    DeleteFileA((start / LockTempName).c_str());
  }
}

TEST_F(LockTest, LockedFileIsANewFileMovedAcrossDrives) {
  // Wine's temp folder lies on C:, the Unix /tmp on Z:.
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

TEST_F(LockTest, StaleTemporaryFileIsReplaced) {
  ASSERT_TRUE(WriteBytes(start / LockTempName, Pattern(90000, 7)));
  Bytes payload = Pattern(1234);
  ASSERT_TRUE(WriteBytes(progs / "game.exe", payload));
  ASSERT_EQ(Lock(progs / "game.exe"), LockResult::locked);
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
