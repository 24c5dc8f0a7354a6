// A panel's caption: centred (or to one side) while it fits; a caption wider than the panel keeps its
// start and ends in an ellipsis, whatever the alignment. Pixels of the test fonts, compared with a panel
// that shows the expected text left-aligned, where it fits.

#include <vector>

#include "FormsSupport.h"
#include "forms/Graphics.h"
#include "rtl/Utf8.h"

using namespace ft;

namespace {

const char* const kLongName = "Длинный путь: архив отдела учёта предприятия за много лет работы";

TPanel* CaptionPanel(TForm* form, int top, int width, const String& caption, TAlignment alignment, TBevelCut bevel) {
  auto* panel = New<TPanel>(form);
  panel->SetBounds(0, top, width, 25);
  panel->SetBevelOuter(bevel);
  panel->SetColor(clWhite);
  panel->SetParentFont(false);
  panel->Font()->SetName("Arial");
  panel->Font()->SetHeight(-13);
  panel->Font()->SetStyle(TFontStyles{fsBold});
  panel->Font()->SetColor(clBlack);
  panel->SetAlignment(alignment);
  panel->SetCaption(caption);
  panel->SetParent(form);
  return panel;
}

std::vector<uint32_t> Pixels(TControl* c) {
  std::vector<uint32_t> out;
  for (int y = 0; y < c->Height(); ++y)
    for (int x = 0; x < c->Width(); ++x) out.push_back(headless::Pixel(static_cast<TWinControl*>(c)->Handle(), x, y));
  return out;
}

// The first and last columns with ink (anything but the panel's white); -1 when there is none.
std::pair<int, int> InkColumns(TPanel* panel) {
  int first = -1, last = -1;
  for (int x = 0; x < panel->Width(); ++x)
    for (int y = 0; y < panel->Height(); ++y) {
      const uint32_t p = headless::Pixel(panel->Handle(), x, y);
      if (p == 0xFFFFFFu) continue;
      // a bevel's grey lines are frame, not ink
      if (panel->BevelOuter() != bvNone && (x == 0 || y == 0 || x == panel->Width() - 1 || y == panel->Height() - 1))
        continue;
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

}  // namespace

TEST_F(FormsTest, APanelCaptionThatDoesNotFitKeepsItsStartAndEndsInAnEllipsis) {
  struct Case {
    const char* caption;
    int width;
    TAlignment alignment;
    TBevelCut bevel;
  };
  const Case cases[] = {
      {kLongName, 300, taCenter, bvNone},         {kLongName, 300, taCenter, bvLowered},
      {kLongName, 300, taRightJustify, bvNone},   {kLongName, 300, taLeftJustify, bvNone},
      {kLongName, 120, taCenter, bvLowered},      {"Склад и ещё один склад", 100, taCenter, bvNone},
  };
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(0, 0, 700, 400);
  auto* measure = New<TBitmap>();
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.caption) + " in " + std::to_string(c.width));
    TPanel* panel = CaptionPanel(form, 0, c.width, c.caption, c.alignment, c.bevel);
    measure->Canvas()->Font()->Assign(panel->Font());
    const int room = c.width - (c.bevel == bvNone ? 0 : 2);
    ASSERT_GT(measure->Canvas()->TextWidth(c.caption), room) << "the case's caption fits";
    // The longest start that fits with the three dots after it.
    const String dots = "...";
    String start;
    for (size_t i = 0; i < String(c.caption).size();) {
      const size_t next = Utf8NextBoundary(c.caption, i);
      const String longer = String(c.caption).substr(0, next);
      if (measure->Canvas()->TextWidth(longer) + measure->Canvas()->TextWidth(dots) > room) break;
      start = longer;
      i = next;
    }
    ASSERT_FALSE(start.empty());
    TPanel* expected = CaptionPanel(form, 100, c.width, start + dots, taLeftJustify, c.bevel);
    form->Show();
    Pump();
    EXPECT_EQ(Pixels(panel), Pixels(expected)) << "not the caption's start and an ellipsis at the left";
    const auto [first, last] = InkColumns(panel);
    EXPECT_LE(first, (c.bevel == bvNone ? 0 : 1) + 2) << "the caption does not start at the left";
    EXPECT_LT(last, c.width - (c.bevel == bvNone ? 0 : 1)) << "the ellipsis runs past the panel";
    panel->Free();
    expected->Free();
  }
  measure->Free();
  form->Free();
}

// A caption that fits keeps its alignment: centred, left or right, its ink where the alignment puts it.
TEST_F(FormsTest, APanelCaptionThatFitsKeepsItsAlignment) {
  struct Case {
    TAlignment alignment;
    int width;
  };
  const Case cases[] = {{taCenter, 300}, {taLeftJustify, 300}, {taRightJustify, 300}, {taCenter, 0}};
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(0, 0, 700, 400);
  auto* measure = New<TBitmap>();
  const String caption = "Склад";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.alignment)) + " in " + std::to_string(c.width));
    TPanel* panel = CaptionPanel(form, 0, 300, caption, c.alignment, bvNone);
    measure->Canvas()->Font()->Assign(panel->Font());
    const int w = measure->Canvas()->TextWidth(caption);
    // width 0: a panel exactly as wide as its caption, which still fits
    const int width = c.width ? c.width : w;
    panel->SetWidth(width);
    form->Show();
    Pump();
    const int left = c.alignment == taLeftJustify ? 0 : c.alignment == taRightJustify ? width - w : (width - w) / 2;
    const auto [first, last] = InkColumns(panel);
    // ink starts within a glyph's side bearing of the text's origin and ends before its advance does
    EXPECT_GE(first, left);
    EXPECT_LE(first, left + 2);
    EXPECT_LT(last, left + w);
    EXPECT_GE(last, left + w - 3);
    panel->Free();
  }
  measure->Free();
  form->Free();
}
