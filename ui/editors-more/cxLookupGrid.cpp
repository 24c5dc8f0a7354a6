/*
 * Draws and drives a small grid of records, one column per collection item, that can stand alone
 * or act as the list of a lookup editor's drop-down. The grid owns a data controller, whose item
 * indexes match the column indexes, plus options, a view info and a painter. Changes from columns,
 * options or the controller end in LayoutChanged, or in a narrower repaint of single rows; the
 * view info turns the current top row into rectangles and cell pictures, which the painter draws
 * and HitTest reads back. Keys and mouse move the controller's focused row, and Enter or a
 * released click reports through OnCloseUp whether the choice was accepted.
 */
#include "ui/editors-more/cxLookupGrid.h"

#include <algorithm>

#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/data/cxData.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/cxExtEditUtils.h"

namespace {

// Change bits of the grid: 0..2 ask for a new layout.
constexpr uint32_t LookupGridLayoutBits = 0x7;
// Timer interval of drag scrolling: each tick of ScrollTimerTick moves the focus by one row, so a
// smaller value scrolls faster.
constexpr int32_t LookupGridScrollInterval = 50;
// No cell of a lookup list is hot: the pointer is placed far outside while cells are laid out.
constexpr POINT LookupGridNoMouse{-32000, -32000};

}  // namespace

// ---- TcxLookupGridDataController -----------------------------------------------------------------------------

RTL_PUBLISHED(TcxLookupGridDataController) {
  event("OnCompare", &TcxLookupGridDataController::OnCompare, &TcxLookupGridDataController::OnCompare);
}

// Null when the controller's owner is not a lookup grid, so callers check the result.
TcxCustomLookupGrid* TcxLookupGridDataController::Grid() const {
  return dynamic_cast<TcxCustomLookupGrid*>(GetOwner());
}

// The columns themselves serve as the controller's items: item n is column n. An index with no
// column behind it falls back to the base class.
TObject* TcxLookupGridDataController::GetItem(int32_t AIndex) {
  TcxCustomLookupGrid* grid = Grid();
  if (TcxLookupGridColumn* column = grid ? grid->ColumnOfItem(AIndex) : nullptr) return column;
  return inherited::GetItem(AIndex);
}

// ---- TcxLookupGridDefaultValuesProvider ----------------------------------------------------------------------

TcxLookupGridColumn* TcxLookupGridDefaultValuesProvider::Column() const {
  return dynamic_cast<TcxLookupGridColumn*>(Owner());
}

// The index is compared with the item count first, because a column can exist before the
// controller has an item for it; such a column counts as not stored.
bool TcxLookupGridDefaultValuesProvider::IsColumnTextStored(TcxLookupGridColumn* AColumn) {
  TcxCustomLookupGrid* grid = AColumn ? AColumn->Grid() : nullptr;
  TcxCustomDataController* controller = grid ? grid->DataController() : nullptr;
  return controller && AColumn->Index() < controller->GetItemCount() && controller->IsItemTextStored(AColumn->Index());
}

// ---- TcxLookupGridColumn -------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxLookupGridColumn) {
  using C = TcxLookupGridColumn;
  // Caption and Width are written to a form when they were assigned, whatever their value; the
  // other simple properties are compared with a default. RestoreDefaults clears the two assigned
  // flags.
  prop("Caption", &C::Caption, &C::SetCaption).Stored(&C::CaptionAssigned);
  prop("Fixed", &C::Fixed, &C::SetFixed).Default(false);
  prop("HeaderAlignment", &C::HeaderAlignment, &C::SetHeaderAlignment).Default(taLeftJustify);
  prop("MinWidth", &C::MinWidth, &C::SetMinWidth).Default(20);
  prop("RepositoryItem", &C::RepositoryItem, &C::SetRepositoryItem);
  prop("Sorting", &C::Sorting, &C::SetSorting).Default(true);
  prop("SortOrder", &C::SortOrder, &C::SetSortOrder).Default(soNone);
  prop("Width", &C::Width, &C::SetWidth).Stored(&C::WidthAssigned);
}

TcxLookupGridColumn::TcxLookupGridColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}

TcxLookupGridColumn::~TcxLookupGridColumn() {
  FreeAndNil(FOwnTextItem);
  FreeAndNil(FDefaultValuesProvider);
}

// The default values provider is made before the grid registers the column as a controller item,
// so whoever reacts to the new item already finds a complete column.
void TcxLookupGridColumn::AfterConstruction() {
  inherited::AfterConstruction();
  FDefaultValuesProvider = CreateAs<TcxCustomEditDefaultValuesProvider>(GetDefaultValuesProviderClass(), this);
  if (TcxCustomLookupGrid* grid = Grid()) grid->ColumnAdded(this);
}

// Undone here while the column is still in its collection and Grid() still finds the grid. Leaving
// the repository item first removes this column from its listeners, which would otherwise keep a
// pointer to a freed object.
void TcxLookupGridColumn::BeforeDestruction() {
  SetRepositoryItem(nullptr);
  if (TcxCustomLookupGrid* grid = Grid()) grid->ColumnRemoved(this);
  inherited::BeforeDestruction();
}

// A null obj turns the call into a plain test for the interface. When the interface is not
// supported, a given obj receives null.
int32_t TcxLookupGridColumn::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

// Goes through the setter so that the column also leaves the listener list and is laid out again
// with its default editor.
void TcxLookupGridColumn::ItemRemoved(TcxEditRepositoryItem* AItem) {
  if (AItem == FRepositoryItem) SetRepositoryItem(nullptr);
}

void TcxLookupGridColumn::PropertiesChanged(TcxEditRepositoryItem* AItem) {
  if (AItem == FRepositoryItem) ChangedLayout();
}

// The old item is left before the new one is joined, so the column listens to one repository item
// at a time. Passing null returns the column to the editor GetActiveDefaultRepositoryItem picks.
void TcxLookupGridColumn::SetRepositoryItem(TcxEditRepositoryItem* Value) {
  if (Value == FRepositoryItem) return;
  if (FRepositoryItem) FRepositoryItem->RemoveListener(this);
  FRepositoryItem = Value;
  if (FRepositoryItem) FRepositoryItem->AddListener(this);
  ChangedLayout();
}

// The index is read back after the inherited call, since the collection decides where the column
// really lands. A real move renumbers the controller's items; without that, item n would no longer
// be column n and cells would show another column's values.
void TcxLookupGridColumn::SetIndex(int32_t Value) {
  const int32_t before = Index();
  inherited::SetIndex(Value);
  if (Index() == before) return;
  if (TcxCustomDataController* controller = ItemController()) controller->UpdateItemIndexes();
}

// The controller, provided it already knows this column as an item; null while the column is being
// set up or has been removed. GetValueTypeClass and SetValueTypeClass rely on this before they use
// Index() as an item index.
TcxCustomDataController* TcxLookupGridColumn::ItemController() {
  TcxCustomLookupGrid* grid = Grid();
  TcxCustomDataController* controller = grid ? grid->DataController() : nullptr;
  return controller && controller->Fields()->FindByItem(this) ? controller : nullptr;
}

TcxValueTypeClass TcxLookupGridColumn::GetValueTypeClass() {
  TcxCustomDataController* controller = ItemController();
  return controller ? controller->GetItemValueTypeClass(Index()) : nullptr;
}

void TcxLookupGridColumn::SetValueTypeClass(TcxValueTypeClass Value) {
  if (TcxCustomDataController* controller = ItemController()) controller->ChangeValueTypeClass(Index(), Value);
  ChangedLayout();
}

TcxEditRepositoryItem* TcxLookupGridColumn::GetDefaultRepositoryItem() {
  TcxEditDataRegisteredRepositoryItems* items = EditDataRepositoryItems();
  return items ? items->ItemForValueType(GetValueTypeClass()) : nullptr;
}

// Last steps of the choice of editor: the repository item assigned to the column, then the one
// registered for its value type, then a private text item created on first need and freed with the
// column. GetProperties depends on this never giving null.
TcxEditRepositoryItem* TcxLookupGridColumn::GetActiveDefaultRepositoryItem() {
  if (TcxEditRepositoryItem* item = GetDefaultRepositoryItem()) return item;
  if (!FOwnTextItem) FOwnTextItem = New<TcxEditRepositoryTextItem>(nullptr);
  return FOwnTextItem;
}

