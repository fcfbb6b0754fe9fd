// CBC for DES and triple DES.
//
// Encryption is serial: each block needs the one before. The rounds run
// on both halves kept in expanded form (E applied: the six bits that feed
// each S-box in a byte of a 64-bit word), so a round is eight look-ups in
// tables that hold P and E already, xored as a tree. E is linear, so the
// halves stay expanded through all rounds; IP and FP are linear too, so the
// chain is carried after IP and both permutations stay off the chain.
// Off the chain is not out of the way, though: done block by block beside
// the rounds, IP, FP and the expansions take the integer units the rounds
// wait for, most of all when another thread shares the core. With AVX2
// or AVX-512 they are done in vector registers for a batch of blocks
// before and after the batch's rounds.
//
// Decryption of CBC has independent blocks and goes to the bitsliced
// engines.
#include <cstring>

#include "crypto/CRC32.h"
#include "crypto/CRC32Chain.h"
#include "crypto/Des.h"
#include "crypto/DesSlice.h"
#include "crypto/DesTables.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

using namespace destab;

// Keeps GCC from re-associating an xor tree into a chain.
#if defined(__x86_64__)
#define KEL_DES_KEEP(x) __asm__("" : "+r"(x))
#else
#define KEL_DES_KEEP(x) ((void)0)
#endif

// The permutations below are written once for a word and for a vector of
// words (the batches): W is std::uint64_t or a vector of them, H the same
// for std::uint32_t; they work in place, so that no vector is passed by
// value between functions compiled for other instruction sets.

// A half (FIPS bit 1 highest) in expanded form: E's group g in byte 7 - g,
// so that spreading the nibbles of the half over the bytes puts each one
// in place, and its two neighbours' edge bits come from the bytes beside.
// z holds the half in its low 32 bits.
template <class W>
constexpr void ExpandInPlace(W& z) {
  z = (z | z << 16) & 0x0000FFFF0000FFFFull;
  z = (z | z << 8) & 0x00FF00FF00FF00FFull;
  z = (z | z << 4) & 0x0F0F0F0F0F0F0F0Full;
  // Bit 5 of a group is the last bit of the nibble before (the byte above),
  // bit 0 the first bit of the nibble after (the byte below); 32 and 1 wrap.
  const W down3 = z >> 3 | z << 61, up5 = z << 5 | z >> 59;
  z = z << 1 | (down3 & 0x2020202020202020ull) | (up5 & 0x0101010101010101ull);
}

constexpr std::uint64_t Expand(std::uint32_t h) {
  std::uint64_t z = h;
  ExpandInPlace(z);
  return z;
}

// The half back from its expanded form, in the low 32 bits: the middle four
// bits of each group.
template <class W>
inline void CompressInPlace(W& x) {
  x = (x >> 1) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | x >> 4) & 0x00FF00FF00FF00FFull;
  x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
  x = (x | x >> 16) & 0xFFFFFFFFull;
}

inline std::uint32_t Compress(std::uint64_t x) {
  CompressInPlace(x);
  return static_cast<std::uint32_t>(x);
}

struct ExpandedTables {
  std::uint64_t sp[8][64];  // byte b: S-box 8 - b on its six-bit group, then P, then E
};

constexpr ExpandedTables MakeExpandedTables() {
  ExpandedTables t{};
  for (int g = 0; g < 8; ++g) {
    for (int x = 0; x < 64; ++x) {
      const int row = ((x >> 4) & 2) | (x & 1);
      const int col = (x >> 1) & 15;
      const std::uint32_t s = std::uint32_t{kS[g][row][col]} << (28 - 4 * g);
      std::uint32_t f = 0;
      for (int i = 0; i < 32; ++i)
        if ((s >> (32 - kP[i])) & 1) f |= 0x80000000u >> i;
      t.sp[7 - g][x] = Expand(f);
    }
  }
  return t;
}

constexpr ExpandedTables kExp = MakeExpandedTables();

// Round keys in expanded form, in the order they are applied.
void ExpandKeys(const DESKeySchedule& ks, std::uint64_t* out) {
  for (int e = 0; e < 16; ++e) {
    std::uint64_t x = 0;
    for (int g = 0; g < 8; ++g) x |= std::uint64_t{(ks.entry[e][g % 2] >> (8 * (3 - g / 2))) & 63} << (8 * (7 - g));
    out[e] = x;
  }
}

