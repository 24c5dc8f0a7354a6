// The cell bases (geometry, text measuring and flags, custom drawing, the state machine with capture and
// mouse tracking, hints of texts that do not fit) and the cell painter base.

#include "ui/grid/cxGridCells.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomViewController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "winapi/WinGdi.h"

namespace {

// Measuring replaces these bits with tfAlignTop, so cells that differ only in vertical alignment
// share one cached height.
constexpr uint32_t kCellVertAlignFlags = tfAlignTop | tfAlignBottom | tfAlignVCenter;

int32_t RectWidth(const RECT& R) { return R.right - R.left; }
int32_t RectHeight(const RECT& R) { return R.bottom - R.top; }

// ---- wrapped text, measured as far as it can be shown ----

uint64_t gWrappedTextBytesMeasured = 0;

uint64_t HashBytes(const char* AData, size_t ASize) { return std::hash<std::string_view>{}(std::string_view(AData, ASize)); }

// What decides a measured height besides the text: the width, the flags, the limit and the font.
struct TWrappedTextKey {
  int32_t Width = 0;
  uint32_t Flags = 0;
  int32_t Limit = 0;
  String FontName;
  int32_t FontHeight = 0;
  uint64_t FontStyle = 0;
  int32_t FontPitch = 0;
  int32_t FontCharset = 0;
  int32_t FontOrientation = 0;
  // The defaulted comparison takes in each field, so a field added here separates cached heights
  // without further code. The font's colour is not part of the key because it does not change a
  // height.
  bool operator==(const TWrappedTextKey&) const = default;
};

// A measured height remembers the bytes it read: a text that starts with the same bytes has the same height
// when those reached the limit, and only the whole same text has it otherwise.
struct TWrappedTextEntry {
  TWrappedTextKey Key;
  size_t Measured = 0;
  // True when the measured bytes were the entire text, even if that text also reached the limit. A
  // longer text starting with the same bytes then misses this entry and is measured itself.
  bool Whole = false;
  // Hash of the first Measured bytes. The entry keeps no copy of the text, so a long text costs no
  // memory here.
  uint64_t Hash = 0;
  int32_t Height = 0;
};

constexpr size_t kWrappedTextCacheSize = 256;
// One cache per thread, so lookups and insertions need no lock.
thread_local std::vector<TWrappedTextEntry> gWrappedTextCache;
// The slot to overwrite next, used once the cache is full. Entries were appended in order, so slot
// 0 is then the oldest and the index goes round as a ring.
thread_local size_t gWrappedTextCacheNext = 0;

// The end of a prefix of at most ABytes bytes: never inside a character, never between CR and LF. The
// characters are the text layer's (the runtime's decoder): a stray continuation byte is one of its own, so
// the end moves back by three bytes at most, and a run of such bytes cannot pull it back to the start.
size_t WrappedTextPrefixEnd(const String& AText, size_t ABytes) {
  // Past this return the end lies below the text's size, which keeps the read of AText[n] below in
  // range.
  if (ABytes >= AText.size()) return AText.size();
  size_t n = Utf8AlignBoundary(AText, ABytes);
  // If byte 8191 is CR and byte 8192 is LF, a prefix of 8192 bytes is cut to 8191, and the pair
  // stays together in the part that follows.
  if (n > 0 && AText[n - 1] == '\r' && AText[n] == '\n') --n;
  return n;
}

int32_t MeasurePrefix(TcxCanvas* ACanvas, const String& AText, size_t ABytes, int32_t AWidth, uint32_t AFlags) {
  RECT r{0, 0, AWidth, 0};
  // Counts each prefix in full, including bytes that an earlier, shorter prefix of the same text
  // already covered. Single-line measuring does not pass through here and is not counted.
  gWrappedTextBytesMeasured += ABytes;
  if (ABytes >= AText.size())
    ACanvas->MeasureTextRect(AText, r, AFlags);
  else
    ACanvas->MeasureTextRect(String(AText.data(), ABytes), r, AFlags);
  return RectHeight(r);
}

}  // namespace

uint64_t GridWrappedTextBytesMeasured() { return gWrappedTextBytesMeasured; }

