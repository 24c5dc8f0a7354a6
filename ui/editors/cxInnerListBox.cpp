// The inner list box of a container: painted scroll bars over the native ones, the corner between them,
// automatic dragging for the container that keeps a multiple selection, and owner-drawn items on the
// suite's canvas. The input forwarding is the inner-control glue's.

#include "ui/editors/cxInnerListBox.h"

#include <utility>

#include "forms/Menus.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "winapi/Messages.h"

namespace {

// Picks the messages after which the native range, position or visibility of a scroll bar may
// differ. ControlWndProc asks this once the native control has handled the message, so the painted
// bars copy the new state and not the old one.
bool IsScrollBarsUpdateMessage(const TMessage& Message) {
  switch (Message.Msg) {
    // Only switching redraw back on (nonzero WParam) asks for a refresh; switching it off gives
    // the bars nothing new to show.
    case WM_SETREDRAW: return Message.WParam != 0;
    case WM_WINDOWPOSCHANGED:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETCURSEL:
    case LB_SETHORIZONTALEXTENT:
    case LB_SETTOPINDEX:
    case LB_SETCARETINDEX:
    case WM_MOUSEWHEEL:
    case CM_WININICHANGE: return true;
    default: return false;
  }
}

}  // namespace

TcxCustomInnerListBox::TcxCustomInnerListBox(TComponent* AOwner) : inherited(AOwner) {}

// The order matters: FCanvas wraps the native canvas, and FLookAndFeel has to exist before the
// bars can take it as their master. Both bars start hidden and are shown only by UpdateScrollBar.
void TcxCustomInnerListBox::AfterConstruction() {
  inherited::AfterConstruction();
  FCanvas = New<TcxCanvas>(Canvas());
  FHScrollBar = New<TcxScrollBar>(this);
  // Asks to be told when the bar is freed, so that Notification can clear the field.
  FHScrollBar->FreeNotification(this);
  FHScrollBar->SetKind(sbHorizontal);
  FHScrollBar->OnScroll = TScrollEvent(this, &TcxCustomInnerListBox::HScrollHandler);
  FHScrollBar->SetSmallChange(1);
  FHScrollBar->SetVisible(false);
  FLookAndFeel = New<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = TcxLookAndFeelChangedEvent(this, &TcxCustomInnerListBox::LookAndFeelChanged);
  FVScrollBar = New<TcxScrollBar>(this);
  FVScrollBar->FreeNotification(this);
  FVScrollBar->SetKind(sbVertical);
  FVScrollBar->OnScroll = TScrollEvent(this, &TcxCustomInnerListBox::VScrollHandler);
  FVScrollBar->SetSmallChange(1);
  FVScrollBar->SetVisible(false);
  FHScrollBar->LookAndFeel()->SetMaster(FLookAndFeel);
  FVScrollBar->LookAndFeel()->SetMaster(FLookAndFeel);
  SetBorderStyle(bsNone);
  FControlStyle.Exclude(csOpaque);
  FControlStyle.Include(csDoubleClicks);
  SetParentColor(false);
  SetParentFont(true);
}

void TcxCustomInnerListBox::BeforeDestruction() {
  // The bars are the list box's components: a bar on the container goes with them too, so that the
  // container never keeps a bar whose list box is gone.
  if (FHScrollBar) FHScrollBar->Free();
  // Freeing a bar comes back through Notification, which clears its field; later code therefore
  // tests the fields before using a bar.
  if (FVScrollBar) FVScrollBar->Free();
  inherited::BeforeDestruction();
}

TcxCustomInnerListBox::~TcxCustomInnerListBox() {
  // The bars, whose look has FLookAndFeel as master, went in BeforeDestruction, so they never
  // outlive it.
  FreeAndNil(FLookAndFeel);
  FreeAndNil(FCanvas);
}

// Clears the field of whichever component is going away. The container is not owned here, so this
// is what keeps FContainer from dangling.
void TcxCustomInnerListBox::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FHScrollBar) FHScrollBar = nullptr;
  if (AComponent == FVScrollBar) FVScrollBar = nullptr;
  if (AComponent == FContainer) FContainer = nullptr;
}

