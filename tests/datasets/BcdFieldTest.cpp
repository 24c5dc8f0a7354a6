// The BCD field of the SQL datasets: the scaled 64-bit integer of its column at every scale from 0 to 18,
// read and written as text, as a BCD and as variants without losing a digit; Currency and double writes
// rounded half to even; its published names and defaults; psSQLINT64ToBCD showing the column's places.
#include <gtest/gtest.h>

#include "SuiteDatabase.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/FIBDecimals.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"
#include "rtl/TypInfo.h"

namespace bcd_field_test {

// Text of an integer carrying `places` decimals, in the locale's separator, without trailing zeros.
String Decimal(int64_t raw, int32_t places) { return ScaledInt64ToStr(places, raw); }

class BcdField : public scratch::SuiteDatabaseTest {
protected:
  static void SetUpTestSuite() {
    String ddl = "CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, BI BIGINT, D92 NUMERIC(9,2)";
    for (int s = 0; s <= 18; ++s) ddl += ", S" + std::to_string(s) + " NUMERIC(18," + std::to_string(s) + ")";
    ddl += ")";
    CreateSuiteDatabase("bcdfield", {ddl}, {"INSERT INTO B (ID) VALUES (1)"});
  }

  // A dataset over the one row, its 64-bit columns as BCD fields when int64AsBcd.
  template <class D = TFIBDataSet>
  D* Open(bool int64AsBcd = true) {
    auto* ds = New<D>(nullptr);
    DataSets.push_back(ds);
    ds->SetName("qB");
    ds->SetDatabase(DB);
    ds->SetTransaction(TR);
    ds->SelectSQL()->SetText("SELECT * FROM B WHERE ID = 1");
    String sets = "BI = :BI, D92 = :D92";
    for (int s = 0; s <= 18; ++s) sets += ", S" + std::to_string(s) + " = :S" + std::to_string(s);
    ds->UpdateSQL()->SetText("UPDATE B SET " + sets + " WHERE ID = :OLD_ID");
    ds->RefreshSQL()->SetText("SELECT * FROM B WHERE ID = :ID");
    TpPrepareOptions o = ds->PrepareOptions();
    if (int64AsBcd) o.Include(psSQLINT64ToBCD);
    ds->SetPrepareOptions(o);
    ds->Open();
    return ds;
  }

