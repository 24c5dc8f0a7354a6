// The group box and the radio group in the native look (the platform's theme switched on) beside the flat
// look: the themed frame through the caption's middle, the theme's caption colour, themed radio glyphs
// stand-alone and in a grid cell, and a picture of both looks.

#include <gtest/gtest.h>

#include <string>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "rtl/ScopeExit.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "ui/editors-more/cxGroupBox.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "winapi/Headless.h"
#include "winapi/UxTheme.h"

namespace {

uint32_t NativeRgb(COLORREF AColor) { return (AColor & 0xFF) << 16 | (AColor & 0xFF00) | (AColor >> 16 & 0xFF); }

// The colour the theme paints in the middle of a radio part of AState (the dot of a chosen one).
uint32_t ThemeRadioCentre(int AState) {
  TBitmap* bitmap = New<TBitmap>();
  ScopeExit free([&] { bitmap->Free(); });
  const SIZE size = TcxRadioButton::NativeRadioGlyphSize();
  bitmap->SetSize(size.cx, size.cy);
  bitmap->Canvas()->Brush()->SetColor(clFuchsia);
  bitmap->Canvas()->FillRect(RECT{0, 0, size.cx, size.cy});
  DrawThemeBackgroundRect(OpenTheme(totButton), bitmap->Canvas()->Handle(), 2, AState, RECT{0, 0, size.cx, size.cy});
  return bitmap->ScanLine(size.cy / 2)[size.cx / 2] & 0xFFFFFF;
}

class NativeGroupsTest : public EditorScreenTest {
protected:
  NativeGroupsTest() : EditorScreenTest({&cxRadioGroupUnit, &cxGroupBoxUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    winapi::SetThemeActive(true);
    Form->SetBounds(20, 20, 520, 330);
    Form->SetColor(clBtnFace);
    Idle();
  }
  void TearDown() override {
    winapi::SetThemeActive(false);
    EditorScreenTest::TearDown();
  }
  template <class T>
  T* Make(const char* ACaption, RECT ABounds, bool ANative) {
    auto* box = New<T>(Form);
    box->SetParent(Form);
    box->SetCaption(ACaption);
    box->SetBounds(ABounds.left, ABounds.top, ABounds.right - ABounds.left, ABounds.bottom - ABounds.top);
    box->Style()->LookAndFeel()->SetKind(lfFlat);
    box->Style()->LookAndFeel()->SetNativeStyle(ANative);
    return box;
  }
  static void FillItems(TcxCustomRadioGroupProperties* AProperties) {
    for (const char* caption : {"Полная копия", "Только данные", "Без проверки"}) AProperties->Items()->Add()->SetCaption(caption);
  }
  static uint32_t ScreenPixel(TControl* AControl, int32_t X, int32_t Y) {
    const POINT p = AControl->ClientToScreen(POINT{X, Y});
    return headless::Pixel(nullptr, p.x, p.y);
  }
};

TEST_F(NativeGroupsTest, TheNativeGroupBoxDrawsTheThemesFrameThroughTheCaptionsMiddle) {
  auto* native = Make<TcxGroupBox>(" Резервирование БД ", RECT{10, 10, 250, 130}, true);
  auto* flat = Make<TcxGroupBox>(" Резервирование БД ", RECT{260, 10, 500, 130}, false);
  Idle();
  EXPECT_TRUE(native->IsNativeStyle());
  EXPECT_FALSE(flat->IsNativeStyle());
  auto* vi = static_cast<TcxGroupBoxViewInfo*>(native->EditViewInfo());
  ASSERT_TRUE(vi->NativeStyle);
  HTHEME theme = OpenTheme(totButton);
  ASSERT_NE(theme, nullptr);
  // The caption takes the theme's text colour of the group-box part.
  COLORREF text = 0;
  ASSERT_EQ(GetThemeColor(theme, 4, 1, TMT_TEXTCOLOR, &text), S_OK);
  EXPECT_EQ(ColorToRGB(vi->TextColor), static_cast<TColor>(text));
  // The themed frame: the theme's part drawn on the box with its top moved down to the caption's middle.
  TBitmap* reference = New<TBitmap>();
  ScopeExit free([&] { reference->Free(); });
  reference->SetSize(native->Width(), native->Height());
  reference->Canvas()->Brush()->SetColor(clFuchsia);
  reference->Canvas()->FillRect(RECT{0, 0, native->Width(), native->Height()});
  const int32_t frameTop = vi->CaptionHeight / 2;
  DrawThemeBackgroundRect(theme, reference->Canvas()->Handle(), 4, 1, RECT{0, frameTop, native->Width(), native->Height()});
  const uint32_t fuchsia = NativeRgb(ColorToRGB(clFuchsia));
  int32_t compared = 0;
  for (int32_t y = frameTop; y < native->Height(); y += 3)
    for (int32_t x : {0, 1, native->Width() - 2, native->Width() - 1}) {
      const uint32_t expected = reference->ScanLine(y)[x] & 0xFFFFFF;
      if (expected == fuchsia) continue;
      EXPECT_EQ(ScreenPixel(native, x, y), expected) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 40);
  // Beside the caption the top line runs at the caption's middle; under the caption it is broken.
  const uint32_t topLine = reference->ScanLine(frameTop)[native->Width() / 2 + 60] & 0xFFFFFF;
  ASSERT_NE(topLine, fuchsia);
  EXPECT_EQ(ScreenPixel(native, vi->CaptionRect.right + 20, frameTop), topLine);
  EXPECT_NE(ScreenPixel(native, vi->CaptionRect.left + 2, frameTop), topLine);
  // The flat look draws its own frame, not the theme's.
  EXPECT_NE(ScreenPixel(flat, 0, native->Height() / 2), ScreenPixel(native, 0, native->Height() / 2));
  // The Office11 kind counts as native while themes are on, and no look is native without them.
  flat->Style()->LookAndFeel()->SetKind(lfOffice11);
  EXPECT_TRUE(flat->IsNativeStyle());
  winapi::SetThemeActive(false);
  Idle();
  EXPECT_FALSE(native->IsNativeStyle());
  EXPECT_FALSE(flat->IsNativeStyle());
  winapi::SetThemeActive(true);
  Idle();
  // A disabled box's caption takes the theme's disabled text colour.
  native->SetEnabled(false);
  Idle();
  ASSERT_EQ(GetThemeColor(OpenTheme(totButton), 4, 2, TMT_TEXTCOLOR, &text), S_OK);
  EXPECT_EQ(ColorToRGB(static_cast<TcxGroupBoxViewInfo*>(native->EditViewInfo())->TextColor), static_cast<TColor>(text));
}

TEST_F(NativeGroupsTest, NativeRadioButtonsAreTheThemesRadioParts) {
  auto* group = Make<TcxRadioGroup>(" Режим ", RECT{10, 10, 250, 130}, true);
  FillItems(group->Properties());
  group->SetItemIndex(1);
  Idle();
  ASSERT_EQ(group->ButtonCount(), 3);
  TcxRadioButton* chosen = group->RadioButton(1);
  TcxRadioButton* other = group->RadioButton(0);
  EXPECT_TRUE(chosen->IsNativeStyle());
  const SIZE glyph = TcxRadioButton::NativeRadioGlyphSize();
  const RECT r = chosen->GlyphRect();
  EXPECT_EQ(r.right - r.left, glyph.cx);
  EXPECT_EQ(r.left, 0);  // natively the glyph stands at the very left
  // The middle of each glyph is the theme's: the dot of a chosen button, the fill of the others.
  EXPECT_EQ(ScreenPixel(chosen, (r.left + r.right) / 2, (r.top + r.bottom) / 2), ThemeRadioCentre(5));
  const RECT o = other->GlyphRect();
  EXPECT_EQ(ScreenPixel(other, (o.left + o.right) / 2, (o.top + o.bottom) / 2), ThemeRadioCentre(1));
  EXPECT_NE(ThemeRadioCentre(5), ThemeRadioCentre(1));

  // In a grid cell the view info paints the same parts, with the theme's states.
  auto* properties = New<TcxRadioGroupProperties>(nullptr);
  ScopeExit freeProperties([&] { properties->Free(); });
  FillItems(properties);
  properties->SetColumns(3);
  auto* style = New<TcxEditStyle>(nullptr, false, cssNormal, nullptr);
  ScopeExit freeStyle([&] { style->Free(); });
  style->LookAndFeel()->SetNativeStyle(true);
  style->SetColor(clWindow);
  TBitmap* target = New<TBitmap>();
  ScopeExit freeTarget([&] { target->Free(); });
  target->SetSize(360, 24);
  TcxCanvas* canvas = New<TcxCanvas>(target->Canvas());
  ScopeExit freeCanvas([&] { canvas->Free(); });
  auto* vi = static_cast<TcxCustomRadioGroupViewInfo*>(CreateAs<TcxCustomEditViewInfo>(properties->GetViewInfoClass()));
  ScopeExit freeInfo([&] { vi->Free(); });
  auto* vd = static_cast<TcxCustomRadioGroupViewData*>(properties->CreateViewData(style, true));
  ScopeExit freeData([&] { vd->Free(); });
  vd->SetDrawTextFromValue(Variant(String("Без проверки")), vi);
  vd->CalculateEditRects(canvas, RECT{0, 0, 360, 24}, false, vi, TShiftState{}, mbLeft, POINT{-1, -1});
  ASSERT_EQ(vi->ButtonCount(), 3);
  EXPECT_EQ(vi->GroupButton(0)->Data.NativePart, 2);
  EXPECT_TRUE(vi->GroupButton(0)->Data.NativePartiallyTransparent);
  EXPECT_EQ(vi->GlyphSize.cx, glyph.cx);
  vi->Draw(canvas);
  auto centreOf = [&](int32_t AIndex) {
    const RECT& b = vi->GroupButton(AIndex)->Bounds;
    return target->ScanLine(b.top + (b.bottom - b.top) / 2)[b.left + glyph.cx / 2] & 0xFFFFFF;
  };
  EXPECT_EQ(centreOf(2), ThemeRadioCentre(5));
  EXPECT_EQ(centreOf(0), ThemeRadioCentre(1));
}

TEST_F(NativeGroupsTest, PictureOfTheNativeLookBesideTheFlatLook) {
  Form->SetCaption("Native | Flat");
  for (bool native : {true, false}) {
    const int32_t left = native ? 10 : 260;
    auto* box = Make<TcxGroupBox>(native ? " Путь до БД (native) " : " Путь до БД (flat) ", RECT{left, 10, left + 240, 90}, native);
    auto* group = Make<TcxRadioGroup>(" Режим копии ", RECT{left, 100, left + 240, 210}, native);
    FillItems(group->Properties());
    group->SetItemIndex(0);
    auto* disabled = Make<TcxRadioGroup>(" Недоступна ", RECT{left, 220, left + 240, 290}, native);
    FillItems(disabled->Properties());
    disabled->Properties()->SetColumns(2);
    disabled->SetItemIndex(2);
    disabled->SetEnabled(false);
    (void)box;
  }
  Idle();
  const std::string path = ArtifactPath("groupbox-radiogroup-native-flat.png");
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}

}  // namespace
