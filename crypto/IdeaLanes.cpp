// IDEA CBC decryption in 16-bit lanes: word j of every block of a batch in
// vector j, the blocks independent of each other. Multiplication modulo
// 65537 from the low and high halves of the 32-bit products.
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

// ---- SSE2: 8 blocks ----

__attribute__((target("sse2"), always_inline)) inline __m128i Mul128(__m128i a, __m128i k, std::uint16_t key) {
  // The subkey 0 stands for 65536 = -1: the product is 1 - a.
  if (key == 0) return _mm_sub_epi16(_mm_set1_epi16(1), a);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_mullo_epi16(a, k), hi = _mm_mulhi_epu16(a, k);
  // lo - hi, plus 1 where it borrows; lo == hi only where a is 0 (65536),
  // which then gives 1 and takes the subkey off.
  const __m128i le = _mm_cmpeq_epi16(_mm_subs_epu16(lo, hi), zero);
  const __m128i r = _mm_sub_epi16(_mm_sub_epi16(lo, hi), le);
  return _mm_sub_epi16(r, _mm_and_si128(_mm_cmpeq_epi16(a, zero), k));
}

template <class R>
__attribute__((target("sse2"))) void Batch8(const __m128i* kv, const std::uint16_t* ks, const std::uint8_t* in,
                                            const std::uint8_t* prev, std::uint8_t* out, R& outer) {
  // The rider's own copy stays in registers; four of its bytes a step, a
  // batch's bytes over the eight rounds.
  R rider = outer;
  constexpr int per = 8 / 4;
  const auto* src = reinterpret_cast<const __m128i*>(in);
  const auto* before = reinterpret_cast<const __m128i*>(prev);
  __m128i v0 = _mm_loadu_si128(src), v1 = _mm_loadu_si128(src + 1);
  __m128i v2 = _mm_loadu_si128(src + 2), v3 = _mm_loadu_si128(src + 3);
  const __m128i p0 = _mm_loadu_si128(before), p1 = _mm_loadu_si128(before + 1);
  const __m128i p2 = _mm_loadu_si128(before + 2), p3 = _mm_loadu_si128(before + 3);

  __m128i a = _mm_unpacklo_epi16(v0, v1), b = _mm_unpackhi_epi16(v0, v1);
  __m128i c = _mm_unpacklo_epi16(v2, v3), d = _mm_unpackhi_epi16(v2, v3);
  __m128i e = _mm_unpacklo_epi16(a, b), f = _mm_unpackhi_epi16(a, b);
  __m128i g = _mm_unpacklo_epi16(c, d), h = _mm_unpackhi_epi16(c, d);
  __m128i x1 = _mm_unpacklo_epi64(e, g), x2 = _mm_unpackhi_epi64(e, g);
  __m128i x3 = _mm_unpacklo_epi64(f, h), x4 = _mm_unpackhi_epi64(f, h);

  for (int round = 0; round < 8; ++round, kv += 6, ks += 6) {
    x1 = Mul128(x1, kv[0], ks[0]);
    x2 = _mm_add_epi16(x2, kv[1]);
    x3 = _mm_add_epi16(x3, kv[2]);
    x4 = Mul128(x4, kv[3], ks[3]);
    __m128i t2 = Mul128(_mm_xor_si128(x1, x3), kv[4], ks[4]);
    const __m128i t1 = Mul128(_mm_add_epi16(t2, _mm_xor_si128(x2, x4)), kv[5], ks[5]);
    t2 = _mm_add_epi16(t1, t2);
    x1 = _mm_xor_si128(x1, t1);
    x4 = _mm_xor_si128(x4, t2);
    const __m128i n2 = _mm_xor_si128(x3, t1);
    x3 = _mm_xor_si128(x2, t2);
    x2 = n2;
    rider.Take(per);
  }
  const __m128i y1 = Mul128(x1, kv[0], ks[0]), y2 = _mm_add_epi16(x3, kv[1]);
  const __m128i y3 = _mm_add_epi16(x2, kv[2]), y4 = Mul128(x4, kv[3], ks[3]);

  a = _mm_unpacklo_epi16(y1, y2);
  b = _mm_unpackhi_epi16(y1, y2);
  c = _mm_unpacklo_epi16(y3, y4);
  d = _mm_unpackhi_epi16(y3, y4);
  v0 = _mm_xor_si128(_mm_unpacklo_epi32(a, c), p0);
  v1 = _mm_xor_si128(_mm_unpackhi_epi32(a, c), p1);
  v2 = _mm_xor_si128(_mm_unpacklo_epi32(b, d), p2);
  v3 = _mm_xor_si128(_mm_unpackhi_epi32(b, d), p3);
  auto* dst = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(dst, v0);
  _mm_storeu_si128(dst + 1, v1);
  _mm_storeu_si128(dst + 2, v2);
  _mm_storeu_si128(dst + 3, v3);
  outer = rider;
}

