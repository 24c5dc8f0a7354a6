// The lookup editor core over a plain data controller on the headless screen: completion of typed text,
// the list's incremental filter per list style, navigation with and without wrap, text <-> key, the keys
// that step through the list, the list field index and change propagation from the list.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorScreen.h"
#include "ui/data/cxData.h"
#include "ui/editors-more/cxLookupEdit.h"
#include "winapi/Headless.h"

namespace {

// Lookup properties whose list is an unbound controller with a name and a code column; the key of a
// record is its index (the core's own rule).
class TTestLookupProperties : public TcxCustomLookupEditProperties {
  RTL_CLASS(TTestLookupProperties, TcxCustomLookupEditProperties)
public:
  // The plain objects in Items serve only to identify the two columns. Column 0 holds strings and
  // column 1 integers, and the controller is linked once both exist.
  explicit TTestLookupProperties(TPersistent* AOwner) : TcxCustomLookupEditProperties(AOwner) {
    DC = New<TcxDataController>(nullptr);
    for (auto& item : Items) {
      item = std::make_unique<TObject>();
      DC->AddItem(item.get());
    }
    DC->ChangeValueTypeClass(0, TcxStringValueType::StaticClass());
    DC->ChangeValueTypeClass(1, TcxIntegerValueType::StaticClass());
    LinkListDataController();
  }
  ~TTestLookupProperties() override {
    // The controller is unlinked before it is freed, so the properties never listen to a dead one.
    // Items is destroyed after this body has run, so the objects outlast the controller that was
    // given them.
    UnlinkListDataController();
    DC->Free();
  }
  // Replaces the whole list; an empty vector leaves no records. The code column gets (r + 1) * 10,
  // so record 1 has the code 20. Begin and end of update bracket the filling as one change of the
  // list.
  void Fill(const std::vector<const char*>& ANames) {
    DC->BeginUpdate();
    DC->SetRecordCount(static_cast<int32_t>(ANames.size()));
    for (size_t r = 0; r < ANames.size(); ++r) {
      DC->SetValue(static_cast<int32_t>(r), 0, Variant(String(ANames[r])));
      DC->SetValue(static_cast<int32_t>(r), 1, Variant(static_cast<int32_t>(r + 1) * 10));
    }
    DC->EndUpdate();
  }
  // Read from a field so that a test can take the columns away by setting it to 0.
  int32_t GetListColumnCount() override { return Columns; }
  TcxCustomDataController* GetListDataController() override { return DC; }
  // Invented sizes that make the sums easy to check: 17 for each row and 20 on top, so three rows
  // give 71.
  int32_t GetListHeightForRows(int32_t ARows) override { return ARows * 17 + 20; }
  String GetKeyDisplayText(const Variant& AKey) override {
    const int32_t index = GetEffectiveListFieldIndex();
    // The key is used as a record index below, so a Null or empty key must be turned away before
    // it is converted, as must a list without a column.
    if (index < 0 || VarIsNull(AKey) || VarIsEmpty(AKey)) return String();
    const int32_t record = AKey.AsInteger();
    // A key outside the records gives an empty text instead of reading past the list.
    return record >= 0 && record < DC->GetRecordCount() ? DC->GetDisplayText(record, index) : String();
  }
  void Changed() override {
    // Only counts on the way; the inherited call keeps the normal handling of a change.
    ++ChangeCount;
    inherited::Changed();
  }

