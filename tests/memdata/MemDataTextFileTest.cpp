// The in-memory dataset's text file: what it writes reads back whole and equal, every field type at the
// ends of its range, many rows, older files with 15-digit numbers and whole seconds, damaged files.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "MutationLoop.h"
#include "ScratchFolder.h"
#include "memdata/detail/MemCodec.h"
#include "memdata/dxmdaset.h"
#include "rtl/DateTime.h"
#include "rtl/FMTBcd.h"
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

namespace {

String Slurp(const String& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Spill(const String& path, const String& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The offsets just past each line break of a text the dataset wrote (outside quotes).
std::vector<size_t> LineEnds(const String& text) {
  std::vector<size_t> ends;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ends.push_back(i + 2);
  }
  return ends;
}

// Three rows whose last one holds a text with a line break (written between quotes) and numbers whose
// cut shortens them ("2,25" cut to "2").
void FillThree(MemDataTextFile& t) {
  for (int n = 0; n < 3; ++n) {
    t.ds->Append();
    t.str->SetAsString(n == 2 ? String("две\r\nстроки \"да\"") : "Ёлка " + std::to_string(n));
    t.wide->SetAsString("Київ");
    t.small->SetAsInteger(-1234 - n);
    t.integer->SetAsInteger(2000000000 + n);
    t.word->SetAsInteger(65535);
    t.boolean->SetAsBoolean(n % 2);
    t.real->SetAsFloat(2.25 + n);
    t.money->SetAsFloat(1234.5);
    t.bcd->SetAsCurrency(Currency::FromScaled(123456789));
    t.date->SetAsDateTime(EncodeDate(2026, 12, 17));
    t.time->SetAsDateTime(EncodeTime(23, 59, 59, 999));
    t.stamp->SetAsDateTime(At(2026, 12, 17, 9, 5, 1, 7));
    t.large->SetAsLargeInt(-9000000000000000000LL - n);
    t.ds->Post();
  }
}

}  // namespace

// A file cut at any byte of its last two rows: a row the cut reached is refused, saying the row and the
// field the cut fell in, and the rows before it are loaded as a refused piece leaves them; a cut at a
// row's end (after its CR LF, or after the CR of it) reads the rows before it whole.
TEST_F(MemDataTextFile, AFileCutAtAnyByteOfItsLastRowsIsRefusedOrReadWhole) {
  FillThree(*this);
  const std::vector<String> rows = Rows();
  const String path = File("whole.txt"), cutPath = File("cut.txt");
  ds->WriteTextFile(path);
  const String text = Slurp(path);
  const std::vector<size_t> ends = LineEnds(text);
  ASSERT_EQ(ends.size(), 4u);
  ASSERT_EQ(ends.back(), text.size());
  const std::vector<String> names = memdata::SplitTextFile(text.substr(0, ends[0]), '\t')[0];
  int refused = 0, whole = 0;
  for (size_t n = ends[1]; n < text.size(); ++n) {
    SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(text.size()));
    Spill(cutPath, text.substr(0, n));
    // The data row the cut falls in (1-based), and the rows wholly before it.
    size_t row = 1;
    while (ends[row] <= n) ++row;
    const bool atEnd = n == ends[row - 1] || (text[n - 1] == '\r' && text[n] == '\n' && n + 1 == ends[row]);
    const size_t kept = atEnd && n != ends[row - 1] ? row : row - 1;
    try {
      ds->ReadTextFile(cutPath);
      EXPECT_TRUE(atEnd) << "a cut row loaded";
      ++whole;
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(atEnd) << e.Message();
      const std::vector<String> cells = memdata::SplitTextFile(text.substr(ends[row - 1], n - ends[row - 1]), '\t')[0];
      EXPECT_NE(e.Message().find("row " + std::to_string(row) + ","), String::npos) << e.Message();
      EXPECT_NE(e.Message().find("field '" + names[cells.size() - 1] + "'"), String::npos) << e.Message();
      ++refused;
    }
    EXPECT_FALSE(ds->IsLoading());
    EXPECT_FALSE(ds->ControlsDisabled());
    const std::vector<String> loaded = Rows();
    ASSERT_EQ(loaded.size(), kept);
    for (size_t r = 0; r < kept; ++r) EXPECT_EQ(loaded[r], rows[r]) << "row " << r + 1;
  }
  EXPECT_EQ(whole, 4);  // after the first row's CR LF, after the second's CR and its CR LF, after the third's CR
  EXPECT_GT(refused, 200);
}

