// Blob streams against an embedded database: segments, old contents, access modes, a closed transaction,
// and swap files kept in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FIBDatabaseTest.h"
#include "dbaccess/FIBBlobStream.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pFIBProps.h"
#include "rtl/Streams.h"

namespace {

// Multiplying by 7 alone would repeat every 256 bytes, so i / 251 is added to shift the sequence:
// byte 0 is 0 while byte 256 is (1792 + 1) & 0xFF = 1. A block read twice, dropped or put in the
// wrong place therefore changes the comparison.
String Pattern(size_t size) {
  String s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

class BlobStreamTest : public scratch::DatabaseTest {
protected:
  // Streams and transactions made in the tests are passed through this, so no test deletes them
  // itself.
  Owned Own;

  void SetUp() override {
    OpenScratch("b.fdb");
    ExecSQL(DB, TR, "CREATE TABLE BL (ID INTEGER NOT NULL PRIMARY KEY, TXT BLOB SUB_TYPE TEXT, BIN BLOB)");
    // Firebird lets statements use a new table only once its creation is committed, hence the
    // commit and a fresh transaction for the rows.
    TR->Commit();
    TR->StartTransaction();
  }

  TFIBBlobStream* NewStream(uint8_t mode) {
    auto* s = Own(new TFIBBlobStream());
    s->SetDatabase(DB);
    s->SetTransaction(TR);
    s->SetMode(mode);
    return s;
  }

  // Writes the contents as a new blob and stores it in row `id`'s column.
  void StoreRow(int32_t id, const char* column, const String& data) {
    TFIBBlobStream* s = NewStream(bmsWrite);
    if (!data.empty()) s->WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    else s->Truncate();
    // The identifier bound below is read after Finalize, because writing out the contents is what
    // gives the stream its new blob.
    s->Finalize();
    // MATCHING (ID) makes a second call with the same id replace that row's blob instead of
    // failing on the primary key. The column name goes into the text because a parameter can only
    // stand for a value.
    TFIBQuery* ins = NewQuery(String("UPDATE OR INSERT INTO BL (ID, ") + column + ") VALUES (:ID, :V) MATCHING (ID)");
    ins->ParamByName("ID")->SetAsInteger(id);
    ins->ParamByName("V")->SetAsQuad(s->BlobId());
    ins->ExecQuery();
  }

  // The row must exist, since the field is read without checking for an end of data. The
  // identifier is copied out before the cursor closes.
  fbapi::ISC_QUAD IdOf(int32_t id, const char* column) {
    TFIBQuery* q = NewQuery(String("SELECT ") + column + " FROM BL WHERE ID = " + std::to_string(id));
    q->ExecQuery();
    const fbapi::ISC_QUAD quad = q->Fields(0)->GetAsQuad();
    q->CloseCursor();
    return quad;
  }
};

TEST_F(BlobStreamTest, ContentsRoundTripInSegmentsOfAtMost65535Bytes) {
  struct Case {
    const char* Column;
    String Data;
    int32_t Segments;
  };
  // Three full segments hold 196605 bytes. The first case leaves 3 bytes for a fourth segment and
  // the second, 204800 bytes, leaves 8195. The last is multi-byte text, short enough for one
  // segment.
  const Case cases[] = {
      {"BIN", Pattern(3 * 65535 + 3), 4},
      {"BIN", Pattern(200 * 1024), 4},
      {"TXT", "Съешь же ещё этих мягких французских булок", 1},
  };
  int32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Data.size());
    StoreRow(++id, c.Column, c.Data);
    // Commits the row but keeps TR active, so the streams and queries that follow can go on using
    // it.
    TR->CommitRetaining();
    TFIBBlobStream* s = NewStream(bmsRead);
    s->SetBlobId(IdOf(id, c.Column));
    const String read = s->ReadAsString();
    EXPECT_TRUE(read == c.Data) << "read " << read.size() << " bytes";
    EXPECT_EQ(s->NumSegments(), c.Segments);
    EXPECT_LE(s->MaxSegmentSize(), 65535);
    // The statement's own text reading agrees.
    TFIBQuery* q = NewQuery(String("SELECT ") + c.Column + " FROM BL WHERE ID = " + std::to_string(id));
    q->ExecQuery();
    EXPECT_TRUE(q->Fields(0)->GetAsString() == c.Data);
    q->CloseCursor();
  }
}

