// IDEA with every 16-bit word of key and block taken least significant
// byte first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypto/Engine.h"

namespace kel {

struct IdeaKeySchedule {
  std::uint16_t z[52];
};

std::uint16_t IdeaMul(std::uint16_t a, std::uint16_t b);
std::uint16_t IdeaMulInv(std::uint16_t x);
void IdeaExpandKey(const std::uint8_t key[16], IdeaKeySchedule& z);
void IdeaInvertKey(const IdeaKeySchedule& z, IdeaKeySchedule& d);
void IdeaBlock(const std::uint8_t src[8], std::uint8_t dst[8], const IdeaKeySchedule& z);

// CBC in place, as DESCbcEncrypt: z expanded for encryption, inverted for
// decryption; the result is the engine that did the work.
Engine IdeaCbcEncrypt(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine);
// IdeaCbcEncrypt that also carries crc through UpdateCRC over the first
// crcBytes plain bytes of data (no more than the blocks hold), taken inside
// the block loop, where the two run at once.
Engine IdeaCbcEncryptCRC(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        std::uint32_t& crc, std::size_t crcBytes, Engine engine);
Engine IdeaCbcDecrypt(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine);
// IdeaCbcDecrypt with the checksum of the first crcBytes plain bytes it
// gives, as DESCbcDecryptCRC.
Engine IdeaCbcDecryptCRC(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                         std::uint32_t& crc, std::size_t crcBytes, Engine engine);

}  // namespace kel
