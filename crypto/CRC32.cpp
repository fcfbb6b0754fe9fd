#include "crypto/CRC32.h"

#include <array>

namespace kel {
namespace {

// The standard reflected CRC-32 table (polynomial 0xEDB88320) laid out as
// the 1024-byte image the checksum was first computed from: each entry
// least significant byte first.
constexpr std::array<std::uint8_t, 1024> MakeTableImage() {
  std::array<std::uint8_t, 1024> image{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    for (int b = 0; b < 4; ++b) image[4 * n + b] = static_cast<std::uint8_t>(c >> (8 * b));
  }
  return image;
}

constexpr std::array<std::uint8_t, 1024> kImage = MakeTableImage();

// The look-up reads the image at BYTE offset i, so most words straddle two
// entries. Reading them once here keeps the loop at one look-up per byte.
constexpr std::array<std::uint32_t, 256> MakeOffsetWords() {
  std::array<std::uint32_t, 256> w{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    w[i] = std::uint32_t{kImage[i]} | std::uint32_t{kImage[i + 1]} << 8 |
           std::uint32_t{kImage[i + 2]} << 16 | std::uint32_t{kImage[i + 3]} << 24;
  }
  return w;
}

constexpr std::array<std::uint32_t, 256> kOffsetWord = MakeOffsetWords();

}  // namespace

std::uint32_t UpdateCRC(std::uint32_t start, const void* data, std::int32_t count) {
  if (data == nullptr || count <= 0) return start;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t h = start;
  for (std::int32_t k = 0; k < count; ++k) {
    h = (h >> 8) ^ kOffsetWord[(h ^ p[k]) & 0xFF];
  }
  return h;
}

}  // namespace kel
