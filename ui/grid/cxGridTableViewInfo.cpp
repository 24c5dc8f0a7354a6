// The table view's layout (parts, indicator, rows), its painters and the rows-view controller.
#include "ui/grid/cxGridTableViewInfo.h"

#include <algorithm>
#include <climits>

#include "rtl/ScopeExit.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxImage.h"

namespace {

// A press and release closer than this (in pixels, each way) is a click, not the start of a drag.
constexpr int32_t kTableClickThreshold = 4;

bool HasHorzGridLines(TcxGridTableView* AView) {
  const TcxGridLines lines = AView->OptionsView()->GridLines();
  return lines == glBoth || lines == glHorizontal;
}

}  // namespace

// ---- the controller --------------------------------------------------------------------------------------------

TcxGridTableViewInfo* TcxGridTableController::ViewInfo() const {
  return static_cast<TcxGridTableViewInfo*>(GridView()->ViewInfo());
}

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

int32_t TcxGridTableController::CheckLeftPos(int32_t Value) {
  TcxGridTableViewInfo* info = ViewInfo();
  if (!info) return 0;
  const RECT& client = info->RowsClientBounds();
  return std::max(0, std::min(Value, info->DataWidth() - (client.right - client.left)));
}

void TcxGridTableController::ClampLeftPos(int32_t ADataWidth, int32_t AClientWidth) {
  FLeftPos = std::max(0, std::min(FLeftPos, ADataWidth - AClientWidth));
}

void TcxGridTableController::SetLeftPos(int32_t Value) {
  Value = CheckLeftPos(Value);
  if (Value == FLeftPos) return;
  const int32_t delta = FLeftPos - Value;
  FLeftPos = Value;
  if (!CanOffsetHorizontally()) {
    GridView()->InvalidateLayout(true);
    return;
  }
  // The picture moves; only the uncovered strip is painted anew.
  TcxGridTableViewInfo* info = ViewInfo();
  info->OffsetHorizontally(delta);
  RECT scrollBounds{}, updateBounds{};
  info->GetHorzScrollRects(delta, scrollBounds, updateBounds);
  TcxGridSite* site = GridView()->Site();
  site->ScrollWindow(delta, 0, scrollBounds);
  InvalidateRect(site->Handle(), &updateBounds, TRUE);
  UpdateScrollBars();
  EditingController()->PlaceEdit();
  site->Update();
}

bool TcxGridTableController::CanOffsetHorizontally() {
  TcxGridTableView* view = GridView();
  TcxGridTableViewInfo* info = ViewInfo();
  TcxGridSite* site = view->Site();
  if (!info || info->IsCalculating() || !site || !site->HandleAllocated() || !view->IsVisible()) return false;
  if (view->Control() && view->Control()->IsUpdating()) return false;
  // Details would be torn; the bitmaps of the header, footer and level indents are laid at fixed places;
  // the new-item row's text is centred in what is visible.
  if (view->IsMasterView()) return false;
  TcxGridTableBackgroundBitmaps* bitmaps = view->GetBackgroundBitmaps();
  for (int32_t kind : {TcxGridTableBackgroundBitmaps::bbGroup, TcxGridTableBackgroundBitmaps::bbHeader,
                       TcxGridTableBackgroundBitmaps::bbFooter})
    if (bitmaps->GetEffectiveBitmap(kind)) return false;
  if (view->OptionsView()->NewItemRow() && !view->OptionsView()->NewItemRowInfoText().empty()) return false;
  return true;
}

void TcxGridTableController::SetPressedColumn(TcxGridColumn* Value) {
  if (Value == FPressedColumn) return;
  auto invalidate = [this](TcxGridColumn* AColumn) {
    TcxGridTableViewInfo* info = ViewInfo();
    if (!AColumn || !info || info->IsCalculating()) return;
    for (TcxGridColumnContainerViewInfo* container :
         {static_cast<TcxGridColumnContainerViewInfo*>(info->HeaderViewInfo()),
          static_cast<TcxGridColumnContainerViewInfo*>(info->GroupByBoxViewInfo())})
      if (container)
        for (int32_t i = 0; i < container->Count(); ++i)
          if (container->Items(i)->Column() == AColumn) container->Items(i)->Invalidate();
  };
  invalidate(FPressedColumn);
  FPressedColumn = Value;
  invalidate(FPressedColumn);
}

void TcxGridTableController::ScrollRecords(bool AForward, int32_t ACount) {
  SetTopRecordIndex(TopRecordIndex() + (AForward ? ACount : -ACount));
}

void TcxGridTableController::ScrollData(int32_t ADirection) {
  switch (ADirection) {
    case 1: SetLeftPos(FLeftPos - 10); break;
    case 2: SetLeftPos(FLeftPos + 10); break;
    case 3: ScrollRecords(false, 1); break;
    case 4: ScrollRecords(true, 1); break;
    default: break;
  }
}

bool TcxGridTableController::CanScrollData(int32_t ADirection) {
  switch (ADirection) {
    case 1: return FLeftPos != 0;
    case 2: return CheckLeftPos(FLeftPos + 10) != FLeftPos;
    // In grid mode a window edge is not the data's edge: asking must not move the dataset.
    case 3: return TopRecordIndex() != 0 || (DataController()->IsGridMode() && !DataController()->IsBOF());
    case 4: {
      if (DataController()->IsGridMode()) return !DataController()->IsEOF();
      int32_t index = TopRecordIndex() + 1;
      CheckTopRecordIndex(index);
      return index != TopRecordIndex();
    }
    default: return false;
  }
}

void TcxGridTableController::CheckDragScrollDirection(POINT P) {
  TcxGridTableViewInfo* info = ViewInfo();
  int32_t direction = 0;
  if (info) {
    const RECT& area = info->RowsClientBounds();
    constexpr int32_t kEdge = 15;
    if (P.x >= area.left && P.x < area.left + kEdge)
      direction = 1;
    else if (P.x < area.right && P.x >= area.right - kEdge)
      direction = 2;
  }
  SetDragScrollDirection(direction);
}

void TcxGridTableController::ShowNextPage() {
  if (TopRecordIndex() == -1) return;
  const int32_t fully = ViewInfo() ? ViewInfo()->RowsViewInfo()->FullyVisibleCount() : 1;
  SetTopRecordIndex(TopRecordIndex() + std::max(1, fully - 1));
}

void TcxGridTableController::ShowPrevPage() {
  const int32_t top = TopRecordIndex();
  if (top <= 0) return;
  const int32_t count = GetPageRecordCount(top, false);
  SetTopRecordIndex(count <= 1 ? top - 1 : top - count + 1);
}

int32_t TcxGridTableController::GetPageRecordCount(int32_t ARecordIndex, bool ADownwards) {
  TcxGridTableViewInfo* info = ViewInfo();
  if (!info || !info->RowsViewInfo()) return inherited::GetPageRecordCount(ARecordIndex, ADownwards);
  // From the top record down, the rows that the last calculation showed whole; elsewhere as many rows
  // of the data row height as the rows area holds.
  if (ADownwards && ARecordIndex == TopRecordIndex() && info->RowsViewInfo()->FullyVisibleCount() > 0)
    return info->RowsViewInfo()->FullyVisibleCount();
  const int32_t perPage = info->GetRecordsPerPage();
  return perPage > 0 ? perPage : inherited::GetPageRecordCount(ARecordIndex, ADownwards);
}

void TcxGridTableController::CheckTopRecordIndex(int32_t& AIndex) {
  inherited::CheckTopRecordIndex(AIndex);
}

RECT TcxGridTableController::GetEditBounds(TcxCustomGridTableItem* AItem) {
  TcxGridTableViewInfo* info = ViewInfo();
  return info ? info->GetEditBounds(FocusedRecord(), AItem) : RECT{};
}

void TcxGridTableController::InitScrollBarsParameters() {
  TcxGridTableViewInfo* info = ViewInfo();
  TcxGridSite* site = Site();
  if (!info || !site || !info->RowsViewInfo()) return;
  const RECT& client = info->RowsClientBounds();
  // The navigator lives in the horizontal scroll bar's strip: while it is shown the strip stays.
  site->SetScrollBarInfo(sbHorizontal, 0, info->DataWidth() - 1, 10, client.right - client.left, FLeftPos, true,
                         !GridView()->OptionsView()->Navigator());
  const int32_t count = GridView()->ViewData()->RecordCount();
  site->SetScrollBarInfo(sbVertical, 0, count - 1, 1, std::max(1, info->RowsViewInfo()->FullyVisibleCount()),
                         TopRecordIndex(), true, true);
}

void TcxGridTableController::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  if (AKind == sbHorizontal) {
    const RECT& client = ViewInfo()->RowsClientBounds();
    const int32_t page = client.right - client.left;
    switch (ACode) {
      case scLineUp: ScrollData(1); break;
      case scLineDown: ScrollData(2); break;
      case scPageUp: SetLeftPos(FLeftPos - page); break;
      case scPageDown: SetLeftPos(FLeftPos + page); break;
      case scTrack: SetLeftPos(APos); break;
      default: break;
    }
    APos = FLeftPos;
    return;
  }
  switch (ACode) {
    case scLineUp: ScrollData(3); break;
    case scLineDown: ScrollData(4); break;
    case scPageUp: ShowPrevPage(); break;
    case scPageDown: ShowNextPage(); break;
    case scTrack: SetTopRecordIndex(APos); break;
    default: break;
  }
  APos = TopRecordIndex();
}

void TcxGridTableController::CancelMouseOperations() {
  inherited::CancelMouseOperations();
  SetPressedColumn(nullptr);
}

bool TcxGridTableController::FocusedRecordHasCells() {
  TcxCustomGridRecord* record = FocusedRecord();
  return record && record->GetHasCells();
}

TcxCustomGridRecord* TcxGridTableController::ShownNewItemRecord() {
  TcxCustomGridTableViewData* viewData = GridView()->ViewData();
  return viewData->HasNewItemRecord() ? viewData->NewItemRecord() : nullptr;
}

// Page Up (and Up) at the top of the rows climbs into the new-item row; nothing goes above it.
bool TcxGridTableController::NewItemRowUpKey() {
  TcxCustomGridRecord* newItem = ShownNewItemRecord();
  if (!newItem) return false;
  if (newItem->GetSelected()) return true;
  if (FocusedRecordIndex() != -1 && !IsStart()) return false;
  newItem->SetSelected(true);
  GridView()->InvalidateLayout(true);
  return true;
}

// Page Down (and Down) from the new-item row goes to the top row.
bool TcxGridTableController::NewItemRowDownKey() {
  TcxCustomGridRecord* newItem = ShownNewItemRecord();
  if (!newItem || !newItem->GetSelected() || TopRecordIndex() == -1 || GridView()->ViewData()->RecordCount() == 0)
    return false;
  newItem->SetSelected(false);
  SetFocusedRecordIndex(TopRecordIndex());
  GridView()->InvalidateLayout(true);
  return FocusedRecordIndex() == TopRecordIndex();
}

void TcxGridTableController::DoKeyDown(uint16_t& AKey, TShiftState AShift) {
  TcxGridTableView* view = GridView();
  const bool cellSelect = view->OptionsSelection()->CellSelect();
  if ((AKey == VK_PRIOR && NewItemRowUpKey()) || (AKey == VK_NEXT && NewItemRowDownKey())) {
    AKey = 0;
    return;
  }
  if ((AKey == VK_LEFT || AKey == VK_RIGHT) && FocusedRecordHasCells() && cellSelect &&
      FocusNextCell(AKey == VK_RIGHT)) {
    AKey = 0;
    return;
  }
  inherited::DoKeyDown(AKey, AShift);
  const bool ctrl = AShift.Contains(ssCtrl);
  const bool detail = !AShift.Contains(ssShift);
  switch (AKey) {
    case VK_END:
      if (!ctrl && FocusedRecordHasCells() && cellSelect)
        FocusNextItem(-1, false, true, false);
      else
        FocusLastRecord();
      break;
    case VK_HOME:
      if (!ctrl && FocusedRecordHasCells() && cellSelect)
        FocusNextItem(-1, true, false, false);
      else
        FocusFirstRecord();
      break;
    case VK_LEFT: ScrollData(1); break;
    case VK_RIGHT: ScrollData(2); break;
    case VK_UP:
      if (!NewItemRowUpKey()) FocusNextRecord(FocusedRecordIndex(), false, detail, detail);
      if (Site()) Site()->Update();
      break;
    case VK_DOWN:
      if (!NewItemRowDownKey()) FocusNextRecord(FocusedRecordIndex(), true, detail, detail);
      if (Site()) Site()->Update();
      break;
    default: break;
  }
}

void TcxGridTableController::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  FMouseDownPos = POINT{X, Y};
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::MouseDown(AButton, AShift, X, Y);
  if (!link->GridView() || AButton != mbLeft) return;
  // The new-item row has no row index to focus: selecting it is what focuses it.
  if (auto* hit = dynamic_cast<TcxGridRecordHitTest*>(ViewInfo()->GetHitTest(POINT{X, Y})))
    if (TcxCustomGridRecord* record = hit->GridRecord(); record && record->IsNewItemRecord() && !record->GetSelected()) {
      record->SetSelected(true);
      GridView()->InvalidateLayout(true);
    }
}

void TcxGridTableController::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::MouseUp(AButton, AShift, X, Y);
  if (!link->GridView()) return;
  if (FPressedColumn && std::abs(X - FMouseDownPos.x) <= kTableClickThreshold &&
      std::abs(Y - FMouseDownPos.y) <= kTableClickThreshold)
    ColumnHeaderClickSorting(FPressedColumn, AShift);
  if (link->GridView()) SetPressedColumn(nullptr);
}

// ---- parts ------------------------------------------------------------------------------------------------------

TcxCustomGridPartViewInfo::TcxCustomGridPartViewInfo(TcxCustomGridTableViewInfo* AGridViewInfo)
    : TcxCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}

void TcxCustomGridPartViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  if (IsPart()) FTableViewInfo->AddPart(this);
}

void TcxCustomGridPartViewInfo::BeforeDestruction() {
  FTableViewInfo->RemovePart(this);
  inherited::BeforeDestruction();
}

int32_t TcxCustomGridPartViewInfo::Index() const {
  for (int32_t i = 0; i < FTableViewInfo->PartCount(); ++i)
    if (FTableViewInfo->Parts(i) == this) return i;
  return -1;
}

void TcxCustomGridPartViewInfo::SetIndex(int32_t Value) {
  if (Value != Index()) FTableViewInfo->MovePart(this, Value);
}

void TcxCustomGridPartViewInfo::GetPartBounds(RECT& R) { FTableViewInfo->GetPartBounds(this, R); }

void TcxCustomGridPartViewInfo::CalculateInvisible() {
  FHeight = 0;
  inherited::Calculate(0, 0, 0, 0);
}

void TcxCustomGridPartViewInfo::CalculateVisible() {
  FHeight = CalculateHeight();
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

// ---- the custom table view info ---------------------------------------------------------------------------------

void TcxCustomGridTableViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // The navigator's layout and its hot and pressed buttons outlive the recreation of the other view infos.
  FNavigatorViewInfo = New<TcxNavigatorViewInfo>(this, true);
}

void TcxCustomGridTableViewInfo::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FNavigatorViewInfo);
}

void TcxCustomGridTableViewInfo::CreateViewInfos() {
  inherited::CreateViewInfos();
  FNavigatorSiteViewInfo = New<TcxNavigatorSiteViewInfo>(this);
  FFilterViewInfo = New<TcxGridFilterViewInfo>(this);
  FFilterViewInfo->SetIndex(0);
  FRecordsViewInfo = CreateRecordsViewInfo();
}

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

int32_t TcxCustomGridTableViewInfo::GetNavigatorOffset() { return GridView()->OptionsView()->NavigatorOffset(); }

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
  if (IsNavigatorSiteVisible()) R.left += FNavigatorSiteViewInfo->CalculateWidth();
}

void TcxCustomGridTableViewInfo::NavigatorButtonsChanged() {
  if (GridView()->IsPattern() || !GridView()->Control() || !IsNavigatorSiteVisible()) return;
  int32_t width = 0, height = FNavigatorSize.cy;
  FNavigatorViewInfo->CalculateBounds(width, height, true);
  if (width == FNavigatorSize.cx && height == FNavigatorSize.cy) {
    FNavigatorViewInfo->Calculate();
    FNavigatorSiteViewInfo->Invalidate();
  } else
    GridView()->Changed(vcLayout);
}

void TcxCustomGridTableViewInfo::NotifyChanged(int32_t AChangeKind) {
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
  return FTableViewInfo->GetNavigatorOffset() + FTableViewInfo->NavigatorSize().cx;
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

bool TcxNavigatorSiteViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  const bool result = inherited::MouseDown(AHitTest, AButton, AShift);
  if (AButton == mbLeft && NavigatorViewInfo()) NavigatorViewInfo()->MouseDown(AHitTest->Pos().x, AHitTest->Pos().y);
  return result;
}

bool TcxNavigatorSiteViewInfo::MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) {
  const bool result = inherited::MouseMove(AHitTest, AShift);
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
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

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
    if (part == APart) break;
  }
  if (APart->GetAlignment() == TcxCustomGridPartViewInfo::paTop)
    R.bottom = R.top + APart->Height();
  else
    R.top = R.bottom - APart->Height();
}

int32_t TcxCustomGridTableViewInfo::GetNonRecordsAreaHeight(bool AWithScrollBar) {
  (void)AWithScrollBar;
  return GetPartsHeight(TcxCustomGridPartViewInfo::paTop) + GetPartsHeight(TcxCustomGridPartViewInfo::paBottom);
}

bool TcxCustomGridTableViewInfo::IsRecordsAreaEmpty() { return !FRecordsViewInfo || FRecordsViewInfo->IsEmpty(); }

int32_t TcxCustomGridTableViewInfo::TopRecordIndex() const {
  return static_cast<TcxCustomGridTableController*>(GridView()->Controller())->TopRecordIndex();
}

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

// ---- records -----------------------------------------------------------------------------------------------------

TcxCustomGridRecordViewInfo::TcxCustomGridRecordViewInfo(TcxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                         TcxCustomGridRecord* ARecord)
    : TcxCustomGridViewCellViewInfo(ARecordsViewInfo->GridViewInfo()), FRecordsViewInfo(ARecordsViewInfo),
      FRecord(ARecord) {}

void TcxCustomGridRecordViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  if (FRecord && !FRecord->ViewInfo()) FRecord->SetViewInfo(this);
}

bool TcxCustomGridRecordViewInfo::GetSelected() { return FRecordsViewInfo->GridView()->DrawRecordSelected(FRecord); }

bool TcxCustomGridRecordViewInfo::FocusRecordByMouse() {
  TcxCustomGridTableView* view = FRecordsViewInfo->GridView();
  TcxGridListenerLink* link = view->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  FRecord->Focus();
  return link->GridView() != nullptr;
}

void TcxCustomGridRecordViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  FSelected = GetSelected();
  FExpanded = FRecord->GetExpanded();
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
}

void TcxCustomGridRecordViewInfo::CalculateAt(int32_t ALeft, int32_t ATop) {
  Calculate(ALeft, ATop, CalculateWidth(), GetCachedHeight());
}

int32_t TcxCustomGridRecordViewInfo::GetCachedHeight() {
  TcxCustomGridViewInfoCache* cache = GridView()->ViewInfoCache();
  const int32_t index = FRecord->Index();
  if (!cache || index < 0 || index >= cache->Count()) return CalculateHeight();
  auto* item = dynamic_cast<TcxCustomGridTableViewInfoCacheItem*>(cache->GetItem(index));
  if (!item) return CalculateHeight();
  if (!item->IsHeightAssigned()) item->SetHeight(CalculateHeight());
  return item->Height();
}

bool TcxCustomGridRecordViewInfo::IsRecordVisible() {
  const int32_t position = FRecordsViewInfo->GetPosition(FRecord->Index());
  return position >= 0 && position < FRecordsViewInfo->VisibleCount();
}

TcxCustomGridHitTest* TcxCustomGridRecordViewInfo::GetHitTest(POINT P) {
  if (HasExpandButton() && FRecord->GetExpandable()) {
    const RECT button = GetExpandButtonBounds();
    if (PtInRect(&button, P)) {
      auto* hitTest = static_cast<TcxGridExpandButtonHitTest*>(
          GetGridHitTest(TcxGridExpandButtonHitTest::StaticClass(), P));
      PrepareHitTest(hitTest);
      return hitTest;
    }
  }
  return inherited::GetHitTest(P);
}

void TcxCustomGridRecordViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  if (auto* hitTest = dynamic_cast<TcxGridRecordHitTest*>(AHitTest)) hitTest->SetGridRecord(FRecord);
}

bool TcxCustomGridRecordViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  bool result = inherited::MouseDown(AHitTest, AButton, AShift);
  if (!result && AButton == mbLeft && AHitTest && AHitTest->GetHitTestCode() == htExpandButton) {
    FRecord->SetExpanded(!FRecord->GetExpanded());
    result = true;
  }
  return result;
}

void TcxCustomGridRecordViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  OffsetRect(&FExpandButtonBounds, DX, DY);
}

void TcxCustomGridRecordViewInfo::BeforeRecalculation() {
  inherited::BeforeRecalculation();
  FSelected = GetSelected();
  FExpanded = FRecord->GetExpanded();
}

void TcxCustomGridRecordsPainter::Paint() {
  for (int32_t i = 0; i < FViewInfo->Count(); ++i) {
    TcxCustomGridRecordViewInfo* record = FViewInfo->Items(i);
    if (record->Calculated()) record->Paint(FCanvas);
  }
}

TcxCustomGridRecordsViewInfo::~TcxCustomGridRecordsViewInfo() { Clear(); }

bool TcxCustomGridRecordsViewInfo::AutoRecordHeight() { return GridView()->OptionsView()->CellAutoHeight(); }

bool TcxCustomGridRecordsViewInfo::HasVariableRecordHeight() {
  return AutoRecordHeight() || GridView()->OnGetCellHeight().Assigned();
}

void TcxCustomGridRecordsViewInfo::Clear() {
  for (TcxCustomGridRecordViewInfo* item : FItems) item->Free();
  FItems.clear();
}

TcxCustomGridTableViewData* TcxCustomGridRecordsViewInfo::ViewData() const {
  return static_cast<TcxCustomGridTableViewData*>(GridView()->ViewData());
}

int32_t TcxCustomGridRecordsViewInfo::GetRecordIndex(int32_t APosition) const {
  const int32_t top = FGridViewInfo->TopRecordIndex();
  return FGridViewInfo->RecordsDirectionDown() ? top + APosition : top - APosition;
}

int32_t TcxCustomGridRecordsViewInfo::GetPosition(int32_t ARecordIndex) const {
  const int32_t top = FGridViewInfo->TopRecordIndex();
  const int32_t position = FGridViewInfo->RecordsDirectionDown() ? ARecordIndex - top : top - ARecordIndex;
  return position >= -1 && position < Count() ? position : -1;
}

TcxCustomGridRecordViewInfo* TcxCustomGridRecordsViewInfo::Items(int32_t AIndex) {
  if (AIndex < Count()) return FItems[static_cast<size_t>(AIndex)];
  TcxCustomGridRecord* record = ViewData()->GetRecord(GetRecordIndex(AIndex));
  TcxCustomGridRecordViewInfo* item = CreateRecordViewInfo(record);
  FItems.push_back(item);
  return item;
}

int32_t TcxCustomGridRecordsViewInfo::GetMaxCount() {
  const int32_t top = FGridViewInfo->TopRecordIndex();
  const int32_t count = ViewData()->RecordCount();
  if (top == -1 || count == 0) return 0;
  return std::max(0, FGridViewInfo->RecordsDirectionDown() ? count - top : top + 1);
}

void TcxCustomGridRecordsViewInfo::CalculateBounds() {
  FBounds = GetBounds();
  FContentBounds = GetContentBounds();
}

int32_t TcxCustomGridRecordsViewInfo::GetItemTopBound(int32_t APosition) {
  if (APosition <= 0) return FContentBounds.top;
  return Items(APosition - 1)->Bounds().bottom;
}

int32_t TcxCustomGridRecordsViewInfo::GetItemsPixelHeight(int32_t N) {
  int32_t result = 0;
  for (int32_t i = 0; i < std::min(std::abs(N), Count()); ++i) result += Items(i)->GetHeight();
  return result;
}

TcxCustomGridHitTest* TcxCustomGridRecordsViewInfo::GetHitTest(POINT P) {
  for (TcxCustomGridRecordViewInfo* item : FItems)
    if (item->Calculated())
      if (TcxCustomGridHitTest* hitTest = item->GetHitTest(P)) return hitTest;
  return nullptr;
}

TcxCustomGridRecordViewInfo* TcxCustomGridRecordsViewInfo::GetRecordViewInfo(TcxCustomGridRecord* ARecord) {
  if (!ARecord) return nullptr;
  const int32_t position = GetPosition(ARecord->Index());
  return position >= 0 ? FItems[static_cast<size_t>(position)] : nullptr;
}

TcxCustomGridRecordsPainter* TcxCustomGridRecordsViewInfo::CreatePainter(TcxCanvas* ACanvas) {
  return New<TcxCustomGridRecordsPainter>(ACanvas, this);
}

bool TcxCustomGridRecordsViewInfo::CanOffset(int32_t N) const { return !FItems.empty() && std::abs(N) < Count(); }

// ---- scrolling the picture ----------------------------------------------------------------------------------------

bool TcxCustomGridTableView::CanOffset(int32_t ARecordCountDelta) {
  if (Control() && Control()->IsUpdating()) return false;
  auto* info = dynamic_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  TcxGridSite* site = Site();
  if (!info || !info->RecordsViewInfo() || !site || !site->HandleAllocated() || !IsVisible()) return false;
  // Rows of their own heights move only by what was measured: with individual heights the whole layout runs.
  if (info->RecordsViewInfo()->HasVariableRecordHeight()) return false;
  // Merged cells span rows that come and go: their picture cannot be moved as it is.
  if (auto* table = dynamic_cast<TcxGridTableView*>(this); table && table->HasCellMergingColumns()) return false;
  return info->RecordsViewInfo()->CanOffset(ARecordCountDelta);
}

void TcxCustomGridTableView::Offset(int32_t ARecordCountDelta, int32_t DX, int32_t DY) {
  auto* info = static_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  TcxCustomGridRecordsViewInfo* records = info->RecordsViewInfo();
  records->OffsetRecords(ARecordCountDelta);
  if (ARecordCountDelta != 0) DY = ARecordCountDelta > 0 ? -records->ItemsOffset() : records->ItemsOffset();
  // The rows area with the indicator column beside it moves; what it uncovers is painted anew.
  TcxGridSite* site = Site();
  RECT area = records->Bounds();
  area.left = 0;
  area.right = site->ClientWidth();
  if (auto* table = dynamic_cast<TcxGridTableViewInfo*>(info)) {
    area.top = table->RowsClientBounds().top;
    area.bottom = table->RowsClientBounds().bottom;
  }
  site->ScrollWindow(DX, DY, area);
  Controller()->UpdateScrollBars();
  if (auto* controller = dynamic_cast<TcxCustomGridTableController*>(Controller()))
    controller->EditingController()->PlaceEdit();
}

void TcxCustomGridRecordsViewInfo::MainCalculate() {
  BeforeCalculate();
  CalculateBounds();
  AfterCalculate();
}

void TcxCustomGridRecordsViewInfo::OffsetRecords(int32_t N) {
  FItemsOffset = 0;
  if (N == 0) return;
  const int32_t count = Count();
  const int32_t n = std::min(std::abs(N), count);
  if (N > 0) FItemsOffset = GetItemsPixelHeight(n);
  // The leaving record view infos go; the kept ones move in the list and on the screen.
  if (N > 0) {
    for (int32_t i = 0; i < n; ++i) FItems[static_cast<size_t>(i)]->Free();
    FItems.erase(FItems.begin(), FItems.begin() + n);
    for (TcxCustomGridRecordViewInfo* item : FItems) item->Offset(0, -FItemsOffset);
  } else {
    for (int32_t i = count - n; i < count; ++i) FItems[static_cast<size_t>(i)]->Free();
    FItems.resize(static_cast<size_t>(count - n));
    std::vector<TcxCustomGridRecordViewInfo*> fresh;
    for (int32_t i = 0; i < n; ++i) fresh.push_back(CreateRecordViewInfo(ViewData()->GetRecord(GetRecordIndex(i))));
    FItems.insert(FItems.begin(), fresh.begin(), fresh.end());
    int32_t top = FContentBounds.top;
    for (int32_t i = 0; i < n; ++i) {
      FItems[static_cast<size_t>(i)]->CalculateAt(GetItemLeftBound(), top);
      top = FItems[static_cast<size_t>(i)]->Bounds().bottom;
    }
    FItemsOffset = top - FContentBounds.top;
    for (int32_t i = n; i < Count(); ++i) FItems[static_cast<size_t>(i)]->Offset(0, FItemsOffset);
  }
  FVisibleCount = CalculateVisibleCount();
}

void TcxCustomGridRecordsViewInfo::OffsetPixels(int32_t DX, int32_t DY) {
  OffsetRect(&FBounds, DX, DY);
  OffsetRect(&FContentBounds, DX, DY);
}

void TcxCustomGridRecordsViewInfo::Paint(TcxCanvas* ACanvas) {
  TcxCustomGridRecordsPainter* painter = CreatePainter(ACanvas);
  ScopeExit freePainter([painter] { painter->Free(); });
  painter->Paint();
}

// ---- column containers -------------------------------------------------------------------------------------------

// ---- header areas ------------------------------------------------------------------------------------------------

TcxGridColumnHeaderAreaViewInfo::TcxGridColumnHeaderAreaViewInfo(TcxGridColumnHeaderViewInfo* AColumnHeaderViewInfo)
    : TcxCustomGridViewCellViewInfo(AColumnHeaderViewInfo->GridViewInfo()),
      FColumnHeaderViewInfo(AColumnHeaderViewInfo) {}

TcxGridColumn* TcxGridColumnHeaderAreaViewInfo::Column() const { return FColumnHeaderViewInfo->Column(); }

void TcxGridColumnHeaderAreaViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  if (auto* hitTest = dynamic_cast<TcxCustomGridColumnHitTest*>(AHitTest)) {
    hitTest->SetColumn(Column());
    hitTest->SetColumnContainerKind(FColumnHeaderViewInfo->Container()->GetKind());
  }
}

bool TcxGridColumnHeaderHorzSizingEdgeViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                                          TShiftState AShift) {
  (void)AHitTest;
  if (AButton != mbLeft || !AShift.Contains(ssDouble)) return false;
  // The new width recalculates the header, this area included: keep what is needed.
  TcxGridTableView* view = ColumnHeaderViewInfo()->GridView();
  TcxGridColumn* column = Column();
  column->ApplyBestFit();
  view->FireColumnSizeChanged(column);
  return true;
}

namespace {
constinit TcxGridFilterPopupHooks GridFilterPopupHooksValue;
}  // namespace

TcxGridFilterPopupHooks& GridFilterPopupHooks() { return GridFilterPopupHooksValue; }

void TcxGridColumnHeaderFilterButtonViewInfo::BeforeDestruction() {
  if (GridFilterPopupHooksValue.ButtonDestroying) GridFilterPopupHooksValue.ButtonDestroying(this);
  inherited::BeforeDestruction();
}

int32_t TcxGridColumnHeaderFilterButtonViewInfo::CalculateHeight() {
  return LookAndFeelPainter()->FilterDropDownButtonExtent().y;
}

int32_t TcxGridColumnHeaderFilterButtonViewInfo::CalculateWidth() {
  return LookAndFeelPainter()->FilterDropDownButtonExtent().x;
}

TcxCustomGridCellPainterClass TcxGridColumnHeaderFilterButtonViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridColumnHeaderFilterButtonPainter>();
}

bool TcxGridColumnHeaderFilterButtonViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                                        TShiftState AShift) {
  const bool result = inherited::MouseDown(AHitTest, AButton, AShift);
  if (result && AButton == mbLeft) DropDown();
  return result;
}

bool TcxGridColumnHeaderFilterButtonViewInfo::Active() { return Column()->Filtered(); }

TcxButtonState TcxGridColumnHeaderFilterButtonViewInfo::PaintState() {
  if (FDroppedDown || State() == gcsPressed) return cxbsPressed;
  return State() == gcsHot ? cxbsHot : cxbsNormal;
}

void TcxGridColumnHeaderFilterButtonViewInfo::DropDown() {
  if (!GridFilterPopupHooksValue.DropDown) return;
  FDroppedDown = true;
  Invalidate();
  GridFilterPopupHooksValue.DropDown(this);
}

void TcxGridColumnHeaderFilterButtonViewInfo::GetOwnerBounds(RECT& R) {
  const RECT& cell = ColumnHeaderViewInfo()->Bounds();
  R = RECT{cell.left, Bounds().top, cell.right, Bounds().bottom};
}

TcxCustomGridTableItem* TcxGridColumnHeaderFilterButtonViewInfo::GetItem() { return Column(); }

void TcxGridColumnHeaderFilterButtonViewInfo::PopupClosed() {
  FDroppedDown = false;
  Invalidate();
}

int32_t TcxGridColumnHeaderSortingMarkViewInfo::CalculateHeight() {
  return LookAndFeelPainter()->SortingMarkAreaSize().y;
}

int32_t TcxGridColumnHeaderSortingMarkViewInfo::CalculateWidth() {
  return LookAndFeelPainter()->SortingMarkAreaSize().x;
}

TcxCustomGridCellPainterClass TcxGridColumnHeaderSortingMarkViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridColumnHeaderSortingMarkPainter>();
}

int32_t TcxGridColumnHeaderGlyphViewInfo::CalculateHeight() { return Column()->HeaderGlyph()->Height(); }
int32_t TcxGridColumnHeaderGlyphViewInfo::CalculateWidth() { return Column()->HeaderGlyph()->Width(); }
TAlignment TcxGridColumnHeaderGlyphViewInfo::GetAlignmentHorz() { return Column()->HeaderGlyphAlignmentHorz(); }
TcxAlignmentVert TcxGridColumnHeaderGlyphViewInfo::GetAlignmentVert() { return Column()->HeaderGlyphAlignmentVert(); }

TcxCustomGridCellPainterClass TcxGridColumnHeaderGlyphViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridColumnHeaderGlyphPainter>();
}

void TcxGridColumnHeaderFilterButtonPainter::Paint() {
  auto* info = static_cast<TcxGridColumnHeaderFilterButtonViewInfo*>(ViewInfo());
  if (!Canvas()->RectVisible(info->Bounds())) return;
  info->LookAndFeelPainter()->PaintFilterDropDownButton(Canvas(), info->Bounds(), info->PaintState(), info->Active());
}

void TcxGridColumnHeaderSortingMarkPainter::Paint() {
  auto* info = static_cast<TcxGridColumnHeaderAreaViewInfo*>(ViewInfo());
  if (!Canvas()->RectVisible(info->Bounds())) return;
  info->LookAndFeelPainter()->PaintSortingMark(Canvas(), info->Bounds(), info->Column()->SortOrder() == soAscending);
}

void TcxGridColumnHeaderGlyphPainter::Paint() {
  auto* info = static_cast<TcxGridColumnHeaderAreaViewInfo*>(ViewInfo());
  if (!Canvas()->RectVisible(info->Bounds())) return;
  Canvas()->DrawBitmapGlyph(info->Bounds().left, info->Bounds().top, info->Column()->HeaderGlyph(), true, clNone);
}

// ---- column header cells ---------------------------------------------------------------------------------------------

TcxGridColumnHeaderViewInfo::TcxGridColumnHeaderViewInfo(TcxGridColumnContainerViewInfo* AContainer,
                                                         TcxGridColumn* AColumn)
    : TcxCustomGridViewCellViewInfo(AContainer->GridViewInfo()), FContainer(AContainer), FColumn(AColumn) {
  if (AContainer->GetKind() == ccGroupByBox) return;
  TcxGridTableView* view = AContainer->TableView();
  if (view->VisibleColumnCount() > 0) {
    if (AColumn != view->VisibleColumns(0)) FNeighbors.Include(bLeft);
    if (AColumn != view->VisibleColumns(view->VisibleColumnCount() - 1)) FNeighbors.Include(bRight);
  }
}

TcxGridColumnHeaderViewInfo::~TcxGridColumnHeaderViewInfo() {
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas) area->Free();
}

