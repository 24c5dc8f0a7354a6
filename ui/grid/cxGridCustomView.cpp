// The custom grid view: its handlers, options and styles, its update bracket and changes, the synchronisation
// of a pattern with its clones, and the changes of the grid's queue that belong to the spine.

#include "ui/grid/cxGridCustomView.h"

#include <algorithm>

#include "forms/Graphics.h"
#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomViewController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridLevel.h"

namespace {

// Stores a new handler of a view's event; answers whether it changed.
template <class E>
bool ChangeViewEvent(E& AField, const E& AValue) {
  if (AField == AValue) return false;
  AField = AValue;
  return true;
}

// A controller without a provider does not count as locked. Changed relies on this: only a
// provider that is really locked makes it drop a change.
bool IsViewProviderLocked(TcxCustomDataController* ADataController) {
  return ADataController && ADataController->Provider() && ADataController->IsProviderLocked();
}

}  // namespace

// The cast goes sideways to an interface the controller may or may not implement. A null
// controller and one without the interface both give null, so callers must test the answer.
TcxCustomGridView* GridViewOfDataController(TcxCustomDataController* ADataController) {
  auto* design = dynamic_cast<IcxGridDataControllerDesign*>(ADataController);
  return design ? design->GetGridView() : nullptr;
}

// ---- changes ----------------------------------------------------------------------------------------------------

bool TcxCustomGridViewChange::SameAs(TcxCustomGridChange* AChange) {
  // The inherited comparison has to come first, because the static cast is evaluated only once it
  // has answered true.
  return inherited::SameAs(AChange) && static_cast<TcxCustomGridViewChange*>(AChange)->GridView() == FGridView;
}

// A layout change may be dropped when a wider one does its work: one for the whole grid (no view)
// or one for a master of this view. If D is a detail of M, a layout change of M covers that of D.
// Another layout change of D itself does not count here, since HasAsMaster starts its search at
// the master.
bool TcxGridLayoutChange::IsCoveredBy(TcxCustomGridChange* AChange) {
  TcxCustomGridView* view = GridView();
  if (auto* layout = dynamic_cast<TcxGridLayoutChange*>(AChange)) {
    TcxCustomGridView* other = layout->GridView();
    return !other || (view && view->HasAsMaster(other));
  }
  if (auto* size = dynamic_cast<TcxGridSizeChange*>(AChange)) {
    TcxCustomGridView* other = size->GridView();
    // Unlike a layout change, a size change of the very same view covers this one too, because
    // running it leads to a new layout change anyway.
    return !other || (view && (other == view || view->HasAsMaster(other)));
  }
  return false;
}

// With a view, only that view is recalculated inside its site's present bounds and repainted.
// Without a view, the whole grid is recalculated and repainted.
void TcxGridLayoutChange::Run() {
  if (TcxCustomGridView* view = GridView()) {
    if (view->CanRecalculate()) {
      const RECT bounds = view->Site()->BoundsRect();
      // A site without area is neither calculated nor painted, yet the grid is still told of the
      // layout change below.
      if (!IsRectEmpty(&bounds)) {
        view->ViewInfo()->MainCalculate(bounds);
        view->Painter()->InvalidateSite();
      }
    }
  } else if (Control()) {
    Control()->ViewInfo()->Calculate();
    Control()->Painter()->Invalidate(true);
  }
  // This is reached even when the view could not be recalculated. A null view tells the grid that
  // the change concerned all of it.
  if (Control()) Control()->DoLayoutChanged(GridView());
}

bool TcxGridSizeChange::SameAs(TcxCustomGridChange* AChange) {
  if (!inherited::SameAs(AChange)) return false;
  auto* other = static_cast<TcxGridSizeChange*>(AChange);
  // The two flags belong to the identity of the change. They decide how much of the cache goes and
  // how far the change travels, so changes that differ in them must both be kept.
  return other->FMastersUnchanged == FMastersUnchanged && other->FThisViewOnly == FThisViewOnly;
}

// Only a change limited to its own view can be covered. The covering one must clear the cache with
// the same flag, but may itself reach further, up to the masters.
bool TcxGridSizeChange::IsCoveredBy(TcxCustomGridChange* AChange) {
  if (!FThisViewOnly) return false;
  auto* other = dynamic_cast<TcxGridSizeChange*>(AChange);
  return other && other->GridView() == GridView() && other->FMastersUnchanged == FMastersUnchanged;
}

// Nothing is calculated here. The cached values of the view are dropped, and the work is handed on
// as a layout change or as a size change of the master. For a detail D on M, D clears its cache
// and asks M for a size change; when that runs, M has no master, so it ends in a layout change of
// the whole grid.
void TcxGridSizeChange::Run() {
  TcxCustomGridView* view = GridView();
  // A change without a view is turned into a size change of the active view. If no view is active,
  // the layout of the whole grid stands in for it.
  if (!view) {
    if (!Control()) return;
    if (TcxCustomGridView* active = Control()->ActiveView())
      active->InvalidateSize(false, FMastersUnchanged);
    else
      Control()->InvalidateLayout();
    return;
  }
  // A view that is not shown keeps its cached values. Patterns pass this test although they are
  // not displayed, so their caches are cleared as well.
  if (!view->CanRecalculate()) return;
  view->ViewInfoCache()->UnassignValues(FMastersUnchanged);
  // Both flags are needed to stop here. A change limited to this view that also affects the
  // masters still climbs to them below.
  if (FThisViewOnly && FMastersUnchanged) {
    view->InvalidateLayout(true);
    return;
  }
  TcxCustomGridView* master = view->MasterGridView();
  if (!master) {
    if (view->IsPattern() || !view->Control())
      view->InvalidateLayout(true);
    else
      view->Control()->InvalidateLayout();
    return;
  }
  // A pattern has no place on the screen inside a master's row, so its change ends with its own
  // cache and does not climb.
  if (view->IsPattern()) return;
  // A master that refuses the change (it is loading, calculating or going) leaves the detail to itself.
  if (!master->InvalidateSize(false, FMastersUnchanged)) view->InvalidateLayout(true);
}

bool TcxGridViewChange::SameAs(TcxCustomGridChange* AChange) {
  return inherited::SameAs(AChange) && EqualRect(&static_cast<TcxGridViewChange*>(AChange)->FInvalidRect, &FInvalidRect);
}

// A layout change of the same view repaints its site when it runs, and a size change leads to such
// a layout, so a separate repaint is superfluous. Changes of a master are not considered here.
bool TcxGridViewChange::IsCoveredBy(TcxCustomGridChange* AChange) {
  if (auto* layout = dynamic_cast<TcxGridLayoutChange*>(AChange)) return layout->GridView() == GridView();
  if (auto* size = dynamic_cast<TcxGridSizeChange*>(AChange)) return size->GridView() == GridView();
  return false;
}