TcxEditRepositoryItem* TcxLookupGridColumn::GetActiveRepositoryItem() {
  return FRepositoryItem ? FRepositoryItem : GetActiveDefaultRepositoryItem();
}

TcxCustomEditProperties* TcxLookupGridColumn::GetProperties() { return GetActiveRepositoryItem()->Properties(); }

TcxCustomLookupGrid* TcxLookupGridColumn::Grid() const {
  auto* columns = dynamic_cast<TcxLookupGridColumns*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

// Copies inside one collection update, so the grid lays out once at the end. Starting from the
// defaults lets a caption or width the source never assigned stay unassigned here.
void TcxLookupGridColumn::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxLookupGridColumn*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  TCollection* collection = Collection();
  if (collection) collection->BeginUpdate();
  ScopeExit guard([&] {
    if (collection) collection->EndUpdate();
  });
  RestoreDefaults();
  if (source->FCaptionAssigned) SetCaption(source->FCaption);
  SetHeaderAlignment(source->FHeaderAlignment);
  // The minimum must come before the width, because SetWidth raises its value to the minimum in
  // force. With a source minimum of 10 and width of 15, setting the width first would turn 15 into
  // the default minimum of 20.
  SetMinWidth(source->FMinWidth);
  SetFixed(source->FFixed);
  SetSorting(source->FSorting);
  SetSortOrder(source->SortOrder());
  SetRepositoryItem(source->FRepositoryItem);
  if (source->FWidthAssigned) SetWidth(source->FWidth);
}

TFont* TcxLookupGridColumn::GetFont() {
  TcxCustomLookupGrid* grid = Grid();
  return grid ? grid->Font() : nullptr;
}

bool TcxLookupGridColumn::IsLast() {
  TCollection* collection = Collection();
  return collection && Index() == collection->Count() - 1;
}

// Writes the fields directly and asks for a layout once, instead of once per setter. The sort
// order and the repository item are not touched.
void TcxLookupGridColumn::RestoreDefaults() {
  FCaptionAssigned = false;
  FCaption.clear();
  FWidthAssigned = false;
  FHeaderAlignment = taLeftJustify;
  FMinWidth = 20;
  FFixed = false;
  FSorting = true;
  ChangedLayout();
}

void TcxLookupGridColumn::SetCaption(const String& Value) {
  FCaption = Value;
  FCaptionAssigned = true;
  ChangedLayout();
}

void TcxLookupGridColumn::SetFixed(bool Value) {
  if (Value == FFixed) return;
  FFixed = Value;
  ChangedLayout();
}

void TcxLookupGridColumn::SetHeaderAlignment(TAlignment Value) {
  if (Value == FHeaderAlignment) return;
  FHeaderAlignment = Value;
  ChangedLayout();
}

// Negative values become 0. A width below the new minimum is lifted to it and then counts as
// assigned: a column 50 wide whose minimum is set to 80 becomes 80 wide, and that width is stored.
void TcxLookupGridColumn::SetMinWidth(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == FMinWidth) return;
  FMinWidth = Value;
  if (Width() < FMinWidth || (FWidthAssigned && FWidth < FMinWidth)) {
    FWidth = FMinWidth;
    FWidthAssigned = true;
  }
  CheckWidth();
  ChangedLayout();
}

// The sort order has no field here; it lives in the controller under the column's index. A column
// the controller has no item for yet reads as unsorted, and SetSortOrder ignores it.
TcxDataSortOrder TcxLookupGridColumn::SortOrder() {
  TcxCustomLookupGrid* grid = Grid();
  if (!grid || !grid->DataController() || Index() >= grid->DataController()->GetItemCount()) return soNone;
  return grid->DataController()->GetItemSortOrder(Index());
}

void TcxLookupGridColumn::SetSortOrder(TcxDataSortOrder Value) {
  TcxCustomLookupGrid* grid = Grid();
  if (!grid || !grid->DataController() || Index() >= grid->DataController()->GetItemCount()) return;
  grid->DataController()->ChangeSorting(Index(), Value);
}

// The value is raised to the minimum width when it is smaller, and the width counts as assigned
// even when it equals the former one.
void TcxLookupGridColumn::SetWidth(int32_t Value) {
  FWidth = std::max(Value, FMinWidth);
  FWidthAssigned = true;
  CheckWidth();
  ChangedLayout();
}

// ---- TcxLookupGridColumns ------------------------------------------------------------------------------------

TcxLookupGridColumns::TcxLookupGridColumns(TcxCustomLookupGrid* AGrid, TCollectionItemClass AItemClass)
    : TOwnedCollection(AGrid, AItemClass), FGrid(AGrid) {}

// Called by the collection after a change to its items. Nothing is laid out while the grid is
// being destroyed or loaded; Loaded asks for the layout once the form is complete.
void TcxLookupGridColumns::Update(TCollectionItem*) {
  if (FGrid && !FGrid->Destroying() && !FGrid->ComponentState().Contains(csLoading)) FGrid->AddChanges(2);
}

void TcxLookupGridColumns::RestoreDefaults() {
  BeginUpdate();
  ScopeExit guard([&] { EndUpdate(); });
  for (int32_t i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
}

// ---- TcxLookupGridOptions ------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxLookupGridOptions) {
  using C = TcxLookupGridOptions;
  prop("AnsiSort", &C::AnsiSort, &C::SetAnsiSort).Default(false);
  prop("CaseInsensitive", &C::CaseInsensitive, &C::SetCaseInsensitive).Default(false);
  prop("ColumnSorting", &C::ColumnSorting, &C::SetColumnSorting).Default(true);
  prop("GridLines", &C::GridLines, &C::SetGridLines).Default(glBoth);
  prop("RowSelect", &C::RowSelect, &C::SetRowSelect).Default(true);
  prop("ShowHeader", &C::ShowHeader, &C::SetShowHeader).Default(true);
}

// The first two options are read through their getters because they are kept in the source grid's
// data controller, not in fields. The update bracket merges the changes into one layout.
void TcxLookupGridOptions::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxLookupGridOptions*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FGrid->BeginUpdate();
  ScopeExit guard([&] { FGrid->EndUpdate(); });
  SetAnsiSort(source->AnsiSort());
  SetCaseInsensitive(source->CaseInsensitive());
  SetColumnSorting(source->FColumnSorting);
  SetGridLines(source->FGridLines);
  SetRowSelect(source->FRowSelect);
  SetShowHeader(source->FShowHeader);
}

bool TcxLookupGridOptions::AnsiSort() const { return FGrid->DataController()->Options().Contains(dcoAnsiSort); }

// The flag is one member of the controller's option set. The set is copied, altered and written
// back whole, so the other options keep their state.
void TcxLookupGridOptions::SetAnsiSort(bool Value) {
  TcxDataControllerOptions options = FGrid->DataController()->Options();
  Value ? options.Include(dcoAnsiSort) : options.Exclude(dcoAnsiSort);
  FGrid->DataController()->SetOptions(options);
}

bool TcxLookupGridOptions::CaseInsensitive() const {
  return FGrid->DataController()->Options().Contains(dcoCaseInsensitive);
}

void TcxLookupGridOptions::SetCaseInsensitive(bool Value) {
  TcxDataControllerOptions options = FGrid->DataController()->Options();
  Value ? options.Include(dcoCaseInsensitive) : options.Exclude(dcoCaseInsensitive);
  FGrid->DataController()->SetOptions(options);
}

void TcxLookupGridOptions::SetGridLines(TcxGridLines Value) {
  if (Value == FGridLines) return;
  FGridLines = Value;
  Changed();
}

void TcxLookupGridOptions::SetRowSelect(bool Value) {
  if (Value == FRowSelect) return;
  FRowSelect = Value;
  // Row selection has no focused column. Keeping one would leave its cell in content colours
  // inside the selected row, because CalculateRows spares the focused column's cell from the
  // selection colours.
  if (Value) FGrid->SetFocusedColumn(nullptr);
}

void TcxLookupGridOptions::SetShowHeader(bool Value) {
  if (Value == FShowHeader) return;
  FShowHeader = Value;
  Changed();
}

