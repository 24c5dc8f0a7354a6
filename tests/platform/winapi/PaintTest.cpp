// Painting and the values around it: regions, update regions and WM_PAINT, device contexts and their
// clipping, scrolling, PNG capture, system colours, metrics and the clipboard.

#include <cstdio>
#include <cstring>
#include <fstream>

#include "ScratchFolder.h"
#include "Support.h"
#include "winapi/detail/Gdi.h"
#include "winapi/detail/WmState.h"

using namespace wt;

namespace {

// Each test installs a handler with On or Painter, lets the loop paint with Run, and then reads
// pixels back through headless::Pixel, from a window's client area or, for a null window, from the
// screen. Invalidation is asked for first and happens later: the paint comes when the loop runs or
// UpdateWindow forces it, so what a test checks depends on where Run stands. Tests that draw
// directly take a device context and give it back before they look. Scroll bars follow at the end
// in a fixture of their own, first as numbers, then as pixels and clicks.
class Paint : public WinapiTest {
protected:
  // Pixels read back are 0xRRGGBB, while a COLORREF keeps red in its low byte, so RGB(255, 0, 0)
  // is 0x0000FF. Comparing the two without ColorToPixel would take red for blue.
  static constexpr uint32_t kRed = 0xFF0000;
  static constexpr uint32_t kBlue = 0x0000FF;

  // a window whose WM_PAINT fills everything it may touch with one colour and counts the paints
  void Painter(const std::string& name, COLORREF color, std::vector<RECT>* paints) {
    // Returning false leaves a message to its usual handling; returning true ends it with r as the
    // result. The vector is held by pointer, so it must outlive the last paint.
    On(name, [color, paints](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
      if (m != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (paints) paints->push_back(ps.rcPaint);
      // Far larger than what shows of the windows here, so the clipping of the paint DC and not
      // this rectangle decides which pixels change.
      RECT all{0, 0, 10000, 10000};
      HBRUSH b = CreateSolidBrush(color);
      FillRect(dc, &all, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      r = 0;
      return true;
    });
  }
};

// The sources are two 10 by 10 squares that share (5,5) to (10,10), so each mode gives a different
// area.
TEST_F(Paint, RegionsCombineAsRectangleLists) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int type;
    RECT box;
    POINT in, out;
  };
  // The box alone would not tell the modes apart: for RGN_OR it spans 0 to 15, yet (12,2) lies in
  // neither square, and for RGN_XOR the shared point (7,7) drops out. RGN_DIFF leaves an L whose
  // box is still that of a. RGN_COPY shows that right and bottom are exclusive: (9,9) is in,
  // (10,10) is not.
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 7}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type) << c.mode;
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
  }
  // A copy uses just the first source, so the second may be null. Moved by 5, the copy of
  // (0,0,10,10) covers (5,5,15,15), and equality goes by area, not by handle.
  CombineRgn(d, a, nullptr, RGN_COPY);
  OffsetRgn(d, 5, 5);
  SetRectRgn(a, 5, 5, 15, 15);
  EXPECT_TRUE(EqualRgn(d, a));
  // The probe shares the single pixel (14,14) with the region, the last one inside it.
  RECT probe{14, 14, 20, 20}, away{20, 20, 30, 30};
  EXPECT_TRUE(RectInRegion(d, &probe));
  EXPECT_FALSE(RectInRegion(d, &away));
  // An empty result is reported as NULLREGION, which differs from the zero that means failure.
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  // A deleted handle is no longer valid, so deleting a a second time must fail.
  for (HRGN r : {a, b, d}) EXPECT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(a));
}

TEST_F(Paint, InvalidationsMergeIntoOnePaintPerRegion) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  std::vector<RECT> paints;
  Painter("W", RGB(255, 0, 0), &paints);
  Run();
  ASSERT_EQ(paints.size(), 1u);  // shown windows paint once
  paints.clear();
  // The rectangles do not touch; the update rectangle is the box around both: left and top 10 from
  // r1, right 60 and bottom 70 from r2.
  RECT r1{10, 10, 20, 20}, r2{50, 40, 60, 70};
  InvalidateRect(w, &r1, TRUE);
  InvalidateRect(w, &r2, FALSE);
  RECT upd;
  // Asking does not validate, so the paint is still due afterwards.
  ASSERT_TRUE(GetUpdateRect(w, &upd, FALSE));
  RECT expected{10, 10, 60, 70};
  EXPECT_TRUE(EqualRect(&upd, &expected));
  Run();
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(EqualRect(&paints[0], &expected));
  // BeginPaint validated the region during the last paint, so another run of the loop finds
  // nothing to do.
  Run();
  EXPECT_EQ(paints.size(), 1u);
  ValidateRect(w, nullptr);
  InvalidateRect(w, &r1, FALSE);
  ValidateRect(w, &r1);
  Run();
  EXPECT_EQ(paints.size(), 1u);  // validated before the loop got there
}

