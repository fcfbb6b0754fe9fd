// crybench encrypt / decrypt: one whole ".cry" file operation, timed. Each
// prints its result code and throughput and exits 0 only for rcOk.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/commands.h"
#include "crypto/Cryptbox_Unit.h"
#include "platform/file/File.h"
#include "shell/PrgState_Unit.h"

namespace kel::bench {
namespace {

std::int64_t SizeOf(const std::string& path) {
  file::File f = file::File::OpenRead(path);
  return f.IsOpen() ? f.Size() : -1;
}

int Report(const char* what, std::int32_t rc, std::int64_t bytes, double seconds) {
  std::printf("%s: result %d", what, rc);
  if (rc == rcOk && seconds > 0)
    std::printf(", %lld bytes in %.3f s, %.1f MB/s (1 MB = 10^6 bytes)", static_cast<long long>(bytes),
                seconds, bytes / seconds / 1e6);
  std::printf("\n");
  return rc == rcOk ? 0 : 1;
}

template <class Op>
int Timed(const char* what, const char* password, const std::string& sizePath, Op op) {
  TQJ_PrgState state;
  PrgState = &state;
  TQJ_Pwd pwd;
  pwd.SetPassword(password, static_cast<std::int32_t>(std::strlen(password)));
  const std::int64_t bytes = SizeOf(sizePath);
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t rc = op(pwd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrgState = nullptr;
  return Report(what, rc, bytes, seconds);
}

}  // namespace

// crybench encrypt FILE PASSWORD METHOD: writes FILE.cry, keeps FILE.
int Encrypt(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crybench encrypt FILE PASSWORD METHOD (1 IDEA, 3 DES, 4 triple DES)\n");
    return 2;
  }
  const std::string path = argv[0];
  const std::int32_t method = std::atoi(argv[2]);
  return Timed("encrypt", argv[1], path, [&](TQJ_Pwd& pwd) { return pwd.EncryptFile(path.c_str(), method); });
}

// crybench decrypt FILE.cry PASSWORD: writes FILE less its ".cry".
int Decrypt(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crybench decrypt FILE.cry PASSWORD\n");
    return 2;
  }
  const std::string path = argv[0];
  return Timed("decrypt", argv[1], path, [&](TQJ_Pwd& pwd) { return pwd.DecryptFile(path.c_str()); });
}

}  // namespace kel::bench
