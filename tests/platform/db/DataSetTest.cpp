// The dataset's state machine, event order, notifications, fields and errors, proved on an array-backed
// descendant.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ArrayDataSet.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

using Log = std::vector<String>;

// A data link that records every notification it receives.
class TLogLink : public TDataLink {
  RTL_CLASS(TLogLink, TDataLink)
public:
  // The log is borrowed and must outlive the link.
  explicit TLogLink(Log* log) : FLog(log) {}

protected:
  void ActiveChanged() override { FLog->push_back("ActiveChanged"); }
  void CheckBrowseMode() override { FLog->push_back("CheckBrowseMode"); }
  void DataSetChanged() override { FLog->push_back("DataSetChanged"); }
  void DataSetScrolled(int32_t distance) override { FLog->push_back("DataSetScrolled(" + IntToStr(distance) + ")"); }
  void EditingChanged() override { FLog->push_back("EditingChanged"); }
  void LayoutChanged() override { FLog->push_back("LayoutChanged"); }
  void RecordChanged(TField* field) override {
    // A null field means the whole record changed, as when an edit begins; it is logged as nil.
    FLog->push_back("RecordChanged(" + (field ? field->FieldName() : String("nil")) + ")");
  }
  void UpdateData() override { FLog->push_back("UpdateData"); }

private:
  Log* FLog;
};
RTL_DEFINE_CLASS(TLogLink)

class DataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetFormatSettings(TFormatSettings::Russian());
    Owner = New<TComponent>(static_cast<TComponent*>(nullptr));
    DS = New<TArrayDataSet>(Owner);
    // Dataset errors start with this name, as in "Table: Field 'nope' not found", and the tests
    // compare whole messages.
    DS->SetName("Table");
    Id = AddField<TIntegerField>("ID");
    Name = AddField<TStringField>("NAME", 10);
    Source = New<TDataSource>(Owner);
    Source->SetDataSet(DS);
  }
  void TearDown() override {
    // The link has no owner, so it is deleted by hand, and before Owner frees the data source it
    // is attached to. Tests without a link delete a null pointer, which does nothing.
    delete Link;
    Owner->Free();
    SetFormatSettings(TFormatSettings::Russian());
  }

  // Call it before opening the dataset, because InternalOpen lays out the record from the fields
  // present at that moment. A size of 0 leaves the field's own default size.
  template <class F>
  F* AddField(const String& name, int32_t size = 0, TFieldKind kind = fkData) {
    F* f = New<F>(Owner);
    f->SetFieldName(name);
    if (size) f->SetSize(size);
    f->SetFieldKind(kind);
    f->SetDataSet(DS);
    return f;
  }

  // Adds rows 1 to n with names "row1", "row2" and so on, and ends on the first row. Rows outlive
  // Close, so a second call on the same dataset adds to those already stored.
  void Fill(int n) {
    DS->Open();
    for (int i = 1; i <= n; ++i) DS->AppendRecord({i, "row" + IntToStr(i)});
    DS->First();
  }

  // Overwrites Link without deleting it, so an earlier link must be gone by then. Attaching after
  // Fill keeps the opening and the appends out of the log.
  void Attach() {
    Link = new TLogLink(&L);
    Link->SetDataSource(Source);
  }

  // The events write to the same log as the link, which is what makes their order relative to the
  // link's notifications visible.
  void HookEvents() {
    auto hook = [this](const char* name) { return TDataSetNotifyEvent([this, name](TDataSet*) { L.push_back(name); }); };
    DS->BeforeOpen = hook("BeforeOpen");
    DS->AfterOpen = hook("AfterOpen");
    DS->BeforeClose = hook("BeforeClose");
    DS->AfterClose = hook("AfterClose");
    DS->BeforeInsert = hook("BeforeInsert");
    DS->AfterInsert = hook("AfterInsert");
    DS->BeforeEdit = hook("BeforeEdit");
    DS->AfterEdit = hook("AfterEdit");
    DS->BeforePost = hook("BeforePost");
    DS->AfterPost = hook("AfterPost");
    DS->BeforeCancel = hook("BeforeCancel");
    DS->AfterCancel = hook("AfterCancel");
    DS->BeforeDelete = hook("BeforeDelete");
    DS->AfterDelete = hook("AfterDelete");
    DS->BeforeScroll = hook("BeforeScroll");
    DS->AfterScroll = hook("AfterScroll");
    DS->OnNewRecord = hook("OnNewRecord");
  }

  // Walks the dataset and returns to the starting record, so a test can look at the current record
  // afterwards. Links are kept quiet, but scroll events of the dataset still fire. An empty
  // dataset gives an empty bookmark, which is not followed.
  std::vector<int> Ids() {
    std::vector<int> out;
    TBookmark bm = DS->GetBookmark();
    DS->DisableControls();
    for (DS->First(); !DS->Eof(); DS->Next()) out.push_back(Id->AsInteger());
    if (!bm.empty()) DS->GotoBookmark(bm);
    DS->EnableControls();
    return out;
  }

  TComponent* Owner = nullptr;
  TArrayDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TLogLink* Link = nullptr;
  TIntegerField* Id = nullptr;
  TStringField* Name = nullptr;
  Log L;
};

