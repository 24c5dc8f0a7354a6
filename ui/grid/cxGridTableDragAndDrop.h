#pragma once
// Sizing by dragging: a column's width by the band at its header's right edge. The object draws a
// one-pixel mark where the edge would go by inverting the screen under it (drawing it twice removes it),
// so nothing of the view is repainted while the mouse moves.
#include <cstdint>

#include "ui/grid/cxGridCustomTableController.h"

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