// A file cut inside its first line has no names to load by: it is refused and the dataset keeps its rows.
TEST_F(MemDataTextFile, AFileCutInsideItsFirstLineLeavesTheDatasetAsItWas) {
  FillThree(*this);
  const std::vector<String> rows = Rows();
  const String path = File("head.txt");
  ds->WriteTextFile(path);
  const String text = Slurp(path);
  for (size_t n : {size_t{1}, size_t{3}, LineEnds(text)[0] - 2}) {
    Spill(path, text.substr(0, n));
    try {
      ds->ReadTextFile(path);
      ADD_FAILURE() << "cut at " << n << " loaded";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("first line"), String::npos) << e.Message();
    }
    EXPECT_EQ(Rows(), rows);
  }
}

// The files earlier versions wrote, and the files of today's format (quoted values, CR LF), load as they
// did; so do files whose lines end with LF alone.
TEST_F(MemDataTextFile, FilesInTodaysFormatStillLoad) {
  const String path = File("today.txt");
  const String today =
      "str\twide\tsmall\tinteger\treal\tmoney\tdate\tstamp\tlarge\tcounter\r\n"
      "Ёлка\tКиїв\t-1234\t2000000000\t2,25\t1234,50\t17.12.2026\t17.12.2026 9:05:01,007\t-9000000000000000000\t1\r\n"
      "\"две\r\nстроки \"\"да\"\"\"\t\t\t\t\t\t\t\t\t2\r\n"
      "\"a\tb\"\t\"\"\"x\"\t1\t2\t1,7976931348623157E308\t0,125\t01.01.0001\t31.12.9999 23:59:59,999\t3\t3\r\n";
  String lf;  // every CR LF, the one inside the quoted value too, as LF
  for (char ch : today)
    if (ch != '\r') lf += ch;
  const struct {
    String Text;
    String Second;
  } files[] = {{today, "две\r\nстроки \"да\""}, {lf, "две\nстроки \"да\""}};
  for (const auto& file : files) {
    Spill(path, file.Text);
    ds->ReadTextFile(path);
    ASSERT_EQ(ds->RecordCount(), 3);
    ds->First();
    EXPECT_EQ(str->AsString(), "Ёлка");
    EXPECT_EQ(wide->AsString(), "Київ");
    EXPECT_EQ(real->AsFloat(), 2.25);
    EXPECT_EQ(stamp->AsDateTime(), At(2026, 12, 17, 9, 5, 1, 7));
    EXPECT_EQ(large->AsLargeInt(), -9000000000000000000LL);
    ds->Next();
    EXPECT_EQ(str->AsString(), file.Second);
    EXPECT_TRUE(real->IsNull());
    ds->Next();
    EXPECT_EQ(str->AsString(), "a\tb");
    EXPECT_EQ(wide->AsString(), "\"x");
    EXPECT_EQ(real->AsFloat(), DBL_MAX);
    EXPECT_EQ(date->AsDateTime(), EncodeDate(1, 1, 1));
    EXPECT_EQ(counter->AsInteger(), 3);
  }
}

