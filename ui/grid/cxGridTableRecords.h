#pragma once
// Records as the table view lays them out: a record's view info, the records area that keeps one per
// visible record from the top record down, their painters, and what the layout caches of a row between
// calculations. Their code: cxGridTableRecords.cpp.

#include <cstdint>
#include <vector>

#include "ui/grid/cxGridTableParts.h"

class TcxCustomGridRecord;
class TcxCustomGridRecordViewInfo;
class TcxCustomGridRecordsViewInfo;

// What the layout keeps of one row between calculations: its height, once measured.
class TcxCustomGridTableViewInfoCacheItem : public TcxCustomGridViewInfoCacheItem {
  RTL_CLASS(TcxCustomGridTableViewInfoCacheItem, TcxCustomGridViewInfoCacheItem)
public:
  using TcxCustomGridViewInfoCacheItem::TcxCustomGridViewInfoCacheItem;
  int32_t Height() const { return FHeight; }
  bool IsHeightAssigned() const { return FIsHeightAssigned; }
  void SetHeight(int32_t Value) {
    FHeight = Value;
    FIsHeightAssigned = true;
  }
  void UnassignValues(bool AKeepMaster) override {
    TcxCustomGridViewInfoCacheItem::UnassignValues(AKeepMaster);
    FIsHeightAssigned = false;
  }

private:
  int32_t FHeight = 0;
  bool FIsHeightAssigned = false;
};

// One record on screen; the first one made for a record becomes the record's view info.
class TcxCustomGridRecordViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxCustomGridRecordViewInfo, TcxCustomGridViewCellViewInfo)
public:
  TcxCustomGridRecordViewInfo(TcxCustomGridRecordsViewInfo* ARecordsViewInfo, TcxCustomGridRecord* ARecord);
  void AfterConstruction() override;
  TcxCustomGridRecordsViewInfo* RecordsViewInfo() const { return FRecordsViewInfo; }
  TcxCustomGridRecord* GridRecord() const { return FRecord; }
  bool Selected() const { return FSelected; }
  bool Expanded() const { return FExpanded; }

  virtual void CalculateExpandButtonBounds() {}
  virtual bool GetSelected();
  virtual bool HasExpandButton() { return true; }
  virtual RECT GetExpandButtonBounds() { return FExpandButtonBounds; }
  virtual bool CanFocusByMouse() { return true; }
  virtual bool FocusRecordByMouse();
  // The frame a focused record shows when it selects as a whole (the record's bounds here).
  virtual RECT GetFocusRectBounds() { return Bounds(); }
  virtual bool GetHideFocusRectOnExit();
  // Cell selection off, or inverted: the record shows its selection and its focus as a whole.
  virtual bool SelectsWholeRecord();
  // The expand button itself (GetExpandButtonBounds answers the area a click on it hits).
  const RECT& ExpandButtonRect() const { return FExpandButtonBounds; }
  virtual void CalculateAt(int32_t ALeft, int32_t ATop);
  // The height from the record's cache item; measured (CalculateHeight) and stored the first time.
  int32_t GetCachedHeight();
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  virtual TcxCustomGridCellViewInfo* GetCellViewInfoByItem(TcxCustomGridTableItem* AItem) { (void)AItem; return nullptr; }
  // Whether the record shows the detail view AView now (master rows with their details open).
  virtual bool IsDetailVisible(TcxCustomGridView* AView) { (void)AView; return false; }
  bool IsRecordVisible();

  TClass GetHitTestClass() override { return TcxGridRecordHitTest::StaticClass(); }
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  void Offset(int32_t DX, int32_t DY) override;
  void BeforeRecalculation() override;
  // The records' bitmap; the cells of the record draw on it.
  TBitmap* GetBackgroundBitmap() override;

protected:
  RECT FExpandButtonBounds{};

private:
  TcxCustomGridRecordsViewInfo* FRecordsViewInfo;
  TcxCustomGridRecord* FRecord;
  bool FSelected = false;
  bool FExpanded = false;
};

// What a record draws besides its cells: its expand button, and the focus frame of a focused record that
// selects as a whole (a single focused cell frames itself).
class TcxCustomGridRecordPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxCustomGridRecordPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  TcxCustomGridRecordViewInfo* RecordViewInfo() const { return static_cast<TcxCustomGridRecordViewInfo*>(ViewInfo()); }
  virtual void DrawExpandButton();
  // The look-and-feel decides whether the button goes under the focus frame or over it.
  virtual bool ExpandButtonDrawnFirst();
  virtual void DrawFocusFrame();
};