// The layout is requested before the event, so a handler that runs outside an update bracket sees
// the grid already laid out with the new option.
void TcxLookupGridOptions::Changed() {
  FGrid->AddChanges(2);
  if (OnChanged) OnChanged(this);
}

// ---- TcxLookupGridViewInfo -----------------------------------------------------------------------------------

int32_t TcxLookupGridViewInfo::GetHeaderHeight() {
  TcxCanvas* canvas = FGrid->Painter()->Canvas();
  canvas->Font()->Assign(GetHeaderFont());
  return FGrid->GetPainter()->HeaderHeight(canvas->FontHeight(GetHeaderFont()));
}

TColor TcxLookupGridViewInfo::GetContentColor() { return FGrid->Color(); }
TFont* TcxLookupGridViewInfo::GetContentFont() { return FGrid->Font(); }
TColor TcxLookupGridViewInfo::GetContentTextColor() { return FGrid->Font()->Color(); }
TColor TcxLookupGridViewInfo::GetHeaderColor() { return FGrid->GetPainter()->DefaultHeaderColor(); }
TFont* TcxLookupGridViewInfo::GetHeaderFont() { return FGrid->Font(); }
TColor TcxLookupGridViewInfo::GetHeaderTextColor() { return FGrid->GetPainter()->DefaultHeaderTextColor(); }
TColor TcxLookupGridViewInfo::GetSelectionColor() { return FGrid->GetPainter()->DefaultSelectionColor(); }
TColor TcxLookupGridViewInfo::GetSelectionTextColor() { return FGrid->GetPainter()->DefaultSelectionTextColor(); }

bool TcxLookupGridViewInfo::HasHorzLines() {
  const TcxGridLines lines = FGrid->Options()->GridLines();
  return lines == glBoth || lines == glHorizontal;
}

bool TcxLookupGridViewInfo::HasVertLines() {
  const TcxGridLines lines = FGrid->Options()->GridLines();
  return lines == glBoth || lines == glVertical;
}

namespace {

// A style of the column's editor kind for painting cells: direct values (nothing inherited), the grid's
// look-and-feel, buttons hidden unless active (a lookup list never activates a cell) and the column's font.
TcxCustomEditStyle* NewLookupColumnStyle(TcxCustomLookupGrid* AGrid, TcxLookupGridColumn* AColumn,
                                         TcxCustomEditProperties* AProperties) {
  auto* style = static_cast<TcxCustomEditStyle*>(AProperties->GetStyleClass().Create(AGrid, true, cssNormal, nullptr));
  style->LookAndFeel()->SetMaster(AGrid->LookAndFeel());
  style->SetButtonTransparency(ebtHideInactive);
  if (TFont* font = AColumn->GetFont()) style->SetFont(font);
  return style;
}

}  // namespace

// During Calculate the height measured at its start is reused; a negative field means no layout
// pass is running and the columns are measured afresh. Measuring builds a style for each column,
// which would be costly to repeat for each use within one pass.
int32_t TcxLookupGridViewInfo::RowMinHeight() {
  return FLayoutRowMinHeight >= 0 ? FLayoutRowMinHeight : MeasureRowMinHeight();
}

// Editors that need 17 and 21 pixels give a row of 23: the tallest one plus 2. With no columns, a
// font 13 high gives 13 + 4 + 2 = 19.
int32_t TcxLookupGridViewInfo::MeasureRowMinHeight() {
  // The tallest editor of the columns for an empty value, plus the one-pixel frame around each cell.
  TcxCanvas* canvas = FGrid->Painter()->Canvas();
  TcxLookupGridColumns* columns = FGrid->Columns();
  int32_t height = 0;
  for (int32_t i = 0; i < columns->Count(); ++i) {
    TcxLookupGridColumnViewInfo column;
    column.Column = columns->Items(i);
    column.Properties = column.Column->GetProperties();
    column.EditStyle.reset(NewLookupColumnStyle(FGrid, column.Column, column.Properties));
    InitColumnStyle(column, GetContentColor(), GetContentTextColor());
    // The measured size can depend on default values, so the column's own provider is lent to the
    // properties for the length of the measurement, as it is when cells are calculated.
    BeginCellProperties(column);
    ScopeExit end([&] { EndCellProperties(column); });
    SIZE size{0, 0};
    column.Properties->GetEditSize(canvas, column.EditStyle.get(), true, Null(), TcxEditSizeProperties{}, size);
    height = std::max<int32_t>(height, size.cy + 2);
  }
  // Without columns a row is as high as a text cell: the font and the text editor's offsets.
  return height > 0 ? height : canvas->FontHeight(GetContentFont()) + 4 + 2;
}

void TcxLookupGridViewInfo::InitColumnStyle(TcxLookupGridColumnViewInfo& AColumn, TColor AColor, TColor ATextColor) {
  TcxCustomEditStyle* style = AColumn.EditStyle.get();
  if (!style) return;
  style->SetColor(AColor);
  style->SetTextColor(ATextColor);
}

// Several columns can share one repository item and so one properties object; each therefore lends
// its own default values provider just before use. The former provider is kept in LentFrom, which
// has a single slot, so each Begin needs its End before the next Begin on the same column. The
// swap runs between LockChanged calls so that it does not pass for a change of the properties.
void TcxLookupGridViewInfo::BeginCellProperties(TcxLookupGridColumnViewInfo& AColumn) {
  TcxCustomEditProperties* properties = AColumn.Properties;
  if (!properties) return;
  AColumn.LentFrom = properties->DefaultValuesProvider();
  properties->LockChanged(true);
  ScopeExit unlock([&] { properties->LockChanged(false); });
  properties->SetDefaultValuesProvider(AColumn.Column->DefaultValuesProvider());
}

void TcxLookupGridViewInfo::EndCellProperties(TcxLookupGridColumnViewInfo& AColumn) {
  TcxCustomEditProperties* properties = AColumn.Properties;
  if (!properties) return;
  properties->LockChanged(true);
  ScopeExit unlock([&] { properties->LockChanged(false); });
  properties->SetDefaultValuesProvider(AColumn.LentFrom);
  AColumn.LentFrom = nullptr;
}

int32_t TcxLookupGridViewInfo::RowHeight() { return RowMinHeight() + (HasHorzLines() ? GetGridLineWidth() : 0); }

// The order matters: the headers are placed in the content rectangle, the rows start under the
// headers and take their cell edges from the header columns, and the empty areas are what both
// leave over.
void TcxLookupGridViewInfo::Calculate() {
  FLayoutRowMinHeight = MeasureRowMinHeight();
  // Reset on leaving, so a font or editor changed between two layouts is measured again.
  ScopeExit forget([&] { FLayoutRowMinHeight = -1; });
  BorderSize = FGrid->GetBorderSize();
  FGrid->GetContentRect(ContentRect);
  CalculateHeaders();
  CalculateRows();
  CalculateEmptyAreas();
}

void TcxLookupGridViewInfo::CalculateHeaders() {
  TcxLookupGridColumns* columns = FGrid->Columns();
  Columns.clear();
  if (columns->Count() == 0) {
    // Without columns the header shrinks to a point at the top left. Rows take their right edge
    // from it and get no width, and the right-hand empty area then covers the whole content.
    HeadersRect = RECT{ContentRect.left, ContentRect.top, ContentRect.left, ContentRect.top};
    return;
  }
  HeadersRect = ContentRect;
  // A hidden header keeps a height of 0, but its columns are still calculated, because the cells
  // take their left and right edges from them.
  HeadersRect.bottom = HeadersRect.top + (FGrid->Options()->ShowHeader() ? GetHeaderHeight() : 0);
  CalculateColumnHeaders();
}

