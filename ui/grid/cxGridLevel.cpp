// Levels: the tree, visibility and activity, the link of a view and its data relations, clones for master
// records, and the level's options and styles.

#include "ui/grid/cxGridLevel.h"

#include <algorithm>

#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomView.h"
#include "ui/grid/cxGridRecords.h"

namespace {

// A colour is stored as an int32_t; the alias gives the property the type name TColor instead of
// that of a plain integer.
PTypeInfo LevelColorType() { return TypeInfoAlias("TColor", TypeInfo<int32_t>()); }

// A level outside a grid, for example after RemoveItem has cleared its control, gets the standard
// painter, so callers need no null check.
TcxCustomLookAndFeelPainterClass LevelPainter(TcxGridLevel* ALevel) {
  if (ALevel && ALevel->Control()) return ALevel->Control()->LookAndFeel()->GetPainterClass();
  return LookAndFeelPainterOfKind(lfStandard);
}

}  // namespace

// ---- TcxGridLevelOptions ------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridLevelOptions) {
  using C = TcxGridLevelOptions;
  prop("DetailFrameColor", &C::DetailFrameColor, &C::SetDetailFrameColor).Type(LevelColorType()).Default(clDefault);
  // Stored through a function because the default is not one constant: DefaultDetailFrameWidth
  // gives 0 for the root level and 1 for others.
  prop("DetailFrameWidth", &C::DetailFrameWidth, &C::SetDetailFrameWidth).Stored(&C::IsDetailFrameWidthStored);
  prop("DetailTabsPosition", &C::DetailTabsPosition, &C::SetDetailTabsPosition).Default(dtpNone);
}

void TcxGridLevelOptions::Assign(TPersistent* Source) {
  // Goes through the setters, so the level hears just of values that really differ.
  if (auto* source = dynamic_cast<TcxGridLevelOptions*>(Source)) {
    SetDetailFrameColor(source->DetailFrameColor());
    SetDetailFrameWidth(source->DetailFrameWidth());
    SetDetailTabsPosition(source->DetailTabsPosition());
    return;
  }
  inherited::Assign(Source);
}

TPersistent* TcxGridLevelOptions::GetOwner() { return FLevel; }

// True asks the grid to compute its sizes anew, false just its layout. The frame colour passes
// false; the frame width and the tabs' position change sizes and pass true.
void TcxGridLevelOptions::Changed(bool ASizeChanged) { FLevel->Changed(ASizeChanged); }

void TcxGridLevelOptions::SetDetailFrameColor(TColor Value) {
  if (FDetailFrameColor == Value) return;
  FDetailFrameColor = Value;
  Changed(false);
}

void TcxGridLevelOptions::SetDetailFrameWidth(int32_t Value) {
  // Clamped before the comparison, so -3 on a width of 0 counts as no change.
  if (Value < 0) Value = 0;
  if (FDetailFrameWidth == Value) return;
  FDetailFrameWidth = Value;
  Changed(true);
}

void TcxGridLevelOptions::SetDetailTabsPosition(TcxGridDetailTabsPosition Value) {
  if (FDetailTabsPosition == Value) return;
  FDetailTabsPosition = Value;
  Changed(true);
}

TColor TcxGridLevelOptions::GetDetailFrameColor() {
  // clDefault is resolved at each call and not stored, so the colour follows a change of the
  // grid's look and feel.
  return FDetailFrameColor == clDefault ? LevelPainter(FLevel)->DefaultDetailFrameColor() : FDetailFrameColor;
}

int32_t TcxGridLevelOptions::DefaultDetailFrameWidth() const { return FLevel->IsRoot() ? 0 : 1; }

// ---- TcxGridLevelStyles --------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridLevelStyles) {
  prop("Tab", &TcxGridLevelStyles::Tab, &TcxGridLevelStyles::SetTab);
  prop("TabsBackground", &TcxGridLevelStyles::TabsBackground, &TcxGridLevelStyles::SetTabsBackground);
  event("OnGetTabStyle", &TcxGridLevelStyles::OnGetTabStyle, &TcxGridLevelStyles::OnGetTabStyle);
  event("OnGetOwnTabStyle", &TcxGridLevelStyles::OnGetOwnTabStyle, &TcxGridLevelStyles::OnGetOwnTabStyle);
}

