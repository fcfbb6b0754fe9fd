// The controls of the main window on real windows: each is driven through
// its messages and checked through what the system control reports back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Application.h"
#include "platform/win/Button.h"
#include "platform/win/CheckBox.h"
#include "platform/win/Form.h"
#include "platform/win/Hint.h"
#include "platform/win/ImageList.h"
#include "platform/win/Label.h"
#include "platform/win/ListBox.h"
#include "platform/win/ListView.h"
#include "platform/win/Panel.h"
#include "platform/win/PopupMenu.h"
#include "platform/win/ProgressBar.h"
#include "platform/win/RadioButton.h"
#include "platform/win/ReBar.h"
#include "platform/win/SpeedButton.h"
#include "platform/win/Splitter.h"
#include "platform/win/StatusBar.h"
#include "platform/win/Timer.h"
#include "platform/win/ToolBar.h"
#include "tests/support/WineWindows.h"

namespace kel::win {
namespace {

using keltest::PumpUntil;

// Packs x into the low word and y into the high word, the form that mouse messages take their
// client coordinates in.
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }
// Integer midpoint: {10, 20, 50, 40} gives {30, 30}.
POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A left click of the mouse at p in w's client area, as the window gets it.
void ClickAt(HWND w, POINT p) {
  // Both messages are sent straight to the window procedure. The real cursor and the input queue
  // play no part, so the click lands at p even if another window covers that spot.
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(p.x, p.y));
  SendMessageA(w, WM_LBUTTONUP, 0, Point(p.x, p.y));
}

// Each test gets a fresh resizable 583 by 433 form, already shown. A failed Create stops the test
// before its body runs.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(form.Create("Controls", Form::Border::sizeable, 583, 433));
    form.ShowNormal();
  }
  Form form;
};

// Item params in display order, used to check the order after a sort.
std::vector<LPARAM> Params(const ListView& lv) {
  std::vector<LPARAM> v;
  for (int i = 0; i < lv.GetItemCount(); ++i) v.push_back(lv.GetItemParam(i));
  return v;
}

TEST_F(ControlsTest, ListViewColumnsAndItemsReadBack) {
  ListView lv;
  ASSERT_TRUE(lv.Create(form, 4, 28, 280, 112));
  struct Col { const char* caption; int width; int format; };
  const Col cols[] = {{"Name", 100, LVCFMT_LEFT}, {"Size", 80, LVCFMT_RIGHT}, {"Date", 50, LVCFMT_LEFT},
                      {"Attributes", 50, LVCFMT_LEFT}, {"File Type", 50, LVCFMT_LEFT}};
  // Each inserted column reports the index it was given, which makes the caption, format and width
  // read-back below line up with cols.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lv.InsertColumn(i, cols[i].caption, cols[i].width, cols[i].format), i);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(cols[i].caption);
    std::string caption;
    int format = -1;
    ASSERT_TRUE(lv.GetColumn(i, &caption, &format));
    EXPECT_EQ(caption, cols[i].caption);
    EXPECT_EQ(format, cols[i].format);
    EXPECT_EQ(lv.GetColumnWidth(i), cols[i].width);
  }
  EXPECT_TRUE(lv.SetColumnWidth(2, 123));
  EXPECT_EQ(lv.GetColumnWidth(2), 123);

  EXPECT_EQ(lv.InsertItem(0, "b.txt", 3, 20), 0);
  EXPECT_EQ(lv.InsertItem(1, "A.TXT", 5, 10), 1);
  // Inserting at the item count appends.
  EXPECT_EQ(lv.InsertItem(lv.GetItemCount(), "report", 7, 30), 2);
  EXPECT_TRUE(lv.SetItemText(1, 1, "1234"));
  EXPECT_TRUE(lv.SetItemText(1, 4, "Text Document"));
  std::string longText(600, 'x');
  // A 600-character cell is set so the read-back below can show that the text comes back whole and
  // not cut to a short buffer.
  EXPECT_TRUE(lv.SetItemText(2, 3, longText));
  EXPECT_EQ(lv.GetItemCount(), 3);
  EXPECT_EQ(lv.GetItemText(1, 0), "A.TXT");
  EXPECT_EQ(lv.GetItemText(1, 1), "1234");
  EXPECT_EQ(lv.GetItemText(1, 4), "Text Document");
  // A cell that was never set reads back as empty.
  EXPECT_EQ(lv.GetItemText(1, 2), "");
  EXPECT_EQ(lv.GetItemText(2, 3).size(), longText.size());
  EXPECT_EQ(lv.GetItemImage(0), 3);
  EXPECT_EQ(lv.GetItemImage(2), 7);
  EXPECT_EQ(lv.GetItemParam(2), 30);
  // Captions are found whole and whatever their letter case.
  EXPECT_EQ(lv.FindItem("a.txt"), 1);
  EXPECT_EQ(lv.FindItem("REPORT"), 2);
  // A prefix of a caption does not match.
  EXPECT_EQ(lv.FindItem("a.tx"), -1);
  EXPECT_TRUE(lv.DeleteItem(1));
  EXPECT_EQ(lv.FindItem("a.txt"), -1);
  // Deleting item 1 shifts "report" up from 2 to 1.
  EXPECT_EQ(lv.GetItemText(1, 0), "report");
  EXPECT_TRUE(lv.DeleteAllItems());
  EXPECT_EQ(lv.GetItemCount(), 0);
}

