// One picture per painter with every element in every state, for a person to look at.

#include <string>

#include "cxPainterSupport.h"

using namespace uibase_test;

namespace {

using PainterSheetTest = PainterTest;

// Order matters: index 0 is the default state, so the loops in PaintSheet that start at 1 leave it
// out and count on normal, hot, pressed and disabled at 1 to 4. The bound 5 is written out in
// those loops and has to follow any change of this table.
const TcxButtonState kStates[] = {cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled};

// Rows of elements, one column per state (default, normal, hot, pressed, disabled).
void PaintSheet(const TcxCustomLookAndFeelPainter* P, Surface& s) {
  // Blocks below paint at the running y, and the step after a block is its height plus a gap, so a
  // new row moves whatever follows it down. With the present steps the scroll bars start at y =
  // 306 and end at 393.
  TcxCanvas* c = s.canvas;
  c->SetBrushColor(clBtnFace);
  // The whole surface gets clBtnFace because CheckSheet takes a row of exactly this colour for one
  // where nothing was drawn.
  c->FillRect(RECT{0, 0, s.get()->Width(), s.get()->Height()});
  TFont* font = c->Font();
  int y = 4;
  // Column pitch: the fifth column starts at 4 + 4 * 62 = 252 and its 56-pixel button ends at 308,
  // inside the 320 pixels that CheckSheet provides.
  const int col = 62;
  // Buttons with captions.
  for (int i = 0; i < 5; ++i) P->PaintButton(c, RECT{4 + i * col, y, 4 + i * col + 56, y + 21}, "OK", kStates[i]);
  y += 26;
  // Arrow buttons and state arrows.
  for (int i = 0; i < 5; ++i) {
    const int x = 4 + i * col;
    P->PaintArrowButton(c, RECT{x, y, x + 16, y + 16}, kStates[i], padDown, true);
    P->PaintArrowButton(c, RECT{x + 18, y, x + 34, y + 16}, kStates[i], padRight, true);
    P->PaintStateArrow(c, RECT{x + 36, y, x + 52, y + 16}, kStates[i], padUp);
  }
  y += 20;
  // Check boxes (unchecked, checked, grayed) and radio buttons (unchecked, checked).
  for (int i = 0; i < 5; ++i) {
    const int x = 4 + i * col;
    // k is cast straight to TcxCheckBoxState, so the picture's order rests on the enumerators
    // having the values 0, 1 and 2.
    for (int k = 0; k < 3; ++k)
      P->PaintCheckBox(c, RECT{x + k * 15, y, x + k * 15 + 13, y + 13}, kStates[i], TcxCheckBoxState(k));
  }
  y += 16;
  for (int i = 1; i < 5; ++i) {
    // x still counts from i, so the skipped default state leaves the first column blank and the
    // radio buttons stand under the check boxes of the same state.
    const int x = 4 + i * col;
    P->PaintRadioButton(c, x, y, kStates[i], false, false, clDefault);
    P->PaintRadioButton(c, x + 16, y, kStates[i], true, false, clDefault);
    P->PaintRadioButton(c, x + 32, y, kStates[i], true, true, clDefault, true);
  }
  y += 18;
  // Expand buttons: plain, plain-expanded, group collapsed and expanded per state.
  {
    // A painter may report an extent of zero; 11 then keeps the two rectangles below from being
    // empty.
    const int e = P->ExpandButtonExtent() > 0 ? P->ExpandButtonExtent() : 11;
    c->SetBrushColor(clWindow);
    c->FillRect(RECT{4, y, 60, y + 16});
    P->PaintExpandButton(c, RECT{6, y + 2, 6 + e, y + 2 + e}, false);
    P->PaintExpandButton(c, RECT{22, y + 2, 22 + e, y + 2 + e}, true);
    P->PaintPlainExpandButton(c, RECT{38, y + 2, 38 + 9, y + 2 + 9}, false, clBtnShadow, clWindow);
    // Replaces the clip by one far larger than the sheet, so that clipping left by the expand
    // buttons above cannot cut off the rows that follow.
    TcxRegion* full = New<TcxRegion>(RECT{0, 0, 10000, 10000});
    c->SetClipRegion(full, rcmCopy);
    for (int i = 1; i < 5; ++i) {
      const int x = 4 + i * col;
      P->PaintGroupExpandButton(c, RECT{x, y, x + 15, y + 15}, false, kStates[i]);
      P->PaintGroupExpandButton(c, RECT{x + 18, y, x + 33, y + 15}, true, kStates[i]);
    }
  }
  y += 20;
  // Headers in a row of three with sort marks, per state; then header-control sections.
  for (int i = 1; i < 5; ++i) {
    // i - 1 closes the gap of the skipped default state. The last of the four headers spans 4 + 3
    // * 78 = 238 to 314.
    const int x = 4 + (i - 1) * 78;
    const RECT r{x, y, x + 76, y + 19};
    // The text rectangle stops 18 pixels short of the right edge to leave room for the sorting
    // mark. The mark has to come second, since the header would paint over it.
    P->PaintHeader(c, r, RECT{r.left + 3, r.top, r.right - 18, r.bottom}, {bLeft, bRight}, cxBordersAll,
                   kStates[i], taLeftJustify, vaCenter, false, true, "Name", font, clBtnText, clBtnFace);
    // Even i passes true, so normal and pressed show one sort direction, hot and disabled the
    // other.
    P->PaintSortingMark(c, RECT{r.right - 18, r.top, r.right - 2, r.bottom}, i % 2 == 0);
  }
  y += 22;
  for (int i = 1; i < 5; ++i) {
    const int x = 4 + (i - 1) * 78;
    const RECT r{x, y, x + 76, y + 19};
    P->PaintHeaderControlSection(c, r, RECT{r.left + 3, r.top, r.right, r.bottom}, {}, cxBordersAll, kStates[i],
                                 taCenter, vaCenter, false, false, "Section", font, clBtnText, clBtnFace);
  }
  y += 22;
  // Footer: frame with two cells and a separator.
  {
    const RECT f{4, y, 200, y + 22};
    c->SetBrushColor(P->DefaultFooterColor());
    c->FillRect(f);
    P->PaintFooterFrame(c, f);
    P->PaintFooterCell(c, RECT{8, y + 3, 90, y + 19}, taRightJustify, vaCenter, false, "123", font, clBtnText,
                       P->DefaultFooterColor());
    P->PaintFooterCell(c, RECT{96, y + 3, 190, y + 19}, taLeftJustify, vaCenter, false, "Sum", font, clBtnText,
                       P->DefaultFooterColor());
    P->PaintFooterSeparator(c, RECT{4, y + 24, 200, y + 25});
  }
  y += 30;
  // Small buttons per state: filter drop-down (inactive, active), close, symbol, pin (unpinned, pinned).
  for (int i = 0; i < 5; ++i) {
    const int x = 4 + i * col;
    P->PaintFilterDropDownButton(c, RECT{x, y, x + 15, y + 18}, kStates[i], false);
    P->PaintFilterDropDownButton(c, RECT{x + 16, y, x + 31, y + 18}, kStates[i], true);
    P->PaintSmallCloseButton(c, RECT{x + 33, y, x + 49, y + 14}, kStates[i]);
  }
  y += 20;
  for (int i = 0; i < 5; ++i) {
    const int x = 4 + i * col;
    P->PaintSymbolButton(c, RECT{x, y, x + 16, y + 14}, kStates[i]);
    P->PaintPinButton(c, RECT{x + 18, y, x + 34, y + 14}, kStates[i], false, clBtnFace);
    P->PaintPinButton(c, RECT{x + 36, y, x + 52, y + 14}, kStates[i], true, clBtnFace);
  }
  y += 18;
  // Joined buttons: a row of three per state.
  for (int i = 1; i < 5; ++i) {
    const int x = 4 + (i - 1) * 78;
    // The three rectangles touch without a gap, and the count 3 with the index b tells the painter
    // which sides are outer ends: b = 0 is the first button, b = 2 the last.
    for (int b = 0; b < 3; ++b)
      P->PaintEmptyButton(c, RECT{x + b * 22, y, x + b * 22 + 22, y + 18}, kStates[i], 3, b, clBtnShadow);
  }
  y += 22;
  // Tabs: horizontal row through the tab frame operations (or whole tabs), with the root under them.
  {
    const int top = y;
    // The root comes first and starts at top + 20, while the tabs reach to top + 21, so each tab
    // overpaints one row of it and looks joined to it.
    P->PaintTabsRoot(c, RECT{4, top + 20, 220, top + 40}, {bLeft, bTop, bRight, bBottom}, false);
    for (int t = 0; t < 3; ++t) {
      const RECT r{8 + t * 66, top + (t == 1 ? 0 : 2), 8 + t * 66 + 64, top + 21};
      const TcxButtonState st = t == 1 ? cxbsPressed : (t == 2 ? cxbsHot : cxbsNormal);
      // A painter that draws whole tabs takes face, frame and caption in one call; for the others
      // the steps below build the tab from a fill, three edges and the text.
      if (P->DrawsWholeTab(false)) {
        P->PaintTab(c, r, {bLeft, bTop, bRight}, "Tab", st, false, font, clBtnText, clBtnFace);
        continue;
      }
      c->SetBrushColor(P->DefaultTabColor());
      c->FillRect(r);
      // Each edge is passed as its own strip one pixel wide. No bottom edge is asked for, which
      // leaves the tab open towards the root.
      P->PaintTabFrame(c, RECT{r.left, r.top, r.left + 1, r.bottom}, bLeft, {bLeft, bTop, bRight}, false);
      P->PaintTabFrame(c, RECT{r.left, r.top, r.right, r.top + 1}, bTop, {bLeft, bTop, bRight}, false);
      P->PaintTabFrame(c, RECT{r.right - 1, r.top, r.right, r.bottom}, bRight, {bLeft, bTop, bRight}, false);
      // A clear brush lets the caption lie on the tab's fill. It is set back to solid after the
      // text because the next tab's FillRect uses the same brush.
      c->Brush()->SetStyle(bsClear);
      c->Font()->SetColor(P->DefaultTabTextColor());
      c->DrawText("Tab", r, tfAlignHCenter | tfAlignVCenter | tfSingleLine);
      c->Brush()->SetStyle(bsSolid);
    }
  }
  y += 44;
  // Indicator items, all kinds.
  for (int k = 0; k < 6; ++k)
    P->PaintIndicatorItem(c, RECT{4 + k * 14, y, 4 + k * 14 + 14, y + 19}, TcxIndicatorImage(k), P->DefaultHeaderColor());
  // Control border, splitter, month header.
  P->PaintControlBorder(c, RECT{100, y, 140, y + 20});
  P->PaintSplitterFrame(c, RECT{146, y, 152, y + 20});
  TcxViewParamsRec params;
  params.Color = P->DefaultHeaderColor();
  params.TextColor = clBtnText;
  params.Font = font;
  P->PaintMonthHeader(c, RECT{158, y, 300, y + 20}, "May 2026", {}, params, 3, 10);
  y += 24;
  // Scroll bars: one vertical and one horizontal per state, parts laid end to end.
  for (int i = 1; i < 5; ++i) {
    const int x = 4 + (i - 1) * 30;
    // The five parts are 17, 13, 25, 15 and 17 pixels long, 87 in all, and each starts where the
    // one before it ends.
    P->PaintScrollBarPart(c, false, RECT{x, y, x + 17, y + 17}, spLineUp, kStates[i]);
    P->PaintScrollBarPart(c, false, RECT{x, y + 17, x + 17, y + 30}, spPageUp, kStates[i]);
    P->PaintScrollBarPart(c, false, RECT{x, y + 30, x + 17, y + 55}, spThumb, kStates[i]);
    P->PaintScrollBarPart(c, false, RECT{x, y + 55, x + 17, y + 70}, spPageDown, kStates[i]);
    P->PaintScrollBarPart(c, false, RECT{x, y + 70, x + 17, y + 87}, spLineDown, kStates[i]);
  }
  for (int i = 1; i < 5; ++i) {
    // y itself stays put: the horizontal bars stand to the right of the vertical ones, from x =
    // 130, and step down 21 pixels per state.
    const int yy = y + (i - 1) * 21;
    P->PaintScrollBarPart(c, true, RECT{130, yy, 147, yy + 17}, spLineUp, kStates[i]);
    P->PaintScrollBarPart(c, true, RECT{147, yy, 170, yy + 17}, spPageUp, kStates[i]);
    P->PaintScrollBarPart(c, true, RECT{170, yy, 200, yy + 17}, spThumb, kStates[i]);
    P->PaintScrollBarPart(c, true, RECT{200, yy, 230, yy + 17}, spPageDown, kStates[i]);
    P->PaintScrollBarPart(c, true, RECT{230, yy, 247, yy + 17}, spLineDown, kStates[i]);
  }
}

void CheckSheet(const TcxCustomLookAndFeelPainter* P, const char* name) {
  Surface s(320, 480);
  PaintSheet(P, s);
  // Something of every row was drawn: no row band is left plain button face.
  int plainRows = 0;
  for (int y = 4; y < 400; ++y) {
    bool plain = true;
    // The scan of a row ends at its first pixel of another colour, so one drawn element is enough
    // for the row to count as drawn.
    for (int x = 0; x < 320 && plain; ++x) plain = s(x, y) == Rgb(clBtnFace);
    plainRows += plain;
  }
  // Gaps between the blocks are plain by design, so the limit allows 119 of the 396 rows scanned;
  // a painter that skips many blocks goes over it.
  EXPECT_LT(plainRows, 120) << name;
  // EXPECT_LT does not end the function, so the picture is written for a failing sheet too.
  WriteArtifact(s.get(), name);
}

}  // namespace

TEST_F(PainterSheetTest, Standard) { CheckSheet(TcxStandardLookAndFeelPainter::Instance(), "ui-base-painter-standard"); }
TEST_F(PainterSheetTest, Flat) { CheckSheet(TcxFlatLookAndFeelPainter::Instance(), "ui-base-painter-flat"); }
TEST_F(PainterSheetTest, UltraFlat) {
  CheckSheet(TcxUltraFlatLookAndFeelPainter::Instance(), "ui-base-painter-ultraflat");
}
TEST_F(PainterSheetTest, Office11) { CheckSheet(TcxOffice11LookAndFeelPainter::Instance(), "ui-base-painter-office11"); }
TEST_F(PainterSheetTest, NativeThemed) {
  // Must come before the sheet is painted, since the painter chooses between theme parts and
  // standard drawing by the theme state.
  winapi::SetThemeActive(true);
  CheckSheet(TcxWinXPLookAndFeelPainter::Instance(), "ui-base-painter-native");
}
TEST_F(PainterSheetTest, NativeThemedWithThemesOff) {
  // Nothing here switches themes on, so this picture depends on the fixture starting each test
  // with them off.
  CheckSheet(TcxWinXPLookAndFeelPainter::Instance(), "ui-base-painter-native-off");
}
