// The table view's view info (layout of all its parts) and its painter.
#include "ui/grid/cxGridTableViewInfo.h"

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
#include "ui/grid/cxGridTableController.h"

// ---- the view info and painter -------------------------------------------------------------------------------------

TcxGridTableController* TcxGridTableViewInfo::Controller() const {
  return static_cast<TcxGridTableController*>(GridView()->Controller());
}

void TcxGridTableViewInfo::CreateViewInfos() {
  FGroupByBoxViewInfo = New<TcxGridGroupByBoxViewInfo>(this);
  FHeaderViewInfo = New<TcxGridHeaderViewInfo>(this);
  FFooterViewInfo = New<TcxGridFooterViewInfo>(this);
  FIndicatorViewInfo = New<TcxGridIndicatorViewInfo>(this);
  inherited::CreateViewInfos();
}

void TcxGridTableViewInfo::DestroyViewInfos(bool AIsRecreating) {
  inherited::DestroyViewInfos(AIsRecreating);
  if (FIndicatorViewInfo) FIndicatorViewInfo->Free();
  FIndicatorViewInfo = nullptr;
  if (FFooterViewInfo) FFooterViewInfo->Free();
  FFooterViewInfo = nullptr;
  if (FHeaderViewInfo) FHeaderViewInfo->Free();
  FHeaderViewInfo = nullptr;
  if (FGroupByBoxViewInfo) FGroupByBoxViewInfo->Free();
  FGroupByBoxViewInfo = nullptr;
}

TcxCustomGridRecordsViewInfo* TcxGridTableViewInfo::CreateRecordsViewInfo() { return New<TcxGridRowsViewInfo>(this); }

int32_t TcxGridTableViewInfo::GetVisualLevelCount() {
  TcxGridTableView* view = GridView();
  int32_t result = view->GroupedColumnCount();
  if (result > 0 && view->OptionsView()->GroupRowStyle() == grsOffice11) --result;
  if (view->IsMasterView()) ++result;
  return result;
}

int32_t TcxGridTableViewInfo::GetVisualLevel(int32_t ALevel) {
  TcxGridTableView* view = GridView();
  if (ALevel != 0 && ALevel == view->GroupedColumnCount() && view->OptionsView()->GroupRowStyle() == grsOffice11)
    return ALevel - 1;
  return ALevel;
}

void TcxGridTableViewInfo::Calculate() {
  FDataWidth = 0;
  FLevelIndent = GridView()->LookAndFeelPainter()->ExpandButtonExtent() + 2 * ExpandButtonIndent;
  RecreateViewInfos();
  FBaseClientBounds = ClientBounds();
  FRowsClientBounds = FBaseClientBounds;
  FRowsClientBounds.left += FIndicatorViewInfo->CalculateWidth();
  // Columns that got narrower (or a wider site) may leave the scroll position past its end.
  if (TcxGridTableController* controller = Controller()) {
    int32_t width = 0;
    if (!GridView()->OptionsView()->ColumnAutoWidth())
      for (int32_t i = 0; i < GridView()->VisibleColumnCount(); ++i)
        width += FHeaderViewInfo->GetColumnWidth(GridView()->VisibleColumns(i));
    controller->ClampLeftPos(width, FRowsClientBounds.right - FRowsClientBounds.left);
  }
  if (TcxCustomGridPartViewInfo* filter = FilterViewInfo()) filter->MainCalculate();
  FGroupByBoxViewInfo->MainCalculate();
  FHeaderViewInfo->MainCalculate();
  FFooterViewInfo->MainCalculate();
  FRowsClientBounds = GetRecordsAreaBounds();
  const int32_t indicatorWidth = FIndicatorViewInfo->CalculateWidth();
  FRowsClientBounds.left += indicatorWidth;
  const int32_t headerHeight = FHeaderViewInfo->IsShown() ? FHeaderViewInfo->Height() : 0;
  FIndicatorViewInfo->Calculate(FBaseClientBounds.left, FRowsClientBounds.top - headerHeight, indicatorWidth,
                                FIndicatorViewInfo->CalculateHeight());
  inherited::Calculate();
  // The in-place editor follows its cell to where this layout put it.
  if (!IsInternalUseInChain() && !MeasuringSize())
    if (TcxGridTableController* controller = Controller()) controller->EditingController()->PlaceEdit();
}

