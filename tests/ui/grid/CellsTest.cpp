// Cells: the press-and-release state machine driven by real mouse messages through the site, mouse tracking
// of hot cells, text flags, measuring, hints of texts that do not fit, custom drawing, and the hit-test cache.

#include <memory>

#include "GridTestSupport.h"
#include "InvalidUtf8.h"

namespace grid_test {
namespace {

// Puts one test view with three rows into a 300 by 200 grid and drives it with headless mouse
// input. The tests name cells by index, and Press and Release are separate steps, so a test can
// move the mouse or check the state while the button is still down.
class CellsTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(300, 200);
    View = MakeView(Grid);
    AddLevel(Grid, View);
    Fill(View, {"first", "second", "third"});
  }
  // Looked up on every call, because a recalculation makes new cells: a pointer kept across Remake
  // would be stale. An index out of range throws instead of reading past the list.
  TTestCell* Cell(size_t AIndex) { return View->TestViewInfo()->Cells.at(AIndex); }
  // The cells are made anew with AMake applied.
  void Remake(std::function<void(TTestCell*)> AMake) {
    // The handler has to be in place before Recalculate, which makes the cells it is applied to.
    // It stays installed afterwards, so cells made later in the same test get it too.
    View->TestViewInfo()->OnCellMade = std::move(AMake);
    View->ViewInfo()->Recalculate();
    Idle();
  }
  POINT CellCentre(size_t AIndex) {
    const RECT& b = Cell(AIndex)->Bounds();
    return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }
  // Moves to the cell's centre before the button goes down, so the cell has already seen the mouse
  // when the press arrives. The button stays down until Release is called with the same button.
  void Press(size_t AIndex, int AButton = VK_LBUTTON) {
    const POINT p = CellCentre(AIndex);
    MoveTo(View->Site(), p.x, p.y);
    headless::MouseDown(AButton);
    Idle();
  }
  // Lets the button go wherever the mouse is at that moment; a release outside the pressed cell
  // needs only a MoveTo before it.
  void Release(int AButton = VK_LBUTTON) {
    headless::MouseUp(AButton);
    Idle();
  }
  TcxGrid* Grid = nullptr;
  TTestView* View = nullptr;
};

TEST_F(CellsTest, APressAndReleaseInsideClicksOnce) {
  Press(1);
  EXPECT_EQ(Cell(1)->State(), gcsPressed);
  EXPECT_TRUE(Cell(1)->HasCapture());
  Release();
  EXPECT_EQ(Cell(1)->Clicks, 1);
  EXPECT_EQ(Cell(1)->State(), gcsNormal);
  EXPECT_FALSE(Cell(1)->HasCapture());
}

TEST_F(CellsTest, AReleaseOutsideTheCellDoesNotClick) {
  Press(1);
  const POINT outside = CellCentre(2);
  MoveTo(View->Site(), outside.x, outside.y);
  EXPECT_EQ(Cell(1)->State(), gcsHot) << "the captured cell stays hot while the mouse is away";
  EXPECT_EQ(Cell(2)->State(), gcsNormal) << "the capture keeps the others out";
  Release();
  // Neither the cell that took the press nor the one under the mouse at the release counts a
  // click.
  EXPECT_EQ(Cell(1)->Clicks, 0);
  EXPECT_EQ(Cell(2)->Clicks, 0);
}

TEST_F(CellsTest, ARightButtonPressLeavesTheStateAlone) {
  Press(0, VK_RBUTTON);
  // Only the pressed state is ruled out: Press moves the mouse over the cell first, and that alone
  // can make it hot.
  EXPECT_NE(Cell(0)->State(), gcsPressed);
  Release(VK_RBUTTON);
  EXPECT_EQ(Cell(0)->Clicks, 0);
}

