// The field family: native buffers, conversions, texts and errors under the Russian default settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "ArrayDataSet.h"
#include "rtl/ClassRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/Filer.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

// Repeats a whole string, which the String(count, char) constructor cannot do for a character of
// several bytes.
String Repeat(const String& s, int n) {
  String out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The thousands separator of the Russian settings, spelled as its UTF-8 bytes because in an
// expected text it would look just like an ordinary space.
const String NBSP = "\xC2\xA0";

// Each test starts in a freshly appended, unposted record with one field of each kind under test,
// so values can be assigned at once. The tests write through one accessor and read back through
// another, or through Raw for the stored bytes. The format settings are global, which is why they
// are set on both sides of a test.
class FieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetFormatSettings(TFormatSettings::Russian());
    DS = New<TArrayDataSet>(static_cast<TComponent*>(nullptr));
    DS->SetName("T");
    auto* defs = DS->FieldDefs();
    // The size counts characters, so the buffer needs 8 * 4 bytes and a terminator, the 33 checked
    // below.
    defs->Add("S", ftString, 8);
    defs->Add("I", ftInteger);
    defs->Add("SI", ftSmallint);
    defs->Add("W", ftWord);
    defs->Add("L", ftLargeint);
    defs->Add("F", ftFloat);
    defs->Add("C", ftCurrency);
    defs->Add("B", ftBoolean);
    defs->Add("D", ftDate);
    defs->Add("TM", ftTime);
    defs->Add("DT", ftDateTime);
    defs->Add("BCD", ftBCD, 2);
    // 38 is the length of a GUID text with its braces and hyphens; the terminator makes the data
    // size 39.
    defs->Add("G", ftGuid, 38);
    defs->Add("VB", ftVarBytes, 4);
    DS->Open();
    // Leaves the dataset in insert state, which the field setters need.
    DS->Append();
  }
  void TearDown() override {
    DS->Free();
    SetFormatSettings(TFormatSettings::Russian());
  }
  TField* F(const char* name) { return DS->FieldByName(name); }
  // Returns the field's native bytes, as many as DataSize gives. GetData has to report a value, so
  // set the field before calling this.
  std::vector<uint8_t> Raw(const char* name) {
    TField* f = F(name);
    std::vector<uint8_t> b(f->DataSize());
    EXPECT_TRUE(f->GetData(b.data()));
    return b;
  }
  TArrayDataSet* DS = nullptr;
};

