// The in-memory dataset's text file: what it writes reads back whole and equal, every field type at the
// ends of its range, many rows, older files with 15-digit numbers and whole seconds, damaged files.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "MutationLoop.h"
#include "ScratchFolder.h"
#include "memdata/dxmdaset.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {

// A dataset with one field of each type the text file carries.
struct MemDataTextFile : ::testing::Test {
  TComponent* owner = nullptr;
  TdxMemData* ds = nullptr;
  TStringField* str = nullptr;
  TWideStringField* wide = nullptr;
  TSmallintField* small = nullptr;
  TIntegerField* integer = nullptr;
  TWordField* word = nullptr;
  TBooleanField* boolean = nullptr;
  TFloatField* real = nullptr;
  TCurrencyField* money = nullptr;
  TBCDField* bcd = nullptr;
  TDateField* date = nullptr;
  TTimeField* time = nullptr;
  TDateTimeField* stamp = nullptr;
  TLargeintField* large = nullptr;
  TAutoIncField* counter = nullptr;
  std::vector<TField*> fields;

  void SetUp() override {
    owner = New<TComponent>(nullptr);
    ds = New<TdxMemData>(owner);
    str = Add<TStringField>("str");
    str->SetSize(20);
    wide = Add<TWideStringField>("wide");
    wide->SetSize(40);
    small = Add<TSmallintField>("small");
    integer = Add<TIntegerField>("integer");
    word = Add<TWordField>("word");
    boolean = Add<TBooleanField>("boolean");
    real = Add<TFloatField>("real");
    money = Add<TCurrencyField>("money");
    bcd = Add<TBCDField>("bcd");
    date = Add<TDateField>("date");
    time = Add<TTimeField>("time");
    stamp = Add<TDateTimeField>("stamp");
    large = Add<TLargeintField>("large");
    counter = Add<TAutoIncField>("counter");
    ds->Open();
  }
  void TearDown() override {
    SetFormatSettings(TFormatSettings::Russian());
    owner->Free();
  }

  template <class F>
  F* Add(const String& name) {
    F* f = New<F>(owner);
    f->SetFieldName(name);
    f->SetDataSet(ds);
    fields.push_back(f);
    return f;
  }

  // One record's values as they are stored: text for the texts, the native bytes for every other type
  // (in hexadecimal when readable, for a message).
  String Row(bool readable = false) const {
    String out;
    uint8_t bytes[64];
    for (TField* f : fields) {
      out += f->FieldName();
      out += '=';
      if (f->IsNull()) {
        out += "null";
      } else if (f->DataType() == ftString || f->DataType() == ftWideString) {
        out += "'" + f->AsString() + "'";
      } else {
        const auto size = static_cast<size_t>(f->DataSize());
        EXPECT_LE(size, sizeof bytes);
        f->GetData(bytes, true);
        for (size_t i = 0; i < size; ++i) {
          if (!readable) {
            out += static_cast<char>(bytes[i]);
            continue;
          }
          out += "0123456789abcdef"[bytes[i] >> 4];
          out += "0123456789abcdef"[bytes[i] & 15];
        }
      }
      out += ' ';
    }
    return out;
  }
  std::vector<String> Rows() {
    std::vector<String> rows;
    ds->First();
    while (!ds->Eof()) {
      rows.push_back(Row());
      ds->Next();
    }
    return rows;
  }

  String File(const String& name) { return Scratch.File(name); }
  scratch::Folder Scratch{"vorn-memdata-text"};
};

double Bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TDateTime At(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s, uint16_t ms) {
  TDateTime date = EncodeDate(y, mo, d);
  TDateTime time = EncodeTime(h, mi, s, ms);
  return date >= 0 ? date + time : date - time;
}

