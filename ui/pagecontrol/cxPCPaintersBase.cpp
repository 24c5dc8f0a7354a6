// The painter registry, the painter base's shared services, and the view of the control painters use.

#include <memory>

#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/base/dxThemeManager.h"
#include "ui/pagecontrol/cxPCPainters.h"
#include "winapi/Windows.h"

namespace {

// The unit's state: the registry, made with the first registration and freed with the last.
struct TPCPaintersState {
  TcxPCPaintersFactory* Factory = nullptr;
};
// Exists from StartPCPainters to FinishPCPainters. CurrentFactory and UnregisterPainterClass test
// Get() for null and so may run outside that span, while RegisterPainterClass goes straight
// through the arrow operator and must be called with the unit started.
TUnitState<TPCPaintersState> PCPaintersState;

// The registry as it stands: null while no style is registered or the unit does not run.
TcxPCPaintersFactory* CurrentFactory() {
  TPCPaintersState* st = PCPaintersState.Get();
  return st ? st->Factory : nullptr;
}

void StartPCPainters() { PCPaintersState.Create(); }

// The registry goes, whatever is left in it.
void FinishPCPainters() {
  // The registry goes before the state, because the state holds the pointer to it; once the state
  // is freed there is nothing left to reach the registry by.
  FreeAndNil(PCPaintersState->Factory);
  PCPaintersState.Free();
}

// Raises an exception and does not return, so code after a call can rely on the tested condition:
// GetDefaultStyleID uses the factory without a second test.
[[noreturn]] void FactoryError(const char* AOperation, const char* AText) {
  throw Exception(String("TcxPCPaintersFactory.") + AOperation + ": " + TranslateString(AText));
}

}  // namespace

// ---- registry ---------------------------------------------------------------------------------------------

void TcxPCPaintersFactory::Add(TcxPCPainterClass AClass) {
  // A class registered twice stays in the list once and keeps its first place. The place matters,
  // because the searches below walk the list in registration order or backwards.
  for (TcxPCPainterClass c : FClasses)
    if (c == AClass) return;
  FClasses.push_back(AClass);
}

void TcxPCPaintersFactory::Remove(TcxPCPainterClass AClass) {
  // Erasing invalidates the iterator, so the loop is left at once; that is enough, because Add
  // lets no class in twice. An unknown class leaves the list as it was.
  for (auto it = FClasses.begin(); it != FClasses.end(); ++it)
    if (*it == AClass) {
      FClasses.erase(it);
      return;
    }
}

// The start and finish procedures frame the life of PCPaintersState. cxPCPaintersStandardUnit
// names this unit in turn, because its own start procedure registers classes into that state.
constinit const TUnit cxPCPaintersUnit{"cxPCPainters", {&cxControlsUnit}, &StartPCPainters, &FinishPCPainters};

TcxPCPaintersFactory* PaintersFactory() { return CurrentFactory(); }

void RegisterPainterClass(TcxPCPainterClass AClass) {
  if (!AClass) return;
  // A reference to the state's own pointer, so that the object made on the next line is stored in
  // the state and not in a local copy.
  TcxPCPaintersFactory*& factory = PCPaintersState->Factory;
  if (!factory) factory = New<TcxPCPaintersFactory>();
  factory->Add(AClass);
}

void UnregisterPainterClass(TcxPCPainterClass AClass) {
  TPCPaintersState* st = PCPaintersState.Get();
  // Nothing to do when the registry is already gone, be it that the unit has finished or that the
  // last class was removed before.
  if (!st || !st->Factory) return;
  st->Factory->Remove(AClass);
  // An emptied registry is freed at once, so CurrentFactory returns null again and the lookups
  // below take their no-style way out; the next RegisterPainterClass makes a new one.
  if (st->Factory->Count() == 0) FreeAndNil(st->Factory);
}

TcxPCPainterClass FindPainterClass(TcxPCStyleID AStyleID) {
  TcxPCPaintersFactory* factory = CurrentFactory();
  if (!factory) return nullptr;
  // The first match in registration order wins, so of two classes with the same style ID the later
  // one is not found here.
  for (TcxPCPainterClass c : factory->PainterClasses())
    if (c->GetStyleID() == AStyleID) return c;
  return nullptr;
}

