// The table view's header: header areas (filter button, sort mark, glyph), column header cells, the
// header row and the group-by box.
#include "ui/grid/cxGridTableHeaders.h"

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
#include "ui/grid/cxGridTableViewInfo.h"
#include "ui/grid/detail/TableCellCustomDraw.h"

// ---- column containers -------------------------------------------------------------------------------------------

// ---- header areas ------------------------------------------------------------------------------------------------

TcxGridColumnHeaderAreaViewInfo::TcxGridColumnHeaderAreaViewInfo(TcxGridColumnHeaderViewInfo* AColumnHeaderViewInfo)
    : TcxCustomGridViewCellViewInfo(AColumnHeaderViewInfo->GridViewInfo()),
      FColumnHeaderViewInfo(AColumnHeaderViewInfo) {}

TcxGridColumn* TcxGridColumnHeaderAreaViewInfo::Column() const { return FColumnHeaderViewInfo->Column(); }

// Hands the column and its container's kind to a column hit test, so a hit on a small area still
// tells which cell it belongs to. The cast lets hit tests of other classes pass with only the
// inherited data.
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
  // Only a left double click is handled here. A plain press returns false at once, without going
  // through the inherited handler.
  if (AButton != mbLeft || !AShift.Contains(ssDouble)) return false;
  // The new width recalculates the header, this area included: keep what is needed.
  TcxGridTableView* view = ColumnHeaderViewInfo()->GridView();
  TcxGridColumn* column = Column();
  // The width is changed first and the event fired after it, so a handler of the size change reads
  // the new width. Both calls go through the locals taken above.
  column->ApplyBestFit();
  view->FireColumnSizeChanged(column);
  return true;
}

namespace {
// With constinit the hooks are initialised before any dynamic initialiser runs, so another unit
// may install its functions during start-up without a later constructor wiping them out.
constinit TcxGridFilterPopupHooks GridFilterPopupHooksValue;
}  // namespace

// Returns the one shared set by reference, to be filled in by whoever supplies the popup. Each
// hook is tested before it is called, so an unset one turns its step off.
TcxGridFilterPopupHooks& GridFilterPopupHooks() { return GridFilterPopupHooksValue; }

// The hook hears of the button before the inherited teardown starts, while the object is still
// whole, so that a popup tied to it can let go of the pointer.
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
  // The popup opens only when the inherited handler took the press. The result was stored before
  // this call, so no member of the button is read after the popup code has run.
  if (result && AButton == mbLeft) DropDown();
  return result;
}

bool TcxGridColumnHeaderFilterButtonViewInfo::Active() { return Column()->Filtered(); }

// An open drop-down keeps the button looking pressed wherever the mouse goes. Only with the popup
// closed do the pressed and hot states decide.
TcxButtonState TcxGridColumnHeaderFilterButtonViewInfo::PaintState() {
  if (FDroppedDown || State() == gcsPressed) return cxbsPressed;
  return State() == gcsHot ? cxbsHot : cxbsNormal;
}

void TcxGridColumnHeaderFilterButtonViewInfo::DropDown() {
  if (!GridFilterPopupHooksValue.DropDown) return;
  // The flag is set and the repaint requested before the hook runs. A hook that opens and closes
  // the popup within the call ends in PopupClosed, and setting the flag afterwards would leave the
  // button pressed for good.
  FDroppedDown = true;
  Invalidate();
  GridFilterPopupHooksValue.DropDown(this);
}

// Takes the horizontal span from the whole header cell and the vertical one from the button. With
// a cell from x 100 to 220 and a button from y 4 to 20, the result is (100, 4, 220, 20).
void TcxGridColumnHeaderFilterButtonViewInfo::GetOwnerBounds(RECT& R) {
  const RECT& cell = ColumnHeaderViewInfo()->Bounds();
  R = RECT{cell.left, Bounds().top, cell.right, Bounds().bottom};
}

TcxCustomGridTableItem* TcxGridColumnHeaderFilterButtonViewInfo::GetItem() { return Column(); }

// The counterpart of DropDown: until it is called after a popup closes, PaintState goes on
// returning the pressed look.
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

