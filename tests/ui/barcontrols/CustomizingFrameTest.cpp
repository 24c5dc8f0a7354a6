// While customizing: the frame round the item the customizing popup's entries act on (on a tool bar and on a
// menu's sub-item line), and sizing an edit item by dragging its edge with real mouse messages.

#include "BarControlsSupport.h"
#include "ui/barcontrols/dxBarSubMenu.h"

using namespace barcontrols_test;

namespace {

class CustomizingFrameTest : public ToolbarTest {
protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    Edit = Make<TdxBarEdit>("eName", "Name");
    Edit->SetWidth(100);
    More = Make<TdxBarSubItem>("siMore", "More");
    Deeper = Make<TdxBarSubItem>("siDeeper", "Deeper");
    Deeper->ItemLinks()->AddItem(Button("bbDeep", "Deep"));
    More->ItemLinks()->AddItem(Button("bbPaste", "Paste"));
    More->ItemLinks()->AddItem(Deeper);
    Bar = Toolbar("Edit", {Button("bbCut", "Cut"), Edit, More});
    Manager->SetCustomizing(true);
    Idle();
  }
  void TearDown() override {
    Manager->SetCustomizing(false);
    Idle();
    ToolbarTest::TearDown();
  }
  void ClickAt(POINT P) {
    headless::AdvanceClock(1000);  // no double click with the press before
    headless::Click(P.x, P.y);
    Idle();
  }
  // A point of the bar window's client area on the screen.
  POINT At(int X, int Y) { return Window(Bar)->ClientToScreen(POINT{X, Y}); }
  TdxBarEdit* Edit = nullptr;
  TdxBarSubItem* More = nullptr;
  TdxBarSubItem* Deeper = nullptr;
  TdxBar* Bar = nullptr;
};

// Two nested one-pixel frames in the window-text colour round the selected item; the others have none.
TEST_F(CustomizingFrameTest, SelectedItemOfABarIsFramed) {
  ClickAt(Centre(Bar, 0));
  ASSERT_EQ(Manager->SelectedControl(), Control(Bar, 0));
  const RECT r = ItemRect(Bar, 0);
  const int y = (r.top + r.bottom) / 2;
  const uint32_t text = Rgb(GetSysColor(COLOR_WINDOWTEXT));
  for (const POINT p : {POINT{r.left, y}, POINT{r.left + 1, y}, POINT{r.right - 1, y}, POINT{r.right - 2, y},
                        POINT{(r.left + r.right) / 2, r.top}, POINT{(r.left + r.right) / 2, r.top + 1},
                        POINT{(r.left + r.right) / 2, r.bottom - 1}})
    EXPECT_EQ(Pixel(Bar, p.x, p.y), text) << p.x << "," << p.y;
  EXPECT_NE(Pixel(Bar, r.left + 2, y), text);
  // The next click moves the frame.
  ClickAt(Centre(Bar, 1));
  ASSERT_EQ(Manager->SelectedControl(), Control(Bar, 1));
  EXPECT_NE(Pixel(Bar, r.left, y), text);
  const RECT edit = ItemRect(Bar, 1);
  EXPECT_EQ(Pixel(Bar, edit.left + 1, (edit.top + edit.bottom) / 2), text);
  SaveZoomed(Window(Bar)->Handle(), RECT{0, 0, Window(Bar)->Width(), Window(Bar)->Height()}, 3,
             "barcontrols-customizing-frame.png");
}

