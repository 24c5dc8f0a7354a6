// Master rows: the expand button column, the details site with the detail view of the master record, and the
// cell behind the site.

#include "ui/grid/cxGridMasterDataRow.h"

#include <algorithm>

#include "rtl/ScopeExit.h"
#include "ui/base/cxGraphics.h"
#include "ui/grid/cxGridCustomViewController.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {
// The cache item of a master row (nil while the cache has no place for the row or the view is no master).
TcxGridMasterTableViewInfoCacheItem* MasterCacheItem(TcxCustomGridRecord* ARecord) {
  TcxCustomGridViewInfoCache* cache = ARecord->GridView()->ViewInfoCache();
  const int32_t index = ARecord->Index();
  // A row may have no index yet (negative) or one past the end of the cache; every caller must
  // then cope with nil. The site's size getters do so by measuring afresh without storing
  // anything.
  if (!cache || index < 0 || index >= cache->Count()) return nullptr;
  return dynamic_cast<TcxGridMasterTableViewInfoCacheItem*>(cache->GetItem(index));
}

bool MasterRowHasHorzGridLines(TcxGridTableView* AView) {
  const TcxGridLines lines = AView->OptionsView()->GridLines();
  return lines == glBoth || lines == glHorizontal;
}
}  // namespace

// ---- the cache item ----------------------------------------------------------------------------------------------

void TcxGridMasterTableViewInfoCacheItem::SetDetailsSiteHeight(int32_t AHeight, bool AFullyVisible, int32_t ANormalHeight) {
  // The three values come from one measurement and share one flag, so a caller that finds the
  // height assigned may also read the other two. The width has a flag of its own.
  FHeight = AHeight;
  FFullyVisible = AFullyVisible;
  FNormalHeight = ANormalHeight;
  FHeightAssigned = true;
}

// Drops this row's stored site sizes first and then passes the reset on to the cache of the detail
// view the row is showing. The own flags are cleared before the guard below, so even a nested call
// leaves this item unassigned.
void TcxGridMasterTableViewInfoCacheItem::UnassignValues(bool AKeepMaster) {
  inherited::UnassignValues(AKeepMaster);
  FHeightAssigned = false;
  FWidthAssigned = false;
  // The detail's sizes were measured for this row's sizes; the detail's own cache goes with them.
  if (FUnassigning) return;
  // Guards against re-entry: should resetting the detail's cache lead back to this item, the
  // nested call stops above instead of going round again. The scope exit clears the flag on each
  // of the returns below.
  FUnassigning = true;
  ScopeExit reset([this] { FUnassigning = false; });
  TcxCustomGridView* view = Owner()->GridView();
  auto* tableView = dynamic_cast<TcxCustomGridTableView*>(view);
  // The cache can outlive or outnumber the records while the view is being torn down or reloaded,
  // so the index is checked against the record count before the record is fetched.
  if (!tableView || view->IsDestroying() || !tableView->ViewData() || Index() >= tableView->ViewData()->RecordCount())
    return;
  auto* row = dynamic_cast<TcxGridDataRow*>(tableView->ViewData()->GetRecord(Index()));
  // Rows without a detail view end here, before the active detail is asked for.
  if (!row || !row->DetailGridViewExists()) return;
  if (TcxCustomGridView* detail = row->ActiveDetailGridView())
    if (!detail->IsDestroying() && detail->ViewInfoCache()) detail->ViewInfoCache()->UnassignValues(true);
}

// ---- the details site ---------------------------------------------------------------------------------------------

TcxGridDetailsSiteViewInfo::TcxGridDetailsSiteViewInfo(TcxGridMasterDataRowViewInfo* AMasterDataRowViewInfo)
    : TcxCustomGridDetailsSiteViewInfo(AMasterDataRowViewInfo->TableView()->Level()),
      FMasterDataRowViewInfo(AMasterDataRowViewInfo) {}

TcxGridMasterDataRow* TcxGridDetailsSiteViewInfo::MasterDataRow() const { return FMasterDataRowViewInfo->MasterDataRow(); }

