#include "shell/state/DirCryptor.h"

namespace kel::state {

void TQJ_DirCryptor::CollectSelection(const std::vector<std::string>& captions,
                                      const std::vector<std::int32_t>& selected,
                                      const std::string& currentDir) {
  Files.clear();
  // Selection is a state of each item, so the list order decides, not the
  // order in which the items were picked.
  std::vector<bool> picked(captions.size(), false);
  for (std::int32_t i : selected) {
    if (i >= 0 && static_cast<std::size_t>(i) < captions.size()) picked[i] = true;
  }
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (picked[i]) Files.push_back(captions[i]);
  }
  Dir = currentDir;
}

}  // namespace kel::state
