// Linked into a test program, replaces its global operator new and delete:
// every block is shown to the installed scanner as it is freed (to look for
// secrets left in it), and requests of one size can be refused (to fail an
// allocation on purpose).
#pragma once
#include <cstddef>

namespace keltest {

using FreedBlockScanner = void (*)(const unsigned char* block, std::size_t size);
void SetFreedBlockScanner(FreedBlockScanner scan);  // nullptr: none
void RefuseAllocationsOf(std::size_t size);         // 0: refuse none
// The size asked for when the block was allocated by operator new.
std::size_t BlockSize(const void* block);

}  // namespace keltest
