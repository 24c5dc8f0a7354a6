/*
 * Runs a scroll bar that paints itself. Range, page and position become pixel rectangles for
 * arrows, thumb and page areas, which hit tests and painting use; a drag goes the other way, from
 * thumb pixels to position. Mouse presses, the repeat timer and scroll messages meet in Scroll,
 * which offers the new position to OnScroll before applying it. FPressedPart records the part held
 * down, and StopScrolling ends the hold. Event handlers may destroy the bar, so the input methods
 * hold a TObjectLink and test it after calls that can run them.
 */
#include "ui/base/cxScrollBar.h"

#include <algorithm>

#include "rtl/Math.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxControls.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "winapi/WinGdi.h"

namespace {
// The thumb may be dragged this far beyond the bar's ends and beside it before it snaps back.
constexpr int32_t cxTrackingAlongMargin = 34;
constexpr int32_t cxTrackingAcrossMargin = 136;
// Milliseconds before a held arrow or page area repeats for the first time, and then between
// repeats. TimerTick knows the first tick by the interval still having the first value.
constexpr int32_t cxFirstRepeatInterval = 400;
constexpr int32_t cxRepeatInterval = 60;

// MulDiv over the whole range of the bar's values: Min, Max and the page may lie anywhere in 32 bits, so
// their differences need 64. One factor is always a length in pixels, so the product fits as well. The
// result is rounded as MulDiv rounds and clamped to 32 bits; a zero divisor gives -1 as MulDiv does.
int32_t ScrollBarMulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  const int64_t product = a * b;
  // The magnitude is taken in unsigned arithmetic, where negating even the smallest 64-bit value
  // is well defined.
  const uint64_t absProduct = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  const uint64_t absDivisor = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
  // Adding half the divisor rounds halves away from zero once the sign is put back: 7 * 1 / 2
  // gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
  const int64_t q = static_cast<int64_t>(std::min<uint64_t>((absProduct + absDivisor / 2) / absDivisor, INT64_MAX));
  return static_cast<int32_t>(std::clamp<int64_t>((product < 0) != (c < 0) ? -q : q, INT32_MIN, INT32_MAX));
}
}  // namespace

RTL_PUBLISHED(TcxScrollBar) {
  prop("Kind", &TcxScrollBar::Kind, &TcxScrollBar::SetKind).Default(sbHorizontal);
  prop("LargeChange", &TcxScrollBar::LargeChange, &TcxScrollBar::SetLargeChange).Default(1);
  prop("Max", &TcxScrollBar::Max, &TcxScrollBar::SetMax).Default(100);
  prop("Min", &TcxScrollBar::Min, &TcxScrollBar::SetMin).Default(0);
  prop("PageSize", &TcxScrollBar::PageSize, &TcxScrollBar::SetPageSize).NoDefault();
  prop("Position", &TcxScrollBar::Position, &TcxScrollBar::SetPosition).Default(0);
  prop("SmallChange", &TcxScrollBar::SmallChange, &TcxScrollBar::SetSmallChange).Default(1);
  prop("UnlimitedTracking", &TcxScrollBar::UnlimitedTracking, &TcxScrollBar::SetUnlimitedTracking).Default(false);
  prop("LookAndFeel", &TcxScrollBar::LookAndFeel, &TcxScrollBar::SetLookAndFeel);
  event("OnChange", &TcxScrollBar::OnChange, &TcxScrollBar::OnChange);
  event("OnScroll", &TcxScrollBar::OnScroll, &TcxScrollBar::OnScroll);
  // The platform's settings the scroll bar offers.
  prop("Ctl3D", &TcxScrollBar::Ctl3D, &TcxScrollBar::SetCtl3D).Stored(&TcxScrollBar::IsCtl3DStored);
  prop("ParentCtl3D", &TcxScrollBar::ParentCtl3D, &TcxScrollBar::SetParentCtl3D).Default(true);
  prop("DragKind", &TcxScrollBar::DragKind, &TcxScrollBar::SetDragKind).Default(dkDrag);
  event("OnEndDock", &TcxScrollBar::OnEndDock, &TcxScrollBar::OnEndDock);
  event("OnStartDock", &TcxScrollBar::OnStartDock, &TcxScrollBar::OnStartDock);
}

