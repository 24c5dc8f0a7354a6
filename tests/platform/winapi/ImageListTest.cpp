// Image lists, icons and cursors: masks, background colours, selection blends, the disabled look, overlays.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "GdiSupport.h"
#include "winapi/Windows.h"

using namespace gt;
using ImageList = GdiTest;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A strip of two 4×4 images: image 0 red, image 1 blue; the top-left pixel of each is magenta.
HIMAGELIST MakeList() {
  Surface strip(8, 4, kRed);
  RECT right{4, 0, 8, 4};
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(strip.dc, &right, blue);
  DeleteObject(blue);
  SetPixel(strip.dc, 0, 0, kMagenta);
  SetPixel(strip.dc, 4, 0, kMagenta);
  HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2);
  SelectObject(strip.dc, strip.old);  // a bitmap is added while no DC holds it
  EXPECT_EQ(ImageList_AddMasked(il, strip.bmp, kMagenta), 0);
  strip.old = SelectObject(strip.dc, strip.bmp);
  return il;
}

COLORREF Mix(COLORREF a, COLORREF b, unsigned w) {
  auto m = [&](BYTE x, BYTE y) { return static_cast<BYTE>((x * (256 - w) + y * w) >> 8); };
  return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)), m(GetBValue(a), GetBValue(b)));
}

}  // namespace

