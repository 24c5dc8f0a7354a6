// The drawing routines of the bar unit: size grips, the frame of sizeable drop-down windows, arrows,
// gradients, tiled backgrounds and glyphs.

#include <algorithm>
#include <vector>

#include "forms/Graphics.h"
#include "forms/ImgList.h"
#include "ui/bars/dxBarCommon.h"
#include "ui/base/dxOffice11.h"
#include "ui/base/dxThemeManager.h"
#include "winapi/WinGdi.h"

namespace {

// Pixels of a 32-bit bitmap as 0x00RRGGBB.
uint32_t PixelOf(COLORREF c) {
  // A COLORREF has red in its low byte, so using it as a pixel unchanged would swap red and blue.
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
}
// The narrowing cast drops the higher bits, so an unused top byte in the pixel does no harm.
uint8_t Red(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
uint8_t Green(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
uint8_t Blue(uint32_t p) { return static_cast<uint8_t>(p); }
uint32_t Pack(int r, int g, int b) {
  // Clamped before shifting, since a channel above 255 would spill into its neighbour.
  auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

RECT SizeGripCell(const RECT& Rect, int32_t Corner, int32_t AExtra) {
  // AExtra widens the cell in both directions, away from the corner. With 17-pixel scroll bars,
  // AExtra 0 and a Rect of (0, 0, 100, 50), corner 3 gives (83, 33, 100, 50) and corner 0 gives
  // (0, 0, 17, 17).
  const int w = GetSystemMetrics(SM_CXVSCROLL) + AExtra, h = GetSystemMetrics(SM_CYHSCROLL) + AExtra;
  const bool right = Corner == 1 || Corner == 3, bottom = Corner == 2 || Corner == 3;
  RECT r;
  r.left = right ? Rect.right - w : Rect.left;
  r.right = r.left + w;
  r.top = bottom ? Rect.bottom - h : Rect.top;
  r.bottom = r.top + h;
  return r;
}

// Copies a picture drawn for the bottom-right corner so that it points into Corner.
void BlitMirrored(HDC DC, const RECT& R, HDC ASource, int32_t Corner) {
  const int w = R.right - R.left, h = R.bottom - R.top;
  // A negative extent makes StretchBlt run backwards, so a mirrored axis starts at its last pixel.
  // For R from 10 to 25 the copy starts at x = 24 with width -15 and covers 24 down to 10.
  const bool mirrorX = Corner == 0 || Corner == 2, mirrorY = Corner == 0 || Corner == 1;
  StretchBlt(DC, mirrorX ? R.right - 1 : R.left, mirrorY ? R.bottom - 1 : R.top, mirrorX ? -w : w, mirrorY ? -h : h,
             ASource, 0, 0, w, h, SRCCOPY);
}

}  // namespace

// ---- size grips --------------------------------------------------------------------------------------------------

int32_t GetDropDownGripHeight() {
  // The last pixel is for the line between strip and client area, which PaintDropDownNonClient
  // takes out of this height. Scroll bars 17 high and caption buttons 22 high give max(19, 22) + 1
  // = 23.
  return std::max(GetSystemMetrics(SM_CYHSCROLL) + 2, GetSystemMetrics(SM_CYSIZE)) + 1;
}

int32_t GetSizeGripCorner(const RECT& R1, const RECT& R2) {
  // Both comparisons are strict, so equal edges fall to the left or top. R1 (100, 100, 200, 120)
  // and R2 (100, 120, 300, 320) give 100 < 300 and 120 < 320, hence corner 3.
  const bool right = R1.left < R2.right, bottom = R1.bottom < R2.bottom;
  if (right && bottom) return 3;
  if (right) return 1;
  if (bottom) return 2;
  return 0;
}

void DrawSizeGrip(HDC DC, RECT& Rect, int32_t Corner) {
  // The caller's rectangle is replaced on purpose: PaintDropDownNonClient excludes the cell it
  // gets back from its later fill.
  Rect = SizeGripCell(Rect, Corner, 0);
  const bool right = Corner == 1 || Corner == 3, bottom = Corner == 2 || Corner == 3;
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  RECT strip = Rect;
  // The two-pixel strips along the cell's outer edges keep the grip off the window's border.
  if (right) strip.left = strip.right - 2; else strip.right = strip.left + 2;
  FillRect(DC, &strip, face);
  strip = Rect;
  if (bottom) strip.top = strip.bottom - 2; else strip.bottom = strip.top + 2;
  FillRect(DC, &strip, face);
  RECT rest = Rect;
  if (right) rest.right -= 2; else rest.left += 2;
  if (bottom) rest.bottom -= 2; else rest.top += 2;
  const int w = rest.right - rest.left, h = rest.bottom - rest.top;
  // Very small scroll bar metrics leave no room for the grip once the strips are taken off.
  if (w <= 0 || h <= 0) return;
  TBitmap picture;
  picture.SetSize(w, h);
  RECT r{0, 0, w, h};
  // The system draws this grip for the bottom-right corner only; BlitMirrored turns it for the
  // others.
  DrawFrameControl(picture.Canvas()->Handle(), &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  BlitMirrored(DC, rest, picture.Canvas()->Handle(), Corner);
}

void DrawThemedSizeGrip(HDC DC, const RECT& Rect, int32_t Corner) {
  // The extra pixel must match the cell PaintDropDownNonClient works out for itself, as this
  // function does not hand its cell back.
  RECT cell = SizeGripCell(Rect, Corner, 1);
  // Filled before the theme is opened, so that the cell is covered even when there is no theme to
  // draw the grip.
  FillRect(DC, &cell, GetSysColorBrush(COLOR_BTNFACE));
  HTHEME theme = OpenTheme(totScrollBar);
  if (!theme) return;
  const int w = cell.right - cell.left, h = cell.bottom - cell.top;
  TBitmap picture;
  picture.SetSize(w, h);
  RECT r{0, 0, w, h};
  FillRect(picture.Canvas()->Handle(), &r, GetSysColorBrush(COLOR_BTNFACE));
  SIZE part{0, 0};
  GetThemePartSize(theme, picture.Canvas()->Handle(), SBP_SIZEBOX, SZB_RIGHTALIGN, nullptr, TS_TRUE, &part);
  // The box is the part's size plus two pixels, set against the bottom-right corner. In an
  // 18-pixel cell a 13-pixel part gets the box (3, 3, 18, 18).
  RECT box{w - part.cx - 2, h - part.cy - 2, w, h};
  DrawThemeBackground(theme, picture.Canvas()->Handle(), SBP_SIZEBOX, SZB_RIGHTALIGN, &box, nullptr);
  BlitMirrored(DC, cell, picture.Canvas()->Handle(), Corner);
}

void DrawTransparentSizeGrip(HDC DC, const RECT& Rect) {
  // There is no corner to choose here: the grip fills Rect and points to its bottom right.
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0) return;
  TBitmap picture;
  picture.SetSize(w, h);
  RECT r{0, 0, w, h};
  DrawFrameControl(picture.Canvas()->Handle(), &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  // The button-face pixels stay what lies below: only the grip's lines are copied.
  const uint32_t face = PixelOf(GetSysColor(COLOR_BTNFACE));
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = picture.ScanLine(y);
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFF) != face)
        SetPixel(DC, Rect.left + x, Rect.top + y, RGB(Red(row[x]), Green(row[x]), Blue(row[x])));
  }
}

// ---- the frame of sizeable drop-down windows --------------------------------------------------------------------

RECT DrawDropDownCloseButton(HDC DC, const RECT& StripRect, bool Hot, int32_t Corner, bool Flat, bool Pressed) {
  const int size = GetSystemMetrics(SM_CXSIZE);
  RECT r;
  // The button goes to the end opposite the grip, so corners on the right put it on the left.
  const bool left = Corner == 1 || Corner == 3;
  r.left = left ? StripRect.left : StripRect.right - size;
  r.right = r.left + size;
  // Centred in the strip, one pixel lower when the strip is at the bottom. With size 18, a strip
  // 22 high from y = 0 and corner 3, top is (22 - 19) / 2 + 1 = 2 and bottom 21; the inset below
  // leaves 4 to 19.
  r.top = StripRect.top + (StripRect.bottom - StripRect.top - (size + 1)) / 2;
  if (Corner == 2 || Corner == 3) ++r.top;
  r.bottom = r.top + size + 1;
  InflateRect(&r, -1, -2);
  // The caller gets the button with its frame; the insets that follow only make room for the
  // cross.
  const RECT result = r;
  // When no edge is wanted the frame is still drawn, in the face colour, so that it covers an edge
  // left by an earlier hot state.
  if (Hot && !Flat)
    DrawEdge(DC, &r, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&r, -1, -1);
  FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&r, -1, -1);
  // DrawFrameControl paints a whole caption button with its border. The clip lets only the inside
  // through, and RestoreDC brings the caller's clip region back.
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, r.left, r.top, r.right, r.bottom);
  RECT glyph = r;
  if (size != 22) OffsetRect(&glyph, 0, 1);
  UINT state = DFCS_CAPTIONCLOSE | DFCS_FLAT;
  // The flat look never shows the button pushed in.
  if (Pressed && !Flat) state |= DFCS_PUSHED;
  DrawFrameControl(DC, &glyph, DFC_CAPTION, state);
  RestoreDC(DC, saved);
  return result;
}

