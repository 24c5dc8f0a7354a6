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

TEST_F(PainterStylesTest, PicturesOfOneBarInEachStyle) {
  const std::pair<TdxBarManagerStyle, const char*> styles[] = {
      {bmsStandard, "barcontrols-style-standard.png"},
      {bmsEnhanced, "barcontrols-style-enhanced.png"},
      {bmsFlat, "barcontrols-style-flat.png"},
      {bmsOffice11, "barcontrols-style-office11.png"},
  };
  for (const auto& [style, name] : styles) {
    TdxBar* bar = StyledBar(style);
    RECT w;
    GetWindowRect(Window(bar)->Handle(), &w);
    SaveZoomed(Window(bar)->Handle(), RECT{0, 0, w.right - w.left, w.bottom - w.top}, 4, name);
    bar->Free();
    Idle();
  }
}

}  // namespace