// The glyph is used without a null test here and in the width below. CheckAreas makes this area
// only when HasGlyph has found a bitmap that is not empty.
int32_t TcxGridColumnHeaderGlyphViewInfo::CalculateHeight() { return Column()->HeaderGlyph()->Height(); }
int32_t TcxGridColumnHeaderGlyphViewInfo::CalculateWidth() { return Column()->HeaderGlyph()->Width(); }
TAlignment TcxGridColumnHeaderGlyphViewInfo::GetAlignmentHorz() { return Column()->HeaderGlyphAlignmentHorz(); }
TcxAlignmentVert TcxGridColumnHeaderGlyphViewInfo::GetAlignmentVert() { return Column()->HeaderGlyphAlignmentVert(); }

TcxCustomGridCellPainterClass TcxGridColumnHeaderGlyphViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridColumnHeaderGlyphPainter>();
}

void TcxGridColumnHeaderFilterButtonPainter::Paint() {
  // The cast relies on GetPainterClass of the button's view info, which names this painter. The
  // same pairing holds for the other painters here.
  auto* info = static_cast<TcxGridColumnHeaderFilterButtonViewInfo*>(ViewInfo());
  if (!Canvas()->RectVisible(info->Bounds())) return;
  info->LookAndFeelPainter()->PaintFilterDropDownButton(Canvas(), info->Bounds(), info->PaintState(), info->Active());
}

void TcxGridColumnHeaderSortingMarkPainter::Paint() {
  auto* info = static_cast<TcxGridColumnHeaderAreaViewInfo*>(ViewInfo());
  if (!Canvas()->RectVisible(info->Bounds())) return;
  // The painter gets a yes or no: ascending, or anything else. An unsorted column does not come
  // into it when the areas are up to date, since HasSortingMark then gives the cell no mark.
  info->LookAndFeelPainter()->PaintSortingMark(Canvas(), info->Bounds(), info->Column()->SortOrder() == soAscending);
}

void TcxGridColumnHeaderGlyphPainter::Paint() {
  auto* info = static_cast<TcxGridColumnHeaderAreaViewInfo*>(ViewInfo());
  if (!Canvas()->RectVisible(info->Bounds())) return;
  // The bitmap goes to the top left corner of the area. No scaling is asked for, because the area
  // took its width and height from the same bitmap.
  Canvas()->DrawBitmapGlyph(info->Bounds().left, info->Bounds().top, info->Column()->HeaderGlyph(), true, clNone);
}

// ---- column header cells ---------------------------------------------------------------------------------------------

TcxGridColumnHeaderViewInfo::TcxGridColumnHeaderViewInfo(TcxGridColumnContainerViewInfo* AContainer,
                                                         TcxGridColumn* AColumn)
    : TcxCustomGridViewCellViewInfo(AContainer->GridViewInfo()), FContainer(AContainer), FColumn(AColumn) {
  // A cell in the group-by box stands alone and gets no neighbours. Elsewhere the first visible
  // column lacks a left neighbour and the last a right one, so with three columns the middle one
  // has both and a single column has none.
  if (AContainer->GetKind() == ccGroupByBox) return;
  TcxGridTableView* view = AContainer->TableView();
  if (view->VisibleColumnCount() > 0) {
    if (AColumn != view->VisibleColumns(0)) FNeighbors.Include(bLeft);
    if (AColumn != view->VisibleColumns(view->VisibleColumnCount() - 1)) FNeighbors.Include(bRight);
  }
}

TcxGridColumnHeaderViewInfo::~TcxGridColumnHeaderViewInfo() {
  // The cell owns its areas: CheckAreas creates them and frees those no longer needed, and the
  // rest go here.
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas) area->Free();
}

TcxGridTableView* TcxGridColumnHeaderViewInfo::GridView() const { return FContainer->TableView(); }

bool TcxGridColumnHeaderViewInfo::HasCustomDraw() {
  return FColumn->OnCustomDrawHeader.Assigned() || GridView()->OnCustomDrawColumnHeader.Assigned();
}

// The column's event comes first, and the view's is fired only if the column's did not report the
// drawing as done.
bool TcxGridColumnHeaderViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  FColumn->FireCustomDrawHeader(ACanvas, this, done);
  if (!done) GridView()->FireCustomDrawColumnHeader(ACanvas, this, done);
  return done;
}

bool TcxGridColumnHeaderViewInfo::HasSortingMark() { return FColumn->SortOrder() != soNone; }

// Only cells of the header row get a sizing edge. The same column shown in the group-by box cannot
// be sized there.
bool TcxGridColumnHeaderViewInfo::HasHorzSizingEdge() {
  return FContainer->GetKind() == ccHeader && FColumn->CanHorzSize();
}

bool TcxGridColumnHeaderViewInfo::HasFilterButton() { return FColumn->CanFilter(true); }

