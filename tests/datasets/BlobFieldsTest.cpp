// Blob fields of the SQL dataset against an embedded database: insert, edit, post, refresh, old values,
// cancel, null and empty blobs.
#include <gtest/gtest.h>
#include <ibase.h>
#include <unistd.h>

#include <filesystem>

#include "datasets/ZAZDataSet.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/pFIBProps.h"
#include "dbaccess/FIBBlobStream.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/StringLists.h"

#include "ScratchDatabase.h"

namespace {

// Byte i is (13 * i + seed + i / 509) mod 256, so with seed 1 bytes 0, 1 and 20 are 1, 14 and 5,
// and byte 59 is zero. The factor alone would repeat every 256 bytes; the i / 509 term shifts the
// run, so a block that is lost or written twice shows up in a comparison.
String Pattern(size_t size, int seed) {
  String s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 13 + seed + i / 509) & 0xFF);
  return s;
}

// Each test starts with one committed row, id 1, whose NOTE has text and whose DATA and RAW are
// null. DS is set up but still closed, so a test can change its mode or its select before Open.
class BlobFields : public scratch::DatabaseTest {
protected:
  void SetUp() override {
    OpenScratch("docs.fdb");
    DB->SetName("Database");
    Exec("CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, NOTE BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
         "DATA BLOB, RAW BLOB SUB_TYPE -7)");
    // Firebird makes a new table usable once its DDL is committed, so the insert runs in a second
    // transaction.
    TR->Commit();
    TR->StartTransaction();
    Exec("INSERT INTO DOCS (ID, NOTE) VALUES (1, 'первая заметка')");
    TR->CommitRetaining();

    DS = New<TFIBDataSet>(nullptr);
    DS->SetName("qDocs");
    DS->SetDatabase(DB);
    DS->SetTransaction(TR);
    DS->SelectSQL()->SetText("SELECT ID, NOTE, DATA FROM DOCS ORDER BY ID");
    // Both blobs are set on every update, even if one was edited. The post therefore has to supply
    // the current contents of the other one too, or it would be lost. ?OLD_ID finds the row by its
    // key from before the edit.
    DS->UpdateSQL()->SetText("UPDATE DOCS SET NOTE = ?NOTE, DATA = ?DATA WHERE ID = ?OLD_ID");
    DS->InsertSQL()->SetText("INSERT INTO DOCS (ID, NOTE, DATA) VALUES (?ID, ?NOTE, ?DATA)");
    DS->DeleteSQL()->SetText("DELETE FROM DOCS WHERE ID = ?OLD_ID");
    DS->RefreshSQL()->SetText("SELECT ID, NOTE, DATA FROM DOCS WHERE ID = ?OLD_ID");
  }

  void TearDown() override { DS->Free(); }

  // A column of a row as the server has it now, through a statement of its own; "<null>" for null.
  String ServerValue(int32_t id, const String& column) {
    // The query shares TR with the dataset, so it sees posted rows before they are committed while
    // going round the dataset's own buffers. Field 0 is read without an Eof test, so the row must
    // exist.
    auto* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(DB);
    q->SetTransaction(TR);
    q->SQL()->SetText("SELECT " + column + " FROM DOCS WHERE ID = " + std::to_string(id));
    q->ExecQuery();
    const String v = q->Fields(0)->GetIsNull() ? String("<null>") : q->Fields(0)->GetAsString();
    q->CloseCursor();
    q->Free();
    return v;
  }

  TField* F(const char* name) { return DS->FieldByName(name); }

  // Large contents compared without printing them.
  static ::testing::AssertionResult Same(const String& actual, const String& expected) {
    // On a mismatch the index stops at the first differing byte, or at the shorter length if one
    // string begins the other: "abc" against "abcd" reports 3.
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << at;
  }

  TFIBDataSet* DS = nullptr;
};

TEST_F(BlobFields, DefaultFieldsAreTheLibrarysBlobClasses) {
  DS->Open();
  EXPECT_NE(dynamic_cast<TFIBMemoField*>(F("NOTE")), nullptr);
  // An ASSERT, because the next line dereferences the result of the same cast. DATA is declared
  // without a subtype, which Firebird stores as 0.
  ASSERT_NE(dynamic_cast<TFIBBlobField*>(F("DATA")), nullptr);
  EXPECT_EQ(dynamic_cast<TFIBBlobField*>(F("DATA"))->SubType(), 0);
}

