// The grid control: construction and destruction, the change queue with its merge, active level and focused
// view, focus reports, input forwarding, drag-open of level tabs, painting, layout and renaming.

#include "ui/grid/cxGrid.h"

#include <algorithm>

#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCustomView.h"
#include "ui/grid/cxGridCustomViewController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridDetailsSite.h"

namespace {

// Runs the grid control around a queue of change objects: AddChange runs a change at once or,
// between BeginUpdate and EndUpdate, keeps a postponable one until the outermost EndUpdate merges
// and runs the queue. The control forwards input to its controller, painting to its painter, and
// layout and hit tests to its view info. The active level and the focused view follow each other,
// and equality checks stop the two setters from calling back and forth. Many methods test
// IsDestroying, because levels and views are taken down while the grid still exists.
constexpr uint16_t kGridContextMenuKey = 93;
// The non-nil parameter of a context-menu notification that the keyboard asked for.
int gGridKeyboardMenuMarker = 0;

// The recursion enters every child window, site or not, so a site nested inside another control is
// reached too.
void InvalidateGridSites(TWinControl* AParent) {
  for (int32_t i = 0; i < AParent->ControlCount(); ++i)
    if (auto* child = dynamic_cast<TWinControl*>(AParent->Controls(i))) {
      if (child->Is<TcxGridSite>()) child->Invalidate();
      InvalidateGridSites(child);
    }
}

void InvalidateLevelViews(TcxGridLevel* ALevel) {
  if (!ALevel) return;
  if (TcxCustomGridView* view = ALevel->GridView()) {
    // For a pattern view the clones are repainted and the pattern itself is skipped: a pattern
    // with three clones causes three invalidations.
    if (view->IsPattern()) {
      for (int32_t i = 0; i < view->CloneCount(); ++i) view->Clones(i)->Invalidate();
    } else
      view->Invalidate();
  }
  for (int32_t i = 0; i < ALevel->VisibleCount(); ++i) InvalidateLevelViews(ALevel->VisibleItems(i));
}

// Lists each level before its own children and leaves out the level it starts from, so a call with
// the root level does not include the root.
void CollectLevels(TcxGridLevel* ALevel, std::vector<TComponent*>& AList) {
  for (int32_t i = 0; i < ALevel->Count(); ++i) {
    AList.push_back(ALevel->Items(i));
    CollectLevels(ALevel->Items(i), AList);
  }
}

}  // namespace

// ---- handlers -------------------------------------------------------------------------------------------------------

TcxCustomGridView* TcxCustomGridHandler::ActiveView() const { return FControl->ActiveView(); }

// Null while no level is active or the active level has no view, so callers have to test the
// result.
TcxCustomGridController* TcxCustomGridHandler::ActiveController() const {
  TcxCustomGridView* view = ActiveView();
  return view ? view->Controller() : nullptr;
}

bool TcxGridDragOpenInfoTab::IsSameInfo(TcxCustomGridDragOpenInfo* AInfo) {
  // The inherited comparison must come first: the cast is reached only after it has returned true.
  return inherited::IsSameInfo(AInfo) && static_cast<TcxGridDragOpenInfoTab*>(AInfo)->FLevel == FLevel;
}

void TcxGridDragOpenInfoTab::Run() { FLevel->SetActive(true); }

// The timer has no owner and its handler is bound to this controller, so it must not outlive it.
TcxGridController::~TcxGridController() { StopDragOpen(); }

void TcxGridController::CancelMouseOperations() {
  if (TcxCustomGridController* controller = ActiveController()) controller->CancelMouseOperations();
}

void TcxGridController::ControlFocusChanged() {
  if (TcxCustomGridView* view = ActiveView()) view->AddChange(New<TcxGridControlFocusChange>(view));
}

// Returns a new object that the caller owns, or null when the point is not on a tab with a level.
// StartDragOpen takes both results as they are.
TcxCustomGridDragOpenInfo* TcxGridController::GetDragOpenInfo(TcxCustomGridHitTest* AHitTest) {
  if (AHitTest && AHitTest->GetHitTestCode() == htTab)
    if (auto* tab = dynamic_cast<TcxGridDetailsSiteTabHitTest*>(AHitTest))
      if (tab->Level()) return New<TcxGridDragOpenInfoTab>(tab->Level());
  return nullptr;
}

void TcxGridController::DragOver(TObject* ASource, int32_t X, int32_t Y, TDragState AState, bool& AAccept) {
  (void)ASource, (void)AAccept;
  if (!Control()->DragOpening()) return;
  TcxCustomGridHitTest* hitTest = Control()->ViewInfo()->GetHitTest(X, Y);
  // Leaving the grid passes null, which cancels a pending opening just as moving off the tabs
  // does.
  StartDragOpen(AState != dsDragLeave ? GetDragOpenInfo(hitTest) : nullptr);
}

