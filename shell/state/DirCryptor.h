// The names taken from one file list for the operation at hand, and the
// directory they were taken in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kel::state {

class TQJ_DirCryptor {
 public:
  std::vector<std::string> Files;  // captions, in the list's item order
  std::string Dir;                 // the processing directory

  // captions: the list's items in their present order; selected: the
  // indices of the selected items in any order (repeats and indices outside
  // the list count for nothing); currentDir: the process's current
  // directory, which becomes Dir.
  void CollectSelection(const std::vector<std::string>& captions,
                        const std::vector<std::int32_t>& selected,
                        const std::string& currentDir);
};

}  // namespace kel::state
