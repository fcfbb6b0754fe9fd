// The file side of the ".cry" routines' walk over their data: the reads and
// writes of whole pieces, run by one worker thread while the calling thread
// ciphers, so the disk and the cipher work at once. Only the buffers and the
// file calls reach the worker; the key and its schedules never do.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace kel {

// The piece buffers a walk cycles through: piece k lives in at[k % count].
struct PieceBuffers {
  static constexpr int kMax = 2;
  std::uint8_t* at[kMax] = {};
  int count = 0;
  std::uint8_t* operator[](std::int64_t piece) const { return at[piece % count]; }
};

// Reads and writes run in the order they are pushed. After a failed read no
// read runs any more, after a failed write nothing at all: what runs is what
// the walk one step after the other would have run up to its first failure,
// the reads only moved ahead of the writes before them. read(buffer, begin,
// end) and write(buffer, begin, end) return false on failure.
template <class Read, class Write>
class PieceIO {
 public:
  // threaded false, or no thread to be had: each push runs at once.
  PieceIO(const PieceBuffers& buffers, Read& read, Write& write, bool threaded)
      : buffers_(buffers), read_(read), write_(write) {
    if (!threaded) return;
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  // Whatever has not started yet is dropped; no file call outlives this.
  ~PieceIO() {
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    pushed_.notify_one();
    worker_.join();
  }
  PieceIO(const PieceIO&) = delete;
  PieceIO& operator=(const PieceIO&) = delete;

  void PushRead(std::int64_t piece, std::int64_t begin, std::int64_t end) { Push({false, piece, begin, end}); }
  void PushWrite(std::int64_t piece, std::int64_t begin, std::int64_t end) { Push({true, piece, begin, end}); }

  // true once the piece is read, false when its read failed or never ran.
  bool WaitRead(std::int64_t piece) {
    std::unique_lock<std::mutex> lock(m_);
    finished_.wait(lock, [&] { return readsDone_ > piece; });
    return readsGood_ > piece;
  }
  bool WaitWrite(std::int64_t piece) {
    std::unique_lock<std::mutex> lock(m_);
    finished_.wait(lock, [&] { return writesDone_ > piece; });
    return writesGood_ > piece;
  }
  // Without waiting: a write has failed.
  bool WriteFailed() {
    std::lock_guard<std::mutex> lock(m_);
    return writesGood_ < writesDone_;
  }
  // No more reads; waits for the writes pushed. true when every write went out.
  bool Drain() {
    std::unique_lock<std::mutex> lock(m_);
    noMoreReads_ = true;
    finished_.wait(lock, [&] { return head_ == tail_; });
    return writesGood_ == writesDone_;
  }

 private:
  struct Job {
    bool write;
    std::int64_t piece, begin, end;
  };
  // Pushed and not done: the reads of every buffer, the write of the piece
  // just ciphered and that of the one before it.
  static constexpr int kRing = PieceBuffers::kMax + 2;

  void Push(const Job& job) {
    std::unique_lock<std::mutex> lock(m_);
    finished_.wait(lock, [&] { return tail_ - head_ < kRing; });
    ring_[tail_ % kRing] = job;
    ++tail_;
    if (worker_.joinable()) {
      lock.unlock();
      pushed_.notify_one();
    } else {
      RunNext(lock);
    }
  }

  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      pushed_.wait(lock, [&] { return quit_ || head_ < tail_; });
      if (head_ == tail_) return;
      RunNext(lock);
      finished_.notify_all();
    }
  }

  // Runs the oldest job, the lock released meanwhile.
  void RunNext(std::unique_lock<std::mutex>& lock) {
    const Job job = ring_[head_ % kRing];
    const bool writesOk = writesGood_ == writesDone_;
    const bool run = !quit_ && writesOk && (job.write || (!noMoreReads_ && readsGood_ == readsDone_));
    bool ok = false;
    if (run) {
      lock.unlock();
      // An exception cannot cross to the caller's thread: it fails the call.
      try {
        std::uint8_t* buffer = buffers_[job.piece];
        ok = job.write ? write_(buffer, job.begin, job.end) : read_(buffer, job.begin, job.end);
      } catch (...) {
        ok = false;
      }
      lock.lock();
    }
    ++head_;
    if (job.write) {
      ++writesDone_;
      if (ok) ++writesGood_;
    } else {
      ++readsDone_;
      if (ok) ++readsGood_;
    }
  }

  const PieceBuffers buffers_;
  Read& read_;
  Write& write_;
  std::mutex m_;
  std::condition_variable pushed_, finished_;
  Job ring_[kRing] = {};
  std::int64_t head_ = 0, tail_ = 0;
  // Done counts every job that ran or was dropped; good only those that
  // succeeded, which always come first.
  std::int64_t readsDone_ = 0, readsGood_ = 0, writesDone_ = 0, writesGood_ = 0;
  bool noMoreReads_ = false;
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace kel