TcxScrollBar::TcxScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {}

// The order matters: the bitmap must exist before its canvas and before SetBounds can size it, and
// CalculateThumbMinSize needs the look-and-feel to find the painter. The rectangles are computed
// once more at the end because the thumb depends on that minimum size.
void TcxScrollBar::AfterConstruction() {
  inherited::AfterConstruction();
  FBitmap = New<TBitmap>();
  FBitmapCanvas = New<TcxCanvas>(FBitmap->Canvas());
  FLookAndFeel = New<TcxLookAndFeel>(this);
  FLookAndFeel->OnChanged = TcxLookAndFeelChangedEvent(this, &TcxScrollBar::LookAndFeelChanged);
  FThemeNotificator = New<TdxThemeChangedNotificator>();
  FThemeNotificator->OnThemeChanged = Event<>(this, &TcxScrollBar::ThemeChanged);
  FTimer = New<TcxTimer>(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(cxFirstRepeatInterval);
  FTimer->SetOnTimer(TNotifyEvent(this, &TcxScrollBar::TimerTick));
  SetControlStyle(TControlStyle{csCaptureMouse, csFramed, csOpaque});
  FKind = sbHorizontal;
  SetBounds(Left(), Top(), 121, GetSystemMetrics(SM_CYHSCROLL));
  CalculateThumbMinSize();
  CalculateArrowRects();
}

// The timer goes first, so that no tick meets a half-freed bar, and the canvas goes before the
// bitmap it draws on.
TcxScrollBar::~TcxScrollBar() {
  FreeAndNil(FTimer);
  FreeAndNil(FThemeNotificator);
  FreeAndNil(FLookAndFeel);
  FreeAndNil(FBitmapCanvas);
  FreeAndNil(FBitmap);
}

void TcxScrollBar::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  RECT old = BoundsRect();
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  RECT now = BoundsRect();
  bool changed = old.left != now.left || old.top != now.top || old.right != now.right || old.bottom != now.bottom;
  // FBitmap is still null if the bounds are set before AfterConstruction has made it. An empty bar
  // keeps its old bitmap and rectangles, and Paint draws nothing for it.
  if (changed && Width() > 0 && Height() > 0 && FBitmap) {
    FBitmap->SetSize(OffScreenWidth(), OffScreenHeight());
    CalculateArrowRects();
  }
}

// Sets range, page and position together, so that no half-changed combination is checked or
// painted. OnChange fires only if the clamped position differs from the old one.
void TcxScrollBar::SetScrollParams(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APageSize, bool ARedraw) {
  // Tested before the clamp below, because std::clamp requires its lower bound not to exceed the
  // upper one.
  if (AMax < AMin || AMax < APageSize) throw EInvalidOperation(SScrollBarRange);
  APageSize = std::max(APageSize, 0);  // a page has no negative size
  bool repaint = ARedraw && HandleAllocated();
  APosition = std::clamp(APosition, AMin, AMax);
  if (AMin == FMin && AMax == FMax && APageSize == FPageSize && APosition == FPosition)
    repaint = false;
  else {
    FMin = AMin;
    FMax = AMax;
    FPageSize = APageSize;
  }
  // The range or page may still have changed, so the thumb is placed anew even though the position
  // is the same.
  if (APosition == FPosition) {
    CalculateThumbRect();
    if (repaint) RepaintNow();
    return;
  }
  // A change of position also enables the bar; a change of range or page alone does not.
  SetEnabled(true);
  FPosition = APosition;
  CalculateThumbRect();
  if (repaint) RepaintNow();
  DoChange();
}

void TcxScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  // The bounds stay as they are; only the geometry along the bar changes.
  CalculateArrowRects();
  Invalidate();
}