int32_t MeasureGridWrappedTextHeight(TcxCanvas* ACanvas, const String& AText, int32_t AWidth, uint32_t AFlags,
                                     int32_t ALimit) {
  // The height does not depend on the vertical alignment. Settling it before the key is built lets
  // top, centred and bottom texts find the same entry.
  AFlags = (AFlags & ~kCellVertAlignFlags) | tfAlignTop;
  if (AText.empty()) return 0;
  // tfSingleLine wins over tfWordBreak when both are given.
  const bool wraps = (AFlags & tfWordBreak) && !(AFlags & tfSingleLine);
  // ALimit is not applied on this path, so a line taller than the limit answers its real height,
  // and nothing is cached.
  if (!wraps) {
    // One line whatever it holds: its height is the font's, which the first characters tell as well.
    RECT r{0, 0, AWidth, 0};
    size_t bytes = WrappedTextPrefixEnd(AText, 64);
    // A prefix end that moved back to the start would leave an empty string to measure, so the
    // plain byte count is used instead.
    if (bytes == 0) bytes = std::min<size_t>(AText.size(), 64);
    ACanvas->MeasureTextRect(bytes >= AText.size() ? AText : String(AText.data(), bytes), r, AFlags);
    return RectHeight(r);
  }
  // Without a limit there is no point at which reading could stop early. The whole text is
  // measured each time and the cache is bypassed.
  if (ALimit <= 0) return MeasurePrefix(ACanvas, AText, AText.size(), AWidth, AFlags);
  TWrappedTextKey key;
  key.Width = AWidth;
  key.Flags = AFlags;
  key.Limit = ALimit;
  // With no font on the canvas the key keeps its default font fields.
  if (TFont* font = ACanvas->Font()) {
    key.FontName = font->Name();
    key.FontHeight = font->Height();
    key.FontStyle = font->Style().ToInt();
    key.FontPitch = static_cast<int32_t>(font->Pitch());
    key.FontCharset = static_cast<int32_t>(font->Charset());
    key.FontOrientation = font->Orientation();
  }
  for (const TWrappedTextEntry& entry : gWrappedTextCache) {
    if (!(entry.Key == key)) continue;
    // A whole entry needs a text of exactly its length; a partial one needs at least Measured
    // bytes, which also keeps the hash below inside the text. A partial entry of 8192 bytes thus
    // answers for a 50000-byte text that begins with the same bytes.
    if (entry.Whole ? AText.size() != entry.Measured : AText.size() < entry.Measured) continue;
    if (HashBytes(AText.data(), entry.Measured) == entry.Hash) return entry.Height;
  }
  // A prefix wraps into no more lines than the whole text: once a prefix reaches the limit, the text is
  // taller than anything that can be shown and the rest of it is never read. The prefixes grow by
  // doubling, so that what is read stays within twice what had to be.
  size_t bytes = 8192;
  size_t measured = 0;
  int32_t height = 0;
  for (;;) {
    // Each prefix is longer than the one before (by half at least): a prefix end that moved back to
    // where the last one was would measure the same prefix for ever.
    const size_t previous = measured;
    measured = WrappedTextPrefixEnd(AText, bytes);
    if (measured <= previous) measured = std::min(AText.size(), std::max(bytes, previous + 1));
    height = MeasurePrefix(ACanvas, AText, measured, AWidth, AFlags);
    if (height >= ALimit) {
      // Cut to the limit, so that the answer does not depend on how far past it this prefix
      // happened to go. Callers must read a result equal to ALimit as "at least this high".
      height = ALimit;
      break;
    }
    // The whole text was read and stayed below the limit, so this is its real height.
    if (measured >= AText.size()) break;
    // A 20000-byte text that stays below the limit is measured as 8192, 16384 and then all 20000
    // bytes, if no prefix end has to move back.
    bytes = measured * 2;
  }
  TWrappedTextEntry entry{key, measured, measured >= AText.size(), HashBytes(AText.data(), measured), height};
  if (gWrappedTextCache.size() < kWrappedTextCacheSize) {
    gWrappedTextCache.push_back(std::move(entry));
  } else {
    // The cache is full: the oldest entry gives way, and the size stays at kWrappedTextCacheSize.
    gWrappedTextCache[gWrappedTextCacheNext] = std::move(entry);
    gWrappedTextCacheNext = (gWrappedTextCacheNext + 1) % kWrappedTextCacheSize;
  }
  return height;
}

// ---- TcxCustomGridCellViewInfo -------------------------------------------------------------------------------------

TcxCustomGridCellViewInfo::~TcxCustomGridCellViewInfo() {
  // A cell freed without Free must not stay in the tracking list.
  StopMouseTracking(this);
}

void TcxCustomGridCellViewInfo::BeforeDestruction() {
  // Set before the state changes below, because InvalidateForState of a view's cell checks it and
  // then skips the repaint.
  FDestroying = true;
  // Done here and not in the destructor, where the virtual GetControl would no longer reach the
  // derived class and would answer nullptr, leaving the capture with a dead object.
  SetCapture(false);
  SetState(gcsNormal);
  // SetState returns early for a cell that is already normal and then stops nothing, so the
  // tracking is ended explicitly as well.
  StopMouseTracking(this);
  inherited::BeforeDestruction();
}

