// The label on the headless screen: the depth effect's layer plan, rotated sizes, measuring, painting of the
// effects with real pixels, the caption and value mirror, focus and the accelerator, and a picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "forms/StdCtrls.h"
#include "ui/editors-more/cxLabel.h"

// Runs a table through CalculateLabelLayers and compares the whole plan. Layers are listed
// farthest from the front text first, so extrude at depth 3 towards right and bottom gives {3,3},
// {2,2}, {1,1} with the front at {0,0}. The order matters, because painting in that order lets
// each nearer layer cover the one behind it. A normal effect or a depth of 0 must give no layers
// at all.
TEST(LabelGeometryTest, LayerPlanPerEffectAndOrientation) {
  struct Case {
    TcxLabelEffect Effect;
    TcxLabelOrientation Orientation;
    uint16_t Depth;
    int32_t StyleOffset;
    std::vector<POINT> Layers;
    POINT Front;
  };
  const Case cases[] = {
      // Three layers behind the front text, one pixel apart.
      {cxleExtrude, cxoRightBottom, 3, 0, {{3, 3}, {2, 2}, {1, 1}}, {0, 0}},
      // One copy at the full depth.
      {cxleCool, cxoRightBottom, 4, 0, {{4, 4}}, {0, 0}},
      {cxleFun, cxoRightBottom, 1, 0, {{1, 1}}, {0, 0}},
      // Towards the left and the top the front moves away from the start instead.
      {cxleExtrude, cxoLeftTop, 2, 0, {{0, 0}, {1, 1}}, {2, 2}},
      {cxleExtrude, cxoRight, 2, 0, {{2, 0}, {1, 0}}, {0, 0}},
      {cxleExtrude, cxoBottom, 2, 0, {{0, 2}, {0, 1}}, {0, 0}},
      {cxleCool, cxoLeft, 5, 0, {{0, 0}}, {5, 0}},
      // Raised letters shift the layers by the style offset and give it back afterwards.
      {cxleExtrude, cxoRightBottom, 2, 1, {{3, 3}, {2, 2}}, {0, 0}},
      {cxleNormal, cxoRightBottom, 3, 0, {}, {0, 0}},
      {cxleExtrude, cxoRightBottom, 0, 0, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    // The start point is the origin, so the coordinates in the table are plain offsets from it.
    const TcxLabelLayers plan = CalculateLabelLayers(c.Effect, c.Orientation, c.Depth, c.StyleOffset, POINT{0, 0});
    // The size must match before the loop below indexes plan.Layers by the expected count. A
    // mismatch ends the whole test, so later cases do not run.
    ASSERT_EQ(plan.Layers.size(), c.Layers.size()) << int(c.Effect) << " " << int(c.Orientation);
    for (size_t i = 0; i < c.Layers.size(); ++i) {
      EXPECT_EQ(plan.Layers[i].x, c.Layers[i].x) << int(c.Effect) << " " << int(c.Orientation) << " " << i;
      EXPECT_EQ(plan.Layers[i].y, c.Layers[i].y) << int(c.Effect) << " " << int(c.Orientation) << " " << i;
    }
    EXPECT_EQ(plan.Front.x, c.Front.x) << int(c.Effect) << " " << int(c.Orientation);
    EXPECT_EQ(plan.Front.y, c.Front.y) << int(c.Effect) << " " << int(c.Orientation);
  }
}

TEST(LabelGeometryTest, DepthExtentStyleOffsetAndFading) {
  // Preset to -1 so that an output left unwritten shows up, since 0 is a valid answer for the
  // normal effect.
  int32_t dx = -1, dy = -1;
  LabelDepthExtent(cxleNormal, cxoRightBottom, 5, dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  LabelDepthExtent(cxleCool, cxoTop, 5, dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 5);
  LabelDepthExtent(cxleFun, cxoLeftBottom, 4, dx, dy);
  EXPECT_EQ(dx, 4);
  EXPECT_EQ(dy, 4);
  // The offset depends on both arguments: raised at 8 gives 1, lowered at 12 gives 2, while the
  // outline style gives 0 even at 20.
  EXPECT_EQ(LabelStyleOffset(cxlsRaised, 8), 1);
  EXPECT_EQ(LabelStyleOffset(cxlsLowered, 12), 2);
  EXPECT_EQ(LabelStyleOffset(cxlsOutLine, 20), 0);
  // One fading layer is exactly the shadow colour; layers in between mix per channel.
  EXPECT_EQ(LabelFadingColor(clWhite, clRed, 1, 1), ColorToRGB(clRed));
  // A quarter of the way from black to red 200 (0xC8): 200 * 1 / 4 = 50, which is 0x32. The other
  // two channels are 0 at both ends and stay 0.
  EXPECT_EQ(LabelFadingColor(static_cast<TColor>(0x000000), static_cast<TColor>(0x0000C8), 1, 4),
            static_cast<TColor>(0x000032));
}

TEST(LabelGeometryTest, RotatedBoundingBoxes) {
  struct Case {
    int32_t Angle;
    SIZE Expected;
  };
  const SIZE text{100, 20};
  // The box is |w cos| + |h sin| by |w sin| + |h cos|, rounded to the nearest pixel. At 30 degrees
  // that is 86.6 + 10 = 96.6, so 97, and 50 + 17.3 = 67.3, so 67. Angles outside 0 to 359 wrap:
  // 450 behaves as 90, and -90 yields the same upright box.
  for (const Case& c : {Case{0, {100, 20}}, Case{90, {20, 100}}, Case{450, {20, 100}}, Case{360, {100, 20}},
                        Case{-90, {20, 100}}, Case{180, {100, 20}}, Case{45, {85, 85}}, Case{30, {97, 67}}}) {
    const SIZE box = LabelRotatedSize(text, c.Angle);
    EXPECT_EQ(box.cx, c.Expected.cx) << c.Angle;
    EXPECT_EQ(box.cy, c.Expected.cy) << c.Angle;
  }
}

// Adds to the screen fixture a way to build a label and a way to probe its pixels. Make returns a
// label that has already been through Idle, and InkOf then reads the buffer of its latest
// painting, so a test that changes a property has to call Idle again before measuring ink.
class LabelTest : public EditorScreenTest {
protected:
  // Compares the three colour bytes one by one. The tolerance is inclusive, so 0 demands an exact
  // match.
  static bool Near(COLORREF A, COLORREF B, int ATolerance) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF)) > ATolerance)
        return false;
    return true;
  }
  // The label is created with Form as its owner, which is why the tests do not free it. Position
  // and font are set before the caption, and Idle lets pending work finish before the caller reads
  // sizes or pixels.
  TcxLabel* Make(const char* ACaption, int ALeft, int ATop, int32_t AFontSize = 14) {
    auto* label = New<TcxLabel>(Form);
    label->SetParent(Form);
    label->SetLeft(ALeft);
    label->SetTop(ATop);
    label->Style()->Font()->SetSize(AFontSize);
    label->SetCaption(ACaption);
    Idle();
    return label;
  }
  // The ink of one colour in the picture the label rendered last (its buffer, as it was copied to the screen).
  // Text is smoothed: a pixel within ATolerance on every channel counts.
  static RECT InkOf(TcxLabel* ALabel, TColor AColor, int ATolerance = 0) {
    // Starts inverted so that the first matching pixel sets all four sides. If nothing matches,
    // right stays -1, which is what callers test for. Right and bottom are exclusive: a single
    // pixel at (4,7) gives {4,7,5,8}.
    RECT box{100000, 100000, -1, -1};
    auto* vi = static_cast<TcxCustomLabelViewInfo*>(ALabel->EditViewInfo());
    if (!vi->Buffer) return box;
    // System colours such as clBtnHighlight are indexes, not RGB values, so they must be resolved
    // before channels can be compared.
    const COLORREF want = ColorToRGB(AColor);
    TCanvas* canvas = vi->Buffer->Canvas();
    for (int y = 0; y < vi->Buffer->Height(); ++y)
      for (int x = 0; x < vi->Buffer->Width(); ++x)
        if (Near(ColorToRGB(canvas->Pixels(x, y)), want, ATolerance)) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
};