void DrawThemedSmallCloseButton(HDC DC, const RECT& Rect, bool Hot, int32_t Corner, bool Pressed) {
  FillRect(DC, &Rect, GetSysColorBrush(COLOR_BTNFACE));
  HTHEME theme = OpenTheme(totWindow);
  if (!theme) return;
  SIZE size{0, 0};
  // Pressed wins over Hot, whatever Hot says.
  const int state = Pressed ? CBS_PUSHED : Hot ? CBS_HOT : CBS_NORMAL;
  GetThemePartSize(theme, DC, WP_SMALLCLOSEBUTTON, state, nullptr, TS_TRUE, &size);
  RECT r;
  const bool atLeft = Corner == 1 || Corner == 3;
  // The same end as DrawDropDownCloseButton chooses, with the width taken from the theme. A size
  // query that fails leaves 0 x 0, and only the background filled above shows.
  r.left = atLeft ? Rect.left : Rect.right - size.cx;
  r.right = r.left + size.cx;
  r.top = Rect.top + (Rect.bottom - Rect.top - size.cy) / 2;
  r.bottom = r.top + size.cy;
  DrawThemeBackground(theme, DC, WP_SMALLCLOSEBUTTON, state, &r, nullptr);
}

void PaintDropDownNonClient(HWND Window, bool Sizeable, bool Flat, int32_t Corner, RECT& GripRect,
                            RECT& CloseRect, bool Hot, bool Pressed, int32_t StripHeight, bool Themed) {
  // Emptied first, so a window that is not sizeable hands back empty rectangles.
  GripRect = RECT{0, 0, 0, 0};
  CloseRect = RECT{0, 0, 0, 0};
  HDC dc = GetWindowDC(Window);
  RECT wr;
  GetWindowRect(Window, &wr);
  // A window DC has its origin at the window's top-left corner, so the painting below is in window
  // coordinates until the results are shifted by dx and dy.
  OffsetRect(&wr, -wr.left, -wr.top);
  HBRUSH frame = GetSysColorBrush(Flat ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME);
  FrameRect(dc, &wr, frame);
  if (Sizeable) {
    // Window coordinates to client coordinates: the client area starts inside the one-pixel frame, below
    // a top strip.
    RECT inside = wr;
    InflateRect(&inside, -1, -1);
    // This height includes the separating line. A 200 x 150 window with corner 3 and height 23 has
    // its inside at (1, 1, 199, 149), the line at y = 126 and the strip from 127 to 149, which is
    // 22 pixels.
    const int stripHeight = StripHeight > 0 ? StripHeight : GetDropDownGripHeight();
    const bool top = Corner == 0 || Corner == 1;
    RECT strip = inside;
    RECT line;
    if (top) {
      strip.bottom = strip.top + stripHeight;
      line = RECT{strip.left, strip.bottom - 1, strip.right, strip.bottom};
      strip.bottom -= 1;
    } else {
      strip.top = strip.bottom - stripHeight;
      line = RECT{strip.left, strip.top, strip.right, strip.top + 1};
      strip.top += 1;
    }
    FillRect(dc, &line, frame);
    POINT origin{0, 0};
    ClientToScreen(Window, &origin);
    RECT screen;
    GetWindowRect(Window, &screen);
    // The offsets are usually negative. For a window at y = 300 whose client area starts at 324,
    // dy is -24, and a grip at window y = 1 comes back as client y = -23.
    const int dx = screen.left - origin.x, dy = screen.top - origin.y;  // window to client coordinates

    RECT grip = strip;
    if (Themed) {
      // DrawThemedSizeGrip takes the strip and keeps its cell to itself, so the same cell is
      // computed here for the exclusion below.
      grip = SizeGripCell(strip, Corner, 1);
      DrawThemedSizeGrip(dc, strip, Corner);
    } else {
      DrawSizeGrip(dc, grip, Corner);
    }
    // The grip is finished, so it is cut out of the clip region; the strip's fill further down
    // would otherwise paint over it.
    ExcludeClipRect(dc, grip.left, grip.top, grip.right, grip.bottom);
    GripRect = grip;
    // The rectangle handed back is two pixels larger than the drawn grip on each side, then cut to
    // the strip so that it does not reach the line or the frame.
    InflateRect(&GripRect, 2, 2);
    IntersectRect(&GripRect, &GripRect, &strip);
    OffsetRect(&GripRect, dx, dy);

    if (Themed) {
      // The theme's small close button at the strip's other end.
      const int size = GetSystemMetrics(SM_CXSIZE);
      const bool left = Corner == 1 || Corner == 3;
      // This takes the full height of the strip, while the themed button is centred in it at the
      // theme's own size.
      CloseRect = RECT{left ? strip.left : strip.right - size, strip.top, left ? strip.left + size : strip.right,
                       strip.bottom};
      DrawThemedSmallCloseButton(dc, CloseRect, Hot, Corner, Pressed);
    } else {
      // Pressed without Hot still gets an edge, but a raised one: it looks sunken only when both
      // are set. The themed branch above passes Pressed on as it is.
      CloseRect = DrawDropDownCloseButton(dc, strip, Hot || Pressed, Corner, Flat, Hot && Pressed);
    }
    // Must come before the shift below, because the device context still works in window
    // coordinates.
    ExcludeClipRect(dc, CloseRect.left, CloseRect.top, CloseRect.right, CloseRect.bottom);
    OffsetRect(&CloseRect, dx, dy);

    // Fills what is left of the strip after the grip and the close button have been excluded.
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    const LONG style = GetWindowLong(Window, GWL_STYLE);
    // With both scroll bars showing, neither covers the square where they meet, just above the
    // line, so it is filled here.
    if (!top && (style & WS_VSCROLL) && (style & WS_HSCROLL)) {
      RECT box{strip.right - GetSystemMetrics(SM_CXVSCROLL), line.top - GetSystemMetrics(SM_CYHSCROLL), strip.right,
               line.top};
      FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  ReleaseDC(Window, dc);
}

// ---- arrows, frames, gradients -----------------------------------------------------------------------------------

namespace {
// The system colour an arrow of a bar item is drawn in.
int ArrowColour(bool Selected, bool Enabled) {
  // Disabled wins over selected.
  if (!Enabled) return COLOR_BTNSHADOW;
  // IsWhiteBtnFace switches a selected arrow from the highlight text colour to the button face
  // colour.
  if (Selected) return IsWhiteBtnFace() ? COLOR_BTNFACE : COLOR_HIGHLIGHTTEXT;
  return COLOR_BTNTEXT;
}
}  // namespace

void DrawArrow(HDC DC, const RECT& Rect, bool Horizontal, bool Flat, bool Selected, bool Enabled) {
  // The size comes from the extent along one axis less 8, halved and rounded up, with 3 as the
  // minimum. A width of 15 gives 7 and so 4; a height of 12 gives 12 + 2 - 8 = 6 and so 3.
  const int extent = Horizontal ? Rect.right - Rect.left : Rect.bottom - Rect.top + 2;
  int k = extent - 8;
  k = k > 0 ? (k + 1) / 2 : k / 2;
  if (k < 3) k = 3;
  DrawSizedArrow(DC, Rect, Horizontal, Flat, Selected, Enabled, k);
}

void DrawSizedArrow(HDC DC, const RECT& Rect, bool Horizontal, bool Flat, bool Selected, bool Enabled, int32_t Size) {
  const int k = std::max<int32_t>(Size, 1);
  const int colour = ArrowColour(Selected, Enabled);
  POINT pts[3];
  const int cx = (Rect.left + Rect.right) / 2, cy = (Rect.top + Rect.bottom) / 2;
  if (Horizontal) {
    // Pointing right: a base of 2k - 1 pixels down the left side, the tip k - 1 pixels to the right.
    const int left = cx - k / 2, top = cy - (k - 1);
    // In a 16 x 16 rectangle at the origin with k = 4, cx and cy are 8, left is 6 and top 5. The
    // points are (6, 5), (9, 8) and (6, 11), a base of 7 pixels.
    pts[0] = POINT{left, top};
    pts[1] = POINT{left + k - 1, top + k - 1};
    pts[2] = POINT{left, top + 2 * (k - 1)};
  } else {
    const int left = cx - (k - 1), top = cy - k / 2;
    // The same rectangle and size give (5, 6), (11, 6) and (8, 9) for the arrow pointing down.
    pts[0] = POINT{left, top};
    pts[1] = POINT{left + 2 * (k - 1), top};
    pts[2] = POINT{left + k - 1, top + k - 1};
  }
  // Polygon outlines with the pen and fills with the brush, so both need the same colour for the
  // triangle to be solid to its edges.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ oldPen = SelectObject(DC, pen);
  HGDIOBJ oldBrush = SelectObject(DC, GetSysColorBrush(colour));
  Polygon(DC, pts, 3);
  if (!Enabled && !Flat) {
    // The emboss: two highlight lines along the lower edge, one pixel off.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    SelectObject(DC, light);
    if (Horizontal) {
      MoveToEx(DC, pts[1].x + 1, pts[1].y, nullptr);
      // LineTo leaves out its end point, so the end coordinates here lie one step beyond the last
      // pixel wanted.
      LineTo(DC, pts[2].x, pts[2].y + 1);
      MoveToEx(DC, pts[1].x, pts[1].y + 1, nullptr);
      LineTo(DC, pts[2].x + 1, pts[2].y + 1);
    } else {
      MoveToEx(DC, pts[2].x + 1, pts[2].y, nullptr);
      LineTo(DC, pts[1].x + 1, pts[1].y);
      MoveToEx(DC, pts[2].x, pts[2].y + 1, nullptr);
      LineTo(DC, pts[1].x + 2, pts[1].y - 1);
    }
    // A pen must not be deleted while it is selected, so the arrow's pen goes back first.
    SelectObject(DC, pen);
    DeleteObject(light);
  }
  // The caller's objects return before our pen is deleted. The brush belongs to the system and is
  // not deleted.
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldPen);
  DeleteObject(pen);
}

void DrawSizedLeftArrow(HDC DC, const RECT& Rect, bool Flat, bool Selected, bool Enabled, int32_t Size) {
  const int k = std::max<int32_t>(Size, 1);
  const int colour = ArrowColour(Selected, Enabled);
  // The right-pointing arrow turned over on its own columns: column c from the tip is 2c + 1 pixels high,
  // centred on the arrow's axis.
  const int cx = (Rect.left + Rect.right) / 2, cy = (Rect.top + Rect.bottom) / 2;
  const int left = cx - k / 2;
  // Mirrors x within the arrow's k columns. With left 6 and k = 4, 6 becomes 9 and 9 becomes 6,
  // while 10, one past the right arrow's tip, becomes 5, one past this one's.
  const auto turn = [left, k](int x) { return 2 * left + k - 1 - x; };
  HBRUSH brush = GetSysColorBrush(colour);
  for (int c = 0; c < k; ++c) {
    // FillRect leaves out the right and bottom edges, hence the + 1 on both.
    const RECT column{left + c, cy - c, left + c + 1, cy + c + 1};
    FillRect(DC, &column, brush);
  }
  if (!Enabled && !Flat) {
    // The emboss of the right arrow, turned over with it.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldPen = SelectObject(DC, light);
    // These are the tip and lower base points DrawSizedArrow would compute for the same Rect and
    // Size; turn() then moves them over.
    const POINT tip{left + k - 1, cy}, base{left, cy + k - 1};
    MoveToEx(DC, turn(tip.x + 1), tip.y, nullptr);
    LineTo(DC, turn(base.x), base.y + 1);
    MoveToEx(DC, turn(tip.x), tip.y + 1, nullptr);
    LineTo(DC, turn(base.x + 1), base.y + 1);
    SelectObject(DC, oldPen);
    DeleteObject(light);
  }
}

void DrawHighlightFrame(HDC DC, const RECT& Rect) { FrameRect(DC, &Rect, GetSysColorBrush(COLOR_HIGHLIGHT)); }

void FillGradientBands(TCanvas* Canvas, const RECT& Rect, TColor Color1, TColor Color2) {
  const COLORREF c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
  const int h = Rect.bottom - Rect.top;
  HDC dc = Canvas->Handle();
  int top = Rect.top;
  for (int n = 0; n < 256; ++n) {
    // Computed from the top each time, so rounding does not add up and band 255 ends exactly at
    // Rect.bottom. With a height of 64, bands 0 to 2 end at the top and are skipped; band 3 paints
    // the first row.
    const int bottom = Rect.top + h * (n + 1) / 256;
    if (bottom <= top) continue;
    // Signed arithmetic lets a channel fall as well as rise. Dividing by 255 makes band 255
    // exactly Color2.
    auto channel = [n](int a, int b) { return a + (b - a) * n / 255; };
    HBRUSH brush = CreateSolidBrush(RGB(channel(GetRValue(c1), GetRValue(c2)), channel(GetGValue(c1), GetGValue(c2)),
                                        channel(GetBValue(c1), GetBValue(c2))));
    RECT band{Rect.left, top, Rect.right, bottom};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    top = bottom;
  }
}

void FillRectOrBitmap(HDC DC, const RECT& Rect, const RECT& OriginRect, TBitmap* Bitmap, TColor Color,
                      HBRUSH Brush) {
  if (Rect.right <= Rect.left || Rect.bottom <= Rect.top) return;
  if (Bitmap && !Bitmap->Empty()) {
    const int w = Bitmap->Width(), h = Bitmap->Height();
    bool hadRegion = false;
    // AddClipRect can only narrow the clip region, so the caller's own is saved first and put back
    // after the tiles, which may stick out of Rect.
    HRGN saved = SaveCurrentClipRegion(DC, hadRegion);
    AddClipRect(DC, Rect);
    // Tiles lie on the grid of the origin rectangle's coordinates, so that neighbouring areas that share an
    // origin (a bar and the dock it sits in) continue each other's picture.
    const int firstI = (OriginRect.left >= 0 ? OriginRect.left / w : -((-OriginRect.left + w - 1) / w));
    const int firstJ = (OriginRect.top >= 0 ? OriginRect.top / h : -((-OriginRect.top + h - 1) / h));
    const int width = Rect.right - Rect.left, height = Rect.bottom - Rect.top;
    HDC src = Bitmap->Canvas()->Handle();
    // With OriginRect.left 10, w = 8, Rect.left 100 and a width of 20, i runs from 1 to 3 and the
    // tiles land at 98, 106 and 114, which covers 100 to 120. Only the origin's left and top
    // matter, not its size.
    for (int j = firstJ; j * h < OriginRect.top + height; ++j)
      for (int i = firstI; i * w < OriginRect.left + width; ++i)
        BitBlt(DC, Rect.left + i * w - OriginRect.left, Rect.top + j * h - OriginRect.top, w, h, src, 0, 0, SRCCOPY);
    RestoreSavedClipRegion(DC, saved, hadRegion);
    return;
  }
  if (Brush) {
    // The caller keeps its brush; only the one made from Color below is freed here.
    FillRect(DC, &Rect, Brush);
    return;
  }
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color));
  FillRect(DC, &Rect, brush);
  DeleteObject(brush);
}