TEST_F(Paint, PaintIsClippedToTheUpdateRegion) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
  Painter("W", RGB(0, 0, 255), nullptr);
  Run();
  EXPECT_EQ(headless::Pixel(w, 50, 50), kBlue);
  // The new handler takes over from the blue one under the same name, so red can appear just where
  // the second paint reached.
  Painter("W", RGB(255, 0, 0), nullptr);
  RECT r{20, 20, 30, 30};
  InvalidateRect(w, &r, FALSE);
  Run();
  // The update rectangle runs from 20 up to but not including 30: 20 and 29 turn red, while 19 and
  // 30 keep the blue of the first paint.
  EXPECT_EQ(headless::Pixel(w, 20, 20), kRed);
  EXPECT_EQ(headless::Pixel(w, 29, 29), kRed);
  EXPECT_EQ(headless::Pixel(w, 30, 30), kBlue);
  EXPECT_EQ(headless::Pixel(w, 19, 25), kBlue);
  // The window stands at (10,10), so screen point (30,30) is its own (20,20).
  EXPECT_EQ(headless::Pixel(nullptr, 30, 30), kRed);  // the screen shows the window's pixels
}

// A child far larger than its parent (a stored size at the window system's limit) is asked to paint only
// the part that shows: callers that buffer their painting size the buffer by the paint rectangle.
TEST_F(Paint, PaintRectangleCoversWhatShows) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);
  HWND ch = Make("C", WS_CHILD | WS_VISIBLE, 20, 30, 32767, 32767, p);
  std::vector<RECT> paints;
  Painter("C", RGB(0, 0, 255), &paints);
  Run();
  ASSERT_EQ(paints.size(), 1u);
  // The child starts at (20,30) in a client area of 100 by 80, which leaves 80 by 50 of it in
  // view.
  RECT shown{0, 0, 80, 50};
  EXPECT_TRUE(EqualRect(&paints[0], &shown));
  // The update region itself keeps what was invalidated; only the part that shows is painted.
  paints.clear();
  // far lies inside both, so the union stays equal to both and reaches well past what shows.
  RECT far{1000, 1000, 2000, 2000}, both{70, 40, 2000, 2000};
  InvalidateRect(ch, &both, FALSE);
  InvalidateRect(ch, &far, FALSE);
  RECT upd;
  ASSERT_TRUE(GetUpdateRect(ch, &upd, FALSE));
  EXPECT_TRUE(EqualRect(&upd, &both));
  Run();
  ASSERT_EQ(paints.size(), 1u);
  // The update region from (70,40) to (2000,2000), cut by the 80 by 50 that shows, leaves this 10
  // by 10 corner.
  RECT corner{70, 40, 80, 50};
  EXPECT_TRUE(EqualRect(&paints[0], &corner));
  // The parent's (95,75) is the child's (75,45), inside that corner.
  EXPECT_EQ(headless::Pixel(p, 95, 75), kBlue);
}