TEST_F(LabelTest, RegistersItsKindAndMirrorsCaptionAndValue) {
  TcxRegisteredClasses* kinds = GetRegisteredEditProperties();
  const int32_t kind = kinds->IndexOfClass(TcxLabelProperties::StaticClass());
  // A negative index means the class is not registered; stop here, before it is used to look up
  // the description.
  ASSERT_GE(kind, 0);
  EXPECT_EQ(kinds->Descriptions(kind), "Label|Represents a Label");
  TcxLabel* label = Make("Путь", 10, 10);
  EXPECT_EQ(VarToStr(label->EditValue()), "Путь");
  // The mirror works in both directions: the caption was read back as the value above, and now the
  // value sets the caption, with a number turned into its text.
  label->SetEditValue(Variant(String("Папка")));
  EXPECT_EQ(label->Caption(), "Папка");
  label->SetEditValue(Variant(42));
  EXPECT_EQ(label->Caption(), "42");
  EXPECT_FALSE(label->TabStop());
  EXPECT_EQ(label->Properties()->Orientation(), cxoRightBottom);
  EXPECT_EQ(label->Properties()->ShadowedColor(), clGrayText);
  EXPECT_EQ(label->Style()->BorderStyle(), cbsNone);
}

TEST_F(LabelTest, AutoSizeFollowsAFontChange) {
  TcxLabel* label = Make("Папка", 10, 10, 10);
  ASSERT_TRUE(label->AutoSize());
  // The size at font size 10 is the reference for the rest of the test. Returning to that font
  // must restore it exactly, so a label that only ever grows would fail.
  const int32_t width = label->Width(), height = label->Height();
  // A larger font through the style, then through the control's own font, then back.
  label->Style()->Font()->SetSize(24);
  Idle();
  EXPECT_GT(label->Width(), width + 10);
  EXPECT_GT(label->Height(), height + 5);
  const int32_t large = label->Width();
  label->Font()->SetSize(36);
  Idle();
  EXPECT_GT(label->Width(), large);
  label->Style()->Font()->SetSize(10);
  Idle();
  EXPECT_EQ(label->Width(), width);
  EXPECT_EQ(label->Height(), height);
  // A font set after the caption but before the window exists is measured when it comes.
  auto* late = New<TcxLabel>(Form);
  late->SetParent(Form);
  late->SetTop(100);
  late->SetCaption("Папка");
  late->Style()->Font()->SetSize(10);
  Idle();
  EXPECT_EQ(late->Width(), width);
  EXPECT_EQ(late->Height(), height);
  // And one set on a hidden label.
  label->SetVisible(false);
  // The font changes while the label is hidden, so the new size is checked only after it is shown
  // again. It must equal the width measured earlier at size 24.
  label->Style()->Font()->SetSize(24);
  label->SetVisible(true);
  Idle();
  EXPECT_EQ(label->Width(), large);
}

