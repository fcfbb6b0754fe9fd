// Helpers of the locker tests: private folders, whole-file reads and
// writes, and a LockerUi that records what the user would have seen.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "locker/LockerUi.h"

namespace kel::ornaby::test {

using Bytes = std::vector<std::uint8_t>;

// A new empty folder under the temp folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::string& base);  // under base instead
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

void RemoveTree(const std::string& path);
bool WriteBytes(const std::string& path, const Bytes& data);
Bytes ReadBytes(const std::string& path);  // empty when missing
bool FileExists(const std::string& path);
Bytes Pattern(std::size_t n, unsigned seed = 1);  // n bytes, all 256 values
std::string CurrentDir();

// Records every box, beep and end of program in order, as one event line
// each ("box Error|This file cannot locker !|0", "beep", "end"), and answers
// boxes with the queued buttons (IDOK when none is queued).
class RecordingUi : public LockerUi {
 public:
  struct BoxCall {
    std::string text, caption;
    UINT type;
  };
  int Box(const std::string& text, const std::string& caption, UINT type) override;
  void Beep() override { events.push_back("beep"); }
  void EndProgram() override { events.push_back("end"); ended = true; }

  std::vector<BoxCall> boxes;
  std::vector<std::string> events;
  std::deque<int> answers;
  bool ended = false;
};

}  // namespace kel::ornaby::test
