#include <utility>

#include "platform/file/File.h"
#include "platform/file/FileHook.h"

namespace kel::file {
namespace {
FaultHook* g_hook = nullptr;
}

void SetFaultHook(FaultHook* hook) { g_hook = hook; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Both sides keep -1 for "no file": a POSIX descriptor never is -1 when
// open, and -1 is INVALID_HANDLE_VALUE on Windows.
File::File(std::intptr_t h, const std::string& path) : h_(h), path_(h != -1 ? path : std::string()) {}

File::~File() { Close(); }

File::File(File&& other) noexcept : h_(other.h_), path_(std::move(other.path_)) { other.h_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    h_ = other.h_;
    path_ = std::move(other.path_);
    other.h_ = -1;
  }
  return *this;
}

namespace detail {
bool HookFails(Op op, const std::string& path, std::int64_t* count) {
  std::int64_t dummy = 0;
  return g_hook != nullptr && g_hook->Fail(op, path, count ? count : &dummy);
}
void HookMoved(const std::string& from, const std::string& to) {
  if (g_hook != nullptr) g_hook->Moved(from, to);
}
}  // namespace detail

}  // namespace kel::file
