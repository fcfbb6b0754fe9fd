// The bitsliced DES engines: one generic engine (DesSliceEngine.inc) over
// 64-bit words, and over SSE2, AVX2 and AVX-512 registers in functions
// compiled for those instruction sets alone.
#include "crypto/DesSlice.h"

#include <cstring>

#include "crypto/DesTables.h"
#include "crypto/Tools.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
// When this is 0 the SIMD namespaces are not built, the SIMD entry points fall back to the
// portable engine, and Compiled answers true only for Portable.
#define KEL_SLICE_X86 1
#else
#define KEL_SLICE_X86 0
#endif

namespace kel::desslice {
namespace {

using namespace destab;

// Slice of FIPS bit n (1 = first bit of the block) when the block is read
// as a little-endian number.
constexpr int SliceOf(int n) { return 8 * ((n - 1) / 8) + 7 - (n - 1) % 8; }

// Which slice each bit of the halves is in after IP, and so which slices
// each S-box reads and writes in a round.
struct Wiring {
  // Indexed by bit position in the half, 0 to 31 in FIPS order; the value is that bit's slice, so
  // IP is recorded as a renaming of slices.
  std::uint8_t half[2][32];    // slice of bit j of L (0) and R (1)
  // Slice read for S-box input bit j (0 to 47), taken through E from whichever half is the round
  // input; the halves swap roles each round, hence two tables.
  std::uint8_t fromRight[48];  // S-box input j when R feeds the round
  std::uint8_t fromLeft[48];   // ... when L does
  // Slice that S-box output bit t (0 to 31, before P) is XORed into, with P folded in.
  std::uint8_t toLeft[32];     // S-box output t when the round changes L
  std::uint8_t toRight[32];    // ... when it changes R
};

// Evaluated once at compile time into kWiring; every entry is a slice 0 to 63, derived from the
// 1-based FIPS tables kIP, kE and kP.
constexpr Wiring MakeWiring() {
  Wiring w{};
  for (int j = 0; j < 32; ++j) {
    // kIP[j] is the FIPS input bit that lands at IP output bit j; a value of 58 gives SliceOf(58)
    // = 8*7 + 7 - 1 = 62.
    w.half[0][j] = static_cast<std::uint8_t>(SliceOf(kIP[j]));
    w.half[1][j] = static_cast<std::uint8_t>(SliceOf(kIP[32 + j]));
  }
  for (int j = 0; j < 48; ++j) {
    // kE[j] is a 1-based bit of the half, so -1 makes it an index into half; E's repeated bits map
    // two inputs to one slice.
    w.fromRight[j] = w.half[1][kE[j] - 1];
    w.fromLeft[j] = w.half[0][kE[j] - 1];
  }
  // P: bit i of f is S-box output bit kP[i].
  for (int i = 0; i < 32; ++i) {
    // Inverting P lets S-box output kP[i] go straight to the slice of half bit i.
    w.toLeft[kP[i] - 1] = w.half[0][i];
    w.toRight[kP[i] - 1] = w.half[1][i];
  }
  return w;
}

constexpr Wiring kWiring = MakeWiring();

}  // namespace

// Expands every key bit of all 16 round keys into a 32-bit mask of all ones or all zeros; only
// ks.entry is read, and every element of out is written.
void MakeSliceKey(const DESKeySchedule& ks, SliceKey& out) {
  for (int e = 0; e < 16; ++e) {
    for (int j = 0; j < 48; ++j) {
      // Six-bit group g sits in byte 3 - g / 2 of word g % 2, first bit highest.
      const int g = j / 6;
      const std::uint32_t word = ks.entry[e][g % 2];
      // j = 0 gives g = 0, word 0, bit 29; j = 7 gives g = 1, word 1, bit 28; j = 47 gives g = 7,
      // word 1, bit 0. Only the low six bits of each byte are read.
      const int bit = 8 * (3 - g / 2) + 5 - j % 6;
      // Being 0 or all ones, the mask widens to a full register under every engine's Splat.
      out.bit[e][j] = ((word >> bit) & 1) ? ~std::uint32_t{0} : 0;
    }
  }
}

namespace portable {
using V = std::uint64_t;
constexpr std::size_t kLanes = 1;
// DesSliceEngine.inc is compiled against these macros and the functions below; each is undefined
// after the include so the next namespace can redefine it for its target.
#define KEL_SLICE_INLINE static inline __attribute__((always_inline))
#define KEL_SLICE_FN static
// 0 here, with Or, AndNot and Not declared; the avx512 namespaces set 1 and declare Lut3 instead
// of those three.
#define KEL_SLICE_LUT3 0
KEL_SLICE_INLINE V And(V a, V b) { return a & b; }
KEL_SLICE_INLINE V Or(V a, V b) { return a | b; }
KEL_SLICE_INLINE V Xor(V a, V b) { return a ^ b; }
// Complements the first operand, the same order as the andnot intrinsics.
KEL_SLICE_INLINE V AndNot(V a, V b) { return ~a & b; }
KEL_SLICE_INLINE V Not(V a) { return ~a; }
template <int n> KEL_SLICE_INLINE V Shl(V a) { return a << n; }
template <int n> KEL_SLICE_INLINE V Shr(V a) { return a >> n; }
// Sign extension: 0xFFFFFFFF becomes all 64 ones and 0 stays 0, as set1_epi32 fills every element
// on the SIMD targets.
KEL_SLICE_INLINE V Splat(std::uint32_t m) { return static_cast<V>(static_cast<std::int64_t>(static_cast<std::int32_t>(m))); }
KEL_SLICE_INLINE V Splat64(std::uint64_t m) { return m; }
KEL_SLICE_INLINE V Load(const std::uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#include "crypto/DesSliceEngine.inc"
#undef KEL_SLICE_INLINE
#undef KEL_SLICE_FN
#undef KEL_SLICE_LUT3
}  // namespace portable

#if KEL_SLICE_X86

namespace sse2 {
using V = __m128i;
constexpr std::size_t kLanes = 2;
// The target attribute lets these use SSE2 without compiling the whole file for it; they run only
// where the feature was detected.
#define KEL_SLICE_INLINE static inline __attribute__((always_inline, target("sse2")))
#define KEL_SLICE_FN static __attribute__((target("sse2")))
#define KEL_SLICE_LUT3 0
KEL_SLICE_INLINE V And(V a, V b) { return _mm_and_si128(a, b); }
KEL_SLICE_INLINE V Or(V a, V b) { return _mm_or_si128(a, b); }
KEL_SLICE_INLINE V Xor(V a, V b) { return _mm_xor_si128(a, b); }
KEL_SLICE_INLINE V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
KEL_SLICE_INLINE V Not(V a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
template <int n> KEL_SLICE_INLINE V Shl(V a) { return _mm_slli_epi64(a, n); }
template <int n> KEL_SLICE_INLINE V Shr(V a) { return _mm_srli_epi64(a, n); }
KEL_SLICE_INLINE V Splat(std::uint32_t m) { return _mm_set1_epi32(static_cast<int>(m)); }
KEL_SLICE_INLINE V Splat64(std::uint64_t m) { return _mm_set1_epi64x(static_cast<long long>(m)); }
KEL_SLICE_INLINE V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
#include "crypto/DesSliceEngine.inc"
#undef KEL_SLICE_INLINE
#undef KEL_SLICE_FN
#undef KEL_SLICE_LUT3
}  // namespace sse2

namespace avx2 {
using V = __m256i;
constexpr std::size_t kLanes = 4;
#define KEL_SLICE_INLINE static inline __attribute__((always_inline, target("avx2")))
#define KEL_SLICE_FN static __attribute__((target("avx2")))
#define KEL_SLICE_LUT3 0
KEL_SLICE_INLINE V And(V a, V b) { return _mm256_and_si256(a, b); }
KEL_SLICE_INLINE V Or(V a, V b) { return _mm256_or_si256(a, b); }
KEL_SLICE_INLINE V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
KEL_SLICE_INLINE V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
KEL_SLICE_INLINE V Not(V a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
template <int n> KEL_SLICE_INLINE V Shl(V a) { return _mm256_slli_epi64(a, n); }
template <int n> KEL_SLICE_INLINE V Shr(V a) { return _mm256_srli_epi64(a, n); }
KEL_SLICE_INLINE V Splat(std::uint32_t m) { return _mm256_set1_epi32(static_cast<int>(m)); }
KEL_SLICE_INLINE V Splat64(std::uint64_t m) { return _mm256_set1_epi64x(static_cast<long long>(m)); }
KEL_SLICE_INLINE V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
#include "crypto/DesSliceEngine.inc"
#undef KEL_SLICE_INLINE
#undef KEL_SLICE_FN
#undef KEL_SLICE_LUT3
}  // namespace avx2

namespace avx512 {
using V = __m512i;
constexpr std::size_t kLanes = 8;
#define KEL_SLICE_INLINE static inline __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
#define KEL_SLICE_FN static __attribute__((target("avx512f,avx512bw,avx512vl")))
#define KEL_SLICE_LUT3 1
KEL_SLICE_INLINE V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
KEL_SLICE_INLINE V And(V a, V b) { return _mm512_and_si512(a, b); }
// imm is the 8-bit truth table of a bitwise function of a, b and c, evaluated in one instruction.
template <int imm> KEL_SLICE_INLINE V Lut3(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, imm); }
// Plain vector shifts: GCC 12's shift intrinsics warn of an undefined operand.
typedef unsigned long long Lanes __attribute__((vector_size(64)));
template <int n> KEL_SLICE_INLINE V Shl(V a) { return reinterpret_cast<V>(reinterpret_cast<Lanes>(a) << n); }
template <int n> KEL_SLICE_INLINE V Shr(V a) { return reinterpret_cast<V>(reinterpret_cast<Lanes>(a) >> n); }
KEL_SLICE_INLINE V Splat(std::uint32_t m) { return _mm512_set1_epi32(static_cast<int>(m)); }
KEL_SLICE_INLINE V Splat64(std::uint64_t m) { return _mm512_set1_epi64(static_cast<long long>(m)); }
KEL_SLICE_INLINE V Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
#include "crypto/DesSliceEngine.inc"
#undef KEL_SLICE_INLINE
#undef KEL_SLICE_FN
#undef KEL_SLICE_LUT3
}  // namespace avx512

// The same gates on 256-bit registers: a short last batch of the AVX-512
// engine costs half as much here.
namespace avx512y {
using V = __m256i;
// Same width as avx2, but ternary logic on 256-bit registers needs AVX-512 VL.
constexpr std::size_t kLanes = 4;
#define KEL_SLICE_INLINE static inline __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))
#define KEL_SLICE_FN static __attribute__((target("avx512f,avx512bw,avx512vl")))
#define KEL_SLICE_LUT3 1
KEL_SLICE_INLINE V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
KEL_SLICE_INLINE V And(V a, V b) { return _mm256_and_si256(a, b); }
template <int imm> KEL_SLICE_INLINE V Lut3(V a, V b, V c) { return _mm256_ternarylogic_epi64(a, b, c, imm); }
template <int n> KEL_SLICE_INLINE V Shl(V a) { return _mm256_slli_epi64(a, n); }
template <int n> KEL_SLICE_INLINE V Shr(V a) { return _mm256_srli_epi64(a, n); }
KEL_SLICE_INLINE V Splat(std::uint32_t m) { return _mm256_set1_epi32(static_cast<int>(m)); }
KEL_SLICE_INLINE V Splat64(std::uint64_t m) { return _mm256_set1_epi64x(static_cast<long long>(m)); }
KEL_SLICE_INLINE V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
#include "crypto/DesSliceEngine.inc"
#undef KEL_SLICE_INLINE
#undef KEL_SLICE_FN
#undef KEL_SLICE_LUT3
}  // namespace avx512y

#endif

namespace {

template <class R>
void Portable(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], R& rider,
              std::size_t crcBytes) {
  portable::CbcDecrypt(keys, passes, data, blocks, chain, rider, crcBytes);
}

#if KEL_SLICE_X86
template <class R>
void Sse2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], R& rider,
          std::size_t crcBytes) {
  sse2::CbcDecrypt(keys, passes, data, blocks, chain, rider, crcBytes);
}
template <class R>
void Avx2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], R& rider,
          std::size_t crcBytes) {
  avx2::CbcDecrypt(keys, passes, data, blocks, chain, rider, crcBytes);
}
template <class R>
void Avx512(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], R& rider,
            std::size_t crcBytes) {
  // Whole batches of 512, and a rest of up to 256 in 256-bit registers.
  const std::size_t rest = blocks % avx512::kBatch;
  // With batches of 512 and 256: blocks = 1300 leaves rest 276 > 256, so all go wide; blocks =
  // 1200 sends 1024 wide and 176 to avx512y; blocks = 100 gives wide 0.
  const std::size_t wide = rest > avx512y::kBatch ? blocks : blocks - rest;
  if (wide > 0) avx512::CbcDecrypt(keys, passes, data, wide, chain, rider, crcBytes);
  // Eight bytes per block: with crcBytes 10000 and wide 1024 the first call takes 8192 and the
  // second gets 1808.
  const std::size_t taken = crcBytes < 8 * wide ? crcBytes : 8 * wide;
  // Must run after the first call: both share chain and rider, and this part starts at byte 8 *
  // wide.
  if (wide < blocks) avx512y::CbcDecrypt(keys, passes, data + 8 * wide, blocks - wide, chain, rider, crcBytes - taken);
}
#else
// Without x86 every engine is the portable one.
template <class R>
void Sse2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], R& rider,
          std::size_t crcBytes) {
  Portable(keys, passes, data, blocks, chain, rider, crcBytes);
}
template <class R>
void Avx2(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], R& rider,
          std::size_t crcBytes) {
  Portable(keys, passes, data, blocks, chain, rider, crcBytes);
}
template <class R>
void Avx512(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], R& rider,
            std::size_t crcBytes) {
  Portable(keys, passes, data, blocks, chain, rider, crcBytes);
}
#endif

}  // namespace

// Defines both overloads of one entry point: the plain one passes a crc::NoRider and zero CRC
// bytes, the other the caller's rider.
#define KEL_SLICE_ENTRY(Name, Impl)                                                                             \
  void Name(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8]) { \
    crc::NoRider none;                                                                                          \
    Impl(keys, passes, data, blocks, chain, none, 0);                                                          \
  }                                                                                                             \
  void Name(const SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],   \
            crc::Rider& rider, std::size_t crcBytes) {                                                          \
    Impl(keys, passes, data, blocks, chain, rider, crcBytes);                                                  \
  }
KEL_SLICE_ENTRY(CbcDecryptPortable, Portable)
KEL_SLICE_ENTRY(CbcDecryptSse2, Sse2)
KEL_SLICE_ENTRY(CbcDecryptAvx2, Avx2)
KEL_SLICE_ENTRY(CbcDecryptAvx512, Avx512)
#undef KEL_SLICE_ENTRY

#if KEL_SLICE_X86
bool Compiled(Engine) { return true; }
#else
// Only the portable engine exists off x86; on x86 true means the code is present, while
// EngineSupported says whether this processor runs it.
bool Compiled(Engine engine) { return engine == Engine::Portable; }
#endif

}  // namespace kel::desslice