TEST_F(ControlsTest, ListViewSortsByTheComparator) {
  ListView lv;
  ASSERT_TRUE(lv.Create(form, 4, 28, 280, 112));
  lv.InsertColumn(0, "Name", 100);
  // The values include a negative and a duplicate. The two 7s carry equal captions, so their
  // relative order cannot change the outcome.
  const LPARAM values[] = {5, -3, 12, 0, 7, 7, 1};
  for (LPARAM v : values) lv.InsertItem(lv.GetItemCount(), std::to_string(v), 0, v);
  struct Case { const char* name; bool descending; };
  for (Case c : {Case{"ascending", false}, Case{"descending", true}}) {
    SCOPED_TRACE(c.name);
    // The comparator receives item params, not indexes, and the same list is sorted again in the
    // other direction.
    ASSERT_TRUE(lv.SortItems([&](LPARAM a, LPARAM b) {
      int r = a < b ? -1 : a > b ? 1 : 0;
      return c.descending ? -r : r;
    }));
    std::vector<LPARAM> want(std::begin(values), std::end(values));
    std::sort(want.begin(), want.end());
    if (c.descending) std::reverse(want.begin(), want.end());
    EXPECT_EQ(Params(lv), want);
    // Captions travel with their items.
    for (int i = 0; i < lv.GetItemCount(); ++i) EXPECT_EQ(lv.GetItemText(i, 0), std::to_string(lv.GetItemParam(i)));
  }
}

// on_delete_item must fire once per item, whether the item goes alone, in a delete-all, or when
// the control is destroyed.
TEST_F(ControlsTest, ListViewReportsEveryDeletedItemsParam) {
  std::vector<LPARAM> deleted;
  {
    ListView lv;
    ASSERT_TRUE(lv.Create(form, 4, 28, 280, 112));
    lv.InsertColumn(0, "Name", 100);
    lv.on_delete_item([&](LPARAM p) { deleted.push_back(p); });
    for (LPARAM v : {10, 20, 30, 40, 50}) lv.InsertItem(lv.GetItemCount(), std::to_string(v), 0, v);
    ASSERT_TRUE(lv.DeleteItem(1));
    EXPECT_EQ(deleted, (std::vector<LPARAM>{20}));
    // Deleting all reports each one, not only the whole.
    deleted.clear();
    ASSERT_TRUE(lv.DeleteAllItems());
    // Sorted first, because the order in which a delete-all reports its items is not fixed.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<LPARAM>{10, 30, 40, 50}));
    // So does destroying the list.
    deleted.clear();
    lv.InsertItem(0, "60", 0, 60);
    lv.Destroy();
  }
  // Checked after the scope, so the destructor that runs after Destroy must report nothing more.
  EXPECT_EQ(deleted, (std::vector<LPARAM>{60}));
}

TEST_F(ControlsTest, ListViewSelectionFocusAndViews) {
  ListView lv;
  ASSERT_TRUE(lv.Create(form, 4, 28, 280, 112));
  lv.InsertColumn(0, "Name", 100);
  for (int i = 0; i < 5; ++i) lv.InsertItem(i, "item" + std::to_string(i));
  EXPECT_EQ(lv.GetSelectedCount(), 0);
  EXPECT_EQ(lv.GetNextItem(-1, LVNI_SELECTED), -1);
  // The third argument is a mask: only the bits named in it change, so (1, 0, LVIS_SELECTED) below
  // clears item 1's selection and leaves its other state alone.
  lv.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  lv.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(lv.GetSelectedCount(), 2);
  std::vector<int> selected;
  // GetNextItem from -1 searches from the first item; passing the last hit moves on until it
  // returns -1.
  for (int i = lv.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = lv.GetNextItem(i, LVNI_SELECTED)) selected.push_back(i);
  EXPECT_EQ(selected, (std::vector<int>{1, 3}));
  EXPECT_EQ(lv.GetNextItem(-1, LVNI_FOCUSED), 3);
  EXPECT_EQ(lv.GetItemState(3, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
  lv.SetItemState(1, 0, LVIS_SELECTED);
  EXPECT_EQ(lv.GetSelectedCount(), 1);

  // A new list starts in report view, and switching through all four views keeps every item.
  EXPECT_EQ(lv.GetView(), ListView::View::report);
  for (ListView::View v : {ListView::View::icon, ListView::View::smallIcon, ListView::View::list, ListView::View::report}) {
    lv.SetView(v);
    EXPECT_EQ(lv.GetView(), v);
    EXPECT_EQ(lv.GetItemCount(), 5);
  }
}

TEST_F(ControlsTest, ListViewEventsReachTheirHandlers) {
  ListView lv;
  ASSERT_TRUE(lv.Create(form, 4, 28, 280, 112));
  for (int i = 0; i < 3; ++i) lv.InsertColumn(i, "Col" + std::to_string(i), 80);
  for (int i = 0; i < 3; ++i) lv.InsertItem(i, "item" + std::to_string(i));
  int column = -1, dblclicks = 0, dragged = -1, drags = 0, entered = 0;
  lv.on_column_click([&](int c) { column = c; });
  lv.on_dblclick([&] { ++dblclicks; });
  lv.on_begin_drag([&](int item) { dragged = item, ++drags; });
  lv.on_enter([&] { ++entered; });

  // A click on the third column's header.
  HWND header = reinterpret_cast<HWND>(lv.Send(LVM_GETHEADER));
  RECT hr{};
  // The rectangle of column 2's header item, in the header's client coordinates, which is what
  // ClickAt expects for the header window.
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&hr)));
  ClickAt(header, Center(hr));
  EXPECT_TRUE(PumpUntil([&] { return column >= 0; }));
  EXPECT_EQ(column, 2);

  lv.Focus();
  // Giving the list the focus is what on_enter reports.
  EXPECT_TRUE(PumpUntil([&] { return entered > 0; }));

  POINT p = Center(lv.GetItemRect(1, LVIR_LABEL));
  // The double click is sent with its button-up, as a real one would arrive.
  lv.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Point(p.x, p.y));
  lv.Send(WM_LBUTTONUP, 0, Point(p.x, p.y));
  EXPECT_TRUE(PumpUntil([&] { return dblclicks > 0; }));
  EXPECT_EQ(dblclicks, 1);

  // Pressing on an item and moving well away with the button down.
  POINT q = Center(lv.GetItemRect(2, LVIR_LABEL));
  // The move is posted first, so it waits in the queue while the button-down is handled
  // synchronously. The sent move that follows passes the same point 40 and 30 pixels away.
  lv.Post(WM_MOUSEMOVE, MK_LBUTTON, Point(q.x + 40, q.y + 30));
  lv.Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(q.x, q.y));
  lv.Send(WM_MOUSEMOVE, MK_LBUTTON, Point(q.x + 40, q.y + 30));
  EXPECT_TRUE(PumpUntil([&] { return drags > 0; }));
  EXPECT_EQ(dragged, 2);
  lv.Send(WM_LBUTTONUP, 0, Point(q.x + 40, q.y + 30));
  // Ends any capture left from the drag so later tests start without one.
  ReleaseCapture();
}