TEST_F(BlobFields, InsertEditPostAndRefreshRoundTrip) {
  const String text = "Юникодный текст: ёжик в тумане, ß, 漢字";
  // 204800 bytes is more than the 65535 that one Firebird blob segment can hold, so the contents
  // have to travel in several pieces. The second value is 17 bytes longer, which ends it off a
  // round block size, and its seed makes it differ from the first.
  const String first = Pattern(200 * 1024, 1);
  const String second = Pattern(200 * 1024 + 17, 2);
  DS->Open();
  DS->Insert();
  F("ID")->SetAsInteger(10);
  F("NOTE")->SetAsString(text);
  F("DATA")->SetAsString(first);
  DS->Post();
  EXPECT_EQ(F("NOTE")->AsString(), text);
  EXPECT_TRUE(Same(F("DATA")->AsString(), first));
  EXPECT_EQ(ServerValue(10, "NOTE"), text);
  EXPECT_TRUE(Same(ServerValue(10, "DATA"), first));

  // The edit touches DATA alone, while UpdateSQL also assigns NOTE; the checks on NOTE below show
  // that its old text was sent along.
  DS->Edit();
  F("DATA")->SetAsString(second);
  DS->Post();
  // The row is read again through RefreshSQL, so the comparison that follows is not just with what
  // the edit left in the buffer.
  DS->RefreshRecord();
  EXPECT_TRUE(Same(F("DATA")->AsString(), second));
  EXPECT_EQ(F("NOTE")->AsString(), text);  // untouched blobs keep their contents
  EXPECT_TRUE(Same(ServerValue(10, "DATA"), second));
  EXPECT_EQ(ServerValue(10, "NOTE"), text);

  TR->CommitRetaining();
  // Reopening drops the fetched rows, and the values now come from a new select. Last lands on id
  // 10 because the select orders by ID and the other row is 1.
  DS->Close();
  DS->Open();
  DS->Last();
  EXPECT_EQ(F("ID")->AsInteger(), 10);
  EXPECT_EQ(F("NOTE")->AsString(), text);
  EXPECT_TRUE(Same(F("DATA")->AsString(), second));
}

// With SeparateBlobUpdate the generated update and insert leave the blob columns out; an update object
// run after the record's own statement writes them, for an edit and for an insert alike.
TEST_F(BlobFields, SeparateBlobUpdateWritesTheBlobsAfterTheRecordsOwnStatement) {
  const String text = "отдельно записанный текст";
  const String data = Pattern(70 * 1024, 3);
  for (const bool separate : {false, true}) {
    SCOPED_TRACE(separate ? "separate blob update" : "blobs in the statements");
    // Each pass has a dataset of its own, freed at the end of the pass; the fixture's DS stays
    // closed throughout.
    FreeingPtr<TpZAZDataSet> ds(New<TpZAZDataSet>(nullptr));
    ds->SetName("qSeparate");
    ds->SetDatabase(DB);
    ds->SetTransaction(TR);
    ds->SelectSQL()->SetText("SELECT ID, NOTE, DATA FROM DOCS ORDER BY ID");
    TAutoUpdateOptions* a = ds->AutoUpdateOptions();
    a->SetUpdateTableName("DOCS");
    a->SetKeyFields("ID");
    // Only the select is written by hand here, so the update and insert texts checked below come
    // from these options, the table name and the key field.
    a->SetAutoReWriteSqls(true);
    a->SetSeparateBlobUpdate(separate);
    ds->Open();
    for (TStrings* statement : {ds->UpdateSQL(), ds->InsertSQL()}) {
      EXPECT_NE(statement->Text().find("ID"), String::npos) << statement->Text();
      // The found flag is compared with !separate: in the first pass both blob names must be in
      // each statement, in the second neither may be.
      EXPECT_EQ(statement->Text().find("NOTE") != String::npos, !separate) << statement->Text();
      EXPECT_EQ(statement->Text().find("DATA") != String::npos, !separate) << statement->Text();
    }
    TpZAZUpdateObject* blobs = ds->BlobUpdateObject();
    EXPECT_EQ(blobs != nullptr, separate);
    if (blobs) {
      EXPECT_NE(blobs->SQL()->Text().find("NOTE=?NEW_NOTE"), String::npos) << blobs->SQL()->Text();
      EXPECT_NE(blobs->SQL()->Text().find("DATA=?NEW_DATA"), String::npos) << blobs->SQL()->Text();
      EXPECT_EQ(blobs->ExecuteOrder(), oeAfterDefault);
      EXPECT_TRUE(blobs->Active());
    }
    // An insert: the blobs can only be written once the row exists.
    const int32_t id = separate ? 21 : 20;
    // The row of the first pass is still in the table during the second, so the passes insert
    // different keys, 20 and 21.
    ds->Insert();
    ds->FieldByName("ID")->SetAsInteger(id);
    ds->FieldByName("NOTE")->SetAsString(text);
    ds->FieldByName("DATA")->SetAsString(data);
    ds->Post();
    EXPECT_EQ(ServerValue(id, "NOTE"), text);
    EXPECT_TRUE(Same(ServerValue(id, "DATA"), data));
    // One object serves both kinds of post: its KindUpdate follows the latest one, ukInsert here
    // and ukModify after the edit below.
    if (blobs) {
      EXPECT_EQ(blobs->KindUpdate(), ukInsert);
    }
    // An edit of a blob alone.
    ASSERT_TRUE(ds->Locate("ID", Variant(1), {}));
    ds->Edit();
    // The id at the end makes the text differ between the passes, so the check cannot succeed on
    // what the first pass left in row 1.
    ds->FieldByName("NOTE")->SetAsString(text + " " + std::to_string(id));
    ds->Post();
    EXPECT_EQ(ServerValue(1, "NOTE"), text + " " + std::to_string(id));
    // DATA of row 1 was null and was not edited; it must stay null rather than become an empty
    // blob.
    EXPECT_EQ(ServerValue(1, "DATA"), "<null>");
    if (blobs) {
      EXPECT_EQ(blobs->KindUpdate(), ukModify);
    }
  }
}

