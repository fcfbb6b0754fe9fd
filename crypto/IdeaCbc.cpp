// CBC over the IDEA block routine.
#include "crypto/Idea.h"
#include "crypto/Tools.h"

namespace kel {

Engine IdeaCbcEncrypt(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine) {
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t* b = data + 8 * i;
    XorBlock(b, chain);
    IdeaBlock(b, b, z);
    CopyBlock(chain, b);
  }
  return Engine::Portable;
}

Engine IdeaCbcDecrypt(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine) {
  std::uint8_t kept[8];
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t* b = data + 8 * i;
    CopyBlock(kept, b);
    IdeaBlock(b, b, z);
    XorBlock(b, chain);
    CopyBlock(chain, kept);
  }
  ZeroBytes(kept, sizeof kept);
  return Engine::Portable;
}

}  // namespace kel