// Presses on item of from and moves away with the button down: the list
// begins a drag.
void BeginDrag(ListView& from, int item) {
  POINT q = Center(from.GetItemRect(item, LVIR_LABEL));
  from.Post(WM_MOUSEMOVE, MK_LBUTTON, Point(q.x + 40, q.y + 30));
  from.Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(q.x, q.y));
  from.Send(WM_MOUSEMOVE, MK_LBUTTON, Point(q.x + 40, q.y + 30));
}

// A drag goes to the list it is released over. on_drag_over decides whether that list takes drags
// from the source, and on_drag_drop runs only if it does. A list never takes its own drag, and the
// label between the two lists takes none.
TEST_F(ControlsTest, ListViewDragIsDroppedOnlyWhereItIsTaken) {
  ListView plain, crypted;
  ASSERT_TRUE(plain.Create(form, 4, 28, 280, 112));
  ASSERT_TRUE(crypted.Create(form, 4, 184, 280, 112));
  Label gap;
  ASSERT_TRUE(gap.Create(form, "Crypted files", 32, 162, 100, 16));
  for (ListView* lv : {&plain, &crypted}) {
    lv->InsertColumn(0, "Name", 100);
    for (int i = 0; i < 3; ++i) lv->InsertItem(i, "item" + std::to_string(i));
  }
  // Each list takes a drag from the other one only.
  std::vector<std::string> drops;
  int begun = 0;
  plain.on_begin_drag([&](int) { ++begun; });
  crypted.on_begin_drag([&](int) { ++begun; });
  plain.on_drag_over([&](ListView& src) { return &src == &crypted; });
  crypted.on_drag_over([&](ListView& src) { return &src == &plain; });
  plain.on_drag_drop([&](ListView& src) { drops.push_back(&src == &crypted ? "crypted->plain" : "?->plain"); });
  crypted.on_drag_drop([&](ListView& src) { drops.push_back(&src == &plain ? "plain->crypted" : "?->crypted"); });
  struct Case { ListView* from; Window* over; const char* want; };
  const Case cases[] = {{&plain, &crypted, "plain->crypted"}, {&crypted, &plain, "crypted->plain"},
                        {&plain, &plain, nullptr}, {&crypted, &gap, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want ? c.want : "refused");
    drops.clear();
    int before = begun;
    BeginDrag(*c.from, 1);
    // Each case waits for its own drag to begin, counted from the value before it.
    ASSERT_TRUE(PumpUntil([&] { return begun > before; }));
    // While the drag lasts, the source holds the mouse capture.
    EXPECT_EQ(GetCapture(), c.from->Handle());
    // Let go over the middle of the other window.
    RECT r = c.over->GetWindowRect();
    POINT p = Center(r);
    // The button-up goes to the source, which holds the capture, so the point over the target is
    // converted into the source's client coordinates.
    ScreenToClient(c.from->Handle(), &p);
    c.from->Send(WM_LBUTTONUP, 0, Point(p.x, p.y));
    // Refused cases expect no drop, so they wait only 50 ms instead of the full 3 seconds.
    PumpUntil([&] { return !drops.empty(); }, c.want ? 3000 : 50);
    EXPECT_EQ(drops, c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{});
    // Releasing the button ends the capture whether or not anything was dropped.
    EXPECT_NE(GetCapture(), c.from->Handle());
  }
}

TEST_F(ControlsTest, ImageListsOwnedAndSystem) {
  ImageList own;
  ASSERT_TRUE(own.Create(24, 24));
  EXPECT_FALSE(own.IsShared());
  EXPECT_EQ(own.GetIconSize().cx, 24);
  Bitmap strip;
  {
    ClientDC screen(nullptr);
    // The strip is six 24-pixel images wide. The screen DC is released at the end of the scope,
    // once the bitmap exists.
    strip.Reset(CreateCompatibleBitmap(screen.Get(), 24 * 6, 24));
  }
  // AddMasked returns the index of the first added image and splits the strip by the list's icon
  // width, so one call adds 6 images.
  EXPECT_EQ(own.AddMasked(strip.Get(), RGB(255, 0, 255)), 0);
  EXPECT_EQ(own.GetImageCount(), 6);

  ListView lv;
  ASSERT_TRUE(lv.Create(form, 4, 28, 280, 112));
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "large" : "small");
    ImageList sys;
    ASSERT_TRUE(sys.BindSystem(large));
    EXPECT_TRUE(sys.IsShared());
    lv.SetImageList(sys, large ? LVSIL_NORMAL : LVSIL_SMALL);
    EXPECT_EQ(lv.GetImageList(large ? LVSIL_NORMAL : LVSIL_SMALL), sys.Handle());
    int index = ImageList::SystemIconIndex("C:\\windows\\notepad.exe", large);
    EXPECT_GE(index, 0);
    EXPECT_LT(index, sys.GetImageCount());
    HIMAGELIST h = sys.Handle();
    // Resetting a shared wrapper leaves the system list in place: its handle still reports images
    // afterwards.
    sys.Reset();  // a shared list outlives its wrapper
    EXPECT_GT(ImageList_GetImageCount(h), 0);
  }
}

