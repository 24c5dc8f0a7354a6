// The native themed painter: theme parts with visual styles on, the standard drawing without them.

#include <string>

#include "cxPainterSupport.h"

using namespace uibase_test;

namespace {

// Fixture for both modes of the painter: a test that wants theme parts calls ThemesOn() before it
// paints or measures anything, and a test that does not call it relies on themes being off at the
// start.
class ThemedPainterTest : public PainterTest {
protected:
  void ThemesOn() {
    winapi::SetThemeActive(true);  // the theme manager's window hears of it
  }
};

// The same accessor serves the tests with themes on and off; its answers follow the current theme
// state, as ControlBorderWidth() shows with 2 in one test and 1 in another.
const TcxWinXPLookAndFeelPainter* XP() { return TcxWinXPLookAndFeelPainter::Instance(); }

// The size is taken from the first surface alone, so the second must be at least as large. The
// tests pass pairs of equal size.
bool SamePixels(const Surface& a, const Surface& b) {
  for (int y = 0; y < a.get()->Height(); ++y)
    for (int x = 0; x < a.get()->Width(); ++x)
      if (a(x, y) != b(x, y)) return false;
  return true;
}

// The part drawn straight through the theme, for comparison.
void DrawRaw(Surface& s, TdxThemedObjectType type, int part, int state, const RECT& r) {
  // The null clip rectangle draws the part over the whole of r, with no painter code in between,
  // which makes the result a fair reference.
  DrawThemeBackground(OpenTheme(type), s.canvas->Handle(), part, state, &r, nullptr);
}

}  // namespace

TEST_F(ThemedPainterTest, WithoutVisualStylesItDrawsAsTheStandardPainter) {
  // Each case is one paint call that runs unchanged on both painters. The lambdas capture nothing,
  // so they convert to the plain function pointer.
  struct Case {
    const char* name;
    void (*paint)(const TcxCustomLookAndFeelPainter*, TcxCanvas*);
  };
  const Case cases[] = {
      {"button", [](auto* p, TcxCanvas* c) { p->PaintButton(c, RECT{0, 0, 40, 20}, "Go", cxbsNormal); }},
      {"check", [](auto* p, TcxCanvas* c) { p->PaintCheckBox(c, RECT{2, 2, 15, 15}, cxbsHot, cbsChecked); }},
      {"header",
       [](auto* p, TcxCanvas* c) {
         p->PaintHeader(c, RECT{0, 0, 40, 20}, RECT{2, 0, 38, 20}, {}, cxBordersAll, cxbsNormal, taLeftJustify,
                        vaCenter, false, false, "H", nullptr, clBtnText, clBtnFace);
       }},
      {"scroll thumb",
       [](auto* p, TcxCanvas* c) { p->PaintScrollBarPart(c, false, RECT{0, 0, 17, 20}, spThumb, cxbsNormal); }},
      {"close", [](auto* p, TcxCanvas* c) { p->PaintSmallCloseButton(c, RECT{0, 0, 16, 14}, cxbsHot); }},
      {"border", [](auto* p, TcxCanvas* c) { p->PaintControlBorder(c, RECT{0, 0, 30, 20}); }},
  };
  for (const Case& k : cases) {
    // Fresh surfaces for each case keep one element's pixels out of the next comparison; 40 x 20
    // holds the largest rectangle in the table.
    Surface a(40, 20), b(40, 20);
    k.paint(XP(), a.canvas);
    k.paint(Standard(), b.canvas);
    EXPECT_TRUE(SamePixels(a, b)) << k.name;
  }
  // With themes off the measures have to fall back together with the drawing, or layouts would
  // reserve theme-sized frames around standard ones. The widths of 2 for control border and button
  // frame are those of the standard painter.
  EXPECT_EQ(XP()->ControlBorderWidth(), 2);
  EXPECT_EQ(XP()->ButtonFrameWidth(cxbsNormal), 2);
  EXPECT_EQ(XP()->CheckFrameWidth(), 2);
  EXPECT_EQ(XP()->HeaderFrameWidth(), 1);
  // Zero means that a caller has to build the tab from fill, frame edges and text, as the picture
  // sheet does.
  EXPECT_EQ(XP()->DrawsWholeTab(false), 0);
  EXPECT_EQ(XP()->ExpandButtonExtent(), 12);
  EXPECT_EQ(XP()->CheckBoxExtent().x, 13);
  // Values that do not depend on the theme.
  EXPECT_EQ(XP()->ButtonCaptionOffset(), 2);
  EXPECT_EQ(XP()->ButtonCaptionPressShift(), 0);
  EXPECT_FALSE(XP()->HeaderDrawCellsFirst());
  EXPECT_FALSE(XP()->FooterDrawCellsFirst());
  EXPECT_EQ(XP()->SortingMarkExtent().x, 7);
  EXPECT_EQ(XP()->PartExtent127().x, 15);
  // The numbers are the Windows push button states: 5 is PBS_DEFAULTED and 4 is PBS_DISABLED.
  EXPECT_EQ(ButtonThemeState(cxbsDefault), 5);
  EXPECT_EQ(ButtonThemeState(cxbsDisabled), 4);
}

