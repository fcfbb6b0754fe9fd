// A kill or a power loss at any moment of an encryption, a decryption, or an
// encryption followed by the wipe of the plain file (as the window does it):
// the user's data stays whole on disk in at least one complete form, and
// everything else left in the folder is a named temporary.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CryFixture.h"
#include "crypto/ScratchRecord.h"
#include "crypto/WipeFile.h"
#include "tests/support/CrashHook.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>
#endif

using namespace kel;
using keltest::Bytes;
using keltest::CrashHook;
using keltest::ReadAll;
using keltest::TempDir;
using keltest::WriteAll;

namespace {

const char kPassword[] = "crash test pw";

std::int32_t EncryptWith(const std::string& path) {
  TQJ_Pwd pwd;
  pwd.SetPassword(kPassword, sizeof kPassword - 1);
  return pwd.EncryptFile(path.c_str(), emTripleDES);
}

std::int32_t DecryptWith(const std::string& path) {
  TQJ_Pwd pwd;
  pwd.SetPassword(kPassword, sizeof kPassword - 1);
  return pwd.DecryptFile(path.c_str());
}

// True when the ".cry" at path is complete and decrypts to plain. Checked on
// a copy in a folder of its own, so nothing in the swept folder changes.
bool CryHolds(const std::string& path, const Bytes& plain) {
  if (!keltest::PathExists(path)) return false;
  TempDir check;
  if (!WriteAll(check / "v.cry", ReadAll(path))) return false;
  return DecryptWith(check / "v.cry") == rcOk && ReadAll(check / "v") == plain;
}

bool Holds(const std::string& path, const Bytes& content) {
  return keltest::PathExists(path) && ReadAll(path) == content;
}

struct Files {
  Bytes plain = keltest::Pattern(2 * ChunkSize + 4321, 11);  // three chunks
  Bytes olderPlain = keltest::Pattern(700, 12);
  Bytes olderCry;  // the .cry of olderPlain
  Bytes cry;       // the .cry of plain
};

const Files& Sample() {
  static const Files files = [] {
    Files f;
    TempDir d;
    WriteAll(d / "p", f.olderPlain);
    EncryptWith(d / "p");
    f.olderCry = ReadAll(d / "p.cry");
    WriteAll(d / "p", f.plain);
    EncryptWith(d / "p");
    f.cry = ReadAll(d / "p.cry");
    return f;
  }();
  return files;
}

struct SweepCase {
  const char* what;
  std::function<void(const TempDir&)> setup;
  std::function<void(const TempDir&)> run;
  // One line per broken invariant; empty when the data is whole.
  std::function<std::string(const TempDir&)> check;
  bool wipeNames;  // the wipe's throw-away names may be left
};

// target + ".~kdN.tmp", the temporary of either file.
bool IsTemporaryOf(const std::string& name, const std::string& target) {
  const std::string head = target + ".~kd";
  if (name.compare(0, head.size(), head) != 0 || name.size() < head.size() + 5) return false;
  const std::string digits = name.substr(head.size(), name.size() - head.size() - 4);
  return name.compare(name.size() - 4, 4, ".tmp") == 0 &&
         digits.find_first_not_of("0123456789") == std::string::npos;
}

// Names that may remain besides the user's own files.
std::string Leftovers(const TempDir& d, bool wipeNames) {
  std::string bad;
  for (const auto& n : d.List()) {
    if (n == "plain.bin" || n == "plain.bin.cry") continue;
    if (IsTemporaryOf(n, "plain.bin") || IsTemporaryOf(n, "plain.bin.cry")) continue;
    if (wipeNames && (n == WipeName1 || n == WipeName2)) continue;
    bad += " unexpected file " + n;
  }
  return bad;
}

std::vector<SweepCase> Cases() {
  const Files& f = Sample();
  auto plainIntact = [&f](const TempDir& d) {
    return Holds(d / "plain.bin", f.plain) ? "" : std::string(" plain file changed or gone");
  };
  auto cryIntact = [&f](const TempDir& d) {
    return Holds(d / "plain.bin.cry", f.cry) ? "" : std::string(" .cry changed or gone");
  };
  return {
      {"encrypt",
       [&f](const TempDir& d) { WriteAll(d / "plain.bin", f.plain); },
       [](const TempDir& d) { EncryptWith(d / "plain.bin"); },
       [&f, plainIntact](const TempDir& d) {
         std::string bad = plainIntact(d);
         if (keltest::PathExists(d / "plain.bin.cry") && !CryHolds(d / "plain.bin.cry", f.plain))
           bad += " .cry incomplete";
         return bad;
       },
       false},
      {"encrypt over an older .cry",
       [&f](const TempDir& d) {
         WriteAll(d / "plain.bin", f.plain);
         WriteAll(d / "plain.bin.cry", f.olderCry);
       },
       [](const TempDir& d) { EncryptWith(d / "plain.bin"); },
       [&f, plainIntact](const TempDir& d) {
         std::string bad = plainIntact(d);
         if (!Holds(d / "plain.bin.cry", f.olderCry) && !CryHolds(d / "plain.bin.cry", f.plain))
           bad += " .cry neither the older one nor the new one";
         return bad;
       },
       false},
      {"decrypt",
       [&f](const TempDir& d) { WriteAll(d / "plain.bin.cry", f.cry); },
       [](const TempDir& d) { DecryptWith(d / "plain.bin.cry"); },
       [&f, cryIntact](const TempDir& d) {
         std::string bad = cryIntact(d);
         if (keltest::PathExists(d / "plain.bin") && !Holds(d / "plain.bin", f.plain))
           bad += " plain file incomplete";
         return bad;
       },
       false},
      {"decrypt over an older plain file",
       [&f](const TempDir& d) {
         WriteAll(d / "plain.bin.cry", f.cry);
         WriteAll(d / "plain.bin", f.olderPlain);
       },
       [](const TempDir& d) { DecryptWith(d / "plain.bin.cry"); },
       [&f, cryIntact](const TempDir& d) {
         std::string bad = cryIntact(d);
         if (!Holds(d / "plain.bin", f.olderPlain) && !Holds(d / "plain.bin", f.plain))
           bad += " plain file neither the older one nor the new one";
         return bad;
       },
       false},
      {"encrypt, then wipe the plain file",
       [&f](const TempDir& d) { WriteAll(d / "plain.bin", f.plain); },
       [](const TempDir& d) {
         if (EncryptWith(d / "plain.bin") == rcOk) WipeFile(d / "plain.bin");
       },
       [&f](const TempDir& d) {
         if (Holds(d / "plain.bin", f.plain) || CryHolds(d / "plain.bin.cry", f.plain)) return std::string();
         return std::string(" neither the plain file nor a complete .cry");
       },
       true},
  };
}

class CrashSweep : public keltest::CryTest {};

// Stops each operation at its k-th call of the file layer, for every k, once
// as a kill and once as a power loss: stop(c, k, powerLoss) runs one and
// tells whether the operation reached call k. The number of calls swept.
template <class Stop>
int SweepEveryStop(const SweepCase& c, Stop stop) {
  int k = 1;
  for (bool reached = true; reached; ++k) {
    for (bool powerLoss : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + ", stopped at call " + std::to_string(k) +
                   (powerLoss ? ", power loss" : ", kill"));
      reached = stop(c, k, powerLoss);
    }
  }
  return k;
}