// Sizes that differ from the declared ones come from the storage form: S takes 8 * 4 + 1, VB takes
// its 4 bytes plus a 2-byte length, and G its 38 characters plus a terminator.
TEST_F(FieldTest, ClassesAndDataSizes) {
  const struct {
    const char* field;
    const char* cls;
    int size;
  } cases[] = {
      {"S", "TStringField", 33},  {"I", "TIntegerField", 4}, {"SI", "TSmallintField", 2},
      {"W", "TWordField", 2},     {"L", "TLargeintField", 8}, {"F", "TFloatField", 8},
      {"C", "TCurrencyField", 8}, {"B", "TBooleanField", 2},  {"D", "TDateField", 4},
      {"TM", "TTimeField", 4},    {"DT", "TDateTimeField", 8}, {"BCD", "TBCDField", static_cast<int>(sizeof(TBcd))},
      {"G", "TGuidField", 39},    {"VB", "TVarBytesField", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(F(c.field)->ClassName(), c.cls);
    EXPECT_EQ(F(c.field)->DataSize(), c.size);
  }
}

TEST_F(FieldTest, NativeBufferFormats) {
  F("S")->SetAsString("abc");
  // The whole buffer is compared, so the 30 bytes after the text must be zero as well.
  std::vector<uint8_t> abc(33, 0);
  abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
  EXPECT_EQ(Raw("S"), abc);
  F("SI")->SetAsInteger(-2);
  // -2 in 16 bits is 0xFFFE, stored low byte first.
  EXPECT_EQ(Raw("SI"), (std::vector<uint8_t>{0xFE, 0xFF}));
  F("B")->SetAsBoolean(true);
  // True is stored with both bytes set, so comparing the raw value with 1 would miss it.
  EXPECT_EQ(Raw("B"), (std::vector<uint8_t>{0xFF, 0xFF}));
  F("D")->SetAsDateTime(EncodeDate(2001, 1, 1));
  int32_t days;
  // The bytes are copied out because a byte vector may not be read through an int pointer; the
  // temporary from Raw lives until the statement ends.
  std::memcpy(&days, Raw("D").data(), 4);
  EXPECT_EQ(days, 730486);  // days since 0001-01-01, plus one
  F("TM")->SetAsDateTime(EncodeTime(1, 2, 3, 4));
  int32_t ms;
  std::memcpy(&ms, Raw("TM").data(), 4);
  // 1:02:03.004 in milliseconds since midnight: 3,600,000 + 120,000 + 3,000 + 4.
  EXPECT_EQ(ms, 3723004);
  F("DT")->SetAsDateTime(EncodeDate(2001, 1, 1) + EncodeTime(0, 0, 1, 0));
  double msecs;
  std::memcpy(&msecs, Raw("DT").data(), 8);
  // A date with time is a double counting milliseconds: the day number used by the date field
  // times 86,400,000, plus the one second past midnight.
  EXPECT_EQ(msecs, (730486.0 - 0) * 86400000.0 + 1000.0);
  F("BCD")->SetAsCurrency(Currency::FromDouble(12.5));
  TBcd bcd;
  std::memcpy(&bcd, Raw("BCD").data(), sizeof bcd);
  // The comma comes from the Russian settings installed by the fixture; the buffer itself holds a
  // TBcd.
  EXPECT_EQ(BcdToStr(bcd), "12,5");
  F("VB")->SetAsString("xy");
  // A two-byte length, low byte first, precedes the data, and the unused rest of the 4 bytes is
  // zero.
  EXPECT_EQ(Raw("VB"), (std::vector<uint8_t>{2, 0, 'x', 'y', 0, 0}));
}

// The rows run in order on the same record and build on each other: a row that merely sets a
// format shows the value an earlier row stored. Moving or removing a row changes what later ones
// expect.
TEST_F(FieldTest, TextsInRussianSettings) {
  auto* f = static_cast<TFloatField*>(F("F"));
  auto* i = static_cast<TIntegerField*>(F("I"));
  const struct {
    std::function<void()> set;
    TField* field;
    // The text for editing. Currency drops the grouping and the currency sign here, and a
    // date-time field keeps its default form even when a display format is set.
    String text;
    // The text for showing. With the values "Да;Нет" the first part stands for true and the second
    // for false.
    String display;
  } cases[] = {
      {[&] { F("F")->SetAsFloat(1234.5); }, F("F"), "1234,5", "1234,5"},
      // Without an edit format the edit text follows the display format, as on the platform.
      {[&] { f->SetDisplayFormat("#,##0.00"); }, F("F"), "1" + NBSP + "234,50", ("1" + NBSP + "234,50")},
      {[&] { f->SetEditFormat("0.000"); }, F("F"), "1234,500", ("1" + NBSP + "234,50")},
      {[&] { F("C")->SetAsFloat(1234.5); }, F("C"), "1234,50", ("1" + NBSP + "234,50 р.")},
      {[&] { F("I")->SetAsInteger(1234567); }, F("I"), "1234567", "1234567"},
      {[&] { i->SetDisplayFormat("#,##0"); }, F("I"), "1" + NBSP + "234" + NBSP + "567", ("1" + NBSP + "234" + NBSP + "567")},
      {[&] { F("D")->SetAsDateTime(EncodeDate(2024, 3, 9)); }, F("D"), "09.03.2024", "09.03.2024"},
      {[&] { F("TM")->SetAsDateTime(EncodeTime(7, 5, 3, 0)); }, F("TM"), "7:05:03", "7:05:03"},
      {[&] { F("DT")->SetAsDateTime(EncodeDate(2024, 3, 9) + EncodeTime(17, 0, 0, 0)); }, F("DT"),
       "09.03.2024 17:00:00", "09.03.2024 17:00:00"},
      {[&] { static_cast<TDateTimeField*>(F("DT"))->SetDisplayFormat("dd-mm-yyyy-hh-nn-ss"); }, F("DT"),
       "09.03.2024 17:00:00", "09-03-2024-17-00-00"},
      {[&] { F("B")->SetAsBoolean(false); }, F("B"), "False", "False"},
      {[&] { static_cast<TBooleanField*>(F("B"))->SetDisplayValues("Да;Нет"); }, F("B"), "Нет", "Нет"},
      {[&] { F("BCD")->SetAsFloat(-3.25); }, F("BCD"), "-3,25", "-3,25"},
      // Size 8 is 8 characters, of any width.
      {[&] { F("S")->SetAsString("Привет, мир"); }, F("S"), "Привет, ", "Привет, "},
      {[&] { F("S")->SetAsString("\U0001F600€Ж\U0001F600€Ж\U0001F600€Ж"); }, F("S"),
       "\U0001F600€Ж\U0001F600€Ж\U0001F600€", "\U0001F600€Ж\U0001F600€Ж\U0001F600€"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field->FieldName() + " " + c.display);
    // The setter runs here, not when the table is built; otherwise every row would see the formats
    // left by the last one.
    c.set();
    EXPECT_EQ(c.field->Text(), c.text);
    EXPECT_EQ(c.field->DisplayText(), c.display);
  }
}

// Writes through one type and reads through another. Texts follow the Russian settings, so "2,5"
// and "31.12.1999" are the accepted forms.
TEST_F(FieldTest, ConversionsBetweenAccessors) {
  // Spaces around the digits are accepted.
  F("I")->SetAsString(" 42 ");
  EXPECT_EQ(F("I")->AsFloat(), 42.0);
  EXPECT_EQ(F("I")->AsVariant().VType(), varInteger);
  F("F")->SetAsString("2,5");
  EXPECT_EQ(F("F")->AsInteger(), 2);  // banker's rounding
  EXPECT_EQ(F("F")->AsCurrency(), Currency::FromDouble(2.5));
  F("S")->SetAsInteger(17);
  EXPECT_EQ(F("S")->AsInteger(), 17);
  // A prefix of the word is enough for a Boolean field: "t" counts as True.
  F("B")->SetAsString("t");
  EXPECT_TRUE(F("B")->AsBoolean());
  // Five thousand million needs more than 32 bits, so a detour through a 32-bit integer would
  // show.
  F("L")->SetAsVariant(Variant(int64_t{5000000000}));
  EXPECT_EQ(F("L")->AsLargeInt(), 5000000000);
  F("D")->SetAsString("31.12.1999");
  EXPECT_EQ(F("D")->AsDateTime(), EncodeDate(1999, 12, 31));
  // Half a day is noon, a fraction a double holds exactly, so the equality check needs no
  // tolerance.
  F("DT")->SetAsVariant(VarFromDateTime(EncodeDate(2000, 1, 2) + 0.5));
  EXPECT_EQ(F("DT")->AsDateTime(), EncodeDate(2000, 1, 2) + 0.5);
  F("G")->SetAsString("{12345678-1234-1234-1234-123456789ABC}");
  EXPECT_EQ(GUIDToString(static_cast<TGuidField*>(F("G"))->AsGuid()), "{12345678-1234-1234-1234-123456789ABC}");
  F("I")->SetAsVariant(Null());
  EXPECT_TRUE(F("I")->IsNull());
  EXPECT_TRUE(VarIsNull(F("I")->AsVariant()));
  // A null field reads as zero or an empty text through the plain accessors; IsNull or a null
  // variant is what tells it from a stored zero.
  EXPECT_EQ(F("I")->AsInteger(), 0);
  EXPECT_EQ(F("I")->DisplayText(), "");
  F("S")->Clear();
  EXPECT_EQ(F("S")->AsString(), "");
}

TEST_F(FieldTest, ConversionAndRangeErrors) {
  // Returns "(none)" when nothing is thrown, so a missing error shows as a message mismatch.
  auto message = [](std::function<void()> fn) -> String {
    try {
      fn();
    } catch (Exception& e) {
      return e.Message();
    }
    return "(none)";
  };
  static_cast<TIntegerField*>(F("I"))->SetMinValue(1);
  static_cast<TIntegerField*>(F("I"))->SetMaxValue(10);
  const struct {
    std::function<void()> fn;
    const char* message;
  } cases[] = {
      {[&] { F("I")->SetAsString("12x"); }, "'12x' is not a valid integer value"},
      {[&] { F("I")->SetAsInteger(11); }, "I must be between 1 and 10"},
      {[&] { F("SI")->SetAsInteger(40000); }, "SI must be between -32768 and 32767"},
      {[&] { F("W")->SetAsInteger(-1); }, "W must be between 0 and 65535"},
      {[&] { F("F")->SetAsString("abc"); }, "'abc' is not a valid floating point value for field 'F'"},
      {[&] { F("D")->SetAsString("32.13.2000"); }, "Invalid value for field 'D'"},
      {[&] { F("B")->SetAsString("maybe"); }, "'maybe' is not a valid boolean value for field 'B'"},
      {[&] { F("D")->SetAsBoolean(true); }, "Cannot access field 'D' as type Boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(message(c.fn), c.message);
  }
  // The helper catches the base Exception, so the class of the conversion error is checked
  // separately here.
  EXPECT_THROW(F("I")->SetAsString("12x"), EConvertError);
}

TEST_F(FieldTest, PostedValuesReadBackAfterScrolling) {
  F("S")->SetAsString("first");
  F("DT")->SetAsDateTime(EncodeDate(1970, 1, 1) + EncodeTime(10, 0, 0, 0));
  // Stores the record the fixture appended, so that the next one can be added and scrolled away
  // from.
  DS->Post();
  // Values go to the fields in definition order, "second" to S and 2 to I; the remaining fields
  // get none.
  DS->AppendRecord({"second", 2});
  DS->First();
  EXPECT_EQ(F("S")->AsString(), "first");
  EXPECT_EQ(F("DT")->AsString(), "01.01.1970 10:00:00");
  // The first record never had a value in I. Reading null here shows that the 2 of the second
  // record does not linger after scrolling.
  EXPECT_TRUE(F("I")->IsNull());
  DS->Next();
  EXPECT_EQ(F("I")->AsInteger(), 2);
}

TEST(Params, ByNameValuesAndParsing) {
  TParams params;
  // Each marker becomes "?" and adds a parameter. A colon inside a quoted string or after a
  // comment sign is plain text, hence two parameters and not four; a quoted name may contain a
  // space.
  String sql = params.ParseSQL("select * from T where A = :A and B = :\"b c\" and C = ':x' -- :y", true);
  EXPECT_EQ(sql, "select * from T where A = ? and B = ? and C = ':x' -- :y");
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params[1]->Name(), "b c");
  // Names match without regard to case: "a" finds A. Assigning a value also sets the parameter's
  // type and marks it as bound.
  params.ParamByName("a")->SetAsInteger(5);
  EXPECT_EQ(params[0]->DataType(), ftInteger);
  EXPECT_TRUE(params[0]->Bound());
  EXPECT_TRUE(params[1]->IsNull());
  // The names are separated by semicolons and paired with the array's values in order, so A gets 1
  // in place of 5 and "b c" gets "x".
  params.SetParamValues("A;b c", VarArrayOf({1, "x"}));
  EXPECT_EQ(params.ParamByName("b c")->AsString(), "x");
  // FindParam answers an unknown name with null, whereas ParamByName raises an error naming it.
  EXPECT_EQ(params.FindParam("zz"), nullptr);
  try {
    params.ParamByName("zz");
    FAIL();
  } catch (EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'zz' not found");
  }
}

}  // namespace

