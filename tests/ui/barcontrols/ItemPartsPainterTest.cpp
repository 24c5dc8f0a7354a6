// The painters' drawings of the small parts inside items (push buttons with a caption, spin halves, progress
// bars, the ellipsis button, list lines) pixel by pixel, and the answers of the five styles for them.

#include "BarControlsSupport.h"
#include "ui/base/dxOffice11.h"

using namespace barcontrols_test;

namespace {

class ItemPartsPainterTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Bar = Toolbar("One", {Button("bbOne", "One")});
    Canvas.SetSize(48, 24);
    Clear();
  }
  void TearDown() override {
    winapi::SetThemeActive(false);
    Idle();
    ToolbarTest::TearDown();
  }
  void Clear() {
    const RECT all{0, 0, 48, 24};
    FillRect(DC(), &all, GetSysColorBrush(COLOR_BTNFACE));
  }
  HDC DC() { return Canvas.Canvas()->Handle(); }
  uint32_t At(int X, int Y) { return Canvas.ScanLine(Y)[X] & 0xFFFFFF; }
  TdxBarItemControl* Item() { return Control(Bar, 0); }
  static uint32_t Sys(int AIndex) { return Rgb(GetSysColor(AIndex)); }
  TdxBar* Bar = nullptr;
  TBitmap Canvas;
};

const TdxBarItemControlPainter* Standard() { return TdxBarItemControlStandardPainter::Instance(); }
const TdxBarItemControlPainter* Flat() { return TdxBarItemControlFlatPainter::Instance(); }

TEST_F(ItemPartsPainterTest, AnswersOfTheStyles) {
  winapi::SetThemeActive(true);
  Manager->SetStyle(bmsOffice11);
  Idle();
  struct Case {
    const TdxBarItemControlPainter* Painter;
    bool DropDownFlat;
    int32_t ListIndent;
    uint32_t SpinArrow, Shadow;
  };
  const uint32_t face = Sys(COLOR_BTNFACE), shadow = Sys(COLOR_BTNSHADOW);
  const Case cases[] = {
      {Standard(), false, 0, face, shadow},
      {TdxBarItemControlEnhancedPainter::Instance(), false, 0, face, shadow},
      {Flat(), true, 9, face, shadow},
      {TdxBarItemControlOffice11Painter::Instance(), true, 9, Rgb(ColorToRGB(Office11Color01())),
       BrushColor(Office11Brush56())},
      {TdxBarItemControlXPPainter::Instance(), true, 0, face, shadow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Painter->ClassName());
    EXPECT_EQ(c.Painter->IsDropDownFlat(), c.DropDownFlat);
    EXPECT_EQ(c.Painter->GetListItemIndent(), c.ListIndent);
    EXPECT_EQ(Rgb(ColorToRGB(c.Painter->GetSpinArrowColor())), c.SpinArrow);
    EXPECT_EQ(BrushColor(c.Painter->GetShadowBrush()), c.Shadow);
    // No glyph column on a tool bar.
    EXPECT_EQ(c.Painter->GetItemGlyphColumnWidth(Item()), 0);
    if (c.Painter != TdxBarItemControlXPPainter::Instance()) {
      EXPECT_EQ(c.Painter->GetSpinButtonWidth(), 12);
      EXPECT_EQ(Rgb(ColorToRGB(c.Painter->GetHotColor())), Sys(COLOR_HIGHLIGHT));
      EXPECT_EQ(c.Painter->GetDropDownGripStripHeight(), GetDropDownGripHeight());
    }
  }
  // The XP style measures its parts on the theme: the grip strip holds the theme's close button and grip.
  const TdxBarItemControlPainter* xp = TdxBarItemControlXPPainter::Instance();
  EXPECT_GT(xp->GetSpinButtonWidth(), 0);
  EXPECT_GE(xp->GetDropDownGripStripHeight(), 5);
}

