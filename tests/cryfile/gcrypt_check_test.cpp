// Our ".cry" files must read back through the independent reading, and
// files it writes must read back through DecryptFile.
#include "tests/support/Gcrypt.h"
#include "tests/support/GcryptCry.h"
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CryFixture.h"
#include "crypto/Tools.h"

using keltest::Bytes;
using keltest::ReadAll;
using keltest::WriteAll;

namespace {

using keltest::Cbc;
using keltest::Checksum;
using keltest::Key;
using keltest::kMethods;
using keltest::Le;
using keltest::Method;

class GcryptCheck : public keltest::CryTest {
 protected:
  // Runs once before any test in the suite, so every test below can call the independent reading
  // without setting it up.
  static void SetUpTestSuite() { ASSERT_TRUE(keltest::InitGcrypt()); }
  const std::string password_ = "correct horse";
};

// Pins the restated checksum to a fixed value, so a fault shared by the program and the
// restatement cannot cancel out in the round trips below.
TEST_F(GcryptCheck, RestatedChecksumKnownValue) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Checksum(abc, 3), 0x5C6277B7u);
}

// Over every engine the processor runs, forced one by one, and every edge
// of the file loop.
TEST_F(GcryptCheck, OurFilesReadBack) {
  for (const kel::Engine engine : keltest::SupportedEngines()) {
    // Held for one pass of the engine loop, and checked to have taken hold, so each round runs on
    // the engine named in the trace.
    keltest::ForcedEngine forced(engine);
    ASSERT_TRUE(forced.forced());
    for (const Method& m : kMethods) {
      for (const std::int64_t edge : keltest::EdgeSizes()) {
        const auto size = static_cast<std::size_t>(edge);
        SCOPED_TRACE(std::string(m.signature) + " size " + std::to_string(size) + " engine " + kel::EngineName(engine));
        // The seed follows the size, so files of different sizes differ in content as well as in
        // length.
        const Bytes plain = keltest::Pattern(size, static_cast<std::uint32_t>(size) + 3);
        ASSERT_TRUE(WriteAll(dir_ / "f.bin", plain));
        ASSERT_EQ(Encrypt(dir_ / "f.bin", m.number), kel::rcOk);
        const Bytes cry = ReadAll(dir_ / "f.bin.cry");
        // The header is 35 bytes: signature at 0, plain size at 4, plain checksum at 8, key check
        // at 12.
        ASSERT_GE(cry.size(), 35u);
        EXPECT_EQ(std::memcmp(cry.data(), m.signature, 4), 0);
        const std::uint32_t plainSize = Le(cry, 4, 4);
        ASSERT_EQ(plainSize, size);
        const Bytes key = Key(password_, m.keyLength);
        // Only the low 16 bits of the key's checksum are kept, in two little-endian bytes.
        EXPECT_EQ(Le(cry, 12, 2), Checksum(key.data(), key.size()) & 0xFFFF);
        // Padding always adds 1 to 8 bytes, so a whole block is added when the size is a multiple
        // of 8; size 13 gives 13 % 8 = 5 and 3 bytes of padding, so 35 + 16 = 51 bytes.
        ASSERT_EQ(cry.size(), 35 + size + 8 - size % 8);
        Bytes data(cry.begin() + 35, cry.end());
        std::string why;
        // False decrypts in place; a failure puts its cause in why.
        ASSERT_TRUE(Cbc(m, key, data, false, &why)) << why;
        EXPECT_EQ(Bytes(data.begin(), data.begin() + size), plain);
        const auto pad = static_cast<std::uint8_t>(8 - size % 8);
        EXPECT_EQ(Bytes(data.begin() + size, data.end()), Bytes(pad, pad));  // each the padding's length
        // The stored checksum covers the plain bytes only, not the padding.
        EXPECT_EQ(Le(cry, 8, 4), Checksum(plain.data(), plain.size()));
      }
    }
  }
}