// ---- AVX2: 16 blocks; the same steps in each 128-bit half ----

__attribute__((target("avx2"), always_inline)) inline __m256i Mul256(__m256i a, __m256i k, std::uint16_t key) {
  if (key == 0) return _mm256_sub_epi16(_mm256_set1_epi16(1), a);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_mullo_epi16(a, k), hi = _mm256_mulhi_epu16(a, k);
  const __m256i le = _mm256_cmpeq_epi16(_mm256_subs_epu16(lo, hi), zero);
  const __m256i r = _mm256_sub_epi16(_mm256_sub_epi16(lo, hi), le);
  return _mm256_sub_epi16(r, _mm256_and_si256(_mm256_cmpeq_epi16(a, zero), k));
}

template <class R>
__attribute__((target("avx2"))) void Batch16(const __m256i* kv, const std::uint16_t* ks, const std::uint8_t* in,
                                             const std::uint8_t* prev, std::uint8_t* out, R& outer) {
  // The rider's own copy stays in registers; four of its bytes a step, a
  // batch's bytes over the eight rounds.
  R rider = outer;
  constexpr int per = 16 / 4;
  const auto* src = reinterpret_cast<const __m256i*>(in);
  const auto* before = reinterpret_cast<const __m256i*>(prev);
  __m256i v0 = _mm256_loadu_si256(src), v1 = _mm256_loadu_si256(src + 1);
  __m256i v2 = _mm256_loadu_si256(src + 2), v3 = _mm256_loadu_si256(src + 3);
  const __m256i p0 = _mm256_loadu_si256(before), p1 = _mm256_loadu_si256(before + 1);
  const __m256i p2 = _mm256_loadu_si256(before + 2), p3 = _mm256_loadu_si256(before + 3);

  __m256i a = _mm256_unpacklo_epi16(v0, v1), b = _mm256_unpackhi_epi16(v0, v1);
  __m256i c = _mm256_unpacklo_epi16(v2, v3), d = _mm256_unpackhi_epi16(v2, v3);
  __m256i e = _mm256_unpacklo_epi16(a, b), f = _mm256_unpackhi_epi16(a, b);
  __m256i g = _mm256_unpacklo_epi16(c, d), h = _mm256_unpackhi_epi16(c, d);
  __m256i x1 = _mm256_unpacklo_epi64(e, g), x2 = _mm256_unpackhi_epi64(e, g);
  __m256i x3 = _mm256_unpacklo_epi64(f, h), x4 = _mm256_unpackhi_epi64(f, h);

  for (int round = 0; round < 8; ++round, kv += 6, ks += 6) {
    x1 = Mul256(x1, kv[0], ks[0]);
    x2 = _mm256_add_epi16(x2, kv[1]);
    x3 = _mm256_add_epi16(x3, kv[2]);
    x4 = Mul256(x4, kv[3], ks[3]);
    __m256i t2 = Mul256(_mm256_xor_si256(x1, x3), kv[4], ks[4]);
    const __m256i t1 = Mul256(_mm256_add_epi16(t2, _mm256_xor_si256(x2, x4)), kv[5], ks[5]);
    t2 = _mm256_add_epi16(t1, t2);
    x1 = _mm256_xor_si256(x1, t1);
    x4 = _mm256_xor_si256(x4, t2);
    const __m256i n2 = _mm256_xor_si256(x3, t1);
    x3 = _mm256_xor_si256(x2, t2);
    x2 = n2;
    rider.Take(per);
  }
  const __m256i y1 = Mul256(x1, kv[0], ks[0]), y2 = _mm256_add_epi16(x3, kv[1]);
  const __m256i y3 = _mm256_add_epi16(x2, kv[2]), y4 = Mul256(x4, kv[3], ks[3]);

  a = _mm256_unpacklo_epi16(y1, y2);
  b = _mm256_unpackhi_epi16(y1, y2);
  c = _mm256_unpacklo_epi16(y3, y4);
  d = _mm256_unpackhi_epi16(y3, y4);
  v0 = _mm256_xor_si256(_mm256_unpacklo_epi32(a, c), p0);
  v1 = _mm256_xor_si256(_mm256_unpackhi_epi32(a, c), p1);
  v2 = _mm256_xor_si256(_mm256_unpacklo_epi32(b, d), p2);
  v3 = _mm256_xor_si256(_mm256_unpackhi_epi32(b, d), p3);
  auto* dst = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(dst, v0);
  _mm256_storeu_si256(dst + 1, v1);
  _mm256_storeu_si256(dst + 2, v2);
  _mm256_storeu_si256(dst + 3, v3);
  outer = rider;
}

