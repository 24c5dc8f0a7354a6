#pragma once
// Drawing through device contexts: pens, brushes, shapes, raster operations, bitmaps, icons, image lists,
// edges and frame controls, and the visual-style (theme) calls. Included at the end of winapi/Windows.h.
// Coordinates are logical: device = logical - window origin + viewport origin (MM_TEXT only).

#include "winapi/Windows.h"

// ---- structures -----------------------------------------------------------------------------------------
struct LOGPEN {
  // Holds one of the PS_ line styles, PS_SOLID to PS_INSIDEFRAME.
  UINT lopnStyle;
  // Although this is a POINT, the pen width is its x member; the platform ignores y.
  POINT lopnWidth;
  COLORREF lopnColor;
};
// GetObject fills this to describe a bitmap. bmWidthBytes is the distance between rows in bytes,
// so step through rows with it and not with a value derived from bmWidth.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
// The bytes lie in memory as blue, green, red, which is the reverse of a COLORREF. Pure red is the
// bytes 00 00 FF 00 here but the value 0x000000FF as a COLORREF, so the two can't be copied into
// each other without swapping red and blue.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
// biSize must hold the size of this header before a call reads it. DIB rows are padded to four
// bytes: the stride is ((biWidth * biBitCount + 31) / 32) * 4, so a 1-bit image 33 pixels wide
// takes 8 bytes per row, not 5.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
// The header comes first and the colour table directly after it, as in a packed DIB. Two entries
// are enough for 1-bit images; a paletted format with more colours needs a larger buffer than this
// type.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[2];  // the two colours of 1-bit images
};
// dsBm is the first member, so a GetObject call with the smaller size of BITMAP and one with the
// full DIBSECTION size both find the same leading fields.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};
// SourceConstantAlpha applies to the whole source, with 255 meaning no extra fading. With
// AC_SRC_ALPHA in AlphaFormat the per-pixel alpha is used as well, and the platform expects
// colours already multiplied by it.
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
using COLOR16 = USHORT;
// Each channel has 16 bits, with the familiar 8-bit value in the high byte: 0x80 becomes 0x8000.
// Passing 0x0080 instead would give almost black.
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
// The members are indexes into the TRIVERTEX array given to GradientFill, not coordinates. With
// two vertices, {0, 1} spans the rectangle between them.
struct GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
};
// fIcon tells an icon (TRUE) from a cursor (FALSE), and the hotspot matters for the latter. For a
// monochrome image hbmColor is null and hbmMask is twice as high, with the AND mask above the XOR
// mask.
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

// The text state (colours, background mode, current position) is declared with the text layer in WinText.h.


// ---- constants ------------------------------------------------------------------------------------------
constexpr int WHITE_PEN = 6;
// Stock indexes share one number range across the headers: brushes take 0 to 5 in Windows.h, pens
// start at 6 here, and the fonts in WinText.h take values from 10 to 17. A new index must not
// collide with any of them.
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// The colour of this stock brush belongs to the DC and is set with SetDCBrushColor, so it can be
// changed without creating a brush.
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;
constexpr UINT PS_ALTERNATE = 8;
// Isolates the line style from the pen type and cap bits. PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH
// is 0x00010201, and masking it leaves 1, PS_DASH.
constexpr UINT PS_STYLE_MASK = 0x0000000F;
constexpr UINT PS_ENDCAP_FLAT = 0x00000200;
constexpr UINT PS_GEOMETRIC = 0x00010000;
// Zero, so it can't be found with a bit test; a pen is cosmetic when PS_GEOMETRIC is clear.
constexpr UINT PS_COSMETIC = 0x00000000;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
constexpr UINT BS_DIBPATTERN = 5;
constexpr UINT DIB_RGB_COLORS = 0;


