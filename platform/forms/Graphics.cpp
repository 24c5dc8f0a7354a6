/*
 * Draws shapes, text and pictures on a device context, and loads, saves and streams the pictures
 * themselves. The font, pen and brush make their GDI handles on first request and drop them on a
 * change; their change event clears a flag in the canvas, and RequiredState selects the new tool
 * before the next drawing that needs it. A bitmap owns a block of pixels that its own canvas draws
 * on, so that canvas's memory DC must let go of the bitmap before the block is freed. A picture
 * holder owns one graphic and chooses its class by file extension, stream signature or stored
 * class name. The extension and name lookups use one shared format table, which also supplies the
 * file dialog filters.
 */
#include "forms/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "forms/GifImg.h"
#include "forms/Jpeg.h"
#include "forms/PngImage.h"
#include "forms/detail/Dib.h"
#include "rtl/TypInfo.h"

// A system colour has the high bit set and is therefore negative; its low byte is the index for
// GetSysColor. clBtnFace, 0x8000000F, asks for index 15. Other values pass through unchanged,
// clNone and clDefault among them.
COLORREF ColorToRGB(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

// TColor is a plain alias of int32_t, so its type information would be that of an integer; the
// alias gives colour properties a type name of their own.
static PTypeInfo ColorType() { return TypeInfoAlias("TColor", TypeInfo<int32_t>()); }

RTL_PUBLISHED(TFont) {
  prop("Charset", &TFont::Charset, &TFont::SetCharset).Default(DEFAULT_CHARSET);
  prop("Color", &TFont::Color, &TFont::SetColor).Type(ColorType());
  prop("Height", &TFont::Height, &TFont::SetHeight);
  prop("Name", &TFont::Name, &TFont::SetName);
  prop("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
  // Size is worked out from Height, which is published too, so it is marked as not stored.
  prop("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  prop("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
}

RTL_PUBLISHED(TPen) {
  prop("Color", &TPen::Color, &TPen::SetColor).Type(ColorType());
  prop("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy);
  prop("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid);
  prop("Width", &TPen::Width, &TPen::SetWidth).Default(1);
}

RTL_PUBLISHED(TBrush) {
  prop("Color", &TBrush::Color, &TBrush::SetColor).Type(ColorType());
  prop("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

// The font, pen and brush override this to drop their cached handle first and then call it, so a
// listener that asks for the handle during OnChange gets one made from the new values.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TFont ----------------------------------------------------------------------------------------

void TFont::Assign(TPersistent* source) {
  // The fields are copied directly rather than through the setters, so the listener hears of one
  // change instead of one for each field. FPixelsPerInch stays the target's own: the pixel height
  // carries over, and Size may then read differently.
  if (auto* f = dynamic_cast<TFont*>(source)) {
    FName = f->FName;
    FHeight = f->FHeight;
    FColor = f->FColor;
    FStyle = f->FStyle;
    FPitch = f->FPitch;
    FCharset = f->FCharset;
    FOrientation = f->FOrientation;
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TFont::SetName(const String& v) {
  // An empty name is ignored and the font keeps the one it has.
  if (v.empty() || v == FName) return;
  FName = v;
  Changed();
}

int32_t TFont::Size() const {
  // Inverse of SetSize. The default height of -11 at 96 pixels per inch gives 11 * 72 / 96 = 8.25,
  // which reads as size 8. A positive height reads as a negative size.
  return -static_cast<int32_t>(std::lround(static_cast<double>(FHeight) * 72.0 / FPixelsPerInch));
}

void TFont::SetSize(int32_t v) {
  // Size 8 at 96 pixels per inch is 10.67 pixels, rounded to 11 and stored as height -11. The
  // clamp is done in double, before the conversion to an integer, so that a huge size cannot
  // overflow it.
  const double height = std::clamp(static_cast<double>(v) * FPixelsPerInch / 72.0, -double{MaxFontPixels},
                                   double{MaxFontPixels});
  SetHeight(-static_cast<int32_t>(std::lround(height)));
}

// The window system realises no taller font: a stored height beyond it is clamped here already, so that
// the height read back is the one the text is drawn with.
void TFont::SetHeight(int32_t v) {
  v = std::clamp<int32_t>(v, -MaxFontPixels, MaxFontPixels);
  if (v == FHeight) return;
  FHeight = v;
  Changed();
}
void TFont::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}
void TFont::SetStyle(TFontStyles v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TFont::SetPitch(TFontPitch v) {
  if (v == FPitch) return;
  FPitch = v;
  Changed();
}
void TFont::SetCharset(TFontCharset v) {
  if (v == FCharset) return;
  FCharset = v;
  Changed();
}

void TFont::SetOrientation(int32_t v) {
  if (v == FOrientation) return;
  FOrientation = v;
  Changed();
}

TFont::~TFont() {
  if (FHandle) DeleteObject(FHandle);
}

void TFont::Changed() {
  // The handle was built from the old values, so it goes before the listeners are told; Handle()
  // makes the next one on request.
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  inherited::Changed();
}

HFONT TFont::Handle() {
  if (!FHandle) {
    LOGFONT lf = LogFont();
    FHandle = CreateFontIndirect(&lf);
  }
  return FHandle;
}

LOGFONT TFont::LogFont() const {
  LOGFONT lf{};
  lf.lfHeight = FHeight;
  // 700 and 400 are the platform's bold and normal weights. The colour has no place in a logical
  // font; the canvas sets it on the DC when it selects the font.
  lf.lfWeight = FStyle.Contains(fsBold) ? 700 : 400;
  lf.lfItalic = FStyle.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = FStyle.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = FCharset;
  lf.lfEscapement = FOrientation;
  lf.lfOrientation = FOrientation;
  // The copy stops one character short of the field, and the structure was zeroed above, so even a
  // name that is too long ends in a terminator.
  std::strncpy(lf.lfFaceName, FName.c_str(), sizeof(lf.lfFaceName) - 1);
  return lf;
}

// ---- TPen -----------------------------------------------------------------------------------------

void TPen::Assign(TPersistent* source) {
  if (auto* p = dynamic_cast<TPen*>(source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    Changed();
    return;
  }
  inherited::Assign(source);
}
void TPen::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}
void TPen::SetWidth(int32_t v) {
  // A negative width is ignored, without an error and without a change event.
  if (v == FWidth || v < 0) return;
  FWidth = v;
  Changed();
}
void TPen::SetStyle(TPenStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TPen::SetMode(TPenMode v) {
  if (v == FMode) return;
  FMode = v;
  Changed();
}

TPen::~TPen() {
  if (FHandle) DeleteObject(FHandle);
}

void TPen::Changed() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  inherited::Changed();
}

HPEN TPen::Handle() {
  if (!FHandle) {
    // Indexed by TPenStyle, so the order must follow that enum: psClear, the sixth value, maps to
    // PS_NULL.
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    FHandle = CreatePen(styles[FStyle], FWidth, ColorToRGB(FColor));
  }
  return FHandle;
}

// ---- TBrush ---------------------------------------------------------------------------------------

TBrush::~TBrush() { FreeHandle(); }

void TBrush::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TBrush*>(source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    return;
  }
  inherited::Assign(source);
}
void TBrush::SetColor(TColor v) {
  // A clear brush gets past this test even when the colour is the same, because setting a colour
  // must still make it solid.
  if (v == FColor && FStyle != bsClear) return;
  FColor = v;
  if (FStyle == bsClear) FStyle = bsSolid;  // a colour makes a clear brush solid again
  Changed();
}
void TBrush::SetStyle(TBrushStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TBrush::Changed() {
  FreeHandle();
  inherited::Changed();
}
void TBrush::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}
// Returns null for a clear brush. Callers allow for that: RequiredState selects the stock null
// brush instead, and FillRect and FrameRect draw nothing.
HBRUSH TBrush::Handle() {
  if (!FHandle && FStyle != bsClear) {
    if (FStyle == bsSolid) {
      FHandle = CreateSolidBrush(ColorToRGB(FColor));
    } else {
      // Indexed by TBrushStyle. The first two entries are fillers for bsSolid and bsClear, which
      // are dealt with before the table is reached.
      static const int hatches[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
      FHandle = CreateHatchBrush(hatches[FStyle], ColorToRGB(FColor));
    }
  }
  return FHandle;
}

// ---- TCanvas --------------------------------------------------------------------------------------

TCanvas::TCanvas() {
  // The canvas owns these three tools for its whole life. SetFont, SetPen and SetBrush copy values
  // into them instead of replacing them, so the event handlers set below stay connected.
  FFont = New<TFont>();
  FPen = New<TPen>();
  FBrush = New<TBrush>();
  FLock = new std::recursive_mutex();
  FFont->OnChange = TNotifyEvent(this, &TCanvas::GraphicsChanged);
  FPen->OnChange = TNotifyEvent(this, &TCanvas::GraphicsChanged);
  FBrush->OnChange = TNotifyEvent(this, &TCanvas::GraphicsChanged);
}

TCanvas::~TCanvas() {
  // The DC gets its former objects back before the tools free their handles, as GDI does not
  // delete an object that is still selected. The DC itself is not released here; that is left to
  // whoever supplied it.
  DeselectHandles();
  FreeAndNil(FFont);
  FreeAndNil(FPen);
  FreeAndNil(FBrush);
  delete static_cast<std::recursive_mutex*>(FLock);
}

// May still return null, since the base CreateHandle makes nothing. Drawing methods go through
// RequiredState, which turns that case into an exception.
HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC value) {
  if (FHandle == value) return;
  // The old DC gets its objects back while FHandle still refers to it. The new DC starts with no
  // tool flags, so font, pen and brush are selected afresh when first needed.
  DeselectHandles();
  FHandle = value;
  FState = value ? TCanvasState{csHandleValid} : TCanvasState{};
}

void TCanvas::DeselectHandles() {
  // The DC gives back the objects it had, so that ours can be deleted while the DC lives on.
  if (FHandle) {
    if (FOldFont) SelectObject(FHandle, FOldFont);
    if (FOldPen) SelectObject(FHandle, FOldPen);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
  }
  FOldFont = FOldPen = FOldBrush = nullptr;
  // The product of two sets is their intersection: the font, pen and brush flags go, and
  // csHandleValid stays if it was there.
  FState = FState * TCanvasState{csHandleValid};
}

// Marks the changed tool as stale and nothing more. Selecting it is left to the next
// RequiredState, so several changes in a row cost one selection.
void TCanvas::GraphicsChanged(TObject* sender) {
  if (!FHandle) return;
  if (sender == FFont) FState.Exclude(csFontValid);
  if (sender == FPen) FState.Exclude(csPenValid);
  if (sender == FBrush) FState.Exclude(csBrushValid);
}

// Each drawing method calls this first with the tools it needs. Tools whose flag is still set are
// skipped; the others are selected into the DC together with the DC settings that depend on them.
void TCanvas::RequiredState(TCanvasState req) {
  if (!FHandle) {
    CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    FState.Include(csHandleValid);
  }
  if (req.Contains(csFontValid) && !FState.Contains(csFontValid)) {
    HGDIOBJ old = SelectObject(FHandle, FFont->Handle());
    // The first object replaced is the DC's own and is kept for DeselectHandles. Later selections
    // replace one of our own fonts, which must not be remembered in its place.
    if (!FOldFont) FOldFont = old;
    SetTextColor(FHandle, ColorToRGB(FFont->Color()));
    FState.Include(csFontValid);
  }
  if (req.Contains(csPenValid) && !FState.Contains(csPenValid)) {
    HGDIOBJ old = SelectObject(FHandle, FPen->Handle());
    if (!FOldPen) FOldPen = old;
    // Indexed by TPenMode and giving the platform's R2_ codes, so the order must follow that enum:
    // pmCopy, index 4, gives 13 (R2_COPYPEN), and pmXor, index 14, gives 7 (R2_XORPEN).
    static const int modes[] = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};
    SetROP2(FHandle, modes[FPen->Mode()]);
    FState.Include(csPenValid);
  }
  if (req.Contains(csBrushValid) && !FState.Contains(csBrushValid)) {
    HBRUSH b = FBrush->Handle();
    HGDIOBJ old = SelectObject(FHandle, b ? static_cast<HGDIOBJ>(b) : GetStockObject(NULL_BRUSH));
    if (!FOldBrush) FOldBrush = old;
    // The brush also decides the background behind text, hatches and dashed lines: its colour when
    // solid, and whatever is already on the canvas for the other styles.
    SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
    SetBkMode(FHandle, FBrush->Style() == bsSolid ? OPAQUE : TRANSPARENT);
    FState.Include(csBrushValid);
  }
}

void TCanvas::FrameRect(const RECT& rect) {
  RequiredState(TCanvasState{csHandleValid, csBrushValid});
  Changing();
  // The frame is painted with the brush, not the pen; a clear brush has no handle and leaves no
  // frame. The change events are raised in both cases.
  if (HBRUSH b = FBrush->Handle()) ::FrameRect(FHandle, &rect, b);
  Changed();
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  Changing();
  ::Rectangle(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  Changing();
  ::RoundRect(FHandle, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  Changing();
  ::Ellipse(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::MoveTo(int32_t x, int32_t y) {
  // Moving the position paints nothing, so no tool is selected and no change event is raised.
  RequiredState(TCanvasState{csHandleValid});
  MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int32_t x, int32_t y) {
  // A line is not filled, yet the brush is required: its step sets the background colour and mode
  // that GDI uses for the gaps of a dashed pen.
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  Changing();
  ::LineTo(FHandle, x, y);
  Changed();
}

POINT TCanvas::PenPos() {
  RequiredState(TCanvasState{csHandleValid});
  POINT p{0, 0};
  GetCurrentPositionEx(FHandle, &p);
  return p;
}

void TCanvas::Polygon(const std::vector<POINT>& points) {
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  Changing();
  ::Polygon(FHandle, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::Polyline(const std::vector<POINT>& points) {
  RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
  Changing();
  ::Polyline(FHandle, points.data(), static_cast<int>(points.size()));
  Changed();
}

TColor TCanvas::Pixels(int32_t x, int32_t y) {
  RequiredState(TCanvasState{csHandleValid});
  // For a point outside the clipping region GetPixel returns CLR_INVALID, which arrives here as
  // -1.
  return static_cast<TColor>(GetPixel(FHandle, x, y));
}

void TCanvas::SetPixels(int32_t x, int32_t y, TColor c) {
  RequiredState(TCanvasState{csHandleValid, csPenValid});
  Changing();
  SetPixel(FHandle, x, y, ColorToRGB(c));
  Changed();
}

void TCanvas::DrawFocusRect(const RECT& rect) {
  RequiredState(TCanvasState{csHandleValid, csBrushValid});
  Changing();
  ::DrawFocusRect(FHandle, &rect);
  Changed();
}

void TCanvas::TextOut(int32_t x, int32_t y, const String& text) {
  RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  Changing();
  ExtTextOut(FHandle, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  // Leaves the pen position at the right end of the text: a text 40 pixels wide drawn at (10, 5)
  // leaves it at (50, 5).
  MoveToEx(FHandle, x + TextWidth(text), y, nullptr);
  Changed();
}

void TCanvas::TextRect(const RECT& rect, int32_t x, int32_t y, const String& text) {
  RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  Changing();
  UINT options = ETO_CLIPPED;
  // ETO_OPAQUE fills the whole rectangle, not just the area behind the letters, with the
  // background colour that RequiredState took from the brush. A hatched brush therefore gives a
  // flat colour here, and a clear one leaves the background showing.
  if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
  ExtTextOut(FHandle, x, y, options, &rect, text.data(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

SIZE TCanvas::TextExtent(const String& text) {
  RequiredState(TCanvasState{csHandleValid, csFontValid});
  SIZE s{0, 0};
  GetTextExtentPoint32(FHandle, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

void TCanvas::CopyRect(const RECT& dest, TCanvas* canvas, const RECT& source) {
  RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  // The source canvas may not have a DC yet, so it is prepared as well. The copy is stretched when
  // the two rectangles differ in size.
  canvas->RequiredState(TCanvasState{csHandleValid, csBrushValid});
  Changing();
  StretchBlt(FHandle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, canvas->Handle(),
             source.left, source.top, source.right - source.left, source.bottom - source.top, SRCCOPY);
  Changed();
}

void TCanvas::FillRect(const RECT& rect) {
  RequiredState(TCanvasState{csHandleValid, csBrushValid});
  Changing();
  if (HBRUSH b = FBrush->Handle()) ::FillRect(FHandle, &rect, b);
  Changed();
}

// The mutex is recursive, so the thread that holds it may lock again; each Lock needs its own
// Unlock on that same thread. The count is changed while the mutex is held, which is why Unlock
// lowers it before letting go.
void TCanvas::Lock() {
  static_cast<std::recursive_mutex*>(FLock)->lock();
  ++FLockCount;
}
void TCanvas::Unlock() {
  --FLockCount;
  static_cast<std::recursive_mutex*>(FLock)->unlock();
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}
void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

// ---- TGraphic and TBitmap -------------------------------------------------------------------------

void TGraphic::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  Changed();
}

void TGraphic::SetModified(bool v) {
  // Setting the flag goes through Changed and so also raises OnChange; clearing it is silent.
  if (v) Changed();
  else FModified = false;
}

void TGraphic::LoadFromStream(TStream*) {
  // A format that can be read overrides this; the default refuses by raising an exception, and
  // SaveToStream does the same for writing.
  throw EInvalidGraphic("Cannot load a " + ClassName() + " from a stream");
}

void TGraphic::SaveToStream(TStream*) {
  throw EInvalidGraphic("Cannot save a " + ClassName() + " to a stream");
}

void TGraphic::LoadFromFile(const String& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& fileName) {
  // Saved to memory first, so that a graphic that cannot be saved leaves no half-written file behind.
  TMemoryStream data;
  SaveToStream(&data);
  TFileStream stream(fileName, fmCreate);
  stream.WriteBuffer(data.Memory(), static_cast<int32_t>(data.Size()));
}

bool TGraphic::Equals(TGraphic* graphic) {
  if (!graphic || graphic->ClassType() != ClassType()) return false;
  // Two empty graphics of one class are equal without being written out, and an empty one never
  // equals one with content.
  if (Empty() || graphic->Empty()) return Empty() == graphic->Empty();
  TMemoryStream a, b;
  // The form data of the two is compared, not their fields, so the cost grows with the size of the
  // pictures. The sizes are compared first, which keeps memcmp within both buffers.
  WriteData(&a);
  graphic->WriteData(&b);
  return a.Size() == b.Size() && std::memcmp(a.Memory(), b.Memory(), static_cast<size_t>(a.Size())) == 0;
}

void TGraphic::ReadData(TStream* stream) { LoadFromStream(stream); }
void TGraphic::WriteData(TStream* stream) { SaveToStream(stream); }

void TGraphic::DefineProperties(TFiler* filer) {
  bool hasData;
  // With an ancestor, as for an inherited form, the data is needed just when it differs from the
  // ancestor's; without one, when there is a picture at all.
  if (auto* ancestor = dynamic_cast<TGraphic*>(filer->Ancestor())) hasData = !Equals(ancestor);
  else hasData = !Empty();
  filer->DefineBinaryProperty("Data", TStreamProc(this, &TGraphic::ReadDataProc),
                              TStreamProc(this, &TGraphic::WriteDataProc), hasData);
}

void TGraphic::Changed() {
  FModified = true;
  if (OnChange) OnChange(this);
}

// ---- drawing graphics on a canvas -----------------------------------------------------------------

void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  StretchDraw(RECT{x, y, x + graphic->Width(), y + graphic->Height()}, graphic);
}

void TCanvas::StretchDraw(const RECT& rect, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  // Only the DC is made ready, because the graphic paints itself through the canvas. The change
  // events are raised here, around its Draw.
  RequiredState(TCanvasState{csHandleValid});
  Changing();
  graphic->Draw(this, rect);
  Changed();
}

void DrawAlphaPixels(TCanvas* canvas, const RECT& rect, const uint32_t* argb, int32_t width, int32_t height) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || w <= 0 || h <= 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height makes the rows run top-down, the order in which argb holds them.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) throw EOutOfResources("Out of system resources");
  // The blend takes premultiplied pixels.
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t k = 0, n = static_cast<size_t>(width) * height; k < n; ++k) {
    uint32_t p = argb[k], a = p >> 24;
    // The colour parts are scaled by alpha: 0x80FF0000 has alpha 128, its red becomes 255 * 128 /
    // 255 = 128, and the pixel is stored as 0x80800000.
    uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
    out[k] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  // The constant alpha of 255 adds no fading of its own, so the alpha of the pixels alone decides
  // the blend.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(canvas->Handle(), rect.left, rect.top, w, h, mem, 0, 0, width, height, blend);
  // The bitmap must leave the memory DC before either is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

// The canvas of a bitmap: a memory DC with the bitmap selected, made when first drawn on.
class TBitmapCanvas : public TCanvas {
  RTL_CLASS(TBitmapCanvas, TCanvas)
public:
  explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }
  // Undoes CreateHandle, and does nothing without a DC. The canvas object stays usable: its next
  // drawing makes a new DC around the bitmap's current image.
  void FreeContext() {
    if (!FDC) return;
    HDC dc = FDC;
    // Must come before DeleteDC, because it puts the DC's former font, pen and brush back while
    // the DC still exists.
    SetHandle(nullptr);
    if (FOldBitmap) SelectObject(dc, FOldBitmap);
    DeleteDC(dc);
    FDC = nullptr;
    FOldBitmap = nullptr;
  }

protected:
  void CreateHandle() override {
    if (FDC) return;
    FDC = CreateCompatibleDC(nullptr);
    // Asking for the handle also creates the image if the bitmap has none yet, so drawing starts
    // on white pixels.
    FOldBitmap = SelectObject(FDC, FBitmap->Handle());
    SetHandle(FDC);
  }

private:
  TBitmap* FBitmap;
  HDC FDC = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
};
RTL_DEFINE_CLASS(TBitmapCanvas)

TBitmap::~TBitmap() {
  FreeImage();
  FreeAndNil(FCanvas);
}

// Frees the pixels but keeps FWidth and FHeight, so a later Handle() makes a fresh white image of
// the same size. Row pointers obtained from ScanLine are invalid afterwards.
void TBitmap::FreeImage() {
  // A bitmap selected into a DC cannot be deleted, so the canvas gives it up first.
  if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas)->FreeContext();
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  FBits = nullptr;
}

void TBitmap::SetSize(int32_t w, int32_t h) {
  if (w == FWidth && h == FHeight) return;
  // The picture keeps what fits of the old one, as a resized bitmap does.
  std::vector<uint32_t> old;
  int32_t ow = FWidth, oh = FHeight;
  // The pixels are copied out before FreeImage, which destroys the block they live in. If no image
  // was made yet there is nothing to keep, and the new one is still made on demand.
  if (FBits) old.assign(FBits, FBits + static_cast<size_t>(ow) * oh);
  FreeImage();
  FWidth = std::max(w, 0);
  FHeight = std::max(h, 0);
  // Rows are copied one at a time because the two images differ in row length. Going from 4 by 3
  // to 2 by 5 keeps the first two pixels of three rows; the two added rows stay white as Handle()
  // filled them.
  if (!old.empty() && Handle())
    for (int32_t y = 0; y < std::min(oh, FHeight); ++y)
      std::copy_n(&old[static_cast<size_t>(y) * ow], std::min(ow, FWidth), FBits + static_cast<size_t>(y) * FWidth);
  Changed();
}

// Makes the image when it is first needed and returns null while either side is zero. Code that
// uses FBits calls this first, as the pointer is null until then.
HBITMAP TBitmap::Handle() {
  if (!FHandle && FWidth > 0 && FHeight > 0) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = FWidth;
    // Rows are stored top-down. At 32 bits per pixel they need no padding, so pixel (x, y) is at
    // index y * FWidth + x.
    bi.bmiHeader.biHeight = -FHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FHandle = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FHandle) throw EOutOfResources("Out of system resources");
    FBits = static_cast<uint32_t*>(bits);
    std::fill_n(FBits, static_cast<size_t>(FWidth) * FHeight, 0x00FFFFFFu);
  }
  return FHandle;
}

TCanvas* TBitmap::Canvas() {
  // The canvas is made once and keeps a plain pointer to this bitmap; FreeImage takes its DC away
  // but not the canvas itself.
  if (!FCanvas) FCanvas = New<TBitmapCanvas>(this);
  return FCanvas;
}

uint32_t* TBitmap::ScanLine(int32_t row) {
  // An empty bitmap fails here for whatever row is asked, since no row is below a height of zero.
  if (row < 0 || row >= FHeight || !Handle()) throw EInvalidGraphic("Scan line index out of range");
  return FBits + static_cast<size_t>(row) * FWidth;
}

TColor TBitmap::TransparentColor() {
  // In fixed mode a stored clDefault does not count as a colour, and the pixel rule below applies.
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (Empty() || !Handle()) return clDefault;
  // The first pixel of the last row is the bottom-left one, as rows run top-down. Pixels are
  // 0x00RRGGBB while a TColor has red in the low byte, so 0x00FF8000 becomes 0x000080FF.
  uint32_t p = FBits[static_cast<size_t>(FHeight - 1) * FWidth];
  return static_cast<TColor>(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
}

void TBitmap::SetTransparentColor(TColor v) {
  FTransparentColor = v;
  // Passing clDefault returns to automatic mode, where the colour is read from the picture.
  FTransparentMode = v == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    FreeImage();
    FWidth = b->FWidth;
    FHeight = b->FHeight;
    // When the source has not made its image yet there is nothing to copy: both bitmaps then
    // become white on first use.
    if (b->FBits && Handle()) std::copy_n(b->FBits, static_cast<size_t>(FWidth) * FHeight, FBits);
    FTransparent = b->FTransparent;
    FTransparentColor = b->FTransparentColor;
    FTransparentMode = b->FTransparentMode;
    Changed();
    return;
  }
  if (!source) {
    FreeImage();
    FWidth = FHeight = 0;
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source); g && !dynamic_cast<TBitmap*>(g)) {
    // Another format becomes its picture over white, as drawn.
    FreeImage();
    FWidth = g->Width();
    FHeight = g->Height();
    // Handle() returns a new white image, or null for an empty graphic, in which case there is
    // nothing to draw on.
    if (Handle()) g->Draw(Canvas(), RECT{0, 0, FWidth, FHeight});
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TBitmap::Draw(TCanvas* canvas, const RECT& rect) {
  if (Empty()) return;
  // The bitmap's own canvas serves as the source, because a bitmap can be selected into one DC at
  // a time and that canvas may already hold it.
  HDC src = Canvas()->Handle();
  HDC dst = canvas->Handle();
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (FTransparent)
    TransparentBlt(dst, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, ColorToRGB(TransparentColor()));
  else
    StretchBlt(dst, rect.left, rect.top, w, h, src, 0, 0, FWidth, FHeight, SRCCOPY);
}

void TBitmap::LoadFromStream(TStream* stream) {
  String data = forms_detail::ReadRest(stream);
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  // The shortest accepted file is a 14-byte file header followed by a 12-byte core header. The
  // check comes first so that the reads below stay inside the data.
  if (data.size() < 14 + 12 || p[0] != 'B' || p[1] != 'M') throw EInvalidGraphic("Bitmap image is not valid");
  uint32_t offBits = forms_detail::Le32(p + 10);
  // The pixel offset counts from the start of the file, while the decoder is given the data after
  // the file header. An offset of 54 is therefore passed on as 40.
  if (offBits < 14 || offBits > data.size()) throw EInvalidGraphic("Bitmap image is not valid");
  forms_detail::TDibImage image;
  forms_detail::DecodeDib(p + 14, data.size() - 14, offBits == 14 ? 0 : offBits - 14, false, "Bitmap image is not valid",
                          image);
  // The old image is dropped once decoding has succeeded, so an exception from the decoder leaves
  // the bitmap as it was.
  FreeImage();
  FWidth = image.Width;
  FHeight = image.Height;
  Handle();
  // The top byte is cleared to keep the 0x00RRGGBB form of the rows.
  for (size_t k = 0; k < image.Pixels.size(); ++k) FBits[k] = image.Pixels[k] & 0x00FFFFFFu;
  Changed();
}

void TBitmap::SaveToStream(TStream* stream) {
  if (Empty()) return;
  // A bitmap that was sized but not drawn on has no pixels yet; this makes them, so it is saved as
  // white.
  Handle();
  String file = forms_detail::EncodeBitmapFile(FBits, FWidth, FHeight);
  stream->WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
}

void TBitmap::LoadFromResourceName(HINSTANCE, const String& name) {
  TStringStream stream(FormResourceData(name));
  LoadFromStream(&stream);
}

void TBitmap::ReadData(TStream* stream) {
  int32_t size = 0;
  stream->ReadBuffer(&size, 4);
  // The stored count is checked against what is left of the stream before memory is reserved for
  // it.
  if (size < 0 || size > stream->Size() - stream->Position()) throw EInvalidGraphic("Bitmap image is not valid");
  String bytes(static_cast<size_t>(size), '\0');
  if (size) stream->ReadBuffer(bytes.data(), size);
  // The picture is read from a stream of its own, so loading cannot run on into the form data that
  // follows.
  TStringStream data(std::move(bytes));
  if (size == 0) Assign(nullptr);
  else LoadFromStream(&data);
}

void TBitmap::WriteData(TStream* stream) {
  TMemoryStream data;
  SaveToStream(&data);
  // An empty bitmap saves no bytes, so just a count of 0 is written; ReadData turns that back into
  // an empty bitmap.
  auto size = static_cast<int32_t>(data.Size());
  stream->WriteBuffer(&size, 4);
  if (size) stream->WriteBuffer(data.Memory(), size);
}

// ---- TPicture -------------------------------------------------------------------------------------

namespace {
// One file extension and the class that reads it. Extensions are kept in lower case and without a
// dot, the form FindFormat searches for; a class with several extensions has several entries.
struct TFileFormat {
  String Extension;
  String Description;
  TGraphicClass GraphicClass;
};
// The table is created on first call, so a format can be registered while other static objects are
// still being set up. Its order matters: GraphicExtension returns the first match, so TJPEGImage
// gives "jpg" and not "jpeg".
std::vector<TFileFormat>& FileFormats() {
  // The formats every program knows; naming the classes here links their code in.
  static std::vector<TFileFormat> formats{
      {"bmp", "Bitmaps", TBitmap::StaticClass()},
      {"ico", "Icons", TIcon::StaticClass()},
      {"jpg", "JPEG Image File", TJPEGImage::StaticClass()},
      {"jpeg", "JPEG Image File", TJPEGImage::StaticClass()},
      {"png", "Portable Network Graphics", TPngImage::StaticClass()},
      {"gif", "GIF Image", TGIFImage::StaticClass()},
  };
  return formats;
}
// Folds the letters A to Z alone, so the result does not depend on the locale; other bytes must
// match exactly.
bool SameAscii(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
String LowerAscii(String s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

TPicture::~TPicture() { FreeAndNil(FGraphic); }

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(TGraphic* v) {
  TGraphic* copy = nullptr;
  if (v) {
    // The picture keeps a copy of the same class, and the caller still owns v. The copy is
    // complete before the old graphic is freed, so passing the picture's own graphic works too.
    copy = CreateAs<TGraphic>(v->ClassType());
    copy->Assign(v);
    // Connected after Assign, so that filling the copy raises no event; the single Changed at the
    // end reports the switch.
    copy->OnChange = TNotifyEvent(this, &TPicture::Changed);
  }
  FreeAndNil(FGraphic);
  FGraphic = copy;
  Changed(this);
}

TBitmap* TPicture::Bitmap() {
  if (!dynamic_cast<TBitmap*>(FGraphic)) {
    FreeAndNil(FGraphic);
    FGraphic = New<TBitmap>();
    FGraphic->OnChange = TNotifyEvent(this, &TPicture::Changed);
  }
  return static_cast<TBitmap*>(FGraphic);
}

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(source)) {
    SetGraphic(p->FGraphic);
  } else if (auto* g = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(g);
  } else {
    inherited::Assign(source);
  }
}

// Extensions are given without a dot. One that is already known is replaced in place and keeps its
// position in the table; a new one goes to the end.
void TPicture::RegisterFileFormat(const String& extension, const String& description, TGraphicClass graphicClass) {
  String ext = LowerAscii(extension);
  for (auto& f : FileFormats())
    if (f.Extension == ext) {
      f = TFileFormat{ext, description, graphicClass};
      return;
    }
  FileFormats().push_back(TFileFormat{ext, description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
  auto& v = FileFormats();
  // Removes the entries of exactly this class, whatever their extension; those of its descendants
  // remain.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const TFileFormat& f) { return f.GraphicClass == graphicClass; }),
          v.end());
}

TGraphicClass TPicture::FindFormat(const String& extension) {
  String ext = LowerAscii(extension);
  // The dot is optional here, so ".PNG" and "png" find the same entry.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (auto& f : FileFormats())
    if (f.Extension == ext) return f.GraphicClass;
  return nullptr;
}

// Takes ownership of g, where SetGraphic copies. It must not be given the current graphic, because
// that one is freed first; null empties the picture.
void TPicture::TakeGraphic(TGraphic* g) {
  FreeAndNil(FGraphic);
  FGraphic = g;
  if (g) g->OnChange = TNotifyEvent(this, &TPicture::Changed);
  Changed(this);
}

TIcon* TPicture::Icon() {
  if (!dynamic_cast<TIcon*>(FGraphic)) TakeGraphic(New<TIcon>());
  return static_cast<TIcon*>(FGraphic);
}

void TPicture::LoadFromFile(const String& fileName) {
  auto dot = fileName.rfind('.');
  auto slash = fileName.rfind('/');
  // A dot before the last slash belongs to a directory: "/img.d/photo" has its dot at 4 and its
  // last slash at 6, so the extension is empty.
  String ext = dot == String::npos || (slash != String::npos && dot < slash) ? String() : fileName.substr(dot + 1);
  TGraphicClass cls = FindFormat(ext);
  if (!cls) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  // The new graphic is held apart until it has loaded. If loading throws it is freed, and the
  // picture keeps the one it had.
  std::unique_ptr<TGraphic> g(CreateAs<TGraphic>(cls));
  g->LoadFromFile(fileName);
  TakeGraphic(g.release());
}

void TPicture::SaveToFile(const String& fileName) {
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::LoadFromStream(TStream* stream) {
  int64_t start = stream->Position();
  uint8_t sig[8] = {};
  int32_t n = stream->Read(sig, 8);
  // The signature was only peeked at; the format's own loader has to see the stream from its first
  // byte, so the stream must allow its position to be set back.
  stream->SetPosition(start);
  TGraphicClass cls = nullptr;
  // The number of bytes read is tested as well as their values, because a short stream leaves
  // zeros in sig and zeros are part of the icon signature.
  if (n >= 2 && sig[0] == 'B' && sig[1] == 'M') cls = TBitmap::StaticClass();
  else if (n >= 4 && sig[0] == 0 && sig[1] == 0 && sig[2] == 1 && sig[3] == 0) cls = TIcon::StaticClass();
  else if (n >= 3 && sig[0] == 0xFF && sig[1] == 0xD8 && sig[2] == 0xFF) cls = TJPEGImage::StaticClass();
  else if (n >= 8 && std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8) == 0) cls = TPngImage::StaticClass();
  else if (n >= 4 && std::memcmp(sig, "GIF8", 4) == 0) cls = TGIFImage::StaticClass();
  if (!cls) throw EInvalidGraphic("Unknown picture format");
  std::unique_ptr<TGraphic> g(CreateAs<TGraphic>(cls));
  g->LoadFromStream(stream);
  TakeGraphic(g.release());
}

void TPicture::SaveToStream(TStream* stream) {
  if (FGraphic) FGraphic->SaveToStream(stream);
}

TGraphicClass TPicture::FindGraphicClass(const String& className) {
  for (auto& f : FileFormats())
    if (SameAscii(f.GraphicClass->ClassName(), className)) return f.GraphicClass;
  return nullptr;
}

void TPicture::DefineProperties(TFiler* filer) {
  bool hasData;
  if (auto* ancestor = dynamic_cast<TPicture*>(filer->Ancestor())) {
    TGraphic* a = ancestor->FGraphic;
    // Data is needed when just one of the two pictures has a graphic, or when both have one and
    // they differ. Two pictures without a graphic count as the same.
    hasData = (a == nullptr) != (FGraphic == nullptr) || (FGraphic && !FGraphic->Equals(a));
  } else {
    hasData = FGraphic != nullptr && !FGraphic->Empty();
  }
  filer->DefineBinaryProperty("Data", TStreamProc(this, &TPicture::ReadData), TStreamProc(this, &TPicture::WriteData),
                              hasData);
}

void TPicture::ReadData(TStream* stream) {
  // A length byte, the class name and then the graphic's own data: a bitmap starts with 7 and
  // "TBitmap". A length of 0 stands for no graphic.
  uint8_t len = 0;
  stream->ReadBuffer(&len, 1);
  String name(len, '\0');
  if (len) stream->ReadBuffer(name.data(), len);
  if (name.empty()) {
    TakeGraphic(nullptr);
    return;
  }
  TGraphicClass cls = FindGraphicClass(name);
  if (!cls) {
    // A class missing from the format table may still be known to the runtime by name. The
    // ancestry test keeps a name from the stream from creating something that is not a graphic.
    TClass c = GetClass(name);
    if (c && c->InheritsFrom(TGraphic::StaticClass())) cls = c;
  }
  if (!cls) throw EInvalidGraphic("Unknown picture format " + name);
  std::unique_ptr<TGraphic> g(CreateAs<TGraphic>(cls));
  g->ReadData(stream);
  TakeGraphic(g.release());
}

void TPicture::WriteData(TStream* stream) {
  String name = FGraphic ? FGraphic->ClassName() : String();
  // The length has to fit in one byte, so the name is cut at 255 characters.
  auto len = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
  stream->WriteBuffer(&len, 1);
  if (len) stream->WriteBuffer(name.data(), len);
  if (FGraphic) FGraphic->WriteData(stream);
}

// ---- file dialog filters --------------------------------------------------------------------------

namespace {
// A null class selects the whole table. The pointers lead into that table, so they must not be
// kept across a registration or removal, which may move its entries.
std::vector<const TFileFormat*> FormatsOf(TGraphicClass graphicClass) {
  std::vector<const TFileFormat*> out;
  for (auto& f : FileFormats())
    if (!graphicClass || f.GraphicClass->InheritsFrom(graphicClass)) out.push_back(&f);
  return out;
}
}  // namespace

String GraphicFileMask(TGraphicClass graphicClass) {
  String mask;
  for (auto* f : FormatsOf(graphicClass)) mask += (mask.empty() ? "*." : ";*.") + f->Extension;
  return mask;
}

String GraphicFilter(TGraphicClass graphicClass) {
  auto formats = FormatsOf(graphicClass);
  String filter;
  // With a single format an "All" entry would repeat it, so it is left out. The entries for jpg
  // and jpeg together start with "All (*.jpg;*.jpeg)|*.jpg;*.jpeg".
  if (formats.size() > 1) {
    String mask = GraphicFileMask(graphicClass);
    filter = "All (" + mask + ")|" + mask;
  }
  for (auto* f : formats) {
    if (!filter.empty()) filter += "|";
    filter += f->Description + " (*." + f->Extension + ")|*." + f->Extension;
  }
  return filter;
}

String GraphicExtension(TGraphicClass graphicClass) {
  // An entry of the class itself wins over one of a descendant, hence two passes. TGraphic has no
  // entry in the built-in table and gets "bmp" from TBitmap, the first descendant listed.
  for (auto& f : FileFormats())
    if (f.GraphicClass == graphicClass) return f.Extension;
  for (auto& f : FileFormats())
    if (graphicClass && f.GraphicClass->InheritsFrom(graphicClass)) return f.Extension;
  return String();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TGraphicsObject)
RTL_DEFINE_CLASS(TFont)
RTL_DEFINE_CLASS(TPen)
RTL_DEFINE_CLASS(TBrush)
RTL_DEFINE_CLASS(TCanvas)
RTL_DEFINE_CLASS(TGraphic)
RTL_DEFINE_CLASS(TBitmap)
RTL_DEFINE_CLASS(TPicture)
RTL_DEFINE_CLASS(EInvalidGraphic)
