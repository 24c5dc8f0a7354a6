// The details site: the frame and client area of a level's detail area with the active view laid out inside,
// and the grid's root site.

#include "ui/grid/cxGridDetailsSite.h"

#include <algorithm>

#include "rtl/ScopeExit.h"
#include "ui/base/cxGraphics.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomView.h"
#include "ui/grid/cxGridCustomViewController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridLevel.h"

// ---- TcxCustomGridDetailsSiteViewInfo --------------------------------------------------------------------------

void TcxCustomGridDetailsSiteViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // GetTabsViewInfoClass is virtual, so it is asked here and not in the constructor, where an
  // override in a derived class would not be reached yet. An empty class reference tests false and
  // leaves FTabsViewInfo null, which is why the other methods check it before use.
  if (TcxCustomGridDetailsSiteTabsViewInfoClass tabsClass = GetTabsViewInfoClass()) FTabsViewInfo = tabsClass.Create(this);
}

TcxCustomGridDetailsSiteTabsViewInfoClass TcxCustomGridDetailsSiteViewInfo::GetTabsViewInfoClass() {
  // A site without a level is treated like dtpNone. Positions other than left and top end in the
  // default branch and give an empty class reference, so no strip is made.
  switch (FLevel ? FLevel->Options()->DetailTabsPosition() : dtpNone) {
    case dtpLeft:
      return TcxCustomGridDetailsSiteTabsViewInfoClass::Of<TcxGridDetailsSiteLeftTabsViewInfo>();
    case dtpTop:
      return TcxCustomGridDetailsSiteTabsViewInfoClass::Of<TcxGridDetailsSiteTopTabsViewInfo>();
    default:
      return TcxCustomGridDetailsSiteTabsViewInfoClass();
  }
}

void TcxCustomGridDetailsSiteViewInfo::BeforeDestruction() {
  // The strip goes first, while the site is still whole: its tabs reach the level, the canvas and
  // the look-and-feel painter through this site. The free notification is then withdrawn, so that
  // the view does not keep a reference to a site that is gone.
  FreeAndNil(FTabsViewInfo);
  if (FActiveGridView) FActiveGridView->RemoveFreeNotification(this);
  FActiveGridView = nullptr;
  inherited::BeforeDestruction();
}

void TcxCustomGridDetailsSiteViewInfo::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The view can be freed before the site. Clearing the pointer here keeps ActiveGridView from
  // calling IsDestroying on a freed object.
  if (Operation == opRemove && AComponent == FActiveGridView) FActiveGridView = nullptr;
}

// The flag, not the pointer, records that the fetch was made. A null answer is therefore kept as
// well, and once Notification has cleared the pointer the site goes on without a view instead of
// asking GetActiveGridView again. Code that needs another view shown needs another site.
TcxCustomGridView* TcxCustomGridDetailsSiteViewInfo::ActiveGridView() {
  if (!FActiveGridViewAssigned) {
    FActiveGridViewAssigned = true;
    FActiveGridView = GetActiveGridView();
    if (FActiveGridView) FActiveGridView->FreeNotification(this);
  }
  return FActiveGridView && !FActiveGridView->IsDestroying() ? FActiveGridView : nullptr;
}

// Gives what the site needs beyond the view's own area. With a frame of 1 and a top strip 27 high
// the result is a width of 2 and a height of 29; a left strip adds its width instead.
void TcxCustomGridDetailsSiteViewInfo::GetSizeOverhead(int32_t& AWidth, int32_t& AHeight) {
  // The frame on both sides and the tab strip's thickness (measured, not laid out: the site may have no
  // bounds yet).
  AWidth = AHeight = 2 * GetFrameWidth();
  if (!FTabsViewInfo) return;
  if (FTabsViewInfo->IsVertical())
    AWidth += FTabsViewInfo->Width();
  else
    AHeight += FTabsViewInfo->Height();
}

