// Ornaby.exe itself, started as its own process and driven from here.
#include <gtest/gtest.h>

#include "LockerTestSupport.h"
#include "OrnabyDriver.h"
#include "locker/Lock.h"
#include "StubImage.h"

#ifndef ORNABY_EXE
#error "the build gives the path of Ornaby.exe"
#endif

namespace kel::ornaby::test {
namespace {

// Each test gets its own fresh TempDir, which is both Ornaby's start-up directory and the place
// where the test puts the program it locks.
class OrnabyProgram : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(OrnabyProgram, LocksAFileAndEndsWithZeroWhenClosed) {
  Bytes game = Pattern(30000, 9);
  ASSERT_TRUE(WriteBytes(dir / "game.exe", game));
  // WindowsPath turns the build's Unix path into a Z: path that Windows calls can open. Ornaby
  // starts in dir, so a bare "game.exe" is found in its first listing.
  OrnabyProcess p(WindowsPath(ORNABY_EXE), dir.Path());
  ASSERT_TRUE(p.Started());
  ASSERT_EQ(LockThroughTheWindows(p, "game.exe", "12", "2", "Pa55wd"), "");
  EXPECT_EQ(p.AnswerBox("Message"), "Locked the file !");

  Bytes locked = ReadBytes(dir / "game.exe");
  // The locked file is the patched stub, then the scrambled password, then the program unchanged.
  // Its size is PayloadOffset plus 30000.
  ASSERT_EQ(locked.size(), PayloadOffset + game.size());
  EXPECT_EQ(locked[WordColorPatchPos], 12);
  EXPECT_EQ(locked[BackColorPatchPos], 2);
  // The first password byte comes right after the stub: 'P' plus PasswordAddend, cut to a byte so
  // that it wraps past 255.
  EXPECT_EQ(locked[StubSize], static_cast<std::uint8_t>('P' + PasswordAddend));
  EXPECT_TRUE(std::equal(game.begin(), game.end(), locked.begin() + PayloadOffset));
  EXPECT_FALSE(FileExists(dir / LockTempName));

  // Ornaby stays open after a successful lock, and closing its main window must end it with 0.
  PostMessageA(p.Wait("KelForm", "Ornaby  (v1.1)"), WM_CLOSE, 0, 0);
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST(OrnabyExe, CarriesAnIconOfItsOwn) {
  // LOAD_LIBRARY_AS_DATAFILE maps the exe only to read its resources, without running any of its
  // code.
  HMODULE exe = LoadLibraryExA(WindowsPath(ORNABY_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(exe);
  EXPECT_TRUE(FindResourceA(exe, "MAINICON", reinterpret_cast<LPCSTR>(RT_GROUP_ICON)));
  FreeLibrary(exe);
}

TEST_F(OrnabyProgram, FailedLockEndsTheProgramWithZero) {
  Bytes game = Pattern(500, 5);
  ASSERT_TRUE(WriteBytes(dir / "game.exe", game));
  // A read-only file cannot be opened for the lock. Ornaby then shows Error and ends by itself
  // with 0, without any WM_CLOSE.
  ASSERT_TRUE(SetFileAttributesA((dir / "game.exe").c_str(), FILE_ATTRIBUTE_READONLY));
  OrnabyProcess p(WindowsPath(ORNABY_EXE), dir.Path());
  ASSERT_TRUE(p.Started());
  ASSERT_EQ(LockThroughTheWindows(p, "game.exe", "12", "2", "Pa55wd"), "");
  EXPECT_EQ(p.AnswerBox("Error"), "This file cannot locker !");
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(ReadBytes(dir / "game.exe"), game);
  EXPECT_FALSE(FileExists(dir / LockTempName));
}

}  // namespace
}  // namespace kel::ornaby::test