TcxGridTableView* TcxGridColumnHeaderViewInfo::GridView() const { return FContainer->TableView(); }

bool TcxGridColumnHeaderViewInfo::HasCustomDraw() {
  return FColumn->OnCustomDrawHeader.Assigned() || GridView()->OnCustomDrawColumnHeader.Assigned();
}

bool TcxGridColumnHeaderViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  FColumn->FireCustomDrawHeader(ACanvas, this, done);
  if (!done) GridView()->FireCustomDrawColumnHeader(ACanvas, this, done);
  return done;
}

bool TcxGridColumnHeaderViewInfo::HasSortingMark() { return FColumn->SortOrder() != soNone; }

bool TcxGridColumnHeaderViewInfo::HasHorzSizingEdge() {
  return FContainer->GetKind() == ccHeader && FColumn->CanHorzSize();
}

bool TcxGridColumnHeaderViewInfo::HasFilterButton() { return FColumn->CanFilter(true); }

bool TcxGridColumnHeaderViewInfo::HasGlyph() { return FColumn->HeaderGlyph() && !FColumn->HeaderGlyph()->Empty(); }

template <class T>
T* TcxGridColumnHeaderViewInfo::FindArea() const {
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas)
    if (auto* found = dynamic_cast<T*>(area)) return found;
  return nullptr;
}

TcxGridColumnHeaderFilterButtonViewInfo* TcxGridColumnHeaderViewInfo::FilterButton() const {
  return FindArea<TcxGridColumnHeaderFilterButtonViewInfo>();
}

TcxGridColumnHeaderAreaViewInfo* TcxGridColumnHeaderViewInfo::Glyph() const {
  return FindArea<TcxGridColumnHeaderGlyphViewInfo>();
}

RECT TcxGridColumnHeaderViewInfo::SortingMarkBounds() const {
  auto* mark = FindArea<TcxGridColumnHeaderSortingMarkViewInfo>();
  return mark ? mark->Bounds() : RECT{};
}

void TcxGridColumnHeaderViewInfo::CheckAreas() {
  const uint8_t kinds = static_cast<uint8_t>((HasHorzSizingEdge() ? 1 : 0) | (HasFilterButton() ? 2 : 0) |
                                             (HasSortingMark() ? 4 : 0) | (HasGlyph() ? 8 : 0));
  if (kinds == FAreaKinds && !FAreas.empty() == (kinds != 0)) return;
  // A kept area (the filter button a drop-down is tied to) survives when only others come or go.
  std::vector<TcxGridColumnHeaderAreaViewInfo*> old;
  old.swap(FAreas);
  auto take = [&](uint8_t AKind, TClass AClass, auto AMake) {
    if (!(kinds & AKind)) return;
    for (auto& area : old)
      if (area && area->ClassType() == AClass) {
        FAreas.push_back(area);
        area = nullptr;
        return;
      }
    FAreas.push_back(AMake());
  };
  take(1, TcxGridColumnHeaderHorzSizingEdgeViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderHorzSizingEdgeViewInfo>(this); });
  take(2, TcxGridColumnHeaderFilterButtonViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderFilterButtonViewInfo>(this); });
  take(4, TcxGridColumnHeaderSortingMarkViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderSortingMarkViewInfo>(this); });
  take(8, TcxGridColumnHeaderGlyphViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderGlyphViewInfo>(this); });
  for (TcxGridColumnHeaderAreaViewInfo* area : old)
    if (area) area->Free();
  FAreaKinds = kinds;
}

void TcxGridColumnHeaderViewInfo::CalculateAreas() {
  const RECT cell = Bounds();
  RECT text = ContentBounds();
  bool areaLeft = false, areaRight = false;
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas) {
    const bool space = area->OccupiesSpace();
    const RECT start = space ? text : cell;
    int32_t width = area->CalculateWidth(), height = area->CalculateHeight();
    RECT r = start;
    if (width != 0) {
      switch (area->GetAlignmentHorz()) {
        case taLeftJustify:
          r.right = r.left + width;
          if (space) text.left = r.right, areaLeft = true;
          break;
        case taRightJustify:
          r.left = r.right - width;
          if (space) text.right = r.left, areaRight = true;
          break;
        case taCenter:
          if (space && GetAlignmentHorz() == taCenter) {
            // The area and the caption are centred together, the area first.
            EnsureParamsCalculated();
            const int32_t textWidth = TextWidth();
            const int32_t free = (start.right - start.left) - width - textWidth;
            r.left = start.left + std::max(free, 0) / 2;
            r.right = r.left + width;
            text.left = r.right;
            text.right = std::min(text.right, r.right + textWidth);
          } else {
            r.left = start.left + ((start.right - start.left) - width) / 2;
            r.right = r.left + width;
          }
          break;
      }
    }
    if (height != 0) {
      switch (area->GetAlignmentVert()) {
        case vaTop: r.bottom = r.top + height; break;
        case vaBottom: r.top = r.bottom - height; break;
        case vaCenter:
          r.top = start.top + ((start.bottom - start.top) - height) / 2;
          r.bottom = r.top + height;
          break;
      }
    }
    // The sizing band straddles the cell's right edge.
    if (dynamic_cast<TcxGridColumnHeaderHorzSizingEdgeViewInfo*>(area)) OffsetRect(&r, width / 2, 0);
    area->CalculateFromRect(r);
  }
  if (areaLeft) text.left += 2;
  if (areaRight) text.right -= 2;
  if (text.right < text.left) text.right = text.left;
  FTextAreaBounds = text;
}

RECT TcxGridColumnHeaderViewInfo::HorzSizingEdgeBounds() {
  auto* edge = FindArea<TcxGridColumnHeaderHorzSizingEdgeViewInfo>();
  return edge ? edge->Bounds() : RECT{};
}

TcxCustomGridHitTest* TcxGridColumnHeaderViewInfo::GetHitTest(POINT P) {
  if (IsHitTestVisible())
    for (TcxGridColumnHeaderAreaViewInfo* area : FAreas)
      if (TcxCustomGridHitTest* hitTest = area->GetHitTest(P)) return hitTest;
  return inherited::GetHitTest(P);
}

bool TcxGridColumnHeaderViewInfo::IsPressed() {
  auto* controller = static_cast<TcxGridTableController*>(GridView()->Controller());
  return State() == gcsPressed || (controller && controller->PressedColumn() == FColumn);
}

int32_t TcxGridColumnHeaderViewInfo::GetFrameWidth() { return LookAndFeelPainter()->HeaderFrameWidth(); }

int32_t TcxGridColumnHeaderViewInfo::GetBestFitWidth() {
  EnsureParamsCalculated();
  CheckAreas();
  int32_t result = TextWidth() + 2 * GetFrameWidth() + 4 - FOverlap;
  bool left = false, right = false;
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas) {
    if (!area->OccupiesSpace()) continue;
    result += area->CalculateWidth();
    (area->GetAlignmentHorz() == taRightJustify ? right : left) = true;
  }
  return result + (left ? 2 : 0) + (right ? 2 : 0);
}

void TcxGridColumnHeaderViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  FOverlap = 0;
  if (AWidth == -1) AWidth = CalculateWidth();
  const RECT client = GridViewInfo()->ClientBounds();
  SetVisible(ALeft < client.right && ALeft + AWidth > client.left);
  if (FContainer->GetKind() == ccHeader) {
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
  }
  TcxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  CheckAreas();
  CalculateAreas();
}

void TcxGridColumnHeaderViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas) area->Offset(DX, DY);
  OffsetRect(&FTextAreaBounds, DX, DY);
}

int32_t TcxGridColumnHeaderViewInfo::CalculateHeight() {
  EnsureParamsCalculated();
  return GetHeightForTextHeight(TextHeight(), nullptr);
}

int32_t TcxGridColumnHeaderViewInfo::CalculateWidth() {
  return FAutoWidth != -1 ? FAutoWidth : FContainer->GetColumnWidth(FColumn);
}

void TcxGridColumnContainerViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  const RECT client = GridViewInfo()->ClientBounds();
  for (TcxGridColumnHeaderViewInfo* item : FItems) {
    if (!item) continue;
    item->Offset(DX, DY);
    item->SetVisible(item->Bounds().left < client.right && item->Bounds().right > client.left);
  }
}

void TcxGridColumnHeaderViewInfo::CalculateContentBounds(RECT& R) {
  R = LookAndFeelPainter()->GetHeaderContentBounds(Bounds(), cxBordersAll);
}

void TcxGridColumnHeaderViewInfo::GetTextAreaBounds(RECT& R) { R = FTextAreaBounds; }

TAlignment TcxGridColumnHeaderViewInfo::GetAlignmentHorz() { return FColumn->HeaderAlignmentHorz(); }
TcxAlignmentVert TcxGridColumnHeaderViewInfo::GetAlignmentVert() { return FColumn->HeaderAlignmentVert(); }

int32_t TcxGridColumnHeaderViewInfo::GetHeightForTextHeight(int32_t ATextHeight, TObject* AContext) {
  (void)AContext;
  return ATextHeight + 4 + 2 * GetFrameWidth();
}

void TcxGridColumnHeaderViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  if (auto* hitTest = dynamic_cast<TcxCustomGridColumnHitTest*>(AHitTest)) {
    hitTest->SetColumn(FColumn);
    hitTest->SetColumnContainerKind(FContainer->GetKind());
  }
}

TcxCustomGridCellPainterClass TcxGridColumnHeaderViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridColumnHeaderPainter>();
}

void TcxGridColumnHeaderViewInfo::GetText(String& AText) { AText = FColumn->Caption(); }

void TcxGridColumnHeaderViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  GridView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsHeader, FColumn, FColumn->Styles()->Header(),
                                          AParams);
}

// No option asks for end ellipses in headers.
bool TcxGridColumnHeaderViewInfo::GetShowEndEllipsis() { return false; }

bool TcxGridColumnHeaderViewInfo::GetMultiLinePainting() { return GridView()->OptionsView()->HeaderHeight() != 0; }

bool TcxGridColumnHeaderViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  const bool result = inherited::MouseDown(AHitTest, AButton, AShift);
  if (AButton == mbLeft && !AShift.Contains(ssDouble) && CanPress())
    static_cast<TcxGridTableController*>(GridView()->Controller())->SetPressedColumn(FColumn);
  return result;
}

TcxButtonState TcxGridColumnHeaderViewInfo::PaintState() {
  if (IsPressed()) return cxbsPressed;
  if (State() == gcsHot && LookAndFeelPainter()->HeaderHotTracking()) return cxbsHot;
  return cxbsNormal;
}

namespace {

// A cell's custom drawing ahead of its painter's own: Done when an event drew the cell; otherwise the
// colours and font the events left on the canvas serve the default drawing, and the cell's own come back
// when the painting ends.
class TableCellCustomDrawScope {
public:
  TableCellCustomDrawScope(TcxCustomGridCellViewInfo* AViewInfo, TcxCanvas* ACanvas) : FViewInfo(AViewInfo) {
    FViewInfo->SaveParams(FSaved);
    FDone = FViewInfo->CustomDraw(ACanvas);
  }
  ~TableCellCustomDrawScope() { FViewInfo->RestoreParams(FSaved); }
  TableCellCustomDrawScope(const TableCellCustomDrawScope&) = delete;
  TableCellCustomDrawScope& operator=(const TableCellCustomDrawScope&) = delete;
  bool Done() const { return FDone; }

private:
  TcxCustomGridCellViewInfo* FViewInfo;
  TcxViewParamsRec FSaved;
  bool FDone = false;
};

}  // namespace

void TcxGridColumnHeaderPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridColumnHeaderViewInfo*>(ViewInfo());
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  const TcxButtonState state = info->PaintState();
  painter->PaintHeader(Canvas(), info->Bounds(), info->TextAreaBounds(), info->Neighbors(), cxBordersAll, state,
                       info->AlignmentHorz(), info->AlignmentVert(), info->MultiLinePainting(),
                       info->GetShowEndEllipsis(), info->Text(), info->Params().Font, info->Params().TextColor,
                       info->Params().Color);
  for (int32_t i = 0; i < info->AreaCount(); ++i) info->Areas(i)->Paint(Canvas());
  if (state == cxbsPressed) painter->PaintHeaderPressed(Canvas(), info->Bounds());
}

TcxGridColumnContainerViewInfo::TcxGridColumnContainerViewInfo(TcxGridTableViewInfo* AGridViewInfo)
    : TcxCustomGridPartViewInfo(AGridViewInfo) {}

TcxGridColumnContainerViewInfo::~TcxGridColumnContainerViewInfo() {
  for (TcxGridColumnHeaderViewInfo* item : FItems) item->Free();
}

TcxGridTableViewInfo* TcxGridColumnContainerViewInfo::GridTableViewInfo() const {
  return static_cast<TcxGridTableViewInfo*>(TableViewInfo());
}

TcxGridTableView* TcxGridColumnContainerViewInfo::TableView() const { return GridTableViewInfo()->GridView(); }

int32_t TcxGridColumnContainerViewInfo::GetItemFrameWidth() { return LookAndFeelPainter()->HeaderFrameWidth(); }

int32_t TcxGridColumnContainerViewInfo::CalculateItemHeight() {
  EnsureParamsCalculated();
  return GridViewInfo()->GetFontHeight(Params().Font) + 4 + 2 * GetItemFrameWidth();
}

int32_t TcxGridColumnContainerViewInfo::ItemHeight() {
  if (FItemHeight == -1) FItemHeight = CalculateItemHeight();
  return FItemHeight;
}

int32_t TcxGridColumnContainerViewInfo::GetColumnWidth(TcxGridColumn* AColumn) {
  TcxGridTableView* view = TableView();
  const bool first = view->VisibleColumnCount() > 0 && view->VisibleColumns(0) == AColumn;
  return (first ? GridTableViewInfo()->GetLevelIndentsWidth() : 0) + AColumn->Width();
}

TcxGridColumnHeaderViewInfo* TcxGridColumnContainerViewInfo::CreateItem(TcxGridColumn* AColumn) {
  return New<TcxGridColumnHeaderViewInfo>(this, AColumn);
}

void TcxGridColumnContainerViewInfo::CreateItems() {
  if (!FItems.empty()) return;
  for (int32_t i = 0; i < GetColumnCount(); ++i) FItems.push_back(CreateItem(GetColumn(i)));
}

TcxCustomGridHitTest* TcxGridColumnContainerViewInfo::GetItemsHitTest(POINT P) {
  // Asked in order, so the band past a cell's right edge wins over the next cell's left part.
  for (TcxGridColumnHeaderViewInfo* item : FItems)
    if (item->Visible())
      if (TcxCustomGridHitTest* hitTest = item->GetHitTest(P)) return hitTest;
  return nullptr;
}

TcxCustomGridHitTest* TcxGridColumnContainerViewInfo::GetHitTest(POINT P) {
  if (!IsShown()) return nullptr;
  if (TcxCustomGridHitTest* hitTest = GetItemsHitTest(P)) return hitTest;
  return inherited::GetHitTest(P);
}

void TcxGridColumnContainerViewInfo::BeforeRecalculation() {
  inherited::BeforeRecalculation();
  FItemHeight = -1;
}

void TcxGridColumnContainerPainter::DrawItems() {
  auto* container = static_cast<TcxGridColumnContainerViewInfo*>(ViewInfo());
  // Cells painted before the container keep it from painting over them.
  const bool first = DrawItemsFirst();
  for (int32_t i = 0; i < container->Count(); ++i)
    if (container->Items(i)->Visible()) {
      container->Items(i)->Paint(Canvas());
      if (first) Canvas()->ExcludeFromClip(container->Items(i)->Bounds());
    }
}

void TcxGridColumnContainerPainter::Paint() {
  TcxCustomGridCellViewInfo* info = ViewInfo();
  TcxRegion* saved = Canvas()->GetClipRegion();
  ScopeExit restore([&] { Canvas()->SetClipRegion(saved, rcmCopy); });
  Canvas()->IntersectClip(info->Bounds());
  if (DrawItemsFirst()) {
    DrawItems();
    TcxCustomGridPartPainter::Paint();
  } else {
    TcxCustomGridPartPainter::Paint();
    DrawItems();
  }
}

// The header.

bool TcxGridHeaderViewInfo::IsShown() { return TableView()->OptionsView()->Header(); }

bool TcxGridHeaderViewInfo::IsColumnAutoWidth() { return TableView()->OptionsView()->ColumnAutoWidth(); }

int32_t TcxGridHeaderViewInfo::GetColumnCount() { return TableView()->VisibleColumnCount(); }
TcxGridColumn* TcxGridHeaderViewInfo::GetColumn(int32_t AIndex) { return TableView()->VisibleColumns(AIndex); }

void TcxGridHeaderViewInfo::CalculateColumnAutoWidths() {
  // The columns share the client width right of the indicator in proportion to their widths; no column
  // drops below its minimum width, and the last one takes what rounding leaves.
  const RECT& base = TableViewInfo()->BaseClientBounds();
  TcxGridIndicatorViewInfo* indicator = GridTableViewInfo()->IndicatorViewInfo();
  const int32_t available = (base.right - base.left) - (indicator ? indicator->CalculateWidth() : 0);
  const int32_t count = Count();
  if (count == 0 || available <= 0) return;
  int64_t total = 0;
  for (TcxGridColumnHeaderViewInfo* item : FItems) total += GetColumnWidth(item->Column());
  if (total <= 0) return;
  int32_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    TcxGridColumnHeaderViewInfo* item = FItems[static_cast<size_t>(i)];
    const int32_t minimum = GetColumnWidth(item->Column()) - item->Column()->Width() + item->Column()->MinWidth();
    int32_t width = i == count - 1 ? available - used
                                   : static_cast<int32_t>(GetColumnWidth(item->Column()) * int64_t{available} / total);
    width = std::max(width, minimum);
    item->SetAutoWidth(width);
    used += width;
  }
}

int32_t TcxGridHeaderViewInfo::CalculateHeight() {
  CreateItems();
  if (IsColumnAutoWidth()) CalculateColumnAutoWidths();
  int32_t height = TableView()->OptionsView()->HeaderHeight();
  if (height == 0) {
    for (TcxGridColumnHeaderViewInfo* item : FItems) height = std::max(height, item->CalculateHeight());
    if (height == 0) height = ItemHeight();
  }
  return height;
}