bool TcxGridColumnHeaderViewInfo::HasGlyph() { return FColumn->HeaderGlyph() && !FColumn->HeaderGlyph()->Empty(); }

template <class T>
T* TcxGridColumnHeaderViewInfo::FindArea() const {
  // Gives the first area of the type asked for, derived types included, or null. CheckAreas adds
  // at most one area of each kind, so the first match is the one wanted.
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
  // An empty rectangle stands for no mark. The header painter tests for it by comparing right with
  // left.
  return mark ? mark->Bounds() : RECT{};
}

void TcxGridColumnHeaderViewInfo::CheckAreas() {
  // One bit for each kind of area: a sizable, sorted column without filter button or glyph gives 1
  // | 4 = 5.
  const uint8_t kinds = static_cast<uint8_t>((HasHorzSizingEdge() ? 1 : 0) | (HasFilterButton() ? 2 : 0) |
                                             (HasSortingMark() ? 4 : 0) | (HasGlyph() ? 8 : 0));
  // Nothing is rebuilt while the same kinds are wanted and the list agrees with them on being
  // empty or not. This keeps the area objects, and with them the button's dropped-down flag,
  // through repeated layouts.
  if (kinds == FAreaKinds && !FAreas.empty() == (kinds != 0)) return;
  // A kept area (the filter button a drop-down is tied to) survives when only others come or go.
  std::vector<TcxGridColumnHeaderAreaViewInfo*> old;
  old.swap(FAreas);
  // Moves the area of one kind over from the old list, or makes a new one. The old slot is nulled
  // so that the loop at the end frees only what was not taken. Going from kinds 5 to 7 keeps the
  // sizing edge and the mark and creates just the filter button.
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
  // The order of these calls is the order of the areas. Hit testing asks the sizing edge first,
  // and in the layout areas with the same alignment are set from the cell's side inwards, so a
  // right-aligned filter button would stand outside a right-aligned sorting mark.
  take(1, TcxGridColumnHeaderHorzSizingEdgeViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderHorzSizingEdgeViewInfo>(this); });
  take(2, TcxGridColumnHeaderFilterButtonViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderFilterButtonViewInfo>(this); });
  take(4, TcxGridColumnHeaderSortingMarkViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderSortingMarkViewInfo>(this); });
  take(8, TcxGridColumnHeaderGlyphViewInfo::StaticClass(),
       [this] { return New<TcxGridColumnHeaderGlyphViewInfo>(this); });
  // Whatever is left in the old list is of a kind the cell no longer has.
  for (TcxGridColumnHeaderAreaViewInfo* area : old)
    if (area) area->Free();
  FAreaKinds = kinds;
}

// Places the areas one after another, each cutting its share off the text rectangle, and leaves
// the rest to the caption. With text from 4 to 104 and a right-aligned area 16 wide, the area gets
// 88 to 104 and the caption 4 to 86, after the gap of 2.
void TcxGridColumnHeaderViewInfo::CalculateAreas() {
  const RECT cell = Bounds();
  RECT text = ContentBounds();
  bool areaLeft = false, areaRight = false;
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas) {
    const bool space = area->OccupiesSpace();
    // An area that takes space is placed in what the earlier ones left of the content. One that
    // does not is placed over the whole cell and leaves the caption's room alone.
    const RECT start = space ? text : cell;
    int32_t width = area->CalculateWidth(), height = area->CalculateHeight();
    RECT r = start;
    // A width of 0 means the area spans its starting rectangle from side to side, and a height of
    // 0 does the same from top to bottom.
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
            // With a start of 0 to 100, an area 10 wide and a caption of 30, 60 pixels are free:
            // the area gets 30 to 40 and the caption 40 to 70. When the two do not fit, free is
            // negative and is taken as 0, so the area never begins left of its start.
            r.left = start.left + std::max(free, 0) / 2;
            r.right = r.left + width;
            text.left = r.right;
            text.right = std::min(text.right, r.right + textWidth);
          } else {
            // Here the area is centred by itself and the text rectangle is not changed.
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
  // The gap of 2 is added once for a side, however many areas stand there. GetBestFitWidth counts
  // it the same way, and the header painter looks for it to tell that the mark is right beside the
  // caption.
  if (areaLeft) text.left += 2;
  if (areaRight) text.right -= 2;
  // In a narrow cell the areas can use up more than there is. The text rectangle then becomes
  // empty instead of turning inside out.
  if (text.right < text.left) text.right = text.left;
  FTextAreaBounds = text;
}

