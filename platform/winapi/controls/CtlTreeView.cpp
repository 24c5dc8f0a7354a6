// The tree view ("SysTreeView32"): items with texts, images and children given directly or asked for
// through TVN_GETDISPINFO, expanding and collapsing with TVN_ITEMEXPANDING/ED, the caret selection with
// TVN_SELCHANGING/ED, keyboard and mouse navigation, hit tests, lines and buttons, scrolling up and down
// and sideways (the widest label on show with its indent sets the width), the hot item under the pointer
// (TVS_TRACKSELECT) and the start of dragging (TVN_BEGINDRAG), label editing in an "EDIT"; images with
// their overlays from the normal image list.

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "rtl/Utf8.h"
#include "winapi/detail/Ctl.h"

namespace winapi::ctl {

namespace {

// Keeps a tree of nodes and shows it as a scrolled list of rows. TreeViewProc owns the Tree state
// and passes messages to Handle, which works through Expand, Select, Insert, Delete and the label
// editing pair. Rows flattens the expanded part of the tree, and painting, hit tests, scrolling
// and keyboard moves all count in those rows. Handles are node pointers, checked against the set
// of live nodes before use. Notifications run parent code in the middle of an operation, so state
// is settled or looked up again around them.
struct Node {
  Node* parent = nullptr;
  // In display order. The pointers are also held in Tree::all, through which the nodes are freed
  // when the window goes.
  std::vector<Node*> kids;
  std::string text;
  // While set, the text member is not used and TextOf asks the parent each time.
  bool textCallback = false;
  int image = 0;
  int selImage = 0;
  int children = 0;  // cChildren as set: I_CHILDRENCALLBACK asks the parent
  // Separates a count of 0 given by the caller from none given, where TVM_GETITEM derives the
  // answer from kids.
  bool childrenSet = false;
  UINT state = 0;
  LPARAM param = 0;
  int width = -1;  // of the label as last measured (-1: to measure)
};

// The state of one tree window. The node pointers below (caret, drop, hot, pressed, editing) do
// not own anything, and Delete clears those that name a dying node. Of the fonts and image lists
// only hotFont belongs to the tree.
struct Tree {
  HWND hwnd = nullptr;
  // Invisible parent of the top-level items. It is not in the set of live nodes, so it has no
  // valid handle and code compares against its address to stop climbing.
  Node root;
  // The live items, whether shown or not. It validates handles and gives the item count.
  std::set<Node*> all;
  Node* caret = nullptr;
  Node* drop = nullptr;
  int top = 0;   // first visible row
  int left = 0;  // pixels scrolled sideways
  int indent = 19;
  int itemHeight = 0;
  HFONT font = nullptr;
  HFONT hotFont = nullptr;  // the font underlined, for the hot item (made when first needed)
  Node* hot = nullptr;      // the item under the pointer with TVS_TRACKSELECT
  HIMAGELIST images = nullptr;
  HIMAGELIST stateImages = nullptr;
  // CLR_NONE_VALUE means no colour was set, and Paint then takes the system colour. The same holds
  // for text.
  COLORREF bk = CLR_NONE_VALUE;
  COLORREF text = CLR_NONE_VALUE;
  bool focused = false;
  // Set together with the mouse capture on a press; losing the capture clears it.
  Node* pressed = nullptr;  // a press that may become a drag
  POINT pressAt{};
  bool pressRight = false;
  HWND edit = nullptr;  // the label being edited
  // May be null while edit is still open, when the item was deleted during editing; EndEdit then
  // only closes the window.
  Node* editing = nullptr;
  // The edit's procedure before subclassing, to which TreeViewEditSubclass forwards.
  WNDPROC editProc = nullptr;
  static constexpr COLORREF CLR_NONE_VALUE = 0xFFFFFFFF;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
  int IconWidth() const {
    int cx = 0, cy = 0;
    return images && ImageList_GetIconSize(images, &cx, &cy) ? cx : 0;
  }
  int IconHeight() const {
    int cx = 0, cy = 0;
    return images && ImageList_GetIconSize(images, &cx, &cy) ? cy : 0;
  }
  // A height set by the caller wins; otherwise the larger of text and icon. With a line height of
  // 15 and 16-pixel icons it is max(17, 16) = 17. The result is at least 1, since row arithmetic
  // divides by it.
  int Height() const { return itemHeight > 0 ? itemHeight : std::max(std::max(1, LineHeight(font)) + 2, IconHeight()); }
};

Tree* T(HWND h) { return StateOf<Tree>(h); }
HTREEITEM H(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

// Looks the handle up before anything dereferences it, so a stale handle yields null. Null and
// TVI_ROOT yield null too, so messages that accept the root test for it separately.
Node* N(Tree* t, HTREEITEM h) {
  auto* n = reinterpret_cast<Node*>(h);
  return t->all.count(n) ? n : nullptr;
}

// The header must be the first member of the larger structure passed, because the parent receives
// only its address and casts it back. Without a parent the answer is 0, which callers read as no
// objection.
LRESULT SendNotify(Tree* t, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = t->hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t->hwnd));
  hdr->code = code;
  HWND parent = GetParent(t->hwnd);
  return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

LRESULT Simple(Tree* t, UINT code) {
  NMHDR hdr{};
  return SendNotify(t, code, &hdr);
}

// A null node gives a zeroed item, which is how a selection change reports that there was or will
// be no caret. Apart from the text the fields are filled whatever the mask says; callers supply
// pszText themselves.
TVITEM ItemOf(Node* n, UINT mask) {
  TVITEM it{};
  if (!n) return it;
  it.mask = mask;
  it.hItem = H(n);
  it.state = n->state;
  it.stateMask = 0xFFFF;
  it.iImage = n->image;
  it.iSelectedImage = n->selImage;
  it.cChildren = n->children;
  it.lParam = n->param;
  return it;
}

// Asks the parent for the callback parts of an item named in `mask`.
TVITEM DispInfo(Tree* t, Node* n, UINT mask, char* buffer, int size) {
  // Works on a copy of the item, so the node changes only if the parent asks for its answer to be
  // kept.
  NMTVDISPINFO di{};
  di.item = ItemOf(n, mask);
  di.item.pszText = buffer;
  di.item.cchTextMax = size;
  // Leaves an empty string if the parent does not answer.
  if (buffer && size > 0) buffer[0] = 0;
  SendNotify(t, TVN_GETDISPINFO, &di.hdr);
  // With TVIF_DI_SETITEM the answer is stored in the node. A stored text ends the callback for
  // that item and drops the measured width, which belonged to no fixed text.
  if (di.item.mask & TVIF_DI_SETITEM) {
    if ((mask & TVIF_TEXT) && di.item.pszText) {
      n->text = di.item.pszText;
      n->textCallback = false;
      n->width = -1;
    }
    if (mask & TVIF_CHILDREN) n->children = di.item.cChildren;
    if (mask & TVIF_IMAGE) n->image = di.item.iImage;
  }
  return di.item;
}

// The parent may fill buf or point pszText at a string of its own. Both are copied before
// returning, since buf ends with this call.
std::string TextOf(Tree* t, Node* n) {
  if (!n->textCallback) return n->text;
  char buf[260];
  TVITEM it = DispInfo(t, n, TVIF_TEXT, buf, sizeof(buf));
  return it.pszText ? std::string(it.pszText) : std::string();
}

// Real children settle it first. Only without them is the parent asked or the stated count used,
// so an item can show a button before its children are inserted.
bool HasChildren(Tree* t, Node* n) {
  if (!n->kids.empty()) return true;
  if (n->children == I_CHILDRENCALLBACK) return DispInfo(t, n, TVIF_CHILDREN, nullptr, 0).cChildren != 0;
  return n->childrenSet && n->children > 0;
}

// The rows on show: every item whose ancestors are all expanded, in order, with its depth.
void Rows(Node* n, int depth, std::vector<std::pair<Node*, int>>& out) {
  // Recursion goes only into expanded items, but the state of the starting node is not looked at,
  // so the top-level items are listed although the root has no expanded bit.
  for (Node* k : n->kids) {
    out.emplace_back(k, depth);
    if (k->state & TVIS_EXPANDED) Rows(k, depth + 1, out);
  }
}

// Builds a fresh snapshot by walking the shown tree. A list already taken does not follow later
// inserts, deletes or expansions, so take it again after such a change.
std::vector<std::pair<Node*, int>> Rows(Tree* t) {
  std::vector<std::pair<Node*, int>> out;
  Rows(&t->root, 0, out);
  return out;
}

// Returns -1 for null and for an item hidden in a collapsed parent; callers test for that before
// using the row.
int RowOf(const std::vector<std::pair<Node*, int>>& rows, Node* n) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].first == n) return static_cast<int>(i);
  return -1;
}

