/*
 * Checks how a data controller turns records and groups into numbered rows, and how focus,
 * selection and notifications follow when those rows change. The Grouped fixture fills a
 * controller with four records, groups them by two items and then clears the log, so a test sees
 * just the notifications it causes itself. Tests that need flat rows drop the grouping first, and
 * a few build a controller of their own, with small subclasses that pretend to be loading or name
 * a key field.
 */
#include <gtest/gtest.h>

#include "DataControllerSupport.h"

namespace {

// Two grouping levels over four records: A/x holds records 0 and 3, A/y record 1, B/x record 2.
class Grouped : public RecordingController {
protected:
  void SetUp() override {
    AddItems({TcxStringValueType::StaticClass(), TcxStringValueType::StaticClass(), TcxIntegerValueType::StaticClass()});
    Fill({{"A", "x", 1}, {"A", "y", 2}, {"B", "x", 3}, {"A", "x", 4}});
    // Items 0 and 1 become grouping levels 0 and 1; item 2 stays an ordinary value. The groups
    // start out collapsed, which the tests rely on.
    DC->Groups()->ChangeGrouping(0, 0);
    DC->Groups()->ChangeGrouping(1, 1);
    Log.clear();
  }

  // For a group row, Record is the first record in the group: A gives 0 and B gives 2.
  struct Row {
    int32_t Level;
    bool Expanded;
    int32_t Record;
    // Lets EXPECT_EQ compare whole vectors of rows.
    bool operator==(const Row&) const = default;
  };

  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int32_t i = 0; i < DC->GetRowCount(); ++i) {
      const TcxRowInfo info = DC->GetRowInfo(i);
      rows.push_back({info.Level, info.Expanded, info.RecordIndex});
    }
    return rows;
  }
};

}  // namespace

TEST_F(Grouped, RowsNumberGroupsDepthFirst) {
  // Collapsed: one row per top group.
  EXPECT_EQ(Rows(), (std::vector<Row>{{0, false, 0}, {0, false, 2}}));
  DC->Groups()->FullExpand();
  EXPECT_EQ(Rows(), (std::vector<Row>{{0, true, 0},
                                      {1, true, 0},
                                      {2, false, 0},
                                      {2, false, 3},
                                      {1, true, 1},
                                      {2, false, 1},
                                      {0, true, 2},
                                      {1, true, 2},
                                      {2, false, 2}}));
  // Collapsing the top group hides its descendants: they share its row, and it counts one row.
  DC->Groups()->ChangeExpanding(0, false, false);
  EXPECT_EQ(Rows(), (std::vector<Row>{{0, false, 0}, {0, true, 2}, {1, true, 2}, {2, false, 2}}));
  TcxDataGroups* groups = DC->DataControllerInfo()->DataGroups();
  // Group indexes run depth first over the whole tree, whether expanded or not: 0 is A, 1 is A/x,
  // 2 is A/y, 3 is B. They are not row indexes, so groups 0, 1 and 2 can all lie on row 0.
  EXPECT_EQ(groups->Items(1).RowIndex, 0);
  EXPECT_EQ(groups->Items(2).RowIndex, 0);
  // An index of -1 asks for the number of top-level groups.
  EXPECT_EQ(DC->Groups()->GetGroupChildCount(-1), 2);
  EXPECT_EQ(DC->Groups()->GetGroupChildCount(0), 2);
  EXPECT_EQ(DC->Groups()->GetGroupChildCount(1), 2);
  // The second child of A/x is record 3, as records 1 and 2 belong to other groups.
  EXPECT_EQ(DC->Groups()->GetChildRecordIndex(1, 1), 3);
  // The flag decides whether hidden parents may be expanded. Without it a hidden record has no row
  // and the result is -1.
  EXPECT_EQ(DC->GetRowIndexByRecordIndex(3, false), -1);
  EXPECT_EQ(DC->GetRowIndexByRecordIndex(3, true), 3);  // expands A and A/x
}

TEST_F(Grouped, CollapseMovesTheFocusToTheGroupRowAndExpandKeepsIt) {
  DC->Groups()->FullExpand();
  DC->ChangeFocusedRecordIndex(3);
  ASSERT_EQ(DC->GetFocusedRowIndex(), 3);
  DC->Groups()->ChangeExpanding(1, false, false);  // A/x
  EXPECT_EQ(DC->GetFocusedRowIndex(), 1);
  EXPECT_EQ(DC->GetRowInfo(1).Level, 1);
  // Expanding again does not send the focus back to record 3; it stays on the group row.
  DC->Groups()->ChangeExpanding(1, true, false);
  EXPECT_EQ(DC->GetFocusedRowIndex(), 1);
  DC->Groups()->ChangeExpanding(0, false, true);  // A and everything under it
  EXPECT_EQ(DC->GetFocusedRowIndex(), 0);
  // The rows left are A, B, B/x and record 2.
  EXPECT_EQ(DC->GetRowCount(), 4);
  DC->Groups()->ChangeExpanding(0, true, false);
  EXPECT_EQ(DC->GetFocusedRowIndex(), 0);
  EXPECT_EQ(DC->GetRowCount(), 6);  // A/x and A/y stayed collapsed
}

