// The checksum's look-up chain, for UpdateCRC and for loops that take the
// checksum of their data between steps of their own (the processor then
// runs both chains at once).
//
// After four bytes the start value is shifted out, and h is the xor of the
// words of the last four indices, each shifted right by 8 bits per byte of
// age. The next index is the next data byte xored with one byte of each of
// those words; only the newest depends on the index just found, so one load
// and one xor per byte make the chain, where the plain loop has a shift, a
// mask and a second xor besides. The value is the plain loop's.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kel {
namespace crc {

// Entry i names the entry of its own first image byte and holds the image
// bytes at offset i. The table is aligned to its own size, so xoring an
// entry's address with a byte moved to the entry stride gives the entry of
// the index xored with that byte, and every look-up is a load from a plain
// address.
struct Entry {
  std::uintptr_t next;
  std::uint8_t bytes[4];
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

// The state after at least four bytes: e0 is the entry of the newest index,
// e3 of the oldest.
struct Chain {
  const Entry *e0, *e1, *e2, *e3;
};

inline const Entry* Next(const Entry* newest, std::uint32_t rest) {
  std::uintptr_t s = static_cast<std::uintptr_t>(rest) << kStrideShift;
  Settle(s);
  return reinterpret_cast<const Entry*>(newest->next ^ s);
}

// Takes the first four bytes at p after the value h.
inline Chain Begin(std::uint32_t h, const std::uint8_t* p, const Entry* base, const std::uint32_t* words) {
  const std::size_t i3 = (h ^ p[0]) & 0xFF;
  h = (h >> 8) ^ words[i3];
  const std::size_t i2 = (h ^ p[1]) & 0xFF;
  h = (h >> 8) ^ words[i2];
  const std::size_t i1 = (h ^ p[2]) & 0xFF;
  h = (h >> 8) ^ words[i1];
  const std::size_t i0 = (h ^ p[3]) & 0xFF;
  return Chain{base + i0, base + i1, base + i2, base + i3};
}

inline void Step4(Chain& c, const std::uint8_t* p) {
  c.e3 = Next(c.e0, p[0] ^ c.e3->bytes[3] ^ c.e2->bytes[2] ^ c.e1->bytes[1]);
  c.e2 = Next(c.e3, p[1] ^ c.e2->bytes[3] ^ c.e1->bytes[2] ^ c.e0->bytes[1]);
  c.e1 = Next(c.e2, p[2] ^ c.e1->bytes[3] ^ c.e0->bytes[2] ^ c.e3->bytes[1]);
  c.e0 = Next(c.e1, p[3] ^ c.e0->bytes[3] ^ c.e3->bytes[2] ^ c.e2->bytes[1]);
}

inline void Step1(Chain& c, std::uint8_t b) {
  const Entry* e = Next(c.e0, b ^ c.e3->bytes[3] ^ c.e2->bytes[2] ^ c.e1->bytes[1]);
  c.e3 = c.e2;
  c.e2 = c.e1;
  c.e1 = c.e0;
  c.e0 = e;
}

inline std::uint32_t End(const Chain& c, const Entry* base, const std::uint32_t* words) {
  return words[c.e0 - base] ^ (words[c.e1 - base] >> 8) ^ (words[c.e2 - base] >> 16) ^ (words[c.e3 - base] >> 24);
}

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
      c_ = Begin(h_, p, base_, words_);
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
    return begun_ ? End(c_, base_, words_) : h_;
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
