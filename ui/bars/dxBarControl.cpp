// The base of the bar windows: item controls, the selection, the chain of active bar windows, the mouse and
// keyboard rules tool bars and menus share, and the background they paint through their painter.

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/Assert.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/bars/detail/dxBarState.h"

namespace {

// The signed casts matter: under mouse capture, or on a monitor left of the primary one,
// coordinates can be negative, and an x of -5 read as an unsigned word would come out as 65531.
POINT MessagePoint(const TMessage& Message) {
  return POINT{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
}

// The long part of a hint "short|long" (the whole hint when it has no bar).
String LongHintOf(const String& AHint) {
  // Only the first bar splits: "Cut|Moves|text" gives "Moves|text", and "Cut|" gives an empty
  // hint.
  const size_t bar = AHint.find('|');
  return bar == String::npos ? AHint : AHint.substr(bar + 1);
}

// The "down" bit of GetKeyState is the sign bit of its short result, hence the test for a negative
// value. The state belongs to the message being handled, not to the keyboard at this instant.
bool IsKeyDown(int AKey) { return GetKeyState(AKey) < 0; }

}  // namespace

// ---- construction ------------------------------------------------------------------------------------------------

TCustomdxBarControl::TCustomdxBarControl(TComponent* AOwner) : TCustomControl(AOwner) {
  // BarManager() casts the owner without a check, so the type is settled here once. A null owner
  // fails the cast as well and throws.
  if (!dynamic_cast<TdxBarManager*>(AOwner))
    throw EInvalidCast("A bar window is owned by its bar manager, not by " +
                       (AOwner ? AOwner->ClassName() : String("nothing")));
}

TCustomdxBarControl::~TCustomdxBarControl() { delete FBackgroundCache; }

// Registers the window among the live bar windows, which BeforeDestruction undoes. It starts
// hidden with placeholder bounds.
void TCustomdxBarControl::AfterConstruction() {
  TCustomControl::AfterConstruction();
  AddBarControl(this);
  TControlStyle style = ControlStyle();
  // The automatic capture on a left press is turned off because the window takes the mouse itself,
  // for a possible item drag and for a control held down by SetCapturedControl.
  style.Exclude(csCaptureMouse);
  SetControlStyle(style);
  UpdateOpaque();
  SetColor(clBtnFace);
  SetVisible(false);
  SetBounds(100, 100, 50, 30);
  FBackgroundCache = New<TBitmap>();
}

// Unhooks the window from everything that points to it: the active chain, the manager's selection,
// its links, its parent, the dock and the bar being dragged. The closing steps come first, while
// the window is still registered as alive and its item controls still exist.
void TCustomdxBarControl::BeforeDestruction() {
  TdxBarManager* manager = BarManager();
  // The chain closes first: a tool bar leaves menu mode, a menu its place in the chain.
  if (FBar)
    CloseAll();
  else
    SetActive(false);
  // Set after the chain has closed, so closing can still repaint; from here on
  // RepaintItemAndSelected and BarMouseMove do nothing.
  FDestroying = true;
  // The manager must drop a selection that lives in this window before DestroyItemControls takes
  // that control away.
  if (TdxBarItemControl* selection = manager->SelectedControl(); selection && selection->Parent() == this)
    manager->ClearSelectedControl();
  if (FItemLinks) {
    DestroyItemControls();
    // The links may already serve another window, so the back pointer is cleared only if it still
    // names this one.
    if (FItemLinks->BarControl() == this) FItemLinks->SetBarControl(nullptr);
  }
  FSelectedControl = nullptr;
  FCapturedControl = nullptr;
  // A menu freed with its item's links (the item went while it showed) must not stay its parent's child.
  if (FParentBarControl && IsBarControlAlive(FParentBarControl) && FParentBarControl->FChildMenu == this)
    FParentBarControl->FChildMenu = nullptr;
  RemoveBarControl(this);
  if (FDockControl) FDockControl->RemoveBar(this, nullptr, !manager->IsBeingDestroyed());
  if (manager->Bars() && manager->Bars()->DraggedControl() == this) manager->Bars()->SetDraggedControl(nullptr);
  TCustomControl::BeforeDestruction();
}

// The unchecked cast rests on the constructor, which refuses an owner that is not a bar manager.
TdxBarManager* TCustomdxBarControl::BarManager() const { return static_cast<TdxBarManager*>(Owner()); }

// Falls back to the base painter when the manager names none, because the callers here use the
// result without a test.
TdxBarItemControlPainterClass TCustomdxBarControl::GetPainter() const {
  TdxBarItemControlPainterClass painter = BarManager()->PainterClass();
  return painter ? painter : TdxBarItemControlPainter::Instance();
}

// The order counts: UpdateMetrics measures with the canvas font, so the font has to be updated and
// copied to the canvas before it runs.
void TCustomdxBarControl::CreateWnd() {
  TCustomControl::CreateWnd();
  CreateItemControls();
  UpdateAlphaBlend();
  UpdateFont();
  Canvas()->Font()->Assign(Font());
  UpdateMetrics();
}

// The item controls go first, while the window handle they were created for still exists.
void TCustomdxBarControl::DestroyWnd() {
  DestroyItemControls();
  TCustomControl::DestroyWnd();
}

// ---- item controls ---------------------------------------------------------------------------------------------

void TCustomdxBarControl::CreateItemControls() {
  if (!FItemLinks) return;
  for (int32_t i = 0; i < FItemLinks->AvailableItemCount(); ++i) FItemLinks->AvailableItems(i)->CreateControl();
}

// Walks all the links, not just the available ones that CreateItemControls used, so a control
// whose link has since become unavailable is destroyed too.
void TCustomdxBarControl::DestroyItemControls() {
  if (!FItemLinks) return;
  // Repaints are suppressed while the controls disappear. The old value is restored instead of
  // false, because BeforeDestruction calls this with the flag already set and needs it to stay so.
  const bool old = FDestroying;
  FDestroying = true;
  ScopeExit restore([&] { FDestroying = old; });
  for (int32_t i = 0; i < FItemLinks->Count(); ++i) FItemLinks->Items(i)->DestroyControl();
}

// Measures a "0" in two fonts: the canvas font gives line height and indent, the font from
// GetFontHandle gives the edit height and the drop-down button width. A digit 13 high makes a line
// of 19 and an indent of max(19 / 5, 4) = 4; one 20 high makes 26 and 5.
void TCustomdxBarControl::UpdateMetrics() {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, Canvas()->Font()->Handle());
  SIZE zero = GetTextExtentString(screen, "0");
  FLineHeight = zero.cy + 6;
  FIndent = std::max(FLineHeight / 5, 4);
  SelectObject(screen, GetFontHandle());
  zero = GetTextExtentString(screen, "0");
  FEditHeight = GetPainter()->CalcEditHeight(this, screen, zero.cy);
  FDropDownButtonWidth = GetPainter()->GetDropDownButtonWidth(this, screen, zero.cx);
  // The original font goes back before the screen DC is released, so none of the measuring fonts
  // stays selected in it.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
}

