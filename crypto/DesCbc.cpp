// CBC over the DES and triple DES block routines.
#include "crypto/Des.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

template <class Cipher>
void Encrypt(std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Cipher cipher) {
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t* b = data + 8 * i;
    XorBlock(b, chain);
    cipher(b);
    CopyBlock(chain, b);
  }
}

template <class Cipher>
void Decrypt(std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Cipher cipher) {
  std::uint8_t kept[8];
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t* b = data + 8 * i;
    CopyBlock(kept, b);
    cipher(b);
    XorBlock(b, chain);
    CopyBlock(chain, kept);
  }
  ZeroBytes(kept, sizeof kept);
}

}  // namespace

Engine DESCbcEncrypt(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine) {
  Encrypt(data, blocks, chain, [&](std::uint8_t* b) { DESBlockFast(ks, b); });
  return Engine::Portable;
}

Engine DESCbcDecrypt(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine) {
  Decrypt(data, blocks, chain, [&](std::uint8_t* b) { DESBlockFast(ks, b); });
  return Engine::Portable;
}

Engine TripleDESCbcEncrypt(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine) {
  Encrypt(data, blocks, chain, [&](std::uint8_t* b) { TripleDESBlock(ks, b); });
  return Engine::Portable;
}

Engine TripleDESCbcDecrypt(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine) {
  Decrypt(data, blocks, chain, [&](std::uint8_t* b) { TripleDESBlock(ks, b); });
  return Engine::Portable;
}

}  // namespace kel
