// The limited-buffer cache model, the unidirectional ring and the fetch events of the SQL dataset,
// against one embedded database shared by the suite: 10,000 rows with the even keys 2 .. 20000.
#include <gtest/gtest.h>

#include <memory>

#include "MutationLoop.h"
#include "ScratchDatabase.h"
#include "datasets/ZAZCacheManage.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/SqlTxtRtns.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDataInfo.h"
#include "rtl/Filer.h"
#include "rtl/StringLists.h"

namespace {

// Has to agree with the 10000 written in the EXECUTE BLOCK below. Keys are twice the row's place,
// so the last one is 20000.
constexpr int32_t RowCount = 10000;

// The database and its rows are made once for the suite. Each test works in its own transaction,
// which TearDown rolls back, so tests may change rows freely but must not commit.
class LimitedCacheTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Dir = new scratch::Folder("vorn-datasets-limited");
    const String path = Dir->File("l.fdb");
    scratch::CreateDatabase(path);
    DB = New<TFIBDatabase>(nullptr);
    DB->SetName("DB1");
    scratch::Configure(DB, path);
    TR = New<TFIBTransaction>(nullptr);
    TR->SetDefaultDatabase(DB);
    DB->Open();
    TR->StartTransaction();
    scratch::Exec(DB, TR, "CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), GRP INTEGER)");
    // Walking back from the end reads the keys in descending order: an index of its own serves it.
    scratch::Exec(DB, TR, "CREATE DESCENDING INDEX L_ID_DESC ON L (ID)");
    // Commits the table and its index before the block that fills the table is prepared.
    TR->Commit();
    TR->StartTransaction();
    scratch::Exec(DB, TR,
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10000) DO BEGIN "
                  "INSERT INTO L VALUES (:I * 2, 'N' || :I, MOD(:I, 7)); I = I + 1; END END");
    TR->Commit();
  }

  static void TearDownTestSuite() {
    // Drops the table information kept for this database while DB is still a valid object; the
    // transaction is then freed before the connection it uses.
    ListTableInfo()->RemoveDatabase(DB);
    TR->Free();
    DB->Close();
    DB->Free();
    delete Dir;
  }

  void SetUp() override { TR->StartTransaction(); }

  void TearDown() override {
    // Datasets go first, while their transaction and connection still exist. This also runs after
    // a failed ASSERT, so tests need not free what NewDataSet gave them.
    for (TFIBCustomDataSet* ds : FDataSets) ds->Free();
    // Every change a test makes is undone for the next one.
    if (TR->InTransaction()) TR->Rollback();
  }

  void Exec(const String& sql) { scratch::Exec(DB, TR, sql); }

  // Makes a closed dataset that TearDown frees. The key is looked up by OLD_ID and written from
  // ID, so a post may change the key of a row.
  TpZAZDataSet* NewDataSet(const String& select, bool limited = false, int32_t chunks = 100) {
    auto* ds = New<TpZAZDataSet>(nullptr);
    ds->SetName("ds" + std::to_string(FDataSets.size() + 1));
    FDataSets.push_back(ds);
    ds->SetDatabase(DB);
    ds->SetTransaction(TR);
    ds->SelectSQL()->SetText(select);
    ds->UpdateSQL()->SetText("UPDATE L SET NAME = ?NAME, ID = ?ID WHERE ID = ?OLD_ID");
    ds->InsertSQL()->SetText("INSERT INTO L (ID, NAME, GRP) VALUES (?ID, ?NAME, ?GRP)");
    ds->DeleteSQL()->SetText("DELETE FROM L WHERE ID = ?OLD_ID");
    ds->RefreshSQL()->SetText("SELECT ID, NAME, GRP FROM L WHERE ID = ?OLD_ID");
    ds->SetBufferChunks(chunks);
    // Comes after the select, because outside of loading the limited model is refused for a select
    // without a usable order. Chunks below 100 are raised to 100 at this point.
    if (limited) ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
    return ds;
  }

  TpZAZDataSet* OpenLimited(const String& select = "SELECT ID, NAME, GRP FROM L ORDER BY ID") {
    auto* ds = NewDataSet(select, true);
    ds->Open();
    return ds;
  }

  static int32_t Id(TDataSet* ds) { return ds->FieldByName("ID")->AsInteger(); }
  // Both indexes are inclusive, so 0 to 99 is 100 rows; a negative first index means an empty
  // window.
  static int32_t WindowSize(TFIBCustomDataSet* ds) {
    const TCacheWindow* w = ds->CacheWindow();
    return w->FirstIndex < 0 ? 0 : w->LastIndex - w->FirstIndex + 1;
  }

  static scratch::Folder* Dir;
  static TFIBDatabase* DB;
  static TFIBTransaction* TR;
  // The datasets have no owner, so this list is what keeps them from leaking.
  std::vector<TFIBCustomDataSet*> FDataSets;
};

