// The dataset-bound controller over the in-memory dataset: lookup fields through their keys, deleting a
// list of records, the filter text handed to the dataset and the filter of the copy; the adapter
// registries and the field utilities.
#include <gtest/gtest.h>

#include <functional>

#include "DBDataSupport.h"

namespace {

// An in-memory dataset whose class name says it is a query.
class TMemQuery : public TdxMemData {
  RTL_CLASS(TMemQuery, TdxMemData)
public:
  using TdxMemData::TdxMemData;
};
RTL_DEFINE_CLASS(TMemQuery)

// An in-memory dataset re-queried through a parameter.
class TParamMemData : public TdxMemData {
  RTL_CLASS(TParamMemData, TdxMemData)
public:
  using TdxMemData::TdxMemData;
  // FParams is a plain pointer with no TComponent owner, so the dataset deletes it itself; the
  // pointer from GetDetailParams must not be used after the dataset is freed.
  ~TParamMemData() override { delete FParams; }
  TParams* GetDetailParams() const override { return FParams; }
  TParams* FParams = new TParams();
  // Counts completed opens, the first one included, so a test has to compare against a value taken
  // just before the step it measures.
  int32_t Opens = 0;

protected:
  void DoAfterOpen() override {
    ++Opens;
    TdxMemData::DoAfterOpen();
  }
};
RTL_DEFINE_CLASS(TParamMemData)

class DBDataMem : public ::testing::Test {
protected:
  // Owns the datasets, their fields and Source. Freeing it invalidates all those pointers at once,
  // so whoever replaces it must also recreate Source and rebuild the datasets.
  TComponent* Owner = New<TComponent>(nullptr);
  TdxMemData* Customers = nullptr;
  TdxMemData* Data = nullptr;
  TDataSource* Source = New<TDataSource>(Owner);
  std::unique_ptr<dbdata::BoundController> C;

  // Creates a field and attaches it to a dataset that is still closed. Name and size are set
  // before SetDataSet; a size of 0 leaves the size the field class starts with.
  template <class F>
  F* AddField(TDataSet* ds, const String& name, int32_t size = 0) {
    F* f = New<F>(Owner);
    f->SetFieldName(name);
    if (size) f->SetSize(size);
    f->SetDataSet(ds);
    return f;
  }

  void SetUp() override { Build<TdxMemData>(); }
  void TearDown() override {
    // The controller goes first because its DC is still linked to Source, which Owner frees on the
    // next line.
    C.reset();
    Owner->Free();
  }

  // Fills both tables. Customers is opened and filled before Data, since Data's lookup field reads
  // from it. The dataset class D is a parameter so that a test can run the same records through a
  // descendant of TdxMemData.
  template <class D>
  void Build() {
    Customers = New<TdxMemData>(Owner);
    AddField<TIntegerField>(Customers, "CID");
    AddField<TStringField>(Customers, "CNAME", 20);
    Customers->Open();
    for (int i = 1; i <= 3; ++i) {
      Customers->Append();
      Customers->FieldByName("CID")->SetAsInteger(i);
      Customers->FieldByName("CNAME")->SetAsString("cust" + std::to_string(i));
      Customers->Post();
    }
    Data = New<D>(Owner);
    AddField<TIntegerField>(Data, "ID");
    AddField<TStringField>(Data, "NAME", 40);
    AddField<TIntegerField>(Data, "CUST");
    // CUSTNAME stores nothing of its own: the value of CUST is looked for in CID of Customers and
    // CNAME of the record found is the result. With CUST 2 that is "cust2".
    TStringField* lookup = AddField<TStringField>(Data, "CUSTNAME", 20);
    lookup->SetFieldKind(fkLookup);
    lookup->SetKeyFields("CUST");
    lookup->SetLookupDataSet(Customers);
    lookup->SetLookupKeyFields("CID");
    lookup->SetLookupResultField("CNAME");
    Data->Open();
    for (int i = 1; i <= 10; ++i) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(i);
      // Record 4 alone carries an apostrophe, so a filter on this name must leave exactly ID 4 and
      // must also quote the text correctly.
      Data->FieldByName("NAME")->SetAsString(i == 4 ? String("O'Brien") : "n" + std::to_string(i));
      // The keys cycle through 2, 3, 1: ID 1 gets 1 % 3 + 1 = 2, ID 2 gets 3, ID 3 gets 1, and so
      // each one exists in Customers.
      Data->FieldByName("CUST")->SetAsInteger(i % 3 + 1);
      Data->Post();
    }
    // The appends leave the cursor on ID 10; tests that read the current record, or edit it, count
    // on starting at ID 1.
    Data->First();
    Source->SetDataSet(Data);
  }

