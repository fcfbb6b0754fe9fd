/*
 * Host helpers shared by the bench commands: a steady-clock timer, one-time libgcrypt setup, a
 * timed libgcrypt CBC pass, a speed yardstick for this host, and a way to keep the other
 * processors busy during a measurement. GcryptCbcSeconds calls StartGcrypt itself, so callers need
 * no particular order. BusyHost first pins the calling thread with PinHere, then starts BusyLoop
 * workers on the processors left over, each pinned; its destructor raises stop_ and joins them
 * all.
 */
#include "bench/host.h"

#include <gcrypt.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/commands.h"
#include "reference/PlainCRC.h"

namespace kel::bench {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void StartGcrypt() {
  // The function-local static makes the setup run once. gcry_check_version must come before any
  // other libgcrypt call, and marking initialization finished must come last.
  static const bool started = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)started;
}

double GcryptCbcSeconds(int algo, const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t n,
                        bool encrypt) {
  StartGcrypt();
  gcry_cipher_hd_t h;
  if (gcry_cipher_open(&h, algo, GCRY_CIPHER_MODE_CBC, 0) != 0) return -1;
  // Random keys may be weak DES keys, and setkey would refuse those without this flag.
  gcry_cipher_ctl(h, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
  const std::uint8_t iv[8] = {};
  double seconds = -1;
  // Only the cipher call is timed, not opening or keying. Any failure leaves -1, which callers
  // read as a refusal.
  if (gcry_cipher_setkey(h, key, keyLength) == 0 && gcry_cipher_setiv(h, iv, 8) == 0) {
    const double start = Now();
    const gcry_error_t e = encrypt ? gcry_cipher_encrypt(h, data, n, nullptr, 0) : gcry_cipher_decrypt(h, data, n, nullptr, 0);
    if (e == 0) seconds = Now() - start;
  }
  gcry_cipher_close(h);
  return seconds;
}

Yardstick MeasureYardstick() {
  // Small enough to cost well under a second, large enough to span many
  // scheduler slices.
  constexpr std::size_t kBytes = std::size_t{4} << 20;
  constexpr int kTries = 3;
  std::vector<std::uint8_t> data(kBytes);
  std::uint32_t x = 7;
  // Fixed seed, so every yardstick runs on the same 4 MiB.
  for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  const std::uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  double des = 1e30, plain = 1e30;
  std::uint32_t sink = 0;
  for (int i = 0; i < kTries; ++i) {
    const double s = GcryptCbcSeconds(GCRY_CIPHER_DES, key, 8, data.data(), data.size(), true);
    // If every try fails, des stays 1e30 and gcryptDes below becomes 0.
    if (s > 0 && s < des) des = s;
    const double start = Now();
    // Each try seeds the loop with the previous result, so no pass can be skipped or reordered.
    sink ^= reference::PlainLoopCRC(sink, data.data(), data.size());
    const double p = Now() - start;
    if (p < plain) plain = p;
  }
  // The empty asm takes sink as an input, so the checksum work stays live.
  __asm__ volatile("" : : "r"(sink));
  Yardstick y;
  // Bytes over best seconds, in 10^6-byte units; for example, 4194304 bytes in 0.05 s gives 83.9
  // MB/s.
  y.gcryptDes = des < 1e30 ? kBytes / des / 1e6 : 0;
  y.plainLoop = kBytes / plain / 1e6;
  return y;
}

void PrintYardstick(const Yardstick& y) {
  std::printf("host yardstick: libgcrypt DES encrypt %.1f MB/s, plain checksum loop %.1f MB/s\n", y.gcryptDes,
              y.plainLoop);
}

namespace {

// Random read-modify-writes over more than the second-level cache, each
// between look-ups in a table the size of the first-level cache.
void BusyLoop(const std::atomic<bool>& stop) {
  constexpr std::size_t kWords = std::size_t{8} << 20 >> 3;  // 8 MiB
  constexpr std::size_t kTable = 32768 / 8;                  // 32 KiB
  std::unique_ptr<std::uint64_t[]> big(new std::uint64_t[kWords]());
  std::unique_ptr<std::uint64_t[]> table(new std::uint64_t[kTable]());
  std::uint64_t s = 0x9E3779B97F4A7C15ull, acc = 0;
  // stop_ is read only between batches of 4096 steps, so a worker quits within one batch of the
  // destructor.
  while (!stop.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 4096; ++i) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      big[s % kWords] += acc;
      for (int j = 0; j < 8; ++j) acc = acc * 31 + table[(acc ^ s >> (8 * j)) % kTable]++;
    }
  }
  __asm__ volatile("" : : "r"(acc));
}

void PinTo(pthread_t thread, int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  pthread_setaffinity_np(thread, sizeof one, &one);
}

}  // namespace

void PinHere() {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
  // A thread already limited to fewer processors than the host has is left as it is.
  if (CPU_COUNT(&mine) < static_cast<int>(std::thread::hardware_concurrency())) return;
  const int here = sched_getcpu();
  if (here < 0) return;
  CPU_ZERO(&mine);
  CPU_SET(here, &mine);
  sched_setaffinity(0, sizeof mine, &mine);
}

BusyHost::BusyHost(int threads) {
  PinHere();
  cpu_set_t mine;
  CPU_ZERO(&mine);
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
  const int cpus = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<int> others;
  for (int c = 0; c < cpus; ++c)
    if (!CPU_ISSET(c, &mine)) others.push_back(c);
  // With threads at zero or below, there is one worker per processor outside this thread's mask.
  // With more threads than that, workers share processors round-robin.
  if (threads <= 0) threads = static_cast<int>(others.size());
  for (int i = 0; i < threads && !others.empty(); ++i) {
    workers_.emplace_back([this] { BusyLoop(stop_); });
    PinTo(workers_.back().native_handle(), others[static_cast<std::size_t>(i) % others.size()]);
  }
}

BusyHost::~BusyHost() {
  stop_ = true;
  for (auto& w : workers_) w.join();
}

}  // namespace kel::bench
