// The list view: virtual report data, selection and focus notifications, activation, column clicks,
// dragging out, label editing, sorting and finding.

#include <cstring>

#include "CtlSupport.h"
#include "winapi/detail/Ctl.h"

using namespace wt;

namespace {

// Drives a list view through messages and simulated input, and checks what it sends to its parent,
// where it puts things and which pixels it draws. The form answers the list's WM_NOTIFY messages:
// it makes up text, images and cut state from the row number, and writes the other notifications
// that matter here into events as short strings. Tests build a list with Report, act on it, then
// compare events in exact order, so they clear the log between steps. The flags vetoEdit,
// acceptEdit and cutOddRows change the form's answers while a test runs.
class ListView : public CtlTest {
protected:
  void SetUp() override {
    CtlTest::SetUp();
    On("form", [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r) {
      if (m != WM_NOTIFY) return false;
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      // Zero is the default reply; the two label-edit cases overwrite it, because there the result
      // decides what the list does.
      r = 0;
      switch (hdr->code) {
        case LVN_GETDISPINFO: {
          auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
          // Counts requests, not texts: one that asks just for an image or state counts too.
          ++dispAsks;
          if (di->item.mask & LVIF_TEXT) {
            std::string s = (di->item.iSubItem == 0 ? "файл " : "размер ") + std::to_string(di->item.iItem);
            // Leaves one byte of the list's buffer for the terminator, which std::string::copy
            // does not write. The limit is in bytes, and a Cyrillic letter takes two.
            size_t n = std::min(s.size(), static_cast<size_t>(di->item.cchTextMax) - 1);
            s.copy(di->item.pszText, n);
            di->item.pszText[n] = 0;
          }
          if (di->item.mask & LVIF_IMAGE) di->item.iImage = di->item.iItem % 3;
          // Replaces just the LVIS_CUT bit, so the other state bits stay as the list passed them
          // in.
          if ((di->item.mask & LVIF_STATE) && cutOddRows) {
            const UINT cut = di->item.iItem % 2 ? LVIS_CUT : 0;
            di->item.state = (di->item.state & ~LVIS_CUT) | cut;
          }
          return true;
        }
        case LVN_ITEMCHANGED: {
          auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
          // Written as old>new state bits, with LVIS_FOCUSED as 1 and LVIS_SELECTED as 2: "0>3" is
          // a row gaining both, "3>1" one that loses the selection but keeps the focus.
          events.push_back("CHANGED " + std::to_string(nm->iItem) + " " + std::to_string(nm->uOldState) + ">" +
                           std::to_string(nm->uNewState));
          return true;
        }
        case LVN_ITEMACTIVATE: events.push_back("ACTIVATE " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(l)->iItem)); return true;
        case LVN_COLUMNCLICK: events.push_back("COLUMN " + std::to_string(reinterpret_cast<NMLISTVIEW*>(l)->iSubItem)); return true;
        case LVN_BEGINDRAG: events.push_back("BEGINDRAG " + std::to_string(reinterpret_cast<NMLISTVIEW*>(l)->iItem)); return true;
        case LVN_KEYDOWN: events.push_back("KEY " + std::to_string(reinterpret_cast<NMLVKEYDOWN*>(l)->wVKey)); return true;
        // A nonzero result stops the edit before it starts.
        case LVN_BEGINLABELEDIT: events.push_back("BEGINEDIT"); r = vetoEdit; return true;
        case LVN_ENDLABELEDIT: {
          auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
          // The text pointer is null when the edit was cancelled, so it has to be tested before a
          // string is built from it.
          events.push_back(std::string("ENDEDIT ") + (di->item.pszText ? di->item.pszText : "(cancel)"));
          r = acceptEdit;
          return true;
        }
        case NM_CLICK: events.push_back("CLICK"); return true;
        case NM_DBLCLK: events.push_back("DBLCLK"); return true;
        default: return true;
      }
    });
  }
  // The columns are 120 and 80 pixels wide and end at x 200 in a list 300 wide. Tests rely on this
  // for column hits, for the empty strip on the right and for having no horizontal scroll bar at
  // first.
  HWND Report(DWORD style) {
    // header 22 pixels, rows 18: five rows under the header in 112 pixels
    HWND v = Child(WC_LISTVIEW, "", LVS_REPORT | style, 10, 10, 300, 22 + 18 * 5 + 2);
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.cx = 120;
    c.pszText = const_cast<char*>("Имя");
    SendMessage(v, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&c));
    c.cx = 80;
    c.pszText = const_cast<char*>("Size");
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = 1;
    SendMessage(v, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&c));
    return v;
  }
  static std::string ItemText(HWND v, int i, int sub = 0) {
    char buf[64] = {};
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof(buf);
    SendMessage(v, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  // The search starts after the given row, so -1 includes row 0; the result is -1 when no row
  // matches.
  static int Next(HWND v, int start, UINT flags) {
    return static_cast<int>(SendMessage(v, LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
  }

  Lines events;
  bool cutOddRows = false;
  int dispAsks = 0;
  LRESULT vetoEdit = 0;
  LRESULT acceptEdit = TRUE;
};

TEST_F(ListView, VirtualDataComesFromDispInfo) {
  HWND v = Report(LVS_OWNERDATA);
  SendMessage(v, LVM_SETITEMCOUNT, 100000, 0);
  EXPECT_EQ(SendMessage(v, LVM_GETITEMCOUNT, 0, 0), 100000);
  EXPECT_EQ(ItemText(v, 4242), "файл 4242");
  EXPECT_EQ(ItemText(v, 7, 1), "размер 7");
  // The two ItemText calls above also went through the form, so the count restarts to measure
  // painting alone.
  dispAsks = 0;
  UpdateWindow(v);
  EXPECT_GE(dispAsks, 5);  // only what is on show is asked for
  EXPECT_LE(dispAsks, 14);
  EXPECT_EQ(SendMessage(v, LVM_GETCOUNTPERPAGE, 0, 0), 5);
  SendMessage(v, LVM_ENSUREVISIBLE, 99999, FALSE);
  // Row 99999 becomes the last of five visible rows, which puts 99995 at the top. Scrolling up by
  // 54 pixels, three rows of 18, then gives 99992.
  EXPECT_EQ(SendMessage(v, LVM_GETTOPINDEX, 0, 0), 99995);
  SendMessage(v, LVM_SCROLL, 0, -18 * 3);
  EXPECT_EQ(SendMessage(v, LVM_GETTOPINDEX, 0, 0), 99992);
  // y 44 is 22 pixels below the header, so it falls in the second visible row, 99992 + 1; x 130 is
  // past the 120 pixels of the first column.
  LVHITTESTINFO hi{{130, 22 + 18 + 4}, 0, -1, 0, 0};
  EXPECT_EQ(SendMessage(v, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hi)), 99993);
  EXPECT_EQ(hi.iSubItem, 1);
  RECT r{};
  // The left field carries the requested part of the item in, and the call overwrites it with the
  // result.
  r.left = LVIR_BOUNDS;
  SendMessage(v, LVM_GETITEMRECT, 99993, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 22 + 18);
  EXPECT_EQ(r.right, 200);
}

TEST_F(ListView, CutStateAskedOfTheOwnerDimsTheIcon) {
  HWND v = Report(LVS_OWNERDATA);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 3, 1);
  // Three 16 by 16 images side by side in one colour. Rows 0 and 1 use different images, but these
  // look the same, so a difference in pixels has to come from the cut state.
  std::vector<uint32_t> strip(16 * 3 * 16, 0x00C00000);
  HBITMAP bmp = CreateBitmap(16 * 3, 16, 1, 32, strip.data());
  ImageList_Add(images, bmp, nullptr);
  DeleteObject(bmp);
  SendMessage(v, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  SendMessage(v, LVM_SETITEMCOUNT, 4, 0);
  cutOddRows = true;
  // The mask makes the list ask its parent for LVIS_CUT; without it the state branch of the
  // handler would not be asked for that bit.
  SendMessage(v, LVM_SETCALLBACKMASK, LVIS_CUT, 0);
  InvalidateRect(v, nullptr, TRUE);
  UpdateWindow(v);
  RECT r0{}, r1{};
  r0.left = r1.left = LVIR_ICON;
  SendMessage(v, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessage(v, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  POINT p0{r0.left + 8, (r0.top + r0.bottom) / 2}, p1{r1.left + 8, (r1.top + r1.bottom) / 2};
  ClientToScreen(v, &p0);
  ClientToScreen(v, &p1);
  // Pixels are read from the form, so the points go from list to screen to form coordinates.
  ScreenToClient(form, &p0);
  ScreenToClient(form, &p1);
  const uint32_t plain = headless::Pixel(form, p0.x, p0.y), cut = headless::Pixel(form, p1.x, p1.y);
  EXPECT_EQ(plain & 0xFFFFFF, 0xC00000u);
  EXPECT_NE(cut & 0xFFFFFF, plain & 0xFFFFFF);  // the owner's cut state reached the drawing
  DestroyWindow(v);
  ImageList_Destroy(images);
}

TEST_F(ListView, SubItemTextStopsAtItsColumnEdge) {
  HWND v = Report(LVS_OWNERDATA);
  SendMessage(v, LVM_SETITEMCOUNT, 3, 0);
  SendMessage(v, LVM_SETCOLUMNWIDTH, 1, 24);  // "размер 0" is wider than that
  InvalidateRect(v, nullptr, TRUE);
  UpdateWindow(v);
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessage(v, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  const COLORREF bg = GetSysColor(COLOR_WINDOW);
  // COLORREF keeps red in the low byte while the pixel read back has it in the third, so the
  // channels are swapped before comparing.
  const uint32_t background = (uint32_t(GetRValue(bg)) << 16) | (uint32_t(GetGValue(bg)) << 8) | GetBValue(bg);
  int inked = 0;
  // The fixture measures "размер 0" as 8 characters of 8 pixels, 64 in all. Uncut, it would run
  // about 40 pixels past the 24-pixel column, and that is the strip searched here.
  for (int x = 120 + 24; x < 120 + 24 + 40; ++x)
    for (int y = row.top + 1; y < row.bottom - 1; ++y) {
      POINT p{x, y};
      ClientToScreen(v, &p);
      ScreenToClient(form, &p);
      inked += (headless::Pixel(form, p.x, p.y) & 0xFFFFFF) != background ? 1 : 0;
    }
  EXPECT_EQ(inked, 0);
  DestroyWindow(v);
}

TEST_F(ListView, ReportViewScrollsSidewaysWhenItsColumnsAreWider) {
  HWND v = Report(LVS_OWNERDATA);
  SendMessage(v, LVM_SETITEMCOUNT, 3, 0);
  auto range = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(v, SB_HORZ, &si);
    return si;
  };
  auto rowLeft = [&] {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(v, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    return static_cast<int>(r.left);
  };
  // 200 pixels of columns in 300: nothing to scroll.
  EXPECT_FALSE(GetWindowLong(v, GWL_STYLE) & WS_HSCROLL);
  SendMessage(v, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(rowLeft(), 0);
  // 520 pixels: the bar stands for them, the client for its page.
  SendMessage(v, LVM_SETCOLUMNWIDTH, 1, 400);
  RECT c{};
  GetClientRect(v, &c);
  EXPECT_TRUE(GetWindowLong(v, GWL_STYLE) & WS_HSCROLL);
  // The range is inclusive and starts at 0, so 120 + 400 pixels end at 519.
  EXPECT_EQ(range().nMax, 519);
  EXPECT_EQ(range().nPage, static_cast<UINT>(c.right));
  SendMessage(v, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_GT(GetScrollPos(v, SB_HORZ), 0);
  EXPECT_EQ(rowLeft(), -GetScrollPos(v, SB_HORZ));
  // The thumb position travels in the high word of wParam.
  SendMessage(v, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 0);
  EXPECT_EQ(GetScrollPos(v, SB_HORZ), 100);
  EXPECT_EQ(rowLeft(), -100);
  // Hit tests and the header follow: x 10 is inside the name column, x 30 (130 of the row) the size.
  LVHITTESTINFO hi{{10, 22 + 4}, 0, -1, 0, 0};
  EXPECT_EQ(SendMessage(v, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hi)), 0);
  EXPECT_EQ(hi.iSubItem, 0);
  hi = LVHITTESTINFO{{30, 22 + 4}, 0, -1, 0, 0};
  SendMessage(v, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(hi.iSubItem, 1);
  events.clear();
  HWND header = reinterpret_cast<HWND>(SendMessage(v, LVM_GETHEADER, 0, 0));
  SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
  SendMessage(header, WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
  EXPECT_EQ(events, Lines{"COLUMN 1"});
  // The far end, LVM_SCROLL and the near end; never beyond either.
  SendMessage(v, WM_HSCROLL, SB_RIGHT, 0);
  // The last position is nMax - nPage + 1, here 519 - c.right + 1.
  EXPECT_EQ(GetScrollPos(v, SB_HORZ), 520 - c.right);
  SendMessage(v, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(GetScrollPos(v, SB_HORZ), 520 - c.right);
  SendMessage(v, WM_HSCROLL, SB_LEFT, 0);
  SendMessage(v, LVM_SCROLL, 50, 0);
  EXPECT_EQ(rowLeft(), -50);
  // From 50, a move of -80 would reach -30; the list has to stop at 0.
  SendMessage(v, LVM_SCROLL, static_cast<WPARAM>(-80), 0);
  EXPECT_EQ(rowLeft(), 0);
  // Narrow columns again: back at the start, and no bar.
  SendMessage(v, WM_HSCROLL, SB_RIGHT, 0);
  // The list stands at its far end when the columns shrink to 200 pixels, so the old offset must
  // be dropped along with the bar.
  SendMessage(v, LVM_SETCOLUMNWIDTH, 1, 80);
  EXPECT_EQ(rowLeft(), 0);
  EXPECT_FALSE(GetWindowLong(v, GWL_STYLE) & WS_HSCROLL);
  // Column widths of any size are summed without overflowing.
  SendMessage(v, LVM_SETCOLUMNWIDTH, 0, 0x7FFF);
  SendMessage(v, LVM_SETCOLUMNWIDTH, 1, 0x7FFF);
  SendMessage(v, WM_HSCROLL, SB_RIGHT, 0);
  // The sum is 65534, too large for a signed 16-bit value, and the far end is again the sum less
  // one page.
  EXPECT_EQ(GetScrollPos(v, SB_HORZ), 2 * 0x7FFF - range().nPage);
  DestroyWindow(v);
}

TEST_F(ListView, ClicksAndKeysChangeSelectionWithNotifications) {
  HWND v = Report(LVS_OWNERDATA);
  SendMessage(v, LVM_SETITEMCOUNT, 20, 0);
  ClickAt(v, 20, 22 + 18 * 2 + 5);
  EXPECT_EQ(events, (Lines{"CHANGED 2 0>3", "CLICK"}));
  EXPECT_EQ(Next(v, -1, LVNI_SELECTED), 2);
  EXPECT_EQ(Next(v, -1, LVNI_FOCUSED), 2);
  events.clear();
  Key(VK_DOWN);
  // 40 is VK_DOWN. The key is reported before its effect, and the old row loses selection and
  // focus in two separate changes before row 3 gains both in one.
  EXPECT_EQ(events, (Lines{"KEY 40", "CHANGED 2 3>1", "CHANGED 2 1>0", "CHANGED 3 0>3"}));
  events.clear();
  Chord(VK_SHIFT, VK_DOWN);
  // Shift extends the selection from row 3 to row 4; the plain End that follows collapses it to
  // row 19 and scrolls so that 15 is on top.
  EXPECT_EQ(SendMessage(v, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  Key(VK_END);
  EXPECT_EQ(Next(v, -1, LVNI_SELECTED), 19);
  EXPECT_EQ(SendMessage(v, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(v, LVM_GETTOPINDEX, 0, 0), 15);
  events.clear();
  Key(VK_RETURN);
  EXPECT_EQ(events, (Lines{"KEY 13", "ACTIVATE 19"}));
  events.clear();
  ClickAt(v, 250, 22 + 18 * 4 + 5);  // beside the columns: nothing there, the selection goes
  EXPECT_EQ(SendMessage(v, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ListView, DoubleClickActivatesHeaderClicksAndDragsNotify) {
  HWND v = Report(LVS_OWNERDATA);
  SendMessage(v, LVM_SETITEMCOUNT, 5, 0);
  POINT p = Screen(v, 20, 22 + 5);
  headless::Click(p.x, p.y);
  headless::Click(p.x, p.y);
  Run();
  // The second click adds no CHANGED, since row 0 already has both bits. Its double click and
  // activation come before its own CLICK.
  EXPECT_EQ(events, (Lines{"CHANGED 0 0>3", "CLICK", "DBLCLK", "ACTIVATE 0", "CLICK"}));
  events.clear();
  HWND header = reinterpret_cast<HWND>(SendMessage(v, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 2);
  // Moves the clock past the double-click time, so the next press is not paired with the earlier
  // ones.
  headless::AdvanceClock(1000);
  ClickAt(header, 150, 5);
  EXPECT_EQ(events, (Lines{"COLUMN 1"}));
  events.clear();
  POINT a = Screen(v, 20, 22 + 18 + 5), b = Screen(v, 60, 22 + 18 * 3);
  headless::AdvanceClock(1000);
  headless::MouseMove(a.x, a.y);
  headless::MouseDown();
  headless::MouseMove(b.x, b.y);
  headless::MouseUp();
  Run();
  // The pointer ends at the height of row 3, yet BEGINDRAG names row 1, where the button went
  // down.
  EXPECT_EQ(events, (Lines{"CHANGED 0 3>1", "CHANGED 0 1>0", "CHANGED 1 0>3", "BEGINDRAG 1", "CLICK"}));
}

TEST_F(ListView, LabelEditingCommitsOrCancels) {
  HWND v = Report(LVS_EDITLABELS | LVS_SORTASCENDING);
  for (const char* s : {"дом", "alpha", "Бета"}) {
    LVITEM it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    // Index 100 is past the end; with LVS_SORTASCENDING the text decides the position.
    it.iItem = 100;
    it.pszText = const_cast<char*>(s);
    // Byte lengths 6, 5 and 8 differ, so each works as a key for the search by lParam.
    it.lParam = static_cast<LPARAM>(std::strlen(s));
    SendMessage(v, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(ItemText(v, 0), "alpha");
  EXPECT_EQ(ItemText(v, 1), "Бета");
  LVFINDINFO fi{};
  fi.flags = LVFI_PARAM;
  fi.lParam = 6;  // "дом" in bytes
  EXPECT_EQ(SendMessage(v, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 2);
  auto edit = reinterpret_cast<HWND>(SendMessage(v, LVM_EDITLABEL, 1, 0));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Text(edit), "Бета");
  // The typed text must replace the old label entirely: ENDEDIT below carries "Гамма" with nothing
  // left of "Бета".
  headless::TypeText("Гамма");
  Run();
  Key(VK_RETURN);
  EXPECT_EQ(events, (Lines{"BEGINEDIT", "ENDEDIT Гамма"}));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(GetFocus(), v);
  EXPECT_EQ(ItemText(v, 1), "Гамма");
  events.clear();
  SendMessage(v, LVM_EDITLABEL, 1, 0);
  headless::TypeText("x");
  Run();
  Key(VK_ESCAPE);
  EXPECT_EQ(events, (Lines{"BEGINEDIT", "ENDEDIT (cancel)"}));
  EXPECT_EQ(ItemText(v, 1), "Гамма");
  events.clear();
  vetoEdit = TRUE;
  // A vetoed edit yields no edit window, so the message returns 0.
  EXPECT_EQ(SendMessage(v, LVM_EDITLABEL, 1, 0), 0);
  vetoEdit = FALSE;
  acceptEdit = FALSE;  // the parent refuses the new text
  SendMessage(v, LVM_EDITLABEL, 0, 0);
  headless::TypeText("zz");
  Run();
  Key(VK_RETURN);
  EXPECT_EQ(ItemText(v, 0), "alpha");
}

}  // namespace

// A text wider than its room ends in "..." cut at a character (the list's labels and columns).
TEST(CtlText, FitTextCutsAtACharacterAndEndsInAnEllipsis) {
  // This test does not use the fixture, so it starts and shuts down the headless platform itself.
  headless::Init(400, 300);
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
  using winapi::ctl::FitText;
  using winapi::ctl::TextWidth;
  const std::string text = "Резервная копия";
  EXPECT_EQ(FitText(font, text, TextWidth(font, text)), text);  // fits: whole
  // The room is exactly as wide as the expected result, so the six letters and the dots must fit
  // with nothing to spare. Asking TextWidth for it avoids fixed glyph widths.
  const std::string cut = FitText(font, text, TextWidth(font, "Резерв..."));
  EXPECT_EQ(cut, "Резерв...");
  EXPECT_LE(TextWidth(font, FitText(font, text, 30)), 30);
  // The ellipsis is returned even where it is wider than the room, so callers cannot count on the
  // result fitting very small widths.
  EXPECT_EQ(FitText(font, text, 1), "...");  // no room at all: the ellipsis alone
  DeleteObject(font);
  headless::Shutdown();
}
