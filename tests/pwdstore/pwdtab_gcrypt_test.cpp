// An independent reading of the "PT98" format: key making, key check and
// checksum restated from the format's rules, IDEA-CBC from libgcrypt. Our
// files must decode with it, files it makes must load (or be refused when
// their text is not one our writer makes), and it made the fixture that the
// tests of every build load.
#include "tests/support/Gcrypt.h"
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/Tools.h"
#include "tests/support/TempDir.h"
#include "pwdstore/PwdTab.h"
#include "Pt98Fixture.h"

namespace kel {
namespace {

using keltest::Bytes;
using Lines = std::vector<std::string>;

// The program's checksum: a standard CRC-32 table image, indexed by byte
// offset rather than by entry, no final inversion.
std::uint32_t RefCRC(const std::uint8_t* d, std::size_t n) {
  static const auto image = [] {
    std::vector<std::uint8_t> img(1024 + 4);
    for (std::uint32_t e = 0; e < 256; ++e) {
      std::uint32_t r = e;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      for (int b = 0; b < 4; ++b) img[4 * e + b] = static_cast<std::uint8_t>(r >> (8 * b));
    }
    return img;
  }();
  std::uint32_t h = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (h ^ d[k]) & 0xFF;
    const std::uint32_t t = image[i] | image[i + 1] << 8 | image[i + 2] << 16 | std::uint32_t(image[i + 3]) << 24;
    h = (h >> 8) ^ t;
  }
  return h;
}

struct RefKey {
  std::uint8_t key[16];
  std::uint16_t check;
};

// The masked password, cut to 16 bytes and repeated, xored with the
// position values; the check covers only the password's share of the key.
RefKey MakeRefKey(const std::string& master) {
  RefKey k{};
  const std::size_t a = std::min<std::size_t>(master.size(), 16);
  for (std::size_t j = 0; j < 16; ++j) {
    const auto masked = static_cast<std::uint8_t>(master[j % a] ^ PasswordMask);
    k.key[j] = static_cast<std::uint8_t>(masked ^ ((4 * j + SpreadAddend) & 0xFF));
  }
  k.check = static_cast<std::uint16_t>(RefCRC(k.key, a));
  return k;
}

// Our IDEA reads 16-bit words least significant byte first, libgcrypt most
// significant first; xor commutes with the swap, so CBC carries over.
void SwapPairs(std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(d[i], d[i + 1]);
}

Bytes GcryIdeaCbc(const RefKey& k, Bytes data, bool encrypt) {
  EXPECT_TRUE(keltest::InitGcrypt());
  gcry_cipher_hd_t h = nullptr;
  EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_CBC, 0), 0);
  std::uint8_t key[16];
  std::memcpy(key, k.key, 16);
  SwapPairs(key, 16);
  EXPECT_EQ(gcry_cipher_setkey(h, key, 16), 0);
  const std::uint8_t iv[8] = {};
  gcry_cipher_setiv(h, iv, 8);
  SwapPairs(data.data(), data.size());
  const auto rc = encrypt ? gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0)
                          : gcry_cipher_decrypt(h, data.data(), data.size(), nullptr, 0);
  EXPECT_EQ(rc, 0);
  gcry_cipher_close(h);
  SwapPairs(data.data(), data.size());
  return data;
}

std::uint32_t U32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

TEST(PwdTabGcryptTest, ReferenceChecksumIsTheProgramsOwn) {
  EXPECT_EQ(RefCRC(reinterpret_cast<const std::uint8_t*>("abc"), 3), 0x5C6277B7u);
}

TEST(PwdTabGcryptTest, OurFilesDecodeIndependently) {
  const std::string big = "c:\\big=" + std::string(15000, 'b');
  struct Case {
    const char* master;
    Lines lines;  // in the list's order
  } cases[] = {
      {"abcdef", {}},
      {"abcdef", {"c:\\a.doc=secret1", "C:\\B.doc=pa=ss"}},
      {"Sixteen_chars_16", {"c:\\a=1234567", big}},
      {"twenty-characters-20", {"c:\\x=" + std::string(10226, 'y')}},  // L = 10233, one chunk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    keltest::TempDir dir;
    TQJ_PwdTable t;
    t.Master.Dir = dir / "xwords.001";
    t.Master.SetPassword(c.master, static_cast<std::int32_t>(std::strlen(c.master)));
    for (const auto& l : c.lines) t.Entries.Add(l);
    ASSERT_EQ(t.SaveTable(), rcOk);

    std::string text;
    for (const auto& l : c.lines) text += l + "\r\n";
    const Bytes file = keltest::ReadAll(t.Master.Dir);
    ASSERT_GE(file.size(), 14u);
    const RefKey k = MakeRefKey(c.master);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "PT98");
    EXPECT_EQ(U32(file, 4), text.size());
    EXPECT_EQ(file[12] | file[13] << 8, k.check);
    const std::size_t padded = text.size() + 8 - text.size() % 8;
    ASSERT_EQ(file.size(), 14 + padded);

    const Bytes plain = GcryIdeaCbc(k, Bytes(file.begin() + 14, file.end()), false);
    EXPECT_EQ(U32(file, 8), RefCRC(plain.data(), plain.size()));
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(text.size())), text);
  }
}

