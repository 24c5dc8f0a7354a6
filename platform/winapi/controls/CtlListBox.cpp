// The "LISTBOX" class: single, multiple and extended selection, owner-drawn fixed and variable items,
// sorting, keyboard and mouse selection with LBN_* notifications, scrolling. The list of a combo box is
// the same window procedure with the combo box as the window it reports to.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "rtl/Utf8.h"
#include "winapi/detail/Ctl.h"

namespace winapi::ctl {

namespace {

// One row of the list. Insert fills text when the list holds strings and data otherwise;
// LB_SETITEMDATA can later attach a value to a string item too. height is read only for
// LBS_OWNERDRAWVARIABLE, where Measure or LB_SETITEMHEIGHT sets it.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;
};

// State of one list window, created on WM_NCCREATE and deleted on WM_NCDESTROY. cur, anchor and
// top are item indexes, with -1 in the first two meaning none. Code that adds or removes items has
// to adjust them, because nothing ties them to the items themselves.
struct ListBox {
  HWND hwnd = nullptr;
  HWND notifyTo = nullptr;  // the parent, or the combo box of a drop-down list
  std::vector<Item> items;
  int nodataCount = 0;  // LBS_NODATA: items without storage
  int cur = -1;         // the caret (focus) item
  int anchor = -1;      // where an extended range starts
  int top = 0;          // the first visible item
  int itemHeight = 0;   // fixed item height
  HFONT font = nullptr;
  bool focused = false;
  // Set by a button press that chose an item, and cleared by the button release or by losing the
  // capture, whichever comes first. Mouse moves are ignored while it is false.
  bool tracking = false;
  bool changed = false;  // the selection changed during a mouse drag
  int horizontalExtent = 0;
  int columnWidth = 0;   // LBS_MULTICOLUMN: the width of a column (0: a default)
  bool vscroll = false;  // created with WS_VSCROLL: the bar comes and goes as the items need it
  bool hscroll = false;  // created with WS_HSCROLL: a bar shows while the horizontal extent is wider
  int left = 0;          // how far the items are scrolled to the left (pixels, single column only)
  int tabStop = 32;      // LBS_USETABSTOPS: the distance between tab stops in dialog units (4 per average character)

