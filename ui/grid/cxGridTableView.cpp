// The rows-and-columns view: columns, options, preview, styles, rows and view data.
#include "ui/grid/cxGridTableView.h"

#include <algorithm>

#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/base/dxOffice11.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxEdit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

// Stores a new option value and tells the owner, but does nothing when the value is unchanged, so
// writing the same value twice costs no second update. T is deduced from both the field and the
// value, so the two must have exactly the same type. Callers normalise the value before the call:
// a HeaderHeight of -5 arrives here as 0 and, if the field is already 0, raises no change.
template <class T>
void SetTableViewOption(TcxCustomGridOptions* AOptions, T& AField, T AValue, TcxGridViewChangeKind AKind) {
  if (AField == AValue) return;
  AField = AValue;
  AOptions->Changed(AKind);
}

// Lower bound shared by the heights, widths, indents and line counts below: -3 becomes 0, and 0 or
// more passes through unchanged.
int32_t NotNegative(int32_t AValue) { return AValue < 0 ? 0 : AValue; }

// The view whose data controller holds a summary item or link.
TcxGridTableView* SummaryGridView(TcxCustomDataSummaryItem* AItem) {
  // A data controller that does not belong to a grid, or one whose view is of another kind, fails
  // one of the two casts. Both cases come back as null, and WriteSummaryColumn then treats the
  // item as having no view to search.
  auto* design = dynamic_cast<IcxGridDataControllerDesign*>(AItem->GetDataController());
  return design ? dynamic_cast<TcxGridTableView*>(design->GetGridView()) : nullptr;
}

// The same text is published as a property name on both summary item classes and used as the
// stored name in GetStoredProperties, so the reader and the writer below must agree on it.
constexpr const char* kSummaryColumnProperty = "Column";

// A summary item is stored with its column's name instead of a pointer, because the pointer means
// nothing in a later session. An item without a linked column is stored as an empty name, which
// WriteSummaryColumn turns back into a null link. Other property names leave AValue untouched.
void ReadSummaryColumn(TcxCustomDataSummaryItem* AItem, const String& AName, Variant& AValue) {
  if (AName != kSummaryColumnProperty) return;
  auto* column = dynamic_cast<TcxGridColumn*>(AItem->ItemLink());
  AValue = Variant(column ? column->GetStoredObjectName() : String());
}

// Reverses ReadSummaryColumn by looking the stored name up among the items of the view that owns
// the summary. The columns must therefore already exist in the view when summary items are
// restored. An empty name, or an item whose data controller has no table view, clears the link.
void WriteSummaryColumn(TcxCustomDataSummaryItem* AItem, const String& AName, const Variant& AValue) {
  if (AName != kSummaryColumnProperty) return;
  TcxGridTableView* view = SummaryGridView(AItem);
  const String name = AValue.AsString();
  AItem->SetItemLink(view && !name.empty() ? view->FindItemByStoredName(name) : nullptr);
}

}  // namespace

// ---- TcxGridColumnOptions ------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridColumnOptions) {
  using C = TcxGridColumnOptions;
  // A property whose value equals its Default is left out of the form file, so each Default has to
  // match the initial value of its field. If they differed, a column saved with the default value
  // would load with the other one.
  prop("CellMerging", &C::CellMerging, &C::SetCellMerging).Default(false);
  prop("Grouping", &C::Grouping, &C::SetGrouping).Default(true);
  prop("HorzSizing", &C::HorzSizing, &C::SetHorzSizing).Default(true);
  prop("Moving", &C::Moving, &C::SetMoving).Default(true);
  prop("SortByDisplayText", &C::SortByDisplayText, &C::SetSortByDisplayText).Default(isbtDefault);
  prop("Sorting", &C::Sorting, &C::SetSorting).Default(true);
}

void TcxGridColumnOptions::SetCellMerging(bool Value) {
  if (FCellMerging == Value) return;
  FCellMerging = Value;
  Changed(vcLayout);
}

void TcxGridColumnOptions::SetHorzSizing(bool Value) {
  if (FHorzSizing == Value) return;
  FHorzSizing = Value;
  Changed(vcLayout);
}

// The two options declared at this level go through their setters, so a real difference raises
// Changed(vcLayout) and an equal value raises nothing. The other published options are left to the
// inherited Assign, which also deals with a source of another class.
void TcxGridColumnOptions::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridColumnOptions*>(Source)) {
    SetCellMerging(source->CellMerging());
    SetHorzSizing(source->HorzSizing());
  }
  inherited::Assign(Source);
}

// ---- TcxGridColumnStyles -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridColumnStyles) {
  using C = TcxGridColumnStyles;
  prop("Footer", &C::Footer, &C::SetFooter);
  prop("Header", &C::Header, &C::SetHeader);
}

void TcxGridColumnStyles::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxGridColumnStyles*>(Source)) {
    SetFooter(source->Footer());
    SetHeader(source->Header());
    // Handlers are plain fields here and are copied without a Changed call, unlike the two styles
    // above, which go through setters.
    OnGetFooterStyle = source->OnGetFooterStyle;
    OnGetFooterStyleEx = source->OnGetFooterStyleEx;
    OnGetHeaderStyle = source->OnGetHeaderStyle;
  }
}

// Makes a column fall back on its view: the defaults for a column's footer or header are whatever
// the view's own styles resolve for that column. Other indexes, and a column that is not in a
// view, take the inherited defaults. As the view's Resolve methods raise the view's style events,
// those handlers take part whenever these defaults are asked for.
void TcxGridColumnStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  auto* column = static_cast<TcxGridColumn*>(Item());
  TcxGridTableView* view = column->GridView();
  if (!view || (Index != csFooter && Index != csHeader)) {
    inherited::GetDefaultParams(Index, AData, AParams);
    return;
  }
  if (Index == csHeader) {
    view->Styles()->ResolveHeaderParams(column, AParams);
  } else {
    // AData carries the TcxGridRowFooterPos that ResolveFooterParams builds. When it is missing or
    // of another type, the request is treated as one without a row at group level 0.
    auto* pos = dynamic_cast<TcxGridRowFooterPos*>(AData);
    view->Styles()->ResolveFooterParams(pos ? pos->Row : nullptr, column, pos ? pos->FooterGroupLevel : 0, AParams);
  }
}

// The plain event runs first and the Ex event second on the same style variable, so a style set by
// the Ex handler replaces the one chosen by the plain handler. If neither sets one, style stays
// null and ResolveViewParams works without an event style.
void TcxGridColumnStyles::ResolveFooterParams(TcxCustomGridRow* ARow, int32_t AFooterGroupLevel, TcxViewParamsRec& AParams) {
  auto* column = static_cast<TcxGridColumn*>(Item());
  TcxStyle* style = nullptr;
  if (TcxGridTableView* view = column->GridView()) {
    if (OnGetFooterStyle.Assigned()) OnGetFooterStyle(view, ARow, column, style);
    if (OnGetFooterStyleEx.Assigned()) OnGetFooterStyleEx(view, ARow, column, AFooterGroupLevel, style);
  }
  // Packs the row and the group level into one object, since ResolveViewParams takes a single data
  // pointer; GetDefaultParams unpacks it. The object lives on the stack, so nothing may hold on to
  // its address after this call.
  TcxGridRowFooterPos pos(ARow, AFooterGroupLevel);
  ResolveViewParams(csFooter, &pos, style, AParams);
}

// The event is asked only when the column is in a view, because the handler receives that view as
// its sender. Headers depend on no record, so null is passed as data.
void TcxGridColumnStyles::ResolveHeaderParams(TcxViewParamsRec& AParams) {
  auto* column = static_cast<TcxGridColumn*>(Item());
  TcxStyle* style = nullptr;
  if (TcxGridTableView* view = column->GridView(); view && OnGetHeaderStyle.Assigned()) OnGetHeaderStyle(view, column, style);
  ResolveViewParams(csHeader, nullptr, style, AParams);
}

// ---- TcxGridColumn -------------------------------------------------------------------------------------------------

namespace {
// A form's event line on a column or a table view: a different handler is stored and the view told
// (kind property).
template <class O, class E>
auto TableEventSetter(E O::*AField) {
  // The returned lambda captures the pointer to member by value, so one template serves every
  // handler field of a class. Comparing first means that reading a form which sets the same
  // handler again does not mark the view as changed.
  return [AField](O& AObject, E AValue) {
    if (AObject.*AField == AValue) return;
    AObject.*AField = AValue;
    AObject.Changed(vcProperty);
  };
}
}  // namespace

RTL_PUBLISHED(TcxGridColumn) {
  using C = TcxGridColumn;
  prop("BestFitMaxWidth", &C::BestFitMaxWidth, &C::SetBestFitMaxWidth).Default(0);
  // The Stored predicate replaces a fixed Default here, because the default alignment depends on
  // the column's data binding and can differ between columns.
  prop("FooterAlignmentHorz", &C::FooterAlignmentHorz, &C::SetFooterAlignmentHorz).Stored(&C::IsFooterAlignmentHorzStored);
  prop("GroupIndex", &C::GroupIndex, &C::SetGroupIndex).Default(-1);
  prop("HeaderAlignmentHorz", &C::HeaderAlignmentHorz, &C::SetHeaderAlignmentHorz).Stored(&C::IsHeaderAlignmentHorzStored);
  prop("HeaderAlignmentVert", &C::HeaderAlignmentVert, &C::SetHeaderAlignmentVert).Stored(&C::IsHeaderAlignmentVertStored);
  // An empty bitmap is not written, so columns without a glyph add nothing to the form file.
  prop("HeaderGlyph", &C::HeaderGlyph, &C::SetHeaderGlyph).Stored([](C& c) { return !c.HeaderGlyph()->Empty(); });
  prop("HeaderGlyphAlignmentHorz", &C::HeaderGlyphAlignmentHorz, &C::SetHeaderGlyphAlignmentHorz).Default(taLeftJustify);
  prop("HeaderGlyphAlignmentVert", &C::HeaderGlyphAlignmentVert, &C::SetHeaderGlyphAlignmentVert).Default(vaCenter);
  prop("Hidden", &C::Hidden, &C::SetHidden).Stored(&C::IsHiddenStoredProp);
  prop("MinWidth", &C::MinWidth, &C::SetMinWidth).Default(20);
  prop("Options", &C::Options, &C::SetOptions);
  prop("SortIndex", &C::SortIndex, &C::SetSortIndex).Default(-1);
  prop("SortOrder", &C::SortOrder, &C::SetSortOrder).Stored(&C::IsSortOrderStored);
  prop("Styles", &C::Styles, &C::SetStyles);
  prop("Summary", &C::Summary, &C::SetSummary);
  prop("Width", &C::Width, &C::SetWidth).Stored(&C::IsWidthStored);
  event("OnCompareValuesForCellMerging", &C::OnCompareValuesForCellMerging,
        TableEventSetter<C>(&C::OnCompareValuesForCellMerging));
  event("OnCustomDrawFooterCell", &C::OnCustomDrawFooterCell, TableEventSetter<C>(&C::OnCustomDrawFooterCell));
  event("OnCustomDrawHeader", &C::OnCustomDrawHeader, TableEventSetter<C>(&C::OnCustomDrawHeader));
  event("OnHeaderClick", &C::OnHeaderClick, TableEventSetter<C>(&C::OnHeaderClick));
  // A pointer to an inherited member has the base class in its type, so the base has to be named
  // as the template argument for this and the next event. The lambda then takes the column by
  // reference to that base.
  event("OnGetFilterDisplayText", &C::OnGetFilterDisplayText,
        TableEventSetter<TcxCustomGridTableItem>(&TcxCustomGridTableItem::OnGetFilterDisplayText));
  event("OnGetFilterValues", &C::OnGetFilterValues,
        TableEventSetter<TcxCustomGridTableItem>(&TcxCustomGridTableItem::OnGetFilterValues));
}

// The inherited part is created first and DestroySubClasses undoes the steps in reverse. OnChange
// is connected as soon as the bitmap exists, so a picture loaded later reaches HeaderGlyphChanged
// and causes a new layout. The summary's class comes from GetSummaryClass, which lets a descendant
// supply its own.
void TcxGridColumn::CreateSubClasses() {
  inherited::CreateSubClasses();
  FHeaderGlyph = New<TBitmap>();
  FHeaderGlyph->OnChange = TNotifyEvent(this, &TcxGridColumn::HeaderGlyphChanged);
  FSummary = CreateAs<TcxGridColumnSummary>(GetSummaryClass(), this);
}

// The column's own objects go before the inherited ones, the mirror image of CreateSubClasses.
void TcxGridColumn::DestroySubClasses() {
  FreeAndNil(FSummary);
  FreeAndNil(FHeaderGlyph);
  inherited::DestroySubClasses();
}

void TcxGridColumn::HeaderGlyphChanged(TObject*) { Changed(vcLayout); }

// Copies the picture into the bitmap the column owns and does not take over the caller's object.
// The caller keeps ownership of Value, and the OnChange link made in CreateSubClasses stays in
// place.
void TcxGridColumn::SetHeaderGlyph(TBitmap* Value) { FHeaderGlyph->Assign(Value); }

