// The IDEA CBC routines over every engine against libgcrypt: random keys,
// some with zero words, and runs of any length cut into calls as the file
// routines cut them.
#include "tests/support/Gcrypt.h"
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "crypto/Engine.h"
#include "crypto/Idea.h"

namespace kel {

// Lets googletest print an Engine parameter by its name instead of as a raw number; it is found
// through the kel namespace by argument lookup.
void PrintTo(Engine engine, std::ostream* os) { *os << EngineName(engine); }

namespace {

using Bytes = std::vector<std::uint8_t>;

// libgcrypt reads every word most significant byte first, we least.
Bytes SwapWords(Bytes b) {
  // Swaps bytes 0 and 1, then 2 and 3, and so on, so {0x01, 0x02, 0x03, 0x04} becomes {0x02, 0x01,
  // 0x04, 0x03}. A lone last byte would stay in place, but every caller passes an even length.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  return b;
}

// Runs libgcrypt's IDEA CBC on a swapped copy and swaps the result back, so both sides see the
// same bytes. A new handle on each call starts the chain at iv, and failures are only recorded, so
// the run goes on.
Bytes TheirCbc(const Bytes& key, const Bytes& iv, const Bytes& in, bool encrypt) {
  EXPECT_TRUE(keltest::InitGcrypt());
  gcry_cipher_hd_t h = nullptr;
  EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CBC, 0), 0);
  EXPECT_EQ(gcry_cipher_setkey(h, SwapWords(key).data(), 16), 0);
  EXPECT_EQ(gcry_cipher_setiv(h, SwapWords(iv).data(), 8), 0);
  Bytes out = SwapWords(in);
  if (!out.empty()) {
    const auto rc = encrypt ? gcry_cipher_encrypt(h, out.data(), out.size(), nullptr, 0)
                            : gcry_cipher_decrypt(h, out.data(), out.size(), nullptr, 0);
    EXPECT_EQ(rc, 0);
  }
  gcry_cipher_close(h);
  return SwapWords(out);
}

Bytes Random(std::mt19937& rng, std::size_t n, bool zeroWords) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  // Zeroes each two-byte word with odds of about one in three.
  if (zeroWords)
    for (std::size_t i = 0; i + 1 < n; i += 2)
      if (rng() % 3 == 0) b[i] = b[i + 1] = 0;
  return b;
}

class IdeaCbcGcrypt : public ::testing::TestWithParam<Engine> {};

TEST_P(IdeaCbcGcrypt, RunsOfAnyLengthInFileChunks) {
  const Engine engine = GetParam();
  std::mt19937 rng(1234u + static_cast<unsigned>(engine));
  const std::size_t counts[] = {1, 7, 8, 9, 16, 31, 32, 33, 1279, 1280, 1281, 2560, 3333};
  // Even runs use plain random words and odd runs add zero words. Runs 0 to 12 take the listed
  // counts, and runs 13 to 25 take a random count from 1 to 4000.
  for (int k = 0; k < 26; ++k) {
    const bool zeroWords = k % 2 == 1;
    const std::size_t blocks = k < 13 ? counts[k] : 1 + rng() % 4000;
    SCOPED_TRACE(::testing::Message() << blocks << " blocks" << (zeroWords ? ", zero words" : ""));
    const Bytes key = Random(rng, 16, zeroWords), iv = Random(rng, 8, false);
    const Bytes plain = Random(rng, 8 * blocks, zeroWords);
    const Bytes cipher = TheirCbc(key, iv, plain, true);
    // The libgcrypt result must decrypt back to the plain text before the routines are compared
    // with it.
    ASSERT_EQ(TheirCbc(key, iv, cipher, false), plain);

    IdeaKeySchedule enc, dec;
    IdeaExpandKey(key.data(), enc);
    IdeaInvertKey(enc, dec);
    // 1280 blocks a call and a short last one, as a file is read.
    Bytes data = plain, chain = iv;
    // For 3333 blocks this makes calls of 1280, 1280 and 773 blocks, and chain carries the last
    // cipher block of each call into the next.
    for (std::size_t at = 0; at < blocks; at += 1280)
      IdeaCbcEncrypt(enc, data.data() + 8 * at, std::min<std::size_t>(1280, blocks - at), chain.data(), engine);
    ASSERT_EQ(data, cipher);
    chain = iv;
    for (std::size_t at = 0; at < blocks; at += 1280)
      IdeaCbcDecrypt(dec, data.data() + 8 * at, std::min<std::size_t>(1280, blocks - at), chain.data(), engine);
    ASSERT_EQ(data, plain);
    // After decryption chain holds the last cipher block, ready for a following call.
    ASSERT_EQ(chain, Bytes(cipher.end() - 8, cipher.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, IdeaCbcGcrypt,
                         ::testing::Values(Engine::Portable, Engine::Sse2, Engine::Avx2, Engine::Avx512),
                         [](const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); });

}  // namespace
}  // namespace kel