// ---------------------------------------------------------------------------------------------------
// Event order

struct OrderCase {
  const char* name;
  // A plain function pointer: the lambdas capture nothing and get the dataset and the NAME field
  // as arguments.
  void (*act)(TArrayDataSet* ds, TField* name);
  Log expected;
};

// Each case starts on the first row in browse state and compares the complete trace of one action.
// The longer sequences contain the shorter ones: "post" begins with all of "field change", which
// begins with all of "edit". An edit without changes that is left by scrolling is cancelled, not
// posted, so its trace has BeforeCancel and no BeforePost.
TEST_F(DataSetTest, NotificationOrderAsLinkAndEventsSeeIt) {
  const OrderCase cases[] = {
      {"scroll", [](TArrayDataSet* ds, TField*) { ds->Next(); },
       {"CheckBrowseMode", "BeforeScroll", "DataSetScrolled(1)", "AfterScroll"}},
      {"edit", [](TArrayDataSet* ds, TField*) { ds->Edit(); },
       {"CheckBrowseMode", "BeforeEdit", "EditingChanged", "RecordChanged(nil)", "AfterEdit"}},
      {"field change", [](TArrayDataSet* ds, TField* name) { ds->Edit(); name->SetAsString("x"); },
       {"CheckBrowseMode", "BeforeEdit", "EditingChanged", "RecordChanged(nil)", "AfterEdit", "RecordChanged(NAME)"}},
      {"post", [](TArrayDataSet* ds, TField* name) { ds->Edit(); name->SetAsString("x"); ds->Post(); },
       {"CheckBrowseMode", "BeforeEdit", "EditingChanged", "RecordChanged(nil)", "AfterEdit", "RecordChanged(NAME)",
        "UpdateData", "CheckBrowseMode", "BeforePost", "EditingChanged", "DataSetChanged", "AfterPost"}},
      {"insert", [](TArrayDataSet* ds, TField*) { ds->Insert(); },
       {"CheckBrowseMode", "BeforeInsert", "BeforeScroll", "EditingChanged", "OnNewRecord", "DataSetChanged",
        "AfterInsert", "AfterScroll"}},
      {"cancel insert", [](TArrayDataSet* ds, TField*) { ds->Insert(); ds->Cancel(); },
       {"CheckBrowseMode", "BeforeInsert", "BeforeScroll", "EditingChanged", "OnNewRecord", "DataSetChanged",
        "AfterInsert", "AfterScroll", "CheckBrowseMode", "BeforeCancel", "BeforeScroll", "EditingChanged",
        "DataSetChanged", "AfterCancel", "AfterScroll"}},
      {"cancel edit", [](TArrayDataSet* ds, TField*) { ds->Edit(); ds->Cancel(); },
       {"CheckBrowseMode", "BeforeEdit", "EditingChanged", "RecordChanged(nil)", "AfterEdit", "CheckBrowseMode",
        "BeforeCancel", "EditingChanged", "DataSetChanged", "AfterCancel"}},
      {"delete", [](TArrayDataSet* ds, TField*) { ds->Delete(); },
       {"CheckBrowseMode", "BeforeDelete", "BeforeScroll", "DataSetChanged", "AfterDelete", "AfterScroll"}},
      {"unmodified edit left by scrolling", [](TArrayDataSet* ds, TField*) { ds->Edit(); ds->Next(); },
       {"CheckBrowseMode", "BeforeEdit", "EditingChanged", "RecordChanged(nil)", "AfterEdit", "CheckBrowseMode",
        "UpdateData", "CheckBrowseMode", "BeforeCancel", "EditingChanged", "DataSetChanged", "AfterCancel",
        "BeforeScroll", "DataSetScrolled(1)", "AfterScroll"}},
      {"close", [](TArrayDataSet* ds, TField*) { ds->Close(); },
       {"BeforeClose", "ActiveChanged", "AfterClose"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have ended in edit or insert state, or closed; closing gives them all
    // the same start. The stored rows stay, so Fill adds three more each time: the second case
    // runs on six rows. No expected trace depends on the count.
    DS->Close();
    delete Link;
    // Without this, TearDown would delete the link a second time if Fill threw.
    Link = nullptr;
    Fill(3);
    Attach();
    HookEvents();
    // Drops what attaching the link logged, so only the action's own trace is compared.
    L.clear();
    c.act(DS, Name);
    EXPECT_EQ(L, c.expected);
    // Takes the hooks off before the next case closes and refills the dataset.
    DS->BeforeOpen = DS->AfterOpen = DS->BeforeClose = DS->AfterClose = DS->BeforeInsert = DS->AfterInsert =
        DS->BeforeEdit = DS->AfterEdit = DS->BeforePost = DS->AfterPost = DS->BeforeCancel = DS->AfterCancel =
            DS->BeforeDelete = DS->AfterDelete = DS->BeforeScroll = DS->AfterScroll = DS->OnNewRecord = nullptr;
  }
}

// Opening reaches the data source as one state change and one data change, and the link as a
// single ActiveChanged. AfterScroll depends on there being a record to land on, so the test opens
// the dataset once empty and once with rows.
TEST_F(DataSetTest, OpenTellsTheLinkOnceAndScrollsToTheFirstRecord) {
  Attach();
  HookEvents();
  int stateChanges = 0, dataChanges = 0;
  Source->OnStateChange = [&](TObject*) { ++stateChanges; };
  Source->OnDataChange = [&](TObject*, TField*) { ++dataChanges; };
  DS->Open();
  EXPECT_EQ(L, (Log{"BeforeOpen", "ActiveChanged", "AfterOpen"}));  // empty: no AfterScroll
  EXPECT_EQ(stateChanges, 1);
  EXPECT_EQ(dataChanges, 1);
  EXPECT_TRUE(Link->Active());
  EXPECT_TRUE(DS->Bof() && DS->Eof() && DS->IsEmpty());
  DS->Close();
  Fill(2);
  // The two rows stay stored, so the next Open finds a first record and fires AfterScroll.
  DS->Close();
  L.clear();
  DS->Open();
  EXPECT_EQ(L, (Log{"BeforeOpen", "ActiveChanged", "AfterOpen", "AfterScroll"}));
}

// MoveBy returns the distance really moved, which is less than asked for when an end is reached.
TEST_F(DataSetTest, NavigationAndBufferRing) {
  Fill(10);
  Attach();
  Link->SetBufferCount(4);
  EXPECT_EQ(DS->BufferCount(), 4);
  EXPECT_EQ(Link->RecordCount(), 4);
  EXPECT_TRUE(DS->Bof());
  // From row 1 to row 6. The window of four now holds rows 3 to 6, so the active record is at
  // index 3.
  EXPECT_EQ(DS->MoveBy(5), 5);
  EXPECT_EQ(Id->AsInteger(), 6);
  EXPECT_EQ(Link->ActiveRecord(), 3);  // the link's window follows with the active record at its end
  // Row 4 is already in the window of rows 3 to 6, so the window stays and only the active index
  // drops to 1.
  EXPECT_EQ(DS->MoveBy(-2), -2);
  EXPECT_EQ(Id->AsInteger(), 4);
  EXPECT_EQ(Link->ActiveRecord(), 1);
  // Only six rows follow row 4, so the move stops at row 10 and reports 6.
  EXPECT_EQ(DS->MoveBy(100), 6);
  EXPECT_TRUE(DS->Eof());
  EXPECT_EQ(Id->AsInteger(), 10);
  DS->Last();
  EXPECT_TRUE(DS->Eof());
  // Nine rows precede row 10.
  EXPECT_EQ(DS->MoveBy(-100), -9);
  EXPECT_TRUE(DS->Bof());
  EXPECT_EQ(Id->AsInteger(), 1);
  DS->Prior();
  EXPECT_TRUE(DS->Bof());
  EXPECT_EQ(DS->RecordCount(), 10);
}

// A window asked for by a stored count of any size: the link keeps at most MaxBufferCount rows, the ring
// one buffer more, and moves at either end of the integer range go as far as the rows reach.
TEST_F(DataSetTest, TheBufferRingIsAtMostTheLargestWindow) {
  // The expectations take the smaller of window and row count, so they hold whichever of the two
  // is larger.
  const int32_t rows = 300;
  Fill(rows);
  Attach();
  const struct {
    int32_t Asked, Kept;
  } cases[] = {{TDataLink::MaxBufferCount + 1, TDataLink::MaxBufferCount},
               {INT32_MAX, TDataLink::MaxBufferCount},
               {942946303, TDataLink::MaxBufferCount},
               {10000000, TDataLink::MaxBufferCount},
               {TDataLink::MaxBufferCount, TDataLink::MaxBufferCount},
               {7, 7},
               {0, 1},
               {INT32_MIN, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Asked);
    // Puts the active record back at row 1 before the window is resized, so each case starts
    // alike.
    DS->First();
    Link->SetBufferCount(c.Asked);
    EXPECT_EQ(Link->BufferCount(), c.Kept);
    EXPECT_EQ(DS->BufferCount(), c.Kept);
    EXPECT_EQ(Link->RecordCount(), std::min(c.Kept, rows));
    EXPECT_EQ(Id->AsInteger(), 1);
    // From row 1 the move can cover 299 of the 300 rows. A position computed by adding the
    // distance to the current one would overflow here, and with INT32_MIN below.
    EXPECT_EQ(DS->MoveBy(INT32_MAX), rows - 1);
    EXPECT_TRUE(DS->Eof());
    // At the end the active record is the last in the window, for example index 6 when 7 buffers
    // are kept.
    EXPECT_EQ(Link->ActiveRecord(), std::min(c.Kept, rows) - 1);
    EXPECT_EQ(DS->MoveBy(INT32_MIN), -(rows - 1));
    EXPECT_TRUE(DS->Bof());
    EXPECT_EQ(Link->ActiveRecord(), 0);
  }
}

TEST_F(DataSetTest, NestedDisableControlsDefersOneNotificationToTheOuterEnable) {
  Fill(5);
  Attach();
  HookEvents();
  L.clear();
  DS->DisableControls();
  DS->DisableControls();
  DS->Next();
  DS->Next();
  DS->Edit();
  // Only the dataset's own events appear: disabling controls silences the link but does not hold
  // back events.
  EXPECT_EQ(L, (Log{"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll", "BeforeEdit", "AfterEdit"}));
  DS->EnableControls();
  // The inner enable only undoes the inner disable, so nothing reaches the link and the log still
  // has its six entries.
  EXPECT_TRUE(DS->ControlsDisabled());
  EXPECT_EQ(L.size(), 6u);
  DS->EnableControls();
  EXPECT_FALSE(DS->ControlsDisabled());
  // The state changed while controls were off: the link learns it first, then one data set change.
  EXPECT_EQ(Log(L.begin() + 6, L.end()), (Log{"EditingChanged", "DataSetChanged"}));
  EXPECT_EQ(Id->AsInteger(), 3);
  DS->Cancel();
}

// Only the outermost pair is announced, with 1 when controls go off and 0 when they come back; the
// inner pair sends nothing.
TEST_F(DataSetTest, DisabledStateChangeReachesLinksAroundTheDisabledSpan) {
  Fill(2);
  struct TStateLink : TDataLink {
    std::vector<intptr_t> seen;
    void DataEvent(TDataEvent e, intptr_t info) override {
      if (e == deDisabledStateChange) seen.push_back(info);
      // Passing the event on keeps the link's normal handling working.
      TDataLink::DataEvent(e, info);
    }
  } link;
  link.SetDataSource(Source);
  DS->DisableControls();
  DS->DisableControls();
  DS->EnableControls();
  DS->EnableControls();
  EXPECT_EQ(link.seen, (std::vector<intptr_t>{1, 0}));
  // The link is a local object, so it is detached while both it and the data source still exist.
  link.SetDataSource(nullptr);
}

// The pending notification keeps its kind: the link gets LayoutChanged alone, with no
// DataSetChanged besides it.
TEST_F(DataSetTest, LayoutChangeWhileDisabledIsDeliveredAsLayoutChange) {
  Fill(2);
  Attach();
  L.clear();
  DS->DisableControls();
  Name->SetDisplayLabel("Имя");
  DS->EnableControls();
  EXPECT_EQ(L, (Log{"LayoutChanged"}));
}

// ---------------------------------------------------------------------------------------------------
// Editing

TEST_F(DataSetTest, InsertLandsBeforeTheCurrentRecordAndAppendAtTheEnd) {
  Fill(3);
  // Moves to row 2, so the insert gives 1, 10, 2, 3; the append then adds 20 at the end whatever
  // the position.
  DS->Next();
  DS->Insert();
  EXPECT_EQ(DS->State(), dsInsert);
  Id->SetAsInteger(10);
  DS->Post();
  EXPECT_EQ(Id->AsInteger(), 10);
  DS->Append();
  Id->SetAsInteger(20);
  DS->Post();
  EXPECT_EQ(Ids(), (std::vector<int>{1, 10, 2, 3, 20}));
  DS->First();
  DS->InsertRecord({30, "thirty"});
  EXPECT_EQ(Ids(), (std::vector<int>{30, 1, 10, 2, 3, 20}));
  // Ids returned to its bookmark, so the inserted record is still current.
  EXPECT_EQ(Name->AsString(), "thirty");
}

TEST_F(DataSetTest, EditKeepsValuesUntilPostAndCancelRestoresThem) {
  Fill(2);
  DS->Edit();
  Name->SetAsString("changed");
  EXPECT_TRUE(DS->Modified());
  // While editing, the old value comes from the stored row, which the edit has not touched yet.
  EXPECT_EQ(Name->OldValue().AsString(), "row1");
  DS->Cancel();
  EXPECT_EQ(Name->AsString(), "row1");
  DS->Edit();
  Name->SetAsString("changed");
  DS->Post();
  // Rereads the record from storage, which shows that the post reached the rows and not just the
  // buffer.
  DS->Refresh();
  EXPECT_EQ(Name->AsString(), "changed");
  // The row that followed the deleted one becomes current.
  DS->Delete();
  EXPECT_EQ(Id->AsInteger(), 2);
  EXPECT_EQ(DS->RecordCount(), 1);
  DS->Delete();
  EXPECT_TRUE(DS->IsEmpty());
  EXPECT_TRUE(DS->Bof() && DS->Eof());
  // With no record left, fields read as null instead of raising.
  EXPECT_TRUE(Id->IsNull());
  try {
    DS->Delete();
    FAIL() << "deleted from an empty dataset";
  } catch (EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Table: Cannot perform this operation on an empty dataset");
  }
  DS->Edit();  // editing an empty dataset inserts
  EXPECT_EQ(DS->State(), dsInsert);
  DS->Cancel();
}

// Abort raises EAbort, which leaves the call before the operation itself starts. A refused Post
// therefore stays in edit state and keeps the typed value.
TEST_F(DataSetTest, AbortInABeforeEventLeavesTheStateAsItWas) {
  Fill(2);
  DS->BeforeEdit = [](TDataSet*) { Abort(); };
  EXPECT_THROW(DS->Edit(), EAbort);
  EXPECT_EQ(DS->State(), dsBrowse);
  DS->BeforeEdit = nullptr;
  DS->BeforeInsert = [](TDataSet*) { Abort(); };
  EXPECT_THROW(DS->Append(), EAbort);
  EXPECT_EQ(DS->State(), dsBrowse);
  DS->Edit();
  Name->SetAsString("kept");
  DS->BeforePost = [](TDataSet*) { Abort(); };
  EXPECT_THROW(DS->Post(), EAbort);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(Name->AsString(), "kept");
  DS->BeforePost = nullptr;
  DS->BeforeDelete = [](TDataSet*) { Abort(); };
  // Succeeds now that BeforePost is cleared, and ends the edit so that Delete starts from browse
  // state.
  DS->Post();
  EXPECT_THROW(DS->Delete(), EAbort);
  EXPECT_EQ(DS->RecordCount(), 2);
}

// The handler picks the outcome of a failed post: daRetry runs it again, daAbort ends in EAbort,
// and daFail lets the database error through. In the last two cases the record stays in edit.
TEST_F(DataSetTest, ErrorEventsRetryAbortOrFail) {
  Fill(2);
  struct Case {
    TDataAction action;
    int failures;
    bool throwsAbort, throwsError;
    TDataSetState after;
  } cases[] = {
      {daRetry, 2, false, false, dsBrowse},
      {daAbort, 1, true, false, dsEdit},
      {daFail, 1, false, true, dsEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    int calls = 0;
    String message;
    DS->OnPostError = [&](TDataSet*, EDatabaseError* e, TDataAction& action) {
      ++calls;
      message = e->Message();
      action = c.action;
    };
    DS->Edit();
    Name->SetAsString("v");
    // With daRetry and two failures, the handler runs twice and the third attempt succeeds.
    DS->FailPosts = c.failures;
    if (c.throwsAbort) EXPECT_THROW(DS->Post(), EAbort);
    else if (c.throwsError) EXPECT_THROW(DS->Post(), EDatabaseError);
    else DS->Post();
    EXPECT_EQ(calls, c.failures);
    EXPECT_EQ(message, "Post failed");
    EXPECT_EQ(DS->State(), c.after);
    DS->FailPosts = 0;
    // Ends the edit left by daAbort and daFail; after a successful retry the dataset is already in
    // browse state.
    DS->Cancel();
  }
  int deleteCalls = 0;
  DS->OnDeleteError = [&](TDataSet*, EDatabaseError*, TDataAction& action) {
    ++deleteCalls;
    action = daRetry;
  };
  // One failure, one call of the handler, then the retried delete takes the two rows down to one.
  DS->FailDeletes = 1;
  DS->Delete();
  EXPECT_EQ(deleteCalls, 1);
  EXPECT_EQ(DS->RecordCount(), 1);
}

// The message names the field by its display label, not its field name. The failed post leaves the
// dataset in insert state, so the missing value can be filled in and posted again.
TEST_F(DataSetTest, RequiredFieldsAreCheckedOnPost) {
  Name->SetRequired(true);
  Name->SetDisplayLabel("Имя");
  DS->Open();
  DS->Append();
  Id->SetAsInteger(1);
  try {
    DS->Post();
    FAIL() << "posted without a required value";
  } catch (EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Имя' must have a value");
  }
  EXPECT_EQ(DS->State(), dsInsert);
  Name->SetAsString("ok");
  DS->Post();
  EXPECT_EQ(DS->RecordCount(), 1);
}

TEST_F(DataSetTest, StateErrorsUseThePlatformTexts) {
  // Returns the text of the database error raised by fn. When nothing is raised it gives "(none)",
  // so a missing error shows up as a failed comparison; other exceptions pass through.
  auto message = [](auto fn) -> String {
    try {
      fn();
    } catch (EDatabaseError& e) {
      return e.Message();
    }
    return "(none)";
  };
  // Has to come before Fill, which opens the dataset.
  EXPECT_EQ(message([&] { DS->Next(); }), "Table: Cannot perform this operation on a closed dataset");
  Fill(1);
  EXPECT_EQ(message([&] { Name->SetAsString("x"); }), "Table: Dataset not in edit or insert mode");
  EXPECT_EQ(message([&] { Id->SetFieldName("other"); }), "Table: Cannot perform this operation on an open dataset");
  EXPECT_EQ(message([&] { DS->FieldByName("nope"); }), "Table: Field 'nope' not found");
  Name->SetReadOnly(true);
  DS->Edit();
  // An error about the field itself names the field and carries no dataset prefix.
  EXPECT_EQ(message([&] { Name->SetAsString("x"); }), "Field 'NAME' cannot be modified");
  DS->Cancel();
  // Set after the field check above, because a read-only dataset refuses Edit before any field can
  // be written.
  DS->ReadOnlyDataSet = true;
  EXPECT_EQ(message([&] { DS->Edit(); }), "Table: Cannot modify a read-only dataset");
}

// ---------------------------------------------------------------------------------------------------
// Fields

TEST_F(DataSetTest, DefaultFieldsComeFromFieldDefsWhenThereAreNoPersistentOnes) {
  // Has field definitions but no fields of its own, so InternalOpen creates the fields from the
  // definitions.
  TArrayDataSet* plain = New<TArrayDataSet>(Owner);
  plain->FieldDefs()->Add("CODE", ftInteger);
  plain->FieldDefs()->Add("TITLE", ftString, 5, true);
  plain->Open();
  ASSERT_EQ(plain->FieldCount(), 2);
  EXPECT_TRUE(plain->DefaultFields());
  // Field names are found regardless of case.
  EXPECT_EQ(plain->FieldByName("title")->ClassName(), "TStringField");
  EXPECT_EQ(plain->FieldByName("TITLE")->Size(), 5);
  EXPECT_TRUE(plain->FieldByName("TITLE")->Required());
  // Field numbers start at 1.
  EXPECT_EQ(plain->FieldByNumber(1)->FieldName(), "CODE");
  // Default fields belong to the dataset, unlike the persistent ones here, which belong to the
  // fixture's Owner.
  EXPECT_EQ(plain->FieldByName("CODE")->Owner(), plain);
  // A string longer than the field is cut: "abcdefgh" with size 5 is stored as "abcde".
  plain->AppendRecord({7, "abcdefgh"});
  EXPECT_EQ(plain->FieldByName("TITLE")->AsString(), "abcde");
  // Closing destroys the default fields, so pointers to them must not be kept past this call.
  plain->Close();
  EXPECT_EQ(plain->FieldCount(), 0);
  std::vector<TField*> list;
  // The result follows the order of the names in the list, not that of the fields, and the blank
  // after the semicolon is skipped.
  DS->GetFieldList(list, "NAME; ID");
  EXPECT_EQ(list, (std::vector<TField*>{Name, Id}));
}

// The calculated field depends on NAME, and the lookup field follows CITY_ID into a second
// dataset, which must be open for the search. Their values live in the calculated area of the
// buffer and are not stored with the row.
TEST_F(DataSetTest, CalculatedAndLookupFields) {
  TArrayDataSet* cities = New<TArrayDataSet>(Owner);
  cities->FieldDefs()->Add("CID", ftInteger);
  cities->FieldDefs()->Add("CITY", ftString, 20);
  cities->Open();
  cities->AppendRecord({1, "Москва"});
  cities->AppendRecord({2, "Казань"});

  auto* cityId = AddField<TIntegerField>("CITY_ID");
  auto* upper = AddField<TStringField>("UPPER", 10, fkCalculated);
  auto* city = AddField<TStringField>("CITY", 20, fkLookup);
  city->SetKeyFields("CITY_ID");
  city->SetLookupDataSet(cities);
  city->SetLookupKeyFields("CID");
  city->SetLookupResultField("CITY");
  int calcRuns = 0;
  // The handler may write to the calculated field because it runs in the calculation state; the
  // same write from browse state raises further down.
  DS->OnCalcFields = [&](TDataSet*) {
    ++calcRuns;
    upper->SetAsString(AnsiUpperCase(Name->AsString()));
  };
  DS->Open();
  EXPECT_GT(DS->CalcFieldsSize(), 0);
  // The values fill ID, NAME and CITY_ID in field order; the calculated and lookup fields are left
  // out. City 2 resolves to "Казань".
  DS->AppendRecord({1, "анна", 2});
  DS->AppendRecord({2, "борис", 1});
  // No city has key 9, so the lookup field becomes null.
  DS->AppendRecord({3, "вера", 9});
  DS->First();
  EXPECT_EQ(upper->AsString(), "АННА");
  EXPECT_EQ(city->AsString(), "Казань");
  DS->Next();
  EXPECT_EQ(city->AsString(), "Москва");
  DS->Next();
  EXPECT_TRUE(city->IsNull());
  // Changing a data field recomputes the calculated area at once.
  DS->Edit();
  // Only growth is required below, so the test does not fix how many recalculations one change
  // causes.
  int before = calcRuns;
  Name->SetAsString("галя");
  cityId->SetAsInteger(1);
  EXPECT_GT(calcRuns, before);
  EXPECT_EQ(upper->AsString(), "ГАЛЯ");
  EXPECT_EQ(city->AsString(), "Москва");
  DS->Post();
  EXPECT_THROW(upper->SetAsString("x"), EDatabaseError);  // calculated fields are not written outside calculation
  // The lookup cache answers from the list it read once.
  city->SetLookupCache(true);
  DS->First();
  EXPECT_EQ(city->AsString(), "Казань");
}

TEST_F(DataSetTest, LocateLookupAndBookmarks) {
  Fill(5);
  // The stored name is "row3", so it is found only when case is ignored; the same search without
  // the option fails below.
  EXPECT_TRUE(DS->Locate("NAME", "ROW3", TLocateOptions{loCaseInsensitive}));
  EXPECT_EQ(Id->AsInteger(), 3);
  EXPECT_FALSE(DS->Locate("NAME", "ROW3", TLocateOptions()));
  // All five names start with "row", so the first row wins.
  EXPECT_TRUE(DS->Locate("NAME", "row", TLocateOptions{loPartialKey}));
  EXPECT_EQ(Id->AsInteger(), 1);
  // Lookup returns the value without moving the current record.
  EXPECT_EQ(DS->Lookup("ID", 4, "NAME").AsString(), "row4");
  EXPECT_TRUE(VarIsNull(DS->Lookup("ID", 44, "NAME")));
  // Two key fields take an array of two values, and several result fields come back as an array in
  // the order asked for, so index 1 is ID.
  Variant both = DS->Lookup("ID;NAME", VarArrayOf({5, "row5"}), "NAME;ID");
  EXPECT_EQ(Variant(both[1]).AsInteger(), 5);

  DS->MoveBy(3);
  TBookmarkStr mark = DS->Bookmark();
  TBookmark bm = DS->GetBookmark();
  // The bookmark is the 4-byte row id.
  EXPECT_EQ(mark.size(), 4u);
  DS->First();
  DS->Insert();
  Id->SetAsInteger(100);
  // The new first row shifts row 4 from index 3 to index 4. Both bookmarks must still find it,
  // which a stored position would not.
  DS->Post();
  DS->SetBookmark(mark);
  EXPECT_EQ(Id->AsInteger(), 4);
  DS->First();
  DS->GotoBookmark(bm);
  EXPECT_EQ(Id->AsInteger(), 4);
}

// In the handler, Id reads the record under test, not the current one: GetRecord fills the buffer
// and Slot directs field reads to it while filtering.
TEST_F(DataSetTest, FilterRecordEventHidesRecords) {
  Fill(6);
  DS->SetOnFilterRecord([&](TDataSet*, bool& accept) { accept = Id->AsInteger() % 2 == 0; });
  DS->SetFiltered(true);
  DS->First();
  EXPECT_EQ(Ids(), (std::vector<int>{2, 4, 6}));
}

// OnValidate sees the new value before it is stored. Raising there keeps the old value and stops
// OnChange, so the log has no change entry for "bad".
TEST_F(DataSetTest, FieldValidationAndChangeEvents) {
  Fill(1);
  Log seen;
  Name->OnValidate = [&](TField* f) {
    seen.push_back("validate:" + f->AsString());
    if (f->AsString() == "bad") DatabaseError("rejected");
  };
  Name->OnChange = [&](TField* f) { seen.push_back("change:" + f->AsString()); };
  DS->Edit();
  Name->SetAsString("good");
  EXPECT_THROW(Name->SetAsString("bad"), EDatabaseError);
  EXPECT_EQ(Name->AsString(), "good");
  EXPECT_EQ(seen, (Log{"validate:good", "change:good", "validate:bad"}));
  DS->Cancel();
}

// Link->Edit reports by its result whether editing began: it refuses when AutoEdit is off or the
// link is read-only, without raising.
TEST_F(DataSetTest, DataSourceAutoEditAndDataChange) {
  Fill(2);
  Attach();
  std::vector<String> changes;
  Source->OnDataChange = [&](TObject*, TField* f) { changes.push_back(f ? f->FieldName() : String("nil")); };
  Source->SetAutoEdit(false);
  EXPECT_FALSE(Link->Edit());
  EXPECT_EQ(DS->State(), dsBrowse);
  Source->SetAutoEdit(true);
  EXPECT_TRUE(Link->Edit());
  EXPECT_EQ(DS->State(), dsEdit);
  Name->SetAsString("z");
  DS->Post();
  // The first nil comes from entering edit, NAME from the field change and the last nil from the
  // post.
  EXPECT_EQ(changes, (std::vector<String>{"nil", "NAME", "nil"}));
  Link->SetReadOnly(true);
  EXPECT_FALSE(Link->Edit());
  // Disabling the source makes its links inactive although the dataset stays open.
  Source->SetEnabled(false);
  EXPECT_FALSE(Link->Active());
  Source->SetEnabled(true);
  EXPECT_TRUE(Link->Active());
}

// Reading row by row sends the link nothing while the block read lasts; ending it sends a single
// DataSetChanged.
TEST_F(DataSetTest, BlockReadKeepsControlsQuietUntilItEnds) {
  Fill(4);
  Attach();
  L.clear();
  DS->SetBlockReadSize(10);
  EXPECT_EQ(DS->State(), dsBlockRead);
  int sum = 0;
  for (DS->First(); !DS->Eof(); DS->Next()) sum += Id->AsInteger();
  // The IDs 1 to 4 add up to 10, so no row was skipped or read twice.
  EXPECT_EQ(sum, 10);
  EXPECT_TRUE(L.empty());
  DS->SetBlockReadSize(0);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(L, (Log{"DataSetChanged"}));
}

// Edits near the edges of a five-row window must keep the window, the cursor and the stored order
// in step.
TEST_F(DataSetTest, EditingWithAWideBufferRing) {
  Fill(8);
  Attach();
  Link->SetBufferCount(5);
  DS->MoveBy(6);  // record 7, near the end of the window
  // Puts 70 before row 7, so the order becomes 1 to 6, 70, 7, 8.
  DS->Insert();
  Id->SetAsInteger(70);
  EXPECT_EQ(Link->RecordCount(), 5);
  DS->Post();
  EXPECT_EQ(Id->AsInteger(), 70);
  // Steps back to 6; the two moves forward then pass 70 and land on 7.
  DS->Prior();
  EXPECT_EQ(Id->AsInteger(), 6);
  DS->Next();
  DS->Next();
  EXPECT_EQ(Id->AsInteger(), 7);
  // Three back from 7 passes 70 and 6 and ends on 5.
  DS->MoveBy(-3);
  DS->Insert();
  // Cancelling the insert returns to the record that was current before it.
  DS->Cancel();
  EXPECT_EQ(Id->AsInteger(), 5);
  DS->Last();
  DS->Append();
  Id->SetAsInteger(90);
  DS->Post();
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 70, 7, 8, 90}));
  // Ids walked all rows and came back to the appended record.
  EXPECT_EQ(Id->AsInteger(), 90);
  EXPECT_TRUE(DS->Locate("ID", 3, TLocateOptions()));
  EXPECT_EQ(Id->AsInteger(), 3);
  EXPECT_EQ(Link->ActiveRecord(), 2);  // centred in the window
}

}  // namespace
