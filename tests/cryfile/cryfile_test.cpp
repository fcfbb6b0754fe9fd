// EncryptFile and DecryptFile: the format as written, every result code and
// what each failure leaves on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "CryFixture.h"
#include "crypto/CRC32.h"
#include "crypto/Des.h"
#include "crypto/Tools.h"
#include "crypto/WipeFile.h"
#include "tests/support/FaultHooks.h"
#include "tests/support/Links.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kel;
using keltest::Bytes;
using keltest::HookRule;
using keltest::LE32;
using keltest::Op;
using keltest::ReadAll;
using keltest::ScriptedHook;
using keltest::Turns;
using keltest::WriteAll;

namespace {

using Names = std::vector<std::string>;

const std::int32_t kWritten[] = {emIDEA, emDES, emTripleDES};

// The file routines read and write 16 chunks at a time: the failures below
// are placed by piece.
constexpr std::int64_t kPiece = 16 * ChunkSize;

const char* Sig(std::int32_t method) {
  return method == emIDEA ? "QJ98" : method == emDES ? "QJ9B" : "QJ9C";
}

class CryFile : public keltest::CryTest {
 protected:
  // Encrypts a fresh plain file of the given bytes and returns the .cry path.
  std::string MakeCry(const Bytes& plain, std::int32_t method, const std::string& name = "plain.bin") {
    const std::string p = dir_ / name;
    EXPECT_TRUE(WriteAll(p, plain));
    EXPECT_EQ(Encrypt(p, method), rcOk);
    return p + ".cry";
  }
};

TEST_F(CryFile, RoundTripsEverySizeAndMethod) {
  const std::int64_t sizes[] = {0, 7, 8, 10232, 10239, 10240, 10241, 3 * 1024 * 1024 + 5};
  for (std::int32_t method : kWritten) {
    for (std::int64_t size : sizes) {
      SCOPED_TRACE("method " + std::to_string(method) + " size " + std::to_string(size));
      const Bytes plain = keltest::Pattern(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size));
      const std::string p = dir_ / "plain.bin";
      ASSERT_TRUE(WriteAll(p, plain));
      Turns::count = 0;
      ASSERT_EQ(Encrypt(p, method), rcOk);
      const std::int64_t padded = keltest::PaddedSize(size);
      const int chunks = static_cast<int>((padded + ChunkSize - 1) / ChunkSize);
      EXPECT_EQ(Turns::count, chunks);
      EXPECT_EQ(state_.BlocksTotal, padded / 8);
      EXPECT_EQ(state_.BlocksDone, state_.BlocksTotal);
      EXPECT_EQ(ReadAll(p), plain);

      const Bytes cry = ReadAll(p + ".cry");
      ASSERT_EQ(static_cast<std::int64_t>(cry.size()), 35 + padded);
      EXPECT_EQ(std::string(cry.begin(), cry.begin() + 4), Sig(method));
      EXPECT_EQ(LE32(cry, 4), static_cast<std::uint32_t>(size));
      EXPECT_EQ(LE32(cry, 8), UpdateCRC(0, plain.data(), static_cast<std::int32_t>(plain.size())));
      std::uint8_t key[MaxKeyLength];
      MakeKey(pwd_, method, key);
      EXPECT_EQ(cry[12] | (cry[13] << 8), KeyCheck(key, KeyLength(method)));
      EXPECT_EQ(Bytes(cry.begin() + 14, cry.begin() + 35), Bytes(21, 0));

      ASSERT_TRUE(file::Delete(p));
      Turns::count = 0;
      ASSERT_EQ(Decrypt(p + ".cry"), rcOk);
      EXPECT_EQ(Turns::count, chunks);
      EXPECT_EQ(state_.BlocksDone, padded / 8);
      EXPECT_EQ(ReadAll(p), plain);
      EXPECT_EQ(ReadAll(p + ".cry"), cry);
      EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"}));
      ASSERT_TRUE(file::Delete(p + ".cry"));
    }
  }
}

// Every engine writes the bytes the portable one writes and reads what it
// wrote, at every edge of the chunks and pieces, with a turn per chunk and
// the progress count complete.
TEST_F(CryFile, EveryEngineWritesAndReadsTheSameFiles) {
  const std::vector<Engine> engines = keltest::SupportedEngines();
  for (std::int32_t method : kWritten) {
    for (std::int64_t size : keltest::EdgeSizes()) {
      const Bytes plain = keltest::Pattern(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size) * 3 + 1);
      const std::string p = dir_ / "plain.bin";
      const std::int64_t padded = keltest::PaddedSize(size);
      const int chunks = static_cast<int>((padded + ChunkSize - 1) / ChunkSize);
      Bytes reference;
      for (Engine engine : engines) {
        SCOPED_TRACE("method " + std::to_string(method) + " size " + std::to_string(size) + " engine " +
                     EngineName(engine));
        keltest::ForcedEngine forced(engine);
        ASSERT_TRUE(forced.forced());
        ASSERT_TRUE(WriteAll(p, plain));
        Turns::count = 0;
        ASSERT_EQ(Encrypt(p, method), rcOk);
        EXPECT_EQ(Turns::count, chunks);
        EXPECT_EQ(state_.BlocksDone, padded / 8);
        const Bytes cry = ReadAll(p + ".cry");
        if (reference.empty()) {
          reference = cry;  // the portable engine's
          ASSERT_EQ(static_cast<std::int64_t>(reference.size()), 35 + padded);
        } else {
          EXPECT_TRUE(cry == reference) << "the .cry differs from the portable engine's";
        }
        // The portable engine's file, read by this one.
        ASSERT_TRUE(WriteAll(p + ".cry", reference));
        ASSERT_TRUE(file::Delete(p));
        Turns::count = 0;
        ASSERT_EQ(Decrypt(p + ".cry"), rcOk);
        EXPECT_EQ(Turns::count, chunks);
        EXPECT_EQ(state_.BlocksDone, padded / 8);
        EXPECT_TRUE(ReadAll(p) == plain) << "decrypted data differs";
        ASSERT_TRUE(file::Delete(p + ".cry"));
      }
    }
  }
  EXPECT_EQ(ActiveEngine(), BestEngine());
}

TEST_F(CryFile, EncryptReplacesAnExistingCry) {
  ASSERT_TRUE(WriteAll(dir_ / "a.txt.cry", "old"));
  const std::string cry = MakeCry(Bytes{1, 2, 3}, emDES, "a.txt");
  EXPECT_EQ(ReadAll(cry).size(), 43u);
}

// Another program puts a file of its own at a name once the first bytes of
// a source are read: written beside it, then moved over whatever stood there.
class PutsAFile : public kel::file::FaultHook {
 public:
  PutsAFile(std::string source, std::string at, Bytes bytes)
      : source_(std::move(source)), at_(std::move(at)), bytes_(std::move(bytes)) {
    file::SetFaultHook(this);
  }
  ~PutsAFile() override { file::SetFaultHook(nullptr); }
  PutsAFile(const PutsAFile&) = delete;
  PutsAFile& operator=(const PutsAFile&) = delete;
  bool Fail(Op op, const std::string& path, std::int64_t*) override {
    if (op != Op::read || path != source_ || put) return false;
    put = true;
    const std::string beside = at_ + ".new";
    placed = WriteAll(beside, bytes_) && file::MoveReplace(beside, at_);
    return false;
  }
  void Moved(const std::string&, const std::string& to) override { movedTo.push_back(to); }
  bool put = false, placed = false;
  std::vector<std::string> movedTo;