// Measures the view in the space left after the overhead, then derives two results: the returned
// height, limited by GetMaxHeight, and FNormalHeight, which may exceed it. GetNormalHeight and
// GetFullyVisible just read what the last run of this method stored, so they are current only
// after it.
int32_t TcxCustomGridDetailsSiteViewInfo::CalculateHeight() {
  int32_t widthOverhead, overhead;
  GetSizeOverhead(widthOverhead, overhead);
  int32_t height = 0;
  if (TcxCustomGridView* view = ActiveGridView()) {
    // The view is offered the inner size, and the overhead is added back below. Leaving out either
    // step would count the frame and strip twice or not at all.
    const SIZE maxSize{GetMaxWidth() - widthOverhead, GetMaxHeight() - overhead};
    bool fullyVisible = true;
    view->ViewInfo()->MeasureHeight(maxSize, height, fullyVisible);
    FFullyVisible = fullyVisible;
  } else {
    FFullyVisible = true;
    height = GetEmptyClientHeight();
  }
  height += overhead;
  // Runs after the overhead is added, since the strip compares outer heights: a left strip raises
  // the site to its own length when the view is shorter than the tabs.
  if (FTabsViewInfo) FTabsViewInfo->AdjustSiteHeight(height);
  FNormalHeight = std::min(height, GetMaxNormalHeight());
  // A fully visible view gets its own height, held between 0 and the maximum; otherwise the site
  // takes the whole maximum. With a maximum of 300 and an outer height of 122, a fully visible
  // view gives 122, a partly visible one 300.
  if (FFullyVisible)
    height = std::max(std::min(height, GetMaxHeight()), 0);
  else
    height = GetMaxHeight();
  // Keeps the normal height from falling below the height returned. In the partly visible case
  // above, FNormalHeight is first 122 and is raised here to 300.
  if (FNormalHeight < height) FNormalHeight = height;
  return height;
}

int32_t TcxCustomGridDetailsSiteViewInfo::CalculateWidth() {
  int32_t overhead, heightOverhead;
  GetSizeOverhead(overhead, heightOverhead);
  int32_t width = 0;
  if (TcxCustomGridView* view = ActiveGridView())
    view->ViewInfo()->MeasureWidth(SIZE{GetMaxWidth() - overhead, GetMaxHeight() - heightOverhead}, width);
  else
    width = GetEmptyClientWidth();
  width += overhead;
  if (FTabsViewInfo) FTabsViewInfo->AdjustSiteWidth(width);
  // The maximum is applied last and so wins over a larger minimum. GetMinWidth returns GetMaxWidth
  // unless overridden, which makes the site take the full width whatever the view measured.
  width = std::max(width, GetMinWidth());
  return std::min(width, GetMaxWidth());
}

TColor TcxCustomGridDetailsSiteViewInfo::GetBackgroundColor() {
  TcxCustomGrid* grid = FLevel ? FLevel->Control() : nullptr;
  return grid ? grid->Color() : clBtnFace;
}

// The strip's side is cut off first, then the frame on four sides. Bounds of (0, 0, 200, 100) with
// a top strip 27 high and a frame of 1 give (1, 28, 199, 99). The strip's measured size is used,
// so this needs FBounds but not a strip that is already laid out.
void TcxCustomGridDetailsSiteViewInfo::GetClientBounds(RECT& R) {
  R = FBounds;
  if (FTabsViewInfo) FTabsViewInfo->AdjustClientBounds(R);
  const int32_t frame = GetFrameWidth();
  InflateRect(&R, -frame, -frame);
}

TColor TcxCustomGridDetailsSiteViewInfo::GetFrameColor() { return FLevel->Options()->GetDetailFrameColor(); }

int32_t TcxCustomGridDetailsSiteViewInfo::GetFrameWidth() { return FLevel->Options()->DetailFrameWidth(); }

// Works outwards from the client bounds, so the frame surrounds the view and leaves the strip
// outside. In the same example the result is (0, 27, 200, 100).
void TcxCustomGridDetailsSiteViewInfo::GetFrameBounds(RECT& R) {
  GetClientBounds(R);
  const int32_t frame = GetFrameWidth();
  InflateRect(&R, frame, frame);
}

