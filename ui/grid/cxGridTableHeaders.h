#pragma once
// The table view's column containers: the header with its column header cells and their areas (sizing
// edge, filter button, sorting mark, glyph) and the group-by box. Their code: cxGridTableHeaders.cpp.

#include <cstdint>
#include <vector>

#include "ui/grid/cxGridTableParts.h"

class TcxGridColumnContainerViewInfo;
class TcxGridHeaderViewInfo;
class TcxGridTableViewInfo;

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

// Where an item would be inserted inside its destination container.
class TcxGridItemContainerZone : public TObject {
  RTL_CLASS(TcxGridItemContainerZone, TObject)
public:
  explicit TcxGridItemContainerZone(int32_t AItemIndex) : ItemIndex(AItemIndex) {}
  bool IsEqual(const TcxGridItemContainerZone* AZone) const { return AZone && AZone->ItemIndex == ItemIndex; }
  int32_t ItemIndex;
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
  // Where a dragged column may be let go over this container: its bounds (the header widens them).
  virtual RECT GetZonesAreaBounds() { return Bounds(); }
  // The zones area reaching to the view's right edge, so a column can be dropped after the last one.
  virtual RECT GetZonesArea();
  // The insertion place for a column let go at P: before the first cell whose middle lies right of P, else
  // after the last. A new zone that the caller owns, or nullptr when the container is not shown or P lies
  // outside the zones area.
  virtual TcxGridItemContainerZone* GetZone(POINT P);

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
  // The header is a thin target: a column let go a little above or below it still lands in it.
  static constexpr int32_t ZonesAreaVertGrowth = 15;
  RECT GetZonesAreaBounds() override;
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

// The group-by box's text while no column is grouped.
inline constexpr const char* scxGridGroupByBoxCaption = "Для группировки по столбцу перетащите сюда его заголовок";
