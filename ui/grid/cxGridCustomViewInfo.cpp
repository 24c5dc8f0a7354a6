// The view info (main calculation, site visibility and parking), the view-info cache, the site window and the
// view painter.

#include "ui/grid/cxGridCustomViewInfo.h"

#include <algorithm>
#include <exception>

#include "forms/ActnList.h"
#include "forms/Forms.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCustomViewController.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/detail/RecordSlots.h"

namespace {

// Interval of the one-shot timer that ClientAreaChanged starts when it cannot recalculate straight
// away.
constexpr int32_t kSiteResizeDelay = 1;
// The key code of the context-menu key.
constexpr uint16_t kContextMenuKey = 93;
// The non-nil parameter of a context-menu notification that the keyboard asked for.
int gKeyboardContextMenuMarker = 0;

}  // namespace

// ---- TcxCustomGridViewInfo -----------------------------------------------------------------------------------------

TcxCustomGridViewInfo::~TcxCustomGridViewInfo() = default;

// The site is made before the view infos because canvas, bounds and mouse position are all reached
// through FSite. BeforeDestruction undoes this in reverse order, so the view infos go while the
// site still exists.
void TcxCustomGridViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  FSite = CreateAs<TcxGridSite>(GetSiteClass(), this);
  CreateViewInfos();
}

void TcxCustomGridViewInfo::BeforeDestruction() {
  DestroyViewInfos(false);
  FreeAndNil(FSite);
  inherited::BeforeDestruction();
}

// The fixed client bounds are dropped first, so the new view infos are not laid out in an area
// fixed for the old ones. The site itself is kept.
void TcxCustomGridViewInfo::RecreateViewInfos() {
  UnfixClientBounds();
  DestroyViewInfos(true);
  CreateViewInfos();
}

TClass TcxCustomGridViewInfo::GetSiteClass() { return TcxGridSite::StaticClass(); }

// True when this view or one of its masters is in internal use. A detail therefore follows its
// master: its scroll bars and site parent are left alone and its layout never counts as current.
// The depth limit ends the walk even if the master links form a loop.
bool TcxCustomGridViewInfo::IsInternalUseInChain() {
  int32_t depth = 0;
  for (TcxCustomGridView* view = GridView(); view && depth < 1000; view = view->MasterGridView(), ++depth)
    if (view->ViewInfo() && view->ViewInfo()->GetIsInternalUse()) return true;
  return false;
}

void TcxCustomGridViewInfo::AfterCalculating() {
  if (!IsInternalUseInChain()) Controller()->UpdateScrollBars();
}

// A parked site lies far from its real place, so converting the cursor position to its client
// coordinates would give a meaningless point. The last position is kept instead.
void TcxCustomGridViewInfo::BeforeCalculating() {
  if (!IsSiteParked()) RefreshMousePos();
}

// Without a window handle there is nothing to convert against, and at design time no element
// should look hot, so both cases store NoMousePos.
void TcxCustomGridViewInfo::RefreshMousePos() {
  if (!FSite->HandleAllocated() || GridView()->IsDesigning()) {
    FMousePos = NoMousePos;
    return;
  }
  POINT p{};
  GetCursorPos(&p);
  FMousePos = FSite->ScreenToClient(p);
}

// AHeight comes in as the height gathered so far and grows by the horizontal scroll bar, if it
// shows. AMaxSize is not applied here.
void TcxCustomGridViewInfo::GetSiteHeight(SIZE AMaxSize, int32_t& AHeight, bool& AFullyVisible) {
  (void)AMaxSize, (void)AFullyVisible;
  if (FSite->GetHScrollBarVisible()) AHeight += GetSystemMetrics(SM_CYHSCROLL);
}

// The scroll bar is added before the width is limited. With a 17 pixel bar, a width of 500 and a
// maximum of 510, the sum 517 is cut to 510.
void TcxCustomGridViewInfo::GetSiteWidth(SIZE AMaxSize, int32_t& AWidth) {
  if (FSite->GetVScrollBarVisible()) AWidth += GetSystemMetrics(SM_CXVSCROLL);
  if (AWidth > AMaxSize.cx) AWidth = AMaxSize.cx;
}

TBitmap* TcxCustomGridViewInfo::GetBackgroundBitmap() { return GridView()->BackgroundBitmaps()->GetEffectiveBitmap(0); }