TEST_F(CrashSweep, DataSurvivesAStopAtEveryFileCall) {
  for (const auto& c : Cases()) {
    const int k = SweepEveryStop(c, [](const SweepCase& c, int k, bool powerLoss) {
      TempDir d;
      c.setup(d);
      bool reached;
      {
        CrashHook hook(k);
        c.run(d);
        reached = hook.calls() >= k;
        if (powerLoss) hook.PowerLoss();
      }
      EXPECT_EQ(c.check(d) + Leftovers(d, c.wipeNames), "");
      return reached;
    });
    EXPECT_GT(k, 10) << c.what;  // the sweep went through the whole operation
  }
}

// The same stops, then the next start: the program's record of the names
// it was using lets it finish what the stop cut off, so the folder holds
// the user's own files and nothing else, and no byte of the plain file is
// left under a throw-away name.
TEST_F(CrashSweep, TheNextStartLeavesOnlyTheUsersFiles) {
  for (const auto& c : Cases()) {
    SweepEveryStop(c, [](const SweepCase& c, int k, bool powerLoss) {
      TempDir d, home;
      c.setup(d);
      bool reached = false;
      {
        TQJ_ScratchRecord stopped;
        EXPECT_TRUE(stopped.Open(home.path()));
        if (!stopped.IsOpen()) return false;
        UseScratchRecord(&stopped);
        CrashHook hook(k);
        c.run(d);
        reached = hook.calls() >= k;
        UseScratchRecord(nullptr);
        // Let go of as a kill does: what it would write fails like the rest.
        stopped.Close();
        if (powerLoss) hook.PowerLoss();
      }
      TQJ_ScratchRecord next;
      EXPECT_TRUE(next.Open(home.path()));
      if (!next.IsOpen()) return false;
      UseScratchRecord(&next);
      for (const ScratchLeftover& l : next.FinishLeftovers()) EXPECT_TRUE(l.Removed) << l.Entry.Path;
      UseScratchRecord(nullptr);
      std::string extra;
      for (const auto& n : d.List())
        if (n != "plain.bin" && n != "plain.bin.cry") extra += " unexpected file " + n;
      EXPECT_EQ(c.check(d) + extra, "");
      return reached;
    });
  }
}

