#include "crypto/FilePassword.h"

#include "crypto/CRC32.h"
#include "crypto/Tools.h"

namespace kel {

void TQJ_Pwd::SetPassword(const char* text, std::int32_t len) {
  if (text == nullptr || len < 0) len = 0;
  Pwd.assign(text, static_cast<std::size_t>(len));
  PwdLen = len;
  MaskPassword(Pwd.data(), PwdLen);
}

void TQJ_Pwd::ClearPassword() {
  Pwd.clear();
  PwdLen = 0;
}

// PwdLen is left as it is: a later key of a longer method still sees the
// whole password.
void MakeKey(const TQJ_Pwd& pwd, std::int32_t method, std::uint8_t* key) {
  const std::int32_t k = KeyLength(method);
  if (k == 0) return;
  std::int32_t l = pwd.PwdLen < k ? pwd.PwdLen : k;
  // Never read past the stored text, whatever PwdLen says.
  const auto stored = static_cast<std::int32_t>(pwd.Pwd.size());
  if (l > stored) l = stored;
  if (l < 0) l = 0;
  const auto* masked = reinterpret_cast<const std::uint8_t*>(pwd.Pwd.data());

  if (k == 8) {
    CopyBytes(key, masked, l);
    FillBytes(key + l, 0, 8 - l);
    // The legacy DES formats were keyed with the plain password.
    if (method == emDESLegacyECB || method == emDESLegacyCBC) MaskPassword(key, l);
  } else {
    SpreadKey(key, masked, k, l);
  }
}

std::uint16_t KeyCheck(const std::uint8_t* key, std::int32_t count) {
  return static_cast<std::uint16_t>(UpdateCRC(0, key, count) & 0xFFFF);
}

}  // namespace kel