void TcxGridTableViewInfo::GetPartBounds(TcxCustomGridPartViewInfo* APart, RECT& R) {
  inherited::GetPartBounds(APart, R);
  if (!APart->IsAutoWidth()) {
    // Header and footer start right of the indicator and move with the horizontal scroll position.
    const int32_t shift = (FIndicatorViewInfo ? FIndicatorViewInfo->CalculateWidth() : 0) -
                          (APart->IsScrollable() && Controller() ? Controller()->LeftPos() : 0);
    OffsetRect(&R, shift, 0);
  }
}

RECT TcxGridTableViewInfo::GetRecordsAreaBounds() { return inherited::GetRecordsAreaBounds(); }

RECT TcxGridTableViewInfo::GetEditingAreaBounds() {
  RECT r = FRowsClientBounds;
  if (FIndicatorViewInfo) r.left -= FIndicatorViewInfo->GetWidth();
  // The new-item row stays under the header: the rows start below it.
  if (TcxGridRowsViewInfo* rows = RowsViewInfo(); rows && rows->NewItemRow())
    r.top = std::min(r.bottom, std::max(r.top, rows->ContentBounds().top));
  return r;
}

void TcxGridTableViewInfo::GetVertScrollRects(int32_t ADelta, RECT& AScrollBounds, RECT& AUpdateBounds) {
  AScrollBounds = GetEditingAreaBounds();
  AUpdateBounds = AScrollBounds;
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  if (ADelta < 0) {
    // Up: what enters at the bottom, and the last whole row (it may have been cut), is painted anew.
    AScrollBounds.top -= ADelta;
    if (rows && rows->FullyVisibleCount() > 1)
      AScrollBounds.bottom = rows->Items(rows->FullyVisibleCount() - 2)->Bounds().bottom;
    AUpdateBounds.top = AScrollBounds.bottom + ADelta;
  } else {
    AScrollBounds.bottom -= ADelta;
    if (rows && rows->CalculatedCount() > 1) AScrollBounds.top = rows->Items(1)->Bounds().top;
    AUpdateBounds.bottom = AScrollBounds.top + ADelta;
  }
  if (AScrollBounds.bottom < AScrollBounds.top) AScrollBounds.bottom = AScrollBounds.top;
  AUpdateBounds.top = std::max(AUpdateBounds.top, GetEditingAreaBounds().top);
}

void TcxGridTableViewInfo::OffsetHorizontally(int32_t DX) {
  for (TcxCustomGridPartViewInfo* part : {static_cast<TcxCustomGridPartViewInfo*>(FGroupByBoxViewInfo),
                                          static_cast<TcxCustomGridPartViewInfo*>(FHeaderViewInfo),
                                          static_cast<TcxCustomGridPartViewInfo*>(FFooterViewInfo)})
    if (part && part->IsScrollable()) part->Offset(DX, 0);
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  rows->OffsetPixels(DX, 0);
  if (rows->NewItemRow()) rows->NewItemRow()->Offset(DX, 0);
  // The header moved first: each row makes the cells of the columns that came into view and frees those of
  // the columns that left it.
  for (int32_t i = 0; i < rows->Count(); ++i) rows->Items(i)->Offset(DX, 0);
}

void TcxGridTableViewInfo::GetHorzScrollRects(int32_t ADelta, RECT& AScrollBounds, RECT& AUpdateBounds) {
  AScrollBounds = GetHintAreaBounds();
  AUpdateBounds = AScrollBounds;
  if (ADelta < 0) {
    AScrollBounds.left -= ADelta;
    AUpdateBounds.left = AScrollBounds.right + ADelta;
  } else {
    AScrollBounds.right -= ADelta;
    AUpdateBounds.right = AScrollBounds.left + ADelta;
  }
}

RECT TcxGridTableViewInfo::GetHintAreaBounds() {
  RECT r = FRowsClientBounds;
  if (FHeaderViewInfo && FHeaderViewInfo->IsShown()) r.top -= FHeaderViewInfo->Height();
  if (FFooterViewInfo && FFooterViewInfo->IsShown()) r.bottom += FFooterViewInfo->Height();
  return r;
}

