// The grid's dataset-bound data controller, the item's binding by field name and the field's editor
// defaults.

#include "ui/grid/cxGridDBDataDefinitions.h"

#include <algorithm>

#include "db/DB.h"
#include "forms/Controls.h"
#include "forms/Forms.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Units.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/data/cxDBFilter.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/grid/detail/GridDefaultValuesProvider.h"

// The defaults an item's editor takes from its dataset field (as a DB editor's do: alignment, read-only, size,
// formats, the blob and currency kinds, and the lookup field a lookup editor takes its list from). An item of
// a DB view without a field name can always be modified; display formats follow the grid item's rule.
class TcxGridDBDefaultValuesProvider : public TcxCustomDBEditDefaultValuesProvider {
  RTL_CLASS(TcxGridDBDefaultValuesProvider, TcxCustomDBEditDefaultValuesProvider)
public:
  using TcxCustomDBEditDefaultValuesProvider::TcxCustomDBEditDefaultValuesProvider;

  TcxGridItemDataBinding* DataBinding() const;
  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value) { FFieldName = Value; }

  bool GetDefaultCanModify() override;
  bool HasDisplayFormat(bool AIsCurrencyValueAccepted) override;

private:
  // Filled by the binding's Init together with the field. It is kept beside the field because a
  // name can be set while no field is found for it, and GetDefaultCanModify has to tell that case
  // from an item with no name at all.
  String FFieldName;
};
RTL_DEFINE_CLASS(TcxGridDBDefaultValuesProvider)

// ---- TcxGridDBDataController ------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridDBDataController) {
  using C = TcxGridDBDataController;
  prop("DataModeController", &C::DataModeController, &C::SetDataModeController);
  prop("DataSource", &C::DataSource, &C::SetDataSource);
  prop("DetailKeyFieldNames", &C::DetailKeyFieldNames, &C::SetDetailKeyFieldNames);
  prop("Filter", &C::GetFilter, &C::SetFilter);
  prop("KeyFieldNames", &C::KeyFieldNames, &C::SetKeyFieldNames);
  prop("MasterKeyFieldNames", &C::MasterKeyFieldNames, &C::SetMasterKeyFieldNames);
  prop("Options", &C::Options, &C::SetOptions)
      .Default(TcxDataControllerOptions{dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding});
  prop("Summary", &C::GetSummary, &C::SetSummary);
  event("OnCompare", &C::OnCompare, &C::OnCompare);
  event("OnDataChanged", &C::OnDataChanged, &C::OnDataChanged);
  event("OnDetailCollapsing", &C::OnDetailCollapsing, &C::OnDetailCollapsing);
  event("OnDetailCollapsed", &C::OnDetailCollapsed, &C::OnDetailCollapsed);
  event("OnDetailExpanding", &C::OnDetailExpanding, &C::OnDetailExpanding);
  event("OnDetailExpanded", &C::OnDetailExpanded, &C::OnDetailExpanded);
  event("OnDetailHasChildren", &C::OnDetailHasChildren, &C::OnDetailHasChildren);
  event("OnFilterRecord", &C::OnFilterRecord, &C::OnFilterRecord);
  event("OnGroupingChanged", &C::OnGroupingChanged, &C::OnGroupingChanged);
  event("OnSortingChanged", &C::OnSortingChanged, &C::OnSortingChanged);
}

// Copies the contents of Value into the controller's own criteria. The pointer itself is not kept,
// so the caller still owns Value.
void TcxGridDBDataController::SetFilter(TcxDBDataFilterCriteria* Value) { Filter()->Assign(Value); }

TcxCustomGridTableView* TcxGridDBDataController::TableView() const {
  // Null when the owner is not a table view; callers test for that before using the result.
  return dynamic_cast<TcxCustomGridTableView*>(GetOwner());
}

void TcxGridDBDataController::GetItemFlag150(int32_t AItemIndex, bool& AResult) {
  // Set before the lookup, so an index whose item is not a grid table item answers false.
  AResult = false;
  auto* item = dynamic_cast<TcxCustomGridTableItem*>(GetItem(AItemIndex));
  if (!item) return;
  item->SetEditing(true);
  // Read back from the item, since asking for editing does not ensure that it starts: a refused
  // request answers false.
  AResult = item->Editing();
}

bool TcxGridDBDataController::GetFlag82() {
  TcxCustomGridView* view = GridView();
  return view && (view->Synchronization() || view->ComponentState().Contains(csDesigning));
}