TEST_F(Paint, ClipChildrenKeepsTheParentOffItsChildren) {
  struct Case {
    DWORD parentStyle;
    uint32_t underChild;
  };
  // a parent without WS_CLIPCHILDREN paints first and its child repaints on top
  int x = 0;
  // Both cases must end in blue under the child, but by different routes: in the first the parent
  // is clipped away from it, in the second the child paints over the parent's red.
  for (const Case& c : {Case{WS_CLIPCHILDREN, kBlue}, Case{0, kBlue}}) {
    std::string pn = "P" + std::to_string(x), cn = "C" + std::to_string(x);
    HWND p = Make(pn.c_str(), WS_POPUP | WS_VISIBLE | c.parentStyle, x, 300, 100, 100);
    HWND ch = Make(cn.c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, p);
    // The windows are visible already, but their paint waits for the loop, so handlers installed
    // before Run still see the first one.
    Painter(pn, RGB(255, 0, 0), nullptr);
    Painter(cn, RGB(0, 0, 255), nullptr);
    Run();
    EXPECT_EQ(headless::Pixel(p, 15, 15), c.underChild);
    EXPECT_EQ(headless::Pixel(ch, 0, 0), kBlue);
    EXPECT_EQ(headless::Pixel(p, 50, 50), kRed);
    // x gives each round its own window names, and so its own handlers, as well as a place that
    // does not overlap the other's.
    x += 200;
  }
  // a DC of a WS_CLIPCHILDREN parent cannot touch the child
  HWND p = Make("Q", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 200, 0, 100, 100);
  Make("K", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, p);
  Run();
  HDC dc = GetDC(p);
  RECT all{0, 0, 100, 100};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  DeleteObject(red);
  RECT box;
  // The client area less the child's 20 by 20 square is no longer one rectangle, hence
  // COMPLEXREGION.
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  ReleaseDC(p, dc);
  EXPECT_EQ(headless::Pixel(p, 50, 50), kRed);
  EXPECT_NE(headless::Pixel(p, 15, 15), kRed);
}

TEST_F(Paint, WindowRegionsClipDrawingAndTheScreen) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  // The window takes ownership of the region handed over here, so the test must not delete it.
  SetWindowRgn(w, CreateRectRgn(0, 0, 50, 100), TRUE);
  Painter("W", RGB(255, 0, 0), nullptr);
  Run();
  EXPECT_EQ(headless::Pixel(w, 10, 10), kRed);
  EXPECT_NE(headless::Pixel(w, 60, 10), kRed);
  EXPECT_EQ(headless::Pixel(nullptr, 110, 110), kRed);
  // Screen x 160 is x 60 in the window, past the region's edge at 50, so the desktop shows through
  // although the window's rectangle covers the point.
  EXPECT_EQ(headless::Pixel(nullptr, 160, 110), winapi::detail::ColorToPixel(GetSysColor(COLOR_BACKGROUND)));
  // GetWindowRgn fills a region that exists already, so an empty one is made first. The copy
  // belongs to the caller, which deletes it below.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(w, copy), SIMPLEREGION);
  RECT box;
  GetRgnBox(copy, &box);
  EXPECT_EQ(box.right, 50);
  DeleteObject(copy);
}

TEST_F(Paint, BackgroundBrushErasesAndTheFrameIsPaintedOnce) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "Bg";
  // A class may name a system colour instead of a brush, as its index plus one; the offset keeps
  // index 0 from reading as no brush at all.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClass(&wc);
  Log({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT});
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, nullptr, 0, "Bg");
  Run();
  // The erase is logged after the paint because it is sent from within it, when BeginPaint runs.
  EXPECT_EQ(Logged(), (Lines{"W NCPAINT", "W PAINT", "W ERASEBKGND"}));
  EXPECT_EQ(headless::Pixel(w, 5, 5), 0xFFFFFFu);
  uint32_t caption = headless::Pixel(nullptr, 100, 10);
  EXPECT_EQ(caption, winapi::detail::ColorToPixel(GetSysColor(COLOR_ACTIVECAPTION)));
  Clear();
  // With an empty update region this sends nothing.
  UpdateWindow(w);
  EXPECT_TRUE(Logged().empty());
  // FALSE asks for no erasing, so the paint that follows comes without WM_ERASEBKGND.
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);  // paints at once, without the queue
  EXPECT_EQ(Logged(), (Lines{"W PAINT"}));
}

TEST_F(Paint, ScrollWindowMovesPixelsAndInvalidatesWhatItUncovers) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // The first paint must be done before the scroll; otherwise the whole window would still be
  // pending and the update rectangle below would not be the strip alone.
  Run();
  HDC dc = GetDC(w);
  RECT left{0, 0, 50, 100}, right{50, 0, 100, 100};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &left, red);
  FillRect(dc, &right, blue);
  ReleaseDC(w, dc);
  DeleteObject(red);
  DeleteObject(blue);
  RECT upd;
  // Moving everything 10 to the left uncovers x from 90 to 100. The seam between the colours moves
  // from 50 to 40, so 39 is the last red column.
  EXPECT_EQ(ScrollWindowEx(w, -10, 0, nullptr, nullptr, nullptr, &upd, SW_INVALIDATE), SIMPLEREGION);
  RECT expected{90, 0, 100, 100};
  EXPECT_TRUE(EqualRect(&upd, &expected));
  EXPECT_EQ(headless::Pixel(w, 39, 50), kRed);
  EXPECT_EQ(headless::Pixel(w, 40, 50), kBlue);
  // The strip has also joined the window's own update region, where it waits because the loop has
  // not run since.
  RECT pending;
  ASSERT_TRUE(GetUpdateRect(w, &pending, FALSE));
  EXPECT_TRUE(EqualRect(&pending, &expected));
}

