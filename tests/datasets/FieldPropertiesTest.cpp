// Field settings of the extended dataset taken from the metadata cache: required and read-only fields,
// imported default values on new records, and the server record count.
#include "DataSetServicesSupport.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace {

using dss::ServicesTest;

// Opens datasets on T, alone or joined with U, and checks what Open puts into the fields from
// cached metadata and what Insert or Append then does with it. Options are added before Open,
// because required and read-only flags, imported defaults and repository settings are applied
// there. Two tests compare with a second dataset that lacks the option. New records are cancelled,
// so the tests need not fill the required fields.
const char* const AllColumns = "SELECT * FROM T ORDER BY ID";
const char* const Joined = "SELECT T.ID, T.NAME, T.TOTAL, U.LABEL FROM T JOIN U ON U.T_ID = T.ID";

// Works on a copy of the set, so a dataset changes only when the result is handed to
// SetPrepareOptions.
TpPrepareOptions With(TpPrepareOptions o, std::initializer_list<TpPrepareOption> add) {
  for (TpPrepareOption p : add) o.Include(p);
  return o;
}

TEST_F(ServicesTest, RequiredFieldsFollowNullabilityDefaultsAndComputedColumns) {
  auto* ds = NewDataSet(AllColumns);
  ds->SetPrepareOptions(With(ds->PrepareOptions(), {pfSetRequiredFields}));
  ds->Open();
  // NAME has no default and must be entered. QTY and NOTE are filled from their defaults 5 and
  // 'abc', and TOTAL is computed by the server, so none of these three is required.
  const std::pair<const char*, bool> expected[] = {
      {"ID", true}, {"NAME", true}, {"QTY", false}, {"NOTE", false}, {"TOTAL", false}};
  for (const auto& [name, required] : expected) EXPECT_EQ(ds->FieldByName(name)->Required(), required) << name;
  // Without the option nothing is made required.
  auto* plain = NewDataSet(AllColumns);
  plain->Open();
  EXPECT_FALSE(plain->FieldByName("NAME")->Required());
}

struct ReadOnlyCase {
  const char* name;
  bool autoRewrite;
  bool canEditComputed;
  bool idReadOnly, labelReadOnly, totalReadOnly;
};

class ReadOnlyFields : public ServicesTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyFields, FieldsOutsideTheUpdateTableAndComputedOnesAreReadOnly) {
  const ReadOnlyCase c = GetParam();
  auto* ds = NewDataSet(Joined);
  TpPrepareOptions po = With(ds->PrepareOptions(), {pfSetReadOnlyFields});
  if (c.canEditComputed) po.Include(psCanEditComputedFields);
  ds->SetPrepareOptions(po);
  if (c.autoRewrite) {
    // T alone is updated, so LABEL, which comes from U, is outside the generated statement.
    ds->AutoUpdateOptions()->SetUpdateTableName("T");
    ds->AutoUpdateOptions()->SetKeyFields("ID");
    ds->AutoUpdateOptions()->SetAutoReWriteSqls(true);
  }
  ds->Open();
  EXPECT_EQ(ds->FieldByName("ID")->ReadOnly(), c.idReadOnly);
  EXPECT_EQ(ds->FieldByName("LABEL")->ReadOnly(), c.labelReadOnly);
  EXPECT_EQ(ds->FieldByName("TOTAL")->ReadOnly(), c.totalReadOnly);
}

// LABEL is read-only in all three cases. TOTAL is so because it is computed, and
// psCanEditComputedFields lifts that for TOTAL alone.
INSTANTIATE_TEST_SUITE_P(Rules, ReadOnlyFields,
                         ::testing::Values(ReadOnlyCase{"GeneratedStatements", true, false, false, true, true},
                                           ReadOnlyCase{"GivenUpdateStatement", false, false, false, true, true},
                                           ReadOnlyCase{"ComputedEditable", true, true, false, true, false}),
                         [](const auto& info) { return String(info.param.name); });

