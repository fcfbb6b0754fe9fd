// The file lists' item routines that other parts of the main window call.
#pragma once
#include <string>

#include "platform/win/ListView.h"
#include "shell/state/FileList.h"

namespace kel::keldara {

// Appends an item with this caption to one of the main window's lists, with
// its icon and details unless a folder run with a shared password asks for
// captions only.
void AddFileItem(kel::win::ListView& list, const std::string& caption);

// Deletes the first item whose caption equals text, letter case ignored;
// nothing when there is none.
void RemoveListItem(kel::win::ListView& list, const std::string& text);

// The raw values kept with the item at index; nullptr for an item without
// them.
const kel::state::TFileItem* FileItemOf(const kel::win::ListView& list, int index);

}  // namespace kel::keldara
