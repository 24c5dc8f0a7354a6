// TdxMemData through the dataset framework: where posted records land, sorting, locating with and
// without order, indexes, auto-increment, bookmarks, filtering, blobs, the text file and the data stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MutationLoop.h"
#include "ScratchFolder.h"
#include "memdata/dxmdaset.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/Utf8.h"
#include "rtl/Variants.h"

namespace {

// A form-like owner with a dataset of three persistent fields: name (string 20), num (integer),
// big (largeint).
struct MemDataFixture : ::testing::Test {
  // TearDown frees only the owner; the dataset and the fields are created with it as their owner,
  // so tests must not free them.
  TComponent* owner = nullptr;
  TdxMemData* ds = nullptr;
  TStringField* name = nullptr;
  TIntegerField* num = nullptr;
  TLargeintField* big = nullptr;

  // The dataset is left closed, so a test can still add fields, indexes or sort settings before it
  // calls Open.
  void SetUp() override {
    owner = New<TComponent>(nullptr);
    ds = New<TdxMemData>(owner);
    ds->SetName("mdTest");
    name = AddField<TStringField>("name");
    name->SetSize(20);
    num = AddField<TIntegerField>("num");
    big = AddField<TLargeintField>("big");
  }
  void TearDown() override { owner->Free(); }

  // The field joins the dataset through SetDataSet, after its name is set. The tests call this
  // before Open.
  template <class F>
  F* AddField(const String& fieldName) {
    F* f = New<F>(owner);
    f->SetFieldName(fieldName);
    f->SetDataSet(ds);
    return f;
  }

