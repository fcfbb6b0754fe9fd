// LoadTable over arbitrary database files, with a fixed master password.
// Besides the sanitizers' checks: the header test and the full load must
// agree, a failed load must leave the list empty, a good one must come
// from a text that is empty or ends in CR LF and holds no zero byte, and
// must hold a sorted list of whole lines that saves and loads back the same;
// the file must stay as it was.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/Idea.h"
#include "crypto/Tools.h"
#include "FuzzHarness.h"
#include "tests/support/TempDir.h"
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

// The first L plain bytes of a database the load accepted, decoded here
// from the file: the list alone cannot show how the text ended.
std::string DecodedText(const keltest::Bytes& file, const kel::TQJ_MasterPass& master) {
  Check(file.size() >= static_cast<std::size_t>(kel::PwdHeaderSize), "a file without a header loaded");
  const std::uint32_t l = file[4] | file[5] << 8 | file[6] << 16 | std::uint32_t(file[7]) << 24;
  Check(l <= file.size() - kel::PwdHeaderSize, "a length beyond the data loaded");
  std::uint8_t key[16];
  kel::MakeKey(master, kel::emIDEA, key);
  kel::IdeaKeySchedule enc, dec;
  kel::IdeaExpandKey(key, enc);
  kel::IdeaInvertKey(enc, dec);
  kel::ZeroBytes(key, sizeof key);
  std::string text;
  std::uint8_t chain[8] = {}, block[8];
  for (std::size_t at = kel::PwdHeaderSize; at + 8 <= file.size() && text.size() < l; at += 8) {
    kel::IdeaBlock(&file[at], block, dec);
    for (int i = 0; i < 8; ++i) block[i] ^= chain[i];
    kel::CopyBlock(chain, &file[at]);
    text.append(reinterpret_cast<const char*>(block), 8);
  }
  text.resize(l);
  return text;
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
  const std::string text = DecodedText(input, t.Master);
  Check(text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0),
        "a text that does not end in CR LF loaded");
  Check(text.find('\0') == std::string::npos, "a text with a zero byte loaded");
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
