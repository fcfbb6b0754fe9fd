/*
 * Checks the program state's starting values, the one-byte set of activity flags, and how
 * ConnectCipherCore links a state to StopRequested and ReportProgress. With no state connected,
 * neither call sees any state, even one with Abort set.
 */
#include <gtest/gtest.h>

#include "crypto/Progress.h"
#include "shell/state/ProgramState.h"

namespace {

TEST(PrgState, StartsIdleWithListsToRead) {
  kel::state::TQJ_PrgState s;
  EXPECT_FALSE(s.Abort);
  EXPECT_TRUE(s.ProcState.Empty());
  EXPECT_EQ(s.OpFiles.Count, 0);
  for (const auto& slot : s.OpFiles.Slots) {
    EXPECT_FALSE(slot.InUse);
    EXPECT_FALSE(slot.Running);
    EXPECT_EQ(slot.Process, nullptr);
  }
  EXPECT_EQ(sizeof(s.OpFiles.Slots) / sizeof(s.OpFiles.Slots[0]), 20u);
  EXPECT_TRUE(s.ListsStale);
  EXPECT_TRUE(s.ShowDetails);
  EXPECT_FALSE(s.SavePwd);
  EXPECT_FALSE(s.ListsRaised);
  EXPECT_FALSE(s.TargetExisted);
}

TEST(PrgState, ActivityFlagsShareOneByte) {
  kel::state::TProcState p;
  static_assert(sizeof(p) == 1, "the set is held in one byte");
  p.Include(kel::state::psDirRun);
  p.Include(kel::state::psEncrypting);
  EXPECT_EQ(p.Bits, 5);
  EXPECT_TRUE(p.Has(kel::state::psDirRun));
  EXPECT_FALSE(p.Has(kel::state::psDeleting));
  p.Exclude(kel::state::psEncrypting);
  EXPECT_EQ(p.Bits, kel::state::psDirRun);
  // SetOnly drops psDirRun and leaves psDeleting alone, whose value is 8.
  p.SetOnly(kel::state::psDeleting);
  EXPECT_EQ(p.Bits, 8);
  p.Clear();
  EXPECT_TRUE(p.Empty());
}

TEST(PrgState, NoInstanceMeansNoStopRequest) {
  kel::state::TQJ_PrgState s;
  s.Abort = true;
  // Abort is set, yet with nothing connected no stop is seen and progress is dropped.
  kel::state::ConnectCipherCore(nullptr);
  EXPECT_FALSE(kel::StopRequested());
  kel::ReportProgress(3, 9);
  EXPECT_EQ(s.BlocksDone, 0);

  kel::state::ConnectCipherCore(&s);
  EXPECT_TRUE(kel::StopRequested());
  s.Abort = false;
  EXPECT_FALSE(kel::StopRequested());
  kel::ReportProgress(3, 9);
  // Once connected, ReportProgress stores both counts in the state.
  EXPECT_EQ(s.BlocksDone, 3);
  EXPECT_EQ(s.BlocksTotal, 9);

  // Parted again: the state keeps what it had.
  kel::state::ConnectCipherCore(nullptr);
  s.Abort = true;
  EXPECT_FALSE(kel::StopRequested());
  kel::ReportProgress(5, 9);
  EXPECT_EQ(s.BlocksDone, 3);
}

}  // namespace