int32_t TcxGridTableViewInfo::GetRecordsPerPage() {
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows || rows->DataRowHeight() <= 0) return -1;
  return (FRowsClientBounds.bottom - FRowsClientBounds.top) / rows->DataRowHeight();
}

int32_t TcxGridTableViewInfo::GetNonRecordsAreaHeight(bool AWithScrollBar) {
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  const int32_t newItemRow = rows && rows->NewItemRow() ? rows->NewItemRow()->GetHeight() : 0;
  return inherited::GetNonRecordsAreaHeight(AWithScrollBar) + newItemRow;
}

int32_t TcxGridTableViewInfo::GetHeightForRecordCount(int32_t ACount) {
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  return GetNonRecordsAreaHeight(true) + ACount * (rows ? rows->DataRowHeight() : 0);
}

int32_t TcxGridTableViewInfo::GetHeightForMaxHeight(int32_t AMaxHeight, bool AAddOneRecord) {
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  const int32_t rowHeight = rows ? rows->DataRowHeight() : 0;
  const int32_t fixed = GetNonRecordsAreaHeight(true);
  if (rowHeight <= 0) return fixed;
  int32_t count = std::max(1, (AMaxHeight - fixed) / rowHeight);
  count = std::min(count, GridView()->ViewData()->RecordCount() + (AAddOneRecord ? 1 : 0));
  return fixed + count * rowHeight;
}

int32_t TcxGridTableViewInfo::CountFullyVisibleFrom(int32_t ARecordIndex) {
  const int32_t saved = OwnTopRecordIndex();
  // The picture the layout stands for comes back whatever happens in between.
  ScopeExit restore([&] {
    SetOwnTopRecordIndex(saved);
    Recalculate();
  });
  SetOwnTopRecordIndex(ARecordIndex);
  Recalculate();
  return RowsViewInfo() ? std::max(1, RowsViewInfo()->FullyVisibleCount()) : 1;
}

int32_t TcxGridTableViewInfo::CountFullyVisibleUpTo(int32_t ARecordIndex) {
  const int32_t saved = OwnTopRecordIndex();
  ScopeExit restore([&] {
    SetOwnTopRecordIndex(saved);
    Recalculate();
  });
  auto fullyVisibleFrom = [&](int32_t AIndex) {
    SetOwnTopRecordIndex(AIndex);
    Recalculate();
    return RowsViewInfo() ? std::max(1, RowsViewInfo()->FullyVisibleCount()) : 1;
  };
  // Every row takes a pixel at least: no first row lies farther up than the rows area is high.
  const int32_t height = std::max(1, FRowsClientBounds.bottom - FRowsClientBounds.top);
  int32_t low = std::max(0, ARecordIndex - height), high = ARecordIndex;
  // The first row from which the rows down to ARecordIndex all show whole. The steps up from ARecordIndex
  // double until a row is too far up, so that a page of a few rows (tall ones) takes as many layouts as
  // its rows take bits, whatever the rows area's height; then the halving between the last two steps.
  for (int32_t step = 1; low < high; step = step < height ? step * 2 : step) {
    const int32_t probe = std::max(low, high - step);
    if (probe + fullyVisibleFrom(probe) - 1 >= ARecordIndex) {
      high = probe;
    } else {
      low = probe + 1;
      break;
    }
  }
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (middle + fullyVisibleFrom(middle) - 1 >= ARecordIndex)
      high = middle;
    else
      low = middle + 1;
  }
  return ARecordIndex - low + 1;
}

TcxCustomGridViewInfoCacheItemClass TcxGridTableViewInfoCache::GetItemClass(int32_t AIndex) {
  (void)AIndex;
  auto* view = dynamic_cast<TcxGridTableView*>(GridView());
  if (view && view->IsMasterView()) return TcxCustomGridViewInfoCacheItemClass::Of<TcxGridMasterTableViewInfoCacheItem>();
  return TcxCustomGridViewInfoCacheItemClass::Of<TcxCustomGridTableViewInfoCacheItem>();
}