inline std::uint32_t LoadBE(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline void StoreBE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

template <class H>
inline void InitialPermutation(H& l, H& r) {
  H t;
  t = ((l >> 4) ^ r) & 0x0F0F0F0Fu; r ^= t; l ^= t << 4;
  t = ((l >> 16) ^ r) & 0x0000FFFFu; r ^= t; l ^= t << 16;
  t = ((r >> 2) ^ l) & 0x33333333u; l ^= t; r ^= t << 2;
  t = ((r >> 8) ^ l) & 0x00FF00FFu; l ^= t; r ^= t << 8;
  t = ((l >> 1) ^ r) & 0x55555555u; r ^= t; l ^= t << 1;
}

template <class H>
inline void FinalPermutation(H& l, H& r) {
  H t;
  t = ((l >> 1) ^ r) & 0x55555555u; r ^= t; l ^= t << 1;
  t = ((r >> 8) ^ l) & 0x00FF00FFu; l ^= t; r ^= t << 8;
  t = ((r >> 2) ^ l) & 0x33333333u; l ^= t; r ^= t << 2;
  t = ((l >> 16) ^ r) & 0x0000FFFFu; r ^= t; l ^= t << 16;
  t = ((l >> 4) ^ r) & 0x0F0F0F0Fu; r ^= t; l ^= t << 4;
}

// f of t (a half xored with its round key), xored with `extra`. Bits 6 and
// 7 of every byte are clear, so a byte is the index. Bytes 0 and 1 come
// out of t one step sooner than the others, so extra joins their pair.
inline std::uint64_t F(std::uint64_t t, std::uint64_t extra) {
  const auto& sp = kExp.sp;
  KEL_DES_KEEP(extra);
  // Three shifts, then each byte pair is a low and a high byte register.
  std::uint64_t t16 = t >> 16, t32 = t >> 32, t48 = t >> 48;
  KEL_DES_KEEP(t16);
  KEL_DES_KEEP(t32);
  KEL_DES_KEEP(t48);
  std::uint64_t a = sp[0][t & 0xFF] ^ sp[1][(t >> 8) & 0xFF];
  std::uint64_t b = sp[2][t16 & 0xFF] ^ sp[3][(t16 >> 8) & 0xFF];
  std::uint64_t c = sp[4][t32 & 0xFF] ^ sp[5][(t32 >> 8) & 0xFF];
  std::uint64_t d = sp[6][t48 & 0xFF] ^ sp[7][t48 >> 8];
  KEL_DES_KEEP(a);
  a ^= extra;
  KEL_DES_KEEP(a);
  KEL_DES_KEEP(b);
  KEL_DES_KEEP(c);
  KEL_DES_KEEP(d);
  a ^= b;
  c ^= d;
  KEL_DES_KEEP(a);
  KEL_DES_KEEP(c);
  return a ^ c;
}

// A schedule in expanded form: k[e] the round keys, kk[e] = k[e - 2] ^ k[e].
struct ExpandedSchedule {
  std::uint64_t k[16];
  std::uint64_t kk[16];
};

void Expand(const DESKeySchedule& ks, ExpandedSchedule& out) {
  ExpandKeys(ks, out.k);
  out.kk[0] = out.kk[1] = 0;
  for (int e = 2; e < 16; ++e) out.kk[e] = out.k[e - 2] ^ out.k[e];
}

// Only the round inputs t[e] (the half round e does not change, xored with
// k[e]) are carried. The half round e + 1 reads is the one round e changed,
// which round e - 1 read, so t[e + 1] = f(t[e]) ^ t[e - 1] ^ k[e - 1] ^ k[e + 1]:
// per round the chain is one set of look-ups and their xor tree. Where one
// DES ends and the next begins (the passes of triple DES, and the next
// block of CBC) the same holds with other constants.

// Work that runs alongside the rounds: Round() after each inner round,
// Block() before a block's output is stored.
struct NothingAlongside {
  void Round() {}
  void Block() {}
};

// Rounds 2..15 of one DES: t = t[1], back = t[0] on entry; t[15], t[14] on return.
template <class Alongside>
inline void InnerRounds(std::uint64_t& t, std::uint64_t& back, const ExpandedSchedule& s, Alongside& alongside) {
#pragma GCC unroll 14
  for (int e = 1; e < 15; ++e) {
    const std::uint64_t next = F(t, back ^ s.kk[e + 1]);
    back = t;
    t = next;
    alongside.Round();
  }
}

// The checksum of eight bytes per block, one byte every `stride` rounds and
// the rest at the block's end: its chain of look-ups and the rounds' chain
// are independent, so the processor runs them side by side.
struct ChecksumAlongside {
  ChecksumAlongside(const crc::Chain& chain, const std::uint8_t* from, int rounds) : sum(chain), next(from) {
    stride = rounds / 8 > 1 ? rounds / 8 : 2;
    wait = stride;
  }
  void Round() {
    if (left > 0 && --wait == 0) {
      crc::Step1(sum, *next++);
      --left;
      wait = stride;
    }
  }
  void Block() {
    for (; left > 0; --left) crc::Step1(sum, *next++);
    left = 8;
    wait = stride;
  }
  crc::Chain sum;
  const std::uint8_t* next;
  int left = 8, stride, wait;
};

// IP of a block, both halves expanded.
inline void Prepare(const std::uint8_t* b, std::uint64_t& xl, std::uint64_t& xr) {
  std::uint32_t l = LoadBE(b), r = LoadBE(b + 4);
  InitialPermutation(l, r);
  xl = Expand(l);
  xr = Expand(r);
}

// FP of the rounds' output (r16, l16), stored as a block.
inline void Finish(std::uint64_t right, std::uint64_t left, std::uint8_t* b) {
  std::uint32_t l = Compress(right), r = Compress(left);
  FinalPermutation(l, r);
  StoreBE(b, l);
  StoreBE(b + 4, r);
}

// Where the rounds take their blocks from and put their output: Next(i)
// is block i after IP, expanded; Put(i) takes block i's output before FP.
// Block by block, beside the rounds:
struct InPlace {
  std::uint8_t* data;
  void Next(std::size_t i, std::uint64_t& xl, std::uint64_t& xr) const { Prepare(data + 8 * i, xl, xr); }
  void Put(std::size_t i, std::uint64_t right, std::uint64_t left) const { Finish(right, left, data + 8 * i); }
};

// ... or from a batch made ready before the rounds, finished after them.
struct Batch {
  const std::uint64_t* xl;
  const std::uint64_t* xr;
  std::uint64_t* right;
  std::uint64_t* left;
  void Next(std::size_t i, std::uint64_t& l, std::uint64_t& r) const {
    l = xl[i];
    r = xr[i];
  }
  void Put(std::size_t i, std::uint64_t r16, std::uint64_t l16) const {
    right[i] = r16;
    left[i] = l16;
  }
};

// The rounds' state between blocks: t[1] and t[0] of the next block.
struct Rounds {
  std::uint64_t t, back;
};

// The state before block 0, from the chaining value and the block.
template <class Blocks>
Rounds Begin(const ExpandedSchedule& first, const std::uint8_t chain[8], const Blocks& blocks) {
  // The chain after IP is the output of the rounds before FP.
  std::uint64_t cl, cr, pl, pr;
  Prepare(chain, cl, cr);
  blocks.Next(0, pl, pr);
  Rounds r;
  r.back = pr ^ cr ^ first.k[0];
  r.t = F(r.back, pl ^ cl ^ first.k[1]);
  return r;
}

// passes: 1 for DES; 3 for triple DES, whose halves exchange between
// passes as FP and the next IP leave them. count blocks from `rounds`;
// `more`: block count follows (Next(count) is there), and the state is
// left at its start.
// alongside is a copy of its own, returned at the end: no store into the
// data can then be taken to change it, and it stays in registers.
template <int passes, class Blocks, class Alongside>
Alongside EncryptBlocks(const ExpandedSchedule* s, Rounds& rounds, const Blocks& blocks, std::size_t count, bool more,
                        Alongside alongside) {
  const ExpandedSchedule& first = s[0];
  const ExpandedSchedule& last = s[passes - 1];
  std::uint64_t t = rounds.t, back = rounds.back;
  const std::uint64_t nextBlock0 = last.k[15] ^ first.k[0], nextBlock1 = last.k[14] ^ first.k[1];
  for (std::size_t i = 0; i < count; ++i) {
    for (int p = 0; p < passes; ++p) {
      InnerRounds(t, back, s[p], alongside);
      if (p + 1 < passes) {
        // The halves exchanged: t[0] of the next pass is the unchanged half.
        const std::uint64_t u = F(t, back ^ s[p].k[14] ^ s[p + 1].k[1]);
        std::uint64_t k = s[p].k[15] ^ s[p + 1].k[0];
        KEL_DES_KEEP(k);
        back = t ^ k;
        t = F(back, u);
      }
    }
    // The output before FP: left l16 = t ^ k[15], right r16 = f(t) ^ back ^ k[14].
    const std::uint64_t left = t ^ last.k[15];
    std::uint64_t right;
    if (i + 1 < count || more) {
      // The next block's rounds start from its IP xored with this output.
      std::uint64_t pl, pr;
      blocks.Next(i + 1, pl, pr);
      const std::uint64_t u = F(t, back ^ nextBlock1 ^ pl);
      right = u ^ pl ^ first.k[1];
      std::uint64_t k = nextBlock0 ^ pr;
      KEL_DES_KEEP(k);
      back = t ^ k;
      t = F(back, u);
    } else {
      right = F(t, back ^ last.k[14]);
    }
    alongside.Block();
    blocks.Put(i, right, left);
  }
  rounds.t = t;
  rounds.back = back;
  return alongside;
}

// Blocks a batch holds: its arrays take 4 KiB of stack.
constexpr std::size_t kBatchBlocks = 128;

// The batch steps of one engine: Prepare(data, n, xl, xr) and
// Finish(right, left, n, data), each of n blocks.
struct BatchSteps {
  void (*prepare)(const std::uint8_t*, std::size_t, std::uint64_t*, std::uint64_t*);
  void (*finish)(const std::uint64_t*, const std::uint64_t*, std::size_t, std::uint8_t*);
};

template <int passes, class Alongside>
Alongside CbcEncryptBatched(const ExpandedSchedule* s, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                            const BatchSteps& steps, Alongside alongside) {
  // One block more than a batch: the block after it starts the next.
  struct Arrays {
    alignas(64) std::uint64_t xl[kBatchBlocks + 1];
    alignas(64) std::uint64_t xr[kBatchBlocks + 1];
    alignas(64) std::uint64_t right[kBatchBlocks];
    alignas(64) std::uint64_t left[kBatchBlocks];
  } a;
  const Batch batch{a.xl, a.xr, a.right, a.left};
  Rounds rounds{};
  for (std::size_t at = 0; at < blocks; at += kBatchBlocks) {
    const std::size_t n = blocks - at < kBatchBlocks ? blocks - at : kBatchBlocks;
    const bool more = at + n < blocks;
    steps.prepare(data + 8 * at, n + (more ? 1 : 0), a.xl, a.xr);
    if (at == 0) rounds = Begin(s[0], chain, batch);
    alongside = EncryptBlocks<passes>(s, rounds, batch, n, more, alongside);
    steps.finish(a.right, a.left, n, data + 8 * at);
  }
  // Plain blocks, expanded.
  ZeroBytes(&a, sizeof a);
  return alongside;
}

template <int passes, class Alongside = NothingAlongside>
Alongside CbcEncryptSerial(const ExpandedSchedule* s, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                           const BatchSteps* steps, Alongside alongside = Alongside()) {
  if (blocks == 0) return alongside;
  if (steps) {
    alongside = CbcEncryptBatched<passes>(s, data, blocks, chain, *steps, alongside);
  } else {
    const InPlace inPlace{data};
    Rounds rounds = Begin(s[0], chain, inPlace);
    alongside = EncryptBlocks<passes>(s, rounds, inPlace, blocks, false, alongside);
  }
  std::memcpy(chain, data + 8 * (blocks - 1), 8);
  return alongside;
}

// GCC's vector extension (its shuffle builtin) writes them once for every
// width; other compilers (the fuzzers' build) encrypt block by block.
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__) && !defined(__clang__)
// The batch steps in vector registers of `bytes` bytes: the words of
// bytes / 4 blocks a step, the rest of a batch block by block. The
// permutations are the ones above, on vectors.
template <int bytes>
struct VectorTypes {
  typedef std::uint32_t H __attribute__((vector_size(bytes)));
  typedef std::uint64_t W __attribute__((vector_size(bytes)));
  typedef std::uint8_t B __attribute__((vector_size(bytes)));
  typedef std::int32_t HIndex __attribute__((vector_size(bytes)));
  typedef std::int8_t BIndex __attribute__((vector_size(bytes)));
};

