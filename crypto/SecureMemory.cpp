#include "crypto/SecureMemory.h"

#include <algorithm>
#include <cstring>

#include "crypto/Tools.h"

namespace kel {

char SecureText::empty_[1] = {};

void WipeMemory(void* p, std::size_t bytes) noexcept {
  auto* b = static_cast<std::uint8_t*>(p);
  while (bytes > 0) {
    const std::size_t n = std::min<std::size_t>(bytes, 0x40000000);
    ZeroBytes(b, static_cast<std::int32_t>(n));
    b += n;
    bytes -= n;
  }
}

// Never inlined: the area must lie below the caller's frame, not in it.
// ZeroBytes writes through a volatile pointer, so no store is dropped as one
// to a dead local.
__attribute__((noinline, no_sanitize_address)) void BurnStack() noexcept {
  std::uint8_t area[BurnStackBytes];
  ZeroBytes(area, static_cast<std::int32_t>(BurnStackBytes));
}

void SecureText::assign(const char* text, std::size_t n) {
  char* fresh = nullptr;
  if (n > 0) {
    // The new block first: should it fail, the old text stays as it was.
    fresh = static_cast<char*>(::operator new(n + 1));
    std::memcpy(fresh, text, n);
    fresh[n] = '\0';
  }
  clear();
  data_ = fresh;
  size_ = n;
}

void SecureText::clear() noexcept {
  if (data_ != nullptr) {
    WipeMemory(data_, size_ + 1);
    ::operator delete(data_);
  }
  data_ = nullptr;
  size_ = 0;
}

SecureText& SecureText::operator=(SecureText&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

bool operator==(const SecureText& a, const SecureText& b) noexcept {
  return a.size_ == b.size_ && std::memcmp(a.data(), b.data(), a.size_) == 0;
}

}  // namespace kel