String Repeat(const String& s, int n) {
  String out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct EdgeRow {
  const char* Str;
  const char* Wide;
  int32_t Small;
  int32_t Integer;
  int32_t Word;
  bool Boolean;
  double Real;
  double Money;
  int64_t Bcd;  // the amount times 10,000
  TDateTime Date;
  TDateTime Time;
  TDateTime Stamp;
  int64_t Large;
  int32_t Counter;
};

void Fill(MemDataTextFile& t, const EdgeRow& r, const String& str, const String& wide) {
  t.ds->Append();
  t.str->SetAsString(str);
  t.wide->SetAsString(wide);
  t.small->SetAsInteger(r.Small);
  t.integer->SetAsInteger(r.Integer);
  t.word->SetAsInteger(r.Word);
  t.boolean->SetAsBoolean(r.Boolean);
  t.real->SetAsFloat(r.Real);
  t.money->SetAsFloat(r.Money);
  t.bcd->SetAsCurrency(Currency::FromScaled(r.Bcd));
  t.date->SetAsDateTime(r.Date);
  t.time->SetAsDateTime(r.Time);
  t.stamp->SetAsDateTime(r.Stamp);
  t.large->SetAsLargeInt(r.Large);
  t.counter->SetAsInteger(r.Counter);
  t.ds->Post();
}

// The ends of each type, then rows of random values: written, read into the same dataset, equal.
void RoundTrip(MemDataTextFile& t, int randomRows) {
  const String cyr20 = Repeat("Ж", 20), emoji20 = Repeat("\U0001F600", 20);
  const EdgeRow edges[] = {
      {"", "", -32768, INT32_MIN, 0, false, -DBL_MAX, -DBL_MAX, INT64_MIN,
       EncodeDate(1, 1, 1), EncodeTime(0, 0, 0, 0), At(1, 1, 1, 0, 0, 0, 1), INT64_MIN, 1},
      {"", "", 32767, INT32_MAX, 65535, true, DBL_MAX, DBL_MAX, INT64_MAX, EncodeDate(9999, 12, 31),
       EncodeTime(23, 59, 59, 999), At(9999, 12, 31, 23, 59, 59, 999), INT64_MAX, 2000000000},
      {"", "", -1, -1, 1, true, Bits(1), -Bits(1), 1, EncodeDate(1899, 12, 30), EncodeTime(0, 0, 0, 1),
       At(1899, 12, 29, 12, 34, 56, 789), -1, 3},
      {"", "", 0, 0, 0, false, -0.0, DBL_MIN, -1, EncodeDate(1899, 12, 29), EncodeTime(12, 0, 0, 500),
       At(2026, 12, 17, 19, 5, 1, 7), 9007199254740993, 4},
      {"", "", 1, 1, 2, false, 0.1, 1.0 / 3, 10000, EncodeDate(2000, 2, 29), EncodeTime(23, 59, 59, 0),
       At(1, 1, 1, 23, 59, 59, 999), (int64_t{1} << 62) + 1, 5},
  };
  const String strs[] = {cyr20, emoji20, "Ёлка 🌲 ё", "a", "Привет, мир"};
  const String wides[] = {emoji20, cyr20 + cyr20, "𝄞 ключ", "b", "Київ"};
  int i = 0;
  for (const EdgeRow& r : edges) {
    Fill(t, r, strs[i], wides[i]);
    ++i;
  }
  // A record of nulls only (the counter numbers itself).
  t.ds->Append();
  t.ds->Post();

  std::mt19937_64 rng(141);
  const char* pieces[] = {"ж", "Ё", "\U0001F600", "𝄞", "q", "7", " ", ",", ";", "€"};
  const double lowMs = TimeStampToMSecs(DateTimeToTimeStamp(EncodeDate(1, 1, 1)));
  const double highMs = TimeStampToMSecs(DateTimeToTimeStamp(At(9999, 12, 31, 23, 59, 59, 999)));
  for (int n = 0; n < randomRows; ++n) {
    t.ds->Append();
    String s;
    for (int k = static_cast<int>(rng() % 21); k > 0; --k) s += pieces[rng() % 10];
    // An empty text is written as an empty piece, which reads as null: texts here have a character.
    if (!s.empty() && rng() % 8) t.str->SetAsString(s);
    if (!s.empty() && rng() % 8) t.wide->SetAsString(s + s);
    double d;
    do d = Bits(rng());
    while (!std::isfinite(d));
    if (rng() % 8) t.real->SetAsFloat(d);
    if (rng() % 8) t.money->SetAsFloat(static_cast<double>(static_cast<int64_t>(rng() % 2000000000000)) / 100);
    if (rng() % 8) t.bcd->SetAsCurrency(Currency::FromScaled(static_cast<int64_t>(rng())));
    const double ms = std::floor(lowMs + static_cast<double>(rng() % static_cast<uint64_t>(highMs - lowMs + 1)));
    if (rng() % 8) t.stamp->SetAsDateTime(TimeStampToDateTime(MSecsToTimeStamp(ms)));
    if (rng() % 8) t.date->SetAsDateTime(TimeStampToDateTime(MSecsToTimeStamp(ms)));
    if (rng() % 8) t.time->SetAsDateTime(EncodeTime(0, 0, 0, 0) + static_cast<double>(rng() % 86400000) / 86400000.0);
    if (rng() % 8) t.large->SetAsLargeInt(static_cast<int64_t>(rng()));
    if (rng() % 8) t.integer->SetAsInteger(static_cast<int32_t>(rng()));
    if (rng() % 8) t.small->SetAsInteger(static_cast<int16_t>(rng()));
    if (rng() % 8) t.word->SetAsInteger(static_cast<uint16_t>(rng()));
    if (rng() % 8) t.boolean->SetAsBoolean(rng() % 2);
    t.ds->Post();
  }
  const std::vector<String> before = t.Rows();
  ASSERT_EQ(before.size(), static_cast<size_t>(randomRows + 6));
  std::vector<String> readable;
  for (int r = 0; r < 6; ++r) {
    t.ds->SetRecNo(r + 1);
    readable.push_back(t.Row(true));
  }
  const String path = t.File("all.txt");
  t.ds->WriteTextFile(path);
  t.ds->ReadTextFile(path);
  ASSERT_EQ(t.ds->RecordCount(), static_cast<int32_t>(before.size()));
  const std::vector<String> after = t.Rows();
  for (size_t r = 0; r < before.size(); ++r) {
    if (after[r] == before[r]) continue;
    t.ds->SetRecNo(static_cast<int32_t>(r + 1));
    ADD_FAILURE() << "row " << r + 1 << " reads back as " << t.Row(true)
                  << (r < readable.size() ? "\nwritten as " + readable[r] : String());
    break;
  }
}

}  // namespace

