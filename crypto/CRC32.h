// The program's 32-bit checksum (not standard CRC-32: the table is indexed
// by byte offset). Stored in every ".cry" file and password database.
#pragma once
#include <cstdint>

namespace kel {

std::uint32_t UpdateCRC(std::uint32_t start, const void* data, std::int32_t count);

}  // namespace kel
