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

// The checksum as first written, one look-up per byte: the yardstick that
// UpdateCRC is measured against (plain_crc.cpp).
std::uint32_t PlainLoopCRC(std::uint32_t h, const std::uint8_t* data, std::size_t count);

}  // namespace kel::bench
