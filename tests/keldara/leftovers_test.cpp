// The start after a crash: what the ended program's work left under its
// throw-away names is wiped or deleted before the lists are read, the user
// is told in one box, and the lists never offer such a name as a file.
#include <gtest/gtest.h>

#include <algorithm>

#include "MainWinFixture.h"
#include "crypto/ScratchRecord.h"
#include "tests/support/TempDir.h"

namespace kel::keldara {
namespace {

class Leftovers : public KeldaraFolderWindow {
 protected:
  std::vector<std::string> Captions(const kel::win::ListView& list) const {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Leftovers, TheNextStartFinishesTheCrashedWorkAndSaysSoOnce) {
  const keltest::Bytes plain = keltest::Pattern(30000, 7);
  ASSERT_TRUE(keltest::WriteAll(dir / "big.bin.~kd0.tmp", plain));
  ASSERT_TRUE(keltest::WriteAll(dir / "~", plain));
  ASSERT_TRUE(keltest::WriteAll(dir / "doc.txt.cry.~kd0.tmp", keltest::Pattern(900, 8)));
  ASSERT_TRUE(keltest::WriteAll(dir / "doc.txt", "the user's"));
  {
    // The record of a program that ended in the middle of its work: this
    // window holds one of its own meanwhile.
    kel::TQJ_ScratchRecord ended;
    ASSERT_TRUE(ended.Open(scratchHome.path()));
    ASSERT_TRUE(ended.Add({{ScratchKind::plainPart, dir / "big.bin.~kd0.tmp", dir / "big.bin"},
                           {ScratchKind::wipeRest, dir / "~", dir / "old.txt"},
                           {ScratchKind::cipherPart, dir / "doc.txt.cry.~kd0.tmp", dir / "doc.txt.cry"}}));
  }
  ASSERT_NO_FATAL_FAILURE(Restart(SettingsLocation));
  std::vector<std::string> told;
  for (const Box& b : boxes)
    if (b.text.find("Keldara was ended") == 0) told.push_back(b.text);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0],
            "Keldara was ended before its work was finished. What that work had left behind:\n" +
                (dir / "big.bin.~kd0.tmp") + " (part of the decrypted file " + (dir / "big.bin") + ") was wiped.\n" +
                (dir / "~") + " (the rest of " + (dir / "old.txt") + ", which was being wiped) was wiped.\n" +
                (dir / "doc.txt.cry.~kd0.tmp") + " (part of the encrypted file " + (dir / "doc.txt.cry") +
                ") was deleted.");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"doc.txt"});

  // Told once: the start after has nothing to say.
  ASSERT_NO_FATAL_FAILURE(Restart(SettingsLocation));
  for (const Box& b : boxes) EXPECT_NE(b.text.find("Keldara was ended"), 0u) << b.text;
}

// An output beside its target is never a file of the user's: not listed,
// whoever left it.
TEST_F(Leftovers, OutputsBesideTheirTargetsAreNotListed) {
  for (const char* n : {"a.txt", "a.txt.~kd0.tmp", "a.txt.cry", "a.txt.cry.~kd3.tmp", "~kd1.tmp", "~"})
    ASSERT_TRUE(keltest::WriteAll(dir / n, n));
  Reread();
  EXPECT_EQ(Captions(MainWin.Source_ListView), (std::vector<std::string>{"a.txt", "~"}));
  EXPECT_EQ(Captions(MainWin.Crypted_ListView), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace kel::keldara
