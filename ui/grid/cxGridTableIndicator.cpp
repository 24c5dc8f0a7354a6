// The indicator: the column of row marks beside the rows, with its header and footer cells.
#include "ui/grid/cxGridTableIndicator.h"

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

using cx_grid_table::TableCellCustomDrawScope;

// ---- the indicator ------------------------------------------------------------------------------------------------

TcxCustomGridIndicatorItemViewInfo::TcxCustomGridIndicatorItemViewInfo(TcxGridIndicatorViewInfo* AContainer)
    : TcxCustomGridViewCellViewInfo(AContainer->GridViewInfo()), FContainer(AContainer) {
  // The cell enlists itself while it is being constructed, so FItems keeps the order of creation.
  // Painting and hit testing both walk the list in that order.
  AContainer->AddItem(this);
}

// A cell freed on its own leaves the container's list here, so the list keeps no dead pointer.
// After Forget() FContainer is null and the list is left alone.
void TcxCustomGridIndicatorItemViewInfo::BeforeDestruction() {
  if (FContainer) FContainer->RemoveItem(this);
  inherited::BeforeDestruction();
}

// Every cell is as wide as the column, which is 0 while the indicator is hidden. A cell that has
// been told to forget its container also answers 0.
int32_t TcxCustomGridIndicatorItemViewInfo::CalculateWidth() { return FContainer ? FContainer->CalculateWidth() : 0; }

bool TcxCustomGridIndicatorItemViewInfo::HasCustomDraw() {
  auto* view = dynamic_cast<TcxGridTableView*>(GridView());
  return view && view->OnCustomDrawIndicatorCell.Assigned();
}

// `done` starts as false, so without a table view, or with a handler that leaves it alone, the
// result is false and the painters go on with the standard drawing.
bool TcxCustomGridIndicatorItemViewInfo::DoCustomDraw(TcxCanvas* ACanvas) {
  bool done = false;
  if (auto* view = dynamic_cast<TcxGridTableView*>(GridView())) view->FireCustomDrawIndicatorCell(ACanvas, this, done);
  return done;
}

// The cast is unchecked here, unlike in the custom draw methods, so the grid view must be a
// TcxGridTableView. Row and footer cells use this style; the header cell overrides it.
void TcxCustomGridIndicatorItemViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  auto* view = static_cast<TcxGridTableView*>(GridView());
  view->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsIndicator, nullptr, nullptr, AParams);
}

void TcxGridIndicatorHeaderItemViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  static_cast<TcxGridTableView*>(GridView())->Styles()->ResolveViewParams(TcxGridTableViewStyles::vsHeader, nullptr,
                                                                           nullptr, AParams);
}

TcxCustomGridCellPainterClass TcxGridIndicatorHeaderItemViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridIndicatorHeaderItemPainter>();
}

// The hint offers the columns' popup, so it shows only with it, and not over it.
bool TcxGridIndicatorHeaderItemViewInfo::HasHint() { return SupportsQuickCustomization() && !IsDropDownWindowVisible(); }

// The point plays no part: the hint is the same anywhere in the cell. On false the output
// arguments are left as they came.
bool TcxGridIndicatorHeaderItemViewInfo::NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) {
  (void)P;
  if (!HasHint()) return false;
  AText = TranslateString(scxGridColumnsQuickCustomizationHint);
  ATextArea = Bounds();
  // Moves the text area below the cell with a gap of 5 pixels: a cell from 0 to 20 gives an area
  // from 25 to 45, so the hint does not cover the cell it describes.
  OffsetRect(&ATextArea, 0, GetHeight() + 5);
  AMultiLine = false;
  return true;
}

TcxGridIndicatorRowItemViewInfo::TcxGridIndicatorRowItemViewInfo(TcxGridIndicatorViewInfo* AContainer,
                                                                 TcxCustomGridRecordViewInfo* ARow)
    : TcxCustomGridIndicatorItemViewInfo(AContainer), FRow(ARow) {}

