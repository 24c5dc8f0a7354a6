// Grid mode over an SQL dataset on the embedded engine: the controller's records are the data link's
// window of buffered rows, scrolling moves the dataset, bookmarks stand for rows outside the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "DBDataSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

namespace grid_mode_form_test {

// The form a view's data controller is stored with; its handlers note what they hear.
class TModeForm : public TComponent {
  RTL_CLASS(TModeForm, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  // Its components are stored with it, as a form's are.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
  std::vector<String> Heard;
  void DetailIsCurrent(TcxDBDataModeController*, TDataSet*, const String& AKeys, const Variant&, bool& AResult) {
    Heard.push_back("is current " + AKeys);
    AResult = true;
  }
  void DetailFirst(TcxDBDataModeController*, TDataSet*, const String& AKeys, const Variant&, bool& AReopened) {
    Heard.push_back("first " + AKeys);
    AReopened = true;
  }
  void FilterChanging(TcxDBDataFilterCriteria*, TDataSet*, const String& AText) { Heard.push_back("filter " + AText); }
  void FilterValue(TcxDBDataFilterCriteria*, const Variant&, String& AText) { AText = "UPPER(" + AText + ")"; }
};
RTL_DEFINE_CLASS(TModeForm)

// Stores a dataset-bound controller's mode and filter as a view stores its data controller's.
class TControllerHolder : public TComponent {
  RTL_CLASS(TControllerHolder, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  std::unique_ptr<dbdata::BoundController> C = std::make_unique<dbdata::BoundController>();
};
RTL_DEFINE_CLASS(TControllerHolder)

}  // namespace grid_mode_form_test

using grid_mode_form_test::TControllerHolder;
using grid_mode_form_test::TModeForm;

RTL_PUBLISHED(TModeForm) {
  method("DetailIsCurrent", &TModeForm::DetailIsCurrent);
  method("DetailFirst", &TModeForm::DetailFirst);
  method("FilterChanging", &TModeForm::FilterChanging);
  method("FilterValue", &TModeForm::FilterValue);
}

RTL_PUBLISHED(TControllerHolder) {
  using T = TControllerHolder;
  prop("DataModeController", [](T& h) { return h.C->DC->DataModeController(); },
       [](T& h, TcxDBDataModeController* v) { h.C->DC->DataModeController()->Assign(v); });
  prop("Filter", [](T& h) { return h.C->DC->Filter(); },
       [](T& h, TcxDBDataFilterCriteria* v) { h.C->DC->Filter()->Assign(v); });
}

namespace {

class DBDataGridMode : public dbdata::FirebirdSuite {
protected:
  int RowCount() const override { return 300; }

