/*
 * Byte routines for password masking and key spreading. Each loop runs count (or n) times, so a
 * count of zero or below touches nothing. The block routines always work on exactly eight bytes.
 */
#include "crypto/Tools.h"

namespace kel {

void MaskPassword(void* buf, std::int32_t count) {
  auto* p = static_cast<std::uint8_t*>(buf);
  for (std::int32_t i = 0; i < count; ++i) p[i] ^= PasswordMask;
}

// Cutting a to n means only the first n password bytes reach the key. With n = 8 and a = 3, the
// key takes source bytes 0,1,2,0,1,2,0,1 before the position xor.
void SpreadKey(std::uint8_t* key, const std::uint8_t* source, std::int32_t n, std::int32_t a) {
  if (a > n) a = n;
  for (std::int32_t j = 0; j < n; ++j) {
    // No caller passes an empty password; should one ever come, the
    // password contributes nothing rather than dividing by zero.
    key[j] = a > 0 ? source[j % a] : 0;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    // The cast keeps 4*i + SpreadAddend mod 256: i = 0 gives 0x3D, and i = 63 gives 313 - 256 =
    // 57.
    key[i] ^= static_cast<std::uint8_t>(4 * i + SpreadAddend);
  }
}

void ClearBlock(std::uint8_t* block) { FillBytes(block, 0, 8); }

void CopyBlock(std::uint8_t* target, const std::uint8_t* source) { CopyBytes(target, source, 8); }

void XorBlock(std::uint8_t* target, const std::uint8_t* source) {
  for (int i = 0; i < 8; ++i) target[i] ^= source[i];
}

void CopyBytes(void* target, const void* source, std::int32_t count) {
  auto* t = static_cast<std::uint8_t*>(target);
  const auto* s = static_cast<const std::uint8_t*>(source);
  for (std::int32_t i = 0; i < count; ++i) t[i] = s[i];
}

void FillBytes(void* target, std::uint8_t value, std::int32_t count) {
  auto* t = static_cast<std::uint8_t*>(target);
  for (std::int32_t i = 0; i < count; ++i) t[i] = value;
}

void ZeroBytes(void* target, std::int32_t count) {
  volatile std::uint8_t* t = static_cast<volatile std::uint8_t*>(target);
  for (std::int32_t i = 0; i < count; ++i) t[i] = 0;
}

}  // namespace kel