  // A null n leaves the name untouched and therefore null, which differs from passing an empty
  // string. The dataset must be open, and after Post the cursor stands on the new record, wherever
  // sorting put it.
  void AddRow(const char* n, int32_t v = 0) {
    ds->Append();
    if (n) name->SetAsString(n);
    num->SetAsInteger(v);
    ds->Post();
  }
  // The names of all records in order ("-" for null).
  String Names() {
    // Walking the rows moves the cursor to the end, so a test that needs a position has to set it
    // again after this call.
    String out;
    ds->First();
    while (!ds->Eof()) {
      if (!out.empty()) out += ",";
      out += name->IsNull() ? String("-") : name->AsString();
      ds->Next();
    }
    return out;
  }
  // Lists the creation numbers in the current order, which shows how records with equal names were
  // arranged; Names cannot.
  String Ids() {
    String out;
    ds->First();
    while (!ds->Eof()) {
      if (!out.empty()) out += ",";
      out += ds->RecIdField()->AsString();
      ds->Next();
    }
    return out;
  }
  // A new empty file in the test's scratch folder.
  String TempFile() {
    // The counter gives each call a different path, so two files of one test do not overwrite each
    // other.
    const String path = Scratch.File("f" + std::to_string(++FileCount));
    std::ofstream(path).close();
    return path;
  }
  scratch::Folder Scratch{"vorn-memdata"};
  int FileCount = 0;
};

String ReadAll(const String& path) {
  // Binary mode keeps every CR LF as it is in the file, so the exact layout can be compared.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// The checks before Open show that the field exists from the dataset's construction on, ahead of
// the fixture's own fields.
TEST_F(MemDataFixture, RecIdIsAHiddenCalculatedFirstFieldNumberingRecordsInCreationOrder) {
  ASSERT_NE(ds->RecIdField(), nullptr);
  EXPECT_EQ(ds->RecIdField()->FieldName(), "RecId");
  EXPECT_EQ(ds->RecIdField()->FieldKind(), fkCalculated);
  EXPECT_FALSE(ds->RecIdField()->Visible());
  EXPECT_EQ(ds->Fields()->Fields(0), ds->RecIdField());
  ds->Open();
  AddRow("a");
  AddRow("b");
  AddRow("c");
  EXPECT_EQ(Ids(), "1,2,3");
}

TEST_F(MemDataFixture, PostedInsertLandsAtTheCurrentRecordAndAppendRecordAtTheEnd) {
  ds->Open();
  AddRow("a");
  AddRow("b");
  AddRow("c");
  ds->First();
  ds->Next();  // on "b"
  // Insert puts the new record before the current one: with the cursor on b, x becomes record 2
  // and b moves to 3.
  ds->Insert();
  name->SetAsString("x");
  ds->Post();
  EXPECT_EQ(name->AsString(), "x");
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(Names(), "a,x,b,c");
  ds->First();
  // The values follow field order, starting with RecId, which the empty Variant leaves alone.
  // Although the cursor is on a, the record goes to the end, unlike Insert followed by Post.
  ds->InsertRecord({Variant(), Variant("y"), Variant(1)});
  EXPECT_EQ(Names(), "a,x,b,c,y");
}

TEST_F(MemDataFixture, SortingKeepsCreationOrderForTiesAndNullsFirstInBothDirections) {
  ds->Open();
  for (const char* n : std::initializer_list<const char*>{"b", nullptr, "a", "b", nullptr, "a"}) AddRow(n);
  ds->SetSortedField("name");
  // The names arrive as b, null, a, b, null, a with numbers 1 to 6: the nulls are 2 and 5, the a
  // records 3 and 6, the b records 1 and 4.
  EXPECT_EQ(Ids(), "2,5,3,6,1,4");
  ds->SetSortOptions(TdxSortOptions{soDesc});
  // Descending is not the ascending list turned round: the nulls stay in front, and equal names
  // keep creation order, 1 before 4 and 3 before 6.
  EXPECT_EQ(Ids(), "2,5,1,4,3,6");
  // A posted record goes to its sorted place.
  AddRow("c");
  EXPECT_EQ(Names(), "-,-,c,b,b,a,a");
  // The first record is one of the nulls. Its new name 0 sorts below the letters, so in descending
  // order Post moves it to the very end.
  ds->First();
  ds->Edit();
  name->SetAsString("0");
  ds->Post();
  EXPECT_EQ(Names(), "-,c,b,b,a,a,0");
}

// An unknown field name raises no error; it resolves to a null SortedFieldObj, and neither a new
// nor an edited record is moved.
TEST_F(MemDataFixture, SortedFieldThatIsNoFieldKeepsInsertionOrder) {
  ds->SetSortedField("nosuch");
  ds->Open();
  for (const char* n : {"c", "a", "b"}) AddRow(n);
  EXPECT_EQ(ds->SortedFieldObj(), nullptr);
  EXPECT_EQ(Names(), "c,a,b");
  ds->First();
  ds->Edit();
  name->SetAsString("z");
  ds->Post();
  EXPECT_EQ(Names(), "z,a,b");
  // The order z, a, b is not sorted, so Locate must not search it as if it were.
  EXPECT_TRUE(ds->Locate("name", "b", {}));
  EXPECT_EQ(ds->RecNo(), 3);
}

TEST_F(MemDataFixture, LargeintSortsValuesAbove32Bits) {
  ds->Open();
  // The low 32 bits of these values are 1, 5, 0 and 0, so a comparison cut to 32 bits could not
  // give the order 4, 2, 3, 1 expected below.
  for (int64_t v : {(int64_t{1} << 33) + 1, int64_t{5}, int64_t{1} << 32, -(int64_t{1} << 35)}) {
    ds->Append();
    big->SetAsLargeInt(v);
    ds->Post();
  }
  ds->SetSortedField("big");
  EXPECT_EQ(Ids(), "4,2,3,1");
}

// A value above the highest so far is kept and moves the counter: after 10 comes 11. The 2
// assigned later is not above 11, so Post replaces it with 12.
TEST_F(MemDataFixture, AutoIncrementKeepsAGreaterValueAndContinuesAfterIt) {
  auto* auto_ = AddField<TAutoIncField>("id");
  ds->Open();
  for (int i = 0; i < 3; ++i) AddRow("r");
  ds->Append();
  auto_->SetAsInteger(10);
  ds->Post();
  EXPECT_EQ(auto_->AsInteger(), 10);
  AddRow("n");
  EXPECT_EQ(auto_->AsInteger(), 11);
  ds->Append();
  auto_->SetAsInteger(2);  // not above the highest: replaced
  ds->Post();
  EXPECT_EQ(auto_->AsInteger(), 12);
}

// A bookmark names the record, not its position: b moves from 2 to 3 when the new record is
// inserted in front, and the bookmark still leads to it. Deleting the record makes the bookmark
// invalid.
TEST_F(MemDataFixture, BookmarkTakenBeforeAnInsertStillFindsItsRecord) {
  ds->Open();
  AddRow("a");
  AddRow("b");
  ds->First();
  ds->Next();
  TBookmark bm = ds->GetBookmark();
  ds->First();
  ds->Insert();
  name->SetAsString("new");
  ds->Post();
  ASSERT_TRUE(ds->BookmarkValid(bm));
  ds->GotoBookmark(bm);
  EXPECT_EQ(name->AsString(), "b");
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(bm));
}

// Every locate case runs on an unordered dataset, a sorted one and one with an index, which must agree.
TEST_F(MemDataFixture, LocateWithOptionsAgreesAcrossScanSortAndIndex) {
  struct Case {
    const char* fields;
    Variant key;
    TLocateOptions options;
    // Compared with RecId, which does not change when the rows are sorted, so one number serves
    // all modes.
    int32_t recNoUnsorted;  // 0: not found
  };
  // The two anna rows differ only in num, so the key with 3 must pass over record 3 and stop at 4.
  // Two fields need an array of two values; a single value for them finds nothing.
  const Case cases[] = {
      {"name", Variant("Борис"), {}, 2},
      {"name", Variant("борис"), {}, 0},
      {"name", Variant("борис"), {loCaseInsensitive}, 2},
      {"name", Variant("Бор"), {}, 0},
      {"name", Variant("Бор"), {loPartialKey}, 2},
      {"name", Variant("бо"), {loPartialKey, loCaseInsensitive}, 2},
      {"name", Null(), {}, 5},
      {"name;num", VarArrayOf({Variant("anna"), Variant(3)}), {}, 4},
      {"name;num", VarArrayOf({Variant("anna"), Variant(9)}), {}, 0},
      {"name;num", Variant("anna"), {}, 0},
  };
  // Every run fills the dataset afresh and closes it again. RecId must restart at 1 with each
  // Open, because the expected numbers are the same for every mode.
  auto run = [&](const char* mode) {
    ds->Open();
    AddRow("Вера", 1);
    AddRow("Борис", 2);
    AddRow("anna", 1);
    AddRow("anna", 3);
    AddRow(nullptr, 5);
    for (const Case& c : cases) {
      const bool found = ds->Locate(c.fields, c.key, c.options);
      EXPECT_EQ(found, c.recNoUnsorted != 0) << mode << " " << c.fields << " " << VarToStr(c.key);
      if (found && c.recNoUnsorted) {
        EXPECT_EQ(ds->RecIdField()->AsInteger(), c.recNoUnsorted) << mode << " " << VarToStr(c.key);
      }
    }
    ds->Close();
  };
  run("scan");
  ds->SetSortedField("name");
  run("sorted");
  // The order now ignores case while some of the cases do not: борис without loCaseInsensitive
  // must still not match Борис.
  ds->SetSortOptions(TdxSortOptions{soCaseInsensitive});
  run("sorted, case-insensitive");
  // The sort is removed first, so that the following runs have only the index to help them.
  ds->SetSortedField("");
  TdxMemIndex* idx = ds->Indexes()->Add();
  idx->SetFieldName("name");
  run("index");
  idx->SetSortOptions(TdxSortOptions{soCaseInsensitive, soDesc});
  run("index, case-insensitive, descending");
}

// The row is added so that Locate has something to search; the error must name the unknown field.
TEST_F(MemDataFixture, LocateOfAnUnknownFieldRaises) {
  ds->Open();
  AddRow("a");
  try {
    ds->Locate("nosuch", "a", {});
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'nosuch' not found");
  }
}

TEST_F(MemDataFixture, IndexFollowsInsertsEditsAndDeletes) {
  TdxMemIndex* idx = ds->Indexes()->Add();
  idx->SetFieldName("num");
  ds->Open();
  // 37 and 50 have no common factor, so the 50 rows get each value from 0 to 49 exactly once, in
  // mixed order.
  for (int i = 0; i < 50; ++i) AddRow("r", (i * 37) % 50);
  EXPECT_TRUE(ds->Locate("num", 13, {}));
  // The index is clean after a Locate that used it. Changing a key by Post marks it dirty, and the
  // next Locate brings it up to date.
  EXPECT_FALSE(idx->IsDirty());
  EXPECT_EQ(num->AsInteger(), 13);
  ds->Edit();
  num->SetAsInteger(1000);
  ds->Post();
  EXPECT_TRUE(idx->IsDirty());
  EXPECT_TRUE(ds->Locate("num", 1000, {}));
  EXPECT_FALSE(ds->Locate("num", 13, {}));
  // The failed Locate just before left the cursor on the row with 1000, so that is the row
  // deleted. A delete takes the entry out of the index without making it dirty.
  ds->Delete();
  EXPECT_FALSE(idx->IsDirty());
  EXPECT_FALSE(ds->Locate("num", 1000, {}));
  EXPECT_TRUE(ds->Locate("num", 49, {}));
  EXPECT_EQ(num->AsInteger(), 49);
  // Several result fields come back as an array in the order they are named; a single one comes
  // back as a plain value, and a miss as null.
  const Variant found = ds->Lookup("num", 49, "name;num");
  ASSERT_TRUE(VarIsArray(found));
  EXPECT_EQ(VarToStr(found[0]), "r");
  EXPECT_EQ(found[1].AsInteger(), 49);
  EXPECT_TRUE(VarIsNull(ds->Lookup("num", 1000, "name")));
}

// A record holds its texts in the bytes they take, so an edit that lengthens one moves the record: an
// index whose order the edit keeps stays clean and finds the record where it now is.
TEST_F(MemDataFixture, AnIndexFollowsARecordWhoseTextGrows) {
  TdxMemIndex* idx = ds->Indexes()->Add();
  idx->SetFieldName("num");
  ds->Open();
  for (int i = 0; i < 20; ++i) AddRow("r", i);
  ASSERT_TRUE(ds->Locate("num", 7, {}));
  ASSERT_FALSE(idx->IsDirty());
  // The texts grow, shrink to nothing and grow again with multi-byte characters, so the record
  // changes size in both directions while its key num stays 7.
  for (const char* text : {"a much longer text", "", "Ёлка"}) {
    ds->Edit();
    name->SetAsString(text);
    ds->Post();
    EXPECT_FALSE(idx->IsDirty()) << text;
    EXPECT_EQ(VarToStr(ds->Lookup("num", 7, "name")), text);
    EXPECT_TRUE(ds->Locate("num", 7, {}));
    EXPECT_EQ(name->AsString(), text);
  }
}

TEST_F(MemDataFixture, FilterKeepsAcceptedRecordsAndDropsARejectedPost) {
  ds->Open();
  for (int i = 1; i <= 6; ++i) AddRow("r", i);
  // The handler reads the num field, so during the call the fields have to show the record being
  // judged, not the current one.
  ds->SetOnFilterRecord([this](TDataSet*, bool& accept) { accept = num->AsInteger() % 2 == 0; });
  ds->SetFiltered(true);
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Last();
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(num->AsInteger(), 6);
  // The rejected record is stored but hidden: the count stays 3 here, and the total of 8 without
  // the filter includes it.
  AddRow("odd", 7);
  EXPECT_EQ(ds->RecordCount(), 3);
  AddRow("even", 8);
  EXPECT_EQ(ds->RecordCount(), 4);
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 8);
}

