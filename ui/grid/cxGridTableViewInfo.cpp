// The table view's layout (header and data rows), its painter and the rows-view controller.
#include "ui/grid/cxGridTableViewInfo.h"

#include <algorithm>

#include "rtl/ScopeExit.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"

void TcxGridTableController::ColumnHeaderClickSorting(TcxGridColumn* AColumn, TShiftState AShift) {
  if (!AColumn || !AColumn->CanSort()) return;
  TcxGridTableView* view = GridView();
  TcxCustomDataController* dc = view->DataController();
  const bool groupBySorting = view->OptionsCustomize()->GroupBySorting();
  PushHourglassCursor();
  view->BeginUpdate();
  ScopeExit done([&] {
    view->EndUpdate();
    PopHourglassCursor();
    MakeRecordVisible(FocusedRecord());
    NotifyDesignerModified();
  });
  if (AShift.Contains(ssCtrl)) {
    if (groupBySorting && AColumn->GroupIndex() == 0 && AColumn->CanGroup()) {
      AColumn->SetGroupIndex(-1);
      AColumn->SetVisible(true);
    }
    AColumn->SetSortOrder(soNone);
    if (groupBySorting)
      for (int32_t i = 0; i < dc->GetSortingItemCount(); ++i) {
        auto* column = view->Columns(dc->GetSortingItemIndex(i));
        if (column->CanGroup()) {
          column->SetGroupIndex(0);
          break;
        }
      }
    return;
  }
  const TcxDataSortOrder oldOrder = AColumn->SortOrder();
  if (!AShift.Contains(ssShift) && AColumn->GroupIndex() == -1) {
    if (groupBySorting && AColumn->CanGroup()) {
      for (int32_t i = 0; i < view->ColumnCount(); ++i)
        if (view->Columns(i)->GroupIndex() != -1) view->Columns(i)->SetVisible(true);
      dc->Groups()->ClearGrouping();
    }
    dc->ClearSorting(true);
  }
  AColumn->SetSortOrder(oldOrder == soAscending ? soDescending : soAscending);
  if (groupBySorting && AColumn->SortIndex() == 0 && view->GroupedColumnCount() == 0 && AColumn->CanGroup())
    AColumn->SetGroupIndex(0);
}

// ---- the header ----------------------------------------------------------------------------------------------------

TcxGridColumnHeaderViewInfo::TcxGridColumnHeaderViewInfo(TcxGridHeaderViewInfo* AContainer, TcxGridColumn* AColumn)
    : TcxCustomGridViewCellViewInfo(AContainer->GridViewInfo()), FContainer(AContainer), FColumn(AColumn) {
  TcxGridTableView* view = AContainer->GridView();
  if (view->VisibleColumnCount() > 0) {
    if (AColumn != view->VisibleColumns(0)) FNeighbors.Include(bLeft);
    if (AColumn != view->VisibleColumns(view->VisibleColumnCount() - 1)) FNeighbors.Include(bRight);
  }
}

void TcxGridColumnHeaderViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  FOverlap = 0;
  if (AWidth == -1) AWidth = CalculateWidth();
  const RECT client = GridViewInfo()->ClientBounds();
  SetVisible(ALeft < client.right && ALeft + AWidth > client.left);
  // A side the painter leaves unframed is covered by the neighbour's frame line: widen over it.
  TcxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  const TcxBorders sides = painter->HeaderFrameSides(FNeighbors);
  const int32_t frame = painter->HeaderFrameWidth();
  if (!sides.Contains(bLeft)) {
    ALeft -= frame;
    AWidth += frame;
    FOverlap += frame;
  }
  if (!sides.Contains(bTop)) {
    ATop -= frame;
    AHeight += frame;
  }
  TcxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
}

int32_t TcxGridColumnHeaderViewInfo::CalculateHeight() {
  EnsureParamsCalculated();
  return GetHeightForTextHeight(TextHeight(), nullptr);
}

int32_t TcxGridColumnHeaderViewInfo::CalculateWidth() { return FContainer->GetColumnWidth(FColumn); }

void TcxGridColumnHeaderViewInfo::CalculateContentBounds(RECT& R) {
  R = LookAndFeelPainter()->GetHeaderContentBounds(Bounds(), cxBordersAll);
}

TAlignment TcxGridColumnHeaderViewInfo::GetAlignmentHorz() { return FColumn->HeaderAlignmentHorz(); }
TcxAlignmentVert TcxGridColumnHeaderViewInfo::GetAlignmentVert() { return FColumn->HeaderAlignmentVert(); }

