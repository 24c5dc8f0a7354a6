// The customizing form's command list drawn by the painter of the manager's style: which painter each
// style gets, what a button line and an edit line look like selected and not, the area below the last
// line, and the focus frame; one picture of the commands page per style.

#include <gtest/gtest.h>

#include <ostream>

#include "BarControlsSupport.h"
#include "forms/ImgList.h"
#include "ui/barcontrols/dxBarCustForm.h"
#include "ui/barcontrols/dxBarCustFormPainters.h"
#include "ui/barcontrols/dxBarItems.h"
#include "ui/base/dxOffice11.h"

namespace {

using barcontrols_test::Rgb;
using barcontrols_test::ToolbarTest;

constexpr uint32_t kFace = 0xD4D0C8, kShadow = 0x808080, kWhite = 0xFFFFFF, kHighlight = 0x0A246A;
// The platform theme's hot tool bar button.
constexpr uint32_t kXPHotBorder = 0x3C7FB1, kXPHotFace = 0xE5F1FB;

uint32_t ColorOf(TColor AColor) { return Rgb(ColorToRGB(AColor)); }

class CustomizingFormPaintTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    TdxBarButton* cut = GlyphButton("bbCut");
    Toolbar("Edit", {cut});
    Find = Make<TdxBarEdit>("beFind", "Find");
    Zoom = Make<TdxBarCombo>("cbZoom", "Zoom");
    Paste = Button("bbPaste", "Paste");
    Paste->SetButtonStyle(bsDropDown);
    Recent = Make<TdxBarSubItem>("siRecent", "Recent");
  }
  void TearDown() override {
    if (GetCustomizingForm()) Manager->SetCustomizing(false);
    winapi::SetThemeActive(false);
    Idle();
    ToolbarTest::TearDown();
  }
  // The form of the style, on its commands page, with the keyboard focus elsewhere.
  TCommandsListBox* OpenCommands(TdxBarManagerStyle AStyle, bool AThemes) {
    if (GetCustomizingForm()) Manager->SetCustomizing(false);
    winapi::SetThemeActive(AThemes);
    Manager->SetStyle(AStyle);
    Idle();
    Manager->SetCustomizing(true);
    Idle();
    TdxBarCustomizingForm* form = GetCustomizingForm();
    if (!form) return nullptr;
    form->SelectPage(1);
    form->BClose->SetFocus();
    Idle();
    return form->LCommands;
  }
  static int32_t LineOf(TCommandsListBox* AList, TdxBarItem* AItem) {
    for (int32_t i = 0; i < AList->Items()->Count(); ++i)
      if (AList->ItemAt(i) == AItem) return i;
    return -1;
  }
  static uint32_t At(TCommandsListBox* AList, int32_t X, int32_t Y) { return headless::Pixel(AList->Handle(), X, Y); }

  TdxBarEdit* Find = nullptr;
  TdxBarCombo* Zoom = nullptr;
  TdxBarButton* Paste = nullptr;
  TdxBarSubItem* Recent = nullptr;

public:
  // A button line: its top left corner, the glyph column beside the glyph, the pixel after a 22-pixel
  // column, the caption area at the right.
  struct ButtonPixels {
    uint32_t Corner, Column, AfterSquare, Caption;
    bool operator==(const ButtonPixels&) const = default;
  };
  // An edit line: the caption area left of the box, the box's left frame, the pixel inside that frame,
  // the box's inside.
  struct EditPixels {
    uint32_t Caption, Frame, InsideFrame, Box;
    bool operator==(const EditPixels&) const = default;
  };

protected:
  static ButtonPixels ButtonAt(TCommandsListBox* AList, int32_t ALine) {
    const RECT r = AList->ItemRect(ALine);
    return {At(AList, r.left, r.top), At(AList, r.left + 1, r.top + 1), At(AList, r.left + 22, r.top + 11),
            At(AList, r.right - 3, r.top + 2)};
  }
  static EditPixels EditAt(TCommandsListBox* AList, int32_t ALine) {
    const RECT r = AList->ItemRect(ALine);
    const int32_t box = r.left + (r.right - r.left) / 2, mid = r.top + 11;
    return {At(AList, box - 2, r.top + 2), At(AList, box, mid), At(AList, box + 1, mid), At(AList, box + 4, mid)};
  }
};

void PrintTo(const CustomizingFormPaintTest::ButtonPixels& p, std::ostream* os) {
  *os << std::hex << "{" << p.Corner << ", " << p.Column << ", " << p.AfterSquare << ", " << p.Caption << "}";
}
void PrintTo(const CustomizingFormPaintTest::EditPixels& p, std::ostream* os) {
  *os << std::hex << "{" << p.Caption << ", " << p.Frame << ", " << p.InsideFrame << ", " << p.Box << "}";
}

