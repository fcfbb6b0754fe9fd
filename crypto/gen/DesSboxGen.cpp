// Writes the bitsliced DES S-boxes as straight-line circuits to
// crypto/DesSboxes.inc, which is kept in the tree (the search takes a
// while). Two gate sets: two-input gates (AND, OR, XOR, AND-NOT, NOT) for
// the portable and 128/256-bit engines, and three-input look-up gates for
// the engine that has them.
//
// Each output is split on one input at a time (Shannon) down to parts that
// one gate (or, in the wider search, two) makes from what is already there;
// every function is made once and shared by truth table. Every order of the
// six inputs is tried cheaply and the best few again with the wider search.
//
// usage: DesSboxGen OUTPUT      writes the circuits
//        DesSboxGen --check FILE  whether FILE is what it writes
// The native build has it: `cmake --build --preset native --target des_sboxes`
// writes crypto/DesSboxes.inc anew.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "crypto/DesTables.h"

namespace {

using TT = std::uint64_t;  // truth table over the 64 input values

enum Op { kInput, kAnd, kOr, kXor, kAndNot, kNot, kLut };

struct Node {
  TT tt;
  Op op;
  int a, b, c;
  int imm;  // kLut: bit (x<<2 | y<<1 | z) of imm is the output
};

// Input m is S-box input bit m+1: bit 5-m of the six-bit value.
TT InputTT(int m) {
  TT t = 0;
  for (int x = 0; x < 64; ++x)
    if ((x >> (5 - m)) & 1) t |= TT{1} << x;
  return t;
}

TT OutputTT(int box, int bit) {
  TT t = 0;
  for (int x = 0; x < 64; ++x) {
    const int row = ((x >> 4) & 2) | (x & 1);
    const int col = (x >> 1) & 15;
    if ((kel::destab::kS[box][row][col] >> (3 - bit)) & 1) t |= TT{1} << x;
  }
  return t;
}

// Positions where input m is 0.
TT ZeroMask(int m) { return ~InputTT(m); }

TT Cofactor(TT f, int m, int value) {
  const int shift = 1 << (5 - m);
  const TT z = ZeroMask(m);
  if (value == 0) {
    const TT g = f & z;
    return g | (g << shift);
  }
  const TT g = f & ~z;
  return g | (g >> shift);
}

bool DependsOn(TT f, int m) { return Cofactor(f, m, 0) != Cofactor(f, m, 1); }

class Circuit {
 public:
  Circuit(bool lut, bool wide) : lut_(lut), wide_(wide) {
    for (int m = 0; m < 6; ++m) Add({InputTT(m), kInput, m, -1, -1, 0});
  }

  int Find(TT t) const {
    auto it = by_tt_.find(t);
    return it == by_tt_.end() ? -1 : it->second;
  }

  int Build(TT f, const int order[6]) {
    int n = Find(f);
    if (n >= 0) return n;
    if ((n = OneGate(f)) >= 0) return n;
    if (!lut_ && wide_ && (n = TwoGates(f)) >= 0) return n;
    int v = -1;
    for (int i = 0; i < 6 && v < 0; ++i)
      if (DependsOn(f, order[i])) v = order[i];
    if (v < 0) {
      // A constant: x ^ x, or its complement.
      const int zero = Gate(kXor, 0, 0);
      return f == 0 ? zero : Gate(kNot, zero, -1);
    }
    const TT f0 = Cofactor(f, v, 0), f1 = Cofactor(f, v, 1);
    const int a = Build(f0, order), b = Build(f1, order);
    if ((n = Find(f)) >= 0) return n;
    if ((n = OneGate(f)) >= 0) return n;
    if (lut_) {
      // v ? b : a
      return Lut(v, b, a, 0xCA);
    }
    // f0 ^ (v & (f0 ^ f1)) or (f0 & ~v) | (f1 & v), whichever needs fewer new gates.
    const TT vt = nodes_[v].tt;
    const int costXor = (Find(f0 ^ f1) < 0) + (Find(vt & (f0 ^ f1)) < 0) + 1;
    const int costOr = (Find(~vt & f0) < 0) + (Find(vt & f1) < 0) + 1;
    if (wide_ && costXor >= 3 && costOr >= 3 && (n = TwoGates(f)) >= 0) return n;
    if (costXor <= costOr) {
      const int d = Gate(kXor, a, b);
      return Gate(kXor, Gate(kAnd, v, d), a);
    }
    return Gate(kOr, Gate(kAndNot, v, a), Gate(kAnd, v, b));
  }