TEST_F(GcryptCheck, ItsFilesDecrypt) {
  for (const kel::Engine engine : keltest::SupportedEngines()) {
    keltest::ForcedEngine forced(engine);
    ASSERT_TRUE(forced.forced());
    for (const Method& m : kMethods) {
      for (const std::int64_t edge : keltest::EdgeSizes()) {
        const auto size = static_cast<std::size_t>(edge);
        SCOPED_TRACE(std::string(m.signature) + " size " + std::to_string(size) + " engine " + kel::EngineName(engine));
        const Bytes plain = keltest::Pattern(size, static_cast<std::uint32_t>(size) * 7);
        const Bytes key = Key(password_, m.keyLength);
        Bytes padded = plain;
        // The tail is filled with 0x5A rather than with its length, so DecryptFile must take the
        // plain length from the size field and not from the padding bytes.
        padded.resize(size + 8 - size % 8, 0x5A);
        // Header bytes from 14 to 34 are left zero; only the fields the check reads are set.
        Bytes cry(35, 0);
        std::memcpy(cry.data(), m.signature, 4);
        const std::uint32_t crc = Checksum(plain.data(), plain.size());
        const std::uint32_t check = Checksum(key.data(), key.size()) & 0xFFFF;
        // Both fields are written low byte first; size 1000 (0x3E8) becomes E8 03 00 00.
        for (int i = 0; i < 4; ++i) {
          cry[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
          cry[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        }
        cry[12] = static_cast<std::uint8_t>(check);
        cry[13] = static_cast<std::uint8_t>(check >> 8);
        std::string why;
        // True encrypts the padded bytes in place, and they go after the header.
        ASSERT_TRUE(Cbc(m, key, padded, true, &why)) << why;
        cry.insert(cry.end(), padded.begin(), padded.end());
        ASSERT_TRUE(WriteAll(dir_ / "g.dat.cry", cry));
        // Decrypt is expected to write its output beside the input, named without ".cry".
        ASSERT_EQ(Decrypt(dir_ / "g.dat.cry"), kel::rcOk);
        EXPECT_EQ(ReadAll(dir_ / "g.dat"), plain);
      }
    }
  }
}

// The whole reading the Wine tests rely on: it must take our files and turn
// down every kind of damage, each for its own reason.
TEST_F(GcryptCheck, ReadCryChecksEveryPart) {
  struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    // Matched as a substring of the failure text, so the wording around it may change.
    const char* reason;  // a part of the message
  };
  // Each damage is applied to a fresh copy of the intact file, so no case sees another's change.
  const Damage damages[] = {
      {"intact", [](Bytes&) {}, nullptr},
      {"unknown signature", [](Bytes& c) { c[3] = '7'; }, "known method"},
      {"shorter than a header", [](Bytes& c) { c.resize(20); }, "known method"},
      {"key check changed", [](Bytes& c) { c[13] ^= 0x40; }, "wrong password"},
      {"last byte cut", [](Bytes& c) { c.pop_back(); }, "header asks for"},
      {"one block added", [](Bytes& c) { c.resize(c.size() + 8, 0); }, "header asks for"},
      {"size field 256 more", [](Bytes& c) { c[5] ^= 0x01; }, "header asks for"},
      // Same padded length: only the checksum can tell.
      {"size field one more", [](Bytes& c) { c[4] ^= 0x01; }, "checksum"},
      {"data byte flipped", [](Bytes& c) { c[40] ^= 0x10; }, "checksum"},
      {"checksum field changed", [](Bytes& c) { c[11] ^= 0x80; }, "checksum"},
  };
  // The file is 35 + 1008 = 1043 bytes, so byte 40 lies in the first cipher block.
  const Bytes plain = keltest::Pattern(1000, 9);  // 1000 % 8 == 0: a whole padding block
  ASSERT_TRUE(WriteAll(dir_ / "r.bin", plain));
  for (const Method& m : kMethods) {
    ASSERT_EQ(Encrypt(dir_ / "r.bin", m.number), kel::rcOk);
    const Bytes cry = ReadAll(dir_ / "r.bin.cry");
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(m.signature) + ": " + d.what);
      Bytes damaged = cry;
      d.apply(damaged);
      Bytes out;
      std::string why;
      const bool ok = keltest::ReadCry(damaged, password_, &out, &why);
      // A null reason marks the intact case, the only one expected to read back.
      if (d.reason == nullptr) {
        EXPECT_TRUE(ok) << why;
        EXPECT_EQ(out, plain);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find(d.reason), std::string::npos) << why;
      }
    }
    Bytes out;
    std::string why;
    // Differs within the first 8 bytes: a DES key takes no more.
    EXPECT_FALSE(keltest::ReadCry(cry, "Correct horse", &out, &why)) << m.signature;
    // The key check field is what turns down the near-miss password.
    EXPECT_NE(why.find("wrong password"), std::string::npos) << why;
  }
}

}  // namespace