scratch::Folder* LimitedCacheTest::Dir = nullptr;
TFIBDatabase* LimitedCacheTest::DB = nullptr;
TFIBTransaction* LimitedCacheTest::TR = nullptr;

// --- options --------------------------------------------------------------------------------------------

TEST_F(LimitedCacheTest, BufferChunksFollowTheRulesOfTheModel) {
  // The standard model ends at 32 for zero and negative counts and takes 50 as given. The limited
  // model has a floor of 100: 50 and 0 become 100, while 250 stays.
  const struct {
    bool limited;
    int32_t set;
    int32_t expected;
  } cases[] = {{false, 0, 32}, {false, -5, 32}, {false, 50, 50}, {true, 50, 100}, {true, 0, 100}, {true, 250, 250}};
  for (const auto& c : cases) {
    auto* ds = NewDataSet("SELECT ID FROM L ORDER BY ID", c.limited, 32);
    ds->SetBufferChunks(c.set);
    EXPECT_EQ(ds->BufferChunks(), c.expected) << c.limited << " " << c.set;
  }
  // Choosing the limited model raises a standard ring of 32 to 100; going back frees the window.
  auto* ds = NewDataSet("SELECT ID FROM L ORDER BY ID", false, 32);
  ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
  EXPECT_EQ(ds->BufferChunks(), 100);
  // The window exists just while the limited model is chosen, so callers must expect null in the
  // standard one.
  EXPECT_NE(ds->CacheWindow(), nullptr);
  ds->CacheModelOptions()->SetCacheModelKind(cmkStandard);
  EXPECT_EQ(ds->CacheWindow(), nullptr);
}

TEST_F(LimitedCacheTest, ACacheTheMachineCannotHoldIsRefusedWhenOpening) {
  // Stored rings too large for a block, in either model: 2^31 - 1 rows, and a count whose block taken in
  // 32 bits would wrap to a few rows' worth (so that only the refusal, not a broken block, can stop it).
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited);
    auto* ds = NewDataSet("SELECT ID, NAME, GRP FROM L ORDER BY ID", limited);
    // A first open with a small ring is needed to learn the row size, which depends on the fields
    // selected.
    ds->SetBufferChunks(100);
    ds->Open();
    ASSERT_NE(ds->RecordsCache(), nullptr);
    const int64_t rowSize = ds->RecordsCache()->RowSize();
    ds->Close();
    // Rounds 2^32 / rowSize up and adds 64 rows. With rows of 100 bytes that is 42949673 + 64 =
    // 42949737 rows, or 4294973700 bytes, which cut to 32 bits would be 6404: room for 64 rows.
    const int64_t wrapping = ((int64_t{1} << 32) + rowSize - 1) / rowSize + 64;
    // SetBufferChunks takes 32 bits, so the count itself must fit although its byte size does not.
    ASSERT_LT(wrapping, INT32_MAX);
    for (const int64_t chunks : {wrapping, int64_t{INT32_MAX}}) {
      SCOPED_TRACE(chunks);
      ds->SetBufferChunks(static_cast<int32_t>(chunks));
      EXPECT_EQ(ds->BufferChunks(), chunks);
      try {
        ds->Open();
        ADD_FAILURE() << "opened";
      } catch (const EMemManagerError& e) {
        EXPECT_EQ(e.Message(), "Records cache too large: a block of " + IntToStr(chunks) + " rows of " +
                                   IntToStr(rowSize) + " bytes needs " + IntToStr(chunks * rowSize) + " bytes");
      }
      // A refused open must leave the dataset closed and usable, since the next round sets another
      // ring size and an open dataset does not accept that.
      EXPECT_FALSE(ds->Active());
      ds->Close();
    }
    // A ring the machine holds opens the same dataset.
    ds->SetBufferChunks(100);
    ds->Open();
    EXPECT_EQ(Id(ds), 2);
    ds->Close();
  }
}

