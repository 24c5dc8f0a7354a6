// Shapes: rectangle fills and frames, lines with pens and ROP2 modes, polygons, ellipses, pixels, edges,
// focus rectangles, frame controls and gradients; shaped regions.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "winapi/Windows.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/GdiDraw.h"

namespace winapi::detail {
namespace {

// Turns drawing calls into pixman regions or single pixels in device units, then paints them with
// the canvas's brush and raster code. Curved shapes and polygons go through an inside test that
// ShapeRegion turns into row-wide boxes, and CanvasShapeBounds limits that work to the part that
// can show. DrawShape splits a shape into pen rings and interior, while DeviceLine steps along
// lines and carries the dash position between segments. Edges, frame controls and gradients are
// built from solid rectangles and ignore the ROP2 mode. The region creators reuse the same inside
// tests without a canvas.
Pen* CurrentPen(DC* dc) {
  Pen* p = AsPen(dc->attrs.pen);
  return p ? p : static_cast<Pen*>(FindObject(GetStockObject(BLACK_PEN), OBJ_PEN));
}

// The DC pen is shared, so its colour is read from the DC at drawing time.
COLORREF PenColor(DC* dc, const Pen* p) { return p->dcPen ? dc->attrs.dcPenColor : p->color; }

// On/off runs of the styled cosmetic pens, in pixels.
const std::vector<int>& StyleRuns(UINT style) {
  // Even entries are drawn and odd entries are gaps; an empty list means a solid line. The lists
  // are static, so the returned references stay valid.
  static const std::vector<int> solid{}, dash{18, 6}, dot{1, 1}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT:
    case PS_ALTERNATE: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return solid;
  }
}

bool StyleOn(const std::vector<int>& runs, int counter) {
  if (runs.empty()) return true;
  int total = 0;
  for (int r : runs) total += r;
  // The pattern repeats after the sum of its runs. For dash {18, 6}, counter 20 passes the first
  // run, leaves 2 in the second and is a gap; counter 24 wraps to 0 and is drawn.
  int pos = counter % total;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (pos < runs[i]) return i % 2 == 0;
    pos -= runs[i];
  }
  return true;
}

void FillRegionWithBrush(Canvas& cv, const pixman_region32_t* deviceArea, Brush* b, uint8_t code) {
  PaintArea(cv, deviceArea, b, code);
}

// Fills the pixels of a shape given by an inside test over device pixels inside `bounds`.
void ShapeRegion(pixman_region32_t* out, const RECT& bounds, const std::function<bool(int, int)>& inside) {
  // Takes an uninitialised region and leaves one the caller must release, even when nothing is
  // inside. The predicate runs for each pixel in bounds, so the cost grows with the area.
  pixman_region32_init(out);
  std::vector<pixman_box32_t> boxes;
  for (int y = bounds.top; y < bounds.bottom; ++y) {
    int x = bounds.left;
    while (x < bounds.right) {
      while (x < bounds.right && !inside(x, y)) ++x;
      // A run becomes a box one row high with an exclusive right end. A row can yield several
      // runs, as a concave polygon does.
      int start = x;
      while (x < bounds.right && inside(x, y)) ++x;
      if (x > start) boxes.push_back(pixman_box32_t{start, y, x, y + 1});
    }
  }
  if (!boxes.empty()) {
    // The region is initialised a second time here, so the empty one is released first.
    pixman_region32_fini(out);
    pixman_region32_init_rects(out, boxes.data(), static_cast<int>(boxes.size()));
  }
}

// The part of a shape's device bounds worth testing pixel by pixel: what the canvas can show, with a margin
// of the pen's width so that the outline peeled off the cut shape lies outside the clip. A shape of a
// control sized 32767 on a small window is then rasterised only where it shows.
RECT CanvasShapeBounds(const Canvas& cv, RECT d) {
  if (!cv.ok) return RECT{0, 0, 0, 0};
  const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(&cv.clip));
  // With a pen of width 1 the margin is 2. If the clip ends at 100, a shape reaching 32767 is cut
  // at 102, and the false outline along the cut falls on column 101, outside the clip.
  const int margin = (cv.dc ? std::max(CurrentPen(cv.dc)->width, 1) : 1) + 1;
  // The clip extents are surface coordinates, so the origin is subtracted to get device units. The
  // sums use 64 bits so that extreme origins can't overflow.
  const int64_t l = int64_t{e->x1} - cv.org.x - margin, t = int64_t{e->y1} - cv.org.y - margin;
  const int64_t r = int64_t{e->x2} - cv.org.x + margin, b = int64_t{e->y2} - cv.org.y + margin;
  d.left = static_cast<int>(std::max<int64_t>(d.left, l));
  d.top = static_cast<int>(std::max<int64_t>(d.top, t));
  d.right = static_cast<int>(std::min<int64_t>(d.right, r));
  d.bottom = static_cast<int>(std::min<int64_t>(d.bottom, b));
  // A shape wholly outside the clip would give inverted bounds; they collapse to an empty range
  // instead.
  if (d.right < d.left) d.right = d.left;
  if (d.bottom < d.top) d.bottom = d.top;
  return d;
}

// Inside test of the ellipse inscribed in [l, r) × [t, b) at pixel centres.
bool InEllipse(double l, double t, double r, double b, int x, int y) {
  double a = (r - l) / 2.0, bb = (b - t) / 2.0;
  if (a <= 0 || bb <= 0) return false;
  double cx = l + a, cy = t + bb;
  // Distances are measured from the pixel centre in units of the radii. In a 4 by 4 ellipse pixel
  // (0, 0) gives 0.5625 + 0.5625 and is out, while (1, 0) gives 0.0625 + 0.5625 and is in. The
  // small tolerance keeps centres exactly on the curve despite rounding.
  double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / bb;
  return dx * dx + dy * dy <= 1.0 + 1e-9;
}