void TcxGridColumn::SetHeaderGlyphAlignmentHorz(TAlignment Value) {
  if (FHeaderGlyphAlignmentHorz == Value) return;
  FHeaderGlyphAlignmentHorz = Value;
  Changed(vcLayout);
}

void TcxGridColumn::SetHeaderGlyphAlignmentVert(TcxAlignmentVert Value) {
  if (FHeaderGlyphAlignmentVert == Value) return;
  FHeaderGlyphAlignmentVert = Value;
  Changed(vcLayout);
}

namespace {
// Takes the alignment that suits the bound data from the binding's default values provider. A
// column without a binding or without a provider is aligned to the left.
TAlignment DefaultFooterAlignment(const TcxGridColumn* AColumn) {
  TcxGridItemDataBinding* binding = AColumn->DataBinding();
  TcxCustomEditDefaultValuesProvider* provider = binding ? binding->DefaultValuesProvider() : nullptr;
  return provider ? provider->GetDefaultAlignment() : taLeftJustify;
}
}  // namespace

// Until an alignment is assigned, the answer is computed on each call, so it follows a change of
// the data binding. Once FIsFooterAlignmentHorzAssigned is set, the stored value wins.
TAlignment TcxGridColumn::FooterAlignmentHorz() const {
  return FIsFooterAlignmentHorzAssigned ? FFooterAlignmentHorz : DefaultFooterAlignment(this);
}

void TcxGridColumn::SetFooterAlignmentHorz(TAlignment Value) {
  // Setting the value already in effect does not mark the alignment as assigned, so the column
  // keeps following its data. While loading, the value is taken even if it matches, because the
  // binding that supplies the default may not have its final state yet.
  if (Value == FooterAlignmentHorz() && !IsLoading()) return;
  FFooterAlignmentHorz = Value;
  FIsFooterAlignmentHorzAssigned = true;
  Changed(vcLayout);
}

// Even an assigned alignment is left out of the form when it matches the current default. For
// example, an assigned taRightJustify is not written while the binding also gives taRightJustify,
// but is written once the binding's default becomes taLeftJustify.
bool TcxGridColumn::IsFooterAlignmentHorzStored() const {
  return FIsFooterAlignmentHorzAssigned && FFooterAlignmentHorz != DefaultFooterAlignment(this);
}

int32_t TcxGridColumn::CalculateBestFitWidth() {
  int32_t result = inherited::CalculateBestFitWidth();
  TcxGridTableView* view = GridView();
  auto* info = view ? dynamic_cast<TcxGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  if (!info) return result;
  // The cells' grid lines take their share of the column.
  const TcxBorders borders = info->GetCellBorders(HasRightCellEdge());
  if (borders.Contains(bLeft)) result += info->GetGridLineWidth();
  if (borders.Contains(bRight)) result += info->GetGridLineWidth();
  // A column that is not shown has no header or footer cells to measure, and a view that is not
  // visible may have none laid out, so the width of the cells is the answer.
  if (VisibleIndex() == -1 || !view->IsVisible()) return result;
  // Scans a container for the cell of this column. A null container is accepted, so callers need
  // not check whether that part of the view has been created.
  auto widen = [&](TcxGridColumnContainerViewInfo* AContainer) {
    if (!AContainer) return;
    for (int32_t i = 0; i < AContainer->Count(); ++i)
      if (AContainer->Items(i)->Column() == this) result = std::max(result, AContainer->Items(i)->GetBestFitWidth());
  };
  if (view->OptionsView()->Header()) widen(info->HeaderViewInfo());
  if (view->OptionsView()->Footer()) widen(info->FooterViewInfo());
  // The group footers of the rows shown.
  if (TcxGridRowsViewInfo* rows = info->RowsViewInfo())
    for (int32_t i = 0; i < rows->Count(); ++i)
      if (auto* row = dynamic_cast<TcxCustomGridRowViewInfo*>(rows->Items(i)))
        for (int32_t j = 0; j < row->FooterCount(); ++j) widen(row->Footers(j));
  return result;
}

// Besides the inherited reasons, a column counts as fixed while the controller reports it fixed
// during horizontal sizing. This is a temporary state, so the answer must not be cached across a
// resize.
bool TcxGridColumn::HasFixedWidthNow() {
  if (inherited::HasFixedWidthNow()) return true;
  auto* controller = GridView() ? dynamic_cast<TcxGridTableController*>(GridView()->Controller()) : nullptr;
  return controller && controller->IsColumnFixedDuringHorzSizing(this);
}

bool TcxGridColumn::IsLeftmost() { return GridView() && VisibleIndex() == 0; }

// The test against -1 matters when no column is visible: VisibleColumnCount() - 1 is then -1 as
// well, and a hidden column with index -1 would pass for the rightmost one.
bool TcxGridColumn::IsRightmost() { return GridView() && VisibleIndex() != -1 && VisibleIndex() == GridView()->VisibleColumnCount() - 1; }

// The left edge is derived from the border set the view info returns for a cell, and that set
// depends on whether the cell has a right edge. Without a view or a table view info the answer is
// false.
bool TcxGridColumn::HasLeftCellEdge() {
  auto* info = GridView() ? dynamic_cast<TcxGridTableViewInfo*>(GridView()->ViewInfo()) : nullptr;
  return info && info->GetCellBorders(HasRightCellEdge()).Contains(bLeft);
}

// Copies the widths on screen into the columns' Width properties. This matters only with
// ColumnAutoWidth, where the displayed widths are worked out by the layout and may differ from the
// stored ones; otherwise, and before there is a header, it does nothing.
void TcxGridColumn::StoreDisplayedWidths() {
  TcxGridTableView* view = GridView();
  auto* info = view ? dynamic_cast<TcxGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  if (!info || !view->OptionsView()->ColumnAutoWidth() || !info->HeaderViewInfo()) return;
  TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
  // The widths are read first: each Width written lays the view out again.
  std::vector<std::pair<TcxGridColumn*, int32_t>> widths;
  for (int32_t i = 0; i < header->Count(); ++i) {
    TcxGridColumnHeaderViewInfo* cell = header->Items(i);
    // A cell that has not been calculated has no reliable width yet, so its column keeps its
    // stored value.
    if (!cell->Calculated()) continue;
    // The first cell carries the level indents in front of its column.
    const int32_t indent = cell->Column() == view->VisibleColumns(0) ? info->GetLevelIndentsWidth() : 0;
    // For a first visible column displayed 120 wide with 20 of level indents, 100 is stored. If
    // the indent stayed in, storing the displayed widths repeatedly would make that column grow by
    // 20 each time.
    widths.emplace_back(cell->Column(), cell->RealWidth() - indent);
  }
  // Groups the width changes into one update. The ScopeExit guard calls EndUpdate even if a setter
  // throws, so the view is not left locked.
  view->BeginUpdate();
  ScopeExit endUpdate([view] { view->EndUpdate(); });
  for (auto [column, width] : widths) column->SetWidth(width);
}

// The first StoreDisplayedWidths makes the stored widths agree with the screen before one of them
// is changed, so that the new width is weighed against what the user sees. The second call records
// the widths as they are displayed after the change. Without ColumnAutoWidth both calls return at
// once and only the inherited change remains.
void TcxGridColumn::ForceWidth(int32_t Value) {
  StoreDisplayedWidths();
  inherited::ForceWidth(Value);
  StoreDisplayedWidths();
  Changed(vcSize);
}

void TcxGridColumn::FireCustomDrawHeader(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawHeader.Assigned()) OnCustomDrawHeader(GridView(), ACanvas, AViewInfo, ADone);
}

void TcxGridColumn::FireCustomDrawFooterCell(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawFooterCell.Assigned()) OnCustomDrawFooterCell(GridView(), ACanvas, AViewInfo, ADone);
}

// Two neighbouring cells may merge when they share the same properties object and that object
// finds their values equal. The objects are compared by address, so null or two separate objects
// give false even for identical values. The event runs last with that answer in its final
// argument, so a handler can overrule it in either direction.
bool TcxGridColumn::CompareValuesForCellMerging(TcxCustomEditProperties* AProperties1, const Variant& AValue1,
                                                TcxCustomEditProperties* AProperties2, const Variant& AValue2) {
  bool equal = AProperties1 && AProperties1 == AProperties2 && AProperties1->AreEditValuesEqual(AValue1, AValue2);
  if (OnCompareValuesForCellMerging.Assigned())
    OnCompareValuesForCellMerging(this, AProperties1, AValue1, AProperties2, AValue2, equal);
  return equal;
}

// Narrows the inherited result to the table view. The static cast depends on columns being placed
// only in table views, and it passes null through for a column without a view.
TcxGridTableView* TcxGridColumn::GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridTableItem::GridView()); }

// Detaches the column from the selection and from the preview while its view and controller can
// still be reached, before the inherited teardown. Otherwise the controller or the preview could
// keep a pointer to a destroyed column.
void TcxGridColumn::BeforeDestruction() {
  SetSelected(false);
  SetIsPreview(false);
  inherited::BeforeDestruction();
}

// The field is written before the controller is told, so ColumnSelectedChanged already sees the
// new state. The layout change follows even for a column without a controller.
void TcxGridColumn::SetSelected(bool Value) {
  if (FSelected == Value) return;
  FSelected = Value;
  if (GridView())
    if (auto* controller = dynamic_cast<TcxGridTableController*>(GridView()->Controller()))
      controller->ColumnSelectedChanged(this);
  Changed(vcLayout);
}

// Moving the focus to another column makes that column the whole column selection and the anchor
// for extending a range. If this column already has the focus, an existing multi-column selection
// is left alone. The selection work is enclosed in one update, which ends before the inherited
// focusing runs.
void TcxGridColumn::MakeFocused() {
  auto* controller = GridView() ? dynamic_cast<TcxGridTableController*>(GridView()->Controller()) : nullptr;
  if (controller && controller->FocusedItem() != this) {
    TcxGridTableView* view = GridView();
    view->BeginUpdate();
    ScopeExit endUpdate([view] { view->EndUpdate(); });
    controller->ClearColumnSelection();
    SetSelected(true);
    controller->SetCellSelectionAnchor(this);
  }
  inherited::MakeFocused();
}

// The preview role is not stored in the column: the view's preview points at its column, and this
// compares against that pointer. Two columns of a view therefore cannot be the preview at once.
bool TcxGridColumn::IsPreview() const { return GridView() && GridView()->Preview()->Column() == this; }

void TcxGridColumn::SetIsPreview(bool Value) {
  if (!GridView()) return;
  // Turning the role off acts only when this column holds it, so setting false on one column does
  // not remove another column from the preview.
  if (Value)
    GridView()->Preview()->SetColumn(this);
  else if (IsPreview())
    GridView()->Preview()->SetColumn(nullptr);
}

// The column's option alone is not enough: the view must also allow merging, which it refuses with
// an active preview or with row separators. CanEdit uses this result, so turning on a row
// separator can make a merging column editable again.
bool TcxGridColumn::UsesCellMerging() { return Options()->CellMerging() && GridView() && GridView()->AllowsCellMerging(); }

bool TcxGridColumn::HidesOnGrouping() { return GridView() && GridView()->OptionsCustomize()->ColumnHidingOnGrouping(); }

// The column's own handler runs before the view's OnColumnHeaderClick. The view is asked for after
// the first handler has returned.
void TcxGridColumn::FireHeaderClick() {
  if (OnHeaderClick.Assigned()) OnHeaderClick(this);
  if (GridView()) GridView()->FireColumnHeaderClick(this);
}

// A preview column is shown below or above the row's cells and not as a column, so it reports
// itself as not visible and, in GetHidden, as hidden. The underlying inherited values are not
// changed, so they apply again when the column stops being the preview.
bool TcxGridColumn::GetVisible() { return inherited::GetVisible() && !IsPreview(); }

bool TcxGridColumn::GetHidden() { return inherited::GetHidden() || IsPreview(); }

// While the column is the preview, its visibility is a consequence of that role. It is not written
// to the form, since loading it would turn the temporary state into a property of the column;
// IsHiddenStored follows the same rule.
bool TcxGridColumn::IsVisibleStored() { return inherited::IsVisibleStored() && !IsPreview(); }

bool TcxGridColumn::IsHiddenStored() { return inherited::IsHiddenStored() && !IsPreview(); }

// With hiding on grouping turned on, a column at GroupIndex 0 is out of the header, and it returns
// when its GroupIndex goes back to -1. The Visible property itself is not touched.
bool TcxGridColumn::IsVisibleInView() {
  // A grouped column leaves the header when the view hides grouped columns.
  return inherited::IsVisibleInView() && !(GroupIndex() != -1 && HidesOnGrouping());
}

// An editor belongs to one record, while a merged cell stands for several, so a merging column
// cannot be edited.
bool TcxGridColumn::CanEdit() { return inherited::CanEdit() && !UsesCellMerging(); }

bool TcxGridColumn::CanHorzSize() { return inherited::CanHorzSize() && GridView() && GridView()->OptionsCustomize()->ColumnHorzSizing(); }