// Each R2_ code is a four-bit truth table plus one, over pen (0xC) and destination (0xA).
// R2_XORPEN is (0xC ^ 0xA) + 1 = 7, and R2_COPYPEN is 0xC + 1 = 13.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations: bits 16..23 are the truth table over pattern (0xF0), source (0xCC) and
// destination (0xAA); the low word is the historical operation encoding, ignored here.
constexpr DWORD SRCCOPY = 0x00CC0020;
// The table byte is computed from the operand patterns: source OR destination is 0xCC | 0xAA =
// 0xEE.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
// Source AND NOT destination: 0xCC & 0x55 = 0x44.
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
// Pattern AND source, 0xF0 & 0xCC = 0xC0. The result depends on the selected brush as well as on
// the source DC.
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
// All three operands take part: pattern OR NOT source OR destination is 0xF0 | 0x33 | 0xAA = 0xFB.
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
// NOT destination, the complement of 0xAA. It needs neither source nor brush, and applying it
// twice restores the pixels.
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
// MaskBlt: the foreground operation in the low byte of the high word's lower half, the background one above.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// When shrinking, this mode combines dropped pixels with AND, which keeps black; WHITEONBLACK
// combines them with OR, and COLORONCOLOR simply drops them.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

constexpr int RGN_MIN = 1;

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
// Pixels per logical inch, used to turn point sizes into font heights: 9 points at 96 per inch is
// 9 * 96 / 72 = 12 pixels.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int TECHNOLOGY = 2;
// A TECHNOLOGY result, not a text flag, although it shares the DT_ prefix and its value 1 with
// DT_CENTER in WinText.h.
constexpr int DT_RASDISPLAY = 1;
// The RC_ values are bits within the RASTERCAPS result, so test them with AND.
constexpr int RC_BITBLT = 1;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_DI_BITMAP = 0x0080;

constexpr UINT BI_RGB = 0;
constexpr UINT BI_BITFIELDS = 3;

constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;

// DrawEdge
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
// A mask over both outer bits, 0x0001 | 0x0002; BDR_INNER does the same for the inner pair, 0x0004
// | 0x0008.
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
constexpr UINT BDR_RAISED = 0x0005;
constexpr UINT BDR_SUNKEN = 0x000A;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
// An edge pairs one outer with one inner bit. Etched is sunken outside and raised inside, 0x0002 |
// 0x0004 = 0x0006, while EDGE_BUMP is the opposite pair, 0x0009.
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
// Asks DrawEdge to shrink the caller's rectangle to the area inside the edge, which is why that
// call takes a non-const RECT.
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// DrawFrameControl
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
// The low DFCS_ values mean something only together with the DFC_ type: 0x0001 is the minimize
// button, a menu check mark or the down arrow. The bits from DFCS_INACTIVE upward are modifiers to
// be ORed in.
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
// Has the same value as BF_ADJUST, as DFCS_FLAT and DFCS_MONO have the values of BF_FLAT and
// BF_MONO.
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
// Both parts, DI_MASK | DI_IMAGE; drawing just one of them serves for building masks.
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// ---- device contexts ------------------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc);  // a memory DC with a 1×1 monochrome bitmap selected
// Select the original objects back before this call, so that a bitmap or pen of your own is no
// longer in use and can be deleted.
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);  // pens, brushes, bitmaps (memory DCs), regions (as clip)
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);  // saved > 0: that level; < 0: relative to the current one
int GetDeviceCaps(HDC hdc, int index);

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC hdc, POINT* org);
// Adds to the origin rather than replacing it. By the mapping given at the top, raising the window
// origin by 10 moves later output 10 pixels to the left.
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old);
// With viewport origin 100 and window origin 10, logical x 15 lands at device x 15 - 10 + 100 =
// 105.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC hdc, POINT* org);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
// Sets the point from which hatch and pattern brushes are tiled; areas painted in separate calls
// join without a seam when they use the same origin.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC hdc, POINT* org);
BOOL LPtoDP(HDC hdc, POINT* pts, int count);
// The inverse mapping, logical = device + window origin - viewport origin, applied in place to
// `count` points. A RECT can be passed as two points.
BOOL DPtoLP(HDC hdc, POINT* pts, int count);

// Clip regions are kept in device coordinates; the region handed to SelectClipRgn is in device units.
int SelectClipRgn(HDC hdc, HRGN rgn);
// `mode` is one of the RGN_ combine modes from Windows.h, and the result is a region kind such as
// NULLREGION or SIMPLEREGION, with ERROR for failure.
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
BOOL RectVisible(HDC hdc, const RECT* rect);
BOOL PtVisible(HDC hdc, int x, int y);

