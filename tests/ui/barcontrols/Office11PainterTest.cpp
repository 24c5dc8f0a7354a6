// The Office11 painter's pixels: a tool bar button in each state with the colours blended from the system
// colours and with a visual style's colour scheme, the dock's gradient made again when the scheme changes,
// and the metrics of the style.

#include "BarControlsSupport.h"
#include "ui/base/dxOffice11.h"

using namespace barcontrols_test;

namespace {

class Office11PainterTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Manager->SetStyle(bmsOffice11);
    Idle();
  }
  void TearDown() override {
    winapi::SetThemeName("Plain.theme", "Light", "Normal");
    winapi::SetThemeActive(false);
    Idle();
    ToolbarTest::TearDown();
  }
  static void UseLunaScheme(const char* AColor) {
    winapi::SetThemeActive(true);
    winapi::SetThemeName("C:\\Styles\\Luna.msstyles", AColor, "NormalSize");
    Idle();
  }
  TdxBar* Buttons() { return StateButtonsBar(Items, "bb"); }
  // The frame pixel and an inner pixel clear of the caption, of button i.
  static std::pair<uint32_t, uint32_t> FrameAndFill(TdxBar* ABar, int AIndex) {
    const RECT r = ItemRect(ABar, AIndex);
    return {Pixel(ABar, r.left, r.top + 5), Pixel(ABar, r.left + 2, r.top + 2)};
  }
  // What a top-to-bottom gradient over button i paints at its fill pixel.
  static uint32_t GradientFill(TdxBar* ABar, int AIndex, TColor AFirst, TColor ASecond) {
    const RECT r = ItemRect(ABar, AIndex);
    return Rgb(ColorToRGB(GradientColorAt(r, r.top + 2, AFirst, ASecond, false)));
  }
  static uint32_t C(TColor AColor) { return Rgb(ColorToRGB(AColor)); }
  // Every state of a button in the colours of the moment (checked once with the colours blended from the
  // system colours and once per scheme, where the gradients have two ends).
  void CheckButtonStates(TdxBar* ABar) {
    const uint32_t frame = C(Office11Color42());
    // Normal: no frame; the bar's own gradient shows under the button.
    const auto normal = FrameAndFill(ABar, 0);
    EXPECT_NE(normal.first, frame);
    EXPECT_NE(normal.second, C(Office11Color41()));
    // Checked: the Office11 frame around the checked colour (the pressed gradient's ends are one colour
    // without a scheme) or around the pressed gradient.
    const bool flatPressed = ColorToRGB(Office11Color45()) == ColorToRGB(Office11Color46());
    const uint32_t checked = flatPressed ? C(Office11Color47()) : GradientFill(ABar, 3, Office11Color45(), Office11Color46());
    EXPECT_EQ(FrameAndFill(ABar, 3), std::make_pair(frame, checked));
    // Disabled: no frame.
    EXPECT_NE(FrameAndFill(ABar, 4).first, frame);
    // Hot: the hot gradient.
    headless::MouseMove(Centre(ABar, 1).x, Centre(ABar, 1).y);
    Idle();
    EXPECT_EQ(FrameAndFill(ABar, 1), std::make_pair(frame, GradientFill(ABar, 1, Office11Color43(), Office11Color44())));
    // Checked and hot: the pressed gradient the other way round.
    headless::MouseMove(Centre(ABar, 3).x, Centre(ABar, 3).y);
    Idle();
    EXPECT_EQ(FrameAndFill(ABar, 3), std::make_pair(frame, GradientFill(ABar, 3, Office11Color46(), Office11Color45())));
    // Pressed (held down, and hot): the same.
    headless::MouseMove(Centre(ABar, 2).x, Centre(ABar, 2).y);
    headless::MouseDown();
    Idle();
    EXPECT_EQ(FrameAndFill(ABar, 2), std::make_pair(frame, GradientFill(ABar, 2, Office11Color46(), Office11Color45())));
    headless::MouseUp();
    Idle();
  }
  std::vector<TdxBarButton*> Items;
};

TEST_F(Office11PainterTest, ButtonStatesWithoutAndWithAColourScheme) {
  for (const char* scheme : {"", "NormalColor", "Metallic"}) {
    SCOPED_TRACE(scheme);
    if (*scheme) UseLunaScheme(scheme);
    EXPECT_EQ(IsLunaSchemeActive(), *scheme != 0);
    Items.clear();
    TdxBar* bar = Buttons();
    CheckButtonStates(bar);
    // Disabled captions are never embossed: no white pixels on the disabled button.
    const RECT off = ItemRect(bar, 4);
    int white = 0;
    for (int x = off.left; x < off.right; ++x)
      for (int y = off.top; y < off.bottom; ++y) white += Pixel(bar, x, y) == 0xFFFFFF;
    EXPECT_EQ(white, 0);
    headless::MouseMove(5, 5);
    bar->Free();
    for (TdxBarButton* b : Items) b->Free();
    Idle();
  }
}

TEST_F(Office11PainterTest, DockPictureIsMadeAgainWhenTheColourSchemeChanges) {
  Items.push_back(Button("bbOne", "Одна"));
  TdxBar* bar = Toolbar("One", std::vector<TdxBarItem*>(Items.begin(), Items.end()));
  TdxDockControl* dock = Window(bar)->DockControl();
  ASSERT_NE(dock, nullptr);
  const int x = dock->ClientWidth() - 20, y = 2;
  const RECT client{0, 0, dock->ClientWidth(), dock->ClientHeight()};
  auto expected = [&] { return C(GradientColorAt(client, x, Office11Color01(), Office11Color02(), true)); };
  const uint32_t before = expected();
  EXPECT_EQ(headless::Pixel(dock->Handle(), x, y), before);
  // Another scheme: the colours change and the dock paints with the new ones, not from its old picture.
  UseLunaScheme("NormalColor");
  ASSERT_TRUE(IsLunaSchemeActive());
  dock->Repaint();
  Idle();
  EXPECT_NE(expected(), before);
  EXPECT_EQ(headless::Pixel(dock->Handle(), x, y), expected());
  UseLunaScheme("HomeStead");
  dock->Repaint();
  Idle();
  EXPECT_EQ(headless::Pixel(dock->Handle(), x, y), expected());
}

