#pragma once
// The table view's layout, painting and rows-view controller. A table view info stacks its parts (group-by
// box and header above the rows, footer below them) around the records area, puts the indicator column at
// the left, and keeps one record view info per visible row from the top record down; each visible record
// points back at its view info, so that a change of one record repaints only its row. The painter draws
// every part through the look-and-feel painter of the view. The controller scrolls by rows, pages and
// pixels and turns clicks on column headers into sorting.
//
// What lives where: the controller; hit tests of the table view's own parts; the custom table view info
// (parts around a records area); records and their view infos; column containers (header, group-by box,
// footer); the indicator; rows; the view info and painter. Their code: cxGridTableController.cpp,
// cxGridTableParts.cpp, cxGridTableRecords.cpp, cxGridTableHeaders.cpp, cxGridTableIndicator.cpp,
// cxGridTableRows.cpp, cxGridTableViewInfo.cpp.
#include <vector>

#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridTableView.h"

class TcxCustomEditProperties;
class TcxCustomEditStyle;
class TcxCustomEditViewData;
class TcxCustomEditViewInfo;
class TcxCustomGridRecord;
class TcxCustomGridRecordViewInfo;
class TcxCustomGridRecordsViewInfo;
class TcxCustomGridRowViewInfo;
class TcxCustomGridTableViewInfo;
class TcxGridColumnContainerViewInfo;
class TcxGridDataRowViewInfo;
class TcxGridHeaderViewInfo;
class TcxGridIndicatorViewInfo;
class TcxGridIndicatorRowItemViewInfo;
class TcxGridRowsViewInfo;
class TcxGridTableDataCellViewInfo;
class TcxGridTableViewInfo;

// ---- the controller ----------------------------------------------------------------------------------------------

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

// What the layout keeps of one row between calculations: its height, once measured.
class TcxCustomGridTableViewInfoCacheItem : public TcxCustomGridViewInfoCacheItem {
  RTL_CLASS(TcxCustomGridTableViewInfoCacheItem, TcxCustomGridViewInfoCacheItem)
public:
  using TcxCustomGridViewInfoCacheItem::TcxCustomGridViewInfoCacheItem;
  int32_t Height() const { return FHeight; }
  bool IsHeightAssigned() const { return FIsHeightAssigned; }
  void SetHeight(int32_t Value) {
    FHeight = Value;
    FIsHeightAssigned = true;
  }
  void UnassignValues(bool AKeepMaster) override {
    TcxCustomGridViewInfoCacheItem::UnassignValues(AKeepMaster);
    FIsHeightAssigned = false;
  }

private:
  int32_t FHeight = 0;
  bool FIsHeightAssigned = false;
};

class TcxGridTableViewInfoCache : public TcxCustomGridViewInfoCache {
  RTL_CLASS(TcxGridTableViewInfoCache, TcxCustomGridViewInfoCache)
public:
  using TcxCustomGridViewInfoCache::TcxCustomGridViewInfoCache;
  // Master views keep their rows' details sizes too.
  TcxCustomGridViewInfoCacheItemClass GetItemClass(int32_t AIndex) override;
};

// ---- hit tests of the table view's own parts ------------------------------------------------------------------

// Where a column's cell lies: nowhere, the customization form, the header, the group-by box, the footer.
enum TcxGridColumnContainerKind : uint8_t { ccNone, ccCustomizationForm, ccHeader, ccGroupByBox, ccFooter };

// A hit on a column's cell in a container (header, group-by box, footer).
class TcxCustomGridColumnHitTest : public TcxCustomGridViewHitTest {
  RTL_CLASS(TcxCustomGridColumnHitTest, TcxCustomGridViewHitTest)
public:
  TcxGridColumn* Column() const { return FColumn; }
  void SetColumn(TcxGridColumn* Value) { FColumn = Value; }
  TcxGridColumnContainerKind ColumnContainerKind() const { return FColumnContainerKind; }
  void SetColumnContainerKind(TcxGridColumnContainerKind Value) { FColumnContainerKind = Value; }

private:
  TcxGridColumn* FColumn = nullptr;
  TcxGridColumnContainerKind FColumnContainerKind = ccNone;
};

#define CX_GRID_HIT_TEST(AName, ABase, ACode)                                 \
  class AName : public ABase {                                                \
    RTL_CLASS(AName, ABase)                                                   \
  public:                                                                     \
    int32_t GetHitTestCode() const override { return ACode; }                 \
  };
CX_GRID_HIT_TEST(TcxGridGroupByBoxHitTest, TcxCustomGridViewHitTest, htGroupByBox)
CX_GRID_HIT_TEST(TcxGridFooterHitTest, TcxCustomGridViewHitTest, htFooter)
CX_GRID_HIT_TEST(TcxGridFooterCellHitTest, TcxCustomGridColumnHitTest, htFooterCell)
CX_GRID_HIT_TEST(TcxGridGroupFooterHitTest, TcxGridFooterHitTest, htGroupFooter)
CX_GRID_HIT_TEST(TcxGridGroupFooterCellHitTest, TcxGridFooterCellHitTest, htGroupFooterCell)
CX_GRID_HIT_TEST(TcxGridIndicatorHitTest, TcxCustomGridViewHitTest, htIndicator)
CX_GRID_HIT_TEST(TcxGridHeaderHitTest, TcxCustomGridViewHitTest, htHeader)
CX_GRID_HIT_TEST(TcxGridRowLevelIndentHitTest, TcxGridRecordHitTest, htRowLevelIndent)
#undef CX_GRID_HIT_TEST

class TcxGridColumnHeaderHitTest : public TcxCustomGridColumnHitTest {
  RTL_CLASS(TcxGridColumnHeaderHitTest, TcxCustomGridColumnHitTest)
public:
  int32_t GetHitTestCode() const override { return htColumnHeader; }
  // A drag from here moves the column (TcxGridColumnHeaderMovingObject) when it can be moved.
  TClass GetDragAndDropObjectClass() const override;
};

// The 8-pixel band that straddles a header cell's right edge, where a drag sizes the column.
class TcxGridColumnHeaderHorzSizingEdgeHitTest : public TcxCustomGridColumnHitTest {
  RTL_CLASS(TcxGridColumnHeaderHorzSizingEdgeHitTest, TcxCustomGridColumnHitTest)
public:
  int32_t GetHitTestCode() const override { return htColumnHeaderHorzSizingEdge; }
  TCursor GetCursor() const override { return crcxGridHorzSize; }
  // A press here sizes the column (TcxGridColumnHorzSizingObject).
  TClass GetDragAndDropObjectClass() const override;
};

// A hit on a header's filter button: a press there opens the column's filter drop-down.
class TcxGridColumnHeaderFilterButtonHitTest : public TcxCustomGridColumnHitTest {
  RTL_CLASS(TcxGridColumnHeaderFilterButtonHitTest, TcxCustomGridColumnHitTest)
public:
  int32_t GetHitTestCode() const override { return htColumnHeaderFilterButton; }
};

// The band around a row's bottom line in the indicator, where a drag sizes the row.
class TcxGridRowSizingEdgeHitTest : public TcxGridRecordHitTest {
  RTL_CLASS(TcxGridRowSizingEdgeHitTest, TcxGridRecordHitTest)
public:
  int32_t GetHitTestCode() const override { return htRowSizingEdge; }
  TCursor GetCursor() const override { return crcxGridVertSize; }
  bool CanClick() const override { return false; }
  // A press here sizes the row (TcxGridRowSizingObject).
  TClass GetDragAndDropObjectClass() const override;
};

class TcxGridRowIndicatorHitTest : public TcxGridRecordHitTest {
  RTL_CLASS(TcxGridRowIndicatorHitTest, TcxGridRecordHitTest)
public:
  int32_t GetHitTestCode() const override { return htRowIndicator; }
  // The controller's multi-select state when the hit test was made.
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }

private:
  bool FMultiSelect = false;
};

// ---- the custom table view info: parts around a records area ---------------------------------------------------

// A band above or below the records (group-by box, header, footer): it adds itself to its view info's parts
// when made and leaves them when freed; parts made earlier lie farther from the records.
class TcxCustomGridPartViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxCustomGridPartViewInfo, TcxCustomGridViewCellViewInfo)
public:
  static constexpr int32_t paTop = 0;
  static constexpr int32_t paBottom = 1;
  explicit TcxCustomGridPartViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TcxCustomGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  // The height of the last calculation, 0 while hidden.
  int32_t Height() const { return FHeight; }
  int32_t Index() const;
  void SetIndex(int32_t Value);

  virtual void GetPartBounds(RECT& R);
  virtual void CalculateInvisible();
  virtual void CalculateVisible();
  virtual int32_t GetAlignment() = 0;
  // Spans the whole client width (else it is as wide as its own width).
  virtual bool IsAutoWidth() = 0;
  virtual bool IsPart() { return true; }
  // Moves with the horizontal scroll position.
  virtual bool IsScrollable() = 0;
  // Whether the part is shown at all.
  virtual bool IsShown() = 0;
  void MainCalculate();
  TcxCustomGridCellPainterClass GetPainterClass() override;
  // The view's OnCustomDrawPartBackground may paint the part's background instead.
  bool HasCustomDrawBackground() override;
  bool DoCustomDrawBackground(TcxCanvas* ACanvas) override;

protected:
  int32_t FHeight = 0;

private:
  TcxCustomGridTableViewInfo* FTableViewInfo;
};

class TcxCustomGridPartPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxCustomGridPartPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
};

class TcxNavigatorSiteViewInfo;

class TcxCustomGridTableViewInfo : public TcxCustomGridViewInfo, public IcxNavigatorOwner {
  RTL_CLASS(TcxCustomGridTableViewInfo, TcxCustomGridViewInfo)
public:
  using TcxCustomGridViewInfo::TcxCustomGridViewInfo;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TcxCustomGridTableView* GridView() const { return static_cast<TcxCustomGridTableView*>(TcxCustomGridViewInfo::GridView()); }
  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void Calculate() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;

  int32_t PartCount() const { return static_cast<int32_t>(FParts.size()); }
  TcxCustomGridPartViewInfo* Parts(int32_t AIndex) const { return FParts[static_cast<size_t>(AIndex)]; }
  void AddPart(TcxCustomGridPartViewInfo* APart) { FParts.push_back(APart); }
  void RemovePart(TcxCustomGridPartViewInfo* APart);
  void MovePart(TcxCustomGridPartViewInfo* APart, int32_t AIndex);
  TcxCustomGridRecordsViewInfo* RecordsViewInfo() const { return FRecordsViewInfo; }