TEST_F(ThemedPainterTest, WithVisualStylesItDrawsTheThemeParts) {
  ThemesOn();
  // Pairs a painter call with the theme part, state and rectangle it should come down to. The
  // rectangle is written twice, in the lambda and in r, and both must agree or the pictures differ
  // for no fault of the painter.
  struct Case {
    const char* name;
    void (*paint)(TcxCanvas*);
    TdxThemedObjectType type;
    int part, state;
    RECT r;
  };
  // Captions are empty so that only the part itself is compared. The less obvious mappings are a
  // horizontal spLineDown, which becomes the right arrow, and a disabled header, which is drawn as
  // HIS_NORMAL; its red background colour must not show either.
  const Case cases[] = {
      {"button", [](TcxCanvas* c) { XP()->PaintButton(c, RECT{0, 0, 40, 20}, "", cxbsHot); }, totButton,
       BP_PUSHBUTTON, PBS_HOT, {0, 0, 40, 20}},
      {"checked box", [](TcxCanvas* c) { XP()->PaintCheckBox(c, RECT{2, 2, 15, 15}, cxbsPressed, cbsChecked); },
       totButton, BP_CHECKBOX, CBS_CHECKEDPRESSED, {2, 2, 15, 15}},
      {"drop-down", [](TcxCanvas* c) { XP()->PaintFilterDropDownButton(c, RECT{0, 0, 15, 20}, cxbsDisabled, true); },
       totComboBox, CP_DROPDOWNBUTTON, CBXS_DISABLED, {0, 0, 15, 20}},
      {"close", [](TcxCanvas* c) { XP()->PaintSmallCloseButton(c, RECT{0, 0, 16, 14}, cxbsPressed); }, totWindow,
       WP_SMALLCLOSEBUTTON, 3, {0, 0, 16, 14}},
      {"arrow", [](TcxCanvas* c) { XP()->PaintScrollBarPart(c, true, RECT{0, 0, 17, 17}, spLineDown, cxbsHot); },
       totScrollBar, SBP_ARROWBTN, ABS_RIGHTHOT, {0, 0, 17, 17}},
      {"track", [](TcxCanvas* c) { XP()->PaintScrollBarPart(c, false, RECT{0, 0, 17, 20}, spPageUp, cxbsPressed); },
       totScrollBar, SBP_LOWERTRACKVERT, SCRBS_PRESSED, {0, 0, 17, 20}},
      {"header", [](TcxCanvas* c) {
         XP()->PaintHeader(c, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, {}, cxBordersAll, cxbsDisabled,
                           taLeftJustify, vaCenter, false, false, "", nullptr, clBtnText, clRed);
       }, totHeader, HP_HEADERITEM, HIS_NORMAL, {0, 0, 40, 20}},
  };
  for (const Case& k : cases) {
    Surface a(40, 20), b(40, 20);
    k.paint(a.canvas);
    DrawRaw(b, k.type, k.part, k.state, k.r);
    EXPECT_TRUE(SamePixels(a, b)) << k.name;
  }
  EXPECT_EQ(XP()->CheckFrameWidth(), 0) << "the check box part fills the whole rectangle";
  EXPECT_EQ(XP()->ControlBorderWidth(), 1);
  EXPECT_EQ(XP()->DrawsWholeTab(false), 1);
  EXPECT_EQ(XP()->TabTracksMouse(true), 1);
  RECT c;
  // Since the rectangle starts at 0, the content rectangle's left and top are directly the margins
  // the theme keeps for the frame.
  const RECT hundred{0, 0, 100, 100};
  GetThemeBackgroundContentRect(OpenTheme(totButton), nullptr, BP_PUSHBUTTON, PBS_NORMAL, &hundred, &c);
  EXPECT_EQ(XP()->ButtonFrameWidth(cxbsNormal), c.left);
  GetThemeBackgroundContentRect(OpenTheme(totHeader), nullptr, HP_HEADERITEM, HIS_NORMAL, &hundred, &c);
  // The header has one frame width for both directions, the integer mean of the two margins:
  // margins of 3 and 0 would give 1.
  EXPECT_EQ(XP()->HeaderFrameWidth(), (c.left + c.top) / 2);
  EXPECT_EQ(XP()->HeaderControlSectionFrameWidth(cxbsPressed), XP()->HeaderFrameWidth());
}