void TcxGridViewChange::Run() {
  TcxCustomGridView* view = GridView();
  if (!view || !view->Painter()) return;
  // An empty rectangle stands for the whole site. This is why the view's InvalidateRect must
  // filter out empty rectangles before it makes a change.
  if (IsRectEmpty(&FInvalidRect))
    view->Painter()->InvalidateSite();
  else
    view->Painter()->InvalidateRect(FInvalidRect);
}

void TcxGridControlFocusChange::Run() {
  TcxCustomGridView* view = GridView();
  if (view && view->CanRecalculate()) view->Controller()->ControlFocusChanged();
}

// ---- TcxGridViewHandler --------------------------------------------------------------------------------------------

TcxGridViewHandler::TcxGridViewHandler(TcxCustomGridView* AGridView)
    : TcxInterfacedPersistent(AGridView), FGridView(AGridView) {}

// These accessors ask the view at each call and keep no pointer of their own. A handler therefore
// sees null for a sibling that is not yet created or is already freed, because the view clears its
// fields as it destroys them.
TcxCustomGrid* TcxGridViewHandler::Control() const { return FGridView->Control(); }
TcxCustomLookAndFeelPainterClass TcxGridViewHandler::LookAndFeelPainter() const { return FGridView->LookAndFeelPainter(); }
TcxCustomGridController* TcxGridViewHandler::Controller() const { return FGridView->Controller(); }
TcxCustomDataController* TcxGridViewHandler::DataController() const { return FGridView->DataController(); }
TcxCustomGridPainter* TcxGridViewHandler::Painter() const { return FGridView->Painter(); }
TcxGridSite* TcxGridViewHandler::Site() const { return FGridView->Site(); }
TcxCustomGridViewData* TcxGridViewHandler::ViewData() const { return FGridView->ViewData(); }
TcxCustomGridViewInfo* TcxGridViewHandler::ViewInfo() const { return FGridView->ViewInfo(); }
void TcxGridViewHandler::BeginUpdate() { FGridView->BeginUpdate(); }
void TcxGridViewHandler::EndUpdate() { FGridView->EndUpdate(); }

// ---- options -----------------------------------------------------------------------------------------------------

void TcxCustomGridOptions::AfterConstruction() {
  inherited::AfterConstruction();
  // The list is what the view's Notification walks, so an options object hears of removed
  // components only while it is registered here.
  if (FGridView) FGridView->FOptionsList.push_back(this);
}

void TcxCustomGridOptions::BeforeDestruction() {
  // The object takes itself out before it goes, so the view cannot pass a notification to a freed
  // options object.
  if (FGridView) {
    auto& list = FGridView->FOptionsList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  inherited::BeforeDestruction();
}

// This is the end of the Assign chain for options. Derived classes copy their values and then call
// up to here, and the base Assign of the VCL raises an error for a source it cannot handle.
// Stopping for options sources avoids that; other sources still go through to it.
void TcxCustomGridOptions::Assign(TPersistent* Source) {
  if (dynamic_cast<TcxCustomGridOptions*>(Source)) return;
  inherited::Assign(Source);
}

void TcxCustomGridOptions::Changed(TcxGridViewChangeKind AChangeKind) { FGridView->Changed(AChangeKind); }

TPersistent* TcxCustomGridOptions::GetOwner() { return FGridView; }

RTL_PUBLISHED(TcxCustomGridBackgroundBitmaps) {
  prop("Background", &TcxCustomGridBackgroundBitmaps::Background, &TcxCustomGridBackgroundBitmaps::SetBackground)
      .Stored(&TcxCustomGridBackgroundBitmaps::IsBackgroundStored);
}

TcxCustomGridBackgroundBitmaps::~TcxCustomGridBackgroundBitmaps() {
  // The bitmaps belong to this object. The list may contain null slots, left where GetValue grew
  // it past indexes that were not asked for.
  for (TBitmap* bitmap : FItems) FreeObject(bitmap);
}

void TcxCustomGridBackgroundBitmaps::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridBackgroundBitmaps*>(Source)) {
    // Copying happens when either side has an image. If only this side has one, the empty source
    // clears it; if neither has, no bitmap is created for nothing.
    if (source->IsValueStored(0) || IsValueStored(0)) SetBackground(source->Background());
  }
  inherited::Assign(Source);
}

// Bitmaps are created on first request. GetValue(2) on an empty list grows it to three slots,
// leaves 0 and 1 null and creates a bitmap in slot 2. A negative index gives null.
TBitmap* TcxCustomGridBackgroundBitmaps::GetValue(int32_t Index) {
  if (Index < 0) return nullptr;
  if (static_cast<size_t>(Index) >= FItems.size()) FItems.resize(static_cast<size_t>(Index) + 1, nullptr);
  TBitmap*& bitmap = FItems[static_cast<size_t>(Index)];
  if (!bitmap) {
    bitmap = New<TBitmap>();
    // The hook is set once at creation, so that later edits made directly on the returned bitmap
    // also reach the view.
    bitmap->OnChange = TNotifyEvent(this, &TcxCustomGridBackgroundBitmaps::BitmapChanged);
  }
  return bitmap;
}

void TcxCustomGridBackgroundBitmaps::SetValue(int32_t Index, TBitmap* Value) {
  // The contents are copied into the bitmap owned here. Value remains the caller's, and the change
  // notice comes from the bitmap's own OnChange.
  if (TBitmap* bitmap = GetValue(Index)) bitmap->Assign(Value);
}

// This looks into the list without going through GetValue, so that asking whether a value is
// stored does not create a bitmap. A missing slot, a null slot and an empty image all count as not
// stored.
bool TcxCustomGridBackgroundBitmaps::IsValueStored(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FItems.size() && FItems[static_cast<size_t>(Index)] &&
         !FItems[static_cast<size_t>(Index)]->Empty();
}

TBitmap* TcxCustomGridBackgroundBitmaps::GetStyleBitmap(int32_t Index) {
  const int32_t styleIndex = GetStyleIndex(Index);
  // An index of -1 means that this bitmap has no matching style. The styles may also be gone
  // already while the view is being taken down.
  if (styleIndex == -1 || !GridView()->Styles()) return nullptr;
  return GridView()->Styles()->GetAssignedBitmap(styleIndex);
}

