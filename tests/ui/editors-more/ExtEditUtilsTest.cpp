// The label's small routines: clamped sizes, text flags, text predicates, rotated fonts, painting what lies
// under a control, and the colour-name tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "EditorScreen.h"
#include "forms/ExtCtrls.h"
#include "forms/Graphics.h"
#include "ui/base/cxGraphics.h"
#include "ui/editors-more/cxExtEditUtils.h"
#include "winapi/WinText.h"

// Each pair has one inverted and one proper rectangle: 4 - 10 = -6 is clamped to 0, while 10 - 4
// stays 6. Heights follow the same rule, with 2 - 9 = -7 giving 0.
TEST(ExtEditUtilsTest, ClampedSizesNeverGoNegative) {
  EXPECT_EQ(ClampedRectWidth(RECT{10, 0, 4, 0}), 0);
  EXPECT_EQ(ClampedRectWidth(RECT{4, 0, 10, 0}), 6);
  EXPECT_EQ(ClampedRectHeight(RECT{0, 9, 0, 2}), 0);
  EXPECT_EQ(ClampedRectHeight(RECT{0, 2, 0, 9}), 7);
}

// Runs every case twice with the same inputs; only the fifth argument differs, true asking for
// DrawText flags and false for canvas flags.
TEST(ExtEditUtilsTest, LabelTextFlagsForBothOutputs) {
  struct Case {
    TAlignment H;
    TcxEditVertAlignment V;
    // Accel works in opposite directions in the two outputs: when false it adds DT_NOPREFIX for
    // DrawText, when true it adds tfShowPrefix for the canvas.
    bool Accel, WordWrap, Ellipsis;
    // Zero adds no tab flags. The value 2 in the last case adds the bits 0x40 and 0x80 for
    // DrawText, and tfExpandTabs for the canvas.
    int32_t Tabs;
    // The expected results. Left and top alignment are zero bits in DrawText, so the first case
    // expects plain 0 there, while the canvas form names both alignments.
    uint32_t ForDrawText, ForCanvas;
  };
  const Case cases[] = {
      {taLeftJustify, taTopJustify, true, false, false, 0, 0, tfAlignLeft | tfAlignTop | tfShowPrefix},
      {taLeftJustify, taTopJustify, false, false, false, 0, DT_NOPREFIX, tfAlignLeft | tfAlignTop},
      {taRightJustify, taBottomJustify, true, true, false, 0, DT_RIGHT | DT_BOTTOM | DT_WORDBREAK,
       tfAlignRight | tfAlignBottom | tfShowPrefix | tfWordBreak},
      {taCenter, taVCenter, true, false, true, 2, DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | 0x40 | 0x80,
       tfAlignHCenter | tfAlignVCenter | tfShowPrefix | tfShowEndEllipsis | tfExpandTabs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLabelTextFlags(0, c.H, c.V, c.Accel, true, c.Tabs, c.WordWrap, c.Ellipsis), c.ForDrawText)
        << int(c.H) << " " << int(c.V);
    EXPECT_EQ(GetLabelTextFlags(0, c.H, c.V, c.Accel, false, c.Tabs, c.WordWrap, c.Ellipsis), c.ForCanvas)
        << int(c.H) << " " << int(c.V);
  }
  // Flags given in are kept.
  EXPECT_EQ(GetLabelTextFlags(DT_SINGLELINE, taLeftJustify, taTopJustify, true, true, 0, false, false),
            static_cast<uint32_t>(DT_SINGLELINE));
}

TEST(ExtEditUtilsTest, TextPredicates) {
  // This test has no fixture whose SetUp would choose the format settings, so it sets them itself
  // before reading the separator.
  SetFormatSettings(TFormatSettings::Russian());
  const char separator = FormatSettings().DecimalSeparator;
  // Lets the table be written with points: each one is replaced by the current decimal separator
  // before the float check. "1.2.3" thus gets two separators and must be refused.
  auto local = [&](String s) {
    std::replace(s.begin(), s.end(), '.', separator);
    return s;
  };
  struct Case {
    const char* Text;
    bool Integer, Float;
  };
  // Spaces around a number are accepted, but a lone sign, a sign in the middle and an exponent are
  // not. 2147483648 is one more than the largest 32-bit signed integer, so it passes only as a
  // float.
  const Case cases[] = {
      {"12", true, true},         {" -7 ", true, true},     {"", false, false},       {"   ", false, false},
      {"1-2", false, false},      {"1.5", false, true},     {"-1.5", false, true},    {".5", false, true},
      {"1.2.3", false, false},    {"2147483648", false, true}, {"abc", false, false}, {"1e5", false, false},
      {"-", false, false},
  };
  for (const Case& c : cases) {
    // The integer check gets the text as written in the table; only the float check goes through
    // local.
    EXPECT_EQ(IsIntegerText(c.Text), c.Integer) << c.Text;
    EXPECT_EQ(IsFloatText(local(c.Text)), c.Float) << c.Text;
  }
  // A number beyond the largest double is no float text.
  EXPECT_FALSE(IsFloatText(String(400, '9')));
  // Unassigned and Null both count as empty. A variant that holds something, even the number 0,
  // does not.
  EXPECT_TRUE(IsVarEmpty(Variant()));
  EXPECT_TRUE(IsVarEmpty(Null()));
  EXPECT_FALSE(IsVarEmpty(Variant(0)));
  EXPECT_FALSE(IsVarEmpty(Variant(String())));
}

