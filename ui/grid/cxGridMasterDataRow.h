#pragma once
// Master rows: data rows of a view whose level has detail levels. Each has an expand button column at its
// left and, while expanded, a details site under its cells that shows the detail level tabs and the detail
// view made for this master record.

#include <cstdint>

#include "ui/grid/cxGridDetailsSite.h"
#include "ui/grid/cxGridTableRows.h"

class TcxGridMasterDataRow;
class TcxGridMasterDataRowViewInfo;

// A master row's cache item also keeps what its details site measured, so that the detail view is laid out
// off screen once per size change and not at every calculation of the master.
class TcxGridMasterTableViewInfoCacheItem : public TcxCustomGridTableViewInfoCacheItem {
  RTL_CLASS(TcxGridMasterTableViewInfoCacheItem, TcxCustomGridTableViewInfoCacheItem)
public:
  using TcxCustomGridTableViewInfoCacheItem::TcxCustomGridTableViewInfoCacheItem;
  // Forgets the site's sizes too, and the sizes of the row's active detail view.
  void UnassignValues(bool AKeepMaster) override;

  bool IsDetailsSiteHeightAssigned() const { return FHeightAssigned; }
  int32_t DetailsSiteHeight() const { return FHeight; }
  bool DetailsSiteFullyVisible() const { return FFullyVisible; }
  int32_t DetailsSiteNormalHeight() const { return FNormalHeight; }
  void SetDetailsSiteHeight(int32_t AHeight, bool AFullyVisible, int32_t ANormalHeight);
  bool IsDetailsSiteWidthAssigned() const { return FWidthAssigned; }
  int32_t DetailsSiteWidth() const { return FWidth; }
  void SetDetailsSiteWidth(int32_t Value) {
    FWidth = Value;
    FWidthAssigned = true;
  }

private:
  int32_t FHeight = 0;
  int32_t FNormalHeight = 0;
  int32_t FWidth = 0;
  bool FFullyVisible = true;
  bool FHeightAssigned = false;
  bool FWidthAssigned = false;
  bool FUnassigning = false;
};

// The details site of one master row: the master view's level, whose child levels it shows.
class TcxGridDetailsSiteViewInfo : public TcxCustomGridDetailsSiteViewInfo {
  RTL_CLASS(TcxGridDetailsSiteViewInfo, TcxCustomGridDetailsSiteViewInfo)
public:
  explicit TcxGridDetailsSiteViewInfo(TcxGridMasterDataRowViewInfo* AMasterDataRowViewInfo);
  TcxGridMasterDataRowViewInfo* MasterDataRowViewInfo() const { return FMasterDataRowViewInfo; }
  TcxGridMasterDataRow* MasterDataRow() const;
  // While the site shows a view, that view's controller learns of the grid's focus change.
  virtual void ControlFocusChanged();
  bool IsAtMaxDetailHeight();

  bool IsVisible() override;
  TcxCustomGridView* GetActiveGridView() override;
  TcxGridLevel* GetActiveLevel() override;
  void SetActiveLevel(TcxGridLevel* ALevel) override;
  TcxCanvas* GetCanvas() override;
  TcxCustomLookAndFeelPainterClass GetLookAndFeelPainter() override;
  TcxCustomGridRecord* GetMasterRecord() override;
  void InitTabHitTest(TcxGridDetailsSiteTabHitTest* AHitTest) override;
  int32_t GetMaxHeight() override;
  int32_t GetMaxNormalHeight() override;
  int32_t GetMaxWidth() override;
  bool GetFullyVisible() override;
  int32_t GetHeight() override;
  int32_t GetNormalHeight() override;
  int32_t GetWidth() override;

private:
  TcxGridMasterTableViewInfoCacheItem* CacheItem();
  TcxGridMasterDataRowViewInfo* FMasterDataRowViewInfo;
};