TEST_F(LabelTest, ExtrudeGrowsTheMeasuredSizeByTheDepth) {
  TcxLabel* plain = Make("Глубина", 10, 10);
  TcxLabel* deep = Make("Глубина", 10, 60);
  // Caption and font equal those of the plain label, so any difference in size comes from the
  // effect. The default orientation is right-bottom, hence the depth counts in both width and
  // height.
  deep->Properties()->SetLabelEffect(cxleExtrude);
  deep->Properties()->SetDepth(3);
  Idle();
  EXPECT_EQ(deep->Width() - plain->Width(), 3);
  EXPECT_EQ(deep->Height() - plain->Height(), 3);
  // An empty caption measures as one space, not as nothing.
  TcxLabel* empty = Make("", 10, 110);
  EXPECT_GT(empty->Width(), 0);
  EXPECT_GT(empty->Height(), 2);
  // Turned by 90 degrees the label stands upright.
  TcxLabel* turned = Make("Поворот", 200, 10);
  // Taken before turning: the old width should become the height and the old height the width,
  // give or take 3 pixels.
  const int32_t w = turned->Width(), h = turned->Height();
  turned->Properties()->SetAngle(90);
  Idle();
  EXPECT_GT(turned->Height(), turned->Width());
  EXPECT_NEAR(turned->Height(), w, 3);
  EXPECT_NEAR(turned->Width(), h, 3);
  // 450 is 90 plus a full turn, so the label has to stay upright.
  turned->Properties()->SetAngle(450);
  Idle();
  EXPECT_GT(turned->Height(), turned->Width());
}

