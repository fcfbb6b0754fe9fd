// Known answers and the properties the file routines rely on, for IDEA,
// both DES engines and triple DES.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "crypto/Des.h"
#include "crypto/Idea.h"

namespace kel {
namespace {

using Block = std::array<std::uint8_t, 8>;

// Packs v most significant byte first, so 0x0123456789ABCDEF gives the block 01 23 45 67 89 AB CD
// EF; the DES and triple DES answers below are written this way.
Block Hex8(std::uint64_t v) {
  Block b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
  return b;
}

// ---- IDEA ----

TEST(IdeaMul, KnownProducts) {
  // IdeaMul reads an operand of 0 as 65536 and gives its product modulo 65537, with a result of
  // 65536 returned as 0. For example, 0 * 5 is 65536 * 5, which is -5 modulo 65537, so 65532.
  struct Case {
    std::uint16_t a, b, product;
  } cases[] = {
      {0, 0, 1},              // 65536 * 65536 = 1 mod 65537
      {0, 5, 65532},
      {5, 0, 65532},
      {32768, 32768, 49153},  // low half smaller than high half
      {2, 32769, 1},
      {65535, 65535, 4},      // (-2) * (-2)
      {0, 1, 0},              // 65536 comes back as 0
  };
  // Each failure prints its two operands, so one bad case can be told from the others.
  for (const auto& c : cases) EXPECT_EQ(IdeaMul(c.a, c.b), c.product) << c.a << " * " << c.b;
}

TEST(IdeaMul, MatchesArithmeticModulo65537) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const auto a = static_cast<std::uint16_t>(rng()), b = static_cast<std::uint16_t>(rng());
    // The 64-bit type is needed because 65536 * 65536 is 2^32, which would overflow 32 bits before
    // the modulo.
    const std::uint64_t wa = a ? a : 65536, wb = b ? b : 65536;
    const auto expected = static_cast<std::uint16_t>(wa * wb % 65537);  // 65536 -> 0
    ASSERT_EQ(IdeaMul(a, b), expected) << a << " * " << b;
  }
}

TEST(IdeaMulInv, EveryWordTimesItsInverseIsOne) {
  EXPECT_EQ(IdeaMulInv(0), 0);
  EXPECT_EQ(IdeaMulInv(1), 1);
  for (std::uint32_t x = 0; x <= 0xFFFF; ++x) {
    const auto w = static_cast<std::uint16_t>(x);
    ASSERT_EQ(IdeaMul(w, IdeaMulInv(w)), 1) << x;
    ASSERT_EQ(IdeaMul(1, w), w) << x;
  }
}

// One known answer: a 16-byte key with one plain block and the cipher block it must give.
struct IdeaVector {
  const char* name;
  std::uint8_t key[16];
  Block plain, cipher;
};

const IdeaVector kIdeaVectors[] = {
    // The published vector with every word least significant byte first.
    {"little-endian",
     {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00},
     {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00},
     {0xFB, 0x11, 0x2B, 0xED, 0x98, 0x01, 0xE5, 0x6D}},
    // The same bytes as published, which this byte order reads differently.
    {"big-endian layout",
     {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08},
     {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03},
     {0x47, 0xAF, 0x0E, 0x93, 0x13, 0x55, 0x8D, 0x8B}},
};

// The decryption schedule comes from IdeaInvertKey of the encryption schedule, not from the key.
// Deciphering the produced block, rather than the stored answer, checks that both directions
// agree.
TEST(Idea, KnownAnswersBothWays) {
  for (const auto& v : kIdeaVectors) {
    SCOPED_TRACE(v.name);
    IdeaKeySchedule enc, dec;
    IdeaExpandKey(v.key, enc);
    IdeaInvertKey(enc, dec);
    Block out;
    IdeaBlock(v.plain.data(), out.data(), enc);
    EXPECT_EQ(out, v.cipher);
    Block back;
    IdeaBlock(out.data(), back.data(), dec);
    EXPECT_EQ(back, v.plain);
  }
}

