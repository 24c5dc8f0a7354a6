// Column sizing by the header's sizing band.
#include "ui/grid/cxGridTableDragAndDrop.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "forms/Controls.h"
#include "forms/Graphics.h"
#include "rtl/Assert.h"
#include "rtl/ScopeExit.h"
#include "ui/base/cxGraphics.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridCustomization.h"
#include "ui/grid/cxGridTableController.h"
#include "ui/grid/cxGridTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace {

// Null for a null view as well as for a view info of another class, so callers need one test for
// both.
TcxGridTableViewInfo* SizingTableViewInfo(TcxGridTableView* AView) {
  return AView ? dynamic_cast<TcxGridTableViewInfo*>(AView->ViewInfo()) : nullptr;
}

// The indent the first visible column's cell carries in front of the column's own width.
int32_t SizingColumnIndent(TcxGridTableView* AView, TcxGridColumn* AColumn) {
  TcxGridTableViewInfo* info = SizingTableViewInfo(AView);
  // The count is tested first, because a view without visible columns has no column 0 to compare
  // with.
  const bool first = AView->VisibleColumnCount() > 0 && AView->VisibleColumns(0) == AColumn;
  return first && info ? info->GetLevelIndentsWidth() : 0;
}

// The result is a cell width, to be compared with RealWidth, so the indent is added to the
// column's own minimum: with an indent of 20 and a MinWidth of 30 the first cell may shrink to 50,
// another to 30. A column of fixed width cannot give way, so its present width is its minimum.
int32_t SizingCellMinWidth(TcxGridTableView* AView, TcxGridColumnHeaderViewInfo* ACell) {
  TcxGridColumn* column = ACell->Column();
  // The sized column itself counts as fixed while it is sized: its own setting decides here.
  if (column->HasFixedWidth()) return ACell->RealWidth();
  return SizingColumnIndent(AView, column) + column->MinWidth();
}

}  // namespace

// ---- TcxGridColumnHeaderHorzSizingEdgeHitTest --------------------------------------------------------------------------

TClass TcxGridColumnHeaderHorzSizingEdgeHitTest::GetDragAndDropObjectClass() const {
  return TcxGridColumnHorzSizingObject::StaticClass();
}

TClass TcxGridColumnHeaderHitTest::GetDragAndDropObjectClass() const {
  TcxGridColumn* column = Column();
  // Null, when there is no column or it may not be moved, leaves the header without a drag object.
  return column && column->CanMove() ? TcxGridColumnHeaderMovingObject::StaticClass() : nullptr;
}

TClass TcxGridRowSizingEdgeHitTest::GetDragAndDropObjectClass() const { return TcxGridRowSizingObject::StaticClass(); }

// ---- TcxCustomGridSizingObject -----------------------------------------------------------------------------------------

int32_t TcxCustomGridSizingObject::GetDeltaSize() {
  // The signed way from the press to the last point along the sizing axis: pressed at x 200 and
  // now at 230 gives 30, at 180 gives -20.
  return IsHorizontalSizing() ? FDestPoint.x - SourcePoint().x : FDestPoint.y - SourcePoint().y;
}

TCursor TcxCustomGridSizingObject::GetDragAndDropCursor(bool) {
  return IsHorizontalSizing() ? crcxGridHorzSize : crcxGridVertSize;
}

void TcxCustomGridSizingObject::Init(POINT P, TcxCustomGridHitTest* AHitTest) {
  inherited::Init(P, AHitTest);
  // Starting at the press point makes the delta 0 until the mouse first moves.
  FDestPoint = P;
}

// The mark is drawn by inverting pixels, so inverting the same rectangle a second time restores
// the picture. Each change of the flag therefore either draws or erases the mark, which works only
// if the bounds have not changed between the two calls.
void TcxCustomGridSizingObject::DirtyFlagChanged() {
  inherited::DirtyFlagChanged();
  const RECT mark = GetSizingMarkBounds();
  if (!IsRectEmpty(&mark)) Canvas()->InvertRect(mark);
}

void TcxCustomGridSizingObject::DragDropMoved(POINT P, bool& AAccepted) {
  if (IsHorizontalSizing())
    SetDestPointX(P.x);
  else
    SetDestPointY(P.y);
  // No position is refused while sizing; the limits are applied to the size in GetCurrentSize
  // instead. The new point is stored before the inherited call, so the mark drawn from there on
  // uses it.
  AAccepted = true;
  inherited::DragDropMoved(P, AAccepted);
}

void TcxCustomGridSizingObject::SetDestPointX(int32_t Value) {
  if (FDestPoint.x == Value) return;
  // The flag is raised before the point changes: DirtyFlagChanged then erases the mark at the
  // bounds it was drawn at. In the other order it would invert a new place and leave the old mark
  // on screen. An unchanged value returns above and spares the redraw.
  SetDirty(true);
  FDestPoint.x = Value;
}

void TcxCustomGridSizingObject::SetDestPointY(int32_t Value) {
  if (FDestPoint.y == Value) return;
  // As for the x coordinate, the old mark has to be erased while the old point still stands.
  SetDirty(true);
  FDestPoint.y = Value;
}

// ---- TcxGridRowSizingObject ------------------------------------------------------------------------------------------

TcxCustomGridRowViewInfo* TcxGridRowSizingObject::RowViewInfo() const {
  // The row is looked up from the record at each call and not kept, as a new layout may replace it
  // during the drag. Null when the record has no row view info at the moment.
  return FRecord ? dynamic_cast<TcxCustomGridRowViewInfo*>(FRecord->ViewInfo()) : nullptr;
}