TEST_F(ThemedPainterTest, PressedHeaderTextMovesAndIsNeverInverted) {
  ThemesOn();
  // Black text on a theme part lets the ink be found by exact colour. The pictures live on the
  // heap so that two of them can be returned and compared.
  auto paint = [](TcxButtonState state) {
    auto s = std::make_unique<Surface>(60, 20);
    XP()->PaintHeader(s->canvas, RECT{0, 0, 60, 20}, RECT{4, 0, 56, 20}, {}, cxBordersAll, state, taLeftJustify,
                      vaCenter, false, false, "Ab", nullptr, clBlack, clWhite);
    return s;
  };
  auto normal = paint(cxbsNormal), pressed = paint(cxbsPressed);
  // Walks column by column from the left and returns the first one holding pure black, or -1 if
  // there is none. Rows 3 to 16 keep the header's upper and lower edges out of the search.
  auto inkLeft = [](const Surface& s) {
    for (int x = 0; x < 60; ++x)
      for (int y = 3; y < 17; ++y)
        if (s(x, y) == 0) return x;
    return -1;
  };
  // Makes sure there is text to measure, so that the next line compares two real positions.
  ASSERT_GE(inkLeft(*normal), 0);
  EXPECT_EQ(inkLeft(*pressed), inkLeft(*normal) + 1);
  // An inverted red would be cyan, (0, 255, 255). The pixel staying red shows that this call
  // leaves the themed header alone.
  Surface s(10, 10, clRed);
  XP()->PaintHeaderPressed(s.canvas, RECT{0, 0, 10, 10});
  EXPECT_EQ(s(5, 5), Rgb(255, 0, 0));
}

TEST_F(ThemedPainterTest, RightmostHeaderPartFollowsTheScheme) {
  ThemesOn();
  winapi::SetThemeName("C:/Windows/Resources/Themes/Luna/Luna.msstyles", "NormalColor", "NormalSize");
  // The scheme is worked out by the recalculation, so it has to follow the change of theme name;
  // the assertion below stops the test if the scheme was not recognised.
  Office11ColorsRecalc();
  ASSERT_EQ(LunaScheme(), 1);
  auto paint = [](TcxButtonState state, bool last, Surface& s) {
    XP()->PaintHeader(s.canvas, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, {}, cxBordersAll, state, taLeftJustify,
                      vaCenter, false, false, "", nullptr, clBlack, clWhite, nullptr, last);
  };
  Surface last(40, 20), rawRight(40, 20), hot(40, 20), rawItem(40, 20);
  paint(cxbsNormal, true, last);
  DrawRaw(rawRight, totHeader, HP_HEADERITEMRIGHT, HIS_NORMAL, RECT{0, 0, 40, 20});
  EXPECT_TRUE(SamePixels(last, rawRight));
  // The separate right-hand part is expected in the normal state only here: a hot header is drawn
  // with the ordinary item part although it is the last one.
  paint(cxbsHot, true, hot);
  DrawRaw(rawItem, totHeader, HP_HEADERITEM, HIS_HOT, RECT{0, 0, 40, 20});
  EXPECT_TRUE(SamePixels(hot, rawItem));
}

TEST_F(ThemedPainterTest, UnpinnedPinIsThePinnedPictureTurned) {
  ThemesOn();
  Surface pinned(16, 16), unpinned(16, 16);
  // Both pins use the same square, so the turn maps it onto itself. For example, the needle's tip
  // at (2, 7) in the pinned picture lands at (7, 13) in the unpinned one, pointing down.
  XP()->PaintPinButton(pinned.canvas, RECT{0, 0, 16, 16}, cxbsNormal, true, clWhite);
  XP()->PaintPinButton(unpinned.canvas, RECT{0, 0, 16, 16}, cxbsNormal, false, clWhite);
  // A quarter turn counter-clockwise: the pixel (x, y) goes to (y, 15 - x).
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(unpinned(y, 15 - x), pinned(x, y)) << x << "," << y;
}

