// The tree view: items given directly and through callbacks, expanding with its notifications, the
// caret by keys and mouse, hit tests, dragging out.

#include "CtlSupport.h"

using namespace wt;

namespace {

// Drives tree view controls through window messages and simulated input, then checks their state,
// geometry, pixels and the notifications they send to their parent. In the main fixture the
// parent's handler answers text and child-count callbacks from each item's lParam, makes children
// during the first expansion and logs what it hears in events. Tests read that log in order and
// clear it between phases, and set the veto fields to refuse a change. Later fixtures cover label
// editing and image drawing with trees of their own, since both need other styles or item data.
class TreeView : public CtlTest {
protected:
  void SetUp() override {
    CtlTest::SetUp();
    // The handler goes in before the tree is created and filled, so that callbacks sent while the
    // items are inserted already find an answer.
    On("form", [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r) {
      if (m != WM_NOTIFY) return false;
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      r = 0;
      switch (hdr->code) {
        case TVN_GETDISPINFO: {
          auto* di = reinterpret_cast<NMTVDISPINFO*>(l);
          dispAsks.push_back(di->item.mask);
          // The mask says which parts the tree wants, and one request may ask for both the text
          // and the child count, so each bit is tested by itself.
          if (di->item.mask & TVIF_TEXT) CopyText("папка " + std::to_string(di->item.lParam), di->item.pszText, di->item.cchTextMax);
          // Ids below 100 claim children and so get a button: roots 1 to 3 and their children 20
          // to 42. Grandchildren such as 410 are leaves, which ends the lazy growth at the third
          // level.
          if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = di->item.lParam < 100 ? 1 : 0;
          return true;
        }
        case TVN_ITEMEXPANDING: {
          auto* nm = reinterpret_cast<NMTREEVIEW*>(l);
          events.push_back(nm->action == TVE_EXPAND ? "EXPANDING" : "COLLAPSING");
          // children are made when first asked for
          if (nm->action == TVE_EXPAND && !SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(nm->itemNew.hItem)))
            for (int i = 0; i < 3; ++i) Add(nm->itemNew.hItem, static_cast<int>(nm->itemNew.lParam) * 10 + 10 + i);
          r = vetoExpand;
          return true;
        }
        // Sent after a collapse as well as after an expansion, and logged as EXPANDED in both
        // cases.
        case TVN_ITEMEXPANDED: events.push_back("EXPANDED"); return true;
        case TVN_SELCHANGING: events.push_back("SELCHANGING"); r = vetoSelect; return true;
        case TVN_SELCHANGED: {
          auto* nm = reinterpret_cast<NMTREEVIEW*>(l);
          // The action number tells the cause of the change: 1 is the mouse (TVC_BYMOUSE), 2 the
          // keyboard (TVC_BYKEYBOARD).
          events.push_back("SELCHANGED " + std::to_string(nm->itemNew.lParam) + " by " + std::to_string(nm->action));
          return true;
        }
        case TVN_BEGINDRAG: {
          auto* nm = reinterpret_cast<NMTREEVIEW*>(l);
          events.push_back("BEGINDRAG " + std::to_string(nm->itemNew.lParam));
          return true;
        }
        case NM_CLICK: events.push_back("CLICK"); return true;
        case NM_DBLCLK: events.push_back("DBLCLK"); return true;
        default: return true;
      }
    });
    // The height is exactly six rows of 18 pixels; the hit tests and the scrolling test count on
    // it.
    tree = Child(WC_TREEVIEW, "", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 10, 10, 200, 18 * 6);
    for (int i = 1; i <= 3; ++i) roots.push_back(Add(TVI_ROOT, i));
  }
  // Copies at most size - 1 bytes and always ends the text with a zero; a missing or empty buffer
  // is left alone. The cut is made by bytes, so a short buffer could split a two-byte Cyrillic
  // letter.
  static void CopyText(const std::string& s, char* buf, int size) {
    if (!buf || size <= 0) return;
    size_t n = std::min(s.size(), static_cast<size_t>(size) - 1);
    s.copy(buf, n);
    buf[n] = 0;
  }
  // Appends an item that stores only its id: text and child count are marked as callbacks, so the
  // tree has to ask the parent for them through TVN_GETDISPINFO.
  HTREEITEM Add(HTREEITEM parent, int id) {
    TVINSERTSTRUCT is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    is.item.pszText = LPSTR_TEXTCALLBACK;
    is.item.cChildren = I_CHILDRENCALLBACK;
    is.item.lParam = id;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  }
  LPARAM Param(HTREEITEM h) {
    TVITEM it{};
    it.mask = TVIF_PARAM;
    it.hItem = h;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return it.lParam;
  }
  // Reads the label through the tree, so for a callback item the text makes the whole trip to the
  // parent and back. The 64 bytes are ample: "папка 2" takes 12 bytes in UTF-8.
  std::string ItemText(HTREEITEM h) {
    char buf[64] = {};
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = sizeof(buf);
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  HTREEITEM Next(UINT code, HTREEITEM h = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(h)));
  }
  LPARAM Caret() { return Param(Next(TVGN_CARET)); }

  HWND tree = nullptr;
  // roots[i] holds the item with id i + 1, so roots[0] is "папка 1".
  std::vector<HTREEITEM> roots;
  std::vector<UINT> dispAsks;
  Lines events;
  // The parent's answers to TVN_ITEMEXPANDING and TVN_SELCHANGING: zero lets the change go on,
  // nonzero refuses it.
  LRESULT vetoExpand = 0;
  LRESULT vetoSelect = 0;
};

