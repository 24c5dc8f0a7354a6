/*
 * Checks the property objects that datasets and connections publish: update options, display
 * formats, connection parameters, cache and swap options, and SQL texts. Two fake components act
 * as owners and answer the questions these objects ask through an interface, such as the SQL
 * dialect or whether the password may be saved. Some tests set values and read back what is
 * derived from them, with an owner or without one. Others send the objects through binary or text
 * streaming, where the published declarations decide what is read, in which order, and what is
 * left out. Global format defaults are shared by the whole process, so the test that changes them
 * puts them back.
 */
#include <gtest/gtest.h>

#include "dbaccess/FIBParamBlocks.h"
#include "dbaccess/pFIBProps.h"
#include "rtl/Components.h"
#include "rtl/Filer.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"

namespace {
// A dataset cut down to the questions the property objects put to their owner. Tests set the
// public fields directly to steer the answers. The two property objects are made with this dataset
// as owner and are freed by it.
class TFakeDataSet : public TComponent, public IFIBPropsDataSet {
  RTL_CLASS(TFakeDataSet, TComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TFakeDataSet(TComponent* owner) : TComponent(owner) {
    for (auto*& l : FSQL) l = New<TStringList>();
    // After the fields the property objects ask about.
    Options = New<TAutoUpdateOptions>(this);
    Formats = New<TFormatFields>(this);
  }
  ~TFakeDataSet() override {
    for (auto*& l : FSQL) FreeAndNil(l);
    FreeAndNil(Options);
    FreeAndNil(Formats);
  }
  TAutoUpdateOptions* AutoUpdateOptions() const { return Options; }
  // The setter copies the contents and keeps the object made in the constructor, so pointers
  // handed out by the getter stay valid and the caller still owns what it passed in.
  void SetAutoUpdateOptions(TAutoUpdateOptions* v) { Options->Assign(v); }
  TFormatFields* DefaultFormats() const { return Formats; }
  void SetDefaultFormats(TFormatFields* v) { Formats->Assign(v); }
  TAutoUpdateOptions* Options = nullptr;
  TFormatFields* Formats = nullptr;

  // Hands out the dataset's own list, not a copy, so a caller that edits it changes the SQL text
  // itself. The kind serves directly as the array index, so its values must lie within 0 to 4.
  TStrings* DataSetSQL(TDataSetSQLKind kind) override { return FSQL[kind]; }
  void SetDataSetSQL(TDataSetSQLKind kind, TStrings* value) override { FSQL[kind]->Assign(value); }
  // One field drives two answers: dialect 0 means there is no connection, and a value such as 3
  // means connected with that dialect.
  bool HasConnection() override { return Dialect > 0; }
  int32_t ConnectionSQLDialect() override { return Dialect; }
  bool ConnectionNamesLowerCaseAllowed() override { return LowerAllowed; }
  bool NewInDesigner() override { return Designing; }

  int32_t Dialect = 0;
  bool LowerAllowed = false;
  // Must be true before a TFormatFields is made on this owner, because the design-time formats are
  // taken at construction. The dataset's own Formats is made while this is still false.
  bool Designing = false;

private:
  TStringList* FSQL[5] = {};
};
RTL_DEFINE_CLASS(TFakeDataSet)

class TFakeConnection : public TComponent, public IFIBPropsConnection {
  RTL_CLASS(TFakeConnection, TComponent)
  RTL_PUBLISHED_DECL
public:
  // Members are initialised in the order of their declaration, so Params exists before Connect,
  // whose values live in Params. HidePassword is declared last and has no value yet while the
  // three objects are being made.
  explicit TFakeConnection(TComponent* owner)
      : TComponent(owner),
        Params(New<TDBParams>(this)),
        Connect(New<TConnectParams>(this)),
        Swap(New<TBlobSwapSupport>()) {}
  ~TFakeConnection() override {
    FreeAndNil(Params);
    FreeAndNil(Connect);
    FreeAndNil(Swap);
  }
  TDBParams* DBParams() const { return Params; }
  void SetDBParams(TDBParams* v) { Params->Assign(v); }
  TConnectParams* ConnectParams() const { return Connect; }
  void SetConnectParams(TConnectParams* v) { Connect->Assign(v); }
  TBlobSwapSupport* BlobSwapSupport() const { return Swap; }
  void SetBlobSwapSupport(TBlobSwapSupport* v) { Swap->Assign(v); }

  // The numeric code is turned into a parameter name and looked up in the text list. A value set
  // by code therefore shows up as a line such as user_name=SYSDBA, and a line loaded from a form
  // can be read back by code.
  String DBParamByCode(int32_t code) override { return Params->Values(DPBNameOfCode(code)); }
  void SetDBParamByCode(int32_t code, const String& value) override { Params->SetValues(DPBNameOfCode(code), value); }
  // Asked when the parameter list is streamed: true leaves the password line out of the output but
  // not out of memory.
  bool NotSavePassword() override { return HidePassword; }

  TDBParams* Params;
  TConnectParams* Connect;
  TBlobSwapSupport* Swap;
  bool HidePassword = false;
};
RTL_DEFINE_CLASS(TFakeConnection)

}  // namespace

// Form text reaches the property objects through these names: an entry such as
// AutoUpdateOptions.KeyFields begins with the name given here.
RTL_PUBLISHED(TFakeDataSet) {
  prop("AutoUpdateOptions", &TFakeDataSet::AutoUpdateOptions, &TFakeDataSet::SetAutoUpdateOptions);
  prop("DefaultFormats", &TFakeDataSet::DefaultFormats, &TFakeDataSet::SetDefaultFormats);
}

RTL_PUBLISHED(TFakeConnection) {
  prop("DBParams", &TFakeConnection::DBParams, &TFakeConnection::SetDBParams);
  // The connection values are already lines of DBParams. Storing them here too would write them
  // twice, so the property can be read and set but is left out of the saved form.
  prop("ConnectParams", &TFakeConnection::ConnectParams, &TFakeConnection::SetConnectParams).Stored(false);
  prop("BlobSwapSupport", &TFakeConnection::BlobSwapSupport, &TFakeConnection::SetBlobSwapSupport);
}

namespace {
// Reads single property entries the way the form reader does.
class TPropReader : public TReader {
  // Tests call ReadProperty themselves, once for each entry they put in the stream, with no object
  // header around the entries.
  RTL_CLASS(TPropReader, TReader)
public:
  using TReader::ReadProperty;
  using TReader::TReader;
};
RTL_DEFINE_CLASS(TPropReader)

struct FreedAtEnd {
  // The component is freed when the scope ends, also when an ASSERT leaves the test early.
  // Property objects a test makes on this owner are freed by hand before that point, so the owner
  // outlives them. Do not copy this struct, since each copy would free the same component.
  TComponent* C;
  explicit FreedAtEnd(TComponent* c) : C(c) {}
  ~FreedAtEnd() { C->Free(); }
};
}  // namespace

TEST(AutoUpdateOptions, Defaults) {
  TAutoUpdateOptions* o = New<TAutoUpdateOptions>(nullptr);
  EXPECT_EQ(o->GeneratorStep(), 1);
  EXPECT_EQ(o->WhenGetGenID(), wgNever);
  EXPECT_FALSE(o->UsesGenerator());
  // True even though no generator is used: this is the value assumed when a stream holds
  // SelectGenID alone, which then gives wgBeforePost.
  EXPECT_TRUE(o->LegacyGenBeforePost());
  EXPECT_FALSE(o->LegacySelectGenID());
  EXPECT_EQ(o->KeyFieldList()->Count(), 0);
  const TPropInfo* step = GetPropInfo(o, "GeneratorStep");
  ASSERT_NE(step, nullptr);
  // The declared default has to match the value set at construction. The writer leaves out a
  // property that equals its declared default, so a mismatch would make a reloaded object differ
  // from the saved one.
  EXPECT_EQ(step->Default, 1);
  EXPECT_NE(GetPropInfo(o, "WhenGetGenID"), nullptr);
  o->Free();
}

// The generator name is the prefix, the table name and the suffix: CLIENTS gives GEN_CLIENTS_ID.
// For a quoted table the quotes move to the outside of the whole name, an alias after the table
// name is cut off, and with wgNever the name stays empty.
TEST(AutoUpdateOptions, GeneratorNameFromTable) {
  struct Case {
    TWhenGetGenID when;
    const char* table;
    const char* generator;
  } cases[] = {
      {wgOnNewRecord, "CLIENTS", "GEN_CLIENTS_ID"},
      {wgNever, "CLIENTS", ""},
      {wgBeforePost, "\"Clients\"", "\"GEN_Clients_ID\""},
      {wgBeforePost, "CLIENTS C", "GEN_CLIENTS_ID"},
  };
  for (const Case& c : cases) {
    TAutoUpdateOptions* o = New<TAutoUpdateOptions>(nullptr);
    // The mode is set before the table name in each case, so nothing here covers the opposite
    // order.
    o->SetWhenGetGenID(c.when);
    o->SetUpdateTableName(c.table);
    EXPECT_EQ(o->GeneratorName(), c.generator) << c.table;
    o->Free();
  }
}

TEST(AutoUpdateOptions, KeyFieldsAndDependentOptions) {
  TAutoUpdateOptions* o = New<TAutoUpdateOptions>(nullptr);
  // The list is split at semicolons and the blank after one is trimmed.
  o->SetKeyFields("ID; CODE");
  EXPECT_EQ(o->KeyFieldList()->Text(), "ID\r\nCODE\r\n");
  // An empty piece between two semicolons is kept as an empty line, so this gives three entries
  // and the position of X is 2.
  o->SetKeyFields("ID;;X");
  EXPECT_EQ(o->KeyFieldList()->Text(), "ID\r\n\r\nX\r\n");
  // This option holds only while both AutoReWriteSqls and CanChangeSQLs are on. Setting it too
  // early is ignored without an error, and the setting is not remembered for later.
  o->SetUpdateOnlyModifiedFields(true);
  EXPECT_FALSE(o->UpdateOnlyModifiedFields());
  o->SetAutoReWriteSqls(true);
  o->SetCanChangeSQLs(true);
  o->SetUpdateOnlyModifiedFields(true);
  EXPECT_TRUE(o->UpdateOnlyModifiedFields());
  // Turning off a precondition also turns off the option that depends on it.
  o->SetCanChangeSQLs(false);
  EXPECT_FALSE(o->UpdateOnlyModifiedFields());
  // Switching the generator on picks wgBeforePost only when the mode was wgNever. A mode chosen
  // earlier, such as wgOnNewRecord below, is kept, while switching off goes back to wgNever.
  o->SetUseGenerator(true);
  EXPECT_EQ(o->WhenGetGenID(), wgBeforePost);
  o->SetWhenGetGenID(wgOnNewRecord);
  o->SetUseGenerator(true);
  EXPECT_EQ(o->WhenGetGenID(), wgOnNewRecord);
  o->SetUseGenerator(false);
  EXPECT_EQ(o->WhenGetGenID(), wgNever);
  TStringList* links = New<TStringList>();
  // The empty middle line is dropped on assignment: three lines go in and two remain. Key fields
  // behave differently and keep their empty entries.
  links->SetText("A=B\r\n\r\nC=D\r\n");
  o->SetParamsToFieldsLinks(links);
  EXPECT_EQ(o->ParamsToFieldsLinks()->Count(), 2);
  links->Free();
  o->Free();
}

TEST(AutoUpdateOptions, DerivedNamesFromOwner) {
  FreedAtEnd ds(New<TFakeDataSet>(nullptr));
  auto* d = static_cast<TFakeDataSet*>(ds.C);
  // With no alias in the table name, the alias is looked up in the FROM clause of the owner's
  // select text. The clause is upper-cased first, so "orders o" matches ORDERS and yields O.
  d->DataSetSQL(dskSelect)->SetText("SELECT * FROM orders o");
  TAutoUpdateOptions* o = New<TAutoUpdateOptions>(d);
  o->SetUpdateTableName("ORDERS");
  EXPECT_EQ(o->GetModifyTable(), "ORDERS");
  EXPECT_EQ(o->GetUpdateTableAlias(), "O");  // FROM items are upper-cased
  // Here the alias is part of the name itself, so the select text, which does not mention MyTable,
  // is not needed to find M.
  o->SetUpdateTableName("MyTable M");
  EXPECT_TRUE(o->HasAlias());
  // In dialect 3 an unquoted name is folded to upper case by the server, so a name with lower-case
  // letters has to come back in quotes to still mean the same table.
  d->Dialect = 3;
  EXPECT_EQ(o->GetModifyTable(), "\"MyTable\"");
  EXPECT_EQ(o->GetUpdateTableAlias(), "M");
  // Once the connection allows lower-case names, MyTable counts as an ordinary name typed in mixed
  // case. It is folded to MYTABLE and needs no quotes.
  d->LowerAllowed = true;
  o->SetUpdateTableName("MyTable M");
  EXPECT_EQ(o->GetModifyTable(), "MYTABLE");

  TAutoUpdateOptions* copy = New<TAutoUpdateOptions>(nullptr);
  o->SetKeyFields("A;B");
  // Assign takes over the settings but not the owner. That is why the same table name gives a
  // different result on the copy.
  copy->Assign(o);
  EXPECT_EQ(copy->UpdateTableName(), "MyTable M");
  EXPECT_EQ(copy->KeyFieldList()->Text(), "A\r\nB\r\n");
  EXPECT_EQ(copy->GetModifyTable(), "MyTable");  // its own owner has no connection
  TFormatFields* formats = New<TFormatFields>(nullptr);
  // Assigning from an unrelated property class raises an exception and does not pass silently.
  EXPECT_THROW(formats->Assign(o), Exception);
  formats->Free();
  copy->Free();
  o->Free();
}

// Two old Boolean entries are folded into the single mode. SelectGenID = True first gives
// wgBeforePost, and a following GenBeforePost = False moves that to wgOnNewRecord. GenBeforePost =
// False on its own changes nothing, because no generator is in use at that point.
TEST(AutoUpdateOptions, LegacyStreamNames) {
  struct Case {
    std::vector<std::pair<const char*, bool>> entries;
    TWhenGetGenID when;
  } cases[] = {
      {{{"SelectGenID", true}, {"GenBeforePost", false}}, wgOnNewRecord},
      {{{"SelectGenID", true}, {"GenBeforePost", true}}, wgBeforePost},
      {{{"SelectGenID", true}}, wgBeforePost},
      {{{"SelectGenID", false}}, wgNever},
      {{{"GenBeforePost", false}}, wgNever},
  };
  for (const Case& c : cases) {
    TMemoryStream* stream = New<TMemoryStream>();
    TWriter* writer = New<TWriter>(stream);
    for (const auto& [name, value] : c.entries) {
      // An entry is a name followed by its typed value, which is the shape ReadProperty consumes
      // in one call. The reading loop below must therefore run exactly once per entry.
      writer->WriteStr(name);
      writer->WriteBoolean(value);
    }
    // The writer goes first, since it may hold buffered bytes until it is freed. Only then is the
    // stream rewound for the reader.
    writer->Free();
    stream->SetPosition(0);
    TAutoUpdateOptions* o = New<TAutoUpdateOptions>(nullptr);
    TPropReader* reader = New<TPropReader>(stream);
    for (size_t i = 0; i < c.entries.size(); ++i) reader->ReadProperty(o);
    reader->Free();
    EXPECT_EQ(o->WhenGetGenID(), c.when) << c.entries.size() << " " << c.entries[0].second;
    // Legacy names are never written back.
    TMemoryStream* out = New<TMemoryStream>();
    TWriter* w2 = New<TWriter>(out);
    w2->WriteProperties(o);
    w2->Free();
    // The output is binary and may contain zero bytes, so the string is built with an explicit
    // size. Property names stand in it as plain characters and can be found with a simple search.
    const String written(static_cast<const char*>(out->Memory()), static_cast<size_t>(out->Size()));
    EXPECT_EQ(written.find("SelectGenID"), String::npos);
    EXPECT_EQ(written.find("GenBeforePost"), String::npos);
    out->Free();
    o->Free();
    stream->Free();
  }
}

TEST(FormatFields, DefaultsAndStored) {
  TFormatFields* f = New<TFormatFields>(nullptr);
  // The combined format is the date format, a blank and the time format, here "dd.mm.yyyy" and
  // "hh:mm AMPM".
  EXPECT_EQ(f->DateTimeDisplayFormat(), "dd.mm.yyyy hh:mm AMPM");
  EXPECT_EQ(f->NumericDisplayFormat(), "#,##0.");
  EXPECT_EQ(f->NumericEditFormat(), "0.");
  EXPECT_EQ(f->DisplayFormatDate(), "dd.mm.yyyy");
  EXPECT_EQ(f->DisplayFormatTime(), "hh:mm AMPM");
  EXPECT_FALSE(IsStoredProp(f, "NumericDisplayFormat"));
  f->SetNumericDisplayFormat("0.00");
  EXPECT_TRUE(IsStoredProp(f, "NumericDisplayFormat"));

  // The object made now starts from the global date format, while the earlier one keeps the format
  // it was built with.
  UseGlobalDefaultFormats = true;
  GlobalDateFormat = "yyyy-mm-dd";
  TFormatFields* g = New<TFormatFields>(nullptr);
  EXPECT_EQ(g->DateTimeDisplayFormat(), "yyyy-mm-dd hh:mm AMPM");
  // A format is stored only when it differs from the default in force at the moment of asking. The
  // new object equals the changed global and is not stored. The older one still has dd.mm.yyyy,
  // which now differs, so it is.
  EXPECT_FALSE(IsStoredProp(g, "DisplayFormatDate"));
  EXPECT_TRUE(IsStoredProp(f, "DisplayFormatDate"));
  // Put back for the tests that follow, which compare with the initial formats.
  UseGlobalDefaultFormats = false;
  GlobalDateFormat = "dd.mm.yyyy";

  // A dataset newly placed in a designer starts from the design-time formats.
  FreedAtEnd ds(New<TFakeDataSet>(nullptr));
  auto* d = static_cast<TFakeDataSet*>(ds.C);
  // Both the flag and the design format must be set before the object is made, as its constructor
  // reads them.
  d->Designing = true;
  DesignNumericEditFormat = "0.000";
  TFormatFields* designed = New<TFormatFields>(d);
  EXPECT_EQ(designed->NumericEditFormat(), "0.000");
  // The design format "0.000" differs from the default "0.", so it has to go into the form, or the
  // running program would fall back to the default.
  EXPECT_TRUE(IsStoredProp(designed, "NumericEditFormat"));
  designed->Free();
  DesignNumericEditFormat = "0.";

  TFormatFields* h = New<TFormatFields>(nullptr);
  h->Assign(f);
  EXPECT_EQ(h->NumericDisplayFormat(), "0.00");
  h->Free();
  g->Free();
  f->Free();
}

// The object keeps no values itself: each setter writes a line into the owner's parameter list and
// each getter reads it from there. The character set is upper-cased on the way, so win1251 is kept
// as WIN1251.
TEST(ConnectParams, ViewOfDBParams) {
  FreedAtEnd conn(New<TFakeConnection>(nullptr));
  auto* c = static_cast<TFakeConnection*>(conn.C);
  TConnectParams* p = New<TConnectParams>(c);
  p->SetUserName("SYSDBA");
  p->SetCharSet("win1251");
  EXPECT_EQ(c->Params->Text(), "user_name=SYSDBA\r\nlc_ctype=WIN1251\r\n");
  EXPECT_EQ(p->CharSet(), "WIN1251");
  EXPECT_FALSE(IsStoredProp(p, "UserName"));
  p->Free();
  TConnectParams* orphan = New<TConnectParams>(nullptr);
  // Without an owner there is no list to write to, so the value is lost quietly and reads back
  // empty.
  orphan->SetPassword("x");
  EXPECT_EQ(orphan->Password(), "");
  orphan->Free();
}

TEST(DBParams, StreamingHidesThePasswordWhenAsked) {
  for (bool hide : {false, true}) {
    FreedAtEnd conn(New<TFakeConnection>(nullptr));
    auto* c = static_cast<TFakeConnection*>(conn.C);
    c->HidePassword = hide;
    c->Params->SetText("user_name=SYSDBA\r\npassword=masterkey\r\n");
    TMemoryStream* stream = New<TMemoryStream>();
    TWriter* writer = New<TWriter>(stream);
    writer->WriteProperties(c->Params);
    writer->Free();
    EXPECT_EQ(c->Params->Values("password"), "masterkey");  // kept in memory

    stream->SetPosition(0);
    FreedAtEnd other(New<TFakeConnection>(nullptr));
    auto* o = static_cast<TFakeConnection*>(other.C);
    // A leftover line in the target shows that reading replaces the whole list and does not add to
    // it.
    o->Params->Add("stale=1");
    TPropReader* reader = New<TPropReader>(stream);
    // The list is streamed as one property entry, so one call reads all of its lines.
    reader->ReadProperty(o->Params);
    reader->Free();
    stream->Free();
    EXPECT_EQ(o->Params->Values("user_name"), "SYSDBA");
    EXPECT_EQ(o->Params->Values("password"), hide ? "" : "masterkey");
    EXPECT_EQ(o->Params->IndexOfName("stale"), -1);
  }
}

TEST(DBParams, EmptyListIsNotWritten) {
  TDBParams* p = New<TDBParams>(nullptr);
  TMemoryStream* stream = New<TMemoryStream>();
  TWriter* writer = New<TWriter>(stream);
  writer->WriteProperties(p);
  writer->Free();
  // Zero bytes means that neither an empty list nor an end mark is written, so a form with no
  // parameters carries no entry for them.
  EXPECT_EQ(stream->Size(), 0);
  stream->Free();
  p->Free();
}

TEST(SchemaAndSwapOptions, DefaultsAndSwapFolder) {
  TCacheSchemaOptions* cache = New<TCacheSchemaOptions>();
  EXPECT_TRUE(cache->ValidateAfterLoad());
  EXPECT_FALSE(cache->AutoSaveToFile());
  // Boolean defaults are declared as ordinals, so 1 stands for True.
  EXPECT_EQ(GetPropInfo(cache, "ValidateAfterLoad")->Default, 1);
  cache->Free();

  TBlobSwapSupport* swap = New<TBlobSwapSupport>();
  EXPECT_EQ(swap->SwapDir(), "{APP_PATH}");
  EXPECT_FALSE(IsStoredProp(swap, "SwapDir"));
  swap->SetSwapDir("{app_path}Temp");
  EXPECT_TRUE(IsStoredProp(swap, "SwapDir"));
  // The folder resolves to nothing while swapping is inactive, even though a folder is set.
  EXPECT_EQ(swap->ResolveSwapDir(), "");
  swap->SetActive(true);
  // The placeholder is matched without regard to case and replaced by the program's folder, which
  // already ends in a slash. For a program in /opt/app/ the result would be /opt/app/Temp/, with
  // the closing slash added.
  EXPECT_EQ(swap->ResolveSwapDir(), ExtractFilePath(ParamStr(0)) + "Temp/");
  swap->SetSwapDir("/var/tmp");
  EXPECT_EQ(swap->ResolveSwapDir(), "/var/tmp/");
  swap->Free();
}

TEST(LibraryDefaults, InitialValues) {
  // The whole set is compared, so an extra option fails as well as a missing one. The prepare
  // options below are checked for one member only.
  EXPECT_EQ(DefaultDataSetOptions,
            (TpZAZDsOptions{poTrimCharFields, poRefreshAfterPost, poStartTransaction, poAutoFormatFields}));
  EXPECT_TRUE(DefaultPrepareOptions.Contains(psGetOrderInfo));
  EXPECT_EQ(DefaultTPBMode, tpbReadCommitted);
  EXPECT_EQ(DefaultSQLDialect, 1);
  EXPECT_EQ(GeneratorPrefix, "GEN_");
  EXPECT_EQ(GeneratorSuffix, "_ID");
  EXPECT_EQ(LibraryVersionMajor, 6);
  EXPECT_EQ(LibraryVersionMinor, 25);
}

// The order of the lines matters. The two options that allow UpdateOnlyModifiedFields come before
// it, and SelectGenID comes before GenBeforePost, or the values read would be ignored.
TEST(FormStream, DataSetOptionsWithLegacyNames) {
  FreedAtEnd ds(New<TFakeDataSet>(nullptr));
  auto* d = static_cast<TFakeDataSet*>(ds.C);
  ReadComponentFromText(
      "object DS1: TFakeDataSet\r\n"
      "  AutoUpdateOptions.UpdateTableName = 'CLIENTS'\r\n"
      "  AutoUpdateOptions.KeyFields = 'ID;CODE'\r\n"
      "  AutoUpdateOptions.AutoReWriteSqls = True\r\n"
      "  AutoUpdateOptions.CanChangeSQLs = True\r\n"
      "  AutoUpdateOptions.UpdateOnlyModifiedFields = True\r\n"
      "  AutoUpdateOptions.SelectGenID = True\r\n"
      "  AutoUpdateOptions.GenBeforePost = False\r\n"
      "  DefaultFormats.NumericDisplayFormat = '0.00'\r\n"
      "end\r\n",
      d);
  EXPECT_EQ(d->Name(), "DS1");
  EXPECT_EQ(d->Options->UpdateTableName(), "CLIENTS");
  EXPECT_EQ(d->Options->KeyFieldList()->Text(), "ID\r\nCODE\r\n");
  EXPECT_TRUE(d->Options->UpdateOnlyModifiedFields());
  EXPECT_EQ(d->Options->WhenGetGenID(), wgOnNewRecord);
  EXPECT_EQ(d->Formats->NumericDisplayFormat(), "0.00");
  EXPECT_EQ(d->Formats->NumericEditFormat(), "0.");

  // Written back: the current names only, defaults left out.
  const String text = ComponentToText(d);
  EXPECT_NE(text.find("AutoUpdateOptions.WhenGetGenID = wgOnNewRecord"), String::npos) << text;
  EXPECT_EQ(text.find("SelectGenID"), String::npos) << text;
  EXPECT_EQ(text.find("GeneratorStep"), String::npos) << text;
  EXPECT_EQ(text.find("NumericEditFormat"), String::npos) << text;
  EXPECT_NE(text.find("DefaultFormats.NumericDisplayFormat = '0.00'"), String::npos) << text;
}

TEST(FormStream, ConnectionParamsAndSwapOptions) {
  FreedAtEnd conn(New<TFakeConnection>(nullptr));
  auto* c = static_cast<TFakeConnection*>(conn.C);
  ReadComponentFromText(
      "object DB1: TFakeConnection\r\n"
      "  DBParams.Strings = (\r\n"
      "    'user_name=SYSDBA'\r\n"
      "    'password=masterkey'\r\n"
      "    'lc_ctype=UTF8')\r\n"
      "  BlobSwapSupport.Active = True\r\n"
      "end\r\n",
      c);
  // Read through the connection parameters although the form filled only DBParams, because both
  // work on the same list.
  EXPECT_EQ(c->Connect->UserName(), "SYSDBA");
  EXPECT_EQ(c->Connect->CharSet(), "UTF8");
  EXPECT_TRUE(c->Swap->Active());
  EXPECT_EQ(c->Swap->SwapDir(), "{APP_PATH}");

  // Switched on after loading, so the password is in memory and only the text written next lacks
  // it.
  c->HidePassword = true;
  const String text = ComponentToText(c);
  EXPECT_NE(text.find("'user_name=SYSDBA'"), String::npos) << text;
  EXPECT_EQ(text.find("masterkey"), String::npos) << text;
  EXPECT_EQ(text.find("ConnectParams"), String::npos) << text;
  EXPECT_EQ(text.find("SwapDir"), String::npos) << text;
  EXPECT_EQ(c->Connect->Password(), "masterkey");
}

// The order of the published names is part of the contract, since properties are written in it.
// AutoReWriteSqls and CanChangeSQLs have to come before UpdateOnlyModifiedFields, or a saved True
// would be refused on loading. The legacy generator names are absent because they can be read but
// are not published.
TEST(PropertyClasses, PublishedInStreamingOrder) {
  struct Case {
    TClass cls;
    std::vector<String> names;
  } cases[] = {
      {TSQLs::StaticClass(), {"SelectSQL", "UpdateSQL", "DeleteSQL", "InsertSQL", "RefreshSQL"}},
      {TFormatFields::StaticClass(),
       {"DateTimeDisplayFormat", "NumericDisplayFormat", "NumericEditFormat", "DisplayFormatDate",
        "DisplayFormatTime"}},
      {TAutoUpdateOptions::StaticClass(),
       {"UpdateTableName", "KeyFields", "AutoReWriteSqls", "CanChangeSQLs", "GeneratorName",
        "UpdateOnlyModifiedFields", "WhenGetGenID", "GeneratorStep", "ParamsToFieldsLinks", "AutoParamsToFields",
        "SeparateBlobUpdate"}},
      {TCacheSchemaOptions::StaticClass(), {"LocalCacheFile", "AutoSaveToFile", "AutoLoadFromFile", "ValidateAfterLoad"}},
      {TBlobSwapSupport::StaticClass(), {"Active", "SwapDir", "MinBlobSizeToSwap"}},
  };
  for (const Case& c : cases) {
    std::vector<String> names;
    for (const TPropInfo* p : GetPropList(c.cls)) names.push_back(p->Name);
    EXPECT_EQ(names, c.names) << c.cls->ClassName();
  }
}

TEST(PropertyClasses, SQLsAreTheDataSetsTexts) {
  FreedAtEnd ds(New<TFakeDataSet>(nullptr));
  auto* d = static_cast<TFakeDataSet*>(ds.C);
  TSQLs* sqls = New<TSQLs>(d);
  TStringList* text = New<TStringList>();
  text->Add("SELECT * FROM T");
  sqls->SetSelectSQL(text);
  sqls->SetRefreshSQL(text);
  EXPECT_EQ(d->DataSetSQL(dskSelect)->Text(), "SELECT * FROM T\r\n");
  // Compares pointers: the property object returns the dataset's own list and holds no text of its
  // own.
  EXPECT_EQ(sqls->RefreshSQL(), d->DataSetSQL(dskRefresh));
  EXPECT_EQ(sqls->UpdateSQL()->Count(), 0);
  text->Free();
  sqls->Free();
  TSQLs* orphan = New<TSQLs>(nullptr);
  // With no owner there is no list to hand out, so callers have to expect null here.
  EXPECT_EQ(orphan->SelectSQL(), nullptr);
  orphan->Free();
}
