#pragma once
// Sizing by dragging: a column's width by the band at its header's right edge. The object draws a
// one-pixel mark where the edge would go by inverting the screen under it (drawing it twice removes it),
// so nothing of the view is repainted while the mouse moves.
#include <cstdint>

#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridTableRows.h"

class TcxGridColumn;
class TcxGridColumnHeaderViewInfo;
class TcxGridTableView;

class TcxCustomGridSizingObject : public TcxCustomGridTableDragAndDropObject {
  RTL_CLASS(TcxCustomGridSizingObject, TcxCustomGridTableDragAndDropObject)
public:
  using TcxCustomGridTableDragAndDropObject::TcxCustomGridTableDragAndDropObject;

  POINT DestPoint() const { return FDestPoint; }
  int32_t StartSize() const { return FStartSize; }
  // The mark is where the size would be now.
  virtual int32_t GetCurrentSize() { return FStartSize + GetDeltaSize(); }
  virtual int32_t GetDeltaSize();
  virtual RECT GetHorzSizingMarkBounds() { return RECT{}; }
  virtual bool IsHorizontalSizing() { return true; }
  virtual RECT GetSizingItemBounds() { return RECT{}; }
  RECT GetSizingMarkBounds() { return IsHorizontalSizing() ? GetHorzSizingMarkBounds() : GetVertSizingMarkBounds(); }
  virtual int32_t GetSizingMarkWidth() { return 1; }
  virtual RECT GetVertSizingMarkBounds() { return RECT{}; }

  bool StartsImmediately() const override { return true; }
  TCursor GetDragAndDropCursor(bool AAccepted) override;
  void Init(POINT P, TcxCustomGridHitTest* AHitTest) override;

protected:
  void DirtyFlagChanged() override;
  void DragDropMoved(POINT P, bool& AAccepted) override;
  void SetDestPointX(int32_t Value);
  void SetDestPointY(int32_t Value);
  void SetStartSize(int32_t Value) { FStartSize = Value; }

private:
  POINT FDestPoint{};
  int32_t FStartSize = 0;
};

class TcxCustomGridColumnSizingObject : public TcxCustomGridSizingObject {
  RTL_CLASS(TcxCustomGridColumnSizingObject, TcxCustomGridSizingObject)
public:
  using TcxCustomGridSizingObject::TcxCustomGridSizingObject;
  TcxGridColumn* Column() const { return FColumn; }
  TcxGridTableView* GridView() const;
  // The column's cell in the header (nil when the header does not show it).
  TcxGridColumnHeaderViewInfo* ColumnHeaderViewInfo() const;
  void Init(POINT P, TcxCustomGridHitTest* AHitTest) override;

private:
  TcxGridColumn* FColumn = nullptr;
};

// Sizes a column: the width can go from the column's minimum (its MinWidth plus the indent in front of
// the first column) to, with ColumnAutoWidth, what the other columns' minimum widths leave.
class TcxGridColumnHorzSizingObject : public TcxCustomGridColumnSizingObject {
  RTL_CLASS(TcxGridColumnHorzSizingObject, TcxCustomGridColumnSizingObject)
public:
  using TcxCustomGridColumnSizingObject::TcxCustomGridColumnSizingObject;
  int32_t GetCurrentSize() override;
  RECT GetHorzSizingMarkBounds() override;
  RECT GetSizingItemBounds() override;
  // The limits of the header cell's width (indent included).
  int32_t GetMinWidth();
  int32_t GetMaxWidth();

protected:
  void DragDropStarted() override;
  void DragDropEnding(bool AAccepted) override;
};

// Sizes a data row by its edge in the indicator: the row takes the dragged height (at least 1), which the
// view keeps as its DataRowHeight.
class TcxGridRowSizingObject : public TcxCustomGridSizingObject {
  RTL_CLASS(TcxGridRowSizingObject, TcxCustomGridSizingObject)
public:
  using TcxCustomGridSizingObject::TcxCustomGridSizingObject;
  // The row's layout now (nil once the row is no longer laid out).
  TcxCustomGridRowViewInfo* RowViewInfo() const;
  bool IsHorizontalSizing() override { return false; }
  int32_t GetCurrentSize() override;
  RECT GetSizingItemBounds() override;
  RECT GetVertSizingMarkBounds() override;
  void Init(POINT P, TcxCustomGridHitTest* AHitTest) override;

protected:
  void DragDropStarted() override;
  void DragDropEnding(bool AAccepted) override;

private:
  TcxCustomGridRecord* FRecord = nullptr;
};

// ---- moving items: a picture of the dragged cell follows the mouse and two lime arrows mark where it
// would land. Both live in small topmost windows of their own made for the drag (nothing is drawn on the
// screen itself, which a compositing window system does not allow), so the grid under them is never
// touched and nothing flickers.

class TcxGridDragOverlayWindow;
class TcxCustomGridTableItemsListBox;

class TcxCustomGridTableMovingObject : public TcxCustomGridTableDragAndDropObject {
  RTL_CLASS(TcxCustomGridTableMovingObject, TcxCustomGridTableDragAndDropObject)
public:
  using TcxCustomGridTableDragAndDropObject::TcxCustomGridTableDragAndDropObject;
  void BeforeDestruction() override;

