// The DB table view over the in-memory dataset at its defaults: whatever moves the view's focus by itself (a
// filter that hides the dataset's record, grouped or not, a collapsed group, a posted edit that takes the row
// out of the filter) puts the dataset on the focused row's record, so that the row the user edits or deletes
// next is the one they see.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "memdata/dxmdaset.h"
#include "rtl/ScopeExit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"

namespace grid_test {
namespace {

struct TRow {
  int Id;
  const char* City;
  const char* Kind;
};
// City B hides record 1 (the dataset's first); kind groups: x = 1, 2, 5, 6; y = 3, 4.
const TRow kRows[] = {{1, "A", "x"}, {2, "B", "x"}, {3, "B", "y"}, {4, "C", "y"}, {5, "B", "x"}, {6, "C", "x"}};

class FocusedRowDataSetTest : public GridTest {
public:
  void SetUp() override {
    GridTest::SetUp();
    Data = New<TdxMemData>(Form);
    for (const char* name : {"ID", "NAME", "CITY", "KIND"}) {
      TField* f = std::string(name) == "ID" ? static_cast<TField*>(New<TIntegerField>(Data)) : New<TStringField>(Data);
      f->SetFieldName(name);
      if (std::string(name) != "ID") f->SetSize(20);
      f->SetDataSet(Data);
    }
    Data->Open();
    for (const TRow& r : kRows) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(r.Id);
      Data->FieldByName("NAME")->SetAsString("n" + std::to_string(r.Id));
      Data->FieldByName("CITY")->SetAsString(r.City);
      Data->FieldByName("KIND")->SetAsString(r.Kind);
      Data->Post();
    }
    Data->First();
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(Data);
    TcxGrid* grid = MakeGrid(400, 300);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(grid);
    AddLevel(grid, View);
    View->DataController()->SetDataSource(source);
    for (const char* name : {"ID", "NAME", "CITY", "KIND"}) View->CreateColumn()->DataBinding()->SetFieldName(name);
    Idle();
  }

  TcxCustomDataController* DC() { return View->DataController(); }
  int FocusedId() {
    const int32_t record = DC()->GetFocusedRecordIndex();
    return record < 0 ? -1 : DC()->GetValue(record, 0).AsInteger();
  }
  int DataSetId() { return Data->FieldByName("ID")->AsInteger(); }
  bool FocusedIsGroupRow() {
    const int32_t row = DC()->GetFocusedRowIndex();
    return row >= 0 && DC()->GetRowInfo(row).Level < DC()->Groups()->GetGroupingItemCount();
  }
  void FilterCity(const char* ACity) {
    TcxDataFilterCriteria* filter = DC()->Filter();
    filter->BeginUpdate();
    filter->Clear();
    filter->AddItem(nullptr, View->Columns(2), foEqual, Variant(String(ACity)), ACity);
    filter->SetActive(true);
    filter->EndUpdate();
    Idle();
  }
  // The dataset's rows, id to name, and the ids in order.
  std::map<int, std::string> Names() {
    std::map<int, std::string> names;
    Data->DisableControls();
    TBookmark mark = Data->GetBookmark();
    for (Data->First(); !Data->Eof(); Data->Next())
      names[Data->FieldByName("ID")->AsInteger()] = Data->FieldByName("NAME")->AsString();
    Data->GotoBookmark(mark);
    Data->FreeBookmark(mark);
    Data->EnableControls();
    return names;
  }