TColor TcxCustomGridViewInfo::GetBackgroundColor() {
  TcxViewParamsRec params;
  GridView()->Styles()->ResolveViewParams(TcxCustomGridViewStyles::vsBackground, nullptr, nullptr, params);
  return params.Color;
}

// Hit tests without a view of their own, such as those derived directly from TcxCustomGridHitTest,
// pass through unchanged.
TcxCustomGridHitTest* TcxCustomGridViewInfo::AssignHitTestView(TcxCustomGridHitTest* AHitTest) {
  if (auto* viewHitTest = dynamic_cast<TcxCustomGridViewHitTest*>(AHitTest)) viewHitTest->SetGridView(GridView());
  return AHitTest;
}

// The fallback answer for a point that no element claims. The hit test object is shared and keeps
// its last user's fields, so the cell and the view must both be overwritten here; otherwise an
// element from an earlier query would seem to be hit.
TcxCustomGridHitTest* TcxCustomGridViewInfo::GetHitTest(POINT P) {
  TcxCustomGridHitTest* hitTest = GetGridHitTest<TcxGridViewNoneHitTest>(P);
  hitTest->SetViewInfo(nullptr);
  return AssignHitTestView(hitTest);
}

TcxCanvas* TcxCustomGridViewInfo::Canvas() const { return FSite->GetDrawingCanvas(); }

// Parking has no flag of its own: the special Left value set by UpdateSiteParent is the state.
// Whatever gives the site another Left unparks it.
bool TcxCustomGridViewInfo::IsSiteParked() const { return FSite->Left() == ParkedSiteLeft; }

// Runs one full layout in ABounds. A nested call returns at once, so moving the site or anything
// else inside Calculate cannot start a second layout. The layout is marked as not current first
// and is accepted again only after a complete success.
void TcxCustomGridViewInfo::MainCalculate(const RECT& ABounds) {
  if (FIsCalculating) return;
  FLayoutCurrent = false;
  // The counter skips zero when it wraps, so after a first calculation it is never zero.
  if (++FCalculationCount == 0) FCalculationCount = 1;
  // The change count is taken before the work starts. If the view changes during the calculation,
  // the counts differ afterwards and IsLayoutCurrent answers False, so that change is not lost.
  FLayoutChangeCount = GridView()->ChangeCount();
  FLayoutBounds = ABounds;
  BeforeCalculating();
  FIsCalculating = true;
  // A failed calculation still leaves the view consistent: the flag cleared, the scroll bars and the site
  // brought up to date; then the error goes on.
  std::exception_ptr failure;
  try {
    // The site is placed before the content rectangle is read, since that rectangle depends on the
    // site's size. This also brings a parked site back when ABounds has an ordinary left edge.
    FSite->SetBoundsRect(ABounds);
    FClientBounds = FSite->ContentRect();
    Calculate();
  } catch (...) {
    failure = std::current_exception();
  }
  // The flag is cleared before the scroll bars are updated, because TcxGridSite::RefreshScrollBars
  // does nothing while a calculation runs.
  FIsCalculating = false;
  // A layout made only to measure a size, or for a view in internal use, is never taken as the one
  // on screen.
  FLayoutCurrent = !failure && !FMeasuringSize && !IsInternalUseInChain();
  AfterCalculating();
  UpdateSiteVisibility(true);
  if (failure) std::rethrow_exception(failure);
}

void TcxCustomGridViewInfo::Recalculate() { MainCalculate(FSite->BoundsRect()); }

// True only if the last calculation succeeded, nothing in the view changed since, and the site
// still has the bounds it was laid out for. A site that was parked or resized afterwards thus
// needs a new calculation.
bool TcxCustomGridViewInfo::IsLayoutCurrent() const {
  if (!FLayoutCurrent || FIsCalculating || FLayoutChangeCount != GridView()->ChangeCount()) return false;
  const RECT bounds = FSite->BoundsRect();
  return EqualRect(&bounds, &FLayoutBounds);
}

// With ACheckVisible False the site is hidden whatever the view says. While the parent changes,
// FUpdatingSiteParent makes TcxGridSite::ClientAreaChanged ignore the size changes this causes,
// which would otherwise invalidate the layout just made. ScopeExit clears the flag even after an
// exception.
void TcxCustomGridViewInfo::UpdateSiteVisibility(bool ACheckVisible) {
  if (IsInternalUseInChain() || FMeasuringSize) return;
  FUpdatingSiteParent = true;
  ScopeExit reset([this] { FUpdatingSiteParent = false; });
  UpdateSiteParent(ACheckVisible && GridView()->IsVisible());
}