TEST_F(ServicesTest, DefaultsAreImportedAndFillNewRecords) {
  auto* ds = NewDataSet(AllColumns);
  ds->Open();
  // Defaults are kept as text in local form, so the 1.5 of PRICE becomes 1,5 where the separator
  // is a comma; the date is rewritten likewise.
  const String sep(1, FormatSettings().DecimalSeparator);
  EXPECT_EQ(ds->FieldByName("NOTE")->DefaultExpression(), "'abc'");
  EXPECT_EQ(ds->FieldByName("QTY")->DefaultExpression(), "5");
  EXPECT_EQ(ds->FieldByName("PRICE")->DefaultExpression(), "1" + sep + "5");
  EXPECT_EQ(ds->FieldByName("DAY_")->DefaultExpression(), DateToStr(EncodeDate(2026, 5, 4)));
  EXPECT_EQ(ds->FieldByName("CREATED")->DefaultExpression(), "CURRENT_TIMESTAMP");
  EXPECT_EQ(ds->FieldByName("NAME")->DefaultExpression(), "");

  const TDateTime before = Now();
  ds->Insert();
  EXPECT_EQ(ds->FieldByName("NOTE")->AsString(), "abc");
  EXPECT_EQ(ds->FieldByName("QTY")->AsInteger(), 5);
  EXPECT_DOUBLE_EQ(ds->FieldByName("PRICE")->AsFloat(), 1.5);
  EXPECT_EQ(ds->FieldByName("WHO")->AsString(), "SYSDBA");
  EXPECT_EQ(ds->FieldByName("DAY_")->AsDateTime(), EncodeDate(2026, 5, 4));
  const TDateTime created = ds->FieldByName("CREATED")->AsDateTime();
  // CURRENT_TIMESTAMP is evaluated at the insert. One second, 1/86400 of a day, is allowed on
  // either side.
  EXPECT_GE(created, before - 1.0 / 86400);
  EXPECT_LE(created, Now() + 1.0 / 86400);
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
  ds->Cancel();
}

TEST_F(ServicesTest, DefaultsAreLeftToTheHandlersThatApplyThem) {
  auto* ds = NewDataSet(AllColumns);
  auto* container = New<TDataSetsContainer>(Owner);
  ds->SetContainer(container);
  container->OnApplyDefaultValue = [](TDataSet*, TField* f, bool& applied) {
    if (f->FieldName() == "NOTE") {
      f->SetAsString("from container");
      applied = true;
    }
  };
  // For QTY it reports the default as applied without setting a value, so the field stays null
  // instead of taking 5. For NOTE it reports false, which leaves the container's text in place.
  ds->OnApplyDefaultValue = [](TDataSet*, TField* f, bool& applied) {
    if (f->FieldName() == "QTY" || f->FieldName() == "NOTE") applied = f->FieldName() == "QTY";
  };
  ds->Open();
  ds->Append();
  EXPECT_EQ(ds->FieldByName("NOTE")->AsString(), "from container");
  EXPECT_TRUE(ds->FieldByName("QTY")->IsNull());
  EXPECT_EQ(ds->FieldByName("WHO")->AsString(), "SYSDBA");
  ds->Cancel();
}

TEST_F(ServicesTest, DateKeywordsGiveServerDays) {
  auto* ds = NewDataSet(AllColumns);
  ds->Open();
  // The keyword works with and without quotes.
  const std::pair<const char*, int> days[] = {{"TODAY", 0}, {"'TOMORROW'", 1}, {"YESTERDAY", -1}};
  for (const auto& [keyword, shift] : days) {
    ds->FieldByName("DAY_")->SetDefaultExpression(keyword);
    ds->Append();
    // Whole days are expected: the cast cuts the time off, so 46146.75 with a shift of 1 gives
    // 46147.
    EXPECT_EQ(ds->FieldByName("DAY_")->AsDateTime(), static_cast<double>(static_cast<int64_t>(Now()) + shift))
        << keyword;
    ds->Cancel();
  }
  ds->FieldByName("DAY_")->SetDefaultExpression("NULL");
  ds->Append();
  EXPECT_TRUE(ds->FieldByName("DAY_")->IsNull());
  ds->Cancel();
}

