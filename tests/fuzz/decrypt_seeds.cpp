// Writes the starting corpus of the DecryptFile fuzz target: a file of
// every method under the fuzz password, small and across a chunk boundary,
// one of zeros, and the two legacy formats.
#include <cstdio>
#include <string>

#include "crypto/CRC32.h"
#include "crypto/Des.h"
#include "crypto/FilePassword.h"
#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  kel::TQJ_Pwd pwd;
  pwd.SetPassword("fuzz password", 13);
  int n = 0;
  for (std::int32_t method : {kel::emIDEA, kel::emDES, kel::emTripleDES}) {
    for (std::size_t size : {0u, 5u, 64u, 10245u}) {
      const std::string p = dir + "/plain" + std::to_string(n++);
      if (!keltest::WriteAll(p, keltest::Pattern(size, static_cast<std::uint32_t>(size)))) return 1;
      if (pwd.EncryptFile(p.c_str(), method) != kel::rcOk) return 1;
      std::remove(p.c_str());
    }
  }
  // All zeros: the checksum never moves, only the length check sees damage.
  {
    const std::string p = dir + "/zeros";
    if (!keltest::WriteAll(p, keltest::Bytes(10245, 0))) return 1;
    if (pwd.EncryptFile(p.c_str(), kel::emIDEA) != kel::rcOk) return 1;
    std::remove(p.c_str());
  }
  // Legacy files: 14-byte header, DES keyed with the plain password.
  for (char kind : {'7', 'A'}) {
    const keltest::Bytes plain = keltest::Pattern(20, 9);
    std::uint8_t key[8];
    for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>("fuzz pas"[i]);
    keltest::Bytes out = {'Q', 'J', '9', static_cast<std::uint8_t>(kind)};
    const std::uint32_t crc = kel::UpdateCRC(0, plain.data(), 20);
    const std::uint16_t check = kel::KeyCheck(key, 8);
    for (std::uint32_t v : {20u, crc}) 
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.push_back(static_cast<std::uint8_t>(check));
    out.push_back(static_cast<std::uint8_t>(check >> 8));
    keltest::Bytes padded = plain;
    padded.resize(24, 0);
    std::uint8_t chain[8] = {};
    for (std::size_t at = 0; at < padded.size(); at += 8) {
      std::uint8_t block[8], enc[8];
      for (int i = 0; i < 8; ++i) block[i] = padded[at + i] ^ (kind == 'A' ? chain[i] : 0);
      kel::DESBlock(block, enc, key, 1);
      for (int i = 0; i < 8; ++i) chain[i] = enc[i];
      out.insert(out.end(), enc, enc + 8);
    }
    if (!keltest::WriteAll(dir + "/legacy" + kind + ".cry", out)) return 1;
  }
  return 0;
}
