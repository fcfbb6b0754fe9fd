// Stands in for libFuzzer where clang lacks it: runs every seed, then
// mutations of them (bit flips, byte stores, cuts, growth) from a fixed
// generator for the given number of seconds.
#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// argv[1] gives the seconds to mutate and argv[2] the seed folder; any other argument count
// returns 2.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const double seconds = std::stod(argv[1]);
  std::vector<keltest::Bytes> seeds;
  for (const auto& name : keltest::ListDir(argv[2])) seeds.push_back(keltest::ReadAll(std::string(argv[2]) + "/" + name));
  // An empty folder still yields one empty seed, so the modulo below never divides by zero.
  if (seeds.empty()) seeds.push_back({});
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  // A xorshift generator with a fixed nonzero start, so every run draws the same mutation
  // sequence.
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    // Copies the chosen seed, so mutations never alter the stored seeds.
    keltest::Bytes b = seeds[next() % seeds.size()];
    // Applies one to four mutations per input.
    for (int m = 1 + static_cast<int>(next() % 4); m > 0; --m) {
      switch (next() % 4) {
        case 0:
          if (!b.empty()) b[next() % b.size()] ^= static_cast<std::uint8_t>(1u << (next() % 8));
          break;
        case 1:
          if (!b.empty()) b[next() % b.size()] = static_cast<std::uint8_t>(next());
          break;
        case 2:
          // Truncates to a length from 0 to size-1, so at least one byte is dropped.
          if (!b.empty()) b.resize(next() % b.size());
          break;
        default:
          // Appends 0 to 15 copies of one byte, the only case that can grow an empty input.
          b.resize(b.size() + next() % 16, static_cast<std::uint8_t>(next()));
          break;
      }
    }
    LLVMFuzzerTestOneInput(b.data(), b.size());
    ++runs;
  }
  std::printf("%ld mutated runs over %zu seeds\n", runs, seeds.size());
  return 0;
}