TEST_F(MemDataFixture, BlobValuesThroughStreams) {
  auto* memo = AddField<TMemoField>("memo");
  ds->Open();
  ds->Append();
  memo->SetAsString("Текст заметки");
  ds->Post();
  EXPECT_EQ(memo->AsString(), "Текст заметки");
  // The caller owns the stream and frees it. It delivers raw bytes, so reading 5 of them stops in
  // the middle of the third Cyrillic letter.
  TStream* s = ds->CreateBlobStream(memo, bmRead);
  String read(5, '\0');
  EXPECT_EQ(s->Read(read.data(), 5), 5);
  s->Free();
  EXPECT_EQ(read, String("Текст заметки").substr(0, 5));
  // The dataset is only browsing, and a stream for writing needs an edit or insert in progress.
  // Free matters only if no exception comes.
  EXPECT_THROW(ds->CreateBlobStream(memo, bmWrite)->Free(), EDatabaseError);
  ds->Edit();
  memo->Clear();
  ds->Post();
  EXPECT_TRUE(memo->IsNull());
}

TEST_F(MemDataFixture, TextFileRoundTripKeepsCyrillicTabsAndLineBreaks) {
  ds->Open();
  AddRow("Привет\tмир", 1);
  AddRow("две\r\nстроки", 2);
  AddRow("Ёлка", 3);
  AddRow(nullptr, 4);
  const String path = TempFile();
  ds->WriteTextFile(path);
  // Closing drops the rows, so whatever is found after the next Open can only come from the file.
  ds->Close();
  ds->Open();
  ds->ReadTextFile(path);
  EXPECT_EQ(ds->RecordCount(), 4);
  // The null name returns as null, not as an empty text, and the tab and line break inside the
  // names do not split their rows.
  EXPECT_EQ(Names(), "Привет\tмир,две\r\nстроки,Ёлка,-");
  EXPECT_EQ(Ids(), "1,2,3,4");
}

