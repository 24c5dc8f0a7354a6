// Headers, footers, expand buttons, scroll-bar parts, pictures and the Office11 look.

#include <string>
#include <vector>

#include "cxPainterSupport.h"
#include "forms/ImgList.h"
#include "rtl/ScopeExit.h"
#include "winapi/UxTheme.h"

using namespace uibase_test;

namespace {

using PainterPartsTest = PainterTest;


// Turns a rectangle of the surface into text rows, so a mismatch prints as a readable shape. A
// pixel counts as 'X' only when it equals ink exactly; a shaded or blended one comes out as '.'.
// Right and bottom are exclusive: RECT{5, 5, 10, 14} gives nine strings of five characters.
std::vector<std::string> Picture(const Surface& s, const RECT& r, uint32_t ink) {
  std::vector<std::string> rows;
  for (int y = r.top; y < r.bottom; ++y) {
    std::string row;
    for (int x = r.left; x < r.right; ++x) row += s(x, y) == ink ? 'X' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// ---- headers --------------------------------------------------------------------------------------------------
TEST_F(PainterPartsTest, StandardHeaderFrameJoinsNeighboursWithoutCornerDots) {
  // The surface starts red, so a pixel the painter misses reads as red and cannot pass for the
  // button face.
  Surface s(20, 10, clRed);
  Standard()->PaintHeaderFrame(s.canvas, RECT{0, 0, 20, 10}, TcxBorders{bLeft, bRight}, cxBordersAll);
  EXPECT_EQ(s(0, 5), Rgb(clBtnHighlight));
  EXPECT_EQ(s(19, 5), Rgb(clBtnShadow));
  // With neighbours on both sides, the rows next to the top and bottom lines (1 and 8 of 0 to 9)
  // take the face colour, so the side lines stop short of the corners. The lone header further
  // down has its side lines running right up to row 1.
  EXPECT_EQ(s(0, 1), Rgb(clBtnFace));
  EXPECT_EQ(s(0, 8), Rgb(clBtnFace));
  EXPECT_EQ(s(19, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(s(19, 1), Rgb(clBtnFace));
  EXPECT_EQ(s(19, 8), Rgb(clBtnFace));
  Surface lone(20, 10, clRed);
  Standard()->PaintHeaderFrame(lone.canvas, RECT{0, 0, 20, 10}, {}, cxBordersAll);
  EXPECT_EQ(lone(0, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(lone(19, 1), Rgb(clBtnShadow));
}

TEST_F(PainterPartsTest, UltraFlatHeaderFrameAndBounds) {
  Surface s(20, 10, clRed);
  // The last argument lists the borders to draw and leaves out bLeft, so column 0 must keep the
  // surface's red.
  UltraFlat()->PaintHeaderFrame(s.canvas, RECT{0, 0, 20, 10}, {}, TcxBorders{bTop, bRight, bBottom});
  EXPECT_EQ(s(0, 5), Rgb(255, 0, 0)) << "no left line without the left border";
  EXPECT_EQ(s(5, 0), Rgb(clBtnText));
  EXPECT_EQ(s(19, 5), Rgb(clBtnText));
  EXPECT_EQ(s(5, 9), Rgb(clBtnText));
  // A header with a left neighbour leaves its left line out and grows one pixel to the left.
  EXPECT_EQ(UltraFlat()->HeaderFrameSides({bLeft, bTop}), (TcxBorders{bRight, bBottom}));
  RECT r = UltraFlat()->GetHeaderDrawBounds(RECT{10, 0, 30, 10}, {bLeft}, cxBordersAll);
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.right, 30);
  r = Standard()->GetHeaderDrawBounds(RECT{10, 0, 30, 10}, {bLeft}, cxBordersAll);
  EXPECT_EQ(r.left, 10);
  // Office11 draws all four sides whatever the neighbours, as its HeaderFrameSides shows, so its
  // rectangle does not grow even with neighbours on the left and at the top.
  r = Office11()->GetHeaderDrawBounds(RECT{10, 0, 30, 10}, {bLeft, bTop}, cxBordersAll);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 0);
}

TEST_F(PainterPartsTest, HeaderSizes) {
  // The argument is the text height: the standard look adds 6 to 13, the base painter 4.
  EXPECT_EQ(Standard()->HeaderHeight(13), 19);
  EXPECT_EQ(Base()->HeaderHeight(13), 17);
  Surface s(10, 10);
  // The text is measured on the same canvas that HeaderWidth gets, so the expectations hold for
  // whatever font is selected there.
  const int text = s.canvas->TextWidth("Name");
  // The neighbours change what is added to the text. A left neighbour adds one pixel and a right
  // one takes one away: 3 with the right alone, 4 with both, 5 with the left alone.
  EXPECT_EQ(Standard()->HeaderWidth(s.canvas, {bRight}, "Name", nullptr), text + 4 - 1);
  EXPECT_EQ(Standard()->HeaderWidth(s.canvas, {bLeft, bRight}, "Name", nullptr), text + 4);
  EXPECT_EQ(Standard()->HeaderWidth(s.canvas, {bLeft}, "Name", nullptr), text + 5);
  struct Row {
    const TcxCustomLookAndFeelPainter* painter;
    POINT extent;
    int sectionNormal, sectionPressed;
  };
  for (const Row& row : {Row{Standard(), {8, 7}, 2, 1}, Row{Flat(), {8, 7}, 1, 1}, Row{UltraFlat(), {7, 8}, 1, 1},
                         Row{Base(), {0, 0}, 1, 1}}) {
    EXPECT_EQ(row.painter->SortingMarkExtent().x, row.extent.x) << row.painter->ClassName();
    EXPECT_EQ(row.painter->SortingMarkExtent().y, row.extent.y) << row.painter->ClassName();
    // The area is 16 wide for each painter, even the base one, whose mark is 0 x 0. Only the
    // height follows the mark, so for the base painter the area's height is 0.
    EXPECT_EQ(row.painter->SortingMarkAreaSize().x, 16);
    EXPECT_EQ(row.painter->SortingMarkAreaSize().y, row.extent.y);
    EXPECT_EQ(row.painter->HeaderControlSectionFrameWidth(cxbsNormal), row.sectionNormal);
    EXPECT_EQ(row.painter->HeaderControlSectionFrameWidth(cxbsPressed), row.sectionPressed);
  }
}

TEST_F(PainterPartsTest, SortingMarks) {
  // The standard mark 8 x 7 in a 16 x 15 area: light edges up and left, shadow at the bottom right.
  Surface s(16, 15, clRed);
  Standard()->PaintSortingMark(s.canvas, RECT{0, 0, 16, 15}, true);
  const uint32_t light = Rgb(clBtnHighlight), dark = Rgb(clBtnShadow);
  // The box starts inside out, so the first painted pixel sets all four edges. Right and bottom
  // are stored as x + 1 and y + 1, which makes them exclusive and lets a plain subtraction give
  // the size. If nothing were painted, the width would be -16 and the size checks would fail.
  RECT box{16, 15, 0, 0};
  int lights = 0, darks = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 16; ++x)
      if (s(x, y) != 0xFF0000) {
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
        lights += s(x, y) == light;
        darks += s(x, y) == dark;
      }
  EXPECT_EQ(box.right - box.left, 8);
  EXPECT_EQ(box.bottom - box.top, 7);
  EXPECT_GT(lights, 0);
  EXPECT_GT(darks, 0);
  // A mark 8 wide has no middle column, so its apex covers columns 3 and 4 of the box: the left
  // one in shadow, the right one in light.
  EXPECT_EQ(s(box.left + 4, box.top), light) << "the apex of an ascending mark is at the top";
  EXPECT_EQ(s(box.left + 3, box.top), dark);
  // The ultra-flat one is 7 wide, 8 high, all in one colour; descending points down.
  Surface u(16, 16, clRed);
  // The last argument is the direction: false asks for a descending mark.
  UltraFlat()->PaintSortingMark(u.canvas, RECT{0, 0, 16, 16}, false);
  box = RECT{16, 16, 0, 0};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (u(x, y) != 0xFF0000) {
        EXPECT_EQ(u(x, y), dark);
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  EXPECT_EQ(box.right - box.left, 7);
  EXPECT_EQ(box.bottom - box.top, 8);
  // With 7 columns there is a true middle, column 3. The box's bottom is exclusive, so the last
  // painted row is bottom - 1.
  EXPECT_EQ(u(box.left + 3, box.bottom - 1), dark) << "apex at the bottom";
}

TEST_F(PainterPartsTest, HeaderControlSections) {
  // A disabled ultra-flat section is filled with the button face whatever the colour asked for.
  Surface s(30, 12);
  UltraFlat()->PaintHeaderControlSection(s.canvas, RECT{0, 0, 30, 12}, RECT{0, 0, 30, 12}, {}, cxBordersAll,
                                         cxbsDisabled, taLeftJustify, vaCenter, false, false, "", nullptr, clBlack,
                                         clRed);
  EXPECT_EQ(s(0, 0), Rgb(clBtnShadow));
  EXPECT_EQ(s(15, 6), Rgb(clBtnFace));
  Surface n(30, 12);
  Standard()->PaintHeaderControlSection(n.canvas, RECT{0, 0, 30, 12}, RECT{0, 0, 30, 12}, {}, cxBordersAll,
                                        cxbsNormal, taLeftJustify, vaCenter, false, false, "", nullptr, clBlack,
                                        clRed);
  // The frame of a normal standard section is two pixels deep, the width
  // HeaderControlSectionFrameWidth reports for it. The requested red therefore starts at column 2.
  EXPECT_EQ(n(0, 6), Rgb(clBtnHighlight));
  EXPECT_EQ(n(1, 6), Rgb(cl3DLight));
  EXPECT_EQ(n(2, 6), Rgb(255, 0, 0));
}

// ---- footers ----------------------------------------------------------------------------------------------
TEST_F(PainterPartsTest, FooterValuesAndCells) {
  EXPECT_EQ(UltraFlat()->FooterFrameSides(), (TcxBorders{bRight, bBottom}));
  EXPECT_EQ(UltraFlat()->FooterCellSpacing(), 2);
  EXPECT_EQ(Standard()->FooterCellSpacing(), 1);
  EXPECT_EQ(Base()->FooterCellSpacing(), 0);
  // The text is inset by 3: the left edge goes from 0 to 3 and the bottom from 20 to 17.
  RECT t = Standard()->GetFooterCellTextBounds(RECT{0, 0, 40, 20});
  EXPECT_EQ(t.left, 3);
  EXPECT_EQ(t.bottom, 17);
  Surface s(40, 20);
  Standard()->PaintFooterCell(s.canvas, RECT{0, 0, 40, 20}, taLeftJustify, vaCenter, false, "", nullptr, clBlack,
                              clYellow);
  // A footer cell looks sunken: shadow on the left and highlight on the right, the reverse of the
  // standard header frame.
  EXPECT_EQ(s(0, 10), Rgb(clBtnShadow));
  EXPECT_EQ(s(39, 10), Rgb(clBtnHighlight));
  EXPECT_EQ(s(1, 10), Rgb(255, 255, 0));
  Surface u(40, 20);
  UltraFlat()->PaintFooterFrame(u.canvas, RECT{0, 0, 40, 20});
  // The left side is not among this painter's footer frame sides, so column 0 keeps the surface's
  // white.
  EXPECT_EQ(u(0, 10), 0xFFFFFFu);
  EXPECT_EQ(u(39, 10), Rgb(clBtnShadow));
  EXPECT_EQ(u(10, 19), Rgb(clBtnShadow));
}

// ---- expand buttons ---------------------------------------------------------------------------------------------
TEST_F(PainterPartsTest, StandardExpandButtonAndItsClipExclusion) {
  Surface s(12, 12, clRed);
  Standard()->PaintExpandButton(s.canvas, RECT{0, 0, 12, 12}, false);
  const std::vector<std::string> plus = {
      "...........", "...........", "...........", ".....X.....", ".....X.....", "...XXXXX...",
      ".....X.....", ".....X.....", "...........", "...........", "...........",
  };
  // The frame is uneven: one light line at the top left, but a shadow and a dark shadow line
  // (columns 10 and 11) on the right. That leaves columns 1 to 9 for the face and the sign.
  EXPECT_EQ(s(0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(s(11, 11), Rgb(cl3DDkShadow));
  EXPECT_EQ(s(10, 5), Rgb(clBtnShadow));
  EXPECT_EQ(s(9, 5), Rgb(clBtnFace));
  // The cropped picture starts at (1, 1), so its centre, row 4 and column 4, is surface pixel (5,
  // 5). Each arm of the plus reaches two pixels from there.
  EXPECT_EQ(Picture(s, RECT{1, 1, 10, 10}, Rgb(clBtnText)),
            (std::vector<std::string>{".........", ".........", "....X....", "....X....", "..XXXXX..",
                                      "....X....", "....X....", ".........", "........."}));
  (void)plus;
  // The caller's later fill leaves the button alone.
  s.canvas->SetBrushColor(clBlue);
  // This fill covers exactly the button's rectangle. The button survives because PaintExpandButton
  // has taken that rectangle out of the canvas's clip region, so a caller that wants to paint
  // there afterwards has to restore the clip first.
  s.canvas->FillRect(RECT{0, 0, 12, 12});
  EXPECT_EQ(s(0, 0), Rgb(clBtnHighlight));
  Surface m(11, 11, clRed);
  // The bool says whether the row is expanded: true gives a minus, false a plus.
  UltraFlat()->PaintExpandButton(m.canvas, RECT{0, 0, 11, 11}, true, clYellow);
  EXPECT_EQ(m(0, 0), Rgb(clBtnShadow));
  EXPECT_EQ(m(1, 1), Rgb(255, 255, 0));
  EXPECT_EQ(Picture(m, RECT{1, 1, 10, 10}, Rgb(clBtnText))[4], "..XXXXX..") << "a minus";
  // Row 3 lies just above the centre row, where a plus would show its upright stroke. It has to be
  // blank for the sign to be a minus.
  EXPECT_EQ(Picture(m, RECT{1, 1, 10, 10}, Rgb(clBtnText))[3], ".........");
  // The order of painting depends on this answer. With the standard look the button goes first and
  // the clip keeps later fills off it. Office11 mixes its corners with the pixels already on the
  // canvas, so there the background must be painted before the button.
  EXPECT_TRUE(Standard()->ExpandButtonDrawnFirst());
  EXPECT_FALSE(Office11()->ExpandButtonDrawnFirst());
  EXPECT_EQ(Standard()->ExpandButtonExtent(), 12);
  EXPECT_EQ(Flat()->ExpandButtonExtent(), 11);
  EXPECT_EQ(Office11()->SmallExpandButtonExtent(), 11);
  EXPECT_EQ(Standard()->SmallExpandButtonExtent(), 9);
}

TEST_F(PainterPartsTest, Office11ExpandButtonsBlendTheirCornersWithWhatIsUnder) {
  // Two buttons on different backgrounds show that the corners are mixed afresh from the pixels
  // below at each call. A picture blended once and reused would carry red into the button on the
  // blue square.
  Surface s(30, 11);
  s.canvas->SetBrushColor(clRed);
  s.canvas->FillRect(RECT{0, 0, 11, 11});
  s.canvas->SetBrushColor(clBlue);
  s.canvas->FillRect(RECT{15, 0, 26, 11});
  Office11()->PaintExpandButton(s.canvas, RECT{0, 0, 11, 11}, false);
  Office11()->PaintExpandButton(s.canvas, RECT{15, 0, 26, 11}, true);
  EXPECT_EQ(s(0, 0), Rgb(MixColorsPercent(Office11ExpandButtonColor1, clRed, 25)));
  // These are the offsets of the bitmap's last column and row, so the corner checks follow the
  // bitmap's real size and not the rectangle's 11.
  const int w = Office11ExpandBitmap()->Width() - 1, h = Office11ExpandBitmap()->Height() - 1;
  EXPECT_EQ(s(w, h), Rgb(MixColorsPercent(Office11ExpandButtonColor2, clRed, 25)));
  EXPECT_EQ(s(0, h), Rgb(MixColorsPercent(Office11ExpandButtonColor2, clRed, 25)));
  EXPECT_EQ(s(15, 0), Rgb(MixColorsPercent(Office11ExpandButtonColor1, clBlue, 25)));
  EXPECT_EQ(s(15 + w, 0), Rgb(MixColorsPercent(Office11ExpandButtonColor2, clBlue, 25)));
}

// The picture fills the button's extent: its frame lies on the rectangle's last row and column, and nothing
// is painted outside. Written zoomed on two backgrounds (a grid row and a selected one) for a person to see.
TEST_F(PainterPartsTest, Office11ExpandButtonsFillTheirExtent) {
  const int e = Office11()->ExpandButtonExtent();
  // The layout follows the extent. With e = 11 the surface is 34 x 15, the buttons span columns 2
  // to 12 and 19 to 29, and the background changes at column 16, three pixels from either button.
  Surface s(2 * e + 12, e + 4, clRed);
  const RECT collapsed{2, 2, 2 + e, 2 + e}, expanded{e + 8, 2, 2 * e + 8, 2 + e};
  s.canvas->SetBrushColor(clWindow);
  s.canvas->FillRect(RECT{0, 0, e + 5, e + 4});
  s.canvas->SetBrushColor(clHighlight);
  s.canvas->FillRect(RECT{e + 5, 0, 2 * e + 12, e + 4});
  Office11()->PaintExpandButton(s.canvas, collapsed, false);
  Office11()->PaintExpandButton(s.canvas, expanded, true);
  const uint32_t frame = 0x2E465F;
  for (const RECT& r : {collapsed, expanded}) {
    // The button is square, so the middle row's offset from the top also serves as the middle
    // column's offset from the left. For a rectangle from 2 to 13, mid is 7 and the column is 2 +
    // 7 - 2 = 7.
    const int mid = (r.top + r.bottom) / 2;
    EXPECT_EQ(s(r.right - 1, mid), frame) << "the right frame on the extent's last column";
    EXPECT_EQ(s(r.left + mid - r.top, r.bottom - 1), frame) << "the bottom frame on its last row";
    EXPECT_EQ(s(r.left, mid), frame);
    // Plus and minus both cover the centre, so this shows only that a sign is there. The checks
    // three rows below the top, after the loop, tell the two apart, since only a plus has a stroke
    // there.
    EXPECT_EQ(s((r.left + r.right) / 2, mid), 0u) << "the sign in the middle";
  }
  // Right and bottom are exclusive, so collapsed.right is the first column beyond the button and
  // collapsed.bottom the first row below it.
  EXPECT_EQ(s(collapsed.right, (collapsed.top + collapsed.bottom) / 2), Rgb(clWindow)) << "nothing beyond the extent";
  EXPECT_EQ(s((collapsed.left + collapsed.right) / 2, collapsed.bottom), Rgb(clWindow));
  EXPECT_EQ(s((collapsed.left + collapsed.right) / 2, collapsed.top + 3), 0u) << "a collapsed row's button: a plus";
  EXPECT_NE(s((expanded.left + expanded.right) / 2, expanded.top + 3), 0u) << "an expanded row's: a minus";
  WriteArtifact(s.get(), "office11-expand-buttons", 12);
}

TEST_F(PainterPartsTest, GroupExpandButtonChevrons) {
  Surface s(15, 15);
  UltraFlat()->PaintGroupExpandButton(s.canvas, RECT{0, 0, 15, 15}, true, cxbsNormal);
  EXPECT_EQ(s(0, 0), Rgb(clBtnText));
  // The crop leaves out the outer three pixels because the frame is in the same clBtnText as the
  // chevrons and would otherwise count as ink.
  auto up = Picture(s, RECT{3, 3, 12, 12}, Rgb(clBtnText));
  Surface d(15, 15);
  UltraFlat()->PaintGroupExpandButton(d.canvas, RECT{0, 0, 15, 15}, false, cxbsNormal);
  auto down = Picture(d, RECT{3, 3, 12, 12}, Rgb(clBtnText));
  // The flip check below would also hold for two blank or two symmetrical pictures. This line
  // rules those out.
  EXPECT_NE(up, down);
  // Collapsed chevrons are the expanded ones upside down.
  std::vector<std::string> flipped(up.rbegin(), up.rend());
  EXPECT_EQ(flipped, down);
  // The standard look borrows the flat painter's frame.
  Surface st(15, 15);
  Standard()->PaintGroupExpandButton(st.canvas, RECT{0, 0, 15, 15}, true, cxbsNormal);
  EXPECT_EQ(st(0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(st(14, 14), Rgb(clBtnShadow));
  EXPECT_EQ(st(1, 1), Rgb(clBtnFace));
}

// ---- small buttons --------------------------------------------------------------------------------------------
TEST_F(PainterPartsTest, FilterDropDownButtons) {
  Surface s(15, 20);
  Standard()->PaintFilterDropDownButton(s.canvas, RECT{0, 0, 15, 20}, cxbsNormal, true);
  EXPECT_EQ(s(0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(s(14, 19), Rgb(clBtnShadow));
  // The whole button is searched because only the arrow's colour matters here, not its place or
  // shape.
  bool blue = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 15; ++x) blue |= s(x, y) == Rgb(0, 0, 255);
  EXPECT_TRUE(blue) << "an active filter shows a blue arrow";
  Surface u(15, 20);
  UltraFlat()->PaintFilterDropDownButton(u.canvas, RECT{0, 0, 15, 20}, cxbsHot, false);
  EXPECT_EQ(u(0, 0), Rgb(clHighlight));
  EXPECT_EQ(u(1, 1), Rgb(LightHotTrackColor()));
  Surface o(15, 20);
  Office11()->PaintFilterDropDownButton(o.canvas, RECT{0, 0, 15, 20}, cxbsNormal, false);
  EXPECT_EQ(o(0, 0), Rgb(Office11()->SchemeColor151()));
}

TEST_F(PainterPartsTest, SmallCloseButtonAndPin) {
  Surface s(16, 14);
  Standard()->PaintSmallCloseButton(s.canvas, RECT{0, 0, 16, 14}, cxbsNormal);
  // The cross is two pixels wide: 7 wide (S = 7), centred.
  int ink = 0;
  // The two outer pixels on each side are skipped, so the frame cannot add to the count.
  for (int y = 2; y < 12; ++y)
    for (int x = 2; x < 14; ++x) ink += s(x, y) == Rgb(clBtnText);
  // Two strokes of seven rows, two pixels wide, make 28 pixels. They share two in the middle row
  // where they cross, which leaves 26.
  EXPECT_EQ(ink, 26);
  EXPECT_EQ(s(4, 3), Rgb(clBtnText));
  EXPECT_EQ(s(5, 3), Rgb(clBtnText));
  Surface p(16, 14);
  UltraFlat()->PaintPinButton(p.canvas, RECT{0, 0, 16, 14}, cxbsNormal, false, clDefault);
  // CX_AUTOHIDEON centred: 12 x 12 in the 14 x 12 interior, offsets (1, 0) inside a one-pixel frame.
  EXPECT_EQ(p(0, 0), Rgb(clBtnText));
  // Coordinates are written as the picture's origin (2, 1) plus a place inside the picture, so
  // this is the picture's column 3, row 2.
  EXPECT_EQ(p(2 + 3, 1 + 2), Rgb(clBlack));
  EXPECT_EQ(p(2 + 6, 1 + 3), Rgb(clNavy));
  EXPECT_EQ(p(2 + 0, 1 + 0), Rgb(clBtnFace)) << "transparent around the picture";
}

// ---- scroll-bar parts -------------------------------------------------------------------------------------------
TEST_F(PainterPartsTest, ScrollBarParts) {
  struct Row {
    const TcxCustomLookAndFeelPainter* painter;
    bool hotLikeNormal;
  };
  for (const Row& row : {Row{Standard(), true}, Row{Flat(), true}, Row{UltraFlat(), false}}) {
    for (TcxScrollPart part : {spLineUp, spLineDown, spThumb}) {
      Surface hot(17, 17), normal(17, 17);
      row.painter->PaintScrollBarPart(hot.canvas, false, RECT{0, 0, 17, 17}, part, cxbsHot);
      row.painter->PaintScrollBarPart(normal.canvas, false, RECT{0, 0, 17, 17}, part, cxbsNormal);
      // Picture with ink 0 compares only the black pixels, which would miss a change of face
      // colour. Pixel (8, 2) is compared as well for that reason. Standard and flat parts must
      // match in both respects; an ultra-flat part must differ in at least one.
      EXPECT_EQ(Picture(hot, RECT{0, 0, 17, 17}, 0) == Picture(normal, RECT{0, 0, 17, 17}, 0) &&
                    hot(8, 2) == normal(8, 2),
                row.hotLikeNormal)
          << row.painter->ClassName() << " part " << int(part);
    }
    Surface thumb(17, 17);
    row.painter->PaintScrollBarPart(thumb.canvas, false, RECT{0, 0, 17, 17}, spThumb, cxbsDisabled);
    EXPECT_EQ(thumb(8, 8), 0xFFFFFFu) << "a disabled thumb is not drawn";
    Surface track(16, 16);
    row.painter->PaintScrollBarPart(track.canvas, false, RECT{0, 0, 16, 16}, spPageUp, cxbsNormal);
    // The track is a checkerboard: the face colour where x + y is even, the highlight where it is
    // odd. Pixel (9, 9), with a sum of 18, shows that the pattern carries on further in.
    EXPECT_EQ(track(0, 0), Rgb(clBtnFace));
    EXPECT_EQ(track(1, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(track(0, 1), Rgb(clBtnHighlight));
    EXPECT_EQ(track(9, 9), Rgb(clBtnFace));
    // Painted over the same surface on purpose: the pressed pattern, black and dark shadow, has to
    // replace both colours of the normal one.
    row.painter->PaintScrollBarPart(track.canvas, false, RECT{0, 0, 16, 16}, spPageDown, cxbsPressed);
    EXPECT_EQ(track(0, 0), 0u);
    EXPECT_EQ(track(1, 0), Rgb(cl3DDkShadow));
  }
  // The ultra-flat hot arrow: highlighted frame on the hot face, arrow in the whole part.
  Surface u(17, 17);
  UltraFlat()->PaintScrollBarPart(u.canvas, true, RECT{0, 0, 17, 17}, spLineUp, cxbsHot);
  EXPECT_EQ(u(0, 0), Rgb(clHighlight));
  EXPECT_EQ(u(2, 2), Rgb(LightHotTrackColor()));
  // The standard thumb frame: face and dark shadow, then highlight and shadow.
  Surface st(17, 17);
  // Two frames lie one inside the other: columns 0 and 16 belong to the outer one, 1 and 15 to the
  // inner one.
  Standard()->PaintScrollBarPart(st.canvas, false, RECT{0, 0, 17, 17}, spThumb, cxbsNormal);
  EXPECT_EQ(st(0, 8), Rgb(clBtnFace));
  EXPECT_EQ(st(16, 8), Rgb(cl3DDkShadow));
  EXPECT_EQ(st(1, 8), Rgb(clBtnHighlight));
  EXPECT_EQ(st(15, 8), Rgb(clBtnShadow));
  // Office11 without visual styles draws exactly the standard parts.
  for (TcxScrollPart part : {spLineUp, spThumb, spPageDown}) {
    Surface a(17, 17), b(17, 17);
    Office11()->PaintScrollBarPart(a.canvas, false, RECT{0, 0, 17, 17}, part, cxbsPressed);
    Standard()->PaintScrollBarPart(b.canvas, false, RECT{0, 0, 17, 17}, part, cxbsPressed);
    // ASSERT ends the test at the first differing pixel; EXPECT could report up to 289 failures
    // for each part.
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 17; ++x) ASSERT_EQ(a(x, y), b(x, y)) << int(part) << " " << x << "," << y;
  }
}

// ---- pictures -----------------------------------------------------------------------------------------------------
TEST_F(PainterPartsTest, IndicatorGlyphs) {
  ASSERT_EQ(IndicatorImages()->Count(), 5);
  EXPECT_EQ(IndicatorImages()->Width(), 5);
  EXPECT_EQ(IndicatorImages()->Height(), 9);
  const std::vector<std::string> arrow = {"X....", "XX...", "XXX..", "XXXX.", "XXXXX",
                                          "XXXX.", "XXX..", "XX...", "X...."};
  const std::vector<std::string> insert = {".....", "..X..", "X.X.X", ".XXX.", "..X..",
                                           ".XXX.", "X.X.X", "..X..", "....."};
  struct Row {
    TcxIndicatorImage kind;
    const std::vector<std::string>* picture;
  };
  for (const Row& row : {Row{iiArrow, &arrow}, Row{iiInsert, &insert}}) {
    Surface s(15, 19, clYellow);
    // The item is a header-like cell; the glyph sits centred, its white transparent.
    Flat()->PaintIndicatorItem(s.canvas, RECT{0, 0, 15, 19}, row.kind, clYellow);
    // The glyph is 5 x 9 in a cell of 15 x 19, so centring puts it at ((15 - 5) / 2, (19 - 9) / 2)
    // = (5, 5), and this crop is exactly its box.
    auto picture = Picture(s, RECT{5, 5, 10, 14}, 0);
    EXPECT_EQ(picture, *row.picture) << int(row.kind);
    EXPECT_EQ(s(5, 14), Rgb(255, 255, 0));
  }
  Surface none(15, 19, clRed);
  Standard()->PaintIndicatorItem(none.canvas, RECT{0, 0, 15, 19}, iiNone, clYellow);
  // iiNone leaves out only the glyph. The cell's frame and fill are still painted, as the next two
  // checks show.
  EXPECT_EQ(Picture(none, RECT{5, 5, 10, 14}, 0), std::vector<std::string>(9, "....."));
  EXPECT_EQ(none(0, 9), Rgb(clBtnHighlight));
  EXPECT_EQ(none(7, 9), Rgb(255, 255, 0));
}

TEST_F(PainterPartsTest, RadioImages) {
  TcxRadioButtonImageList* list = GetRadioImages();
  // One picture for each combination: 4 looks x 4 button states x 8 settings of three flags = 128.
  // A new state or look changes this count and the size of the seen table below.
  EXPECT_EQ(list->Count(), 128);
  const int W = list->Width(), H = list->Height();
  EXPECT_GE(W, 10);
  EXPECT_GE(H, 10);
  // Pattern gives the role of a pixel, not its colour: 0 outside, 1 and 2 the outer ring's upper
  // and lower part, 3 and 4 the inner ring's, 6 the dot. The colour for each role depends on the
  // look and state, as the painted checks below show.
  EXPECT_EQ(list->Pattern(0, 0), 0) << "corners are outside";
  EXPECT_EQ(list->Pattern(W / 2, H / 2), 6) << "the dot in the middle";
  EXPECT_EQ(list->Pattern(W / 2, 0), 1) << "outer ring at the top";
  EXPECT_EQ(list->Pattern(W / 2, H - 1), 2) << "outer ring at the bottom";
  EXPECT_EQ(list->Pattern(W / 2, 1), 3);
  EXPECT_EQ(list->Pattern(W / 2, H - 2), 4);
  // Every combination has its own image.
  std::vector<bool> seen(128, false);
  for (int k = 0; k < 4; ++k)
    for (int st = cxbsNormal; st <= cxbsDisabled; ++st)
      for (int flags = 0; flags < 8; ++flags) {
        // The three low bits of flags become the three bools, so 0 to 7 runs through all their
        // settings.
        int i = list->ImageIndexOf(TcxLookAndFeelKind(k), TcxButtonState(st), flags & 1, flags & 2, flags & 4);
        // This must stop the test before i is used, because a negative index into seen would be
        // undefined behaviour.
        ASSERT_GE(i, 0);
        EXPECT_FALSE(seen[i]);
        seen[i] = true;
      }
  // Transparent outside the circle with clDefault, an opaque square with a colour.
  Surface s(2 * W + 4, H, clRed);
  Standard()->PaintRadioButton(s.canvas, 0, 0, cxbsNormal, true, false, clDefault);
  Standard()->PaintRadioButton(s.canvas, W + 4, 0, cxbsNormal, true, false, clYellow);
  EXPECT_EQ(s(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(s(W + 4, 0), Rgb(255, 255, 0));
  EXPECT_EQ(s(W / 2, H / 2), Rgb(clBtnText)) << "the dot";
  EXPECT_EQ(s(W / 2, 0), Rgb(clBtnShadow)) << "standard outer ring";
  EXPECT_EQ(s(W / 2, 1), Rgb(cl3DDkShadow));
  // Unchecked: the dot cells take the body colour.
  Surface u(W, H, clRed);
  Standard()->PaintRadioButton(u.canvas, 0, 0, cxbsNormal, false, false, clDefault);
  EXPECT_EQ(u(W / 2, H / 2), Rgb(clWindow));
  // The ultra-flat ring lights at design time unless disabled; Office11 greys it when disabled.
  Surface d(W * 3, H, clRed);
  UltraFlat()->PaintRadioButton(d.canvas, 0, 0, cxbsNormal, false, false, clDefault, true);
  UltraFlat()->PaintRadioButton(d.canvas, W, 0, cxbsDisabled, false, false, clDefault, true);
  Office11()->PaintRadioButton(d.canvas, 2 * W, 0, cxbsDisabled, false, false, clDefault, true);
  EXPECT_EQ(d(W / 2, 0), Rgb(clHighlight));
  EXPECT_EQ(d(W + W / 2, 0), Rgb(clBtnShadow));
  EXPECT_EQ(d(2 * W + W / 2, 0), Rgb(Office11Color53()));
  EXPECT_EQ(d(W + W / 2, H / 2), Rgb(clBtnFace));
  // A colour change rebuilds the pictures in the new colours, same count.
  SetSysColor(COLOR_BTNSHADOW, RGB(1, 2, 3));
  // The pointer was fetched before the colour change and is used again here: the list object stays
  // the same and only its contents are rebuilt.
  EXPECT_EQ(list->Count(), 128);
  Surface r(W, H, clRed);
  Standard()->PaintRadioButton(r.canvas, 0, 0, cxbsNormal, true, false, clDefault);
  EXPECT_EQ(r(W / 2, 0), Rgb(1, 2, 3));
}

TEST_F(PainterPartsTest, RadioBodyColours) {
  // The results are compared as TColor values, before any conversion to RGB, so the function has
  // to return the symbolic clBtnFace or clWindow itself. Hot changes the body in the ultra-flat
  // and Office11 looks but leaves it at clWindow in the flat one.
  EXPECT_EQ(RadioBodyColor(lfStandard, cxbsPressed), clBtnFace);
  EXPECT_EQ(RadioBodyColor(lfFlat, cxbsHot), clWindow);
  EXPECT_EQ(RadioBodyColor(lfUltraFlat, cxbsHot), LightHotTrackColor());
  EXPECT_EQ(RadioBodyColor(lfUltraFlat, cxbsDisabled), clBtnFace);
  EXPECT_EQ(RadioBodyColor(lfOffice11, cxbsNormal), clWindow);
  EXPECT_EQ(RadioBodyColor(lfOffice11, cxbsHot), Office11Color43());
}

// ---- Office11 ---------------------------------------------------------------------------------------------------
TEST_F(PainterPartsTest, Office11HeaderBackgroundIgnoresStyleAndHandler) {
  Surface s(40, 20);
  int handlerCalls = 0;
  // The handler would report the background as drawn if it were asked. It counts its calls, and
  // Office11 must not call it at all, whereas the standard painter calls its handler once per
  // header.
  TcxDrawBackgroundEvent handler = [&](TcxCanvas*, const RECT&) { return ++handlerCalls, true; };
  Office11()->PaintHeader(s.canvas, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, {}, cxBordersAll, cxbsNormal,
                          taLeftJustify, vaCenter, false, false, "", nullptr, clBlack, clRed, handler);
  EXPECT_EQ(handlerCalls, 0);
  const TColor A = Office11()->SchemeColor153(), B = Office11()->SchemeColor150();
  EXPECT_EQ(s(20, 5), Rgb(A));
  // The face is flat down to the last few rows. Its gradient band covers rows 15 to 18, from A
  // towards B, and row 18 is the last one above the bottom line.
  EXPECT_EQ(s(20, 18), Rgb(GradientColorAt(RECT{1, 15, 39, 19}, 18, A, B, false)));
  EXPECT_EQ(s(20, 19), Rgb(Office11()->SchemeColor151())) << "the bottom line";
  EXPECT_EQ(s(20, 0), Rgb(A)) << "the top line";
  EXPECT_EQ(s(0, 5), Rgb(Office11()->SchemeColor152()));
  EXPECT_EQ(s(39, 5), Rgb(Office11()->SchemeColor151()));
  // The top right corner is an even mix of the face and the right line's colour, which softens the
  // join.
  EXPECT_EQ(s(39, 0), Rgb(MixColorsPercent(A, Office11()->SchemeColor151(), 50)));
}

// The sorting mark on an Office11 header, in the colours of the system and of the three Luna schemes, both
// ways: the shaded sides in the dark frame colour, the lit sides in the header's light line colour, which
// stands out from the header face in every scheme. The picture (four rows of schemes, ascending then
// descending) goes to the artifacts folder.
TEST_F(PainterPartsTest, Office11SortingMarkHasALitAndAShadedSide) {
  // The null entry stands for visual styles switched off, where the colours come from the system.
  const char* const schemes[] = {nullptr, "NormalColor", "homestead", "METALLIC"};
  constexpr int W = 40, H = 20;
  Surface sheet(2 * W, 4 * H, clRed);
  // The loop ends with the last scheme still active. The guard switches visual styles off and
  // recomputes the colours when the test ends, because other tests here, such as those for
  // scroll-bar parts and glyph colours, expect the look without styles.
  ScopeExit restore([] {
    winapi::SetThemeActive(false);
    Office11ColorsRecalc();
  });
  for (int row = 0; row < 4; ++row) {
    if (schemes[row]) {
      winapi::SetThemeName("themes/Luna/luna.msstyles", schemes[row], "NormalSize");
      winapi::SetThemeActive(true);
    } else {
      winapi::SetThemeActive(false);
    }
    // The Office11 colours have to be recomputed after each theme change and before the scheme
    // colours are read below, or the checks would work with the previous row's palette.
    Office11ColorsRecalc();
    const uint32_t light = Rgb(Office11()->SchemeColor152()), dark = Rgb(Office11()->SchemeColor151());
    const uint32_t face = Rgb(Office11()->SchemeColor153());
    for (int col = 0; col < 2; ++col) {
      const bool ascending = col == 0;
      const std::string what = std::string(schemes[row] ? schemes[row] : "system") + (ascending ? " up" : " down");
      const RECT header{col * W, row * H, col * W + W, row * H + H};
      Office11()->PaintHeader(sheet.canvas, header, header, {}, cxBordersAll, cxbsNormal, taLeftJustify, vaCenter,
                              false, false, "", nullptr, clBlack, clRed, nullptr);
      // The area is 16 wide and ends two pixels before the header's right edge, so the right frame
      // line, which has the same colour as the shaded side, stays out of the count.
      const RECT area{header.right - 18, header.top, header.right - 2, header.bottom};
      Office11()->PaintSortingMark(sheet.canvas, area, ascending);
      // The mark's box: the pixels inside the area that are not the header's face or its gradient.
      RECT box{area.right, area.bottom, area.left, area.top};
      int lights = 0, darks = 0;
      // In a header 20 high this scans rows 1 to 15. Row 0 is the top line, rows 16 to 18 belong
      // to the gradient and row 19 is the bottom line; their colours would be mistaken for parts
      // of the mark.
      for (int y = area.top + 1; y < area.bottom - 4; ++y)
        for (int x = area.left; x < area.right; ++x) {
          const uint32_t p = sheet(x, y);
          if (p == face) continue;
          EXPECT_TRUE(p == light || p == dark) << what << " at " << x << "," << y;
          lights += p == light;
          darks += p == dark;
          box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
      // Pixels equal to the face are skipped in the scan, so a light colour that matched it would
      // disappear unnoticed from the count. This check names that cause directly.
      EXPECT_NE(light, face) << what << ": the lit side would vanish";
      EXPECT_GE(lights, 4) << what;
      EXPECT_GE(darks, 4) << what;
      // Lit on the right, shaded on the left.
      int litRight = 0;
      for (int y = box.top; y < box.bottom; ++y) {
        const uint32_t left = sheet(box.left, y);
        // The sides slope, so in many rows the box's edge column shows only the face. The left
        // edge may be face or dark but never light, while the right edge needs a light pixel in at
        // least one row.
        EXPECT_TRUE(left == face || left == dark) << what << " left edge at " << y;
        litRight += sheet(box.right - 1, y) == light;
      }
      EXPECT_GT(litRight, 0) << what;
    }
  }
  WriteArtifact(sheet.get(), "ui-base-office11-sorting-marks", 6);
}

TEST_F(PainterPartsTest, Office11HotHeaderAndFooter) {
  Surface s(40, 24);
  // The rectangle leaves a margin of two pixels or more around the part, so paint that reaches
  // past its edges can be seen.
  Office11()->PaintPartContent(s.canvas, RECT{2, 2, 38, 20}, RECT{2, 2, 38, 20}, cxbsHot, taLeftJustify, vaCenter,
                               false, false, "", nullptr, clBlack, clRed, nullptr, false);
  EXPECT_EQ(s(20, 10), Rgb(Office11Color03()));
  EXPECT_EQ(s(20, 16), Rgb(Office11Color03())) << "no visible gradient";
  // The hot band reaches one pixel left and one pixel below.
  EXPECT_EQ(s(1, 18), Rgb(Office11Color43()));
  // The band covers rows 18 to 20 and columns 1 to 37. The part itself ends at row 19 and starts
  // at column 2, so neighbouring cells have to allow for this overlap. To the right it stays
  // inside, as column 38 shows.
  EXPECT_EQ(s(20, 20), Rgb(GradientColorAt(RECT{1, 18, 38, 21}, 20, Office11Color43(), Office11Color44(), false)));
  EXPECT_EQ(s(38, 19), 0xFFFFFFu);
  Surface f(40, 20);
  Office11()->PaintFooterCell(f.canvas, RECT{0, 0, 40, 20}, taLeftJustify, vaCenter, false, "", nullptr, clBlack,
                              clRed);
  // A header of the same size has its gradient in rows 15 to 18; at row 17 the footer still shows
  // the plain face colour.
  EXPECT_EQ(f(20, 17), Rgb(Office11()->SchemeColor153())) << "footers have no gradient";
  EXPECT_EQ(f(0, 0), Rgb(Office11()->SchemeColor151()));
}

TEST_F(PainterPartsTest, Office11DividerBetweenNeighbours) {
  Surface s(20, 20);
  Office11()->PaintHeaderFrame(s.canvas, RECT{0, 0, 20, 20}, {bLeft, bRight}, cxBordersAll);
  const TColor A = Office11()->SchemeColor153(), B = Office11()->SchemeColor150();
  // Only the frame is painted here, on a white surface, so the frame itself puts the header's
  // colours at the ends of the side columns. They let the face and its gradient run on from one
  // header to the next, with the dividing lines kept short in between.
  EXPECT_EQ(s(0, 1), Rgb(A));
  EXPECT_EQ(s(0, 2), Rgb(Office11()->SchemeColor152())) << "the light column starts two pixels down";
  EXPECT_EQ(s(0, 17), Rgb(MixColorsPercent(A, B, 25)));
  EXPECT_EQ(s(0, 18), Rgb(B));
  EXPECT_EQ(s(19, 1), Rgb(A));
  EXPECT_EQ(s(19, 18), Rgb(B));
  EXPECT_EQ(s(19, 10), Rgb(Office11()->SchemeColor151()));
}

TEST_F(PainterPartsTest, Office11SectionsValuesAndColours) {
  Surface s(30, 16);
  Office11()->PaintHeaderControlSection(s.canvas, RECT{0, 0, 30, 16}, RECT{0, 0, 30, 16}, {}, cxBordersAll,
                                        cxbsPressed, taLeftJustify, vaCenter, false, false, "", nullptr, clBlack,
                                        clRed);
  // The scheme colour is turned into real RGB first, because the channels of a symbolic colour
  // cannot be inverted one by one. A channel of 200 becomes 55.
  const COLORREF fill = ColorToRGB(Office11()->SchemeColor153());
  EXPECT_EQ(s(15, 5), Rgb(255 - GetRValue(fill), 255 - GetGValue(fill), 255 - GetBValue(fill))) << "inverted";
  EXPECT_EQ(Office11()->ButtonGlyphColor(cxbsPressed), clHighlightText) << "visual styles off";
  EXPECT_EQ(Office11()->ButtonGlyphColor(cxbsNormal), Office11Color52());
  EXPECT_EQ(Office11()->ButtonFaceColor(cxbsDefault), Office11Color01());
  EXPECT_EQ(Office11()->CheckFaceColor(cxbsNormal), clWindow);
  EXPECT_EQ(Office11()->CheckFaceColor(cxbsPressed), Office11Color45());
  EXPECT_EQ(Office11()->DefaultHeaderColor(), Office11Color01());
  EXPECT_EQ(Office11()->DefaultFooterColor(), Office11Color01());
  EXPECT_EQ(Office11()->DefaultTabsBackgroundColor(), Office11Color02());
  // A TColor holds blue in its high byte, so 0x800000 is a dark blue. The surface's pixels are the
  // other way round, with red as 0xFF0000.
  EXPECT_EQ(Office11()->DefaultColor11(), static_cast<TColor>(0x800000));
  EXPECT_EQ(Office11()->FooterSeparatorColor(), Office11Color21());
  EXPECT_TRUE(Office11()->HeaderHotTracking());
  EXPECT_EQ(Office11()->HeaderFrameSides({bLeft, bTop}), cxBordersAll);
}

TEST_F(PainterPartsTest, DefaultColourTables) {
  struct Row {
    const char* name;
    // A pointer to a member of the base class still calls the override of the object it is used
    // on, so one entry can question all four painters.
    TColor (TcxCustomLookAndFeelPainter::*op)() const;
    TColor base, standard, flat, ultraFlat;
  };
  using P = TcxCustomLookAndFeelPainter;
  // The columns are the answers of the base, standard, flat and ultra-flat painters. Rows with
  // four equal values matter too: they catch an override that changes a colour the looks are meant
  // to share.
  const Row rows[] = {
      {"05", &P::DefaultColor05, TColor(0xF0FBFF), TColor(0xF0FBFF), TColor(0xF0FBFF), TColor(0xF0FBFF)},
      {"11", &P::DefaultColor11, clWindowText, clWindowText, clWindowText, TColor(0x800000)},
      {"42", &P::DefaultColor42, clRed, clRed, clRed, clBtnShadow},
      {"44", &P::DefaultColor44, TColor(0xD5FFFF), clWindow, TColor(0xD5FFFF), TColor(0xD5FFFF)},
      {"RowSeparator", &P::DefaultRowSeparatorColor, clBtnShadow, clBtnShadow, clBtnShadow, clBtnShadow},
      {"Preview", &P::DefaultPreviewTextColor, clBlue, clBlue, clBlue, clBlue},
      {"GroupByBoxText", &P::DefaultGroupByBoxTextColor, clBtnFace, clBtnFace, clBtnFace, clBtnFace},
      {"Selection", &P::DefaultSelectionColor, clHighlight, clHighlight, clHighlight, clHighlight},
  };
  for (const Row& row : rows) {
    // The inner brackets are required, because a call binds more tightly than ->*.
    EXPECT_EQ((Base()->*row.op)(), row.base) << row.name;
    EXPECT_EQ((Standard()->*row.op)(), row.standard) << row.name;
    EXPECT_EQ((Flat()->*row.op)(), row.flat) << row.name;
    EXPECT_EQ((UltraFlat()->*row.op)(), row.ultraFlat) << row.name;
  }
  EXPECT_EQ(Standard()->PainterStyle(), psStandard);
  EXPECT_EQ(Flat()->PainterStyle(), psFlat);
  EXPECT_EQ(UltraFlat()->PainterStyle(), psUltraFlat);
  EXPECT_EQ(Office11()->PainterStyle(), psOffice11);
  EXPECT_EQ(TcxWinXPLookAndFeelPainter::Instance()->PainterStyle(), psNative);
}

TEST_F(PainterPartsTest, BackgroundHandlerAndSimpleHeaders) {
  // A handler that draws replaces the painter's fill; one that declines leaves it.
  for (bool handled : {true, false}) {
    Surface s(40, 20);
    int calls = 0;
    // The return value tells the painter whether the background is done. The declining handler
    // paints nothing, so the yellow in the second pass can only come from the painter's own fill.
    TcxDrawBackgroundEvent handler = [&](TcxCanvas* c, const RECT& r) {
      ++calls;
      if (handled) {
        c->SetBrushColor(clLime);
        c->FillRect(r);
      }
      return handled;
    };
    Standard()->PaintHeader(s.canvas, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, {}, cxBordersAll, cxbsNormal,
                            taLeftJustify, vaCenter, false, false, "", nullptr, clBlack, clYellow, handler);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s(20, 10), handled ? Rgb(0, 255, 0) : Rgb(255, 255, 0));
    EXPECT_EQ(s(0, 10), Rgb(clBtnHighlight)) << "the frame stays the painter's";
  }
  // The ultra-flat simple header fills the whole rectangle first, then frames it one pixel inside.
  Surface u(40, 20, clRed);
  UltraFlat()->PaintHeaderSimple(u.canvas, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, {}, cxBordersAll, cxbsNormal,
                                 taLeftJustify, vaCenter, false, false, "", nullptr, clBlack, clYellow);
  // Columns 0 and 39 show the fill, and the frame stands at 1 and 38.
  EXPECT_EQ(u(0, 0), Rgb(255, 255, 0));
  EXPECT_EQ(u(1, 10), Rgb(clBtnText));
  EXPECT_EQ(u(38, 10), Rgb(clBtnText));
  EXPECT_EQ(u(39, 10), Rgb(255, 255, 0));
  // The simple indicator item frames all four sides.
  Surface i(14, 19, clRed);
  Standard()->PaintIndicatorItemSimple(i.canvas, RECT{0, 0, 14, 19}, iiEdit, clYellow);
  EXPECT_EQ(i(0, 0), Rgb(clBtnHighlight));
  EXPECT_EQ(i(13, 18), Rgb(clBtnShadow));
  // The item is 14 wide, so the 5 x 9 glyph starts at column (14 - 5) / 2 = 4, rounded down, and
  // at row 5. Column 6 is therefore the glyph's middle column; its top row has ink at the left end
  // and a gap in the middle, as the next two checks show.
  EXPECT_EQ(i(6, 6), 0u) << "the edit glyph's stem";
  EXPECT_EQ(i(4, 5), 0u);
  EXPECT_EQ(i(6, 5), Rgb(255, 255, 0));
}