TEST_F(Paint, PngCaptureOfAWindowAndOfTheScreen) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Painter("W", RGB(0, 255, 0), nullptr);
  Run();
  scratch::Folder dir("vorn-winapi-png");
  std::string win = dir.File("w.png"), screen = dir.File("s.png");
  ASSERT_TRUE(headless::SavePng(w, win.c_str()));
  ASSERT_TRUE(headless::SavePng(nullptr, screen.c_str()));
  // A PNG opens with an 8-byte signature, then the length and type of its IHDR chunk, 4 bytes
  // each; width and height follow at offsets 16 and 20, most significant byte first.
  auto header = [](const std::string& path, uint32_t* width, uint32_t* height) {
    std::ifstream f(path, std::ios::binary);
    // Zeroed, so a missing or short file fails the signature check instead of comparing stray
    // memory.
    unsigned char b[24] = {};
    f.read(reinterpret_cast<char*>(b), sizeof b);
    *width = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    *height = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0;
  };
  uint32_t ww, wh, sw, sh;
  EXPECT_TRUE(header(win, &ww, &wh));
  EXPECT_TRUE(header(screen, &sw, &sh));
  EXPECT_EQ(ww, 40u);
  EXPECT_EQ(wh, 30u);
  EXPECT_EQ(sw, 800u);
  EXPECT_EQ(sh, 600u);
  // The 40 by 30 window is far from this point, which therefore shows the bare desktop.
  EXPECT_EQ(headless::Pixel(nullptr, 500, 500), winapi::detail::ColorToPixel(GetSysColor(COLOR_BACKGROUND)));
}

