// The cipher core gives the window's message loop a turn after every chunk,
// so timers and the Stop button keep working. The shell installs the turn;
// the core itself knows nothing of windows.
#pragma once

namespace kel {

using MessageLoopTurn = void (*)();
void SetMessageLoopTurn(MessageLoopTurn turn);  // nullptr: no turn
void ProcessMessages();                         // one turn, if installed

}  // namespace kel
