// An independent reading of ".cry" files: header layout, key making and
// checksum restated from the format rules, the ciphers taken from libgcrypt
// (CBC, zero start vector). Shared by the native tests and the command-line
// reader the Wine tests call; errors come back as return values.
#pragma once
#include <gcrypt.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crypto/FilePassword.h"
#include "crypto/Tools.h"

namespace keltest {

using Bytes = std::vector<std::uint8_t>;

struct Method {
  std::int32_t number;
  const char* signature;
  int keyLength;
  int algo;
};
inline const Method kMethods[] = {
    {kel::emIDEA, "QJ98", 16, GCRY_CIPHER_IDEA},
    {kel::emDES, "QJ9B", 8, GCRY_CIPHER_DES},
    {kel::emTripleDES, "QJ9C", 24, GCRY_CIPHER_3DES},
};

constexpr std::size_t kCryHeaderSize = 35;

// The method whose signature starts the file, or null.
inline const Method* FindMethod(const Bytes& cry) {
  if (cry.size() < 4) return nullptr;
  for (const Method& m : kMethods)
    if (std::memcmp(cry.data(), m.signature, 4) == 0) return &m;
  return nullptr;
}

// The checksum: the reflected CRC-32 table as a little-endian byte image,
// read as a 32-bit word at the BYTE offset (h xor b) and 0xFF.
inline std::uint32_t Checksum(const std::uint8_t* p, std::size_t n) {
  static const auto image = [] {
    std::vector<std::uint8_t> t(1024 + 3, 0);
    for (std::uint32_t e = 0; e < 256; ++e) {
      std::uint32_t r = e;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      for (int k = 0; k < 4; ++k) t[4 * e + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    return t;
  }();
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* t = image.data() + ((h ^ p[i]) & 0xFF);
    h = (h >> 8) ^ (t[0] | t[1] << 8 | t[2] << 16 | static_cast<std::uint32_t>(t[3]) << 24);
  }
  return h;
}

// The key: the password masked byte by byte; 8-byte keys are the masked
// bytes and zeros, longer keys repeat the masked password and xor in the
// position values 4i + SpreadAddend. An empty password makes no key.
inline Bytes Key(const std::string& password, int n) {
  const int a = static_cast<int>(password.size() < static_cast<std::size_t>(n) ? password.size() : n);
  if (a == 0) return Bytes();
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
inline void SwapWords(Bytes& b) {
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
}

// Encrypts or decrypts data in place; false with why when libgcrypt refuses.
inline bool Cbc(const Method& m, Bytes key, Bytes& data, bool encrypt, std::string* why = nullptr) {
  const bool idea = m.algo == GCRY_CIPHER_IDEA;
  if (idea) {
    SwapWords(key);
    SwapWords(data);
  }
  gcry_cipher_hd_t h = nullptr;
  const std::uint8_t iv[8] = {};
  gcry_error_t e = gcry_cipher_open(&h, m.algo, GCRY_CIPHER_MODE_CBC, 0);
  if (!e) e = gcry_cipher_setkey(h, key.data(), key.size());
  if (!e) e = gcry_cipher_setiv(h, iv, 8);
  if (!e)
    e = encrypt ? gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0)
                : gcry_cipher_decrypt(h, data.data(), data.size(), nullptr, 0);
  if (h) gcry_cipher_close(h);
  if (idea) SwapWords(data);
  if (e && why) *why = std::string("libgcrypt: ") + gcry_strerror(e);
  return !e;
}

inline std::uint32_t Le(const Bytes& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Reads a whole ".cry" image: signature, key check, length, data checksum.
// On success plain holds the original bytes; otherwise why tells the first
// mismatch. libgcrypt must be initialised.
inline bool ReadCry(const Bytes& cry, const std::string& password, Bytes* plain, std::string* why) {
  const Method* m = FindMethod(cry);
  if (m == nullptr || cry.size() < kCryHeaderSize) {
    *why = "not a .cry file of a known method";
    return false;
  }
  const Bytes key = Key(password, m->keyLength);
  if (key.empty()) {
    *why = "empty password";
    return false;
  }
  if (Le(cry, 12, 2) != (Checksum(key.data(), key.size()) & 0xFFFF)) {
    *why = "key check does not match: wrong password";
    return false;
  }
  const std::uint64_t size = Le(cry, 4, 4);
  const std::uint64_t expected = kCryHeaderSize + size + 8 - size % 8;
  if (cry.size() != expected) {
    *why = "file is " + std::to_string(cry.size()) + " bytes, its header asks for " + std::to_string(expected);
    return false;
  }
  Bytes data(cry.begin() + kCryHeaderSize, cry.end());
  if (!Cbc(*m, key, data, false, why)) return false;
  data.resize(static_cast<std::size_t>(size));
  if (Le(cry, 8, 4) != Checksum(data.data(), data.size())) {
    *why = "data checksum does not match";
    return false;
  }
  *plain = std::move(data);
  return true;
}

}  // namespace keltest