TEST_F(LimitedCacheTest, OptionsTravelInFormResources) {
  // Built without NewDataSet because no select may be set yet; it is still listed so that TearDown
  // frees it.
  auto* ds = New<TpZAZDataSet>(nullptr);
  FDataSets.push_back(ds);
  // While loading the model is taken as given: the select is not known yet.
  ReadComponentFromText(
      "object qLimited: TpZAZDataSet\n"
      "  CacheModelOptions.CacheModelKind = cmkLimitedBufferSize\n"
      "  CacheModelOptions.PlanForDescSQLs = 'PLAN (L ORDER L_ID_DESC)'\n"
      "  BufferChunks = 50\n"
      "end\n",
      ds);
  EXPECT_EQ(ds->CacheModelOptions()->CacheModelKind(), cmkLimitedBufferSize);
  // The stored 50 arrives after the model and is raised to the model's floor. Reading accepts the
  // plain BufferChunks name, while writing puts it under CacheModelOptions.
  EXPECT_EQ(ds->BufferChunks(), 100);
  const String text = ComponentToText(ds);
  EXPECT_NE(text.find("CacheModelOptions.CacheModelKind = cmkLimitedBufferSize"), String::npos) << text;
  EXPECT_NE(text.find("CacheModelOptions.BufferChunks = 100"), String::npos) << text;
  // The plan goes to the two statements that read backwards.
  ds->SetDatabase(DB);
  ds->SetTransaction(TR);
  ds->SelectSQL()->SetText("SELECT ID, NAME FROM L ORDER BY ID");
  ds->Open();
  for (const char* name : {"SelectDescQuery", "SelectPartDescQuery"}) {
    // The dataset creates its paging queries as components of its own, so they can be found by
    // name once it is open.
    auto* q = static_cast<TFIBQuery*>(ds->FindComponent(name));
    ASSERT_NE(q, nullptr) << name;
    EXPECT_NE(q->SQL()->Text().find("PLAN (L ORDER L_ID_DESC)"), String::npos) << q->SQL()->Text();
  }
  // Runs the descending statement for real, so the server has to accept the plan as well.
  ds->Last();
  EXPECT_EQ(Id(ds), 20000);
}

TEST_F(LimitedCacheTest, TheLimitedModelIsRefusedWhereItCannotWork) {
  // The first select has no order to page by. The second already uses NEW_ID, the parameter name
  // the paging statements need for the key at the window's edge.
  const char* const selects[] = {"SELECT ID FROM L", "SELECT ID FROM L WHERE ID > ?NEW_ID ORDER BY ID"};
  for (const char* select : selects) {
    auto* ds = NewDataSet(select);
    try {
      ds->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
      ADD_FAILURE() << select;
    } catch (const EFIBClientError& e) {
      EXPECT_NE(e.Message().find("Can't use limited cache"), String::npos);
    }
    // A refusal leaves the former model in place and not a half-made switch.
    EXPECT_EQ(ds->CacheModelOptions()->CacheModelKind(), cmkStandard);
  }
  auto* cached = NewDataSet("SELECT ID FROM L ORDER BY ID");
  cached->SetCachedUpdates(true);
  EXPECT_THROW(cached->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize), EFIBClientError);
  // An open dataset keeps its model and ring size.
  auto* open = OpenLimited();
  // Both settings shape the cache that holds the rows, so they can change just while the dataset
  // is closed.
  EXPECT_THROW(open->CacheModelOptions()->SetCacheModelKind(cmkStandard), EDatabaseError);
  EXPECT_THROW(open->SetBufferChunks(500), EDatabaseError);
  // An order field the select does not return cannot page.
  auto* bad = NewDataSet("SELECT ID, NAME FROM L ORDER BY GRP, ID", true);
  // Choosing the model was accepted; the refusal comes on opening. The next page starts from the
  // order values of a row held, and GRP is not among this select's fields.
  try {
    bad->Open();
    ADD_FAILURE();
  } catch (const EFIBError& e) {
    EXPECT_NE(e.Message().find("Field GRP use in order, but not presented"), String::npos) << e.Message();
  }
}

// The limited model keeps only a window of rows: cached updates are refused whichever is chosen first, with
// the text that names what the model needs. A stream takes both as stored.
TEST_F(LimitedCacheTest, CachedUpdatesAreRefusedInTheLimitedModel) {
  auto* ds = NewDataSet("SELECT ID FROM L ORDER BY ID", true);
  try {
    ds->SetCachedUpdates(true);
    ADD_FAILURE() << "CachedUpdates switched on in the limited model";
  } catch (const EFIBClientError& e) {
    // Position 0: the message starts with the dataset's name, which tells the user which dataset
    // is meant.
    EXPECT_EQ(e.Message().find(ds->Name() + ". Can't use limited cache"), 0u) << e.Message();
    EXPECT_NE(e.Message().find("CachedUpdates must be False"), String::npos) << e.Message();
  }
  // The refused switch stays off, and the dataset opens in the limited model as before.
  EXPECT_FALSE(ds->CachedUpdates());
  ds->Open();
  EXPECT_EQ(Id(ds), 2);
  ds->Close();
  // Back in the standard model the switch is taken.
  ds->CacheModelOptions()->SetCacheModelKind(cmkStandard);
  ds->SetCachedUpdates(true);
  EXPECT_TRUE(ds->CachedUpdates());

  auto* read = NewDataSet("SELECT ID FROM L ORDER BY ID");
  ReadComponentFromText(
      "object qStored: TpZAZDataSet\n"
      "  CacheModelOptions.CacheModelKind = cmkLimitedBufferSize\n"
      "  CachedUpdates = True\n"
      "end\n",
      read);
  // The same pair set from code raises, whichever comes first; while a stream is read neither
  // setter does.
  EXPECT_TRUE(read->CachedUpdates());
  EXPECT_EQ(read->CacheModelOptions()->CacheModelKind(), cmkLimitedBufferSize);
}

