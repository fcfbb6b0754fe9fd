// The commands of crybench; each takes the arguments after its name and
// returns the process exit code.
#pragma once

namespace kel::bench {

int Ciphers(int argc, char** argv);  // ciphers.cpp

}  // namespace kel::bench
