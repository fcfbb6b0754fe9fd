// Writes the starting corpus of the LoadTable fuzz target: databases under
// the fuzz master password, empty, small, with "=" and line ends inside
// lines, and across the chunk boundary; and two damaged ones whose checksum
// still matches, a length lowered within the padding and a zero byte.
#include <cstdio>
#include <string>
#include <vector>

#include "pwdstore/PwdTab.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const std::vector<std::vector<std::string>> tables = {
      {},
      {"c:\\docs\\letter.doc=secret1"},
      {"c:\\a=pa=ss", "C:\\B=x\ry=2", "c:\\c=3\n", "no equals"},
      {"c:\\big=" + std::string(10233, 'b')},
      {"c:\\a=1234567", "c:\\big=" + std::string(12000, 'q')},
      {"c:\\a=se" + std::string(1, '\0') + "cret1"},
  };
  int n = 0;
  for (const auto& lines : tables) {
    kel::TQJ_PwdTable t;
    t.Master.Dir = dir + "/db" + std::to_string(n++);
    t.Master.SetPassword("fuzz master", 11);
    for (const auto& l : lines) t.Entries.Add(l);
    if (t.SaveTable() != kel::rcOk) return 1;
  }
  // db1 with L one lower: the text ends in a lone CR.
  FILE* in = std::fopen((dir + "/db1").c_str(), "rb");
  if (!in) return 1;
  std::vector<unsigned char> b(64 * 1024);
  b.resize(std::fread(b.data(), 1, b.size(), in));
  std::fclose(in);
  if (b.size() < 14 || b[4] % 8 == 0) return 1;
  --b[4];
  FILE* out = std::fopen((dir + "/db1-cut").c_str(), "wb");
  if (!out || std::fwrite(b.data(), 1, b.size(), out) != b.size() || std::fclose(out) != 0) return 1;
  return 0;
}
