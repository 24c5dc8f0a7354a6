// Records as the table view lays them out, and scrolling the picture of the rows.
#include "ui/grid/cxGridTableRecords.h"

#include <algorithm>
#include <climits>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableViewInfo.h"

// ---- records -----------------------------------------------------------------------------------------------------

TcxCustomGridRecordViewInfo::TcxCustomGridRecordViewInfo(TcxCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                         TcxCustomGridRecord* ARecord)
    : TcxCustomGridViewCellViewInfo(ARecordsViewInfo->GridViewInfo()), FRecordsViewInfo(ARecordsViewInfo),
      FRecord(ARecord) {}

void TcxCustomGridRecordViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  // The record keeps the first view info linked to it: another one made while that link stands
  // does not replace it.
  if (FRecord && !FRecord->ViewInfo()) FRecord->SetViewInfo(this);
}

bool TcxCustomGridRecordViewInfo::GetSelected() { return FRecordsViewInfo->GridView()->DrawRecordSelected(FRecord); }

bool TcxCustomGridRecordViewInfo::GetHideFocusRectOnExit() {
  return FRecordsViewInfo->GridView()->OptionsSelection()->HideFocusRectOnExit();
}

// The whole record is the unit of selection when single cells cannot be selected, or when
// InvertSelect is on. DrawFocusFrame draws its frame around the record only in these cases.
bool TcxCustomGridRecordViewInfo::SelectsWholeRecord() {
  TcxCustomGridTableOptionsSelection* options = FRecordsViewInfo->GridView()->OptionsSelection();
  return !options->CellSelect() || options->InvertSelect();
}

// Focusing can run code that destroys the view, and this object with it. The listener link
// outlives that and reports a null view, so after Focus() only the link is read. On false the
// caller must not touch this view info again.
bool TcxCustomGridRecordViewInfo::FocusRecordByMouse() {
  TcxCustomGridTableView* view = FRecordsViewInfo->GridView();
  TcxGridListenerLink* link = view->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  FRecord->Focus();
  return link->GridView() != nullptr;
}

void TcxCustomGridRecordViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Selection and expansion are read before the inherited calculation, so the layout and the later
  // painting work from one state of the record.
  FSelected = GetSelected();
  FExpanded = FRecord->GetExpanded();
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
}

void TcxCustomGridRecordViewInfo::CalculateAt(int32_t ALeft, int32_t ATop) {
  Calculate(ALeft, ATop, CalculateWidth(), GetCachedHeight());
}

// The height is measured once per cache item and then reused until the item no longer holds an
// assigned height. Without a cache, with a record index outside it, or with an item of another
// class, the height is measured on each call and not stored.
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
  // GetPosition answers -1 for a record outside the list, so the lower bound has to be tested as
  // well as the visible count.
  return position >= 0 && position < FRecordsViewInfo->VisibleCount();
}