TEST_F(ItemPartsPainterTest, PushButtonWithACaptionClassicAndFlat) {
  // Classic: a dark bottom and right line, the face along the top and left, shadow and highlight one pixel in.
  Standard()->DrawTextButton(Item(), DC(), false, "", RECT{0, 0, 20, 16});
  EXPECT_EQ(At(5, 15), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(At(19, 5), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(At(5, 14), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(18, 5), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(5, 1), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(1, 5), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(5, 0), Sys(COLOR_BTNFACE));
  EXPECT_EQ(At(17, 1), Sys(COLOR_BTNFACE));  // the inner top-right corner
  // Flat: a shadow frame and a face frame inside it.
  Clear();
  Flat()->DrawTextButton(Item(), DC(), false, "", RECT{0, 0, 20, 16});
  EXPECT_EQ(At(5, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(19, 5), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(5, 1), Sys(COLOR_BTNFACE));
}

TEST_F(ItemPartsPainterTest, ATurnedCaptionUnderlinesItsWholeAcceleratorCharacter) {
  // The mark under a turned caption's accelerator is drawn by hand along the text: it spans the whole
  // character, a Russian letter of two bytes and a face of four alike, and starts where that character does.
  TBitmap picture;
  picture.SetSize(40, 140);
  HDC dc = picture.Canvas()->Handle();
  LOGFONT lf{};
  lf.lfHeight = -16;
  lf.lfEscapement = -900;
  lf.lfOrientation = -900;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Tahoma");
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const uint32_t text = Sys(COLOR_BTNTEXT);
  auto width = [&](const String& S) {
    SIZE size{};
    GetTextExtentPoint32(dc, S.c_str(), static_cast<int>(S.size()), &size);
    return static_cast<int32_t>(size.cx);
  };
  struct Case {
    const char* Caption;
    const char* Before;  // the caption's text before the accelerator
    const char* Accelerator;
  } cases[] = {{"&Жак", "", "Ж"},
               {"Ж&ук", "Ж", "у"},
               {"&Щит", "", "Щ"},
               {"&\U0001F600x", "", "\U0001F600"},
               {"x&\U0001F600z", "x", "\U0001F600"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    const RECT all{0, 0, 40, 140};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    Standard()->DrawItemText(Item(), dc, c.Caption, all, 0, true, false, true, false, false);
    const int32_t from = width(c.Before), length = width(c.Accelerator);
    ASSERT_GT(length, 2);
    // The column of the mark: the one that holds the text colour all along the accelerator.
    int32_t column = -1;
    for (int32_t x = 0; x < 40 && column < 0; ++x) {
      bool whole = true;
      for (int32_t y = from; y < from + length && whole; ++y) whole = (picture.ScanLine(y)[x] & 0xFFFFFF) == text;
      if (whole) column = x;
    }
    ASSERT_GE(column, 0) << "no mark along the whole accelerator";
    EXPECT_NE(picture.ScanLine(from + length)[column] & 0xFFFFFF, text) << "the mark ends with the character";
    if (from > 0) {
      EXPECT_NE(picture.ScanLine(from - 1)[column] & 0xFFFFFF, text) << "and starts with it";
    }
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

TEST_F(ItemPartsPainterTest, SpinHalvesAndTheirArrows) {
  // The upper half of a control 16 high split at 7: its arrow points up, black; disabled it is embossed in the
  // classic style and shadow-grey without emboss in the flat one.
  auto arrowPixels = [&](uint32_t AColour) {
    int n = 0;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 14; ++x) n += At(x, y) == AColour;
    return n;
  };
  Standard()->DrawSpinButton(Item(), DC(), false, 0, 1, false, 7, 5, RECT{0, 0, 14, 16});
  EXPECT_GE(arrowPixels(Sys(COLOR_BTNTEXT)), 5);
  Bar->ItemLinks()->Items(0)->Item()->SetEnabled(false);
  Idle();
  Clear();
  Standard()->DrawSpinButton(Item(), DC(), false, 0, 1, false, 7, 5, RECT{0, 0, 14, 16});
  EXPECT_EQ(arrowPixels(Sys(COLOR_BTNTEXT)), 0);
  EXPECT_GE(arrowPixels(Sys(COLOR_BTNSHADOW)), 5);
  const int highlight = arrowPixels(Sys(COLOR_BTNHIGHLIGHT));
  Clear();
  Flat()->DrawSpinButton(Item(), DC(), false, 0, 1, false, 7, 5, RECT{0, 0, 14, 16});
  EXPECT_GE(arrowPixels(Sys(COLOR_BTNSHADOW)), 5);
  EXPECT_LT(arrowPixels(Sys(COLOR_BTNHIGHLIGHT)), highlight);  // no embossed pass
}

TEST_F(ItemPartsPainterTest, ProgressSolidAndInBlocks) {
  const TColor red = static_cast<TColor>(RGB(200, 0, 0));
  // Half of 40 pixels filled solid; the rest is the bar's background.
  Standard()->DrawProgress(Item(), DC(), 0, 100, 50, true, 1, red, RECT{0, 0, 40, 12});
  EXPECT_EQ(At(0, 5), 0xC80000u);
  EXPECT_EQ(At(19, 5), 0xC80000u);
  EXPECT_NE(At(20, 5), 0xC80000u);
  // In blocks two thirds of the thickness (8) wide with two-pixel gaps.
  Clear();
  Standard()->DrawProgress(Item(), DC(), 0, 100, 100, false, 1, red, RECT{0, 0, 40, 12});
  EXPECT_EQ(At(7, 5), 0xC80000u);
  EXPECT_NE(At(8, 5), 0xC80000u);
  EXPECT_NE(At(9, 5), 0xC80000u);
  EXPECT_EQ(At(10, 5), 0xC80000u);
  // Vertical: filled from the bottom.
  Clear();
  Standard()->DrawProgress(Item(), DC(), 0, 10, 5, true, 2, red, RECT{0, 0, 12, 20});
  EXPECT_EQ(At(5, 19), 0xC80000u);
  EXPECT_EQ(At(5, 10), 0xC80000u);
  EXPECT_NE(At(5, 9), 0xC80000u);
}

TEST_F(ItemPartsPainterTest, EllipsisButtonDots) {
  // An inner width of 14: dots 2 pixels square, 2, 6 and 10 pixels in, from 4 to 2 above the inner bottom.
  RECT inner{};
  Standard()->DrawEllipsisButton(Item(), DC(), false, false, inner, RECT{0, 0, 16, 16});
  EXPECT_EQ(inner.left, 1);
  EXPECT_EQ(inner.right, 15);
  const int bottom = inner.bottom - 2;
  for (int k : {1, 3, 5}) {
    EXPECT_EQ(At(inner.left + 2 * k, bottom - 1), Sys(COLOR_BTNTEXT)) << k;
    EXPECT_EQ(At(inner.left + 2 * k + 1, bottom - 2), Sys(COLOR_BTNTEXT)) << k;
  }
  EXPECT_NE(At(inner.left + 4, bottom - 1), Sys(COLOR_BTNTEXT));
}

TEST_F(ItemPartsPainterTest, ListLinesOfTheClassicAndTheFlatStyle) {
  // Classic: the highlight brush when selected, the shadow brush otherwise, the bottom row in the bar brush.
  Standard()->DrawListLine(Item(), DC(), RECT{0, 0, 40, 18}, true, true);
  EXPECT_EQ(At(1, 1), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(At(1, 17), BrushColor(Control(Bar, 0)->Parent()->CachedBkBrush()));
  Clear();
  Standard()->DrawListLine(Item(), DC(), RECT{0, 0, 40, 18}, true, false);
  EXPECT_EQ(At(1, 1), Sys(COLOR_BTNSHADOW));
  // Flat, selected: the selection frame round the hot brush.
  Clear();
  Flat()->DrawListLine(Item(), DC(), RECT{0, 0, 40, 18}, true, true);
  EXPECT_EQ(At(0, 5), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(At(1, 5), BrushColor(Manager->FlatBrush(4)));
}

// The Office11 style takes the size grip and the bottom bar's background from the theme while the manager
// reports the themes there, exactly as the XP style draws them; without themes it keeps the plain grip of
// the scroll-bar size.
TEST_F(ItemPartsPainterTest, Office11SizeGripAndBottomBarFromTheThemeWhileThemesAreThere) {
  const TdxBarItemControlPainter* office11 = TdxBarItemControlOffice11Painter::Instance();
  const TdxBarItemControlPainter* xp = TdxBarItemControlXPPainter::Instance();
  TCustomdxBarControl* window = Control(Bar, 0)->Parent();
  const RECT area{0, 0, 48, 24};
  auto picture = [&](const TdxBarItemControlPainter* APainter, bool ABottomBar) {
    Clear();
    window->ClearBackgroundCache();
    if (ABottomBar)
      APainter->DrawToolbarBackground(window, DC(), clNone, GetSysColorBrush(COLOR_BTNFACE), area, area);
    else
      APainter->DrawBarSizeGrip(window, DC(), GetSysColorBrush(COLOR_BTNFACE), area);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x) pixels.push_back(At(x, y));
    return pixels;
  };
  auto useStyle = [&](bool AThemes) {
    winapi::SetThemeActive(AThemes);
    Manager->SetStyle(bmsFlat);
    Manager->SetStyle(bmsOffice11);
    Idle();
    ASSERT_EQ(Manager->ThemeClassesAvailable(), AThemes);
  };
  useStyle(true);
  const SIZE themed = xp->GetSizeGripSize(Manager);
  EXPECT_EQ(office11->GetSizeGripSize(Manager).cx, themed.cx);
  EXPECT_EQ(office11->GetSizeGripSize(Manager).cy, themed.cy);
  const std::vector<uint32_t> xpGrip = picture(xp, false), xpBottom = picture(xp, true);
  EXPECT_EQ(picture(office11, false), xpGrip);
  EXPECT_EQ(picture(office11, true), xpBottom);
  useStyle(false);
  EXPECT_EQ(office11->GetSizeGripSize(Manager).cx, GetSystemMetrics(SM_CXHSCROLL));
  EXPECT_EQ(office11->GetSizeGripSize(Manager).cy, GetSystemMetrics(SM_CYHSCROLL));
  // Without themes the bottom bar is the plain fill of its brush, not the theme's status background.
  const std::vector<uint32_t> plain = picture(office11, true);
  EXPECT_EQ(plain, std::vector<uint32_t>(plain.size(), Sys(COLOR_BTNFACE)));
  EXPECT_NE(plain, xpBottom);
}

}  // namespace