// Shares the header width out among the columns, then places them side by side from the left and
// prepares for each the editor objects its cells will use.
void TcxLookupGridViewInfo::CalculateColumnHeaders() {
  TcxLookupGridColumns* columns = FGrid->Columns();
  const int32_t count = columns->Count();
  TcxAutoWidthObject widths(count);
  for (int32_t i = 0; i < count; ++i) {
    TcxLookupGridColumn* column = columns->Items(i);
    // The widths a stored form gives (up to the top of the integer range) are laid out as at most the
    // largest extent, as the grid lays out its own columns.
    TcxAutoWidthItem* item = widths.NewItem();
    item->MinimalWidth = cxBoundedExtent(column->MinWidth());
    item->RequestedWidth = cxBoundedExtent(column->Width());
    item->Fixed = column->Fixed();
  }
  widths.SetWidthToFill(HeadersRect.right - HeadersRect.left);
  widths.Calculate();
  TcxCustomLookAndFeelPainterClass painter = FGrid->GetPainter();
  // Columns side by side: the right edges stay inside the range however many wide columns there are.
  int32_t left = HeadersRect.left;
  for (int32_t i = 0; i < count; ++i) {
    TcxLookupGridColumn* column = columns->Items(i);
    TcxLookupGridColumnViewInfo info;
    info.Alignment = column->HeaderAlignment();
    // The first column has no left neighbour and the last no right one; a single column has
    // neither. The painter chooses the frame sides from this set.
    if (i > 0) info.Neighbors.Include(bLeft);
    if (i < count - 1) info.Neighbors.Include(bRight);
    info.Borders = painter->HeaderFrameSides(info.Neighbors);
    info.SortOrder = column->SortOrder();
    info.Caption = column->Caption();
    // Added in 64 bits, so that the sum cannot overflow before it is bounded.
    const int32_t right = cxBoundedTotalExtent(int64_t(left) + std::max(widths.ItemByIndex(i)->CalculatedWidth, 0));
    const int32_t width = right - left;
    info.Bounds = RECT{left, HeadersRect.top, right, HeadersRect.bottom};
    info.ContentBounds = painter->GetHeaderContentBounds(info.Bounds, info.Borders);
    info.Column = column;
    info.Properties = column->GetProperties();
    // One style and one view data per column serve the column's cells in turn; CalculateCell
    // recolours the style for each cell before it builds that cell's picture.
    info.EditStyle.reset(NewLookupColumnStyle(FGrid, column, info.Properties));
    info.EditViewData.reset(info.Properties->CreateViewData(info.EditStyle.get(), true));
    left += width;
    Columns.push_back(std::move(info));
  }
  // Columns that do not fill the content pull the right edge in. Rows, grid lines and the
  // right-hand empty area follow that edge.
  if (left < HeadersRect.right) HeadersRect.right = left;
}

// Counts the rows that fit whole and the one cut off at the bottom. An area 100 high with rows of
// 30 gives 3 whole rows and 1 cut off. When not even one row fits whole, the cut-off row also
// counts as visible, so that scrolling and paging have a row to work with.
void TcxLookupGridViewInfo::CountRowsFrom(int32_t ATop, int32_t& AVisible, int32_t& APartVisible) {
  AVisible = 0;
  APartVisible = 0;
  const int32_t rowHeight = RowHeight();
  const int32_t rowCount = FGrid->RowCount();
  int32_t y = RowsRect.top;
  for (int32_t row = ATop; row < rowCount && y < RowsRect.bottom; ++row, y += rowHeight) {
    if (y + rowHeight <= RowsRect.bottom)
      ++AVisible;
    else
      ++APartVisible;
  }
  if (AVisible == 0 && APartVisible > 0) AVisible = 1;
}

// Keeps blank space from showing under the last row while earlier rows could fill it. With 20 rows
// and room for 8, a top row of 15 shows 5 rows, so the result is 20 - 8 = 12. With fewer rows than
// room the result is 0. It reads RowsRect, so the view info must have been calculated for the
// current size.
int32_t TcxLookupGridViewInfo::GetTopRowIndexFor(int32_t ATop) {
  int32_t visible, part;
  CountRowsFrom(ATop, visible, part);
  const int32_t rowCount = FGrid->RowCount();
  const int32_t rowHeight = std::max(RowHeight(), 1);
  const int32_t room = std::max<int32_t>((RowsRect.bottom - RowsRect.top) / rowHeight, 1);
  // Space below the last row: lay out backwards from the last row so that the last page is full.
  if (ATop + visible >= rowCount && visible < room) return std::max(rowCount - room, 0);
  return ATop;
}

// Builds the rows from the top row down to the first one that starts below the area, so the last
// may be cut off. Row indexes follow the displayed order, while RecordIndex names the record
// behind the row and is what values are read by.
void TcxLookupGridViewInfo::CalculateRows() {
  Rows.clear();
  RowsRect = ContentRect;
  RowsRect.top = HeadersRect.bottom;
  CountRowsFrom(FGrid->TopRowIndex(), VisibleRowCount, PartVisibleRowCount);
  TcxCustomDataController* controller = FGrid->DataController();
  const int32_t rowHeight = RowHeight();
  const int32_t minHeight = RowMinHeight();
  const int32_t rowCount = FGrid->RowCount();
  const int32_t focusedRow = controller->GetFocusedRowIndex();
  const bool horz = HasHorzLines();
  const bool vert = HasVertLines();
  const TcxGridLines lines = FGrid->Options()->GridLines();
  const int32_t focusedColumn = FGrid->FocusedColumn() ? FGrid->FocusedColumn()->Index() : -1;
  int32_t y = RowsRect.top;
  for (int32_t row = FGrid->TopRowIndex(); row < rowCount && y < RowsRect.bottom; ++row, y += rowHeight) {
    TcxLookupGridRowViewInfo info;
    info.RowIndex = row;
    info.RecordIndex = controller->GetRowInfo(row).RecordIndex;
    info.Focused = row == focusedRow;
    info.Bounds = RECT{RowsRect.left, y, HeadersRect.right, y + rowHeight};
    info.ContentBounds = RECT{RowsRect.left, y, HeadersRect.right, y + minHeight};
    if (horz) info.Borders.Include(bBottom);
    // Selection colours are given to the focused row alone; another selected row is drawn in
    // content colours.
    const bool selected = info.Focused && controller->IsRowSelected(row);
    for (size_t c = 0; c < Columns.size(); ++c) {
      TcxLookupGridCellViewInfo cell;
      cell.Bounds = RECT{Columns[c].Bounds.left, y, Columns[c].Bounds.right, y + minHeight};
      // A vertical line takes its pixels from the right end of the cell: a column from 100 to 180
      // with a line width of 1 gives a cell from 100 to 179 and a line at 179. With horizontal
      // lines alone, the last column still gets one, which closes the rows on the right.
      if (vert || (lines == glHorizontal && c + 1 == Columns.size())) {
        cell.Bounds.right -= GetGridLineWidth();
        info.VertLines.push_back(Columns[c].Bounds.right - GetGridLineWidth());
      }
      const int32_t item = static_cast<int32_t>(c);
      // The focused cell of a selected row keeps the content colours, so the user sees the column.
      if (selected && item != focusedColumn) {
        cell.Color = GetSelectionColor();
        cell.TextColor = GetSelectionTextColor();
      } else {
        cell.Color = GetContentColor();
        cell.TextColor = GetContentTextColor();
      }
      // A column the controller has no item for is passed record -1, so its cell is built without
      // reading a value.
      CalculateCell(Columns[c], cell, item < controller->GetItemCount() ? info.RecordIndex : -1);
      info.Cells.push_back(std::move(cell));
    }
    Rows.push_back(std::move(info));
  }
  // A vertical-only grid closes its last row with a line unless the rows end at the content bottom.
  if (lines == glVertical && !Rows.empty() && Rows.back().Bounds.bottom != RowsRect.bottom)
    Rows.back().Borders.Include(bBottom);
  VisibleRowsRect = RowsRect;
  VisibleRowsRect.right = HeadersRect.right;
  // The last row may reach past the area, so the bottom is cut at the area's edge. With no rows
  // the rectangle is empty and the bottom empty area starts right under the header.
  VisibleRowsRect.bottom = Rows.empty() ? RowsRect.top : std::min(Rows.back().Bounds.bottom, RowsRect.bottom);
}