int32_t TcxGridColumnHeaderViewInfo::GetHeightForTextHeight(int32_t ATextHeight, TObject* AContext) {
  (void)AContext;
  return ATextHeight + 4 + 2 * LookAndFeelPainter()->HeaderFrameWidth();
}

TcxCustomGridCellPainterClass TcxGridColumnHeaderViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridColumnHeaderPainter>();
}

void TcxGridColumnHeaderViewInfo::GetText(String& AText) { AText = FColumn->Caption(); }

void TcxGridColumnHeaderViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  FContainer->GridView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsHeader, FColumn,
                                                      FColumn->Styles()->Header(), AParams);
}

// The option that asks for end ellipses in headers is not there yet.
bool TcxGridColumnHeaderViewInfo::GetShowEndEllipsis() { return false; }

bool TcxGridColumnHeaderViewInfo::GetMultiLinePainting() { return FContainer->GridView()->OptionsView()->HeaderHeight() != 0; }

void TcxGridColumnHeaderPainter::Paint() {
  auto* info = static_cast<TcxGridColumnHeaderViewInfo*>(ViewInfo());
  info->LookAndFeelPainter()->PaintHeader(Canvas(), info->Bounds(), info->TextAreaBounds(), info->Neighbors(),
                                          cxBordersAll, info->ButtonState(), info->AlignmentHorz(),
                                          info->AlignmentVert(), info->MultiLinePainting(),
                                          info->GetShowEndEllipsis(), info->Text(), info->Params().Font,
                                          info->Params().TextColor, info->Params().Color);
}

TcxGridHeaderViewInfo::~TcxGridHeaderViewInfo() {
  for (TcxGridColumnHeaderViewInfo* item : FItems) item->Free();
}

TcxGridTableView* TcxGridHeaderViewInfo::GridView() const { return FGridViewInfo->GridView(); }

bool TcxGridHeaderViewInfo::Visible() const { return GridView()->OptionsView()->Header(); }

int32_t TcxGridHeaderViewInfo::CalculateItemHeight() {
  TcxViewParamsRec params;
  GridView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsHeader, nullptr, nullptr, params);
  return FGridViewInfo->GetFontHeight(params.Font) + 4 + 2 * GridView()->LookAndFeelPainter()->HeaderFrameWidth();
}

int32_t TcxGridHeaderViewInfo::GetColumnWidth(TcxGridColumn* AColumn) {
  const bool first = GridView()->VisibleColumnCount() > 0 && GridView()->VisibleColumns(0) == AColumn;
  return (first ? FGridViewInfo->GetLevelIndentsWidth() : 0) + AColumn->Width();
}

void TcxGridHeaderViewInfo::Calculate(int32_t ALeft, int32_t ATop) {
  TcxGridTableView* view = GridView();
  for (int32_t i = 0; i < view->VisibleColumnCount(); ++i)
    FItems.push_back(New<TcxGridColumnHeaderViewInfo>(this, view->VisibleColumns(i)));
  int32_t height = view->OptionsView()->HeaderHeight();
  if (height == 0) {
    for (TcxGridColumnHeaderViewInfo* item : FItems) height = std::max(height, item->CalculateHeight());
    if (height == 0) height = CalculateItemHeight();
  }
  // A hidden header still gives the cells their widths, which the rows take.
  int32_t left = ALeft;
  for (TcxGridColumnHeaderViewInfo* item : FItems) {
    const int32_t width = item->CalculateWidth();
    item->Calculate(left, ATop, width, height);
    left += width;
  }
  FBounds = Visible() ? RECT{ALeft, ATop, left, ATop + height} : RECT{ALeft, ATop, ALeft, ATop};
}

int32_t TcxGridHeaderViewInfo::DataWidth() {
  int32_t result = 0;
  for (TcxGridColumnHeaderViewInfo* item : FItems) result += item->RealWidth();
  return result;
}

TcxCustomGridHitTest* TcxGridHeaderViewInfo::GetHitTest(POINT P) {
  if (!Visible()) return nullptr;
  for (TcxGridColumnHeaderViewInfo* item : FItems)
    if (TcxCustomGridHitTest* hitTest = item->GetHitTest(P)) return hitTest;
  return nullptr;
}

// ---- the rows ------------------------------------------------------------------------------------------------------

TcxGridDataCellViewInfo::TcxGridDataCellViewInfo(TcxGridRowsViewInfo* ARows, TcxCustomGridRecord* ARecord,
                                                 TcxGridColumn* AColumn, bool AIsRight)
    : TcxCustomGridViewCellViewInfo(ARows->GridViewInfo()), FRows(ARows), FRecord(ARecord), FColumn(AColumn),
      FIsRight(AIsRight) {}