// ---- AVX-512 BW: 32 blocks; the same steps in each 128-bit quarter ----

__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline __m512i Mul512(__m512i a, __m512i k,
                                                                                        std::uint16_t key) {
  if (key == 0) return _mm512_sub_epi16(_mm512_set1_epi16(1), a);
  const __m512i lo = _mm512_mullo_epi16(a, k), hi = _mm512_mulhi_epu16(a, k);
  const __m512i d = _mm512_sub_epi16(lo, hi);
  const __mmask32 le = _mm512_cmple_epu16_mask(lo, hi);
  const __m512i r = _mm512_mask_sub_epi16(d, le, d, _mm512_set1_epi16(-1));
  return _mm512_mask_sub_epi16(r, _mm512_testn_epi16_mask(a, a), r, k);
}

template <class R>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void Batch32(const __m512i* kv, const std::uint16_t* ks,
                                                                  const std::uint8_t* in, const std::uint8_t* prev,
                                                                  std::uint8_t* out, R& outer) {
  // The rider's own copy stays in registers; four of its bytes a step, a
  // batch's bytes over the eight rounds.
  R rider = outer;
  constexpr int per = 32 / 4;
  // The unmasked forms of the dword and qword unpacks start from an
  // undefined register, which GCC 12 warns about; all-ones masks are the
  // same instruction.
  const __mmask8 all8 = 0xFF;
  const __mmask16 all16 = 0xFFFF;
  __m512i v0 = _mm512_loadu_si512(in), v1 = _mm512_loadu_si512(in + 64);
  __m512i v2 = _mm512_loadu_si512(in + 128), v3 = _mm512_loadu_si512(in + 192);
  const __m512i p0 = _mm512_loadu_si512(prev), p1 = _mm512_loadu_si512(prev + 64);
  const __m512i p2 = _mm512_loadu_si512(prev + 128), p3 = _mm512_loadu_si512(prev + 192);

  __m512i a = _mm512_unpacklo_epi16(v0, v1), b = _mm512_unpackhi_epi16(v0, v1);
  __m512i c = _mm512_unpacklo_epi16(v2, v3), d = _mm512_unpackhi_epi16(v2, v3);
  __m512i e = _mm512_unpacklo_epi16(a, b), f = _mm512_unpackhi_epi16(a, b);
  __m512i g = _mm512_unpacklo_epi16(c, d), h = _mm512_unpackhi_epi16(c, d);
  __m512i x1 = _mm512_maskz_unpacklo_epi64(all8, e, g), x2 = _mm512_maskz_unpackhi_epi64(all8, e, g);
  __m512i x3 = _mm512_maskz_unpacklo_epi64(all8, f, h), x4 = _mm512_maskz_unpackhi_epi64(all8, f, h);

  for (int round = 0; round < 8; ++round, kv += 6, ks += 6) {
    x1 = Mul512(x1, kv[0], ks[0]);
    x2 = _mm512_add_epi16(x2, kv[1]);
    x3 = _mm512_add_epi16(x3, kv[2]);
    x4 = Mul512(x4, kv[3], ks[3]);
    __m512i t2 = Mul512(_mm512_xor_si512(x1, x3), kv[4], ks[4]);
    const __m512i t1 = Mul512(_mm512_add_epi16(t2, _mm512_xor_si512(x2, x4)), kv[5], ks[5]);
    t2 = _mm512_add_epi16(t1, t2);
    x1 = _mm512_xor_si512(x1, t1);
    x4 = _mm512_xor_si512(x4, t2);
    const __m512i n2 = _mm512_xor_si512(x3, t1);
    x3 = _mm512_xor_si512(x2, t2);
    x2 = n2;
    rider.Take(per);
  }
  const __m512i y1 = Mul512(x1, kv[0], ks[0]), y2 = _mm512_add_epi16(x3, kv[1]);
  const __m512i y3 = _mm512_add_epi16(x2, kv[2]), y4 = Mul512(x4, kv[3], ks[3]);

  a = _mm512_unpacklo_epi16(y1, y2);
  b = _mm512_unpackhi_epi16(y1, y2);
  c = _mm512_unpacklo_epi16(y3, y4);
  d = _mm512_unpackhi_epi16(y3, y4);
  _mm512_storeu_si512(out, _mm512_xor_si512(_mm512_maskz_unpacklo_epi32(all16, a, c), p0));
  _mm512_storeu_si512(out + 64, _mm512_xor_si512(_mm512_maskz_unpackhi_epi32(all16, a, c), p1));
  _mm512_storeu_si512(out + 128, _mm512_xor_si512(_mm512_maskz_unpacklo_epi32(all16, b, d), p2));
  _mm512_storeu_si512(out + 192, _mm512_xor_si512(_mm512_maskz_unpackhi_epi32(all16, b, d), p3));
  outer = rider;
}

