// Shared by the ".cry" tests: a folder of their own, the program state the
// core reads the stop request from, and a counting message-loop turn.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "crypto/Cryptbox_Unit.h"
#include "crypto/MessageLoop.h"
#include "platform/TempDir.h"
#include "shell/PrgState_Unit.h"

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
    kel::PrgState = &state_;
    Turns::count = 0;
    Turns::action = nullptr;
    kel::SetMessageLoopTurn(&Turns::Turn);
    SetPassword("correct horse");
  }
  void TearDown() override {
    kel::SetMessageLoopTurn(nullptr);
    Turns::action = nullptr;
    kel::PrgState = nullptr;
  }

  void SetPassword(const std::string& text) {
    pwd_.SetPassword(text.data(), static_cast<std::int32_t>(text.size()));
  }

  std::int32_t Encrypt(const std::string& path, std::int32_t method) {
    return pwd_.EncryptFile(path.c_str(), method);
  }
  std::int32_t Decrypt(const std::string& path) { return pwd_.DecryptFile(path.c_str()); }

  TempDir dir_;
  kel::TQJ_PrgState state_;
  kel::TQJ_Pwd pwd_;
};

inline std::uint32_t LE32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::int64_t PaddedSize(std::int64_t plain) { return plain + 8 - plain % 8; }

}  // namespace keltest
