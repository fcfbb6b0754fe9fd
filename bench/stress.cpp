// crybench stress ciphers|files [ARGS]: the command's lines on a quiet
// host and again while every other processor runs a cache-heavy load, with
// the ratios side by side. A stand-in for a busy machine, not a target.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/commands.h"
#include "bench/host.h"

namespace kel::bench {
namespace {

// Heads the table: a blank label column, then our figure, theirs and the ratio for the quiet run,
// and the same three for the busy run.
void Columns(const char* them) {
  std::printf("%-22s %10s %10s %10s   %10s %10s %10s\n", "", "quiet", them, "ratio", "busy", them, "ratio");
}

// Both yardsticks are printed, so each run's figures can be read against the state of the host
// they came from.
void Yardsticks(const Yardstick& quiet, const Yardstick& busy, int threads) {
  std::printf("quiet: ");
  PrintYardstick(quiet);
  std::printf("busy (%d loaded processors): ", threads);
  PrintYardstick(busy);
}

// Prints the faults of both runs; the exit code.
int Faults(const std::vector<std::string>& quiet, const std::vector<std::string>& busy) {
  // Faults of the quiet run come first; the exit code is 1 if either run had any.
  for (const auto* list : {&quiet, &busy})
    for (const auto& f : *list) std::printf("!! %s\n", f.c_str());
  return quiet.empty() && busy.empty() ? 0 : 1;
}

// Ratio is ours over theirs, e.g. 120 over 100 gives "1.20"; when theirs is not positive (-1 from
// a failed run) their figure and the ratio show "-".
void Pair(const char* what, double a1, double b1, double a2, double b2) {
  char r1[16] = "-", r2[16] = "-", t1[16] = "-", t2[16] = "-";
  if (b1 > 0) std::snprintf(r1, sizeof r1, "%.2f", a1 / b1), std::snprintf(t1, sizeof t1, "%.1f", b1);
  if (b2 > 0) std::snprintf(r2, sizeof r2, "%.2f", a2 / b2), std::snprintf(t2, sizeof t2, "%.1f", b2);
  std::printf("%-22s %10.1f %10s %10s   %10.1f %10s %10s\n", what, a1, t1, r1, a2, t2, r2);
}

int StressCiphers(int argc, char** argv) {
  CiphersArgs args;
  if (!ParseCiphers(argc, argv, &args)) return 2;
  // Pinned before both runs, so the load's workers leave this processor free and both runs measure
  // from the same processor.
  PinHere();
  const CipherLines quiet = MeasureCiphers(args);
  CipherLines busy;
  int threads = 0;
  {
    BusyHost load;
    threads = load.Threads();
    busy = MeasureCiphers(args);
  }
  Yardsticks(quiet.yardstick, busy.yardstick, threads);
  std::printf("CBC over %zu MiB, MB/s (1 MB = 10^6 bytes), engines up to %s; ratio = ours / libgcrypt\n", args.mib,
              EngineName(args.engine));
  Columns("libgcrypt");
  // Rows are paired by index, up to the shorter list.
  for (std::size_t i = 0; i < quiet.rows.size() && i < busy.rows.size(); ++i)
    Pair(quiet.rows[i].what.c_str(), quiet.rows[i].ours, quiet.rows[i].theirs, busy.rows[i].ours, busy.rows[i].theirs);
  Pair("UpdateCRC / plain loop", quiet.crc, quiet.plainLoop, busy.crc, busy.plainLoop);
  return Faults(quiet.faults, busy.faults);
}

int StressFiles(int argc, char** argv) {
  FilesArgs args;
  if (!ParseFiles(argc, argv, &args)) return 2;
  PinHere();
  FileLines quiet, busy;
  // A failed quiet run ends the command before any load starts or anything is printed.
  if (!MeasureFiles(args, &quiet)) return 1;
  int threads = 0;
  {
    BusyHost load;
    threads = load.Threads();
    // Returning here also ends the load.
    if (!MeasureFiles(args, &busy)) return 1;
  }
  Yardsticks(quiet.yardstick, busy.yardstick, threads);
  std::printf("files of %ld MiB, cached; MB/s; ratio = ours / openssl, then x line (our file over our in-memory line)\n",
              args.mib);
  Columns("openssl");
  for (std::size_t i = 0; i < quiet.rows.size() && i < busy.rows.size(); ++i)
    Pair(quiet.rows[i].what.c_str(), quiet.rows[i].ours, quiet.rows[i].theirs, busy.rows[i].ours, busy.rows[i].theirs);
  // Second table: each row's own file rate over its in-memory rate, quiet then busy.
  std::printf("%-22s %10s %10s %10s   %10s\n", "x line", "quiet", "", "", "busy");
  for (std::size_t i = 0; i < quiet.rows.size() && i < busy.rows.size(); ++i)
    std::printf("%-22s %10.2f %10s %10s   %10.2f\n", quiet.rows[i].what.c_str(), quiet.rows[i].overLine, "", "",
                busy.rows[i].overLine);
  return Faults(quiet.faults, busy.faults);
}

}  // namespace

int Stress(int argc, char** argv) {
  // argv[0] names the subcommand; the rest is passed on; anything else gives usage and 2, as a
  // parse failure does.
  if (argc >= 1 && std::strcmp(argv[0], "ciphers") == 0) return StressCiphers(argc - 1, argv + 1);
  if (argc >= 1 && std::strcmp(argv[0], "files") == 0) return StressFiles(argc - 1, argv + 1);
  std::fprintf(stderr, "usage: crybench stress ciphers [--engine NAME] [MIB] | stress files [MiB]\n");
  return 2;
}

}  // namespace kel::bench