TcxCustomGridHitTest* TcxCustomGridRecordViewInfo::GetHitTest(POINT P) {
  // The expand button lies within the record, so it is tested before the inherited cell test,
  // which would otherwise claim the point. A record that cannot be expanded gives no button hit
  // even where it reserves the room.
  if (HasExpandButton() && FRecord->GetExpandable()) {
    const RECT button = GetExpandButtonBounds();
    if (PtInRect(&button, P)) {
      auto* hitTest = static_cast<TcxGridExpandButtonHitTest*>(
          GetGridHitTest(TcxGridExpandButtonHitTest::StaticClass(), P));
      // This branch returns without going through the inherited GetHitTest, so the record is
      // attached to the hit test here.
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
  // The button toggles only when the inherited handling left the press unanswered. After
  // SetExpanded only the local result is used, so this code does not rely on the view info
  // surviving the change.
  if (!result && AButton == mbLeft && AHitTest && AHitTest->GetHitTestCode() == htExpandButton) {
    FRecord->SetExpanded(!FRecord->GetExpanded());
    result = true;
  }
  return result;
}

void TcxCustomGridRecordViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  // The button's rectangle is kept apart from the cell's bounds. Left behind, it would be painted
  // and hit where the row used to be.
  OffsetRect(&FExpandButtonBounds, DX, DY);
}

void TcxCustomGridRecordViewInfo::BeforeRecalculation() {
  inherited::BeforeRecalculation();
  FSelected = GetSelected();
  FExpanded = FRecord->GetExpanded();
}

void TcxCustomGridRecordPainter::DrawExpandButton() {
  TcxCustomGridRecordViewInfo* record = RecordViewInfo();
  record->LookAndFeelPainter()->PaintExpandButton(Canvas(), record->ExpandButtonRect(), record->Expanded());
}

bool TcxCustomGridRecordPainter::ExpandButtonDrawnFirst() {
  return RecordViewInfo()->LookAndFeelPainter()->ExpandButtonDrawnFirst();
}

void TcxCustomGridRecordPainter::DrawFocusFrame() {
  TcxCustomGridRecordViewInfo* record = RecordViewInfo();
  TcxCustomGridTableView* view = record->RecordsViewInfo()->GridView();
  // A picture of the record on another canvas (a drag image) shows no focus.
  if (Canvas() != record->GetCanvas() || !view->Painter()) return;
  // When cells are selected singly and InvertSelect is off, no frame is drawn around the record
  // here.
  if (!view->DrawRecordFocused(record->GridRecord()) || !record->SelectsWholeRecord()) return;
  view->Painter()->DrawFocusFrame(record->GetFocusRectBounds(), record->GetHideFocusRectOnExit());
}

void TcxCustomGridRecordsPainter::Paint() {
  for (int32_t i = 0; i < FViewInfo->Count(); ++i) {
    TcxCustomGridRecordViewInfo* record = FViewInfo->Items(i);
    // Records can be in the list before they have been laid out; those have no valid bounds yet
    // and are passed over.
    if (record->Calculated()) record->Paint(FCanvas);
  }
}

TcxCustomGridRecordsViewInfo::~TcxCustomGridRecordsViewInfo() { Clear(); }

bool TcxCustomGridRecordsViewInfo::AutoRecordHeight() { return GridView()->OptionsView()->CellAutoHeight(); }

// Row heights can differ when cells size themselves or when a handler supplies the heights.
// CanOffset and AllowsRecNoScrolling both refuse in that case.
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

// With a top record of 10, position 3 is record 13 when records run downwards and record 7 when
// they run upwards.
int32_t TcxCustomGridRecordsViewInfo::GetRecordIndex(int32_t APosition) const {
  const int32_t top = FGridViewInfo->TopRecordIndex();
  return FGridViewInfo->RecordsDirectionDown() ? top + APosition : top - APosition;
}

int32_t TcxCustomGridRecordsViewInfo::GetPosition(int32_t ARecordIndex) const {
  const int32_t top = FGridViewInfo->TopRecordIndex();
  const int32_t position = FGridViewInfo->RecordsDirectionDown() ? ARecordIndex - top : top - ARecordIndex;
  // The answer depends on how many view infos exist, not on how many records there are. With top
  // 10 and five items, record 12 gives 2 and record 15 gives -1; record 9, just above the top,
  // gives -1 too, so callers treat a negative position as "not in the list".
  return position >= -1 && position < Count() ? position : -1;
}

// Makes the view info on demand and appends it, so positions must be asked for in order: AIndex
// may be at most Count(). A larger index would store the item at a position that does not match
// its record.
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
  // With 100 records and a top of 90, ten can follow downwards and 91 upwards. The lower limit of
  // 0 covers a top index left beyond the end after records went away.
  return std::max(0, FGridViewInfo->RecordsDirectionDown() ? count - top : top + 1);
}

void TcxCustomGridRecordsViewInfo::CalculateBounds() {
  FBounds = GetBounds();
  FContentBounds = GetContentBounds();
}

// An item starts where the one before it ends, so that one must have been calculated already.
// Position 0 starts at the top of the content area.
int32_t TcxCustomGridRecordsViewInfo::GetItemTopBound(int32_t APosition) {
  if (APosition <= 0) return FContentBounds.top;
  return Items(APosition - 1)->Bounds().bottom;
}

int32_t TcxCustomGridRecordsViewInfo::GetItemsPixelHeight(int32_t N) {
  int32_t result = 0;
  for (int32_t i = 0; i < std::min(std::abs(N), Count()); ++i) result += Items(i)->GetHeight();
  return result;
}

// Walks the list itself and not Items(), so a hit test creates no view infos.
TcxCustomGridHitTest* TcxCustomGridRecordsViewInfo::GetHitTest(POINT P) {
  for (TcxCustomGridRecordViewInfo* item : FItems)
    if (item->Calculated())
      if (TcxCustomGridHitTest* hitTest = item->GetHitTest(P)) return hitTest;
  return nullptr;
}

TcxCustomGridRecordViewInfo* TcxCustomGridRecordsViewInfo::GetRecordViewInfo(TcxCustomGridRecord* ARecord) {
  if (!ARecord) return nullptr;
  const int32_t position = GetPosition(ARecord->Index());
  // GetPosition has kept the position below Count(), so the direct access is in range and nothing
  // is created for a record that is not laid out.
  return position >= 0 ? FItems[static_cast<size_t>(position)] : nullptr;
}