int32_t TcxGridHeaderViewInfo::CalculateWidth() {
  CreateItems();
  int32_t result = 0;
  for (TcxGridColumnHeaderViewInfo* item : FItems) result += item->CalculateWidth();
  return result;
}

void TcxGridHeaderViewInfo::CalculateInvisible() {
  // A hidden header still gives the cells their widths, which the rows take.
  if (!CalculatesWhenInvisible()) {
    inherited::CalculateInvisible();
    return;
  }
  const int32_t height = CalculateHeight();
  RECT r;
  GetPartBounds(r);
  FHeight = 0;
  TcxCustomGridViewCellViewInfo::Calculate(r.left, r.top, r.right - r.left, 0);
  FHeight = height;
  CalculateItems();
  FHeight = 0;
}

void TcxGridHeaderViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TcxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  CalculateItems();
}

void TcxGridHeaderViewInfo::CalculateItems() {
  int32_t left = Bounds().left;
  for (TcxGridColumnHeaderViewInfo* item : FItems) {
    const int32_t width = item->CalculateWidth();
    item->Calculate(left, Bounds().top, width, FHeight);
    left += width;
  }
}

int32_t TcxGridHeaderViewInfo::DataWidth() {
  CreateItems();
  int32_t result = 0;
  for (TcxGridColumnHeaderViewInfo* item : FItems)
    result += item->Calculated() ? item->RealWidth() : item->CalculateWidth();
  return result;
}

TcxCustomGridCellPainterClass TcxGridHeaderViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridHeaderPainter>();
}

void TcxGridHeaderViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsHeader, nullptr, nullptr, AParams);
}

// The group-by box.

bool TcxGridGroupByBoxViewInfo::IsShown() { return TableView()->OptionsView()->GroupByBox(); }
int32_t TcxGridGroupByBoxViewInfo::GetColumnCount() { return TableView()->GroupedColumnCount(); }
TcxGridColumn* TcxGridGroupByBoxViewInfo::GetColumn(int32_t AIndex) { return TableView()->GroupedColumns(AIndex); }

TcxGridColumnHeaderViewInfo* TcxGridGroupByBoxViewInfo::CreateItem(TcxGridColumn* AColumn) {
  TcxGridColumnHeaderViewInfo* item = inherited::CreateItem(AColumn);
  return item;
}

int32_t TcxGridGroupByBoxViewInfo::CalculateItemHeight() {
  CreateItems();
  int32_t result = 0;
  for (TcxGridColumnHeaderViewInfo* item : FItems) result = std::max(result, item->CalculateHeight());
  return result != 0 ? result : inherited::CalculateItemHeight();
}

int32_t TcxGridGroupByBoxViewInfo::CalculateHeight() {
  CreateItems();
  if (FItems.empty()) {
    EnsureParamsCalculated();
    return GridViewInfo()->GetFontHeight(Params().Font) + 4 + 2 + 16;
  }
  const int32_t h = ItemHeight();
  return (h / 2) * (Count() + 1) + h % 2 + 16;
}

int32_t TcxGridGroupByBoxViewInfo::CalculateWidth() {
  const RECT& base = TableViewInfo()->BaseClientBounds();
  return base.right - base.left;
}

void TcxGridGroupByBoxViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TcxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // The grouped columns stand in a stair: each cell 4 pixels right of the previous one and half a cell lower.
  const int32_t h = ItemHeight();
  int32_t left = ALeft + 6;
  int32_t top = ATop + 8;
  for (TcxGridColumnHeaderViewInfo* item : FItems) {
    const int32_t width = item->GetBestFitWidth();
    item->Calculate(left, top, width, h);
    left += width + 4;
    top += h / 2;
  }
}

TcxCustomGridCellPainterClass TcxGridGroupByBoxViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridGroupByBoxPainter>();
}

void TcxGridGroupByBoxViewInfo::GetText(String& AText) {
  AText = TableView()->GroupedColumnCount() == 0 ? TranslateString(scxGridGroupByBoxCaption) : String();
}

void TcxGridGroupByBoxViewInfo::GetTextAreaBounds(RECT& R) {
  R = ContentBounds();
  R.left += 6;
}

void TcxGridGroupByBoxViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsGroupByBox, nullptr, nullptr, AParams);
}

void TcxGridGroupByBoxPainter::Paint() {
  TcxGridColumnContainerPainter::Paint();
  // Connectors from each grouped column to the next one down the stair.
  auto* box = static_cast<TcxGridGroupByBoxViewInfo*>(ViewInfo());
  Canvas()->SetBrushColor(clBtnText);
  for (int32_t i = 0; i + 1 < box->Count(); ++i) {
    const RECT b = box->Items(i)->Bounds();
    Canvas()->FillRect(RECT{b.right - 8, b.bottom, b.right - 7, b.bottom + 4});
    Canvas()->FillRect(RECT{b.right - 8, b.bottom + 3, b.right + 4, b.bottom + 4});
  }
}

// The footer.

bool TcxGridFooterCellViewInfo::HasCustomDraw() {
  return Column()->OnCustomDrawFooterCell.Assigned() || GridView()->OnCustomDrawFooterCell.Assigned();
}

bool TcxGridFooterCellViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  Column()->FireCustomDrawFooterCell(ACanvas, this, done);
  if (!done) GridView()->FireCustomDrawFooterCell(ACanvas, this, done);
  return done;
}

TcxGridFooterCellViewInfo::TcxGridFooterCellViewInfo(TcxGridColumnContainerViewInfo* AContainer, TcxGridColumn* AColumn)
    : TcxGridColumnHeaderViewInfo(AContainer, AColumn) {
  FNeighbors = TcxBorders();
  TcxDataSummary* summary = AContainer->TableView()->DataController()->Summary();
  TcxDataFooterSummaryItems* items = summary->FooterSummaryItems();
  for (int32_t i = 0; i < items->Count(); ++i)
    if (items->Items(i)->ItemLink() == AColumn) {
      FSummaryItemIndex = i;
      break;
    }
  SetVisible(FSummaryItemIndex != -1);
}

int32_t TcxGridFooterCellViewInfo::GetFrameWidth() { return LookAndFeelPainter()->FooterCellFrameWidth(); }

TcxCustomGridCellPainterClass TcxGridFooterCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFooterCellPainter>();
}

void TcxGridFooterCellViewInfo::GetText(String& AText) {
  AText = FSummaryItemIndex == -1 ? String()
                                  : GridView()->DataController()->Summary()->GetFooterSummaryText(FSummaryItemIndex);
}

void TcxGridFooterCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  GridView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsFooter, Column(), Column()->Styles()->Footer(),
                                          AParams);
}

void TcxGridFooterCellViewInfo::CalculateContentBounds(RECT& R) {
  const int32_t spacing = LookAndFeelPainter()->FooterCellSpacing();
  R = Bounds();
  InflateRect(&R, -spacing - GetFrameWidth(), -spacing - GetFrameWidth());
}

void TcxGridFooterCellPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridFooterCellViewInfo*>(ViewInfo());
  if (info->SummaryItemIndex() == -1) return;
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  RECT r = info->Bounds();
  const int32_t spacing = painter->FooterCellSpacing();
  InflateRect(&r, -spacing, -spacing);
  painter->PaintFooterCell(Canvas(), r, info->AlignmentHorz(), info->AlignmentVert(), info->MultiLinePainting(),
                           info->Text(), info->Params().Font, info->Params().TextColor, info->Params().Color);
}

bool TcxGridFooterViewInfo::IsShown() { return TableView()->OptionsView()->Footer(); }

TcxGridColumnHeaderViewInfo* TcxGridFooterViewInfo::CreateItem(TcxGridColumn* AColumn) {
  return New<TcxGridFooterCellViewInfo>(this, AColumn);
}

int32_t TcxGridFooterViewInfo::GetItemFrameWidth() { return LookAndFeelPainter()->FooterCellFrameWidth(); }

int32_t TcxGridFooterViewInfo::CalculateItemHeight() {
  return inherited::CalculateItemHeight() + 2 * LookAndFeelPainter()->FooterCellSpacing();
}

int32_t TcxGridFooterViewInfo::SeparatorWidth() {
  return HasSeparator() && LookAndFeelPainter()->FooterSeparatorShown() ? LookAndFeelPainter()->FooterSeparatorWidth() : 0;
}

TcxBorders TcxGridFooterViewInfo::GetBorders() { return LookAndFeelPainter()->FooterFrameSides(); }

int32_t TcxGridFooterViewInfo::GetBorderWidth(TcxBorder ABorder) {
  return GetBorders().Contains(ABorder) ? LookAndFeelPainter()->FooterFrameWidth() : 0;
}

int32_t TcxGridFooterViewInfo::CalculateHeight() {
  CreateItems();
  return GetBorderWidth(bTop) + ItemHeight() + GetBorderWidth(bBottom) + SeparatorWidth();
}

RECT TcxGridFooterViewInfo::GetSeparatorBounds() {
  RECT r = Bounds();
  r.bottom = r.top + SeparatorWidth();
  return r;
}

RECT TcxGridFooterViewInfo::GetFrameBounds() {
  RECT r = Bounds();
  r.top += SeparatorWidth();
  return r;
}

void TcxGridFooterViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TcxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // The cells lie under their header cells, inside the footer's frame.
  TcxGridHeaderViewInfo* header = GridTableViewInfo()->HeaderViewInfo();
  const RECT frame = GetFrameBounds();
  const int32_t top = frame.top + GetBorderWidth(bTop);
  for (int32_t i = 0; i < Count() && i < header->Count(); ++i) {
    TcxGridColumnHeaderViewInfo* headerCell = header->Items(i);
    int32_t left = headerCell->Bounds().left + headerCell->Overlap();
    int32_t width = headerCell->RealWidth();
    if (i == 0) {
      // The first cell starts inside the frame (a group footer's frame is indented).
      left = frame.left + GetBorderWidth(bLeft);
      width = headerCell->Bounds().right - left;
    }
    if (i == Count() - 1) width -= GetBorderWidth(bRight);
    FItems[static_cast<size_t>(i)]->Calculate(left, top, std::max(0, width), ItemHeight());
    FItems[static_cast<size_t>(i)]->SetVisible(headerCell->Visible() &&
                                               static_cast<TcxGridFooterCellViewInfo*>(FItems[static_cast<size_t>(i)])
                                                       ->SummaryItemIndex() != -1);
  }
}

TcxCustomGridCellPainterClass TcxGridFooterViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFooterPainter>();
}

void TcxGridFooterViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsFooter, nullptr, nullptr, AParams);
}

// Group footers.

TcxGridRowFooterViewInfo::TcxGridRowFooterViewInfo(TcxCustomGridRowViewInfo* ARow, int32_t AIndex)
    : TcxGridFooterViewInfo(ARow->TableViewInfo()), FRow(ARow), FIndex(AIndex) {
  const int32_t level = ARow->GridRecord()->Level();
  FGroupLevel = level - AIndex - (ARow->TableView()->OptionsView()->GroupFooters() == gfVisibleWhenExpanded ? 1 : 0);
}

int32_t TcxGridRowFooterViewInfo::Indent() {
  const int32_t level = FRow->GridRecord()->Level() - FIndex;
  return GridTableViewInfo()->GetVisualLevel(level) * GridTableViewInfo()->LevelIndent();
}

int32_t TcxGridRowFooterViewInfo::CalculateWidth() { return GridTableViewInfo()->DataWidth() - Indent(); }

TcxGridColumnHeaderViewInfo* TcxGridRowFooterViewInfo::CreateItem(TcxGridColumn* AColumn) {
  return New<TcxGridRowFooterCellViewInfo>(this, AColumn);
}

TcxCustomGridHitTest* TcxGridRowFooterViewInfo::GetHitTest(POINT P) {
  if (TcxCustomGridHitTest* hitTest = GetItemsHitTest(P)) return hitTest;
  return TcxCustomGridViewCellViewInfo::GetHitTest(P);
}

TcxGridRowFooterCellViewInfo::TcxGridRowFooterCellViewInfo(TcxGridRowFooterViewInfo* AFooter, TcxGridColumn* AColumn)
    : TcxGridFooterCellViewInfo(AFooter, AColumn), FFooter(AFooter) {
  FSummaryItemIndex = AFooter->GroupLevel() < 0 ? -1
                                                 : AFooter->TableView()->DataController()->Summary()->GetGroupFooterItemIndex(
                                                       AFooter->GroupLevel(), AColumn);
  SetVisible(FSummaryItemIndex != -1);
}

void TcxGridRowFooterCellViewInfo::GetText(String& AText) {
  AText = FSummaryItemIndex == -1 ? String()
                                  : GridView()->DataController()->Summary()->GetGroupFooterSummaryText(
                                        FFooter->Row()->GridRecord()->Index(), FFooter->GroupLevel(), FSummaryItemIndex);
}

void TcxGridFooterPainter::Paint() {
  auto* footer = static_cast<TcxGridFooterViewInfo*>(ViewInfo());
  TcxCustomLookAndFeelPainterClass painter = footer->LookAndFeelPainter();
  TcxRegion* saved = Canvas()->GetClipRegion();
  ScopeExit restore([&] { Canvas()->SetClipRegion(saved, rcmCopy); });
  Canvas()->IntersectClip(footer->Bounds());
  Canvas()->SetBrushColor(footer->Params().Color);
  Canvas()->FillRect(footer->GetFrameBounds());
  DrawItems();
  if (footer->SeparatorWidth() > 0) painter->PaintFooterSeparator(Canvas(), footer->GetSeparatorBounds());
  painter->PaintFooterFrame(Canvas(), footer->GetFrameBounds());
}

// ---- the indicator ------------------------------------------------------------------------------------------------

TcxCustomGridIndicatorItemViewInfo::TcxCustomGridIndicatorItemViewInfo(TcxGridIndicatorViewInfo* AContainer)
    : TcxCustomGridViewCellViewInfo(AContainer->GridViewInfo()), FContainer(AContainer) {
  AContainer->AddItem(this);
}

void TcxCustomGridIndicatorItemViewInfo::BeforeDestruction() {
  if (FContainer) FContainer->RemoveItem(this);
  inherited::BeforeDestruction();
}

int32_t TcxCustomGridIndicatorItemViewInfo::CalculateWidth() { return FContainer ? FContainer->CalculateWidth() : 0; }

bool TcxCustomGridIndicatorItemViewInfo::HasCustomDraw() {
  auto* view = dynamic_cast<TcxGridTableView*>(GridView());
  return view && view->OnCustomDrawIndicatorCell.Assigned();
}

bool TcxCustomGridIndicatorItemViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  if (auto* view = dynamic_cast<TcxGridTableView*>(GridView())) view->FireCustomDrawIndicatorCell(ACanvas, this, done);
  return done;
}

void TcxCustomGridIndicatorItemViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  auto* view = static_cast<TcxGridTableView*>(GridView());
  view->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsIndicator, nullptr, nullptr, AParams);
}

TcxCustomGridCellPainterClass TcxGridIndicatorHeaderItemViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridIndicatorHeaderItemPainter>();
}

// The hint offers the columns' popup, so it shows only with it, and not over it.
bool TcxGridIndicatorHeaderItemViewInfo::HasHint() { return SupportsQuickCustomization() && !IsDropDownWindowVisible(); }

bool TcxGridIndicatorHeaderItemViewInfo::NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) {
  (void)P;
  if (!HasHint()) return false;
  AText = TranslateString(scxGridColumnsQuickCustomizationHint);
  ATextArea = Bounds();
  OffsetRect(&ATextArea, 0, GetHeight() + 5);
  AMultiLine = false;
  return true;
}

TcxGridIndicatorRowItemViewInfo::TcxGridIndicatorRowItemViewInfo(TcxGridIndicatorViewInfo* AContainer,
                                                                 TcxCustomGridRecordViewInfo* ARow)
    : TcxCustomGridIndicatorItemViewInfo(AContainer), FRow(ARow) {}

TcxIndicatorImage TcxGridIndicatorRowItemViewInfo::GetIndicatorKind() {
  TcxCustomGridRecord* record = FRow->GridRecord();
  TcxCustomGridTableView* view = FRow->RecordsViewInfo()->GridView();
  TcxCustomDataController* dc = view->DataController();
  const bool focused = record->Focused();
  if (record->IsNewItemRecord()) return iiInsert;
  if (focused && dc->IsEditing()) return (dc->GetEditState() & dceInsert) != 0 ? iiInsert : iiEdit;
  if (view->OptionsSelection()->MultiSelect() && record->GetSelected()) return focused ? iiMultiArrow : iiMultiDot;
  return focused ? iiArrow : iiNone;
}

TcxCustomGridHitTest* TcxGridIndicatorRowItemViewInfo::GetHitTest(POINT P) {
  auto* row = dynamic_cast<TcxCustomGridRowViewInfo*>(FRow);
  if (row && row->CanSize() && P.x >= Bounds().left && P.x < Bounds().right) {
    const int32_t edge = FRow->Bounds().bottom;
    if (P.y >= edge - 4 && P.y < edge + 4) {
      auto* hitTest = static_cast<TcxGridRowSizingEdgeHitTest*>(GetGridHitTest(TcxGridRowSizingEdgeHitTest::StaticClass(), P));
      TcxCustomGridViewCellViewInfo::PrepareHitTest(hitTest);
      hitTest->SetGridRecord(FRow->GridRecord());
      return hitTest;
    }
  }
  return inherited::GetHitTest(P);
}

void TcxGridIndicatorRowItemViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  auto* hitTest = static_cast<TcxGridRowIndicatorHitTest*>(AHitTest);
  hitTest->SetGridRecord(FRow->GridRecord());
  hitTest->SetMultiSelect(static_cast<TcxCustomGridTableController*>(GridView()->Controller())->CanMultiSelect(false));
}

TcxCustomGridCellPainterClass TcxGridIndicatorRowItemViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridIndicatorRowItemPainter>();
}

TcxCustomGridCellPainterClass TcxGridIndicatorFooterItemViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridIndicatorFooterItemPainter>();
}

void TcxGridIndicatorHeaderItemPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridIndicatorHeaderItemViewInfo*>(ViewInfo());
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  const TcxButtonState state = info->ButtonState();
  const RECT r = info->Bounds();
  painter->PaintHeader(Canvas(), r, r, TcxBorders(), cxBordersAll, state, taLeftJustify, vaTop, false, false,
                       String(), info->Params().Font, info->Params().TextColor, info->Params().Color);
  if (info->SupportsQuickCustomization()) {
    // The columns mark: five strokes two pixels apart, every other one led by a dot.
    const int32_t x = r.left + 3, w = r.right - r.left - 6, y0 = (r.top + r.bottom - 9) / 2;
    Canvas()->SetBrushColor(info->Params().TextColor);
    for (int32_t i = 0; i < 5; ++i) {
      const int32_t y = y0 + 2 * i;
      Canvas()->FillRect(RECT{x + 2, y, x + w, y + 1});
      if (i % 2 == 0) Canvas()->FillRect(RECT{x, y, x + 1, y + 1});
    }
  }
  if (state == cxbsPressed) painter->PaintHeaderPressed(Canvas(), r);
}

void TcxGridIndicatorRowItemPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridIndicatorRowItemViewInfo*>(ViewInfo());
  info->LookAndFeelPainter()->PaintIndicatorItem(Canvas(), info->Bounds(), info->GetIndicatorKind(),
                                                 info->Params().Color);
}

void TcxGridIndicatorFooterItemPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxCustomGridIndicatorItemViewInfo*>(ViewInfo());
  TcxGridFooterViewInfo* footer = info->Container()->TableViewInfo()->FooterViewInfo();
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  RECT frame = info->Bounds();
  if (footer && footer->SeparatorWidth() > 0) {
    RECT separator = frame;
    separator.bottom = separator.top + footer->SeparatorWidth();
    painter->PaintFooterSeparator(Canvas(), separator);
    frame.top = separator.bottom;
  }
  Canvas()->SetBrushColor(footer ? footer->Params().Color : info->Params().Color);
  Canvas()->FillRect(frame);
  painter->PaintFooterFrame(Canvas(), frame);
}

TcxGridIndicatorViewInfo::TcxGridIndicatorViewInfo(TcxGridTableViewInfo* AGridViewInfo)
    : TcxCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}

TcxGridIndicatorViewInfo::~TcxGridIndicatorViewInfo() {
  std::vector<TcxCustomGridIndicatorItemViewInfo*> items;
  items.swap(FItems);
  for (TcxCustomGridIndicatorItemViewInfo* item : items) {
    item->Forget();
    item->Free();
  }
}

// The columns' popup needs the indicator's header cell, so the option shows the indicator too.
bool TcxGridIndicatorViewInfo::IsShown() {
  TcxGridTableView* view = FTableViewInfo->GridView();
  return view->OptionsView()->Indicator() || view->OptionsCustomize()->ItemsQuickCustomization();
}

void TcxGridIndicatorViewInfo::RemoveItem(TcxCustomGridIndicatorItemViewInfo* AItem) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AItem), FItems.end());
}

TcxGridIndicatorRowItemViewInfo* TcxGridIndicatorViewInfo::AddRowItem(TcxCustomGridRecordViewInfo* ARow) {
  return New<TcxGridIndicatorRowItemViewInfo>(this, ARow);
}

int32_t TcxGridIndicatorViewInfo::CalculateWidth() {
  return IsShown() ? FTableViewInfo->GridView()->OptionsView()->IndicatorWidth() : 0;
}

int32_t TcxGridIndicatorViewInfo::CalculateHeight() {
  const RECT& rows = FTableViewInfo->RowsClientBounds();
  TcxGridHeaderViewInfo* header = FTableViewInfo->HeaderViewInfo();
  TcxGridFooterViewInfo* footer = FTableViewInfo->FooterViewInfo();
  return (rows.bottom - rows.top) + (header ? header->Height() : 0) + (footer ? footer->Height() : 0);
}

void TcxGridIndicatorViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  if (!IsShown()) return;
  TcxGridHeaderViewInfo* header = FTableViewInfo->HeaderViewInfo();
  if (header && header->IsShown())
    New<TcxGridIndicatorHeaderItemViewInfo>(this)->Calculate(ALeft, header->Bounds().top, GetWidth(), header->Height());
  TcxGridFooterViewInfo* footer = FTableViewInfo->FooterViewInfo();
  if (footer && footer->IsShown())
    New<TcxGridIndicatorFooterItemViewInfo>(this)->Calculate(ALeft, Bounds().bottom - footer->Height(), GetWidth(),
                                                             footer->Height());
}

TcxCustomGridHitTest* TcxGridIndicatorViewInfo::GetHitTest(POINT P) {
  if (!IsShown()) return nullptr;
  for (TcxCustomGridIndicatorItemViewInfo* item : FItems)
    if (item->Calculated())
      if (TcxCustomGridHitTest* hitTest = item->GetHitTest(P)) return hitTest;
  return inherited::GetHitTest(P);
}

TcxCustomGridCellPainterClass TcxGridIndicatorViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridIndicatorPainter>();
}

void TcxGridIndicatorViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  AParams.Color = FTableViewInfo->GetBackgroundColor();
}

void TcxGridIndicatorPainter::Paint() {
  auto* info = static_cast<TcxGridIndicatorViewInfo*>(ViewInfo());
  TcxRegion* saved = Canvas()->GetClipRegion();
  ScopeExit restore([&] { Canvas()->SetClipRegion(saved, rcmCopy); });
  // The cells first, then the column's own background below the last row.
  for (int32_t i = 0; i < info->Count(); ++i)
    if (info->Items(i)->Calculated()) {
      info->Items(i)->Paint(Canvas());
      Canvas()->ExcludeFromClip(info->Items(i)->Bounds());
    }
  Canvas()->SetBrushColor(info->Params().Color);
  Canvas()->FillRect(info->Bounds());
}

// ---- rows -----------------------------------------------------------------------------------------------------------

TcxCustomGridRowViewInfo::TcxCustomGridRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord)
    : TcxCustomGridRecordViewInfo(ARowsViewInfo, ARecord) {
  TcxGridIndicatorViewInfo* indicator = ARowsViewInfo->TableViewInfo()->IndicatorViewInfo();
  if (indicator && indicator->IsShown()) FIndicatorItem = indicator->AddRowItem(this);
}

void TcxCustomGridRowViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  if (TableView()->OptionsView()->GroupFooters() == gfInvisible || GridRecord()->IsNewItemRecord()) return;
  for (int32_t i = 0; i <= Level(); ++i)
    if (HasFooter(i)) FFooters.push_back(New<TcxGridRowFooterViewInfo>(this, i));
}

// A row closes the group at depth j (and carries its footer) when it is the last row of that group: the
// view's last row, or the next row lies less deep than L - j.
bool TcxCustomGridRowViewInfo::HasFooter(int32_t AIndex) {
  const TcxGridGroupFootersMode mode = TableView()->OptionsView()->GroupFooters();
  if (mode == gfInvisible) return false;
  const int32_t level = Level();
  const int32_t j = mode == gfAlwaysVisible ? AIndex - 1 : AIndex;
  if (j < 0 || j >= level) return false;
  TcxCustomGridTableViewData* viewData = RecordsViewInfo()->ViewData();
  const int32_t next = GridRecord()->Index() + 1;
  return next >= viewData->RecordCount() || viewData->GetRecord(next)->Level() < level - j;
}

int32_t TcxCustomGridRowViewInfo::FootersHeight() {
  int32_t result = 0;
  for (TcxGridRowFooterViewInfo* footer : FFooters) result += footer->CalculateHeight();
  return result;
}

void TcxCustomGridRowViewInfo::BeforeDestruction() {
  for (TcxGridRowFooterViewInfo* footer : FFooters) footer->Free();
  FFooters.clear();
  if (FIndicatorItem) FIndicatorItem->Free();
  FIndicatorItem = nullptr;
  inherited::BeforeDestruction();
}

TcxGridRowsViewInfo* TcxCustomGridRowViewInfo::RowsViewInfo() const {
  return static_cast<TcxGridRowsViewInfo*>(RecordsViewInfo());
}
TcxGridTableViewInfo* TcxCustomGridRowViewInfo::TableViewInfo() const { return RowsViewInfo()->TableViewInfo(); }
TcxGridTableView* TcxCustomGridRowViewInfo::TableView() const { return RowsViewInfo()->TableView(); }
int32_t TcxCustomGridRowViewInfo::Level() const { return GridRecord()->Level(); }
int32_t TcxCustomGridRowViewInfo::VisualLevel() const { return TableViewInfo()->GetVisualLevel(Level()); }
int32_t TcxCustomGridRowViewInfo::LevelIndent() const { return TableViewInfo()->LevelIndent(); }
int32_t TcxCustomGridRowViewInfo::ContentIndent() const { return FBounds.left + VisualLevel() * LevelIndent(); }
int32_t TcxCustomGridRowViewInfo::ContentWidth() const {
  return RowsViewInfo()->DataWidth() - VisualLevel() * LevelIndent();
}

bool TcxCustomGridRowViewInfo::HasLastHorzGridLine() {
  // Only the view's last row closes the grid.
  TcxCustomGridTableViewData* viewData = RecordsViewInfo()->ViewData();
  return RowsViewInfo()->HasLastHorzGridLine(this) && GridRecord()->Index() == viewData->RecordCount() - 1;
}

int32_t TcxCustomGridRowViewInfo::SeparatorWidth() {
  return HasSeparator() ? TableView()->OptionsView()->RowSeparatorWidth() : 0;
}

int32_t TcxCustomGridRowViewInfo::GetBottomPartHeight() {
  return FootersHeight() + SeparatorWidth() + (HasLastHorzGridLine() ? TableViewInfo()->GetGridLineWidth() : 0);
}

RECT TcxCustomGridRowViewInfo::GetSeparatorBounds() {
  const int32_t width = SeparatorWidth();
  if (width == 0) return RECT{};
  const int32_t bottom = FBounds.bottom - (HasLastHorzGridLine() ? TableViewInfo()->GetGridLineWidth() : 0);
  // A row that ends parent blocks lets the separator run under their level indents too.
  const int32_t left = ContentIndent() - GridRecord()->GetLastParentRecordCount() * LevelIndent();
  return RECT{std::max(left, FBounds.left), bottom - width, FBounds.right, bottom};
}

int32_t TcxCustomGridRowViewInfo::CalculateHeight() { return GetBaseHeight() + GetBottomPartHeight(); }

int32_t TcxCustomGridRowViewInfo::CalculateWidth() { return RowsViewInfo()->DataWidth(); }

RECT TcxCustomGridRowViewInfo::LevelIndentBounds(int32_t AIndex) {
  const int32_t left = FBounds.left + AIndex * LevelIndent();
  RECT r{left, FBounds.top, left + LevelIndent(), FBounds.bottom};
  // A group footer that covers this band ends it at the footer's top; at a level whose block this row ends,
  // the band stops above the separator.
  for (TcxGridRowFooterViewInfo* footer : FFooters)
    if (footer->Bounds().left <= left) {
      r.bottom = std::min(r.bottom, footer->Bounds().top);
      return r;
    }
  const int32_t levels = VisualLevel();
  if (AIndex >= levels - GridRecord()->GetLastParentRecordCount()) {
    const RECT separator = GetSeparatorBounds();
    if (separator.bottom > separator.top) r.bottom = std::min(r.bottom, separator.top);
  }
  return r;
}

RECT TcxCustomGridRowViewInfo::LastHorzGridLineBounds() {
  if (!HasLastHorzGridLine()) return RECT{};
  return RECT{FBounds.left, FBounds.bottom - TableViewInfo()->GetGridLineWidth(), FBounds.right, FBounds.bottom};
}

void TcxCustomGridRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  // The footers lie under the row's data part, each at its indent, one below the other.
  int32_t top = FBounds.bottom - GetBottomPartHeight();
  for (TcxGridRowFooterViewInfo* footer : FFooters) {
    const int32_t height = footer->CalculateHeight();
    footer->Calculate(FBounds.left + footer->Indent(), top, footer->CalculateWidth(), height);
    top += height;
  }
  if (FIndicatorItem) {
    TcxGridIndicatorViewInfo* indicator = TableViewInfo()->IndicatorViewInfo();
    FIndicatorItem->Calculate(indicator->Bounds().left, ATop, indicator->GetWidth(), GetHeight() - FootersHeight());
  }
  if (GridRecord()->GetExpandable()) CalculateExpandButtonBounds();
}

TcxCustomGridHitTest* TcxCustomGridRowViewInfo::GetHitTest(POINT P) {
  for (TcxGridRowFooterViewInfo* footer : FFooters)
    if (TcxCustomGridHitTest* hitTest = footer->GetHitTest(P)) return hitTest;
  TcxCustomGridHitTest* hitTest = inherited::GetHitTest(P);
  if (hitTest && hitTest->GetHitTestCode() == htRecord && P.x < ContentIndent()) {
    auto* indent = static_cast<TcxGridRowLevelIndentHitTest*>(
        GetGridHitTest(TcxGridRowLevelIndentHitTest::StaticClass(), P));
    PrepareHitTest(indent);
    return indent;
  }
  return hitTest;
}

void TcxCustomGridRowViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  if (FIndicatorItem && DY != 0) FIndicatorItem->Offset(0, DY);
  for (TcxGridRowFooterViewInfo* footer : FFooters) footer->Shift(DX, DY);
}

void TcxCustomGridRowPainter::DrawFooters() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  for (int32_t i = 0; i < row->FooterCount(); ++i) row->Footers(i)->Paint(Canvas());
}

void TcxCustomGridRowPainter::DrawIndents() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  TcxGridTableView* view = row->TableView();
  const int32_t levels = row->VisualLevel();
  if (levels == 0) return;
  const bool lines = HasHorzGridLines(view);
  const TColor lineColor = row->TableViewInfo()->GetGridLineColor();
  const int32_t lastParents = row->GridRecord()->GetLastParentRecordCount();
  for (int32_t i = 0; i < levels; ++i) {
    RECT band = row->LevelIndentBounds(i);
    TcxViewParamsRec params;
    view->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsGroup, nullptr, nullptr, params);
    RECT background = band;
    if (lines) background.right -= 1;
    const bool endsBlock = i >= levels - lastParents;
    if (lines && endsBlock) background.bottom -= 1;
    Canvas()->SetBrushColor(params.Color);
    Canvas()->FillRect(background);
    if (lines) {
      Canvas()->SetBrushColor(lineColor);
      Canvas()->FillRect(RECT{band.right - 1, band.top, band.right, band.bottom});
      if (endsBlock) Canvas()->FillRect(RECT{band.left, band.bottom - 1, band.right, band.bottom});
    }
  }
}

void TcxCustomGridRowPainter::DrawLastHorzGridLine() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  if (!row->HasLastHorzGridLine()) return;
  Canvas()->SetBrushColor(row->TableViewInfo()->GetGridLineColor());
  Canvas()->FillRect(row->LastHorzGridLineBounds());
}

void TcxCustomGridRowPainter::DrawSeparator() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  const RECT r = row->GetSeparatorBounds();
  if (r.bottom <= r.top) return;
  Canvas()->SetBrushColor(row->TableView()->OptionsView()->GetRowSeparatorColor());
  Canvas()->FillRect(r);
}

void TcxCustomGridRowPainter::Paint() {
  if (!IsVisibleOnCanvas()) return;
  DrawFooters();
  DrawIndents();
  DrawRowContent();
  DrawSeparator();
  DrawLastHorzGridLine();
}

// Data cells.

namespace {
// The value of a cell goes to the editor picture as the kind of editor shows it: text editors paint its
// display text, the check box its state, the image editor its picture.
void SetCellDrawValue(TcxCustomEditViewData* AData, TcxCanvas* ACanvas, const Variant& AValue,
                      TcxCustomEditViewInfo* AViewInfo) {
  if (auto* check = dynamic_cast<TcxCustomCheckBoxViewData*>(AData))
    check->SetDrawTextFromValue(AValue, AViewInfo);
  else if (auto* image = dynamic_cast<TcxImageViewData*>(AData))
    image->SetDrawTextFromValue(ACanvas, AValue, AViewInfo);
  else if (auto* text = dynamic_cast<TcxCustomTextEditViewData*>(AData))
    if (auto* textInfo = dynamic_cast<TcxCustomTextEditViewInfo*>(AViewInfo)) text->SetDrawTextFromValue(AValue, textInfo);
}

TcxGridTableController* TableControllerOf(TcxCustomGridViewCellViewInfo* ACell) {
  return dynamic_cast<TcxGridTableController*>(ACell->Controller());
}

// Bit 1 of an editor kind's supported operations: it works by single clicks and tracks the mouse.
constexpr uint32_t kEditorWorksBySingleClicks = 1;
}  // namespace

TcxGridTableDataCellViewInfo::TcxGridTableDataCellViewInfo(TcxCustomGridViewInfo* AGridViewInfo,
                                                           TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem)
    : TcxGridTableCellViewInfo(AGridViewInfo, ARecord), FItem(AItem) {
  TakeProperties();
}

void TcxGridTableDataCellViewInfo::TakeProperties() {
  FProperties = FItem->GetPropertiesForRecord(GridRecord());
  if (!FProperties) return;
  FEditStyle = FItem->AcquireEditStyle();
  if (!FEditStyle) {
    FProperties = nullptr;
    return;
  }
  FEditViewInfo = CreateAs<TcxCustomEditViewInfo>(FProperties->GetViewInfoClass());
}

void TcxGridTableDataCellViewInfo::PutValueInto(TcxCustomEditViewInfo* AEditViewInfo) {
  bool isNew = false;
  TcxCustomEditViewData* data = FItem->GetCellEditViewData(FProperties, isNew);
  if (!data) return;
  ScopeExit release([&] { FItem->ReleaseCellEditViewData(data, isNew); });
  SetCellDrawValue(data, GetCanvas(), GetDisplayValue(), AEditViewInfo);
}

void TcxGridTableDataCellViewInfo::BeforeDestruction() {
  if (TcxGridTableController* controller = TableControllerOf(this); controller && controller->PressedCell() == this)
    controller->SetPressedCell(nullptr);
  inherited::BeforeDestruction();
}

TcxGridTableDataCellViewInfo::~TcxGridTableDataCellViewInfo() {
  if (FEditStyle && !GridView()->IsDestroying()) FItem->ReleaseEditStyle();
  if (FEditViewInfo) FEditViewInfo->Free();
}