// The column of the expand button: from the row's content indent to its data indent, down beside the details.
class TcxGridExpandButtonCellViewInfo : public TcxGridTableCellViewInfo {
  RTL_CLASS(TcxGridExpandButtonCellViewInfo, TcxGridTableCellViewInfo)
public:
  explicit TcxGridExpandButtonCellViewInfo(TcxGridMasterDataRowViewInfo* ARow);
  TcxGridMasterDataRowViewInfo* RowViewInfo() const { return FRow; }
  virtual int32_t GetWidth();
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override { return GetWidth(); }
  TcxBorders GetBorders() override;
  void GetBorderBounds(TcxBorder ABorder, RECT& R) override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override { (void)ABorder; return 1; }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TClass GetHitTestClass() override { return TcxGridRecordHitTest::StaticClass(); }
  TcxCustomGridCellPainterClass GetPainterClass() override;

private:
  TcxGridMasterDataRowViewInfo* FRow;
};

class TcxGridExpandButtonCellPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridExpandButtonCellPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  void DrawBorders() override;
  void DrawContent() override;
};

// The cell behind the details site, as wide as the site may grow; it closes the details with a grid line.
class TcxGridDetailsAreaViewInfo : public TcxGridTableCellViewInfo {
  RTL_CLASS(TcxGridDetailsAreaViewInfo, TcxGridTableCellViewInfo)
public:
  explicit TcxGridDetailsAreaViewInfo(TcxGridMasterDataRowViewInfo* ARow);
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  TcxBorders GetBorders() override;
  TColor GetBorderColor(TcxBorder ABorder) override;
  int32_t GetBorderWidth(TcxBorder ABorder) override { (void)ABorder; return 1; }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  TClass GetHitTestClass() override { return TcxGridRecordHitTest::StaticClass(); }

private:
  TcxGridMasterDataRowViewInfo* FRow;
};

class TcxGridMasterDataRowViewInfo : public TcxGridDataRowViewInfo {
  RTL_CLASS(TcxGridMasterDataRowViewInfo, TcxGridDataRowViewInfo)
public:
  TcxGridMasterDataRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord);
  ~TcxGridMasterDataRowViewInfo() override;
  TcxGridMasterDataRow* MasterDataRow() const;
  TcxGridDetailsAreaViewInfo* DetailsAreaViewInfo() const { return FDetailsAreaViewInfo; }
  TcxGridDetailsSiteViewInfo* DetailsSiteViewInfo() const { return FDetailsSiteViewInfo; }
  TcxGridExpandButtonCellViewInfo* ExpandButtonCellViewInfo() const { return FExpandButtonCellViewInfo; }
  // The height left for the details while the row's height is calculated.
  int32_t DetailsSpace() const { return FDetailsSpace; }
  bool DetailsSiteVisible();
  // The row's cells and preview: its height less the details and the bottom part.
  int32_t DataHeight();
  int32_t DataIndent() { return ContentIndent() + LevelIndent(); }

  virtual int32_t GetDetailsSpace(int32_t AHeight);
  int32_t GetDetailsHeight() override { return FDetailsHeight; }
  int32_t CalculateHeight() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  void CalculateExpandButtonBounds() override;
  RECT GetExpandButtonBounds() override;
  bool IsDetailVisible(TcxCustomGridView* AView) override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void BeforeRecalculation() override;
  void Offset(int32_t DX, int32_t DY) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;

private:
  TcxGridDetailsAreaViewInfo* FDetailsAreaViewInfo = nullptr;
  TcxGridDetailsSiteViewInfo* FDetailsSiteViewInfo = nullptr;
  TcxGridExpandButtonCellViewInfo* FExpandButtonCellViewInfo = nullptr;
  int32_t FDetailsSpace = 0;
  int32_t FDetailsHeight = 0;
};

class TcxGridMasterDataRowPainter : public TcxGridDataRowPainter {
  RTL_CLASS(TcxGridMasterDataRowPainter, TcxGridDataRowPainter)
public:
  using TcxGridDataRowPainter::TcxGridDataRowPainter;
  TcxGridMasterDataRowViewInfo* MasterViewInfo() const {
    return static_cast<TcxGridMasterDataRowViewInfo*>(RowViewInfo());
  }
  virtual void DrawDetailsSite();
  virtual void DrawDetailsArea();
  virtual void DrawExpandButtonCell();
  void DrawRowContent() override;
  bool IsVisibleOnCanvas() override;
  void Paint() override;
};
