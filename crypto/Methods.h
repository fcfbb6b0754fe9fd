// The cipher methods of a ".cry" file and the key length of each.
#pragma once
#include <cstdint>

namespace kel {

// Method numbers (stored as the fourth signature byte of a ".cry" file).
enum : std::int32_t {
  emDESLegacyECB = 0,  // read only
  emIDEA = 1,
  emDESLegacyCBC = 2,  // read only
  emDES = 3,
  emTripleDES = 4,
};

constexpr std::int32_t MaxKeyLength = 24;

// Key length in bytes of a method; 0 for a number that names none.
std::int32_t KeyLength(std::int32_t method);

}  // namespace kel
