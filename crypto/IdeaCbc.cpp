// CBC over IDEA. Encryption is serial (each block needs the one before);
// decryption takes whole batches of blocks in the vector engines.
#include <cstdint>
#include <initializer_list>

#include "crypto/CRC32.h"
#include "crypto/CRC32Chain.h"
#include "crypto/Idea.h"
#include "crypto/IdeaLanes.h"
#include "crypto/IdeaMul.h"
#include "crypto/Tools.h"

namespace kel {
namespace {

inline std::uint16_t LoadWord(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

inline void StoreWord(std::uint8_t* p, std::uint16_t w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
}

// The four words of a block.
struct Words {
  std::uint16_t w1, w2, w3, w4;
};

inline Words LoadWords(const std::uint8_t* p) { return {LoadWord(p), LoadWord(p + 2), LoadWord(p + 4), LoadWord(p + 6)}; }

inline void StoreWords(std::uint8_t* p, const Words& w) {
  StoreWord(p, w.w1);
  StoreWord(p + 2, w.w2);
  StoreWord(p + 4, w.w3);
  StoreWord(p + 6, w.w4);
}

inline Words Xor(const Words& a, const Words& b) {
  return {static_cast<std::uint16_t>(a.w1 ^ b.w1), static_cast<std::uint16_t>(a.w2 ^ b.w2),
          static_cast<std::uint16_t>(a.w3 ^ b.w3), static_cast<std::uint16_t>(a.w4 ^ b.w4)};
}

// The subkeys as the multiplication wants them: on 64-bit machines one wide
// multiplication is the shortest path.
#if UINTPTR_MAX > 0xFFFFFFFFu
using Factor = std::uint64_t;
inline Factor MakeFactor(std::uint16_t k) { return IdeaWideFactor(k); }
inline std::uint16_t MulKey(std::uint16_t a, Factor f, std::uint16_t k) { return IdeaMulWide(a, f, k); }
#else
using Factor = std::uint16_t;
inline Factor MakeFactor(std::uint16_t k) { return k; }
inline std::uint16_t MulKey(std::uint16_t a, Factor, std::uint16_t k) { return IdeaMulNarrow(a, k); }
#endif

struct Factors {
  explicit Factors(const IdeaKeySchedule& z) {
    for (int i = 0; i < 52; ++i) f[i] = MakeFactor(z.z[i]);
  }
  ~Factors() { ZeroBytes(f, sizeof f); }
  Factors(const Factors&) = delete;
  Factors& operator=(const Factors&) = delete;
  Factor f[52];
};

struct NothingBetween {
  void operator()(int) const {}
};

// The eight rounds and the output transformation, in and out as words;
// between(round) runs after each round, for work of the caller that is to
// run alongside.
template <typename Between = NothingBetween>
__attribute__((always_inline)) inline void Crypt(Words& w, const std::uint16_t* k, const Factor* f,
                                                 Between&& between = Between()) {
  std::uint16_t x1 = w.w1, x2 = w.w2, x3 = w.w3, x4 = w.w4;
#pragma GCC unroll 8
  for (int round = 0; round < 8; ++round, k += 6, f += 6) {
    x1 = MulKey(x1, f[0], k[0]);
    x2 = static_cast<std::uint16_t>(x2 + k[1]);
    x3 = static_cast<std::uint16_t>(x3 + k[2]);
    x4 = MulKey(x4, f[3], k[3]);
    const std::uint16_t t2 = MulKey(x1 ^ x3, f[4], k[4]);
    const std::uint16_t t1 = MulKey(static_cast<std::uint16_t>(t2 + (x2 ^ x4)), f[5], k[5]);
    const auto t3 = static_cast<std::uint16_t>(t1 + t2);
    x1 ^= t1;
    x4 ^= t3;
    const std::uint16_t old2 = x2;
    x2 = x3 ^ t1;
    x3 = old2 ^ t3;
    between(round);
  }
  w.w1 = MulKey(x1, f[0], k[0]);
  w.w2 = static_cast<std::uint16_t>(x3 + k[1]);
  w.w3 = static_cast<std::uint16_t>(x2 + k[2]);
  w.w4 = MulKey(x4, f[3], k[3]);
}

// One step of CBC encryption: the plain block at b xor the chain x,
// encrypted, is both the cipher block and the next chain.
template <typename Between = NothingBetween>
__attribute__((always_inline)) inline void EncryptBlock(Words& x, std::uint8_t* b, const std::uint16_t* k,
                                                        const Factor* f, Between&& between = Between()) {
  x.w1 ^= LoadWord(b);
  x.w2 ^= LoadWord(b + 2);
  x.w3 ^= LoadWord(b + 4);
  x.w4 ^= LoadWord(b + 6);
  Crypt(x, k, f, between);
  StoreWords(b, x);
}

__attribute__((noinline)) void DecryptSerial(const std::uint16_t* k, const Factor* f, std::uint8_t* data,
                                             std::size_t blocks, std::uint8_t chain[8]) {
  Words c = LoadWords(chain);
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t* b = data + 8 * i;
    Words x = LoadWords(b);
    const Words next = x;
    Crypt(x, k, f);
    StoreWords(b, Xor(x, c));
    c = next;
  }
  StoreWords(chain, c);
}

// Apart from its caller, and reading the factors through a pointer: held
// as locals, they would be copied to spill slots that nobody clears.
__attribute__((noinline)) void EncryptSerial(const std::uint16_t* k, const Factor* f, std::uint8_t* data,
                                             std::size_t blocks, std::uint8_t chain[8]) {
  Words x = LoadWords(chain);
  for (std::size_t i = 0; i < blocks; ++i) EncryptBlock(x, data + 8 * i, k, f);
  StoreWords(chain, x);
}

// EncryptSerial with the checksum of the first `count` plain bytes (at
// least 12) taken in the same loop: its chain of look-ups and the cipher's
// chain of multiplications are independent, so the processor runs them side
// by side. The checksum runs four bytes ahead of the block being encrypted
// (Begin takes the first four), always on bytes not yet overwritten.
__attribute__((noinline)) void EncryptSerialCRC(const std::uint16_t* k, const Factor* f, std::uint8_t* data,
                                                std::size_t blocks, std::uint8_t chain[8], std::uint32_t& crc,
                                                std::size_t count) {
  const crc::Entry* base = crc::ChainEntries();
  crc::Chain sum = crc::Begin(crc, data, base);
  // Blocks whose turn takes bytes 8i + 4 to 8i + 11, all inside the count.
  const std::size_t fused = (count - 4) / 8;
  Words x = LoadWords(chain);
  for (std::size_t i = 0; i < fused; ++i) {
    std::uint8_t* b = data + 8 * i;
    // One checksum byte per round keeps both chains close in the
    // instruction stream, inside the processor's window.
    EncryptBlock(x, b, k, f, [&](int round) { crc::Step1(sum, b[4 + round]); });
  }
  // The rest of the count lies in blocks still plain.
  for (std::size_t at = 8 * fused + 4; at < count; ++at) crc::Step1(sum, data[at]);
  crc = crc::End(sum);
  StoreWords(chain, x);
  EncryptSerial(k, f, data + 8 * fused, blocks - fused, chain);
}

// The most capable engine up to the one asked for that this processor runs.
Engine Usable(Engine most) {
  for (Engine e : {Engine::Avx512, Engine::Avx2, Engine::Sse2})
    if (static_cast<int>(e) <= static_cast<int>(most) && EngineSupported(e)) return e;
  return Engine::Portable;
}

}  // namespace

Engine IdeaCbcEncrypt(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine) {
  const Factors factors(z);
  EncryptSerial(z.z, factors.f, data, blocks, chain);
  return Engine::Portable;
}

Engine IdeaCbcEncryptCRC(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                        std::uint32_t& crc, std::size_t crcBytes, Engine) {
  const Factors factors(z);
  if (crcBytes > 8 * blocks) crcBytes = 8 * blocks;
  if (crcBytes < 12) {
    crc = UpdateCRC(crc, data, static_cast<std::int32_t>(crcBytes));
    EncryptSerial(z.z, factors.f, data, blocks, chain);
  } else {
    EncryptSerialCRC(z.z, factors.f, data, blocks, chain, crc, crcBytes);
  }
  return Engine::Portable;
}

namespace {

// The engine's decryption with the rider (or none) given.
template <class... Rider>
Engine Decrypt(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine,
               Rider&... rider) {
  const Engine used = Usable(engine);
  switch (used) {
#if KEL_IDEA_LANES
    case Engine::Avx512:
      IdeaCbcDecryptAvx512(z, data, blocks, chain, rider...);
      break;
    case Engine::Avx2:
      IdeaCbcDecryptAvx2(z, data, blocks, chain, rider...);
      break;
    case Engine::Sse2:
      IdeaCbcDecryptSse2(z, data, blocks, chain, rider...);
      break;
#endif
    default: {
      const Factors factors(z);
      DecryptSerial(z.z, factors.f, data, blocks, chain);
      return Engine::Portable;
    }
  }
  return used;
}

}  // namespace

Engine IdeaCbcDecrypt(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8], Engine engine) {
  return Decrypt(z, data, blocks, chain, engine);
}

Engine IdeaCbcDecryptCRC(const IdeaKeySchedule& z, std::uint8_t* data, std::size_t blocks, std::uint8_t chain[8],
                         std::uint32_t& crc, std::size_t crcBytes, Engine engine) {
  if (crcBytes > 8 * blocks) crcBytes = 8 * blocks;
  crc::Rider rider(crc);
  std::size_t sum = crcBytes;
  const Engine used = Decrypt(z, data, blocks, chain, engine, rider, sum);
  // The serial path leaves the plain bytes to take here.
  if (used == Engine::Portable) rider.Feed(data, crcBytes);
  crc = rider.Value();
  return used;
}

}  // namespace kel
