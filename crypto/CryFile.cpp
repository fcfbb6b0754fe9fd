// The ".cry" file: TQJ_Pwd::EncryptFile and TQJ_Pwd::DecryptFile.
#include <limits>
#include <new>
#include <string>

#include "crypto/CRC32.h"
#include "crypto/Des.h"
#include "crypto/FilePassword.h"
#include "crypto/Idea.h"
#include "crypto/MessageLoop.h"
#include "crypto/PieceIO.h"
#include "crypto/Progress.h"
#include "crypto/SecureMemory.h"
#include "crypto/TempFile.h"
#include "crypto/Tools.h"
#include "crypto/WipeFile.h"
#include "platform/file/File.h"

namespace kel {
namespace {

constexpr std::int32_t kLongHeader = 35;
constexpr std::int32_t kShortHeader = 14;  // the two legacy DES formats
constexpr std::int32_t kBlock = 8;

// The largest plain file whose ".cry" file, and every size and count derived
// from it, still fits the format's signed 32-bit fields.
constexpr std::int64_t kMaxPlainSize =
    (static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) - kLongHeader) / kBlock * kBlock - 1;

const char* Signature(std::int32_t method) {
  switch (method) {
    case emDESLegacyECB: return "QJ97";
    case emIDEA: return "QJ98";
    case emDESLegacyCBC: return "QJ9A";
    case emDES: return "QJ9B";
    case emTripleDES: return "QJ9C";
    default: return nullptr;
  }
}

// Only the fourth signature byte tells the method; -1 when it names none.
std::int32_t MethodOf(std::uint8_t fourth) {
  switch (fourth) {
    case '7': return emDESLegacyECB;
    case '8': return emIDEA;
    case 'A': return emDESLegacyCBC;
    case 'B': return emDES;
    case 'C': return emTripleDES;
    default: return -1;
  }
}

void PutLE(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLE(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The chunk rule: ceil(n / ChunkSize) chunks, the last holding the rest.
std::int64_t ChunkCount(std::int64_t n) { return (n + ChunkSize - 1) / ChunkSize; }

// Chunks read and written at a time. The message-loop turns, the progress
// count and the stop test still go chunk by chunk; fewer, larger calls of
// the file layer keep it out of the way of the fast engines, and a piece of
// whole chunks holds whole batches of every engine.
constexpr std::int64_t kPieceChunks = 16;

// The key, its schedules, the chaining value and the piece buffers of one
// call. Everything is zeroed when the call ends, whichever way it ends.
class Work {
 public:
  Work(std::int32_t method, bool decrypt) : method_(method), decrypt_(decrypt), engine_(ActiveEngine()) {}
  ~Work() { Release(); }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  // Buffers of one piece each, or of all of data bytes when they are
  // fewer: one for a file of one piece, which runs without the worker.
  bool AllocateBuffers(std::int64_t data) {
    const std::int64_t piece = kPieceChunks * ChunkSize;
    size_ = data < piece ? data : piece;
    buffers_.count = data > piece ? PieceBuffers::kMax : 1;
    for (int i = 0; i < buffers_.count; ++i) {
      buffers_.at[i] = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size_)]();
      if (buffers_.at[i] == nullptr) return false;
    }
    return true;
  }
  const PieceBuffers& buffers() const { return buffers_; }
  std::uint8_t* key() { return key_; }

  // The schedule of the method for this direction; the chain starts at zero.
  void Prepare() {
    switch (method_) {
      case emIDEA:
        if (decrypt_) {
          IdeaKeySchedule enc;
          IdeaExpandKey(key_, enc);
          IdeaInvertKey(enc, idea_);
          ZeroBytes(&enc, sizeof enc);
        } else {
          IdeaExpandKey(key_, idea_);
        }
        break;
      case emDES:
        DESKeyFast(des_, key_, decrypt_ ? 1 : 0);
        break;
      case emTripleDES:
        TripleDESKey(tdes_, key_, decrypt_ ? 1 : 0);
        break;
      default:
        break;  // the legacy methods key every block themselves
    }
    ClearBlock(chain_);
  }

  // Encrypts or decrypts whole blocks in place, the chain carried from one
  // call to the next, and carries crc over the first crcBytes plain bytes
  // (taken before encryption, after decryption) inside the block loop,
  // where the checksum and the cipher run at once.
  void CipherWithCRC(std::uint8_t* data, std::int64_t blocks, std::int64_t crcBytes, std::uint32_t& crc) {
    const auto n = static_cast<std::size_t>(blocks);
    const auto sum = static_cast<std::size_t>(crcBytes);
    switch (method_) {
      case emIDEA:
        decrypt_ ? IdeaCbcDecryptCRC(idea_, data, n, chain_, crc, sum, engine_)
                 : IdeaCbcEncryptCRC(idea_, data, n, chain_, crc, sum, engine_);
        break;
      case emDES:
        decrypt_ ? DESCbcDecryptCRC(des_, data, n, chain_, crc, sum, engine_)
                 : DESCbcEncryptCRC(des_, data, n, chain_, crc, sum, engine_);
        break;
      case emTripleDES:
        decrypt_ ? TripleDESCbcDecryptCRC(tdes_, data, n, chain_, crc, sum, engine_)
                 : TripleDESCbcEncryptCRC(tdes_, data, n, chain_, crc, sum, engine_);
        break;
      default:
        // The legacy formats are only ever decrypted.
        for (std::size_t i = 0; i < n; ++i) LegacyBlock(data + kBlock * i);
        if (crcBytes > 0) crc = UpdateCRC(crc, data, static_cast<std::int32_t>(crcBytes));
        break;
    }
  }

  void Release() {
    for (std::uint8_t*& buffer : buffers_.at) {
      if (buffer == nullptr) continue;
      ZeroBytes(buffer, static_cast<std::int32_t>(size_));
      delete[] buffer;
      buffer = nullptr;
    }
    ZeroBytes(key_, sizeof key_);
    ZeroBytes(chain_, sizeof chain_);
    ZeroBytes(saved_, sizeof saved_);
    ZeroBytes(&idea_, sizeof idea_);
    ZeroBytes(&des_, sizeof des_);
    ZeroBytes(&tdes_, sizeof tdes_);
  }

 private:
  // The two read-only DES formats, one block at a time through the
  // bit-array engine, which derives the round keys for every block; only
  // the CBC one chains.
  void LegacyBlock(std::uint8_t* b) {
    const bool chained = method_ != emDESLegacyECB;
    std::uint8_t in[kBlock];
    CopyBlock(saved_, b);
    CopyBlock(in, b);
    DESBlock(in, b, key_, 0);
    ZeroBytes(in, kBlock);
    if (chained) {
      XorBlock(b, chain_);
      CopyBlock(chain_, saved_);
    }
  }

  std::int32_t method_;
  bool decrypt_;
  Engine engine_;
  PieceBuffers buffers_;
  std::int64_t size_ = 0;
  std::uint8_t key_[MaxKeyLength] = {};
  std::uint8_t chain_[kBlock] = {};
  std::uint8_t saved_[kBlock] = {};
  IdeaKeySchedule idea_ = {};
  DESKeySchedule des_ = {};
  TripleDESSchedule tdes_ = {};
};

// Starts the disk on what was written every few MiB, so the flush that
// ends a file has little left to wait for.
class WriteOut {
 public:
  explicit WriteOut(file::File& out) : out_(out) {}
  // Everything up to `end` is written.
  void Written(std::int64_t end) {
    if (end - from_ < kEvery) return;
    out_.StartWriteOut(from_, end - from_);
    from_ = end;
  }

