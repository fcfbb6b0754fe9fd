// Files encrypted by the Windows build read back through the native
// libgcrypt reader, and what it must turn down is turned down.
#include <windows.h>

#include "tests/support/CryCrossCheck.h"

#include "CryFixture.h"

using keltest::Bytes;
using keltest::ReadAll;
using keltest::WriteAll;

namespace {

struct MethodCase {
  std::int32_t number;
  const char* name;
};
const MethodCase kMethods[] = {
    {kel::emIDEA, "IDEA"},
    {kel::emDES, "DES"},
    {kel::emTripleDES, "triple DES"},
};

class CrossCheck : public keltest::CryTest {
 protected:
  // Encrypts plain as dir_/name with the password set and returns the path
  // of the ".cry" file.
  std::string MakeCry(const std::string& name, const Bytes& plain, std::int32_t method) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(WriteAll(path, plain));
    EXPECT_EQ(Encrypt(path, method), kel::rcOk);
    return path + ".cry";
  }
};

TEST_F(CrossCheck, OurFilesReadBack) {
  for (const MethodCase& m : kMethods) {
    for (std::size_t size : {0u, 7u, 8u, 10240u + 9u}) {
      SCOPED_TRACE(std::string(m.name) + " size " + std::to_string(size));
      const Bytes plain = keltest::Pattern(size, static_cast<std::uint32_t>(size) + 11);
      const std::string cry = MakeCry("f.bin", plain, m.number);
      std::string got, why;
      ASSERT_TRUE(keltest::ReadWithGcrypt(cry, "correct horse", &got, &why)) << why;
      EXPECT_EQ(Bytes(got.begin(), got.end()), plain);
    }
  }
}

// What every engine writes, forced one by one, at the edges of the chunks
// and pieces; the engines' agreement at every edge size is checked in the
// file tests, which run here as well.
TEST_F(CrossCheck, EveryEngineWritesFilesTheReaderTakes) {
  const std::size_t sizes[] = {0, 10239, 10240, 10241, 3 * 10240 + 5, 163840, 2 * 163840 + 10000};
  for (const kel::Engine engine : keltest::SupportedEngines()) {
    keltest::ForcedEngine forced(engine);
    ASSERT_TRUE(forced.forced());
    for (const MethodCase& m : kMethods) {
      for (std::size_t size : sizes) {
        SCOPED_TRACE(std::string(m.name) + " size " + std::to_string(size) + " engine " + kel::EngineName(engine));
        const Bytes plain = keltest::Pattern(size, static_cast<std::uint32_t>(size) + 13);
        const std::string cry = MakeCry("e.bin", plain, m.number);
        std::string got, why;
        ASSERT_TRUE(keltest::ReadWithGcrypt(cry, "correct horse", &got, &why)) << why;
        EXPECT_TRUE(Bytes(got.begin(), got.end()) == plain) << "the reader's plain data differs";
      }
    }
  }
}

// The key is made from the password's ANSI bytes, and a path with what a
// shell or a command line would take apart must reach the reader whole.
TEST_F(CrossCheck, EightBitPasswordAndAwkwardPath) {
  const std::string password = "gr\xfc\xdf" "e \xe9t\xe9 \"x\" \\";
  SetPassword(password);
  const std::string folder = dir_ / "it's $HOME & co";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
  const Bytes plain = keltest::Pattern(5000, 2);
  for (const MethodCase& m : kMethods) {
    SCOPED_TRACE(m.name);
    const std::string path = folder + "\\a  b `c`.txt";
    ASSERT_TRUE(WriteAll(path, plain));
    ASSERT_EQ(Encrypt(path, m.number), kel::rcOk);
    std::string got, why;
    ASSERT_TRUE(keltest::ReadWithGcrypt(path + ".cry", password, &got, &why)) << why;
    EXPECT_EQ(Bytes(got.begin(), got.end()), plain);
  }
}

TEST_F(CrossCheck, DamageAndWrongPasswordFail) {
  struct Case {
    const char* what;
    std::size_t flip;   // byte xored with 0x01, or
    bool cutLast;       // the last byte dropped
    const char* password;
    const char* reason;  // a part of the reader's message
  } cases[] = {
      {"data byte flipped", 35 + 100, false, "correct horse", "checksum"},
      {"checksum field changed", 9, false, "correct horse", "checksum"},
      {"last byte cut", 0, true, "correct horse", "header asks for"},
      {"wrong password", 0, false, "Correct horse", "wrong password"},  // differs within a DES key,
  };
  const Bytes plain = keltest::Pattern(3000, 5);
  for (const MethodCase& m : kMethods) {
    const std::string cry = MakeCry("g.bin", plain, m.number);
    const Bytes good = ReadAll(cry);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.what);
      Bytes bad = good;
      if (c.flip) bad[c.flip] ^= 0x01;
      if (c.cutLast) bad.pop_back();
      ASSERT_TRUE(WriteAll(cry, bad));
      std::string got, why;
      EXPECT_FALSE(keltest::ReadWithGcrypt(cry, c.password, &got, &why));
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
  }
}

}  // namespace
