// Writes the starting corpus of the LoadTable fuzz target: databases under
// the fuzz master password, empty, small, with "=" and line ends inside
// lines, and across the chunk boundary.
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
  };
  int n = 0;
  for (const auto& lines : tables) {
    kel::TQJ_PwdTable t;
    t.Master.Dir = dir + "/db" + std::to_string(n++);
    t.Master.SetPassword("fuzz master", 11);
    for (const auto& l : lines) t.Entries.Add(l);
    if (t.SaveTable() != kel::rcOk) return 1;
  }
  return 0;
}
