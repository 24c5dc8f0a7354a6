#pragma once
// The table view's own hit tests and the parts around its records area: a part (group-by box, header,
// footer) adds itself to the custom table view info above or below the records; the navigator site carries
// the data navigator left of the horizontal scroll bar. Their code: cxGridTableParts.cpp (the hit tests'
// drag objects: cxGridTableDragAndDrop.cpp).

#include <cstdint>
#include <vector>

#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridTableView.h"

class TcxCustomGridRecordsViewInfo;
class TcxCustomGridTableViewInfo;

// Where a column's cell lies: nowhere, the customization form, the header, the group-by box, the footer.
enum TcxGridColumnContainerKind : uint8_t { ccNone, ccCustomizationForm, ccHeader, ccGroupByBox, ccFooter };

// A hit on a column's cell in a container (header, group-by box, footer).
class TcxCustomGridColumnHitTest : public TcxCustomGridViewHitTest {
  RTL_CLASS(TcxCustomGridColumnHitTest, TcxCustomGridViewHitTest)
public:
  TcxGridColumn* Column() const { return FColumn; }
  void SetColumn(TcxGridColumn* Value) { FColumn = Value; }
  TcxGridColumnContainerKind ColumnContainerKind() const { return FColumnContainerKind; }
  void SetColumnContainerKind(TcxGridColumnContainerKind Value) { FColumnContainerKind = Value; }

private:
  TcxGridColumn* FColumn = nullptr;
  TcxGridColumnContainerKind FColumnContainerKind = ccNone;
};

#define CX_GRID_HIT_TEST(AName, ABase, ACode)                                 \
  class AName : public ABase {                                                \
    RTL_CLASS(AName, ABase)                                                   \
  public:                                                                     \
    int32_t GetHitTestCode() const override { return ACode; }                 \
  };
CX_GRID_HIT_TEST(TcxGridGroupByBoxHitTest, TcxCustomGridViewHitTest, htGroupByBox)
CX_GRID_HIT_TEST(TcxGridFooterHitTest, TcxCustomGridViewHitTest, htFooter)
CX_GRID_HIT_TEST(TcxGridFooterCellHitTest, TcxCustomGridColumnHitTest, htFooterCell)
CX_GRID_HIT_TEST(TcxGridGroupFooterHitTest, TcxGridFooterHitTest, htGroupFooter)
CX_GRID_HIT_TEST(TcxGridGroupFooterCellHitTest, TcxGridFooterCellHitTest, htGroupFooterCell)
CX_GRID_HIT_TEST(TcxGridIndicatorHitTest, TcxCustomGridViewHitTest, htIndicator)
CX_GRID_HIT_TEST(TcxGridHeaderHitTest, TcxCustomGridViewHitTest, htHeader)
CX_GRID_HIT_TEST(TcxGridRowLevelIndentHitTest, TcxGridRecordHitTest, htRowLevelIndent)
#undef CX_GRID_HIT_TEST

class TcxGridColumnHeaderHitTest : public TcxCustomGridColumnHitTest {
  RTL_CLASS(TcxGridColumnHeaderHitTest, TcxCustomGridColumnHitTest)
public:
  int32_t GetHitTestCode() const override { return htColumnHeader; }
  // A drag from here moves the column (TcxGridColumnHeaderMovingObject) when it can be moved.
  TClass GetDragAndDropObjectClass() const override;
};

// The 8-pixel band that straddles a header cell's right edge, where a drag sizes the column.
class TcxGridColumnHeaderHorzSizingEdgeHitTest : public TcxCustomGridColumnHitTest {
  RTL_CLASS(TcxGridColumnHeaderHorzSizingEdgeHitTest, TcxCustomGridColumnHitTest)
public:
  int32_t GetHitTestCode() const override { return htColumnHeaderHorzSizingEdge; }
  TCursor GetCursor() const override { return crcxGridHorzSize; }
  // A press here sizes the column (TcxGridColumnHorzSizingObject).
  TClass GetDragAndDropObjectClass() const override;
};

// A hit on a header's filter button: a press there opens the column's filter drop-down.
class TcxGridColumnHeaderFilterButtonHitTest : public TcxCustomGridColumnHitTest {
  RTL_CLASS(TcxGridColumnHeaderFilterButtonHitTest, TcxCustomGridColumnHitTest)
public:
  int32_t GetHitTestCode() const override { return htColumnHeaderFilterButton; }
};

// The band around a row's bottom line in the indicator, where a drag sizes the row.
class TcxGridRowSizingEdgeHitTest : public TcxGridRecordHitTest {
  RTL_CLASS(TcxGridRowSizingEdgeHitTest, TcxGridRecordHitTest)
public:
  int32_t GetHitTestCode() const override { return htRowSizingEdge; }
  TCursor GetCursor() const override { return crcxGridVertSize; }
  bool CanClick() const override { return false; }
  // A press here sizes the row (TcxGridRowSizingObject).
  TClass GetDragAndDropObjectClass() const override;
};

