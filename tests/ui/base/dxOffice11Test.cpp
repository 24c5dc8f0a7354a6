/*
 * Checks the shared Office11 colour set and the routines that paint with it, by drawing into small
 * bitmaps and reading single pixels back. The set is counted by its users: Acquire has to come
 * before its brushes and pictures are used, and the last Release drops them. Its colours depend on
 * the system colours and on the active theme, so a case either sets the theme before it acquires
 * the set or calls Office11ColorsRecalc afterwards. The later cases cover gradients, grip dots,
 * arrows and frames, and the last one writes a sample picture.
 */
#include "ui/base/dxOffice11.h"

#include <cstdlib>
#include <vector>

#include "Artifacts.h"
#include "cxGraphicsSupport.h"
#include "forms/PngImage.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxLookAndFeelPainters.h"

using namespace uibase_test;

namespace {

// Only the colour set runs: nothing else holds it.
class Office11Test : public UiBaseTest {
protected:
  // With no other holder, the use count seen in a case comes from its own Acquire calls, and
  // AcquireAndReleaseCountUsers can expect it to fall to 0.
  void StartCaseUnits() override { units_test::StartCaseUnits({&dxOffice11Unit}); }
  // Sets the theme and nothing more. A case that already holds the colour set must call
  // Office11ColorsRecalc after this before it looks at the new colours.
  static void UseLuna(const char* colorName) {
    winapi::SetThemeName("themes/Luna/luna.msstyles", colorName, "NormalSize");
    winapi::SetThemeActive(true);
  }
};

// The widths and colours of the runs of equal pixels along row 0.
struct ColorRun {
  int width;
  uint32_t color;
};
// Neighbouring bands of the same colour merge into one run, so the number of runs equals the
// number of bands only where adjacent bands differ. The widths add up to the bitmap's width.
std::vector<ColorRun> RunsOf(TBitmap* b) {
  std::vector<ColorRun> runs;
  for (int x = 0; x < b->Width(); ++x) {
    uint32_t p = Px(b, x, 0);
    if (runs.empty() || runs.back().color != p)
      runs.push_back({1, p});
    else
      ++runs.back().width;
  }
  return runs;
}

}  // namespace

TEST_F(Office11Test, FallbackColoursFollowTheSystemColours) {
  // Face 212,208,200; window white; shadow 128; highlight 10,36,106 (the fixture's table).
  Office11ColorsAcquire();
  // Scheme 0 stands for everything that is not one of the three Luna schemes; the colours then
  // come from the system colours.
  EXPECT_EQ(LunaScheme(), 0);
  EXPECT_FALSE(IsLunaSchemeActive());
  EXPECT_EQ(Office11MidTonePercent(), 75);
  // Some entries are system colours taken over unchanged: 1 and 62 are the face, 8 and 65 the
  // shadow, 42 the highlight. The numbers hold only for the fixture's table, so a change there
  // means new values here.
  struct Case {
    int number;
    uint32_t expected;
  } cases[] = {
      {1, Rgb(212, 208, 200)},  {2, Rgb(246, 246, 244)},  {3, Rgb(246, 245, 243)},  {4, Rgb(214, 210, 202)},
      {5, Rgb(161, 161, 161)},  {8, Rgb(128, 128, 128)},  {20, Rgb(255, 255, 255)}, {22, Rgb(255, 255, 255)},
      {26, Rgb(214, 210, 202)}, {37, Rgb(226, 225, 224)}, {41, Rgb(183, 191, 212)}, {42, Rgb(10, 36, 106)},
      {45, Rgb(136, 147, 177)}, {46, Rgb(136, 147, 177)}, {48, Rgb(210, 211, 216)}, {49, Rgb(136, 147, 177)},
      {53, Rgb(120, 120, 120)}, {60, Rgb(210, 211, 216)}, {62, Rgb(212, 208, 200)}, {65, Rgb(128, 128, 128)},
  };
  for (const Case& c : cases) EXPECT_EQ(Rgb(Office11Color(c.number)), c.expected) << "colour " << c.number;
  // The value is compared without Rgb, because it must be the symbolic system colour and not the
  // RGB value it has at the moment.
  EXPECT_EQ(Office11Color01(), clBtnFace) << "system colours stay system colours";
  // The number 0 names no colour and gives clNone instead of reading outside the set.
  EXPECT_EQ(Office11Color(0), clNone);
}

