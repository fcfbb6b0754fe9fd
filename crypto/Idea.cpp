/*
 * Implements the IDEA primitives, with words stored low byte first. IdeaExpandKey turns the
 * 16-byte key into 52 subkeys: six for each of eight rounds, then four for the output step.
 * IdeaInvertKey builds from those the schedule that makes IdeaBlock decrypt. IdeaBlock runs one
 * 8-byte block through a schedule, using IdeaMul and 16-bit addition.
 */
#include "crypto/Idea.h"

namespace kel {
namespace {

// Every word of key and block is stored least significant byte first.
std::uint16_t LoadWord(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void StoreWord(std::uint8_t* p, std::uint16_t w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
}

std::uint16_t Neg(std::uint16_t x) { return static_cast<std::uint16_t>(0u - x); }

std::uint16_t Add(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a + b); }

}  // namespace

// Multiplication modulo 65537, the word 0 standing for 65536.
std::uint16_t IdeaMul(std::uint16_t a, std::uint16_t b) {
  // 0 stands for 65536, which is -1 modulo 65537, so the product is -b; e.g. b = 1 gives 65536,
  // stored as 0.
  if (a == 0) return static_cast<std::uint16_t>(1u - b);
  if (b == 0) return static_cast<std::uint16_t>(1u - a);
  const std::uint32_t p = std::uint32_t{a} * b;
  // Since 65536 is -1 modulo 65537, high*65536 + low reduces to low - high; e.g. 256*256 gives low
  // 0, high 1, r = -1, plus 65537 is 65536, word 0.
  std::int32_t r = static_cast<std::int32_t>(p & 0xFFFF) - static_cast<std::int32_t>(p >> 16);
  if (r <= 0) r += 65537;
  return static_cast<std::uint16_t>(r);
}

std::uint16_t IdeaMulInv(std::uint16_t x) {
  if (x <= 1) return x;
  // Extended Euclid keeping only x's coefficient, 0 and 1 being their own inverses; e.g. x = 2
  // ends at d = -32768, made 32769, and 2*32769 = 65538 = 1.
  std::int32_t u = 65537, v = x, c = 0, d = 1;
  for (;;) {
    const std::int32_t q = u / v, r = u % v;
    if (r == 0) break;
    u = v;
    v = r;
    const std::int32_t next = c - q * d;
    c = d;
    d = next;
  }
  if (d < 0) d += 65537;
  return static_cast<std::uint16_t>(d);
}

void IdeaExpandKey(const std::uint8_t key[16], IdeaKeySchedule& z) {
  for (int i = 0; i < 8; ++i) z.z[i] = LoadWord(key + 2 * i);
  // Each group of eight is the 128-bit key rotated left by 25 more bits.
  for (int i = 8; i < 52; ++i) {
    int a = i - 7, b = i - 6;
    if (i % 8 == 6) b = i - 14;
    if (i % 8 == 7) {
      a = i - 15;
      b = i - 14;
    }
    z.z[i] = static_cast<std::uint16_t>(z.z[a] << 9 | z.z[b] >> 7);
  }
}

void IdeaInvertKey(const IdeaKeySchedule& z, IdeaKeySchedule& d) {
  // Built apart so that z and d may be the same schedule.
  std::uint16_t work[52];
  const std::uint16_t* k = z.z;

  work[0] = IdeaMulInv(k[48]);
  work[1] = Neg(k[49]);
  work[2] = Neg(k[50]);
  work[3] = IdeaMulInv(k[51]);
  for (int r = 2; r <= 8; ++r) {
    // Decryption round r takes encryption round 9 - r's first four keys inverted or negated, with
    // the two additive ones swapped; only the first and last groups keep them unswapped.
    const int s = 6 * (9 - r), o = 6 * (r - 1);
    work[o] = IdeaMulInv(k[s]);
    work[o + 1] = Neg(k[s + 2]);
    work[o + 2] = Neg(k[s + 1]);
    work[o + 3] = IdeaMulInv(k[s + 3]);
  }
  for (int r = 1; r <= 8; ++r) {
    const int o = 6 * (r - 1), s = 6 * (8 - r);
    work[o + 4] = k[s + 4];
    work[o + 5] = k[s + 5];
  }
  work[48] = IdeaMulInv(k[0]);
  work[49] = Neg(k[1]);
  work[50] = Neg(k[2]);
  work[51] = IdeaMulInv(k[3]);

  // Stored through volatile so that the stores clearing the copy are not dropped as dead.
  volatile std::uint16_t* w = work;
  for (int i = 0; i < 52; ++i) {
    d.z[i] = w[i];
    w[i] = 0;
  }
}

void IdeaBlock(const std::uint8_t src[8], std::uint8_t dst[8], const IdeaKeySchedule& z) {
  std::uint16_t x1 = LoadWord(src), x2 = LoadWord(src + 2);
  std::uint16_t x3 = LoadWord(src + 4), x4 = LoadWord(src + 6);
  const std::uint16_t* k = z.z;

  // Each round takes six subkeys, so after the loop k points at z[48], the output step's four.
  for (int round = 0; round < 8; ++round, k += 6) {
    x1 = IdeaMul(x1, k[0]);
    x2 = Add(x2, k[1]);
    x3 = Add(x3, k[2]);
    x4 = IdeaMul(x4, k[3]);
    std::uint16_t t2 = IdeaMul(x1 ^ x3, k[4]);
    const std::uint16_t t1 = IdeaMul(Add(t2, x2 ^ x4), k[5]);
    t2 = Add(t1, t2);
    x1 ^= t1;
    x4 ^= t2;
    const std::uint16_t old2 = x2;
    x2 = x3 ^ t1;
    x3 = old2 ^ t2;
  }

  // The output transformation undoes the last cross-over.
  StoreWord(dst, IdeaMul(x1, k[0]));
  StoreWord(dst + 2, Add(x3, k[1]));
  StoreWord(dst + 4, Add(x2, k[2]));
  StoreWord(dst + 6, IdeaMul(x4, k[3]));
}

}  // namespace kel