// A bitmap set here wins over the one of the style. The result may be null and is not the caller's
// to free.
TBitmap* TcxCustomGridBackgroundBitmaps::GetEffectiveBitmap(int32_t Index) {
  if (IsValueStored(Index)) return FItems[static_cast<size_t>(Index)];
  return GetStyleBitmap(Index);
}

void TcxCustomGridBackgroundBitmaps::BitmapChanged(TObject*) { Changed(vcLayout); }

RTL_PUBLISHED(TcxCustomGridOptionsBehavior) {
  prop("PostponedSynchronization", &TcxCustomGridOptionsBehavior::PostponedSynchronization,
       &TcxCustomGridOptionsBehavior::SetPostponedSynchronization)
      .Default(true);
}

void TcxCustomGridOptionsBehavior::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridOptionsBehavior*>(Source))
    SetPostponedSynchronization(source->PostponedSynchronization());
  inherited::Assign(Source);
}

// A clone answers with the value of its pattern, so one setting governs the whole family. Its own
// field is read only when the view is its own pattern or the pattern has no options object.
bool TcxCustomGridOptionsBehavior::PostponedSynchronization() const {
  TcxCustomGridView* pattern = GridView()->PatternGridView();
  if (pattern != GridView() && pattern->OptionsBehavior()) return pattern->OptionsBehavior()->FPostponedSynchronization;
  return FPostponedSynchronization;
}

void TcxCustomGridOptionsBehavior::SetPostponedSynchronization(bool Value) {
  // The comparison uses the field and not the getter, which on a clone would answer for the
  // pattern.
  if (FPostponedSynchronization == Value) return;
  FPostponedSynchronization = Value;
  Changed(vcProperty);
}

RTL_PUBLISHED(TcxCustomGridOptionsView) {
  prop("ScrollBars", &TcxCustomGridOptionsView::ScrollBars, &TcxCustomGridOptionsView::SetScrollBars).Default(ssBoth);
}

void TcxCustomGridOptionsView::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridOptionsView*>(Source)) SetScrollBars(source->ScrollBars());
  inherited::Assign(Source);
}

// The value has no field of its own but lives in the site. While there is no site, the published
// default is answered.
TScrollStyle TcxCustomGridOptionsView::ScrollBars() const {
  TcxGridSite* site = GridView()->Site();
  return site ? site->ScrollBars() : ssBoth;
}

void TcxCustomGridOptionsView::SetScrollBars(TScrollStyle Value) {
  TcxGridSite* site = GridView()->Site();
  // Without a site there is nowhere to keep the value, so the call does nothing.
  if (!site || site->ScrollBars() == Value) return;
  site->SetScrollBars(Value);
  Changed(vcProperty);
}

// ---- styles ------------------------------------------------------------------------------------------------------

void TcxCustomGridStyles::CollectComponentLinks(TList* AList) {
  TcxCustomGridView* view = GetGridView();
  for (int32_t i = 0; i < Count(); ++i) {
    TComponent* owner = Items(i).Item->Owner();
    // Collected are owners other than the view's own, such as a data module that holds shared
    // styles. Items without an owner are passed over, and three styles of the same owner add it
    // once.
    if (owner && (!view || owner != view->Owner()) && AList->IndexOf(owner) == -1) AList->Add(owner);
  }
}

void TcxCustomGridStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  inherited::GetDefaultParams(Index, AData, AParams);
  TcxCustomGridView* view = GetGridView();
  if (!view) return;
  // The grid's font is the basis for styles that set none. A view outside a grid falls back on the
  // font of its painter's canvas, if it has a painter.
  if (view->Control())
    AParams.Font = view->Control()->Font();
  else if (view->Painter())
    AParams.Font = view->Painter()->Canvas()->Font();
}

void TcxCustomGridStyles::ValueChanged(int32_t Index) {
  inherited::ValueChanged(Index);
  TcxCustomGridView* view = GetGridView();
  // Styles may still report changes while the view is going, when its other parts may already be
  // freed.
  if (!view || view->IsDestroying()) return;
  view->UpdateFakeComponentLinks();
  // A style can bring another font and with it other measured heights and widths, so a plain
  // layout change would keep outdated sizes in the cache.
  view->Changed(vcSize);
}

RTL_PUBLISHED(TcxCustomGridViewStyles) {
  prop("StyleSheet", &TcxCustomGridViewStyles::StyleSheet, &TcxCustomGridViewStyles::SetStyleSheet);
  prop("Background", &TcxCustomGridViewStyles::Background, &TcxCustomGridViewStyles::SetBackground);
}

void TcxCustomGridViewStyles::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxCustomGridViewStyles*>(Source)) SetBackground(source->Background());
}

TcxCustomGridView* TcxCustomGridViewStyles::GetGridView() { return dynamic_cast<TcxCustomGridView*>(Owner()); }

void TcxCustomGridViewStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  inherited::GetDefaultParams(Index, AData, AParams);
  // The inherited values are in place by now; only the two colours are replaced for the
  // background, and they follow the look and feel of the grid.
  if (Index == vsBackground) {
    AParams.Color = GetGridView()->LookAndFeelPainter()->DefaultContentColor();
    AParams.TextColor = clGrayText;
  }
}

// ---- TcxCustomGridView: life -----------------------------------------------------------------------------------------

#define CX_GRID_VIEW_PUBLISH_SITE_EVENT(Type, Name) event(#Name, &C::Name, &C::Set##Name);

RTL_PUBLISHED(TcxCustomGridView) {
  using C = TcxCustomGridView;
  prop("DragMode", &C::DragMode, &C::SetDragMode).Default(dmManual);
  prop("PopupMenu", &C::PopupMenu, &C::SetPopupMenu);
  // Default only tells the streaming which value to leave out. It must agree with what
  // SetupDefaults stores, or a view saved with the default would come back different.
  prop("Synchronization", &C::Synchronization, &C::SetSynchronization).Default(true);
  // The same event list publishes the events here, defines their accessors and copies them in
  // AssignProperties, so an event added to the list takes part in all three.
  CX_GRID_VIEW_SITE_EVENTS(CX_GRID_VIEW_PUBLISH_SITE_EVENT)
  event("DataControllerEvents", &C::DataControllerEvents, &C::DataControllerEvents);
  event("StylesEvents", &C::StylesEvents, &C::StylesEvents);
  event("OnGetStoredProperties", &C::OnGetStoredProperties, &C::SetOnGetStoredProperties);
  event("OnGetStoredPropertyValue", &C::OnGetStoredPropertyValue, &C::SetOnGetStoredPropertyValue);
  event("OnSetStoredPropertyValue", &C::OnSetStoredPropertyValue, &C::SetOnSetStoredPropertyValue);
}
#undef CX_GRID_VIEW_PUBLISH_SITE_EVENT