// Copies the settings into the bar's own object; the caller keeps the one passed in.
void TcxScrollBar::SetLookAndFeel(TcxLookAndFeel* Value) { FLookAndFeel->Assign(Value); }

TcxCustomLookAndFeelPainterClass TcxScrollBar::GetScrollBarPainter() const {
  return FLookAndFeel->PainterForThemeType(totScrollBar);
}

POINT TcxScrollBar::GetSystemScrollBarSize() {
  return POINT{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

// Update paints at once instead of waiting for the next paint message, so the thumb keeps up
// during drags and repeats.
void TcxScrollBar::RepaintNow() {
  Invalidate();
  Update();
}

// ---- geometry ----------------------------------------------------------------------------------------------

void TcxScrollBar::CalculateArrowRects() {
  int32_t w = Width(), h = Height();
  if (FKind == sbVertical) {
    // Each arrow gets at most half the length, so the two never overlap. With a system size of 17
    // and a bar 20 long, both are 10 and the track length is 0.
    int32_t a = std::min(GetSystemMetrics(SM_CXVSCROLL), h / 2);
    FFirstArrowRect = RECT{0, 0, w, a};
    FSecondArrowRect = RECT{0, h - a, w, h};
  } else {
    int32_t a = std::min(GetSystemMetrics(SM_CYHSCROLL), w / 2);
    FFirstArrowRect = RECT{0, 0, a, h};
    FSecondArrowRect = RECT{w - a, 0, w, h};
  }
  CalculateThumbRect();
}

int32_t TcxScrollBar::TrackLength() const {
  return FKind == sbVertical ? FSecondArrowRect.top - FFirstArrowRect.bottom
                             : FSecondArrowRect.left - FFirstArrowRect.right;
}

// Places the thumb in the track between the arrows, then the page areas around it. An empty
// FThumbRect means there is no thumb: the bar is disabled, the track is too short, or a paged
// range has Max equal to Min.
void TcxScrollBar::CalculateThumbRect() {
  FThumbRect = RECT{};
  auto place = [&](int32_t offset, int32_t length) {
    if (FKind == sbVertical)
      FThumbRect = RECT{0, FFirstArrowRect.bottom + offset, Width(), FFirstArrowRect.bottom + offset + length};
    else
      FThumbRect = RECT{FFirstArrowRect.right + offset, 0, FFirstArrowRect.right + offset + length, Height()};
  };
  if (Enabled()) {
    int32_t t = TrackLength();
    const int64_t span = int64_t{FMax} - FMin;
    if (FPageSize != 0) {
      // The thumb's share of the track is the page's share of the span + 1 values from Min to Max.
      // For 0 to 100, page 10 and a track of 87, that is 10 * 87 / 101, rounded to 9.
      int32_t l = std::min(t, ScrollBarMulDiv(FPageSize, t, span + 1));
      if (!(t < FThumbMinSize || FMax == FMin)) {
        l = std::max(l, FThumbMinSize);
        // The last position with a full page in view is d steps above Min, and the thumb touches
        // the far arrow there. Continuing the example, d = 91, and position 50 gives 78 * 50 / 91,
        // rounded to 43. Positions beyond d leave the thumb at the end.
        const int64_t d = span - FPageSize + 1;
        place(ScrollBarMulDiv(t - l, std::min<int64_t>(int64_t{FPosition} - FMin, d), d), l);
      }
    } else {
      // Without a page the thumb has the system's fixed size. For 0 to 100, a track of 87 and a
      // thumb of 17, position 25 gives 70 * 25 / 100 = 17.5, rounded to 18.
      int32_t l = GetSystemMetrics(FKind == sbVertical ? SM_CYVTHUMB : SM_CXHTHUMB);
      if (t >= l) {
        // A thumb that fills the track, or a range of a single value, stays at the start; the
        // second test also keeps a zero span out of the division.
        int32_t offset = (t - l == 0 || FMax == FMin) ? 0 : ScrollBarMulDiv(t - l, int64_t{FPosition} - FMin, span);
        place(offset, l);
      }
    }
  }
  CalculatePageRects();
}

void TcxScrollBar::CalculatePageRects() {
  // Without a thumb there is nothing to page around, so both areas are emptied and HitTest finds
  // only the arrows.
  if (IsRectEmpty(&FThumbRect)) {
    FPageUpRect = FPageDownRect = RECT{};
    return;
  }
  if (FKind == sbVertical) {
    FPageUpRect = RECT{0, FFirstArrowRect.bottom, Width(), FThumbRect.top};
    FPageDownRect = RECT{0, FThumbRect.bottom, Width(), FSecondArrowRect.top};
  } else {
    FPageUpRect = RECT{FFirstArrowRect.right, 0, FThumbRect.left, Height()};
    FPageDownRect = RECT{FThumbRect.right, 0, FSecondArrowRect.left, Height()};
  }
}

// Finds the shortest thumb a paged bar may have: 8 pixels, or more when the themed painter is in
// use and its grip needs more room. Thumb placement reads the result, so the rectangles must be
// recomputed after this.
void TcxScrollBar::CalculateThumbMinSize() {
  FThumbMinSize = 8;
  if (GetScrollBarPainter() != TcxWinXPLookAndFeelPainter::Instance()) return;
  HTHEME theme = OpenTheme(totScrollBar);
  if (!theme) return;
  int part = FKind == sbHorizontal ? SBP_GRIPPERVERT : SBP_GRIPPERHORZ;
  HDC dc = GetDC(nullptr);
  SIZE minSize{}, trueSize{};
  bool minOk = GetThemePartSizeSimple(theme, dc, part, 1, TS_MIN, minSize) == S_OK;
  bool trueOk = minOk && GetThemePartSizeSimple(theme, dc, part, 1, TS_TRUE, trueSize) == S_OK;
  // Released before the result is looked at, so the early return below does not leak the device
  // context.
  ReleaseDC(nullptr, dc);
  if (!minOk) return;
  int32_t along = FKind == sbHorizontal ? minSize.cx : minSize.cy;
  // The grip's true size gets 4 more pixels. A minimum of 8 with a true size of 7 gives max(8, 7 +
  // 4) = 11.
  if (trueOk) along = std::max(along, (FKind == sbHorizontal ? trueSize.cx : trueSize.cy) + 4);
  FThumbMinSize = std::max(along, 8);
}

// The inverse of CalculateThumbRect. For 0 to 100 with page 10, n is 91; a thumb of 9 at offset 43
// in a track of 87 gives 91 * 43 / 78, rounded to 50. If the thumb fills the track, the divisor is
// 0, ScrollBarMulDiv answers -1, and the clamp turns that into Min.
int32_t TcxScrollBar::PositionFromThumb() const {
  int64_t n = int64_t{FMax} - FMin;
  if (FPageSize > 0) n += 1 - int64_t{FPageSize};
  int32_t offset, length;
  if (FKind == sbVertical) {
    offset = FThumbRect.top - FFirstArrowRect.bottom;
    length = FThumbRect.bottom - FThumbRect.top;
  } else {
    offset = FThumbRect.left - FFirstArrowRect.right;
    length = FThumbRect.right - FThumbRect.left;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{FMin} + ScrollBarMulDiv(n, offset, TrackLength() - length), FMin, FMax));
}

// The arrows are tested first, so they still work when there is no thumb. PtInRect leaves out the
// right and bottom edges, so a point on the border of two neighbouring parts belongs to one of
// them.
TcxScrollPart TcxScrollBar::HitTest(POINT P) {
  RECT client = ClientRect();
  if (!PtInRect(&client, P)) return spNone;
  if (PtInRect(&FFirstArrowRect, P)) return spLineUp;
  if (PtInRect(&FSecondArrowRect, P)) return spLineDown;
  if (IsRectEmpty(&FThumbRect)) return spNone;
  if (PtInRect(&FThumbRect, P)) return spThumb;
  if (PtInRect(&FPageUpRect, P)) return spPageUp;
  if (PtInRect(&FPageDownRect, P)) return spPageDown;
  return spNone;
}

// ---- scrolling ---------------------------------------------------------------------------------------------

void TcxScrollBar::DoChange() {
  Changed();
  if (OnChange) OnChange(this);
}

void TcxScrollBar::DoScroll(TScrollCode AScrollCode, int32_t& AScrollPos) {
  if (OnScroll) OnScroll(this, AScrollCode, AScrollPos);
}

// Works out the position, lets OnScroll change it, and then applies it. Codes without a step of
// their own, such as scTrack, scPosition and scEndScroll, offer the current position, so only the
// handler can move the bar then.
void TcxScrollBar::Scroll(TScrollCode AScrollCode) {
  int64_t wide = FPosition;  // a step from near the ends of 32 bits
  switch (AScrollCode) {
    case scLineUp: wide -= FSmallChange; break;
    case scLineDown: wide += FSmallChange; break;
    case scPageUp: wide -= FLargeChange; break;
    case scPageDown: wide += FLargeChange; break;
    case scTop: wide = FMin; break;
    case scBottom: wide = FMax; break;
    default: break;
  }
  // A step past the end stops there: from 95 with a large change of 10 and Max 100, 105 becomes
  // 100.
  int32_t pos = static_cast<int32_t>(std::clamp<int64_t>(wide, FMin, FMax));
  TObjectLink<TcxScrollBar> alive(this);
  DoScroll(AScrollCode, pos);
  if (!alive) return;
  // The handler may have written any number, so the range is enforced again.
  pos = std::clamp(pos, FMin, FMax);
  if (pos == FPosition) return;
  // While tracking, the position is stored and painted here without DoChange.
  if (AScrollCode == scTrack) {
    FPosition = pos;
    CalculateThumbRect();
    RepaintNow();
  } else
    SetPosition(pos);
}

void TcxScrollBar::ScrollByPart(TcxScrollPart APart) {
  switch (APart) {
    case spLineUp: Scroll(scLineUp); break;
    case spLineDown: Scroll(scLineDown); break;
    case spThumb: Scroll(scTrack); break;
    case spPageUp: Scroll(scPageUp); break;
    case spPageDown: Scroll(scPageDown); break;
    default: break;
  }
}

// ---- mouse -------------------------------------------------------------------------------------------------

void TcxScrollBar::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TObjectLink<TcxScrollBar> alive(this);
  inherited::MouseDown(AButton, AShift, X, Y);
  if (!alive || AButton != mbLeft) return;
  TcxScrollPart part = HitTest(POINT{X, Y});
  if (part == spNone) return;
  if (part == spThumb) {
    // A drag needs the point of the press and the thumb's origin to measure from, and the old
    // position to return to when the pointer strays too far.
    FMouseDownPos = POINT{X, Y};
    FSavePosition = FPosition;
    FSaveThumbOrigin = FKind == sbVertical ? FThumbRect.top : FThumbRect.left;
    FPressedPart = FHotPart = part;
    Scroll(scTrack);
  } else {
    FPressedPart = FHotPart = part;
    // The first step happens at once; the timer then waits the long interval before it repeats.
    ScrollByPart(part);
    if (!alive) return;
    FTimer->SetInterval(cxFirstRepeatInterval);
    FTimer->SetEnabled(true);
  }
  if (alive) RepaintNow();
}