TEST_F(LabelTest, ExtrudedLayersLieBehindTheFrontText) {
  TcxLabel* label = Make("ABC", 10, 10);
  label->Style()->SetTextColor(clBlack);
  label->Properties()->SetShadowedColor(clRed);
  label->Properties()->SetLabelEffect(cxleExtrude);
  label->Properties()->SetDepth(3);
  Idle();
  // With zero tolerance only pixels of the pure colour count, so blended edge pixels are left out
  // of both boxes. The farthest layer sits at (3,3), which makes the right and bottom edges differ
  // by exactly the depth.
  const RECT front = InkOf(label, clBlack), shadow = InkOf(label, clRed);
  ASSERT_GE(front.right, 0);
  ASSERT_GE(shadow.right, 0);
  // The shadow reaches three pixels further right and down than the front text.
  EXPECT_EQ(shadow.right - front.right, 3);
  EXPECT_EQ(shadow.bottom - front.bottom, 3);
  // Cool: one copy offset by the whole depth.
  label->Properties()->SetLabelEffect(cxleCool);
  label->Properties()->SetDepth(4);
  Idle();
  const RECT front2 = InkOf(label, clBlack), shadow2 = InkOf(label, clRed);
  EXPECT_EQ(shadow2.right - front2.right, 4);
  EXPECT_EQ(shadow2.bottom - front2.bottom, 4);
}

TEST_F(LabelTest, RaisedLettersDrawTheHighlightFirst) {
  TcxLabel* label = Make("ABC", 10, 10, 8);
  label->Style()->SetTextColor(clBlack);
  label->Properties()->SetLabelStyle(cxlsRaised);
  Idle();
  // The text may be off by 40 per channel so that smoothed letter edges count as ink, while the
  // highlight has to match within 6.
  const RECT text = InkOf(label, clBlack, 40), light = InkOf(label, clBtnHighlight, 6);
  ASSERT_GE(light.right, 0);
  ASSERT_GE(text.right, 0);
  // The highlight peeks out one pixel up and left of the text.
  EXPECT_LT(light.left, text.left);
  EXPECT_LT(light.top, text.top);
  EXPECT_LE(light.right, text.right);
}

TEST_F(LabelTest, GlyphFillsTheLetters) {
  TcxLabel* label = Make("WWW", 10, 10, 20);
  label->Style()->SetTextColor(clBlack);
  TBitmap* glyph = New<TBitmap>();
  glyph->SetSize(4, 4);
  glyph->Canvas()->Brush()->SetColor(clLime);
  glyph->Canvas()->FillRect(RECT{0, 0, 4, 4});
  label->Properties()->SetGlyph(glyph);
  // The bitmap belongs to the test and is gone before Idle runs, so the painting checked below
  // must not depend on this object.
  glyph->Free();
  Idle();
  EXPECT_GE(InkOf(label, clLime).right, 0);
  // The glyph replaces the text colour altogether: no pure black pixel may remain, so the box
  // stays inverted with right at -1.
  EXPECT_LT(InkOf(label, clBlack).right, 0);
}

TEST_F(LabelTest, NeverTakesTheFocusButItsAcceleratorMovesIt) {
  auto* edit = New<TEdit>(Form);
  edit->SetParent(Form);
  edit->SetBounds(10, 100, 100, 21);
  TcxLabel* label = Make("&Папка", 10, 10);
  label->SetFocusControl(edit);
  label->SetFocusControl(label);  // ignored
  EXPECT_EQ(label->FocusControl(), edit);
  Idle();
  POINT p = label->ClientToScreen(POINT{5, 5});
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_FALSE(label->Focused());
  // The message goes straight to the label's window procedure. It carries a lower-case letter
  // while the caption marks an upper-case one, so the match has to ignore case, beyond ASCII too.
  // A result of 1 reports the key as handled.
  TMessage m{CM_DIALOGCHAR, static_cast<WPARAM>(U'п'), 0, 0};
  label->WndProc(m);
  EXPECT_EQ(m.Result, 1);
  Idle();
  EXPECT_TRUE(edit->Focused());
  // Freed ahead of its owner on purpose: the label must drop its reference, or FocusControl would
  // point at a destroyed control.
  edit->Free();
  EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(LabelTest, PictureOfEveryLook) {
  Form->SetBounds(40, 40, 420, 330);
  Form->SetColor(clBtnFace);
  struct Look {
    const char* Caption;
    TcxLabelEffect Effect;
    TcxLabelStyle Style;
    uint16_t Depth;
    int32_t Angle;
  };
  // Order matters: the entry at index 0 is hovered and the one at index 1 is disabled further
  // down, and the last two are the rotated ones with a row of their own.
  const Look looks[] = {{"Обычная", cxleNormal, cxlsNormal, 0, 0},     {"Недоступная", cxleNormal, cxlsNormal, 0, 0},
                        {"Extrude 3", cxleExtrude, cxlsNormal, 3, 0},   {"Cool 4", cxleCool, cxlsNormal, 4, 0},
                        {"Fun 6", cxleFun, cxlsNormal, 6, 0},           {"Raised", cxleNormal, cxlsRaised, 0, 0},
                        {"Lowered", cxleNormal, cxlsLowered, 0, 0},     {"Outline", cxleNormal, cxlsOutLine, 0, 0},
                        {"90°", cxleNormal, cxlsNormal, 0, 90},         {"30°", cxleExtrude, cxlsNormal, 2, 30}};
  std::vector<TcxLabel*> labels;
  // The first eight fill two columns, 190 apart, in rows of 45: index 7 lands at (200,145).
  // Indexes 8 and 9 go to y 190. The bound must match the number of entries in looks.
  for (int i = 0; i < 10; ++i) {
    const Look& look = looks[i];
    TcxLabel* label =
        Make(look.Caption, i < 8 ? 10 + (i % 2) * 190 : 10 + (i - 8) * 190, i < 8 ? 10 + (i / 2) * 45 : 190, 16);
    label->Properties()->SetLabelEffect(look.Effect);
    label->Properties()->SetLabelStyle(look.Style);
    label->Properties()->SetDepth(look.Depth);
    label->Properties()->SetAngle(look.Angle);
    label->Properties()->SetShadowedColor(clNavy);
    labels.push_back(label);
  }
  labels[1]->SetEnabled(false);
  Idle();
  POINT hot = labels[0]->ClientToScreen(POINT{3, 3});
  headless::MouseMove(hot.x, hot.y);
  Idle();
  const std::string path = ArtifactPath("label-looks.png");
  // Only the saving is checked. No pixels are compared, so the picture has to be judged by eye.
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}
