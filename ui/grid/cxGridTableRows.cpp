// The table view's rows and footers. What lives where:
//   footers         the footer cells and row, group footers (TcxGridFooter*, TcxGridRowFooter*)
//   rows            the common row (TcxCustomGridRowViewInfo, its painter: grid lines, group footers)
//   data cells      TcxGridTableDataCellViewInfo and TcxGridDataCellViewInfo with their painters
//   data rows       the preview cell, TcxGridDataRowViewInfo and its painter
//   merged cells    cell merging across rows
//   new-item row    TcxGridNewItemRowViewInfo and its painter
//   group rows      TcxGridGroupCellViewInfo, TcxGridGroupRowViewInfo and their painters
//   rows view info  TcxGridRowsViewInfo (the visible rows, the closing grid line) and TcxGridRowsPainter
#include "ui/grid/cxGridTableRows.h"

#include <algorithm>
#include <climits>

#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/base/dxOffice11.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridFilterBox.h"
#include "ui/grid/cxGridLevel.h"
#include "ui/grid/cxGridMasterDataRow.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/grid/detail/TableCellCustomDraw.h"

namespace {

// The same answer adds a line's width to row heights (AdjustRecordHeight) and keeps pixels free
// for lines in the indent bands (DrawIndentPart); if the two disagreed, the bands would not end
// where the rows do.
bool HasHorzGridLines(TcxGridTableView* AView) {
  const TcxGridLines lines = AView->OptionsView()->GridLines();
  return lines == glBoth || lines == glHorizontal;
}

}  // namespace

using cx_grid_table::TableCellCustomDrawScope;

// The footer.

bool TcxGridFooterCellViewInfo::HasCustomDraw() {
  return Column()->OnCustomDrawFooterCell.Assigned() || GridView()->OnCustomDrawFooterCell.Assigned();
}

// The column's handler is asked first and the view's follows only if the column's left done false.
// HasCustomDraw must test the same two events, or a handler would go unasked.
bool TcxGridFooterCellViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  Column()->FireCustomDrawFooterCell(ACanvas, this, done);
  if (!done) GridView()->FireCustomDrawFooterCell(ACanvas, this, done);
  return done;
}

// The cell takes the first footer summary item whose link is its column: with items linked to A,
// B, B, the cell of column B gets index 1 and the last item is not shown in it. An index of -1
// means the column has no summary.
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
  // A cell without a summary item still exists, because FItems runs parallel to the header's cells
  // by index; it is merely hidden.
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

// The column's events and slot, then the view's, then the painter (no row: the view's footer).
void TcxGridFooterCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  Column()->Styles()->ResolveFooterParams(nullptr, 0, AParams);
}

TBitmap* TcxGridFooterCellViewInfo::GetBackgroundBitmap() {
  return GridView()->GetBackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbFooter);
}

// Takes off the gap around the cell and then its frame. With a spacing of 1 and a frame of 1, a
// cell from 0 to 100 keeps its text between 2 and 98. CalculateItemHeight reckons the wrapping
// width in the same way, so the two must change together.
void TcxGridFooterCellViewInfo::CalculateContentBounds(RECT& R) {
  const int32_t spacing = LookAndFeelPainter()->FooterCellSpacing();
  R = Bounds();
  InflateRect(&R, -spacing - GetFrameWidth(), -spacing - GetFrameWidth());
}

void TcxGridFooterCellPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridFooterCellViewInfo*>(ViewInfo());
  // Without a summary item nothing is painted, not even the frame; the footer's own background
  // shows there.
  if (info->SummaryItemIndex() == -1) return;
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  RECT r = info->Bounds();
  const int32_t spacing = painter->FooterCellSpacing();
  // Just the spacing comes off here: the look-and-feel painter gets the rectangle with the frame
  // still inside it, unlike the content bounds, which lie within the frame.
  InflateRect(&r, -spacing, -spacing);
  painter->PaintFooterCell(Canvas(), r, info->AlignmentHorz(), info->AlignmentVert(), info->MultiLinePainting(),
                           info->Text(), info->Params().Font, info->Params().TextColor, info->Params().Color,
                           BackgroundBitmapHandler());
}

bool TcxGridFooterViewInfo::IsShown() { return TableView()->OptionsView()->Footer(); }

TcxGridColumnHeaderViewInfo* TcxGridFooterViewInfo::CreateItem(TcxGridColumn* AColumn) {
  return New<TcxGridFooterCellViewInfo>(this, AColumn);
}

int32_t TcxGridFooterViewInfo::GetItemFrameWidth() { return LookAndFeelPainter()->FooterCellFrameWidth(); }

// One height serves the whole row of footer cells: the inherited item height plus the spacing
// above and below, raised under auto height to the tallest wrapped summary text.
int32_t TcxGridFooterViewInfo::CalculateItemHeight() {
  const int32_t spacing = LookAndFeelPainter()->FooterCellSpacing();
  int32_t result = inherited::CalculateItemHeight() + 2 * spacing;
  if (!GetAutoHeight()) return result;
  // Each summary text wraps in its cell under its header cell (the header is laid out before the footer).
  TcxGridHeaderViewInfo* header = GridTableViewInfo()->HeaderViewInfo();
  // The loop stops at the shorter of the two lists, since a footer cell is measured against the
  // header cell of the same index.
  for (int32_t i = 0; i < Count() && i < header->Count(); ++i) {
    auto* cell = static_cast<TcxGridFooterCellViewInfo*>(FItems[static_cast<size_t>(i)]);
    if (cell->SummaryItemIndex() == -1) continue;
    // The width left for the text: a header cell of 100 with a spacing of 1 and a frame of 1
    // leaves 100 - 2 * 2 = 96 pixels.
    const int32_t room = header->Items(i)->RealWidth() - 2 * (spacing + cell->GetFrameWidth());
    const int32_t text = cell->MeasureWrappedTextHeight(room);
    // A text height of 0 leaves the result alone, so an empty summary cannot change the footer's
    // height.
    if (text > 0) result = std::max(result, cell->GetHeightForTextHeight(text, nullptr) + 2 * spacing);
  }
  return result;
}

bool TcxGridFooterViewInfo::GetAutoHeight() {
  return GridTableViewInfo()->SupportsAutoHeight() && TableView()->OptionsView()->FooterAutoHeight();
}

int32_t TcxGridFooterViewInfo::SeparatorWidth() {
  return HasSeparator() ? LookAndFeelPainter()->FooterSeparatorWidth() : 0;
}

TcxBorders TcxGridFooterViewInfo::GetBorders() { return LookAndFeelPainter()->FooterFrameSides(); }

int32_t TcxGridFooterViewInfo::GetBorderWidth(TcxBorder ABorder) {
  return GetBorders().Contains(ABorder) ? LookAndFeelPainter()->FooterFrameWidth() : 0;
}

// The cells must exist before ItemHeight is asked, because the auto-height pass walks FItems. With
// a frame of 1 on top and bottom, a separator of 2 and cells of 20 the footer is 1 + 20 + 1 + 2 =
// 24 high.
int32_t TcxGridFooterViewInfo::CalculateHeight() {
  CreateItems();
  return GetBorderWidth(bTop) + ItemHeight() + GetBorderWidth(bBottom) + SeparatorWidth();
}

// The separator takes the top of the footer and GetFrameBounds takes the rest, so together they
// cover the bounds exactly. Without a separator the width is 0, this rectangle is empty and the
// frame is the whole footer.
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

// Lays out the footer itself through the cell class named here, passing over the inherited layout,
// and then places the cells by the header. The header therefore has to be laid out first, or the
// cells would take the places of an earlier layout.
void TcxGridFooterViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TcxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  // The cells lie under their header cells, inside the footer's frame.
  TcxGridHeaderViewInfo* header = GridTableViewInfo()->HeaderViewInfo();
  const RECT frame = GetFrameBounds();
  const int32_t top = frame.top + GetBorderWidth(bTop);
  for (int32_t i = 0; i < Count() && i < header->Count(); ++i) {
    TcxGridColumnHeaderViewInfo* headerCell = header->Items(i);
    // The cell starts past the header cell's overlap and takes its real width, so that summaries
    // stand exactly under their columns.
    int32_t left = headerCell->Bounds().left + headerCell->Overlap();
    int32_t width = headerCell->RealWidth();
    if (i == 0) {
      // The first cell starts inside the frame (a group footer's frame is indented).
      left = frame.left + GetBorderWidth(bLeft);
      // The right edge stays at the header cell's and the width gives way. With the first header
      // cell from 0 to 100, a group footer's frame at 36 and a border of 1, the cell runs from 37
      // and is 63 wide.
      width = headerCell->Bounds().right - left;
    }
    // The last cell gives up the frame's right border. With a single column the same cell is first
    // and last, and both corrections apply to it.
    if (i == Count() - 1) width -= GetBorderWidth(bRight);
    // An indent wider than the first column would give a negative width; such a cell gets width 0.
    FItems[static_cast<size_t>(i)]->Calculate(left, top, std::max(0, width), ItemHeight());
    // Set after the cell's layout, so this decides: the cell shows when its header cell is in view
    // and it has a summary item.
    FItems[static_cast<size_t>(i)]->SetVisible(headerCell->Visible() &&
                                               static_cast<TcxGridFooterCellViewInfo*>(FItems[static_cast<size_t>(i)])
                                                       ->SummaryItemIndex() != -1);
  }
}

// Whatever visibility the shift leaves on the cells, those without a summary item are hidden
// again, because DrawItems goes by Visible alone.
void TcxGridFooterViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  for (TcxGridColumnHeaderViewInfo* item : FItems)
    if (item && static_cast<TcxGridFooterCellViewInfo*>(item)->SummaryItemIndex() == -1) item->SetVisible(false);
}

TcxCustomGridCellPainterClass TcxGridFooterViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridFooterPainter>();
}

void TcxGridFooterViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsFooter, nullptr, nullptr, AParams);
}

TBitmap* TcxGridFooterViewInfo::GetBackgroundBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbFooter);
}

// Group footers.

TcxGridRowFooterViewInfo::TcxGridRowFooterViewInfo(TcxCustomGridRowViewInfo* ARow, int32_t AIndex)
    : TcxGridFooterViewInfo(ARow->TableViewInfo()), FRow(ARow), FIndex(AIndex) {
  // The group whose summaries this footer shows. For a row at level 2, gfVisibleWhenExpanded turns
  // indexes 0 and 1 into group levels 1 and 0. When footers are always visible, index 0 means the
  // row's own level 2, and indexes 1 and 2 give levels 1 and 0. HasFooter shifts its index by the
  // same one.
  const int32_t level = ARow->GridRecord()->Level();
  FGroupLevel = level - AIndex - (ARow->TableView()->OptionsView()->GroupFooters() == gfVisibleWhenExpanded ? 1 : 0);
}

// Each further footer belongs to a shallower level and so starts further left: a row at level 2
// places footer 0 at the indent of level 2 and footer 1 at that of level 1. CalculateWidth takes
// the indent off the data width, which keeps the right edges in line.
int32_t TcxGridRowFooterViewInfo::Indent() {
  const int32_t level = FRow->GridRecord()->Level() - FIndex;
  return GridTableViewInfo()->GetVisualLevel(level) * GridTableViewInfo()->LevelIndent();
}

int32_t TcxGridRowFooterViewInfo::CalculateWidth() { return GridTableViewInfo()->DataWidth() - Indent(); }

TcxGridColumnHeaderViewInfo* TcxGridRowFooterViewInfo::CreateItem(TcxGridColumn* AColumn) {
  return New<TcxGridRowFooterCellViewInfo>(this, AColumn);
}

// The cells are asked first, then the footer as a plain cell; the inherited footer hit test is
// passed over by naming the class.
TcxCustomGridHitTest* TcxGridRowFooterViewInfo::GetHitTest(POINT P) {
  if (TcxCustomGridHitTest* hitTest = GetItemsHitTest(P)) return hitTest;
  return TcxCustomGridViewCellViewInfo::GetHitTest(P);
}

TcxGridRowFooterCellViewInfo::TcxGridRowFooterCellViewInfo(TcxGridRowFooterViewInfo* AFooter, TcxGridColumn* AColumn)
    : TcxGridFooterCellViewInfo(AFooter, AColumn), FFooter(AFooter) {
  // The base constructor has already looked for an item of the view's footer. That index is
  // replaced here by the one of the group's footer items, or by -1 for a negative group level,
  // which has no summaries.
  FSummaryItemIndex = AFooter->GroupLevel() < 0 ? -1
                                                 : AFooter->TableView()->DataController()->Summary()->GetGroupFooterItemIndex(
                                                       AFooter->GroupLevel(), AColumn);
  // Repeated after the new index, since the base constructor set the visibility by the view's
  // footer item.
  SetVisible(FSummaryItemIndex != -1);
}

void TcxGridRowFooterCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  Column()->Styles()->ResolveFooterParams(dynamic_cast<TcxCustomGridRow*>(FFooter->Row()->GridRecord()),
                                          FFooter->GroupLevel(), AParams);
}

// A group summary text needs three keys: the index of the row that carries the footer, the group
// level and the item. The row may be the last one of the group rather than its group row.
void TcxGridRowFooterCellViewInfo::GetText(String& AText) {
  AText = FSummaryItemIndex == -1 ? String()
                                  : GridView()->DataController()->Summary()->GetGroupFooterSummaryText(
                                        FFooter->Row()->GridRecord()->Index(), FFooter->GroupLevel(), FSummaryItemIndex);
}

