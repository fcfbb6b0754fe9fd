// Cross-check of IDEA, DES and triple DES against libgcrypt over many
// seeded random keys and blocks, single blocks and CBC runs.
#include "tests/support/Gcrypt.h"
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "crypto/Des.h"
#include "crypto/Engine.h"
#include "crypto/Idea.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Owns one libgcrypt cipher handle. The constructor opens it, allows weak keys, sets the key, and
// in CBC mode sets an all-zero start block. The destructor closes it, and copying is deleted so
// the handle is closed only once.
class Gcry {
 public:
  Gcry(int algo, int mode, const std::uint8_t* key, std::size_t keylen) {
    EXPECT_TRUE(keltest::InitGcrypt());
    EXPECT_EQ(gcry_cipher_open(&h_, algo, mode, 0), 0);
    // Without this allowance, random keys that hit a weak DES key, and the fixed keys of the
    // weak-key test, could not be used for comparison.
    gcry_cipher_ctl(h_, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    // With weak keys allowed, setkey still reports them but uses the key.
    const auto rc = gpg_err_code(gcry_cipher_setkey(h_, key, keylen));
    EXPECT_TRUE(rc == GPG_ERR_NO_ERROR || rc == GPG_ERR_WEAK_KEY) << rc;
    if (mode == GCRY_CIPHER_MODE_CBC) {
      const std::uint8_t iv[8] = {};
      // The zero start block matches the chain that ClearBlock clears in the CBC tests below.
      gcry_cipher_setiv(h_, iv, 8);
    }
  }
  ~Gcry() { gcry_cipher_close(h_); }
  Gcry(const Gcry&) = delete;
  Gcry& operator=(const Gcry&) = delete;

  // Encrypts into a new buffer of the same size. In CBC mode the handle would carry its chain
  // across calls, but each test calls this only once per handle.
  Bytes Encrypt(const Bytes& in) {
    Bytes out(in.size());
    EXPECT_EQ(gcry_cipher_encrypt(h_, out.data(), out.size(), in.data(), in.size()), 0);
    return out;
  }

 private:
  gcry_cipher_hd_t h_ = nullptr;
};

Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Our IDEA takes words least significant byte first, libgcrypt most
// significant byte first.
Bytes SwapWords(Bytes b) {
  // Swaps each byte pair, so the bytes 01 00 become 00 01. Every size used here is even.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  return b;
}

// Block-cipher adapters over our routines, one block in place.
struct Cipher {
  const char* name;
  int algo;
  std::size_t keylen;
  // Only IDEA needs its key, input and output swapped to libgcrypt's byte order.
  bool swap;  // IDEA word order
};

const Cipher kCiphers[] = {
    {"DES", GCRY_CIPHER_DES, 8, false},
    {"3DES", GCRY_CIPHER_3DES, 24, false},
    {"IDEA", GCRY_CIPHER_IDEA, 16, true},
};

// Builds both schedules, but only for the selected algorithm; the other schedules stay zeroed. The
// IDEA decryption schedule is inverted from the encryption schedule, not from the key.
struct Ours {
  Ours(const Cipher& c, const Bytes& key) : algo(c.algo) {
    if (algo == GCRY_CIPHER_DES) {
      DESKeyFast(des_enc, key.data(), 0);
      DESKeyFast(des_dec, key.data(), 1);
    } else if (algo == GCRY_CIPHER_3DES) {
      TripleDESKey(tdes_enc, key.data(), 0);
      TripleDESKey(tdes_dec, key.data(), 1);
    } else {
      IdeaExpandKey(key.data(), idea_enc);
      IdeaInvertKey(idea_enc, idea_dec);
    }
  }
  void Encrypt(std::uint8_t* b) const {
    if (algo == GCRY_CIPHER_DES) DESBlockFast(des_enc, b);
    else if (algo == GCRY_CIPHER_3DES) TripleDESBlock(tdes_enc, b);
    else IdeaBlock(b, b, idea_enc);
  }
  void Decrypt(std::uint8_t* b) const {
    if (algo == GCRY_CIPHER_DES) DESBlockFast(des_dec, b);
    else if (algo == GCRY_CIPHER_3DES) TripleDESBlock(tdes_dec, b);
    else IdeaBlock(b, b, idea_dec);
  }
  int algo;
  DESKeySchedule des_enc{}, des_dec{};
  TripleDESSchedule tdes_enc{}, tdes_dec{};
  IdeaKeySchedule idea_enc{}, idea_dec{};
};

TEST(GcryptCrossCheck, EcbBlocksUnderRandomKeys) {
  for (const auto& c : kCiphers) {
    SCOPED_TRACE(c.name);
    // Adding the algorithm number to the seed gives each cipher its own keys and blocks.
    std::mt19937 rng(20240501u + c.algo);
    for (int k = 0; k < 500; ++k) {
      const Bytes key = Random(rng, c.keylen);
      const Ours ours(c, key);
      Gcry theirs(c.algo, GCRY_CIPHER_MODE_ECB, c.swap ? SwapWords(key).data() : key.data(), c.keylen);
      const Bytes plain = Random(rng, 8 * 8);
      // ECB encrypts each of the 8 blocks independently, so one libgcrypt call compares with 8
      // separate block calls.
      Bytes expected = c.swap ? SwapWords(theirs.Encrypt(SwapWords(plain))) : theirs.Encrypt(plain);
      Bytes got = plain;
      for (std::size_t i = 0; i < got.size(); i += 8) ours.Encrypt(got.data() + i);
      ASSERT_EQ(got, expected) << "key " << k;
      for (std::size_t i = 0; i < got.size(); i += 8) ours.Decrypt(got.data() + i);
      ASSERT_EQ(got, plain) << "key " << k;
    }
  }
}

TEST(GcryptCrossCheck, DesWeakAndSemiWeakKeys) {
  const std::uint64_t keys[] = {0x0101010101010101ull, 0xFEFEFEFEFEFEFEFEull, 0xE0E0E0E0F1F1F1F1ull,
                                0x1F1F1F1F0E0E0E0Eull, 0x01FE01FE01FE01FEull, 0xFE01FE01FE01FE01ull,
                                0x0000000000000000ull, 0xFFFFFFFFFFFFFFFFull};
  std::mt19937 rng(99);
  for (std::uint64_t kv : keys) {
    Bytes key(8);
    // Unpacks the key most significant byte first, as Hex8 does in the other file.
    for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(kv >> (56 - 8 * i));
    Gcry theirs(GCRY_CIPHER_DES, GCRY_CIPHER_MODE_ECB, key.data(), 8);
    const Bytes plain = Random(rng, 8);
    const Bytes expected = theirs.Encrypt(plain);
    Bytes got(8);
    // The same key and block go through both the bit-array engine (mode 1) and the table engine
    // (direction 0).
    DESBlock(plain.data(), got.data(), key.data(), 1);
    EXPECT_EQ(got, expected) << std::hex << kv;
    DESKeySchedule ks;
    DESKeyFast(ks, key.data(), 0);
    got = plain;
    DESBlockFast(ks, got.data());
    EXPECT_EQ(got, expected) << std::hex << kv;
  }
}

TEST(GcryptCrossCheck, CbcRunsWithZeroStartBlock) {
  for (const auto& c : kCiphers) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(777u + c.algo);
    for (int k = 0; k < 8; ++k) {
      const Bytes key = Random(rng, c.keylen);
      // Runs are 1 to 700 blocks long.
      const Bytes plain = Random(rng, 8 * (1 + rng() % 700));
      const Ours ours(c, key);
      Gcry theirs(c.algo, GCRY_CIPHER_MODE_CBC, c.swap ? SwapWords(key).data() : key.data(), c.keylen);
      // Byte swapping commutes with the chaining xor, so whole runs compare.
      const Bytes expected = c.swap ? SwapWords(theirs.Encrypt(SwapWords(plain))) : theirs.Encrypt(plain);

      Bytes data = plain;
      std::uint8_t chain[8];
      ClearBlock(chain);
      for (std::size_t i = 0; i < data.size(); i += 8) {
        // Standard CBC: each plain block is XORed with the chain, then encrypted, and the cipher
        // block becomes the next chain.
        XorBlock(data.data() + i, chain);
        ours.Encrypt(data.data() + i);
        CopyBlock(chain, data.data() + i);
      }
      ASSERT_EQ(data, expected);

      ClearBlock(chain);
      for (std::size_t i = 0; i < data.size(); i += 8) {
        // Decryption works in place and overwrites the cipher block, so it is kept first to serve
        // as the next chain.
        std::uint8_t kept[8];
        CopyBlock(kept, data.data() + i);
        ours.Decrypt(data.data() + i);
        XorBlock(data.data() + i, chain);
        CopyBlock(chain, kept);
      }
      ASSERT_EQ(data, plain);
    }
  }
}