// ---- glyphs ----------------------------------------------------------------------------------------------------------

namespace {

// The glyph as a bitmap of its own size, with the mask of its transparent pixels.
struct TGlyphImage {
  TBitmap Picture;
  // One entry per pixel, row by row: pixel (x, y) is at y * W + x.
  std::vector<bool> Opaque;
  int W = 0, H = 0;
};

void LoadGlyph(const TdxBarGlyphParams& P, TGlyphImage& G, COLORREF ABackground) {
  // A non-empty bitmap wins over the image list. Without one, ImageList must not be null, which
  // DrawBarGlyph checks before it gets here.
  if (P.Bitmap && !P.Bitmap->Empty()) {
    G.W = P.Bitmap->Width();
    G.H = P.Bitmap->Height();
    G.Picture.Assign(P.Bitmap);
  } else {
    G.W = P.ImageList->Width();
    G.H = P.ImageList->Height();
    G.Picture.SetSize(G.W, G.H);
    RECT r{0, 0, G.W, G.H};
    // Pixels the image leaves unpainted show ABackground. It should be a colour the image does not
    // use, since pixels of the same colour cannot be told apart from the background afterwards.
    HBRUSH fill = CreateSolidBrush(ABackground);
    FillRect(G.Picture.Canvas()->Handle(), &r, fill);
    DeleteObject(fill);
    P.ImageList->Draw(G.Picture.Canvas(), 0, 0, P.ImageIndex, true);
  }
  // The transparent colour is the glyph's bottom-left pixel.
  const uint32_t transparent = G.Picture.ScanLine(G.H - 1)[0] & 0xFFFFFF;
  // The mask is fixed here from the original colours, so recolouring the picture later does not
  // change which pixels are transparent.
  G.Opaque.assign(static_cast<size_t>(G.W) * G.H, false);
  for (int y = 0; y < G.H; ++y) {
    const uint32_t* row = G.Picture.ScanLine(y);
    for (int x = 0; x < G.W; ++x) G.Opaque[static_cast<size_t>(y) * G.W + x] = (row[x] & 0xFFFFFF) != transparent;
  }
}

// Calls f(destX, destY, glyphX, glyphY) for every pixel of the glyph stretched into R, moved by (dx, dy).
template <class F>
void ForStretched(const TGlyphImage& G, const RECT& R, int dx, int dy, F f) {
  const int w = R.right - R.left, h = R.bottom - R.top;
  // Also keeps the divisions below from dividing by zero.
  if (w <= 0 || h <= 0 || G.W <= 0 || G.H <= 0) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Nearest-pixel scaling: for a 16-pixel glyph in 24 pixels, x = 0 and 1 read column 0, x = 2
      // reads column 1 and x = 23 reads column 15, so the index stays inside the glyph.
      const int gx = x * G.W / w, gy = y * G.H / h;
      if (G.Opaque[static_cast<size_t>(gy) * G.W + gx]) f(R.left + x + dx, R.top + y + dy, gx, gy);
    }
}

}  // namespace