// Takes ownership of AInfo: it is either kept as the pending target or freed here.
void TcxGridController::StartDragOpen(TcxCustomGridDragOpenInfo* AInfo) {
  TcxCustomGridDragOpenInfo* info = AInfo;
  if (!info) {
    StopDragOpen();
    return;
  }
  // Drag-over arrives repeatedly while the pointer rests on one tab. The countdown must go on
  // then, so only the new duplicate is freed; restarting here would keep the tab from opening
  // while the pointer moves.
  if (FDragOpenInfo && FDragOpenInfo->IsSameInfo(info)) {
    info->Free();
    return;
  }
  FreeAndNil(FDragOpenInfo);
  FDragOpenInfo = info;
  if (FDragOpenTimer) {
    // Switching the timer off and on restarts the full wait for the new tab. With a wait of 800,
    // moving to another tab after 500 gives that tab 800 again, not the remaining 300.
    FDragOpenTimer->SetEnabled(false);
    FDragOpenTimer->SetEnabled(true);
  } else {
    FDragOpenTimer = New<TcxTimer>(nullptr);
    // A wait time of zero or less becomes 1, so the opening still goes through a timer tick. The
    // setting is read only when a timer is made, not on a restart.
    FDragOpenTimer->SetInterval(std::max(Control()->DragOpeningWaitTime(), 1));
    FDragOpenTimer->SetOnTimer(TNotifyEvent(this, &TcxGridController::DragOpenTimerTick));
  }
}

void TcxGridController::DragOpenTimerTick(TObject*) {
  // Stopped before Run, which activates a level and may take long, so that no second tick arrives
  // in the meantime.
  FDragOpenTimer->SetEnabled(false);
  // Clears the timer and the target even if Run raises.
  ScopeExit stop([this] { StopDragOpen(); });
  if (FDragOpenInfo) FDragOpenInfo->Run();
}

void TcxGridController::StopDragOpen() {
  FreeAndNil(FDragOpenTimer);
  FreeAndNil(FDragOpenInfo);
}

void TcxGridController::EndDrag(TObject*, int32_t, int32_t) { StopDragOpen(); }

void TcxGridController::KeyDown(uint16_t& AKey, TShiftState) {
  if (AKey == kGridContextMenuKey && !Control()->IsDesigning())
    Control()->NotifyReceivers(gnkContextMenu, &gGridKeyboardMenuMarker);
}

void TcxGridController::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TcxCustomGridHitTest* hitTest = Control()->ViewInfo()->GetHitTest(X, Y);
  // A hit outside every element carries a null view info, as GetHitTest sets it, and the click is
  // then ignored.
  if (hitTest && hitTest->ViewInfo()) hitTest->ViewInfo()->MouseDown(hitTest, AButton, AShift);
}

void TcxGridController::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TcxCustomGridHitTest* hitTest = Control()->ViewInfo()->GetHitTest(X, Y);
  if (hitTest && hitTest->ViewInfo()) hitTest->ViewInfo()->MouseMove(hitTest, AShift);
}

void TcxGridController::MouseUp(TMouseButton AButton, TShiftState, int32_t, int32_t) {
  // The null parameter tells receivers that the mouse asked for the menu; KeyDown passes the
  // address of the marker instead.
  if (AButton == mbRight && !Control()->IsDesigning()) Control()->NotifyReceivers(gnkContextMenu, nullptr);
}

void TcxGridPainter::PaintDetailsSite() {
  TcxCustomGridDetailsSiteViewInfo* site = Control()->ViewInfo()->DetailsSiteViewInfo();
  if (site && site->IsVisible()) site->Paint(Control()->ControlCanvas());
}

void TcxGridPainter::PaintBackground() {
  TcxCanvas* canvas = Control()->ControlCanvas();
  canvas->SetBrushColor(Control()->Color());
  canvas->FillRect(Control()->ContentRect());
}

void TcxGridPainter::Invalidate(bool AInvalidateSites) {
  Control()->Invalidate();
  // The level walk reaches views through the active level, while the optional pass below goes
  // through the child windows and so can also reach sites outside that level.
  InvalidateLevelViews(Control()->ActiveLevel());
  if (AInvalidateSites) InvalidateGridSites(Control());
}

void TcxGridPainter::InvalidateRect(const RECT& R) { Control()->InvalidateRect(R, false); }

void TcxGridPainter::Paint() {
  PaintDetailsSite();
  PaintBackground();
}

TcxGridViewInfo::~TcxGridViewInfo() { DestroyViewInfos(); }

void TcxGridViewInfo::CreateViewInfos() {
  // The class comes from a virtual getter, so a descendant can supply its own details site without
  // replacing this method.
  FDetailsSiteViewInfo = CreateAs<TcxCustomGridDetailsSiteViewInfo>(GetDetailsSiteViewInfoClass(), Control()->RootLevel());
}