#ifndef _WIN32
// The sweep's cross-check with real kills: a child process encrypts or
// decrypts a large file and is killed at a random moment.
TEST_F(CrashSweep, KillNineAtRandomMoments) {
  const Bytes big = keltest::Pattern(3 * 1024 * 1024 + 99, 5);
  const Bytes older = keltest::Pattern(1000, 6);
  TempDir ref;
  ASSERT_TRUE(WriteAll(ref / "plain.bin", older));
  ASSERT_EQ(EncryptWith(ref / "plain.bin"), rcOk);
  const Bytes olderCry = ReadAll(ref / "plain.bin.cry");
  ASSERT_TRUE(WriteAll(ref / "plain.bin", big));
  ASSERT_EQ(EncryptWith(ref / "plain.bin"), rcOk);
  const Bytes bigCry = ReadAll(ref / "plain.bin.cry");

  std::mt19937 rng(20261215);
  for (bool decrypt : {false, true}) {
    // How long one whole operation takes here.
    TempDir probe;
    WriteAll(probe / "plain.bin", big);
    WriteAll(probe / "plain.bin.cry", bigCry);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(decrypt ? DecryptWith(probe / "plain.bin.cry") : EncryptWith(probe / "plain.bin"), rcOk);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();

    for (int trial = 0; trial < 15; ++trial) {
      SCOPED_TRACE(std::string(decrypt ? "decrypt" : "encrypt") + " trial " + std::to_string(trial));
      TempDir d;
      if (decrypt) {
        WriteAll(d / "plain.bin.cry", bigCry);
        WriteAll(d / "plain.bin", older);
      } else {
        WriteAll(d / "plain.bin", big);
        WriteAll(d / "plain.bin.cry", olderCry);
      }
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        decrypt ? DecryptWith(d / "plain.bin.cry") : EncryptWith(d / "plain.bin");
        _exit(0);
      }
      const long wait = std::uniform_int_distribution<long>(0, static_cast<long>(micros) * 11 / 10)(rng);
      timespec ts{wait / 1000000, (wait % 1000000) * 1000};
      nanosleep(&ts, nullptr);
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);

      std::string bad = Leftovers(d, false);
      if (decrypt) {
        if (!Holds(d / "plain.bin.cry", bigCry)) bad += " .cry changed";
        if (!Holds(d / "plain.bin", older) && !Holds(d / "plain.bin", big)) bad += " plain file damaged";
      } else {
        if (!Holds(d / "plain.bin", big)) bad += " plain file changed";
        if (!Holds(d / "plain.bin.cry", olderCry) && !Holds(d / "plain.bin.cry", bigCry))
          bad += " .cry damaged";
      }
      EXPECT_EQ(bad, "");
    }
  }
}
#endif

}  // namespace
