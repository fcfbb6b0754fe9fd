// A rebar (REBARCLASSNAME), the cool bar: bands that each hold one child
// control, in rows, which the user may move and size. A band is known by
// the id given when it was inserted; its place, row break and width can be
// read and set (to keep them between runs).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "platform/win/Control.h"

namespace kel::win {

class ReBar : public Control {
 public:
  static constexpr DWORD kDefaultStyle =
      RBS_VARHEIGHT | RBS_BANDBORDERS | RBS_AUTOSIZE | CCS_NODIVIDER | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

  bool Create(Form& parent, int x, int y, int w, int h, DWORD style = kDefaultStyle);
  // The bar changed its height (its bands moved to other rows).
  void on_height_change(std::function<void()> fn);

  // Appends (index -1) or inserts a band holding child, width wide and at
  // least minHeight high; breakLine starts a new row with it.
  bool InsertBand(int index, UINT id, const Window& child, int width, int minHeight, bool breakLine);
  int GetBandCount() const { return static_cast<int>(Send(RB_GETBANDCOUNT)); }
  int IdToIndex(UINT id) const { return static_cast<int>(Send(RB_IDTOINDEX, id)); }
  bool MoveBand(int from, int to) { return Send(RB_MOVEBAND, static_cast<WPARAM>(from), to) != 0; }

  struct Band {
    UINT id = 0;
    int width = 0;
    bool breakLine = false;
  };
  bool GetBand(int index, Band* band) const;
  // Sets the width and row break of the band at index.
  bool SetBand(int index, int width, bool breakLine);
  // A background bitmap shown behind every band (the bar keeps it).
  void SetBackground(HBITMAP bitmap);
  int GetBarHeight() const { return static_cast<int>(Send(RB_GETBARHEIGHT)); }
  int GetRowCount() const { return static_cast<int>(Send(RB_GETROWCOUNT)); }
};

}  // namespace kel::win
