// Dock areas and the row layout of docked bars.
//
// Along is the direction a row runs (x in horizontal docks, y in vertical ones), across the other one. The
// layout works in along/across terms and swaps the coordinates back for vertical docks at the end.

#include <algorithm>
#include <numeric>

#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarCommon.h"

namespace {

// Length set aside for a bar's mark. LayoutRows adds it to the minimum of a shrinkable bar that
// has no mark yet, and its thickness() takes it off the inner length of a truncated bar.
constexpr int32_t kMarkAllowance = 11;
// Depth of the strip inside each insert zone where a drop opens a new row instead of joining one.
constexpr int32_t kNewRowBand = 5;
// The highest row a restored layout creates (the stored-layout reader takes rows up to this index too).
constexpr int32_t kMaxRestoredRow = 1024;

// dsNone would also end up as alTop, so AfterConstruction asks for an implicit style before it
// calls this.
TAlign AlignOfStyle(TdxBarDockingStyle AStyle) {
  switch (AStyle) {
    case dsLeft: return alLeft;
    case dsRight: return alRight;
    case dsBottom: return alBottom;
    default: return alTop;
  }
}

// Does not return dsNone, so a dock without an implicit style still gets a direction for its rows.
TdxBarDockingStyle StyleOfAlign(TAlign AAlign) {
  switch (AAlign) {
    case alBottom: return dsBottom;
    case alLeft: return dsLeft;
    case alRight: return dsRight;
    default: return dsTop;  // none, top, client and custom
  }
}

// The rectangle of a window in along/across terms.
struct TAlongRect {
  int32_t Along = 0, Across = 0, Length = 0, Thickness = 0;
};

}  // namespace

// ---- rows and columns -----------------------------------------------------------------------------------------

void TdxDockCol::StorePosition() { Pos = POINT{FBarControl->Left(), FBarControl->Top()}; }

// The row owns its columns. Whoever frees a single column must take it out of FCols first, or it
// is freed again here.
TdxDockRow::~TdxDockRow() {
  for (TdxDockCol* c : FCols) c->Free();
}

// The answer for an absent window is -1, which FindBarControl takes as a sign to try the next row.
int32_t TdxDockRow::IndexOfBarControl(TCustomdxBarControl* ABarControl) const {
  for (size_t i = 0; i < FCols.size(); ++i)
    if (FCols[i]->BarControl() == ABarControl) return static_cast<int32_t>(i);
  return -1;
}

// ---- TdxDockControl --------------------------------------------------------------------------------------------

TdxDockControl::TdxDockControl(TComponent* AOwner) : TCustomControl(AOwner) {}

// Only stores the manager and the style. The dock is registered with the manager in
// AfterConstruction, once its bitmaps exist.
TdxDockControl::TdxDockControl(TComponent* AOwner, TdxBarDockingStyle AStyle, TdxBarManager* ABarManager)
    : TCustomControl(AOwner), FBarManager(ABarManager), FImplicitStyle(AStyle) {}

TdxDockControl::~TdxDockControl() {
  delete FBackgroundBitmap;
  delete FBackgroundCache;
}

void TdxDockControl::AfterConstruction() {
  TCustomControl::AfterConstruction();
  FBackgroundBitmap = New<TBitmap>();
  FBackgroundBitmap->OnChange = TNotifyEvent(this, &TdxDockControl::BackgroundBitmapChanged);
  FBackgroundCache = New<TBitmap>();
  SetParentColor(true);
  if (FImplicitStyle != dsNone) {
    SetAlign(AlignOfStyle(FImplicitStyle));
    TControlStyle style = ControlStyle();
    style.Include(csNoDesignVisible);
    if (FImplicitStyle == dsTop) style.Include(csActionClient);
    SetControlStyle(style);
    // The field is emptied and set again through SetBarManager, which returns early on an equal
    // value and would then never add this dock to the manager.
    TdxBarManager* manager = FBarManager;
    FBarManager = nullptr;
    SetBarManager(manager);
  }
}

void TdxDockControl::BeforeDestruction() {
  // The field is cleared before the manager is told, so anything that comes back to this dock
  // meanwhile finds no manager and IsLayoutSuppressed holds off the layout.
  if (FBarManager) {
    TdxBarManager* manager = FBarManager;
    FBarManager = nullptr;
    manager->RemoveDockControl(this);
  }
  // Bar windows still standing here lose their dock.
  for (TdxDockRow* row : FRows)
    for (TdxDockCol* col : row->FCols)
      if (IsBarControlAlive(col->BarControl())) col->BarControl()->SetDockControl(nullptr);
  // Comes after the loop above, which still needs the columns to reach the bar windows.
  FreeRows();
  TCustomControl::BeforeDestruction();
}

void TdxDockControl::FreeRows() {
  for (TdxDockRow* row : FRows) row->Free();
  FRows.clear();
}

void TdxDockControl::SetBarManager(TdxBarManager* Value) {
  if (FBarManager == Value) return;
  if (FBarManager) {
    // As in BeforeDestruction, the dock lets go of the old manager before telling it, so a call
    // back into the dock does no layout for it.
    TdxBarManager* old = FBarManager;
    FBarManager = nullptr;
    old->RemoveDockControl(this);
  }
  FBarManager = Value;
  if (FBarManager) FBarManager->AddDockControl(this);
  BackgroundChanged();
}

void TdxDockControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FBarManager) {
    // The manager is already going away, so the dock just forgets it and drops its rows, without
    // calling RemoveDockControl.
    FBarManager = nullptr;
    FreeRows();
  }
}

void TdxDockControl::SetBackgroundBitmap(TBitmap* Value) { FBackgroundBitmap->Assign(Value); }

// Runs on a change of the dock's own bitmap. An empty bitmap that gets a picture, or the reverse,
// can alter IsDoubleBufferNeeded, so buffering is decided again before the bars are repainted.
void TdxDockControl::BackgroundBitmapChanged(TObject*) {
  ClearBackgroundCache();
  Invalidate();
  UpdateDoubleBuffered();
  RefreshBars();
}

TdxBars* TdxDockControl::GetBars() const { return FBarManager ? FBarManager->Bars() : nullptr; }

TdxBarDockingStyle TdxDockControl::GetDockingStyle() const {
  // An implicit style wins over the alignment. The call is qualified because TdxBarDockControl has
  // an Align of its own that returns another type.
  return FImplicitStyle != dsNone ? FImplicitStyle : StyleOfAlign(TControl::Align());
}