TcxCustomGridRecordsPainter* TcxCustomGridRecordsViewInfo::CreatePainter(TcxCanvas* ACanvas) {
  return New<TcxCustomGridRecordsPainter>(ACanvas, this);
}

// At least one row has to stay, or there is no picture left to move: with ten rows a step of 9
// passes and a step of 10 does not.
bool TcxCustomGridRecordsViewInfo::CanOffset(int32_t N) const { return !FItems.empty() && std::abs(N) < Count(); }

// ---- scrolling the picture ----------------------------------------------------------------------------------------

bool TcxCustomGridTableView::CanOffset(int32_t ARecordCountDelta) {
  // During an update the layout may be behind the data, so moving the present picture is refused.
  // The checks below ask for a window as well, because Offset shifts its pixels.
  if (Control() && Control()->IsUpdating()) return false;
  auto* info = dynamic_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  TcxGridSite* site = Site();
  if (!info || !info->RecordsViewInfo() || !site || !site->HandleAllocated() || !IsVisible()) return false;
  // Rows of their own heights move only by what was measured: with individual heights the whole layout runs.
  if (info->RecordsViewInfo()->HasVariableRecordHeight()) return false;
  // Merged cells span rows that come and go: their picture cannot be moved as it is.
  if (auto* table = dynamic_cast<TcxGridTableView*>(this); table && table->HasCellMergingColumns()) return false;
  // Bitmaps are tiled from the site's origin: a moved picture would not meet the strip painted anew. The
  // rows carry the group bitmap in their level indents and the footer bitmap in their group footers.
  TcxCustomGridBackgroundBitmaps* bitmaps = BackgroundBitmaps();
  for (int32_t kind : {TcxCustomGridBackgroundBitmaps::bbBackground, TcxCustomGridTableBackgroundBitmaps::bbContent})
    if (bitmaps->GetEffectiveBitmap(kind)) return false;
  if (dynamic_cast<TcxGridTableView*>(this))
    for (int32_t kind : {TcxGridTableBackgroundBitmaps::bbGroup, TcxGridTableBackgroundBitmaps::bbFooter})
      if (bitmaps->GetEffectiveBitmap(kind)) return false;
  return info->RecordsViewInfo()->CanOffset(ARecordCountDelta);
}

bool TcxCustomGridTableView::AllowsRecNoScrolling() {
  auto* info = dynamic_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  return info && info->RecordsViewInfo() && !info->RecordsViewInfo()->HasVariableRecordHeight();
}

void TcxCustomGridTableView::Offset(int32_t ARecordCountDelta, int32_t DX, int32_t DY) {
  auto* info = static_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  TcxCustomGridRecordsViewInfo* records = info->RecordsViewInfo();
  // Moving the picture is painting: the marks of a drag in progress (a sizing line) go while the layout is
  // the old one and come back once the pixels moved, where the new layout puts them, instead of travelling
  // with the pixels (a row scrolled away would leave its sizing line behind).
  Controller()->BeforePaint();
  NoteLayoutMoved();
  {
    EndOnExit afterPaint([this] { Controller()->AfterPaint(); });
    records->OffsetRecords(ARecordCountDelta);
    // For a step in records the distance comes from the heights just measured, and the caller's DY
    // is replaced. Three rows of 20 pixels scrolled forward give ItemsOffset 60 and DY -60, as the
    // picture moves up. With a step of 0 the caller's DX and DY stand.
    if (ARecordCountDelta != 0) DY = ARecordCountDelta > 0 ? -records->ItemsOffset() : records->ItemsOffset();
    // Only the rows with the indicator column beside them move, and only within their area: the header, the
    // footer and the group-by box keep their pixels. What the move uncovers is painted anew.
    TcxGridSite* site = Site();
    if (auto* table = dynamic_cast<TcxGridTableViewInfo*>(info)) {
      RECT scrollBounds{}, updateBounds{};
      table->GetVertScrollRects(DY, scrollBounds, updateBounds);
      site->ScrollWindow(DX, DY, scrollBounds);
      site->InvalidateRect(updateBounds, true);
    } else {
      // Other table view infos give no scroll rectangles, so the whole client area is painted
      // again.
      site->InvalidateRect(site->ClientRect(), true);
    }
  }
  info->InvalidateFocusFrame();
  // The scroll bars and the in-place editor are placed last, when the records already have their
  // new bounds.
  Controller()->UpdateScrollBars();
  if (auto* controller = dynamic_cast<TcxCustomGridTableController*>(Controller()))
    controller->EditingController()->PlaceEdit();
}