// The names added here must match those handled in GetStoredPropertyValue and
// SetStoredPropertyValue. A name missing from one of those would be passed on to the inherited
// method.
bool TcxGridColumn::GetStoredProperties(TStrings* AProperties) {
  AProperties->Add("GroupIndex");
  AProperties->Add("Width");
  return inherited::GetStoredProperties(AProperties);
}

void TcxGridColumn::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "GroupIndex")
    AValue = Variant(GroupIndex());
  else if (AName == "Width")
    AValue = Variant(Width());
  else
    inherited::GetStoredPropertyValue(AName, AValue);
}

// Restores through the property setters, so a loaded group index or width has the same effects as
// one set in code. Unrecognised names go to the inherited method.
void TcxGridColumn::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName == "GroupIndex")
    SetGroupIndex(AValue.AsInteger());
  else if (AName == "Width")
    SetWidth(AValue.AsInteger());
  else
    inherited::SetStoredPropertyValue(AName, AValue);
}

// Copies what is declared at this level and then leaves the rest to the inherited Assign, which
// also runs for a source of another class. The glyph and the summary are copied by content, so the
// two columns share no objects.
void TcxGridColumn::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridColumn*>(Source)) {
    // Through the getter, so that a source's default alignment arrives as a value.
    SetFooterAlignmentHorz(source->FooterAlignmentHorz());
    SetHeaderGlyph(source->HeaderGlyph());
    SetHeaderGlyphAlignmentHorz(source->HeaderGlyphAlignmentHorz());
    SetHeaderGlyphAlignmentVert(source->HeaderGlyphAlignmentVert());
    SetSummary(source->Summary());
    OnCompareValuesForCellMerging = source->OnCompareValuesForCellMerging;
    OnCustomDrawFooterCell = source->OnCustomDrawFooterCell;
    OnCustomDrawHeader = source->OnCustomDrawHeader;
    OnHeaderClick = source->OnHeaderClick;
  }
  inherited::Assign(Source);
}

// ---- TcxGridColumnSummary ------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridColumnSummary) {
  using C = TcxGridColumnSummary;
  // These six properties hold no values of their own: they read and write summary items in the
  // data controller. Stored(false) keeps them out of the form, where they would duplicate those
  // items.
  prop("FooterKind", &C::FooterKind, &C::SetFooterKind).Stored(false);
  prop("FooterFormat", &C::FooterFormat, &C::SetFooterFormat).Stored(false);
  prop("GroupFooterKind", &C::GroupFooterKind, &C::SetGroupFooterKind).Stored(false);
  prop("GroupFooterFormat", &C::GroupFooterFormat, &C::SetGroupFooterFormat).Stored(false);
  prop("GroupKind", &C::GroupKind, &C::SetGroupKind).Stored(false);
  prop("GroupFormat", &C::GroupFormat, &C::SetGroupFormat).Stored(false);
}

// Footer kinds and formats live in the footer items of the data summary. The group footer and the
// group row share the default group items and are told apart by the position that accompanies each
// call. Callers must accept null.
TcxDataSummaryItems* TcxGridColumnSummary::SummaryItemsAt(TPlace APlace) const {
  // A column outside a view has no field, so nothing to show or change.
  TcxCustomDataController* dc = Item()->GridView() && Item()->Index() >= 0 ? Item()->DataController() : nullptr;
  if (!dc) return nullptr;
  TcxDataSummary* summary = dc->Summary();
  if (APlace == spkFooter) return summary->FooterSummaryItems();
  return summary->DefaultGroupSummaryItems();
}

// A column that cannot reach its data controller reports skNone, and GetFormat reports an empty
// string, so the properties can be read before the column joins a view.
TcxSummaryKind TcxGridColumnSummary::GetKind(TPlace APlace) const {
  TcxDataSummaryItems* items = SummaryItemsAt(APlace);
  return items ? items->GetItemKind(Item()->Index(), PositionAt(APlace)) : skNone;
}

// Without a view the value is dropped and not remembered, so summaries have to be set after the
// column has been added to its view.
void TcxGridColumnSummary::SetKind(TPlace APlace, TcxSummaryKind Value) {
  if (TcxDataSummaryItems* items = SummaryItemsAt(APlace)) items->SetItemKind(Item()->Index(), PositionAt(APlace), Value);
}

String TcxGridColumnSummary::GetFormat(TPlace APlace) const {
  TcxDataSummaryItems* items = SummaryItemsAt(APlace);
  return items ? items->GetItemFormat(Item()->Index(), PositionAt(APlace)) : String();
}

void TcxGridColumnSummary::SetFormat(TPlace APlace, const String& Value) {
  if (TcxDataSummaryItems* items = SummaryItemsAt(APlace)) items->SetItemFormat(Item()->Index(), PositionAt(APlace), Value);
}

// Goes through the three places one by one, using the getters and setters above, so the copied
// values end up as summary items in this column's data controller. The target must already be in a
// view, or the writes do nothing.
void TcxGridColumnSummary::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridColumnSummary*>(Source)) {
    for (TPlace place : {spkFooter, spkGroupFooter, spkGroup}) {
      SetFormat(place, source->GetFormat(place));
      SetKind(place, source->GetKind(place));
    }
  } else {
    inherited::Assign(Source);
  }
}

// ---- summary items -------------------------------------------------------------------------------------------------

template <class TBase>
TcxGridColumn* TcxGridColumnSummaryBinding<TBase>::Column() const {
  // The link is a general item pointer. The dynamic cast gives null both when nothing is linked
  // and when the linked item is not a grid column.
  return dynamic_cast<TcxGridColumn*>(this->ItemLink());
}

template <class TBase>
bool TcxGridColumnSummaryBinding<TBase>::GetStoredProperties(TStrings* AProperties) {
  // The column is the one property listed here, and the base's own method is not called.
  AProperties->Add(kSummaryColumnProperty);
  return true;
}

template <class TBase>
void TcxGridColumnSummaryBinding<TBase>::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  ReadSummaryColumn(this, AName, AValue);
}

template <class TBase>
void TcxGridColumnSummaryBinding<TBase>::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  WriteSummaryColumn(this, AName, AValue);
}

// The member templates are defined in this source, so other sources can link against them only
// through these explicit instantiations. Using the binding with another base class needs another
// line here.
template class TcxGridColumnSummaryBinding<TcxDataSummaryItem>;
template class TcxGridColumnSummaryBinding<TcxDataSummaryGroupItemLink>;

RTL_PUBLISHED(TcxGridTableSummaryItem) {
  prop("Column", &TcxGridTableSummaryItem::Column, &TcxGridTableSummaryItem::SetColumn);
}

RTL_PUBLISHED(TcxGridTableSummaryGroupItemLink) {
  prop("Column", &TcxGridTableSummaryGroupItemLink::Column, &TcxGridTableSummaryGroupItemLink::SetColumn);
}

// ---- TcxGridTableOptionsBehavior ------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridTableOptionsBehavior) {
  using C = TcxGridTableOptionsBehavior;
  prop("BestFitMaxRecordCount", &C::BestFitMaxRecordCount, &C::SetBestFitMaxRecordCount).Default(0);
  prop("ColumnHeaderHints", &C::ColumnHeaderHints, &C::SetColumnHeaderHints).Default(true);
  prop("CopyPreviewToClipboard", &C::CopyPreviewToClipboard, &C::SetCopyPreviewToClipboard).Default(true);
  prop("ExpandMasterRowOnDblClick", &C::ExpandMasterRowOnDblClick, &C::SetExpandMasterRowOnDblClick).Default(true);
  prop("FocusCellOnCycle", &C::FocusCellOnCycle, &C::SetFocusCellOnCycle).Default(false);
  prop("PullFocusing", &C::PullFocusing, &C::SetPullFocusing).Default(false);
}

void TcxGridTableOptionsBehavior::SetColumnHeaderHints(bool Value) { SetTableViewOption(this, FColumnHeaderHints, Value, vcProperty); }
void TcxGridTableOptionsBehavior::SetCopyPreviewToClipboard(bool Value) {
  SetTableViewOption(this, FCopyPreviewToClipboard, Value, vcProperty);
}
void TcxGridTableOptionsBehavior::SetExpandMasterRowOnDblClick(bool Value) {
  SetTableViewOption(this, FExpandMasterRowOnDblClick, Value, vcProperty);
}

// Uses the setters, so an option that already has the source's value raises no change. The
// remaining behaviour options are left to the inherited Assign.
void TcxGridTableOptionsBehavior::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridTableOptionsBehavior*>(Source)) {
    SetColumnHeaderHints(source->ColumnHeaderHints());
    SetCopyPreviewToClipboard(source->CopyPreviewToClipboard());
    SetExpandMasterRowOnDblClick(source->ExpandMasterRowOnDblClick());
  }
  inherited::Assign(Source);
}

// ---- TcxGridTableOptionsCustomize -----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridTableOptionsCustomize) {
  using C = TcxGridTableOptionsCustomize;
  // The published name differs from the accessor: the base works with items, which this view
  // presents as columns. Form files hold the published names, so renaming one breaks loading of
  // saved forms, while renaming an accessor does not.
  prop("ColumnFiltering", &C::ItemFiltering, &C::SetItemFiltering).Default(true);
  prop("ColumnGrouping", &C::ItemGrouping, &C::SetItemGrouping).Default(true);
  prop("ColumnHiding", &C::ItemHiding, &C::SetItemHiding).Default(false);
  prop("ColumnHidingOnGrouping", &C::ColumnHidingOnGrouping, &C::SetColumnHidingOnGrouping).Default(true);
  prop("ColumnHorzSizing", &C::ColumnHorzSizing, &C::SetColumnHorzSizing).Default(true);
  prop("ColumnMoving", &C::ItemMoving, &C::SetItemMoving).Default(true);
  prop("ColumnSorting", &C::ItemSorting, &C::SetItemSorting).Default(true);
  prop("ColumnsQuickCustomization", &C::ItemsQuickCustomization, &C::SetItemsQuickCustomization).Default(false);
  prop("ColumnsQuickCustomizationMaxDropDownCount", &C::ItemsQuickCustomizationMaxDropDownCount,
       &C::SetItemsQuickCustomizationMaxDropDownCount)
      .Default(0);
  prop("DataRowSizing", &C::DataRowSizing, &C::SetDataRowSizing).Default(false);
  prop("GroupBySorting", &C::GroupBySorting, &C::SetGroupBySorting).Default(false);
  prop("GroupRowSizing", &C::GroupRowSizing, &C::SetGroupRowSizing).Default(false);
}

void TcxGridTableOptionsCustomize::SetColumnHidingOnGrouping(bool Value) {
  SetTableViewOption(this, FColumnHidingOnGrouping, Value, vcProperty);
}
void TcxGridTableOptionsCustomize::SetColumnHorzSizing(bool Value) { SetTableViewOption(this, FColumnHorzSizing, Value, vcLayout); }
void TcxGridTableOptionsCustomize::SetDataRowSizing(bool Value) { SetTableViewOption(this, FDataRowSizing, Value, vcProperty); }
void TcxGridTableOptionsCustomize::SetGroupRowSizing(bool Value) { SetTableViewOption(this, FGroupRowSizing, Value, vcProperty); }

// Switching the mode starts from a clean state: grouped columns are made visible, and grouping and
// sorting are cleared, all in one update. This happens in both directions, so turning the option
// off also drops the current grouping.
void TcxGridTableOptionsCustomize::SetGroupBySorting(bool Value) {
  if (FGroupBySorting == Value) return;
  FGroupBySorting = Value;
  auto* view = static_cast<TcxGridTableView*>(GridView());
  view->BeginUpdate();
  {
    // The inner block ends the update before Changed is called below, so that notification comes
    // after the grouping has been rebuilt and not inside the lock.
    ScopeExit end([view] { view->EndUpdate(); });
    // Must come before ClearGrouping, because grouped columns are recognised by a GroupIndex other
    // than -1 and clearing the grouping resets it.
    for (int32_t i = 0; i < view->ColumnCount(); ++i)
      if (view->Columns(i)->GroupIndex() != -1) view->Columns(i)->SetVisible(true);
    view->DataController()->Groups()->ClearGrouping();
    view->DataController()->ClearSorting(false);
  }
  Changed(vcProperty);
}

// Grouping and sorting are lost if GroupBySorting differs between the two, since SetGroupBySorting
// clears them. Grouping meant to survive has to be applied after this call.
void TcxGridTableOptionsCustomize::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridTableOptionsCustomize*>(Source)) {
    SetColumnHidingOnGrouping(source->ColumnHidingOnGrouping());
    SetColumnHorzSizing(source->ColumnHorzSizing());
    SetDataRowSizing(source->DataRowSizing());
    SetGroupBySorting(source->GroupBySorting());
    SetGroupRowSizing(source->GroupRowSizing());
  }
  inherited::Assign(Source);
}

// ---- TcxGridTableOptionsSelection ----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridTableOptionsSelection) {
  using C = TcxGridTableOptionsSelection;
  prop("CellMultiSelect", &C::CellMultiSelect, &C::SetCellMultiSelect).Default(false);
  prop("CellSelect", &C::CellSelect, &C::SetCellSelect).Stored(&C::IsCellSelectStored);
}