// Null when the owner is not a level; GetDefaultParams and ValueChanged check for that.
TcxGridLevel* TcxGridLevelStyles::Level() const { return dynamic_cast<TcxGridLevel*>(Owner()); }

void TcxGridLevelStyles::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxGridLevelStyles*>(Source)) {
    SetTab(source->Tab());
    SetTabsBackground(source->TabsBackground());
    OnGetTabStyle = source->OnGetTabStyle;
    OnGetOwnTabStyle = source->OnGetOwnTabStyle;
  }
}

// Called on the level whose handler serves the tabs, with ATabLevel as the level a tab stands for.
// Its OnGetTabStyle runs first, then the tab level's own handler gets the same variable, so it
// sees the first choice and has the last word.
void TcxGridLevelStyles::GetTabParams(TcxCustomGridRecord* AMasterRecord, TcxGridLevel* ATabLevel,
                                      TcxViewParamsRec& AParams) {
  TcxStyle* style = nullptr;
  if (OnGetTabStyle) OnGetTabStyle(Level(), ATabLevel, style);
  if (ATabLevel && ATabLevel->Styles()->OnGetOwnTabStyle)
    ATabLevel->Styles()->OnGetOwnTabStyle(ATabLevel, AMasterRecord, style);
  ResolveViewParams(lsTab, nullptr, style, AParams);
}

// The inherited defaults are the base: the font is replaced when there is a grid, and the colours
// for the two indexes of this class. The tabs' background gets no text colour here.
void TcxGridLevelStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  inherited::GetDefaultParams(Index, AData, AParams);
  TcxGridLevel* level = Level();
  TcxCustomLookAndFeelPainterClass painter = LevelPainter(level);
  if (level && level->Control()) AParams.Font = level->Control()->Font();
  if (Index == lsTab) {
    AParams.Color = painter->DefaultTabColor();
    AParams.TextColor = painter->DefaultTabTextColor();
  } else if (Index == lsTabsBackground)
    AParams.Color = painter->DefaultTabsBackgroundColor();
}

void TcxGridLevelStyles::ValueChanged(int32_t Index) {
  inherited::ValueChanged(Index);
  // A style may change while the level is being destroyed, when the grid must not be asked for a
  // new layout.
  if (TcxGridLevel* level = Level())
    if (!level->IsDestroying()) level->Changed(true);
}

// ---- TcxGridLevel: life and streaming ---------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridLevel) {
  using C = TcxGridLevel;
  prop("Caption", &C::Caption, &C::SetCaption);
  prop("GridView", &C::GridView, &C::SetGridView);
  prop("MaxDetailHeight", &C::MaxDetailHeight, &C::SetMaxDetailHeight).Default(0);
  prop("Options", &C::Options, &C::SetOptions);
  prop("Styles", &C::Styles, &C::SetStyles);
  prop("Visible", &C::Visible, &C::SetVisible).Default(true);
  event("StylesEvents", &C::StylesEvents, &C::StylesEvents);
  event("OnGetGridView", &C::OnGetGridView, &C::OnGetGridView);
}

TcxGridLevel::~TcxGridLevel() {
  // By now BeforeDestruction has removed the children and the view, which may still use the
  // options and styles.
  FreeObject(FStyles);
  FreeObject(FOptions);
}

void TcxGridLevel::AfterConstruction() {
  inherited::AfterConstruction();
  FOptions = New<TcxGridLevelOptions>(this);
  FStyles = CreateAs<TcxGridLevelStyles>(GetStylesClass(), this);
}

void TcxGridLevel::BeforeDestruction() {
  // Marks the level first, so that the Changed calls made by the steps below return at once.
  Destroying();
  while (!FItems.empty()) FItems.back()->Free();
  // The view is let go while the level still has its parent and grid, because SetGridView uses
  // both; RemoveItem then clears them.
  SetGridView(nullptr);
  if (FParent) FParent->RemoveItem(this);
  inherited::BeforeDestruction();
}

void TcxGridLevel::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Children owned by another component than Root are left out, so a form does not stream the
  // levels of another owner.
  for (TcxGridLevel* item : FItems)
    if (item->Owner() == Root) Proc(item);
}