 private:
  static constexpr std::int64_t kEvery = std::int64_t{2} << 20;
  file::File& out_;
  std::int64_t from_ = 0;
};

// The blocks done of the file in progress, each change handed to the
// program; the count starts at zero once the data is reached.
class BlockCount {
 public:
  explicit BlockCount(std::int64_t total) : total_(static_cast<std::int32_t>(total)) { ReportProgress(0, total_); }
  void Add(std::int64_t blocks) {
    done_ += static_cast<std::int32_t>(blocks);
    ReportProgress(done_, total_);
  }

 private:
  std::int32_t done_ = 0;
  std::int32_t total_;
};

// The padded length of a plain size: 1 to 8 bytes of padding.
std::int64_t PaddedSize(std::int64_t plainSize) { return plainSize + kBlock - plainSize % kBlock; }

// The walk over n bytes of data in pieces of kPieceChunks chunks, the
// progress counting from zero. read(buffer, begin, end) fills a buffer with
// the bytes of one piece and cipher(buffer, begin, end) ciphers them; its
// chunks then count one by one, with a message-loop turn each, and
// write(buffer, begin, end) puts the piece out after its last chunk. A stop
// raised before a piece's call or in the last turn is seen at the first
// block after it, which counts as done; nothing more reaches the output.
// rcOk, or what failed first.
//
// With more than one piece a worker thread reads and writes while this one
// ciphers: piece k is ciphered while k-1 is written and k+1 read. The
// turns, the count and the stop test stay here; a write's failure is seen
// once the next piece is ciphered, before any of its chunks counts (the
// turn after the failed piece's last chunk has run by then).
template <class Read, class Cipher, class Write>
std::int32_t ForEachPiece(std::int64_t n, const PieceBuffers& buffers, Read read, Cipher cipher, Write write) {
  const std::int64_t chunks = ChunkCount(n);
  const std::int64_t pieces = (chunks + kPieceChunks - 1) / kPieceChunks;
  const auto begin = [&](std::int64_t piece) { return piece * kPieceChunks * ChunkSize; };
  const auto end = [&](std::int64_t piece) { return piece == pieces - 1 ? n : begin(piece + 1); };
  PieceIO<Read, Write> io(buffers, read, write, pieces > 1);
  for (std::int64_t k = 0; k < pieces && k < buffers.count; ++k) io.PushRead(k, begin(k), end(k));
  BlockCount progress(n / kBlock);
  for (std::int64_t k = 0; k < pieces; ++k) {
    const std::int64_t first = k * kPieceChunks;
    const std::int64_t last = first + kPieceChunks < chunks ? first + kPieceChunks : chunks;
    // A read is pushed ahead of the write before it: that write still
    // goes out, and fails first if it fails.
    if (!io.WaitRead(k)) return io.Drain() ? rcReadFailed : rcWriteFailed;
    if (StopRequested()) {
      if (!io.Drain()) return rcWriteFailed;
      progress.Add(1);
      return rcAborted;
    }
    cipher(buffers[k], begin(k), end(k));
    if (k > 0 && !io.WaitWrite(k - 1)) return rcWriteFailed;
    for (std::int64_t c = first; c < last; ++c) {
      if (c > first && StopRequested()) {
        progress.Add(1);
        return rcAborted;
      }
      const std::int64_t from = c * ChunkSize;
      const std::int64_t to = c == chunks - 1 ? n : from + ChunkSize;
      progress.Add((to - from) / kBlock);
      if (c == last - 1) {
        io.PushWrite(k, begin(k), end(k));
        // Into this piece's buffer, once its write is out.
        const std::int64_t next = k + buffers.count;
        if (next < pieces) io.PushRead(next, begin(next), end(next));
        if (io.WriteFailed()) return rcWriteFailed;
      }
      ProcessMessages();
    }
  }
  return io.WaitWrite(pieces - 1) ? rcOk : rcWriteFailed;
}

// An output that may hold plain data goes only through the wipe. Should the
// wipe fail, the file stays under the name it has: a plain delete would free
// the plain bytes unwiped.
void WipeOutput(const std::string& path) { WipeFile(path); }

enum class Placed { moved, refused, failed };

// Gives the finished output its name. Only the file looked at is replaced,
// and only while it is still that file, unchanged; a name that was free is
// taken without replacing (the move fails where anything stands now). For
// any other file standing there the caller's hook decides.
Placed PlaceOutput(const std::string& temp, const std::string& name, const OutputTarget& target) {
  const auto replace = [&] { return file::MoveReplace(temp, name) ? Placed::moved : Placed::failed; };
  if (!target.Free) {
    const bool had = target.Agreed.size >= 0;
    file::FileStamp now;
    const bool has = file::StampOf(name, &now);
    // Nothing the system tells, then or now: as it was.
    if (had == has && (!has || now == target.Agreed)) return replace();
    if (has) return target.ReplaceOther && target.ReplaceOther(name) ? replace() : Placed::refused;
  }
  file::Error err = file::Error::none;
  if (file::Rename(temp, name, &err)) return Placed::moved;
  if (err != file::Error::exists) return Placed::failed;
  return target.ReplaceOther && target.ReplaceOther(name) ? replace() : Placed::refused;
}

}  // namespace