TEST_F(MemDataFixture, TextFileWithoutSpecialCharactersKeepsThePlainLayout) {
  ds->Open();
  AddRow("Иван", 7);
  AddRow(nullptr, 8);
  const String path = TempFile();
  ds->WriteTextFile(path);
  // The header line holds the field names without RecId. A null is written as nothing, so the
  // unset big leaves a tab at the end of each row.
  EXPECT_EQ(ReadAll(path), "name\tnum\tbig\r\nИван\t7\t\r\n\t8\t\r\n");
}

TEST_F(MemDataFixture, TextFileErrorLeavesTheDatasetUsable) {
  const String path = TempFile();
  {
    // The inner block closes the file, and so flushes it, before the dataset reads it.
    std::ofstream out(path, std::ios::binary);
    out << "name\tnum\r\nok\t1\r\nbad\tnot a number\r\n";
  }
  ds->Open();
  // The second row fails while it is being filled. The first row stays, the half-filled one is
  // cancelled, and the loading flag and the disabled controls are restored.
  EXPECT_THROW(ds->ReadTextFile(path), Exception);
  EXPECT_FALSE(ds->IsLoading());
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 1);
}

namespace {

// Length in bytes as four bytes, then the text; a length of zero will be read as null.
void PutStr(TStream* s, const String& v) {
  int32_t n = static_cast<int32_t>(v.size());
  s->WriteBuffer(&n, 4);
  s->WriteBuffer(v.data(), n);
}

// The fields must be written in exactly this order and width: size 4 bytes, type code 2, name
// length 2, then the name without a terminator.
void PutColumn(TStream* s, int32_t size, int16_t code, const String& name) {
  int16_t n = static_cast<int16_t>(name.size());
  s->WriteBuffer(&size, 4);
  s->WriteBuffer(&code, 2);
  s->WriteBuffer(&n, 2);
  s->WriteBuffer(name.data(), n);
}

// A versioned stream of three rows: NAME (string), NUM (integer), EXTRA (a column no field has).
TMemoryStream* MakeStream() {
  // The caller frees the stream. Its position is left at the end: the tests rewind it before
  // ReadDataStream, but hand it to SaveData as it is.
  auto* s = New<TMemoryStream>();
  s->WriteBuffer("Ver", 3);
  double version = 1;
  s->WriteBuffer(&version, 8);
  int32_t count = 3;
  s->WriteBuffer(&count, 4);
  PutColumn(s, 20, 1, "NAME");
  PutColumn(s, 4, 3, "NUM");
  PutColumn(s, 0, 20, "EXTRA");
  const char* names[] = {"Москва", "", "Київ"};
  for (int i = 0; i < 3; ++i) {
    PutStr(s, names[i]);
    // Row 2 is the null row: its name has length zero and its flag is 0. The bytes of the number,
    // 20, are still written, as the layout demands.
    uint8_t flag = i == 1 ? 0 : 1;
    int32_t v = 10 * (i + 1);
    s->WriteBuffer(&flag, 1);
    s->WriteBuffer(&v, 4);
    // EXTRA is a wide text of one unit: length, flag and two bytes. The loader has to step over
    // these seven bytes to reach the next row.
    int32_t wlen = 1;
    s->WriteBuffer(&wlen, 4);
    s->WriteBuffer(&flag, 1);
    char16_t ch = u'Ж';
    s->WriteBuffer(&ch, 2);
  }
  return s;
}

}  // namespace

