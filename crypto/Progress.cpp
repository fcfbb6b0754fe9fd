/*
 * Keeps the single stop query and progress sink the program installs, shared by every caller, and
 * calls each only once it is set.
 */
#include "crypto/Progress.h"

namespace kel {
namespace {
StopQuery g_stop = nullptr;
ProgressSink g_sink = nullptr;
}  // namespace

void SetStopQuery(StopQuery query) { g_stop = query; }
void SetProgressSink(ProgressSink sink) { g_sink = sink; }

bool StopRequested() { return g_stop != nullptr && g_stop(); }

void ReportProgress(std::int32_t done, std::int32_t total) {
  if (g_sink) g_sink(done, total);
}

}  // namespace kel