template <int bytes>
struct Lanes {
  using H = typename VectorTypes<bytes>::H;
  using W = typename VectorTypes<bytes>::W;
  using B = typename VectorTypes<bytes>::B;
  using HIndex = typename VectorTypes<bytes>::HIndex;
  using BIndex = typename VectorTypes<bytes>::BIndex;
  static constexpr int kWords = bytes / 4;  // and blocks a step

  // Big-endian words to and from the processor's order.
  static inline __attribute__((always_inline)) void Swap(H& v) {
    BIndex m;
    for (int i = 0; i < bytes; ++i) m[i] = static_cast<std::int8_t>((i & ~3) | (3 - (i & 3)));
    v = reinterpret_cast<H>(__builtin_shuffle(reinterpret_cast<B>(v), m));
  }
  // Words from, from + step, from + 2 step, ... of a then b.
  static inline __attribute__((always_inline)) void Pick(H& out, const H& a, const H& b, int from, int step) {
    HIndex m;
    for (int i = 0; i < kWords; ++i) m[i] = from + step * i;
    out = __builtin_shuffle(a, b, m);
  }
  // Words from.. of a, each followed by the word of b in its place.
  static inline __attribute__((always_inline)) void Zip(H& out, const H& a, const H& b, int from) {
    HIndex m;
    for (int i = 0; i < kWords; ++i) m[i] = (i & 1) ? kWords + from + i / 2 : from + i / 2;
    out = __builtin_shuffle(a, b, m);
  }
  // Half of the words of h (from `from`) as the low words of 64-bit lanes, expanded.
  static inline __attribute__((always_inline)) void Expanded(std::uint64_t* out, const H& h, int from) {
    const H zeros{};
    H z;
    Zip(z, h, zeros, from);
    W w = reinterpret_cast<W>(z);
    ExpandInPlace(w);
    std::memcpy(out, &w, bytes);
  }
  // The halves from two vectors of expanded ones, in order.
  static inline __attribute__((always_inline)) void Compressed(H& out, const std::uint64_t* in) {
    W a, b;
    std::memcpy(&a, in, bytes);
    std::memcpy(&b, in + kWords / 2, bytes);
    CompressInPlace(a);
    CompressInPlace(b);
    Pick(out, reinterpret_cast<H>(a), reinterpret_cast<H>(b), 0, 2);
  }

