// The Standard and Enhanced painters' small drawings pixel by pixel: the check mark (enabled, on a black
// button face, disabled), the mark chevrons and the Enhanced mark, the disabled dot, the combo drop-down
// button in its states, the caption close button, and the pressed offsets of the Standard and XP styles.

#include "BarControlsSupport.h"
#include "ui/barcontrols/dxBarItems.h"

using namespace barcontrols_test;

namespace {

constexpr uint32_t kStdFace = 0xD4D0C8, kStdShadow = 0x808080, kStdWhite = 0xFFFFFF, kStdBlack = 0x000000, kStdSilver = 0xC0C0C0;

class StandardPainterTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Manager->SetStyle(bmsStandard);
    One = Button("bbOne", "Одна");
    Bar = Toolbar("One", {One});
    Canvas.SetSize(24, 24);
    const RECT all{0, 0, 24, 24};
    FillRect(Canvas.Canvas()->Handle(), &all, GetSysColorBrush(COLOR_BTNFACE));
  }
  HDC DC() { return Canvas.Canvas()->Handle(); }
  uint32_t At(int X, int Y) { return Canvas.ScanLine(Y)[X] & 0xFFFFFF; }
  void Expect(std::initializer_list<std::tuple<int, int, uint32_t>> APixels) {
    for (const auto& [x, y, colour] : APixels) EXPECT_EQ(At(x, y), colour) << x << "," << y;
  }
  TdxBarItemControl* Item() { return Control(Bar, 0); }
  const TdxBarItemControlStandardPainter* Standard = TdxBarItemControlStandardPainter::Instance();
  const TdxBarItemControlEnhancedPainter* Enhanced = TdxBarItemControlEnhancedPainter::Instance();
  TdxBarButton* One = nullptr;
  TdxBar* Bar = nullptr;
  TBitmap Canvas;
};

TEST_F(StandardPainterTest, CheckTickInItsThreeLooks) {
  // Scale 1 at (2, 4): passes run (3, 6 + r) - (5, 8 + r) - (10, 3 + r); the ends are squared at x 2 (rows 7, 8)
  // and x 10 (rows 5, 6).
  Standard->DrawCheckTick(Item(), DC(), 1, 4, 2);
  Expect({{3, 6, kStdSilver}, {3, 7, kStdBlack}, {3, 8, kStdBlack}, {3, 9, kStdWhite}, {2, 7, kStdWhite}, {2, 8, kStdWhite},
          {10, 5, kStdWhite}, {10, 6, kStdWhite}, {7, 6, kStdSilver}, {7, 7, kStdBlack}, {4, 7, kStdSilver}});
  // On a black button face black and white change places.
  const int face = COLOR_BTNFACE;
  const COLORREF black = RGB(0, 0, 0);
  SetSysColors(1, &face, &black);
  Standard->DrawCheckTick(Item(), DC(), 1, 4, 2);
  Expect({{3, 7, kStdWhite}, {3, 8, kStdWhite}, {3, 9, kStdBlack}, {2, 7, kStdBlack}});
  // Disabled: two shadow passes from one row lower, and a highlight underside.
  const COLORREF grey = RGB(212, 208, 200);
  SetSysColors(1, &face, &grey);
  One->SetEnabled(false);
  Canvas.SetSize(0, 0);
  Canvas.SetSize(24, 24);
  const RECT all{0, 0, 24, 24};
  FillRect(DC(), &all, GetSysColorBrush(COLOR_BTNFACE));
  Standard->DrawCheckTick(Item(), DC(), 1, 4, 2);
  Expect({{3, 6, kStdFace}, {3, 7, kStdShadow}, {3, 8, kStdShadow}, {6, 10, kStdWhite}, {6, 11, kStdWhite}, {3, 9, kStdFace}});
}

TEST_F(StandardPainterTest, MarkChevronsAndTheEnhancedMark) {
  TCustomdxBarControl* window = Window(Bar);
  const RECT r{0, 0, 11, 20};
  Standard->DrawMarkChevron(window, DC(), 10, r);
  // Light edges, the shadow line through the middle drawn last.
  Expect({{9, 1, kStdWhite}, {10, 1, kStdShadow}, {11, 2, kStdShadow}, {12, 3, kStdShadow}, {12, 4, kStdShadow}, {11, 5, kStdShadow},
          {13, 4, kStdWhite}, {10, 7, kStdWhite}});
  FillRect(DC(), &r, GetSysColorBrush(COLOR_BTNFACE));
  Canvas.SetSize(0, 0);
  Canvas.SetSize(24, 24);
  const RECT all{0, 0, 24, 24};
  FillRect(DC(), &all, GetSysColorBrush(COLOR_BTNFACE));
  // Enhanced: two pixels thick, from row 4 on a bar 17 or more high.
  Enhanced->DrawMarkChevron(window, DC(), 10, r);
  Expect({{10, 4, kStdBlack}, {11, 4, kStdBlack}, {12, 6, kStdBlack}, {13, 6, kStdBlack}, {10, 8, kStdBlack}, {9, 4, kStdFace},
          {14, 6, kStdFace}});
  // The Enhanced mark area is the rightmost 11 client columns of a top bar; Standard's is 11 x 9.
  const RECT client = window->ClientRect();
  const RECT enhanced = Enhanced->GetMarkArea(window), standard = Standard->GetMarkArea(window);
  EXPECT_EQ(std::make_tuple(enhanced.left, enhanced.top, enhanced.right, enhanced.bottom),
            std::make_tuple(client.right - 11, client.top, client.right, client.bottom));
  EXPECT_EQ(std::make_tuple(standard.left, standard.top, standard.right, standard.bottom),
            std::make_tuple(client.right - 11, client.top, client.right, client.top + 9));
}