bool TdxDockControl::IsVertical() const {
  const TdxBarDockingStyle s = GetDockingStyle();
  return s == dsLeft || s == dsRight;
}
bool TdxDockControl::IsHorizontal() const { return !IsVertical(); }
// True where the outer edge of the dock lies at coordinate 0. Right and bottom docks have it at
// the far end, which turns the insert zones around.
bool TdxDockControl::IsNearEdge() const {
  const TdxBarDockingStyle s = GetDockingStyle();
  return s == dsLeft || s == dsTop;
}

// ARow and ACol are written only when the window is found; on false they keep what the caller had
// in them.
bool TdxDockControl::FindBarControl(TCustomdxBarControl* ABarControl, int32_t& ARow, int32_t& ACol) const {
  for (size_t r = 0; r < FRows.size(); ++r) {
    const int32_t c = FRows[r]->IndexOfBarControl(ABarControl);
    if (c >= 0) {
      ARow = static_cast<int32_t>(r);
      ACol = c;
      return true;
    }
  }
  return false;
}

void TdxDockControl::BackgroundChanged() { ClearBackgroundCache(); }
bool TdxDockControl::CanDockBar(TdxBar*) { return FAllowDocking; }

void TdxDockControl::UpdateColor() {
  // Without a manager, or with automatic dock colour, the dock follows its parent.
  if (!FBarManager || FBarManager->AutoDockColor())
    SetParentColor(true);
  else
    TControl::SetColor(FBarManager->DockColor());
}

int32_t TdxDockControl::ClientExtentAcross() { return IsVertical() ? ClientWidth() : ClientHeight(); }
int32_t TdxDockControl::ClientExtentAlong() { return IsVertical() ? ClientHeight() : ClientWidth(); }

namespace {

// Measures the windows as they stand now, so the result is right only after LayoutRows has set
// their bounds. A row without columns counts as 0.
int32_t RowSize(const TdxDockRow* ARow, bool AVertical) {
  int32_t size = 0;
  for (int32_t i = 0; i < ARow->GetColumnCount(); ++i) {
    TCustomdxBarControl* c = ARow->GetColumn(i)->BarControl();
    size = std::max(size, AVertical ? c->Width() : c->Height());
  }
  return size;
}

}  // namespace

int32_t TdxDockControl::CalcRowsSize() {
  int32_t sum = 0;
  for (TdxDockRow* row : FRows) sum += RowSize(row, IsVertical());
  return sum;
}

bool TdxDockControl::GetSunkenBorder() { return FBarManager && FBarManager->SunkenBorder(); }

TCustomForm* TdxDockControl::GetOwnerForm() { return FBarManager ? FBarManager->OwnerForm() : nullptr; }

void TdxDockControl::DrawBackground(HDC DC, const RECT& R, TColor AColor, HBRUSH ABrush, const RECT& ASourceRect) {
  TBitmap* managerBitmap = FBarManager ? FBarManager->Backgrounds()->Bar() : nullptr;
  // The dock's own bitmap comes first, then the manager's bar bitmap, and the painter draws only
  // when both are empty.
  if (!FBackgroundBitmap->Empty()) {
    FillRectOrBitmap(DC, R, ASourceRect, FBackgroundBitmap, AColor, ABrush);
  } else if (managerBitmap && !managerBitmap->Empty()) {
    FillRectOrBitmap(DC, R, ASourceRect, managerBitmap, AColor, ABrush);
  } else {
    const RECT client = ClientRect();
    if (client.right <= client.left || client.bottom <= client.top) return;
    // A painting without a colour of its own (a bar's background over the dock) takes the brush it brings.
    if (AColor == clNone) {
      // Without a colour and without a brush nothing is drawn.
      if (ABrush) FillRect(DC, &R, ABrush);
      return;
    }
    TdxBarItemControlPainterClass painter =
        FBarManager ? FBarManager->PainterClass() : TdxBarItemControlPainter::Instance();
    painter->DrawDockBackground(this, DC, AColor, nullptr, R, ASourceRect);
  }
}

bool TdxDockControl::HasBackgroundBitmap() const { return !FBackgroundBitmap->Empty(); }

bool TdxDockControl::IsDoubleBufferNeeded() const {
  if (!FBarManager) return false;
  return HasBackgroundBitmap() || FBarManager->PainterClass()->PaintsOwnBackground() ||
         !FBarManager->Backgrounds()->Bar()->Empty();
}

void TdxDockControl::RefreshBars() {
  for (TdxDockRow* row : FRows)
    for (TdxDockCol* col : row->FCols)
      if (col->BarControl()->HandleAllocated()) {
        // The value 1 in place of a region asks for the whole frame. The client area is repainted
        // separately, as this message does not cover it.
        SendMessage(col->BarControl()->Handle(), WM_NCPAINT, 1, 0);
        col->BarControl()->Repaint();
      }
}

void TdxDockControl::ClearBackgroundCache() {
  // The cache is created in AfterConstruction, hence the check for calls that come before it.
  if (FBackgroundCache) FBackgroundCache->SetSize(0, 0);
}

void TdxDockControl::UpdateDoubleBuffered() { SetDoubleBuffered(IsDoubleBufferNeeded()); }

// ---- zones -------------------------------------------------------------------------------------------------------

void TdxDockControl::GetRowRange(int32_t ARow, int32_t& ALo, int32_t& AHi) {
  // ARow must be an existing row. Stacked from 0, rows of 26 and 24 put row 1 at 26 to 50.
  const bool vertical = IsVertical();
  const bool fromFar = !IsNearEdge() && GetBars() && GetBars()->Dragging();
  if (!fromFar) {
    ALo = 0;
    for (int32_t r = 0; r < ARow; ++r) ALo += RowSize(FRows[static_cast<size_t>(r)], vertical);
  } else {
    // While a bar is dragged, right and bottom docks keep their outer edge: rows stack from the far side.
    ALo = ClientExtentAcross();
    // With an extent of 60 and two rows of 26, row 1 lies at 34 to 60 and row 0 at 8 to 34.
    for (int32_t r = GetRowCount() - 1; r >= ARow; --r) ALo -= RowSize(FRows[static_cast<size_t>(r)], vertical);
  }
  AHi = ALo + RowSize(FRows[static_cast<size_t>(ARow)], vertical);
}

