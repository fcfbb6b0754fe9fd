// The CBC routines that take the checksum alongside (DES, triple DES and
// IDEA, every engine forced one by one) against UpdateCRC over the plain
// bytes and the same routine without it: counts around every engine's
// batch, checksummed bytes ending anywhere in the last batch or before it,
// the short starts, and the checksum and chain carried across calls of any
// length.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

#include "crypto/CRC32.h"
#include "crypto/Des.h"
#include "crypto/Engine.h"
#include "crypto/Idea.h"

namespace kel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills n bytes with the low eight bits of each draw; n of 0 gives an empty vector. Every test
// seeds its own generator, so keys, data and piece sizes are the same on every run.
Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Both schedules of each cipher from one key.
struct DesKeys {
  // The last argument picks the direction, 0 for encryption and 1 for decryption, so PlainCall and
  // CRCCall can choose a schedule by their decrypt flag.
  explicit DesKeys(const Bytes& key) {
    DESKeyFast(enc, key.data(), 0);
    DESKeyFast(dec, key.data(), 1);
  }
  DESKeySchedule enc, dec;
};

// Same pattern as DesKeys; each cipher gets the same 24 random key bytes from the tests.
struct TripleDesKeys {
  explicit TripleDesKeys(const Bytes& key) {
    TripleDESKey(enc, key.data(), 0);
    TripleDESKey(dec, key.data(), 1);
  }
  TripleDESSchedule enc, dec;
};

// The decryption schedule is not built from the key but by inverting the expanded encryption
// schedule.
struct IdeaKeys {
  explicit IdeaKeys(const Bytes& key) {
    IdeaExpandKey(key.data(), enc);
    IdeaInvertKey(enc, dec);
  }
  IdeaKeySchedule enc, dec;
};

using Plain = Engine (*)(const Bytes& key, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine e);
using WithCRC = Engine (*)(const Bytes& key, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                           std::uint32_t& crc, std::size_t crcBytes, Engine e);

// Fits each cipher's plain CBC routine to the one Plain signature so that kMethods can hold all
// three. The schedules are rebuilt from the key on every call, so across split calls only the
// chain bytes carry state.
template <class Keys, auto routine, bool decrypt>
Engine PlainCall(const Bytes& key, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine e) {
  const Keys keys(key);
  return routine(decrypt ? keys.dec : keys.enc, data, blocks, chain, e);
}

// The checksum twin of PlainCall. crc is a reference, so a checksum started in one call goes on in
// the next.
template <class Keys, auto routine, bool decrypt>
Engine CRCCall(const Bytes& key, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], std::uint32_t& crc,
               std::size_t crcBytes, Engine e) {
  const Keys keys(key);
  return routine(decrypt ? keys.dec : keys.enc, data, blocks, chain, crc, crcBytes, e);
}

// One cipher's routines, plain and with the checksum.
struct Method {
  const char* name;
  Plain decrypt;
  WithCRC decryptCRC;
  Plain encrypt;
  WithCRC encryptCRC;
};

// Each entry uses the same Keys type and direction for its plain and checksum routines, so within
// an entry the two calls differ only in the checksum work.
const Method kMethods[] = {
    {"DES", PlainCall<DesKeys, DESCbcDecrypt, true>, CRCCall<DesKeys, DESCbcDecryptCRC, true>,
     PlainCall<DesKeys, DESCbcEncrypt, false>, CRCCall<DesKeys, DESCbcEncryptCRC, false>},
    {"triple DES", PlainCall<TripleDesKeys, TripleDESCbcDecrypt, true>,
     CRCCall<TripleDesKeys, TripleDESCbcDecryptCRC, true>, PlainCall<TripleDesKeys, TripleDESCbcEncrypt, false>,
     CRCCall<TripleDesKeys, TripleDESCbcEncryptCRC, false>},
    {"IDEA", PlainCall<IdeaKeys, IdeaCbcDecrypt, true>, CRCCall<IdeaKeys, IdeaCbcDecryptCRC, true>,
     PlainCall<IdeaKeys, IdeaCbcEncrypt, false>, CRCCall<IdeaKeys, IdeaCbcEncryptCRC, false>},
};

// Parameterised by engine. SetUp skips an engine that EngineSupported rejects, so a processor
// without it reports the test as skipped, not failed.
class CbcCRC : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (!EngineSupported(GetParam())) GTEST_SKIP() << EngineName(GetParam()) << " is not on this processor";
  }
};