TEST_F(StandardPainterTest, EnhancedBarShowsItsMarkArrow) {
  Manager->SetStyle(bmsEnhanced);
  Idle();
  TCustomdxBarControl* window = Window(Bar);
  const RECT mark = window->GetPainter()->GetMarkArea(window);
  ASSERT_FALSE(IsRectEmpty(&mark));
  // The small arrow pointing down: its top row from left + 3, its tip two rows lower.
  const int x = mark.left + 3, y = mark.bottom - 7;
  EXPECT_EQ(Pixel(Bar, x + 2, y), kStdBlack);
  EXPECT_EQ(Pixel(Bar, x + 2, y + 2), kStdBlack);
  EXPECT_EQ(Pixel(Bar, x + 2, y - 1), kStdFace);
}

TEST_F(StandardPainterTest, DisabledDotAndCloseButton) {
  Standard->DrawDisabledDot(Item(), DC(), RECT{2, 2, 4, 4});
  Expect({{2, 2, kStdShadow}, {3, 3, kStdShadow}, {4, 4, kStdWhite}, {4, 2, kStdFace}});
  Standard->DrawCloseButton(Window(Bar), DC(), RECT{8, 8, 22, 20});
  // The one-pixel frame in the caption colour around the platform's close glyph.
  const uint32_t caption = Rgb(ColorToRGB(clActiveCaption));
  Expect({{8, 8, caption}, {21, 19, caption}, {15, 8, caption}});
  EXPECT_NE(At(9, 9), caption);
}

TEST_F(StandardPainterTest, DropDownButtonStates) {
  struct Case {
    const char* Name;
    bool Hot, Dropped, Enabled;
    std::vector<std::tuple<int, int, uint32_t>> Pixels;
  };
  // A button 11 wide: the arrow is 5 wide and 3 high, its top row at y 8 from x 3.
  const Case cases[] = {
      {"normal", false, false, true, {{0, 5, kStdWhite}, {10, 5, kStdWhite}, {2, 2, kStdFace}, {3, 8, kStdBlack}, {5, 10, kStdBlack}}},
      {"hot", true, false, true, {{0, 5, kStdWhite}, {10, 5, kStdShadow}, {3, 8, kStdBlack}}},
      {"dropped", true, true, true, {{0, 5, kStdShadow}, {10, 5, kStdWhite}, {3, 8, kStdFace}, {4, 9, kStdBlack}}},
      {"disabled", false, false, false, {{0, 5, kStdFace}, {3, 8, kStdShadow}, {8, 9, kStdWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RECT all{0, 0, 24, 24};
    FillRect(DC(), &all, GetSysColorBrush(COLOR_BTNFACE));
    Standard->DrawDropDownButton(Item(), DC(), RECT{0, 0, 11, 20}, c.Hot, c.Dropped, c.Enabled);
    for (const auto& [x, y, colour] : c.Pixels) EXPECT_EQ(At(x, y), colour) << x << "," << y;
  }
  EXPECT_EQ(Standard->GetDropDownListFrameSize(), 2);
}

TEST_F(StandardPainterTest, PressedOffsets) {
  struct Case {
    const TdxBarItemControlPainter* Painter;
    bool Down, Pressed;
    int Content, Text;
  };
  const Case cases[] = {
      {Standard, false, false, 0, 0}, {Standard, true, false, 1, 0}, {Standard, false, true, 1, 1},
      {Standard, true, true, 2, 1},   {TdxBarItemControlXPPainter::Instance(), true, true, 1, 1},
      {TdxBarItemControlXPPainter::Instance(), true, false, 1, 0},
  };
  One->SetButtonStyle(bsChecked);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Painter->ClassName()) + (c.Down ? " down" : "") + (c.Pressed ? " pressed" : ""));
    One->SetDown(c.Down);
    RECT content{10, 10, 20, 20}, text = content;
    c.Painter->OffsetPressedContent(Item(), c.Pressed, content);
    c.Painter->OffsetPressedText(Item(), c.Pressed, text);
    EXPECT_EQ(content.left - 10, c.Content);
    EXPECT_EQ(content.top - 10, c.Content);
    EXPECT_EQ(text.left - 10, c.Text);
  }
}

}  // namespace