void DrawBarGlyph(HDC DC, const TdxBarGlyphParams& P) {
  const bool hasTint = P.TintColor != clNone;
  const COLORREF tint = hasTint ? ColorToRGB(P.TintColor) : 0;
  const bool hasBitmap = P.Bitmap && !P.Bitmap->Empty();
  if (!hasBitmap && !P.ImageList) return;
  const int pw = P.PaintRect.right - P.PaintRect.left, ph = P.PaintRect.bottom - P.PaintRect.top;
  if (pw <= 0 || ph <= 0) return;

  // The picture is put together off screen and copied to DC in one step at the end, so
  // half-finished stages are not seen.
  TBitmap work;
  work.SetSize(pw, ph);
  HDC wdc = work.Canvas()->Handle();
  RECT all{0, 0, pw, ph};
  if (P.KeepBackground)
    BitBlt(wdc, 0, 0, pw, ph, DC, P.PaintRect.left, P.PaintRect.top, SRCCOPY);
  else if (P.BackgroundBrush)
    FillRect(wdc, &all, P.BackgroundBrush);
  RECT glyphRect = P.GlyphRect;
  // From here on the coordinates are relative to PaintRect, as in the work bitmap.
  OffsetRect(&glyphRect, -P.PaintRect.left, -P.PaintRect.top);
  auto put = [&](int x, int y, uint32_t pixel) {
    // Needed because the glyph may stick out of PaintRect, and the lifted glyph or the emboss can
    // land one pixel outside.
    if (x >= 0 && y >= 0 && x < pw && y < ph) work.ScanLine(y)[x] = pixel;
  };

  TGlyphImage g;
  // Only a disabled glyph without a tint takes the embossed branch. A tint changes colours only
  // when the glyph is disabled; an enabled one keeps its own.
  if (hasTint || P.Enabled) {
    LoadGlyph(P, g, ColorToRGB(P.ImageListBkColor));
    for (int y = 0; y < g.H; ++y) {
      uint32_t* row = g.Picture.ScanLine(y);
      for (int x = 0; x < g.W; ++x) {
        uint32_t c = row[x];
        if (hasTint && !P.Enabled) {
          // The weights add up to 256, so the brightness stays within 0 to 255.
          const int grey = (Red(c) * 77 + Green(c) * 151 + Blue(c) * 28) / 256;
          // Three quarters tint and one quarter brightness: a tint channel of 200 with grey 100
          // gives 150 + 25 = 175.
          c = Pack(GetRValue(tint) * 3 / 4 + grey / 4, GetGValue(tint) * 3 / 4 + grey / 4,
                   GetBValue(tint) * 3 / 4 + grey / 4);
        } else if (P.Grayscale) {
          const int avg = (Red(c) + Green(c) + Blue(c)) / 3;
          c = Pack(avg, avg, avg);
        }
        // Moves the colour three tenths of the way to white: 100 becomes 100 + 155 * 3 / 10 = 146.
        // Hot, pressed and greyscale glyphs are left out, as are screens of 8 bits or fewer.
        if ((P.Enabled || !hasTint) && P.Faded && !P.Hot && !P.Down && !P.Grayscale && ScreenColorDepth() > 8)
          c = Pack(Red(c) + (255 - Red(c)) * 3 / 10, Green(c) + (255 - Green(c)) * 3 / 10,
                   Blue(c) + (255 - Blue(c)) * 3 / 10);
        row[x] = c;
      }
    }
    int shift = 0;
    if (P.Faded && P.ShadowStyle && P.Hot && !P.PressedOffset) {
      // The glyph lifts up and left; its shadow stays where it was.
      shift = -1;
      // The shadow must be put down first: the glyph, moved by -1 in both directions, then covers
      // all but its lower and right edges.
      const uint32_t shadow = PixelOf(GetSysColor(COLOR_BTNSHADOW));
      ForStretched(g, glyphRect, 0, 0, [&](int x, int y, int, int) { put(x, y, shadow); });
    }
    ForStretched(g, glyphRect, shift, shift, [&](int x, int y, int gx, int gy) {
      put(x, y, g.Picture.ScanLine(gy)[gx] & 0xFFFFFF);
    });
  } else {
    // Disabled without a tint: the glyph's shape embossed in highlight and shadow. An image list image is
    // drawn on white first, so its white pixels count as background.
    LoadGlyph(P, g, RGB(255, 255, 255));
    // For an image list the bottom-left mask is replaced by "not white"; a bitmap glyph keeps the
    // mask LoadGlyph made.
    if (!hasBitmap) {
      for (int y = 0; y < g.H; ++y) {
        const uint32_t* row = g.Picture.ScanLine(y);
        for (int x = 0; x < g.W; ++x)
          g.Opaque[static_cast<size_t>(y) * g.W + x] = (row[x] & 0xFFFFFF) != 0xFFFFFF;
      }
    }
    if (!P.Faded) {
      // The highlight goes one pixel down and right, and before the shadow, which then covers it
      // except along those edges. A faded glyph gets only the flat shadow shape.
      const uint32_t light = PixelOf(GetSysColor(COLOR_BTNHIGHLIGHT));
      ForStretched(g, glyphRect, 1, 1, [&](int x, int y, int, int) { put(x, y, light); });
    }
    const uint32_t shadow = PixelOf(GetSysColor(COLOR_BTNSHADOW));
    ForStretched(g, glyphRect, 0, 0, [&](int x, int y, int, int) { put(x, y, shadow); });
  }
  BitBlt(DC, P.PaintRect.left, P.PaintRect.top, pw, ph, wdc, 0, 0, SRCCOPY);
}