TComponent* TcxGridLevel::GetParentComponent() const {
  // The root level is not shown as a parent: a top level names the grid instead, and
  // SetParentComponent turns the grid back into its root level.
  if (IsTop()) return FControl;
  return FParent;
}

void TcxGridLevel::SetParentComponent(TComponent* Value) {
  inherited::SetParentComponent(Value);
  TcxGridLevel* parent = nullptr;
  if (auto* grid = dynamic_cast<TcxCustomGrid*>(Value))
    parent = grid->RootLevel();
  else
    parent = dynamic_cast<TcxGridLevel*>(Value);
  if (!parent || parent == FParent) return;
  // The old parent must let go first: AddItem does not look for an earlier place, and RemoveItem
  // clears the relation and the control that AddItem then sets.
  if (FParent) FParent->RemoveItem(this);
  parent->AddItem(this);
}

void TcxGridLevel::ReadState(TReader* Reader) {
  if (TComponent* parent = Reader->Parent())
    if (parent != GetParentComponent()) SetParentComponent(parent);
  inherited::ReadState(Reader);
}

void TcxGridLevel::SetControl(TcxCustomGrid* Value) {
  FControl = Value;
  // The whole subtree changes grids together, so a level and its children share one FControl.
  for (TcxGridLevel* item : FItems) item->SetControl(Value);
}

// ---- the tree ------------------------------------------------------------------------------------------------------

int32_t TcxGridLevel::Index() const {
  if (!FParent) return -1;
  auto it = std::find(FParent->FItems.begin(), FParent->FItems.end(), this);
  return it == FParent->FItems.end() ? -1 : static_cast<int32_t>(it - FParent->FItems.begin());
}

int32_t TcxGridLevel::VisibleIndex() const {
  if (!FParent) return -1;
  // Hidden levels are not counted: with A visible, B hidden and C visible, C has Index 2 but
  // VisibleIndex 1, and B gives -1.
  auto it = std::find(FParent->FVisibleItems.begin(), FParent->FVisibleItems.end(), this);
  return it == FParent->FVisibleItems.end() ? -1 : static_cast<int32_t>(it - FParent->FVisibleItems.begin());
}

bool TcxGridLevel::IsRoot() const { return FControl && FControl->RootLevel() == this; }

bool TcxGridLevel::IsTop() const { return FParent && FParent->IsRoot(); }

bool TcxGridLevel::IsActive() const { return FControl && FControl->ActiveLevel() == this; }

bool TcxGridLevel::IsActuallyVisible() const {
  // Looks at the Visible flags up to the root and not at which top level is active.
  for (const TcxGridLevel* level = this; level; level = level->FParent)
    if (!level->FVisible) return false;
  return true;
}

bool TcxGridLevel::IsShown() const {
  // Stricter than IsActuallyVisible: with two visible top levels A and B and A active, B and the
  // levels under it are not shown.
  if (!FVisible || (IsTop() && !IsActive())) return false;
  return !FParent || FParent->IsShown();
}

TcxGridLevel* TcxGridLevel::FirstVisibleItem() const {
  // While the grid is being destroyed no level is offered, so none can be made active from here.
  if (FVisibleItems.empty() || (FControl && FControl->IsDestroying())) return nullptr;
  return FVisibleItems.front();
}

void TcxGridLevel::RefreshVisibleItems() {
  // Rebuilt from FItems, so the visible levels keep the tree's order.
  FVisibleItems.clear();
  for (TcxGridLevel* item : FItems)
    if (item->FVisible) FVisibleItems.push_back(item);
}

void TcxGridLevel::AddItem(TcxGridLevel* ALevel) {
  FItems.push_back(ALevel);
  ALevel->SetControl(FControl);
  ALevel->FParent = this;
  RefreshVisibleItems();
  AddDataRelation(ALevel);
  // IsRoot is tested first because it is false without a grid, which makes FControl usable after
  // it. The first visible top level becomes active when none is.
  if (IsRoot() && !FControl->ActiveLevel()) FControl->SetActiveLevel(FirstVisibleItem());
  Changed(true);
}