// --- scrolling --------------------------------------------------------------------------------------------

TEST_F(LimitedCacheTest, ScrollsTenThousandRowsBothWaysWithinTheWindow) {
  auto* ds = OpenLimited();
  int32_t seen = 0, widest = 0;
  for (; !ds->Eof(); ds->Next()) {
    ++seen;
    // ASSERT and not EXPECT, so that one lost row does not report thousands of failures after it.
    ASSERT_EQ(Id(ds), seen * 2);
    widest = std::max(widest, WindowSize(ds));
  }
  EXPECT_EQ(seen, RowCount);
  EXPECT_EQ(widest, 100);
  // In this model the count covers the rows held, not the 10,000 scrolled over, so it must not be
  // used as the size of the result.
  EXPECT_LE(ds->RecordCount(), 100);
  EXPECT_LE(ds->RecordsCache()->RowCount(), 100);
  // The window is full and stands at the end, so the first rows were dropped and its start is no
  // longer the start of the data.
  EXPECT_FALSE(ds->CacheWindow()->BofReached);
  EXPECT_EQ(ds->CacheWindow()->LastIndex - ds->CacheWindow()->FirstIndex, 99);
  // Eof leaves the cursor on the last row, so the way back begins at 20000. Counting seen down to
  // 0 shows that each row was met once; the Prior that sets Bof does not move, hence key 2
  // afterwards.
  for (int32_t expected = RowCount * 2; !ds->Bof(); ds->Prior(), expected -= 2) {
    ASSERT_EQ(Id(ds), expected);
    ASSERT_LE(WindowSize(ds), 100);
    --seen;
  }
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(Id(ds), 2);
  EXPECT_TRUE(ds->CacheWindow()->BofReached);
}

TEST_F(LimitedCacheTest, LastReadsTheEndBackwardsAndFirstStartsAgain) {
  auto* ds = OpenLimited();
  ds->Last();
  EXPECT_EQ(Id(ds), 20000);
  // The window now holds the last 100 keys, 19802 to 20000, read through the descending statement.
  EXPECT_EQ(WindowSize(ds), 100);
  EXPECT_TRUE(ds->CacheWindow()->EofReached);
  // Past the window's start the rows before its first key come from the server; the end leaves.
  for (int32_t i = 0; i < 150; ++i) ds->Prior();
  // 150 steps of 2 from 20000 give 19700, below the 19802 the window started with, so rows had to
  // be fetched in front and others dropped at the end.
  EXPECT_EQ(Id(ds), 20000 - 300);
  EXPECT_LE(WindowSize(ds), 100);
  EXPECT_FALSE(ds->CacheWindow()->EofReached);
  // 149 steps from 19700 reach 19998. One more Next gives the last row and the one after it sets
  // Eof, so the dropped end has been read again.
  for (int32_t i = 0; i < 149; ++i) ds->Next();
  EXPECT_EQ(Id(ds), 19998);
  ds->Next();
  ds->Next();
  EXPECT_TRUE(ds->Eof());
  ds->First();
  EXPECT_EQ(Id(ds), 2);
  // First goes back to the main select, whatever paging statement served the rows before it.
  EXPECT_EQ(ds->ActiveSelect(), ds->QSelect());

  auto* small = OpenLimited("SELECT ID, NAME, GRP FROM L WHERE ID <= 60 ORDER BY ID");
  small->Last();
  EXPECT_EQ(Id(small), 60);
  // Keys 2 to 60 are 30 rows: a result smaller than the window is held whole.
  EXPECT_EQ(WindowSize(small), 30);
  EXPECT_TRUE(small->CacheWindow()->EofReached);
  small->First();
  EXPECT_EQ(Id(small), 2);
}

