// A cell's custom drawing ahead of its painter's own, shared by the table view's header, footer and
// indicator painters.
#pragma once

#include "ui/grid/cxGridCells.h"

namespace cx_grid_table {

// A cell's custom drawing ahead of its painter's own: Done when an event drew the cell; otherwise the
// colours and font the events left on the canvas serve the default drawing, and the cell's own come back
// when the painting ends.
class TableCellCustomDrawScope {
public:
  TableCellCustomDrawScope(TcxCustomGridCellViewInfo* AViewInfo, TcxCanvas* ACanvas) : FViewInfo(AViewInfo) {
    FViewInfo->SaveParams(FSaved);
    FDone = FViewInfo->CustomDraw(ACanvas);
  }
  ~TableCellCustomDrawScope() { FViewInfo->RestoreParams(FSaved); }
  TableCellCustomDrawScope(const TableCellCustomDrawScope&) = delete;
  TableCellCustomDrawScope& operator=(const TableCellCustomDrawScope&) = delete;
  bool Done() const { return FDone; }

private:
  TcxCustomGridCellViewInfo* FViewInfo;
  TcxViewParamsRec FSaved;
  bool FDone = false;
};

}  // namespace cx_grid_table