// SetParts takes widths and GetParts reports right edges as running sums: 180, 180, 50 gives 180,
// 360, 410. A part that runs to the right edge reads back as -1.
TEST_F(ControlsTest, StatusBarPanelsAndTexts) {
  StatusBar sb;
  ASSERT_TRUE(sb.Create(form, 0, 400, 583, 20));
  // No size grip appears unless asked for.
  EXPECT_FALSE(sb.GetStyle() & SBARS_SIZEGRIP);
  struct Case { std::vector<int> widths; std::vector<int> edges; std::vector<std::string> texts; };
  const Case cases[] = {
      {{180, 180, 50}, {180, 360, 410}, {"Elapsed: ", "Remaining: ", "Throughout: "}},
      {{240}, {240}, {"Idle"}},
      {{180, 180, 180}, {180, 360, 540}, {"Estimated: 00:01", "", "Size: 2048"}},
      {{100, StatusBar::ToRightEdge}, {100, -1}, {"Done: ", "Since your default encryption method has changed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    ASSERT_TRUE(sb.SetParts(c.widths));
    EXPECT_EQ(sb.GetParts(), c.edges);
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_TRUE(sb.SetPartText(static_cast<int>(i), c.texts[i]));
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(sb.GetPartText(static_cast<int>(i)), c.texts[i]);
  }
}

// The pixels of a window's columns from x0 to x1 (excluded) in its top
// rows, as it shows them.
std::vector<COLORREF> Pixels(HWND h, int x0, int x1, int rows) {
  // The window is repainted synchronously first, so what GetPixel reads is up to date.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC src = GetDC(h);
  std::vector<COLORREF> px;
  for (int y = 0; y < rows; ++y)
    for (int x = x0; x < x1; ++x) px.push_back(GetPixel(src, x, y));
  ReleaseDC(h, src);
  return px;
}

// The first column from x0 on, before x1, where a window draws anything but
// what each row has at x1; x1 when there is none.
int FirstDrawnColumn(HWND h, int x0, int x1, int rows) {
  // Column x1 is read too and serves as the reference colour of each row.
  const std::vector<COLORREF> px = Pixels(h, x0, x1 + 1, rows);
  const int w = x1 + 1 - x0;
  // Scans column by column, all rows of each, and returns the first column that differs from its
  // row's reference. For example, with x0 350 and x1 399, w is 50 and index 49 holds the
  // reference; if nothing differs, 399 comes back.
  for (int x = 0; x < w - 1; ++x)
    for (int y = 0; y < rows; ++y)
      if (px[static_cast<std::size_t>(y * w + x)] != px[static_cast<std::size_t>(y * w + w - 1)]) return x0 + x;
  return x1;
}

// A text is whole when a control with room to spare draws the same over
// the fitted one's width and nothing beyond it.
TEST_F(ControlsTest, CheckBoxesRadioButtonsAndStatusPanelsHoldTheirTextsWhole) {
  const std::string caption = "One password for a file list";
  Font big = MakeFontPixels("MS Sans Serif", 20);
  CheckBox narrow, wide;
  // Created 40 wide, the narrow box is expected to grow to fit its caption. The wide box, at 400,
  // already has room to spare.
  ASSERT_TRUE(narrow.Create(form, caption, 10, 10, 40, 17));
  ASSERT_TRUE(wide.Create(form, caption, 10, 40, 400, 17));
  RadioButton radio, wideRadio;
  ASSERT_TRUE(radio.Create(form, caption, 10, 70, 40, 17));
  ASSERT_TRUE(wideRadio.Create(form, caption, 10, 100, 400, 17));
  // A larger font set later is measured again, the height too.
  radio.SetFont(big.Get());
  wideRadio.SetFont(big.Get());
  // After the larger font is set, the radio button grows taller than the 17 it was created with.
  EXPECT_GT(radio.Height(), 17);
  // The roomy button is brought to the same height, so both are compared over the same rows.
  wideRadio.Move(10, 100, 400, radio.Height());
  struct Pair {
    const char* name;
    const Window& fitted;
    const Window& roomy;
  };
  for (const Pair& p : {Pair{"check box", narrow, wide}, Pair{"radio button", radio, wideRadio}}) {
    SCOPED_TRACE(p.name);
    const RECT r = p.fitted.GetClientRect();
    // The fitted width must stay clear of 350, so the blank stretch checked in the roomy control
    // is left over.
    ASSERT_LT(r.right, 350);
    // Over the fitted width, both controls draw the same pixels.
    EXPECT_EQ(Pixels(p.fitted.Handle(), 0, r.right, r.bottom), Pixels(p.roomy.Handle(), 0, r.right, r.bottom));
    // Beyond the fitted width, the roomy control draws nothing up to column 399.
    EXPECT_EQ(FirstDrawnColumn(p.roomy.Handle(), r.right, 399, r.bottom), 399);
  }
  // A box wider than its caption keeps its width.
  EXPECT_EQ(wide.Width(), 400);

  StatusBar fit, roomy;
  ASSERT_TRUE(fit.Create(form, 0, 300, 583, 20));
  ASSERT_TRUE(roomy.Create(form, 0, 330, 583, 20));
  const std::string text = "Throughout: 999999999 bytes per second";
  // PartWidthFor gives the panel width that shows text whole.
  const int need = fit.PartWidthFor(text);
  ASSERT_TRUE(fit.SetParts({need, 50}));
  ASSERT_TRUE(roomy.SetParts({need + 200, 50}));
  fit.SetPartText(0, text);
  roomy.SetPartText(0, text);
  // Short of its right edge, which only the fitted panel draws there, the
  // panel shows what the roomy one does, and the roomy one's text ends in it.
  EXPECT_EQ(Pixels(fit.Handle(), 0, need - 2, 20), Pixels(roomy.Handle(), 0, need - 2, 20));
  EXPECT_EQ(FirstDrawnColumn(roomy.Handle(), need - 2, need + 150, 20), need + 150);
}

TEST_F(ControlsTest, ProgressBarRangePositionAndVisibility) {
  ProgressBar pb;
  ASSERT_TRUE(pb.Create(form, 4, 144, 280, 10));
  pb.Hide();
  EXPECT_FALSE(pb.IsVisible());
  pb.SetRange(0, 100);
  PBRANGE r = pb.GetRange();
  EXPECT_EQ(r.iLow, 0);
  EXPECT_EQ(r.iHigh, 100);
  pb.SetPos(40);
  // SetPos returns the previous position.
  EXPECT_EQ(pb.SetPos(70), 40);
  EXPECT_EQ(pb.GetPos(), 70);
  // Upper bounds above 65535 must survive the round trip: both 70000 and a position of 65600 are
  // read back.
  pb.SetRange(0, 70000);  // beyond 16 bits
  EXPECT_EQ(pb.GetRange().iHigh, 70000);
  pb.SetPos(65600);
  EXPECT_EQ(pb.GetPos(), 65600);
  pb.Show();
  EXPECT_TRUE(pb.IsVisible());
}

TEST_F(ControlsTest, ToolBarButtonsSeparatorsStateClicksAndHints) {
  ImageList images;
  ASSERT_TRUE(images.Create(24, 24));
  Bitmap strip;
  {
    ClientDC screen(nullptr);
    strip.Reset(CreateCompatibleBitmap(screen.Get(), 24 * 6, 24));
  }
  images.AddMasked(strip.Get(), RGB(255, 0, 255));
  ToolBar tb;
  ASSERT_TRUE(tb.Create(form, 0, 0, 583, 34));
  tb.SetImageList(images);
  tb.SetButtonSize(31, 30);
  // The bar of the main window: id, image (-1: a gap of that width), enabled.
  struct Item { int id; int image; int gap; bool enabled; const char* hint; };
  // Separators count as buttons and have an image of -1 with a gap width. Only real buttons carry
  // hints.
  const Item items[] = {
      {1, 1, 0, true, "Encrypt"}, {2, 2, 0, false, "Decrypt"}, {0, -1, 10, false, nullptr},
      {3, 5, 0, false, "Make master password expire now!"}, {4, 0, 0, false, "Make password expire now!"},
      {5, 4, 0, false, "Stop current process!"}, {0, -1, 11, false, nullptr}, {6, 3, 0, true, "Help"}};
  for (const Item& it : items)
    ASSERT_TRUE(it.image < 0 ? tb.AddSeparator(it.gap) : tb.AddButton(it.id, it.image, it.enabled));
  Hint hint;
  ASSERT_TRUE(hint.Create(form));
  for (const Item& it : items) {
    if (it.hint) {
      EXPECT_TRUE(tb.SetButtonHint(hint, it.id, it.hint));
    }
  }
  // The count of 8 includes the two separators.
  EXPECT_EQ(tb.ButtonCount(), 8);
  EXPECT_EQ(tb.GetButtonSize().cx, 31);

  std::vector<int> clicked;
  for (const Item& it : items)
    if (it.image >= 0) tb.on_click(it.id, [&clicked, id = it.id] { clicked.push_back(id); });
  for (int i = 0; i < 8; ++i) {
    const Item& it = items[i];
    SCOPED_TRACE(i);
    TBBUTTON b{};
    ASSERT_TRUE(tb.GetButton(i, &b));
    RECT r = tb.GetItemRect(i);
    if (it.image < 0) {
      EXPECT_TRUE(b.fsStyle & BTNS_SEP);
      // A separator is as wide as the gap it was added with.
      EXPECT_EQ(r.right - r.left, it.gap);
      continue;
    }
    EXPECT_EQ(b.iBitmap, it.image);
    // Toolbar indexes count separators too, so ids and indexes differ from the third item on.
    EXPECT_EQ(tb.CommandToIndex(it.id), i);
    EXPECT_EQ(tb.IsButtonEnabled(it.id), it.enabled);
    EXPECT_EQ(hint.GetText(tb, static_cast<UINT>(it.id)), it.hint);
    clicked.clear();
    ClickAt(tb.Handle(), Center(r));
    if (it.enabled) {
      EXPECT_TRUE(PumpUntil([&] { return !clicked.empty(); }));
      EXPECT_EQ(clicked, std::vector<int>{it.id});
    } else {
      // For a disabled button, messages are served for 50 ms and no click may come through.
      PumpUntil([] { return false; }, 50);
      EXPECT_TRUE(clicked.empty());
    }
  }
  // Enabling a button lets its clicks through.
  EXPECT_TRUE(tb.EnableButton(2, true));
  EXPECT_TRUE(tb.IsButtonEnabled(2));
  clicked.clear();
  // Index 1 is button id 2, the one just enabled.
  ClickAt(tb.Handle(), Center(tb.GetItemRect(1)));
  EXPECT_TRUE(PumpUntil([&] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, std::vector<int>{2});
  EXPECT_TRUE(tb.EnableButton(1, false));
  EXPECT_FALSE(tb.IsButtonEnabled(1));
}

TEST_F(ControlsTest, ReBarBandsReadBackMovedAndSet) {
  ReBar bar;
  ASSERT_TRUE(bar.Create(form, 0, 365, 583, 68));
  StatusBar sb2, sb1, sb3;
  Panel method;
  ASSERT_TRUE(sb2.Create(form, 0, 0, 405, 20));
  ASSERT_TRUE(sb1.Create(form, 0, 0, 185, 20));
  ASSERT_TRUE(method.Create(form, 0, 0, 185, 20));
  ASSERT_TRUE(sb3.Create(form, 0, 0, 392, 20));
  struct B { UINT id; Window* child; int width; bool breakLine; };
  // A band with breakLine starts a new row. The breaks on bands 1, 2 and 3 give rows [1], [2] and
  // [3, 4]: three rows.
  const B bands[] = {{1, &sb2, 405, true}, {2, &sb1, 185, true}, {3, &method, 185, true}, {4, &sb3, 392, false}};
  for (const B& b : bands) ASSERT_TRUE(bar.InsertBand(-1, b.id, *b.child, b.width, 20, b.breakLine));
  int heightChanges = 0;
  // The handler is set after the bands are inserted, so only changes made later are counted.
  bar.on_height_change([&] { ++heightChanges; });
  ASSERT_EQ(bar.GetBandCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ReBar::Band got;
    ASSERT_TRUE(bar.GetBand(i, &got));
    EXPECT_EQ(got.id, bands[i].id);
    EXPECT_EQ(got.breakLine, bands[i].breakLine);
    // Inserting a band reparents its child to the bar.
    EXPECT_EQ(GetParent(bands[i].child->Handle()), bar.Handle());
  }
  EXPECT_EQ(bar.GetRowCount(), 3);

  // The last band moved to the front, as a user's drag does.
  ASSERT_TRUE(bar.MoveBand(3, 0));
  std::vector<UINT> order;
  for (int i = 0; i < bar.GetBandCount(); ++i) {
    ReBar::Band got;
    bar.GetBand(i, &got);
    order.push_back(got.id);
  }
  // Band 4 moved from index 3 to 0 pushes the others down one place.
  EXPECT_EQ(order, (std::vector<UINT>{4, 1, 2, 3}));
  EXPECT_EQ(bar.IdToIndex(2), 2);

  // Restoring widths and breaks: all bands in one row.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(bar.SetBand(i, 120 + i, false));
  for (int i = 0; i < 4; ++i) {
    ReBar::Band got;
    bar.GetBand(i, &got);
    EXPECT_FALSE(got.breakLine);
    EXPECT_EQ(got.width, 120 + i);
  }
  EXPECT_EQ(bar.GetRowCount(), 1);
  // Going from three rows to one changes the bar's height, which must be reported.
  EXPECT_TRUE(PumpUntil([&] { return heightChanges > 0; }));
}

TEST_F(ControlsTest, PanelRoutesItsControlsAndHasNoBevel) {
  Panel panel;
  ASSERT_TRUE(panel.Create(form, 10, 10, 190, 300));
  EXPECT_EQ(GetParent(panel.Handle()), form.Handle());
  // The panel carries no border or edge style of any kind and shares the form's colour.
  EXPECT_FALSE(panel.GetStyle() & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME));
  EXPECT_FALSE(GetWindowLongPtrA(panel.Handle(), GWL_EXSTYLE) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  EXPECT_EQ(panel.GetColor(), form.GetColor());
  Button b;
  ASSERT_TRUE(b.Create(panel, "Go", 4, 4, 60, 24));
  ListView lv;
  ASSERT_TRUE(lv.Create(panel, 4, 40, 180, 100));
  lv.InsertColumn(0, "Name", 80);
  int clicks = 0, column = -1;
  b.on_click([&] { ++clicks; });
  lv.on_column_click([&](int c) { column = c; });
  // Notifications of controls placed on the panel, the button's click and the header's column
  // click, still reach their handlers.
  b.Click();
  EXPECT_TRUE(PumpUntil([&] { return clicks > 0; }));
  HWND header = reinterpret_cast<HWND>(lv.Send(LVM_GETHEADER));
  RECT hr{};
  SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&hr));
  ClickAt(header, Center(hr));
  EXPECT_TRUE(PumpUntil([&] { return column == 0; }));
}

// The window's screen rectangle in parent's client coordinates. The RECT is passed as its two
// corner POINTs.
RECT PlaceIn(HWND parent, const Window& w) {
  RECT r = w.GetWindowRect();
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(ControlsTest, SplitterMovesTheBorderBetweenItsPanes) {
  Panel left, right;
  Splitter split;
  ASSERT_TRUE(left.Create(form, 0, 0, 190, 400));
  ASSERT_TRUE(split.Create(form, 190, 0, 6, 400));
  ASSERT_TRUE(right.Create(form, 196, 0, 387, 400));
  split.SetPanes(&left, &right);
  split.SetMinSize(30);
  // The splitter's window class shows the horizontal resize cursor.
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(split.Handle(), GCLP_HCURSOR)),
            LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEWE)));
  int moved = 0;
  split.on_moved([&] { ++moved; });
  // Drags by a distance: the bar's left edge afterwards.
  struct Case { int by; int wantX; };
  // Panes 190, bar 6 and 387 fill the 583-wide form. A drag of 50 moves the bar to 240, then -100
  // moves it to 140. -500 stops at the minimum of 30 for the left pane, and 1000 stops at 583-30-6
  // = 547, which leaves the right pane 30.
  const Case cases[] = {{50, 240}, {-100, 140}, {-500, 30}, {1000, 583 - 30 - 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    int before = moved;
    split.Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(3, 100));
    split.Send(WM_MOUSEMOVE, MK_LBUTTON, Point(3 + c.by, 100));
    // The button-up is sent at the press point, not the moved one, so the new position comes from
    // the move alone.
    split.Send(WM_LBUTTONUP, 0, Point(3, 100));
    RECT s = PlaceIn(form.Handle(), split), l = PlaceIn(form.Handle(), left), r = PlaceIn(form.Handle(), right);
    EXPECT_EQ(s.left, c.wantX);
    EXPECT_EQ(s.right - s.left, 6);
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(l.right, c.wantX);
    EXPECT_EQ(r.left, c.wantX + 6);
    EXPECT_EQ(r.right, 583);
    EXPECT_EQ(r.bottom - r.top, 400);
    // Each drag fires on_moved exactly once.
    EXPECT_EQ(moved, before + 1);
  }
  // A press without a move is no move.
  int before = moved;
  split.Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(3, 100));
  split.Send(WM_LBUTTONUP, 0, Point(3, 100));
  EXPECT_EQ(moved, before);
}