  // Nodes that no output uses are dropped; returns the live gate count.
  int Prune(const std::vector<int>& outputs) {
    live_.assign(nodes_.size(), false);
    for (int o : outputs) Mark(o);
    int count = 0;
    for (std::size_t i = 6; i < nodes_.size(); ++i) count += live_[i];
    return count;
  }

  void Emit(FILE* out, const char* name, const std::vector<int>& outputs) const {
    std::fprintf(out, "KEL_SLICE_INLINE void %s(V a0, V a1, V a2, V a3, V a4, V a5, V& y0, V& y1, V& y2, V& y3) {\n",
                 name);
    for (std::size_t i = 6; i < nodes_.size(); ++i) {
      if (!live_[i]) continue;
      const Node& n = nodes_[i];
      std::fprintf(out, "  const V %s = ", Name(static_cast<int>(i)).c_str());
      switch (n.op) {
        case kAnd: std::fprintf(out, "And(%s, %s);\n", Name(n.a).c_str(), Name(n.b).c_str()); break;
        case kOr: std::fprintf(out, "Or(%s, %s);\n", Name(n.a).c_str(), Name(n.b).c_str()); break;
        case kXor: std::fprintf(out, "Xor(%s, %s);\n", Name(n.a).c_str(), Name(n.b).c_str()); break;
        case kAndNot: std::fprintf(out, "AndNot(%s, %s);\n", Name(n.a).c_str(), Name(n.b).c_str()); break;
        case kNot: std::fprintf(out, "Not(%s);\n", Name(n.a).c_str()); break;
        case kLut:
          std::fprintf(out, "Lut3<0x%02X>(%s, %s, %s);\n", n.imm, Name(n.a).c_str(), Name(n.b).c_str(),
                       Name(n.c).c_str());
          break;
        case kInput: break;
      }
    }
    for (int k = 0; k < 4; ++k) std::fprintf(out, "  y%d = Xor(y%d, %s);\n", k, k, Name(outputs[k]).c_str());
    std::fprintf(out, "}\n\n");
  }

  // Evaluates the live circuit on every input value, as a check of the emitter.
  bool Verify(const std::vector<int>& outputs, const TT want[4]) const {
    std::vector<TT> v(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      switch (n.op) {
        case kInput: v[i] = InputTT(n.a); break;
        case kAnd: v[i] = v[n.a] & v[n.b]; break;
        case kOr: v[i] = v[n.a] | v[n.b]; break;
        case kXor: v[i] = v[n.a] ^ v[n.b]; break;
        case kAndNot: v[i] = ~v[n.a] & v[n.b]; break;
        case kNot: v[i] = ~v[n.a]; break;
        case kLut: v[i] = LutTT(n.imm, v[n.a], v[n.b], v[n.c]); break;
      }
    }
    for (int k = 0; k < 4; ++k)
      if (v[outputs[k]] != want[k]) return false;
    return true;
  }

 private:
  static TT LutTT(int imm, TT x, TT y, TT z) {
    TT r = 0;
    for (int k = 0; k < 8; ++k) {
      if (!((imm >> k) & 1)) continue;
      r |= ((k & 4) ? x : ~x) & ((k & 2) ? y : ~y) & ((k & 1) ? z : ~z);
    }
    return r;
  }

  static std::string Name(int i) { return i < 6 ? "a" + std::to_string(i) : "t" + std::to_string(i); }

  void Mark(int i) {
    if (i < 0 || live_[i]) return;
    live_[i] = true;
    const Node& n = nodes_[i];
    if (n.op == kInput) return;
    Mark(n.a);
    if (n.op != kNot) Mark(n.b);
    if (n.op == kLut) Mark(n.c);
  }