void TcxGridTableViewInfo::AfterCalculating() {
  inherited::AfterCalculating();
  if (MeasuringSize() || IsInternalUseInChain()) return;
  CheckTopRecordForSize();
  TcxGridTableView* view = GridView();
  TcxGridLevel* level = view->Level();
  if (!level || view->IsDestroying()) return;
  for (int32_t i = 0; i < level->Count(); ++i) {
    TcxCustomGridView* pattern = level->Items(i)->GridView();
    if (!pattern) continue;
    for (int32_t j = pattern->CloneCount() - 1; j >= 0; --j) {
      TcxCustomGridView* clone = pattern->Clones(j);
      if (clone->MasterGridView() != view || !clone->ViewInfo() || clone->IsDestroying()) continue;
      if (clone->Site()->Parent() == Site() && !clone->IsVisible()) clone->ViewInfo()->UpdateSiteVisibility(true);
    }
  }
}

void TcxGridTableViewInfo::CheckTopRecordForSize() {
  const SIZE size{FRowsClientBounds.right - FRowsClientBounds.left, FRowsClientBounds.bottom - FRowsClientBounds.top};
  const bool changed = FCheckedRowsSize.cx >= 0 && (size.cx != FCheckedRowsSize.cx || size.cy != FCheckedRowsSize.cy);
  FCheckedRowsSize = size;
  TcxGridTableView* view = GridView();
  // In grid mode the record window is read again for the new size instead (the grid-mode buffer).
  if (!changed || view->IsDestroying() || view->DataController()->IsGridMode()) return;
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(view->Controller());
  if (!controller || controller->TopRecordIndex() <= 0) return;
  // The rows were laid out from the top record they had: checked against the new size as after any other
  // change, a view that showed its end and grew takes the rows above into view instead of leaving the room
  // under its last row empty; an index whose rows still fill the view stays.
  controller->SetTopRecordIndex(controller->TopRecordIndex());
}

void TcxGridTableViewInfo::GetSiteHeight(SIZE AMaxSize, int32_t& AHeight, bool& AFullyVisible) {
  // Laid out off screen at the largest size offered, the rows tell how much of it the view needs.
  MainCalculate(RECT{ParkedSiteLeft, 0, ParkedSiteLeft + AMaxSize.cx, AMaxSize.cy});
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows || rows->VisibleCount() == 0 || rows->Count() == 0) {
    AHeight = GetNonRecordsAreaHeight(false) + (rows ? rows->DataRowHeight() : 0);
    AFullyVisible = true;
  } else {
    const RECT client = Site()->ContentRect();
    const RECT last = rows->Items(rows->Count() - 1)->Bounds();
    AHeight = last.bottom - client.top + GetPartsHeight(TcxCustomGridPartViewInfo::paBottom) +
              (Site()->Height() - (client.bottom - client.top));
    AFullyVisible = rows->VisibleCount() == GridView()->ViewData()->RecordCount() - TopRecordIndex() &&
                    Controller()->IsDataFullyVisible();
  }
  inherited::GetSiteHeight(AMaxSize, AHeight, AFullyVisible);
}

void TcxGridTableViewInfo::GetSiteWidth(SIZE AMaxSize, int32_t& AWidth) {
  if (GridView()->OptionsView()->ColumnAutoWidth()) {
    AWidth = AMaxSize.cx;
  } else {
    MainCalculate(RECT{ParkedSiteLeft, 0, ParkedSiteLeft + AMaxSize.cx, AMaxSize.cy});
    AWidth = (FIndicatorViewInfo ? FIndicatorViewInfo->GetWidth() : 0) + DataWidth();
  }
  inherited::GetSiteWidth(AMaxSize, AWidth);
}

int32_t TcxGridTableViewInfo::DataWidth() {
  if (FDataWidth == 0) {
    FDataWidth = FHeaderViewInfo ? FHeaderViewInfo->DataWidth() : 0;
    if (FDataWidth == 0 && GridView()->OptionsView()->ColumnAutoWidth())
      FDataWidth = FRowsClientBounds.right - FRowsClientBounds.left;
  }
  return FDataWidth;
}

