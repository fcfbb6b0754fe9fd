// Password masking, key making and the byte and block routines shared by
// the ciphers, the ".cry" files and the password database.
#pragma once
#include <cstdint>

namespace kel {

// Stored ".cry" files and password databases depend on these two values:
// keys of the IDEA, DES and triple DES methods are made from masked bytes.
// Changing either makes every existing file unreadable.
constexpr std::uint8_t PasswordMask = 0xA7;
constexpr std::uint8_t SpreadAddend = 0x3D;

// xors the first count bytes with PasswordMask; its own inverse.
void MaskPassword(void* buf, std::int32_t count);

// key := masked password, cut to n bytes and repeated, xored with the
// position values (4*i + SpreadAddend) mod 256. a >= 1.
void SpreadKey(std::uint8_t* key, const std::uint8_t* source, std::int32_t n, std::int32_t a);

void ClearBlock(std::uint8_t* block);
void CopyBlock(std::uint8_t* target, const std::uint8_t* source);
void XorBlock(std::uint8_t* target, const std::uint8_t* source);
void CopyBytes(void* target, const void* source, std::int32_t count);
void FillBytes(void* target, std::uint8_t value, std::int32_t count);
// Zeroes through a volatile pointer so the compiler cannot drop it.
void ZeroBytes(void* target, std::int32_t count);

}  // namespace kel