TEST_F(LimitedCacheTest, ADescendingOrderPagesTheOtherWay) {
  auto* ds = OpenLimited("SELECT ID, NAME, GRP FROM L ORDER BY ID DESC");
  auto* part = static_cast<TFIBQuery*>(ds->FindComponent("SelectPartQuery"));
  auto* partDesc = static_cast<TFIBQuery*>(ds->FindComponent("SelectPartDescQuery"));
  ASSERT_NE(part, nullptr);
  // The comparison follows the order: with DESC the rows ahead have smaller keys and those behind
  // have larger ones.
  EXPECT_NE(part->SQL()->Text().find("<?NEW_ID"), String::npos) << part->SQL()->Text();
  EXPECT_NE(partDesc->SQL()->Text().find(">?NEW_ID"), String::npos) << partDesc->SQL()->Text();
  // 249 steps down give 19502 and 200 back up give 19902. Both ways are longer than the window, so
  // each paging statement is used.
  for (int32_t i = 0; i < 249; ++i) ds->Next();
  EXPECT_EQ(Id(ds), 20000 - 249 * 2);
  for (int32_t i = 0; i < 200; ++i) ds->Prior();
  EXPECT_EQ(Id(ds), 20000 - 49 * 2);
  EXPECT_LE(WindowSize(ds), 100);
}

// --- locate, bookmarks, lookup ------------------------------------------------------------------------------

TEST_F(LimitedCacheTest, LocateOnTheServerCentresTheWindowOnTheRow) {
  auto* ds = OpenLimited();
  ASSERT_TRUE(ds->Locate("ID", 10000, {}));
  EXPECT_EQ(Id(ds), 10000);
  const TCacheWindow* w = ds->CacheWindow();
  // RecNo counts from 1 and the window from 0, hence the - 1. Fifty rows stand before the one
  // found; with 99 held, 48 follow it.
  EXPECT_EQ(ds->RecNo() - 1 - w->FirstIndex, 50);
  EXPECT_EQ(WindowSize(ds), 99);
  // The window moves on from there in both directions.
  for (int32_t i = 0; i < 80; ++i) ds->Prior();
  // 80 steps back are more than the 50 rows held before it, and the 200 forward from 9840 to 10240
  // also leave the window, so both edges are fetched anew.
  EXPECT_EQ(Id(ds), 10000 - 160);
  for (int32_t i = 0; i < 200; ++i) ds->Next();
  EXPECT_EQ(Id(ds), 10000 + 240);
  EXPECT_LE(WindowSize(ds), 100);

  // Works on a field outside the order as well. N7 has key 14, so just six rows can stand before
  // it and the window cannot be centred.
  ASSERT_TRUE(ds->Locate("NAME", "N7", {}));
  EXPECT_EQ(Id(ds), 14);
  ds->Prior();
  EXPECT_EQ(Id(ds), 12);
  // A key that is not there leaves the position.
  EXPECT_FALSE(ds->Locate("ID", 10001, {}));
  EXPECT_EQ(Id(ds), 12);
  // No field to search by is an error and not a search that finds nothing.
  EXPECT_THROW(ds->LocateOnServer("", 1, {}), EFIBClientError);
}

TEST_F(LimitedCacheTest, ABookmarkOutsideTheWindowIsFoundThroughTheServer) {
  auto* ds = OpenLimited();
  for (int32_t i = 0; i < 9; ++i) ds->Next();
  ASSERT_EQ(Id(ds), 20);
  const TBookmark bookmark = ds->GetBookmark();
  // Moves the window far from key 20, so the bookmark's row has to be fetched again.
  ASSERT_TRUE(ds->Locate("ID", 16000, {}));
  ASSERT_TRUE(ds->BookmarkValid(bookmark));
  ds->GotoBookmark(bookmark);
  EXPECT_EQ(Id(ds), 20);
  ds->Prior();
  EXPECT_EQ(Id(ds), 18);
  // One the window holds is found there.
  ds->Next();
  ds->Next();
  // The two steps went from 18 to 22, so the bookmark has to lead back to 20.
  ds->GotoBookmark(bookmark);
  EXPECT_EQ(Id(ds), 20);
}

// A damaged bookmark is refused by its size or finds its row, or none, through the server.
TEST_F(LimitedCacheTest, DamagedBookmarksAreReadSafely) {
  auto* ds = OpenLimited();
  // Taken at 900 and then left for 12000, so that the bookmark points outside the window while
  // altered copies of it are tried.
  ASSERT_TRUE(ds->Locate("ID", 900, {}));
  const TBookmark valid = ds->GetBookmark();
  ASSERT_TRUE(ds->Locate("ID", 12000, {}));
  mutation::Limits limits;
  limits.Inputs = 400;
  mutation::Run(
      std::string(valid.begin(), valid.end()),
      [&](const std::string& input) {
        const TBookmark bookmark(input.begin(), input.end());
        // Altered input may be refused or may lead to some row; neither call may throw, and the
        // window must keep to its size.
        if (ds->BookmarkValid(bookmark)) ds->GotoBookmark(bookmark);
        ASSERT_LE(WindowSize(ds), 100);
      },
      limits);
  // After all the altered copies the dataset still follows the untouched bookmark.
  ds->GotoBookmark(valid);
  EXPECT_EQ(Id(ds), 900);
}