// The teardown is done in BeforeDestruction, while the object still has its full type and virtual
// calls reach the derived view. Nothing is left for the destructor.
TcxCustomGridView::~TcxCustomGridView() = default;

TcxCustomGridView* TcxCustomGridView::CreateForGrid(TClass AClass, TcxCustomGrid* AGrid) {
  // The owner is the owner of the grid, usually the form, so the view is streamed and freed with
  // it. The grid itself is attached separately as the control.
  auto* view = CreateAs<TcxCustomGridView>(AClass, AGrid->Owner());
  view->SetControl(AGrid);
  return view;
}

void TcxCustomGridView::SetupDefaults() {
  inherited::SetupDefaults();
  FSynchronization = true;
  // Options come before handlers. An option that reaches through the view while it is being
  // constructed therefore finds no data controller, painter or site yet.
  CreateOptions();
  CreateHandlers();
}

void TcxCustomGridView::ReleaseFromMaster() {
  // A clone is owned by the form as well as held by its master record's detail object; freed by the form,
  // it takes itself out of the detail object so that the master never frees or reaches it again.
  if (!IsDetail() || MasterRecordIndex() == -1) return;
  TcxCustomDataController* master = FDataController->GetMasterDataController();
  TcxCustomDataRelation* relation = FDataController->GetMasterRelation();
  // While the master's controller is being freed (its view no longer answers it), its detail objects free
  // the clones themselves.
  TcxCustomGridView* masterView = GridViewOfDataController(master);
  if (!relation || !masterView || masterView->DataController() != master || !master->Relations()) return;
  const int32_t record = MasterRecordIndex();
  // The record may have left the master in the meantime, so its index is checked against the
  // present count before the detail object is looked up.
  if (record < 0 || record >= master->GetRecordCount()) return;
  TcxDetailObject* object = master->Relations()->PeekDetailObject(record);
  const int32_t index = relation->Index();
  // The slot is cleared only if it still holds this view, so a different view linked there stays
  // in place.
  if (object && object->LinkObjects(index) == this) object->SetLinkObject(index, nullptr);
}

void TcxCustomGridView::BeforeDestruction() {
  // The destroying state is set first. From here on AddChange and Synchronize refuse their work,
  // so the steps below cannot set off calculations or copying in a half-dismantled view.
  Destroying();
  // This needs the data controller to find the master and the record, so it has to come before
  // DestroyHandlers.
  ReleaseFromMaster();
  SetFocused(false);
  if (FPatternGridView) FPatternGridView->RemoveClone(this);
  // The clones live on without their pattern. With a null pointer each of them counts as its own
  // pattern from now on.
  for (TcxCustomGridView* clone : FClones) clone->FPatternGridView = nullptr;
  FClones.clear();
  if (FLevel && FLevel->GridView() == this) FLevel->SetGridView(nullptr);
  DestroyHandlers();
  DestroyOptions();
  // The links are not freed with the view, as their holders still have them. A null view tells a
  // holder that the view is gone, and RemoveListenerLink then has only the link itself to free.
  for (TcxGridListenerLink* link : FListenerLinks) link->FGridView = nullptr;
  FListenerLinks.clear();
  inherited::BeforeDestruction();
}

void TcxCustomGridView::CreateOptions() {
  FBackgroundBitmaps = CreateAs<TcxCustomGridBackgroundBitmaps>(GetBackgroundBitmapsClass(), this);
  FOptionsBehavior = CreateAs<TcxCustomGridOptionsBehavior>(GetOptionsBehaviorClass(), this);
  FOptionsData = CreateAs<TcxCustomGridOptionsData>(GetOptionsDataClass(), this);
  FOptionsSelection = CreateAs<TcxCustomGridOptionsSelection>(GetOptionsSelectionClass(), this);
  FOptionsView = CreateAs<TcxCustomGridOptionsView>(GetOptionsViewClass(), this);
  FStyles = CreateAs<TcxCustomGridStyles>(GetStylesClass(), this);
}

void TcxCustomGridView::DestroyOptions() {
  // The grid must forget the styles before they are freed, or its next font notice would go to a
  // dead object.
  if (FStyles && Control()) Control()->RemoveFontListener(FStyles);
  FreeAndNil(FStyles);
  FreeAndNil(FOptionsView);
  FreeAndNil(FOptionsSelection);
  FreeAndNil(FOptionsData);
  FreeAndNil(FOptionsBehavior);
  FreeAndNil(FBackgroundBitmaps);
  FOptionsList.clear();
}

void TcxCustomGridView::CreateHandlers() {
  FController = CreateAs<TcxCustomGridController>(GetControllerClass(), this);
  FDataController = CreateAs<TcxCustomDataController>(GetDataControllerClass(), this);
  // The hook is set before the painter and the view info exist. A change added in between is
  // refused by AddChange, which tests for the view info.
  HookDataController();
  FPainter = CreateAs<TcxCustomGridPainter>(GetPainterClass(), this);
  FViewData = CreateAs<TcxCustomGridViewData>(GetViewDataClass(), this);
  FViewInfo = CreateAs<TcxCustomGridViewInfo>(GetViewInfoClass(), this);
  FViewInfoCache = CreateAs<TcxCustomGridViewInfoCache>(GetViewInfoCacheClass(), this);
}

void TcxCustomGridView::DestroyHandlers() {
  // The controller goes first. Once the field is null, IsPattern, IsDetail and MasterGridView give
  // plain negative answers instead of asking a dying controller, and clones freed by its detail
  // objects see in ReleaseFromMaster that they need not unlink themselves.
  FreeAndNil(FDataController);
  FreeAndNil(FViewInfoCache);
  // SetControl entered the site among the grid's components. It is taken out before the view info
  // is freed, so the grid's list does not keep it.
  if (FViewInfo && FViewInfo->Site() && FViewInfo->Site()->Owner()) FViewInfo->Site()->Owner()->RemoveComponent(FViewInfo->Site());
  FreeAndNil(FViewInfo);
  FreeAndNil(FViewData);
  FreeAndNil(FPainter);
  FreeAndNil(FController);
}

void TcxCustomGridView::HookDataController() {
  FDataController->OnUpdateControl = TcxUpdateControlEvent(this, &TcxCustomGridView::UpdateFromDataController);
}

void TcxCustomGridView::SetControl(TcxControl* Value) {
  if (Value == inherited::Control()) return;
  // The old grid has to be unlinked before the inherited call, after which Control() answers the
  // new one.
  UnlinkFromGrid(Control());
  inherited::SetControl(Value);
  if (auto* grid = dynamic_cast<TcxCustomGrid*>(Value)) {
    // The first grid stays the home grid even if the view is later moved or detached. It is what
    // the streaming sees as the parent.
    if (!FHomeGrid) FHomeGrid = grid;
    if (TcxGridSite* site = Site()) grid->InsertComponent(site);
    if (FStyles) grid->AddFontListener(FStyles);
  }
}