  int Add(const Node& n) {
    const int found = Find(n.tt);
    if (found >= 0) return found;
    nodes_.push_back(n);
    by_tt_[n.tt] = static_cast<int>(nodes_.size() - 1);
    return static_cast<int>(nodes_.size() - 1);
  }

  int Gate(Op op, int a, int b) {
    const TT x = nodes_[a].tt, y = b >= 0 ? nodes_[b].tt : 0;
    TT t = 0;
    switch (op) {
      case kAnd: t = x & y; break;
      case kOr: t = x | y; break;
      case kXor: t = x ^ y; break;
      case kAndNot: t = ~x & y; break;
      case kNot: t = ~x; break;
      default: break;
    }
    return Add({t, op, a, b, -1, 0});
  }

  int Lut(int a, int b, int c, int imm) {
    return Add({LutTT(imm, nodes_[a].tt, nodes_[b].tt, nodes_[c].tt), kLut, a, b, c, imm});
  }

  // The look-up table that makes f from x, y, z, or -1 when none does.
  static int LutFor(TT f, TT x, TT y, TT z) {
    int imm = 0;
    for (int k = 0; k < 8; ++k) {
      const TT m = ((k & 4) ? x : ~x) & ((k & 2) ? y : ~y) & ((k & 1) ? z : ~z);
      const TT hit = f & m;
      if (hit == 0) continue;
      if (hit != m) return -1;
      imm |= 1 << k;
    }
    return imm;
  }

  // f from existing nodes with one gate, or -1.
  int OneGate(TT f) {
    const int n = static_cast<int>(nodes_.size());
    if (lut_) {
      // Two operands first, then three with the third an input (or, in the
      // wide search, any node).
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
          const int imm = LutFor(f, nodes_[i].tt, nodes_[j].tt, nodes_[j].tt);
          if (imm >= 0) return Lut(i, j, j, imm);
        }
      const int zmax = wide_ ? n : 6;
      for (int k = 0; k < zmax; ++k)
        for (int i = 0; i < n; ++i) {
          if (i == k) continue;
          for (int j = i + 1; j < n; ++j) {
            if (j == k || (k >= 6 && k < j)) continue;
            const int imm = LutFor(f, nodes_[i].tt, nodes_[j].tt, nodes_[k].tt);
            if (imm >= 0) return Lut(i, j, k, imm);
          }
        }
      return -1;
    }
    Op op;
    int a, b;
    return FindGate(f, &op, &a, &b) ? Gate(op, a, b) : -1;
  }

  // One two-input gate over existing nodes that makes f.
  bool FindGate(TT f, Op* op, int* a, int* b) const {
    const int n = static_cast<int>(nodes_.size());
    int m = Find(~f);
    if (m >= 0) {
      *op = kNot, *a = m, *b = -1;
      return true;
    }
    for (int i = 0; i < n; ++i) {
      m = Find(f ^ nodes_[i].tt);
      if (m >= 0) {
        *op = kXor, *a = i, *b = m;
        return true;
      }
    }
    const int imax = wide_ ? n : 6;
    for (int i = 0; i < imax; ++i) {
      const TT x = nodes_[i].tt;
      for (int j = 0; j < n; ++j) {
        const TT y = nodes_[j].tt;
        *a = i, *b = j;
        if ((x & y) == f) return *op = kAnd, true;
        if ((x | y) == f) return *op = kOr, true;
        if ((~x & y) == f) return *op = kAndNot, true;
        if ((x & ~y) == f) return *op = kAndNot, *a = j, *b = i, true;
      }
    }
    return false;
  }

  // f as x ^ g with g one new gate over existing nodes, or -1.
  int TwoGates(TT f) {
    const int n = static_cast<int>(nodes_.size());
    for (int i = 0; i < n; ++i) {
      Op op;
      int a, b;
      if (FindGate(f ^ nodes_[i].tt, &op, &a, &b)) return Gate(kXor, i, Gate(op, a, b));
    }
    return -1;
  }

  bool lut_, wide_;
  std::vector<Node> nodes_;
  std::unordered_map<TT, int> by_tt_;
  std::vector<bool> live_;
};