TEST_F(BlobStreamTest, ChangeKeepsOldContentsUntilRevert) {
  StoreRow(1, "BIN", "0123456789");
  TFIBBlobStream* s = NewStream(bmsReadWrite);
  s->SetBlobId(IdOf(1, "BIN"));
  s->Seek(0, soBeginning);
  s->WriteBuffer("abc", 3);
  // 3 and not 10: the write replaced the loaded contents instead of overlaying their first three
  // bytes.
  EXPECT_EQ(s->Size(), 3);
  EXPECT_EQ(s->OldSize(), 10);
  EXPECT_TRUE(s->Modified());
  char old[4];
  // Two rounds show that reading the old value starts from its beginning each time: a position
  // that moved on would give "4567" in the second.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(s->ReadOldValue(old, 4), 4);
    EXPECT_EQ(String(old, 4), "0123");
  }
  EXPECT_EQ(s->SeekOldValue(0, soBeginning), 10);
  s->RevertToOldValue();
  EXPECT_FALSE(s->Modified());
  EXPECT_EQ(s->ReadAsString(), "0123456789");

  // Written as a new blob, the change gets a new identifier and the old blob stays as it was.
  const fbapi::ISC_QUAD before = s->BlobId();
  s->Seek(0, soBeginning);
  s->WriteBuffer("XYZ", 3);  // the first write after a load starts from empty contents
  s->Finalize();
  EXPECT_FALSE(QuadsEqual(before, s->BlobId()));
  TFIBBlobStream* fresh = NewStream(bmsRead);
  fresh->SetBlobId(s->BlobId());
  EXPECT_EQ(fresh->ReadAsString(), "XYZ");
  fresh->SetBlobId(before);
  EXPECT_EQ(fresh->ReadAsString(), "0123456789");
}

TEST_F(BlobStreamTest, PositionsBeyondThirtyTwoBitsAreKeptAndNeverWrittenAt) {
  TFIBBlobStream* s = NewStream(bmsReadWrite);
  s->WriteBuffer("abc", 3);
  // 4294967297, which cut to 32 bits would be 1: the read below would then return 'b' and the
  // write would land inside "abc". The refused write names the size it would need, one byte more.
  const int64_t far = (int64_t{1} << 32) + 1;
  EXPECT_EQ(s->Seek(far, soBeginning), far);
  char c = 0;
  EXPECT_EQ(s->Read(&c, 1), 0);
  const String tooLarge = "A blob of 4294967298 bytes is too large to be held";
  EXPECT_EQ(RaisedMessage([&] { s->Write("x", 1); }), tooLarge);
  // Just past what a blob's 32-bit size holds, and positions added up beyond 64 bits.
  s->Seek(INT32_MAX - 1, soBeginning);
  // The write would start at 2147483646 and end at 2147483649, past INT32_MAX, although its
  // starting position still fits.
  EXPECT_EQ(RaisedMessage([&] { s->Write("xyz", 3); }), "A blob of 2147483649 bytes is too large to be held");
  // Adding INT64_MAX to a positive position, or to the size of 3 on the next line, would overflow,
  // so the result stops at INT64_MAX.
  EXPECT_EQ(s->Seek(INT64_MAX, soCurrent), INT64_MAX);
  EXPECT_EQ(s->Seek(INT64_MAX, soEnd), INT64_MAX);
  EXPECT_NE(RaisedMessage([&] { s->Write("x", 1); }), "");
  // None of the refused writes may have grown or altered the contents.
  EXPECT_EQ(s->Size(), 3);
  s->Seek(0, soBeginning);
  char back[3] = {};
  EXPECT_EQ(s->Read(back, 3), 3);
  EXPECT_EQ(String(back, 3), "abc");
}