// Counts whole rows only: a client 100 high with rows of 18 gives 5. The minimum of 1 keeps paging
// and clamping meaningful in a tiny window.
int VisibleCount(Tree* t) {
  RECT c{};
  GetClientRect(t->hwnd, &c);
  return std::max(1, static_cast<int>(c.bottom / t->Height()));
}

void Redraw(Tree* t) { InvalidateRect(t->hwnd, nullptr, TRUE); }

void UpdateScroll(Tree* t);

// The x where an item's own area (image or text) starts, scrolled sideways.
int ItemLeft(Tree* t, int depth) {
  DWORD st = t->Style();
  int x = depth * t->indent;
  // Lines or buttons at the root need a column of their own. With an indent of 19, depth 2 and no
  // sideways scrolling, x is 38 + 19 + 2 = 59.
  if ((st & TVS_LINESATROOT) && (st & (TVS_HASLINES | TVS_HASBUTTONS))) x += t->indent;
  return x + 2 - t->left;
}

int ImageWidth(Tree* t) { return t->images ? t->IconWidth() + 2 : 0; }

// With a state image list every item keeps room for its state image before the normal one.
int StateWidth(Tree* t) {
  int cx = 0, cy = 0;
  return t->stateImages && ImageList_GetIconSize(t->stateImages, &cx, &cy) ? cx + 2 : 0;
}

// The label's width with its margins: measured once per text and font (a text asked for each time is
// measured each time).
int LabelWidth(Tree* t, Node* n) {
  // The 4 extra pixels are the margins; Paint starts the text 2 pixels into the label.
  if (n->textCallback) return TextWidth(t->font, TextOf(t, n)) + 4;
  // A negative width is the mark for not yet measured, so whatever changes the text or font has to
  // set it back to -1.
  if (n->width < 0) n->width = TextWidth(t->font, n->text) + 4;
  return n->width;
}

// The width of what is on show: the right end of the widest label, its indent and images counted.
int ContentWidth(Tree* t, const std::vector<std::pair<Node*, int>>& rows) {
  // ItemLeft has already subtracted the sideways offset, so it is added back; otherwise the
  // content would seem to shrink as it is scrolled.
  int widest = 0;
  for (const auto& [n, depth] : rows)
    widest = std::max(widest, ItemLeft(t, depth) + t->left + StateWidth(t) + ImageWidth(t) + LabelWidth(t, n));
  return widest;
}

int ClientWidth(Tree* t) {
  RECT c{};
  GetClientRect(t->hwnd, &c);
  return static_cast<int>(c.right);
}

// The sideways offset within what the labels leave beyond the client.
int ClampLeft(Tree* t, int left, const std::vector<std::pair<Node*, int>>& rows) {
  if (t->Style() & (TVS_NOHSCROLL | TVS_NOSCROLL)) return 0;
  // With content 300 wide in a client of 200 the offset stays within 0 to 100; content that fits
  // forces it to 0.
  return std::clamp(left, 0, std::max(0, ContentWidth(t, rows) - ClientWidth(t)));
}

void UpdateScrollOnce(Tree* t);

// A bar that comes or goes changes the client, which the other bar's page follows: once more then.
void UpdateScroll(Tree* t) {
  if (t->Style() & TVS_NOSCROLL) return;
  // The client is measured before and after, since setting the ranges can show or hide a bar. The
  // second pass is not repeated, so two bars that affect each other cannot loop.
  RECT before{}, after{};
  GetClientRect(t->hwnd, &before);
  UpdateScrollOnce(t);
  GetClientRect(t->hwnd, &after);
  if (before.right != after.right || before.bottom != after.bottom) UpdateScrollOnce(t);
}

// Brings top and left back into range first and then gives both bars their range, page and
// position. Call it after changes to rows, widths, heights or client size, or the offsets may
// point past the content.
void UpdateScrollOnce(Tree* t) {
  const auto rows = Rows(t);
  int n = static_cast<int>(rows.size());
  int vis = VisibleCount(t);
  t->top = std::clamp(t->top, 0, std::max(0, n - vis));
  t->left = ClampLeft(t, t->left, rows);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range is inclusive. With 50 rows and 20 visible the range is 0 to 49 with page 20, so the
  // bar stops at 30, the same limit as the clamp on top.
  si.nMax = std::max(0, n - 1);
  si.nPage = static_cast<UINT>(vis);
  si.nPos = t->top;
  SetScrollInfo(t->hwnd, SB_VERT, &si, TRUE);
  if (t->Style() & TVS_NOHSCROLL) return;
  // Labels wider than the client: the tree scrolls sideways.
  SCROLLINFO hi{};
  hi.cbSize = sizeof(hi);
  hi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  hi.nMax = std::max(0, ContentWidth(t, rows) - 1);
  hi.nPage = static_cast<UINT>(std::max(1, ClientWidth(t)));
  hi.nPos = t->left;
  SetScrollInfo(t->hwnd, SB_HORZ, &hi, TRUE);
}

// Clamps by itself, so callers may pass values outside the range. An unchanged row returns early
// without redrawing. The new top is stored before UpdateScroll, which copies it to the bar.
void SetTop(Tree* t, int top) {
  int n = static_cast<int>(Rows(t).size());
  top = std::clamp(top, 0, std::max(0, n - VisibleCount(t)));
  if (top == t->top) return;
  t->top = top;
  UpdateScroll(t);
  Redraw(t);
}

// Same order as SetTop, in pixels instead of rows.
void SetLeft(Tree* t, int left) {
  left = ClampLeft(t, left, Rows(t));
  if (left == t->left) return;
  t->left = left;
  UpdateScroll(t);
  Redraw(t);
}