  // The records view info of the view's kind (the class getter of the records area).
  virtual TcxCustomGridRecordsViewInfo* CreateRecordsViewInfo() = 0;
  virtual void GetPartBounds(TcxCustomGridPartViewInfo* APart, RECT& R);
  // The site's client bounds less the parts above and below.
  virtual RECT GetRecordsAreaBounds();
  virtual RECT GetVisibleContentBounds() { return GetRecordsAreaBounds(); }
  virtual RECT GetEditingAreaBounds() { return GetVisibleContentBounds(); }
  virtual RECT GetHintAreaBounds() { return GetVisibleContentBounds(); }
  // Rows a page holds; -1: no count.
  virtual int32_t GetRecordsPerPage() { return -1; }
  virtual int32_t GetNonRecordsAreaHeight(bool AWithScrollBar);
  virtual bool IsRecordsAreaEmpty();
  int32_t GetPartsHeight(int32_t AAlignment);
  // The bounds of the site's client area that the parts share (fixed at the start of a calculation).
  const RECT& BaseClientBounds() const { return FBaseClientBounds; }
  // The controller's top record index, or the view info's own while that is set.
  int32_t TopRecordIndex() const;
  // A top record of the view info's own (-1: none): the next calculations lay the records out from it
  // without touching the controller, the scroll bars, the site or the in-place editor.
  int32_t OwnTopRecordIndex() const { return FOwnTopRecordIndex; }
  void SetOwnTopRecordIndex(int32_t Value) { FOwnTopRecordIndex = Value; }
  bool GetIsInternalUse() override { return FOwnTopRecordIndex != -1 || inherited::GetIsInternalUse(); }
  // The height of the view showing ACount records, and the height for at most AMaxHeight that shows whole
  // records (the table view answers; 0 and AMaxHeight here).
  virtual int32_t GetHeightForRecordCount(int32_t ACount) { (void)ACount; return 0; }
  virtual int32_t GetHeightForMaxHeight(int32_t AMaxHeight, bool AAddOneRecord) { (void)AAddOneRecord; return AMaxHeight; }
  // Records run downwards from the top record.
  bool RecordsDirectionDown() const { return true; }
  // The filter box, the part farthest from the records on its side.
  TcxCustomGridPartViewInfo* FilterViewInfo() const { return FFilterViewInfo; }
  // After the picture was moved by pixels: the focused record paints again where it now is.
  void InvalidateFocusFrame();

  // ---- the data navigator at the left end of the horizontal scroll bar ----
  TcxNavigatorSiteViewInfo* NavigatorSiteViewInfo() const { return FNavigatorSiteViewInfo; }
  TcxNavigatorViewInfo* NavigatorViewInfo() const { return FNavigatorViewInfo; }
  // The navigator's size as last measured.
  SIZE NavigatorSize() const { return FNavigatorSize; }
  bool IsNavigatorSiteVisible();
  virtual int32_t GetNavigatorOffset();
  virtual RECT GetNavigatorSiteBounds();
  // The site less the gap to the scroll bar.
  virtual RECT GetNavigatorBounds();
  void NavigatorButtonsChanged();
  void AdjustHScrollBarBounds(RECT& R) override;

  // IcxNavigatorOwner
  void NotifyChanged(int32_t AChangeKind) override;
  RECT GetBounds() override { return GetNavigatorBounds(); }
  using TcxCustomGridViewInfo::GetBounds;
  TcxCustomNavigatorButtons* GetButtons() override;
  TCanvas* GetCanvas() override;
  TWinControl* GetControl() override;
  bool IsFocused() override { return false; }
  TcxLookAndFeel* GetLookAndFeel() override;
  TComponent* GetOwnerComponent() override;
  bool ShowsHints() override;
  bool IsTabStop() override { return false; }
  void RefreshStates() override;
  void InvalidateLayout() override { NavigatorButtonsChanged(); }

protected:
  RECT FBaseClientBounds{};

private:
  void CalculateNavigator();
  TcxNavigatorSiteViewInfo* FNavigatorSiteViewInfo = nullptr;
  TcxNavigatorViewInfo* FNavigatorViewInfo = nullptr;
  SIZE FNavigatorSize{};
  std::vector<TcxCustomGridPartViewInfo*> FParts;
  TcxCustomGridRecordsViewInfo* FRecordsViewInfo = nullptr;
  TcxCustomGridPartViewInfo* FFilterViewInfo = nullptr;
  int32_t FOwnTopRecordIndex = -1;
};

// ---- records and their view infos -------------------------------------------------------------------------------

// One record on screen; the first one made for a record becomes the record's view info.
class TcxCustomGridRecordViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxCustomGridRecordViewInfo, TcxCustomGridViewCellViewInfo)
public:
  TcxCustomGridRecordViewInfo(TcxCustomGridRecordsViewInfo* ARecordsViewInfo, TcxCustomGridRecord* ARecord);
  void AfterConstruction() override;
  TcxCustomGridRecordsViewInfo* RecordsViewInfo() const { return FRecordsViewInfo; }
  TcxCustomGridRecord* GridRecord() const { return FRecord; }
  bool Selected() const { return FSelected; }
  bool Expanded() const { return FExpanded; }

  virtual void CalculateExpandButtonBounds() {}
  virtual bool GetSelected();
  virtual bool HasExpandButton() { return true; }
  virtual RECT GetExpandButtonBounds() { return FExpandButtonBounds; }
  virtual bool CanFocusByMouse() { return true; }
  virtual bool FocusRecordByMouse();
  // The frame a focused record shows when it selects as a whole (the record's bounds here).
  virtual RECT GetFocusRectBounds() { return Bounds(); }
  virtual bool GetHideFocusRectOnExit();
  // Cell selection off, or inverted: the record shows its selection and its focus as a whole.
  virtual bool SelectsWholeRecord();
  // The expand button itself (GetExpandButtonBounds answers the area a click on it hits).
  const RECT& ExpandButtonRect() const { return FExpandButtonBounds; }
  virtual void CalculateAt(int32_t ALeft, int32_t ATop);
  // The height from the record's cache item; measured (CalculateHeight) and stored the first time.
  int32_t GetCachedHeight();
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  virtual TcxCustomGridCellViewInfo* GetCellViewInfoByItem(TcxCustomGridTableItem* AItem) { (void)AItem; return nullptr; }
  // Whether the record shows the detail view AView now (master rows with their details open).
  virtual bool IsDetailVisible(TcxCustomGridView* AView) { (void)AView; return false; }
  bool IsRecordVisible();

  TClass GetHitTestClass() override { return TcxGridRecordHitTest::StaticClass(); }
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  void Offset(int32_t DX, int32_t DY) override;
  void BeforeRecalculation() override;
  // The records' bitmap; the cells of the record draw on it.
  TBitmap* GetBackgroundBitmap() override;

protected:
  RECT FExpandButtonBounds{};

private:
  TcxCustomGridRecordsViewInfo* FRecordsViewInfo;
  TcxCustomGridRecord* FRecord;
  bool FSelected = false;
  bool FExpanded = false;
};

// What a record draws besides its cells: its expand button, and the focus frame of a focused record that
// selects as a whole (a single focused cell frames itself).
class TcxCustomGridRecordPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxCustomGridRecordPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  TcxCustomGridRecordViewInfo* RecordViewInfo() const { return static_cast<TcxCustomGridRecordViewInfo*>(ViewInfo()); }
  virtual void DrawExpandButton();
  // The look-and-feel decides whether the button goes under the focus frame or over it.
  virtual bool ExpandButtonDrawnFirst();
  virtual void DrawFocusFrame();
};

class TcxCustomGridRecordsPainter : public TObject {
  RTL_CLASS(TcxCustomGridRecordsPainter, TObject)
public:
  TcxCustomGridRecordsPainter(TcxCanvas* ACanvas, TcxCustomGridRecordsViewInfo* AViewInfo)
      : FCanvas(ACanvas), FViewInfo(AViewInfo) {}
  TcxCanvas* Canvas() const { return FCanvas; }
  TcxCustomGridRecordsViewInfo* ViewInfo() const { return FViewInfo; }
  virtual void Paint();

private:
  TcxCanvas* FCanvas;
  TcxCustomGridRecordsViewInfo* FViewInfo;
};

// The records area: one record view info per position from the top record.
class TcxCustomGridRecordsViewInfo : public TObject {
  RTL_CLASS(TcxCustomGridRecordsViewInfo, TObject)
public:
  explicit TcxCustomGridRecordsViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo) : FGridViewInfo(AGridViewInfo) {}
  ~TcxCustomGridRecordsViewInfo() override;
  TcxCustomGridTableViewInfo* GridViewInfo() const { return FGridViewInfo; }
  TcxCustomGridTableView* GridView() const { return FGridViewInfo->GridView(); }
  TcxCustomGridTableViewData* ViewData() const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The record view info at a position; one past the end is made on demand for the record there.
  TcxCustomGridRecordViewInfo* Items(int32_t AIndex);
  int32_t VisibleCount() const { return FVisibleCount; }
  const RECT& Bounds() const { return FBounds; }
  const RECT& ContentBounds() const { return FContentBounds; }
  // The pixel distance of the last record scroll.
  int32_t ItemsOffset() const { return FItemsOffset; }
  // How many records can follow the top record.
  int32_t GetMaxCount();
  int32_t GetRecordIndex(int32_t APosition) const;
  int32_t GetPosition(int32_t ARecordIndex) const;

  virtual void AfterCalculate() {}
  virtual void BeforeCalculate() {}
  virtual void CalculateBounds();
  virtual RECT GetBounds() { return FGridViewInfo->GetRecordsAreaBounds(); }
  // Where cell hints may show: the table view info's visible content.
  virtual RECT GetCellHintAreaBounds() { return FGridViewInfo->GetVisibleContentBounds(); }
  virtual RECT GetContentBounds() { return FBounds; }
  virtual int32_t CalculateVisibleCount() { return 0; }
  virtual TcxCustomGridRecordViewInfo* CreateRecordViewInfo(TcxCustomGridRecord* ARecord) = 0;
  virtual int32_t GetItemLeftBound() { return FContentBounds.left; }
  // The top of the record at a position: the content top for 0, else the bottom of the previous record.
  virtual int32_t GetItemTopBound(int32_t APosition);
  // The pixel height of the first |N| records.
  virtual int32_t GetItemsPixelHeight(int32_t N);
  virtual int32_t AdjustRecordHeight(int32_t AHeight) { return AHeight; }
  // The view's Content bitmap (taken at the start of each calculation): the records are laid on it.
  TBitmap* GetBackgroundBitmap() const { return FBackgroundBitmap; }
  // Rows as high as their cells' contents (OptionsView.CellAutoHeight) instead of one common height.
  virtual bool AutoRecordHeight();
  // Records of their own heights: measured cells, or a view that decides cell heights itself.
  virtual bool HasVariableRecordHeight();
  virtual TcxCustomGridHitTest* GetHitTest(POINT P);
  virtual TcxCustomGridRecordViewInfo* GetRecordViewInfo(TcxCustomGridRecord* ARecord);
  virtual TcxCustomGridRecordsPainter* CreatePainter(TcxCanvas* ACanvas);
  bool IsEmpty() const { return FItems.empty(); }
  bool CanOffset(int32_t N) const;
  void MainCalculate();
  // Scrolls by N records (positive: the top record index grew), keeping the record view infos that stay.
  void OffsetRecords(int32_t N);
  void OffsetPixels(int32_t DX, int32_t DY);
  void Paint(TcxCanvas* ACanvas);