TEST_F(BlobStreamTest, AccessModesAndClosedTransactionRaiseTheLibraryErrors) {
  StoreRow(1, "TXT", "text");
  const fbapi::ISC_QUAD id = IdOf(1, "TXT");
  char b[4];
  TFIBBlobStream* w = NewStream(bmsWrite);
  EXPECT_EQ(ClientErrorCode([&] { w->Read(b, 4); }), 35);
  TFIBBlobStream* r = NewStream(bmsRead);
  r->SetBlobId(id);
  EXPECT_EQ(ClientErrorCode([&] { r->Write("x", 1); }), 36);
  // With this set, even a stream in read mode accepts writes; the same call raised error 36 just
  // before.
  r->SetClientFilled(true);
  EXPECT_EQ(r->Write("x", 1), 1);

  // Setting the identifier does not load the blob. The contents are fetched on the first read,
  // which is why the errors below appear there and not here.
  TFIBBlobStream* late = NewStream(bmsReadWrite);
  late->SetBlobId(id);
  TR->Commit();
  EXPECT_EQ(ClientErrorCode([&] { late->ReadAsString(); }), 15);
  late->SetTransaction(nullptr);
  EXPECT_EQ(ClientErrorCode([&] { late->ReadAsString(); }), 22);
  // The transaction is still null here, yet the code changes from 22 to 12, so the connection is
  // checked before the transaction.
  DB->Close();
  EXPECT_EQ(ClientErrorCode([&] { late->ReadAsString(); }), 12);
}

// An empty string is bound to one column and null to the other in the same row, so that the two
// can be told apart on reading. CHAR_LENGTH gives the server's own view: 0 for the empty blob,
// where a null would give null.
TEST_F(BlobStreamTest, EmptyBlobIsNotNull) {
  TFIBQuery* ins = NewQuery("INSERT INTO BL (ID, TXT, BIN) VALUES (:ID, :T, :B)");
  ins->ParamByName("ID")->SetAsInteger(1);
  ins->ParamByName("T")->SetAsString("");
  ins->ParamByName("B")->SetIsNull(true);
  ins->ExecQuery();
  TFIBQuery* q = NewQuery("SELECT TXT, BIN, CHAR_LENGTH(TXT) FROM BL");
  q->ExecQuery();
  EXPECT_FALSE(q->Fields(0)->GetIsNull());
  EXPECT_EQ(q->Fields(0)->GetAsString(), "");
  EXPECT_EQ(q->Fields(2)->GetAsInteger(), 0);
  EXPECT_TRUE(q->Fields(1)->GetIsNull());
  q->CloseCursor();
}

class BlobSwapTest : public BlobStreamTest {
protected:
  TempDir Swap;
  void SetUp() override {
    // The base set-up comes first because it opens DB. Swapping is switched on while already
    // connected, so a test of what happens on connect has to close and reopen the database.
    BlobStreamTest::SetUp();
    DB->BlobSwapSupport()->SetSwapDir(Swap.Path());
    DB->BlobSwapSupport()->SetActive(true);
  }
  // The names and keys are fixed and unrelated to table BL, so every stream made here maps to the
  // one path SwapFile returns, whichever blob it reads. Keys count at the time of reading: a test
  // may still clear them after this call.
  TFIBBlobStream* KeyedStream(const fbapi::ISC_QUAD& id) {
    TFIBBlobStream* s = NewStream(bmsReadWrite);
    s->TableName = "T";
    s->FieldName = "C";
    s->KeyValues = {Variant(5), Variant(String("X"))};
    s->SetBlobId(id);
    return s;
  }
  String SwapFile() const { return Swap.Path() + "/T/C/5_X.blb"; }
};

TEST_F(BlobSwapTest, LoadedBlobIsKeptInItsSwapFileAndReadFromThere) {
  const String data = Pattern(5000);
  StoreRow(1, "BIN", data);
  const fbapi::ISC_QUAD id = IdOf(1, "BIN");
  EXPECT_EQ(KeyedStream(id)->ReadAsString(), data);
  ASSERT_TRUE(std::filesystem::exists(SwapFile()));
  // Signature, version, identifier, length, key count, then the three texts with their lengths.
  EXPECT_EQ(std::filesystem::file_size(SwapFile()), 13u + 4 + 8 + 4 + 4 + (4 + 1) + (4 + 1) + (4 + 3) + 5000);

  TFIBBlobStream* again = KeyedStream(id);
  EXPECT_EQ(again->ReadAsString(), data);
  // Equal contents alone would not show where they came from; this tells that the second stream
  // used the file.
  EXPECT_TRUE(again->InSwap());

  // A file that does not match the server's blob is ignored and deleted.
  std::filesystem::resize_file(SwapFile(), std::filesystem::file_size(SwapFile()) - 1);
  {
    std::fstream f(SwapFile(), std::ios::in | std::ios::out | std::ios::binary);
    // Offset 25 is the length field, after 13 bytes of signature, 4 of version and 8 of
    // identifier. Together with the byte cut off above, 4999 keeps the file consistent in itself,
    // so only comparison with the server's blob can expose it.
    f.seekp(25);
    const int32_t wrong = 4999;
    f.write(reinterpret_cast<const char*>(&wrong), 4);
  }
  TFIBBlobStream* third = KeyedStream(id);
  EXPECT_EQ(third->ReadAsString(), data);
  EXPECT_FALSE(third->InSwap());
}