RECT TcxGridTableDataCellViewInfo::GetEditCellBounds() {
  RECT r = Bounds();
  const TcxBorders borders = GetBorders();
  if (borders.Contains(bLeft)) r.left += GetBorderWidth(bLeft);
  if (borders.Contains(bTop)) r.top += GetBorderWidth(bTop);
  if (borders.Contains(bRight)) r.right -= GetBorderWidth(bRight);
  if (borders.Contains(bBottom)) r.bottom -= GetBorderWidth(bBottom);
  return r;
}

RECT TcxGridTableDataCellViewInfo::GetEditBounds() {
  RECT r = GetEditCellBounds();
  InflateRect(&r, -1, -1);
  if (FItem->CanScrollVisible()) {
    const RECT visible = GridViewInfo()->ClientBounds();
    r.right = std::min(r.right, visible.right);
    r.bottom = std::min(r.bottom, visible.bottom);
  }
  return r;
}

Variant TcxGridTableDataCellViewInfo::GetDisplayValue() {
  if (FProperties && FProperties->GetEditValueSource(false) != 0) return Variant(GridRecord()->GetDisplayText(FItem->Index()));
  return GridRecord()->GetValue(FItem->Index());
}

bool TcxGridTableDataCellViewInfo::IsFocused() {
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  auto* controller = static_cast<TcxCustomGridTableController*>(Controller());
  return controller->FocusedItem() == FItem && view->DrawRecordFocused(GridRecord());
}

bool TcxGridTableDataCellViewInfo::IsEditingCell() { return FItem->Editing() && IsFocused(); }

bool TcxGridTableDataCellViewInfo::ShowFocusRect() {
  return !static_cast<TcxCustomGridTableView*>(GridView())->OptionsSelection()->InvertSelect() && !IsEditingCell();
}

bool TcxGridTableDataCellViewInfo::IsHotTrackable() {
  if (!FProperties) return false;
  if (FItem->ShowButtons(GridRecord()->Focused())) return true;
  return (FProperties->GetSupportedOperations() & kEditorWorksBySingleClicks) &&
         (static_cast<TcxCustomGridTableView*>(GridView())->OptionsBehavior()->ImmediateEditor() || IsFocused());
}

bool TcxGridTableDataCellViewInfo::CanShowEditorOnMouseDown() {
  return CanShowEditor() &&
         (IsHotTrackable() || static_cast<TcxCustomGridTableView*>(GridView())->OptionsBehavior()->AlwaysShowEditor());
}

void TcxGridTableDataCellViewInfo::CalculateEditViewInfo(TcxCustomEditViewInfo* AEditViewInfo, POINT AMousePos) {
  if (!FProperties || !AEditViewInfo) return;
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  FItem->InitStyle(FEditStyle, Params(), view->DrawRecordFocused(GridRecord()));
  bool isNew = false;
  TcxCustomEditViewData* data = FItem->GetCellEditViewData(FProperties, isNew);
  if (!data) return;
  ScopeExit release([&] { FItem->ReleaseCellEditViewData(data, isNew); });
  data->PaintOptions = 0;
  data->ContentOffset = RECT{1, 1, 1, 1};
  if (GetMultiLine()) {
    data->PaintOptions |= 2;
    data->MaxLineCount = view->OptionsView()->CellTextMaxLineCount();
  } else {
    data->MaxLineCount = 0;
  }
  if (view->OptionsView()->CellEndEllipsis()) data->PaintOptions |= 4;
  data->IsSelected = Params().Color == clHighlight;
  InitIncSearchParams(data);
  data->Focused = false;
  SetCellDrawValue(data, GetCanvas(), GetDisplayValue(), AEditViewInfo);
  data->CalculateEditRects(GetCanvas(), GetEditCellBounds(), false, AEditViewInfo, TShiftState{}, mbLeft, AMousePos);
}

bool TcxGridTableDataCellViewInfo::IsIncSearchCell() {
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(Controller());
  return controller && controller->IsIncSearching() && controller->IncSearchingItem() == FItem &&
         GridRecord()->Focused();
}

void TcxGridTableDataCellViewInfo::InitIncSearchParams(TcxCustomEditViewData* AEditViewData) {
  AEditViewData->SelStart = 0;
  AEditViewData->SelLength = 0;
  if (!IsIncSearchCell()) return;
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  AEditViewData->SelLength = static_cast<int32_t>(view->DataController()->Search()->GetSearchText().length());
  TcxViewParamsRec params{nullptr, clDefault, nullptr, clDefault};
  view->Styles()->ResolveViewParams(TcxCustomGridTableViewStyles::vsIncSearch, nullptr, view->Styles()->IncSearch(),
                                    params);
  AEditViewData->SelBackgroundColor = params.Color;
  AEditViewData->SelTextColor = params.TextColor;
}

void TcxGridTableDataCellViewInfo::UpdateHotTrackState(POINT AMousePos) {
  if (!FEditViewInfo || !FProperties || Destroying() || !GridViewInfo()->Site()->Visible()) return;
  auto* probe = CreateAs<TcxCustomEditViewInfo>(FProperties->GetViewInfoClass());
  ScopeExit freeProbe([probe] { probe->Free(); });
  CalculateEditViewInfo(probe, AMousePos);
  TcxRegion* changed = probe->GetChangedRegion(FEditViewInfo);
  const bool same = !changed || changed->HasNoArea();
  if (changed) changed->Free();
  if (same) return;
  // The editor is about to be updated anyway (its own picture takes over): leave the cell alone.
  if (FItem->Editing() && IsFocused()) return;
  CalculateEditViewInfo(FEditViewInfo, AMousePos);
  Invalidate();
}

bool TcxGridTableDataCellViewInfo::MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) {
  const bool result = inherited::MouseMove(AHitTest, AShift);
  if (AHitTest && IsHotTrackable()) UpdateHotTrackState(AHitTest->Pos());
  return result;
}

void TcxGridTableDataCellViewInfo::StateChanged() {
  inherited::StateChanged();
  // Back to normal: the mouse has left the cell; its picture drops the hot look.
  if (State() == gcsNormal && !Destroying() && IsHotTrackable()) UpdateHotTrackState(POINT{-1, -1});
}

bool TcxGridTableDataCellViewInfo::HasHint() {
  return static_cast<TcxCustomGridTableView*>(GridView())->OptionsBehavior()->CellHints();
}

bool TcxGridTableDataCellViewInfo::NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) {
  if (!HasHint()) return false;
  if (!FEditViewInfo) return inherited::NeedsHint(P, AText, ATextArea, AMultiLine);
  RECT visible{};
  GetHintClipBounds(visible);
  return FEditViewInfo->NeedShowHintInRect(GetCanvas(), P, visible, AText, AMultiLine, ATextArea);
}

void TcxGridTableDataCellViewInfo::GetHintClipBounds(RECT& R) {
  if (auto* info = dynamic_cast<TcxCustomGridTableViewInfo*>(GridViewInfo()))
    R = info->RecordsViewInfo()->GetCellHintAreaBounds();
  else
    R = RECT{};
}

void TcxGridTableDataCellViewInfo::CheckProperties() {
  // The item may have got other properties since the cell was made (a new editor kind, a repository item):
  // the picture follows them, and a cell without properties gives its style back.
  TcxCustomEditProperties* properties = FItem->DoGetProperties(GridRecord());
  if (properties == FProperties && (!FEditViewInfo || FEditViewInfo->ClassType() == FProperties->GetViewInfoClass()))
    return;
  if (FEditViewInfo) FreeAndNil(FEditViewInfo);
  if (FEditStyle) {
    FItem->ReleaseEditStyle();
    FEditStyle = nullptr;
  }
  TakeProperties();
}

void TcxGridTableDataCellViewInfo::BeforeRecalculation() {
  CheckProperties();
  inherited::BeforeRecalculation();
}

void TcxGridTableDataCellViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  CalculateEditViewInfo(FEditViewInfo, GridViewInfo()->MousePos());
}

void TcxGridTableDataCellViewInfo::GetText(String& AText) {
  // The parameters (and so the text) come before the layout: the value goes into the picture here.
  CheckProperties();
  auto* text = dynamic_cast<TcxCustomTextEditViewInfo*>(FEditViewInfo);
  if (!text) {
    AText = FProperties ? String() : GridRecord()->GetDisplayText(FItem->Index());
    return;
  }
  PutValueInto(text);
  AText = text->Text;
}

void TcxGridTableDataCellViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  if (FEditViewInfo) FEditViewInfo->OffsetRects(DX, DY);
}

bool TcxGridTableDataCellViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  TcxGridTableController* controller = TableControllerOf(this);
  if (!controller) return inherited::MouseDown(AHitTest, AButton, AShift);
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  FWasFocusedBeforeClick = IsFocused();
  const bool showOnMouseDown = CanShowEditorOnMouseDown();
  controller->SetEditingOnMouseUpAllowed(false);
  TcxGridListenerLink* link = view->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  if (AShift.Contains(ssDouble) && view->DoCellDblClick(this, AButton, AShift)) return true;
  if (!link->GridView()) return true;
  // Focusing the record may free this cell (the rows are laid out again): everything after it goes through
  // the item and the controller, never through members.
  TcxCustomGridTableItem* item = FItem;
  TcxCustomGridRecord* record = GridRecord();
  const int32_t rowIndex = record->Index();
  TcxGridEditingController* editing = controller->EditingController();
  if (AButton == mbLeft || !view->DataController()->IsRowSelected(rowIndex)) controller->SetFocusedRecordIndex(rowIndex);
  if (!link->GridView() || controller->FocusedRecordIndex() != rowIndex) return true;
  controller->SetFocusedItem(item);
  if (!link->GridView() || controller->FocusedItem() != item) return true;
  if (AButton == mbMiddle || AShift.Contains(ssShift) || AShift.Contains(ssCtrl) || !showOnMouseDown) {
    controller->SetEditingOnMouseUpAllowed(true);
  } else {
    const POINT p = AHitTest ? AHitTest->Pos() : POINT{};
    editing->ShowEditByMouse(item, AShift, p.x, p.y);
    if (!link->GridView()) return true;
  }
  if (!item->Editing()) {
    auto* info = static_cast<TcxGridTableViewInfo*>(view->ViewInfo());
    controller->SetPressedCell(info ? info->FindDataCell(record, item) : nullptr);
  }
  return true;
}

bool TcxGridTableDataCellViewInfo::MouseUp(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  inherited::MouseUp(AHitTest, AButton, AShift);
  TcxGridTableController* controller = TableControllerOf(this);
  if (!controller) return false;
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  TcxGridListenerLink* link = view->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  if (controller->PressedCell() == this) {
    controller->SetPressedCell(nullptr);
    if (view->DoCellClick(this, AButton, AShift)) return true;
    if (!link->GridView()) return true;
  }
  if (AButton != mbLeft || AShift.Contains(ssShift) || AShift.Contains(ssCtrl)) return false;
  if (!IsFocused() || !CanShowEditor()) return false;
  if (IsEditingCell()) return true;
  if (view->OptionsBehavior()->ImmediateEditor()) {
    if (controller->EditingOnMouseUpAllowed()) {
      controller->SetEditingOnMouseUpAllowed(false);
      const POINT p = AHitTest ? AHitTest->Pos() : POINT{};
      controller->EditingController()->ShowEditByMouse(FItem, AShift, p.x, p.y);
    }
  } else if (FWasFocusedBeforeClick && !controller->IsDragAndDropInProgress()) {
    controller->EditingController()->StartEditShowingTimer(FItem);
  }
  return true;
}

bool TcxGridTableDataCellViewInfo::HasCustomDraw() {
  return FItem->OnCustomDrawCell.Assigned() || FItem->GridView()->OnCustomDrawCell().Assigned();
}

bool TcxGridTableDataCellViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  FItem->DoCustomDrawCell(ACanvas, this, done);
  if (!done) FItem->GridView()->DoCustomDrawCell(ACanvas, this, done);
  return done;
}

void TcxGridTableDataCellViewInfo::ApplyParamsToCanvas(TcxCanvas* ACanvas) {
  inherited::ApplyParamsToCanvas(ACanvas);
  if (!FEditViewInfo) return;
  ACanvas->SetBrushColor(FEditViewInfo->BackgroundColor);
  if (dynamic_cast<TcxCustomTextEditViewInfo*>(FEditViewInfo)) {
    if (FEditViewInfo->Font) ACanvas->SetFont(FEditViewInfo->Font);
    ACanvas->Font()->SetColor(FEditViewInfo->TextColor);
  }
}

void TcxGridTableDataCellViewInfo::ReadParamsFromCanvas(TcxCanvas* ACanvas) {
  inherited::ReadParamsFromCanvas(ACanvas);
  if (!FEditViewInfo) return;
  FEditViewInfo->SetBackgroundColor(ACanvas->Brush()->Color());
  if (dynamic_cast<TcxCustomTextEditViewInfo*>(FEditViewInfo)) {
    // Without a font of its own the text editor paints in the canvas font, which is the handlers' choice.
    FEditViewInfo->Font = nullptr;
    FEditViewInfo->TextColor = ACanvas->Font()->Color();
  }
}

void TcxGridTableDataCellViewInfo::SaveParams(TcxViewParamsRec& AParams) {
  inherited::SaveParams(AParams);
  if (!FEditViewInfo) return;
  FSavedEditParams = TEditParams{FEditViewInfo->BackgroundColor, FEditViewInfo->TextColor, FEditViewInfo->Font};
}

void TcxGridTableDataCellViewInfo::RestoreParams(const TcxViewParamsRec& AParams) {
  inherited::RestoreParams(AParams);
  if (!FEditViewInfo) return;
  FEditViewInfo->SetBackgroundColor(FSavedEditParams.Background);
  FEditViewInfo->TextColor = FSavedEditParams.TextColor;
  FEditViewInfo->Font = FSavedEditParams.Font;
}

TcxCustomGridCellPainterClass TcxGridTableDataCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridTableDataCellPainter>();
}

void TcxGridTableDataCellPainter::DrawContent() {
  // The preview line shares the data cell painter for its grid lines but paints its text itself.
  auto* cell = dynamic_cast<TcxGridTableDataCellViewInfo*>(ViewInfo());
  TcxCustomEditViewInfo* edit = cell ? cell->EditViewInfo() : nullptr;
  if (!edit) {
    inherited::DrawContent();
    return;
  }
  if (cell->CustomDrawBackground(Canvas())) {
    // A drawn background stays: the editor picture goes over it without its own fill.
    edit->Transparent = true;
  }
  edit->Draw(Canvas());
}

TcxGridDataCellViewInfo::TcxGridDataCellViewInfo(TcxGridDataRowViewInfo* ARow, TcxGridColumn* AColumn, bool AIsRight)
    : TcxGridTableDataCellViewInfo(ARow->GridViewInfo(), ARow->GridRecord(), AColumn),
      FRow(ARow),
      FColumn(AColumn),
      FIsRight(AIsRight) {}

int32_t TcxGridDataCellViewInfo::CalculateHeight() {
  int32_t height = MeasureHeight();
  FRow->TableView()->DoGetCellHeight(GridRecord(), FColumn, this, height);
  return height;
}

int32_t TcxGridDataCellViewInfo::MeasureHeight() {
  TcxGridRowsViewInfo* rows = FRow->RowsViewInfo();
  if (!rows->HasVariableRecordHeight() || !Column()->CanAutoHeight() || !Properties()) return rows->DataRowHeight();
  // The content measured by the editor for the cell's width, as many lines as it needs (up to the view's
  // line limit), plus the room around the text and the row's grid line.
  bool isNew = false;
  TcxCustomEditViewData* data = Column()->GetCellEditViewData(Properties(), isNew);
  if (!data) return rows->DataRowHeight();
  ScopeExit release([&] { Column()->ReleaseCellEditViewData(data, isNew); });
  TcxGridTableView* view = FRow->TableView();
  EnsureParamsCalculated();
  Column()->InitStyle(Column()->EditStyle(), Params(), view->DrawRecordFocused(GridRecord()));
  data->ContentOffset = RECT{};
  data->PaintOptions = 2;
  data->MaxLineCount = view->OptionsView()->CellTextMaxLineCount();
  TcxEditSizeProperties request;
  request.MaxLineCount = data->MaxLineCount;
  const int32_t index = Column()->VisibleIndex();
  request.Width = std::max(FRow->GetCellWidth(index) - GetBorderWidth(bRight) - 4 + 2, 0);
  SIZE size{0, 0};
  data->GetEditSize(GetCanvas(), GetDisplayValue(), size, nullptr, request);
  if (size.cy == 0) return 0;
  return size.cy + 2 + (GetBorders().Contains(bBottom) ? GetBorderWidth(bBottom) : 0);
}

bool TcxGridDataCellViewInfo::GetMultiLine() { return FRow->RowsViewInfo()->HasVariableRecordHeight(); }
int32_t TcxGridDataCellViewInfo::CalculateWidth() { return FColumn->Width(); }
TAlignment TcxGridDataCellViewInfo::GetAlignmentHorz() { return taLeftJustify; }
TcxBorders TcxGridDataCellViewInfo::GetBorders() {
  TcxBorders borders = FRow->TableViewInfo()->GetCellBorders(FIsRight);
  // A preview line below the cells closes the row instead of them.
  if (FRow->Preview() && FRow->Preview()->GetHeight() > 0 && FRow->TableView()->Preview()->Place() != ppTop)
    borders.Exclude(bBottom);
  return borders;
}
TColor TcxGridDataCellViewInfo::GetBorderColor(TcxBorder ABorder) {
  (void)ABorder;
  return FRow->TableViewInfo()->GetGridLineColor();
}

bool TcxGridDataCellViewInfo::GetShowEndEllipsis() { return FRow->TableView()->OptionsView()->CellEndEllipsis(); }

void TcxGridDataCellViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  TcxCustomGridViewCellViewInfo::PrepareHitTest(AHitTest);
  auto* hitTest = static_cast<TcxGridRecordCellHitTest*>(AHitTest);
  hitTest->SetGridRecord(GridRecord());
  hitTest->SetItem(FColumn);
}

void TcxGridDataCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TcxGridTableView* view = FRow->TableView();
  view->Styles()->GetCellContentParams(GridRecord(), FColumn, IsSelectedForMerging(), AParams);
}

bool TcxGridDataCellViewInfo::HasFocusRect() {
  TcxGridTableView* view = FRow->TableView();
  auto* controller = static_cast<TcxCustomGridTableController*>(view->Controller());
  return view->OptionsView()->FocusRect() && GridRecord()->Focused() && controller->FocusedItem() == FColumn &&
         view->OptionsSelection()->CellSelect() && ShowFocusRect();
}