// Returns the former mode, which the caller should set again after drawing, since the mode affects
// every later pen and brush operation on this DC.
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
COLORREF GetNearestColor(HDC hdc, COLORREF color);

// ---- pens and brushes ----------------------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// The kind of object decides what is written to `out`, and `size` must match the structure passed,
// so the caller has to know what sort of handle it holds.
int GetObject(HGDIOBJ obj, int size, void* out);  // BITMAP/DIBSECTION, LOGPEN, LOGBRUSH

// ---- shapes ---------------------------------------------------------------------------------------------
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h);
BOOL InvertRgn(HDC hdc, HRGN rgn);
BOOL PaintRgn(HDC hdc, HRGN rgn);
// Draws from the current position up to but not including (x, y), then moves the position there.
// Set the start with MoveToEx.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
// The points of all the lines lie one after another in `pts`: counts {2, 3} use points 0 to 1 for
// the first line and 2 to 4 for the second.
BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// `width` and `height` are the full axes of the corner ellipse, so a corner radius of 4 needs 8.
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags);
// Drawn by XOR, so a second call with the same rectangle removes it. Draw and erase calls must
// come in pairs with unchanged coordinates.
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state);
BOOL GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG nVertices, const void* mesh, ULONG nMesh, ULONG mode);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
// `fillMode` matters where the outline crosses itself: ALTERNATE fills areas enclosed an odd
// number of times, WINDING those with a nonzero winding number.
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// ---- blits ----------------------------------------------------------------------------------------------
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// Mask bits that are 1 select the foreground operation of `rop4`, bits that are 0 the background
// one; build the value with MAKEROP4.
BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HBITMAP mask, int mx, int my, DWORD rop4);
BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent);
BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend);
// Moves pixels within the DC; `update` / `updateRect` receive the area left uncovered.
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);

// ---- bitmaps --------------------------------------------------------------------------------------------
// Colour bitmaps are 32 bits per pixel; 1-bit bitmaps are monochrome (bits set = white).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Follows the format of the bitmap selected in `hdc`. A fresh memory DC holds a monochrome one, so
// pass the window or screen DC to get a colour bitmap.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// `bits` receives the address of the pixels, which belong to the bitmap and go away with it. A
// negative biHeight in `info` puts the top row first.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// With a null instance: the system bitmaps; OBM_CHECKBOXES is the one provided.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
// An integer identifier, to be passed as the name through MAKEINTRESOURCE.
constexpr uintptr_t OBM_CHECKBOXES = 32759;
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

// ---- icons ----------------------------------------------------------------------------------------------
HICON CreateIconIndirect(ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);  // the bitmaps returned belong to the caller
BOOL DestroyIcon(HICON icon);
// The copy is a separate icon that the caller must destroy itself.
HICON CopyIcon(HICON icon);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int w, int h, UINT step, HBRUSH flicker, UINT flags);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
namespace winapi {
// The picture of a cursor or an icon (stock or made with CreateIconIndirect) for the backends:
// premultiplication-free 0xAARRGGBB pixels, `argb` sized width × height (32 × 32 for the stock cursors) or
// null to ask the size.
bool GetCursorImage(HCURSOR cursor, int* width, int* height, POINT* hotspot, uint32_t* argb);
}  // namespace winapi
// These are identifiers stored in pointers, not strings, and must not be dereferenced. The numbers
// overlap with the cursor names: 32512 is also IDC_ARROW, so the function called, LoadIcon or
// LoadCursor, decides which is meant.
inline LPCSTR const IDI_APPLICATION = reinterpret_cast<LPCSTR>(32512);
inline LPCSTR const IDI_HAND = reinterpret_cast<LPCSTR>(32513);
inline LPCSTR const IDI_QUESTION = reinterpret_cast<LPCSTR>(32514);
inline LPCSTR const IDI_EXCLAMATION = reinterpret_cast<LPCSTR>(32515);
inline LPCSTR const IDI_ASTERISK = reinterpret_cast<LPCSTR>(32516);
inline LPCSTR const IDI_WINLOGO = reinterpret_cast<LPCSTR>(32517);
inline LPCSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCSTR const IDI_ERROR = IDI_HAND;
inline LPCSTR const IDI_INFORMATION = IDI_ASTERISK;

#include "winapi/CommCtrl.h"
#include "winapi/UxTheme.h"
