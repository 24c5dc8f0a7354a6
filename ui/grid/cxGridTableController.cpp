// The table view's controller: focus and keys over the rows, clicks, drags and sizing started in its cells.
#include "ui/grid/cxGridTableViewInfo.h"

#include <algorithm>
#include <climits>

#include "rtl/ScopeExit.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxImage.h"

namespace {

// A press and release closer than this (in pixels, each way) is a click, not the start of a drag.
constexpr int32_t kTableClickThreshold = 4;

}  // namespace

// ---- the controller --------------------------------------------------------------------------------------------

TcxGridTableViewInfo* TcxGridTableController::ViewInfo() const {
  return static_cast<TcxGridTableViewInfo*>(GridView()->ViewInfo());
}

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

int32_t TcxGridTableController::CheckLeftPos(int32_t Value) {
  TcxGridTableViewInfo* info = ViewInfo();
  if (!info) return 0;
  const RECT& client = info->RowsClientBounds();
  return std::max(0, std::min(Value, info->DataWidth() - (client.right - client.left)));
}

void TcxGridTableController::ClampLeftPos(int32_t ADataWidth, int32_t AClientWidth) {
  FLeftPos = std::max(0, std::min(FLeftPos, ADataWidth - AClientWidth));
}

void TcxGridTableController::SetLeftPos(int32_t Value) {
  Value = CheckLeftPos(Value);
  if (Value == FLeftPos) return;
  const int32_t delta = FLeftPos - Value;
  FLeftPos = Value;
  if (!CanOffsetHorizontally()) {
    GridView()->InvalidateLayout(true);
    return;
  }
  // The picture moves; only the uncovered strip is painted anew.
  TcxGridTableViewInfo* info = ViewInfo();
  info->OffsetHorizontally(delta);
  RECT scrollBounds{}, updateBounds{};
  info->GetHorzScrollRects(delta, scrollBounds, updateBounds);
  TcxGridSite* site = GridView()->Site();
  site->ScrollWindow(delta, 0, scrollBounds);
  InvalidateRect(site->Handle(), &updateBounds, TRUE);
  info->InvalidateFocusFrame();
  UpdateScrollBars();
  EditingController()->PlaceEdit();
  site->Update();
}

bool TcxGridTableController::CanOffsetHorizontally() {
  TcxGridTableView* view = GridView();
  TcxGridTableViewInfo* info = ViewInfo();
  TcxGridSite* site = view->Site();
  if (!info || info->IsCalculating() || !site || !site->HandleAllocated() || !view->IsVisible()) return false;
  if (view->Control() && view->Control()->IsUpdating()) return false;
  // Details would be torn; the bitmaps of the header, footer and level indents are laid at fixed places;
  // the new-item row's text is centred in what is visible.
  if (view->IsMasterView()) return false;
  TcxGridTableBackgroundBitmaps* bitmaps = view->GetBackgroundBitmaps();
  for (int32_t kind : {TcxGridTableBackgroundBitmaps::bbGroup, TcxGridTableBackgroundBitmaps::bbHeader,
                       TcxGridTableBackgroundBitmaps::bbFooter})
    if (bitmaps->GetEffectiveBitmap(kind)) return false;
  if (view->OptionsView()->NewItemRow() && !view->OptionsView()->NewItemRowInfoText().empty()) return false;
  return true;
}

void TcxGridTableController::SetPressedColumn(TcxGridColumn* Value) {
  if (Value == FPressedColumn) return;
  auto invalidate = [this](TcxGridColumn* AColumn) {
    TcxGridTableViewInfo* info = ViewInfo();
    if (!AColumn || !info || info->IsCalculating()) return;
    for (TcxGridColumnContainerViewInfo* container :
         {static_cast<TcxGridColumnContainerViewInfo*>(info->HeaderViewInfo()),
          static_cast<TcxGridColumnContainerViewInfo*>(info->GroupByBoxViewInfo())})
      if (container)
        for (int32_t i = 0; i < container->Count(); ++i)
          if (container->Items(i)->Column() == AColumn) container->Items(i)->Invalidate();
  };
  invalidate(FPressedColumn);
  FPressedColumn = Value;
  invalidate(FPressedColumn);
}

void TcxGridTableController::ScrollRecords(bool AForward, int32_t ACount) {
  SetTopRecordIndex(TopRecordIndex() + (AForward ? ACount : -ACount));
}

void TcxGridTableController::ScrollData(int32_t ADirection) {
  switch (ADirection) {
    case 1: SetLeftPos(FLeftPos - 10); break;
    case 2: SetLeftPos(FLeftPos + 10); break;
    case 3: ScrollRecords(false, 1); break;
    case 4: ScrollRecords(true, 1); break;
    default: break;
  }
}

