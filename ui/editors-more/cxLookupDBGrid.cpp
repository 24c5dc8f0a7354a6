/*
 * Binds the lookup grid to a dataset. A column holds no field name of its own: it asks the data
 * controller for the item at its own index, so columns and controller items must keep the same
 * order. Field changes are passed on to each column's default values provider, which supplies
 * field-dependent settings. In grid mode on a sequenced dataset the vertical scroll bar works in
 * record numbers instead of loaded rows; otherwise the inherited scrolling applies.
 */
#include "ui/editors-more/cxLookupDBGrid.h"

#include <algorithm>

#include "db/DB.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/data/cxDBData.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/detail/cxFieldNames.h"

// ---- TcxLookupGridDBDataController ---------------------------------------------------------------------------

RTL_PUBLISHED(TcxLookupGridDBDataController) {
  event("OnCompare", &TcxLookupGridDBDataController::OnCompare, &TcxLookupGridDBDataController::OnCompare);
}

void TcxLookupGridDBDataController::AfterConstruction() {
  inherited::AfterConstruction();
  // Set after the inherited step, so that these two settings have the last word over what the base
  // class leaves in place.
  DataModeController()->SetSyncMode(false);
  DataModeController()->SetInsertSyncEnabled(false);
}

TcxCustomLookupDBGrid* TcxLookupGridDBDataController::Grid() const {
  // Null when the owner is not a lookup DB grid; the methods below test for that.
  return dynamic_cast<TcxCustomLookupDBGrid*>(GetOwner());
}

TObject* TcxLookupGridDBDataController::GetItem(int32_t AIndex) {
  TcxCustomLookupDBGrid* grid = Grid();
  // An item without a column, or a controller without a grid, falls back to the inherited answer.
  if (TcxLookupGridColumn* column = grid ? grid->ColumnOfItem(AIndex) : nullptr) return column;
  return inherited::GetItem(AIndex);
}

void TcxLookupGridDBDataController::DataSetPositionChanged() {
  // The dataset can report a move while the grid is still being built or already being destroyed,
  // hence the tests for Destroying and for a missing view info.
  TcxCustomLookupDBGrid* grid = Grid();
  // The scroll bar follows the dataset's position (and, in grid mode, whether it has rows before and after
  // the loaded window); the rows themselves are laid out again by the change notifications that follow.
  if (grid && !grid->Destroying() && grid->ViewInfo()) grid->RefreshScrollBars();
}

// ---- TcxLookupDBGridColumn -----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxLookupDBGridColumn) {
  prop("FieldName", &TcxLookupDBGridColumn::FieldName, &TcxLookupDBGridColumn::SetFieldName);
}

TcxEditRepositoryItem* TcxLookupDBGridColumn::GetDefaultRepositoryItem() {
  TcxEditDBRegisteredRepositoryItems* items = EditDBRepositoryItems();
  TField* field = Field();
  // The item registered for the field's kind is used only when both the registry and the field are
  // there; an unbound column keeps the inherited default.
  return items && field ? items->ItemForField(field) : inherited::GetDefaultRepositoryItem();
}

void TcxLookupDBGridColumn::Assign(TPersistent* Source) {
  // The field is bound first, so the inherited settings are copied onto a column that already
  // knows its field. A source of another column class brings only the inherited part.
  if (auto* source = dynamic_cast<TcxLookupDBGridColumn*>(Source)) SetFieldName(source->FieldName());
  inherited::Assign(Source);
}

String TcxLookupDBGridColumn::FieldName() {
  auto* grid = dynamic_cast<TcxCustomLookupDBGrid*>(Grid());
  // A column may have no item yet: with two items, the column at index 2 reports an empty name
  // instead of reading past the end. Field and SetFieldName use the same test.
  if (!grid || Index() >= grid->DataController()->GetItemCount()) return String();
  return grid->DBDataController()->GetItemFieldName(Index());
}

void TcxLookupDBGridColumn::SetFieldName(const String& Value) {
  auto* grid = dynamic_cast<TcxCustomLookupDBGrid*>(Grid());
  if (!grid || Index() >= grid->DataController()->GetItemCount()) return;
  // The name must change before Field is read, or the provider would be given the old field.
  // Changed(false) comes last and reports this one column, not the whole collection.
  grid->DBDataController()->ChangeFieldName(Index(), Value);
  if (auto* provider = dynamic_cast<TcxCustomDBEditDefaultValuesProvider*>(DefaultValuesProvider()))
    provider->SetField(Field());
  Changed(false);
}