// Showing only sets the parent; the position comes from MainCalculate. Hiding normally removes the
// parent, but a site that has the focus, or contains the site of the focused detail view, is
// parked instead. That test is made only while the view is alive, has a grid and its site has a
// parent.
void TcxCustomGridViewInfo::UpdateSiteParent(bool AVisible) {
  RefreshMousePos();
  if (AVisible) {
    FSite->SetParent(GetSiteParent());
    return;
  }
  TcxCustomGridView* view = GridView();
  TcxCustomGrid* grid = view->Control();
  bool holdsFocus = false;
  if (grid && !view->IsDestroying() && FSite->Parent()) {
    // The window focus is checked first. Failing that, the parents of the focused view's site are
    // climbed: detail sites lie inside their master's site, so meeting FSite there means that
    // hiding it would take the focused detail away too.
    holdsFocus = FSite->HandleAllocated() && GetFocus() == FSite->Handle();
    if (!holdsFocus)
      if (TcxCustomGridView* focused = grid->FocusedView())
        if (focused != view && focused->Site())
          for (TWinControl* p = focused->Site()->Parent(); p; p = p->Parent())
            if (p == FSite) {
              holdsFocus = true;
              break;
            }
  }
  // A site that holds the focus is moved out of sight instead, so that the focus stays where it is.
  if (holdsFocus)
    FSite->SetLeft(ParkedSiteLeft);
  else
    FSite->SetParent(nullptr);
}

int32_t TcxCustomGridViewInfo::GetFontHeight(TFont* AFont) { return Canvas()->FontHeight(AFont); }

// While FMeasuringSize is set, UpdateSiteVisibility does nothing and a calculation does not become
// the current layout, so asking for a size leaves the visible site as it is. The flag is cleared
// on return, also after an exception.
void TcxCustomGridViewInfo::MeasureHeight(SIZE AMaxSize, int32_t& AHeight, bool& AFullyVisible) {
  FMeasuringSize = true;
  ScopeExit reset([this] { FMeasuringSize = false; });
  GetSiteHeight(AMaxSize, AHeight, AFullyVisible);
}

void TcxCustomGridViewInfo::MeasureWidth(SIZE AMaxSize, int32_t& AWidth) {
  FMeasuringSize = true;
  ScopeExit reset([this] { FMeasuringSize = false; });
  GetSiteWidth(AMaxSize, AWidth);
}

// A detail's site is nested in its master's site, so it moves and hides with it. Other views, and
// a detail without a master, sit directly on the grid control, which may be nil.
TWinControl* TcxCustomGridViewInfo::GetSiteParent() {
  TcxCustomGridView* view = GridView();
  if (view->IsDetail())
    if (TcxCustomGridView* master = view->MasterGridView()) return master->Site();
  return view->Control();
}

// Bounds set by FixClientBounds win over GetBounds until they are unfixed, as RecreateViewInfos
// does.
RECT TcxCustomGridViewInfo::GetClientBounds() {
  if (FClientBoundsFixed) return FFixedClientBounds;
  RECT r;
  GetBounds(r);
  return r;
}

void TcxCustomGridViewInfo::FixClientBounds(const RECT& R) {
  FFixedClientBounds = R;
  FClientBoundsFixed = true;
}

// Removes every entry of the cell; a cell that is not registered changes nothing.
void TcxCustomGridViewInfo::UnregisterCell(TcxCustomGridCellViewInfo* ACell) {
  FRegisteredCells.erase(std::remove(FRegisteredCells.begin(), FRegisteredCells.end(), ACell), FRegisteredCells.end());
}

// ---- TcxCustomGridViewInfoCache ------------------------------------------------------------------------------------

TcxCustomGridViewInfoCache::~TcxCustomGridViewInfoCache() { Clear(); }

// Items are made on first use, so a large record count costs only empty slots until a record is
// asked for. Valid indexes run from 0 to Count() - 1: with three slots, index 3 raises EListError.
// The reference into FItems stores the new item in its slot, and the cache keeps ownership of it.
TcxCustomGridViewInfoCacheItem* TcxCustomGridViewInfoCache::GetItem(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) throw EListError("List index out of bounds (" + IntToStr(AIndex) + ")");
  TcxCustomGridViewInfoCacheItem*& item = FItems[static_cast<size_t>(AIndex)];
  if (!item) item = GetItemClass(AIndex).Create(this, AIndex);
  return item;
}