// Repeats the held part's step. Lost capture or a part that does not repeat ends the hold instead.
void TcxScrollBar::TimerTick(TObject*) {
  bool captured = HandleAllocated() && GetCapture() == Handle();
  bool repeatable = FPressedPart == spLineUp || FPressedPart == spLineDown || FPressedPart == spPageUp ||
                    FPressedPart == spPageDown;
  if (!captured || !repeatable) {
    StopScrolling();
    return;
  }
  if (FTimer->Interval() == cxFirstRepeatInterval) FTimer->SetInterval(cxRepeatInterval);
  TObjectLink<TcxScrollBar> alive(this);
  ScrollByPart(FPressedPart);
  if (!alive) return;
  POINT p;
  GetCursorPos(&p);
  // The step may have moved the thumb under the pointer, and paging must stop there. The pressed
  // part is kept, so MouseMove can start the timer again when the pointer returns to it.
  FTimer->SetEnabled(HitTest(ScreenToClient(p)) == FPressedPart);
}

void TcxScrollBar::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TObjectLink<TcxScrollBar> alive(this);
  inherited::MouseMove(AShift, X, Y);
  if (!alive) return;
  POINT p{X, Y};
  if (FPressedPart == spThumb) {
    RECT area = ClientRect();
    if (FKind == sbHorizontal)
      InflateRect(&area, cxTrackingAlongMargin, cxTrackingAcrossMargin);
    else
      InflateRect(&area, cxTrackingAcrossMargin, cxTrackingAlongMargin);
    // FPosition is overwritten below before Scroll is called, so the old value is needed to tell
    // whether there is anything to report.
    int32_t before = FPosition;
    if (FUnlimitedTracking || PtInRect(&area, p)) {
      // Measured from the press and not from the last move, so a pointer that ran past the end
      // picks the thumb up again at the same spot. Pressed at 40 with the thumb at 30, a move to
      // 55 puts it at 45, kept between the arrows.
      int32_t delta = FKind == sbHorizontal ? X - FMouseDownPos.x : Y - FMouseDownPos.y;
      int32_t length = FKind == sbHorizontal ? FThumbRect.right - FThumbRect.left : FThumbRect.bottom - FThumbRect.top;
      int32_t lo = FKind == sbHorizontal ? FFirstArrowRect.right : FFirstArrowRect.bottom;
      int32_t hi = (FKind == sbHorizontal ? FSecondArrowRect.left : FSecondArrowRect.top) - length;
      int32_t origin = std::max(lo, std::min(FSaveThumbOrigin + delta, hi));
      if (FKind == sbHorizontal)
        FThumbRect = RECT{origin, FThumbRect.top, origin + length, FThumbRect.bottom};
      else
        FThumbRect = RECT{FThumbRect.left, origin, FThumbRect.right, origin + length};
      CalculatePageRects();
      RepaintNow();
      // The thumb follows the pointer pixel by pixel and the position is derived from it. The
      // thumb is not moved to the rounded position here, which would make it jump when the range
      // is small.
      int32_t pos = PositionFromThumb();
      if (pos != FPosition) FPosition = pos;
    } else if (FSavePosition != FPosition) {
      // Outside the margins the position from before the drag comes back, while the drag itself
      // goes on.
      SetPosition(FSavePosition);
    }
    if (alive && FPosition != before) Scroll(scTrack);
    return;
  }
  TcxScrollPart part = HitTest(p);
  // Leaving the held part pauses the repeat and coming back resumes it.
  if (FPressedPart != spNone) FTimer->SetEnabled(part == FPressedPart);
  if (part != FHotPart) {
    FHotPart = part;
    if (GetScrollBarPainter()->ButtonsTrackHot()) RepaintNow();
  }
}

