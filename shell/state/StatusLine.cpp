/*
 * Turns status messages and progress counts into text. StatusBounce builds the indented copies the
 * status line steps through. ProgressTick turns the caller's tick counter and the block counts
 * into bar positions and, once per counted second, into the panel texts that StatsTexts formats.
 * WidestStats passes the largest values through the same formatting so the panels can be sized
 * from its texts.
 */
#include "shell/state/StatusLine.h"

namespace kel::state {

namespace {

// Leading blanks of the bounce: five rounds with a falling amplitude.
constexpr int kBounce[] = {4, 3, 2, 1, 0, 1, 2, 3, 4,
                           3, 2, 1, 0, 1, 2, 3,
                           2, 1, 0, 1, 2,
                           1, 0, 1,
                           0};

// Decimal with at least two digits, as "%2.2d" writes it.
std::string Pad2(std::int64_t v) {
  // The sign is handled apart so that a negative value pads its digits: -5 gives "-05", 7 gives
  // "07", and 123 stays "123".
  std::string s = std::to_string(v < 0 ? -v : v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  if (v < 0) s.insert(0, 1, '-');
  return s;
}

}  // namespace

std::vector<std::string> StatusBounce(const std::string& m) {
  std::vector<std::string> texts;
  // One text for each table entry, plus the unindented text that stays.
  texts.reserve(sizeof(kBounce) / sizeof(kBounce[0]) + 1);
  for (int blanks : kBounce) texts.push_back(std::string(blanks, ' ') + m);
  texts.push_back(m);
  return texts;
}

std::string MinSecText(std::int64_t seconds) {
  // Example: 125 seconds gives "02m:05s"; minutes are not capped, so 6000 seconds gives
  // "100m:00s".
  return Pad2(seconds / 60) + "m:" + Pad2(seconds % 60) + "s";
}

TProgressStats StatsTexts(std::int64_t elapsed, std::int64_t remaining, std::int64_t bytesPerSecond,
                          std::int64_t blocksDone, std::int64_t blocksTotal) {
  TProgressStats s;
  s.Elapsed = "Elapsed: " + MinSecText(elapsed);
  s.Remaining = "Remaining: " + MinSecText(remaining);
  s.Estimated = "Estimated: " + MinSecText(elapsed + remaining);
  s.Throughout = "Throughout: " + std::to_string(bytesPerSecond) + " bytes per second";
  // Blocks are 8 bytes, so blocks × 8 / 1024 is kilobytes rounded down: 1000 blocks gives 7.
  s.Done = "Done: " + std::to_string(blocksDone * 8 / 1024) + " KBytes";
  s.Size = "Size: " + std::to_string(blocksTotal * 8 / 1024) + " Kbytes";
  return s;
}

TProgressStats WidestStats() {
  constexpr std::int64_t kLongest = 999 * 60 + 59;   // 999m:59s
  constexpr std::int64_t kBlocks = 0x7FFFFFFF;       // the counters' limit
  return StatsTexts(kLongest, kLongest, 999999999, kBlocks, kBlocks);
}

TProgressTick ProgressTick(std::int32_t& tick, std::int32_t intervalMs,
                           std::int32_t blocksDone, std::int32_t blocksTotal,
                           bool encrypting) {
  TProgressTick r;
  ++tick;

  // 64-bit: 100 x a block count overflows 32 bits for large files.
  std::int64_t pos = 0;
  // Example: 150 of 600 blocks gives 25, and encrypting then puts Bar1 at 75 and Bar2 at 25.
  if (blocksTotal > 0) pos = std::int64_t{100} * blocksDone / blocksTotal;
  if (pos < 0) pos = 0;
  if (pos > 100) pos = 100;
  const auto p = static_cast<std::int32_t>(pos);
  r.Bar1 = encrypting ? 100 - p : p;
  r.Bar2 = encrypting ? p : 100 - p;

  // Ticks per counted second; an interval beyond a second counts each tick.
  std::int32_t s = intervalMs > 0 ? 1000 / intervalMs : 1;
  // Example: an interval of 250 ms gives 4 ticks a second, and 1500 ms gives 0, which is raised to
  // 1.
  if (s < 1) s = 1;
  // Stats come only on the tick that completes a counted second, and only once a block is done, so
  // the division by done below never divides by zero.
  if (blocksDone <= 0 || tick % s != 0) return r;

  const std::int64_t done = blocksDone;
  const std::int64_t total = blocksTotal;
  const std::int64_t e = tick / s;
  // Assumes the rate so far holds: 100 of 400 blocks after 10 seconds leaves 300 × 10 / 100 = 30
  // seconds.
  const std::int64_t rem = (total - done) * e / done;
  r.StatsDue = true;
  r.Stats = StatsTexts(e, rem, done * 8 / e, done, total);
  return r;
}

}  // namespace kel::state