int32_t TcxCustomGridCellViewInfo::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  // The caller may pass no obj to ask only whether the interface is supported. No reference is
  // counted, so the pointer does not keep the cell alive.
  if (obj) *obj = found;
  return found ? RTL_S_OK : RTL_E_NOINTERFACE;
}

void TcxCustomGridCellViewInfo::CaptureLost() { SetState(gcsNormal); }

void TcxCustomGridCellViewInfo::MouseLeftArea() {
  // A cell that holds the capture is hot while the pressed mouse is outside it. Making it normal
  // here would release the capture through StateChanged and end the press before the button is up.
  if (!HasCapture() && FState == gcsHot) SetState(gcsNormal);
}

bool TcxCustomGridCellViewInfo::ContainsPoint(POINT P) { return PtInRect(&FBounds, P) != 0; }

void TcxCustomGridCellViewInfo::ReadParamsFromCanvas(TcxCanvas* ACanvas) {
  FParams.Color = ACanvas->Brush()->Color();
  FParams.Font = ACanvas->Font();
  FParams.TextColor = ACanvas->Font()->Color();
}

void TcxCustomGridCellViewInfo::ApplyParamsToCanvas(TcxCanvas* ACanvas) {
  ACanvas->SetBrushColor(FParams.Color);
  if (FParams.Font) ACanvas->SetFont(FParams.Font);
  // Set after the font, so that the cell's text colour goes to the font now on the canvas.
  ACanvas->Font()->SetColor(FParams.TextColor);
}

void TcxCustomGridCellViewInfo::CalculateContentBounds(RECT& R) {
  R = FBounds;
  const TcxBorders borders = FBorders;
  // A border that is not in the set takes no room, whatever GetBorderWidth answers for it.
  auto size = [&](TcxBorder ABorder) { return borders.Contains(ABorder) ? GetBorderWidth(ABorder) : 0; };
  R.left += size(bLeft);
  R.top += size(bTop);
  R.right -= size(bRight);
  R.bottom -= size(bBottom);
}

RECT TcxCustomGridCellViewInfo::ContentBounds() {
  // The rectangle is kept until ResetContentBounds. Code that changes FBounds must call that, as
  // Calculate does, or move both rectangles together, as Offset does; otherwise the old content
  // bounds are returned.
  if (!FContentBoundsAssigned) {
    CalculateContentBounds(FContentBounds);
    FContentBoundsAssigned = true;
  }
  return FContentBounds;
}

void TcxCustomGridCellViewInfo::GetBorderBounds(TcxBorder ABorder, RECT& R) {
  const RECT content = ContentBounds();
  const int32_t width = GetBorderWidth(ABorder);
  const int32_t top = FBorders.Contains(bTop) ? GetBorderWidth(bTop) : 0;
  const int32_t bottom = FBorders.Contains(bBottom) ? GetBorderWidth(bBottom) : 0;
  // The left and right borders take the corners, while the top and bottom ones span just the
  // content, so no corner is painted twice. For bounds 0,0,100,20 with four borders of width 1,
  // the left one is 0,0,1,20 and the top one 1,0,99,1.
  switch (ABorder) {
    case bLeft:
      R = RECT{content.left - width, content.top - top, content.left, content.bottom + bottom};
      break;
    case bTop:
      R = RECT{content.left, content.top - width, content.right, content.top};
      break;
    case bRight:
      R = RECT{content.right, content.top - top, content.right + width, content.bottom + bottom};
      break;
    case bBottom:
      R = RECT{content.left, content.bottom, content.right, content.bottom + width};
      break;
  }
}

void TcxCustomGridCellViewInfo::CalculateParams() {
  FAlignmentHorz = GetAlignmentHorz();
  FAlignmentVert = GetAlignmentVert();
  GetViewParams(FParams);
  FBorders = GetBorders();
  GetText(FText);
  // Must come before the next line: the default GetMultiLinePainting answers FMultiLine.
  FMultiLine = GetMultiLine();
  FMultiLinePainting = GetMultiLinePainting();
  // Comes last because CalculateWidth may measure the text, which needs FText and the font in
  // FParams.
  SetWidth(CalculateWidth());
}

void TcxCustomGridCellViewInfo::EnsureParamsCalculated() {
  // The hooks called by CalculateParams may ask for the parameters again. Such a nested call
  // returns at once and sees just the values set so far, instead of recursing without end.
  if (FParamsCalculated || FCalculatingParams) return;
  FCalculatingParams = true;
  // Runs on an exception too. FParamsCalculated then stays false, and the next call calculates
  // again.
  ScopeExit reset([this] { FCalculatingParams = false; });
  CalculateParams();
  FParamsCalculated = true;
}