// Client coordinates with both scroll offsets applied, so the result can lie outside the client.
// For row 7 with top 5 and rows of 18, y is 36.
RECT LabelRect(Tree* t, Node* n, int row, int depth) {
  int y = (row - t->top) * t->Height();
  int x = ItemLeft(t, depth) + StateWidth(t) + ImageWidth(t);
  return RECT{x, y, x + LabelWidth(t, n), y + t->Height()};
}

bool Select(Tree* t, Node* n, UINT action);

// Returns true only if the operation was carried out. The always flag is for user actions, which
// notify each time; action is the cause reported to the parent. Scroll ranges and redrawing are
// handled here, so callers need not do it.
bool Expand(Tree* t, Node* n, UINT code, UINT action, bool always) {
  if (!n) return false;
  bool expanded = (n->state & TVIS_EXPANDED) != 0;
  // The low two bits select the operation; TVE_COLLAPSERESET is a separate flag beside them.
  UINT op = code & 3;
  if (op == TVE_TOGGLE) op = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (op == TVE_EXPAND && expanded) return false;
  // A reset still goes through on an item that is already collapsed, because its children have to
  // be removed.
  if (op == TVE_COLLAPSE && !expanded && !(code & TVE_COLLAPSERESET)) return false;
  if (op == TVE_EXPAND && !HasChildren(t, n)) return false;
  // a message expands quietly once the item has been expanded before
  bool notify = always || !(n->state & TVIS_EXPANDEDONCE);
  if (notify) {
    NMTREEVIEW nm{};
    nm.action = op;
    nm.itemNew = ItemOf(n, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    // A nonzero answer refuses the operation before any state has changed.
    if (SendNotify(t, TVN_ITEMEXPANDING, &nm.hdr)) return false;
  }
  if (op == TVE_EXPAND) {
    // The second bit outlives a collapse and is what silences later expansions by message.
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    // the caret cannot hide inside a collapsed item: it moves to the item, as a selection change
    for (Node* p = t->caret ? t->caret->parent : nullptr; p; p = p->parent)
      if (p == n) {
        // If the parent refuses the selection change, the caret is moved anyway without the
        // closing notification, since leaving it on a hidden item would break row lookups.
        if (!Select(t, n, action)) {
          t->caret->state &= ~TVIS_SELECTED;
          t->caret = n;
          n->state |= TVIS_SELECTED;
        }
        break;
      }
    if (code & TVE_COLLAPSERESET) {
      // Iterates over a copy, because deleting a child takes it out of n->kids.
      std::vector<Node*> kids = n->kids;
      // Goes through the message rather than Delete, so that the selection is handled as in an
      // ordinary removal.
      for (Node* k : kids) SendMessage(t->hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(H(k)));
      // The children are gone, so the next expansion must notify again and give the parent a
      // chance to supply them.
      n->state &= ~TVIS_EXPANDEDONCE;
    }
  }
  // Uses the decision made before the state changed; testing TVIS_EXPANDEDONCE again here would
  // suppress the second half of a first expansion.
  if (notify) {
    NMTREEVIEW nm{};
    nm.action = op;
    nm.itemNew = ItemOf(n, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    SendNotify(t, TVN_ITEMEXPANDED, &nm.hdr);
  }
  UpdateScroll(t);
  Redraw(t);
  return true;
}

// Opens the collapsed ancestors, then scrolls by the least amount needed. Expansions already seen
// once stay quiet.
void EnsureVisible(Tree* t, Node* n) {
  for (Node* p = n->parent; p && p != &t->root; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) Expand(t, p, TVE_EXPAND, TVC_UNKNOWN, false);
  auto rows = Rows(t);
  int r = RowOf(rows, n);
  // An ancestor that could not be opened leaves the item without a row, and nothing is scrolled.
  if (r < 0) return;
  int vis = VisibleCount(t);
  // An item above becomes the first row, one below the last whole row: row 25 with 10 visible
  // gives top 16.
  if (r < t->top) SetTop(t, r);
  else if (r >= t->top + vis) SetTop(t, r - vis + 1);
}

// Moves the caret and keeps TVIS_SELECTED on that one item. Null clears the selection. Choosing
// the current caret again sends no notification but still scrolls to it. Returns false only when
// the parent refuses.
bool Select(Tree* t, Node* n, UINT action) {
  if (n == t->caret) {
    if (n) EnsureVisible(t, n);
    return true;
  }
  NMTREEVIEW nm{};
  nm.action = action;
  nm.itemOld = ItemOf(t->caret, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  nm.itemNew = ItemOf(n, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  // Asked before anything changes, so a refusal leaves the old selection whole.
  if (SendNotify(t, TVN_SELCHANGING, &nm.hdr)) return false;
  if (t->caret) t->caret->state &= ~TVIS_SELECTED;
  t->caret = n;
  if (n) {
    n->state |= TVIS_SELECTED;
    EnsureVisible(t, n);
  }
  // Filled again, because the item's state now contains the selected bit and perhaps more from
  // EnsureVisible.
  nm.itemNew = ItemOf(n, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  SendNotify(t, TVN_SELCHANGED, &nm.hdr);
  Redraw(t);
  return true;
}

// Removes a node with its subtree, children first, and sends TVN_DELETEITEM for each while it
// still exists, so the parent can release what param refers to. It neither picks a new selection
// nor updates scrolling; TVM_DELETEITEM does both around it.
void Delete(Tree* t, Node* n) {
  // The copy is needed because each recursive call erases its node from n->kids.
  for (Node* k : std::vector<Node*>(n->kids)) Delete(t, k);
  NMTREEVIEW nm{};
  nm.itemOld = ItemOf(n, TVIF_HANDLE | TVIF_PARAM);
  SendNotify(t, TVN_DELETEITEM, &nm.hdr);
  // Pointers to the node are dropped before it is freed; a new Node pointer in Tree needs a line
  // here as well.
  if (t->caret == n) t->caret = nullptr;
  if (t->drop == n) t->drop = nullptr;
  if (t->hot == n) t->hot = nullptr;
  if (t->pressed == n) t->pressed = nullptr;
  if (t->editing == n) t->editing = nullptr;
  // Top-level items have the root as parent, so there is a sibling list in their case too.
  auto& sib = n->parent->kids;
  sib.erase(std::find(sib.begin(), sib.end(), n));
  t->all.erase(n);
  delete n;
}

// Returns null if the parent handle is unknown. Only fields named in the item's mask are taken
// over; the others keep the defaults of Node.
Node* Insert(Tree* t, const TVINSERTSTRUCT* is) {
  Node* parent = is->hParent == TVI_ROOT || !is->hParent ? &t->root : N(t, is->hParent);
  if (!parent) return nullptr;
  auto n = std::make_unique<Node>();
  const TVITEM& it = is->item;
  if (it.mask & TVIF_TEXT) {
    if (it.pszText == LPSTR_TEXTCALLBACK) n->textCallback = true;
    else if (it.pszText) n->text = it.pszText;
  }
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
  if (it.mask & TVIF_CHILDREN) {
    n->children = it.cChildren;
    n->childrenSet = true;
  }
  if (it.mask & TVIF_PARAM) n->param = it.lParam;
  // The selected bit is refused, since it must agree with t->caret and only the selection code may
  // set it.
  if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~TVIS_SELECTED;
  n->parent = parent;
  auto& sib = parent->kids;
  size_t pos = sib.size();
  if (is->hInsertAfter == TVI_FIRST) {
    pos = 0;
  } else if (is->hInsertAfter == TVI_SORT) {
    // Compares without regard to case and goes behind equal texts. Inserting "Fig" between "apple"
    // and "Pear" stops at position 1. The result is only in order if the siblings already were.
    String key = Utf8UpperCase(TextOf(t, n.get()));
    pos = 0;
    while (pos < sib.size() && Utf8UpperCase(TextOf(t, sib[pos])) <= key) ++pos;
  } else if (is->hInsertAfter != TVI_LAST && is->hInsertAfter) {
    // Searched among the siblings only; a handle not found there leaves the position at the end.
    auto after = std::find(sib.begin(), sib.end(), reinterpret_cast<Node*>(is->hInsertAfter));
    if (after != sib.end()) pos = static_cast<size_t>(after - sib.begin()) + 1;
  }
  // Ownership passes from the smart pointer to the tree here, and the node becomes a valid handle
  // once it is in t->all.
  Node* raw = n.release();
  sib.insert(sib.begin() + static_cast<ptrdiff_t>(pos), raw);
  t->all.insert(raw);
  UpdateScroll(t);
  Redraw(t);
  return raw;
}

// Visible means having a row, not lying inside the client. Null is returned at both ends and for
// an item without a row.
Node* NextVisible(Tree* t, Node* n, int dir) {
  auto rows = Rows(t);
  int r = RowOf(rows, n);
  if (r < 0) return nullptr;
  r += dir;
  return r >= 0 && r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)].first : nullptr;
}

// The first switch answers questions about the tree as a whole and ignores n; the second needs an
// item, so null ends in between.
Node* GetNext(Tree* t, UINT code, Node* n) {
  switch (code) {
    case TVGN_ROOT: return t->root.kids.empty() ? nullptr : t->root.kids.front();
    case TVGN_CARET: return t->caret;
    case TVGN_DROPHILITE: return t->drop;
    case TVGN_FIRSTVISIBLE: {
      auto rows = Rows(t);
      return t->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(t->top)].first : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      auto rows = Rows(t);
      // The last row of the expanded tree, which may be well below the client.
      return rows.empty() ? nullptr : rows.back().first;
    }
    default: break;
  }
  if (!n) return nullptr;
  switch (code) {
    case TVGN_CHILD: return n->kids.empty() ? nullptr : n->kids.front();
    // The root is internal, so a top-level item reports no parent.
    case TVGN_PARENT: return n->parent == &t->root ? nullptr : n->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      auto& sib = n->parent->kids;
      auto it = std::find(sib.begin(), sib.end(), n);
      if (code == TVGN_NEXT) return it + 1 == sib.end() ? nullptr : *(it + 1);
      return it == sib.begin() ? nullptr : *(it - 1);
    }
    case TVGN_NEXTVISIBLE: return NextVisible(t, n, 1);
    case TVGN_PREVIOUSVISIBLE: return NextVisible(t, n, -1);
    default: return nullptr;
  }
}

// Outside the client the flags can combine, for example above and to the left, and no item is
// given. Inside, exactly one flag results, with zones tested from left to right.
void HitTest(Tree* t, TVHITTESTINFO* hi) {
  RECT c{};
  GetClientRect(t->hwnd, &c);
  hi->hItem = nullptr;
  hi->flags = 0;
  POINT p = hi->pt;
  if (p.y < 0) hi->flags |= TVHT_ABOVE;
  if (p.y >= c.bottom) hi->flags |= TVHT_BELOW;
  if (p.x < 0) hi->flags |= TVHT_TOLEFT;
  if (p.x >= c.right) hi->flags |= TVHT_TORIGHT;
  if (hi->flags) return;
  auto rows = Rows(t);
  // With top 5, rows of 18 and y 40 this is row 5 + 2 = 7.
  int r = t->top + p.y / t->Height();
  if (r >= static_cast<int>(rows.size())) {
    hi->flags = TVHT_NOWHERE;
    return;
  }
  auto [n, depth] = rows[static_cast<size_t>(r)];
  hi->hItem = H(n);
  int left = ItemLeft(t, depth);
  RECT label = LabelRect(t, n, r, depth);
  DWORD st = t->Style();
  // Must match the condition in Paint: top-level items have a button only with TVS_LINESATROOT.
  bool buttons = (st & TVS_HASBUTTONS) && (depth > 0 || (st & TVS_LINESATROOT));
  if (p.x < left) {
    // The button zone is one indent wide, for left 59 and indent 19 the x from 40 to 58, so it is
    // easier to hit than the small box drawn in it.
    hi->flags = buttons && p.x >= left - t->indent && HasChildren(t, n) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (p.x < left + StateWidth(t)) {
    hi->flags = TVHT_ONITEMSTATEICON;
  } else if (p.x < label.left) {
    hi->flags = TVHT_ONITEMICON;
  } else if (p.x < label.right) {
    hi->flags = TVHT_ONITEMLABEL;
  } else {
    hi->flags = TVHT_ONITEMRIGHT;
  }
}

// Paints into `given` when the caller hands a device context (WM_PAINT's wParam, as the component
// classes and double buffering do), else between BeginPaint and EndPaint.
void Paint(Tree* t, HDC given) {
  // EndPaint at the bottom is tied to the same test on given, since a context handed in was not
  // opened here.
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(t->hwnd, &ps);
  RECT c{};
  GetClientRect(t->hwnd, &c);
  COLORREF bkc = t->bk == Tree::CLR_NONE_VALUE ? GetSysColor(COLOR_WINDOW) : t->bk;
  HBRUSH bk = CreateSolidBrush(bkc);
  FillRect(dc, &c, bk);
  DeleteObject(bk);
  COLORREF textc = t->text == Tree::CLR_NONE_VALUE ? GetSysColor(COLOR_WINDOWTEXT) : t->text;
  DWORD st = t->Style();
  auto rows = Rows(t);
  int h = t->Height();
  HBRUSH line = GetSysColorBrush(COLOR_GRAYTEXT);
  // Starts at the first visible row and stops at the first one wholly below the client; a partly
  // visible last row is still drawn.
  for (int r = t->top; r < static_cast<int>(rows.size()); ++r) {
    int y = (r - t->top) * h;
    if (y >= c.bottom) break;
    auto [n, depth] = rows[static_cast<size_t>(r)];
    int left = ItemLeft(t, depth);
    bool rootLevel = depth == 0 && !(st & TVS_LINESATROOT);
    // The centre of the button column. With indent 19 it lies 9 + 2 = 11 pixels left of the item's
    // area, and line and button share it.
    int mid = left - t->indent / 2 - 2;
    if ((st & TVS_HASLINES) && !rootLevel) {
      // A step of 2 with one-pixel marks gives a dotted line.
      for (int x = mid; x < left - 2; x += 2) {
        RECT d{x, y + h / 2, x + 1, y + h / 2 + 1};
        FillRect(dc, &d, line);
      }
    }
    if ((st & TVS_HASBUTTONS) && !rootLevel && HasChildren(t, n)) {
      // Nine pixels square around the centre. The minus is always drawn, and a collapsed item gets
      // the upright stroke that makes it a plus.
      RECT box{mid - 4, y + h / 2 - 4, mid + 5, y + h / 2 + 5};
      FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
      FrameRect3D(dc, box, COLOR_GRAYTEXT, COLOR_GRAYTEXT);
      RECT minus{mid - 2, y + h / 2, mid + 3, y + h / 2 + 1};
      FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
      if (!(n->state & TVIS_EXPANDED)) {
        RECT plus{mid, y + h / 2 - 2, mid + 1, y + h / 2 + 3};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    RECT label = LabelRect(t, n, r, depth);
    // Without focus the selection is shown only under TVS_SHOWSELALWAYS, and then in the face
    // colour instead of the highlight.
    bool sel = (n->state & TVIS_SELECTED) && (t->focused || (st & TVS_SHOWSELALWAYS));
    // Despite its name this is the drop highlight; the item under the pointer is t->hot, treated
    // further down.
    bool hot = (n->state & TVIS_DROPHILITED) != 0;
    COLORREF fg = textc;
    if (hot || (sel && t->focused)) {
      FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
      fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (sel) {
      FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
    }
    // The index sits in bits 12 and up, so a state of 0x2000 means image 2. Zero means no image,
    // although the room for it is kept.
    if (UINT stateImage = (n->state & TVIS_STATEIMAGEMASK) >> 12; stateImage && t->stateImages) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(t->stateImages, &cx, &cy);
      ImageList_Draw(t->stateImages, static_cast<int>(stateImage), dc, left, y + (h - cy) / 2, ILD_TRANSPARENT);
    }
    if (t->images) {
      // Follows the selected bit alone, so the selected image stays when the focus is elsewhere.
      bool selImage = (n->state & TVIS_SELECTED) != 0;
      int image = selImage ? n->selImage : n->image;
      if (image == I_IMAGECALLBACK) {
        TVITEM di = DispInfo(t, n, selImage ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nullptr, 0);
        image = selImage ? di.iSelectedImage : di.iImage;
      }
      // The overlay bits of the item state sit where ImageList_Draw expects them, so they pass
      // through without shifting.
      UINT style = ILD_TRANSPARENT | (n->state & TVIS_OVERLAYMASK) | ((n->state & TVIS_CUT) ? ILD_SELECTED : 0);
      ImageList_Draw(t->images, image, dc, left + StateWidth(t), y + (h - t->IconHeight()) / 2, style);
    }
    // The hot item (TVS_TRACKSELECT): underlined, in the hot-tracking colour unless it is marked.
    HFONT font = t->font;
    if (n == t->hot && (st & TVS_TRACKSELECT)) {
      // Made once and kept until WM_SETFONT or destruction deletes it. Without a font of its own
      // the tree derives it from the default GUI font.
      if (!t->hotFont) {
        LOGFONT lf{};
        GetObject(t->font ? t->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), sizeof lf, &lf);
        lf.lfUnderline = TRUE;
        t->hotFont = CreateFontIndirect(&lf);
      }
      font = t->hotFont;
      // Only text still in the normal colour changes, so highlighted text stays readable on its
      // background.
      if (fg == textc) fg = GetSysColor(COLOR_HOTLIGHT);
    }
    SetTextColor(dc, fg);
    DrawRun(dc, font, label.left + 2, y + (h - LineHeight(t->font)) / 2, TextOf(t, n));
    if (t->focused && n == t->caret) DottedFocusRect(dc, label);
  }
  if (!given) EndPaint(t->hwnd, &ps);
}

// ---- label editing -----------------------------------------------------------------------------------
void EndEdit(Tree* t, bool ok);

// Takes Return, Escape and loss of focus away from the label edit and passes the rest to its own
// procedure. Its special handling applies only while t->edit names this window; EndEdit clears
// that first, so messages sent during destruction are simply forwarded.
LRESULT TreeViewEditSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Tree* t = T(GetParent(h));
  WNDPROC base = t && t->editProc ? t->editProc : EditProc;
  if (t && t->edit == h) {
    if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
      EndEdit(t, wp == VK_RETURN);
      return 0;
    }
    if (msg == WM_CHAR && (wp == U'\r' || wp == 27)) return 0;
    // Claims all keys, so that a dialog does not take Return and Escape for its buttons.
    if (msg == WM_GETDLGCODE) return CallWindowProc(base, h, msg, wp, lp) | DLGC_WANTALLKEYS;
    if (msg == WM_KILLFOCUS) {
      LRESULT r = CallWindowProc(base, h, msg, wp, lp);
      // Tested again, since the base procedure may have led to the edit being ended already.
      if (t->edit == h) EndEdit(t, true);
      return r;
    }
  }
  return CallWindowProc(base, h, msg, wp, lp);
}

// An edit still open is accepted first, so there is one at a time. Returns null if there is no
// item, the parent refuses or the item has no row.
HWND BeginEdit(Tree* t, Node* n) {
  if (t->edit) EndEdit(t, true);
  if (!n) return nullptr;
  // Done before the rectangle is worked out, because scrolling moves the row.
  EnsureVisible(t, n);
  NMTVDISPINFO di{};
  di.item = ItemOf(n, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT);
  std::string text = TextOf(t, n);
  di.item.pszText = text.data();
  if (SendNotify(t, TVN_BEGINLABELEDIT, &di.hdr)) return nullptr;
  // Taken after the notification, in which the parent may have changed the tree.
  auto rows = Rows(t);
  int row = RowOf(rows, n);
  if (row < 0) return nullptr;
  RECT r = LabelRect(t, n, row, rows[static_cast<size_t>(row)].second);
  // Room to type is added: a label 30 wide gives an edit of 50, and one of 10 gets the minimum of
  // 40.
  t->editing = n;
  t->edit = CreateWindowEx(0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                           std::max(static_cast<int>(r.right - r.left) + 20, 40), r.bottom - r.top, t->hwnd, nullptr, nullptr, nullptr);
  SendMessage(t->edit, WM_SETFONT, reinterpret_cast<WPARAM>(t->font), FALSE);
  // The old procedure is saved before the subclass goes in, so the subclass has somewhere to
  // forward to.
  t->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(t->edit, GWLP_WNDPROC));
  SetWindowLongPtr(t->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeViewEditSubclass));
  SetFocus(t->edit);
  SendMessage(t->edit, EM_SETSEL, 0, -1);
  return t->edit;
}

