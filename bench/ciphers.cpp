// crybench ciphers: CBC throughput of our ciphers beside libgcrypt's on the
// same buffer, and of UpdateCRC.
#include <gcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench/commands.h"
#include "bench/host.h"
#include "crypto/CRC32.h"
#include "crypto/Des.h"
#include "crypto/Engine.h"
#include "crypto/Idea.h"
#include "crypto/Tools.h"
#include "reference/PlainCRC.h"

namespace kel::bench {
namespace {

using Buffer = std::vector<std::uint8_t>;

// Every line is the best of this many runs.
constexpr int kRuns = 5;

// Wall time of one call of work, taken from Now() on either side.
double SecondsOf(const std::function<void()>& work) {
  const double start = Now();
  work();
  return Now() - start;
}

}  // namespace

// engine starts at BestEngine(), and each "--engine NAME" replaces it. Any other argument is read
// as the size, so the last one counts. A non-number, or "--engine" given with no name after it,
// parses to 0 and ends in the usage message. With no arguments, mib keeps the default from
// CiphersArgs.
bool ParseCiphers(int argc, char** argv, CiphersArgs* args) {
  args->engine = BestEngine();
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc) {
      if (!EngineFromName(argv[++i], &args->engine)) {
        std::fprintf(stderr, "unknown engine %s (avx512, avx2, sse2, portable)\n", argv[i]);
        return false;
      }
      if (!EngineSupported(args->engine)) {
        std::fprintf(stderr, "this processor has no %s\n", argv[i]);
        return false;
      }
    } else {
      args->mib = std::strtoul(argv[i], nullptr, 10);
      if (args->mib == 0) break;
    }
  }
  if (args->mib == 0) {
    std::fprintf(stderr, "usage: crybench ciphers [--engine NAME] [MIB]\n");
    return false;
  }
  return true;
}

