/*
 * Checks a data controller's editing, sorting, grouping, filtering, locking and streaming by
 * comparing what it reports with expected rows, events and notifications. Most tests start from
 * the fixture's three records, drive the controller through DC, and read the outcome back with
 * Column, RowRecords and Joined. Log is shared by everything a test does, so a test that pins
 * notifications clears it just before the action it measures. The larger sorting tests work out
 * the same order a second way, by a comparison handler or a stable sort over plain vectors, and
 * require both to agree. Random data comes from fixed seeds, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "DataControllerSupport.h"
#include "rtl/Assert.h"

namespace {

using Op = std::function<void(TcxDataController*)>;

// Collects the controller's events as one string in the order they are raised. Each name ends with
// a space, so expected strings must end with one too. Only the new-record and before-delete events
// carry a record number, as in "New2 " or "BeforeDelete2 ".
struct Events {
  std::string Text;
  // The handlers capture this object by address, so it must stay in place for as long as the
  // controller can raise the hooked events.
  void Hook(TcxDataController* dc) {
    dc->OnBeforeInsert = [this](TcxCustomDataController*) { Text += "BeforeInsert "; };
    dc->OnAfterInsert = [this](TcxCustomDataController*) { Text += "AfterInsert "; };
    dc->OnNewRecord = [this](TcxCustomDataController*, int32_t r) { Text += "New" + std::to_string(r) + " "; };
    dc->OnBeforePost = [this](TcxCustomDataController*) { Text += "BeforePost "; };
    dc->OnAfterPost = [this](TcxCustomDataController*) { Text += "AfterPost "; };
    dc->OnBeforeCancel = [this](TcxCustomDataController*) { Text += "BeforeCancel "; };
    dc->OnAfterCancel = [this](TcxCustomDataController*) { Text += "AfterCancel "; };
    dc->OnBeforeDelete = [this](TcxCustomDataController*, int32_t r) { Text += "BeforeDelete" + std::to_string(r) + " "; };
    dc->OnAfterDelete = [this](TcxCustomDataController*) { Text += "AfterDelete "; };
  }
};

// Base fixture with an integer item 0 and a string item 1. Ascending by item 0 the rows are
// records 1, 2, 0, so row and record numbers differ and a mix-up between the two shows.
class Controller : public RecordingController {
protected:
  void SetUp() override {
    AddItems({TcxIntegerValueType::StaticClass(), TcxStringValueType::StaticClass()});
    // The records are deliberately unsorted: record 0 is (30, "c"), record 1 is (10, "a") and
    // record 2 is (20, "b"). Expected record numbers throughout the tests depend on this order.
    Fill({{30, "c"}, {10, "a"}, {20, "b"}});
  }
};

}  // namespace

TEST_F(Controller, ErrorTextsAreTheControllerOwn) {
  // Returns the text of the one expected exception type. Any other exception passes through and
  // fails the test, and a call that does not throw gives "no error", which matches none of the
  // expected texts.
  auto message = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const EcxInvalidDataControllerOperation& e) {
      return e.Message();
    }
    return "no error";
  };
  // Valid items are 0 and 1 and valid records and rows are 0 to 2, so each of these calls is
  // exactly one past the end.
  EXPECT_EQ(message([&] { DC->GetValue(0, 2); }), "ItemIndex выходит за допустимые границы");
  EXPECT_EQ(message([&] { DC->GetValue(3, 0); }), "RecordIndex выходит за допустимые границы");
  EXPECT_EQ(message([&] { DC->GetRowInfo(3); }), "RowIndex выходит за допустимые границы");
  EXPECT_EQ(message([&] { DC->AddItem(Items[0].get()); }), "Элемент уже существует");
  // No record is focused yet, so reading an edit value fails with the record range error rather
  // than an error of its own.
  EXPECT_EQ(DC->GetFocusedDataRecordIndex(), cxNullEditingRecordIndex);
  EXPECT_EQ(message([&] { DC->GetEditValue(0); }), "RecordIndex выходит за допустимые границы");
  TMemoryStream bad;
  StreamWriteAnsiString(&bad, "datacontroller1");
  // Writing leaves the position at the end; without the rewind the load would read nothing instead
  // of the string under test.
  bad.SetPosition(0);
  EXPECT_EQ(message([&] { DC->LoadFromStream(&bad); }), "Неверный формат потока");
  TcxCustomDataSource source;
  // With a data source attached both stream calls are refused. The size check after the save shows
  // the refusal comes before a byte is written.
  DC->SetCustomDataSource(&source);
  TMemoryStream s;
  EXPECT_EQ(message([&] { DC->SaveToStream(&s); }), "Эта операция не поддерживается в режиме провайдера");
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(message([&] { DC->LoadFromStream(&s); }), "Эта операция не поддерживается в режиме провайдера");
  // The source is a local object, so it is detached before it goes out of scope and the controller
  // is left without a dangling pointer.
  DC->SetCustomDataSource(nullptr);
}

// The edit cycle: each case runs from a browsing controller focused on row 1 (record 2, value 20) and
// pins the edit state, the records, the events and the notifications the view received.
struct EditCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters, digits or underscores.
  const char* Name;
  Op Run;
  // Combination of dce flags expected after Run; 0 means the controller is back to browsing.
  int32_t State;
  std::vector<std::string> Values;  // item 0 by row
  // Compared with the handlers' text exactly, including order and the trailing space.
  const char* Events;
  // The view's notifications joined in order. In Data(kind,item,record) a -1 means no single item
  // or record; Row and Focus give the old and new row or record.
  const char* Notifications;
};

// Adds a case parameter to the fixture, so each case gets a fresh controller with the same three
// records.
class EditCycle : public Controller, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditCycle, StateTransitions) {
  DC->ChangeSorting(0, soAscending);
  DC->ChangeFocusedRowIndex(1);
  // Hooked after the sort and the focus move, with the log cleared as well, so that only what Run
  // causes is compared.
  Events events;
  events.Hook(DC);
  Log.clear();
  GetParam().Run(DC);
  EXPECT_EQ(DC->GetEditState(), GetParam().State);
  EXPECT_EQ(Column(0), GetParam().Values);
  EXPECT_EQ(events.Text, GetParam().Events);
  EXPECT_EQ(Joined(), GetParam().Notifications);
}

// The cases separate what happens during an edit from what waits for its end. A changed value
// shows at once but its row stays put until Post, so setting 5 gives 10, 5, 30 first and 5, 10, 30
// after posting. The record number in Focus can stay the same while the row moves, because sorting
// changes rows and not records.
INSTANTIATE_TEST_SUITE_P(
    Controller, EditCycle,
    ::testing::Values(
        EditCase{"Edit", [](TcxDataController* dc) { dc->Edit(); }, dceEdit, {"10", "20", "30"}, "", "Record(2)"},
        EditCase{"EditSetValue",
                 [](TcxDataController* dc) {
                   dc->Edit();
                   dc->SetEditValue(0, 5, evsValue);
                 },
                 dceEdit | dceChanging | dceModified, {"10", "5", "30"}, "", "Record(2) Data(0,0,2)"},
        EditCase{"EditPostResorts",
                 [](TcxDataController* dc) {
                   // No Edit call is needed: setting a value starts the edit itself, which is why
                   // Record(2) is still the first notification.
                   dc->SetEditValue(0, 5, evsValue);
                   dc->Post();
                 },
                 0, {"5", "10", "30"}, "BeforePost AfterPost ",
                 "Record(2) Data(0,0,2) Data(1,-1,2) Row(1->0) Focus(2->2) Sel(0)"},
        EditCase{"EditCancelRestores",
                 [](TcxDataController* dc) {
                   dc->SetEditValue(0, 99, evsValue);
                   // Cancel brings back 20 in record 2. The row never moved, so no Row or Focus
                   // notification follows the data changes.
                   dc->Cancel();
                 },
                 0, {"10", "20", "30"}, "BeforeCancel AfterCancel ", "Record(2) Data(0,0,2) Data(1,-1,2)"},
        EditCase{"EmptyTextStoresNull",
                 [](TcxDataController* dc) { dc->SetEditValue(0, String(""), evsText); },
                 dceEdit | dceChanging | dceModified, {"10", "", "30"}, "", "Record(2) Data(0,0,2)"},
        EditCase{"InsertUntouchedPostCancels",
                 [](TcxDataController* dc) {
                   dc->Insert();
                   // Nothing was entered, so Post takes the cancel path: the cancel events are
                   // raised instead of the post events and the new record is removed.
                   dc->Post();
                 },
                 0, {"10", "20", "30"}, "BeforeInsert New2 AfterInsert BeforeCancel AfterCancel ",
                 "Data(2,-1,-1) Focus(2->2) Data(3,-1,-1) Focus(2->2) Data(4,-1,-1)"},
        EditCase{"InsertTwiceDoesNothing",
                 [](TcxDataController* dc) {
                   dc->Insert();
                   // The controller is already inserting, so the second call raises no event and
                   // adds no record. The new record took number 2 and pushed the record with 20 to
                   // number 3, yet Focus still reads 2->2.
                   dc->Insert();
                 },
                 dceInsert, {"10", "", "20", "30"}, "BeforeInsert New2 AfterInsert ", "Data(2,-1,-1) Focus(2->2)"},
        EditCase{"InsertPostSorts",
                 [](TcxDataController* dc) {
                   dc->Insert();
                   dc->SetEditValue(0, 25, evsValue);
                   // Until here the new row stands before 20, where it was inserted. Posting sorts
                   // 25 between 20 and 30, which moves the row from 1 to 2.
                   dc->Post();
                 },
                 0, {"10", "20", "25", "30"}, "BeforeInsert New2 AfterInsert BeforePost AfterPost ",
                 "Data(2,-1,-1) Focus(2->2) Data(0,0,2) Data(1,-1,2) Row(1->2) Focus(2->2) Sel(2)"},
        EditCase{"AppendStaysLastUntilPosted",
                 [](TcxDataController* dc) {
                   dc->Append();
                   // Although 1 is the smallest value, the row stays last because sorting waits
                   // for Post. The appended record is number 3, after records 0 to 2.
                   dc->SetEditValue(0, 1, evsValue);
                 },
                 dceInsert | dceChanging | dceModified, {"10", "20", "30", "1"},
                 "BeforeInsert New3 AfterInsert ", "Data(2,-1,-1) Focus(2->2) Row(1->3) Focus(2->3) Sel(1,3) Data(0,0,3)"},
        EditCase{"InsertCancelDeletes",
                 [](TcxDataController* dc) {
                   dc->Insert();
                   dc->SetEditValue(0, 1, evsValue);
                   // Cancelling an insert removes the record without raising the delete events.
                   // The record with 20 falls back from number 3 to 2, so the focus ends where it
                   // began.
                   dc->Cancel();
                 },
                 0, {"10", "20", "30"}, "BeforeInsert New2 AfterInsert BeforeCancel AfterCancel ",
                 "Data(2,-1,-1) Focus(2->2) Data(0,0,2) Data(3,-1,-1) Focus(2->2)"},
        EditCase{"DeleteFocusedMovesToNearest",
                 [](TcxDataController* dc) { dc->DeleteFocused(); },
                 0, {"10", "30"}, "BeforeDelete2 AfterDelete ",
                 "Data(3,-1,-1) Row(1->-1) Focus(2->-1) Row(-1->1) Focus(-1->0) Sel(1)"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.Name); });

TEST_F(Controller, ImmediatePostPostsAtOnce) {
  // With this option one SetEditValue runs the whole cycle of edit, change and post, so the state
  // is already 0 when it returns.
  DC->SetOptions(DC->GetOptions() + dcoImmediatePost);
  DC->ChangeFocusedRowIndex(0);
  EXPECT_TRUE(DC->SetEditValue(0, 77, evsValue));
  EXPECT_EQ(DC->GetEditState(), 0);
  EXPECT_EQ(DC->GetValue(0, 0).AsInteger(), 77);
}

TEST_F(Controller, DeletingTheFocusedLastRecordFocusesThePreviousRow) {
  DC->ChangeSorting(0, soAscending);
  // The last row in ascending order is record 0, with value 30. Deleting it leaves rows 0 and 1,
  // so the focus has to step back to row 1.
  DC->GotoLast();
  ASSERT_EQ(DC->GetFocusedRecordIndex(), 0);
  DC->DeleteFocused();
  EXPECT_EQ(DC->GetRecordCount(), 2);
  EXPECT_EQ(DC->GetFocusedRowIndex(), 1);
  // Deleting record 0 shifts the others down by one, so the value is read through the focused
  // record's current number and not a fixed one.
  EXPECT_EQ(VarToStr(DC->GetValue(DC->GetFocusedRecordIndex(), 0)), "20");
}

TEST_F(Controller, DeletingTheEditingRecordResetsTheEditState) {
  DC->ChangeFocusedRowIndex(0);
  DC->Edit();
  ASSERT_TRUE(DC->IsEditing());
  // Deletes by record number instead of through the focus. Row 0 is record 0 here because nothing
  // is sorted, so this is the record being edited.
  DC->DeleteRecordAt(0);
  EXPECT_FALSE(DC->IsEditing());
  // The provider's edit record must be reset too, or it would go on pointing at a number that now
  // belongs to another record.
  EXPECT_EQ(DC->Provider()->EditRecord(), cxNullEditingRecordIndex);
}

// One cell gives kind 0 with its item and record, two items of one record give kind 1 with item
// -1, and one item over two records gives kind 4 with the last record set. The cases share one
// controller, so the second and third write 1 over an existing 1; their expected breadth shows
// that writing an equal value still counts as a change.
TEST_F(Controller, ValueChangesAccumulateIntoOneNotificationOfTheRightBreadth) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> Sets;  // (record, item)
    const char* Expected;
  };
  const Case cases[] = {
      {{{1, 0}}, "Data(0,0,1)"},
      {{{1, 0}, {1, 1}}, "Data(1,-1,1)"},
      {{{1, 0}, {2, 0}}, "Data(4,0,2)"},
  };
  for (const Case& c : cases) {
    Log.clear();
    DC->BeginUpdate();
    for (auto [record, item] : c.Sets) DC->SetValue(record, item, item == 0 ? Variant(1) : Variant(String("z")));
    // Nothing may reach the view while the update is open; the changes are merged when it ends.
    EXPECT_TRUE(Log.empty());
    DC->EndUpdate();
    EXPECT_EQ(Joined(), c.Expected);
  }
}

TEST_F(Controller, StructureChangesInsideBracketsAreReportedOnce) {
  int sortingEvents = 0, groupingEvents = 0, dataEvents = 0;
  DC->OnSortingChanged = [&](TObject*) { ++sortingEvents; };
  DC->OnGroupingChanged = [&](TObject*) { ++groupingEvents; };
  DC->OnDataChanged = [&](TObject*) { ++dataEvents; };
  DC->BeginUpdate();
  // Updates nest. The first EndUpdate only lowers the depth, so the log and the counters must
  // still be empty after it.
  DC->BeginUpdate();
  DC->ChangeSorting(1, soDescending);
  DC->ChangeSorting(0, soAscending);
  DC->Groups()->ChangeGrouping(1, 0);
  // The controller is given a raw pointer, so the new object goes into Items first, which owns it.
  Items.push_back(std::make_unique<TObject>());
  DC->AddItem(Items.back().get());
  DC->ChangeValueTypeClass(2, TcxFloatValueType::StaticClass());
  // Adds two records to the three there are. Their text is Null, which makes the extra group in
  // the row count below.
  DC->SetRecordCount(5);
  DC->EndUpdate();
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(sortingEvents + groupingEvents + dataEvents, 0);
  DC->EndUpdate();
  EXPECT_EQ(Joined(), "Data(2,-1,-1)");  // the record count change was the last data change
  EXPECT_EQ(sortingEvents, 1);
  EXPECT_EQ(groupingEvents, 1);
  EXPECT_EQ(dataEvents, 1);
  EXPECT_EQ(DC->GetRowCount(), 4);  // groups "", "a", "b", "c", collapsed
}

TEST_F(Controller, SortingHandlerThatSortsAgainIsNotReentered) {
  int calls = 0;
  DC->OnSortingChanged = [&](TObject*) {
    ++calls;
    // Were the event raised again for this inner call, calls would reach 2 and the order would
    // turn back to ascending. The expected 30, 20, 10 shows that the inner sort is applied but not
    // announced.
    DC->ChangeSorting(0, calls == 1 ? soDescending : soAscending);
  };
  DC->ChangeSorting(0, soAscending);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"30", "20", "10"}));
}

// Records 0 and 2 hold 1, records 1 and 3 hold 2. Descending must give 1, 3, 0, 2; simply
// reversing the ascending list would give 3, 1, 2, 0 and break the order among equals.
TEST_F(Controller, EqualKeysKeepRecordOrderInBothDirections) {
  Fill({{1, "x"}, {2, "y"}, {1, "z"}, {2, "w"}});
  DC->ChangeSorting(0, soAscending);
  EXPECT_EQ(RowRecords(), (std::vector<int32_t>{0, 2, 1, 3}));
  DC->ChangeSorting(0, soDescending);
  EXPECT_EQ(RowRecords(), (std::vector<int32_t>{1, 3, 0, 2}));
}

// An OnCompare handler may answer any integer: only the sign orders. Answers of every magnitude, the
// extremes among them (a seeded pick per pair, the same each time the pair is asked), sort and group in
// both directions as the plain signs do; the stream saved and read back sorts alike.
TEST_F(Controller, OnCompareAnswersCountByTheirSignAlone) {
  std::vector<std::vector<Variant>> rows;
  std::mt19937 rng(20261213);
  // Only nine values for 40 records, so ties are certain and the record order among equals is
  // tested too.
  for (int32_t i = 0; i < 40; ++i) rows.push_back({static_cast<int32_t>(rng() % 9), String("r") + IntToStr(i)});
  Fill(rows);
  // INT32_MIN has no positive counterpart in 32 bits, so a descending sort that negated the answer
  // would overflow on it.
  const int32_t kBelow[] = {INT32_MIN, INT32_MIN + 1, -1000000, -1};
  const int32_t kAbove[] = {1, 1000000, INT32_MAX - 1, INT32_MAX};
  auto extreme = [&](TcxCustomDataController*, int32_t a, int32_t b, int32_t, const Variant& v1, const Variant& v2,
                     int32_t& result) {
    const int32_t x = v1.AsInteger(), y = v2.AsInteger();
    // The pick depends on the order of the pair. For a=0, b=1 it is 104729 % 4 = 1, giving
    // INT32_MIN + 1 if below; asked as a=1, b=0 it is 7919 % 4 = 3, giving INT32_MAX if above.
    const uint32_t pick = static_cast<uint32_t>(a * 7919 + b * 104729) % 4;
    result = x < y ? kBelow[pick] : x > y ? kAbove[pick] : 0;
  };
  auto plain = [](TcxCustomDataController*, int32_t, int32_t, int32_t, const Variant& v1, const Variant& v2,
                  int32_t& result) { result = v1.AsInteger() < v2.AsInteger() ? -1 : v1.AsInteger() > v2.AsInteger(); };
  for (TcxDataSortOrder order : {soAscending, soDescending}) {
    SCOPED_TRACE(int(order));
    for (bool grouped : {false, true}) {
      // Each round starts without groups or sorting, takes its expected rows with the plain
      // handler, then sorts the same data again with the extreme one.
      DC->Groups()->ClearGrouping();
      DC->ClearSorting(false);
      DC->OnCompare = plain;
      DC->ChangeSorting(0, order);
      if (grouped) {
        DC->Groups()->ChangeGrouping(0, 0);
        DC->Groups()->FullExpand();
      }
      const std::vector<int32_t> expected = RowRecords();
      const int32_t rowCount = DC->GetRowCount();
      DC->OnCompare = extreme;
      DC->Refresh();
      EXPECT_EQ(RowRecords(), expected) << "grouped " << grouped;
      EXPECT_EQ(DC->GetRowCount(), rowCount);
      // The data controller's stream, saved and read into the controller again, sorts the same way.
      TMemoryStream stream;
      DC->SaveToStream(&stream);
      stream.SetPosition(0);
      DC->LoadFromStream(&stream);
      // Expanded again because the expected list was taken with all groups open.
      if (grouped) DC->Groups()->FullExpand();
      EXPECT_EQ(RowRecords(), expected) << "after the stream, grouped " << grouped;
    }
    // Ascending by plain signs, the descending records are those in reverse by value (equal values keep
    // their record order).
    std::vector<int32_t> values;
    // Group rows give a negative record number and are skipped, leaving only the data rows'
    // values.
    for (int32_t r : RowRecords())
      if (r >= 0) values.push_back(DC->GetValue(r, 0).AsInteger());
    EXPECT_TRUE(order == soAscending ? std::is_sorted(values.begin(), values.end())
                                     : std::is_sorted(values.rbegin(), values.rend()));
  }
  // The extreme handler refers to the local answer tables, so it is taken off before they go out
  // of scope.
  DC->OnCompare = nullptr;
}

TEST_F(Controller, TextSortsFollowTheOptions) {
  Fill({{1, "ёж"}, {2, "Яблоко"}, {3, "apple"}, {4, "Banana"}, {5, "ель"}, {6, Null()}, {7, "Ель"}});
  // With no options the texts sort by their bytes: "B" (42) before "a" (61), then "Е" (D0 95), "Я"
  // (D0 AF), "е" (D0 B5) and "ё" (D1 91). Null comes first in every case.
  const struct {
    TcxDataControllerOptions Options;
    std::vector<std::string> Expected;
  } cases[] = {
      {{}, {"", "Banana", "apple", "Ель", "Яблоко", "ель", "ёж"}},
      // "ё" weighs as "е"; case decides only between otherwise equal texts, lower case first.
      {{dcoAnsiSort, dcoCaseInsensitive}, {"", "apple", "Banana", "ёж", "ель", "Ель", "Яблоко"}},
      {{dcoAnsiSort}, {"", "apple", "Banana", "ёж", "ель", "Ель", "Яблоко"}},
      // Upper-cased bytes: "Ё" (D0 81) comes before "Е" (D0 95).
      {{dcoCaseInsensitive}, {"", "apple", "Banana", "ёж", "ель", "Ель", "Яблоко"}},
  };
  DC->ChangeSorting(1, soAscending);
  for (const auto& c : cases) {
    // No Refresh follows, so changing the options must itself sort the rows again.
    DC->SetOptions(c.Options);
    EXPECT_EQ(Column(1), c.Expected);
  }
  // The generic comparison (an OnCompare handler asking for the same rule) agrees with the keys.
  DC->SetOptions({dcoAnsiSort, dcoCaseInsensitive});
  const std::vector<std::string> keyed = Column(1);
  DC->OnCompare = [](TcxCustomDataController* dc, int32_t, int32_t, int32_t, const Variant& a, const Variant& b,
                     int32_t& result) {
    // Null goes before any text and two Nulls are equal; only two real texts reach the string
    // comparison.
    result = VarIsNull(a) || VarIsNull(b) ? (VarIsNull(a) ? (VarIsNull(b) ? 0 : -1) : 1)
                                          : dc->CompareStringValues(a, b);
  };
  DC->Refresh();
  EXPECT_EQ(Column(1), keyed);
}

// The handler reads the new record's group value at the moment of the event, so the value has to
// be filled in before the event is raised and not after Insert has finished.
TEST_F(Controller, InsertIntoAGroupTakesTheGroupValuesBeforeOnNewRecord) {
  DC->Groups()->ChangeGrouping(1, 0);
  DC->Groups()->FullExpand();
  DC->ChangeFocusedRecordIndex(2);  // group "b"
  Variant seen;
  DC->OnNewRecord = [&](TcxCustomDataController* dc, int32_t record) { seen = dc->GetValue(record, 1); };
  DC->Insert();
  EXPECT_EQ(VarToStr(seen), "b");
}

// A handler that raises part way through an insert leaves the controller's bracket closed, so that later
// changes still reach the rows.
TEST_F(Controller, AFailingNewRecordHandlerLeavesTheInfoUnlocked) {
  // The exception must pass out of Insert unchanged, and the lock taken on the way must be
  // released as it does.
  DC->OnNewRecord = [](TcxCustomDataController*, int32_t) { throw Exception("refused"); };
  EXPECT_THROW(DC->Insert(), Exception);
  EXPECT_FALSE(DC->IsInfoLocked());
}

// The sort keys must order texts exactly as the comparisons they replace.
TEST(SortKeys, OrderTextsAsTheAnsiComparisons) {
  // Mixes case pairs, "е" with "ё", signs, several scripts and the byte FF, which is never valid
  // in UTF-8, so that malformed text is ordered alike by keys and comparisons.
  const std::vector<String> alphabet = {"a", "B", "я", "Я", "е", "ё", "Ё", "Е", "1", "9", " ", "-", "z", "Ж",
                                        "ж", "ä", "Ä", "\xFF", "é", "ω", "€", "0", "_", "A"};
  std::mt19937 rng(7);
  std::vector<String> texts = {"", "елка", "ёлка", "Ёлка", "ELKA", "elka", "Elka"};
  for (int i = 0; i < 400; ++i) {
    String s;
    // Lengths run from 0 to 4, so empty texts, repeats and texts that begin other texts turn up
    // often.
    const int n = static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) s += alphabet[rng() % alphabet.size()];
    texts.push_back(s);
  }
  // Rule 0 ignores case, rule 1 tells cases apart and rule 2 compares the upper-cased bytes. The
  // key functions append to the vector, so each text starts with an empty one.
  auto keyOf = [](const String& s, int rule) {
    std::vector<uint16_t> key;
    if (rule == 2)
      cxAppendOrdinalSortKey(AnsiUpperCase(s), key);
    else
      cxAppendAnsiSortKey(s, rule == 1, key);
    return key;
  };
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  // Each rule compares all 407 texts with one another, both ways round and with themselves: 165649
  // pairs. The first mismatch stops the test.
  for (int rule = 0; rule < 3; ++rule)
    for (const String& a : texts)
      for (const String& b : texts) {
        const int expected = rule == 0   ? AnsiCompareText(a, b)
                             : rule == 1 ? AnsiCompareStr(a, b)
                                         : CompareStr(AnsiUpperCase(a), AnsiUpperCase(b));
        const std::vector<uint16_t> ka = keyOf(a, rule), kb = keyOf(b, rule);
        // Vectors compare element by element and a shorter one that begins a longer one is less,
        // so keys need no stored length. Only signs are compared, since the comparison functions
        // may answer with other magnitudes.
        const int got = ka < kb ? -1 : (kb < ka ? 1 : 0);
        ASSERT_EQ(got, sign(expected)) << "rule " << rule << ": '" << a << "' vs '" << b << "'";
      }
}


// Texts with long common beginnings make the keyed sort refine its runs window by window; its order
// must be the order of the record-by-record comparison for every rule and direction.
TEST_F(Controller, KeyedSortMatchesTheGenericComparison) {
  std::mt19937 rng(11);
  const char* const parts[] = {"ab", "Ab", "ёж", "Еж", "ель", "\xFF", "z", "€", "1", " "};
  std::vector<std::vector<Variant>> rows;
  for (int i = 0; i < 600; ++i) {
    // The shared beginning makes the first differences fall well inside the texts, and 0 to 11
    // random parts leave some texts equal or contained in others.
    String s = "Общее начало ";
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) s += parts[rng() % std::size(parts)];
    // Every 37th record is Null, 17 of the 600, and item 0 has only five values, so ties occur in
    // both sorted columns.
    rows.push_back({static_cast<int32_t>(rng() % 5), i % 37 == 0 ? Variant(Null()) : Variant(s)});
  }
  Fill(rows);
  for (TcxDataControllerOptions options : {TcxDataControllerOptions{dcoAnsiSort, dcoCaseInsensitive},
                                           TcxDataControllerOptions{dcoAnsiSort}, TcxDataControllerOptions{dcoCaseInsensitive},
                                           TcxDataControllerOptions{}})
    for (TcxDataSortOrder order : {soAscending, soDescending}) {
      // Removes the handler of the round before, so the keyed sort is used, and the cleared
      // sorting keeps that round's columns out.
      DC->OnCompare = nullptr;
      DC->SetOptions(options);
      DC->ClearSorting(false);
      DC->ChangeSorting(1, order);
      DC->ChangeSorting(0, soDescending);
      const std::vector<int32_t> keyed = RowRecords();
      DC->OnCompare = [](TcxCustomDataController* dc, int32_t a, int32_t b, int32_t item, const Variant& v1,
                         const Variant& v2, int32_t& result) {
        // Integers, and texts when neither text option is set, are compared as stored;
        // CompareStringValues is left for texts under one of the two options.
        if (item == 0 || !(dc->GetOptions().Contains(dcoAnsiSort) || dc->GetOptions().Contains(dcoCaseInsensitive))) {
          result = dc->CompareStoredValues(a, b, dc->Fields(item));
          return;
        }
        result = VarIsNull(v1) || VarIsNull(v2) ? (VarIsNull(v1) ? (VarIsNull(v2) ? 0 : -1) : 1)
                                                : dc->CompareStringValues(v1, v2);
      };
      DC->Refresh();
      const std::vector<int32_t> generic = RowRecords();
      // Finds the first row where the orders part, so a failure names the two texts involved
      // instead of printing 600 numbers. Both lists hold the same records, so their lengths agree.
      size_t at = 0;
      while (at < keyed.size() && keyed[at] == generic[at]) ++at;
      EXPECT_EQ(at, keyed.size()) << "options " << options.ToInt() << " order " << int(order) << ": keyed '"
                                  << (at < keyed.size() ? VarToStr(DC->GetValue(keyed[at], 1)) : "") << "' generic '"
                                  << (at < keyed.size() ? VarToStr(DC->GetValue(generic[at], 1)) : "") << "'";
    }
  // The next sort reuses the keys' memory: fewer and shorter texts must not see what the last sort left.
  DC->OnCompare = nullptr;
  DC->SetOptions({dcoAnsiSort, dcoCaseInsensitive});
  Fill({{1, "b"}, {2, "ёж"}, {3, "A"}});
  DC->ClearSorting(false);
  DC->ChangeSorting(1, soAscending);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"A", "b", "ёж"}));
}

// The keys are made walking the listed records in storage order, whatever order the last sort left the
// list in, and records a filter drops take no part; the arrays of a list this long come from the
// system's pages. Sorting by text after sorting by the integer, filtered, then grouped by the text:
// each time the order of a stable sort of the kept records under the same comparison.
TEST_F(Controller, KeysOfAFilteredListSortedBeforeOrderAsAStableSort) {
  constexpr int32_t kRecords = 120000;  // a first column's elements past 2 MB
  std::mt19937 rng(97);
  // These vectors mirror what is written to the controller and are the source of the expected
  // order, so the controller is never checked against itself.
  std::vector<int32_t> ints(kRecords);
  std::vector<std::string> texts(kRecords);
  // One update around 240000 value changes, so they are handled together when it ends.
  DC->BeginUpdate();
  DC->SetRecordCount(kRecords);
  for (int32_t r = 0; r < kRecords; ++r) {
    ints[static_cast<size_t>(r)] = static_cast<int32_t>(rng() % 1000);
    texts[static_cast<size_t>(r)] = "t" + std::to_string(rng() % 5000);
    DC->SetValue(r, 0, ints[static_cast<size_t>(r)]);
    DC->SetValue(r, 1, r % 101 != 0 ? Variant(String(texts[static_cast<size_t>(r)])) : Variant(Null()));  // some Null
  }
  DC->EndUpdate();
  // The vector holds a text for Null records too, so they are mapped to an empty one here. The
  // same r % 101 test must be used wherever Null matters.
  auto text = [&](int32_t r) { return r % 101 != 0 ? texts[static_cast<size_t>(r)] : std::string(); };
  auto stable = [&](bool AFiltered, bool ADescending) {
    std::vector<int32_t> order;
    for (int32_t r = 0; r < kRecords; ++r)
      if (!AFiltered || ints[static_cast<size_t>(r)] > 500) order.push_back(r);
    // Descending swaps the operands instead of reversing the result, so equal texts keep their
    // record order in both directions. Null moves from first to last. Texts compare by character,
    // so "t10" comes before "t9".
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      const bool nullA = a % 101 == 0, nullB = b % 101 == 0;  // Null first
      if (nullA != nullB) return ADescending ? nullB : nullA;
      return ADescending ? text(b) < text(a) : text(a) < text(b);
    });
    return order;
  };
  // Leaves the list far from record order. A later sort that broke ties by position in the list
  // would order equal texts by the integer and fail.
  DC->ChangeSorting(0, soDescending);  // the list in the integer's order
  // One update from there to the text's order, as a header click makes it.
  DC->BeginUpdate();
  DC->ClearSorting(false);
  DC->ChangeSorting(1, soAscending);
  DC->EndUpdate();
  EXPECT_EQ(RowRecords(), stable(false, false));
  // The filter keeps values above 500 and drops 500 itself, the same test as in the stable
  // function above.
  DC->Filter()->AddItem(nullptr, Items[0].get(), foGreater, 500, "500");
  DC->Filter()->SetActive(true);
  EXPECT_EQ(RowRecords(), stable(true, false));
  DC->ChangeSorting(1, soDescending);
  EXPECT_EQ(RowRecords(), stable(true, true));
  // Grouped by the text: the groups are the runs of equal texts of the sorted kept records.
  DC->Groups()->ChangeGrouping(1, 0);
  DC->Groups()->FullExpand();
  const std::vector<int32_t> want = stable(true, true);
  std::vector<int32_t> data;
  int32_t groups = 0;
  for (int32_t row = 0; row < DC->GetRowCount(); ++row) {
    const TcxRowInfo info = DC->GetRowInfo(row);
    // Level 0 rows are the groups and are only counted; the rest are data rows, collected in the
    // order shown.
    if (info.Level == 0) {
      ++groups;
      continue;
    }
    data.push_back(info.RecordIndex);
  }
  EXPECT_EQ(data, want);
  int32_t runs = want.empty() ? 0 : 1;
  // A new run starts where the text or its being Null changes from one record to the next. For t9,
  // t9, t8, Null the count goes 1, 1, 2, 3.
  for (size_t i = 1; i < want.size(); ++i) runs += text(want[i]) != text(want[i - 1]) || (want[i] % 101 == 0) != (want[i - 1] % 101 == 0);
  EXPECT_EQ(groups, runs);
}

namespace {

// A controller as a view's controller sees its hooks.
class HookedController : public TcxDataController {
  RTL_CLASS(HookedController, TcxDataController)
public:
  using TcxDataController::TcxDataController;
  std::vector<std::string> Calls;
  void DoValueTypeClassChanged(int32_t AItemIndex) override { Calls.push_back("type " + std::to_string(AItemIndex)); }
  void MarkInfoChanged(bool AOneItem) override {
    Calls.push_back(AOneItem ? "repaint" : "recalculate");
    // The inherited method still runs, so the change itself is carried out and only noted on the
    // way.
    TcxDataController::MarkInfoChanged(AOneItem);
  }
};
RTL_DEFINE_CLASS(HookedController)

}  // namespace

TEST(ControllerHooks, ValueTypeChangesAndRowViewMarksReachTheDescendant) {
  HookedController* dc = New<HookedController>(nullptr);
  TObject a, b;
  dc->AddItem(&a);
  dc->AddItem(&b);
  dc->ChangeValueTypeClass(1, TcxIntegerValueType::StaticClass());
  dc->ChangeValueTypeClass(1, TcxIntegerValueType::StaticClass());  // unchanged: not told
  dc->ChangeValueTypeClass(0, TcxStringValueType::StaticClass());
  // The exact list also shows that neither adding the items nor changing their types goes through
  // MarkInfoChanged.
  EXPECT_EQ(dc->Calls, (std::vector<std::string>{"type 1", "type 0"}));
  dc->Calls.clear();
  dc->Summary()->SetOptions(TcxSummaryOptions{soNullIgnore});
  EXPECT_EQ(dc->Calls, (std::vector<std::string>{"recalculate"}));
  // The controller is freed by hand while the two local objects it was given as items still exist.
  dc->Free();
}

TEST_F(Controller, FilteredRecordCountAndTheProviderLock) {
  EXPECT_EQ(DC->GetFilteredRecordCount(), 3);
  DC->Filter()->AddItem(nullptr, Items[0].get(), foGreater, 15, "15");
  DC->Filter()->SetActive(true);
  EXPECT_EQ(DC->GetFilteredRecordCount(), 2);
  EXPECT_EQ(DC->GetRecordCount(), 3);
  // Works on top of the ordinary filter: of the records with 30 and 20 only the one with "c"
  // remains. Resetting it returns to 2 and not 3, because the ordinary filter stays active.
  DC->SetIncrementalFilter(1, "c");
  EXPECT_EQ(DC->GetFilteredRecordCount(), 1);
  DC->ResetIncrementalFilter();
  EXPECT_EQ(DC->GetFilteredRecordCount(), 2);

  EXPECT_FALSE(DC->IsProviderLocked());
  DC->BeginProviderUpdate();
  // The lock counts its calls, so it holds until the second EndProviderUpdate.
  DC->BeginProviderUpdate();
  EXPECT_TRUE(DC->IsProviderLocked());
  DC->EndProviderUpdate();
  EXPECT_TRUE(DC->IsProviderLocked());
  DC->EndProviderUpdate();
  EXPECT_FALSE(DC->IsProviderLocked());
}

// ---- the controller's own checks of its record buffers and rows -----------------------------------------------

using ControllerDeathTest = Controller;

TEST_F(ControllerDeathTest, ABufferPastTheStorageOrARowPastTheRecordListStops) {
  if (!VORN_ASSERTIONS_ON) GTEST_SKIP() << "assertions are part of the sanitizer build";
  // Record data goes between buffers the storage has: a record past the last, or an internal copy never made.
  EXPECT_DEATH(DC->CopyRecordData(0, 3), "assertion failed");
  // No edit has been started, so the internal copy addressed by -1 does not exist yet.
  EXPECT_DEATH(DC->CopyRecordData(-1, 0), "assertion failed");
  // A group whose first record lies past the record list: its rows would read past the list.
  DC->Groups()->ChangeGrouping(1, 0);
  DC->Groups()->FullExpand();
  // Row 0 is the group "a" and row 1 its only record. Reading row 1 successfully first shows that
  // the later stop comes from the changed index alone.
  TcxRowInfo first = DC->GetRowInfo(1);
  EXPECT_EQ(first.Level, 1);
  // The statement runs in a child process, so the damaged group index never reaches this process's
  // controller and the fixture can still be torn down normally.
  EXPECT_DEATH(
      {
        DC->DataControllerInfo()->DataGroups()->Items(0).FirstIndex = 1000;
        DC->GetRowInfo(1);
      },
      "assertion failed");
}
