// The table view's parts (the areas above and below the rows), its custom view info and the navigator site.
#include "ui/grid/cxGridTableParts.h"

#include <algorithm>
#include <climits>

#include "rtl/ScopeExit.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridMasterDataRow.h"

// ---- parts ------------------------------------------------------------------------------------------------------

TcxCustomGridPartViewInfo::TcxCustomGridPartViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo)
    : TcxCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}

void TcxCustomGridPartViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // IsPart() is virtual, so the question waits until construction is over: inside the constructor
  // a derived override would not yet be in effect. Registration appends, so FParts starts out in
  // creation order.
  if (IsPart()) FTableViewInfo->AddPart(this);
}

void TcxCustomGridPartViewInfo::BeforeDestruction() {
  // No IsPart() test is needed here, because RemovePart does nothing for an object that is not in
  // the list.
  FTableViewInfo->RemovePart(this);
  inherited::BeforeDestruction();
}

int32_t TcxCustomGridPartViewInfo::Index() const {
  for (int32_t i = 0; i < FTableViewInfo->PartCount(); ++i)
    if (FTableViewInfo->Parts(i) == this) return i;
  // An object that answered false to IsPart() did not register itself, so it gets -1 unless it was
  // moved into the list.
  return -1;
}

void TcxCustomGridPartViewInfo::SetIndex(int32_t Value) {
  if (Value != Index()) FTableViewInfo->MovePart(this, Value);
}

void TcxCustomGridPartViewInfo::GetPartBounds(RECT& R) { FTableViewInfo->GetPartBounds(this, R); }

void TcxCustomGridPartViewInfo::CalculateInvisible() {
  // The zero height keeps a hidden part in the list without taking room: GetPartsHeight and the
  // walk in GetPartBounds add nothing for it.
  FHeight = 0;
  inherited::Calculate(0, 0, 0, 0);
}

void TcxCustomGridPartViewInfo::CalculateVisible() {
  // FHeight has to be set before GetPartBounds is asked, because that method reads Height() of the
  // parts, this one included, to find the rectangle.
  FHeight = BoundedExtent(CalculateHeight());
  RECT r;
  GetPartBounds(r);
  Calculate(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TcxCustomGridPartViewInfo::MainCalculate() {
  if (IsShown())
    CalculateVisible();
  else
    CalculateInvisible();
}

TcxCustomGridCellPainterClass TcxCustomGridPartViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxCustomGridPartPainter>();
}

bool TcxCustomGridPartViewInfo::HasCustomDrawBackground() {
  return FTableViewInfo->GridView()->OnCustomDrawPartBackground().Assigned();
}

bool TcxCustomGridPartViewInfo::DoCustomDrawBackground(TcxCanvas* ACanvas) {
  bool done = inherited::DoCustomDrawBackground(ACanvas);
  // The view's event gets its turn only when the inherited step has not drawn the background
  // already.
  if (!done) FTableViewInfo->GridView()->DoCustomDrawPartBackground(ACanvas, this, done);
  return done;
}

// ---- the custom table view info ---------------------------------------------------------------------------------

void TcxCustomGridTableViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // The navigator's layout and its hot and pressed buttons outlive the recreation of the other view infos.
  FNavigatorViewInfo = New<TcxNavigatorViewInfo>(this, true);
}

void TcxCustomGridTableViewInfo::BeforeDestruction() {
  inherited::BeforeDestruction();
  // FreeAndNil also clears the pointer, which RefreshStates and the site's mouse methods test
  // before they use it.
  FreeAndNil(FNavigatorViewInfo);
}

void TcxCustomGridTableViewInfo::CreateViewInfos() {
  inherited::CreateViewInfos();
  FNavigatorSiteViewInfo = New<TcxNavigatorSiteViewInfo>(this);
  FFilterViewInfo = New<TcxGridFilterViewInfo>(this);
  // The filter box goes ahead of parts already in the list, and parts made later are appended
  // behind it. GetPartBounds stacks by list order, so this index is what keeps it at the outer
  // edge.
  FFilterViewInfo->SetIndex(0);
  FRecordsViewInfo = CreateRecordsViewInfo();
}