// Prepares the picture of one cell with the column's shared view data. The cell must already have
// its bounds and colours, which feed the style and the selected state.
void TcxLookupGridViewInfo::CalculateCell(TcxLookupGridColumnViewInfo& AColumn, TcxLookupGridCellViewInfo& ACell,
                                          int32_t ARecordIndex) {
  TcxCustomEditViewData* data = AColumn.EditViewData.get();
  if (!data) return;
  TcxCustomDataController* controller = FGrid->DataController();
  const int32_t item = AColumn.Column->Index();
  // Lent until the function ends, since both the reading of the properties and the formatting of
  // the value happen under the column's defaults.
  BeginCellProperties(AColumn);
  ScopeExit end([&] { EndCellProperties(AColumn); });
  // What the view data takes from the properties (alignment, formats) depends on the lent defaults.
  data->InitializeFromProperties();
  InitColumnStyle(AColumn, ACell.Color, ACell.TextColor);
  if (ARecordIndex >= 0)
    ACell.Value = AColumn.Properties->GetEditValueSource(false) != 0
                      ? Variant(controller->GetDisplayText(ARecordIndex, item))
                      : controller->GetValue(ARecordIndex, item);
  ACell.EditViewInfo.reset(CreateAs<TcxCustomEditViewInfo>(AColumn.Properties->GetViewInfoClass()));
  TcxCanvas* canvas = FGrid->Painter()->Canvas();
  data->IsSelected = ACell.Color == GetSelectionColor();
  data->Focused = false;
  data->ContentOffset = RECT{};
  SetEditViewInfoValue(data, canvas, ACell.Value, ACell.EditViewInfo.get());
  RECT bounds = ACell.Bounds;
  // Leaves the one-pixel frame that MeasureRowMinHeight added as 2 pixels and PaintCell fills.
  InflateRect(&bounds, -1, -1);
  data->CalculateEditRects(canvas, bounds, false, ACell.EditViewInfo.get(), TShiftState{}, mbLeft, LookupGridNoMouse);
}

// The right area runs the full content height, beside the header too, and the bottom one stops at
// the last column's edge, so the two do not overlap.
void TcxLookupGridViewInfo::CalculateEmptyAreas() {
  EmptyAreaRight = RECT{HeadersRect.right, ContentRect.top, ContentRect.right, ContentRect.bottom};
  EmptyAreaBottom = RECT{ContentRect.left, VisibleRowsRect.bottom, HeadersRect.right, ContentRect.bottom};
}

// ---- TcxLookupGridPainter ------------------------------------------------------------------------------------

TcxCanvas* TcxLookupGridPainter::Canvas() {
  return FGrid->HandleAllocated() ? FGrid->ControlCanvas() : FGrid->GetDrawingCanvas();
}

void TcxLookupGridPainter::PaintBorder() {
  TcxLookupGridViewInfo* vi = FGrid->ViewInfo();
  if (vi->BorderSize == 0) return;
  RECT r{0, 0, FGrid->Width(), FGrid->Height()};
  FGrid->GetPainter()->PaintControlBorder(Canvas(), r);
  // Clips to the content once the border is drawn, so that headers and cut-off rows cannot paint
  // over it.
  Canvas()->IntersectClip(vi->ContentRect);
}

void TcxLookupGridPainter::PaintContent() {
  PaintHeaders();
  PaintEmptyAreas();
  PaintRows();
}

void TcxLookupGridPainter::PaintEmptyAreas() {
  TcxLookupGridViewInfo* vi = FGrid->ViewInfo();
  TcxCanvas* canvas = Canvas();
  canvas->SetBrushColor(FGrid->Color());
  canvas->FillRect(vi->EmptyAreaRight);
  canvas->FillRect(vi->EmptyAreaBottom);
}

void TcxLookupGridPainter::PaintHeaders() {
  TcxLookupGridViewInfo* vi = FGrid->ViewInfo();
  // The header has no height when it is switched off or there are no columns.
  if (vi->HeadersRect.bottom <= vi->HeadersRect.top) return;
  TcxCanvas* canvas = Canvas();
  TcxCustomLookAndFeelPainterClass painter = FGrid->GetPainter();
  for (const TcxLookupGridColumnViewInfo& column : vi->Columns) {
    RECT text = column.ContentBounds;
    InflateRect(&text, -2, -2);
    RECT mark{};
    if (column.SortOrder != soNone) {
      const POINT size = painter->SortingMarkAreaSize();
      // The sort mark takes its room from the right end of the caption. With the text ending at 96
      // and a mark 16 wide, the mark spans 80 to 96 and the caption ends at 80.
      mark = RECT{text.right - size.x, column.ContentBounds.top, text.right, column.ContentBounds.bottom};
      text.right -= size.x;
    }
    painter->PaintHeader(canvas, column.Bounds, text, column.Neighbors, column.Borders, cxbsNormal, column.Alignment,
                         vaCenter, false, true, column.Caption, vi->GetHeaderFont(), vi->GetHeaderTextColor(),
                         vi->GetHeaderColor());
    if (column.SortOrder != soNone) painter->PaintSortingMark(canvas, mark, column.SortOrder == soAscending);
  }
}

void TcxLookupGridPainter::PaintCell(const TcxLookupGridCellViewInfo& ACell) {
  TcxCanvas* canvas = Canvas();
  TcxCustomEditViewInfo* edit = ACell.EditViewInfo.get();
  if (!edit) {
    canvas->SetBrushColor(ACell.Color);
    canvas->FillRect(ACell.Bounds);
    return;
  }
  // The editor's picture on the cell shrunk by one pixel, in a frame of the picture's background.
  canvas->FrameRect(ACell.Bounds, edit->BackgroundColor);
  edit->Draw(canvas);
}

// Cells come first, then the grid lines, and the focus rectangle last so that no cell paints over
// it.
void TcxLookupGridPainter::PaintRow(const TcxLookupGridRowViewInfo& ARow) {
  TcxCanvas* canvas = Canvas();
  TcxLookupGridViewInfo* vi = FGrid->ViewInfo();
  const TColor line = vi->GetGridLineColor();
  const int32_t width = vi->GetGridLineWidth();
  for (const TcxLookupGridCellViewInfo& cell : ARow.Cells) PaintCell(cell);
  canvas->SetBrushColor(line);
  for (int32_t x : ARow.VertLines) canvas->FillRect(RECT{x, ARow.Bounds.top, x + width, ARow.ContentBounds.bottom});
  if (ARow.Borders.Contains(bBottom))
    canvas->FillRect(RECT{ARow.Bounds.left, ARow.Bounds.bottom - width, ARow.Bounds.right, ARow.Bounds.bottom});
  // A list in a drop-down shows its focused row even without the keyboard focus, which can stay
  // with the text editor.
  if (ARow.Focused && (FGrid->Focused() || FGrid->IsPopupControl())) {
    // The cells leave their own colours in the canvas; fixed ones give the focus rectangle the
    // same look on every row.
    canvas->Font()->SetColor(clBlack);
    canvas->SetBrushColor(clWhite);
    canvas->DrawFocusRect(ARow.ContentBounds);
  }
}

void TcxLookupGridPainter::PaintRows() {
  for (const TcxLookupGridRowViewInfo& row : FGrid->ViewInfo()->Rows) PaintRow(row);
}

// ---- TcxCustomLookupGrid -------------------------------------------------------------------------------------

TcxCustomLookupGrid::TcxCustomLookupGrid(TComponent* AOwner) : TcxControl(AOwner) {}

// The data controller comes first because a new column registers with it and the options keep two
// of their flags in it. The view info and painter must exist before the colour and size are set,
// as those calls can ask for a layout.
void TcxCustomLookupGrid::AfterConstruction() {
  inherited::AfterConstruction();
  CreateDataController();
  FColumns = GetColumnsClass()(this, GetColumnClass());
  FOptions = New<TcxLookupGridOptions>(this);
  CreateViewInfoAndPainter();
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(Left(), Top(), 250, 200);
  // The dialog-code query answers that the grid wants the arrow keys only.
  SetKeys(TcxControlKeys{ckArrows});
}

void TcxCustomLookupGrid::BeforeDestruction() {
  FDestroying = true;
  SetScrollMode(0);
  inherited::BeforeDestruction();
}

// The flag stops layouts while the parts go. The columns are cleared while the controller still
// exists, because each one removes its item from it; the emptied collection itself goes last, so
// that code asking for columns in between finds none instead of a freed object.
TcxCustomLookupGrid::~TcxCustomLookupGrid() {
  FDestroying = true;
  if (FScrollTimer) FScrollTimer->Free();
  FScrollTimer = nullptr;
  if (FColumns) FColumns->Clear();
  DestroyDataController();
  DestroyViewInfoAndPainter();
  if (FOptions) FOptions->Free();
  if (FColumns) FColumns->Free();
}

