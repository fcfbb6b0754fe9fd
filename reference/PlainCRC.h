// The program's checksum as first written, one look-up per byte: the
// definition UpdateCRC is checked against by the tests and timed against by
// crybench. Neither the tests nor the bench own it, so it sits below both.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kel::reference {

std::uint32_t PlainLoopCRC(std::uint32_t h, const std::uint8_t* data, std::size_t count);

}  // namespace kel::reference
