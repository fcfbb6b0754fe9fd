// After a file operation returns, whichever way it ends, none of its key,
// key schedules or the masked password may stay in the stack memory it used:
// the next call of anything would find them there. The stack below the
// caller is zeroed, the operation runs, and that dead stack is searched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "crypto/Des.h"
#include "crypto/FilePassword.h"
#include "crypto/Idea.h"
#include "crypto/SecureMemory.h"
#include "tests/support/StackProbe.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// Shortest run that counts: a saved 64-bit register or half a vector one.
constexpr std::size_t kRun = 8;

// Everything below lives in static storage, never on the stack searched.
struct Needle {
  const char* what;
  std::uint8_t bytes[sizeof(TripleDESSchedule)];
  std::size_t size;
  bool usable[sizeof(TripleDESSchedule)];  // windows of at least 4 distinct bytes
  std::size_t hits;
  std::size_t depth;  // of the first hit, below the caller
};
Needle g_needles[8];
std::size_t g_needleCount = 0;

void AddNeedle(const char* what, const void* bytes, std::size_t size) {
  Needle& n = g_needles[g_needleCount++];
  n.what = what;
  n.size = size;
  std::memcpy(n.bytes, bytes, size);
  for (std::size_t o = 0; o + kRun <= size; ++o) {
    int distinct = 0;
    for (std::size_t i = 0; i < kRun; ++i) {
      bool seen = false;
      for (std::size_t j = 0; j < i; ++j) seen = seen || n.bytes[o + j] == n.bytes[o + i];
      if (!seen) ++distinct;
    }
    n.usable[o] = distinct >= 4;
  }
}

using Operation = std::int32_t (*)(void* context);

// Runs op and searches the dead stack it leaves below the caller.
std::int32_t RunAndSearch(Operation op, void* context) {
  const std::int32_t rc = keltest::RunAndCopyDeadStack(op, context);
  const std::uint8_t* low = keltest::deadStack;
  for (std::size_t n = 0; n < g_needleCount; ++n) {
    Needle& needle = g_needles[n];
    needle.hits = 0;
    needle.depth = 0;
    for (std::size_t at = 0; at + kRun <= keltest::kStackDepth; ++at) {
      const std::uint8_t* p = low + at;
      bool hit = false;
      for (std::size_t o = 0; !hit && o + kRun <= needle.size; ++o) {
        if (!needle.usable[o] || p[0] != needle.bytes[o]) continue;
        std::size_t k = 1;
        while (k < kRun && p[k] == needle.bytes[o + k]) ++k;
        hit = k == kRun;
      }
      if (hit) {
        if (needle.hits++ == 0) needle.depth = keltest::kStackDepth - at;
        at += kRun - 1;
      }
    }
  }
  return rc;
}

struct Call {
  TQJ_Pwd* pwd;
  const char* path;
  std::int32_t method;  // 0: decrypt
};

std::int32_t RunCall(void* context) {
  const auto* c = static_cast<const Call*>(context);
  return c->method != 0 ? c->pwd->EncryptFile(c->path, c->method) : c->pwd->DecryptFile(c->path);
}

// The key, the schedules of both directions and the masked password.
void NeedlesFor(const TQJ_Pwd& pwd, std::int32_t method) {
  static std::uint8_t key[MaxKeyLength];
  static IdeaKeySchedule idea[2];
  static DESKeySchedule des[2];
  static TripleDESSchedule tdes[2];
  g_needleCount = 0;
  MakeKey(pwd, method, key);
  AddNeedle("key", key, static_cast<std::size_t>(KeyLength(method)));
  AddNeedle("masked password", pwd.Pwd.data(), pwd.Pwd.size());
  switch (method) {
    case emIDEA:
      IdeaExpandKey(key, idea[0]);
      IdeaInvertKey(idea[0], idea[1]);
      AddNeedle("IDEA schedule", &idea[0], sizeof idea[0]);
      AddNeedle("IDEA inverse schedule", &idea[1], sizeof idea[1]);
      break;
    case emDES:
      DESKeyFast(des[0], key, 0);
      DESKeyFast(des[1], key, 1);
      AddNeedle("DES schedule", &des[0], sizeof des[0]);
      AddNeedle("DES inverse schedule", &des[1], sizeof des[1]);
      break;
    case emTripleDES:
      TripleDESKey(tdes[0], key, 0);
      TripleDESKey(tdes[1], key, 1);
      AddNeedle("triple DES schedule", &tdes[0], sizeof tdes[0]);
      AddNeedle("triple DES inverse schedule", &tdes[1], sizeof tdes[1]);
      break;
  }
}