bool TcxGridTableController::CanScrollData(int32_t ADirection) {
  switch (ADirection) {
    case 1: return FLeftPos != 0;
    case 2: return CheckLeftPos(FLeftPos + 10) != FLeftPos;
    // In grid mode a window edge is not the data's edge: asking must not move the dataset.
    case 3: return TopRecordIndex() != 0 || (DataController()->IsGridMode() && !DataController()->IsBOF());
    case 4: {
      if (DataController()->IsGridMode()) return !DataController()->IsEOF();
      int32_t index = TopRecordIndex() + 1;
      CheckTopRecordIndex(index);
      return index != TopRecordIndex();
    }
    default: return false;
  }
}

void TcxGridTableController::CheckDragScrollDirection(POINT P) {
  TcxGridTableViewInfo* info = ViewInfo();
  int32_t direction = 0;
  if (info) {
    const RECT& area = info->RowsClientBounds();
    constexpr int32_t kEdge = 15;
    if (P.x >= area.left && P.x < area.left + kEdge)
      direction = 1;
    else if (P.x < area.right && P.x >= area.right - kEdge)
      direction = 2;
  }
  SetDragScrollDirection(direction);
}

void TcxGridTableController::ShowNextPage() {
  if (TopRecordIndex() == -1) return;
  const int32_t fully = ViewInfo() ? ViewInfo()->RowsViewInfo()->FullyVisibleCount() : 1;
  SetTopRecordIndex(TopRecordIndex() + std::max(1, fully - 1));
}

void TcxGridTableController::ShowPrevPage() {
  const int32_t top = TopRecordIndex();
  if (top <= 0) return;
  const int32_t count = GetPageRecordCount(top, false);
  SetTopRecordIndex(count <= 1 ? top - 1 : top - count + 1);
}

int32_t TcxGridTableController::GetPageRecordCount(int32_t ARecordIndex, bool ADownwards) {
  TcxGridTableViewInfo* info = ViewInfo();
  if (!info || !info->RowsViewInfo()) return inherited::GetPageRecordCount(ARecordIndex, ADownwards);
  // From the top record down, the rows that the last calculation showed whole; elsewhere as many rows
  // of the data row height as the rows area holds.
  if (ADownwards && ARecordIndex == TopRecordIndex() && info->RowsViewInfo()->FullyVisibleCount() > 0)
    return info->RowsViewInfo()->FullyVisibleCount();
  const int32_t perPage = info->GetRecordsPerPage();
  return perPage > 0 ? perPage : inherited::GetPageRecordCount(ARecordIndex, ADownwards);
}

void TcxGridTableController::CheckTopRecordIndex(int32_t& AIndex) {
  inherited::CheckTopRecordIndex(AIndex);
}

RECT TcxGridTableController::GetEditBounds(TcxCustomGridTableItem* AItem) {
  TcxGridTableViewInfo* info = ViewInfo();
  return info ? info->GetEditBounds(FocusedRecord(), AItem) : RECT{};
}

void TcxGridTableController::InitScrollBarsParameters() {
  TcxGridTableViewInfo* info = ViewInfo();
  TcxGridSite* site = Site();
  if (!info || !site || !info->RowsViewInfo()) return;
  const RECT& client = info->RowsClientBounds();
  // The navigator lives in the horizontal scroll bar's strip: while it is shown the strip stays.
  site->SetScrollBarInfo(sbHorizontal, 0, info->DataWidth() - 1, 10, client.right - client.left, FLeftPos, true,
                         !GridView()->OptionsView()->Navigator());
  const int32_t count = GridView()->ViewData()->RecordCount();
  site->SetScrollBarInfo(sbVertical, 0, count - 1, 1, std::max(1, info->RowsViewInfo()->FullyVisibleCount()),
                         TopRecordIndex(), true, true);
}

void TcxGridTableController::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  if (AKind == sbHorizontal) {
    const RECT& client = ViewInfo()->RowsClientBounds();
    const int32_t page = client.right - client.left;
    switch (ACode) {
      case scLineUp: ScrollData(1); break;
      case scLineDown: ScrollData(2); break;
      case scPageUp: SetLeftPos(FLeftPos - page); break;
      case scPageDown: SetLeftPos(FLeftPos + page); break;
      case scTrack: SetLeftPos(APos); break;
      default: break;
    }
    APos = FLeftPos;
    return;
  }
  switch (ACode) {
    case scLineUp: ScrollData(3); break;
    case scLineDown: ScrollData(4); break;
    case scPageUp: ShowPrevPage(); break;
    case scPageDown: ShowNextPage(); break;
    case scTrack: SetTopRecordIndex(APos); break;
    default: break;
  }
  APos = TopRecordIndex();
}