// Every style draws its item first and the frame over it: the two rings round the selected button and round
// the selected edit (whose own frame and white box lie inside) are the window-text colour in each of the five
// styles, on all four sides, and the item next to the selection keeps its own pixels.
TEST_F(CustomizingFrameTest, FrameLiesOverTheItemInEveryStyle) {
  struct TStyleCase {
    TdxBarManagerStyle Style;
    const char* Name;
  };
  const TStyleCase kCases[] = {{bmsStandard, "standard"}, {bmsEnhanced, "enhanced"}, {bmsFlat, "flat"},
                               {bmsOffice11, "office11"}, {bmsXP, "xp"}};
  const uint32_t text = Rgb(GetSysColor(COLOR_WINDOWTEXT));
  for (const TStyleCase& s : kCases) {
    winapi::SetThemeActive(s.Style == bmsXP);
    Manager->SetStyle(s.Style);
    Idle();
    ASSERT_EQ(Manager->GetEffectiveStyle(), s.Style) << s.Name;
    for (const int index : {0, 1}) {
      ClickAt(Centre(Bar, index));
      ASSERT_EQ(Manager->SelectedControl(), Control(Bar, index)) << s.Name << " " << index;
      const RECT r = ItemRect(Bar, index);
      const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
      for (const POINT p : {POINT{r.left, y}, POINT{r.left + 1, y}, POINT{r.right - 1, y}, POINT{r.right - 2, y},
                            POINT{x, r.top}, POINT{x, r.top + 1}, POINT{x, r.bottom - 1}, POINT{x, r.bottom - 2}})
        EXPECT_EQ(Pixel(Bar, p.x, p.y), text) << s.Name << " item " << index << " at " << p.x << "," << p.y;
      // The third ring is the item's own: not the frame's colour on the edit's inner box, nor on the button's
      // caption margin.
      EXPECT_NE(Pixel(Bar, x, r.top + 3), text) << s.Name << " item " << index;
      // The other item carries no frame.
      const RECT other = ItemRect(Bar, 1 - index);
      EXPECT_NE(Pixel(Bar, other.left, (other.top + other.bottom) / 2), text) << s.Name << " item " << index;
    }
    SaveZoomed(Window(Bar)->Handle(), RECT{0, 0, Window(Bar)->Width(), Window(Bar)->Height()}, 3,
               (std::string("barcontrols-customizing-frame-") + s.Name + ".png").c_str());
  }
  winapi::SetThemeActive(false);
}

// A sub-item line of a menu is framed inverted (its menu opening over the frame leaves it intact); drawn
// again, the frame is gone.
TEST_F(CustomizingFrameTest, SelectedSubItemLineOfAMenuIsFramedInverted) {
  ClickAt(Centre(Bar, 2));
  auto* menu = AsSubMenu(More->ItemLinks()->BarControl());
  ASSERT_NE(menu, nullptr);
  const RECT paste = More->ItemLinks()->Items(0)->ItemRect();
  const RECT deeper = More->ItemLinks()->Items(1)->ItemRect();
  const int x = (deeper.left + deeper.right) / 2;
  // Before the line is selected its top row shows what the Paste line shows there.
  EXPECT_EQ(headless::Pixel(menu->Handle(), x, deeper.top), headless::Pixel(menu->Handle(), x, paste.top));
  const POINT p = menu->ClientToScreen(POINT{x, (deeper.top + deeper.bottom) / 2});
  ClickAt(p);
  TdxBarItemControl* line = More->ItemLinks()->Items(1)->Control();
  ASSERT_EQ(Manager->SelectedControl(), line);
  const uint32_t framedTop = headless::Pixel(menu->Handle(), x, deeper.top);
  const uint32_t framedInner = headless::Pixel(menu->Handle(), x, deeper.top + 1);
  const uint32_t framedBottom = headless::Pixel(menu->Handle(), x, deeper.bottom - 2);
  const uint32_t framedLast = headless::Pixel(menu->Handle(), x, deeper.bottom - 1);
  const uint32_t inside = headless::Pixel(menu->Handle(), x, deeper.top + 2);
  // The same line painted without the frame: the two rings show their colours inverted back; the line's last
  // row lies outside the frame.
  Manager->ClearSelectedControl();
  InvalidateRect(menu->Handle(), nullptr, FALSE);
  UpdateWindow(menu->Handle());
  EXPECT_EQ(headless::Pixel(menu->Handle(), x, deeper.top), ~framedTop & 0xFFFFFF);
  EXPECT_EQ(headless::Pixel(menu->Handle(), x, deeper.top + 1), ~framedInner & 0xFFFFFF);
  EXPECT_EQ(headless::Pixel(menu->Handle(), x, deeper.bottom - 2), ~framedBottom & 0xFFFFFF);
  EXPECT_EQ(headless::Pixel(menu->Handle(), x, deeper.bottom - 1), framedLast);
  EXPECT_EQ(headless::Pixel(menu->Handle(), x, deeper.top + 2), inside);
  Manager->SetSelectedControl(line);
  InvalidateRect(menu->Handle(), nullptr, FALSE);
  UpdateWindow(menu->Handle());
  EXPECT_EQ(headless::Pixel(menu->Handle(), x, deeper.top), framedTop);
  RECT w;
  GetWindowRect(menu->Handle(), &w);
  SaveScreenPart(RECT{w.left, w.top, w.right + 4, w.bottom + 4}, 3, "barcontrols-customizing-frame-menu.png");
}