void TcxGridViewInfo::DestroyViewInfos() { FreeAndNil(FDetailsSiteViewInfo); }

TClass TcxGridViewInfo::GetDetailsSiteViewInfoClass() { return TcxGridTopDetailsSiteViewInfo::StaticClass(); }

// Rebuilds the details site from scratch, so a pointer to the previous one is dead after this
// call. A hidden site is created but not measured.
void TcxGridViewInfo::Calculate() {
  DestroyViewInfos();
  CreateViewInfos();
  if (FDetailsSiteViewInfo->IsVisible()) {
    const RECT content = Control()->ContentRect();
    FDetailsSiteViewInfo->Calculate(content.left, content.top);
  }
}

// Gives a usable hit test even before the first Calculate, when there is no details site yet: the
// none hit test, with its view info cleared, stands in.
TcxCustomGridHitTest* TcxGridViewInfo::GetHitTest(int32_t X, int32_t Y) {
  TcxCustomGridHitTest* hitTest = FDetailsSiteViewInfo ? FDetailsSiteViewInfo->GetHitTest(POINT{X, Y}) : nullptr;
  if (hitTest) return hitTest;
  hitTest = GetGridHitTest<TcxGridNoneHitTest>(POINT{X, Y});
  hitTest->SetViewInfo(nullptr);
  return hitTest;
}

// ---- TcxCustomGrid: life ----------------------------------------------------------------------------------------------

TcxCustomGrid::~TcxCustomGrid() = default;

void TcxCustomGrid::AfterConstruction() {
  inherited::AfterConstruction();
  SetBorderStyle(cxcbsDefault);
  SetControlStyle(ControlStyle() + csDisplayDragImage);
  // The root's options are set before it joins the grid: these are its defaults and change nothing.
  FRootLevel = CreateAs<TcxGridLevel>(GetLevelClass(), nullptr);
  FRootLevel->Options()->SetDetailFrameWidth(0);
  FRootLevel->Options()->SetDetailTabsPosition(dtpNone);
  FRootLevel->SetControl(this);
  FNavigatorNotifier = New<TcxNavigatorControlNotifier>();
  CreateHandlers();
  // Set after the handlers exist, because InvalidateSize and InvalidateLayout do nothing while
  // FViewInfo is null.
  SetBounds(Left(), Top(), 250, 200);
}

void TcxCustomGrid::BeforeDestruction() {
  // Marks the grid as being destroyed before anything is freed. From here on RunChange frees
  // changes without running them, focus reports stop and SetActiveLevel no longer looks for a
  // replacement level.
  Destroying();
  // The sites go off the grid first, so that the window's own destruction never meets them.
  for (int32_t i = 0; i < FRootLevel->VisibleCount(); ++i)
    if (TcxCustomGridView* view = FRootLevel->VisibleItems(i)->GridView())
      if (view->ViewInfo()) view->ViewInfo()->UpdateSiteVisibility(false);
  for (TcxCustomGridView* view : FViews)
    if (view->Site() && view->Site()->Parent() == this) view->Site()->SetParent(nullptr);
  DestroyHandlers();
  FreeAndNil(FRootLevel);
  FActiveLevel = nullptr;
  while (!FViews.empty()) FViews.back()->Free();
  FFocusedView = nullptr;
  FreeAndNil(FNavigatorNotifier);
  // Comes after the levels and views are gone, so changes they may have queued on the way out are
  // freed too.
  FreeQueuedChanges();
  inherited::BeforeDestruction();
}

void TcxCustomGrid::CreateHandlers() {
  FController = CreateAs<TcxGridController>(GetControllerClass(), this);
  FPainter = CreateAs<TcxGridPainter>(GetPainterClass(), this);
  FViewInfo = CreateAs<TcxGridViewInfo>(GetViewInfoClass(), this);
}

// Frees in the reverse order of creation and clears each pointer, which the null tests in
// InvalidateSize, GetCursorAt and CancelMouseOperations depend on.
void TcxCustomGrid::DestroyHandlers() {
  FreeAndNil(FViewInfo);
  FreeAndNil(FPainter);
  FreeAndNil(FController);
}

TClass TcxCustomGrid::GetControllerClass() { return TcxGridController::StaticClass(); }
TClass TcxCustomGrid::GetLevelClass() { return TcxGridLevel::StaticClass(); }
TClass TcxCustomGrid::GetPainterClass() { return TcxGridPainter::StaticClass(); }
TClass TcxCustomGrid::GetViewInfoClass() { return TcxGridViewInfo::StaticClass(); }

