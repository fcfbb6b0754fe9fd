/*
 * Wraps the ANSI registry calls behind RegistryKey. Open and Create first close any key held and
 * store the new handle only on success, so a failed call leaves the object closed. Each read and
 * write returns the registry's own code, or ERROR_INVALID_HANDLE when no key is open. The reads
 * check the stored type before touching out. ExpandVariables and ErrorText turn an expandable text
 * or an error code into plain text.
 */
#include "platform/win/RegistryKey.h"

#include <vector>

namespace kel::win {

LONG RegistryKey::Open(HKEY root, const std::string& path, REGSAM access) {
  Close();
  HKEY k = nullptr;
  LONG rc = RegOpenKeyExA(root, path.c_str(), 0, access, &k);
  if (rc == ERROR_SUCCESS) key_ = k;
  return rc;
}

LONG RegistryKey::Create(HKEY root, const std::string& path, REGSAM access) {
  Close();
  HKEY k = nullptr;
  LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &k,
                            nullptr);
  if (rc == ERROR_SUCCESS) key_ = k;
  return rc;
}

void RegistryKey::Close() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
}

LONG RegistryKey::ReadDword(const char* name, std::uint32_t& out) const {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // ERROR_MORE_DATA means the value is longer than four bytes, so it cannot be a DWORD and is
  // reported as the wrong kind.
  if (rc == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
  if (rc != ERROR_SUCCESS) return rc;
  // A REG_DWORD stored with fewer bytes is refused too; out is left unchanged on every failure.
  if (type != REG_DWORD || size != sizeof value) return ERROR_INVALID_DATA;
  out = value;
  return ERROR_SUCCESS;
}

LONG RegistryKey::ReadString(const char* name, std::string& out, DWORD* kind) const {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  for (;;) {
    DWORD type = 0, size = 0;
    // With no buffer, this call only learns the value's type and byte size.
    LONG rc = RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // One extra zeroed byte guarantees a NUL after the data even when the stored string has none.
    std::vector<char> buf(size + 1, '\0');
    DWORD got = size;
    rc = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;  // grew between the two calls
    if (rc != ERROR_SUCCESS) return rc;
    // The type is checked again because the value may have been replaced by another kind between
    // the two calls.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // The stored data need not end in a NUL; cut at the first one.
    std::size_t len = 0;
    while (len < got && buf[len] != '\0') ++len;
    out.assign(buf.data(), len);
    if (kind != nullptr) *kind = type;
    return ERROR_SUCCESS;
  }
}

LONG RegistryKey::WriteDword(const char* name, std::uint32_t value) const {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  DWORD v = value;
  return RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

LONG RegistryKey::WriteString(const char* name, const std::string& value) const {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  // The size counts the closing NUL: "abc" is written as 4 bytes.
  return RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

std::string ExpandVariables(const std::string& text) {
  // The first try has room for the text itself. For "%TEMP%" the size is 7; if the expansion needs
  // 20, the loop retries with 20.
  for (DWORD size = static_cast<DWORD>(text.size()) + 1;;) {
    std::vector<char> buf(size, '\0');
    const DWORD need = ExpandEnvironmentStringsA(text.c_str(), buf.data(), size);
    // 0 means the expansion failed, so the text is returned unchanged.
    if (need == 0) return text;
    if (need <= size) return std::string(buf.data());
    size = need;  // too small; need counts the closing NUL
  }
}

std::string ErrorText(LONG code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its pointer into text, hence the
  // cast of its address; it is freed with LocalFree below.
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string s;
  if (n != 0 && text != nullptr) {
    s.assign(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  }
  if (text != nullptr) LocalFree(text);
  // When the system has no text for the code, the number itself is given.
  if (s.empty()) s = "Registry error " + std::to_string(code);
  return s;
}

}  // namespace kel::win