TEST_F(TreeView, CallbackTextsAndChildrenAreAskedFor) {
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ItemText(roots[1]), "папка 2");
  EXPECT_EQ(Next(TVGN_ROOT), roots[0]);
  EXPECT_EQ(Next(TVGN_NEXT, roots[0]), roots[1]);
  EXPECT_EQ(Next(TVGN_PREVIOUS, roots[0]), nullptr);
  EXPECT_EQ(Next(TVGN_CHILD, roots[0]), nullptr);  // not made yet
}

TEST_F(TreeView, ExpandingByMessageNotifiesOnceThenQuietly) {
  EXPECT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[0])));
  EXPECT_EQ(events, (Lines{"EXPANDING", "EXPANDED"}));
  HTREEITEM kid = Next(TVGN_CHILD, roots[0]);
  EXPECT_EQ(Param(kid), 20);
  EXPECT_EQ(Next(TVGN_PARENT, kid), roots[0]);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, roots[0]), kid);
  // TVIS_EXPANDED tells the present state, while TVIS_EXPANDEDONCE stays set through a plain
  // collapse and is what keeps later expansions by message quiet.
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(roots[0]), TVIS_EXPANDED | TVIS_EXPANDEDONCE),
            TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  events.clear();
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(roots[0]));
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[0]));
  EXPECT_TRUE(events.empty());
  // With TVE_COLLAPSERESET the children are deleted and the expanded-once mark is cleared, so the
  // item is again as it was before its first expansion.
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(roots[0]));
  EXPECT_EQ(Next(TVGN_CHILD, roots[0]), nullptr);
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(roots[0]), TVIS_EXPANDEDONCE), 0);
  vetoExpand = TRUE;
  // A different root is used because roots[1] has not been expanded yet, so the parent is still
  // asked and can refuse.
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[1])));
  EXPECT_FALSE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(roots[1]), TVIS_EXPANDED));
}