void TcxCustomGrid::Loaded() {
  inherited::Loaded();
  BeginUpdate();
  ScopeExit endUpdate([this] { EndUpdate(); });
  // Layout and size requests made during loading were dropped, so a single request here makes up
  // for them. It follows the inherited call, which ends the loading state that InvalidateLayout
  // tests.
  InvalidateLayout();
}

void TcxCustomGrid::GetChildren(TGetChildProc Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  // Only components owned by Root are handed over. Of the levels, just the direct children of the
  // root level are passed here, not deeper ones.
  for (TcxCustomGridView* view : FViews)
    if (view->Owner() == Root) Proc(view);
  for (int32_t i = 0; i < FRootLevel->Count(); ++i)
    if (FRootLevel->Items(i)->Owner() == Root) Proc(FRootLevel->Items(i));
}

void TcxCustomGrid::SetName(const String& NewName) {
  // Copied before the inherited call replaces the name, since the old name is needed as the prefix
  // to look for.
  const String oldName = Name();
  inherited::SetName(NewName);
  // The first naming of a grid has no old prefix, so there is nothing to rename.
  if (oldName.empty() || oldName == NewName) return;
  std::vector<TComponent*> components(FViews.begin(), FViews.end());
  CollectLevels(FRootLevel, components);
  RenamePrefixedComponents(components, Owner(), oldName, NewName);
}

// Replaces the old prefix in the names of components that share the grid's owner. Renaming Grid1
// to Main turns Grid1Level1 into MainLevel1. The prefix is compared without regard to case, and a
// name that has nothing after the prefix is left alone.
void RenamePrefixedComponents(const std::vector<TComponent*>& AComponents, TComponent* AOwner, const String& AOldName,
                              const String& ANewName) {
  for (TComponent* component : AComponents) {
    const String& name = component->Name();
    if (component->Owner() != AOwner || name.size() <= AOldName.size() ||
        !SameText(name.substr(0, AOldName.size()), AOldName))
      continue;
    // Caught for each component separately, so one clash does not stop the rest from being
    // renamed.
    try {
      component->SetName(ANewName + name.substr(AOldName.size()));
    } catch (const EComponentError&) {
      // A name that another component has already keeps this component's old name.
    }
  }
}

// ---- the change queue -------------------------------------------------------------------------------------------------

void TcxCustomGrid::BeginUpdate() { ++FUpdateCount; }

// Only the outermost call runs the queue: with a count of 2, the first call just lowers it to 1. A
// call without a matching BeginUpdate is ignored.
void TcxCustomGrid::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) ProcessChanges();
}

// Drops the queue only when it ends the outermost update. Inside another update it merely lowers
// the count, and the queued changes still run at the outer EndUpdate.
void TcxCustomGrid::CancelUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) FreeQueuedChanges();
}

void TcxCustomGrid::FreeQueuedChanges() {
  std::vector<TcxCustomGridChange*> changes;
  // Emptying the member first means that nothing reached from a change's destructor can find a
  // half-freed list.
  changes.swap(FChanges);
  for (TcxCustomGridChange* change : changes) change->Free();
}

// Takes ownership of the change. One that cannot be postponed runs at once, even inside an update,
// and so ahead of changes queued earlier.
void TcxCustomGrid::AddChange(TcxCustomGridChange* AChange) {
  if (AChange->CanBePostponed() && IsUpdating())
    FChanges.push_back(AChange);
  else
    RunChange(AChange);
}

void TcxCustomGrid::RunChange(TcxCustomGridChange* AChange) {
  // The change is freed whether it runs, is skipped during destruction or raises.
  ScopeExit freeChange([AChange] { AChange->Free(); });
  if (IsDestroying()) return;
  // Layout and size changes are made with a null view, so the grid they act on is given to them
  // here, before Run.
  AChange->SetControl(this);
  AChange->Run();
}