TEST_F(Grouped, GroupsAlwaysExpandedIgnoreCollapsing) {
  DC->SetOptions(DC->GetOptions() + dcoGroupsAlwaysExpanded);
  // Five group rows and four records, though the fixture had left the groups collapsed.
  EXPECT_EQ(DC->GetRowCount(), 9);
  DC->Groups()->ChangeExpanding(0, false, true);
  EXPECT_EQ(DC->GetRowCount(), 9);
}

TEST_F(Grouped, SavedExpandingSurvivesADataChange) {
  DC->Groups()->ChangeExpanding(0, true, false);  // A only
  ASSERT_EQ(DC->GetRowCount(), 4);
  // Record 2 is the only one in B, so the old group disappears and a new one takes its place. The
  // four rows are then A, A/x, A/y and C.
  DC->SetValue(2, 0, String("C"));  // B becomes C: regrouped, A stays expanded
  EXPECT_EQ(DC->GetRowCount(), 4);
  EXPECT_TRUE(DC->GetRowInfo(0).Expanded);
  EXPECT_EQ(VarToStr(DC->GetValue(DC->GetRowInfo(3).RecordIndex, 0)), "C");
}

TEST_F(Grouped, GroupRowsShowTheirGroupingItem) {
  DC->Groups()->FullExpand();
  // The item is passed in and may be changed by the call: row 1 is the group A/x, so the requested
  // item 2 is replaced by its grouping item 1. It has to be set again before the next call.
  int32_t item = 2;
  EXPECT_EQ(DC->GetRowDisplayText(DC->GetRowInfo(1), item), "x");
  EXPECT_EQ(item, 1);
  item = 2;
  EXPECT_EQ(DC->GetRowDisplayText(DC->GetRowInfo(3), item), "4");
}

TEST_F(Grouped, NearestRowPrefersASiblingOfTheSameLevel) {
  DC->Groups()->FullExpand();
  struct Case {
    int32_t Row, Nearest;
  };
  // Rows 2 and 3 are the records of A/x and point at each other: row 3 goes back to 2 because the
  // row after it is a group. Row 5 has no neighbour of its own level and moves on to 6; row 8 is
  // the last and falls back to 7.
  for (const Case& c : {Case{2, 3}, Case{3, 2}, Case{0, 1}, Case{8, 7}, Case{5, 6}}) {
    SCOPED_TRACE(c.Row);
    EXPECT_EQ(DC->GetNearestRowIndex(c.Row), c.Nearest);
  }
}

TEST(NearestRow, OnlyRowAndLastRow) {
  FreeingPtr<TcxDataController> dc(New<TcxDataController>(nullptr));
  TObject item;
  dc->AddItem(&item);
  dc->ChangeValueTypeClass(0, TcxStringValueType::StaticClass());
  dc->SetRecordCount(1);
  dc->SetValue(0, 0, String("g"));
  // A lone record has no other row to offer, hence -1. Once it is grouped, the lone row is a group
  // row and the result is that row itself.
  EXPECT_EQ(dc->GetNearestRowIndex(0), -1);
  dc->Groups()->ChangeGrouping(0, 0);
  EXPECT_EQ(dc->GetNearestRowIndex(0), 0);
  dc->Groups()->ClearGrouping();
  dc->SetRecordCount(3);
  EXPECT_EQ(dc->GetNearestRowIndex(2), 1);
  EXPECT_EQ(dc->GetNearestRowIndex(0), 1);
}

// A controller whose owner is still loading until told otherwise.
class LoadingOwnerController : public TcxDataController {
  RTL_CLASS(LoadingOwnerController, TcxDataController)
public:
  using TcxDataController::TcxDataController;
  // Starts as true so that changes made right after construction already count as made while
  // loading.
  bool Loading = true;
  bool IsLoading() const override { return Loading; }
};
RTL_DEFINE_CLASS(LoadingOwnerController)

// A controller whose first item identifies its records.
class KeyedController : public TcxDataController {
  RTL_CLASS(KeyedController, TcxDataController)
public:
  using TcxDataController::TcxDataController;
  // Needs at least one item, since field 0 is taken without a check.
  std::vector<TcxCustomDataField*> GetKeyFields() override { return {Fields(0)}; }
};
RTL_DEFINE_CLASS(KeyedController)

