// The opened-files table: slots taken lowest first, the watcher's decisions
// over fake processes, and the passwords kept per slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/state/OpenFiles.h"

namespace kel::state {
namespace {

SecureText Text(const std::string& s) {
  SecureText t;
  t.assign(s.data(), s.size());
  return t;
}

void* Proc(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(OpenFiles, SlotsAreTakenLowestFirstAndRefusedWhenFull) {
  OpFilesR files;
  for (int i = 0; i < OpFilesSlots; ++i)
    EXPECT_EQ(TakeSlot(files, "f" + std::to_string(i), Proc(i + 1), Text("pw"), 2), i);
  EXPECT_EQ(files.Count, OpFilesSlots);
  EXPECT_EQ(TakeSlot(files, "extra", Proc(99), Text("pw"), 2), -1);
  EXPECT_EQ(files.Count, OpFilesSlots);

  FreeSlot(files, 7);
  FreeSlot(files, 3);
  FreeSlot(files, 3);  // freeing a free slot changes nothing
  EXPECT_EQ(files.Count, OpFilesSlots - 2);
  EXPECT_FALSE(files.Slots[3].InUse);
  EXPECT_EQ(files.Slots[3].Pwd.size(), 0u);
  EXPECT_EQ(files.Slots[3].Process, nullptr);
  EXPECT_EQ(TakeSlot(files, "again", Proc(50), Text("second"), 6), 3);
  EXPECT_EQ(files.Slots[3].Path, "again");
  EXPECT_EQ(std::string(files.Slots[3].Pwd.data(), 6), "second");
  EXPECT_EQ(TakeSlot(files, "again2", Proc(51), Text("x"), 1), 7);
}

struct WatchCase {
  const char* what;
  std::map<std::uintptr_t, std::uint32_t> exitCodes;  // a process missing here gives no code
  std::set<std::string> held;                         // files another process has open
  bool mayEncrypt;
  std::vector<int> ready;
  std::vector<bool> running;  // of slots 0..3
};

// Slot 0: process 1, slot 1: process 2, slot 2: no handle, slot 3: process 4.
TEST(OpenFiles, WatcherDecisions) {
  const WatchCase cases[] = {
      {"all still active", {{1, StillActive}, {2, StillActive}, {4, StillActive}}, {}, true, {}, {true, true, true, true}},
      {"one ended with 0", {{1, StillActive}, {2, 0}, {4, StillActive}}, {}, true, {1}, {true, false, true, true}},
      {"two ended in one tick, lower first", {{1, 1}, {2, StillActive}, {4, 0xC0000005u}}, {}, true, {0, 3},
       {false, true, true, false}},
      {"ended while busy: marked, not taken", {{1, 0}, {2, StillActive}, {4, StillActive}}, {}, false, {},
       {false, true, true, true}},
      {"no exit code to be had: still running", {{1, StillActive}}, {}, true, {}, {true, true, true, true}},
      {"ended, but another process holds its file", {{1, 0}, {2, StillActive}, {4, 0}}, {"a"}, true, {3},
       {false, true, true, false}},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    OpFilesR files;
    TakeSlot(files, "a", Proc(1), Text("pa"), 2);
    TakeSlot(files, "b", Proc(2), Text("pb"), 2);
    TakeSlot(files, "c", nullptr, Text("pc"), 2);
    TakeSlot(files, "d", Proc(4), Text("pd"), 2);
    std::vector<std::uintptr_t> asked;
    const ExitCodeQuery query = [&](void* p, std::uint32_t* code) {
      const auto n = reinterpret_cast<std::uintptr_t>(p);
      asked.push_back(n);
      const auto it = c.exitCodes.find(n);
      if (it == c.exitCodes.end()) return false;
      *code = it->second;
      return true;
    };
    std::vector<std::string> heldAsked;
    const FileHeldQuery held = [&](const std::string& path) {
      heldAsked.push_back(path);
      return c.held.count(path) > 0;
    };
    EXPECT_EQ(WatchSlots(files, query, held, c.mayEncrypt), c.ready);
    // Only a file about to be encrypted again is tried.
    for (const std::string& p : heldAsked) EXPECT_FALSE(files.Slots[p[0] - 'a'].Running) << p;
    if (!c.mayEncrypt) {
      EXPECT_TRUE(heldAsked.empty());
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(files.Slots[i].Running, c.running[i]) << "slot " << i;
    // The slot without a handle is never asked about.
    for (std::uintptr_t n : asked) EXPECT_NE(n, 0u);
    EXPECT_EQ(files.Count, 4);  // deciding frees nothing
  }
}

TEST(OpenFiles, AnEndedSlotWaitsForALaterPassAndIsNotAskedAgain) {
  OpFilesR files;
  TakeSlot(files, "a", Proc(1), Text("pa"), 2);
  int asked = 0;
  const ExitCodeQuery ended = [&](void*, std::uint32_t* code) {
    ++asked;
    *code = 0;
    return true;
  };
  bool holding = true;
  const FileHeldQuery held = [&](const std::string&) { return holding; };
  EXPECT_TRUE(WatchSlots(files, ended, held, false).empty());
  // Its file still held by another process: the slot stays for the next pass.
  EXPECT_TRUE(WatchSlots(files, ended, held, true).empty());
  EXPECT_TRUE(files.Slots[0].InUse);
  holding = false;
  EXPECT_EQ(WatchSlots(files, ended, held, true), std::vector<int>{0});
  EXPECT_EQ(asked, 1);
}

// Names the watcher encrypted again: one that comes back is taken while no
// other process holds it, one whose encryption failed is only named, and
// a decryption by Keldara ends the watch of its name, whatever its case.
TEST(OpenFiles, KeptNamesComeBackUntilKeldaraDecryptsThem) {
  OpFilesR files;
  TakeSlot(files, "C:\\d\\open.txt", Proc(1), Text("pw"), 2);
  KeepWatching(files, "C:\\d\\a.txt", Text("first"), 5);
  KeepWatching(files, "C:\\d\\b.txt", Text("second"), 6);
  KeepWatching(files, "C:\\d\\failed.txt", Text("third"), 5, false);
  KeepWatching(files, "c:\\D\\A.TXT", Text("again1"), 6);  // the same name takes the new password
  ASSERT_EQ(files.Kept.size(), 3u);
  EXPECT_EQ(std::string(files.Kept[0].Pwd.data(), 6), "again1");
  EXPECT_TRUE(Watching(files));

  std::set<std::string> there = {"C:\\d\\open.txt", "C:\\d\\a.txt", "C:\\d\\b.txt", "C:\\d\\failed.txt"};
  std::set<std::string> held = {"C:\\d\\b.txt"};
  const FileThereQuery onDisk = [&](const std::string& p) { return there.count(p) > 0; };
  const FileHeldQuery holding = [&](const std::string& p) { return held.count(p) > 0; };
  EXPECT_EQ(ReappearedNames(files, onDisk, holding, true), std::vector<std::size_t>{0});
  EXPECT_TRUE(ReappearedNames(files, onDisk, holding, false).empty());
  held.clear();
  EXPECT_EQ(ReappearedNames(files, onDisk, holding, true), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(PlainFilesLeft(files, onDisk), (std::vector<std::string>{"C:\\d\\open.txt", "C:\\d\\a.txt",
                                                                     "C:\\d\\b.txt", "C:\\d\\failed.txt"}));
  there.erase("C:\\d\\a.txt");
  EXPECT_EQ(ReappearedNames(files, onDisk, holding, true), std::vector<std::size_t>{1});

  // Encrypted anew by Keldara, a name goes on under the new password;
  // another name is not taken up.
  ChangeWatchedPassword(files, "c:\\d\\FAILED.txt", Text("newpw1"), 6);
  ChangeWatchedPassword(files, "C:\\d\\other.txt", Text("newpw2"), 6);
  ASSERT_EQ(files.Kept.size(), 3u);
  EXPECT_TRUE(files.Kept[2].Encrypt);
  EXPECT_EQ(std::string(files.Kept[2].Pwd.data(), 6), "newpw1");
  EXPECT_EQ(ReappearedNames(files, onDisk, holding, true), (std::vector<std::size_t>{1, 2}));
  KeepWatching(files, "C:\\d\\failed.txt", Text("third"), 5, false);

  StopWatching(files, "C:\\D\\B.txt");
  StopWatching(files, "C:\\d\\never.txt");
  ASSERT_EQ(files.Kept.size(), 2u);
  EXPECT_EQ(files.Kept[1].Path, "C:\\d\\failed.txt");
  EXPECT_EQ(PlainFilesLeft(files, onDisk), (std::vector<std::string>{"C:\\d\\open.txt", "C:\\d\\failed.txt"}));
  StopWatching(files, "C:\\d\\a.txt");
  StopWatching(files, "C:\\d\\failed.txt");
  EXPECT_TRUE(Watching(files));  // the slot
  FreeSlot(files, 0);
  EXPECT_FALSE(Watching(files));
  EXPECT_TRUE(PlainFilesLeft(files, onDisk).empty());
}

}  // namespace
}  // namespace kel::state