TEST_F(CellsTest, AKeepPressedCellTogglesAndIgnoresMovesWhilePressed) {
  Remake([](TTestCell* c) {
    c->KeepsPressed = true;
    // With no capture, nothing but the cell's own kept press can hold its state when the mouse
    // moves on to another cell below.
    c->Captures = false;
  });
  const POINT p = CellCentre(0);
  MoveTo(View->Site(), p.x, p.y);
  EXPECT_EQ(Cell(0)->State(), gcsHot);
  Press(0);
  Release();
  EXPECT_EQ(Cell(0)->State(), gcsPressed);
  EXPECT_EQ(Cell(0)->Clicks, 0) << "no click: the release does not end a kept press";
  const POINT q = CellCentre(2);
  MoveTo(View->Site(), q.x, q.y);
  EXPECT_EQ(Cell(0)->State(), gcsPressed) << "moves are ignored while pressed";
  MoveTo(View->Site(), p.x, p.y);
  Press(0);
  Release();
  // The second press ends the kept one, and the cell turns hot, not normal, because the mouse is
  // still over it.
  EXPECT_EQ(Cell(0)->State(), gcsHot);
}

TEST_F(CellsTest, LeavingAHotCellReturnsItToNormal) {
  const POINT p = CellCentre(0);
  MoveTo(View->Site(), p.x, p.y);
  ASSERT_EQ(Cell(0)->State(), gcsHot);
  headless::MouseMove(5, 590);  // far outside the form
  Advance(30);
  EXPECT_EQ(Cell(0)->State(), gcsNormal);
  // The end of the hot state must also end the tracking, or a tracker would outlive its use.
  EXPECT_EQ(MouseTrackingCount(), 0);
}

TEST_F(CellsTest, TheCellsHitTestGivesTheSitesCursor) {
  const POINT p = CellCentre(1);
  EXPECT_EQ(View->Site()->GetCursorAt(p.x, p.y), crcxGridSelectRow);
  EXPECT_EQ(View->Site()->GetCursorAt(p.x, 190), View->Site()->DefaultCursor()) << "no cell below the rows";
}

TEST_F(CellsTest, HitTestsOfOneClassAreOneSharedObject) {
  // The second request returns the same object with its position overwritten: 1, 2 becomes 7, 9. A
  // caller must therefore read what it needs from a hit test before another one of the same class
  // is asked for.
  TcxCustomGridHitTest* first = GetGridHitTest<TcxGridViewNoneHitTest>(POINT{1, 2});
  TcxCustomGridHitTest* second = GetGridHitTest<TcxGridViewNoneHitTest>(POINT{7, 9});
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->Pos().x, 7);
  EXPECT_EQ(first->Pos().y, 9);
  EXPECT_NE(static_cast<TcxCustomGridHitTest*>(GetGridHitTest<TcxGridNoneHitTest>(POINT{})), first);
  EXPECT_EQ(first->HitTestCode(), htNone);
  // This is again the object that first points to, so the view set on it below is seen by every
  // holder.
  auto* ofOther = GetGridHitTest<TcxGridViewNoneHitTest>(POINT{});
  TTestView* other = MakeView(Grid);
  ofOther->SetGridView(other);
  EXPECT_FALSE(View->Controller()->CanHandleHitTest(ofOther)) << "a hit test of another view";
  ofOther->SetGridView(View);
  EXPECT_TRUE(View->Controller()->CanHandleHitTest(ofOther));
}

// A cell with the alignments and modes of the text-flag table.
class TFlagCell : public TTestCell {
  RTL_CLASS(TFlagCell, TTestCell)
public:
  using TTestCell::TTestCell;
  TAlignment Horz = taLeftJustify;
  TcxAlignmentVert Vert = vaTop;
  bool Lines = false, Ellipsis = false;
  TAlignment GetAlignmentHorz() override { return Horz; }
  TcxAlignmentVert GetAlignmentVert() override { return Vert; }
  bool GetMultiLinePainting() override { return Lines; }
  bool GetShowEndEllipsis() override { return Ellipsis; }
};
RTL_DEFINE_CLASS(TFlagCell)

TEST_F(CellsTest, TextFlagsTable) {
  struct TCase {
    TAlignment Horz;
    TcxAlignmentVert Vert;
    bool Lines, Ellipsis;
    uint32_t Painting, Measuring;
  };
  // Painting and measuring differ only in the first row, where many lines and the ellipsis are
  // both on: 3092 against 2132. With the ellipsis alone both give 2146.
  const TCase cases[] = {
      {taCenter, vaBottom, true, true, 3092, 2132},
      {taLeftJustify, vaTop, false, false, 73, 73},
      {taRightJustify, vaCenter, false, true, 2146, 2146},
  };
  for (const TCase& c : cases) {
    // The cell is not in the view info's list, so the test owns it and frees it at the end of each
    // round.
    std::unique_ptr<TFlagCell, FreeDeleter> cell(New<TFlagCell>(View->ViewInfo(), "text"));
    cell->Horz = c.Horz;
    cell->Vert = c.Vert;
    cell->Lines = c.Lines;
    cell->Ellipsis = c.Ellipsis;
    cell->Calculate(0, 0, 100, 20);
    EXPECT_EQ(cell->GetTextFlags(true), c.Painting);
    EXPECT_EQ(cell->GetTextFlags(false), c.Measuring);
  }
}