bool TcxGridFooterPainter::DrawItemsFirst() {
  return static_cast<TcxGridFooterViewInfo*>(ViewInfo())->LookAndFeelPainter()->FooterDrawCellsFirst();
}

void TcxGridFooterPainter::DrawItems() {
  auto* footer = static_cast<TcxGridFooterViewInfo*>(ViewInfo());
  const bool first = DrawItemsFirst();
  const int32_t spacing = footer->LookAndFeelPainter()->FooterCellSpacing();
  for (int32_t i = 0; i < footer->Count(); ++i) {
    TcxGridColumnHeaderViewInfo* item = footer->Items(i);
    if (!item->Visible()) continue;
    item->Paint(Canvas());
    if (!first) continue;
    // A painted cell leaves the clip region without its spacing. For a cell from 0 to 100 and a
    // spacing of 1 the area from 1 to 99 is closed to the later fill, while the gap of one pixel
    // around it still gets the footer's background.
    RECT painted = item->Bounds();
    InflateRect(&painted, -spacing, -spacing);
    Canvas()->ExcludeFromClip(painted);
  }
}

// Fills the background as well as drawing the separator: a custom-draw handler comes first, then
// the bitmap, then the plain colour. The fill covers just the frame bounds; the separator band
// above is painted by the look-and-feel.
void TcxGridFooterPainter::DrawSeparator() {
  auto* footer = static_cast<TcxGridFooterViewInfo*>(ViewInfo());
  TcxCustomLookAndFeelPainterClass painter = footer->LookAndFeelPainter();
  if (footer->CustomDrawBackground(Canvas())) {
    // The handler painted the background; the separator and the frame still go over it.
  } else if (!DrawBackgroundBitmap(Canvas(), footer->GetFrameBounds())) {
    Canvas()->SetBrushColor(footer->Params().Color);
    Canvas()->FillRect(footer->GetFrameBounds());
  }
  if (footer->SeparatorWidth() > 0) painter->PaintFooterSeparator(Canvas(), footer->GetSeparatorBounds());
  painter->PaintFooterFrame(Canvas(), footer->GetFrameBounds());
}

void TcxGridFooterPainter::Paint() {
  // The clip region is kept and put back on leaving by whatever path. It undoes both the cut to
  // the footer's bounds and the areas DrawItems excludes; otherwise whatever is painted next would
  // be clipped by them.
  TcxRegion* saved = Canvas()->GetClipRegion();
  ScopeExit restore([&] { Canvas()->SetClipRegion(saved, rcmCopy); });
  Canvas()->IntersectClip(ViewInfo()->Bounds());
  // Cells painted first leave the clip region, so the footer's own fill does not cover them.
  if (DrawItemsFirst()) {
    DrawItems();
    DrawSeparator();
  } else {
    DrawSeparator();
    DrawItems();
  }
}

// ---- rows -----------------------------------------------------------------------------------------------------------

TcxCustomGridRowViewInfo::TcxCustomGridRowViewInfo(TcxGridRowsViewInfo* ARowsViewInfo, TcxCustomGridRecord* ARecord)
    : TcxCustomGridRecordViewInfo(ARowsViewInfo, ARecord) {
  TcxGridIndicatorViewInfo* indicator = ARowsViewInfo->TableViewInfo()->IndicatorViewInfo();
  // The indicator cell is made along with the row and freed in BeforeDestruction. It stays unset
  // while the indicator column is not shown, which is why the other methods test it.
  if (indicator && indicator->IsShown()) FIndicatorItem = indicator->AddRowItem(this);
}

// The footers are made here rather than in the constructor because HasFooter is virtual: called
// from the constructor it would not reach the group row's version. The index runs to Level()
// inclusive, since gfAlwaysVisible moves the indexes up by one to give 0 to the row's own group.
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
  // Under gfAlwaysVisible index 0 becomes -1 and is refused here; the group row's override answers
  // for it before coming here.
  const int32_t j = mode == gfAlwaysVisible ? AIndex - 1 : AIndex;
  if (j < 0 || j >= level) return false;
  TcxCustomGridTableViewData* viewData = RecordsViewInfo()->ViewData();
  const int32_t next = GridRecord()->Index() + 1;
  // Take a row at level 2 followed by one at level 1: depth 0 asks 1 < 2 and gets a footer, depth
  // 1 asks 1 < 1 and does not. Followed by a row at level 0, it closes both groups and carries two
  // footers.
  return next >= viewData->RecordCount() || viewData->GetRecord(next)->Level() < level - j;
}

// The heights are worked out anew on each call, which also creates the footers' cells if need be,
// so the sum can be asked before the footers have been placed.
int32_t TcxCustomGridRowViewInfo::FootersHeight() {
  int32_t result = 0;
  for (TcxGridRowFooterViewInfo* footer : FFooters) result += footer->CalculateHeight();
  return result;
}

// The row owns its footers and its indicator cell. They go before the inherited clean-up, while
// the row they point to is still whole.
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
// FBounds.left moves with horizontal scrolling, so this is a position on screen: with the row at
// -40, two visual levels and an indent of 18, the content starts at -4. ContentWidth subtracts the
// same indents from the data width.
int32_t TcxCustomGridRowViewInfo::ContentIndent() const { return FBounds.left + VisualLevel() * LevelIndent(); }
int32_t TcxCustomGridRowViewInfo::ContentWidth() const {
  return RowsViewInfo()->DataWidth() - VisualLevel() * LevelIndent();
}

bool TcxCustomGridRowViewInfo::HasLastHorzGridLine() {
  // Only the view's last row closes the grid.
  TcxCustomGridTableViewData* viewData = RecordsViewInfo()->ViewData();
  // The rows view info refuses the line when this row has a separator, so a row has either a
  // separator band or the closing line, not both.
  return RowsViewInfo()->HasLastHorzGridLine(this) && GridRecord()->Index() == viewData->RecordCount() - 1;
}

int32_t TcxCustomGridRowViewInfo::SeparatorWidth() {
  return HasSeparator() ? BoundedExtent(TableView()->OptionsView()->RowSeparatorWidth()) : 0;
}

// What lies under the row's data part: the group footers, then the separator, then the closing
// line. Two footers of 24 and a separator of 4 give 52. The data part's bounds, the focus frame
// and the footers' place are reckoned upwards from the row's bottom with this number, so an
// override that adds a band moves them all.
int32_t TcxCustomGridRowViewInfo::GetBottomPartHeight() {
  return FootersHeight() + SeparatorWidth() + (HasLastHorzGridLine() ? TableViewInfo()->GetGridLineWidth() : 0);
}

RECT TcxCustomGridRowViewInfo::GetSeparatorBounds() {
  const int32_t width = SeparatorWidth();
  if (width == 0) return RECT{};
  const int32_t bottom = FBounds.bottom - (HasLastHorzGridLine() ? TableViewInfo()->GetGridLineWidth() : 0);
  // A row that ends parent blocks lets the separator run under their level indents too.
  const int32_t left = ContentIndent() - GridRecord()->GetLastParentRecordCount() * LevelIndent();
  // With content at 36, a level indent of 18 and one parent block ending at this row, the
  // separator starts at 18. For a row bottom of 100 and a width of 4 it fills 96 to 100. The clamp
  // keeps it from starting left of the row.
  return RECT{std::max(left, FBounds.left), bottom - width, FBounds.right, bottom};
}

int32_t TcxCustomGridRowViewInfo::CalculateHeight() { return GetBaseHeight() + GetBottomPartHeight(); }

RECT TcxCustomGridRowViewInfo::GetFocusRectBounds() {
  return RECT{ContentIndent(), FBounds.top, FBounds.right, FBounds.bottom - GetBottomPartHeight()};
}

int32_t TcxCustomGridRowViewInfo::CalculateWidth() { return RowsViewInfo()->DataWidth(); }

// The band of one level to the left of the row's content, over the row's whole height unless a
// footer or the separator cuts it short.
RECT TcxCustomGridRowViewInfo::LevelIndentBounds(int32_t AIndex) {
  const int32_t left = FBounds.left + AIndex * LevelIndent();
  RECT r{left, FBounds.top, left + LevelIndent(), FBounds.bottom};
  // A group footer that covers this band ends it at the footer's top; at a level whose block this row ends,
  // the band stops above the separator.
  for (TcxGridRowFooterViewInfo* footer : FFooters)
    if (footer->Bounds().left <= left) {
      // Footers are stored from the deepest level outwards and stacked downwards in that order, so
      // the first one that reaches this band is also the topmost, and the search can end with it.
      r.bottom = std::min(r.bottom, footer->Bounds().top);
      return r;
    }
  const int32_t levels = VisualLevel();
  // Counts the levels whose blocks end here from the inside. With three visual levels and two
  // ending parents, levels 1 and 2 stop above the separator and the band of level 0 runs on
  // through it.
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

// The inherited layout sets FBounds, from which everything after it is measured: the footers, the
// indicator cell and the expand button. Subclasses call this before they place their own cells for
// the same reason.
void TcxCustomGridRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  // The footers lie under the row's data part, each at its indent, one below the other.
  int32_t top = FBounds.bottom - GetBottomPartHeight();
  // Starts at the foot of the data part and goes down by each footer's height. The separator and
  // the closing line keep the room that remains below.
  for (TcxGridRowFooterViewInfo* footer : FFooters) {
    const int32_t height = footer->CalculateHeight();
    footer->Calculate(FBounds.left + footer->Indent(), top, footer->CalculateWidth(), height);
    top += height;
  }
  if (FIndicatorItem) {
    // The row's cell runs down beside its group footers too, so the indicator column has no gap there.
    TcxGridIndicatorViewInfo* indicator = TableViewInfo()->IndicatorViewInfo();
    FIndicatorItem->Calculate(indicator->Bounds().left, ATop, indicator->GetWidth(), GetHeight());
  }
  // Comes last because the button's place is derived from the finished bounds; a row that cannot
  // expand keeps its earlier button bounds.
  if (GridRecord()->GetExpandable()) CalculateExpandButtonBounds();
}

// Asks from the inside out: the group footers, then the record. A hit on the record left of its
// content is turned into a hit on the level indent.
TcxCustomGridHitTest* TcxCustomGridRowViewInfo::GetHitTest(POINT P) {
  for (TcxGridRowFooterViewInfo* footer : FFooters)
    if (TcxCustomGridHitTest* hitTest = footer->GetHitTest(P)) return hitTest;
  TcxCustomGridHitTest* hitTest = inherited::GetHitTest(P);
  // Just a plain record hit is turned; a hit with another code keeps its meaning even when it
  // falls in the indents.
  if (hitTest && hitTest->GetHitTestCode() == htRecord && P.x < ContentIndent()) {
    auto* indent = static_cast<TcxGridRowLevelIndentHitTest*>(
        GetGridHitTest(TcxGridRowLevelIndentHitTest::StaticClass(), P));
    // The new hit test has to be given the row's data as well, since the one it replaces was
    // filled by the inherited call.
    PrepareHitTest(indent);
    return indent;
  }
  return hitTest;
}

void TcxCustomGridRowViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  // The indicator column does not take part in horizontal scrolling, so its cell follows vertical
  // moves alone.
  if (FIndicatorItem && DY != 0) FIndicatorItem->Offset(0, DY);
  for (TcxGridRowFooterViewInfo* footer : FFooters) footer->Shift(DX, DY);
}

void TcxCustomGridRowPainter::DrawFooters() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  for (int32_t i = 0; i < row->FooterCount(); ++i) row->Footers(i)->Paint(Canvas());
}

void TcxCustomGridRowPainter::DrawIndents() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  for (int32_t i = 0; i < row->VisualLevel(); ++i) DrawIndentPart(i, row->LevelIndentBounds(i));
}

// Fills one level's band and draws its lines. With lines on, a band from 0 to 18 is filled to 17
// and gets a vertical line in the last pixel. Where the level's block ends, the bottom pixel is
// likewise left for a horizontal line.
void TcxCustomGridRowPainter::DrawIndentPart(int32_t ALevel, const RECT& ABounds) {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  TcxGridTableView* view = row->TableView();
  const bool lines = HasHorzGridLines(view);
  // This must be the same test as in LevelIndentBounds, which has already cut such a band above
  // the separator; the bottom line drawn here then lies on the cut edge.
  const bool endsBlock = ALevel >= row->VisualLevel() - row->GridRecord()->GetLastParentRecordCount();
  RECT background = ABounds;
  if (lines) background.right -= 1;
  if (lines && endsBlock) background.bottom -= 1;
  DrawIndentBackground(ALevel, background);
  if (!lines) return;
  Canvas()->SetBrushColor(row->TableViewInfo()->GetGridLineColor());
  Canvas()->FillRect(RECT{ABounds.right - 1, ABounds.top, ABounds.right, ABounds.bottom});
  if (endsBlock) Canvas()->FillRect(RECT{ABounds.left, ABounds.bottom - 1, ABounds.right, ABounds.bottom});
}

void TcxCustomGridRowPainter::DrawIndentBackground(int32_t ALevel, const RECT& R) {
  DrawIndentBackground(Canvas(), RowViewInfo(), ALevel, R);
}

