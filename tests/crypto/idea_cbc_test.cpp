// The IDEA CBC routines over every engine, forced one by one, against
// IdeaBlock chained by hand: any count of blocks (short, partial and whole
// batches), the chain carried across calls, and the zero words where the
// multiplication takes its 65536 branch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "crypto/CRC32.h"
#include "crypto/Engine.h"
#include "crypto/Idea.h"
#include "crypto/IdeaMul.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Keys {
  explicit Keys(const std::uint8_t key[16]) {
    IdeaExpandKey(key, enc);
    IdeaInvertKey(enc, dec);
  }
  IdeaKeySchedule enc, dec;
};

Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Random words, about a quarter of them 0x0000, so that the lanes of one
// batch take the zero branch and the ordinary one side by side.
Bytes RandomWithZeroWords(std::mt19937& rng, std::size_t n) {
  Bytes b = Random(rng, n);
  for (std::size_t i = 0; i + 1 < n; i += 2)
    if (rng() % 4 == 0) b[i] = b[i + 1] = 0;
  return b;
}

void ReferenceEncrypt(const IdeaKeySchedule& z, Bytes& data, std::uint8_t chain[8]) {
  for (std::size_t i = 0; i < data.size(); i += 8) {
    XorBlock(&data[i], chain);
    IdeaBlock(&data[i], &data[i], z);
    CopyBlock(chain, &data[i]);
  }
}

void ReferenceDecrypt(const IdeaKeySchedule& z, Bytes& data, std::uint8_t chain[8]) {
  for (std::size_t i = 0; i < data.size(); i += 8) {
    std::uint8_t kept[8];
    CopyBlock(kept, &data[i]);
    IdeaBlock(&data[i], &data[i], z);
    XorBlock(&data[i], chain);
    CopyBlock(chain, kept);
  }
}

Bytes Chain(const std::uint8_t c[8]) { return Bytes(c, c + 8); }

// What a call that may use `most` must have used.
Engine Expected(Engine most) {
  for (int e = static_cast<int>(most); e > 0; --e)
    if (EngineSupported(static_cast<Engine>(e))) return static_cast<Engine>(e);
  return Engine::Portable;
}

// Encrypts and decrypts `plain` in one call each with `engine` and compares
// data and chain with the block routine; the chain starts at `start`.
void CheckRun(Engine engine, const Keys& keys, const Bytes& plain, const Bytes& start) {
  const std::size_t blocks = plain.size() / 8;
  Bytes expected = plain;
  Bytes expectedChain = start;
  ReferenceEncrypt(keys.enc, expected, expectedChain.data());

  Bytes data = plain;
  Bytes chain = start;
  EXPECT_EQ(IdeaCbcEncrypt(keys.enc, data.data(), blocks, chain.data(), engine), Engine::Portable);
  ASSERT_EQ(data, expected) << blocks << " blocks, encrypt";
  ASSERT_EQ(chain, expectedChain) << blocks << " blocks, encrypt";

  Bytes back = expected;
  Bytes backChain = start;
  ReferenceDecrypt(keys.dec, back, backChain.data());
  ASSERT_EQ(back, plain);

  chain = start;
  EXPECT_EQ(IdeaCbcDecrypt(keys.dec, data.data(), blocks, chain.data(), engine), Expected(engine));
  ASSERT_EQ(data, plain) << blocks << " blocks, decrypt";
  ASSERT_EQ(chain, backChain) << blocks << " blocks, decrypt";
}

}  // namespace

// Engines by name in the test output.
void PrintTo(Engine engine, std::ostream* os) { *os << EngineName(engine); }

