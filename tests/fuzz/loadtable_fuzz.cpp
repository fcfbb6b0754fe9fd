// LoadTable over arbitrary database files, with a fixed master password.
// Besides the sanitizers' checks: the header test and the full load must
// agree, a failed load must leave the list empty, a good one must hold a
// sorted list of whole lines that saves and loads back the same, and the
// file must stay as it was.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzHarness.h"
#include "platform/TempDir.h"
#include "pwdstore/PwdTab.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "loadtable: %s\n", what);
    abort();
  }
}

std::vector<std::string> ListOf(const kel::TQJ_EntryList& e) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < e.Count(); ++i) out.emplace_back(e[i]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = keltest::FuzzDir();
  const std::string path = dir + "/xwords.001";
  const std::string copy = dir + "/copy.001";
  const keltest::Bytes input(data, data + size);
  if (!keltest::WriteAll(path, input)) abort();

  kel::TQJ_PwdTable t;
  t.Master.Dir = path;
  t.Master.SetPassword("fuzz master", 11);
  const std::int32_t rc0 = t.LoadTable(0);
  Check(t.Entries.Count() == 0, "the header test filled the list");
  const std::int32_t rc = t.LoadTable(1);
  Check(rc == kel::rcOk || rc == kel::rcReadFailed || rc == kel::rcBadPassword || rc == kel::rcNotCrypted,
        "unexpected result");
  Check(rc0 == kel::rcOk || rc0 == kel::rcReadFailed || rc0 == kel::rcBadPassword || rc0 == kel::rcNotCrypted,
        "unexpected result of the header test");
  Check(rc0 == kel::rcOk || rc == rc0, "the header test and the load disagree");
  Check(keltest::ReadAll(path) == input, "the database changed");

  if (rc != kel::rcOk) {
    Check(t.Entries.Count() == 0, "a failed load filled the list");
    return 0;
  }
  for (std::int32_t i = 0; i < t.Entries.Count(); ++i) {
    const std::string_view l = t.Entries[i];
    Check(l.find('\r') == std::string_view::npos && l.find('\n') == std::string_view::npos, "line holds a line end");
    if (i > 0) Check(kel::CompareText(t.Entries[i - 1], l) < 0, "list not sorted or not unique");
  }
  const auto loaded = ListOf(t.Entries);
  t.Master.Dir = copy;
  Check(t.SaveTable() == kel::rcOk, "saving the loaded list failed");
  t.WipeEntries();
  Check(t.LoadTable(1) == kel::rcOk && ListOf(t.Entries) == loaded, "the list did not come back");
  t.WipeEntries();
  remove(copy.c_str());
  Check(keltest::ListDir(dir).size() == 1, "files left beside the database");
  return 0;
}
