#pragma once
// A details site: the area that shows the children of one level, the view of the active child level inside
// a frame. The grid has one for its root level, covering its content (TcxGridTopDetailsSiteViewInfo); the
// expanded master rows of the table views get theirs from the same base. Tab strips for levels with
// DetailTabsPosition other than dtpNone hook in through GetTabsViewInfoClass; this base lays out the frame and
// the active view.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/base/cxClasses.h"
#include "ui/base/cxLookAndFeelPainters.h"
#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridCommon.h"

class TcxCanvas;
class TcxCustomGridHitTest;
class TcxCustomGridRecord;
class TcxCustomGridView;
class TcxCustomGrid;
class TcxGridDetailsSiteTabHitTest;
class TcxGridLevel;
class TcxCustomGridDetailsSiteTabsViewInfo;
class TcxCustomGridDetailsSiteViewInfo;

using TcxCustomGridDetailsSiteTabsViewInfoClass =
    TcxGridClassRef<TcxCustomGridDetailsSiteTabsViewInfo, TcxCustomGridDetailsSiteViewInfo*>;

class TcxCustomGridDetailsSiteViewInfo : public TcxComponent {
  RTL_CLASS(TcxCustomGridDetailsSiteViewInfo, TcxComponent)
public:
  // A site is made for a level and belongs to its maker (no owner).
  using VirtualCtorArg = TcxGridLevel*;
  explicit TcxCustomGridDetailsSiteViewInfo(TcxGridLevel* ALevel) : TcxComponent(nullptr), FLevel(ALevel) {}
  // Makes the tab strip the level asks for.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TcxGridLevel* Level() const { return FLevel; }
  TcxCustomGridDetailsSiteTabsViewInfo* TabsViewInfo() const { return FTabsViewInfo; }
  const RECT& Bounds() const { return FBounds; }
  bool FullyVisible() { return GetFullyVisible(); }
  int32_t NormalHeight() { return GetNormalHeight(); }
  // The active view, fetched once and forgotten when it is freed; a view being destroyed counts as none.
  TcxCustomGridView* ActiveGridView();
  bool HasActiveGridView() { return ActiveGridView() != nullptr; }

  virtual int32_t CalculateHeight();
  virtual int32_t CalculateWidth();
  virtual TColor GetBackgroundColor();
  virtual TcxCanvas* GetCanvas() = 0;
  virtual void GetClientBounds(RECT& R);
  virtual int32_t GetEmptyClientHeight() { return 100; }
  virtual int32_t GetEmptyClientWidth() { return 200; }
  virtual TColor GetFrameColor();
  virtual int32_t GetFrameWidth();
  virtual bool GetFullyVisible() { return FFullyVisible; }
  virtual int32_t GetHeight() { return CalculateHeight(); }
  virtual TcxCustomLookAndFeelPainterClass GetLookAndFeelPainter() = 0;
  virtual TcxCustomGridRecord* GetMasterRecord() = 0;
  virtual int32_t GetMaxHeight() = 0;
  virtual int32_t GetMaxNormalHeight() { return 2147483647; }
  virtual int32_t GetMaxWidth() = 0;
  virtual int32_t GetMinWidth() { return GetMaxWidth(); }
  virtual int32_t GetNormalHeight() { return FNormalHeight; }
  virtual int32_t GetWidth() { return CalculateWidth(); }
  // The tab strip of the level's DetailTabsPosition (none for dtpNone).
  virtual TcxCustomGridDetailsSiteTabsViewInfoClass GetTabsViewInfoClass();
  virtual TcxCustomGridView* GetActiveGridView() = 0;
  virtual TcxGridLevel* GetActiveLevel() = 0;
  virtual bool IsVisible() { return true; }
  virtual void InitTabHitTest(TcxGridDetailsSiteTabHitTest* AHitTest) = 0;
  // Lays the site out at (ALeft, ATop) and runs the active view's main calculation in the client bounds.
  virtual void Calculate(int32_t ALeft, int32_t ATop);
  virtual void SetActiveLevel(TcxGridLevel* ALevel) = 0;
  virtual TcxCustomGridHitTest* GetHitTest(POINT P);
  virtual void UpdateViewSiteVisibility(bool ACheckVisible);