RECT TcxGridColumnHeaderViewInfo::HorzSizingEdgeBounds() {
  auto* edge = FindArea<TcxGridColumnHeaderHorzSizingEdgeViewInfo>();
  return edge ? edge->Bounds() : RECT{};
}

TcxCustomGridHitTest* TcxGridColumnHeaderViewInfo::GetHitTest(POINT P) {
  // The areas are asked before the cell and without first testing the cell's own bounds, because
  // half of the sizing band lies outside them.
  if (IsHitTestVisible())
    for (TcxGridColumnHeaderAreaViewInfo* area : FAreas)
      if (TcxCustomGridHitTest* hitTest = area->GetHitTest(P)) return hitTest;
  return inherited::GetHitTest(P);
}

bool TcxGridColumnHeaderViewInfo::IsPressed() {
  // The controller may be null here. Since it remembers a column and not a cell, a column shown in
  // both the header and the group-by box looks pressed in both.
  auto* controller = static_cast<TcxGridTableController*>(GridView()->Controller());
  return State() == gcsPressed || (controller && controller->PressedColumn() == FColumn);
}

int32_t TcxGridColumnHeaderViewInfo::GetFrameWidth() { return LookAndFeelPainter()->HeaderFrameWidth(); }

int32_t TcxGridColumnHeaderViewInfo::GetBestFitWidth() {
  EnsureParamsCalculated();
  // This is called before Calculate, by the group-by box and by CalculateHeight, so the list of
  // areas must be brought up to date here.
  CheckAreas();
  // A caption of 50 with a frame of 1 needs 50 + 2 + 4 = 56, and a right-aligned button of 16
  // brings it to 74 with its gap. FOverlap is taken off because Calculate widens the cell by that
  // much beyond the width it is given.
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
  // The overlap is summed up anew in each layout. Without this reset it would grow with every
  // recalculation and make the best-fit width too small.
  FOverlap = 0;
  if (AWidth == -1) AWidth = CalculateWidth();
  const RECT client = GridViewInfo()->ClientBounds();
  // A cell is visible when some part of its width lies inside the client area. This is decided
  // before the widening, by the cell's place in the row.
  SetVisible(ALeft < client.right && ALeft + AWidth > client.left);
  if (FContainer->GetKind() == ccHeader) {
    // A side the painter leaves unframed is covered by the neighbour's frame line: widen over it.
    TcxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
    const TcxBorders sides = painter->HeaderFrameSides(FNeighbors);
    const int32_t frame = painter->HeaderFrameWidth();
    // With left 100, width 80 and a frame of 1, the cell becomes 99 with width 81. Its right edge
    // stays at 180, so the next cell is not moved.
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
  // The bounds must be set first, since the areas are laid out from them, and the set of areas
  // must be settled before it is placed.
  TcxCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
  CheckAreas();
  CalculateAreas();
}

void TcxGridColumnHeaderViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  // The areas and the text rectangle are kept in the same coordinates as the cell, so they have to
  // move with it or they would be drawn and hit at the old place.
  for (TcxGridColumnHeaderAreaViewInfo* area : FAreas) area->Offset(DX, DY);
  OffsetRect(&FTextAreaBounds, DX, DY);
}

int32_t TcxGridColumnHeaderViewInfo::CalculateHeight() {
  EnsureParamsCalculated();
  if (FContainer->GetKind() == ccHeader && FContainer->GetAutoHeight()) {
    // The caption wraps in what the cell leaves for text beside its frame and its areas.
    const int32_t room = CalculateWidth() - (GetBestFitWidth() - TextWidth());
    // At least one line is kept, because the wrapped height of an empty caption is 0.
    return GetHeightForTextHeight(std::max(MeasureWrappedTextHeight(room), TextHeight()), nullptr);
  }
  return GetHeightForTextHeight(TextHeight(), nullptr);
}

int32_t TcxGridColumnHeaderViewInfo::CalculateWidth() {
  // A value of -1 means that no automatic width was set and the column's own width counts. The
  // header sets one when its columns share the client width.
  return FAutoWidth != -1 ? FAutoWidth : FContainer->GetColumnWidth(FColumn);
}