void TcxGridLevel::RemoveItem(TcxGridLevel* ALevel) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), ALevel), FItems.end());
  FVisibleItems.erase(std::remove(FVisibleItems.begin(), FVisibleItems.end(), ALevel), FVisibleItems.end());
  ALevel->FParent = nullptr;
  RemoveDataRelation(ALevel);
  // Must come before SetControl(nullptr), since SetActive does nothing without a grid. For a level
  // that is not active this changes nothing.
  ALevel->SetActive(false);
  // A level taken out of the tree no longer belongs to the grid.
  ALevel->SetControl(nullptr);
  Changed(true);
}

void TcxGridLevel::SetActive(bool Value) {
  if (!FControl || Value == IsActive()) return;
  if (Value) {
    // Only a top level can become active; the request is ignored for a nested one.
    if (IsTop()) FControl->SetActiveLevel(this);
  } else
    FControl->SetActiveLevel(nullptr);
}

void TcxGridLevel::VisibleItemsChanged(TcxGridLevel* ALevel) {
  // Counted before the refresh, so the view gets both numbers: hiding the one visible detail level
  // reports 1 and 0.
  const int32_t oldCount = VisibleCount();
  RefreshVisibleItems();
  if (FGridView) FGridView->DetailVisibilityChanged(ALevel, oldCount, VisibleCount());
}

// ---- the view and the data relations -------------------------------------------------------------------------

void TcxGridLevel::LinkDataController(bool AShown, bool AAsPattern) {
  // Ties the view's data to this level's relation while the level is shown and unties it when
  // hidden. Without a view or data controller there is nothing to link.
  if (!FGridView || !FGridView->DataController()) return;
  if (AShown)
    FGridView->DataController()->LinkToMasterRelation(FDataRelation, AAsPattern);
  else
    FGridView->DataController()->LinkToMasterRelation(nullptr, true);
}

// Called on the parent, whose view's data controller holds the relation to the child. A level may
// get its view before or after its children, so both AddItem and SetGridView come here.
void TcxGridLevel::AddDataRelation(TcxGridLevel* AChild) {
  if (!FGridView || !FGridView->DataController()) return;
  AChild->FDataRelation = FGridView->DataController()->GetRelations()->Add(AChild);
  if (TcxCustomGridView* childView = AChild->FGridView)
    AChild->LinkDataController(AChild->FVisible, childView->DataController()->IsPattern());
}

void TcxGridLevel::RemoveDataRelation(TcxGridLevel* AChild) { FreeAndNil(AChild->FDataRelation); }

void TcxGridLevel::SetGridView(TcxCustomGridView* Value) {
  if (Value == FGridView) return;
  // A view belongs to one level at a time, so its former level gives it up before this one takes
  // it.
  if (Value && Value->Level()) Value->Level()->SetGridView(nullptr);
  TcxCustomGridView* oldView = FGridView;
  if (oldView) {
    {
      oldView->BeginUpdate();
      ScopeExit endUpdate([oldView] { oldView->EndUpdate(); });
      // The relations live in the old view's data controller and have to go before the view is
      // exchanged; the new view gets its own further down.
      for (TcxGridLevel* item : FItems) RemoveDataRelation(item);
    }
    oldView->SetLevel(nullptr);
  }
  FGridView = Value;
  if (Value && FControl) Value->SetControl(FControl);
  if (FParent) FParent->RefreshVisibleItems();
  if (oldView && oldView->DataController()) oldView->DataController()->LinkToMasterRelation(nullptr, true);
  if (Value) {
    Value->BeginUpdate();
    ScopeExit endUpdate([Value] { Value->EndUpdate(); });
    Value->SetLevel(this);
    // Below the top the view serves as a pattern, and CreateLinkedView makes the clones that show
    // the details of single master records.
    LinkDataController(FVisible, !IsTop());
    for (TcxGridLevel* item : FItems) AddDataRelation(item);
    Changed(false);
  } else if (oldView)
    Changed(false);
  if (Value) {
    // The new view takes the focus in two cases: it is the first view here and the grid has no
    // focused one, or it replaces a view that had the focus.
    const bool firstView = !oldView && FControl && !FControl->FocusedView();
    if (firstView || (oldView && oldView->Focused())) Value->SetFocused(true);
  } else if (oldView)
    oldView->SetFocused(false);
  // Last of all, a replaced view goes back to its home grid, unless it has none or is being
  // destroyed.
  if (oldView && oldView->HomeGrid() && !oldView->IsDestroying()) oldView->SetControl(oldView->HomeGrid());
}

