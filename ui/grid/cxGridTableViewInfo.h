#pragma once
// The table view's layout, painting and rows-view controller. So far the view info lays out the column
// header and the data rows visible from the top record down, and the painter paints them through the
// look-and-feel painter; the footer, indicator, group-by box, group rows and the new-item row come later.
#include <vector>

#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridTableView.h"

class TcxGridTableController : public TcxCustomGridTableController {
  RTL_CLASS(TcxGridTableController, TcxCustomGridTableController)
public:
  using TcxCustomGridTableController::TcxCustomGridTableController;
  TcxGridTableView* GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridTableController::GridView()); }
  // The sorting a click on a column's header makes (the header's mouse handling calls it on release):
  // plain click sorts by the column alone (ascending, then toggling), Shift adds it or toggles its
  // direction, Ctrl removes it from the sort.
  void ColumnHeaderClickSorting(TcxGridColumn* AColumn, TShiftState AShift);
};

class TcxGridTableViewInfoCache : public TcxCustomGridViewInfoCache {
  RTL_CLASS(TcxGridTableViewInfoCache, TcxCustomGridViewInfoCache)
public:
  using TcxCustomGridViewInfoCache::TcxCustomGridViewInfoCache;
  TcxCustomGridViewInfoCacheItemClass GetItemClass(int32_t AIndex) override {
    (void)AIndex;
    return TcxCustomGridViewInfoCacheItemClass::Of<TcxCustomGridViewInfoCacheItem>();
  }
};

class TcxCustomGridRecord;
class TcxGridHeaderViewInfo;
class TcxGridRowsViewInfo;
class TcxGridTableViewInfo;

class TcxGridColumnHeaderHitTest : public TcxCustomGridViewHitTest {
  RTL_CLASS(TcxGridColumnHeaderHitTest, TcxCustomGridViewHitTest)
public:
  int32_t GetHitTestCode() const override { return htColumnHeader; }
};

// ---- the header ------------------------------------------------------------------------------------------------

// One column's header cell: the caption in the header style, framed by the look-and-feel painter; adjacent
// cells share one frame line (a cell without a left frame is widened over its neighbour's).
class TcxGridColumnHeaderViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridColumnHeaderViewInfo, TcxCustomGridViewCellViewInfo)
public:
  TcxGridColumnHeaderViewInfo(TcxGridHeaderViewInfo* AContainer, TcxGridColumn* AColumn);
  TcxGridHeaderViewInfo* Container() const { return FContainer; }
  TcxGridColumn* Column() const { return FColumn; }
  TcxBorders Neighbors() const { return FNeighbors; }
  // Pixels added on the left to cover the neighbour's frame.
  int32_t Overlap() const { return FOverlap; }
  // The calculated width without the overlap.
  int32_t RealWidth() { return GetWidth() - FOverlap; }

  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TAlignment GetAlignmentHorz() override;
  TcxAlignmentVert GetAlignmentVert() override;
  int32_t GetHeightForTextHeight(int32_t ATextHeight, TObject* AContext) override;
  TClass GetHitTestClass() override { return TcxGridColumnHeaderHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(String& AText) override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  bool GetShowEndEllipsis() override;
  bool GetMultiLinePainting() override;
  void CalculateContentBounds(RECT& R) override;

private:
  TcxGridHeaderViewInfo* FContainer;
  TcxGridColumn* FColumn;
  TcxBorders FNeighbors;
  int32_t FOverlap = 0;
};

class TcxGridColumnHeaderPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridColumnHeaderPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  void Paint() override;
};

// The row of column headers above the rows: one cell per visible column, left to right, as high as the
// tallest cell (or OptionsView.HeaderHeight).
class TcxGridHeaderViewInfo : public TObject {
  RTL_CLASS(TcxGridHeaderViewInfo, TObject)
public:
  explicit TcxGridHeaderViewInfo(TcxGridTableViewInfo* AGridViewInfo) : FGridViewInfo(AGridViewInfo) {}
  ~TcxGridHeaderViewInfo() override;
  TcxGridTableViewInfo* GridViewInfo() const { return FGridViewInfo; }
  TcxGridTableView* GridView() const;
  bool Visible() const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TcxGridColumnHeaderViewInfo* Items(int32_t AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  const RECT& Bounds() const { return FBounds; }
  int32_t Height() const { return FBounds.bottom - FBounds.top; }
  // The default height of one cell from the header font: "Qq" plus 4 plus both frame lines.
  int32_t CalculateItemHeight();
  // The width a column's cell takes: the column's Width (the first column also covers the level indents).
  int32_t GetColumnWidth(TcxGridColumn* AColumn);
  // Makes the cells and places them from ALeft, ATop.
  void Calculate(int32_t ALeft, int32_t ATop);
  // The sum of the cells' real widths.
  int32_t DataWidth();
  TcxCustomGridHitTest* GetHitTest(POINT P);

private:
  TcxGridTableViewInfo* FGridViewInfo;
  std::vector<TcxGridColumnHeaderViewInfo*> FItems;
  RECT FBounds{};
};

// ---- the rows --------------------------------------------------------------------------------------------------

// A data cell: the record's display text for a column in the content style, with the grid lines as its
// right and bottom borders.
class TcxGridDataCellViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridDataCellViewInfo, TcxCustomGridViewCellViewInfo)
public:
  TcxGridDataCellViewInfo(TcxGridRowsViewInfo* ARows, TcxCustomGridRecord* ARecord, TcxGridColumn* AColumn,
                          bool AIsRight);
  TcxCustomGridRecord* GridRecord() const { return FRecord; }
  TcxGridColumn* Column() const { return FColumn; }
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TAlignment GetAlignmentHorz() override;
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TcxBorders GetBorders() override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override { (void)ABorder; return 1; }
  TClass GetHitTestClass() override { return TcxGridRecordCellHitTest::StaticClass(); }
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  bool GetShowEndEllipsis() override { return true; }
  void GetText(String& AText) override;
  void GetViewParams(TcxViewParamsRec& AParams) override;