TEST_F(CustomizingFormPaintTest, EachBarStyleGetsItsPainter) {
  struct Case {
    TdxBarManagerStyle Style;
    bool Themes;
    const char* Painter;
  };
  const Case cases[] = {
      {bmsStandard, false, "TdxBarCustomizingFormStandardPainter"},
      {bmsEnhanced, false, "TdxBarCustomizingFormStandardPainter"},
      {bmsFlat, false, "TdxBarCustomizingFormFlatPainter"},
      {bmsOffice11, false, "TdxBarCustomizingFormOffice11Painter"},
      // Without themes the XP style is drawn by the enhanced bar painter, and so the list by the classic one.
      {bmsXP, false, "TdxBarCustomizingFormStandardPainter"},
      {bmsXP, true, "TdxBarCustomizingFormXPPainter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Painter + std::string(c.Themes ? " with themes" : ""));
    TCommandsListBox* list = OpenCommands(c.Style, c.Themes);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->Painter()->ClassName(), c.Painter);
    EXPECT_EQ(GetCustomizingFormPainterClass(Manager->PainterClass()), list->Painter());
  }
  EXPECT_STREQ(GetCustomizingFormPainterClass(nullptr)->ClassName(), "TdxBarCustomizingFormStandardPainter");
}

// A glyph button line and an edit line, each drawn not selected and selected, and the list below its
// last line, style by style.
TEST_F(CustomizingFormPaintTest, LinesAndTheAreaBelowThemFollowThePainter) {
  struct Case {
    TdxBarManagerStyle Style;
    bool Themes;
    ButtonPixels Button, SelectedButton;
    EditPixels Edit, SelectedEdit;
    uint32_t Below;
  };
  const uint32_t flatHot = BrushColor(Manager->FlatBrush(4));
  const uint32_t o11Body = ColorOf(Office11Color32()), o11Hot = ColorOf(Office11Color41()),
                 o11Frame = ColorOf(Office11Color42());
  const Case cases[] = {
      // The classic line: a button-face glyph column, the selection in the highlight colour right of it, a
      // raised edge round a selected glyph; an edit box framed in the shadow, sunken when selected.
      {bmsStandard, false,
       {kFace, kFace, kFace, kFace},
       {kFace, kWhite, kFace, kHighlight},
       {kFace, kShadow, kWhite, kWhite},
       {kHighlight, kShadow, ColorOf(cl3DDkShadow), kWhite},
       kFace},
      // Flat: window-coloured lines with a square button-face column; a selected line is one block of the
      // manager's light highlight framed in the shadow.
      {bmsFlat, false,
       {kFace, kFace, kWhite, kWhite},
       {kShadow, flatHot, flatHot, flatHot},
       {kWhite, kShadow, kWhite, kWhite},
       {flatHot, kShadow, kWhite, kWhite},
       kWhite},
      // Office11: the menu colours; the glyph column is a gradient from its left edge (one pixel in, one step
      // darker under these system colours).
      {bmsOffice11, false,
       {ColorOf(Office11Color35()), 0xF5F4F2, o11Body, o11Body},
       {o11Frame, o11Hot, o11Hot, o11Hot},
       {o11Body, kShadow, kWhite, kWhite},
       {o11Hot, o11Frame, kWhite, kWhite},
       o11Body},
      // XP: a selected line is the theme's hot tool bar button; the rest is the classic line.
      {bmsXP, true,
       {kFace, kFace, kFace, kFace},
       {kXPHotBorder, kXPHotFace, kXPHotFace, kXPHotFace},
       {kFace, kShadow, kWhite, kWhite},
       {kXPHotFace, kShadow, kWhite, kWhite},
       kFace},
  };
  for (const Case& c : cases) {
    TCommandsListBox* list = OpenCommands(c.Style, c.Themes);
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE(list->Painter()->ClassName());
    const int32_t cut = LineOf(list, Manager->FindItemByName("bbCut")), find = LineOf(list, Find);
    ASSERT_GE(cut, 0);
    ASSERT_GE(find, 0);
    const int32_t other = LineOf(list, Recent);
    list->SetItemIndex(other);
    Idle();
    EXPECT_EQ(ButtonAt(list, cut), c.Button);
    EXPECT_EQ(EditAt(list, find), c.Edit);
    const RECT last = list->ItemRect(list->Items()->Count() - 1);
    ASSERT_LT(last.bottom + 4, list->ClientHeight());
    EXPECT_EQ(At(list, 2, last.bottom + 1), c.Below);
    EXPECT_EQ(At(list, list->ClientWidth() - 2, list->ClientHeight() - 2), c.Below);
    list->SetItemIndex(cut);
    Idle();
    EXPECT_EQ(ButtonAt(list, cut), c.SelectedButton);
    list->SetItemIndex(find);
    Idle();
    EXPECT_EQ(EditAt(list, find), c.SelectedEdit);
    EXPECT_EQ(ButtonAt(list, cut), c.Button);
  }
}

