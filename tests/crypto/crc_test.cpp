// UpdateCRC against the one-look-up-per-byte loop it replaced, kept here as
// the reference: every start value, length and alignment gives its value.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "crypto/CRC32.h"

namespace kel {
namespace {

// The reflected CRC-32 table as a 1024-byte image, read as words at byte
// offsets: the definition of the program's checksum.
std::array<std::uint32_t, 256> OffsetWords() {
  std::uint8_t image[1024];
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    for (int b = 0; b < 4; ++b) image[4 * n + b] = static_cast<std::uint8_t>(c >> (8 * b));
  }
  std::array<std::uint32_t, 256> w{};
  for (int i = 0; i < 256; ++i)
    w[i] = image[i] | image[i + 1] << 8 | image[i + 2] << 16 | static_cast<std::uint32_t>(image[i + 3]) << 24;
  return w;
}

std::uint32_t Reference(std::uint32_t h, const std::uint8_t* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> t = OffsetWords();
  for (std::size_t k = 0; k < n; ++k) h = (h >> 8) ^ t[(h ^ p[k]) & 0xFF];
  return h;
}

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