TcxPCStyleID GetStyleForLookAndFeel(TcxLookAndFeel* ALookAndFeel) {
  TcxPCPaintersFactory* factory = CurrentFactory();
  if (!factory) return cxPCNoStyle;
  const auto& list = factory->PainterClasses();
  // Backwards, so that a class registered later takes precedence over an earlier one that claims
  // the same look and feel. With Tabs, Buttons, FlatButtons and Flat registered in that order,
  // Flat is asked first and Tabs last.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->IsDefaultForLookAndFeel(ALookAndFeel)) return (*it)->GetStyleID();
  return cxPCNoStyle;
}

TcxPCStyleID GetDefaultStyleID(TcxLookAndFeel* ALookAndFeel) {
  TcxPCPaintersFactory* factory = CurrentFactory();
  // Unlike GetStyleForLookAndFeel this has to yield a real style, so an empty registry raises an
  // exception. That test is also what makes front() below valid.
  if (!factory || factory->Count() == 0) FactoryError("GetDefaultStyleID", "Не зарегистрирован ни один стиль");
  const auto& list = factory->PainterClasses();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->IsNativeStyleSupported(ALookAndFeel)) return (*it)->GetStyleID();
  // No class supports native style for this look and feel, so the first registered class is the
  // fallback. That is TcxPCTabsPainter when the standard unit is the first to register.
  return list.front()->GetStyleID();
}

TcxPCCustomPainter* GetPainterInstance(TcxPCPainterClass AClass, TcxCustomTabControl* AControl) {
  if (!AClass) FactoryError("GetPainterInstance", "PCPainterClass - nil");
  TcxPCCustomPainter* p = AClass->CreatePainter(AControl);
  // The class is stored after CreatePainter has returned, so a painter's constructor can't rely on
  // PainterClass(). The caller gives the painter back through ReleasePainter.
  p->FPainterClass = AClass;
  return p;
}

void ReleasePainter(TcxPCCustomPainter* APainter) {
  if (APainter) APainter->Free();
}

// ---- parent info --------------------------------------------------------------------------------------------

TcxCanvas* TcxPCPainterParentInfo::Canvas() const { return FControl->ControlCanvas(); }
// The accessors of this class ask for the value at the moment of the call and keep no copy. A
// painter sees a changed property at once, but two reads within one paint can differ if an event
// handler changes the control in between.
TColor TcxPCPainterParentInfo::Color() const { return FControl->Color(); }
TColor TcxPCPainterParentInfo::FontColor() const { return FControl->Font()->Color(); }
int32_t TcxPCPainterParentInfo::Width() const { return FControl->Width(); }
int32_t TcxPCPainterParentInfo::Height() const { return FControl->Height(); }
bool TcxPCPainterParentInfo::HideTabs() const { return FControl->HideTabs(); }
int32_t TcxPCPainterParentInfo::ImageBorder() const { return FControl->ImageBorder(); }
int32_t TcxPCPainterParentInfo::MainTabVisibleIndex() const { return FControl->MainTabVisibleIndex(); }
bool TcxPCPainterParentInfo::MultiLine() const { return FControl->MultiLine(); }
TcxPCNavigatorPosition TcxPCPainterParentInfo::NavigatorPosition() const { return FControl->NavigatorPosition(); }
bool TcxPCPainterParentInfo::RaggedRight() const { return FControl->RaggedRight(); }
bool TcxPCPainterParentInfo::Rotate() const { return FControl->Rotate(); }
bool TcxPCPainterParentInfo::ScrollOpposite() const { return FControl->ScrollOpposite(); }
bool TcxPCPainterParentInfo::ShowFrame() const { return FControl->ShowFrame(); }
int16_t TcxPCPainterParentInfo::TabHeight() const { return FControl->TabHeight(); }
TcxTabPosition TcxPCPainterParentInfo::TabPosition() const { return FControl->TabPosition(); }
int16_t TcxPCPainterParentInfo::TabWidth() const { return FControl->TabWidth(); }
int32_t TcxPCPainterParentInfo::RowCount() const { return FControl->RowCount(); }
int32_t TcxPCPainterParentInfo::NearRowCount() const { return FControl->NearRowCount(); }
TcxPCNavigatorButtons TcxPCPainterParentInfo::NavigatorButtons() const { return FControl->NavigatorButtons(); }
TcxPCNavigatorButtonState TcxPCPainterParentInfo::NavigatorButtonState(TcxPCNavigatorButton AButton) const {
  return FControl->NavigatorButtonState(AButton);
}
RECT TcxPCPainterParentInfo::NearRowArea() const { return FControl->NearRowArea(); }
RECT TcxPCPainterParentInfo::FarRowArea() const { return FControl->FarRowArea(); }
TcxTab* TcxPCPainterParentInfo::VisibleTabs(int32_t VisibleIndex) const {
  return FControl->Tabs()->VisibleTabs(VisibleIndex);
}
int32_t TcxPCPainterParentInfo::VisibleTabCount() const { return FControl->VisibleTabCount(); }
TColor TcxPCPainterParentInfo::HotTrackColor() const { return cxPCHotLightColor(); }

