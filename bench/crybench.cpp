// crybench COMMAND [ARGS]: timing runs of the cipher core.
#include <cstdio>
#include <cstring>

#include "bench/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// One row per command. A command lives in a file of its own in bench/
// (picked up by bench/CMakeLists.txt) and is declared in bench/commands.h.
const Command kCommands[] = {
    {"ciphers", kel::bench::Ciphers, "ciphers [--engine NAME] [MIB]   CBC throughput of DES, triple DES, IDEA beside libgcrypt; UpdateCRC"},
    {"encrypt", kel::bench::Encrypt, "encrypt FILE PASSWORD METHOD   writes FILE.cry (METHOD 1 IDEA, 3 DES, 4 triple DES)"},
    {"decrypt", kel::bench::Decrypt, "decrypt FILE.cry PASSWORD   writes FILE"},
    {"files", kel::bench::Files, "files [MIB]   every method on one cached file, beside openssl enc on it"},
    {"stress", kel::bench::Stress, "stress ciphers|files [ARGS]   the lines on a quiet host and on one kept busy"},
};

int Usage() {
  std::fprintf(stderr, "usage: crybench COMMAND [ARGS]\n");
  for (const auto& c : kCommands) std::fprintf(stderr, "  crybench %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  }
  return Usage();
}
