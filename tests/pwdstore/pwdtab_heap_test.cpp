// No stored password may be left in heap memory that the database code
// releases, on success or failure paths; a chunk buffer that cannot be had
// fails the operation cleanly. Every block is scanned as it is freed
// (support/ScanningHeap), and one size can be refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "crypto/Tools.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/TempDir.h"
#include "pwdstore/PwdTab.h"
#include "tests/support/ScanningHeap.h"

namespace {

// Two pieces, so the whole secret never stands in this program's image.
const char kSecretHead[] = "Qx7-wipe";
const char kSecretTail[] = "-me-Zk4";
char g_secret[sizeof kSecretHead + sizeof kSecretTail];
std::size_t g_secretLen = 0;

std::atomic<int> g_leaks{0};

bool Holds(const unsigned char* p, std::size_t n) {
  if (g_secretLen == 0 || n < g_secretLen) return false;
  for (std::size_t i = 0; i + g_secretLen <= n; ++i)
    if (p[i] == static_cast<unsigned char>(g_secret[0]) && std::memcmp(p + i, g_secret, g_secretLen) == 0) return true;
  return false;
}

void CountLeak(const unsigned char* block, std::size_t n) {
  if (Holds(block, n)) ++g_leaks;
}

}  // namespace

namespace kel {
namespace {

using kel::file::Op;
using keltest::HookRule;
using keltest::ScriptedHook;

class HeapScan {
 public:
  HeapScan() {
    g_leaks = 0;
    keltest::SetFreedBlockScanner(&CountLeak);
  }
  ~HeapScan() { keltest::SetFreedBlockScanner(nullptr); }
  int Stop() {
    keltest::SetFreedBlockScanner(nullptr);
    return g_leaks.load();
  }
};

class PwdTabHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(g_secret, kSecretHead);
    std::strcat(g_secret, kSecretTail);
    g_secretLen = std::strlen(g_secret);
    table.Master.Dir = dir / "xwords.001";
    table.Master.SetPassword("Master12", 8);
  }
  void TearDown() override { g_secretLen = 0; }

  // Entries that put the secret in the first chunk and in the third.
  void FillSecrets() {
    std::string line = "c:\\a.doc=";
    line += g_secret;
    table.Entries.Add(line);
    table.Entries.Add("c:\\m=" + std::string(22000, 'm'));
    line = "c:\\z.doc=";
    line += g_secret;
    table.Entries.Add(line);
    ZeroBytes(&line[0], static_cast<std::int32_t>(line.size()));
  }

  keltest::TempDir dir;
  TQJ_PwdTable table;
};

TEST_F(PwdTabHeapTest, SaveAndWipeLeaveNoPlainText) {
  FillSecrets();
  HeapScan scan;
  ASSERT_EQ(table.SaveTable(), rcOk);
  table.Entries.Delete(0);
  table.WipeEntries();
  EXPECT_EQ(scan.Stop(), 0);
}

TEST_F(PwdTabHeapTest, LoadsLeaveNoPlainText) {
  FillSecrets();
  ASSERT_EQ(table.SaveTable(), rcOk);
  table.WipeEntries();
  const keltest::Bytes good = keltest::ReadAll(table.Master.Dir);

  enum Damage { none, lastByte, lengthLowered };
  struct Case {
    const char* name;
    Damage damage;
    std::vector<HookRule> rules;
    std::int32_t rc;
  } cases[] = {
      {"whole load", none, {}, rcOk},
      // The checksum fails after decoding.
      {"checksum differs", lastByte, {}, rcBadPassword},
      // The checksum matches, the text is refused after decoding.
      {"text cut short", lengthLowered, {}, rcBadPassword},
      {"third chunk unreadable", none, {{Op::read, "xwords.001", 4}}, rcReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keltest::Bytes b = good;
    if (c.damage == lastByte) b.back() ^= 0x40;
    if (c.damage == lengthLowered) {
      ASSERT_NE(b[4] % 8, 0);  // L - 1 keeps the padded length
      --b[4];
    }
    ASSERT_TRUE(keltest::WriteAll(table.Master.Dir, b));
    ScriptedHook hook(c.rules);
    HeapScan scan;
    const std::int32_t rc = table.LoadTable(1);
    table.WipeEntries();
    EXPECT_EQ(scan.Stop(), 0);
    EXPECT_EQ(rc, c.rc);
  }
}

TEST_F(PwdTabHeapTest, FailedSaveLeavesNoPlainText) {
  FillSecrets();
  const std::string temp = "xwords.001.~kd";
  const HookRule rules[] = {{Op::write, temp, 2}, {Op::write, temp, 3}, {Op::write, temp, 5}, {Op::flush, temp, 1}};
  for (const auto& rule : rules) {
    SCOPED_TRACE(std::to_string(static_cast<int>(rule.op)) + " #" + std::to_string(rule.nth));
    ScriptedHook hook({rule});
    HeapScan scan;
    EXPECT_EQ(table.SaveTable(), rcWriteFailed);
    EXPECT_EQ(scan.Stop(), 0);
    EXPECT_EQ(hook.failures, 1);
  }
  HeapScan scan;
  table.WipeEntries();
  EXPECT_EQ(scan.Stop(), 0);
}

TEST_F(PwdTabHeapTest, NoChunkBufferNoChange) {
  table.Entries.Add("c:\\old=secret1");
  ASSERT_EQ(table.SaveTable(), rcOk);
  table.WipeEntries();
  const keltest::Bytes before = keltest::ReadAll(table.Master.Dir);

  keltest::RefuseAllocationsOf(ChunkSize);
  FillSecrets();
  HeapScan scan;
  EXPECT_EQ(table.SaveTable(), rcNoMemory);
  table.WipeEntries();
  table.Entries.Add("kept=as before");
  EXPECT_EQ(table.LoadTable(1), rcNoMemory);
  keltest::RefuseAllocationsOf(0);
  EXPECT_EQ(scan.Stop(), 0);
  ASSERT_EQ(table.Entries.Count(), 1);
  EXPECT_EQ(table.Entries[0], "kept=as before");
  EXPECT_EQ(keltest::ReadAll(table.Master.Dir), before);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"xwords.001"});
}

}  // namespace
}  // namespace kel