bool InRoundRect(const RECT& rc, int ew, int eh, int x, int y) {
  if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom) return false;
  // ew and eh are the full width and height of the corner ellipse, limited to the rectangle. If
  // either isn't positive, the corners are square.
  ew = std::min(ew, static_cast<int>(rc.right - rc.left));
  eh = std::min(eh, static_cast<int>(rc.bottom - rc.top));
  if (ew <= 0 || eh <= 0) return true;
  int rx = ew / 2, ry = eh / 2;
  int cxL = rc.left + rx, cxR = rc.right - rx, cyT = rc.top + ry, cyB = rc.bottom - ry;
  // The middle column band and row band are full; just the four corner blocks need the ellipse
  // test.
  if ((x >= cxL && x < cxR) || (y >= cyT && y < cyB)) return true;
  // Picks the ellipse that sits in the pixel's own corner. For a rectangle from 0 to 20 with ew 8,
  // x = 18 is right of 16 and is tested against the ellipse spanning 12 to 20.
  int ex = x < cxL ? rc.left : rc.right - ew;
  int ey = y < cyT ? rc.top : rc.bottom - eh;
  return InEllipse(ex, ey, ex + ew, ey + eh, x, y);
}

// A pixel belongs to the polygon when its top-left corner lies inside, left and top edges included and
// right and bottom edges left out, as the platform fills: small arrows drawn as triangles come out solid.
bool InPolygon(const std::vector<POINT>& pts, bool winding, int x, int y) {
  double px = x, py = y;
  int crossings = 0, wind = 0;
  size_t n = pts.size();
  // j trails i, starting at the last point, so the closing edge is included without repeating the
  // first point.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
    // Counts an edge when exactly one end lies below the row. A vertex on the row isn't counted
    // twice, and horizontal edges are skipped, which also keeps the division below from hitting
    // zero.
    if ((yi > py) != (yj > py)) {
      double xc = xj + (py - yj) * (xi - xj) / (yi - yj);
      // Counts crossings strictly to the right. For a square from 0 to 4, x = 0 sees one crossing
      // and is inside, x = 4 sees none and is outside.
      if (px < xc) {
        ++crossings;
        wind += yi > yj ? 1 : -1;
      }
    }
  }
  return winding ? wind != 0 : (crossings & 1) != 0;
}

// The outline of a filled pixel set: pixels of the set with a 4-neighbour outside it.
void OutlineOf(const pixman_region32_t* shape, pixman_region32_t* out) {
  pixman_region32_t shrunk, tmp;
  pixman_region32_init(&shrunk);
  pixman_region32_init(&tmp);
  pixman_region32_copy(&shrunk, const_cast<pixman_region32_t*>(shape));
  // Intersecting the shape with copies shifted one pixel each way keeps the pixels whose four
  // neighbours all belong to it. A 3 by 3 square shrinks to its centre, leaving an outline of 8
  // pixels.
  const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (auto& o : d) {
    pixman_region32_copy(&tmp, const_cast<pixman_region32_t*>(shape));
    pixman_region32_translate(&tmp, o[0], o[1]);
    pixman_region32_intersect(&shrunk, &shrunk, &tmp);
  }
  pixman_region32_subtract(out, const_cast<pixman_region32_t*>(shape), &shrunk);
  pixman_region32_fini(&shrunk);
  pixman_region32_fini(&tmp);
}

// Fills `shape` with the brush and outlines it with the pen (both through the ROP2 mode).
void DrawShape(Canvas& cv, pixman_region32_t* shape) {
  // Needs a canvas with a DC, which callers check. The shape is read but not changed and remains
  // theirs to release.
  DC* dc = cv.dc;
  uint8_t code = Rop2ToRop3(dc->attrs.rop2);
  Pen* pen = CurrentPen(dc);
  pixman_region32_t outline;
  pixman_region32_init(&outline);
  if (pen->style != PS_NULL) {
    pixman_region32_t inner;
    pixman_region32_init(&inner);
    pixman_region32_copy(&inner, shape);
    // Peels one ring per pixel of pen width, so the outline grows inward. A 10 by 10 square with
    // width 2 gives rings of 36 and 28 pixels and an interior of 36. A shape thinner than the pen
    // becomes all outline.
    for (int i = 0; i < pen->width; ++i) {
      pixman_region32_t ring;
      pixman_region32_init(&ring);
      OutlineOf(&inner, &ring);
      pixman_region32_union(&outline, &outline, &ring);
      pixman_region32_subtract(&inner, &inner, &ring);
      pixman_region32_fini(&ring);
    }
    // Interior and outline don't overlap, so modes that read the destination, such as XOR, touch a
    // pixel of the shape once.
    FillRegionWithBrush(cv, &inner, CurrentBrush(dc), code);
    pixman_region32_fini(&inner);
    Brush pb;
    pb.color = PenColor(dc, pen);
    PaintArea(cv, &outline, &pb, code);
  } else {
    FillRegionWithBrush(cv, shape, CurrentBrush(dc), code);
  }
  pixman_region32_fini(&outline);
}

}  // namespace