// ---- painter base -------------------------------------------------------------------------------------------

TcxPCCustomPainter::TcxPCCustomPainter(TcxCustomTabControl* AControl)
    : FControl(AControl), FParentInfo(New<TcxPCPainterParentInfo>(AControl)) {}

TcxPCCustomPainter::~TcxPCCustomPainter() {
  // Regions left by a SaveClipRegion without its RestoreClipRegion still belong to the painter and
  // are released here. Null entries stand for "no clipping" and have nothing to delete.
  for (HRGN r : FClipStack)
    if (r) DeleteObject(r);
  FClipStack.clear();
  FreeAndNil(FParentInfo);
}

// The result is a set of amounts, not a rectangle on the screen: a style whose selected tab
// outgrows its cell returns negative left and top values and positive right and bottom ones. Zeros
// keep the tab in its cell.
void TcxPCCustomPainter::GetTabCorrection(int32_t VisibleIndex, RECT& R) {
  (void)VisibleIndex;
  R = RECT{0, 0, 0, 0};
}

void TcxPCCustomPainter::GetTabThemeParts(int32_t VisibleIndex, int32_t& APartId, int32_t& AStateId) {
  (void)VisibleIndex;
  APartId = 0;
  AStateId = 0;
}

void TcxPCCustomPainter::GetTabsSpacing(POINT& P) { P = POINT{0, 0}; }

// Tabs first, page last: the selected tab of the Tabs style cuts its rectangle out of the clip
// region and so keeps the pixel it lays over the page edge. The Flat painter overrides this method
// to draw the page first.
void TcxPCCustomPainter::PaintControl() {
  if (!FControl->HideTabs()) {
    DrawTabsAreaBackground();
    DrawNavigatorButtons();
    DrawTabs();
  }
  DrawPageFrame();
}

bool TcxPCCustomPainter::IsNativePainting() { return false; }

bool TcxPCCustomPainter::IsTabHit(int32_t VisibleIndex, int32_t X, int32_t Y) {
  (void)VisibleIndex, (void)X, (void)Y;
  return true;
}

void TcxPCCustomPainter::Paint() { PaintControl(); }

void TcxPCCustomPainter::RepaintNavigatorButton(TcxPCNavigatorButton AButton, TcxPCNavigatorButtonState AOldState) {
  (void)AButton, (void)AOldState;
}

void TcxPCCustomPainter::RepaintTab(int32_t VisibleIndex, TcxPCTabPropertyChanged AKind) {
  (void)VisibleIndex, (void)AKind;
}

void TcxPCCustomPainter::RepaintTabsArea() {
  // Rows 0 to NearRowCount - 1 lie in the near area, the rest in the far one. With 2 near rows out
  // of 3 both areas are invalidated; with 3 out of 3 the test 3 < 3 fails and the far area, which
  // holds no row, is left out.
  if (FControl->NearRowCount() > 0) InvalidateRect(FControl->NearRowArea());
  if (FControl->NearRowCount() < FControl->RowCount()) InvalidateRect(FControl->FarRowArea());
}