TEST_F(LimitedCacheTest, LookupLeavesTheCurrentRecord) {
  auto* ds = OpenLimited();
  ds->Next();
  EXPECT_EQ(ds->Lookup("ID", 7000, "NAME").AsString(), "N3500");
  EXPECT_TRUE(VarIsNull(ds->Lookup("ID", 7001, "NAME")));
  // Several result fields come back as an array in the order named: key 40 is the 20th row, so N20
  // and 20 mod 7 = 6.
  const Variant both = ds->Lookup("ID", 40, "NAME;GRP");
  EXPECT_EQ(VarArrayGet(both, {0}).AsString(), "N20");
  EXPECT_EQ(VarArrayGet(both, {1}).AsInteger(), 6);
  EXPECT_EQ(Id(ds), 4);
  // A row of the window answers without the server; so does one outside it.
  EXPECT_EQ(ds->Lookup("NAME", "N50", "ID").AsInteger(), 100);
  EXPECT_EQ(ds->Lookup("NAME", "N9000", "ID").AsInteger(), 18000);
  EXPECT_EQ(Id(ds), 4);
}

// --- refresh and editing ----------------------------------------------------------------------------------

TEST_F(LimitedCacheTest, FullRefreshReadsTheServerAroundTheCurrentRow) {
  for (bool withRefreshSQL : {true, false}) {
    auto* ds = NewDataSet("SELECT ID, NAME, GRP FROM L ORDER BY ID", true);
    // The refresh has to work without a RefreshSQL too; it is cleared before the dataset is
    // opened.
    if (!withRefreshSQL) ds->RefreshSQL()->Clear();
    ds->Open();
    ASSERT_TRUE(ds->Locate("ID", 5000, {}));
    // Changed by a separate statement in the same transaction: the dataset can read the new values
    // but does not know of them until FullRefresh. 5002 is included to show that neighbours are
    // read again too.
    Exec("UPDATE L SET NAME = 'changed' WHERE ID IN (5000, 5002)");
    ds->FullRefresh();
    EXPECT_EQ(Id(ds), 5000);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "changed");
    ds->Next();
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "changed");
    // A row deleted on the server leaves the dataset on the row after it.
    Exec("DELETE FROM L WHERE ID = 5002");
    ds->FullRefresh();
    EXPECT_EQ(Id(ds), 5004) << withRefreshSQL;
    EXPECT_LE(WindowSize(ds), 100);
    ds->Prior();
    EXPECT_EQ(Id(ds), 5000);
    // Brings back row 5002 and the old names, which the second pass needs.
    TR->Rollback();
    TR->StartTransaction();
  }
}

TEST_F(LimitedCacheTest, PostedRowsTakeTheirPlaceInTheOrder) {
  auto* ds = OpenLimited();
  ASSERT_TRUE(ds->Locate("ID", 3000, {}));
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("edited");
  ds->Post();
  EXPECT_EQ(Id(ds), 3000);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "edited");
  // A new key moves the row: the window is rebuilt where the order puts it.
  ds->Edit();
  // An odd key falls between two stored ones, so Prior must give 15000. The update finds the row
  // by its old key, 3000.
  ds->FieldByName("ID")->SetAsInteger(15001);
  ds->Post();
  EXPECT_EQ(Id(ds), 15001);
  ds->Prior();
  EXPECT_EQ(Id(ds), 15000);
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(7001);
  ds->FieldByName("NAME")->SetAsString("new");
  ds->Post();
  EXPECT_EQ(Id(ds), 7001);
  ds->Next();
  EXPECT_EQ(Id(ds), 7002);
  ds->Delete();
  // After the delete the row behind 7002 becomes current; Prior then gives 7001, with no trace of
  // 7002.
  EXPECT_EQ(Id(ds), 7004);
  ds->Prior();
  EXPECT_EQ(Id(ds), 7001);
}

// --- failures -----------------------------------------------------------------------------------------------

// Row 19900 fails to compute; from the end it is the 51st row read.
TEST_F(LimitedCacheTest, AFailureWhileReadingTheEndIsRaised) {
  auto* ds = OpenLimited("SELECT ID, 100 / (ID - 19900) AS Q FROM L ORDER BY ID");
  EXPECT_EQ(Id(ds), 2);
  // Filling the window from the end takes 100 rows and meets the failing one on the way, although
  // row 20000 itself computes. The error must come out and not pass for the end of the data.
  EXPECT_THROW(ds->Last(), EFIBError);
}

