#pragma once
// The lookup grid: the small self-drawn list of a lookup combo box's drop-down. A header row and rows of
// records over a data controller, one column per list field; keyboard and mouse row selection, sorting by
// a header click, automatic column widths, grid lines, vertical scrolling with auto-scroll while a
// pressed row is dragged past the rows, and closing the popup on Enter or on a release over a row. The
// view info lays it out and the painter draws it with the control's look-and-feel painter.

#include <cstdint>
#include <vector>

#include "rtl/Collections.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxGraphics.h"
#include "ui/data/cxCustomData.h"

class TcxCustomLookupGrid;
class TcxCustomDataController;
class TcxLookupGridViewInfo;
class TcxLookupGridPainter;

// Sender, whether the popup closes accepting the focused row.
using TcxLookupGridCloseUpEvent = Event<TObject*, bool>;

// ---- columns ------------------------------------------------------------------------------------------------

class TcxLookupGridColumn : public TCollectionItem {
  RTL_CLASS(TcxLookupGridColumn, TCollectionItem)
public:
  explicit TcxLookupGridColumn(TCollection* ACollection);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  // ---- virtual operations, in slot order ----
  virtual void CheckWidth() {}
  virtual String GetDefaultCaption() { return String(); }
  virtual int32_t GetDefaultWidth() { return 64; }
  virtual TFont* GetFont();
  virtual bool IsFirst() { return Index() == 0; }
  virtual bool IsLast();
  virtual void RestoreDefaults();

  TcxCustomLookupGrid* Grid() const;
  String Caption() { return FCaptionAssigned ? FCaption : GetDefaultCaption(); }
  void SetCaption(const String& Value);
  bool Fixed() const { return FFixed; }
  void SetFixed(bool Value);
  TAlignment HeaderAlignment() const { return FHeaderAlignment; }
  void SetHeaderAlignment(TAlignment Value);
  int32_t MinWidth() const { return FMinWidth; }
  // Negative becomes 0; above the width it raises the width.
  void SetMinWidth(int32_t Value);
  bool Sorting() const { return FSorting; }
  void SetSorting(bool Value) { FSorting = Value; }
  TcxDataSortOrder SortOrder();
  void SetSortOrder(TcxDataSortOrder Value);
  int32_t Width() { return std::max(FWidthAssigned ? FWidth : GetDefaultWidth(), FMinWidth); }
  // Never below MinWidth.
  void SetWidth(int32_t Value);
  bool WidthAssigned() const { return FWidthAssigned; }
  bool CaptionAssigned() const { return FCaptionAssigned; }

private:
  void ChangedLayout() { Changed(false); }

  String FCaption;
  bool FCaptionAssigned = false;
  bool FFixed = false;
  TAlignment FHeaderAlignment = taLeftJustify;
  int32_t FMinWidth = 20;
  bool FSorting = true;
  int32_t FWidth = 0;
  bool FWidthAssigned = false;
};

class TcxLookupGridColumns : public TOwnedCollection {
  RTL_CLASS(TcxLookupGridColumns, TOwnedCollection)
public:
  TcxLookupGridColumns(TcxCustomLookupGrid* AGrid, TCollectionItemClass AItemClass);
  TcxLookupGridColumn* Items(int32_t AIndex) const { return static_cast<TcxLookupGridColumn*>(TCollection::Items(AIndex)); }
  TcxLookupGridColumn* Add() { return static_cast<TcxLookupGridColumn*>(TCollection::Add()); }
  TcxCustomLookupGrid* Grid() const { return FGrid; }
  // Restores every column inside one update.
  void RestoreDefaults();

protected:
  void Update(TCollectionItem* AItem) override;

private:
  TcxCustomLookupGrid* FGrid;
};

// ---- options ------------------------------------------------------------------------------------------------

class TcxLookupGridOptions : public TPersistent {
  RTL_CLASS(TcxLookupGridOptions, TPersistent)
public:
  explicit TcxLookupGridOptions(TcxCustomLookupGrid* AGrid) : FGrid(AGrid) {}
  void Assign(TPersistent* Source) override;

  bool AnsiSort() const;
  void SetAnsiSort(bool Value);
  bool CaseInsensitive() const;
  void SetCaseInsensitive(bool Value);
  bool ColumnSorting() const { return FColumnSorting; }
  void SetColumnSorting(bool Value) { FColumnSorting = Value; }
  TcxGridLines GridLines() const { return FGridLines; }
  void SetGridLines(TcxGridLines Value);
  bool RowSelect() const { return FRowSelect; }
  // Turning it on clears the focused column.
  void SetRowSelect(bool Value);
  bool ShowHeader() const { return FShowHeader; }
  void SetShowHeader(bool Value);

  TNotifyEvent OnChanged;

private:
  void Changed();

  TcxCustomLookupGrid* FGrid;
  bool FColumnSorting = true;
  TcxGridLines FGridLines = glBoth;
  bool FRowSelect = true;
  bool FShowHeader = true;
};