class TcxGridRowIndicatorHitTest : public TcxGridRecordHitTest {
  RTL_CLASS(TcxGridRowIndicatorHitTest, TcxGridRecordHitTest)
public:
  int32_t GetHitTestCode() const override { return htRowIndicator; }
  // The controller's multi-select state when the hit test was made.
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }

private:
  bool FMultiSelect = false;
};

// A band above or below the records (group-by box, header, footer): it adds itself to its view info's parts
// when made and leaves them when freed; parts made earlier lie farther from the records.
class TcxCustomGridPartViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxCustomGridPartViewInfo, TcxCustomGridViewCellViewInfo)
public:
  static constexpr int32_t paTop = 0;
  static constexpr int32_t paBottom = 1;
  explicit TcxCustomGridPartViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TcxCustomGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  // The height of the last calculation, 0 while hidden.
  int32_t Height() const { return FHeight; }
  int32_t Index() const;
  void SetIndex(int32_t Value);

  virtual void GetPartBounds(RECT& R);
  virtual void CalculateInvisible();
  virtual void CalculateVisible();
  virtual int32_t GetAlignment() = 0;
  // Spans the whole client width (else it is as wide as its own width).
  virtual bool IsAutoWidth() = 0;
  virtual bool IsPart() { return true; }
  // Moves with the horizontal scroll position.
  virtual bool IsScrollable() = 0;
  // Whether the part is shown at all.
  virtual bool IsShown() = 0;
  void MainCalculate();
  TcxCustomGridCellPainterClass GetPainterClass() override;
  // The view's OnCustomDrawPartBackground may paint the part's background instead.
  bool HasCustomDrawBackground() override;
  bool DoCustomDrawBackground(TcxCanvas* ACanvas) override;

protected:
  int32_t FHeight = 0;

private:
  TcxCustomGridTableViewInfo* FTableViewInfo;
};

class TcxCustomGridPartPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxCustomGridPartPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
};

class TcxNavigatorSiteViewInfo;

class TcxCustomGridTableViewInfo : public TcxCustomGridViewInfo, public IcxNavigatorOwner {
  RTL_CLASS(TcxCustomGridTableViewInfo, TcxCustomGridViewInfo)
public:
  using TcxCustomGridViewInfo::TcxCustomGridViewInfo;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TcxCustomGridTableView* GridView() const { return static_cast<TcxCustomGridTableView*>(TcxCustomGridViewInfo::GridView()); }
  void CreateViewInfos() override;
  void DestroyViewInfos(bool AIsRecreating) override;
  void Calculate() override;
  TcxCustomGridHitTest* GetHitTest(POINT P) override;

  int32_t PartCount() const { return static_cast<int32_t>(FParts.size()); }
  TcxCustomGridPartViewInfo* Parts(int32_t AIndex) const { return FParts[static_cast<size_t>(AIndex)]; }
  void AddPart(TcxCustomGridPartViewInfo* APart) { FParts.push_back(APart); }
  void RemovePart(TcxCustomGridPartViewInfo* APart);
  void MovePart(TcxCustomGridPartViewInfo* APart, int32_t AIndex);
  TcxCustomGridRecordsViewInfo* RecordsViewInfo() const { return FRecordsViewInfo; }

  // The records view info of the view's kind (the class getter of the records area).
  virtual TcxCustomGridRecordsViewInfo* CreateRecordsViewInfo() = 0;
  virtual void GetPartBounds(TcxCustomGridPartViewInfo* APart, RECT& R);
  // The site's client bounds less the parts above and below.
  virtual RECT GetRecordsAreaBounds();
  virtual RECT GetVisibleContentBounds() { return GetRecordsAreaBounds(); }
  virtual RECT GetEditingAreaBounds() { return GetVisibleContentBounds(); }
  virtual RECT GetHintAreaBounds() { return GetVisibleContentBounds(); }
  // Rows a page holds; -1: no count.
  virtual int32_t GetRecordsPerPage() { return -1; }
  virtual int32_t GetNonRecordsAreaHeight(bool AWithScrollBar);
  virtual bool IsRecordsAreaEmpty();
  int32_t GetPartsHeight(int32_t AAlignment);
  // The bounds of the site's client area that the parts share (fixed at the start of a calculation).
  const RECT& BaseClientBounds() const { return FBaseClientBounds; }
  // The controller's top record index, or the view info's own while that is set.
  int32_t TopRecordIndex() const;
  // A top record of the view info's own (-1: none): the next calculations lay the records out from it
  // without touching the controller, the scroll bars, the site or the in-place editor.
  int32_t OwnTopRecordIndex() const { return FOwnTopRecordIndex; }
  void SetOwnTopRecordIndex(int32_t Value) { FOwnTopRecordIndex = Value; }
  bool GetIsInternalUse() override { return FOwnTopRecordIndex != -1 || inherited::GetIsInternalUse(); }
  // The height of the view showing ACount records, and the height for at most AMaxHeight that shows whole
  // records (the table view answers; 0 and AMaxHeight here).
  virtual int32_t GetHeightForRecordCount(int32_t ACount) { (void)ACount; return 0; }
  virtual int32_t GetHeightForMaxHeight(int32_t AMaxHeight, bool AAddOneRecord) { (void)AAddOneRecord; return AMaxHeight; }
  // Records run downwards from the top record.
  bool RecordsDirectionDown() const { return true; }
  // The filter box, the part farthest from the records on its side.
  TcxCustomGridPartViewInfo* FilterViewInfo() const { return FFilterViewInfo; }
  // After the picture was moved by pixels: the focused record paints again where it now is.
  void InvalidateFocusFrame();