namespace {

TEST(DBStreaming, PersistentFieldsAndDataSourceReadFromAFormResource) {
  // The reader creates objects from the class names in the text, so this class has to be
  // registered before reading starts.
  RegisterClass(TArrayDataSet::StaticClass());
  // Active stands ahead of the child fields, and the data source refers to Table by name. Both
  // must have taken effect once reading ends: an open dataset with just these two fields, and a
  // source linked to it.
  const String text =
      "object Root: TComponent\n"
      "  object Table: TArrayDataSet\n"
      "    Active = True\n"
      "    object TableID: TIntegerField\n"
      "      FieldName = 'ID'\n"
      "      Required = True\n"
      "    end\n"
      "    object TableNAME: TStringField\n"
      "      DisplayLabel = 'Имя'\n"
      "      FieldName = 'NAME'\n"
      "      Size = 30\n"
      "    end\n"
      "  end\n"
      "  object Src: TDataSource\n"
      "    DataSet = Table\n"
      "  end\n"
      "end\n";
  TComponent* root = New<TComponent>(static_cast<TComponent*>(nullptr));
  ReadComponentFromText(text, root);
  auto* table = static_cast<TDataSet*>(root->FindComponent("Table"));
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->Active());
  ASSERT_EQ(table->FieldCount(), 2);
  TField* name = table->FieldByName("NAME");
  EXPECT_EQ(name->Owner(), root);  // persistent fields belong to the form
  EXPECT_EQ(name->Size(), 30);
  EXPECT_EQ(name->DisplayLabel(), "Имя");
  EXPECT_TRUE(table->FieldByName("ID")->Required());
  auto* src = static_cast<TDataSource*>(root->FindComponent("Src"));
  EXPECT_EQ(src->DataSet(), table);
  // The source reports the state of its dataset, so browse state shows that the link was made to
  // an open one.
  EXPECT_EQ(src->State(), dsBrowse);
  // A form writes the fields it owns as the dataset's children.
  std::vector<TComponent*> children;
  table->GetChildren([&](TComponent* c) { children.push_back(c); }, root);
  EXPECT_EQ(children, (std::vector<TComponent*>{table->FieldByName("ID"), name}));
  // Table, its fields and the source belong to root, so they are not freed one by one.
  root->Free();
}

