/*
 * Checks that TQJ_DirCryptor::CollectSelection replaces Files with the list entries named by the
 * selected indices. The result keeps list order rather than selection order, drops repeated or
 * out-of-range indices, and stores the given directory in Dir.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/state/DirCryptor.h"

namespace {

TEST(DirCryptor, CollectsInListOrder) {
  const std::vector<std::string> list = {"first", "second", "third", "fourth"};
  const struct {
    std::vector<std::int32_t> selected;
    std::vector<std::string> files;
  } cases[] = {
      {{2, 0, 1}, {"first", "second", "third"}},
      {{3, 1}, {"second", "fourth"}},
      {{1, 1, 1}, {"second"}},
      {{-1, 4, 2}, {"third"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    kel::state::TQJ_DirCryptor d;
    // Prefilled so each case shows the old contents are discarded, not appended to.
    d.Files = {"left over"};
    d.CollectSelection(list, c.selected, "C:\\work");
    EXPECT_EQ(d.Files, c.files);
    EXPECT_EQ(d.Dir, "C:\\work");
  }
}

TEST(DirCryptor, EachCollectionReplacesThePrevious) {
  kel::state::TQJ_DirCryptor d;
  d.CollectSelection({"a", "b"}, {0, 1}, "C:\\one");
  d.CollectSelection({"x", "y", "z"}, {2}, "D:\\two");
  EXPECT_EQ(d.Files, std::vector<std::string>{"z"});
  EXPECT_EQ(d.Dir, "D:\\two");
}

}  // namespace
