// A list view (WC_LISTVIEW): items with a caption, an image index, an
// lParam and sub-item texts, in one of four views. Item and column indices
// are 0-based; -1 is "no item". The image lists stay owned by the caller
// (LVS_SHAREIMAGELISTS).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "platform/win/Control.h"

namespace kel::win {

class ImageList;

class ListView : public Control {
 public:
  enum class View : DWORD { icon = LVS_ICON, smallIcon = LVS_SMALLICON, list = LVS_LIST, report = LVS_REPORT };
  static constexpr DWORD kDefaultStyle = LVS_REPORT | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS | WS_TABSTOP;

  bool Create(Form& parent, int x, int y, int w, int h, DWORD style = kDefaultStyle);

  // Events: a click on a column header (its index), a double click, a drag
  // begun on an item (its index), the focus received. A drag begun here
  // follows the mouse until the button is let go.
  void on_column_click(std::function<void(int)> fn);
  void on_dblclick(std::function<void()> fn);
  void on_begin_drag(std::function<void(int)> fn);
  void on_enter(std::function<void()> fn);
  // An item is being deleted (one by one, also when all go): its lParam.
  void on_delete_item(std::function<void(LPARAM)> fn);
  // The list needs what an item left to its owner (an image of
  // I_IMAGECALLBACK, a text set by SetItemTextCallback): the owner fills
  // the record in. The forms are ANSI windows, so the list asks in ANSI.
  void on_get_disp_info(std::function<void(NMLVDISPINFOA&)> fn);
  // A drag from source let go over this list: over says whether this list
  // takes it; drop runs when it does.
  void on_drag_over(std::function<bool(ListView& source)> fn) { dragOver_ = std::move(fn); }
  void on_drag_drop(std::function<void(ListView& source)> fn) { dragDrop_ = std::move(fn); }

  void SetView(View v);
  View GetView() const { return static_cast<View>(GetStyle() & LVS_TYPEMASK); }

  int InsertColumn(int index, const std::string& caption, int width, int format = LVCFMT_LEFT);
  int GetColumnWidth(int index) const { return static_cast<int>(Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index))); }
  bool SetColumnWidth(int index, int width) { return Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(width, 0)) != 0; }
  // The column's caption and format (LVCFMT_LEFT ...).
  bool GetColumn(int index, std::string* caption, int* format) const;

  // Inserts an item; its index, or -1.
  int InsertItem(int index, const std::string& caption, int image = 0, LPARAM param = 0);
  bool SetItemText(int item, int subItem, const std::string& text);
  // The text is asked of the owner whenever the list needs it.
  bool SetItemTextCallback(int item, int subItem);
  std::string GetItemText(int item, int subItem) const;
  int GetItemImage(int item) const;
  bool SetItemImage(int item, int image);
  LPARAM GetItemParam(int item) const;
  bool DeleteItem(int item) { return Send(LVM_DELETEITEM, static_cast<WPARAM>(item)) != 0; }
  bool DeleteAllItems() { return Send(LVM_DELETEALLITEMS) != 0; }
  int GetItemCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
  // The first item whose caption equals text, letter case ignored, after
  // start; -1 when there is none.
  int FindItem(const std::string& text, int start = -1) const;

  // Selection and focus (LVIS_SELECTED, LVIS_FOCUSED).
  int GetNextItem(int start, UINT flags) const {
    return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
  }
  bool SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
  }
  int GetSelectedCount() const { return static_cast<int>(Send(LVM_GETSELECTEDCOUNT)); }

  // Sorts by compare(lParam1, lParam2): negative puts item 1 first.
  using Compare = std::function<int(LPARAM, LPARAM)>;
  bool SortItems(const Compare& compare);

  // type LVSIL_SMALL or LVSIL_NORMAL.
  void SetImageList(const ImageList& list, int type);
  HIMAGELIST GetImageList(int type) const { return reinterpret_cast<HIMAGELIST>(Send(LVM_GETIMAGELIST, static_cast<WPARAM>(type))); }
  RECT GetItemRect(int item, int code = LVIR_BOUNDS) const {
    RECT r{};
    r.left = code;
    Send(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    return r;
  }

 protected:
  // The keyboard's menu opens at the focused item (the first selected one
  // when none has the focus) while it is in sight.
  POINT ContextPoint() const override;
  // A right-click on an item that is not selected makes it the selection,
  // as the system's file windows do; on a selected item the selection stays.
  void ContextClick(POINT at) override;

 private:
  static LRESULT CALLBACK DragProc(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR self);
  void EndDrag();
  // The list view under the point of this one's client area that takes a
  // drag from this one, or nullptr.
  ListView* TargetAt(LPARAM point);

  std::function<void(int)> beginDrag_;
  std::function<bool(ListView&)> dragOver_;
  std::function<void(ListView&)> dragDrop_;
  bool dragging_ = false;
};

}  // namespace kel::win