// The DES CBC entry points over every engine the processor runs, forced one
// by one, at lengths around the batch sizes and the file piece.
TEST(GcryptCrossCheck, DesCbcEntryPointsOnEveryEngine) {
  const std::size_t lengths[] = {1, 63, 64, 65, 255, 256, 257, 511, 512, 513, 1280, 1281, 2000};
  for (Engine engine : {Engine::Portable, Engine::Sse2, Engine::Avx2, Engine::Avx512}) {
    if (!EngineSupported(engine)) continue;
    SCOPED_TRACE(EngineName(engine));
    for (const auto& c : kCiphers) {
      // Only DES and triple DES have CBC entry points to force, so IDEA is skipped.
      if (c.algo == GCRY_CIPHER_IDEA) continue;
      SCOPED_TRACE(c.name);
      std::mt19937 rng(4242u + c.algo + 10 * static_cast<unsigned>(engine));
      for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const Bytes key = Random(rng, c.keylen);
        const Bytes plain = Random(rng, 8 * n);
        const Ours ours(c, key);
        Gcry theirs(c.algo, GCRY_CIPHER_MODE_CBC, key.data(), c.keylen);
        const Bytes expected = theirs.Encrypt(plain);

        Bytes data = plain;
        std::uint8_t chain[8];
        ClearBlock(chain);
        // n counts 8-byte blocks, not bytes.
        if (c.algo == GCRY_CIPHER_DES) DESCbcEncrypt(ours.des_enc, data.data(), n, chain, engine);
        else TripleDESCbcEncrypt(ours.tdes_enc, data.data(), n, chain, engine);
        ASSERT_EQ(data, expected);

        ClearBlock(chain);
        // The entry point returns the engine it ran on. Only supported engines are forced here, so
        // it must be the forced one.
        const Engine used = c.algo == GCRY_CIPHER_DES ? DESCbcDecrypt(ours.des_dec, data.data(), n, chain, engine)
                                                      : TripleDESCbcDecrypt(ours.tdes_dec, data.data(), n, chain, engine);
        EXPECT_EQ(used, engine);
        ASSERT_EQ(data, plain);
      }
    }
  }
}

}  // namespace
}  // namespace kel