TEST_F(BlobFields, NullBlobReadsEmptyAndMakesNoStream) {
  DS->Open();
  // DATA is read first, while no stream exists, so the empty list proves that reading a null blob
  // creates none. Reading NOTE, which has contents, then adds exactly one.
  EXPECT_TRUE(F("DATA")->IsNull());
  EXPECT_EQ(F("DATA")->AsString(), "");
  EXPECT_TRUE(DS->OpenBlobStreams().empty());
  EXPECT_EQ(F("NOTE")->AsString(), "первая заметка");
  EXPECT_EQ(DS->OpenBlobStreams().size(), 1u);
}

TEST_F(BlobFields, WritingEmptyContentsPostsNull) {
  DS->Open();
  DS->Edit();
  // For a blob field no contents and null are the same thing: the empty string reaches the server
  // as null, not as a blob of length zero.
  F("NOTE")->SetAsString("");
  DS->Post();
  EXPECT_TRUE(F("NOTE")->IsNull());
  EXPECT_EQ(ServerValue(1, "NOTE"), "<null>");
}

TEST_F(BlobFields, OldValueDuringEditAndCancelRestores) {
  DS->Open();
  DS->Edit();
  F("NOTE")->SetAsString("новое");
  EXPECT_EQ(F("NOTE")->AsString(), "новое");
  // During the edit AsString gives the new text and OldValue the text from before Edit.
  EXPECT_EQ(VarToStr(F("NOTE")->OldValue()), "первая заметка");
  DS->Cancel();
  EXPECT_EQ(F("NOTE")->AsString(), "первая заметка");
  EXPECT_EQ(ServerValue(1, "NOTE"), "первая заметка");

  // A second edit starts again from the restored contents.
  DS->Edit();
  F("NOTE")->SetAsString("третье");
  DS->Post();
  EXPECT_EQ(ServerValue(1, "NOTE"), "третье");
  // After a post the baseline moves: OldValue of the next edit is the posted text, not the one
  // first fetched.
  DS->Edit();
  EXPECT_EQ(VarToStr(F("NOTE")->OldValue()), "третье");
  DS->Cancel();
}

TEST_F(BlobFields, WritingOutsideEditIsRefused) {
  DS->Open();
  // Starts at 0, so a call that raises nothing fails the check below just as a wrong code would.
  int32_t code = 0;
  try {
    TStream* s = DS->CreateBlobStream(F("NOTE"), bmWrite);
    s->Free();
  } catch (const EFIBClientError& e) {
    code = e.SQLCode();
  }
  EXPECT_EQ(code, 42);
  EXPECT_EQ(F("NOTE")->AsString(), "первая заметка");
}

TEST_F(BlobFields, CachedUpdatesCarryBlobsToTheServer) {
  DS->SetCachedUpdates(true);
  DS->Open();
  DS->Edit();
  F("DATA")->SetAsString("cached");
  DS->Post();
  // Post has only changed the cached row, so the server still has null. ApplyUpdates is what runs
  // UpdateSQL.
  EXPECT_EQ(ServerValue(1, "DATA"), "<null>");
  DS->ApplyUpdates();
  DS->CommitUpdates();
  EXPECT_EQ(ServerValue(1, "DATA"), "cached");
  EXPECT_EQ(ServerValue(1, "NOTE"), "первая заметка");
}

}  // namespace