// The pointer near an edge of the selected edit shows the sizing cursor; a press there and a drag show the
// new width (in an inverted frame on the screen), and the release gives the link that width.
TEST_F(CustomizingFrameTest, EditIsSizedByDraggingItsEdges) {
  TdxBarControl* window = Window(Bar);
  TdxBarItemLink* link = Bar->ItemLinks()->Items(1);
  ClickAt(Centre(Bar, 1));
  ASSERT_EQ(Manager->SelectedControl(), Control(Bar, 1));
  RECT r = ItemRect(Bar, 1);
  const int y = (r.top + r.bottom) / 2;
  // On the right edge (within 7 pixels inside it): the sizing cursor.
  headless::MouseMove(At(r.right - 3, y).x, At(r.right - 3, y).y);
  Idle();
  EXPECT_TRUE(window->EditSizing());
  EXPECT_TRUE(window->EditSizingRightEdge());
  EXPECT_EQ(headless::CurrentCursor(), Screen->Cursors(crdxBarEditSizing));
  // In the middle: no sizing.
  headless::MouseMove(At(r.left + 30, y).x, At(r.left + 30, y).y);
  Idle();
  EXPECT_FALSE(window->EditSizing());
  EXPECT_NE(headless::CurrentCursor(), Screen->Cursors(crdxBarEditSizing));
  // Dragging the right edge 37 pixels further.
  headless::MouseMove(At(r.right - 3, y).x, At(r.right - 3, y).y);
  Idle();
  headless::MouseDown();
  Idle();
  EXPECT_EQ(GetCapture(), window->Handle());
  headless::MouseMove(At(r.right + 34, y).x, At(r.right + 34, y).y);
  Idle();
  // The width is where the pointer is, from the edit's left edge.
  EXPECT_EQ(window->EditSizingWidth(), 134);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(window->EditSizingWidth(), 0);
  EXPECT_TRUE(link->UserDefine().Contains(udWidth));
  EXPECT_EQ(link->UserWidth(), 134);
  r = ItemRect(Bar, 1);
  EXPECT_EQ(r.right - r.left, 134);
  // The selection stays on the edit through the bar's rebuild.
  EXPECT_EQ(Manager->SelectedControl(), Control(Bar, 1));
  // The left edge: dragged 17 pixels to the right, the width shrinks by as much.
  headless::MouseMove(At(r.left + 2, y).x, At(r.left + 2, y).y);
  Idle();
  ASSERT_TRUE(window->EditSizing());
  EXPECT_FALSE(window->EditSizingRightEdge());
  headless::MouseDown();
  headless::MouseMove(At(r.left + 19, y).x, At(r.left + 19, y).y);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(link->UserWidth(), 134 - 19);  // the edit's right edge less the pointer's place
}