// The size of a text or bytes field, as a stored form gives it: refused outside what a record holds, before
// anything is sized by it; the largest is kept.
TEST(FieldSizes, TextAndBytesSizesBeyondARecordAreRefused) {
  RegisterClass(TArrayDataSet::StaticClass());
  for (const char* cls : {"TStringField", "TBytesField", "TVarBytesField"}) {
    // MaxDataFieldSize itself is the one accepted size in the list, with the value one above it
    // marking the boundary. The list is 64-bit, so adding one cannot overflow.
    for (const int64_t size : {int64_t{MaxDataFieldSize} + 1, int64_t{-1}, int64_t{INT32_MAX}, int64_t{942946303},
                               int64_t{INT32_MIN}, int64_t{MaxDataFieldSize}}) {
      SCOPED_TRACE(String(cls) + " " + IntToStr(size));
      const String text = "object Root: TComponent\n"
                          "  object Table: TArrayDataSet\n"
                          "    object TableV: " + String(cls) + "\n"
                          "      FieldName = 'V'\n"
                          "      Size = " + IntToStr(size) + "\n"
                          "    end\n"
                          "  end\n"
                          "end\n";
      TComponent* root = New<TComponent>(static_cast<TComponent*>(nullptr));
      // Stays empty when the read succeeds, which is how the accepted size is told apart below.
      String error;
      try {
        ReadComponentFromText(text, root);
      } catch (const Exception& e) {
        error = e.Message();
      }
      if (size == MaxDataFieldSize) {
        EXPECT_EQ(error, "");
        auto* table = static_cast<TDataSet*>(root->FindComponent("Table"));
        ASSERT_NE(table, nullptr);
        // The form text has no Active property, so the table must be opened here before the buffer
        // size is checked.
        table->Open();
        TField* v = table->FieldByName("V");
        EXPECT_EQ(v->Size(), MaxDataFieldSize);
        // A text field's Size counts characters of up to 4 bytes.
        EXPECT_EQ(v->DataSize(), String(cls) == "TStringField"  ? MaxDataFieldSize * 4 + 1
                                 : String(cls) == "TBytesField" ? MaxDataFieldSize
                                                                : MaxDataFieldSize + 2);
        if (String(cls) == "TStringField") {
          table->Append();
          // 40,000 one-byte characters are more than the field holds, so the text is cut to the
          // size limit.
          v->SetAsString(String(40000, 'x'));
          EXPECT_EQ(v->AsString().size(), static_cast<size_t>(MaxDataFieldSize));
          // The same with four-byte characters: the cut counts characters, leaving four times as
          // many bytes, which fill the buffer up to its terminator.
          v->SetAsString(Repeat("\U0001F600", 40000));
          EXPECT_EQ(v->AsString(), Repeat("\U0001F600", MaxDataFieldSize));
          table->Cancel();
        }
      } else {
        // Looks for the phrase alone, so words the reader may put around it do not matter.
        EXPECT_NE(error.find("Invalid field size"), String::npos) << error;
      }
      root->Free();
    }
  }
}

}  // namespace

