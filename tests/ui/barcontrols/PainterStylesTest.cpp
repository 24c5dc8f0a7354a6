// One tool bar in each painter style: the grip fingers of the Standard and Enhanced styles checked pixel by
// pixel, and a picture of the bar in every style.

#include "BarControlsSupport.h"

using namespace barcontrols_test;

namespace {

class PainterStylesTest : public ToolbarTest {
protected:
  TdxBar* StyledBar(TdxBarManagerStyle AStyle) {
    Manager->SetStyle(AStyle);
    if (Items.empty()) {
      Items = GlyphButtons(4);
      auto* checked = dynamic_cast<TdxBarButton*>(Items[1]);
      checked->SetButtonStyle(bsChecked);
      checked->SetDown(true);
    }
    TdxBar* bar = Toolbar("Styled", Items, {2});
    Idle();
    return bar;
  }
  // A pixel of the bar's window at window coordinates.
  static uint32_t WindowPixel(TdxBar* ABar, int X, int Y) {
    RECT w;
    GetWindowRect(Window(ABar)->Handle(), &w);
    return headless::Pixel(nullptr, w.left + X, w.top + Y);
  }
  std::vector<TdxBarItem*> Items;
};

constexpr uint32_t kHighlight = 0xFFFFFF, kShadow = 0x808080, kFace = 0xD4D0C8;

TEST_F(PainterStylesTest, StandardShowsTwoGripFingersAndEnhancedOne) {
  struct Case {
    TdxBarManagerStyle Style;
    std::vector<std::pair<int, uint32_t>> Columns;  // window x (inside the 2-pixel border) -> colour
  };
  // Standard: fingers of 3 pixels from 2 in (x 4..6 and 7..9): light left edge, dark right edge.
  // Enhanced: one finger from 1 in (x 3..5), then the bar face.
  const Case cases[] = {
      {bmsStandard, {{4, kHighlight}, {6, kShadow}, {7, kHighlight}, {9, kShadow}}},
      {bmsEnhanced, {{3, kHighlight}, {5, kShadow}, {6, kFace}, {7, kFace}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    TdxBar* bar = StyledBar(c.Style);
    RECT w;
    GetWindowRect(Window(bar)->Handle(), &w);
    const int mid = (w.bottom - w.top) / 2;
    for (const auto& [x, colour] : c.Columns) EXPECT_EQ(WindowPixel(bar, x, mid), colour) << x;
    // The raised border: light top-left, dark bottom-right.
    EXPECT_EQ(WindowPixel(bar, 0, mid), kHighlight);
    EXPECT_EQ(WindowPixel(bar, w.right - w.left - 1, mid), kShadow);
    bar->Free();
    Idle();
  }
}

// Buttons in every state (normal, hot, held down, checked, checked and hot, disabled): the left and right
// edge pixels and an inner pixel of each, style by style. The XP style draws the platform theme's tool bar
// button part; without themes the manager gives the Enhanced painter for it.
class PainterStatesTest : public PainterStylesTest {
protected:
  void TearDown() override {
    winapi::SetThemeActive(false);
    Idle();
    PainterStylesTest::TearDown();
  }
  TdxBar* StateButtons() { return StateButtonsBar(StateItems, "bs"); }
  std::vector<TdxBarButton*> StateItems;

public:
  struct Pixels {
    uint32_t Left, Right, Fill;
    bool operator==(const Pixels&) const = default;
  };

protected:
  static Pixels At(TdxBar* ABar, int AIndex) {
    const RECT r = ItemRect(ABar, AIndex);
    return {Pixel(ABar, r.left, r.top + 5), Pixel(ABar, r.right - 1, r.top + 5), Pixel(ABar, r.left + 2, r.top + 2)};
  }
  static void Hover(TdxBar* ABar, int AIndex) {
    headless::MouseMove(Centre(ABar, AIndex).x, Centre(ABar, AIndex).y);
    Idle();
  }
};

void PrintTo(const PainterStatesTest::Pixels& p, std::ostream* os) {
  *os << std::hex << "{" << p.Left << ", " << p.Right << ", " << p.Fill << "}";
}

constexpr uint32_t kChecker = 1;  // the fill is the checkered brush: neighbours differ

TEST_F(PainterStatesTest, ButtonStatesOfStandardEnhancedAndXP) {
  constexpr uint32_t kXPFace = 0xECECEC, kXPHotBorder = 0x3C7FB1, kXPHotFace = 0xE5F1FB, kXPDownBorder = 0x2C628B,
                     kXPDownFace = 0xCCE4F7;
  struct Case {
    TdxBarManagerStyle Style;
    bool Themes;
    const char* Painter;
    // normal, hot, held down, checked, checked and hot, disabled
    Pixels States[6];
  };
  const Pixels raised{kHighlight, kShadow, kFace}, sunken{kShadow, kHighlight, kFace}, plain{kFace, kFace, kFace};
  const Case cases[] = {
      {bmsStandard, false, "TdxBarItemControlStandardPainter",
       {plain, raised, sunken, {kShadow, kHighlight, kChecker}, sunken, plain}},
      {bmsEnhanced, false, "TdxBarItemControlEnhancedPainter",
       {plain, raised, sunken, {kShadow, kHighlight, kChecker}, sunken, plain}},
      // Without themes the XP style is drawn by the Enhanced painter.
      {bmsXP, false, "TdxBarItemControlEnhancedPainter",
       {plain, raised, sunken, {kShadow, kHighlight, kChecker}, sunken, plain}},
      {bmsXP, true, "TdxBarItemControlXPPainter",
       {{kXPFace, kXPFace, kXPFace},
        {kXPHotBorder, kXPHotBorder, kXPHotFace},
        {kXPDownBorder, kXPDownBorder, kXPDownFace},
        {kXPDownBorder, kXPDownBorder, kXPDownFace},
        {kXPDownBorder, kXPDownBorder, kXPDownFace},
        {kXPFace, kXPFace, kXPFace}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Painter + std::string(c.Themes ? " with themes" : ""));
    winapi::SetThemeActive(c.Themes);
    Manager->SetStyle(c.Style);
    Idle();
    EXPECT_STREQ(Manager->PainterClass()->ClassName(), c.Painter);
    TdxBar* bar = StateButtons();
    auto check = [&](int AIndex, const Pixels& AExpected, const char* AState) {
      SCOPED_TRACE(AState);
      const Pixels got = At(bar, AIndex);
      if (AExpected.Fill == kChecker) {
        EXPECT_EQ(got.Left, AExpected.Left);
        EXPECT_EQ(got.Right, AExpected.Right);
        const RECT r = ItemRect(bar, AIndex);
        EXPECT_NE(Pixel(bar, r.left + 2, r.top + 2), Pixel(bar, r.left + 3, r.top + 2));
      } else {
        EXPECT_EQ(got, AExpected);
      }
    };
    check(0, c.States[0], "normal");
    check(3, c.States[3], "checked");
    check(4, c.States[5], "disabled");
    Hover(bar, 1);
    check(1, c.States[1], "hot");
    Hover(bar, 3);
    check(3, c.States[4], "checked and hot");
    Hover(bar, 2);
    headless::MouseDown();
    Idle();
    check(2, c.States[2], "held down");
    headless::MouseUp();
    headless::MouseMove(5, 5);
    Idle();
    bar->Free();
    Idle();
  }
}

TEST_F(PainterStatesTest, DisabledCaptionIsEmbossedInStandardOnly) {
  for (const auto& [style, embossed] : {std::pair{bmsStandard, true}, std::pair{bmsFlat, false}}) {
    Manager->SetStyle(style);
    TdxBar* bar = StateButtons();
    const RECT off = ItemRect(bar, 4);
    int white = 0;
    for (int x = off.left; x < off.right; ++x)
      for (int y = off.top; y < off.bottom; ++y) white += Pixel(bar, x, y) == 0xFFFFFF;
    EXPECT_EQ(white > 0, embossed) << static_cast<int>(style);
    bar->Free();
    Idle();
  }
}

TEST_F(PainterStylesTest, PicturesOfOneBarInEachStyle) {
  const std::pair<TdxBarManagerStyle, const char*> styles[] = {
      {bmsStandard, "barcontrols-style-standard.png"},
      {bmsEnhanced, "barcontrols-style-enhanced.png"},
      {bmsFlat, "barcontrols-style-flat.png"},
      {bmsOffice11, "barcontrols-style-office11.png"},
      {bmsXP, "barcontrols-style-xp.png"},
  };
  for (const auto& [style, name] : styles) {
    winapi::SetThemeActive(style == bmsXP);
    TdxBar* bar = StyledBar(style);
    RECT w;
    GetWindowRect(Window(bar)->Handle(), &w);
    SaveZoomed(Window(bar)->Handle(), RECT{0, 0, w.right - w.left, w.bottom - w.top}, 4, name);
    bar->Free();
    Idle();
  }
  winapi::SetThemeActive(false);
  Idle();
}

}  // namespace
