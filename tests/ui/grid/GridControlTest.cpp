// The grid control's own behaviour: notification receivers (context menu by key and by right button), focus
// reports, drag-opening of levels after the wait, and the unit's shared objects.

#include "GridTestSupport.h"
#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ObjLinks.h"

namespace grid_test {
namespace {

// Drives a grid with simulated keys, mouse buttons, focus moves and drag calls, and checks what it
// reports and which level it opens. TReceiver is registered with a grid and records what it is
// told, so a test acts, lets the queue run where needed and then reads the record. TDragOpenGrid
// swaps in TAnyTabController, whose static Target decides which tab a drag is over, so
// drag-opening runs without real tab positions. The later tests cover shared registrations,
// destruction with changes still queued, and the pixels of the border strip.
class TReceiver : public IcxGridNotificationReceiver {
public:
  TcxGridNotificationKinds Kinds{gnkContextMenu, gnkFocusedViewChanged};
  std::vector<std::pair<TcxGridNotificationKind, bool>> Heard;  // kind, parameter given
  TcxGridNotificationKinds GetSupportedNotificationKinds() override { return Kinds; }
  void Notify(TcxGridNotificationKind AKind, void* AParam) override { Heard.emplace_back(AKind, AParam != nullptr); }
};

// A controller for which every point of the grid is the tab of its last top level.
class TAnyTabController : public TcxGridController {
  RTL_CLASS(TAnyTabController, TcxGridController)
public:
  using TcxGridController::TcxGridController;
  // Static because the grid creates the controller itself from the class reference, leaving a test
  // no constructor to pass a level through. Set it before each DragOver that should see another
  // tab.
  static TcxGridLevel* Target;
  TcxCustomGridDragOpenInfo* GetDragOpenInfo(TcxCustomGridHitTest*) override {
    // Each call makes a new object, even for the same level. A wait that goes on over one tab
    // therefore depends on comparing what the infos stand for, not their addresses.
    return Target ? New<TcxGridDragOpenInfoTab>(Target) : nullptr;
  }
};
RTL_DEFINE_CLASS(TAnyTabController)
TcxGridLevel* TAnyTabController::Target = nullptr;

class TDragOpenGrid : public TcxGrid {
  RTL_CLASS(TDragOpenGrid, TcxGrid)
public:
  using TcxGrid::TcxGrid;
  TClass GetControllerClass() override { return TAnyTabController::StaticClass(); }
};
RTL_DEFINE_CLASS(TDragOpenGrid)

class GridControlTest : public GridTest {};

TEST_F(GridControlTest, TheContextMenuIsAnnouncedByKeyFromTheSiteAndByRightButtonFromTheGrid) {
  TcxGrid* grid = MakeGrid(300, 200);
  // The frame leaves a strip 10 pixels wide that belongs to the grid and not to the view's site;
  // the point (4, 4) used below falls inside it.
  grid->RootLevelOptions()->SetDetailFrameWidth(10);
  TTestView* view = MakeView(grid);
  AddLevel(grid, view);
  TReceiver receiver;
  grid->AddNotificationReceiver(&receiver);
  view->Site()->SetFocus();
  Idle();
  headless::KeyPress(93);
  Idle();
  // Stops the test here if nothing was heard, since reading Heard[0] of an empty vector is
  // undefined.
  ASSERT_EQ(receiver.Heard.size(), 1u);
  EXPECT_EQ(receiver.Heard[0], std::make_pair(gnkContextMenu, true)) << "once, with a marker";
  receiver.Heard.clear();
  MoveTo(grid, 4, 4);  // in the frame, outside the site
  headless::MouseDown(VK_RBUTTON);
  headless::MouseUp(VK_RBUTTON);
  Idle();
  ASSERT_EQ(receiver.Heard.size(), 1u);
  EXPECT_EQ(receiver.Heard[0], std::make_pair(gnkContextMenu, false));
  // Narrowed while the receiver stays registered, so the grid has to honour the kinds as they are
  // now, not as they were when it was added.
  receiver.Kinds = TcxGridNotificationKinds{gnkFocusedViewChanged};
  receiver.Heard.clear();
  MoveTo(grid, 4, 4);
  headless::MouseDown(VK_RBUTTON);
  headless::MouseUp(VK_RBUTTON);
  Idle();
  EXPECT_TRUE(receiver.Heard.empty()) << "a receiver hears only the kinds it asks for";
  // The receiver lives on this function's stack and the grid was given its address, so it has to
  // be taken out before the function returns.
  grid->RemoveNotificationReceiver(&receiver);
}

TEST_F(GridControlTest, TheFocusedViewChangeIsAnnouncedOnce) {
  TcxGrid* grid = MakeGrid();
  TTestView* first = MakeView(grid);
  TTestView* second = MakeView(grid);
  TcxGridLevel* a = AddLevel(grid, first);
  AddLevel(grid, second);
  TReceiver receiver;
  grid->AddNotificationReceiver(&receiver);
  std::vector<std::pair<TcxCustomGridView*, TcxCustomGridView*>> changes;
  grid->OnFocusedViewChanged = [&](TcxCustomGrid*, TcxCustomGridView* APrev, TcxCustomGridView* AView) {
    changes.emplace_back(APrev, AView);
  };
  second->SetFocused(true);
  EXPECT_EQ(grid->ActiveLevel(), second->Level()) << "a focused top view's level becomes active";
  // Focusing the view also switches the active level. One entry shows that the two linked changes
  // are reported as a single change.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, first);
  EXPECT_EQ(changes[0].second, second);
  EXPECT_EQ(receiver.Heard.size(), 1u);
  // The opposite direction: making a level active moves the focus to that level's view.
  a->SetActive(true);
  EXPECT_EQ(grid->FocusedView(), first);
  grid->RemoveNotificationReceiver(&receiver);
}

TEST_F(GridControlTest, ASiteTakingTheFocusReportsItToTheGrid) {
  TcxGrid* grid = MakeGrid();
  TTestView* view = MakeView(grid);
  AddLevel(grid, view);
  EXPECT_FALSE(grid->ReportedFocus());
  view->Site()->SetFocus();
  Idle();
  EXPECT_TRUE(grid->HasFocus());
  EXPECT_TRUE(grid->ReportedFocus());
  EXPECT_TRUE(view->Site()->TabStop()) << "the focused view's site is the tab stop";
  auto* other = New<TEdit>(Form);
  other->SetParent(Form);
  other->SetBounds(400, 10, 80, 20);
  other->SetFocus();
  Idle();
  EXPECT_FALSE(grid->HasFocus());
  EXPECT_FALSE(grid->ReportedFocus());
}

// A new grid waits 800 ms before it opens a level, and the steps of 500 and 400 ms are chosen
// around that: one step is too short, two together are enough.
TEST_F(GridControlTest, DraggingOverATabOpensItsLevelAfterTheWait) {
  // Created directly rather than by MakeGrid, because the test needs the subclass with the
  // substitute controller.
  auto* grid = New<TDragOpenGrid>(Form);
  grid->SetParent(Form);
  grid->SetBounds(10, 10, 300, 200);
  TTestView* first = MakeView(grid);
  TTestView* second = MakeView(grid);
  TTestView* third = MakeView(grid);
  TcxGridLevel* a = AddLevel(grid, first);
  TcxGridLevel* b = AddLevel(grid, second);
  TcxGridLevel* c = AddLevel(grid, third);
  ASSERT_EQ(grid->ActiveLevel(), a);
  auto* controller = grid->Controller();
  bool accept = false;
  TAnyTabController::Target = b;
  controller->DragOver(nullptr, 5, 5, dsDragMove, accept);
  Advance(500);
  controller->DragOver(nullptr, 6, 6, dsDragMove, accept);  // the same tab: the wait goes on
  // 500 + 400 = 900 ms since the first DragOver, so b opens. Had the second call restarted the
  // wait, only 400 ms would count and a would still be active.
  Advance(400);
  EXPECT_EQ(grid->ActiveLevel(), b);
  EXPECT_FALSE(controller->DragOpenWaiting());
  TAnyTabController::Target = a;
  controller->DragOver(nullptr, 5, 5, dsDragMove, accept);
  Advance(500);
  TAnyTabController::Target = c;
  controller->DragOver(nullptr, 5, 5, dsDragMove, accept);  // another tab: the wait starts again
  // Only 500 ms have passed over c, although 1000 ms have passed since the drag came over a. Level
  // b staying active shows that the time spent on a was dropped; the next 400 ms bring c to 900.
  Advance(500);
  EXPECT_EQ(grid->ActiveLevel(), b);
  Advance(400);
  EXPECT_EQ(grid->ActiveLevel(), c);
  TAnyTabController::Target = a;
  controller->DragOver(nullptr, 5, 5, dsDragMove, accept);
  controller->DragOver(nullptr, 5, 5, dsDragLeave, accept);  // leaving stops the wait
  Advance(1000);
  EXPECT_EQ(grid->ActiveLevel(), c);
  grid->SetDragOpening(false);
  controller->DragOver(nullptr, 5, 5, dsDragMove, accept);
  EXPECT_FALSE(controller->DragOpenWaiting());
  // The static outlives this test while the level it points to does not, so it is cleared for
  // whatever runs next.
  TAnyTabController::Target = nullptr;
}

TEST_F(GridControlTest, TheUnitKeepsTheViewKindsAndTheRowSelectionCursor) {
  ASSERT_NE(cxGridRegisteredViews(), nullptr);
  EXPECT_TRUE(cxGridRegisteredViews()->StreamRegistration());
  EXPECT_NE(Screen->Cursors(crcxGridSelectRow), Screen->Cursors(crDefault));
  // Streaming finds classes by name through this registry, so these names must resolve before a
  // form holding such components can be read.
  EXPECT_NE(GetClass("TcxGridLevel"), nullptr);
  EXPECT_NE(GetClass("TcxStyle"), nullptr);
}

TEST_F(GridControlTest, AGridBeingDestroyedFreesQueuedChangesAndFiresNoFocusEvent) {
  TcxGrid* grid = MakeGrid();
  TTestView* view = MakeView(grid);
  AddLevel(grid, view);
  int focusEvents = 0;
  // Attached after the level is added, so the focus the view gained at that point is not counted.
  grid->OnFocusedViewChanged = [&](TcxCustomGrid*, TcxCustomGridView*, TcxCustomGridView*) { ++focusEvents; };
  // The link turns false when its object is freed; the raw pointer could not be tested after that.
  TObjectLink<TTestView> viewAlive(view);
  // Left without a matching EndUpdate on purpose: the two invalidations below are still pending
  // when the grid is freed.
  grid->BeginUpdate();
  view->Invalidate();
  view->InvalidateLayout(false);
  grid->Free();
  EXPECT_EQ(focusEvents, 0);
  EXPECT_FALSE(viewAlive) << "the grid frees the views registered with it";
}


// Two pages in one place, as a page control switches them: the first is shown in a loud colour, then the
// second (holding the grid) takes its place. The grid's border strip must be drawn by the grid, not keep the
// first page's pixels.
TEST_F(GridControlTest, TheBorderStripIsRepaintedWhenTheGridsPageIsShownInPlaceOfAnother) {
  const RECT bounds{10, 10, 310, 210};
  auto makePage = [&](TColor color) {
    auto* page = New<TPanel>(Form);
    page->SetParent(Form);
    page->SetBevelOuter(bvNone);
    page->SetParentBackground(false);
    page->SetColor(color);
    page->SetBoundsRect(bounds);
    return page;
  };
  TPanel* shown = makePage(clRed);
  TPanel* second = makePage(clBtnFace);
  second->SetVisible(false);
  auto* grid = New<TcxGrid>(Form);
  grid->SetParent(second);
  grid->SetAlign(alClient);
  AddLevel(grid, MakeView(grid));
  Idle();
  // Proves that the first page's colour really reached the screen. Without this check the search
  // for leftover pixels could pass with nothing ever painted.
  ASSERT_EQ(headless::Pixel(shown->Handle(), 5, 0), 0xFF0000u);
  second->SetVisible(true);
  shown->SetVisible(false);
  Idle();
  const int border = grid->GetBorderSize();
  ASSERT_GT(border, 0);
  const HWND h = grid->Handle();
  const int w = grid->ClientWidth(), ht = grid->ClientHeight();
  int stale = 0;
  std::string first;
  auto look = [&](int x, int y) {
    if (headless::Pixel(h, x, y) != 0xFF0000u) return;
    if (stale++ == 0) first = std::to_string(x) + "," + std::to_string(y);
  };
  // Pass i checks the rows and columns i pixels in from all four edges. Corner pixels are looked
  // at more than once, so stale counts hits rather than distinct pixels, which is enough for a
  // test against zero.
  for (int i = 0; i < border; ++i) {
    for (int x = 0; x < w; ++x) {
      look(x, i);
      look(x, ht - 1 - i);
    }
    for (int y = 0; y < ht; ++y) {
      look(i, y);
      look(w - 1 - i, y);
    }
  }
  EXPECT_EQ(stale, 0) << "the first page's colour is left in the border, first at " << first;
  // The top edge is one line of the border's colour from corner to corner.
  for (int x = border; x < w - border; ++x) EXPECT_EQ(headless::Pixel(h, x, 0), headless::Pixel(h, border, 0)) << x;
}

}  // namespace
}  // namespace grid_test