  // Replaces any earlier controller. A field's place in the list becomes its item index in the
  // tests, and the data source is attached last, when the items are already bound.
  dbdata::BoundController& Bind(std::initializer_list<const char*> AFields) {
    C = std::make_unique<dbdata::BoundController>();
    for (const char* f : AFields) C->Bind(f);
    C->DC->SetDataSource(Source);
    return *C;
  }
};

TEST_F(DBDataMem, ALookupItemIsReadAndWrittenThroughItsKeys) {
  dbdata::BoundController& c = Bind({"ID", "CUSTNAME"});
  TcxDBDataField* f = c.DC->DBField(1);
  ASSERT_TRUE(f->IsLookup());
  ASSERT_EQ(f->FieldCount(), 1);
  EXPECT_EQ(f->SubFields(0)->Field(), Data->FieldByName("CUST"));
  EXPECT_EQ(c.Column(1)[0], "cust2");  // ID 1: CUST 2
  EXPECT_EQ(VarToStr(c.DC->GetFilterDataValue(0, f)), "2");
  EXPECT_TRUE(f->CanModify(evsKey));
  EXPECT_FALSE(f->CanModify(evsValue));
  // The edit passes the key 3, not a customer's name. It lands in CUST at once, while the text
  // "cust3" is checked after Post.
  ASSERT_TRUE(c.DC->SetEditValue(1, 3, evsKey));
  EXPECT_EQ(Data->FieldByName("CUST")->AsInteger(), 3);
  c.DC->Post();
  EXPECT_EQ(c.Column(1)[0], "cust3");
  EXPECT_EQ(c.DC->GetItemFilterName(1), "CUST");
}

TEST_F(DBDataMem, DeletingAListWithoutKeysRemovesExactlyThoseRecords) {
  dbdata::BoundController& c = Bind({"ID"});
  // The numbers are record indexes from 0, so 2, 5 and 9 mean IDs 3, 6 and 10. They must refer to
  // the list as it was before the call: once ID 3 is gone, index 5 taken afresh would be ID 7.
  c.DC->DeleteRecords({2, 5, 9});
  EXPECT_EQ(c.Column(0), (std::vector<String>{"1", "2", "4", "5", "7", "8", "9"}));
  EXPECT_EQ(Data->RecordCount(), 7);
}

TEST_F(DBDataMem, AKeyedListIsDeletedByLocatingEachKey) {
  dbdata::BoundController& c = Bind({"ID", "NAME"});
  c.DC->SetKeyFieldNames("ID");
  // Indexes again, deliberately out of order: 0, 9 and 3 are IDs 1, 10 and 4. Each must be matched
  // to its key before deletions shift the positions.
  c.DC->DeleteRecords({0, 9, 3});
  EXPECT_EQ(c.Column(0), (std::vector<String>{"2", "3", "5", "6", "7", "8", "9"}));
}

TEST_F(DBDataMem, TheFilterTextDoublesApostrophesAndFiltersTheCopy) {
  dbdata::BoundController& c = Bind({"ID", "NAME"});
  TcxDBDataFilterCriteria* filter = c.DC->Filter();
  filter->AddItem(filter->Root(), c.Items[1].get(), foEqual, Variant("O'Brien"), "O'Brien");
  filter->SetActive(true);
  // The copy is filtered by the criteria themselves.
  EXPECT_TRUE(filter->IsFiltering());
  EXPECT_EQ(c.Column(0), (std::vector<String>{"4"}));
  // Handed to the dataset, the text keeps the value as one literal.
  filter->SetAutoDataSetFilter(true);
  EXPECT_FALSE(filter->IsFiltering());
  EXPECT_EQ(Data->Filter(), "(NAME = 'O''Brien')");
  EXPECT_TRUE(Data->Filtered());
  String formatted;
  filter->OnFormatFilterTextValue = [&](TcxDBDataFilterCriteria*, const Variant&, String& text) { formatted = text; };
  // Changed makes the criteria build their text anew, which is when the handler runs. It receives
  // the value already quoted and doubled, not the raw O'Brien.
  filter->Changed();
  EXPECT_EQ(formatted, "'O''Brien'");
}