TEST(KeyRestore, SelectedRecordsAreFoundAgainByKeyAfterAReload) {
  FreeingPtr<KeyedController> dc(New<KeyedController>(nullptr));
  TObject item;
  dc->AddItem(&item);
  dc->ChangeValueTypeClass(0, TcxStringValueType::StaticClass());
  auto load = [&](std::vector<const char*> keys) {
    for (size_t r = 0; r < keys.size(); ++r) dc->SetValue(static_cast<int32_t>(r), 0, String(keys[r]));
  };
  // The records must exist before load writes their keys.
  dc->SetRecordCount(4);
  load({"a", "b", "c", "d"});
  dc->ChangeMultiSelect(true);
  // Without grouping, rows 1 and 3 are the records b and d.
  dc->ChangeRowSelection(1, true);
  dc->ChangeRowSelection(3, true);
  ASSERT_EQ(dc->GetSelectedCount(), 2);
  // The keys are replaced inside the full update, and the selection is matched against the new
  // keys when it ends.
  dc->BeginFullUpdate();
  load({"d", "x", "c", "a"});  // b is gone, d moved to record 0
  dc->EndFullUpdate();
  // b has no match and drops out of the selection, while d is found at its new place. Row 3 now
  // holds a and is no longer selected.
  ASSERT_EQ(dc->GetSelectedCount(), 1);
  EXPECT_EQ(dc->GetSelectedRowIndex(0), 0);
  EXPECT_EQ(VarToStr(dc->GetValue(dc->GetRowInfo(0).RecordIndex, 0)), "d");
}

TEST_F(Grouped, MultiSelectSendsAnEmptySelectionInfoForASecondRow) {
  DC->Groups()->ClearGrouping();
  DC->ChangeFocusedRowIndex(0);
  DC->ChangeMultiSelect(true);
  Log.clear();
  DC->ChangeRowSelection(2, true);
  EXPECT_EQ(Joined(), "Sel()");
  // Row 0, focused before multi-select was switched on, counts as selected along with row 2.
  EXPECT_EQ(DC->GetSelectedCount(), 2);
}

TEST_F(Grouped, DeferredDataChangedWhileTheOwnerLoads) {
  // A fresh controller owned by a component that is loading.
  FreeingPtr<TComponent> owner(New<TComponent>(nullptr));
  // Declared after owner, so it is freed first, while its owner still exists.
  FreeingPtr<LoadingOwnerController> dc(New<LoadingOwnerController>(owner.get()));
  TObject item;
  dc->AddItem(&item);
  dc->ChangeValueTypeClass(0, TcxIntegerValueType::StaticClass());
  int calls = 0;
  dc->OnDataChanged = [&](TObject*) { ++calls; };
  dc->SetRecordCount(2);
  dc->SetValue(0, 0, 1);
  // Both changes were made while loading, so the event is held back. The next lines expect one
  // call for the two of them, and none from a second run, when nothing is pending.
  EXPECT_EQ(calls, 0);
  dc->Loading = false;
  dc->DoDeferredNotifications();
  EXPECT_EQ(calls, 1);
  dc->DoDeferredNotifications();
  EXPECT_EQ(calls, 1);
}

TEST_F(Grouped, ListenerLinksOutliveTheController) {
  auto* dc = New<TcxDataController>(nullptr);
  TcxDataListenerLink* link = dc->AddListenerLink();
  EXPECT_EQ(link->Ref, dc);
  dc->Free();
  // Freeing the controller clears the reference, so whoever holds the link can tell that it is
  // gone. The link itself survives and is released through a static call that needs no controller.
  EXPECT_EQ(link->Ref, nullptr);
  TcxCustomDataController::RemoveListenerLink(link);
}

TEST_F(Grouped, StartingAnEditSendsARecordUpdateOnly) {
  DC->Groups()->ClearGrouping();
  DC->ChangeFocusedRowIndex(2);
  Log.clear();
  int listened = 0;
  TNotifyEvent listener = [&](TObject*) { ++listened; };
  DC->AddChangeListener(listener);
  DC->Edit();
  EXPECT_EQ(Joined(), "Record(2)");
  DC->SetValue(0, 2, 7);
  // One call in total for Edit and SetValue together. After the listener is removed, the next
  // change leaves the count as it is.
  EXPECT_EQ(listened, 1);
  DC->RemoveChangeListener(listener);
  DC->SetValue(0, 2, 8);
  EXPECT_EQ(listened, 1);
}