TEST_F(CellsTest, CalculateTakesTheCalculatedSizeForMinusOne) {
  std::unique_ptr<TTestCell, FreeDeleter> cell(New<TTestCell>(View->ViewInfo(), "x"));
  cell->Width = 77;
  // Both sizes are left out, so the cell supplies them: width 77 from the field and height 20.
  // From top 6 it reaches down to 26; the content stops at 25 and the border takes the one row
  // from 25 to 26.
  cell->Calculate(5, 6);
  EXPECT_EQ(cell->Bounds().left, 5);
  EXPECT_EQ(cell->GetWidth(), 77);
  EXPECT_EQ(cell->GetHeight(), 20);
  EXPECT_EQ(cell->ContentBounds().bottom, 6 + 20 - 1) << "the bottom border";
  RECT border;
  cell->GetBorderBounds(bBottom, border);
  EXPECT_EQ(border.top, 6 + 19);
  EXPECT_EQ(border.bottom, 6 + 20);
}

TEST_F(CellsTest, AHintIsNeededOnlyForATextThatDoesNotFit) {
  std::unique_ptr<TTestCell, FreeDeleter> cell(New<TTestCell>(View->ViewInfo(), "x"));
  TcxCanvas* canvas = View->ViewInfo()->Canvas();
  canvas->SetFont(Grid->Font());
  // The text is grown by measuring, not given a fixed length, so it exceeds the 100 pixel text
  // area whatever the font's widths are.
  String wide = "W";
  while (canvas->TextWidth(wide) < 120) wide += "W";
  struct TCase {
    String Text;
    bool Needs;
  };
  const TCase cases[] = {{wide, true}, {"ab", false}};
  for (const TCase& c : cases) {
    cell->CellText = c.Text;
    cell->Recalculate();
    cell->Calculate(0, 0, 104, 20);  // a text area of 100 pixels
    String text;
    RECT area{};
    // Starts as true so that the check for false below proves NeedsHint wrote it.
    bool multiLine = true;
    EXPECT_EQ(cell->NeedsHint(POINT{10, 10}, text, area, multiLine), c.Needs) << c.Text;
    if (c.Needs) {
      EXPECT_EQ(text, c.Text);
      EXPECT_FALSE(multiLine);
      // The area handed back is the text area, 100 wide, not the whole cell of 104.
      EXPECT_EQ(area.right - area.left, 100);
    }
  }
}

TEST_F(CellsTest, AHintFollowsTheMouseOverTextsThatDoNotFitAndGoesWhenItLeaves) {
  String wide = "W";
  View->ViewInfo()->Canvas()->SetFont(Grid->Font());
  while (View->ViewInfo()->Canvas()->TextWidth(wide) < 400) wide += "W";
  // The third text differs from the first by its last character, so the caption tells which cell
  // the hint belongs to.
  Fill(View, {wide, "short", wide + "2"});
  // Hints are switched on for all three cells, so the short one shows none only because its text
  // fits.
  Remake([](TTestCell* c) { c->Hint = true; });
  TcxCustomGridController* controller = View->Controller();
  const POINT shortCell = CellCentre(1);
  MoveTo(View->Site(), shortCell.x, shortCell.y);
  // The window may not exist before the first hint is needed; no window and a hidden one both
  // pass.
  EXPECT_TRUE(!controller->HintWindow() || !controller->HintWindow()->IsHintVisible()) << "a text that fits";
  const POINT first = CellCentre(0);
  MoveTo(View->Site(), first.x, first.y);
  ASSERT_NE(controller->HintWindow(), nullptr);
  EXPECT_TRUE(controller->HintWindow()->IsHintVisible());
  EXPECT_EQ(controller->HintWindow()->Caption(), wide);
  EXPECT_TRUE(controller->HintTimerRunning());
  const POINT third = CellCentre(2);
  MoveTo(View->Site(), third.x, third.y);
  EXPECT_EQ(controller->HintWindow()->Caption(), wide + "2") << "another cell's hint replaces it";
  headless::MouseMove(5, 590);
  Advance(120);
  // The window object stays after the hint goes; it is only hidden, and the timer stops with it.
  EXPECT_FALSE(controller->HintWindow()->IsHintVisible());
  EXPECT_FALSE(controller->HintTimerRunning());
}

