// The checksum's look-up chain, for UpdateCRC and for loops that take the
// checksum of their data between steps of their own (the processor then
// runs both chains at once).
//
// The plain loop is h = (h >> 8) ^ W[(h ^ b) & 0xFF]. Split h after a step
// into the entry of the index just found and g = h >> 8 before that
// entry's word was xored in: the next index is the low byte of that word
// xored with (g ^ b) & 0xFF, and g moves on by the word's upper three
// bytes. Only the index waits for the look-up before it; g, and through it
// every later byte's share, comes from the entry a step older. So one load
// and one xor make the chain, where the plain loop has a shift, a mask and
// a second xor besides, and each step reads two words of the table and
// nothing else. The value is the plain loop's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kel {
namespace crc {

// Entry i names the entry of its word's low byte and holds the word and its
// upper three bytes. The table is aligned to its own size, so xoring an
// entry's address with a byte moved to the entry stride gives the entry of
// the index xored with that byte, and every look-up is a load from a plain
// address.
struct alignas(16) Entry {
  std::uintptr_t next;
  std::uint32_t word;  // the table's word at offset i
  std::uint32_t tail;  // word >> 8
};

constexpr int StrideShift() {
  int s = 0;
  while ((std::size_t{1} << s) < sizeof(Entry)) ++s;
  return s;
}
constexpr int kStrideShift = StrideShift();
static_assert((std::size_t{1} << kStrideShift) == sizeof(Entry), "entries are a power of two apart");

// The 256 entries, and the table's word at each byte offset.
const Entry* ChainEntries();
const std::uint32_t* OffsetWords();

// Keeps the compiler from folding the newest look-up into the xor of the
// older ones, which would lengthen the chain from one index to the next.
template <typename T>
inline void Settle(T& x) {
#if defined(__GNUC__)
  __asm__("" : "+r"(x));
#else
  (void)x;
#endif
}

// The state after at least one byte: the entry of the newest index, and g
// with the bytes still to be taken xored in above its place, one to a byte
// from the lowest up.
struct Chain {
  const Entry* e;
  std::uint32_t g;
};

// Takes the byte in g's low byte: one look-up and one xor to the next
// entry; g moves down a byte, its next byte coming in.
inline void Step(Chain& c) {
  std::uintptr_t s = static_cast<std::uintptr_t>(c.g & 0xFF) << kStrideShift;
  Settle(s);
  const Entry* e = c.e;
  c.e = reinterpret_cast<const Entry*>(e->next ^ s);
  c.g = (c.g >> 8) ^ e->tail;
}

inline void Step1(Chain& c, std::uint8_t b) {
  c.g ^= b;
  Step(c);
}

inline void Step4(Chain& c, const std::uint8_t* p) {
  std::uint32_t four;
  std::memcpy(&four, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  four = __builtin_bswap32(four);
#endif
  c.g ^= four;
  for (int k = 0; k < 4; ++k) Step(c);
}

// Takes the first four bytes at p after the value h.
inline Chain Begin(std::uint32_t h, const std::uint8_t* p, const Entry* base) {
  Chain c{base + ((h ^ p[0]) & 0xFF), h >> 8};
  for (int k = 1; k < 4; ++k) Step1(c, p[k]);
  return c;
}

inline std::uint32_t End(const Chain& c) { return c.g ^ c.e->word; }

// The checksum taken a few bytes at a time between the steps of other work
// (a cipher's batch of blocks): the processor runs both at once. Bytes are
// handed over in order with Feed and taken by Take; Value gives what
// UpdateCRC would of all of them.
class Rider {
 public:
  explicit Rider(std::uint32_t h) : h_(h) {}

  // The next n bytes, which stay in place until taken. What an earlier
  // Feed left is taken first.
  void Feed(const std::uint8_t* p, std::size_t n) {
    Finish();
    if (n == 0) return;
    if (!begun_) {
      if (n < 4) {
        for (std::size_t k = 0; k < n; ++k) h_ = (h_ >> 8) ^ words_[(h_ ^ p[k]) & 0xFF];
        return;
      }
      c_ = Begin(h_, p, base_);
      begun_ = true;
      p += 4;
      n -= 4;
    }
    p_ = p;
    end_ = p + n;
  }

  // Up to `steps` times four bytes.
  void Take(int steps) {
    for (int i = 0; i < steps && end_ - p_ >= 4; ++i) {
      Step4(c_, p_);
      p_ += 4;
    }
  }

  void Finish() {
    for (; p_ < end_; ++p_) Step1(c_, *p_);
  }

  std::uint32_t Value() {
    Finish();
    return begun_ ? End(c_) : h_;
  }

 private:
  const Entry* base_ = ChainEntries();
  const std::uint32_t* words_ = OffsetWords();
  std::uint32_t h_;
  bool begun_ = false;
  Chain c_{};
  const std::uint8_t* p_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

// The rider of work that takes no checksum.
struct NoRider {
  void Feed(const std::uint8_t*, std::size_t) {}
  void Take(int) {}
};

}  // namespace crc
}  // namespace kel
