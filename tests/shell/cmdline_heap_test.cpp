// The command line's split and steps leave no password in memory they give
// back: not in the blocks an argument grew through, not in the block of a
// vector that grew, not in a string moved from. Every block is scanned as
// it is freed (support/ScanningHeap).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "shell/state/CommandLine.h"
#include "tests/support/ScanningHeap.h"

namespace {

// Shortest run that counts; the passwords share no run of this length with
// the rest of the line.
constexpr std::size_t kRun = 6;

// Nine characters fit a string's in-object buffer, the others go to the
// heap and outgrow a first block of fifteen.
const char* const kPasswords[] = {"Hs6%Tf1^B", "Vd8*Ko2#Wq5!Lx9@Jm4$", "Gu4)Ai8+Nw2-Qe6=Xo0_Mr5~Sy3[Ct7]"};
constexpr int kWatched = 3;
std::atomic<int> g_freedHolding[kWatched];

void CountHolders(const unsigned char* block, std::size_t n) {
  for (int w = 0; w < kWatched; ++w) {
    const char* t = kPasswords[w];
    const std::size_t len = std::strlen(t);
    bool found = false;
    for (std::size_t o = 0; o + kRun <= len && !found; ++o)
      for (std::size_t i = 0; i + kRun <= n && !found; ++i) found = std::memcmp(block + i, t + o, kRun) == 0;
    if (found) ++g_freedHolding[w];
  }
}

}  // namespace

namespace kel::state {
namespace {

TEST(CommandLineHeap, SplitAndStepsLeaveNoPasswordBehind) {
  // Many arguments, so that a vector of them grows several times over.
  std::string line = "\"C:\\Program Files\\Keldara\\Keldara.exe\"";
  line += std::string(" /pass:") + kPasswords[0];
  for (int i = 0; i < 40; ++i) line += " file" + std::to_string(i) + ".txt";
  line += std::string(" \"/masterpass:") + kPasswords[1] + "\"";
  line += std::string(" /PASS:") + kPasswords[2] + " last.txt";
  for (std::atomic<int>& n : g_freedHolding) n = 0;

  keltest::SetFreedBlockScanner(&CountHolders);
  std::vector<std::string> args = SplitCommandLine(line);
  std::vector<TCmdStep> steps = ParseArguments(args, 1);
  const std::size_t argCount = args.size(), stepCount = steps.size();
  const bool passwordsRead = steps.size() == 44 && steps[0].Text == kPasswords[0] &&
                             steps[41].Text == kPasswords[1] && steps[42].Text == kPasswords[2];
  WipeSteps(steps);
  WipeArguments(args);
  keltest::SetFreedBlockScanner(nullptr);

  EXPECT_EQ(argCount, 45u);
  EXPECT_EQ(stepCount, 44u);
  EXPECT_TRUE(passwordsRead);
  for (int w = 0; w < kWatched; ++w)
    EXPECT_EQ(g_freedHolding[w].load(), 0) << std::strlen(kPasswords[w]) << "-character password";
  for (char& c : line) c = 0;
}

}  // namespace
}  // namespace kel::state