// The screen's own pixels are made when something first draws on the screen or reads it, in the colour the
// desktop had when the screen began: a device context of the screen that only answers questions makes none.
TEST_F(Paint, TheScreensPixelsAreMadeWhenFirstDrawnOnInTheColourTheyBeganWith) {
  // Read before SetSysColors below, after which the same call would answer with the new colour.
  const uint32_t began = winapi::detail::ColorToPixel(GetSysColor(COLOR_BACKGROUND));
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(WindowFromDC(screen), GetDesktopWindow());
  EXPECT_EQ(GetNearestColor(screen, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_TRUE(winapi::detail::wm::gWm.desktop->pixels.empty());

  int index = COLOR_BACKGROUND;
  COLORREF later = RGB(9, 8, 7);
  // Changing the colour before the first drawing tells the two possible colours apart: the one of
  // the screen's beginning and the one current when its pixels are made.
  ASSERT_TRUE(SetSysColors(1, &index, &later));
  RECT part{10, 10, 20, 20};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(screen, &part, brush);
  DeleteObject(brush);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(headless::Pixel(nullptr, 15, 15), kRed);
  // Outside the filled part, the starting colour shows and not RGB(9, 8, 7).
  EXPECT_EQ(headless::Pixel(nullptr, 30, 30), began);

  // A screen of another size begins anew, in the desktop's colour of then.
  headless::ResizeScreen(640, 480);
  // Resizing dropped the old pixels; the read below makes new ones, so the red at (15,15) is gone
  // too.
  EXPECT_TRUE(winapi::detail::wm::gWm.desktop->pixels.empty());
  EXPECT_EQ(headless::Pixel(nullptr, 15, 15), winapi::detail::ColorToPixel(later));
}

// A top-level window sized anew keeps the picture it had wherever it still reaches, in its place, and its
// new parts show the unpainted colour until it paints: wider, narrower, taller, shorter, both, back again.
TEST_F(Paint, ASizedWindowKeepsItsPictureWhereItStillReachesAndItsNewPartsAreUnpainted) {
  HWND h = Make("Sized", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
  const uint32_t unpainted = winapi::detail::UnpaintedPixel(winapi::detail::FindWindowObj(h));
  // Gives each position its own value, so a picture that moved is noticed as well as one that was
  // lost: (3,5) becomes 0x800C05. This holds while y stays below 1024 and x below 8192.
  auto mark = [](int x, int y) { return static_cast<uint32_t>(0x800000 | (x << 10) | y); };
  struct Size {
    int w, h;
  };
  // Each size starts from the one before it. After 0 by 0 nothing may survive, so 90 by 70 must be
  // wholly unpainted; the last two steps change an edge by a single pixel.
  const Size sizes[] = {{140, 80}, {60, 80}, {60, 120}, {60, 40}, {150, 100}, {30, 20}, {0, 0}, {90, 70}, {91, 70}, {90, 71}};
  int width = 100, height = 80;
  for (const Size& to : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " to " + std::to_string(to.w) + "x" +
                 std::to_string(to.h));
    winapi::PixelBuffer buf{};
    POINT origin{};
    // An empty window has no pixels to mark.
    if (width > 0 && height > 0) {
      ASSERT_TRUE(winapi::GetWindowBuffer(h, &buf, &origin));
      ASSERT_EQ(buf.width, width);
      // Rows are stride pixels apart, which need not equal the width. Writing to the buffer
      // directly leaves the window's procedure out of it.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) buf.pixels[static_cast<size_t>(y) * buf.stride + x] = mark(x, y);
    }
    // Looked at before the window paints again.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, to.w, to.h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    if (to.w > 0 && to.h > 0) {
      // Fetched again because buf still describes the window at its former size.
      ASSERT_TRUE(winapi::GetWindowBuffer(h, &buf, &origin));
      ASSERT_EQ(buf.width, to.w);
      ASSERT_EQ(buf.height, to.h);
      // Counted, so a failure gives one number instead of a message for each pixel.
      int wrong = 0;
      for (int y = 0; y < to.h; ++y)
        for (int x = 0; x < to.w; ++x)
          wrong += buf.pixels[static_cast<size_t>(y) * buf.stride + x] !=
                   (x < width && y < height ? mark(x, y) : unpainted);
      EXPECT_EQ(wrong, 0);
    }
    width = to.w;
    height = to.h;
  }
  DestroyWindow(h);
}

TEST_F(Paint, SystemColoursChangeWithABroadcast) {
  Make("A", WS_POPUP, 0, 0, 10, 10);
  Make("B", WS_POPUP, 0, 0, 10, 10);
  Log({WM_SYSCOLORCHANGE});
  int index = COLOR_BTNFACE;
  COLORREF color = RGB(1, 2, 3);
  ASSERT_TRUE(SetSysColors(1, &index, &color));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), color);
  // The broadcast goes from the top of the window order down, and B, made last, stands above A.
  EXPECT_EQ(Logged(), (Lines{"B SYSCOLORCHANGE", "A SYSCOLORCHANGE"}));
  auto* brush = winapi::detail::AsBrush(GetSysColorBrush(COLOR_BTNFACE));
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->color, color);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 16);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.right, 800);
  MONITORINFO mi{sizeof mi, {}, {}, 0};
  EXPECT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), &mi));
  EXPECT_EQ(mi.rcMonitor.bottom, 600);
  // The point lies left of the screen, and MONITOR_DEFAULTTONULL asks for null rather than the
  // nearest monitor.
  EXPECT_EQ(MonitorFromPoint(POINT{-10, 10}, MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(Paint, ADisplayChangeReachesTopLevelWindows) {
  Make("A", WS_POPUP, 0, 0, 10, 10);
  std::vector<std::pair<UINT, LPARAM>> seen;
  On("A", [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT&) {
    if (m == WM_DISPLAYCHANGE) seen.emplace_back(m, l);
    // Here the wParam, which names the setting, is stored in the same slot, so one list keeps the
    // order of both messages.
    if (m == WM_SETTINGCHANGE) seen.emplace_back(m, static_cast<LPARAM>(w));
    return false;
  });
  headless::ResizeScreen(1024, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  using P = std::pair<UINT, LPARAM>;
  // The new size travels in the lParam, width in the low word and height in the high one:
  // 0x03000400 for 1024 by 768.
  EXPECT_EQ(seen, (std::vector<P>{{WM_DISPLAYCHANGE, MAKELPARAM(1024, 768)}, {WM_SETTINGCHANGE, SPI_SETWORKAREA}}));
}

TEST_F(Paint, ClipboardKeepsTextAndOffersBothTextFormats) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(a));
  // An open clipboard refuses a second opening, even for the window that holds it.
  EXPECT_FALSE(OpenClipboard(a));
  // Emptying makes the window that opened the clipboard its owner, which GetClipboardOwner still
  // reports after the close.
  ASSERT_TRUE(EmptyClipboard());
  const char text[] = "Журнал";
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(g), text, sizeof text);
  GlobalUnlock(g);
  // From here on the clipboard owns the memory, so the test does not free it.
  EXPECT_EQ(SetClipboardData(CF_TEXT, g), g);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Just CF_TEXT was stored; the Unicode form is offered by conversion.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(GetClipboardOwner(), a);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The memory stays the clipboard's own, so it is read before the clipboard is closed.
  auto* t = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
  EXPECT_STREQ(t, text);
  auto* u = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  EXPECT_EQ(std::u16string(u), u"Журнал");
  CloseClipboard();
}

}  // namespace