protected:
  void Clear();
  std::vector<TcxCustomGridRecordViewInfo*> FItems;
  int32_t FVisibleCount = 0;
  RECT FBounds{};
  RECT FContentBounds{};
  int32_t FItemsOffset = 0;
  TBitmap* FBackgroundBitmap = nullptr;

private:
  TcxCustomGridTableViewInfo* FGridViewInfo;
};

// ---- column containers: header, group-by box, footer --------------------------------------------------------------

class TcxGridColumnHeaderViewInfo;
class TcxGridColumnHeaderFilterButtonViewInfo;

// A small area inside a header cell (sizing edge, filter button, sorting mark, glyph). The cell places it by
// its alignments and size; an area that occupies space pushes the caption aside.
class TcxGridColumnHeaderAreaViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridColumnHeaderAreaViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxGridColumnHeaderAreaViewInfo(TcxGridColumnHeaderViewInfo* AColumnHeaderViewInfo);
  TcxGridColumnHeaderViewInfo* ColumnHeaderViewInfo() const { return FColumnHeaderViewInfo; }
  TcxGridColumn* Column() const;
  // Whether the caption keeps clear of the area.
  virtual bool OccupiesSpace() { return true; }
  // 0 leaves that dimension as the header's.
  int32_t CalculateHeight() override { return 0; }
  int32_t CalculateWidth() override { return 0; }
  TAlignment GetAlignmentHorz() override { return taRightJustify; }
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TClass GetHitTestClass() override { return nullptr; }
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;

private:
  TcxGridColumnHeaderViewInfo* FColumnHeaderViewInfo;
};

// The 8-pixel band where a drag sizes the column; it straddles the header's right edge.
class TcxGridColumnHeaderHorzSizingEdgeViewInfo : public TcxGridColumnHeaderAreaViewInfo {
  RTL_CLASS(TcxGridColumnHeaderHorzSizingEdgeViewInfo, TcxGridColumnHeaderAreaViewInfo)
public:
  using TcxGridColumnHeaderAreaViewInfo::TcxGridColumnHeaderAreaViewInfo;
  bool OccupiesSpace() override { return false; }
  int32_t CalculateWidth() override { return 8; }
  TClass GetHitTestClass() override { return TcxGridColumnHeaderHorzSizingEdgeHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override { return TcxCustomGridCellPainterClass(); }
  bool HandlesMouse() override { return true; }
  bool InvalidateOnStateChange() override { return false; }
  // A double click fits the column to its contents (a single press starts the sizing drag).
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
};

// The element that opened a column's filter drop-down: the drop-down aligns itself with the header cell, and
// the button looks pressed until it is told the drop-down closed.
struct TcxGridFilterPopupHooks {
  // Opens the column's filter drop-down tied to AButton (nullptr: no drop-down; the press only shows).
  void (*DropDown)(TcxGridColumnHeaderFilterButtonViewInfo* AButton) = nullptr;
  // AButton is going: a drop-down tied to it lets it go (and closes, ClosePopupWhenNilOwner).
  void (*ButtonDestroying)(TcxGridColumnHeaderFilterButtonViewInfo* AButton) = nullptr;
};
// Set by the unit that owns the filter drop-down when it starts; cleared when it finishes.
TcxGridFilterPopupHooks& GridFilterPopupHooks();

// The drop-down button of a filterable column: painted by the look and feel (active while the column is
// filtered); a press opens the column's filter drop-down through GridFilterPopupHooks.
class TcxGridColumnHeaderFilterButtonViewInfo : public TcxGridColumnHeaderAreaViewInfo {
  RTL_CLASS(TcxGridColumnHeaderFilterButtonViewInfo, TcxGridColumnHeaderAreaViewInfo)
public:
  using TcxGridColumnHeaderAreaViewInfo::TcxGridColumnHeaderAreaViewInfo;
  void BeforeDestruction() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TClass GetHitTestClass() override { return TcxGridColumnHeaderFilterButtonHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  bool HandlesMouse() override { return true; }
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  // Whether the column has filter conditions (the button's active look).
  bool Active();
  // The look-and-feel state: pressed while held or while its drop-down is open.
  TcxButtonState PaintState();
  bool DroppedDown() const { return FDroppedDown; }
  virtual void DropDown();

  // ---- as the owner of the filter drop-down ----
  bool ClosePopupWhenNilOwner() { return true; }
  // The button's top and bottom with the whole header cell's left and right.
  void GetOwnerBounds(RECT& R);
  TcxCustomGridTableItem* GetItem();
  void PopupClosed();

private:
  bool FDroppedDown = false;
};

class TcxGridColumnHeaderSortingMarkViewInfo : public TcxGridColumnHeaderAreaViewInfo {
  RTL_CLASS(TcxGridColumnHeaderSortingMarkViewInfo, TcxGridColumnHeaderAreaViewInfo)
public:
  using TcxGridColumnHeaderAreaViewInfo::TcxGridColumnHeaderAreaViewInfo;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

// The column's HeaderGlyph, placed by its own alignments.
class TcxGridColumnHeaderGlyphViewInfo : public TcxGridColumnHeaderAreaViewInfo {
  RTL_CLASS(TcxGridColumnHeaderGlyphViewInfo, TcxGridColumnHeaderAreaViewInfo)
public:
  using TcxGridColumnHeaderAreaViewInfo::TcxGridColumnHeaderAreaViewInfo;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TAlignment GetAlignmentHorz() override;
  TcxAlignmentVert GetAlignmentVert() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

// Area painters: each draws its area through the look-and-feel painter (the glyph as a transparent bitmap).
// The base of the area painters: an area draws no borders of its own.
class TcxGridColumnHeaderAreaPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridColumnHeaderAreaPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  void DrawBorders() override {}
};

#define CX_GRID_HEADER_AREA_PAINTER(AName)                                \
  class AName : public TcxGridColumnHeaderAreaPainter {                   \
    RTL_CLASS(AName, TcxGridColumnHeaderAreaPainter)                      \
  public:                                                                 \
    using TcxGridColumnHeaderAreaPainter::TcxGridColumnHeaderAreaPainter; \
    void Paint() override;                                                \
  };
CX_GRID_HEADER_AREA_PAINTER(TcxGridColumnHeaderFilterButtonPainter)
CX_GRID_HEADER_AREA_PAINTER(TcxGridColumnHeaderSortingMarkPainter)
CX_GRID_HEADER_AREA_PAINTER(TcxGridColumnHeaderGlyphPainter)
#undef CX_GRID_HEADER_AREA_PAINTER

// One column's cell in a container: the caption in the header style, framed by the look-and-feel painter;
// adjacent cells share one frame line (a cell without a left frame is widened over its neighbour's).
class TcxGridColumnHeaderViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridColumnHeaderViewInfo, TcxCustomGridViewCellViewInfo)
public:
  TcxGridColumnHeaderViewInfo(TcxGridColumnContainerViewInfo* AContainer, TcxGridColumn* AColumn);
  ~TcxGridColumnHeaderViewInfo() override;
  TcxGridColumnContainerViewInfo* Container() const { return FContainer; }
  TcxGridTableView* GridView() const;
  TcxGridColumn* Column() const { return FColumn; }
  TcxBorders Neighbors() const { return FNeighbors; }
  // Pixels added on the left to cover the neighbour's frame.
  int32_t Overlap() const { return FOverlap; }
  // The calculated width without the overlap.
  int32_t RealWidth() { return GetWidth() - FOverlap; }
  // The column's custom drawing first, the view's when the column's did not draw the cell.
  bool HasCustomDraw() override;
  bool DoCustomDraw(TcxCanvas* ACanvas) override;
  RECT SortingMarkBounds() const;
  void SetAutoWidth(int32_t Value) { FAutoWidth = Value; }

  // The areas in the order they were made: sizing edge, filter button, sorting mark, glyph (each only
  // where the column has it).
  int32_t AreaCount() const { return static_cast<int32_t>(FAreas.size()); }
  TcxGridColumnHeaderAreaViewInfo* Areas(int32_t AIndex) const { return FAreas[static_cast<size_t>(AIndex)]; }
  TcxGridColumnHeaderFilterButtonViewInfo* FilterButton() const;
  TcxGridColumnHeaderAreaViewInfo* Glyph() const;