TEST_F(MemDataFixture, DataStreamLoadsRowsNumbersThemAndSorts) {
  TMemoryStream* s = MakeStream();
  ds->SetSortedField("num");
  ds->SetSortOptions(TdxSortOptions{soDesc});
  ds->Open();
  // This row must vanish: loading replaces the content, and the numbering starts at 1 again.
  AddRow("gone");
  s->SetPosition(0);
  ds->ReadDataStream(s);
  s->Free();
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(Names(), "-,Київ,Москва");  // the null NUM first, then descending
  // The numbers in the stream are 10, null and 30, so descending order with the null in front
  // gives records 2, 3, 1. The columns NAME and NUM find the fields name and num in spite of the
  // different case.
  EXPECT_EQ(Ids(), "2,3,1");
  ds->Last();
  EXPECT_EQ(num->AsInteger(), 10);
  EXPECT_EQ(ds->RecNo(), 3);
}

// A text of the stream longer than its field is cut where the field itself would cut it, at a character.
TEST_F(MemDataFixture, DataStreamTextLongerThanItsFieldKeepsWholeCharacters) {
  TMemoryStream* s = MakeStream();
  // Москва has six characters and loses one. Its five kept letters take ten bytes, so the Size is
  // not a count of bytes; Київ with four stays whole.
  name->SetSize(5);
  ds->Open();
  s->SetPosition(0);
  ds->ReadDataStream(s);
  s->Free();
  ds->First();
  EXPECT_EQ(name->AsString(), "Москв");
  ds->Last();
  EXPECT_EQ(name->AsString(), "Київ");
}

// With poActive, which is in force here without being set, every Open loads the saved rows afresh,
// so the count stays 3 instead of growing. With poNone the saved data is left alone.
TEST_F(MemDataFixture, PersistedDataShowsAfterEveryOpening) {
  TMemoryStream* s = MakeStream();
  ds->Persistent()->SaveData(s);
  s->Free();
  EXPECT_EQ(ds->Persistent()->Option(), poActive);
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Close();
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Close();
  ds->Persistent()->SetOption(poNone);
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 0);
}

// Adding the field is accepted; the refusal comes from Open and names the field.
TEST_F(MemDataFixture, UnsupportedFieldTypeRefusesToOpen) {
  auto* f = AddField<TBytesField>("raw");
  f->SetSize(4);
  try {
    ds->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Unsupported field type: raw");
  }
}

namespace {

// A root that streams the components it owns, as a form or data module does.
class TTestModule : public TComponent {
  RTL_CLASS(TTestModule, TComponent)
public:
  using TComponent::TComponent;
  void GetChildren(TGetChildProc proc, TComponent* /*root*/) override {
    // A component that has a parent is written by that parent, as a field is by its dataset, so
    // passing it on here would write it twice.
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent()) proc(Components(i));
  }
};
RTL_DEFINE_CLASS(TTestModule)

}  // namespace