  // Read from the window on each call, so the predicates below follow a later style change.
  // vscroll and hscroll, in contrast, are copied once on WM_CREATE.
  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
  bool Multiple() const { return (Style() & LBS_MULTIPLESEL) != 0; }
  bool Extended() const { return (Style() & LBS_EXTENDEDSEL) != 0; }
  bool AnyMulti() const { return Multiple() || Extended(); }
  bool Variable() const { return (Style() & LBS_OWNERDRAWVARIABLE) != 0; }
  bool OwnerDraw() const { return (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  // A list that is not owner-drawn holds strings whether or not LBS_HASSTRINGS is set; the bit
  // matters only for owner-drawn lists.
  bool HasStrings() const { return !OwnerDraw() || (Style() & LBS_HASSTRINGS); }
  bool NoData() const { return (Style() & LBS_NODATA) != 0; }
  // Multiple columns: items run down a column of fixed-height rows, then on in the next column; the
  // first visible item starts a column.
  bool MultiColumn() const { return (Style() & LBS_MULTICOLUMN) != 0 && !Variable(); }
  // Whole rows per column: a client height of 100 with items of 16 gives 6. The two lower bounds
  // prevent a division by zero while no height is set, and a zero result that callers would divide
  // by.
  int Rows() const { return std::max(1, ClientHeight() / std::max(1, itemHeight)); }
  int ColumnWidth() const { return columnWidth > 0 ? columnWidth : 120; }
  int ClientWidth() const {
    RECT c{};
    GetClientRect(hwnd, &c);
    return c.right - c.left;
  }
  // Counts whole columns only: 300 pixels with columns of 120 give 2, and a client narrower than
  // one column still counts as 1.
  int VisibleColumns() const { return std::max(1, ClientWidth() / ColumnWidth()); }
  // With LBS_NODATA this can exceed items.size(), so an index below Count() is not necessarily a
  // valid index into items. Code that reads items for such lists has to check against
  // items.size().
  int Count() const { return NoData() ? nodataCount : static_cast<int>(items.size()); }
  // An index outside the items falls back to the common height, so callers may pass one without
  // checking.
  int HeightOf(int i) const {
    if (Variable() && i >= 0 && i < static_cast<int>(items.size())) return items[static_cast<size_t>(i)].height;
    return itemHeight;
  }
  int ClientHeight() const {
    RECT c{};
    GetClientRect(hwnd, &c);
    return c.bottom - c.top;
  }
  // Items that fit completely from the top item on (at least one).
  int PageSize() const {
    if (MultiColumn()) return Rows() * VisibleColumns();
    // Counts down from the top item: a client height of 50 with items of 16 leaves 34, 18, 2, then
    // -14, so the page is 3. With variable heights the result depends on top and changes as the
    // list scrolls.
    int h = ClientHeight(), n = 0;
    for (int i = top; i < Count(); ++i) {
      h -= HeightOf(i);
      if (h < 0) break;
      ++n;
    }
    return std::max(1, n);
  }
};

ListBox* L(HWND h) { return StateOf<ListBox>(h); }

// Sends WM_COMMAND with the control ID in the low word, the code in the high word and the list's
// handle in lParam. It is a synchronous send, so the receiver's handler runs before this returns,
// and state it may look at has to be settled first.
void NotifyLb(ListBox* l, WORD code) {
  if (!l->notifyTo) return;
  SendMessage(l->notifyTo, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(l->hwnd)), code),
              reinterpret_cast<LPARAM>(l->hwnd));
}

void Redraw(ListBox* l) { InvalidateRect(l->hwnd, nullptr, TRUE); }

// Without item storage there are no selection flags: a single-selection list counts the caret item
// as selected, and a multiple-selection one reports nothing selected.
bool IsSel(const ListBox* l, int i) {
  if (i < 0 || i >= l->Count()) return false;
  if (l->NoData()) return !l->AnyMulti() ? i == l->cur : false;
  return l->items[static_cast<size_t>(i)].selected;
}

// Ignores an index out of range, which SelectSingle relies on when it passes -1 to leave nothing
// selected.
void SetSelBit(ListBox* l, int i, bool on) {
  if (i >= 0 && i < static_cast<int>(l->items.size())) l->items[static_cast<size_t>(i)].selected = on;
}

// The horizontal offset that keeps the extent's right edge no further left than the client's.
int ClampLeft(const ListBox* l, int left) {
  if (!l->hscroll || l->MultiColumn()) return 0;
  // An extent of 500 in a client 200 wide allows offsets 0 to 300; an extent that fits allows only
  // 0.
  return std::clamp(left, 0, std::max(0, l->horizontalExtent - l->ClientWidth()));
}

// Copies the list's state to the scroll bars. It has to run after a change to the item count, the
// heights, the extent, the client size or the scroll position, as the bars do not follow these by
// themselves.
void UpdateScroll(ListBox* l) {
  if (l->hscroll && !l->MultiColumn()) {
    l->left = ClampLeft(l, l->left);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((l->Style() & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
    si.nMin = 0;
    // The scroll range includes its maximum, hence the minus one: extent 500 gives 0 to 499, and
    // with a page of 200 the last position is 300, the same limit that ClampLeft applies.
    si.nMax = std::max(0, l->horizontalExtent - 1);
    si.nPage = static_cast<UINT>(std::max(1, l->ClientWidth()));
    si.nPos = l->left;
    SetScrollInfo(l->hwnd, SB_HORZ, &si, TRUE);
  }
  if (!l->vscroll) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((l->Style() & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
  si.nMin = 0;
  si.nMax = std::max(0, l->Count() - 1);
  // The page is counted in items, like the range and the position, so a thumb position can be
  // passed to SetTop unchanged.
  si.nPage = static_cast<UINT>(l->PageSize());
  si.nPos = l->top;
  if (l->Count() == 0) si.nMax = 0, si.nPage = 1;
  SetScrollInfo(l->hwnd, SB_VERT, &si, TRUE);
}

void SetLeft(ListBox* l, int left) {
  left = ClampLeft(l, left);
  // Comparing after the clamp means that scrolling against an edge causes no repaint.
  if (left == l->left) return;
  l->left = left;
  UpdateScroll(l);
  Redraw(l);
}

// The one place that limits the vertical position; scroll commands pass it unchecked targets such
// as top - 1 or Count() and depend on the clamping here.
void SetTop(ListBox* l, int top) {
  if (l->MultiColumn()) {
    // The top is rounded down to the start of a column and limited so that the last column stays
    // at the right edge. With 5 rows, 23 items and 2 visible columns the last column is 4 and the
    // first may be at most 3, so a request for item 17 gives column 3 and top 15.
    int rows = l->Rows();
    int lastColumn = std::max(0, (l->Count() - 1) / rows);
    int firstColumn = std::clamp(top / rows, 0, std::max(0, lastColumn - l->VisibleColumns() + 1));
    top = firstColumn * rows;
    if (top == l->top) return;
    l->top = top;
    Redraw(l);
    return;
  }
  int maxTop = std::max(0, l->Count() - 1);
  // the last page ends with the last item
  int h = l->ClientHeight(), first = l->Count();
  // Walks back from the end while whole items still fit. Ten items of 16 in a client height of 50
  // stop at first = 7, so items 7 to 9 form the last page.
  while (first > 0 && h - l->HeightOf(first - 1) >= 0) {
    h -= l->HeightOf(first - 1);
    --first;
  }
  // If even the last item is taller than the client, first is still Count(); the smaller bound
  // then keeps that last item reachable as the top.
  maxTop = std::min(maxTop, std::max(0, first));
  top = std::clamp(top, 0, maxTop);
  if (top == l->top) return;
  l->top = top;
  UpdateScroll(l);
  Redraw(l);
}

// Scrolls as little as possible: an item above the view becomes the first one shown, an item below
// it becomes the last that fits, and an item already in view causes no scrolling. A negative
// index, meaning no item, is ignored.
void EnsureVisible(ListBox* l, int i) {
  if (i < 0) return;
  if (l->MultiColumn()) {
    // A column left of the view becomes the first visible one and a column right of it becomes the
    // last visible one.
    int rows = l->Rows(), col = i / rows, first = l->top / rows;
    if (col < first) SetTop(l, col * rows);
    else if (col >= first + l->VisibleColumns()) SetTop(l, (col - l->VisibleColumns() + 1) * rows);
    return;
  }
  if (i < l->top) {
    SetTop(l, i);
    return;
  }
  // Walks up from item i to find the highest top that still shows i whole.
  int h = l->ClientHeight(), first = i;
  while (first > l->top && h - l->HeightOf(first) >= 0) {
    h -= l->HeightOf(first);
    --first;
  }
  // With a client height of 50, items of 16, top 0 and i = 5, the walk ends at first = 2 with 2
  // pixels left. Item 2 does not fit, so the top becomes 3 and items 3 to 5 show. If i alone is
  // too tall, first is still i and i itself becomes the top.
  if (i >= l->top + l->PageSize()) SetTop(l, first + 1 > i ? i : first + (h < l->HeightOf(first) ? 1 : 0));
}

// Returns client coordinates relative to the current top, also for items outside the view, whose
// rectangles then lie above, below or beside the client area.
RECT ItemRect(const ListBox* l, int i) {
  RECT c{};
  GetClientRect(l->hwnd, &c);
  if (l->MultiColumn()) {
    int rows = l->Rows(), h = l->itemHeight, w = l->ColumnWidth();
    // Integer division rounds toward zero, so items before the top need their own rounding. With 5
    // rows, top 10 and i = 8, the column is -((2 + 4) / 5) = -1, and the row below is ((-2 % 5) +
    // 5) % 5 = 3.
    int col = (i >= l->top ? (i - l->top) / rows : -((l->top - i + rows - 1) / rows));
    int row = ((i - l->top) % rows + rows) % rows;
    return RECT{col * w, row * h, (col + 1) * w, (row + 1) * h};
  }
  // Heights may differ per item, so the position is the sum of the heights between top and i,
  // negative for an item above the top.
  int y = 0;
  if (i >= l->top) {
    for (int k = l->top; k < i; ++k) y += l->HeightOf(k);
  } else {
    for (int k = i; k < l->top; ++k) y -= l->HeightOf(k);
  }
  // A horizontal extent wider than the client area makes the items that wide, scrolled by the offset.
  int right = l->hscroll ? std::max<int>(c.right, c.left + l->horizontalExtent) : c.right;
  return RECT{c.left - l->left, y, right - l->left, y + l->HeightOf(i)};
}

// The item under a client point, clamped to the items, and whether the point was outside them.
int ItemAt(const ListBox* l, int y, bool* outside, int x = 0) {
  *outside = false;
  if (l->Count() == 0) {
    *outside = true;
    return 0;
  }
  if (l->MultiColumn()) {
    int rows = l->Rows();
    // With 5 rows of 16, columns of 120 and top 10, the point (130, 40) lies in row 2 of column 1,
    // which is item 10 + 5 + 2 = 17. An index past the end is flagged as outside before it is
    // clamped to the last item.
    int row = std::clamp(y / std::max(1, l->itemHeight), 0, rows - 1);
    int col = std::max(0, x) / l->ColumnWidth();
    int i = l->top + col * rows + row;
    if (y < 0 || y >= rows * l->itemHeight || i >= l->Count()) *outside = true;
    return std::clamp(i, 0, l->Count() - 1);
  }
  if (y < 0) {
    *outside = true;
    // A point above the client yields the item just before the top, so a drag upward can reach
    // items that are not shown yet.
    return std::max(0, l->top - 1);
  }
  int acc = 0;
  for (int i = l->top; i < l->Count(); ++i) {
    acc += l->HeightOf(i);
    // A boundary belongs to the lower item: with items of 16, y = 15 is the first and y = 16 the
    // second.
    if (y < acc) return i;
  }
  *outside = true;
  return l->Count() - 1;
}

// Asks the window reported to for a height and stores it in the item for a variable list,
// otherwise as the common height. In the variable case the item must already be in items, so
// Insert calls this after inserting.
void Measure(ListBox* l, int index) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(l->hwnd));
  mis.itemID = static_cast<UINT>(index);
  // The font's line height is filled in before asking, so it stands if the receiver leaves the
  // structure alone.
  mis.itemHeight = static_cast<UINT>(std::max(1, LineHeight(l->font)));
  RECT c{};
  GetClientRect(l->hwnd, &c);
  mis.itemWidth = static_cast<UINT>(c.right);
  if (index >= 0 && index < static_cast<int>(l->items.size())) mis.itemData = l->items[static_cast<size_t>(index)].data;
  if (l->notifyTo) SendMessage(l->notifyTo, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (l->Variable() && index >= 0) l->items[static_cast<size_t>(index)].height = static_cast<int>(mis.itemHeight);
  else l->itemHeight = static_cast<int>(std::max<UINT>(1, mis.itemHeight));
}

// Three-way comparison that ignores case by uppercasing both sides, the same folding that Find
// uses.
int Compare(const std::string& a, const std::string& b) {
  String ua = Utf8UpperCase(a), ub = Utf8UpperCase(b);
  return ua < ub ? -1 : ua == ub ? 0 : 1;
}

// A negative index means the list picks the place: the sorted position with LBS_SORT, otherwise
// the end. Returns the index used, or LB_ERR for an index past the end.
int Insert(ListBox* l, int index, const char* text, LPARAM raw) {
  Item it;
  if (l->HasStrings()) it.text = text ? text : "";
  else it.data = static_cast<ULONG_PTR>(raw);
  if (index < 0) {
    index = static_cast<int>(l->items.size());
    if ((l->Style() & LBS_SORT) && l->HasStrings()) {
      // The binary search assumes that the items are already in order. upper_bound places a new
      // item after those that compare equal, so equal texts keep the order in which they were
      // added.
      auto pos = std::upper_bound(l->items.begin(), l->items.end(), it.text,
                                  [](const std::string& t, const Item& x) { return Compare(t, x.text) < 0; });
      index = static_cast<int>(pos - l->items.begin());
    }
  }
  if (index > static_cast<int>(l->items.size())) return LB_ERR;
  l->items.insert(l->items.begin() + index, std::move(it));
  // Keeps caret and anchor on the same items: with the caret at 3, an insertion at 3 or before
  // moves it to 4. A value of -1 is never moved, as index is at least 0 here.
  if (l->cur >= index) ++l->cur;
  if (l->anchor >= index) ++l->anchor;
  if (l->Variable()) Measure(l, index);
  UpdateScroll(l);
  Redraw(l);
  return index;
}

std::string TextOf(const ListBox* l, int i) {
  if (i < 0 || i >= static_cast<int>(l->items.size())) return {};
  return l->items[static_cast<size_t>(i)].text;
}

// Searches from the item after start, wraps at the end and looks at start itself last: with 4
// items and start 2 the order is 3, 0, 1, 2. Case is ignored; without exact, a matching beginning
// is enough.
int Find(const ListBox* l, int start, const char* s, bool exact) {
  int n = l->Count();
  if (n == 0 || !s || !l->HasStrings()) return static_cast<int>(LB_ERR);
  String key = Utf8UpperCase(s);
  // A start out of range becomes -1, which makes the search begin at item 0.
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    String t = Utf8UpperCase(TextOf(l, i));
    if (exact ? t == key : t.compare(0, key.size(), key) == 0) return i;
  }
  return static_cast<int>(LB_ERR);
}

// ---- selection ---------------------------------------------------------------------------------------
void SetCaret(ListBox* l, int i) {
  // An unchanged caret returns at once, so this does not scroll the caret item back into view if
  // it was scrolled away.
  if (i == l->cur) return;
  l->cur = i;
  EnsureVisible(l, i);
  Redraw(l);
}

// Single selection: the caret item is the selected item.
bool SelectSingle(ListBox* l, int i) {
  // Has to be worked out before the flags are cleared. The second half catches a caret that was
  // already on i while i was not selected. With i = -1 the steps below clear the selection, caret
  // and anchor.
  bool changed = l->cur != i || (i >= 0 && !IsSel(l, i));
  for (auto& it : l->items) it.selected = false;
  SetSelBit(l, i, true);
  l->cur = i;
  l->anchor = i;
  EnsureVisible(l, i);
  Redraw(l);
  return changed;
}

// Sets the items from a to b, in either order, to on, and clears or keeps the rest. With 1 and 3
// selected, choosing 2 to 4 with clearOthers clears 1 and adds 2 and 4. The result is true only if
// some flag differs from before.
bool SelectRange(ListBox* l, int a, int b, bool on, bool clearOthers) {
  if (a > b) std::swap(a, b);
  bool changed = false;
  for (int i = 0; i < static_cast<int>(l->items.size()); ++i) {
    bool want = (i >= a && i <= b) ? on : (clearOthers ? false : l->items[static_cast<size_t>(i)].selected);
    if (want != l->items[static_cast<size_t>(i)].selected) {
      l->items[static_cast<size_t>(i)].selected = want;
      changed = true;
    }
  }
  Redraw(l);
  return changed;
}

// A user's choice of item i by mouse or key; returns whether the selection changed.
bool Choose(ListBox* l, int i, bool shift, bool ctrl, bool toggle) {
  // With LBS_NOSEL the caret still moves, but no item gets selected and no change is reported.
  if (l->Count() == 0 || (l->Style() & LBS_NOSEL)) {
    SetCaret(l, std::clamp(i, 0, std::max(0, l->Count() - 1)));
    return false;
  }
  i = std::clamp(i, 0, l->Count() - 1);
  if (!l->AnyMulti()) return SelectSingle(l, i);
  bool changed = false;
  if (l->Multiple()) {
    // In a multiple-selection list only a toggle changes the selection; without it the choice just
    // moves the caret.
    if (toggle) {
      SetSelBit(l, i, !IsSel(l, i));
      changed = true;
      Redraw(l);
    }
  } else if (shift) {
    if (l->anchor < 0) l->anchor = i;
    // The anchor stays where it is, so repeated shift choices resize one range: from anchor 2,
    // choosing 5 and then 3 leaves 2 to 3 selected. Holding ctrl as well keeps the items outside
    // the range.
    changed = SelectRange(l, l->anchor, i, true, !ctrl);
  } else if (ctrl) {
    if (toggle) {
      SetSelBit(l, i, !IsSel(l, i));
      changed = true;
      l->anchor = i;
    }
  } else {
    // A plain choice replaces the whole selection and starts later ranges from this item.
    changed = SelectRange(l, i, i, true, true);
    l->anchor = i;
  }
  SetCaret(l, i);
  Redraw(l);
  return changed;
}

// ---- painting ----------------------------------------------------------------------------------------
void Paint(ListBox* l) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(l->hwnd, &ps);
  RECT c{};
  GetClientRect(l->hwnd, &c);
  bool enabled = IsWindowEnabled(l->hwnd);
  // The default colours are set before WM_CTLCOLORLISTBOX is sent, so its handler can replace them
  // in the same DC; the text colour is read back afterwards for the unselected items.
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HBRUSH bg = l->notifyTo ? reinterpret_cast<HBRUSH>(SendMessage(l->notifyTo, WM_CTLCOLORLISTBOX,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(l->hwnd)))
                          : nullptr;
  if (!bg) bg = GetSysColorBrush(COLOR_WINDOW);
  // A disabled list is drawn in the gray colour whatever text colour the handler chose.
  COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(dc, &c, bg);
  for (int i = l->top; i < l->Count(); ++i) {
    RECT r = ItemRect(l, i);
    // Items are laid out in order, so the first one past the bottom edge, or past the right edge
    // with columns, ends the loop.
    if (l->MultiColumn() ? r.left >= c.right : r.top >= c.bottom) break;
    bool sel = IsSel(l, i);
    bool focus = l->focused && i == l->cur;
    // The receiver of WM_DRAWITEM draws the whole item including its selection and focus marks, so
    // the default drawing below is skipped.
    if (l->OwnerDraw()) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_LISTBOX;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(l->hwnd));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      dis.hwndItem = l->hwnd;
      dis.hDC = dc;
      dis.rcItem = r;
      // Items without storage have no value of their own and pass 0; the receiver identifies them
      // by itemID.
      dis.itemData = i < static_cast<int>(l->items.size()) ? l->items[static_cast<size_t>(i)].data : 0;
      if (l->notifyTo) SendMessage(l->notifyTo, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    if (l->Style() & LBS_USETABSTOPS) {
      // Tabs in the items' texts jump to the next stop.
      HGDIOBJ old = l->font ? SelectObject(dc, l->font) : nullptr;
      const int mode = SetBkMode(dc, TRANSPARENT);
      std::string item = TextOf(l, i);
      RECT tr{r.left + 2, r.top, r.right, r.bottom};
      DRAWTEXTPARAMS params{};
      params.cbSize = sizeof(params);
      // The stops are kept in dialog units, 4 per average character, while this field counts
      // characters: the default 32 gives 8.
      params.iTabLength = std::max(1, l->tabStop / 4);
      DrawTextEx(dc, item.data(), static_cast<int>(item.size()), &tr,
                 DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | DT_TABSTOP, &params);
      SetBkMode(dc, mode);
      if (old) SelectObject(dc, old);
    } else {
      DrawRun(dc, l->font, r.left + 2, r.top, TextOf(l, i));
    }
    // Drawn last so that neither the highlight nor the text covers it.
    if (focus) DottedFocusRect(dc, r);
  }
  EndPaint(l->hwnd, &ps);
}

// Turns a navigation key into the item it leads to, without moving anything. -2 means that the key
// does not navigate or the list is empty; the caller then handles it otherwise.
int Key(ListBox* l, int vk) {
  int n = l->Count();
  if (n == 0) return -2;
  int cur = std::max(l->cur, 0);
  switch (vk) {
    case VK_UP: return std::max(0, l->cur < 0 ? 0 : cur - 1);
    case VK_DOWN: return l->cur < 0 ? 0 : std::min(n - 1, cur + 1);
    case VK_HOME: return 0;
    case VK_END: return n - 1;
    // One column to the side is Rows() items away: with 5 rows, item 7 leads to 2 on the left and
    // 12 on the right. In a single column these keys are not navigation.
    case VK_LEFT: return l->MultiColumn() ? std::max(0, cur - l->Rows()) : -2;
    case VK_RIGHT: return l->MultiColumn() ? std::min(n - 1, cur + l->Rows()) : -2;
    // Pages overlap by one item: a page of 5 moves by 4. A page of 1 still moves by 1, or the key
    // would do nothing.
    case VK_PRIOR: return std::max(0, cur - (l->PageSize() - 1 > 0 ? l->PageSize() - 1 : 1));
    case VK_NEXT: return std::min(n - 1, cur + (l->PageSize() - 1 > 0 ? l->PageSize() - 1 : 1));
    default: return -2;
  }
}

// Reports selection changes made by the user. The LB_ messages that select items do not come
// through here, so a program's own changes send no LBN_SELCHANGE.
void Notified(ListBox* l, bool changed) {
  if (changed && (l->Style() & LBS_NOTIFY)) NotifyLb(l, LBN_SELCHANGE);
}

LRESULT Handle(ListBox* l, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      // A combo box has already set its own window by now; only an ordinary list falls back to its
      // parent. This has to come before Measure, which sends its question to that window.
      if (!l->notifyTo) l->notifyTo = cs->hwndParent;
      l->vscroll = (cs->style & WS_VSCROLL) != 0;
      l->hscroll = (cs->style & WS_HSCROLL) != 0;
      l->itemHeight = std::max(1, LineHeight(l->font));
      // A fixed owner-drawn list asks for its height once, here, before it has items, so the
      // question carries no item data.
      if (cs->style & LBS_OWNERDRAWFIXED) Measure(l, 0);
      UpdateScroll(l);
      return 0;
    }
    case WM_PAINT: Paint(l); return 0;
    // Claims the background as erased, because Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      l->font = reinterpret_cast<HFONT>(wp);
      // An owner-drawn list keeps the height it was given when the font changes.
      if (!l->OwnerDraw()) l->itemHeight = std::max(1, LineHeight(l->font));
      UpdateScroll(l);
      if (lp) Redraw(l);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
    case WM_SIZE: UpdateScroll(l); Redraw(l); return 0;
    case WM_ENABLE: Redraw(l); return 0;
    case WM_SETFOCUS:
      l->focused = true;
      Redraw(l);
      NotifyLb(l, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l->focused = false;
      Redraw(l);
      NotifyLb(l, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Created before SetFocus, since the focus change sends notifications to other windows and
      // their handlers run in between. If Over() then returns true, the press is dropped before it
      // touches the selection.
      const TPressWatch press;
      if (GetFocus() != h) SetFocus(h);
      if (press.Over()) return 0;
      bool outside = false;
      int i = ItemAt(l, GET_Y_LPARAM(lp), &outside, GET_X_LPARAM(lp));
      if (msg == WM_LBUTTONDBLCLK) {
        // The first click of the pair has already made the selection, so the second only notifies.
        // It starts no tracking, and its button release therefore does nothing.
        if (!outside && (l->Style() & LBS_NOTIFY)) NotifyLb(l, LBN_DBLCLK);
        return 0;
      }
      if (l->Count() == 0) return 0;
      // A press beside the items leaves a multiple selection alone, while a single-selection list
      // takes the nearest item that ItemAt returned.
      if (outside && l->AnyMulti()) return 0;
      // Choose stands on the left of the || so that it runs even when a change is already
      // recorded. The notification waits for the end of the drag, so one drag sends at most one
      // LBN_SELCHANGE.
      l->changed = Choose(l, i, (wp & MK_SHIFT) != 0, (wp & MK_CONTROL) != 0, true) || l->changed;
      l->tracking = true;
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (l->tracking && !l->Multiple()) {
        bool outside = false;
        int y = GET_Y_LPARAM(lp);
        // Dragging past the top or bottom scrolls one item per mouse move. It has to come before
        // ItemAt, which works from the new top.
        if (y < 0 && l->top > 0) SetTop(l, l->top - 1);
        if (y >= l->ClientHeight()) SetTop(l, l->top + 1);
        int i = ItemAt(l, y, &outside, GET_X_LPARAM(lp));
        // Acts only when the pointer reaches another item. An extended list treats the drag as a
        // shift choice, stretching the range from the anchor set by the press.
        if (i != l->cur) l->changed = Choose(l, i, l->Extended(), false, false) || l->changed;
      }
      return 0;
    case WM_LBUTTONUP:
      if (l->tracking) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that case would otherwise
        // take this for an interrupted drag and send the notification itself.
        l->tracking = false;
        ReleaseCapture();
        bool changed = l->changed;
        l->changed = false;
        Notified(l, changed);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The capture was lost without a button release. The selection made so far stays, so it is
      // reported here.
      if (l->tracking) {
        l->tracking = false;
        Notified(l, std::exchange(l->changed, false));
      }
      return 0;
    case WM_KEYDOWN: {
      int target = Key(l, static_cast<int>(wp));
      bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
      if (target != -2) {
        // Here the arrow keys move only the caret, so the user can reach an item without
        // disturbing the selection and then toggle it with the space bar.
        if (l->Multiple() || (l->Extended() && ctrl && !shift)) {
          SetCaret(l, target);
          return 0;
        }
        Notified(l, Choose(l, target, shift && l->Extended(), false, false));
        return 0;
      }
      if (wp == VK_SPACE && l->AnyMulti() && l->cur >= 0) {
        // Passing ctrl as true makes an extended list toggle the caret item and keep the other
        // selected items, instead of selecting it alone.
        Notified(l, Choose(l, l->cur, shift && l->Extended(), true, true));
        return 0;
      }
      break;
    }
    case WM_CHAR: {
      if (wp < 32 || !l->HasStrings()) return 0;
      std::string key = Utf8FromCodePoint(static_cast<char32_t>(wp));
      // The search starts after the caret, so typing the same letter again steps through the items
      // that begin with it and wraps to the first.
      int i = Find(l, l->cur, key.c_str(), false);
      if (i >= 0) Notified(l, Choose(l, i, false, false, false));
      return 0;
    }
    // One full notch is 120: rolling up gives top - 3. Multiplying before dividing lets smaller
    // steps count, so a delta of 40 still moves one item.
    case WM_MOUSEWHEEL: SetTop(l, l->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA); return 0;
    case WM_HSCROLL: {
      // A line is the width of an average character, as the items' text is measured.
      const int line = std::max(1, LineHeight(l->font) / 2), page = std::max(1, l->ClientWidth());
      switch (LOWORD(wp)) {
        case SB_LINELEFT: SetLeft(l, l->left - line); break;
        case SB_LINERIGHT: SetLeft(l, l->left + line); break;
        case SB_PAGELEFT: SetLeft(l, l->left - page); break;
        case SB_PAGERIGHT: SetLeft(l, l->left + page); break;
        case SB_LEFT: SetLeft(l, 0); break;
        case SB_RIGHT: SetLeft(l, l->horizontalExtent); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetLeft(l, static_cast<SHORT>(HIWORD(wp))); break;
        default: break;
      }
      return 0;
    }
    case WM_VSCROLL:
      switch (LOWORD(wp)) {
        case SB_LINEUP: SetTop(l, l->top - 1); break;
        case SB_LINEDOWN: SetTop(l, l->top + 1); break;
        case SB_PAGEUP: SetTop(l, l->top - l->PageSize()); break;
        case SB_PAGEDOWN: SetTop(l, l->top + l->PageSize()); break;
        case SB_TOP: SetTop(l, 0); break;
        // Deliberately past the end; SetTop reduces it to the start of the last page.
        case SB_BOTTOM: SetTop(l, l->Count()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(l, static_cast<SHORT>(HIWORD(wp))); break;
        default: break;
      }
      return 0;

    // ---- LB_ messages ----
    case LB_ADDSTRING: return Insert(l, -1, reinterpret_cast<const char*>(lp), lp);
    // A negative index is replaced by the end of the list, so Insert never takes its sorting path
    // for this message, even with LBS_SORT.
    case LB_INSERTSTRING: return Insert(l, static_cast<int>(static_cast<LONG>(wp)) < 0 ? static_cast<int>(l->items.size()) : static_cast<int>(wp), reinterpret_cast<const char*>(lp), lp);
    case LB_DELETESTRING: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(l->items.size())) return LB_ERR;
      l->items.erase(l->items.begin() + i);
      // Deleting the caret item leaves no caret, while a caret further down moves up with its
      // item. The anchor follows the same rule: deleting 3 turns anchor 5 into 4 and anchor 3 into
      // -1.
      if (l->cur == i) l->cur = -1;
      else if (l->cur > i) --l->cur;
      if (l->anchor >= i) l->anchor = l->anchor == i ? -1 : l->anchor - 1;
      // Brings the top back into range for the shorter list. SetTop returns early when the top
      // stays the same, so the scroll bar and the repaint need the two calls after it.
      SetTop(l, l->top);
      UpdateScroll(l);
      Redraw(l);
      return static_cast<LRESULT>(l->items.size());
    }
    case LB_RESETCONTENT:
      l->items.clear();
      l->nodataCount = 0;
      l->cur = l->anchor = -1;
      l->top = 0;
      UpdateScroll(l);
      Redraw(l);
      return 0;
    case LB_SETCOUNT:
      if (!l->NoData()) return LB_ERR;
      l->nodataCount = static_cast<int>(wp);
      UpdateScroll(l);
      Redraw(l);
      return 0;
    case LB_INITSTORAGE: return l->Count();
    case LB_GETCOUNT: return l->Count();
    case LB_GETTEXT: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(l->items.size()) || !lp) return LB_ERR;
      if (!l->HasStrings()) {
        // A list without strings hands out the item's value instead, so the buffer must hold a
        // ULONG_PTR.
        std::memcpy(reinterpret_cast<void*>(lp), &l->items[static_cast<size_t>(i)].data, sizeof(ULONG_PTR));
        return sizeof(ULONG_PTR);
      }
      const std::string& t = l->items[static_cast<size_t>(i)].text;
      // Copies the terminating zero as well, but the result does not count it. The caller's buffer
      // needs one byte more than LB_GETTEXTLEN returns; both lengths are in bytes.
      std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(l->items.size())) return LB_ERR;
      return l->HasStrings() ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    }
    case LB_GETITEMDATA: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(l->items.size())) return LB_ERR;
      return static_cast<LRESULT>(l->items[static_cast<size_t>(i)].data);
    }
    case LB_SETITEMDATA: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(l->items.size())) return LB_ERR;
      l->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
      return TRUE;
    }
    case LB_SETCURSEL: {
      if (l->AnyMulti()) return LB_ERR;
      int i = static_cast<int>(static_cast<LONG>(wp));
      // -1 is the normal way to clear the selection, and it returns LB_ERR although the clearing
      // is done.
      if (i < 0 || i >= l->Count()) {
        SelectSingle(l, -1);
        return LB_ERR;
      }
      SelectSingle(l, i);
      return i;
    }
    case LB_GETCURSEL:
      // With multiple selection this is the caret item, selected or not. A single-selection list
      // reports its caret only if it is selected, as LB_SETCARETINDEX can move the caret alone.
      if (l->AnyMulti()) return l->cur;
      return l->cur >= 0 && IsSel(l, l->cur) ? l->cur : LB_ERR;
    case LB_SETSEL: {
      if (!l->AnyMulti()) return LB_ERR;
      int i = static_cast<int>(static_cast<LONG>(lp));
      // -1 applies the new state to all items and leaves caret and anchor where they are.
      if (i == -1) {
        SelectRange(l, 0, l->Count() - 1, wp != 0, false);
        return 0;
      }
      if (i < 0 || i >= l->Count()) return LB_ERR;
      SetSelBit(l, i, wp != 0);
      // Selecting moves the caret without scrolling to it, and sets the anchor only if there was
      // none; deselecting moves neither.
      if (wp) {
        l->cur = i;
        if (l->anchor < 0) l->anchor = i;
      }
      Redraw(l);
      return 0;
    }
    case LB_GETSEL: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= l->Count()) return LB_ERR;
      return IsSel(l, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!l->AnyMulti()) return LB_ERR;
      return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!l->AnyMulti()) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      int n = 0;
      // wParam is the capacity of the caller's array; indexes are written in ascending order until
      // it is full.
      for (int i = 0; i < static_cast<int>(l->items.size()) && n < static_cast<int>(wp); ++i)
        if (l->items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
      if (!l->AnyMulti()) return LB_ERR;
      SelectRange(l, LOWORD(lp), std::min<int>(HIWORD(lp), l->Count() - 1), wp != 0, false);
      return 0;
    case LB_SELITEMRANGEEX: {
      if (!l->AnyMulti()) return LB_ERR;
      int a = static_cast<int>(wp), b = static_cast<int>(lp);
      // The order of the ends decides the action: 2 and 5 select items 2 to 5, 5 and 2 deselect
      // the same items, and equal ends select one.
      if (a <= b) SelectRange(l, a, std::min(b, l->Count() - 1), true, false);
      else SelectRange(l, b, std::min(a, l->Count() - 1), false, false);
      return 0;
    }
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= l->Count()) return LB_ERR;
      SetCaret(l, i);
      return 0;
    }
    case LB_GETCARETINDEX: return l->cur < 0 ? 0 : l->cur;
    case LB_SETANCHORINDEX: l->anchor = static_cast<int>(wp); return 0;
    case LB_GETANCHORINDEX: return l->anchor;
    case LB_GETTOPINDEX: return l->top;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wp);
      // An empty list accepts any index that is not negative, and SetTop reduces it to 0.
      if (i < 0 || (i >= l->Count() && l->Count() > 0)) return LB_ERR;
      SetTop(l, i);
      return 0;
    }
    case LB_GETITEMRECT: {
      int i = static_cast<int>(wp);
      // Index 0 is allowed on an empty list and gives the rectangle that a first item would take.
      if (!lp || i < 0 || (i >= l->Count() && !(i == 0 && l->Count() == 0))) return LB_ERR;
      *reinterpret_cast<RECT*>(lp) = ItemRect(l, i);
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = ItemAt(l, GET_Y_LPARAM(lp), &outside, GET_X_LPARAM(lp));
      RECT c{};
      GetClientRect(h, &c);
      // ItemAt does not look at x in a single column, so a point beside the client area is caught
      // here. The low word of the result holds the nearest item and the high word is 1 for a point
      // outside.
      if (!PtInRect(&c, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) outside = true;
      return MAKELRESULT(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case LB_GETITEMHEIGHT: return l->HeightOf(l->Variable() ? static_cast<int>(wp) : 0);
    case LB_SETITEMHEIGHT: {
      int hgt = LOWORD(lp);
      if (hgt <= 0 || hgt > 255) return LB_ERR;
      if (l->Variable()) {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= static_cast<int>(l->items.size())) return LB_ERR;
        l->items[static_cast<size_t>(i)].height = hgt;
      } else {
        l->itemHeight = hgt;
      }
      UpdateScroll(l);
      Redraw(l);
      return 0;
    }
    case LB_FINDSTRING: return Find(l, static_cast<int>(static_cast<LONG>(wp)), reinterpret_cast<const char*>(lp), false);
    case LB_FINDSTRINGEXACT: return Find(l, static_cast<int>(static_cast<LONG>(wp)), reinterpret_cast<const char*>(lp), true);
    case LB_SELECTSTRING: {
      int i = Find(l, static_cast<int>(static_cast<LONG>(wp)), reinterpret_cast<const char*>(lp), false);
      if (i < 0) return LB_ERR;
      // With multiple selection the found item only gets the caret; its selection flag stays as it
      // was.
      if (l->AnyMulti()) SetCaret(l, i);
      else SelectSingle(l, i);
      return i;
    }
    case LB_GETHORIZONTALEXTENT: return l->horizontalExtent;
    case LB_SETHORIZONTALEXTENT:
      l->horizontalExtent = std::max(0, static_cast<int>(wp));
      UpdateScroll(l);
      Redraw(l);
      return 0;
    case LB_SETTABSTOPS: {
      // No stops: every 32 dialog units; one: every that many; more: the first sets the spacing here.
      const int* stops = reinterpret_cast<const int*>(lp);
      l->tabStop = wp == 0 || !stops ? 32 : std::clamp(stops[0], 1, 0x7FFF);
      Redraw(l);
      return TRUE;
    }
    case LB_SETCOLUMNWIDTH:
      l->columnWidth = static_cast<int>(wp);
      Redraw(l);
      return 0;
    default: break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

// The combo box gives its list the window to report to before the list is created.
void SetListNotifyWindow(HWND list, HWND to) {
  // Has an effect only once the list's state exists, that is, after its WM_NCCREATE.
  if (ListBox* l = L(list)) l->notifyTo = to;
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListBox* l = L(h);
  if (msg == WM_NCCREATE) {
    // The state is attached to the window before the default handling runs, so messages that
    // follow find it. Messages that arrive without state go to DefWindowProc.
    l = new ListBox();
    l->hwnd = h;
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    // a combo box passes itself as the creation parameter of its list
    if (cs && cs->lpCreateParams) l->notifyTo = reinterpret_cast<HWND>(cs->lpCreateParams);
    SetState(h, l);
    return DefWindowProc(h, msg, wp, lp);
  }
  if (!l) return DefWindowProc(h, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // Detached before it is deleted, so a message sent during the final default handling finds no
    // state rather than a dangling pointer.
    SetState(h, nullptr);
    delete l;
    return DefWindowProc(h, msg, wp, lp);
  }
  return Handle(l, h, msg, wp, lp);
}

}  // namespace winapi::ctl