  static TFIBBCDField* Bcd(TDataSet* ds, const String& name) {
    auto* f = dynamic_cast<TFIBBCDField*>(ds->FieldByName(name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  static int64_t Raw(TFIBBCDField* f) {
    int64_t v = 0;
    EXPECT_TRUE(f->GetRawValue(v)) << f->FieldName();
    return v;
  }
};

// Every scale, each value at the ends of 64 bits and past a double: written as text, as a variant and as a
// BCD, read back the same ways, then posted and read from the server.
TEST_F(BcdField, EveryScaleKeepsEveryDigitAsTextVariantAndBcd) {
  const int64_t values[] = {INT64_MAX, -INT64_MAX, INT64_MIN, 0, 1, -1, (int64_t{1} << 53) + 1};
  TFIBDataSet* ds = Open();
  for (int64_t raw : values) {
    ds->Edit();
    for (int32_t s = 0; s <= 18; ++s) {
      SCOPED_TRACE("scale " + std::to_string(s) + ", " + std::to_string(raw));
      TFIBBCDField* f = Bcd(ds, "S" + std::to_string(s));
      ASSERT_EQ(f->Size(), s);
      const String text = Decimal(raw, s);
      TBcd bcd;
      ScaledInt64ToBcd(s, bcd, raw);

      f->SetAsString(text);
      EXPECT_EQ(Raw(f), raw);
      EXPECT_EQ(f->AsString(), text);
      EXPECT_EQ(f->DisplayText(), text);
      const Variant v = f->Value();
      if (s == 0) {
        EXPECT_EQ(v.VType(), varInt64);
        EXPECT_EQ(v.AsInt64(), raw);
      } else {
        EXPECT_EQ(v.VType(), VarFMTBcd());
        EXPECT_EQ(BcdCompare(VarToBcd(v), bcd), 0) << v.AsString();
      }
      EXPECT_EQ(BcdCompare(f->AsBCD(), bcd), 0);

      f->Clear();
      f->SetValue(v);
      EXPECT_EQ(Raw(f), raw) << "from its own variant";
      f->Clear();
      f->SetAsBCD(bcd);
      EXPECT_EQ(Raw(f), raw) << "from a BCD";
      f->Clear();
      f->SetValue(Variant(text));
      EXPECT_EQ(Raw(f), raw) << "from a text variant";
    }
    ds->Post();
    ds->Close();
    ds->Open();
    for (int32_t s = 0; s <= 18; ++s)
      EXPECT_EQ(Raw(Bcd(ds, "S" + std::to_string(s))), raw) << "stored at scale " << s;
  }
}

// A BIGINT is an exact 64-bit integer; a value past what a Currency holds is read, shown and written, and
// only the Currency reading refuses it.
TEST_F(BcdField, ValuesPastCurrencyAreReadShownAndWritten) {
  TFIBDataSet* ds = Open(false);
  TFIBBCDField* bi = Bcd(ds, "BI");
  TFIBBCDField* s2 = Bcd(ds, "S2");
  ASSERT_EQ(s2->Size(), 2);
  ds->Edit();
  bi->SetAsString(IntToStr(INT64_MAX));
  s2->SetAsString(Decimal(100000000000000000, 2));  // 10^15
  ds->Post();
  ds->Close();
  ds->Open();
  bi = Bcd(ds, "BI");
  s2 = Bcd(ds, "S2");
  EXPECT_EQ(bi->Value().VType(), varInt64);
  EXPECT_EQ(bi->Value().AsInt64(), INT64_MAX);
  EXPECT_EQ(bi->AsLargeInt(), INT64_MAX);
  EXPECT_EQ(bi->DisplayText(), "9223372036854775807");
  EXPECT_EQ(s2->AsString(), "1000000000000000");
  EXPECT_EQ(s2->DisplayText(), "1000000000000000");
  EXPECT_EQ(s2->AsLargeInt(), 1000000000000000);
  EXPECT_DOUBLE_EQ(s2->AsFloat(), 1e15);
  EXPECT_THROW(s2->AsCurrency(), EDatabaseError);
  EXPECT_THROW(bi->AsInteger(), EDatabaseError);
}

// Writing a Currency rounds to the field's places, a tie to the even neighbour; with a MinValue or a
// MaxValue the rounded value is checked against them. A double is scaled and rounded the same way; one
// the column cannot hold is refused under the field's name.
TEST_F(BcdField, CurrencyAndDoubleWritesRoundHalfToEven) {
  TFIBDataSet* ds = Open();
  TFIBBCDField* s2 = Bcd(ds, "S2");
  ds->Edit();
  s2->SetAsCurrency(Currency::FromScaled(123460));  // 12.346
  EXPECT_EQ(Raw(s2), 1235);
  EXPECT_EQ(s2->AsString(), Decimal(1235, 2));
  s2->SetAsCurrency(Currency::FromScaled(123450));  // 12.345
  EXPECT_EQ(Raw(s2), 1234);
  s2->SetAsCurrency(Currency::FromScaled(-123450));
  EXPECT_EQ(Raw(s2), -1234);
  EXPECT_EQ(s2->AsCurrency().Value, -123400);

  s2->SetMaxValue(Currency::FromScaled(1000000));  // 100
  s2->SetMinValue(Currency::FromScaled(-1000000));
  s2->SetAsCurrency(Currency::FromScaled(1000050));  // 100.005 rounds to 100.00
  EXPECT_EQ(Raw(s2), 10000);
  EXPECT_THROW(s2->SetAsCurrency(Currency::FromScaled(1000060)), EDatabaseError);
  EXPECT_EQ(Raw(s2), 10000) << "a refused value changes nothing";
  s2->SetMaxValue(Currency());
  s2->SetMinValue(Currency());

  s2->SetAsFloat(1.006);
  EXPECT_EQ(Raw(s2), 101);
  s2->SetAsFloat(0.125);
  EXPECT_EQ(Raw(s2), 12);
  try {
    s2->SetAsFloat(1e20);
    FAIL() << "a double past the column was taken";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message().rfind(FullComponentName(s2) + "." + s2->FieldName() + "\r\n", 0), 0u) << e.Message();
  }
  EXPECT_THROW(s2->SetAsLargeInt(INT64_MAX), EDatabaseError);
  TFIBBCDField* s0 = Bcd(ds, "S0");
  s0->SetAsLargeInt(INT64_MIN);
  EXPECT_EQ(Raw(s0), INT64_MIN);
  s0->SetAsCurrency(Currency::FromScaled(25000));  // 2.5
  EXPECT_EQ(Raw(s0), 2);
  EXPECT_THROW(s0->SetAsString("1.5"), EDatabaseError) << "a whole-number column takes whole numbers";
  EXPECT_THROW(s2->SetAsString("abc"), EDatabaseError);
  EXPECT_EQ(Raw(s2), 12);
  ds->Cancel();
}

// psSQLINT64ToBCD makes a NUMERIC(18,6) a BCD field of 6 places, shown with all of them; with the display
// formats of the extended dataset the format carries the 6 places too.
TEST_F(BcdField, Int64AsBcdShowsTheColumnsPlaces) {
  TFIBDataSet* plain = Open(false);
  EXPECT_EQ(plain->FieldByName("S6")->DataType(), ftFloat) << "without the option";
  plain->Close();
  plain = Open();
  TFIBBCDField* s6 = Bcd(plain, "S6");
  ASSERT_EQ(s6->Size(), 6);
  plain->Edit();
  s6->SetAsString(Decimal(1234567, 6));
  EXPECT_EQ(s6->DisplayText(), Decimal(1234567, 6));
  s6->SetAsString(Decimal(1234567891234567891, 6));
  EXPECT_EQ(s6->DisplayText(), Decimal(1234567891234567891, 6));
  s6->SetCurrency(true);
  EXPECT_EQ(s6->DisplayText(), RoundDecimalText(Decimal(1234567891234567891, 6), FormatSettings().CurrencyDecimals))
      << "a currency field shows the currency places";
  plain->Cancel();

  auto* formatted = Open<TpZAZDataSet>();
  TFIBBCDField* f6 = Bcd(formatted, "S6");
  formatted->Edit();
  f6->SetAsString(Decimal(1234500, 6));
  const char sep = FormatSettings().DecimalSeparator;
  EXPECT_EQ(f6->DisplayText().substr(f6->DisplayText().find(sep) + 1), "234500") << f6->DisplayFormat();
  // A format is the platform's number format, applied to the exact value: quoted text (whose point is no
  // decimal point), sections, and digits past a double and past Currency.
  const String thousands = FormatSettings().ThousandSeparator;
  const struct {
    const char* format;
    int64_t raw;
    String shown;
  } cases[] = {
      {"0.000 'р.'", 1234500, String("1") + sep + "235 р."},
      {"#,##0.00;(#,##0.00)", -1234567891234567891, "(1" + thousands + "234" + thousands + "567" + thousands + "891" +
                                                        thousands + "234" + sep + "57)"},
      {"0.000000", INT64_MAX, String("9223372036854") + sep + "775807"},
      {"0.000000", INT64_MIN, String("-9223372036854") + sep + "775808"},
      {"\"x\"0", 1, "x0"},
  };
  // At scale 0 the whole 64 bits, grouped.
  TFIBBCDField* s0 = Bcd(formatted, "S0");
  s0->SetDisplayFormat("#,##0");
  s0->SetAsString(IntToStr(INT64_MAX));
  EXPECT_EQ(s0->DisplayText(), "9" + thousands + "223" + thousands + "372" + thousands + "036" + thousands + "854" +
                                   thousands + "775" + thousands + "807");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    f6->SetDisplayFormat(c.format);
    f6->SetAsString(Decimal(c.raw, 6));
    EXPECT_EQ(f6->DisplayText(), c.shown);
  }
  formatted->Cancel();
}

// Size is published with the default 8 (a new field's size and its data size), RoundByScale is always
// written and set after creation, MinValue and MaxValue are published; a persistent field takes its
// column's places when the dataset opens, and a calculated one keeps the platform's BCD.
TEST_F(BcdField, PublishedNamesDefaultsAndSizes) {
  FreeingPtr<TFIBBCDField> fresh(New<TFIBBCDField>(nullptr));
  EXPECT_EQ(fresh->Size(), 8);
  EXPECT_EQ(fresh->DataSize(), 8);
  EXPECT_EQ(fresh->DataType(), ftBCD);
  EXPECT_TRUE(fresh->RoundByScale());
  const TPropInfo* size = GetPropInfo(fresh.get(), "Size");
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(size->HasDefault);
  EXPECT_EQ(size->Default, 8);
  const TPropInfo* round = GetPropInfo(fresh.get(), "RoundByScale");
  ASSERT_NE(round, nullptr);
  EXPECT_FALSE(round->HasDefault) << "written whatever its value";
  EXPECT_TRUE(IsStoredProp(fresh.get(), round));
  EXPECT_NE(GetPropInfo(fresh.get(), "MinValue"), nullptr);
  EXPECT_NE(GetPropInfo(fresh.get(), "MaxValue"), nullptr);
  fresh->SetSize(40);  // any size is taken
  EXPECT_EQ(fresh->Size(), 40);

  auto* ds = New<TFIBDataSet>(nullptr);
  DataSets.push_back(ds);
  ds->SetDatabase(DB);
  ds->SetTransaction(TR);
  ds->SelectSQL()->SetText("SELECT ID, S2 FROM B");
  auto* persistent = New<TFIBBCDField>(ds);
  persistent->SetFieldName("S2");
  persistent->SetDataSet(ds);
  auto* calc = New<TFIBBCDField>(ds);
  calc->SetFieldName("HALF");
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(ds);
  auto* id = New<TFIBIntegerField>(ds);
  id->SetFieldName("ID");
  id->SetDataSet(ds);
  ds->OnCalcFields = [calc](TDataSet*) { calc->SetAsCurrency(Currency::FromScaled(5000)); };
  ds->Open();
  EXPECT_EQ(persistent->Size(), 2) << "the column's places";
  EXPECT_EQ(calc->DataSize(), static_cast<int32_t>(sizeof(TBcd))) << "a calculated field is the platform's";
  EXPECT_EQ(calc->AsCurrency().Value, 5000);
}

}  // namespace bcd_field_test
