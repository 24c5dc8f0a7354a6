// Refresh re-reads the current record only; CloseOpen reads every row anew and keeps the field objects.
#include "DataSetServicesSupport.h"

namespace {

using dss::ServicesTest;

TEST_F(ServicesTest, RefreshRereadsOnlyTheCurrentRecordAndKeepsPendingCachedChanges) {
  auto* ds = NewDataSet<TFIBDataSet>();
  ds->SetCachedUpdates(true);
  ds->Open();
  ds->FetchAll();  // the rows outlive the hard commit below
  // A pending change in the second row.
  ds->Next();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("pending");
  ds->Post();
  ASSERT_TRUE(ds->HasPendingChanges());
  // Another transaction changes the first and the third row.
  TFIBTransaction* other = NewTransaction();
  other->StartTransaction();
  Exec("UPDATE T SET NAME = 'new' || ID WHERE ID IN (1, 3)", other);
  other->Commit();
  TR->Commit();
  TR->StartTransaction();

  ds->First();
  ds->Refresh();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "new1");
  EXPECT_EQ(ds->RecNo(), 1);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "pending");
  EXPECT_TRUE(ds->HasPendingChanges());
  ds->Next();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "row3");  // not the current record: not re-read
  ds->CancelUpdates();
  ds->Close();
}

// A record the refresh statement no longer finds leaves the cache with poRefreshDeletedRecord, with the
// after-refresh event; without the option it stays as it was.
TEST_F(ServicesTest, ARefreshThatFindsNoRowRemovesTheRecordOnlyWhenAsked) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "poRefreshDeletedRecord" : "default options");
    auto* ds = NewDataSet<TFIBDataSet>();
    TpZAZDsOptions options = ds->Options();
    if (remove) options.Include(poRefreshDeletedRecord);
    ds->SetOptions(options);
    int32_t afterRefresh = 0;
    ds->AfterRefresh = TDataSetNotifyEvent([&](TDataSet*) { ++afterRefresh; });
    ds->Open();
    ds->FetchAll();
    ASSERT_TRUE(ds->Locate("ID", Variant(3), {}));
    Exec("DELETE FROM T WHERE ID = 3");
    ds->Refresh();
    EXPECT_EQ(ds->RecordCount(), remove ? 4 : 5);
    EXPECT_EQ(afterRefresh, 1);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger() == 3, !remove);
    EXPECT_EQ(ds->Locate("ID", Variant(3), {}), !remove);
    if (!remove) {
      EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "row3");
    }
    ds->Close();
    TR->Rollback();
    TR->StartTransaction();
  }
}

TEST_F(ServicesTest, CloseOpenReadsEveryRowAndKeepsTheFieldObjects) {
  auto* ds = NewDataSet<TFIBDataSet>();
  ds->Open();
  TField* name = ds->FieldByName("NAME");
  Exec("UPDATE T SET NAME = 'new' || ID WHERE ID IN (1, 3)");
  Exec("INSERT INTO T (ID, NAME, QTY) VALUES (6, 'row6', 6)");
  ds->CloseOpen(true);
  EXPECT_EQ(ds->FieldByName("NAME"), name);
  EXPECT_EQ(ds->RecordCount(), 6);
  ds->First();
  EXPECT_EQ(name->AsString(), "new1");
  ds->SetRecNo(3);
  EXPECT_EQ(name->AsString(), "new3");
  // Default fields are still the dataset's own: a plain close drops them.
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 0);
}

}  // namespace

namespace {

TEST_F(ServicesTest, FullRefreshReadsEveryRowAndStaysOnTheSameRecord) {
  auto* ds = NewDataSet<TFIBDataSet>();
  ds->Open();
  ds->SetRecNo(3);
  // Rows before it appear and its own values change on the server.
  Exec("INSERT INTO T (ID, NAME, QTY) VALUES (0, 'row0', 0)");
  Exec("UPDATE T SET NAME = 'moved' WHERE ID = 3");
  ds->FullRefresh();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "moved");
  EXPECT_EQ(ds->RecNo(), 4);
  // By named key fields.
  ds->SetRecNo(5);
  Exec("DELETE FROM T WHERE ID = 0");
  ds->ReopenKeepingPosition("ID");
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(ds->RecNo(), 4);
}

}  // namespace