  // The client bounds grown by the frame width on every side.
  void GetFrameBounds(RECT& R);
  void Paint(TcxCanvas* ACanvas);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void GetSizeOverhead(int32_t& AWidth, int32_t& AHeight);
  TcxGridLevel* FLevel;
  TcxCustomGridDetailsSiteTabsViewInfo* FTabsViewInfo = nullptr;
  RECT FBounds{};
  bool FFullyVisible = true;
  int32_t FNormalHeight = 0;
  TcxCustomGridView* FActiveGridView = nullptr;
  bool FActiveGridViewAssigned = false;
};

// The grid's root site: the grid's content rectangle, its active level and view.
class TcxGridTopDetailsSiteViewInfo : public TcxCustomGridDetailsSiteViewInfo {
  RTL_CLASS(TcxGridTopDetailsSiteViewInfo, TcxCustomGridDetailsSiteViewInfo)
public:
  using TcxCustomGridDetailsSiteViewInfo::TcxCustomGridDetailsSiteViewInfo;
  TcxCustomGrid* Control() const;
  int32_t CalculateHeight() override { return GetMaxHeight(); }
  int32_t CalculateWidth() override { return GetMaxWidth(); }
  TcxCanvas* GetCanvas() override;
  TcxCustomLookAndFeelPainterClass GetLookAndFeelPainter() override;
  TcxCustomGridRecord* GetMasterRecord() override { return nullptr; }
  int32_t GetMaxHeight() override;
  int32_t GetMaxWidth() override;
  TcxCustomGridView* GetActiveGridView() override;
  TcxGridLevel* GetActiveLevel() override;
  void InitTabHitTest(TcxGridDetailsSiteTabHitTest* AHitTest) override;
  void SetActiveLevel(TcxGridLevel* ALevel) override;
  void UpdateViewSiteVisibility(bool ACheckVisible) override;
};

// Paints a details site: its frame, its tabs, its client area; then keeps the site out of the clip region.
class TcxGridDetailsSitePainter : public TObject {
  RTL_CLASS(TcxGridDetailsSitePainter, TObject)
public:
  TcxGridDetailsSitePainter(TcxCanvas* ACanvas, TcxCustomGridDetailsSiteViewInfo* AViewInfo)
      : FCanvas(ACanvas), FViewInfo(AViewInfo) {}
  virtual void DrawBackground();
  virtual void DrawFrame();
  virtual void DrawTabs();
  virtual void Paint();
  TcxCanvas* Canvas() const { return FCanvas; }
  TcxCustomGridDetailsSiteViewInfo* ViewInfo() const { return FViewInfo; }

private:
  TcxCanvas* FCanvas;
  TcxCustomGridDetailsSiteViewInfo* FViewInfo;
};

// ---- the tab strip ---------------------------------------------------------------------------------------------

class TcxCustomGridDetailsSiteTabViewInfo;
using TcxCustomGridDetailsSiteTabViewInfoClass =
    TcxGridClassRef<TcxCustomGridDetailsSiteTabViewInfo, TcxCustomGridDetailsSiteTabsViewInfo*, TcxGridLevel*>;

// One tab per visible child level of the site's level; the active one stands out and joins the view's frame.
class TcxCustomGridDetailsSiteTabsViewInfo : public TObject {
  RTL_CLASS(TcxCustomGridDetailsSiteTabsViewInfo, TObject)
public:
  explicit TcxCustomGridDetailsSiteTabsViewInfo(TcxCustomGridDetailsSiteViewInfo* ASite) : FSite(ASite) {}
  // Makes the tabs (in the levels' visible order).
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TcxCustomGridDetailsSiteViewInfo* Site() const { return FSite; }
  const RECT& Bounds() const { return FBounds; }
  int32_t Count() const { return static_cast<int32_t>(FTabs.size()); }
  TcxCustomGridDetailsSiteTabViewInfo* Tabs(int32_t AIndex) const { return FTabs.at(static_cast<size_t>(AIndex)); }
  // Measured on first request and kept for the strip's life.
  int32_t Height();
  int32_t Width();
  // Across the strip: the width of a vertical strip, the height of a horizontal one.
  int32_t Thickness() { return IsVertical() ? Width() : Height(); }
  int32_t TabExtent() { return Thickness() - 5; }
  // The largest tab thickness + 5, and the active tab offset when there are two tabs or more.
  int32_t CalculateThickness();
  // 4 and the sum of the tab lengths.
  int32_t CalculateLength();

