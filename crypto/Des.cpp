/*
 * Implements DES block encryption in two ways and builds triple DES on the second. The bit-array
 * path (DESBlock) unpacks the block and key to one bit per byte, derives all sixteen subkeys with
 * DESSubkey, runs DESRoundF each round and packs the result with SetKeyBit. The table path first
 * fills a DESKeySchedule with DESKeyFast, whose entry order fixes the direction, then DESBlockFast
 * transforms blocks in place using the SP tables built at compile time. Both paths zero their key
 * and bit buffers before returning.
 */
#include "crypto/Des.h"

#include "crypto/DesTables.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

using namespace destab;

// Table-driven engine: cumulative rotations of the key halves and the
// masks of bit positions 1 to 8 within a byte.
constexpr std::uint8_t kTotalRot[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};
constexpr std::uint8_t kByteBit[8] = {128, 64, 32, 16, 8, 4, 2, 1};

// n must lie in 1..31, since a shift by 32 is undefined; the callers use 1 and 4.
constexpr std::uint32_t RotL(std::uint32_t x, int n) { return x << n | x >> (32 - n); }
constexpr std::uint32_t RotR(std::uint32_t x, int n) { return x >> n | x << (32 - n); }

struct SPTables {
  std::uint32_t sp[8][64];
};

// SPn[x]: S-box n applied to the six bits of x, placed at bit positions
// 4n-3..4n, permuted by P and rotated left by one for the round code.
constexpr SPTables MakeSPTables() {
  SPTables t{};
  for (int n = 1; n <= 8; ++n) {
    for (int x = 0; x < 64; ++x) {
      // The outer bits of x pick the row and the middle four the column, e.g. x = 33 (100001)
      // gives row 3, column 0.
      const int row = 2 * ((x >> 5) & 1) + (x & 1);
      const int col = (x >> 1) & 15;
      // S-box n's nibble goes to bits 4n-3..4n counted from the top, so n = 1 shifts by 28.
      const std::uint32_t placed = std::uint32_t{kS[n - 1][row][col]} << (32 - 4 * n);
      std::uint32_t permuted = 0;
      for (int i = 1; i <= 32; ++i) {
        // kP[i - 1] names the source bit, counted from 1 at the top, of output bit i.
        if (placed & (0x80000000u >> (kP[i - 1] - 1))) permuted |= 0x80000000u >> (i - 1);
      }
      // The rotation matches DESBlockFast, which keeps both halves rotated left by one through the
      // rounds.
      t.sp[n - 1][x] = RotL(permuted, 1);
    }
  }
  return t;
}

constexpr SPTables kSP = MakeSPTables();

}  // namespace

// ---- Bit-array engine ----

