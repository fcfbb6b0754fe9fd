// crybench encrypt / decrypt: one whole ".cry" file operation, timed. Each
// prints its result code and throughput and exits 0 only for rcOk.
// crybench files: every method, our file routines beside `openssl enc` on
// the same file.
#include <gcrypt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/commands.h"
#include "bench/host.h"
#include "crypto/CRC32.h"
#include "crypto/Des.h"
#include "crypto/Engine.h"
#include "crypto/FilePassword.h"
#include "crypto/Idea.h"
#include "platform/file/File.h"

namespace kel::bench {
namespace {

std::int64_t SizeOf(const std::string& path) {
  file::File f = file::File::OpenRead(path);
  return f.IsOpen() ? f.Size() : -1;
}

int Report(const char* what, std::int32_t rc, std::int64_t bytes, double seconds) {
  std::printf("%s: result %d", what, rc);
  if (rc == rcOk && seconds > 0)
    std::printf(", %lld bytes in %.3f s, %.1f MB/s (1 MB = 10^6 bytes)", static_cast<long long>(bytes),
                seconds, bytes / seconds / 1e6);
  std::printf("\n");
  return rc == rcOk ? 0 : 1;
}

template <class Op>
int Timed(const char* what, const char* password, const std::string& sizePath, Op op) {
  TQJ_Pwd pwd;
  pwd.SetPassword(password, static_cast<std::int32_t>(std::strlen(password)));
  const std::int64_t bytes = SizeOf(sizePath);
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t rc = op(pwd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return Report(what, rc, bytes, seconds);
}

using Bytes = std::vector<std::uint8_t>;

bool Load(const std::string& path, Bytes* out) {
  file::File f = file::File::OpenRead(path);
  if (!f.IsOpen()) return false;
  const std::int64_t n = f.Size();
  if (n < 0) return false;
  out->resize(static_cast<std::size_t>(n));
  return n == 0 || f.Read(out->data(), n) == n;
}

bool Store(const std::string& path, const std::uint8_t* data, std::size_t n) {
  file::File f = file::File::Create(path);
  return f.IsOpen() && f.Write(data, static_cast<std::int64_t>(n)) && f.Close();
}

// IDEA here takes each 16-bit word least significant byte first, OpenSSL
// most significant first: its key and data go through this both ways.
void SwapWords(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char two[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", p[i]);
    s += two;
  }
  return s;
}

// Runs the command through the shell; true when it exits 0.
bool Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Puts the scratch folder's earlier writes and deletes on the disk, so a
// timed run does not pay for them: our file routines end with a flush,
// which would otherwise also commit (and, on a disk mounted with discard,
// trim) what the bench itself did just before.
void Settle() { ::sync(); }

// Every time is the best of this many runs, ours and openssl's alike.
constexpr int kRuns = 3;

double Least(double best, double seconds, int run) { return run == 0 || seconds < best ? seconds : best; }

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Method {
  const char* name;
  std::int32_t number;
  const char* cipher;  // openssl enc's name of it in CBC mode
  int gcryAlgo;        // the reference where openssl lacks the cipher
  bool swapWords;
};

const Method kFileMethods[] = {
    {"IDEA", emIDEA, "-idea-cbc", GCRY_CIPHER_IDEA, true},
    {"DES", emDES, "-des-cbc", GCRY_CIPHER_DES, false},
    {"triple DES", emTripleDES, "-des-ede3-cbc", GCRY_CIPHER_3DES, false},
};

// Our own in-memory line of the method: CBC over the buffer in place with
// the active engine, as the file routines call it.
double CbcSeconds(const Method& m, const std::uint8_t* key, Bytes& data, bool decrypt) {
  std::uint8_t chain[8] = {};
  const std::size_t blocks = data.size() / 8;
  const Engine engine = ActiveEngine();
  const auto start = std::chrono::steady_clock::now();
  switch (m.number) {
    case emIDEA: {
      IdeaKeySchedule enc, dec;
      IdeaExpandKey(key, enc);
      IdeaInvertKey(enc, dec);
      decrypt ? IdeaCbcDecrypt(dec, data.data(), blocks, chain, engine) : IdeaCbcEncrypt(enc, data.data(), blocks, chain, engine);
      break;
    }
    case emDES: {
      DESKeySchedule ks;
      DESKeyFast(ks, key, decrypt ? 1 : 0);
      decrypt ? DESCbcDecrypt(ks, data.data(), blocks, chain, engine) : DESCbcEncrypt(ks, data.data(), blocks, chain, engine);
      break;
    }
    default: {
      TripleDESSchedule ks;
      TripleDESKey(ks, key, decrypt ? 1 : 0);
      decrypt ? TripleDESCbcDecrypt(ks, data.data(), blocks, chain, engine)
              : TripleDESCbcEncrypt(ks, data.data(), blocks, chain, engine);
      break;
    }
  }
  return Seconds(start);
}

// Removes the scratch folder and what was made in it, however Files ends.
struct Scratch {
  std::string dir;
  std::vector<std::string> files;
  ~Scratch() {
    for (const auto& f : files) file::Delete(f);
    if (!dir.empty()) rmdir(dir.c_str());
  }
  std::string Path(const char* name) {
    files.push_back(dir + "/" + name);
    return files.back();
  }
};

}  // namespace

// crybench files [MiB]: one file of that size (64 MiB unless given), made in
// a scratch folder and read from the cache, each time the best of three, encrypted and decrypted with
// every method by EncryptFile / DecryptFile and by `openssl enc` with the
// same key bytes (a zero IV, no key derivation, no padding of its own over
// our padded data), with the ratios and a comparison of the bytes. Beside
// them, each file line over our own in-memory line of the same work: the
// CBC routine alone, and for decryption the slower of it and UpdateCRC.
bool ParseFiles(int argc, char** argv, FilesArgs* args) {
  if (argc > 1 || (argc == 1 && (args->mib = std::strtol(argv[0], nullptr, 10)) <= 0)) {
    std::fprintf(stderr, "usage: crybench files [MiB]\n");
    return false;
  }
  return true;
}

bool MeasureFiles(const FilesArgs& args, FileLines* out) {
  const long mib = args.mib;
  if (!Run("openssl version >/dev/null 2>&1")) {
    std::fprintf(stderr, "crybench files: openssl is not there to compare with (it runs as `openssl enc`)\n");
    return false;
  }
  const std::string provider = "openssl enc -provider legacy -provider default ";
  const std::string probe = " -iv 0000000000000000 -nopad -in /dev/null -out /dev/null 2>/dev/null";
  if (!Run(provider + "-des-cbc -K 0000000000000000" + probe)) {
    std::fprintf(stderr, "crybench files: openssl's legacy provider (DES) does not load\n");
    return false;
  }
  const bool sslIdea = Run(provider + "-idea-cbc -K 00000000000000000000000000000000" + probe);
  StartGcrypt();

  Scratch scratch;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/crybench-files-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    std::fprintf(stderr, "crybench files: no scratch folder\n");
    return false;
  }
  scratch.dir = pattern;
  const std::string plainPath = scratch.Path("plain.bin");
  const std::string cryPath = scratch.Path("plain.bin.cry");
  const std::string paddedPath = scratch.Path("padded.bin");
  const std::string sslOut = scratch.Path("openssl.out");
  const std::string sslBack = scratch.Path("openssl.back");

