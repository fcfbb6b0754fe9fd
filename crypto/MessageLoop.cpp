/*
 * Keeps the installed turn in one global and calls it when one is set.
 */
#include "crypto/MessageLoop.h"

namespace kel {
namespace {
MessageLoopTurn g_turn = nullptr;
}

void SetMessageLoopTurn(MessageLoopTurn turn) { g_turn = turn; }

void ProcessMessages() {
  if (g_turn) g_turn();
}

}  // namespace kel