void TcxCustomGrid::ProcessChanges() {
  std::vector<TcxCustomGridChange*> queue;
  // The queue is taken over before anything runs, so changes queued by a running change collect in
  // an empty FChanges and not in the list being walked.
  queue.swap(FChanges);
  // Whatever is still in the working list when this ends (a change raised) is freed unrun.
  std::vector<TcxCustomGridChange*> work;
  ScopeExit freeRest([&work] {
    for (TcxCustomGridChange* change : work)
      if (change) change->Free();
  });
  work.reserve(queue.size());
  for (size_t q = 0; q < queue.size(); ++q) {
    TcxCustomGridChange* change = queue[q];
    queue[q] = nullptr;
    // The first of several equal changes keeps its place and the later ones are freed: two equal
    // size changes around a layout change leave size, then layout.
    const bool duplicate = change->IsMergeable() &&
                           std::any_of(work.begin(), work.end(), [change](TcxCustomGridChange* w) { return w->SameAs(change); });
    if (duplicate)
      change->Free();
    else
      work.push_back(change);
  }
  // Later changes that cover an earlier one make it unnecessary...
  for (size_t i = 0; i < work.size();) {
    bool covered = false;
    for (size_t j = i + 1; j < work.size() && !covered; ++j) covered = work[i]->IsCoveredBy(work[j]);
    if (covered) {
      work[i]->Free();
      // The index stays put after an erase, because the next change has moved into this position.
      work.erase(work.begin() + static_cast<ptrdiff_t>(i));
    } else
      ++i;
  }
  // ...and so do earlier ones that cover a later one.
  for (size_t a = work.size(); a-- > 0;) {
    // Walking down from the end keeps the lower positions valid after an erase. Two changes that
    // cover each other cannot both vanish: the pass above has already removed the earlier one, so
    // the later has no partner left here.
    for (size_t b = a; b-- > 0;)
      if (work[a]->IsCoveredBy(work[b])) {
        work[a]->Free();
        work.erase(work.begin() + static_cast<ptrdiff_t>(a));
        break;
      }
  }
  for (TcxCustomGridChange*& change : work) {
    TcxCustomGridChange* running = change;
    // Cleared before the run because RunChange frees the change itself; if it raised with the slot
    // still set, freeRest would free it a second time.
    change = nullptr;
    RunChange(running);
  }
}

void TcxCustomGrid::InvalidateLayout() {
  // Requests during loading are dropped, not queued; Loaded asks for one layout at the end.
  if (ComponentState().Contains(csLoading) || !FViewInfo) return;
  AddChange(New<TcxGridLayoutChange>(nullptr));
}

void TcxCustomGrid::InvalidateSize() {
  if (ComponentState().Contains(csLoading) || !FViewInfo) return;
  AddChange(New<TcxGridSizeChange>(nullptr));
}

// ---- levels and views -----------------------------------------------------------------------------------------------

TcxCustomGridView* TcxCustomGrid::ActiveView() const { return FActiveLevel ? FActiveLevel->GridView() : nullptr; }

void TcxCustomGrid::SetActiveLevel(TcxGridLevel* Value) {
  if (Value == FActiveLevel) return;
  // A null request means the first visible level, except during destruction, where the active
  // level really becomes null.
  if (!Value) Value = IsDestroying() || !FRootLevel ? nullptr : FRootLevel->FirstVisibleItem();
  // Tested again because the replacement may already be the active level, and then no event should
  // fire.
  if (Value == FActiveLevel) return;
  FActiveLevel = Value;
  InvalidateSize();
  if (!ComponentState().Contains(csLoading) && Value) DoActiveTabChanged(Value);
  // Comes last, with FActiveLevel already set, so the focused view's own request to activate its
  // level finds it active.
  SetFocusedView(Value ? Value->GridView() : nullptr);
}

void TcxCustomGrid::DoActiveTabChanged(TcxGridLevel* ALevel) {
  if (OnActiveTabChanged) OnActiveTabChanged(this, ALevel);
}

void TcxCustomGrid::DoLayoutChanged(TcxCustomGridView* AGridView) {
  if (OnLayoutChanged) OnLayoutChanged(this, AGridView);
}

// Prefers the nearest master of the previous view, then the first view on a top level. It rules
// out only views being destroyed; whether the result can take the focus is left to the caller.
TcxCustomGridView* TcxCustomGrid::FindFocusableView(TcxCustomGridView* APrevView) {
  if (APrevView)
    for (TcxCustomGridView* master = APrevView->MasterGridView(); master; master = master->MasterGridView())
      if (!master->IsDestroying()) return master;
  for (int32_t i = 0; i < FRootLevel->Count(); ++i)
    if (TcxCustomGridView* view = FRootLevel->Items(i)->GridView())
      if (!view->IsDestroying()) return view;
  return nullptr;
}

void TcxCustomGrid::SetFocusedView(TcxCustomGridView* Value) {
  // A view that cannot be focused is refused outright, and the present focus stays as it is.
  if (Value && !Value->CanFocus()) return;
  if (Value == FFocusedView) return;
  TcxCustomGridView* prev = FFocusedView;
  // A null request is not taken literally while there is an active view, and a view already being
  // destroyed is never accepted: both lead to a search for a replacement.
  if (!IsDestroying() && ((!Value && ActiveView()) || (Value && Value->IsDestroying()))) {
    Value = FindFocusableView(prev);
    // A replacement that cannot be focused (its level is hidden) would be a focused view off screen.
    if (Value && !Value->CanFocus()) Value = nullptr;
    if (Value == FFocusedView) return;
  }
  // Set before the old view is told, so code reached from its FocusedChanged already sees the new
  // focused view.
  FFocusedView = Value;
  if (prev) {
    // Noted beforehand, because the old view may give up the window focus as it steps down; the
    // grid then takes the focus back below.
    const bool gridHadFocus = HasFocus();
    // Restoring the previous view may raise in its turn, so this is no cleanup for a scope guard.
    try {
      prev->FocusedChanged(false);
    } catch (...) {
      // An exception from the old view, which may refuse to be left, cancels the switch: the old
      // view is focused again and the caller still gets the exception.
      SetFocusedView(prev);
      throw;
    }
    if (gridHadFocus && !HasFocus() && CanFocus()) SetFocus();
  }
  if (TcxCustomGridView* view = FFocusedView) {
    view->FocusedChanged(true);
    if (view->Level()) view->Level()->SetActive(true);
  } else if (HasFocus() && CanFocusWithForm())
    SetFocus();
  DoFocusedViewChanged(prev, FFocusedView);
}