// Draws a line between device points with the current pen and ROP2 mode. The last pixel is left
// out unless asked for, so that joined segments don't plot the shared point twice. styleCounter,
// when given, carries the dash position into the next segment.
void DeviceLine(Canvas& cv, POINT a, POINT b, bool includeLast, int* styleCounter) {
  DC* dc = cv.dc;
  Pen* pen = CurrentPen(dc);
  if (pen->style == PS_NULL) return;
  uint8_t code = Rop2ToRop3(dc->attrs.rop2);
  uint32_t ink = cv.Pixel(PenColor(dc, pen));
  uint32_t gap = cv.Pixel(dc->bkColor);
  bool paintGaps = dc->bkMode == OPAQUE;
  // Dash patterns apply to one-pixel pens; wider pens draw solid.
  const std::vector<int>& runs = pen->width > 1 ? StyleRuns(PS_SOLID) : StyleRuns(pen->style);
  int counter = styleCounter ? *styleCounter : 0;
  int w = pen->width;
  auto plot = [&](int x, int y) {
    // The counter advances for gaps too, even when they aren't painted, or the pattern would stall
    // at the first gap.
    bool on = StyleOn(runs, counter++);
    if (!on && !paintGaps) return;
    uint32_t px = on ? ink : gap;
    if (w <= 1) {
      PutPixel(cv, x, y, px, code);
      return;
    }
    // Wide pens stamp a w by w square at each step. Width 3 covers y - 1 to y + 1, width 2 covers
    // y - 1 and y.
    int h = w / 2;
    for (int yy = y - h; yy < y - h + w; ++yy)
      for (int xx = x - h; xx < x - h + w; ++xx) PutPixel(cv, xx, yy, px, code);
  };
  // Integer Bresenham stepping with dy kept negative, so one error term serves all directions.
  // From (0, 0) to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1), with the
  // end left out.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  while (true) {
    // The end is tested before plotting, so a line of zero length draws nothing unless includeLast
    // is set.
    if (x == b.x && y == b.y) {
      if (includeLast) plot(x, y);
      break;
    }
    plot(x, y);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  if (styleCounter) *styleCounter = counter;
}

}  // namespace winapi::detail

using namespace winapi::detail;

// ---- rectangles ----------------------------------------------------------------------------------------
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Brush* b = AsBrush(brush);
  if (!rect || !b) return FALSE;
  Canvas cv(hdc);
  if (!cv.dc) return FALSE;
  RECT d = ToDeviceRect(cv, *rect);
  pixman_region32_t area;
  // An empty rectangle gives an empty area and still returns TRUE; FALSE is for a missing
  // rectangle, brush or DC.
  InitRectRegion(&area, d.left, d.top, d.right, d.bottom);
  PaintArea(cv, &area, b, 0xF0);
  pixman_region32_fini(&area);
  return TRUE;
}

namespace {
// A region handed to the fill calls is in logical units; the drawing works in device units.
void DeviceRegion(Canvas& cv, const Region* r, pixman_region32_t* out) {
  pixman_region32_init(out);
  pixman_region32_copy(out, const_cast<pixman_region32_t*>(&r->rgn));
  // The mapping has no scale, so mapping the origin gives the offset for the whole region. The
  // copy leaves the region object itself unmoved, and the caller releases out.
  POINT o = cv.ToDevice(0, 0);
  pixman_region32_translate(out, o.x, o.y);
}
}  // namespace

int FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  Brush* b = AsBrush(brush);
  Region* r = AsRegion(rgn);
  Canvas cv(hdc);
  if (!cv.dc || !b || !r) return FALSE;
  pixman_region32_t area;
  DeviceRegion(cv, r, &area);
  PaintArea(cv, &area, b, 0xF0);
  pixman_region32_fini(&area);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
  Canvas cv(hdc);
  Region* r = AsRegion(rgn);
  if (!cv.dc || !r) return FALSE;
  pixman_region32_t area;
  DeviceRegion(cv, r, &area);
  // Unlike FillRgn, this takes both the brush and the raster mode from the DC.
  PaintArea(cv, &area, CurrentBrush(cv.dc), Rop2ToRop3(cv.dc->attrs.rop2));
  pixman_region32_fini(&area);
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
  Canvas cv(hdc);
  Region* r = AsRegion(rgn);
  if (!cv.dc || !r) return FALSE;
  pixman_region32_t area;
  DeviceRegion(cv, r, &area);
  // 0x55 inverts the destination and doesn't involve the pattern, so no brush is needed. Inverting
  // the same region again restores it.
  PaintArea(cv, &area, nullptr, 0x55);
  pixman_region32_fini(&area);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
  Canvas cv(hdc);
  Region* r = AsRegion(rgn);
  Brush* b = AsBrush(brush);
  if (!cv.dc || !r || !b) return FALSE;
  pixman_region32_t area, inner, tmp;
  DeviceRegion(cv, r, &area);
  pixman_region32_init(&inner);
  pixman_region32_init(&tmp);
  pixman_region32_copy(&inner, &area);
  // The frame is what the region loses when shrunk by w horizontally and h vertically.
  for (int dx = -w; dx <= w; dx += std::max(1, w)) {
    // The offsets run -w, 0, w. With w = 0 the step is forced to 1, so the loop ends after the
    // single offset 0 and that direction adds no frame.
    pixman_region32_copy(&tmp, &area);
    pixman_region32_translate(&tmp, dx, 0);
    pixman_region32_intersect(&inner, &inner, &tmp);
  }
  for (int dy = -h; dy <= h; dy += std::max(1, h)) {
    pixman_region32_copy(&tmp, &area);
    pixman_region32_translate(&tmp, 0, dy);
    pixman_region32_intersect(&inner, &inner, &tmp);
  }
  // What survived all the shifts is the interior; subtracting it leaves the frame, reusing area
  // for the result.
  pixman_region32_subtract(&area, &area, &inner);
  PaintArea(cv, &area, b, 0xF0);
  pixman_region32_fini(&area);
  pixman_region32_fini(&inner);
  pixman_region32_fini(&tmp);
  return TRUE;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Brush* b = AsBrush(brush);
  Canvas cv(hdc);
  if (!cv.dc || !rect || !b) return FALSE;
  RECT d = ToDeviceRect(cv, *rect);
  if (d.right <= d.left || d.bottom <= d.top) return TRUE;
  pixman_region32_t area, inner;
  InitRectRegion(&area, d.left, d.top, d.right, d.bottom);
  // For a rectangle less than 3 pixels wide or high this is empty, so the subtraction leaves the
  // whole rectangle painted.
  InitRectRegion(&inner, d.left + 1, d.top + 1, d.right - 1, d.bottom - 1);
  pixman_region32_subtract(&area, &area, &inner);
  PaintArea(cv, &area, b, 0xF0);
  pixman_region32_fini(&area);
  pixman_region32_fini(&inner);
  return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  Canvas cv(hdc);
  if (!cv.dc || !rect) return FALSE;
  RECT d = ToDeviceRect(cv, *rect);
  pixman_region32_t area;
  InitRectRegion(&area, d.left, d.top, d.right, d.bottom);
  PaintArea(cv, &area, nullptr, 0x55);
  pixman_region32_fini(&area);
  return TRUE;
}