// Gives the across range that belongs to a row and the start of its new-row band. Index -1 stands
// for the strip before the first row and any index from the row count on for the strip after the
// last; both are as deep as the dock zone margin.
void TdxDockControl::GetInsertZone(int32_t ARow, int32_t& ALo, int32_t& AHi, int32_t& ABand) {
  const int32_t m = GetBars() ? GetBars()->DockZoneMargin() : 23;
  const int32_t n = GetRowCount();
  const bool nearEdge = IsNearEdge();
  if (ARow < 0) {
    const int32_t e = ClientExtentAcross(), s = CalcRowsSize();
    // In a left or top dock the strip before the rows ends at 0. In the others it ends where the
    // rows begin, which is the client extent less the size of all rows.
    ALo = nearEdge ? -m : e - s - m;
    AHi = ALo + m;
  } else if (ARow >= n) {
    const int32_t e = ClientExtentAcross(), s = CalcRowsSize();
    ALo = nearEdge ? s : e;
    AHi = ALo + m;
  } else {
    GetRowRange(ARow, ALo, AHi);
  }
  // The band is measured from the row's outer side. With a margin of 23 and a row at 0 to 26 it
  // covers 9 to 14 in a top dock (0 + 9) and 12 to 17 in a bottom dock (26 - 9 - 5).
  ABand = nearEdge ? ALo + (m - kNewRowBand) / 2 : AHi - (m - kNewRowBand) / 2 - kNewRowBand;
}

// Turns an across coordinate into a row index and a choice between joining that row and opening a
// new one there. The index can be -1 just outside the first row; InsertBar raises it to 0.
int32_t TdxDockControl::RowFromPoint(int32_t AAcross, bool& ANewRow) {
  const int32_t n = GetRowCount();
  if (n == 0) {
    ANewRow = true;
    return 0;
  }
  // Each zone has three parts: before the band the point belongs to row r, in the band to a new
  // row r + 1, after it to the existing row r + 1. For a top dock with one row of 26 and a margin
  // of 23, 5 joins row 0, 10 opens row 1, and 20 also opens row 1 because no such row exists.
  for (int32_t r = -1; r < n; ++r) {
    int32_t lo, hi, band;
    GetInsertZone(r, lo, hi, band);
    const int32_t parts[3][2] = {{lo, band}, {band, band + kNewRowBand}, {band + kNewRowBand, hi}};
    for (int part = 0; part < 3; ++part)
      if (AAcross >= parts[part][0] && AAcross < parts[part][1]) {
        const int32_t row = r + (part > 0 ? 1 : 0);
        ANewRow = part == 1 || row >= n;
        return row;
      }
  }
  // Points outside the zones walked above get a new row at the nearer end. With one row of 26, -30
  // gives row 0 and 30 gives row 1.
  ANewRow = true;
  return AAcross < CalcRowsSize() ? 0 : n;
}

// Finds the column before which a bar dropped at the point belongs. An unknown or empty row gives
// 0.
int32_t TdxDockControl::ColumnFromPoint(int32_t ARow, POINT AScreenPoint) {
  if (ARow < 0 || ARow >= GetRowCount()) return 0;
  TdxDockRow* row = FRows[static_cast<size_t>(ARow)];
  if (row->GetColumnCount() == 0) return 0;
  POINT p = ScreenToClient(AScreenPoint);
  const bool vertical = IsVertical();
  if (TdxBars* bars = GetBars(); bars && bars->Dragging() && bars->DraggedControl() &&
                                   !bars->DraggedControl()->IsInternalChange()) {
    // During a drag the cursor is somewhere inside the bar. Taking off the grab point compares the
    // bar's leading edge with its neighbours, not the cursor.
    const POINT grab = bars->DraggedControl()->GetDragGrabPoint(GetDockingStyle());
    if (vertical) p.y -= grab.y; else p.x -= grab.x;
  }
  const int32_t along = vertical ? p.y : p.x;
  for (int32_t i = 0; i < row->GetColumnCount(); ++i) {
    TdxBar* bar = row->GetColumn(i)->BarControl()->Bar();
    const int32_t stored = bar ? (vertical ? bar->DockedTop() : bar->DockedLeft()) : 0;
    // The comparison uses the docked positions stored in the bars, not the present window bounds.
    // With bars stored at 0 and 120, a point at 80 gives column 1 and one at 130 gives 2. On a tie
    // the new bar goes first.
    if (stored >= along) return i;
  }
  return row->GetColumnCount();
}

// The reverse of RowFromPoint: moves a screen point across the dock to where it stands for the
// given row and kind of drop. The along coordinate is kept.
POINT TdxDockControl::SnapToRow(int32_t ARow, bool AOneOnRow, POINT AScreenPoint) {
  const int32_t n = GetRowCount();
  int32_t across;
  int32_t lo, hi, band;
  if (AOneOnRow && ARow != n) {
    GetInsertZone(ARow - 1, lo, hi, band);
    // The middle of the band that opens row ARow; it belongs to the zone of the row before. A band
    // at 9 to 14 gives 11.
    across = (band + band + kNewRowBand) / 2;
  } else {
    int32_t plo, phi, pband;
    GetInsertZone(ARow - 1, plo, phi, pband);
    GetInsertZone(ARow, lo, hi, band);
    // A drop joins ARow from behind the previous row's band up to the start of its own band. The
    // first stretch is cut to the length of the second, to aim near the border between the rows.
    // With two rows of 26 in a top dock, row 1 has stretches 14 to 26, cut to 17 to 26, and 26 to
    // 35, so the result is 26.
    int32_t part2Lo = pband + kNewRowBand;
    const int32_t part2Hi = phi, part0Len = band - lo;
    if (part2Hi - part2Lo > part0Len) part2Lo = part2Hi - part0Len;
    across = (part2Lo + band) / 2;
  }
  POINT p = ScreenToClient(AScreenPoint);
  if (IsVertical()) p.x = across; else p.y = across;
  return ClientToScreen(p);
}

RECT TdxDockControl::GetDockZone() {
  RECT r = BoundsRect();
  if (Parent()) {
    // BoundsRect is in the parent's coordinates, while the zone is returned in screen coordinates.
    POINT tl = Parent()->ClientToScreen(POINT{r.left, r.top});
    OffsetRect(&r, tl.x - r.left, tl.y - r.top);
  }
  const int32_t m = GetBars() ? GetBars()->DockZoneMargin() : 23;
  r.left -= m;
  r.right += m;
  // Horizontal docks widen on all four sides; vertical ones only to the left and right.
  if (IsHorizontal()) {
    r.top -= m;
    r.bottom += m;
  }
  return r;
}

// ---- inserting and removing bars ---------------------------------------------------------------------------------