void TcxCustomGrid::DoFocusedViewChanged(TcxCustomGridView* APrevView, TcxCustomGridView* AView) {
  // Receivers, navigator and event handlers hear nothing of the changes that occur while the grid
  // is taken apart.
  if (IsDestroying()) return;
  NotifyReceivers(gnkFocusedViewChanged, nullptr);
  FNavigatorNotifier->RefreshNavigatorButtons();
  if (OnFocusedViewChanged) OnFocusedViewChanged(this, APrevView, AView);
}

// A navigator bound to the grid follows whichever view has the focus; without a view that is a navigator
// source, every query answers false and every action does nothing.
namespace {
// A cast of a null view gives null, so the callers need no separate test for a missing focused
// view.
IcxNavigator* FocusedNavigator(TcxCustomGridView* AView) { return dynamic_cast<IcxNavigator*>(AView); }
}  // namespace

bool TcxCustomGrid::AllowsDelete() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->AllowsDelete();
}
bool TcxCustomGrid::AllowsEdit() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->AllowsEdit();
}
bool TcxCustomGrid::AllowsInsert() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->AllowsInsert();
}
bool TcxCustomGrid::IsDataActive() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->IsDataActive();
}
bool TcxCustomGrid::AtFirst() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->AtFirst();
}
bool TcxCustomGrid::HasBookmark() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->HasBookmark();
}
bool TcxCustomGrid::InEditState() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->InEditState();
}
bool TcxCustomGrid::AtLast() {
  IcxNavigator* navigator = FocusedNavigator(FFocusedView);
  return navigator && navigator->AtLast();
}

void TcxCustomGrid::DropBookmark() {
  if (IcxNavigator* navigator = FocusedNavigator(FFocusedView)) navigator->DropBookmark();
}

void TcxCustomGrid::RunButtonAction(int32_t AButtonIndex) {
  if (IcxNavigator* navigator = FocusedNavigator(FFocusedView)) navigator->RunButtonAction(AButtonIndex);
}

void TcxCustomGrid::CheckFocusedView() {
  if (!FFocusedView || FFocusedView->CanFocus()) return;
  TcxCustomGridView* active = ActiveView();
  // Falls back to the active view if that can take the focus. Otherwise null is passed, and
  // SetFocusedView makes its own search.
  SetFocusedView(active && active->CanFocus() ? active : nullptr);
}

void TcxCustomGrid::AddView(TcxCustomGridView* AView) {
  // A view that is already listed is ignored, so adding it twice does not link its data controller
  // again.
  if (std::find(FViews.begin(), FViews.end(), AView) != FViews.end()) return;
  FViews.push_back(AView);
  if (AView->DataController()) AView->DataController()->LinkToMasterRelation(nullptr, true);
}

// Everything that points to the view has to go here, before the view dies. The loop in
// BeforeDestruction also counts on the list shrinking with each freed view.
void TcxCustomGrid::RemoveView(TcxCustomGridView* AView) {
  FViews.erase(std::remove(FViews.begin(), FViews.end(), AView), FViews.end());
  // Queued changes for this view are freed unrun, since they would reach a dead view at EndUpdate.
  // Counting down keeps the remaining positions valid after each erase.
  for (size_t i = FChanges.size(); i-- > 0;)
    if (auto* change = dynamic_cast<TcxCustomGridViewChange*>(FChanges[i]); change && change->GridView() == AView) {
      FChanges.erase(FChanges.begin() + static_cast<ptrdiff_t>(i));
      change->Free();
    }
  // Cleared directly and not through SetFocusedView, so neither view gets a focus call and no
  // event fires.
  if (FFocusedView == AView) FFocusedView = nullptr;
}

void TcxCustomGrid::AddChildComponent(TcxControlChildComponent* AChild) {
  inherited::AddChildComponent(AChild);
  if (auto* view = dynamic_cast<TcxCustomGridView*>(AChild)) AddView(view);
}