// Takes the canvas and the row as arguments, so that the group cell's painter, which is no row
// painter, can fill its strip in the same look as the indents beside it.
void TcxCustomGridRowPainter::DrawIndentBackground(TcxCanvas* ACanvas, TcxCustomGridRowViewInfo* ARow,
                                                   int32_t ALevel, const RECT& R) {
  // The group bitmap goes before the group colour; the style is resolved just for the plain fill.
  if (TBitmap* bitmap = ARow->RowsViewInfo()->GetGroupBackgroundBitmap()) {
    TileGridBitmap(ACanvas, R, bitmap);
  } else {
    // The group style of the band's level (OnGetGroupStyle is asked with no record and that level).
    TcxViewParamsRec params;
    ARow->TableView()->Styles()->ResolveGroupParams(nullptr, ALevel, params);
    ACanvas->SetBrushColor(params.Color);
    ACanvas->FillRect(R);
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
  // A row without a separator answers an empty rectangle, which ends the drawing here.
  const RECT r = row->GetSeparatorBounds();
  if (r.bottom <= r.top) return;
  Canvas()->SetBrushColor(row->TableView()->OptionsView()->GetRowSeparatorColor());
  Canvas()->FillRect(r);
}

// The bitmap covers the data part: from the right end of the level indents down to where the
// footers and the separator begin.
void TcxCustomGridRowPainter::DrawBackground() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  if (!row->HasBackgroundBitmap()) return;
  RECT r = row->Bounds();
  r.left = row->ContentIndent();
  r.bottom -= row->GetBottomPartHeight();
  DrawBackgroundBitmap(Canvas(), r);
}

// The order is what layers the row: background, then content, then the focus frame over it, with
// the expand button on whichever side of the frame the look-and-feel wants. The separator and the
// closing line come last and lie below the data part.
void TcxCustomGridRowPainter::Paint() {
  if (!IsVisibleOnCanvas()) return;
  DrawFooters();
  DrawIndents();
  DrawBackground();
  DrawRowContent();
  const bool button = RowViewInfo()->GridRecord()->GetExpandable();
  const bool buttonFirst = button && ExpandButtonDrawnFirst();
  if (buttonFirst) DrawExpandButton();
  DrawFocusFrame();
  if (button && !buttonFirst) DrawExpandButton();
  DrawSeparator();
  DrawLastHorzGridLine();
}

// Data cells.

TBitmap* TcxGridTableCellViewInfo::GetBackgroundBitmap() {
  // A cell has no bitmap of its own and borrows that of its record's view info. A selected cell
  // answers null, so that the selection colour fills it instead of the picture.
  auto* record = dynamic_cast<TcxCustomGridRecordViewInfo*>(FRecord->ViewInfo());
  TBitmap* bitmap = record ? record->GetBackgroundBitmap() : nullptr;
  if (!bitmap) return nullptr;
  // Cells without an item, such as a group caption, ask for their selection with a null item.
  auto* data = dynamic_cast<TcxGridTableDataCellViewInfo*>(this);
  const bool selected = static_cast<TcxCustomGridTableView*>(GridView())->DrawCellSelected(
      FRecord, data ? data->Item() : nullptr, true, this);
  return selected ? nullptr : bitmap;
}

namespace {
// Null when the controller is of another kind; the callers test for it and then do without pressed
// cells and editing.
TcxGridTableController* TableControllerOf(TcxCustomGridViewCellViewInfo* ACell) {
  return dynamic_cast<TcxGridTableController*>(ACell->Controller());
}

// Bit 1 of an editor kind's supported operations: it works by single clicks and tracks the mouse.
constexpr uint32_t kEditorWorksBySingleClicks = 1;
}  // namespace

// The cell signs on with its item, which lets the item tell it of its end through ItemDestroyed;
// the destructor signs off again. The properties are taken after that.
TcxGridTableDataCellViewInfo::TcxGridTableDataCellViewInfo(TcxCustomGridViewInfo* AGridViewInfo,
                                                           TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem)
    : TcxGridTableCellViewInfo(AGridViewInfo, ARecord), FItem(AItem) {
  FItem->AddCellViewInfo(this);
  TakeProperties();
}

// Drops everything that came from the item without handing it back, since the item to hand it to
// is going. The null FItem makes the destructor skip both the style's release and the signing off.
// The editor picture belongs to the cell and is still freed there.
void TcxGridTableDataCellViewInfo::ItemDestroyed() {
  FItem = nullptr;
  FEditStyle = nullptr;
  FProperties = nullptr;
}

// Leaves the cell in one of two states: properties, style and editor picture together, or null
// properties, in which case the cell shows plain display text. A failed style therefore clears the
// properties too. Each style acquired here is matched by one release, in CheckProperties or in the
// destructor.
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

// BeforeRecalculation is called on the named base class on purpose: this class's override runs
// CheckProperties, which could release the very style that is about to be filled.
TcxCustomEditStyle* TcxGridTableDataCellViewInfo::GetEditStyle() {
  if (!FProperties || !FEditStyle) return nullptr;
  // The colours follow the cell's state now (an edited cell shows no selection), not those of its last
  // layout.
  TcxCustomGridCellViewInfo::BeforeRecalculation();
  EnsureParamsCalculated();
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  FItem->InitStyle(FEditStyle, Params(), view->DrawRecordFocused(GridRecord()));
  return FEditStyle;
}

// Borrows the item's view data just for the length of the call. The isNew flag must go back with
// it, as the release needs to know how the data was obtained. Without view data the picture keeps
// its old value.
void TcxGridTableDataCellViewInfo::PutValueInto(TcxCustomEditViewInfo* AEditViewInfo) {
  bool isNew = false;
  TcxCustomEditViewData* data = FItem->GetCellEditViewData(FProperties, isNew, GridRecord());
  if (!data) return;
  ScopeExit release([&] { FItem->ReleaseCellEditViewData(data, isNew); });
  // The value goes to the editor picture as the kind of editor shows it (text, check state, chosen radio
  // item, picture).
  Variant holder;
  SetEditViewInfoValue(data, GetCanvas(), ShownValue(holder), AEditViewInfo);
}

void TcxGridTableDataCellViewInfo::BeforeDestruction() {
  // The controller remembers the pressed cell by a bare pointer, so it has to be cleared before
  // the cell is gone.
  if (TcxGridTableController* controller = TableControllerOf(this); controller && controller->PressedCell() == this)
    controller->SetPressedCell(nullptr);
  inherited::BeforeDestruction();
}

TcxGridTableDataCellViewInfo::~TcxGridTableDataCellViewInfo() {
  if (FItem) {
    // While the view itself is being destroyed the style is left alone; the cell is still taken
    // off the item's list.
    if (FEditStyle && !GridView()->IsDestroying()) FItem->ReleaseEditStyle();
    FItem->RemoveCellViewInfo(this);
  }
  if (FEditViewInfo) FEditViewInfo->Free();
}

// Takes off just the borders the cell has. With right and bottom lines of 1, a cell of 100 by 20
// leaves 99 by 19 for the editor. CalculateEditRects and the in-place editor's bounds both start
// from this rectangle.
RECT TcxGridTableDataCellViewInfo::GetEditCellBounds() {
  RECT r = Bounds();
  const TcxBorders borders = GetBorders();
  if (borders.Contains(bLeft)) r.left += GetBorderWidth(bLeft);
  if (borders.Contains(bTop)) r.top += GetBorderWidth(bTop);
  if (borders.Contains(bRight)) r.right -= GetBorderWidth(bRight);
  if (borders.Contains(bBottom)) r.bottom -= GetBorderWidth(bBottom);
  return r;
}

// One pixel inside the cell on each side: 0 to 99 becomes 1 to 98. For an item that can scroll
// into view the right and bottom are also cut at the client area, so the editor does not reach
// past what is seen.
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

// Within one layout calculation the value is read once for the cell's properties and then reused
// by the measuring and the picture. The result refers either to the kept value, which holds until
// a later calculation replaces it, or to AHolder, so the caller has to keep AHolder alive as long
// as it uses the result.
const Variant& TcxGridTableDataCellViewInfo::ShownValue(Variant& AHolder) {
  TcxCustomGridViewInfo* info = GridViewInfo();
  // Number 0 stands for "no calculation running". In calculation 7 a cell that last read in 5
  // reads anew and notes 7; the next call in 7 finds its own number and gets the kept value.
  const uint32_t calculation = info->IsCalculating() ? info->CalculationCount() : 0;
  if (calculation != 0 && calculation == FShownValueCalculation && FShownValueProperties == FProperties)
    return FShownValue;
  // Outside a calculation, or for other properties within the one that read the kept value (a caller may
  // still hold that), the value goes to the caller's holder.
  if (calculation == 0 || calculation == FShownValueCalculation) {
    // The kept value is not overwritten here, because a reference to it may already be in use in
    // this same calculation.
    AHolder = GetDisplayValue();
    return AHolder;
  }
  // Marked unread while the data is asked, so that a failure leaves no stale value behind.
  FShownValueCalculation = 0;
  FShownValue = GetDisplayValue();
  FShownValueCalculation = calculation;
  FShownValueProperties = FProperties;
  return FShownValue;
}

// The editor properties choose the source: any non-zero answer means the display text, 0 the
// record's raw value. A cell without properties gets the raw value too.
Variant TcxGridTableDataCellViewInfo::GetDisplayValue() {
  if (FProperties && FProperties->GetEditValueSource(false) != 0) return Variant(GridRecord()->GetDisplayText(FItem->Index()));
  return GridRecord()->GetValue(FItem->Index());
}

// Both must hold: the item is the controller's focused one and the view draws this record as
// focused.
bool TcxGridTableDataCellViewInfo::IsFocused() {
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  auto* controller = static_cast<TcxCustomGridTableController*>(Controller());
  return controller->FocusedItem() == FItem && view->DrawRecordFocused(GridRecord());
}

bool TcxGridTableDataCellViewInfo::IsEditingCell() { return FItem->Editing() && IsFocused(); }

// With InvertSelect the selection itself marks the focus, and an edited cell is covered by its
// editor; in both cases no frame is drawn.
bool TcxGridTableDataCellViewInfo::ShowFocusRect() {
  return !static_cast<TcxCustomGridTableView*>(GridView())->OptionsSelection()->InvertSelect() && !IsEditingCell();
}

// Two ways to react to the mouse: the item shows its buttons on this record, or the kind of editor
// works by single clicks and a click here could reach it, which takes either the ImmediateEditor
// option or a cell that is already focused.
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

// Fills the given editor picture for this cell and mouse position. It may be the cell's own
// picture or a probe made for comparison, so nothing in here may store into FEditViewInfo
// directly.
void TcxGridTableDataCellViewInfo::CalculateEditViewInfo(TcxCustomEditViewInfo* AEditViewInfo, POINT AMousePos) {
  if (!FProperties || !AEditViewInfo) return;
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  FItem->InitStyle(FEditStyle, Params(), view->DrawRecordFocused(GridRecord()));
  bool isNew = false;
  TcxCustomEditViewData* data = FItem->GetCellEditViewData(FProperties, isNew, GridRecord());
  if (!data) return;
  ScopeExit release([&] { FItem->ReleaseCellEditViewData(data, isNew); });
  data->PaintOptions = 0;
  // One pixel of room around the content on each side. MeasureHeight measures without this room
  // and adds 2 to the height afterwards, so the two have to agree.
  data->ContentOffset = RECT{1, 1, 1, 1};
  if (GetMultiLine()) {
    // Multi-line cells get the paint option 2 together with the view's line limit; other cells get
    // neither.
    data->PaintOptions |= 2;
    data->MaxLineCount = view->OptionsView()->CellTextMaxLineCount();
  } else {
    data->MaxLineCount = 0;
  }
  if (view->OptionsView()->CellEndEllipsis()) data->PaintOptions |= 4;
  // Judged by the colour the cell ends up with, not by its selection state: a selected cell that a
  // style gave another colour is not painted as selected by the editor.
  data->IsSelected = Params().Color == clHighlight;
  InitIncSearchParams(data);
  // The picture is laid out as unfocused even in the focused cell, because the cell's own painter
  // draws the focus frame.
  data->Focused = false;
  // The value goes to the editor picture as the kind of editor shows it (text, check state, chosen radio
  // item, picture).
  Variant holder;
  SetEditViewInfoValue(data, GetCanvas(), ShownValue(holder), AEditViewInfo);
  // The mouse position goes into the layout, which is how a button under the mouse comes to look
  // hot. UpdateHotTrackState relies on two layouts differing by nothing but this point.
  data->CalculateEditRects(GetCanvas(), GetEditCellBounds(), false, AEditViewInfo, TShiftState{}, mbLeft, AMousePos);
}

bool TcxGridTableDataCellViewInfo::IsIncSearchCell() {
  auto* controller = dynamic_cast<TcxCustomGridTableController*>(Controller());
  return controller && controller->IsIncSearching() && controller->IncSearchingItem() == FItem &&
         GridRecord()->Focused();
}

// Marks the part of the text found by the incremental search as the editor's selection. The length
// is set to 0 first, so a cell that is not being searched shows none.
void TcxGridTableDataCellViewInfo::InitIncSearchParams(TcxCustomEditViewData* AEditViewData) {
  AEditViewData->SelStart = 0;
  AEditViewData->SelLength = 0;
  if (!IsIncSearchCell()) return;
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  // The editor's selection counts characters.
  AEditViewData->SelLength = Utf8Length(view->DataController()->Search()->GetSearchText());
  TcxViewParamsRec params{nullptr, clDefault, nullptr, clDefault};
  view->Styles()->ResolveViewParams(TcxCustomGridTableViewStyles::vsIncSearch, nullptr, view->Styles()->IncSearch(),
                                    params);
  AEditViewData->SelBackgroundColor = params.Color;
  AEditViewData->SelTextColor = params.TextColor;
}

// Lays out a second picture for the new mouse position and compares it with the present one. The
// cell is laid out and repainted just when they differ, so mouse moves that change nothing cost no
// painting.
void TcxGridTableDataCellViewInfo::UpdateHotTrackState(POINT AMousePos) {
  // A cell without an editor picture, one that is going, or a hidden site has nothing to repaint.
  if (!FEditViewInfo || !FProperties || Destroying() || !GridViewInfo()->Site()->Visible()) return;
  auto* probe = CreateAs<TcxCustomEditViewInfo>(FProperties->GetViewInfoClass());
  ScopeExit freeProbe([probe] { probe->Free(); });
  CalculateEditViewInfo(probe, AMousePos);
  TcxRegion* changed = probe->GetChangedRegion(FEditViewInfo);
  // No region and an empty region both mean that the pictures look alike. The region belongs to
  // this method and is freed before the decision.
  const bool same = !changed || changed->HasNoArea();
  if (changed) changed->Free();
  if (same) return;
  // The editor is about to be updated anyway (its own picture takes over): leave the cell alone.
  if (FItem->Editing() && IsFocused()) return;
  CalculateEditViewInfo(FEditViewInfo, AMousePos);
  Invalidate();
}

bool TcxGridTableDataCellViewInfo::MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) {
  // The base moves the cell's state first; the hot parts inside the cell are brought up to date
  // afterwards.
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

// With an editor picture the editor decides whether its text is cut off, measured against the area
// that is really visible; a cell without one falls back to the base's test. An AText set here is
// what the hint shows.
bool TcxGridTableDataCellViewInfo::NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) {
  if (!HasHint()) return false;
  if (!FEditViewInfo) return inherited::NeedsHint(P, AText, ATextArea, AMultiLine);
  RECT visible{};
  GetHintClipBounds(visible);
  return FEditViewInfo->NeedShowHintInRect(GetCanvas(), P, visible, AText, AMultiLine, ATextArea);
}

// Outside a table view info the area is empty.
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
  // Nothing changes while the properties are the same object and the picture is still of the class
  // they ask for. A cell whose style could not be had keeps null properties, so it tries again at
  // the next check.
  if (properties == FProperties && (!FEditViewInfo || FEditViewInfo->ClassType() == FProperties->GetViewInfoClass()))
    return;
  // The old picture and style go before TakeProperties gets new ones, so that acquired and
  // released styles stay in balance.
  if (FEditViewInfo) FreeAndNil(FEditViewInfo);
  if (FEditStyle) {
    FItem->ReleaseEditStyle();
    FEditStyle = nullptr;
  }
  TakeProperties();
}

// The properties are checked before the inherited work, so that the parameters calculated next
// already belong to the current kind of editor.
void TcxGridTableDataCellViewInfo::BeforeRecalculation() {
  CheckProperties();
  inherited::BeforeRecalculation();
}

// The editor picture is laid out inside the cell's bounds, so it has to wait for the inherited
// layout.
void TcxGridTableDataCellViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  CalculateEditViewInfo(FEditViewInfo, GridViewInfo()->MousePos());
}

// A text editor's picture gives the text as the editor formats it. Another kind of editor has no
// text to give, so the result is empty, and a cell without properties shows the record's display
// text.
void TcxGridTableDataCellViewInfo::GetText(String& AText) {
  // The parameters (and so the text) come before the layout: the value goes into the picture here.
  CheckProperties();
  // Looked up after CheckProperties, which may have replaced the picture.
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
  // The picture keeps its own rectangles in view coordinates; without this shift a scrolled cell
  // would paint its content in the old place.
  if (FEditViewInfo) FEditViewInfo->OffsetRects(DX, DY);
}

// A press moves the focus to the cell's record, then to its item, and then shows the editor at
// once, leaves it to the release of the button, or does nothing further. Handlers may run at
// several steps, so after each one the view and the focus are looked at again before going on.
bool TcxGridTableDataCellViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  TcxGridTableController* controller = TableControllerOf(this);
  if (!controller) return inherited::MouseDown(AHitTest, AButton, AShift);
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  // Must be read before the focus moves. MouseUp uses it to tell a click on a cell that was
  // already focused, which starts the editing timer, from the click that focused it.
  FWasFocusedBeforeClick = IsFocused();
  // Also decided before the focus moves: the answer depends on whether the cell is focused now,
  // and the cell itself may not outlive the change.
  const bool showOnMouseDown = CanShowEditorOnMouseDown();
  // Withdrawn for the time being; it is granted again below if the editor is not to come up on
  // this press.
  controller->SetEditingOnMouseUpAllowed(false);
  // The link outlives the view and answers a null GridView once the view is gone, which is what
  // the checks below look for. Its removal needs no view.
  TcxGridListenerLink* link = view->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  if (AShift.Contains(ssDouble) && view->DoCellDblClick(this, AButton, AShift)) return true;
  if (!link->GridView()) return true;
  // Focusing the record may free this cell (the rows are laid out again): everything after it goes through
  // the item and the controller, never through members.
  TcxCustomGridTableItem* item = FItem;
  // The row's index is kept along with the record, because the index still finds the row after the
  // records have been renewed.
  TcxCustomGridRecord* record = GridRecord();
  const int32_t rowIndex = record->Index();
  TcxGridEditingController* editing = controller->EditingController();
  // Another button on a row that is already selected leaves the focus where it is. With rows 2 to
  // 5 selected and row 5 focused, a right click on row 3 keeps the selection and ends at the next
  // check.
  if (AButton == mbLeft || !view->DataController()->IsRowSelected(rowIndex)) controller->SetFocusedRecordIndex(rowIndex);
  // The move of the focus may have been refused or redirected; then the press is used up without
  // touching the item.
  if (!link->GridView() || controller->FocusedRecordIndex() != rowIndex) return true;
  // An editor whose leave failed keeps the focus: the click starts nothing until a leave succeeds.
  if (editing->ErrorOnExit()) return true;
  controller->SetFocusedItem(item);
  // The same check for the item: a refused change of the focused item ends the press.
  if (!link->GridView() || controller->FocusedItem() != item) return true;
  // The middle button and Shift or Ctrl clicks do not open the editor on the press, and neither
  // does a cell that was not due to show it. They grant the release instead, where MouseUp applies
  // its own conditions.
  if (AButton == mbMiddle || AShift.Contains(ssShift) || AShift.Contains(ssCtrl) || !showOnMouseDown) {
    controller->SetEditingOnMouseUpAllowed(true);
  } else {
    const POINT p = AHitTest ? AHitTest->Pos() : POINT{};
    editing->ShowEditByMouse(item, AShift, p.x, p.y);
    // Showing the editor can run handlers that close the view, and the item belongs to it.
    if (!link->GridView()) return true;
  }
  if (!item->Editing()) {
    // An editor that posted its value while it was shown (a radio group choosing on the replayed press)
    // may have renewed the records: the row's record is looked up again.
    auto* info = static_cast<TcxGridTableViewInfo*>(view->ViewInfo());
    record = view->ViewData() ? view->ViewData()->RecordAt(rowIndex) : nullptr;
    // Remembered so that MouseUp can tell a click that began on this cell. It is the cell found
    // now, which may be another object than the one that got the press, or null if the row has no
    // such cell any more.
    controller->SetPressedCell(info && record ? info->FindDataCell(record, item) : nullptr);
  }
  return true;
}

// The release completes a click: first the click event, if the press began on this cell, and then
// editing, either at once with ImmediateEditor or after a delay on a cell that was focused before.
bool TcxGridTableDataCellViewInfo::MouseUp(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  inherited::MouseUp(AHitTest, AButton, AShift);
  TcxGridTableController* controller = TableControllerOf(this);
  if (!controller) return false;
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  TcxGridListenerLink* link = view->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  if (controller->PressedCell() == this) {
    // Cleared before the event, so that a handler sees no press still pending.
    controller->SetPressedCell(nullptr);
    if (view->DoCellClick(this, AButton, AShift)) return true;
    if (!link->GridView()) return true;
  }
  // Releases with other buttons or with Shift or Ctrl held are left to the caller and open no
  // editor.
  if (AButton != mbLeft || AShift.Contains(ssShift) || AShift.Contains(ssCtrl)) return false;
  if (!IsFocused() || !CanShowEditor()) return false;
  if (IsEditingCell()) return true;
  if (view->OptionsBehavior()->ImmediateEditor()) {
    // The permission from MouseDown serves once. Without it, a release that follows a press which
    // already handled the editor would show it a second time.
    if (controller->EditingOnMouseUpAllowed()) {
      controller->SetEditingOnMouseUpAllowed(false);
      const POINT p = AHitTest ? AHitTest->Pos() : POINT{};
      controller->EditingController()->ShowEditByMouse(FItem, AShift, p.x, p.y);
    }
  } else if (FWasFocusedBeforeClick && !controller->IsDragAndDropInProgress()) {
    // A click on a cell that had the focus before starts a timer instead of opening the editor
    // directly; a drag in progress is no click and starts none.
    controller->EditingController()->StartEditShowingTimer(FItem);
  }
  return true;
}

bool TcxGridTableDataCellViewInfo::HasCustomDraw() {
  return FItem->OnCustomDrawCell.Assigned() || FItem->GridView()->OnCustomDrawCell().Assigned();
}

// The item's handler comes before the view's, and the view's is skipped once the item's reports
// done.
bool TcxGridTableDataCellViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  FItem->DoCustomDrawCell(ACanvas, this, done);
  if (!done) FItem->GridView()->DoCustomDrawCell(ACanvas, this, done);
  return done;
}

// Puts the look of the editor picture on the canvas, so that a custom-draw handler starts from
// what would really be painted. Font and text colour are handed over just for text editors, as
// ReadParamsFromCanvas takes them back just for those.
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
  // The handler's brush colour becomes the picture's background, whatever the kind of editor.
  FEditViewInfo->SetBackgroundColor(ACanvas->Brush()->Color());
  if (dynamic_cast<TcxCustomTextEditViewInfo*>(FEditViewInfo)) {
    // Without a font of its own the text editor paints in the canvas font, which is the handlers' choice.
    FEditViewInfo->Font = nullptr;
    FEditViewInfo->TextColor = ACanvas->Font()->Color();
  }
}

// Keeps the picture's colours and font before a handler may change them. RestoreParams puts them
// back, so the changes hold for one painting; it relies on this having run first.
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

// The frame is drawn after the content, which would otherwise paint over it.
void TcxGridTableDataCellPainter::PaintContent() {
  inherited::PaintContent();
  DrawFocusFrame();
}

void TcxGridTableDataCellPainter::DrawFocusFrame() {
  auto* cell = dynamic_cast<TcxGridTableDataCellViewInfo*>(ViewInfo());
  // The frame belongs on the view's own canvas alone: painting onto another one shows the cell
  // without the focus.
  if (!cell || Canvas() != cell->GetCanvas() || !cell->IsFocused() || !cell->ShowFocusRect()) return;
  auto* view = static_cast<TcxCustomGridTableView*>(cell->GridView());
  // A record that selects as a whole shows one frame around it instead (its painter draws that).
  if (auto* record = dynamic_cast<TcxCustomGridRecordViewInfo*>(cell->GridRecord()->ViewInfo());
      record && record->SelectsWholeRecord())
    return;
  if (view->Painter()) view->Painter()->DrawFocusFrame(cell->ContentBounds(), view->OptionsSelection()->HideFocusRectOnExit());
}

void TcxGridTableDataCellPainter::DrawContent() {
  // The preview line shares the data cell painter for its grid lines but paints its text itself.
  auto* cell = dynamic_cast<TcxGridTableDataCellViewInfo*>(ViewInfo());
  TcxCustomEditViewInfo* edit = cell ? cell->EditViewInfo() : nullptr;
  if (!edit) {
    inherited::DrawContent();
    return;
  }
  // A drawn background (the handler's, or the records' bitmap) stays: the editor picture goes over it
  // without its own fill.
  if (cell->CustomDrawBackground(Canvas()))
    edit->Transparent = true;
  else
    edit->Transparent = DrawBackgroundBitmap(Canvas(), cell->ContentBounds());
  // Transparent is set afresh on each painting, since the same picture may be drawn once over a
  // bitmap and the next time on a plain ground it has to fill itself.
  edit->Draw(Canvas());
}

// AIsRight marks the cell of the last visible column and is fixed for the cell's life; GetBorders
// passes it on to choose the borders.
TcxGridDataCellViewInfo::TcxGridDataCellViewInfo(TcxGridDataRowViewInfo* ARow, TcxGridColumn* AColumn, bool AIsRight)
    : TcxGridTableDataCellViewInfo(ARow->GridViewInfo(), ARow->GridRecord(), AColumn),
      FRow(ARow),
      FColumn(AColumn),
      FIsRight(AIsRight) {}

// The measured height is a proposal; the view's cell-height event gets the last word and may make
// it larger or smaller.
int32_t TcxGridDataCellViewInfo::CalculateHeight() {
  int32_t height = MeasureHeight();
  FRow->TableView()->DoGetCellHeight(GridRecord(), FColumn, this, height);
  return height;
}