namespace {

// The windows here are 200 wide and their vertical bar takes the rightmost 16 pixels, x from 184
// to 200, with a 16-pixel arrow button at each end.
class ScrollBars : public WinapiTest {};

TEST_F(ScrollBars, RangeShowsAndHidesTheBarAndClampsThePosition) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  RECT cr;
  // The position asked for, 500, is cut to the highest one that still fills a page: 99 - 10 + 1 =
  // 90.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 90);  // the last page starts at 90
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &cr);
  EXPECT_EQ(cr.right, 200 - 16);
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof sbi;
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_VSCROLL, &sbi));
  EXPECT_EQ(sbi.rcScrollBar.left, 184);
  EXPECT_EQ(sbi.rcScrollBar.bottom, 100);
  EXPECT_EQ(sbi.rgstate[0], 0u);
  EXPECT_EQ(sbi.dxyLineButton, 16);
  EXPECT_GT(sbi.xyThumbTop, 16);
  // Range 0 to 9 holds ten units, just one page, so the highest position is 0 and nothing can
  // scroll.
  si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);  // everything fits: the bar goes
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &cr);
  EXPECT_EQ(cr.right, 200);
  sbi.cbSize = sizeof sbi;
  GetScrollBarInfo(w, OBJID_VSCROLL, &sbi);
  EXPECT_EQ(sbi.rgstate[0], STATE_SYSTEM_INVISIBLE);
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(w, SB_VERT, &si, TRUE);  // unless asked to stay, disabled
  sbi.cbSize = sizeof sbi;
  GetScrollBarInfo(w, OBJID_VSCROLL, &sbi);
  EXPECT_EQ(sbi.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
}

// The arrow buttons carry their triangle: in the text colour while the bar can scroll, greyed when the
// range leaves nothing to scroll and the bar stays (SIF_DISABLENOSCROLL).
TEST_F(ScrollBars, ArrowButtonsShowTheirTriangleAndGreyWhenNothingScrolls) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  auto count = [&](RECT box, COLORREF c) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) n += headless::Pixel(w, x, y) == c;
    return n;
  };
  const RECT up{184, 0, 200, 16}, down{184, 84, 200, 100};
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  Run();
  EXPECT_GE(count(up, ink), 6);
  EXPECT_GE(count(down, ink), 6);
  // The up triangle points up: its widest row lies below its narrowest.
  auto width = [&](int y) {
    int n = 0;
    for (int x = up.left; x < up.right; ++x) n += headless::Pixel(w, x, y) == ink;
    return n;
  };
  // On the first inked row both are set; later rows move last alone. A triangle one row high would
  // leave them equal and fail the comparison of widths.
  int first = -1, last = -1;
  for (int y = up.top; y < up.bottom; ++y)
    if (width(y)) (first < 0 ? first : last) = y, last = y;
  ASSERT_GE(first, 0);
  EXPECT_LT(width(first), width(last));
  si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  Run();
  EXPECT_EQ(count(up, ink), 0);
  EXPECT_GE(count(up, grey), 6);
}

TEST_F(ScrollBars, ClicksOnArrowsAndTrackBecomeScrollMessages) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  Run();
  std::vector<WORD> codes;
  On("W", [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT&) {
    if (m == WM_VSCROLL) codes.push_back(LOWORD(wp));
    return false;
  });
  // With the position at 0 the thumb sits near the top, so y 5 hits the upper arrow, 195 the lower
  // one, and 150 the track below the thumb, which pages down. Each click closes with SB_ENDSCROLL.
  headless::Click(190, 5);
  headless::Click(190, 195);
  headless::Click(190, 150);
  Run();
  EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);  // the window moves the position itself
}

}  // namespace
