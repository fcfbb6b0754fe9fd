#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/state/StatusLine.h"

namespace {

using kel::state::ProgressTick;

TEST(StatusBounce, BlanksFallInFiveRoundsAndEndOnTheText) {
  const std::vector<int> blanks = {4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0,
                                   1, 2, 3, 2, 1, 0, 1, 2, 1, 0, 1, 0, 0};
  const std::string m = "Idle.";
  const auto texts = kel::state::StatusBounce(m);
  ASSERT_EQ(texts.size(), 26u);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i], std::string(blanks[i], ' ') + m) << "text " << i;
  }
  EXPECT_EQ(texts.back(), m);
}

TEST(StatusBounce, EmptyTextLeavesTheLineEmpty) {
  const auto texts = kel::state::StatusBounce("");
  ASSERT_EQ(texts.size(), 26u);
  EXPECT_EQ(texts.front(), "    ");
  EXPECT_EQ(texts.back(), "");
}

TEST(ProgressTimer, MinuteSecondFormat) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {
      {0, "00m:00s"}, {5, "00m:05s"}, {75, "01m:15s"}, {3725, "62m:05s"}, {6000, "100m:00s"},
  };
  for (const auto& c : cases) EXPECT_EQ(kel::state::MinSecText(c.seconds), c.text) << c.seconds;
}

TEST(ProgressTimer, BarsFollowTheDirection) {
  const struct {
    int done, total;
    bool encrypting;
    int bar1, bar2;
  } cases[] = {
      {0, 10, true, 100, 0},
      {3, 10, true, 70, 30},
      {10, 10, true, 0, 100},
      {3, 10, false, 30, 70},
      {2, 3, false, 66, 34},  // truncated, not rounded
      // 100 x done needs more than 32 bits here.
      {2000000000, 2100000000, true, 5, 95},
      // Nothing to process: the bars stay as a file starts them.
      {0, 0, true, 100, 0},
      {0, 0, false, 0, 100},
  };
  for (const auto& c : cases) {
    std::int32_t tick = 1;
    const auto r = ProgressTick(tick, 50, c.done, c.total, c.encrypting);
    EXPECT_EQ(r.Bar1, c.bar1) << c.done << "/" << c.total << " enc " << c.encrypting;
    EXPECT_EQ(r.Bar2, c.bar2) << c.done << "/" << c.total << " enc " << c.encrypting;
    EXPECT_EQ(tick, 2);
  }
}

TEST(ProgressTimer, PanelTexts) {
  const struct {
    std::int32_t tickBefore;  // the counter before the tick
    int done, total;
    const char *elapsed, *remaining, *estimated, *throughout, *doneText, *size;
  } cases[] = {
      // 80 000 bytes: 10 001 blocks, all done at E = 100.
      {1999, 10001, 10001, "Elapsed: 01m:40s", "Remaining: 00m:00s", "Estimated: 01m:40s",
       "Throughout: 800 bytes per second", "Done: 78 KBytes", "Size: 78 Kbytes"},
      // 3725 counted seconds; a quarter done leaves three times as long.
      {74499, 1000, 4000, "Elapsed: 62m:05s", "Remaining: 186m:15s", "Estimated: 248m:20s",
       "Throughout: 2 bytes per second", "Done: 7 KBytes", "Size: 31 Kbytes"},
      // Counts whose products leave 32 bits.
      {19, 2000000000, 2100000000, "Elapsed: 00m:01s", "Remaining: 00m:00s",
       "Estimated: 00m:01s", "Throughout: 16000000000 bytes per second",
       "Done: 15625000 KBytes", "Size: 16406250 Kbytes"},
      {39, 1, 2000000000, "Elapsed: 00m:02s", "Remaining: 66666666m:38s",
       "Estimated: 66666666m:40s", "Throughout: 4 bytes per second", "Done: 0 KBytes",
       "Size: 15625000 Kbytes"},
  };
  for (const auto& c : cases) {
    std::int32_t tick = c.tickBefore;
    const auto r = ProgressTick(tick, 50, c.done, c.total, true);
    ASSERT_TRUE(r.StatsDue) << c.tickBefore;
    EXPECT_EQ(r.Stats.Elapsed, c.elapsed);
    EXPECT_EQ(r.Stats.Remaining, c.remaining);
    EXPECT_EQ(r.Stats.Estimated, c.estimated);
    EXPECT_EQ(r.Stats.Throughout, c.throughout);
    EXPECT_EQ(r.Stats.Done, c.doneText);
    EXPECT_EQ(r.Stats.Size, c.size);
  }
}