TcxLookupGridColumnsClass TcxCustomLookupGrid::GetColumnsClass() const {
  return [](TcxCustomLookupGrid* AGrid, TClass AColumnClass) { return New<TcxLookupGridColumns>(AGrid, AColumnClass); };
}

TcxCustomDataController* TcxCustomLookupGrid::NewDataController() { return New<TcxLookupGridDataController>(this); }

// Returns null for an index outside the columns, and also before the collection exists, since the
// controller is created ahead of it.
TcxLookupGridColumn* TcxCustomLookupGrid::ColumnOfItem(int32_t AItemIndex) const {
  return FColumns && AItemIndex >= 0 && AItemIndex < FColumns->Count() ? FColumns->Items(AItemIndex) : nullptr;
}

void TcxCustomLookupGrid::CreateDataController() {
  FDataController = NewDataController();
  FDataController->OnUpdateControl = TcxUpdateControlEvent(this, &TcxCustomLookupGrid::UpdateControl);
}

void TcxCustomLookupGrid::DestroyDataController() {
  if (!FDataController) return;
  // Unhooked before the controller is freed, so that notifications sent during its destruction do
  // not reach the grid.
  FDataController->OnUpdateControl = TcxUpdateControlEvent();
  FDataController->Free();
  FDataController = nullptr;
}

void TcxCustomLookupGrid::CreateViewInfoAndPainter() {
  FViewInfo = New<TcxLookupGridViewInfo>(this);
  FPainter = New<TcxLookupGridPainter>(this);
}

void TcxCustomLookupGrid::DestroyViewInfoAndPainter() {
  if (FViewInfo) FViewInfo->Free();
  if (FPainter) FPainter->Free();
  FViewInfo = nullptr;
  FPainter = nullptr;
}

void TcxCustomLookupGrid::ColumnAdded(TcxLookupGridColumn* AColumn) {
  if (FDataController) FDataController->AddItem(AColumn);
}

// The focused column is dropped first, so the grid never keeps a pointer to a freed column.
void TcxCustomLookupGrid::ColumnRemoved(TcxLookupGridColumn* AColumn) {
  if (AColumn == FFocusedColumn) FFocusedColumn = nullptr;
  if (FDataController) FDataController->RemoveItem(AColumn);
  if (!FDestroying) AddChanges(2);
}

// Collects change bits and acts on them at once when no update is open; otherwise they wait for
// EndUpdate. The bits are taken out before the layout runs, so a request made during the layout is
// not lost.
void TcxCustomLookupGrid::AddChanges(uint32_t AChanges) {
  FChanges |= AChanges;
  if (FLockCount == 0 && !FDestroying) {
    const uint32_t changes = std::exchange(FChanges, 0);
    if (changes & LookupGridLayoutBits) LayoutChanged();
  }
}

void TcxCustomLookupGrid::BeginUpdate() {
  ++FLockCount;
  if (FDataController) FDataController->BeginUpdate();
}

// The controller's update ends while the grid's lock still holds, so layouts asked for by its
// notifications are merely noted. AddChanges(0) adds nothing and just releases what has gathered,
// as one layout when the outermost bracket ends.
void TcxCustomLookupGrid::EndUpdate() {
  if (FDataController) FDataController->EndUpdate();
  --FLockCount;
  AddChanges(0);
}

// While locked, the request is kept as a change bit for EndUpdate. Otherwise the view is
// calculated twice: first to learn how many rows fit, which GetTopRowIndexFor needs to correct the
// top row, then to build the rows from the corrected one.
void TcxCustomLookupGrid::LayoutChanged() {
  if (FDestroying || FLockCount > 0) {
    FChanges |= 1;
    return;
  }
  FTopRowIndex = std::clamp(FTopRowIndex, 0, std::max(RowCount() - 1, 0));
  FViewInfo->Calculate();
  FTopRowIndex = FViewInfo->GetTopRowIndexFor(FTopRowIndex);
  FViewInfo->Calculate();
  // The bar's data and whether it shows: a list whose rows all fit shows none.
  RefreshScrollBars();
  Invalidate();
}

void TcxCustomLookupGrid::RecalculateAndInvalidate() {
  FViewInfo->Calculate();
  Invalidate();
}

void TcxCustomLookupGrid::ClientAreaChanged() {
  inherited::ClientAreaChanged();
  // The base class can call this while the grid is still being set up, before there is a view info
  // to lay out.
  if (FViewInfo) AddChanges(1);
}

void TcxCustomLookupGrid::FontChanged() {
  inherited::FontChanged();
  if (FViewInfo) AddChanges(1);
}

void TcxCustomLookupGrid::FocusChanged() {
  inherited::FocusChanged();
  InvalidateFocusedRow();
}

void TcxCustomLookupGrid::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
  inherited::LookAndFeelChanged(Sender, AChangedValues);
  if (FViewInfo) AddChanges(2);
}

void TcxCustomLookupGrid::AttachScrollBars() {
  inherited::AttachScrollBars();
  if (FViewInfo) AddChanges(1);
}

void TcxCustomLookupGrid::Loaded() {
  inherited::Loaded();
  AddChanges(2);
}

// Forgetting the pressed row keeps a later button release from being reported as a close-up.
void TcxCustomLookupGrid::CancelMouseOperations() {
  inherited::CancelMouseOperations();
  SetScrollMode(0);
  FRowPressed = false;
}

int32_t TcxCustomLookupGrid::GetBorderSize() { return IsPopupControl() ? 0 : GetPainter()->ControlBorderWidth(); }

int32_t TcxCustomLookupGrid::RowCount() { return FDataController ? FDataController->GetRowCount() : 0; }
int32_t TcxCustomLookupGrid::RowHeight() { return FViewInfo->RowHeight(); }
int32_t TcxCustomLookupGrid::HeaderHeight() {
  return FColumns->Count() > 0 && FOptions->ShowHeader() ? FViewInfo->GetHeaderHeight() : 0;
}
int32_t TcxCustomLookupGrid::VisibleRowCount() { return FViewInfo->VisibleRowCount; }

// Multiplied in 64 bits, so a large row count is clamped to a valid window size instead of
// overflowing.
int32_t TcxCustomLookupGrid::GetHeightForRows(int32_t ARows) {
  return ClampWindowSize(int64_t{ARows} * RowHeight() + HeaderHeight());
}

// Rounds a height down to the header plus whole rows, with at least one row and no more than the
// list has. With a header of 20 and rows of 18, a height of 100 gives 4 rows and 92; a list of 2
// rows gives 56, and an empty one 38.
int32_t TcxCustomLookupGrid::FitHeightToRows(int32_t AHeight) {
  const int32_t header = HeaderHeight();
  const int32_t rowHeight = std::max(RowHeight(), 1);
  int32_t rows = (AHeight - header) / rowHeight;
  rows = std::max(1, std::min(rows, std::max(RowCount(), 1)));
  return header + rows * rowHeight;
}

int32_t TcxCustomLookupGrid::FocusedRowIndex() { return FDataController->GetFocusedRowIndex(); }

// An index outside the list moves to its nearest end, so key handling can pass -1 or one past the
// last row. An empty list has no row to focus and the call does nothing.
void TcxCustomLookupGrid::SetFocusedRowIndex(int32_t Value) {
  if (RowCount() == 0) return;
  FDataController->ChangeFocusedRowIndex(std::clamp(Value, 0, RowCount() - 1));
}

void TcxCustomLookupGrid::SetFocusedColumn(TcxLookupGridColumn* Value) {
  if (Value == FFocusedColumn) return;
  FFocusedColumn = Value;
  InvalidateFocusedRow();
}

// The view is calculated first because the correction for the last page needs the current row
// area. While the layout is rebuilt the mouse lock is up, so that a mouse move arriving then
// without capture does not shift the focus to whatever row has come under the pointer.
void TcxCustomLookupGrid::SetTopRowIndex(int32_t Value) {
  Value = std::clamp(Value, 0, std::max(RowCount() - 1, 0));
  FViewInfo->Calculate();
  Value = FViewInfo->GetTopRowIndexFor(Value);
  if (Value == FTopRowIndex) return;
  const bool lock = std::exchange(FPopupMouseMoveLock, true);
  FTopRowIndex = Value;
  LayoutChanged();
  FPopupMouseMoveLock = lock;
}