void TcxCustomGridTableViewInfo::InvalidateFocusFrame() {
  // The focus frame's dots lie on the window's pixel grid: moved with the picture they would be out of step
  // with a fresh painting, so the focused record paints again in place.
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(GridView()->Controller());
  TcxCustomGridRecord* record = controller ? controller->FocusedRecord() : nullptr;
  TcxCustomGridCellViewInfo* row = record ? record->ViewInfo() : nullptr;
  // A focused record that is scrolled out of the list has no view info and so nothing to repaint.
  if (!row || !Site() || !Site()->HandleAllocated()) return;
  RECT r = row->Bounds();
  InvalidateRect(Site()->Handle(), &r, FALSE);
}

TBitmap* TcxCustomGridRecordViewInfo::GetBackgroundBitmap() { return FRecordsViewInfo->GetBackgroundBitmap(); }

void TcxCustomGridRecordsViewInfo::MainCalculate() {
  // The bitmap is looked up once per calculation and kept for the records, which fetch it from
  // here through GetBackgroundBitmap.
  FBackgroundBitmap = GridView()->BackgroundBitmaps()->GetEffectiveBitmap(TcxCustomGridTableBackgroundBitmaps::bbContent);
  BeforeCalculate();
  CalculateBounds();
  AfterCalculate();
}

// Brings the list in line with a top record that has moved by N. ItemsOffset is left as the
// positive distance in pixels, for Offset to move the window's picture by the same amount, or as 0
// when N is 0.
void TcxCustomGridRecordsViewInfo::OffsetRecords(int32_t N) {
  FItemsOffset = 0;
  if (N == 0) return;
  const int32_t count = Count();
  const int32_t n = std::min(std::abs(N), count);
  // The height has to be taken while the leaving rows still exist, since they are freed next.
  if (N > 0) FItemsOffset = GetItemsPixelHeight(n);
  // The leaving record view infos go; the kept ones move in the list and on the screen.
  if (N > 0) {
    // With ten rows of 20 pixels and N = 3, the first three are freed and the other seven move up
    // by 60. The list is then three short, and Items() appends further rows as they are asked for.
    for (int32_t i = 0; i < n; ++i) FItems[static_cast<size_t>(i)]->Free();
    FItems.erase(FItems.begin(), FItems.begin() + n);
    for (TcxCustomGridRecordViewInfo* item : FItems) item->Offset(0, -FItemsOffset);
  } else {
    // Scrolling back drops as many rows at the end as will be added in front, so the count stays
    // the same.
    for (int32_t i = count - n; i < count; ++i) FItems[static_cast<size_t>(i)]->Free();
    FItems.resize(static_cast<size_t>(count - n));
    std::vector<TcxCustomGridRecordViewInfo*> fresh;
    // GetRecordIndex counts from the current top record, so the top index must already be the new
    // one when this method runs. With the old one the rows added would repeat those already shown.
    for (int32_t i = 0; i < n; ++i) fresh.push_back(CreateRecordViewInfo(ViewData()->GetRecord(GetRecordIndex(i))));
    FItems.insert(FItems.begin(), fresh.begin(), fresh.end());
    int32_t top = FContentBounds.top;
    // The new rows are stacked from the content top, each starting at the bottom of the one
    // before. With N = -2, a content top of 30 and rows of 20, they start at 30 and 50, top ends
    // at 70, and the kept rows move down by 40.
    for (int32_t i = 0; i < n; ++i) {
      FItems[static_cast<size_t>(i)]->CalculateAt(GetItemLeftBound(), top);
      top = FItems[static_cast<size_t>(i)]->Bounds().bottom;
    }
    FItemsOffset = top - FContentBounds.top;
    for (int32_t i = n; i < Count(); ++i) FItems[static_cast<size_t>(i)]->Offset(0, FItemsOffset);
  }
  // Rows have come, gone and moved, so the visible count that IsRecordVisible relies on is worked
  // out again.
  FVisibleCount = CalculateVisibleCount();
}

// Shifts the area's own rectangles only; the records keep their bounds and have to be moved
// separately.
void TcxCustomGridRecordsViewInfo::OffsetPixels(int32_t DX, int32_t DY) {
  OffsetRect(&FBounds, DX, DY);
  OffsetRect(&FContentBounds, DX, DY);
}

void TcxCustomGridRecordsViewInfo::Paint(TcxCanvas* ACanvas) {
  TcxCustomGridRecordsPainter* painter = CreatePainter(ACanvas);
  // The painter lives for this one call and is freed on the way out even if painting throws.
  ScopeExit freePainter([painter] { painter->Free(); });
  painter->Paint();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridRecordViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridRecordPainter)
RTL_DEFINE_CLASS(TcxCustomGridRecordsPainter)
RTL_DEFINE_CLASS(TcxCustomGridRecordsViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridTableViewInfoCacheItem)
