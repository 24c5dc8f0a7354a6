// The "COMBOBOX" class: simple, drop-down and drop-down list combo boxes made of an "EDIT" (or a drawn
// selection field) and a "LISTBOX" that is a child (simple) or a top-level popup shown below the box.
//
// While the list is dropped the combo box holds the mouse capture: moving over the list follows the
// mouse, a release over an item chooses it, a press outside cancels. Choosing notifies CBN_SELENDOK,
// CBN_CLOSEUP, then CBN_SELCHANGE when the selection changed; cancelling CBN_SELENDCANCEL, CBN_CLOSEUP.

#include <algorithm>
#include <string>

#include "rtl/Utf8.h"
#include "winapi/detail/Ctl.h"

namespace winapi::ctl {

// Runs a combo box as one window over an optional edit and a list. The list alone keeps the items
// and the current selection, so many CB_ messages are simply passed on as LB_ messages. Keys reach
// SelectionKey from the box itself or, through ComboEditSubclass, from its edit, while Handle
// deals with the mouse. DropDown records the selection it opens with, and CloseUp restores it or
// compares against it, so the two work as a pair. Code that changes the selection calls
// ShowSelection afterwards to bring the edit or the drawn field up to date.
void SetListNotifyWindow(HWND list, HWND to);

namespace {

constexpr int kEditId = 1001;
constexpr int kListId = 1000;

struct Combo {
  HWND hwnd = nullptr;
  HWND edit = nullptr;
  HWND list = nullptr;
  // The edit's procedure from before it was subclassed; ComboEditSubclass passes on to it what it
  // does not consume.
  WNDPROC editProc = nullptr;
  HFONT font = nullptr;
  int dropHeight = 100;
  // A minimum for the width of the open list: 0 leaves it as wide as the box, since DroppedRect
  // takes the larger of the two.
  int droppedWidth = 0;
  // The line height plus 6 pixels of border and padding. CB_GETITEMHEIGHT and CB_SETITEMHEIGHT
  // take off and add the same 6.
  int fieldHeight = 0;
  bool dropped = false;
  bool focused = false;
  bool extendedUI = false;
  bool pressedButton = false;  // the press that dropped the list is still held
  // The selection when the list opened, -1 for none. Cancelling goes back to it, and accepting
  // notifies a change only if the selection now differs from it.
  int selAtDrop = -1;
  bool settingText = false;  // the box itself fills its edit: no edit notifications

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
  // The three kinds are values of a two-bit field (1, 2 and 3), not separate flags, so they are
  // compared after masking and never tested with a single bit.
  DWORD Kind() const { return Style() & 3; }
  bool Simple() const { return Kind() == CBS_SIMPLE; }
  bool DropList() const { return Kind() == CBS_DROPDOWNLIST; }
  int Cur() const { return static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); }
};

Combo* C(HWND h) { return StateOf<Combo>(h); }

// Gives an empty string both for no selection and for an index the list rejects. The buffer has
// one byte more than the text for the terminator, and the resize to the returned count drops it
// again.
std::string ItemText(Combo* c, int i) {
  if (i < 0) return {};
  LRESULT n = SendMessage(c->list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  s.resize(static_cast<size_t>(SendMessage(c->list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()))));
  return s;
}

// The edit (or the drawn field) shows the selected item.
void ShowSelection(Combo* c) {
  if (c->edit) {
    std::string t = ItemText(c, c->Cur());
    // The edit notifies its parent inside the WM_SETTEXT call, so the flag has to be up before the
    // call and down right after it; WM_COMMAND drops the edit's change notifications meanwhile.
    c->settingText = true;
    SendMessage(c->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
    c->settingText = false;
    if (GetFocus() == c->edit) SendMessage(c->edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(c->hwnd, nullptr, TRUE);
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Places the child windows from the current client size. In a box 120 wide with a 17 pixel button
// the edit gets 120 - 17 - 4 = 99 pixels from x = 2, ending just left of the button that
// PaintField draws at 102. A drop-down list has no child to place.
void Layout(Combo* c) {
  RECT r{};
  GetClientRect(c->hwnd, &r);
  if (c->Simple()) {
    if (c->edit) MoveWindow(c->edit, 0, 0, r.right, c->fieldHeight, TRUE);
    MoveWindow(c->list, 0, c->fieldHeight, r.right, std::max(0, static_cast<int>(r.bottom) - c->fieldHeight), TRUE);
    return;
  }
  if (c->edit) MoveWindow(c->edit, 2, 2, std::max(0, static_cast<int>(r.right) - ButtonWidth() - 4), std::max(0, static_cast<int>(r.bottom) - 4), TRUE);
}

// Works in screen coordinates, as the popup list needs. A box 100 wide with droppedWidth 150 gives
// a list 150 wide, aligned to the box's left edge and starting at its bottom edge.
RECT DroppedRect(Combo* c) {
  RECT w{};
  GetWindowRect(c->hwnd, &w);
  int width = std::max(static_cast<int>(w.right - w.left), c->droppedWidth);
  return RECT{w.left, w.bottom, w.left + width, w.bottom + std::max(c->dropHeight, 16)};
}

// Ends the dropped state, accepting or cancelling. Calling it on a closed list does nothing, so
// the paths that may close the list need not check first.
void CloseUp(Combo* c, bool ok) {
  if (!c->dropped) return;
  Notify(c->hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!ok) {
    // If nothing was selected when the list opened, selAtDrop is -1, and setting that clears the
    // selection again.
    SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(c->selAtDrop), 0);
    ShowSelection(c);
  }
  // This must come before ReleaseCapture: releasing sends WM_CAPTURECHANGED, whose handler cancels
  // a list that still counts as dropped and would undo a choice just accepted.
  c->dropped = false;
  c->pressedButton = false;
  ShowWindow(c->list, SW_HIDE);
  if (GetCapture() == c->hwnd) ReleaseCapture();
  InvalidateRect(c->hwnd, nullptr, TRUE);
  Notify(c->hwnd, CBN_CLOSEUP);
  // Opened at item 2 and closed at item 5 notifies a change; moving about and coming back to item
  // 2 does not.
  if (ok && c->Cur() != c->selAtDrop) Notify(c->hwnd, CBN_SELCHANGE);
}

void DropDown(Combo* c) {
  if (c->dropped || c->Simple()) return;
  // Sent before the selection and the rectangle are read, so that items or a dropped width the
  // parent sets in answer to it already count for this opening.
  Notify(c->hwnd, CBN_DROPDOWN);
  c->selAtDrop = c->Cur();
  RECT r = DroppedRect(c);
  // Shown without activation, so that the keyboard focus stays with the box or its edit and keys
  // keep arriving at SelectionKey.
  SetWindowPos(c->list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (c->selAtDrop >= 0) SendMessage(c->list, LB_SETTOPINDEX, static_cast<WPARAM>(c->selAtDrop), 0);
  c->dropped = true;
  SetCapture(c->hwnd);
  InvalidateRect(c->hwnd, nullptr, TRUE);
}

// Moves the selection by a key; returns whether the key was one of the selection keys.
bool SelectionKey(Combo* c, int vk) {
  // F4 and Alt with Up or Down toggle the list. A negative GetKeyState means the key is down.
  // Closing this way accepts the highlighted item.
  if ((vk == VK_F4) || ((vk == VK_DOWN || vk == VK_UP) && GetKeyState(VK_MENU) < 0)) {
    if (c->dropped) CloseUp(c, true);
    else DropDown(c);
    return true;
  }
  // Enter and Escape are taken only while the list is open; otherwise they reach the default case
  // below and are reported as not handled.
  if (c->dropped && vk == VK_RETURN) {
    CloseUp(c, true);
    return true;
  }
  if (c->dropped && vk == VK_ESCAPE) {
    CloseUp(c, false);
    return true;
  }
  // In the extended interface a plain Down on a closed list opens it where it would otherwise step
  // the selection.
  if (c->extendedUI && !c->dropped && vk == VK_DOWN) {
    DropDown(c);
    return true;
  }
  int n = static_cast<int>(SendMessage(c->list, LB_GETCOUNT, 0, 0));
  int cur = c->Cur();
  int target;
  switch (vk) {
    case VK_UP: target = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: target = cur + 1; break;
    // With an edit, Home and End are left to it for moving its caret, so they select the first or
    // last item only in a drop-down list.
    case VK_HOME: if (c->edit) return false; target = 0; break;
    case VK_END: if (c->edit) return false; target = n - 1; break;
    case VK_PRIOR: target = cur - 8; break;
    case VK_NEXT: target = cur + 8; break;
    default: return false;
  }
  // Has to precede the clamp, whose upper bound would be -1 for an empty list, below its lower
  // bound. The key still counts as handled.
  if (n == 0) return true;
  // With 5 items and item 3 selected, Page Down asks for 11 and gets 4. Down on the last item
  // clamps back to that item, so nothing is set or notified.
  target = std::clamp(target, 0, n - 1);
  if (target != cur) {
    SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    ShowSelection(c);
    // an open list only moves its highlight; closing it decides
    if (!c->dropped) Notify(c->hwnd, CBN_SELCHANGE);
  }
  return true;
}

// Sees the edit's messages before the edit does. A key that SelectionKey consumes never reaches
// the edit, so Up and Down change the item and do not move the caret.
LRESULT ComboEditSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Combo* c = C(GetParent(h));
  if (c && (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && SelectionKey(c, static_cast<int>(wp))) return 0;
  if (c && msg == WM_CHAR && c->dropped && (wp == U'\r' || wp == 27)) return 0;
  if (c && msg == WM_GETDLGCODE) {
    LRESULT r = CallWindowProc(c->editProc, h, msg, wp, lp);
    // While the list is open the edit asks for every key, so that a dialog does not take Enter and
    // Escape for its default and cancel buttons.
    if (c->dropped) r |= DLGC_WANTALLKEYS;
    return r;
  }
  return CallWindowProc(c ? c->editProc : EditProc, h, msg, wp, lp);
}

// Draws all that the box shows itself: background, frame, button and, without an edit, the
// selected item. Each path that begins painting also ends it, since EndPaint must match
// BeginPaint.
void PaintField(Combo* c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(c->hwnd, &ps);
  RECT r{};
  GetClientRect(c->hwnd, &r);
  if (c->Simple()) {
    FillRect(dc, &r, ControlColor(c->hwnd, WM_CTLCOLORSTATIC, dc));
    EndPaint(c->hwnd, &ps);
    return;
  }
  // The default colours go into the DC before the parent is asked, so that it can replace them;
  // the text colour is read back further down.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HBRUSH bg = ControlColor(c->hwnd, c->edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX, dc);
  FillRect(dc, &r, bg);
  FrameRect3D(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  RECT btn{r.right - ButtonWidth() - 1, r.top + 1, r.right - 1, r.bottom - 1};
  FillRect(dc, &btn, GetSysColorBrush(COLOR_BTNFACE));
  if (c->dropped && c->pressedButton) FrameRect3D(dc, btn, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
  else FrameRect3D(dc, btn, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
  // the arrow: a small downward triangle of rows
  int cx = (btn.left + btn.right) / 2, cy = (btn.top + btn.bottom) / 2 - 1;
  // The rows run from cx - 3 + i to cx + 4 - i, so they are 7, 5, 3 and 1 pixels wide.
  for (int i = 0; i < 4; ++i) {
    RECT row{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
    FillRect(dc, &row, GetSysColorBrush(IsWindowEnabled(c->hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
  if (!c->edit) {
    RECT field{r.left + 2, r.top + 2, btn.left - 1, r.bottom - 2};
    int cur = c->Cur();
    DWORD st = c->Style();
    if (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_COMBOBOX;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(c->hwnd));
      // With no selection the id becomes the unsigned form of -1 and the item data 0, which lets
      // the parent recognise an empty field.
      dis.itemID = static_cast<UINT>(cur);
      dis.itemAction = ODA_DRAWENTIRE;
      // ODS_COMBOBOXEDIT tells the parent that it draws the field and not a row of the list. The
      // field looks selected only while the list is closed; an open list shows the highlight
      // itself.
      dis.itemState = ODS_COMBOBOXEDIT | (c->focused && !c->dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                      (IsWindowEnabled(c->hwnd) ? 0 : ODS_DISABLED);
      dis.hwndItem = c->hwnd;
      dis.hDC = dc;
      dis.rcItem = field;
      dis.itemData = cur >= 0 ? static_cast<ULONG_PTR>(SendMessage(c->list, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0;
      SendMessage(GetParent(c->hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
      COLORREF text = IsWindowEnabled(c->hwnd) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
      if (c->focused && !c->dropped) {
        FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        DottedFocusRect(dc, field);
      }
      SetTextColor(dc, text);
      DrawRun(dc, c->font, field.left + 2, field.top + (field.bottom - field.top - LineHeight(c->font)) / 2, ItemText(c, cur));
    }
  }
  EndPaint(c->hwnd, &ps);
}

// Forwards an owner-draw request of the list to the combo box's parent as the combo box's own.
LRESULT ForwardOwnerDraw(Combo* c, UINT msg, LPARAM lp) {
  UINT id = static_cast<UINT>(GetDlgCtrlID(c->hwnd));
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    dis->CtlType = ODT_COMBOBOX;
    dis->CtlID = id;
  } else {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    mis->CtlType = ODT_COMBOBOX;
    mis->CtlID = id;
  }
  return SendMessage(GetParent(c->hwnd), msg, id, lp);
}

// The one place where the focus state changes. With an edit it is driven by EN_SETFOCUS and
// EN_KILLFOCUS, otherwise by the box's own focus messages. A repeated state returns early, so the
// parent is not notified twice, and losing the focus cancels an open list.
void Focus(Combo* c, bool in) {
  if (c->focused == in) return;
  c->focused = in;
  if (!in) CloseUp(c, false);
  InvalidateRect(c->hwnd, nullptr, TRUE);
  Notify(c->hwnd, in ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

LRESULT Handle(Combo* c, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      c->fieldHeight = std::max(1, LineHeight(c->font)) + 6;
      DWORD kind = cs->style & 3;
      if (kind != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (cs->style & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (cs->style & CBS_LOWERCASE) es |= ES_LOWERCASE;
        // a box made disabled gets no WM_ENABLE: its edit starts disabled with it
        if (cs->style & WS_DISABLED) es |= WS_DISABLED;
        c->edit = CreateWindowEx(0, "EDIT", "", es | (kind == CBS_SIMPLE ? WS_BORDER : 0), 0, 0, 10, 10, h,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
        // The old procedure is saved before it is replaced, because ComboEditSubclass calls it as
        // soon as it is installed.
        c->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(c->edit, GWLP_WNDPROC));
        SetWindowLongPtr(c->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditSubclass));
      }
      DWORD ls = LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
      if (cs->style & CBS_SORT) ls |= LBS_SORT;
      if (cs->style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
      if (cs->style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
      if (cs->style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
      if (kind == CBS_SIMPLE) {
        c->list = CreateWindowEx(0, "LISTBOX", "", ls | WS_CHILD | WS_VISIBLE, 0, c->fieldHeight, cs->cx, 10, h,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)), nullptr, h);
      } else {
        // The height given at creation covers field and list: 200 with a field of 22 leaves 178
        // for the list. A box made too low for that still gets 16.
        c->dropHeight = std::max(cs->cy - c->fieldHeight, 16);
        // The menu argument is null here because for a popup it would mean a menu, while for the
        // child list above it is the control id.
        c->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "LISTBOX", "", ls | WS_POPUP, 0, 0, cs->cx,
                                 c->dropHeight, h, nullptr, nullptr, h);
        SetListNotifyWindow(c->list, h);
        // the box itself is as tall as its selection field; the rest was the height of the list
        SetWindowPos(h, nullptr, 0, 0, cs->cx, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // A name below 0x10000 is a resource ordinal and no pointer, so it must not be read as text.
      if (cs->lpszName && reinterpret_cast<uintptr_t>(cs->lpszName) >= 0x10000 && c->edit) {
        c->settingText = true;
        SendMessage(c->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
        c->settingText = false;
      }
      Layout(c);
      return 0;
    }
    case WM_DESTROY:
      // The popup list is no child of the box, so it is destroyed here; the list of a simple box
      // goes with its parent.
      if (c->list && !c->Simple()) DestroyWindow(c->list);
      c->list = nullptr;
      return 0;
    case WM_SIZE: Layout(c); return 0;
    case WM_PAINT: PaintField(c); return 0;
    // PaintField fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wp);
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wp, lp);
      SendMessage(c->list, WM_SETFONT, wp, lp);
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
      // The box hands the focus straight to its edit. The focus it loses by that is ignored in
      // WM_KILLFOCUS, and the edit's notifications report the state instead.
      if (c->edit) {
        SetFocus(c->edit);
        SendMessage(c->edit, EM_SETSEL, 0, -1);
      } else {
        Focus(c, true);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!c->edit) Focus(c, false);
      return 0;
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, wp != 0);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (SelectionKey(c, static_cast<int>(wp))) return 0;
      break;
    case WM_CHAR:
      if (!c->edit && wp >= 32) {
        std::string key;
        Utf8Append(key, static_cast<char32_t>(wp));
        // The search begins after the current item and wraps around. With Apple, Avocado and
        // Berry, and Apple selected, typing A goes to Avocado, and typing it again goes back to
        // Apple.
        int i = static_cast<int>(SendMessage(c->list, LB_FINDSTRING, static_cast<WPARAM>(c->Cur()), reinterpret_cast<LPARAM>(key.c_str())));
        if (i >= 0 && i != c->Cur()) {
          SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
          ShowSelection(c);
          Notify(h, CBN_SELCHANGE);
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT r{};
      GetClientRect(h, &r);
      if (c->dropped) {
        if (!PtInRect(&r, p)) {
          // a press outside the box: inside the list it starts a choice, elsewhere it cancels
          POINT s = p;
          // Mouse positions are relative to the box's client area but GetWindowRect gives screen
          // coordinates, so the point is converted before the test.
          ClientToScreen(h, &s);
          RECT lr{};
          GetWindowRect(c->list, &lr);
          if (!PtInRect(&lr, s)) CloseUp(c, false);
          return 0;
        }
        CloseUp(c, true);
        return 0;
      }
      if (c->Simple()) return 0;
      const TPressWatch press;
      if (GetFocus() != h && GetFocus() != c->edit) SetFocus(h);
      // Setting the focus runs other handlers before it returns, so the press is checked again
      // before the list opens.
      if (press.Over()) return 0;
      // A drop-down list opens from anywhere in the box, one with an edit only from its button.
      // For a width of 120 and a 17 pixel button that starts at x = 102, the left edge PaintField
      // uses.
      if (c->DropList() || p.x >= r.right - ButtonWidth() - 1) {
        DropDown(c);
        c->pressedButton = true;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (c->dropped) {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // With the capture held, moves over the list arrive here in the box's coordinates and must
        // be mapped to the list's before it can be asked for the item.
        MapWindowPoints(h, c->list, &p, 1);
        RECT lr{};
        GetClientRect(c->list, &lr);
        if (PtInRect(&lr, p)) {
          c->pressedButton = false;
          LRESULT hit = SendMessage(c->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
          // A nonzero high word means that the point lies on no item, as below the last one of a
          // short list; the highlight then stays where it was.
          if (!HIWORD(hit) && static_cast<int>(LOWORD(hit)) != c->Cur()) {
            SendMessage(c->list, LB_SETCURSEL, LOWORD(hit), 0);
            if (c->edit) ShowSelection(c);
          }
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (c->dropped) {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        MapWindowPoints(h, c->list, &p, 1);
        RECT lr{};
        GetClientRect(c->list, &lr);
        // A release outside the list leaves it open, so a plain click on the button drops the list
        // and keeps it there for a second click.
        if (PtInRect(&lr, p)) {
          LRESULT hit = SendMessage(c->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
          if (!HIWORD(hit)) {
            // The item is set from the release point again, since a release need not follow a move
            // over the same item.
            SendMessage(c->list, LB_SETCURSEL, LOWORD(hit), 0);
            ShowSelection(c);
            CloseUp(c, true);
          }
        }
        c->pressedButton = false;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window taking the capture cancels the list, which would otherwise stay open
      // without seeing the mouse.
      if (c->dropped && reinterpret_cast<HWND>(lp) != h) CloseUp(c, false);
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      WORD code = HIWORD(wp);
      // The second test matters in a drop-down list, whose edit is null: a menu or accelerator
      // command also carries a null window and would pass for the edit.
      if (from == c->edit && c->edit) {
        switch (code) {
          case EN_CHANGE:
            if (!c->settingText) Notify(h, CBN_EDITCHANGE);
            break;
          case EN_UPDATE:
            if (!c->settingText) Notify(h, CBN_EDITUPDATE);
            break;
          case EN_SETFOCUS: Focus(c, true); break;
          case EN_KILLFOCUS: Focus(c, false); break;
          default: break;
        }
      } else if (from == c->list) {
        // Only a simple box acts on the list's own notifications; for a dropped list the mouse and
        // key handling above does the notifying.
        if (code == LBN_SELCHANGE && c->Simple()) {
          ShowSelection(c);
          Notify(h, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK && c->Simple()) {
          Notify(h, CBN_DBLCLK);
        }
      }
      return 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM: return ForwardOwnerDraw(c, msg, lp);
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HWND parent = GetParent(h);
      return parent ? SendMessage(parent, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
    }

    // ---- text ----
    case WM_SETTEXT:
      // Text set by the program is no user edit: no CBN_EDITCHANGE/CBN_EDITUPDATE.
      if (c->edit) {
        c->settingText = true;
        LRESULT r = SendMessage(c->edit, WM_SETTEXT, wp, lp);
        c->settingText = false;
        return r;
      }
      {
        // Without an edit the text can only be that of an item: an exact match, searched from the
        // first item, is selected, and anything else fails with CB_ERR.
        int i = static_cast<int>(SendMessage(c->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp));
        if (i < 0) return CB_ERR;
        SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ShowSelection(c);
        return TRUE;
      }
    case WM_GETTEXT:
      if (c->edit) return SendMessage(c->edit, WM_GETTEXT, wp, lp);
      return CopyOut(ItemText(c, c->Cur()), reinterpret_cast<char*>(lp), wp);
    case WM_GETTEXTLENGTH:
      if (c->edit) return SendMessage(c->edit, WM_GETTEXTLENGTH, 0, 0);
      return static_cast<LRESULT>(ItemText(c, c->Cur()).size());

    // ---- CB_ messages ----
    case CB_ADDSTRING: return SendMessage(c->list, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return SendMessage(c->list, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: {
      LRESULT r = SendMessage(c->list, LB_DELETESTRING, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case CB_RESETCONTENT:
      SendMessage(c->list, LB_RESETCONTENT, 0, 0);
      if (c->edit) SendMessage(c->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
      InvalidateRect(h, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT: return SendMessage(c->list, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT: return SendMessage(c->list, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return SendMessage(c->list, LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA: return SendMessage(c->list, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return SendMessage(c->list, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING: return SendMessage(c->list, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return SendMessage(c->list, LB_FINDSTRINGEXACT, wp, lp);
    case CB_GETCURSEL: return c->Cur();
    case CB_SETCURSEL: {
      LRESULT r = SendMessage(c->list, LB_SETCURSEL, wp, 0);
      // Clearing with -1 makes the list return an error value although it worked, so that case is
      // tested apart. The cast through LONG makes 0xFFFFFFFF in a 64-bit wp read as -1 too. No
      // CBN_SELCHANGE is sent for a selection the program makes.
      if (r >= 0 || static_cast<int>(static_cast<LONG>(wp)) == -1) ShowSelection(c);
      return r;
    }
    case CB_SELECTSTRING: {
      int i = static_cast<int>(SendMessage(c->list, LB_FINDSTRING, wp, lp));
      if (i < 0) return CB_ERR;
      SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      ShowSelection(c);
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (wp) DropDown(c);
      else CloseUp(c, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = DroppedRect(c);
      return TRUE;
    case CB_SETDROPPEDWIDTH: c->droppedWidth = static_cast<int>(wp); return c->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT w{};
      GetWindowRect(h, &w);
      return std::max(static_cast<int>(w.right - w.left), c->droppedWidth);
    }
    case CB_SETEXTENDEDUI: c->extendedUI = wp != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c->extendedUI;
    case CB_GETTOPINDEX: return SendMessage(c->list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessage(c->list, LB_SETTOPINDEX, wp, 0);
    case CB_GETITEMHEIGHT:
      // Index -1 means the selection field. After CB_SETITEMHEIGHT with 20 the field is 26 high,
      // and this gives 20 back.
      if (static_cast<int>(static_cast<LONG>(wp)) == -1) return c->fieldHeight - 6;
      return SendMessage(c->list, LB_GETITEMHEIGHT, wp, 0);
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(static_cast<LONG>(wp)) == -1) {
        c->fieldHeight = static_cast<int>(lp) + 6;
        // A simple box keeps its window size; only the line between its edit and its list moves.
        if (!c->Simple()) {
          RECT w{};
          GetWindowRect(h, &w);
          SetWindowPos(h, nullptr, 0, 0, w.right - w.left, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Layout(c);
        return CB_OKAY;
      }
      return SendMessage(c->list, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETEDITSEL: return c->edit ? SendMessage(c->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      // Both ends are packed into lp as 16-bit words. Reading them as signed turns 0xFFFF into -1,
      // so a start of 0 with an end of -1 selects all the text.
      SendMessage(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lp))), static_cast<SHORT>(HIWORD(lp)));
      return TRUE;
    case CB_LIMITTEXT:
      if (c->edit) SendMessage(c->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    default: break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

// Ties a Combo to the window's life: made in WM_NCCREATE, freed in WM_NCDESTROY. Messages outside
// that span find no state and get default handling. The pointer is cleared before the delete so
// that a later message cannot reach freed memory.
LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Combo* c = C(h);
  if (msg == WM_NCCREATE) {
    c = new Combo();
    c->hwnd = h;
    SetState(h, c);
    // Scroll bars asked for are the list's (it always has its vertical one): the box itself has none.
    LONG st = GetWindowLong(h, GWL_STYLE);
    if (st & (WS_VSCROLL | WS_HSCROLL)) SetWindowLong(h, GWL_STYLE, st & ~static_cast<LONG>(WS_VSCROLL | WS_HSCROLL));
    return DefWindowProc(h, msg, wp, lp);
  }
  if (!c) return DefWindowProc(h, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetState(h, nullptr);
    delete c;
    return DefWindowProc(h, msg, wp, lp);
  }
  return Handle(c, h, msg, wp, lp);
}

}  // namespace winapi::ctl