TEST_F(ControlsTest, SpeedButtonsKeepOneOfTheirGroupDown) {
  Panel panel;
  ASSERT_TRUE(panel.Create(form, 0, 0, 185, 20));
  SpeedButton des, tdes, idea;
  // des, tdes and idea share the panel as one group. other sits on the form, in a separate group.
  ASSERT_TRUE(des.Create(panel, "DES", 0, 0, 50, 20, true));
  ASSERT_TRUE(tdes.Create(panel, "3xDES", 56, 0, 50, 20, false));
  ASSERT_TRUE(idea.Create(panel, "IDEA", 112, 0, 50, 20, false));
  // Another group beside it is not touched.
  SpeedButton other;
  ASSERT_TRUE(other.Create(form, "X", 300, 0, 50, 20, true));
  std::vector<std::string> clicked;
  des.on_click([&] { clicked.push_back("DES"); });
  tdes.on_click([&] { clicked.push_back("3xDES"); });
  idea.on_click([&] { clicked.push_back("IDEA"); });
  des.SetDown(true);
  other.SetDown(true);
  // A coloured caption is a picture of the text; the button stays a radio
  // button of its group and keeps its text.
  const COLORREF blue = RGB(0, 0, 255);
  des.SetCaptionColor(blue);
  tdes.SetCaptionColor(RGB(0, 0, 0));
  EXPECT_EQ(des.GetText(), "DES");
  EXPECT_EQ(des.GetCaptionColor(), blue);
  // With a caption colour set, the caption is drawn into a bitmap, and GetText still returns the
  // text.
  HBITMAP picture = des.GetCaptionBitmap();
  ASSERT_NE(picture, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(picture, sizeof info, &info), static_cast<int>(sizeof info));
  {
    MemoryDC dc;
    SelectObjectScope use(dc.Get(), picture);
    int bluePixels = 0;
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < info.bmWidth; ++x) bluePixels += ::GetPixel(dc.Get(), x, y) == blue;
    // More than 5 pixels of the caption colour show the text was actually drawn in it.
    EXPECT_GT(bluePixels, 5);
  }
  SpeedButton* group[] = {&des, &tdes, &idea};
  struct Case { int press; const char* name; };
  // Pressing DES twice in a row checks that clicking the button already down still fires its click
  // and leaves it down.
  for (Case c : {Case{1, "3xDES"}, Case{2, "IDEA"}, Case{0, "DES"}, Case{0, "DES"}}) {
    SCOPED_TRACE(c.name);
    clicked.clear();
    group[c.press]->Click();
    EXPECT_TRUE(PumpUntil([&] { return !clicked.empty(); }));
    EXPECT_EQ(clicked, std::vector<std::string>{c.name});
    // Exactly the pressed button is down, and the other group keeps its own down button.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group[i]->IsDown(), i == c.press) << i;
    EXPECT_TRUE(other.IsDown());
  }
  EXPECT_TRUE(des.GetStyle() & BS_PUSHLIKE);
}