void TdxDockControl::InsertBar(TCustomdxBarControl* ABarControl, POINT AScreenPoint, bool ARealign) {
  // The target row has two sources: an internal change repeats what the bar has stored, any other
  // call reads it from the point. The index is then limited, a row of its own is forced where
  // needed, and the column is in its row before the layout runs.
  if (!FBarManager) return;
  TdxBars* bars = GetBars();
  TdxBar* bar = ABarControl->Bar();
  const bool internal = ABarControl->IsInternalChange();
  const bool restoring = bars && bars->RestoringLayout();
  int32_t row;
  bool newRow;
  if (internal && bar) {
    row = bar->Row();
    newRow = bar->OneOnRow();
  } else {
    const POINT c = ScreenToClient(AScreenPoint);
    row = RowFromPoint(IsVertical() ? c.x : c.y, newRow);
  }
  if (bar && bar->WholeRow()) newRow = true;
  // A bar stored in row 3 of a dock with one row adds empty rows 1 and 2 here, and its own row is
  // created below at index 3.
  if (internal && restoring) {
    // Rows between the ones read so far and the stored index come into being empty. A row read from a form
    // may be any integer: no layout has more rows than a stored layout may name.
    row = std::min(row, kMaxRestoredRow);
    while (GetRowCount() < row) FRows.push_back(New<TdxDockRow>(this));
  } else {
    // A new row may go behind the last one, while a joined row must exist. In an empty dock the
    // limit is -1, so the second step brings the index back to 0.
    const int32_t n = GetRowCount();
    row = std::min(row, newRow ? n : n - 1);
    row = std::max(row, 0);
  }
  // There is no such row to join; this also covers the first bar of an empty dock.
  if (row >= GetRowCount()) newRow = true;
  if (!newRow) {
    TdxDockRow* target = FRows[static_cast<size_t>(row)];
    // A bar that takes the whole row shares it with no other, so the new row is inserted at that
    // index and pushes the old one back.
    for (TdxDockCol* col : target->FCols)
      if (col->BarControl() != ABarControl && col->BarControl()->Bar() && col->BarControl()->Bar()->WholeRow())
        newRow = true;
  }
  TdxDockCol* col;
  if (newRow) {
    TdxDockRow* target;
    // Fills the empty row left for this index during a restore. Inserting another row here would
    // shift the stored indexes of the bars behind it by one.
    if (internal && restoring && row < GetRowCount() && FRows[static_cast<size_t>(row)]->GetColumnCount() == 0) {
      target = FRows[static_cast<size_t>(row)];
    } else {
      target = New<TdxDockRow>(this);
      FRows.insert(FRows.begin() + std::min<int32_t>(row, GetRowCount()), target);
    }
    col = New<TdxDockCol>(target, ABarControl);
    target->FCols.push_back(col);
  } else {
    TdxDockRow* target = FRows[static_cast<size_t>(row)];
    const int32_t index = ColumnFromPoint(row, AScreenPoint);
    col = New<TdxDockCol>(target, ABarControl);
    target->FCols.insert(target->FCols.begin() + std::clamp<int32_t>(index, 0, target->GetColumnCount()), col);
  }
  POINT p = AScreenPoint;
  // A drop passes the cursor position, so the drag offset and the grab point are taken off to
  // reach the bar's corner. An internal change passes the corner itself.
  if (!internal) {
    if (bars && bars->Dragging()) {
      p.x -= bars->DragOffset().x;
      p.y -= bars->DragOffset().y;
    }
    const POINT grab = ABarControl->GetDragGrabPoint(ABarControl->DockingStyle());
    p.x -= grab.x;
    p.y -= grab.y;
  }
  p = ScreenToClient(p);
  if (IsVertical()) p.y = std::max<int32_t>(p.y, 0); else p.x = std::max<int32_t>(p.x, 0);
  col->Pos = p;
  // The column is in its row with its wished position, but no window has moved. A caller passing
  // false has to run UpdateLayout later.
  if (!ARealign) return;
  if (!ABarControl->IsDragging()) ABarControl->SetBounds(p.x, p.y, ABarControl->Width(), ABarControl->Height());
  UpdateLayout();
  // The layout may have put the bar elsewhere than asked, so the column now keeps the place it
  // really got. During a restore the wished position stays, as LayoutRows does not run then.
  if (!restoring && !FBarManager->PendingVisibleStarted()) col->StorePosition();
}

// With a column given, exactly that column goes; otherwise the first one that holds the window. If
// nothing matches, the rows stay as they are and the layout still runs when asked for.
void TdxDockControl::RemoveBar(TCustomdxBarControl* ABarControl, TdxDockCol* ACol, bool ARealign) {
  for (size_t r = 0; r < FRows.size(); ++r) {
    TdxDockRow* row = FRows[r];
    auto it = std::find_if(row->FCols.begin(), row->FCols.end(), [&](TdxDockCol* c) {
      return ACol ? c == ACol : c->BarControl() == ABarControl;
    });
    if (it == row->FCols.end()) continue;
    (*it)->Free();
    // Must come before the row is freed, because the row's destructor frees what is still in
    // FCols.
    row->FCols.erase(it);
    if (row->FCols.empty()) {
      row->Free();
      // Rows behind this one move down by one index, so row numbers taken earlier no longer hold.
      // The loop ends right after.
      FRows.erase(FRows.begin() + static_cast<ptrdiff_t>(r));
    }
    break;
  }
  if (ARealign) UpdateLayout();
}

void TdxDockControl::MoveBar(TCustomdxBarControl* ABarControl, POINT AScreenPoint) {
  // No layout runs between the two steps. InsertBar reads the point against the rows that remain,
  // which may be one fewer if the bar stood alone.
  RemoveBar(ABarControl, nullptr, false);
  InsertBar(ABarControl, AScreenPoint, true);
  // With a background behind the bars, what each of them shows depends on where it stands, so they
  // are all redrawn after a move.
  if (IsDoubleBufferNeeded()) {
    ClearBackgroundCache();
    RefreshBars();
  }
}

// Makes the present places the wished ones, which LayoutRows then tries to keep.
void TdxDockControl::StoreBarPositions() {
  for (TdxDockRow* row : FRows)
    for (TdxDockCol* col : row->FCols) col->StorePosition();
}

// ---- layout --------------------------------------------------------------------------------------------------------

bool TdxDockControl::IsLayoutSuppressed() const {
  // The update lock is what other code sets to change several things and have the layout run once
  // afterwards.
  if (!FBarManager || FBarManager->IsBeingDestroyed() || FBarManager->UpdateLock()) return true;
  TCustomForm* form = FBarManager->OwnerForm();
  return form && form->ComponentState().Contains(csDestroying);
}

void TdxDockControl::UpdateLayout() {
  if (IsLayoutSuppressed()) return;
  // The rows go first, because AdjustSize takes its measure from the window sizes set here.
  LayoutRows();
  AdjustSize();
}