void TcxScrollBar::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TObjectLink<TcxScrollBar> alive(this);
  inherited::MouseUp(AButton, AShift, X, Y);
  if (!alive) return;
  StopScrolling();
  // StopScrolling has cleared the hot part, so the one under the pointer is looked up again.
  if (alive) FHotPart = HitTest(POINT{X, Y});
}

// Ends a hold from whichever side it comes: button release, timer, disabling, hiding or a
// cancelled mode. With nothing pressed it does nothing, so a second call sends no further scroll
// codes.
void TcxScrollBar::StopScrolling() {
  if (FPressedPart == spNone) return;
  TObjectLink<TcxScrollBar> alive(this);
  if (FPressedPart == spThumb) {
    FPosition = PositionFromThumb();
    Scroll(scPosition);
    if (!alive) return;
  }
  FTimer->SetEnabled(false);
  // Cleared before the last Scroll, so that a handler leading back here finds nothing pressed and
  // returns at once.
  FPressedPart = FHotPart = spNone;
  Scroll(scEndScroll);
  if (!alive) return;
  // After a drag the thumb stands at a pixel of the pointer's choosing; this moves it to where its
  // position belongs.
  CalculateThumbRect();
  Invalidate();
}

void TcxScrollBar::MouseEnter(TControl*) {
  if (GetScrollBarPainter()->ButtonsTrackHot() || (FPressedPart != spNone && FPressedPart != spThumb)) Invalidate();
}