TcxCustomGridCellPainterClass TcxGridDataCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridDataCellPainter>();
}

void TcxGridDataCellPainter::DrawBorder(TcxBorder ABorder) {
  TcxGridDataRowViewInfo* row = nullptr;
  if (auto* cell = dynamic_cast<TcxGridDataCellViewInfo*>(ViewInfo()))
    row = cell->RowViewInfo();
  else if (auto* preview = dynamic_cast<TcxGridPreviewCellViewInfo*>(ViewInfo()))
    row = preview->RowViewInfo();
  std::vector<RECT>* lines = row ? row->RowsViewInfo()->GridLines() : nullptr;
  if (!lines) {
    inherited::DrawBorder(ABorder);
    return;
  }
  RECT r;
  ViewInfo()->GetBorderBounds(ABorder, r);
  lines->push_back(r);
}

// Data rows.

// The preview line.

TcxGridPreviewCellViewInfo::TcxGridPreviewCellViewInfo(TcxGridDataRowViewInfo* ARow)
    : TcxCustomGridViewCellViewInfo(ARow->GridViewInfo()), FRow(ARow) {}

TcxGridColumn* TcxGridPreviewCellViewInfo::Column() const { return FRow->TableView()->Preview()->Column(); }

int32_t TcxGridPreviewCellViewInfo::CalculateHeight() {
  TcxGridPreview* preview = FRow->TableView()->Preview();
  EnsureParamsCalculated();
  const int32_t lineHeight = GridViewInfo()->GetFontHeight(Params().Font);
  int32_t height;
  if (preview->AutoHeight()) {
    // The wrapped text's height, at most MaxLineCount lines; an empty text takes no room.
    if (Text().empty()) return 0;
    TcxCanvas* canvas = GetCanvas();
    if (Params().Font) canvas->SetFont(Params().Font);
    RECT r{0, 0, std::max(1, CalculateWidth() - preview->LeftIndent() - preview->RightIndent() + 4), 0};
    canvas->MeasureTextRect(Text(), r, tfAlignLeft | tfAlignTop | tfWordBreak);
    int32_t textHeight = r.bottom - r.top;
    if (preview->MaxLineCount() > 0) textHeight = std::min(textHeight, lineHeight * preview->MaxLineCount());
    height = textHeight + 4;
  } else {
    height = lineHeight * preview->MaxLineCount() + 4;
  }
  return height == 0 ? 0 : FRow->RowsViewInfo()->AdjustRecordHeight(height);
}

int32_t TcxGridPreviewCellViewInfo::CalculateWidth() { return FRow->ContentWidth(); }

TcxBorders TcxGridPreviewCellViewInfo::GetBorders() {
  TcxBorders borders = FRow->TableViewInfo()->GetCellBorders(true);
  if (FRow->TableView()->Preview()->Place() == ppTop) borders.Exclude(bBottom);
  return borders;
}

TColor TcxGridPreviewCellViewInfo::GetBorderColor(TcxBorder ABorder) {
  (void)ABorder;
  return FRow->TableViewInfo()->GetGridLineColor();
}

void TcxGridPreviewCellViewInfo::GetTextAreaBounds(RECT& R) {
  TcxGridPreview* preview = FRow->TableView()->Preview();
  inherited::GetTextAreaBounds(R);
  R.left += -2 + preview->LeftIndent();
  R.right -= -2 + preview->RightIndent();
  if (R.right < R.left) R.right = R.left;
}

void TcxGridPreviewCellViewInfo::GetText(String& AText) {
  TcxGridColumn* column = Column();
  AText = column ? FRow->GridRecord()->GetDisplayText(column->Index()) : String();
}

void TcxGridPreviewCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TcxGridTableView* view = FRow->TableView();
  view->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsPreview, FRow->GridRecord(), nullptr, AParams);
  if (view->DrawRecordSelected(FRow->GridRecord())) {
    TcxViewParamsRec selection;
    view->Styles()->GetCellContentParams(FRow->GridRecord(), nullptr, true, selection);
    AParams.Color = selection.Color;
    AParams.TextColor = selection.TextColor;
  }
}

TcxCustomGridCellPainterClass TcxGridPreviewCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridDataCellPainter>();
}

void TcxGridPreviewCellViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  auto* hitTest = static_cast<TcxGridRecordCellHitTest*>(AHitTest);
  hitTest->SetGridRecord(FRow->GridRecord());
  hitTest->SetItem(Column());
}

TcxGridDataRowViewInfo::TcxGridDataRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord)
    : TcxCustomGridRowViewInfo(ARowsViewInfo, ARecord) {
  TcxGridTableView* view = ARowsViewInfo->TableView();
  const int32_t count = view->VisibleColumnCount();
  for (int32_t i = 0; i < count; ++i)
    FCells.push_back(New<TcxGridDataCellViewInfo>(this, view->VisibleColumns(i), i == count - 1));
  if (HasPreview()) FPreview = New<TcxGridPreviewCellViewInfo>(this);
}

TcxGridDataRowViewInfo::~TcxGridDataRowViewInfo() {
  if (FPreview) FPreview->Free();
  for (TcxGridDataCellViewInfo* cell : FCells) cell->Free();
}

bool TcxGridDataRowViewInfo::HasPreview() { return TableView()->Preview()->Active() && !GridRecord()->IsNewItemRecord(); }

TcxCustomGridCellViewInfo* TcxGridDataRowViewInfo::GetCellViewInfoByItem(TcxCustomGridTableItem* AItem) {
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell->Column() == AItem) return cell;
  return nullptr;
}

int32_t TcxGridDataRowViewInfo::GetCellWidth(int32_t AIndex) {
  TcxGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  if (AIndex < 0 || AIndex >= header->Count()) return 0;
  return header->Items(AIndex)->RealWidth() - (AIndex == 0 ? TableViewInfo()->GetLevelIndentsWidth() : 0);
}

int32_t TcxGridDataRowViewInfo::GetCellsHeight() {
  const int32_t common = RowsViewInfo()->DataRowHeight();
  if (!RowsViewInfo()->HasVariableRecordHeight()) return common;
  TcxGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  // A view that decides cell heights may make rows lower than the common height.
  int32_t height = TableView()->OnGetCellHeight().Assigned() ? 0 : common;
  for (size_t i = 0; i < FCells.size() && static_cast<int32_t>(i) < header->Count(); ++i)
    if (header->Items(static_cast<int32_t>(i))->Visible()) height = std::max(height, FCells[i]->CalculateHeight());
  return height;
}

int32_t TcxGridDataRowViewInfo::GetBaseHeight() { return GetCellsHeight() + (FPreview ? FPreview->CalculateHeight() : 0); }

void TcxGridDataRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  // The cells sit under their column headers; the first one starts right of the level indents.
  TcxGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  const int32_t indents = TableViewInfo()->GetLevelIndentsWidth();
  // The preview band lies above or below the cells, from the level indents to the row's right edge.
  const int32_t previewHeight = FPreview ? FPreview->CalculateHeight() : 0;
  // The cells take what the row's height leaves (that height comes from the cache: measured once).
  const int32_t cellsHeight = std::max(
      AHeight == -1 ? GetCellsHeight() : AHeight - GetBottomPartHeight() - previewHeight - GetDetailsHeight(), 0);
  const bool previewOnTop = FPreview && TableView()->Preview()->Place() == ppTop;
  FCellsAreaBounds = RECT{ContentIndent(), ATop + (previewOnTop ? previewHeight : 0), FBounds.right, 0};
  FCellsAreaBounds.bottom = FCellsAreaBounds.top + cellsHeight;
  if (FPreview)
    FPreview->Calculate(ContentIndent(), previewOnTop ? ATop : FCellsAreaBounds.bottom, FPreview->CalculateWidth(),
                        previewHeight);
  ATop = FCellsAreaBounds.top;
  for (size_t i = 0; i < FCells.size(); ++i) {
    if (static_cast<int32_t>(i) >= header->Count()) break;
    TcxGridColumnHeaderViewInfo* headerCell = header->Items(static_cast<int32_t>(i));
    const int32_t dataWidth = headerCell->RealWidth() - (i == 0 ? indents : 0);
    const int32_t left = headerCell->Bounds().right - dataWidth;
    // A cell that covers cells below keeps its block's height.
    FCells[i]->Calculate(left, ATop, dataWidth, FCells[i]->IsMerging() ? FCells[i]->GetHeight() : cellsHeight);
    FCells[i]->SetVisible(headerCell->Visible());
  }
}

TcxCustomGridHitTest* TcxGridDataRowViewInfo::GetHitTest(POINT P) {
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell->Visible())
      if (TcxCustomGridHitTest* hitTest = cell->GetHitTest(P)) return hitTest;
  if (FPreview)
    if (TcxCustomGridHitTest* hitTest = FPreview->GetHitTest(P)) return hitTest;
  return inherited::GetHitTest(P);
}

TcxCustomGridCellPainterClass TcxGridDataRowViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridDataRowPainter>();
}

void TcxGridDataRowViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  for (TcxGridDataCellViewInfo* cell : FCells) cell->Offset(DX, DY);
  if (FPreview) FPreview->Offset(DX, DY);
  OffsetRect(&FCellsAreaBounds, DX, DY);
}

bool TcxGridDataRowViewInfo::CanSize() { return TableView()->OptionsCustomize()->DataRowSizing(); }

void TcxGridDataRowViewInfo::CheckRowHeight(int32_t& AHeight) {
  // The proposed full height becomes a cells height, checked as DataRowHeight would be, and back.
  const int32_t nonContent = GetHeight() - (FCellsAreaBounds.bottom - FCellsAreaBounds.top);
  int32_t data = AHeight - nonContent;
  data = std::max(data, 1);
  data = TableView()->OptionsView()->CheckDataRowHeight(data);
  AHeight = data + nonContent;
}

void TcxGridDataRowViewInfo::SetRowHeight(int32_t AHeight) {
  if (AHeight == GetHeight()) return;
  const int32_t nonContent = GetHeight() - (FCellsAreaBounds.bottom - FCellsAreaBounds.top);
  TableView()->OptionsView()->SetDataRowHeight(AHeight - nonContent);
}

void TcxGridDataRowViewInfo::BeforeRecalculation() {
  inherited::BeforeRecalculation();
  for (TcxGridDataCellViewInfo* cell : FCells) cell->BeforeRecalculation();
  if (FPreview) FPreview->BeforeRecalculation();
}

// Merged cells.

void TcxGridDataCellViewInfo::BeforeDestruction() {
  ResetCellMerging();
  inherited::BeforeDestruction();
}

void TcxGridDataCellViewInfo::Unmerge(TcxGridDataCellViewInfo* ACell) {
  FMergedCells.erase(std::remove(FMergedCells.begin(), FMergedCells.end(), ACell), FMergedCells.end());
  ACell->FMergingCell = nullptr;
}

bool TcxGridDataCellViewInfo::CanTakePartInMerging() {
  return !GridRecord()->IsNewItemRecord() && !dynamic_cast<TcxGridNewItemRowViewInfo*>(FRow);
}

bool TcxGridDataCellViewInfo::UsesCellMerging() {
  return CanTakePartInMerging() && FColumn->UsesCellMerging() && !GridRecord()->GetExpanded();
}

// A merging cell lets its covered cells go; a covered one leaves its merging cell's list.
void TcxGridDataCellViewInfo::ResetCellMerging() {
  for (TcxGridDataCellViewInfo* cell : FMergedCells) cell->FMergingCell = nullptr;
  FMergedCells.clear();
  if (FMergingCell) FMergingCell->Unmerge(this);
}

void TcxGridDataCellViewInfo::CalculateCellMerging(int32_t ARowPosition) {
  if (IsMerged()) return;
  if (UsesCellMerging() && !GridViewInfo()->IsInternalUseInChain()) {
    TcxGridRowsViewInfo* rows = FRow->RowsViewInfo();
    const Variant value = GridRecord()->GetValue(FColumn->Index());
    const int32_t column = FColumn->VisibleIndex();
    for (int32_t i = ARowPosition + 1; i < rows->Count(); ++i) {
      auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(rows->Items(i));
      if (!row || !row->Calculated() || column >= row->CellCount()) break;
      TcxGridDataCellViewInfo* cell = row->Cells(column);
      if (!cell->CanTakePartInMerging() ||
          !FColumn->CompareValuesForCellMerging(Properties(), value, cell->Properties(),
                                                cell->GridRecord()->GetValue(FColumn->Index())))
        break;
      FMergedCells.push_back(cell);
      cell->FMergingCell = this;
      if (cell->GridRecord()->GetExpanded()) break;
    }
  }
  // The block runs down to the last covered cell; a cell that merges no more gets its own height back.
  RECT r = Bounds();
  if (IsMerging())
    r.bottom = FMergedCells.back()->Bounds().bottom;
  else if (r.bottom - r.top != FUnmergedHeight)
    r.bottom = r.top + FUnmergedHeight;
  else
    return;
  FBounds = r;
  Recalculate();
}

void TcxGridDataCellViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  if (!IsMerging()) FUnmergedHeight = Bounds().bottom - Bounds().top;
  if (IsMerged()) FMergingCell->Recalculate();
}

TcxGridDataCellViewInfo* TcxGridDataCellViewInfo::FocusedMergedCell() {
  TcxGridTableView* view = FRow->TableView();
  if (!IsMerging() || view->DrawRecordFocused(GridRecord())) return nullptr;
  for (TcxGridDataCellViewInfo* cell : FMergedCells)
    if (view->DrawRecordFocused(cell->GridRecord())) return cell;
  return nullptr;
}

bool TcxGridDataCellViewInfo::IsFocused() {
  if (TcxGridDataCellViewInfo* cell = FocusedMergedCell()) return cell->IsFocused();
  return inherited::IsFocused();
}

bool TcxGridDataCellViewInfo::IsSelectedForMerging() {
  TcxGridTableView* view = FRow->TableView();
  auto selected = [view](TcxGridDataCellViewInfo* ACell) {
    return view->DrawCellSelected(ACell->GridRecord(), ACell->Column(), true, ACell);
  };
  const bool own = selected(this);
  if (!IsMerging() || view->DrawRecordFocused(GridRecord())) return own;
  auto* controller = static_cast<TcxCustomGridTableController*>(view->Controller());
  const bool multiSelect = view->OptionsSelection()->MultiSelect();
  auto anyCovered = [&] {
    return std::any_of(FMergedCells.begin(), FMergedCells.end(), selected);
  };
  if (multiSelect && !view->OptionsSelection()->InvertSelect() && controller->FocusedItem() != FColumn)
    return own || anyCovered();
  if (TcxGridDataCellViewInfo* cell = FocusedMergedCell()) return selected(cell);
  return own || (multiSelect && anyCovered());
}

void TcxGridDataCellViewInfo::Invalidate() {
  if (!FMergingCell) {
    inherited::Invalidate();
    return;
  }
  RECT r = FMergingCell->Bounds();
  GridView()->InvalidateRect(r);
}

void TcxGridDataRowViewInfo::GetVisibleBounds(RECT& R) {
  inherited::GetVisibleBounds(R);
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell->IsMerging())
      R.bottom = std::max(R.bottom, cell->Bounds().bottom);
    else if (cell->IsMerged()) {
      R.top = std::min(R.top, cell->MergingCell()->Bounds().top);
      R.bottom = std::max(R.bottom, cell->MergingCell()->Bounds().bottom);
    }
}

bool TcxGridRowsViewInfo::HasVariableRecordHeight() {
  if (!inherited::HasVariableRecordHeight()) return false;
  return TableView()->OptionsView()->DataRowHeight() == 0 || TableView()->OnGetCellHeight().Assigned();
}

void TcxGridRowsViewInfo::CalculateCellMerging() {
  // The links of an earlier layout go first; rows are laid out from the top, and so are the blocks.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(Items(i)))
      for (int32_t j = 0; j < row->CellCount(); ++j) row->Cells(j)->ResetCellMerging();
  if (!TableView()->HasCellMergingColumns()) return;
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(Items(i)); row && row->Calculated())
      for (int32_t j = 0; j < row->CellCount(); ++j) row->Cells(j)->CalculateCellMerging(i);
}

void TcxGridDataRowPainter::DrawRowContent() {
  if (!DrawsCells()) return;
  auto* row = static_cast<TcxGridDataRowViewInfo*>(RowViewInfo());
  for (int32_t i = 0; i < row->CellCount(); ++i)
    if (row->Cells(i)->Visible()) row->Cells(i)->Paint(Canvas());
  if (row->Preview() && row->Preview()->GetHeight() > 0) row->Preview()->Paint(Canvas());
}

// The new-item row.

bool TcxGridNewItemRowViewInfo::ShowsInfoText() { return !TableView()->DrawRecordFocused(GridRecord()); }

RECT TcxGridNewItemRowViewInfo::GetSeparatorBand() {
  RECT r = Bounds();
  r.top = r.bottom - TableView()->OptionsView()->NewItemRowSeparatorWidth();
  return r;
}

int32_t TcxGridNewItemRowViewInfo::GetBottomPartHeight() {
  return inherited::GetBottomPartHeight() + TableView()->OptionsView()->NewItemRowSeparatorWidth();
}

int32_t TcxGridNewItemRowViewInfo::GetCellsHeight() { return RowsViewInfo()->DataRowHeight(); }

bool TcxGridNewItemRowViewInfo::GetSelected() { return GridRecord()->GetSelected(); }

void TcxGridNewItemRowViewInfo::GetText(String& AText) {
  AText = ShowsInfoText() ? TranslateString(TableView()->OptionsView()->NewItemRowInfoText()) : String();
}

void TcxGridNewItemRowViewInfo::GetTextAreaBounds(RECT& R) {
  // Centred in what the rows area shows of the row, above the separator.
  R = Bounds();
  R.bottom = GetSeparatorBand().top;
  const RECT& visible = TableViewInfo()->RowsClientBounds();
  R.left = std::max(R.left, visible.left);
  R.right = std::min(R.right, visible.right);
}

void TcxGridNewItemRowViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsNewItemRowInfoText, GridRecord(), nullptr, AParams);
}

TcxCustomGridCellPainterClass TcxGridNewItemRowViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridNewItemRowPainter>();
}

bool TcxGridNewItemRowPainter::DrawsCells() { return ViewInfo()->Text().empty(); }

