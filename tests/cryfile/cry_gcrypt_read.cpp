// cry_gcrypt_read FILE.cry PASSWORD OUT
// Reads a ".cry" file with the independent libgcrypt reading and writes the
// plain bytes to OUT. Exit 0 when every check holds; otherwise a message on
// stderr, exit 1 and OUT not written. The Wine tests call it to check what the
// Windows build writes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/Gcrypt.h"
#include "tests/support/GcryptCry.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "cry_gcrypt_read: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: cry_gcrypt_read FILE.cry PASSWORD OUT");
  if (!keltest::InitGcrypt()) return Fail("libgcrypt does not start");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return Fail(std::string("cannot open ") + argv[1]);
  const keltest::Bytes cry{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return Fail(std::string("cannot read ") + argv[1]);
  keltest::Bytes plain;
  std::string why;
  if (!keltest::ReadCry(cry, argv[2], &plain, &why)) return Fail(std::string(argv[1]) + ": " + why);
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
  if (!out.flush()) {
    std::remove(argv[3]);
    return Fail(std::string("cannot write ") + argv[3]);
  }
  return 0;
}
