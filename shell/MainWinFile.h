// The shell's routines around one file: removing a source, the message for
// a cipher result and the progress timer around a cipher operation.
#pragma once
#include <cstdint>
#include <string>

namespace kel::keldara {

// Wiped (wipe on) or deleted; true when the file is gone. The status line
// tells which, then "Idle.".
bool RemoveFile(const std::string& path, bool wipe);

// The box for a failed result code; name stands for %s. "All" in the
// wrong-password box sets the stop request.
void ReportCryptError(std::int32_t code, const std::string& name);

// The message text for a code, empty for codes that show nothing.
std::string CryptErrorText(std::int32_t code, const std::string& name);

void StartProgressTimer();
void StopProgressTimer();

// "…%s…" with s in place of the first %s.
std::string FormatText(const std::string& pattern, const std::string& s);

}  // namespace kel::keldara