  virtual bool HasSortingMark();
  virtual bool HasHorzSizingEdge();
  virtual bool HasFilterButton();
  virtual bool HasGlyph();
  // The sizing band: 8 pixels, half of them past the cell's right edge; empty without one.
  RECT HorzSizingEdgeBounds();
  void Offset(int32_t DX, int32_t DY) override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  virtual bool CanPress() { return true; }
  virtual bool IsPressed();
  virtual int32_t GetFrameWidth();
  virtual int32_t GetBestFitWidth();

  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TAlignment GetAlignmentHorz() override;
  TcxAlignmentVert GetAlignmentVert() override;
  int32_t GetHeightForTextHeight(int32_t ATextHeight, TObject* AContext) override;
  TClass GetHitTestClass() override { return TcxGridColumnHeaderHitTest::StaticClass(); }
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(String& AText) override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  bool GetShowEndEllipsis() override;
  bool GetMultiLinePainting() override;
  void CalculateContentBounds(RECT& R) override;
  void GetTextAreaBounds(RECT& R) override;
  bool HandlesMouse() override { return true; }
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  // The look-and-feel state: pressed while the controller holds this column, hot only where headers track.
  TcxButtonState PaintState();
  // BackgroundBitmaps.Header (a footer cell: Footer).
  TBitmap* GetBackgroundBitmap() override;
  // The height of the cell's text wrapped in AWidth pixels.
  int32_t MeasureWrappedTextHeight(int32_t AWidth);
  // A caption cut by its cell shows whole in a hint under OptionsBehavior.ColumnHeaderHints.
  bool HasHint() override;

protected:
  TcxBorders FNeighbors;

private:
  // Makes the areas again when the column's set of them changed (a new sort order, a glyph, filtering).
  void CheckAreas();
  void CalculateAreas();
  template <class T>
  T* FindArea() const;
  TcxGridColumnContainerViewInfo* FContainer;
  TcxGridColumn* FColumn;
  int32_t FOverlap = 0;
  int32_t FAutoWidth = -1;
  std::vector<TcxGridColumnHeaderAreaViewInfo*> FAreas;
  uint8_t FAreaKinds = 0;
  RECT FTextAreaBounds{};
};

class TcxGridColumnHeaderPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridColumnHeaderPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  // The sorting mark, filter button and glyph, each through its painter.
  virtual void DrawAreas();
  // The pressed look over a header held down (on the grid's own canvas only).
  virtual void DrawPressed();
  void Paint() override;
};