TcxCustomGridRecord* TcxGridLevel::GetMasterRecord(TcxCustomDataRelation* ARelation, int32_t AMasterRecordIndex) {
  TcxCustomGridView* master = ARelation ? GridViewOfDataController(ARelation->GetDataController()) : nullptr;
  // Null unless the master is a table view, whose view data can find a record by its index.
  auto* viewData = master ? dynamic_cast<TcxCustomGridTableViewData*>(master->ViewData()) : nullptr;
  return viewData ? viewData->GetRecordByRecordIndex(AMasterRecordIndex) : nullptr;
}

TcxCustomGridView* TcxGridLevel::CreateLinkedView(TcxCustomDataRelation* ARelation, int32_t AMasterRecordIndex) {
  TcxCustomGridView* view = FGridView;
  // The handler may put another view in place of the level's own for this master record; clearing
  // it means no detail, and the method returns null.
  if (OnGetGridView) OnGetGridView(this, GetMasterRecord(ARelation, AMasterRecordIndex), view);
  if (!view || !FVisible || !FControl) return nullptr;
  TcxCustomGridView* clone = TcxCustomGridView::CreateForGrid(view->ClassType(), FControl);
  {
    clone->BeginUpdate();
    // What the clone queued while it was built is dropped: it is laid out when it is shown.
    ScopeExit cancelUpdate([clone] { clone->CancelUpdate(); });
    clone->AssignPattern(view);
    TcxCustomDataRelationList* relations = clone->DataController()->GetRelations();
    relations->BeginUpdate();
    // Guards run in reverse order, so the relations finish their update before the clone's own
    // update is cancelled.
    ScopeExit endRelations([relations] { relations->EndUpdate(); });
    relations->Assign(view->DataController()->GetRelations());
    clone->DataController()->SetMasterRelation(ARelation, AMasterRecordIndex);
    clone->SetLevel(this);
  }
  // The clone is entered with the view it was made from, which may be the handler's choice and not
  // FGridView.
  view->AddClone(clone);
  return clone;
}

// ---- properties -----------------------------------------------------------------------------------------------------

void TcxGridLevel::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(true);
}

void TcxGridLevel::SetMaxDetailHeight(int32_t Value) {
  // A negative height becomes 0, which CheckHeight takes as no limit.
  if (Value < 0) Value = 0;
  if (FMaxDetailHeight == Value) return;
  FMaxDetailHeight = Value;
  Changed(true);
}

void TcxGridLevel::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  // The data is linked before the parent's view hears of the new detail. Hiding goes the other way
  // round: the link is cut at the very end, after the focus has been checked.
  if (Value && FGridView) LinkDataController(true, !IsTop());
  if (FParent) FParent->VisibleItemsChanged(this);
  if (!Value)
    SetActive(false);
  else if (FControl && !FControl->ActiveLevel())
    SetActive(true);
  Changed(true);
  if (FControl) FControl->CheckFocusedView();
  if (!Value && FGridView) LinkDataController(false, !IsTop());
}

void TcxGridLevel::Changed(bool ASizeChanged) {
  // Without a grid, or while the level is being destroyed, there is nothing to lay out; setters
  // can therefore call this at any time.
  if (!FControl || IsDestroying()) return;
  if (ASizeChanged)
    FControl->InvalidateSize();
  else
    FControl->InvalidateLayout();
}

void TcxGridLevel::CheckHeight(int32_t& AHeight) {
  if (AHeight < 0) AHeight = 0;
  // With a maximum of 200 a height of 350 becomes 200 and 150 stays; a maximum of 0 leaves both.
  if (FMaxDetailHeight != 0 && FMaxDetailHeight < AHeight) AHeight = FMaxDetailHeight;
}

TClass TcxGridLevel::GetItemClass() { return TcxGridLevel::StaticClass(); }

TClass TcxGridLevel::GetStylesClass() { return TcxGridLevelStyles::StaticClass(); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridLevelOptions)
RTL_DEFINE_CLASS(TcxGridLevelStyles)
RTL_DEFINE_CLASS(TcxGridLevel)