  virtual int32_t CalculateHeight() = 0;
  virtual int32_t CalculateWidth() = 0;
  virtual void AdjustSiteHeight(int32_t& AHeight) { (void)AHeight; }
  virtual void AdjustSiteWidth(int32_t& AWidth) { (void)AWidth; }
  virtual int32_t GetActiveTabOffset() = 0;
  virtual TColor GetBackgroundColor();
  virtual bool IsVertical() = 0;
  virtual TcxCustomGridDetailsSiteTabViewInfoClass GetTabClass() = 0;
  virtual int32_t GetTabLength(TcxCustomGridDetailsSiteTabViewInfo* ATab) = 0;
  virtual int32_t GetTabThickness(TcxCustomGridDetailsSiteTabViewInfo* ATab) = 0;
  virtual TcxBorders GetRootBorders() = 0;
  virtual void GetRootBounds(RECT& R) = 0;
  virtual void Calculate(const RECT& R);
  virtual void AdjustClientBounds(RECT& R) = 0;
  virtual TcxCustomGridHitTest* GetHitTest(POINT P);
  void Paint(TcxCanvas* ACanvas);

protected:
  RECT FBounds{};

private:
  TcxCustomGridDetailsSiteViewInfo* FSite;
  std::vector<TcxCustomGridDetailsSiteTabViewInfo*> FTabs;
  int32_t FHeight = -1;
  int32_t FWidth = -1;
};

class TcxGridDetailsSiteLeftTabsViewInfo : public TcxCustomGridDetailsSiteTabsViewInfo {
  RTL_CLASS(TcxGridDetailsSiteLeftTabsViewInfo, TcxCustomGridDetailsSiteTabsViewInfo)
public:
  using TcxCustomGridDetailsSiteTabsViewInfo::TcxCustomGridDetailsSiteTabsViewInfo;
  int32_t CalculateHeight() override { return CalculateLength(); }
  int32_t CalculateWidth() override { return CalculateThickness(); }
  void AdjustSiteHeight(int32_t& AHeight) override { AHeight = std::max(AHeight, Height()); }
  int32_t GetActiveTabOffset() override { return 3; }
  bool IsVertical() override { return true; }
  TcxCustomGridDetailsSiteTabViewInfoClass GetTabClass() override;
  int32_t GetTabLength(TcxCustomGridDetailsSiteTabViewInfo* ATab) override;
  int32_t GetTabThickness(TcxCustomGridDetailsSiteTabViewInfo* ATab) override;
  TcxBorders GetRootBorders() override { return TcxBorders{bLeft, bTop, bBottom}; }
  void GetRootBounds(RECT& R) override;
  void Calculate(const RECT& R) override;
  void AdjustClientBounds(RECT& R) override { R.left += Width(); }
};

class TcxGridDetailsSiteTopTabsViewInfo : public TcxCustomGridDetailsSiteTabsViewInfo {
  RTL_CLASS(TcxGridDetailsSiteTopTabsViewInfo, TcxCustomGridDetailsSiteTabsViewInfo)
public:
  using TcxCustomGridDetailsSiteTabsViewInfo::TcxCustomGridDetailsSiteTabsViewInfo;
  int32_t CalculateHeight() override { return CalculateThickness(); }
  int32_t CalculateWidth() override { return CalculateLength(); }
  void AdjustSiteWidth(int32_t& AWidth) override { AWidth = std::max(AWidth, Width()); }
  int32_t GetActiveTabOffset() override { return 2; }
  bool IsVertical() override { return false; }
  TcxCustomGridDetailsSiteTabViewInfoClass GetTabClass() override;
  int32_t GetTabLength(TcxCustomGridDetailsSiteTabViewInfo* ATab) override;
  int32_t GetTabThickness(TcxCustomGridDetailsSiteTabViewInfo* ATab) override;
  TcxBorders GetRootBorders() override { return TcxBorders{bLeft, bTop, bRight}; }
  void GetRootBounds(RECT& R) override;
  void Calculate(const RECT& R) override;
  void AdjustClientBounds(RECT& R) override { R.top += Height(); }
};