  TcxDataController* DC;
  std::unique_ptr<TObject> Items[2];
  int32_t Columns = 2;
  int ChangeCount = 0;
};
RTL_DEFINE_CLASS(TTestLookupProperties)

class TTestLookupEdit : public TcxCustomLookupEdit {
  RTL_CLASS(TTestLookupEdit, TcxCustomLookupEdit)
public:
  using TcxCustomLookupEdit::TcxCustomLookupEdit;
  // The editor creates its properties from this class, which is what makes the cast in Props()
  // valid.
  TClass GetPropertiesClass() const override { return TTestLookupProperties::StaticClass(); }
  TTestLookupProperties* Props() const { return static_cast<TTestLookupProperties*>(Properties()); }
};
RTL_DEFINE_CLASS(TTestLookupEdit)

class LookupEditTest : public EditorScreenTest {
protected:
  void SetUp() override {
    EditorScreenTest::SetUp();
    Edit = New<TTestLookupEdit>(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 150, 21);
    // These records have the keys 0 to 3. Two names begin with "Ap", which the filter tests count
    // on.
    Edit->Props()->Fill({"Apple", "Apricot", "Banana", "Cherry"});
    Idle();
  }
  TcxCustomLookupEditLookupData* Data() const { return Edit->LookupData(); }
  TcxDataController* DC() const { return Edit->Props()->DC; }
  int32_t Key() const {
    const Variant key = Data()->GetCurrentKey();
    // -1 stands for Null; it cannot be mistaken for a record, whose keys start at 0.
    return VarIsNull(key) ? -1 : key.AsInteger();
  }
  TTestLookupEdit* Edit = nullptr;
};

TEST_F(LookupEditTest, TypedPrefixTakesTheRecordsSpellingAndCompletesIt) {
  String text = "apr", tail;
  // LocateText changes both strings: the typed part takes the case of the record found, "apr"
  // becoming "Apr", and the tail gets the rest of "Apricot".
  ASSERT_TRUE(Data()->LocateText(text, tail));
  EXPECT_EQ(text, "Apr");
  EXPECT_EQ(tail, "icot");
  EXPECT_EQ(Key(), 1);
  EXPECT_EQ(DC()->GetFocusedRecordIndex(), 1);
  EXPECT_TRUE(Data()->HasSingleFocusedSelection());

  text = "Kiwi";
  EXPECT_FALSE(Data()->LocateText(text, tail));
  // The failed search clears the selection in the list, although the current key stays.
  EXPECT_EQ(DC()->GetSelectedCount(), 0);
  // A failed search leaves the key as it was.
  EXPECT_EQ(Key(), 1);
}

TEST_F(LookupEditTest, IncrementalFilterPerListStyle) {
  struct Case {
    TcxEditDropDownListStyle Style;
    const char* FilterAfterMiss;
    int32_t RowsAfterMiss;
  };
  // A fixed list does not take the text that misses, so the filter stays at "ap" with its two
  // rows. An editable list takes any text, so the filter becomes "apz" and no row is left.
  for (const Case& c : {Case{lsEditFixedList, "ap", 2}, Case{lsEditList, "apz", 0}}) {
    SCOPED_TRACE(c.Style);
    Edit->Props()->SetDropDownListStyle(c.Style);
    Data()->PrepareList();
    ASSERT_TRUE(Data()->Visible());
    String text = "ap", tail;
    ASSERT_TRUE(Data()->LocateText(text, tail));
    EXPECT_EQ(DC()->GetRowCount(), 2);
    // Of the two rows left, the first one, "Apple", supplies the tail.
    EXPECT_EQ(tail, "ple");
    text = "apz";
    EXPECT_FALSE(Data()->LocateText(text, tail));
    EXPECT_EQ(DC()->GetIncrementalFilterText(), c.FilterAfterMiss);
    EXPECT_EQ(DC()->GetRowCount(), c.RowsAfterMiss);
    // An empty text drops the filter (and finds no record: no list text is empty).
    text = "";
    EXPECT_FALSE(Data()->LocateText(text, tail));
    EXPECT_EQ(DC()->GetRowCount(), 4);
    // The list is closed in each round, so the next style starts without the lock and the filter
    // of the one before.
    Data()->CloseList();
    EXPECT_FALSE(Data()->Visible());
    EXPECT_EQ(Edit->Props()->LockCount(), 0);
  }
}

TEST_F(LookupEditTest, FilteringOffOrClosedListSearchesWithoutFiltering) {
  Edit->Props()->SetIncrementalFiltering(false);
  Data()->PrepareList();
  String text = "ch", tail;
  ASSERT_TRUE(Data()->LocateText(text, tail));
  // The record is found and the key moves to 3, yet all four rows stay in the list.
  EXPECT_EQ(DC()->GetRowCount(), 4);
  EXPECT_EQ(Key(), 3);
  Data()->CloseList();
}

TEST_F(LookupEditTest, NavigationWithAndWithoutWrap) {
  // A page is as long as the drop-down list, so paging moves by two records in the cases below.
  Edit->Props()->SetDropDownRows(2);
  struct Case {
    int32_t From;
    TcxEditLookupNavigation Direction;
    bool Wrap;
    int32_t To;
  };
  // Wrapping matters only at the ends: from 3 a page down with wrap goes to 0, while from 2
  // without wrap it stops at 3, one short of a full page.
  const Case cases[] = {
      {3, lnNext, true, 0},      {3, lnNext, false, 3},      {0, lnPrevious, true, 3}, {0, lnPrevious, false, 0},
      {1, lnNext, true, 2},      {2, lnPrevious, true, 1},   {0, lnPageDown, false, 2}, {3, lnPageUp, false, 1},
      {3, lnPageDown, true, 0},  {2, lnPageDown, false, 3},  {2, lnFirst, true, 0},    {1, lnLast, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " dir " << int(c.Direction) << " wrap " << c.Wrap);
    // The start is set before the counting handler is attached for this case, so the count begins
    // with Navigate.
    Data()->SetCurrentKey(Variant(c.From));
    int chosen = 0;
    Data()->OnSelectItem = [&](TObject*) { ++chosen; };
    Data()->Navigate(c.Direction, c.Wrap);
    EXPECT_EQ(Key(), c.To);
    // Exactly one call is expected even where the key does not move, as with lnNext from 3 without
    // wrap.
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(Data()->HasSingleFocusedSelection());
  }
  // The handler refers to a counter that lives only inside the loop, so it has to be removed
  // before anything can call it again.
  Data()->OnSelectItem = TNotifyEvent();
}

TEST_F(LookupEditTest, NavigationDropsARunningFilter) {
  Data()->PrepareList();
  String text = "ap", tail;
  ASSERT_TRUE(Data()->LocateText(text, tail));
  // In the filtered list the last record would be 1, "Apricot"; reaching 3 shows that the filter
  // goes before the move is made.
  Data()->Navigate(lnLast, false);
  EXPECT_EQ(DC()->GetRowCount(), 4);
  EXPECT_EQ(Key(), 3);
  Data()->CloseList();
}

TEST_F(LookupEditTest, EmptyListOrNoColumns) {
  Edit->Props()->Fill({});
  EXPECT_TRUE(Data()->IsEmpty());
  Data()->SetCurrentKey(Null());
  Data()->Navigate(lnNext, true);
  // With no records there is nothing to move to, even with wrap, so the key stays Null.
  EXPECT_TRUE(VarIsNull(Data()->GetCurrentKey()));

  Edit->Props()->Fill({"Apple"});
  EXPECT_FALSE(Data()->IsEmpty());
  // The record "Apple" is still there; without a column to show it the list counts as empty, and
  // neither the search for "a" nor the text of key 0 finds anything.
  Edit->Props()->Columns = 0;
  EXPECT_EQ(Edit->Props()->GetEffectiveListFieldIndex(), -1);
  EXPECT_TRUE(Data()->IsEmpty());
  String text = "a", tail;
  EXPECT_FALSE(Data()->LocateText(text, tail));
  EXPECT_EQ(Data()->GetDisplayText(Variant(0)), "");
}

TEST_F(LookupEditTest, TextAndKeyConvertBothWays) {
  Edit->SetEditValue(Variant(2));
  EXPECT_EQ(Edit->Text(), "Banana");
  struct Case {
    const char* Text;
    int32_t Key;
  };
  // Case does not matter when a text is turned into a key: "APPLE" gives 0. A text that is not in
  // the list gives Null, shown here as -1.
  for (const Case& c : {Case{"Banana", 2}, Case{"cherry", 3}, Case{"APPLE", 0}, Case{"Kiwi", -1}}) {
    SCOPED_TRACE(c.Text);
    Variant value;
    Edit->DisplayToEditValue(Variant(String(c.Text)), value);
    EXPECT_EQ(VarIsNull(value) ? -1 : value.AsInteger(), c.Key);
  }
  // The list column decides the text.
  Edit->Props()->SetListFieldIndex(1);
  Edit->SetEditValue(Variant(1));
  // The code of record 1 is (1 + 1) * 10.
  EXPECT_EQ(Edit->Text(), "20");
}

TEST_F(LookupEditTest, TypingIntoTheEditorChoosesTheRecordsKey) {
  Edit->SetFocus();
  Idle();
  headless::TypeText("ch");
  Idle();
  EXPECT_EQ(Edit->Text(), "Cherry");
  // The typed text is turned into a value here, which gives the key 3 of "Cherry".
  Edit->DoValidateEdit(true);
  ASSERT_FALSE(VarIsNull(Edit->EditValue()));
  EXPECT_EQ(Edit->EditValue().AsInteger(), 3);
  // Arrow keys step through the list and carry the value.
  headless::KeyPress(VK_UP);
  Idle();
  EXPECT_EQ(Edit->Text(), "Banana");
  // The arrow key sets the value itself; no further validation is needed for it.
  EXPECT_EQ(Edit->EditValue().AsInteger(), 2);
}

TEST_F(LookupEditTest, SpecialLookupKeys) {
  struct Case {
    uint16_t Key;
    TShiftState Shift;
    bool Special;
  };
  // Plain arrows up and down and the page keys belong to the list, but not together with Alt. Home
  // and End are the reverse: they reach the list only with Ctrl.
  const Case cases[] = {
      {VK_PRIOR, {}, true},       {VK_NEXT, {}, true},         {VK_UP, {}, true},        {VK_DOWN, {}, true},
      {VK_DOWN, {ssAlt}, false},  {VK_PRIOR, {ssAlt}, false},  {VK_HOME, {}, false},     {VK_END, {}, false},
      {VK_HOME, {ssCtrl}, true},  {VK_END, {ssCtrl}, true},    {VK_LEFT, {}, false},     {'A', {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TcxCustomLookupEditProperties::IsSpecialLookupChar(c.Key, c.Shift), c.Special) << c.Key;
}

TEST_F(LookupEditTest, ListFieldIndexClampsAndListChangesPassOn) {
  TTestLookupProperties* p = Edit->Props();
  // With two columns the indexes run from 0 to 1, so 5 is brought down to 1 and -3 up to 0.
  p->SetListFieldIndex(5);
  EXPECT_EQ(p->ListFieldIndex(), 1);
  p->SetListFieldIndex(-3);
  EXPECT_EQ(p->ListFieldIndex(), 0);

  // The index changes above may have been counted already, so the count starts again.
  p->ChangeCount = 0;
  DC()->SetValue(0, 0, Variant(String("Avocado")));
  // How many notices one changed value causes is left open; at least one must come through.
  EXPECT_GT(p->ChangeCount, 0);
  p->ChangeCount = 0;
  p->BeginListUpdate();
  DC()->SetValue(0, 0, Variant(String("Apple")));
  p->EndListUpdate();
  // Changes made between the two calls are not passed on, nor made up for when the update ends.
  EXPECT_EQ(p->ChangeCount, 0);
}

TEST_F(LookupEditTest, PreferredSizeCountsRowsUpToDropDownRows) {
  Edit->Props()->SetDropDownRows(3);
  // There are four records, but only three rows are allowed: 3 * 17 + 20 = 71.
  EXPECT_EQ(Data()->GetListPreferredSize().cy, 3 * 17 + 20);
  Edit->Props()->Fill({"Apple"});
  EXPECT_EQ(Data()->GetListPreferredSize().cy, 17 + 20);
  Edit->Props()->Fill({});
  // An empty list still asks for the height of one row, 37, the same as a list with a single
  // record.
  EXPECT_EQ(Data()->GetListPreferredSize().cy, 17 + 20);
}

}  // namespace
