// The grid's change queue: changes run at once outside an update bracket; inside one they wait, and when the
// outermost bracket closes duplicates and changes made redundant by broader ones are dropped.

#include "GridTestSupport.h"
#include "rtl/SysUtils.h"

namespace grid_test {
namespace {

// Drives the grid's change queue by its bracket calls and compares what ran with an expected list.
// The logged subclasses append a line to gRunLog before doing the inherited work and count
// themselves in gLiveChanges from constructor to destructor. A change that is dropped therefore
// leaves no line, yet must still bring the count back to zero. The tests hand raw pointers to the
// grid and leave the freeing to it. The fixture resets both globals before a test and checks the
// count after it.
std::vector<std::string> gRunLog;
int gLiveChanges = 0;

// A change with a null view is meant for the whole grid, so it logs as "grid", while the fixture's
// views log as V and W.
std::string ViewTag(TcxCustomGridView* AView) { return AView ? AView->Name() : std::string("grid"); }

// The spine's change classes, each also writing what ran into the log and counting its life.
class TLoggedLayoutChange : public TcxGridLayoutChange {
  RTL_CLASS(TLoggedLayoutChange, TcxGridLayoutChange)
public:
  explicit TLoggedLayoutChange(TcxCustomGridView* AView) : TcxGridLayoutChange(AView) { ++gLiveChanges; }
  ~TLoggedLayoutChange() override { --gLiveChanges; }
  void Run() override {
    // Logged before the inherited work, so the line comes ahead of anything that work logs and
    // stays even if it throws.
    gRunLog.push_back("layout " + ViewTag(GridView()));
    inherited::Run();
  }
};
RTL_DEFINE_CLASS(TLoggedLayoutChange)

class TLoggedSizeChange : public TcxGridSizeChange {
  RTL_CLASS(TLoggedSizeChange, TcxGridSizeChange)
public:
  TLoggedSizeChange(TcxCustomGridView* AView, bool AMastersUnchanged, bool AThisViewOnly)
      : TcxGridSizeChange(AView, AMastersUnchanged, AThisViewOnly) {
    ++gLiveChanges;
  }
  ~TLoggedSizeChange() override { --gLiveChanges; }
  void Run() override {
    // The flags go into the text so that a test can tell which of two merged sizes survived:
    // (View, true, true) logs "size V M T", (View, false, false) just "size V".
    gRunLog.push_back("size " + ViewTag(GridView()) + (MastersUnchanged() ? " M" : "") + (ThisViewOnly() ? " T" : ""));
    inherited::Run();
  }
};
RTL_DEFINE_CLASS(TLoggedSizeChange)

class TLoggedViewChange : public TcxGridViewChange {
  RTL_CLASS(TLoggedViewChange, TcxGridViewChange)
public:
  using TcxGridViewChange::TcxGridViewChange;
  // These two constructors take the place of inherited ones with the same parameters. Any other
  // constructor that the using line brings in would skip the increment while the destructor still
  // decrements, and the count would end below zero at TearDown.
  TLoggedViewChange(TcxCustomGridView* AView, const RECT& R) : TcxGridViewChange(AView, R) { ++gLiveChanges; }
  explicit TLoggedViewChange(TcxCustomGridView* AView) : TcxGridViewChange(AView) { ++gLiveChanges; }
  ~TLoggedViewChange() override { --gLiveChanges; }
  void Run() override {
    gRunLog.push_back("repaint " + ViewTag(GridView()));
    inherited::Run();
  }
};
RTL_DEFINE_CLASS(TLoggedViewChange)

class TFailingChange : public TcxCustomGridChange {
  RTL_CLASS(TFailingChange, TcxCustomGridChange)
public:
  TFailingChange() { ++gLiveChanges; }
  ~TFailingChange() override { --gLiveChanges; }
  void Run() override {
    gRunLog.push_back("fail");
    // Thrown after the log line, so "fail" in the log proves the queue got as far as this change.
    throw EInvalidOperation("the change failed");
  }
};
RTL_DEFINE_CLASS(TFailingChange)

class ChangeQueueTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    gRunLog.clear();
    gLiveChanges = 0;
    Grid = MakeGrid();
    Grid->SetName("Grid");
    View = MakeView(Grid);
    View->SetName("V");
    Other = MakeView(Grid);
    Other->SetName("W");
    AddLevel(Grid, View);
    AddLevel(Grid, Other);
    Grid->OnLayoutChanged = [this](TcxCustomGrid*, TcxCustomGridView* AView) { Layouts.push_back(ViewTag(AView)); };
    // Lets the work that building the grid started finish here, not inside a test. The handler
    // above is already connected by now, so tests that check Layouts clear it first.
    Idle();
    gRunLog.clear();
  }
  void TearDown() override {
    // Checked while the grid still exists: the queue itself must have freed the changes, not the
    // grid's destruction.
    EXPECT_EQ(gLiveChanges, 0) << "every change is freed, run or not";
    GridTest::TearDown();
  }
  // Queues the changes inside one bracket of the grid and answers what ran when it closed.
  std::vector<std::string> RunBracket(const std::vector<TcxCustomGridChange*>& AChanges) {
    // The caller has already built the changes and the grid takes them over, so the pointers are
    // not to be used afterwards. The check inside the bracket is an EXPECT, which does not return
    // early, so EndUpdate is reached even when it fails.
    gRunLog.clear();
    Grid->BeginUpdate();
    for (TcxCustomGridChange* change : AChanges) Grid->AddChange(change);
    EXPECT_TRUE(gRunLog.empty()) << "nothing runs inside the bracket";
    Grid->EndUpdate();
    return gRunLog;
  }
  TcxGrid* Grid = nullptr;
  TTestView* View = nullptr;
  TTestView* Other = nullptr;
  std::vector<std::string> Layouts;
};

