// The status line's bounce and the progress timer's arithmetic, kept free of
// window types so the main window only copies the results into its controls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kel::state {

// The texts the status line shows one after another for m; only the last,
// m itself, stays.
std::vector<std::string> StatusBounce(const std::string& m);

// Panel texts of one refresh. The names give the panel:
// StatusBar2: Elapsed (0), Remaining (1), Throughout (2);
// StatusBar1: Estimated (0), Done (1), Size (2).
struct TProgressStats {
  std::string Elapsed;
  std::string Remaining;
  std::string Throughout;
  std::string Estimated;
  std::string Done;
  std::string Size;
};

// What one timer tick shows.
struct TProgressTick {
  std::int32_t Bar1 = 0;  // under the plain list
  std::int32_t Bar2 = 0;  // under the encrypted list
  bool StatsDue = false;  // Stats holds new panel texts
  TProgressStats Stats;
};

// "%2.2dm:%2.2ds" of a number of seconds.
std::string MinSecText(std::int64_t seconds);

// The six panel texts from their values: seconds elapsed and remaining,
// bytes per second, and the 8-byte blocks done and in all.
TProgressStats StatsTexts(std::int64_t elapsed, std::int64_t remaining, std::int64_t bytesPerSecond,
                          std::int64_t blocksDone, std::int64_t blocksTotal);

// The widest texts each panel shows for a file the block counters can
// count (16 GB), times below 1000 minutes and speeds below 1 GB a second:
// the room the panels are given.
TProgressStats WidestStats();

// One tick of the progress timer. tick is the timer's counter (1 when the
// timer starts); it is advanced first, as the handler does. While
// blocksTotal is not positive the position counts as 0, so both bars stay
// where the file started them (empty and full). Positions are kept within
// 0 to 100 even for counts that disagree.
TProgressTick ProgressTick(std::int32_t& tick, std::int32_t intervalMs,
                           std::int32_t blocksDone, std::int32_t blocksTotal,
                           bool encrypting);

}  // namespace kel::state