TEST_F(TreeView, HitTestsPartsOfARow) {
  // rows are 18 pixels; the first level starts after one indent (19) and two pixels
  TVHITTESTINFO below{{10, 18 * 3 + 5}, 0, nullptr};
  SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&below));
  EXPECT_EQ(below.flags, TVHT_NOWHERE);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[0]));
  // With root 1 open the rows are 1, 20, 21, 22, 2, 3, so y = 18 * 5 + 5 falls on item 3. A root's
  // label covers x from 21 up to 81 (7 letters of 8 pixels plus 4), which puts x = 84 to the right
  // of it. An item of 0 means that no item is expected, as ids start at 1.
  struct Case {
    int x, y;
    UINT flags;
    LPARAM item;
  } cases[] = {
      {10, 5, TVHT_ONITEMBUTTON, 1},
      {22, 5, TVHT_ONITEMLABEL, 1},
      {21 + 7 * 8 + 4 + 3, 5, TVHT_ONITEMRIGHT, 1},
      {10, 18 + 5, TVHT_ONITEMINDENT, 20},  // a child's indent
      {21 + 19, 18 + 5, TVHT_ONITEMLABEL, 20},
      {10, 18 * 5 + 5, TVHT_ONITEMBUTTON, 3},
      {-3, 5, TVHT_TOLEFT, 0},
  };
  for (const Case& c : cases) {
    TVHITTESTINFO hi{{c.x, c.y}, 0, nullptr};
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)));
    EXPECT_EQ(hi.flags, c.flags) << c.x << "," << c.y;
    EXPECT_EQ(item ? Param(item) : 0, c.item) << c.x << "," << c.y;
  }
  RECT r{};
  // TVM_GETITEMRECT takes the item's handle from the start of the very rectangle it fills, so the
  // handle must be written there before each call. TRUE asks for the label alone instead of the
  // whole row.
  TreeItemToRect(Next(TVGN_CHILD, roots[0]), &r);
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 21 + 19);
  EXPECT_EQ(r.top, 18);
  EXPECT_EQ(r.right - r.left, 8 * 8 + 4);  // "папка 20"
}

TEST_F(TreeView, KeyboardMovesTheCaretAndExpands) {
  SetFocus(tree);
  Run();
  Key(VK_DOWN);
  // The first press lands on the first root rather than moving past it to the second.
  EXPECT_EQ(Caret(), 1);
  Key(VK_RIGHT);  // expands
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(roots[0]), TVIS_EXPANDED), TVIS_EXPANDED);
  Key(VK_RIGHT);  // goes in
  EXPECT_EQ(Caret(), 20);
  Key(VK_END);
  // VK_END goes to the last row on show. Two steps up from item 3 pass item 2 and reach 22, the
  // last child of the open root 1.
  EXPECT_EQ(Caret(), 3);
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(Caret(), 22);
  Key(VK_LEFT);  // to the parent
  EXPECT_EQ(Caret(), 1);
  Key(VK_LEFT);  // collapses
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(roots[0]), TVIS_EXPANDED), 0);
  // VK_RIGHT on an open item only moves into it, so two presses give one EXPANDING. Unlike
  // TVM_EXPAND on an item expanded before, the collapse by key does notify.
  EXPECT_EQ(std::count(events.begin(), events.end(), "EXPANDING"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "COLLAPSING"), 1);
  EXPECT_EQ(events.back(), "EXPANDED");
  events.clear();
  Key(VK_DOWN);
  EXPECT_EQ(events, (Lines{"SELCHANGING", "SELCHANGED 2 by 2"}));
  vetoSelect = TRUE;
  Key(VK_DOWN);
  EXPECT_EQ(Caret(), 2);
  // The veto is lifted first, or the search by letter could not move the caret either. Every label
  // starts with "п", so the search from item 2 finds item 3.
  vetoSelect = FALSE;
  headless::TypeText("п");  // the next item starting with the letter
  Run();
  EXPECT_EQ(Caret(), 3);
}

TEST_F(TreeView, MouseSelectsTogglesButtonsAndStartsDrags) {
  // y = 23 is in the second row, and x = 25 is inside the label, which starts at 21.
  ClickAt(tree, 25, 18 + 5);
  EXPECT_EQ(Caret(), 2);
  EXPECT_EQ(events, (Lines{"SELCHANGING", "SELCHANGED 2 by 1", "CLICK"}));
  events.clear();
  ClickAt(tree, 10, 18 + 5);  // the button of the second root
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(roots[1]), TVIS_EXPANDED), TVIS_EXPANDED);
  // The first event is the expansion: a press on the button does not go through a selection change
  // beforehand.
  EXPECT_EQ(events.front(), "EXPANDING");
  events.clear();
  POINT a = Screen(tree, 25, 5), b = Screen(tree, 60, 40);
  // Time is moved on so that the next press stands by itself and is not joined to the previous
  // click as a double click.
  headless::AdvanceClock(1000);
  headless::MouseMove(a.x, a.y);
  headless::MouseDown();
  headless::MouseMove(b.x, b.y);
  headless::MouseUp();
  Run();
  // The press selects item 1 before the drag begins, and the drag names the item pressed on. The
  // pointer is by then in the third row, over item 30, as root 2 is open.
  EXPECT_EQ(events, (Lines{"SELCHANGING", "SELCHANGED 1 by 1", "BEGINDRAG 1", "CLICK"}));
}