TEST_F(MemDataTextFile, EveryTypeAtItsEndsAndManyRowsReadBackEqual) { RoundTrip(*this, 100000); }

// The same with the other settings: a point for the decimals, a 12-hour clock with its marks.
TEST_F(MemDataTextFile, EveryTypeReadsBackEqualWithEnglishSettings) {
  SetFormatSettings(TFormatSettings::English());
  RoundTrip(*this, 2000);
}

// Values that the field's own text holds keep that text; a double or a time that needs more digits than
// the text gives is written with them, in the same form.
TEST_F(MemDataTextFile, WrittenTextsKeepTheirFormAndWidenOnlyWhereNeeded) {
  ds->Append();
  real->SetAsFloat(DBL_MAX);
  money->SetAsFloat(1234.5);
  stamp->SetAsDateTime(At(2026, 12, 17, 9, 5, 1, 0));
  time->SetAsDateTime(EncodeTime(23, 59, 59, 999));
  large->SetAsLargeInt(INT64_MIN);
  ds->Post();
  ds->Append();
  real->SetAsFloat(0.1);
  money->SetAsFloat(0.125);
  stamp->SetAsDateTime(At(2026, 12, 17, 9, 5, 1, 7));
  ds->Post();
  const String path = File("form.txt");
  ds->WriteTextFile(path);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const String text = ss.str();
  EXPECT_NE(text.find("\t1,7976931348623157E308\t1234,50\t"), String::npos) << text;
  EXPECT_NE(text.find("\t23:59:59,999\t17.12.2026 9:05:01\t-9223372036854775808\t1\r\n"), String::npos) << text;
  EXPECT_NE(text.find("\t0,1\t0,125\t"), String::npos) << text;
  EXPECT_NE(text.find("\t17.12.2026 9:05:01,007\t"), String::npos) << text;
}