// ---- layout and painting ------------------------------------------------------------------------------------

struct TcxLookupGridColumnViewInfo {
  RECT Bounds{};
  RECT ContentBounds{};
  TAlignment Alignment = taLeftJustify;
  TcxBorders Neighbors{};
  TcxBorders Borders{};
  TcxDataSortOrder SortOrder = soNone;
  String Caption;
};

struct TcxLookupGridCellViewInfo {
  RECT Bounds{};
  String Text;
  TColor Color = clWindow;
  TColor TextColor = clWindowText;
};

struct TcxLookupGridRowViewInfo {
  int32_t RowIndex = -1;
  int32_t RecordIndex = -1;
  bool Focused = false;
  RECT Bounds{};
  RECT ContentBounds{};
  TcxBorders Borders{};
  std::vector<TcxLookupGridCellViewInfo> Cells;
  // The right edges of the cells that draw a vertical line.
  std::vector<int32_t> VertLines;
};

class TcxLookupGridViewInfo : public TObject {
  RTL_CLASS(TcxLookupGridViewInfo, TObject)
public:
  explicit TcxLookupGridViewInfo(TcxCustomLookupGrid* AGrid) : FGrid(AGrid) {}

  // ---- virtual operations, in slot order ----
  virtual int32_t GetHeaderHeight();
  virtual void CalculateHeaders();
  virtual void CalculateEmptyAreas();
  virtual void CalculateColumnHeaders();
  virtual void CalculateRows();
  virtual void Calculate();
  // The top row to use when the caller asks for ATop: the last page is always full.
  virtual int32_t GetTopRowIndexFor(int32_t ATop);
  virtual TColor GetContentColor();
  virtual TFont* GetContentFont();
  virtual TColor GetContentTextColor();
  virtual TColor GetGridLineColor() { return clBtnFace; }
  virtual int32_t GetGridLineWidth() { return 1; }
  virtual TColor GetHeaderColor();
  virtual TFont* GetHeaderFont();
  virtual TColor GetHeaderTextColor();
  virtual TColor GetSelectionColor();
  virtual TColor GetSelectionTextColor();

  // The row height: the minimum height plus a horizontal grid line when one is drawn.
  int32_t RowHeight();
  int32_t RowMinHeight();
  bool HasHorzLines();
  bool HasVertLines();

  RECT ContentRect{};
  RECT HeadersRect{};
  RECT RowsRect{};
  RECT VisibleRowsRect{};
  RECT EmptyAreaRight{};
  RECT EmptyAreaBottom{};
  int32_t BorderSize = 0;
  int32_t VisibleRowCount = 0;
  int32_t PartVisibleRowCount = 0;
  std::vector<TcxLookupGridColumnViewInfo> Columns;
  std::vector<TcxLookupGridRowViewInfo> Rows;

private:
  // Lays rows out from ATop; answers the visible and partly visible counts without keeping the rows.
  void CountRowsFrom(int32_t ATop, int32_t& AVisible, int32_t& APartVisible);

  TcxCustomLookupGrid* FGrid;
};

class TcxLookupGridPainter : public TObject {
  RTL_CLASS(TcxLookupGridPainter, TObject)
public:
  explicit TcxLookupGridPainter(TcxCustomLookupGrid* AGrid) : FGrid(AGrid) {}

  // ---- virtual operations, in slot order ----
  virtual void PaintBorder();
  virtual void PaintCell(const TcxLookupGridCellViewInfo& ACell);
  virtual void PaintContent();
  virtual void PaintEmptyAreas();
  virtual void PaintHeaders();
  virtual void PaintRow(const TcxLookupGridRowViewInfo& ARow);
  virtual void PaintRows();

  TcxCanvas* Canvas();

private:
  TcxCustomLookupGrid* FGrid;
};

// ---- the grid -----------------------------------------------------------------------------------------------

enum TcxLookupGridHitKind : uint8_t { lghtNone, lghtHeader, lghtRow };

struct TcxLookupGridHitInfo {
  TcxLookupGridHitKind Kind = lghtNone;
  int32_t RowIndex = -1;
  TcxLookupGridColumn* Column = nullptr;
};

