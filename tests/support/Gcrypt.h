// libgcrypt set up once per test program, as the library asks before use.
#pragma once
#include <gcrypt.h>

namespace keltest {

inline bool InitGcrypt() {
  static const bool ready = [] {
    if (gcry_check_version(nullptr) == nullptr) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}

}  // namespace keltest