private:
  TcxGridRowsViewInfo* FRows;
  TcxCustomGridRecord* FRecord;
  TcxGridColumn* FColumn;
  bool FIsRight;
};

// One data row: its cells under the column headers.
class TcxGridDataRowViewInfo : public TObject {
  RTL_CLASS(TcxGridDataRowViewInfo, TObject)
public:
  TcxGridDataRowViewInfo(TcxGridRowsViewInfo* ARows, TcxCustomGridRecord* ARecord);
  ~TcxGridDataRowViewInfo() override;
  TcxCustomGridRecord* GridRecord() const { return FRecord; }
  const RECT& Bounds() const { return FBounds; }
  int32_t CellCount() const { return static_cast<int32_t>(FCells.size()); }
  TcxGridDataCellViewInfo* Cells(int32_t AIndex) const { return FCells[static_cast<size_t>(AIndex)]; }
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AHeight);
  TcxCustomGridHitTest* GetHitTest(POINT P);

private:
  TcxGridRowsViewInfo* FRows;
  TcxCustomGridRecord* FRecord;
  std::vector<TcxGridDataCellViewInfo*> FCells;
  RECT FBounds{};
};

// The rows from the top record down to the bottom of the rows area.
class TcxGridRowsViewInfo : public TObject {
  RTL_CLASS(TcxGridRowsViewInfo, TObject)
public:
  explicit TcxGridRowsViewInfo(TcxGridTableViewInfo* AGridViewInfo) : FGridViewInfo(AGridViewInfo) {}
  ~TcxGridRowsViewInfo() override;
  TcxGridTableViewInfo* GridViewInfo() const { return FGridViewInfo; }
  TcxGridTableView* GridView() const;
  // OptionsView.DataRowHeight when set (never below the default), else the default.
  int32_t CalculateDataRowHeight();
  // The tallest cell text of the visible columns' content fonts plus 4, plus the horizontal grid line.
  int32_t CalculateDataRowDefaultHeight();
  int32_t DataRowHeight() const { return FDataRowHeight; }
  // Adds the horizontal grid line that closes a row when the grid lines include horizontal ones.
  int32_t AdjustRecordHeight(int32_t AHeight);
  void Calculate(const RECT& ABounds);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t VisibleCount() const { return FVisibleCount; }
  TcxGridDataRowViewInfo* Items(int32_t AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  const RECT& Bounds() const { return FBounds; }
  TcxCustomGridHitTest* GetHitTest(POINT P);

private:
  void Clear();
  TcxGridTableViewInfo* FGridViewInfo;
  std::vector<TcxGridDataRowViewInfo*> FItems;
  int32_t FDataRowHeight = 0;
  int32_t FVisibleCount = 0;
  RECT FBounds{};
};

// ---- the view info and painter ---------------------------------------------------------------------------------

class TcxGridTableViewInfo : public TcxCustomGridViewInfo {
  RTL_CLASS(TcxGridTableViewInfo, TcxCustomGridViewInfo)
public:
  using TcxCustomGridViewInfo::TcxCustomGridViewInfo;
  TcxGridTableView* GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridViewInfo::GridView()); }
  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void Calculate() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;

  TcxGridHeaderViewInfo* HeaderViewInfo() const { return FHeaderViewInfo; }
  TcxGridRowsViewInfo* RecordsViewInfo() const { return FRecordsViewInfo; }
  // The width of the columns side by side.
  int32_t DataWidth();
  // No grouping or master levels yet: the rows start at the left edge.
  int32_t GetLevelIndentsWidth() { return 0; }
  int32_t GetGridLineWidth() { return 1; }
  TColor GetGridLineColor();
  // The borders of a data cell by OptionsView.GridLines; AIsRight marks the rightmost cell of a row.
  TcxBorders GetCellBorders(bool AIsRight);

private:
  TcxGridHeaderViewInfo* FHeaderViewInfo = nullptr;
  TcxGridRowsViewInfo* FRecordsViewInfo = nullptr;
};

class TcxGridTablePainter : public TcxCustomGridPainter {
  RTL_CLASS(TcxGridTablePainter, TcxCustomGridPainter)
public:
  using TcxCustomGridPainter::TcxCustomGridPainter;
  void PaintContent() override;
};
