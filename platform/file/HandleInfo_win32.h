// What an open file's handle tells of the file itself. These ask the file
// alone: GetFileInformationByHandle also asks the file's volume for its
// serial number, which under Wine costs as much as opening the file five
// times over, for every file of a run.
#pragma once
#include <windows.h>

#include <cstdint>

namespace kel::file {

struct HandleBasics {
  DWORD attributes = 0;
  FILETIME written{};
};

// Attributes and last write time; false when the system does not tell.
bool BasicsOf(HANDLE h, HandleBasics* basics);
// The file's names (hard links), -1 when the system does not tell.
std::int32_t NamesOf(HANDLE h);
// The file's number on its volume, its size and last write time.
bool StampOfHandle(HANDLE h, std::uint64_t* id, std::int64_t* size, std::int64_t* written);

}  // namespace kel::file