TField* TcxLookupDBGridColumn::Field() {
  auto* grid = dynamic_cast<TcxCustomLookupDBGrid*>(Grid());
  if (!grid || Index() >= grid->DataController()->GetItemCount()) return nullptr;
  return grid->DBDataController()->GetItemField(Index());
}

String TcxLookupDBGridColumn::GetDefaultCaption() {
  TField* field = Field();
  // Without a resolved field, as with a closed dataset, the header shows the plain field name.
  return field ? field->DisplayName() : FieldName();
}

int32_t TcxLookupDBGridColumn::GetDefaultWidth() {
  TField* field = Field();
  TcxCustomLookupGrid* grid = Grid();
  if (!field || !grid) return 64;
  TcxCanvas* canvas = grid->Painter()->Canvas();
  // The canvas is shared with painting, so the column's font has to be selected before any text is
  // measured.
  canvas->Font()->Assign(GetFont());
  // A field's DisplayWidth may be as large as the integer allows: the product is taken wide and laid out
  // as at most the largest extent.
  const int64_t digits = int64_t(canvas->TextWidth("0")) * field->DisplayWidth() + 4;
  // With a zero 7 pixels wide and a DisplayWidth of 20 this is 7 * 20 + 4 = 144. A visible header
  // whose caption measures 150 raises it to 154, and MinWidth is the floor applied last.
  int32_t width = static_cast<int32_t>(std::min<int64_t>(digits, cxLargestExtent));
  if (grid->Options()->ShowHeader()) width = std::max(width, cxBoundedExtent(canvas->TextWidth(Caption())) + 4);
  return std::max(width, MinWidth());
}

// ---- TcxLookupDBGridColumns ----------------------------------------------------------------------------------

TcxLookupDBGridColumn* TcxLookupDBGridColumns::ColumnByFieldName(const String& AFieldName) {
  // The comparison ignores case, and the first match wins when two columns show the same field.
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(Items(i)->FieldName(), AFieldName)) return Items(i);
  return nullptr;
}

// ---- TcxCustomLookupDBGrid -----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxLookupDBGrid) {
  using C = TcxLookupDBGrid;
  prop("Columns", &C::Columns, &C::SetColumns);
  prop("DataSource", &C::DataSource, &C::SetDataSource);
  prop("KeyFieldNames", &C::KeyFieldNames, &C::SetKeyFieldNames);
  prop("LookAndFeel", &C::LookAndFeel, &C::SetLookAndFeel);
  prop("Options", &C::Options, &C::SetOptions);
}

TcxCustomDataController* TcxCustomLookupDBGrid::NewDataController() { return New<TcxLookupGridDBDataController>(this); }

void TcxCustomLookupDBGrid::DataChanged() {
  // Opening or closing a dataset can replace its field objects, so each provider is given the
  // current field before the inherited method reacts to the change; otherwise a provider could
  // keep a field that is gone.
  for (int32_t i = 0; i < Columns()->Count(); ++i) {
    TcxLookupDBGridColumn* column = Columns()->Items(i);
    if (auto* provider = dynamic_cast<TcxCustomDBEditDefaultValuesProvider*>(column->DefaultValuesProvider()))
      provider->SetField(column->Field());
  }
  inherited::DataChanged();
}

TcxLookupGridColumnsClass TcxCustomLookupDBGrid::GetColumnsClass() const {
  // The methods here treat the items of Columns() as TcxLookupDBGridColumn, which relies on this
  // collection class being the one created.
  return [](TcxCustomLookupGrid* AGrid, TClass AColumnClass) -> TcxLookupGridColumns* {
    return New<TcxLookupDBGridColumns>(AGrid, AColumnClass);
  };
}

TcxDBDataController* TcxCustomLookupDBGrid::DBDataController() const {
  // The unchecked cast holds because NewDataController creates a DB data controller; an override
  // has to keep to that.
  return static_cast<TcxDBDataController*>(DataController());
}

TDataSource* TcxCustomLookupDBGrid::DataSource() const { return DBDataController()->DataSource(); }
void TcxCustomLookupDBGrid::SetDataSource(TDataSource* Value) { DBDataController()->SetDataSource(Value); }
String TcxCustomLookupDBGrid::KeyFieldNames() const { return DBDataController()->KeyFieldNames(); }
void TcxCustomLookupDBGrid::SetKeyFieldNames(const String& Value) { DBDataController()->SetKeyFieldNames(Value); }

