#include "crypto/CRC32.h"

#include <array>
#include <cstddef>

#include "crypto/CRC32Chain.h"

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

struct alignas(256 * sizeof(crc::Entry)) ChainTable {
  crc::Entry entry[256];
};

std::uint32_t Plain(std::uint32_t h, const std::uint8_t* p, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) h = (h >> 8) ^ kOffsetWord[(h ^ p[k]) & 0xFF];
  return h;
}

}  // namespace

// Built in place on first use: the entries hold their own addresses.
const crc::Entry* crc::ChainEntries() {
  static ChainTable table;
  static const bool built = [] {
    for (std::size_t i = 0; i < 256; ++i) {
      table.entry[i].next = reinterpret_cast<std::uintptr_t>(&table.entry[kImage[i]]);
      table.entry[i].word = kOffsetWord[i];
      table.entry[i].tail = kOffsetWord[i] >> 8;
    }
    return true;
  }();
  (void)built;
  return table.entry;
}

const std::uint32_t* crc::OffsetWords() { return kOffsetWord.data(); }

std::uint32_t UpdateCRC(std::uint32_t start, const void* data, std::int32_t count) {
  if (data == nullptr || count <= 0) return start;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (count < 8) return Plain(start, p, count);

  const crc::Entry* base = crc::ChainEntries();
  crc::Chain c = crc::Begin(start, p, base);
  std::int32_t k = 4;
  for (; k + 4 <= count; k += 4) crc::Step4(c, p + k);
  for (; k < count; ++k) crc::Step1(c, p[k]);
  return crc::End(c);
}

}  // namespace kel