void TcxCustomGridDetailsSiteViewInfo::Calculate(int32_t ALeft, int32_t ATop) {
  // Width and height are measured here, before anything is placed. FBounds must be set first,
  // because the strip is laid out in it and GetClientBounds starts from it.
  FBounds = RECT{ALeft, ATop, ALeft + GetWidth(), ATop + GetHeight()};
  if (FTabsViewInfo) FTabsViewInfo->Calculate(FBounds);
  if (TcxCustomGridView* view = ActiveGridView()) {
    RECT client;
    GetClientBounds(client);
    view->ViewInfo()->MainCalculate(client);
  }
}

TcxCustomGridHitTest* TcxCustomGridDetailsSiteViewInfo::GetHitTest(POINT P) {
  // Tabs are asked first, in the coordinates of P as given. Null means that neither a tab nor a
  // view answers for the point.
  if (FTabsViewInfo)
    if (TcxCustomGridHitTest* hitTest = FTabsViewInfo->GetHitTest(P)) return hitTest;
  TcxCustomGridView* view = ActiveGridView();
  if (!view) return nullptr;
  TcxGridSite* site = view->Site();
  // The view tests points relative to its own site window, so the window's position is subtracted:
  // with the site at (10, 40), the point (15, 50) becomes (5, 10).
  return view->ViewInfo()->GetHitTest(POINT{P.x - site->Left(), P.y - site->Top()});
}

void TcxCustomGridDetailsSiteViewInfo::UpdateViewSiteVisibility(bool ACheckVisible) {
  if (TcxCustomGridView* view = ActiveGridView()) view->ViewInfo()->UpdateSiteVisibility(ACheckVisible);
}

void TcxCustomGridDetailsSiteViewInfo::Paint(TcxCanvas* ACanvas) {
  TcxGridDetailsSitePainter painter(ACanvas, this);
  painter.Paint();
}

// ---- TcxGridTopDetailsSiteViewInfo -------------------------------------------------------------------------------

TcxCustomGrid* TcxGridTopDetailsSiteViewInfo::Control() const { return Level()->Control(); }

TcxCanvas* TcxGridTopDetailsSiteViewInfo::GetCanvas() { return Control()->GetDrawingCanvas(); }

TcxCustomLookAndFeelPainterClass TcxGridTopDetailsSiteViewInfo::GetLookAndFeelPainter() {
  return Control()->LookAndFeel()->GetPainterClass();
}

// CalculateHeight and CalculateWidth of this class return these maximums directly, so the root
// site fills the grid's content rectangle and the base's measuring of the view is not used for it.
int32_t TcxGridTopDetailsSiteViewInfo::GetMaxHeight() {
  const RECT content = Control()->ContentRect();
  return content.bottom - content.top;
}

int32_t TcxGridTopDetailsSiteViewInfo::GetMaxWidth() {
  const RECT content = Control()->ContentRect();
  return content.right - content.left;
}

TcxCustomGridView* TcxGridTopDetailsSiteViewInfo::GetActiveGridView() { return Control()->ActiveView(); }

TcxGridLevel* TcxGridTopDetailsSiteViewInfo::GetActiveLevel() { return Control()->ActiveLevel(); }

void TcxGridTopDetailsSiteViewInfo::InitTabHitTest(TcxGridDetailsSiteTabHitTest* AHitTest) { AHitTest->SetOwner(Control()); }

void TcxGridTopDetailsSiteViewInfo::SetActiveLevel(TcxGridLevel* ALevel) { Control()->SetActiveLevel(ALevel); }

void TcxGridTopDetailsSiteViewInfo::UpdateViewSiteVisibility(bool ACheckVisible) {
  // While the grid is being destroyed its views are left alone; the base method would otherwise
  // reach into the active view during the teardown.
  if (!Control()->IsDestroying()) inherited::UpdateViewSiteVisibility(ACheckVisible);
}

// ---- TcxGridDetailsSitePainter -----------------------------------------------------------------------------------

void TcxGridDetailsSitePainter::DrawFrame() {
  RECT r;
  FViewInfo->GetFrameBounds(r);
  FCanvas->FrameRect(r, FViewInfo->GetFrameColor(), FViewInfo->GetFrameWidth());
}