namespace {

class IdeaCbcEngine : public ::testing::TestWithParam<Engine> {};

TEST_P(IdeaCbcEngine, AnyCountOfBlocksMatchesTheBlockRoutine) {
  const Engine engine = GetParam();
  std::mt19937 rng(4711u + static_cast<unsigned>(engine));
  // Around the batch sizes 8, 16 and 32, a file chunk (1280) and beyond.
  std::vector<std::size_t> counts = {0,  1,  2,  3,  5,  7,  8,  9,  15, 16,  17,   24,   31,   32,  33,
                                     47, 48, 63, 64, 65, 95, 96, 97, 99, 255, 1279, 1280, 1281, 2563};
  for (int i = 0; i < 12; ++i) counts.push_back(rng() % 3000);
  for (std::size_t n : counts) {
    SCOPED_TRACE(n);
    const Bytes key = Random(rng, 16);
    CheckRun(engine, Keys(key.data()), Random(rng, 8 * n), Random(rng, 8));
  }
}

TEST_P(IdeaCbcEngine, ChainCarriesAcrossCallsOfAnyLength) {
  const Engine engine = GetParam();
  std::mt19937 rng(99u + static_cast<unsigned>(engine));
  const Bytes key = Random(rng, 16);
  const Keys keys(key.data());
  const Bytes start = Random(rng, 8);
  const std::size_t total = 4000;
  const Bytes plain = Random(rng, 8 * total);

  Bytes whole = plain;
  Bytes wholeChain = start;
  ReferenceEncrypt(keys.enc, whole, wholeChain.data());

  // Chunks as the file routines cut them, then ragged ones.
  const std::vector<std::size_t> chunks[] = {{1280, 1280, 1280, 160}, {1, 7, 8, 9, 31, 33, 1, 16, 64, 15, 3815}};
  std::vector<std::size_t> random;
  for (std::size_t left = total; left > 0;) {
    const std::size_t n = std::min<std::size_t>(left, rng() % 80);
    random.push_back(n);
    left -= n;
  }
  for (const auto& pieces : {chunks[0], chunks[1], random}) {
    Bytes data = plain;
    Bytes chain = start;
    std::size_t at = 0;
    for (std::size_t n : pieces) {
      IdeaCbcEncrypt(keys.enc, data.data() + 8 * at, n, chain.data(), engine);
      at += n;
    }
    ASSERT_EQ(at, total);
    ASSERT_EQ(data, whole);
    ASSERT_EQ(chain, wholeChain);

    chain = start;
    at = 0;
    for (std::size_t n : pieces) {
      IdeaCbcDecrypt(keys.dec, data.data() + 8 * at, n, chain.data(), engine);
      at += n;
    }
    ASSERT_EQ(data, plain);
    ASSERT_EQ(chain, Chain(&whole[8 * (total - 1)]));
  }
}

TEST_P(IdeaCbcEngine, ZeroWordsInKeyAndData) {
  const Engine engine = GetParam();
  std::mt19937 rng(2024u + static_cast<unsigned>(engine));
  struct Case {
    const char* what;
    std::uint8_t key[16];
  } cases[] = {
      {"all zero", {}},
      {"first and fourth word zero",
       {0, 0, 0x12, 0x34, 0x56, 0x78, 0, 0, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44}},
      {"every other word zero", {0xAB, 0xCD, 0, 0, 0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0, 0x9A, 0xBC, 0, 0}},
      {"only the last bit", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"all ones", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Keys keys(c.key);
    CheckRun(engine, keys, Bytes(8 * 77, 0), Bytes(8, 0));
    CheckRun(engine, keys, Bytes(8 * 40, 0xFF), Bytes(8, 0));
    CheckRun(engine, keys, RandomWithZeroWords(rng, 8 * 301), RandomWithZeroWords(rng, 8));
  }
  for (int k = 0; k < 20; ++k) {
    const Bytes key = RandomWithZeroWords(rng, 16);
    CheckRun(engine, Keys(key.data()), RandomWithZeroWords(rng, 8 * 133), Bytes(8, 0));
  }
}

TEST_P(IdeaCbcEngine, KnownAnswer) {
  // The published key and block with every word least significant byte
  // first; four blocks from a zero start.
  const std::uint8_t key[16] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0};
  const Bytes plain = {0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 1, 0, 2, 0, 3, 0};
  const Bytes cipher = {0xFB, 0x11, 0x2B, 0xED, 0x98, 0x01, 0xE5, 0x6D, 0x2B, 0x79, 0xB5, 0x0D, 0xCA, 0xD6, 0xC5, 0x07,
                        0x09, 0xC9, 0x3D, 0x40, 0x76, 0xFD, 0x76, 0x79, 0xB3, 0x6C, 0xAF, 0x8A, 0xA2, 0x0D, 0x73, 0xE9};
  const Keys keys(key);
  Bytes data = plain;
  std::uint8_t chain[8] = {};
  IdeaCbcEncrypt(keys.enc, data.data(), 4, chain, GetParam());
  EXPECT_EQ(data, cipher);
  std::memset(chain, 0, 8);
  IdeaCbcDecrypt(keys.dec, data.data(), 4, chain, GetParam());
  EXPECT_EQ(data, plain);
}

// The checksum taken inside the encryption loop against UpdateCRC over the
// plain bytes and IdeaCbcEncrypt after it: lengths around the start-up and
// the one- and two-block edges, the file routines' last piece (plain bytes
// ending inside the last block), a count beyond the blocks, which is cut to
// them, and start values with high, low and mixed bits set.
TEST(IdeaCbcEncryptCRC, MatchesUpdateCRCThenEncrypt) {
  std::mt19937 rng(8642u);
  struct Case {
    std::size_t blocks;
    std::size_t crcBytes;
  } cases[] = {
      {0, 0},      {1, 0},      {1, 1},     {1, 7},     {1, 8},         {2, 11},
      {2, 12},     {2, 13},     {2, 16},    {3, 17},    {3, 19},        {3, 20},
      {3, 21},     {3, 24},     {3, 25},    {4, 25},    {17, 129},      {64, 505},
      {64, 511},   {64, 512},   {1280, 10240},          {1281, 10241},  {20480, 163833},
      {20480, 163840},
  };

  const std::uint32_t starts[] = {0, 0xFFFFFFFFu, 0x80000001u, 0x12345678u, static_cast<std::uint32_t>(rng())};
  for (const auto& c : cases) {
    for (std::uint32_t start : starts) {
      SCOPED_TRACE(::testing::Message() << c.blocks << " blocks, " << c.crcBytes << " bytes, start " << start);
      const Bytes key = RandomWithZeroWords(rng, 16);
      const Keys keys(key.data());
      const Bytes plain = RandomWithZeroWords(rng, 8 * c.blocks);
      const Bytes chainStart = Random(rng, 8);
      const std::size_t counted = std::min(c.crcBytes, plain.size());

      Bytes expected = plain;
      Bytes expectedChain = chainStart;
      const std::uint32_t expectedCrc = UpdateCRC(start, plain.data(), static_cast<std::int32_t>(counted));
      IdeaCbcEncrypt(keys.enc, expected.data(), c.blocks, expectedChain.data(), Engine::Portable);

      Bytes data = plain;
      Bytes chain = chainStart;
      std::uint32_t crc = start;
      EXPECT_EQ(IdeaCbcEncryptCRC(keys.enc, data.data(), c.blocks, chain.data(), crc, c.crcBytes, ActiveEngine()),
                Engine::Portable);
      ASSERT_EQ(crc, expectedCrc);
      ASSERT_EQ(data, expected);
      ASSERT_EQ(chain, expectedChain);
    }
  }
}

// Checksum and chain carried from call to call, in pieces as the file
// routines cut them and in ragged ones.
TEST(IdeaCbcEncryptCRC, CarriesAcrossCallsOfAnyLength) {
  std::mt19937 rng(1357u);
  const Bytes key = Random(rng, 16);
  const Keys keys(key.data());
  const std::size_t total = 5000;
  const Bytes plain = Random(rng, 8 * total);
  const Bytes start = Random(rng, 8);
  Bytes whole = plain;
  Bytes wholeChain = start;
  const std::uint32_t wholeCrc = UpdateCRC(0x5A5A5A5Au, plain.data(), static_cast<std::int32_t>(plain.size()));
  ReferenceEncrypt(keys.enc, whole, wholeChain.data());

  std::vector<std::size_t> random;
  for (std::size_t left = total; left > 0;) {
    const std::size_t n = std::min<std::size_t>(left, rng() % 40);
    random.push_back(n);
    left -= n;
  }
  const std::vector<std::size_t> fileLike = {1280, 1280, 1280, 1160};
  const std::vector<std::size_t> ragged = {1, 2, 1, 3, 7, 0, 2, 1, 4983};
  for (const auto& pieces : {fileLike, ragged, random}) {
    Bytes data = plain;
    Bytes chain = start;
    std::uint32_t crc = 0x5A5A5A5Au;
    std::size_t at = 0;
    for (std::size_t n : pieces) {
      IdeaCbcEncryptCRC(keys.enc, data.data() + 8 * at, n, chain.data(), crc, 8 * n, Engine::Portable);
      at += n;
    }
    ASSERT_EQ(at, total);
    ASSERT_EQ(crc, wholeCrc);
    ASSERT_EQ(data, whole);
    ASSERT_EQ(chain, wholeChain);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, IdeaCbcEngine,
                         ::testing::Values(Engine::Portable, Engine::Sse2, Engine::Avx2, Engine::Avx512),
                         [](const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); });

// The shorter multiplications of the serial routines over every a, for
// subkeys at the edges and a spread of others.
TEST(IdeaMulForms, AgreeWithIdeaMulForEveryWord) {
  std::vector<std::uint16_t> keys = {0, 1, 2, 3, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
  std::mt19937 rng(31);
  for (int i = 0; i < 24; ++i) keys.push_back(static_cast<std::uint16_t>(rng()));
  for (std::uint16_t k : keys) {
    const std::uint64_t f = IdeaWideFactor(k);
    for (std::uint32_t x = 0; x <= 0xFFFF; ++x) {
      const auto a = static_cast<std::uint16_t>(x);
      const std::uint16_t expected = IdeaMul(a, k);
      ASSERT_EQ(IdeaMulNarrow(a, k), expected) << a << " * " << k;
      ASSERT_EQ(IdeaMulWide(a, f, k), expected) << a << " * " << k;
    }
  }
}

}  // namespace
}  // namespace kel