std::string Residue() {
  std::string found;
  for (std::size_t n = 0; n < g_needleCount; ++n) {
    if (g_needles[n].hits == 0) continue;
    found += std::string(g_needles[n].what) + " (" + std::to_string(g_needles[n].hits) + " runs, first " +
             std::to_string(g_needles[n].depth) + " bytes below the caller); ";
  }
  return found;
}

// A frame that keeps a key copy and returns without clearing it: the
// search must see it, or it proves nothing.
KEL_STACK_PROBE std::int32_t LeaveKeyCopy(void* context) {
  volatile std::uint8_t copy[MaxKeyLength];
  const auto* key = static_cast<const std::uint8_t*>(context);
  for (std::size_t i = 0; i < sizeof copy; ++i) copy[i] = key[i];
  return copy[0];
}

std::int32_t KeyCopyThenBurn(void* context) {
  const std::int32_t r = LeaveKeyCopy(context);
  BurnStack();
  return r;
}

// Twenty characters: every method's key is made from password bytes only.
const char kRight[] = "Tq9#vLm2@pX7!rW4zK8e";
const char kWrong[] = "Hj3$uNb6&cY1?sE5wG0d";

// The search sees a key copy in a dead frame, or it proves nothing; and
// BurnStack takes such a copy away.
TEST(StackResidue, SearchSeesADeadFrameAndBurnStackClearsIt) {
  TQJ_Pwd pwd;
  pwd.SetPassword(kRight, 20);
  NeedlesFor(pwd, emTripleDES);
  static std::uint8_t key[MaxKeyLength];
  MakeKey(pwd, emTripleDES, key);

  RunAndSearch(&LeaveKeyCopy, key);
  EXPECT_GT(g_needles[0].hits, 0u);
  EXPECT_LT(g_needles[0].depth, 1024u);

  RunAndSearch(&KeyCopyThenBurn, key);
  EXPECT_EQ(Residue(), "");
}

TEST(StackResidue, FileOperationsLeaveNoKeyOnTheStack) {
  keltest::TempDir dir;
  const std::string plain = dir / "note.txt";
  const std::string cry = plain + ".cry";
  ASSERT_TRUE(keltest::WriteAll(plain, keltest::Pattern(3000)));
  TQJ_Pwd right, wrong;
  right.SetPassword(kRight, 20);
  wrong.SetPassword(kWrong, 20);

  for (std::int32_t method : {std::int32_t(emIDEA), std::int32_t(emDES), std::int32_t(emTripleDES)}) {
    std::uint8_t a[MaxKeyLength], b[MaxKeyLength];
    MakeKey(right, method, a);
    MakeKey(wrong, method, b);
    ASSERT_NE(KeyCheck(a, KeyLength(method)), KeyCheck(b, KeyLength(method)));

    struct Case {
      const char* what;
      TQJ_Pwd* pwd;
      Call call;
      std::int32_t rc;
    } cases[] = {
        {"encrypt", &right, {&right, plain.c_str(), method}, rcOk},
        {"decrypt, wrong password", &wrong, {&wrong, cry.c_str(), 0}, rcBadPassword},
        {"decrypt", &right, {&right, cry.c_str(), 0}, rcOk},
    };
    for (auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
      NeedlesFor(*c.pwd, method);
      EXPECT_EQ(RunAndSearch(&RunCall, &c.call), c.rc);
      EXPECT_EQ(Residue(), "");
    }
  }
}

}  // namespace
}  // namespace kel
