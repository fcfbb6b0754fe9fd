/*
 * Builds a 256-word look-up table once, at static initialisation, and folds bytes into a running
 * value `h` one look-up at a time. The caller supplies `h` and carries it between calls.
 */
#include "reference/PlainCRC.h"

#include <array>

namespace kel::reference {
namespace {

// The reflected CRC-32 table as its 1024-byte image, read as words at byte
// offsets.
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

const std::array<std::uint32_t, 256> kWords = OffsetWords();

}  // namespace

std::uint32_t PlainLoopCRC(std::uint32_t h, const std::uint8_t* data, std::size_t count) {
  // Each byte is XORed into the low 8 bits of `h` to pick a table word, which is XORed into `h`
  // shifted right by 8. A count of 0 returns `h` unchanged.
  for (std::size_t k = 0; k < count; ++k) h = (h >> 8) ^ kWords[(h ^ data[k]) & 0xFF];
  return h;
}

}  // namespace kel::reference