namespace {

TEST_F(BlobFields, RevertingACachedEditRestoresTheBlob) {
  DS->SetCachedUpdates(true);
  DS->Open();
  EXPECT_EQ(F("NOTE")->AsString(), "первая заметка");  // the row's stream is made while browsing
  DS->Edit();
  F("NOTE")->SetAsString("правка");
  DS->Post();
  EXPECT_EQ(F("NOTE")->AsString(), "правка");
  DS->RevertRecord();
  EXPECT_EQ(F("NOTE")->AsString(), "первая заметка");
  EXPECT_EQ(DS->PendingChanges(), 0);
}

// Cached rows outlive their transaction and their connection: a blob first read afterwards is loaded through
// a transaction (and a connection) opened for the read and ended again, never refused.
TEST_F(BlobFields, BlobReadAfterTheTransactionEndedIsLoadedThroughATransactionOfItsOwn) {
  Exec("INSERT INTO DOCS (ID, NOTE, DATA) VALUES (2, 'вторая', 'два')");
  Exec("INSERT INTO DOCS (ID, NOTE) VALUES (3, 'третья')");
  TR->CommitRetaining();
  // With cached updates the fetched rows outlive a hard commit; without, the commit closes the dataset.
  DS->SetCachedUpdates(true);
  // RAW is added to the select so that a field with a subtype other than 0 can be asked for it
  // once the connection is closed.
  DS->SelectSQL()->SetText("SELECT ID, NOTE, DATA, RAW FROM DOCS ORDER BY ID");
  DS->Open();
  // All rows must be in the cache before the commit ends the cursor. Only row 1 has its blob read
  // while the first transaction lives; the blobs of rows 2 and 3 are left for later.
  DS->FetchAll();
  TStream* early = DS->CreateBlobStream(F("NOTE"), bmRead);
  TR->Commit();
  ASSERT_TRUE(DS->Active());
  DS->Next();
  EXPECT_EQ(F("NOTE")->AsString(), "вторая");
  EXPECT_FALSE(TR->InTransaction()) << "the read's own transaction is committed";
  EXPECT_TRUE(DB->Connected());

  DB->Close();
  ASSERT_TRUE(DS->Active());
  EXPECT_EQ(F("DATA")->AsString(), "два");
  EXPECT_EQ(dynamic_cast<TFIBBlobField*>(F("RAW"))->SubType(), -7) << "the subtype the field took at open";
  DS->Next();
  EXPECT_EQ(F("NOTE")->AsString(), "третья");
  EXPECT_FALSE(DB->Connected()) << "the read's own connection is closed";
  EXPECT_FALSE(TR->InTransaction());

  // A stream taken earlier keeps what it loaded; once the dataset frees its streams it reads nothing.
  char b[32];
  // The text is 13 Cyrillic letters of two bytes and a space, 27 bytes in UTF-8, so it fits the
  // buffer and one read returns all of it.
  early->SetPosition(0);
  EXPECT_EQ(early->Read(b, sizeof b), static_cast<int32_t>(String("первая заметка").size()));
  DS->Close();
  early->SetPosition(0);
  EXPECT_EQ(early->Read(b, sizeof b), 0);
  // The stream belongs to the caller that created it, and it must be freed here even though the
  // dataset is closed already.
  early->Free();
}

}  // namespace

namespace {

TEST_F(BlobFields, ClientBlobFieldIsFilledByTheApplicationAndBecomesReadOnly) {
  int calls = 0;
  DS->OnFillClientBlob = [&](TDataSet*, TField* field, TStream* stream) {
    ++calls;
    const String text = "filled for " + field->FieldName();
    stream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  };
  DS->Open();
  auto* data = dynamic_cast<TFIBBlobField*>(F("DATA"));
  ASSERT_NE(data, nullptr);
  // Set after Open and before the first read of the field, since it is the read that calls the
  // handler. The second read returns the kept contents, so the handler runs once.
  data->SetIsClientField(true);
  EXPECT_EQ(data->AsString(), "filled for DATA");
  EXPECT_EQ(data->AsString(), "filled for DATA");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(data->ReadOnly());
  // Posting the row sends none of the filled contents to the server.
  DS->Edit();
  F("NOTE")->SetAsString("другая");
  DS->Post();
  EXPECT_EQ(ServerValue(1, "DATA"), "<null>");
  EXPECT_EQ(ServerValue(1, "NOTE"), "другая");
}

}  // namespace
