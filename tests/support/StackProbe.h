// What a call leaves in the stack memory it used: the stack below the caller
// is zeroed, the call runs, and the dead stack it leaves is copied out for
// the test to search at leisure.
#pragma once
#include <cstddef>
#include <cstdint>

// The probes read memory no live object owns: they must not be instrumented,
// inlined or folded into their callers.
#define KEL_STACK_PROBE __attribute__((noipa, no_sanitize_address, no_sanitize_undefined))

namespace keltest {

// How far below the caller the dead stack is copied.
constexpr std::size_t kStackDepth = 64 * 1024;

// The copy, in static storage: nothing searched lives on the searched stack.
// deadStack[kStackDepth - 1] lies right below the caller's frame.
inline std::uint8_t deadStack[kStackDepth];

KEL_STACK_PROBE inline void ZeroStackBelow() {
  volatile std::uint8_t area[kStackDepth + 8192];
  for (std::size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

// Runs op(context) and copies the kStackDepth bytes below this frame into
// deadStack. The copy calls nothing, so it writes no new frame over what it
// reads.
KEL_STACK_PROBE inline std::int32_t RunAndCopyDeadStack(std::int32_t (*op)(void*), void* context) {
  volatile std::uint8_t marker = 0;
  ZeroStackBelow();
  const std::int32_t rc = op(context);
  const auto top = reinterpret_cast<std::uintptr_t>(&marker);
  const auto* low = reinterpret_cast<const volatile std::uint8_t*>(top - kStackDepth);
  for (std::size_t i = 0; i < kStackDepth; ++i) deadStack[i] = low[i];
  return rc;
}

}  // namespace keltest
