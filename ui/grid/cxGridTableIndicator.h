#pragma once
// The indicator: the column of row marks beside the rows, with its header and footer cells. Their code:
// cxGridTableIndicator.cpp.

#include <cstdint>
#include <vector>

#include "ui/grid/cxGridTableParts.h"

class TcxCustomGridRecordViewInfo;
class TcxGridIndicatorRowItemViewInfo;
class TcxGridIndicatorViewInfo;
class TcxGridTableViewInfo;

class TcxCustomGridIndicatorItemViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxCustomGridIndicatorItemViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxCustomGridIndicatorItemViewInfo(TcxGridIndicatorViewInfo* AContainer);
  void BeforeDestruction() override;
  TcxGridIndicatorViewInfo* Container() const { return FContainer; }
  int32_t CalculateHeight() override { return GetHeight(); }
  int32_t CalculateWidth() override;
  TClass GetHitTestClass() override { return TcxGridIndicatorHitTest::StaticClass(); }
  void GetViewParams(TcxViewParamsRec& AParams) override;
  bool HasCustomDraw() override;
  bool DoCustomDraw(TcxCanvas* ACanvas) override;
  void Forget() { FContainer = nullptr; }

private:
  TcxGridIndicatorViewInfo* FContainer;
};

class TcxGridColumnsCustomizationPopup;

// The indicator's header cell; with ColumnsQuickCustomization a press drops down the columns' check popup,
// tied to this cell (a cell made while the popup is shown untied takes it over and shows pressed).
class TcxGridIndicatorHeaderItemViewInfo : public TcxCustomGridIndicatorItemViewInfo {
  RTL_CLASS(TcxGridIndicatorHeaderItemViewInfo, TcxCustomGridIndicatorItemViewInfo)
public:
  using TcxCustomGridIndicatorItemViewInfo::TcxCustomGridIndicatorItemViewInfo;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  // The header cell is part of the header: it paints with the header's style.
  void GetViewParams(TcxViewParamsRec& AParams) override;
  bool HasHint() override;
  bool NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) override;
  bool HandlesMouse() override { return SupportsQuickCustomization(); }
  // Pressed from the press that drops the popup down until the popup closes (its owner resets the state).
  bool KeepsPressedState() override { return SupportsQuickCustomization(); }
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  virtual TcxGridColumnsCustomizationPopup* GetDropDownWindow();
  virtual bool IsDropDownWindowVisible();
  virtual bool SupportsQuickCustomization();
  virtual void PrepareDropDownWindow();
};

class TcxGridIndicatorRowItemViewInfo : public TcxCustomGridIndicatorItemViewInfo {
  RTL_CLASS(TcxGridIndicatorRowItemViewInfo, TcxCustomGridIndicatorItemViewInfo)
public:
  TcxGridIndicatorRowItemViewInfo(TcxGridIndicatorViewInfo* AContainer, TcxCustomGridRecordViewInfo* ARow);
  TcxCustomGridRecordViewInfo* Row() const { return FRow; }
  virtual TcxIndicatorImage GetIndicatorKind();
  // The band from 4 pixels above to 4 pixels below the row's bottom line, as wide as the cell.
  virtual RECT GetRowSizingEdgeBounds();
  TClass GetHitTestClass() override { return TcxGridRowIndicatorHitTest::StaticClass(); }
  // The sizing edge band of a row that can be sized answers as the row's sizing edge.
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  // A double click on the sizing edge returns the row to its default height.
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  TBitmap* GetBackgroundBitmap() override;

private:
  TcxCustomGridRecordViewInfo* FRow;
};

class TcxGridIndicatorFooterItemViewInfo : public TcxCustomGridIndicatorItemViewInfo {
  RTL_CLASS(TcxGridIndicatorFooterItemViewInfo, TcxCustomGridIndicatorItemViewInfo)
public:
  using TcxCustomGridIndicatorItemViewInfo::TcxCustomGridIndicatorItemViewInfo;
  TcxCustomGridCellPainterClass GetPainterClass() override;
};

class TcxCustomGridIndicatorItemPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxCustomGridIndicatorItemPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  TcxCustomGridIndicatorItemViewInfo* ItemViewInfo() const {
    return static_cast<TcxCustomGridIndicatorItemViewInfo*>(ViewInfo());
  }
};

class TcxGridIndicatorHeaderItemPainter : public TcxCustomGridIndicatorItemPainter {
  RTL_CLASS(TcxGridIndicatorHeaderItemPainter, TcxCustomGridIndicatorItemPainter)
public:
  using TcxCustomGridIndicatorItemPainter::TcxCustomGridIndicatorItemPainter;
  // The columns mark of quick customization.
  virtual void DrawQuickCustomizationMark();
  void Paint() override;
};

class TcxGridIndicatorRowItemPainter : public TcxCustomGridIndicatorItemPainter {
  RTL_CLASS(TcxGridIndicatorRowItemPainter, TcxCustomGridIndicatorItemPainter)
public:
  using TcxCustomGridIndicatorItemPainter::TcxCustomGridIndicatorItemPainter;
  void Paint() override;
};

class TcxGridIndicatorFooterItemPainter : public TcxCustomGridIndicatorItemPainter {
  RTL_CLASS(TcxGridIndicatorFooterItemPainter, TcxCustomGridIndicatorItemPainter)
public:
  using TcxCustomGridIndicatorItemPainter::TcxCustomGridIndicatorItemPainter;
  void Paint() override;
};

// The narrow column left of the rows: a header cell, one cell per row with the row's state image, and a
// footer cell.
class TcxGridIndicatorViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxGridIndicatorViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxGridIndicatorViewInfo(TcxGridTableViewInfo* AGridViewInfo);
  ~TcxGridIndicatorViewInfo() override;
  TcxGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  bool IsShown();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TcxCustomGridIndicatorItemViewInfo* Items(int32_t AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  void AddItem(TcxCustomGridIndicatorItemViewInfo* AItem) { FItems.push_back(AItem); }
  void RemoveItem(TcxCustomGridIndicatorItemViewInfo* AItem);
  TcxGridIndicatorRowItemViewInfo* AddRowItem(TcxCustomGridRecordViewInfo* ARow);
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
  TClass GetHitTestClass() override { return TcxGridIndicatorHitTest::StaticClass(); }
  TcxCustomGridHitTest* GetHitTest(POINT P) override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetViewParams(TcxViewParamsRec& AParams) override;

private:
  TcxGridTableViewInfo* FTableViewInfo;
  std::vector<TcxCustomGridIndicatorItemViewInfo*> FItems;
};

class TcxGridIndicatorPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridIndicatorPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  virtual void DrawItems();
  // The look-and-feel decides whether the cells go before the column's own background.
  virtual bool DrawItemsFirst();
  void Paint() override;
};

// The hint of the indicator's header cell while it drops down the columns' check popup.
inline constexpr const char* scxGridColumnsQuickCustomizationHint = "Щелкните здесь для выбора видимых столбцов";