void TdxDockControl::LayoutRows() {
  if (FRows.empty() || IsLayoutSuppressed() || (GetBars() && GetBars()->RestoringLayout())) return;
  if (!IsDesigning() && HandleAllocated())
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Moving the bars would otherwise ask for alignment, and AlignControls leads back into
  // UpdateLayout. The scope exit lifts this on the way out of the function.
  DisableAlign();
  ScopeExit enable([&] { EnableAlign(); });
  const bool vertical = IsVertical();
  const TdxBarDockingStyle style = GetDockingStyle();
  const int32_t l = ClientExtentAlong();
  TdxBarItemControlPainterClass painter = FBarManager->PainterClass();

  // The order matters: GetRowRange adds up the windows of the rows before this one, which already
  // have their new size by now.
  for (int32_t r = 0; r < GetRowCount(); ++r) {
    TdxDockRow* row = FRows[static_cast<size_t>(r)];
    const int32_t n = row->GetColumnCount();
    if (n == 0) continue;
    std::vector<TCustomdxBarControl*> bars(static_cast<size_t>(n));
    std::vector<int32_t> extraAlong(static_cast<size_t>(n)), extraAcross(static_cast<size_t>(n));
    std::vector<bool> wraps(static_cast<size_t>(n));
    std::vector<TAlongRect> place(static_cast<size_t>(n));
    int32_t fullSum = 0;
    for (int32_t i = 0; i < n; ++i) {
      TCustomdxBarControl* c = row->GetColumn(i)->BarControl();
      bars[static_cast<size_t>(i)] = c;
      TdxBar* bar = c->Bar();
      // Cleared before measuring, since thickness() reads it and a value left from the last pass
      // would shorten the bar.
      c->Truncated = false;
      if (c->ItemLinks()) c->ItemLinks()->SetRecentItemCount(-1);
      extraAlong[static_cast<size_t>(i)] = bar ? (vertical ? bar->GetExtraHeight(style) : bar->GetExtraWidth(style)) : 0;
      extraAcross[static_cast<size_t>(i)] = bar ? (vertical ? bar->GetExtraWidth(style) : bar->GetExtraHeight(style)) : 0;
      c->MinLength = (vertical ? c->CalcMinHeight(style) : c->CalcMinWidth(style)) + extraAlong[static_cast<size_t>(i)];
      c->FullLength =
          (vertical ? c->CalcContentHeight(style) : c->CalcContentWidth(style)) + extraAlong[static_cast<size_t>(i)];
      // A bar that can shrink needs room for the mark: a minimum of 40 and a full length of 200
      // gives 51. A bar whose two lengths are equal stays as it is.
      if (!c->HasMark() && c->MinLength != c->FullLength) c->MinLength += kMarkAllowance;
      wraps[static_cast<size_t>(i)] = bar && bar->MultiLine();
      fullSum += c->FullLength;
    }
    int32_t rowLo, rowHi;
    GetRowRange(r, rowLo, rowHi);
    const int32_t t = rowLo;

    // The across size a bar needs when its items are fitted into the given length. Truncated must
    // be set before the call. For length 200, extra 10, a truncated bar and a painter without
    // quick customizing, the items get 200 - 10 - 11 = 179.
    auto thickness = [&](int32_t i, int32_t length) {
      TCustomdxBarControl* c = bars[static_cast<size_t>(i)];
      int32_t inner = length - extraAlong[static_cast<size_t>(i)];
      if (c->Truncated && !painter->IsQuickCustomizingSupported()) inner -= kMarkAllowance;
      const int32_t content = vertical ? c->CalcSizeForHeight(style, inner).cx : c->CalcSizeForWidth(style, inner).cy;
      return content + extraAcross[static_cast<size_t>(i)];
    };
    // The across size of the content laid out in full, without fitting it to a length.
    auto plainThickness = [&](int32_t i) {
      TCustomdxBarControl* c = bars[static_cast<size_t>(i)];
      return (vertical ? c->CalcContentWidth(style) : c->CalcContentHeight(style)) + extraAcross[static_cast<size_t>(i)];
    };
    // Reads the wished position kept in the column, not where the window stands.
    auto storedAlong = [&](int32_t i) {
      const POINT p = row->GetColumn(i)->Pos;
      return vertical ? p.y : p.x;
    };
    // With minimum lengths this is the earliest place bar i can start, with full lengths the
    // latest place it needs to.
    auto sumBefore = [&](int32_t i, bool full) {
      int32_t s = 0;
      for (int32_t k = 0; k < i; ++k) s += full ? bars[static_cast<size_t>(k)]->FullLength : bars[static_cast<size_t>(k)]->MinLength;
      return s;
    };

    TdxBar* firstBar = bars[0]->Bar();
    // Looking at the first bar is enough, as InsertBar gives a whole-row bar a row without others.
    if (firstBar && firstBar->WholeRow()) {
      TCustomdxBarControl* c = bars[0];
      TAlongRect& pl = place[0];
      pl.Along = 0;
      pl.Length = std::max(l, c->MinLength);
      // Set before thickness(), which depends on it. A bar that wraps breaks into lines instead of
      // being cut off.
      c->Truncated = !wraps[0] && pl.Length < c->FullLength;
      pl.Thickness = thickness(0, pl.Length);
      pl.Across = t;
    } else if (l < fullSum) {
      // The bars do not all fit at full length, so they are placed from last to first, with a as
      // the end of the space still free. For l = 300, two bars of full length 200 and minimum 50,
      // stored at 0 and 150: the last gets 150 to 300 and the first 0 to 150.
      int32_t a = l;
      for (int32_t i = n - 1; i >= 0; --i) {
        TCustomdxBarControl* c = bars[static_cast<size_t>(i)];
        TAlongRect& pl = place[static_cast<size_t>(i)];
        // The wished start is kept between the two sums: lower and the bars before could not keep
        // their minimum, higher and there would be a gap even with all of them at full length.
        int32_t p = std::min(std::max(storedAlong(i), sumBefore(i, false)), sumBefore(i, true));
        if (i > 0) {
          TCustomdxBarControl* prev = bars[static_cast<size_t>(i - 1)];
          TdxBars* barsCollection = GetBars();
          // When the bar before is being dragged away, this one closes up to its end. With the
          // dragged bar at 20 and 100 long, a bar at 180 moves to 120, and the new place is
          // written to the column so it lasts beyond this pass.
          if (barsCollection && barsCollection->Dragging() && barsCollection->DraggedControl() == prev) {
            const int32_t prevPos = std::max(storedAlong(i - 1), sumBefore(i - 1, false));
            if (prevPos + prev->FullLength < p) {
              p = prevPos + prev->FullLength;
              POINT& stored = row->GetColumn(i)->Pos;
              (vertical ? stored.y : stored.x) = p;
            }
          }
        }
        const int32_t room = a - p;
        if (room < c->FullLength) {
          c->Truncated = !wraps[static_cast<size_t>(i)] && c->MinLength != c->FullLength;
          // The minimum wins over the room, so bars in a row that is too short can reach past its
          // end.
          pl.Length = std::max(c->MinLength, room);
          pl.Thickness = thickness(i, pl.Length);
        } else {
          pl.Length = c->FullLength;
          pl.Thickness = wraps[static_cast<size_t>(i)] ? thickness(i, pl.Length) : plainThickness(i);
        }
        // The first bar takes whatever is left, so no gap opens at the start of the row.
        if (i == 0) pl.Length = std::max(pl.Length, a);
        pl.Along = std::min(std::max(a - pl.Length, sumBefore(i, false)), sumBefore(i, true));
        pl.Across = t;
        a -= pl.Length;
      }
    } else {
      // All bars fit. From last to first each keeps its wished place unless it would run into b,
      // the start of the next bar. For l = 500, lengths 100 and 150 stored at 60 and 400: the last
      // moves to 350 and the first stays at 60.
      int32_t b = l;
      for (int32_t i = n - 1; i >= 0; --i) {
        TCustomdxBarControl* c = bars[static_cast<size_t>(i)];
        TAlongRect& pl = place[static_cast<size_t>(i)];
        pl.Length = c->FullLength;
        pl.Thickness = wraps[static_cast<size_t>(i)] ? thickness(i, pl.Length) : plainThickness(i);
        const int32_t stored = storedAlong(i);
        pl.Along = stored + pl.Length > b ? b - pl.Length : stored;
        // Leaves room for the bars before at full length. As the row fits, this limit does not
        // push a bar into the next one.
        pl.Along = std::max(pl.Along, sumBefore(i, true));
        pl.Across = t;
        b = pl.Along;
      }
    }
    // Bars that want the rest of their row reach from the bar before them to the bar after them.
    for (int32_t i = 0; i < n; ++i) {
      TdxBar* bar = bars[static_cast<size_t>(i)]->Bar();
      if (!bar || !bar->UseRestSpace()) continue;
      TAlongRect& pl = place[static_cast<size_t>(i)];
      // The bar before may have been stretched already. Of two neighbours that both want the rest,
      // the first reaches up to the second's start and the second begins there.
      const int32_t start = i == 0 ? 0 : place[static_cast<size_t>(i - 1)].Along + place[static_cast<size_t>(i - 1)].Length;
      const int32_t end = i == n - 1 ? l : place[static_cast<size_t>(i + 1)].Along;
      pl.Along = start;
      pl.Length = std::max(end - start, bars[static_cast<size_t>(i)]->MinLength);
    }
    // Every bar of the row gets the largest thickness, so the row ends on one straight line.
    int32_t rowThickness = 0;
    for (const TAlongRect& pl : place) rowThickness = std::max(rowThickness, pl.Thickness);
    for (int32_t i = 0; i < n; ++i) {
      TCustomdxBarControl* c = bars[static_cast<size_t>(i)];
      TAlongRect pl = place[static_cast<size_t>(i)];
      // A truncated last bar reaches to the end of the row, but keeps its minimum.
      if (i == n - 1 && c->Truncated) pl.Length = std::max(l - pl.Along, c->MinLength);
      pl.Thickness = rowThickness;
      RECT bounds = vertical ? RECT{pl.Across, pl.Along, pl.Across + pl.Thickness, pl.Along + pl.Length}
                             : RECT{pl.Along, pl.Across, pl.Along + pl.Length, pl.Across + pl.Thickness};
      const RECT current = c->BoundsRect();
      if (!EqualRect(&bounds, &current))
        c->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
      // Needed even when the bounds are unchanged, since Truncated may have changed in this pass.
      c->CalcItemRects();
    }
  }
  if (HandleAllocated()) Invalidate();
}

