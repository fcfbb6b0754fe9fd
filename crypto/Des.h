// DES (FIPS 46 bit order) in two engines: a bit-array engine that derives
// the round keys for every block (legacy formats) and a table-driven one
// with a prepared schedule.
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypto/Engine.h"

namespace kel {

struct DESKeySchedule {
  std::uint32_t entry[16][2];
};

// Bit-array engine; its arrays hold one bit per byte.
std::uint8_t GetKeyBit(const std::uint8_t* bytes, int n);
void SetKeyBit(std::uint8_t* bytes, int n, std::uint8_t value);
void RotateHalf(std::uint8_t half[28]);
void DESSubkey(int round, std::uint8_t out[48], std::uint8_t c[28], std::uint8_t d[28]);
void DESRoundF(const std::uint8_t r[32], const std::uint8_t k[48], std::uint8_t out[32]);
// mode non-zero encrypts, 0 decrypts.
void DESBlock(const std::uint8_t src[8], std::uint8_t dst[8], const std::uint8_t key[8], std::uint8_t mode);

// Table-driven engine. direction 0 encrypts, any other value decrypts.
void FillBuffer(void* buf, std::uint8_t value, std::int32_t count);
void DESKeyFast(DESKeySchedule& ks, const std::uint8_t key[8], int direction);
void DESBlockFast(const DESKeySchedule& ks, std::uint8_t block[8]);

// The combined substitution-permutation tables SP1..SP8 (sp[0] is SP1).
const std::uint32_t (&DESSPTables())[8][64];

// Triple DES, encrypt-decrypt-encrypt with K1 = key bytes 0..7, K2 = 8..15,
// K3 = 16..23. The three schedules are held in the order they are applied:
// encryption K1 enc, K2 dec, K3 enc; decryption K3 dec, K2 enc, K1 dec.
struct TripleDESSchedule {
  DESKeySchedule pass[3];
};
// direction 0 encrypts, any other value decrypts.
void TripleDESKey(TripleDESSchedule& ks, const std::uint8_t key[24], int direction);
// One block in place, in the direction of the schedule.
void TripleDESBlock(const TripleDESSchedule& ks, std::uint8_t block[8]);

// CBC in place over `blocks` 8-byte blocks with a schedule of the matching
// direction. chain holds the previous cipher block on entry and on return,
// so a file is processed piece by piece. engine is the most the call may
// use; the result is the engine that did the work. Encryption is serial
// (each block needs the one before): AVX2 and AVX-512 take only its
// permutations, a batch of blocks at a time, and give the same bytes as
// Portable, which the others use. Decryption works on many blocks at once
// with the engine's widest registers.
Engine DESCbcEncrypt(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine);
Engine DESCbcDecrypt(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine);
Engine TripleDESCbcEncrypt(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine);
Engine TripleDESCbcDecrypt(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine);
// The encryptions that also carry crc through UpdateCRC over the first
// crcBytes plain bytes of data (no more than the blocks hold), taken inside
// the block loop, where the two run at once.
Engine DESCbcEncryptCRC(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        std::uint32_t& crc, std::size_t crcBytes, Engine engine);
Engine TripleDESCbcEncryptCRC(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                              std::uint32_t& crc, std::size_t crcBytes, Engine engine);
// The decryptions that also carry crc through UpdateCRC over the first
// crcBytes plain bytes they give (no more than the blocks hold): each
// batch's checksum is taken while the next batch is decrypted.
Engine DESCbcDecryptCRC(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        std::uint32_t& crc, std::size_t crcBytes, Engine engine);
Engine TripleDESCbcDecryptCRC(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                              std::uint32_t& crc, std::size_t crcBytes, Engine engine);

}  // namespace kel
