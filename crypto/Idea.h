// IDEA with every 16-bit word of key and block taken least significant
// byte first.
#pragma once
#include <cstdint>

namespace kel {

struct IdeaKeySchedule {
  std::uint16_t z[52];
};

std::uint16_t IdeaMul(std::uint16_t a, std::uint16_t b);
std::uint16_t IdeaMulInv(std::uint16_t x);
void IdeaExpandKey(const std::uint8_t key[16], IdeaKeySchedule& z);
void IdeaInvertKey(const IdeaKeySchedule& z, IdeaKeySchedule& d);
void IdeaBlock(const std::uint8_t src[8], std::uint8_t dst[8], const IdeaKeySchedule& z);

}  // namespace kel
