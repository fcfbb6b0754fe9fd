/*
 * Creates a rebar after the common controls are registered and manages its bands, each holding one
 * child window. Every band record comes from BandInfo, so all reads and writes use the same size.
 */
#include "platform/win/ReBar.h"

#include "platform/win/CommonControls.h"

namespace kel::win {
namespace {

// The structure of comctl32 5 (without the chevron and margin fields).
REBARBANDINFOA BandInfo(UINT mask) {
  REBARBANDINFOA b{};
  // Only fields inside this size may be named in a mask.
  b.cbSize = REBARBANDINFOA_V3_SIZE;
  b.fMask = mask;
  return b;
}

}  // namespace

bool ReBar::Create(Form& parent, int x, int y, int w, int h, DWORD style) {
  InitCommonControlsOnce();
  if (!CreateChild(parent, REBARCLASSNAMEA, "", style, 0, x, y, w, h)) return false;
  REBARINFO info{};
  info.cbSize = sizeof info;
  // An empty REBARINFO gives the bar no image list.
  Send(RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));
  return true;
}

void ReBar::on_height_change(std::function<void()> fn) {
  on_wm_notify(RBN_HEIGHTCHANGE, [fn = std::move(fn)](NMHDR&) -> LRESULT {
    fn();
    return 0;
  });
}

bool ReBar::InsertBand(int index, UINT id, const Window& child, int width, int minHeight, bool breakLine) {
  REBARBANDINFOA b = BandInfo(RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID);
  // The gripper is always drawn; RBBS_BREAK starts the band on a new row.
  b.fStyle = RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS | (breakLine ? RBBS_BREAK : 0);
  b.hwndChild = child.Handle();
  b.cxMinChild = 0;
  // The child may shrink to zero width but never below minHeight.
  b.cyMinChild = static_cast<UINT>(minHeight);
  b.cx = static_cast<UINT>(width);
  b.wID = id;
  return Send(RB_INSERTBANDA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)) != 0;
}

bool ReBar::GetBand(int index, Band* band) const {
  REBARBANDINFOA b = BandInfo(RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID);
  if (!Send(RB_GETBANDINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return false;
  band->id = b.wID;
  band->width = static_cast<int>(b.cx);
  band->breakLine = (b.fStyle & RBBS_BREAK) != 0;
  return true;
}

bool ReBar::SetBand(int index, int width, bool breakLine) {
  REBARBANDINFOA b = BandInfo(RBBIM_STYLE);
  // The current style is read first so that writing RBBIM_STYLE changes only the break bit.
  if (!Send(RB_GETBANDINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return false;
  b.fMask = RBBIM_STYLE | RBBIM_SIZE;
  b.fStyle = breakLine ? b.fStyle | RBBS_BREAK : b.fStyle & ~static_cast<UINT>(RBBS_BREAK);
  b.cx = static_cast<UINT>(width);
  return Send(RB_SETBANDINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)) != 0;
}

void ReBar::SetBackground(HBITMAP bitmap) {
  // Each band present now gets the bitmap, but bands inserted later do not.
  for (int i = 0; i < GetBandCount(); ++i) {
    REBARBANDINFOA b = BandInfo(RBBIM_BACKGROUND);
    b.hbmBack = bitmap;
    Send(RB_SETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
  }
}

}  // namespace kel::win