struct Result {
  int gates;
  std::array<int, 6> order;
  std::array<int, 4> outputOrder;
};

int Try(int box, bool lut, bool wide, const std::array<int, 6>& order, const std::array<int, 4>& outs,
        Circuit* keep, std::vector<int>* outputs) {
  Circuit c(lut, wide);
  std::vector<int> o(4);
  for (int k : outs) o[k] = c.Build(OutputTT(box, k), order.data());
  const int gates = c.Prune(o);
  if (keep) {
    *keep = c;
    *outputs = o;
  }
  return gates;
}

int WriteBox(FILE* out, int box, bool lut) {
  std::vector<Result> results;
  std::array<int, 6> order = {0, 1, 2, 3, 4, 5};
  const std::array<std::array<int, 4>, 4> outOrders = {{{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}}};
  do {
    for (const auto& outs : outOrders) results.push_back({Try(box, lut, false, order, outs, nullptr, nullptr), order, outs});
  } while (std::next_permutation(order.begin(), order.end()));
  std::stable_sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.gates < b.gates; });

  const std::size_t wideTries = lut ? 6 : 96;
  int best = -1;
  Circuit bestCircuit(lut, true);
  std::vector<int> bestOutputs;
  for (std::size_t i = 0; i < results.size() && i < wideTries; ++i) {
    for (bool wide : {false, true}) {
      Circuit c(lut, wide);
      std::vector<int> o;
      const int g = Try(box, lut, wide, results[i].order, results[i].outputOrder, &c, &o);
      if (best < 0 || g < best) {
        best = g;
        bestCircuit = c;
        bestOutputs = o;
      }
    }
  }
  TT want[4];
  for (int k = 0; k < 4; ++k) want[k] = OutputTT(box, k);
  if (!bestCircuit.Verify(bestOutputs, want)) {
    std::fprintf(stderr, "S-box %d: circuit does not match the table\n", box + 1);
    return -1;
  }
  char name[32];
  std::snprintf(name, sizeof name, "Sbox%d", box + 1);
  std::fprintf(out, "// S-box %d: %d gates.\n", box + 1, best);
  bestCircuit.Emit(out, name, bestOutputs);
  return best;
}

// Writes every circuit to out; false when one does not match its table.
bool WriteAll(FILE* out) {
  std::fprintf(out,
               "// Written by crypto/gen/DesSboxGen.cpp; do not edit.\n"
               "// Two-input gates, or with KEL_SLICE_LUT3 three-input look-up gates.\n"
               "// a0..a5 are the S-box inputs 1..6; y0..y3 take its outputs 1..4 by xor.\n\n");
  int totals[2] = {0, 0};
  for (bool lut : {false, true}) {
    std::fprintf(out, lut ? "#else\n\n" : "#if !KEL_SLICE_LUT3\n\n");
    for (int box = 0; box < 8; ++box) {
      const int g = WriteBox(out, box, lut);
      if (g < 0) return false;
      totals[lut] += g;
    }
  }
  std::fprintf(out, "#endif\n\n// Totals: %d two-input gates, %d look-up gates.\n", totals[0], totals[1]);
  return true;
}

std::string ReadAll(FILE* f) {
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    // Whether the file in the tree is what this generator writes.
    FILE* out = std::tmpfile();
    FILE* kept = std::fopen(argv[2], "rb");
    if (!out || !kept) {
      std::perror(argv[2]);
      return 1;
    }
    if (!WriteAll(out)) return 1;
    std::rewind(out);
    const bool same = ReadAll(out) == ReadAll(kept);
    std::fclose(out);
    std::fclose(kept);
    if (!same) std::fprintf(stderr, "%s is not what the generator writes: run it again\n", argv[2]);
    return same ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: DesSboxGen OUTPUT | --check FILE\n");
    return 2;
  }
  const std::string path = argv[1], temp = path + ".tmp";
  FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) {
    std::perror(temp.c_str());
    return 1;
  }
  if (!WriteAll(out)) {
    std::fclose(out);
    std::remove(temp.c_str());
    return 1;
  }
  if (std::fclose(out) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
