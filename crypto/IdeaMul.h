// Multiplication modulo 65537 by a subkey, the word 0 standing for 65536,
// in two shorter forms than IdeaMul for the serial CBC routines.
#pragma once
#include <cstdint>

namespace kel {

// Two words whose product is not 0 give a low half != high half, and the
// result is low - high, plus 1 where that borrows (sub and adc). A zero
// word makes the product 0: then the result is 1 - a - k.
inline std::uint16_t IdeaMulNarrow(std::uint16_t a, std::uint16_t k) {
  const std::uint32_t p = std::uint32_t{a} * k;
  if (__builtin_expect(p == 0, 0)) return static_cast<std::uint16_t>(1u - a - k);
  std::uint16_t r;
  const bool borrow = __builtin_sub_overflow(static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(p >> 16), &r);
  return static_cast<std::uint16_t>(r + borrow);
}

// With f = k * (2^32 - 2^16 + 1), the product a * f = p * 2^32 - p * 2^16 + p
// (p = a * k) holds low - high - (low > high) in bits 32..47, one less than
// the result: one multiplication, a shift and an add, for 64-bit machines.
// The subkey 0 (65536 = -1) takes f = 2^48 - 2^32, whose bits 32..47 of
// a * f are -a. a = 0 goes aside.
inline std::uint64_t IdeaWideFactor(std::uint16_t k) {
  return k != 0 ? k * 0xFFFF0001ull : 0xFFFF00000000ull;
}

inline std::uint16_t IdeaMulWide(std::uint16_t a, std::uint64_t f, std::uint16_t k) {
  if (__builtin_expect(a == 0, 0)) return static_cast<std::uint16_t>(1u - k);
  return static_cast<std::uint16_t>(((a * f) >> 32) + 1);
}

}  // namespace kel