// Tells whether an item exists without making one, unlike GetItem; an index out of range is simply
// False.
bool TcxCustomGridViewInfoCache::HasItem(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < Count() && FItems[static_cast<size_t>(AIndex)] != nullptr;
}

// Existing items are freed even if the count stays the same, so pointers from GetItem do not
// survive this call. A negative count is treated as zero.
void TcxCustomGridViewInfoCache::SetCount(int32_t ACount) {
  Clear();
  cx_grid_slots::AssignSlots(FItems, static_cast<size_t>(std::max(ACount, 0)));
}

void TcxCustomGridViewInfoCache::Clear() {
  cx_grid_slots::FreeSlots(FItems, [](TcxCustomGridViewInfoCacheItem* AItem) { FreeObject(AItem); });
}

// Drops the remembered values of the items that exist. Unless AKeepMaster is set, it then climbs
// the master views and does the same for the row holding each detail, since the row's values may
// depend on the detail. FUnassigning stops the recursion when an item leads back to this cache.
void TcxCustomGridViewInfoCache::UnassignValues(bool AKeepMaster) {
  if (FUnassigning) return;
  FUnassigning = true;
  ScopeExit reset([this] { FUnassigning = false; });
  for (TcxCustomGridViewInfoCacheItem* item : FItems)
    if (item) item->UnassignValues(AKeepMaster);
  if (AKeepMaster) return;
  int32_t depth = 0;
  for (TcxCustomGridView* view = GridView(); view->IsDetail() && depth < 1000; ++depth) {
    TcxCustomGridView* master = view->MasterGridView();
    if (!master) break;
    const int32_t row = view->MasterRowIndex();
    TcxCustomGridViewInfoCache* cache = master->ViewInfoCache();
    // For a detail under row 4, item 4 of the master's cache is unassigned, then the loop goes on
    // with the master as the view. A row of -1, or one beyond the cache's count, is skipped but
    // the climb continues. GetItem makes the item if it does not exist yet.
    if (row != -1 && cache && row < cache->Count()) cache->GetItem(row)->UnassignValues(false);
    view = master;
  }
}

// ---- TcxGridSite ---------------------------------------------------------------------------------------------------

TcxGridSite::TcxGridSite(TcxCustomGridViewInfo* AViewInfo) : TcxControl(nullptr), FViewInfo(AViewInfo) {}

void TcxGridSite::AfterConstruction() {
  inherited::AfterConstruction();
  SetControlStyle(ControlStyle() + csNoDesignVisible);
  SetKeys(TcxControlKeys{ckArrows, ckChars});
  SetParentColor(false);
}

void TcxGridSite::BeforeDestruction() {
  FreeAndNil(FResizeTimer);
  inherited::BeforeDestruction();
}

// Keeps the client size that ClientAreaChanged compares with the next time.
void TcxGridSite::RememberClientSize() {
  FRememberedWidth = ClientWidth();
  FRememberedHeight = ClientHeight();
}

// The size is remembered after the inherited call, when the client area already has its new
// extent. A pure move leaves the remembered values alone.
void TcxGridSite::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  const bool resized = AWidth != Width() || AHeight != Height();
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (resized) RememberClientSize();
}

// A detail can be recalculated only if all its masters can be too, as its place comes from theirs.
// One view in the chain without view info is enough for False.
bool TcxGridSite::ChainCanCalculate() {
  int32_t depth = 0;
  for (TcxCustomGridView* view = GridView(); view && depth < 1000; view = view->MasterGridView(), ++depth)
    if (!view->ViewInfo() || !view->ViewInfo()->CanCalculate()) return false;
  return true;
}

// Decides whether a change of the client area needs a new layout. The old size is saved before it
// is overwritten. Going from 0x0 to 300x200 is the first sizing and invalidates nothing; going
// from 300x200 to 283x200 does. Changes caused by UpdateSiteVisibility are remembered but
// otherwise ignored.
void TcxGridSite::ClientAreaChanged() {
  const int32_t oldWidth = FRememberedWidth, oldHeight = FRememberedHeight;
  RememberClientSize();
  if (FViewInfo->UpdatingSiteParent()) return;
  const bool hadSize = oldWidth != 0 || oldHeight != 0;
  // A scroll bar that came or went leaves the window's size alone but changes the room the layout fills.
  const RECT content = ContentRect();
  // Not compared during a calculation, because ClientBounds is being replaced then and a
  // difference would mean nothing.
  const bool roomChanged = !FViewInfo->IsCalculating() && !EqualRect(&content, &FViewInfo->ClientBounds());
  if (hadSize && (oldWidth != FRememberedWidth || oldHeight != FRememberedHeight || roomChanged)) {
    if (ChainCanCalculate())
      GridView()->InvalidateGeometry(true, false);
    else if (CalculatingScrollBars() && !FResizeTimer) {
      // The scroll bars are being settled inside a calculation: recalculate once that is over.
      FResizeTimer = New<TcxTimer>(nullptr);
      FResizeTimer->SetInterval(kSiteResizeDelay);
      FResizeTimer->SetOnTimer(TNotifyEvent(this, &TcxGridSite::ResizeTimerTick));
    }
  }
  inherited::ClientAreaChanged();
}

