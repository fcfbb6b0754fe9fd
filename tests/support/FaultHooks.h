// A scripted fault hook for the file layer: rules pick an operation by kind,
// by a piece of its path and by its number among the matching calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file/File.h"

namespace keltest {

using kel::file::Op;

struct HookRule {
  Op op;
  std::string pathPart;     // empty: any path
  int nth = 1;              // the nth matching call (1-based); 0: every one
  bool fail = true;         // false: only adjust the count
  std::int64_t count = -1;  // >= 0: the count handed back (short read, faked size)
  int seen = 0;
};

struct Call {
  Op op;
  std::string path;
  std::int64_t count;
};

class ScriptedHook : public kel::file::FaultHook {
 public:
  ScriptedHook() { kel::file::SetFaultHook(this); }
  explicit ScriptedHook(std::vector<HookRule> rules) : rules(std::move(rules)) {
    kel::file::SetFaultHook(this);
  }
  ~ScriptedHook() override { kel::file::SetFaultHook(nullptr); }
  ScriptedHook(const ScriptedHook&) = delete;
  ScriptedHook& operator=(const ScriptedHook&) = delete;

  bool Fail(Op op, const std::string& path, std::int64_t* count) override {
    calls.push_back({op, path, *count});
    bool fail = false;
    for (auto& r : rules) {
      if (r.op != op || path.find(r.pathPart) == std::string::npos) continue;
      ++r.seen;
      if (r.nth != 0 && r.seen != r.nth) continue;
      ++fired;
      if (r.count >= 0) *count = r.count;
      if (r.fail) {
        fail = true;
        ++failures;
      }
    }
    return fail;
  }

  // Calls of one kind, in order.
  std::vector<Call> Of(Op op) const {
    std::vector<Call> out;
    for (const auto& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }

  std::vector<HookRule> rules;
  std::vector<Call> calls;
  int failures = 0;  // operations failed
  int fired = 0;     // rules that took effect, failing or adjusting
};

}  // namespace keltest