TEST_F(DBDataMem, AnExtraFilterLeavesTheDataSetAndTheRowsAlone) {
  dbdata::BoundController& c = Bind({"ID", "NAME"});
  // The filter list hands out a more general type; the dataset-specific members used below need
  // the cast, and the assertion stops the test if another class was created.
  auto* extra = dynamic_cast<TcxDBDataFilterCriteria*>(c.DC->GetFilterList()->AddFilter());
  ASSERT_NE(extra, nullptr);
  extra->SetAutoDataSetFilter(true);
  extra->AddItem(extra->Root(), c.Items[1].get(), foEqual, Variant("O'Brien"), "O'Brien");
  extra->SetActive(true);
  EXPECT_EQ(extra->GetFilterText(), "(NAME = 'O''Brien')");
  EXPECT_EQ(Data->Filter(), "");
  EXPECT_FALSE(Data->Filtered());
  // Although active, the extra filter hides no row: it yields a filter text, but only the
  // controller's own filter decides which rows are shown.
  EXPECT_EQ(c.DC->GetRowCount(), 10);
}

TEST_F(DBDataMem, NullTestsTakeTheSqlFormOnlyForQueries) {
  const struct {
    bool query;
    const char* text;
  } cases[] = {{false, "(NAME = NULL)"}, {true, "(NAME IS NULL)"}};
  for (const auto& k : cases) {
    // Each case needs a fresh fixture, the first one too, as SetUp has already built one. The
    // order matters: controller, then Owner, then a new Source, because Build attaches its dataset
    // to Source.
    C.reset();
    Owner->Free();
    Owner = New<TComponent>(nullptr);
    Source = New<TDataSource>(Owner);
    if (k.query)
      Build<TMemQuery>();
    else
      Build<TdxMemData>();
    dbdata::BoundController& c = Bind({"ID", "NAME"});
    TcxDBDataFilterCriteria* filter = c.DC->Filter();
    filter->AddItem(filter->Root(), c.Items[1].get(), foEqual, Null(), "");
    EXPECT_EQ(filter->GetFilterText(), k.text);
  }
}

TEST_F(DBDataMem, FieldNamesGoToTheFilterQuotedOrByOrigin) {
  // The new field is added while the dataset is closed, as in Build, so that it is part of the
  // record layout at the next open.
  Data->Close();
  AddField<TStringField>(Data, "FULL NAME", 20);
  Data->FieldByName("NAME")->SetOrigin("P.NAME");
  Data->Open();
  dbdata::BoundController& c = Bind({"FULL NAME", "NAME"});
  EXPECT_EQ(c.DC->GetItemFilterName(0), "[FULL NAME]");
  EXPECT_EQ(c.DC->GetItemFilterName(1), "NAME");
  // Until this call the origin is ignored and the plain field name is used. Afterwards "P.NAME"
  // takes its place, and its dot makes the whole name go into one pair of brackets.
  c.DC->Filter()->SetIgnoreOrigin(false);
  EXPECT_EQ(c.DC->GetItemFilterName(1), "[P.NAME]");
}