// The timer is freed first, which makes it fire once only and lets ClientAreaChanged start another
// if the invalidation changes the area again.
void TcxGridSite::ResizeTimerTick(TObject*) {
  FreeAndNil(FResizeTimer);
  GridView()->InvalidateGeometry(false, false);
}

// During a calculation the cells may be half built, and a parked site is out of sight, so neither
// is painted.
void TcxGridSite::Paint() {
  if (FViewInfo->IsCalculating() || FViewInfo->IsSiteParked()) return;
  GridView()->Painter()->Paint();
}

// Everything here happens before the inherited call. A new parent first links the look and feel to
// the grid's and updates the tab stop. A focused view that loses its parent first hands the focus
// to the old parent, while that is still reachable, unless it is being destroyed or cannot take
// the focus.
void TcxGridSite::SetParent(TWinControl* AParent) {
  if (AParent != Parent()) {
    TcxCustomGridView* view = GridView();
    if (AParent) {
      if (view->Control()) LookAndFeel()->SetMaster(view->Control()->LookAndFeel());
      if (view->Level()) view->UpdateTabStop(view->Level()->IsTop());
    } else if (view->Focused()) {
      TWinControl* oldParent = Parent();
      if (oldParent && !oldParent->ComponentState().Contains(csDestroying) && oldParent->CanFocus()) oldParent->SetFocus();
    }
  }
  inherited::SetParent(AParent);
}

// The view losing the focus is told before the focus moves, while it can still finish its work.
// Its handler may destroy this site, so the link is checked before the inherited call.
void TcxGridSite::SetFocus() {
  TcxCustomGridView* view = GridView();
  TcxCustomGrid* grid = view->Control();
  if (grid && !view->Focused() && grid->FocusedView()) {
    TObjectLink<TcxGridSite> alive(this);
    grid->FocusedView()->Controller()->BeforeFocusLeave();
    if (!alive) return;
  }
  inherited::SetFocus();
}

// HasFocus also counts a focused child control, so an editor inside the site makes the view the
// focused one too. SetFocused may destroy the site, hence the link before the focus is reported to
// the grid.
void TcxGridSite::FocusChanged() {
  inherited::FocusChanged();
  TObjectLink<TcxGridSite> alive(this);
  TcxCustomGridView* view = GridView();
  if (HasFocus()) view->SetFocused(true);
  if (alive && view->Control()) view->Control()->ReportFocus(view->GridHasFocus());
}

// Key messages go to the grid's receivers first. A receiver that sets a non-zero Result consumes
// the key: neither the controller nor the base sees it. Other messages reach the controller, if
// there is one, and then the base.
void TcxGridSite::WndProc(TMessage& m) {
  if (m.Msg == CN_KEYDOWN || m.Msg == CN_SYSKEYDOWN) {
    if (TcxCustomGrid* grid = Container()) {
      grid->NotifyReceivers(gnkKeyDown, &m);
      if (m.Result != 0) return;
    }
  }
  if (GridView()->Controller()) Controller()->WndProc(m);
  inherited::WndProc(m);
}

// Key is passed by reference and tested after the controller has run, so a controller that changes
// it also suppresses the context menu. The marker's address lets receivers tell a keyboard request
// from the nil sent by MouseUp.
void TcxGridSite::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  TObjectLink<TcxGridSite> alive(this);
  Controller()->KeyDown(Key, Shift);
  if (alive && Key == kContextMenuKey && Container() && !IsDesigning())
    Container()->NotifyReceivers(gnkContextMenu, &gKeyboardContextMenuMarker);
}

void TcxGridSite::KeyPress(char32_t& Key) {
  inherited::KeyPress(Key);
  Controller()->KeyPress(Key);
}