// ---- clipping -------------------------------------------------------------------------------------------------

void TcxPCCustomPainter::SaveClipRegion() {
  HDC dc = Canvas()->Handle();
  // GetClipRgn copies into an existing region, so an empty one is made first. Its result is 1 when
  // the device context has a clip region; otherwise null goes on the stack, which keeps saves and
  // restores paired.
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc, r) != 1) {
    DeleteObject(r);
    r = nullptr;
  }
  FClipStack.push_back(r);
}

void TcxPCCustomPainter::RestoreClipRegion() {
  if (FClipStack.empty()) return;
  HRGN r = FClipStack.back();
  FClipStack.pop_back();
  // Selecting null removes clipping altogether, which is right for a null entry, as there was none
  // at the save. SelectClipRgn works with a copy of the region, so the handle remains the
  // painter's and is deleted afterwards.
  SelectClipRgn(Canvas()->Handle(), r);
  if (r) DeleteObject(r);
}

bool TcxPCCustomPainter::BeginClippedDraw(const RECT& R, bool AIntersect) {
  // False means that nothing was saved and RestoreClipRegion must not be called; true obliges the
  // caller to call it once. Empty and inverted rectangles are refused and, when intersecting, also
  // those without a visible part.
  if (R.right <= R.left || R.bottom <= R.top) return false;
  if (AIntersect && !Canvas()->RectVisible(R)) return false;
  SaveClipRegion();
  // Intersecting keeps earlier cuts by ExcludeFromClip in force. The other way replaces the clip
  // region with R, so drawing can reach pixels outside the former one; the Tabs style asks for
  // that with its selected tab.
  if (AIntersect)
    Canvas()->IntersectClip(R);
  else
    Canvas()->SetClipRegion(New<TcxRegion>(R), rcmCopy);
  return true;
}

void TcxPCCustomPainter::DrawPolyline(const std::vector<POINT>& APoints, int32_t ALastIndex, TColor AColor) {
  // ALastIndex is inclusive: with 5 points and index 2 the first three are used. An index outside
  // the list draws nothing.
  if (ALastIndex < 0 || ALastIndex >= static_cast<int32_t>(APoints.size())) return;
  Canvas()->Pen()->SetColor(AColor);
  std::vector<POINT> pts(APoints.begin(), APoints.begin() + ALastIndex + 1);
  Canvas()->Polyline(pts);
  // GDI's Polyline leaves out the final point, so that pixel is set separately; without it the
  // line would end one pixel short.
  Canvas()->SetPixel(pts.back().x, pts.back().y, AColor);
}

// ---- invalidation -------------------------------------------------------------------------------------------

void TcxPCCustomPainter::InvalidateRect(const RECT& R) { FControl->InvalidateRect(R, false); }

void TcxPCCustomPainter::InvalidateTabRect(int32_t VisibleIndex) {
  InvalidateRect(FControl->GetTabVisibleRect(VisibleIndex));
}

RECT TcxPCCustomPainter::GetTabRowArea(int32_t VisibleIndex) {
  TcxTab* tab = FControl->Tabs()->VisibleTabs(VisibleIndex);
  return tab->VisibleRow() < FControl->NearRowCount() ? FControl->NearRowArea() : FControl->FarRowArea();
}

void TcxPCCustomPainter::InvalidateTabRowArea(int32_t VisibleIndex) { InvalidateRect(GetTabRowArea(VisibleIndex)); }

// ---- images and colours -----------------------------------------------------------------------------------

void TcxPCCustomPainter::GetImageSize(SIZE& ASize) { ASize = FControl->ImageList()->GetSize(); }

void TcxPCCustomPainter::GetRotatedImageSize(SIZE& ASize) { ASize = FControl->ImageList()->GetRotatedSize(); }

bool TcxPCCustomPainter::TabShowsImage(int32_t VisibleIndex) {
  SIZE s;
  GetImageSize(s);
  if (s.cx <= 0) return false;
  // GetTabImageIndex takes the tab's own Index and not the visible index, hence the way through
  // the tab object. A negative result means that this tab has no image.
  return FControl->GetTabImageIndex(FControl->Tabs()->VisibleTabs(VisibleIndex)->Index()) >= 0;
}

