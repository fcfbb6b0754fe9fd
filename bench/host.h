// The host's state while a bench runs: a yardstick measured in the same
// run, and a load that stands in for a busy machine.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace kel::bench {

// Rates of two fixed pieces of work, in MB/s: libgcrypt's DES in CBC mode
// and the plain checksum loop, best of a few short runs. They move with
// the host, not with our code, so a figure read beside them shows which
// state of the host it came from.
struct Yardstick {
  double gcryptDes = 0;
  double plainLoop = 0;
};

Yardstick MeasureYardstick();
void PrintYardstick(const Yardstick& y);

// Keeps every processor the caller is not pinned to busy with a
// cache-heavy load (random read-modify-writes over a buffer larger than
// the second-level cache, between look-ups in a first-level-sized table)
// for as long as it lives. With threads == 0, one per such processor.
class BusyHost {
 public:
  explicit BusyHost(int threads = 0);
  ~BusyHost();
  BusyHost(const BusyHost&) = delete;
  BusyHost& operator=(const BusyHost&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

// Seconds since an arbitrary start, for the benches' own timing.
double Now();

// Pins the calling thread to the processor it runs on, unless it is
// pinned already, so that a BusyHost has processors of its own.
void PinHere();

// libgcrypt, started once.
void StartGcrypt();

// libgcrypt's CBC with a zero IV over n bytes in place; seconds, or -1.
double GcryptCbcSeconds(int algo, const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t n,
                        bool encrypt);

}  // namespace kel::bench