void TcxGridNewItemRowPainter::DrawSeparator() {
  auto* row = static_cast<TcxGridNewItemRowViewInfo*>(RowViewInfo());
  const RECT band = row->GetSeparatorBand();
  if (band.bottom <= band.top) return;
  TcxCustomLookAndFeelPainterClass painter = row->LookAndFeelPainter();
  painter->PaintHeader(Canvas(), band, band, TcxBorders(), cxBordersAll, cxbsNormal, taLeftJustify, vaTop, false, false,
                       String(), nullptr, painter->DefaultHeaderTextColor(),
                       row->TableView()->OptionsView()->GetNewItemRowSeparatorColor());
}

void TcxGridNewItemRowPainter::DrawRowContent() {
  auto* row = static_cast<TcxGridNewItemRowViewInfo*>(RowViewInfo());
  if (!DrawsCells()) {
    RECT content = row->Bounds();
    content.bottom = row->GetSeparatorBand().top;
    Canvas()->SetBrushColor(row->Params().Color);
    Canvas()->FillRect(content);
    Canvas()->SetFont(row->Params().Font);
    Canvas()->Font()->SetColor(row->Params().TextColor);
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->DrawText(row->Text(), row->TextAreaBounds(), tfAlignHCenter | tfAlignVCenter | tfSingleLine);
    Canvas()->Brush()->SetStyle(bsSolid);
  } else {
    TcxGridDataRowPainter::DrawRowContent();
  }
  DrawSeparator();
}

// Group rows.

TcxGridGroupCellViewInfo::TcxGridGroupCellViewInfo(TcxGridGroupRowViewInfo* ARow)
    : TcxGridTableCellViewInfo(ARow->GridViewInfo(), ARow->GridRecord()), FRow(ARow) {}

int32_t TcxGridGroupCellViewInfo::CalculateHeight() {
  const RECT r = FRow->CellBounds();
  return r.bottom - r.top;
}

int32_t TcxGridGroupCellViewInfo::CalculateWidth() {
  const RECT r = FRow->CellBounds();
  return r.right - r.left;
}

TcxBorders TcxGridGroupCellViewInfo::GetBorders() { return FRow->GetBorders(); }

TColor TcxGridGroupCellViewInfo::GetBorderColor(TcxBorder ABorder) { return FRow->GetBorderColor(ABorder); }

void TcxGridGroupCellViewInfo::GetText(String& AText) { FRow->GetText(AText); }

void TcxGridGroupCellViewInfo::GetTextAreaBounds(RECT& R) { FRow->GetTextAreaBounds(R); }

void TcxGridGroupCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) { FRow->GetViewParams(AParams); }

bool TcxGridGroupCellViewInfo::HasCustomDraw() { return FRow->TableView()->OnCustomDrawGroupCell.Assigned(); }

bool TcxGridGroupCellViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = inherited::DoCustomDraw(ACanvas);
  if (!done) FRow->TableView()->FireCustomDrawGroupCell(ACanvas, this, done);
  return done;
}

TcxCustomGridCellPainterClass TcxGridGroupCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridGroupCellPainter>();
}

void TcxGridGroupCellPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  TcxCustomGridCellViewInfo* cell = ViewInfo();
  RECT fill = cell->Bounds();
  if (cell->Borders().Contains(bBottom)) {
    fill.bottom -= 1;
    Canvas()->SetBrushColor(cell->GetBorderColor(bBottom));
    Canvas()->FillRect(RECT{fill.left, fill.bottom, fill.right, fill.bottom + 1});
  }
  Canvas()->SetBrushColor(cell->Params().Color);
  Canvas()->FillRect(fill);
  Canvas()->SetFont(cell->Params().Font);
  Canvas()->Font()->SetColor(cell->Params().TextColor);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->DrawText(cell->Text(), cell->TextAreaBounds(), tfAlignLeft | tfAlignVCenter | tfSingleLine | tfShowEndEllipsis);
  Canvas()->Brush()->SetStyle(bsSolid);
}

TcxGridGroupRowViewInfo::TcxGridGroupRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord)
    : TcxCustomGridRowViewInfo(ARowsViewInfo, ARecord) {
  FGroupCell = New<TcxGridGroupCellViewInfo>(this);
}

TcxGridGroupRowViewInfo::~TcxGridGroupRowViewInfo() { FGroupCell->Free(); }

void TcxGridGroupRowViewInfo::BeforeRecalculation() {
  inherited::BeforeRecalculation();
  FGroupCell->BeforeRecalculation();
}

void TcxGridGroupRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  FGroupCell->CalculateFromRect(CellBounds());
}

void TcxGridGroupRowViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  FGroupCell->Offset(DX, DY);
}

TcxGridGroupRow* TcxGridGroupRowViewInfo::GroupRow() const { return static_cast<TcxGridGroupRow*>(GridRecord()); }

RECT TcxGridGroupRowViewInfo::CellBounds() {
  RECT r = FBounds;
  r.left = ContentIndent();
  r.bottom -= GetBottomPartHeight();
  return r;
}

int32_t TcxGridGroupRowViewInfo::GetBaseHeight() { return RowsViewInfo()->GroupRowHeight(); }

void TcxGridGroupRowViewInfo::CalculateExpandButtonBounds() {
  // The button is centred in the first level indent of the caption cell.
  const RECT cell = CellBounds();
  const int32_t extent = LookAndFeelPainter()->ExpandButtonExtent();
  const int32_t left = cell.left + (LevelIndent() - extent) / 2;
  const int32_t top = cell.top + (cell.bottom - cell.top - extent) / 2;
  FExpandButtonBounds = RECT{left, top, left + extent, top + extent};
}

TcxBorders TcxGridGroupRowViewInfo::GetBorders() {
  return HasHorzGridLines(TableView()) ? TcxBorders{bBottom} : TcxBorders();
}

TColor TcxGridGroupRowViewInfo::GetBorderColor(TcxBorder ABorder) {
  (void)ABorder;
  return TableViewInfo()->GetGridLineColor();
}

void TcxGridGroupRowViewInfo::GetText(String& AText) { AText = GroupRow()->DisplayCaption(); }

void TcxGridGroupRowViewInfo::GetTextAreaBounds(RECT& R) {
  R = CellBounds();
  if (HasHorzGridLines(TableView())) R.bottom -= 1;
  if (GridRecord()->GetExpandable()) R.left += LevelIndent();
  R.left += 2;
}

void TcxGridGroupRowViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TcxGridTableView* view = TableView();
  view->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsGroup, GridRecord(), nullptr, AParams);
  if (view->DrawRecordSelected(GridRecord())) {
    TcxViewParamsRec selection;
    view->Styles()->GetCellContentParams(GridRecord(), nullptr, true, selection);
    AParams.Color = selection.Color;
    AParams.TextColor = selection.TextColor;
  }
}

bool TcxGridGroupRowViewInfo::HasFooter(int32_t AIndex) {
  // A collapsed group always shows its footer when footers are always visible.
  if (AIndex == 0 && TableView()->OptionsView()->GroupFooters() == gfAlwaysVisible && !GridRecord()->GetExpanded())
    return true;
  return inherited::HasFooter(AIndex);
}

TcxCustomGridCellPainterClass TcxGridGroupRowViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridGroupRowPainter>();
}

void TcxGridGroupRowPainter::DrawRowContent() {
  auto* row = static_cast<TcxGridGroupRowViewInfo*>(RowViewInfo());
  row->GroupCell()->Paint(Canvas());
  if (row->GridRecord()->GetExpandable())
    row->LookAndFeelPainter()->PaintExpandButton(Canvas(), row->GetExpandButtonBounds(), row->GridRecord()->GetExpanded());
}

// The rows view info.

TcxGridRowsViewInfo::TcxGridRowsViewInfo(TcxGridTableViewInfo* AGridViewInfo) : TcxCustomGridRecordsViewInfo(AGridViewInfo) {}

TcxGridRowsViewInfo::~TcxGridRowsViewInfo() {
  if (FNewItemRow) FNewItemRow->Free();
}

bool TcxGridRowsViewInfo::HasNewItemRow() { return ViewData()->HasNewItemRecord() && ViewData()->NewItemRecord(); }

RECT TcxGridRowsViewInfo::GetContentBounds() {
  RECT r = inherited::GetContentBounds();
  if (FNewItemRow) r.top += FNewItemRow->GetHeight();
  return r;
}

TcxCustomGridHitTest* TcxGridRowsViewInfo::GetHitTest(POINT P) {
  if (TcxCustomGridHitTest* hitTest = inherited::GetHitTest(P)) return hitTest;
  return FNewItemRow && FNewItemRow->Calculated() ? FNewItemRow->GetHitTest(P) : nullptr;
}

TcxCustomGridRecordViewInfo* TcxGridRowsViewInfo::GetRecordViewInfo(TcxCustomGridRecord* ARecord) {
  if (FNewItemRow && ARecord && ARecord == FNewItemRow->GridRecord()) return FNewItemRow;
  return inherited::GetRecordViewInfo(ARecord);
}

TcxGridTableViewInfo* TcxGridRowsViewInfo::TableViewInfo() const { return static_cast<TcxGridTableViewInfo*>(GridViewInfo()); }
TcxGridTableView* TcxGridRowsViewInfo::TableView() const { return TableViewInfo()->GridView(); }

int32_t TcxGridRowsViewInfo::DataWidth() { return TableViewInfo()->DataWidth(); }

int32_t TcxGridRowsViewInfo::AdjustRecordHeight(int32_t AHeight) {
  return HasHorzGridLines(TableView()) ? AHeight + TableViewInfo()->GetGridLineWidth() : AHeight;
}

int32_t TcxGridRowsViewInfo::CalculateDataRowDefaultHeight() {
  TcxGridTableView* view = TableView();
  int32_t result = 0;
  if (view->VisibleColumnCount() > 0) {
    for (int32_t i = 0; i < view->VisibleColumnCount(); ++i) {
      TcxViewParamsRec params;
      view->Styles()->GetDataCellParams(nullptr, view->VisibleColumns(i), params);
      result = std::max(result, GridViewInfo()->GetFontHeight(params.Font) + 4);
    }
  } else {
    TcxViewParamsRec params;
    view->Styles()->GetDataCellParams(nullptr, nullptr, params);
    result = GridViewInfo()->GetFontHeight(params.Font) + 4;
  }
  return AdjustRecordHeight(result);
}

int32_t TcxGridRowsViewInfo::CalculateDataRowHeight() {
  const int32_t defaultHeight = CalculateDataRowDefaultHeight();
  const int32_t assigned = TableView()->OptionsView()->DataRowHeight();
  return assigned != 0 ? std::max(assigned, defaultHeight) : defaultHeight;
}

int32_t TcxGridRowsViewInfo::CalculateGroupRowDefaultHeight(bool AIsMinHeight) {
  TcxGridTableView* view = TableView();
  TcxViewParamsRec params;
  view->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsGroup, nullptr, nullptr, params);
  int32_t result =
      std::max(GridViewInfo()->GetFontHeight(params.Font), view->LookAndFeelPainter()->ExpandButtonExtent()) + 4;
  if (view->OptionsView()->GroupRowStyle() == grsOffice11) {
    if (!AIsMinHeight) result *= 2;
    return result + 2;
  }
  return AdjustRecordHeight(result);
}

int32_t TcxGridRowsViewInfo::CalculateGroupRowHeight() {
  const int32_t assigned = TableView()->OptionsView()->GroupRowHeight();
  return assigned != 0 ? assigned : CalculateGroupRowDefaultHeight(false);
}

// The bottom grid line that closes the grid: with vertical grid lines only, the cells draw no bottom
// borders, so the last row draws one unless a separator band already closes it.
bool TcxGridRowsViewInfo::HasLastHorzGridLine(TcxCustomGridRowViewInfo* ARow) {
  if (TableView()->OptionsView()->GridLines() != glVertical) return false;
  return ARow ? ARow->SeparatorWidth() == 0 : TableView()->OptionsView()->RowSeparatorWidth() == 0;
}

RECT TcxGridRowsViewInfo::GetBounds() {
  RECT r = TableViewInfo()->RowsClientBounds();
  auto* controller = TableViewInfo()->Controller();
  r.left -= controller ? controller->LeftPos() : 0;
  r.right = r.left + DataWidth();
  return r;
}

void TcxGridRowsViewInfo::CalculateBounds() {
  FDataRowHeight = CalculateDataRowHeight();
  FGroupRowHeight = CalculateGroupRowHeight();
  FBounds = GetBounds();
  // The new-item row lies at the top of the rows, under the header; the other rows start below it.
  if (HasNewItemRow() && !FNewItemRow) FNewItemRow = New<TcxGridNewItemRowViewInfo>(this, ViewData()->NewItemRecord());
  if (FNewItemRow) FNewItemRow->Calculate(FBounds.left, FBounds.top, FNewItemRow->CalculateWidth(), FNewItemRow->CalculateHeight());
  FContentBounds = GetContentBounds();
  FVisibleCount = CalculateVisibleCount();
  CalculateCellMerging();
}

int32_t TcxGridRowsViewInfo::CalculateVisibleCount() {
  if (GridViewInfo()->TopRecordIndex() == -1) return 0;
  const int32_t maxCount = GetMaxCount();
  int32_t fully = 0;
  int32_t top = FContentBounds.top;
  for (int32_t position = 0; position < maxCount; ++position) {
    TcxCustomGridRecordViewInfo* row = Items(position);
    FRestHeight = FContentBounds.bottom - top;
    if (!row->Calculated()) row->CalculateAt(GetItemLeftBound(), top);
    top = row->Bounds().bottom;
    if (top > FContentBounds.bottom) break;
    ++fully;
    if (top == FContentBounds.bottom) break;
  }
  // A rows area lower than one row still shows that row whole as far as paging goes.
  if (fully == 0 && Count() > 0) fully = 1;
  return fully;
}

TcxCustomGridRecordViewInfo* TcxGridRowsViewInfo::CreateRecordViewInfo(TcxCustomGridRecord* ARecord) {
  if (dynamic_cast<TcxGridGroupRow*>(ARecord)) return New<TcxGridGroupRowViewInfo>(this, ARecord);
  if (dynamic_cast<TcxGridMasterDataRow*>(ARecord)) return New<TcxGridMasterDataRowViewInfo>(this, ARecord);
  return New<TcxGridDataRowViewInfo>(this, ARecord);
}

TcxCustomGridRecordsPainter* TcxGridRowsViewInfo::CreatePainter(TcxCanvas* ACanvas) {
  return New<TcxGridRowsPainter>(ACanvas, this);
}

void TcxGridRowsPainter::DrawGridLines(const std::vector<RECT>& ALines, TColor AColor) {
  if (ALines.empty()) return;
  std::vector<POINT> points;
  points.reserve(ALines.size() * 2);
  for (const RECT& r : ALines) {
    points.push_back(POINT{r.left, r.top});
    points.push_back(r.top + 1 == r.bottom ? POINT{r.right, r.top} : POINT{r.left, r.bottom});
  }
  const std::vector<DWORD> counts(ALines.size(), 2);
  HDC dc = Canvas()->Handle();
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(AColor));
  HGDIOBJ old = SelectObject(dc, pen);
  PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TcxGridRowsPainter::Paint() {
  auto* rows = static_cast<TcxGridRowsViewInfo*>(ViewInfo());
  // The data cells hand their border lines over while they paint; they are drawn together at the end.
  std::vector<RECT> lines;
  rows->SetGridLines(&lines);
  ScopeExit stopGathering([&] { rows->SetGridLines(nullptr); });
  if (rows->NewItemRow() && rows->NewItemRow()->Calculated()) rows->NewItemRow()->Paint(Canvas());
  for (int32_t i = 0; i < ViewInfo()->Count(); ++i) {
    TcxCustomGridRecordViewInfo* row = ViewInfo()->Items(i);
    if (row->Calculated()) row->Paint(Canvas());
  }
  DrawGridLines(lines, rows->TableViewInfo()->GetGridLineColor());
}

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
  return r;
}

void TcxGridTableViewInfo::OffsetHorizontally(int32_t DX) {
  for (TcxCustomGridPartViewInfo* part : {static_cast<TcxCustomGridPartViewInfo*>(FGroupByBoxViewInfo),
                                          static_cast<TcxCustomGridPartViewInfo*>(FHeaderViewInfo),
                                          static_cast<TcxCustomGridPartViewInfo*>(FFooterViewInfo)})
    if (part && part->IsScrollable()) part->Offset(DX, 0);
  TcxGridRowsViewInfo* rows = RowsViewInfo();
  rows->OffsetPixels(DX, 0);
  if (rows->NewItemRow()) rows->NewItemRow()->Offset(DX, 0);
  for (int32_t i = 0; i < rows->Count(); ++i) rows->Items(i)->Offset(DX, 0);
  // The cells of a column are shown exactly where its header cell is.
  auto showCells = [this](TcxGridDataRowViewInfo* ARow) {
    for (int32_t j = 0; j < ARow->CellCount() && j < FHeaderViewInfo->Count(); ++j)
      ARow->Cells(j)->SetVisible(FHeaderViewInfo->Items(j)->Visible());
  };
  if (rows->NewItemRow()) showCells(rows->NewItemRow());
  for (int32_t i = 0; i < rows->Count(); ++i)
    if (auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(rows->Items(i))) showCells(row);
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
  return inherited::GetNonRecordsAreaHeight(AWithScrollBar);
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
  RECT r = cell->GetEditBounds();
  // Only what the rows area shows of the cell.
  IntersectRect(&r, &r, &FRowsClientBounds);
  return r;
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
  if (info->IsRecordsAreaEmpty()) DrawNoDataText();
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

void TcxGridTablePainter::PaintContent() {
  auto* info = static_cast<TcxGridTableViewInfo*>(ViewInfo());
  // The parts, then the indicator, then the rows; each leaves the background where it painted.
  for (int32_t i = 0; i < info->PartCount(); ++i) {
    TcxCustomGridPartViewInfo* part = info->Parts(i);
    if (!part->IsShown() || part->Height() == 0) continue;
    part->Paint(Canvas());
    ExcludeFromBackground(part->Bounds());
  }
  if (TcxGridIndicatorViewInfo* indicator = info->IndicatorViewInfo(); indicator && indicator->IsShown()) {
    indicator->Paint(Canvas());
    ExcludeFromBackground(indicator->Bounds());
  }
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