// Falls back to the common row height when rows are of one height, when the column takes no part
// in auto height, or when there is no editor to measure with.
int32_t TcxGridDataCellViewInfo::MeasureHeight() {
  TcxGridRowsViewInfo* rows = FRow->RowsViewInfo();
  if (!rows->HasVariableRecordHeight() || !Column()->CanAutoHeight() || !Properties()) return rows->DataRowHeight();
  // The content measured by the editor for the cell's width, as many lines as it needs (up to the view's
  // line limit), plus the room around the text and the row's grid line.
  bool isNew = false;
  TcxCustomEditViewData* data = Column()->GetCellEditViewData(Properties(), isNew, GridRecord());
  if (!data) return rows->DataRowHeight();
  ScopeExit release([&] { Column()->ReleaseCellEditViewData(data, isNew); });
  TcxGridTableView* view = FRow->TableView();
  EnsureParamsCalculated();
  Column()->InitStyle(Column()->EditStyle(), Params(), view->DrawRecordFocused(GridRecord()));
  // Measured without any room around the text; the two pixels that painting uses are added to the
  // result at the end.
  data->ContentOffset = RECT{};
  data->PaintOptions = 2;
  data->MaxLineCount = view->OptionsView()->CellTextMaxLineCount();
  TcxEditSizeProperties request;
  request.MaxLineCount = data->MaxLineCount;
  // A row is never taller than its grid: the editor lays out no more lines than the grid can show, however
  // long the text (one more, so that a text that fills the grid still reaches its edge).
  const int32_t lineHeight = std::max(GridViewInfo()->GetFontHeight(Params().Font), 1);
  // With a height limit of 600 and lines of 16 pixels this is 600 / 16 + 1 = 38 lines. The line
  // height is at least 1, which keeps the division defined.
  const int32_t shownLines = GetTextHeightLimit() / lineHeight + 1;
  // A limit of 0 or less means no limit of the view's own and is replaced; a larger one is cut
  // down. A smaller limit stays.
  if (request.MaxLineCount <= 0 || request.MaxLineCount > shownLines) request.MaxLineCount = shownLines;
  const int32_t index = Column()->VisibleIndex();
  // The width the text can wrap in: a cell of 100 with a right line of 1 leaves 100 - 1 - 4 + 2 =
  // 97. It is kept from going below 0 for very narrow columns.
  request.Width = std::max(FRow->GetCellWidth(index) - GetBorderWidth(bRight) - 4 + 2, 0);
  SIZE size{0, 0};
  Variant holder;
  data->GetEditSize(GetCanvas(), ShownValue(holder), size, nullptr, request);
  // An editor that needs no room answers 0, and the row's height is then decided by its other
  // cells or the common height.
  if (size.cy == 0) return 0;
  // Two lines of 16 with a bottom line of 1 make 32 + 2 + 1 = 35.
  return size.cy + 2 + (GetBorders().Contains(bBottom) ? GetBorderWidth(bBottom) : 0);
}

// Text wraps just where rows can grow with it; in rows of one height a second line would not be
// seen.
bool TcxGridDataCellViewInfo::GetMultiLine() { return FRow->RowsViewInfo()->HasVariableRecordHeight(); }
int32_t TcxGridDataCellViewInfo::CalculateWidth() { return BoundedExtent(FColumn->Width()); }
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
  // Asks for the selection of the merged block rather than of this cell alone, because one cell
  // paints for all the cells it covers.
  view->Styles()->GetCellContentParams(GridRecord(), FColumn, IsSelectedForMerging(), AParams);
}

TcxCustomGridCellPainterClass TcxGridDataCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridDataCellPainter>();
}

// While the rows painter is at work the border is handed over as a rectangle and drawn with the
// others at the end; without a list it is drawn at once. This painter serves data cells and the
// preview line, hence the two ways to find the row.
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

// The preview's height including its grid line, or 0 for an empty text under auto height. With
// lines of 16 and at most 3 of them, a text of 80 pixels is cut to 48, becomes 52 with its
// margins, and 53 with a horizontal grid line of 1.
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
    // The indents come off the row's content width: 400 with indents of 20 and 5 leaves 379 with
    // the four extra pixels. The sum is made in 64 bits, so large settings cannot overflow it, and
    // the measuring gets at least 1.
    const int64_t room = int64_t(CalculateWidth()) - BoundedExtent(preview->LeftIndent()) - BoundedExtent(preview->RightIndent()) + 4;
    // Read only as far as the lines the preview may take and the grid can show.
    int32_t limit = GetTextHeightLimit();
    if (preview->MaxLineCount() > 0)
      limit = static_cast<int32_t>(std::min<int64_t>(limit, int64_t(lineHeight) * preview->MaxLineCount()));
    int32_t textHeight = MeasureGridWrappedTextHeight(canvas, Text(), static_cast<int32_t>(std::max<int64_t>(1, room)),
                                                      tfAlignLeft | tfAlignTop | tfWordBreak, limit);
    if (preview->MaxLineCount() > 0)
      textHeight = static_cast<int32_t>(std::min<int64_t>(textHeight, int64_t(lineHeight) * preview->MaxLineCount()));
    height = textHeight + 4;
  } else {
    // Without auto height the preview takes MaxLineCount lines whatever its text is: 3 lines of 16
    // and the margins make 52. The product is bounded before it is narrowed to 32 bits.
    height = BoundedExtent(static_cast<int32_t>(std::min<int64_t>(int64_t(lineHeight) * preview->MaxLineCount(), kcxGridLargestExtent))) + 4;
  }
  // A height of 0 gets no grid line added, so that an empty preview stays at 0; DrawCells and the
  // cells' borders test for that.
  return height == 0 ? 0 : FRow->RowsViewInfo()->AdjustRecordHeight(height);
}

int32_t TcxGridPreviewCellViewInfo::CalculateWidth() { return FRow->ContentWidth(); }

// The counterpart of the data cell's borders: with the preview on top the cells below close the
// row, otherwise the preview does.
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
  // Moves the text edges two pixels outwards and then in by the indents: a text area that begins
  // at 2 with an indent of 20 begins at 20.
  R.left += -2 + BoundedExtent(preview->LeftIndent());
  R.right -= -2 + BoundedExtent(preview->RightIndent());
  // Indents wider than the row would cross the edges; the area then becomes empty rather than
  // reversed.
  if (R.right < R.left) R.right = R.left;
}

void TcxGridPreviewCellViewInfo::GetText(String& AText) {
  TcxGridColumn* column = Column();
  AText = column ? FRow->GridRecord()->GetDisplayText(column->Index()) : String();
}

void TcxGridPreviewCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TcxGridTableView* view = FRow->TableView();
  // The view's preview event, then its slot, then the defaults.
  view->Styles()->ResolvePreviewParams(FRow->GridRecord(), Column(), AParams);
  // A selected row lends the preview the selection's two colours; the font stays the preview's
  // own.
  if (view->DrawRecordSelected(FRow->GridRecord())) {
    TcxViewParamsRec selection;
    view->Styles()->GetCellContentParams(FRow->GridRecord(), nullptr, true, selection);
    AParams.Color = selection.Color;
    AParams.TextColor = selection.TextColor;
  }
}

TBitmap* TcxGridPreviewCellViewInfo::GetBackgroundBitmap() {
  TcxGridTableView* view = FRow->TableView();
  TBitmap* bitmap = view->GetBackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbPreview);
  // No bitmap on a selected row, so the selection colour set by GetViewParams can be seen.
  return bitmap && !view->DrawRecordSelected(FRow->GridRecord()) ? bitmap : nullptr;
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
  // The cells come when their columns are laid out in view (NeedCell).
  FCells.assign(static_cast<size_t>(ARowsViewInfo->TableView()->VisibleColumnCount()), nullptr);
  // This area exists in every data row, so its methods are called without a null test; the preview
  // may be missing and is tested wherever it is used.
  FCellsArea = New<TcxGridDataRowCellsAreaViewInfo>(this);
  if (HasPreview()) FPreview = New<TcxGridPreviewCellViewInfo>(this);
}

TcxGridDataRowViewInfo::~TcxGridDataRowViewInfo() {
  if (FPreview) FPreview->Free();
  FCellsArea->Free();
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell) cell->Free();
}

// The header decides which columns are in view, so it has to be up to date before the rows ask. An
// index beyond the header's cells counts as not visible.
bool TcxGridDataRowViewInfo::IsCellVisible(int32_t AIndex) {
  TcxGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  return AIndex >= 0 && AIndex < header->Count() && header->Items(AIndex)->Visible();
}

// Makes the cell on first use and stores it through the reference. The index is not checked and
// must lie below CellCount, which is fixed by the number of visible columns when the row was made.
TcxGridDataCellViewInfo* TcxGridDataRowViewInfo::NeedCell(int32_t AIndex) {
  TcxGridDataCellViewInfo*& cell = FCells[static_cast<size_t>(AIndex)];
  if (!cell) {
    TcxGridTableView* view = TableView();
    cell = New<TcxGridDataCellViewInfo>(this, view->VisibleColumns(AIndex), AIndex == view->VisibleColumnCount() - 1);
  }
  return cell;
}

void TcxGridDataRowViewInfo::FreeCell(int32_t AIndex) {
  TcxGridDataCellViewInfo*& cell = FCells[static_cast<size_t>(AIndex)];
  if (!cell) return;
  // The editor and the pressed cell forget the cell with it (its destruction clears the controller's link).
  TcxGridDataCellViewInfo* gone = cell;
  // The slot is emptied before the cell is freed, so that a search of the row's cells meanwhile
  // does not come upon a cell on its way out.
  cell = nullptr;
  gone->Free();
}

// Places the cell by the right edge of its header cell. For the first column with a header cell
// from 0 to 100 and level indents of 36, the cell is 64 wide and starts at 36.
void TcxGridDataRowViewInfo::CalculateCell(int32_t AIndex, int32_t ATop, int32_t ACellsHeight) {
  TcxGridDataCellViewInfo* cell = NeedCell(AIndex);
  TcxGridColumnHeaderViewInfo* headerCell = TableViewInfo()->HeaderViewInfo()->Items(AIndex);
  const int32_t dataWidth = GetCellWidth(AIndex);
  const int32_t left = headerCell->Bounds().right - dataWidth;
  // A cell that covers cells below keeps its block's height.
  cell->Calculate(left, ATop, dataWidth, cell->IsMerging() ? cell->GetHeight() : ACellsHeight);
  cell->SetVisible(true);
}

bool TcxGridDataRowViewInfo::HasPreview() { return TableView()->Preview()->Active() && !GridRecord()->IsNewItemRecord(); }

// A column out of view has no cell, so null means "not laid out now" as well as "not in this row".
TcxCustomGridCellViewInfo* TcxGridDataRowViewInfo::GetCellViewInfoByItem(TcxCustomGridTableItem* AItem) {
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell && cell->Column() == AItem) return cell;
  return nullptr;
}

int32_t TcxGridDataRowViewInfo::GetCellWidth(int32_t AIndex) {
  TcxGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  if (AIndex < 0 || AIndex >= header->Count()) return 0;
  // The first header cell also spans the level indents of the group rows, which are no part of the
  // data cell.
  return header->Items(AIndex)->RealWidth() - (AIndex == 0 ? TableViewInfo()->GetLevelIndentsWidth() : 0);
}

// With cells of 20 and 36 and a common height of 20, the row's cells are 36 high. Columns out of
// view are not measured, so they do not add to the height; those in view get their cells made here
// if they have none.
int32_t TcxGridDataRowViewInfo::GetCellsHeight() {
  const int32_t common = RowsViewInfo()->DataRowHeight();
  if (!RowsViewInfo()->HasVariableRecordHeight()) return common;
  TcxGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  // A view that decides cell heights may make rows lower than the common height.
  int32_t height = TableView()->OnGetCellHeight().Assigned() ? 0 : common;
  for (int32_t i = 0; i < CellCount() && i < header->Count(); ++i)
    if (IsCellVisible(i)) height = std::max(height, NeedCell(i)->CalculateHeight());
  return height;
}

int32_t TcxGridDataRowViewInfo::GetBaseHeight() { return GetCellsHeight() + (FPreview ? FPreview->CalculateHeight() : 0); }

// With AHeight given, the cells get what is left of it: 80 less a bottom part of 28, a preview of
// 16 and no details leaves 36. With -1 they are measured. The result does not go below 0, however
// small the height.
void TcxGridDataRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  // The cells sit under their column headers; the first one starts right of the level indents.
  TcxGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  // The preview band lies above or below the cells, from the level indents to the row's right edge.
  const int32_t previewHeight = FPreview ? FPreview->CalculateHeight() : 0;
  // The cells take what the row's height leaves (that height comes from the cache: measured once).
  const int32_t cellsHeight = std::max(
      AHeight == -1 ? GetCellsHeight() : AHeight - GetBottomPartHeight() - previewHeight - GetDetailsHeight(), 0);
  const bool previewOnTop = FPreview && TableView()->Preview()->Place() == ppTop;
  // The band begins right of the level indents and, with the preview on top, below it; the cells,
  // a preview underneath and the merging all take their place from it.
  FCellsAreaBounds = RECT{ContentIndent(), ATop + (previewOnTop ? previewHeight : 0), FBounds.right, 0};
  FCellsAreaBounds.bottom = FCellsAreaBounds.top + cellsHeight;
  if (FPreview)
    FPreview->Calculate(ContentIndent(), previewOnTop ? ATop : FCellsAreaBounds.bottom, FPreview->CalculateWidth(),
                        previewHeight);
  // Only the columns in view get cells; a cell whose column left the view goes.
  for (int32_t i = 0; i < CellCount() && i < header->Count(); ++i)
    if (IsCellVisible(i))
      CalculateCell(i, FCellsAreaBounds.top, cellsHeight);
    else
      FreeCell(i);
  // This area stands in for the cells and is visible just when the view has no visible columns.
  if (FCellsArea->Visible()) FCellsArea->CalculateFromRect(FCellsAreaBounds);
}

