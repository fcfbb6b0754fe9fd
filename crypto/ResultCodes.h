// Result codes of the file and database operations.
#pragma once
#include <cstdint>

namespace kel {

enum : std::int32_t {
  rcOk = 0,
  rcOpenFailed = -2,
  rcTooLarge = -3,  // the plain file is larger than a ".cry" can describe
  rcCreateFailed = -9,
  rcReadFailed = -10,
  rcBadPassword = -11,
  rcNoMemory = -12,
  rcNotCrypted = -13,
  rcAborted = -14,
  rcWriteFailed = -15,
};

}  // namespace kel