TEST(Idea, ScheduleOfPublishedKey) {
  // Key words 1..8: the first subkeys are the words, the next eight the
  // key rotated left by 25 bits.
  IdeaKeySchedule z;
  IdeaExpandKey(kIdeaVectors[0].key, z);
  // Rotating words 1..8 left by 25 bits is a 16-bit word shift plus 9 bits. Each new word is (w <<
  // 9) | (next >> 7), and next >> 7 is 0 for these small words. So word 2 gives 0x0400, and the
  // wrapped word 1 comes last as 0x0200.
  const std::uint16_t expected[16] = {1, 2, 3, 4, 5, 6, 7, 8,
                                      0x0400, 0x0600, 0x0800, 0x0A00, 0x0C00, 0x0E00, 0x1000, 0x0200};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(z.z[i], expected[i]) << i;
}

// Checks that IdeaInvertKey gives the same schedule when source and destination are one object,
// and that IdeaBlock gives the same block when input and output share a buffer.
TEST(Idea, InPlaceEqualsSeparate) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 50; ++trial) {
    std::uint8_t key[16];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    IdeaKeySchedule enc, dec, same;
    IdeaExpandKey(key, enc);
    IdeaInvertKey(enc, dec);
    // The copy is inverted in place and compared with dec, which was inverted from a separate
    // source.
    same = enc;
    IdeaInvertKey(same, same);
    ASSERT_EQ(0, std::memcmp(same.z, dec.z, sizeof dec.z));

    Block plain, separate, inplace;
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
    IdeaBlock(plain.data(), separate.data(), enc);
    inplace = plain;
    IdeaBlock(inplace.data(), inplace.data(), enc);
    ASSERT_EQ(inplace, separate);
    IdeaBlock(inplace.data(), inplace.data(), dec);
    ASSERT_EQ(inplace, plain);
  }
}

// A key of all zero bytes expands to subkeys that are all 0, as the loop checks. The round trip
// must still hold for it.
TEST(Idea, AllZeroKeyStillRoundTrips) {
  const std::uint8_t key[16] = {};
  IdeaKeySchedule enc, dec;
  IdeaExpandKey(key, enc);
  for (auto w : enc.z) ASSERT_EQ(w, 0);
  IdeaInvertKey(enc, dec);
  const Block plain = Hex8(0x0123456789ABCDEFull);
  Block c = plain;
  IdeaBlock(c.data(), c.data(), enc);
  EXPECT_NE(c, plain);
  IdeaBlock(c.data(), c.data(), dec);
  EXPECT_EQ(c, plain);
}

// ---- DES ----

const Block kFipsKey = Hex8(0x0123456789ABCDEFull);
const Block kFipsPlain = Hex8(0x4E6F772069732074ull);   // "Now is t"
const Block kFipsCipher = Hex8(0x3FA40E8A984D4815ull);

// The bit-array engine takes the raw key on every call. A non-zero mode encrypts and zero
// decrypts.
Block Slow(const Block& in, const Block& key, std::uint8_t mode) {
  Block out;
  DESBlock(in.data(), out.data(), key.data(), mode);
  return out;
}

// Builds a schedule for one direction: 0 encrypts and non-zero decrypts, the opposite of Slow's
// flag. DESBlockFast works in place, so the input is copied first.
Block Fast(const Block& in, const Block& key, int direction) {
  DESKeySchedule ks;
  DESKeyFast(ks, key.data(), direction);
  Block out = in;
  DESBlockFast(ks, out.data());
  return out;
}

// The flags differ between the engines: Slow needs 1 to encrypt, while Fast needs 0.
TEST(Des, Fips81FirstBlockThroughBothEngines) {
  EXPECT_EQ(Slow(kFipsPlain, kFipsKey, 1), kFipsCipher);
  EXPECT_EQ(Slow(kFipsCipher, kFipsKey, 0), kFipsPlain);
  EXPECT_EQ(Fast(kFipsPlain, kFipsKey, 0), kFipsCipher);
  EXPECT_EQ(Fast(kFipsCipher, kFipsKey, 1), kFipsPlain);
}