CipherLines MeasureCiphers(const CiphersArgs& args) {
  const Engine engine = args.engine;
  // Fixed seeds give the same buffer and key on every run. The 24 key bytes cover triple DES; DES
  // and IDEA are handed 8 and 16 of them for libgcrypt.
  std::mt19937 rng(1);
  // A whole number of MiB is always a multiple of 8, so blocks covers every byte. mb is in 10^6
  // bytes: 64 MiB is 67.108864 MB.
  Buffer plain(args.mib << 20);
  for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
  std::uint8_t key[24];
  for (auto& b : key) b = static_cast<std::uint8_t>(rng());
  const double mb = static_cast<double>(plain.size()) / 1e6;

  DESKeySchedule desEnc, desDec;
  DESKeyFast(desEnc, key, 0);
  DESKeyFast(desDec, key, 1);
  TripleDESSchedule tdesEnc, tdesDec;
  TripleDESKey(tdesEnc, key, 0);
  TripleDESKey(tdesDec, key, 1);
  IdeaKeySchedule ideaEnc, ideaDec;
  IdeaExpandKey(key, ideaEnc);
  IdeaInvertKey(ideaEnc, ideaDec);

  CipherLines out;
  out.yardstick = MeasureYardstick();
  std::uint32_t sink = 0;
  const std::size_t blocks = plain.size() / 8;
  // A negative time means libgcrypt failed. 1e30 keeps the minimum unchanged, and the rate shows
  // near 0.
  auto library = [&](int algo, std::size_t keylen, Buffer& data, bool encrypt) {
    const double seconds = GcryptCbcSeconds(algo, key, keylen, data.data(), data.size(), encrypt);
    if (seconds >= 0) return seconds;
    out.faults.push_back("libgcrypt refused the cipher");
    return 1e30;
  };
  // Our CBC entry points over the whole buffer, chained from a zero block
  // as the ".cry" files are.
  auto row = [&](const char* name, int algo, std::size_t keylen, auto enc, auto dec) {
    // Each row works in place on its own copy. Our decryption must give back plain, and then
    // libgcrypt encrypts and decrypts that same buffer.
    Buffer data = plain;
    std::uint8_t chain[8];
    Engine usedEnc = Engine::Portable, usedDec = Engine::Portable;
    double oursEnc = 1e30, oursDec = 1e30, theirsEnc = 1e30, theirsDec = 1e30;
    // The best of kRuns runs each, ours and libgcrypt's in turn, so that
    // neither side is timed in a slow moment alone.
    for (int run = 0; run < kRuns; ++run) {
      // chain is handed to each call, so it is zeroed before encryption and again before
      // decryption. Both then start from the zero IV that libgcrypt also uses.
      ClearBlock(chain);
      oursEnc = std::min(oursEnc, SecondsOf([&] { usedEnc = enc(data.data(), blocks, chain); }));
      ClearBlock(chain);
      oursDec = std::min(oursDec, SecondsOf([&] { usedDec = dec(data.data(), blocks, chain); }));
      // If a run leaves the buffer wrong, later runs start from wrong data, and this check adds a
      // line on each of them.
      if (data != plain) out.faults.push_back(std::string(name) + ": our decryption did not restore the buffer");
      theirsEnc = std::min(theirsEnc, library(algo, keylen, data, true));
      theirsDec = std::min(theirsDec, library(algo, keylen, data, false));
      if (data != plain) out.faults.push_back(std::string(name) + ": libgcrypt did not restore the buffer");
    }
    // sink reads the result and is printed later, so the work is observed.
    sink ^= data[data.size() / 2];
    // Rates are MB over the best seconds; for example, 67.1 MB in 0.5 s gives 134.2 MB/s.
    out.rows.push_back({std::string(name) + " encrypt", mb / oursEnc, mb / theirsEnc, usedEnc});
    out.rows.push_back({std::string(name) + " decrypt", mb / oursDec, mb / theirsDec, usedDec});
  };
  using Bytes = std::uint8_t*;
  row("DES", GCRY_CIPHER_DES, 8,
      [&](Bytes d, std::size_t n, Bytes c) { return DESCbcEncrypt(desEnc, d, n, c, engine); },
      [&](Bytes d, std::size_t n, Bytes c) { return DESCbcDecrypt(desDec, d, n, c, engine); });
  row("triple DES", GCRY_CIPHER_3DES, 24,
      [&](Bytes d, std::size_t n, Bytes c) { return TripleDESCbcEncrypt(tdesEnc, d, n, c, engine); },
      [&](Bytes d, std::size_t n, Bytes c) { return TripleDESCbcDecrypt(tdesDec, d, n, c, engine); });
  row("IDEA", GCRY_CIPHER_IDEA, 16,
      [&](Bytes d, std::size_t n, Bytes c) { return IdeaCbcEncrypt(ideaEnc, d, n, c, engine); },
      [&](Bytes d, std::size_t n, Bytes c) { return IdeaCbcDecrypt(ideaDec, d, n, c, engine); });

  // UpdateCRC beside the plain loop, chunk by chunk as the files are
  // checked; the best of kRuns runs each, taken in turn.
  auto crcRun = [&](auto update, std::uint32_t& crc) {
    return SecondsOf([&] {
      crc = 0;
      // 64 MiB makes 6553 full chunks and a last chunk of 6144 bytes.
      for (std::size_t i = 0; i < plain.size(); i += 10240) {
        const std::size_t n = plain.size() - i < 10240 ? plain.size() - i : 10240;
        crc = update(crc, plain.data() + i, n);
      }
    });
  };
  std::uint32_t crc = 0, plainCrc = 0;
  double crcSeconds = 1e30, plainSeconds = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    const double ours = crcRun([](std::uint32_t h, const std::uint8_t* p, std::size_t n) {
      // n is at most 10240, so the int32 cast cannot overflow.
      return UpdateCRC(h, p, static_cast<std::int32_t>(n));
    }, crc);
    const double reference = crcRun(reference::PlainLoopCRC, plainCrc);
    if (ours < crcSeconds) crcSeconds = ours;
    if (reference < plainSeconds) plainSeconds = reference;
  }
  // Both sums come from the last run over the same buffer.
  if (crc != plainCrc) {
    char fault[80];
    std::snprintf(fault, sizeof fault, "UpdateCRC %08X, plain loop %08X", static_cast<unsigned>(crc),
                  static_cast<unsigned>(plainCrc));
    out.faults.push_back(fault);
  }
  out.crc = mb / crcSeconds;
  out.plainLoop = mb / plainSeconds;
  out.checksum = crc;
  out.sink = sink;
  return out;
}

void PrintCiphers(const CiphersArgs& args, const CipherLines& lines) {
  PrintYardstick(lines.yardstick);
  std::printf("CBC over %zu MiB, MB/s (1 MB = 10^6 bytes), engines up to %s\n", args.mib, EngineName(args.engine));
  std::printf("%-22s %10s %10s %8s  %s\n", "", "ours", "libgcrypt", "ours/lib", "engine");
  for (const auto& r : lines.rows)
    std::printf("%-22s %10.1f %10.1f %8.2f  %s\n", r.what.c_str(), r.ours, r.theirs, r.ours / r.theirs,
                EngineName(r.engine));
  std::printf("%-22s %10s %10s %8s\n", "", "MB/s", "", "x plain");
  std::printf("%-22s %10.1f %10s %8.2f\n", "UpdateCRC", lines.crc, "", lines.crc / lines.plainLoop);
  std::printf("%-22s %10.1f\n", "plain loop", lines.plainLoop);
  std::printf("(checksum %08X, sink %u)\n", static_cast<unsigned>(lines.checksum), static_cast<unsigned>(lines.sink));
  for (const auto& f : lines.faults) std::printf("!! %s\n", f.c_str());
}

// Exit 2 for bad arguments, 1 when any check added a line to faults, 0 otherwise.
int Ciphers(int argc, char** argv) {
  CiphersArgs args;
  if (!ParseCiphers(argc, argv, &args)) return 2;
  const CipherLines lines = MeasureCiphers(args);
  PrintCiphers(args, lines);
  return lines.faults.empty() ? 0 : 1;
}

}  // namespace kel::bench
