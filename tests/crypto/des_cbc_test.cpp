// The DES and triple DES CBC routines over every engine this processor
// runs, forced one by one: against the serial block routines and the
// bit-array engine, over lengths around every batch size, in pieces, and
// on known answers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "crypto/Des.h"
#include "crypto/Engine.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

Bytes Hex(const char* hex) {
  Bytes b;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    if (*p == ' ') {
      --p;
      continue;
    }
    b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return b;
}

std::vector<Engine> SupportedEngines() {
  std::vector<Engine> engines;
  for (Engine e : {Engine::Portable, Engine::Sse2, Engine::Avx2, Engine::Avx512})
    if (EngineSupported(e)) engines.push_back(e);
  return engines;
}

// Reference CBC, one block routine call per block.
template <class Cipher>
void RefEncrypt(Bytes& data, std::uint8_t chain[8], Cipher cipher) {
  for (std::size_t i = 0; i < data.size(); i += 8) {
    XorBlock(data.data() + i, chain);
    cipher(data.data() + i);
    CopyBlock(chain, data.data() + i);
  }
}

template <class Cipher>
void RefDecrypt(Bytes& data, std::uint8_t chain[8], Cipher cipher) {
  for (std::size_t i = 0; i < data.size(); i += 8) {
    std::uint8_t kept[8];
    CopyBlock(kept, data.data() + i);
    cipher(data.data() + i);
    XorBlock(data.data() + i, chain);
    CopyBlock(chain, kept);
  }
}

// One cipher under test: its CBC entry points and its serial block routine.
struct Cipher {
  const char* name;
  std::size_t keylen;
};
const Cipher kDes{"DES", 8};
const Cipher kTripleDes{"triple DES", 24};

struct Keys {
  Keys(const Cipher& c, const Bytes& key) : triple(c.keylen == 24), raw(key) {
    if (triple) {
      TripleDESKey(tenc, key.data(), 0);
      TripleDESKey(tdec, key.data(), 1);
    } else {
      DESKeyFast(enc, key.data(), 0);
      DESKeyFast(dec, key.data(), 1);
    }
  }
  Engine Encrypt(Bytes& d, std::uint8_t chain[8], Engine e, std::size_t from = 0, std::size_t blocks = ~std::size_t{0}) const {
    if (blocks == ~std::size_t{0}) blocks = d.size() / 8 - from;
    return triple ? TripleDESCbcEncrypt(tenc, d.data() + 8 * from, blocks, chain, e)
                  : DESCbcEncrypt(enc, d.data() + 8 * from, blocks, chain, e);
  }
  Engine Decrypt(Bytes& d, std::uint8_t chain[8], Engine e, std::size_t from = 0, std::size_t blocks = ~std::size_t{0}) const {
    if (blocks == ~std::size_t{0}) blocks = d.size() / 8 - from;
    return triple ? TripleDESCbcDecrypt(tdec, d.data() + 8 * from, blocks, chain, e)
                  : DESCbcDecrypt(dec, d.data() + 8 * from, blocks, chain, e);
  }
  void BlockEncrypt(std::uint8_t* b) const { triple ? TripleDESBlock(tenc, b) : DESBlockFast(enc, b); }
  void BlockDecrypt(std::uint8_t* b) const { triple ? TripleDESBlock(tdec, b) : DESBlockFast(dec, b); }
  // The bit-array engine, which derives the round keys itself.
  void BitArray(std::uint8_t* b, bool encrypt) const {
    if (!triple) {
      DESBlock(b, b, raw.data(), encrypt ? 1 : 0);
    } else if (encrypt) {
      DESBlock(b, b, raw.data(), 1);
      DESBlock(b, b, raw.data() + 8, 0);
      DESBlock(b, b, raw.data() + 16, 1);
    } else {
      DESBlock(b, b, raw.data() + 16, 0);
      DESBlock(b, b, raw.data() + 8, 1);
      DESBlock(b, b, raw.data(), 0);
    }
  }
  bool triple;
  Bytes raw;
  DESKeySchedule enc{}, dec{};
  TripleDESSchedule tenc{}, tdec{};
};

// Block counts around the batch sizes (64, 128, 256, 512), the 1280 blocks
// of a file piece, and odd ones.
const std::size_t kLengths[] = {0,   1,   2,   3,   31,  63,  64,  65,  127, 128,  129,  255,  256,
                                257, 383, 511, 512, 513, 767, 1023, 1024, 1025, 1279, 1280, 1281, 2600};

class DesCbcEngines : public ::testing::TestWithParam<Engine> {};

TEST_P(DesCbcEngines, MatchSerialBlockRoutineAtEveryLength) {
  const Engine engine = GetParam();
  for (const Cipher& c : {kDes, kTripleDes}) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(1000 + static_cast<int>(engine) + static_cast<unsigned>(c.keylen));
    std::vector<std::size_t> lengths(std::begin(kLengths), std::end(kLengths));
    for (int i = 0; i < 6; ++i) lengths.push_back(rng() % 3000);
    for (std::size_t n : lengths) {
      SCOPED_TRACE(n);
      const Keys keys(c, Random(rng, c.keylen));
      const Bytes plain = Random(rng, 8 * n), iv = Random(rng, 8);

      Bytes want = plain;
      std::uint8_t wantChain[8];
      CopyBlock(wantChain, iv.data());
      RefEncrypt(want, wantChain, [&](std::uint8_t* b) { keys.BlockEncrypt(b); });

      Bytes got = plain;
      std::uint8_t chain[8];
      CopyBlock(chain, iv.data());
      keys.Encrypt(got, chain, engine);
      ASSERT_EQ(got, want);
      ASSERT_EQ(Bytes(chain, chain + 8), Bytes(wantChain, wantChain + 8));

      CopyBlock(chain, iv.data());
      const Engine used = keys.Decrypt(got, chain, engine);
      EXPECT_EQ(used, engine);
      ASSERT_EQ(got, plain);
      ASSERT_EQ(Bytes(chain, chain + 8), Bytes(wantChain, wantChain + 8));
    }
  }
}

