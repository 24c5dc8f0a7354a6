// The list view ("SysListView32") and its header ("SysHeader32"): items with sub-item texts, images,
// states and data, or virtual items (LVS_OWNERDATA) whose every text and image comes through
// LVN_GETDISPINFO; columns; selection and focus with LVN_ITEMCHANGING/ED; activation, column clicks,
// drag start, key notifications; label editing in an "EDIT"; hit tests and scrolling.
//
// The report view lays rows under the header; the list and small-icon views use the same rows without
// a header; the icon view places items in a grid of cells. Images come from the small image list (the
// normal one in the icon view) with the overlay of the item's state.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/Utf8.h"
#include "winapi/detail/Ctl.h"

namespace winapi::ctl {

namespace {

// Stands for a colour nobody has set. Paint and the colour getters swap it for the system colour
// at the moment of use, so the list picks up the current system colours without storing them.
constexpr COLORREF kNoColor = 0xFFFFFFFF;
// Fixed cell width in pixels. IconColumns divides the client width by it, so a client 300 wide
// holds 4 cells per row.
constexpr int kIconCellWidth = 75;
// Side of the box reserved for an icon, whatever size the image list really has. Hit tests and
// label positions depend on this box, not on the image.
constexpr int kIconSize = 32;

// texts and callback run in parallel and must be resized together. Both are indexed by sub-item
// number, not by column position; the remaining fields belong to the whole item.
struct LvItem {
  std::vector<std::string> texts;  // per sub-item
  std::vector<bool> callback;      // per sub-item: LPSTR_TEXTCALLBACK
  int image = 0;
  UINT state = 0;
  LPARAM param = 0;
  int indent = 0;
};

// subItem ties a displayed column to an entry of LvItem::texts. Inserting or deleting a column
// therefore leaves the items' texts and the other columns' numbers as they are.
struct Column {
  int fmt = LVCFMT_LEFT;
  int width = 60;
  std::string text;
  int subItem = 0;
};

// State of one list view window, created in WM_NCCREATE and deleted in WM_NCDESTROY by
// ListViewProc. Rows live either in items or, with LVS_OWNERDATA, in virtualCount and
// virtualStates; Count, StateOf and PutState hide that difference from the selection, scrolling
// and painting code.
struct ListView {
  HWND hwnd = nullptr;
  HWND header = nullptr;
  HWND edit = nullptr;
  // The edit's own window procedure, to which ListViewEditSubclass forwards.
  WNDPROC editProc = nullptr;
  // Index of the item whose label is being edited, -1 for none. LVM_DELETEITEM moves it down when
  // an earlier item goes.
  int editing = -1;
  std::vector<LvItem> items;
  std::vector<UINT> virtualStates;  // LVS_OWNERDATA: the control keeps selection and focus
  int virtualCount = 0;
  std::vector<Column> columns;
  // Indexed by the LVSIL_ constants. The handles are borrowed: deleting this struct does not
  // destroy the lists.
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  COLORREF bk = kNoColor, text = kNoColor, textBk = kNoColor;
  DWORD exStyle = 0;
  // State bits whose value the parent supplies. Display asks for them through LVN_GETDISPINFO even
  // for ordinary items.
  UINT callbackMask = 0;
  HFONT font = nullptr;
  // In the icon view this is an item index too, not a row number; SetTop rounds it to the first
  // item of a row.
  int top = 0;  // first visible row
  int left = 0;  // the report view scrolled sideways by this many pixels
  // Anchor of a range selection with Shift, -1 for none. It is an index, so inserting and deleting
  // items must shift it.
  int mark = -1;
  bool focused = false;
  // Item under a held mouse button that may still turn into a drag. It returns to -1 when the drag
  // starts, the button goes up or the capture is lost.
  int pressed = -1;
  POINT pressAt{};
  bool pressRight = false;