TEST_F(Office11Test, SchemeColumnsFollowTheThemesColourName) {
  // The odd spellings are deliberate inputs: the colour name has to match without regard to case.
  // Royale is a name that Luna's schemes do not include, so it falls back to scheme 0 and the
  // system colours even though the Luna file is active.
  struct Case {
    const char* colorName;
    uint8_t scheme;
    uint32_t color01, color39, color13;
    int midTone;
  } cases[] = {
      {"NormalColor", 1, Rgb(158, 190, 245), Rgb(0, 45, 150), Rgb(127, 173, 242), 41},
      {"homestead", 2, Rgb(217, 217, 167), Rgb(117, 141, 94), Rgb(182, 200, 148), 125},
      {"METALLIC", 3, Rgb(215, 215, 229), Rgb(124, 124, 148), Rgb(185, 184, 205), 40},
      {"Royale", 0, Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(192, 192, 192), 75},
  };
  Office11ColorsAcquire();
  for (const Case& c : cases) {
    UseLuna(c.colorName);
    // The set was acquired once before the loop, so each new theme takes effect through this call.
    Office11ColorsRecalc();
    EXPECT_EQ(LunaScheme(), c.scheme) << c.colorName;
    EXPECT_EQ(IsLunaSchemeActive(), c.scheme != 0) << c.colorName;
    EXPECT_EQ(Rgb(Office11Color01()), c.color01) << c.colorName;
    EXPECT_EQ(Rgb(Office11Color39()), c.color39) << c.colorName;
    EXPECT_EQ(Rgb(Office11Color13()), c.color13) << c.colorName;
    EXPECT_EQ(Office11MidTonePercent(), c.midTone) << c.colorName;
  }
  // Another theme file is no Luna scheme, whatever its colour name.
  winapi::SetThemeName("themes/Other/other.msstyles", "NormalColor", "NormalSize");
  // The question goes to the theme directly here, with no recalculation between the change and the
  // answer.
  EXPECT_EQ(DetectLunaScheme(), 0);
  // The Luna names are put back first, so that the switched-off styles alone account for the 0.
  winapi::SetThemeName("themes/Luna/luna.msstyles", "NormalColor", "NormalSize");
  winapi::SetThemeActive(false);
  EXPECT_EQ(DetectLunaScheme(), 0) << "styles off";
}

TEST_F(Office11Test, GroupRowColoursFollowTheScheme) {
  // With styles off the background is the system face, while text and line share the shadow
  // colour; each Luna scheme has three colours of its own.
  struct Case {
    const char* colorName;  // nullptr: styles off
    uint32_t background, text, line;
  } cases[] = {
      {nullptr, Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(128, 128, 128)},
      {"NormalColor", Rgb(190, 218, 251), Rgb(55, 104, 185), Rgb(123, 164, 224)},
      {"HomeStead", Rgb(175, 186, 145), Rgb(115, 137, 84), Rgb(181, 196, 143)},
      {"Metallic", Rgb(229, 229, 235), Rgb(112, 111, 145), Rgb(147, 145, 176)},
  };
  Office11ColorsAcquire();
  for (const Case& c : cases) {
    if (c.colorName)
      UseLuna(c.colorName);
    else
      winapi::SetThemeActive(false);
    Office11ColorsRecalc();
    const char* name = c.colorName ? c.colorName : "styles off";
    EXPECT_EQ(Rgb(Office11GroupBackgroundColor()), c.background) << name;
    EXPECT_EQ(Rgb(Office11GroupTextColor()), c.text) << name;
    EXPECT_EQ(Rgb(Office11GroupLineColor()), c.line) << name;
  }
  // The background is the Office11 painter's group colour.
  EXPECT_EQ(Office11GroupBackgroundColor(), TcxOffice11LookAndFeelPainter::Instance()->DefaultGroupColor());
}

