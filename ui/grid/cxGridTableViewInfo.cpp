// The table view's rows-view controller (header click sorting so far).
#include "ui/grid/cxGridTableViewInfo.h"

#include "rtl/ScopeExit.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"

void TcxGridTableController::ColumnHeaderClickSorting(TcxGridColumn* AColumn, TShiftState AShift) {
  if (!AColumn || !AColumn->CanSort()) return;
  TcxGridTableView* view = GridView();
  TcxCustomDataController* dc = view->DataController();
  const bool groupBySorting = view->OptionsCustomize()->GroupBySorting();
  PushHourglassCursor();
  view->BeginUpdate();
  ScopeExit done([&] {
    view->EndUpdate();
    PopHourglassCursor();
    MakeRecordVisible(FocusedRecord());
    NotifyDesignerModified();
  });
  if (AShift.Contains(ssCtrl)) {
    if (groupBySorting && AColumn->GroupIndex() == 0 && AColumn->CanGroup()) {
      AColumn->SetGroupIndex(-1);
      AColumn->SetVisible(true);
    }
    AColumn->SetSortOrder(soNone);
    if (groupBySorting)
      for (int32_t i = 0; i < dc->GetSortingItemCount(); ++i) {
        auto* column = view->Columns(dc->GetSortingItemIndex(i));
        if (column->CanGroup()) {
          column->SetGroupIndex(0);
          break;
        }
      }
    return;
  }
  const TcxDataSortOrder oldOrder = AColumn->SortOrder();
  if (!AShift.Contains(ssShift) && AColumn->GroupIndex() == -1) {
    if (groupBySorting && AColumn->CanGroup()) {
      for (int32_t i = 0; i < view->ColumnCount(); ++i)
        if (view->Columns(i)->GroupIndex() != -1) view->Columns(i)->SetVisible(true);
      dc->Groups()->ClearGrouping();
    }
    dc->ClearSorting(true);
  }
  AColumn->SetSortOrder(oldOrder == soAscending ? soDescending : soAscending);
  if (groupBySorting && AColumn->SortIndex() == 0 && view->GroupedColumnCount() == 0 && AColumn->CanGroup())
    AColumn->SetGroupIndex(0);
}
