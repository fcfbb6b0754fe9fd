// The one program-wide pseudo-random generator. The tip window seeds it
// from the clock; WipeFile only draws from it. Not for keys.
#pragma once
#include <cstdint>

namespace kel {

void RandomSeed(std::uint32_t seed);
void RandomizeFromClock();
std::uint32_t RandomState();  // the current seed, so a test can replay a draw

// A value from 0 to range - 1; 0 when range is 0.
std::uint32_t RandomValue(std::uint32_t range);

}  // namespace kel