// The order of the tests sets the priority. The new item record shows the insert mark even without
// focus; editing then wins over selection, and selection over plain focus. A focused, selected row
// in multiselect shows iiMultiArrow, but iiEdit once its editing starts.
TcxIndicatorImage TcxGridIndicatorRowItemViewInfo::GetIndicatorKind() {
  TcxCustomGridRecord* record = FRow->GridRecord();
  TcxCustomGridTableView* view = FRow->RecordsViewInfo()->GridView();
  TcxCustomDataController* dc = view->DataController();
  const bool focused = record->Focused();
  if (record->IsNewItemRecord()) return iiInsert;
  // dceInsert is tested as a bit because the edit state may hold other flags beside it.
  if (focused && dc->IsEditing()) return (dc->GetEditState() & dceInsert) != 0 ? iiInsert : iiEdit;
  if (view->OptionsSelection()->MultiSelect() && record->GetSelected()) return focused ? iiMultiArrow : iiMultiDot;
  return focused ? iiArrow : iiNone;
}

// With the row's bottom at 100 the band runs from 96 to 104. GetHitTest leaves out the far edge,
// so y from 96 to 103 counts.
RECT TcxGridIndicatorRowItemViewInfo::GetRowSizingEdgeBounds() {
  const int32_t edge = FRow->Bounds().bottom;
  return RECT{Bounds().left, edge - 4, Bounds().right, edge + 4};
}

// The sizing band is tested before the cell itself, for two reasons: its upper half overlaps the
// row's own area, which would otherwise answer as a plain indicator hit, and its lower half
// reaches past the row's bottom line.
TcxCustomGridHitTest* TcxGridIndicatorRowItemViewInfo::GetHitTest(POINT P) {
  auto* row = dynamic_cast<TcxCustomGridRowViewInfo*>(FRow);
  if (row && row->CanSize()) {
    const RECT edge = GetRowSizingEdgeBounds();
    if (P.x >= edge.left && P.x < edge.right && P.y >= edge.top && P.y < edge.bottom) {
      auto* hitTest = static_cast<TcxGridRowSizingEdgeHitTest*>(GetGridHitTest(TcxGridRowSizingEdgeHitTest::StaticClass(), P));
      // The qualified call skips this class's own PrepareHitTest, which casts to
      // TcxGridRowIndicatorHitTest, while this object was requested as a
      // TcxGridRowSizingEdgeHitTest. That is why the record is set by hand on the next line.
      TcxCustomGridViewCellViewInfo::PrepareHitTest(hitTest);
      hitTest->SetGridRecord(FRow->GridRecord());
      return hitTest;
    }
  }
  return inherited::GetHitTest(P);
}

bool TcxGridIndicatorRowItemViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton,
                                                TShiftState AShift) {
  // The edge code comes from GetHitTest above. Any other press, or a row that cannot be sized,
  // goes on to the inherited handling.
  if (AButton == mbLeft && AShift.Contains(ssDouble) && IsHitTestOf(AHitTest) &&
      AHitTest->GetHitTestCode() == htRowSizingEdge) {
    // The new height recalculates the rows, this cell included: nothing of it is used afterwards.
    if (auto* row = dynamic_cast<TcxCustomGridRowViewInfo*>(FRow); row && row->CanSize()) {
      row->RestoreRowHeight();
      return true;
    }
  }
  return inherited::MouseDown(AHitTest, AButton, AShift);
}

// The cast relies on GetHitTestClass, which names TcxGridRowIndicatorHitTest for this cell. An
// override of one has to fit the other.
void TcxGridIndicatorRowItemViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  auto* hitTest = static_cast<TcxGridRowIndicatorHitTest*>(AHitTest);
  hitTest->SetGridRecord(FRow->GridRecord());
  hitTest->SetMultiSelect(static_cast<TcxCustomGridTableController*>(GridView()->Controller())->CanMultiSelect(false));
}

TBitmap* TcxGridIndicatorRowItemViewInfo::GetBackgroundBitmap() {
  return static_cast<TcxGridTableView*>(GridView())->GetBackgroundBitmaps()->GetEffectiveBitmap(
      TcxGridTableBackgroundBitmaps::bbIndicator);
}

TcxCustomGridCellPainterClass TcxGridIndicatorRowItemViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridIndicatorRowItemPainter>();
}

TcxCustomGridCellPainterClass TcxGridIndicatorFooterItemViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxGridIndicatorFooterItemPainter>();
}

void TcxGridIndicatorHeaderItemPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  // Once custom drawing reports the cell as done, nothing standard may be painted over it. The row
  // and footer painters follow the same rule.
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridIndicatorHeaderItemViewInfo*>(ViewInfo());
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  const TcxButtonState state = info->ButtonState();
  const RECT r = info->Bounds();
  painter->PaintHeader(Canvas(), r, r, TcxBorders(), cxBordersAll, state, taLeftJustify, vaTop, false, false,
                       String(), info->Params().Font, info->Params().TextColor, info->Params().Color);
  if (info->SupportsQuickCustomization()) DrawQuickCustomizationMark();
  // The pressed look goes last, over both the header and the columns mark.
  if (state == cxbsPressed) painter->PaintHeaderPressed(Canvas(), r);
}

void TcxGridIndicatorHeaderItemPainter::DrawQuickCustomizationMark() {
  // The columns mark: five strokes two pixels apart, every other one led by a dot.
  TcxCustomGridIndicatorItemViewInfo* info = ItemViewInfo();
  const RECT r = info->Bounds();
  // The mark is 9 pixels high, five strokes and four gaps, and is centred vertically. In a cell 12
  // wide and 20 high at the origin, x is 3, w is 6 and y0 is 5: strokes run from x 5 to 9 at y 5,
  // 7, 9, 11 and 13, with dots at x 3 beside the first, third and fifth.
  const int32_t x = r.left + 3, w = r.right - r.left - 6, y0 = (r.top + r.bottom - 9) / 2;
  Canvas()->SetBrushColor(info->Params().TextColor);
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t y = y0 + 2 * i;
    Canvas()->FillRect(RECT{x + 2, y, x + w, y + 1});
    if (i % 2 == 0) Canvas()->FillRect(RECT{x, y, x + 1, y + 1});
  }
}

void TcxGridIndicatorRowItemPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxGridIndicatorRowItemViewInfo*>(ViewInfo());
  // The kind is worked out at each paint, so a change of focus, selection or editing needs only a
  // repaint of the cell, not a new calculation.
  info->LookAndFeelPainter()->PaintIndicatorItem(Canvas(), info->Bounds(), info->GetIndicatorKind(),
                                                 info->Params().Color, BackgroundBitmapHandler());
}

void TcxGridIndicatorFooterItemPainter::Paint() {
  TableCellCustomDrawScope customDraw(ViewInfo(), Canvas());
  if (customDraw.Done()) return;
  auto* info = static_cast<TcxCustomGridIndicatorItemViewInfo*>(ViewInfo());
  TcxGridFooterViewInfo* footer = info->Container()->TableViewInfo()->FooterViewInfo();
  TcxCustomLookAndFeelPainterClass painter = info->LookAndFeelPainter();
  RECT frame = info->Bounds();
  // The separator takes the top strip and the frame shrinks by it, so the fill below cannot cover
  // it. With a top of 100 and a separator of 2, the strip is 100 to 102 and the frame starts at
  // 102.
  if (footer && footer->SeparatorWidth() > 0) {
    RECT separator = frame;
    separator.bottom = separator.top + footer->SeparatorWidth();
    painter->PaintFooterSeparator(Canvas(), separator);
    frame.top = separator.bottom;
  }
  // The footer's own colour makes this cell match the footer beside it; the indicator's colour
  // serves only when there is no footer object.
  Canvas()->SetBrushColor(footer ? footer->Params().Color : info->Params().Color);
  Canvas()->FillRect(frame);
  painter->PaintFooterFrame(Canvas(), frame);
}

TcxGridIndicatorViewInfo::TcxGridIndicatorViewInfo(TcxGridTableViewInfo* AGridViewInfo)
    : TcxCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}

// The container owns the cells still in its list. The list is emptied first and each cell forgets
// the container before it is freed; otherwise BeforeDestruction would call RemoveItem on an object
// already being destroyed.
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

// An item that is not in the list changes nothing. The others keep their order.
void TcxGridIndicatorViewInfo::RemoveItem(TcxCustomGridIndicatorItemViewInfo* AItem) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AItem), FItems.end());
}