void TcxScrollBar::MouseLeave(TControl*) {
  // A dragged thumb stays hot outside the bar, because PartState shows a part as pressed only if
  // it is also the hot one.
  if (FPressedPart != spThumb) FHotPart = spNone;
  if (GetScrollBarPainter()->ButtonsTrackHot() || (FPressedPart != spNone && FPressedPart != spThumb)) Invalidate();
}

// ---- painting ----------------------------------------------------------------------------------------------

TcxButtonState TcxScrollBar::PartState(TcxScrollPart APart) const {
  if (!Enabled()) return cxbsDisabled;
  if (APart == spThumb && !GetScrollBarPainter()->ButtonsTrackHot()) return cxbsNormal;
  if (FPressedPart != spNone) return APart == FPressedPart && APart == FHotPart ? cxbsPressed : cxbsNormal;
  if (APart == FHotPart && !ComponentState().Contains(csDesigning)) return cxbsHot;
  return cxbsNormal;
}

// The off-screen bitmap has the bar's size, but never more than the screen's: a bar stored at the largest
// window size would otherwise ask for gigabytes. A larger bar paints what shows in bands of the bitmap's size.
int32_t TcxScrollBar::OffScreenWidth() const { return std::clamp<int32_t>(Width(), 1, std::max(1, GetSystemMetrics(SM_CXSCREEN))); }
int32_t TcxScrollBar::OffScreenHeight() const { return std::clamp<int32_t>(Height(), 1, std::max(1, GetSystemMetrics(SM_CYSCREEN))); }