// NaN and the infinities: a double or an amount holds them and its file carries them back (as the
// NAN and INF the number's text gives them); every other type refuses them when they are set.
TEST_F(MemDataTextFile, NaNAndInfinitiesReadBackOrAreRefusedWhenSet) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  real->SetDisplayFormat("#,##0.00");  // a shown form that differs: the file still carries the value
  for (double v : values) {
    ds->Append();
    real->SetAsFloat(v);
    money->SetAsFloat(-v);
    str->SetAsString("x");
    ds->Post();
  }
  const std::vector<String> before = Rows();
  const String path = File("nonfinite.txt");
  ds->WriteTextFile(path);
  ds->ReadTextFile(path);
  ASSERT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(Rows(), before);
  ds->First();
  EXPECT_TRUE(std::isnan(real->AsFloat()));
  ds->Last();
  EXPECT_EQ(real->AsFloat(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(money->AsFloat(), std::numeric_limits<double>::infinity());

  // The other types a double can be set to refuse them, and the record keeps no value.
  TField* others[] = {small, integer, word, bcd, date, time, stamp};
  for (TField* f : others) {
    for (double v : values) {
      SCOPED_TRACE(f->FieldName() + " " + std::to_string(v));
      ds->Append();
      EXPECT_THROW(f->SetAsFloat(v), Exception);
      EXPECT_TRUE(f->IsNull());
      ds->Cancel();
    }
  }
}

// Values that no text carries back, as a data stream or native access can leave them: writing refuses
// them, naming the field and the row, and the file keeps what it held.
TEST_F(MemDataTextFile, ValuesNoTextCarriesAreRefusedAndTheFileIsLeftAsItWas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TBcd huge = StrToBcd("123456789012345678901234567890");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  struct Case {
    TField* Field;
    std::function<void(TField*)> Set;
  };
  auto native = [](auto v) { return [v](TField* f) { f->SetData(&v, true); }; };
  const Case cases[] = {
      {date, native(int32_t{0})},
      {date, native(int32_t{-5})},
      {date, native(int32_t{3652060})},  // the day after 9999-12-31
      {time, native(int32_t{-1})},
      {time, native(int32_t{86400000})},
      {stamp, native(nan)},
      {stamp, native(1e300)},
      {stamp, native(-1.0)},
      {bcd, native(huge)},
      {wide, [&](TField* f) { static_cast<TWideStringField*>(f)->SetAsWideString(lone); }},
      // Past the range a field keeps its values in: the load's field would refuse it.
      {real, [&](TField* f) {
         real->SetMaxValue(10);
         native(100.0)(f);
       }},
      {integer, [&](TField* f) {
         integer->SetMinValue(-5);
         integer->SetMaxValue(5);
         native(int32_t{6})(f);
       }},
      {large, [&](TField* f) {
         large->SetMaxValue(5);
         native(int64_t{6})(f);
       }},
  };
  const String path = File("refused.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field->FieldName());
    ds->Close();
    ds->Open();
    ds->Append();
    str->SetAsString("first");
    ds->Post();
    ds->Append();
    c.Set(c.Field);
    ds->Post();
    Spill(path, "held before");
    try {
      ds->WriteTextFile(path);
      ADD_FAILURE() << "written: " << Slurp(path);
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("Field '" + c.Field->FieldName() + "' of row 2"), String::npos) << e.Message();
    }
    EXPECT_EQ(Slurp(path), "held before");
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_EQ(ds->State(), dsBrowse);
    real->SetMaxValue(0);
    integer->SetMinValue(0);
    integer->SetMaxValue(0);
    large->SetMaxValue(0);
  }
}

// A boolean whose display values give no text for false (or the same text for both) is written so that
// it reads back.
TEST_F(MemDataTextFile, BooleansReadBackWhateverTheirDisplayValues) {
  for (const char* values : {"Checked", "Да;Да", "Да;Нет"}) {
    SCOPED_TRACE(values);
    boolean->SetDisplayValues(values);
    ds->Close();
    ds->Open();
    for (bool b : {false, true}) {
      ds->Append();
      boolean->SetAsBoolean(b);
      ds->Post();
    }
    const String path = File("bool.txt");
    ds->WriteTextFile(path);
    ds->ReadTextFile(path);
    ASSERT_EQ(ds->RecordCount(), 2);
    ds->First();
    EXPECT_FALSE(boolean->IsNull());
    EXPECT_FALSE(boolean->AsBoolean());
    ds->Next();
    EXPECT_TRUE(boolean->AsBoolean());
  }
}