void TcxGridColumnContainerViewInfo::Offset(int32_t DX, int32_t DY) {
  inherited::Offset(DX, DY);
  const RECT client = GridViewInfo()->ClientBounds();
  for (TcxGridColumnHeaderViewInfo* item : FItems) {
    if (!item) continue;
    item->Offset(DX, DY);
    // Scrolling moves cells in and out of the client area without a new layout, so their
    // visibility is worked out again here. Painting and hit testing skip cells that are not
    // visible.
    item->SetVisible(item->Bounds().left < client.right && item->Bounds().right > client.left);
  }
}

void TcxGridColumnHeaderViewInfo::CalculateContentBounds(RECT& R) {
  // The content is taken as for a cell framed on all sides, whatever its neighbours. In the
  // header, Calculate has already widened the cell over a left or top side that is not framed.
  R = LookAndFeelPainter()->GetHeaderContentBounds(Bounds(), cxBordersAll);
}

void TcxGridColumnHeaderViewInfo::GetTextAreaBounds(RECT& R) { R = FTextAreaBounds; }

TAlignment TcxGridColumnHeaderViewInfo::GetAlignmentHorz() { return FColumn->HeaderAlignmentHorz(); }
TcxAlignmentVert TcxGridColumnHeaderViewInfo::GetAlignmentVert() { return FColumn->HeaderAlignmentVert(); }

int32_t TcxGridColumnHeaderViewInfo::GetHeightForTextHeight(int32_t ATextHeight, TObject* AContext) {
  (void)AContext;
  // Two pixels above and below the text plus the frame twice: a text of 13 with a frame of 1 gives
  // 19. The container's CalculateItemHeight uses the same sum and must stay in step.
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

// The column's event and slot, then the view's event and slot, then the painter.
void TcxGridColumnHeaderViewInfo::GetViewParams(TcxViewParamsRec& AParams) { FColumn->Styles()->ResolveHeaderParams(AParams); }

// A caption cut by its header cell ends in an ellipsis under OptionsView.HeaderEndEllipsis.
bool TcxGridColumnHeaderViewInfo::GetShowEndEllipsis() {
  return FContainer->GetKind() != ccFooter && GridView()->OptionsView()->ItemCaptionEndEllipsis();
}

bool TcxGridColumnHeaderViewInfo::GetMultiLinePainting() {
  if (FContainer->GetKind() == ccFooter) return FContainer->GetAutoHeight();
  // A caption may take several lines when the header has a set height or grows with its captions.
  // Otherwise the row is just one line high.
  return GridView()->OptionsView()->HeaderHeight() != 0 || FContainer->GetAutoHeight();
}

int32_t TcxGridColumnHeaderViewInfo::MeasureWrappedTextHeight(int32_t AWidth) {
  EnsureParamsCalculated();
  if (Text().empty()) return 0;
  TcxCanvas* canvas = GetCanvas();
  if (Params().Font) canvas->SetFont(Params().Font);
  // The width is raised to at least 1, since the room CalculateHeight works out is zero or
  // negative in a cell narrower than its frame and areas.
  return MeasureGridWrappedTextHeight(canvas, Text(), std::max(1, AWidth), tfAlignLeft | tfAlignTop | tfWordBreak,
                                      GetTextHeightLimit());
}

bool TcxGridColumnHeaderViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  const bool result = inherited::MouseDown(AHitTest, AButton, AShift);
  if (AButton == mbLeft && !AShift.Contains(ssDouble) && CanPress()) {
    // The pressed column is recorded before the click is fired, while this cell is known to exist.
    // The second press of a double click does neither.
    static_cast<TcxGridTableController*>(GridView()->Controller())->SetPressedColumn(FColumn);
    // The column's handler, then the view's; a handler may rebuild the layout, so nothing of this cell is
    // used after them.
    if (!GridView()->IsDesigning()) FColumn->FireHeaderClick();
  }
  return result;
}

TBitmap* TcxGridColumnHeaderViewInfo::GetBackgroundBitmap() {
  return GridView()->GetBackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbHeader);
}

bool TcxGridColumnHeaderViewInfo::HasHint() {
  return FContainer->GetKind() != ccFooter && GridView()->OptionsBehavior()->ColumnHeaderHints();
}

TcxButtonState TcxGridColumnHeaderViewInfo::PaintState() {
  // Pressed wins over hot, and hot counts only with a painter that shows it.
  if (IsPressed()) return cxbsPressed;
  if (State() == gcsHot && LookAndFeelPainter()->HeaderHotTracking()) return cxbsHot;
  return cxbsNormal;
}

using cx_grid_table::TableCellCustomDrawScope;

void TcxGridColumnHeaderPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  // When the drawing has been done already, the areas and the pressed look are skipped too, not
  // only the background and the caption.
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridColumnHeaderViewInfo*>(ViewInfo());
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  const TcxButtonState state = info->PaintState();
  // The sorting mark is narrower than its area: a caption that does not fit its text area may use the free
  // margin of the area too, up to 2 pixels before the mark, instead of being cut there (or wrapped inside a
  // word) with room left.
  RECT text = info->TextAreaBounds();
  const RECT mark = info->SortingMarkBounds();
  // The middle test holds only when the mark borders the caption with the usual gap. For a mark
  // area of 80 to 96 and a mark 8 wide the margin is 4, so the text may run to 82 instead of 78,
  // while the centred mark begins at 84.
  if (mark.right > mark.left && text.right == mark.left - 2 && info->TextWidth() > text.right - text.left) {
    const int32_t margin = (mark.right - mark.left - painter->SortingMarkExtent().x) / 2;
    if (margin > 0) text.right += margin;
  }
  painter->PaintHeader(Canvas(), info->Bounds(), text, info->Neighbors(), cxBordersAll, state,
                       info->AlignmentHorz(), info->AlignmentVert(), info->MultiLinePainting(),
                       info->GetShowEndEllipsis(), info->Text(), info->Params().Font, info->Params().TextColor,
                       info->Params().Color, BackgroundBitmapHandler());
  // The areas lie on top of the header just painted, and the pressed look goes over both, so the
  // order matters.
  DrawAreas();
  if (state == cxbsPressed) DrawPressed();
}

void TcxGridColumnHeaderPainter::DrawAreas() {
  auto* info = static_cast<TcxGridColumnHeaderViewInfo*>(ViewInfo());
  for (int32_t i = 0; i < info->AreaCount(); ++i) info->Areas(i)->Paint(Canvas());
}

void TcxGridColumnHeaderPainter::DrawPressed() {
  auto* info = static_cast<TcxGridColumnHeaderViewInfo*>(ViewInfo());
  info->LookAndFeelPainter()->PaintHeaderPressed(Canvas(), info->Bounds());
}

TcxGridColumnContainerViewInfo::TcxGridColumnContainerViewInfo(TcxGridTableViewInfo* AGridViewInfo)
    : TcxCustomGridPartViewInfo(AGridViewInfo) {}

TcxGridColumnContainerViewInfo::~TcxGridColumnContainerViewInfo() {
  // The container owns its cells, and each cell in turn frees its areas.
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
  // The height is worked out once and kept, with -1 meaning not yet known. BeforeRecalculation
  // resets it, without which a changed font or caption would keep the old height.
  if (FItemHeight == -1) FItemHeight = CalculateItemHeight();
  return FItemHeight;
}

int32_t TcxGridColumnContainerViewInfo::GetColumnWidth(TcxGridColumn* AColumn) {
  TcxGridTableView* view = TableView();
  // The first visible column also carries the indents of the levels: a width of 80 with indents of
  // 20 gives a cell of 100. The column's own Width stays 80.
  const bool first = view->VisibleColumnCount() > 0 && view->VisibleColumns(0) == AColumn;
  return (first ? GridTableViewInfo()->GetLevelIndentsWidth() : 0) + BoundedExtent(AColumn->Width());
}

TcxGridColumnHeaderViewInfo* TcxGridColumnContainerViewInfo::CreateItem(TcxGridColumn* AColumn) {
  return New<TcxGridColumnHeaderViewInfo>(this, AColumn);
}