void TcxScrollBar::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  // SetBounds sizes the bitmap only when the bounds change, but the limit also depends on the
  // screen's size, which can change in between.
  if (FBitmap->Width() != OffScreenWidth() || FBitmap->Height() != OffScreenHeight())
    FBitmap->SetSize(OffScreenWidth(), OffScreenHeight());
  RECT area{0, 0, Width(), Height()};
  if (FBitmap->Width() < Width() || FBitmap->Height() < Height()) {
    RECT clip;
    // With a bitmap smaller than the bar, only the clip box is painted, and an empty one ends the
    // call.
    if (GetClipBox(Canvas()->Handle(), &clip) == NULLREGION || !IntersectRect(&area, &area, &clip)) return;
  }
  const HDC bitmapDC = FBitmap->Canvas()->Handle();
  // A bar 5000 wide, all visible, with a bitmap 1920 wide, is painted in bands starting at 0, 1920
  // and 3840, the last one 1160 wide.
  for (int32_t y = area.top; y < area.bottom; y += FBitmap->Height())
    for (int32_t x = area.left; x < area.right; x += FBitmap->Width()) {
      const int32_t w = std::min<int32_t>(FBitmap->Width(), area.right - x);
      const int32_t h = std::min<int32_t>(FBitmap->Height(), area.bottom - y);
      // Moving the origin maps the bar's point (x, y) to the bitmap's corner, so PaintParts can
      // use the bar's own coordinates for every band. It is set back before BitBlt, whose source
      // point is read through the same origin.
      SetWindowOrgEx(bitmapDC, x, y, nullptr);
      PaintParts();
      SetWindowOrgEx(bitmapDC, 0, 0, nullptr);
      BitBlt(Canvas()->Handle(), x, y, w, h, bitmapDC, 0, 0, SRCCOPY);
    }
}