namespace {

// One record's values as values: a NaN by its sign, a boolean as true or false, a BCD number by its digits;
// every other value by its native bytes.
String ValueRow(MemDataTextFile& t) {
  String out;
  uint8_t bytes[64];
  for (TField* f : t.fields) {
    out += f->FieldName() + "=";
    if (f->IsNull()) {
      out += "null ";
      continue;
    }
    switch (f->DataType()) {
      case ftString:
      case ftWideString: out += "'" + f->AsString() + "'"; break;
      case ftBoolean: out += f->AsBoolean() ? "true" : "false"; break;
      case ftBCD: {
        TBcd b;
        f->GetData(&b, true);
        out += BcdToStr(b);
        break;
      }
      default: {
        f->GetData(bytes, true);
        double d;
        std::memcpy(&d, bytes, sizeof d);
        if ((f->DataType() == ftFloat || f->DataType() == ftCurrency) && std::isnan(d)) {
          out += std::signbit(d) ? "-nan" : "nan";
          break;
        }
        for (int32_t i = 0; i < f->DataSize(); ++i) out += "0123456789abcdef"[bytes[i] >> 4], out += "0123456789abcdef"[bytes[i] & 15];
      }
    }
    out += ' ';
  }
  return out;
}

std::vector<String> ValueRows(MemDataTextFile& t) {
  std::vector<String> rows;
  t.ds->First();
  while (!t.ds->Eof()) {
    rows.push_back(ValueRow(t));
    t.ds->Next();
  }
  return rows;
}

// What was loaded, written to a file and read back, is what was loaded: unless writing refuses a value
// no text carries, naming its field and row. Every value's text is read first, as a grid would show it.
void ReadsBackFromItsOwnFile(MemDataTextFile& t, const String& path) {
  for (t.ds->First(); !t.ds->Eof(); t.ds->Next())
    for (TField* f : t.fields) {
      try {
        (void)f->DisplayText();
      } catch (const Exception&) {
        // a value the field cannot show (a date outside the calendar) says so
      }
    }
  const std::vector<String> loaded = ValueRows(t);
  try {
    t.ds->WriteTextFile(path);
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("holds a value a text file cannot carry"), String::npos) << e.Message();
    return;
  }
  t.ds->ReadTextFile(path);
  std::vector<String> read = ValueRows(t);
  // A data stream leaves an auto-increment value it does not give null; a text file's rows are posted,
  // and a post numbers such a value.
  const String nullCounter = "counter=null ";
  for (size_t r = 0; r < read.size() && r < loaded.size(); ++r)
    if (loaded[r].ends_with(nullCounter)) read[r] = read[r].substr(0, read[r].rfind("counter=")) + nullCounter;
  EXPECT_EQ(read, loaded) << Slurp(path);
}