  const std::size_t size = static_cast<std::size_t>(mib) << 20;
  Bytes plain(size);
  std::mt19937 rng(12);
  for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
  // The data as the ".cry" body holds it before encryption: padded with 1
  // to 8 bytes, each the padding's length.
  Bytes padded = plain;
  const std::size_t pad = 8 - size % 8;
  padded.resize(size + pad, static_cast<std::uint8_t>(pad));
  const double mb = static_cast<double>(padded.size()) / 1e6;

  double crcSeconds = 0;
  std::uint32_t crc = 0;
  auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < kRuns; ++run) {
    start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < plain.size(); i += ChunkSize) {
      const std::size_t n = plain.size() - i < static_cast<std::size_t>(ChunkSize) ? plain.size() - i : ChunkSize;
      crc = UpdateCRC(crc, plain.data() + i, static_cast<std::int32_t>(n));
    }
    crcSeconds = Least(crcSeconds, Seconds(start), run);
  }

  const char* password = "crybench files";
  TQJ_Pwd pwd;
  pwd.SetPassword(password, static_cast<std::int32_t>(std::strlen(password)));

  out->yardstick = MeasureYardstick();
  for (const Method& m : kFileMethods) {
    std::uint8_t key[MaxKeyLength];
    MakeKey(pwd, m.number, key);
    const std::size_t keyLength = static_cast<std::size_t>(KeyLength(m.number));
    const bool withSsl = m.number != emIDEA || sslIdea;

    // Our in-memory lines, on a copy of the padded data.
    Bytes line = padded;
    double lineEnc = 0, lineDec = 0;
    bool lineOk = true;
    for (int run = 0; run < kRuns; ++run) {
      lineEnc = Least(lineEnc, CbcSeconds(m, key, line, false), run);
      lineDec = Least(lineDec, CbcSeconds(m, key, line, true), run);
      lineOk = lineOk && line == padded;
    }

    std::uint8_t sslKey[MaxKeyLength];
    std::memcpy(sslKey, key, keyLength);
    if (m.swapWords) SwapWords(sslKey, keyLength);
    const std::string ssl = provider + m.cipher + " -K " + Hex(sslKey, keyLength) + " -iv 0000000000000000 -nopad";
    Bytes sslIn = padded;
    if (m.swapWords) SwapWords(sslIn.data(), sslIn.size());
    if (!Store(plainPath, plain.data(), plain.size()) || !Store(paddedPath, sslIn.data(), sslIn.size())) {
      std::fprintf(stderr, "crybench files: cannot write into %s\n", scratch.dir.c_str());
      return false;
    }

    // Each run writes a new output: the last one's is deleted first, and
    // the delete is on the disk before the clock starts.
    std::int32_t rcEnc = rcOk;
    double oursEnc = 0;
    for (int run = 0; run < kRuns && rcEnc == rcOk; ++run) {
      file::Delete(cryPath);
      Settle();
      start = std::chrono::steady_clock::now();
      rcEnc = pwd.EncryptFile(plainPath.c_str(), m.number);
      oursEnc = Least(oursEnc, Seconds(start), run);
    }
    double theirsEnc = 0;
    bool refEnc = true;
    Bytes theirs;
    if (withSsl) {
      for (int run = 0; run < kRuns && refEnc; ++run) {
        file::Delete(sslOut);
        Settle();
        start = std::chrono::steady_clock::now();
        refEnc = Run(ssl + " -in '" + paddedPath + "' -out '" + sslOut + "'");
        theirsEnc = Least(theirsEnc, Seconds(start), run);
      }
      refEnc = refEnc && Load(sslOut, &theirs);
    } else {
      theirs = sslIn;
      refEnc = GcryptCbcSeconds(m.gcryAlgo, sslKey, keyLength, theirs.data(), theirs.size(), true) >= 0 && Store(sslOut, theirs.data(), theirs.size());
    }
    Bytes cry;
    bool sameEnc = rcEnc == rcOk && refEnc && Load(cryPath, &cry) && cry.size() == 35 + padded.size();
    if (sameEnc) {
      if (m.swapWords) SwapWords(theirs.data(), theirs.size());
      sameEnc = theirs.size() == padded.size() && std::memcmp(cry.data() + 35, theirs.data(), theirs.size()) == 0;
    }

    std::int32_t rcDec = rcOk;
    double oursDec = 0;
    for (int run = 0; run < kRuns && rcDec == rcOk; ++run) {
      file::Delete(plainPath);
      Settle();
      start = std::chrono::steady_clock::now();
      rcDec = pwd.DecryptFile(cryPath.c_str());
      oursDec = Least(oursDec, Seconds(start), run);
    }
    double theirsDec = 0;
    bool refDec = true;
    Bytes back, refPlain;
    if (withSsl) {
      for (int run = 0; run < kRuns && refDec; ++run) {
        file::Delete(sslBack);
        Settle();
        start = std::chrono::steady_clock::now();
        refDec = Run(ssl + " -d -in '" + sslOut + "' -out '" + sslBack + "'");
        theirsDec = Least(theirsDec, Seconds(start), run);
      }
      refDec = refDec && Load(sslBack, &refPlain);
    } else {
      refDec = Load(sslOut, &refPlain) && GcryptCbcSeconds(m.gcryAlgo, sslKey, keyLength, refPlain.data(), refPlain.size(), false) >= 0;
    }
    bool sameDec = rcDec == rcOk && refDec && Load(plainPath, &back) && back == plain;
    if (sameDec) {
      if (m.swapWords) SwapWords(refPlain.data(), refPlain.size());
      sameDec = refPlain == padded;
    }
    std::memset(key, 0, sizeof key);
    std::memset(sslKey, 0, sizeof sslKey);

    if (rcEnc != rcOk || rcDec != rcOk || !refEnc || !refDec || !lineOk) {
      char fault[160];
      std::snprintf(fault, sizeof fault, "%s: EncryptFile %d, DecryptFile %d, reference %s / %s, in-memory line %s",
                    m.name, rcEnc, rcDec, refEnc ? "ok" : "failed", refDec ? "ok" : "failed", lineOk ? "ok" : "wrong");
      out->faults.push_back(fault);
      continue;
    }
    const char* reference = withSsl ? "openssl" : "libgcrypt (this openssl has no IDEA)";
    auto row = [&](const char* what, double ours, double theirs, double lineSeconds, bool same) {
      out->rows.push_back({std::string(m.name) + " " + what, mb / ours, withSsl ? mb / theirs : 0, lineSeconds / ours,
                           same, reference});
      if (!same) out->faults.push_back(std::string(m.name) + " " + what + ": the bytes differ from " + reference);
    };
    row("encrypt", oursEnc, theirsEnc, lineEnc, sameEnc);
    // Decryption checks the sum as well: its line is the slower of the two.
    row("decrypt", oursDec, theirsDec, lineDec > crcSeconds ? lineDec : crcSeconds, sameDec);
  }
  out->crc = static_cast<double>(plain.size()) / 1e6 / crcSeconds;
  return true;
}

