// The password object and the ".cry" file operations it carries out.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "crypto/Methods.h"
#include "crypto/ResultCodes.h"
#include "crypto/SecureMemory.h"
#include "platform/file/File.h"

// windows.h maps these names to its own A/W functions; the methods below
// bear the same names. Include windows.h before this header.
#undef EncryptFile
#undef DecryptFile

namespace kel {

struct BesideLook;

constexpr std::int32_t ChunkSize = 10240;

// What the finished output of EncryptFile or DecryptFile may replace at its
// name: the file the caller looked at there before the work began (and
// before any question about it), nothing else. A file that appeared at the
// name meanwhile, or took the place of the one looked at, is only replaced
// when ReplaceOther, asked with the name, says so.
struct OutputTarget {
  bool Free = true;            // nothing stood at the name
  file::FileStamp Agreed;      // what stood there, when not Free
  std::function<bool(const std::string& name)> ReplaceOther;  // unset: never
};
// What stands at name now, as a target to replace (ReplaceOther unset);
// look, when it is of name, answers instead of a look-up.
OutputTarget OutputTargetAt(const std::string& name, const BesideLook* look = nullptr);

// Returned by EncryptFile and DecryptFile, never stored nor shown: the work
// was done, but a file the output was not to replace stands at its name. The
// output is gone (wiped when it held plain data); the source is as it was.
constexpr std::int32_t OutputNotPlaced = 1;
// The fewest characters a password may have: no file is encrypted under a
// shorter one.
constexpr std::int32_t MinPasswordLength = 6;

class TQJ_Pwd {
 public:
  TQJ_Pwd() = default;
  virtual ~TQJ_Pwd() = default;

  // The three steps every writer of Pwd follows: store, set PwdLen, mask.
  // The old password is zeroed before its memory is released.
  void SetPassword(const char* text, std::int32_t len);
  // Zeroes the text and leaves no password: for one nothing needs any more.
  void ClearPassword();

  // rcBadPassword, with nothing written, for a password shorter than
  // MinPasswordLength.
  // look, when given, is a look at the output's name just taken
  // (LookBeside, TempFile.h), which then spares one look-up. target, when
  // given, says what the output may replace; without it, what stands at
  // the output's name when the call begins. *readAs, when given, receives
  // the plain file's stamp as it was read: the plain file is that version
  // only while its stamp is the same.
  std::int32_t EncryptFile(const char* path, std::int32_t method, const BesideLook* look = nullptr,
                           const OutputTarget* target = nullptr, file::FileStamp* readAs = nullptr);
  // rcBadPassword both for a key check that fails and for damaged data;
  // *keyMatched, when given, tells the two apart: true once the key check
  // has passed, so a failure after it means a damaged file.
  std::int32_t DecryptFile(const char* path, bool* keyMatched = nullptr, const BesideLook* look = nullptr,
                           const OutputTarget* target = nullptr);

  SecureText Pwd;           // always masked; zeroed when replaced or freed
  std::int32_t PwdLen = 0;
  bool Valid = false;
  bool Expires = false;     // master password only
  std::int32_t Seconds = 0;
  std::int32_t ExpTime = 0; // minutes; 0 never
  bool Expired = false;
  bool OnePassword = false; // CurPwd only
  bool OnePerList = false;  // CurPwd only
};

// Makes the KeyLength(method) key bytes from the first min(PwdLen, KeyLength)
// password bytes. PwdLen must be at least 1 for the spread methods.
void MakeKey(const TQJ_Pwd& pwd, std::int32_t method, std::uint8_t* key);

// Low 16 bits of UpdateCRC from 0 over count key bytes.
std::uint16_t KeyCheck(const std::uint8_t* key, std::int32_t count);

}  // namespace kel
