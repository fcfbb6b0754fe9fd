/*
 * Decides at run time which DES engine the CBC routines use. Detect probes cpuid and XCR0, and
 * EngineSupported caches its answers in a static table. BestEngine picks the widest supported
 * engine, and a forced choice held in an atomic overrides it until cleared. ForceEngine checks
 * support before storing, so ActiveEngine never returns an engine this processor lacks.
 */
#include "crypto/Engine.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace kel {
namespace {

// Indexed by the Engine value, so the order must match the enum.
constexpr const char* kNames[] = {"portable", "sse2", "avx2", "avx512"};

#if defined(__i386__) || defined(__x86_64__)
// Called only after cpuid reports OSXSAVE, as Detect does; xgetbv with ECX 0 returns XCR0 in
// EDX:EAX.
unsigned long long ReadXcr0() {
  unsigned eax, edx;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<unsigned long long>(edx) << 32) | eax;
}

bool Detect(Engine engine) {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool sse2 = (d >> 26) & 1;
  if (engine == Engine::Sse2) return sse2;
  const bool osxsave = (c >> 27) & 1, avx = (c >> 28) & 1;
  if (!sse2 || !osxsave || !avx) return false;
  const unsigned long long xcr0 = ReadXcr0();
  if ((xcr0 & 0x6) != 0x6) return false;  // the OS saves SSE and AVX state
  // Leaf 7 holds the AVX2 and AVX-512 bits; processors without it report a lower maximum.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  const bool avx2 = (b >> 5) & 1;
  if (engine == Engine::Avx2) return avx2;
  const bool f = (b >> 16) & 1, bw = (b >> 30) & 1, vl = (b >> 31) & 1;
  return avx2 && f && bw && vl && (xcr0 & 0xE0) == 0xE0;  // opmask and ZMM state
}
#else
bool Detect(Engine) { return false; }
#endif

// -1: nothing forced.
std::atomic<int> forced{-1};

}  // namespace

const char* EngineName(Engine engine) {
  const int i = static_cast<int>(engine);
  return i >= 0 && i < 4 ? kNames[i] : "?";
}

bool EngineFromName(const char* name, Engine* engine) {
  if (name == nullptr) return false;
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(name, kNames[i]) == 0) {
      *engine = static_cast<Engine>(i);
      return true;
    }
  }
  return false;
}

bool EngineSupported(Engine engine) {
  if (engine == Engine::Portable) return true;
  // Probed once, on the first call for a non-portable engine.
  static const bool supported[4] = {true, Detect(Engine::Sse2), Detect(Engine::Avx2), Detect(Engine::Avx512)};
  const int i = static_cast<int>(engine);
  return i > 0 && i < 4 && supported[i];
}

Engine BestEngine() {
  for (Engine e : {Engine::Avx512, Engine::Avx2, Engine::Sse2})
    if (EngineSupported(e)) return e;
  return Engine::Portable;
}

Engine ActiveEngine() {
  // Relaxed order: the value stands alone and guards no other data.
  const int f = forced.load(std::memory_order_relaxed);
  return f >= 0 ? static_cast<Engine>(f) : BestEngine();
}

bool ForceEngine(Engine engine) {
  if (!EngineSupported(engine)) return false;
  forced.store(static_cast<int>(engine), std::memory_order_relaxed);
  return true;
}

void ClearForcedEngine() { forced.store(-1, std::memory_order_relaxed); }

}  // namespace kel
