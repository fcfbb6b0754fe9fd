// The commands of crybench; each takes the arguments after its name and
// returns the process exit code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/host.h"
#include "crypto/Engine.h"

namespace kel::bench {

int Ciphers(int argc, char** argv);  // ciphers.cpp
int Encrypt(int argc, char** argv);  // filecmds.cpp
int Decrypt(int argc, char** argv);  // filecmds.cpp
int Files(int argc, char** argv);    // filecmds.cpp
int Stress(int argc, char** argv);   // stress.cpp

// The measurements behind `ciphers` and `files`, which `stress` takes
// twice: on a quiet host and on a busy one.

struct CiphersArgs {
  std::size_t mib = 64;
  Engine engine = Engine::Portable;
};

struct CipherRow {
  std::string what;
  double ours, theirs;  // MB/s
  Engine engine;
};

struct CipherLines {
  Yardstick yardstick;
  std::vector<CipherRow> rows;
  double crc = 0, plainLoop = 0;  // MB/s
  std::uint32_t checksum = 0, sink = 0;
  std::vector<std::string> faults;
};

bool ParseCiphers(int argc, char** argv, CiphersArgs* args);
CipherLines MeasureCiphers(const CiphersArgs& args);
void PrintCiphers(const CiphersArgs& args, const CipherLines& lines);

struct FilesArgs {
  long mib = 64;
};

struct FileRow {
  std::string what;
  double ours, theirs;  // MB/s; theirs 0 where openssl lacks the cipher
  double overLine;      // our file over our in-memory line
  bool same;            // the bytes match the reference
  std::string reference;
};

struct FileLines {
  Yardstick yardstick;
  std::vector<FileRow> rows;
  double crc = 0;  // MB/s of UpdateCRC in the decryption's line
  std::vector<std::string> faults;
};

bool ParseFiles(int argc, char** argv, FilesArgs* args);
// False when the comparison cannot run at all (no openssl, no scratch
// folder); the reason is on stderr.
bool MeasureFiles(const FilesArgs& args, FileLines* lines);
void PrintFiles(const FilesArgs& args, const FileLines& lines);

}  // namespace kel::bench