// The cells are asked first, then the preview, and the row itself last, since its bounds contain
// both of them.
TcxCustomGridHitTest* TcxGridDataRowViewInfo::GetHitTest(POINT P) {
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell && cell->Visible())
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
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell) cell->Offset(DX, DY);
  if (FPreview) FPreview->Offset(DX, DY);
  FCellsArea->Offset(DX, DY);
  // Moved before the columns are checked, because cells made below are placed by this rectangle.
  OffsetRect(&FCellsAreaBounds, DX, DY);
  // A vertical move cannot change which columns are in view, and a row not yet laid out gets its
  // cells in Calculate.
  if (DX == 0 || !Calculated()) return;
  // Sideways the header cells have moved already: columns that came into view get their cells, those that
  // left it lose theirs.
  const int32_t cellsHeight = FCellsAreaBounds.bottom - FCellsAreaBounds.top;
  for (int32_t i = 0; i < CellCount(); ++i)
    if (!IsCellVisible(i))
      FreeCell(i);
    else if (!Cells(i))
      CalculateCell(i, FCellsAreaBounds.top, cellsHeight);
}

bool TcxGridDataRowViewInfo::CanSize() { return TableView()->OptionsCustomize()->DataRowSizing(); }

// With a row of 60 whose cells take 20, the other parts are 40. A proposed 75 means cells of 35;
// if the check lets that stand, 75 comes back.
void TcxGridDataRowViewInfo::CheckRowHeight(int32_t& AHeight) {
  // The proposed full height becomes a cells height, checked as DataRowHeight would be, and back.
  const int32_t nonContent = GetHeight() - (FCellsAreaBounds.bottom - FCellsAreaBounds.top);
  int32_t data = AHeight - nonContent;
  data = std::max(data, 1);
  data = TableView()->OptionsView()->CheckDataRowHeight(data);
  AHeight = data + nonContent;
}

RECT TcxGridDataRowViewInfo::GetFocusRectBounds() {
  RECT r = inherited::GetFocusRectBounds();
  // An open detail lies inside the row's bounds but outside the focus frame.
  r.bottom -= GetDetailsHeight();
  // The grid lines are drawn after all rows: the frame keeps inside them, or they would cover its edges.
  TcxGridTableViewInfo* info = TableViewInfo();
  const TcxBorders lines = info->GetCellBorders(true);
  if (lines.Contains(bRight)) r.right -= info->GetGridLineWidth();
  if (lines.Contains(bBottom)) r.bottom -= info->GetGridLineWidth();
  return r;
}

// Sets the view's option, not this row alone: the height dragged on one row becomes the data row
// height of the view. RestoreRowHeight writes 0, which CalculateDataRowHeight takes as "use the
// default".
void TcxGridDataRowViewInfo::SetRowHeight(int32_t AHeight) {
  if (AHeight == GetHeight()) return;
  const int32_t nonContent = GetHeight() - (FCellsAreaBounds.bottom - FCellsAreaBounds.top);
  TableView()->OptionsView()->SetDataRowHeight(AHeight - nonContent);
}

void TcxGridDataRowViewInfo::RestoreRowHeight() { TableView()->OptionsView()->SetDataRowHeight(0); }

void TcxGridDataRowViewInfo::BeforeRecalculation() {
  // The row's own values are dropped first and then those of its parts, so that the next layout
  // reads their styles and texts anew.
  inherited::BeforeRecalculation();
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (cell) cell->BeforeRecalculation();
  FCellsArea->BeforeRecalculation();
  if (FPreview) FPreview->BeforeRecalculation();
}

// Merged cells.

void TcxGridDataCellViewInfo::BeforeDestruction() {
  // Merged cells refer to one another by bare pointers in both directions; they have to be taken
  // apart before one of them is freed, as when its column scrolls out of view.
  ResetCellMerging();
  inherited::BeforeDestruction();
}

// Undoes both halves of the link: the entry in this cell's list and the covered cell's pointer
// back.
void TcxGridDataCellViewInfo::Unmerge(TcxGridDataCellViewInfo* ACell) {
  FMergedCells.erase(std::remove(FMergedCells.begin(), FMergedCells.end(), ACell), FMergedCells.end());
  ACell->FMergingCell = nullptr;
}

// The new-item row lies apart from the other rows, so its cells neither cover others nor are
// covered.
bool TcxGridDataCellViewInfo::CanTakePartInMerging() {
  return !GridRecord()->IsNewItemRecord() && !dynamic_cast<TcxGridNewItemRowViewInfo*>(FRow);
}

bool TcxGridDataCellViewInfo::UsesCellMerging() {
  // An expanded row cannot begin a block, as its detail would lie between the cells; it can still
  // end one (CalculateCellMerging).
  return CanTakePartInMerging() && FColumn->UsesCellMerging() && !GridRecord()->GetExpanded();
}

// A merging cell lets its covered cells go; a covered one leaves its merging cell's list.
void TcxGridDataCellViewInfo::ResetCellMerging() {
  for (TcxGridDataCellViewInfo* cell : FMergedCells) cell->FMergingCell = nullptr;
  FMergedCells.clear();
  // The other half for a covered cell. A cell is on one side of a merge at a time, so for a given
  // cell one of the two steps finds nothing to do.
  if (FMergingCell) FMergingCell->Unmerge(this);
}

// Gathers the cells below with an equal value into a block with this one. For the values A, A, A,
// B the first cell covers the next two, those two return at once as they are merged already, and
// the fourth begins its own search. It depends on being called from the top row down.
void TcxGridDataCellViewInfo::CalculateCellMerging(int32_t ARowPosition) {
  if (IsMerged()) return;
  if (UsesCellMerging() && !GridViewInfo()->IsInternalUseInChain()) {
    TcxGridRowsViewInfo* rows = FRow->RowsViewInfo();
    const Variant value = GridRecord()->GetValue(FColumn->Index());
    const int32_t column = FColumn->VisibleIndex();
    for (int32_t i = ARowPosition + 1; i < rows->Count(); ++i) {
      auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(rows->Items(i));
      // A group row, a row not laid out or one with fewer cells ends the block: it may not reach
      // across any of them.
      if (!row || !row->Calculated() || column >= row->CellCount()) break;
      TcxGridDataCellViewInfo* cell = row->Cells(column);
      if (!cell || !cell->CanTakePartInMerging() ||
          !FColumn->CompareValuesForCellMerging(Properties(), value, cell->Properties(),
                                                cell->GridRecord()->GetValue(FColumn->Index())))
        break;
      // Both sides are noted together; Unmerge and ResetCellMerging count on the two agreeing.
      // Each cell is compared with the value of the first one, not with its neighbour's.
      FMergedCells.push_back(cell);
      cell->FMergingCell = this;
      // An expanded row may be the last of a block but nothing below its detail can join.
      if (cell->GridRecord()->GetExpanded()) break;
    }
  }
  // The block runs down to the last covered cell; a cell that merges no more gets its own height back.
  RECT r = Bounds();
  // For three rows of 20 starting at 0 the first cell's bottom moves from 20 to 60.
  if (IsMerging())
    r.bottom = FMergedCells.back()->Bounds().bottom;
  else if (r.bottom - r.top != FUnmergedHeight)
    r.bottom = r.top + FUnmergedHeight;
  else
    return;
  FBounds = r;
  // The text and the editor picture were laid out for the old height and have to be fitted to the
  // new bounds.
  Recalculate();
}

void TcxGridDataCellViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  // Remembered just while the cell covers nothing; later the bounds are those of the block, and
  // this is the height to go back to.
  if (!IsMerging()) FUnmergedHeight = Bounds().bottom - Bounds().top;
  // A new layout of a covered cell has the covering one laid out again, since that one paints the
  // block.
  if (IsMerged()) FMergingCell->Recalculate();
}

// Finds the covered cell whose record has the focus. The covering cell's own record goes first: if
// that is focused, the answer is null and the cell speaks for itself.
TcxGridDataCellViewInfo* TcxGridDataCellViewInfo::FocusedMergedCell() {
  TcxGridTableView* view = FRow->TableView();
  if (!IsMerging() || view->DrawRecordFocused(GridRecord())) return nullptr;
  for (TcxGridDataCellViewInfo* cell : FMergedCells)
    if (view->DrawRecordFocused(cell->GridRecord())) return cell;
  return nullptr;
}

// The block shows the focus of whichever of its cells has it. The call on the covered cell goes no
// deeper, because a covered cell covers nothing itself.
bool TcxGridDataCellViewInfo::IsFocused() {
  if (TcxGridDataCellViewInfo* cell = FocusedMergedCell()) return cell->IsFocused();
  return inherited::IsFocused();
}

// Whether the whole block is painted as selected. A cell that covers nothing, or whose own record
// is focused, answers for itself; in a block the covered cells can have a say.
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
  // With the focus on a covered row, that row's cell alone decides. Suppose rows 1 to 3 are merged
  // and row 2 is focused: the block looks as the cell of row 2 would.
  if (TcxGridDataCellViewInfo* cell = FocusedMergedCell()) return selected(cell);
  // Without a focused row in the block, one selected covered cell is enough under multi-select;
  // otherwise the first cell's own selection counts.
  return own || (multiSelect && anyCovered());
}

void TcxGridDataCellViewInfo::Invalidate() {
  if (!FMergingCell) {
    inherited::Invalidate();
    return;
  }
  // A covered cell has no picture of its own on screen, so the block that shows it is repainted
  // whole.
  RECT r = FMergingCell->Bounds();
  GridView()->InvalidateRect(r);
}

// Widens the row's area to the merged blocks its cells belong to. A row from 20 to 40 with a cell
// covered by a block from 0 to 60 reaches from 0 to 60, as that block has to be counted with it.
void TcxGridDataRowViewInfo::GetVisibleBounds(RECT& R) {
  inherited::GetVisibleBounds(R);
  for (TcxGridDataCellViewInfo* cell : FCells)
    if (!cell)
      continue;
    else if (cell->IsMerging())
      R.bottom = std::max(R.bottom, cell->Bounds().bottom);
    else if (cell->IsMerged()) {
      R.top = std::min(R.top, cell->MergingCell()->Bounds().top);
      R.bottom = std::max(R.bottom, cell->MergingCell()->Bounds().bottom);
    }
}

bool TcxGridRowsViewInfo::HasVariableRecordHeight() {
  // A fixed DataRowHeight turns measuring off again, unless the view has a cell-height event,
  // which can still give each row its own height.
  if (!inherited::HasVariableRecordHeight()) return false;
  return TableView()->OptionsView()->DataRowHeight() == 0 || TableView()->OnGetCellHeight().Assigned();
}

void TcxGridRowsViewInfo::CalculateCellMerging() {
  // The links of an earlier layout go first; rows are laid out from the top, and so are the blocks.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(Items(i)))
      for (int32_t j = 0; j < row->CellCount(); ++j)
        if (TcxGridDataCellViewInfo* cell = row->Cells(j)) cell->ResetCellMerging();
  // Left after the old links are gone, so that switching merging off in the last such column does
  // not leave blocks behind.
  if (!TableView()->HasCellMergingColumns()) return;
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* row = dynamic_cast<TcxGridDataRowViewInfo*>(Items(i)); row && row->Calculated())
      for (int32_t j = 0; j < row->CellCount(); ++j)
        if (TcxGridDataCellViewInfo* cell = row->Cells(j)) cell->CalculateCellMerging(i);
}

// Rows that draw cells let the cells paint their own background; the row's bitmap is for the case
// where the info text stands in their place.
void TcxGridDataRowPainter::DrawBackground() {
  if (!DrawsCells()) TcxCustomGridRowPainter::DrawBackground();
}

void TcxGridDataRowPainter::DrawRowContent() {
  if (DrawsCells()) DrawCells();
}

void TcxGridDataRowPainter::DrawCells() {
  auto* row = static_cast<TcxGridDataRowViewInfo*>(RowViewInfo());
  for (int32_t i = 0; i < row->CellCount(); ++i)
    if (TcxGridDataCellViewInfo* cell = row->Cells(i); cell && cell->Visible()) cell->Paint(Canvas());
  if (row->CellsArea()->Visible() && row->CellsArea()->Calculated()) row->CellsArea()->Paint(Canvas());
  if (row->Preview() && row->Preview()->GetHeight() > 0) row->Preview()->Paint(Canvas());
}

// The band of a row without cells.

TcxGridDataRowCellsAreaViewInfo::TcxGridDataRowCellsAreaViewInfo(TcxGridDataRowViewInfo* ARow)
    : TcxGridTableCellViewInfo(ARow->GridViewInfo(), ARow->GridRecord()), FRow(ARow) {
  // Fixed when the row is made; the row's layout, painting and this area's parameters then go by
  // it.
  SetVisible(CalculateVisible());
}

bool TcxGridDataRowCellsAreaViewInfo::CalculateVisible() { return FRow->TableView()->VisibleColumnCount() == 0; }

bool TcxGridDataRowCellsAreaViewInfo::HasBottomBorder() {
  TcxGridPreviewCellViewInfo* preview = FRow->Preview();
  // The area keeps its bottom line unless a preview of some height lies below and closes the row
  // instead.
  return !(preview && preview->CalculateHeight() != 0 && FRow->TableView()->Preview()->Place() != ppTop);
}

TcxBorders TcxGridDataRowCellsAreaViewInfo::GetBorders() {
  TcxBorders borders = FRow->TableViewInfo()->GetCellBorders(true);
  if (!HasBottomBorder()) borders.Exclude(bBottom);
  return borders;
}