class TcxCustomGridRecordsPainter : public TObject {
  RTL_CLASS(TcxCustomGridRecordsPainter, TObject)
public:
  TcxCustomGridRecordsPainter(TcxCanvas* ACanvas, TcxCustomGridRecordsViewInfo* AViewInfo)
      : FCanvas(ACanvas), FViewInfo(AViewInfo) {}
  TcxCanvas* Canvas() const { return FCanvas; }
  TcxCustomGridRecordsViewInfo* ViewInfo() const { return FViewInfo; }
  virtual void Paint();

private:
  TcxCanvas* FCanvas;
  TcxCustomGridRecordsViewInfo* FViewInfo;
};

// The records area: one record view info per position from the top record.
class TcxCustomGridRecordsViewInfo : public TObject {
  RTL_CLASS(TcxCustomGridRecordsViewInfo, TObject)
public:
  explicit TcxCustomGridRecordsViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo) : FGridViewInfo(AGridViewInfo) {}
  ~TcxCustomGridRecordsViewInfo() override;
  TcxCustomGridTableViewInfo* GridViewInfo() const { return FGridViewInfo; }
  TcxCustomGridTableView* GridView() const { return FGridViewInfo->GridView(); }
  TcxCustomGridTableViewData* ViewData() const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The record view info at a position; one past the end is made on demand for the record there.
  TcxCustomGridRecordViewInfo* Items(int32_t AIndex);
  int32_t VisibleCount() const { return FVisibleCount; }
  const RECT& Bounds() const { return FBounds; }
  const RECT& ContentBounds() const { return FContentBounds; }
  // The pixel distance of the last record scroll.
  int32_t ItemsOffset() const { return FItemsOffset; }
  // How many records can follow the top record.
  int32_t GetMaxCount();
  int32_t GetRecordIndex(int32_t APosition) const;
  int32_t GetPosition(int32_t ARecordIndex) const;

  virtual void AfterCalculate() {}
  virtual void BeforeCalculate() {}
  virtual void CalculateBounds();
  virtual RECT GetBounds() { return FGridViewInfo->GetRecordsAreaBounds(); }
  // Where cell hints may show: the table view info's visible content.
  virtual RECT GetCellHintAreaBounds() { return FGridViewInfo->GetVisibleContentBounds(); }
  virtual RECT GetContentBounds() { return FBounds; }
  virtual int32_t CalculateVisibleCount() { return 0; }
  virtual TcxCustomGridRecordViewInfo* CreateRecordViewInfo(TcxCustomGridRecord* ARecord) = 0;
  virtual int32_t GetItemLeftBound() { return FContentBounds.left; }
  // The top of the record at a position: the content top for 0, else the bottom of the previous record.
  virtual int32_t GetItemTopBound(int32_t APosition);
  // The pixel height of the first |N| records.
  virtual int32_t GetItemsPixelHeight(int32_t N);
  virtual int32_t AdjustRecordHeight(int32_t AHeight) { return AHeight; }
  // The view's Content bitmap (taken at the start of each calculation): the records are laid on it.
  TBitmap* GetBackgroundBitmap() const { return FBackgroundBitmap; }
  // Rows as high as their cells' contents (OptionsView.CellAutoHeight) instead of one common height.
  virtual bool AutoRecordHeight();
  // Records of their own heights: measured cells, or a view that decides cell heights itself.
  virtual bool HasVariableRecordHeight();
  virtual TcxCustomGridHitTest* GetHitTest(POINT P);
  virtual TcxCustomGridRecordViewInfo* GetRecordViewInfo(TcxCustomGridRecord* ARecord);
  virtual TcxCustomGridRecordsPainter* CreatePainter(TcxCanvas* ACanvas);
  bool IsEmpty() const { return FItems.empty(); }
  bool CanOffset(int32_t N) const;
  void MainCalculate();
  // Scrolls by N records (positive: the top record index grew), keeping the record view infos that stay.
  void OffsetRecords(int32_t N);
  void OffsetPixels(int32_t DX, int32_t DY);
  void Paint(TcxCanvas* ACanvas);

protected:
  void Clear();
  std::vector<TcxCustomGridRecordViewInfo*> FItems;
  int32_t FVisibleCount = 0;
  RECT FBounds{};
  RECT FContentBounds{};
  int32_t FItemsOffset = 0;
  TBitmap* FBackgroundBitmap = nullptr;

private:
  TcxCustomGridTableViewInfo* FGridViewInfo;
};