// A number with no integer of its field's type (NaN, the infinities, past the type's range) is refused
// naming the field, through every way a double reaches an integer: the accessors, a variant holding a
// double, and the integer accessors of the float and BCD fields over a stored value. In range it is
// rounded half to even as before. A cast of such a number was undefined and stored the least integer.
TEST(FieldNumbers, NumbersWithoutAnIntegerAreRefusedNamingTheField) {
  SetFormatSettings(TFormatSettings::Russian());
  TArrayDataSet* ds = New<TArrayDataSet>(static_cast<TComponent*>(nullptr));
  // There is no fixture here, so this guard frees the dataset when the test ends, also when an
  // exception leaves it early.
  struct Free {
    TArrayDataSet* ds;
    ~Free() { ds->Free(); }
  } free{ds};
  ds->SetName("T");
  // Only the two decimal types are given a size, 4 and 8; the other types are added with 0.
  for (auto [name, type] : std::initializer_list<std::pair<const char*, TFieldType>>{
           {"I", ftInteger}, {"SI", ftSmallint}, {"W", ftWord}, {"AI", ftAutoInc}, {"L", ftLargeint},
           {"F", ftFloat}, {"BCD", ftBCD}, {"FB", ftFMTBcd}, {"D", ftDate}, {"TM", ftTime}, {"DT", ftDateTime}})
    ds->FieldDefs()->Add(name, type, type == ftBCD ? 4 : type == ftFMTBcd ? 8 : 0);
  ds->Open();
  ds->Append();
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Powers of two are exact in a double. Each is one past the greatest signed value of its width,
  // so it must be refused while its negative is still accepted.
  const double two63 = 0x1p63, two31 = 0x1p31;
  const double belowTwo63 = std::nextafter(two63, 0.0);  // the greatest double in the 64-bit range
  const String i32 = " must be between -2147483648 and 2147483647";
  const String i64 = " must be between -9223372036854775808 and 9223372036854775807";
  // Currency is a 64-bit integer counting ten-thousandths, so its bounds are the 64-bit ones with
  // the point moved four places, written with the Russian comma.
  const String money = " must be between -922337203685477,5808 and 922337203685477,5807";
  // An empty result means nothing was thrown; the checks below use that to tell a value from a
  // refusal.
  auto message = [](const std::function<void()>& fn) -> String {
    try {
      fn();
    } catch (const Exception& e) {
      return e.Message();
    }
    return String();
  };
  struct Case {
    const char* field;
    double value;
    const char* stored;  // the integer read back, or empty where the value is refused
    String refusal;      // as a float and as a variant holding the double
  };
  // Rounding comes before the range check: 32767.4 becomes 32767 and fits, 32767.5 goes to the
  // even 32768 and is refused, and -0.5 becomes 0, valid even for W. The step of 4096 below -2^63
  // is needed because doubles there lie 2048 apart, and subtracting 1 would change nothing.
  const Case cases[] = {
      {"I", nan, "", "I" + i32},           {"I", inf, "", "I" + i32},          {"I", -inf, "", "I" + i32},
      {"I", two63, "", "I" + i32},         {"I", -two63 - 4096, "", "I" + i32}, {"I", two31, "", "I" + i32},
      {"I", two31 - 1, "2147483647", ""},   {"I", -two31, "-2147483648", ""},   {"I", 0.5, "0", ""},
      {"I", -0.5, "0", ""},                {"I", 1.5, "2", ""},                {"I", 2.5, "2", ""},
      {"SI", nan, "", "SI must be between -32768 and 32767"},  {"SI", 32767.4, "32767", ""},
      {"SI", 32767.5, "", "SI must be between -32768 and 32767"},
      {"W", -inf, "", "W must be between 0 and 65535"},        {"W", -0.5, "0", ""},  {"W", 65535, "65535", ""},
      {"AI", nan, "", "AI" + i32},         {"AI", two31, "", "AI" + i32},      {"AI", 2.5, "2", ""},
      {"L", nan, "", "L" + i64},           {"L", inf, "", "L" + i64},          {"L", -inf, "", "L" + i64},
      {"L", two63, "", "L" + i64},         {"L", -two63 - 4096, "", "L" + i64},
      {"L", belowTwo63, "9223372036854774784", ""},               {"L", -two63, "-9223372036854775808", ""},
      {"L", two31, "2147483648", ""},      {"L", 0.5, "0", ""},                {"L", -0.5, "0", ""},
      {"L", -2.5, "-2", ""},
      {"BCD", nan, "", "BCD" + money},     {"BCD", inf, "", "BCD" + money},    {"BCD", -inf, "", "BCD" + money},
      {"BCD", two63, "", "BCD" + money},   {"BCD", 1e15, "", "BCD" + money},
      {"BCD", 922337203685477.0, "922337203685477", ""},       {"BCD", two31, "2147483648", ""},
      {"FB", nan, "", "Invalid value for field 'FB'"},          {"FB", -inf, "", "Invalid value for field 'FB'"},
      {"FB", 1e300, "", "Invalid value for field 'FB'"},        {"FB", two31, "2147483648", ""},
      {"D", nan, "", "Invalid value for field 'D'"},            {"D", inf, "", "Invalid value for field 'D'"},
      {"DT", -inf, "", "Invalid value for field 'DT'"},         {"DT", 1e10, "", "Invalid value for field 'DT'"},
      {"TM", two63, "", "Invalid value for field 'TM'"},        {"D", 36526, "36526", ""},
  };
  for (const Case& c : cases) {
    TField* f = ds->FieldByName(c.field);
    SCOPED_TRACE(String(c.field) + " = " + FloatToStr(c.value));
    for (bool variant : {false, true}) {
      SCOPED_TRACE(variant ? "as a variant" : "as a float");
      // Starts each pass from null, so the IsNull check after a refusal proves that nothing was
      // stored, and no value is left over from the pass before.
      f->Clear();
      const String got = message([&] {
        if (variant)
          f->SetAsVariant(Variant(c.value));
        else
          f->SetAsFloat(c.value);
      });
      if (*c.stored) {
        EXPECT_EQ(got, "");
        // A date is compared through its float value, the day number; the other fields through the
        // 64-bit accessor, which is wide enough for each stored number listed.
        EXPECT_EQ(f->DataType() == ftDate ? FloatToStr(f->AsFloat()) : IntToStr(f->AsLargeInt()), c.stored);
      } else {
        EXPECT_EQ(got, c.refusal);
        EXPECT_TRUE(f->IsNull());
      }
    }
  }
  // The integer accessors over a stored number that has no such integer.
  struct Read {
    const char* field;
    double value;
    const char* asInteger;  // or empty: refused
    const char* asLargeInt;
  };
  // The two accessors are judged separately: 2^31 in F is too large for AsInteger but reads as
  // 2147483648 through AsLargeInt. Storing succeeds in each row, even for NaN in F; the refusal
  // comes on reading.
  const Read reads[] = {
      {"F", nan, "", ""},          {"F", inf, "", ""},         {"F", -inf, "", ""},
      {"F", two63, "", ""},        {"F", two31, "", "2147483648"}, {"F", belowTwo63, "", "9223372036854774784"},
      {"F", -2.5, "-2", "-2"},     {"F", 0.5, "0", "0"},       {"BCD", 1e12, "", "1000000000000"},
      {"BCD", -two31, "-2147483648", "-2147483648"},           {"FB", 1e30, "", ""},
  };
  for (const Read& r : reads) {
    TField* f = ds->FieldByName(r.field);
    SCOPED_TRACE(String(r.field) + " = " + FloatToStr(r.value));
    // The FMTBcd row gets its number from a text of 1 and thirty zeros, so the double in its row
    // serves just the trace.
    if (f->DataType() == ftFMTBcd)
      f->SetAsBCD(StrToBcd("1" + String(30, '0')));  // past any double the float accessor rounds to an integer
    else
      f->SetAsFloat(r.value);
    const String range32 = f->FieldName() + i32, range64 = f->FieldName() + i64;
    String text;
    const String got32 = message([&] { text = IntToStr(f->AsInteger()); });
    // If nothing was thrown, the number read is compared, otherwise the message. An empty
    // expectation stands for the range error, which must name this field.
    EXPECT_EQ(got32.empty() ? text : got32, *r.asInteger ? String(r.asInteger) : range32);
    const String got64 = message([&] { text = IntToStr(f->AsLargeInt()); });
    EXPECT_EQ(got64.empty() ? text : got64, *r.asLargeInt ? String(r.asLargeInt) : range64);
  }
  // Drops the unposted record while the dataset still exists; the guard frees the dataset after
  // this.
  ds->Cancel();
}