TEST_F(TreeView, EnsureVisibleExpandsAndScrolls) {
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[2]));
  HTREEITEM kid = Next(TVGN_CHILD, roots[2]);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(kid));  // three more
  // Closing root 3 hides item 40 without closing it, so 412 lies under one closed ancestor and one
  // open one when it is asked for.
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(roots[2]));
  HTREEITEM deep = Next(TVGN_CHILD, kid);
  deep = Next(TVGN_NEXT, Next(TVGN_NEXT, deep));
  EXPECT_EQ(Param(deep), 412);
  SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(deep));
  // rows: 1 2 3 40 [410 411 412] 41 42 — six fit, the seventh row needs one row of scrolling
  EXPECT_EQ(Param(Next(TVGN_FIRSTVISIBLE)), 2);
  EXPECT_EQ(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0), 6);
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(roots[2]));
  // Deleting root 3 takes its whole subtree along: of nine items only roots 1 and 2 are left.
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 2);
}

TEST_F(TreeView, ScrollsSidewaysByTheWidestLabelOnShow) {
  // Gives range end, page and position as one string, so that a single comparison checks all
  // three; a failing GetScrollInfo means there is no bar.
  auto horizontal = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(tree, SB_HORZ, &si)) return std::string("no bar");
    return std::to_string(si.nMax) + " " + std::to_string(si.nPage) + " " + std::to_string(si.nPos);
  };
  auto labelLeft = [&](HTREEITEM h) {
    RECT r{};
    TreeItemToRect(h, &r);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return r.left;
  };
  auto insert = [&](HTREEITEM parent, const std::string& text) {
    TVINSERTSTRUCT is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT;
    is.item.pszText = const_cast<char*>(text.c_str());
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  };
  // "папка 1": the indent (19) and 2 pixels, 7 letters of 8 pixels and the label's 4: narrower than the
  // client, nothing to scroll.
  EXPECT_EQ(horizontal(), "no bar");
  SendMessage(tree, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(labelLeft(roots[0]), 21);
  // A label of 40 letters: 21 + 40 * 8 + 4 = 345 pixels wide, 145 more than the client shows.
  HTREEITEM wide = insert(TVI_ROOT, std::string(40, 'w'));
  EXPECT_EQ(horizontal(), "344 200 0");
  // The furthest position is nMax - nPage + 1 = 344 - 200 + 1 = 145. Each step starts where the
  // last one ended: a line right from 0 gives 16, a page right is held at 145, a line left gives
  // 129. SB_THUMBTRACK carries its position, 30, in the high word.
  struct Step {
    WPARAM code;
    int pos;
  } steps[] = {
      {SB_LINERIGHT, 16}, {SB_PAGERIGHT, 145}, {SB_LINELEFT, 129}, {MAKEWPARAM(SB_THUMBTRACK, 30), 30},
      {SB_LEFT, 0},       {SB_RIGHT, 145},
  };
  for (const Step& st : steps) {
    SendMessage(tree, WM_HSCROLL, st.code, 0);
    EXPECT_EQ(GetScrollPos(tree, SB_HORZ), st.pos) << LOWORD(st.code);
    EXPECT_EQ(labelLeft(wide), 21 - st.pos);
  }
  // The hit test follows: the wide label's right end is at the client's right edge.
  TVHITTESTINFO hi{{199, 18 * 3 + 5}, 0, nullptr};
  SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(hi.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  EXPECT_EQ(hi.hItem, wide);
  // A wider label inside a collapsed item counts only once it is on show, with its deeper indent.
  insert(roots[1], std::string(50, 'w'));
  EXPECT_EQ(horizontal(), "344 200 145");
  // The item already has a child, so the parent's handler adds none of its own and the inserted
  // label is the only new row.
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[1]));
  EXPECT_EQ(horizontal(), "443 200 145");  // 19 + 21 + 50 * 8 + 4
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(roots[1]));
  EXPECT_EQ(horizontal(), "344 200 145");
  // Removing the wide label brings the tree back to its left edge.
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(wide));
  EXPECT_EQ(horizontal(), "no bar");
  EXPECT_EQ(labelLeft(roots[0]), 21);
  // TVS_NOHSCROLL: no sideways scrolling at all.
  wide = insert(TVI_ROOT, std::string(40, 'w'));
  // The style is changed on the live window, so the tree has to heed it at the next scroll message
  // and not only when it is created.
  SetWindowLong(tree, GWL_STYLE, GetWindowLong(tree, GWL_STYLE) | TVS_NOHSCROLL);
  SendMessage(tree, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(labelLeft(wide), 21);
}

