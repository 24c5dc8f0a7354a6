// The table view's controller: focus and keys over the rows, clicks, drags and sizing started in its cells.
#include "ui/grid/cxGridTableController.h"

#include <algorithm>
#include <climits>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/grid/cxGridDetailsSite.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

// A press and release closer than this (in pixels, each way) is a click, not the start of a drag.
constexpr int32_t kTableClickThreshold = 4;

}  // namespace

// ---- the controller --------------------------------------------------------------------------------------------

TcxGridTableViewInfo* TcxGridTableController::ViewInfo() const {
  return static_cast<TcxGridTableViewInfo*>(GridView()->ViewInfo());
}

// A plain click replaces the sorting, Shift adds to it and Ctrl takes this column out of it.
// MouseUp calls this once a press and release on a header count as a click.
void TcxGridTableController::ColumnHeaderClickSorting(TcxGridColumn* AColumn, TShiftState AShift) {
  if (!AColumn || !AColumn->CanSort()) return;
  TcxGridTableView* view = GridView();
  TcxCustomDataController* dc = view->DataController();
  const bool groupBySorting = view->OptionsCustomize()->GroupBySorting();
  PushHourglassCursor();
  view->BeginUpdate();
  // This runs on every return below. EndUpdate comes first so that the focused record is brought
  // into view among the rows in their new order.
  ScopeExit done([&] {
    view->EndUpdate();
    PopHourglassCursor();
    MakeRecordVisible(FocusedRecord());
    NotifyDesignerModified();
  });
  if (AShift.Contains(ssCtrl)) {
    // Under grouping by sorting, the first group column is ungrouped and shown again before its
    // sort order is dropped.
    if (groupBySorting && AColumn->GroupIndex() == 0 && AColumn->CanGroup()) {
      AColumn->SetGroupIndex(-1);
      AColumn->SetVisible(true);
    }
    AColumn->SetSortOrder(soNone);
    // The first remaining sorted column that can be grouped takes over as the group. With A
    // grouped and B sorted after it, Ctrl+click on A leaves B at group index 0.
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
  // Read before ClearSorting, because the new direction depends on the order the column had before
  // the click.
  const TcxDataSortOrder oldOrder = AColumn->SortOrder();
  // A grouped column skips this even without Shift, so clicking it only turns its own direction
  // and leaves the other groups and sorts alone.
  if (!AShift.Contains(ssShift) && AColumn->GroupIndex() == -1) {
    if (groupBySorting && AColumn->CanGroup()) {
      // The loop finds the columns to show by their group index, so it has to run before
      // ClearGrouping.
      for (int32_t i = 0; i < view->ColumnCount(); ++i)
        if (view->Columns(i)->GroupIndex() != -1) view->Columns(i)->SetVisible(true);
      dc->Groups()->ClearGrouping();
    }
    dc->ClearSorting(true);
  }
  // Only ascending turns into descending; unsorted and descending both become ascending. Repeated
  // clicks therefore alternate and never return to unsorted, which takes Ctrl.
  AColumn->SetSortOrder(oldOrder == soAscending ? soDescending : soAscending);
  if (groupBySorting && AColumn->SortIndex() == 0 && view->GroupedColumnCount() == 0 && AColumn->CanGroup())
    AColumn->SetGroupIndex(0);
}

// Limits a scroll position to 0 through data width less client width. For 1000 pixels of data in a
// 300 pixel area the range is 0 to 700; for 200 pixels of data the inner limit is -100 and the
// outer max makes it 0.
int32_t TcxGridTableController::CheckLeftPos(int32_t Value) {
  TcxGridTableViewInfo* info = ViewInfo();
  if (!info) return 0;
  const RECT& client = info->RowsClientBounds();
  return std::max(0, std::min(Value, info->DataWidth() - (client.right - client.left)));
}

// Applies the same limit as CheckLeftPos, but with widths given by the caller. It writes the field
// directly, so unlike SetLeftPos it neither repaints nor fires the change event.
void TcxGridTableController::ClampLeftPos(int32_t ADataWidth, int32_t AClientWidth) {
  FLeftPos = std::max(0, std::min(FLeftPos, ADataWidth - AClientWidth));
}

void TcxGridTableController::SetLeftPos(int32_t Value) {
  Value = CheckLeftPos(Value);
  if (Value == FLeftPos) return;
  // Positive when scrolling left: going from 50 to 40 gives 10, and the picture moves 10 pixels to
  // the right.
  const int32_t delta = FLeftPos - Value;
  FLeftPos = Value;
  // Declared after the equality test, so an unchanged position fires nothing. Both the layout path
  // and the scrolling path fire the event, as their last step.
  ScopeExit notify([this] { GridView()->FireLeftPosChanged(); });
  if (!CanOffsetHorizontally()) {
    GridView()->InvalidateLayout(true);
    return;
  }
  // The picture moves; only the uncovered strip is painted anew. The marks of a drag in progress go with
  // the old layout and come back with the new one (see the rows' vertical offset).
  TcxGridTableViewInfo* info = ViewInfo();
  TcxGridSite* site = GridView()->Site();
  BeforePaint();
  {
    // The inner block ends the paint bracket before the focus frame, scroll bars and editor are
    // dealt with below.
    EndOnExit afterPaint([this] { AfterPaint(); });
    // The stored cell bounds move by the same delta as the pixels, so hit tests and later painting
    // agree with what ScrollWindow leaves on screen.
    info->OffsetHorizontally(delta);
    RECT scrollBounds{}, updateBounds{};
    info->GetHorzScrollRects(delta, scrollBounds, updateBounds);
    site->ScrollWindow(delta, 0, scrollBounds);
    InvalidateRect(site->Handle(), &updateBounds, TRUE);
  }
  info->InvalidateFocusFrame();
  UpdateScrollBars();
  EditingController()->PlaceEdit();
  site->Update();
}

// While a column is being sized, it and the visible columns before it keep their widths. Sizing
// index 2 of five fixes 0, 1 and 2 and leaves 3 and 4 to adjust. Nothing lies after the rightmost
// column, so sizing that one fixes only itself and lets the earlier ones adjust.
bool TcxGridTableController::IsColumnFixedDuringHorzSizing(TcxGridColumn* AColumn) {
  auto* forced = dynamic_cast<TcxGridColumn*>(SizingItem());
  if (!forced || !AColumn) return false;
  if (AColumn == forced) return true;
  if (forced->IsRightmost()) return false;
  return AColumn->VisibleIndex() != -1 && AColumn->VisibleIndex() < forced->VisibleIndex();
}

// True only when shifting the existing pixels gives the same picture as a new layout would. On
// false SetLeftPos lays the view out again, so a new element drawn at a fixed place needs its own
// test here.
bool TcxGridTableController::CanOffsetHorizontally() {
  TcxGridTableView* view = GridView();
  TcxGridTableViewInfo* info = ViewInfo();
  TcxGridSite* site = view->Site();
  if (!info || info->IsCalculating() || !site || !site->HandleAllocated() || !view->IsVisible()) return false;
  // During an update the stored layout may no longer match the data, so it must not be shifted.
  if (view->Control() && view->Control()->IsUpdating()) return false;
  // Details would be torn; the bitmaps of the header, footer and level indents are laid at fixed places;
  // the new-item row's text is centred in what is visible.
  if (view->IsMasterView()) return false;
  // The view's background and the rows' bitmap are tiled from the site's origin: moved, they would no
  // longer meet the strip painted beside them.
  TcxGridTableBackgroundBitmaps* bitmaps = view->GetBackgroundBitmaps();
  // One bitmap of these kinds is enough to rule out shifting.
  for (int32_t kind : {TcxGridTableBackgroundBitmaps::bbBackground, TcxGridTableBackgroundBitmaps::bbContent,
                       TcxGridTableBackgroundBitmaps::bbGroup, TcxGridTableBackgroundBitmaps::bbHeader,
                       TcxGridTableBackgroundBitmaps::bbFooter})
    if (bitmaps->GetEffectiveBitmap(kind)) return false;
  // A new-item row without info text has nothing centred and does not prevent shifting.
  if (view->OptionsView()->NewItemRow() && !view->OptionsView()->NewItemRowInfoText().empty()) return false;
  return true;
}

// Repaints the header cells of the old and the new pressed column around the change, so each is
// drawn in its new state. Null means that no header is pressed.
void TcxGridTableController::SetPressedColumn(TcxGridColumn* Value) {
  if (Value == FPressedColumn) return;
  auto invalidate = [this](TcxGridColumn* AColumn) {
    TcxGridTableViewInfo* info = ViewInfo();
    // While a layout is being calculated the containers may be half built, so they are not walked.
    if (!AColumn || !info || info->IsCalculating()) return;
    // A column can have a cell in the header and another in the group-by box, so both containers
    // are searched to the end. Either container may be absent.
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

// Directions 1 and 2 move left and right by 10 pixels, 3 and 4 move back and forward by one
// record. Limits are left to SetLeftPos and ScrollRecords, and other values do nothing.
void TcxGridTableController::ScrollData(int32_t ADirection) {
  switch (ADirection) {
    case 1: SetLeftPos(FLeftPos - 10); break;
    case 2: SetLeftPos(FLeftPos + 10); break;
    case 3: ScrollRecords(false, 1); break;
    case 4: ScrollRecords(true, 1); break;
    default: break;
  }
}

// Answers for the same direction codes as ScrollData, without scrolling.
bool TcxGridTableController::CanScrollData(int32_t ADirection) {
  switch (ADirection) {
    case 1: return FLeftPos != 0;
    // Tries the step and sees whether the limit swallows it. With a maximum of 700, position 695
    // would reach 700 and can scroll; position 700 stays at 700 and cannot.
    case 2: return CheckLeftPos(FLeftPos + 10) != FLeftPos;
    // In grid mode a window edge is not the data's edge: asking must not move the dataset.
    case 3: return TopRecordIndex() != 0 || (DataController()->IsGridMode() && !DataController()->IsBOF());
    case 4: {
      if (DataController()->IsGridMode()) return !DataController()->IsEOF();
      // CheckTopRecordIndex corrects the index in place. If the next index comes back as the
      // current top, the end has been reached.
      int32_t index = TopRecordIndex() + 1;
      CheckTopRecordIndex(index);
      return index != TopRecordIndex();
    }
    default: return false;
  }
}

// Only the horizontal position counts. In an area from 100 to 400, x from 100 to 114 gives
// direction 1 and 385 to 399 gives 2; anything else gives 0, which stops the scrolling. The left
// edge is tested first and so wins where the two strips overlap in a very narrow area.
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

// The last row shown whole becomes the new top, so one row stays in sight. With top 20 and 10
// whole rows the new top is 29. The step is at least 1, so a single tall row cannot block paging.
void TcxGridTableController::ShowNextPage() {
  if (TopRecordIndex() == -1) return;
  const int32_t fully = ViewInfo() && ViewInfo()->RowsViewInfo() ? ViewInfo()->RowsViewInfo()->FullyVisibleCount() : 1;
  SetTopRecordIndex(TopRecordIndex() + std::max(1, fully - 1));
}

// Mirrors ShowNextPage: the old top row becomes the last row of the new page. Outside grid mode
// nothing happens at record 0, while in grid mode there may be rows above the loaded window.
void TcxGridTableController::ShowPrevPage() {
  const int32_t top = TopRecordIndex();
  if (top == -1) return;
  const bool gridMode = DataController()->IsGridMode();
  const int32_t visible = ViewInfo() && ViewInfo()->RowsViewInfo() ? ViewInfo()->RowsViewInfo()->FullyVisibleCount() : 1;
  int32_t count;
  if (top != 0) {
    // The count includes the top row itself, which is why the new top is top - count + 1: from 20
    // with a count of 10 it is 11.
    count = GetPageRecordCount(top, false);
    // At the loaded window's top the rows above it are not loaded yet: a whole page is asked for.
    if (gridMode && count == top + 1 && visible > count) count = visible;
  } else if (gridMode) {
    count = visible;
  } else {
    return;
  }
  // When only the top row fits, the formula below would give the same top again, so the view steps
  // back by one record instead.
  if (count <= 1) {
    int32_t index = top - 1;
    CheckTopRecordIndex(index);
    SetTopRecordIndex(index);
  } else if (gridMode) {
    // The index may be negative here: top 0 with 10 visible rows gives -9. It goes through
    // CheckTopRecordIndex before it is used as a top.
    int32_t index = top - count + 1;
    CheckTopRecordIndex(index);
    SetTopRecordIndex(index);
  } else {
    SetTopRecordIndex(top - count + 1);
  }
}

// Counts the records of a page that starts at the given record, or ends at it when going up; that
// record is included in the count.
int32_t TcxGridTableController::GetPageRecordCount(int32_t ARecordIndex, bool ADownwards) {
  TcxGridTableViewInfo* info = ViewInfo();
  if (!info || !info->RowsViewInfo()) return inherited::GetPageRecordCount(ARecordIndex, ADownwards);
  const RECT area = info->RowsClientBounds();
  // An empty rows area holds no records, so callers must be ready for 0.
  if (area.bottom <= area.top || area.right <= area.left) return 0;
  const int32_t count = GridView()->ViewData()->RecordCount();
  // Rows of one height: the page holds as many as the rows area takes.
  const int32_t perPage = info->GetRecordsPerPage();
  // The page is cut off at the ends of the data. With 10 per page and 100 records, index 95 gives
  // 5 downwards and index 3 gives 4 upwards.
  if (GridView()->AllowsRecNoScrolling() && perPage > 0)
    return ADownwards ? std::min(perPage, count - ARecordIndex) : std::min(perPage, ARecordIndex + 1);
  // From the top record down: what the last layout showed whole.
  TcxGridRowsViewInfo* rows = info->RowsViewInfo();
  // During an update the rows of the last layout may not match the records any more, so their
  // count is not used.
  const bool updating = GridView()->Control() && GridView()->Control()->IsUpdating();
  if (ADownwards && ARecordIndex == TopRecordIndex() && !updating && rows->Count() > 0)
    return std::max(1, rows->FullyVisibleCount());
  // Rows of their own heights elsewhere: the view is laid out from that row, as the layout would place them.
  if (!info->IsCalculating() && GridView()->Site() && ARecordIndex >= 0 && ARecordIndex < count)
    return ADownwards ? info->CountFullyVisibleFrom(ARecordIndex) : info->CountFullyVisibleUpTo(ARecordIndex);
  // Reached during a calculation or for an index outside the records; the answer is then only an
  // estimate.
  return perPage > 0 ? perPage : inherited::GetPageRecordCount(ARecordIndex, ADownwards);
}

// Lets the view scroll one position past the usual end, so the rest of the last row's detail can
// come into view. GetScrollBarRange grows by the same one position, and the two must stay in step.
int32_t TcxGridTableController::GetMaxTopRecordIndex() {
  if (IsLastRowDetailPartlyVisible()) return TopRecordIndex() + 1;
  return inherited::GetMaxTopRecordIndex();
}

// Gives a lower bound for the largest top index, taken from the current layout without laying out
// rows again. The result -1 means that nothing can be told.
int32_t TcxGridTableController::GetMaxTopRecordIndexFloor() {
  TcxGridTableView* view = GridView();
  TcxGridTableViewInfo* info = ViewInfo();
  // Only the layout of rows of their own heights, as the page count would lay them out (a master's last row
  // may answer otherwise).
  if (!info || !info->RowsViewInfo() || !view->Site() || view->IsMasterView() || view->AllowsRecNoScrolling())
    return -1;
  // A layout that is out of date, or about to be, would give a wrong bound.
  if ((view->Control() && view->Control()->IsUpdating()) || !info->IsLayoutCurrent()) return -1;
  TcxGridRowsViewInfo* rows = info->RowsViewInfo();
  const int32_t top = TopRecordIndex();
  // The first laid out row has to be the current top record, otherwise the count of whole rows
  // belongs to another position.
  if (top < 0 || rows->Count() == 0 || !rows->Items(0)->GridRecord() || rows->Items(0)->GridRecord()->Index() != top)
    return -1;
  // With top 5 and 4 whole rows, record 8 is the last one shown whole. Of 20 records some are
  // still below, so the top can reach at least 6; of 9 records none are, and the answer is -1.
  const int32_t lastWhole = top + std::max(1, rows->FullyVisibleCount()) - 1;
  return lastWhole < view->ViewData()->RecordCount() - 1 ? top + 1 : -1;
}

int32_t TcxGridTableController::GetScrollBarRange() {
  return inherited::GetScrollBarRange() + (IsLastRowDetailPartlyVisible() ? 1 : 0);
}

// True when the view is scrolled to its end, the last record is expanded and part of its detail is
// still out of sight.
bool TcxGridTableController::IsLastRowDetailPartlyVisible(bool AIsCheckOnlyOneRow) {
  TcxGridTableView* view = GridView();
  TcxGridTableViewInfo* info = ViewInfo();
  if (!view->IsMasterView() || !info || !info->RowsViewInfo()) return false;
  TcxGridRowsViewInfo* rows = info->RowsViewInfo();
  // With at most one whole row, only a caller that passes AIsCheckOnlyOneRow gets past this test.
  if (!AIsCheckOnlyOneRow && rows->FullyVisibleCount() <= 1) return false;
  const int32_t count = view->ViewData()->RecordCount();
  if (count == 0) return false;
  // Scrolled to the end: the range (without this extra position) less the rows shown is the top.
  if (inherited::GetScrollBarRange() - rows->FullyVisibleCount() != TopRecordIndex()) return false;
  auto* last = dynamic_cast<TcxGridMasterDataRow*>(view->ViewData()->GetRecord(count - 1));
  if (!last || !last->GetExpanded()) return false;
  TcxCustomGridView* detail = last->ActiveDetailGridView();
  // The detail's controller is asked in turn, so a table nested in it checks its own last row in
  // the same way.
  if (!detail || !detail->Controller() || detail->Controller()->IsDataFullyVisible(true)) return false;
  auto* rowInfo = dynamic_cast<TcxGridMasterDataRowViewInfo*>(rows->GetRecordViewInfo(last));
  // A last row with no layout of its own, or no details site, counts as partly visible. A detail
  // already at its maximum height does not, as scrolling would not make it any taller.
  return !rowInfo || !rowInfo->DetailsSiteViewInfo() || !rowInfo->DetailsSiteViewInfo()->IsAtMaxDetailHeight();
}

bool TcxGridTableController::IsDataFullyVisible(bool AIsCheckOnlyOneRow) {
  return inherited::IsDataFullyVisible(AIsCheckOnlyOneRow) &&
         !(GridView()->IsMasterView() && IsLastRowDetailPartlyVisible(AIsCheckOnlyOneRow));
}

// The inherited answer wins. Otherwise only a detail tab that has both a master row and a level
// gives a result, and null means there is nothing here to open during a drag.
TcxCustomGridDragOpenInfo* TcxGridTableController::GetDragOpenInfo(TcxCustomGridHitTest* AHitTest) {
  if (TcxCustomGridDragOpenInfo* info = inherited::GetDragOpenInfo(AHitTest)) return info;
  if (AHitTest && AHitTest->GetHitTestCode() == htTab)
    if (auto* tab = dynamic_cast<TcxGridDetailsSiteTabHitTest*>(AHitTest))
      if (auto* row = dynamic_cast<TcxGridMasterDataRow*>(tab->Owner()); row && tab->Level())
        return New<TcxGridDragOpenInfoMasterDataRowTab>(tab->Level(), row);
  return nullptr;
}

// The new-item row is focused by being selected, not by a record index, so moving into it or out
// of it is handled here before the ordinary focusing.
void TcxGridTableController::FocusRecord(TcxCustomGridRecord* ARecord) {
  TcxCustomGridRecord* newItem = ShownNewItemRecord();
  if (newItem && ARecord != FocusedRecord()) {
    if (ARecord == newItem) {
      newItem->SetSelected(true);
      GridView()->InvalidateLayout(true);
      return;
    }
    if (newItem->GetSelected()) {
      // The index is kept and the record is looked up again after the deselection, so no record
      // pointer has to outlive that change. A null record becomes -1.
      const int32_t row = ARecord ? ARecord->Index() : -1;
      newItem->SetSelected(false);
      ARecord = GridView()->ViewData()->RecordAt(row);
    }
  }
  inherited::FocusRecord(ARecord);
}

void TcxGridTableController::MakeRecordVisible(TcxCustomGridRecord* ARecord) {
  // The new-item row always shows under the header.
  if (ARecord && ARecord->IsNewItemRecord()) return;
  inherited::MakeRecordVisible(ARecord);
}

void TcxGridTableController::MakeItemVisible(TcxCustomGridTableItem* AItem) {
  auto* column = dynamic_cast<TcxGridColumn*>(AItem);
  TcxGridTableViewInfo* info = ViewInfo();
  if (!column || !info || info->IsCalculating() || !column->IsVisibleInView() || !info->HeaderViewInfo()) return;
  // Looks the cell up afresh on each call through the current view info, since bringing the record
  // into view can replace the header cells.
  auto headerCell = [&]() -> TcxGridColumnHeaderViewInfo* {
    TcxGridHeaderViewInfo* header = ViewInfo() ? ViewInfo()->HeaderViewInfo() : nullptr;
    if (header)
      for (int32_t i = 0; i < header->Count(); ++i)
        if (header->Items(i)->Column() == column) return header->Items(i);
    return nullptr;
  };
  if (!headerCell()) return;
  MakeRecordVisible(FocusedRecord());
  if (!column->CanScrollVisible()) return;
  TcxGridColumnHeaderViewInfo* cell = headerCell();
  if (!cell) return;
  // The header's place is known from the scroll position alone, whether the picture moved or is laid out anew.
  RECT r = cell->Bounds();
  const RECT area = ViewInfo()->RowsClientBounds();
  if (r.right > area.right) {
    // A column narrower than the area ends at its right edge; a wider one lying wholly right of the area
    // shows from its left edge (the rule below).
    int32_t shift = 0;
    // In an area from 0 to 300, a column at 350 to 450 shifts by 150 and ends at 300. One at 400
    // to 900 is too wide and shifts by 400, so that it starts at 0.
    if (r.right - r.left < area.right - area.left)
      shift = r.right - area.right;
    else if (r.left >= area.right)
      shift = r.left - area.left;
    const int32_t before = FLeftPos;
    if (shift) SetLeftPos(FLeftPos + shift);
    // Moves the copy by the distance really scrolled, which can be less than the shift because
    // SetLeftPos limits the position. The left edge test below relies on this.
    OffsetRect(&r, before - FLeftPos, 0);
  }
  if (r.left < area.left) SetLeftPos(FLeftPos - (area.left - r.left));
}

void TcxGridTableController::FocusedItemChanged(TcxCustomGridTableItem* APrevFocusedItem) {
  // The first column to get the focus becomes the fixed end of a later Shift selection. An
  // existing anchor stays until SelectFocusedRecordOnly moves it or its column is removed.
  if (!FCellSelectionAnchor) FCellSelectionAnchor = dynamic_cast<TcxGridColumn*>(FocusedItem());
  inherited::FocusedItemChanged(APrevFocusedItem);
}

// Drops every pointer to the column held here, so none is left dangling. The pressed column is
// cleared directly, since SetPressedColumn would search for the cells of a column that is going
// away.
void TcxGridTableController::ItemRemoved(TcxCustomGridTableItem* AItem) {
  inherited::ItemRemoved(AItem);
  FSelectedColumns.erase(std::remove(FSelectedColumns.begin(), FSelectedColumns.end(), AItem), FSelectedColumns.end());
  if (FCellSelectionAnchor == AItem) FCellSelectionAnchor = nullptr;
  if (FPressedColumn == AItem) FPressedColumn = nullptr;
}

// ---- cell multi-selection ----------------------------------------------------------------------------------------

bool TcxGridTableController::CellMultiSelect() { return GridView()->OptionsSelection()->CellMultiSelect(); }

// Keeps the list equal to the columns' own Selected flags, without duplicates and in the order of
// selection. It has to be called after the flag has changed.
void TcxGridTableController::ColumnSelectedChanged(TcxGridColumn* AColumn) {
  auto it = std::find(FSelectedColumns.begin(), FSelectedColumns.end(), AColumn);
  if (AColumn->Selected()) {
    if (it == FSelectedColumns.end()) FSelectedColumns.push_back(AColumn);
  } else if (it != FSelectedColumns.end()) {
    FSelectedColumns.erase(it);
  }
}

void TcxGridTableController::ClearColumnSelection() {
  // Walks a copy, because ColumnSelectedChanged erases from the list as columns are deselected.
  for (TcxGridColumn* column : std::vector<TcxGridColumn*>(FSelectedColumns)) column->SetSelected(false);
}

// Selects the visible columns between the two, in either order: anchor 3 and focus 1 select 1 to
// 3. A null or hidden AFrom stands for the first visible column and a null or hidden ATo for the
// last.
void TcxGridTableController::SelectColumns(TcxGridColumn* AFrom, TcxGridColumn* ATo) {
  TcxGridTableView* view = GridView();
  view->BeginUpdate();
  // The change is reported once, after the update has ended, and also when no column is visible.
  ScopeExit done([view] {
    view->EndUpdate();
    view->DoSelectionChanged();
  });
  const int32_t count = view->VisibleColumnCount();
  if (count == 0) {
    ClearColumnSelection();
    return;
  }
  int32_t from = 0, to = count - 1;
  for (int32_t i = 0; i < count; ++i) {
    if (AFrom && view->VisibleColumns(i) == AFrom) from = i;
    if (ATo && view->VisibleColumns(i) == ATo) to = i;
  }
  if (from > to) std::swap(from, to);
  ClearColumnSelection();
  for (int32_t i = from; i <= to; ++i) view->VisibleColumns(i)->SetSelected(true);
}

bool TcxGridTableController::IsColumnSelectionKey(TcxCustomGridTableItem* APrevFocusedItem) {
  return CellMultiSelect() && FocusedItem() != APrevFocusedItem;
}

// Shift extends the column range from the anchor to the focused column. Without it the selection
// shrinks to the focused cell, and the row anchor moves there for the next range.
void TcxGridTableController::ColumnSelectionKeyProcessed(uint16_t& AKey, TShiftState AShift) {
  (void)AKey;
  if (AShift.Contains(ssShift)) {
    SelectColumns(FCellSelectionAnchor, dynamic_cast<TcxGridColumn*>(FocusedItem()));
    return;
  }
  SelectFocusedRecordOnly();
  if (FocusedRecordIndex() != -1) DataController()->SetSelectionAnchor(FocusedRecordIndex());
}

void TcxGridTableController::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TcxCustomGridTableItem* previous = FocusedItem();
  // Kept because the inherited handling may set AKey to 0 once it has used the key.
  const uint16_t key = AKey;
  // The key's handlers may destroy the view. The link then reports no view, and the method must
  // return without touching any member.
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::KeyDown(AKey, AShift);
  if (!link->GridView()) return;
  if (IsColumnSelectionKey(previous)) {
    uint16_t processed = key;
    ColumnSelectionKeyProcessed(processed, AShift);
  }
}

bool TcxGridTableController::CanMultiSelectWithoutEditor() {
  return inherited::CanMultiSelectWithoutEditor() && !CellMultiSelect();
}

bool TcxGridTableController::IsMultiSelectMouseClick(int32_t ARowIndex, TMouseButton AButton, bool AOnSelectedCell) {
  if (!inherited::IsMultiSelectMouseClick(ARowIndex, AButton, AOnSelectedCell)) return false;
  // A right or middle press on a cell already selected keeps the cell selection as it is.
  return !(CellMultiSelect() && AButton != mbLeft && AOnSelectedCell);
}

void TcxGridTableController::DoNormalSelection() {
  inherited::DoNormalSelection();
  // A press on the indicator selects whole rows, which under cell selection means all columns.
  if (CellMultiSelect() && IsSelectingByIndicator()) SelectAllColumns();
}

void TcxGridTableController::DoRangeSelection(bool AReplace) {
  inherited::DoRangeSelection(AReplace);
  if (!CellMultiSelect()) return;
  // The inherited call has settled the rows; this adds the columns, since a cell selection is made
  // of selected rows and selected columns.
  if (IsSelectingByIndicator())
    SelectAllColumns();
  else
    SelectColumns(FCellSelectionAnchor, dynamic_cast<TcxGridColumn*>(FocusedItem()));
}

// Reduces the selection to one record and, with cell multi-selection, to the focused column as
// well.
void TcxGridTableController::SelectFocusedRecordOnly() {
  TcxGridTableView* view = GridView();
  view->BeginUpdate();
  ScopeExit done([view] { view->EndUpdate(); });
  inherited::SelectFocusedRecordOnly();
  if (!CellMultiSelect()) return;
  auto* focused = dynamic_cast<TcxGridColumn*>(FocusedItem());
  // The column part is already right, so no second selection change is reported.
  if (SelectedColumnCount() == 1 && SelectedColumns(0) == focused) return;
  ClearColumnSelection();
  if (focused) focused->SetSelected(true);
  // With no focused column the anchor becomes null, and SelectColumns then starts its range from
  // the first visible column.
  FCellSelectionAnchor = focused;
  view->DoSelectionChanged();
}

bool TcxGridTableController::IsKeyForMultiSelect(uint16_t AKey, TShiftState AShift, bool AFocusedRecordChanged) {
  if (inherited::IsKeyForMultiSelect(AKey, AShift, AFocusedRecordChanged)) return true;
  if (AKey == VK_UP || AKey == VK_DOWN) return true;
  // Home and End count as row keys only where they cannot move between cells: cell selection is
  // off or the focused record has no cells.
  if (AKey == VK_HOME || AKey == VK_END)
    return !(GridView()->OptionsSelection()->CellSelect() && FocusedRecordHasCells());
  return false;
}

// With cell multi-selection only the rows are handled here on Shift: the range runs from the
// anchor to the focused row and the selected columns stay. Without Shift the focused row becomes
// the anchor and only its focused cell stays selected.
void TcxGridTableController::MultiSelectKeyProcessed(uint16_t& AKey, TShiftState AShift) {
  if (!CellMultiSelect()) {
    inherited::MultiSelectKeyProcessed(AKey, AShift);
    return;
  }
  TcxCustomDataController* dc = DataController();
  const int32_t row = FocusedRecordIndex();
  if (row == -1) return;
  if (AShift.Contains(ssShift)) {
    dc->SelectFromAnchor(row, false);
    return;
  }
  dc->SetSelectionAnchor(row);
  SelectFocusedRecordOnly();
}

bool TcxGridTableController::SupportsPullFocusing() { return inherited::SupportsPullFocusing() || CellMultiSelect(); }

void TcxGridTableController::ClearSelection() {
  ClearColumnSelection();
  inherited::ClearSelection();
}

void TcxGridTableController::SelectAll() {
  TcxGridTableView* view = GridView();
  view->BeginUpdate();
  ScopeExit done([view] { view->EndUpdate(); });
  inherited::SelectAll();
  SelectAllColumns();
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
  // A scroll bar stops at its maximum less the page plus 1. For 1000 pixels of data in 300 that is
  // 999 - 300 + 1 = 700, the same limit as in CheckLeftPos.
  const RECT& client = info->RowsClientBounds();
  // The navigator lives in the horizontal scroll bar's strip: while it is shown the strip stays.
  site->SetScrollBarInfo(sbHorizontal, 0, info->DataWidth() - 1, 10, client.right - client.left, FLeftPos, true,
                         !GridView()->OptionsView()->Navigator());
  // The page is at least 1, even when no row fits whole.
  site->SetScrollBarInfo(sbVertical, 0, GetScrollBarRange() - 1, 1, std::max(1, info->RowsViewInfo()->FullyVisibleCount()),
                         GetScrollBarPos(), true, true);
}

// Carries out the scroll and hands back in APos the position really reached, so the thumb does not
// stay beyond a limit.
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
  // In grid mode the dataset is moved once, when the thumb is let go; otherwise the rows follow the thumb.
  const bool gridMode = DataController()->IsGridMode();
  switch (ACode) {
    case scLineUp: ScrollData(3); break;
    case scLineDown: ScrollData(4); break;
    case scPageUp: ScrollPage(false); break;
    case scPageDown: ScrollPage(true); break;
    case scPosition:
      // Outside grid mode the rows have already followed the thumb through scTrack, so nothing is
      // left to do on release.
      if (gridMode) SetScrollBarPos(APos);
      break;
    case scTrack:
      // In grid mode the thumb follows the mouse alone until it is let go.
      if (gridMode) return;
      SetScrollBarPos(APos);
      break;
    default: break;
  }
  APos = GetScrollBarPos();
}

void TcxGridTableController::CancelMouseOperations() {
  inherited::CancelMouseOperations();
  SetPressedColumn(nullptr);
}

bool TcxGridTableController::FocusedRecordHasCells() {
  TcxCustomGridRecord* record = FocusedRecord();
  return record && record->GetHasCells();
}

// Null when the view has no new-item row; the callers use that as their test for one.
TcxCustomGridRecord* TcxGridTableController::ShownNewItemRecord() {
  TcxCustomGridTableViewData* viewData = GridView()->ViewData();
  return viewData->HasNewItemRecord() ? viewData->NewItemRecord() : nullptr;
}

// Page Up (and Up) at the top of the rows climbs into the new-item row; nothing goes above it.
bool TcxGridTableController::NewItemRowUpKey() {
  // True means the key is used up. That includes the case where the new-item row is already
  // selected, which keeps the focus from moving on. With a row focused away from the start the
  // result is false and the key moves through the rows as usual.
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
  // The new-item row gives up its selection before the top row takes the focus, so the two are not
  // focused together.
  newItem->SetSelected(false);
  SetFocusedRecordIndex(TopRecordIndex());
  GridView()->InvalidateLayout(true);
  // The focus may not have reached the top row; false then lets the caller treat the key as an
  // ordinary move.
  return FocusedRecordIndex() == TopRecordIndex();
}

void TcxGridTableController::DoKeyDown(uint16_t& AKey, TShiftState AShift) {
  TcxGridTableView* view = GridView();
  const bool cellSelect = view->OptionsSelection()->CellSelect();
  // Tested before the inherited handling, which would otherwise page the rows. Setting the key to
  // 0 marks it as used.
  if ((AKey == VK_PRIOR && NewItemRowUpKey()) || (AKey == VK_NEXT && NewItemRowDownKey())) {
    AKey = 0;
    return;
  }
  // If the focus cannot move to another cell, the key goes on and may end in the switch below,
  // where it scrolls the view by 10 pixels.
  if ((AKey == VK_LEFT || AKey == VK_RIGHT) && FocusedRecordHasCells() && cellSelect &&
      FocusNextCell(AKey == VK_RIGHT)) {
    AKey = 0;
    return;
  }
  // The switch below looks at AKey after this call, so a key that the inherited handling set to 0
  // is not acted on twice.
  inherited::DoKeyDown(AKey, AShift);
  const bool ctrl = AShift.Contains(ssCtrl);
  const bool detail = !AShift.Contains(ssShift);
  switch (AKey) {
    case VK_END:
      // End goes to the last cell of the row. With Ctrl, without cell selection or on a row
      // without cells it goes to the last record, which in grid mode is the dataset's last and not
      // that of the loaded window.
      if (!ctrl && FocusedRecordHasCells() && cellSelect)
        FocusNextItem(-1, false, true, false);
      else if (DataController()->IsGridMode())
        DataController()->GotoLast();
      else
        FocusNextRecord(-1, false, false, true);
      break;
    case VK_HOME:
      if (!ctrl && FocusedRecordHasCells() && cellSelect)
        FocusNextItem(-1, true, false, false);
      else if (DataController()->IsGridMode())
        DataController()->GotoFirst();
      else
        FocusNextRecord(-1, true, false, false);
      break;
    case VK_LEFT: ScrollData(1); break;
    case VK_RIGHT: ScrollData(2); break;
    case VK_UP:
      if (!NewItemRowUpKey()) FocusNextRecord(FocusedRecordIndex(), false, detail, false);
      // Repaints at once, so the focus is seen to move while the key is held down.
      if (Site()) Site()->Update();
      break;
    case VK_DOWN:
      if (!NewItemRowDownKey()) FocusNextRecord(FocusedRecordIndex(), true, detail, false);
      if (Site()) Site()->Update();
      break;
    default: break;
  }
}

void TcxGridTableController::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // Stored before the inherited handling; MouseUp measures from here whether the mouse moved far
  // enough to be a drag.
  FMouseDownPos = POINT{X, Y};
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::MouseDown(AButton, AShift, X, Y);
  // The press may have destroyed the view, and the link is the only thing that can still be asked
  // about it.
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
  // Both distances may be up to and including 4 pixels: a press at x 100 released at 104 still
  // sorts, at 105 it does not. A cancelled operation has already cleared the pressed column, so it
  // never sorts.
  if (FPressedColumn && std::abs(X - FMouseDownPos.x) <= kTableClickThreshold &&
      std::abs(Y - FMouseDownPos.y) <= kTableClickThreshold)
    ColumnHeaderClickSorting(FPressedColumn, AShift);
  // Sorting runs handlers that may destroy the view, so the link is asked again before the pressed
  // look is taken off the header.
  if (link->GridView()) SetPressedColumn(nullptr);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridTableController)