TEST_F(ControlsTest, PopupMenuRunsTheChosenItem) {
  PopupMenu menu;
  menu.Create(form);
  std::vector<std::string> chosen;
  for (const char* caption : {"Encrypt", "Open", "Print", "Delete"})
    menu.Add(caption).on_click([&chosen, caption] { chosen.push_back(caption); });
  ASSERT_EQ(GetMenuItemCount(menu.Handle()), 4);
  // Keys typed while the menu is up: down twice, then Enter picks the second item.
  Timer keys, giveUp;
  keys.Create(form, 50);
  giveUp.Create(form, 3000);
  keys.on_timer([&] {
    // Disabled first, so the keys are posted only once.
    keys.SetEnabled(false);
    for (WPARAM k : {VK_DOWN, VK_DOWN, VK_RETURN}) {
      form.Post(WM_KEYDOWN, k, 1);
      // The key-up lParam has the previous-state and transition bits set, with a repeat count of
      // 1.
      form.Post(WM_KEYUP, k, 0xC0000001);
    }
  });
  giveUp.on_timer([&] { giveUp.SetEnabled(false); EndMenu(); });
  RECT r = form.GetWindowRect();
  menu.Popup(r.left + 50, r.top + 50);
  // The first Down selects the first item and the second moves to "Open".
  EXPECT_TRUE(PumpUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<std::string>{"Open"});
}