void TcxGridDetailsSitePainter::DrawBackground() {
  RECT r;
  FViewInfo->GetClientBounds(r);
  FCanvas->SetBrushColor(FViewInfo->GetBackgroundColor());
  FCanvas->FillRect(r);
}

void TcxGridDetailsSitePainter::DrawTabs() {
  TcxCustomGridDetailsSiteTabsViewInfo* tabs = FViewInfo->TabsViewInfo();
  if (!tabs) return;
  TcxRegion* saved = FCanvas->GetClipRegion();
  // Puts the old clip region back on leaving the method, even when painting a tab throws, so the
  // background drawn next is not cut to the strip.
  ScopeExit restore([&] { FCanvas->SetClipRegion(saved, rcmCopy); });
  // Tabs that do not fit the strip's bounds are cut off here instead of running into their
  // surroundings.
  FCanvas->IntersectClip(tabs->Bounds());
  tabs->Paint(FCanvas);
}

void TcxGridDetailsSitePainter::Paint() {
  if (FViewInfo->GetFrameWidth() != 0) DrawFrame();
  DrawTabs();
  DrawBackground();
  // Comes last, as it also blocks further drawing by this painter. Whatever is drawn later on the
  // same canvas then leaves the whole site, strip included, untouched.
  FCanvas->ExcludeFromClip(FViewInfo->Bounds());
}

// ---- the tab strip -------------------------------------------------------------------------------------------------

void TcxCustomGridDetailsSiteTabsViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // A strip exists only for a site with a level, because GetTabsViewInfoClass returns an empty
  // reference without one; the level is therefore not checked for null.
  TcxGridLevel* level = FSite->Level();
  const TcxCustomGridDetailsSiteTabViewInfoClass tabClass = GetTabClass();
  // The tabs are created in visible order, and a tab takes its index from VisibleIndex. The
  // neighbour checks rely on that index matching the position in FTabs. The list is filled once,
  // so a level shown or hidden later needs a new strip.
  for (int32_t i = 0; i < level->VisibleCount(); ++i) FTabs.push_back(tabClass.Create(this, level->VisibleItems(i)));
}

void TcxCustomGridDetailsSiteTabsViewInfo::BeforeDestruction() {
  // The strip owns its tabs and frees them here.
  for (TcxCustomGridDetailsSiteTabViewInfo* tab : FTabs) tab->Free();
  FTabs.clear();
  inherited::BeforeDestruction();
}

int32_t TcxCustomGridDetailsSiteTabsViewInfo::Height() {
  // A negative value means not measured yet. Nothing resets it, so a caption or active level that
  // changes later does not alter the size of this strip.
  if (FHeight < 0) FHeight = CalculateHeight();
  return FHeight;
}

int32_t TcxCustomGridDetailsSiteTabsViewInfo::Width() {
  if (FWidth < 0) FWidth = CalculateWidth();
  return FWidth;
}

// For a top strip with tabs 20 thick, three tabs give 20 + 5 + 2 = 27, and TabExtent then gives
// 22. The extra 2 is room for the active tab to stand out from the inactive ones; a single tab has
// nothing to stand out from and gets none.
int32_t TcxCustomGridDetailsSiteTabsViewInfo::CalculateThickness() {
  int32_t result = 0;
  for (TcxCustomGridDetailsSiteTabViewInfo* tab : FTabs) result = std::max(result, GetTabThickness(tab));
  result += 5;
  if (Count() >= 2) result += GetActiveTabOffset();
  return result;
}

int32_t TcxCustomGridDetailsSiteTabsViewInfo::CalculateLength() {
  // Calculate starts the tabs 2 in from the edge; the 4 covers that inset and an equal one at the
  // far end.
  int32_t result = 4;
  for (TcxCustomGridDetailsSiteTabViewInfo* tab : FTabs) result += GetTabLength(tab);
  return result;
}