void TcxCustomGridCellViewInfo::Invalidate() {
  if (TcxControl* control = GetControl()) control->InvalidateRect(FBounds, false);
}

bool TcxCustomGridCellViewInfo::RunCustomDraw(TcxCanvas* ACanvas, bool (TcxCustomGridCellViewInfo::*AHandler)(TcxCanvas*)) {
  ApplyParamsToCanvas(ACanvas);
  // The call through the member pointer is still virtual, so overrides of DoCustomDraw and
  // DoCustomDrawBackground are reached.
  const bool handled = (this->*AHandler)(ACanvas);
  // The handler may have changed colours or the font for the default drawing.
  if (!handled) ReadParamsFromCanvas(ACanvas);
  return handled;
}

bool TcxCustomGridCellViewInfo::CustomDraw(TcxCanvas* ACanvas) {
  return HasCustomDraw() && RunCustomDraw(ACanvas, &TcxCustomGridCellViewInfo::DoCustomDraw);
}

bool TcxCustomGridCellViewInfo::CustomDrawBackground(TcxCanvas* ACanvas) {
  return HasCustomDrawBackground() && RunCustomDraw(ACanvas, &TcxCustomGridCellViewInfo::DoCustomDrawBackground);
}

int32_t TcxCustomGridCellViewInfo::GetContentHeight() { return RectHeight(ContentBounds()); }

int32_t TcxCustomGridCellViewInfo::GetContentWidth() { return RectWidth(ContentBounds()); }

bool TcxCustomGridCellViewInfo::HasCapture() {
  TcxControl* control = GetControl();
  return control && control->CaptureObject() == this;
}

TcxCustomGridCellPainterClass TcxCustomGridCellViewInfo::GetPainterClass() {
  return TcxCustomGridCellPainterClass::Of<TcxCustomGridCellPainter>();
}

void TcxCustomGridCellViewInfo::GetTextAreaBounds(RECT& R) {
  R = ContentBounds();
  // Two pixels on each side: the 4 that GetHeightForTextHeight, TextWidthWithOffset and
  // TextHeightWithOffset add.
  InflateRect(&R, -2, -2);
}

uint32_t TcxCustomGridCellViewInfo::GetTextFlags(bool AForPainting) {
  // Both tables are indexed by the alignment's enum value, so their order must follow the order of
  // the enum's values.
  static constexpr uint32_t kHorz[] = {tfAlignLeft, tfAlignRight, tfAlignHCenter};
  static constexpr uint32_t kVert[] = {tfAlignTop, tfAlignBottom, tfAlignVCenter};
  uint32_t flags = kHorz[FAlignmentHorz] | kVert[FAlignmentVert];
  // A cell may be measured as one line and painted wrapped, or the reverse, so the caller has to
  // say which flags it needs.
  const bool wrap = AForPainting ? FMultiLinePainting : FMultiLine;
  flags |= wrap ? tfWordBreak : tfSingleLine;
  if (GetShowEndEllipsis()) flags |= tfShowEndEllipsis;
  return flags;
}

int32_t TcxCustomGridCellViewInfo::CalculateDefaultHeight(TcxCustomGridViewInfo* AViewInfo, TObject* AContext) {
  // A single-line cell takes its height from the font alone, without measuring its text. By
  // default 4 is added, so a font height of 13 gives a cell of 17.
  const int32_t textHeight = FMultiLine ? TextHeight() : AViewInfo->GetFontHeight(FParams.Font);
  return GetHeightForTextHeight(textHeight, AContext);
}

int32_t TcxCustomGridCellViewInfo::TextWidth() {
  TcxCanvas* canvas = GetCanvas();
  if (FParams.Font) canvas->SetFont(FParams.Font);
  return canvas->TextWidth(FText);
}

int32_t TcxCustomGridCellViewInfo::TextHeight() {
  TcxCanvas* canvas = GetCanvas();
  if (FParams.Font) canvas->SetFont(FParams.Font);
  // The text wraps at the width of the current bounds, so the width has to be set before a wrapped
  // height is asked for.
  return MeasureGridWrappedTextHeight(canvas, FText, RectWidth(TextAreaBounds()), GetTextFlags(false),
                                      GetTextHeightLimit());
}

