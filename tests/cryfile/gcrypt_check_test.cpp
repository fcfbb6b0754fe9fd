// An independent reading and writing of ".cry" files: header layout, key
// making and checksum restated here from the format rules, the ciphers taken
// from libgcrypt (CBC, zero start vector). Our files must read back through
// it, and files it writes must read back through DecryptFile.
#include "support/Gcrypt.h"
#include <gtest/gtest.h>

#include <cstring>

#include "cryfile/CryFixture.h"
#include "crypto/Tools.h"

using keltest::Bytes;
using keltest::ReadAll;
using keltest::WriteAll;

namespace {

struct Method {
  std::int32_t number;
  const char* signature;
  int keyLength;
  int algo;
};
const Method kMethods[] = {
    {kel::emIDEA, "QJ98", 16, GCRY_CIPHER_IDEA},
    {kel::emDES, "QJ9B", 8, GCRY_CIPHER_DES},
    {kel::emTripleDES, "QJ9C", 24, GCRY_CIPHER_3DES},
};

// The checksum: the reflected CRC-32 table as a little-endian byte image,
// read as a 32-bit word at the BYTE offset (h xor b) and 0xFF.
std::uint32_t Checksum(const std::uint8_t* p, std::size_t n) {
  static std::uint8_t image[1024 + 3];
  static bool made = false;
  if (!made) {
    for (std::uint32_t e = 0; e < 256; ++e) {
      std::uint32_t r = e;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      for (int k = 0; k < 4; ++k) image[4 * e + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    made = true;
  }
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* t = image + ((h ^ p[i]) & 0xFF);
    h = (h >> 8) ^ (t[0] | t[1] << 8 | t[2] << 16 | static_cast<std::uint32_t>(t[3]) << 24);
  }
  return h;
}

// The key: the password masked byte by byte; 8-byte keys are the masked
// bytes and zeros, longer keys repeat the masked password and xor in the
// position values 4i + SpreadAddend.
Bytes Key(const std::string& password, int n) {
  const int a = static_cast<int>(password.size() < static_cast<std::size_t>(n) ? password.size() : n);
  Bytes masked(password.begin(), password.end());
  for (auto& b : masked) b ^= kel::PasswordMask;
  Bytes key(n, 0);
  if (n == 8) {
    std::copy(masked.begin(), masked.begin() + a, key.begin());
  } else {
    for (int j = 0; j < n; ++j)
      key[j] = static_cast<std::uint8_t>(masked[j % a] ^ ((4 * j + kel::SpreadAddend) & 0xFF));
  }
  return key;
}

// IDEA here takes its 16-bit words least significant byte first; libgcrypt
// takes them most significant first.
void SwapWords(Bytes& b) {
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
}

Bytes Cbc(const Method& m, Bytes key, Bytes data, bool encrypt) {
  const bool idea = m.algo == GCRY_CIPHER_IDEA;
  if (idea) {
    SwapWords(key);
    SwapWords(data);
  }
  gcry_cipher_hd_t h;
  EXPECT_EQ(gcry_cipher_open(&h, m.algo, GCRY_CIPHER_MODE_CBC, 0), 0u);
  EXPECT_EQ(gcry_cipher_setkey(h, key.data(), key.size()), 0u);
  const std::uint8_t iv[8] = {};
  EXPECT_EQ(gcry_cipher_setiv(h, iv, 8), 0u);
  EXPECT_EQ(encrypt ? gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0)
                    : gcry_cipher_decrypt(h, data.data(), data.size(), nullptr, 0),
            0u);
  gcry_cipher_close(h);
  if (idea) SwapWords(data);
  return data;
}

std::uint32_t Le(const Bytes& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

class GcryptCheck : public keltest::CryTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(keltest::InitGcrypt()); }
  const std::string password_ = "correct horse";
};

TEST_F(GcryptCheck, RestatedChecksumKnownValue) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Checksum(abc, 3), 0x5C6277B7u);
}

TEST_F(GcryptCheck, OurFilesReadBack) {
  for (const Method& m : kMethods) {
    for (std::size_t size : {0u, 8u, 10239u, 3u * 10240u + 17u}) {
      SCOPED_TRACE(std::string(m.signature) + " size " + std::to_string(size));
      const Bytes plain = keltest::Pattern(size, static_cast<std::uint32_t>(size) + 3);
      ASSERT_TRUE(WriteAll(dir_ / "f.bin", plain));
      ASSERT_EQ(Encrypt(dir_ / "f.bin", m.number), kel::rcOk);
      const Bytes cry = ReadAll(dir_ / "f.bin.cry");
      ASSERT_GE(cry.size(), 35u);
      EXPECT_EQ(std::memcmp(cry.data(), m.signature, 4), 0);
      const std::uint32_t plainSize = Le(cry, 4, 4);
      ASSERT_EQ(plainSize, size);
      const Bytes key = Key(password_, m.keyLength);
      EXPECT_EQ(Le(cry, 12, 2), Checksum(key.data(), key.size()) & 0xFFFF);
      ASSERT_EQ(cry.size(), 35 + size + 8 - size % 8);
      const Bytes data = Cbc(m, key, Bytes(cry.begin() + 35, cry.end()), false);
      EXPECT_EQ(Bytes(data.begin(), data.begin() + size), plain);
      EXPECT_EQ(Le(cry, 8, 4), Checksum(plain.data(), plain.size()));
    }
  }
}

TEST_F(GcryptCheck, ItsFilesDecrypt) {
  for (const Method& m : kMethods) {
    for (std::size_t size : {1u, 10240u, 50000u}) {
      SCOPED_TRACE(std::string(m.signature) + " size " + std::to_string(size));
      const Bytes plain = keltest::Pattern(size, static_cast<std::uint32_t>(size) * 7);
      const Bytes key = Key(password_, m.keyLength);
      Bytes padded = plain;
      padded.resize(size + 8 - size % 8, 0x5A);
      Bytes cry(35, 0);
      std::memcpy(cry.data(), m.signature, 4);
      const std::uint32_t crc = Checksum(plain.data(), plain.size());
      const std::uint32_t check = Checksum(key.data(), key.size()) & 0xFFFF;
      for (int i = 0; i < 4; ++i) {
        cry[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        cry[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
      }
      cry[12] = static_cast<std::uint8_t>(check);
      cry[13] = static_cast<std::uint8_t>(check >> 8);
      const Bytes data = Cbc(m, key, padded, true);
      cry.insert(cry.end(), data.begin(), data.end());
      ASSERT_TRUE(WriteAll(dir_ / "g.dat.cry", cry));
      ASSERT_EQ(Decrypt(dir_ / "g.dat.cry"), kel::rcOk);
      EXPECT_EQ(ReadAll(dir_ / "g.dat"), plain);
    }
  }
}

}  // namespace