std::uint8_t GetKeyBit(const std::uint8_t* bytes, int n) {
  // n is 1-based with bit 1 the top bit of byte 0, e.g. n = 10 reads byte 1 shifted right by 6.
  return (bytes[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1;
}

// A value other than 0 or 1 leaves the byte unchanged.
void SetKeyBit(std::uint8_t* bytes, int n, std::uint8_t value) {
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> ((n - 1) % 8));
  if (value == 0) bytes[(n - 1) / 8] &= static_cast<std::uint8_t>(~mask);
  if (value == 1) bytes[(n - 1) / 8] |= mask;
}

void RotateHalf(std::uint8_t half[28]) {
  const std::uint8_t first = half[0];
  for (int i = 0; i < 27; ++i) half[i] = half[i + 1];
  half[27] = first;
}

// c and d are rotated in place and the shifts accumulate, so rounds 1 to 16 must be derived in
// order on the same halves.
void DESSubkey(int round, std::uint8_t out[48], std::uint8_t c[28], std::uint8_t d[28]) {
  for (int s = 0; s < kShifts[round - 1]; ++s) {
    RotateHalf(c);
    RotateHalf(d);
  }
  for (int j = 0; j < 48; ++j) {
    const int pos = kPC2[j];
    out[j] = pos <= 28 ? c[pos - 1] : d[pos - 29];
  }
}

void DESRoundF(const std::uint8_t r[32], const std::uint8_t k[48], std::uint8_t out[32]) {
  std::uint8_t x[48];
  for (int j = 0; j < 48; ++j) x[j] = r[kE[j] - 1] ^ k[j];

  std::uint8_t s[32];
  for (int n = 0; n < 8; ++n) {
    const std::uint8_t* g = x + 6 * n;
    // Bits 1 and 6 of the group select the row and bits 2 to 5 the column; the four output bits
    // are stored top bit first.
    const int row = g[0] * 2 + g[5];
    const int col = g[1] * 8 + g[2] * 4 + g[3] * 2 + g[4];
    const std::uint8_t v = kS[n][row][col];
    for (int b = 0; b < 4; ++b) s[4 * n + b] = (v >> (3 - b)) & 1;
  }
  for (int i = 0; i < 32; ++i) out[i] = s[kP[i] - 1];

  ZeroBytes(x, sizeof x);
  ZeroBytes(s, sizeof s);
}

void DESBlock(const std::uint8_t src[8], std::uint8_t dst[8], const std::uint8_t key[8], std::uint8_t mode) {
  std::uint8_t bits[64], c[28], d[28];
  // The whole source is read before dst is written, so src and dst may be the same buffer.
  for (int n = 1; n <= 64; ++n) bits[n - 1] = GetKeyBit(src, n);
  for (int j = 0; j < 28; ++j) {
    c[j] = GetKeyBit(key, kPC1[j]);
    d[j] = GetKeyBit(key, kPC1[28 + j]);
  }

  std::uint8_t subkey[16][48];
  // All subkeys are made first because decryption reads them from last to first.
  for (int i = 1; i <= 16; ++i) DESSubkey(i, subkey[i - 1], c, d);

  std::uint8_t lr[64];  // L then R
  for (int j = 0; j < 64; ++j) lr[j] = bits[kIP[j] - 1];
  std::uint8_t* l = lr;
  std::uint8_t* r = lr + 32;

  std::uint8_t f[32];
  // Exchanging the pointers instead of copying swaps the halves after every round.
  for (int i = 1; i <= 16; ++i) {
    DESRoundF(r, subkey[mode != 0 ? i - 1 : 16 - i], f);
    for (int j = 0; j < 32; ++j) l[j] ^= f[j];
    std::uint8_t* t = l;
    l = r;
    r = t;
  }

  std::uint8_t rl[64];  // halves exchanged after the last round
  for (int j = 0; j < 32; ++j) {
    rl[j] = r[j];
    rl[32 + j] = l[j];
  }
  for (int n = 1; n <= 64; ++n) SetKeyBit(dst, n, rl[kFP[n - 1] - 1]);

  ZeroBytes(bits, sizeof bits);
  ZeroBytes(c, sizeof c);
  ZeroBytes(d, sizeof d);
  ZeroBytes(subkey, sizeof subkey);
  ZeroBytes(lr, sizeof lr);
  ZeroBytes(f, sizeof f);
  ZeroBytes(rl, sizeof rl);
}

// ---- Table-driven engine ----

void FillBuffer(void* buf, std::uint8_t value, std::int32_t count) { FillBytes(buf, value, count); }

// Decryption fills entry 0 with round 16's key, so DESBlockFast never needs a direction.
void DESKeyFast(DESKeySchedule& ks, const std::uint8_t key[8], int direction) {
  std::uint8_t pc1m[56], pcr[56], group[8];
  for (int j = 0; j < 56; ++j) {
    const int l = kPC1[j] - 1;
    pc1m[j] = (key[l / 8] & kByteBit[l % 8]) ? 1 : 0;
  }
  for (int e = 0; e < 16; ++e) {
    const int r = direction == 0 ? e : 15 - e;
    for (int j = 0; j < 28; ++j) {
      // Each half is rotated by the total shift up to round r, taken modulo 28 within that half.
      pcr[j] = pc1m[(j + kTotalRot[r]) % 28];
      pcr[28 + j] = pc1m[28 + (j + kTotalRot[r]) % 28];
    }
    FillBuffer(group, 0, 8);
    for (int j = 0; j < 48; ++j) {
      // Six-bit group j / 6 gets 32 >> (j % 6); e.g. j = 7 adds 16 to group 1.
      if (pcr[kPC2[j] - 1]) group[j / 6] = static_cast<std::uint8_t>(group[j / 6] + (32 >> (j % 6)));
    }
    // Groups 1, 3, 5, 7 go to entry[0] and 2, 4, 6, 8 to entry[1], one per byte from the top, as
    // Round indexes them.
    ks.entry[e][0] = std::uint32_t{group[0]} << 24 | std::uint32_t{group[2]} << 16 |
                     std::uint32_t{group[4]} << 8 | group[6];
    ks.entry[e][1] = std::uint32_t{group[1]} << 24 | std::uint32_t{group[3]} << 16 |
                     std::uint32_t{group[5]} << 8 | group[7];
  }
  ZeroBytes(pc1m, sizeof pc1m);
  ZeroBytes(pcr, sizeof pcr);
  ZeroBytes(group, sizeof group);
}

namespace {

std::uint32_t LoadBE(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void StoreBE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Changes x from y with one schedule entry.
inline void Round(std::uint32_t& x, std::uint32_t y, const std::uint32_t entry[2]) {
  const auto& sp = kSP.sp;
  // Rotating y right by four lines up the inputs of SP1, SP3, SP5 and SP7 with entry[0]'s bytes; y
  // itself lines up SP2 to SP8 with entry[1]. Masking with 63 keeps six bits per index.
  std::uint32_t t = RotR(y, 4) ^ entry[0];
  x ^= sp[6][t & 63] ^ sp[4][(t >> 8) & 63] ^ sp[2][(t >> 16) & 63] ^ sp[0][(t >> 24) & 63];
  t = y ^ entry[1];
  x ^= sp[7][t & 63] ^ sp[5][(t >> 8) & 63] ^ sp[3][(t >> 16) & 63] ^ sp[1][(t >> 24) & 63];
}

}  // namespace

void DESBlockFast(const DESKeySchedule& ks, std::uint8_t block[8]) {
  std::uint32_t l = LoadBE(block), r = LoadBE(block + 4), t;

  // Initial permutation by exchanges; leaves both halves rotated left by one.
  t = ((l >> 4) ^ r) & 0x0F0F0F0Fu; r ^= t; l ^= t << 4;
  t = ((l >> 16) ^ r) & 0x0000FFFFu; r ^= t; l ^= t << 16;
  t = ((r >> 2) ^ l) & 0x33333333u; l ^= t; r ^= t << 2;
  t = ((r >> 8) ^ l) & 0x00FF00FFu; l ^= t; r ^= t << 8;
  r = RotL(r, 1);
  t = (l ^ r) & 0xAAAAAAAAu; l ^= t; r ^= t;
  l = RotL(l, 1);

  // Each step runs two rounds that alternately change l and r, so the halves never need
  // exchanging.
  for (int e = 0; e < 16; e += 2) {
    Round(l, r, ks.entry[e]);
    Round(r, l, ks.entry[e + 1]);
  }

  // This undoes the rotation, then reverses the initial exchanges in the opposite order.
  r = RotR(r, 1);
  t = (l ^ r) & 0xAAAAAAAAu; l ^= t; r ^= t;
  l = RotR(l, 1);
  t = ((l >> 8) ^ r) & 0x00FF00FFu; r ^= t; l ^= t << 8;
  t = ((l >> 2) ^ r) & 0x33333333u; r ^= t; l ^= t << 2;
  t = ((r >> 16) ^ l) & 0x0000FFFFu; l ^= t; r ^= t << 16;
  t = ((r >> 4) ^ l) & 0x0F0F0F0Fu; l ^= t; r ^= t << 4;

  // Storing r first performs the exchange of halves after the last round.
  StoreBE(block, r);
  StoreBE(block + 4, l);
}

const std::uint32_t (&DESSPTables())[8][64] { return kSP.sp; }

// ---- Triple DES ----

void TripleDESKey(TripleDESSchedule& ks, const std::uint8_t key[24], int direction) {
  if (direction == 0) {
    DESKeyFast(ks.pass[0], key, 0);
    DESKeyFast(ks.pass[1], key + 8, 1);
    DESKeyFast(ks.pass[2], key + 16, 0);
  } else {
    // Decryption reverses the key order and flips each pass's direction, so TripleDESBlock applies
    // pass 0, 1, 2 either way.
    DESKeyFast(ks.pass[0], key + 16, 1);
    DESKeyFast(ks.pass[1], key + 8, 0);
    DESKeyFast(ks.pass[2], key, 1);
  }
}

void TripleDESBlock(const TripleDESSchedule& ks, std::uint8_t block[8]) {
  DESBlockFast(ks.pass[0], block);
  DESBlockFast(ks.pass[1], block);
  DESBlockFast(ks.pass[2], block);
}

}  // namespace kel
