#pragma once
// The table view's controller: focus and keys over the rows, clicks, drags and sizing started in its
// cells; it scrolls by rows, pages and pixels and turns clicks on column headers into sorting. Its code:
// cxGridTableController.cpp.

#include <cstdint>
#include <vector>

#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableView.h"

class TcxCustomGridRecord;
class TcxGridTableDataCellViewInfo;
class TcxGridTableViewInfo;

class TcxGridTableController : public TcxCustomGridTableController {
  RTL_CLASS(TcxGridTableController, TcxCustomGridTableController)
public:
  using TcxCustomGridTableController::TcxCustomGridTableController;
  TcxGridTableView* GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridTableController::GridView()); }
  TcxGridTableViewInfo* ViewInfo() const;
  // The sorting a click on a column's header makes (the header's mouse handling calls it on release):
  // plain click sorts by the column alone (ascending, then toggling), Shift adds it or toggles its
  // direction, Ctrl removes it from the sort.
  void ColumnHeaderClickSorting(TcxGridColumn* AColumn, TShiftState AShift);

  // The horizontal scroll offset of the data area in pixels: 0 .. data width - client width.
  int32_t LeftPos() const { return FLeftPos; }
  void SetLeftPos(int32_t Value);
  // Whether a horizontal scroll may move the drawn picture instead of laying the view out again.
  bool CanOffsetHorizontally();
  int32_t CheckLeftPos(int32_t Value);
  // The layout's own clamp (no repaint): the scroll position of a data width in a client width.
  void ClampLeftPos(int32_t ADataWidth, int32_t AClientWidth);
  // The column whose header is held down (its header and group-by box cells repaint when it changes).
  TcxGridColumn* PressedColumn() const { return FPressedColumn; }
  void SetPressedColumn(TcxGridColumn* Value);

  // One step of data scrolling: 1 left, 2 right (10 pixels), 3 up, 4 down (one row).
  void ScrollData(int32_t ADirection) override;
  bool CanScrollData(int32_t ADirection) override;
  // Within 15 pixels of the data area's left or right edge, an item drag scrolls the columns sideways.
  void CheckDragScrollDirection(POINT P) override;
  // While a column's width is forced (the sizing item): that column, and the columns left of it unless it is
  // the last visible one, keep their widths when auto width shares the rest.
  virtual bool IsColumnFixedDuringHorzSizing(TcxGridColumn* AColumn);
  // A page down keeps the last fully shown row in view; a page up counts the rows that fit above the top.
  void ShowNextPage() override;
  void ShowPrevPage() override;

  int32_t GetPageRecordCount(int32_t ARecordIndex, bool ADownwards) override;
  int32_t GetMaxTopRecordIndex() override;
  // The layout on screen shows whole rows from the top record down to one above the last record: the rows to
  // the end do not fit below the top record, so the maximum lies past it.
  int32_t GetMaxTopRecordIndexFloor() override;
  int32_t GetScrollBarRange() override;
  void CheckTopRecordIndex(int32_t& AIndex) override;
  RECT GetEditBounds(TcxCustomGridTableItem* AItem) override;
  // Scrolls sideways until the column's header lies inside the data area (the focused record first comes
  // into view).
  void MakeItemVisible(TcxCustomGridTableItem* AItem) override;
  void MakeRecordVisible(TcxCustomGridRecord* ARecord) override;
  // The last row of a master view scrolled to its end is an expanded master whose detail shows only in
  // part: the scroll range counts one more, so that the detail can be scrolled up into view.
  virtual bool IsLastRowDetailPartlyVisible(bool AIsCheckOnlyOneRow = false);
  bool IsDataFullyVisible(bool AIsCheckOnlyOneRow = false) override;
  // A master row's detail tab under a drag opens that detail after the grid's wait.
  TcxCustomGridDragOpenInfo* GetDragOpenInfo(TcxCustomGridHitTest* AHitTest) override;
  // The new-item row is focused by selecting it; leaving it unselects it first.
  void FocusRecord(TcxCustomGridRecord* ARecord) override;
  void FocusedItemChanged(TcxCustomGridTableItem* APrevFocusedItem) override;
  void ItemRemoved(TcxCustomGridTableItem* AItem) override;

  // ---- cell multi-selection: whole columns are selected across the selected rows ----
  bool CellMultiSelect();
  int32_t SelectedColumnCount() const { return static_cast<int32_t>(FSelectedColumns.size()); }
  TcxGridColumn* SelectedColumns(int32_t AIndex) const { return FSelectedColumns.at(static_cast<size_t>(AIndex)); }
  // Selects the visible columns from AFrom to ATo (either order; nil: the first, respectively the last).
  void SelectColumns(TcxGridColumn* AFrom, TcxGridColumn* ATo);
  void ClearColumnSelection();
  void SelectAllColumns() { SelectColumns(nullptr, nullptr); }
  // The column a Shift range of columns starts at.
  TcxGridColumn* CellSelectionAnchor() const { return FCellSelectionAnchor; }
  void SetCellSelectionAnchor(TcxGridColumn* Value) { FCellSelectionAnchor = Value; }
  // A column's selected flag changed: the list follows.
  void ColumnSelectedChanged(TcxGridColumn* AColumn);
  virtual bool IsColumnSelectionKey(TcxCustomGridTableItem* APrevFocusedItem);
  virtual void ColumnSelectionKeyProcessed(uint16_t& AKey, TShiftState AShift);
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  bool CanMultiSelectWithoutEditor() override;
  bool IsMultiSelectMouseClick(int32_t ARowIndex, TMouseButton AButton, bool AOnSelectedCell) override;
  void DoNormalSelection() override;
  void DoRangeSelection(bool AReplace) override;
  void SelectFocusedRecordOnly() override;
  bool IsKeyForMultiSelect(uint16_t AKey, TShiftState AShift, bool AFocusedRecordChanged) override;
  void MultiSelectKeyProcessed(uint16_t& AKey, TShiftState AShift) override;
  bool SupportsAdditiveSelection() override { return !CellMultiSelect(); }
  bool SupportsRecordSelectionToggling() override { return !CellMultiSelect(); }
  bool SupportsPullFocusing() override;
  void ClearSelection() override;
  void SelectAll() override;
  uint8_t GetMouseWheelScrollingKind() override { return 2; }
  bool AllowsHidingBothScrollBars(TScrollBarKind AKind) override { return AKind == sbHorizontal; }
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override;
  void CancelMouseOperations() override;
  void DoKeyDown(uint16_t& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  // The columns' customization form and popup; the form never starts above the header.
  TClass GetCustomizationFormClass() override;
  TClass GetItemsCustomizationPopupClass() override;
  void CalculateCustomizationFormBoundsRect(RECT& ABounds) override;

  // The data cell a press went down on and no editor opened for (its release is the cell's click).
  TcxGridTableDataCellViewInfo* PressedCell() const { return FPressedCell; }
  void SetPressedCell(TcxGridTableDataCellViewInfo* Value) { FPressedCell = Value; }
  // A press on a cell that did not open the editor at once leaves it to the release.
  bool EditingOnMouseUpAllowed() const { return FEditingOnMouseUpAllowed; }
  void SetEditingOnMouseUpAllowed(bool Value) { FEditingOnMouseUpAllowed = Value; }

private:
  bool FocusedRecordHasCells();
  TcxCustomGridRecord* ShownNewItemRecord();
  bool NewItemRowUpKey();
  bool NewItemRowDownKey();
  int32_t FLeftPos = 0;
  TcxGridColumn* FPressedColumn = nullptr;
  POINT FMouseDownPos{};
  TcxGridTableDataCellViewInfo* FPressedCell = nullptr;
  bool FEditingOnMouseUpAllowed = false;
  std::vector<TcxGridColumn*> FSelectedColumns;
  TcxGridColumn* FCellSelectionAnchor = nullptr;
};