class TcxGridColumnContainerViewInfo : public TcxCustomGridPartViewInfo {
  RTL_CLASS(TcxGridColumnContainerViewInfo, TcxCustomGridPartViewInfo)
public:
  explicit TcxGridColumnContainerViewInfo(TcxGridTableViewInfo* AGridViewInfo);
  ~TcxGridColumnContainerViewInfo() override;
  TcxGridTableViewInfo* GridTableViewInfo() const;
  TcxGridTableView* TableView() const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TcxGridColumnHeaderViewInfo* Items(int32_t AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  // The default height of one cell from the container's font: "Qq" plus 4 plus both frame lines.
  virtual int32_t CalculateItemHeight();
  int32_t ItemHeight();
  // Cells as high as their texts wrapped in their widths (HeaderAutoHeight, FooterAutoHeight).
  virtual bool GetAutoHeight() { return false; }
  virtual int32_t GetColumnCount() = 0;
  virtual TcxGridColumn* GetColumn(int32_t AIndex) = 0;
  virtual int32_t GetColumnWidth(TcxGridColumn* AColumn);
  virtual TcxGridColumnContainerKind GetKind() = 0;
  virtual TcxGridColumnHeaderViewInfo* CreateItem(TcxGridColumn* AColumn);
  virtual int32_t GetItemFrameWidth();
  TcxCustomGridHitTest* GetItemsHitTest(POINT P);
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void BeforeRecalculation() override;
  // The cells move along and test again whether they are in the view.
  void Offset(int32_t DX, int32_t DY) override;

protected:
  void CreateItems();
  std::vector<TcxGridColumnHeaderViewInfo*> FItems;
  int32_t FItemHeight = -1;
};

// A container draws its cells and its own background in the order its look-and-feel wants.
class TcxGridColumnContainerPainter : public TcxCustomGridPartPainter {
  RTL_CLASS(TcxGridColumnContainerPainter, TcxCustomGridPartPainter)
public:
  using TcxCustomGridPartPainter::TcxCustomGridPartPainter;
  virtual void DrawItems();
  virtual bool DrawItemsFirst() { return true; }
  void Paint() override;
};

// The row of column headers above the rows: one cell per visible column, as high as the tallest cell
// (or OptionsView.HeaderHeight); with ColumnAutoWidth the cells share the client width.
class TcxGridHeaderViewInfo : public TcxGridColumnContainerViewInfo {
  RTL_CLASS(TcxGridHeaderViewInfo, TcxGridColumnContainerViewInfo)
public:
  using TcxGridColumnContainerViewInfo::TcxGridColumnContainerViewInfo;
  int32_t GetAlignment() override { return paTop; }
  bool IsAutoWidth() override { return false; }
  bool IsScrollable() override { return true; }
  bool IsShown() override;
  virtual bool CalculatesWhenInvisible() { return true; }
  virtual bool IsColumnAutoWidth();
  void CalculateColumnAutoWidths();
  int32_t GetColumnCount() override;
  TcxGridColumn* GetColumn(int32_t AIndex) override;
  TcxGridColumnContainerKind GetKind() override { return ccHeader; }
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void CalculateInvisible() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  TClass GetHitTestClass() override { return TcxGridHeaderHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TBitmap* GetBackgroundBitmap() override;
  bool GetAutoHeight() override;
  // The sum of the cells' real widths.
  int32_t DataWidth();
  // Places the cells left to right from the header's left edge.
  void CalculateItems();
};

class TcxGridHeaderPainter : public TcxGridColumnContainerPainter {
  RTL_CLASS(TcxGridHeaderPainter, TcxGridColumnContainerPainter)
public:
  using TcxGridColumnContainerPainter::TcxGridColumnContainerPainter;
  bool DrawItemsFirst() override;
};

// The box above the header where the grouped columns stand in a stair, or the hint to drag one there.
class TcxGridGroupByBoxViewInfo : public TcxGridColumnContainerViewInfo {
  RTL_CLASS(TcxGridGroupByBoxViewInfo, TcxGridColumnContainerViewInfo)
public:
  using TcxGridColumnContainerViewInfo::TcxGridColumnContainerViewInfo;
  int32_t GetAlignment() override { return paTop; }
  bool IsAutoWidth() override { return true; }
  bool IsScrollable() override { return false; }
  bool IsShown() override;
  int32_t GetColumnCount() override;
  TcxGridColumn* GetColumn(int32_t AIndex) override;
  TcxGridColumnContainerKind GetKind() override { return ccGroupByBox; }
  TcxGridColumnHeaderViewInfo* CreateItem(TcxGridColumn* AColumn) override;
  int32_t CalculateItemHeight() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  TClass GetHitTestClass() override { return TcxGridGroupByBoxHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(String& AText) override;
  void GetTextAreaBounds(RECT& R) override;
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  // A hint wider than the box ends in an ellipsis instead of being cut.
  bool GetShowEndEllipsis() override { return true; }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TBitmap* GetBackgroundBitmap() override;
};

class TcxGridGroupByBoxPainter : public TcxGridColumnContainerPainter {
  RTL_CLASS(TcxGridGroupByBoxPainter, TcxGridColumnContainerPainter)
public:
  using TcxGridColumnContainerPainter::TcxGridColumnContainerPainter;
  void Paint() override;
};

// A footer cell: the column's footer summary text in a sunken cell.
class TcxGridFooterCellViewInfo : public TcxGridColumnHeaderViewInfo {
  RTL_CLASS(TcxGridFooterCellViewInfo, TcxGridColumnHeaderViewInfo)
public:
  TcxGridFooterCellViewInfo(TcxGridColumnContainerViewInfo* AContainer, TcxGridColumn* AColumn);
  int32_t SummaryItemIndex() const { return FSummaryItemIndex; }
  bool HasCustomDraw() override;
  bool DoCustomDraw(TcxCanvas* ACanvas) override;
  bool CanPress() override { return false; }
  bool IsPressed() override { return false; }
  bool HasSortingMark() override { return false; }
  bool HasFilterButton() override { return false; }
  bool HasGlyph() override { return false; }
  int32_t GetFrameWidth() override;
  bool HandlesMouse() override { return false; }
  TAlignment GetAlignmentHorz() override { return taRightJustify; }
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TClass GetHitTestClass() override { return TcxGridFooterCellHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(String& AText) override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  void CalculateContentBounds(RECT& R) override;
  void GetTextAreaBounds(RECT& R) override { R = ContentBounds(); }
  TBitmap* GetBackgroundBitmap() override;

protected:
  int32_t FSummaryItemIndex = -1;
};

class TcxGridFooterCellPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridFooterCellPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  void Paint() override;
};

// The footer below the rows: the footer summaries of the columns, under their headers.
class TcxGridFooterViewInfo : public TcxGridHeaderViewInfo {
  RTL_CLASS(TcxGridFooterViewInfo, TcxGridHeaderViewInfo)
public:
  using TcxGridHeaderViewInfo::TcxGridHeaderViewInfo;
  int32_t GetAlignment() override { return paBottom; }
  bool IsShown() override;
  bool CalculatesWhenInvisible() override { return false; }
  bool IsColumnAutoWidth() override { return false; }
  TcxGridColumnContainerKind GetKind() override { return ccFooter; }
  TcxGridColumnHeaderViewInfo* CreateItem(TcxGridColumn* AColumn) override;
  int32_t GetItemFrameWidth() override;
  // With FooterAutoHeight, at least as high as the tallest summary text wrapped under its header cell.
  int32_t CalculateItemHeight() override;
  bool GetAutoHeight() override;
  int32_t CalculateHeight() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  // Moved sideways, a cell without a summary stays hidden.
  void Offset(int32_t DX, int32_t DY) override;
  TClass GetHitTestClass() override { return TcxGridFooterHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TBitmap* GetBackgroundBitmap() override;
  virtual bool HasSeparator() { return true; }
  int32_t SeparatorWidth();
  RECT GetSeparatorBounds();
  RECT GetFrameBounds();
  TcxBorders GetBorders() override;
  int32_t GetBorderWidth(TcxBorder ABorder) override;
};

// A group footer under the last row of a group: the group summaries of that group, under the columns.
class TcxGridRowFooterViewInfo : public TcxGridFooterViewInfo {
  RTL_CLASS(TcxGridRowFooterViewInfo, TcxGridFooterViewInfo)
public:
  TcxGridRowFooterViewInfo(TcxCustomGridRowViewInfo* ARow, int32_t AIndex);
  TcxCustomGridRowViewInfo* Row() const { return FRow; }
  int32_t FooterIndex() const { return FIndex; }
  // The grouping level whose summaries it shows.
  int32_t GroupLevel() const { return FGroupLevel; }
  // Its left edge's distance from the row's left.
  int32_t Indent();
  bool IsPart() override { return false; }
  bool IsShown() override { return true; }
  bool HasSeparator() override { return false; }
  int32_t CalculateWidth() override;
  TcxGridColumnHeaderViewInfo* CreateItem(TcxGridColumn* AColumn) override;
  TClass GetHitTestClass() override { return TcxGridGroupFooterHitTest::StaticClass(); }
  TcxCustomGridHitTest* GetHitTest(POINT P) override;

private:
  TcxCustomGridRowViewInfo* FRow;
  int32_t FIndex;
  int32_t FGroupLevel;
};

class TcxGridRowFooterCellViewInfo : public TcxGridFooterCellViewInfo {
  RTL_CLASS(TcxGridRowFooterCellViewInfo, TcxGridFooterCellViewInfo)
public:
  TcxGridRowFooterCellViewInfo(TcxGridRowFooterViewInfo* AFooter, TcxGridColumn* AColumn);
  TClass GetHitTestClass() override { return TcxGridGroupFooterCellHitTest::StaticClass(); }
  void GetText(String& AText) override;

private:
  TcxGridRowFooterViewInfo* FFooter;
};

class TcxGridFooterPainter : public TcxGridColumnContainerPainter {
  RTL_CLASS(TcxGridFooterPainter, TcxGridColumnContainerPainter)
public:
  using TcxGridColumnContainerPainter::TcxGridColumnContainerPainter;
  bool DrawItemsFirst() override;
  // A footer cell paints inside its spacing: only that part keeps the footer's fill off it.
  void DrawItems() override;
  // The footer's fill, separator and frame.
  virtual void DrawSeparator();
  void Paint() override;
};

// ---- the indicator ------------------------------------------------------------------------------------------------

class TcxCustomGridIndicatorItemViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxCustomGridIndicatorItemViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxCustomGridIndicatorItemViewInfo(TcxGridIndicatorViewInfo* AContainer);
  void BeforeDestruction() override;
  TcxGridIndicatorViewInfo* Container() const { return FContainer; }
  int32_t CalculateHeight() override { return GetHeight(); }
  int32_t CalculateWidth() override;
  TClass GetHitTestClass() override { return TcxGridIndicatorHitTest::StaticClass(); }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  bool HasCustomDraw() override;
  bool DoCustomDraw(TcxCanvas* ACanvas) override;
  void Forget() { FContainer = nullptr; }

private:
  TcxGridIndicatorViewInfo* FContainer;
};

class TcxGridColumnsCustomizationPopup;

// The indicator's header cell; with ColumnsQuickCustomization a press drops down the columns' check popup,
// tied to this cell (a cell made while the popup is shown untied takes it over and shows pressed).
class TcxGridIndicatorHeaderItemViewInfo : public TcxCustomGridIndicatorItemViewInfo {
  RTL_CLASS(TcxGridIndicatorHeaderItemViewInfo, TcxCustomGridIndicatorItemViewInfo)
public:
  using TcxCustomGridIndicatorItemViewInfo::TcxCustomGridIndicatorItemViewInfo;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  bool HasHint() override;
  bool NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) override;
  bool HandlesMouse() override { return SupportsQuickCustomization(); }
  // Pressed from the press that drops the popup down until the popup closes (its owner resets the state).
  bool KeepsPressedState() override { return SupportsQuickCustomization(); }
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  virtual TcxGridColumnsCustomizationPopup* GetDropDownWindow();
  virtual bool IsDropDownWindowVisible();
  virtual bool SupportsQuickCustomization();
  virtual void PrepareDropDownWindow();
};

class TcxGridIndicatorRowItemViewInfo : public TcxCustomGridIndicatorItemViewInfo {
  RTL_CLASS(TcxGridIndicatorRowItemViewInfo, TcxCustomGridIndicatorItemViewInfo)
public:
  TcxGridIndicatorRowItemViewInfo(TcxGridIndicatorViewInfo* AContainer, TcxCustomGridRecordViewInfo* ARow);
  TcxCustomGridRecordViewInfo* Row() const { return FRow; }
  virtual TcxIndicatorImage GetIndicatorKind();
  TClass GetHitTestClass() override { return TcxGridRowIndicatorHitTest::StaticClass(); }
  // From 4 pixels above to 4 pixels below the bottom line of a row that can be sized: its sizing edge.
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  TBitmap* GetBackgroundBitmap() override;

private:
  TcxCustomGridRecordViewInfo* FRow;
};

class TcxGridIndicatorFooterItemViewInfo : public TcxCustomGridIndicatorItemViewInfo {
  RTL_CLASS(TcxGridIndicatorFooterItemViewInfo, TcxCustomGridIndicatorItemViewInfo)
public:
  using TcxCustomGridIndicatorItemViewInfo::TcxCustomGridIndicatorItemViewInfo;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

class TcxCustomGridIndicatorItemPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxCustomGridIndicatorItemPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  TcxCustomGridIndicatorItemViewInfo* ItemViewInfo() const {
    return static_cast<TcxCustomGridIndicatorItemViewInfo*>(ViewInfo());
  }
};

class TcxGridIndicatorHeaderItemPainter : public TcxCustomGridIndicatorItemPainter {
  RTL_CLASS(TcxGridIndicatorHeaderItemPainter, TcxCustomGridIndicatorItemPainter)
public:
  using TcxCustomGridIndicatorItemPainter::TcxCustomGridIndicatorItemPainter;
  // The columns mark of quick customization.
  virtual void DrawQuickCustomizationMark();
  void Paint() override;
};

class TcxGridIndicatorRowItemPainter : public TcxCustomGridIndicatorItemPainter {
  RTL_CLASS(TcxGridIndicatorRowItemPainter, TcxCustomGridIndicatorItemPainter)
public:
  using TcxCustomGridIndicatorItemPainter::TcxCustomGridIndicatorItemPainter;
  void Paint() override;
};

class TcxGridIndicatorFooterItemPainter : public TcxCustomGridIndicatorItemPainter {
  RTL_CLASS(TcxGridIndicatorFooterItemPainter, TcxCustomGridIndicatorItemPainter)
public:
  using TcxCustomGridIndicatorItemPainter::TcxCustomGridIndicatorItemPainter;
  void Paint() override;
};

// The narrow column left of the rows: a header cell, one cell per row with the row's state image, and a
// footer cell.
class TcxGridIndicatorViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridIndicatorViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxGridIndicatorViewInfo(TcxGridTableViewInfo* AGridViewInfo);
  ~TcxGridIndicatorViewInfo() override;
  TcxGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  bool IsShown();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TcxCustomGridIndicatorItemViewInfo* Items(int32_t AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  void AddItem(TcxCustomGridIndicatorItemViewInfo* AItem) { FItems.push_back(AItem); }
  void RemoveItem(TcxCustomGridIndicatorItemViewInfo* AItem);
  TcxGridIndicatorRowItemViewInfo* AddRowItem(TcxCustomGridRecordViewInfo* ARow);
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  TClass GetHitTestClass() override { return TcxGridIndicatorHitTest::StaticClass(); }
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;

private:
  TcxGridTableViewInfo* FTableViewInfo;
  std::vector<TcxCustomGridIndicatorItemViewInfo*> FItems;
};

class TcxGridIndicatorPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridIndicatorPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  virtual void DrawItems();
  // The look-and-feel decides whether the cells go before the column's own background.
  virtual bool DrawItemsFirst();
  void Paint() override;
};

// ---- rows ---------------------------------------------------------------------------------------------------------

// What every row has: its level indents on the left, its indicator cell and its closing grid line.
class TcxCustomGridRowViewInfo : public TcxCustomGridRecordViewInfo {
  RTL_CLASS(TcxCustomGridRowViewInfo, TcxCustomGridRecordViewInfo)
public:
  TcxCustomGridRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // The group footers under the row, in footer index order.
  int32_t FooterCount() const { return static_cast<int32_t>(FFooters.size()); }
  TcxGridRowFooterViewInfo* Footers(int32_t AIndex) const { return FFooters[static_cast<size_t>(AIndex)]; }
  virtual bool HasFooter(int32_t AIndex);
  int32_t FootersHeight();
  TcxGridRowsViewInfo* RowsViewInfo() const;
  TcxGridTableViewInfo* TableViewInfo() const;
  TcxGridTableView* TableView() const;
  // The row's level (its grouping depth) and its visual level (what its indents show).
  int32_t Level() const;
  int32_t VisualLevel() const;
  int32_t LevelIndent() const;
  int32_t ContentIndent() const;
  int32_t ContentWidth() const;
  TcxGridIndicatorRowItemViewInfo* IndicatorItem() const { return FIndicatorItem; }
  // The height of the row without its bottom part.
  virtual int32_t GetBaseHeight() = 0;
  virtual bool HasLastHorzGridLine();
  // The band between this row and the next (OptionsView.RowSeparatorWidth high) under the row's footers.
  virtual bool HasSeparator() { return true; }
  int32_t SeparatorWidth();
  RECT GetSeparatorBounds();
  // Footers, separator and closing grid line under the row's data part.
  virtual int32_t GetBottomPartHeight();
  RECT LevelIndentBounds(int32_t AIndex);
  RECT LastHorzGridLineBounds();
  // Sizing by the row's edge in the indicator: whether the row may be sized, the limits of a proposed height
  // and the height it takes.
  virtual bool CanSize() { return false; }
  virtual void CheckRowHeight(int32_t& AHeight) { AHeight = std::max(AHeight, 1); }
  int32_t GetRowHeight() { return GetHeight(); }
  virtual void SetRowHeight(int32_t AHeight) { (void)AHeight; }
  // The row's data part right of its level indents (above its footers and separator).
  RECT GetFocusRectBounds() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void Offset(int32_t DX, int32_t DY) override;

private:
  TcxGridIndicatorRowItemViewInfo* FIndicatorItem = nullptr;
  std::vector<TcxGridRowFooterViewInfo*> FFooters;
};

class TcxCustomGridRowPainter : public TcxCustomGridRecordPainter {
  RTL_CLASS(TcxCustomGridRowPainter, TcxCustomGridRecordPainter)
public:
  using TcxCustomGridRecordPainter::TcxCustomGridRecordPainter;
  TcxCustomGridRowViewInfo* RowViewInfo() const { return static_cast<TcxCustomGridRowViewInfo*>(ViewInfo()); }
  virtual void DrawFooters();
  virtual void DrawIndents();
  // The level indent band ALevel: its background, and its grid lines.
  virtual void DrawIndentPart(int32_t ALevel, const RECT& ABounds);
  virtual void DrawLastHorzGridLine();
  virtual void DrawSeparator();
  virtual void DrawRowContent() {}
  // The row's bitmap tiled over its data part right of the level indents (nothing without one).
  void DrawBackground() override;
  void Paint() override;
};

// A cell that belongs to one record: a data cell or a group row's caption.
class TcxGridTableCellViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridTableCellViewInfo, TcxCustomGridViewCellViewInfo)
public:
  TcxGridTableCellViewInfo(TcxCustomGridViewInfo* AGridViewInfo, TcxCustomGridRecord* ARecord)
      : TcxCustomGridViewCellViewInfo(AGridViewInfo), FRecord(ARecord) {}
  TcxCustomGridRecord* GridRecord() const { return FRecord; }
  // Whether the cell shows its record's selection at all (data cells do, the other cells of a record not),
  // and whether it does so whatever the cell selection rules say (a group row's caption).
  virtual bool CanShowSelection() { return false; }
  virtual bool AlwaysSelectable() { return false; }
  // The record's bitmap while the cell is not drawn selected (a selection keeps its colour).
  TBitmap* GetBackgroundBitmap() override;

