#include "platform/file/FileHook.h"

namespace kel::file {
namespace {
FaultHook* g_hook = nullptr;
}

void SetFaultHook(FaultHook* hook) { g_hook = hook; }

namespace detail {
bool HookFails(Op op, const std::string& path, std::int64_t* count) {
  std::int64_t dummy = 0;
  return g_hook != nullptr && g_hook->Fail(op, path, count ? count : &dummy);
}
}  // namespace detail

}  // namespace kel::file
