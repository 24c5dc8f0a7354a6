#pragma once
// The lookup grid: the small self-drawn list of a lookup combo box's drop-down. A header row and rows of
// records over a data controller, one column per list field; keyboard and mouse row selection, sorting by
// a header click, automatic column widths, grid lines, vertical scrolling with auto-scroll while a
// pressed row is dragged past the rows, and closing the popup on Enter or on a release over a row. The
// view info lays it out and the painter draws it with the control's look-and-feel painter; each cell is
// painted by its column's editor (a repository item, by default the one for the column's value type), so
// numbers, dates and check boxes look as they do in editors.

#include <cstdint>
#include <vector>

#include "rtl/Collections.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxGraphics.h"
#include "ui/data/cxCustomData.h"
#include "ui/data/cxData.h"
#include "ui/editors/cxEdit.h"

class TcxCustomLookupGrid;
class TcxCustomDataController;
class TcxLookupGridViewInfo;
class TcxLookupGridPainter;
class TcxLookupGridColumn;

// ---- data controller ----------------------------------------------------------------------------------------

// The unbound controller of a lookup grid, owned by the grid: the item of an index is the column of that
// index, so that moving a column renumbers the items and each column keeps its values.
class TcxLookupGridDataController : public TcxDataController {
  RTL_CLASS(TcxLookupGridDataController, TcxDataController)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TComponent*;
  explicit TcxLookupGridDataController(TComponent* AOwner) : TcxDataController(AOwner) {}
  TcxCustomLookupGrid* Grid() const;
  TObject* GetItem(int32_t AIndex) override;
};

// The defaults a column lends its editor: a display format is defined when the data controller stores
// display texts for the column's item.
class TcxLookupGridDefaultValuesProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TcxLookupGridDefaultValuesProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  TcxLookupGridColumn* Column() const;
  bool HasDisplayFormat(bool) override { return IsColumnTextStored(Column()); }
  // Whether the column's data controller stores display texts for the column's item.
  static bool IsColumnTextStored(TcxLookupGridColumn* AColumn);
};

// Sender, whether the popup closes accepting the focused row.
using TcxLookupGridCloseUpEvent = Event<TObject*, bool>;

// ---- columns ------------------------------------------------------------------------------------------------

class TcxLookupGridColumn : public TCollectionItem, public IcxEditRepositoryItemListener {
  RTL_CLASS(TcxLookupGridColumn, TCollectionItem)
  RTL_INTERFACES(IcxEditRepositoryItemListener)
  RTL_PUBLISHED_DECL
public:
  explicit TcxLookupGridColumn(TCollection* ACollection);
  ~TcxLookupGridColumn() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  // Moving a column renumbers the data controller's items: the column keeps its values.
  void SetIndex(int32_t Value) override;

  // ---- IcxEditRepositoryItemListener (a collection item is not reference-counted) ----
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  // The item goes away: the column paints with its default item again.
  void ItemRemoved(TcxEditRepositoryItem* AItem) override;
  void PropertiesChanged(TcxEditRepositoryItem* AItem) override;

  // ---- virtual operations, in slot order ----
  virtual void CheckWidth() {}
  virtual TClass GetDefaultValuesProviderClass() const { return TcxLookupGridDefaultValuesProvider::StaticClass(); }
  // The value type of the column's item in the data controller (nil without one).
  virtual TcxValueTypeClass GetValueTypeClass();
  virtual void SetValueTypeClass(TcxValueTypeClass Value);
  virtual String GetDefaultCaption() { return String(); }
  // The default item of the column's value type (Part of the default repository).
  virtual TcxEditRepositoryItem* GetDefaultRepositoryItem();
  virtual int32_t GetDefaultWidth() { return 64; }
  virtual TFont* GetFont();
  // GetDefaultRepositoryItem, else a text item of the column's own.
  virtual TcxEditRepositoryItem* GetActiveDefaultRepositoryItem();
  // RepositoryItem, else GetActiveDefaultRepositoryItem.
  virtual TcxEditRepositoryItem* GetActiveRepositoryItem();
  virtual bool IsFirst() { return Index() == 0; }
  virtual bool IsLast();
  virtual void RestoreDefaults();

  // The properties the column's cells are painted with.
  TcxCustomEditProperties* GetProperties();
  TcxCustomEditDefaultValuesProvider* DefaultValuesProvider() const { return FDefaultValuesProvider; }
  TcxEditRepositoryItem* RepositoryItem() const { return FRepositoryItem; }
  void SetRepositoryItem(TcxEditRepositoryItem* Value);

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
  // The data controller while this column's item is in it (nil before it was added, after it was removed).
  TcxCustomDataController* ItemController();

  TcxCustomEditDefaultValuesProvider* FDefaultValuesProvider = nullptr;
  TcxEditRepositoryItem* FRepositoryItem = nullptr;
  TcxEditRepositoryItem* FOwnTextItem = nullptr;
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
  RTL_PUBLISHED_DECL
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
  TcxLookupGridColumn* Column = nullptr;
  // The column's editor: its properties, a style (the column's font, buttons hidden) and a view data.
  TcxCustomEditProperties* Properties = nullptr;
  FreeingPtr<TcxCustomEditStyle> EditStyle;
  FreeingPtr<TcxCustomEditViewData> EditViewData;
  // The provider the properties had before the column lent them its own (between Begin and
  // EndCellProperties).
  IcxEditDefaultValuesProvider* LentFrom = nullptr;
};

struct TcxLookupGridCellViewInfo {
  RECT Bounds{};
  // What the cell shows: the controller's display text, or its value for an editor that paints values.
  Variant Value;
  TColor Color = clWindow;
  TColor TextColor = clWindowText;
  // The editor's picture of the value, on the cell shrunk by one pixel on each side.
  FreeingPtr<TcxCustomEditViewInfo> EditViewInfo;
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
  // The column's style takes a cell's colours and the content font.
  virtual void InitColumnStyle(TcxLookupGridColumnViewInfo& AColumn, TColor AColor, TColor ATextColor);
  // The column lends its defaults provider to its properties while a cell is calculated (the properties
  // may be shared with other columns and editors); EndCellProperties takes it back.
  virtual void BeginCellProperties(TcxLookupGridColumnViewInfo& AColumn);
  virtual void EndCellProperties(TcxLookupGridColumnViewInfo& AColumn);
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
  int32_t MeasureRowMinHeight();
  // The measured minimum row height while a layout runs (the editors are measured once per layout).
  int32_t FLayoutRowMinHeight = -1;
  void CalculateCell(TcxLookupGridColumnViewInfo& AColumn, TcxLookupGridCellViewInfo& ACell, int32_t ARecordIndex);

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

using TcxLookupGridColumnsClass = TcxLookupGridColumns* (*)(TcxCustomLookupGrid* AGrid, TClass AColumnClass);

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
  // The collection class of the columns. The collection is made with the grid and the column class, so
  // the reference carries a maker of that very class.
  virtual TcxLookupGridColumnsClass GetColumnsClass() const;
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
  // A new look may bring other header heights, borders and frames: lay the grid out again.
  void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;
  void AttachScrollBars() override;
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
  // The column of a data controller item (nil outside the columns).
  TcxLookupGridColumn* ColumnOfItem(int32_t AItemIndex) const;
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
  void Loaded() override;
  void Paint() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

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
