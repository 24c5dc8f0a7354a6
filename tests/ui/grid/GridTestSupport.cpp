/*
 * Turns a comma-separated list of value types into items that are fields of the data controller,
 * and turns the controller's rows into painted cells. A data or layout notification queues a
 * change; ApplyDataChange then brings the record cache and the view data to the new row count and
 * asks for a layout. That layout throws the old cells away and builds one per row, which the
 * painter draws. The fixture's methods are meant to run in the order grid, view, level, data, and
 * they drain the message queue so that a test sees a settled state.
 */
#include "GridTestSupport.h"

#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace grid_test {

// ---- TTestItem ---------------------------------------------------------------------------------------------------

void TTestItem::BeforeDestruction() {
  // The binding was made for this item, so it goes while the item is still whole. Clearing the
  // pointer too makes GetDataBinding answer null from here on.
  FreeAndNil(Binding);
  inherited::BeforeDestruction();
}

void TTestItem::Setup(TTestView* AView, int32_t AID) {
  View = AView;
  ID = AID;
  AView->DataController()->AddItem(this);
  // The view's controller must implement IcxGridDataControllerInfo: the cast result is used on the
  // next line without a check.
  auto* info = dynamic_cast<IcxGridDataControllerInfo*>(AView->DataController());
  Binding = CreateAs<TcxGridItemDataBinding>(info->GetItemDataBindingClass(), this);
}

TcxCustomGridView* TTestItem::GetGridView() { return View; }

// ---- cells and handlers --------------------------------------------------------------------------------------------

void TTestCell::GetViewParams(TcxViewParamsRec& AParams) {
  GridView()->Styles()->ResolveViewParams(TcxCustomGridViewStyles::vsBackground, nullptr, nullptr, AParams);
  // These two colours replace what the styles just resolved, so they have to come after the call
  // that fills the whole record.
  AParams.Color = clWindow;
  AParams.TextColor = clWindowText;
}

void TTestViewInfo::DestroyViewInfos(bool AIsRecreating) {
  // The view info owns its cells. A TTestCell pointer a test kept from before a layout is dangling
  // after this loop.
  for (TTestCell* cell : Cells) cell->Free();
  Cells.clear();
  inherited::DestroyViewInfos(AIsRecreating);
}

void TTestViewInfo::Calculate() {
  ++Calculations;
  // Without this a second layout would append its cells to those of the first.
  DestroyViewInfos(true);
  const RECT client = GetClientBounds();
  TcxCustomDataController* dataController = DataController();
  auto* viewData = static_cast<TTestViewData*>(ViewData());
  // The controller's rows and the records of the view data agree again once ApplyDataChange has
  // refreshed the latter; the smaller count wins until then, so 5 rows with 3 records make 3
  // cells.
  for (int32_t row = 0; row < dataController->GetRowCount() && row < viewData->RecordCount(); ++row) {
    const String text = dataController->GetItemCount() > 0 ? viewData->GetRecord(row)->GetDisplayText(0) : String();
    auto* cell = New<TTestCell>(this, text);
    cell->Width = client.right - client.left;
    // Runs before the cell is calculated and attached to its record, so flags a test sets here
    // already hold for that step.
    if (OnCellMade) OnCellMade(cell);
    cell->Calculate(client.left, client.top + row * RowHeight, client.right - client.left, RowHeight);
    viewData->GetRecord(row)->SetViewInfo(cell);
    Cells.push_back(cell);
  }
}

TcxCustomGridHitTest* TTestViewInfo::GetHitTest(POINT P) {
  for (TTestCell* cell : Cells)
    if (TcxCustomGridHitTest* hitTest = cell->GetHitTest(P)) return hitTest;
  return inherited::GetHitTest(P);
}

void TTestViewInfo::GetSiteHeight(SIZE AMaxSize, int32_t& AHeight, bool& AFullyVisible) {
  // 12 rows ask for 240 pixels. Both results are set before the inherited call, which takes them
  // by reference and has the last word.
  AHeight = DataController()->GetRowCount() * RowHeight;
  AFullyVisible = AHeight <= AMaxSize.cy;
  inherited::GetSiteHeight(AMaxSize, AHeight, AFullyVisible);
}

void TTestPainter::PaintContent() {
  ++Paints;
  for (TTestCell* cell : static_cast<TTestViewInfo*>(ViewInfo())->Cells) {
    cell->Paint(Canvas());
    ExcludeFromBackground(cell->Bounds());
  }
}

// ---- TTestView -------------------------------------------------------------------------------------------------------

}  // namespace grid_test

RTL_PUBLISHED(grid_test::TTestView) {
  using C = grid_test::TTestView;
  prop("ValueTypes", &C::ValueTypes, &C::SetValueTypes);
  // The default has to equal FMarker's initial value, because a property at its default is left
  // out when the view is stored.
  prop("Marker", &C::Marker, &C::SetMarker).Default(0);
  prop("DataController", &C::GetDataController, &C::SetDataController);
}