// Ends the edit: the parent hears the new text (or none when cancelled) and keeps it by answering TRUE.
void EndEdit(Tree* t, bool ok) {
  HWND e = t->edit;
  if (!e) return;
  Node* n = t->editing;
  // Cleared before DestroyWindow, which makes the edit lose focus; the subclass would otherwise
  // call back into EndEdit.
  t->edit = nullptr;
  t->editing = nullptr;
  std::string text;
  if (ok) {
    // One more byte for the terminator, then cut to the length really copied: "abc" needs 4 and
    // ends as 3.
    text.resize(static_cast<size_t>(GetWindowTextLength(e)) + 1);
    text.resize(static_cast<size_t>(GetWindowText(e, text.data(), static_cast<int>(text.size()))));
  }
  // Noted before the window is gone, so focus returns to the tree only if the edit had it and is
  // not pulled from another window.
  bool focusedInside = GetFocus() == e;
  DestroyWindow(e);
  if (focusedInside) SetFocus(t->hwnd);
  // Destroying the window and moving the focus can run other handlers, so the item is checked to
  // be still alive.
  if (!n || !t->all.count(n)) return;
  NMTVDISPINFO di{};
  di.item = ItemOf(n, TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT);
  di.item.pszText = ok ? text.data() : nullptr;
  di.item.cchTextMax = static_cast<int>(text.size());
  // The notification goes out for a cancelled edit too, with a null text. An item whose text comes
  // by callback keeps nothing here; its parent holds the text.
  if (SendNotify(t, TVN_ENDLABELEDIT, &di.hdr) && ok && !n->textCallback) {
    n->text = text;
    n->width = -1;
    UpdateScroll(t);
  }
  Redraw(t);
}