  // Read from the window each time, so a style changed with SetWindowLong takes effect without a
  // copy to update.
  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
  DWORD View() const { return Style() & LVS_TYPEMASK; }
  bool Virtual() const { return (Style() & LVS_OWNERDATA) != 0; }
  int Count() const { return Virtual() ? virtualCount : static_cast<int>(items.size()); }
  // Gives 0 without a list or when the size cannot be read, so the maximum taken in RowHeight
  // falls back to the text height.
  int IconSize(WPARAM which, bool height) const {
    int cx = 0, cy = 0;
    if (!images[which] || !ImageList_GetIconSize(images[which], &cx, &cy)) return 0;
    return height ? cy : cx;
  }
  // At least 3, which lets other code divide by it. With a text line of 13 and images 16 high the
  // row is max(15, 16) = 16.
  int RowHeight() const { return std::max(std::max(1, LineHeight(font)) + 2, IconSize(LVSIL_SMALL, true)); }
  bool HasHeader() const { return View() == LVS_REPORT && !(Style() & LVS_NOCOLUMNHEADER); }
  // Zero without a header, so that rows begin at the top of the client. A text line of 13 gives
  // 19.
  int HeaderHeight() const { return HasHeader() ? std::max(1, LineHeight(font)) + 6 : 0; }
  // Out-of-range indices read as no state. virtualStates may be shorter than virtualCount, and the
  // entries it lacks also count as 0.
  UINT StateOf(int i) const {
    if (i < 0 || i >= Count()) return 0;
    if (Virtual()) return i < static_cast<int>(virtualStates.size()) ? virtualStates[static_cast<size_t>(i)] : 0;
    return items[static_cast<size_t>(i)].state;
  }
  // Stores without telling the parent; ChangeState is the way to change a state with
  // notifications. The index must already lie within the list. The virtual vector grows only as
  // far as the highest index written.
  void PutState(int i, UINT s) {
    if (Virtual()) {
      if (static_cast<int>(virtualStates.size()) <= i) virtualStates.resize(static_cast<size_t>(i) + 1, 0);
      virtualStates[static_cast<size_t>(i)] = s;
    } else {
      items[static_cast<size_t>(i)].state = s;
    }
  }
};

// Null before WM_NCCREATE has stored the state and again after WM_NCDESTROY, so callers that start
// from a parent window have to check it.
ListView* V(HWND h) { return StateOf<ListView>(h); }

// Fills in the common header and sends it synchronously, so the parent may call back into the
// control, and even change its items, before this returns. The header must be the first member of
// the larger structure, since the parent casts lParam to that structure. Without a parent the
// answer is 0, which reads as no veto.
LRESULT SendNotify(ListView* v, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = v->hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(v->hwnd));
  hdr->code = code;
  HWND parent = GetParent(v->hwnd);
  return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// lParam carries the item's own data for stored items. It stays 0 for virtual items and for an
// index of -1, as used by column clicks and LVN_DELETEALLITEMS.
LRESULT NotifyItem(ListView* v, UINT code, int item, int sub = 0, POINT at = POINT{0, 0}) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = at;
  if (item >= 0 && !v->Virtual() && item < v->Count()) nm.lParam = v->items[static_cast<size_t>(item)].param;
  return SendNotify(v, code, &nm.hdr);
}

void Redraw(ListView* v) { InvalidateRect(v->hwnd, nullptr, TRUE); }

// What an item shows of one sub-item: asked of the parent for virtual items and callback parts.
struct Shown {
  std::string text;
  int image = 0;
  UINT state = 0;
};

// Starts from what the control holds, gathers in ask the wanted parts that only the parent knows,
// and sends one LVN_GETDISPINFO for them. If nothing needs asking, no notification goes out. An
// index outside the list gives an empty result.
Shown Display(ListView* v, int i, int sub, UINT want) {
  Shown s;
  if (i < 0 || i >= v->Count()) return s;
  UINT ask = 0;
  if (!v->Virtual()) {
    const LvItem& it = v->items[static_cast<size_t>(i)];
    if (sub < static_cast<int>(it.texts.size())) s.text = it.texts[static_cast<size_t>(sub)];
    if ((want & LVIF_TEXT) && sub < static_cast<int>(it.callback.size()) && it.callback[static_cast<size_t>(sub)]) ask |= LVIF_TEXT;
    s.image = it.image;
    // The image belongs to the whole item, so the parent is asked for it only with sub-item 0.
    if ((want & LVIF_IMAGE) && it.image == I_IMAGECALLBACK && sub == 0) ask |= LVIF_IMAGE;
    s.state = it.state;
    if ((want & LVIF_STATE) && v->callbackMask) ask |= LVIF_STATE;
  } else {
    // For virtual items the parent is asked for everything wanted; the selection and focus kept
    // here form the starting state.
    ask = want & (LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_INDENT | LVIF_PARAM);
    s.state = v->StateOf(i);
  }
  if (!ask) return s;
  // The parent may write up to 511 characters and a terminator here, or point pszText at a string
  // of its own. Both cases are read back through pszText.
  char buf[512];
  buf[0] = 0;
  NMLVDISPINFO di{};
  di.item.mask = ask;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.state = s.state;
  // Names the bits the parent may decide. For virtual items that is the overlay and state image in
  // addition to the callback mask.
  di.item.stateMask = v->Virtual() ? LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK | v->callbackMask : v->callbackMask;
  di.item.pszText = buf;
  di.item.cchTextMax = sizeof(buf);
  di.item.iImage = s.image;
  if (!v->Virtual()) di.item.lParam = v->items[static_cast<size_t>(i)].param;
  SendNotify(v, LVN_GETDISPINFO, &di.hdr);
  if ((ask & LVIF_TEXT) && di.item.pszText) s.text = di.item.pszText;
  if (ask & LVIF_IMAGE) s.image = di.item.iImage;
  // Only bits inside stateMask come from the answer. A kept state of 0x0003, a mask of 0x0F00 and
  // an answer of 0x0102 give 0x0103, so the parent cannot disturb selection and focus by filling
  // in other bits.
  if (ask & LVIF_STATE) s.state = (s.state & ~di.item.stateMask) | (di.item.state & di.item.stateMask);
  return s;
}

// ---- geometry ----------------------------------------------------------------------------------------
RECT Client(ListView* v) {
  RECT c{};
  GetClientRect(v->hwnd, &c);
  return c;
}

// Column widths are the caller's: their sum is kept within what positions can hold.
int TotalWidth(ListView* v) {
  // Summed in 64 bits so the sum itself cannot overflow before the clamp. A quarter of the int
  // range leaves room for the offsets added and subtracted later.
  int64_t w = 0;
  for (const Column& c : v->columns) w += c.width;
  return static_cast<int>(std::clamp<int64_t>(w, INT32_MIN / 4, INT32_MAX / 4));
}

// The sideways scroll of the rows and the header (the report view's only).
int XOffset(ListView* v) { return v->View() == LVS_REPORT ? v->left : 0; }

// Passing the number of columns gives the right edge of the last one, which is why callers use
// ColumnLeft(v, k + 1) as the right edge of column k. Widths 60 and 100 scrolled by 30 give -30,
// 30 and 130.
int ColumnLeft(ListView* v, int col) {
  int64_t x = 0;
  for (int k = 0; k < col && k < static_cast<int>(v->columns.size()); ++k) x += v->columns[static_cast<size_t>(k)].width;
  return static_cast<int>(std::clamp<int64_t>(x, INT32_MIN / 4, INT32_MAX / 4)) - XOffset(v);
}

// At least 1, because the result serves as divisor and modulus throughout the icon view.
int IconColumns(ListView* v) { return std::max(1, static_cast<int>(Client(v).right / kIconCellWidth)); }
// Two pixels above and two below the icon box, then two text lines for the label. A text line of
// 13 gives 32 + 4 + 26 = 62.
int IconCellHeight(ListView* v) { return kIconSize + 4 + 2 * std::max(1, LineHeight(v->font)); }

// Counts items that fit completely, not rows, so the icon view multiplies by its columns. A client
// 200 high with a header of 19 and rows of 15 holds 181 / 15 = 12; an icon view of 300 by 200 with
// cells 62 high holds 3 * 4 = 12.
int PerPage(ListView* v) {
  RECT c = Client(v);
  if (v->View() == LVS_ICON) return std::max(1, static_cast<int>(c.bottom / IconCellHeight(v))) * IconColumns(v);
  return std::max(1, static_cast<int>((c.bottom - v->HeaderHeight()) / v->RowHeight()));
}

// Includes a gap of 2 pixels before the label. Without a small image list it is 0 and the label
// starts at the row's left edge.
int SmallIconWidth(ListView* v) { return v->images[LVSIL_SMALL] ? v->IconSize(LVSIL_SMALL, false) + 2 : 0; }

// Rectangle of one part of an item in client coordinates. The index is not checked, and items
// scrolled out simply land above or below the client. HitTest inverts this arithmetic, so the two
// must change together.
RECT ItemRect(ListView* v, int i, int part) {
  if (v->View() == LVS_ICON) {
    // Rows count from the one that holds top. With 4 columns and top = 4, item 6 lands in row 0,
    // column 2: its cell starts at x = 150 and its icon box spans 171 to 203.
    int cols = IconColumns(v), row = i / cols - v->top / cols, col = i % cols;
    RECT cell{col * kIconCellWidth, row * IconCellHeight(v), (col + 1) * kIconCellWidth, (row + 1) * IconCellHeight(v)};
    RECT icon{cell.left + (kIconCellWidth - kIconSize) / 2, cell.top + 2, cell.left + (kIconCellWidth + kIconSize) / 2, cell.top + 2 + kIconSize};
    RECT label{cell.left, icon.bottom + 2, cell.right, cell.bottom};
    return part == LVIR_ICON ? icon : part == LVIR_LABEL ? label : cell;
  }
  int y = v->HeaderHeight() + (i - v->top) * v->RowHeight();
  int x = -XOffset(v);
  int width = v->View() == LVS_REPORT ? std::max(TotalWidth(v), 1) : static_cast<int>(Client(v).right);
  // Right limit of the label: the first column in the report view, the full row where there are no
  // columns.
  int col0 = v->View() == LVS_REPORT && !v->columns.empty() ? v->columns[0].width : width;
  RECT bounds{x, y, x + width, y + v->RowHeight()};
  RECT icon{x, y, x + SmallIconWidth(v), y + v->RowHeight()};
  RECT label{icon.right, y, x + col0, y + v->RowHeight()};
  switch (part) {
    case LVIR_ICON: return icon;
    case LVIR_LABEL: return label;
    // The part Paint highlights outside the icon view: the whole row with LVS_EX_FULLROWSELECT,
    // otherwise just the first column, icon included.
    case LVIR_SELECTBOUNDS: return (v->exStyle & LVS_EX_FULLROWSELECT) ? bounds : RECT{x, y, x + col0, y + v->RowHeight()};
    default: return bounds;
  }
}

// Turns a point into an item by division, then compares the point with that item's rectangles to
// name the part. iItem stays -1 unless a part was hit, so callers can test it alone.
void HitTest(ListView* v, LVHITTESTINFO* hi) {
  RECT c = Client(v);
  hi->flags = 0;
  hi->iItem = -1;
  hi->iSubItem = 0;
  POINT p = hi->pt;
  // The outside flags can combine, for example above and to the left, and any of them ends the
  // test before an item is looked up.
  if (p.y < 0) hi->flags |= LVHT_ABOVE;
  if (p.y >= c.bottom) hi->flags |= LVHT_BELOW;
  if (p.x < 0) hi->flags |= LVHT_TOLEFT;
  if (p.x >= c.right) hi->flags |= LVHT_TORIGHT;
  if (hi->flags) return;
  int i = -1;
  if (v->View() == LVS_ICON) {
    int cols = IconColumns(v);
    int col = p.x / kIconCellWidth, row = p.y / IconCellHeight(v);
    // The strip right of the last whole cell belongs to no item. Without this test a point there
    // would yield the first item of the next row.
    if (col < cols) i = v->top + row * cols + col;
  } else if (p.y >= v->HeaderHeight()) {
    // A point inside the header leaves i at -1 and so ends as LVHT_NOWHERE.
    i = v->top + (p.y - v->HeaderHeight()) / v->RowHeight();
  }
  if (i < 0 || i >= v->Count()) {
    hi->flags = LVHT_NOWHERE;
    return;
  }
  RECT icon = ItemRect(v, i, LVIR_ICON), label = ItemRect(v, i, LVIR_LABEL), bounds = ItemRect(v, i, LVIR_BOUNDS);
  if (PtInRect(&icon, p)) hi->flags = LVHT_ONITEMICON;
  else if (PtInRect(&label, p)) hi->flags = LVHT_ONITEMLABEL;
  else if (PtInRect(&bounds, p) && v->View() == LVS_REPORT) hi->flags = (v->exStyle & LVS_EX_FULLROWSELECT) ? LVHT_ONITEMLABEL : LVHT_ONITEMLABEL;
  else hi->flags = LVHT_NOWHERE;
  if (hi->flags != LVHT_NOWHERE) hi->iItem = i;
  // This reports the column's position, not its subItem number. It stays 0 outside the report view
  // and to the right of the last column.
  if (v->View() == LVS_REPORT)
    for (int k = 0; k < static_cast<int>(v->columns.size()); ++k)
      if (p.x >= ColumnLeft(v, k) && p.x < ColumnLeft(v, k + 1)) hi->iSubItem = k;
}

// The sideways offset within what the columns leave beyond the client (none outside the report view).
int ClampLeft(ListView* v, int left) {
  if (v->View() != LVS_REPORT || (v->Style() & LVS_NOSCROLL)) return 0;
  // Columns totalling 500 in a client 300 wide allow offsets from 0 to 200. When everything fits,
  // the upper limit is 0 and the view returns to the left edge.
  return std::clamp(left, 0, std::max(0, TotalWidth(v) - static_cast<int>(Client(v).right)));
}

// Copies the scroll state to both scroll bars. It has to run after changes to the item count,
// columns, font, size or view, since each of them alters a range or a page.
void UpdateScroll(ListView* v) {
  if (v->Style() & LVS_NOSCROLL) return;
  // The columns may have shrunk or the client grown since the offset was set, so it is limited
  // again before being shown.
  v->left = ClampLeft(v, v->left);
  {
    // Columns wider than the client: the report view scrolls sideways.
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // nMax is inclusive, hence the - 1. Columns of 500 and a page of 300 give the range 0 to 499,
    // whose last reachable position is 499 - 300 + 1 = 200, the same limit as in ClampLeft.
    si.nMax = v->View() == LVS_REPORT ? std::max(0, TotalWidth(v) - 1) : 0;
    si.nPage = static_cast<UINT>(v->View() == LVS_REPORT ? std::max<LONG>(1, Client(v).right) : 1);
    si.nPos = v->left;
    SetScrollInfo(v->hwnd, SB_HORZ, &si, TRUE);
  }
  int n = v->Count(), page = PerPage(v);
  if (v->View() == LVS_ICON) {
    int cols = IconColumns(v);
    // The icon view scrolls by rows, so the item count is rounded up to rows: 10 items in 4
    // columns make 3. Page and position are converted in the same way, and WM_VSCROLL multiplies
    // the thumb position back.
    n = (n + cols - 1) / cols;
    page = std::max(1, page / cols);
  }
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = std::max(0, n - 1);
  si.nPage = static_cast<UINT>(page);
  si.nPos = v->View() == LVS_ICON ? v->top / IconColumns(v) : v->top;
  SetScrollInfo(v->hwnd, SB_VERT, &si, TRUE);
}

void SetLeft(ListView* v, int left) {
  left = ClampLeft(v, left);
  if (left == v->left) return;
  v->left = left;
  UpdateScroll(v);
  // The header is a window of its own, and repainting the list does not repaint it. Its captions
  // take the same offset from ColumnLeft and would otherwise stay behind.
  InvalidateRect(v->header, nullptr, TRUE);
  Redraw(v);
}

// Limits and applies a new first item; callers may pass values beyond either end. It repaints only
// when top really changes, so code that altered the items must call Redraw itself.
void SetTop(ListView* v, int top) {
  int step = v->View() == LVS_ICON ? IconColumns(v) : 1;
  int maxTop = std::max(0, v->Count() - PerPage(v));
  // Rounded up to a whole row so that an incomplete last row can be reached. With 10 items, 4
  // columns and a page of 8, the limit goes from 2 to 4 and shows items 4 to 9.
  if (step > 1) maxTop = (maxTop + step - 1) / step * step;
  top = std::clamp(top / step * step, 0, maxTop);
  if (top == v->top) return;
  v->top = top;
  UpdateScroll(v);
  Redraw(v);
}

// Scrolls as little as needed: an item above becomes the first row, an item below the last. In the
// icon view cols - 1 is added because SetTop rounds down. With 4 columns, a page of 8 and item 9,
// 2 + 3 = 5 becomes 4 and shows items 4 to 11, whereas plain 2 would become 0 and leave item 9
// hidden.
void EnsureVisible(ListView* v, int i) {
  if (i < 0 || i >= v->Count()) return;
  int page = PerPage(v);
  if (i < v->top) SetTop(v, i);
  else if (i >= v->top + page) SetTop(v, i - page + 1 + (v->View() == LVS_ICON ? IconColumns(v) - 1 : 0));
}

// ---- state changes -----------------------------------------------------------------------------------
// Changes the bits of `mask` of item i to `state` with LVN_ITEMCHANGING/LVN_ITEMCHANGED; false if vetoed.
bool ChangeState(ListView* v, int i, UINT state, UINT mask) {
  UINT old = v->StateOf(i);
  // Bits outside the mask survive. An item both selected and focused (3), changed to 0 under
  // LVIS_SELECTED (2), keeps the focus (1).
  UINT now = (old & ~mask) | (state & mask);
  // Asking for a state the item already has counts as success and sends nothing, so loops over all
  // items notify only about real changes.
  if (now == old) return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  // The notification carries the complete old and new states, not just the masked bits.
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  // Only stored items send LVN_ITEMCHANGING, so a change to a virtual item cannot be vetoed.
  if (!v->Virtual()) {
    nm.lParam = v->items[static_cast<size_t>(i)].param;
    if (SendNotify(v, LVN_ITEMCHANGING, &nm.hdr)) return false;
  }
  // a single-selection list keeps one selected item
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (v->Style() & LVS_SINGLESEL))
    for (int k = 0; k < v->Count(); ++k)
      if (k != i && (v->StateOf(k) & LVIS_SELECTED)) ChangeState(v, k, 0, LVIS_SELECTED);
  // only one item has the focus
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
    for (int k = 0; k < v->Count(); ++k)
      if (k != i && (v->StateOf(k) & LVIS_FOCUSED)) ChangeState(v, k, 0, LVIS_FOCUSED);
  // Stored after the other items have given up selection or focus. While the parent handles their
  // notifications, it still reads this item's old state.
  v->PutState(i, now);
  nm.hdr = NMHDR{};
  SendNotify(v, LVN_ITEMCHANGED, &nm.hdr);
  Redraw(v);
  return true;
}