using Log = std::vector<std::string>;

TEST_F(ChangeQueueTest, OutsideABracketEachChangeRunsAtOnce) {
  Grid->AddChange(New<TLoggedViewChange>(View));
  // No Idle in between: the change has run by the time AddChange returns. The log is not cleared,
  // so the next check sees both lines.
  EXPECT_EQ(gRunLog, Log{"repaint V"});
  Grid->AddChange(New<TLoggedLayoutChange>(View));
  EXPECT_EQ(gRunLog, (Log{"repaint V", "layout V"}));
}

TEST_F(ChangeQueueTest, MergeTable) {
  struct TCase {
    const char* Name;
    // A function rather than ready pointers, because the queue frees what it gets: each case makes
    // its changes just before its own bracket. Braced lists are evaluated left to right, so the
    // written order is the queued order.
    std::function<std::vector<TcxCustomGridChange*>()> Changes;
    Log Ran;
  };
  // The rectangles touch at y = 10 without overlapping. The log does not show rectangles, so two
  // equal "repaint V" lines mean that both ran.
  const RECT r1{0, 0, 10, 10}, r2{0, 10, 10, 20};
  // The size rows show when one size absorbs another. With the masters flag false in both, (false,
  // false) absorbs (false, true) in either order and logs no T. With the flags (true, true) and
  // (false, false) neither absorbs the other, and both run in queued order.
  const std::vector<TCase> cases = {
      {"three repaints of the whole site leave one",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedViewChange>(View), New<TLoggedViewChange>(View), New<TLoggedViewChange>(View)}; },
       {"repaint V"}},
      {"repaints of different rectangles stay apart",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedViewChange>(View, r1), New<TLoggedViewChange>(View, r2)}; },
       {"repaint V", "repaint V"}},
      {"a view's layout and then the grid's leave the grid's",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedLayoutChange>(View), New<TLoggedLayoutChange>(nullptr)}; },
       {"layout grid"}},
      {"the grid's layout and then a view's leave the grid's",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedLayoutChange>(nullptr), New<TLoggedLayoutChange>(View)}; },
       {"layout grid"}},
      {"a repaint and then the view's layout leave the layout",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedViewChange>(View), New<TLoggedLayoutChange>(View)}; },
       {"layout V"}},
      {"the view's layout and then a repaint leave the layout",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedLayoutChange>(View), New<TLoggedViewChange>(View)}; },
       {"layout V"}},
      {"another view's repaint survives a layout",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedViewChange>(Other), New<TLoggedLayoutChange>(View)}; },
       {"repaint W", "layout V"}},
      {"size of this view only, then of the view and its masters: the broader one",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedSizeChange>(View, false, true), New<TLoggedSizeChange>(View, false, false)}; },
       {"size V"}},
      {"the same in the other order",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedSizeChange>(View, false, false), New<TLoggedSizeChange>(View, false, true)}; },
       {"size V"}},
      {"equal sizes merge",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedSizeChange>(View, true, true), New<TLoggedSizeChange>(View, true, true)}; },
       {"size V M T"}},
      {"sizes that differ in the masters flag stay apart",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedSizeChange>(View, true, true), New<TLoggedSizeChange>(View, false, false)}; },
       {"size V M T", "size V"}},
      {"a size change of the view covers its layout",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedLayoutChange>(View), New<TLoggedSizeChange>(View, false, false)}; },
       {"size V"}},
      {"a size change of the grid covers a view's layout",
       [&] { return std::vector<TcxCustomGridChange*>{New<TLoggedSizeChange>(nullptr, false, false), New<TLoggedLayoutChange>(View)}; },
       {"size grid"}},
  };
  // Only the logged changes write the log: what running them adds on its own does not show here.
  for (const TCase& c : cases) EXPECT_EQ(RunBracket(c.Changes()), c.Ran) << c.Name;
}

TEST_F(ChangeQueueTest, TwoLayoutsOfTheGridFireOnLayoutChangedOnce) {
  Layouts.clear();
  RunBracket({New<TLoggedLayoutChange>(nullptr), New<TLoggedLayoutChange>(nullptr)});
  EXPECT_EQ(gRunLog, Log{"layout grid"});
  // The handler gets a null view for a layout of the whole grid, hence the tag "grid".
  EXPECT_EQ(Layouts, Log{"grid"});
}

