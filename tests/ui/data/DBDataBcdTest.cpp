// Exact decimals through the dataset-bound controller over an SQL dataset on the embedded engine: a
// NUMERIC(18,s) column read as a BCD field shows, in the controller, the field's own display text with
// every digit and holds the field's exact value, at the ends of its 64 bits, past what a Currency holds
// and as NULL; a value typed into the controller is posted as typed, and a second connection reads it so.
#include <gtest/gtest.h>

#include "DBDataSupport.h"
#include "SuiteDatabase.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"

// A namespace of its own: the sources of this folder share translation units.
namespace dbdatabcd {

struct TColumn {
  const char* Name;
  int32_t Scale;
};
constexpr TColumn kColumns[] = {{"S6", 6}, {"S4", 4}, {"S2", 2}, {"S0", 0}};
constexpr int32_t kColumnCount = 4;

// The rows (ID 1..4) as the server writes their values; nullptr is NULL.
const char* const kRows[][kColumnCount] = {
    {"123456789012.123456", "922337203685477.5807", "92233720368547758.07", "9223372036854775807"},
    {"-9223372036854.775807", "-922337203685477.5807", "-92233720368547758.07", "-9223372036854775807"},
    {nullptr, nullptr, nullptr, nullptr},
    {"0.000001", "0.0001", "0.01", "1"},
};

// A server text in the locale's decimal separator, as a user types it.
String Typed(const String& AServerText) {
  String r = AServerText;
  for (char& ch : r)
    if (ch == '.') ch = FormatSettings().DecimalSeparator;
  return r;
}

class DBDataBcd : public scratch::SuiteDatabaseTest {
protected:
  static void SetUpTestSuite() {
    CreateSuiteDatabase("vorn-ui-data-bcd",
                        {"CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, S6 NUMERIC(18,6), S4 NUMERIC(18,4), "
                         "S2 NUMERIC(18,2), S0 NUMERIC(18,0))"},
                        {});
  }

  void SetUp() override {
    SuiteDatabaseTest::SetUp();
    scratch::Exec(DB, TR, "DELETE FROM N");
    for (int32_t r = 0; r < 4; ++r) {
      String values = std::to_string(r + 1);
      for (const char* v : kRows[r]) values += String(", ") + (v ? v : "NULL");
      scratch::Exec(DB, TR, "INSERT INTO N (ID, S6, S4, S2, S0) VALUES (" + values + ")");
    }
    Source = New<TDataSource>(Owner);
  }

  void TearDown() override {
    Controller.reset();
    SuiteDatabaseTest::TearDown();
  }

  // The dataset over N, its scaled 64-bit columns as BCD fields, and a controller bound to ID and them.
  TpZAZDataSet* Open() {
    auto* ds = New<TpZAZDataSet>(nullptr);
    DataSets.push_back(ds);
    ds->SetDatabase(DB);
    ds->SetTransaction(TR);
    TpPrepareOptions o = ds->PrepareOptions();
    o.Include(psSQLINT64ToBCD);
    ds->SetPrepareOptions(o);
    ds->SelectSQL()->SetText("SELECT ID, S6, S4, S2, S0 FROM N ORDER BY ID");
    ds->UpdateSQL()->SetText("UPDATE N SET S6 = ?S6, S4 = ?S4, S2 = ?S2, S0 = ?S0 WHERE ID = ?OLD_ID");
    ds->RefreshSQL()->SetText("SELECT ID, S6, S4, S2, S0 FROM N WHERE ID = ?OLD_ID");
    Source->SetDataSet(ds);
    ds->Open();
    Controller = std::make_unique<dbdata::BoundController>();
    Controller->Bind("ID");
    for (const TColumn& c : kColumns) Controller->Bind(c.Name);
    Controller->DC->SetDataSource(Source);
    return ds;
  }

  // What a second connection reads of a column of a row: the server's text, "NULL" for NULL.
  String Stored(int32_t AId, const char* AColumn) {
    TFIBDatabase* db = New<TFIBDatabase>(nullptr);
    TFIBTransaction* tr = New<TFIBTransaction>(nullptr);
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    String r;
    try {
      scratch::Configure(db, Path);
      tr->SetDefaultDatabase(db);
      db->Open();
      tr->StartTransaction();
      q->SetDatabase(db);
      q->SetTransaction(tr);
      q->SQL()->SetText(String("SELECT CAST(") + AColumn + " AS VARCHAR(40)) FROM N WHERE ID = " + std::to_string(AId));
      q->ExecQuery();
      const Variant v = q->Eof() ? Variant::Null() : q->Fields(0)->GetAsVariant();
      r = VarIsNull(v) ? String("NULL") : VarToStr(v);
      tr->Commit();
    } catch (...) {
      r = "(failed)";
    }
    q->Free();
    ListTableInfo()->RemoveDatabase(db);
    if (tr->InTransaction()) tr->Rollback();
    db->Close();
    tr->Free();
    db->Free();
    return r;
  }

  // Every record's display texts and values in the controller against the dataset's fields.
  void ExpectTheFieldsOwn(TDataSet* ds) {
    dbdata::BoundController& c = *Controller;
    ASSERT_EQ(c.DC->GetRecordCount(), ds->RecordCount());
    ds->DisableControls();
    int32_t r = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++r)
      for (int32_t i = 1; i <= kColumnCount; ++i) {
        TField* f = c.DC->GetItemField(i);
        SCOPED_TRACE(f->FieldName() + " of record " + std::to_string(r));
        EXPECT_EQ(c.DC->GetDisplayText(r, i), f->DisplayText());
        const Variant held = c.DC->GetValue(r, i);
        if (f->IsNull()) {
          EXPECT_TRUE(VarIsNull(held)) << VarToStr(held);
        } else {
          ASSERT_FALSE(VarIsNull(held));
          EXPECT_EQ(BcdCompare(VarToBcd(held), f->AsBCD()), 0) << VarToStr(held) << " held, " << f->AsString();
        }
      }
    ds->EnableControls();
  }