// A keep of -1 matches no index and clears the whole selection. The focus is not touched.
void DeselectAllBut(ListView* v, int keep) {
  for (int k = 0; k < v->Count(); ++k)
    if (k != keep && (v->StateOf(k) & LVIS_SELECTED)) ChangeState(v, k, 0, LVIS_SELECTED);
}

// A user's choice of item i by mouse or key.
void Choose(ListView* v, int i, bool shift, bool ctrl, bool toggle) {
  if (i < 0 || i >= v->Count()) return;
  bool single = (v->Style() & LVS_SINGLESEL) != 0;
  // A single-selection list ignores Shift and Ctrl. The old selection is removed first, so its
  // notifications arrive before those of the new item.
  if (single || (!shift && !ctrl)) {
    DeselectAllBut(v, i);
    ChangeState(v, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    v->mark = i;
  } else if (shift) {
    // The anchor stays put while Shift is held. With mark 3, a Shift click on 6 selects 3 to 6,
    // and another on 1 then selects 1 to 3 and drops 4 to 6. Without an anchor the range is the
    // item alone.
    int a = v->mark < 0 ? i : v->mark;
    for (int k = 0; k < v->Count(); ++k) {
      bool in = k >= std::min(a, i) && k <= std::max(a, i);
      // With Ctrl held as well, items outside the range keep their state instead of being
      // deselected.
      if (in || !ctrl) ChangeState(v, k, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    ChangeState(v, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (toggle) {
    // The mask covers both bits, so the item gets the focus whether its selection goes on or off.
    ChangeState(v, i, (v->StateOf(i) & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    v->mark = i;
  } else {
    // Ctrl with a movement key moves only the focus; selection and anchor remain, and Ctrl+Space
    // can then toggle the item reached.
    ChangeState(v, i, LVIS_FOCUSED, LVIS_FOCUSED);
  }
  EnsureVisible(v, i);
}

int Focused(ListView* v) {
  for (int k = 0; k < v->Count(); ++k)
    if (v->StateOf(k) & LVIS_FOCUSED) return k;
  return -1;
}

// Reached from Return, a double click and, with LVS_EX_ONECLICKACTIVATE, a single click. The
// keyboard passes the point 0, 0.
void Activate(ListView* v, int i, POINT at) {
  NMITEMACTIVATE nm{};
  nm.iItem = i;
  nm.ptAction = at;
  nm.uKeyFlags = (GetKeyState(VK_CONTROL) < 0 ? 1u : 0u) | (GetKeyState(VK_SHIFT) < 0 ? 2u : 0u);
  SendNotify(v, LVN_ITEMACTIVATE, &nm.hdr);
}

// ---- label editing -----------------------------------------------------------------------------------
void EndEdit(ListView* v, bool ok);

// Handles the keys and the focus loss that end a label edit and forwards the rest to the original
// procedure. The extra handling applies only while v->edit is this window; EndEdit clears that
// field before destroying it, so messages sent during destruction go straight through.
LRESULT ListViewEditSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListView* v = V(GetParent(h));
  WNDPROC base = v && v->editProc ? v->editProc : EditProc;
  if (v && v->edit == h) {
    if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
      // EndEdit destroys this window, so the message must not be passed on afterwards.
      EndEdit(v, wp == VK_RETURN);
      return 0;
    }
    if (msg == WM_CHAR && (wp == U'\r' || wp == 27)) return 0;
    // Asks a dialog's message loop to leave Return and Escape to the edit, where they would
    // otherwise press the default or cancel button.
    if (msg == WM_GETDLGCODE) return CallWindowProc(base, h, msg, wp, lp) | DLGC_WANTALLKEYS;
    if (msg == WM_KILLFOCUS) {
      LRESULT r = CallWindowProc(base, h, msg, wp, lp);
      // Tested again because the base procedure may already have led to the edit being ended.
      if (v->edit == h) EndEdit(v, true);
      return r;
    }
  }
  return CallWindowProc(base, h, msg, wp, lp);
}

// Opens an edit over the label of item i and returns its window, or null when the index is out of
// range or the parent refuses.
HWND BeginEdit(ListView* v, int i) {
  // an index of -1 cancels the edit in progress
  if (i < 0) {
    EndEdit(v, false);
    return nullptr;
  }
  // One edit runs at a time, and the earlier one is committed. The count is checked after this,
  // since the parent may change the items while handling that commit.
  if (v->edit) EndEdit(v, true);
  if (i >= v->Count()) return nullptr;
  // Scrolling moves the item, so it must come before the label rectangle is computed.
  EnsureVisible(v, i);
  NMLVDISPINFO di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM;
  di.item.iItem = i;
  // Goes through Display so that virtual and callback texts are fetched from the parent.
  Shown s = Display(v, i, 0, LVIF_TEXT);
  if (!v->Virtual()) di.item.lParam = v->items[static_cast<size_t>(i)].param;
  if (SendNotify(v, LVN_BEGINLABELEDIT, &di.hdr)) return nullptr;
  RECT r = ItemRect(v, i, LVIR_LABEL);
  v->editing = i;
  v->edit = CreateWindowEx(0, "EDIT", s.text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                           std::max(static_cast<int>(r.right - r.left), 40), r.bottom - r.top, v->hwnd, nullptr, nullptr, nullptr);
  SendMessage(v->edit, WM_SETFONT, reinterpret_cast<WPARAM>(v->font), FALSE);
  // The old procedure is saved before the subclass is installed, because the subclass needs it
  // from its first message on.
  v->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(v->edit, GWLP_WNDPROC));
  SetWindowLongPtr(v->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListViewEditSubclass));
  SetFocus(v->edit);
  SendMessage(v->edit, EM_SETSEL, 0, -1);
  return v->edit;
}

// Commits or cancels the running edit, and does nothing when there is none. The new text reaches
// the item only if the parent answers LVN_ENDLABELEDIT with a non-zero value.
void EndEdit(ListView* v, bool ok) {
  HWND e = v->edit;
  if (!e) return;
  int i = v->editing;
  // Cleared before anything else, because DestroyWindow and SetFocus cause a WM_KILLFOCUS that
  // would otherwise end the same edit a second time.
  v->edit = nullptr;
  v->editing = -1;
  std::string text;
  if (ok) {
    // One extra place for the terminator GetWindowText writes, then cut to the length it reports:
    // "abc" needs 4 and ends as 3.
    text.resize(static_cast<size_t>(GetWindowTextLength(e)) + 1);
    text.resize(static_cast<size_t>(GetWindowText(e, text.data(), static_cast<int>(text.size()))));
  }
  NMLVDISPINFO di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM;
  di.item.iItem = i;
  // A null text tells the parent that the edit was cancelled.
  di.item.pszText = ok ? text.data() : nullptr;
  di.item.cchTextMax = static_cast<int>(text.size());
  if (!v->Virtual() && i >= 0 && i < v->Count()) di.item.lParam = v->items[static_cast<size_t>(i)].param;
  // Read before the window goes. The list takes the focus back only if the edit still had it, so a
  // user who moved to another control is not pulled back.
  bool focusedInside = GetFocus() == e;
  DestroyWindow(e);
  if (focusedInside) SetFocus(v->hwnd);
  // The index is checked once more because the parent may have removed items while handling the
  // notification. For virtual items the parent has to store the text itself.
  if (SendNotify(v, LVN_ENDLABELEDIT, &di.hdr) && ok && !v->Virtual() && i >= 0 && i < v->Count()) {
    LvItem& it = v->items[static_cast<size_t>(i)];
    if (it.texts.empty()) it.texts.resize(1), it.callback.resize(1);
    it.texts[0] = text;
    // The typed text replaces a callback text; with the flag left on, Display would go on asking
    // the parent.
    it.callback[0] = false;
  }
  Redraw(v);
}

// ---- painting ----------------------------------------------------------------------------------------
// Paints into `given` when the caller hands a device context (WM_PAINT's wParam, as the component
// classes and double buffering do), else between BeginPaint and EndPaint.
void Paint(ListView* v, HDC given) {
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(v->hwnd, &ps);
  RECT c = Client(v);
  HBRUSH bk = CreateSolidBrush(v->bk == kNoColor ? GetSysColor(COLOR_WINDOW) : v->bk);
  FillRect(dc, &c, bk);
  DeleteObject(bk);
  COLORREF fg = v->text == kNoColor ? GetSysColor(COLOR_WINDOWTEXT) : v->text;
  bool showSel = v->focused || (v->Style() & LVS_SHOWSELALWAYS);
  // One row more than fits completely, to draw the one cut off at the bottom.
  int page = PerPage(v) + (v->View() == LVS_ICON ? IconColumns(v) : 1);
  for (int i = v->top; i < v->Count() && i < v->top + page; ++i) {
    // Images are requested only if there is a list to draw them from, which spares the parent
    // needless questions.
    UINT want = LVIF_TEXT | LVIF_STATE | (v->images[LVSIL_SMALL] || v->images[LVSIL_NORMAL] ? LVIF_IMAGE : 0);
    Shown s = Display(v, i, 0, want);
    // The kept state decides selection and focus below, while s.state also holds what the parent
    // supplied, such as the overlay.
    UINT state = v->StateOf(i);
    RECT sel = ItemRect(v, i, v->View() == LVS_ICON ? LVIR_LABEL : LVIR_SELECTBOUNDS);
    COLORREF color = fg;
    if ((state & LVIS_SELECTED) && showSel) {
      // Without the focus, a list with LVS_SHOWSELALWAYS marks its selection in the button colour
      // and keeps the normal text colour.
      FillRect(dc, &sel, GetSysColorBrush(v->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      if (v->focused) color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (state & LVIS_DROPHILITED) {
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    RECT label = ItemRect(v, i, LVIR_LABEL);
    HIMAGELIST list = v->View() == LVS_ICON ? v->images[LVSIL_NORMAL] : v->images[LVSIL_SMALL];
    if (list) {
      RECT icon = ItemRect(v, i, LVIR_ICON);
      // Cut comes with the kept state or, for states the owner supplies (LVM_SETCALLBACKMASK), with the row.
      UINT style = ILD_TRANSPARENT | (s.state & LVIS_OVERLAYMASK) | (((state | s.state) & LVIS_CUT) ? ILD_SELECTED : 0);
      // The real image height centres the image in its box: 16 in a row of 20 starts 2 pixels
      // down. Images taller than the box start at its top edge.
      int cy = v->IconSize(v->View() == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL, true);
      ImageList_Draw(list, s.image, dc, icon.left, icon.top + std::max(0, static_cast<int>(icon.bottom - icon.top) - cy) / 2, style);
    }
    SetTextColor(dc, color);
    // A text wider than its room ends in "..." (the room of a column, in the report view).
    if (v->View() == LVS_ICON) {
      const std::string text = FitText(v->font, s.text, kIconCellWidth - 4);
      int w = TextWidth(v->font, text);
      DrawRun(dc, v->font, label.left + std::max(0, (kIconCellWidth - w) / 2), label.top, text);
    } else {
      DrawRun(dc, v->font, label.left + 2, label.top + 1, FitText(v->font, s.text, static_cast<int>(label.right - label.left) - 4));
    }
    if (v->View() == LVS_REPORT) {
      // Column 0 was drawn above as the label with its icon; the others fetch their text by
      // subItem, so their order is independent of how texts are stored.
      for (int k = 1; k < static_cast<int>(v->columns.size()); ++k) {
        Shown sub = Display(v, i, v->columns[static_cast<size_t>(k)].subItem, LVIF_TEXT);
        SetTextColor(dc, (v->exStyle & LVS_EX_FULLROWSELECT) ? color : fg);
        // Keeps only the alignment bits; fmt may carry further flags.
        int fmt = v->columns[static_cast<size_t>(k)].fmt & 3;
        // Six pixels of padding on each side, so a column of 60 leaves 48 for text. The automatic
        // widths in LVM_SETCOLUMNWIDTH add the same 12.
        const int room = ColumnLeft(v, k + 1) - ColumnLeft(v, k) - 12;
        std::string text = sub.text;
        if (TextWidth(v->font, text) > room) {
          // Blanks that only pad the text toward the far side go first.
          if (fmt == LVCFMT_RIGHT) text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
          else text.erase(text.find_last_not_of(' ') + 1);
          text = FitText(v->font, text, room);
        }
        int x = ColumnLeft(v, k) + 6;
        if (fmt == LVCFMT_RIGHT) x = ColumnLeft(v, k + 1) - 6 - TextWidth(v->font, text);
        else if (fmt == LVCFMT_CENTER) x = (ColumnLeft(v, k) + ColumnLeft(v, k + 1) - TextWidth(v->font, text)) / 2;
        // Whatever is left of a very narrow column stops at the column's edge.
        const int saved = SaveDC(dc);
        // Narrows the existing clip region instead of replacing it. RestoreDC lifts the limit
        // again so that the next column is not clipped to this one.
        IntersectClipRect(dc, ColumnLeft(v, k), label.top, ColumnLeft(v, k + 1) - 2, label.bottom);
        DrawRun(dc, v->font, x, label.top + 1, text);
        RestoreDC(dc, saved);
      }
    }
    // Drawn last, so that neither the selection fill nor the texts cover it.
    if (v->focused && (state & LVIS_FOCUSED)) DottedFocusRect(dc, sel);
  }
  if (!given) EndPaint(v->hwnd, &ps);
}

// Puts the header across the top or hides it. It is hidden rather than destroyed, so switching
// back to the report view can show it again. The window does not exist before WM_CREATE.
void LayoutHeader(ListView* v) {
  if (!v->header) return;
  RECT c = Client(v);
  if (v->HasHeader()) {
    SetWindowPos(v->header, nullptr, 0, 0, c.right, v->HeaderHeight(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    ShowWindow(v->header, SW_HIDE);
  }
}

// Tells the parent about the key, then acts on it. False means the key was not used, and Handle
// passes it to DefWindowProc. Movement keys only compute a target, which Choose then turns into
// selection, focus and scrolling.
bool KeyDown(ListView* v, int vk) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  SendNotify(v, LVN_KEYDOWN, &kd.hdr);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Read after the notification, whose handler may have changed the list.
  int n = v->Count();
  if (n == 0) return false;
  int f = Focused(v);
  int step = v->View() == LVS_ICON ? IconColumns(v) : 1;
  int target;
  switch (vk) {
    // Without a focused item, Up and Down both start at the first item.
    case VK_UP: target = f < 0 ? 0 : f - step; break;
    case VK_DOWN: target = f < 0 ? 0 : f + step; break;
    case VK_LEFT: if (v->View() != LVS_ICON) return false; target = f - 1; break;
    case VK_RIGHT: if (v->View() != LVS_ICON) return false; target = f + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    // Moves one item less than a page: with 12 per page, item 20 leads to 9.
    case VK_PRIOR: target = f - std::max(1, PerPage(v) - 1); break;
    case VK_NEXT: target = f + std::max(1, PerPage(v) - 1); break;
    case VK_SPACE:
      // Plain Space selects just the focused item; with Ctrl it toggles it and leaves the others
      // alone.
      if (f >= 0) Choose(v, f, false, ctrl, true);
      return true;
    case VK_RETURN:
      if (f >= 0) Activate(v, f, POINT{0, 0});
      return true;
    case VK_F2:
      if ((v->Style() & LVS_EDITLABELS) && f >= 0) BeginEdit(v, f);
      return true;
    case 'A':
      if (ctrl && !(v->Style() & LVS_SINGLESEL))
        for (int k = 0; k < n; ++k) ChangeState(v, k, LVIS_SELECTED, LVIS_SELECTED);
      // A plain letter is reported as unused. Ctrl+A counts as handled even in a single-selection
      // list, where it selects nothing.
      return ctrl;
    default: return false;
  }
  // The clamp keeps movement inside the list: Down on item 9 of 10 asks for 10 and stays on 9.
  Choose(v, std::clamp(target, 0, n - 1), shift, ctrl, false);
  return true;
}

// Carries out the messages of a window whose state exists. Cases return their own result; those
// that break, and unknown messages, end in DefWindowProc.
LRESULT Handle(ListView* v, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // The header starts hidden with a dummy size, and LayoutHeader gives it its place. Being a
      // child window, it finds the columns through its parent.
      v->header = CreateWindowEx(0, WC_HEADER, "", WS_CHILD, 0, 0, 10, 10, h, nullptr, nullptr, nullptr);
      LayoutHeader(v);
      UpdateScroll(v);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(v, reinterpret_cast<HDC>(wp)); return 0;
    // Paint fills the whole client itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    // A style change can switch the view or the header, which affects the layout as much as a new
    // size does.
    case WM_STYLECHANGED:
      LayoutHeader(v);
      UpdateScroll(v);
      Redraw(v);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      // The font is borrowed and not deleted here. Header and row heights follow from it, hence
      // the new layout and scroll ranges.
      v->font = reinterpret_cast<HFONT>(wp);
      LayoutHeader(v);
      UpdateScroll(v);
      if (lp) Redraw(v);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(v->font);
    case WM_SETFOCUS: {
      v->focused = true;
      Redraw(v);
      NMHDR hdr{};
      SendNotify(v, NM_SETFOCUS, &hdr);
      return 0;
    }
    case WM_KILLFOCUS: {
      v->focused = false;
      Redraw(v);
      NMHDR hdr{};
      SendNotify(v, NM_KILLFOCUS, &hdr);
      return 0;
    }
    case WM_KEYDOWN:
      if (KeyDown(v, static_cast<int>(wp))) return 0;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // A running label edit is committed before the click can select or scroll anything.
      if (v->edit) EndEdit(v, true);
      // Set up before SetFocus, which runs focus handlers of the parent before it returns. If the
      // watch then reports Over(), the press is dropped.
      const TPressWatch press;
      if (GetFocus() != h) SetFocus(h);
      if (press.Over()) return 0;
      LVHITTESTINFO hi{{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0, -1, 0, 0};
      HitTest(v, &hi);
      if (hi.iItem < 0) {
        // A press on empty space clears the selection unless Shift or Ctrl is held; the focused
        // item keeps its focus.
        if (!(wp & (MK_SHIFT | MK_CONTROL))) DeselectAllBut(v, -1);
        return 0;
      }
      // A right press on a selected item leaves a multiple selection as it is, so a context menu
      // can apply to all of it.
      bool keep = msg == WM_RBUTTONDOWN && (v->StateOf(hi.iItem) & LVIS_SELECTED);
      if (!keep) Choose(v, hi.iItem, (wp & MK_SHIFT) != 0, (wp & MK_CONTROL) != 0, true);
      v->pressed = hi.iItem;
      v->pressAt = hi.pt;
      v->pressRight = msg == WM_RBUTTONDOWN;
      // With the capture, the moves and the release arrive here even when the pointer leaves the
      // window.
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (v->pressed >= 0) {
        int dx = GET_X_LPARAM(lp) - v->pressAt.x, dy = GET_Y_LPARAM(lp) - v->pressAt.y;
        // Small movements within the system's drag distance still count as a click.
        if (std::abs(dx) > GetSystemMetrics(SM_CXDRAG) || std::abs(dy) > GetSystemMetrics(SM_CYDRAG)) {
          // Item and button are copied first, and pressed is cleared before ReleaseCapture, which
          // itself sends WM_CAPTURECHANGED. The drag is then reported with the point of the press,
          // not the current one.
          int i = v->pressed;
          bool right = v->pressRight;
          v->pressed = -1;
          ReleaseCapture();
          NotifyItem(v, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, i, 0, v->pressAt);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      if (v->pressed >= 0) {
        v->pressed = -1;
        ReleaseCapture();
      }
      // The click is reported even on empty space, with iItem -1.
      NMITEMACTIVATE nm{};
      LVHITTESTINFO hi{{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0, -1, 0, 0};
      HitTest(v, &hi);
      nm.iItem = hi.iItem;
      nm.iSubItem = hi.iSubItem;
      nm.ptAction = hi.pt;
      // A zero answer to the right click leads on to WM_CONTEXTMENU in screen coordinates; any
      // other answer means the parent has dealt with it.
      if (!SendNotify(v, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, &nm.hdr) && msg == WM_RBUTTONUP) {
        POINT p = hi.pt;
        ClientToScreen(h, &p);
        SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(p.x, p.y));
      }
      if (msg == WM_LBUTTONUP && hi.iItem >= 0 && (v->exStyle & LVS_EX_ONECLICKACTIVATE)) Activate(v, hi.iItem, hi.pt);
      return 0;
    }
    case WM_CAPTURECHANGED: v->pressed = -1; return 0;
    // Does not set pressed, so holding the second press of a double click starts no drag.
    // NM_DBLCLK goes out before the activation.
    case WM_LBUTTONDBLCLK: {
      LVHITTESTINFO hi{{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0, -1, 0, 0};
      HitTest(v, &hi);
      NMITEMACTIVATE nm{};
      nm.iItem = hi.iItem;
      nm.iSubItem = hi.iSubItem;
      nm.ptAction = hi.pt;
      SendNotify(v, NM_DBLCLK, &nm.hdr);
      if (hi.iItem >= 0) Activate(v, hi.iItem, hi.pt);
      return 0;
    }
    // Three rows per notch. Multiplying before dividing keeps part of a finer turn: a delta of 40
    // gives 3 * 40 / 120 = 1 row.
    case WM_MOUSEWHEEL: SetTop(v, v->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * (v->View() == LVS_ICON ? IconColumns(v) : 1)); return 0;
    case WM_VSCROLL: {
      int step = v->View() == LVS_ICON ? IconColumns(v) : 1;
      switch (LOWORD(wp)) {
        case SB_LINEUP: SetTop(v, v->top - step); break;
        case SB_LINEDOWN: SetTop(v, v->top + step); break;
        case SB_PAGEUP: SetTop(v, v->top - PerPage(v)); break;
        case SB_PAGEDOWN: SetTop(v, v->top + PerPage(v)); break;
        case SB_TOP: SetTop(v, 0); break;
        // Deliberately past the end; SetTop limits it to the last page.
        case SB_BOTTOM: SetTop(v, v->Count()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(v, static_cast<SHORT>(HIWORD(wp)) * step); break;
        default: break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      // A page leaves one line height of overlap, so the reader keeps some context.
      const int line = std::max(1, LineHeight(v->font)), page = std::max<int>(1, Client(v).right - line);
      switch (LOWORD(wp)) {
        case SB_LINELEFT: SetLeft(v, v->left - line); break;
        case SB_LINERIGHT: SetLeft(v, v->left + line); break;
        case SB_PAGELEFT: SetLeft(v, v->left - page); break;
        case SB_PAGERIGHT: SetLeft(v, v->left + page); break;
        case SB_LEFT: SetLeft(v, 0); break;
        case SB_RIGHT: SetLeft(v, TotalWidth(v)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetLeft(v, static_cast<int>(HIWORD(wp))); break;
        default: break;
      }
      return 0;
    }

    // ---- items ----
    case LVM_GETITEMCOUNT: return v->Count();
    case LVM_SETITEMCOUNT:
      if (v->Virtual()) {
        v->virtualCount = static_cast<int>(wp);
        // States past the new end are dropped; otherwise an old selection would reappear when the
        // count grows again.
        if (static_cast<int>(v->virtualStates.size()) > v->virtualCount) v->virtualStates.resize(static_cast<size_t>(v->virtualCount));
        if (v->top > v->virtualCount) v->top = 0;
      }
      UpdateScroll(v);
      Redraw(v);
      return TRUE;
    case LVM_INSERTITEM: {
      auto* it = reinterpret_cast<const LVITEM*>(lp);
      if (!it || v->Virtual()) return -1;
      LvItem item;
      // An item starts with one text, even if empty, because the sorted insertion below reads
      // texts[0] of the items already there.
      item.texts.assign(1, "");
      item.callback.assign(1, false);
      if (it->mask & LVIF_TEXT) {
        // LPSTR_TEXTCALLBACK is a marker value, not a string, so it must be recognised before the
        // pointer is read.
        if (it->pszText == LPSTR_TEXTCALLBACK) item.callback[0] = true;
        else if (it->pszText) item.texts[0] = it->pszText;
      }
      if (it->mask & LVIF_IMAGE) item.image = it->iImage;
      if (it->mask & LVIF_PARAM) item.param = it->lParam;
      // Set directly, without the LVN_ITEMCHANGING and LVN_ITEMCHANGED that ChangeState would
      // send.
      if (it->mask & LVIF_STATE) item.state = it->state & it->stateMask;
      if (it->mask & LVIF_INDENT) item.indent = it->iIndent;
      int pos = std::clamp(it->iItem, 0, v->Count());
      DWORD st = v->Style();
      // A sorting style overrides the requested position. An item with a callback text has nothing
      // to compare here and keeps the position asked for.
      if ((st & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !item.callback[0]) {
        String key = Utf8UpperCase(item.texts[0]);
        pos = 0;
        while (pos < v->Count()) {
          String other = Utf8UpperCase(v->items[static_cast<size_t>(pos)].texts[0]);
          // Stops at the first greater text, ignoring case, so equal texts stay in order of
          // insertion: "B" goes into a, b, b, d at position 3.
          if ((st & LVS_SORTASCENDING) ? other > key : other < key) break;
          ++pos;
        }
      }
      v->items.insert(v->items.begin() + pos, std::move(item));
      // Keeps the anchor on the same item: mark 3 becomes 4 after an insertion at 1.
      if (v->mark >= pos) ++v->mark;
      NotifyItem(v, LVN_INSERTITEM, pos);
      UpdateScroll(v);
      Redraw(v);
      return pos;
    }
    case LVM_DELETEITEM: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= v->Count() || v->Virtual()) return FALSE;
      // The label edit of the item being deleted is cancelled while the item still exists.
      if (v->editing == i) EndEdit(v, false);
      // Sent before the item is erased, so the parent can still read it and release what its
      // lParam refers to.
      NotifyItem(v, LVN_DELETEITEM, i);
      if (v->editing > i) --v->editing;
      v->items.erase(v->items.begin() + i);
      if (v->mark == i) v->mark = -1;
      else if (v->mark > i) --v->mark;
      // Fewer items may lower the largest allowed top, and passing the current value makes SetTop
      // apply the new limit.
      SetTop(v, v->top);
      UpdateScroll(v);
      Redraw(v);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      if (v->edit) EndEdit(v, false);
      // A non-zero answer to LVN_DELETEALLITEMS spares the parent the separate LVN_DELETEITEM for
      // each item.
      if (!v->Virtual() && !NotifyItem(v, LVN_DELETEALLITEMS, -1))
        for (int i = 0; i < v->Count(); ++i) NotifyItem(v, LVN_DELETEITEM, i);
      v->items.clear();
      v->virtualStates.clear();
      v->virtualCount = 0;
      v->top = 0;
      v->mark = -1;
      UpdateScroll(v);
      Redraw(v);
      return TRUE;
    case LVM_GETITEM: {
      auto* it = reinterpret_cast<LVITEM*>(lp);
      if (!it || it->iItem < 0 || it->iItem >= v->Count()) return FALSE;
      Shown s = Display(v, it->iItem, it->iSubItem, it->mask);
      if ((it->mask & LVIF_TEXT) && it->pszText && it->cchTextMax > 0) CopyOut(s.text, it->pszText, static_cast<size_t>(it->cchTextMax));
      if (it->mask & LVIF_IMAGE) it->iImage = s.image;
      if (it->mask & LVIF_STATE) it->state = s.state & it->stateMask;
      if ((it->mask & LVIF_PARAM) && !v->Virtual()) it->lParam = v->items[static_cast<size_t>(it->iItem)].param;
      if ((it->mask & LVIF_INDENT) && !v->Virtual()) it->iIndent = v->items[static_cast<size_t>(it->iItem)].indent;
      return TRUE;
    }
    case LVM_SETITEM:
    case LVM_SETITEMTEXT: {
      auto* it = reinterpret_cast<const LVITEM*>(lp);
      // LVM_SETITEMTEXT passes the index in wParam, LVM_SETITEM inside the structure.
      int i = msg == LVM_SETITEMTEXT ? static_cast<int>(wp) : (it ? it->iItem : -1);
      if (!it || i < 0 || i >= v->Count()) return FALSE;
      UINT mask = msg == LVM_SETITEMTEXT ? LVIF_TEXT : it->mask;
      // Goes through ChangeState, with its notifications and single-selection rule. For virtual
      // items the state is the one part stored here; the rest is the parent's.
      if (mask & LVIF_STATE) ChangeState(v, i, it->state, it->stateMask);
      if (v->Virtual()) return TRUE;
      // Taken after ChangeState, because the parent may insert items while being notified and so
      // move the vector's storage.
      LvItem& item = v->items[static_cast<size_t>(i)];
      if (mask & LVIF_TEXT) {
        size_t sub = static_cast<size_t>(std::max(0, it->iSubItem));
        // Both vectors grow together; sub-items skipped on the way stay empty and are not
        // callbacks.
        if (item.texts.size() <= sub) item.texts.resize(sub + 1), item.callback.resize(sub + 1, false);
        item.callback[sub] = it->pszText == LPSTR_TEXTCALLBACK;
        item.texts[sub] = item.callback[sub] || !it->pszText ? "" : it->pszText;
      }
      if (mask & LVIF_IMAGE) item.image = it->iImage;
      if (mask & LVIF_PARAM) item.param = it->lParam;
      if (mask & LVIF_INDENT) item.indent = it->iIndent;
      Redraw(v);
      return TRUE;
    }
    case LVM_GETITEMTEXT: {
      auto* it = reinterpret_cast<LVITEM*>(lp);
      int i = static_cast<int>(wp);
      if (!it || i < 0 || i >= v->Count() || !it->pszText) return 0;
      return CopyOut(Display(v, i, it->iSubItem, LVIF_TEXT).text, it->pszText, static_cast<size_t>(std::max(it->cchTextMax, 0)));
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEM*>(lp);
      if (!it) return FALSE;
      int i = static_cast<int>(static_cast<LONG>(wp));
      // An index of -1 applies the change to every item, and the result is TRUE even if some
      // changes were vetoed.
      if (i == -1) {
        for (int k = 0; k < v->Count(); ++k) ChangeState(v, k, it->state, it->stateMask);
        return TRUE;
      }
      if (i < 0 || i >= v->Count()) return FALSE;
      return ChangeState(v, i, it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE: return static_cast<LRESULT>(v->StateOf(static_cast<int>(wp)) & static_cast<UINT>(lp));
    // The search leaves out the start itself, so -1 begins at item 0 and feeding back each result
    // walks through the matches. An item must have all requested bits; with none requested, the
    // next item matches.
    case LVM_GETNEXTITEM: {
      int start = static_cast<int>(static_cast<LONG>(wp));
      UINT flags = static_cast<UINT>(lp);
      UINT need = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
      if (flags & LVNI_ABOVE) {
        for (int k = start - 1; k >= 0; --k)
          if ((v->StateOf(k) & need) == need) return k;
        return -1;
      }
      for (int k = start + 1; k < v->Count(); ++k)
        if ((v->StateOf(k) & need) == need) return k;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (int k = 0; k < v->Count(); ++k)
        if (v->StateOf(k) & LVIS_SELECTED) ++n;
      return n;
    }
    case LVM_GETSELECTIONMARK: return v->mark;
    case LVM_SETSELECTIONMARK: {
      int old = v->mark;
      v->mark = static_cast<int>(lp);
      return old;
    }
    case LVM_FINDITEM: {
      auto* fi = reinterpret_cast<const LVFINDINFO*>(lp);
      if (!fi || v->Virtual()) return -1;
      int n = v->Count();
      int start = static_cast<int>(static_cast<LONG>(wp));
      String key = fi->psz ? Utf8UpperCase(fi->psz) : String();
      // Begins after start and, with LVFI_WRAP, ends at start itself: 5 items and start 3 are
      // tried as 4, 0, 1, 2, 3.
      for (int k = 1; k <= n; ++k) {
        int i = start + k;
        if (i >= n) {
          if (!(fi->flags & LVFI_WRAP)) break;
          i -= n;
        }
        const LvItem& it = v->items[static_cast<size_t>(i)];
        if ((fi->flags & LVFI_PARAM) && it.param == fi->lParam) return i;
        if (fi->flags & (LVFI_STRING | LVFI_PARTIAL)) {
          // Callback texts are fetched from the parent, so a string search can send one
          // notification per item.
          String t = Utf8UpperCase(Display(v, i, 0, LVIF_TEXT).text);
          // A partial search compares only the beginning of the text, ignoring case like the full
          // one.
          if ((fi->flags & LVFI_PARTIAL) ? t.compare(0, key.size(), key) == 0 : t == key) return i;
        }
      }
      return -1;
    }
    case LVM_SORTITEMS: {
      auto cmp = reinterpret_cast<PFNLVCOMPARE>(lp);
      if (!cmp || v->Virtual()) return FALSE;
      LPARAM sortParam = static_cast<LPARAM>(wp);
      // The callback receives the items' lParam values, not their indices. Whole items move, so
      // selection and focus travel with them, and equal items keep their order.
      std::stable_sort(v->items.begin(), v->items.end(),
                       [&](const LvItem& a, const LvItem& b) { return cmp(a.param, b.param, sortParam) < 0; });
      Redraw(v);
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      // On entry r->left holds the code of the wanted part; it is read before the result
      // overwrites the rectangle.
      auto* r = reinterpret_cast<RECT*>(lp);
      int i = static_cast<int>(wp);
      if (!r || i < 0 || i >= v->Count()) return FALSE;
      *r = ItemRect(v, i, r->left);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hi = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!hi) return -1;
      HitTest(v, hi);
      return hi->iItem;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(v, static_cast<int>(wp)); return TRUE;
    case LVM_SCROLL: {
      if (v->View() == LVS_REPORT) SetLeft(v, v->left + static_cast<int>(static_cast<LONG>(wp)));
      int dy = static_cast<int>(static_cast<LONG>(lp));
      int unit = v->View() == LVS_ICON ? IconCellHeight(v) : v->RowHeight();
      // Pixels become whole rows, rounded away from zero so that a small distance still scrolls:
      // with rows of 15, 20 gives 2 and -20 gives -2.
      int rows = dy >= 0 ? (dy + unit - 1) / unit : -((-dy + unit - 1) / unit);
      SetTop(v, v->top + rows * (v->View() == LVS_ICON ? IconColumns(v) : 1));
      return TRUE;
    }
    case LVM_GETTOPINDEX: return v->top;
    case LVM_GETCOUNTPERPAGE: return PerPage(v);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: Redraw(v); return TRUE;
    case LVM_ARRANGE: Redraw(v); return TRUE;
    case LVM_GETSTRINGWIDTH: return lp ? TextWidth(v->font, reinterpret_cast<const char*>(lp)) : 0;
    case LVM_EDITLABEL: return reinterpret_cast<LRESULT>(BeginEdit(v, static_cast<int>(static_cast<LONG>(wp))));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(v->edit);
    case LVM_GETCALLBACKMASK: return v->callbackMask;
    case LVM_SETCALLBACKMASK: v->callbackMask = static_cast<UINT>(wp); return TRUE;

    // ---- columns ----
    case LVM_INSERTCOLUMN: {
      auto* c = reinterpret_cast<const LVCOLUMN*>(lp);
      if (!c) return -1;
      Column col;
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      if (c->mask & LVCF_WIDTH) col.width = c->cx;
      if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
      int pos = std::clamp(static_cast<int>(wp), 0, static_cast<int>(v->columns.size()));
      // Without an explicit sub-item the column shows the one matching its position at insertion;
      // later insertions do not renumber it.
      col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : pos;
      v->columns.insert(v->columns.begin() + pos, col);
      UpdateScroll(v);
      InvalidateRect(v->header, nullptr, TRUE);
      Redraw(v);
      return pos;
    }
    case LVM_SETCOLUMN:
    case LVM_GETCOLUMN: {
      auto* c = reinterpret_cast<LVCOLUMN*>(lp);
      int i = static_cast<int>(wp);
      if (!c || i < 0 || i >= static_cast<int>(v->columns.size())) return FALSE;
      Column& col = v->columns[static_cast<size_t>(i)];
      if (msg == LVM_SETCOLUMN) {
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
        if (c->mask & LVCF_WIDTH) col.width = c->cx;
        if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
        if (c->mask & LVCF_SUBITEM) col.subItem = c->iSubItem;
        UpdateScroll(v);
        InvalidateRect(v->header, nullptr, TRUE);
        Redraw(v);
      } else {
        if (c->mask & LVCF_FMT) c->fmt = col.fmt;
        if (c->mask & LVCF_WIDTH) c->cx = col.width;
        if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0) CopyOut(col.text, c->pszText, static_cast<size_t>(c->cchTextMax));
        if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
      }
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(v->columns.size())) return FALSE;
      // Only the column goes. The items keep their texts for its sub-item, and a new column with
      // that number would show them again.
      v->columns.erase(v->columns.begin() + i);
      UpdateScroll(v);
      InvalidateRect(v->header, nullptr, TRUE);
      Redraw(v);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int i = static_cast<int>(wp);
      if (v->View() != LVS_REPORT) return 0;
      return i >= 0 && i < static_cast<int>(v->columns.size()) ? v->columns[static_cast<size_t>(i)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(v->columns.size())) return FALSE;
      // The width arrives as a signed 16-bit value, so a low word of 0xFFFF reads as -1 and asks
      // for an automatic width.
      int w = static_cast<int>(static_cast<SHORT>(LOWORD(lp)));
      if (w < 0) {
        // -1: as wide as the widest text; -2: as wide as the caption too
        int widest = w == -2 ? TextWidth(v->font, v->columns[static_cast<size_t>(i)].text) + 12 : 0;
        // Measures every row, which for a virtual list means one LVN_GETDISPINFO per item.
        for (int k = 0; k < v->Count(); ++k)
          widest = std::max(widest, TextWidth(v->font, Display(v, k, v->columns[static_cast<size_t>(i)].subItem, LVIF_TEXT).text) + 12);
        w = widest;
      }
      v->columns[static_cast<size_t>(i)].width = w;
      UpdateScroll(v);
      InvalidateRect(v->header, nullptr, TRUE);
      Redraw(v);
      return TRUE;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(v->header);

    // ---- looks ----
    case LVM_SETIMAGELIST: {
      // Indices above 2 are folded onto the last slot. The previous list is returned and not
      // destroyed, so it remains the caller's to release.
      size_t k = std::min<size_t>(wp, 2);
      HIMAGELIST old = v->images[k];
      v->images[k] = reinterpret_cast<HIMAGELIST>(lp);
      Redraw(v);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(v->images[std::min<size_t>(wp, 2)]);
    case LVM_SETBKCOLOR: v->bk = static_cast<COLORREF>(lp); Redraw(v); return TRUE;
    // Returns the colour actually in effect, not the marker for an unset one.
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(v->bk == kNoColor ? GetSysColor(COLOR_WINDOW) : v->bk);
    case LVM_SETTEXTCOLOR: v->text = static_cast<COLORREF>(lp); Redraw(v); return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(v->text == kNoColor ? GetSysColor(COLOR_WINDOWTEXT) : v->text);
    case LVM_SETTEXTBKCOLOR: v->textBk = static_cast<COLORREF>(lp); Redraw(v); return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(v->textBk == kNoColor ? GetSysColor(COLOR_WINDOW) : v->textBk);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = v->exStyle;
      // A mask of 0 means all bits, replacing the style entirely. Otherwise only masked bits
      // change: 0x21 with mask 0x20 and value 0 becomes 0x01.
      DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFF;
      v->exStyle = (v->exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
      Redraw(v);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return v->exStyle;
    default: break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// The header: captions of the list view's columns; a click on one is the list view's column click.
LRESULT HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The header keeps no data of its own; captions, widths, font and scroll offset are read from
  // the parent list view, so changing a column only requires repainting this window.
  ListView* v = V(GetParent(h));
  switch (msg) {
    case HDM_GETITEMCOUNT: return v ? static_cast<LRESULT>(v->columns.size()) : 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT c{};
      GetClientRect(h, &c);
      FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
      if (v) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (int k = 0; k < static_cast<int>(v->columns.size()); ++k) {
          // ColumnLeft already contains the sideways scroll, which keeps the captions above their
          // columns.
          RECT r{ColumnLeft(v, k), 0, ColumnLeft(v, k + 1), c.bottom};
          FrameRect3D(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
          DrawRun(dc, v->font, r.left + 6, 3, v->columns[static_cast<size_t>(k)].text);
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONUP:
      if (v && !(v->Style() & LVS_NOSORTHEADER)) {
        // The edges are half-open, so a border pixel belongs to one column and a column of zero
        // width cannot be clicked. The notification names the column's position, with item -1.
        int x = GET_X_LPARAM(lp);
        for (int k = 0; k < static_cast<int>(v->columns.size()); ++k)
          if (x >= ColumnLeft(v, k) && x < ColumnLeft(v, k + 1)) NotifyItem(v, LVN_COLUMNCLICK, -1, k);
      }
      return 0;
    default: break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

// Ties the state's lifetime to the window: allocated at WM_NCCREATE, before WM_CREATE needs it,
// and freed at WM_NCDESTROY. Messages outside that span get the default handling.
LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListView* v = V(h);
  if (msg == WM_NCCREATE) {
    v = new ListView();
    v->hwnd = h;
    SetState(h, v);
    return DefWindowProc(h, msg, wp, lp);
  }
  if (!v) return DefWindowProc(h, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // The pointer is detached before the delete, so a later message to this window finds no state
    // instead of a freed one.
    SetState(h, nullptr);
    delete v;
    return DefWindowProc(h, msg, wp, lp);
  }
  return Handle(v, h, msg, wp, lp);
}

// Gives the header procedure external linkage, as HeaderProc itself sits in the unnamed namespace.
LRESULT ListHeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return HeaderProc(h, msg, wp, lp); }

}  // namespace winapi::ctl
