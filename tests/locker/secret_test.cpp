// No copy of Ornaby's password outlives the password dialog: not in a block
// given back to the C++ heap (support/ScanningHeap sees each one), not in
// any block of the process's heaps, busy or free (the password field's own
// buffer among them), not in the copy buffer. Copies count as typed, as
// the field holds them (two bytes a character) and scrambled as the
// locked file stores them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>

#include "LockerTestSupport.h"
#include "locker/ColorForm.h"
#include "locker/Lock.h"
#include "locker/MainForm.h"
#include "locker/Ornaby.h"
#include "locker/PasswordDialog.h"
#include "platform/win/Application.h"
#include "tests/support/ScanningHeap.h"
#include "tests/support/WineWindows.h"

namespace kel::ornaby::test {
namespace {

const char kPassword[] = "Qz7#Kp";
constexpr std::size_t kLen = sizeof kPassword - 1;
// Four characters in a row count: emptying the field alone leaves all but
// the first behind its new end.
constexpr std::size_t kRun = 4;

// Static storage: the scans must not find their own patterns on a heap.
struct Shape {
  unsigned char bytes[2 * kLen];
  std::size_t size;
  std::size_t step;  // bytes a character
};
Shape g_forms[3];
std::atomic<int> g_freedHolding{0};

void MakeForms() {
  g_forms[0].size = kLen, g_forms[0].step = 1;
  g_forms[1].size = 2 * kLen, g_forms[1].step = 2;
  g_forms[2].size = kLen, g_forms[2].step = 1;
  for (std::size_t i = 0; i < kLen; ++i) {
    const auto c = static_cast<unsigned char>(kPassword[i]);
    g_forms[0].bytes[i] = c;
    g_forms[1].bytes[2 * i] = c;
    g_forms[1].bytes[2 * i + 1] = 0;
    g_forms[2].bytes[i] = static_cast<unsigned char>(c + PasswordAddend);
  }
}

// True when the n bytes at p hold kRun characters in a row of any form.
bool Holds(const unsigned char* p, std::size_t n) {
  for (const Shape& f : g_forms) {
    const std::size_t run = kRun * f.step;
    for (std::size_t o = 0; o + run <= f.size; o += f.step)
      for (std::size_t i = 0; i + run <= n; ++i)
        if (p[i] == f.bytes[o] && std::memcmp(p + i, f.bytes + o, run) == 0) return true;
  }
  return false;
}

void CountFreedHolders(const unsigned char* block, std::size_t n) {
  if (Holds(block, n)) ++g_freedHolding;
}

// Blocks of every heap of the process, busy or free, that hold a copy.
int HeapBlocksHolding() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  int holding = 0;
  for (DWORD h = 0; h < count && h < 64; ++h) {
    if (!HeapLock(heaps[h])) continue;
    PROCESS_HEAP_ENTRY e{};
    while (HeapWalk(heaps[h], &e)) {
      if (e.wFlags & (PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE)) continue;
      if (e.lpData && Holds(static_cast<const unsigned char*>(e.lpData), e.cbData)) ++holding;
    }
    HeapUnlock(heaps[h]);
  }
  return holding;
}

const bool g_unmanaged = keltest::LeaveOwnWindowsToWine();

class PasswordCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeForms();
    ASSERT_TRUE(WriteBytes(start / "empty.com", {}));
    ASSERT_TRUE(SetCurrentDirectoryA(start.Path().c_str()));
    SetUi(&ui);
    CreateOrnabyForms(app);
    StartDir = start.Path();
    Form1.ShowNormal();
    Form1.fl1.SetMask("*.com");
    Form1.fl1.SetDirectory(start.Path());
    Form1.fl1.SetCurSel(Form1.fl1.FindStringExact("empty.com"));
    ASSERT_EQ(Form1.fl1.FileName(), start / "empty.com");
    app.ProcessMessages();
  }
  void TearDown() override {
    keltest::SetFreedBlockScanner(nullptr);
    SetUi(nullptr);
    Form3.Destroy();
    form2.Destroy();
    Form1.Destroy();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  TempDir start;
  kel::win::Application app;
  RecordingUi ui;
};

TEST_F(PasswordCopies, NoneOutlivesTheDialog) {
  struct Case {
    const char* what;
    bool lock;  // else Cancel
  } cases[] = {{"a lock", true}, {"Cancel", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui = RecordingUi();
    g_freedHolding = 0;
    keltest::SetFreedBlockScanner(&CountFreedHolders);
    form2.ShowNormal();
    form2.edit1.Focus();
    for (std::size_t i = 0; i < kLen; ++i) form2.edit1.Send(WM_CHAR, static_cast<unsigned char>(kPassword[i]), 1);
    app.ProcessMessages();
    // Typed, the password is in the field's buffer: the scan sees it.
    ASSERT_GT(HeapBlocksHolding(), 0);
    if (c.lock) {
      form2.OKBtn.Click();
    } else {
      form2.CancelBtn.Click();
    }
    app.ProcessMessages();
    keltest::SetFreedBlockScanner(nullptr);
    EXPECT_FALSE(form2.IsVisible());
    EXPECT_EQ(ui.boxes.size(), c.lock ? 1u : 0u);
    EXPECT_EQ(form2.edit1.GetTextLength(), 0);
    EXPECT_EQ(g_freedHolding.load(), 0);
    EXPECT_EQ(HeapBlocksHolding(), 0);
    EXPECT_FALSE(Holds(CopyBuf, sizeof CopyBuf));
  }
  // The locked file itself holds the scrambled password, as it must.
  const Bytes locked = ReadBytes(start / "empty.com");
  ASSERT_EQ(locked.size(), static_cast<std::size_t>(PayloadOffset));
  EXPECT_TRUE(Holds(locked.data() + StubSize, kLen));
}

}  // namespace
}  // namespace kel::ornaby::test