TColor TcxGridTableViewInfo::GetGridLineColor() {
  const TColor color = GridView()->OptionsView()->GridLineColor();
  return color == clDefault ? GridView()->LookAndFeelPainter()->DefaultGridLineColor() : color;
}

TcxBorders TcxGridTableViewInfo::GetCellBorders(bool AIsRight) {
  switch (GridView()->OptionsView()->GridLines()) {
    case glBoth: return TcxBorders{bRight, bBottom};
    case glVertical: return TcxBorders{bRight};
    case glHorizontal: return AIsRight ? TcxBorders{bRight, bBottom} : TcxBorders{bBottom};
    default: return TcxBorders();
  }
}

TcxGridTableDataCellViewInfo* TcxGridTableViewInfo::FindDataCell(TcxCustomGridRecord* ARecord,
                                                                 TcxCustomGridTableItem* AItem) {
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows || !ARecord || !AItem) return nullptr;
  auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(rows->GetRecordViewInfo(ARecord));
  if (!row || !row->Calculated()) return nullptr;
  return dynamic_cast<TcxGridTableDataCellViewInfo*>(row->GetCellViewInfoByItem(AItem));
}

RECT TcxGridTableViewInfo::GetEditBounds(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem) {
  TcxGridTableDataCellViewInfo* cell = FindDataCell(ARecord, AItem);
  if (!cell || !cell->Visible() || !cell->Calculated()) return RECT{};
  // An editor goes only over a cell that the rows area shows whole.
  RECT whole = cell->GetEditCellBounds();
  InflateRect(&whole, -1, -1);
  RECT inside{};
  IntersectRect(&inside, &whole, &FRowsClientBounds);
  return EqualRect(&inside, &whole) ? cell->GetEditBounds() : RECT{};
}

TcxCustomGridHitTest* TcxGridTableViewInfo::GetHitTest(POINT P) {
  if (TcxCustomGridHitTest* form = static_cast<TcxCustomGridTableController*>(GridView()->Controller())->GetCustomizationFormHitTest(P))
    return form;
  if (PtInRect(&FBaseClientBounds, P)) {
    if (FHeaderViewInfo && FHeaderViewInfo->IsShown())
      if (TcxCustomGridHitTest* hitTest = FHeaderViewInfo->GetHitTest(P)) return hitTest;
    if (FIndicatorViewInfo)
      if (TcxCustomGridHitTest* hitTest = FIndicatorViewInfo->GetHitTest(P)) return hitTest;
  }
  return inherited::GetHitTest(P);
}

void TcxGridTablePainter::DrawBackground() {
  inherited::DrawBackground();
  auto* info = static_cast<TcxGridTableViewInfo*>(ViewInfo());
  if (!info->IsRecordsAreaEmpty()) return;
  DrawNoDataText();
  DrawEmptyFocusFrame();
}

void TcxGridTablePainter::DrawEmptyFocusFrame() {
  // Without a record there is no record to frame: the focus frames the empty records area instead, so that
  // a Tab onto an empty list shows where the focus went (only the grid's focused view: an empty detail
  // under a focused master row shows none).
  if (!GridView()->Focused()) return;
  RECT r = static_cast<TcxGridTableViewInfo*>(ViewInfo())->RowsClientBounds();
  InflateRect(&r, -1, -1);
  if (r.right > r.left && r.bottom > r.top) DrawFocusFrame(r, true);
}

void TcxGridTablePainter::DrawNoDataText() {
  auto* info = static_cast<TcxGridTableViewInfo*>(ViewInfo());
  TcxViewParamsRec params;
  info->GridView()->Styles()->ResolveViewParams(TcxCustomGridViewStyles::vsBackground, nullptr, nullptr, params);
  Canvas()->ApplyViewParams(params);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->DrawText(TranslateString(scxGridNoDataInfoText), info->RowsClientBounds(),
                     tfAlignHCenter | tfAlignVCenter | tfWordBreak);
  Canvas()->Brush()->SetStyle(bsSolid);
}

void TcxGridTablePainter::DrawFocusFrame(const RECT& R, bool AHideWhenUnfocused) {
  if (static_cast<TcxCustomGridTableView*>(GridView())->OptionsView()->FocusRect())
    inherited::DrawFocusFrame(R, AHideWhenUnfocused);
}