private:
  TcxCustomGridRecord* FRecord;
};

// The cell of one item in one record. It lays itself out and paints through a view info of the item's
// editor (a check box cell shows the check, a text cell the editor's text), and a click on it focuses the
// record and the item and opens the in-place editor there.
class TcxGridTableDataCellViewInfo : public TcxGridTableCellViewInfo {
  RTL_CLASS(TcxGridTableDataCellViewInfo, TcxGridTableCellViewInfo)
public:
  TcxGridTableDataCellViewInfo(TcxCustomGridViewInfo* AGridViewInfo, TcxCustomGridRecord* ARecord,
                               TcxCustomGridTableItem* AItem);
  void BeforeDestruction() override;
  ~TcxGridTableDataCellViewInfo() override;

  TcxCustomGridTableItem* Item() const { return FItem; }
  // The item is going before the cell: the cell lets go of it and of its shared edit style.
  void ItemDestroyed();
  // The record's editor properties of the item, taken when the cell was made (nullptr: plain text cell).
  TcxCustomEditProperties* Properties() const { return FProperties; }
  TcxCustomEditViewInfo* EditViewInfo() const { return FEditViewInfo; }

  virtual void CalculateEditViewInfo(TcxCustomEditViewInfo* AEditViewInfo, POINT AMousePos);
  virtual bool CanShowEditor() { return true; }
  virtual bool CanShowEditorOnMouseDown();
  virtual Variant GetDisplayValue();
  // The cell inside its grid lines: what the editor picture fills.
  virtual RECT GetEditCellBounds();
  // Where an in-place editor goes: the cell inside its grid lines, 1 pixel in on each side.
  virtual RECT GetEditBounds();
  virtual bool IsFocused();
  virtual bool ShowFocusRect();
  // The item is being edited in this very cell.
  bool IsEditingCell();
  // Clicks open the editor at once: buttons show here, or a single-click editor is live in this cell.
  bool IsHotTrackable();
  // The editor picture follows the mouse (a hot check box, a hot button): a picture for AMousePos that
  // looks otherwise than the shown one replaces it and the cell repaints.
  virtual void UpdateHotTrackState(POINT AMousePos);
  // The searched text is highlighted in the focused record's cell of the searched item.
  virtual bool IsIncSearchCell();
  virtual void InitIncSearchParams(TcxCustomEditViewData* AEditViewData);
  bool CanShowSelection() override { return true; }
  // Only hot-trackable cells follow the mouse.
  bool HandlesMouse() override { return IsHotTrackable(); }
  bool MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) override;
  void StateChanged() override;
  bool HasHint() override;
  // The editor picture decides: its text does not fit at P.
  bool NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) override;
  void GetHintAreaBounds(RECT& R) override { R = GetEditCellBounds(); }
  void GetHintClipBounds(RECT& R) override;

  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  void BeforeRecalculation() override;
  void GetText(String& AText) override;
  void Offset(int32_t DX, int32_t DY) override;
  bool InvalidateOnStateChange() override { return false; }
  // The item's OnCustomDrawCell runs first, the view's only when the item's left Done unset.
  bool HasCustomDraw() override;
  bool DoCustomDraw(TcxCanvas* ACanvas) override;
  // The canvas carries the editor picture's colours (and a text editor's font) to the handlers, and
  // what they leave there paints the default picture.
  void ApplyParamsToCanvas(TcxCanvas* ACanvas) override;
  void ReadParamsFromCanvas(TcxCanvas* ACanvas) override;
  void SaveParams(TcxViewParamsRec& AParams) override;
  void RestoreParams(const TcxViewParamsRec& AParams) override;
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  bool MouseUp(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;

private:
  // The record's properties of the item, the item's edit style and a view info of the properties' kind.
  void TakeProperties();
  void CheckProperties();
  void PutValueInto(TcxCustomEditViewInfo* AEditViewInfo);
  TcxCustomGridTableItem* FItem;
  TcxCustomEditProperties* FProperties = nullptr;
  TcxCustomEditViewInfo* FEditViewInfo = nullptr;
  TcxCustomEditStyle* FEditStyle = nullptr;
  // The editor picture's colours and font while a custom draw may change them for one painting.
  struct TEditParams {
    TColor Background = clDefault;
    TColor TextColor = clDefault;
    TFont* Font = nullptr;
  } FSavedEditParams;
  bool FWasFocusedBeforeClick = false;
};

// Paints a data cell: the editor picture over the cell's background, then the borders, then the frame of
// the focused cell.
class TcxGridTableDataCellPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridTableDataCellPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  virtual void DrawFocusFrame();
  void DrawContent() override;
  void PaintContent() override;
};

// A data cell of a row: the column's cell in the content style (the focused and selected look included),
// with the grid lines as its right and bottom borders.
class TcxGridDataCellViewInfo : public TcxGridTableDataCellViewInfo {
  RTL_CLASS(TcxGridDataCellViewInfo, TcxGridTableDataCellViewInfo)
public:
  TcxGridDataCellViewInfo(TcxGridDataRowViewInfo* ARow, TcxGridColumn* AColumn, bool AIsRight);
  void BeforeDestruction() override;
  // The measured (or common) height, then the view's OnGetCellHeight.
  virtual int32_t MeasureHeight();
  TcxGridDataRowViewInfo* RowViewInfo() const { return FRow; }
  TcxGridColumn* Column() const { return FColumn; }

  // ---- merging with equal cells below ----
  // Covered by a cell above it (MergingCell): not painted, still hit.
  bool IsMerged() const { return FMergingCell != nullptr; }
  TcxGridDataCellViewInfo* MergingCell() const { return FMergingCell; }
  // Covers the cells below it (MergedCells, top to bottom).
  bool IsMerging() const { return !FMergedCells.empty(); }
  int32_t MergedCellCount() const { return static_cast<int32_t>(FMergedCells.size()); }
  TcxGridDataCellViewInfo* MergedCells(int32_t AIndex) const { return FMergedCells[static_cast<size_t>(AIndex)]; }
  // The height the row gave it before merging.
  int32_t UnmergedHeight() const { return FUnmergedHeight; }
  // Run for every cell, top row first, once the rows have been laid out; ARowPosition is the row's index in the
  // rows.
  virtual void CalculateCellMerging(int32_t ARowPosition);
  virtual void ResetCellMerging();
  // Only the cells of ordinary data rows merge (not the new-item row's).
  virtual bool CanTakePartInMerging();
  virtual bool UsesCellMerging();
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  bool CanPaint() override { return inherited::CanPaint() && !IsMerged(); }
  // A merging cell looks focused and selected as the focused cell it covers does.
  bool IsFocused() override;
  // A covered cell repaints its whole merged block.
  void Invalidate() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  bool GetMultiLine() override;
  TAlignment GetAlignmentHorz() override;
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TcxBorders GetBorders() override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override { (void)ABorder; return 1; }
  TClass GetHitTestClass() override { return TcxGridRecordCellHitTest::StaticClass(); }
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  bool GetShowEndEllipsis() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;

private:
  // The covered cell whose record is drawn focused, while this cell's own is not.
  TcxGridDataCellViewInfo* FocusedMergedCell();
  bool IsSelectedForMerging();
  void Unmerge(TcxGridDataCellViewInfo* ACell);
  TcxGridDataRowViewInfo* FRow;
  TcxGridColumn* FColumn;
  bool FIsRight;
  TcxGridDataCellViewInfo* FMergingCell = nullptr;
  std::vector<TcxGridDataCellViewInfo*> FMergedCells;
  int32_t FUnmergedHeight = 0;
};

// The band a data row shows when the view has no visible columns: the record's colours (its selection too)
// closed by the row's bottom grid line, where the cells would be.
class TcxGridDataRowCellsAreaViewInfo : public TcxGridTableCellViewInfo {
  RTL_CLASS(TcxGridDataRowCellsAreaViewInfo, TcxGridTableCellViewInfo)
public:
  explicit TcxGridDataRowCellsAreaViewInfo(TcxGridDataRowViewInfo* ARow);
  TcxGridDataRowViewInfo* RowViewInfo() const { return FRow; }
  // Whether the band is shown (the header has no columns), decided once when it is made.
  virtual bool CalculateVisible();
  // False while a preview of some height lies below the cells.
  virtual bool HasBottomBorder();
  virtual bool RepaintsMergingCells() { return false; }
  bool CanShowSelection() override { return true; }
  int32_t CalculateHeight() override { return 0; }
  int32_t CalculateWidth() override { return 0; }
  TcxBorders GetBorders() override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TClass GetHitTestClass() override { return TcxGridRecordHitTest::StaticClass(); }

private:
  TcxGridDataRowViewInfo* FRow;
};

inline constexpr int32_t htPreview = 231;

class TcxGridPreviewHitTest : public TcxGridRecordCellHitTest {
  RTL_CLASS(TcxGridPreviewHitTest, TcxGridRecordCellHitTest)
public:
  int32_t GetHitTestCode() const override { return htPreview; }
};

// The preview line of a data row: the preview column's text across the row, wrapped over up to
// Preview.MaxLineCount lines, between the preview's left and right indents.
class TcxGridPreviewCellViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridPreviewCellViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxGridPreviewCellViewInfo(TcxGridDataRowViewInfo* ARow);
  TcxGridColumn* Column() const;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  bool GetMultiLine() override { return true; }
  bool GetMultiLinePainting() override { return true; }
  bool GetShowEndEllipsis() override { return true; }
  TcxBorders GetBorders() override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override { (void)ABorder; return 1; }
  void GetTextAreaBounds(RECT& R) override;
  void GetText(String& AText) override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TClass GetHitTestClass() override { return TcxGridPreviewHitTest::StaticClass(); }
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  TcxGridDataRowViewInfo* RowViewInfo() const { return FRow; }
  // BackgroundBitmaps.Preview while the row is not drawn selected.
  TBitmap* GetBackgroundBitmap() override;