// Freeing the filter box also takes it out of FParts through its BeforeDestruction, so the list
// needs no clearing here. The pointers are set to null because Calculate, GetHitTest and
// IsNavigatorSiteVisible take null as "not there". The navigator itself is kept for the next
// CreateViewInfos.
void TcxCustomGridTableViewInfo::DestroyViewInfos(bool AIsRecreating) {
  if (FRecordsViewInfo) FRecordsViewInfo->Free();
  FRecordsViewInfo = nullptr;
  if (FFilterViewInfo) FFilterViewInfo->Free();
  FFilterViewInfo = nullptr;
  FreeAndNil(FNavigatorSiteViewInfo);
  inherited::DestroyViewInfos(AIsRecreating);
}

void TcxCustomGridTableViewInfo::Calculate() {
  if (FRecordsViewInfo) FRecordsViewInfo->MainCalculate();
  inherited::Calculate();
  if (IsNavigatorSiteVisible()) CalculateNavigator();
}

// Measures first and places second. The first bounds serve for their height alone, which comes
// from the scroll bar; the site's width depends on FNavigatorSize, which is not up to date until
// CalculateBounds has run.
void TcxCustomGridTableViewInfo::CalculateNavigator() {
  RECT r = GetNavigatorSiteBounds();
  int32_t width = 0, height = r.bottom - r.top;
  FNavigatorViewInfo->CalculateBounds(width, height, true);
  FNavigatorSize = SIZE{width, height};
  // Now that the navigator's width is known the site can take its place.
  r = GetNavigatorSiteBounds();
  FNavigatorSiteViewInfo->Calculate(r.left, r.top, r.right - r.left, r.bottom - r.top);
  FNavigatorViewInfo->Calculate();
}

bool TcxCustomGridTableViewInfo::IsNavigatorSiteVisible() {
  return FNavigatorSiteViewInfo && FNavigatorSiteViewInfo->GetVisible();
}

int32_t TcxCustomGridTableViewInfo::GetNavigatorOffset() {
  return BoundedExtent(GridView()->OptionsView()->NavigatorOffset());
}

// The site ends where the scroll bar begins and reaches left by its own width. With the bar
// starting at x = 120, a navigator 110 wide and an offset of 10, the site spans 0 to 120 and
// GetNavigatorBounds leaves 0 to 110 for the buttons.
RECT TcxCustomGridTableViewInfo::GetNavigatorSiteBounds() {
  RECT r{};
  Site()->GetHScrollBarBounds(r);
  r.right = r.left;
  r.left = r.right - FNavigatorSiteViewInfo->CalculateWidth();
  return r;
}

RECT TcxCustomGridTableViewInfo::GetNavigatorBounds() {
  RECT r = GetNavigatorSiteBounds();
  r.right -= GetNavigatorOffset();
  return r;
}

void TcxCustomGridTableViewInfo::AdjustHScrollBarBounds(RECT& R) {
  inherited::AdjustHScrollBarBounds(R);
  // The bar gives up at its left end the same CalculateWidth() that GetNavigatorSiteBounds
  // measures back from it, so both must go on using that one method or a gap or an overlap
  // appears.
  if (IsNavigatorSiteVisible()) R.left += FNavigatorSiteViewInfo->CalculateWidth();
}

void TcxCustomGridTableViewInfo::NavigatorButtonsChanged() {
  // The visibility test also guards the site pointer, which is null between DestroyViewInfos and
  // CreateViewInfos and is used below without another check.
  if (GridView()->IsPattern() || !GridView()->Control() || !IsNavigatorSiteVisible()) return;
  int32_t width = 0, height = FNavigatorSize.cy;
  FNavigatorViewInfo->CalculateBounds(width, height, true);
  // With an unchanged size the buttons can be laid out again in place and the site repainted.
  // Another size moves the scroll bar's left end as well, so the whole layout has to run;
  // FNavigatorSize is left alone here, since CalculateNavigator is what stores it.
  if (width == FNavigatorSize.cx && height == FNavigatorSize.cy) {
    FNavigatorViewInfo->Calculate();
    FNavigatorSiteViewInfo->Invalidate();
  } else
    GridView()->Changed(vcLayout);
}

void TcxCustomGridTableViewInfo::NotifyChanged(int32_t AChangeKind) {
  // Kind 0 is passed on as a property change, any other kind as a layout change.
  GridView()->Changed(AChangeKind == 0 ? vcProperty : vcLayout);
}

TcxCustomNavigatorButtons* TcxCustomGridTableViewInfo::GetButtons() { return GridView()->NavigatorButtons(); }

TCanvas* TcxCustomGridTableViewInfo::GetCanvas() { return Canvas()->Canvas(); }

TWinControl* TcxCustomGridTableViewInfo::GetControl() { return Site(); }