// Numbers shown through a format (grouped digits, an amount in two decimals) are written in their plain
// text, and read back equal; a date shown with two-digit years keeps its century.
TEST_F(MemDataTextFile, FormattedNumbersAndShortYearsReadBackEqual) {
  integer->SetDisplayFormat("#,##0");
  large->SetDisplayFormat("#,##0");
  bcd->SetCurrency(true);
  real->SetDisplayFormat("#,##0.00");
  TFormatSettings fs = TFormatSettings::Russian();
  fs.ShortDateFormat = "dd.mm.yy";
  SetFormatSettings(fs);
  ds->Append();
  integer->SetAsInteger(1234567);
  large->SetAsLargeInt(INT64_MIN);
  bcd->SetAsCurrency(Currency::FromScaled(1234));
  real->SetAsFloat(1234567.891);
  date->SetAsDateTime(EncodeDate(1, 2, 3));
  stamp->SetAsDateTime(At(1899, 12, 29, 1, 2, 3, 4));
  ds->Post();
  const String written = Row(true);
  const String path = File("formats.txt");
  ds->WriteTextFile(path);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("\t1234567\t"), String::npos) << ss.str();
  EXPECT_NE(ss.str().find("\t0,1234\t03.02.0001\t"), String::npos) << ss.str();
  ds->ReadTextFile(path);
  ASSERT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(Row(true), written);
}

// Files of earlier versions: doubles in 15 digits (the greatest one rounded past the range) and
// date-times in whole seconds.
TEST_F(MemDataTextFile, OlderFilesWithFifteenDigitsAndWholeSecondsRead) {
  const String path = File("old.txt");
  {
    std::ofstream out(path, std::ios::binary);
    out << "real\tmoney\tstamp\tlarge\r\n"
        << "1,79769313486232E308\t-1,79769313486232E308\t31.12.9999 23:59:59\t1\r\n"
        << "2,2250738585072E-308\t4,94065645841247E-324\t01.01.0001 0:00:00\t2\r\n"
        << "0,333333333333333\t-0\t17.12.2026 9:05:01\t3\r\n";
  }
  ds->ReadTextFile(path);
  ASSERT_EQ(ds->RecordCount(), 3);
  ds->First();
  EXPECT_EQ(real->AsFloat(), DBL_MAX);
  EXPECT_EQ(money->AsFloat(), -DBL_MAX);
  EXPECT_EQ(stamp->AsDateTime(), At(9999, 12, 31, 23, 59, 59, 0));
  ds->Next();
  EXPECT_EQ(real->AsFloat(), 2.2250738585072E-308);
  EXPECT_EQ(money->AsFloat(), Bits(1));
  EXPECT_EQ(stamp->AsDateTime(), EncodeDate(1, 1, 1));
  ds->Next();
  EXPECT_EQ(real->AsFloat(), 0.333333333333333);
  EXPECT_TRUE(std::signbit(money->AsFloat()));
  EXPECT_EQ(large->AsLargeInt(), 3);
}

// A number past the greatest double that is not the greatest one in fewer digits stays refused.
TEST_F(MemDataTextFile, ANumberPastTheRangeIsStillRefused) {
  const String path = File("past.txt");
  {
    std::ofstream out(path, std::ios::binary);
    out << "real\tlarge\r\n1\t1\r\n1,8E308\t2\r\n";
  }
  EXPECT_THROW(ds->ReadTextFile(path), Exception);
  EXPECT_EQ(ds->RecordCount(), 1);
}

// Damaged files: each is read or refused with the dataset's error, in bounded time and memory, and the
// dataset stays usable.
TEST_F(MemDataTextFile, DamagedFilesLoadOrFailCleanly) {
  for (int n = 0; n < 3; ++n) {
    ds->Append();
    str->SetAsString("Ёж " + std::to_string(n));
    real->SetAsFloat(n == 0 ? DBL_MAX : 1.0 / (n + 2));
    stamp->SetAsDateTime(At(2026, 12, 17, 9, 5, 1, static_cast<uint16_t>(n)));
    large->SetAsLargeInt(INT64_MIN + n);
    boolean->SetAsBoolean(n % 2);
    bcd->SetAsCurrency(Currency::FromScaled(INT64_MIN));
    ds->Post();
  }
  const String path = File("valid.txt");
  ds->WriteTextFile(path);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const String damaged = File("damaged.txt");
  mutation::Limits limits;
  limits.Inputs = 1500;
  limits.Numbers = true;
  mutation::Run(ss.str(), [&](const std::string& input) {
    {
      std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
      out << input;
    }
    ds->ReadTextFile(damaged);
  }, limits);
  EXPECT_FALSE(ds->IsLoading());
  EXPECT_FALSE(ds->ControlsDisabled());
  ds->Append();
  str->SetAsString("after");
  ds->Post();
  EXPECT_GT(ds->RecordCount(), 0);
}
