// Folder runs: "Encrypt All" and "Decrypt All" of the directory box.
#pragma once
#include <string>

#include "platform/win/ListView.h"

namespace kel::keldara {

// Selects every item of a list view.
void SelectAllItems(kel::win::ListView& list);

// The text without its first and its last character: "[name]" of the
// subfolder listing becomes the folder's name.
std::string StripBrackets(const std::string& entry);

}  // namespace kel::keldara