// Divides the height of the rows area by the height of one data row, rounding up. With rows of 20,
// a height of 100 gives 119 / 20 = 5, and a height of 105 gives 124 / 20 = 6, the sixth being the
// cut row.
int32_t TcxGridDBDataController::VisibleRowCount() const {
  auto* view = dynamic_cast<TcxGridTableView*>(GetOwner());
  auto* info = view ? dynamic_cast<TcxGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  TcxGridRowsViewInfo* rows = info ? info->RowsViewInfo() : nullptr;
  // The row height is the divisor below, so a layout that has not worked it out yet must leave
  // here with 0.
  if (!rows || rows->DataRowHeight() <= 0) return 0;
  const int32_t height = rows->Bounds().bottom - rows->Bounds().top;
  if (height <= 0) return 0;
  // A row cut by the bottom edge is shown too, so the window holds it.
  return (height + rows->DataRowHeight() - 1) / rows->DataRowHeight();
}

int32_t TcxGridDBDataController::GetDefaultBufferCount() {
  const int32_t count = VisibleRowCount();
  // A count of 0 means the layout cannot tell yet; the base's count then keeps the grid-mode
  // window from being sized to nothing.
  return count > 0 ? count : inherited::GetDefaultBufferCount();
}

void TcxGridDBDataController::DataSetPositionChanged() {
  inherited::DataSetPositionChanged();
  // In the other modes the bar does not stand for the dataset's record number, so a move in the
  // dataset needs no refresh from here.
  if (!IsGridMode() || !IsSequenced()) return;
  // The scroll bars belong to the site's window, so nothing is updated until its handle exists.
  if (TcxCustomGridView* view = GridView())
    if (view->Controller() && view->Site() && view->Site()->HandleAllocated()) view->Controller()->UpdateScrollBars();
}

// The gate of the record-number scrolling methods below. While it is false, DoScroll, DoScrollPage
// and SetScrollBarPos do nothing and return false, and the two scroll bar getters return -1.
bool TcxGridDBDataController::UsesRecNoScrolling() {
  if (!IsGridMode() || !IsSequenced()) return false;
  // Only rows of one height let a scroll position stand for a record number.
  TcxCustomGridTableView* view = TableView();
  return view && view->AllowsRecNoScrolling();
}

void TcxGridDBDataController::CheckGridModeBufferCount() {
  if (!IsGridMode()) return;
  // The dataset controller's own check (the interface names one of the same name).
  TcxDBDataController::CheckGridModeBufferCount();
}

// A line scroll is carried out by the table controller going to the next or previous record. The
// result says whether the request was taken over here; false leaves the scrolling to the caller.
bool TcxGridDBDataController::DoScroll(bool AForward) {
  if (!UsesRecNoScrolling()) return false;
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(GridView()->Controller());
  if (!controller) return false;
  if (AForward)
    controller->GoToNext(false, false);
  else
    controller->GoToPrev(false, false);
  return true;
}

bool TcxGridDBDataController::DoScrollPage(bool AForward) {
  if (!UsesRecNoScrolling()) return false;
  // GridView() is used without a null test because UsesRecNoScrolling is true only when the owner
  // is a table view. Keep that check first.
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(GridView()->Controller());
  if (!controller) return false;
  if (AForward)
    controller->FocusNextPage(false);
  else
    controller->FocusPrevPage(false);
  return true;
}

// CreateAllItems casts each new item's binding to this class before it sets the field name; a
// binding of another class would stay without a field.
TClass TcxGridDBDataController::GetItemDataBindingClass() { return TcxGridItemDBDataBinding::StaticClass(); }

TClass TcxGridDBDataController::GetItemDefaultValuesProviderClass() {
  // The binding's Init casts its provider to this class. A replacement has to derive from it, or
  // the field and its name never reach the provider.
  return TcxGridDBDefaultValuesProvider::StaticClass();
}

bool TcxGridDBDataController::GetNavigatorIsBOF() {
  // In grid mode the loaded records are only a window on the dataset, so the first loaded one need
  // not be the first of all; the provider is asked instead.
  return IsGridMode() ? Provider()->IsBOF() : inherited::GetNavigatorIsBOF();
}

bool TcxGridDBDataController::GetNavigatorIsEOF() {
  return IsGridMode() ? Provider()->IsEOF() : inherited::GetNavigatorIsEOF();
}

int32_t TcxGridDBDataController::GetScrollBarPos() {
  if (!UsesRecNoScrolling()) return -1;
  // While a record is inserted the dataset has no record number of its own: the bar stays where it was.
  if (IsEditing() && Provider()->IsInserting()) return FLastScrollBarPos;
  // Record numbers start at 1 and bar positions at 0, so record 25 gives position 24. The value is
  // kept as the answer during an insert; it is -1 if no position was taken before.
  FLastScrollBarPos = GetRecNo() - 1;
  return FLastScrollBarPos;
}