template <class R>
struct Sse2Batch {
  const __m128i* kv;
  const std::uint16_t* ks;
  __attribute__((target("sse2"))) void operator()(const std::uint8_t* in, const std::uint8_t* prev, std::uint8_t* out,
                                          R& rider) const {
    Batch8(kv, ks, in, prev, out, rider);
  }
};

template <class R>
KEL_REALIGN __attribute__((target("sse2"))) void Sse2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks,
                                          std::uint8_t chain[8], R& rider, std::size_t crcBytes) {
  __m128i kv[52];
  for (int i = 0; i < 52; ++i) kv[i] = _mm_set1_epi16(static_cast<short>(z.z[i]));
  std::uint8_t scratch[16 * 8];
  DecryptForward<8>(data, blocks, chain, scratch, rider, crcBytes, Sse2Batch<R>{kv, z.z});
  ZeroBytes(kv, sizeof kv);
}

template <class R>
struct Avx2Batch {
  const __m256i* kv;
  const std::uint16_t* ks;
  __attribute__((target("avx2"))) void operator()(const std::uint8_t* in, const std::uint8_t* prev, std::uint8_t* out,
                                          R& rider) const {
    Batch16(kv, ks, in, prev, out, rider);
  }
};

template <class R>
KEL_REALIGN __attribute__((target("avx2"))) void Avx2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks,
                                          std::uint8_t chain[8], R& rider, std::size_t crcBytes) {
  __m256i kv[52];
  for (int i = 0; i < 52; ++i) kv[i] = _mm256_set1_epi16(static_cast<short>(z.z[i]));
  std::uint8_t scratch[16 * 16];
  DecryptForward<16>(data, blocks, chain, scratch, rider, crcBytes, Avx2Batch<R>{kv, z.z});
  ZeroBytes(kv, sizeof kv);
}

template <class R>
struct Avx512Batch {
  const __m512i* kv;
  const std::uint16_t* ks;
  __attribute__((target("avx512f,avx512bw,avx512vl"))) void operator()(const std::uint8_t* in, const std::uint8_t* prev, std::uint8_t* out,
                                          R& rider) const {
    Batch32(kv, ks, in, prev, out, rider);
  }
};

template <class R>
KEL_REALIGN __attribute__((target("avx512f,avx512bw,avx512vl"))) void Avx512(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks,
                                          std::uint8_t chain[8], R& rider, std::size_t crcBytes) {
  __m512i kv[52];
  for (int i = 0; i < 52; ++i) kv[i] = _mm512_set1_epi16(static_cast<short>(z.z[i]));
  std::uint8_t scratch[16 * 32];
  DecryptForward<32>(data, blocks, chain, scratch, rider, crcBytes, Avx512Batch<R>{kv, z.z});
  ZeroBytes(kv, sizeof kv);
}

}  // namespace

void IdeaCbcDecryptSse2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]) {
  crc::NoRider none;
  Sse2(z, data, blocks, chain, none, 0);
}
void IdeaCbcDecryptAvx2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]) {
  crc::NoRider none;
  Avx2(z, data, blocks, chain, none, 0);
}
void IdeaCbcDecryptAvx512(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]) {
  crc::NoRider none;
  Avx512(z, data, blocks, chain, none, 0);
}
void IdeaCbcDecryptSse2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        crc::Rider& rider, std::size_t crcBytes) {
  Sse2(z, data, blocks, chain, rider, crcBytes);
}
void IdeaCbcDecryptAvx2(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        crc::Rider& rider, std::size_t crcBytes) {
  Avx2(z, data, blocks, chain, rider, crcBytes);
}
void IdeaCbcDecryptAvx512(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                          crc::Rider& rider, std::size_t crcBytes) {
  Avx512(z, data, blocks, chain, rider, crcBytes);
}

}  // namespace kel
#endif