TEST_F(TreeView, TheHotItemIsUnderlinedInTheHotTrackingColour) {
  // Sets the row height that the pixel loop and the pointer positions below rely on.
  SendMessage(tree, TVM_SETITEMHEIGHT, 18, 0);
  const COLORREF c = GetSysColor(COLOR_HOTLIGHT);
  // A COLORREF keeps red in its lowest byte, while the pixels read back have it in the highest of
  // three, so the channels are put in the other order before comparing.
  const uint32_t hot = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
  // Repaints at once and counts the hot-coloured pixels in the first root's label only, x from 21
  // up to 81, so other rows cannot add to the count.
  auto hotPixels = [&] {
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int n = 0;
    for (int y = 0; y < 18; ++y)
      for (int x = 21; x < 21 + 7 * 8 + 4; ++x) n += headless::Pixel(tree, x, y) == hot;
    return n;
  };
  // The second point is in the sixth row, below the three roots, so no item is under it.
  const POINT over = Screen(tree, 30, 9), away = Screen(tree, 30, 18 * 5 + 9);
  headless::MouseMove(over.x, over.y);
  Run();
  EXPECT_EQ(hotPixels(), 0);  // without TVS_TRACKSELECT nothing is hot
  SetWindowLong(tree, GWL_STYLE, GetWindowLong(tree, GWL_STYLE) | TVS_TRACKSELECT);
  // One pixel further on, so the pointer really moves and the tree looks again at what is under
  // it, now with the new style.
  headless::MouseMove(over.x + 1, over.y);
  Run();
  // The text and the line under it, in the hot colour: at least the underline's length.
  EXPECT_GE(hotPixels(), 7 * 8);
  headless::MouseMove(away.x, away.y);
  Run();
  EXPECT_EQ(hotPixels(), 0);
}

}  // namespace

