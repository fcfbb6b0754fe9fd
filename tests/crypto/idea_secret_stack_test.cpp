// The IDEA CBC routines of every engine leave no subkey behind in the stack
// they used: neither the broadcast subkey vectors of the batches nor the
// multiplication factors of the serial routines. The stack below the caller
// is zeroed, a routine runs, and that dead stack is searched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "crypto/Engine.h"
#include "crypto/Idea.h"
#include "crypto/IdeaMul.h"
#include "tests/support/StackProbe.h"

namespace kel {

void PrintTo(Engine engine, std::ostream* os) { *os << EngineName(engine); }

namespace {

// Static, so nothing searched lives on the searched stack.
IdeaKeySchedule g_schedule;
std::uint8_t g_data[8 * 1000];
std::uint8_t g_chain[8];
Engine g_engine;
// Per subkey: the word 8 times over (half an SSE2 vector of the batch
// subkeys is enough to count) and its wide factor.
std::uint8_t g_broadcast[52][16];
std::uint64_t g_factor[52];
std::size_t g_hits;
int g_first;  // subkey of the first hit

// Runs op and searches the dead stack it leaves below the caller.
void RunAndSearch(void (*op)()) {
  keltest::RunAndCopyDeadStack([](void* f) -> std::int32_t { (*static_cast<void (**)()>(f))(); return 0; }, &op);
  const std::uint8_t* low = keltest::deadStack;
  g_hits = 0;
  g_first = -1;
  for (std::size_t at = 0; at + 16 <= keltest::kStackDepth; ++at) {
    const std::uint8_t* p = low + at;
    for (int k = 0; k < 52; ++k) {
      bool broadcast = true, factor = true;
      for (std::size_t i = 0; i < 16 && broadcast; ++i) broadcast = p[i] == g_broadcast[k][i];
      for (std::size_t i = 0; i < 8 && factor; ++i) factor = p[i] == static_cast<std::uint8_t>(g_factor[k] >> (8 * i));
      if (broadcast || factor) {
        if (g_hits++ == 0) g_first = k;
        break;
      }
    }
  }
}

void Decrypt() { IdeaCbcDecrypt(g_schedule, g_data, sizeof g_data / 8, g_chain, g_engine); }
void Encrypt() { IdeaCbcEncrypt(g_schedule, g_data, sizeof g_data / 8, g_chain, g_engine); }
std::uint32_t g_crc;
void EncryptWithCRC() { IdeaCbcEncryptCRC(g_schedule, g_data, sizeof g_data / 8, g_chain, g_crc, sizeof g_data - 3, g_engine); }
void DecryptWithCRC() { IdeaCbcDecryptCRC(g_schedule, g_data, sizeof g_data / 8, g_chain, g_crc, sizeof g_data - 3, g_engine); }

// A frame that keeps subkey broadcasts and factors and returns without
// clearing them: the search must see it, or it proves nothing.
KEL_STACK_PROBE void LeaveSubkeys() {
  volatile std::uint16_t words[8 * 4];
  volatile std::uint64_t factors[4];
  for (int i = 0; i < 8 * 4; ++i) words[i] = g_schedule.z[10 + i / 8];
  for (int i = 0; i < 4; ++i) factors[i] = IdeaWideFactor(g_schedule.z[20 + i]);
  (void)words[0];
  (void)factors[0];
}

void SetUpKey() {
  // No subkey 0, whose broadcast would be the zeroed stack itself.
  const std::uint8_t key[16] = {0x3C, 0xA5, 0x71, 0x9E, 0x5B, 0xD2, 0x68, 0x17,
                                0xC4, 0x2F, 0x83, 0xE9, 0x4D, 0xB6, 0x1A, 0xF0};
  IdeaExpandKey(key, g_schedule);
  for (int k = 0; k < 52; ++k) {
    const std::uint16_t w = g_schedule.z[k];
    ASSERT_NE(w, 0) << k;
    for (int i = 0; i < 16; i += 2) {
      g_broadcast[k][i] = static_cast<std::uint8_t>(w);
      g_broadcast[k][i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    g_factor[k] = IdeaWideFactor(w);
  }
  for (std::size_t i = 0; i < sizeof g_data; ++i) g_data[i] = static_cast<std::uint8_t>(i * 7 + 1);
}

TEST(IdeaStackResidue, SearchSeesSubkeysLeftInADeadFrame) {
  SetUpKey();
  RunAndSearch(&LeaveSubkeys);
  EXPECT_GT(g_hits, 0u);
}

class IdeaStackResidueEngine : public ::testing::TestWithParam<Engine> {};

TEST_P(IdeaStackResidueEngine, CbcRoutinesLeaveNoSubkeys) {
  SetUpKey();
  g_engine = GetParam();
  const struct {
    const char* what;
    void (*op)();
  } cases[] = {{"encrypt", &Encrypt}, {"encrypt with checksum", &EncryptWithCRC}, {"decrypt", &Decrypt},
               {"decrypt with checksum", &DecryptWithCRC}};
  for (const auto& c : cases) {
    RunAndSearch(c.op);
    EXPECT_EQ(g_hits, 0u) << c.what << ": first subkey found " << g_first;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, IdeaStackResidueEngine,
                         ::testing::Values(Engine::Portable, Engine::Sse2, Engine::Avx2, Engine::Avx512),
                         [](const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); });

}  // namespace
}  // namespace kel