TEST_P(DesCbcEngines, MatchBitArrayEngine) {
  const Engine engine = GetParam();
  for (const Cipher& c : {kDes, kTripleDes}) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(2000 + static_cast<int>(engine) + static_cast<unsigned>(c.keylen));
    for (std::size_t n : {std::size_t{1}, std::size_t{66}, std::size_t{300}, std::size_t{517}}) {
      SCOPED_TRACE(n);
      const Keys keys(c, Random(rng, c.keylen));
      const Bytes plain = Random(rng, 8 * n);
      std::uint8_t refChain[8] = {}, chain[8] = {};
      Bytes want = plain;
      RefEncrypt(want, refChain, [&](std::uint8_t* b) { keys.BitArray(b, true); });
      Bytes got = plain;
      keys.Encrypt(got, chain, engine);
      ASSERT_EQ(got, want);

      // Decrypt random bytes as a cipher text, so both directions are checked
      // on their own.
      const Bytes cipher = Random(rng, 8 * n);
      ClearBlock(refChain);
      ClearBlock(chain);
      want = cipher;
      RefDecrypt(want, refChain, [&](std::uint8_t* b) { keys.BitArray(b, false); });
      got = cipher;
      keys.Decrypt(got, chain, engine);
      ASSERT_EQ(got, want);
    }
  }
}

// The chain carried across calls of any lengths gives what one call does:
// the file routines call piece by piece, with a short last piece.
TEST_P(DesCbcEngines, PiecesChainLikeOneCall) {
  const Engine engine = GetParam();
  for (const Cipher& c : {kDes, kTripleDes}) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(3000 + static_cast<int>(engine) + static_cast<unsigned>(c.keylen));
    const Keys keys(c, Random(rng, c.keylen));
    const std::vector<std::vector<std::size_t>> splits = {
        {1280, 1280, 1280, 77}, {1, 511, 513, 0, 64, 3}, {255, 257, 1, 1, 700}};
    for (const auto& pieces : splits) {
      std::size_t total = 0;
      for (std::size_t p : pieces) total += p;
      const Bytes plain = Random(rng, 8 * total);
      Bytes whole = plain;
      std::uint8_t wholeChain[8] = {};
      keys.Encrypt(whole, wholeChain, engine);

      Bytes pieced = plain;
      std::uint8_t chain[8] = {};
      std::size_t at = 0;
      for (std::size_t p : pieces) {
        keys.Encrypt(pieced, chain, engine, at, p);
        at += p;
      }
      ASSERT_EQ(pieced, whole);
      ASSERT_EQ(Bytes(chain, chain + 8), Bytes(wholeChain, wholeChain + 8));

      ClearBlock(chain);
      at = 0;
      for (std::size_t p : pieces) {
        keys.Decrypt(pieced, chain, engine, at, p);
        at += p;
      }
      ASSERT_EQ(pieced, plain);
      ASSERT_EQ(Bytes(chain, chain + 8), Bytes(wholeChain, wholeChain + 8));
    }
  }
}

// Known answers: the CBC example of FIPS 81 and the single block of the
// DES validation examples, through each engine; triple DES with three
// equal keys is single DES.
TEST_P(DesCbcEngines, KnownAnswers) {
  const Engine engine = GetParam();
  struct Case {
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0123456789abcdef", "1234567890abcdef", "4e6f772069732074 68652074696d6520 666f7220616c6c20",
       "e5c7cdde872bf27c 43e934008c389c0f 683788499a7c05f6"},
      {"133457799bbcdff1", "0000000000000000", "0123456789abcdef", "85e813540f0ab405"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.key);
    const Bytes key = Hex(k.key), plain = Hex(k.plain), cipher = Hex(k.cipher);
    Bytes key3;
    for (int i = 0; i < 3; ++i) key3.insert(key3.end(), key.begin(), key.end());
    for (const Keys& keys : {Keys(kDes, key), Keys(kTripleDes, key3)}) {
      SCOPED_TRACE(keys.triple ? "triple" : "single");
      Bytes data = plain;
      Bytes chain = Hex(k.iv);
      keys.Encrypt(data, chain.data(), engine);
      EXPECT_EQ(data, cipher);
      chain = Hex(k.iv);
      keys.Decrypt(data, chain.data(), engine);
      EXPECT_EQ(data, plain);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forced, DesCbcEngines, ::testing::ValuesIn(SupportedEngines()),
                         [](const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); });

// The engine a call may use is the most it runs: an engine above what the
// processor has falls back to the best it does have.
TEST(DesCbcEngineChoice, FallsBackToBestSupported) {
  DESKeySchedule ks{};
  std::uint8_t data[8] = {}, chain[8] = {};
  EXPECT_EQ(DESCbcDecrypt(ks, data, 1, chain, Engine::Avx512), BestEngine());
  EXPECT_EQ(DESCbcDecrypt(ks, data, 1, chain, Engine::Portable), Engine::Portable);
}

}  // namespace
}  // namespace kel
