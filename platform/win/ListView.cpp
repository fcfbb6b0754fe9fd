/*
 * Wraps the common-control list view with ANSI messages, filling an LVITEMA, LVCOLUMNA or
 * LVFINDINFOA record for each call. Event setters bind handlers to WM_NOTIFY codes. Create also
 * handles LVN_BEGINDRAG: it subclasses the list with DragProc and captures the mouse, and
 * dragging_ records that a drag is running. While it runs, DragProc asks TargetAt which list lies
 * under the mouse, sets the cursor from that answer and hands the drop to the target's dragDrop_.
 * EndDrag then removes the subclass and the capture.
 */
#include "platform/win/ListView.h"

#include <algorithm>

#include "platform/win/CommonControls.h"
#include "platform/win/ImageList.h"

namespace kel::win {
namespace {

// LVM_SORTITEMS passes each item's lParam plus the sort value; that value is the address of the
// caller's Compare, and it stays valid because the sort runs inside the synchronous Send.
int CALLBACK CompareThunk(LPARAM a, LPARAM b, LPARAM compare) {
  return (*reinterpret_cast<const ListView::Compare*>(compare))(a, b);
}

}  // namespace

bool ListView::Create(Form& parent, int x, int y, int w, int h, DWORD style) {
  // The list view class must be registered before CreateChild can create a window of it.
  InitCommonControlsOnce();
  if (!CreateChild(parent, WC_LISTVIEWA, "", style, WS_EX_CLIENTEDGE, x, y, w, h)) return false;
  // The mask sets only the full-row bit, so rows are picked by a click on any column in report
  // view.
  Send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  on_wm_notify(LVN_BEGINDRAG, [this](NMHDR& n) -> LRESULT {
    if (beginDrag_) beginDrag_(reinterpret_cast<NMLISTVIEW&>(n).iItem);
    // The list watches the mouse until the button is let go.
    if (!dragging_ && SetWindowSubclass(h_, &ListView::DragProc, 1, reinterpret_cast<DWORD_PTR>(this))) {
      dragging_ = true;
      SetCapture(h_);
    }
    return 0;
  });
  return true;
}

LRESULT CALLBACK ListView::DragProc(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self) {
  auto* lv = reinterpret_cast<ListView*>(self);
  switch (msg) {
    case WM_MOUSEMOVE:
      // Returns 0 without DefSubclassProc, so the list's own mouse-move handling is skipped during
      // the drag.
      SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(lv->TargetAt(l) ? IDC_ARROW : IDC_NO)));
      return 0;
    case WM_LBUTTONUP: {
      // The target is found before EndDrag drops the capture; after the handler, break passes the
      // button-up on to the list view's own handling.
      ListView* target = lv->TargetAt(l);
      lv->EndDrag();
      if (target && target->dragDrop_) target->dragDrop_(*lv);
      break;  // the list view ends its own press too
    }
    case WM_KEYDOWN:
      // Escape cancels the drag with no drop, and the key is kept from the list.
      if (w == VK_ESCAPE) {
        lv->EndDrag();
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // lParam is the window taking the capture; when that is another window the drag ends.
      // ReleaseCapture inside EndDrag sends this message again, and that second EndDrag returns at
      // once because dragging_ is already false.
      if (reinterpret_cast<HWND>(l) != h) lv->EndDrag();
      break;
    case WM_NCDESTROY:
      // The subclass is removed while the handle is still valid.
      lv->EndDrag();
      break;
  }
  return DefSubclassProc(h, msg, w, l);
}

// Safe to call more than once; every caller after the first returns here.
void ListView::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  RemoveWindowSubclass(h_, &ListView::DragProc, 1);
  if (GetCapture() == h_) ReleaseCapture();
}

