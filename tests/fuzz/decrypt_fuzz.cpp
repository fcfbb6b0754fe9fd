// DecryptFile over arbitrary file contents, with a fixed password. Besides
// the sanitizers' checks: a failure must leave no output and no temporary
// file, the input must stay as it was, and a success needs a file exactly
// as long as its header and the padded size its size field gives.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "crypto/FilePassword.h"
#include "FuzzHarness.h"
#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kel::TQJ_Pwd pwd;
  static bool ready = false;
  if (!ready) {
    pwd.SetPassword("fuzz password", 13);
    ready = true;
  }
  const std::string& dir = keltest::FuzzDir();
  const std::string in = dir + "/in.dat.cry";
  const std::string out = dir + "/in.dat";
  const keltest::Bytes input(data, data + size);
  if (!keltest::WriteAll(in, input)) abort();

  const std::int32_t rc = pwd.DecryptFile(in.c_str());
  const auto names = keltest::ListDir(dir);
  if (rc == kel::rcOk) {
    if (names.size() != 2 || !keltest::PathExists(out)) abort();
    const std::int64_t header = (data[3] == '7' || data[3] == 'A') ? 14 : 35;
    const std::int64_t plainSize = static_cast<std::int32_t>(data[4] | data[5] << 8 | data[6] << 16 |
                                                             static_cast<std::uint32_t>(data[7]) << 24);
    if (plainSize < 0 || static_cast<std::int64_t>(size) != header + plainSize + 8 - plainSize % 8) {
      fprintf(stderr, "accepted a file of %zu bytes whose size field says %lld\n", size,
              static_cast<long long>(plainSize));
      abort();
    }
    if (static_cast<std::int64_t>(keltest::ReadAll(out).size()) != plainSize) abort();
    remove(out.c_str());
  } else if (names.size() != 1) {
    fprintf(stderr, "result %d left %zu files\n", rc, names.size());
    abort();
  }
  if (keltest::ReadAll(in) != input) abort();
  return 0;
}