TEST_F(Office11Test, AcquireAndReleaseCountUsers) {
  Office11ColorsAcquire();
  Office11ColorsAcquire();
  // The brushes and the arrow picture exist only while the set has a user, so they are looked at
  // here, between Acquire and the last Release.
  ASSERT_NE(Office11Brush42(), nullptr);
  ASSERT_NE(Office11SubmenuArrowBitmap(), nullptr);
  Office11ColorsRelease();
  ASSERT_NE(Office11Brush42(), nullptr) << "one user still holds the set";
  auto b = MakeBitmap(4, 4);
  RECT r{0, 0, 4, 4};
  // Painting with the brush shows that the handle still works after the first release; a pointer
  // that is merely not null would not prove it.
  FillRect(b->Canvas()->Handle(), &r, Office11Brush42());
  EXPECT_EQ(Px(b.get(), 1, 1), Rgb(Office11Color42()));
  Office11ColorsRelease();
  EXPECT_EQ(Office11Brush42(), nullptr);
  EXPECT_EQ(Office11Brush19(), nullptr);
  EXPECT_EQ(Office11SubmenuArrowBitmap(), nullptr);
  Office11ColorsRelease();  // one release too many changes nothing
  // The count must stop at 0. At -1 the next Acquire would bring it only to 0, as if nobody held
  // the set.
  EXPECT_EQ(Office11ColorsUseCount(), 0);
}

TEST_F(Office11Test, RecalcRemakesTheBrushesOfTheNewScheme) {
  // Acquired before the theme changes, so the first brushes are made from the fallback colours.
  // Colour 39 is grey 128 there and 0, 45, 150 in NormalColor, so only a remade brush can give the
  // expected pixel.
  Office11ColorsAcquire();
  UseLuna("NormalColor");
  Office11ColorsRecalc();
  auto b = MakeBitmap(4, 4);
  RECT r{0, 0, 4, 4};
  // The brush is fetched after the recalculation; a handle kept from before would belong to the
  // old scheme.
  FillRect(b->Canvas()->Handle(), &r, Office11Brush39());
  EXPECT_EQ(Px(b.get(), 0, 0), Rgb(0, 45, 150));
}

TEST_F(Office11Test, SubmenuArrowIsRecolouredToTheScheme) {
  // The theme comes first, so the set is built for NormalColor at once and needs no recalculation.
  UseLuna("NormalColor");
  Office11ColorsAcquire();
  // The picture belongs to the colour set and is not freed here.
  TBitmap* arrow = Office11SubmenuArrowBitmap();
  EXPECT_EQ(Px(arrow, 0, 0), Rgb(255, 0, 255)) << "background stays";
  EXPECT_EQ(Px(arrow, 3, 2), 0u) << "black stays";
  EXPECT_EQ(Px(arrow, 3, 0), Rgb(Office11Color03())) << "the lightest shade takes the first colour";
  EXPECT_EQ(Px(arrow, 3, 10), Rgb(Office11Color04())) << "the darkest the second";
  // The expand pictures fill the painter's extent of 11 pixels, with the sign at their centre.
  for (TBitmap* picture : {Office11ExpandBitmap(), Office11CollapseBitmap()}) {
    // In an extent of 11 the centre pixel is 5, and the bar is tested two pixels to either side of
    // it, at 3 and 7.
    EXPECT_EQ(picture->Width(), 11);
    EXPECT_EQ(picture->Height(), 11);
    EXPECT_EQ(Px(picture, 5, 5), 0u) << "the bar of the sign";
    EXPECT_EQ(Px(picture, 3, 5), 0u);
    EXPECT_EQ(Px(picture, 7, 5), 0u);
  }
  // The pixel two above the centre is what tells the two signs apart.
  EXPECT_EQ(Px(Office11ExpandBitmap(), 5, 3), 0u) << "the plus has its upright";
  EXPECT_NE(Px(Office11CollapseBitmap(), 5, 3), 0u) << "the minus has none";
}