ListView* ListView::TargetAt(LPARAM point) {
  // Each coordinate is a signed 16-bit value. Under capture the mouse can sit left of or above the
  // list, and the short cast turns 0xFFF6 into -10.
  POINT p{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
  ClientToScreen(h_, &p);
  // Drops go between lists of one window: the deepest visible child of this
  // list's own top-level window under the point, whatever another program
  // shows above it.
  HWND under = GetAncestor(h_, GA_ROOT);
  // ChildWindowFromPointEx looks at direct children only, so this descends one level per pass and
  // stops when the point is on under itself.
  for (;;) {
    POINT local = p;
    ScreenToClient(under, &local);
    HWND child = ChildWindowFromPointEx(under, local, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (child == nullptr) return nullptr;  // outside the window
    if (child == under) break;
    under = child;
  }
  // The list itself or a part of it (its header).
  for (HWND w = under; w; w = GetParent(w)) {
    // Walks up from the deepest window, so a point over the list's header reaches the list view
    // that is its parent.
    char name[32] = {0};
    GetClassNameA(w, name, sizeof name);
    if (lstrcmpiA(name, WC_LISTVIEWA) != 0) continue;
    // Every list view window with a wrapper was made by ListView::Create.
    auto* target = static_cast<ListView*>(Control::FromHandle(w));
    // The first list view found decides: it must have a wrapper and a dragOver_ that accepts this
    // source, and the source may be the list itself.
    return target && target->dragOver_ && target->dragOver_(*this) ? target : nullptr;
  }
  return nullptr;
}

void ListView::on_column_click(std::function<void(int)> fn) {
  // For a column click, iSubItem holds the clicked column's index.
  on_wm_notify(LVN_COLUMNCLICK, [fn = std::move(fn)](NMHDR& n) -> LRESULT {
    fn(reinterpret_cast<NMLISTVIEW&>(n).iSubItem);
    return 0;
  });
}

void ListView::on_dblclick(std::function<void()> fn) {
  on_wm_notify(NM_DBLCLK, [fn = std::move(fn)](NMHDR&) -> LRESULT {
    fn();
    return 0;
  });
}

// Stored rather than bound, because the LVN_BEGINDRAG handler set in Create calls it before
// starting the drag.
void ListView::on_begin_drag(std::function<void(int)> fn) { beginDrag_ = std::move(fn); }

void ListView::on_enter(std::function<void()> fn) {
  on_wm_notify(NM_SETFOCUS, [fn = std::move(fn)](NMHDR&) -> LRESULT {
    fn();
    return 0;
  });
}

void ListView::on_delete_item(std::function<void(LPARAM)> fn) {
  // Passes the lParam of the item being deleted, so the owner can release what it keeps there.
  on_wm_notify(LVN_DELETEITEM, [fn = std::move(fn)](NMHDR& n) -> LRESULT {
    fn(reinterpret_cast<NMLISTVIEW&>(n).lParam);
    return 0;
  });
}

void ListView::on_get_disp_info(std::function<void(NMLVDISPINFOA&)> fn) {
  on_wm_notify(LVN_GETDISPINFOA, [fn = std::move(fn)](NMHDR& n) -> LRESULT {
    fn(reinterpret_cast<NMLVDISPINFOA&>(n));
    return 0;
  });
}

void ListView::SetView(View v) {
  // Only the view bits under LVS_TYPEMASK are replaced, and every other style stays.
  SetStyle((GetStyle() & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | static_cast<LONG_PTR>(v));
  Invalidate();
}

int ListView::InsertColumn(int index, const std::string& caption, int width, int format) {
  LVCOLUMNA c{};
  // LVCF_SUBITEM with iSubItem = index ties the column to the sub-item of the same number.
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  c.fmt = format;
  c.cx = width;
  c.pszText = const_cast<char*>(caption.c_str());
  c.iSubItem = index;
  return static_cast<int>(Send(LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)));
}

bool ListView::GetColumn(int index, std::string* caption, int* format) const {
  // A caption longer than 255 characters comes back cut to 255.
  char buf[256] = {0};
  LVCOLUMNA c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = buf;
  c.cchTextMax = sizeof buf;
  if (!Send(LVM_GETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c))) return false;
  if (caption) *caption = buf;
  // Only the justification bits are kept.
  if (format) *format = c.fmt & LVCFMT_JUSTIFYMASK;
  return true;
}

int ListView::InsertItem(int index, const std::string& caption, int image, LPARAM param) {
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.iItem = index;
  it.pszText = const_cast<char*>(caption.c_str());
  it.iImage = image;
  it.lParam = param;
  return static_cast<int>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

bool ListView::SetItemText(int item, int subItem, const std::string& text) {
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = const_cast<char*>(text.c_str());
  return Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) != 0;
}

bool ListView::SetItemTextCallback(int item, int subItem) {
  LVITEMA it{};
  it.iSubItem = subItem;
  // The control then asks for this text through LVN_GETDISPINFOA, which on_get_disp_info answers.
  it.pszText = LPSTR_TEXTCALLBACKA;
  return Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) != 0;
}