  virtual bool AreArrowsVertical() { return true; }
  virtual POINT GetDragImagePoint();
  virtual bool CanRemove() { return false; }
  // The insertion place in site coordinates: X and a vertical span (Top..Bottom) the arrows point at.
  virtual RECT CalculateDestParams() { return RECT{}; }
  // Kinds 1 (down, above the place) and 3 (up, below it); 0 and 2 point right and left. Screen coordinates.
  RECT GetArrowBounds(int32_t AKind);
  virtual RECT GetArrowAreaBounds();
  virtual RECT GetDragImageBounds(POINT P);
  virtual RECT GetSourceItemBounds();
  virtual TcxCustomGridCellViewInfo* GetSourceItemViewInfo() { return nullptr; }
  // The customization form's list the item comes from (nil when the form is closed).
  virtual TcxCustomGridTableItemsListBox* GetCustomizationFormListBox() { return nullptr; }
  virtual TcxCustomGridTableItem* GetSourceItem() { return nullptr; }
  virtual void InitDragImage();
  virtual bool IsSourceCustomizationForm() { return false; }
  virtual bool AreArrowsVisible() { return false; }

  // Accepted: the arrow; elsewhere the remove cursor when dropping there takes the item away, else no-drop.
  TCursor GetDragAndDropCursor(bool AAccepted) override;
  bool ImageVisible() const;
  bool ArrowsVisible() const;
  // The windows of the picture and of the two arrows (0 before the place, 1 after it); nil outside a drag.
  HWND ImageWindowHandle() const;
  HWND ArrowWindowHandle(int32_t AIndex) const;
  void AfterScrolling() override;
  void BeforeScrolling() override;

protected:
  void DirtyFlagChanged() override;
  void DragDropStarted() override;
  void DragDropMoved(POINT P, bool& AAccepted) override;
  void DragDropEnding(bool AAccepted) override;
  void ShowDragImage(bool AVisible);
  void ShowArrows(bool AVisible);

private:
  void FreeWindows();
  TBitmap* FDragImage = nullptr;
  POINT FGrabPoint{};
  TcxGridDragOverlayWindow* FImageWindow = nullptr;
  TcxGridDragOverlayWindow* FArrowWindows[2] = {};
};

class TcxCustomGridTableItemMovingObject : public TcxCustomGridTableMovingObject {
  RTL_CLASS(TcxCustomGridTableItemMovingObject, TcxCustomGridTableMovingObject)
public:
  using TcxCustomGridTableMovingObject::TcxCustomGridTableMovingObject;
  void BeforeDestruction() override;
  TcxCustomGridTableItem* Item() const { return FItem; }
  TcxGridColumnContainerKind SourceItemContainerKind() const { return FSourceKind; }
  TcxGridColumnContainerKind DestItemContainerKind() const { return FDestKind; }
  TcxGridItemContainerZone* DestZone() const { return FDestZone; }
  // What lies under the mouse: the destination kind and, inside a container, the zone (owned by the caller).
  virtual void GetDestinationInfo(TcxCustomGridHitTest* AHitTest, TcxGridColumnContainerKind& AKind,
                                  TcxGridItemContainerZone*& AZone);
  virtual void CheckDestItemContainerKind(TcxGridColumnContainerKind& AKind);
  bool IsSourceCustomizationForm() override { return FSourceKind == ccCustomizationForm; }
  TcxCustomGridTableItemsListBox* GetCustomizationFormListBox() override;
  TcxCustomGridTableItem* GetSourceItem() override { return FItem; }

protected:
  void SetItem(TcxCustomGridTableItem* Value) { FItem = Value; }
  void SetSourceItemContainerKind(TcxGridColumnContainerKind Value) { FSourceKind = Value; }
  void DragDropStarted() override;
  void DragDropMoved(POINT P, bool& AAccepted) override;
  void DragDropEnding(bool AAccepted) override;

private:
  void SetDestItemContainerKind(TcxGridColumnContainerKind Value);
  void SetDestZone(TcxGridItemContainerZone* Value);
  TcxCustomGridTableItem* FItem = nullptr;
  TcxGridColumnContainerKind FSourceKind = ccNone;
  TcxGridColumnContainerKind FDestKind = ccNone;
  TcxGridItemContainerZone* FDestZone = nullptr;
};

// Moves a column by its header (or group-by box) cell: to another header position, into the group-by box
// (grouping by it), out of the grid (hiding or ungrouping it).
class TcxGridColumnHeaderMovingObject : public TcxCustomGridTableItemMovingObject {
  RTL_CLASS(TcxGridColumnHeaderMovingObject, TcxCustomGridTableItemMovingObject)
public:
  using TcxCustomGridTableItemMovingObject::TcxCustomGridTableItemMovingObject;
  TcxGridColumn* Column() const;
  TcxGridTableView* GridView() const;
  void Init(POINT P, TcxCustomGridHitTest* AHitTest) override;
  void GetDestinationInfo(TcxCustomGridHitTest* AHitTest, TcxGridColumnContainerKind& AKind,
                          TcxGridItemContainerZone*& AZone) override;
  void CheckDestItemContainerKind(TcxGridColumnContainerKind& AKind) override;
  bool IsNewPosition();
  bool AreArrowsVisible() override;
  bool CanRemove() override;
  RECT CalculateDestParams() override;
  TcxCustomGridCellViewInfo* GetSourceItemViewInfo() override;

protected:
  void DragDropStarted() override;
  void DragDropEnding(bool AAccepted) override;
};