// Selecting several cells requires cell selection and multiple selection, and excludes inverted
// selection. Turning it on gives CellSelect true, InvertSelect false, MultiSelect true; turning it
// off gives true, true, false. The earlier values of these three are not remembered.
void TcxGridTableOptionsSelection::SetCellMultiSelect(bool Value) {
  if (FCellMultiSelect == Value) return;
  FCellMultiSelect = Value;
  // The inherited setters are named explicitly so the guards in the overriding setters below are
  // skipped. When the mode is turned on the field is already true, and going through the guards is
  // not needed to reach a consistent state.
  inherited::SetCellSelect(true);
  inherited::SetInvertSelect(!Value);
  inherited::SetMultiSelect(Value);
  Changed(vcProperty);
}

// While CellMultiSelect is on, an attempt to turn cell selection off is ignored without notice.
// The next two setters protect InvertSelect and MultiSelect in the same way, so CellMultiSelect
// has to be turned off first.
void TcxGridTableOptionsSelection::SetCellSelect(bool Value) {
  if (FCellMultiSelect && !Value) return;
  inherited::SetCellSelect(Value);
}

void TcxGridTableOptionsSelection::SetInvertSelect(bool Value) {
  if (FCellMultiSelect && Value) return;
  inherited::SetInvertSelect(Value);
}

void TcxGridTableOptionsSelection::SetMultiSelect(bool Value) {
  if (FCellMultiSelect && !Value) return;
  inherited::SetMultiSelect(Value);
}

// The mode is copied before the inherited options. Turning it off forces values on the three
// dependent options, and the inherited part must come afterwards to bring in the source's own
// values for them.
void TcxGridTableOptionsSelection::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridTableOptionsSelection*>(Source)) SetCellMultiSelect(source->CellMultiSelect());
  inherited::Assign(Source);
}

// ---- TcxGridTableOptionsView ---------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridTableOptionsView) {
  using C = TcxGridTableOptionsView;
  // The Default values here must equal the initial values of the fields, as a value equal to its
  // default is not written to the form.
  prop("CellAutoHeight", &C::CellAutoHeight, &C::SetCellAutoHeight).Default(false);
  prop("CellTextMaxLineCount", &C::CellTextMaxLineCount, &C::SetCellTextMaxLineCount).Default(0);
  prop("ColumnAutoWidth", &C::ColumnAutoWidth, &C::SetColumnAutoWidth).Default(false);
  prop("DataRowHeight", &C::DataRowHeight, &C::SetDataRowHeight).Default(0);
  prop("ExpandButtonsForEmptyDetails", &C::ExpandButtonsForEmptyDetails, &C::SetExpandButtonsForEmptyDetails).Default(true);
  prop("Footer", &C::Footer, &C::SetFooter).Default(false);
  prop("FooterAutoHeight", &C::FooterAutoHeight, &C::SetFooterAutoHeight).Default(false);
  prop("GridLineColor", &C::GridLineColor, &C::SetGridLineColor).Default(clDefault);
  prop("GridLines", &C::GridLines, &C::SetGridLines).Default(glBoth);
  prop("GroupByBox", &C::GroupByBox, &C::SetGroupByBox).Default(true);
  prop("GroupFooters", &C::GroupFooters, &C::SetGroupFooters).Default(gfInvisible);
  prop("GroupRowHeight", &C::GroupRowHeight, &C::SetGroupRowHeight).Default(0);
  prop("GroupRowStyle", &C::GroupRowStyle, &C::SetGroupRowStyle).Default(grsStandard);
  prop("Header", &C::Header, &C::SetHeader).Default(true);
  prop("HeaderAutoHeight", &C::ItemCaptionAutoHeight, &C::SetItemCaptionAutoHeight).Default(false);
  prop("HeaderEndEllipsis", &C::ItemCaptionEndEllipsis, &C::SetItemCaptionEndEllipsis).Default(false);
  prop("HeaderHeight", &C::HeaderHeight, &C::SetHeaderHeight).Default(0);
  prop("Indicator", &C::Indicator, &C::SetIndicator).Default(false);
  prop("IndicatorWidth", &C::IndicatorWidth, &C::SetIndicatorWidth).Default(12);
  prop("NewItemRow", &C::NewItemRow, &C::SetNewItemRow).Default(false);
  // The text comes from a translated resource, so no constant can serve as its default and a
  // predicate decides whether it is stored.
  prop("NewItemRowInfoText", &C::NewItemRowInfoText, &C::SetNewItemRowInfoText).Stored(&C::IsNewItemRowInfoTextStored);
  prop("NewItemRowSeparatorColor", &C::NewItemRowSeparatorColor, &C::SetNewItemRowSeparatorColor).Default(clDefault);
  prop("NewItemRowSeparatorWidth", &C::NewItemRowSeparatorWidth, &C::SetNewItemRowSeparatorWidth).Default(6);
  prop("RowSeparatorColor", &C::RowSeparatorColor, &C::SetRowSeparatorColor).Default(clDefault);
  prop("RowSeparatorWidth", &C::RowSeparatorWidth, &C::SetRowSeparatorWidth).Default(0);
}

// The translated text is read once, at construction, and kept as the default beside the current
// text. A language change later on does not alter the text of an existing view.
TcxGridTableOptionsView::TcxGridTableOptionsView(TcxCustomGridView* AGridView) : TcxCustomGridTableOptionsView(AGridView) {
  FDefaultNewItemRowInfoText = TranslateString(scxGridNewItemRowInfoText);
  FNewItemRowInfoText = FDefaultNewItemRowInfoText;
}

TcxGridTableView* TcxGridTableOptionsView::TableView() const { return static_cast<TcxGridTableView*>(GridView()); }

// Produces one setter for each entry of CX_TABLE_VIEW_BOOLS, with the change kind that the entry
// names. A simple Boolean option added to that list gets its setter here without further code;
// options with side effects, such as NewItemRow, are written by hand.
#define CX_DEFINE_TABLE_VIEW_BOOL(Name, Default, Kind) \
  void TcxGridTableOptionsView::Set##Name(bool Value) { SetTableViewOption(this, F##Name, Value, Kind); }
CX_TABLE_VIEW_BOOLS(CX_DEFINE_TABLE_VIEW_BOOL)
#undef CX_DEFINE_TABLE_VIEW_BOOL

namespace {
// The rows of a view that has been laid out (their minimum heights need its fonts); nil before that.
TcxGridRowsViewInfo* LaidOutRows(TcxGridTableView* AView) {
  // The dynamic cast also covers a view that has no view info yet, as casting a null pointer gives
  // null.
  auto* info = AView ? dynamic_cast<TcxGridTableViewInfo*>(AView->ViewInfo()) : nullptr;
  return info ? info->RowsViewInfo() : nullptr;
}
}  // namespace

// 0 computes the height from the contents; a positive height is raised to the rows' minimum.
int32_t TcxGridTableOptionsView::CheckDataRowHeight(int32_t AValue) {
  AValue = NotNegative(AValue);
  // If the rows need at least 17, a request for 10 becomes 17, 25 stays 25, and -4 becomes 0,
  // which means automatic. Before the view is laid out the minimum is unknown and 10 is accepted
  // as it is.
  if (TcxGridRowsViewInfo* rows = AValue > 0 ? LaidOutRows(TableView()) : nullptr)
    AValue = std::max(AValue, rows->CalculateDataRowDefaultHeight());
  return AValue;
}

// Applies the data row rule to group rows: negative becomes 0, 0 stays automatic, and a positive
// height is raised to the group rows' default height once a layout exists.
int32_t TcxGridTableOptionsView::CheckGroupRowHeight(int32_t AValue) {
  AValue = NotNegative(AValue);
  if (TcxGridRowsViewInfo* rows = AValue > 0 ? LaidOutRows(TableView()) : nullptr)
    AValue = std::max(AValue, rows->CalculateGroupRowDefaultHeight(true));
  return AValue;
}

void TcxGridTableOptionsView::SetDataRowHeight(int32_t Value) {
  // The value is adjusted before the comparison. With a minimum of 17 already in force, asking for
  // 10 again gives 17 and returns without another layout.
  Value = CheckDataRowHeight(Value);
  if (FDataRowHeight == Value) return;
  FDataRowHeight = Value;
  Changed(vcSize);
  // Heights can be changed outside the property editor, so the designer is told that the form
  // needs saving. The controller may not exist yet while the view is being built.
  if (GridView()->Controller()) GridView()->Controller()->NotifyDesignerModified();
}

void TcxGridTableOptionsView::SetGroupRowHeight(int32_t Value) {
  Value = CheckGroupRowHeight(Value);
  if (FGroupRowHeight == Value) return;
  FGroupRowHeight = Value;
  Changed(vcSize);
  if (GridView()->Controller()) GridView()->Controller()->NotifyDesignerModified();
}

void TcxGridTableOptionsView::SetGridLineColor(TColor Value) { SetTableViewOption(this, FGridLineColor, Value, vcLayout); }
void TcxGridTableOptionsView::SetGridLines(TcxGridLines Value) { SetTableViewOption(this, FGridLines, Value, vcSize); }
void TcxGridTableOptionsView::SetGroupFooters(TcxGridGroupFootersMode Value) { SetTableViewOption(this, FGroupFooters, Value, vcSize); }
void TcxGridTableOptionsView::SetGroupRowStyle(TcxGridGroupRowStyle Value) { SetTableViewOption(this, FGroupRowStyle, Value, vcSize); }
void TcxGridTableOptionsView::SetHeaderHeight(int32_t Value) { SetTableViewOption(this, FHeaderHeight, NotNegative(Value), vcSize); }
void TcxGridTableOptionsView::SetIndicatorWidth(int32_t Value) { SetTableViewOption(this, FIndicatorWidth, NotNegative(Value), vcSize); }
void TcxGridTableOptionsView::SetNewItemRowInfoText(const String& Value) {
  SetTableViewOption(this, FNewItemRowInfoText, Value, vcLayout);
}
void TcxGridTableOptionsView::SetNewItemRowSeparatorColor(TColor Value) {
  SetTableViewOption(this, FNewItemRowSeparatorColor, Value, vcLayout);
}
void TcxGridTableOptionsView::SetNewItemRowSeparatorWidth(int32_t Value) {
  // The separator of the new item row is kept at least 2 wide, so 0 and negative values become 2.
  // It cannot be removed this way, unlike the ordinary row separator, which accepts 0.
  SetTableViewOption(this, FNewItemRowSeparatorWidth, std::max(Value, 2), vcSize);
}
void TcxGridTableOptionsView::SetRowSeparatorColor(TColor Value) { SetTableViewOption(this, FRowSeparatorColor, Value, vcLayout); }
void TcxGridTableOptionsView::SetRowSeparatorWidth(int32_t Value) {
  SetTableViewOption(this, FRowSeparatorWidth, NotNegative(Value), vcSize);
}

// The field must be written first: the view data decides whether there is a new item record by
// reading this very option in HasNewItemRecord. The view data is brought up to date before the
// data controller is told, and both are checked for null because the option can be set while the
// view is being created.
void TcxGridTableOptionsView::SetNewItemRow(bool Value) {
  if (FNewItemRow == Value) return;
  FNewItemRow = Value;
  TcxGridTableView* view = TableView();
  if (view->ViewData()) view->ViewData()->CheckNewItemRecord();
  if (view->DataController()) view->DataController()->SetNewItemRowUsed(Value);
  Changed(vcSize);
}

// clDefault is kept in the field and replaced with the painter's colour when it is read, so a
// change of look and feel shows up without touching the option. The next two getters do the same
// with their own painter colours.
TColor TcxGridTableOptionsView::GetGridLineColor() {
  return FGridLineColor == clDefault ? GridView()->LookAndFeelPainter()->DefaultGridLineColor() : FGridLineColor;
}

TColor TcxGridTableOptionsView::GetNewItemRowSeparatorColor() {
  return FNewItemRowSeparatorColor == clDefault ? GridView()->LookAndFeelPainter()->DefaultHeaderColor() : FNewItemRowSeparatorColor;
}

TColor TcxGridTableOptionsView::GetRowSeparatorColor() {
  return FRowSeparatorColor == clDefault ? GridView()->LookAndFeelPainter()->DefaultRowSeparatorColor() : FRowSeparatorColor;
}

// Goes through the setters, so limits are applied for this view. A source row height of 15 becomes
// 19 here if this view's rows need 19. Equal values raise no change. Options not listed are left
// to the inherited Assign.
void TcxGridTableOptionsView::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridTableOptionsView*>(Source)) {
    SetColumnAutoWidth(source->ColumnAutoWidth());
    SetDataRowHeight(source->DataRowHeight());
    SetExpandButtonsForEmptyDetails(source->ExpandButtonsForEmptyDetails());
    SetFooter(source->Footer());
    SetFooterAutoHeight(source->FooterAutoHeight());
    SetGridLineColor(source->GridLineColor());
    SetGridLines(source->GridLines());
    SetGroupByBox(source->GroupByBox());
    SetGroupFooters(source->GroupFooters());
    SetGroupRowHeight(source->GroupRowHeight());
    SetGroupRowStyle(source->GroupRowStyle());
    SetHeader(source->Header());
    SetHeaderHeight(source->HeaderHeight());
    SetIndicator(source->Indicator());
    SetIndicatorWidth(source->IndicatorWidth());
    SetNewItemRow(source->NewItemRow());
    SetNewItemRowInfoText(source->NewItemRowInfoText());
    SetNewItemRowSeparatorColor(source->NewItemRowSeparatorColor());
    SetNewItemRowSeparatorWidth(source->NewItemRowSeparatorWidth());
    SetRowSeparatorColor(source->RowSeparatorColor());
    SetRowSeparatorWidth(source->RowSeparatorWidth());
  }
  inherited::Assign(Source);
}