void TcxGridSite::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  Controller()->KeyUp(Key, Shift);
}

// Order: take the focus, let the controller act, then run the base. Each step can destroy the
// site, so the link is checked before the next one touches it. The second press of a double click
// does not ask for the focus.
void TcxGridSite::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // A link from the heap: the optimiser takes a stack link that outlives this call for a dangling pointer.
  TcxObjectLink* alive = AddObjectLink(this);
  ScopeExit removeLink([alive] { RemoveObjectLink(alive); });
  // The click's focus comes first: a cell's editor opens only in a grid that has the keyboard.
  if (HandleAllocated() && !HasFocus() && CanFocusOnClick() && !Shift.Contains(ssDouble)) {
    SetFocus();
    if (!alive->Target()) return;
    // Refused (the field the focus was to leave kept it, and said why): the press is over, as in the base's
    // mouse-down, which would ask for the focus again and have the refusal said twice.
    if (!HasFocus() && !AllowUnfocusedMouseDown()) {
      // The capture is given up because no controller or base code will handle this press.
      SetMouseCapture(false);
      return;
    }
  }
  // The handle is tested again because taking the focus may have destroyed the window while the
  // site object lived on.
  if (HandleAllocated()) Controller()->MouseDown(Button, Shift, X, Y);
  if (alive->Target()) inherited::MouseDown(Button, Shift, X, Y);
}

// While a drag-and-drop is under way the moves belong to it; the controller would otherwise track
// cells and hints under the dragged item.
void TcxGridSite::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (DragAndDropState() == ddIdle) Controller()->MouseMove(Shift, X, Y);
}

// The order depends on the state. During a drag-and-drop the base goes first to end the operation,
// and the controller then sees the result; otherwise the controller goes first, as in MouseDown.
// The context menu comes last, for the right button only, and only if the site survived.
void TcxGridSite::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TObjectLink<TcxGridSite> alive(this);
  if (DragAndDropState() != ddIdle) {
    inherited::MouseUp(Button, Shift, X, Y);
    if (alive) Controller()->MouseUp(Button, Shift, X, Y);
  } else {
    Controller()->MouseUp(Button, Shift, X, Y);
    if (alive) inherited::MouseUp(Button, Shift, X, Y);
  }
  if (alive && Button == mbRight && Container() && !IsDesigning()) Container()->NotifyReceivers(gnkContextMenu, nullptr);
}

void TcxGridSite::MouseLeave(TControl* AControl) {
  inherited::MouseLeave(AControl);
  if (Controller()) Controller()->MouseLeave();
}

void TcxGridSite::DoEnter() {
  inherited::DoEnter();
  Controller()->DoEnter();
}

void TcxGridSite::DoExit() {
  inherited::DoExit();
  Controller()->DoExit();
}

// The controller is called on both sides of the base: first to prepare, then with the drag object
// by reference, so it can supply its own.
void TcxGridSite::DoStartDrag(TDragObject*& ADragObject) {
  Controller()->BeforeStartDrag();
  inherited::DoStartDrag(ADragObject);
  Controller()->StartDrag(ADragObject);
}

void TcxGridSite::DoEndDrag(TObject* ATarget, int32_t X, int32_t Y) {
  inherited::DoEndDrag(ATarget, X, Y);
  Controller()->EndDrag(ATarget, X, Y);
}

void TcxGridSite::DragOver(TObject* ASource, int32_t X, int32_t Y, TDragState AState, bool& AAccept) {
  inherited::DragOver(ASource, X, Y, AState, AAccept);
  Controller()->DragOver(ASource, X, Y, AState, AAccept);
}

void TcxGridSite::DragDrop(TObject* ASource, int32_t X, int32_t Y) {
  inherited::DragDrop(ASource, X, Y);
  Controller()->DragDrop(ASource, X, Y);
}

void TcxGridSite::CancelMouseOperations() {
  inherited::CancelMouseOperations();
  if (Controller()) Controller()->CancelMouseOperations();
}

// A focused child control, such as an open editor, keeps the focus when the site around it is
// clicked.
bool TcxGridSite::CanFocusOnClick() {
  return inherited::CanFocusOnClick() && !(HandleAllocated() && Controller()->HasFocusedChildControl());
}

// If the grid already has the focus, using a scroll bar does not move it.
bool TcxGridSite::CanFocusOnScrollBarClick(TControl* AScrollBar) {
  return inherited::CanFocusOnScrollBarClick(AScrollBar) && !(Container() && Container()->HasFocus());
}

