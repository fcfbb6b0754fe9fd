/*
 * Gives each method's key size in bytes.
 */
#include "crypto/Methods.h"

namespace kel {

std::int32_t KeyLength(std::int32_t method) {
  switch (method) {
    case emDESLegacyECB:
    case emDESLegacyCBC:
    case emDES:
      return 8;
    case emIDEA:
      return 16;
    case emTripleDES:
      return 24;
    // Any other number names no method and gets 0.
    default:
      return 0;
  }
}

}  // namespace kel