  TDataSource* Source = nullptr;
  std::unique_ptr<dbdata::BoundController> Controller;
};

// With the dataset's own number formats and with none, what the controller shows and holds is what the
// fields give.
TEST_F(DBDataBcd, ShowsAndHoldsTheFieldsOwnValues) {
  TpZAZDataSet* ds = Open();
  ASSERT_EQ(Controller->DC->GetRecordCount(), 4);
  for (const TColumn& col : kColumns) {
    auto* f = dynamic_cast<TBCDField*>(ds->FieldByName(col.Name));
    ASSERT_NE(f, nullptr) << col.Name;
    ASSERT_EQ(f->Size(), col.Scale);
  }
  ASSERT_FALSE(static_cast<TNumericField*>(ds->FieldByName("S6"))->DisplayFormat().empty());
  {
    SCOPED_TRACE("the dataset's formats");
    ExpectTheFieldsOwn(ds);
  }
  for (const TColumn& col : kColumns) {
    auto* f = static_cast<TNumericField*>(ds->FieldByName(col.Name));
    f->SetDisplayFormat("");
    f->SetEditFormat("");
  }
  {
    SCOPED_TRACE("no formats");
    ExpectTheFieldsOwn(ds);
  }
  // Every digit, as the server has it.
  EXPECT_EQ(Controller->DC->GetDisplayText(0, 1), Typed("123456789012.123456"));
  EXPECT_EQ(Controller->DC->GetDisplayText(0, 3), Typed("92233720368547758.07"));
}

// A value typed into the controller, as text and as a value (a text or an exact decimal), is posted as
// it was typed: the row on the server holds it and the controller shows it.
TEST_F(DBDataBcd, AnEditPostsTheTypedValue) {
  const struct {
    int32_t Column;
    const char* Value;  // the server's text; empty for NULL
  } cases[] = {
      {0, "123456789012.123456"},  {0, "-9223372036854.775808"}, {0, "9223372036854.775807"},
      {1, "922337203685477.5807"}, {1, "-922337203685477.5808"}, {2, "92233720368547758.07"},
      {2, "-0.01"},                {3, "9223372036854775807"},   {3, "-9223372036854775808"},
      {0, ""},                     {3, ""},
  };
  const TcxDataEditValueSource sources[] = {evsText, evsValue};
  TpZAZDataSet* ds = Open();
  dbdata::BoundController& c = *Controller;
  for (const auto& k : cases)
    for (const TcxDataEditValueSource source : sources)
      for (const bool asDecimal : {false, true}) {
        if (asDecimal && (source == evsText || !*k.Value)) continue;
        const TColumn& col = kColumns[k.Column];
        const int32_t item = k.Column + 1;
        SCOPED_TRACE(String(col.Name) + " " + k.Value + (source == evsText ? " as text" : " as value") +
                     (asDecimal ? " (a decimal)" : ""));
        c.DC->ChangeFocusedRowIndex(3);
        ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
        const Variant typed = !*k.Value ? (source == evsText ? Variant(String()) : Variant::Null())
                              : asDecimal ? VarFMTBcdCreate(StrToBcd(Typed(k.Value)))
                                          : Variant(Typed(k.Value));
        ASSERT_TRUE(c.DC->SetEditValue(item, typed, source));
        c.DC->Post();
        ASSERT_EQ(ds->State(), dsBrowse);
        TR->CommitRetaining();
        EXPECT_EQ(Stored(4, col.Name), *k.Value ? String(k.Value) : String("NULL"));
        TField* f = ds->FieldByName(col.Name);
        EXPECT_EQ(c.DC->GetDisplayText(3, item), f->DisplayText());
        if (*k.Value) {
          EXPECT_EQ(f->AsString(), Typed(k.Value));
        }
      }
  ExpectTheFieldsOwn(ds);
}

// A footer sum and the minimum and maximum of a column take the records' exact values: the sum is the
// exact sum of every digit (the NULL row left out), the ends are the rows' own values.
TEST_F(DBDataBcd, FooterSummariesTakeTheExactValues) {
  Open();
  TcxDataSummary* s = Controller->DC->Summary();
  TcxDataSummaryItems* footer = s->FooterSummaryItems();
  footer->Add(Controller->DC->GetItem(1), spFooter, skSum, String());
  footer->Add(Controller->DC->GetItem(1), spFooter, skMin, String());
  footer->Add(Controller->DC->GetItem(3), spFooter, skMax, String());
  footer->Add(Controller->DC->GetItem(4), spFooter, skMin, String());
  const struct {
    int32_t Index;
    const char* Value;
  } expected[] = {
      {0, "-9099915247842.652350"},  // 123456789012.123456 - 9223372036854.775807 + 0.000001
      {1, "-9223372036854.775807"},
      {2, "92233720368547758.07"},
      {3, "-9223372036854775807"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Value);
    const Variant v = s->GetFooterSummaryValue(e.Index);
    ASSERT_FALSE(VarIsNull(v) || VarIsEmpty(v));
    EXPECT_EQ(BcdCompare(VarToBcd(v), StrToBcd(Typed(e.Value))), 0) << VarToStr(v);
  }
}

}  // namespace dbdatabcd
