// A password object leaves no run of a masked password, old or current, in
// memory it gives back: not when a password replaces a longer or shorter
// one, not in the object's own bytes, not through the file operations, not
// when it is destroyed. Masking is a one-byte xor: a masked run is as good
// as the password. Every block is scanned as it is freed
// (support/ScanningHeap).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "crypto/FilePassword.h"
#include "crypto/Tools.h"
#include "tests/support/TempDir.h"
#include "pwdstore/PwdTab.h"
#include "tests/support/ScanningHeap.h"

namespace {

// Shortest run that counts. Masked text has the high bit set in every byte,
// so six such bytes in a row do not occur by chance.
constexpr std::size_t kRun = 6;
constexpr int kWatched = 4;

struct Watched {
  unsigned char bytes[48];
  std::size_t size;
};
// Static storage: the scan must not find its own copy on the heap.
Watched g_watched[kWatched];
std::atomic<int> g_freedHolding[kWatched];

// Bit w set when the n bytes at p hold a kRun-byte run of watched text w.
unsigned Holds(const unsigned char* p, std::size_t n) {
  unsigned found = 0;
  for (int w = 0; w < kWatched; ++w) {
    const Watched& t = g_watched[w];
    for (std::size_t o = 0; o + kRun <= t.size && (found & (1u << w)) == 0; ++o)
      for (std::size_t i = 0; i + kRun <= n; ++i)
        if (p[i] == t.bytes[o] && std::memcmp(p + i, t.bytes + o, kRun) == 0) {
          found |= 1u << w;
          break;
        }
  }
  return found;
}

void CountHolders(const unsigned char* block, std::size_t n) {
  const unsigned found = Holds(block, n);
  for (int w = 0; w < kWatched; ++w)
    if (found & (1u << w)) ++g_freedHolding[w];
}

}  // namespace

namespace kel {
namespace {

// Twenty and forty characters go to the heap (forty outgrows the room a
// string leaves behind twenty); fourteen fit a string's in-object buffer;
// six are the shortest password a user may type.
const char kLong[] = "Vd8*Ko2#Wq5!Lx9@Jm4$";
const char kLonger[] = "Gu4)Ai8+Nw2-Qe6=Xo0_Mr5~Sy3[Ct7]Dh1{Fk9}";
const char kShort[] = "Hs6%Tf1^Bn3&Zc";
const char kLast[] = "Pe7(Ry";
const char* const kTexts[kWatched] = {kLong, kLonger, kShort, kLast};

int IndexOf(const char* text) {
  for (int w = 0; w < kWatched; ++w)
    if (kTexts[w] == text) return w;
  return -1;
}

std::string Named(unsigned found) {
  std::string s;
  for (int w = 0; w < kWatched; ++w)
    if (found & (1u << w)) s += std::to_string(std::strlen(kTexts[w])) + "-character password; ";
  return s;
}

// Which passwords freed blocks held since the last call.
std::string FreedSinceLast() {
  unsigned found = 0;
  for (int w = 0; w < kWatched; ++w)
    if (g_freedHolding[w].exchange(0) > 0) found |= 1u << w;
  return Named(found);
}

// The object's own bytes and the heap block its text is in, if any: what
// it owns while it lives.
std::string HeldBy(const TQJ_Pwd* p, std::size_t objectSize) {
  const auto* obj = reinterpret_cast<const unsigned char*>(p);
  unsigned found = Holds(obj, objectSize);
  const auto* text = reinterpret_cast<const unsigned char*>(p->Pwd.data());
  if (!p->Pwd.empty() && (text < obj || text >= obj + objectSize)) found |= Holds(text, keltest::BlockSize(text));
  return Named(found);
}

bool IsMasked(const TQJ_Pwd& p, const char* text) {
  const std::size_t n = std::strlen(text);
  if (p.Pwd.size() != n || p.PwdLen != static_cast<std::int32_t>(n)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<std::uint8_t>(p.Pwd[i]) != (static_cast<std::uint8_t>(text[i]) ^ PasswordMask)) return false;
  return true;
}

class SecretHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int w = 0; w < kWatched; ++w) {
      g_watched[w].size = std::strlen(kTexts[w]);
      for (std::size_t i = 0; i < g_watched[w].size; ++i)
        g_watched[w].bytes[i] = static_cast<unsigned char>(kTexts[w][i] ^ PasswordMask);
      g_freedHolding[w] = 0;
    }
    ASSERT_TRUE(keltest::WriteAll(dir / "note.txt", keltest::Pattern(3000)));
  }
  void TearDown() override { keltest::SetFreedBlockScanner(nullptr); }

  keltest::TempDir dir;
};

TEST_F(SecretHeapTest, ReplacedAndDestroyedPasswordsLeaveNoMaskedBytes) {
  struct Kind {
    const char* name;
    TQJ_Pwd* (*make)();
    std::size_t size;
  } kinds[] = {
      {"TQJ_Pwd", [] { return new TQJ_Pwd; }, sizeof(TQJ_Pwd)},
      {"TQJ_MasterPass", []() -> TQJ_Pwd* { return new TQJ_MasterPass; }, sizeof(TQJ_MasterPass)},
  };
  struct Sequence {
    const char* name;
    const char* first;
    const char* second;
  } sequences[] = {
      {"heap, then shorter in place", kLong, kLast},
      {"in-object, then shorter in place", kShort, kLast},
      {"in-object, then heap", kShort, kLong},
      {"heap, then a larger block", kLong, kLonger},
  };
  const std::string plain = dir / "note.txt";
  const std::string cry = plain + ".cry";
  for (const auto& kind : kinds) {
    for (const auto& seq : sequences) {
      SCOPED_TRACE(std::string(kind.name) + ", " + seq.name);
      keltest::SetFreedBlockScanner(&CountHolders);
      // On the heap, so the scan sees the object's own bytes when it goes.
      TQJ_Pwd* p = kind.make();
      for (const char* text : {seq.first, seq.second}) {
        p->SetPassword(text, static_cast<std::int32_t>(std::strlen(text)));
        EXPECT_TRUE(IsMasked(*p, text));
        EXPECT_EQ(FreedSinceLast(), "");
        EXPECT_EQ(HeldBy(p, kind.size), Named(1u << IndexOf(text)));
      }
      // The file operations' own copies, made from the current password.
      for (std::int32_t method : {std::int32_t(emIDEA), std::int32_t(emDES), std::int32_t(emTripleDES)}) {
        EXPECT_EQ(p->EncryptFile(plain.c_str(), method), rcOk) << method;
        EXPECT_EQ(p->DecryptFile(cry.c_str()), rcOk) << method;
      }
      EXPECT_EQ(FreedSinceLast(), "");

      delete p;
      keltest::SetFreedBlockScanner(nullptr);
      EXPECT_EQ(FreedSinceLast(), "");
    }
  }
}

}  // namespace
}  // namespace kel