TEST(Des, ModeAndDirectionFlags) {
  // Every non-zero mode encrypts; every non-zero direction decrypts.
  for (std::uint8_t mode : {2, 7, 255}) EXPECT_EQ(Slow(kFipsPlain, kFipsKey, mode), kFipsCipher) << int(mode);
  for (int direction : {7, -1}) EXPECT_EQ(Fast(kFipsCipher, kFipsKey, direction), kFipsPlain) << direction;

  DESKeySchedule one, seven;
  DESKeyFast(one, kFipsKey.data(), 1);
  DESKeyFast(seven, kFipsKey.data(), 7);
  // A direction of 7 must build a schedule identical byte for byte to direction 1, not merely one
  // that decrypts the same.
  EXPECT_EQ(0, std::memcmp(&one, &seven, sizeof one));
}

// Each schedule entry holds two 32-bit words per round. Decryption must use the 16 encryption
// rounds in reverse, so entry e pairs with entry 15 - e.
TEST(Des, DecryptionScheduleIsEncryptionReversed) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 20; ++trial) {
    std::uint8_t key[8];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    DESKeySchedule enc, dec;
    DESKeyFast(enc, key, 0);
    DESKeyFast(dec, key, 1);
    for (int e = 0; e < 16; ++e) {
      ASSERT_EQ(dec.entry[e][0], enc.entry[15 - e][0]);
      ASSERT_EQ(dec.entry[e][1], enc.entry[15 - e][1]);
      // Groups are six bits in each byte.
      ASSERT_EQ(enc.entry[e][0] & 0xC0C0C0C0u, 0u);
      ASSERT_EQ(enc.entry[e][1] & 0xC0C0C0C0u, 0u);
    }
  }
}

// The low bit of each key byte is a parity bit. XOR with 0x01 flips all eight of them, and neither
// engine's answer may change.
TEST(Des, ParityBitsAreIgnored) {
  Block flipped = kFipsKey;
  for (auto& b : flipped) b ^= 0x01;
  EXPECT_EQ(Slow(kFipsPlain, flipped, 1), kFipsCipher);
  EXPECT_EQ(Fast(kFipsPlain, flipped, 0), kFipsCipher);
  // Any other bit changes the key.
  Block other = kFipsKey;
  // 0x02 is the next bit up, a real key bit, so both engines must give a different block.
  other[3] ^= 0x02;
  EXPECT_NE(Fast(kFipsPlain, other, 0), kFipsCipher);
  EXPECT_NE(Slow(kFipsPlain, other, 1), kFipsCipher);
}

// Each fill pattern must be fully overwritten, so no old destination bits can reach the result.
TEST(Des, BitArrayEngineIgnoresOldDestinationAndWorksInPlace) {
  for (std::uint8_t fill : {0x00, 0xFF, 0x5A}) {
    Block out;
    out.fill(fill);
    DESBlock(kFipsPlain.data(), out.data(), kFipsKey.data(), 1);
    EXPECT_EQ(out, kFipsCipher) << int(fill);
  }
  Block b = kFipsPlain;
  DESBlock(b.data(), b.data(), kFipsKey.data(), 1);
  EXPECT_EQ(b, kFipsCipher);
  DESBlock(b.data(), b.data(), kFipsKey.data(), 0);
  EXPECT_EQ(b, kFipsPlain);
}

// Bits are numbered from 1, starting at the high bit of byte 0. Bit 1 is 0x80 of bytes[0], bit 9
// is 0x80 of bytes[1], and bit 64 is 0x01 of bytes[7].
TEST(Des, BitHelpers) {
  std::uint8_t bytes[8] = {0x80, 0, 0, 0, 0, 0, 0, 0x01};
  EXPECT_EQ(GetKeyBit(bytes, 1), 1);
  EXPECT_EQ(GetKeyBit(bytes, 2), 0);
  EXPECT_EQ(GetKeyBit(bytes, 64), 1);
  EXPECT_EQ(GetKeyBit(bytes, 63), 0);
  SetKeyBit(bytes, 1, 0);
  SetKeyBit(bytes, 9, 1);
  SetKeyBit(bytes, 64, 2);  // neither 0 nor 1: unchanged
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[7], 0x01);

  std::uint8_t half[28];
  for (int i = 0; i < 28; ++i) half[i] = static_cast<std::uint8_t>(i);
  // RotateHalf rotates the 28 entries left by one: entry 0 moves to the end and every other entry
  // moves down.
  RotateHalf(half);
  for (int i = 0; i < 27; ++i) EXPECT_EQ(half[i], i + 1);
  EXPECT_EQ(half[27], 0);
}