TEST(ProgressTimer, FirstStatisticsAtTheTwentiethTickWithABlockDone) {
  std::int32_t tick = 1;  // as the timer starts
  for (int i = 0; i < 18; ++i) {
    EXPECT_FALSE(ProgressTick(tick, 50, 5, 100, true).StatsDue) << "tick " << tick;
  }
  EXPECT_EQ(tick, 19);
  auto r = ProgressTick(tick, 50, 5, 100, true);
  EXPECT_EQ(tick, 20);
  EXPECT_TRUE(r.StatsDue);
  EXPECT_EQ(r.Stats.Elapsed, "Elapsed: 00m:01s");

  // A second whose tick finds nothing done is skipped, the next one is not.
  tick = 19;
  EXPECT_FALSE(ProgressTick(tick, 50, 0, 100, true).StatsDue);
  tick = 39;
  EXPECT_TRUE(ProgressTick(tick, 50, 1, 100, true).StatsDue);
  tick = 40;
  EXPECT_FALSE(ProgressTick(tick, 50, 1, 100, true).StatsDue);
}

TEST(ProgressTimer, CountedSecondFollowsTheInterval) {
  // 100 ms: ten ticks to the second.
  std::int32_t tick = 9;
  auto r = ProgressTick(tick, 100, 1, 1, false);
  ASSERT_TRUE(r.StatsDue);
  EXPECT_EQ(r.Stats.Elapsed, "Elapsed: 00m:01s");
  tick = 19;
  r = ProgressTick(tick, 100, 1, 1, false);
  ASSERT_TRUE(r.StatsDue);
  EXPECT_EQ(r.Stats.Elapsed, "Elapsed: 00m:02s");
}

}  // namespace

namespace kel::state {
namespace {

// The panels are sized for the widest texts: no tick of a file the
// counters can count, with a speed below 1 GB a second and times below
// 1000 minutes, writes a longer one.
TEST(ProgressTimer, WidestStatsHoldEveryRealisticTick) {
  const TProgressStats widest = WidestStats();
  struct Run {
    std::int32_t total;
    std::int64_t bytesPerSecond;
  };
  const Run runs[] = {{0x7FFFFFFF, 999999999}, {0x7FFFFFFF, 1}, {0x7FFFFFFF, 300}, {1, 1},
                      {10001, 800},            {125000000, 52428800}};
  for (const Run& run : runs) {
    // Ticks at the first counted second, at the end of the file, and at a
    // few points between, as far as 999 minutes reach.
    for (const std::int64_t seconds : {1LL, 59LL, 3725LL, 59999LL}) {
      const std::int64_t blocks = std::min<std::int64_t>(run.bytesPerSecond * seconds / 8, run.total);
      if (blocks < 1) continue;
      // The run's remaining time must stay below 1000 minutes too.
      const std::int64_t remaining = (run.total - blocks) * seconds / blocks;
      if (seconds + remaining > 2 * 59999) continue;
      std::int32_t tick = static_cast<std::int32_t>(seconds * 20 - 1);
      const TProgressTick t = ProgressTick(tick, 50, static_cast<std::int32_t>(blocks), run.total, true);
      ASSERT_TRUE(t.StatsDue);
      SCOPED_TRACE(t.Stats.Throughout + " " + t.Stats.Estimated + " " + t.Stats.Size);
      EXPECT_LE(t.Stats.Elapsed.size(), widest.Elapsed.size());
      EXPECT_LE(t.Stats.Remaining.size(), widest.Remaining.size());
      EXPECT_LE(t.Stats.Estimated.size(), widest.Estimated.size());
      EXPECT_LE(t.Stats.Throughout.size(), widest.Throughout.size());
      EXPECT_LE(t.Stats.Done.size(), widest.Done.size());
      EXPECT_LE(t.Stats.Size.size(), widest.Size.size());
    }
  }
  EXPECT_EQ(widest.Throughout, "Throughout: 999999999 bytes per second");
  EXPECT_EQ(widest.Size, "Size: 16777215 Kbytes");
}

}  // namespace
}  // namespace kel::state