// A fetch failing on the way to the end leaves the rows read before it on show, the last of them current.
TEST_F(LimitedCacheTest, AFailureWhileFetchingToTheEndKeepsTheRowsReadOnShow) {
  auto* ds = NewDataSet("SELECT ID, 100 / (ID - 200) AS Q FROM L ORDER BY ID");
  ds->Open();
  EXPECT_THROW(ds->Last(), EFIBError);
  EXPECT_FALSE(ds->IsEmpty());
  // Key 200 is the 100th row, so 99 rows came before it and the last good key is 198.
  EXPECT_EQ(ds->RecordCount(), 99);
  EXPECT_EQ(Id(ds), 198);
  EXPECT_TRUE(ds->Eof());
  EXPECT_GE(ds->BufferRecordCount(), 1);
  ds->Prior();
  EXPECT_EQ(Id(ds), 196);
}

// A missing bookmark sorts after every row; rows compare by their place.
TEST_F(LimitedCacheTest, BookmarksCompareByPlaceAndAMissingOneComesLast) {
  auto* ds = NewDataSet("SELECT ID FROM L WHERE ID <= 20 ORDER BY ID");
  ds->Open();
  const TBookmark first = ds->GetBookmark();
  ds->Next();
  const TBookmark second = ds->GetBookmark();
  const TBookmark none;
  EXPECT_EQ(ds->CompareBookmarks(first, second), -1);
  EXPECT_EQ(ds->CompareBookmarks(second, first), 1);
  EXPECT_EQ(ds->CompareBookmarks(first, first), 0);
  EXPECT_EQ(ds->CompareBookmarks(none, first), 1);
  EXPECT_EQ(ds->CompareBookmarks(first, none), -1);
  // Two missing ones are equal, which keeps the comparison consistent in both directions.
  EXPECT_EQ(ds->CompareBookmarks(none, none), 0);
}

// --- unidirectional ring and fetch events ------------------------------------------------------------------

TEST_F(LimitedCacheTest, UniDirectionalRecordCountStaysWithinTheRing) {
  auto* ds = NewDataSet("SELECT ID, NAME FROM L ORDER BY ID", false, 32);
  // Set before opening; on an open dataset the change is refused, as the end of the test shows.
  ds->SetUniDirectional(true);
  ds->Open();
  int32_t seen = 0, largest = 0;
  for (; !ds->Eof(); ds->Next()) {
    ASSERT_EQ(Id(ds), ++seen * 2);
    largest = std::max(largest, ds->RecordCount());
  }
  EXPECT_EQ(seen, RowCount);
  // The count grows to the ring's 32 and stays there while new rows take the place of old ones.
  // FetchedCount goes on to 10,000.
  EXPECT_EQ(largest, 32);
  EXPECT_EQ(ds->FetchedCount(), RowCount);
  EXPECT_LE(ds->RecordsCache()->RowCount(), 32);
  // Earlier rows are not kept, so going back is an error and does not quietly do nothing.
  EXPECT_THROW(ds->Prior(), EDatabaseError);
  EXPECT_THROW(ds->SetUniDirectional(false), EFIBClientError);
  EXPECT_THROW(ds->FullRefresh(), EFIBClientError);
}

// The server's count does not lift a unidirectional dataset's count above its ring; a dataset that keeps
// its rows reports the server's count at once.
TEST_F(LimitedCacheTest, UniDirectionalServerCountStaysWithinTheRing) {
  for (const bool unidirectional : {true, false}) {
    SCOPED_TRACE(unidirectional);
    auto* ds = NewDataSet("SELECT ID, NAME FROM L ORDER BY ID", false, 32);
    ds->SetUniDirectional(unidirectional);
    TpPrepareOptions options = ds->PrepareOptions();
    // Makes the open ask the server for the number of rows, so the count is known before they are
    // fetched.
    options.Include(psAskRecordCount);
    ds->SetPrepareOptions(options);
    ds->Open();
    EXPECT_EQ(ds->ServerRecordCount(), RowCount);
    EXPECT_EQ(ds->RecordCount(), unidirectional ? 32 : RowCount);
    // Goes past the ring of 32, since the count must hold after rows were replaced as well.
    ds->MoveBy(100);
    EXPECT_EQ(ds->RecordCount(), unidirectional ? 32 : RowCount);
    ds->Close();
  }
}

TEST_F(LimitedCacheTest, StopFetchingEndsTheFetchSilently) {
  auto* ds = NewDataSet("SELECT ID FROM L ORDER BY ID");
  // The number counts from 0 and the row just fetched stays: stopping at 10 leaves 11 rows.
  ds->AfterFetchRecord = [](TFIBQuery*, int32_t number, bool& stop) { stop = number == 10; };
  ds->Open();
  EXPECT_THROW(ds->FetchAll(), EAbort);
  EXPECT_EQ(ds->RecordCount(), 11);
  EXPECT_FALSE(ds->AllRowsFetched());

  auto* before = NewDataSet("SELECT ID FROM L ORDER BY ID");
  int32_t asked = 0;
  before->BeforeFetchRecord = [&](TFIBQuery* q, int32_t number, bool& stop) {
    EXPECT_EQ(q, before->QSelect());
    ++asked;
    // Asked before the fetch, the number equals the rows already held: stopping at 5 keeps five,
    // after six questions numbered 0 to 5.
    stop = number == 5;
  };
  before->Open();
  EXPECT_THROW(before->FetchAll(), EAbort);
  EXPECT_EQ(before->RecordCount(), 5);
  EXPECT_EQ(asked, 6);
}