void TdxDockControl::AdjustSize() {
  int32_t wanted = CalcRowsSize();
  // The sunken border takes one pixel on each side, as set in WM_NCCALCSIZE. A dock of size 0
  // stays at 0.
  if (wanted > 0 && GetSunkenBorder()) wanted += 2;
  const TdxBarDockingStyle style = GetDockingStyle();
  const bool vertical = IsVertical();
  const int32_t current = vertical ? Width() : Height();
  // This return also ends the round when a resize leads back here through AlignControls.
  if (wanted == current) return;
  const int32_t diff = wanted - current;
  TWinControl* parent = Parent();
  if (parent) parent->DisableAlign();
  {
    ScopeExit enable([&] {
      if (parent) parent->EnableAlign();
    });
    // Right and bottom docks grow inwards: a right dock at 600 going from 26 to 52 moves to 574,
    // and its outer edge stays at 626.
    if (style == dsRight)
      SetBounds(Left() - diff, Top(), wanted, Height());
    else if (style == dsBottom)
      SetBounds(Left(), Top() - diff, Width(), wanted);
    else if (vertical)
      SetBounds(Left(), Top(), wanted, Height());
    else
      SetBounds(Left(), Top(), Width(), wanted);
  }
  TCustomdxBarControl* active = GetActiveBarControl();
  // Menus open from the active bar would hang at the old place, so they are closed. They stay open
  // for a quick customize bar, while the active bar has the mouse captured, and when this is a
  // placed dock but the root bar does not stand in one.
  if (active && !active->IsQuickCustomizeBar() && !(active->HandleAllocated() && GetCapture() == active->Handle())) {
    TCustomdxBarControl* root = GetRootToolbarControl(active);
    const bool rootOutsidePlacedDock = root && !dynamic_cast<TdxBarDockControl*>(root->DockControl());
    if (!(dynamic_cast<TdxBarDockControl*>(this) && rootOutsidePlacedDock)) active->CloseAll();
  }
}

void TdxDockControl::RecreateFrames() {
  if (!HandleAllocated()) return;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, which is where the border is taken
  // off the client area. The layout follows because that area may have changed.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (TdxDockRow* row : FRows)
    for (TdxDockCol* col : row->FCols) col->BarControl()->UpdateFrame();
  UpdateLayout();
}

// ---- the window -----------------------------------------------------------------------------------------------------

void TdxDockControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Replaces the inherited style as a whole. WS_CLIPCHILDREN keeps the background from being
  // painted over the bars.
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  Params.ExStyle = 0;
  // Without CS_DBLCLKS the window gets no WM_LBUTTONDBLCLK, which is what opens customizing.
  Params.WindowClass.style = CS_DBLCLKS;
}