// The constructor adds the cell to the list, so it must not be added again. Until the caller
// calculates it, painting and hit testing pass it over.
TcxGridIndicatorRowItemViewInfo* TcxGridIndicatorViewInfo::AddRowItem(TcxCustomGridRecordViewInfo* ARow) {
  return New<TcxGridIndicatorRowItemViewInfo>(this, ARow);
}

int32_t TcxGridIndicatorViewInfo::CalculateWidth() {
  return IsShown() ? BoundedExtent(FTableViewInfo->GridView()->OptionsView()->IndicatorWidth()) : 0;
}

// Adds up the parts the column runs beside: rows of 300, a header of 20 and a footer of 22 give
// 342. A part with no object counts as 0.
int32_t TcxGridIndicatorViewInfo::CalculateHeight() {
  const RECT& rows = FTableViewInfo->RowsClientBounds();
  TcxGridHeaderViewInfo* header = FTableViewInfo->HeaderViewInfo();
  TcxGridFooterViewInfo* footer = FTableViewInfo->FooterViewInfo();
  return (rows.bottom - rows.top) + (header ? header->Height() : 0) + (footer ? footer->Height() : 0);
}

// Only the header and footer cells are made here; row cells come through AddRowItem. Each call
// while shown adds new cells without dropping earlier ones, so a second call on the same object
// would leave two of each.
void TcxGridIndicatorViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Must come first: the footer cell is placed from Bounds() and both cells take GetWidth(), since
  // AWidth may be the default -1. With a bottom of 342 and a footer of 22, the footer cell starts
  // at 320.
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

// The first cell to answer wins, so where a row's sizing band overlaps a neighbouring cell, the
// one created earlier decides. Points that no cell claims fall to the column itself.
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

// Only the colour is filled in, as the column's painter uses nothing else from these parameters.
void TcxGridIndicatorViewInfo::GetViewParams(TcxViewParamsRec& AParams) {
  AParams.Color = FTableViewInfo->GetBackgroundColor();
}

bool TcxGridIndicatorPainter::DrawItemsFirst() {
  return static_cast<TcxGridIndicatorViewInfo*>(ViewInfo())->LookAndFeelPainter()->IndicatorDrawItemsFirst();
}

void TcxGridIndicatorPainter::DrawItems() {
  auto* info = static_cast<TcxGridIndicatorViewInfo*>(ViewInfo());
  // Cells painted before the column's background keep it from painting over them.
  const bool first = DrawItemsFirst();
  for (int32_t i = 0; i < info->Count(); ++i)
    if (info->Items(i)->Calculated()) {
      // The cell is painted before its bounds leave the clip region; the other way round its own
      // drawing would be clipped away. The clip stays reduced on return, and Paint restores it.
      info->Items(i)->Paint(Canvas());
      if (first) Canvas()->ExcludeFromClip(info->Items(i)->Bounds());
    }
}

// Works in one of two orders: cells first and then the background around them, or the background
// first and the cells on top. The clip region is put back on every way out, so the exclusions made
// by DrawItems do not reach later painting.
void TcxGridIndicatorPainter::Paint() {
  auto* info = static_cast<TcxGridIndicatorViewInfo*>(ViewInfo());
  TcxRegion* saved = Canvas()->GetClipRegion();
  ScopeExit restore([&] { Canvas()->SetClipRegion(saved, rcmCopy); });
  const bool first = DrawItemsFirst();
  if (first) DrawItems();
  // The column's own background shows below the last row.
  Canvas()->SetBrushColor(info->Params().Color);
  Canvas()->FillRect(info->Bounds());
  if (!first) DrawItems();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridIndicatorItemViewInfo)
RTL_DEFINE_CLASS(TcxGridIndicatorRowItemViewInfo)
RTL_DEFINE_CLASS(TcxGridIndicatorFooterItemViewInfo)
RTL_DEFINE_CLASS(TcxGridIndicatorHeaderItemPainter)
RTL_DEFINE_CLASS(TcxGridIndicatorRowItemPainter)
RTL_DEFINE_CLASS(TcxGridIndicatorFooterItemPainter)
RTL_DEFINE_CLASS(TcxGridIndicatorViewInfo)
RTL_DEFINE_CLASS(TcxGridIndicatorPainter)
RTL_DEFINE_CLASS(TcxCustomGridIndicatorItemPainter)