// Looked up by the row's current index on each call and not kept, since that index can change. The
// result may be nil.
TcxGridMasterTableViewInfoCacheItem* TcxGridDetailsSiteViewInfo::CacheItem() { return MasterCacheItem(MasterDataRow()); }

void TcxGridDetailsSiteViewInfo::ControlFocusChanged() {
  if (!IsVisible()) return;
  if (TcxCustomGridView* view = ActiveGridView())
    if (view->Controller()) view->Controller()->ControlFocusChanged();
}

// A maximum of 0 means no limit, so the answer is then false and the height is not even measured.
// With a maximum of 200, a site height of 200 gives true and 180 gives false.
bool TcxGridDetailsSiteViewInfo::IsAtMaxDetailHeight() {
  const int32_t max = Level()->MaxDetailHeight();
  return max != 0 && GetHeight() == max;
}

// Expansion is tested first; for a collapsed row the inherited test is not run.
bool TcxGridDetailsSiteViewInfo::IsVisible() { return MasterDataRow()->GetExpanded() && inherited::IsVisible(); }

TcxCustomGridView* TcxGridDetailsSiteViewInfo::GetActiveGridView() {
  TcxCustomGridView* view = MasterDataRow()->ActiveDetailGridView();
  // Pending synchronization is dealt with before the view is handed out, so code that measures or
  // lays out the detail through this getter comes after that check.
  if (view) view->CheckPendingSynchronization();
  return view;
}

TcxGridLevel* TcxGridDetailsSiteViewInfo::GetActiveLevel() { return MasterDataRow()->ActiveDetailLevel(); }

void TcxGridDetailsSiteViewInfo::SetActiveLevel(TcxGridLevel* ALevel) {
  // The row stores the choice as the level's Index among all its siblings, not as its
  // VisibleIndex. A nil level leaves the current choice as it is.
  if (ALevel) MasterDataRow()->SetActiveDetailIndex(ALevel->Index());
}

TcxCanvas* TcxGridDetailsSiteViewInfo::GetCanvas() { return FMasterDataRowViewInfo->TableViewInfo()->Canvas(); }

TcxCustomLookAndFeelPainterClass TcxGridDetailsSiteViewInfo::GetLookAndFeelPainter() {
  return FMasterDataRowViewInfo->TableView()->LookAndFeelPainter();
}

TcxCustomGridRecord* TcxGridDetailsSiteViewInfo::GetMasterRecord() { return MasterDataRow(); }

// The tab hit test gets the master row as its owner, which ties a hit on a tab to the record whose
// details it belongs to.
void TcxGridDetailsSiteViewInfo::InitTabHitTest(TcxGridDetailsSiteTabHitTest* AHitTest) { AHitTest->SetOwner(MasterDataRow()); }

int32_t TcxGridDetailsSiteViewInfo::GetMaxHeight() {
  // The space left for details is worked out by the row's CalculateHeight, which has to store it
  // before the site's height is asked for. The level may then adjust it through the reference.
  int32_t height = FMasterDataRowViewInfo->DetailsSpace();
  Level()->CheckHeight(height);
  return height;
}

int32_t TcxGridDetailsSiteViewInfo::GetMaxNormalHeight() {
  int32_t height = inherited::GetMaxNormalHeight();
  Level()->CheckHeight(height);
  return height;
}

int32_t TcxGridDetailsSiteViewInfo::GetMaxWidth() {
  // What remains of the client width after the level indents and the button column. With a client
  // 600 wide starting at 0, visual level 1, a level indent of 20 and a content indent of 20, the
  // button column is 20 wide and the result is 600 - 20 - 20 = 560.
  const RECT client = FMasterDataRowViewInfo->TableViewInfo()->RowsClientBounds();
  return (client.right - client.left) - FMasterDataRowViewInfo->VisualLevel() * FMasterDataRowViewInfo->LevelIndent() -
         FMasterDataRowViewInfo->ExpandButtonCellViewInfo()->GetWidth();
}

