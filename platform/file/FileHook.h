// Shared by the two sides of the file layer: the installed fault hook.
#pragma once
#include <cstdint>
#include <string>

#include "platform/file/File.h"

namespace kel::file::detail {

// true when the installed hook fails this operation; count may be lowered.
bool HookFails(Op op, const std::string& path, std::int64_t* count = nullptr);

// Tells the installed hook that a rename or move took effect.
void HookMoved(const std::string& from, const std::string& to);

inline void SetError(Error* err, Error value) {
  if (err) *err = value;
}

}  // namespace kel::file::detail