 private:
  std::string source_, at_;
  Bytes bytes_;
};

// The output takes its name only over what stood there when the call
// began: a file that appeared at the name meanwhile, or took the place of
// the one there, is never replaced unasked, and the output goes.
TEST_F(CryFile, AFileThatTookTheOutputsNameMeanwhileIsNotReplaced) {
  const Bytes plain = keltest::Pattern(3 * kPiece + 100, 5);
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  struct Case {
    const char* what;
    bool decrypt;
    bool stoodThere;  // a file stood at the output's name when the call began
  } cases[] = {
      {"encryption, .cry appears", false, false},
      {"encryption, the old .cry is swapped", false, true},
      {"decryption, plain file appears", true, false},
      {"decryption, the old plain file is swapped", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    keltest::TempDir d;
    const std::string p = d / "doc.bin", cry = p + ".cry";
    ASSERT_TRUE(WriteAll(p, plain));
    if (c.decrypt) {
      ASSERT_EQ(pwd_.EncryptFile(p.c_str(), emDES), rcOk);
      ASSERT_TRUE(file::Delete(p));
    }
    const std::string source = c.decrypt ? cry : p, target = c.decrypt ? p : cry;
    const Bytes source0 = ReadAll(source);
    // No word from the caller, a caller's hook that says no, one that says yes.
    for (int answer : {-1, 0, 1}) {
      SCOPED_TRACE(answer);
      if (c.stoodThere) {
        ASSERT_TRUE(WriteAll(target, "old"));
      } else {
        file::Delete(target);
      }
      std::vector<std::string> asked;
      OutputTarget agreed;
      agreed.Free = !c.stoodThere;
      if (c.stoodThere) {
        ASSERT_TRUE(file::StampOf(target, &agreed.Agreed));
      }
      agreed.ReplaceOther = [&](const std::string& name) {
        asked.push_back(name);
        return answer == 1;
      };
      const OutputTarget* given = answer < 0 ? nullptr : &agreed;
      PutsAFile other(source, target, theirs);
      const std::int32_t rc = c.decrypt ? pwd_.DecryptFile(source.c_str(), nullptr, nullptr, given)
                                        : pwd_.EncryptFile(source.c_str(), emDES, nullptr, given);
      ASSERT_TRUE(other.placed);
      EXPECT_EQ(asked, answer < 0 ? Names{} : Names{target});
      EXPECT_EQ(d.List(), (Names{"doc.bin", "doc.bin.cry"}));
      EXPECT_EQ(ReadAll(source), source0);
      if (answer == 1) {
        EXPECT_EQ(rc, rcOk);
        if (c.decrypt) {
          EXPECT_EQ(ReadAll(target), plain);
        } else {
          ASSERT_TRUE(file::Delete(p));
          EXPECT_EQ(pwd_.DecryptFile(cry.c_str()), rcOk);
          EXPECT_EQ(ReadAll(p), plain);
        }
      } else {
        // Not an error of the format's: nothing to report but the refusal.
        EXPECT_EQ(rc, OutputNotPlaced);
        EXPECT_EQ(ReadAll(target), theirs);
        // Decrypted data goes through the wipe, never a plain delete.
        const bool wiped = std::count(other.movedTo.begin(), other.movedTo.end(), d / WipeName2) == 1;
        EXPECT_EQ(wiped, c.decrypt);
      }
    }
  }
}

// The file looked at is replaced without a question, as long as it is the
// same file, unchanged; asked about, the caller's answer holds.
TEST_F(CryFile, TheFileLookedAtIsReplacedWhileItIsUnchanged) {
  const Bytes plain = keltest::Pattern(5000, 7);
  const std::string p = dir_ / "doc.bin", cry = p + ".cry";
  ASSERT_TRUE(WriteAll(p, plain));
  ASSERT_TRUE(WriteAll(cry, "old"));
  OutputTarget agreed;
  agreed.Free = false;
  ASSERT_TRUE(file::StampOf(cry, &agreed.Agreed));
  int asked = 0;
  agreed.ReplaceOther = [&](const std::string&) { return ++asked, false; };
  EXPECT_EQ(pwd_.EncryptFile(p.c_str(), emIDEA, nullptr, &agreed), rcOk);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ReadAll(cry).size(), 35u + 5000 + 8 - 5000 % 8);
  // Gone meanwhile: the name is taken as a free one.
  ASSERT_TRUE(file::Delete(cry));
  EXPECT_EQ(pwd_.EncryptFile(p.c_str(), emIDEA, nullptr, &agreed), rcOk);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(dir_.List(), (Names{"doc.bin", "doc.bin.cry"}));
}

TEST_F(CryFile, RefusesMethodsItDoesNotWrite) {
  const std::string p = dir_ / "plain.bin";
  ASSERT_TRUE(WriteAll(p, "some text"));
  for (std::int32_t method : {std::int32_t(emDESLegacyECB), std::int32_t(emDESLegacyCBC), 5, -1, 0x7FFFFFFF}) {
    ScriptedHook hook;
    EXPECT_EQ(Encrypt(p, method), rcCreateFailed) << method;
    EXPECT_TRUE(hook.calls.empty()) << "touched the disk for method " << method;
  }
  EXPECT_EQ(dir_.List(), Names{"plain.bin"});
}

// No key is made from a password too short to type: such a password
// writes nothing, whatever the method; six characters are enough.
TEST_F(CryFile, RefusesPasswordsShorterThanSix) {
  const std::string p = dir_ / "plain.bin";
  ASSERT_TRUE(WriteAll(p, "some text"));
  struct Case {
    std::string password;
    std::int32_t code;
  } cases[] = {{"", rcBadPassword}, {"a", rcBadPassword}, {"abcde", rcBadPassword}, {"abcdef", rcOk}};
  for (const Case& c : cases) {
    for (std::int32_t method : {std::int32_t(emIDEA), std::int32_t(emDES), std::int32_t(emTripleDES)}) {
      SCOPED_TRACE("\"" + c.password + "\", method " + std::to_string(method));
      SetPassword(c.password);
      if (c.code != rcOk) {
        ScriptedHook hook;
        EXPECT_EQ(Encrypt(p, method), c.code);
        EXPECT_TRUE(hook.calls.empty()) << "touched the disk";
        EXPECT_EQ(dir_.List(), Names{"plain.bin"});
      } else {
        EXPECT_EQ(Encrypt(p, method), rcOk);
        EXPECT_EQ(Decrypt(p + ".cry"), rcOk);
        const Bytes back = ReadAll(p);
        EXPECT_EQ(std::string(back.begin(), back.end()), "some text");
        ASSERT_TRUE(file::Delete(p + ".cry"));
      }
    }
  }
}