// The number of bands is the width, but at most 256. A width of 1000 gives 1000 / 256 = 3.9, so
// bands are 3 or 4 pixels wide; 300 gives 1.17, so 1 or 2; at 256 and below each pixel has its own
// band.
TEST_F(Office11Test, GradientBandWidths) {
  struct Case {
    int width;
    size_t bands;
    int minWidth, maxWidth;
  } cases[] = {{1000, 256, 3, 4}, {10, 10, 1, 1}, {1, 1, 1, 1}, {256, 256, 1, 1}, {300, 256, 1, 2}};
  for (const Case& c : cases) {
    auto b = MakeBitmap(c.width, 2);
    RECT r{0, 0, c.width, 2};
    FillGradientRect(b->Canvas()->Handle(), r, clBlack, clWhite, true);
    std::vector<ColorRun> runs = RunsOf(b.get());
    // This has to stop the test on a mismatch, since front and back below need at least one run.
    // From black to white up to 256 bands all differ in grey, so none of them merge in RunsOf.
    ASSERT_EQ(runs.size(), c.bands) << c.width;
    for (const ColorRun& run : runs) {
      EXPECT_GE(run.width, c.minWidth) << c.width;
      EXPECT_LE(run.width, c.maxWidth) << c.width;
    }
    EXPECT_EQ(runs.front().color, 0u) << c.width;
    // A single band shows the start colour only, so the end colour is expected from two bands on.
    if (c.bands > 1) {
      EXPECT_EQ(runs.back().color, 0xFFFFFFu) << c.width;
    }
    // GradientColorAt names the colour painted at every position.
    for (int x = 0; x < c.width; ++x)
      ASSERT_EQ(Rgb(GradientColorAt(r, x, clBlack, clWhite, true)), Px(b.get(), x, 0)) << c.width << " at " << x;
  }
}

TEST_F(Office11Test, VerticalGradientAndEqualColours) {
  auto b = MakeBitmap(3, 20);
  FillGradientRect(b->Canvas()->Handle(), RECT{0, 0, 3, 20}, clRed, clBlue, false);
  EXPECT_EQ(Px(b.get(), 1, 0), Rgb(clRed));
  EXPECT_EQ(Px(b.get(), 1, 19), Rgb(clBlue));
  // With equal colours there is nothing to interpolate, but the rectangle must still be filled.
  // Row 10 holds a mix of red and blue from the first call, so a skipped fill would show.
  FillGradientRect(b->Canvas()->Handle(), RECT{0, 0, 3, 20}, clLime, clLime, false);
  EXPECT_EQ(Px(b.get(), 2, 10), Rgb(clLime));
}

TEST_F(Office11Test, MidToneGradientPassesTheMiddleTone) {
  Office11ColorsAcquire();  // other styles: the middle tone sits 75/200 of the way
  auto b = MakeBitmap(10, 1);
  // The rectangle is split at its middle, pixel 5, where the colour must be 200 * 75 / 200 = 75. A
  // plain gradient from 0 to 200 would already be near 111 there.
  FillMidToneGradientRect(b->Canvas()->Handle(), RECT{0, 0, 10, 1}, static_cast<TColor>(RGB(0, 0, 0)),
                          static_cast<TColor>(RGB(200, 200, 200)), true);
  EXPECT_EQ(Px(b.get(), 0, 0), 0u);
  EXPECT_EQ(Px(b.get(), 5, 0), Rgb(75, 75, 75));
  EXPECT_EQ(Px(b.get(), 9, 0), Rgb(200, 200, 200));
  // The two halves must join without a step back. The colours are greys, so comparing the lowest
  // byte is enough.
  for (int x = 1; x < 10; ++x) EXPECT_GE(Px(b.get(), x, 0) & 0xFF, Px(b.get(), x - 1, 0) & 0xFF) << x;
}

TEST_F(Office11Test, GripDotsAlongAVerticalRectangle) {
  Office11ColorsAcquire();
  // The red ground makes the pixels that the dots leave alone recognisable.
  auto b = MakeBitmap(4, 14, clRed);
  DrawOffice11GripDots(b->Canvas()->Handle(), RECT{0, 0, 4, 14}, true);
  // 14 = 3 * 4 + 2: the cells start one pixel down; three dots fit.
  for (int top : {1, 5, 9}) {
    EXPECT_EQ(Px(b.get(), 0, top), Rgb(Office11Color19())) << top;
    EXPECT_EQ(Px(b.get(), 1, top + 1), Rgb(Office11Color19())) << top;
    EXPECT_EQ(Px(b.get(), 2, top + 2), Rgb(Office11Color20())) << top;
    EXPECT_EQ(Px(b.get(), 3, top + 3), Rgb(clRed)) << top;
  }
  EXPECT_EQ(Px(b.get(), 0, 0), Rgb(clRed));
  EXPECT_EQ(Px(b.get(), 0, 13), Rgb(clRed)) << "no fourth dot";
}