int32_t TcxCustomGridCellViewInfo::GetTextHeightLimit() {
  // Nothing is taller than the screen shows; the cells of a view know their grid.
  return std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void TcxCustomGridCellViewInfo::GetTextBounds(RECT& R) {
  R = TextAreaBounds();
  const int32_t textWidth = TextWidth();
  const int32_t areaWidth = RectWidth(R);
  // Text that will wrap fills the whole width of the area. Otherwise the rectangle shrinks to the
  // text's width and is placed by the alignment.
  if (!(FMultiLinePainting && areaWidth < textWidth)) {
    // Negative when the text is wider than its area. A text of 70 in an area from 0 to 50 gets
    // -20: right-aligned it runs from -20 to 50, centred from -10 to 60. NeedsHint relies on such
    // overhang to see that the text is cut.
    const int32_t free = areaWidth - textWidth;
    if (FAlignmentHorz == taRightJustify)
      R.left += free;
    else if (FAlignmentHorz == taCenter)
      R.left += free / 2;
    R.right = R.left + textWidth;
  }
  const int32_t textHeight = TextHeight();
  const int32_t freeHeight = RectHeight(R) - textHeight;
  if (FAlignmentVert == vaBottom)
    R.top += freeHeight;
  else if (FAlignmentVert == vaCenter)
    R.top += freeHeight / 2;
  R.bottom = R.top + textHeight;
}

bool TcxCustomGridCellViewInfo::IsHitTestOf(TcxCustomGridHitTest* AHitTest) { return AHitTest && AHitTest->ViewInfo() == this; }

void TcxCustomGridCellViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) { AHitTest->SetViewInfo(this); }

void TcxCustomGridCellViewInfo::Offset(int32_t DX, int32_t DY) {
  OffsetRect(&FBounds, DX, DY);
  // Moving the kept content bounds along saves a recalculation; unassigned ones are worked out
  // from the new FBounds later.
  if (FContentBoundsAssigned) OffsetRect(&FContentBounds, DX, DY);
}

void TcxCustomGridCellViewInfo::SetCapture(bool Value) {
  TcxControl* control = GetControl();
  // Acts just on a change, so a cell that does not hold the capture cannot clear another object's.
  if (control && Value != HasCapture()) control->SetCaptureObject(Value ? this : nullptr);
}

void TcxCustomGridCellViewInfo::SetState(TcxGridCellState Value) {
  if (FState == Value) return;
  BeforeStateChange();
  // Assigned before StateChanged, so that a nested SetState to the same value, for example from
  // CaptureLost when the capture is released, returns at once.
  FState = Value;
  StateChanged();
}

void TcxCustomGridCellViewInfo::StateChanged() {
  if (InvalidateOnStateChange()) InvalidateForState();
  if (FState == gcsNormal)
    StopMouseTracking(this);
  else if (FState == gcsHot) {
    // Tracking needs a windowed control; for another control, or none, no leave notice is
    // requested.
    if (auto* control = dynamic_cast<TWinControl*>(GetControl())) StartMouseTracking(control, FBounds, this);
  }
  // A pressed cell keeps the mouse until the button is released, also outside its rectangle.
  if (CapturesMouseWhenPressed()) {
    // The hot state changes nothing here on purpose: a captured cell becomes hot when the mouse is
    // dragged off it and has to keep the capture to notice the return.
    if (FState == gcsPressed)
      SetCapture(true);
    else if (FState == gcsNormal)
      SetCapture(false);
  }
}

TcxButtonState TcxCustomGridCellViewInfo::ButtonState() const {
  switch (FState) {
    case gcsHot:
      return cxbsHot;
    case gcsPressed:
      return cxbsPressed;
    default:
      return cxbsNormal;
  }
}

void TcxCustomGridCellViewInfo::Calculate(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  EnsureParamsCalculated();
  if (AWidth == -1) AWidth = CalculateWidth();
  if (AHeight == -1) AHeight = CalculateHeight();
  FBounds = RECT{ALeft, ATop, ALeft + BoundedExtent(AWidth), ATop + BoundedExtent(AHeight)};
  // Must follow the new FBounds. Calculating the height may have stored content bounds of the old
  // rectangle, and a view's cell tests the mouse against FBounds in its override.
  ResetContentBounds();
  FCalculated = true;
}

void TcxCustomGridCellViewInfo::CalculateFromRect(const RECT& R) {
  // An inverted rectangle counts as empty. Without the lower bound of 0, a width of -1 would be
  // taken as a request to calculate it.
  Calculate(R.left, R.top, std::max(RectWidth(R), 0), std::max(RectHeight(R), 0));
}

void TcxCustomGridCellViewInfo::Recalculate() {
  BeforeRecalculation();
  // FBounds goes in by reference, but its edges are turned into plain values before Calculate
  // runs, so the SetWidth in CalculateParams does not disturb them.
  CalculateFromRect(FBounds);
}

void TcxCustomGridCellViewInfo::Shift(int32_t DX, int32_t DY) {
  Offset(DX, DY);
  SetState(gcsNormal);
  // The base finds the state normal already and does nothing; the call serves overrides.
  MouseLeftArea();
}

