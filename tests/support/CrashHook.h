// A kill or a power loss in the middle of a file operation, as a fault hook:
// from the stopAt-th call of the file layer on, every call fails, so nothing
// the operation does after that point reaches the disk (its clean-up neither).
// PowerLoss() then drops what was written but never flushed, the way a
// system crash may: such a file comes back empty.
#pragma once
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "platform/file/File.h"

namespace keltest {

class CrashHook : public kel::file::FaultHook {
 public:
  // stopAt 0: never stop (counts the calls of a whole run).
  explicit CrashHook(int stopAt) : stopAt_(stopAt) { kel::file::SetFaultHook(this); }
  ~CrashHook() override { kel::file::SetFaultHook(nullptr); }
  CrashHook(const CrashHook&) = delete;
  CrashHook& operator=(const CrashHook&) = delete;

  bool Fail(kel::file::Op op, const std::string& path, std::int64_t*) override {
    using kel::file::Op;
    ++calls_;
    if (stopped()) return true;
    switch (op) {
      case Op::create:
      case Op::write:
      case Op::truncate:
        dirty_.insert(path);
        break;
      case Op::flush:
        dirty_.erase(path);
        break;
      case Op::remove:
        dirty_.erase(path);
        break;
      default:
        break;
    }
    return false;
  }

  void Moved(const std::string& from, const std::string& to) override {
    const bool wasDirty = dirty_.erase(from) > 0;
    dirty_.erase(to);
    if (wasDirty) dirty_.insert(to);
  }

  // The calls made, the failed ones included.
  int calls() const { return calls_; }
  bool stopped() const { return stopAt_ > 0 && calls_ >= stopAt_; }

  // Unflushed files lose their content. Call once the operation returned.
  void PowerLoss() {
    kel::file::SetFaultHook(nullptr);
    for (const auto& p : dirty_) {
      std::ifstream probe(p, std::ios::binary);
      if (!probe) continue;
      probe.close();
      std::ofstream(p, std::ios::binary | std::ios::trunc);
    }
  }

 private:
  int stopAt_;
  int calls_ = 0;
  std::set<std::string> dirty_;
};

}  // namespace keltest