TEST(Des, BothEnginesAgreeOnRandomKeysAndBlocks) {
  // The table engine's SP tables are built at compile time; a wrong entry
  // shows only on the keys and blocks that reach it, and the bit-array
  // engine reads the S-boxes directly.
  std::mt19937 rng(4242);
  for (int trial = 0; trial < 3000; ++trial) {
    Block key, in;
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    for (auto& b : in) b = static_cast<std::uint8_t>(rng());
    // Fast's direction 0 is paired with Slow's mode 1, and Fast's direction 1 with mode 0, to
    // match their opposite flags.
    ASSERT_EQ(Fast(in, key, 0), Slow(in, key, 1)) << "encryption, trial " << trial;
    ASSERT_EQ(Fast(in, key, 1), Slow(in, key, 0)) << "decryption, trial " << trial;
  }
}

TEST(Des, SPTableSpotValues) {
  // S1 at x = 0 gives 14; S8 at x = 63 gives 11.
  const auto& sp = DESSPTables();
  // sp[i][x] is the table for S-box i + 1 at the six-bit input x.
  EXPECT_EQ(sp[0][0], 0x01010400u);
  EXPECT_EQ(sp[7][63], 0x10041000u);
}

// ---- Triple DES ----

const std::uint8_t kTdesKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                   0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01,
                                   0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23};
const Block kTdesPlain = Hex8(0x5468652071756663ull);  // "The qufc"
const Block kTdesCipher = Hex8(0xA826FD8CE53B855Full);

TEST(TripleDes, Sp80067Example) {
  TripleDESSchedule enc, dec;
  // TripleDESKey uses the same direction flag as DESKeyFast: 0 builds the encryption schedule.
  TripleDESKey(enc, kTdesKey, 0);
  TripleDESKey(dec, kTdesKey, 1);
  Block b = kTdesPlain;
  TripleDESBlock(enc, b.data());
  EXPECT_EQ(b, kTdesCipher);
  TripleDESBlock(dec, b.data());
  EXPECT_EQ(b, kTdesPlain);

  // The same through the three single schedules in the stated order.
  DESKeySchedule k1, k2, k3;
  DESKeyFast(k1, kTdesKey, 0);
  // The middle key gets a decryption schedule, so encryption runs as encrypt with key 1, decrypt
  // with key 2, then encrypt with key 3.
  DESKeyFast(k2, kTdesKey + 8, 1);
  DESKeyFast(k3, kTdesKey + 16, 0);
  b = kTdesPlain;
  DESBlockFast(k1, b.data());
  DESBlockFast(k2, b.data());
  DESBlockFast(k3, b.data());
  EXPECT_EQ(b, kTdesCipher);
}

// With three equal keys, the middle decryption undoes the first encryption. One DES encryption
// remains, so the single-DES answer must come out.
TEST(TripleDes, EqualKeysGiveSingleDes) {
  std::uint8_t key[24];
  for (int i = 0; i < 3; ++i) std::memcpy(key + 8 * i, kFipsKey.data(), 8);
  TripleDESSchedule enc, dec;
  TripleDESKey(enc, key, 0);
  TripleDESKey(dec, key, 1);
  Block b = kFipsPlain;
  TripleDESBlock(enc, b.data());
  EXPECT_EQ(b, kFipsCipher);
  TripleDESBlock(dec, b.data());
  EXPECT_EQ(b, kFipsPlain);
}

}  // namespace
}  // namespace kel