bool TCustomdxBarControl::IsLastItemControl(TdxBarItemControl*) { return false; }
bool TCustomdxBarControl::AllowsItemCustomizing() { return BarManager()->IsDesigning(); }
bool TCustomdxBarControl::AttachesMenusToItems() { return GetPainter()->HasBarContentBrush(this); }

HFONT TCustomdxBarControl::GetFontHandle() {
  HFONT font = BarManager()->FontHandle();
  return font ? font : Canvas()->Font()->Handle();
}

// A null or unlinked control gives an empty rectangle. PtInRect finds no point in that, so hit
// tests on the result need no null check of their own.
RECT TCustomdxBarControl::GetItemRect(TdxBarItemControl* AControl) {
  return AControl && AControl->Link() ? AControl->Link()->ItemRect() : RECT{};
}

bool TCustomdxBarControl::IsCustomizing() {
  // A menu opened from a window that does not customize (a popup the bar system shows while customizing)
  // clicks as that window does.
  if (FParentBarControl && IsBarControlAlive(FParentBarControl) && !FParentBarControl->IsCustomizing()) return false;
  // Reached only when no live parent has answered no. The parent asks its own parent in the same
  // way, so one window that does not customize decides for all the menus opened below it.
  return BarManager()->IsCustomizing();
}

bool TCustomdxBarControl::NeedsShadow() {
  return GetPainter()->IsFloatingToolbarFramed(this) && HandleAllocated() && IsWindowVisible(Handle());
}

// Here the full rectangle is just the item's own, so the base version leaves no area beyond an
// item for GetItemControlAtPos to report.
RECT TCustomdxBarControl::GetItemFullRect(TdxBarItemControl* AControl, bool) { return GetItemRect(AControl); }

// The caller owns the region and must delete it, as GetItemControlAtPos does.
HRGN TCustomdxBarControl::CreateItemRegion(TdxBarItemControl* AControl) {
  const RECT r = GetItemFullRect(AControl, true);
  return CreateRectRgnIndirect(&r);
}

// The anchor counts only together with a non-empty owner rectangle; without one the stored pointer
// is not handed out.
TCustomdxBarControl* TCustomdxBarControl::GetAnchorControl() {
  return IsRectEmpty(&FOwnerRect) ? nullptr : FAnchorControl;
}

HBRUSH TCustomdxBarControl::GetBkBrush() { return GetPainter()->GetBkBrush(this); }
HBRUSH TCustomdxBarControl::GetCheckedBrush() { return GetPainter()->GetCheckedBrush(this); }
HBRUSH TCustomdxBarControl::GetFaceBrush() { return GetPainter()->GetFaceBrush(this); }
HBRUSH TCustomdxBarControl::GetHighlightBrush() { return GetPainter()->GetHighlightBrush(this); }
HBRUSH TCustomdxBarControl::GetManagerBkBrush() { return GetPainter()->GetBarContentBrush(BarManager()); }

// The walk begins at the other window's parent, so a window is not its own ancestor and null gives
// false. WndProc therefore compares the head with this window separately.
bool TCustomdxBarControl::IsAncestorOf(TCustomdxBarControl* AOther) {
  for (TCustomdxBarControl* c = AOther ? AOther->FParentBarControl : nullptr; c; c = c->FParentBarControl)
    if (c == this) return true;
  return false;
}

// True when an edge of the window lies exactly on the facing edge of the owner rectangle and the
// two overlap along it. With an owner of {100, 50, 180, 70}, a window whose top is 70 and whose
// left is 100 is attached; one starting at x = 180 touches only the corner and is not.
bool TCustomdxBarControl::IsAttachedToOwnerRect() {
  if (IsRectEmpty(&FOwnerRect) || !HandleAllocated()) return false;
  RECT w;
  GetWindowRect(Handle(), &w);
  const RECT& o = FOwnerRect;
  const bool acrossX = w.left < o.right && o.left < w.right;
  const bool acrossY = w.top < o.bottom && o.top < w.bottom;
  return ((w.bottom == o.top || w.top == o.bottom) && acrossX) || ((w.right == o.left || w.left == o.right) && acrossY);
}

// Finds the customizable item whose region holds the point and tells which half was hit.
// ABeyondItem means the point lies in the region but outside the item's own rectangle. With no hit
// the result is null and AVertical keeps the window's own direction.
TdxBarItemControl* TCustomdxBarControl::GetItemControlAtPos(POINT P, bool& ABeyondItem, bool& AVertical,
                                                            bool& ANearerStart) {
  ABeyondItem = false;
  ANearerStart = false;
  AVertical = IsVerticalToolbar(this) || IsMenuLike();
  if (!FItemLinks) return nullptr;
  for (int32_t i = 0; i < FItemLinks->VisibleItemCount(); ++i) {
    TdxBarItemControl* control = FItemLinks->VisibleItems(i)->Control();
    if (!control || !control->IsCustomizable()) continue;
    HRGN region = CreateItemRegion(control);
    const bool hit = PtInRegion(region, P.x, P.y);
    DeleteObject(region);
    if (!hit) continue;
    const RECT item = GetItemRect(control);
    ABeyondItem = !PtInRect(&item, P);
    const RECT r = ABeyondItem ? control->SeparatorRect : item;
    // A point above the item lies in a separator over it, so the halves are measured top to bottom
    // even on a horizontal bar.
    if (P.y < item.top) AVertical = true;
    // For an item from x = 10 to 50, a point at 20 is 10 from the start and 30 from the end and
    // counts as nearer the start; the exact middle, 30, counts as the far half.
    ANearerStart = AVertical ? P.y - r.top < r.bottom - P.y : P.x - r.left < r.right - P.x;
    return control;
  }
  return nullptr;
}

// Returns disabled and unselectable controls as well; callers filter them where it matters. While
// customizing it finds nothing unless the window allows its items to be customized.
TdxBarItemControl* TCustomdxBarControl::GetItemControlAt(POINT P) {
  if (!FItemLinks || (IsCustomizing() && !AllowsItemCustomizing())) return nullptr;
  for (int32_t i = 0; i < FItemLinks->VisibleItemCount(); ++i) {
    TdxBarItemLink* link = FItemLinks->VisibleItems(i);
    const RECT r = link->ItemRect();
    if (link->Control() && PtInRect(&r, P)) return link->Control();
  }
  return nullptr;
}

// Compares screen positions, so a move message caused by a window appearing or shifting under a
// resting pointer is recognized. While customizing the answer is yes for any point, which ends
// BarMouseMove before hovering can change the selection.
bool TCustomdxBarControl::IsSameMousePos(POINT AClientPoint) {
  if (IsCustomizing()) return true;
  const POINT p = ClientToScreen(AClientPoint);
  return p.x == FLastMousePos.x && p.y == FLastMousePos.y;
}

// Only refreshes the cached background brush; nothing is painted at this level.
void TCustomdxBarControl::RepaintItem(TdxBarItemControl*) { FCachedBkBrush = GetBkBrush(); }