int32_t TcxGridDetailsSiteViewInfo::GetHeight() {
  TcxGridMasterTableViewInfoCacheItem* item = CacheItem();
  if (!item) return inherited::GetHeight();
  if (!item->IsDetailsSiteHeightAssigned()) {
    const int32_t height = inherited::GetHeight();
    // The inherited versions are named explicitly because this class's own GetFullyVisible and
    // GetNormalHeight call GetHeight, and with the height not yet marked as assigned that would
    // recurse without end.
    item->SetDetailsSiteHeight(height, inherited::GetFullyVisible(), inherited::GetNormalHeight());
  }
  return item->DetailsSiteHeight();
}

bool TcxGridDetailsSiteViewInfo::GetFullyVisible() {
  TcxGridMasterTableViewInfoCacheItem* item = CacheItem();
  if (!item) return inherited::GetFullyVisible();
  // Called for its side effect: it fills the cache item if needed, and the flag read next is
  // stored along with the height.
  GetHeight();
  return item->DetailsSiteFullyVisible();
}

int32_t TcxGridDetailsSiteViewInfo::GetNormalHeight() {
  TcxGridMasterTableViewInfoCacheItem* item = CacheItem();
  if (!item) return inherited::GetNormalHeight();
  // As in GetFullyVisible, this makes sure the cached values are present before one is read.
  GetHeight();
  return item->DetailsSiteNormalHeight();
}

int32_t TcxGridDetailsSiteViewInfo::GetWidth() {
  TcxGridMasterTableViewInfoCacheItem* item = CacheItem();
  if (!item) return inherited::GetWidth();
  // The width is cached apart from the height, so asking for one does not force the other to be
  // measured.
  if (!item->IsDetailsSiteWidthAssigned()) item->SetDetailsSiteWidth(inherited::GetWidth());
  return item->DetailsSiteWidth();
}

// ---- the expand button cell ----------------------------------------------------------------------------------------

TcxGridExpandButtonCellViewInfo::TcxGridExpandButtonCellViewInfo(TcxGridMasterDataRowViewInfo* ARow)
    : TcxGridTableCellViewInfo(ARow->TableViewInfo(), ARow->GridRecord()), FRow(ARow) {}

int32_t TcxGridExpandButtonCellViewInfo::GetWidth() {
  // The right edge stays one level indent right of the level indents, also while the rows scroll sideways.
  const int32_t left = FRow->TableViewInfo()->RowsClientBounds().left;
  // The cell starts at ContentIndent, so subtracting that here fixes the right edge. With left 0,
  // visual level 1 and indent 20 the edge is at 40: a content indent of 20 gives width 20, and one
  // of -30 after scrolling gives width 70.
  return left + FRow->VisualLevel() * FRow->LevelIndent() + FRow->LevelIndent() - FRow->ContentIndent();
}

int32_t TcxGridExpandButtonCellViewInfo::CalculateHeight() {
  // The column runs down beside the details too: a data part of 20 with details of 150 makes the
  // cell 170 high, and a collapsed row leaves it at 20.
  return FRow->DataHeight() + (FRow->DetailsSiteVisible() ? FRow->DetailsAreaViewInfo()->CalculateHeight() : 0);
}

// The right border depends on the bottom one: without a bottom border it is removed even when the
// row is expanded. The painter and GetBorderBounds both rely on this set.
TcxBorders TcxGridExpandButtonCellViewInfo::GetBorders() {
  TcxBorders borders = FRow->TableViewInfo()->GetCellBorders(false);
  // Beside open details a line parts the button column from them.
  if (FRow->GridRecord()->GetExpanded() && borders.Contains(bBottom))
    borders += bRight;
  else
    borders -= bRight;
  return borders;
}

void TcxGridExpandButtonCellViewInfo::GetBorderBounds(TcxBorder ABorder, RECT& R) {
  inherited::GetBorderBounds(ABorder, R);
  if (ABorder != bRight) return;
  // The right line covers only the part beside the details. For a cell top of 100, a data height
  // of 20 and a bottom border of 1 it starts at 100 + 20 - 1 = 119, the last pixel row of the data
  // part.
  R.top += FRow->DataHeight();
  if (Borders().Contains(bBottom)) R.top -= GetBorderWidth(bBottom);
}