// A tab: the level's caption in the level's tab style, framed by the look-and-feel painter.
class TcxCustomGridDetailsSiteTabViewInfo : public TcxCustomGridCellViewInfo {
  RTL_CLASS(TcxCustomGridDetailsSiteTabViewInfo, TcxCustomGridCellViewInfo)
public:
  TcxCustomGridDetailsSiteTabViewInfo(TcxCustomGridDetailsSiteTabsViewInfo* ATabsViewInfo, TcxGridLevel* ALevel);
  TcxCustomGridDetailsSiteTabsViewInfo* TabsViewInfo() const { return FTabsViewInfo; }
  TcxCustomGridDetailsSiteViewInfo* SiteViewInfo() const { return FTabsViewInfo->Site(); }
  TcxGridLevel* Level() const { return FLevel; }
  int32_t Index() const { return FIndex; }
  bool IsActive();
  bool IsVertical() { return FTabsViewInfo->IsVertical(); }
  // The first tab, or the one after an inactive tab; the last tab, or the one before an inactive tab.
  bool FirstOrAfterInactive();
  bool LastOrBeforeInactive();
  // The present borders' widths on the two sides across (top and bottom) or along (left and right).
  int32_t BorderSizes(TcxBorder AFirst, TcxBorder ASecond);

  virtual TcxButtonState GetPaintState();
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  int32_t GetBorderWidth(TcxBorder ABorder) override;
  TcxCanvas* GetCanvas() override;
  TClass GetHitTestClass() override;
  bool HandlesMouse() override;
  TcxCustomGridCellPainterClass GetPainterClass() override;
  void GetText(String& AText) override;
  void GetTextAreaBounds(RECT& R) override;
  void GetViewParams(TcxViewParamsRec& AParams) override;
  void PrepareHitTest(TcxCustomGridHitTest* AHitTest) override;
  bool MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) override;

private:
  TcxCustomGridDetailsSiteTabsViewInfo* FTabsViewInfo;
  TcxGridLevel* FLevel;
  int32_t FIndex;
};

class TcxGridDetailsSiteLeftTabViewInfo : public TcxCustomGridDetailsSiteTabViewInfo {
  RTL_CLASS(TcxGridDetailsSiteLeftTabViewInfo, TcxCustomGridDetailsSiteTabViewInfo)
public:
  using TcxCustomGridDetailsSiteTabViewInfo::TcxCustomGridDetailsSiteTabViewInfo;
  TcxBorders GetBorders() override;
  TcxAlignmentVert GetAlignmentVert() override { return vaCenter; }
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
};

class TcxGridDetailsSiteTopTabViewInfo : public TcxCustomGridDetailsSiteTabViewInfo {
  RTL_CLASS(TcxGridDetailsSiteTopTabViewInfo, TcxCustomGridDetailsSiteTabViewInfo)
public:
  using TcxCustomGridDetailsSiteTabViewInfo::TcxCustomGridDetailsSiteTabViewInfo;
  TcxBorders GetBorders() override;
  int32_t CalculateHeight() override;
  int32_t CalculateWidth() override;
  void Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth = -1, int32_t AHeight = -1) override;
};

class TcxGridDetailsSiteTabsPainter : public TObject {
  RTL_CLASS(TcxGridDetailsSiteTabsPainter, TObject)
public:
  TcxGridDetailsSiteTabsPainter(TcxCanvas* ACanvas, TcxCustomGridDetailsSiteTabsViewInfo* AViewInfo)
      : FCanvas(ACanvas), FViewInfo(AViewInfo) {}
  virtual void DrawBackground();
  virtual void DrawTabs();
  virtual void DrawRoot();
  virtual void Paint();

private:
  TcxCanvas* FCanvas;
  TcxCustomGridDetailsSiteTabsViewInfo* FViewInfo;
};

// Themed painters draw whole tabs; the others frame the cell's own fill and text.
class TcxGridDetailsSiteTabPainter : public TcxCustomGridCellPainter {
  RTL_CLASS(TcxGridDetailsSiteTabPainter, TcxCustomGridCellPainter)
public:
  using TcxCustomGridCellPainter::TcxCustomGridCellPainter;
  void DrawBorder(TcxBorder ABorder) override;
  void DrawContent() override;
};