void TcxCustomGridView::UnlinkFromGrid(TcxCustomGrid* AGrid) {
  if (!AGrid) return;
  if (FStyles) AGrid->RemoveFontListener(FStyles);
  // The site is removed only if this grid really owns it; removing a component from a stranger's
  // list would upset the ownership.
  if (TcxGridSite* site = Site())
    if (site->Owner() == AGrid) AGrid->RemoveComponent(site);
}

TcxCustomGrid* TcxCustomGridView::Control() const { return static_cast<TcxCustomGrid*>(inherited::Control()); }

TComponent* TcxCustomGridView::GetParentComponent() const { return FHomeGrid; }

bool TcxCustomGridView::HasParent() const { return FHomeGrid != nullptr; }

void TcxCustomGridView::ReadState(TReader* Reader) {
  // The parent is attached before the properties are read, so that the site and the font listener
  // are already linked to the grid when values arrive.
  if (auto* grid = dynamic_cast<TcxCustomGrid*>(Reader->Parent()))
    if (grid != Control()) SetParentComponent(grid);
  inherited::ReadState(Reader);
}

void TcxCustomGridView::Loaded() {
  // The inherited call ends the loading state. Before that, AddChange would refuse the size change
  // that ApplyLoadedState asks for.
  inherited::Loaded();
  ApplyLoadedState();
  FDataController->DoDeferredNotifications();
  AfterPropertiesChanged();
}

void TcxCustomGridView::Updating() {
  inherited::Updating();
  // The pair is nested: the bracket opens after the inherited Updating and closes before the
  // inherited Updated, so the changes of that phase are gathered into one.
  BeginUpdate();
}

void TcxCustomGridView::Updated() {
  EndUpdate();
  inherited::Updated();
}

// A detail counts as going as soon as a master above it is going. The call climbs the chain by
// recursion, and a missing data controller ends it.
bool TcxCustomGridView::IsDestroying() const {
  if (ComponentState().Contains(csDestroying)) return true;
  TcxCustomGridView* master = FDataController ? MasterGridView() : nullptr;
  return master && master->IsDestroying();
}

void TcxCustomGridView::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The loop runs over a copy, because an options object that is freed in answer to the notice
  // would take itself out of the list.
  for (TcxCustomGridOptions* options : std::vector<TcxCustomGridOptions*>(FOptionsList))
    options->Notification(AComponent, Operation);
}

void TcxCustomGridView::CollectFakeComponentLinks(TList* AList) {
  inherited::CollectFakeComponentLinks(AList);
  if (auto* design = dynamic_cast<IcxGridDataControllerDesign*>(FDataController)) design->GetFakeComponentLinks(AList);
  if (FStyles) FStyles->CollectComponentLinks(AList);
}

// ---- handlers and options ------------------------------------------------------------------------------------------

TcxGridSite* TcxCustomGridView::Site() const { return FViewInfo ? FViewInfo->Site() : nullptr; }

TcxCustomLookAndFeelPainterClass TcxCustomGridView::LookAndFeelPainter() const {
  if (TcxCustomGrid* grid = Control()) return grid->LookAndFeel()->GetPainterClass();
  // A view outside a grid has no look and feel of its own and is drawn in the standard one.
  return LookAndFeelPainterOfKind(lfStandard);
}

// These setters copy values into the object the view already owns. The object passed in is not
// kept, so the caller remains responsible for it.
void TcxCustomGridView::SetBackgroundBitmaps(TcxCustomGridBackgroundBitmaps* Value) { FBackgroundBitmaps->Assign(Value); }
void TcxCustomGridView::SetOptionsBehavior(TcxCustomGridOptionsBehavior* Value) { FOptionsBehavior->Assign(Value); }
void TcxCustomGridView::SetOptionsData(TcxCustomGridOptionsData* Value) { FOptionsData->Assign(Value); }
void TcxCustomGridView::SetOptionsSelection(TcxCustomGridOptionsSelection* Value) { FOptionsSelection->Assign(Value); }
void TcxCustomGridView::SetOptionsView(TcxCustomGridOptionsView* Value) { FOptionsView->Assign(Value); }
void TcxCustomGridView::SetStyles(TcxCustomGridStyles* Value) { FStyles->Assign(Value); }

TClass TcxCustomGridView::GetViewInfoCacheClass() { return TcxCustomGridViewInfoCache::StaticClass(); }
TClass TcxCustomGridView::GetBackgroundBitmapsClass() { return TcxCustomGridBackgroundBitmaps::StaticClass(); }
TClass TcxCustomGridView::GetOptionsBehaviorClass() { return TcxCustomGridOptionsBehavior::StaticClass(); }
TClass TcxCustomGridView::GetOptionsDataClass() { return TcxCustomGridOptionsData::StaticClass(); }
TClass TcxCustomGridView::GetOptionsSelectionClass() { return TcxCustomGridOptionsSelection::StaticClass(); }
TClass TcxCustomGridView::GetOptionsViewClass() { return TcxCustomGridOptionsView::StaticClass(); }
TClass TcxCustomGridView::GetStylesClass() { return TcxCustomGridViewStyles::StaticClass(); }

// ---- published values ------------------------------------------------------------------------------------------------

TDragMode TcxCustomGridView::DragMode() const { return Site() ? Site()->DragMode() : dmManual; }

void TcxCustomGridView::SetDragMode(TDragMode Value) {
  if (DragMode() == Value) return;
  Site()->SetDragMode(Value);
  Changed(vcProperty);
}

TComponent* TcxCustomGridView::PopupMenu() const { return Site() ? Site()->PopupMenu() : nullptr; }

void TcxCustomGridView::SetPopupMenu(TComponent* Value) {
  if (PopupMenu() == Value) return;
  Site()->SetPopupMenu(Value);
  Changed(vcProperty);
}

// A clone answers for its pattern; its own field has no say.
bool TcxCustomGridView::Synchronization() const { return PatternGridView()->FSynchronization; }

void TcxCustomGridView::SetSynchronization(bool Value) {
  // Only a pattern can switch this. On a clone or an ordinary view the call is ignored, which also
  // makes it harmless when properties are copied from a pattern.
  if (!IsPattern() || FSynchronization == Value) return;
  FSynchronization = Value;
  // Switching on brings the clones up to date at once, or at the end of an open bracket. Switching
  // off drops a synchronisation that was still waiting.
  if (Value)
    Synchronize(true);
  else
    FSyncPending = false;
}

