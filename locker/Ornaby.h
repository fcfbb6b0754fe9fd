// Ornaby's program-wide state, shared by its three windows and the lock.
#pragma once
#include <cstdint>
#include <string>

#include "StubImage.h"
#include "platform/file/File.h"

namespace kel::win {
class Application;
}

namespace kel::ornaby {

constexpr std::int32_t kStubImageCapacity = StubSize > 8000 ? StubSize : 8000;
constexpr std::int32_t kCopyBufSize = 20480;

extern std::uint8_t StubImage[kStubImageCapacity];  // the first StubSize bytes used
extern std::uint8_t CopyBuf[kCopyBufSize];
extern std::string StartDir;                         // current directory at start-up
extern std::uint8_t WordColor;                       // text colour of the stub's screen
extern std::uint8_t BackColor;                       // its background colour
extern kel::file::File SourceFile;                   // the chosen file, during a lock
extern kel::file::File TempFile;                     // LockTempName, during a lock
extern std::int64_t BytesRead;
extern std::int64_t BytesWritten;

// Copies the stub's byte image into StubImage.
void FillStubImage();

// Creates Form1 (the main window), form2 and Form3, in this order; the
// last two stay hidden.
void CreateOrnabyForms(kel::win::Application& app);

// Creates the three windows and runs the message loop until the main
// window closes; returns the exit code, 0.
int OrnabyMain();

}  // namespace kel::ornaby