TColor TcxGridExpandButtonCellViewInfo::GetBorderColor(TcxBorder ABorder) {
  (void)ABorder;
  return FRow->TableViewInfo()->GetGridLineColor();
}

void TcxGridExpandButtonCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  FRow->TableView()->Styles()->GetDataCellParams(GridRecord(), nullptr, AParams);
}

TcxCustomGridCellPainterClass TcxGridExpandButtonCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridExpandButtonCellPainter>();
}

void TcxGridExpandButtonCellPainter::DrawBorders() {
  inherited::DrawBorders();
  // The cast is unchecked and holds because GetPainterClass of the expand button cell names this
  // painter.
  auto* cell = static_cast<TcxGridExpandButtonCellViewInfo*>(ViewInfo());
  if (!cell->Borders().Contains(bRight)) return;
  // Beside the row's cells the button column runs on into the first cell: no line there.
  RECT r;
  cell->GetBorderBounds(bRight, r);
  // Turns the line's rectangle into the stretch above it, keeping its left and right. With the
  // cell top at 100 and the line starting at 119, the rows from 100 up to 119 are filled with the
  // cell's colour, after the inherited call has drawn the borders.
  r.bottom = r.top;
  r.top = cell->Bounds().top;
  Canvas()->SetBrushColor(cell->Params().Color);
  Canvas()->FillRect(r);
}

void TcxGridExpandButtonCellPainter::DrawContent() {
  inherited::DrawContent();
  auto* cell = static_cast<TcxGridExpandButtonCellViewInfo*>(ViewInfo());
  TcxCustomGridRecord* record = cell->GridRecord();
  // The column is present on every master row, but a record that cannot be expanded gets no button
  // in it.
  if (record->GetExpandable())
    cell->LookAndFeelPainter()->PaintExpandButton(Canvas(), cell->RowViewInfo()->ExpandButtonRect(),
                                                  record->GetExpanded());
}

// ---- the details area --------------------------------------------------------------------------------------------

TcxGridDetailsAreaViewInfo::TcxGridDetailsAreaViewInfo(TcxGridMasterDataRowViewInfo* ARow)
    : TcxGridTableCellViewInfo(ARow->TableViewInfo(), ARow->GridRecord()), FRow(ARow) {}

// Uses the site's cached height, so the area, the button column and the row's total height agree.
int32_t TcxGridDetailsAreaViewInfo::CalculateHeight() { return FRow->DetailsSiteViewInfo()->GetHeight(); }

// Takes the full width available and not the site's own, so the area also covers the space beside
// a narrower detail.
int32_t TcxGridDetailsAreaViewInfo::CalculateWidth() { return FRow->DetailsSiteViewInfo()->GetMaxWidth(); }

TcxBorders TcxGridDetailsAreaViewInfo::GetBorders() {
  return MasterRowHasHorzGridLines(FRow->TableView()) ? TcxBorders{bBottom} : TcxBorders();
}

TColor TcxGridDetailsAreaViewInfo::GetBorderColor(TcxBorder ABorder) {
  (void)ABorder;
  return FRow->TableViewInfo()->GetGridLineColor();
}

void TcxGridDetailsAreaViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  FRow->TableView()->Styles()->GetDataCellParams(GridRecord(), nullptr, AParams);
}

// ---- the master row ----------------------------------------------------------------------------------------------

TcxGridMasterDataRowViewInfo::TcxGridMasterDataRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord)
    : TcxGridDataRowViewInfo(ARowsViewInfo, ARecord) {
  // The row owns these three objects and frees them in its destructor. Each keeps a pointer back
  // to the row, so none may be used after it.
  FDetailsAreaViewInfo = New<TcxGridDetailsAreaViewInfo>(this);
  FDetailsSiteViewInfo = New<TcxGridDetailsSiteViewInfo>(this);
  FExpandButtonCellViewInfo = New<TcxGridExpandButtonCellViewInfo>(this);
}

TcxGridMasterDataRowViewInfo::~TcxGridMasterDataRowViewInfo() {
  FExpandButtonCellViewInfo->Free();
  FDetailsSiteViewInfo->Free();
  FDetailsAreaViewInfo->Free();
}