bool TcxCustomLookupDBGrid::InDBGridMode() const {
  TcxDBDataController* controller = DBDataController();
  TDataSet* dataSet = controller ? controller->DataSet() : nullptr;
  // A true result guarantees a controller and an open dataset, which is why the callers use
  // DataSet() without testing it again.
  return controller && controller->IsGridMode() && dataSet && dataSet->Active();
}

int32_t TcxCustomLookupDBGrid::GetRowsBeforeWindow() {
  // A yes or no, not a count: 1 means that at least one row lies before the loaded window.
  // GetRowsAfterWindow answers likewise for the end.
  return InDBGridMode() && !DBDataController()->DataSet()->Bof() ? 1 : 0;
}

int32_t TcxCustomLookupDBGrid::GetRowsAfterWindow() {
  return InDBGridMode() && !DBDataController()->DataSet()->Eof() ? 1 : 0;
}

void TcxCustomLookupDBGrid::ComputeScrollBarsData() {
  TcxDBDataController* controller = DBDataController();
  if (!InDBGridMode() || !controller->IsSequenced()) {
    inherited::ComputeScrollBarsData();
    return;
  }
  const int32_t visible = std::max(VisibleRowCount(), 1);
  // A scroll bar's highest reachable position is its maximum minus the page plus 1. With 100
  // records and 10 visible rows the maximum is 108, so the thumb stops at 99, the zero-based place
  // of record 100. Treating zero visible rows as 1 keeps the page valid, and a record number below
  // 1 counts as position 0.
  SetScrollBarInfo(sbVertical, 0, std::max(controller->GetDataSetRecordCount() + visible - 2, 0), 1, visible,
                   std::max(controller->GetRecNo() - 1, 0), true, true);
}

void TcxCustomLookupDBGrid::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  TcxDBDataController* controller = DBDataController();
  if (AKind != sbVertical || !InDBGridMode() || !controller->IsSequenced()) {
    inherited::Scroll(AKind, ACode, APos);
    return;
  }
  const int32_t visible = VisibleRowCount();
  // A page keeps one row of overlap: 10 visible rows move the focus by 9. With one visible row or
  // none it still moves by 1.
  const int32_t page = visible < 2 ? 1 : visible - 1;
  switch (ACode) {
    case scLineUp: SetFocusedRowIndex(FocusedRowIndex() - 1); break;
    case scLineDown: SetFocusedRowIndex(FocusedRowIndex() + 1); break;
    case scPageUp: SetFocusedRowIndex(FocusedRowIndex() - page); break;
    case scPageDown: SetFocusedRowIndex(FocusedRowIndex() + page); break;
    // Positions count from 0 and record numbers from 1, so position 0 goes to record 1. Tracking
    // codes fall under default, so the record changes when the thumb is released, not while it is
    // dragged.
    case scPosition: controller->SetRecNo(APos + 1); break;
    default: break;
  }
  MakeFocusedRowVisible();
  // Hands back where the dataset really ended up, so the thumb matches the record even if the move
  // stopped short.
  APos = std::max(controller->GetRecNo() - 1, 0);
}

void TcxCustomLookupDBGrid::CreateColumnsFromFieldNames(const std::vector<String>& ANames) {
  BeginUpdate();
  ScopeExit guard([&] { EndUpdate(); });
  // Appends to the columns already there. The column is added before it is named because
  // SetFieldName needs the item at its index.
  for (const String& name : ANames) Columns()->Add()->SetFieldName(name);
}

void TcxCustomLookupDBGrid::SetFieldNames(const String& ANames) {
  // The names are split before the columns are cleared. The updates nest, so clearing and
  // refilling take effect together when the outer one ends.
  const std::vector<String> names = cx_editors_more_detail::SplitFieldNames(ANames);
  BeginUpdate();
  ScopeExit guard([&] { EndUpdate(); });
  Columns()->Clear();
  CreateColumnsFromFieldNames(names);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxLookupGridDBDataController)
RTL_DEFINE_CLASS(TcxLookupDBGridDefaultValuesProvider)
RTL_DEFINE_CLASS(TcxLookupDBGridColumn)
RTL_DEFINE_CLASS(TcxLookupDBGridColumns)
RTL_DEFINE_CLASS(TcxCustomLookupDBGrid)
RTL_DEFINE_CLASS(TcxLookupDBGrid)