// While the grid is updating the layout may be out of date, so no element is looked up. The shared
// hit test is passed on and used at once, before another query can refill it.
bool TcxGridSite::AllowDesignHitTest(int32_t X, int32_t Y, TShiftState AShift) {
  if (inherited::AllowDesignHitTest(X, Y, AShift)) return true;
  if (Container() && Container()->IsUpdating()) return false;
  return Controller()->IsDesignHitTest(FViewInfo->GetHitTest(POINT{X, Y}));
}

// The grid's state counts when the view belongs to one; the view's own state serves only without a
// grid.
bool TcxGridSite::IsDesigning() const {
  if (TcxCustomGrid* grid = GridView()->Control()) return grid->IsDesigning();
  return GridView()->IsDesigning();
}

bool TcxGridSite::HasFocus() {
  return inherited::HasFocus() || (Controller() && Controller()->HasFocusedChildControl());
}

void TcxGridSite::GetHScrollBarBounds(RECT& R) {
  inherited::GetHScrollBarBounds(R);
  FViewInfo->AdjustHScrollBarBounds(R);
}

// A controller answer of 0 means no cursor of its own and falls back to the base.
TCursor TcxGridSite::GetCursorAt(int32_t X, int32_t Y) {
  const TCursor cursor = Controller()->GetCursor(X, Y);
  return cursor != 0 ? cursor : inherited::GetCursorAt(X, Y);
}

uint8_t TcxGridSite::GetMouseWheelScrollingKind() { return Controller()->GetMouseWheelScrollingKind(); }

bool TcxGridSite::AllowsHidingBothScrollBars(TScrollBarKind AKind) {
  return Controller()->AllowsHidingBothScrollBars(AKind);
}

void TcxGridSite::ComputeScrollBarsData() { Controller()->InitScrollBarsParameters(); }

void TcxGridSite::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) { Controller()->Scroll(AKind, ACode, APos); }

// Does nothing during a calculation, for a hidden view, or while the grid is updating, when the
// sizes behind the bars are not settled.
void TcxGridSite::RefreshScrollBars() {
  if (FViewInfo->IsCalculating()) return;
  TcxCustomGrid* grid = Container();
  if (GridView()->IsVisible() && grid && !grid->IsUpdating()) inherited::RefreshScrollBars();
}

bool TcxGridSite::IsFocusable() { return Controller() && Controller()->CanFocusSite(); }

// Only the focused view's data controller gets the action, so of several views one handles it.
// UpdateAction follows the same rule.
bool TcxGridSite::ExecuteAction(TBasicAction* AAction) {
  TcxCustomGridView* view = GridView();
  return view && view->Focused() && view->DataController() && view->DataController()->ExecuteAction(AAction);
}

bool TcxGridSite::UpdateAction(TBasicAction* AAction) {
  TcxCustomGridView* view = GridView();
  return view && view->Focused() && view->DataController() && view->DataController()->UpdateAction(AAction);
}

bool TcxGridSite::HasDragImages() { return Controller() && Controller()->HasDragImages(); }

// Converts the controller's SIZE to the POINT the base expects; without a controller the size is
// 0x0.
void TcxGridSite::GetDragImagesSize(POINT& ASize) {
  SIZE size{0, 0};
  if (Controller()) Controller()->GetDragImagesSize(size);
  ASize = POINT{size.cx, size.cy};
}

void TcxGridSite::DrawDragImage(TcxCanvas* ACanvas, const RECT& R) {
  if (Controller()) Controller()->DrawDragImage(ACanvas, R);
}

bool TcxGridSite::StartsDragAndDropAt(POINT P) { return Controller()->PrepareDragAndDrop(P); }

void TcxGridSite::DragAndDropMove(POINT P, bool& AAccepted) {
  inherited::DragAndDropMove(P, AAccepted);
  Controller()->DragAndDropMove(P, AAccepted);
}

void TcxGridSite::DragAndDropEnd(bool AAccepted) {
  inherited::DragAndDropEnd(AAccepted);
  Controller()->DragAndDropEnd(AAccepted);
}

// The controller can only refuse further: it is not asked when the base has already said no.
bool TcxGridSite::CanBeginDrag(int32_t X, int32_t Y) {
  return inherited::CanBeginDrag(X, Y) && Controller()->CanBeginDrag(X, Y);
}

// ---- TcxCustomGridPainter ------------------------------------------------------------------------------------------