TEST_F(ChangeQueueTest, CancelUpdateDropsWhatWaited) {
  Layouts.clear();
  Grid->BeginUpdate();
  Grid->AddChange(New<TLoggedLayoutChange>(nullptr));
  Grid->AddChange(New<TLoggedViewChange>(View));
  EXPECT_EQ(Grid->QueuedChangeCount(), 2);
  // Closes the bracket without running anything; TearDown's count then proves that the two changes
  // were freed and not just forgotten.
  Grid->CancelUpdate();
  EXPECT_EQ(Grid->QueuedChangeCount(), 0);
  EXPECT_TRUE(gRunLog.empty());
  EXPECT_TRUE(Layouts.empty());
  Grid->EndUpdate();  // below zero: nothing
  Grid->CancelUpdate();
  // The two unmatched closes must leave no debt behind, or a later BeginUpdate would only pay it
  // off instead of opening a bracket.
  EXPECT_FALSE(Grid->IsUpdating());
}

TEST_F(ChangeQueueTest, AViewsBracketIsTheGridsBracket) {
  View->BeginUpdate();
  EXPECT_TRUE(Grid->IsUpdating());
  Grid->AddChange(New<TLoggedViewChange>(Other));
  // Invalidate makes no logged change, so these two calls leave no line of their own in the log.
  View->Invalidate();
  View->Invalidate();
  EXPECT_TRUE(gRunLog.empty());
  View->EndUpdate();
  EXPECT_EQ(gRunLog, Log{"repaint W"});
  EXPECT_FALSE(Grid->IsUpdating());
  View->BeginUpdate();
  Grid->AddChange(New<TLoggedViewChange>(Other));
  View->CancelUpdate();
  // The log still holds the line from the first bracket; a second "repaint W" would mean that the
  // cancelled change ran.
  EXPECT_EQ(gRunLog, Log{"repaint W"}) << "the view's cancel drops the grid's queue";
}

TEST_F(ChangeQueueTest, ADataChangeRunsAtOnceInsideABracket) {
  // Building the view may already have counted data changes, so only the difference is checked.
  const int before = View->DataChanges;
  Grid->BeginUpdate();
  View->AddChange(New<TcxGridDataChange>(View));
  // Read before EndUpdate, which is what shows that the change did not wait.
  EXPECT_EQ(View->DataChanges, before + 1);
  Grid->EndUpdate();
}

TEST_F(ChangeQueueTest, RemovingAViewPurgesItsQueuedChanges) {
  Grid->BeginUpdate();
  Grid->AddChange(New<TLoggedViewChange>(Other));
  Grid->AddChange(New<TLoggedViewChange>(View));
  Grid->AddChange(New<TLoggedLayoutChange>(Other));
  // Two of the three waiting changes point at this view and go with it, leaving one; otherwise
  // they would run on a view the grid no longer has.
  Grid->RemoveView(Other);
  EXPECT_EQ(Grid->QueuedChangeCount(), 1);
  Grid->EndUpdate();
  EXPECT_EQ(gRunLog, Log{"repaint V"});
  // Gives the view back, so that TearDown meets the grid as SetUp built it.
  Grid->AddView(Other);
}

TEST_F(ChangeQueueTest, AFailingChangeFreesTheRestAndLeavesTheQueueUsable) {
  Grid->BeginUpdate();
  Grid->AddChange(New<TLoggedViewChange>(View));
  Grid->AddChange(New<TFailingChange>());
  Grid->AddChange(New<TLoggedViewChange>(Other));
  Grid->AddChange(New<TLoggedLayoutChange>(nullptr));
  EXPECT_THROW(Grid->EndUpdate(), EInvalidOperation);
  // "repaint V" runs although a layout of the whole grid waits behind it, so that layout does not
  // absorb a view's repaint. The two changes after the failing one leave no line.
  EXPECT_EQ(gRunLog, (Log{"repaint V", "fail"}));
  EXPECT_EQ(gLiveChanges, 0) << "the changes after the failing one are freed, not leaked";
  EXPECT_EQ(Grid->QueuedChangeCount(), 0);
  EXPECT_FALSE(Grid->IsUpdating());
  // A fresh bracket after the exception must queue and run as usual.
  RunBracket({New<TLoggedViewChange>(View)});
  EXPECT_EQ(gRunLog, Log{"repaint V"});
}

TEST_F(ChangeQueueTest, AViewRefusesChangesDuringItsMainCalculation) {
  // In the middle of its main calculation the view takes no change: its own resizing would recalculate it.
  bool taken = true;
  View->TestViewInfo()->OnCellMade = [&](TTestCell*) { taken = View->InvalidateLayout(true); };
  Fill(View, {"a"});
  // The callback refers to the local variable, so it must be gone before the test returns.
  View->TestViewInfo()->OnCellMade = nullptr;
  EXPECT_FALSE(taken);
}

}  // namespace
}  // namespace grid_test