TcxLookAndFeel* TcxCustomGridTableViewInfo::GetLookAndFeel() {
  TcxCustomGrid* grid = GridView()->Control();
  return grid ? grid->LookAndFeel() : nullptr;
}

TComponent* TcxCustomGridTableViewInfo::GetOwnerComponent() { return GridView(); }

bool TcxCustomGridTableViewInfo::ShowsHints() { return GridView()->OptionsBehavior()->NavigatorHints(); }

void TcxCustomGridTableViewInfo::RefreshStates() {
  if (FNavigatorViewInfo) FNavigatorViewInfo->RefreshStates();
}

// ---- the navigator site --------------------------------------------------------------------------------------------

int32_t TcxNavigatorSiteViewInfo::CalculateWidth() {
  // The offset is a stored size of any value: the sum stays in range.
  const int64_t width = int64_t{FTableViewInfo->GetNavigatorOffset()} + FTableViewInfo->NavigatorSize().cx;
  // An offset of 2147483647 beside a navigator 110 wide adds up to 2147483757 in 64 bits and is
  // cut to INT32_MAX, where a 32-bit sum would overflow.
  return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

TcxCustomGridCellPainterClass TcxNavigatorSiteViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxNavigatorSitePainter>();
}

bool TcxNavigatorSiteViewInfo::GetVisible() { return FTableViewInfo->GridView()->OptionsView()->Navigator(); }

void TcxNavigatorSiteViewInfo::MouseLeftArea() {
  inherited::MouseLeftArea();
  // No button stays hot once the mouse has left the site.
  if (NavigatorViewInfo()) NavigatorViewInfo()->MouseMove(-1, -1);
}

// The navigator is told after the inherited handling, and only of the left button. It has no say
// in the result, which stays the inherited answer; MouseMove and MouseUp follow the same pattern.
bool TcxNavigatorSiteViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  const bool result = inherited::MouseDown(AHitTest, AButton, AShift);
  if (AButton == mbLeft && NavigatorViewInfo()) NavigatorViewInfo()->MouseDown(AHitTest->Pos().x, AHitTest->Pos().y);
  return result;
}

bool TcxNavigatorSiteViewInfo::MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) {
  const bool result = inherited::MouseMove(AHitTest, AShift);
  // Moves are passed on whatever buttons are down, so the navigator can follow the mouse during a
  // press too.
  if (NavigatorViewInfo()) NavigatorViewInfo()->MouseMove(AHitTest->Pos().x, AHitTest->Pos().y);
  return result;
}

bool TcxNavigatorSiteViewInfo::MouseUp(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  const bool result = inherited::MouseUp(AHitTest, AButton, AShift);
  if (AButton == mbLeft && NavigatorViewInfo()) NavigatorViewInfo()->MouseUp(AHitTest->Pos().x, AHitTest->Pos().y);
  return result;
}

void TcxCustomGridTableViewInfo::RemovePart(TcxCustomGridPartViewInfo* APart) {
  FParts.erase(std::remove(FParts.begin(), FParts.end(), APart), FParts.end());
}

// The index is clamped after the removal, when PartCount() is one less, so PartCount() means "at
// the end". In a list A, B, C, moving A to 5 leaves B, C, clamps 5 to 2 and gives B, C, A. A
// negative index becomes 0.
void TcxCustomGridTableViewInfo::MovePart(TcxCustomGridPartViewInfo* APart, int32_t AIndex) {
  RemovePart(APart);
  AIndex = std::max(0, std::min(AIndex, PartCount()));
  FParts.insert(FParts.begin() + AIndex, APart);
}

int32_t TcxCustomGridTableViewInfo::GetPartsHeight(int32_t AAlignment) {
  int32_t result = 0;
  for (TcxCustomGridPartViewInfo* part : FParts)
    if (part->GetAlignment() == AAlignment) result += part->Height();
  return result;
}

