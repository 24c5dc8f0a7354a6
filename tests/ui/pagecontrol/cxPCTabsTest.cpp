// The tab model: the tab list, the visible list, the selection change protocol, property effects and errors.

#include "cxPCSupport.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"

using namespace pc_test;

namespace {

// Adds an event log and a switch for refusing changes to the common fixture.
class TabsTest : public PCTest {
protected:
  void SetUp() override {
    PCTest::SetUp();
    Log.clear();
  }
  // Each entry holds the index at the moment of the event: "changing" shows the old one, "change"
  // the new one. Call it after any setup steps whose events should stay out of the log.
  void Wire(TcxCustomTabControl* c) {
    c->OnChanging = TcxTabChangingEvent([this, c](TObject*, bool& allow) {
      Log.push_back("changing " + IntToStr(c->TabIndex()));
      allow = !Veto;
    });
    c->OnChange = TNotifyEvent([this, c](TObject*) { Log.push_back("change " + IntToStr(c->TabIndex())); });
  }
  std::vector<std::string> Log;
  // Read when the changing event fires, so a test can flip it after Wire.
  bool Veto = false;
};

// Inserting "Zero" at the front moves "One" to place 1, yet the selected index stays 0.
TEST_F(TabsTest, FirstTabIsSelectedWithoutEventsAndLaterTabsLeaveTheSelection) {
  auto* c = MakeControl(300, 100);
  Wire(c);
  EXPECT_EQ(c->TabIndex(), -1);
  c->Tabs()->Add("One");
  EXPECT_EQ(c->TabIndex(), 0);
  c->Tabs()->Add("Two");
  c->Tabs()->Insert(0, "Zero");
  EXPECT_EQ(c->TabIndex(), 0);
  EXPECT_TRUE(Log.empty());
}

// With three tabs the accepted values are -1 to 2. Values outside that range are dropped before
// the changing event, while -1 goes through the normal pair of events.
TEST_F(TabsTest, SetTabIndexOutsideTheListChangesNothingAndMinusOneDeselects) {
  auto* c = MakeControl(300, 100, {"a", "b", "c"});
  Wire(c);
  c->SetTabIndex(-2);
  c->SetTabIndex(3);
  EXPECT_EQ(c->TabIndex(), 0);
  EXPECT_TRUE(Log.empty());
  c->SetTabIndex(-1);
  EXPECT_EQ(c->TabIndex(), -1);
  EXPECT_EQ(c->MainTabVisibleIndex(), -1);
  EXPECT_EQ(Log, (std::vector<std::string>{"changing 0", "change -1"}));
}

TEST_F(TabsTest, RefusedChangeLeavesSelectionAndFocusedTab) {
  Metrics().MultiSelect = true;
  Metrics().ButtonLike = true;
  auto* c = MakeControl(300, 100, {"a", "b", "c"});
  c->Tabs()->Tabs(0)->SetSelected(true);
  c->SetFocus();
  uint16_t key = VK_RIGHT;
  // Moves the focused tab from 0 to 1 while the selected index stays 0, giving the refused change
  // a focus it could wrongly disturb. Wire comes later so that the key leaves nothing in the log.
  c->HandleTabKey(key, TShiftState{});
  ASSERT_EQ(c->FocusedTabVisibleIndex(), 1);
  Wire(c);
  Veto = true;
  c->SetTabIndex(2);
  EXPECT_EQ(c->TabIndex(), 0);
  EXPECT_TRUE(c->Tabs()->Tabs(0)->Selected());
  EXPECT_EQ(c->FocusedTabVisibleIndex(), 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"changing 0"}));
  // The same call, now allowed, clears both the extra selection and the focused tab, which shows
  // that the refusal above was what kept them.
  Veto = false;
  c->SetTabIndex(2);
  EXPECT_FALSE(c->Tabs()->Tabs(0)->Selected());
  EXPECT_EQ(c->FocusedTabVisibleIndex(), -1);
}