TcxCustomGridPainter::~TcxCustomGridPainter() {
  FreeObject(FBackgroundRegion);
  FreeObject(FSavedClipRegion);
}

TcxCanvas* TcxCustomGridPainter::Canvas() const { return ViewInfo()->Canvas(); }

// AfterPaint runs from ScopeExit, so the clip region is restored and the controller notified even
// if PaintContent throws.
void TcxCustomGridPainter::Paint() {
  BeforePaint();
  ScopeExit after([this] { AfterPaint(); });
  PaintContent();
}

// The background region starts as the whole client area. Painted elements are cut out through
// ExcludeFromBackground, and what remains is filled in AfterPaint, which avoids painting pixels
// twice. Regions left from an earlier pass are freed first.
void TcxCustomGridPainter::BeforePaint() {
  Controller()->BeforePaint();
  FreeAndNil(FSavedClipRegion);
  FSavedClipRegion = Canvas()->GetClipRegion();
  FreeAndNil(FBackgroundRegion);
  FBackgroundRegion = New<TcxRegion>(ViewInfo()->ClientBounds());
}

// The background is filled last, once the excluded areas are known. SetClipRegion takes over the
// saved region, so the field is only set to nil here and not freed.
void TcxCustomGridPainter::AfterPaint() {
  DrawBackground();
  FreeAndNil(FBackgroundRegion);
  if (FSavedClipRegion) {
    Canvas()->SetClipRegion(FSavedClipRegion, rcmCopy);
    FSavedClipRegion = nullptr;
  }
  Controller()->AfterPaint();
}

void TcxCustomGridPainter::DrawBackground() {
  if (!FBackgroundRegion) return;
  TcxCanvas* canvas = Canvas();
  if (TBitmap* bitmap = ViewInfo()->GetBackgroundBitmap()) {
    TcxRegion* clip = canvas->GetClipRegion();
    TcxRegion* area = New<TcxRegion>();
    // The copy is needed because the canvas takes over the region it is given, while AfterPaint
    // still frees FBackgroundRegion. Passing False leaves the source region with the painter.
    area->CombineWith(FBackgroundRegion, rcmCopy, false);
    canvas->SetClipRegion(area, rcmIntersect);
    canvas->FillRect(ViewInfo()->ClientBounds(), bitmap);
    canvas->SetClipRegion(clip, rcmCopy);
  } else {
    canvas->SetBrushColor(ViewInfo()->GetBackgroundColor());
    FillRgn(canvas->Handle(), FBackgroundRegion->Handle(), canvas->Brush()->Handle());
  }
}

void TcxCustomGridPainter::DrawFocusFrame(const RECT& R, bool AHideWhenUnfocused) {
  TcxCanvas* canvas = Canvas();
  if (GridView()->GridHasFocus()) {
    canvas->DrawFocusRect(R);
    return;
  }
  if (AHideWhenUnfocused || IsRectEmpty(&R)) return;
  // The four strips share no pixel, since inverting one twice would undo it. For a frame from (0,
  // 0) to (10, 5) the top is row 0, the bottom row 4, and the sides cover rows 1 to 3 only.
  canvas->InvertRect(RECT{R.left, R.top, R.right, R.top + 1});
  canvas->InvertRect(RECT{R.left, R.bottom - 1, R.right, R.bottom});
  canvas->InvertRect(RECT{R.left, R.top + 1, R.left + 1, R.bottom - 1});
  canvas->InvertRect(RECT{R.right - 1, R.top + 1, R.right, R.bottom - 1});
}

// Takes effect only between BeforePaint and AfterPaint; at other times there is no region and the
// call does nothing.
void TcxCustomGridPainter::ExcludeFromBackground(const RECT& R) {
  if (FBackgroundRegion) FBackgroundRegion->CombineWith(New<TcxRegion>(R), rcmSubtract);
}

void TcxCustomGridPainter::InvalidateSite() { Site()->Invalidate(); }

void TcxCustomGridPainter::InvalidateRect(const RECT& R) { Site()->InvalidateRect(R, false); }

void TcxCustomGridPainter::InvalidateRegion(TcxRegion* ARegion) { Site()->InvalidateRegion(ARegion, false); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridViewInfoCacheItem)
RTL_DEFINE_CLASS(TcxCustomGridViewInfoCache)
RTL_DEFINE_CLASS(TcxGridSite)
RTL_DEFINE_CLASS(TcxCustomGridPainter)