// Replaces the inherited alignment: bars are placed by the row layout, not by an alignment of
// their own. While the manager loads, nothing is moved.
void TdxDockControl::AlignControls(TControl*, RECT&) {
  if (FBarManager && !FBarManager->IsLoading()) UpdateLayout();
}

// Nothing to draw here, as the background is painted in WM_ERASEBKGND.
void TdxDockControl::Paint() {}

void TdxDockControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: {
      const RECT r = ClientRect();
      DrawBackground(reinterpret_cast<HDC>(Message.WParam), r, TControl::Color(), nullptr, r);
      // Tells Windows that the background is done, so it does not erase it again.
      Message.Result = 1;
      return;
    }
    case WM_MOUSEACTIVATE:
      TCustomControl::WndProc(Message);
      if (FBarManager && !IsDesigning()) {
        // A click on the dock does not activate it; the owner form is brought to the top instead.
        Message.Result = MA_NOACTIVATE;
        if (TCustomForm* form = GetOwnerForm(); form && form->HandleAllocated())
          SetWindowPos(form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      }
      return;
    case WM_NCCALCSIZE:
      TCustomControl::WndProc(Message);
      if (GetSunkenBorder()) {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
        // On return the first rectangle is the client area, so this keeps one pixel on each side
        // free for the edge drawn in WM_NCPAINT.
        InflateRect(&params->rgrc[0], -1, -1);
      }
      return;
    case WM_NCPAINT:
      TCustomControl::WndProc(Message);
      if (GetSunkenBorder() && HandleAllocated()) {
        HDC dc = GetWindowDC(Handle());
        RECT r{0, 0, Width(), Height()};
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_RBUTTONDOWN:
      if (FBarManager && !FBarManager->IsCustomizing()) {
        // The coordinates are signed 16-bit values; without the casts a negative one would become
        // a large positive one.
        const POINT p{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
        ShowBarToolbarsPopupAt(FBarManager, ClientToScreen(p));
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (FBarManager && FBarManager->CanCustomize()) {
        FBarManager->SetCustomizing(true);
        return;
      }
      break;
    case WM_SIZE:
      ClearBackgroundCache();
      break;
    case WM_WINDOWPOSCHANGED: {
      TCustomControl::WndProc(Message);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      // With both flags set the window has neither moved nor changed size, so there is nothing to
      // rebuild.
      if (FBarManager && pos && (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        if (GetDockingStyle() == dsBottom) {
          const bool oldLock = FBarManager->UpdateLock();
          // Holds off the layout while the bars rebuild, as this message may itself come from a
          // layout in progress. The old value is put back even if the lock was already on.
          FBarManager->FLockUpdate = true;
          ScopeExit restore([&] { FBarManager->FLockUpdate = oldLock; });
          for (TdxDockRow* row : FRows)
            for (TdxDockCol* col : row->FCols)
              if (TdxBar* bar = col->BarControl()->Bar(); bar && bar->IsBottomWholeRow())
                col->BarControl()->RebuildAndRepaint();
        }
        if (IsDoubleBufferNeeded()) RefreshBars();
      }
      return;
    }
    case WM_DESTROY:
      // From here on InsertBar no longer takes the laid-out place over as the wished one.
      if (FBarManager && !FBarManager->PendingVisibleStarted()) FBarManager->SetPendingVisibleStarted(true);
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

// ---- TdxBarDockControl ------------------------------------------------------------------------------------------

RTL_PUBLISHED(TdxBarDockControl) {
  using C = TdxBarDockControl;
  // The defaults must agree with what a new dock starts with, since a value equal to its default
  // is not written. This one matches the SetAlign in AfterConstruction.
  prop("Align", &C::Align, &C::SetAlign).Default(dalTop);
  prop("AllowDocking", &C::AllowDocking, &C::SetAllowDocking).Default(true);
  prop("AllowZeroSizeInDesignTime", &C::AllowZeroSizeInDesignTime, &C::SetAllowZeroSizeInDesignTime).Default(false);
  prop("BarManager", &C::BarManager, &C::SetBarManager);
  prop("Color", &C::Color, &C::SetColor)
      .Type(TypeInfoAlias("TColor", TypeInfo<int32_t>()))
      .Default(clBtnFace)
      .Stored(&C::IsColorStored);
  prop("ParentColor", &C::ParentColor, &C::SetParentColor).Default(true).Stored(&C::IsColorStored);
  // Written only when the dock has a border setting of its own. Reading it back runs
  // SetSunkenBorder, which turns UseOwnSunkenBorder on.
  prop("SunkenBorder", &C::SunkenBorder, &C::SetSunkenBorder).Default(false).Stored(&C::UseOwnSunkenBorder);
  // Stored by itself, because reading Color or ParentColor while loading does not set this mark.
  prop("UseOwnColor", &C::UseOwnColor, &C::SetUseOwnColor).Default(false);
  prop("UseOwnSunkenBorder", &C::UseOwnSunkenBorder, &C::SetUseOwnSunkenBorder).Default(false);
  prop("BackgroundBitmap", &C::BackgroundBitmap, &C::SetBackgroundBitmap);
}

TdxBarDockControl::TdxBarDockControl(TComponent* AOwner) : TdxDockControl(AOwner) {}

void TdxBarDockControl::AfterConstruction() {
  TdxDockControl::AfterConstruction();
  // This kind of dock has no implicit style, so the base class has set no alignment yet.
  SetAlign(dalTop);
}

TdxBarDockAlign TdxBarDockControl::Align() const {
  switch (TControl::Align()) {
    case alTop: return dalTop;
    case alBottom: return dalBottom;
    case alLeft: return dalLeft;
    case alRight: return dalRight;
    default: return dalNone;
  }
}

void TdxBarDockControl::SetAlign(TdxBarDockAlign Value) {
  // Indexed by the enum value, so the entries must stay in the order of TdxBarDockAlign.
  static const TAlign kAligns[] = {alNone, alTop, alBottom, alLeft, alRight};
  TdxBarManager* manager = BarManager();
  const bool oldLock = manager ? manager->UpdateLock() : false;
  // No layout may run while the bars and the dock disagree about the direction. The bars get the
  // new style, then the dock turns, and only then are the bars rebuilt.
  if (manager) manager->SetUpdateLock(true);
  const TdxBarDockingStyle style = StyleOfAlign(kAligns[Value]);
  ScopeExit restore([&] {
    if (manager) manager->SetUpdateLock(oldLock);
    if (Parent()) Parent()->Invalidate();
  });
  for (int32_t r = 0; r < GetRowCount(); ++r)
    for (int32_t c = 0; c < GetRow(r)->GetColumnCount(); ++c) GetRow(r)->GetColumn(c)->BarControl()->SetDockingStyle(style);
  TControl::SetAlign(kAligns[Value]);
  for (int32_t r = 0; r < GetRowCount(); ++r)
    for (int32_t c = 0; c < GetRow(r)->GetColumnCount(); ++c) GetRow(r)->GetColumn(c)->BarControl()->Rebuild();
}

void TdxBarDockControl::SetAllowZeroSizeInDesignTime(bool Value) {
  if (FAllowZeroSizeInDesignTime == Value) return;
  FAllowZeroSizeInDesignTime = Value;
  // Sends the dock through its own WM_SIZE handling, which brings an empty dock to the new empty
  // size at once.
  Perform(WM_SIZE, 0, 0);
}

namespace {
// True while a form or a stored layout is being read. Values set then do not count as a choice of
// the dock's own, and its size is left alone.
bool DockRestoring(TdxBarDockControl* ADock) {
  return ADock->ComponentState().Contains(csLoading) || (ADock->GetBars() && ADock->GetBars()->RestoringLayout());
}
}  // namespace

void TdxBarDockControl::SetColor(TColor Value) {
  TControl::SetColor(Value);
  if (!DockRestoring(this)) FUseOwnColor = true;
}

void TdxBarDockControl::SetParentColor(bool Value) {
  TControl::SetParentColor(Value);
  if (!DockRestoring(this)) FUseOwnColor = true;
}

void TdxBarDockControl::SetUseOwnColor(bool Value) {
  if (FUseOwnColor == Value) return;
  FUseOwnColor = Value;
  // UpdateColor does nothing while the mark is set, so the mark is changed first.
  if (!Value) UpdateColor();
}

void TdxBarDockControl::SetSunkenBorder(bool Value) {
  // Setting the value the dock already shows still counts when it came from the manager: from then
  // on it is the dock's own.
  if (Value == GetSunkenBorder() && FUseOwnSunkenBorder) return;
  FOwnSunkenBorder = Value;
  FUseOwnSunkenBorder = true;
  RecreateFrames();
}

void TdxBarDockControl::SetUseOwnSunkenBorder(bool Value) {
  if (FUseOwnSunkenBorder == Value) return;
  const bool effective = GetSunkenBorder();
  if (Value) {
    // Turning the option on takes over the border shown now, so nothing changes on screen. Turning
    // it off redraws the frames only if the manager's setting differs.
    FOwnSunkenBorder = effective;
    FUseOwnSunkenBorder = true;
  } else {
    FUseOwnSunkenBorder = false;
    if (GetSunkenBorder() != effective) RecreateFrames();
  }
}

void TdxBarDockControl::BackgroundChanged() {
  TdxDockControl::BackgroundChanged();
  if (!ComponentState().Contains(csDestroying)) {
    UpdateColor();
    RecreateFrames();
  }
}

bool TdxBarDockControl::CanDockBar(TdxBar* ABar) {
  if (!TdxDockControl::CanDockBar(ABar)) return false;
  TCustomdxBarControl* window = ABar ? ABar->GetControl() : nullptr;
  // A bar cannot dock into a dock that lies on its own window.
  for (TControl* c = Parent(); window && c; c = c->Parent())
    if (c == window) return false;
  return true;
}

void TdxBarDockControl::UpdateColor() {
  if (FUseOwnColor) return;
  TdxDockControl::UpdateColor();
  // Clears the mark again in case the colour setters run by the base class have set it.
  FUseOwnColor = false;
}

int32_t TdxBarDockControl::CalcRowsSize() {
  // During a restore the rows are not laid out yet, so the present size is reported and AdjustSize
  // leaves the dock as it is.
  if (DockRestoring(this)) return IsVertical() ? ClientWidth() : ClientHeight();
  const int32_t size = TdxDockControl::CalcRowsSize();
  return size == 0 ? EmptySize() : size;
}

bool TdxBarDockControl::GetSunkenBorder() {
  return FUseOwnSunkenBorder ? FOwnSunkenBorder : TdxDockControl::GetSunkenBorder();
}

TCustomForm* TdxBarDockControl::GetOwnerForm() {
  // A placed dock may stand on another form than the manager's owner, so the form it lies on comes
  // first.
  if (TCustomForm* form = GetParentForm(this)) return form;
  return TdxDockControl::GetOwnerForm();
}

// While designing, an empty dock keeps 3 pixels so that it can still be seen, unless zero size is
// allowed.
int32_t TdxBarDockControl::EmptySize() { return IsDesigning() && !FAllowZeroSizeInDesignTime ? 3 : 0; }

void TdxBarDockControl::CreateParams(TCreateParams& Params) {
  TdxDockControl::CreateParams(Params);
  // Paint draws a frame along the edges at design time, so a change of size has to redraw the
  // whole window.
  if (IsDesigning()) Params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
}

void TdxBarDockControl::Paint() {
  if (!IsDesigning()) return;
  // The dock shows its place on the designed form.
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetStyle(psDot);
  canvas->Brush()->SetStyle(bsClear);
  const RECT r = ClientRect();
  canvas->Rectangle(r);
}

void TdxBarDockControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TdxDockControl::WndProc(Message);
      // An empty dock is brought back to its empty size. FSizing stops the WM_SIZE caused by that
      // correction from starting another one.
      if (!FSizing && !DockRestoring(this) && GetRowCount() == 0) {
        FSizing = true;
        ScopeExit done([&] { FSizing = false; });
        const int32_t empty = EmptySize();
        if (IsVertical() ? ClientWidth() != empty : ClientHeight() != empty) {
          if (IsVertical())
            SetClientWidth(empty);
          else
            SetClientHeight(empty);
        }
      }
      return;
    case WM_CREATE: {
      TdxDockControl::WndProc(Message);
      TdxBarManager* manager = BarManager();
      if (!manager) return;
      // Bars that waited for this dock's window are shown now that it exists.
      auto& pending = manager->PendingVisibleBars();
      for (size_t i = pending.size(); i-- > 0;) {
        // SetVisible may change the list during the walk, so the index is checked again on each
        // turn.
        if (i >= pending.size()) continue;
        TdxBar* bar = pending[i];
        if (bar->DockedDockControl() == this && bar->GetDockingStyle() != dsNone) {
          // Taken off the list before it is shown, so a call that comes back here does not find
          // the same bar again.
          pending.erase(pending.begin() + static_cast<ptrdiff_t>(i));
          bar->SetVisible(true);
        }
      }
      return;
    }
    default:
      TdxDockControl::WndProc(Message);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxDockCol)
RTL_DEFINE_CLASS(TdxDockRow)
RTL_DEFINE_CLASS(TdxDockControl)
RTL_DEFINE_CLASS(TdxBarDockControl)