void TcxGridRowSizingObject::Init(POINT P, TcxCustomGridHitTest* AHitTest) {
  inherited::Init(P, AHitTest);
  auto* hit = dynamic_cast<TcxGridRecordHitTest*>(AHitTest);
  // A hit that is not on a record leaves null here; the bounds are then empty and no row height is
  // set at the end.
  FRecord = hit ? hit->GridRecord() : nullptr;
}

int32_t TcxGridRowSizingObject::GetCurrentSize() {
  int32_t size = inherited::GetCurrentSize();
  // The row corrects the height in place by its own rules. Without a row the size is just kept at
  // 1 or more.
  if (TcxCustomGridRowViewInfo* row = RowViewInfo())
    row->CheckRowHeight(size);
  else
    size = std::max(size, 1);
  return size;
}

RECT TcxGridRowSizingObject::GetSizingItemBounds() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  return row ? row->Bounds() : RECT{};
}

RECT TcxGridRowSizingObject::GetVertSizingMarkBounds() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  TcxGridTableViewInfo* info = row ? row->TableViewInfo() : nullptr;
  if (!info) return RECT{};
  // The mark's lower edge lies where the row's bottom would be: a row top of 100, a size of 40 and
  // a mark 2 wide give a strip from 138 to 140 across the whole client width.
  const int32_t bottom = row->Bounds().top + GetCurrentSize();
  const RECT client = info->ClientBounds();
  return RECT{client.left, bottom - GetSizingMarkWidth(), client.right, bottom};
}

void TcxGridRowSizingObject::DragDropStarted() {
  TcxCustomGridRowViewInfo* row = RowViewInfo();
  // The height at the start is recorded before the inherited start runs, so that the size is known
  // as soon as anything asks for it.
  SetStartSize(row ? row->GetRowHeight() : 0);
  inherited::DragDropStarted();
}

void TcxGridRowSizingObject::DragDropEnding(bool AAccepted) {
  inherited::DragDropEnding(AAccepted);
  // Reading the size has no effect on the row; a cancelled drag leaves its height as it was.
  const int32_t size = GetCurrentSize();
  if (AAccepted)
    if (TcxCustomGridRowViewInfo* row = RowViewInfo()) row->SetRowHeight(size);
}

// ---- TcxCustomGridColumnSizingObject -----------------------------------------------------------------------------------

TcxGridTableView* TcxCustomGridColumnSizingObject::GridView() const {
  // Null when the sized view is not a table view; SizingTableViewInfo passes that on as null.
  return dynamic_cast<TcxGridTableView*>(TcxCustomGridSizingObject::GridView());
}

// Finds the column's cell by going through the header at each call. No cell pointer is kept over
// the drag, so a layout calculated anew in between does no harm. Null when there is no header or
// the column is not in it.
TcxGridColumnHeaderViewInfo* TcxCustomGridColumnSizingObject::ColumnHeaderViewInfo() const {
  TcxGridTableViewInfo* info = SizingTableViewInfo(GridView());
  TcxGridHeaderViewInfo* header = info ? info->HeaderViewInfo() : nullptr;
  if (!header || !FColumn) return nullptr;
  for (int32_t i = 0; i < header->Count(); ++i)
    if (header->Items(i)->Column() == FColumn) return header->Items(i);
  return nullptr;
}

void TcxCustomGridColumnSizingObject::Init(POINT P, TcxCustomGridHitTest* AHitTest) {
  inherited::Init(P, AHitTest);
  auto* hit = dynamic_cast<TcxCustomGridColumnHitTest*>(AHitTest);
  // Null for a hit without a column; ColumnHeaderViewInfo then finds no cell, and the size methods
  // fall back to 0 or empty bounds.
  FColumn = hit ? hit->Column() : nullptr;
}

// ---- TcxGridColumnHorzSizingObject -------------------------------------------------------------------------------------

int32_t TcxGridColumnHorzSizingObject::GetMinWidth() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  return cell ? SizingCellMinWidth(GridView(), cell) : 0;
}

// The widest the cell may get without pushing the others below their minimum. Cells to the left
// keep their width and those to the right may shrink; for the last cell, the ones to its left
// shrink instead. With widths 100, 80 and 120 and minimums of 30, the middle one may grow to 300 -
// 100 - 30 = 170, the last to 300 - 30 - 30 = 240.
int32_t TcxGridColumnHorzSizingObject::GetMaxWidth() {
  TcxGridTableView* view = GridView();
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  // A cell that was found proves the view is not null, so the order of the two tests matters.
  // Without auto width nothing has to be shared and there is no upper limit.
  if (!cell || !view->OptionsView()->ColumnAutoWidth()) return INT_MAX;
  TcxGridColumnContainerViewInfo* header = cell->Container();
  // With auto width the cells fill the client width exactly: their sum is the width to share.
  int32_t available = 0;
  int32_t index = -1;
  for (int32_t i = 0; i < header->Count(); ++i) {
    available += header->Items(i)->RealWidth();
    if (header->Items(i) == cell) index = i;
  }
  const bool last = index == header->Count() - 1;
  int32_t result = available;
  for (int32_t i = 0; i < header->Count(); ++i) {
    if (i == index) continue;
    // For the last cell no neighbour remains on the right to give up width, so the others count
    // with their minimum.
    if (last || i > index)
      result -= SizingCellMinWidth(view, header->Items(i));
    else
      result -= header->Items(i)->RealWidth();
  }
  // If the neighbours leave less than the cell's own minimum, the minimum wins.
  return std::max(result, GetMinWidth());
}

int32_t TcxGridColumnHorzSizingObject::GetCurrentSize() {
  // std::clamp requires an upper bound not below the lower one, which the inner max guarantees. In
  // the example at GetMaxWidth, a drag that asks for 280 on the middle column stops at 170.
  return std::clamp(inherited::GetCurrentSize(), GetMinWidth(), std::max(GetMinWidth(), GetMaxWidth()));
}