TEST(ExtEditUtilsTest, ColourNameTables) {
  // The first and last entries pin both ends of each table, so a lost or added name that leaves
  // the count constant out of step shows up here.
  EXPECT_STREQ(WebColorNamesByHue[0], "LightPink");
  EXPECT_STREQ(WebColorNamesByHue[cxWebColorCount - 1], "Black");
  EXPECT_STREQ(WebColorNamesSorted[0], "AliceBlue");
  EXPECT_STREQ(WebColorNamesSorted[cxWebColorCount - 1], "YellowGreen");
  // The order is by byte value, as strcmp compares, so upper case sorts before lower case.
  EXPECT_TRUE(std::is_sorted(std::begin(WebColorNamesSorted), std::end(WebColorNamesSorted),
                             [](const char* a, const char* b) { return std::strcmp(a, b) < 0; }));
  // The same names in both orders.
  std::vector<std::string> byHue(std::begin(WebColorNamesByHue), std::end(WebColorNamesByHue));
  // The copies are std::string, so this sorts by text; sorting the table's char pointers would
  // order them by address. The order agrees with strcmp, which lets the next check compare
  // position by position.
  std::sort(byHue.begin(), byHue.end());
  EXPECT_TRUE(std::equal(byHue.begin(), byHue.end(), std::begin(WebColorNamesSorted)));
  EXPECT_STREQ(HtmlBasicColorNames[15], "Aqua");
  EXPECT_STREQ(SystemColorConstantNames[0], "clBlack");
  EXPECT_STREQ(SystemColorConstantNames[cxSystemColorConstantCount - 1], "clWindowText");
}

// Gives the drawing tests below the headless screen and a form; no units are named beyond those
// every case starts.
class ExtEditScreenTest : public EditorScreenTest {};

// Orientation is in tenths of a degree and the angle is first brought into 0 to 359: 450 becomes
// 90 and gives 900, -90 becomes 270 and gives 2700, and 725 becomes 5 and gives 50.
TEST_F(ExtEditScreenTest, RotatedFontTakesTheAngleModulo360) {
  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(10, 10);
  auto* canvas = New<TcxCanvas>(bmp->Canvas());
  TFont* font = New<TFont>();
  struct Case {
    int32_t Angle, Orientation;
  };
  for (const Case& c : {Case{0, 0}, Case{90, 900}, Case{450, 900}, Case{360, 0}, Case{-90, 2700}, Case{725, 50}}) {
    EXPECT_TRUE(SetRotatedFont(canvas, font, c.Angle));
    // Read from the canvas, because that is where SetRotatedFont puts the turned font.
    EXPECT_EQ(canvas->Font()->Orientation(), c.Orientation) << c.Angle;
  }
  font->Free();
  // Freed before the bitmap, because it wraps the bitmap's own canvas.
  canvas->Free();
  bmp->Free();
}

TEST_F(ExtEditScreenTest, RotatedFontTurnsTheDrawnText) {
  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(120, 120);
  auto* canvas = New<TcxCanvas>(bmp->Canvas());
  TFont* font = New<TFont>();
  font->SetSize(14);
  // Draws the text at the given angle on a white sheet and returns the smallest rectangle around
  // its ink, with right and bottom exclusive.
  auto inkBox = [&](int32_t AAngle) {
    // Starts each call from a clean sheet, so the ink of the upright text cannot count towards the
    // turned one.
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(RECT{0, 0, 120, 120});
    SetRotatedFont(canvas, font, AAngle);
    // Set after SetRotatedFont, which gives the canvas its font, so that the colour applies to the
    // font actually drawn with.
    canvas->Font()->SetColor(clBlack);
    // With a clear brush TextOut leaves the background alone, so only the letters differ from
    // white.
    bmp->Canvas()->Brush()->SetStyle(bsClear);
    // From (40, 80) there are 80 pixels free to the right for the upright text and 80 above for
    // the text turned by 90 degrees, which runs upwards.
    bmp->Canvas()->TextOut(40, 80, "WWWW");
    // Starts inside out, so the first ink pixel replaces all four sides. If nothing were drawn,
    // width and height would both be -1001 and the strict comparisons below would fail.
    RECT box{1000, 1000, -1, -1};
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x)
        if ((bmp->Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          // One past the pixel: ink in columns 40 to 42 gives left 40 and right 43, a width of 3.
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  };
  const RECT upright = inkBox(0), turned = inkBox(90);
  // Upright the text is wider than high; turned by 90 degrees it is higher than wide.
  EXPECT_GT(upright.right - upright.left, upright.bottom - upright.top);
  EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left);
  font->Free();
  canvas->Free();
  bmp->Free();
}