// The format's fields are signed 32-bit: a larger file is refused before
// anything is created, never written as a ".cry" that cannot be read back.
TEST_F(CryFile, RefusesPlainFilesTheFormatCannotDescribe) {
  const std::string p = dir_ / "huge.bin";
  ASSERT_TRUE(WriteAll(p, "small really"));
  struct Case {
    std::int64_t size;
    std::int32_t code;
  } cases[] = {
      {1LL << 31, rcTooLarge},
      {(1LL << 32) + 5, rcTooLarge},
      {2147483608, rcTooLarge},  // its .cry would pass 2^31 - 1 bytes
      {2147483607, rcReadFailed},  // accepted; the faked size then cannot be read
  };
  for (const auto& c : cases) {
    ScriptedHook hook({{Op::size, "huge.bin", 0, false, c.size}});
    EXPECT_EQ(Encrypt(p, emIDEA), c.code) << c.size;
    if (c.code == rcTooLarge) {
      EXPECT_TRUE(hook.Of(Op::create).empty()) << c.size;
    }
    EXPECT_EQ(dir_.List(), Names{"huge.bin"}) << c.size;
  }
}

// Another program appends to the plain file once its first bytes are read.
class Appender : public kel::file::FaultHook {
 public:
  explicit Appender(std::string path) : path_(std::move(path)) { file::SetFaultHook(this); }
  ~Appender() override { file::SetFaultHook(nullptr); }
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;
  bool Fail(Op op, const std::string& path, std::int64_t*) override {
    if (op != Op::read || path != path_ || tried) return false;
    tried = true;
    // Through the file layer, which asks this hook again: tried is set.
    file::File other = file::File::OpenReadWrite(path_);
    appended = other.IsOpen() && other.Seek(other.Size()) && other.Write(std::string(27, 'z').data(), 27);
    return false;
  }
  bool tried = false, appended = false;

 private:
  std::string path_;
};

// The size is taken once, before the reads: a file that is written while
// it is read must not come out as a ".cry" of its first bytes, to be wiped
// whole by the caller. Windows keeps writers out while it is read; every
// side checks that the file ended where its size said.
TEST_F(CryFile, AFileWrittenWhileItIsReadIsNotEncrypted) {
  const std::string p = dir_ / "plain.bin";
  const Bytes plain = keltest::Pattern(3000);
  {
    ASSERT_TRUE(WriteAll(p, plain));
    Appender other(p);
    const std::int32_t rc = Encrypt(p, emIDEA);
    ASSERT_TRUE(other.tried);
#ifdef _WIN32
    EXPECT_FALSE(other.appended) << "a writer got in while the file was read";
#endif
    if (other.appended) {
      EXPECT_EQ(rc, rcReadFailed);
      EXPECT_EQ(dir_.List(), Names{"plain.bin"});
      EXPECT_EQ(ReadAll(p).size(), 3027u);
    } else {
      EXPECT_EQ(rc, rcOk);
      EXPECT_EQ(Decrypt(p + ".cry"), rcOk);
      EXPECT_EQ(ReadAll(p), plain);
      ASSERT_TRUE(file::Delete(p + ".cry"));
    }
  }
  // A size taken short of the file's end, however it came to be: the bytes
  // after it are found, and nothing is written. Both sides.
  for (std::int32_t method : kWritten) {
    SCOPED_TRACE(method);
    const Bytes longer = keltest::Pattern(3027);
    ASSERT_TRUE(WriteAll(p, longer));
    ScriptedHook hook({{Op::size, "plain.bin", 1, false, 3000}});
    EXPECT_EQ(Encrypt(p, method), rcReadFailed);
    EXPECT_EQ(hook.fired, 1);
    EXPECT_EQ(dir_.List(), Names{"plain.bin"});
    EXPECT_EQ(ReadAll(p), longer);
  }
}

TEST_F(CryFile, WrongPasswordWritesNothingAndKeepsTheTarget) {
  const std::string cry = MakeCry(keltest::Pattern(30000), emIDEA);
  const Bytes before = ReadAll(cry);
  ASSERT_TRUE(WriteAll(dir_ / "plain.bin", "precious"));
  SetPassword("wrong horse");
  state_.BlocksDone = -7;
  state_.BlocksTotal = -7;
  Turns::count = 0;
  bool keyMatched = true;
  EXPECT_EQ(Decrypt(cry, &keyMatched), rcBadPassword);
  EXPECT_FALSE(keyMatched);
  EXPECT_EQ(state_.BlocksDone, -7);  // the data was never reached
  EXPECT_EQ(state_.BlocksTotal, -7);
  EXPECT_EQ(Turns::count, 0);
  EXPECT_EQ(ReadAll(dir_ / "plain.bin"), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(ReadAll(cry), before);
  EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"}));
}

// A wrong password whose 16-bit key check happens to match is caught by the
// data checksum at the end; the decrypted output is wiped.
TEST_F(CryFile, WrongPasswordWithMatchingKeyCheckIsCaughtByTheChecksum) {
  const std::string cry = MakeCry(keltest::Pattern(25000), emDES);
  const Bytes c = ReadAll(cry);
  const std::uint16_t stored = static_cast<std::uint16_t>(c[12] | (c[13] << 8));
  TQJ_Pwd other;
  std::string found;
  for (std::uint32_t i = 0; i < 5000000 && found.empty(); ++i) {
    std::string cand = "pw" + std::to_string(i);
    other.SetPassword(cand.data(), static_cast<std::int32_t>(cand.size()));
    std::uint8_t key[8];
    MakeKey(other, emDES, key);
    if (KeyCheck(key, 8) == stored && cand != "correct horse") found = cand;
  }
  ASSERT_FALSE(found.empty());
  ASSERT_TRUE(WriteAll(dir_ / "plain.bin", "precious"));
  SetPassword(found);
  // Past the key check it cannot be told from damage.
  bool keyMatched = false;
  EXPECT_EQ(Decrypt(cry, &keyMatched), rcBadPassword);
  EXPECT_TRUE(keyMatched);
  EXPECT_EQ(state_.BlocksDone, state_.BlocksTotal);  // it ran to the end
  EXPECT_EQ(ReadAll(dir_ / "plain.bin").size(), 8u);
  EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"}));
}

// Damage past the key check is told apart from a wrong password by
// keyMatched; the result code is the same.
TEST_F(CryFile, DamagedFilesLeaveNoOutput) {
  struct Case {
    const char* what;
    void (*damage)(Bytes& cry);
    std::int32_t code;
    bool keyMatched;
  } cases[] = {
      {"flipped ciphertext bit", [](Bytes& b) { b[35 + 12345] ^= 0x10; }, rcBadPassword, true},
      {"flipped last block", [](Bytes& b) { b[b.size() - 1] ^= 0x01; }, rcBadPassword, true},
      {"cut by three bytes", [](Bytes& b) { b.resize(b.size() - 3); }, rcBadPassword, true},
      {"PlainSize one less", [](Bytes& b) { b[4] ^= 0x01; }, rcBadPassword, true},
      {"PlainSize negative", [](Bytes& b) { b[7] = 0x80; }, rcBadPassword, true},
      {"DataCRC changed", [](Bytes& b) { b[9] ^= 0x40; }, rcBadPassword, true},
      {"KeyCheck changed", [](Bytes& b) { b[12] ^= 0x01; }, rcBadPassword, false},
      {"header only", [](Bytes& b) { b.resize(35); }, rcBadPassword, true},
      {"cut inside the header", [](Bytes& b) { b.resize(30); }, rcReadFailed, false},
  };
  const Bytes good = ReadAll(MakeCry(keltest::Pattern(20001), emTripleDES));
  for (const auto& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    ASSERT_TRUE(WriteAll(dir_ / "plain.bin.cry", bad));
    ASSERT_TRUE(WriteAll(dir_ / "plain.bin", "precious"));
    bool keyMatched = !c.keyMatched;
    EXPECT_EQ(Decrypt(dir_ / "plain.bin.cry", &keyMatched), c.code) << c.what;
    EXPECT_EQ(keyMatched, c.keyMatched) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "plain.bin").size(), 8u) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "plain.bin.cry"), bad) << c.what;
    EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"})) << c.what;
  }
}

