#pragma once
// The table view's layout and painting. A table view info stacks its parts (group-by
// box and header above the rows, footer below them) around the records area, puts the indicator column at
// the left, and keeps one record view info per visible row from the top record down; each visible record
// points back at its view info, so that a change of one record repaints only its row. The painter draws
// every part through the look-and-feel painter of the view.
//
// This header holds the view info, its cache and the painter (their code: cxGridTableViewInfo.cpp). The
// other parts have headers of their own: the controller (cxGridTableController.h), the hit tests and the
// parts around the records area (cxGridTableParts.h), records (cxGridTableRecords.h), column containers
// (cxGridTableHeaders.h), the indicator (cxGridTableIndicator.h), footers and rows (cxGridTableRows.h).
// The view info owns the parts, so this header brings in those it names; the controller it only points at.

#include <cstdint>

#include "ui/grid/cxGridTableIndicator.h"
#include "ui/grid/cxGridTableRows.h"

class TcxGridTableController;

class TcxGridTableViewInfoCache : public TcxCustomGridViewInfoCache {
  RTL_CLASS(TcxGridTableViewInfoCache, TcxCustomGridViewInfoCache)
public:
  using TcxCustomGridViewInfoCache::TcxCustomGridViewInfoCache;
  // Master views keep their rows' details sizes too.
  TcxCustomGridViewInfoCacheItemClass GetItemClass(int32_t AIndex) override;
};

class TcxGridTableViewInfo : public TcxCustomGridTableViewInfo {
  RTL_CLASS(TcxGridTableViewInfo, TcxCustomGridTableViewInfo)
public:
  static constexpr int32_t ExpandButtonIndent = 3;
  using TcxCustomGridTableViewInfo::TcxCustomGridTableViewInfo;
  TcxGridTableView* GridView() const { return static_cast<TcxGridTableView*>(TcxCustomGridViewInfo::GridView()); }
  TcxGridTableController* Controller() const;
  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void Calculate() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  TcxCustomGridRecordsViewInfo* CreateRecordsViewInfo() override;
  void GetPartBounds(TcxCustomGridPartViewInfo* APart, RECT& R) override;
  RECT GetRecordsAreaBounds() override;
  // The rows area right of the indicator.
  RECT GetVisibleContentBounds() override { return FRowsClientBounds; }
  RECT GetEditingAreaBounds() override;
  RECT GetHintAreaBounds() override;
  int32_t GetRecordsPerPage() override;
  int32_t GetHeightForRecordCount(int32_t ACount) override;
  int32_t GetHeightForMaxHeight(int32_t AMaxHeight, bool AAddOneRecord) override;
  // The rows shown whole when the view is laid out from ARecordIndex down, and the rows that fit above
  // and up to ARecordIndex when it is the last one shown whole (the view is laid out again as it was).
  int32_t CountFullyVisibleFrom(int32_t ARecordIndex);
  int32_t CountFullyVisibleUpTo(int32_t ARecordIndex);
  int32_t GetNonRecordsAreaHeight(bool AWithScrollBar) override;
  // The size the view asks of its master's details site (laid out off screen at the offered size).
  void GetSiteHeight(SIZE AMaxSize, int32_t& AHeight, bool& AFullyVisible) override;
  void GetSiteWidth(SIZE AMaxSize, int32_t& AWidth) override;
  // Detail views whose master rows are no longer laid out with open details leave the view's site.
  // The top record is checked against a records area whose size changed (see CheckTopRecordForSize).
  void AfterCalculating() override;

  TcxGridGroupByBoxViewInfo* GroupByBoxViewInfo() const { return FGroupByBoxViewInfo; }
  TcxGridHeaderViewInfo* HeaderViewInfo() const { return FHeaderViewInfo; }
  TcxGridFooterViewInfo* FooterViewInfo() const { return FFooterViewInfo; }
  TcxGridIndicatorViewInfo* IndicatorViewInfo() const { return FIndicatorViewInfo; }
  TcxGridRowsViewInfo* RowsViewInfo() const { return static_cast<TcxGridRowsViewInfo*>(RecordsViewInfo()); }
  // The records area right of the indicator, under the parts above and over the parts below.
  const RECT& RowsClientBounds() const { return FRowsClientBounds; }
  // A horizontal scroll by DX pixels without a new layout: the scrollable parts and the rows move, the
  // cells test again whether they are in view.
  void OffsetHorizontally(int32_t DX);
  // The part of the picture that a horizontal scroll by ADelta keeps (moved) and the strip it paints anew.
  void GetHorzScrollRects(int32_t ADelta, RECT& AScrollBounds, RECT& AUpdateBounds);
  // The same for a vertical scroll of the rows by ADelta pixels (negative: the picture moves up). Both lie
  // in the rows area beside the indicator: the header, the footer and the parts around them keep their
  // pixels.
  void GetVertScrollRects(int32_t ADelta, RECT& AScrollBounds, RECT& AUpdateBounds);
  // The width of the columns side by side (the client width when there are none and ColumnAutoWidth).
  int32_t DataWidth();
  int32_t LevelIndent() const { return FLevelIndent; }
  // Headers, footers and rows may take heights of their contents.
  virtual bool SupportsAutoHeight() { return true; }
  int32_t GetVisualLevelCount();
  int32_t GetVisualLevel(int32_t ALevel);
  int32_t GetLevelIndentsWidth() { return GetVisualLevelCount() * FLevelIndent; }
  int32_t GetGridLineWidth() { return 1; }
  TColor GetGridLineColor();
  // The borders of a data cell by OptionsView.GridLines; AIsRight marks the rightmost cell of a row.
  TcxBorders GetCellBorders(bool AIsRight);
  // Where the in-place editor of an item in a record goes (empty when the cell is not shown).
  RECT GetEditBounds(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem);
  // The data cell of an item in a record's row while the row is laid out, else nullptr.
  TcxGridTableDataCellViewInfo* FindDataCell(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem);

private:
  void CheckTopRecordForSize();

  TcxGridGroupByBoxViewInfo* FGroupByBoxViewInfo = nullptr;
  TcxGridHeaderViewInfo* FHeaderViewInfo = nullptr;
  TcxGridFooterViewInfo* FFooterViewInfo = nullptr;
  TcxGridIndicatorViewInfo* FIndicatorViewInfo = nullptr;
  RECT FRowsClientBounds{};
  // The records area's size at the last layout for the screen (-1: none yet).
  SIZE FCheckedRowsSize{-1, -1};
  int32_t FDataWidth = 0;
  int32_t FLevelIndent = 0;
};

class TcxGridTablePainter : public TcxCustomGridPainter {
  RTL_CLASS(TcxGridTablePainter, TcxCustomGridPainter)
public:
  using TcxCustomGridPainter::TcxCustomGridPainter;
  void BeforePaint() override;
  // No focus frame at all in a view without OptionsView.FocusRect.
  void DrawFocusFrame(const RECT& R, bool AHideWhenUnfocused) override;
  // Each part paints itself and leaves the background where it painted.
  virtual void DrawGroupByBox();
  virtual void DrawFilterBox();
  virtual void DrawIndicator();
  virtual void DrawHeader();
  virtual void DrawFooter();
  virtual void DrawRecords();
  // The navigator, then the gap between it and the horizontal scroll bar.
  virtual void DrawNavigatorSite();
  void DrawBackground() override;
  void PaintContent() override;
  virtual void DrawNoDataText();
  // The focus frame of a focused view that has no record to show.
  virtual void DrawEmptyFocusFrame();
};

// The text an empty records area shows.
inline constexpr const char* scxGridNoDataInfoText = "<Нет данных для отображения>";