void TcxGridTableController::CancelMouseOperations() {
  inherited::CancelMouseOperations();
  SetPressedColumn(nullptr);
}

bool TcxGridTableController::FocusedRecordHasCells() {
  TcxCustomGridRecord* record = FocusedRecord();
  return record && record->GetHasCells();
}

TcxCustomGridRecord* TcxGridTableController::ShownNewItemRecord() {
  TcxCustomGridTableViewData* viewData = GridView()->ViewData();
  return viewData->HasNewItemRecord() ? viewData->NewItemRecord() : nullptr;
}

// Page Up (and Up) at the top of the rows climbs into the new-item row; nothing goes above it.
bool TcxGridTableController::NewItemRowUpKey() {
  TcxCustomGridRecord* newItem = ShownNewItemRecord();
  if (!newItem) return false;
  if (newItem->GetSelected()) return true;
  if (FocusedRecordIndex() != -1 && !IsStart()) return false;
  newItem->SetSelected(true);
  GridView()->InvalidateLayout(true);
  return true;
}

// Page Down (and Down) from the new-item row goes to the top row.
bool TcxGridTableController::NewItemRowDownKey() {
  TcxCustomGridRecord* newItem = ShownNewItemRecord();
  if (!newItem || !newItem->GetSelected() || TopRecordIndex() == -1 || GridView()->ViewData()->RecordCount() == 0)
    return false;
  newItem->SetSelected(false);
  SetFocusedRecordIndex(TopRecordIndex());
  GridView()->InvalidateLayout(true);
  return FocusedRecordIndex() == TopRecordIndex();
}

void TcxGridTableController::DoKeyDown(uint16_t& AKey, TShiftState AShift) {
  TcxGridTableView* view = GridView();
  const bool cellSelect = view->OptionsSelection()->CellSelect();
  if ((AKey == VK_PRIOR && NewItemRowUpKey()) || (AKey == VK_NEXT && NewItemRowDownKey())) {
    AKey = 0;
    return;
  }
  if ((AKey == VK_LEFT || AKey == VK_RIGHT) && FocusedRecordHasCells() && cellSelect &&
      FocusNextCell(AKey == VK_RIGHT)) {
    AKey = 0;
    return;
  }
  inherited::DoKeyDown(AKey, AShift);
  const bool ctrl = AShift.Contains(ssCtrl);
  const bool detail = !AShift.Contains(ssShift);
  switch (AKey) {
    case VK_END:
      if (!ctrl && FocusedRecordHasCells() && cellSelect)
        FocusNextItem(-1, false, true, false);
      else
        FocusLastRecord();
      break;
    case VK_HOME:
      if (!ctrl && FocusedRecordHasCells() && cellSelect)
        FocusNextItem(-1, true, false, false);
      else
        FocusFirstRecord();
      break;
    case VK_LEFT: ScrollData(1); break;
    case VK_RIGHT: ScrollData(2); break;
    case VK_UP:
      if (!NewItemRowUpKey()) FocusNextRecord(FocusedRecordIndex(), false, detail, detail);
      if (Site()) Site()->Update();
      break;
    case VK_DOWN:
      if (!NewItemRowDownKey()) FocusNextRecord(FocusedRecordIndex(), true, detail, detail);
      if (Site()) Site()->Update();
      break;
    default: break;
  }
}

void TcxGridTableController::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  FMouseDownPos = POINT{X, Y};
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::MouseDown(AButton, AShift, X, Y);
  if (!link->GridView() || AButton != mbLeft) return;
  // The new-item row has no row index to focus: selecting it is what focuses it.
  if (auto* hit = dynamic_cast<TcxGridRecordHitTest*>(ViewInfo()->GetHitTest(POINT{X, Y})))
    if (TcxCustomGridRecord* record = hit->GridRecord(); record && record->IsNewItemRecord() && !record->GetSelected()) {
      record->SetSelected(true);
      GridView()->InvalidateLayout(true);
    }
}

void TcxGridTableController::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::MouseUp(AButton, AShift, X, Y);
  if (!link->GridView()) return;
  if (FPressedColumn && std::abs(X - FMouseDownPos.x) <= kTableClickThreshold &&
      std::abs(Y - FMouseDownPos.y) <= kTableClickThreshold)
    ColumnHeaderClickSorting(FPressedColumn, AShift);
  if (link->GridView()) SetPressedColumn(nullptr);
}