#define CX_GRID_VIEW_DEFINE_SITE_EVENT(Type, Name)                   \
  Type TcxCustomGridView::Name() const {                             \
    return Site() ? Site()->Name : Type();                           \
  }                                                                  \
  void TcxCustomGridView::Set##Name(Type Value) {                    \
    if (Site() && ChangeViewEvent(Site()->Name, Value)) Changed(vcProperty); \
  }
// The handlers are kept in the site and not in the view. Without a site the getter answers an
// empty handler and the setter does nothing; an equal handler causes no change.
CX_GRID_VIEW_SITE_EVENTS(CX_GRID_VIEW_DEFINE_SITE_EVENT)
#undef CX_GRID_VIEW_DEFINE_SITE_EVENT

void TcxCustomGridView::SetOnGetStoredProperties(TcxGridGetStoredPropertiesEvent Value) {
  if (ChangeViewEvent(FOnGetStoredProperties, Value)) Changed(vcProperty);
}

void TcxCustomGridView::SetOnGetStoredPropertyValue(TcxGridGetStoredPropertyValueEvent Value) {
  if (ChangeViewEvent(FOnGetStoredPropertyValue, Value)) Changed(vcProperty);
}

void TcxCustomGridView::SetOnSetStoredPropertyValue(TcxGridSetStoredPropertyValueEvent Value) {
  if (ChangeViewEvent(FOnSetStoredPropertyValue, Value)) Changed(vcProperty);
}

// ---- update bracket and changes ------------------------------------------------------------------------------------

void TcxCustomGridView::BeginUpdate() {
  // The grid's bracket is opened first and closed last, so everything the view does at the end of
  // its own bracket still falls inside that of the grid.
  if (Control()) Control()->BeginUpdate();
  ++FUpdateCount;
  if (FDataController) FDataController->LockInfo();
}

void TcxCustomGridView::EndUpdate() {
  TcxCustomGrid* grid = Control();
  // The guard closes the grid's bracket even if the steps below throw. The grid is remembered at
  // the start, so the same one is closed that was asked for here.
  ScopeExit closeGrid([grid] {
    if (grid) grid->EndUpdate();
  });
  if (FDataController) FDataController->UnlockInfo();
  if (FUpdateCount > 0) {
    // The count is lowered only after the synchronisation. At the outermost end it is 1;
    // Synchronize opens a bracket of its own, which takes it to 2 and back to 1, and that inner
    // end sees a count of 2 and does not synchronise again. Only then does it fall to 0.
    ScopeExit decrement([this] { --FUpdateCount; });
    if (FUpdateCount == 1 && FSyncPending) Synchronize(false);
  }
}

void TcxCustomGridView::CancelUpdate() {
  TcxCustomGrid* grid = Control();
  ScopeExit closeGrid([grid] {
    if (grid) grid->CancelUpdate();
  });
  if (FDataController) FDataController->UnlockInfo();
  if (FUpdateCount > 0) {
    // Only the outermost bracket may forget the waiting synchronisation. An inner one leaves it to
    // the brackets around it.
    if (FUpdateCount == 1) FSyncPending = false;
    --FUpdateCount;
  }
}

// AChange passes to this method whatever the answer: it is freed on refusal, handed to the grid's
// queue, or run and freed here. The answer tells the caller whether it was accepted, which a
// detail's size change uses to fall back on its own layout.
bool TcxCustomGridView::AddChange(TcxCustomGridChange* AChange) {
  // Refused changes are counted too, so the counter records requests and not completed work.
  ++FChangeCount;
  if (IsLoading() || IsDestroying() || !FViewInfo || FViewInfo->IsCalculating()) {
    AChange->Free();
    return false;
  }
  if (TcxCustomGrid* grid = Control()) {
    grid->AddChange(AChange);
    return true;
  }
  // Without a grid there is no queue to wait in, so the change runs immediately, with its control
  // cleared.
  ScopeExit freeChange([AChange] { AChange->Free(); });
  AChange->SetControl(nullptr);
  AChange->Run();
  return true;
}

void TcxCustomGridView::Changed(TcxGridViewChangeKind AChangeKind) {
  // While the provider is locked the change is dropped as a whole, and no synchronisation is noted
  // either.
  if (IsViewProviderLocked(FDataController)) return;
  BeginUpdate();
  ScopeExit endUpdate([this] { EndUpdate(); });
  if (AChangeKind == vcLayout)
    InvalidateLayout(true);
  else if (AChangeKind == vcSize)
    InvalidateSize(false, false);
  // Inside the bracket the count is at least 1, so this only marks the synchronisation as waiting.
  // The outermost EndUpdate carries it out, and many changes in one bracket lead to a single copy.
  // For vcProperty this is the only effect.
  Synchronize(true);
}

bool TcxCustomGridView::InvalidateLayout(bool AOwnOnly) {
  // A change without a view stands for the layout of the whole grid.
  return AddChange(New<TcxGridLayoutChange>(AOwnOnly ? this : nullptr));
}

bool TcxCustomGridView::InvalidateSize(bool AThisViewOnly, bool AMastersUnchanged) {
  // Without a grid there is nothing beyond the view to recalculate, so the change is limited to
  // it.
  return AddChange(New<TcxGridSizeChange>(this, AMastersUnchanged, AThisViewOnly || !Control()));
}

void TcxCustomGridView::Invalidate() { AddChange(New<TcxGridViewChange>(this)); }

void TcxCustomGridView::InvalidateRect(const RECT& R) {
  // An empty rectangle in the change would mean the whole site, so a request for nothing has to
  // end here.
  if (IsRectEmpty(&R)) return;
  AddChange(New<TcxGridViewChange>(this, R));
}

void TcxCustomGridView::InvalidateTree(bool ALayout) {
  // A pattern is not shown itself, so its request goes to the clones. The copy of the list guards
  // the loop against clones that come or go meanwhile.
  if (IsPattern()) {
    for (TcxCustomGridView* clone : std::vector<TcxCustomGridView*>(FClones)) clone->InvalidateTree(ALayout);
  } else if (ALayout)
    InvalidateLayout(true);
  else
    Invalidate();
}

void TcxCustomGridView::InvalidateGeometry(bool AOwnOnly, bool AMastersUnchanged) {
  // If sizes are not affected the cheaper layout change will do, and AMastersUnchanged has no
  // meaning on that path.
  if (ChangesAffectSize())
    InvalidateSize(AOwnOnly, AMastersUnchanged);
  else
    InvalidateLayout(AOwnOnly);
}