// The parent hears of the key first, and caret and rows are read only afterwards, as its handler
// may have changed them.
void KeyDown(Tree* t, int vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  SendNotify(t, TVN_KEYDOWN, &kd.hdr);
  Node* c = t->caret;
  auto rows = Rows(t);
  if (rows.empty()) return;
  if (!c) {
    // With no caret these keys select the first row; other keys are ignored.
    if (vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END) Select(t, rows.front().first, TVC_BYKEYBOARD);
    return;
  }
  switch (vk) {
    case VK_UP:
      if (Node* p = NextVisible(t, c, -1)) Select(t, p, TVC_BYKEYBOARD);
      break;
    case VK_DOWN:
      if (Node* p = NextVisible(t, c, 1)) Select(t, p, TVC_BYKEYBOARD);
      break;
    case VK_HOME: Select(t, rows.front().first, TVC_BYKEYBOARD); break;
    case VK_END: Select(t, rows.back().first, TVC_BYKEYBOARD); break;
    case VK_PRIOR:
    case VK_NEXT: {
      // A page is one row less than fits, so one row stays as context. With 10 visible, page up
      // from row 3 gives -6, clamped to row 0.
      int r = RowOf(rows, c) + (vk == VK_NEXT ? 1 : -1) * std::max(1, VisibleCount(t) - 1);
      Select(t, rows[static_cast<size_t>(std::clamp(r, 0, static_cast<int>(rows.size()) - 1))].first, TVC_BYKEYBOARD);
      break;
    }
    case VK_LEFT:
      // Left first collapses an open item and only then moves to the parent; a top-level item has
      // nowhere to go. Right mirrors this with expanding and the first child.
      if (c->state & TVIS_EXPANDED) Expand(t, c, TVE_COLLAPSE, TVC_BYKEYBOARD, true);
      else if (c->parent != &t->root) Select(t, c->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (!(c->state & TVIS_EXPANDED)) Expand(t, c, TVE_EXPAND, TVC_BYKEYBOARD, true);
      else if (!c->kids.empty()) Select(t, c->kids.front(), TVC_BYKEYBOARD);
      break;
    case VK_ADD: Expand(t, c, TVE_EXPAND, TVC_BYKEYBOARD, true); break;
    case VK_SUBTRACT: Expand(t, c, TVE_COLLAPSE, TVC_BYKEYBOARD, true); break;
    case VK_RETURN: Simple(t, NM_RETURN); break;
    case VK_F2:
      if (t->Style() & TVS_EDITLABELS) BeginEdit(t, c);
      break;
    default: break;
  }
}

// The message switch for a window whose state exists. Cases that change rows, widths or row height
// call UpdateScroll before Redraw, so painting uses offsets already in range.
LRESULT Handle(Tree* t, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: UpdateScroll(t); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(t, reinterpret_cast<HDC>(wp)); return 0;
    // Paint fills the whole client, so erasing as well would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: UpdateScroll(t); Redraw(t); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wp);
      // The measured widths belong to the old font and must be measured again before the scroll
      // ranges are set.
      for (Node* n : t->all) n->width = -1;
      // Derived from the old font; Paint makes a new one when needed.
      if (t->hotFont) DeleteObject(t->hotFont);
      t->hotFont = nullptr;
      UpdateScroll(t);
      if (lp) Redraw(t);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_SETFOCUS:
      t->focused = true;
      Redraw(t);
      Simple(t, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      t->focused = false;
      Redraw(t);
      Simple(t, NM_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: KeyDown(t, static_cast<int>(wp)); return 0;
    case WM_CHAR: {
      // Control characters such as Return and Escape are not search text.
      if (wp < 32) return 0;
      // the next visible item whose text starts with the typed character
      auto rows = Rows(t);
      if (rows.empty()) return 0;
      String key = Utf8UpperCase(Utf8FromCodePoint(static_cast<char32_t>(wp)));
      // The search starts behind the caret and wraps, with the caret's own row last: with 4 rows
      // and the caret on row 2 it tries 3, 0, 1, 2. Typing the same letter again therefore steps
      // through the matches.
      int start = std::max(0, RowOf(rows, t->caret));
      for (size_t k = 1; k <= rows.size(); ++k) {
        Node* n = rows[(static_cast<size_t>(start) + k) % rows.size()].first;
        if (Utf8UpperCase(TextOf(t, n)).compare(0, key.size(), key) == 0) {
          Select(t, n, TVC_BYKEYBOARD);
          break;
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // Accepts an open edit before the hit test, because a new text can change widths and
      // scrolling.
      if (t->edit) EndEdit(t, true);
      // Has to exist before SetFocus, which sends focus messages and so runs other handlers; if it
      // reports the press as over, nothing more is done.
      const TPressWatch press;
      if (GetFocus() != h) SetFocus(h);
      if (press.Over()) return 0;
      TVHITTESTINFO hi{{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0, nullptr};
      HitTest(t, &hi);
      Node* n = N(t, hi.hItem);
      if (msg == WM_LBUTTONDOWN && n && (hi.flags & TVHT_ONITEMBUTTON)) {
        Expand(t, n, TVE_TOGGLE, TVC_BYMOUSE, true);
        return 0;
      }
      // With TVS_FULLROWSELECT the space to the right of the label counts as the item too.
      bool onItem = n && ((hi.flags & TVHT_ONITEM) || ((t->Style() & TVS_FULLROWSELECT) && (hi.flags & TVHT_ONITEMRIGHT)));
      if (onItem) {
        // Recorded before Select, whose notifications may delete the item; Delete then clears it.
        // A right press is recorded for dragging but does not select.
        t->pressed = n;
        t->pressAt = hi.pt;
        t->pressRight = msg == WM_RBUTTONDOWN;
        SetCapture(h);
      }
      if (msg == WM_LBUTTONDOWN && onItem) Select(t, n, TVC_BYMOUSE);
      return 0;
    }
    case WM_MOUSELEAVE:
      if (t->hot) {
        t->hot = nullptr;
        Redraw(t);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (t->Style() & TVS_TRACKSELECT) {
        // The item whose label is under the pointer is hot, until the pointer leaves it.
        TVHITTESTINFO hi{{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0, nullptr};
        HitTest(t, &hi);
        // Only label and icon make an item hot, not the indent, the button or the space to the
        // right.
        Node* hot = (hi.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) ? N(t, hi.hItem) : nullptr;
        if (hot != t->hot) {
          t->hot = hot;
          Redraw(t);
          if (hot) {
            // A leave request is used up once delivered, so it is made again for each new hot
            // item; without it the underline would stay after the pointer left.
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, h, 0};
            TrackMouseEvent(&tme);
          }
        }
      }
      if (t->pressed && !(t->Style() & TVS_DISABLEDRAGDROP)) {
        int dx = GET_X_LPARAM(lp) - t->pressAt.x, dy = GET_Y_LPARAM(lp) - t->pressAt.y;
        // Small movements within the system's drag distance still count as a click.
        if (std::abs(dx) > GetSystemMetrics(SM_CXDRAG) || std::abs(dy) > GetSystemMetrics(SM_CYDRAG)) {
          // Copied first, because releasing the capture leads to WM_CAPTURECHANGED, which clears
          // t->pressed. Clearing it here also means one press starts one drag at most.
          Node* n = t->pressed;
          bool right = t->pressRight;
          t->pressed = nullptr;
          ReleaseCapture();
          NMTREEVIEW nm{};
          nm.action = TVC_BYMOUSE;
          nm.itemNew = ItemOf(n, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
          // The point of the press, not the current one, so the parent knows where the item was
          // grabbed.
          nm.ptDrag = t->pressAt;
          SendNotify(t, right ? TVN_BEGINRDRAG : TVN_BEGINDRAG, &nm.hdr);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      if (t->pressed) {
        t->pressed = nullptr;
        ReleaseCapture();
      }
      if (msg == WM_RBUTTONUP) {
        // A nonzero answer means the parent dealt with the click, and no context menu is
        // requested.
        if (!Simple(t, NM_RCLICK)) {
          POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
          // WM_CONTEXTMENU carries screen coordinates.
          ClientToScreen(h, &p);
          SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(p.x, p.y));
        }
      } else {
        Simple(t, NM_CLICK);
      }
      return 0;
    }
    case WM_CAPTURECHANGED: t->pressed = nullptr; return 0;
    case WM_LBUTTONDBLCLK: {
      TVHITTESTINFO hi{{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, 0, nullptr};
      HitTest(t, &hi);
      Node* n = N(t, hi.hItem);
      if (n && (hi.flags & TVHT_ONITEMBUTTON)) {
        Expand(t, n, TVE_TOGGLE, TVC_BYMOUSE, true);
        return 0;
      }
      // The parent can keep a double click from toggling the item by answering nonzero.
      if (!Simple(t, NM_DBLCLK) && n && (hi.flags & TVHT_ONITEM)) Expand(t, n, TVE_TOGGLE, TVC_BYMOUSE, true);
      return 0;
    }
    // Three rows for a full notch, upwards when the delta is positive. Integer division drops
    // fractions: a delta of 40 moves one row, 30 none.
    case WM_MOUSEWHEEL: SetTop(t, t->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA); return 0;
    case WM_HSCROLL: {
      const int line = std::max(1, LineHeight(t->font)), page = std::max(1, ClientWidth(t) - line);
      switch (LOWORD(wp)) {
        case SB_LINELEFT: SetLeft(t, t->left - line); break;
        case SB_LINERIGHT: SetLeft(t, t->left + line); break;
        case SB_PAGELEFT: SetLeft(t, t->left - page); break;
        case SB_PAGERIGHT: SetLeft(t, t->left + page); break;
        case SB_LEFT: SetLeft(t, 0); break;
        // A value larger than the possible range; SetLeft clamps it to the right end. SB_BOTTOM
        // does the same with SetTop.
        case SB_RIGHT: SetLeft(t, 1 << 30); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetLeft(t, static_cast<int>(HIWORD(wp))); break;
        default: break;
      }
      return 0;
    }
    case WM_VSCROLL:
      switch (LOWORD(wp)) {
        case SB_LINEUP: SetTop(t, t->top - 1); break;
        case SB_LINEDOWN: SetTop(t, t->top + 1); break;
        case SB_PAGEUP: SetTop(t, t->top - VisibleCount(t)); break;
        case SB_PAGEDOWN: SetTop(t, t->top + VisibleCount(t)); break;
        case SB_TOP: SetTop(t, 0); break;
        case SB_BOTTOM: SetTop(t, 1 << 30); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(t, static_cast<SHORT>(HIWORD(wp))); break;
        default: break;
      }
      return 0;

    case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(H(Insert(t, reinterpret_cast<const TVINSERTSTRUCT*>(lp))));
    case TVM_DELETEITEM: {
      auto hi = reinterpret_cast<HTREEITEM>(lp);
      // A null handle empties the whole tree, like TVI_ROOT. On this path the caret is simply
      // cleared by Delete, without selection notifications.
      if (!hi || hi == TVI_ROOT) {
        for (Node* k : std::vector<Node*>(t->root.kids)) Delete(t, k);
      } else if (Node* n = N(t, hi)) {
        // The selection leaves the doomed items first, for the next sibling, the previous one or the
        // parent, with the usual notifications.
        bool caretInside = false;
        // Climbs from the caret, so a caret on the item itself or anywhere below it is found.
        for (Node* p = t->caret; p && p != &t->root; p = p->parent)
          if (p == n) caretInside = true;
        if (caretInside) {
          Node* next = GetNext(t, TVGN_NEXT, n);
          if (!next) next = GetNext(t, TVGN_PREVIOUS, n);
          if (!next) next = GetNext(t, TVGN_PARENT, n);
          Select(t, next, TVC_UNKNOWN);
        }
        // Select ran parent code, so the handle is looked up again before n is used.
        if (!N(t, hi)) return TRUE;  // a handler took it away already
        Delete(t, n);
      } else {
        return FALSE;
      }
      UpdateScroll(t);
      Redraw(t);
      return TRUE;
    }
    case TVM_EXPAND: {
      Node* n = N(t, reinterpret_cast<HTREEITEM>(lp));
      return n ? Expand(t, n, static_cast<UINT>(wp), TVC_UNKNOWN, false) : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      // The rectangle carries the item handle on the way in, so it must be read before the result
      // overwrites it.
      Node* n = N(t, TreeItemFromRect(r));
      auto rows = Rows(t);
      int row = RowOf(rows, n);
      // An item inside a collapsed parent has no rectangle; one merely scrolled out of view still
      // gets its coordinates.
      if (!n || row < 0) return FALSE;
      // Nonzero wParam asks for the label alone, zero for the full width of the row.
      if (wp) {
        *r = LabelRect(t, n, row, rows[static_cast<size_t>(row)].second);
      } else {
        RECT c{};
        GetClientRect(h, &c);
        *r = RECT{0, (row - t->top) * t->Height(), c.right, (row - t->top + 1) * t->Height()};
      }
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->all.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      // The minimum of 5 keeps a column for lines and buttons; the upper bound keeps the
      // coordinates in range.
      t->indent = static_cast<int>(std::clamp<WPARAM>(wp, 5, MaxWindowCoord));
      UpdateScroll(t);
      Redraw(t);
      return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wp == TVSIL_STATE ? t->stateImages : t->images);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = wp == TVSIL_STATE ? t->stateImages : t->images;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lp);
      // Icons affect both row height and label position, so the ranges change with the list. The
      // old list goes back to the caller, who still owns it.
      UpdateScroll(t);
      Redraw(t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(H(GetNext(t, static_cast<UINT>(wp), N(t, reinterpret_cast<HTREEITEM>(lp)))));
    case TVM_SELECTITEM: {
      auto hi = reinterpret_cast<HTREEITEM>(lp);
      Node* n = N(t, hi);
      // A null handle is valid here and clears the selection or drop mark; a handle that is not
      // null but unknown is an error.
      if (hi && !n) return FALSE;
      switch (wp & 0xFF) {
        case TVGN_CARET: return Select(t, n, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          // The old mark is removed first, so at most the one item named by t->drop carries it.
          if (t->drop) t->drop->state &= ~TVIS_DROPHILITED;
          t->drop = n;
          if (n) n->state |= TVIS_DROPHILITED;
          Redraw(t);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          if (!n) return FALSE;
          EnsureVisible(t, n);
          // The row is looked up after EnsureVisible, which may have added rows. SetTop clamps, so
          // an item near the end does not reach the top.
          SetTop(t, RowOf(Rows(t), n));
          return TRUE;
        }
        default: return FALSE;
      }
    }
    case TVM_GETITEM: {
      auto* it = reinterpret_cast<TVITEM*>(lp);
      Node* n = it ? N(t, it->hItem) : nullptr;
      if (!n) return FALSE;
      // A mask of 0 is taken as a request for the full state.
      if (it->mask & TVIF_STATE) it->state = n->state & (it->stateMask ? it->stateMask : 0xFFFF);
      if (it->mask & TVIF_PARAM) it->lParam = n->param;
      if (it->mask & TVIF_IMAGE) it->iImage = n->image;
      if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
      // A value given by the caller is returned as it stands, callback marker included; otherwise
      // 1 or 0 says whether there are children now.
      if (it->mask & TVIF_CHILDREN) it->cChildren = n->childrenSet || n->children == I_CHILDRENCALLBACK ? n->children : (n->kids.empty() ? 0 : 1);
      if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0)
        CopyOut(TextOf(t, n), it->pszText, static_cast<size_t>(it->cchTextMax));
      return TRUE;
    }
    case TVM_SETITEM: {
      auto* it = reinterpret_cast<const TVITEM*>(lp);
      Node* n = it ? N(t, it->hItem) : nullptr;
      if (!n) return FALSE;
      if (it->mask & TVIF_TEXT) {
        // Setting a real text ends an earlier callback, and a null text is stored as empty.
        n->textCallback = it->pszText == LPSTR_TEXTCALLBACK;
        n->text = n->textCallback || !it->pszText ? "" : it->pszText;
        n->width = -1;
      }
      if (it->mask & TVIF_IMAGE) n->image = it->iImage;
      if (it->mask & TVIF_SELECTEDIMAGE) n->selImage = it->iSelectedImage;
      if (it->mask & TVIF_PARAM) n->param = it->lParam;
      if (it->mask & TVIF_CHILDREN) {
        n->children = it->cChildren;
        n->childrenSet = true;
      }
      if (it->mask & TVIF_STATE) {
        // Selection and drop mark cannot be set this way, because they have to agree with t->caret
        // and t->drop. The other bits change only where the mask allows.
        UINT m = it->stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
        n->state = (n->state & ~m) | (it->state & m);
      }
      // Only a new text or a change of what is expanded moves the scroll ranges.
      if ((it->mask & TVIF_TEXT) || ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_EXPANDED))) UpdateScroll(t);
      Redraw(t);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Node* n = N(t, reinterpret_cast<HTREEITEM>(wp));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lp)) : 0;
    }
    case TVM_GETVISIBLECOUNT: return VisibleCount(t);
    case TVM_EDITLABEL: return reinterpret_cast<LRESULT>(BeginEdit(t, N(t, reinterpret_cast<HTREEITEM>(lp))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t->edit);
    case TVM_ENDEDITLABELNOW:
      if (!t->edit) return FALSE;
      // Zero in wParam keeps the new text, anything else cancels.
      EndEdit(t, wp == 0);
      return TRUE;
    case TVM_HITTEST: {
      auto* hi = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!hi) return 0;
      HitTest(t, hi);
      return reinterpret_cast<LRESULT>(hi->hItem);
    }
    case TVM_SORTCHILDREN: {
      auto hi = reinterpret_cast<HTREEITEM>(lp);
      Node* n = !hi || hi == TVI_ROOT ? &t->root : N(t, hi);
      if (!n) return FALSE;
      // Sorts the direct children only, ignoring case; equal texts keep their order. The
      // comparison fetches the text anew, so callback items ask the parent many times.
      std::stable_sort(n->kids.begin(), n->kids.end(),
                       [t](Node* a, Node* b) { return Utf8UpperCase(TextOf(t, a)) < Utf8UpperCase(TextOf(t, b)); });
      Redraw(t);
      return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
      auto* sc = reinterpret_cast<const TVSORTCB*>(lp);
      if (!sc || !sc->lpfnCompare) return FALSE;
      Node* n = !sc->hParent || sc->hParent == TVI_ROOT ? &t->root : N(t, sc->hParent);
      if (!n) return FALSE;
      // The callback sees the two param values, not handles, and a negative answer puts the first
      // item before the second.
      std::stable_sort(n->kids.begin(), n->kids.end(),
                       [sc](Node* a, Node* b) { return sc->lpfnCompare(a->param, b->param, sc->lParam) < 0; });
      Redraw(t);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = N(t, reinterpret_cast<HTREEITEM>(lp));
      if (!n) return FALSE;
      EnsureVisible(t, n);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      int old = t->Height();
      // Zero or a negative value such as -1 returns to the automatic height.
      t->itemHeight = static_cast<int>(static_cast<SHORT>(wp)) <= 0 ? 0 : static_cast<int>(wp);
      UpdateScroll(t);
      Redraw(t);
      return old;
    }
    case TVM_GETITEMHEIGHT: return t->Height();
    case TVM_SETBKCOLOR: {
      COLORREF old = t->bk;
      // Setting 0xFFFFFFFF, the same value as CLR_NONE_VALUE, goes back to the system colour.
      t->bk = static_cast<COLORREF>(lp);
      Redraw(t);
      return static_cast<LRESULT>(old == Tree::CLR_NONE_VALUE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(t->bk == Tree::CLR_NONE_VALUE ? static_cast<COLORREF>(-1) : t->bk);
    case TVM_SETTEXTCOLOR: {
      COLORREF old = t->text;
      t->text = static_cast<COLORREF>(lp);
      Redraw(t);
      return static_cast<LRESULT>(old == Tree::CLR_NONE_VALUE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(t->text == Tree::CLR_NONE_VALUE ? static_cast<COLORREF>(-1) : t->text);
    default: break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

// Creates the state at WM_NCCREATE, before other messages need it, and removes it at WM_NCDESTROY.
// Messages outside that span find no state and take the default handling.
LRESULT TreeViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Tree* t = T(h);
  if (msg == WM_NCCREATE) {
    t = new Tree();
    t->hwnd = h;
    SetState(h, t);
    return DefWindowProc(h, msg, wp, lp);
  }
  if (!t) return DefWindowProc(h, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // Frees the nodes through the flat set, so no recursion is needed and no TVN_DELETEITEM is
    // sent. The root is part of Tree and goes with it.
    for (Node* n : t->all) delete n;
    if (t->hotFont) DeleteObject(t->hotFont);
    // Detached before the delete, so a later message finds null instead of freed memory.
    SetState(h, nullptr);
    delete t;
    return DefWindowProc(h, msg, wp, lp);
  }
  return Handle(t, h, msg, wp, lp);
}

}  // namespace winapi::ctl
