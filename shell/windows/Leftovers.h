// The program's record of its throw-away names, kept among the user's
// application data, and the start that finishes what a crash cut off.
#pragma once
#include <string>
#include <vector>

#include "crypto/ScratchRecord.h"

namespace kel::keldara {

// The folder of the record; empty (the default): "Keldara" in the user's
// application data. Tests point it at a folder of their own.
extern std::string ScratchFolder;

// The main window's creation takes this program's record; its destruction
// lets go of it.
void OpenScratchRecord();
void CloseScratchRecord();
// The folder of the record in use; empty while none is.
std::string ScratchRecordFolder();

// Once, at the first activation, before the lists are read: the work of
// programs that ended without finishing is finished, and the user is told
// in one box what was cleaned and where.
void FinishLeftoverWork();

// The text of that box; empty when nothing was left.
std::string LeftoverText(const std::vector<kel::ScratchLeftover>& done);

}  // namespace kel::keldara