private:
  TcxGridDataRowViewInfo* FRow;
};

// Paints a data or preview cell; while the rows painter gathers grid lines, the cell hands its border
// lines to it instead of drawing them one by one.
class TcxGridDataCellPainter : public TcxGridTableDataCellPainter {
  RTL_CLASS(TcxGridDataCellPainter, TcxGridTableDataCellPainter)
public:
  using TcxGridTableDataCellPainter::TcxGridTableDataCellPainter;
  void DrawBorder(TcxBorder ABorder) override;
};

// One data row: its cells under the column headers.
class TcxGridDataRowViewInfo : public TcxCustomGridRowViewInfo {
  RTL_CLASS(TcxGridDataRowViewInfo, TcxCustomGridRowViewInfo)
public:
  TcxGridDataRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord);
  ~TcxGridDataRowViewInfo() override;
  // One place per visible column; a place holds a cell only while its column's header cell is in view (a
  // row of a wide view makes the few cells the site shows, not one per column).
  int32_t CellCount() const { return static_cast<int32_t>(FCells.size()); }
  // The cell of the visible column AIndex, nullptr while that column lies outside the site.
  TcxGridDataCellViewInfo* Cells(int32_t AIndex) const { return FCells[static_cast<size_t>(AIndex)]; }
  // Whether the header cell of the visible column AIndex is in view.
  virtual bool IsCellVisible(int32_t AIndex);
  // Places the cell of the visible column AIndex (made when missing) in the cells band at ATop.
  virtual void CalculateCell(int32_t AIndex, int32_t ATop, int32_t ACellsHeight);
  TcxGridPreviewCellViewInfo* Preview() const { return FPreview; }
  // The band in place of the cells of a view without visible columns (shown only then).
  TcxGridDataRowCellsAreaViewInfo* CellsArea() const { return FCellsArea; }
  bool HasPreview();
  // The rectangle of the cells, without the preview band.
  const RECT& CellsAreaBounds() const { return FCellsAreaBounds; }
  // The height of the cells: the rows' common data row height, or with individual row heights the
  // tallest content of a visible cell (never below the common height).
  virtual int32_t GetCellsHeight();
  // The height of what lies under the cells and preview inside the row (a master row's details).
  virtual int32_t GetDetailsHeight() { return 0; }
  // The width the cell of the visible column AIndex gets (the first gives up the level indents).
  int32_t GetCellWidth(int32_t AIndex);
  TcxCustomGridCellViewInfo* GetCellViewInfoByItem(TcxCustomGridTableItem* AItem) override;
  void BeforeRecalculation() override;
  int32_t GetBaseHeight() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void Offset(int32_t DX, int32_t DY) override;
  // Over the blocks of the row's merging cells and of the cells that cover its own.
  void GetVisibleBounds(RECT& R) override;
  // OptionsCustomize.DataRowSizing; the cells' height is what DataRowHeight stores.
  bool CanSize() override;
  void CheckRowHeight(int32_t& AHeight) override;
  void SetRowHeight(int32_t AHeight) override;
  // The cells and preview without the details, inside the grid lines the rows draw after them.
  RECT GetFocusRectBounds() override;

private:
  TcxGridDataCellViewInfo* NeedCell(int32_t AIndex);
  void FreeCell(int32_t AIndex);
  std::vector<TcxGridDataCellViewInfo*> FCells;
  TcxGridDataRowCellsAreaViewInfo* FCellsArea = nullptr;
  TcxGridPreviewCellViewInfo* FPreview = nullptr;
  RECT FCellsAreaBounds{};
};

class TcxGridDataRowPainter : public TcxCustomGridRowPainter {
  RTL_CLASS(TcxGridDataRowPainter, TcxCustomGridRowPainter)
public:
  using TcxCustomGridRowPainter::TcxCustomGridRowPainter;
  virtual bool DrawsCells() { return true; }
  // The cells one by one (a place without a cell is skipped), then the preview.
  virtual void DrawCells();
  void DrawRowContent() override;
  // The cells (or the band of a view without columns) and the preview cover the row's data part and lay the
  // same tiles under themselves: the row tiles its bitmap only while it draws no cells.
  void DrawBackground() override;
  // A master row's button lies in its expand button column, which paints with the cells.
  void DrawExpandButton() override {}
};

// The row under the header where a new record is typed: while it is not focused it invites the user with
// its info text instead of cells; a separator band closes it at the bottom.
class TcxGridNewItemRowViewInfo : public TcxGridDataRowViewInfo {
  RTL_CLASS(TcxGridNewItemRowViewInfo, TcxGridDataRowViewInfo)
public:
  using TcxGridDataRowViewInfo::TcxGridDataRowViewInfo;
  virtual bool ShowsInfoText();
  virtual RECT GetSeparatorBand();
  // Its band of NewItemRowSeparatorWidth under the cells; no individual height.
  int32_t GetBottomPartHeight() override;
  int32_t GetCellsHeight() override;
  bool HasSeparator() override { return false; }
  bool HasLastHorzGridLine() override { return false; }
  bool GetSelected() override;
  void GetText(String& AText) override;
  void GetTextAreaBounds(RECT& R) override;
  TAlignment GetAlignmentHorz() override { return taCenter; }
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

class TcxGridNewItemRowPainter : public TcxGridDataRowPainter {
  RTL_CLASS(TcxGridNewItemRowPainter, TcxGridDataRowPainter)
public:
  using TcxGridDataRowPainter::TcxGridDataRowPainter;
  bool DrawsCells() override;
  virtual void DrawSeparator();
  void DrawRowContent() override;
};

class TcxGridGroupRowViewInfo;

// The caption of a group row right of its level indents. The view's OnCustomDrawGroupCell may draw it.
class TcxGridGroupCellViewInfo : public TcxGridTableCellViewInfo {
  RTL_CLASS(TcxGridGroupCellViewInfo, TcxGridTableCellViewInfo)
public:
  explicit TcxGridGroupCellViewInfo(TcxGridGroupRowViewInfo* ARow);
  TcxGridGroupRowViewInfo* RowViewInfo() const { return FRow; }
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TcxBorders GetBorders() override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override;
  void GetText(String& AText) override;
  void GetTextAreaBounds(RECT& R) override;
  TcxAlignmentVert GetAlignmentVert() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TClass GetHitTestClass() override { return TcxGridRecordHitTest::StaticClass(); }
  // The caption shows the record's selection whatever the cell selection rules say.
  bool CanShowSelection() override { return true; }
  bool AlwaysSelectable() override { return true; }
  bool HasCustomDraw() override;
  bool DoCustomDraw(TcxCanvas* ACanvas) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;

private:
  TcxGridGroupRowViewInfo* FRow;
};

// Paints the group caption: its fill, its borders (the bottom one the grid line, or the Office11 group line)
// and the text.
class TcxGridGroupCellPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridGroupCellPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  void Paint() override;
};

// A group row: the group caption (column caption, value, group summary) behind an expand button that
// sits in the indent of its level.
class TcxGridGroupRowViewInfo : public TcxCustomGridRowViewInfo {
  RTL_CLASS(TcxGridGroupRowViewInfo, TcxCustomGridRowViewInfo)
public:
  TcxGridGroupRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord);
  ~TcxGridGroupRowViewInfo() override;
  TcxGridGroupRow* GroupRow() const;
  TcxGridGroupCellViewInfo* GroupCell() const { return FGroupCell; }
  void BeforeRecalculation() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  void Offset(int32_t DX, int32_t DY) override;
  // The band right of the level indents that carries the caption.
  RECT CellBounds();
  int32_t GetBaseHeight() override;
  // With grsOffice11 the row shows the look of that style: its caption at the bottom over a two-pixel
  // group line, its button beside the caption's line, no separator under it.
  bool IsOffice11Style();
  void CalculateExpandButtonBounds() override;
  TcxBorders GetBorders() override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override;
  void GetText(String& AText) override;
  void GetTextAreaBounds(RECT& R) override;
  TcxAlignmentVert GetAlignmentVert() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  bool HasFooter(int32_t AIndex) override;
  bool HasSeparator() override;
  bool SelectsWholeRecord() override { return true; }
  // Down to the caption's bottom.
  RECT GetFocusRectBounds() override;
  // OptionsCustomize.GroupRowSizing; the caption's height is what GroupRowHeight stores.
  bool CanSize() override;
  void CheckRowHeight(int32_t& AHeight) override;
  void SetRowHeight(int32_t AHeight) override;
  // BackgroundBitmaps.Group, under the caption.
  TBitmap* GetBackgroundBitmap() override;

private:
  TcxGridGroupCellViewInfo* FGroupCell = nullptr;
};

class TcxGridGroupRowPainter : public TcxCustomGridRowPainter {
  RTL_CLASS(TcxGridGroupRowPainter, TcxCustomGridRowPainter)
public:
  using TcxCustomGridRowPainter::TcxCustomGridRowPainter;
  void DrawRowContent() override;
  // A group row has no background of its own: its caption cell paints it.
  void DrawBackground() override {}
};