TColor TcxGridDataRowCellsAreaViewInfo::GetBorderColor(TcxBorder ABorder) {
  (void)ABorder;
  return FRow->TableViewInfo()->GetGridLineColor();
}

int32_t TcxGridDataRowCellsAreaViewInfo::GetBorderWidth(TcxBorder ABorder) {
  (void)ABorder;
  return FRow->TableViewInfo()->GetGridLineWidth();
}

void TcxGridDataRowCellsAreaViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TcxGridTableView* view = FRow->TableView();
  // A null item asks about the record as a whole, as there is no column to ask about.
  view->Styles()->GetCellContentParams(GridRecord(), nullptr, view->DrawCellSelected(GridRecord(), nullptr, true, this),
                                       AParams);
}

// The new-item row.

bool TcxGridNewItemRowViewInfo::ShowsInfoText() { return !TableView()->DrawRecordFocused(GridRecord()); }

// The band at the very bottom of the new-item row, as high as NewItemRowSeparatorWidth.
// GetBottomPartHeight counts it in, which keeps the cells above it.
RECT TcxGridNewItemRowViewInfo::GetSeparatorBand() {
  RECT r = Bounds();
  r.top = r.bottom - BoundedExtent(TableView()->OptionsView()->NewItemRowSeparatorWidth());
  return r;
}

int32_t TcxGridNewItemRowViewInfo::GetBottomPartHeight() {
  return inherited::GetBottomPartHeight() + BoundedExtent(TableView()->OptionsView()->NewItemRowSeparatorWidth());
}

// The new-item row keeps the common height and measures no cells, even in a view whose other rows
// vary.
int32_t TcxGridNewItemRowViewInfo::GetCellsHeight() { return RowsViewInfo()->DataRowHeight(); }

bool TcxGridNewItemRowViewInfo::GetSelected() { return GridRecord()->GetSelected(); }

void TcxGridNewItemRowViewInfo::GetText(String& AText) {
  // The text is there while the row is not focused and disappears when it is. The painter chooses
  // between text and cells by exactly this.
  AText = ShowsInfoText() ? TranslateString(TableView()->OptionsView()->NewItemRowInfoText()) : String();
}

void TcxGridNewItemRowViewInfo::GetTextAreaBounds(RECT& R) {
  // Centred in what the rows area shows of the row, above the separator.
  R = Bounds();
  R.bottom = GetSeparatorBand().top;
  const RECT& visible = TableViewInfo()->RowsClientBounds();
  // Cut to what can be seen: a row from -50 to 500 in an area from 0 to 300 centres its text at
  // 150, and it stays there while the columns scroll.
  R.left = std::max(R.left, visible.left);
  R.right = std::min(R.right, visible.right);
}

void TcxGridNewItemRowViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsNewItemRowInfoText, GridRecord(), nullptr, AParams);
}

TcxCustomGridCellPainterClass TcxGridNewItemRowViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridNewItemRowPainter>();
}

// An empty info text also leads to the cells, so a view that sets none shows them in an unfocused
// row too.
bool TcxGridNewItemRowPainter::DrawsCells() { return ViewInfo()->Text().empty(); }

void TcxGridNewItemRowPainter::DrawSeparator() {
  auto* row = static_cast<TcxGridNewItemRowViewInfo*>(RowViewInfo());
  const RECT band = row->GetSeparatorBand();
  if (band.bottom <= band.top) return;
  TcxCustomLookAndFeelPainterClass painter = row->LookAndFeelPainter();
  // The band is drawn as an empty header section in the separator's colour: no text, no font, but
  // borders on all sides.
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
    // The text goes over the fill just made, so the brush is cleared for it and set solid again
    // afterwards for whoever paints next.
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

// The caption cell takes its size from the row, not the other way round: the row's height is
// settled first.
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

int32_t TcxGridGroupCellViewInfo::GetBorderWidth(TcxBorder ABorder) { return FRow->GetBorderWidth(ABorder); }

void TcxGridGroupCellViewInfo::GetBorderBounds(TcxBorder ABorder, RECT& R) {
  inherited::GetBorderBounds(ABorder, R);
  // The button's column is the level indent of the group's own rows: the line starts right of it, where
  // the separator under it starts too.
  if (ABorder == bBottom && !FRow->IsOffice11Style() && GridRecord()->GetExpanded())
    R.left = std::min(Bounds().left + FRow->LevelIndent(), R.right);
}

// The piece of the bottom line that GetBorderBounds leaves out under the expand button's column.
// With the cell at 18 and a level indent of 18 the line starts at 36, and this strip runs from 18
// to 36. It is empty if there is no bottom border or the line starts at the cell's edge.
RECT TcxGridGroupCellViewInfo::GetIndentBorderBounds() {
  if (!Borders().Contains(bBottom)) return RECT{};
  RECT line;
  GetBorderBounds(bBottom, line);
  const int32_t left = Bounds().left;
  if (line.left <= left) return RECT{};
  return RECT{left, line.top, line.left, line.bottom};
}

TcxAlignmentVert TcxGridGroupCellViewInfo::GetAlignmentVert() { return FRow->GetAlignmentVert(); }

void TcxGridGroupCellViewInfo::GetText(String& AText) { FRow->GetText(AText); }

void TcxGridGroupCellViewInfo::GetTextAreaBounds(RECT& R) { FRow->GetTextAreaBounds(R); }

// Text, colours and borders are all asked of the row, so the caption cell and its row cannot
// differ in their look.
void TcxGridGroupCellViewInfo::GetViewParams(TcxViewParamsRec& AParams) { FRow->GetViewParams(AParams); }

bool TcxGridGroupCellViewInfo::HasCustomDraw() { return FRow->TableView()->OnCustomDrawGroupCell.Assigned(); }

bool TcxGridGroupCellViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  // The inherited handlers go first and the group cell event follows if they did not finish the
  // drawing.
  bool done = inherited::DoCustomDraw(ACanvas);
  if (!done) FRow->TableView()->FireCustomDrawGroupCell(ACanvas, this, done);
  return done;
}

TcxCustomGridCellPainterClass TcxGridGroupCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridGroupCellPainter>();
}

// Paints the caption as one line with an ellipsis. The background is filled within the content
// bounds alone, because the borders are drawn separately afterwards.
void TcxGridGroupCellPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  TcxCustomGridCellViewInfo* cell = ViewInfo();
  if (!DrawBackgroundBitmap(Canvas(), cell->ContentBounds())) {
    Canvas()->SetBrushColor(cell->Params().Color);
    Canvas()->FillRect(cell->ContentBounds());
  }
  DrawBorders();
  Canvas()->SetFont(cell->Params().Font);
  Canvas()->Font()->SetColor(cell->Params().TextColor);
  Canvas()->Brush()->SetStyle(bsClear);
  // The Office11 look puts the caption at the bottom of its taller cell, the standard look centres
  // it.
  const uint32_t vert = cell->AlignmentVert() == vaBottom ? tfAlignBottom : cell->AlignmentVert() == vaTop ? tfAlignTop
                                                                                                        : tfAlignVCenter;
  Canvas()->DrawText(cell->Text(), cell->TextAreaBounds(), tfAlignLeft | vert | tfSingleLine | tfShowEndEllipsis);
  Canvas()->Brush()->SetStyle(bsSolid);
}

// The strip without a line would keep whatever was there before. It gets the indent background of
// this group's level, so that it joins the indents of the rows below.
void TcxGridGroupCellPainter::DrawBorders() {
  inherited::DrawBorders();
  auto* cell = static_cast<TcxGridGroupCellViewInfo*>(ViewInfo());
  const RECT strip = cell->GetIndentBorderBounds();
  if (strip.right > strip.left && strip.bottom > strip.top)
    TcxCustomGridRowPainter::DrawIndentBackground(Canvas(), cell->RowViewInfo(), cell->RowViewInfo()->Level(), strip);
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

// CellBounds is cut out of the row's finished bounds, so the caption cell follows the inherited
// layout.
void TcxGridGroupRowViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(ALeft, ATop, AWidth, AHeight);
  FGroupCell->CalculateFromRect(CellBounds());
}

void TcxGridGroupRowViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  FGroupCell->Offset(DX, DY);
}

TcxGridGroupRow* TcxGridGroupRowViewInfo::GroupRow() const { return static_cast<TcxGridGroupRow*>(GridRecord()); }

// The row without its level indents and bottom part: a row from 0 to 400 and 100 to 130, one
// indent of 18 and a bottom part of 4, gives 18 to 400 and 100 to 126.
RECT TcxGridGroupRowViewInfo::CellBounds() {
  RECT r = FBounds;
  r.left = ContentIndent();
  r.bottom -= GetBottomPartHeight();
  return r;
}

int32_t TcxGridGroupRowViewInfo::GetBaseHeight() { return RowsViewInfo()->GroupRowHeight(); }

bool TcxGridGroupRowViewInfo::IsOffice11Style() { return TableView()->OptionsView()->GroupRowStyle() == grsOffice11; }

void TcxGridGroupRowViewInfo::CalculateExpandButtonBounds() {
  // The button is centred in the first level indent of the caption cell; in the Office11 look, beside the
  // caption's line at the bottom of the cell (the line as high as a group row without the doubling).
  RECT area = CellBounds();
  if (IsOffice11Style()) {
    area.bottom -= GetBorderWidth(bBottom);
    // The default height for the minimum case includes the line's width, which is taken off again
    // as the line has already been removed from the area. The clamp keeps the button in the cell
    // when the row has been made lower than that.
    area.top = std::max(area.top, area.bottom - (RowsViewInfo()->CalculateGroupRowDefaultHeight(true) -
                                                 RowsViewInfo()->GetGroupRowSeparatorWidth()));
  }
  const int32_t extent = LookAndFeelPainter()->ExpandButtonExtent();
  // With the area at 18, an indent of 18 and a button of 9 the button starts at 18 + 4 = 22; in a
  // cell 21 high it starts 6 below the top.
  const int32_t left = area.left + (LevelIndent() - extent) / 2;
  const int32_t top = area.top + (area.bottom - area.top - extent) / 2;
  FExpandButtonBounds = RECT{left, top, left + extent, top + extent};
}

TcxBorders TcxGridGroupRowViewInfo::GetBorders() {
  // The borders of a rightmost cell; the Office11 look always closes the caption with its group line.
  TcxBorders borders = TableViewInfo()->GetCellBorders(true);
  if (IsOffice11Style()) borders.Include(bBottom);
  return borders;
}

TColor TcxGridGroupRowViewInfo::GetBorderColor(TcxBorder ABorder) {
  if (ABorder == bBottom && IsOffice11Style()) return Office11GroupLineColor();
  return TableViewInfo()->GetGridLineColor();
}

int32_t TcxGridGroupRowViewInfo::GetBorderWidth(TcxBorder ABorder) {
  // The group line has its own width, which the row's default height includes as well; the other
  // borders are as wide as the grid lines.
  if (ABorder == bBottom && IsOffice11Style()) return RowsViewInfo()->GetGroupRowSeparatorWidth();
  return TableViewInfo()->GetGridLineWidth();
}

TcxAlignmentVert TcxGridGroupRowViewInfo::GetAlignmentVert() { return IsOffice11Style() ? vaBottom : vaCenter; }

void TcxGridGroupRowViewInfo::GetText(String& AText) {
  AText = GroupRow()->DisplayCaption();
  // The grouped column's display-text event may change the caption too.
  if (TcxGridColumn* column = GroupRow()->GroupedColumn(); column && column->OnGetDisplayText.Assigned())
    AText = column->DoGetDisplayText(GridRecord(), AText);
}

void TcxGridGroupRowViewInfo::GetTextAreaBounds(RECT& R) {
  // The caption inside the cell's borders, clear of the expand button.
  R = FGroupCell->ContentBounds();
  // Two pixels of room inside the content: an area from 18 starts at 20, and at 38 once an
  // expandable row has given a level indent of 18 to its button.
  InflateRect(&R, -2, -2);
  if (GridRecord()->GetExpandable()) R.left += LevelIndent();
}

// The Office11 look closes each caption with its group line, so no separator band is added and the
// row's bottom part is lower by it.
bool TcxGridGroupRowViewInfo::HasSeparator() { return !IsOffice11Style() && inherited::HasSeparator(); }

RECT TcxGridGroupRowViewInfo::GetSeparatorBounds() {
  RECT r = inherited::GetSeparatorBounds();
  // Under an expanded group the separator starts one level further in, where the group's own rows
  // begin: at 36 instead of 18 with an indent of 18. The clamp holds it inside a very narrow row.
  if (r.bottom > r.top && GridRecord()->GetExpanded()) r.left = std::min(r.left + LevelIndent(), r.right);
  return r;
}

// What the shortened separator leaves open on its left, from 18 to 36 in that case. A collapsed
// group, or one without a separator, leaves nothing and answers an empty rectangle.
RECT TcxGridGroupRowViewInfo::GetIndentSeparatorBounds() {
  RECT band = inherited::GetSeparatorBounds();
  const RECT separator = GetSeparatorBounds();
  if (band.bottom <= band.top || separator.left <= band.left) return RECT{};
  band.right = separator.left;
  return band;
}

RECT TcxGridGroupRowViewInfo::GetFocusRectBounds() {
  RECT r = inherited::GetFocusRectBounds();
  // The frame ends with the caption cell and leaves out the footers a collapsed group may carry.
  r.bottom = FGroupCell->Bounds().bottom;
  return r;
}

bool TcxGridGroupRowViewInfo::CanSize() { return TableView()->OptionsCustomize()->GroupRowSizing(); }