// Hiding tab 1 leaves the visible list {0, 2}. TabIndex counts in the full list and still says 1,
// while visible index 1 now means tab 2, "c".
TEST_F(TabsTest, HiddenTabMayStaySelectedOutsidePagesModeWithTheNeighbourAsMainTab) {
  auto* c = MakeControl(300, 100, {"a", "b", "c"});
  c->Tabs()->Tabs(1)->SetVisible(false);
  c->SetTabIndex(1);
  EXPECT_EQ(c->TabIndex(), 1);
  EXPECT_EQ(c->MainTabVisibleIndex(), 1);  // "c" took the place
  EXPECT_EQ(c->Tabs()->VisibleTabs(1)->Caption(), "c");
}

// A lone mark is dropped, a doubled one becomes a literal "&", and one at the very end becomes
// "_". Marks are read from the left, so "&&&x" is a pair followed by a lone mark and gives "&x".
TEST_F(TabsTest, AcceleratorMarksAreStripped) {
  const std::pair<const char*, const char*> cases[] = {
      {"&File", "File"}, {"A&&B", "A&B"}, {"End&", "End_"}, {"&&&x", "&x"}, {"Пр&оект", "Проект"}, {"", ""},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(TcxCustomTabControl::RemoveAccelChars(in), out) << in;
  auto* c = MakeControl(300, 100, {"&Save"});
  EXPECT_EQ(c->Tabs()->Tabs(0)->DisplayCaption(), "Save");
}

TEST_F(TabsTest, OnlyLayoutOptionsLayTheTabsOutAgain) {
  auto* c = MakeControl(300, 100, {"a", "b"});
  TTestPainter* p = TestPainter(c);
  int before = p->LayoutCount;
  c->SetOptions(TcxPCOptions{pcoSort});
  EXPECT_EQ(p->LayoutCount, before);
  // pcoSort is already set, so pcoGoDialog is the one difference, and it must cost exactly one
  // layout.
  c->SetOptions(TcxPCOptions{pcoSort, pcoGoDialog});
  EXPECT_EQ(p->LayoutCount, before + 1);
}

// A positive value below the minimum is raised, 5 to 42, but a negative one becomes 0 and is not
// raised.
TEST_F(TabsTest, MaxRotatedTabWidthIsKeptAtThePainterMinimum) {
  Metrics().MinTabWidth = 42;
  auto* c = MakeControl(300, 100, {"a"});
  c->SetMaxRotatedTabWidth(5);
  EXPECT_EQ(c->MaxRotatedTabWidth(), 42);
  c->SetMaxRotatedTabWidth(-3);
  EXPECT_EQ(c->MaxRotatedTabWidth(), 0);
}

// The same tab object must turn up at its new place, since callers may hold pointers to it. Moving
// 1 to 3 turns a, b, c, d into a, c, d, b.
TEST_F(TabsTest, MoveKeepsTheMovedTabsProperties) {
  auto* c = MakeControl(400, 100, {"a", "b", "c", "d"});
  TcxTab* b = c->Tabs()->Tabs(1);
  b->SetEnabled(false);
  b->SetImageIndex(7);
  b->SetHighlighted(true);
  c->Tabs()->Tabs(2)->SetVisible(false);
  c->Tabs()->Move(1, 3);
  TcxTab* moved = c->Tabs()->Tabs(3);
  EXPECT_EQ(moved, b);
  EXPECT_EQ(moved->Caption(), "b");
  EXPECT_EQ(moved->Index(), 3);
  EXPECT_FALSE(moved->Enabled());
  EXPECT_EQ(moved->StoredImageIndex(), 7);
  EXPECT_TRUE(moved->Highlighted());
  EXPECT_FALSE(c->Tabs()->Tabs(1)->Visible());  // "c" moved down with its own flag
  EXPECT_EQ(c->Tabs()->Tabs(1)->Caption(), "c");
  EXPECT_EQ(c->VisibleTabCount(), 3);
  // The text form ends each caption with a line break, including the last, and lists hidden tabs
  // too.
  EXPECT_EQ(c->Tabs()->Text(), "a\r\nc\r\nd\r\nb\r\n");
}

// In the default single-select style, marking tab 1 is ignored without an error. Tab 0 reports
// itself selected because it is the current tab.
TEST_F(TabsTest, ExtraSelectionNeedsAMultiSelectStyle) {
  auto* c = MakeControl(300, 100, {"a", "b", "c"});
  c->Tabs()->Tabs(1)->SetSelected(true);
  EXPECT_FALSE(c->Tabs()->Tabs(1)->Selected());
  c->Tabs()->Tabs(0)->SetSelected(true);
  EXPECT_TRUE(c->Tabs()->Tabs(0)->Selected());
  EXPECT_FALSE(c->MultiSelect());
}

// One marked tab is not enough to switch the control over; the second one is.
TEST_F(TabsTest, SecondExtraSelectionTurnsMultiSelectOn) {
  Metrics().MultiSelect = true;
  auto* c = MakeControl(300, 100, {"a", "b", "c"});
  c->Tabs()->Tabs(1)->SetSelected(true);
  EXPECT_FALSE(c->MultiSelect());
  c->Tabs()->Tabs(2)->SetSelected(true);
  EXPECT_TRUE(c->MultiSelect());
}

TEST_F(TabsTest, ErrorsNameClassOperationAndIndex) {
  auto* c = MakeControl(300, 100, {"a", "b"});
  // Returns the exception's text, or "no error" when nothing was thrown, so a missing check fails
  // as a plain text mismatch.
  auto message = [](auto f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return String("no error");
  };
  EXPECT_EQ(message([&] { c->Tabs()->Strings(5); }),
            "TcxTabs.Get: Индекс страницы (5) вышел за пределы допустимого значения");
  EXPECT_EQ(message([&] { c->Tabs()->Delete(2); }),
            "TcxTabs.Delete: Индекс страницы (2) вышел за пределы допустимого значения");
  EXPECT_EQ(message([&] { c->Tabs()->Insert(3, "x"); }),
            "TcxTabs.Insert: Индекс страницы (3) вышел за пределы допустимого значения");
  EXPECT_EQ(message([&] { c->VisibleTabList()->GetTab(2); }),
            "TcxVisibleTabList.GetTab: TabVisibleIndex (2) должен быть между 0 и 1");
  EXPECT_EQ(message([&] { c->Tabs()->VisibleTabs(-1); }),
            "TcxTabs.GetVisibleTab: TabVisibleIndex (-1) должен быть между 0 и 1");
  // With no visible tabs the range would read 0 to -1, so a separate message is expected.
  c->Tabs()->Tabs(0)->SetVisible(false);
  c->Tabs()->Tabs(1)->SetVisible(false);
  EXPECT_EQ(message([&] { c->VisibleTabList()->GetTab(0); }), "TcxVisibleTabList.GetTab: Нет видимых страниц");
  EXPECT_EQ(c->Tabs()->Count(), 2);  // a failed check leaves the list as it was
}

TEST_F(TabsTest, ChangesReachThePainterAsRepaintsOrANewLayout) {
  auto* c = MakeControl(400, 100, {"40", "40", "40"});
  TTestPainter* p = TestPainter(c);
  // Adding the tabs may already have recorded repaints and layouts, so the list is cleared and the
  // count noted first.
  p->Repaints.clear();
  int layouts = p->LayoutCount;
  // State changes leave the tab lengths alone, so each gives one repaint with its own reason and
  // no layout.
  c->Tabs()->Tabs(1)->SetEnabled(false);
  c->Tabs()->Tabs(2)->SetHighlighted(true);
  EXPECT_EQ(p->Repaints, (std::vector<std::pair<int32_t, TcxPCTabPropertyChanged>>{{1, tpcEnabled}, {2, tpcHighlighted}}));
  EXPECT_EQ(p->LayoutCount, layouts);
  c->Tabs()->Tabs(1)->SetCaption("55");  // longer: a new layout
  EXPECT_EQ(p->LayoutCount, layouts + 1);
  EXPECT_EQ(c->Tabs()->Tabs(1)->NormalWidth(), 55);
  p->Repaints.clear();
  c->SetTabIndex(2);
  // The old main tab must be the first to be repainted; the entries after it are not pinned here.
  EXPECT_EQ(p->Repaints.front(), (std::pair<int32_t, TcxPCTabPropertyChanged>{0, tpcIsMainTab}));
}

// Hiding 3 and 0 leaves {1, 2, 4}; showing 3 again must put it between 2 and 4, not at the end.
TEST_F(TabsTest, VisibleListKeepsAscendingOrder) {
  auto* c = MakeControl(400, 100, {"a", "b", "c", "d", "e"});
  c->Tabs()->Tabs(3)->SetVisible(false);
  c->Tabs()->Tabs(0)->SetVisible(false);
  c->Tabs()->Tabs(3)->SetVisible(true);
  std::vector<int32_t> items;
  for (int i = 0; i < c->VisibleTabList()->Count(); ++i) items.push_back(c->VisibleTabList()->Items(i));
  EXPECT_EQ(items, (std::vector<int32_t>{1, 2, 3, 4}));
  int32_t pos = -1;
  // On a miss Find returns false and sets pos to where the index would be inserted: 0 goes before
  // the first item, 9 after the fourth.
  EXPECT_FALSE(c->VisibleTabList()->Find(0, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_FALSE(c->VisibleTabList()->Find(9, pos));
  EXPECT_EQ(pos, 4);
}

}  // namespace

namespace {

// A tab publishes what a form's designer shows of it: its text, states and image. Set through the
// published names, each reaches the tab; the image index is written only where it is not the tab's own
// index.
TEST_F(TabsTest, ATabPublishesItsTextStatesAndImage) {
  Metrics().MultiSelect = true;  // a style where any tab may carry the selection mark
  auto* c = MakeControl(300, 100, {"a", "b", "c"});
  TcxTab* tab = c->Tabs()->Tabs(1);
  struct TCase {
    const char* Name;
    Variant Value;
  };
  // Selected before Enabled: a disabled tab is not selected.
  const TCase cases[] = {{"Caption", Variant(String("&Второй"))}, {"Highlighted", Variant(true)},
                         {"Selected", Variant(true)},              {"Enabled", Variant(false)},
                         {"Visible", Variant(false)}};
  // Values are compared as text, so one loop serves both strings and booleans.
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    ASSERT_TRUE(IsPublishedProp(tab, k.Name));
    SetPropValue(tab, k.Name, k.Value);
    EXPECT_EQ(VarToStr(GetPropValue(tab, k.Name)), VarToStr(k.Value));
  }
  // Reads the tab directly after the whole loop, showing that the later settings did not undo the
  // earlier ones. Selected is left out, because disabling the tab clears it.
  EXPECT_EQ(tab->Caption(), "&Второй");
  EXPECT_FALSE(tab->Enabled());
  EXPECT_TRUE(tab->Highlighted());
  EXPECT_FALSE(tab->Visible());

  ASSERT_TRUE(IsPublishedProp(tab, "ImageIndex"));
  EXPECT_FALSE(IsStoredProp(tab, "ImageIndex"));
  // Negative values below -1 are brought to -1. That differs from the tab's own index, 1, so the
  // property now has to be written.
  SetPropValue(tab, "ImageIndex", Variant(int32_t(-5)));
  EXPECT_EQ(tab->StoredImageIndex(), -1);
  EXPECT_TRUE(IsStoredProp(tab, "ImageIndex"));
  // Equal to the tab's own index again, so there is nothing to store.
  SetPropValue(tab, "ImageIndex", Variant(int32_t(1)));
  EXPECT_FALSE(IsStoredProp(tab, "ImageIndex"));
}

}  // namespace