TEST(DBAdapterList, FindsTheMostDerivedRegisteredClass) {
  TcxDBAdapterList* list = New<TcxDBAdapterList>();
  auto kind = cxDBAdapterClass<TcxDBFilterOperatorAdapter>();
  list->RegisterAdapter(TdxMemData::StaticClass(), kind);
  list->RegisterAdapter(TDataSet::StaticClass(), kind);  // more general: goes in front
  list->RegisterAdapter(TMemQuery::StaticClass(), kind);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->GetAdapter(0)->RegisteredClass(), TDataSet::StaticClass());
  EXPECT_EQ(list->GetAdapter(1)->RegisteredClass(), TdxMemData::StaticClass());
  EXPECT_EQ(list->GetAdapter(2)->RegisteredClass(), TMemQuery::StaticClass());
  // TParamMemData is not registered, so its nearest registered ancestor answers: TdxMemData at 1,
  // not the more general TDataSet at 0. This is why the list is kept from general to derived.
  const struct {
    TClass cls;
    int32_t index;
  } cases[] = {{TMemQuery::StaticClass(), 2}, {TParamMemData::StaticClass(), 1}, {TdxMemData::StaticClass(), 1},
               {TDataSet::StaticClass(), 0}};
  for (const auto& k : cases) {
    int32_t index = -1;
    EXPECT_TRUE(list->Find(k.cls, index));
    EXPECT_EQ(index, k.index) << k.cls->ClassName();
  }
  int32_t index = -1;
  // TComponent is an ancestor of the registered classes, not a descendant, so no entry applies to
  // it.
  EXPECT_FALSE(list->Find(TComponent::StaticClass(), index));
  // An entry is removed only when both the dataset class and the adapter class match; here the
  // adapter class differs and the count stays 3.
  list->UnregisterAdapter(TdxMemData::StaticClass(), cxDBAdapterClass<TcxDBProviderDetailFilterAdapter>());
  EXPECT_EQ(list->Count(), 3);
  list->UnregisterAdapter(TdxMemData::StaticClass(), kind);
  EXPECT_EQ(list->Count(), 2);
  list->Free();
  // The process-wide registries start with the entry for every dataset.
  EXPECT_EQ(cxFilterOperatorAdapters()->Count(), 1);
  EXPECT_EQ(cxDetailFilterControllers()->Count(), 1);
}

TEST(DBDetailAdapter, ReQueriesOnlyThroughDetailParameters) {
  TComponent* owner = New<TComponent>(nullptr);
  auto* plain = New<TdxMemData>(owner);
  auto* withParams = New<TParamMemData>(owner);
  for (TdxMemData* ds : {static_cast<TdxMemData*>(plain), static_cast<TdxMemData*>(withParams)}) {
    TIntegerField* f = New<TIntegerField>(owner);
    f->SetFieldName("MID");
    f->SetDataSet(ds);
    ds->Open();
  }
  withParams->FParams->CreateParam(ftInteger, "MID", ptInput);
  TcxDBProviderDetailFilterAdapter* adapter = New<TcxDBProviderDetailFilterAdapter>(TDataSet::StaticClass());
  EXPECT_FALSE(adapter->IsCurrentQuery(plain, "MID", 5));
  bool reopened = false;
  adapter->ReopenSQL(plain, "MID", 5, reopened);
  EXPECT_FALSE(reopened);
  EXPECT_FALSE(adapter->IsCurrentQuery(withParams, "MID", 5));
  // Taken after the setup has opened the dataset, so that the difference below counts the
  // adapter's reopens alone.
  const int32_t opens = withParams->Opens;
  // MID has no value yet, so the adapter sets it to 5 and reopens. The second call finds 5 already
  // there and leaves the dataset open as it is.
  adapter->DetailFirst(withParams, "MID", 5, reopened, true);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(withParams->Opens, opens + 1);
  EXPECT_TRUE(adapter->IsCurrentQuery(withParams, "MID", 5));
  // Cleared by hand because the first call left it true; otherwise the check after the second call
  // could not tell a reopen from the old value.
  reopened = false;
  adapter->DetailFirst(withParams, "MID", 5, reopened, true);
  EXPECT_FALSE(reopened);
  EXPECT_EQ(withParams->Opens, opens + 1);
  adapter->Free();
  owner->Free();
}