TEST_F(ControlsTest, HintsOfControlsReadBack) {
  Hint hint;
  ASSERT_TRUE(hint.Create(form));
  Panel panel;
  ASSERT_TRUE(panel.Create(form, 0, 0, 185, 20));
  SpeedButton des;
  ASSERT_TRUE(des.Create(panel, "DES", 0, 0, 50, 20, true));
  EXPECT_TRUE(hint.AddTool(panel, "Select encryption method by default"));
  EXPECT_TRUE(hint.AddTool(des, "DES (56 bit/ CBC)"));
  EXPECT_EQ(hint.GetToolCount(), 2);
  EXPECT_EQ(hint.GetText(panel), "Select encryption method by default");
  EXPECT_EQ(hint.GetText(des), "DES (56 bit/ CBC)");
  // The hint window is owned by the form.
  EXPECT_EQ(GetWindow(hint.Handle(), GW_OWNER), form.Handle());
}

// A control's pop-up menu as the form shows it: the menu's window and
// where it opened, found while it is up and then closed unchosen.
struct ShownMenu {
  bool shown = false;
  // Screen rectangle of the menu window, valid only when shown is true.
  RECT place{};
};

// A thread timer's callback carries no context, so the result it fills is reached through this
// pointer, which is set only while WatchMenu runs.
ShownMenu* g_seenMenu = nullptr;

// "#32768" is the window class of pop-up menus. The first visible one is recorded and closed
// unchosen; later ticks leave the result alone.
void CALLBACK CloseShownMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND menu = FindWindowA("#32768", nullptr);
  if (!menu || !IsWindowVisible(menu) || !g_seenMenu || g_seenMenu->shown) return;
  g_seenMenu->shown = true;
  GetWindowRect(menu, &g_seenMenu->place);
  EndMenu();
}

ShownMenu WatchMenu(const std::function<void()>& ask) {
  ShownMenu result;
  g_seenMenu = &result;
  // The timer is set before ask because ask may run the menu modally and not return until the menu
  // is closed. The menu's own loop dispatches the timer's ticks.
  UINT_PTR id = SetTimer(nullptr, 0, 30, &CloseShownMenu);
  ask();
  Application app;
  // When ask shows no menu, this waits the full 1.5 seconds before reporting that none appeared.
  PumpUntil([&] { app.ProcessMessages(); return result.shown; }, 1500);
  KillTimer(nullptr, id);
  g_seenMenu = nullptr;
  return result;
}

void Press(HWND to, UINT down, WPARAM key) {
  // The lParam holds a repeat count of 1. Dispatching through Application, as a queued message
  // would go, lets the application's own key handling see the key.
  MSG m{to, down, key, 1, 0, {}};
  Application::Dispatch(m);
}