// ---- TcxGridPreview ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridPreview) {
  using C = TcxGridPreview;
  prop("AutoHeight", &C::AutoHeight, &C::SetAutoHeight).Default(true);
  prop("Column", &C::Column, &C::SetColumn);
  prop("LeftIndent", &C::LeftIndent, &C::SetLeftIndent).Default(20);
  prop("MaxLineCount", &C::MaxLineCount, &C::SetMaxLineCount).Default(3);
  prop("Place", &C::Place, &C::SetPlace).Default(ppBottom);
  prop("RightIndent", &C::RightIndent, &C::SetRightIndent).Default(5);
  prop("Visible", &C::Visible, &C::SetVisible).Default(false);
}

TcxGridTableView* TcxGridPreview::TableView() const { return static_cast<TcxGridTableView*>(GridView()); }

void TcxGridPreview::SetAutoHeight(bool Value) {
  if (FAutoHeight == Value) return;
  FAutoHeight = Value;
  PropertyChanged();
}

// A column of another view is treated as null, because the preview reads its text from this view's
// records. Passing a foreign column therefore clears the present preview column.
void TcxGridPreview::SetColumn(TcxGridColumn* Value) {
  if (Value && Value->GridView() != TableView()) Value = nullptr;
  if (FColumn == Value) return;
  TcxGridColumn* previous = FColumn;
  // The pointer is changed before the list of visible items is refreshed, since a column's
  // GetVisible asks whether it is the preview. In the other order the list would still contain the
  // new preview column and lack the old one.
  FColumn = Value;
  TableView()->RefreshVisibleItemsList();
  // The former column is also told, as it may take its place among the visible columns again.
  if (previous) previous->Changed(vcSize);
  Changed(vcSize);
}

void TcxGridPreview::SetLeftIndent(int32_t Value) {
  Value = NotNegative(Value);
  if (FLeftIndent == Value) return;
  FLeftIndent = Value;
  PropertyChanged();
}

void TcxGridPreview::SetMaxLineCount(int32_t Value) {
  Value = NotNegative(Value);
  if (FMaxLineCount == Value) return;
  FMaxLineCount = Value;
  PropertyChanged();
}

void TcxGridPreview::SetPlace(TcxGridPreviewPlace Value) {
  if (FPlace == Value) return;
  FPlace = Value;
  PropertyChanged();
}

void TcxGridPreview::SetRightIndent(int32_t Value) {
  Value = NotNegative(Value);
  if (FRightIndent == Value) return;
  FRightIndent = Value;
  PropertyChanged();
}

void TcxGridPreview::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(vcSize);
}

// Clears the pointer directly when the column is removed from its owner. SetColumn is avoided here
// because it would call Changed on a column that is being destroyed.
void TcxGridPreview::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove && AComponent == FColumn) FColumn = nullptr;
}

void TcxGridPreview::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridPreview*>(Source)) {
    SetAutoHeight(source->AutoHeight());
    TcxGridColumn* column = source->Column();
    // The source's column belongs to the source's view, so its counterpart is looked up by ID in
    // this view. The columns must therefore have been copied before the preview. The static cast
    // holds because GetItemClass makes this view's items grid columns.
    SetColumn(column ? static_cast<TcxGridColumn*>(TableView()->FindItemByID(column->ID())) : nullptr);
    SetLeftIndent(source->LeftIndent());
    SetMaxLineCount(source->MaxLineCount());
    SetPlace(source->Place());
    SetRightIndent(source->RightIndent());
    SetVisible(source->Visible());
  }
  inherited::Assign(Source);
}

// ---- TcxGridTableViewStyles ----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridTableViewStyles) {
  using C = TcxGridTableViewStyles;
  prop("Footer", &C::Footer, &C::SetFooter);
  prop("Group", &C::Group, &C::SetGroup);
  prop("GroupByBox", &C::GroupByBox, &C::SetGroupByBox);
  prop("Header", &C::Header, &C::SetHeader);
  prop("Indicator", &C::Indicator, &C::SetIndicator);
  prop("NewItemRowInfoText", &C::NewItemRowInfoText, &C::SetNewItemRowInfoText);
  prop("Preview", &C::Preview, &C::SetPreview);
  event("OnGetFooterStyle", &C::OnGetFooterStyle, &C::SetOnGetFooterStyle);
  event("OnGetFooterStyleEx", &C::OnGetFooterStyleEx, &C::SetOnGetFooterStyleEx);
  event("OnGetGroupStyle", &C::OnGetGroupStyle, &C::SetOnGetGroupStyle);
  event("OnGetHeaderStyle", &C::OnGetHeaderStyle, &C::SetOnGetHeaderStyle);
  event("OnGetPreviewStyle", &C::OnGetPreviewStyle, &C::SetOnGetPreviewStyle);
}

void TcxGridTableViewStyles::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxGridTableViewStyles*>(Source)) {
    // These are the style indexes declared for the table view. A style added to the class has to
    // be added to this list as well, or Assign will not copy it.
    for (int32_t index : {vsFooter, vsGroup, vsGroupByBox, vsHeader, vsIndicator, vsNewItemRowInfoText, vsPreview})
      SetStyleAt(index, source->GetStyleAt(index));
    SetOnGetFooterStyle(source->OnGetFooterStyle());
    SetOnGetFooterStyleEx(source->OnGetFooterStyleEx());
    SetOnGetGroupStyle(source->OnGetGroupStyle());
    SetOnGetHeaderStyle(source->OnGetHeaderStyle());
    SetOnGetPreviewStyle(source->OnGetPreviewStyle());
  }
}

// Shared by the five event setters below. An unchanged handler returns early, so reading a form
// does not cause needless notifications.
template <class E>
void TcxGridTableViewStyles::SetStyleEvent(E& AField, const E& AValue) {
  if (AField == AValue) return;
  AField = AValue;
  // A style sheet's styles belong to no view.
  if (TcxCustomGridView* view = GetGridView()) view->Changed(vcProperty);
}

void TcxGridTableViewStyles::SetOnGetFooterStyle(TcxGridGetCellStyleEvent Value) { SetStyleEvent(FOnGetFooterStyle, Value); }
void TcxGridTableViewStyles::SetOnGetFooterStyleEx(TcxGridGetFooterStyleExEvent Value) {
  SetStyleEvent(FOnGetFooterStyleEx, Value);
}
void TcxGridTableViewStyles::SetOnGetGroupStyle(TcxGridGetGroupStyleEvent Value) { SetStyleEvent(FOnGetGroupStyle, Value); }
void TcxGridTableViewStyles::SetOnGetHeaderStyle(TcxGridGetHeaderStyleEvent Value) { SetStyleEvent(FOnGetHeaderStyle, Value); }
void TcxGridTableViewStyles::SetOnGetPreviewStyle(TcxGridGetCellStyleEvent Value) { SetStyleEvent(FOnGetPreviewStyle, Value); }

namespace {
// Gives null for styles held by a style sheet, which have no view. The Resolve methods then skip
// their events and go on with the styles alone.
TcxGridTableView* StylesTableView(TcxGridTableViewStyles* AStyles) { return dynamic_cast<TcxGridTableView*>(AStyles->GetGridView()); }
}  // namespace

// Raises the view's two footer events in the order the column styles use, so a style from the Ex
// handler replaces one from the plain handler. TcxGridColumnStyles::GetDefaultParams calls this,
// which is how a column without footer settings of its own gets the view's.
void TcxGridTableViewStyles::ResolveFooterParams(TcxCustomGridRow* ARow, TcxGridColumn* AColumn, int32_t AFooterGroupLevel,
                                                 TcxViewParamsRec& AParams) {
  TcxStyle* style = nullptr;
  if (TcxGridTableView* view = StylesTableView(this)) {
    if (FOnGetFooterStyle.Assigned()) FOnGetFooterStyle(view, ARow, AColumn, style);
    if (FOnGetFooterStyleEx.Assigned()) FOnGetFooterStyleEx(view, ARow, AColumn, AFooterGroupLevel, style);
  }
  ResolveViewParams(vsFooter, nullptr, style, AParams);
}

// The level given to the handler comes from the record when there is one; ALevel counts only for a
// null record. The record is also passed on as data, and GetDefaultParams uses it to tell a real
// group row from a general request.
void TcxGridTableViewStyles::ResolveGroupParams(TcxCustomGridRecord* ARecord, int32_t ALevel, TcxViewParamsRec& AParams) {
  TcxStyle* style = nullptr;
  if (TcxGridTableView* view = StylesTableView(this); view && FOnGetGroupStyle.Assigned())
    FOnGetGroupStyle(view, ARecord, ARecord ? ARecord->Level() : ALevel, style);
  ResolveViewParams(vsGroup, ARecord, style, AParams);
}

void TcxGridTableViewStyles::ResolveHeaderParams(TcxGridColumn* AColumn, TcxViewParamsRec& AParams) {
  TcxStyle* style = nullptr;
  if (TcxGridTableView* view = StylesTableView(this); view && FOnGetHeaderStyle.Assigned()) FOnGetHeaderStyle(view, AColumn, style);
  ResolveViewParams(vsHeader, nullptr, style, AParams);
}

void TcxGridTableViewStyles::ResolvePreviewParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                                  TcxViewParamsRec& AParams) {
  TcxStyle* style = nullptr;
  // This event needs a record, so a general request for preview parameters without one goes
  // straight to the styles.
  if (TcxGridTableView* view = StylesTableView(this); view && ARecord && FOnGetPreviewStyle.Assigned())
    FOnGetPreviewStyle(view, ARecord, AItem, style);
  ResolveViewParams(vsPreview, ARecord, style, AParams);
}

// Sends group rows to the group style and other records to the inherited handling. The level of -1
// is a mere placeholder: ARecord is not null in that branch, so ResolveGroupParams takes the level
// from the record.
void TcxGridTableViewStyles::GetRecordContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                                    TcxViewParamsRec& AParams) {
  if (dynamic_cast<TcxGridGroupRow*>(ARecord))
    ResolveGroupParams(ARecord, -1, AParams);
  else
    inherited::GetRecordContentParams(ARecord, AItem, AParams);
}

// Cells of the preview column use the preview style in place of the content styles. The test looks
// at the column assigned to the preview, whether or not the preview is currently shown.
void TcxGridTableViewStyles::GetContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                              TcxViewParamsRec& AParams) {
  TcxGridTableView* view = StylesTableView(this);
  if (AItem && view && view->Preview()->Column() == AItem)
    ResolvePreviewParams(ARecord, AItem, AParams);
  else
    inherited::GetContentParams(ARecord, AItem, AParams);
}

void TcxGridTableViewStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  // The inherited call fills in the complete record first. The cases below then replace colours
  // only, so the other parameters, such as the font, keep their inherited values.
  inherited::GetDefaultParams(Index, AData, AParams);
  TcxCustomLookAndFeelPainterClass painter = GetGridView()->LookAndFeelPainter();
  switch (Index) {
    case vsFooter:
      AParams.Color = painter->DefaultFooterColor();
      AParams.TextColor = painter->DefaultFooterTextColor();
      break;
    case vsGroup: {
      auto* record = dynamic_cast<TcxCustomGridRecord*>(AData);
      // The inherited method is named on purpose. The override in this class would send a group
      // row to ResolveGroupParams, which resolves vsGroup and could come back to this case without
      // end.
      inherited::GetRecordContentParams(record, nullptr, AParams);
      auto* view = dynamic_cast<TcxGridTableView*>(GetGridView());
      if (view && view->OptionsView()->GroupRowStyle() == grsOffice11) {
        // In the Office 11 style a real group row gets the window colour and the special text
        // colour. Without a record just the background is set, and the text colour stays as the
        // inherited content call left it.
        if (record) {
          AParams.Color = clWindow;
          AParams.TextColor = Office11GroupTextColor();
        } else {
          AParams.Color = Office11GroupBackgroundColor();
        }
      } else {
        AParams.Color = painter->DefaultGroupColor();
        AParams.TextColor = painter->DefaultGroupTextColor();
      }
      break;
    }
    case vsGroupByBox:
      AParams.Color = painter->DefaultGroupByBoxColor();
      AParams.TextColor = painter->DefaultGroupByBoxTextColor();
      break;
    case vsHeader:
    case vsIndicator:
      AParams.Color = painter->DefaultHeaderColor();
      AParams.TextColor = painter->DefaultHeaderTextColor();
      break;
    case vsNewItemRowInfoText:
      AParams.Color = painter->DefaultContentColor();
      AParams.TextColor = clGrayText;
      break;
    case vsPreview: {
      // The content colour of the record the preview belongs to.
      TcxViewParamsRec content;
      // Uses the inherited method with no item, so the override above, which checks for the
      // preview column, is not involved. The preview then shares its background with the record it
      // belongs to, while its text colour comes from the painter.
      inherited::GetContentParams(dynamic_cast<TcxCustomGridRecord*>(AData), nullptr, content);
      AParams.Color = content.Color;
      AParams.TextColor = painter->DefaultPreviewTextColor();
      break;
    }
    default:
      break;
  }
}

