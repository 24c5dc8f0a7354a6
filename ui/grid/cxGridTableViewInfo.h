#pragma once
// The table view's layout, painting and rows-view controller. Minimal working bodies for now: the view
// info lays out nothing, the painter paints the background, the controller is the table controller. The
// header, footer, indicator, group-by box, rows and their cells come with the table's layout.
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

class TcxGridTableViewInfo : public TcxCustomGridViewInfo {
  RTL_CLASS(TcxGridTableViewInfo, TcxCustomGridViewInfo)
public:
  using TcxCustomGridViewInfo::TcxCustomGridViewInfo;
};

class TcxGridTablePainter : public TcxCustomGridPainter {
  RTL_CLASS(TcxGridTablePainter, TcxCustomGridPainter)
public:
  using TcxCustomGridPainter::TcxCustomGridPainter;
};
