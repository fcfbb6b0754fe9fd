// RAII owner of an open registry key, over the ANSI registry calls.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

namespace kel::win {

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(RegistryKey&& o) noexcept : key_(std::exchange(o.key_, nullptr)) {}
  RegistryKey& operator=(RegistryKey&& o) noexcept {
    if (this != &o) {
      Close();
      key_ = std::exchange(o.key_, nullptr);
    }
    return *this;
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens root\path with the given rights; closes the key held before.
  // Returns the registry's error code (ERROR_SUCCESS when open).
  LONG Open(HKEY root, const std::string& path, REGSAM access);
  // The same, making the key and those above it where they are missing.
  LONG Create(HKEY root, const std::string& path, REGSAM access);
  void Close();
  bool IsOpen() const { return key_ != nullptr; }
  HKEY Get() const { return key_; }

  // A REG_DWORD value. ERROR_FILE_NOT_FOUND when missing, ERROR_INVALID_DATA
  // when the value is of another kind or size.
  LONG ReadDword(const char* name, std::uint32_t& out) const;
  // A REG_SZ or REG_EXPAND_SZ value, taken unchanged; kind, when given,
  // gets which of the two it is. Same codes as above.
  // name nullptr or "" is the key's default value.
  LONG ReadString(const char* name, std::string& out, DWORD* kind = nullptr) const;
  LONG WriteDword(const char* name, std::uint32_t value) const;
  LONG WriteString(const char* name, const std::string& value) const;

 private:
  HKEY key_ = nullptr;
};

// The text with its %VARIABLES% replaced from the environment, as an
// expandable registry string means it; unchanged when that fails.
std::string ExpandVariables(const std::string& text);

// The system's text for a registry (Win32) error code.
std::string ErrorText(LONG code);

}  // namespace kel::win