TColor TcxCustomGridDetailsSiteTabsViewInfo::GetBackgroundColor() {
  TcxViewParamsRec params;
  // The colour comes from the styles of the site's own level, the parent of the levels on the
  // tabs.
  FSite->Level()->Styles()->ResolveViewParams(TcxGridLevelStyles::lsTabsBackground, nullptr, nullptr, params);
  return params.Color;
}

// Takes the whole site rectangle and places the tabs one after another. The derived classes call
// this first and trim FBounds to the strip afterwards; in the other order the assignment below
// would undo the trimming.
void TcxCustomGridDetailsSiteTabsViewInfo::Calculate(const RECT& R) {
  FBounds = R;
  const bool vertical = IsVertical();
  POINT p{R.left + 2, R.top + 2};
  // The active first tab starts at the strip's edge, so that its frame lines up with the others' outside.
  if (!FTabs.empty() && FTabs.front()->IsActive()) {
    // With a border width of 1, an active first tab starts at 1 instead of 2. Its own length
    // includes extra border widths, see the tabs' length calculation.
    if (vertical)
      p.y -= FTabs.front()->GetBorderWidth(bTop);
    else
      p.x -= FTabs.front()->GetBorderWidth(bLeft);
  }
  for (TcxCustomGridDetailsSiteTabViewInfo* tab : FTabs) {
    if (vertical) {
      const int32_t height = tab->CalculateHeight();
      // Along the strip a tab keeps its own measured length, while across it the tabs share
      // TabExtent, so differing text heights or widths still end on one line.
      tab->Calculate(p.x, p.y, TabExtent(), height);
      p.y += height;
    } else {
      const int32_t width = tab->CalculateWidth();
      tab->Calculate(p.x, p.y, width, TabExtent());
      p.x += width;
    }
  }
}

TcxCustomGridHitTest* TcxCustomGridDetailsSiteTabsViewInfo::GetHitTest(POINT P) {
  for (TcxCustomGridDetailsSiteTabViewInfo* tab : FTabs)
    if (TcxCustomGridHitTest* hitTest = tab->GetHitTest(P)) return hitTest;
  return nullptr;
}

void TcxCustomGridDetailsSiteTabsViewInfo::Paint(TcxCanvas* ACanvas) {
  TcxGridDetailsSiteTabsPainter painter(ACanvas, this);
  painter.Paint();
}

TcxCustomGridDetailsSiteTabViewInfoClass TcxGridDetailsSiteLeftTabsViewInfo::GetTabClass() {
  return TcxCustomGridDetailsSiteTabViewInfoClass::Of<TcxGridDetailsSiteLeftTabViewInfo>();
}
int32_t TcxGridDetailsSiteLeftTabsViewInfo::GetTabLength(TcxCustomGridDetailsSiteTabViewInfo* ATab) { return ATab->CalculateHeight(); }
int32_t TcxGridDetailsSiteLeftTabsViewInfo::GetTabThickness(TcxCustomGridDetailsSiteTabViewInfo* ATab) { return ATab->CalculateWidth(); }

void TcxGridDetailsSiteLeftTabsViewInfo::GetRootBounds(RECT& R) {
  R = FBounds;
  // The root is the last 4 pixels of the strip on the side of the view. FBounds must already be
  // trimmed by Calculate, otherwise this would be the right edge of the whole site.
  R.left = R.right - 4;
}

void TcxGridDetailsSiteLeftTabsViewInfo::Calculate(const RECT& R) {
  inherited::Calculate(R);
  FBounds.right = FBounds.left + Width();
}

TcxCustomGridDetailsSiteTabViewInfoClass TcxGridDetailsSiteTopTabsViewInfo::GetTabClass() {
  return TcxCustomGridDetailsSiteTabViewInfoClass::Of<TcxGridDetailsSiteTopTabViewInfo>();
}
int32_t TcxGridDetailsSiteTopTabsViewInfo::GetTabLength(TcxCustomGridDetailsSiteTabViewInfo* ATab) { return ATab->CalculateWidth(); }
int32_t TcxGridDetailsSiteTopTabsViewInfo::GetTabThickness(TcxCustomGridDetailsSiteTabViewInfo* ATab) { return ATab->CalculateHeight(); }