// Scrolls by the smallest amount that shows the focused row. With a top row of 10 and 5 visible
// rows, row 17 gives 17 - 5 + 1 = 13, so rows 13 to 17 show; row 8 simply becomes the top row.
void TcxCustomLookupGrid::MakeFocusedRowVisible() {
  const int32_t row = FocusedRowIndex();
  if (row < 0) return;
  FViewInfo->Calculate();
  const int32_t visible = std::max(FViewInfo->VisibleRowCount, 1);
  if (row < FTopRowIndex)
    SetTopRowIndex(row);
  else if (row >= FTopRowIndex + visible)
    SetTopRowIndex(row - visible + 1);
}

// Rows that lie before and after those the controller holds; none here, so the scroll bar covers
// just RowCount().
int32_t TcxCustomLookupGrid::GetRowsBeforeWindow() { return 0; }
int32_t TcxCustomLookupGrid::GetRowsAfterWindow() { return 0; }

// The bar counts positions over the rows before, inside and after the loaded window. With 100 rows
// before, 50 loaded and 200 after, the range is 0 to 349 and a top row of 5 stands at 105.
void TcxCustomLookupGrid::ComputeScrollBarsData() {
  const int32_t before = GetRowsBeforeWindow();
  const int32_t total = before + RowCount() + GetRowsAfterWindow();
  SetScrollBarInfo(sbVertical, 0, std::max(total - 1, 0), 1, std::max(FViewInfo->VisibleRowCount, 1),
                   before + FTopRowIndex, true, true);
}

// A page is one row less than what is visible, so one row stays in sight as a reference: 8 visible
// rows scroll by 7.
void TcxCustomLookupGrid::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  if (AKind != sbVertical) return;
  const int32_t visible = FViewInfo->VisibleRowCount;
  const int32_t page = visible < 2 ? 1 : visible - 1;
  switch (ACode) {
    case scLineUp: SetTopRowIndex(FTopRowIndex - 1); break;
    case scLineDown: SetTopRowIndex(FTopRowIndex + 1); break;
    case scPageUp: SetTopRowIndex(FTopRowIndex - page); break;
    case scPageDown: SetTopRowIndex(FTopRowIndex + page); break;
    // In grid mode the window of loaded records moves only once the thumb is let go; otherwise the list
    // follows the thumb while it is dragged.
    case scPosition:
      if (DataController()->IsGridMode()) SetTopRowIndex(APos - GetRowsBeforeWindow());
      break;
    case scTrack:
      if (!DataController()->IsGridMode()) SetTopRowIndex(APos - GetRowsBeforeWindow());
      break;
    default: break;
  }
  // The bar is given the position actually reached, which SetTopRowIndex may have corrected near
  // either end.
  APos = GetRowsBeforeWindow() + FTopRowIndex;
}

// Finds what the last calculated layout shows at a point in client coordinates. Outside the
// content, or in an empty area, the result keeps its initial kind. Header columns are looked up by
// position in the collection, so the layout must be in step with the columns.
TcxLookupGridHitInfo TcxCustomLookupGrid::HitTest(POINT P) {
  TcxLookupGridHitInfo hit;
  if (!PtInRect(&FViewInfo->ContentRect, P)) return hit;
  auto columnAt = [&](int32_t X) -> TcxLookupGridColumn* {
    for (size_t c = 0; c < FViewInfo->Columns.size(); ++c)
      if (X >= FViewInfo->Columns[c].Bounds.left && X < FViewInfo->Columns[c].Bounds.right)
        return FColumns->Items(static_cast<int32_t>(c));
    return nullptr;
  };
  if (PtInRect(&FViewInfo->HeadersRect, P)) {
    hit.Column = columnAt(P.x);
    if (hit.Column) hit.Kind = lghtHeader;
    return hit;
  }
  if (PtInRect(&FViewInfo->RowsRect, P))
    for (const TcxLookupGridRowViewInfo& row : FViewInfo->Rows)
      if (PtInRect(&row.Bounds, P)) {
        hit.Kind = lghtRow;
        hit.RowIndex = row.RowIndex;
        hit.Column = columnAt(P.x);
        return hit;
      }
  return hit;
}

void TcxCustomLookupGrid::Paint() {
  // Calculated again so that the painter does not draw from a layout older than the data.
  FViewInfo->Calculate();
  FPainter->PaintBorder();
  FPainter->PaintContent();
}

// With multiple selection the old rows are cleared first, so the focused row ends up as the one
// selected row. Passing false, or having no focused row, leaves nothing selected.
void TcxCustomLookupGrid::SetFocusedSelected(bool ASelected) {
  if (FDataController->IsSingleSelection()) {
    FDataController->SetFocusedSelected(ASelected);
    return;
  }
  FDataController->ClearSelection();
  if (ASelected && FocusedRowIndex() >= 0) FDataController->ChangeRowSelection(FocusedRowIndex(), true);
}

// With no focused row yet, a step in either direction starts at the first row.
void TcxCustomLookupGrid::StepFocusedRow(int32_t ADelta) {
  if (RowCount() == 0) return;
  SetFocusedRowIndex(FocusedRowIndex() < 0 ? 0 : FocusedRowIndex() + ADelta);
  SetFocusedSelected(true);
  MakeFocusedRowVisible();
}

// The first press moves the focus to the edge of the visible page, and the next one scrolls. With
// 8 visible rows, top row 0 and focus on row 3, paging down goes to row 7; a second press makes
// row 7 the top row and focuses row 14. The focused row is scrolled into view first, as it may
// have been scrolled away.
void TcxCustomLookupGrid::PageFocusedRow(bool ADown) {
  if (RowCount() == 0) return;
  MakeFocusedRowVisible();
  const int32_t visible = FViewInfo->VisibleRowCount;
  const int32_t page = visible < 2 ? 1 : visible - 1;
  if (ADown) {
    const int32_t last = FTopRowIndex + std::max(visible, 1) - 1;
    if (FocusedRowIndex() == last) SetTopRowIndex(FTopRowIndex + page);
    SetFocusedRowIndex(FTopRowIndex + std::max(FViewInfo->VisibleRowCount, 1) - 1);
  } else {
    if (FocusedRowIndex() == FTopRowIndex) SetTopRowIndex(FTopRowIndex - page);
    SetFocusedRowIndex(FTopRowIndex);
  }
}

// A key the grid handles is set to 0, so that it is not processed further; the default branch
// returns with the key unchanged.
void TcxCustomLookupGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  const int32_t columns = FColumns->Count();
  auto stepColumn = [&](int32_t ADelta) {
    // Left and right move between cells, which has no meaning while whole rows are selected.
    if (columns == 0 || FOptions->RowSelect()) return;
    const int32_t current = FFocusedColumn ? FFocusedColumn->Index() : 0;
    SetFocusedColumn(FColumns->Items(std::clamp(current + ADelta, 0, columns - 1)));
    MakeFocusedRowVisible();
  };
  switch (Key) {
    // Enter closes the list in any case, but accepts a choice only when a row has the focus.
    case VK_RETURN: DoCloseUp(FocusedRowIndex() >= 0); break;
    case VK_PRIOR: PageFocusedRow(false); break;
    case VK_NEXT: PageFocusedRow(true); break;
    case VK_HOME:
    case VK_END:
      if (Shift.Contains(ssCtrl) || FOptions->RowSelect()) {
        SetFocusedRowIndex(Key == VK_HOME ? 0 : RowCount() - 1);
        MakeFocusedRowVisible();
      } else if (columns > 0) {
        SetFocusedColumn(FColumns->Items(Key == VK_HOME ? 0 : columns - 1));
      }
      break;
    case VK_LEFT: stepColumn(-1); break;
    case VK_RIGHT: stepColumn(1); break;
    case VK_UP: StepFocusedRow(-1); break;
    case VK_DOWN: StepFocusedRow(1); break;
    default: return;
  }
  Key = 0;
}

void TcxCustomLookupGrid::RowMouseDown(const TcxLookupGridHitInfo& AHit) {
  SetFocusedRowIndex(AHit.RowIndex);
  if (AHit.Column && !FOptions->RowSelect()) SetFocusedColumn(AHit.Column);
}