  // ---- the data navigator at the left end of the horizontal scroll bar ----
  TcxNavigatorSiteViewInfo* NavigatorSiteViewInfo() const { return FNavigatorSiteViewInfo; }
  TcxNavigatorViewInfo* NavigatorViewInfo() const { return FNavigatorViewInfo; }
  // The navigator's size as last measured.
  SIZE NavigatorSize() const { return FNavigatorSize; }
  bool IsNavigatorSiteVisible();
  virtual int32_t GetNavigatorOffset();
  virtual RECT GetNavigatorSiteBounds();
  // The site less the gap to the scroll bar.
  virtual RECT GetNavigatorBounds();
  void NavigatorButtonsChanged();
  void AdjustHScrollBarBounds(RECT& R) override;

  // IcxNavigatorOwner
  void NotifyChanged(int32_t AChangeKind) override;
  RECT GetBounds() override { return GetNavigatorBounds(); }
  using TcxCustomGridViewInfo::GetBounds;
  TcxCustomNavigatorButtons* GetButtons() override;
  TCanvas* GetCanvas() override;
  TWinControl* GetControl() override;
  bool IsFocused() override { return false; }
  TcxLookAndFeel* GetLookAndFeel() override;
  TComponent* GetOwnerComponent() override;
  bool ShowsHints() override;
  bool IsTabStop() override { return false; }
  void RefreshStates() override;
  void InvalidateLayout() override { NavigatorButtonsChanged(); }

protected:
  RECT FBaseClientBounds{};

private:
  void CalculateNavigator();
  TcxNavigatorSiteViewInfo* FNavigatorSiteViewInfo = nullptr;
  TcxNavigatorViewInfo* FNavigatorViewInfo = nullptr;
  SIZE FNavigatorSize{};
  std::vector<TcxCustomGridPartViewInfo*> FParts;
  TcxCustomGridRecordsViewInfo* FRecordsViewInfo = nullptr;
  TcxCustomGridPartViewInfo* FFilterViewInfo = nullptr;
  int32_t FOwnTopRecordIndex = -1;
};

// The cell that carries the data navigator left of the horizontal scroll bar: the navigator, then the gap to
// the bar; it routes the mouse to the navigator.
class TcxNavigatorSiteViewInfo : public TcxCustomGridViewCellViewInfo {
  RTL_CLASS(TcxNavigatorSiteViewInfo, TcxCustomGridViewCellViewInfo)
public:
  explicit TcxNavigatorSiteViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo)
      : TcxCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}
  TcxCustomGridTableViewInfo* TableViewInfo() const { return FTableViewInfo; }
  TcxNavigatorViewInfo* NavigatorViewInfo() const { return FTableViewInfo->NavigatorViewInfo(); }

  int32_t CalculateHeight() override { return 0; }
  int32_t CalculateWidth() override;
  int32_t GetWidth() override { return CalculateWidth(); }
  TClass GetHitTestClass() override { return TcxGridNavigatorHitTest::StaticClass(); }
  bool HandlesMouse() override { return true; }
  bool CapturesMouseWhenPressed() override { return true; }
  TcxCustomGridCellPainterClass GetPainterClass() override;
  bool GetVisible() override;
  bool IsHitTestVisible() override { return GetVisible(); }
  void GetViewParams(TcxViewParamsRec& AParams) override { AParams.Color = clBtnFace; }
  void MouseLeftArea() override;
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;
  bool MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) override;
  bool MouseUp(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

private:
  TcxCustomGridTableViewInfo* FTableViewInfo;
};

class TcxNavigatorSitePainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxNavigatorSitePainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  bool ExcludesFromClipping() override { return true; }
};