// The wrapped-text cache reads invalid bytes as the whole text layer does, one character of one byte each:
// a text of the table is exactly as high as the text with each invalid byte replaced, at every width and
// limit. A long run of stray continuation bytes (a binary value shown as text) is read in growing prefixes
// to its end: no prefix is cut back to where the one before ended, which would read the same few bytes
// for ever.
TEST_F(CellsTest, WrappedTextHeightsReadInvalidBytesAsTheTextLayerDoes) {
  TcxCanvas* canvas = View->ViewInfo()->Canvas();
  canvas->SetFont(Grid->Font());
  for (const invalid_utf8::Case& c : invalid_utf8::Cases()) {
    SCOPED_TRACE(c.Name);
    for (int32_t width : {8, 40, 300})
      for (int32_t limit : {0, 20, 1000})
        EXPECT_EQ(MeasureGridWrappedTextHeight(canvas, c.Text, width, tfWordBreak, limit),
                  MeasureGridWrappedTextHeight(canvas, c.Shown, width, tfWordBreak, limit))
            << width << " " << limit;
  }
  for (const String& binary : {"ab" + String(20000, '\x80'), "a\xC0\x8D" + String(30000, '\xBF') + " b"}) {
    const int32_t whole = MeasureGridWrappedTextHeight(canvas, binary, 60, tfWordBreak, 0);
    // The counter is a running total, so it is read after the unlimited measurement and only the
    // limited one is counted.
    const uint64_t before = GridWrappedTextBytesMeasured();
    EXPECT_EQ(MeasureGridWrappedTextHeight(canvas, binary, 60, tfWordBreak, 100000), whole);
    // Prefixes that double up to n bytes add up to less than 3n: the last is at most n and the
    // shorter ones together stay under 2n. For the first text, 20002 bytes, the bound is 60006;
    // reading in small fixed steps would go far beyond it.
    EXPECT_LT(GridWrappedTextBytesMeasured() - before, 3 * binary.size()) << "prefixes that double";
  }
}

// Draws with the colour its custom-draw handler put on the canvas, without drawing itself.
class TCustomDrawnCell : public TTestCell {
  RTL_CLASS(TCustomDrawnCell, TTestCell)
public:
  using TTestCell::TTestCell;
  bool HasCustomDraw() override { return true; }
  bool DoCustomDraw(TcxCanvas* ACanvas) override {
    ACanvas->Brush()->SetColor(clLime);
    // False lets the default drawing go on, which then fills with the brush colour set here.
    return false;
  }
};
RTL_DEFINE_CLASS(TCustomDrawnCell)

TEST_F(CellsTest, ACustomDrawHandlerMayChangeTheColoursOfTheDefaultDrawing) {
  std::unique_ptr<TBitmap, FreeDeleter> bitmap(New<TBitmap>());
  bitmap->SetSize(120, 30);
  TcxCanvas canvas(bitmap->Canvas());
  std::unique_ptr<TCustomDrawnCell, FreeDeleter> cell(New<TCustomDrawnCell>(View->ViewInfo(), ""));
  cell->Calculate(0, 0, 100, 20);
  cell->Paint(&canvas);
  // ColorToRGB turns a system colour into plain RGB and the mask drops the high byte, so both
  // sides compare as the same kind of value.
  EXPECT_EQ(bitmap->Canvas()->Pixels(50, 10) & 0xFFFFFF, static_cast<TColor>(ColorToRGB(clLime)));
  EXPECT_EQ(cell->Params().Color, clWindow) << "the cell's own values come back after painting";
  // Row 19 is the last of the 20 rows, the bottom border; it keeps its own colour although the
  // handler changed the brush.
  EXPECT_EQ(bitmap->Canvas()->Pixels(50, 19) & 0xFFFFFF, static_cast<TColor>(ColorToRGB(clBtnShadow))) << "its border";
}

}  // namespace
}  // namespace grid_test
