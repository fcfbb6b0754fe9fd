// UpdateCRC against the one-look-up-per-byte loop it replaced, kept in
// reference/ as the definition: every start value, length and alignment gives
// its value.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "crypto/CRC32.h"
#include "reference/PlainCRC.h"

namespace kel {
namespace {

// The loop the benchmark also times UpdateCRC against: the definition of
// the program's checksum.
std::uint32_t Reference(std::uint32_t h, const std::uint8_t* p, std::size_t n) { return reference::PlainLoopCRC(h, p, n); }

std::vector<std::uint8_t> Random(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

TEST(UpdateCRC, EqualsTheByteLoopAtEveryAlignmentAndLength) {
  const std::vector<std::uint8_t> data = Random(16 + 300, 77);
  const std::uint32_t starts[] = {0u, 0xFFFFFFFFu, 0x12345678u, 0x000000FFu, 0xFF000000u};
  for (std::uint32_t start : starts) {
    for (std::size_t align = 0; align < 16; ++align) {
      for (std::size_t n = 0; n <= 300; ++n) {
        const std::uint8_t* p = data.data() + align;
        ASSERT_EQ(UpdateCRC(start, p, static_cast<std::int32_t>(n)), Reference(start, p, n))
            << "start " << start << " alignment " << align << " length " << n;
      }
    }
  }
}

// Large runs, chunk sized and not, and data with long runs of one byte
// value, where a slip in the index chain would repeat rather than average out.
TEST(UpdateCRC, EqualsTheByteLoopOnLargeRuns) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"random, one chunk", Random(10240, 1)},
      {"random, odd size", Random(1000003, 2)},
      {"zeros", std::vector<std::uint8_t>(65536 + 5, 0)},
      {"0xFF", std::vector<std::uint8_t>(40000 + 3, 0xFF)},
  };
  for (const auto& c : cases) {
    for (std::uint32_t start : {0u, 0xDEADBEEFu}) {
      const std::size_t n = c.data.size();
      EXPECT_EQ(UpdateCRC(start, c.data.data(), static_cast<std::int32_t>(n)), Reference(start, c.data.data(), n))
          << c.what;
      // In two pieces cut at an awkward place, as a file is checked chunk by chunk.
      const std::size_t cut = n / 3 + 1;
      const std::uint32_t first = UpdateCRC(start, c.data.data(), static_cast<std::int32_t>(cut));
      EXPECT_EQ(UpdateCRC(first, c.data.data() + cut, static_cast<std::int32_t>(n - cut)),
                Reference(start, c.data.data(), n))
          << c.what;
    }
  }
}

}  // namespace
}  // namespace kel