OutputTarget OutputTargetAt(const std::string& name, const BesideLook* look) {
  OutputTarget t;
  t.Free = look != nullptr && look->Target == name ? look->TargetFree : file::NameIsFree(name);
  if (!t.Free) file::StampOf(name, &t.Agreed);
  return t;
}

std::int32_t TQJ_Pwd::EncryptFile(const char* path, std::int32_t method, const BesideLook* look,
                                  const OutputTarget* target, file::FileStamp* readAs) {
  // Last to go on every return: the cipher routines' dead frames are zeroed.
  const BurnStackOnExit burn;
  // Only these three are written: a legacy signature would promise the
  // short header, and other numbers name no method at all.
  if (method != emIDEA && method != emDES && method != emTripleDES) return rcCreateFailed;
  // A key spread from fewer characters is one nobody could have typed.
  if (PwdLen < MinPasswordLength || Pwd.size() < static_cast<std::size_t>(MinPasswordLength)) return rcBadPassword;
  if (path == nullptr) return rcOpenFailed;
  const std::int32_t keyLength = KeyLength(method);
  const std::string inPath = path;
  const std::string outPath = inPath + ".cry";

  // Never read through a link: what it leads to lies outside the folder
  // the user chose, and the caller wipes the source next. Nobody may write
  // it meanwhile, nor put another file in its place (Windows refuses to
  // replace a file that is open), until the ".cry" has its name: the
  // ".cry" must hold all of what is wiped. What happens after that the
  // stamp tells.
  file::File in = file::File::OpenReadDenyWriters(inPath, nullptr, file::Links::refuse);
  if (!in.IsOpen()) return rcOpenFailed;
  if (readAs) {
    *readAs = file::FileStamp();
    in.Stamp(readAs);
  }
  const OutputTarget standing = target ? OutputTarget() : OutputTargetAt(outPath, look);
  const OutputTarget& agreed = target ? *target : standing;
  const std::int64_t plainSize = in.Size();
  if (plainSize < 0) return rcReadFailed;
  // A file the format cannot describe is refused before anything is written.
  if (plainSize > kMaxPlainSize) return rcTooLarge;

  // The new ".cry" is written beside the old one and takes its name only
  // once it is complete and on the disk: a failure or a crash leaves the
  // older ".cry" as it was, and a link standing at that name is replaced,
  // never written through.
  std::string tempPath;
  // In the program's record while it is there: a crash leaves no cipher
  // text under a name nobody looks at.
  TQJ_ScratchNames names;
  file::File out = CreateFileBeside(outPath, &tempPath, &names, ScratchKind::cipherPart, look);
  if (!out.IsOpen()) return rcCreateFailed;

  Work work(method, false);
  auto fail = [&](std::int32_t code) {
    work.Release();
    in.Close();
    out.Close();
    file::Delete(tempPath);
    return code;
  };

  const std::int64_t padded = PaddedSize(plainSize);
  if (!work.AllocateBuffers(padded)) return fail(rcNoMemory);
  MakeKey(*this, method, work.key());
  const std::uint16_t keyCheck = KeyCheck(work.key(), keyLength);

  std::uint8_t header[kLongHeader] = {};
  CopyBytes(header, Signature(method), 4);
  PutLE(header + 4, static_cast<std::uint32_t>(plainSize), 4);
  PutLE(header + 12, keyCheck, 2);
  if (!out.Write(header, kLongHeader)) return fail(rcWriteFailed);

  work.Prepare();
  WriteOut writeOut(out);
  std::uint32_t crc = 0;
  const std::uint8_t padding = static_cast<std::uint8_t>(padded - plainSize);
  const auto plainEnd = [plainSize](std::int64_t end) { return end < plainSize ? end : plainSize; };
  // The reads and writes may run on the worker thread: they see the files
  // and the buffer, nothing of the key.
  const std::int32_t rc = ForEachPiece(
      padded, work.buffers(),
      [&in, plainEnd, padding](std::uint8_t* buffer, std::int64_t begin, std::int64_t end) {
        const std::int64_t plain = plainEnd(end) - begin;
        if (in.Read(buffer, plain) != plain) return false;
        // Padding of non-zero bytes, each the padding's length: the checksum
        // then sees a size field raised into the padding even in data that is
        // all zeros, where the checksum never moves.
        FillBytes(buffer + plain, padding, static_cast<std::int32_t>(end - begin - plain));
        return true;
      },
      // The checksum covers the plain bytes only, taken before they are
      // encrypted; one call for the whole piece keeps the cost of a call's
      // set-up off every block.
      [&](std::uint8_t* buffer, std::int64_t begin, std::int64_t end) {
        work.CipherWithCRC(buffer, (end - begin) / kBlock, plainEnd(end) - begin, crc);
      },
      [&out, &writeOut](std::uint8_t* buffer, std::int64_t begin, std::int64_t end) {
        if (!out.Write(buffer, end - begin)) return false;
        writeOut.Written(kLongHeader + end);
        return true;
      });
  if (rc != rcOk) return fail(rc);
  // The size was taken once, before the first read: a file that grew since
  // (where no lock keeps writers out) would not be whole in the ".cry".
  std::uint8_t beyond = 0;
  const std::int64_t more = in.Read(&beyond, 1);
  ZeroBytes(&beyond, 1);
  if (more != 0) return fail(rcReadFailed);

  work.Release();
  std::uint8_t crcBytes[4];
  PutLE(crcBytes, crc, 4);
  if (!out.Seek(8) || !out.Write(crcBytes, 4) || !out.Flush() || !out.Close()) return fail(rcWriteFailed);
  // Success means the ".cry" is on the disk: the caller wipes the plain file next.
  const Placed placed = PlaceOutput(tempPath, outPath, agreed);
  if (placed != Placed::moved) return fail(placed == Placed::refused ? OutputNotPlaced : rcCreateFailed);
  in.Close();
  // Moved to its own name: gone, no need to look.
  names.Forget();
  return rcOk;
}