// Shift held (or not) as far as GetKeyState can tell.
void SetShift(bool on) {
  BYTE keys[256];
  GetKeyboardState(keys);
  // GetKeyState reports a key as down when the high bit of its state is set. Only this thread's
  // keyboard state changes.
  keys[VK_SHIFT] = on ? 0x80 : 0;
  SetKeyboardState(keys);
}

TEST_F(ControlsTest, PopupMenuOfAControlOpensFromMouseAndKeys) {
  Panel panel;
  ASSERT_TRUE(panel.Create(form, 0, 0, 400, 300));
  ListView list;
  ASSERT_TRUE(list.Create(panel, 4, 4, 280, 150));
  list.InsertColumn(0, "Name", 100);
  for (const char* caption : {"a.txt", "b.txt", "c.txt"}) list.InsertItem(list.GetItemCount(), caption);
  ListBox box;
  ASSERT_TRUE(box.Create(panel, 4, 160, 180, 100));
  for (const char* line : {"C:\\", "work", "sub"}) box.AddString(line);
  box.SetCurSel(2);
  Button plain;
  ASSERT_TRUE(plain.Create(panel, "None", 300, 4, 60, 20));
  PopupMenu listMenu, boxMenu;
  listMenu.Create(form);
  listMenu.Add("Encrypt");
  boxMenu.Create(form);
  boxMenu.Add("Encrypt All");
  list.SetPopupMenu(&listMenu);
  box.SetPopupMenu(&boxMenu);

  auto screenOf = [](const Window& w, RECT r) {
    MapWindowPoints(w.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  auto selected = [&list] {
    std::vector<int> s;
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (list.GetItemState(i, LVIS_SELECTED)) s.push_back(i);
    return s;
  };
  // From the keyboard the menu opens at the focused line.
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  const RECT row1 = screenOf(list, list.GetItemRect(1, LVIR_LABEL));
  const RECT line2 = screenOf(box, box.GetItemRect(2));
  struct KeyCase {
    const char* name;
    Window* target;
    UINT message;
    WPARAM key;
    bool shift;
    const RECT* at;  // the row the menu must open on; nullptr: no menu
  };
  const KeyCase keys[] = {
      {"context-menu key on the list", &list, WM_KEYDOWN, VK_APPS, false, &row1},
      {"Shift+F10 on the list", &list, WM_SYSKEYDOWN, VK_F10, true, &row1},
      {"context-menu key on the box", &box, WM_KEYDOWN, VK_APPS, false, &line2},
      {"Shift+F10 on the box", &box, WM_SYSKEYDOWN, VK_F10, true, &line2},
      {"F10 alone is the menu bar's", &list, WM_SYSKEYDOWN, VK_F10, false, nullptr},
      {"a control without a menu", &plain, WM_KEYDOWN, VK_APPS, false, nullptr},
  };
  for (const KeyCase& c : keys) {
    SCOPED_TRACE(c.name);
    c.target->Focus();
    SetShift(c.shift);
    const ShownMenu m = WatchMenu([&] { Press(c.target->Handle(), c.message, c.key); });
    // Shift is released after each case, so the next case starts unshifted.
    SetShift(false);
    ASSERT_EQ(m.shown, c.at != nullptr);
    if (!c.at) continue;
    // The menu must open on the expected row, within 2 pixels, and not left of it.
    EXPECT_GE(m.place.top, c.at->top - 2);
    EXPECT_LE(m.place.top, c.at->bottom + 2);
    EXPECT_GE(m.place.left, c.at->left - 2);
  }

  // The mouse: an unselected item becomes the selection, a selected one
  // keeps the selection as it is, and the menu opens where the click was.
  auto rightClick = [&](int item) {
    const RECT r = screenOf(list, list.GetItemRect(item, LVIR_LABEL));
    const POINT at{r.left + 5, (r.top + r.bottom) / 2};
    const ShownMenu m = WatchMenu([&] {
      // The point is in screen coordinates, as WM_CONTEXTMENU carries it.
      list.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.Handle()), MAKELPARAM(at.x, at.y));
    });
    EXPECT_TRUE(m.shown);
    EXPECT_LE(std::abs(m.place.left - at.x), 2);
    EXPECT_LE(std::abs(m.place.top - at.y), 2);
  };
  // Items 0 and 2 are selected and item 1 is not, so a right-click on item 1 must leave it as the
  // only selection.
  for (int i : {0, 2}) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(1, 0, LVIS_SELECTED);
  rightClick(1);
  EXPECT_EQ(selected(), std::vector<int>{1});
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  rightClick(0);
  // Item 0 is selected before its right-click, so the selection {0, 1} must stay as it is.
  EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
  // A right-click on the panel itself shows nothing and harms nothing.
  const ShownMenu none = WatchMenu([&] {
    panel.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel.Handle()), MAKELPARAM(10, 290));
  });
  EXPECT_FALSE(none.shown);
}

TEST_F(ControlsTest, F1AsksForTheHelpOfTheActiveFormsContext) {
  Form other;
  // The second form never gets a help context, so an F1 pressed in it asks for nothing.
  ASSERT_TRUE(other.Create("No help", Form::Border::dialog, 200, 100));
  Button inForm, inOther;
  ASSERT_TRUE(inForm.Create(form, "OK", 4, 4, 60, 20));
  ASSERT_TRUE(inOther.Create(other, "OK", 4, 4, 60, 20));
  std::vector<int> asked;
  Application::on_help([&asked](int context) { asked.push_back(context); });
  form.SetHelpContext(20);
  Press(inForm.Handle(), WM_KEYDOWN, VK_F1);
  // The key-up adds no request; only the key-down asks for help.
  Press(inForm.Handle(), WM_KEYUP, VK_F1);
  Press(inOther.Handle(), WM_KEYDOWN, VK_F1);
  // The handler is cleared before asked goes out of scope.
  Application::on_help(nullptr);
  EXPECT_EQ(asked, std::vector<int>{20});
}

}  // namespace
}  // namespace kel::win