  TdxMemData* Data = nullptr;
  TcxGridDBTableView* View = nullptr;
};

struct TWay {
  const char* What;
  std::function<void(FocusedRowDataSetTest&)> Act;
  int Focused;  // the record the view focuses afterwards (for a group row, its first record)
};

// Each way the view's focus moves by itself, then an edit through the view and a delete of its focused row.
TEST_F(FocusedRowDataSetTest, TheDataSetStandsOnTheRowTheViewFocusedByItself) {
  const std::vector<TWay> ways = {
      {"a filter hides the dataset's record", [](FocusedRowDataSetTest& t) { t.FilterCity("B"); }, 2},
      {"grouped and expanded, a filter hides it",
       [](FocusedRowDataSetTest& t) {
         t.View->Columns(3)->SetGroupIndex(0);
         t.DC()->Groups()->FullExpand();
         t.Idle();
         t.DC()->ChangeFocusedRecordIndex(0);  // record 1's data row
         t.FilterCity("C");
       },
       6},
      {"a collapse moves the focus to its group row",
       [](FocusedRowDataSetTest& t) {
         t.View->Columns(3)->SetGroupIndex(0);
         t.DC()->Groups()->FullExpand();
         t.Idle();
         t.DC()->ChangeFocusedRecordIndex(3);  // record 4, second of kind y
         ASSERT_EQ(t.DataSetId(), 4);
         t.DC()->Groups()->FullCollapse();
         t.Idle();
       },
       3},
      {"the focused record leaves the filter as its edit is posted",
       [](FocusedRowDataSetTest& t) {
         t.FilterCity("B");
         t.DC()->ChangeFocusedRecordIndex(2);  // record 3
         ASSERT_EQ(t.DataSetId(), 3);
         t.DC()->Edit();
         ASSERT_TRUE(t.DC()->SetEditValue(2, Variant(String("C")), evsValue));
         t.DC()->Post();
         t.Idle();
       },
       2},
  };
  for (const TWay& way : ways) {
    for (bool deleting : {false, true}) {
      SCOPED_TRACE(std::string(way.What) + (deleting ? ", deleting" : ", editing"));
      TearDown();
      SetUp();
      const std::map<int, std::string> before = Names();
      way.Act(*this);
      ASSERT_EQ(FocusedId(), way.Focused);
      EXPECT_EQ(DataSetId(), way.Focused) << "the dataset stands on the focused row's record";
      if (FocusedIsGroupRow()) {
        // The row of the group's first record: the next row down once the groups are open.
        DC()->Groups()->FullExpand();
        DC()->ChangeFocusedRowIndex(DC()->GetFocusedRowIndex() + 1);
        ASSERT_EQ(FocusedId(), way.Focused);
      }
      std::map<int, std::string> expected = before;
      if (deleting) {
        DC()->DeleteFocused();
        expected.erase(way.Focused);
      } else {
        DC()->Edit();
        ASSERT_TRUE(DC()->SetEditValue(1, Variant(String("edited")), evsValue));
        DC()->Post();
        expected[way.Focused] = "edited";
      }
      Idle();
      EXPECT_EQ(Names(), expected);
    }
  }
}

// The question before a delete through a group row, answered as the test says; what it asked is kept.
struct TGroupQuestion {
  static inline std::vector<String> Asked;
  static inline bool Answer = false;
  static bool Ask(const String&, const String& AText) {
    Asked.push_back(AText);
    return Answer;
  }
};

// Del on a collapsed group row of the DB view: the question names the group and how many records go; a
// refusal leaves the dataset as it was, a yes deletes exactly the group's records.
TEST_F(FocusedRowDataSetTest, DelOnAGroupRowAsksForTheGroupsRecordsAndDeletesThoseOrNone) {
  const TcxGridConfirmDeleteFunc saved = SetGridConfirmDeleteFunc(&TGroupQuestion::Ask);
  ScopeExit restore{[saved] { SetGridConfirmDeleteFunc(saved); }};
  View->Columns(3)->SetGroupIndex(0);
  DC()->Groups()->FullCollapse();
  Idle();
  // Kind x, then kind y (records 3 and 4).
  DC()->ChangeFocusedRowIndex(1);
  ASSERT_TRUE(FocusedIsGroupRow());
  const std::map<int, std::string> before = Names();
  auto* controller = static_cast<TcxCustomGridTableController*>(View->Controller());
  for (bool answer : {false, true}) {
    TGroupQuestion::Asked.clear();
    TGroupQuestion::Answer = answer;
    uint16_t key = VK_DELETE;
    controller->KeyDown(key, {});
    Idle();
    EXPECT_EQ(TGroupQuestion::Asked, std::vector<String>{"Удалить 2 записи группы \"KIND : y\"?"});
    if (!answer) {
      EXPECT_EQ(Names(), before) << "refused: nothing deleted";
    }
  }
  std::map<int, std::string> expected = before;
  expected.erase(3);
  expected.erase(4);
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(DC()->GetRecordCount(), 4);
}

}  // namespace
}  // namespace grid_test