TColor TcxPCCustomPainter::GetHighlightedTextColor(int32_t VisibleIndex) {
  if (IsNativePainting()) {
    int32_t part = 0, state = 0;
    GetTabThemeParts(VisibleIndex, part, state);
    HTHEME theme = OpenTheme(totTab);
    COLORREF c = 0;
    // A theme that can't be opened, or that has no such colour for the part, falls through to the
    // colour of the canvas font.
    if (theme && GetThemeColor(theme, part, state, 3803, &c) == S_OK) return static_cast<TColor>(c);
    return Canvas()->Font()->Color();
  }
  return clHighlightText;
}

TColor TcxPCCustomPainter::GetTextColor(int32_t VisibleIndex) {
  // The order sets the precedence: hot tracking beats highlighting, and both beat the font colour.
  // With native painting the hot colour also needs HotTrack switched on. The last case returns
  // whatever the canvas font holds, so DrawTab sets that to the control's font colour beforehand.
  if (VisibleIndex == FControl->HotTabVisibleIndex() && (!IsNativePainting() || FControl->HotTrack()))
    return FParentInfo->HotTrackColor();
  if (FControl->Tabs()->VisibleTabs(VisibleIndex)->Highlighted()) return GetHighlightedTextColor(VisibleIndex);
  return Canvas()->Font()->Color();
}

bool TcxPCCustomPainter::DoCustomDraw(int32_t VisibleIndex) {
  // Both the OwnerDraw property and a handler are needed. The handler receives defaultDraw as true
  // and takes the tab over by clearing it; the result is then true and DrawTab skips its own
  // drawing.
  if (!FControl->OwnerDraw() || !FControl->OnDrawTab.Assigned()) return false;
  bool defaultDraw = true;
  FControl->OnDrawTab(FControl, FControl->Tabs()->VisibleTabs(VisibleIndex), defaultDraw);
  return !defaultDraw;
}

void TcxPCCustomPainter::DoDrawTabEx(int32_t VisibleIndex, TFont* AFont) {
  if (FControl->OnDrawTabEx.Assigned())
    FControl->OnDrawTabEx(FControl, FControl->Tabs()->VisibleTabs(VisibleIndex), AFont);
}

void TcxPCCustomPainter::PrepareTabCanvasFont(int32_t VisibleIndex) {
  if (!FControl->OnDrawTabEx.Assigned()) return;
  std::unique_ptr<TFont> saved(New<TFont>());
  saved->Assign(Canvas()->Font());
  DoDrawTabEx(VisibleIndex, Canvas()->Font());
  Canvas()->Font()->Assign(saved.get());
}

void TcxPCCustomPainter::SetCurrentTab(int32_t VisibleIndex, const RECT& AImageRect, const String& AText,
                                       const RECT& ATextRect) {
  // DrawTabImageAndText takes its tab, text and rectangles from these fields, so they have to be
  // set anew before it runs for another tab.
  FCurrentTabVisibleIndex = VisibleIndex;
  FImageRect = AImageRect;
  FText = AText;
  FTextRect = ATextRect;
}

// ---- image and caption ------------------------------------------------------------------------------------

void TcxPCCustomPainter::DrawCaptionOnCanvas(TCanvas* ACanvas, const RECT& R, bool AUsable, TColor ATextColor) {
  // Through the suite's canvas, so that the canvas font is the one selected, with accelerator underlines.
  TcxCanvas canvas(ACanvas);
  const uint32_t flags = tfAlignLeft | tfAlignTop | tfSingleLine | tfShowPrefix;
  ACanvas->Brush()->SetStyle(bsClear);
  if (!AUsable) {
    // A disabled caption is embossed: a light copy one pixel to the right and down, then the
    // shadow-coloured one over it. The colour passed in is not used in that case.
    RECT r1 = R;
    OffsetRect(&r1, 1, 1);
    ACanvas->Font()->SetColor(clBtnHighlight);
    canvas.DrawText(FText, r1, flags);
    ATextColor = clBtnShadow;
  }
  ACanvas->Font()->SetColor(ATextColor);
  canvas.DrawText(FText, R, flags);
}