// ---- master and detail ---------------------------------------------------------------------------------------------

bool TcxCustomGridView::IsPattern() const { return FDataController && FDataController->IsPattern(); }

bool TcxCustomGridView::IsDetail() const { return FDataController && FDataController->IsDetailMode(); }

TcxCustomGridView* TcxCustomGridView::MasterGridView() const {
  if (!IsDetail()) return nullptr;
  return GridViewOfDataController(FDataController->GetMasterDataController());
}

int32_t TcxCustomGridView::MasterRecordIndex() const { return FDataController ? FDataController->GetMasterRecordIndex() : -1; }

// The record index names the data and the row index its place among the master's rows. The answer
// is -1 if there is no master or no record.
int32_t TcxCustomGridView::MasterRowIndex() const {
  const int32_t record = MasterRecordIndex();
  TcxCustomDataController* master = FDataController ? FDataController->GetMasterDataController() : nullptr;
  if (record == -1 || !master) return -1;
  return master->GetRowIndexByRecordIndex(record, false);
}

// The search starts one step above this view, so in an intact chain a view does not have itself as
// master.
bool TcxCustomGridView::HasAsMaster(TcxCustomGridView* AGridView) const {
  // A chain of masters is finite; the bound keeps a damaged chain from looping.
  int32_t depth = 0;
  for (TcxCustomGridView* master = MasterGridView(); master && depth < 1000; master = master->MasterGridView(), ++depth)
    if (master == AGridView) return true;
  return false;
}

bool TcxCustomGridView::HasDetailLevels() const { return FLevel && FLevel->VisibleCount() > 0; }

// A view without a pattern is its own pattern. Callers therefore need no null test, and comparing
// the result with the view tells whether it is a clone.
TcxCustomGridView* TcxCustomGridView::PatternGridView() const {
  return FPatternGridView ? FPatternGridView : const_cast<TcxCustomGridView*>(this);
}

void TcxCustomGridView::AddClone(TcxCustomGridView* AClone) {
  // Adding the same clone twice leaves one entry. The list only refers to the clones and does not
  // own them.
  if (std::find(FClones.begin(), FClones.end(), AClone) == FClones.end()) FClones.push_back(AClone);
  AClone->FPatternGridView = this;
}

void TcxCustomGridView::RemoveClone(TcxCustomGridView* AClone) {
  FClones.erase(std::remove(FClones.begin(), FClones.end(), AClone), FClones.end());
  // The clone is released only if it still points here, so one that has gone over to another
  // pattern keeps it.
  if (AClone->FPatternGridView == this) AClone->FPatternGridView = nullptr;
}

// ---- focus and visibility ----------------------------------------------------------------------------------------

bool TcxCustomGridView::Focused() const { return Control() && Control()->FocusedView() == this; }

void TcxCustomGridView::SetFocused(bool Value) {
  // Taking the focus from a view that does not have it does nothing, so a view being destroyed
  // cannot take it from another.
  if (Value == Focused() || !Control()) return;
  Control()->SetFocusedView(Value ? this : nullptr);
}

bool TcxCustomGridView::CanFocus() { return CanBeVisible(FLevel && FLevel->IsActuallyVisible()); }

bool TcxCustomGridView::CanTabStop() { return Control() && Control()->TabStop(); }

// A pattern may be calculated although it is not shown, but any calculation needs a grid. The
// queued changes use this as their gate before they touch the view info.
bool TcxCustomGridView::CanRecalculate() { return (IsVisible() || IsPattern()) && Control(); }

// The caller decides what counts as a shown level: CanFocus asks whether it is actually visible,
// IsVisible whether it is shown. A pattern fails in any case, and a detail also needs the consent
// of its master.
bool TcxCustomGridView::CanBeVisible(bool ALevelShown) {
  if (!ALevelShown || IsPattern()) return false;
  if (IsDetail()) {
    TcxCustomGridView* master = MasterGridView();
    return master && master->CanShowDetail(this);
  }
  return true;
}

bool TcxCustomGridView::GridHasFocus() { return Control() && Control()->HasFocus(); }

bool TcxCustomGridView::IsVisible() { return !IsDestroying() && CanBeVisible(FLevel && FLevel->IsShown()); }

void TcxCustomGridView::FocusedChanged(bool AFocused) {
  if (AFocused) {
    FDataController->CheckDetailSync();
    FController->FocusEnter();
  } else
    FController->FocusLeave();
}

void TcxCustomGridView::ApplyLoadedState() { InvalidateSize(false, false); }

void TcxCustomGridView::LookAndFeelChanged() {
  // Only the clones are told here. The call runs down through their own clones as well.
  for (TcxCustomGridView* clone : std::vector<TcxCustomGridView*>(FClones)) clone->LookAndFeelChanged();
}

void TcxCustomGridView::SetLevel(TcxGridLevel* Value) {
  FLevel = Value;
  // During destruction the level may be reset, and the site must then be left alone.
  if (FViewInfo && !IsDestroying()) FViewInfo->UpdateSiteVisibility(true);
}

void TcxCustomGridView::UpdateTabStop(bool AFocused) {
  if (TcxGridSite* site = Site()) site->SetTabStop(AFocused && CanTabStop());
}

// ---- assigning and synchronisation ---------------------------------------------------------------------------------

void TcxCustomGridView::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomGridView*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  ScopeExit endUpdate([this] { EndUpdate(); });
  // The data controller is assigned both before and after the properties. The setters in between
  // thus work on the source's data settings, and whatever they alter in the controller is brought
  // back in line at the end.
  BeforeAssign(source);
  AssignProperties(source);
  AfterAssign(source);
}

void TcxCustomGridView::BeforeAssign(TcxCustomGridView* ASource) { FDataController->Assign(ASource->DataController()); }

void TcxCustomGridView::AfterAssign(TcxCustomGridView* ASource) { FDataController->Assign(ASource->DataController()); }

#define CX_GRID_VIEW_COPY_SITE_EVENT(Type, Name) Set##Name(ASource->Name());

// Most values go through setters that ignore equal ones, so copying an identical view causes few
// changes. The popup menu is shared by reference and not duplicated.
void TcxCustomGridView::AssignProperties(TcxCustomGridView* ASource) {
  FBackgroundBitmaps->Assign(ASource->BackgroundBitmaps());
  SetDragMode(ASource->DragMode());
  FOptionsBehavior->Assign(ASource->OptionsBehavior());
  FOptionsData->Assign(ASource->OptionsData());
  FOptionsSelection->Assign(ASource->OptionsSelection());
  FOptionsView->Assign(ASource->OptionsView());
  SetPopupMenu(ASource->PopupMenu());
  FStyles->Assign(ASource->Styles());
  SetSynchronization(ASource->Synchronization());
  CX_GRID_VIEW_SITE_EVENTS(CX_GRID_VIEW_COPY_SITE_EVENT)
  SetOnGetStoredProperties(ASource->OnGetStoredProperties());
  SetOnGetStoredPropertyValue(ASource->OnGetStoredPropertyValue());
  SetOnSetStoredPropertyValue(ASource->OnSetStoredPropertyValue());
  AfterPropertiesChanged();
}
#undef CX_GRID_VIEW_COPY_SITE_EVENT