// The rows from the top record down to the bottom of the rows area.
class TcxGridRowsViewInfo : public TcxCustomGridRecordsViewInfo {
  RTL_CLASS(TcxGridRowsViewInfo, TcxCustomGridRecordsViewInfo)
public:
  explicit TcxGridRowsViewInfo(TcxGridTableViewInfo* AGridViewInfo);
  ~TcxGridRowsViewInfo() override;
  TcxGridTableViewInfo* TableViewInfo() const;
  TcxGridTableView* TableView() const;
  TcxGridDataRowViewInfo* DataRows(int32_t AIndex) { return dynamic_cast<TcxGridDataRowViewInfo*>(Items(AIndex)); }
  // OptionsView.DataRowHeight when set (never below the default), else the default.
  int32_t CalculateDataRowHeight();
  // The tallest cell text of the visible columns' content fonts plus 4, plus the horizontal grid line.
  int32_t CalculateDataRowDefaultHeight();
  int32_t CalculateGroupRowDefaultHeight(bool AIsMinHeight);
  int32_t CalculateGroupRowHeight();
  // The line under an Office11 group row's caption (2 pixels); 0 in the standard look.
  int32_t GetGroupRowSeparatorWidth();
  // BackgroundBitmaps.Group: the group rows and every row's level indents are laid on it.
  TBitmap* GetGroupBackgroundBitmap();
  int32_t DataRowHeight() const { return FDataRowHeight; }
  // While the rows are stacked: the height from the top of the row being calculated to the content bottom.
  int32_t RestHeight() const { return FRestHeight; }
  int32_t GroupRowHeight() const { return FGroupRowHeight; }
  // The data row height without the closing grid line (what one row's cells take).
  int32_t GetRowHeight() const { return FDataRowHeight; }
  int32_t DataWidth();
  int32_t FullyVisibleCount() const { return FVisibleCount; }
  int32_t CalculatedCount() const { return static_cast<int32_t>(FItems.size()); }
  bool HasLastHorzGridLine(TcxCustomGridRowViewInfo* ARow);
  // The grid-line rectangles the data cells hand over while the rows are painted (nil otherwise).
  std::vector<RECT>* GridLines() const { return FGridLines; }
  void SetGridLines(std::vector<RECT>* Value) { FGridLines = Value; }

  // The new-item row under the header (nil when the view shows none).
  TcxGridNewItemRowViewInfo* NewItemRow() const { return FNewItemRow; }
  bool HasNewItemRow();
  int32_t AdjustRecordHeight(int32_t AHeight) override;
  // A set DataRowHeight keeps the rows at it unless the view decides cell heights itself.
  bool HasVariableRecordHeight() override;
  // Equal neighbouring cells of merging columns become one (after every layout of the rows).
  void CalculateCellMerging();
  void CalculateBounds() override;
  RECT GetContentBounds() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  TcxCustomGridRecordViewInfo* GetRecordViewInfo(TcxCustomGridRecord* ARecord) override;
  RECT GetBounds() override;
  int32_t CalculateVisibleCount() override;
  TcxCustomGridRecordViewInfo* CreateRecordViewInfo(TcxCustomGridRecord* ARecord) override;
  TcxCustomGridRecordsPainter* CreatePainter(TcxCanvas* ACanvas) override;

private:
  int32_t FDataRowHeight = 0;
  int32_t FGroupRowHeight = 0;
  int32_t FRestHeight = 0;
  TcxGridNewItemRowViewInfo* FNewItemRow = nullptr;
  std::vector<RECT>* FGridLines = nullptr;
};

// The rows, then the grid lines that the data cells collected, in one go.
class TcxGridRowsPainter : public TcxCustomGridRecordsPainter {
  RTL_CLASS(TcxGridRowsPainter, TcxCustomGridRecordsPainter)
public:
  using TcxCustomGridRecordsPainter::TcxCustomGridRecordsPainter;
  void Paint() override;
  // All gathered grid lines in one poly-polyline: two points per line, a one-pixel-high rectangle
  // becomes a horizontal stroke, any other a vertical stroke at its left edge.
  void DrawGridLines(const std::vector<RECT>& ALines, TColor AColor);
};

// ---- the view info and painter ---------------------------------------------------------------------------------

class TcxGridTableViewInfo : public TcxCustomGridTableViewInfo {
  RTL_CLASS(TcxGridTableViewInfo, TcxCustomGridTableViewInfo)
public:
  static constexpr int32_t ExpandButtonIndent = 3;
  using TcxCustomGridTableViewInfo::TcxCustomGridTableViewInfo;
  TcxGridTableView* GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridViewInfo::GridView()); }
  TcxGridTableController* Controller() const;
  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void Calculate() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  TcxCustomGridRecordsViewInfo* CreateRecordsViewInfo() override;
  void GetPartBounds(TcxCustomGridPartViewInfo* APart, RECT& R) override;
  RECT GetRecordsAreaBounds() override;
  // The rows area right of the indicator.
  RECT GetVisibleContentBounds() override { return FRowsClientBounds; }
  RECT GetEditingAreaBounds() override;
  RECT GetHintAreaBounds() override;
  int32_t GetRecordsPerPage() override;
  int32_t GetHeightForRecordCount(int32_t ACount) override;
  int32_t GetHeightForMaxHeight(int32_t AMaxHeight, bool AAddOneRecord) override;
  // The rows shown whole when the view is laid out from ARecordIndex down, and the rows that fit above
  // and up to ARecordIndex when it is the last one shown whole (the view is laid out again as it was).
  int32_t CountFullyVisibleFrom(int32_t ARecordIndex);
  int32_t CountFullyVisibleUpTo(int32_t ARecordIndex);
  int32_t GetNonRecordsAreaHeight(bool AWithScrollBar) override;
  // The size the view asks of its master's details site (laid out off screen at the offered size).
  void GetSiteHeight(SIZE AMaxSize, int32_t& AHeight, bool& AFullyVisible) override;
  void GetSiteWidth(SIZE AMaxSize, int32_t& AWidth) override;
  // Detail views whose master rows are no longer laid out with open details leave the view's site.
  void AfterCalculating() override;

  TcxGridGroupByBoxViewInfo* GroupByBoxViewInfo() const { return FGroupByBoxViewInfo; }
  TcxGridHeaderViewInfo* HeaderViewInfo() const { return FHeaderViewInfo; }
  TcxGridFooterViewInfo* FooterViewInfo() const { return FFooterViewInfo; }
  TcxGridIndicatorViewInfo* IndicatorViewInfo() const { return FIndicatorViewInfo; }
  TcxGridRowsViewInfo* RowsViewInfo() const { return static_cast<TcxGridRowsViewInfo*>(RecordsViewInfo()); }
  // The records area right of the indicator, under the parts above and over the parts below.
  const RECT& RowsClientBounds() const { return FRowsClientBounds; }
  // A horizontal scroll by DX pixels without a new layout: the scrollable parts and the rows move, the
  // cells test again whether they are in view.
  void OffsetHorizontally(int32_t DX);
  // The part of the picture that a horizontal scroll by ADelta keeps (moved) and the strip it paints anew.
  void GetHorzScrollRects(int32_t ADelta, RECT& AScrollBounds, RECT& AUpdateBounds);
  // The same for a vertical scroll of the rows by ADelta pixels (negative: the picture moves up). Both lie
  // in the rows area beside the indicator: the header, the footer and the parts around them keep their
  // pixels.
  void GetVertScrollRects(int32_t ADelta, RECT& AScrollBounds, RECT& AUpdateBounds);
  // The width of the columns side by side (the client width when there are none and ColumnAutoWidth).
  int32_t DataWidth();
  int32_t LevelIndent() const { return FLevelIndent; }
  // Headers, footers and rows may take heights of their contents.
  virtual bool SupportsAutoHeight() { return true; }
  int32_t GetVisualLevelCount();
  int32_t GetVisualLevel(int32_t ALevel);
  int32_t GetLevelIndentsWidth() { return GetVisualLevelCount() * FLevelIndent; }
  int32_t GetGridLineWidth() { return 1; }
  TColor GetGridLineColor();
  // The borders of a data cell by OptionsView.GridLines; AIsRight marks the rightmost cell of a row.
  TcxBorders GetCellBorders(bool AIsRight);
  // Where the in-place editor of an item in a record goes (empty when the cell is not shown).
  RECT GetEditBounds(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem);
  // The data cell of an item in a record's row while the row is laid out, else nullptr.
  TcxGridTableDataCellViewInfo* FindDataCell(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem);

private:
  TcxGridGroupByBoxViewInfo* FGroupByBoxViewInfo = nullptr;
  TcxGridHeaderViewInfo* FHeaderViewInfo = nullptr;
  TcxGridFooterViewInfo* FFooterViewInfo = nullptr;
  TcxGridIndicatorViewInfo* FIndicatorViewInfo = nullptr;
  RECT FRowsClientBounds{};
  int32_t FDataWidth = 0;
  int32_t FLevelIndent = 0;
};

// The cell that carries the data navigator left of the horizontal scroll bar: the navigator, then the gap to
// the bar; it routes the mouse to the navigator.
class TcxNavigatorSiteViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxNavigatorSiteViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxNavigatorSiteViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo)
      : TcxCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}
  TcxCustomGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  TcxNavigatorViewInfo* NavigatorViewInfo() const { return FTableViewInfo->NavigatorViewInfo(); }

  int32_t CalculateHeight() override { return 0; }
  int32_t CalculateWidth() override;
  int32_t GetWidth() override { return CalculateWidth(); }
  TClass GetHitTestClass() override { return TcxGridNavigatorHitTest::StaticClass(); }
  bool HandlesMouse() override { return true; }
  bool CapturesMouseWhenPressed() override { return true; }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  bool GetVisible() override;
  bool IsHitTestVisible() override { return GetVisible(); }
  void GetViewParams(TcxViewParamsRec& AParams) override { AParams.Color = clBtnFace; }
  void MouseLeftArea() override;
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  bool MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) override;
  bool MouseUp(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

private:
  TcxCustomGridTableViewInfo* FTableViewInfo;
};

class TcxNavigatorSitePainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxNavigatorSitePainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  bool ExcludesFromClipping() override { return true; }
};

class TcxGridTablePainter : public TcxCustomGridPainter {
  RTL_CLASS(TcxGridTablePainter, TcxCustomGridPainter)
public:
  using TcxCustomGridPainter::TcxCustomGridPainter;
  void BeforePaint() override;
  // No focus frame at all in a view without OptionsView.FocusRect.
  void DrawFocusFrame(const RECT& R, bool AHideWhenUnfocused) override;
  // Each part paints itself and leaves the background where it painted.
  virtual void DrawGroupByBox();
  virtual void DrawFilterBox();
  virtual void DrawIndicator();
  virtual void DrawHeader();
  virtual void DrawFooter();
  virtual void DrawRecords();
  // The navigator, then the gap between it and the horizontal scroll bar.
  virtual void DrawNavigatorSite();
  void DrawBackground() override;
  void PaintContent() override;
  virtual void DrawNoDataText();
};

// The text an empty records area shows.
inline constexpr const char* scxGridNoDataInfoText = "<Нет данных для отображения>";
inline constexpr const char* scxGridGroupByBoxCaption = "Для группировки по столбцу перетащите сюда его заголовок";
inline constexpr const char* scxGridColumnsQuickCustomizationHint = "Щелкните здесь для выбора видимых столбцов";
