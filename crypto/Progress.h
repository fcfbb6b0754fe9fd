// What the cipher core asks of the program while it works on a ".cry" file:
// whether to stop, polled after every chunk, and where to put how far it has
// come. The program installs both at start-up, as it does the message-loop
// turn; without them the core never stops and reports to no one.
#pragma once
#include <cstdint>

namespace kel {

using StopQuery = bool (*)();
// Blocks of 8 bytes done of the file in progress, and its total.
using ProgressSink = void (*)(std::int32_t done, std::int32_t total);

void SetStopQuery(StopQuery query);       // nullptr: never stop
void SetProgressSink(ProgressSink sink);  // nullptr: report to no one

bool StopRequested();
void ReportProgress(std::int32_t done, std::int32_t total);

}  // namespace kel