std::int32_t TQJ_Pwd::DecryptFile(const char* path, bool* keyMatched, const BesideLook* look,
                                  const OutputTarget* target) {
  const BurnStackOnExit burn;
  if (keyMatched) *keyMatched = false;
  if (path == nullptr) return rcOpenFailed;
  const std::string inPath = path;
  // The last four characters go, whatever they are.
  const std::string outPath = inPath.size() > 4 ? inPath.substr(0, inPath.size() - 4) : std::string();

  file::File in = file::File::OpenRead(inPath);
  if (!in.IsOpen()) return rcOpenFailed;
  if (outPath.empty()) return rcCreateFailed;
  const OutputTarget standing = target ? OutputTarget() : OutputTargetAt(outPath, look);
  const OutputTarget& agreed = target ? *target : standing;
  std::string tempPath;
  // The decrypted data goes to a file of its own beside the target, which
  // takes the target's place only once the whole file has checked out. It
  // is in the program's record while it is there, so a crash leaves no
  // plain text that is never wiped.
  TQJ_ScratchNames names;
  file::File out = CreateFileBeside(outPath, &tempPath, &names, ScratchKind::plainPart, look);
  if (!out.IsOpen()) return rcCreateFailed;

  Work* work = nullptr;
  // Before the first chunk no plain byte can be in the output: delete it.
  // From then on it is wiped.
  auto finish = [&](std::int32_t code, bool wipe) {
    if (work) work->Release();
    in.Close();
    out.Close();
    if (wipe)
      WipeOutput(tempPath);
    else
      file::Delete(tempPath);
    return code;
  };

  std::uint8_t header[kLongHeader] = {};
  if (in.Read(header, kShortHeader) != kShortHeader) return finish(rcReadFailed, false);
  const bool shortHeader = header[3] == '7' || header[3] == 'A';
  const std::int32_t headerLength = shortHeader ? kShortHeader : kLongHeader;
  if (!shortHeader && in.Read(header + kShortHeader, kLongHeader - kShortHeader) != kLongHeader - kShortHeader)
    return finish(rcReadFailed, false);

  const std::int32_t method = MethodOf(header[3]);
  if (method < 0) return finish(rcNotCrypted, false);
  const std::int32_t keyLength = KeyLength(method);
  const std::int32_t plainSize = static_cast<std::int32_t>(GetLE(header + 4, 4));
  const std::uint32_t dataCrc = GetLE(header + 8, 4);
  const std::uint16_t keyCheck = static_cast<std::uint16_t>(GetLE(header + 12, 2));

  const std::int64_t inSize = in.Size();
  if (inSize < 0) return finish(rcReadFailed, false);

  // The key check first: a wrong password is told apart from a damaged file.
  Work w(method, true);
  work = &w;
  MakeKey(*this, method, w.key());
  if (KeyCheck(w.key(), keyLength) != keyCheck) return finish(rcBadPassword, false);
  if (keyMatched) *keyMatched = true;
  // Every ".cry" is exactly its header and the padded plain size long. The
  // checksum cannot see a cut or a changed size field in data that is all
  // zeros, so a length that does not fit is damage before anything is read.
  if (plainSize < 0 || inSize != headerLength + PaddedSize(plainSize)) return finish(rcBadPassword, false);
  const std::int64_t n = inSize - headerLength;
  if (!w.AllocateBuffers(n)) return finish(rcNoMemory, false);
  w.Prepare();
  WriteOut writeOut(out);
  std::uint32_t crc = 0;
  const auto plainEnd = [plainSize](std::int64_t end) { return end < plainSize ? end : std::int64_t{plainSize}; };
  const std::int32_t rc = ForEachPiece(
      n, w.buffers(),
      [&in](std::uint8_t* buffer, std::int64_t begin, std::int64_t end) {
        return in.Read(buffer, end - begin) == end - begin;
      },
      // One call for the whole piece: the batched engines see whole batches,
      // and the checksum of the plain bytes runs alongside them.
      [&](std::uint8_t* buffer, std::int64_t begin, std::int64_t end) {
        const std::int64_t plain = plainEnd(end) - begin;
        w.CipherWithCRC(buffer, (end - begin) / kBlock, plain > 0 ? plain : 0, crc);
      },
      [&out, &writeOut, plainEnd](std::uint8_t* buffer, std::int64_t begin, std::int64_t end) {
        if (!out.Write(buffer, plainEnd(end) - begin)) return false;
        writeOut.Written(plainEnd(end));
        return true;
      });
  if (rc != rcOk) return finish(rc, true);

  w.Release();
  in.Close();
  if (crc != dataCrc) return finish(rcBadPassword, true);
  // Success means the plain file is on the disk before the caller acts on it.
  if (!out.Flush() || !out.Close()) return finish(rcWriteFailed, true);
  const Placed placed = PlaceOutput(tempPath, outPath, agreed);
  if (placed != Placed::moved) return finish(placed == Placed::refused ? OutputNotPlaced : rcCreateFailed, true);
  // Moved to its own name: gone, no need to look.
  names.Forget();
  return rcOk;
}

}  // namespace kel