int32_t TcxGridDataCellViewInfo::CalculateHeight() { return FRows->DataRowHeight(); }
int32_t TcxGridDataCellViewInfo::CalculateWidth() { return FColumn->Width(); }
TAlignment TcxGridDataCellViewInfo::GetAlignmentHorz() { return taLeftJustify; }
TcxBorders TcxGridDataCellViewInfo::GetBorders() { return FRows->GridViewInfo()->GetCellBorders(FIsRight); }
TColor TcxGridDataCellViewInfo::GetBorderColor(TcxBorder ABorder) {
  (void)ABorder;
  return FRows->GridViewInfo()->GetGridLineColor();
}

void TcxGridDataCellViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  TcxCustomGridViewCellViewInfo::PrepareHitTest(AHitTest);
  auto* hitTest = static_cast<TcxGridRecordCellHitTest*>(AHitTest);
  hitTest->SetGridRecord(FRecord);
  hitTest->SetItem(FColumn);
}

void TcxGridDataCellViewInfo::GetText(String& AText) { AText = FRecord->GetDisplayText(FColumn->Index()); }

void TcxGridDataCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  FRows->GridView()->Styles()->GetDataCellParams(FRecord, FColumn, AParams);
}

TcxGridDataRowViewInfo::TcxGridDataRowViewInfo(TcxGridRowsViewInfo* ARows, TcxCustomGridRecord* ARecord)
    : FRows(ARows), FRecord(ARecord) {
  TcxGridTableView* view = ARows->GridView();
  const int32_t count = view->VisibleColumnCount();
  for (int32_t i = 0; i < count; ++i)
    FCells.push_back(New<TcxGridDataCellViewInfo>(ARows, ARecord, view->VisibleColumns(i), i == count - 1));
}

TcxGridDataRowViewInfo::~TcxGridDataRowViewInfo() {
  for (TcxGridDataCellViewInfo* cell : FCells) cell->Free();
}

void TcxGridDataRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AHeight) {
  // The cells sit under their column headers (whose real widths leave out the shared frame lines).
  TcxGridHeaderViewInfo* header = FRows->GridViewInfo()->HeaderViewInfo();
  int32_t left = ALeft;
  for (size_t i = 0; i < FCells.size(); ++i) {
    const int32_t width = i < static_cast<size_t>(header->Count()) ? header->Items(static_cast<int32_t>(i))->RealWidth()
                                                                  : FCells[i]->CalculateWidth();
    FCells[i]->Calculate(left, ATop, width, AHeight);
    left += width;
  }
  FBounds = RECT{ALeft, ATop, left, ATop + AHeight};
}

TcxCustomGridHitTest* TcxGridDataRowViewInfo::GetHitTest(POINT P) {
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (TcxCustomGridHitTest* hitTest = cell->GetHitTest(P)) return hitTest;
  return nullptr;
}

TcxGridRowsViewInfo::~TcxGridRowsViewInfo() { Clear(); }

void TcxGridRowsViewInfo::Clear() {
  for (TcxGridDataRowViewInfo* row : FItems) row->Free();
  FItems.clear();
}

TcxGridTableView* TcxGridRowsViewInfo::GridView() const { return FGridViewInfo->GridView(); }

int32_t TcxGridRowsViewInfo::AdjustRecordHeight(int32_t AHeight) {
  const TcxGridLines lines = GridView()->OptionsView()->GridLines();
  return lines == glBoth || lines == glHorizontal ? AHeight + FGridViewInfo->GetGridLineWidth() : AHeight;
}

int32_t TcxGridRowsViewInfo::CalculateDataRowDefaultHeight() {
  TcxGridTableView* view = GridView();
  int32_t result = 0;
  if (view->VisibleColumnCount() > 0) {
    for (int32_t i = 0; i < view->VisibleColumnCount(); ++i) {
      TcxViewParamsRec params;
      view->Styles()->GetDataCellParams(nullptr, view->VisibleColumns(i), params);
      result = std::max(result, FGridViewInfo->GetFontHeight(params.Font) + 4);
    }
  } else {
    TcxViewParamsRec params;
    view->Styles()->GetDataCellParams(nullptr, nullptr, params);
    result = FGridViewInfo->GetFontHeight(params.Font) + 4;
  }
  return AdjustRecordHeight(result);
}