void TcxCustomGrid::RemoveChildComponent(TcxControlChildComponent* AChild) {
  if (auto* view = dynamic_cast<TcxCustomGridView*>(AChild)) RemoveView(view);
  inherited::RemoveChildComponent(AChild);
}

// ---- notifications and focus ------------------------------------------------------------------------------------------

void TcxCustomGrid::AddNotificationReceiver(IcxGridNotificationReceiver* AReceiver) {
  // A receiver is listed once, so it gets each notification once however often it registers.
  if (std::find(FNotificationReceivers.begin(), FNotificationReceivers.end(), AReceiver) == FNotificationReceivers.end())
    FNotificationReceivers.push_back(AReceiver);
}

void TcxCustomGrid::RemoveNotificationReceiver(IcxGridNotificationReceiver* AReceiver) {
  FNotificationReceivers.erase(std::remove(FNotificationReceivers.begin(), FNotificationReceivers.end(), AReceiver),
                               FNotificationReceivers.end());
}

void TcxCustomGrid::NotifyReceivers(TcxGridNotificationKind AKind, void* AParam) {
  // Walks a copy, so a receiver may register or unregister during Notify without disturbing the
  // loop. The copy keeps the pointers from the start, so a receiver must stay alive until the loop
  // ends.
  for (IcxGridNotificationReceiver* receiver : std::vector<IcxGridNotificationReceiver*>(FNotificationReceivers))
    if (receiver->GetSupportedNotificationKinds().Contains(AKind)) receiver->Notify(AKind, AParam);
}

// Filters focus reports so that a gain is passed on once. A loss is ignored while the focus is
// still inside the grid, as when it moves from the grid to an editor window within it.
void TcxCustomGrid::ReportFocus(bool AFocused) {
  if (IsDestroying()) return;
  if (AFocused && FReportedFocus) return;
  if (!AFocused && HasFocus()) return;
  FReportedFocus = AFocused;
  FController->ControlFocusChanged();
}

// Counts the focus of any window inside the grid as the grid's own, so an open editor does not
// make the grid look unfocused.
bool TcxCustomGrid::HasFocus() {
  if (inherited::HasFocus()) return true;
  TCustomForm* form = GetParentForm(this);
  TWinControl* active = form ? form->ActiveControl() : nullptr;
  // The HandleAllocated tests come before Handle is read, because reading it would create a window
  // that does not exist yet.
  if (!active || active == this || !HandleAllocated() || !active->HandleAllocated() || !active->Focused()) return false;
  if (!IsChild(Handle(), active->Handle())) return false;
  auto* control = dynamic_cast<TcxControl*>(active);
  // One of the library's own controls is asked for its answer; any other focused child window
  // counts as it is.
  return !control || control->HasFocus();
}

void TcxCustomGrid::FocusChanged() {
  inherited::FocusChanged();
  // Tells the view again even though it has not changed, because here it is the window focus that
  // has arrived.
  if (!IsDestroying() && HasFocus() && FFocusedView) FFocusedView->FocusedChanged(true);
}

void TcxCustomGrid::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  if (FFocusedView) FFocusedView->UpdateTabStop(true);
}

// ---- input and painting -----------------------------------------------------------------------------------------------

void TcxCustomGrid::CancelMouseOperations() {
  inherited::CancelMouseOperations();
  // The controller may be missing, before AfterConstruction has made it or after BeforeDestruction
  // has freed it.
  if (FController) FController->CancelMouseOperations();
}

void TcxCustomGrid::ClientAreaChanged() {
  InvalidateSize();
  inherited::ClientAreaChanged();
}

void TcxCustomGrid::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  inherited::LookAndFeelChanged(Sender, AChangedValues);
  // A copy is walked because a view's reaction could add or remove views.
  for (TcxCustomGridView* view : std::vector<TcxCustomGridView*>(FViews)) view->LookAndFeelChanged();
  InvalidateSize();
}

TCursor TcxCustomGrid::GetCursorAt(int32_t X, int32_t Y) {
  // Zero means that the controller has no cursor for this point, and the inherited choice then
  // applies.
  const TCursor cursor = FController ? FController->GetCursor(X, Y) : 0;
  return cursor != 0 ? cursor : inherited::GetCursorAt(X, Y);
}

// At design time, only a left press on a level tab is let through in addition to what the base
// class allows, so tabs can be switched in the designer.
bool TcxCustomGrid::AllowDesignHitTest(int32_t X, int32_t Y, TShiftState AShift) {
  if (inherited::AllowDesignHitTest(X, Y, AShift)) return true;
  if (!AShift.Contains(ssLeft) || !FViewInfo) return false;
  TcxCustomGridHitTest* hitTest = FViewInfo->GetHitTest(X, Y);
  return hitTest && hitTest->GetHitTestCode() == htTab;
}