// ---- lines ------------------------------------------------------------------------------------------------
BOOL LineTo(HDC hdc, int x, int y) {
  Canvas cv(hdc);
  if (!cv.dc) return FALSE;
  // curPos is kept in logical units and mapped here, so origin changes made after it was set do
  // affect the line.
  POINT a = cv.ToDevice(cv.dc->curPos.x, cv.dc->curPos.y), b = cv.ToDevice(x, y);
  if (cv.ok) DeviceLine(cv, a, b, false, nullptr);
  // The position moves even when there is no surface to draw on, so that later lines start where
  // the caller expects.
  cv.dc->curPos = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  Canvas cv(hdc);
  if (!cv.dc || !pts || count < 2) return FALSE;
  // One counter for the whole polyline, so dashes run on around corners. The current position is
  // neither used nor moved.
  int counter = 0;
  if (cv.ok)
    for (int i = 1; i < count; ++i)
      DeviceLine(cv, cv.ToDevice(pts[i - 1].x, pts[i - 1].y), cv.ToDevice(pts[i].x, pts[i].y), false, &counter);
  return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polylines) {
  if (!pts || !counts) return FALSE;
  for (DWORD i = 0; i < polylines; ++i) {
    // A polyline with fewer than 2 points draws nothing, but its points are still skipped so the
    // next one starts at the right place.
    Polyline(hdc, pts, static_cast<int>(counts[i]));
    pts += counts[i];
  }
  return TRUE;
}

// ---- filled shapes -------------------------------------------------------------------------------------
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Canvas cv(hdc);
  if (!cv.dc) return FALSE;
  RECT d = ToDeviceRect(cv, RECT{left, top, right, bottom});
  if (CurrentPen(cv.dc)->style == PS_NULL) {
    // Without a pen the fill stops one pixel short on the right and bottom.
    --d.right;
    --d.bottom;
  }
  pixman_region32_t shape;
  // The full rectangle is used without CanvasShapeBounds, since a rectangle is a single box and
  // needs no test per pixel.
  InitRectRegion(&shape, d.left, d.top, d.right, d.bottom);
  DrawShape(cv, &shape);
  pixman_region32_fini(&shape);
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h) {
  Canvas cv(hdc);
  if (!cv.dc) return FALSE;
  RECT d = ToDeviceRect(cv, RECT{left, top, right, bottom});
  pixman_region32_t shape;
  // The scan is limited to what can show, but the test uses the full rectangle d, so the corners
  // keep their place and curve.
  ShapeRegion(&shape, CanvasShapeBounds(cv, d), [&](int x, int y) { return InRoundRect(d, w, h, x, y); });
  DrawShape(cv, &shape);
  pixman_region32_fini(&shape);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Canvas cv(hdc);
  if (!cv.dc) return FALSE;
  RECT d = ToDeviceRect(cv, RECT{left, top, right, bottom});
  // As with RoundRect, the bounds are cut and the ellipse is still computed from the whole of d.
  pixman_region32_t shape;
  ShapeRegion(&shape, CanvasShapeBounds(cv, d),
              [&](int x, int y) { return InEllipse(d.left, d.top, d.right, d.bottom, x, y); });
  DrawShape(cv, &shape);
  pixman_region32_fini(&shape);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  Canvas cv(hdc);
  if (!cv.dc || !pts || count < 2) return FALSE;
  std::vector<POINT> dev;
  // Starts inverted, so the first point sets all four sides.
  RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < count; ++i) {
    POINT p = cv.ToDevice(pts[i].x, pts[i].y);
    dev.push_back(p);
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    // The bounds are exclusive on the right and bottom, so 1 is added to take in the pixel of the
    // outermost vertex.
    bounds.right = std::max(bounds.right, p.x + 1);
    bounds.bottom = std::max(bounds.bottom, p.y + 1);
  }
  pixman_region32_t shape;
  ShapeRegion(&shape, CanvasShapeBounds(cv, bounds), [&](int x, int y) { return InPolygon(dev, false, x, y); });
  uint8_t code = Rop2ToRop3(cv.dc->attrs.rop2);
  // The fill comes first and the outline is drawn over it, because the fill leaves out the right
  // and bottom edges that the lines cover.
  PaintArea(cv, &shape, CurrentBrush(cv.dc), code);
  pixman_region32_fini(&shape);
  int counter = 0;
  // The modulo joins the last point to the first. A segment omits its end point, which the next
  // one plots as its start.
  for (size_t i = 0; i < dev.size(); ++i) DeviceLine(cv, dev[i], dev[(i + 1) % dev.size()], false, &counter);
  return TRUE;
}