void PrintFiles(const FilesArgs& args, const FileLines& lines) {
  PrintYardstick(lines.yardstick);
  std::printf("files of %ld MiB, cached, engine %s; MB/s (1 MB = 10^6 bytes)\n", args.mib, EngineName(ActiveEngine()));
  std::printf("%-22s %10s %10s %8s %8s   %s\n", "", "ours", "openssl", "ours/ssl", "x line", "bytes");
  for (const auto& r : lines.rows) {
    char sslRate[16] = "-", ratio[16] = "-";
    if (r.theirs > 0) {
      std::snprintf(sslRate, sizeof sslRate, "%.1f", r.theirs);
      std::snprintf(ratio, sizeof ratio, "%.2f", r.ours / r.theirs);
    }
    std::printf("%-22s %10.1f %10s %8s %8.2f   %s as %s\n", r.what.c_str(), r.ours, sslRate, ratio, r.overLine,
                r.same ? "same" : "!! differ from", r.reference.c_str());
  }
  std::printf("x line: the file over our in-memory CBC line (decrypt: the slower of it and UpdateCRC, %.1f MB/s)\n",
              lines.crc);
  for (const auto& f : lines.faults) std::printf("!! %s\n", f.c_str());
}

int Files(int argc, char** argv) {
  FilesArgs args;
  if (!ParseFiles(argc, argv, &args)) return 2;
  FileLines lines;
  if (!MeasureFiles(args, &lines)) return 1;
  PrintFiles(args, lines);
  return lines.faults.empty() ? 0 : 1;
}

// crybench encrypt FILE PASSWORD METHOD: writes FILE.cry, keeps FILE.
int Encrypt(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crybench encrypt FILE PASSWORD METHOD (1 IDEA, 3 DES, 4 triple DES)\n");
    return 2;
  }
  const std::string path = argv[0];
  const std::int32_t method = std::atoi(argv[2]);
  return Timed("encrypt", argv[1], path, [&](TQJ_Pwd& pwd) { return pwd.EncryptFile(path.c_str(), method); });
}

// crybench decrypt FILE.cry PASSWORD: writes FILE less its ".cry".
int Decrypt(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crybench decrypt FILE.cry PASSWORD\n");
    return 2;
  }
  const std::string path = argv[0];
  return Timed("decrypt", argv[1], path, [&](TQJ_Pwd& pwd) { return pwd.DecryptFile(path.c_str()); });
}

}  // namespace kel::bench