void TcxCustomLookupGrid::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const TcxLookupGridHitInfo hit = HitTest(POINT{X, Y});
  if (hit.Kind == lghtHeader) {
    HeaderClick(hit.Column, Shift);
  } else if (hit.Kind == lghtRow) {
    RowMouseDown(hit);
    SetFocusedSelected(true);
    // Remembers that the press began on a row; dragging past the edge then scrolls, and the
    // release reports a close-up.
    FRowPressed = true;
  }
}

// In a drop-down the focused row follows the pointer even with no button held; elsewhere that
// needs the mouse captured by a press.
void TcxCustomLookupGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!MouseCapture() && FPopupMouseMoveLock) {
    // The lock swallows one move: it is taken as caused by the scrolling, not by the user.
    FPopupMouseMoveLock = false;
    return;
  }
  if (!MouseCapture() && !IsPopupControl()) return;
  // Dragging above the rows or below the last visible one starts timed scrolling, and coming back
  // between them stops it.
  if (FRowPressed && MouseCapture()) {
    if (Y < FViewInfo->RowsRect.top)
      SetScrollMode(-1);
    else if (Y >= FViewInfo->VisibleRowsRect.bottom && Y >= FViewInfo->RowsRect.top)
      SetScrollMode(1);
    else
      SetScrollMode(0);
  }
  const TcxLookupGridHitInfo hit = HitTest(POINT{X, Y});
  if (hit.Kind == lghtRow && hit.RowIndex != FocusedRowIndex()) {
    SetFocusedRowIndex(hit.RowIndex);
    SetFocusedSelected(true);
  }
}

void TcxCustomLookupGrid::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  SetScrollMode(0);
  if (FRowPressed) {
    // Cleared before the event, because its handler may close the list and cause further mouse
    // handling. Letting go outside the rows reports a close-up without acceptance.
    FRowPressed = false;
    DoCloseUp(HitTest(POINT{X, Y}).Kind == lghtRow);
  }
}

// The timer exists just while scrolling is wanted. Going straight from up to down keeps the
// running timer, because each tick works out the direction from the pointer.
void TcxCustomLookupGrid::SetScrollMode(int32_t AMode) {
  if (AMode == FScrollMode) return;
  FScrollMode = AMode;
  if (AMode == 0) {
    if (FScrollTimer) FScrollTimer->Free();
    FScrollTimer = nullptr;
    return;
  }
  if (!FScrollTimer) {
    FScrollTimer = New<TcxTimer>(nullptr);
    FScrollTimer->SetInterval(LookupGridScrollInterval);
    FScrollTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomLookupGrid::ScrollTimerTick));
    FScrollTimer->SetEnabled(true);
  }
}

// Reads the pointer itself, since no mouse moves arrive while it rests outside the rows. A pointer
// that is back between the edges changes nothing in that tick.
void TcxCustomLookupGrid::ScrollTimerTick(TObject*) {
  if (FScrollMode == 0 || RowCount() == 0) return;
  POINT p{};
  GetCursorPos(&p);
  p = ScreenToClient(p);
  int32_t row;
  if (p.y < FViewInfo->RowsRect.top)
    row = FTopRowIndex - 1;
  else if (p.y >= FViewInfo->VisibleRowsRect.bottom)
    // The row right under the last visible one: one row per tick, as above the rows.
    row = FTopRowIndex + FViewInfo->VisibleRowCount;
  else
    return;
  SetFocusedRowIndex(std::clamp(row, 0, RowCount() - 1));
  MakeFocusedRowVisible();
  // Rows passed by scrolling get the focus but not the selection.
  SetFocusedSelected(false);
}

// A plain click sorts by this column alone, Shift adds it to the columns already sorted, and Ctrl
// takes it out of the sorting. A column sorted ascending turns descending; in any other state it
// becomes ascending.
void TcxCustomLookupGrid::HeaderClick(TcxLookupGridColumn* AColumn, TShiftState AShift) {
  if (!FOptions->ColumnSorting() || !AColumn || !AColumn->Sorting()) return;
  {
    BeginUpdate();
    ScopeExit guard([&] { EndUpdate(); });
    if (AShift.Contains(ssCtrl)) {
      AColumn->SetSortOrder(soNone);
    } else {
      // Read before the sorting is cleared; afterwards the column would look unsorted and a second
      // click could never give descending order.
      const TcxDataSortOrder order = AColumn->SortOrder() == soAscending ? soDescending : soAscending;
      if (!AShift.Contains(ssShift)) FDataController->ClearSorting(false);
      AColumn->SetSortOrder(order);
    }
  }
  // Done after the update bracket has closed, because the rows have their new order and layout
  // only then.
  MakeFocusedRowVisible();
}

// A row outside the calculated view, such as the previously focused one after scrolling, is not in
// the list and needs no repaint.
void TcxCustomLookupGrid::InvalidateRow(int32_t ARowIndex) {
  for (const TcxLookupGridRowViewInfo& row : FViewInfo->Rows)
    if (row.RowIndex == ARowIndex) {
      RECT r = row.Bounds;
      InvalidateRect(r, false);
    }
}

void TcxCustomLookupGrid::InvalidateFocusedRow() {
  if (FDataController && FViewInfo) InvalidateRow(FocusedRowIndex());
}

void TcxCustomLookupGrid::DataChanged() {
  // Laid out before the event, so that a handler finds the row count and scroll position up to
  // date.
  LayoutChanged();
  if (OnDataChanged) OnDataChanged(this);
}

void TcxCustomLookupGrid::DataLayoutChanged() { LayoutChanged(); }

// When the new row is among those wholly visible, the cells are recalculated for their new colours
// and just the old and new rows are repainted. Otherwise the list is laid out again and scrolled
// to the row.
void TcxCustomLookupGrid::FocusedRowChanged(int32_t APrevRow, int32_t ANewRow) {
  const int32_t first = FTopRowIndex;
  const int32_t last = FTopRowIndex + FViewInfo->VisibleRowCount - 1;
  if (ANewRow >= first && ANewRow <= last) {
    FViewInfo->Calculate();
    InvalidateRow(APrevRow);
    InvalidateRow(ANewRow);
  } else {
    LayoutChanged();
    MakeFocusedRowVisible();
  }
}

void TcxCustomLookupGrid::SelectionChanged(TcxSelectionChangedInfo* AInfo) {
  // No information, or an empty list of rows, is taken to mean that any row may have changed.
  if (!AInfo || AInfo->GetCount() == 0) {
    LayoutChanged();
    return;
  }
  FViewInfo->Calculate();
  for (int32_t i = 0; i < AInfo->GetCount(); ++i) InvalidateRow(AInfo->GetRowIndex(i));
}

// The controller's single entry into the grid: the dynamic type of the notice decides how much is
// refreshed. A null or unknown notice falls through to a full layout.
void TcxCustomLookupGrid::UpdateControl(TcxUpdateControlInfo* AInfo) {
  if (FDestroying || !FViewInfo) return;
  if (dynamic_cast<TcxDataChangedInfo*>(AInfo))
    DataChanged();
  else if (dynamic_cast<TcxLayoutChangedInfo*>(AInfo))
    DataLayoutChanged();
  else if (auto* focus = dynamic_cast<TcxFocusedRowChangedInfo*>(AInfo))
    FocusedRowChanged(focus->PrevFocusedRowIndex, focus->FocusedRowIndex);
  else if (auto* selection = dynamic_cast<TcxSelectionChangedInfo*>(AInfo))
    SelectionChanged(selection);
  else
    LayoutChanged();
}

void TcxCustomLookupGrid::DoClick() {
  if (OnClick) OnClick(this);
}

void TcxCustomLookupGrid::DoCloseUp(bool AAccept) {
  if (OnCloseUp) OnCloseUp(this, AAccept);
}

void TcxCustomLookupGrid::DoFocusedRowChanged() {
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxLookupGridDataController)
RTL_DEFINE_CLASS(TcxLookupGridDefaultValuesProvider)
RTL_DEFINE_CLASS(TcxLookupGridColumn)
RTL_DEFINE_CLASS(TcxLookupGridColumns)
RTL_DEFINE_CLASS(TcxLookupGridOptions)
RTL_DEFINE_CLASS(TcxLookupGridViewInfo)
RTL_DEFINE_CLASS(TcxLookupGridPainter)
RTL_DEFINE_CLASS(TcxCustomLookupGrid)