int32_t TcxGridRowsViewInfo::CalculateDataRowHeight() {
  const int32_t defaultHeight = CalculateDataRowDefaultHeight();
  const int32_t assigned = GridView()->OptionsView()->DataRowHeight();
  return assigned != 0 ? std::max(assigned, defaultHeight) : defaultHeight;
}

void TcxGridRowsViewInfo::Calculate(const RECT& ABounds) {
  Clear();
  FBounds = ABounds;
  FDataRowHeight = CalculateDataRowHeight();
  FVisibleCount = 0;
  auto* viewData = static_cast<TcxCustomGridTableViewData*>(GridView()->ViewData());
  auto* controller = static_cast<TcxCustomGridTableController*>(GridView()->Controller());
  int32_t top = ABounds.top;
  for (int32_t index = std::max(0, controller->TopRecordIndex()); index < viewData->RecordCount(); ++index) {
    if (top >= ABounds.bottom) break;
    TcxCustomGridRecord* record = viewData->GetRecord(index);
    auto* row = New<TcxGridDataRowViewInfo>(this, record);
    FItems.push_back(row);
    row->Calculate(ABounds.left, top, FDataRowHeight);
    top += FDataRowHeight;
    if (top <= ABounds.bottom) ++FVisibleCount;
  }
  // A rows area lower than one row still shows that row whole as far as paging goes.
  if (FVisibleCount == 0 && !FItems.empty()) FVisibleCount = 1;
}

TcxCustomGridHitTest* TcxGridRowsViewInfo::GetHitTest(POINT P) {
  for (TcxGridDataRowViewInfo* row : FItems)
    if (TcxCustomGridHitTest* hitTest = row->GetHitTest(P)) return hitTest;
  return nullptr;
}

// ---- the view info and painter -------------------------------------------------------------------------------------

void TcxGridTableViewInfo::CreateViewInfos() {
  TcxCustomGridViewInfo::CreateViewInfos();
  FHeaderViewInfo = New<TcxGridHeaderViewInfo>(this);
  FRecordsViewInfo = New<TcxGridRowsViewInfo>(this);
}

void TcxGridTableViewInfo::DestroyViewInfos(bool AIsRecreating) {
  if (FRecordsViewInfo) FRecordsViewInfo->Free();
  FRecordsViewInfo = nullptr;
  if (FHeaderViewInfo) FHeaderViewInfo->Free();
  FHeaderViewInfo = nullptr;
  TcxCustomGridViewInfo::DestroyViewInfos(AIsRecreating);
}

void TcxGridTableViewInfo::Calculate() {
  RecreateViewInfos();
  const RECT client = GetClientBounds();
  FHeaderViewInfo->Calculate(client.left, client.top);
  RECT rows = client;
  rows.top = FHeaderViewInfo->Bounds().bottom;
  rows.right = std::min(client.right, rows.left + DataWidth());
  FRecordsViewInfo->Calculate(rows);
}

int32_t TcxGridTableViewInfo::DataWidth() {
  const int32_t width = FHeaderViewInfo ? FHeaderViewInfo->DataWidth() : 0;
  if (width == 0 && GridView()->OptionsView()->ColumnAutoWidth()) return ClientBounds().right - ClientBounds().left;
  return width;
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

TcxCustomGridHitTest* TcxGridTableViewInfo::GetHitTest(POINT P) {
  if (FHeaderViewInfo)
    if (TcxCustomGridHitTest* hitTest = FHeaderViewInfo->GetHitTest(P)) return hitTest;
  if (FRecordsViewInfo)
    if (TcxCustomGridHitTest* hitTest = FRecordsViewInfo->GetHitTest(P)) return hitTest;
  return TcxCustomGridViewInfo::GetHitTest(P);
}

void TcxGridTablePainter::PaintContent() {
  auto* info = static_cast<TcxGridTableViewInfo*>(ViewInfo());
  if (TcxGridHeaderViewInfo* header = info->HeaderViewInfo(); header && header->Visible())
    for (int32_t i = 0; i < header->Count(); ++i) {
      TcxGridColumnHeaderViewInfo* cell = header->Items(i);
      if (!cell->Visible()) continue;
      cell->Paint(Canvas());
      ExcludeFromBackground(cell->Bounds());
    }
  if (TcxGridRowsViewInfo* rows = info->RecordsViewInfo())
    for (int32_t r = 0; r < rows->Count(); ++r)
      for (int32_t c = 0; c < rows->Items(r)->CellCount(); ++c) {
        TcxGridDataCellViewInfo* cell = rows->Items(r)->Cells(c);
        cell->Paint(Canvas());
        ExcludeFromBackground(cell->Bounds());
      }
}
