// The engine choice: names, what this processor supports, and forcing.
#include <gtest/gtest.h>

#include "crypto/Engine.h"

namespace kel {
namespace {

const Engine kAll[] = {Engine::Portable, Engine::Sse2, Engine::Avx2, Engine::Avx512};

TEST(Engine, NamesRoundTrip) {
  for (Engine e : kAll) {
    Engine back = Engine::Portable;
    ASSERT_TRUE(EngineFromName(EngineName(e), &back)) << EngineName(e);
    EXPECT_EQ(back, e);
  }
  EXPECT_STREQ(EngineName(Engine::Avx512), "avx512");
  for (const char* bad : {"", "AVX2", "sse", "avx512 ", "portable2"}) {
    Engine untouched = Engine::Avx2;
    EXPECT_FALSE(EngineFromName(bad, &untouched)) << bad;
    EXPECT_EQ(untouched, Engine::Avx2) << bad;
  }
  Engine e = Engine::Sse2;
  EXPECT_FALSE(EngineFromName(nullptr, &e));
}

TEST(Engine, SupportIsOrderedAndBestIsTheHighest) {
  EXPECT_TRUE(EngineSupported(Engine::Portable));
  // Each engine needs the instructions of the one below it.
  if (EngineSupported(Engine::Avx512)) {
    EXPECT_TRUE(EngineSupported(Engine::Avx2));
  }
  if (EngineSupported(Engine::Avx2)) {
    EXPECT_TRUE(EngineSupported(Engine::Sse2));
  }
  EXPECT_FALSE(EngineSupported(static_cast<Engine>(4)));
  EXPECT_FALSE(EngineSupported(static_cast<Engine>(-1)));
  Engine best = Engine::Portable;
  for (Engine e : kAll)
    if (EngineSupported(e)) best = e;
  EXPECT_EQ(BestEngine(), best);
#if defined(__x86_64__)
  EXPECT_TRUE(EngineSupported(Engine::Sse2));  // part of the 64-bit instruction set
#endif
}

TEST(Engine, ForcingFollowsSupport) {
  ClearForcedEngine();
  EXPECT_EQ(ActiveEngine(), BestEngine());
  for (Engine e : kAll) {
    const bool supported = EngineSupported(e);
    EXPECT_EQ(ForceEngine(e), supported) << EngineName(e);
    if (supported) {
      EXPECT_EQ(ActiveEngine(), e) << EngineName(e);
    }
  }
  // A refused engine leaves the forced one as it was.
  ASSERT_TRUE(ForceEngine(Engine::Portable));
  EXPECT_FALSE(ForceEngine(static_cast<Engine>(7)));
  EXPECT_EQ(ActiveEngine(), Engine::Portable);
  ClearForcedEngine();
  EXPECT_EQ(ActiveEngine(), BestEngine());
}

}  // namespace
}  // namespace kel
