/*
 * Replaces the global allocation operators with ones that put each block behind a 16-byte header
 * holding the requested size, so the release path can hand the block and its exact size to the
 * installed scanner before freeing it. Every form of operator new goes through Alloc and every
 * form of delete through Release. Both globals are read on each call, so setting them takes effect
 * at once.
 */
#include "tests/support/ScanningHeap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace keltest {
namespace {

std::atomic<FreedBlockScanner> g_scanner{nullptr};
std::atomic<std::size_t> g_refuseSize{0};

constexpr std::size_t kHdr = 16;  // the block's size, keeping its alignment

void* Alloc(std::size_t n) {
  // A g_refuseSize of 0 refuses nothing; otherwise every request of exactly that size throws, as a
  // failed allocation would, before malloc is called.
  if (n != 0 && n == g_refuseSize.load()) throw std::bad_alloc();
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHdr));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, &n, sizeof n);
  return p + kHdr;
}

void Release(void* q) noexcept {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - kHdr;
  // The scanner sees the user part only, with the size stored at allocation, and it runs before
  // free, while the bytes still hold what the program left in them.
  if (FreedBlockScanner scan = g_scanner.load()) {
    std::size_t n;
    std::memcpy(&n, p, sizeof n);
    scan(static_cast<unsigned char*>(q), n);
  }
  std::free(p);
}

}  // namespace

void SetFreedBlockScanner(FreedBlockScanner scan) { g_scanner = scan; }
void RefuseAllocationsOf(std::size_t size) { g_refuseSize = size; }

// Reads the header in front of block, so block must come from these operators and must not have
// been freed yet.
std::size_t BlockSize(const void* block) {
  std::size_t n;
  std::memcpy(&n, static_cast<const unsigned char*>(block) - kHdr, sizeof n);
  return n;
}

}  // namespace keltest

void* operator new(std::size_t n) { return keltest::Alloc(n); }
void* operator new[](std::size_t n) { return keltest::Alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return keltest::Alloc(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { keltest::Release(p); }
void operator delete[](void* p) noexcept { keltest::Release(p); }
// The size the sized forms receive is ignored; Release reads the size stored in the header.
void operator delete(void* p, std::size_t) noexcept { keltest::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { keltest::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { keltest::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { keltest::Release(p); }