TEST_F(BlobSwapTest, SmallBlobsAndStreamsWithoutKeysAreNotSwapped) {
  DB->BlobSwapSupport()->SetMinBlobSizeToSwap(1000);
  // The limit is inclusive: 999 bytes stay out of the swap folder and 1000 go in. The folder is
  // emptied each round so that an earlier file cannot be mistaken for a new one.
  for (size_t size : {999u, 1000u}) {
    std::filesystem::remove_all(Swap.Path() + "/T");
    StoreRow(1, "BIN", Pattern(size));
    KeyedStream(IdOf(1, "BIN"))->ReadAsString();
    EXPECT_EQ(std::filesystem::exists(SwapFile()), size >= 1000) << size;
  }
  std::filesystem::remove_all(Swap.Path() + "/T");
  // The row still holds the 1000-byte blob, which is large enough to swap, so the missing keys are
  // the only reason for no file. With no keys the name would be just ".blb".
  TFIBBlobStream* unkeyed = KeyedStream(IdOf(1, "BIN"));
  unkeyed->KeyValues.clear();
  unkeyed->ReadAsString();
  EXPECT_FALSE(std::filesystem::exists(Swap.Path() + "/T/C/.blb"));
}

TEST_F(BlobSwapTest, ValidationDeletesFilesWhoseBlobIsGone) {
  StoreRow(1, "BIN", Pattern(2000));
  // The validation below runs in a transaction of its own, which can see the row's blob only once
  // it is committed.
  TR->CommitRetaining();
  KeyedStream(IdOf(1, "BIN"))->ReadAsString();
  ASSERT_TRUE(std::filesystem::exists(SwapFile()));
  const String shortFile = Swap.Path() + "/T/C/short.blb";
  const String version2 = Swap.Path() + "/T/v2.blb";
  // Eight bytes, shorter than the 13-byte signature, so the file can be rejected without asking
  // the server.
  std::ofstream(shortFile) << "ZAZ$BLOB";
  {
    std::ofstream f(version2, std::ios::binary);
    f << "ZAZ$BLOB_BODY";
    const int32_t v = 2;
    f.write(reinterpret_cast<const char*>(&v), 4);
    // The length is given explicitly because the text contains zero bytes and would otherwise end
    // at the first one.
    f.write("\1\0\0\0\1\0\0\0", 8);
  }
  // A well-formed file whose blob no longer exists: the kept file with another identifier.
  const String gone = Swap.Path() + "/T/C/gone.blb";
  std::filesystem::copy_file(SwapFile(), gone);
  {
    std::fstream f(gone, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(21);  // the identifier's low word
    const int32_t low = 0x7FFFFF00;
    f.write(reinterpret_cast<const char*>(&low), 4);
  }
  // Links inside the swap folder are never opened, followed or deleted: one to a damaged file outside,
  // one to a folder outside holding a damaged file.
  TempDir outside;
  const String outsideFile = outside.Path() + "/victim.blb";
  std::ofstream(outsideFile) << "not a swap file";
  std::filesystem::create_directory(outside.Path() + "/sub");
  const String outsideNested = outside.Path() + "/sub/nested.blb";
  std::ofstream(outsideNested) << "not a swap file either";
  const String fileLink = Swap.Path() + "/T/link.blb";
  const String folderLink = Swap.Path() + "/T/linked";
  std::filesystem::create_symlink(outsideFile, fileLink);
  std::filesystem::create_directory_symlink(outside.Path() + "/sub", folderLink);

  // While the server cannot be reached nothing is known of any blob: the well-formed files stay.
  auto* unreachable = Own(New<TFIBDatabase>(nullptr));
  scratch::Configure(unreachable, Swap.Path() + "/no-such.fdb");
  TFIBTransaction* trNone = Own(NewTransaction(unreachable, "TR3"));
  // This pass separates the two grounds for deletion: a malformed file goes by its own contents,
  // while a missing blob has to be confirmed by a server that answers.
  ValidateSwapFolder(unreachable, trNone, Swap.Path() + "/");
  EXPECT_TRUE(std::filesystem::exists(SwapFile()));
  EXPECT_TRUE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(shortFile)) << "not a swap file at all";

  TFIBTransaction* tr = Own(NewTransaction(DB, "TR2"));
  ValidateSwapFolder(DB, tr, Swap.Path() + "/");
  // is_symlink looks at the link itself, whereas exists follows it, so the links and their targets
  // are checked separately.
  EXPECT_TRUE(std::filesystem::is_symlink(fileLink));
  EXPECT_TRUE(std::filesystem::is_symlink(folderLink));
  EXPECT_TRUE(std::filesystem::exists(outsideFile));
  EXPECT_TRUE(std::filesystem::exists(outsideNested));
  EXPECT_TRUE(std::filesystem::exists(SwapFile()));
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(shortFile));
  EXPECT_FALSE(std::filesystem::exists(version2));
  if (tr->InTransaction()) tr->Commit();
}