TEST_F(ImageList, MaskedImagesAndBackgroundColours) {
  HIMAGELIST il = MakeList();
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(il, &cx, &cy);
  EXPECT_EQ(cx, 4);
  Surface s(4, 4, kGreen);
  ImageList_Draw(il, 0, s.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(s.At(0, 0), kGreen);  // no background colour: the mask shows the screen
  EXPECT_EQ(s.At(1, 0), kRed);
  ImageList_SetBkColor(il, kBlue);
  ImageList_Draw(il, 0, s.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(s.At(0, 0), kBlue);
  s.Fill(kGreen);
  ImageList_Draw(il, 0, s.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(s.At(0, 0), kGreen);
  // The mask itself, in the DC's colours: opaque pixels in the text colour, transparent in the background.
  ImageList_Draw(il, 1, s.dc, 0, 0, ILD_MASK);
  EXPECT_EQ(s.At(0, 0), kWhiteC);
  EXPECT_EQ(s.At(2, 2), kBlack);
  // DrawEx with a size draws part of the image.
  s.Fill(kGreen);
  ImageList_DrawEx(il, 1, s.dc, 0, 0, 2, 2, CLR_NONE, CLR_NONE, ILD_NORMAL);
  EXPECT_EQ(s.At(1, 1), kBlue);
  EXPECT_EQ(s.At(2, 2), kGreen);
  EXPECT_FALSE(ImageList_Draw(il, 2, s.dc, 0, 0, ILD_NORMAL));
  ImageList_Destroy(il);
}

TEST_F(ImageList, SelectedFocusedAndDisabledLooks) {
  HIMAGELIST il = MakeList();
  Surface s(4, 4, kGreen);
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  struct Case {
    UINT style;
    DWORD state;
    COLORREF expect;
  } cases[] = {
      {ILD_NORMAL, ILS_NORMAL, kRed},
      {ILD_SELECTED, ILS_NORMAL, Mix(kRed, hl, 128)},
      {ILD_FOCUS, ILS_NORMAL, Mix(kRed, hl, 64)},
      {ILD_NORMAL, ILS_SATURATE, RGB(76, 76, 76)},  // disabled: the grey of the image's brightness
  };
  for (const Case& c : cases) {
    IMAGELISTDRAWPARAMS p{};
    p.cbSize = sizeof p;
    p.himl = il;
    p.i = 0;
    p.hdcDst = s.dc;
    p.rgbBk = CLR_NONE;
    p.rgbFg = CLR_DEFAULT;
    p.fStyle = c.style;
    p.fState = c.state;
    s.Fill(kGreen);
    EXPECT_TRUE(ImageList_DrawIndirect(&p));
    EXPECT_EQ(s.At(2, 2), c.expect) << c.style << "/" << c.state;
    EXPECT_EQ(s.At(0, 0), kGreen);  // the transparent pixel stays transparent in every look
  }
  ImageList_Destroy(il);
}

TEST_F(ImageList, OverlaysAndEditing) {
  HIMAGELIST il = MakeList();
  // A 4×4 overlay that covers only the bottom-right pixel.
  Surface ov(4, 4, kMagenta);
  SetPixel(ov.dc, 3, 3, kGreen);
  SelectObject(ov.dc, ov.old);
  EXPECT_EQ(ImageList_AddMasked(il, ov.bmp, kMagenta), 2);
  ov.old = SelectObject(ov.dc, ov.bmp);
  EXPECT_TRUE(ImageList_SetOverlayImage(il, 2, 1));
  Surface s(4, 4, kWhiteC);
  ImageList_Draw(il, 0, s.dc, 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
  EXPECT_EQ(s.At(3, 3), kGreen);
  EXPECT_EQ(s.At(2, 2), kRed);
  // Removing an image shifts the later ones; the overlay follows its image.
  EXPECT_TRUE(ImageList_Remove(il, 0));
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  s.Fill(kWhiteC);
  ImageList_Draw(il, 0, s.dc, 0, 0, ILD_NORMAL | INDEXTOOVERLAYMASK(1));
  EXPECT_EQ(s.At(2, 2), kBlue);
  EXPECT_EQ(s.At(3, 3), kGreen);
  EXPECT_TRUE(ImageList_SetImageCount(il, 5));
  EXPECT_EQ(ImageList_GetImageCount(il), 5);
  EXPECT_TRUE(ImageList_SetIconSize(il, 8, 8));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  ImageList_Destroy(il);
}

TEST_F(ImageList, IconsRoundTripThroughTheList) {
  // A 4×4 icon: red, with a transparent left column whose image is black.
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
  HBITMAP color = CreateBitmap(4, 4, 1, 32, nullptr);
  uint32_t img[16];
  for (int i = 0; i < 16; ++i) img[i] = (i % 4 == 0) ? 0 : 0x00FF0000;
  SetBitmapBits(color, sizeof img, img);
  WORD maskRows[4] = {0x0080, 0x0080, 0x0080, 0x0080};  // x = 0 transparent
  SetBitmapBits(mask, sizeof maskRows, maskRows);
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  Surface s(4, 4, kGreen);
  // (screen AND mask) XOR image: the transparent column keeps the screen.
  EXPECT_TRUE(DrawIconEx(s.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(s.At(0, 1), kGreen);
  EXPECT_EQ(s.At(1, 1), kRed);
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, back.hbmMask);
  EXPECT_EQ(GetPixel(dc, 0, 0), kWhiteC);
  EXPECT_EQ(GetPixel(dc, 1, 0), kBlack);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);

  HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(il, icon), 0);
  s.Fill(kGreen);
  ImageList_Draw(il, 0, s.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(s.At(0, 2), kGreen);
  EXPECT_EQ(s.At(3, 2), kRed);
  HICON out = ImageList_GetIcon(il, 0, ILD_NORMAL);
  s.Fill(kBlue);
  DrawIcon(s.dc, 0, 0, out);
  EXPECT_EQ(s.At(0, 3), kBlue);
  EXPECT_EQ(s.At(2, 3), kRed);
  DestroyIcon(out);
  ImageList_Destroy(il);
  DestroyIcon(icon);
  DeleteObject(mask);
  DeleteObject(color);
}

// A monochrome cursor made from a mask alone (the AND mask over the image) answers GetIconInfo in that form:
// no colour bitmap, the mask twice as high. Readers of a cursor's picture rely on the image below the mask.
TEST_F(ImageList, MonochromeCursorsKeepTheirTwoHalvesThroughGetIconInfo) {
  HBITMAP halves = CreateBitmap(16, 32, 1, 1, nullptr);
  WORD rows[32];
  for (int y = 0; y < 32; ++y) rows[y] = y < 16 ? (y < 3 ? 0x0000 : 0xFFFF) : (y - 16 < 5 ? 0x00F0 : 0x0000);
  SetBitmapBits(halves, sizeof rows, rows);
  ICONINFO made{FALSE, 2, 1, halves, nullptr};
  HCURSOR cursor = CreateIconIndirect(&made);
  ASSERT_NE(cursor, nullptr);
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(cursor, &back));
  EXPECT_EQ(back.hbmColor, nullptr);
  EXPECT_EQ(back.xHotspot, 2u);
  EXPECT_EQ(back.yHotspot, 1u);
  BITMAP bm{};
  ASSERT_NE(GetObject(back.hbmMask, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 32);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  WORD read[32] = {};
  EXPECT_EQ(GetBitmapBits(back.hbmMask, sizeof read, read), static_cast<LONG>(sizeof read));
  for (int y = 0; y < 32; ++y) EXPECT_EQ(read[y], rows[y]) << "row " << y;
  DeleteObject(back.hbmMask);
  // A cursor with a colour bitmap keeps answering with both bitmaps of its own size.
  ICONINFO coloured{};
  ASSERT_TRUE(GetIconInfo(LoadCursor(nullptr, IDC_ARROW), &coloured));
  EXPECT_NE(coloured.hbmColor, nullptr);
  ASSERT_NE(GetObject(coloured.hbmMask, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmHeight, 32);
  DeleteObject(coloured.hbmMask);
  DeleteObject(coloured.hbmColor);
  DestroyIcon(cursor);
  DeleteObject(halves);
}

TEST_F(ImageList, StockPicturesOfIconsAndCursors) {
  int w = 0, h = 0;
  POINT hot{-1, -1};
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_TRUE(winapi::GetCursorImage(arrow, &w, &h, &hot, nullptr));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(hot.x, 0);
  EXPECT_EQ(hot.y, 0);
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  winapi::GetCursorImage(arrow, &w, &h, &hot, argb.data());
  EXPECT_EQ(argb[0], 0xFF000000u);  // the tip is opaque black
  EXPECT_EQ(argb[31], 0u);          // the far corner is clear
  for (LPCSTR id : {IDC_IBEAM, IDC_HAND, IDC_WAIT, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEALL}) {
    winapi::GetCursorImage(LoadCursor(nullptr, id), &w, &h, &hot, argb.data());
    int ink = 0;
    for (uint32_t p : argb) ink += p == 0xFF000000u;
    EXPECT_GT(ink, 10) << reinterpret_cast<uintptr_t>(id);
    EXPECT_TRUE(hot.x >= 0 && hot.x < 32 && hot.y >= 0 && hot.y < 32);
  }
  Surface s(32, 32, kWhiteC);
  EXPECT_TRUE(DrawIcon(s.dc, 0, 0, LoadIcon(nullptr, IDI_ERROR)));
  EXPECT_EQ(s.At(10, 16), RGB(204, 0, 0));
  EXPECT_EQ(s.At(0, 0), kWhiteC);
}

TEST_F(ImageList, RadioButtonMeasuredFromTheCheckBoxSheet) {
  HBITMAP sheet = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES));
  ASSERT_NE(sheet, nullptr);
  BITMAP bm{};
  GetObject(sheet, sizeof bm, &bm);
  int cw = bm.bmWidth / 4, ch = bm.bmHeight / 3;
  DeleteObject(sheet);
  Surface cell(cw, ch, kBlack);
  RECT r{0, 0, cw, ch};
  DrawFrameControl(cell.dc, &r, DFC_BUTTON, DFCS_BUTTONRADIOMASK | DFCS_CHECKED | DFCS_FLAT);
  int cols = 0;
  for (int x = 0; x < cw; ++x) cols += cell.Col(x, kBlack).find('#') != std::string::npos;
  EXPECT_GT(cols, 8);
  EXPECT_EQ(cell.At(0, 0), kWhiteC);  // outside the circle
  cell.Fill(kBlack);
  DrawFrameControl(cell.dc, &r, DFC_BUTTON, DFCS_BUTTONRADIOIMAGE | DFCS_CHECKED | DFCS_FLAT);
  EXPECT_EQ(cell.At(cw / 2, ch / 2), kBlack);  // the dot
  EXPECT_NE(cell.At(cw / 2, 2), kBlack);       // the body around it
}

// A list's images are at most as large as a window: other sizes are refused when a list is made or resized
// (2^32 pixels, 0 in 32 bits, among them). All images of a list together hold at most 2^26 pixels, counted
// in 64 bits, however they come (a strip, an icon, a count): what would pass it is refused
// before anything is made and the list stays as it was.
TEST_F(ImageList, SizesAndPixelCountsAreBounded) {
  const int m = MaxWindowCoord;
  const struct {
    int cx, cy;
    bool made;
  } sizes[] = {{16, 16, true},         {m, m, true},         {1, 1, true},          {0, 16, false},
               {16, -1, false},        {m + 1, 1, false},    {1, m + 1, false},     {65536, 65536, false},
               {100000, 100000, false}, {INT_MAX, INT_MAX, false}, {INT_MIN, INT_MIN, false}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.cx) + " x " + std::to_string(s.cy));
    HIMAGELIST il = ImageList_Create(s.cx, s.cy, ILC_COLOR32 | ILC_MASK, 4, 4);
    EXPECT_EQ(il != nullptr, s.made);
    if (il) ImageList_Destroy(il);
    HIMAGELIST resized = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    EXPECT_EQ(ImageList_SetIconSize(resized, s.cx, s.cy) != FALSE, s.made);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(resized, &cx, &cy);
    EXPECT_EQ(cx, s.made ? s.cx : 16);
    EXPECT_EQ(cy, s.made ? s.cy : 16);
    ImageList_Destroy(resized);
  }

  Surface picture(16, 16, kRed);
  SelectObject(picture.dc, picture.old);  // a bitmap is added while no DC holds it
  HBITMAP iconMask = CreateBitmap(16, 16, 1, 1, nullptr);
  ICONINFO ii{TRUE, 0, 0, iconMask, picture.bmp};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  // One picture of m × m is 2^30 pixels: more than a list holds, whichever way it comes.
  HIMAGELIST huge = ImageList_Create(m, m, ILC_COLOR32 | ILC_MASK, 4, 4);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(ImageList_Add(huge, picture.bmp, nullptr), -1);
  EXPECT_EQ(ImageList_AddMasked(huge, picture.bmp, kMagenta), -1);
  EXPECT_EQ(ImageList_AddIcon(huge, icon), -1);
  EXPECT_FALSE(ImageList_SetImageCount(huge, 1));
  EXPECT_TRUE(ImageList_SetImageCount(huge, 0));  // as many as it has: nothing to make
  EXPECT_EQ(ImageList_GetImageCount(huge), 0);
  ImageList_Destroy(huge);
  // Sixteen pictures of 2^14 × 2^14 are 2^32 pixels, 0 in 32 bits; a count near the top of its type is refused
  // as well.
  HIMAGELIST wide = ImageList_Create(16384, 16384, ILC_COLOR32, 4, 4);
  EXPECT_FALSE(ImageList_SetImageCount(wide, 16));
  EXPECT_FALSE(ImageList_SetImageCount(wide, UINT32_MAX));
  EXPECT_EQ(ImageList_GetImageCount(wide), 0);
  ImageList_Destroy(wide);
  // A list of 1 × 2^14 holds 4096 images. With 4 in it, a strip that would make 4093 more of a low picture
  // and a count of 4097 are each one too many: the list keeps what it had, and takes an icon after them.
  HIMAGELIST tall = ImageList_Create(1, 16384, ILC_COLOR32, 4, 4);
  HBITMAP four = CreateBitmap(4, 1, 1, 32, nullptr);
  HBITMAP strip = CreateBitmap(4093, 1, 1, 32, nullptr);
  EXPECT_EQ(ImageList_Add(tall, four, nullptr), 0);
  EXPECT_EQ(ImageList_Add(tall, strip, nullptr), -1);
  EXPECT_EQ(ImageList_GetImageCount(tall), 4);
  EXPECT_FALSE(ImageList_SetImageCount(tall, 4097));
  EXPECT_EQ(ImageList_GetImageCount(tall), 4);
  EXPECT_EQ(ImageList_AddIcon(tall, icon), 4);
  EXPECT_EQ(ImageList_GetImageCount(tall), 5);
  ImageList_Destroy(tall);
  DeleteObject(four);
  DeleteObject(strip);
  DestroyIcon(icon);
  DeleteObject(iconMask);
  picture.old = SelectObject(picture.dc, picture.bmp);
}

// Positions and scales are taken wide: an icon far wider than the list's images is scaled down to them, and
// a picture drawn at the ends of the integer range, or from a part of it there, draws what lies on the
// surface and nothing else.
TEST_F(ImageList, WidePositionsAndScales) {
  const int wide = 1 << 21;
  HBITMAP color = CreateBitmap(wide, 1, 1, 32, nullptr);
  HBITMAP mask = CreateBitmap(wide, 1, 1, 1, nullptr);
  std::vector<uint32_t> red(wide, 0x00FF0000);
  SetBitmapBits(color, static_cast<LONG>(red.size() * 4), red.data());
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  HIMAGELIST il = ImageList_Create(4096, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(il, icon), 0);
  Surface s(4096, 1, kGreen);
  ImageList_Draw(il, 0, s.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(s.At(0, 0), kRed);
  EXPECT_EQ(s.At(4095, 0), kRed);
  ImageList_Destroy(il);
  DestroyIcon(icon);
  DeleteObject(color);
  DeleteObject(mask);

  HIMAGELIST list = MakeList();
  Surface t(4, 4, kGreen);
  for (int v : {INT_MAX, INT_MAX - 2, INT_MIN, INT_MIN + 2})
    for (POINT at : {POINT{v, 0}, POINT{0, v}}) {
      SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
      EXPECT_TRUE(ImageList_Draw(list, 0, t.dc, at.x, at.y, ILD_NORMAL));
      IMAGELISTDRAWPARAMS p{};
      p.cbSize = sizeof p;
      p.himl = list;
      p.hdcDst = t.dc;
      p.xBitmap = at.x;
      p.yBitmap = at.y;
      p.rgbBk = CLR_DEFAULT;
      p.rgbFg = CLR_DEFAULT;
      EXPECT_TRUE(ImageList_DrawIndirect(&p));
    }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.At(x, y), kGreen) << x << ", " << y;
  // A part from (1, 1) on, drawn at (0, 0), is the image moved up and left by one.
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof p;
  p.himl = list;
  p.hdcDst = t.dc;
  p.xBitmap = 1;
  p.yBitmap = 1;
  p.rgbBk = CLR_DEFAULT;
  p.rgbFg = CLR_DEFAULT;
  EXPECT_TRUE(ImageList_DrawIndirect(&p));
  EXPECT_EQ(t.At(0, 0), kRed);
  EXPECT_EQ(t.At(3, 3), kGreen);
  ImageList_Destroy(list);
}