TEST_F(MemDataFixture, FormResourceKeepsThePersistedDataAndTheSettings) {
  auto* module = New<TTestModule>(nullptr);
  auto* md = New<TdxMemData>(module);
  md->SetName("mdFiles");
  auto* f = New<TStringField>(module);
  f->SetName("mdFilesNAME");
  f->SetFieldName("NAME");
  f->SetSize(20);
  f->SetDataSet(md);
  md->SetSortedField("NAME");
  md->Indexes()->Add()->SetFieldName("num");  // no such field yet: stays unresolved
  md->Indexes()->Add()->SetFieldName("NAME");
  TMemoryStream* s = MakeStream();
  md->Persistent()->SaveData(s);
  s->Free();
  // Everything needed later must be in this text, because the module is freed before the copy is
  // read.
  const String text = ComponentToText(module);
  module->Free();
  EXPECT_NE(text.find("Persistent.Data = {"), String::npos) << text;
  EXPECT_EQ(text.find("RecId"), String::npos) << text;

  auto* copy = New<TTestModule>(nullptr);
  ReadComponentFromText(text, copy);
  auto* loaded = dynamic_cast<TdxMemData*>(copy->FindComponent("mdFiles"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->SortedField(), "NAME");
  // The hidden field is not in the text; the copy makes its own and names it after the dataset.
  EXPECT_EQ(loaded->RecIdField()->Name(), "mdFilesRecId");
  ASSERT_EQ(loaded->Indexes()->Count(), 2);
  // An index whose field is missing is kept with a null Field rather than dropped, so positions
  // and count survive the round trip.
  EXPECT_EQ(loaded->Indexes()->Items(0)->Field(), nullptr);
  EXPECT_EQ(loaded->Indexes()->Items(1)->Field(), loaded->FieldByName("NAME"));
  loaded->Open();
  EXPECT_EQ(loaded->RecordCount(), 3);
  loaded->First();
  EXPECT_EQ(loaded->FieldByName("NAME")->AsString(), "");  // the null name sorts first
  loaded->Last();
  EXPECT_EQ(loaded->FieldByName("NAME")->AsString(), "Москва");
  copy->Free();
}

TEST_F(MemDataFixture, LoadingFromAFileFiresNoDatasetEvents) {
  int posts = 0;
  ds->AfterPost = [&](TDataSet*) { ++posts; };
  ds->Open();
  AddRow("a", 1);
  EXPECT_EQ(posts, 1);
  const String path = TempFile();
  ds->WriteTextFile(path);
  // The dataset is still open and holds the row. Reading replaces it, so the count stays 1, and
  // the loaded row does not raise AfterPost.
  ds->ReadTextFile(path);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_F(MemDataFixture, RefreshStoresCalculatedAndLookupValuesAgain) {
  auto* twice = AddField<TIntegerField>("twice");
  twice->SetFieldKind(fkCalculated);
  int factor = 2;
  // factor is captured by reference, so changing it later alters what the next calculation gives,
  // but not the values already stored.
  ds->OnCalcFields = [&](TDataSet*) {
    if (!num->IsNull()) twice->SetAsInteger(num->AsInteger() * factor);
  };
  // A lookup into a second in-memory dataset.
  auto* names = New<TdxMemData>(owner);
  auto* key = New<TIntegerField>(owner);
  key->SetFieldName("k");
  key->SetDataSet(names);
  auto* label = New<TStringField>(owner);
  label->SetFieldName("label");
  label->SetDataSet(names);
  names->Open();
  // The first value belongs to the RecId field, which this dataset has as well, so the key and the
  // label follow it.
  names->AppendRecord({Variant(), Variant(1), Variant("один")});
  names->AppendRecord({Variant(), Variant(2), Variant("два")});
  auto* look = AddField<TStringField>("look");
  look->SetFieldKind(fkLookup);
  look->SetKeyFields("num");
  // The lookup takes num of the current row, finds it in k of the second dataset and returns the
  // label beside it: 2 gives два.
  look->SetLookupDataSet(names);
  look->SetLookupKeyFields("k");
  look->SetLookupResultField("label");

  ds->Open();
  AddRow("a", 1);
  AddRow("b", 2);
  // Lookup reads the stored record: 2 times the factor 2 is 4. After factor becomes 10, Refresh
  // has to store 20 for this row and 10 for the other.
  EXPECT_EQ(ds->Lookup("name", "b", "twice").AsInteger(), 4);
  EXPECT_EQ(VarToStr(ds->Lookup("name", "b", "look")), "два");
  factor = 10;
  ds->Edit();  // a pending edit is posted first
  ds->Refresh();
  EXPECT_EQ(ds->Lookup("name", "b", "twice").AsInteger(), 20);
  EXPECT_EQ(ds->Lookup("name", "a", "twice").AsInteger(), 10);
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(MemDataFixture, WideStringsSortLocateAndSurviveEdits) {
  auto* wide = AddField<TWideStringField>("wide");
  wide->SetSize(30);
  ds->Open();
  for (const char16_t* w : {u"щука", u"Арбуз", u"ёж", u"банан"}) {
    ds->Append();
    wide->SetAsWideString(w);
    ds->Post();
  }
  ds->SetSortOptions(TdxSortOptions{soCaseInsensitive});
  ds->SetSortedField("wide");
  ds->First();
  EXPECT_EQ(wide->AsString(), "Арбуз");
  ds->Last();
  // By plain code units ё comes after щ, and ёж would be last; щука at the end shows that the
  // comparison follows the alphabet.
  EXPECT_EQ(wide->AsWideString(), u"щука");
  ASSERT_TRUE(ds->Locate("wide", Variant(WideString(u"БАН")), {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(wide->AsString(), "банан");
  ds->Edit();
  wide->SetAsWideString(u"яблоко");
  ds->Post();
  // яблоко sorts behind ёж and щука, so Post moves the row from place 2 to 4, and the cursor goes
  // with it. Cleared to null, it moves to place 1.
  EXPECT_EQ(ds->RecNo(), 4);
  ds->Edit();
  wide->Clear();
  ds->Post();
  EXPECT_TRUE(wide->IsNull());
  EXPECT_EQ(ds->RecNo(), 1);
}

// A text longer than its field is cut to the field's Size (UTF-16 units of a wide text, characters of an
// 8-bit one) at a character's end: never inside a surrogate pair or a UTF-8 sequence.
TEST_F(MemDataFixture, ATextCutToItsSizeKeepsWholeCharacters) {
  auto* wide = AddField<TWideStringField>("wide");
  // The emoji takes two UTF-16 units. In a wide field of Size 3, ab leaves room for one, so the
  // whole emoji is dropped, while Size 4 holds it. An 8-bit field counts it as one character, so a
  // and the emoji fit Size 2.
  const struct {
    bool Wide;
    int32_t Size;
    const char* Text;
    const char* Kept;
  } cases[] = {
      {true, 3, "ab\U0001F600", "ab"},          {true, 4, "ab\U0001F600", "ab\U0001F600"},
      {true, 2, "ё\U0001F600ж", "ё"},           {true, 3, "ё\U0001F600ж", "ё\U0001F600"},
      {true, 1, "\U0001F600", ""},              {true, 2, "жёлудь", "жё"},
      {false, 2, "a\U0001F600b", "a\U0001F600"}, {false, 1, "a\U0001F600b", "a"},
      {false, 5, "жёлудь", "жёлуд"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.Wide ? "wide " : "8-bit ") + std::to_string(c.Size) + " " + c.Text);
    // The Size is changed while the dataset is closed, since the record layout is made for the
    // sizes found at Open.
    ds->Close();
    TStringField* f = c.Wide ? wide : name;
    f->SetSize(c.Size);
    ds->Open();
    for (const bool asWide : {false, true}) {
      if (asWide && !c.Wide) continue;
      ds->Append();
      if (asWide)
        wide->SetAsWideString(Utf8ToUtf16(c.Text));
      else
        f->SetAsString(c.Text);
      // The text is already cut when it is assigned; the same check after Post shows that storing
      // the record changes nothing further.
      EXPECT_EQ(f->AsString(), String(c.Kept));
      ds->Post();
      EXPECT_EQ(f->AsString(), String(c.Kept));
      if (c.Wide) {
        EXPECT_EQ(wide->AsWideString(), Utf8ToUtf16(c.Kept));
      }
    }
  }
}

// A field of Size 20 holds 20 characters of any width, as posted, edited, written to a text file and
// read back; a 21st is cut off.
TEST_F(MemDataFixture, ASizeCountsCharactersOfEveryWidth) {
  auto repeat = [](const String& s, int n) {
    String out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  ds->Open();
  // One letter each of 1, 2, 3 and 4 bytes in UTF-8. Twenty of the last take 80 bytes, which the
  // field must hold although its Size is 20.
  const char* letters[] = {"z", "Ж", "€", "\U0001F600"};
  for (const char* c : letters) {
    ds->Append();
    name->SetAsString(repeat(c, 21));
    EXPECT_EQ(name->AsString(), repeat(c, 20)) << c;
    num->SetAsInteger(Utf8Length(c));
    ds->Post();
    EXPECT_EQ(name->AsString(), repeat(c, 20)) << c;
  }
  ds->First();
  ds->Edit();
  // The first record grows from 20 bytes of text to 40, so the edited length also goes through the
  // file.
  name->SetAsString(repeat("Ё", 20));
  ds->Post();
  const String path = TempFile();
  ds->WriteTextFile(path);
  ds->ReadTextFile(path);
  EXPECT_EQ(Names(), repeat("Ё", 20) + "," + repeat("Ж", 20) + "," + repeat("€", 20) + "," +
                         repeat("\U0001F600", 20));
}

TEST_F(MemDataFixture, RecNoCountsInTheFilteredSortedView) {
  ds->Open();
  // The odd i get num 9, 7, 5, 3 and 1. Sorted by num and filtered, the view is 1, 3, 5, 7, 9,
  // which gives the positions below: record 3 has num 5, num 9 is record 5 and num 3 is record 2.
  for (int i = 1; i <= 9; ++i) AddRow(i % 2 ? "odd" : "even", 10 - i);
  ds->SetSortedField("num");
  ds->SetOnFilterRecord([this](TDataSet*, bool& accept) { accept = name->AsString() == "odd"; });
  ds->SetFiltered(true);
  EXPECT_EQ(ds->RecordCount(), 5);
  ds->SetRecNo(3);
  EXPECT_EQ(num->AsInteger(), 5);
  ds->SetRecNo(99);  // out of range: nothing happens
  EXPECT_EQ(num->AsInteger(), 5);
  EXPECT_TRUE(ds->Locate("num", 9, {}));
  EXPECT_EQ(ds->RecNo(), 5);
  EXPECT_FALSE(ds->Locate("num", 8, {}));  // filtered out
  EXPECT_EQ(ds->FindRecordNumber("num", 3, {}), 2);
}

TEST_F(MemDataFixture, ReadOnlyRefusesEditsButNotLoads) {
  ds->Open();
  AddRow("a", 1);
  const String path = TempFile();
  ds->WriteTextFile(path);
  ds->SetReadOnly(true);
  // The refusal comes at Append, before any field is touched. Loading from a file goes round the
  // read-only setting and replaces the row.
  EXPECT_THROW(ds->Append(), EDatabaseError);
  ds->ReadTextFile(path);
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(name->AsString(), "a");
}

TEST_F(MemDataFixture, OldValueIsTheStoredRecordWhileEditing) {
  ds->Open();
  AddRow("a", 1);
  AddRow("b", 2);
  AddRow("c", 3);
  ds->First();
  ds->Next();
  ds->Edit();
  name->SetAsString("changed");
  // During an edit OldValue comes from the stored record, while the field shows the edit buffer;
  // Cancel throws the buffer away and b shows again.
  EXPECT_EQ(VarToStr(name->OldValue()), "b");
  EXPECT_EQ(name->AsString(), "changed");
  ds->Cancel();
  EXPECT_EQ(name->AsString(), "b");
  int32_t gone = 12345;
  // A bookmark made from the four bytes of a number that belongs to none of the three rows.
  // GotoBookmark has to raise an error instead of moving somewhere.
  TBookmark bm(reinterpret_cast<uint8_t*>(&gone), reinterpret_cast<uint8_t*>(&gone) + 4);
  try {
    ds->GotoBookmark(bm);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Bookmark not found");
  }
}

// The program fills its file list this way: controls disabled, one insert after another, no scrolling.
TEST_F(MemDataFixture, SuccessiveInsertsEachLandBeforeTheLastPosted) {
  // The unknown sort field leaves the rows unordered, so each Insert goes before the current
  // record, the one posted last: a, then b before a, then c before b.
  ds->SetSortedField("nosuch");
  ds->Open();
  ds->DisableControls();
  for (const char* n : {"a.gdb", "b.gdb", "c.gdb"}) {
    ds->Insert();
    name->SetAsString(n);
    ds->Post();
  }
  ds->EnableControls();
  EXPECT_EQ(Names(), "c.gdb,b.gdb,a.gdb");
  EXPECT_EQ(Ids(), "3,2,1");
}

namespace {
// A module with the dataset mdList (one field, NUM) whose persisted data loads when the form has
// loaded; the dataset is open and still empty.
TTestModule* ModuleWithDataToLoad() {
  auto* module = New<TTestModule>(nullptr);
  auto* md = New<TdxMemData>(module);
  md->SetName("mdList");
  auto* f = New<TIntegerField>(module);
  f->SetName("mdListNUM");
  f->SetFieldName("NUM");
  f->SetDataSet(md);
  // With poLoad, opening the dataset does not load the saved rows, which is why it is still empty
  // after the Open below. The caller frees the module.
  md->Persistent()->SetOption(poLoad);
  TMemoryStream* s = MakeStream();
  md->Persistent()->SaveData(s);
  s->Free();
  md->Open();
  return module;
}
}  // namespace

TEST_F(MemDataFixture, PersistedDataWithLoadOptionFillsOnlyWhenTheFormLoads) {
  TTestModule* module = ModuleWithDataToLoad();
  EXPECT_EQ(dynamic_cast<TdxMemData*>(module->FindComponent("mdList"))->RecordCount(), 0);
  const String text = ComponentToText(module);
  module->Free();

  auto* copy = New<TTestModule>(nullptr);
  ReadComponentFromText(text, copy);
  auto* loaded = dynamic_cast<TdxMemData*>(copy->FindComponent("mdList"));
  ASSERT_NE(loaded, nullptr);
  // The open state travels with the form. The rows arrive when the form is read, not at an Open,
  // so closing and opening again leaves the dataset empty.
  ASSERT_TRUE(loaded->Active());
  EXPECT_EQ(loaded->RecordCount(), 3);
  loaded->Close();
  loaded->Open();
  EXPECT_EQ(loaded->RecordCount(), 0);
  copy->Free();
}

TEST(MemDataStreaming, ALoneDatasetReadsBackFromTextAndBinaryForms) {
  auto* md = New<TdxMemData>(nullptr);
  md->SetName("md");
  // The field belongs to the dataset itself, since there is no form; freeing the dataset is
  // enough.
  auto* f = New<TStringField>(md);
  f->SetName("mdNAME");
  f->SetFieldName("NAME");
  f->SetSize(20);
  f->SetDataSet(md);
  TMemoryStream* s = MakeStream();
  md->Persistent()->SaveData(s);
  s->Free();
  const String text = ComponentToText(md);
  const String binary = ComponentToBinary(md);
  md->Free();
  // The hidden RecId field is made by the constructor, so it is not written.
  EXPECT_EQ(text.find("RecId"), String::npos) << text;
  EXPECT_NE(text.find("object mdNAME: TStringField"), String::npos) << text;

  for (const String* form : {&text, &binary}) {
    // Without a root to fill, the reader creates the component from the class named in the form
    // and returns it.
    auto* copy = dynamic_cast<TdxMemData*>(ReadComponentFromText(*form, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RecIdField()->Name(), "mdRecId");
    // Two means RecId and NAME: the hidden field is neither missing nor doubled after reading.
    ASSERT_EQ(copy->FieldCount(), 2);
    EXPECT_EQ(copy->Fields()->Fields(0), copy->RecIdField());
    copy->Open();
    EXPECT_EQ(copy->RecordCount(), 3);
    copy->Last();
    EXPECT_EQ(copy->FieldByName("NAME")->AsString(), "Київ");
    EXPECT_EQ(copy->RecIdField()->AsInteger(), 3);
    // The form was written from a closed dataset, so the copy is closed before it is written and
    // compared.
    copy->Close();
    // Written again it gives the same form, and reads back into an existing dataset as well.
    EXPECT_EQ(ComponentToText(copy), text);
    auto* into = New<TdxMemData>(nullptr);
    ReadComponentFromText(text, into);
    EXPECT_EQ(into->Name(), "md");
    EXPECT_EQ(into->FieldCount(), 2);
    into->Free();
    copy->Free();
  }
}

TEST_F(MemDataFixture, MutatedDataStreamsLoadOrFailCleanly) {
  TMemoryStream* s = MakeStream();
  const String valid(static_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
  s->Free();
  ds->Open();
  mutation::Limits limits;
  limits.Inputs = 2000;
  // The same dataset takes every damaged stream in turn, so a load that fails must leave it fit
  // for the next one.
  mutation::RunStream(valid, [&](TStream* in) { ds->ReadDataStream(in); }, limits);
  // Whatever the damage, the dataset stays usable.
  AddRow("after");
  EXPECT_EQ(ds->RecordCount() > 0, true);
}

TEST(MemDataStreaming, MutatedFormsWithPersistedDataLoadOrFailCleanly) {
  TTestModule* module = ModuleWithDataToLoad();
  const String binary = ComponentToBinary(module);
  module->Free();
  mutation::Limits limits;
  limits.Inputs = 2000;
  mutation::RunStream(binary, [](TStream* in) {
    // A fresh module for each input, so that nothing from an earlier damaged form carries over.
    auto* copy = New<TTestModule>(nullptr);
    try {
      ReadComponentFromStream(in, copy);
    } catch (...) {
      // The half-read module is freed and the exception passed on, so that a failed input leaves
      // no components behind and the caller still sees the error.
      copy->Free();
      throw;
    }
    copy->Free();
  }, limits);
}