// FContainer serves the context menu code below; the glue's input traffic goes to
// GetControlContainer, the owner, instead. The old container's notification is dropped before the
// new one is requested, and null simply detaches.
void TcxCustomInnerListBox::SetContainer(TcxContainer* Value) {
  if (FContainer == Value) return;
  if (FContainer) FContainer->RemoveFreeNotification(this);
  FContainer = Value;
  if (FContainer) FContainer->FreeNotification(this);
}

void TcxCustomInnerListBox::RepaintList() {
  if (HandleAllocated()) Invalidate();
}

void TcxCustomInnerListBox::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) { RepaintList(); }

// With a container set, its menu is the answer even when it has none; the list box's own menu
// counts only without a container.
TComponent* TcxCustomInnerListBox::GetPopupMenu() const {
  return FContainer ? FContainer->PopupMenu() : PopupMenu();
}

// ---- painted scroll bars -----------------------------------------------------------------------------------

void TcxCustomInnerListBox::UpdateScrollBar(TcxScrollBar* AScrollBar) {
  // Mirrors one native bar: its place, enabled state and range are read from the list box window
  // and copied to the painted bar, which is laid over it as a child of the same parent. The
  // painted bar stays hidden unless every check below passes.
  bool visible = false;
  if (Parent()) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof(SCROLLBARINFO);
    LONG object = AScrollBar->Kind() == sbHorizontal ? OBJID_HSCROLL : OBJID_VSCROLL;
    // The first state entry describes the bar as a whole; either flag means there is no native bar
    // on screen to cover.
    if (GetScrollBarInfo(Handle(), object, &info) &&
        (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) == 0) {
      visible = true;
      AScrollBar->SetEnabled((info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0 && Parent()->Enabled());
      // The system reports the bar in screen coordinates, while the painted bar is positioned in
      // the parent's client area.
      POINT p = Parent()->ScreenToClient(POINT{info.rcScrollBar.left, info.rcScrollBar.top});
      int32_t w = info.rcScrollBar.right - info.rcScrollBar.left, h = info.rcScrollBar.bottom - info.rcScrollBar.top;
      // A rectangle that starts outside the parent's client area or exceeds the list box is not
      // used: a bar reported 200 wide over a list box 120 wide stays hidden.
      if (p.x < 0 || p.y < 0 || w > Width() || h > Height())
        visible = false;
      else
        AScrollBar->SetBounds(p.x, p.y, w, h);
    }
  }
  if (visible) {
    LockScrollBars();
    {
      // The guard releases the lock even if SetParent throws; a lock left behind would stop
      // UpdateScrollBars for good.
      ScopeExit unlock([this] { UnlockScrollBars(); });
      AScrollBar->SetParent(Parent());
    }
    AScrollBar->BringToFront();
  } else {
    AScrollBar->SetBounds(0, 0, 0, 0);
  }
  AScrollBar->SetVisible(visible);
  if (!visible || !HandleAllocated()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(SCROLLINFO);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(Handle(), AScrollBar->Kind() == sbHorizontal ? SB_HORZ : SB_VERT, &si);
  int32_t page = static_cast<int32_t>(si.nPage);
  // Keeps the page within the range maximum: with nMax 4 and a native page of 10, the painted bar
  // gets a page of 4.
  if (page > si.nMax) page = si.nMax;
  AScrollBar->SetScrollParams(si.nMin, si.nMax, si.nPos, page, true);
}

void TcxCustomInnerListBox::UpdateScrollBars() {
  if (IsDestroying() || FScrollBarsLockCount >= 1 || !IsScrollBarInfoAvailable() || !HandleAllocated()) return;
  // While this flag is set, WM_NCCALCSIZE does not start another update, which would otherwise
  // recurse when placing the bars recalculates the frame. The previous value is restored, not
  // false, so a nested call leaves the outer one's flag standing.
  bool calculating = std::exchange(FScrollBarsCalculating, true);
  ScopeExit restore([this, calculating] { FScrollBarsCalculating = calculating; });
  if (FHScrollBar) UpdateScrollBar(FHScrollBar);
  if (FVScrollBar) UpdateScrollBar(FVScrollBar);
}

void TcxCustomInnerListBox::HScrollHandler(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos) {
  auto* bar = static_cast<TcxScrollBar*>(Sender);
  if (!bar->HandleAllocated() || !HandleAllocated()) return;
  // Calls the native window procedure directly, so the scroll passes neither the container nor
  // ControlWndProc. The code travels in the low word, the position in the high word, and the bar's
  // handle as the sender.
  CallWindowProc(FDefWndProc ? FDefWndProc : DefWindowProc, Handle(), WM_HSCROLL,
                 MAKEWPARAM(static_cast<WORD>(ScrollCode), static_cast<WORD>(ScrollPos)),
                 reinterpret_cast<LPARAM>(bar->Handle()));
  // Hands back the position the list really reached, so the painted bar does not stay at one the
  // list refused.
  ScrollPos = GetScrollPos(Handle(), SB_HORZ);
}

void TcxCustomInnerListBox::VScrollHandler(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos) {
  auto* bar = static_cast<TcxScrollBar*>(Sender);
  // Line steps set the top item directly: a ScrollPos of 8 makes item 8 the first visible one. The
  // other codes go to the native procedure, as in HScrollHandler.
  if (ScrollCode == scLineUp || ScrollCode == scLineDown) {
    SetTopIndex(ScrollPos);
    return;
  }
  if (!bar->HandleAllocated() || !HandleAllocated()) return;
  CallWindowProc(FDefWndProc ? FDefWndProc : DefWindowProc, Handle(), WM_VSCROLL,
                 MAKEWPARAM(static_cast<WORD>(ScrollCode), static_cast<WORD>(ScrollPos)),
                 reinterpret_cast<LPARAM>(bar->Handle()));
  ScrollPos = GetScrollPos(Handle(), SB_VERT);
}

bool TcxCustomInnerListBox::GetScrollBarsCornerRect(RECT& R) {
  if (!FHScrollBar || !FVScrollBar || !FHScrollBar->Visible() || !FVScrollBar->Visible() || !Parent() ||
      !HandleAllocated())
    return false;
  // Goes from the parent's client area through the screen to coordinates relative to the list box
  // window, which a window DC uses. With the vertical bar at left 183, the horizontal at top 83,
  // both 17 thick, and the window's corner at the parent's (10, 10), R becomes (173, 73, 190, 90).
  POINT p = Parent()->ClientToScreen(POINT{FVScrollBar->Left(), FHScrollBar->Top()});
  RECT window{};
  GetWindowRect(Handle(), &window);
  R.left = p.x - window.left;
  R.top = p.y - window.top;
  R.right = R.left + FVScrollBar->Width();
  R.bottom = R.top + FHScrollBar->Height();
  return true;
}

void TcxCustomInnerListBox::WMNCPaint(TMessage& Message) {
  inherited::ControlWndProc(Message);
  RECT corner;
  if (!IsScrollBarInfoAvailable() || !GetScrollBarsCornerRect(corner)) return;
  HDC dc = GetWindowDC(Handle());
  // A system brush belongs to the system and must not be deleted; the window DC must be released.
  HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &corner, brush);
  ReleaseDC(Handle(), dc);
}