TcxCustomGridHitTest* TcxCustomGridCellViewInfo::GetHitTest(POINT P) {
  if (!IsHitTestVisible() || !HasPoint(P)) return nullptr;
  TClass hitTestClass = GetHitTestClass();
  if (!hitTestClass) return nullptr;
  TcxCustomGridHitTest* hitTest = GetGridHitTest(hitTestClass, P);
  // Ties the hit test to this cell; IsHitTestOf later compares that link in the mouse handlers.
  PrepareHitTest(hitTest);
  return hitTest;
}

bool TcxCustomGridCellViewInfo::HasPoint(POINT P) { return PtInRect(&FBounds, P) != 0; }

bool TcxCustomGridCellViewInfo::MouseDown(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  (void)AShift;
  if (AButton != mbLeft || !HandlesMouse() || !IsHitTestOf(AHitTest)) return false;
  // A cell that keeps its pressed state works as a toggle: hot becomes pressed, and the next press
  // makes it hot again. From the normal state it does not change, though the press still counts as
  // handled.
  if (!KeepsPressedState() || FState == gcsHot)
    SetState(gcsPressed);
  else if (FState == gcsPressed)
    SetState(gcsHot);
  return true;
}

bool TcxCustomGridCellViewInfo::MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) {
  (void)AShift;
  if (!HandlesMouse()) return false;
  const bool own = IsHitTestOf(AHitTest);
  if (KeepsPressedState()) {
    // A kept press is undone by MouseDown and not by moving the mouse.
    if (FState == gcsPressed) return false;
    SetState(own ? gcsHot : gcsNormal);
  } else if (own)
    SetState(HasCapture() ? gcsPressed : gcsHot);
  else
    SetState(HasCapture() ? gcsHot : gcsNormal);
  return true;
}

bool TcxCustomGridCellViewInfo::MouseUp(TcxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift) {
  (void)AHitTest, (void)AShift;
  if (AButton != mbLeft || KeepsPressedState()) return false;
  const TcxGridCellState previous = FState;
  // Returning to normal first releases the capture of a capturing cell, so Click runs with the
  // cell at rest. The old state is saved above because it decides whether this was a click.
  SetState(gcsNormal);
  if (previous != gcsPressed) return false;
  Click();
  return true;
}

void TcxCustomGridCellViewInfo::Paint(TcxCanvas* ACanvas) {
  if (!CanPaint()) return;
  TcxCustomGridCellPainterClass painterClass = GetPainterClass();
  if (!painterClass) return;
  // The painter lives for this one call and is freed even when painting throws. Without a canvas
  // the cell paints on its own.
  TcxCustomGridCellPainter* painter = painterClass.Create(ACanvas ? ACanvas : GetCanvas(), this);
  ScopeExit freePainter([painter] { painter->Free(); });
  painter->Paint();
}

// ---- TcxCustomGridViewCellViewInfo ---------------------------------------------------------------------------------

void TcxCustomGridViewCellViewInfo::BeforeDestruction() {
  if (FGridViewInfo) FGridViewInfo->UnregisterCell(this);
  inherited::BeforeDestruction();
}

TcxCustomGridView* TcxCustomGridViewCellViewInfo::GridView() const { return FGridViewInfo->GridView(); }

TcxCustomGridController* TcxCustomGridViewCellViewInfo::Controller() const { return GridView()->Controller(); }

TcxCustomLookAndFeelPainterClass TcxCustomGridViewCellViewInfo::LookAndFeelPainter() const {
  return GridView()->LookAndFeelPainter();
}

TcxCanvas* TcxCustomGridViewCellViewInfo::GetCanvas() { return FGridViewInfo->Canvas(); }

TcxControl* TcxCustomGridViewCellViewInfo::GetControl() { return FGridViewInfo->Site(); }

int32_t TcxCustomGridViewCellViewInfo::GetTextHeightLimit() {
  // A cell is never taller than the grid that shows it (a detail's view lies inside its master's grid).
  TcxCustomGridView* view = FGridViewInfo ? FGridViewInfo->GridView() : nullptr;
  TcxCustomGrid* grid = view ? view->Control() : nullptr;
  const int32_t height = grid ? grid->ClientHeight() : 0;
  // A grid with no client height yet would give a limit of 0, which means measuring without limit,
  // so the screen's limit is used instead.
  return height > 0 ? height : inherited::GetTextHeightLimit();
}

void TcxCustomGridViewCellViewInfo::Invalidate() { GridView()->InvalidateRect(FBounds); }