// FAssigning keeps Synchronize quiet while the values are copied; otherwise each copied property
// would be sent back to the view it came from. The guard resets the flag even if the copying
// fails.
void TcxCustomGridView::AssignPattern(TcxCustomGridView* APattern) {
  FAssigning = true;
  ScopeExit reset([this] { FAssigning = false; });
  Assign(APattern);
}

// At design time the views are kept alike even if synchronisation is switched off.
bool TcxCustomGridView::SynchronizationEnabled() const { return PatternGridView()->FSynchronization || IsDesigning(); }

void TcxCustomGridView::Synchronize(bool APostponeWhenLocked) {
  // A view that still waits for its own postponed update holds outdated values and must not spread
  // them, hence the test of FSyncPostponed.
  if (IsLoading() || IsDestroying() || !Control() || !SynchronizationEnabled() || FAssigning || FSyncPostponed) return;
  if (APostponeWhenLocked && FUpdateCount > 0) {
    FSyncPending = true;
    return;
  }
  // The flag stops the round trip. Take pattern P with clones A and B: a change in A makes P copy
  // A, and P then offers its values to A and B. A refuses because it is still synchronising, and B
  // copies them.
  FSynchronizing = true;
  ScopeExit reset([this] {
    FSynchronizing = false;
    FSyncPending = false;
  });
  if (IsPattern()) {
    BeginUpdate();
    ScopeExit endUpdate([this] { EndUpdate(); });
    for (TcxCustomGridView* clone : std::vector<TcxCustomGridView*>(FClones)) clone->SynchronizeWith(this);
  } else if (PatternGridView() != this)
    PatternGridView()->SynchronizeWith(this);
}

void TcxCustomGridView::SynchronizeWith(TcxCustomGridView* ASource) {
  if (!SynchronizationEnabled() || FSynchronizing || FAssigning) return;
  // A pattern and a visible view copy at once. A hidden clone only notes that it is behind, which
  // spares the work for details that may not be shown again.
  if (!FOptionsBehavior->PostponedSynchronization() || IsPattern() || IsVisible()) {
    BeginUpdate();
    ScopeExit endUpdate([this] { EndUpdate(); });
    AssignPattern(ASource);
    // A pattern passes the values on to its clones. As the bracket is open, this happens in
    // EndUpdate, after the copying is complete.
    if (IsPattern()) Synchronize(true);
    FSyncPostponed = false;
  } else
    FSyncPostponed = true;
}

void TcxCustomGridView::CheckPendingSynchronization() {
  if (!FSyncPostponed) return;
  BeginUpdate();
  // The bracket is cancelled and not ended: catching up with the pattern is no change of its own,
  // so a synchronisation waiting in the outermost bracket is dropped. If the view is still hidden,
  // SynchronizeWith leaves it postponed.
  ScopeExit cancelUpdate([this] { CancelUpdate(); });
  SynchronizeWith(PatternGridView());
}

// ---- listener links --------------------------------------------------------------------------------------------------

TcxGridListenerLink* TcxCustomGridView::AddListenerLink() {
  auto* link = New<TcxGridListenerLink>(this);
  FListenerLinks.push_back(link);
  return link;
}

void TcxCustomGridView::RemoveListenerLink(TcxGridListenerLink* ALink) {
  if (!ALink) return;
  // The view is taken from the link, not from this object. If it is already gone the pointer is
  // null, and only the link is left to free.
  if (TcxCustomGridView* view = ALink->FGridView) {
    auto& links = view->FListenerLinks;
    links.erase(std::remove(links.begin(), links.end(), ALink), links.end());
  }
  ALink->Free();
}

// ---- the storage protocol ------------------------------------------------------------------------------------------

String TcxCustomGridView::GetStorageName() { return FStorageName.empty() ? Name() : FStorageName; }

// The answer is true even without a handler; the handler merely adds names to the list.
bool TcxCustomGridView::ListStoredProperties(TStrings* ANames) {
  if (FOnGetStoredProperties) FOnGetStoredProperties(this, ANames);
  return true;
}

// Without a handler AValue stays as the caller passed it.
void TcxCustomGridView::ReadStoredValue(const String& AName, Variant& AValue) {
  if (FOnGetStoredPropertyValue) FOnGetStoredPropertyValue(this, AName, AValue);
}

void TcxCustomGridView::WriteStoredValue(const String& AName, const Variant& AValue) {
  if (FOnSetStoredPropertyValue) FOnSetStoredPropertyValue(this, AName, AValue);
}

// The base view has no stored children to create; the names are ignored. A child that is to be
// dropped is simply freed below.
TObject* TcxCustomGridView::MakeStoredChild(const String&, const String&) { return nullptr; }

void TcxCustomGridView::DropStoredChild(const String&, TObject* AObject) { FreeObject(AObject); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridChange)
RTL_DEFINE_CLASS(TcxCustomGridViewChange)
RTL_DEFINE_CLASS(TcxGridLayoutChange)
RTL_DEFINE_CLASS(TcxGridSizeChange)
RTL_DEFINE_CLASS(TcxGridViewChange)
RTL_DEFINE_CLASS(TcxGridControlFocusChange)
RTL_DEFINE_CLASS(TcxGridViewHandler)
RTL_DEFINE_CLASS(TcxCustomGridViewData)
RTL_DEFINE_CLASS(TcxCustomGridOptions)
RTL_DEFINE_CLASS(TcxCustomGridBackgroundBitmaps)
RTL_DEFINE_CLASS(TcxCustomGridOptionsBehavior)
RTL_DEFINE_CLASS(TcxCustomGridOptionsData)
RTL_DEFINE_CLASS(TcxCustomGridOptionsSelection)
RTL_DEFINE_CLASS(TcxCustomGridOptionsView)
RTL_DEFINE_CLASS(TcxCustomGridStyles)
RTL_DEFINE_CLASS(TcxCustomGridViewStyles)
RTL_DEFINE_CLASS(TcxGridListenerLink)
RTL_DEFINE_CLASS(TcxCustomGridView)
