// IDEA CBC decryption over many blocks at once, one 16-bit lane per block.
// Each routine runs only where EngineSupported says its engine runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypto/CRC32Chain.h"
#include "crypto/Idea.h"

#if defined(__i386__) || defined(__x86_64__)
#define KEL_IDEA_LANES 1
#else
#define KEL_IDEA_LANES 0
#endif

namespace kel {

#if KEL_IDEA_LANES
// 8 blocks a batch in SSE2, 16 in AVX2, 32 in AVX-512 BW; any count.
void IdeaCbcDecryptSse2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]);
void IdeaCbcDecryptAvx2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]);
void IdeaCbcDecryptAvx512(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]);
// The same, with the first crcBytes of the plain result handed to the
// rider, which takes each batch's alongside the next; the last batch's
// bytes are left in it for the caller.
void IdeaCbcDecryptSse2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        crc::Rider& rider, std::size_t crcBytes);
void IdeaCbcDecryptAvx2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        crc::Rider& rider, std::size_t crcBytes);
void IdeaCbcDecryptAvx512(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                          crc::Rider& rider, std::size_t crcBytes);
#endif

}  // namespace kel