// ---- TcxGridTableViewStyleSheet, TcxGridTableBackgroundBitmaps, TcxGridTableFiltering -----------------------------

RTL_PUBLISHED(TcxGridTableViewStyleSheet) {
  prop("Styles", &TcxGridTableViewStyleSheet::Styles, &TcxGridTableViewStyleSheet::SetStyles);
}

RTL_PUBLISHED(TcxGridTableBackgroundBitmaps) {
  using C = TcxGridTableBackgroundBitmaps;
  prop("Footer", &C::Footer, &C::SetFooter).Stored(&C::IsFooterStored);
  prop("Header", &C::Header, &C::SetHeader).Stored(&C::IsHeaderStored);
  prop("Group", &C::Group, &C::SetGroup).Stored(&C::IsGroupStored);
  prop("GroupByBox", &C::GroupByBox, &C::SetGroupByBox).Stored(&C::IsGroupByBoxStored);
  prop("Indicator", &C::Indicator, &C::SetIndicator).Stored(&C::IsIndicatorStored);
  prop("Preview", &C::Preview, &C::SetPreview).Stored(&C::IsPreviewStored);
}

void TcxGridTableBackgroundBitmaps::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxGridTableBackgroundBitmaps*>(Source))
    for (int32_t index = bbFooter; index <= bbPreview; ++index) SetValue(index, source->GetValue(index));
  inherited::Assign(Source);
}

// Links each background bitmap with the style for the same part of the view. The two sets of
// constants are numbered independently, so a new bitmap needs its own case; otherwise its index
// goes to the inherited mapping.
int32_t TcxGridTableBackgroundBitmaps::GetStyleIndex(int32_t Index) {
  switch (Index) {
    case bbFooter: return TcxGridTableViewStyles::vsFooter;
    case bbHeader: return TcxGridTableViewStyles::vsHeader;
    case bbGroup: return TcxGridTableViewStyles::vsGroup;
    case bbGroupByBox: return TcxGridTableViewStyles::vsGroupByBox;
    case bbIndicator: return TcxGridTableViewStyles::vsIndicator;
    case bbPreview: return TcxGridTableViewStyles::vsPreview;
    default: return inherited::GetStyleIndex(Index);
  }
}

RTL_PUBLISHED(TcxGridTableFiltering) {
  using C = TcxGridTableFiltering;
  // The base speaks of items and the form file of columns, so the published names differ from the
  // accessors here too.
  prop("ColumnMRUItemsList", &C::ItemMRUItemsList, &C::SetItemMRUItemsList).Default(true);
  prop("ColumnMRUItemsListCount", &C::ItemMRUItemsListCount, &C::SetItemMRUItemsListCount).Default(5);
  prop("CustomizeDialog", &C::CustomizeDialog, &C::SetCustomizeDialog).Default(true);
  prop("DropDownWidth", &C::DropDownWidth, &C::SetDropDownWidth).Default(0);
  prop("MaxDropDownCount", &C::MaxDropDownCount, &C::SetMaxDropDownCount).Default(15);
  prop("MRUItemsList", &C::MRUItemsList, &C::SetMRUItemsList).Default(true);
  prop("MRUItemsListCount", &C::MRUItemsListCount, &C::SetMRUItemsListCount).Default(10);
  prop("MRUItemsListDropDownCount", &C::MRUItemsListDropDownCount, &C::SetMRUItemsListDropDownCount).Default(0);
  prop("Position", &C::Position, &C::SetPosition).Default(fpBottom);
  prop("Visible", &C::Visible, &C::SetVisible).Default(fvNonEmpty);
}

// ---- rows ----------------------------------------------------------------------------------------------------------

TcxGridTableView* TcxCustomGridRow::GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridRecord::GridView()); }

TcxCustomGridViewInfoCacheItemClass TcxCustomGridRow::GetViewInfoCacheItemClass() {
  return TcxCustomGridViewInfoCacheItemClass::Of<TcxCustomGridViewInfoCacheItem>();
}

// The inherited handling comes first and may change AKey, and the switch acts on what is left of
// it. Setting AKey to 0 marks the key as used. Left on a collapsed row and right on an expanded
// one are not consumed, so the caller can still use them for navigation.
void TcxCustomGridRow::KeyDown(uint16_t& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  switch (AKey) {
    case VK_LEFT:
      if (GetExpandable() && GetExpanded()) {
        Collapse(false);
        AKey = 0;
      }
      break;
    case VK_RIGHT:
      if (GetExpandable() && !GetExpanded()) {
        Expand(false);
        AKey = 0;
      }
      break;
    case VK_MULTIPLY:
      if (GetExpandable()) {
        // The multiply key expands recursively and is accepted on a row that is already expanded,
        // because its inner levels may still be collapsed. The flag is raised before Expand, as
        // the expansion may replace the row objects.
        SetExpandKeyHandled(true);
        Expand(true);
        AKey = 0;
      }
      break;
    default:
      break;
  }
}

// The detail views of a row.

int32_t TcxGridDataRow::ActiveDetailIndex() {
  // Reading the index can also change it. If relation 1 is stored as active but its level is
  // hidden and level 0 is the first visible one, 0 is stored and returned; with no visible level
  // the result is -1. While the view is loading or being destroyed, or has no level, the stored
  // index is returned without correction.
  TcxCustomDataController* dc = DataController();
  int32_t result = dc->GetDetailActiveRelationIndex(RecordIndex());
  TcxGridTableView* view = GridView();
  TcxGridLevel* level = view->Level();
  if (result == -1 || view->IsDestroying() || view->IsLoading() || !level) return result;
  if (result < level->Count() && level->Items(result)->Visible()) return result;
  // The shown detail level went hidden: the first visible one takes its place.
  view->BeginUpdate();
  ScopeExit endUpdate([view] { view->EndUpdate(); });
  TcxGridLevel* first = level->FirstVisibleItem();
  result = first ? first->Index() : -1;
  SetActiveDetailIndex(result);
  return result;
}

void TcxGridDataRow::SetActiveDetailIndex(int32_t Value) {
  // The data controller's change notification rebuilds the rows and with them the details site.
  DataController()->ChangeDetailActiveRelationIndex(RecordIndex(), Value);
}

// Relation indexes and child level indexes are used as the same numbering, so the active index
// selects the level directly. An index outside the levels gives null.
TcxGridLevel* TcxGridDataRow::ActiveDetailLevel() {
  const int32_t index = ActiveDetailIndex();
  TcxGridLevel* level = GridView()->Level();
  return level && index >= 0 && index < level->Count() ? level->Items(index) : nullptr;
}

// Returns the view that belongs to the data controller of one relation, or null for an index out
// of range. Callers that must not touch relations without a controller ask HasDetailDataController
// first, as the collapse code does.
TcxCustomGridView* TcxGridDataRow::DetailGridViews(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= DetailGridViewCount()) return nullptr;
  return GridViewOfDataController(DataController()->GetDetailDataController(RecordIndex(), AIndex));
}

int32_t TcxGridDataRow::DetailGridViewCount() {
  TcxCustomDataRelationList* relations = DataController()->GetRelations();
  return relations ? relations->Count() : 0;
}

TcxCustomGridView* TcxGridDataRow::ActiveDetailGridView() {
  const int32_t index = ActiveDetailIndex();
  return index == -1 ? nullptr : DetailGridViews(index);
}

// True only for an expanded row whose active relation already has a data controller. The range
// check comes before the controller is asked, so -1, meaning no active detail, is not passed on.
bool TcxGridDataRow::DetailGridViewExists() {
  const int32_t index = ActiveDetailIndex();
  return GetExpanded() && index >= 0 && index < DetailGridViewCount() &&
         DataController()->HasDetailDataController(RecordIndex(), index);
}

// Goes through the details of all relations and not just the active one, since a site of another
// tab may also need hiding. Relations without a controller are passed over, as are views without
// view info or in destruction.
void TcxGridMasterDataRow::UpdateDetailSitesVisibility() {
  for (int32_t i = 0; i < DetailGridViewCount(); ++i)
    if (DataController()->HasDetailDataController(RecordIndex(), i))
      if (TcxCustomGridView* detail = DetailGridViews(i))
        if (detail->ViewInfo() && !detail->IsDestroying()) detail->ViewInfo()->UpdateSiteVisibility(true);
}

// A recursive collapse first closes the rows inside the details that exist and are table views,
// then the row itself. A row that is already collapsed skips the inner part.
void TcxGridMasterDataRow::DoCollapse(bool ARecursive) {
  if (ARecursive && GetExpanded())
    for (int32_t i = 0; i < DetailGridViewCount(); ++i)
      if (DataController()->HasDetailDataController(RecordIndex(), i))
        if (auto* detail = dynamic_cast<TcxCustomGridTableView*>(DetailGridViews(i)))
          detail->ViewData()->CollapseAll(true);
  // The record index and the controller are put into locals because the change of state may
  // rebuild the row objects. The row is then found again by record index, since this object may no
  // longer stand for the record.
  const int32_t recordIndex = RecordIndex();
  TcxCustomDataController* dc = DataController();
  // A refusal by the data controller ends the method, so the detail sites are not updated for a
  // row that is still expanded.
  if (!dc->ChangeDetailExpanding(recordIndex, false)) return;
  // The detail's site is a child of the master's site: a collapsed row takes it away at once, before the
  // next layout has a chance to.
  if (auto* row = dynamic_cast<TcxGridMasterDataRow*>(ViewData()->GetRecordByRecordIndex(recordIndex)))
    row->UpdateDetailSitesVisibility();
}

// The view data and the controller are fetched before the expansion, as this row object may not
// outlive it; afterwards the method works with the locals and not with members.
void TcxGridMasterDataRow::DoExpand(bool ARecursive) {
  const int32_t recordIndex = RecordIndex();
  TcxCustomGridTableViewData* viewData = ViewData();
  TcxCustomDataController* dc = DataController();
  if (!dc->ChangeDetailExpanding(recordIndex, true)) return;
  // The expansion may have rebuilt the row objects: the one now standing for the record goes on.
  auto* row = dynamic_cast<TcxGridMasterDataRow*>(viewData->GetRecordByRecordIndex(recordIndex));
  if (!row || !ARecursive) return;
  // Every detail, not only the one on the active tab: the other tabs show expanded too when chosen. A detail's
  // expansion may rebuild this view's rows in turn, so the count and the record are asked again each time.
  for (int32_t i = 0; dc->GetRelations() && i < dc->GetRelations()->Count(); ++i) {
    auto* master = dynamic_cast<TcxGridMasterDataRow*>(viewData->GetRecordByRecordIndex(recordIndex));
    if (!master || i >= master->DetailGridViewCount()) break;
    if (auto* detail = dynamic_cast<TcxCustomGridTableView*>(master->DetailGridViews(i)))
      detail->ViewData()->ExpandAll(true);
  }
}

// An expanded row remains expandable even when its details have become empty and buttons for empty
// details are turned off. Without the last test such a row could no longer be collapsed.
bool TcxGridMasterDataRow::GetExpandable() {
  return GridView()->OptionsView()->ExpandButtonsForEmptyDetails() || HasChildren() || GetExpanded();
}

bool TcxGridMasterDataRow::GetExpanded() { return DataController()->GetDetailExpanding(RecordIndex()); }

// Asks the provider about each relation in turn and stops at the first one with detail records.
// The details need not be opened for this, so it can decide on the expand button of a collapsed
// row.
bool TcxGridMasterDataRow::HasChildren() {
  TcxCustomDataController* dc = DataController();
  for (int32_t i = 0; i < dc->Relations()->Count(); ++i)
    if (dc->Provider()->HasDetailRecords(RecordIndex(), i)) return true;
  return false;
}

// Common entry check for the two focus methods below. It returns null when the row is collapsed,
// when the active detail is not a table view, or when that view is being destroyed or has no
// controller, so they can use its controller without further tests.
TcxCustomGridTableView* TcxGridMasterDataRow::ActiveDetailTableView() {
  if (!GetExpanded()) return nullptr;
  auto* detail = dynamic_cast<TcxCustomGridTableView*>(ActiveDetailGridView());
  return detail && !detail->IsDestroying() && detail->Controller() ? detail : nullptr;
}

