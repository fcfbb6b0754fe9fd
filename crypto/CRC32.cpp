#include "crypto/CRC32.h"

#include <array>
#include <cstddef>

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

// The chain of indices runs through pointers: each entry names the entry of
// its own first image byte, and holds the image bytes at its offset. The
// table is aligned to its own size, so xoring an entry's address with a
// byte moved to the entry stride gives the entry of the index xored with
// that byte, and every look-up is a load from a plain address.
struct Entry {
  std::uintptr_t next;
  std::uint8_t bytes[4];  // kImage[i .. i + 3]
};

constexpr int StrideShift() {
  int s = 0;
  while ((std::size_t{1} << s) < sizeof(Entry)) ++s;
  return s;
}
constexpr int kStrideShift = StrideShift();
static_assert((std::size_t{1} << kStrideShift) == sizeof(Entry), "entries are a power of two apart");

struct alignas(256 * sizeof(Entry)) ChainTable {
  Entry entry[256];
};

// Built in place on first use: the entries hold their own addresses.
const ChainTable& Chain() {
  static ChainTable table;
  static const bool built = [] {
    for (std::size_t i = 0; i < 256; ++i) {
      table.entry[i].next = reinterpret_cast<std::uintptr_t>(&table.entry[kImage[i]]);
      for (std::size_t j = 0; j < 4; ++j) table.entry[i].bytes[j] = kImage[i + j];
    }
    return true;
  }();
  (void)built;
  return table;
}

// Keeps the compiler from folding the newest look-up into the xor of the
// older ones, which would lengthen the chain from one index to the next.
#if defined(__GNUC__)
#define KEL_CRC_SETTLE(x) __asm__("" : "+r"(x))
#else
#define KEL_CRC_SETTLE(x) ((void)0)
#endif

std::uint32_t Plain(std::uint32_t h, const std::uint8_t* p, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) h = (h >> 8) ^ kOffsetWord[(h ^ p[k]) & 0xFF];
  return h;
}

const Entry* Next(const Entry* newest, std::uint32_t rest) {
  std::uintptr_t s = static_cast<std::uintptr_t>(rest) << kStrideShift;
  KEL_CRC_SETTLE(s);
  return reinterpret_cast<const Entry*>(newest->next ^ s);
}

}  // namespace

// After four bytes the start value is shifted out, and h is the xor of the
// words of the last four indices, each shifted right by 8 bits per byte of
// age. The next index is the next data byte xored with one byte of each of
// those words; only the newest depends on the index just found, so one load
// and one xor per byte make the chain, where the plain loop has a shift, a
// mask and a second xor besides. The value is the plain loop's.
std::uint32_t UpdateCRC(std::uint32_t start, const void* data, std::int32_t count) {
  if (data == nullptr || count <= 0) return start;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (count < 8) return Plain(start, p, count);

  const Entry* base = Chain().entry;
  std::uint32_t h = start;
  // e0 is the entry of the newest index, e3 of the oldest.
  const std::size_t i3 = (h ^ p[0]) & 0xFF;
  h = (h >> 8) ^ kOffsetWord[i3];
  const std::size_t i2 = (h ^ p[1]) & 0xFF;
  h = (h >> 8) ^ kOffsetWord[i2];
  const std::size_t i1 = (h ^ p[2]) & 0xFF;
  h = (h >> 8) ^ kOffsetWord[i1];
  const std::size_t i0 = (h ^ p[3]) & 0xFF;
  const Entry *e3 = base + i3, *e2 = base + i2, *e1 = base + i1, *e0 = base + i0;

  std::int32_t k = 4;
  for (; k + 4 <= count; k += 4) {
    e3 = Next(e0, p[k] ^ e3->bytes[3] ^ e2->bytes[2] ^ e1->bytes[1]);
    e2 = Next(e3, p[k + 1] ^ e2->bytes[3] ^ e1->bytes[2] ^ e0->bytes[1]);
    e1 = Next(e2, p[k + 2] ^ e1->bytes[3] ^ e0->bytes[2] ^ e3->bytes[1]);
    e0 = Next(e1, p[k + 3] ^ e0->bytes[3] ^ e3->bytes[2] ^ e2->bytes[1]);
  }
  for (; k < count; ++k) {
    const Entry* e = Next(e0, p[k] ^ e3->bytes[3] ^ e2->bytes[2] ^ e1->bytes[1]);
    e3 = e2;
    e2 = e1;
    e1 = e0;
    e0 = e;
  }
  return kOffsetWord[e0 - base] ^ (kOffsetWord[e1 - base] >> 8) ^ (kOffsetWord[e2 - base] >> 16) ^
         (kOffsetWord[e3 - base] >> 24);
}

}  // namespace kel
