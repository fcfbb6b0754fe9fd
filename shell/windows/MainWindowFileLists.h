// The file lists' item routines that other parts of the main window call.
#pragma once
#include <string>

#include "platform/win/ListView.h"
#include "shell/state/FileList.h"

namespace kel::keldara {

class TMainWin;

// Appends an item with this caption to one of the main window's lists, with
// its icon and details unless a folder run with a shared password asks for
// captions only.
void AddFileItem(kel::win::ListView& list, const std::string& caption);

// Deletes the first item whose caption equals text, letter case ignored;
// nothing when there is none.
void RemoveListItem(kel::win::ListView& list, const std::string& text);

// The raw values kept with the item at index, its details read; nullptr
// for an item without them.
const kel::state::TFileItem* FileItemOf(const kel::win::ListView& list, int index);

// While a run goes through its files: the lists keep their contents
// current but are painted only by PaintIfDue, at most every tenth of a
// second, and again when the last hold ends. Holds nest.
class ListPaintingHeld {
 public:
  explicit ListPaintingHeld(TMainWin& f);
  ~ListPaintingHeld();
  ListPaintingHeld(const ListPaintingHeld&) = delete;
  ListPaintingHeld& operator=(const ListPaintingHeld&) = delete;
  void PaintIfDue();

 private:
  TMainWin& f_;
};

// True while a hold is on.
bool ListPaintingIsHeld();

// While a box or a dialog is up, the lists paint as they always do.
class ListsPaintFreely {
 public:
  ListsPaintFreely();
  ~ListsPaintFreely();
  ListsPaintFreely(const ListsPaintFreely&) = delete;
  ListsPaintFreely& operator=(const ListsPaintFreely&) = delete;

 private:
  int holds_;
};

}  // namespace kel::keldara