TcxGridMasterDataRow* TcxGridMasterDataRowViewInfo::MasterDataRow() const {
  // Unchecked: this view info must be created only for records that are master data rows.
  return static_cast<TcxGridMasterDataRow*>(GridRecord());
}

bool TcxGridMasterDataRowViewInfo::DetailsSiteVisible() { return FDetailsSiteViewInfo->IsVisible(); }

int32_t TcxGridMasterDataRowViewInfo::DataHeight() {
  // The height of the row's own cells. A row of 175 with a bottom part of 5 and details of 150
  // gives 20; the lower limit of 0 keeps a row that is too short from giving a negative height. It
  // depends on FDetailsHeight, which Calculate sets.
  return std::max(GetHeight() - GetBottomPartHeight() - FDetailsHeight, 0);
}

// May be negative when the data part alone exceeds the remaining height; nothing is clamped here.
int32_t TcxGridMasterDataRowViewInfo::GetDetailsSpace(int32_t AHeight) { return RowsViewInfo()->RestHeight() - AHeight; }

int32_t TcxGridMasterDataRowViewInfo::CalculateHeight() {
  int32_t height = inherited::CalculateHeight();
  if (DetailsSiteVisible()) {
    // Must precede the site's GetHeight, whose upper limit is taken from this space. With 300 left
    // in the view and a data part of 25, the details may use 275.
    FDetailsSpace = GetDetailsSpace(height);
    height += FDetailsSiteViewInfo->GetHeight();
  }
  return height;
}

void TcxGridMasterDataRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // The details take what the row's (cached) height holds beyond a data row's.
  FDetailsHeight = 0;
  if (DetailsSiteVisible()) {
    // A height of -1 stands for the row's cached height. If that is 175 and a plain data row needs
    // 25, the details get 150. The inherited CalculateHeight is called by name because this
    // class's override would add the details again.
    const int32_t full = AHeight == -1 ? GetCachedHeight() : AHeight;
    FDetailsHeight = std::max(full - inherited::CalculateHeight(), 0);
  }
  // Runs after FDetailsHeight is set, since DataHeight subtracts it and everything laid out from
  // here on, the button cell included, builds on DataHeight.
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  FExpandButtonCellViewInfo->Calculate(ContentIndent(), ATop, FExpandButtonCellViewInfo->GetWidth(),
                                       FExpandButtonCellViewInfo->CalculateHeight());
  if (!DetailsSiteVisible()) return;
  TcxCustomGridView* active = FDetailsSiteViewInfo->ActiveGridView();
  const bool parked = active && active->ViewInfo() && active->ViewInfo()->IsSiteParked();
  // Outside a calculation of the table view the site and area keep their last layout; the
  // exception is a detail whose site is parked, which is laid out here at once.
  if (!TableViewInfo()->IsCalculating() && !parked) return;
  // The details begin where the button column ends, so the button cell has to be calculated before
  // this point.
  const int32_t left = FExpandButtonCellViewInfo->Bounds().right;
  const int32_t top = ATop + DataHeight();
  FDetailsSiteViewInfo->Calculate(left, top);
  FDetailsAreaViewInfo->Calculate(left, top, FDetailsAreaViewInfo->CalculateWidth(), FDetailsAreaViewInfo->CalculateHeight());
}

void TcxGridMasterDataRowViewInfo::CalculateExpandButtonBounds() {
  // The button is centred in the button column beside the row's cells.
  const RECT area = GetExpandButtonBounds();
  const int32_t extent = LookAndFeelPainter()->ExpandButtonExtent();
  // Integer division leaves an odd pixel on the right and bottom. For an area from 20 to 40 and an
  // extent of 9, left is 20 + 11 / 2 = 25 and the button ends at 34.
  const int32_t left = area.left + (area.right - area.left - extent) / 2;
  const int32_t top = area.top + (area.bottom - area.top - extent) / 2;
  FExpandButtonBounds = RECT{left, top, left + extent, top + extent};
}