RECT TcxGridColumnHorzSizingObject::GetSizingItemBounds() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  return cell ? cell->Bounds() : RECT{};
}

RECT TcxGridColumnHorzSizingObject::GetHorzSizingMarkBounds() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  TcxGridTableViewInfo* info = SizingTableViewInfo(GridView());
  if (!cell || !info) return RECT{};
  RECT result{};
  // The mark's right edge shows the limited width, not the mouse: it stops at the minimum or
  // maximum while the mouse goes on.
  result.right = cell->Bounds().left + GetCurrentSize();
  result.left = result.right - GetSizingMarkWidth();
  result.top = cell->Bounds().top;
  // The parts docked at the bottom (the footer, a filter box placed there) are not crossed.
  result.bottom = info->ClientBounds().bottom - info->GetPartsHeight(TcxCustomGridPartViewInfo::paBottom);
  return result;
}

void TcxGridColumnHorzSizingObject::DragDropStarted() {
  TcxGridColumnHeaderViewInfo* cell = ColumnHeaderViewInfo();
  // RealWidth is the width of the cell, with the first column's indent in it. All sizes of the
  // gesture are cell widths; DragDropEnding takes the indent off again.
  SetStartSize(cell ? cell->RealWidth() : 0);
  // One column is sized at a time: the controller's sizing item belongs to this gesture until it ends.
  VORN_ASSERT(Controller()->SizingItem() == nullptr);
  Controller()->SetSizingItem(Column());
  inherited::DragDropStarted();
}

void TcxGridColumnHorzSizingObject::DragDropEnding(bool AAccepted) {
  inherited::DragDropEnding(AAccepted);
  TcxCustomGridTableController* controller = Controller();
  // The column may have left the view meanwhile: the controller forgets its sizing item then.
  TcxGridColumn* column = controller->SizingItem() == Column() ? Column() : nullptr;
  const int32_t size = GetCurrentSize();
  const bool changed = AAccepted && column && size != StartSize();
  const int32_t indent = column ? SizingColumnIndent(GridView(), column) : 0;
  // Cleared before the early return, so that a cancelled or unchanged sizing also leaves the
  // controller free and the assertion of the next DragDropStarted holds.
  controller->SetSizingItem(nullptr);
  if (!changed) return;
  // The column stores its own width without the indent: a cell sized to 170 with an indent of 20
  // becomes a width of 150. The event is fired for a real change only, so a press and release
  // without a move reports nothing.
  column->ForceWidth(size - indent);
  GridView()->FireColumnSizeChanged(column);
}

// ---- overlay windows ---------------------------------------------------------------------------------------------------