// The pinned pin lies with its point to the left, as the standard look's pinned picture does (the
// unpinned one is it turned upright): a hollow head with a shaded lower edge, a cross bar and a needle,
// on the background colour; no solid block. In each state the glyph is the same and only the face
// behind it changes.
TEST_F(ThemedPainterTest, PinIsAHeadACrossBarAndANeedle) {
  ThemesOn();
  const uint32_t black = 0x000000u, white = 0xFFFFFFu;
  for (TcxButtonState state : {cxbsNormal, cxbsHot, cxbsPressed}) {
    SCOPED_TRACE(int(state));
    Surface pin(16, 16);
    XP()->PaintPinButton(pin.canvas, RECT{0, 0, 16, 16}, state, true, clWhite);
    struct Px {
      int X, Y;
      bool Black;
    };
    // Head frame (8..13, 5..10), its shaded row 9, the bar on column 8 (3..12), the needle on row 7 (2..7).
    const Px table[] = {{8, 5, true},   {13, 5, true},  {13, 10, true}, {10, 10, true}, {8, 3, true},
                        {8, 12, true},  {2, 7, true},   {7, 7, true},   {10, 7, false}, {11, 6, false},
                        {1, 7, false},  {8, 2, false},  {8, 13, false}, {4, 6, false},  {4, 8, false}};
    for (const Px& p : table) {
      // Glyph pixels must be exactly black, but the others need only differ from it, because the
      // face behind the glyph changes with the state.
      if (p.Black) {
        EXPECT_EQ(pin(p.X, p.Y), black) << p.X << "," << p.Y;
      } else {
        EXPECT_NE(pin(p.X, p.Y), black) << p.X << "," << p.Y;
      }
    }
    EXPECT_EQ(pin(10, 9), 0x707070u) << "the head's shaded edge";
    int dark = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) dark += pin(x, y) == black;
    // Head frame 20 pixels, bar 4 more beyond the head, needle 6: about 30 in all. A solid bar of
    // 16 x 4 would already have 64.
    EXPECT_LT(dark, 50) << "a glyph of lines, not a bar";
    if (state == cxbsNormal) {
      EXPECT_EQ(pin(10, 7), white) << "the normal pin shows the background through its head";
    }
  }
}

// A disabled scroll-bar thumb fades towards its track; only a pressed one darkens.
TEST_F(ThemedPainterTest, DisabledThumbIsLighterThanANormalOneAndUnlikeAPressedOne) {
  ThemesOn();
  // Paints one thumb on its own surface and returns a single face pixel, so states can be compared
  // as plain colours.
  auto thumb = [](TcxButtonState AState, bool AHorizontal) {
    Surface s(30, 30);
    XP()->PaintScrollBarPart(s.canvas, AHorizontal, RECT{0, 0, 30, 30}, spThumb, AState);
    return s(4, 3);  // the face, off the gripper's dots
  };
  // Sum of the three channels, from 0 for black to 765 for white; 0x707070 gives 336. Adding them
  // makes the channel order irrelevant.
  auto lightness = [](uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
  for (bool horizontal : {false, true}) {
    const uint32_t normal = thumb(cxbsNormal, horizontal), disabled = thumb(cxbsDisabled, horizontal),
                   pressed = thumb(cxbsPressed, horizontal);
    EXPECT_GT(lightness(disabled), lightness(normal));
    EXPECT_LT(lightness(pressed), lightness(normal));
    EXPECT_NE(disabled, pressed);
    // The track is sampled at the same pixel as the thumb, in the disabled state, since fading
    // must stop short of the track's own colour.
    Surface track(30, 30);
    XP()->PaintScrollBarPart(track.canvas, horizontal, RECT{0, 0, 30, 30}, spPageUp, cxbsDisabled);
    EXPECT_NE(disabled, track(4, 3)) << "the disabled thumb still shows on its track";
  }
}

TEST_F(ThemedPainterTest, TabsAreWholePartsWithTheSelectedOneReachingLower) {
  ThemesOn();
  // The surfaces are four rows taller than the tabs' rectangle, so a tab that runs over its lower
  // edge would be seen.
  Surface normal(60, 24), selected(60, 24);
  XP()->PaintTab(normal.canvas, RECT{0, 0, 60, 20}, {bLeft, bTop, bRight}, "", cxbsNormal, false, nullptr, clBlack,
                 clWhite);
  XP()->PaintTab(selected.canvas, RECT{0, 0, 60, 20}, {bLeft, bTop, bRight}, "", cxbsPressed, false, nullptr,
                 clBlack, clWhite);
  // The unselected tab is clipped one row shorter.
  // The unselected tab is clipped one row shorter; the selected one's part reaches one row lower.
  EXPECT_NE(normal(30, 18), 0xFFFFFFu);
  EXPECT_EQ(normal(30, 19), 0xFFFFFFu);
  Surface raw(60, 24);
  // The part is laid out 21 rows high but clipped to 20. Its last row, the lower edge of the tab,
  // falls outside the clip, and the selected tab fills rows 0 to 19.
  const RECT part{0, 0, 60, 21}, clip{0, 0, 60, 20};
  DrawThemeBackground(OpenTheme(totTab), raw.canvas->Handle(), TABP_TABITEM, TIS_SELECTED, &part, &clip);
  EXPECT_TRUE(SamePixels(selected, raw));
}