namespace {

// Uses the plain control fixture, because this test needs its own form handler and an item that
// stores its text instead of asking for it.
class TreeEdit : public CtlTest {};

TEST_F(TreeEdit, LabelEditingAsksBeforeAndAfter) {
  HWND tree = Child(WC_TREEVIEW, "", TVS_EDITLABELS | TVS_HASBUTTONS, 10, 10, 200, 100);
  TVINSERTSTRUCT is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT;
  is.item.pszText = const_cast<char*>("старое");
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  Lines events;
  LRESULT accept = TRUE;
  On("form", [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r) {
    if (m != WM_NOTIFY) return false;
    // Every notification is viewed as NMTVDISPINFO, but only the common header is read until the
    // code shows that the item part is there.
    auto* di = reinterpret_cast<NMTVDISPINFO*>(l);
    if (di->hdr.code == TVN_BEGINLABELEDIT) events.push_back(std::string("BEGIN ") + di->item.pszText);
    // A null text in TVN_ENDLABELEDIT means the edit was cancelled, so it has to be tested before
    // it is made into a string.
    if (di->hdr.code == TVN_ENDLABELEDIT) events.push_back(std::string("END ") + (di->item.pszText ? di->item.pszText : "(cancel)"));
    // The answer has opposite senses: zero for TVN_BEGINLABELEDIT lets editing start, while
    // TVN_ENDLABELEDIT needs nonzero for the new text to be kept.
    r = di->hdr.code == TVN_ENDLABELEDIT ? accept : 0;
    return true;
  });
  auto edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0)), edit);
  // The typed text takes the place of the whole old label, so the result is "новое" and not both
  // words together.
  headless::TypeText("новое");
  Run();
  Key(VK_RETURN);
  char buf[32] = {};
  TVITEM it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof(buf);
  SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(std::string(buf), "новое");
  EXPECT_EQ(GetFocus(), tree);
  // VK_F2 edits the item at the caret, so the caret is put there first.
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  Key(VK_F2);
  Key(VK_ESCAPE);
  accept = FALSE;
  SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item));
  headless::TypeText("x");
  Run();
  // FALSE means the edit is not cancelled: the parent is offered "x", and it is its answer that
  // keeps the old label.
  SendMessage(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
  SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(std::string(buf), "новое");  // refused by the parent
  EXPECT_EQ(events, (Lines{"BEGIN старое", "END новое", "BEGIN новое", "END (cancel)", "BEGIN новое", "END x"}));
}

}  // namespace

namespace {

class ViewImages : public CtlTest {
protected:
  // 16x16 images: 0 red, 1 blue
  static HIMAGELIST RedBlue() {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(32, 16, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT l{0, 0, 16, 16}, r{16, 0, 32, 16};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &l, red);
    FillRect(dc, &r, blue);
    // The bitmap must be out of the device context before ImageList_Add can use it, and before it
    // is deleted.
    SelectObject(dc, old);
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32, 2, 2);
    ImageList_Add(il, bmp, nullptr);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(bmp);
    DeleteDC(dc);
    return il;
  }
};

TEST_F(ViewImages, TreeAndListDrawTheirImagesBeforeTheLabel) {
  HIMAGELIST il = RedBlue();
  HWND tree = Child(WC_TREEVIEW, "", 0, 10, 10, 200, 100, 1);
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(il));
  TVINSERTSTRUCT is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  is.item.pszText = const_cast<char*>("a");
  is.item.iImage = 1;
  is.item.iSelectedImage = 0;
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  RECT r{};
  TreeItemToRect(item, &r);
  SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  // Without buttons or lines at the root there is no indent: 2 pixels, the 16 of the image and 2
  // more put the label at 20.
  EXPECT_EQ(r.left, 2 + 16 + 2);
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0), 18);
  UpdateWindow(tree);
  // The point is inside the 16x16 image. Image 1, blue, shows while the item is not selected;
  // image 0, red, replaces it afterwards.
  EXPECT_EQ(headless::Pixel(tree, 8, 9), 0x0000FFu);
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  UpdateWindow(tree);
  EXPECT_EQ(headless::Pixel(tree, 8, 9), 0xFF0000u);  // the selected image

  HWND list = Child(WC_LISTVIEW, "", LVS_REPORT | LVS_NOCOLUMNHEADER, 10, 120, 200, 100, 2);
  // In report view the items are shown in columns, so one has to exist before the row can be
  // drawn.
  LVCOLUMN c{};
  c.mask = LVCF_WIDTH;
  c.cx = 150;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&c));
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(il));
  LVITEM it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.pszText = const_cast<char*>("b");
  it.iImage = 1;
  SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
  RECT lr{};
  // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites the rectangle
  // with the answer.
  lr.left = LVIR_LABEL;
  SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&lr));
  EXPECT_EQ(lr.left, 18);
  UpdateWindow(list);
  EXPECT_EQ(headless::Pixel(list, 8, 9), 0x0000FFu);
  DestroyWindow(tree);
  DestroyWindow(list);
  ImageList_Destroy(il);
}

}  // namespace