void TcxScrollBar::PaintParts() {
  TcxCustomLookAndFeelPainterClass painter = GetScrollBarPainter();
  bool horizontal = IsHorizontal();
  // Without a thumb the page areas are empty too, so the whole bar is filled as one page area and
  // the arrows are painted over it.
  if (IsRectEmpty(&FThumbRect))
    painter->PaintScrollBarPart(FBitmapCanvas, horizontal, RECT{0, 0, Width(), Height()}, spPageUp, cxbsNormal);
  else
    painter->PaintScrollBarPart(FBitmapCanvas, horizontal, FThumbRect, spThumb, PartState(spThumb));
  painter->PaintScrollBarPart(FBitmapCanvas, horizontal, FFirstArrowRect, spLineUp, PartState(spLineUp));
  painter->PaintScrollBarPart(FBitmapCanvas, horizontal, FSecondArrowRect, spLineDown, PartState(spLineDown));
  if (!IsRectEmpty(&FPageUpRect))
    painter->PaintScrollBarPart(FBitmapCanvas, horizontal, FPageUpRect, spPageUp, PartState(spPageUp));
  if (!IsRectEmpty(&FPageDownRect))
    painter->PaintScrollBarPart(FBitmapCanvas, horizontal, FPageDownRect, spPageDown, PartState(spPageDown));
}

// ---- change reactions --------------------------------------------------------------------------------------

void TcxScrollBar::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {
  // The minimum thumb size depends on the painter, so it must be renewed before the rectangles
  // that use it.
  CalculateThumbMinSize();
  CalculateArrowRects();
  Invalidate();
}

void TcxScrollBar::ThemeChanged() {
  CalculateThumbMinSize();
  CalculateArrowRects();
  RefreshScrollTrackBitmaps();
  Invalidate();
  if (Parent()) Parent()->Realign();
}

void TcxScrollBar::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TObjectLink<TcxScrollBar> alive(this);
      inherited::WndProc(m);
      if (!alive) return;
      auto* control = reinterpret_cast<TControl*>(m.LParam);
      // A null LParam means the message is about the bar itself.
      if (!control) control = this;
      if (m.Msg == CM_MOUSEENTER)
        MouseEnter(control);
      else
        MouseLeave(control);
      return;
    }
    case CM_ENABLEDCHANGED:
      inherited::WndProc(m);
      // A disabled bar has no thumb, so the rectangles must follow the enabled state.
      CalculateArrowRects();
      if (!Enabled()) StopScrolling();
      Invalidate();
      return;
    case CM_VISIBLECHANGED:
      if (m.WParam == 0) StopScrolling();
      inherited::WndProc(m);
      return;
    case CM_SYSCOLORCHANGE:
      RefreshScrollTrackBitmaps();
      inherited::WndProc(m);
      return;
    case CN_CTLCOLORSCROLLBAR:
      RefreshScrollTrackBitmaps();
      if (HandleAllocated()) m.Result = DefWindowProc(Handle(), m.Msg, m.WParam, m.LParam);
      return;
    case CN_HSCROLL:
    case CN_VSCROLL:
      // The low word carries the scroll code. The position in the high word is not used; Scroll
      // works from FPosition.
      Scroll(static_cast<TScrollCode>(LOWORD(m.WParam)));
      return;
    case WM_ERASEBKGND:
      // Reports the background as erased: Paint covers the visible area from the bitmap, and
      // erasing first would flicker.
      m.Result = 1;
      return;
    case WM_CANCELMODE: {
      TObjectLink<TcxScrollBar> alive(this);
      // The hold ends before the inherited handling, and a handler called on the way may destroy
      // the bar, hence the test.
      StopScrolling();
      if (alive) inherited::WndProc(m);
      return;
    }
    default:
      inherited::WndProc(m);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxScrollBar)