RECT TcxCustomGridTableViewInfo::GetRecordsAreaBounds() {
  RECT r = FBaseClientBounds;
  r.top += GetPartsHeight(TcxCustomGridPartViewInfo::paTop);
  r.bottom -= GetPartsHeight(TcxCustomGridPartViewInfo::paBottom);
  // When the parts need more height than there is, the area becomes empty instead of inverted: a
  // client area from 0 to 40 with 30 above and 20 below gives top 30 and bottom 20, and the bottom
  // is raised to 30.
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Starts from the records area and gives back the heights of the parts between it and this one.
// With a client area from 0 to 300 and a list of A (top, 20), B (bottom, 18), C (top, 25), the
// records take 45 to 282. For A the walk adds C, B and A, which brings the top to 0, so A gets 0
// to 20; for C it stops at once and gives 20 to 45.
void TcxCustomGridTableViewInfo::GetPartBounds(TcxCustomGridPartViewInfo* APart, RECT& R) {
  R = GetRecordsAreaBounds();
  if (APart->IsAutoWidth()) {
    R.left = FBaseClientBounds.left;
    R.right = FBaseClientBounds.right;
  } else {
    R.right = R.left + APart->CalculateWidth();
  }
  // Parts made earlier lie farther from the records: walk from the last part back to this one.
  for (int32_t i = PartCount() - 1; i >= 0; --i) {
    TcxCustomGridPartViewInfo* part = Parts(i);
    if (part->GetAlignment() == TcxCustomGridPartViewInfo::paTop)
      R.top -= part->Height();
    else
      R.bottom += part->Height();
    // The break comes after the part's own height is counted, so the edge on its side is now its
    // outer edge. The opposite edge may have been moved by parts of the other side and is set anew
    // below.
    if (part == APart) break;
  }
  if (APart->GetAlignment() == TcxCustomGridPartViewInfo::paTop)
    R.bottom = R.top + APart->Height();
  else
    R.top = R.bottom - APart->Height();
}

int32_t TcxCustomGridTableViewInfo::GetNonRecordsAreaHeight(bool AWithScrollBar) {
  int32_t result = GetPartsHeight(TcxCustomGridPartViewInfo::paTop) + GetPartsHeight(TcxCustomGridPartViewInfo::paBottom);
  // The horizontal scroll bar's system height counts only while there is a site and its bar is
  // showing.
  if (AWithScrollBar && Site() && Site()->GetHScrollBarVisible()) result += GetSystemMetrics(SM_CYHSCROLL);
  return result;
}

bool TcxCustomGridTableViewInfo::IsRecordsAreaEmpty() { return !FRecordsViewInfo || FRecordsViewInfo->IsEmpty(); }

int32_t TcxCustomGridTableViewInfo::TopRecordIndex() const {
  if (FOwnTopRecordIndex != -1) return FOwnTopRecordIndex;
  return static_cast<TcxCustomGridTableController*>(GridView()->Controller())->TopRecordIndex();
}

// Asks from the most specific to the most general: the customization form, the shown parts, the
// records, then the inherited answer. The navigator site is tried only outside the client bounds,
// because it lies beside the scroll bar. A null from one candidate lets the next one try.
TcxCustomGridHitTest* TcxCustomGridTableViewInfo::GetHitTest(POINT P) {
  if (TcxCustomGridHitTest* form = static_cast<TcxCustomGridTableController*>(GridView()->Controller())->GetCustomizationFormHitTest(P))
    return form;
  if (PtInRect(&FBaseClientBounds, P)) {
    for (TcxCustomGridPartViewInfo* part : FParts)
      if (part->IsShown())
        if (TcxCustomGridHitTest* hitTest = part->GetHitTest(P)) return hitTest;
    if (FRecordsViewInfo)
      if (TcxCustomGridHitTest* hitTest = FRecordsViewInfo->GetHitTest(P)) return hitTest;
  } else if (IsNavigatorSiteVisible()) {
    if (TcxCustomGridHitTest* hitTest = FNavigatorSiteViewInfo->GetHitTest(P)) return hitTest;
  }
  return inherited::GetHitTest(P);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridPartViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridTableViewInfo)
RTL_DEFINE_CLASS(TcxNavigatorSiteViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridColumnHitTest)
RTL_DEFINE_CLASS(TcxGridColumnHeaderFilterButtonHitTest)
RTL_DEFINE_CLASS(TcxGridRowIndicatorHitTest)
RTL_DEFINE_CLASS(TcxCustomGridPartPainter)
RTL_DEFINE_CLASS(TcxNavigatorSitePainter)
RTL_DEFINE_CLASS(TcxGridGroupByBoxHitTest)
RTL_DEFINE_CLASS(TcxGridFooterHitTest)
RTL_DEFINE_CLASS(TcxGridFooterCellHitTest)
RTL_DEFINE_CLASS(TcxGridGroupFooterHitTest)
RTL_DEFINE_CLASS(TcxGridGroupFooterCellHitTest)
RTL_DEFINE_CLASS(TcxGridIndicatorHitTest)
RTL_DEFINE_CLASS(TcxGridHeaderHitTest)
RTL_DEFINE_CLASS(TcxGridRowLevelIndentHitTest)