TEST_F(Office11PainterTest, PictureInTheBlueScheme) {
  UseLunaScheme("NormalColor");
  TdxBar* bar = Buttons();
  headless::MouseMove(Centre(bar, 1).x, Centre(bar, 1).y);
  Idle();
  RECT w;
  GetWindowRect(Window(bar)->Handle(), &w);
  SaveZoomed(Window(bar)->Handle(), RECT{0, 0, w.right - w.left, w.bottom - w.top}, 3, "barcontrols-style-office11-blue.png");
  // Rounded corners: the outermost corner pixels show the dock behind the bar; the outline runs between.
  HDC dc = GetWindowDC(Window(bar)->Handle());
  TdxDockControl* dock = Window(bar)->DockControl();
  const int right = w.right - w.left - 1;
  EXPECT_EQ(Rgb(GetPixel(dc, 0, 0)), headless::Pixel(dock->Handle(), Window(bar)->Left(), Window(bar)->Top()));
  EXPECT_EQ(Rgb(GetPixel(dc, right, 0)), headless::Pixel(dock->Handle(), Window(bar)->Left() + right, Window(bar)->Top()));
  EXPECT_EQ(Rgb(GetPixel(dc, 5, 0)), C(Office11Color39()));
  // The grip: a column of dark dots three pixels in from the border, one every four pixels.
  std::vector<int> dots;
  for (int y = 0; y < w.bottom - w.top; ++y)
    if (Rgb(GetPixel(dc, 5, y)) == C(Office11Color19())) dots.push_back(y);
  ReleaseDC(Window(bar)->Handle(), dc);
  ASSERT_GE(dots.size(), 6u);
  EXPECT_EQ(dots[2] - dots[0], 4);
}

TEST_F(Office11PainterTest, FloatingBarFrameAndCaption) {
  UseLunaScheme("NormalColor");
  TdxBar* bar = FloatingBar("Плавающая", {Button("bbF1", "Первая"), Button("bbF2", "Вторая")}, {}, 160);
  HWND window = Window(bar)->Handle();
  RECT w;
  GetWindowRect(window, &w);
  SaveZoomed(window, RECT{0, 0, w.right - w.left, w.bottom - w.top}, 3, "barcontrols-office11-floating.png");
  // Two outer rings and an inner ring whose corners take the outer colour; the caption in its own colour.
  HDC dc = GetWindowDC(window);
  EXPECT_EQ(Rgb(GetPixel(dc, 0, 10)), C(Office11Color25()));
  EXPECT_EQ(Rgb(GetPixel(dc, 1, 10)), C(Office11Color25()));
  EXPECT_EQ(Rgb(GetPixel(dc, 2, 10)), C(Office11Color27()));
  EXPECT_EQ(Rgb(GetPixel(dc, 2, 2)), C(Office11Color25()));
  const RECT caption = Window(bar)->GetCaptionRect();
  EXPECT_EQ(Rgb(GetPixel(dc, caption.left + 1, caption.top + 1)), C(Office11Color28()));
  // The caption is too long for the bar: it ends in an ellipsis two pixels before the mark's button, no letter
  // cut by the button.
  RECT mark = Window(bar)->GetMarkRect();
  const POINT offset = Window(bar)->GetClientOffset();
  OffsetRect(&mark, offset.x, offset.y);
  int touching = 0;
  for (int y = caption.top; y < caption.bottom; ++y)
    for (int x = mark.left - 2; x < mark.left; ++x) touching += Rgb(GetPixel(dc, x, y)) != C(Office11Color28());
  EXPECT_EQ(touching, 0);
  ReleaseDC(window, dc);
}

TEST_F(Office11PainterTest, MetricsOfTheStyle) {
  const TdxBarItemControlPainter* painter = TdxBarItemControlOffice11Painter::Instance();
  EXPECT_EQ(Manager->PainterClass(), painter);
  EXPECT_EQ(painter->GetDragGripIndent(), 3);
  EXPECT_EQ(painter->GetGripAreaSize(), 8);
  EXPECT_EQ(painter->GetFloatingBorderWidth(), 3);
  EXPECT_EQ(painter->GetNoGripSize(), 2);
  EXPECT_TRUE(painter->PaintsOwnBackground());
  EXPECT_EQ(painter->GetDropDownButtonWidth(nullptr, nullptr, 0), 13);
  EXPECT_EQ(painter->RepaintsPressedButtons(), !IsLunaSchemeActive());
  // The main menu bar keeps a border on its long sides only.
  TdxBar* menu = Manager->Bars()->Add();
  menu->SetIsMainMenu(true);
  const RECT top = painter->GetDockedBorderSizes(menu, dsTop), left = painter->GetDockedBorderSizes(menu, dsLeft);
  EXPECT_EQ(std::make_tuple(top.left, top.top, top.right, top.bottom), std::make_tuple(0, 2, 0, 2));
  EXPECT_EQ(std::make_tuple(left.left, left.top, left.right, left.bottom), std::make_tuple(2, 0, 2, 0));
}

}  // namespace
