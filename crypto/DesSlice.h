// Bitsliced DES: many independent blocks at once, for CBC decryption.
// Internal to the DES CBC routines.
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypto/CRC32Chain.h"
#include "crypto/Des.h"

namespace kel::desslice {

// The round keys as one mask per key bit: all ones where the bit is set.
// 32 bits wide: every engine widens it in one step, and it is small to clear.
struct SliceKey {
  std::uint32_t bit[16][48];
};

void MakeSliceKey(const DESKeySchedule& ks, SliceKey& out);

// CBC decryption over `blocks` blocks with `passes` schedules applied in a
// row (1 for DES, 3 for triple DES), as DESCbcDecrypt. Each engine runs
// only where EngineSupported says so.
void CbcDecryptPortable(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]);
void CbcDecryptSse2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]);
void CbcDecryptAvx2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]);
void CbcDecryptAvx512(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]);

// The same, with the first crcBytes of the plain result handed to the
// rider, which takes them alongside the next batch; the last batch's bytes
// are left in it for the caller to take.
void CbcDecryptPortable(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        crc::Rider& rider, std::size_t crcBytes);
void CbcDecryptSse2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                    crc::Rider& rider, std::size_t crcBytes);
void CbcDecryptAvx2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                    crc::Rider& rider, std::size_t crcBytes);
void CbcDecryptAvx512(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                      crc::Rider& rider, std::size_t crcBytes);

// Whether this build has the engine's code at all (x86 only for SIMD).
bool Compiled(Engine engine);

}  // namespace kel::desslice