void TcxPCCustomPainter::DrawTabImageAndText(TColor ATextBackgroundColor) {
  const int32_t vi = FCurrentTabVisibleIndex;
  TcxTab* tab = FControl->Tabs()->VisibleTabs(vi);
  const bool usable = tab->RealEnabled();
  const bool native = IsNativePainting();
  TcxCanvas* canvas = Canvas();

  const int32_t image = FControl->GetTabImageIndex(tab->Index());
  if (image != -1) {
    // With a paint buffer the rectangles are relative to that bitmap, so the image goes there.
    // Otherwise it goes to the control's canvas and is cut out of the clip region, so that a later
    // fill of the tab does not cover it.
    if (native && tab->PaintBuffer()) {
      TcxCanvas buffer(tab->PaintBuffer()->Canvas());
      FControl->ImageList()->Draw(&buffer, FImageRect.left, FImageRect.top, image, usable, ATextBackgroundColor);
    } else {
      FControl->ImageList()->Draw(canvas, FImageRect.left, FImageRect.top, image, usable, ATextBackgroundColor);
      canvas->ExcludeFromClip(FImageRect);
    }
  }
  if (FText.empty()) return;

  const TColor textColor = usable ? GetTextColor(vi) : clBtnShadow;
  const int32_t w = FTextRect.right - FTextRect.left, h = FTextRect.bottom - FTextRect.top;
  if (w <= 0 || h <= 0) return;
  const TcxPCTextOrientation orientation = FControl->TextOrientation();

  if (native && tab->PaintBuffer() && orientation == pctoHorizontal) {
    TCanvas* bc = tab->PaintBuffer()->Canvas();
    bc->Font()->Assign(canvas->Font());
    DoDrawTabEx(vi, bc->Font());
    DrawCaptionOnCanvas(bc, FTextRect, usable, textColor);
    return;
  }

  if (orientation != pctoHorizontal) {
    // The turned caption is kept with the tab and reused by later paints until RepaintTab of the
    // concrete painter frees it.
    if (!tab->TextBitmap()) {
      TBitmap* b = New<TBitmap>();
      // Width and height are swapped because the caption is written horizontally and turned
      // afterwards: a text rectangle 14 wide and 60 high needs a bitmap of 60 by 14.
      b->SetSize(h, w);
      TCanvas* bc = b->Canvas();
      bc->Brush()->Assign(canvas->Brush());
      bc->Font()->Assign(canvas->Font());
      bc->Pen()->Assign(canvas->Pen());
      bc->Brush()->SetStyle(bsSolid);
      bc->Brush()->SetColor(ATextBackgroundColor);
      bc->FillRect(RECT{0, 0, h, w});
      DoDrawTabEx(vi, bc->Font());
      DrawCaptionOnCanvas(bc, RECT{0, 0, h, w}, usable, textColor);
      TcxCanvas::RotateBitmap(b, orientation == pctoBottomToTop ? 1 : 2);
      tab->SetTextBitmap(b);
    }
    canvas->Draw(FTextRect.left, FTextRect.top, tab->TextBitmap());
  } else {
    std::unique_ptr<TBitmap> b(New<TBitmap>());
    b->SetSize(w, h);
    TCanvas* bc = b->Canvas();
    bc->Brush()->Assign(canvas->Brush());
    bc->Font()->Assign(canvas->Font());
    bc->Pen()->Assign(canvas->Pen());
    bc->Brush()->SetStyle(bsSolid);
    bc->Brush()->SetColor(ATextBackgroundColor);
    bc->FillRect(RECT{0, 0, w, h});
    DoDrawTabEx(vi, bc->Font());
    DrawCaptionOnCanvas(bc, RECT{0, 0, w, h}, usable, textColor);
    canvas->Draw(FTextRect.left, FTextRect.top, b.get());
  }
  if (!native) canvas->ExcludeFromClip(FTextRect);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxPCPainterParentInfo)
RTL_DEFINE_CLASS(TcxPCCustomPainter)
RTL_DEFINE_CLASS(TcxPCPaintersFactory)