std::string ListView::GetItemText(int item, int subItem) const {
  // The control copies at most the buffer less one; grow until it fits.
  for (size_t size = 256;; size *= 4) {
    std::string s(size, '\0');
    LVITEMA it{};
    it.iSubItem = subItem;
    it.pszText = &s[0];
    it.cchTextMax = static_cast<int>(size);
    LRESULT n = Send(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    // A negative result counts as an empty text.
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) < size - 1 || size >= 65536) {
      s.resize(static_cast<size_t>(n));
      return s;
    }
  }
}

int ListView::GetItemImage(int item) const {
  LVITEMA it{};
  it.mask = LVIF_IMAGE;
  it.iItem = item;
  return Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) ? it.iImage : -1;
}

bool ListView::SetItemImage(int item, int image) {
  LVITEMA it{};
  it.mask = LVIF_IMAGE;
  it.iItem = item;
  it.iImage = image;
  return Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)) != 0;
}

LPARAM ListView::GetItemParam(int item) const {
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  // A missing item gives 0, which looks the same as a stored 0.
  return Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) ? it.lParam : 0;
}

int ListView::FindItem(const std::string& text, int start) const {
  LVFINDINFOA f{};
  f.flags = LVFI_STRING;
  f.psz = text.c_str();
  return static_cast<int>(Send(LVM_FINDITEMA, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&f)));
}

bool ListView::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA it{};
  it.stateMask = mask;
  it.state = state;
  return Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) != 0;
}

bool ListView::SortItems(const Compare& compare) {
  return Send(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&compare),
              reinterpret_cast<LPARAM>(&CompareThunk)) != 0;
}

void ListView::SetImageList(const ImageList& list, int type) {
  Send(LVM_SETIMAGELIST, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(list.Handle()));
}

POINT ListView::ContextPoint() const {
  // The focused item comes first, then the first selected one; a start of -1 searches from the
  // first item.
  int item = GetNextItem(-1, LVNI_FOCUSED);
  if (item < 0) item = GetNextItem(-1, LVNI_SELECTED);
  if (item >= 0) {
    const RECT r = GetItemRect(item, LVIR_LABEL), client = GetClientRect();
    if (r.bottom > client.top && r.top < client.bottom && r.left < client.right) {
      // The x position is clamped to the client's left edge, so a label scrolled to -40 gives x =
      // 8.
      POINT p{std::max(r.left, client.left) + 8, r.top + (r.bottom - r.top) / 2};
      ClientToScreen(h_, &p);
      return p;
    }
  }
  return Control::ContextPoint();
}

void ListView::ContextClick(POINT at) {
  LVHITTESTINFO hit{};
  hit.pt = at;
  ScreenToClient(h_, &hit.pt);
  // LVM_HITTEST takes client coordinates, while at is on the screen.
  const int item = static_cast<int>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // Nothing changes when the click misses every item or hits one that is already selected.
  if (item < 0 || !(hit.flags & LVHT_ONITEM) || GetItemState(item, LVIS_SELECTED)) return;
  // Item -1 clears the selection of every item before the clicked item is selected and focused.
  SetItemState(-1, 0, LVIS_SELECTED);
  SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace kel::win
