// Pixels of the drawing calls: line ends, shapes, frames, brushes, clipping, origins and edges.

#include <gtest/gtest.h>

#include "GdiSupport.h"
#include "winapi/Windows.h"

using namespace gt;
using GdiDraw = GdiTest;

// Each string from Row or Col holds one character per pixel, '#' where the pixel has the given
// colour. The line from (1,1) to (6,1) therefore shows x = 1 to 5, and the vertical one y = 3 to
// 6.
TEST_F(GdiDraw, LinesLeaveOutTheirLastPixel) {
  Surface s(12, 12);
  MoveToEx(s.dc, 1, 1, nullptr);
  LineTo(s.dc, 6, 1);
  EXPECT_EQ(s.Row(1, kBlack, 0, 8), ".#####..");
  MoveToEx(s.dc, 3, 3, nullptr);
  LineTo(s.dc, 3, 7);
  EXPECT_EQ(s.Col(3, kBlack).substr(2, 6), ".####.");
  // Diagonal from (8,2) to (11,5): pixels (8,2) (9,3) (10,4), not (11,5).
  MoveToEx(s.dc, 8, 2, nullptr);
  LineTo(s.dc, 11, 5);
  EXPECT_EQ(s.At(10, 4), kBlack);
  EXPECT_EQ(s.At(11, 5), kWhiteC);
  POINT pos{};
  // The end point stays unpainted but still becomes the current position, so a following LineTo
  // would start by painting it.
  GetCurrentPositionEx(s.dc, &pos);
  EXPECT_EQ(pos.x, 11);
  EXPECT_EQ(pos.y, 5);
  // A polyline closes back at its start without painting it twice in XOR mode.
  s.Fill(kWhiteC);
  // White XORed onto white gives black, and a second pass would turn the pixel white again, so a
  // pixel painted twice shows up as a gap.
  SetROP2(s.dc, R2_XORPEN);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(s.dc, white);
  // Each side leaves out its last pixel, which the next side then paints as its first. The last
  // side stops short of (2,2), which the first side has already painted, so all four corners are
  // inverted exactly once.
  POINT box[5] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}};
  Polyline(s.dc, box, 5);
  EXPECT_EQ(s.Row(2, kBlack, 0, 8), "..#####.");
  EXPECT_EQ(s.Row(6, kBlack, 0, 8), "..#####.");
  EXPECT_EQ(s.Col(2, kBlack).substr(0, 8), "..#####.");
  // The pen has to leave the DC before it is deleted, because GDI objects must not be deleted
  // while selected.
  SelectObject(s.dc, oldPen);
  DeleteObject(white);
}

TEST_F(GdiDraw, DottedAndNullPens) {
  Surface s(10, 3);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  SelectObject(s.dc, dot);
  // In transparent mode the gaps between dots leave the surface as it was. In opaque mode, further
  // down, they are painted in the background colour, which puts red on the odd pixels.
  SetBkMode(s.dc, TRANSPARENT);
  MoveToEx(s.dc, 0, 1, nullptr);
  LineTo(s.dc, 10, 1);
  EXPECT_EQ(s.Row(1, kBlack), "#.#.#.#.#.");
  SetBkMode(s.dc, OPAQUE);
  SetBkColor(s.dc, kRed);
  MoveToEx(s.dc, 0, 0, nullptr);
  LineTo(s.dc, 4, 0);
  EXPECT_EQ(s.Row(0, kRed, 0, 4), ".#.#");
  // Selecting the null pen does two jobs: it frees the dotted pen for deletion and sets up the
  // last check, where a line must leave no ink.
  SelectObject(s.dc, GetStockObject(NULL_PEN));
  DeleteObject(dot);
  MoveToEx(s.dc, 0, 2, nullptr);
  LineTo(s.dc, 10, 2);
  EXPECT_EQ(s.Row(2, kBlack), "..........");
}

