#pragma once
// The table view's footers and rows: the footer and the group footers under rows (cells of column
// containers), data, new-item and group rows with their cells and preview, and the rows area. Their code:
// cxGridTableRows.cpp.

#include <cstdint>
#include <vector>

#include "ui/grid/cxGridTableHeaders.h"
#include "ui/grid/cxGridTableRecords.h"

class TcxCustomEditProperties;
class TcxCustomEditStyle;
class TcxCustomEditViewData;
class TcxCustomEditViewInfo;
class TcxCustomGridRecord;
class TcxCustomGridRowViewInfo;
class TcxGridDataRowViewInfo;
class TcxGridIndicatorRowItemViewInfo;
class TcxGridRowsViewInfo;
class TcxGridTableDataCellViewInfo;
class TcxGridTableViewInfo;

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
  void GetViewParams(TcxViewParamsRec& AParams) override;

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
  // Its band at the row's bottom (empty without a separator).
  virtual RECT GetSeparatorBounds();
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
  // A double click on the sizing edge: the rows of the kind take their height from their contents again.
  virtual void RestoreRowHeight() {}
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
  // R filled as the background of a level indent band of ALevel: the group bitmap tiled, else that level's
  // group colour.
  void DrawIndentBackground(int32_t ALevel, const RECT& R);
  static void DrawIndentBackground(TcxCanvas* ACanvas, TcxCustomGridRowViewInfo* ARow, int32_t ALevel, const RECT& R);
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
  // The item's edit style holding this cell's font and colours as they are now (an in-place editor over
  // the cell takes them); nullptr for a plain text cell.
  TcxCustomEditStyle* GetEditStyle();

  virtual void CalculateEditViewInfo(TcxCustomEditViewInfo* AEditViewInfo, POINT AMousePos);
  virtual bool CanShowEditor() { return true; }
  virtual bool CanShowEditorOnMouseDown();
  virtual Variant GetDisplayValue();
  // GetDisplayValue read once in a calculation of the view: the cell's height, its parameters and its editor
  // picture in one layout take the value from the data once (a long text is copied once, not three times).
  // Outside a calculation it is read again each time, into AHolder (which the caller keeps while it uses
  // the answer).
  const Variant& ShownValue(Variant& AHolder);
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
  Variant FShownValue;
  // The calculation FShownValue was read in, with the properties it was read for; 0 for none.
  uint32_t FShownValueCalculation = 0;
  TcxCustomEditProperties* FShownValueProperties = nullptr;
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
  void RestoreRowHeight() override;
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
  // Under the expand button of an open group (standard look) the bottom line gives way: it starts where
  // the group's rows start their content, so the indent column of those rows runs up to the button.
  void GetBorderBounds(TcxBorder ABorder, RECT& R) override;
  // The part of the bottom border band left of where the bottom line starts (empty when it starts at the
  // cell's left).
  RECT GetIndentBorderBounds();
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
  // The borders, then the gap left in the bottom line under an open group's button filled as the level
  // indent of the group's rows.
  void DrawBorders() override;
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
  // An expanded group's separator starts one level indent further right: the indent column of its rows
  // runs on up into the group row, under the expand button.
  RECT GetSeparatorBounds() override;
  // The part of the separator band left of where an expanded group's separator starts (empty otherwise).
  virtual RECT GetIndentSeparatorBounds();
  bool SelectsWholeRecord() override { return true; }
  // Down to the caption's bottom.
  RECT GetFocusRectBounds() override;
  // OptionsCustomize.GroupRowSizing; the caption's height is what GroupRowHeight stores.
  bool CanSize() override;
  void CheckRowHeight(int32_t& AHeight) override;
  void SetRowHeight(int32_t AHeight) override;
  void RestoreRowHeight() override;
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
  // The band under the expand button of an expanded group is indent background, not separator.
  void DrawSeparator() override;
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