// Draws nothing unless the control is the manager's selection or the item being dragged.
void TCustomdxBarControl::DrawCustomizingFrame(TdxBarItemControl* AControl) {
  if (!AControl || !AControl->Link() || !IsCustomizing() || !HandleAllocated()) return;
  TdxBarManager* manager = BarManager();
  const bool dragged = manager->IsDraggingItem() && manager->DraggingItemLink() == AControl->Link();
  if (manager->SelectedControl() != AControl && !dragged) return;
  RECT r = AControl->Link()->ItemRect();
  if (IsRectEmpty(&r)) return;
  HDC dc = Canvas()->Handle();
  if (IsMenuLike() && AControl->HasSubMenu()) {
    // A sub-item line whose menu may open over the frame: inverted, so that drawing it again takes it away.
    --r.right;
    --r.bottom;
    for (int ring = 0; ring < 2; ++ring, InflateRect(&r, -1, -1)) {
      // On a ring less than two pixels across, opposite edges would fall on the same pixels and
      // the second inversion would undo the first.
      if (r.right - r.left < 2 || r.bottom - r.top < 2) break;
      // The side strips leave out the corners, which belong to the top and bottom strips; a corner
      // inverted twice would return to its old colour.
      const RECT edges[] = {{r.left, r.top, r.right, r.top + 1}, {r.left, r.bottom - 1, r.right, r.bottom},
                            {r.left, r.top + 1, r.left + 1, r.bottom - 1}, {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
      for (const RECT& edge : edges) InvertRect(dc, &edge);
    }
    return;
  }
  // A system colour brush belongs to Windows, so it is not deleted after use.
  HBRUSH brush = GetSysColorBrush(COLOR_WINDOWTEXT);
  for (int ring = 0; ring < 2; ++ring, InflateRect(&r, -1, -1)) FrameRect(dc, &r, brush);
}

// ChangeSelectedControl calls this with the old control once the new one is in place, so the first
// repaint takes the highlight away and the second puts it on. An item already being destroyed is
// not painted.
void TCustomdxBarControl::RepaintItemAndSelected(TdxBarItemControl* AControl) {
  if (FDestroying) return;
  FRepaintingSelection = true;
  ScopeExit done([&] { FRepaintingSelection = false; });
  if (AControl && AControl->Item() && !AControl->Item()->IsDestroying()) AControl->Repaint();
  if (FSelectedControl) FSelectedControl->Repaint();
}

// Compares pointers only and does not look inside AControl, so it can be asked about a control
// that a preceding call may have destroyed.
bool TCustomdxBarControl::OwnsControl(TdxBarItemControl* AControl) const {
  if (!FItemLinks || !AControl) return false;
  for (int32_t i = 0; i < FItemLinks->Count(); ++i)
    if (FItemLinks->Items(i)->Control() == AControl) return true;
  return false;
}

// ---- selection and the active chain ------------------------------------------------------------------------------

void TCustomdxBarControl::SetActive(bool AValue) { ChangeActive(AValue); }

// The base version shows the window at once, without animation and without activating it. Creating
// the handle comes first, so life and handle are checked again before showing.
void TCustomdxBarControl::ShowAnimated() {
  HandleNeeded();
  if (IsBarControlAlive(this) && HandleAllocated()) ShowWindow(Handle(), SW_SHOWNA);
}

// Keeps the chain of active windows as a linked stack. If a bar A is active and a menu B opens, B
// becomes the head with A as its FNextActive; when B goes inactive, A is the head again. Any call
// hides the hint, even one that changes nothing else.
void TCustomdxBarControl::ChangeActive(bool AValue) {
  if (TdxBarManager* manager = BarManager()) manager->UpdateHint(false, String());
  if (FActive == AValue) return;
  auto& state = dxbar_detail::BarState();
  if (AValue) {
    // The chain is a stack of live, active windows: its head hands over to the window it was opened from.
    VORN_ASSERT(!state.ActiveBarControl ||
                (IsBarControlAlive(state.ActiveBarControl) && state.ActiveBarControl->FActive));
    // Only the first window of a chain decides this; the menus opened after it find the value
    // already set.
    if (!state.ActiveBarControl) state.MenusExpanded = IsCustomizing();
    FNextActive = state.ActiveBarControl;
    state.ActiveBarControl = this;
    FActive = true;
    if (!IsCustomizing() && FItemLinks) FItemLinks->UpdateActions();
    return;
  }
  // While customizing, only the window's own pointer is dropped: the control is not deactivated
  // and the manager keeps its selection. Otherwise SelectControl does the full job.
  if (IsCustomizing())
    FSelectedControl = nullptr;
  else
    SelectControl(nullptr);
  // Deactivating the selected control can end in this window being freed, so no member may be
  // touched before this check.
  if (!IsBarControlAlive(this)) return;
  FActive = false;
  if (state.ActiveBarControl == this) {
    TCustomdxBarControl* next = FNextActive;
    // The window below may have gone inactive or been freed out of turn; then the chain ends here
    // instead of getting a dead head.
    if (!IsBarControlAlive(next) || !next->FActive) next = nullptr;
    state.ActiveBarControl = next;
  }
  FNextActive = nullptr;
  VORN_ASSERT(state.ActiveBarControl != this);
}

// Selects without opening, as for a key or a press that will be handled by the caller, and marks
// the control as not chosen by the mouse. Null clears the selection. The old control is
// deactivated first, which may free the window, hence the check after it.
void TCustomdxBarControl::SelectControl(TdxBarItemControl* AControl) {
  if (AControl == FSelectedControl) return;
  TdxBarItemControl* old = FSelectedControl;
  if (old && old->IsActive()) old->Deactivate(false);
  if (!IsBarControlAlive(this)) return;
  if (AControl) {
    AControl->OpenedByMouse = false;
    AControl->SetSelectedByMouse(false);
  }
  ChangeSelectedControl(AControl);
}

// The hover counterpart of SelectControl: it also activates the new control and flags it as
// reached by the mouse. Null only deselects.
void TCustomdxBarControl::SelectControlAndOpen(TdxBarItemControl* AControl) {
  if (!HandleAllocated() || AControl == FSelectedControl) return;
  // The pointer passing by or leaving does not end the typing in an edit: a press or a key does.
  if (FSelectedControl && FSelectedControl->IsEditing()) return;
  // Activating and deactivating here is not a click: a sub-item on a menu line opens and closes its menu
  // only after the delay that lets the pointer pass over it.
  TdxBarItemControl* old = FSelectedControl;
  if (old && old->IsActive()) old->Deactivate(false);
  if (!IsBarControlAlive(this)) return;
  if (AControl) AControl->SetSelectedByMouse(true);
  ChangeSelectedControl(AControl);
  if (!IsBarControlAlive(this) || !FSelectedControl) return;
  FSelectedControl->OpenedByMouse = true;
  FSelectedControl->Activate(false);
}

// The common end of both ways to select: moves the pointer, tells the manager, repaints both
// controls and updates the hint. It does not deactivate the old control; the callers have done
// that.
void TCustomdxBarControl::ChangeSelectedControl(TdxBarItemControl* AControl) {
  if (AControl == FSelectedControl) return;
  TdxBarItemControl* old = FSelectedControl;
  FSelectedControl = AControl;
  TdxBarManager* manager = BarManager();
  // While customizing the control becomes the manager's selection, otherwise merely its hot
  // control.
  if (IsCustomizing()) {
    manager->SetSelectedControl(AControl);
    if (!IsBarControlAlive(this)) return;
  } else {
    manager->SetHotControl(AControl);
  }
  RepaintItemAndSelected(old);
  // Remembering the pointer here keeps a selection made by key: a move message without real
  // movement then passes for the same position in BarMouseMove and does not hand the selection
  // back to the item under the pointer.
  GetCursorPos(&FLastMousePos);
  if (!AControl) SetCursor(crDefault);
  // The one case left out is a tool bar that loses its selection while its mark state is not 0.
  if (AControl || IsMenuLike() || FMarkState == 0) manager->UpdateHint(true, String());
  const bool showHint = AControl && (AControl->GetEnabled() || manager->ShowHintForDisabledItems());
  SetHint(showHint ? LongHintOf(AControl->GetHint()) : String());
  // A popup menu shown for no window of its own has no control under the pointer whose hint the application
  // could show (in a status bar): its lines hand theirs to the application themselves.
  if (TCustomdxBarControl* root = GetRootBarControl(this); root && root->IsMenuLike() && !root->PopupParentWindow())
    if (root->ItemLinks() && dynamic_cast<TdxBarPopupMenu*>(root->ItemLinks()->Owner()) && Application)
      Application->SetHint(Hint());
}

void TCustomdxBarControl::ShowPointer(TCursor ACursor) {
  if (Cursor() == ACursor) return;
  SetCursor(ACursor);
  // The pointer is over the window now: it changes at once, not only with the next move.
  if (Screen && HandleAllocated()) ::SetCursor(Screen->Cursors(ACursor));
}

// Closes this window and then its parents up to the root. If deactivating frees the window, its
// parent pointer can no longer be read and the walk stops there.
void TCustomdxBarControl::CloseAll() {
  SetActive(false);
  if (IsBarControlAlive(this) && FParentBarControl && IsBarControlAlive(FParentBarControl))
    FParentBarControl->CloseAll();
}

// Looks through the manager's bars in index order, wrapping round, for the next visible one with a
// selectable item, and moves menu mode there. If none qualifies, the current bar keeps menu mode.
void TCustomdxBarControl::SelectAdjacentToolbar(bool AForward) {
  TCustomdxBarControl* root = GetRootToolbarControl(GetActiveBarControl() ? GetActiveBarControl() : this);
  if (!root || !root->FBar) return;
  TdxBars* bars = BarManager()->Bars();
  const int32_t n = bars->Count(), start = root->FBar->Index();
  for (int32_t step = 1; step < n; ++step) {
    // Adding n before the second remainder keeps the index from going negative: with 4 bars, going
    // back from 0 gives (-1 % 4 + 4) % 4 = 3. Steps run from 1 to n - 1, so the starting bar is
    // not tried again.
    const int32_t index = ((start + (AForward ? step : -step)) % n + n) % n;
    TCustomdxBarControl* window = bars->Items(index)->GetControl();
    if (!window || !window->HandleAllocated() || !IsWindowVisible(window->Handle()) || !window->FItemLinks) continue;
    TdxBarItemLink* link = window->FItemLinks->GetFirstSelectableLink();
    if (!link || !link->Control()) continue;
    // The old bar leaves menu mode before the new one enters it, so the two chains do not mix.
    // Leaving can free windows, so the target is checked before use.
    root->ExitMenuMode();
    if (IsBarControlAlive(window)) window->EnterMenuMode(link->Control());
    return;
  }
}

// True means the key was taken. A missing or disabled selection, or one whose HandleChar declines
// the key, leaves it to the caller.
bool TCustomdxBarControl::ForwardKey(uint16_t AKey) {
  TdxBarItemControl* selection = FSelectedControl;
  if (!selection || !selection->GetEnabled() || !selection->HandleChar(AKey)) return false;
  selection->KeyDown(AKey);
  return true;
}

void TCustomdxBarControl::ItemDblClick(TdxBarItemControl* AControl) {
  if (BarManager()->IsDesigning()) return;
  if (!AControl->HasSubMenu()) AControl->DoDblClick();
}

// Looks for the deepest window at the pointer, so the answer is false over a child window such as
// an inner edit.
bool TCustomdxBarControl::IsUnderCursor() {
  if (!HandleAllocated()) return false;
  POINT p;
  GetCursorPos(&p);
  return FindDeepestWindowAtPoint(p) == Handle();
}

// ---- background and look ---------------------------------------------------------------------------------------

void TCustomdxBarControl::DrawBackground(HDC DC, const RECT& R, bool AClientCoords, TColor AColor, HBRUSH ABrush) {
  RECT origin = R;
  if (AClientCoords) {
    const POINT offset = GetClientOffset();
    OffsetRect(&origin, offset.x, offset.y);
  }
  if (FDockingStyle != dsNone && FDockControl)
    GetPainter()->DrawBarBackground(this, DC, AColor, ABrush, R, origin);
  else
    GetPainter()->FillBarBackground(this, DC, AColor, ABrush, R, origin);
}

// The region is intersected with the clipping already in force, so painting does not spill past
// what the caller allowed, and the old clipping is put back afterwards.
void TCustomdxBarControl::FillNonClientArea(HDC DC, HRGN ARegion, bool AClientCoords, HBRUSH ABrush) {
  bool hadRegion = false;
  HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
  ExtSelectClipRgn(DC, ARegion, RGN_AND);
  DrawBackground(DC, RECT{0, 0, Width(), Height()}, AClientCoords, clNone, ABrush);
  RestoreSavedClipRegion(DC, saved, hadRegion);
}

bool TCustomdxBarControl::IsQuickCustomizing() { return false; }
bool TCustomdxBarControl::HasBackgroundBitmap() { return FDockControl && FDockControl->HasBackgroundBitmap(); }
bool TCustomdxBarControl::IsDoubleBufferNeeded() { return FDockControl && FDockControl->IsDoubleBufferNeeded(); }

void TCustomdxBarControl::ClearBackgroundCache() {
  // The bitmap object stays and only loses its contents. The test covers calls that arrive before
  // AfterConstruction has made it.
  if (FBackgroundCache) FBackgroundCache->SetSize(0, 0);
}

void TCustomdxBarControl::UpdateDoubleBuffered() { SetDoubleBuffered(IsDoubleBufferNeeded()); }

// An opaque control paints its whole client area itself. The result depends on the manager's style
// and on customizing, so it has to be worked out again when either changes.
void TCustomdxBarControl::UpdateOpaque() {
  TControlStyle style = ControlStyle();
  if (BarManager()->GetEffectiveStyle() != bmsStandard || IsCustomizing())
    style.Include(csOpaque);
  else
    style.Exclude(csOpaque);
  SetControlStyle(style);
}

void TCustomdxBarControl::SetSizingCursor(bool AOn) { SetCursor(AOn ? crSizeAll : crDefault); }

// Gives the one-pixel strip where the window meets its owner rectangle, or an empty one when they
// are not attached. For an owner of {100, 50, 180, 70} and a window of {100, 70, 300, 270} the
// strip is {1, 0, 79, 1} in window coordinates; in parent coordinates it moves onto the owner's
// last row, {101, 69, 179, 70} on the screen, and then into the anchor's client area.
RECT TCustomdxBarControl::GetOwnerEdgeRect(bool AInParentCoords) {
  if (IsRectEmpty(&FOwnerRect) || !IsAttachedToOwnerRect()) return RECT{};
  RECT window;
  GetWindowRect(Handle(), &window);
  RECT owner = FOwnerRect;
  OffsetRect(&owner, -window.left, -window.top);
  const POINT origin{window.left, window.top};
  OffsetRect(&window, -window.left, -window.top);
  // Beside the owner rather than above or below it: work in turned coordinates.
  const bool beside = owner.right <= window.left || owner.left >= window.right;
  // Swapping x and y turns "left or right of the owner" into "below or above it", so the strip is
  // computed by one formula; the result is turned back before any screen offset is added.
  auto turn = [](RECT& r) {
    std::swap(r.left, r.top);
    std::swap(r.right, r.bottom);
  };
  if (beside) {
    turn(window);
    turn(owner);
  }
  const bool below = owner.bottom <= window.top;
  // The one-pixel inset at both ends keeps the strip off the corners, which belong to the side
  // borders.
  RECT edge{std::max(owner.left + 1, window.left + 1), below ? window.top : window.bottom - 1,
            std::min(owner.right - 1, window.right - 1), below ? window.top + 1 : window.bottom};
  if (AInParentCoords) OffsetRect(&edge, 0, below ? -1 : 1);
  if (beside) turn(edge);
  if (AInParentCoords) {
    OffsetRect(&edge, origin.x, origin.y);
    if (TCustomdxBarControl* anchor = GetAnchorControl(); anchor && anchor->HandleAllocated()) {
      // Only the top left corner is converted and the strip then shifted by the difference, so its
      // size stays the same.
      POINT p{edge.left, edge.top};
      ::ScreenToClient(anchor->Handle(), &p);
      OffsetRect(&edge, p.x - edge.left, p.y - edge.top);
    }
  }
  return edge;
}

// ---- docking -------------------------------------------------------------------------------------------------------

void TCustomdxBarControl::SetDockingStyle(TdxBarDockingStyle AStyle) {
  if (FDockingStyle == AStyle) return;
  FDockingStyle = AStyle;
  ClearBackgroundCache();
  if (HandleAllocated()) Perform(CM_FONTCHANGED);
  UpdateAlphaBlend();
}

void TCustomdxBarControl::SetDockControl(TdxDockControl* ADock) {
  FDockControl = ADock;
  UpdateDoubleBuffered();
}

// Sets the fields directly, before SetParent, so whatever reparenting sets off already finds the
// new docking state. The extra work of the two setters is not done here.
void TCustomdxBarControl::RecreateForDocking(TdxBarDockingStyle AStyle, TdxDockControl* ADock) {
  FDockingStyle = AStyle;
  FDockControl = ADock;
  if (ADock) SetParent(ADock);
}

// Floating and docked places are stored separately, so saving one leaves the other as it was and
// the bar can return to either.
void TCustomdxBarControl::StorePosition() {
  if (!FBar) return;
  if (FDockingStyle == dsNone) {
    FBar->SetFloatLeft(Left());
    FBar->SetFloatTop(Top());
    FBar->SetFloatClientWidth(ClientWidth());
    FBar->SetFloatClientHeight(ClientHeight());
    return;
  }
  FBar->SetHasDockedPosition(true);
  FBar->SetDockedDockingStyle(FDockingStyle);
  // An implicit dock control is stored as null. The cast relies on every other dock control being
  // a TdxBarDockControl.
  FBar->SetDockedDockControl(FDockControl && !FDockControl->IsImplicit()
                                 ? static_cast<TdxBarDockControl*>(FDockControl)
                                 : nullptr);
  int32_t row = 0, col = 0;
  if (FDockControl && FDockControl->FindBarControl(this, row, col)) {
    FBar->SetRow(row);
    FBar->SetOneOnRow(FDockControl->GetRow(row)->GetColumnCount() == 1);
  }
  FBar->SetDockedLeft(Left());
  FBar->SetDockedTop(Top());
}

SIZE TCustomdxBarControl::CalcSize(TdxBarDockingStyle AStyle) {
  SIZE size{CalcContentWidth(AStyle), CalcContentHeight(AStyle)};
  if (FBar) {
    size.cx += FBar->GetExtraWidth(AStyle);
    size.cy += FBar->GetExtraHeight(AStyle);
  }
  return size;
}

// This and the next four are neutral answers for a window without a layout of its own; CalcSize
// then amounts to the extra size the bar adds.
POINT TCustomdxBarControl::GetDragGrabPoint(TdxBarDockingStyle) { return POINT{0, 0}; }
int32_t TCustomdxBarControl::CalcMinWidth(TdxBarDockingStyle) { return 0; }
int32_t TCustomdxBarControl::CalcMinHeight(TdxBarDockingStyle) { return 0; }
int32_t TCustomdxBarControl::CalcContentWidth(TdxBarDockingStyle) { return 0; }
int32_t TCustomdxBarControl::CalcContentHeight(TdxBarDockingStyle) { return 0; }

// The height does not depend on the width here, so a window that wraps its items needs its own
// version. Unlike CalcSize, the bar's extra size is not added.
SIZE TCustomdxBarControl::CalcSizeForWidth(TdxBarDockingStyle AStyle, int32_t AWidth) {
  return SIZE{AWidth, CalcContentHeight(AStyle)};
}

SIZE TCustomdxBarControl::CalcSizeForHeight(TdxBarDockingStyle AStyle, int32_t AHeight) {
  return SIZE{CalcContentWidth(AStyle), AHeight};
}

// Every step up must end exactly at its parent's client bottom: a bar at top 280 and 20 high fits
// a client height of 300, one pixel less fails. The climb ends at an MDI child form or at a
// control without a parent.
bool TCustomdxBarControl::IsAtParentBottom() {
  TControl* c = this;
  while (TWinControl* parent = c->Parent()) {
    if (c->Top() + c->Height() != parent->ClientHeight()) return false;
    if (auto* form = dynamic_cast<TCustomForm*>(parent); form && form->FormStyle() == fsMDIChild) break;
    c = parent;
  }
  return true;
}

// ---- messages ----------------------------------------------------------------------------------------------------

void TCustomdxBarControl::WndProc(TMessage& Message) {
  const UINT msg = Message.Msg;
  // While a chain of bar windows is open, windows outside it see no mouse input; but for the tool bar a
  // quick bar with the keyboard drops from: a line lit there closes the quick bar, as when it had no keyboard.
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSEWHEEL) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK)) {
    // The head and the windows it was opened from keep their mouse input. For any other window the
    // message ends here, without even the default handling.
    TCustomdxBarControl* head = GetActiveBarControl();
    if (head && head != this && !IsAncestorOf(head) &&
        !(head->IsQuickCustomizeBar() && head->GetAnchorControl() == this))
      return;
  }
  switch (msg) {
    case WM_ERASEBKGND:
      // Reports the background as erased, so Windows does not fill it before the window paints it
      // and no flicker results.
      Message.Result = 1;
      return;
    case WM_MOUSEACTIVATE:
      TCustomControl::WndProc(Message);
      // Set after the default handling so that it wins: a click on a bar must not activate it and
      // take the focus from the form.
      Message.Result = MA_NOACTIVATE;
      return;
    case WM_SETCURSOR:
      // Only the client area of this very window is answered here; a message passed up from a
      // child window, such as an edit, goes to the default handling.
      if (static_cast<int16_t>(LOWORD(Message.LParam)) == HTCLIENT &&
          reinterpret_cast<HWND>(Message.WParam) == Handle()) {
        ::SetCursor(Screen ? Screen->Cursors(Cursor()) : LoadCursor(nullptr, IDC_ARROW));
        Message.Result = 1;
        return;
      }
      break;
    case WM_NCHITTEST:
      TCustomControl::WndProc(Message);
      // Over the border or caption the client tracking is dropped; BarMouseMove starts it again on
      // the next move inside.
      if (IsNonClientHit(Message.Result) && HandleAllocated()) CancelMouseLeaveTracking(Handle());
      return;
    case WM_CAPTURECHANGED:
      TCustomControl::WndProc(Message);
      // A press that might still have become an item drag is given up with the capture: the drag starts
      // only while the press holds the mouse (the manager learns its drag source once the drag starts).
      FItemDragPending = false;
      FCapturedControl = nullptr;
      return;
    case WM_DESTROY:
      // A handle that goes while the component lives on, as when the window is recreated, must not
      // leave tracking or a lit mark behind.
      if (!ComponentState().Contains(csDestroying)) {
        CancelMouseLeaveTracking(Handle());
        SetMarkState(0);
      }
      break;
    case WM_WINDOWPOSCHANGED: {
      TCustomControl::WndProc(Message);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      // Both flags together mean that neither place nor size changed, as with a mere change of
      // stacking order; only a real move or resize makes the shadow and the cached background
      // stale.
      if (pos && (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        RefreshShadow();
        ClearBackgroundCache();
      }
      return;
    }
    case WM_DXBAR_DEFERREDREBUILD:
      Rebuild();
      return;
    case WM_LBUTTONDOWN:
      BarLButtonDown(Message);
      return;
    case WM_LBUTTONUP:
      BarLButtonUp(Message);
      return;
    case WM_MOUSEMOVE:
      BarMouseMove(Message);
      return;
    case WM_MOUSELEAVE:
      BarMouseLeave(Message);
      return;
    case WM_LBUTTONDBLCLK:
      BarLButtonDblClk(Message);
      return;
    case WM_RBUTTONDOWN:
      BarRButtonDown(Message);
      return;
    case WM_KEYDOWN:
      BarKeyDown(Message);
      return;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      // Edits and list boxes inside a bar get the normal window colours. The brush is the
      // system's, so nobody has to free it.
      Message.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      return;
    }
    case WM_KILLFOCUS:
      TCustomControl::WndProc(Message);
      // A zero WParam means no window is named as taking the focus, so the whole chain closes; a
      // move to a named window does not close it here.
      if (Message.WParam == 0) CloseAll();
      return;
    case WM_NCACTIVATE:
      // A floating bar keeps an active caption; activating it tells its form.
      if (Message.WParam && !IsCustomizing() && HandleAllocated())
        if (HWND owner = GetWindow(Handle(), GW_OWNER)) SendMessage(owner, WM_NCACTIVATE, 1, 0);
      // Changed before the default handling, which therefore draws the caption as active even when
      // asked to draw it inactive.
      Message.WParam = 1;
      break;
    case WM_SETFOCUS: {
      // Bar windows never keep the focus, except for the inner edit of a selected window item.
      if (FSelectedControl && FSelectedControl->IsWindowControl()) break;
      TCustomForm* customizing = IsCustomizing() ? GetBarCustomizingForm() : nullptr;
      if (customizing && customizing->HandleAllocated() && IsWindowVisible(customizing->Handle())) {
        // While customizing the focus goes to the customizing form; the window stays above it meanwhile.
        constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
        SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
        ::SetFocus(customizing->Handle());
        // The focus moving may have closed the menus (the window with them).
        if (IsBarControlAlive(this) && HandleAllocated()) SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
        return;
      }
      // Without a customizing form the focus goes back to the manager's form, or to the next
      // window in the stacking order if that form is not visible.
      TCustomForm* form = BarManager()->OwnerForm();
      if (form && form->HandleAllocated() && IsWindowVisible(form->Handle()))
        ::SetFocus(form->Handle());
      else if (HWND next = GetWindow(Handle(), GW_HWNDNEXT))
        ::SetFocus(next);
      return;
    }
    case WM_COMMAND:
      TCustomControl::WndProc(Message);
      // An edit reports its changes to its parent; when nothing here has handled the report it is
      // sent back to the edit, whose handle is in LParam.
      if (Message.Result == 0 && HIWORD(Message.WParam) == EN_CHANGE && Message.LParam)
        SendMessage(reinterpret_cast<HWND>(Message.LParam), WM_COMMAND, Message.WParam, Message.LParam);
      return;
    case CM_FONTCHANGED:
      Canvas()->Font()->Assign(Font());
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

// ---- mouse and keyboard ----------------------------------------------------------------------------------------

void TCustomdxBarControl::BarLButtonDown(TMessage& Message) {
  // A press to be ignored leaves its flag set; BarLButtonUp clears it, so press and release are
  // swallowed as one click.
  if (FIgnoreNextClick || !FItemLinks || FItemLinks->VisibleItemCount() == 0) return;
  TCustomControl::WndProc(Message);
  const POINT p = MessagePoint(Message);
  const RECT client = ClientRect();
  TdxBarItemControl* control = nullptr;
  if (PtInRect(&client, p)) {
    control = GetItemControlAt(p);
    // Outside customizing, a disabled or unselectable item counts as no item; while customizing it
    // can still be picked.
    if (control && !IsCustomizing() && !(control->GetEnabled() && control->IsSelectable())) control = nullptr;
  }
  if (IsCustomizing()) {
    if (control && !control->IsCustomizable()) return;
    if (control && control == FSelectedControl) {
      // A press on the selection toggles it: a tool bar's press has already selected the control while
      // entering menu mode, so this is where a sub-item's menu opens (or closes on the next press).
      if (control->IsActive())
        control->Deactivate(true);
      else
        control->Activate(true);
      // Activating can rebuild or free the window and its controls, so both are checked again
      // after each call that may do so.
      if (!IsBarControlAlive(this) || !OwnsControl(control)) return;
      BarManager()->SetSelectedControl(control);
      if (!IsBarControlAlive(this) || !OwnsControl(control)) return;
      control->Repaint();
    }
    // A press on an empty spot passes null and deselects. A control already selected makes this
    // return at once, and the drag is still prepared below.
    SelectControlAndOpen(control);
    if (control && IsBarControlAlive(this) && FSelectedControl == control) {
      // The press may become an item drag once the pointer leaves the drag rectangle.
      FItemDragStart = p;
      FItemDragPending = true;
      FItemDragStartSet = true;
      SetCapture(Handle());
    }
    return;
  }
  if (!control) return;
  SelectControl(control);
  if (!IsBarControlAlive(this)) return;
  // The flags are set before PrepareClick, so it can tell a mouse press from a key. PressedByMouse
  // holds only for that call and is cleared once it returns.
  if (TdxBarItemControl* selection = FSelectedControl) {
    selection->PressedByMouse = true;
    selection->OpenedByMouse = true;
  }
  control->PrepareClick(true);
  if (!IsBarControlAlive(this) || !OwnsControl(control)) return;
  control->PressedByMouse = false;
  if (FBar && FSelectedControl == control && control->NeedsMouseCapture()) SetCapturedControl(control, true);
}

void TCustomdxBarControl::SetCapturedControl(TdxBarItemControl* AControl, bool AHot) {
  FCapturedControl = AControl;
  FCapturedControlHot = AHot;
  if (!AControl) return;
  SetCapture(Handle());
  FCapturedControl = AControl;  // taking the capture may have told an old holder it lost it
  AControl->Repaint();
}

void TCustomdxBarControl::BarLButtonUp(TMessage& Message) {
  if (FIgnoreNextClick) {
    FIgnoreNextClick = false;
    return;
  }
  TCustomControl::WndProc(Message);
  if (FItemDragPending) {
    FItemDragPending = false;
    if (GetCapture() == Handle()) ReleaseCapture();
    return;
  }
  // Remembered beforehand, because ReleaseCapture sends WM_CAPTURECHANGED and its handler clears
  // FCapturedControl.
  const bool hadCaptured = FCapturedControl != nullptr;
  if (hadCaptured) ReleaseCapture();
  const POINT p = MessagePoint(Message);
  const RECT client = ClientRect();
  if (PtInRect(&client, p) && FActive && !IsCustomizing()) {
    TdxBarItemControl* control = GetItemControlAt(p);
    if (control && control->IsSelectable()) {
      // The click counts only if the button comes up over the item that is selected; releasing
      // elsewhere cancels it.
      if (control->GetEnabled() && control == FSelectedControl) {
        control->Click(true);
      } else if (!control->GetEnabled() && control != FSelectedControl && FBar) {
        // Releasing over a disabled item of a tool bar ends menu mode, unless the selected item
        // has its menu dropped down.
        if (!(FSelectedControl && FSelectedControl->DroppedDown())) CloseAll();
      }
    }
  }
  if (hadCaptured && IsBarControlAlive(this)) CloseAll();
}

void TCustomdxBarControl::BarMouseMove(TMessage& Message) {
  if (FDestroying) return;
  const POINT p = MessagePoint(Message);
  if (FItemDragPending) {
    // Half the system drag size goes to each side: with 4, a press at x = 10 gives 8 to 12, so 11
    // still waits while 12 starts the drag, since the right edge lies outside.
    const int32_t cx = GetSystemMetrics(SM_CXDRAG) / 2, cy = GetSystemMetrics(SM_CYDRAG) / 2;
    const RECT still{FItemDragStart.x - cx, FItemDragStart.y - cy, FItemDragStart.x + cx, FItemDragStart.y + cy};
    if (PtInRect(&still, p)) return;
    FItemDragPending = false;
    if (GetCapture() == Handle()) ReleaseCapture();
    TdxBarItemControl* control = FSelectedControl;
    if (!control || !control->Link()) return;
    // An open menu of the item is closed before the drag, and that may change the selection or
    // free the window, in which case the drag is dropped.
    if (control->IsActive()) control->Deactivate(false);
    if (!IsBarControlAlive(this) || FSelectedControl != control) return;
    TdxBarItemLink* link = control->Link();
    BarManager()->DragItem(link->Item(), link);
    return;
  }
  if (FCapturedControl) {
    const RECT r = GetItemRect(FCapturedControl);
    const bool hot = PtInRect(&r, p);
    // Repaints only when the pointer crosses the item's edge, so a held button shows pressed or
    // released without a repaint on every move.
    if (hot != FCapturedControlHot) {
      FCapturedControlHot = hot;
      FCapturedControl->Repaint();
    }
  }
  const RECT client = ClientRect();
  if (!PtInRect(&client, p)) return;
  TCustomControl::WndProc(Message);
  if (IsSameMousePos(p)) return;
  FLastMousePos = ClientToScreen(p);
  TCustomdxBarControl* head = GetActiveBarControl();
  // The item whose edit has the keyboard keeps the pointer's text cursor to itself (and the selection: see
  // SelectControlAndOpen).
  if (!head || head == this) {
    TdxBarItemControl* hot = BarManager()->SelectedControl();
    TdxBarItemControl* over = hot && hot->IsEditing() ? hot : GetItemControlAt(p);
    const RECT area = over && over->Parent() == this ? over->GetEditArea() : RECT{};
    ShowPointer(PtInRect(&area, p) ? crIBeam : crDefault);
  }
  // Windows reports leaving once per request, so tracking is started again on the first move after
  // each leave.
  if (!IsMouseLeaveTracked(Handle())) {
    StartMouseLeaveTracking(Handle());
    if (FSelectedControl && GetItemControlAt(p) == FSelectedControl) FSelectedControl->Repaint();
  }
  TdxBarItemControl* control = GetItemControlAt(p);
  if (control && !control->CanHotTrack()) control = nullptr;
  // In an active tool bar the pointer may cross gaps between items without losing the selection.
  if (FBar && FActive && !control) return;
  if (FCapturedControl) return;
  // The item whose sub-menu is open stays selected while the pointer crosses an empty spot on its
  // way there.
  if (!control && FSelectedControl && FSelectedControl->HasSubMenu() && FSelectedControl->GetSubMenuControl()) return;
  SelectControlAndOpen(control);
}

void TCustomdxBarControl::BarMouseLeave(TMessage& Message) {
  if (FMarkState == 1) SetMarkState(0);
  TCustomControl::WndProc(Message);
  // The manager's mode counts, not the window's: a popup that clicks while its manager customizes (its name
  // edit covers the line it edits) keeps its selection as well.
  if ((FChildMenu && IsBarControlAlive(FChildMenu)) || BarManager()->IsCustomizing()) return;
  if (FSelectedControl && FSelectedControl->DroppedDown()) return;
  SelectControlAndOpen(nullptr);
}

// Windows sends the second press of two quick clicks as a double click. A control that does not
// want those gets it as an ordinary press, so fast clicking on a button loses no click.
void TCustomdxBarControl::BarLButtonDblClk(TMessage& Message) {
  TCustomControl::WndProc(Message);
  if (!FSelectedControl) return;
  const POINT p = MessagePoint(Message);
  const RECT client = ClientRect();
  if (!PtInRect(&client, p) || GetItemControlAt(p) != FSelectedControl) return;
  if (FSelectedControl->WantsDblClick())
    ItemDblClick(FSelectedControl);
  else
    SendMessage(Handle(), WM_LBUTTONDOWN, Message.WParam, Message.LParam);
}

void TCustomdxBarControl::BarRButtonDown(TMessage& Message) {
  TCustomControl::WndProc(Message);
  if (!IsCustomizing() || !IsBarControlAlive(this)) return;
  if (FSelectedControl && FSelectedControl->IsActive()) FSelectedControl->Deactivate(false);
  if (!IsBarControlAlive(this)) return;
  const POINT p = MessagePoint(Message);
  const RECT client = ClientRect();
  TdxBarItemControl* control = PtInRect(&client, p) ? GetItemControlAt(p) : nullptr;
  TdxBarManager* manager = BarManager();
  if (control) {
    // The window may still hold a control the manager let go of (a menu took the selection meanwhile).
    if (control == FSelectedControl) {
      manager->SetSelectedControl(control);
      control->Repaint();
    }
    SelectControl(control);
    if (!IsBarControlAlive(this)) return;
  } else if (!manager->IsDesigning()) {
    // An empty spot offers the popup only at design time; at run time there is nothing to
    // customize there.
    return;
  }
  ShowBarCustomizingPopupAt(manager, control ? control->Link() : nullptr, FItemLinks, ClientToScreen(p));
}

void TCustomdxBarControl::BarKeyDown(TMessage& Message) {
  TCustomControl::WndProc(Message);
  if (!GetActiveBarControl() || !FItemLinks) return;
  uint16_t key = static_cast<uint16_t>(Message.WParam);
  if (IsVerticalToolbar(this)) {
    // Arrows follow the bar: along it Up and Down, across it Left and Right.
    switch (key) {
      case VK_LEFT: key = VK_UP; break;
      case VK_UP: key = VK_LEFT; break;
      case VK_RIGHT: key = VK_DOWN; break;
      case VK_DOWN: key = VK_RIGHT; break;
      default: break;
    }
    Message.WParam = key;
  }
  bool previous = false, next = false;
  if (IsMenuLike()) {
    // A menu leaves Left and Right alone at this level, as its lines run from top to bottom.
    if (key == VK_LEFT || key == VK_RIGHT) return;
    previous = key == VK_UP;
    next = key == VK_DOWN;
  } else {
    previous = key == VK_LEFT;
    next = key == VK_RIGHT;
  }
  const bool ctrl = IsKeyDown(VK_CONTROL), shift = IsKeyDown(VK_SHIFT);
  if (key == VK_TAB) {
    if (ctrl) {
      SelectAdjacentToolbar(!shift);
      return;
    }
    (shift ? previous : next) = true;
  }
  TdxBarItemLink* current = FSelectedControl ? FSelectedControl->Link() : nullptr;
  TdxBarItemLink* target = nullptr;
  // A menu's keys pass over its disabled lines, as desktop menus do; while customizing every line counts.
  const bool enabledOnly = IsMenuLike() && !IsCustomizing();
  if (key == VK_HOME)
    target = FItemLinks->GetFirstSelectableLink(enabledOnly);
  else if (key == VK_END)
    target = FItemLinks->GetLastSelectableLink(enabledOnly);
  else if (previous)
    // Up in a menu nothing is selected in yet (the mouse opened it) comes in from the bottom, as in desktop
    // menus.
    target = current ? FItemLinks->GetPrevSelectableLink(current, enabledOnly)
                     : IsMenuLike() ? FItemLinks->GetLastSelectableLink(enabledOnly)
                                    : FItemLinks->GetFirstSelectableLink(enabledOnly);
  else if (next)
    target = current ? FItemLinks->GetNextSelectableLink(current, enabledOnly)
                     : FItemLinks->GetFirstSelectableLink(enabledOnly);
  // These keys end here even when there is no line to move to, so they are not tried as
  // accelerators below.
  if (key == VK_HOME || key == VK_END || previous || next) {
    if (target && target->Control()) SelectControl(target->Control());
    return;
  }
  if ((key == VK_F10 && BarManager()->UseF10ForMenu()) || key == VK_MENU) {
    // Zeroing WParam tells the caller that the key has been used.
    Message.WParam = 0;
    CloseAll();
    return;
  }
  const UINT ch = MapVirtualKey(key, MAPVK_VK_TO_CHAR);
  const bool accelerator = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
  if (!accelerator) return;
  TShiftState keyShift;
  if (shift) keyShift.Include(ssShift);
  if (ctrl) keyShift.Include(ssCtrl);
  if (IsKeyDown(VK_MENU)) keyShift.Include(ssAlt);
  // The search goes on from the current line, so pressing a shared key again moves to the next
  // line that has it.
  TdxBarItemLink* found = FItemLinks->FindAcceleratedLink(key, keyShift, current);
  if (!found || !found->Item() || !found->Item()->GetEnabled()) return;
  TdxBarItemLink* other = FItemLinks->FindAcceleratedLink(key, keyShift, found);
  // A second search from the found line that yields the same line, or none, proves the key is
  // unique. With two lines on S, each press only moves the selection between them.
  const bool unique = !other || other == found;
  // A collapsed recent-items menu shows the line first: always when the key is shared (the user goes on
  // choosing among the lines), and for a unique key unless the line only opens a sub-menu.
  if (IsMenuLike() && HasMark() && FItemLinks->IndexOfVisible(found) < 0 &&
      (!unique || !found->Item()->SubItemLinks())) {
    SetMarkState(2);
    if (!IsBarControlAlive(this)) return;
    // Expanding makes the lines again (a container's lines among them): the link is looked up anew.
    found = FItemLinks->FindAcceleratedLink(key, keyShift, FSelectedControl ? FSelectedControl->Link() : nullptr);
    if (!found) return;
  }
  if (!found->Control()) return;
  SelectControl(found->Control());
  // A unique key acts as if Enter had been pressed on the line just selected. Selecting may have
  // freed the window, so this is checked first.
  if (unique && IsBarControlAlive(this) && HandleAllocated()) SendMessage(Handle(), WM_KEYDOWN, VK_RETURN, 0);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TCustomdxBarControl)