// Moving down from a master row enters the active detail. Its new item row comes first if there is
// one, then the first record the detail's controller finds; null means the detail has nothing to
// focus.
TcxCustomGridRecord* TcxGridMasterDataRow::GetFirstFocusableChild() {
  TcxCustomGridTableView* detail = ActiveDetailTableView();
  if (!detail) return inherited::GetFirstFocusableChild();
  TcxCustomGridTableViewData* data = detail->ViewData();
  if (data->HasNewItemRecord() && data->NewItemRecord()) return data->NewItemRecord();
  bool cycled = false;
  const int32_t row = detail->Controller()->FindNextRecord(-1, true, false, cycled);
  return row == -1 ? nullptr : data->GetRecord(row);
}

// Moving up enters the detail from its end, so the new item row is considered only if the search
// finds no other record. With ARecursive the search continues into that record's own children, and
// the deepest last one wins; if there are none, the record itself is returned.
TcxCustomGridRecord* TcxGridMasterDataRow::GetLastFocusableChild(bool ARecursive) {
  TcxCustomGridTableView* detail = ActiveDetailTableView();
  if (!detail) return inherited::GetLastFocusableChild(ARecursive);
  TcxCustomGridTableViewData* data = detail->ViewData();
  bool cycled = false;
  const int32_t row = detail->Controller()->FindNextRecord(-1, false, true, cycled);
  if (row == -1) {
    if (data->HasNewItemRecord() && data->NewItemRecord()) return data->NewItemRecord();
    return inherited::GetLastFocusableChild(ARecursive);
  }
  TcxCustomGridRecord* record = data->GetRecord(row);
  if (ARecursive)
    if (TcxCustomGridRecord* inner = record->GetLastFocusableChild(true)) return inner;
  return record;
}

// ---- TcxGridDragOpenInfoMasterDataRowTab ---------------------------------------------------------------------------

TcxGridDragOpenInfoMasterDataRowTab::TcxGridDragOpenInfoMasterDataRowTab(TcxGridLevel* ALevel, TcxGridMasterDataRow* AGridRow)
    : TcxGridDragOpenInfoTab(ALevel),
      FViewLink(AGridRow->GridView()->AddListenerLink()),
      FRowIndex(AGridRow->Index()),
      FRecordIndex(AGridRow->RecordIndex()) {}

// Returns the listener link taken from the view in the constructor. The link stands between this
// object and the view, so the view may be destroyed first without leaving a stale pointer here.
TcxGridDragOpenInfoMasterDataRowTab::~TcxGridDragOpenInfoMasterDataRowTab() { TcxCustomGridView::RemoveListenerLink(FViewLink); }

// Rows can be rebuilt during a drag, so the row is found again each time from its position and its
// record index. If position 4 held record 10 at the start and now holds record 12, the answer is
// null and the tab is not opened on the wrong row.
TcxGridMasterDataRow* TcxGridDragOpenInfoMasterDataRowTab::GridRow() const {
  auto* view = dynamic_cast<TcxGridTableView*>(FViewLink->GridView());
  if (!view || view->IsDestroying()) return nullptr;
  auto* row = dynamic_cast<TcxGridMasterDataRow*>(view->ViewData()->RecordAt(FRowIndex));
  return row && row->RecordIndex() == FRecordIndex ? row : nullptr;
}

// Two infos match when they name the same tab of the same row in the same view. The inherited
// comparison goes first, and if it fails the static cast is not reached.
bool TcxGridDragOpenInfoMasterDataRowTab::IsSameInfo(TcxCustomGridDragOpenInfo* AInfo) {
  if (!inherited::IsSameInfo(AInfo)) return false;
  auto* other = static_cast<TcxGridDragOpenInfoMasterDataRowTab*>(AInfo);
  return other->FViewLink->GridView() == FViewLink->GridView() && other->FRowIndex == FRowIndex &&
         other->FRecordIndex == FRecordIndex;
}

void TcxGridDragOpenInfoMasterDataRowTab::Run() {
  // Does nothing if the row has gone or moved since the drag began.
  if (TcxGridMasterDataRow* row = GridRow()) row->SetActiveDetailIndex(Level()->Index());
}

void TcxGridMasterDataRow::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // Left and right do not expand or collapse a master row. The method returns before the inherited
  // handler and leaves AKey unchanged, so the keys remain available for moving between cells; the
  // multiply key still works through the inherited handler.
  if (AKey == VK_LEFT || AKey == VK_RIGHT) return;
  inherited::KeyDown(AKey, AShift);
}

bool TcxGridMasterDataRow::CanExpandOnDblClick() {
  return GetExpandable() && GridView()->OptionsBehavior()->ExpandMasterRowOnDblClick();
}

// Groups are addressed by row index, in contrast to details, which are addressed by record index.
// Recursion is handled by the data controller, so no nested rows are visited here.
void TcxGridGroupRow::DoCollapse(bool ARecursive) { DataController()->Groups()->ChangeExpanding(Index(), false, ARecursive); }

void TcxGridGroupRow::DoExpand(bool ARecursive) { DataController()->Groups()->ChangeExpanding(Index(), true, ARecursive); }

// When the data controller keeps groups permanently expanded, group rows offer no expanding or
// collapsing, and KeyDown then ignores the keys for it.
bool TcxGridGroupRow::GetExpandable() { return !DataController()->Options().Contains(dcoGroupsAlwaysExpanded); }

bool TcxGridGroupRow::GetIsData() { return Level() < DataController()->Groups()->GetGroupingItemCount(); }

// The grouping level is translated into an item index by the data controller. The range check
// covers a level without a grouping item and an index beyond the present columns; both give null.
TcxGridColumn* TcxGridGroupRow::GroupedColumn() {
  const int32_t item = DataController()->Groups()->GetGroupingItemIndex(Level());
  return item >= 0 && item < GridView()->ColumnCount() ? GridView()->Columns(item) : nullptr;
}

// Builds the caption from the column's caption, the group value and, if there is one, the summary
// text. Caption Country, value Spain and summary (3) give "Country : Spain (3)"; without a summary
// the trailing space is left out. A row without a grouped column has an empty caption.
String TcxGridGroupRow::DisplayCaption() {
  TcxGridColumn* column = GroupedColumn();
  if (!column) return String();
  String result = Format("%s : %s", {column->Caption(), GetDisplayText(column->Index())});
  const String summary = DataController()->Summary()->GetGroupSummaryText(Index());
  if (!summary.empty()) result += " " + summary;
  return result;
}

// ---- TcxGridViewData -----------------------------------------------------------------------------------------------

TcxGridTableView* TcxGridViewData::GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridTableViewData::GridView()); }

// Levels below the number of grouping columns are group rows. With two grouping columns, levels 0
// and 1 are groups and level 2 holds the data. Data rows become master rows when the view has
// detail levels.
TcxCustomGridRecordClass TcxGridViewData::GetRecordClass(const TcxRowInfo& ARowInfo) {
  if (ARowInfo.Level < DataController()->Groups()->GetGroupingItemCount())
    return TcxCustomGridRecordClass::Of<TcxGridGroupRow>();
  if (GridView()->HasDetailLevels()) return TcxCustomGridRecordClass::Of<TcxGridMasterDataRow>();
  return TcxCustomGridRecordClass::Of<TcxGridDataRow>();
}

// The new item row is a plain data row even in a view with detail levels, as a record not yet
// added has no details to expand.
TcxCustomGridRecordClass TcxGridViewData::GetNewItemRecordClass() { return TcxCustomGridRecordClass::Of<TcxGridDataRow>(); }

// Reads the option directly, which is why SetNewItemRow writes its field before it calls
// CheckNewItemRecord.
bool TcxGridViewData::HasNewItemRecord() { return GridView()->OptionsView()->NewItemRow(); }

// ---- TcxGridTableView ----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridTableView) {
  using C = TcxGridTableView;
  prop("BackgroundBitmaps", &C::GetBackgroundBitmaps, &C::SetBackgroundBitmaps);
  prop("DataController", &C::GetDataController, &C::SetDataController);
  prop("Filtering", &C::GetFiltering, &C::SetFiltering);
  prop("OptionsBehavior", &C::OptionsBehavior, &C::SetOptionsBehavior);
  prop("OptionsCustomize", &C::OptionsCustomize, &C::SetOptionsCustomize);
  prop("OptionsData", &C::GetOptionsData, &C::SetOptionsData);
  prop("OptionsSelection", &C::OptionsSelection, &C::SetOptionsSelection);
  prop("OptionsView", &C::OptionsView, &C::SetOptionsView);
  prop("Preview", &C::Preview, &C::SetPreview);
  prop("Styles", &C::Styles, &C::SetStyles);
  event("OnColumnHeaderClick", &C::OnColumnHeaderClick, TableEventSetter<C>(&C::OnColumnHeaderClick));
  event("OnColumnPosChanged", &C::OnColumnPosChanged, TableEventSetter<C>(&C::OnColumnPosChanged));
  event("OnColumnSizeChanged", &C::OnColumnSizeChanged, TableEventSetter<C>(&C::OnColumnSizeChanged));
  event("OnCustomDrawColumnHeader", &C::OnCustomDrawColumnHeader, TableEventSetter<C>(&C::OnCustomDrawColumnHeader));
  event("OnCustomDrawFooterCell", &C::OnCustomDrawFooterCell, TableEventSetter<C>(&C::OnCustomDrawFooterCell));
  event("OnCustomDrawGroupCell", &C::OnCustomDrawGroupCell, TableEventSetter<C>(&C::OnCustomDrawGroupCell));
  event("OnCustomDrawIndicatorCell", &C::OnCustomDrawIndicatorCell, TableEventSetter<C>(&C::OnCustomDrawIndicatorCell));
  event("OnLeftPosChanged", &C::OnLeftPosChanged, TableEventSetter<C>(&C::OnLeftPosChanged));
  event("OnCustomization", &C::OnCustomization, &C::SetOnCustomization);
  event("OnFilterControlDialogShow", &C::OnFilterControlDialogShow, &C::SetOnFilterControlDialogShow);
  event("OnFilterCustomization", &C::OnFilterCustomization, &C::SetOnFilterCustomization);
  event("OnFilterDialogShow", &C::OnFilterDialogShow, &C::SetOnFilterDialogShow);
}

// These class methods tell the base which classes to create for the parts of the view. A
// descendant that overrides one must return a class derived from the one given here, because the
// typed accessors below and the code using columns rely on static casts.
TClass TcxGridTableView::GetItemClass() { return TcxGridColumn::StaticClass(); }
TClass TcxGridTableView::GetControllerClass() { return TcxGridTableController::StaticClass(); }
TClass TcxGridTableView::GetPainterClass() { return TcxGridTablePainter::StaticClass(); }
TClass TcxGridTableView::GetViewDataClass() { return TcxGridViewData::StaticClass(); }
TClass TcxGridTableView::GetViewInfoClass() { return TcxGridTableViewInfo::StaticClass(); }
TClass TcxGridTableView::GetViewInfoCacheClass() { return TcxGridTableViewInfoCache::StaticClass(); }
TClass TcxGridTableView::GetBackgroundBitmapsClass() { return TcxGridTableBackgroundBitmaps::StaticClass(); }
TClass TcxGridTableView::GetFilteringClass() { return TcxGridTableFiltering::StaticClass(); }
TClass TcxGridTableView::GetOptionsBehaviorClass() { return TcxGridTableOptionsBehavior::StaticClass(); }
TClass TcxGridTableView::GetOptionsCustomizeClass() { return TcxGridTableOptionsCustomize::StaticClass(); }
TClass TcxGridTableView::GetOptionsDataClass() { return TcxGridTableOptionsData::StaticClass(); }
TClass TcxGridTableView::GetOptionsSelectionClass() { return TcxGridTableOptionsSelection::StaticClass(); }
TClass TcxGridTableView::GetOptionsViewClass() { return TcxGridTableOptionsView::StaticClass(); }
TClass TcxGridTableView::GetStylesClass() { return TcxGridTableViewStyles::StaticClass(); }
TClass TcxGridTableView::GetPreviewClass() { return TcxGridPreview::StaticClass(); }

// The typed accessors hide the base ones and narrow the result without a check. They are correct
// as long as the matching class method returns this class or a descendant.
TcxGridTableOptionsBehavior* TcxGridTableView::OptionsBehavior() const {
  return static_cast<TcxGridTableOptionsBehavior*>(TcxCustomGridTableView::OptionsBehavior());
}
TcxGridTableOptionsCustomize* TcxGridTableView::OptionsCustomize() const {
  return static_cast<TcxGridTableOptionsCustomize*>(TcxCustomGridTableView::OptionsCustomize());
}
TcxGridTableOptionsSelection* TcxGridTableView::OptionsSelection() const {
  return static_cast<TcxGridTableOptionsSelection*>(TcxCustomGridTableView::OptionsSelection());
}
TcxGridTableOptionsView* TcxGridTableView::OptionsView() const {
  return static_cast<TcxGridTableOptionsView*>(TcxCustomGridTableView::OptionsView());
}
TcxGridTableViewStyles* TcxGridTableView::Styles() const {
  return static_cast<TcxGridTableViewStyles*>(TcxCustomGridTableView::Styles());
}

// The preview is created together with the option objects, after the inherited ones, and
// DestroyOptions frees it before them.
void TcxGridTableView::CreateOptions() {
  inherited::CreateOptions();
  FPreview = CreateAs<TcxGridPreview>(GetPreviewClass(), this);
}