  static inline __attribute__((always_inline)) void Prepare(const std::uint8_t* data, std::size_t n, std::uint64_t* xl,
                                                            std::uint64_t* xr) {
    std::size_t i = 0;
    for (; i + kWords <= n; i += kWords) {
      H a, b, l, r;
      std::memcpy(&a, data + 8 * i, bytes);
      std::memcpy(&b, data + 8 * i + bytes, bytes);
      Swap(a);
      Swap(b);
      Pick(l, a, b, 0, 2);
      Pick(r, a, b, 1, 2);
      InitialPermutation(l, r);
      Expanded(xl + i, l, 0);
      Expanded(xl + i + kWords / 2, l, kWords / 2);
      Expanded(xr + i, r, 0);
      Expanded(xr + i + kWords / 2, r, kWords / 2);
    }
    for (; i < n; ++i) kel::Prepare(data + 8 * i, xl[i], xr[i]);
  }

  static inline __attribute__((always_inline)) void Finish(const std::uint64_t* right, const std::uint64_t* left,
                                                           std::size_t n, std::uint8_t* data) {
    std::size_t i = 0;
    for (; i + kWords <= n; i += kWords) {
      // FP's left half is the rounds' right one.
      H l, r, a, b;
      Compressed(l, right + i);
      Compressed(r, left + i);
      FinalPermutation(l, r);
      Zip(a, l, r, 0);
      Zip(b, l, r, kWords / 2);
      Swap(a);
      Swap(b);
      std::memcpy(data + 8 * i, &a, bytes);
      std::memcpy(data + 8 * i + bytes, &b, bytes);
    }
    for (; i < n; ++i) kel::Finish(right[i], left[i], data + 8 * i);
  }
};