void TcxGridTablePainter::BeforePaint() {
  inherited::BeforePaint();
  DrawNavigatorSite();
}

void TcxGridTablePainter::DrawNavigatorSite() {
  auto* info = static_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  if (!info->IsNavigatorSiteVisible()) return;
  // The navigator leaves its own bounds out of the clip region; the site fills the gap to the scroll bar.
  info->NavigatorViewInfo()->Paint();
  info->NavigatorSiteViewInfo()->Paint(Canvas());
}

namespace {
void PaintPart(TcxGridTablePainter* APainter, TcxCustomGridPartViewInfo* APart) {
  if (!APart || !APart->IsShown() || APart->Height() == 0) return;
  APart->Paint(APainter->Canvas());
  APainter->ExcludeFromBackground(APart->Bounds());
}
}  // namespace

void TcxGridTablePainter::DrawGroupByBox() {
  PaintPart(this, static_cast<TcxGridTableViewInfo*>(ViewInfo())->GroupByBoxViewInfo());
}

void TcxGridTablePainter::DrawFilterBox() { PaintPart(this, static_cast<TcxGridTableViewInfo*>(ViewInfo())->FilterViewInfo()); }

void TcxGridTablePainter::DrawHeader() { PaintPart(this, static_cast<TcxGridTableViewInfo*>(ViewInfo())->HeaderViewInfo()); }

void TcxGridTablePainter::DrawFooter() { PaintPart(this, static_cast<TcxGridTableViewInfo*>(ViewInfo())->FooterViewInfo()); }

void TcxGridTablePainter::DrawIndicator() {
  TcxGridIndicatorViewInfo* indicator = static_cast<TcxGridTableViewInfo*>(ViewInfo())->IndicatorViewInfo();
  if (!indicator || !indicator->IsShown()) return;
  indicator->Paint(Canvas());
  // The header and the footer follow; scrolled sideways they reach under the indicator and must not paint
  // over it.
  Canvas()->ExcludeFromClip(indicator->Bounds());
  ExcludeFromBackground(indicator->Bounds());
}

void TcxGridTablePainter::PaintContent() {
  auto* info = static_cast<TcxGridTableViewInfo*>(ViewInfo());
  // The parts, the indicator, then the rows; each leaves the background where it painted.
  DrawGroupByBox();
  DrawFilterBox();
  DrawIndicator();
  DrawHeader();
  DrawFooter();
  // A part of another kind (none of the above) paints after them.
  for (int32_t i = 0; i < info->PartCount(); ++i) {
    TcxCustomGridPartViewInfo* part = info->Parts(i);
    if (part != info->GroupByBoxViewInfo() && part != info->FilterViewInfo() && part != info->HeaderViewInfo() &&
        part != info->FooterViewInfo())
      PaintPart(this, part);
  }
  DrawRecords();
}

void TcxGridTablePainter::DrawRecords() {
  auto* info = static_cast<TcxGridTableViewInfo*>(ViewInfo());
  if (TcxGridRowsViewInfo* rows = info->RowsViewInfo()) {
    // A row partly below the rows area must not paint over the footer.
    TcxRegion* saved = Canvas()->GetClipRegion();
    ScopeExit restore([&] { Canvas()->SetClipRegion(saved, rcmCopy); });
    Canvas()->IntersectClip(info->RowsClientBounds());
    rows->Paint(Canvas());
    for (int32_t i = 0; i < rows->Count(); ++i) {
      TcxCustomGridRecordViewInfo* row = rows->Items(i);
      if (!row->Calculated()) continue;
      ExcludeFromBackground(row->Bounds());
      // Open details may reach right of the columns, up to the rows area's edge.
      if (auto* master = dynamic_cast<TcxGridMasterDataRowViewInfo*>(row); master && master->DetailsSiteVisible())
        ExcludeFromBackground(master->DetailsSiteViewInfo()->Bounds());
    }
    if (rows->NewItemRow()) ExcludeFromBackground(rows->NewItemRow()->Bounds());
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridTableViewInfoCache)
RTL_DEFINE_CLASS(TcxGridTableViewInfo)
RTL_DEFINE_CLASS(TcxGridTablePainter)