namespace {

std::vector<int32_t> ShownIds(TDataSet* ds) {
  std::vector<int32_t> ids;
  ds->First();
  for (; !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("ID")->AsInteger());
  return ids;
}

// A row taken out of the cache leaves the view for good, the server keeps it, and the next row (the one
// before it at the end) becomes current.
TEST_F(ServicesTest, RemoveCurrentFromCacheHidesTheCurrentRowOnly) {
  struct Case {
    int32_t id;         // the row removed
    int32_t currentId;  // the current row afterwards
    int32_t recNo;
  };
  for (const Case c : {Case{2, 3, 2}, Case{1, 2, 1}, Case{5, 4, 4}}) {
    SCOPED_TRACE(c.id);
    auto* ds = NewDataSet();
    ds->Open();
    ds->FetchAll();  // RecordCount counts the fetched rows
    ASSERT_TRUE(ds->Locate("ID", Variant(c.id), {}));
    ds->RemoveCurrentFromCache();
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->HiddenCount(), 1);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), c.currentId);
    EXPECT_EQ(ds->RecNo(), c.recNo);
    std::vector<int32_t> expected{1, 2, 3, 4, 5};
    expected.erase(expected.begin() + (c.id - 1));
    EXPECT_EQ(ShownIds(ds), expected);
    ds->Last();
    for (; !ds->Bof(); ds->Prior()) EXPECT_NE(ds->FieldByName("ID")->AsInteger(), c.id);
    EXPECT_FALSE(ds->Locate("ID", Variant(c.id), {}));
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->HiddenCount(), 1);
    EXPECT_EQ(Committed("SELECT COUNT(*) FROM T WHERE ID = " + std::to_string(c.id)).AsInteger(), 1);
    ds->Close();
  }
  // Rows removed one after another; an empty dataset has nothing to remove.
  auto* ds = NewDataSet();
  ds->Open();
  for (int i = 0; i < 5; ++i) ds->RemoveCurrentFromCache();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(ds->HiddenCount(), 5);
  ds->RemoveCurrentFromCache();
  EXPECT_EQ(ds->HiddenCount(), 5);
  EXPECT_FALSE(ds->ControlsDisabled());
  // Nor has a view the filter emptied, whatever row its buffers held last.
  ds->Close();
  ds->Open();
  ds->FetchAll();
  ds->SetRecNo(3);
  ds->SetFilterText("ID > 100");
  ds->SetFiltered(true);
  ASSERT_TRUE(ds->IsEmpty());
  ds->RemoveCurrentFromCache();
  ds->SetFiltered(false);
  EXPECT_EQ(ds->HiddenCount(), 0);
  EXPECT_EQ(ShownIds(ds), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

// A removed row shown by UpdateRecordTypes stays counted: RecordCount never loses a row the view still
// shows.
TEST_F(ServicesTest, RemoveCurrentFromCacheCountsOnlyRowsItHides) {
  auto* ds = NewDataSet();
  ds->SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted, cusDeletedApplied});
  ds->Open();
  ds->FetchAll();
  ds->First();
  ds->Next();
  ds->RemoveCurrentFromCache();
  EXPECT_EQ(ds->HiddenCount(), 0);
  EXPECT_EQ(ds->RecordCount(), 5);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(ds->UpdateStatus(), usDeleted);
  ds->SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted});
  EXPECT_EQ(ds->HiddenCount(), 1);
  EXPECT_EQ(ShownIds(ds), (std::vector<int32_t>{1, 3, 4, 5}));
}

// Refused, with the cache as it was, where there is no shown cached row to take out.
TEST_F(ServicesTest, RemoveCurrentFromCacheIsRefusedWithoutABrowsedCachedRow) {
  struct Case {
    const char* name;
    std::function<void(TFIBCustomDataSet*)> prepare;
    const char* message;  // %s: the dataset's name
  };
  const Case cases[] = {
      {"closed", [](TFIBCustomDataSet*) {}, "Can't  do delete from cache  because %s dataset closed."},
      {"editing",
       [](TFIBCustomDataSet* ds) {
         ds->Open();
         ds->Edit();
       },
       "Can't  do delete from cache  because %s dataset is not in browse mode."},
      {"inserting",
       [](TFIBCustomDataSet* ds) {
         ds->Open();
         ds->Insert();
       },
       "Can't  do delete from cache  because %s dataset is not in browse mode."},
      {"unidirectional",
       [](TFIBCustomDataSet* ds) {
         ds->SetUniDirectional(true);
         ds->Open();
       },
       "Data set is uni-directional."},
      {"limited cache",
       [](TFIBCustomDataSet* ds) {
         ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
         ds->Open();
       },
       "Can't  do delete from cache  because %s dataset uses the limited cache."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* ds = NewDataSet();
    c.prepare(ds);
    const int32_t count = ds->Active() ? ds->RecordCount() : 0;
    try {
      ds->RemoveCurrentFromCache();
      ADD_FAILURE() << "removed";
    } catch (const EFIBClientError& e) {
      EXPECT_EQ(e.Message(), Format(c.message, {ds->Name()}));
    }
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(ds->HiddenCount(), 0);
    if (ds->Active()) {
      EXPECT_EQ(ds->RecordCount(), count);
      ds->Cancel();
      EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1);
    }
    ds->Close();
  }
}

// A failure while the view is re-read after the removal still gives the controls back.
TEST_F(ServicesTest, RemoveCurrentFromCacheEnablesTheControlsWhenItFails) {
  auto* ds = NewDataSet();
  bool fail = false;
  ds->SetOnFilterRecord(TFilterRecordEvent([&](TDataSet*, bool&) {
    if (fail) throw EDatabaseError("filter failed");
  }));
  ds->SetFiltered(true);
  ds->Open();
  fail = true;
  EXPECT_THROW(ds->RemoveCurrentFromCache(), EDatabaseError);
  EXPECT_FALSE(ds->ControlsDisabled());
  fail = false;
  EXPECT_EQ(ShownIds(ds), (std::vector<int32_t>{2, 3, 4, 5}));
}

}  // namespace