#define KEL_DES_BATCH_STEPS(name, bytes, isa)                                                                     \
  __attribute__((target(isa))) void name##Prepare(const std::uint8_t* d, std::size_t n, std::uint64_t* xl,      \
                                                  std::uint64_t* xr) {                                          \
    Lanes<bytes>::Prepare(d, n, xl, xr);                                                                        \
  }                                                                                                             \
  __attribute__((target(isa))) void name##Finish(const std::uint64_t* right, const std::uint64_t* left,         \
                                                 std::size_t n, std::uint8_t* d) {                              \
    Lanes<bytes>::Finish(right, left, n, d);                                                                    \
  }                                                                                                             \
  constexpr BatchSteps name{name##Prepare, name##Finish};

KEL_DES_BATCH_STEPS(kAvx2Steps, 32, "avx2")
KEL_DES_BATCH_STEPS(kAvx512Steps, 64, "avx512f,avx512bw,avx512vl")
#undef KEL_DES_BATCH_STEPS

// The batch steps of an engine. The portable engine works block by block,
// and so does SSE2's: four blocks a step, without a byte shuffle, cost
// more than they take off the rounds.
const BatchSteps* StepsOf(Engine engine) {
  switch (engine) {
    case Engine::Avx512: return &kAvx512Steps;
    case Engine::Avx2: return &kAvx2Steps;
    case Engine::Sse2:
    case Engine::Portable: break;
  }
  return nullptr;
}
#else
const BatchSteps* StepsOf(Engine) { return nullptr; }
#endif

// CbcEncryptSerial with the checksum of the first count plain bytes: as
// in IDEA's, it runs four bytes ahead of the block being encrypted, always
// on bytes not yet overwritten.
template <int passes>
void CbcEncryptSerialCRC(const ExpandedSchedule* s, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                         const BatchSteps* steps, std::uint32_t& crc, std::size_t count) {
  if (count > 8 * blocks) count = 8 * blocks;
  if (count < 12) {
    crc = UpdateCRC(crc, data, static_cast<std::int32_t>(count));
    CbcEncryptSerial<passes>(s, data, blocks, chain, steps);
    return;
  }
  const crc::Entry* base = crc::ChainEntries();
  crc::Chain sum = crc::Begin(crc, data, base);
  // Blocks whose turn takes bytes 8i + 4 to 8i + 11, all inside the count.
  // A batch is finished only after its last block's turn, which took the
  // first four bytes of the block after it.
  const std::size_t fused = (count - 4) / 8;
  sum = CbcEncryptSerial<passes>(s, data, fused, chain, steps, ChecksumAlongside(sum, data + 4, 14 * passes)).sum;
  // The rest of the count lies in blocks still plain.
  for (std::size_t at = 8 * fused + 4; at < count; ++at) crc::Step1(sum, data[at]);
  crc = crc::End(sum);
  CbcEncryptSerial<passes>(s, data + 8 * fused, blocks - fused, chain, steps);
}

// The most the call may use, down to what this processor runs.
Engine Pick(Engine most) {
  for (int e = static_cast<int>(most); e > 0; --e) {
    const Engine engine = static_cast<Engine>(e);
    if (EngineSupported(engine) && desslice::Compiled(engine)) return engine;
  }
  return Engine::Portable;
}

// The engine a serial encryption runs on: one with batch steps, or the
// portable one.
Engine SerialEngine(Engine most) {
  const Engine engine = Pick(most);
  return StepsOf(engine) ? engine : Engine::Portable;
}

template <class... Rider>
Engine SliceDecrypt(const desslice::SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks,
                    std::uint8_t chain[8], Engine most, Rider&&... rider) {
  const Engine engine = Pick(most);
  switch (engine) {
    case Engine::Avx512: desslice::CbcDecryptAvx512(keys, passes, data, blocks, chain, rider...); break;
    case Engine::Avx2: desslice::CbcDecryptAvx2(keys, passes, data, blocks, chain, rider...); break;
    case Engine::Sse2: desslice::CbcDecryptSse2(keys, passes, data, blocks, chain, rider...); break;
    case Engine::Portable: desslice::CbcDecryptPortable(keys, passes, data, blocks, chain, rider...); break;
  }
  return engine;
}

// SliceDecrypt with the checksum of the first crcBytes plain bytes.
Engine SliceDecryptCRC(const desslice::SliceKey* keys, int passes, std::uint8_t* data, std::size_t blocks,
                       std::uint8_t chain[8], std::uint32_t& crc, std::size_t crcBytes, Engine most) {
  if (crcBytes > 8 * blocks) crcBytes = 8 * blocks;
  crc::Rider rider(crc);
  const Engine used = SliceDecrypt(keys, passes, data, blocks, chain, most, rider, crcBytes);
  crc = rider.Value();
  return used;
}

}  // namespace