// Batches are 8 to 512 blocks (IDEA 8 to 32, DES 64 to 512); the counts sit
// on and around them, and the byte counts cut them short in the first
// bytes (fewer than the rider's start of four), inside the last block as
// the file routines do, a batch before the end, and beyond the blocks.
TEST_P(CbcCRC, DecryptionMatchesDecryptThenUpdateCRC) {
  std::mt19937 rng(24680u);
  struct Case {
    std::size_t blocks;
    std::size_t crcBytes;
  } cases[] = {
      {0, 0},       {1, 0},       {1, 3},       {1, 4},       {1, 8},       {2, 9},       {7, 55},
      {8, 64},      {9, 72},      {15, 113},    {16, 128},    {17, 130},    {31, 248},    {32, 256},
      {33, 257},    {63, 500},    {64, 512},    {65, 513},    {100, 80},    {255, 2039},  {256, 2048},
      {257, 2056},  {511, 4088},  {512, 4096},  {513, 4097},  {600, 4096},  {1024, 8190}, {1100, 8800},
      {1280, 10240}, {1281, 10241}, {20480, 163833}, {20480, 163840}, {3, 100},
  };
  // Zero, all ones, the top and bottom bits set, and one random value. One of them is picked per
  // case by rng() % 4.
  const std::uint32_t starts[] = {0, 0xFFFFFFFFu, 0x80000001u, static_cast<std::uint32_t>(rng())};
  for (const Method& m : kMethods) {
    for (const auto& c : cases) {
      const std::uint32_t start = starts[rng() % 4];
      SCOPED_TRACE(::testing::Message() << m.name << ", " << c.blocks << " blocks, " << c.crcBytes << " bytes, start "
                                        << start);
      const Bytes key = Random(rng, 24);
      const Bytes cipher = Random(rng, 8 * c.blocks);
      const Bytes chainStart = Random(rng, 8);

      Bytes expected = cipher;
      Bytes expectedChain = chainStart;
      // The reference decrypts in place with the plain routine, then checksums the plaintext it
      // produced.
      const Engine expectedEngine = m.decrypt(key, expected.data(), c.blocks, expectedChain.data(), GetParam());
      // Clamped to the data. {3, 100} covers 24 bytes, and {1024, 8190} stops two bytes short of
      // 8192. {100, 80} stops ten blocks in, long before the end.
      const std::size_t counted = std::min(c.crcBytes, expected.size());
      const std::uint32_t expectedCrc = UpdateCRC(start, expected.data(), static_cast<std::int32_t>(counted));

      Bytes data = cipher;
      Bytes chain = chainStart;
      std::uint32_t crc = start;
      // The checksum routine must report the same engine that the plain routine reported for the
      // same request.
      EXPECT_EQ(m.decryptCRC(key, data.data(), c.blocks, chain.data(), crc, c.crcBytes, GetParam()), expectedEngine);
      // Checksum, plaintext and final chain must all agree, so a wrong checksum cannot hide behind
      // correct output.
      ASSERT_EQ(crc, expectedCrc);
      ASSERT_EQ(data, expected);
      ASSERT_EQ(chain, expectedChain);
    }
  }
}

// Pieces as the file routines cut them (16 chunks of 1280 blocks, a short
// last one whose checksum stops in its last block) and ragged ones.
TEST_P(CbcCRC, DecryptionCarriesAcrossCallsOfAnyLength) {
  std::mt19937 rng(97531u);
  // 21180 blocks is 169440 bytes. The checksum stops five bytes short, three bytes into the last
  // block.
  const std::size_t total = 20480 + 700;
  const std::size_t counted = 8 * total - 5;
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    const Bytes key = Random(rng, 24);
    const Bytes cipher = Random(rng, 8 * total);
    const Bytes start = Random(rng, 8);
    Bytes whole = cipher;
    Bytes wholeChain = start;
    // The reference always uses the portable engine, so each forced engine is measured against it.
    m.decrypt(key, whole.data(), total, wholeChain.data(), Engine::Portable);
    const std::uint32_t wholeCrc = UpdateCRC(0xA5A5A5A5u, whole.data(), static_cast<std::int32_t>(counted));

    std::vector<std::size_t> random;
    // rng() % 1500 can give 0, so empty calls occur. Each piece is at most what is left, so the
    // pieces sum to exactly total.
    for (std::size_t left = total; left > 0;) {
      const std::size_t n = std::min<std::size_t>(left, rng() % 1500);
      random.push_back(n);
      left -= n;
    }
    const std::vector<std::size_t> fileLike = {20480, 700};
    const std::vector<std::size_t> ragged = {1, 2, 0, 33, 511, 513, 7, 20113};
    for (const auto& pieces : {fileLike, ragged, random}) {
      Bytes data = cipher;
      Bytes chain = start;
      std::uint32_t crc = 0xA5A5A5A5u;
      std::size_t at = 0;
      for (std::size_t n : pieces) {
        // This call's checksummed bytes are what remains of counted after at blocks, capped at the
        // piece. For fileLike the first piece takes 163840 and the second the remaining 5595 of
        // its 5600. The inner min keeps the subtraction from going below zero.
        const std::size_t bytes = std::min(8 * n, counted - std::min(counted, 8 * at));
        m.decryptCRC(key, data.data() + 8 * at, n, chain.data(), crc, bytes, GetParam());
        at += n;
      }
      // The ragged list sums to 21180 as well: 1+2+0+33+511+513+7+20113.
      ASSERT_EQ(at, total);
      ASSERT_EQ(crc, wholeCrc);
      ASSERT_EQ(data, whole);
      ASSERT_EQ(chain, wholeChain);
    }
  }
}

