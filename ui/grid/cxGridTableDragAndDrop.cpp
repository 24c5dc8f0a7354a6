// Column sizing by the header's sizing band.
#include "ui/grid/cxGridTableDragAndDrop.h"

#include <algorithm>
#include <climits>

#include "ui/base/cxGraphics.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

TcxGridTableViewInfo* SizingTableViewInfo(TcxGridTableView* AView) {
  return AView ? dynamic_cast<TcxGridTableViewInfo*>(AView->ViewInfo()) : nullptr;
}

// The indent the first visible column's cell carries in front of the column's own width.
int32_t SizingColumnIndent(TcxGridTableView* AView, TcxGridColumn* AColumn) {
  TcxGridTableViewInfo* info = SizingTableViewInfo(AView);
  const bool first = AView->VisibleColumnCount() > 0 && AView->VisibleColumns(0) == AColumn;
  return first && info ? info->GetLevelIndentsWidth() : 0;
}

int32_t SizingCellMinWidth(TcxGridTableView* AView, TcxGridColumnHeaderViewInfo* ACell) {
  TcxGridColumn* column = ACell->Column();
  // The sized column itself counts as fixed while it is sized: its own setting decides here.
  if (column->HasFixedWidth()) return ACell->RealWidth();
  return SizingColumnIndent(AView, column) + column->MinWidth();
}

}  // namespace

// ---- TcxGridColumnHeaderHorzSizingEdgeHitTest --------------------------------------------------------------------------

TClass TcxGridColumnHeaderHorzSizingEdgeHitTest::GetDragAndDropObjectClass() const {
  return TcxGridColumnHorzSizingObject::StaticClass();
}

// ---- TcxCustomGridSizingObject -----------------------------------------------------------------------------------------

int32_t TcxCustomGridSizingObject::GetDeltaSize() {
  return IsHorizontalSizing() ? FDestPoint.x - SourcePoint().x : FDestPoint.y - SourcePoint().y;
}

TCursor TcxCustomGridSizingObject::GetDragAndDropCursor(bool) {
  return IsHorizontalSizing() ? crcxGridHorzSize : crcxGridVertSize;
}

void TcxCustomGridSizingObject::Init(POINT P, TcxCustomGridHitTest* AHitTest) {
  inherited::Init(P, AHitTest);
  FDestPoint = P;
}

void TcxCustomGridSizingObject::DirtyFlagChanged() {
  inherited::DirtyFlagChanged();
  const RECT mark = GetSizingMarkBounds();
  if (!IsRectEmpty(&mark)) Canvas()->InvertRect(mark);
}

void TcxCustomGridSizingObject::DragDropMoved(POINT P, bool& AAccepted) {
  if (IsHorizontalSizing())
    SetDestPointX(P.x);
  else
    SetDestPointY(P.y);
  AAccepted = true;
  inherited::DragDropMoved(P, AAccepted);
}

void TcxCustomGridSizingObject::SetDestPointX(int32_t Value) {
  if (FDestPoint.x == Value) return;
  SetDirty(true);
  FDestPoint.x = Value;
}

void TcxCustomGridSizingObject::SetDestPointY(int32_t Value) {
  if (FDestPoint.y == Value) return;
  SetDirty(true);
  FDestPoint.y = Value;
}

// ---- TcxCustomGridColumnSizingObject -----------------------------------------------------------------------------------

TcxGridTableView* TcxCustomGridColumnSizingObject::GridView() const {
  return dynamic_cast<TcxGridTableView*>(TcxCustomGridSizingObject::GridView());
}

TcxGridColumnHeaderViewInfo* TcxCustomGridColumnSizingObject::ColumnHeaderViewInfo() const {
  TcxGridTableViewInfo* info = SizingTableViewInfo(GridView());
  TcxGridHeaderViewInfo* header = info ? info->HeaderViewInfo() : nullptr;
  if (!header || !FColumn) return nullptr;
  for (int32_t i = 0; i < header->Count(); ++i)
    if (header->Items(i)->Column() == FColumn) return header->Items(i);
  return nullptr;
}

void TcxCustomGridColumnSizingObject::Init(POINT P, TcxCustomGridHitTest* AHitTest) {
  inherited::Init(P, AHitTest);
  auto* hit = dynamic_cast<TcxCustomGridColumnHitTest*>(AHitTest);
  FColumn = hit ? hit->Column() : nullptr;
}

// ---- TcxGridColumnHorzSizingObject -------------------------------------------------------------------------------------

int32_t TcxGridColumnHorzSizingObject::GetMinWidth() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  return cell ? SizingCellMinWidth(GridView(), cell) : 0;
}

int32_t TcxGridColumnHorzSizingObject::GetMaxWidth() {
  TcxGridTableView* view = GridView();
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  if (!cell || !view->OptionsView()->ColumnAutoWidth()) return INT_MAX;
  TcxGridColumnContainerViewInfo* header = cell->Container();
  // With auto width the cells fill the client width exactly: their sum is the width to share.
  int32_t available = 0;
  int32_t index = -1;
  for (int32_t i = 0; i < header->Count(); ++i) {
    available += header->Items(i)->RealWidth();
    if (header->Items(i) == cell) index = i;
  }
  const bool last = index == header->Count() - 1;
  int32_t result = available;
  for (int32_t i = 0; i < header->Count(); ++i) {
    if (i == index) continue;
    if (last || i > index)
      result -= SizingCellMinWidth(view, header->Items(i));
    else
      result -= header->Items(i)->RealWidth();
  }
  return std::max(result, GetMinWidth());
}

int32_t TcxGridColumnHorzSizingObject::GetCurrentSize() {
  return std::clamp(inherited::GetCurrentSize(), GetMinWidth(), std::max(GetMinWidth(), GetMaxWidth()));
}

RECT TcxGridColumnHorzSizingObject::GetSizingItemBounds() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  return cell ? cell->Bounds() : RECT{};
}

RECT TcxGridColumnHorzSizingObject::GetHorzSizingMarkBounds() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  TcxGridTableViewInfo* info = SizingTableViewInfo(GridView());
  if (!cell || !info) return RECT{};
  RECT result{};
  result.right = cell->Bounds().left + GetCurrentSize();
  result.left = result.right - GetSizingMarkWidth();
  result.top = cell->Bounds().top;
  result.bottom = info->ClientBounds().bottom;
  // The parts docked at the bottom (the footer) are not crossed.
  if (TcxGridFooterViewInfo* footer = info->FooterViewInfo()) result.bottom -= footer->Height();
  return result;
}

void TcxGridColumnHorzSizingObject::DragDropStarted() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  SetStartSize(cell ? cell->RealWidth() : 0);
  Controller()->SetSizingItem(Column());
  inherited::DragDropStarted();
}

void TcxGridColumnHorzSizingObject::DragDropEnding(bool AAccepted) {
  inherited::DragDropEnding(AAccepted);
  TcxCustomGridTableController* controller = Controller();
  // The column may have left the view meanwhile: the controller forgets its sizing item then.
  TcxGridColumn* column = controller->SizingItem() == Column() ? Column() : nullptr;
  const int32_t size = GetCurrentSize();
  const bool changed = AAccepted && column && size != StartSize();
  const int32_t indent = column ? SizingColumnIndent(GridView(), column) : 0;
  controller->SetSizingItem(nullptr);
  if (!changed) return;
  column->ForceWidth(size - indent);
  GridView()->FireColumnSizeChanged(column);
}
