// IDEA CBC decryption in 16-bit lanes: word j of every block of a batch in
// vector j, the blocks independent of each other. One engine
// (IdeaLanesEngine.inc) over SSE2, AVX2 and AVX-512 BW registers, in
// functions compiled for those instruction sets alone.
#include "crypto/IdeaLanes.h"

#if KEL_IDEA_LANES
#include <immintrin.h>

#include <cstring>

#include "crypto/Tools.h"

// The 32-bit build may be entered on a stack aligned to 4 bytes only.
#if defined(__i386__)
#define KEL_REALIGN __attribute__((force_align_arg_pointer))
#else
#define KEL_REALIGN
#endif

namespace kel {
namespace {

// Runs the batches from the first to the last, so that each batch's plain
// bytes go to the rider, which takes them while the next batch is
// decrypted. The cipher blocks each batch is chained to are copied to
// scratch (2 * n blocks) before the batch overwrites them; a short last
// batch goes through scratch as well. batch(in, prev, out, rider) must read
// in and prev before it writes out.
template <std::size_t n, class R, class Batch>
void DecryptForward(std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], std::uint8_t* scratch, R& rider,
                    std::size_t crcBytes, Batch batch) {
  std::uint8_t* in = scratch;
  std::uint8_t* prev = scratch + 8 * n;
  auto feed = [&](const std::uint8_t* plain, std::size_t bytes) {
    const std::size_t sum = crcBytes < bytes ? crcBytes : bytes;
    rider.Feed(plain, sum);
    crcBytes -= sum;
  };
  const std::size_t full = blocks / n, rest = blocks % n;
  for (std::size_t j = 0; j < full; ++j) {
    std::uint8_t* b = data + 8 * j * n;
    CopyBlock(prev, chain);
    std::memcpy(prev + 8, b, 8 * (n - 1));
    CopyBlock(chain, b + 8 * (n - 1));
    batch(b, prev, b, rider);
    feed(b, 8 * n);
  }
  if (rest != 0) {
    std::uint8_t* tail = data + 8 * full * n;
    std::memset(scratch, 0, 16 * n);
    std::memcpy(in, tail, 8 * rest);
    CopyBlock(prev, chain);
    std::memcpy(prev + 8, tail, 8 * (rest - 1));
    CopyBlock(chain, tail + 8 * (rest - 1));
    batch(in, prev, in, rider);
    std::memcpy(tail, in, 8 * rest);
    feed(tail, 8 * rest);
  }
  ZeroBytes(scratch, static_cast<std::int32_t>(16 * n));
}

namespace sse2 {
using V = __m128i;
using M = __m128i;
constexpr std::size_t kLanes = 8;
#define KEL_LANES_INLINE inline __attribute__((always_inline, target("sse2")))
#define KEL_LANES_FN __attribute__((target("sse2")))
KEL_LANES_INLINE V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
KEL_LANES_INLINE void Store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
KEL_LANES_INLINE V Splat(std::uint16_t w) { return _mm_set1_epi16(static_cast<short>(w)); }
KEL_LANES_INLINE V Add(V a, V b) { return _mm_add_epi16(a, b); }
KEL_LANES_INLINE V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
KEL_LANES_INLINE V Xor(V a, V b) { return _mm_xor_si128(a, b); }
KEL_LANES_INLINE V MulLo(V a, V b) { return _mm_mullo_epi16(a, b); }
KEL_LANES_INLINE V MulHi(V a, V b) { return _mm_mulhi_epu16(a, b); }
KEL_LANES_INLINE M AtMost(V a, V b) { return _mm_cmpeq_epi16(_mm_subs_epu16(a, b), _mm_setzero_si128()); }
KEL_LANES_INLINE M IsZero(V a) { return _mm_cmpeq_epi16(a, _mm_setzero_si128()); }
KEL_LANES_INLINE V AddOneWhere(M m, V a) { return _mm_sub_epi16(a, m); }
KEL_LANES_INLINE V SubWhere(M m, V a, V b) { return _mm_sub_epi16(a, _mm_and_si128(m, b)); }
KEL_LANES_INLINE V Lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
KEL_LANES_INLINE V Hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
KEL_LANES_INLINE V Lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
KEL_LANES_INLINE V Hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
KEL_LANES_INLINE V Lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
KEL_LANES_INLINE V Hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
#include "crypto/IdeaLanesEngine.inc"
#undef KEL_LANES_INLINE
#undef KEL_LANES_FN
}  // namespace sse2

namespace avx2 {
using V = __m256i;
using M = __m256i;
constexpr std::size_t kLanes = 16;
#define KEL_LANES_INLINE inline __attribute__((always_inline, target("avx2")))
#define KEL_LANES_FN __attribute__((target("avx2")))
KEL_LANES_INLINE V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
KEL_LANES_INLINE void Store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
KEL_LANES_INLINE V Splat(std::uint16_t w) { return _mm256_set1_epi16(static_cast<short>(w)); }
KEL_LANES_INLINE V Add(V a, V b) { return _mm256_add_epi16(a, b); }
KEL_LANES_INLINE V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
KEL_LANES_INLINE V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
KEL_LANES_INLINE V MulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
KEL_LANES_INLINE V MulHi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
KEL_LANES_INLINE M AtMost(V a, V b) { return _mm256_cmpeq_epi16(_mm256_subs_epu16(a, b), _mm256_setzero_si256()); }
KEL_LANES_INLINE M IsZero(V a) { return _mm256_cmpeq_epi16(a, _mm256_setzero_si256()); }
KEL_LANES_INLINE V AddOneWhere(M m, V a) { return _mm256_sub_epi16(a, m); }
KEL_LANES_INLINE V SubWhere(M m, V a, V b) { return _mm256_sub_epi16(a, _mm256_and_si256(m, b)); }
KEL_LANES_INLINE V Lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
KEL_LANES_INLINE V Hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
KEL_LANES_INLINE V Lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
KEL_LANES_INLINE V Hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
KEL_LANES_INLINE V Lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
KEL_LANES_INLINE V Hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
#include "crypto/IdeaLanesEngine.inc"
#undef KEL_LANES_INLINE
#undef KEL_LANES_FN
}  // namespace avx2

// AVX-512 BW compares into mask registers and subtracts under a mask.
namespace avx512 {
using V = __m512i;
using M = __mmask32;
constexpr std::size_t kLanes = 32;
#define KEL_LANES_INLINE inline __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
#define KEL_LANES_FN __attribute__((target("avx512f,avx512bw,avx512vl")))
// The unmasked forms of the dword and qword unpacks start from an undefined
// register, which GCC 12 warns about; all-ones masks are the same
// instruction.
constexpr __mmask8 kAll8 = 0xFF;
constexpr __mmask16 kAll16 = 0xFFFF;
KEL_LANES_INLINE V Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
KEL_LANES_INLINE void Store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
KEL_LANES_INLINE V Splat(std::uint16_t w) { return _mm512_set1_epi16(static_cast<short>(w)); }
KEL_LANES_INLINE V Add(V a, V b) { return _mm512_add_epi16(a, b); }
KEL_LANES_INLINE V Sub(V a, V b) { return _mm512_sub_epi16(a, b); }
KEL_LANES_INLINE V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
KEL_LANES_INLINE V MulLo(V a, V b) { return _mm512_mullo_epi16(a, b); }
KEL_LANES_INLINE V MulHi(V a, V b) { return _mm512_mulhi_epu16(a, b); }
KEL_LANES_INLINE M AtMost(V a, V b) { return _mm512_cmple_epu16_mask(a, b); }
KEL_LANES_INLINE M IsZero(V a) { return _mm512_testn_epi16_mask(a, a); }
KEL_LANES_INLINE V AddOneWhere(M m, V a) { return _mm512_mask_sub_epi16(a, m, a, _mm512_set1_epi16(-1)); }
KEL_LANES_INLINE V SubWhere(M m, V a, V b) { return _mm512_mask_sub_epi16(a, m, a, b); }
KEL_LANES_INLINE V Lo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
KEL_LANES_INLINE V Hi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
KEL_LANES_INLINE V Lo32(V a, V b) { return _mm512_maskz_unpacklo_epi32(kAll16, a, b); }
KEL_LANES_INLINE V Hi32(V a, V b) { return _mm512_maskz_unpackhi_epi32(kAll16, a, b); }
KEL_LANES_INLINE V Lo64(V a, V b) { return _mm512_maskz_unpacklo_epi64(kAll8, a, b); }
KEL_LANES_INLINE V Hi64(V a, V b) { return _mm512_maskz_unpackhi_epi64(kAll8, a, b); }
#include "crypto/IdeaLanesEngine.inc"
#undef KEL_LANES_INLINE
#undef KEL_LANES_FN
}  // namespace avx512

}  // namespace

#define KEL_LANES_ENTRY(Name, engine)                                                                           \
  void Name(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]) {         \
    crc::NoRider none;                                                                                          \
    engine::Decrypt(z, data, blocks, chain, none, 0);                                                          \
  }                                                                                                             \
  void Name(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],           \
            crc::Rider& rider, std::size_t crcBytes) {                                                          \
    engine::Decrypt(z, data, blocks, chain, rider, crcBytes);                                                  \
  }
KEL_LANES_ENTRY(IdeaCbcDecryptSse2, sse2)
KEL_LANES_ENTRY(IdeaCbcDecryptAvx2, avx2)
KEL_LANES_ENTRY(IdeaCbcDecryptAvx512, avx512)
#undef KEL_LANES_ENTRY

}  // namespace kel
#endif