// The writer never makes the two legacy formats: build them here from the
// format description with the bit-array DES, keyed with the plain password.
Bytes LegacyFile(const Bytes& plain, const std::string& password, bool chained) {
  std::uint8_t key[8] = {};
  for (std::size_t i = 0; i < password.size() && i < 8; ++i) key[i] = static_cast<std::uint8_t>(password[i]);
  Bytes out(14, 0);
  const char* sig = chained ? "QJ9A" : "QJ97";
  std::copy(sig, sig + 4, out.begin());
  const auto size = static_cast<std::uint32_t>(plain.size());
  const std::uint32_t crc = UpdateCRC(0, plain.data(), static_cast<std::int32_t>(plain.size()));
  const std::uint16_t check = KeyCheck(key, 8);
  for (int i = 0; i < 4; ++i) {
    out[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    out[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  out[12] = static_cast<std::uint8_t>(check);
  out[13] = static_cast<std::uint8_t>(check >> 8);
  Bytes padded = plain;
  padded.resize(static_cast<std::size_t>(keltest::PaddedSize(static_cast<std::int64_t>(plain.size()))), 0xEE);
  std::uint8_t chain[8] = {};
  for (std::size_t at = 0; at < padded.size(); at += 8) {
    std::uint8_t block[8], enc[8];
    for (int i = 0; i < 8; ++i) block[i] = padded[at + i] ^ (chained ? chain[i] : 0);
    DESBlock(block, enc, key, 1);
    std::copy(enc, enc + 8, chain);
    out.insert(out.end(), enc, enc + 8);
  }
  return out;
}

// Every ".cry" is exactly its header and the padded plain size long. A cut
// file or a changed size field is damage even where the checksum cannot see
// it (it never moves over zero bytes); truncations are refused before any
// byte is written.
TEST_F(CryFile, LengthAndSizeFieldMustAgree) {
  struct Source {
    const char* what;
    Bytes cry;
    std::uint32_t plainSize;
    std::int64_t header;
  };
  std::vector<Source> sources;
  for (const auto& [what, plain] : {std::pair<const char*, Bytes>{"empty", Bytes()},
                                    {"25000 zeros", Bytes(25000, 0)},
                                    {"25000 random", keltest::Pattern(25000, 7)},
                                    {"25001 random", keltest::Pattern(25001, 8)}}) {
    sources.push_back({what, ReadAll(MakeCry(plain, emIDEA)), static_cast<std::uint32_t>(plain.size()), 35});
  }
  SetPassword("secret pw");
  sources.push_back({"legacy, 25000 zeros", LegacyFile(Bytes(25000, 0), "secret pw", true), 25000, 14});

  auto setSize = [](Bytes b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  for (const auto& src : sources) {
    struct Damage {
      std::string what;
      Bytes bytes;
      std::int32_t code;
      bool cut;
    };
    std::vector<Damage> damages;
    const auto full = static_cast<std::int64_t>(src.cry.size());
    std::vector<std::int64_t> cuts;
    for (std::int64_t n = 0; n <= 60; ++n) cuts.push_back(n);
    for (std::int64_t k : {1, 2})
      for (std::int64_t d : {-8, -1, 0, 1, 8}) cuts.push_back(src.header + k * ChunkSize + d);
    for (std::int64_t n : cuts) {
      if (n >= full) continue;
      damages.push_back({"cut to " + std::to_string(n), Bytes(src.cry.begin(), src.cry.begin() + n),
                         n < src.header ? rcReadFailed : rcBadPassword, true});
    }
    for (std::int64_t extra : {1, 8}) {
      Bytes b = src.cry;
      b.resize(b.size() + static_cast<std::size_t>(extra), 0);
      damages.push_back({"grown by " + std::to_string(extra), b, rcBadPassword, true});
    }
    for (std::int64_t delta : {1, -1, 8, -8, 10240, -10240}) {
      const std::int64_t v = static_cast<std::int64_t>(src.plainSize) + delta;
      damages.push_back({"size field " + std::to_string(v), setSize(src.cry, static_cast<std::uint32_t>(v)),
                         rcBadPassword, false});
    }
    for (std::uint32_t v : {0x80000000u, 0xFFFFFFFFu, 0x80000000u | src.plainSize})
      damages.push_back({"negative size field", setSize(src.cry, v), rcBadPassword, false});

    for (const auto& d : damages) {
      SCOPED_TRACE(std::string(src.what) + ": " + d.what);
      ASSERT_TRUE(WriteAll(dir_ / "damaged.cry", d.bytes));
      ASSERT_TRUE(WriteAll(dir_ / "damaged", "precious"));
      ScriptedHook hook;
      EXPECT_EQ(Decrypt(dir_ / "damaged.cry"), d.code);
      if (d.cut) {
        EXPECT_TRUE(hook.Of(Op::write).empty());
      }
      EXPECT_EQ(ReadAll(dir_ / "damaged").size(), 8u);
      EXPECT_EQ(ReadAll(dir_ / "damaged.cry"), d.bytes);
      EXPECT_EQ(dir_.List(), (Names{"damaged", "damaged.cry", "plain.bin", "plain.bin.cry"}));
    }
  }
}

// The stop request is seen after the block in which it was raised, and the
// operation leaves neither output nor a changed input.
TEST_F(CryFile, StopRequestEndsAfterTheCurrentBlock) {
  // Two pieces: a stop inside a piece and one at the start of the next.
  const Bytes plain = keltest::Pattern(17 * ChunkSize + 100);
  struct Case {
    bool decrypt;
    int afterTurn;  // 0: raised before the call
    std::int32_t blocksDone;
  } cases[] = {
      {false, 0, 1}, {false, 1, 1281}, {false, 3, 3 * 1280 + 1}, {false, 16, 16 * 1280 + 1},
      {true, 0, 1},  {true, 1, 1281},  {true, 5, 5 * 1280 + 1},  {true, 16, 16 * 1280 + 1}, {true, 17, 17 * 1280 + 1},
  };
  const std::string cry = MakeCry(plain, emIDEA);
  const Bytes cryBytes = ReadAll(cry);
  for (Engine engine : keltest::SupportedEngines()) {
    for (const auto& c : cases) {
      keltest::ForcedEngine forced(engine);
      SCOPED_TRACE(std::string(c.decrypt ? "decrypt" : "encrypt") + " after turn " + std::to_string(c.afterTurn) +
                   ", engine " + EngineName(engine));
      if (c.decrypt) {
        ASSERT_TRUE(WriteAll(dir_ / "plain.bin", "precious"));
      } else {
        ASSERT_TRUE(WriteAll(dir_ / "plain.bin", plain));
        ASSERT_TRUE(file::Delete(cry));
      }
      state_.Abort = c.afterTurn == 0;
      Turns::count = 0;
      Turns::action = [&](int n) {
        if (n == c.afterTurn) state_.Abort = true;
      };
      EXPECT_EQ(c.decrypt ? Decrypt(cry) : Encrypt(dir_ / "plain.bin", emIDEA), rcAborted);
      EXPECT_EQ(state_.BlocksDone, c.blocksDone);
      EXPECT_EQ(Turns::count, c.afterTurn);  // none after the stop
      EXPECT_TRUE(state_.Abort);  // read, never reset
      Turns::action = nullptr;
      state_.Abort = false;
      EXPECT_EQ(dir_.List(), c.decrypt ? (Names{"plain.bin", "plain.bin.cry"}) : Names{"plain.bin"});
      if (c.decrypt) {
        EXPECT_EQ(ReadAll(dir_ / "plain.bin").size(), 8u);
        EXPECT_EQ(ReadAll(cry), cryBytes);
      } else {
        EXPECT_EQ(ReadAll(dir_ / "plain.bin"), plain);
        ASSERT_TRUE(WriteAll(cry, cryBytes));
      }
    }
  }
}

TEST_F(CryFile, ReadsTheLegacyFormats) {
  for (bool chained : {false, true}) {
    for (std::size_t size : {0u, 13u, 10240u, 10245u}) {
      SCOPED_TRACE(std::string(chained ? "CBC" : "ECB") + " size " + std::to_string(size));
      // Repeated blocks show whether chaining was applied on reading.
      Bytes plain(size, 0x41);
      for (std::size_t i = 0; i < size; i += 3) plain[i] = static_cast<std::uint8_t>(i);
      ASSERT_TRUE(WriteAll(dir_ / "old.doc.cry", LegacyFile(plain, "secret pw", chained)));
      SetPassword("secret pw");
      ASSERT_EQ(Decrypt(dir_ / "old.doc.cry"), rcOk);
      EXPECT_EQ(ReadAll(dir_ / "old.doc"), plain);
      EXPECT_EQ(state_.BlocksTotal, keltest::PaddedSize(static_cast<std::int64_t>(size)) / 8);
      SetPassword("Secret pw");  // the key holds only the first eight
      EXPECT_EQ(Decrypt(dir_ / "old.doc.cry"), rcBadPassword);
      EXPECT_EQ(ReadAll(dir_ / "old.doc"), plain);
      ASSERT_TRUE(file::Delete(dir_ / "old.doc"));
    }
  }
}

TEST_F(CryFile, SignatureRules) {
  const Bytes des = ReadAll(MakeCry(keltest::Pattern(999), emDES));
  Bytes anyPrefix = des;
  anyPrefix[0] = 'X';
  anyPrefix[1] = 0;
  anyPrefix[2] = 0xFF;
  Bytes asIdea = des;
  asIdea[3] = '8';
  Bytes twenty(des.begin(), des.begin() + 20);
  twenty[3] = 'Z';
  Bytes unknown = des;
  unknown[3] = 'b';
  Bytes thirteenLegacy(des.begin(), des.begin() + 13);
  thirteenLegacy[3] = '7';
  Bytes headerOnlyUnknown(des.begin(), des.begin() + 35);
  headerOnlyUnknown[3] = 'D';
  struct Case {
    const char* what;
    const Bytes& content;
    std::int32_t code;
  } cases[] = {
      {"first three bytes are not compared", anyPrefix, rcOk},
      {"fourth byte decides the method", asIdea, rcBadPassword},
      {"20 bytes, unknown fourth byte", twenty, rcReadFailed},
      {"13 bytes, legacy fourth byte", thirteenLegacy, rcReadFailed},
      {"unknown fourth byte", unknown, rcNotCrypted},
      {"35 bytes, unknown fourth byte", headerOnlyUnknown, rcNotCrypted},
      {"empty file", Bytes(), rcReadFailed},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteAll(dir_ / "s.cry", c.content));
    EXPECT_EQ(Decrypt(dir_ / "s.cry"), c.code) << c.what;
    EXPECT_EQ(dir_.List(), (c.code == rcOk ? Names{"plain.bin", "plain.bin.cry", "s", "s.cry"}
                                           : Names{"plain.bin", "plain.bin.cry", "s.cry"}))
        << c.what;
    file::Delete(dir_ / "s");
  }
}

TEST_F(CryFile, OutputNameDropsTheLastFourCharacters) {
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {
      {"letter.doc.cry", "letter.doc"},
      {"letter.CRY", "letter"},
      {"notes.txt", "notes"},
  };
  for (const auto& c : cases) {
    const std::string cry = MakeCry(Bytes{'h', 'i'}, emTripleDES, "x");
    ASSERT_TRUE(file::Rename(cry, dir_ / c.input));
    ASSERT_TRUE(file::Delete(dir_ / "x"));
    EXPECT_EQ(Decrypt(dir_ / c.input), rcOk) << c.input;
    EXPECT_EQ(ReadAll(dir_ / c.output), Bytes({'h', 'i'})) << c.input;
    EXPECT_EQ(dir_.List().size(), 2u) << c.input;
    file::Delete(dir_ / c.input);
    file::Delete(dir_ / c.output);
  }
}

// A link standing at "name.cry" is replaced by the new ".cry", never written
// through: its target stays as it was, and a dangling one is not created.
TEST_F(CryFile, EncryptReplacesALinkAtTheCryName) {
  const Bytes plain = keltest::Pattern(15000, 3);
  const Bytes victim = {'u', 's', 'e', 'r', ' ', 'd', 'a', 't', 'a'};
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file of the user's");
    keltest::TempDir d;
    ASSERT_TRUE(WriteAll(d / "plain.bin", plain));
    ASSERT_TRUE(WriteAll(d / "victim.txt", victim));
    ASSERT_TRUE(keltest::MakeLink(d.path(), "plain.bin.cry", "victim.txt"));
    ASSERT_EQ(ReadAll(d / "plain.bin.cry"), victim);  // the link works
    if (dangling) {
      ASSERT_TRUE(file::Delete(d / "victim.txt"));
    }
    ASSERT_EQ(pwd_.EncryptFile((d / "plain.bin").c_str(), emIDEA), rcOk);
    if (dangling) {
      EXPECT_FALSE(keltest::PathExists(d / "victim.txt"));
      EXPECT_EQ(d.List(), (Names{"plain.bin", "plain.bin.cry"}));
    } else {
      EXPECT_EQ(ReadAll(d / "victim.txt"), victim);
      EXPECT_EQ(d.List(), (Names{"plain.bin", "plain.bin.cry", "victim.txt"}));
    }
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(lstat((d / "plain.bin.cry").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
#endif
    ASSERT_TRUE(file::Delete(d / "plain.bin"));
    EXPECT_EQ(pwd_.DecryptFile((d / "plain.bin.cry").c_str()), rcOk);
    EXPECT_EQ(ReadAll(d / "plain.bin"), plain);
  }
}

// A plain file reached through a link is not read: what the link leads to
// lies elsewhere, and a caller wipes the source after success. Decrypting
// onto a link replaces the link and leaves its target as it was.
TEST_F(CryFile, LinksAreNeitherReadNorWrittenThrough) {
  const Bytes victim = {'u', 's', 'e', 'r', ' ', 'd', 'a', 't', 'a'};
  const Bytes plain = keltest::Pattern(5000, 6);
  keltest::TempDir d;
  ASSERT_TRUE(WriteAll(d / "victim.txt", victim));
  ASSERT_TRUE(keltest::MakeLink(d.path(), "link.txt", "victim.txt"));
  EXPECT_EQ(pwd_.EncryptFile((d / "link.txt").c_str(), emIDEA), rcOpenFailed);
  EXPECT_EQ(d.List(), (Names{"link.txt", "victim.txt"}));
  EXPECT_EQ(ReadAll(d / "victim.txt"), victim);
  EXPECT_TRUE(file::IsLink(d / "link.txt"));

  // The ".cry" of the link's name, made from a file of its own.
  ASSERT_TRUE(WriteAll(d / "made.txt", plain));
  ASSERT_EQ(pwd_.EncryptFile((d / "made.txt").c_str(), emIDEA), rcOk);
  ASSERT_TRUE(file::Delete(d / "made.txt"));
  ASSERT_TRUE(file::Rename(d / "made.txt.cry", d / "link.txt.cry"));
  EXPECT_EQ(pwd_.DecryptFile((d / "link.txt.cry").c_str()), rcOk);
  EXPECT_EQ(ReadAll(d / "link.txt"), plain);
  EXPECT_FALSE(file::IsLink(d / "link.txt"));
  EXPECT_EQ(ReadAll(d / "victim.txt"), victim);
  EXPECT_EQ(d.List(), (Names{"link.txt", "link.txt.cry", "victim.txt"}));
}

// A read-only output is not replaced, the Windows way, on both sides.
TEST_F(CryFile, ReadOnlyOutputIsNotReplaced) {
  const Bytes plain = keltest::Pattern(3000, 4);
  const std::string cry = MakeCry(plain, emDES);
  const Bytes cryBytes = ReadAll(cry);
  const Bytes guarded = {'r', 'e', 'a', 'd', ' ', 'o', 'n', 'l', 'y'};
  struct Case {
    const char* what;
    std::string target;  // made read-only
    bool decrypt;
  } cases[] = {
      {"plain target of a decryption", dir_ / "plain.bin", true},
      {"older .cry of an encryption", cry, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteAll(dir_ / "plain.bin", c.decrypt ? guarded : plain));
    ASSERT_TRUE(WriteAll(cry, c.decrypt ? cryBytes : guarded));
    ASSERT_TRUE(file::SetAttributes(c.target, file::attrReadOnly));
    EXPECT_EQ(c.decrypt ? Decrypt(cry) : Encrypt(dir_ / "plain.bin", emDES), rcCreateFailed);
    EXPECT_EQ(ReadAll(c.target), guarded);
    std::uint32_t attrs = 0;
    ASSERT_TRUE(file::GetAttributes(c.target, &attrs));
    EXPECT_NE(attrs & file::attrReadOnly, 0u);
    EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"}));
    ASSERT_TRUE(file::SetAttributes(c.target, file::attrNormal));
  }
}

// Temporaries are named after their target, and leftovers of earlier runs
// never exhaust the names; where the long name does not fit the folder's
// limits, a short one beside the target serves.
TEST_F(CryFile, TemporaryNamesNeverRunOut) {
  const Bytes plain = keltest::Pattern(100, 9);
  const std::string cry = MakeCry(plain, emIDEA);
  ASSERT_TRUE(file::Delete(dir_ / "plain.bin"));
  for (int n = 0; n < 1000; ++n) ASSERT_TRUE(WriteAll(dir_ / ("plain.bin.~kd" + std::to_string(n) + ".tmp"), "x"));
  ASSERT_EQ(Decrypt(cry), rcOk);
  EXPECT_EQ(ReadAll(dir_ / "plain.bin"), plain);
  EXPECT_EQ(dir_.List().size(), 1002u);
  EXPECT_EQ(ReadAll(dir_ / "plain.bin.~kd999.tmp"), Bytes{'x'});

#ifdef _WIN32
  // A full path may have 259 characters: the target's fits, with ".cry"
  // too, its long temporary name does not.
  const std::size_t nameLength = 253 - dir_.path().size() - 1;
#else
  // A name may have 255 characters.
  const std::size_t nameLength = 250;
#endif
  const std::string longTarget = dir_ / std::string(nameLength, 'n');
  ASSERT_TRUE(WriteAll(longTarget, plain));
  ASSERT_EQ(Encrypt(longTarget, emIDEA), rcOk);
  ASSERT_TRUE(file::Delete(longTarget));
  ScriptedHook hook;
  ASSERT_EQ(Decrypt(longTarget + ".cry"), rcOk);
  EXPECT_EQ(ReadAll(longTarget), plain);
  auto creates = hook.Of(Op::create);
  ASSERT_FALSE(creates.empty());
  EXPECT_EQ(creates.back().path, dir_ / "~kd0.tmp");
}

TEST_F(CryFile, MissingInput) {
  EXPECT_EQ(Encrypt(dir_ / "none", emIDEA), rcOpenFailed);
  EXPECT_EQ(Decrypt(dir_ / "none.cry"), rcOpenFailed);
  EXPECT_EQ(dir_.List(), Names());
}

// Failures injected through the file layer: the input stays as it was, an
// older ".cry" of the same name stays as it was, and neither a new output
// nor a temporary file is left behind.
TEST_F(CryFile, EncryptFailuresLeaveNoOutputAndKeepTheOldCry) {
  const Bytes plain = keltest::Pattern(4 * kPiece + 77);
  const std::string p = dir_ / "plain.bin";
  ASSERT_TRUE(WriteAll(p, plain));
  struct Case {
    const char* what;
    HookRule rule;
    std::int32_t code;
    int older = 0;  // 1: only with an older .cry there, -1: only without
  } cases[] = {
      {"input cannot be opened", {Op::openRead, "plain.bin"}, rcOpenFailed},
      {"output cannot be created", {Op::create, "", 0}, rcCreateFailed},
      {"input size unknown", {Op::size, "plain.bin"}, rcReadFailed},
      {"header write fails", {Op::write, "", 1}, rcWriteFailed},
      {"short read in piece 3", {Op::read, "", 3, false, 100}, rcReadFailed},
      {"read error in piece 1", {Op::read, "", 1}, rcReadFailed},
      {"disk full at piece 2", {Op::write, "", 3}, rcWriteFailed},
      {"disk full at the last piece", {Op::write, "", 6}, rcWriteFailed},
      {"final seek fails", {Op::seek, ""}, rcWriteFailed},
      {"DataCRC write fails", {Op::write, "", 7}, rcWriteFailed},
      {"flush to the disk fails", {Op::flush, ""}, rcWriteFailed},
      {"final close fails", {Op::close, "plain.bin.cry"}, rcWriteFailed},
      {"old .cry cannot be replaced", {Op::moveReplace, ""}, rcCreateFailed, 1},
      {"the .cry cannot take its free name", {Op::rename, ""}, rcCreateFailed, -1},
  };
  const Bytes oldCry = {'o', 'l', 'd'};
  for (bool withOld : {false, true}) {
    if (withOld) {
      ASSERT_TRUE(WriteAll(p + ".cry", oldCry));
    }
    for (const auto& c : cases) {
      if (c.older == (withOld ? -1 : 1)) continue;
      SCOPED_TRACE(std::string(c.what) + (withOld ? ", older .cry there" : ""));
      ScriptedHook hook({c.rule});
      EXPECT_EQ(Encrypt(p, emDES), c.code);
      EXPECT_GE(hook.fired, 1);
      EXPECT_EQ(ReadAll(p), plain);
      if (withOld) {
        EXPECT_EQ(ReadAll(p + ".cry"), oldCry);
        EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"}));
      } else {
        EXPECT_EQ(dir_.List(), Names{"plain.bin"});
      }
    }
  }
}

TEST_F(CryFile, DecryptFailuresLeaveNoOutputAndKeepTheTarget) {
  const Bytes plain = keltest::Pattern(4 * kPiece + 77);
  const std::string cry = MakeCry(plain, emIDEA);
  const Bytes cryBytes = ReadAll(cry);
  ASSERT_TRUE(WriteAll(dir_ / "plain.bin", "precious"));
  struct Case {
    const char* what;
    std::vector<HookRule> rules;
    std::int32_t code;
  } cases[] = {
      {"input cannot be opened", {{Op::openRead, ""}}, rcOpenFailed},
      {"output cannot be created", {{Op::create, "", 0}}, rcCreateFailed},
      {"header cut short", {{Op::read, "", 1, false, 10}}, rcReadFailed},
      {"reserved header bytes cut short", {{Op::read, "", 2, false, 20}}, rcReadFailed},
      {"short read in piece 2", {{Op::read, "", 4, false, 5000}}, rcReadFailed},
      {"read error in piece 1", {{Op::read, "", 3}}, rcReadFailed},
      {"disk full at piece 1", {{Op::write, "~kd", 1}}, rcWriteFailed},
      {"disk full at the last piece", {{Op::write, "~kd", 5}}, rcWriteFailed},
      {"flush to the disk fails", {{Op::flush, "~kd", 1}}, rcWriteFailed},
      {"output close fails", {{Op::close, "~kd", 1}}, rcWriteFailed},
      {"target cannot be replaced", {{Op::moveReplace, ""}}, rcCreateFailed},
  };
  for (const auto& c : cases) {
    ScriptedHook hook(c.rules);
    EXPECT_EQ(Decrypt(cry), c.code) << c.what;
    EXPECT_GE(hook.fired, 1) << c.what;
    EXPECT_EQ(ReadAll(cry), cryBytes) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "plain.bin").size(), 8u) << c.what;
    EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"})) << c.what;
  }
}

// When the wipe of a partial output fails too, the output stays under the
// temporary name that tells whose it is; it is never deleted unwiped.
TEST_F(CryFile, PartialOutputThatCannotBeWipedStaysNamed) {
  const std::string cry = MakeCry(keltest::Pattern(4 * kPiece + 77), emIDEA);
  ASSERT_TRUE(file::Delete(dir_ / "plain.bin"));
  ScriptedHook hook({{Op::write, "~kd", 2}, {Op::rename, ""}});
  EXPECT_EQ(Decrypt(cry), rcWriteFailed);
  EXPECT_TRUE(hook.Of(Op::remove).empty());
  EXPECT_EQ(dir_.List(), (Names{"plain.bin.cry", "plain.bin.~kd0.tmp"}));
}

// A failure once plain data may be in the output wipes it: the temporary
// file passes through the wipe's throw-away names.
TEST_F(CryFile, FailedDecryptionWipesThePartialOutput) {
  const std::string cry = MakeCry(keltest::Pattern(3 * kPiece), emIDEA);
  SetPassword("wrong");
  {
    ScriptedHook hook;  // records only
    EXPECT_EQ(Decrypt(cry), rcBadPassword);
    EXPECT_TRUE(hook.Of(Op::rename).empty());  // nothing decrypted: deleted
    EXPECT_EQ(hook.Of(Op::remove).size(), 1u);
  }
  SetPassword("correct horse");
  {
    ScriptedHook hook({{Op::write, "~kd", 2}});
    EXPECT_EQ(Decrypt(cry), rcWriteFailed);
    auto renames = hook.Of(Op::rename);
    ASSERT_EQ(renames.size(), 2u);
    EXPECT_NE(renames[0].path.find("~kd"), std::string::npos);
    EXPECT_EQ(renames[1].path, dir_ / "~~~~~~~~.~~~");
    auto writes = hook.Of(Op::write);
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.back().path, dir_ / "~");  // the overwrite
  }
  EXPECT_EQ(dir_.List(), (Names{"plain.bin", "plain.bin.cry"}));
}


// Files of several pieces are read and written by a worker thread while the
// calling thread ciphers. A hook that slows one kind of file call makes the
// worker lag behind the cipher or leaves the cipher waiting for it.
class SlowHook : public ScriptedHook {
 public:
  SlowHook(std::vector<HookRule> rules, std::optional<Op> slow) : ScriptedHook(std::move(rules)), slow_(slow) {}
  bool Fail(Op op, const std::string& path, std::int64_t* count) override {
    // The pieces of one call, not the wipe's passes nor the test's own files.
    if (slow_ && op == *slow_ && slowed_ < 16) {
      ++slowed_;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ScriptedHook::Fail(op, path, count);
  }

 private:
  std::optional<Op> slow_;
  int slowed_ = 0;
};

struct Slowness {
  const char* what;
  std::optional<Op> op;
};
const Slowness kSlowness[] = {{"", std::nullopt}, {", slow reads", Op::read}, {", slow writes", Op::write}};

// Six pieces, the last of three chunks and a part of one.
const std::int64_t kSixPieces = 5 * kPiece + 3 * ChunkSize + 77;

// The sizes of the data writes tried on the temporary output; a ".cry"'s
// header goes first and its checksum last, 4 bytes.
std::vector<std::int64_t> PieceWrites(const ScriptedHook& hook, bool cry) {
  std::vector<std::int64_t> sizes;
  for (const auto& c : hook.Of(Op::write))
    if (c.path.find("~kd") != std::string::npos) sizes.push_back(c.count);
  if (cry && !sizes.empty()) sizes.erase(sizes.begin());
  if (cry && !sizes.empty() && sizes.back() == 4) sizes.pop_back();
  return sizes;
}

// Names of files read or written after they were closed: a worker that
// outlived its call.
std::string CallsAfterClose(const ScriptedHook& hook) {
  std::string late;
  std::vector<std::string> closed;
  for (const auto& c : hook.calls) {
    const bool wasClosed = std::find(closed.begin(), closed.end(), c.path) != closed.end();
    if (c.op == Op::close) closed.push_back(c.path);
    if (wasClosed && (c.op == Op::read || c.op == Op::write)) late += " " + c.path;
  }
  return late;
}

TEST_F(CryFile, SeveralPiecesComeOutTheSameHoweverTheDiskKeepsPace) {
  const Bytes plain = keltest::Pattern(static_cast<std::size_t>(kSixPieces), 21);
  const std::string p = dir_ / "plain.bin";
  for (std::int32_t method : kWritten) {
    Bytes reference;
    for (const Slowness& slow : kSlowness) {
      SCOPED_TRACE("method " + std::to_string(method) + slow.what);
      ASSERT_TRUE(WriteAll(p, plain));
      Turns::count = 0;
      {
        SlowHook hook({}, slow.op);
        ASSERT_EQ(Encrypt(p, method), rcOk);
        EXPECT_EQ(PieceWrites(hook, true),
                  (std::vector<std::int64_t>{kPiece, kPiece, kPiece, kPiece, kPiece, 3 * ChunkSize + 80}));
      }
      EXPECT_EQ(Turns::count, 84);
      const Bytes cry = ReadAll(p + ".cry");
      if (reference.empty()) reference = cry;
      EXPECT_TRUE(cry == reference) << "the .cry differs from the one written at full speed";
      ASSERT_TRUE(file::Delete(p));
      Turns::count = 0;
      {
        SlowHook hook({}, slow.op);
        ASSERT_EQ(Decrypt(p + ".cry"), rcOk);
        EXPECT_EQ(PieceWrites(hook, false),
                  (std::vector<std::int64_t>{kPiece, kPiece, kPiece, kPiece, kPiece, 3 * ChunkSize + 77}));
      }
      EXPECT_EQ(Turns::count, 84);
      EXPECT_EQ(state_.BlocksDone, state_.BlocksTotal);
      EXPECT_TRUE(ReadAll(p) == plain) << "decrypted data differs";
      ASSERT_TRUE(file::Delete(p + ".cry"));
    }
  }
}

// A failure in a later piece ends the call with its code: the writes before
// it went out, none after it, the progress stops at the failed piece, no
// file is touched once closed, and the output is gone.
TEST_F(CryFile, LaterPieceFailuresEndTheCallCleanly) {
  const Bytes plain = keltest::Pattern(static_cast<std::size_t>(kSixPieces), 22);
  const std::string p = dir_ / "plain.bin";
  ASSERT_TRUE(WriteAll(p, plain));
  const std::string cry = MakeCry(plain, emDES);
  const Bytes cryBytes = ReadAll(cry);
  ASSERT_TRUE(WriteAll(p, "precious"));
  // Pieces counted from 0. A decryption reads the header in two calls; an
  // encryption writes the header first.
  struct Case {
    const char* what;
    int failedRead;   // piece whose read fails, or -1
    int failedWrite;  // piece whose write fails, or -1
    std::int32_t code;
    int attempted;  // data writes tried
    int counted;    // pieces whose blocks count as done
  } cases[] = {
      {"read of piece 3 fails", 3, -1, rcReadFailed, 3, 3},
      {"write of piece 3 fails", -1, 3, rcWriteFailed, 4, 4},
      {"write of piece 2 fails, then the read of piece 3", 3, 2, rcWriteFailed, 3, 3},
      {"read of the last piece fails", 5, -1, rcReadFailed, 5, 5},
      {"write of the last piece fails", -1, 5, rcWriteFailed, 6, 6},
  };
  const std::int32_t blocks = static_cast<std::int32_t>(keltest::PaddedSize(kSixPieces) / 8);
  for (bool decrypt : {false, true}) {
    for (const auto& c : cases) {
      for (const Slowness& slow : kSlowness) {
        SCOPED_TRACE(std::string(decrypt ? "decrypt: " : "encrypt: ") + c.what + slow.what);
        std::vector<HookRule> rules;
        if (c.failedRead >= 0) rules.push_back({Op::read, "", c.failedRead + (decrypt ? 3 : 1)});
        if (c.failedWrite >= 0) rules.push_back({Op::write, "~kd", c.failedWrite + (decrypt ? 1 : 2)});
        if (!decrypt) {
          ASSERT_TRUE(WriteAll(p, plain));
          ASSERT_TRUE(file::Delete(cry));
        }
        SlowHook hook(rules, slow.op);
        EXPECT_EQ(decrypt ? Decrypt(cry) : Encrypt(p, emDES), c.code);
        EXPECT_EQ(hook.failures, static_cast<int>(rules.size()));
        EXPECT_EQ(static_cast<int>(PieceWrites(hook, !decrypt).size()), c.attempted);
        EXPECT_EQ(state_.BlocksDone, c.counted == 6 ? blocks : c.counted * 16 * 1280);
        EXPECT_EQ(CallsAfterClose(hook), "");
        EXPECT_EQ(dir_.List(), decrypt ? (Names{"plain.bin", "plain.bin.cry"}) : Names{"plain.bin"});
        if (decrypt) {
          EXPECT_EQ(ReadAll(p).size(), 8u);
          EXPECT_EQ(ReadAll(cry), cryBytes);
        } else {
          EXPECT_TRUE(ReadAll(p) == plain);
          ASSERT_TRUE(WriteAll(cry, cryBytes));
          ASSERT_TRUE(WriteAll(p, "precious"));
        }
      }
    }
  }
}


// A stop in a later piece: the pieces done before it went out, whatever the
// worker was still doing, and nothing after them.
TEST_F(CryFile, StopInALaterPieceWritesOnlyThePiecesBeforeIt) {
  const Bytes plain = keltest::Pattern(static_cast<std::size_t>(kSixPieces), 23);
  const std::string p = dir_ / "plain.bin";
  ASSERT_TRUE(WriteAll(p, plain));
  const std::string cry = MakeCry(plain, emTripleDES);
  const Bytes cryBytes = ReadAll(cry);
  ASSERT_TRUE(WriteAll(p, "precious"));
  struct Case {
    int afterTurn;  // 16 chunks, and turns, a piece
    std::size_t written;
  } cases[] = {{16, 1}, {40, 2}, {48, 3}, {83, 5}};
  for (bool decrypt : {false, true}) {
    for (const auto& c : cases) {
      for (const Slowness& slow : kSlowness) {
        SCOPED_TRACE(std::string(decrypt ? "decrypt" : "encrypt") + ", stop in turn " + std::to_string(c.afterTurn) +
                     slow.what);
        if (!decrypt) {
          ASSERT_TRUE(WriteAll(p, plain));
          ASSERT_TRUE(file::Delete(cry));
        }
        Turns::count = 0;
        Turns::action = [&](int n) {
          if (n == c.afterTurn) state_.Abort = true;
        };
        SlowHook hook({}, slow.op);
        EXPECT_EQ(decrypt ? Decrypt(cry) : Encrypt(p, emTripleDES), rcAborted);
        Turns::action = nullptr;
        state_.Abort = false;
        EXPECT_EQ(Turns::count, c.afterTurn);
        EXPECT_EQ(state_.BlocksDone, c.afterTurn * 1280 + 1);
        EXPECT_EQ(PieceWrites(hook, !decrypt), std::vector<std::int64_t>(c.written, kPiece));
        EXPECT_EQ(CallsAfterClose(hook), "");
        EXPECT_EQ(dir_.List(), decrypt ? (Names{"plain.bin", "plain.bin.cry"}) : Names{"plain.bin"});
        if (decrypt) {
          EXPECT_EQ(ReadAll(p).size(), 8u);
        } else {
          EXPECT_TRUE(ReadAll(p) == plain);
          ASSERT_TRUE(WriteAll(cry, cryBytes));
          ASSERT_TRUE(WriteAll(p, "precious"));
        }
      }
    }
  }
}

}  // namespace