// Encryption takes the checksum of the plain bytes before they are
// overwritten: the same counts, and pieces as the file routines cut them.
TEST_P(CbcCRC, EncryptionMatchesUpdateCRCThenEncrypt) {
  std::mt19937 rng(13579u);
  const std::size_t cases[][2] = {{0, 0},     {1, 0},       {1, 3},       {1, 8},        {2, 11},      {2, 12},
                                  {2, 13},    {3, 20},      {3, 21},      {3, 24},       {4, 100},     {17, 129},
                                  {64, 505},  {512, 4096},  {1281, 10241}, {20480, 163833}, {20480, 163840}};
  for (const Method& m : kMethods) {
    for (const auto& c : cases) {
      const std::size_t blocks = c[0], crcBytes = c[1];
      const std::uint32_t start = static_cast<std::uint32_t>(rng());
      SCOPED_TRACE(::testing::Message() << m.name << ", " << blocks << " blocks, " << crcBytes << " bytes");
      const Bytes key = Random(rng, 24);
      const Bytes plain = Random(rng, 8 * blocks);
      const Bytes chainStart = Random(rng, 8);

      Bytes expected = plain;
      Bytes expectedChain = chainStart;
      // Taken over plain before the routine overwrites it in place, which is the reverse of
      // decryption, where the checksum is over the output.
      const std::uint32_t expectedCrc =
          UpdateCRC(start, plain.data(), static_cast<std::int32_t>(std::min(crcBytes, plain.size())));
      // The plain call runs on its own copy, so plain stays intact for the checksum comparison.
      const Engine expectedEngine = m.encrypt(key, expected.data(), blocks, expectedChain.data(), GetParam());

      Bytes data = plain;
      Bytes chain = chainStart;
      std::uint32_t crc = start;
      EXPECT_EQ(m.encryptCRC(key, data.data(), blocks, chain.data(), crc, crcBytes, GetParam()), expectedEngine);
      ASSERT_EQ(crc, expectedCrc);
      ASSERT_EQ(data, expected);
      ASSERT_EQ(chain, expectedChain);
    }
  }
}

TEST_P(CbcCRC, EncryptionCarriesAcrossCallsOfAnyLength) {
  std::mt19937 rng(86420u);
  const std::size_t total = 20480 + 700;
  const std::size_t counted = 8 * total - 5;
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    const Bytes key = Random(rng, 24);
    const Bytes plain = Random(rng, 8 * total);
    const Bytes start = Random(rng, 8);
    Bytes whole = plain;
    Bytes wholeChain = start;
    // Again the portable engine is the reference for every parameter.
    m.encrypt(key, whole.data(), total, wholeChain.data(), Engine::Portable);
    // Taken over the untouched plaintext, because encryption checksums what it reads, not what it
    // writes.
    const std::uint32_t wholeCrc = UpdateCRC(0x3C3C3C3Cu, plain.data(), static_cast<std::int32_t>(counted));
    for (const std::vector<std::size_t>& pieces :
         {std::vector<std::size_t>{20480, 700}, std::vector<std::size_t>{1, 2, 0, 33, 511, 513, 7, 20113}}) {
      Bytes data = plain;
      Bytes chain = start;
      std::uint32_t crc = 0x3C3C3C3Cu;
      std::size_t at = 0;
      for (std::size_t n : pieces) {
        // Same slicing as in decryption: the checksum reaches into the second piece and stops five
        // bytes before the end.
        const std::size_t bytes = std::min(8 * n, counted - std::min(counted, 8 * at));
        m.encryptCRC(key, data.data() + 8 * at, n, chain.data(), crc, bytes, GetParam());
        at += n;
      }
      ASSERT_EQ(at, total);
      ASSERT_EQ(crc, wholeCrc);
      ASSERT_EQ(data, whole);
      ASSERT_EQ(chain, wholeChain);
    }
  }
}

// The four engines become test-name suffixes through EngineName, and SetUp skips those the machine
// lacks.
INSTANTIATE_TEST_SUITE_P(Engines, CbcCRC,
                         ::testing::Values(Engine::Portable, Engine::Sse2, Engine::Avx2, Engine::Avx512),
                         [](const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); });

}  // namespace
}  // namespace kel