TEST_F(BlobSwapTest, EachConnectWalksTheSwapFolderOnAThreadOfItsOwn) {
  StoreRow(1, "BIN", Pattern(2000));
  TR->CommitRetaining();
  KeyedStream(IdOf(1, "BIN"))->ReadAsString();
  ASSERT_TRUE(std::filesystem::exists(SwapFile()));
  const String gone = Swap.Path() + "/T/C/gone.blb";
  std::filesystem::copy_file(SwapFile(), gone);
  {
    std::fstream f(gone, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(21);
    const int32_t low = 0x7FFFFF00;
    f.write(reinterpret_cast<const char*>(&low), 4);
  }
  TempDir outside;
  const String outsideFile = outside.Path() + "/victim.blb";
  std::ofstream(outsideFile) << "not a swap file";
  std::filesystem::create_symlink(outsideFile, Swap.Path() + "/T/C/link.blb");

  String walked;
  // -1 means no report yet. A finished walk reports 0 or more, so even one that deletes nothing
  // can be told from one that never ran.
  int32_t deleted = -1;
  OnBlobCacheValidated = [&](const String& folder, int32_t count) {
    walked = folder;
    deleted = count;
  };
  TR->Commit();
  DB->Close();
  DB->Open();
  TR->StartTransaction();
  // The outcome arrives through the main-thread queue.
  for (int i = 0; i < 300 && deleted < 0; ++i) CheckSynchronize(100);
  // The handler holds references to this test's local variables, so it must be removed before they
  // go out of scope.
  OnBlobCacheValidated = nullptr;
  EXPECT_EQ(walked, Swap.Path() + "/");
  // Only the copy with the changed identifier counts; the valid file and the link are left alone
  // and not counted.
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_TRUE(std::filesystem::exists(SwapFile()));
  EXPECT_TRUE(std::filesystem::is_symlink(Swap.Path() + "/T/C/link.blb"));
  EXPECT_TRUE(std::filesystem::exists(outsideFile));

  // Without the folder no walk starts.
  deleted = -1;
  OnBlobCacheValidated = [&](const String&, int32_t count) { deleted = count; };
  DB->BlobSwapSupport()->SetSwapDir(Swap.Path() + "/missing");
  TR->Commit();
  DB->Close();
  DB->Open();
  TR->StartTransaction();
  // A few rounds of the queue give an unwanted report the chance to arrive before its absence is
  // checked.
  for (int i = 0; i < 5; ++i) CheckSynchronize(20);
  OnBlobCacheValidated = nullptr;
  EXPECT_EQ(deleted, -1);
}

}  // namespace