// With a bottom part of 4 a proposed height of 50 is checked as a caption of 46. A proposal lower
// than the bottom part is checked as 1.
void TcxGridGroupRowViewInfo::CheckRowHeight(int32_t& AHeight) {
  // The proposed full height becomes a caption height, checked as GroupRowHeight would be, and back.
  const int32_t nonContent = GetBottomPartHeight();
  int32_t data = std::max(AHeight - nonContent, 1);
  data = TableView()->OptionsView()->CheckGroupRowHeight(data);
  AHeight = data + nonContent;
}

void TcxGridGroupRowViewInfo::SetRowHeight(int32_t AHeight) {
  if (AHeight == GetHeight()) return;
  // This changes the option for all group rows of the view, and the row's own footers and
  // separator must not be counted into it.
  TableView()->OptionsView()->SetGroupRowHeight(AHeight - GetBottomPartHeight());
}

void TcxGridGroupRowViewInfo::RestoreRowHeight() { TableView()->OptionsView()->SetGroupRowHeight(0); }

void TcxGridGroupRowViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TcxGridTableView* view = TableView();
  // The view's group event (asked with the row's own level), then its slot, then the defaults.
  view->Styles()->ResolveGroupParams(GridRecord(), -1, AParams);
  // Selection replaces the two colours after the style has been resolved, so the group's font
  // survives it.
  if (view->DrawCellSelected(GridRecord(), nullptr, true, FGroupCell)) {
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
  // Other footers follow the common rule. An expanded group does not show its own here: the last
  // row of the group carries it.
  return inherited::HasFooter(AIndex);
}

TBitmap* TcxGridGroupRowViewInfo::GetBackgroundBitmap() { return RowsViewInfo()->GetGroupBackgroundBitmap(); }

TcxCustomGridCellPainterClass TcxGridGroupRowViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridGroupRowPainter>();
}

void TcxGridGroupRowPainter::DrawRowContent() {
  // The caption; its expand button follows in the record's painting.
  static_cast<TcxGridGroupRowViewInfo*>(RowViewInfo())->GroupCell()->Paint(Canvas());
}

void TcxGridGroupRowPainter::DrawSeparator() {
  auto* row = static_cast<TcxGridGroupRowViewInfo*>(RowViewInfo());
  const RECT indent = row->GetIndentSeparatorBounds();
  // The open piece on the left gets the indent's background first; the inherited call then draws
  // the shortened separator beside it.
  if (indent.right > indent.left && indent.bottom > indent.top) DrawIndentBackground(row->Level(), indent);
  inherited::DrawSeparator();
}

// The rows view info.

TBitmap* TcxGridRowsViewInfo::GetGroupBackgroundBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbGroup);
}

TcxGridRowsViewInfo::TcxGridRowsViewInfo(TcxGridTableViewInfo* AGridViewInfo) : TcxCustomGridRecordsViewInfo(AGridViewInfo) {}

TcxGridRowsViewInfo::~TcxGridRowsViewInfo() {
  // The new-item row is kept apart from the items made per position, so it is freed here.
  if (FNewItemRow) FNewItemRow->Free();
}

bool TcxGridRowsViewInfo::HasNewItemRow() { return ViewData()->HasNewItemRecord() && ViewData()->NewItemRecord(); }

RECT TcxGridRowsViewInfo::GetContentBounds() {
  RECT r = inherited::GetContentBounds();
  // With the new-item row 30 high the other rows start 30 below the top of the area. Its height
  // has to be known by then, which is why CalculateBounds lays it out first.
  if (FNewItemRow) r.top += FNewItemRow->GetHeight();
  return r;
}

TcxCustomGridHitTest* TcxGridRowsViewInfo::GetHitTest(POINT P) {
  if (TcxCustomGridHitTest* hitTest = inherited::GetHitTest(P)) return hitTest;
  // The new-item row is asked after the other records, and just once it has been laid out.
  return FNewItemRow && FNewItemRow->Calculated() ? FNewItemRow->GetHitTest(P) : nullptr;
}

TcxCustomGridRecordViewInfo* TcxGridRowsViewInfo::GetRecordViewInfo(TcxCustomGridRecord* ARecord) {
  // It is not among the items either, so a search by record has to test for it separately.
  if (FNewItemRow && ARecord && ARecord == FNewItemRow->GridRecord()) return FNewItemRow;
  return inherited::GetRecordViewInfo(ARecord);
}

TcxGridTableViewInfo* TcxGridRowsViewInfo::TableViewInfo() const { return static_cast<TcxGridTableViewInfo*>(GridViewInfo()); }
TcxGridTableView* TcxGridRowsViewInfo::TableView() const { return TableViewInfo()->GridView(); }

int32_t TcxGridRowsViewInfo::DataWidth() { return TableViewInfo()->DataWidth(); }

int32_t TcxGridRowsViewInfo::AdjustRecordHeight(int32_t AHeight) {
  // A content height of 20 becomes 21 with horizontal lines of 1, and stays 20 without them. The
  // cells draw that line inside their own bounds.
  return HasHorzGridLines(TableView()) ? AHeight + TableViewInfo()->GetGridLineWidth() : AHeight;
}

// The height that fits every visible column in its own font, measured without a record, so that
// styles depending on a single record do not count.
int32_t TcxGridRowsViewInfo::CalculateDataRowDefaultHeight() {
  TcxGridTableView* view = TableView();
  int32_t result = 0;
  if (view->VisibleColumnCount() > 0) {
    // Each column's editor says how high it shows an empty value in its content font; a column without
    // an editor shows plain text.
    for (int32_t i = 0; i < view->VisibleColumnCount(); ++i) {
      TcxGridColumn* column = view->VisibleColumns(i);
      TcxViewParamsRec params;
      view->Styles()->GetDataCellParams(nullptr, column, params);
      int32_t height = column->CalculateDefaultCellHeight(GridViewInfo()->Canvas(), params.Font);
      // A column whose editor gives no height is taken as plain text: the font's height plus four
      // pixels of room.
      if (height == 0) height = GridViewInfo()->GetFontHeight(params.Font) + 4;
      result = std::max(result, height);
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
  const int32_t assigned = BoundedExtent(TableView()->OptionsView()->DataRowHeight());
  // An assigned height works as a lower bound: 30 is used against a default of 21, while 15 is
  // raised to 21 so that no cell is cut off.
  return assigned != 0 ? std::max(assigned, defaultHeight) : defaultHeight;
}

int32_t TcxGridRowsViewInfo::CalculateGroupRowDefaultHeight(bool AIsMinHeight) {
  TcxGridTableView* view = TableView();
  TcxViewParamsRec params;
  view->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsGroup, nullptr, nullptr, params);
  // With a font of 16 and a button of 9 this is 20. The standard look adds its grid line. The
  // Office11 look doubles it to 40 and adds the group line of 2, or gives 22 when the minimum is
  // asked for.
  int32_t result =
      std::max(GridViewInfo()->GetFontHeight(params.Font), view->LookAndFeelPainter()->ExpandButtonExtent()) + 4;
  if (view->OptionsView()->GroupRowStyle() == grsOffice11) {
    if (!AIsMinHeight) result *= 2;
    return result + GetGroupRowSeparatorWidth();
  }
  return AdjustRecordHeight(result);
}

int32_t TcxGridRowsViewInfo::GetGroupRowSeparatorWidth() {
  return TableView()->OptionsView()->GroupRowStyle() == grsOffice11 ? 2 : 0;
}

int32_t TcxGridRowsViewInfo::CalculateGroupRowHeight() {
  const int32_t assigned = BoundedExtent(TableView()->OptionsView()->GroupRowHeight());
  // Unlike the data rows, an assigned height is taken as it stands, with no default as a lower
  // bound.
  return assigned != 0 ? assigned : CalculateGroupRowDefaultHeight(false);
}

// The bottom grid line that closes the grid: with vertical grid lines only, the cells draw no bottom
// borders, so the last row draws one unless a separator band already closes it.
bool TcxGridRowsViewInfo::HasLastHorzGridLine(TcxCustomGridRowViewInfo* ARow) {
  if (TableView()->OptionsView()->GridLines() != glVertical) return false;
  // Asked without a row, the answer goes by the view's option alone.
  return ARow ? ARow->SeparatorWidth() == 0 : TableView()->OptionsView()->RowSeparatorWidth() == 0;
}

RECT TcxGridRowsViewInfo::GetBounds() {
  RECT r = TableViewInfo()->RowsClientBounds();
  auto* controller = TableViewInfo()->Controller();
  // Scrolling to the right moves the rows' left edge out of the area: a client left of 10 and a
  // LeftPos of 50 give -40. The right edge follows from the data width, so the bounds may be wider
  // than what is seen. Without a controller nothing is scrolled.
  r.left -= controller ? controller->LeftPos() : 0;
  r.right = r.left + DataWidth();
  return r;
}

// Each step uses the one before: the common row heights, the area, the new-item row at its top,
// the content below that, the rows placed in it, and the merging of their finished cells.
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

// Lays out rows until the area is full and returns how many fit entirely. In an area of 100 with
// rows of 30, four rows are laid out, the fourth ending at 120, and the answer is 3. Merging and
// painting therefore go by Calculated, not by this count.
int32_t TcxGridRowsViewInfo::CalculateVisibleCount() {
  // No top record means there are no rows to place.
  if (GridViewInfo()->TopRecordIndex() == -1) return 0;
  const int32_t maxCount = GetMaxCount();
  int32_t fully = 0;
  int32_t top = FContentBounds.top;
  for (int32_t position = 0; position < maxCount; ++position) {
    TcxCustomGridRecordViewInfo* row = Items(position);
    // The room left for this row, noted before the row is laid out.
    FRestHeight = FContentBounds.bottom - top;
    // A row that was kept from before and still has its layout is not measured again.
    if (!row->Calculated()) row->CalculateAt(GetItemLeftBound(), top);
    top = row->Bounds().bottom;
    if (top > FContentBounds.bottom) break;
    ++fully;
    // A row that ends exactly at the bottom counts as whole, and no further row is begun below the
    // edge.
    if (top == FContentBounds.bottom) break;
  }
  // A rows area lower than one row still shows that row whole as far as paging goes.
  if (fully == 0 && Count() > 0) fully = 1;
  return fully;
}

TcxCustomGridRecordViewInfo* TcxGridRowsViewInfo::CreateRecordViewInfo(TcxCustomGridRecord* ARecord) {
  // The group and master kinds are picked out first; any other record gets a plain data row.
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
  // The pen must be out of the device context before it is deleted, because GDI does not free an
  // object that is still selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TcxGridRowsPainter::Paint() {
  auto* rows = static_cast<TcxGridRowsViewInfo*>(ViewInfo());
  // The data cells hand their border lines over while they paint; they are drawn together at the end.
  std::vector<RECT> lines;
  // The list lives on this stack frame. The scope exit takes it back even if a handler throws, so
  // a later painting of a cell cannot add to a list that is gone.
  rows->SetGridLines(&lines);
  ScopeExit stopGathering([&] { rows->SetGridLines(nullptr); });
  if (rows->NewItemRow() && rows->NewItemRow()->Calculated()) rows->NewItemRow()->Paint(Canvas());
  for (int32_t i = 0; i < ViewInfo()->Count(); ++i) {
    TcxCustomGridRecordViewInfo* row = ViewInfo()->Items(i);
    // Items can exist without a layout, for instance when they were made on demand past the last
    // row shown; those have no valid bounds to paint in.
    if (row->Calculated()) row->Paint(Canvas());
  }
  // Drawn after all rows, so that no cell's background covers a neighbour's line.
  DrawGridLines(lines, rows->TableViewInfo()->GetGridLineColor());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridFooterCellViewInfo)
RTL_DEFINE_CLASS(TcxGridFooterCellPainter)
RTL_DEFINE_CLASS(TcxGridFooterViewInfo)
RTL_DEFINE_CLASS(TcxGridRowFooterViewInfo)
RTL_DEFINE_CLASS(TcxGridRowFooterCellViewInfo)
RTL_DEFINE_CLASS(TcxGridFooterPainter)
RTL_DEFINE_CLASS(TcxCustomGridRowViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridRowPainter)
RTL_DEFINE_CLASS(TcxGridTableCellViewInfo)
RTL_DEFINE_CLASS(TcxGridTableDataCellViewInfo)
RTL_DEFINE_CLASS(TcxGridTableDataCellPainter)
RTL_DEFINE_CLASS(TcxGridDataCellViewInfo)
RTL_DEFINE_CLASS(TcxGridDataRowCellsAreaViewInfo)
RTL_DEFINE_CLASS(TcxGridPreviewCellViewInfo)
RTL_DEFINE_CLASS(TcxGridDataCellPainter)
RTL_DEFINE_CLASS(TcxGridDataRowViewInfo)
RTL_DEFINE_CLASS(TcxGridDataRowPainter)
RTL_DEFINE_CLASS(TcxGridNewItemRowViewInfo)
RTL_DEFINE_CLASS(TcxGridNewItemRowPainter)
RTL_DEFINE_CLASS(TcxGridGroupCellViewInfo)
RTL_DEFINE_CLASS(TcxGridGroupCellPainter)
RTL_DEFINE_CLASS(TcxGridGroupRowViewInfo)
RTL_DEFINE_CLASS(TcxGridGroupRowPainter)
RTL_DEFINE_CLASS(TcxGridRowsViewInfo)
RTL_DEFINE_CLASS(TcxGridRowsPainter)
RTL_DEFINE_CLASS(TcxGridPreviewHitTest)