void TcxCustomGrid::Paint() {
  // The control draws the border and clips to the content first: nothing else paints the border strip, and
  // a window shown again (a page switch) would keep there what was on the screen before.
  inherited::Paint();
  FPainter->Paint();
}

void TcxCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The key is passed by reference, so the controller sees whatever the inherited handling has
  // left in it.
  inherited::KeyDown(Key, Shift);
  FController->KeyDown(Key, Shift);
}

void TcxCustomGrid::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  FController->KeyUp(Key, Shift);
}

void TcxCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The inherited call can run event handlers that free the grid. The link then turns null and the
  // controller is not touched.
  TObjectLink<TcxCustomGrid> alive(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (alive) FController->MouseDown(Button, Shift, X, Y);
}

void TcxCustomGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  FController->MouseMove(Shift, X, Y);
}

void TcxCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Guards against the same case on release, where a click handler may close the form that holds
  // the grid.
  TObjectLink<TcxCustomGrid> alive(this);
  inherited::MouseUp(Button, Shift, X, Y);
  if (alive) FController->MouseUp(Button, Shift, X, Y);
}

void TcxCustomGrid::DragOver(TObject* ASource, int32_t X, int32_t Y, TDragState AState, bool& AAccept) {
  // The inherited call settles whether the drop is accepted; the controller only times the opening
  // of tabs and leaves AAccept alone.
  inherited::DragOver(ASource, X, Y, AState, AAccept);
  FController->DragOver(ASource, X, Y, AState, AAccept);
}

void TcxCustomGrid::DoEndDrag(TObject* ATarget, int32_t X, int32_t Y) {
  inherited::DoEndDrag(ATarget, X, Y);
  FController->EndDrag(ATarget, X, Y);
}

// ---- TcxGrid --------------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGrid) {
  using C = TcxGrid;
  // A declared default is left out when the form is saved, so it has to match the value a new grid
  // starts with. A DragOpeningWaitTime of 800, for example, is not stored, and a loaded grid then
  // keeps its initial value.
  prop("BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(cxcbsDefault);
  prop("DragOpening", &C::DragOpening, &C::SetDragOpening).Default(true);
  prop("DragOpeningWaitTime", &C::DragOpeningWaitTime, &C::SetDragOpeningWaitTime).Default(800);
  prop("LookAndFeel", &C::LookAndFeel, &C::SetLookAndFeel);
  prop("RootLevelOptions", &C::RootLevelOptions, &C::SetRootLevelOptions);
  prop("RootLevelStyles", &C::RootLevelStyles, &C::SetRootLevelStyles);
  event("RootLevelStylesEvents", &C::RootLevelStylesEvents, &C::RootLevelStylesEvents);
  prop("TabStop", &C::TabStop, &C::SetTabStop).Default(true);
  event("OnActiveTabChanged", &C::OnActiveTabChanged, &C::OnActiveTabChanged);
  event("OnFocusedViewChanged", &C::OnFocusedViewChanged, &C::OnFocusedViewChanged);
  event("OnLayoutChanged", &C::OnLayoutChanged, &C::OnLayoutChanged);
  // The platform's settings the grid offers.
  prop("BevelEdges", &C::BevelEdges, &C::SetBevelEdges).Default(TBevelEdges{beLeft, beTop, beRight, beBottom});
  // These defaults follow the same rule: each must equal what the platform control starts with, or
  // a saved setting would be lost on loading.
  prop("BevelInner", &C::BevelInner, &C::SetBevelInner).Default(bvRaised);
  prop("BevelOuter", &C::BevelOuter, &C::SetBevelOuter).Default(bvLowered);
  prop("BevelKind", &C::BevelKind, &C::SetBevelKind).Default(bkNone);
  prop("BevelWidth", &C::BevelWidth, &C::SetBevelWidth).Default(1);
  prop("BorderWidth", &C::BorderWidth, &C::SetBorderWidth).Default(0);
  prop("DragKind", &C::DragKind, &C::SetDragKind).Default(dkDrag);
  event("OnEndDock", &C::OnEndDock, &C::OnEndDock);
  event("OnStartDock", &C::OnStartDock, &C::OnStartDock);
  event("OnMouseEnter", &C::OnMouseEnterControl, &C::OnMouseEnterControl);
  event("OnMouseLeave", &C::OnMouseLeaveControl, &C::OnMouseLeaveControl);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridHandler)
RTL_DEFINE_CLASS(TcxCustomGridDragOpenInfo)
RTL_DEFINE_CLASS(TcxGridDragOpenInfoTab)
RTL_DEFINE_CLASS(TcxGridController)
RTL_DEFINE_CLASS(TcxGridPainter)
RTL_DEFINE_CLASS(TcxGridViewInfo)
RTL_DEFINE_CLASS(TcxCustomGrid)
RTL_DEFINE_CLASS(TcxGrid)