RECT TcxGridMasterDataRowViewInfo::GetExpandButtonBounds() {
  const int32_t top = FBounds.top;
  // Only the data part's height is used, so opening the details does not move the button down.
  // FBounds must already be set.
  return RECT{ContentIndent(), top, DataIndent(), top + DataHeight()};
}

bool TcxGridMasterDataRowViewInfo::IsDetailVisible(TcxCustomGridView* AView) {
  // The views are matched by level, not by identity: a view counts as shown when its level is the
  // one active in this row's site.
  return AView && DetailsSiteVisible() && FDetailsSiteViewInfo->GetActiveLevel() == AView->Level();
}

TcxCustomGridHitTest* TcxGridMasterDataRowViewInfo::GetHitTest(POINT P) {
  // The site lies within the row, so it is asked first; otherwise the row would claim hits meant
  // for the detail. Where the site finds nothing, the row's own test follows.
  if (DetailsSiteVisible() && PtInRect(&FDetailsSiteViewInfo->Bounds(), P))
    if (TcxCustomGridHitTest* hitTest = FDetailsSiteViewInfo->GetHitTest(P)) return hitTest;
  return inherited::GetHitTest(P);
}

void TcxGridMasterDataRowViewInfo::BeforeRecalculation() {
  inherited::BeforeRecalculation();
  FDetailsAreaViewInfo->BeforeRecalculation();
  FExpandButtonCellViewInfo->BeforeRecalculation();
}

void TcxGridMasterDataRowViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  FExpandButtonCellViewInfo->Offset(DX, DY);
  FDetailsAreaViewInfo->Offset(DX, DY);
  // The site and the detail view move by a new layout at their place.
  if (DetailsSiteVisible()) {
    const RECT& site = FDetailsSiteViewInfo->Bounds();
    // The reference points at the site's live bounds, but both sums are evaluated before the call
    // changes them. A site at 40, 120 moved by 0, -20 is laid out anew at 40, 100.
    FDetailsSiteViewInfo->Calculate(site.left + DX, site.top + DY);
  }
}

TcxCustomGridCellPainterClass TcxGridMasterDataRowViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridMasterDataRowPainter>();
}

// ---- the painter -------------------------------------------------------------------------------------------------

void TcxGridMasterDataRowPainter::DrawDetailsSite() { MasterViewInfo()->DetailsSiteViewInfo()->Paint(Canvas()); }

void TcxGridMasterDataRowPainter::DrawDetailsArea() { MasterViewInfo()->DetailsAreaViewInfo()->Paint(Canvas()); }

void TcxGridMasterDataRowPainter::DrawExpandButtonCell() { MasterViewInfo()->ExpandButtonCellViewInfo()->Paint(Canvas()); }

void TcxGridMasterDataRowPainter::DrawRowContent() {
  inherited::DrawRowContent();
  // Drawn after the inherited content, so the button column, and the fill that hides its upper
  // right line, end up on top of it.
  DrawExpandButtonCell();
}

bool TcxGridMasterDataRowPainter::IsVisibleOnCanvas() {
  // A row whose cells are scrolled out or clipped still has to be painted while part of its
  // details area needs drawing.
  return inherited::IsVisibleOnCanvas() || Canvas()->RectVisible(MasterViewInfo()->DetailsAreaViewInfo()->Bounds());
}

void TcxGridMasterDataRowPainter::Paint() {
  // For a collapsed row the site and the area are skipped, as their bounds may be left over from
  // an earlier layout. When shown, they are painted before the row itself.
  if (MasterViewInfo()->DetailsSiteVisible()) {
    DrawDetailsSite();
    DrawDetailsArea();
  }
  inherited::Paint();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridMasterTableViewInfoCacheItem)
RTL_DEFINE_CLASS(TcxGridDetailsSiteViewInfo)
RTL_DEFINE_CLASS(TcxGridExpandButtonCellViewInfo)
RTL_DEFINE_CLASS(TcxGridExpandButtonCellPainter)
RTL_DEFINE_CLASS(TcxGridDetailsAreaViewInfo)
RTL_DEFINE_CLASS(TcxGridMasterDataRowViewInfo)
RTL_DEFINE_CLASS(TcxGridMasterDataRowPainter)
