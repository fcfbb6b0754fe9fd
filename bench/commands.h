// The commands of crybench; each takes the arguments after its name and
// returns the process exit code.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kel::bench {

int Ciphers(int argc, char** argv);  // ciphers.cpp
int Encrypt(int argc, char** argv);  // filecmds.cpp
int Decrypt(int argc, char** argv);  // filecmds.cpp
int Files(int argc, char** argv);    // filecmds.cpp

}  // namespace kel::bench