TEST_F(Office11Test, ArrowsAreSolidTriangles) {
  Office11ColorsAcquire();
  // A triangle of size n has a base of 2n - 1 pixels and is n pixels deep. Size 3 pointing down
  // gives rows of 5, 3 and 1; size 4 pointing right gives a base 7 pixels high and a longest row
  // of 4.
  struct Case {
    bool down, enabled;
    TColor color;
    const char* rows;  // rows 3..11, columns 3..11 of a 16x16 rectangle; 'x' painted
  } cases[] = {
      {true, true, Office11Color52(),  // width 16: S = 8, size 3
       "........."
       "........."
       "........."
       "..xxxxx.."
       "...xxx..."
       "....x...."
       "........."
       "........."
       "........."},
      {false, false, Office11Color53(),  // height 16: S = 10, size 4; disabled
       "........."
       "...x....."
       "...xx...."
       "...xxx..."
       "...xxxx.."
       "...xxx..."
       "...xx...."
       "...x....."
       "........."},
  };
  for (const Case& c : cases) {
    auto b = MakeBitmap(16, 16);
    DrawOffice11ArrowInRect(b->Canvas()->Handle(), RECT{0, 0, 16, 16}, c.down, c.enabled, false);
    // The string is read row by row, nine characters to a row, and shifted by 3 to its place in
    // the bitmap. Pixels outside this 9 by 9 window are not checked.
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(Px(b.get(), x + 3, y + 3), c.rows[y * 9 + x] == 'x' ? Rgb(c.color) : Rgb(clWhite))
            << (c.down ? "down" : "right") << " at " << x + 3 << "," << y + 3;
  }
  SetSysColor(COLOR_BTNFACE, RGB(255, 255, 255));
  // The ground is black this time, because a white arrow would not show on the default white
  // bitmap.
  auto b = MakeBitmap(16, 16, clBlack);
  DrawOffice11Arrow(b->Canvas()->Handle(), RECT{0, 0, 16, 16}, true, 3, true, true);
  // Pixel 7, 8 is the tip of the downward triangle of size 3, the same spot as in the first
  // pattern above.
  EXPECT_EQ(Px(b.get(), 7, 8), Rgb(clWhite)) << "selected on a white face";
}

TEST_F(Office11Test, FramesAndBlackFaces) {
  Office11ColorsAcquire();
  auto b = MakeBitmap(8, 8);
  FrameOffice11Rect(b->Canvas()->Handle(), RECT{0, 0, 8, 8});
  // One pixel on the border and one in the middle: the frame must leave the inside as it was.
  EXPECT_EQ(Px(b.get(), 0, 4), Rgb(Office11Color42()));
  EXPECT_EQ(Px(b.get(), 4, 4), Rgb(clWhite));
  EXPECT_FALSE(IsBlackBtnFace());
  SetSysColor(COLOR_BTNFACE, RGB(0, 0, 0));
  // A green highlight text makes the case of a black face whose highlight text is not white, and
  // the frame drawn next is expected in that green.
  SetSysColor(COLOR_HIGHLIGHTTEXT, RGB(0, 255, 0));
  EXPECT_TRUE(IsBlackBtnFace());
  EXPECT_TRUE(IsBlackFaceWithoutWhiteText());
  FrameOffice11Rect(b->Canvas()->Handle(), RECT{0, 0, 8, 8});
  EXPECT_EQ(Px(b.get(), 0, 4), Rgb(0, 255, 0));
  SetSysColor(COLOR_BTNFACE, RGB(255, 255, 255));
  EXPECT_TRUE(IsWhiteBtnFace());
}