void TcxCustomGridViewCellViewInfo::InvalidateForState() {
  // BeforeDestruction still changes the state, and a dying cell must not calculate its parameters
  // or queue a repaint.
  if (Destroying()) return;
  EnsureParamsCalculated();
  inherited::InvalidateForState();
}

bool TcxCustomGridViewCellViewInfo::IsHitTestOf(TcxCustomGridHitTest* AHitTest) {
  auto* viewHitTest = dynamic_cast<TcxCustomGridViewHitTest*>(AHitTest);
  // The cell link alone is not enough: the hit test must also be a view's and belong to this same
  // view.
  return inherited::IsHitTestOf(AHitTest) && viewHitTest && viewHitTest->GridView() == GridView();
}

void TcxCustomGridViewCellViewInfo::PrepareHitTest(TcxCustomGridHitTest* AHitTest) {
  inherited::PrepareHitTest(AHitTest);
  FGridViewInfo->AssignHitTestView(AHitTest);
}

void TcxCustomGridViewCellViewInfo::ResetContentBounds() {
  inherited::ResetContentBounds();
  if (!UpdatesHotStateAfterCalculation() || !HandlesMouse()) return;
  const POINT mouse = FGridViewInfo->MousePos();
  if (!PtInRect(&FBounds, mouse)) return;
  // Replays a mouse move at the resting position, which sets the hot state and may also show the
  // hint.
  if (TcxCustomGridHitTest* hitTest = GetHitTest(mouse)) MouseMove(hitTest, TShiftState());
}

bool TcxCustomGridViewCellViewInfo::MouseMove(TcxCustomGridHitTest* AHitTest, TShiftState AShift) {
  const bool result = inherited::MouseMove(AHitTest, AShift);
  // Independent of the result: a cell that does not handle the mouse can still show a hint.
  // AHitTest must not be null here.
  if (GetVisible() && HasHint()) ShowCellHint(AHitTest->Pos());
  return result;
}

void TcxCustomGridViewCellViewInfo::ShowCellHint(POINT P) {
  String text;
  RECT textArea{};
  bool multiLine = false;
  if (!NeedsHint(P, text, textArea, multiLine)) {
    Controller()->HideHint();
    return;
  }
  RECT hintArea, clip;
  GetHintAreaBounds(hintArea);
  GetHintClipBounds(clip);
  if (!IsRectEmpty(&clip)) IntersectRect(&hintArea, &hintArea, &clip);
  RECT clippedText{};
  // An empty clip intersects nothing, so the text area then stays as it was.
  if (IntersectRect(&clippedText, &clip, &textArea) && !IsRectEmpty(&clippedText)) textArea = clippedText;
  Controller()->ShowHint(hintArea, textArea, Params().Font, MultiLinePainting(), text);
}

bool TcxCustomGridViewCellViewInfo::NeedsHint(POINT P, String& AText, RECT& ATextArea, bool& AMultiLine) {
  if (Text().empty()) return false;
  RECT hintArea;
  GetHintAreaBounds(hintArea);
  if (!PtInRect(&hintArea, P)) return false;
  ATextArea = TextAreaBounds();
  TcxCanvas* canvas = GetCanvas();
  if (Params().Font) canvas->SetFont(Params().Font);
  // Measured only as far as to tell whether it is taller than its area.
  const int32_t measured = MeasureGridWrappedTextHeight(canvas, Text(), RectWidth(ATextArea), GetTextFlags(true),
                                                        std::max(RectHeight(ATextArea), 0) + 1);
  // The width matters just for single-line painting; wrapped text shows its excess in the height.
  bool fits = RectHeight(ATextArea) >= measured && (MultiLinePainting() || RectWidth(ATextArea) >= TextWidth());
  if (fits) {
    RECT textBounds, inside;
    GetTextBounds(textBounds);
    // The size can fit while the position does not, since an override may make the hint area
    // smaller than the text area. The text has to lie wholly inside it.
    fits = IntersectRect(&inside, &textBounds, &hintArea) && EqualRect(&inside, &textBounds);
  }
  if (fits) return false;
  AText = Text();
  AMultiLine = MultiLinePainting();
  return true;
}

// ---- TcxCustomGridCellPainter --------------------------------------------------------------------------------------

void TcxCustomGridCellPainter::Paint() {
  if (!IsVisibleOnCanvas()) return;
  BeforePaint();
  PaintContent();
  DrawFocusIfOwnCanvas();
  // Comes last, because once the bounds are excluded the cell's own drawing would be clipped too.
  if (ExcludesFromClipping()) ExcludeFromClipping();
}

bool TcxCustomGridCellPainter::IsVisibleOnCanvas() {
  RECT r;
  FViewInfo->GetVisibleBounds(r);
  return FCanvas->RectVisible(r);
}