  dbdata::BoundController& GridController(int32_t ABufferCount) {
    dbdata::BoundController& c = NewController();
    c.DC->DataModeController()->SetGridModeBufferCount(ABufferCount);
    c.DC->DataModeController()->SetGridMode(true);
    return c;
  }
  static String Id(TDataSet* ds) { return ds->FieldByName("ID")->AsString(); }
};

TEST_F(DBDataGridMode, TheWindowHoldsTheBufferCount) {
  OpenDataSet();
  dbdata::BoundController& c = NewController();
  c.DC->DataModeController()->SetGridModeBufferCount(-5);
  EXPECT_EQ(c.DC->DataModeController()->GridModeBufferCount(), 0);
  c.DC->DataModeController()->SetGridMode(true);
  EXPECT_TRUE(c.DC->IsGridMode());
  EXPECT_EQ(c.DC->GetRecordCount(), 100);
  c.DC->DataModeController()->SetGridModeBufferCount(20);
  EXPECT_EQ(c.DC->GetRecordCount(), 20);
  EXPECT_EQ(c.Column(0).front(), "1");
  EXPECT_EQ(c.Column(0).back(), "20");
  c.DC->DataModeController()->SetGridMode(false);
  EXPECT_EQ(c.DC->GetRecordCount(), 300);
}

// A stored window of any size: the controller holds the dataset's rows up to the largest window a data
// link keeps, the stored count reads back as it was stored, and moves of nearly the whole integer range go
// to the dataset's ends.
TEST_F(DBDataGridMode, AStoredWindowOfAnySizeIsAtMostTheLargestALinkKeeps) {
  TpZAZDataSet* ds = OpenDataSet();
  for (const int32_t stored : {TDataLink::MaxBufferCount + 1, INT32_MAX, 942946303, 10000000}) {
    SCOPED_TRACE(stored);
    dbdata::BoundController& c = GridController(stored);
    EXPECT_EQ(c.DC->DataModeController()->GridModeBufferCount(), stored);
    EXPECT_EQ(c.DC->GridModeBufferCountValue(), TDataLink::MaxBufferCount);
    EXPECT_EQ(ds->BufferCount(), TDataLink::MaxBufferCount);
    EXPECT_EQ(c.DC->GetRecordCount(), 300);
    EXPECT_EQ(c.Column(0).back(), "300");
    c.ClearLog();
    c.DC->CheckGridModeBufferCount();  // the window it has
    EXPECT_TRUE(c.Log.empty());
    c.DC->Provider()->Scroll(INT32_MAX);
    EXPECT_EQ(Id(ds), "300");
    c.DC->Provider()->Scroll(INT32_MIN);
    EXPECT_EQ(Id(ds), "1");
    c.DC->DataModeController()->SetGridModeBufferCount(20);
    EXPECT_EQ(c.DC->GetRecordCount(), 20);
    EXPECT_EQ(ds->BufferCount(), 20);
    c.DC->DataModeController()->SetGridMode(false);
  }
}

// Rows that hold two long texts in place: a stored window of 65,536 of them would take 4 GB at once. The
// dataset's ring holds as many as fit its byte bound (still more than any view shows), the stored count
// reads back as stored, and the window works over the rows it has: scrolled to either end, and bounded
// again when the same dataset reopens on wide rows after narrow ones.
TEST_F(DBDataGridMode, AWindowOfWideRowsIsHeldToTheRingsBytes) {
  Exec("RECREATE TABLE WIDE (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(32000) CHARACTER SET NONE, "
       "B VARCHAR(32000) CHARACTER SET OCTETS)");
  TR->Commit();
  TR->StartTransaction();
  Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
       "INSERT INTO WIDE VALUES (:I, 'a' || :I, 'b'); I = I + 1; END END");
  struct Case {
    const char* Name;
    const char* Select;
    bool Wide;
    int64_t MinSize;  // of a record buffer
    bool Walk;        // scrolled and walked over
  };
  const Case cases[] = {
      {"narrow rows", "SELECT ID, NAME, QTY FROM P ORDER BY ID", false, 0, false},
      {"wide rows", "SELECT ID, A, B FROM WIDE ORDER BY ID", true, 64000, true},
      {"narrow rows again", "SELECT ID, NAME, QTY FROM P ORDER BY ID", false, 0, false},
      // More than 16 bits of record: counted at its full size.
      {"wider rows", "SELECT ID, A, B, A AS C FROM WIDE ORDER BY ID", true, 96000, false},
  };
  TpZAZDataSet* ds = OpenDataSet(cases[0].Select);
  dbdata::BoundController& c = NewController({"ID"});
  c.DC->DataModeController()->SetGridModeBufferCount(TDataLink::MaxBufferCount);
  c.DC->DataModeController()->SetGridMode(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // The same dataset reopened in grid mode: the ring is bounded as it opens.
    ds->Close();
    ds->SelectSQL()->SetText(k.Select);
    ds->Open();
    EXPECT_EQ(c.DC->DataModeController()->GridModeBufferCount(), TDataLink::MaxBufferCount);
    const int64_t size = ds->RecordBufferSize();
    const int32_t rows = k.Wide ? 3000 : 300;
    if (!k.Wide) {
      EXPECT_EQ(ds->BufferCount(), TDataLink::MaxBufferCount) << "small rows: the whole stored window";
      EXPECT_EQ(c.DC->GetRecordCount(), rows);
      continue;
    }
    EXPECT_GE(size, k.MinSize);
    EXPECT_LE(int64_t{ds->BufferCount()} * size, TDataSet::MaxBufferBytes);
    EXPECT_GE(ds->BufferCount(), 500) << "still more rows than any view shows";
    EXPECT_EQ(c.DC->GetRecordCount(), ds->BufferCount());
    EXPECT_EQ(c.Column(0).front(), "1");
    if (!k.Walk) continue;
    c.DC->Provider()->Scroll(INT32_MAX);
    EXPECT_EQ(Id(ds), "3000");
    EXPECT_EQ(c.Column(0).back(), "3000");
    EXPECT_EQ(c.FocusedText(0), "3000");
    c.DC->Provider()->Scroll(-5);
    EXPECT_EQ(c.FocusedText(0), Id(ds));
    c.DC->Provider()->Scroll(INT32_MIN);
    EXPECT_EQ(Id(ds), "1");
    EXPECT_EQ(c.FocusedText(0), "1");
    // A walk over the whole dataset puts the cursor back where it stood in the window (here at its top).
    c.DC->Provider()->Scroll(INT32_MAX);
    ds->MoveBy(-1500);
    ASSERT_EQ(Id(ds), "1500");
    c.DC->ChangeMultiSelect(true);
    c.DC->SelectAll();
    EXPECT_EQ(c.DC->GetSelectedCount(), 3000);
    EXPECT_EQ(Id(ds), "1500");
    EXPECT_EQ(c.FocusedText(0), "1500");
    c.DC->ClearSelection();
    c.DC->ChangeMultiSelect(false);
    c.ClearLog();
    c.DC->CheckGridModeBufferCount();  // the window it asked for: nothing to refill
    EXPECT_TRUE(c.Log.empty());
  }
}

TEST_F(DBDataGridMode, GroupingSuspendsTheWindow) {
  OpenDataSet();
  dbdata::BoundController& c = GridController(20);
  ASSERT_EQ(c.DC->GetRecordCount(), 20);
  c.DC->Groups()->ChangeGrouping(2, 0);
  EXPECT_FALSE(c.DC->IsGridMode());
  EXPECT_EQ(c.DC->GetRecordCount(), 300);
  c.DC->Groups()->ClearGrouping();
  EXPECT_TRUE(c.DC->IsGridMode());
  EXPECT_EQ(c.DC->GetRecordCount(), 20);
  EXPECT_EQ(c.Column(1).front(), "name1");
}

TEST_F(DBDataGridMode, ScrollingMovesTheWindow) {
  TpZAZDataSet* ds = OpenDataSet();
  dbdata::BoundController& c = GridController(20);
  ASSERT_EQ(c.DC->GetFocusedRowIndex(), 0);
  const struct {
    int distance;
    const char* cursorId;
    const char* firstRowId;
    int focusedRow;
  } steps[] = {
      {20, "40", "21", 19},    // from the last buffered row: 20 + 20 - 0 - 1 = 39 records
      {-5, "16", "16", 0},     // from the first buffered row: -5 - 19 = -24 records
      {1, "36", "17", 19},     // one record past the window's end
      {400, "300", "281", 19}, // clamped at the end
      {-300, "1", "1", 0},
  };
  for (const auto& s : steps) {
    c.DC->Provider()->Scroll(s.distance);
    SCOPED_TRACE(s.distance);
    EXPECT_EQ(Id(ds), s.cursorId);
    EXPECT_EQ(c.Column(0).front(), s.firstRowId);
    EXPECT_EQ(c.DC->GetFocusedRowIndex(), s.focusedRow);
    EXPECT_EQ(c.FocusedText(0), s.cursorId);
  }
  // Focusing a row of the window moves the cursor there.
  c.DC->ChangeFocusedRowIndex(7);
  EXPECT_EQ(Id(ds), "8");
}

TEST_F(DBDataGridMode, BookmarksStandForRowsOutsideTheWindow) {
  TpZAZDataSet* ds = OpenDataSet();
  dbdata::BoundController& c = GridController(10);
  c.DC->Provider()->Scroll(15);  // cursor on 25, window 16..25
  ASSERT_EQ(Id(ds), "25");
  EXPECT_FALSE(c.DC->IsBookmarkAvailable());
  c.DC->SaveBookmark();
  EXPECT_TRUE(c.DC->IsBookmarkAvailable());
  EXPECT_TRUE(c.DC->IsBookmarkRow(9));
  EXPECT_FALSE(c.DC->IsBookmarkRow(8));
  // The window moves on: the row keeps standing for the bookmark in the slot it has now.
  c.DC->Provider()->Scroll(3);
  const std::vector<String> ids = c.Column(0);
  ASSERT_EQ(static_cast<int32_t>(ids.size()), c.DC->GetRowCount());
  ASSERT_NE(ids.back(), "25");
  ASSERT_NE(std::find(ids.begin(), ids.end(), "25"), ids.end());
  for (int32_t row = 0; row < c.DC->GetRowCount(); ++row)
    EXPECT_EQ(c.DC->IsBookmarkRow(row), ids[static_cast<size_t>(row)] == "25") << row;
  c.DC->Provider()->Scroll(100);
  for (int32_t row = 0; row < c.DC->GetRowCount(); ++row) EXPECT_FALSE(c.DC->IsBookmarkRow(row));
  EXPECT_FALSE(c.DC->IsBookmarkAffected(-1));
  c.DC->GotoBookmark();
  EXPECT_EQ(Id(ds), "25");
  EXPECT_EQ(c.FocusedText(0), "25");
  EXPECT_TRUE(c.DC->IsBookmarkRow(c.DC->GetFocusedRowIndex()));
  EXPECT_EQ(c.DC->GetSelectedBookmark(0), ds->Bookmark());
  c.DC->ClearBookmark();
  EXPECT_FALSE(c.DC->IsBookmarkAvailable());
}

TEST_F(DBDataGridMode, EditsGoToTheServerAndTheWindowFollows) {
  TpZAZDataSet* ds = OpenDataSet();
  dbdata::BoundController& c = GridController(10);
  c.DC->Provider()->Scroll(5);  // cursor on 15
  ASSERT_TRUE(c.DC->SetEditValue(1, Variant("grid"), evsValue));
  EXPECT_EQ(ds->State(), dsEdit);
  c.DC->Post();
  EXPECT_EQ(VarToStr(Scalar("SELECT NAME FROM P WHERE ID = 15")), "grid");
  EXPECT_EQ(c.FocusedText(1), "grid");
  c.DC->DeleteFocused();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM P WHERE ID = 15").AsInteger(), 0);
  EXPECT_EQ(c.DC->GetRecordCount(), 10);
  EXPECT_EQ(c.FocusedText(0), Id(ds));
  // Outside grid mode the selected bookmark is refused.
  c.DC->DataModeController()->SetGridMode(false);
  EXPECT_THROW(c.DC->GetSelectedBookmark(0), EcxInvalidDataControllerOperation);
}

TEST_F(DBDataGridMode, AnAppendedRecordReachesTheServer) {
  TpZAZDataSet* ds = OpenDataSet();
  dbdata::BoundController& c = GridController(10);
  c.DC->Append();
  EXPECT_EQ(ds->State(), dsInsert);
  c.DC->SetEditValue(0, 301, evsValue);
  c.DC->SetEditValue(1, Variant("appended"), evsValue);
  EXPECT_EQ(c.FocusedText(1), "appended");
  c.DC->Post();
  EXPECT_EQ(VarToStr(Scalar("SELECT NAME FROM P WHERE ID = 301")), "appended");
  EXPECT_EQ(Id(ds), "301");
  EXPECT_EQ(c.FocusedText(0), "301");
  EXPECT_EQ(c.DC->GetRecordCount(), 10);
}

TEST_F(DBDataGridMode, LocateByKeyOutsideTheWindowLocatesTheDataSet) {
  TpZAZDataSet* ds = OpenDataSet();
  dbdata::BoundController& c = GridController(10);
  c.DC->SetKeyFieldNames("ID");
  EXPECT_FALSE(c.DC->IsKeyFieldMode());
  EXPECT_TRUE(c.DC->LocateByKey(250));
  EXPECT_EQ(Id(ds), "250");
  EXPECT_EQ(c.FocusedText(0), "250");
  EXPECT_FALSE(c.DC->LocateByKey(9999));
}


TEST_F(DBDataGridMode, TheWindowTakesTheCountItsControllerWantsNow) {
  TpZAZDataSet* ds = OpenDataSet();
  dbdata::BoundController& c = NewController();
  c.DC->WindowWanted = 30;
  c.DC->DataModeController()->SetGridMode(true);
  ASSERT_EQ(c.DC->GetRecordCount(), 30);
  // The view grew smaller: the window follows on the check, and only then.
  c.DC->WindowWanted = 12;
  EXPECT_EQ(c.DC->GetRecordCount(), 30);
  c.DC->CheckGridModeBufferCount();
  EXPECT_EQ(c.DC->GetRecordCount(), 12);
  EXPECT_EQ(c.Column(0).front(), "1");
  EXPECT_EQ(c.Column(0).back(), "12");
  EXPECT_EQ(Id(ds), "1");
  c.ClearLog();
  c.DC->CheckGridModeBufferCount();  // the count it wants already
  EXPECT_TRUE(c.Log.empty());
  // A count set for the window wins over what the controller would want.
  c.DC->DataModeController()->SetGridModeBufferCount(5);
  c.DC->WindowWanted = 40;
  c.DC->CheckGridModeBufferCount();
  EXPECT_EQ(c.DC->GetRecordCount(), 5);
  // Outside grid mode every record is there, whatever the window would be.
  c.DC->DataModeController()->SetGridMode(false);
  c.DC->CheckGridModeBufferCount();
  EXPECT_EQ(c.DC->GetRecordCount(), 300);
}

TEST_F(DBDataGridMode, AStructureChangeTheViewPutsOffIsAppliedOnceAtTheFlush) {
  OpenDataSet();
  dbdata::BoundController& c = GridController(20);
  for (const bool defer : {false, true}) {
    c.DC->DeferStructure = defer;
    const int32_t reads = c.DC->Reads;
    c.DC->LockInfo();
    c.DC->LayoutChanged(1);
    EXPECT_EQ(c.DC->Reads, defer ? reads : reads + 1) << defer;
    c.DC->UnlockInfo();
    EXPECT_EQ(c.DC->Reads, reads + 1) << defer;
    EXPECT_EQ(c.DC->GetRecordCount(), 20);
  }
}

}  // namespace

namespace {

// A form that puts the controller in grid mode with its window, its detail handlers and its filter
// settings loads, and the controller read works by them.
TEST_F(DBDataGridMode, ModeAndFilterSettingsTravelInForms) {
  RegisterClasses({TControllerHolder::StaticClass()});
  FreeingPtr<TModeForm> written(New<TModeForm>(nullptr));
  written->SetName("Form1");
  auto* holder = New<TControllerHolder>(written.get());
  holder->SetName("View");
  TcxDBDataModeController* mode = holder->C->DC->DataModeController();
  mode->SetGridMode(true);
  mode->SetGridModeBufferCount(20);
  mode->SetSmartRefresh(true);
  mode->SetDetailInSQLMode(true);
  mode->SetSyncMode(true);
  mode->OnDetailFirst = TcxDBDataModeControllerDetailFirstEvent(written.get(), &TModeForm::DetailFirst);
  mode->OnDetailIsCurrentQuery =
      TcxDBDataModeControllerDetailIsCurrentQueryEvent(written.get(), &TModeForm::DetailIsCurrent);
  TcxDBDataFilterCriteria* filter = holder->C->DC->Filter();
  filter->SetSupportedLike(false);
  filter->SetTranslateIn(true);
  filter->OnBeforeChange = TcxDBDataFilterBeforeChangeEvent(written.get(), &TModeForm::FilterChanging);
  filter->OnFormatFilterTextValue = TcxDBDataFilterFormatFilterTextValueEvent(written.get(), &TModeForm::FilterValue);

  const String text = ComponentToText(written.get());
  for (const char* line : {"DataModeController.DetailInSQLMode = True", "DataModeController.GridMode = True",
                           "DataModeController.GridModeBufferCount = 20", "DataModeController.SmartRefresh = True",
                           "DataModeController.OnDetailFirst = DetailFirst",
                           "DataModeController.OnDetailIsCurrentQuery = DetailIsCurrent",
                           "Filter.TranslateIn = True", "Filter.SupportedLike = False",
                           "Filter.OnBeforeChange = FilterChanging", "Filter.OnFormatFilterTextValue = FilterValue"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("SyncMode"), String::npos) << text;  // the default stays out

  FreeingPtr<TModeForm> read(New<TModeForm>(nullptr));
  ReadComponentFromText(text, read.get());
  UnRegisterClasses({TControllerHolder::StaticClass()});
  EXPECT_EQ(ComponentToText(read.get()), text);
  auto* rholder = dynamic_cast<TControllerHolder*>(read->FindComponent("View"));
  ASSERT_NE(rholder, nullptr);
  dbdata::BoundController& c = *rholder->C;
  TcxDBDataModeController* rmode = c.DC->DataModeController();
  EXPECT_TRUE(rmode->DetailInSQLMode());
  EXPECT_TRUE(rmode->SmartRefresh());
  EXPECT_FALSE(c.DC->Filter()->SupportedLike());
  EXPECT_TRUE(c.DC->Filter()->TranslateIn());

  // Bound to a dataset, the controller read shows the stored window of the dataset's records.
  OpenDataSet();
  for (const char* f : {"ID", "NAME", "QTY"}) c.Bind(f);
  c.DC->SetDataSource(Source);
  EXPECT_TRUE(c.DC->IsGridMode());
  EXPECT_EQ(c.DC->GetRecordCount(), 20);
  // The detail questions go to the form's handlers.
  EXPECT_TRUE(rmode->DetailIsCurrentQuery("ID", Variant(3)));
  bool reopened = false;
  rmode->DetailFirst("ID", Variant(3), reopened);
  EXPECT_TRUE(reopened);
  // A condition passes the form's value formatting and its change handler hears the text.
  TcxDBDataFilterCriteria* rfilter = c.DC->Filter();
  rfilter->AddItem(rfilter->Root(), c.Items[1].get(), foEqual, Variant("name3"), "name3");
  rfilter->SetActive(true);
  ASSERT_GE(read->Heard.size(), 3u);
  EXPECT_EQ(read->Heard[0], "is current ID");
  EXPECT_EQ(read->Heard[1], "first ID");
  EXPECT_EQ(read->Heard.back(), "filter (NAME = UPPER('name3'))");
  c.DC->SetDataSource(nullptr);
}

}  // namespace