void TcxGridDetailsSiteTopTabsViewInfo::GetRootBounds(RECT& R) {
  R = FBounds;
  // For a strip from 0 to 27 the root covers 23 to 27, while the tabs reach from 2 to 24. They
  // overlap the root by one pixel row, which the tabs cover because they are painted after it.
  R.top = R.bottom - 4;
}

void TcxGridDetailsSiteTopTabsViewInfo::Calculate(const RECT& R) {
  inherited::Calculate(R);
  FBounds.bottom = FBounds.top + Height();
}

// ---- tabs --------------------------------------------------------------------------------------------------------

TcxCustomGridDetailsSiteTabViewInfo::TcxCustomGridDetailsSiteTabViewInfo(TcxCustomGridDetailsSiteTabsViewInfo* ATabsViewInfo,
                                                                         TcxGridLevel* ALevel)
    : FTabsViewInfo(ATabsViewInfo), FLevel(ALevel), FIndex(ALevel->VisibleIndex()) {}

bool TcxCustomGridDetailsSiteTabViewInfo::IsActive() { return SiteViewInfo()->GetActiveLevel() == FLevel; }

bool TcxCustomGridDetailsSiteTabViewInfo::FirstOrAfterInactive() {
  // Index 0 must be tested first: Tabs uses a checked access that throws for index -1.
  return FIndex == 0 || !FTabsViewInfo->Tabs(FIndex - 1)->IsActive();
}

bool TcxCustomGridDetailsSiteTabViewInfo::LastOrBeforeInactive() {
  // The test for the last tab comes first for the same reason, as there is no tab at FIndex + 1.
  return FIndex == FTabsViewInfo->Count() - 1 || !FTabsViewInfo->Tabs(FIndex + 1)->IsActive();
}

// A border missing from GetBorders counts as 0, so the sum changes with the tab's state and its
// neighbours.
int32_t TcxCustomGridDetailsSiteTabViewInfo::BorderSizes(TcxBorder AFirst, TcxBorder ASecond) {
  const TcxBorders borders = GetBorders();
  return (borders.Contains(AFirst) ? GetBorderWidth(AFirst) : 0) + (borders.Contains(ASecond) ? GetBorderWidth(ASecond) : 0);
}

// The active tab is painted as pressed whatever the mouse does; the others follow their button
// state.
TcxButtonState TcxCustomGridDetailsSiteTabViewInfo::GetPaintState() { return IsActive() ? cxbsPressed : ButtonState(); }

// Measured in the tab's own font and caption, so the values come first.
int32_t TcxCustomGridDetailsSiteTabViewInfo::CalculateHeight() {
  EnsureParamsCalculated();
  return TextHeight() + 4;
}

int32_t TcxCustomGridDetailsSiteTabViewInfo::CalculateWidth() {
  EnsureParamsCalculated();
  // The 10 matches the 5 that GetTextAreaBounds takes off the text area on the left and on the
  // right. Change both together, or captions lose room.
  return TextWidth() + 4 + 10;
}

int32_t TcxCustomGridDetailsSiteTabViewInfo::GetBorderWidth(TcxBorder ABorder) {
  (void)ABorder;
  return SiteViewInfo()->GetLookAndFeelPainter()->TabFrameWidth(IsVertical());
}

TcxCanvas* TcxCustomGridDetailsSiteTabViewInfo::GetCanvas() { return SiteViewInfo()->GetCanvas(); }

TClass TcxCustomGridDetailsSiteTabViewInfo::GetHitTestClass() { return TcxGridDetailsSiteTabHitTest::StaticClass(); }

bool TcxCustomGridDetailsSiteTabViewInfo::HandlesMouse() {
  // Whether tabs react to the mouse is decided by the look-and-feel painter, separately for
  // vertical and horizontal strips.
  return SiteViewInfo()->GetLookAndFeelPainter()->TabTracksMouse(IsVertical()) != 0;
}

TcxCustomGridCellPainterClass TcxCustomGridDetailsSiteTabViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridDetailsSiteTabPainter>();
}