TEST_F(GdiDraw, RectangleOutlineAndFillExtents) {
  Surface s(10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(s.dc, red);
  // Right and bottom are exclusive, so the shape covers x = 1 to 5 and y = 1 to 4. The default
  // black pen takes the outer ring, which leaves x = 2 to 4 on row 2 for the red brush.
  Rectangle(s.dc, 1, 1, 6, 5);
  EXPECT_EQ(s.Row(1, kBlack, 0, 8), ".#####..");
  EXPECT_EQ(s.Row(2, kRed, 0, 8), "..###...");
  EXPECT_EQ(s.Row(4, kBlack, 0, 8), ".#####..");
  EXPECT_EQ(s.At(1, 5), kWhiteC);
  // Without a pen the fill covers one pixel less on the right and the bottom.
  s.Fill(kWhiteC);
  SelectObject(s.dc, GetStockObject(NULL_PEN));
  // With the same coordinates the fill now spans x = 1 to 4 and y = 1 to 3, so row 4, the bottom
  // outline before, stays empty.
  Rectangle(s.dc, 1, 1, 6, 5);
  EXPECT_EQ(s.Row(1, kRed, 0, 8), ".####...");
  EXPECT_EQ(s.Row(4, kRed, 0, 8), "........");
  SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(GdiDraw, EllipseAndPolygonStayInsideTheirBounds) {
  Surface s(20, 20);
  SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(s.dc, 2, 2, 12, 8);
  // The starting values lie outside the 20 by 20 surface, so an ellipse that paints nothing fails
  // the four checks below instead of passing by accident.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (s.At(x, y) == kBlack) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  EXPECT_EQ(minX, 2);
  EXPECT_EQ(maxX, 11);
  EXPECT_EQ(minY, 2);
  EXPECT_EQ(maxY, 7);
  EXPECT_EQ(s.At(2, 2), kWhiteC);  // corners stay clear
  s.Fill(kWhiteC);
  POINT tri[3] = {{0, 10}, {10, 10}, {5, 15}};
  Polygon(s.dc, tri, 3);
  EXPECT_EQ(s.At(5, 12), kBlack);
  // This point is inside the triangle's bounding box but outside its slanted edge: at y = 14 the
  // shape spans only about x = 4 to 6.
  EXPECT_EQ(s.At(1, 14), kWhiteC);
}

TEST_F(GdiDraw, SmallTrianglesFillSolid) {
  // The down arrow of a 16-pixel button, pen and brush in one colour: no holes along the slanted edges.
  Surface s(16, 12);
  SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
  SelectObject(s.dc, GetStockObject(BLACK_PEN));
  // Each row down loses one pixel on either side: 7, 5, 3, then the single apex pixel at (7,9).
  // The outline is part of the shape, so the bottom vertex is painted too.
  POINT tri[3] = {{4, 6}, {10, 6}, {7, 9}};
  Polygon(s.dc, tri, 3);
  EXPECT_EQ(s.Row(5, kBlack), "................");
  EXPECT_EQ(s.Row(6, kBlack), "....#######.....");
  EXPECT_EQ(s.Row(7, kBlack), ".....#####......");
  EXPECT_EQ(s.Row(8, kBlack), "......###.......");
  EXPECT_EQ(s.Row(9, kBlack), ".......#........");
  EXPECT_EQ(s.Row(10, kBlack), "................");
}

TEST_F(GdiDraw, FrameRectPaintsOnePixelStrips) {
  Surface s(8, 6);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{1, 1, 7, 5};
  FrameRect(s.dc, &r, red);
  EXPECT_EQ(s.Row(0, kRed), "........");
  EXPECT_EQ(s.Row(1, kRed), ".######.");
  EXPECT_EQ(s.Row(2, kRed), ".#....#.");
  EXPECT_EQ(s.Row(4, kRed), ".######.");
  EXPECT_EQ(s.Row(5, kRed), "........");
  // Inverting flips every channel within the same rectangle: the red frame (255,0,0) becomes
  // (0,255,255) and the white inside becomes black.
  InvertRect(s.dc, &r);
  EXPECT_EQ(s.At(1, 1), RGB(0, 255, 255));
  EXPECT_EQ(s.At(2, 2), kBlack);
  DeleteObject(red);
}

TEST_F(GdiDraw, PatternBrushesAnchorAtTheBrushOrigin) {
  // Checkerboard with a marker: only (0,0) of the 8×8 tile is black (bit 0), the rest white.
  WORD rows[8];
  for (WORD& r : rows) r = 0x00FF;  // little-endian: the first byte holds the row's 8 pixels
  // The high bit of a byte is the leftmost pixel, so 0x7F clears only x = 0. Clear bits take the
  // text colour and set bits the background colour. Each row is a WORD because CreateBitmap
  // expects rows padded to 16 bits.
  rows[0] = 0x007F;
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pat);
  Surface s(20, 20, kRed);
  SetTextColor(s.dc, kBlack);
  SetBkColor(s.dc, kWhiteC);
  RECT a{0, 0, 20, 20};
  FillRect(s.dc, &a, brush);
  EXPECT_EQ(s.At(0, 0), kBlack);
  EXPECT_EQ(s.At(8, 8), kBlack);
  EXPECT_EQ(s.At(1, 0), kWhiteC);
  // The tile stays put across separate fills: anchored to the DC, not to the rectangle.
  s.Fill(kRed);
  // The fill starts off the tile grid on purpose. A tile anchored to the rectangle would put its
  // marker at (3,3); anchored to the DC, the marker stays at (8,8).
  RECT b{3, 3, 20, 20};
  FillRect(s.dc, &b, brush);
  EXPECT_EQ(s.At(8, 8), kBlack);
  EXPECT_EQ(s.At(3, 3), kWhiteC);
  // Moving the brush origin moves the tile; mono pattern colours follow the text and background colours.
  SetBrushOrgEx(s.dc, 3, 2, nullptr);
  // The brush is not created again, so the blue marker shows that the pattern's colours are taken
  // from the DC at the time of the fill.
  SetTextColor(s.dc, RGB(0, 0, 255));
  FillRect(s.dc, &a, brush);
  EXPECT_EQ(s.At(3, 2), RGB(0, 0, 255));
  EXPECT_EQ(s.At(11, 10), RGB(0, 0, 255));
  EXPECT_EQ(s.At(0, 0), kWhiteC);
  DeleteObject(brush);
  DeleteObject(pat);
}

TEST_F(GdiDraw, HatchBrushesHonourTheBackgroundMode) {
  Surface s(8, 8, kRed);
  HBRUSH h = CreateHatchBrush(HS_HORIZONTAL, kBlack);
  RECT r{0, 0, 8, 8};
  // The hatch line lies on row 7 of the tile. Row 0 is a gap, so it keeps the red surface in
  // transparent mode and turns white in opaque mode.
  SetBkMode(s.dc, TRANSPARENT);
  FillRect(s.dc, &r, h);
  EXPECT_EQ(s.Row(7, kBlack), "########");
  EXPECT_EQ(s.Row(0, kRed), "########");
  SetBkMode(s.dc, OPAQUE);
  SetBkColor(s.dc, kWhiteC);
  FillRect(s.dc, &r, h);
  EXPECT_EQ(s.Row(0, kWhiteC), "########");
  DeleteObject(h);
}

TEST_F(GdiDraw, ClipRegionsLimitFillsAndBlits) {
  Surface s(10, 10);
  HRGN clip = CreateRectRgn(2, 2, 5, 5);
  EXPECT_EQ(SelectClipRgn(s.dc, clip), SIMPLEREGION);
  RECT all{0, 0, 10, 10};
  FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(s.Row(1, kBlack), "..........");
  EXPECT_EQ(s.Row(2, kBlack), "..###.....");
  RECT box{};
  EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 5);
  RECT outside{6, 6, 8, 8};
  EXPECT_FALSE(RectVisible(s.dc, &outside));
  // This cuts the single pixel (3,3) out of the 3 by 3 clip. What remains is no longer one
  // rectangle, hence COMPLEXREGION and the hole in row 3.
  EXPECT_EQ(ExcludeClipRect(s.dc, 3, 3, 4, 4), COMPLEXREGION);
  s.Fill(kWhiteC);
  FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(s.Row(3, kBlack), "..#.#.....");
  // The clip copy belongs to the DC: changing the region afterwards has no effect.
  OffsetRgn(clip, 4, 4);
  s.Fill(kWhiteC);
  Surface src(10, 10, kRed);
  BitBlt(s.dc, 0, 0, 10, 10, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(s.Row(4, kRed), "..###.....");
  // Dropping the old clip first matters: intersecting x = 8 to 9 with the earlier region, which
  // ends at x = 4, would leave nothing to paint.
  SelectClipRgn(s.dc, nullptr);
  IntersectClipRect(s.dc, 8, 0, 10, 10);
  FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(s.Row(0, kBlack), "........##");
  // GetClipRgn fills a region that already exists, so an empty one is made first. Its result of 1
  // means that the DC has a clip region.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(s.dc, got), 1);
  RECT gb{};
  GetRgnBox(got, &gb);
  EXPECT_EQ(gb.left, 8);
  DeleteObject(got);
  DeleteObject(clip);
}

TEST_F(GdiDraw, SaveAndRestoreKeepOriginsClipAndObjects) {
  Surface s(10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  // Device position is logical position minus window origin plus viewport origin. Logical (0,0)
  // lands on (2,3) here; once the window origin is (1,1), logical (1,1) does.
  SetViewportOrgEx(s.dc, 2, 3, nullptr);
  RECT r{0, 0, 1, 1};
  FillRect(s.dc, &r, red);
  EXPECT_EQ(s.At(2, 3), kRed);
  int level = SaveDC(s.dc);
  EXPECT_EQ(level, 1);
  SetWindowOrgEx(s.dc, 1, 1, nullptr);
  SelectObject(s.dc, red);
  SetTextColor(s.dc, kRed);
  IntersectClipRect(s.dc, 0, 0, 2, 2);  // logical: device (1,2)-(3,4)
  // This second, nested level gives RestoreDC(-1) something to undo: only the viewport change
  // after it is lost, while the window origin, brush and clip set before it remain.
  SaveDC(s.dc);
  SetViewportOrgEx(s.dc, 0, 0, nullptr);
  EXPECT_TRUE(RestoreDC(s.dc, -1));
  POINT vp{}, wo{};
  GetViewportOrgEx(s.dc, &vp);
  GetWindowOrgEx(s.dc, &wo);
  EXPECT_EQ(vp.x, 2);
  EXPECT_EQ(wo.x, 1);
  s.Fill(kWhiteC);
  // Large enough to cover the whole surface under both origin settings used below, so any pixel
  // left white is due to the clip.
  RECT big{-5, -5, 20, 20};
  FillRect(s.dc, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(s.Row(2, kBlack, 0, 5), ".##..");
  POINT lp{1, 1};
  LPtoDP(s.dc, &lp, 1);
  EXPECT_EQ(lp.x, 2);
  EXPECT_EQ(lp.y, 3);
  // Going back to the first level also puts the default brush back into the DC, which is what
  // allows the red brush to be deleted at the end.
  EXPECT_TRUE(RestoreDC(s.dc, level));
  EXPECT_EQ(GetTextColor(s.dc), kBlack);
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(RestoreDC(s.dc, 1));  // that level is gone
  s.Fill(kWhiteC);
  FillRect(s.dc, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(s.At(0, 0), kBlack);  // no clip any more
  DeleteObject(red);
}

TEST_F(GdiDraw, DrawEdgeUsesThePlatformColourPairs) {
  struct Case {
    UINT edge;
    // These are system colour indices, not colours: TL stands for the top and left sides and BR
    // for the bottom and right, for the outer and the inner ring.
    int outerTL, outerBR, innerTL, innerBR;
  } cases[] = {
      {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_ETCHED, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_BUMP, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
  };
  // Distinct colours so each pixel names its source.
  int idx[] = {COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE};
  COLORREF saved[5], mine[5] = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)};
  for (int i = 0; i < 5; ++i) saved[i] = GetSysColor(idx[i]);
  // The system colours are shared beyond this test, so they are saved first and put back at the
  // end. An ASSERT that fails in between would return early and leave the altered colours in
  // place.
  SetSysColors(5, idx, mine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Surface s(10, 10);
    RECT r{0, 0, 10, 10};
    // BF_MIDDLE fills the inside with the face colour, and BF_ADJUST shrinks r by the two rings,
    // from 0 to 2 on the left and from 10 to 8 at the bottom.
    DrawEdge(s.dc, &r, c.edge, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(s.At(0, 0), GetSysColor(c.outerTL));
    EXPECT_EQ(s.At(8, 0), GetSysColor(c.outerTL));
    EXPECT_EQ(s.At(9, 0), GetSysColor(c.outerBR));  // the top-right corner belongs to the bottom-right colour
    EXPECT_EQ(s.At(0, 9), GetSysColor(c.outerBR));
    EXPECT_EQ(s.At(9, 9), GetSysColor(c.outerBR));
    EXPECT_EQ(s.At(1, 1), GetSysColor(c.innerTL));
    EXPECT_EQ(s.At(8, 8), GetSysColor(c.innerBR));
    EXPECT_EQ(s.At(5, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 8);
  }
  // Flat and mono edges: one colour around, the inner ring in the face or window colour.
  Surface s(6, 6);
  RECT r{0, 0, 6, 6};
  DrawEdge(s.dc, &r, EDGE_SUNKEN, BF_RECT | BF_FLAT);
  EXPECT_EQ(s.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(5, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(1, 1), GetSysColor(COLOR_BTNFACE));
  // Without BF_ADJUST the previous call left r unchanged, so this top edge overpaints the same row
  // 0.
  DrawEdge(s.dc, &r, BDR_SUNKENOUTER, BF_TOP | BF_MONO);
  EXPECT_EQ(s.At(2, 0), GetSysColor(COLOR_WINDOWFRAME));
  SetSysColors(5, idx, saved);
}

TEST_F(GdiDraw, FocusRectanglesXorDottedAndUndoThemselves) {
  Surface s(6, 5);
  RECT r{0, 0, 6, 5};
  // XOR turns the dotted border pixels black on white, and the second call flips the same pixels
  // back. On row 2 only x = 0 is hit, since the dots alternate around the border and x = 5 falls
  // on a gap.
  DrawFocusRect(s.dc, &r);
  EXPECT_EQ(s.Row(0, kBlack), "#.#.#.");
  EXPECT_EQ(s.Row(2, kBlack), "#.....");
  EXPECT_EQ(s.At(2, 2), kWhiteC);
  DrawFocusRect(s.dc, &r);
  EXPECT_EQ(s.Row(0, kWhiteC), "######");
}

TEST_F(GdiDraw, FrameControlsDrawInsideTheirRectangle) {
  Surface s(20, 20, kRed);
  RECT r{2, 2, 18, 18};
  DrawFrameControl(s.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
  EXPECT_EQ(s.At(2, 2), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(s.At(17, 17), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(s.At(1, 1), kRed);
  DrawFrameControl(s.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  int ink = 0;
  // The scan skips two pixels on each side, where the edge is drawn. The limit is only a minimum,
  // so the exact form of the mark is left open.
  for (int y = 4; y < 16; ++y)
    for (int x = 4; x < 16; ++x) ink += s.At(x, y) == GetSysColor(COLOR_BTNTEXT);
  EXPECT_GT(ink, 5);
  // The check mark and the scroll arrow are both counted in the button text colour, so the old ink
  // must go before the arrow is counted.
  s.Fill(kRed);
  DrawFrameControl(s.dc, &r, DFC_SCROLL, DFCS_SCROLLUP);
  int arrow = 0;
  for (int y = 4; y < 16; ++y)
    for (int x = 4; x < 16; ++x) arrow += s.At(x, y) == GetSysColor(COLOR_BTNTEXT);
  EXPECT_GT(arrow, 3);
}

TEST_F(GdiDraw, TextFollowsTheWindowOrigin) {
  Surface a(60, 30), b(60, 30);
  RECT ra{10, 5, 50, 25}, rb{0, 0, 40, 20};
  SetBkColor(a.dc, kRed);
  SetBkColor(b.dc, kRed);
  ExtTextOut(a.dc, 10, 5, ETO_OPAQUE, &ra, "Hi", 2, nullptr);
  // With the window origin at (-10, -5), logical (0, 0) is device (10, 5): the same pixels.
  SetWindowOrgEx(b.dc, -10, -5, nullptr);
  ExtTextOut(b.dc, 0, 0, ETO_OPAQUE, &rb, "Hi", 2, nullptr);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(b.At(x, y), a.At(x, y)) << x << "," << y;
  // Two blank surfaces would also compare equal. These two pixels show that the opaque background
  // was painted and that it starts exactly at x = 10.
  EXPECT_EQ(b.At(9, 5), kWhiteC);
  EXPECT_EQ(b.At(10, 5), kRed);
}

// A shape far larger than the surface is rasterised only where it shows, and the part that shows has
// the very pixels of the whole shape: no outline appears where the surface cuts it.
TEST_F(GdiDraw, ShapesCutByTheSurfaceKeepTheirPixels) {
  struct Case {
    const char* Name;
    int PenWidth;
    // The offset is subtracted from every coordinate, so a call with (50, 40) draws the same shape
    // with its pixel (50, 40) at the surface's origin. The lambdas capture nothing, so they
    // convert to a plain function pointer.
    void (*Draw)(HDC dc, int dx, int dy);
  };
  const Case cases[] = {
      {"ellipse", 1, [](HDC dc, int dx, int dy) { Ellipse(dc, 3 - dx, 5 - dy, 117 - dx, 91 - dy); }},
      {"thick ellipse", 3, [](HDC dc, int dx, int dy) { Ellipse(dc, 3 - dx, 5 - dy, 117 - dx, 91 - dy); }},
      {"round rect", 2, [](HDC dc, int dx, int dy) { RoundRect(dc, 3 - dx, 5 - dy, 117 - dx, 91 - dy, 40, 30); }},
      {"polygon", 1,
       [](HDC dc, int dx, int dy) {
         POINT pts[3] = {{2 - dx, 90 - dy}, {60 - dx, 1 - dy}, {118 - dx, 80 - dy}};
         Polygon(dc, pts, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Surface whole(120, 96);
    Surface part(40, 30);
    for (Surface* s : {&whole, &part}) {
      // The DC holds the only handle to the new pen and brush. The loop after the comparison gets
      // them back as SelectObject's return value and deletes them.
      SelectObject(s->dc, CreatePen(PS_SOLID, c.PenWidth, kBlack));
      SelectObject(s->dc, CreateSolidBrush(RGB(0, 0, 255)));
    }
    c.Draw(whole.dc, 0, 0);
    c.Draw(part.dc, 50, 40);  // the window (50, 40)-(90, 70) of the whole shape
    // Counting the differences gives one failure per shape instead of one for each pixel.
    int differing = 0;
    for (int y = 0; y < part.h; ++y)
      for (int x = 0; x < part.w; ++x) differing += part.At(x, y) != whole.At(x + 50, y + 40);
    EXPECT_EQ(differing, 0);
    for (Surface* s : {&whole, &part}) {
      DeleteObject(SelectObject(s->dc, GetStockObject(BLACK_PEN)));
      DeleteObject(SelectObject(s->dc, GetStockObject(WHITE_BRUSH)));
    }
  }
  // At the limits of window coordinates the shapes finish at once and fill the surface inside them.
  Surface s(16, 16);
  SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
  // The extent is 65534, whose square no longer fits a signed 32-bit integer. The surface lies
  // deep inside each shape, so row 8 must be filled from end to end.
  Ellipse(s.dc, -32767, -32767, 32767, 32767);
  RoundRect(s.dc, -32767, -32767, 32767, 32767, 32767, 32767);
  POINT pts[3] = {{-32767, 32767}, {0, -32767}, {32767, 32767}};
  Polygon(s.dc, pts, 3);
  EXPECT_EQ(s.Row(8, kBlack), std::string(16, '#'));
}