// However far the edge goes, the edit keeps 20 pixels besides its caption; losing the mouse ends the sizing
// without a new width.
TEST_F(CustomizingFrameTest, SizedEditKeepsTwentyPixelsAndLosingTheMouseKeepsTheWidth) {
  Edit->SetShowCaption(true);
  Idle();
  TdxBarControl* window = Window(Bar);
  TdxBarItemLink* link = Bar->ItemLinks()->Items(1);
  auto* control = dynamic_cast<TdxBarEditControl*>(Control(Bar, 1));
  ASSERT_NE(control, nullptr);
  const int32_t caption = control->CaptionPartWidth();
  ASSERT_GT(caption, 0);
  ClickAt(Centre(Bar, 1));
  const RECT r = ItemRect(Bar, 1);
  const int y = (r.top + r.bottom) / 2;
  headless::MouseMove(At(r.right - 2, y).x, At(r.right - 2, y).y);
  Idle();
  ASSERT_TRUE(window->EditSizing());
  headless::MouseDown();
  headless::MouseMove(At(r.left + 3, y).x, At(r.left + 3, y).y);
  Idle();
  EXPECT_EQ(window->EditSizingWidth(), 20);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(link->UserWidth(), 20);
  EXPECT_EQ(ItemRect(Bar, 1).right - ItemRect(Bar, 1).left, 20 + caption);
  // A press, a drag, and the capture taken away: the frame goes, the width stays.
  const RECT now = ItemRect(Bar, 1);
  headless::MouseMove(At(now.right - 2, y).x, At(now.right - 2, y).y);
  Idle();
  ASSERT_TRUE(window->EditSizing());
  headless::MouseDown();
  headless::MouseMove(At(now.right + 40, y).x, At(now.right + 40, y).y);
  Idle();
  ASSERT_GT(window->EditSizingWidth(), 20);
  ReleaseCapture();
  Idle();
  EXPECT_EQ(window->EditSizingWidth(), 0);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(link->UserWidth(), 20);
}

}  // namespace

namespace {

// While customizing, a bar window given the focus hands it to the customizing form at once.
TEST_F(CustomizingFrameTest, FocusGivenToAMenuGoesToTheCustomizingForm) {
  TCustomForm* customizing = GetBarCustomizingForm();
  ASSERT_NE(customizing, nullptr);
  ClickAt(Centre(Bar, 2));
  auto* menu = AsSubMenu(More->ItemLinks()->BarControl());
  ASSERT_NE(menu, nullptr);
  // What a window gets when the focus comes to it.
  SendMessage(menu->Handle(), WM_SETFOCUS, 0, 0);
  Idle();
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == customizing->Handle() || IsChild(customizing->Handle(), focus));
}

// Outside customizing the focus goes to the form the bars belong to.
TEST_F(CustomizingFrameTest, FocusGivenToAMenuGoesToItsForm) {
  Manager->SetCustomizing(false);
  Idle();
  ClickAt(Centre(Bar, 2));
  auto* menu = AsSubMenu(More->ItemLinks()->BarControl());
  ASSERT_NE(menu, nullptr);
  SetFocus(nullptr);
  SendMessage(menu->Handle(), WM_SETFOCUS, 0, 0);
  Idle();
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == Form->Handle() || IsChild(Form->Handle(), focus));
}

// A press that could still become an item drag is given up when the bar loses the mouse: moving on with the
// button held drags nothing (a drag dropped off the bars would have taken the link away).
TEST_F(CustomizingFrameTest, PressGivenUpWithTheMouseStartsNoDrag) {
  const POINT cut = Centre(Bar, 0);
  headless::AdvanceClock(1000);
  headless::MouseMove(cut.x, cut.y);
  headless::MouseDown();
  Idle();
  ASSERT_EQ(GetCapture(), Window(Bar)->Handle());
  ASSERT_TRUE(Window(Bar)->ItemDragPending());
  ReleaseCapture();
  Idle();
  EXPECT_FALSE(Window(Bar)->ItemDragPending());
  const POINT away = Form->ClientToScreen(POINT{300, 200});
  headless::MouseMove(cut.x + 8, cut.y);  // still on the bar, out of the drag rectangle
  headless::MouseMove(away.x, away.y);
  Idle();
  EXPECT_FALSE(Manager->IsDraggingItem());
  headless::MouseUp();
  Idle();
  ASSERT_EQ(Bar->ItemLinks()->Count(), 3);
  EXPECT_EQ(Bar->ItemLinks()->Items(0)->Item()->Name(), "bbCut");
}

}  // namespace