class TcxCustomLookupGrid : public TcxControl {
  RTL_CLASS(TcxCustomLookupGrid, TcxControl)
public:
  explicit TcxCustomLookupGrid(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TcxCustomLookupGrid() override;

  // ---- virtual operations, in slot order ----
  virtual void ColumnAdded(TcxLookupGridColumn* AColumn);
  virtual void AddChanges(uint32_t AChanges);
  virtual void CreateViewInfoAndPainter();
  virtual void CreateDataController();
  virtual void DestroyViewInfoAndPainter();
  virtual void DestroyDataController();
  virtual void RowMouseDown(const TcxLookupGridHitInfo& AHit);
  virtual void HeaderClick(TcxLookupGridColumn* AColumn, TShiftState AShift);
  virtual TClass GetColumnClass() { return TcxLookupGridColumn::StaticClass(); }
  virtual TcxCustomDataController* NewDataController();
  virtual int32_t GetRowsBeforeWindow();
  virtual int32_t GetRowsAfterWindow();
  virtual bool IsPopupControl() { return FIsPopupControl; }
  virtual void ColumnRemoved(TcxLookupGridColumn* AColumn);
  virtual void SetScrollMode(int32_t AMode);
  virtual void InvalidateFocusedRow();
  virtual void InvalidateRow(int32_t ARowIndex);
  virtual void RecalculateAndInvalidate();
  virtual void DataChanged();
  virtual void DataLayoutChanged();
  virtual void DoClick();
  virtual void DoCloseUp(bool AAccept);
  virtual void DoFocusedRowChanged();
  virtual void FocusedRowChanged(int32_t APrevRow, int32_t ANewRow);
  virtual void LayoutChanged();
  virtual void SelectionChanged(TcxSelectionChangedInfo* AInfo);
  virtual void UpdateControl(TcxUpdateControlInfo* AInfo);
  virtual void SetFocusedSelected(bool ASelected);

  // ---- TcxControl hooks ----
  bool AllowUnfocusedMouseDown() override { return true; }
  // In a popup the editor keeps the focus; a press only chooses a row.
  bool CanFocusOnClick() override { return !IsPopupControl() && TcxControl::CanFocusOnClick(); }
  void ApplyColorChange() override { AddChanges(2); }
  void ClientAreaChanged() override;
  void FontChanged() override;
  void FocusChanged() override;
  void CancelMouseOperations() override;
  int32_t GetBorderSize() override;
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) override;
  void ComputeScrollBarsData() override;

  void BeginUpdate();
  void EndUpdate();
  TcxLookupGridHitInfo HitTest(POINT P);
  // Sizing for the drop-down: the height of ARows rows under the header, and the height that holds whole
  // rows only (at least one, at most the row count).
  int32_t GetHeightForRows(int32_t ARows);
  int32_t FitHeightToRows(int32_t AHeight);
  void MakeFocusedRowVisible();
  int32_t TopRowIndex() const { return FTopRowIndex; }
  void SetTopRowIndex(int32_t Value);
  int32_t FocusedRowIndex();
  void SetFocusedRowIndex(int32_t Value);
  TcxLookupGridColumn* FocusedColumn() const { return FFocusedColumn; }
  void SetFocusedColumn(TcxLookupGridColumn* Value);
  int32_t RowCount();
  int32_t RowHeight();
  int32_t HeaderHeight();
  int32_t VisibleRowCount();

  TcxLookupGridColumns* Columns() const { return FColumns; }
  void SetColumns(TcxLookupGridColumns* Value) { FColumns->Assign(Value); }
  TcxLookupGridOptions* Options() const { return FOptions; }
  void SetOptions(TcxLookupGridOptions* Value) { FOptions->Assign(Value); }
  TcxCustomDataController* DataController() const { return FDataController; }
  TcxLookupGridViewInfo* ViewInfo() const { return FViewInfo; }
  TcxLookupGridPainter* Painter() const { return FPainter; }
  void SetIsPopupControl(bool Value) { FIsPopupControl = Value; }
  bool PopupMouseMoveLock() const { return FPopupMouseMoveLock; }
  void SetPopupMouseMoveLock(bool Value) { FPopupMouseMoveLock = Value; }
  int32_t ScrollMode() const { return FScrollMode; }
  TcxTimer* ScrollTimer() const { return FScrollTimer; }
  bool RowPressed() const { return FRowPressed; }
  bool Destroying() const { return FDestroying; }

  TNotifyEvent OnClick;
  TNotifyEvent OnFocusedRowChanged;
  TNotifyEvent OnDataChanged;
  TcxLookupGridCloseUpEvent OnCloseUp;

protected:
  void Paint() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // The collection class the grid makes its columns in.
  virtual TcxLookupGridColumns* NewColumns();

private:
  void ScrollTimerTick(TObject* Sender);
  void StepFocusedRow(int32_t ADelta);
  void PageFocusedRow(bool ADown);

  TcxLookupGridColumns* FColumns = nullptr;
  TcxLookupGridOptions* FOptions = nullptr;
  TcxCustomDataController* FDataController = nullptr;
  TcxLookupGridViewInfo* FViewInfo = nullptr;
  TcxLookupGridPainter* FPainter = nullptr;
  TcxLookupGridColumn* FFocusedColumn = nullptr;
  TcxTimer* FScrollTimer = nullptr;
  int32_t FTopRowIndex = 0;
  int32_t FLockCount = 0;
  uint32_t FChanges = 0;
  int32_t FScrollMode = 0;
  bool FRowPressed = false;
  bool FIsPopupControl = false;
  bool FPopupMouseMoveLock = false;
  bool FDestroying = false;
};