TEST(DBFieldUtilities, NameListsAndQuoting) {
  // Blanks around a name are dropped and a trailing semicolon adds no empty name: "A;" counts 1,
  // while " A ; B ;C" counts 3 with "B" second.
  const struct {
    const char* names;
    int32_t count;
    const char* second;
  } lists[] = {{"", 0, ""}, {"A", 1, ""}, {"A;B", 2, "B"}, {" A ; B ;C", 3, "B"}, {"A;", 1, ""}};
  for (const auto& l : lists) {
    std::vector<String> parts;
    SplitFieldNames(l.names, parts);
    EXPECT_EQ(GetFieldNameCount(l.names), l.count) << l.names;
    EXPECT_EQ(HasMultipleFieldNames(l.names), l.count > 1);
    if (l.count > 1) {
      EXPECT_EQ(parts[1], l.second);
    }
  }
  // A space or a leading digit forces brackets; a leading underscore does not.
  const struct {
    const char* in;
    const char* out;
  } quoted[] = {{"NAME", "NAME"}, {"FULL NAME", "[FULL NAME]"}, {"1ST", "[1ST]"}, {"_X1", "_X1"}};
  for (const auto& q : quoted) {
    String s = q.in;
    QuoteFieldName(s);
    EXPECT_EQ(s, q.out);
  }
  EXPECT_TRUE(IsSameFieldName("Name", "NAME"));
  EXPECT_FALSE(IsSameFieldName("Name", "NAMES"));
}

TEST_F(DBDataMem, ValueTypesAndStoredTextFollowTheField) {
  // The lookup field is typed by the text it shows, not by its integer key CUST.
  const struct {
    const char* field;
    TcxValueTypeClass cls;
  } types[] = {{"ID", TcxIntegerValueType::StaticClass()},
               {"NAME", TcxStringValueType::StaticClass()},
               {"CUSTNAME", TcxStringValueType::StaticClass()}};
  for (const auto& t : types) EXPECT_EQ(GetValueTypeClassForField(Data->FieldByName(t.field)), t.cls) << t.field;
  EXPECT_EQ(GetValueTypeClassForField(nullptr), TcxStringValueType::StaticClass());
  TField* id = Data->FieldByName("ID");
  EXPECT_FALSE(NeedsStoredText(id, true));
  // With a display format the shown text can differ from the plain number, so the value alone no
  // longer suffices and the text has to be stored.
  static_cast<TIntegerField*>(id)->SetDisplayFormat("0000");
  EXPECT_TRUE(NeedsStoredText(id, false));
  EXPECT_FALSE(IsCurrencyField(id));
  EXPECT_TRUE(CanEditField(id, false));
  EXPECT_TRUE(CanModifyLookupField(Data->FieldByName("CUSTNAME")));
  Variant v;
  // Several fields give one array in the order asked for, index 0 for ID and 1 for NAME, read from
  // the current record, ID 1.
  GetFieldValues(Data, {Data->FieldByName("ID"), Data->FieldByName("NAME")}, v);
  ASSERT_TRUE(VarIsArray(v));
  EXPECT_EQ(VarToStr(VarArrayGet(v, {1})), "n1");
}

// A link after the controller's on the same source: it sees a field's focusing request only when no one
// before it took the request.
class TFocusWitness : public TDataLink {
  RTL_CLASS(TFocusWitness, TDataLink)
public:
  std::vector<String> Seen;

protected:
  // A link that takes the request clears the field pointer for those after it; "-" records that
  // case.
  void FocusControl(TField** AField) override { Seen.push_back(*AField ? (*AField)->FieldName() : String("-")); }
};
RTL_DEFINE_CLASS(TFocusWitness)