void TcxGridTableView::DestroyOptions() {
  FreeAndNil(FPreview);
  inherited::DestroyOptions();
}

// Index is a grouping level and not a column index. A level without a grouping item gives null.
TcxGridColumn* TcxGridTableView::GroupedColumns(int32_t Index) const {
  const int32_t item = DataController()->Groups()->GetGroupingItemIndex(Index);
  return item >= 0 ? Columns(item) : nullptr;
}

int32_t TcxGridTableView::GroupedColumnCount() const { return DataController()->Groups()->GetGroupingItemCount(); }

// A merged cell spans neighbouring rows without a gap, so merging is off when a preview or a row
// separator would come between them. The answer applies to the whole view, and UsesCellMerging
// combines it with the column's own option.
bool TcxGridTableView::AllowsCellMerging() { return !FPreview->Active() && OptionsView()->RowSeparatorWidth() == 0; }

bool TcxGridTableView::HasCellMergingColumns() {
  for (int32_t i = 0; i < ColumnCount(); ++i)
    if (Columns(i)->UsesCellMerging()) return true;
  return false;
}

bool TcxGridTableView::IsMasterView() const { return HasDetailLevels(); }

// Scrolling by record number requires that rows correspond one to one with records. Group rows and
// details break this, as does an active preview, and an extra grid line after the last row rules
// it out too. The cheap inherited test is made first, before the view info is used.
bool TcxGridTableView::AllowsRecNoScrolling() {
  if (!inherited::AllowsRecNoScrolling()) return false;
  auto* info = static_cast<TcxGridTableViewInfo*>(ViewInfo());
  if (info->RowsViewInfo()->HasLastHorzGridLine(nullptr)) return false;
  return !FPreview->Active() && GroupedColumnCount() == 0 && !IsMasterView();
}

bool TcxGridTableView::CanOffset(int32_t ARecordCountDelta) {
  return inherited::CanOffset(ARecordCountDelta) && !IsMasterView();
}

// A detail is shown only if its master record still has a row, that row has a view info, and the
// view info reports this detail as the visible one. A detail on an inactive tab or of a row
// scrolled out of the layout therefore gives false.
bool TcxGridTableView::CanShowDetail(TcxCustomGridView* ADetailView) {
  if (!ViewData() || !ADetailView) return false;
  TcxCustomGridRecord* record = ViewData()->GetRecordByRecordIndex(ADetailView->MasterRecordIndex());
  auto* row = record ? dynamic_cast<TcxCustomGridRecordViewInfo*>(record->ViewInfo()) : nullptr;
  return row && row->IsDetailVisible(ADetailView);
}

// With automatic column widths, an active preview or details, a change of the data may alter
// widths or row heights, so a repaint alone would not be enough.
bool TcxGridTableView::ChangesAffectSize() {
  return inherited::ChangesAffectSize() || OptionsView()->ColumnAutoWidth() || FPreview->Active() || IsMasterView();
}

// Called from TcxGridColumn::FireHeaderClick after the column's own handler. An unassigned event
// is skipped, as in the other Fire methods below.
void TcxGridTableView::FireColumnHeaderClick(TcxGridColumn* AColumn) {
  if (OnColumnHeaderClick.Assigned()) OnColumnHeaderClick(this, AColumn);
}
void TcxGridTableView::FireColumnPosChanged(TcxGridColumn* AColumn) {
  if (OnColumnPosChanged.Assigned()) OnColumnPosChanged(this, AColumn);
}
void TcxGridTableView::FireColumnSizeChanged(TcxGridColumn* AColumn) {
  if (OnColumnSizeChanged.Assigned()) OnColumnSizeChanged(this, AColumn);
}
void TcxGridTableView::FireLeftPosChanged() {
  if (OnLeftPosChanged.Assigned()) OnLeftPosChanged(this);
}
// ADone is passed by reference, so a handler that has drawn the header itself can report this back
// to the calling code.
void TcxGridTableView::FireCustomDrawColumnHeader(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawColumnHeader.Assigned()) OnCustomDrawColumnHeader(this, ACanvas, AViewInfo, ADone);
}
void TcxGridTableView::FireCustomDrawFooterCell(TcxCanvas* ACanvas, TcxGridColumnHeaderViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawFooterCell.Assigned()) OnCustomDrawFooterCell(this, ACanvas, AViewInfo, ADone);
}
void TcxGridTableView::FireCustomDrawGroupCell(TcxCanvas* ACanvas, TcxGridTableCellViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawGroupCell.Assigned()) OnCustomDrawGroupCell(this, ACanvas, AViewInfo, ADone);
}
void TcxGridTableView::FireCustomDrawIndicatorCell(TcxCanvas* ACanvas, TcxCustomGridIndicatorItemViewInfo* AViewInfo,
                                                   bool& ADone) {
  if (OnCustomDrawIndicatorCell.Assigned()) OnCustomDrawIndicatorCell(this, ACanvas, AViewInfo, ADone);
}

void TcxGridTableView::AssignProperties(TcxCustomGridView* ASource) {
  if (auto* source = dynamic_cast<TcxGridTableView*>(ASource)) {
    OnColumnHeaderClick = source->OnColumnHeaderClick;
    OnColumnPosChanged = source->OnColumnPosChanged;
    OnColumnSizeChanged = source->OnColumnSizeChanged;
    OnCustomDrawColumnHeader = source->OnCustomDrawColumnHeader;
    OnCustomDrawFooterCell = source->OnCustomDrawFooterCell;
    OnCustomDrawGroupCell = source->OnCustomDrawGroupCell;
    OnCustomDrawIndicatorCell = source->OnCustomDrawIndicatorCell;
    OnLeftPosChanged = source->OnLeftPosChanged;
  }
  inherited::AssignProperties(ASource);
  // The preview comes after the inherited part because its Assign looks up its column by ID among
  // this view's items. Those columns have to exist by then, or no column would be found.
  if (auto* source = dynamic_cast<TcxGridTableView*>(ASource)) FPreview->Assign(source->Preview());
}

// The anchor is moved before the inherited handling, so a range selection made from then on does
// not start at a column that is no longer shown. If the focused item is not a grid column, the
// cast gives null and the anchor is cleared.
void TcxGridTableView::ItemVisibilityChanged(TcxCustomGridTableItem* AItem, bool AValue) {
  // A hidden anchor column leaves the column range to start at the focused column.
  if (auto* controller = dynamic_cast<TcxGridTableController*>(Controller()); controller && !AValue &&
                                                                           controller->CellSelectionAnchor() == AItem)
    controller->SetCellSelectionAnchor(dynamic_cast<TcxGridColumn*>(controller->FocusedItem()));
  inherited::ItemVisibilityChanged(AItem, AValue);
}

void TcxGridTableView::GetItemsForClipboard(std::vector<TcxCustomGridTableItem*>& AList, bool AAllRecords) {
  inherited::GetItemsForClipboard(AList, AAllRecords);
  // With cell multi-selection the copied columns are limited to the selected ones, unless all
  // records are asked for. The remaining columns keep their order.
  if (!AAllRecords && OptionsSelection()->CellMultiSelect())
    AList.erase(std::remove_if(AList.begin(), AList.end(),
                               [](TcxCustomGridTableItem* AItem) { return !static_cast<TcxGridColumn*>(AItem)->Selected(); }),
                AList.end());
  // The preview column is added after the filtering, so it is copied even though it is not part of
  // the column selection, and it ends up last in each copied record.
  if (OptionsBehavior()->CopyPreviewToClipboard() && FPreview->Active()) AList.push_back(FPreview->Column());
}

// Decides for cell multi-selection by column: a cell qualifies if its column is selected. The cell
// being edited in the focused record is left out, so it is not treated as selected beneath its
// editor. Without cell multi-selection the inherited rules apply.
bool TcxGridTableView::IsCellSelectable(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, bool AUseViewInfoState,
                                        TcxCustomGridCellViewInfo* ACellViewInfo) {
  if (!OptionsSelection()->CellMultiSelect())
    return inherited::IsCellSelectable(ARecord, AItem, AUseViewInfoState, ACellViewInfo);
  if (!AItem || !static_cast<TcxGridColumn*>(AItem)->Selected()) return false;
  return !(ARecord && ARecord->Focused() && AItem->Editing());
}

// Names the view settings that are saved with a layout. Each name must also be handled in
// ReadStoredValue and WriteStoredValue, where an unknown name is passed to the inherited method.
bool TcxGridTableView::ListStoredProperties(TStrings* ANames) {
  ANames->Add("Footer");
  ANames->Add("GroupByBox");
  ANames->Add("GroupFooters");
  ANames->Add("NewItemRow");
  return inherited::ListStoredProperties(ANames);
}

void TcxGridTableView::ReadStoredValue(const String& AName, Variant& AValue) {
  if (AName == "Footer")
    AValue = Variant(OptionsView()->Footer());
  else if (AName == "GroupByBox")
    AValue = Variant(OptionsView()->GroupByBox());
  else if (AName == "GroupFooters")
    AValue = Variant(static_cast<int32_t>(OptionsView()->GroupFooters()));
  else if (AName == "NewItemRow")
    AValue = Variant(OptionsView()->NewItemRow());
  else
    inherited::ReadStoredValue(AName, AValue);
}

void TcxGridTableView::WriteStoredValue(const String& AName, const Variant& AValue) {
  if (AName == "Footer") {
    OptionsView()->SetFooter(AValue.AsBoolean());
  } else if (AName == "GroupByBox") {
    OptionsView()->SetGroupByBox(AValue.AsBoolean());
  } else if (AName == "GroupFooters") {
    // The value may be text holding a Boolean, where true stands for gfVisibleWhenExpanded and
    // false for gfInvisible, or the number written by ReadStoredValue. A number outside
    // gfInvisible to gfAlwaysVisible is ignored and the present mode stays, so the cast cannot
    // produce an undeclared value.
    if (VarIsStr(AValue)) {
      OptionsView()->SetGroupFooters(StrToBoolean(AValue.AsString()) ? gfVisibleWhenExpanded : gfInvisible);
    } else {
      const int32_t value = AValue.AsInteger();
      if (value >= gfInvisible && value <= gfAlwaysVisible) OptionsView()->SetGroupFooters(static_cast<TcxGridGroupFootersMode>(value));
    }
  } else if (AName == "NewItemRow") {
    OptionsView()->SetNewItemRow(AValue.AsBoolean());
  } else {
    inherited::WriteStoredValue(AName, AValue);
  }
}

// Takes over the parts of the layout that belong to this kind of view: row heights, the footer,
// the group box and group footers. A layout view of another kind contributes only what the
// inherited method copies. The heights pass through the setters and may be raised to this view's
// minimum.
void TcxGridTableView::AssignLayout(TcxCustomGridView* ALayoutView) {
  inherited::AssignLayout(ALayoutView);
  if (auto* view = dynamic_cast<TcxGridTableView*>(ALayoutView)) {
    OptionsView()->SetDataRowHeight(view->OptionsView()->DataRowHeight());
    OptionsView()->SetFooter(view->OptionsView()->Footer());
    OptionsView()->SetGroupByBox(view->OptionsView()->GroupByBox());
    OptionsView()->SetGroupFooters(view->OptionsView()->GroupFooters());
    OptionsView()->SetGroupRowHeight(view->OptionsView()->GroupRowHeight());
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridColumnOptions)
RTL_DEFINE_CLASS(TcxGridRowFooterPos)
RTL_DEFINE_CLASS(TcxGridColumnStyles)
RTL_DEFINE_CLASS(TcxGridColumnSummary)
RTL_DEFINE_CLASS(TcxGridColumn)
RTL_DEFINE_CLASS(TcxGridTableSummaryItem)
RTL_DEFINE_CLASS(TcxGridTableSummaryGroupItemLink)
RTL_DEFINE_CLASS(TcxGridTableOptionsBehavior)
RTL_DEFINE_CLASS(TcxGridTableOptionsCustomize)
RTL_DEFINE_CLASS(TcxGridTableOptionsData)
RTL_DEFINE_CLASS(TcxGridTableOptionsSelection)
RTL_DEFINE_CLASS(TcxGridTableOptionsView)
RTL_DEFINE_CLASS(TcxGridPreview)
RTL_DEFINE_CLASS(TcxGridTableViewStyles)
RTL_DEFINE_CLASS(TcxGridTableViewStyleSheet)
RTL_DEFINE_CLASS(TcxGridTableBackgroundBitmaps)
RTL_DEFINE_CLASS(TcxGridTableFiltering)
RTL_DEFINE_CLASS(TcxCustomGridRow)
RTL_DEFINE_CLASS(TcxGridDataRow)
RTL_DEFINE_CLASS(TcxGridMasterDataRow)
RTL_DEFINE_CLASS(TcxGridDragOpenInfoMasterDataRowTab)
RTL_DEFINE_CLASS(TcxGridGroupRow)
RTL_DEFINE_CLASS(TcxGridViewData)
RTL_DEFINE_CLASS(TcxGridTableView)