TEST_F(ExtEditScreenTest, ParentBackgroundShowsTheParentAndTheSiblingsBelow) {
  TPanel* panel = New<TPanel>(Form);
  panel->SetParent(Form);
  panel->SetBounds(10, 10, 200, 100);
  // No bevel and no parent background, here and on the two siblings, so the sampled pixels hold
  // the plain panel colour.
  panel->SetBevelOuter(bvNone);
  panel->SetParentBackground(false);
  panel->SetColor(clYellow);
  // A sibling below the control, partly under it.
  TPanel* below = New<TPanel>(Form);
  // The order of the SetParent calls sets the stacking: this panel first, then the control, then
  // the one above. Changing it would change which sibling belongs in the background.
  below->SetParent(panel);
  below->SetBounds(20, 20, 30, 30);
  below->SetBevelOuter(bvNone);
  below->SetParentBackground(false);
  below->SetColor(clRed);
  TPanel* control = New<TPanel>(Form);
  control->SetParent(panel);
  // Covers (40, 30) to (100, 70) in the panel. In the control's own coordinates the lower sibling
  // reaches x 0 to 10 and y 0 to 20, the upper one x 40 to 60 and y 0 to 30.
  control->SetBounds(40, 30, 60, 40);
  // Blue is expected nowhere below: the control's own surface must not get into its background.
  control->SetColor(clBlue);
  // A sibling above the control stays out of the picture.
  TPanel* above = New<TPanel>(Form);
  above->SetParent(panel);
  above->SetBounds(80, 30, 30, 30);
  above->SetBevelOuter(bvNone);
  above->SetParentBackground(false);
  above->SetColor(clLime);
  Idle();

  TBitmap* bmp = New<TBitmap>();
  bmp->SetSize(60, 40);
  // Black is none of the panels' colours, so a pixel that stays black was not painted.
  bmp->Canvas()->Brush()->SetColor(clBlack);
  bmp->Canvas()->FillRect(RECT{0, 0, 60, 40});
  auto* canvas = New<TcxCanvas>(bmp->Canvas());
  // The rectangle is in the control's coordinates, and the bitmap has the control's size, so
  // bitmap point (x, y) stands for panel point (40 + x, 30 + y).
  PaintParentBackground(control, canvas, RECT{0, 0, 60, 40});
  auto at = [&](int x, int y) { return bmp->Canvas()->Pixels(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(5, 5), ColorToRGB(clRed) & 0xFFFFFF);      // the sibling below: (45, 35) in the panel
  EXPECT_EQ(at(30, 30), ColorToRGB(clYellow) & 0xFFFFFF);  // the panel itself
  EXPECT_EQ(at(50, 5), ColorToRGB(clYellow) & 0xFFFFFF);   // the sibling above is left out
  // Only the control's rectangle is painted: a part of it stays as it was.
  bmp->Canvas()->Brush()->SetColor(clBlack);
  bmp->Canvas()->FillRect(RECT{0, 0, 60, 40});
  PaintParentBackground(control, canvas, RECT{0, 0, 10, 10});
  EXPECT_EQ(at(5, 5), ColorToRGB(clRed) & 0xFFFFFF);
  // Outside the 10 by 10 rectangle; a full paint would have made this point yellow, as it lies
  // over the bare panel at (60, 50).
  EXPECT_EQ(at(20, 20), 0u);
  // While the control is painted as a copy nothing happens.
  control->SetControlState(control->ControlState() + csPaintCopy);
  // The brush is still black from the step before. Clearing matters, because (5, 5) was painted
  // red there and could not otherwise show that this call paints nothing.
  bmp->Canvas()->FillRect(RECT{0, 0, 60, 40});
  PaintParentBackground(control, canvas, RECT{0, 0, 60, 40});
  EXPECT_EQ(at(5, 5), 0u);
  // Takes the flag off again, so the control is not left in the paint-copy state when the form is
  // torn down.
  control->SetControlState(control->ControlState() - csPaintCopy);
  canvas->Free();
  bmp->Free();
}