TEST_F(DBDataMem, AFieldsFocusRequestIsTakenOnlyWhenTheViewStartsEditing) {
  dbdata::BoundController& c = Bind({"ID", "NAME"});
  auto* witness = New<TFocusWitness>();
  // Attached after the controller's link, and so asked after it; attached earlier, it would see
  // each request before the controller could take it.
  witness->SetDataSource(Source);
  Data->FieldByName("NAME")->FocusControl();
  c.DC->StartsEditing = true;
  Data->FieldByName("NAME")->FocusControl();
  Data->FieldByName("CUST")->FocusControl();  // no item shows it: the controller is not asked
  // Both requests for NAME reach item 1, but the first is declined, so the witness still sees
  // "NAME"; the second is taken and it sees "-".
  EXPECT_EQ(c.DC->EditingAsked, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(witness->Seen, (std::vector<String>{"NAME", "-", "CUST"}));
  // Created without an owner, so it is freed here, while Source still exists; TearDown frees
  // Source later.
  witness->Free();
}

TEST_F(DBDataMem, TheControllerHearsWhenTheDataSetMovesChangesOrCloses) {
  dbdata::BoundController& c = Bind({"ID"});
  const struct {
    const char* step;
    std::function<void()> run;
  } steps[] = {
      {"next", [&] { Data->Next(); }},
      {"last", [&] { Data->Last(); }},
      {"append", [&] {
         Data->Append();
         Data->FieldByName("ID")->SetAsInteger(11);
         Data->Post();
       }},
      {"close", [&] { Data->Close(); }},
      {"open", [&] { Data->Open(); }},
  };
  // The steps share one dataset and build on each other: "open" needs the "close" before it. A
  // step may notify more than once, hence greater than and not an exact count.
  for (const auto& s : steps) {
    const int32_t before = c.DC->PositionChanges;
    s.run();
    EXPECT_GT(c.DC->PositionChanges, before) << s.step;
  }
}

TEST_F(DBDataMem, ItemsHearWhenTheirFieldsValueTypeFollowsAnotherField) {
  dbdata::BoundController& c = Bind({"ID", "NAME"});
  EXPECT_EQ(c.DC->TypeChanged, (std::vector<int32_t>{0, 1})) << "both items took their fields' types";
  // Emptied so that the later checks see only what ChangeFieldName causes, not the two entries
  // from binding.
  c.DC->TypeChanged.clear();
  c.DC->ChangeFieldName(1, "CUST");  // text to integer: told once
  EXPECT_EQ(c.DC->TypeChanged, (std::vector<int32_t>{1}));
  c.DC->ChangeFieldName(1, "CUST");  // the same name: nothing to adapt
  c.DC->ChangeFieldName(1, "ID");    // read through item 0's field: already an integer
  EXPECT_EQ(c.DC->TypeChanged, (std::vector<int32_t>{1}));
  c.DC->ChangeFieldName(1, "NAME");  // back to text, through item 1's own field again
  EXPECT_EQ(c.DC->TypeChanged, (std::vector<int32_t>{1, 1}));
}

}  // namespace

// In-memory records hold their texts in place too: records of three texts of the largest size are held to
// the ring's byte bound in grid mode, counted at their full size (more than the 16 bits of a record size).
TEST_F(DBDataMem, AWindowOfWideRecordsIsHeldToTheRingsBytes) {
  auto* wide = New<TdxMemData>(Owner);
  AddField<TIntegerField>(wide, "ID");
  for (const char* name : {"A", "B", "C"}) AddField<TStringField>(wide, name, MaxDataFieldSize);
  wide->Open();
  for (int i = 1; i <= 50; ++i) {
    // A, B and C stay unset: the size of a record follows from its fields' declared sizes, not
    // from the texts in it.
    wide->Append();
    wide->FieldByName("ID")->SetAsInteger(i);
    wide->Post();
  }
  wide->First();
  Source->SetDataSet(wide);
  dbdata::BoundController& c = Bind({"ID"});
  // Asks for the largest window by count, so that the limit in bytes is what decides the number of
  // buffers.
  c.DC->DataModeController()->SetGridModeBufferCount(TDataLink::MaxBufferCount);
  c.DC->DataModeController()->SetGridMode(true);
  // A text of Size characters is held in up to 4 bytes each.
  EXPECT_GE(wide->RecordBufferSize(), 3 * (4 * int64_t{MaxDataFieldSize} + 1));
  // Widened to 64 bits before multiplying, since the product of count and record size could exceed
  // 32 bits.
  EXPECT_LE(int64_t{wide->BufferCount()} * wide->RecordBufferSize(), TDataSet::MaxBufferBytes);
  // The byte bound must not shrink the window too far: at least 150 buffers remain, more than the
  // 50 records, so all of them fit.
  EXPECT_GE(wide->BufferCount(), 150);
  EXPECT_EQ(c.DC->GetRecordCount(), 50);
  // A distance far beyond the end must stop at the last record, ID 50, without overflowing.
  c.DC->Provider()->Scroll(INT32_MAX);
  EXPECT_EQ(c.FocusedText(0), "50");
}
