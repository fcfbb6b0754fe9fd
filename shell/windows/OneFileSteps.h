// The shell's routines around one file: removing a source, the message for
// a cipher result and the progress timer around a cipher operation.
#pragma once
#include <cstdint>
#include <string>

#include "platform/file/File.h"

namespace kel::keldara {

// Wiped (wipe on) or deleted; true when the file is gone. A wipe that fails
// is followed by a plain delete of the file under the name the wipe left
// it, and a box says the file was not wiped. A file with other names (hard
// links) is not wiped: only its name is deleted, and a box says so.
// *left receives the name the file stays under when it is not gone
// (path itself, or a throw-away name of a wipe that failed halfway), empty
// when it is. The status line tells which, then "Idle.".
// With readAs (the stamp an encryption took of the file it read), a file
// changed since, or another file under its name, is left as it is, not
// deleted either: a box names it and says its ".cry" holds the version
// read, and *changed (when given) is set.
bool RemoveFile(const std::string& path, bool wipe, std::string* left = nullptr,
                const file::FileStamp* readAs = nullptr, bool* changed = nullptr);

// The box of a source that could not be removed: text names the file the
// user knows; when a failed wipe left the file under another name, the box
// says which.
void ReportUndeleted(const std::string& text, const std::string& path, const std::string& left);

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