void TcxGridColumnContainerViewInfo::CreateItems() {
  // Cells are made once, so the methods that need them can each call this first. An empty list is
  // tried again at the next call.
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

RECT TcxGridColumnContainerViewInfo::GetZonesArea() {
  RECT area = GetZonesAreaBounds();
  // The area runs on to the client's right edge, so a column dropped in the free space after the
  // last cell still finds a place.
  area.right = GridTableViewInfo()->ClientBounds().right;
  return area;
}

// Tells before which cell a dropped column would go. For cells at 0 to 100 and 100 to 200, x = 40
// gives 0, x = 60 gives 1 and x = 160 gives 2, which is the place after the last. Null means the
// point is outside or the container is not visible.
TcxGridItemContainerZone* TcxGridColumnContainerViewInfo::GetZone(POINT P) {
  if (!Visible()) return nullptr;
  const RECT area = GetZonesArea();
  if (!PtInRect(&area, P)) return nullptr;
  // Zone i ends at the middle of cell i; the last one runs on to the area's right edge.
  int32_t index = Count();
  for (int32_t i = 0; i < Count(); ++i) {
    const RECT& cell = Items(i)->Bounds();
    if (P.x < (cell.left + cell.right) / 2) {
      index = i;
      break;
    }
  }
  // A new object is made at each call and belongs to the caller.
  return New<TcxGridItemContainerZone>(index);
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
  // The clip region is narrowed here and again by DrawItems, which may cut out each painted cell.
  // The guard puts the saved region back however the method is left, so later painting is not
  // clipped by it.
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

bool TcxGridHeaderPainter::DrawItemsFirst() {
  return static_cast<TcxGridHeaderViewInfo*>(ViewInfo())->LookAndFeelPainter()->HeaderDrawCellsFirst();
}

bool TcxGridHeaderViewInfo::IsShown() { return TableView()->OptionsView()->Header(); }

RECT TcxGridHeaderViewInfo::GetZonesAreaBounds() {
  RECT r = inherited::GetZonesAreaBounds();
  // The zone area reaches beyond the row above and below by the same amount, so the mouse need not
  // stay exactly on the header while a column is dragged.
  InflateRect(&r, 0, ZonesAreaVertGrowth);
  return r;
}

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
  // Without columns or room there is nothing to share out, and the cells keep the widths they
  // have.
  if (count == 0 || available <= 0) return;
  int64_t total = 0;
  for (TcxGridColumnHeaderViewInfo* item : FItems) total += GetColumnWidth(item->Column());
  if (total <= 0) return;
  // A column whose width is being forced (and those it keeps in place) keeps its own width; the others
  // share what is left.
  TcxAutoWidthObject shares(count);
  for (TcxGridColumnHeaderViewInfo* item : FItems) {
    TcxAutoWidthItem* share = shares.NewItem();
    share->RequestedWidth = GetColumnWidth(item->Column());
    // Swaps the column's width for its minimum but keeps the level indents in the sum. For a first
    // column with width 80, indents of 20 and a minimum of 30, this is 100 - 80 + 30 = 50.
    share->MinimalWidth = share->RequestedWidth - item->Column()->Width() + item->Column()->MinWidth();
    share->Fixed = item->Column()->HasFixedWidthNow();
  }
  shares.SetWidthToFill(available);
  shares.Calculate();
  // Share i belongs to cell i because the shares were added in the order of the cells. The larger
  // of the two values is taken, so the minimum holds even when the columns together need more than
  // is available.
  for (int32_t i = 0; i < count; ++i)
    FItems[static_cast<size_t>(i)]->SetAutoWidth(std::max(shares.ItemByIndex(i)->CalculatedWidth, shares.ItemByIndex(i)->MinimalWidth));
}

int32_t TcxGridHeaderViewInfo::CalculateHeight() {
  CreateItems();
  // The widths come before the heights, since a caption that wraps is as high as its cell is
  // narrow.
  if (IsColumnAutoWidth()) CalculateColumnAutoWidths();
  int32_t height = BoundedExtent(TableView()->OptionsView()->HeaderHeight());
  if (height == 0) {
    for (TcxGridColumnHeaderViewInfo* item : FItems) height = std::max(height, item->CalculateHeight());
    // Reached when there are no columns to measure: the header is then as high as one line of its
    // own font.
    if (height == 0) height = ItemHeight();
  }
  return height;
}

int32_t TcxGridHeaderViewInfo::CalculateWidth() {
  CreateItems();
  // The sum is kept in 64 bits and bounded at the end, so many wide columns cannot overflow it.
  int64_t result = 0;
  for (TcxGridColumnHeaderViewInfo* item : FItems) result += item->CalculateWidth();
  return BoundedTotalExtent(result);
}

void TcxGridHeaderViewInfo::CalculateInvisible() {
  // A hidden header still gives the cells their widths, which the rows take.
  if (!CalculatesWhenInvisible()) {
    inherited::CalculateInvisible();
    return;
  }
  // This also shares out the automatic widths, so it has to run even though the header takes up no
  // height.
  const int32_t height = CalculateHeight();
  RECT r;
  GetPartBounds(r);
  FHeight = 0;
  TcxCustomGridViewCellViewInfo::Calculate(r.left, r.top, r.right - r.left, 0);
  // The cells read FHeight, so it holds the real height while they are laid out and goes back to 0
  // afterwards. The header's own bounds, set just before, have a height of 0, and the rows start
  // as if it were not there.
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
    // Cells are placed by their nominal widths. One that widens itself to the left does so over
    // its neighbour and does not push the next cell along.
    item->Calculate(left, Bounds().top, width, FHeight);
    left = BoundedTotalExtent(int64_t(left) + width);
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

bool TcxGridHeaderViewInfo::GetAutoHeight() {
  return GridTableViewInfo()->SupportsAutoHeight() && TableView()->OptionsView()->ItemCaptionAutoHeight();
}

TBitmap* TcxGridHeaderViewInfo::GetBackgroundBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbHeader);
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
  // All cells of the box share the height of the tallest one. The inherited one-line height is
  // used when no column is grouped.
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
  // Leaves 8 pixels above and below the stair. For two cells of height 19 this is 9 * 3 + 1 + 16 =
  // 44: the second cell starts at 8 + 9 = 17 and ends at 36. The remainder h % 2 makes up for the
  // halving of an odd height.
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
    // A cell here is as wide as its caption and areas need, whatever the column's width in the
    // grid. The best fit is known before the cell has been laid out, and the next cell's place
    // depends on it.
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
  // The prompt is shown only while nothing is grouped. After that the text is empty and the cells
  // take its place.
  AText = TableView()->GroupedColumnCount() == 0 ? TranslateString(scxGridGroupByBoxCaption) : String();
}

void TcxGridGroupByBoxViewInfo::GetTextAreaBounds(RECT& R) {
  R = ContentBounds();
  R.left += 6;
}

void TcxGridGroupByBoxViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  TableView()->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsGroupByBox, nullptr, nullptr, AParams);
}

TBitmap* TcxGridGroupByBoxViewInfo::GetBackgroundBitmap() {
  return TableView()->GetBackgroundBitmaps()->GetEffectiveBitmap(TcxGridTableBackgroundBitmaps::bbGroupByBox);
}

void TcxGridGroupByBoxPainter::Paint() {
  TcxGridColumnContainerPainter::Paint();
  // Connectors from each grouped column to the next one down the stair.
  auto* box = static_cast<TcxGridGroupByBoxViewInfo*>(ViewInfo());
  Canvas()->SetBrushColor(clBtnText);
  // Each cell but the last has a connector. The test adds to i rather than subtracting from the
  // count, and an empty box draws none.
  for (int32_t i = 0; i + 1 < box->Count(); ++i) {
    const RECT b = box->Items(i)->Bounds();
    // For a cell ending at x 100 and y 27, a line goes down at x 92 from 27 to 31 and another runs
    // right at y 30 from 92 to 104. That is the left edge of the next cell, 4 pixels on, so these
    // offsets must follow the steps in Calculate.
    Canvas()->FillRect(RECT{b.right - 8, b.bottom, b.right - 7, b.bottom + 4});
    Canvas()->FillRect(RECT{b.right - 8, b.bottom + 3, b.right + 4, b.bottom + 4});
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridItemContainerZone)
RTL_DEFINE_CLASS(TcxGridColumnHeaderAreaViewInfo)
RTL_DEFINE_CLASS(TcxGridColumnHeaderHorzSizingEdgeViewInfo)
RTL_DEFINE_CLASS(TcxGridColumnHeaderFilterButtonViewInfo)
RTL_DEFINE_CLASS(TcxGridColumnHeaderSortingMarkViewInfo)
RTL_DEFINE_CLASS(TcxGridColumnHeaderGlyphViewInfo)
RTL_DEFINE_CLASS(TcxGridColumnHeaderFilterButtonPainter)
RTL_DEFINE_CLASS(TcxGridColumnHeaderSortingMarkPainter)
RTL_DEFINE_CLASS(TcxGridColumnHeaderGlyphPainter)
RTL_DEFINE_CLASS(TcxGridColumnHeaderViewInfo)
RTL_DEFINE_CLASS(TcxGridColumnHeaderPainter)
RTL_DEFINE_CLASS(TcxGridColumnContainerViewInfo)
RTL_DEFINE_CLASS(TcxGridColumnContainerPainter)
RTL_DEFINE_CLASS(TcxGridHeaderViewInfo)
RTL_DEFINE_CLASS(TcxGridHeaderPainter)
RTL_DEFINE_CLASS(TcxGridGroupByBoxViewInfo)
RTL_DEFINE_CLASS(TcxGridGroupByBoxPainter)
RTL_DEFINE_CLASS(TcxGridColumnHeaderAreaPainter)