// Only the focused list shows its focus frame: the classic one 2 pixels inside the line, the XP one from
// the caption on when the command has a glyph.
TEST_F(CustomizingFormPaintTest, FocusedLineGetsThePaintersFrame) {
  for (const auto& [style, themes, frameLeft] : {std::tuple{bmsStandard, false, 2}, std::tuple{bmsXP, true, 24}}) {
    TCommandsListBox* list = OpenCommands(style, themes);
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE(list->Painter()->ClassName());
    const int32_t cut = LineOf(list, Manager->FindItemByName("bbCut"));
    list->SetItemIndex(cut);
    Idle();
    const RECT r = list->ItemRect(cut);
    const int32_t y = style == bmsXP ? r.top : r.top + 2;
    std::vector<uint32_t> plain;
    for (int32_t x = r.left; x < r.right; ++x) plain.push_back(At(list, x, y));
    list->SetFocus();
    Idle();
    ASSERT_TRUE(list->Focused());
    int32_t firstChanged = -1, changed = 0;
    for (int32_t x = r.left; x < r.right; ++x)
      if (At(list, x, y) != plain[size_t(x - r.left)]) {
        if (firstChanged < 0) firstChanged = x - r.left;
        ++changed;
      }
    EXPECT_EQ(firstChanged, frameLeft);
    EXPECT_GT(changed, (r.right - r.left - frameLeft) / 3);
  }
}

// A command whose picture is an image of the manager's list shows it in the glyph column like an own glyph.
TEST_F(CustomizingFormPaintTest, ImageOfTheManagersListIsTheGlyph) {
  auto* images = New<TImageList>(Form);
  images->SetWidth(16);
  images->SetHeight(16);
  TBitmap picture;
  picture.SetSize(16, 16);
  // A red square on the transparent colour (a glyph's bottom left pixel).
  FillRectWithColor(picture.Canvas()->Handle(), RECT{0, 0, 16, 16}, clFuchsia);
  FillRectWithColor(picture.Canvas()->Handle(), RECT{3, 3, 13, 13}, clRed);
  images->AddMasked(&picture, clFuchsia);
  Manager->SetImages(images);
  TdxBarButton* open = Button("bbOpen", "Open");
  open->SetImageIndex(0);
  TdxBarButton* beyond = Button("bbBeyond", "Beyond");
  beyond->SetImageIndex(1);  // no such image: an empty column
  for (const auto& [style, themes] : {std::pair{bmsStandard, false}, std::pair{bmsFlat, false}}) {
    TCommandsListBox* list = OpenCommands(style, themes);
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE(list->Painter()->ClassName());
    const RECT r = list->ItemRect(LineOf(list, open)), e = list->ItemRect(LineOf(list, beyond));
    EXPECT_EQ(At(list, r.left + 11, r.top + 11), 0xFF0000u);
    EXPECT_EQ(At(list, r.left + 4, r.top + 4), kFace);  // the transparent corner of the image
    EXPECT_EQ(At(list, e.left + 11, e.top + 11), kFace);
  }
}

// The arrow of a sub-item: a triangle 4 pixels wide and 7 high in the font colour, white on a selected line
// while the button face is white.
TEST_F(CustomizingFormPaintTest, ArrowTakesTheFontColourOrWhite) {
  TBitmap b;
  b.SetSize(10, 10);
  TCanvas* canvas = b.Canvas();
  canvas->Font()->SetColor(clBlue);
  auto paint = [&](bool ASelected) {
    FillRectWithColor(canvas->Handle(), RECT{0, 0, 10, 10}, clBlack);
    TdxBarCustomizingFormPainter::Instance()->DrawArrow(canvas, 2, ASelected, 1);
  };
  auto pixel = [&](int X, int Y) { return b.ScanLine(Y)[X] & 0xFFFFFF; };
  paint(true);
  EXPECT_EQ(pixel(2, 1), 0x0000FFu);
  EXPECT_EQ(pixel(2, 7), 0x0000FFu);
  EXPECT_EQ(pixel(5, 4), 0x0000FFu);
  EXPECT_EQ(pixel(5, 1), 0u);
  EXPECT_EQ(pixel(2, 8), 0u);
  const int faceIndex = COLOR_BTNFACE;
  const COLORREF white = RGB(255, 255, 255);
  SetSysColors(1, &faceIndex, &white);
  paint(false);
  EXPECT_EQ(pixel(3, 4), 0x0000FFu);
  paint(true);
  EXPECT_EQ(pixel(3, 4), 0xFFFFFFu);
}

TEST_F(CustomizingFormPaintTest, CommandsPagePictureOfEveryStyle) {
  for (const auto& [style, themes, name] :
       {std::tuple{bmsStandard, false, "barcust-commands-standard"}, std::tuple{bmsFlat, false, "barcust-commands-flat"},
        std::tuple{bmsOffice11, false, "barcust-commands-office11"}, std::tuple{bmsXP, true, "barcust-commands-xp"}}) {
    TCommandsListBox* list = OpenCommands(style, themes);
    ASSERT_NE(list, nullptr);
    list->SetFocus();
    list->SetItemIndex(LineOf(list, Manager->FindItemByName("bbCut")));
    Idle();
    EXPECT_TRUE(headless::SavePng(GetCustomizingForm()->Handle(), Artifact((name + std::string(".png")).c_str()).c_str()))
        << name;
    // The lines enlarged, to see the edges pixel by pixel.
    const RECT lines{0, 0, list->ClientWidth(), list->ItemRect(list->Items()->Count() - 1).bottom + 6};
    SaveZoomed(list->Handle(), lines, 3, (name + std::string("-lines.png")).c_str());
  }
}

}  // namespace