// A whole database written from the format alone; pad(i) gives padding
// byte i of the padded text.
template <class Pad>
Bytes RefDatabase(const std::string& master, const std::string& text, Pad pad) {
  const RefKey k = MakeRefKey(master);
  Bytes plain(text.begin(), text.end());
  const std::size_t padded = plain.size() + 8 - plain.size() % 8;
  for (std::size_t i = plain.size(); i < padded; ++i) plain.push_back(pad(i));
  const std::uint32_t crc = RefCRC(plain.data(), plain.size());
  const Bytes cipher = GcryIdeaCbc(k, plain, true);

  Bytes file = {'P', 'T', '9', '8'};
  for (std::uint32_t v : {static_cast<std::uint32_t>(text.size()), crc})
    for (int b = 0; b < 4; ++b) file.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  file.push_back(static_cast<std::uint8_t>(k.check));
  file.push_back(static_cast<std::uint8_t>(k.check >> 8));
  file.insert(file.end(), cipher.begin(), cipher.end());
  return file;
}

TEST(PwdTabGcryptTest, IndependentFilesLoad) {
  struct Case {
    const char* name;
    std::string text;
    std::int32_t rc;
    Lines loaded;
  } cases[] = {
      {"empty", "", rcOk, {}},
      {"one block of padding", "c:\\a=pw12\r\n", rcOk, {"c:\\a=pw12"}},
      {"every line end", "c:\\b=2\rc:\\a=1\nc:\\c=3\r\nC:\\A=1\r\nlast=end\r\n", rcOk,
       {"c:\\a=1", "c:\\b=2", "c:\\c=3", "last=end"}},
      {"exactly one chunk of text", "c:\\x=" + std::string(10240 - 7, 'z') + "\r\n", rcOk,
       {"c:\\x=" + std::string(10240 - 7, 'z')}},
      // Our writer ends every text in CR LF and never writes a zero byte.
      {"no line end at the end", "c:\\a=1\r\nc:\\b=2", rcBadPassword, {}},
      {"lone CR at the end", "c:\\a=1\r\nc:\\b=2\r", rcBadPassword, {}},
      {"lone LF at the end", "c:\\a=1\r\nc:\\b=2\n", rcBadPassword, {}},
      {"zero byte", std::string("c:\\a=1\0\r\nc:\\b=2\r\n", 17), rcBadPassword, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string master = "Indep-Master";
    // Padding of any value: only the checksum covers it.
    const Bytes file = RefDatabase(master, c.text, [](std::size_t i) { return static_cast<std::uint8_t>(0xC3 + i); });

    keltest::TempDir dir;
    TQJ_PwdTable t;
    t.Master.Dir = dir / "xwords.001";
    ASSERT_TRUE(keltest::WriteAll(t.Master.Dir, file));
    t.Master.SetPassword(master.data(), static_cast<std::int32_t>(master.size()));
    EXPECT_EQ(t.LoadTable(1), c.rc);
    Lines got;
    for (std::int32_t i = 0; i < t.Entries.Count(); ++i) got.emplace_back(t.Entries[i]);
    EXPECT_EQ(got, c.loaded);
  }
}

TEST(PwdTabGcryptTest, FixturesAreTheFormatsOwn) {
  struct Case {
    const char* name;
    const std::vector<std::string>& lines;
    Bytes file;
  } cases[] = {
      {"fixture", keltest::kFixtureLines, Bytes(std::begin(keltest::kFixtureFile), std::end(keltest::kFixtureFile))},
      {"old fold", keltest::kOldFoldLines, Bytes(std::begin(keltest::kOldFoldFile), std::end(keltest::kOldFoldFile))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const auto& l : c.lines) text += l + "\r\n";
    const Bytes file = RefDatabase(keltest::kFixtureMaster, text, [](std::size_t) { return std::uint8_t{0}; });
    EXPECT_EQ(file, c.file);
  }
}

}  // namespace
}  // namespace kel