// A data stream of the dataset's own fields, values in their native bytes, as no program of the system
// writes one (the reader's tests make theirs).
String StreamOf(MemDataTextFile& t) {
  TMemoryStream s;
  auto put = [&](const void* p, size_t n) { s.WriteBuffer(p, static_cast<int32_t>(n)); };
  auto put32 = [&](int32_t v) { put(&v, 4); };
  put("Ver", 3);
  const double version = 1;
  put(&version, 8);
  put32(static_cast<int32_t>(t.fields.size()));
  for (TField* f : t.fields) {
    const int16_t codes[] = {0, 1, 20, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 12};
    int16_t code = 0;
    switch (f->DataType()) {
      case ftString: code = 1; break;
      case ftWideString: code = 20; break;
      case ftSmallint: code = 2; break;
      case ftInteger: code = 3; break;
      case ftWord: code = 4; break;
      case ftBoolean: code = 5; break;
      case ftFloat: code = 6; break;
      case ftCurrency: code = 7; break;
      case ftBCD: code = 8; break;
      case ftDate: code = 9; break;
      case ftTime: code = 10; break;
      case ftDateTime: code = 11; break;
      case ftLargeint: code = 21; break;
      case ftAutoInc: code = 12; break;
      default: break;
    }
    (void)codes;
    put32(f->DataType() == ftString ? f->Size() : f->DataSize());
    put(&code, 2);
    const int16_t len = static_cast<int16_t>(f->FieldName().size());
    put(&len, 2);
    put(f->FieldName().data(), f->FieldName().size());
  }
  uint8_t bytes[64];
  for (t.ds->First(); !t.ds->Eof(); t.ds->Next())
    for (TField* f : t.fields) {
      if (f->DataType() == ftString) {
        const String v = f->AsString();
        put32(static_cast<int32_t>(v.size()));
        put(v.data(), v.size());
      } else if (f->DataType() == ftWideString) {
        const WideString w = f->AsWideString();
        put32(static_cast<int32_t>(w.size()));
        if (!w.empty()) {
          const uint8_t flag = 1;
          put(&flag, 1);
          put(w.data(), 2 * w.size());
        }
      } else {
        const uint8_t flag = f->IsNull() ? 0 : 1;
        put(&flag, 1);
        std::memset(bytes, 0, sizeof bytes);
        if (flag) f->GetData(bytes, true);
        put(bytes, static_cast<size_t>(f->DataSize()));
      }
    }
  return String(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

}  // namespace

// The fuzz target over the readers: damaged text files and data streams (bytes flipped, counts, numbers
// at and past their types' ends, NaN and infinities, cut, slices repeated or dropped) are read or refused
// in bounded time and memory, and whatever was read reads back equal from the file the dataset writes.
TEST_F(MemDataTextFile, DamagedFilesAndStreamsReadBackFromTheirOwnFile) {
  FillThree(*this);
  ds->Append();
  real->SetAsFloat(-std::numeric_limits<double>::infinity());
  money->SetAsFloat(std::numeric_limits<double>::quiet_NaN());
  str->SetAsString("\"q\"\t;");
  ds->Post();
  const String valid = File("valid.txt"), damaged = File("damaged.txt"), back = File("back.txt");
  ds->WriteTextFile(valid);
  const String text = Slurp(valid);
  const String stream = StreamOf(*this);
  mutation::Limits limits;
  limits.Inputs = 800;
  limits.Numbers = true;
  mutation::Run(text, [&](const std::string& input) {
    Spill(damaged, input);
    ds->ReadTextFile(damaged);
    ReadsBackFromItsOwnFile(*this, back);
  }, limits);
  limits.Seed = 20261218;
  mutation::RunStream(stream, [&](TStream* in) {
    ds->ReadDataStream(in);
    ReadsBackFromItsOwnFile(*this, back);
  }, limits);
  EXPECT_FALSE(ds->IsLoading());
  EXPECT_FALSE(ds->ControlsDisabled());
}

// An empty text that is a value reads back as an empty text, and a null one as null.
TEST_F(MemDataTextFile, AnEmptyTextAndANullTextReadBackApart) {
  ds->Append();
  str->SetAsString("");
  wide->SetAsString("");
  ds->Post();
  ds->Append();
  integer->SetAsInteger(1);
  ds->Post();
  const String path = File("empty.txt");
  ds->WriteTextFile(path);
  ds->ReadTextFile(path);
  ASSERT_EQ(ds->RecordCount(), 2);
  ds->First();
  EXPECT_FALSE(str->IsNull());
  EXPECT_FALSE(wide->IsNull());
  EXPECT_EQ(str->AsString(), "");
  ds->Next();
  EXPECT_TRUE(str->IsNull());
  EXPECT_TRUE(wide->IsNull());
}
