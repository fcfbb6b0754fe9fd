// Checksum, masking, key making and the byte routines. Every value here is
// stored in ".cry" files and password databases, so they are pinned as
// literals rather than recomputed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/CRC32.h"
#include "crypto/FilePassword.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each case starts from 0 over the bytes alone, and the results are literals, so any change to the
// table or the loop shows here.
TEST(UpdateCRC, KnownValues) {
  struct Case {
    std::string data;
    std::uint32_t crc;
  } cases[] = {
      {"abc", 0x5C6277B7u},
      {"123456789", 0xD59D19BEu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateCRC(0, c.data.data(), static_cast<std::int32_t>(c.data.size())), c.crc) << c.data;
  }
  // Every table offset 0..255 is reached, straddling words included.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(UpdateCRC(0, all.data(), 256), 0xDC009000u);
}

// With count 0 the start comes back for any pointer. A null pointer gives back the start even with
// count 5, so nothing is read through it.
TEST(UpdateCRC, NoDataReturnsStart) {
  const std::uint8_t byte = 0x55;
  for (std::uint32_t start : {0u, 1u, 0x5C6277B7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(UpdateCRC(start, &byte, 0), start);
    EXPECT_EQ(UpdateCRC(start, nullptr, 0), start);
    EXPECT_EQ(UpdateCRC(start, nullptr, 5), start);
  }
}

TEST(UpdateCRC, PiecewiseEqualsWhole) {
  std::mt19937 rng(1234);
  Bytes data(3000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  const std::uint32_t whole = UpdateCRC(0, data.data(), 3000);
  // Feeding the first piece's result in as the start of the rest must give the whole. Cuts 0 and
  // 3000 leave one piece empty, and cuts 1, 3 and 7 start the rest off a four-byte boundary.
  for (std::int32_t cut : {0, 1, 3, 4, 7, 1024, 2999, 3000}) {
    const std::uint32_t first = UpdateCRC(0, data.data(), cut);
    EXPECT_EQ(UpdateCRC(first, data.data() + cut, 3000 - cut), whole) << cut;
  }
}

// Masking xors the first count bytes with PasswordMask and leaves the rest alone. A second pass
// restores them, and counts of 0 or -3 change nothing.
TEST(MaskPassword, TwiceRestoresAndCountBoundsIt) {
  const Bytes plain = AsBytes("password!");
  Bytes buf = plain;
  MaskPassword(buf.data(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buf[i], plain[i] ^ PasswordMask);
  EXPECT_TRUE(std::equal(buf.begin() + 4, buf.end(), plain.begin() + 4));
  MaskPassword(buf.data(), 4);
  EXPECT_EQ(buf, plain);

  MaskPassword(buf.data(), 0);
  MaskPassword(buf.data(), -3);
  EXPECT_EQ(buf, plain);
}

// A fresh object holds no text, a length of 0 and every flag false, with Seconds and ExpTime at 0.
TEST(TQJ_Pwd, StartsEmptyAndSetPasswordStoresMasked) {
  TQJ_Pwd p;
  EXPECT_TRUE(p.Pwd.empty());
  EXPECT_EQ(p.PwdLen, 0);
  EXPECT_FALSE(p.Valid || p.Expires || p.Expired || p.OnePassword || p.OnePerList);
  EXPECT_EQ(p.Seconds, 0);
  EXPECT_EQ(p.ExpTime, 0);

  // Embedded zero bytes count: the length is the one given.
  const char text[] = {'a', '\0', 'b', 'c', 'd', 'e', 'f'};
  // The stored length is the count given, not the position of the first zero byte, and every byte
  // is stored xored with PasswordMask.
  p.SetPassword(text, 7);
  ASSERT_EQ(p.PwdLen, 7);
  ASSERT_EQ(p.Pwd.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(static_cast<std::uint8_t>(p.Pwd[i]), text[i] ^ PasswordMask);
}

// Each new password replaces the whole old one, whichever is longer; copies
// are independent of their source.
TEST(TQJ_Pwd, ReplacingAndCopyingKeepEachTextWhole) {
  auto masked = [](const std::string& s) {
    std::string m = s;
    for (char& c : m) c = static_cast<char>(c ^ PasswordMask);
    return m;
  };
  auto stored = [](const TQJ_Pwd& p) { return std::string(p.Pwd.data(), p.Pwd.size()); };

  TQJ_Pwd p;
  // The texts run 20, 6, 14, 0 and 40 characters, so each one follows a longer or a shorter one.
  // The stored bytes must be exactly the masked new text, with no tail left from the old one.
  for (const std::string text :
       {"twenty characters!!!", "short6", "fourteen chars", "", "forty characters, longer than any before"}) {
    SCOPED_TRACE(text);
    p.SetPassword(text.data(), static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(p.PwdLen, static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(p.Pwd.empty(), text.empty());
    EXPECT_EQ(stored(p), masked(text));
    // The byte just past the stored text is zero after every replacement.
    EXPECT_EQ(p.Pwd.data()[p.Pwd.size()], '\0');
  }
  // A null text clears the password and its length, even when a count of 4 comes with it.
  p.SetPassword(nullptr, 4);
  EXPECT_TRUE(p.Pwd.empty());
  EXPECT_EQ(p.PwdLen, 0);

  p.SetPassword("original", 8);
  TQJ_Pwd copy = p;
  EXPECT_EQ(copy.Pwd, p.Pwd);
  // Changing the copy leaves the source's text as it was, and assigning back gives the copy the
  // source's text again.
  copy.SetPassword("changed!", 8);
  EXPECT_NE(copy.Pwd, p.Pwd);
  EXPECT_EQ(stored(p), masked("original"));
  copy = p;
  EXPECT_EQ(stored(copy), masked("original"));
}

TEST(KeyLength, ByMethod) {
  EXPECT_EQ(KeyLength(emDESLegacyECB), 8);
  EXPECT_EQ(KeyLength(emIDEA), 16);
  EXPECT_EQ(KeyLength(emDESLegacyCBC), 8);
  EXPECT_EQ(KeyLength(emDES), 8);
  EXPECT_EQ(KeyLength(emTripleDES), 24);
  // Numbers that name no method, here 5 and -1, give 0.
  EXPECT_EQ(KeyLength(5), 0);
  EXPECT_EQ(KeyLength(-1), 0);
}

// The key of each method and its ".cry" key check (over all K key bytes).
TEST(MakeKey, KeysAndChecks) {
  struct Case {
    const char* password;
    std::int32_t method;
    Bytes key;
    std::uint16_t check;
  } cases[] = {
      // Six characters: masked bytes under emDES, plain under the legacy methods.
      {"secret", emDES, {0xD4, 0xC2, 0xC4, 0xD5, 0xC2, 0xD3, 0x00, 0x00}, 0xF24E},
      {"secret", emDESLegacyCBC, {0x73, 0x65, 0x63, 0x72, 0x65, 0x74, 0x00, 0x00}, 0xFC5A},
      {"secret", emDESLegacyECB, {0x73, 0x65, 0x63, 0x72, 0x65, 0x74, 0x00, 0x00}, 0xFC5A},
      // Only the first eight characters count.
      {"abcdefghij", emDES, {0xC6, 0xC5, 0xC4, 0xC3, 0xC2, 0xC1, 0xC0, 0xCF}, 0xA779},
      {"abcdefgh", emDES, {0xC6, 0xC5, 0xC4, 0xC3, 0xC2, 0xC1, 0xC0, 0xCF}, 0xA779},
      {"abcdefghij", emDESLegacyECB, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 0x4DC6},
      // Masked password repeated (6 + 6 + 4), then xored with 4*i + SpreadAddend.
      {"secret", emIDEA,
       {0xE9, 0x83, 0x81, 0x9C, 0x8F, 0x82, 0x81, 0x9B, 0x99, 0xB4, 0xA7, 0xBA, 0xB9, 0xB3, 0xB1, 0xAC},
       0xC191},
      {"secret", emTripleDES,
       {0xE9, 0x83, 0x81, 0x9C, 0x8F, 0x82, 0x81, 0x9B, 0x99, 0xB4, 0xA7, 0xBA,
        0xB9, 0xB3, 0xB1, 0xAC, 0xBF, 0x52, 0x51, 0x4B, 0x49, 0x44, 0x57, 0x4A},
       0x72DE},
      // Only the first 16 characters count under IDEA.
      {"abcdefghijklmnopqrst", emIDEA,
       {0xFB, 0x84, 0x81, 0x8A, 0x8F, 0x90, 0x95, 0x96, 0x93, 0xAC, 0xA9, 0xA2, 0xA7, 0xB8, 0xBD, 0xAE},
       0xF218},
      {"abcdefghijklmnop", emIDEA,
       {0xFB, 0x84, 0x81, 0x8A, 0x8F, 0x90, 0x95, 0x96, 0x93, 0xAC, 0xA9, 0xA2, 0xA7, 0xB8, 0xBD, 0xAE},
       0xF218},
      // No caller makes a key from an empty password; it must still not fault.
      {"", emIDEA,
       {0x3D, 0x41, 0x45, 0x49, 0x4D, 0x51, 0x55, 0x59, 0x5D, 0x61, 0x65, 0x69, 0x6D, 0x71, 0x75, 0x79},
       0x86EC},
      {"", emDES, {0, 0, 0, 0, 0, 0, 0, 0}, 0x0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " method " + std::to_string(c.method));
    TQJ_Pwd p;
    p.SetPassword(c.password, static_cast<std::int32_t>(std::strlen(c.password)));
    // Kept so the checks below can show that MakeKey leaves the object's text and length
    // unchanged.
    const TQJ_Pwd before = p;

    std::uint8_t key[MaxKeyLength + 4];
    // The four bytes beyond the largest key are filled with 0xEE. If key[k] is still 0xEE
    // afterwards, MakeKey wrote no more than KeyLength bytes for the method.
    std::memset(key, 0xEE, sizeof key);
    MakeKey(p, c.method, key);
    const auto k = static_cast<std::size_t>(KeyLength(c.method));
    // The expected key must have the method's length, which is 8, 16 or 24 bytes in these cases.
    ASSERT_EQ(c.key.size(), k);
    EXPECT_EQ(Bytes(key, key + k), c.key);
    EXPECT_EQ(key[k], 0xEE) << "wrote past the key";
    EXPECT_EQ(KeyCheck(key, static_cast<std::int32_t>(k)), c.check);

    // The object is left as it was.
    EXPECT_EQ(p.Pwd, before.Pwd);
    EXPECT_EQ(p.PwdLen, before.PwdLen);
  }
}

// A check over the six password bytes alone equals the low 16 bits of UpdateCRC from 0 over them.
// For this key it differs from the check over all 16 key bytes.
TEST(MakeKey, DatabaseCheckCoversOnlyPasswordBytes) {
  TQJ_Pwd p;
  p.SetPassword("secret", 6);
  std::uint8_t key[16];
  MakeKey(p, emIDEA, key);
  EXPECT_EQ(KeyCheck(key, 6), UpdateCRC(0, key, 6) & 0xFFFF);
  EXPECT_NE(KeyCheck(key, 6), KeyCheck(key, 16));
}

TEST(MakeKey, PwdLenBeyondTextReadsOnlyTheText) {
  TQJ_Pwd p;
  p.SetPassword("secret", 6);
  std::uint8_t expected[8], key[8];
  MakeKey(p, emDES, expected);
  // Raising PwdLen to 40 while the text stays six bytes long must give the same key, since MakeKey
  // reads no further than the stored text.
  p.PwdLen = 40;
  MakeKey(p, emDES, key);
  EXPECT_EQ(0, std::memcmp(key, expected, 8));
}

TEST(SpreadKey, PasswordLongerThanKeyIsCut) {
  const Bytes src = AsBytes("0123456789abcdefXYZ");
  std::uint8_t a[16], b[16];
  // A 19-byte source gives the same key as its first 16 bytes, so the part past the key length is
  // ignored.
  SpreadKey(a, src.data(), 16, 19);
  SpreadKey(b, src.data(), 16, 16);
  EXPECT_EQ(0, std::memcmp(a, b, 16));
  std::uint8_t one[16];
  // With a one-byte source, every key byte i is that byte xored with 4*i + SpreadAddend. For i = 3
  // that is '0' ^ (12 + SpreadAddend).
  SpreadKey(one, src.data(), 16, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(one[i], static_cast<std::uint8_t>('0' ^ (4 * i + SpreadAddend))) << i;
}

TEST(ByteRoutines, TouchExactlyTheirBytes) {
  Bytes buf(12, 0x11);
  const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

  Bytes t = buf;
  // ClearBlock, CopyBlock and XorBlock each work on exactly eight bytes, and the 0x11 bytes after
  // them must survive.
  ClearBlock(t.data());
  EXPECT_EQ(t, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11}));
  t = buf;
  CopyBlock(t.data(), src.data());
  EXPECT_EQ(t, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x11, 0x11, 0x11}));
  t = buf;
  XorBlock(t.data(), src.data());
  // Each byte is 0x11 xored with the source byte, for example 0x11 ^ 1 = 0x10 and 0x11 ^ 2 = 0x13.
  EXPECT_EQ(t, (Bytes{0x10, 0x13, 0x12, 0x15, 0x14, 0x17, 0x16, 0x19, 0x11, 0x11, 0x11, 0x11}));
  t = buf;
  CopyBytes(t.data(), src.data(), 3);
  EXPECT_EQ(t, (Bytes{1, 2, 3, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
  t = buf;
  FillBytes(t.data(), 0xAB, 2);
  EXPECT_EQ(t, (Bytes{0xAB, 0xAB, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
  t = buf;
  // Starting at offset 1, a count of 10 zeroes bytes 1 to 10 and keeps bytes 0 and 11.
  ZeroBytes(t.data() + 1, 10);
  EXPECT_EQ(t, (Bytes{0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11}));

  // A count of 0 or less does nothing.
  for (std::int32_t count : {0, -1, -100}) {
    t = buf;
    CopyBytes(t.data(), src.data(), count);
    FillBytes(t.data(), 0xAB, count);
    ZeroBytes(t.data(), count);
    EXPECT_EQ(t, buf) << count;
  }
}

}  // namespace
}  // namespace kel