int32_t TcxGridDBDataController::GetScrollBarRecordCount() {
  if (!UsesRecNoScrolling()) return -1;
  // The bar's page is the rows shown whole: its last position is then the last record number.
  auto* view = dynamic_cast<TcxGridTableView*>(GetOwner());
  auto* info = view ? dynamic_cast<TcxGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  // Without a layout, or with no row shown whole, one row is assumed, and the count below is then
  // just the number of records.
  const int32_t shown = info && info->RowsViewInfo() ? std::max(1, info->RowsViewInfo()->FullyVisibleCount()) : 1;
  // With 100 records and 10 whole rows this gives 109. A bar with a page of 10 then ends at
  // position 109 - 10 = 99, which SetScrollBarPos turns into record 100.
  return GetDataSetRecordCount() + shown - 1;
}

// The reverse of GetScrollBarPos, with the record number held within the dataset. With 50 records,
// position 0 goes to record 1, position 49 to record 50, and position 55 also to record 50. A
// negative position goes to record 1.
bool TcxGridDBDataController::SetScrollBarPos(int32_t Value) {
  if (!UsesRecNoScrolling()) return false;
  // A position past the records (a range of another moment) stands for the last one.
  SetRecNo(std::max(1, std::min(Value + 1, GetDataSetRecordCount())));
  return true;
}

void TcxGridDBDataController::CreateAllItems() {
  TDataSet* dataSet = GetDataSet();
  auto* view = TableView();
  if (!dataSet || !view) return;
  TCursor savedCursor = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  // Both the view and the controller's fields are locked for the whole loop, so the changes of
  // each new column are not handled one at a time.
  view->BeginUpdate();
  BeginUpdateFields();
  // Undoes the steps above in reverse order when the method is left, also by an exception, so that
  // neither lock nor the hourglass cursor stays behind.
  ScopeExit restore([&] {
    EndUpdateFields();
    view->EndUpdate();
    if (Screen) Screen->SetCursor(savedCursor);
  });
  TComponent* owner = view->Owner();
  // Items already in the view are neither removed nor matched against the fields: a second call
  // adds another column for each field.
  for (int32_t i = 0; i < dataSet->Fields()->Count(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    TcxCustomGridTableItem* item = view->CreateItem();
    // The item must already have its place in the data controller here, because SetFieldName
    // ignores an item whose index is out of range.
    if (auto* binding = dynamic_cast<TcxGridItemDBDataBinding*>(item->DataBinding())) binding->SetFieldName(field->FieldName());
    // A component name has to be unique within its owner, so a view without an owner leaves its
    // new items unnamed.
    if (owner) item->SetName(MakeUniqueComponentName(owner, view, item, field->FieldName(), "TcxGrid"));
    item->SetVisible(field->Visible());
  }
}

void TcxGridDBDataController::DeleteAllItems() {
  if (TcxCustomGridTableView* view = TableView()) view->ClearItems();
}

void TcxGridDBDataController::GetFakeComponentLinks(TList* AList) {
  TDataSource* source = DataSource();
  TcxCustomGridView* view = GridView();
  // Only a data source owned by another component than the view's owner, such as a separate data
  // module, gives a link. With a shared owner, or a source without one, there is nothing to add.
  if (!source || !view || !source->Owner() || source->Owner() == view->Owner()) return;
  if (AList->IndexOf(source->Owner()) == -1) AList->Add(source->Owner());
}

// ---- TcxGridDBDefaultValuesProvider -------------------------------------------------------------------------------

TcxGridItemDataBinding* TcxGridDBDefaultValuesProvider::DataBinding() const {
  // Null when the provider's owner is not a grid item binding.
  return dynamic_cast<TcxGridItemDataBinding*>(Owner());
}

// The name decides, not the field: an item whose name has no field at the moment still follows the
// inherited rule.
bool TcxGridDBDefaultValuesProvider::GetDefaultCanModify() {
  // An unbound item of a DB view edits its own values.
  return FFieldName.empty() || inherited::GetDefaultCanModify();
}

bool TcxGridDBDefaultValuesProvider::HasDisplayFormat(bool AIsCurrencyValueAccepted) {
  // This class descends from the DB editors' provider, not from the grid's, so the grid's rule is
  // reached through a static function.
  return TcxGridDefaultValuesProvider::ItemHasDisplayFormat(DataBinding(), AIsCurrencyValueAccepted);
}

// ---- TcxGridItemDBDataBinding -------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridItemDBDataBinding) {
  prop("FieldName", &TcxGridItemDBDataBinding::FieldName, &TcxGridItemDBDataBinding::SetFieldName);
}

TcxGridDBDataController* TcxGridItemDBDataBinding::DBDataController() const {
  return dynamic_cast<TcxGridDBDataController*>(DataController());
}