Engine DESCbcEncrypt(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine) {
  ExpandedSchedule s;
  Expand(ks, s);
  const Engine used = SerialEngine(engine);
  CbcEncryptSerial<1>(&s, data, blocks, chain, StepsOf(used));
  ZeroBytes(&s, sizeof s);
  return used;
}

Engine TripleDESCbcEncrypt(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine) {
  ExpandedSchedule s[3];
  for (int p = 0; p < 3; ++p) Expand(ks.pass[p], s[p]);
  const Engine used = SerialEngine(engine);
  CbcEncryptSerial<3>(s, data, blocks, chain, StepsOf(used));
  ZeroBytes(s, sizeof s);
  return used;
}

Engine DESCbcEncryptCRC(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        std::uint32_t& crc, std::size_t crcBytes, Engine engine) {
  ExpandedSchedule s;
  Expand(ks, s);
  const Engine used = SerialEngine(engine);
  CbcEncryptSerialCRC<1>(&s, data, blocks, chain, StepsOf(used), crc, crcBytes);
  ZeroBytes(&s, sizeof s);
  return used;
}

Engine TripleDESCbcEncryptCRC(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                              std::uint32_t& crc, std::size_t crcBytes, Engine engine) {
  ExpandedSchedule s[3];
  for (int p = 0; p < 3; ++p) Expand(ks.pass[p], s[p]);
  const Engine used = SerialEngine(engine);
  CbcEncryptSerialCRC<3>(s, data, blocks, chain, StepsOf(used), crc, crcBytes);
  ZeroBytes(s, sizeof s);
  return used;
}

