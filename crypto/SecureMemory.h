// Storage for secrets: every byte of it is zeroed before the memory goes
// back to the heap, so freed blocks hold no password or plain text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace kel {

// ZeroBytes over any size.
void WipeMemory(void* p, std::size_t bytes) noexcept;

// Zeroes BurnStackBytes of the stack just below the caller's frame, where
// the routines it called kept their locals and saved registers: a cipher
// routine may leave a key fragment there that no ZeroBytes of its own
// reaches (a register spilled by the 32-bit build, say).
constexpr std::size_t BurnStackBytes = 16 * 1024;
void BurnStack() noexcept;

// Burns the stack when the scope it heads ends, whichever way it ends.
struct BurnStackOnExit {
  BurnStackOnExit() = default;
  BurnStackOnExit(const BurnStackOnExit&) = delete;
  BurnStackOnExit& operator=(const BurnStackOnExit&) = delete;
  ~BurnStackOnExit() { BurnStack(); }
};

// Zeroes every block it hands back, so copies left behind by growth or
// reallocation hold no plain text.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    WipeMemory(p, n * sizeof(T));
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const WipingAllocator<U>&) const noexcept { return false; }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// A byte string kept in one heap block of exactly its length, never inside
// the object (no small-string buffer) and never with spare room behind the
// text: a new text gets a new block, and the old one is zeroed before it is
// freed, so nothing of an earlier text outlives it, whatever its length.
class SecureText {
 public:
  SecureText() noexcept = default;
  SecureText(const SecureText& other) { assign(other.data_, other.size_); }
  SecureText(SecureText&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  SecureText& operator=(const SecureText& other) {
    if (this != &other) assign(other.data_, other.size_);
    return *this;
  }
  SecureText& operator=(SecureText&& other) noexcept;
  ~SecureText() { clear(); }

  // text may point into this object's own bytes.
  void assign(const char* text, std::size_t n);
  void clear() noexcept;

  // Never null; "" when empty. The terminating zero is not part of the text.
  const char* data() const noexcept { return data_ != nullptr ? data_ : ""; }
  // For rewriting the text in place (masking); no byte may be written when
  // empty.
  char* data() noexcept { return data_ != nullptr ? data_ : empty_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const char& operator[](std::size_t i) const noexcept { return data()[i]; }
  char& operator[](std::size_t i) noexcept { return data()[i]; }

  friend bool operator==(const SecureText& a, const SecureText& b) noexcept;
  friend bool operator!=(const SecureText& a, const SecureText& b) noexcept { return !(a == b); }

 private:
  char* data_ = nullptr;  // size_ + 1 bytes, zero-terminated
  std::size_t size_ = 0;
  static char empty_[1];
};

}  // namespace kel