String TcxGridItemDBDataBinding::FieldName() const {
  TcxGridDBDataController* dc = DBDataController();
  const int32_t index = ItemIndex();
  // The data controller holds the name under the item's index; the binding has no copy. An item
  // outside the controller's range, or under a controller of another kind, reads as unnamed.
  return dc && index >= 0 && index < dc->GetItemCount() ? dc->GetItemFieldName(index) : String();
}

void TcxGridItemDBDataBinding::SetFieldName(const String& Value) {
  if (Value == FieldName()) return;
  TcxGridDBDataController* dc = DBDataController();
  const int32_t index = ItemIndex();
  if (!dc || index < 0 || index >= dc->GetItemCount()) return;
  // The remembered values were picked for the old field and would mean nothing for the new one.
  // The early returns above keep them when the name is unchanged or cannot be set.
  FilterMRUValueItems()->Clear();
  dc->ChangeFieldName(index, Value);
}

TField* TcxGridItemDBDataBinding::Field() const {
  TcxGridDBDataController* dc = DBDataController();
  const int32_t index = ItemIndex();
  return dc && index >= 0 && index < dc->GetItemCount() ? dc->GetItemField(index) : nullptr;
}

void TcxGridItemDBDataBinding::Assign(TPersistent* Source) {
  // A source of another binding class leaves the field name as it is; the inherited Assign still
  // runs.
  if (auto* source = dynamic_cast<TcxGridItemDBDataBinding*>(Source)) SetFieldName(source->FieldName());
  inherited::Assign(Source);
}

String TcxGridItemDBDataBinding::GetFilterFieldName() {
  TField* field = Field();
  // Taken from the bound field, not from the stored name, so it is empty while the field cannot be
  // found.
  return field ? field->FieldName() : String();
}

void TcxGridItemDBDataBinding::Init() {
  inherited::Init();
  if (auto* provider = dynamic_cast<TcxGridDBDefaultValuesProvider*>(DefaultValuesProvider())) {
    // The field may be null while the name is set. Both are passed on each time, so the provider
    // does not keep a field from an earlier binding.
    provider->SetField(Field());
    provider->SetFieldName(FieldName());
  }
}

String TcxGridItemDBDataBinding::GetDefaultCaption() {
  TField* field = Field();
  // While no field is found, the stored name serves as the caption.
  return field ? field->DisplayName() : FieldName();
}

TcxEditRepositoryItem* TcxGridItemDBDataBinding::GetDefaultRepositoryItem() {
  TcxEditDBRegisteredRepositoryItems* items = EditDBRepositoryItems();
  return items ? items->ItemForField(Field()) : nullptr;
}

int32_t TcxGridItemDBDataBinding::GetDefaultWidth() {
  TField* field = Field();
  auto* item = dynamic_cast<TcxCustomGridTableItem*>(Item());
  if (!field || !item) return inherited::GetDefaultWidth();
  // The width of "0" in the item's content font, as many times as the field's display width.
  TcxViewParamsRec params;
  if (TcxCustomGridTableView* view = item->GridView()) view->Styles()->GetContentParams(nullptr, item, params);
  TcxScreenCanvas canvas;
  if (params.Font) canvas.Font()->Assign(params.Font);
  // If "0" is 6 pixels wide and the field's display width is 10, the column gets 6 * 10 + 4 = 64
  // pixels.
  return canvas.TextWidth("0") * field->DisplayWidth() + 4;
}

TcxFilterCriteriaItem* TcxGridItemDBDataBinding::AddToFilter(TcxFilterCriteriaItemList* AParent,
                                                           TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                           const String& ADisplayText, bool AReplace) {
  // Unlike the unbound form, an empty text is always the value's text (Null too).
  String displayText = ADisplayText;
  // A text given by the caller is kept as it is. Value 5 with no text becomes "5", while Null
  // still ends up with an empty text.
  if (displayText.empty()) displayText = VarToStr(AValue);
  return inherited::AddToFilter(AParent, AOperatorKind, AValue, displayText, AReplace);
}

// ---- unit -----------------------------------------------------------------------------------------------------------

namespace {

void StartGridDBDataDefinitions() { RegisterClasses({TcxGridItemDBDataBinding::StaticClass()}); }

void FinishGridDBDataDefinitions() { UnRegisterClasses({TcxGridItemDBDataBinding::StaticClass()}); }

}  // namespace

// constinit has the record built at compile time, so it can be used whatever the order in which
// static objects are initialised.
constinit const TUnit cxGridDBDataDefinitionsUnit{
    "cxGridDBDataDefinitions", {&cxGridUnit}, &StartGridDBDataDefinitions, &FinishGridDBDataDefinitions};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridDBDataController)
RTL_DEFINE_CLASS(TcxGridItemDBDataBinding)