void TcxCustomInnerListBox::WMWindowPosChanged(TMessage& Message) {
  inherited::ControlWndProc(Message);
  if (IsDestroying()) return;
  RECT corner;
  if (GetScrollBarsCornerRect(corner)) {
    HRGN region = CreateRectRgnIndirect(&corner);
    // Comes back through ControlWndProc to WMNCPaint, which works out the corner again and fills
    // it. The region stays ours and is deleted afterwards.
    SendMessage(Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
    DeleteObject(region);
  }
}

// ---- messages -------------------------------------------------------------------------------------------

void TcxCustomInnerListBox::ControlWndProc(TMessage& Message) {
  // Native handling can run code that frees the list box, so the bars are touched only while this
  // link holds.
  TObjectLink<TcxCustomInnerListBox> alive(this);
  switch (Message.Msg) {
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_WINDOWPOSCHANGED:
      WMWindowPosChanged(Message);
      if (alive) UpdateScrollBars();
      return;
    case WM_NCCALCSIZE:
      inherited::ControlWndProc(Message);
      if (alive && !FScrollBarsCalculating) UpdateScrollBars();
      return;
    case CN_DRAWITEM: CNDrawItem(Message); return;
    default: break;
  }
  inherited::ControlWndProc(Message);
  if (alive && IsScrollBarsUpdateMessage(Message)) UpdateScrollBars();
}

// Only a single press drags: a double click stays the list's. Pressing a selected item of a multiple
// selection drags the selection as it is; any other press selects as usual and then drags, unless Ctrl or
// Shift is extending a multiple selection.
void TcxCustomInnerListBox::ContainerDragPress(TMessage& Message, TcxContainer* AContainer) {
  if (Message.Msg != WM_LBUTTONDOWN) {
    ControlWndProc(Message);
    return;
  }
  // The container drags, not the list box: the platform would otherwise start a drag of the list box.
  TDragMode saved = DragMode();
  SetDragMode(dmManual);
  TObjectLink<TcxCustomInnerListBox> alive(this);
  TObjectLink<TcxContainer> container(AContainer);
  ScopeExit restore([&] {
    if (alive) SetDragMode(saved);
  });
  TShiftState shift = KeysToShiftState(static_cast<WORD>(Message.WParam));
  POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  bool shiftOnly = shift.Contains(ssShift) && !shift.Contains(ssCtrl);
  // Looked up before the list sees the press, while the old selection still stands. It is -1 for a
  // single selection, for Shift without Ctrl, and for a press below the last item.
  int32_t index = MultiSelect() && !shiftOnly ? ItemAtPos(p, true) : -1;
  if (index >= 0 && Selected(index)) {
    // The press must not reach the list, or it would change the selection being dragged.
    AContainer->BeginDrag(false);
    return;
  }
  ControlWndProc(Message);
  // With items 2 and 3 selected, a plain press on 3 has already started the drag above; a plain
  // press on 5 selects it and drags here, and Ctrl on 5 only extends the selection. Either object
  // may have been freed by the press, hence both links.
  if (alive && container && !(MultiSelect() && (shift.Contains(ssCtrl) || shift.Contains(ssShift))))
    container->BeginDrag(false);
}

void TcxCustomInnerListBox::CNDrawItem(TMessage& Message) {
  const auto& d = *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
  TOwnerDrawState state = OwnerDrawStateOf(d.itemState);
  // FCanvas draws through the native canvas, so it is put on the system's DC for this one item and
  // taken off at the end. Font and brush are set anew each time, so no item inherits the previous
  // one's colors.
  Canvas()->SetHandle(d.hDC);
  FCanvas->Font()->Assign(Font());
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->Brush()->SetColor(Color());
  // An empty list box that gets the focus sends item ID 0xFFFFFFFF, which becomes -1 here; then
  // only the background is filled.
  int32_t index = static_cast<int32_t>(d.itemID);
  if (index >= 0 && state.Contains(odSelected)) {
    FCanvas->Brush()->SetColor(clHighlight);
    FCanvas->Font()->SetColor(clHighlightText);
  }
  if (index < 0)
    FCanvas->FillRect(d.rcItem);
  else
    DrawItem(index, d.rcItem, state);
  // The focus rectangle is drawn by XOR, so a second one would erase the first; none is drawn here
  // when OnDrawItem is assigned.
  if (state.Contains(odFocused) && !OnDrawItem.Assigned()) Canvas()->DrawFocusRect(d.rcItem);
  Canvas()->SetHandle(nullptr);
  Message.Result = 1;
}

// ---- traffic to the container --------------------------------------------------------------------------

void TcxCustomInnerListBox::Click() {
  // The click may have scrolled the list, so the painted bar is brought in line first; the
  // inherited call may run handlers that free the list box.
  if (FVScrollBar) FVScrollBar->SetPosition(TopIndex());
  inherited::Click();
}

void TcxCustomInnerListBox::DoContextPopup(POINT MousePos, bool& Handled) {
  inherited::DoContextPopup(MousePos, Handled);
  if (Handled || !FContainer || PopupMenu()) return;
  // The platform shows only the control's own menu; the container's stands in for it.
  POINT screen = (MousePos.x == -1 && MousePos.y == -1) ? ClientToScreen(POINT{0, 0}) : ClientToScreen(MousePos);
  // A request from the keyboard arrives as (-1, -1) and opens the menu at the client area's top
  // left corner. Handled then reports whether the container's menu took the request.
  Handled = PopupMenuAtPoint(FContainer, GetPopupMenu(), screen.x, screen.y);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomInnerListBox)