Engine DESCbcDecrypt(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine) {
  if (blocks == 0) return Pick(engine);
  desslice::SliceKey key;
  desslice::MakeSliceKey(ks, key);
  const Engine used = SliceDecrypt(&key, 1, data, blocks, chain, engine);
  ZeroBytes(&key, sizeof key);
  return used;
}

Engine TripleDESCbcDecrypt(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine) {
  if (blocks == 0) return Pick(engine);
  desslice::SliceKey keys[3];
  for (int p = 0; p < 3; ++p) desslice::MakeSliceKey(ks.pass[p], keys[p]);
  const Engine used = SliceDecrypt(keys, 3, data, blocks, chain, engine);
  ZeroBytes(keys, sizeof keys);
  return used;
}

Engine DESCbcDecryptCRC(const DESKeySchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        std::uint32_t& crc, std::size_t crcBytes, Engine engine) {
  if (blocks == 0) return Pick(engine);
  desslice::SliceKey key;
  desslice::MakeSliceKey(ks, key);
  const Engine used = SliceDecryptCRC(&key, 1, data, blocks, chain, crc, crcBytes, engine);
  ZeroBytes(&key, sizeof key);
  return used;
}

Engine TripleDESCbcDecryptCRC(const TripleDESSchedule& ks, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                              std::uint32_t& crc, std::size_t crcBytes, Engine engine) {
  if (blocks == 0) return Pick(engine);
  desslice::SliceKey keys[3];
  for (int p = 0; p < 3; ++p) desslice::MakeSliceKey(ks.pass[p], keys[p]);
  const Engine used = SliceDecryptCRC(keys, 3, data, blocks, chain, crc, crcBytes, engine);
  ZeroBytes(keys, sizeof keys);
  return used;
}

}  // namespace kel