// The default display formats end in "AMPM"; under the Russian settings, whose AM and PM texts are empty, the
// hours are shown from 0 to 23, or 23:59 and 11:59 would look alike.
TEST_F(ServicesTest, DefaultTimeFormatsKeepTheDayClockWithoutAmPmTexts) {
  const TFormatSettings saved = FormatSettings();
  SetFormatSettings(TFormatSettings::Russian());
  // The settings are global; the destructor puts them back on every way out of the test. It refers
  // to saved, which is declared earlier and so lives longer.
  struct Restore {
    const TFormatSettings& fs;
    ~Restore() { SetFormatSettings(fs); }
  } restore{saved};
  TR->StartTransaction();
  Exec("UPDATE T SET CREATED = '2026-05-04 23:59:00' WHERE ID = 1");
  Exec("UPDATE T SET CREATED = '2026-05-04 00:00:00' WHERE ID = 2");
  Exec("UPDATE T SET CREATED = '2026-05-04 12:30:00' WHERE ID = 3");
  TR->Commit();
  auto* ds = NewDataSet("SELECT ID, CREATED, CAST(CREATED AS TIME) AT_ FROM T WHERE ID <= 3 ORDER BY ID");
  TpZAZDsOptions o = ds->Options();
  o.Include(poAutoFormatFields);
  ds->SetOptions(o);
  ds->Open();
  // The blank at the end precedes AMPM, whose text is empty here. On a twelve-hour clock the three
  // times would read 11:59, 12:00 and 12:30.
  const std::pair<const char*, const char*> shown[] = {
      {"04.05.2026 23:59 ", "23:59 "}, {"04.05.2026 00:00 ", "00:00 "}, {"04.05.2026 12:30 ", "12:30 "}};
  for (const auto& [stamp, time] : shown) {
    EXPECT_EQ(ds->FieldByName("CREATED")->DisplayText(), stamp);
    EXPECT_EQ(ds->FieldByName("AT_")->DisplayText(), time);
    ds->Next();
  }
}

TEST_F(ServicesTest, ServerRecordCountBeforeTheRowsAreFetched) {
  auto* ds = NewDataSet();
  ds->SetPrepareOptions(With(ds->PrepareOptions(), {psAskRecordCount}));
  ds->Open();
  // The server is asked for the count, and RecordCount then reports it too, until Delete takes it
  // from 5 to 4.
  EXPECT_EQ(ds->ServerRecordCount(), 5);
  EXPECT_EQ(ds->RecordCount(), 5);  // one row fetched so far
  ds->Last();
  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 4);
  ds->Close();

  // The handler replaces the count statement and not the dataset's select, so the answer is 2, for
  // the IDs below 3.
  ds->OnAskRecordCount = [](TDataSet*, String& text) { text = "SELECT COUNT(*) FROM T WHERE ID < 3"; };
  ds->Open();
  EXPECT_EQ(ds->ServerRecordCount(), 2);
  ds->Close();

  auto* plain = NewDataSet();
  plain->Open();
  // Without the option no count is asked, and RecordCount gives the rows fetched so far.
  EXPECT_EQ(plain->ServerRecordCount(), 0);
  EXPECT_EQ(plain->RecordCount(), 1);
}

TEST_F(ServicesTest, RepositorySettingsApplyWhenTheCacheCarriesThem) {
  auto* ds = NewDataSet(AllColumns);
  TpPrepareOptions po = ds->PrepareOptions();
  po.Include(psApplyRepositary);
  ds->SetPrepareOptions(po);
  TpZAZFieldInfo* name = ListTableInfo()->GetFieldInfo(DB, "T", true, "NAME");
  ASSERT_NE(name, nullptr);
  // The flag marks the entry as carrying repository values. The entry belongs to the cache and is
  // changed before Open reads it.
  name->WithAdditionalInfo = true;
  name->DisplayLabel = "Название";
  name->DisplayWidth = 12;
  name->Visible = false;
  TpZAZFieldInfo* price = ListTableInfo()->GetFieldInfo(DB, "T", true, "PRICE");
  price->WithAdditionalInfo = true;
  price->Visible = true;
  price->DisplayFormat = "0.000";
  ds->Open();
  EXPECT_EQ(ds->FieldByName("NAME")->DisplayLabel(), "Название");
  EXPECT_EQ(ds->FieldByName("NAME")->DisplayWidth(), 12);
  EXPECT_FALSE(ds->FieldByName("NAME")->Visible());
  EXPECT_EQ(static_cast<TNumericField*>(ds->FieldByName("PRICE"))->DisplayFormat(), "0.000");
  EXPECT_TRUE(ds->FieldByName("QTY")->Visible());  // no repository entry: untouched
}

}  // namespace