void TcxCustomGridCellPainter::PaintContent() {
  TcxViewParamsRec saved;
  FViewInfo->SaveParams(saved);
  {
    // A custom-draw handler may change colours or the font for this one painting. They are put
    // back before the borders are drawn, and also on an exception.
    ScopeExit restore([&] { FViewInfo->RestoreParams(saved); });
    if (!FViewInfo->CustomDraw(FCanvas)) DrawContent();
  }
  DrawBorders();
}

void TcxCustomGridCellPainter::DrawFocusIfOwnCanvas() {
  // A cell painted on a canvas other than its own gets no focus rectangle.
  if (FViewInfo->HasFocusRect() && FCanvas == FViewInfo->GetCanvas()) DrawFocusRect();
}

void TcxCustomGridCellPainter::ExcludeFromClipping() { FCanvas->ExcludeFromClip(FViewInfo->Bounds()); }

void TcxCustomGridCellPainter::DrawContent() {
  if (!FViewInfo->CustomDrawBackground(FCanvas)) DrawBackground();
  DrawText();
}

void TcxCustomGridCellPainter::DrawBackground() {
  const RECT content = FViewInfo->ContentBounds();
  if (DrawBackgroundBitmap(FCanvas, content)) return;
  FCanvas->SetBrushColor(FViewInfo->Params().Color);
  FCanvas->FillRect(content);
}

void TileGridBitmap(TcxCanvas* ACanvas, const RECT& R, TBitmap* ABitmap) {
  if (R.right <= R.left || R.bottom <= R.top || !ABitmap || ABitmap->Empty()) return;
  HBRUSH brush = CreatePatternBrush(ABitmap->Handle());
  if (!brush) {
    ACanvas->FillRect(R, ABitmap);
    return;
  }
  HDC dc = ACanvas->Handle();
  POINT old{};
  // A fixed origin makes neighbouring rectangles continue one pattern. The former origin is put
  // back because the device context is shared with other drawing.
  SetBrushOrgEx(dc, 0, 0, &old);
  ::FillRect(dc, &R, brush);
  SetBrushOrgEx(dc, old.x, old.y, nullptr);
  DeleteObject(brush);
}

bool TcxCustomGridCellPainter::DrawBackgroundBitmap(TcxCanvas* ACanvas, const RECT& R) {
  if (!FViewInfo->HasBackgroundBitmap()) return false;
  TileGridBitmap(ACanvas, R, FViewInfo->GetBackgroundBitmap());
  return true;
}

TcxDrawBackgroundEvent TcxCustomGridCellPainter::BackgroundBitmapHandler() {
  if (!FViewInfo->HasBackgroundBitmap()) return nullptr;
  // The handler captures this painter and must not be called after the painter is freed, which
  // Paint does as soon as the cell is drawn.
  return TcxDrawBackgroundEvent([this](TcxCanvas* ACanvas, const RECT& R) { return DrawBackgroundBitmap(ACanvas, R); });
}

void TcxCustomGridCellPainter::DrawText() {
  const String& text = FViewInfo->Text();
  if (text.empty()) return;
  const TcxViewParamsRec& params = FViewInfo->Params();
  if (params.Font) FCanvas->SetFont(params.Font);
  FCanvas->Font()->SetColor(params.TextColor);
  // A clear brush keeps the text from filling its own background over a bitmap or custom
  // background already there. The style is set to solid again at the end for the fills that
  // follow.
  FCanvas->Brush()->SetStyle(bsClear);
  BeforeDrawText();
  FCanvas->DrawText(text, FViewInfo->TextAreaBounds(), FViewInfo->GetTextFlags(true), true);
  AfterDrawText();
  FCanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomGridCellPainter::DrawBorders() {
  for (TcxBorder border : {bLeft, bTop, bRight, bBottom})
    if (FViewInfo->Borders().Contains(border)) DrawBorder(border);
}

void TcxCustomGridCellPainter::DrawBorder(TcxBorder ABorder) {
  RECT r;
  FViewInfo->GetBorderBounds(ABorder, r);
  FCanvas->SetBrushColor(FViewInfo->GetBorderColor(ABorder));
  FCanvas->FillRect(r);
}

void TcxCustomGridCellPainter::DrawFocusRect() {
  RECT r = FViewInfo->Bounds();
  // Two nested rectangles make a frame two pixels thick: bounds 0,0,100,20 give 1,1,99,19 and then
  // 2,2,98,18.
  InflateRect(&r, -1, -1);
  FCanvas->DrawFocusRect(r);
  InflateRect(&r, -1, -1);
  FCanvas->DrawFocusRect(r);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridCellViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridViewCellViewInfo)
RTL_DEFINE_CLASS(TcxCustomGridCellPainter)