// A small topmost window showing a bitmap (the drag image or one arrow); an arrow's window is cut to the
// arrow's outline, so only the arrow covers the grid.
class TcxGridDragOverlayWindow : public TCustomControl {
  RTL_CLASS(TcxGridDragOverlayWindow, TCustomControl)
public:
  explicit TcxGridDragOverlayWindow(TComponent* AOwner) : TCustomControl(AOwner) {}
  // The window owns its picture, which is why the drag image is copied into it and not handed
  // over.
  ~TcxGridDragOverlayWindow() override { delete FPicture; }
  TBitmap* Picture() {
    if (!FPicture) FPicture = new TBitmap();
    return FPicture;
  }
  // The rectangle is in screen coordinates, as the window has no parent. It is shown without being
  // activated, so the focus stays where it is during the drag. SetWindowPos works on the window
  // directly, so UpdateBounds brings the control's own bounds in line, and Update paints at once
  // instead of waiting for the message queue.
  void ShowAt(const RECT& R) {
    SetWindowPos(Handle(), HWND_TOPMOST, R.left, R.top, R.right - R.left, R.bottom - R.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    UpdateBounds();
    Invalidate();
    Update();
  }
  void Hide() {
    // Asking for Handle would create a window just to hide it, so the handle is tested first.
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  }
  bool Showing() { return HandleAllocated() && IsWindowVisible(Handle()); }

protected:
  void CreateParams(TCreateParams& P) override {
    inherited::CreateParams(P);
    // The style is assigned, not added to, which drops the child style of an ordinary control. A
    // popup without a parent is placed on the screen and can reach beyond the grid; the tool
    // window style keeps it off the taskbar.
    P.Style = WS_POPUP;
    P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    P.WndParent = nullptr;
  }
  void Paint() override {
    if (FPicture) Canvas()->Draw(0, 0, FPicture);
  }

private:
  TBitmap* FPicture = nullptr;
};
RTL_DEFINE_CLASS(TcxGridDragOverlayWindow)

namespace {

constexpr TColor kMovingArrowColor = 0x00FF00;  // lime

// The seven points of an arrow of the kind inside an 11 by 9 (or 9 by 11) box at the origin.
void MovingArrowPoints(int32_t AKind, POINT (&P)[7]) {
  // Kind 1 (pointing down): a shaft 4 wide and 3 long at the top, then the head narrowing to the tip.
  const POINT down[7] = {{3, 0}, {7, 0}, {7, 3}, {10, 3}, {5, 8}, {0, 3}, {3, 3}};
  // The other directions are made from the one pointing down by mirroring and swapping
  // coordinates. Its tip at (5, 8) goes to (5, 0) for up, (8, 5) for right and (0, 5) for left.
  for (int32_t i = 0; i < 7; ++i) {
    const POINT d = down[i];
    switch (AKind) {
      case 1: P[i] = d; break;
      case 3: P[i] = POINT{d.x, 8 - d.y}; break;  // up
      case 0: P[i] = POINT{d.y, d.x}; break;      // right
      default: P[i] = POINT{8 - d.y, d.x}; break; // left
    }
  }
}

}  // namespace

// ---- TcxCustomGridTableMovingObject -----------------------------------------------------------------------------------

void TcxCustomGridTableMovingObject::BeforeDestruction() {
  // Covers an object destroyed without its drag having been ended. After a normal end the pointers
  // are already null and the call does nothing.
  FreeWindows();
  inherited::BeforeDestruction();
}

void TcxCustomGridTableMovingObject::FreeWindows() {
  FreeAndNil(FImageWindow);
  FreeAndNil(FArrowWindows[0]);
  FreeAndNil(FArrowWindows[1]);
  delete FDragImage;
  FDragImage = nullptr;
}

HWND TcxCustomGridTableMovingObject::ImageWindowHandle() const { return FImageWindow ? FImageWindow->Handle() : nullptr; }

HWND TcxCustomGridTableMovingObject::ArrowWindowHandle(int32_t AIndex) const {
  // An index other than 0 and 1 gives null instead of reading past the array.
  TcxGridDragOverlayWindow* window = AIndex == 0 || AIndex == 1 ? FArrowWindows[AIndex] : nullptr;
  return window ? window->Handle() : nullptr;
}

bool TcxCustomGridTableMovingObject::ImageVisible() const { return FImageWindow && FImageWindow->Showing(); }

// The first arrow stands for both, as ShowArrows shows and hides them together.
bool TcxCustomGridTableMovingObject::ArrowsVisible() const { return FArrowWindows[0] && FArrowWindows[0]->Showing(); }

POINT TcxCustomGridTableMovingObject::GetDragImagePoint() {
  const RECT source = GetSourceItemBounds();
  const int32_t w = source.right - source.left, h = source.bottom - source.top;
  // An empty source would mean a division by zero below; the picture is then held at its top-left
  // corner.
  if (w <= 0 || h <= 0 || !FDragImage) return POINT{};
  // The press point is scaled from the source to the picture: 50 pixels into a source 200 wide is
  // 25 in a picture 100 wide. The product is taken in 64 bits so that it cannot overflow.
  return POINT{static_cast<int32_t>(int64_t(SourcePoint().x - source.left) * FDragImage->Width() / w),
               static_cast<int32_t>(int64_t(SourcePoint().y - source.top) * FDragImage->Height() / h)};
}

TCursor TcxCustomGridTableMovingObject::GetDragAndDropCursor(bool AAccepted) {
  if (AAccepted) return crArrow;
  // Over a place that takes no drop, the cursor still tells apart a release that removes the item
  // from one that does nothing.
  return CanRemove() ? crcxRemove : crcxNoDrop;
}

RECT TcxCustomGridTableMovingObject::GetSourceItemBounds() {
  if (TcxCustomGridCellViewInfo* info = GetSourceItemViewInfo()) return info->Bounds();
  // An item dragged out of the customization form: its line, in the site's coordinates.
  TcxCustomGridTableItemsListBox* list = IsSourceCustomizationForm() ? GetCustomizationFormListBox() : nullptr;
  const int32_t index = list ? list->IndexOfItem(GetSourceItem()) : -1;
  // An item missing from the list, or a list without a window, gives an empty rectangle;
  // InitDragImage then makes a picture of 1 by 1.
  if (index == -1 || !list->HandleAllocated()) return RECT{};
  RECT r = list->ItemRect(index);
  // The list lies in another window than the site, so its line is converted by way of the screen.
  const POINT topLeft = Site()->ScreenToClient(list->ClientToScreen(POINT{r.left, r.top}));
  OffsetRect(&r, topLeft.x - r.left, topLeft.y - r.top);
  return r;
}

RECT TcxCustomGridTableMovingObject::GetDragImageBounds(POINT P) {
  const POINT screen = Site()->ClientToScreen(P);
  const int32_t w = FDragImage ? FDragImage->Width() : 0, h = FDragImage ? FDragImage->Height() : 0;
  // The grab point is taken off the mouse position, so the spot that was pressed stays under the
  // cursor: at screen x 500 and grabbed 25 pixels in, the picture starts at 475.
  return RECT{screen.x - FGrabPoint.x, screen.y - FGrabPoint.y, screen.x - FGrabPoint.x + w, screen.y - FGrabPoint.y + h};
}

RECT TcxCustomGridTableMovingObject::GetArrowAreaBounds() { return ViewInfo()->ClientBounds(); }

RECT TcxCustomGridTableMovingObject::GetArrowBounds(int32_t AKind) {
  const RECT place = CalculateDestParams();
  const RECT area = GetArrowAreaBounds();
  // The arrows stay within the area sideways even if the target column is partly scrolled out. The
  // max keeps the clamp's bounds in order when the area is empty.
  const int32_t x = std::clamp<int32_t>(place.left, area.left, std::max(area.left, area.right - 1));
  RECT r{};
  // Vertical arrows are centred on the insertion line, 95 to 106 for x 100, one ending at the top
  // of the place and the other starting at its bottom. Horizontal ones stand at its middle height,
  // kind 0 to the left of the line and the other to the right, both pointing at it.
  if (AKind == 1 || AKind == 3) {
    r.left = x - 5;
    r.right = x + 6;
    r.top = AKind == 1 ? place.top - 9 : place.bottom;
    r.bottom = r.top + 9;
  } else {
    r.top = place.top + (place.bottom - place.top) / 2 - 5;
    r.bottom = r.top + 11;
    r.left = AKind == 0 ? x - 9 : x;
    r.right = r.left + 9;
  }
  // Up to here the rectangle is in the site's coordinates; the overlay windows need the screen's.
  const POINT topLeft = Site()->ClientToScreen(POINT{r.left, r.top});
  OffsetRect(&r, topLeft.x - r.left, topLeft.y - r.top);
  return r;
}

void TcxCustomGridTableMovingObject::InitDragImage() {
  const RECT source = GetSourceItemBounds();
  // At least one pixel each way, so that an empty source still gives a usable bitmap.
  FDragImage->SetWidth(std::max<int32_t>(1, source.right - source.left));
  FDragImage->SetHeight(std::max<int32_t>(1, source.bottom - source.top));
  TcxCustomGridCellViewInfo* info = GetSourceItemViewInfo();
  if (!info) {
    // A line of the customization form: the list paints it as it shows it, not selected.
    TcxCustomGridTableItemsListBox* list = IsSourceCustomizationForm() ? GetCustomizationFormListBox() : nullptr;
    const int32_t index = list ? list->IndexOfItem(GetSourceItem()) : -1;
    if (index == -1) return;
    TcxCanvas* canvas = New<TcxCanvas>(FDragImage->Canvas());
    list->PaintItemTo(canvas, RECT{0, 0, FDragImage->Width(), FDragImage->Height()}, index);
    canvas->Free();
    return;
  }
  // The cell paints itself with the bitmap's origin moved to its top-left corner.
  TcxCanvas* canvas = New<TcxCanvas>(FDragImage->Canvas());
  POINT old{};
  // A cell paints at its place in the view. With the origin moved, a cell at (300, 40) lands at
  // (0, 0) of the bitmap. The old origin is put back before the canvas is used for anything else.
  SetWindowOrgEx(FDragImage->Canvas()->Handle(), source.left, source.top, &old);
  info->Paint(canvas);
  SetWindowOrgEx(FDragImage->Canvas()->Handle(), old.x, old.y, nullptr);
  canvas->Free();
}

void TcxCustomGridTableMovingObject::DragDropStarted() {
  // The picture and the overlay windows are made once per drag and freed when it ends: a second start
  // would lose the first set.
  VORN_ASSERT(!FDragImage && !FImageWindow && !FArrowWindows[0] && !FArrowWindows[1]);
  FDragImage = new TBitmap();
  InitDragImage();
  // Needs the picture's size, so it comes after InitDragImage.
  FGrabPoint = GetDragImagePoint();
  FImageWindow = New<TcxGridDragOverlayWindow>(nullptr);
  // The window gets a copy: its destructor deletes its own picture, and FreeWindows deletes the
  // drag image.
  FImageWindow->Picture()->Assign(FDragImage);
  for (int32_t i = 0; i < 2; ++i) {
    FArrowWindows[i] = New<TcxGridDragOverlayWindow>(nullptr);
    // Vertical arrows get the kinds 1 and 3 (down, up), horizontal ones 0 and 2 (right, left).
    // ShowArrows counts the same way, so AreArrowsVertical has to give the same answer for the
    // whole drag.
    const int32_t kind = (AreArrowsVertical() ? 1 : 0) + 2 * i;
    const bool vertical = kind == 1 || kind == 3;
    TBitmap* picture = FArrowWindows[i]->Picture();
    picture->SetWidth(vertical ? 11 : 9);
    picture->SetHeight(vertical ? 9 : 11);
    POINT points[7];
    MovingArrowPoints(kind, points);
    TCanvas* canvas = picture->Canvas();
    canvas->Brush()->SetColor(kMovingArrowColor);
    canvas->Pen()->SetColor(clBlack);
    canvas->FillRect(RECT{0, 0, picture->Width(), picture->Height()});
    canvas->Polygon(std::vector<POINT>(points, points + 7));
    // The window keeps only the arrow (its outline included).
    HRGN region = CreatePolygonRgn(points, 7, WINDING);
    HRGN outline = CreatePolygonRgn(points, 7, WINDING);
    OffsetRgn(outline, 1, 1);
    CombineRgn(region, region, outline, RGN_OR);
    DeleteObject(outline);
    // From here the system owns the region, so it is not deleted; the helper region above is.
    SetWindowRgn(FArrowWindows[i]->Handle(), region, FALSE);
  }
  // Pending repaints of the site are done now, before the drag goes on, such as that of a header
  // just set back from pressed to normal.
  Site()->Update();
  inherited::DragDropStarted();
}

void TcxCustomGridTableMovingObject::DragDropMoved(POINT P, bool& AAccepted) {
  inherited::DragDropMoved(P, AAccepted);
  ShowDragImage(true);
  // Follows the mouse with the point of this move, whatever position ShowDragImage worked from.
  if (FImageWindow) FImageWindow->ShowAt(GetDragImageBounds(P));
  Controller()->CheckDragScrollDirection(P);
  // Resting on a master row's expand button (or detail tab) opens it after the grid's wait.
  Controller()->CheckDragOpen(P, false);
}

void TcxCustomGridTableMovingObject::DragDropEnding(bool AAccepted) {
  inherited::DragDropEnding(AAccepted);
  // Scrolling and the wait for opening a detail are ended before the windows go, so that neither
  // outlives the drag.
  Controller()->SetDragScrollDirection(0);
  Controller()->CheckDragOpen(POINT{}, true);
  FreeWindows();
}

void TcxCustomGridTableMovingObject::DirtyFlagChanged() {
  inherited::DirtyFlagChanged();
  // Going dirty hides the picture and then the arrows; going clean shows the arrows first and the
  // picture last. Each window shown is put on top of the topmost ones, so the picture ends up
  // above the arrows.
  if (Dirty()) ShowDragImage(false);
  ShowArrows(!Dirty());
  if (!Dirty()) ShowDragImage(true);
}

void TcxCustomGridTableMovingObject::ShowDragImage(bool AVisible) {
  if (!FImageWindow) return;
  if (!AVisible) {
    FImageWindow->Hide();
    return;
  }
  const POINT p = CurMousePos();
  // The point (-1, -1) is taken as no mouse position, and the picture stays as it is.
  if (p.x == -1 && p.y == -1) return;
  FImageWindow->ShowAt(GetDragImageBounds(p));
}

void TcxCustomGridTableMovingObject::ShowArrows(bool AVisible) {
  if (!FArrowWindows[0]) return;
  // Both arrows go when the target is dirty or the drop would change nothing; their places are not
  // calculated then.
  if (!AVisible || !AreArrowsVisible()) {
    FArrowWindows[0]->Hide();
    FArrowWindows[1]->Hide();
    return;
  }
  const int32_t first = AreArrowsVertical() ? 1 : 0;
  FArrowWindows[0]->ShowAt(GetArrowBounds(first));
  FArrowWindows[1]->ShowAt(GetArrowBounds(first + 2));
}

void TcxCustomGridTableMovingObject::BeforeScrolling() {
  // The overlays are taken off the grid while its content moves. AfterScrolling works out their
  // places anew, as the columns may have shifted under an unmoved mouse.
  ShowDragImage(false);
  ShowArrows(false);
}

void TcxCustomGridTableMovingObject::AfterScrolling() {
  // The arrows come back only for a target that is up to date; a dirty one gets them from
  // DirtyFlagChanged later.
  ShowArrows(!Dirty());
  ShowDragImage(true);
}

// ---- TcxCustomGridTableItemMovingObject -------------------------------------------------------------------------------

void TcxCustomGridTableItemMovingObject::BeforeDestruction() {
  FreeAndNil(FDestZone);
  inherited::BeforeDestruction();
}

void TcxCustomGridTableItemMovingObject::GetDestinationInfo(TcxCustomGridHitTest* AHitTest,
                                                           TcxGridColumnContainerKind& AKind,
                                                           TcxGridItemContainerZone*& AZone) {
  // At this level only the customization form is known as a target; a descendant adds its
  // containers and hands back a zone, which then belongs to the caller.
  AZone = nullptr;
  AKind = AHitTest && AHitTest->GetHitTestCode() == htCustomizationForm ? ccCustomizationForm : ccNone;
}

void TcxCustomGridTableItemMovingObject::CheckDestItemContainerKind(TcxGridColumnContainerKind& AKind) {
  // An item from elsewhere may go into the form only if it can be removed from its place. One that
  // came from the form may be dropped back there.
  if (!IsSourceCustomizationForm() && AKind == ccCustomizationForm && !CanRemove()) AKind = ccNone;
}

void TcxCustomGridTableItemMovingObject::SetDestItemContainerKind(TcxGridColumnContainerKind Value) {
  if (FDestKind == Value) return;
  // Raised before the kind changes, so that the picture and arrows of the old target are hidden
  // first.
  SetDirty(true);
  FDestKind = Value;
}

void TcxCustomGridTableItemMovingObject::SetDestZone(TcxGridItemContainerZone* Value) {
  // The object takes the zone handed in (a new one each move) and frees the one it held.
  VORN_ASSERT(!Value || Value != FDestZone);
  // An equal zone is deleted and the held one kept, so moving within one gap causes no flicker.
  // Equality is asked in both directions, and the first answer has to be false for a null held
  // zone, because the second goes through it.
  if ((Value == nullptr && FDestZone == nullptr) || (Value && Value->IsEqual(FDestZone) && FDestZone->IsEqual(Value))) {
    delete Value;
    return;
  }
  SetDirty(true);
  delete FDestZone;
  FDestZone = Value;
}

// Null while no customization form exists.
TcxCustomGridTableItemsListBox* TcxCustomGridTableItemMovingObject::GetCustomizationFormListBox() {
  TcxCustomGridTableCustomizationForm* form = Controller()->CustomizationForm();
  return form ? form->ItemsListBox() : nullptr;
}

void TcxCustomGridTableItemMovingObject::DragDropStarted() {
  // Brings the page with the list of items to the front, as it is the place where a removed item
  // can be dropped.
  if (TcxCustomGridTableCustomizationForm* form = Controller()->CustomizationForm()) form->ActivateItemsPage();
  VORN_ASSERT(Controller()->MovingItem() == nullptr);
  Controller()->SetMovingItem(FItem);
  inherited::DragDropStarted();
}

void TcxCustomGridTableItemMovingObject::DragDropMoved(POINT P, bool& AAccepted) {
  TcxGridColumnContainerKind kind = ccNone;
  TcxGridItemContainerZone* zone = nullptr;
  GetDestinationInfo(ViewInfo()->GetHitTest(P), kind, zone);
  CheckDestItemContainerKind(kind);
  // Only the header and the group-by box have insertion places. A zone left over for another kind
  // is freed here, since nobody else would take it.
  if (kind == ccNone || kind == ccCustomizationForm) {
    delete zone;
    zone = nullptr;
  }
  SetDestItemContainerKind(kind);
  SetDestZone(zone);
  // The customization form counts as accepted too. Kind and zone are both set before the inherited
  // call, so what it shows belongs to the new target.
  AAccepted = FDestKind != ccNone;
  inherited::DragDropMoved(P, AAccepted);
}

void TcxCustomGridTableItemMovingObject::DragDropEnding(bool AAccepted) {
  inherited::DragDropEnding(AAccepted);
  // Frees the controller for the next drag, whose start asserts that no item is being moved.
  Controller()->SetMovingItem(nullptr);
}

// ---- TcxGridColumnHeaderMovingObject ----------------------------------------------------------------------------------

TcxGridColumn* TcxGridColumnHeaderMovingObject::Column() const { return static_cast<TcxGridColumn*>(Item()); }

TcxGridTableView* TcxGridColumnHeaderMovingObject::GridView() const {
  return static_cast<TcxGridTableView*>(TcxCustomGridTableItemMovingObject::GridView());
}

void TcxGridColumnHeaderMovingObject::Init(POINT P, TcxCustomGridHitTest* AHitTest) {
  inherited::Init(P, AHitTest);
  // The hit may come from the header, the group-by box or the customization form's list; the
  // container kind tells which, and CanRemove and DragDropEnding decide by it.
  auto* hit = dynamic_cast<TcxCustomGridColumnHitTest*>(AHitTest);
  SetItem(hit ? hit->Column() : nullptr);
  SetSourceItemContainerKind(hit ? hit->ColumnContainerKind() : ccNone);
}

void TcxGridColumnHeaderMovingObject::GetDestinationInfo(TcxCustomGridHitTest* AHitTest,
                                                        TcxGridColumnContainerKind& AKind,
                                                        TcxGridItemContainerZone*& AZone) {
  inherited::GetDestinationInfo(AHitTest, AKind, AZone);
  // A hit on the customization form is already decided; the zones are looked at only for what the
  // base class did not recognise.
  if (AKind != ccNone || !AHitTest) return;
  auto* info = dynamic_cast<TcxGridTableViewInfo*>(ViewInfo());
  if (!info) return;
  // The group-by box first: the header's zones reach up into it.
  const POINT p = AHitTest->Pos();
  if (TcxGridGroupByBoxViewInfo* box = info->GroupByBoxViewInfo()) AZone = box->GetZone(p);
  if (AZone) {
    AKind = ccGroupByBox;
    return;
  }
  if (TcxGridHeaderViewInfo* header = info->HeaderViewInfo()) AZone = header->GetZone(p);
  if (AZone) AKind = ccHeader;
}

void TcxGridColumnHeaderMovingObject::CheckDestItemContainerKind(TcxGridColumnContainerKind& AKind) {
  // Over the group-by box, a column that cannot be grouped has no target, so the drop is shown as
  // not accepted there.
  if (AKind == ccGroupByBox && !Column()->CanGroup()) AKind = ccNone;
  inherited::CheckDestItemContainerKind(AKind);
}

// A zone's index names the gap in front of that item, and the gaps on both sides of the column
// leave it where it is. For visible index 2, the gaps 2 and 3 change nothing, while 1 and 4 do. A
// drag from the group-by box to the header is new at any gap, because it also ungroups.
bool TcxGridColumnHeaderMovingObject::IsNewPosition() {
  if (!DestZone()) return false;
  const int32_t index = DestZone()->ItemIndex;
  switch (DestItemContainerKind()) {
    case ccHeader:
      return SourceItemContainerKind() == ccGroupByBox ||
             (index != Column()->VisibleIndex() && index != Column()->VisibleIndex() + 1);
    case ccGroupByBox:
      return index != Column()->GroupIndex() && index != Column()->GroupIndex() + 1;
    default:
      return false;
  }
}

bool TcxGridColumnHeaderMovingObject::AreArrowsVisible() {
  switch (DestItemContainerKind()) {
    // A hidden column has no place in the header yet, so every gap is a change; the same goes
    // below for an ungrouped column over the box.
    case ccHeader: return !Column()->Visible() || IsNewPosition();
    case ccGroupByBox: return Column()->GroupIndex() == -1 || IsNewPosition();
    default: return false;
  }
}

bool TcxGridColumnHeaderMovingObject::CanRemove() {
  // A grouped column leaves the box by being ungrouped, so the right to group decides. A column
  // from the customization form is hidden already and falls through to false.
  if (SourceItemContainerKind() == ccGroupByBox) return Column()->CanGroup();
  // While the customization form is open a header may be put away (into the form, or dropped outside
  // the grid) whatever ColumnHiding says: the form lists it and it is dragged back from there.
  if (SourceItemContainerKind() == ccHeader)
    return Column()->CanReorder() && DestItemContainerKind() != ccGroupByBox &&
           (Controller()->Customizing() || GridView()->OptionsCustomize()->ItemHiding());
  return false;
}

// Gives the insertion line as a rectangle without width: GetArrowBounds takes x from its left and
// puts the arrows at its top and bottom. An empty header is the exception and gives its whole
// bounds, of which the left edge counts.
RECT TcxGridColumnHeaderMovingObject::CalculateDestParams() {
  auto* info = dynamic_cast<TcxGridTableViewInfo*>(ViewInfo());
  if (!info || !DestZone()) return RECT{};
  const int32_t index = DestZone()->ItemIndex;
  if (DestItemContainerKind() == ccGroupByBox) {
    TcxGridGroupByBoxViewInfo* box = info->GroupByBoxViewInfo();
    if (box->Count() == 0) {
      RECT r = box->Bounds();
      // An empty box has no cell to stand beside, so the line is set 6 pixels in from the left and
      // 8 from top and bottom.
      return RECT{r.left + 6, r.top + 8, r.left + 6, r.bottom - 8};
    }
    if (index < box->Count()) {
      RECT r = box->Items(index)->Bounds();
      const int32_t h = r.bottom - r.top;
      // Between two cells the line is raised by a quarter of the height, rounded down twice: 21
      // gives 10, then 5. In front of the first cell there is no shift.
      const int32_t shift = index > 0 ? (h / 2) / 2 : 0;
      return RECT{r.left - 2, r.top - shift, r.left - 2, r.bottom - shift};
    }
    const RECT r = box->Items(box->Count() - 1)->Bounds();
    return RECT{r.right + 2, r.top, r.right + 2, r.bottom};
  }
  TcxGridHeaderViewInfo* header = info->HeaderViewInfo();
  if (header->Count() == 0) return header->Bounds();
  if (index < header->Count()) {
    const RECT r = header->Items(index)->Bounds();
    return RECT{r.left, r.top, r.left, r.bottom};
  }
  // An index past the last cell means the end of the header, so the line stands at the last cell's
  // right edge.
  const RECT r = header->Items(header->Count() - 1)->Bounds();
  return RECT{r.right, r.top, r.right, r.bottom};
}

TcxCustomGridCellViewInfo* TcxGridColumnHeaderMovingObject::GetSourceItemViewInfo() {
  auto* info = dynamic_cast<TcxGridTableViewInfo*>(ViewInfo());
  if (!info || !Column()) return nullptr;
  // A column from the customization form is searched for in the header, where a hidden one has no
  // cell. The null result sends GetSourceItemBounds and InitDragImage to the form's list.
  TcxGridColumnContainerViewInfo* container =
      SourceItemContainerKind() == ccGroupByBox ? static_cast<TcxGridColumnContainerViewInfo*>(info->GroupByBoxViewInfo())
                                                : info->HeaderViewInfo();
  if (!container) return nullptr;
  for (int32_t i = 0; i < container->Count(); ++i)
    if (container->Items(i)->Column() == Column()) return container->Items(i);
  return nullptr;
}

void TcxGridColumnHeaderMovingObject::DragDropStarted() {
  // A header dragged away is no longer a click that sorts, nor pressed: its picture shows it as it rests.
  if (auto* controller = dynamic_cast<TcxGridTableController*>(Controller())) controller->SetPressedColumn(nullptr);
  // Has to come before the inherited start, which paints this cell into the drag image.
  if (TcxCustomGridCellViewInfo* cell = GetSourceItemViewInfo()) cell->SetState(gcsNormal);
  inherited::DragDropStarted();
}

void TcxGridColumnHeaderMovingObject::DragDropEnding(bool AAccepted) {
  inherited::DragDropEnding(AAccepted);
  TcxGridColumn* column = Column();
  TcxGridTableView* view = GridView();
  // Not accepted: the drag was cancelled (Escape); a drop anywhere, even outside, is accepted.
  if (!column || !AAccepted) return;
  // The old group index, the arrows' state and the target index are read before anything changes:
  // AreArrowsVisible depends on the column's own visibility and group index, which the branches
  // below modify.
  const int32_t oldGroupIndex = column->GroupIndex();
  bool changed = false;
  const bool arrows = AreArrowsVisible();
  const int32_t index = DestZone() ? DestZone()->ItemIndex : -1;
  view->BeginUpdate();
  {
    // The inner block ends the update on every way out, and before the focused record is shown and
    // the event fired, so both meet the finished layout.
    ScopeExit endUpdate([&] { view->EndUpdate(); });
    if (DestItemContainerKind() == ccHeader && arrows) {
      int32_t newIndex;
      // A drop behind the last visible column goes behind all columns, the hidden ones included.
      if (index >= view->VisibleColumnCount())
        newIndex = view->ColumnCount() - 1;
      else {
        // The gap counts visible columns, while SetIndex counts all, so the index is taken from
        // the column behind the gap. A column coming from before it leaves a place free: from
        // index 1 to in front of index 4 gives 3.
        newIndex = view->VisibleColumns(index)->Index();
        if (column->Index() < newIndex) --newIndex;
      }
      column->SetIndex(newIndex);
      if (SourceItemContainerKind() == ccGroupByBox && column->CanGroup()) column->SetGroupIndex(-1);
      column->SetVisible(true);
      changed = true;
    } else if (DestItemContainerKind() == ccGroupByBox && arrows && column->CanGroup()) {
      int32_t groupIndex = index;
      // The same correction within the group: the column at group index 0 dropped at gap 2 ends at
      // 1.
      if (oldGroupIndex != -1 && oldGroupIndex < index) --groupIndex;
      column->SetGroupIndex(groupIndex);
      if (view->OptionsCustomize()->ColumnHidingOnGrouping() && column->CanReorder()) column->SetVisible(false);
      // Dropped into the form or outside the containers, the column is put away. From the header
      // it is hidden; from the box it is ungrouped.
      changed = true;
    } else if (DestItemContainerKind() != ccHeader && DestItemContainerKind() != ccGroupByBox && CanRemove()) {
      if (SourceItemContainerKind() == ccHeader)
        column->SetVisible(false);
      else {
        column->SetGroupIndex(-1);
        // An ungrouped column returns to the header if it was visible before grouping, unless it
        // was dropped into the customization form, where it is to stay hidden.
        if (DestItemContainerKind() != ccCustomizationForm && column->WasVisibleBeforeGrouping()) column->SetVisible(true);
      }
      changed = true;
    }
  }
  // Grouping changes the rows, which may move the focused record out of view.
  if (column->GroupIndex() != oldGroupIndex) view->MakeFocusedRecordVisible();
  if (changed) view->FireColumnPosChanged(column);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridSizingObject)
RTL_DEFINE_CLASS(TcxCustomGridColumnSizingObject)
RTL_DEFINE_CLASS(TcxGridColumnHorzSizingObject)
RTL_DEFINE_CLASS(TcxGridRowSizingObject)
RTL_DEFINE_CLASS(TcxCustomGridTableMovingObject)
RTL_DEFINE_CLASS(TcxCustomGridTableItemMovingObject)
RTL_DEFINE_CLASS(TcxGridColumnHeaderMovingObject)
RTL_DEFINE_CLASS(TcxGridColumnHeaderHitTest)
RTL_DEFINE_CLASS(TcxGridColumnHeaderHorzSizingEdgeHitTest)
RTL_DEFINE_CLASS(TcxGridRowSizingEdgeHitTest)
