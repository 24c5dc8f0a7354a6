// The DB table view, its columns and footer summary items, and the unit that registers them.

#include "ui/grid/cxGridDBTableView.h"

#include "rtl/ClassRegistry.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableViewInfo.h"

// ---- TcxGridDBColumn ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridDBColumn) {
  prop("DataBinding", &TcxGridDBColumn::DataBinding, &TcxGridDBColumn::SetDataBinding);
}

// ---- TcxGridDBTableSummaryItem ----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridDBTableSummaryItem) {
  prop("Column", &TcxGridDBTableSummaryItem::Column, &TcxGridDBTableSummaryItem::SetColumn);
}

namespace {
// Shared by the three stored-property methods below. It is also the name handed out for storing,
// so a changed text would no longer match what was stored under the old one.
inline constexpr const char* kDBSummaryColumnProperty = "Column";
}  // namespace

TcxCustomGridTableView* TcxGridDBTableSummaryItem::GridView() {
  TcxCustomDataController* dc = GetDataController();
  // The summary item has no link to the view; it gets there through the owner of its data
  // controller. Null when either is absent or the owner is not a table view.
  return dc ? dynamic_cast<TcxCustomGridTableView*>(dc->GetOwner()) : nullptr;
}

bool TcxGridDBTableSummaryItem::GetStoredProperties(TStrings* AProperties) {
  AProperties->Add(kDBSummaryColumnProperty);
  return true;
}

void TcxGridDBTableSummaryItem::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName != kDBSummaryColumnProperty) return;
  TcxGridDBColumn* column = Column();
  // The column is stored by component name, so a column without a name cannot be found again on
  // restoring. Other property names leave AValue untouched.
  AValue = column ? column->Name() : String();
}

void TcxGridDBTableSummaryItem::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName != kDBSummaryColumnProperty) return;
  TcxCustomGridTableView* view = GridView();
  // A name that matches no item, or an item that is not a DB column, clears the column instead of
  // keeping the previous one.
  SetColumn(view ? dynamic_cast<TcxGridDBColumn*>(view->FindItemByName(VarToStr(AValue))) : nullptr);
}

// ---- TcxGridDBTableViewInfo -------------------------------------------------------------------------------------------

// The DB table view's layout: after each calculation the grid-mode window follows the rows that fit.
class TcxGridDBTableViewInfo : public TcxGridTableViewInfo {
  RTL_CLASS(TcxGridDBTableViewInfo, TcxGridTableViewInfo)
public:
  using TcxGridTableViewInfo::TcxGridTableViewInfo;
  void AfterCalculating() override;

private:
  // The client size for which the window was last checked. The starting -1 equals no real size, so
  // the first calculation in grid mode always asks for a check.
  SIZE FBufferCheckedSize{-1, -1};
};

void TcxGridDBTableViewInfo::AfterCalculating() {
  inherited::AfterCalculating();
  // The grid-mode window holds the rows the view shows: when the view's size changed, the window is
  // re-read once the layout has settled (re-reading it here would recalculate inside the calculation).
  if (!GridView()->DataController()->IsGridMode()) return;
  const RECT& bounds = ClientBounds();
  const SIZE size{bounds.right - bounds.left, bounds.bottom - bounds.top};
  // Ends the cycle: re-reading the window brings another calculation, which finds the same size
  // and stops here.
  if (size.cx == FBufferCheckedSize.cx && size.cy == FBufferCheckedSize.cy) return;
  // Recorded before the update is started, so a calculation that follows from it already sees the
  // new size.
  FBufferCheckedSize = size;
  if (auto* controller = dynamic_cast<TcxCustomGridTableController*>(GridView()->Controller()))
    controller->StartGridModeBufferCountUpdating();
}

// ---- TcxGridDBTableView -----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxGridDBTableView) {
  prop("DataController", &TcxGridDBTableView::GetDBDataController, &TcxGridDBTableView::SetDBDataController);
}

// Compares without regard to case, so "custno" finds a column bound to "CustNo". When several
// columns show the same field, the one with the lowest index is returned.
TcxGridDBColumn* TcxGridDBTableView::GetColumnByFieldName(const String& AFieldName) const {
  for (int32_t i = 0; i < ItemCount(); ++i)
    if (AnsiSameText(Columns(i)->DataBinding()->FieldName(), AFieldName)) return Columns(i);
  return nullptr;
}

TCollectionItemClass TcxGridDBTableView::GetSummaryItemClass() {
  // Summary items of this class store their column by name and accept only DB columns.
  return TcxGridDBTableSummaryItem::StaticClass();
}

// Selects the layout class whose AfterCalculating keeps the grid-mode window in step with the
// view's size.
TClass TcxGridDBTableView::GetViewInfoClass() { return TcxGridDBTableViewInfo::StaticClass(); }

// ---- unit -------------------------------------------------------------------------------------------------------------

namespace {

void StartGridDBTableView() {
  RegisterClasses({TcxGridDBColumn::StaticClass(), TcxGridDBTableView::StaticClass()});
  // Besides the class registry, the view goes into the grid's own list of view kinds, under this
  // description. The list may be absent, hence the test.
  if (TcxRegisteredClasses* views = cxGridRegisteredViews()) views->Register(TcxGridDBTableView::StaticClass(), "DB Table");
}

void FinishGridDBTableView() {
  // Takes the steps of the start in reverse: the view leaves the grid's list before its class is
  // unregistered.
  if (TcxRegisteredClasses* views = cxGridRegisteredViews()) views->Unregister(TcxGridDBTableView::StaticClass());
  UnRegisterClasses({TcxGridDBColumn::StaticClass(), TcxGridDBTableView::StaticClass()});
}

}  // namespace

// Names the data definitions unit as a requirement, since the columns here work through the
// binding class that it registers.
constinit const TUnit cxGridDBTableViewUnit{
    "cxGridDBTableView", {&cxGridDBDataDefinitionsUnit}, &StartGridDBTableView, &FinishGridDBTableView};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridDBColumn)
RTL_DEFINE_CLASS(TcxGridDBTableSummaryItem)
RTL_DEFINE_CLASS(TcxGridDBTableViewInfo)
RTL_DEFINE_CLASS(TcxGridDBTableView)