// A sample of what the Office11 routines and the canvas draw, written as a PNG for a person to look at.
TEST_F(Office11Test, SamplePicture) {
  UseLuna("NormalColor");
  Office11ColorsAcquire();
  auto b = MakeBitmap(240, 120);
  HDC dc = b->Canvas()->Handle();
  // The wrapper draws on the bitmap's own canvas, so its output and that of the routines using dc
  // land in the same picture in call order.
  TcxCanvas* canvas = New<TcxCanvas>(b->Canvas());
  FillGradientRect(dc, RECT{0, 0, 240, 24}, Office11Color03(), Office11Color04(), false);
  // Five buttons, each 20 pixels wide with a gap of 2. Numbers 1 and 2 show the two pairs of fill
  // colours with a frame, and number 4 shows the disabled arrow.
  for (int i = 0; i < 5; ++i) {
    RECT button{30 + i * 22, 4, 50 + i * 22, 20};
    if (i == 1) FillGradientRect(dc, button, Office11Color43(), Office11Color44(), false);
    if (i == 2) FillGradientRect(dc, button, Office11Color45(), Office11Color46(), false);
    if (i == 1 || i == 2) FrameOffice11Rect(dc, button);
    DrawOffice11ArrowInRect(dc, button, true, i != 4, false);
  }
  DrawOffice11GripDots(dc, RECT{4, 3, 8, 21}, true);
  FillMidToneGradientRect(dc, RECT{0, 28, 240, 44}, Office11Color01(), Office11Color12(), false);
  canvas->DrawBitmapGlyph(150, 30, Office11SubmenuArrowBitmap(), true, clNone);
  canvas->Draw(170, 31, Office11ExpandBitmap());
  canvas->Draw(185, 31, Office11CollapseBitmap());
  auto tile = MakeBitmap(6, 6, static_cast<TColor>(RGB(221, 236, 254)));
  tile->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(129, 169, 226)));
  tile->Canvas()->FillRect(RECT{0, 0, 3, 3});
  canvas->FillRect(RECT{4, 50, 60, 90}, tile.get());
  canvas->DrawBevelEdge(RECT{70, 50, 110, 90}, true, true);
  canvas->DrawBevelEdge(RECT{71, 51, 109, 89}, true, false);
  canvas->FrameRect(RECT{120, 50, 160, 90}, Office11Color39(), 2);
  canvas->SetBrushColor(clBtnFace);
  canvas->FillRect(RECT{0, 92, 240, 120});
  canvas->Font()->SetColor(clBlack);
  // A clear brush keeps the text from painting a box over the face colour beneath it.
  canvas->Brush()->SetStyle(bsClear);
  canvas->DrawText("Enabled", RECT{4, 92, 116, 118}, tfAlignLeft | tfAlignVCenter | tfSingleLine);
  canvas->DrawText("Disabled", RECT{120, 92, 236, 118}, tfAlignRight | tfAlignVCenter | tfSingleLine, false);
  // The red bar on top and the blue block at the lower left make the glyph lopsided, so that a
  // turn can be seen. Fuchsia is its background.
  auto glyph = MakeBitmap(12, 12, clFuchsia);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(RECT{2, 2, 10, 6});
  glyph->Canvas()->Brush()->SetColor(clBlue);
  glyph->Canvas()->FillRect(RECT{2, 6, 6, 10});
  canvas->DrawBitmapGlyph(170, 55, glyph.get(), true, clNone);
  canvas->DrawBitmapGlyph(190, 55, glyph.get(), false, clNone);
  // The bitmap itself is turned, so the two upright drawings have to come before this call.
  TcxCanvas::RotateBitmap(glyph.get(), 1);
  canvas->DrawBitmapGlyph(210, 55, glyph.get(), true, clNone);
  // Frees the wrapper only. The bitmap and its dc are still read below, for the pixel checks and
  // the enlargement.
  canvas->Free();

  // The pixels tested are the top and bottom of the first gradient, in a column that the grip dots
  // starting at 4 do not touch. The rest of the picture is left to the eye.
  EXPECT_EQ(Px(b.get(), 0, 0), Rgb(Office11Color03()));
  EXPECT_EQ(Px(b.get(), 0, 23), Rgb(Office11Color04()));
  // Four times the size, so that single pixels can be told apart.
  auto zoom = MakeBitmap(b->Width() * 4, b->Height() * 4);
  StretchBlt(zoom->Canvas()->Handle(), 0, 0, zoom->Width(), zoom->Height(), dc, 0, 0, b->Width(), b->Height(),
             SRCCOPY);
  TPngImage png;
  png.Assign(zoom.get());
  png.SaveToFile(ArtifactPath("ui-base-office11-sample.png"));
}