TEST_F(LimitedCacheTest, GetRecordErrorsGoThroughTheHandler) {
  const struct {
    TDataAction action;
    bool aborts;
  } cases[] = {{daFail, false}, {daAbort, true}};
  for (const auto& c : cases) {
    // Key 20, the tenth row, divides by zero.
    auto* ds = NewDataSet("SELECT ID, 1 / (ID - 20) AS Q FROM L ORDER BY ID");
    int32_t calls = 0;
    ds->OnGetRecordError = [&](TDataSet*, EDatabaseError* e, TDataAction& action) {
      ++calls;
      EXPECT_NE(dynamic_cast<EFIBError*>(e), nullptr);
      // daFail lets the original error through, while daAbort turns it into EAbort.
      action = c.action;
    };
    ds->Open();
    try {
      // Eight steps reach 18 and the ninth fails, so the loop must not run to its end; the cursor
      // stays on 18.
      for (int32_t i = 0; i < 20; ++i) ds->Next();
      ADD_FAILURE();
    } catch (const EAbort&) {
      EXPECT_TRUE(c.aborts);
    } catch (const EFIBError&) {
      EXPECT_FALSE(c.aborts);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Id(ds), 18);
  }
}

TEST_F(LimitedCacheTest, ScrollEventsWaitWhileDisabledAndFetchAllRowsKeepsThePlace) {
  auto* ds = NewDataSet("SELECT ID FROM L ORDER BY ID");
  int32_t scrolls = 0;
  ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
  ds->BeforeScroll = [&](TDataSet*) { ++scrolls; };
  ds->Open();
  // Opening may raise scroll events of its own, so counting starts here.
  scrolls = 0;
  ds->DisableScrollEvents();
  ds->Next();
  EXPECT_EQ(scrolls, 0);
  ds->EnableScrollEvents();
  // One call more than DisableScrollEvents: the count must stop at 0, because below that a later
  // disable would have no effect.
  ds->EnableScrollEvents();
  EXPECT_EQ(ds->ScrollEventsDisabled(), 0);
  ds->Next();
  // Both handlers add to the same counter, so one step counts 2.
  EXPECT_EQ(scrolls, 2);
  ds->FetchAllRows();
  EXPECT_TRUE(ds->AllRowsFetched());
  EXPECT_EQ(ds->RecordCount(), RowCount);
  // Two steps from key 2 give 6; fetching the other rows does not move the cursor.
  EXPECT_EQ(Id(ds), 6);
}

// --- record counts of every select shape ----------------------------------------------------------------------

TEST_F(LimitedCacheTest, RecordCountsOfGroupedUnionAndDistinctSelects) {
  // 10000 = 7 * 1428 + 4, so groups 1 to 4 have 1429 rows and the other three 1428, which leaves 4
  // over the limit. The union joins the 5 keys up to 10 with the 6 from 19990.
  const struct {
    const char* select;
    int32_t count;
  } cases[] = {
      {"SELECT GRP, COUNT(*) FROM L GROUP BY GRP", 7},
      {"SELECT GRP, COUNT(*) FROM L GROUP BY GRP HAVING COUNT(*) > 1428", 4},
      {"SELECT DISTINCT GRP FROM L", 7},
      {"SELECT ID FROM L WHERE ID <= 10 UNION SELECT ID FROM L WHERE ID >= 19990", 11},
      {"SELECT FIRST 5 ID FROM L", 5},
      {"SELECT ID, NAME FROM L WHERE ID <= 100", 50},
  };
  for (const auto& c : cases) {
    auto* ds = NewDataSet(c.select);
    EXPECT_EQ(ds->AskServerRecordCount(), c.count) << c.select;
  }
  // The FROM-and-WHERE count of older servers is given only where it is right.
  for (const auto& c : cases) {
    const String count = MakeRecordCountSQL(c.select);
    // An empty text means that no simple count is right for this select, so there is nothing to
    // compare; any text given must produce the true number.
    if (count.empty()) continue;
    auto* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(DB);
    q->SetTransaction(TR);
    q->SQL()->SetText(count);
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0)->GetAsInteger(), c.count) << count;
    q->Free();
  }
}

}  // namespace