namespace grid_test {

void TTestView::BeforeDestruction() {
  Destroying();
  // The items leave while the data controller can still be asked to remove their fields, which
  // means before the inherited part runs.
  FreeItems();
  inherited::BeforeDestruction();
}

void TTestView::FreeItems() {
  for (TTestItem* item : Items) {
    // The field goes first, so the controller is not left with one that points at a freed item.
    if (DataController()) DataController()->RemoveItem(item);
    item->Free();
  }
  Items.clear();
}

void TTestView::SetValueTypes(const String& Value) {
  // There is no test for an equal value: setting the same text again also drops the items and
  // makes new ones.
  FreeItems();
  FValueTypes = Value;
  TStringList names;
  names.SetCommaText(Value);
  for (int32_t i = 0; i < names.Count(); ++i) {
    auto* item = New<TTestItem>(nullptr);
    item->ItemCaption = "Item" + IntToStr(i);
    // Listed before Setup, so that IndexOfItem already finds the item if the controller asks while
    // the field is being added.
    Items.push_back(item);
    item->Setup(this, i);
    item->Binding->SetValueType(names.Strings(i));
  }
}

void TTestView::SetMarker(int32_t Value) {
  if (FMarker == Value) return;
  FMarker = Value;
  Changed(vcProperty);
}

void TTestView::AssignProperties(TcxCustomGridView* ASource) {
  if (auto* source = dynamic_cast<TTestView*>(ASource)) SetMarker(source->Marker());
  inherited::AssignProperties(ASource);
}

void TTestView::UpdateFromDataController(TcxUpdateControlInfo* AInfo) {
  if (dynamic_cast<TcxDataChangedInfo*>(AInfo) || dynamic_cast<TcxLayoutChangedInfo*>(AInfo)) {
    ++LayoutNotifications;
    AddChange(New<TcxGridDataChange>(this));
  }
}

int32_t TTestView::IndexOfItem(TObject* AItem) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == AItem) return static_cast<int32_t>(i);
  return -1;
}

void TTestView::ApplyDataChange() {
  ++DataChanges;
  const int32_t rows = DataController()->GetRowCount();
  // The cache and the records take the new row count before the layout is invalidated, since
  // Calculate reads both records and rows.
  ViewInfoCache()->SetCount(rows);
  TestViewData()->Refresh(rows);
  InvalidateLayout(true);
}

TcxCustomGridCellViewInfo* TTestView::FindRecordViewInfo(TcxCustomGridRecord* ARecord) {
  for (TTestCell* cell : TestViewInfo()->Cells)
    if (ARecord && ARecord->ViewInfo() == cell) return cell;
  return nullptr;
}

// ---- the fixture -----------------------------------------------------------------------------------------------

void GridTest::SetUp() {
  // The screen comes first, then fixed system colours and the units, and the form last. Fixed
  // colours and a named font keep pixels and text sizes the same from run to run.
  headless::Init(800, 600);
  const int indexes[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNSHADOW, COLOR_HIGHLIGHT, COLOR_GRAYTEXT};
  const COLORREF colors[] = {RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),
                             RGB(128, 128, 128), RGB(10, 36, 106),   RGB(120, 120, 120)};
  SetSysColors(6, indexes, colors);
  units_test::StartCaseUnits();
  Form = New<TForm>(Application, 0);
  Form->SetBounds(20, 20, 600, 400);
  Form->Font()->SetName("DejaVu Sans");
  Form->Font()->SetHeight(-11);
  Form->Show();
  Idle();
}

void GridTest::TearDown() {
  // The reverse of SetUp: the form takes the grids, views and levels it owns with it while the
  // units they need are still started.
  if (Form) Form->Free();
  Form = nullptr;
  units_test::FinishCaseUnits();
  headless::Shutdown();
}

TcxGrid* GridTest::MakeGrid(int32_t AWidth, int32_t AHeight) {
  auto* grid = New<TcxGrid>(Form);
  grid->SetParent(Form);
  grid->SetBounds(10, 10, AWidth, AHeight);
  Idle();
  return grid;
}

TTestView* GridTest::MakeView(TcxCustomGrid* AGrid) {
  auto* view = New<TTestView>(Form);
  view->SetParentComponent(AGrid);
  view->SetValueTypes("TcxStringValueType");
  return view;
}

TcxGridLevel* GridTest::AddLevel(TComponent* AParent, TcxCustomGridView* AView) {
  auto* level = New<TcxGridLevel>(Form);
  level->SetParentComponent(AParent);
  level->SetGridView(AView);
  Idle();
  return level;
}

void GridTest::Fill(TTestView* AView, const std::vector<String>& ATexts) {
  TcxCustomDataController* dataController = AView->DataController();
  dataController->BeginUpdate();
  // The records must exist before values are set in them. An empty list leaves the view with no
  // records.
  dataController->SetRecordCount(static_cast<int32_t>(ATexts.size()));
  for (size_t i = 0; i < ATexts.size(); ++i) dataController->SetValue(static_cast<int32_t>(i), 0, ATexts[i]);
  dataController->EndUpdate();
  Idle();
}

}  // namespace grid_test

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(grid_test::TTestItem)
RTL_DEFINE_CLASS(grid_test::TTestCellHitTest)
RTL_DEFINE_CLASS(grid_test::TTestCell)
RTL_DEFINE_CLASS(grid_test::TTestRecord)
RTL_DEFINE_CLASS(grid_test::TTestViewData)
RTL_DEFINE_CLASS(grid_test::TTestCacheItem)
RTL_DEFINE_CLASS(grid_test::TTestViewInfoCache)
RTL_DEFINE_CLASS(grid_test::TTestViewInfo)
RTL_DEFINE_CLASS(grid_test::TTestPainter)
RTL_DEFINE_CLASS(grid_test::TTestView)
