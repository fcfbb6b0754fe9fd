// Shared by the ".cry" tests: a folder of their own, the program state the
// core reads the stop request from and reports its progress to, and a
// counting message-loop turn.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crypto/Engine.h"
#include "crypto/FilePassword.h"
#include "crypto/MessageLoop.h"
#include "tests/support/TempDir.h"
#include "shell/state/ProgramState.h"

namespace keltest {

// The turn counts its calls and may run a test's action on each one.
struct Turns {
  static int count;
  static std::function<void(int)> action;
  static void Turn() {
    ++count;
    if (action) action(count);
  }
};
inline int Turns::count = 0;
inline std::function<void(int)> Turns::action;

class CryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kel::state::ConnectCipherCore(&state_);
    Turns::count = 0;
    Turns::action = nullptr;
    kel::SetMessageLoopTurn(&Turns::Turn);
    SetPassword("correct horse");
  }
  void TearDown() override {
    kel::SetMessageLoopTurn(nullptr);
    Turns::action = nullptr;
    kel::state::ConnectCipherCore(nullptr);
  }

  void SetPassword(const std::string& text) {
    pwd_.SetPassword(text.data(), static_cast<std::int32_t>(text.size()));
  }

  std::int32_t Encrypt(const std::string& path, std::int32_t method) {
    return pwd_.EncryptFile(path.c_str(), method);
  }
  std::int32_t Decrypt(const std::string& path, bool* keyMatched = nullptr) {
    return pwd_.DecryptFile(path.c_str(), keyMatched);
  }

  TempDir dir_;
  kel::state::TQJ_PrgState state_;
  kel::TQJ_Pwd pwd_;
};

inline std::uint32_t LE32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::int64_t PaddedSize(std::int64_t plain) { return plain + 8 - plain % 8; }

// The engines this processor runs, the portable one first.
inline std::vector<kel::Engine> SupportedEngines() {
  std::vector<kel::Engine> engines;
  for (kel::Engine e : {kel::Engine::Portable, kel::Engine::Sse2, kel::Engine::Avx2, kel::Engine::Avx512})
    if (kel::EngineSupported(e)) engines.push_back(e);
  return engines;
}

// Forces one engine on the file routines for a scope; afterwards they
// choose the best one again.
class ForcedEngine {
 public:
  explicit ForcedEngine(kel::Engine engine) : forced_(kel::ForceEngine(engine)) {}
  ~ForcedEngine() { kel::ClearForcedEngine(); }
  ForcedEngine(const ForcedEngine&) = delete;
  ForcedEngine& operator=(const ForcedEngine&) = delete;
  bool forced() const { return forced_; }

 private:
  bool forced_;
};

// Plain sizes at the edges of the file loop: none, within a block, one
// chunk and its neighbours, several chunks with a short last one, and the
// neighbours of one and two pieces of 16 chunks (the file routines read and
// write a piece at a time), the last chunk holding only padding included.
inline const std::vector<std::int64_t>& EdgeSizes() {
  static const std::vector<std::int64_t> sizes = {
      0, 1, 7, 8, 10239, 10240, 10241, 3 * 10240 + 5, 163839, 163840, 163841, 2 * 163840 + 10240 - 8, 2 * 163840 + 10000,
  };
  return sizes;
}

}  // namespace keltest
