#include "crypto/Random.h"

#include <chrono>

namespace kel {
namespace {
std::uint32_t g_seed = 0;
}

void RandomSeed(std::uint32_t seed) { g_seed = seed; }

void RandomizeFromClock() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
               std::chrono::system_clock::now().time_since_epoch().count();
  g_seed = static_cast<std::uint32_t>(ticks ^ (static_cast<std::uint64_t>(ticks) >> 32));
}

std::uint32_t RandomState() { return g_seed; }

// Linear congruential step; the high bits of the state scale the range, as
// the low bits of such a generator are poor.
std::uint32_t RandomValue(std::uint32_t range) {
  g_seed = g_seed * 1664525u + 1013904223u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(g_seed) * range) >> 32);
}

}  // namespace kel