void TcxCustomGridDetailsSiteTabViewInfo::GetText(String& AText) { AText = FLevel->Caption(); }

void TcxCustomGridDetailsSiteTabViewInfo::GetTextAreaBounds(RECT& R) {
  inherited::GetTextAreaBounds(R);
  InflateRect(&R, -5, 0);
}

void TcxCustomGridDetailsSiteTabViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  // The site's level supplies the style and FLevel tells it which tab is meant. The master record
  // is null in the grid's root site.
  SiteViewInfo()->Level()->Styles()->GetTabParams(SiteViewInfo()->GetMasterRecord(), FLevel, AParams);
}

void TcxCustomGridDetailsSiteTabViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  // The cast relies on GetHitTestClass above. An override there must keep to
  // TcxGridDetailsSiteTabHitTest or a class derived from it.
  auto* hitTest = static_cast<TcxGridDetailsSiteTabHitTest*>(AHitTest);
  hitTest->SetLevel(FLevel);
  SiteViewInfo()->InitTabHitTest(hitTest);
}

bool TcxCustomGridDetailsSiteTabViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  inherited::MouseDown(AHitTest, AButton, AShift);
  // Any button opens the tab's level (the site may be rebuilt by it: nothing of this tab is used after).
  SiteViewInfo()->SetActiveLevel(FLevel);
  return true;
}

TcxBorders TcxGridDetailsSiteLeftTabViewInfo::GetBorders() {
  // The active tab has no right border, so it stays open towards the root and the view.
  if (IsActive()) return TcxBorders{bLeft, bTop, bBottom};
  TcxBorders borders{bLeft, bRight};
  // An inactive tab leaves out the side that touches the active tab, where the active tab draws
  // its own border. With the middle one of three tabs active, the first lacks its bottom border
  // and the last its top border.
  if (FirstOrAfterInactive()) borders += bTop;
  if (LastOrBeforeInactive()) borders += bBottom;
  return borders;
}

int32_t TcxGridDetailsSiteLeftTabViewInfo::CalculateHeight() {
  int32_t result = inherited::CalculateHeight() + BorderSizes(bTop, bBottom);
  // The active tab is longer by a second pair of border widths, on top of those in BorderSizes.
  if (IsActive()) result += GetBorderWidth(bTop) + GetBorderWidth(bBottom);
  return result;
}

int32_t TcxGridDetailsSiteLeftTabViewInfo::CalculateWidth() {
  // Both borders are counted although the active tab has no right one, so the strip's thickness
  // does not depend on which tab is active.
  return inherited::CalculateWidth() + GetBorderWidth(bLeft) + GetBorderWidth(bRight);
}

void TcxGridDetailsSiteLeftTabViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Inactive tabs are moved in by the offset and narrowed by the same amount, which leaves their
  // right edge in line with the active tab's. A width of -1 means not given and must be passed on
  // unchanged.
  if (!IsActive()) {
    const int32_t offset = TabsViewInfo()->GetActiveTabOffset();
    ALeft += offset;
    if (AWidth != -1) AWidth -= offset;
  }
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
}

TcxBorders TcxGridDetailsSiteTopTabViewInfo::GetBorders() {
  // The same scheme as for the left tabs, turned: the open side of the active tab is the bottom
  // one.
  if (IsActive()) return TcxBorders{bLeft, bTop, bRight};
  TcxBorders borders{bTop, bBottom};
  if (FirstOrAfterInactive()) borders += bLeft;
  if (LastOrBeforeInactive()) borders += bRight;
  return borders;
}

int32_t TcxGridDetailsSiteTopTabViewInfo::CalculateHeight() {
  return inherited::CalculateHeight() + GetBorderWidth(bTop) + GetBorderWidth(bBottom);
}

int32_t TcxGridDetailsSiteTopTabViewInfo::CalculateWidth() {
  // With a caption 40 wide and borders of 1, the base gives 54. An active tab becomes 54 + 2 + 2 =
  // 58; an inactive first tab next to the active one has just its left border and becomes 55.
  int32_t result = inherited::CalculateWidth() + BorderSizes(bLeft, bRight);
  if (IsActive()) result += GetBorderWidth(bLeft) + GetBorderWidth(bRight);
  return result;
}

void TcxGridDetailsSiteTopTabViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (!IsActive()) {
    const int32_t offset = TabsViewInfo()->GetActiveTabOffset();
    // With an extent of 22 and an offset of 2, the active tab runs from 2 to 24 and an inactive
    // one from 4 to 24: the tops differ, the bottoms meet.
    ATop += offset;
    if (AHeight != -1) AHeight -= offset;
  }
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
}

// ---- tab painters ------------------------------------------------------------------------------------------------

void TcxGridDetailsSiteTabsPainter::DrawBackground() {
  FCanvas->SetBrushColor(FViewInfo->GetBackgroundColor());
  FCanvas->FillRect(FViewInfo->Bounds());
}

void TcxGridDetailsSiteTabsPainter::DrawRoot() {
  RECT r;
  FViewInfo->GetRootBounds(r);
  FViewInfo->Site()->GetLookAndFeelPainter()->PaintTabsRoot(FCanvas, r, FViewInfo->GetRootBorders(), FViewInfo->IsVertical());
}

void TcxGridDetailsSiteTabsPainter::DrawTabs() {
  for (int32_t i = 0; i < FViewInfo->Count(); ++i) FViewInfo->Tabs(i)->Paint(FViewInfo->Site()->GetCanvas());
}

void TcxGridDetailsSiteTabsPainter::Paint() {
  // The order matters: the background fills the whole strip, and the tabs must come after the root
  // to cover the row they share with it.
  DrawBackground();
  DrawRoot();
  DrawTabs();
}

void TcxGridDetailsSiteTabPainter::DrawBorder(TcxBorder ABorder) {
  auto* tab = static_cast<TcxCustomGridDetailsSiteTabViewInfo*>(ViewInfo());
  RECT r;
  tab->GetBorderBounds(ABorder, r);
  // The painter gets the rectangle of one border together with the full set of borders present, so
  // it can take the neighbouring sides into account.
  tab->SiteViewInfo()->GetLookAndFeelPainter()->PaintTabFrame(Canvas(), r, ABorder, tab->Borders(), tab->IsVertical());
}

void TcxGridDetailsSiteTabPainter::DrawContent() {
  auto* tab = static_cast<TcxCustomGridDetailsSiteTabViewInfo*>(ViewInfo());
  TcxCustomLookAndFeelPainterClass painter = tab->SiteViewInfo()->GetLookAndFeelPainter();
  // Zero means the look and feel leaves the tab to the cell painter, which draws its own content.
  // Otherwise PaintTab receives the borders, text, state and colours in one call and the inherited
  // drawing is skipped.
  if (painter->DrawsWholeTab(tab->IsVertical()) == 0) {
    inherited::DrawContent();
    return;
  }
  const TcxViewParamsRec& params = tab->Params();
  painter->PaintTab(Canvas(), tab->Bounds(), tab->Borders(), tab->Text(), tab->GetPaintState(), tab->IsVertical(),
                    params.Font, params.TextColor, params.Color);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridDetailsSiteTabHitTest)
RTL_DEFINE_CLASS(TcxCustomGridDetailsSiteViewInfo)
RTL_DEFINE_CLASS(TcxGridTopDetailsSiteViewInfo)
RTL_DEFINE_CLASS(TcxGridDetailsSitePainter)
RTL_DEFINE_CLASS(TcxCustomGridDetailsSiteTabsViewInfo)
RTL_DEFINE_CLASS(TcxGridDetailsSiteLeftTabsViewInfo)
RTL_DEFINE_CLASS(TcxGridDetailsSiteTopTabsViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridDetailsSiteTabViewInfo)
RTL_DEFINE_CLASS(TcxGridDetailsSiteLeftTabViewInfo)
RTL_DEFINE_CLASS(TcxGridDetailsSiteTopTabViewInfo)
RTL_DEFINE_CLASS(TcxGridDetailsSiteTabsPainter)
RTL_DEFINE_CLASS(TcxGridDetailsSiteTabPainter)