// ---- pixels --------------------------------------------------------------------------------------------
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Canvas cv(hdc);
  if (!cv.ok) return CLR_INVALID;
  POINT d = cv.ToDevice(x, y);
  int sx = d.x + cv.org.x, sy = d.y + cv.org.y;
  // A clipped or off-surface position is reported as CLR_INVALID, which SetPixelV turns into
  // FALSE.
  if (!cv.Visible(sx, sy)) return CLR_INVALID;
  uint32_t px = cv.Pixel(color);
  // Written directly, so the ROP2 mode has no effect here. The return value is the colour as
  // stored, which can differ from the one asked for.
  cv.Row(sy)[sx] = px;
  return PixelToColor(px);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  Canvas cv(hdc);
  if (!cv.ok) return CLR_INVALID;
  POINT d = cv.ToDevice(x, y);
  int sx = d.x + cv.org.x, sy = d.y + cv.org.y;
  if (!cv.Visible(sx, sy)) return CLR_INVALID;
  // The mask removes bits outside the colour before it is converted back.
  return PixelToColor(cv.Row(sy)[sx] & kWhite);
}

// ---- edges and focus -----------------------------------------------------------------------------------
namespace {

// One ring of an edge: `tl` along the top and left, `br` along the bottom and right; the bottom-right
// colour owns the top-right and bottom-left corners.
void EdgeRing(Canvas& cv, const RECT& r, UINT flags, COLORREF tl, COLORREF br) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Top and left stop one pixel short, which leaves the two shared corners to the bottom and right
  // colours.
  if (flags & BF_TOP) FillSolidRect(cv, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
  if (flags & BF_LEFT) FillSolidRect(cv, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  if (flags & BF_BOTTOM) FillSolidRect(cv, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  if (flags & BF_RIGHT) FillSolidRect(cv, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

}  // namespace

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
  Canvas cv(hdc);
  if (!cv.dc || !rect) return FALSE;
  RECT d = ToDeviceRect(cv, *rect);
  // The two bit groups choose the outer and inner ring separately. A group with neither or both of
  // its bits set matches no single style, and that ring is skipped.
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  auto sys = [](int i) { return static_cast<COLORREF>(GetSysColor(i)); };
  COLORREF otl = 0, obr = 0, itl = 0, ibr = 0;
  if (flags & BF_MONO) {
    otl = obr = sys(COLOR_WINDOWFRAME);
    itl = ibr = sys(COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    otl = obr = sys(COLOR_BTNSHADOW);
    itl = ibr = sys(COLOR_BTNFACE);
  } else {
    bool soft = (flags & BF_SOFT) != 0;
    if (outer == BDR_RAISEDOUTER) {
      otl = soft ? sys(COLOR_BTNHIGHLIGHT) : sys(COLOR_3DLIGHT);
      obr = sys(COLOR_3DDKSHADOW);
    } else if (outer == BDR_SUNKENOUTER) {
      otl = soft ? sys(COLOR_3DDKSHADOW) : sys(COLOR_BTNSHADOW);
      obr = sys(COLOR_BTNHIGHLIGHT);
    }
    if (inner == BDR_RAISEDINNER) {
      itl = soft ? sys(COLOR_3DLIGHT) : sys(COLOR_BTNHIGHLIGHT);
      ibr = sys(COLOR_BTNSHADOW);
    } else if (inner == BDR_SUNKENINNER) {
      itl = soft ? sys(COLOR_BTNSHADOW) : sys(COLOR_3DDKSHADOW);
      ibr = sys(COLOR_3DLIGHT);
    }
  }
  RECT r = d;
  bool hasOuter = outer == BDR_RAISEDOUTER || outer == BDR_SUNKENOUTER;
  bool hasInner = inner == BDR_RAISEDINNER || inner == BDR_SUNKENINNER;
  // Moves in just the sides that were asked for, so an edge without BF_LEFT, for example, keeps
  // its left boundary.
  auto shrink = [&](RECT& x) {
    if (flags & BF_LEFT) ++x.left;
    if (flags & BF_TOP) ++x.top;
    if (flags & BF_RIGHT) --x.right;
    if (flags & BF_BOTTOM) --x.bottom;
  };
  if (cv.ok && hasOuter) EdgeRing(cv, r, flags, otl, obr);
  // Shrinking doesn't depend on cv.ok, so the adjusted rectangle comes out the same whether or not
  // anything could be drawn.
  if (hasOuter) shrink(r);
  if (cv.ok && hasInner) EdgeRing(cv, r, flags, itl, ibr);
  if (hasInner) shrink(r);
  // Fills what remains after the rings, so it must follow both shrink steps.
  if ((flags & BF_MIDDLE) && cv.ok)
    FillSolidRect(cv, r, sys((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  if (flags & BF_ADJUST) {
    RECT& o = *rect;
    // Applies the change in device units to the caller's logical rectangle, which works because
    // the mapping is a pure offset. With both rings on four sides, (0, 0, 100, 20) becomes (2, 2,
    // 98, 18).
    o.left += r.left - d.left;
    o.top += r.top - d.top;
    o.right += r.right - d.right;
    o.bottom += r.bottom - d.bottom;
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  Canvas cv(hdc);
  if (!cv.dc || !rect) return FALSE;
  if (!cv.ok) return TRUE;
  RECT d = ToDeviceRect(cv, *rect);
  if (d.right <= d.left || d.bottom <= d.top) return TRUE;
  // Every other pixel of the frame, XORed with white, so a second call restores the pixels.
  auto dot = [&](int x, int y) {
    // The checkerboard is tied to device coordinates, not to the rectangle's corner, so
    // neighbouring focus frames share one pattern.
    if (((x + y) & 1) == 0) PutPixel(cv, x, y, kWhite, 0x5A);
  };
  for (int x = d.left; x < d.right; ++x) {
    dot(x, d.top);
    // For a frame one pixel high both rows coincide, and a second XOR would erase the first. The
    // width test below does the same for columns.
    if (d.bottom - 1 > d.top) dot(x, d.bottom - 1);
  }
  // Starts and ends one row in, because the corners were plotted by the horizontal loop.
  for (int y = d.top + 1; y < d.bottom - 1; ++y) {
    dot(d.left, y);
    if (d.right - 1 > d.left) dot(d.right - 1, y);
  }
  return TRUE;
}

// ---- frame controls -------------------------------------------------------------------------------------
namespace {

void FrameGlyph(Canvas& cv, const RECT& r, UINT type, UINT state, COLORREF color) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int cx = r.left + w / 2, cy = r.top + h / 2;
  // Glyph size is a quarter of the shorter side but at least 2; a 16 by 16 face gives 4.
  int s = std::max(2, std::min(w, h) / 4);
  // The glyph moves one pixel down and right to follow the pressed look.
  if (state & DFCS_PUSHED) {
    ++cx;
    ++cy;
  }
  auto hline = [&](int x0, int x1, int y) { FillSolidRect(cv, RECT{x0, y, x1, y + 1}, color); };
  if (type == DFC_SCROLL) {
    UINT kind = state & 0xFF;
    // The size grip is drawn by DrawFrameControl itself and has no glyph here.
    if (kind == DFCS_SCROLLSIZEGRIP) return;
    // A solid triangle pointing the scroll direction.
    for (int i = 0; i < s; ++i) {
      switch (kind) {
        // Row i is 2 * i + 1 pixels wide, so for s = 4 the rows are 1, 3, 5 and 7 wide going down
        // from the tip. The other directions mirror or turn this.
        case DFCS_SCROLLUP: hline(cx - i, cx + i + 1, cy - s / 2 + i); break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX: hline(cx - i, cx + i + 1, cy + s / 2 - i); break;
        case DFCS_SCROLLLEFT: FillSolidRect(cv, RECT{cx - s / 2 + i, cy - i, cx - s / 2 + i + 1, cy + i + 1}, color); break;
        case DFCS_SCROLLRIGHT: FillSolidRect(cv, RECT{cx + s / 2 - i, cy - i, cx + s / 2 - i + 1, cy + i + 1}, color); break;
        default: break;
      }
    }
    return;
  }
  if (type == DFC_CAPTION) {
    UINT kind = state & 0xFF;
    switch (kind) {
      case DFCS_CAPTIONCLOSE:
        for (int i = -s; i <= s; ++i) {
          // The two diagonals of the cross, drawn in pieces two pixels wide for a heavier stroke.
          FillSolidRect(cv, RECT{cx + i, cy + i, cx + i + 2, cy + i + 1}, color);
          FillSolidRect(cv, RECT{cx + i, cy - i, cx + i + 2, cy - i + 1}, color);
        }
        break;
      case DFCS_CAPTIONMIN: FillSolidRect(cv, RECT{cx - s, cy + s - 1, cx + s, cy + s + 1}, color); break;
      case DFCS_CAPTIONMAX:
        FrameSolidRect(cv, RECT{cx - s, cy - s, cx + s + 1, cy + s + 1}, color);
        // A second line under the top border makes the title bar of the window symbol thicker.
        hline(cx - s, cx + s + 1, cy - s + 1);
        break;
      case DFCS_CAPTIONRESTORE:
        // Two frames offset by 2 pixels from each other suggest overlapping windows.
        FrameSolidRect(cv, RECT{cx - s + 2, cy - s, cx + s + 1, cy + s - 1}, color);
        FrameSolidRect(cv, RECT{cx - s, cy - s + 2, cx + s - 1, cy + s + 1}, color);
        break;
      case DFCS_CAPTIONHELP:
        FrameSolidRect(cv, RECT{cx - s / 2, cy - s, cx + s / 2 + 1, cy}, color);
        FillSolidRect(cv, RECT{cx, cy + s - 1, cx + 1, cy + s}, color);
        break;
      default: break;
    }
  }
}

void CheckMark(Canvas& cv, const RECT& r, COLORREF color) {
  int x = r.left + (r.right - r.left) / 2 - 3, y = r.top + (r.bottom - r.top) / 2 - 1;
  for (int i = 0; i < 7; ++i) {
    // Seven columns, three pixels high, start at 0, 1, 2, 1, 0, -1, -2 relative to y: a short
    // stroke down, then a longer one up.
    int dy = i < 3 ? i : 4 - i;
    FillSolidRect(cv, RECT{x + i, y + dy, x + i + 1, y + dy + 3}, color);
  }
}

}  // namespace

BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
  Canvas cv(hdc);
  if (!cv.dc || !rect) return FALSE;
  if (!cv.ok) return TRUE;
  auto sys = [](int i) { return static_cast<COLORREF>(GetSysColor(i)); };
  RECT d = ToDeviceRect(cv, *rect);
  bool inactive = (state & DFCS_INACTIVE) != 0;
  COLORREF ink = inactive ? sys(COLOR_GRAYTEXT) : sys(COLOR_BTNTEXT);
  // The branches run from special to general: radio buttons, check boxes, menu glyphs and the size
  // grip return on their own, and what is left shares the button face further down.
  if (type == DFC_BUTTON && (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK))) {
    int size = std::min(d.right - d.left, d.bottom - d.top);
    // Radio buttons are squared to the shorter side and kept at the top left of the rectangle.
    RECT c{d.left, d.top, d.left + size, d.top + size};
    auto disc = [&](RECT b, COLORREF col) {
      // Filled without an outline and with plain copying, so the DC's pen, brush and ROP2 mode
      // have no influence.
      pixman_region32_t shape;
      ShapeRegion(&shape, CanvasShapeBounds(cv, b),
                  [&](int x, int y) { return InEllipse(b.left, b.top, b.right, b.bottom, x, y); });
      Brush br;
      br.color = col;
      PaintArea(cv, &shape, &br, 0xF0);
      pixman_region32_fini(&shape);
    };
    if (state & DFCS_BUTTONRADIOMASK) {
      // The mask: black where the button is opaque, white around it.
      FillSolidRect(cv, c, kWhite);
      disc(c, 0);
      return TRUE;
    }
    disc(c, (state & DFCS_FLAT) ? sys(COLOR_BTNSHADOW) : sys(COLOR_BTNSHADOW));
    // Painted over the larger disc, leaving a one-pixel rim of it visible.
    disc(RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1},
         (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? sys(COLOR_BTNFACE) : sys(COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
      // The dot covers the middle third: size 13 gives m = 4 and a dot 5 pixels across.
      int m = size / 3;
      disc(RECT{c.left + m, c.top + m, c.right - m, c.bottom - m}, ink);
    }
    return TRUE;
  }
  // A button without the push bit that isn't a radio button is taken as a check box.
  if (type == DFC_BUTTON && (state & DFCS_BUTTONPUSH) == 0) {
    // Check box (two- or three-state).
    int size = std::min(d.right - d.left, d.bottom - d.top);
    RECT c{d.left, d.top, d.left + size, d.top + size};
    RECT inner = c;
    if (state & (DFCS_FLAT | DFCS_MONO)) {
      FrameSolidRect(cv, c, (state & DFCS_MONO) ? sys(COLOR_WINDOWFRAME) : sys(COLOR_BTNSHADOW));
      inner = RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
    } else {
      RECT e = c;
      EdgeRing(cv, e, BF_RECT, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
      // The second ring goes one pixel further in, and the interior starts two pixels from the
      // outside.
      e = RECT{e.left + 1, e.top + 1, e.right - 1, e.bottom - 1};
      EdgeRing(cv, e, BF_RECT, sys(COLOR_3DDKSHADOW), sys(COLOR_3DLIGHT));
      inner = RECT{e.left + 1, e.top + 1, e.right - 1, e.bottom - 1};
    }
    // A checked three-state box gets the grey background of the disabled look, and its mark is
    // drawn in the shadow colour.
    bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) || ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
    FillSolidRect(cv, inner, grey ? sys(COLOR_BTNFACE) : sys(COLOR_WINDOW));
    if (state & DFCS_CHECKED) CheckMark(cv, inner, (state & DFCS_BUTTON3STATE) ? sys(COLOR_BTNSHADOW) : ink);
    return TRUE;
  }
  if (type == DFC_MENU) {
    // Menu glyphs are black on white and don't use system colours. With DFCS_TRANSPARENT the
    // existing background stays.
    if (!(state & DFCS_TRANSPARENT)) FillSolidRect(cv, d, kWhite);
    if ((state & 0xFF) == DFCS_MENUCHECK) CheckMark(cv, d, 0);
    else if ((state & 0xFF) == DFCS_MENUBULLET) {
      int cx = (d.left + d.right) / 2, cy = (d.top + d.bottom) / 2;
      FillSolidRect(cv, RECT{cx - 2, cy - 2, cx + 2, cy + 2}, 0);
    } else {
      // Kinds other than check and bullet get the right-pointing arrow, borrowed from the scroll
      // glyphs.
      FrameGlyph(cv, d, DFC_SCROLL, DFCS_SCROLLRIGHT, 0);
    }
    return TRUE;
  }
  // Push buttons, scroll arrows and caption buttons share the button face.
  if (type == DFC_SCROLL && (state & 0xFF) == DFCS_SCROLLSIZEGRIP) {
    if (!(state & DFCS_TRANSPARENT)) FillSolidRect(cv, d, sys(COLOR_BTNFACE));
    for (int i = 0; i < 3; ++i) {
      // The three ridges start 2, 6 and 10 pixels from the corner; each has a shadow line and a
      // highlight line next to it.
      int o = 4 * i + 2;
      for (int k = 0; k < 2; ++k) {
        POINT a{d.right - 1, d.bottom - o - 1 - k}, b{d.right - o - 1 - k, d.bottom - 1};
        COLORREF col = k == 0 ? sys(COLOR_BTNSHADOW) : sys(COLOR_BTNHIGHLIGHT);
        // Steps left and down together from the right edge until it meets the bottom row, so a
        // line has o + k + 1 pixels.
        for (int t = 0; a.x - t >= b.x; ++t) FillSolidRect(cv, RECT{a.x - t, a.y + t, a.x - t + 1, a.y + t + 1}, col);
      }
    }
    return TRUE;
  }
  // face shrinks with the rings drawn below, so the fill afterwards covers just the part inside
  // the border. Flat takes precedence over mono, and mono over pushed.
  RECT face = d;
  if (state & DFCS_FLAT) {
    FrameSolidRect(cv, face, sys(COLOR_BTNSHADOW));
    face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  } else if (state & DFCS_MONO) {
    FrameSolidRect(cv, face, sys(COLOR_WINDOWFRAME));
    face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  } else if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
    // A pushed button gets a sunken double ring, while scroll and caption buttons get a flat
    // shadow frame with a face-coloured ring inside.
    if (type == DFC_BUTTON) {
      EdgeRing(cv, face, BF_RECT, sys(COLOR_3DDKSHADOW), sys(COLOR_BTNHIGHLIGHT));
      face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
      EdgeRing(cv, face, BF_RECT, sys(COLOR_BTNSHADOW), sys(COLOR_3DLIGHT));
    } else {
      FrameSolidRect(cv, face, sys(COLOR_BTNSHADOW));
      face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
      FrameSolidRect(cv, face, sys(COLOR_BTNFACE));
    }
    face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  } else {
    EdgeRing(cv, face, BF_RECT, sys(COLOR_3DLIGHT), sys(COLOR_3DDKSHADOW));
    face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    EdgeRing(cv, face, BF_RECT, sys(COLOR_BTNHIGHLIGHT), sys(COLOR_BTNSHADOW));
    face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  }
  FillSolidRect(cv, face, sys(COLOR_BTNFACE));
  if (type == DFC_SCROLL || type == DFC_CAPTION) {
    // The disabled look is a highlight copy one pixel down and right under a shadow-coloured
    // glyph, so the copy has to be drawn first. The pushed bit is cleared because the copy's
    // rectangle already carries the shift.
    if (inactive) FrameGlyph(cv, RECT{face.left + 1, face.top + 1, face.right + 1, face.bottom + 1}, type, state & ~DFCS_PUSHED,
                        sys(COLOR_BTNHIGHLIGHT));
    FrameGlyph(cv, face, type, state, inactive ? sys(COLOR_BTNSHADOW) : sys(COLOR_BTNTEXT));
  }
  // Reached by push buttons alone, as the other button kinds have returned by now. The 2 pixels
  // match the double border.
  if ((state & DFCS_ADJUSTRECT) && type == DFC_BUTTON) {
    rect->left += 2;
    rect->top += 2;
    rect->right -= 2;
    rect->bottom -= 2;
  }
  return TRUE;
}

// ---- gradients -------------------------------------------------------------------------------------------
BOOL GradientFill(HDC hdc, const TRIVERTEX* v, ULONG nv, const void* mesh, ULONG nMesh, ULONG mode) {
  Canvas cv(hdc);
  if (!cv.dc || !v || !mesh) return FALSE;
  // Only rectangle gradients are handled; other modes, triangles among them, are refused before
  // anything is drawn.
  if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) return FALSE;
  if (!cv.ok) return TRUE;
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < nMesh; ++i) {
    // Checked per rectangle while drawing, so a bad index returns FALSE with the earlier
    // rectangles already painted.
    if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv) return FALSE;
    const TRIVERTEX& a = v[rects[i].UpperLeft];
    const TRIVERTEX& b = v[rects[i].LowerRight];
    RECT d = ToDeviceRect(cv, RECT{a.x, a.y, b.x, b.y});
    bool horz = mode == GRADIENT_FILL_RECT_H;
    int span = horz ? d.right - d.left : d.bottom - d.top;
    // ToDeviceRect sorts the corners, so the colours must be exchanged as well when the vertices
    // come in reverse order along the gradient.
    bool swapped = horz ? a.x > b.x : a.y > b.y;
    const TRIVERTEX& from = swapped ? b : a;
    const TRIVERTEX& to = swapped ? a : b;
    for (int k = 0; k < span; ++k) {
      auto mix = [&](COLOR16 c0, COLOR16 c1) {
        // Uses the high byte of the 16-bit channels. Going from 0 to 0xFF00 over 4 strips gives 0,
        // 63, 127 and 191; the end colour itself isn't reached, since k stops at span - 1.
        return static_cast<BYTE>(((c0 >> 8) * (span - k) + (c1 >> 8) * k) / std::max(span, 1));
      };
      COLORREF c = RGB(mix(from.Red, to.Red), mix(from.Green, to.Green), mix(from.Blue, to.Blue));
      RECT strip = horz ? RECT{d.left + k, d.top, d.left + k + 1, d.bottom} : RECT{d.left, d.top + k, d.right, d.top + k + 1};
      FillSolidRect(cv, strip, c);
    }
  }
  return TRUE;
}

// ---- shaped regions ---------------------------------------------------------------------------------------
namespace {
HRGN WrapRegion(pixman_region32_t* r) {
  // Takes over the caller's region and releases it whatever NewRegion returns, so callers must not
  // use or release it afterwards.
  HRGN h = NewRegion(r);
  pixman_region32_fini(r);
  return h;
}
RECT Normalised(int l, int t, int r, int b) { return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }
}  // namespace

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  RECT d = Normalised(left, top, right, bottom);
  pixman_region32_t shape;
  // There is no canvas to limit the work, so the whole rectangle is scanned and large regions take
  // correspondingly longer.
  ShapeRegion(&shape, d, [&](int x, int y) { return InEllipse(d.left, d.top, d.right, d.bottom, x, y); });
  return WrapRegion(&shape);
}

HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
  RECT d = Normalised(left, top, right, bottom);
  pixman_region32_t shape;
  // Shares the inside test with RoundRect, so a region and a shape drawn with the same numbers
  // cover the same pixels.
  ShapeRegion(&shape, d, [&](int x, int y) { return InRoundRect(d, w, h, x, y); });
  return WrapRegion(&shape);
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  // Fewer than 3 points enclose no area. The caller gets a valid empty region here, not a null
  // handle.
  if (!pts || count < 3) return CreateRectRgn(0, 0, 0, 0);
  std::vector<POINT> p(pts, pts + count);
  RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const POINT& q : p) {
    b.left = std::min(b.left, q.x);
    b.top = std::min(b.top, q.y);
    // No extra pixel is added as in Polygon: the inside test excludes the right and bottom edges,
    // and no outline follows.
    b.right = std::max(b.right, q.x);
    b.bottom = std::max(b.bottom, q.y);
  }
  pixman_region32_t shape;
  // Any mode other than WINDING fills by the even-odd rule, under which the core of a
  // self-crossing star stays open.
  ShapeRegion(&shape, b, [&](int x, int y) { return InPolygon(p, fillMode == WINDING, x, y); });
  return WrapRegion(&shape);
}
