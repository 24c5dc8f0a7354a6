// Numbers a stored form cannot hold: each ordinal and floating kind of property read from the text form
// and from the binary form at the bounds of its type and one past them. A value read is the value
// stored, or the read refuses it; it is never cut to the bits that fit, nor read as an infinity. Every
// value a property holds (infinities, NaN and a surrogate without its partner included) is written in a
// form that reads back as that value. Every test runs twice: under the C locale, and under one whose
// decimal sign is a comma, as the program runs for its users; a form's text is the same under both.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "MutationLoop.h"
#include "NumericLocale.h"
#include "rtl/Classes.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Variants.h"

enum TNumberShade : uint8_t { nsLight, nsMedium, nsDark };
RTL_ENUM(TNumberShade, nsLight, nsMedium, nsDark)
enum TNumberMark : uint8_t { nmTop, nmLeft, nmRight, nmBottom };
RTL_ENUM(TNumberMark, nmTop, nmLeft, nmRight, nmBottom)
using TNumberMarks = Set<TNumberMark>;
using TNumberBytes = Set<uint8_t>;       // a set of small numbers, members 0..255
using TNumberSmall = Set<uint8_t, 32>;   // members 0..31 of a byte

// A component with one published property of every ordinal kind and size.
class TNumberHolder : public TComponent {
  RTL_CLASS(TNumberHolder, TComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TNumberHolder(TComponent* owner) : TComponent(owner) {}
  int8_t S8 = 0;
  uint8_t U8 = 0;
  int16_t S16 = 0;
  uint16_t U16 = 0;
  int32_t S32 = 0;
  uint32_t U32 = 0;
  int64_t S64 = 0;
  char Letter = 0;
  char16_t WideLetter = 0;
  TNumberShade Shade = nsLight;
  bool Flag = false;
  TNumberMarks Marks;
  TNumberBytes Bytes;
  TNumberSmall Small;
  uint16_t Code = 0;  // a Word with named values, one of which it cannot hold
  double Real = 0;
  float Short = 0;
  Currency Money;
  long double Ext = 0;  // an Extended
  double When = 0;  // a TDateTime
  Variant Any;
  WideString Words;
  int32_t After = 0;  // read after the others: the stream stays in step past a refused value
};
RTL_DEFINE_CLASS(TNumberHolder)

namespace {

PTypeInfo NumberCodeType() {
  static const PTypeInfo type = [] {
    PTypeInfo t = TypeInfoAlias("TNumberCode", TypeInfo<uint16_t>());
    static const TIdentMapEntry map[] = {{7, "ncSeven"}, {65535, "ncLast"}, {70000, "ncTooBig"}, {-1, "ncMinus"}};
    RegisterIntegerConsts(t, map, std::size(map));
    return t;
  }();
  return type;
}

}  // namespace

RTL_PUBLISHED(TNumberHolder) {
  prop("S8", &TNumberHolder::S8, &TNumberHolder::S8).Default(0);
  prop("U8", &TNumberHolder::U8, &TNumberHolder::U8).Default(0);
  prop("S16", &TNumberHolder::S16, &TNumberHolder::S16).Default(0);
  prop("U16", &TNumberHolder::U16, &TNumberHolder::U16).Default(0);
  prop("S32", &TNumberHolder::S32, &TNumberHolder::S32).Default(0);
  prop("U32", &TNumberHolder::U32, &TNumberHolder::U32).Default(0);
  prop("S64", &TNumberHolder::S64, &TNumberHolder::S64).Default(0);
  prop("Letter", &TNumberHolder::Letter, &TNumberHolder::Letter).Default(0);
  prop("WideLetter", &TNumberHolder::WideLetter, &TNumberHolder::WideLetter).Default(0);
  prop("Shade", &TNumberHolder::Shade, &TNumberHolder::Shade).Default(nsLight);
  prop("Flag", &TNumberHolder::Flag, &TNumberHolder::Flag).Default(false);
  prop("Marks", &TNumberHolder::Marks, &TNumberHolder::Marks).Default(TNumberMarks{});
  prop("Bytes", &TNumberHolder::Bytes, &TNumberHolder::Bytes);
  prop("Small", &TNumberHolder::Small, &TNumberHolder::Small);
  prop("Code", &TNumberHolder::Code, &TNumberHolder::Code).Default(0).Type(NumberCodeType());
  prop("Real", &TNumberHolder::Real, &TNumberHolder::Real);
  prop("Short", &TNumberHolder::Short, &TNumberHolder::Short);
  prop("Money", &TNumberHolder::Money, &TNumberHolder::Money);
  prop("Ext", &TNumberHolder::Ext, &TNumberHolder::Ext);
  prop("When", &TNumberHolder::When, &TNumberHolder::When).Type(TypeInfoDateTime());
  prop("Any", &TNumberHolder::Any, &TNumberHolder::Any);
  prop("Words", &TNumberHolder::Words, &TNumberHolder::Words);
  prop("After", &TNumberHolder::After, &TNumberHolder::After).Default(0);
}

namespace {

void RegisterNumberHolder() {
  static const bool done = [] {
    RegisterClass(TNumberHolder::StaticClass());
    return true;
  }();
  (void)done;
}

// The value a property holds, as a number: a set as the mask of its first members; the set of bytes as
// the mask of members 0..15 plus 1000 times its highest member.
int64_t Held(TNumberHolder* h, const String& name) {
  const TPropInfo* prop = GetPropInfo(h, name);
  if (name == "Bytes") {
    int64_t highest = -1;
    for (int i = 0; i < 256; ++i)
      if (h->Bytes.Contains(static_cast<uint8_t>(i))) highest = i;
    return static_cast<int64_t>(GetSetBits(h, prop).Words[0] & 0xFFFF) + 1000 * highest;
  }
  if (prop->Kind() == tkSet) return static_cast<int64_t>(GetSetBits(h, prop).Words[0]);
  return GetOrdProp(h, prop);
}

// "object N: TNumberHolder" with the one property, then After = 5.
String TextForm(const String& name, const String& literal) {
  return "object N: TNumberHolder\n  " + name + " = " + literal + "\n  After = 5\nend\n";
}

// The binary form of the same, the value written by the writer itself (no text involved).
String BinaryFormWith(const String& name, const std::function<void(TWriter&)>& value) {
  TStringStream s;
  {
    TWriter w(&s, 64);
    w.WriteSignature();
    w.WriteStr("TNumberHolder");
    w.WriteStr("N");
    w.WriteStr(name);
    value(w);
    w.WriteStr("After");
    w.WriteInteger(5);
    w.WriteListEnd();
    w.WriteListEnd();
  }
  return s.DataString();
}

String BinaryForm(const String& name, int64_t value) {
  return BinaryFormWith(name, [&](TWriter& w) { w.WriteInteger(value); });
}

template <class T>
struct Outcome {
  std::optional<T> Value;      // the value held after the read; none when the read refused it
  std::vector<String> Errors;  // what the reader reported (its error hook handled each)
  int32_t After = 0;
};
using ReadOutcome = Outcome<int64_t>;

// Reads a binary form with an error hook that goes on past each error, as a form designer does; held
// takes the value from the holder.
template <class T>
Outcome<T> ReadBinaryWith(const String& binary, const std::function<T(TNumberHolder*)>& held) {
  RegisterNumberHolder();
  Outcome<T> out;
  auto* h = New<TNumberHolder>(nullptr);
  {
    TStringStream in(binary);
    TReader reader(&in, 4096);
    reader.OnError = [&](TReader*, const String& msg, bool& handled) {
      out.Errors.push_back(msg);
      handled = true;
    };
    reader.ReadRootComponent(h);
  }
  if (out.Errors.empty()) out.Value = held(h);
  out.After = h->After;
  h->Free();
  return out;
}

ReadOutcome ReadBinary(const String& binary, const String& name) {
  return ReadBinaryWith<int64_t>(binary, [&](TNumberHolder* h) { return Held(h, name); });
}

ReadOutcome ReadText(const String& text, const String& name) { return ReadBinary(ObjectTextToBinary(text), name); }

// The value a floating property holds: Real, Short, Ext and When as themselves, Money in
// ten-thousandths, the variant Any as a double.
long double HeldFloat(TNumberHolder* h, const String& name) {
  if (name == "Money") return static_cast<long double>(h->Money.Value);
  if (name == "Ext") return h->Ext;
  if (name == "Short") return h->Short;
  if (name == "When") return h->When;
  if (name == "Any") return h->Any.AsDouble();
  return h->Real;
}

// Equal values, NaN equal to NaN.
bool SameFloat(long double a, long double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

using FloatOutcome = Outcome<long double>;

FloatOutcome ReadFloatBinary(const String& binary, const String& name) {
  return ReadBinaryWith<long double>(binary, [&](TNumberHolder* h) { return HeldFloat(h, name); });
}

}  // namespace

// The whole process's locale for the test: "C", or one whose decimal sign is a comma.
class FormNumbersTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    const bool comma = std::string(GetParam()) == "comma";
    const std::string name = comma ? numeric_locale::CommaLocale() : "C";
    if (name.empty()) GTEST_SKIP() << "no locale with a decimal comma is installed here, and localedef could not make one";
    FLocale.emplace(name);
    ASSERT_TRUE(FLocale->Ok()) << name;
    ASSERT_STREQ(localeconv()->decimal_point, comma ? "," : ".");
  }
  void TearDown() override { FLocale.reset(); }

private:
  std::optional<numeric_locale::Scoped> FLocale;
};

INSTANTIATE_TEST_SUITE_P(CLocale, FormNumbersTest, ::testing::Values("C"));
INSTANTIATE_TEST_SUITE_P(CommaLocale, FormNumbersTest, ::testing::Values("comma"));

TEST_P(FormNumbersTest, EachOrdinalKindReadsItsBoundsAndRefusesOnePast) {
  struct Case {
    const char* name;
    const char* literal;             // the value in the text form
    std::optional<int64_t> binary;   // the number the binary form holds, where the binary form has one
    std::optional<int64_t> expected; // the value read; none: "Invalid property value"
  };
  const std::optional<int64_t> refused;
  const Case cases[] = {
      {"S8", "-128", -128, -128},
      {"S8", "127", 127, 127},
      {"S8", "-129", -129, refused},
      {"S8", "128", 128, refused},
      {"U8", "0", 0, 0},
      {"U8", "255", 255, 255},
      {"U8", "-1", -1, refused},
      {"U8", "256", 256, refused},
      {"S16", "-32768", -32768, -32768},
      {"S16", "32767", 32767, 32767},
      {"S16", "-32769", -32769, refused},
      {"S16", "32768", 32768, refused},
      {"U16", "65535", 65535, 65535},
      {"U16", "-1", -1, refused},
      {"U16", "65536", 65536, refused},
      {"S32", "-2147483648", INT32_MIN, INT32_MIN},
      {"S32", "2147483647", INT32_MAX, INT32_MAX},
      {"S32", "-2147483649", int64_t(INT32_MIN) - 1, refused},
      {"S32", "2147483648", int64_t(INT32_MAX) + 1, refused},
      {"S32", "99999999999", 99999999999, refused},  // once saved back as 1215752191
      {"S32", "$7FFFFFFF", INT32_MAX, INT32_MAX},
      {"S32", "$80000000", int64_t(INT32_MAX) + 1, refused},
      {"U32", "4294967295", UINT32_MAX, UINT32_MAX},
      {"U32", "$FFFFFFFF", UINT32_MAX, UINT32_MAX},
      {"U32", "-1", -1, refused},
      {"U32", "4294967296", int64_t(UINT32_MAX) + 1, refused},
      {"S64", "-9223372036854775808", INT64_MIN, INT64_MIN},
      {"S64", "9223372036854775807", INT64_MAX, INT64_MAX},
      {"S64", "$FFFFFFFFFFFFFFFF", -1, -1},  // sixteen hex digits are the value's 64 bits
      {"Letter", "'A'", std::nullopt, 'A'},
      {"Letter", "#%FF", std::nullopt, 255},  // the byte as it was
      {"Letter", "''", std::nullopt, refused},
      {"Letter", "'AB'", std::nullopt, refused},
      {"Letter", "65", 65, refused},  // a character is not a number
      {"WideLetter", "#$FFFF", std::nullopt, 0xFFFF},
      {"WideLetter", "#$10000", std::nullopt, refused},  // two UTF-16 units
      {"WideLetter", "#55296", std::nullopt, 0xD800},    // a surrogate on its own is a unit all the same
      {"WideLetter", "#$DFFF", std::nullopt, 0xDFFF},
      {"WideLetter", "#55296#56320", std::nullopt, refused},  // a pair: one character, two units
      {"WideLetter", "65", 65, refused},
      {"Shade", "nsDark", std::nullopt, nsDark},
      {"Shade", "nsDarker", std::nullopt, refused},
      {"Shade", "2", 2, refused},  // an enumeration is stored by name
      {"Shade", "3", 3, refused},
      {"Flag", "True", std::nullopt, 1},
      {"Flag", "1", 1, refused},
      {"Marks", "[nmTop, nmBottom]", std::nullopt, 0b1001},
      {"Marks", "[nmMiddle]", std::nullopt, refused},
      {"Bytes", "[0, 15]", std::nullopt, 0x8001 + 1000 * 15},
      {"Bytes", "[255]", std::nullopt, 1000 * 255},
      {"Bytes", "[256]", std::nullopt, refused},
      {"Bytes", "[1, 300]", std::nullopt, refused},
      {"Small", "[0, 31]", std::nullopt, 0x80000001},
      {"Small", "[32]", std::nullopt, refused},  // a byte, but past the set's size
      {"Code", "ncLast", std::nullopt, 65535},
      {"Code", "ncTooBig", std::nullopt, refused},  // a named value the type cannot hold
      {"Code", "ncMinus", std::nullopt, refused},
      {"Code", "65536", 65536, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.literal);
    std::vector<ReadOutcome> outcomes{ReadText(TextForm(c.name, c.literal), c.name)};
    if (c.binary) outcomes.push_back(ReadBinary(BinaryForm(c.name, *c.binary), c.name));
    for (const ReadOutcome& out : outcomes) {
      EXPECT_EQ(out.After, 5) << "the read lost its place after the value";
      if (c.expected) {
        EXPECT_TRUE(out.Errors.empty()) << (out.Errors.empty() ? "" : out.Errors[0]);
        EXPECT_EQ(out.Value, c.expected);
      } else {
        EXPECT_EQ(out.Errors, std::vector<String>{"Error reading N." + String(c.name) + ": Invalid property value"});
      }
    }
  }
}

// Without an error hook the first refused number ends the read with the reader's error.
TEST_P(FormNumbersTest, ARefusedNumberEndsAReadWithoutAnErrorHook) {
  RegisterNumberHolder();
  try {
    TComponent* c = ReadComponentFromText(TextForm("S32", "99999999999"), nullptr);
    if (c) c->Free();
    ADD_FAILURE() << "the number was taken";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Error reading N.S32: Invalid property value");
  }
}

// Numbers the text form itself cannot hold stop its conversion with the parser's error.
TEST_P(FormNumbersTest, TextNumbersPastSixtyFourBitsAreRefused) {
  RegisterNumberHolder();
  for (const char* literal : {"9223372036854775808", "-9223372036854775809", "$10000000000000000",
                              "99999999999999999999999"}) {
    SCOPED_TRACE(literal);
    EXPECT_THROW(ObjectTextToBinary(TextForm("S64", literal)), EParserError);
  }
}

// Every value held survives a write and a read, in both forms: the bounds of each type included.
TEST_P(FormNumbersTest, BoundsSurviveWritingAndReadingBack) {
  RegisterNumberHolder();
  auto* h = New<TNumberHolder>(nullptr);
  h->SetName("N");
  h->S8 = INT8_MIN;
  h->U8 = UINT8_MAX;
  h->S16 = INT16_MIN;
  h->U16 = UINT16_MAX;
  h->S32 = INT32_MIN;
  h->U32 = UINT32_MAX;
  h->S64 = INT64_MIN;
  h->Letter = static_cast<char>(0xFF);
  h->WideLetter = 0xFFFF;
  h->Shade = nsDark;
  h->Flag = true;
  h->Marks = TNumberMarks{nmTop, nmBottom};
  h->Bytes = TNumberBytes{0, 64, 255};
  h->Small = TNumberSmall{0, 31};
  h->Code = 65535;
  const String binary = ComponentToBinary(h);
  const String text = ComponentToText(h);
  for (const String& form : {binary, text}) {
    TComponent* c = ReadComponentFromText(form, nullptr);
    auto* back = dynamic_cast<TNumberHolder*>(c);
    ASSERT_NE(back, nullptr);
    for (const TPropInfo* p : GetPropList(TNumberHolder::StaticClass(), tkAny)) {
      if (p->Kind() == tkClass || p->Kind() == tkString || p->Kind() == tkLString || p->Kind() == tkFloat ||
          p->Kind() == tkWString || p->Kind() == tkVariant)
        continue;
      EXPECT_EQ(Held(back, p->Name), Held(h, p->Name)) << p->Name;
    }
    c->Free();
  }
  h->Free();
}

// Random numbers, many near the bounds, into every integer property, in both forms: each is read as
// it was written when its type holds it and refused otherwise.
TEST_P(FormNumbersTest, RandomNumbersAreReadExactlyOrRefused) {
  struct Target {
    const char* name;
    int64_t min, max;
  };
  const Target targets[] = {{"S8", INT8_MIN, INT8_MAX},    {"U8", 0, UINT8_MAX},
                            {"S16", INT16_MIN, INT16_MAX}, {"U16", 0, UINT16_MAX},
                            {"S32", INT32_MIN, INT32_MAX}, {"U32", 0, UINT32_MAX},
                            {"S64", INT64_MIN, INT64_MAX}, {"Code", 0, UINT16_MAX}};
  const int64_t edges[] = {0, INT8_MIN, INT8_MAX, UINT8_MAX, INT16_MIN, INT16_MAX, UINT16_MAX,
                           INT32_MIN, INT32_MAX, UINT32_MAX, INT64_MIN, INT64_MAX};
  std::mt19937_64 rng(20261214);
  for (int i = 0; i < 1500; ++i) {
    const Target& t = targets[rng() % std::size(targets)];
    int64_t v = 0;
    switch (rng() % 3) {
      case 0: v = static_cast<int64_t>(rng()); break;
      case 1: v = static_cast<int64_t>(static_cast<int32_t>(rng())); break;
      default:  // an edge give or take two (wrapping past the ends of 64 bits)
        v = static_cast<int64_t>(static_cast<uint64_t>(edges[rng() % std::size(edges)]) + rng() % 5 - 2);
        break;
    }
    const bool holds = v >= t.min && v <= t.max;
    SCOPED_TRACE(std::string(t.name) + " = " + std::to_string(v));
    for (const ReadOutcome& out :
         {ReadText(TextForm(t.name, std::to_string(v)), t.name), ReadBinary(BinaryForm(t.name, v), t.name)}) {
      ASSERT_EQ(out.After, 5);
      if (holds)
        ASSERT_EQ(out.Value, v);
      else
        ASSERT_EQ(out.Errors.size(), 1u);
    }
  }
}

// A floating property given a number past its type is refused where it is read, in both forms, rather
// than read as an infinity (which it would be saved as, in a form that could not be read again); a
// Currency refuses amounts past its 64 bits of ten-thousandths and NaN. What each type holds reads as
// itself: its largest values, its infinities and NaN in the forms the writer gives them.
TEST_P(FormNumbersTest, EachFloatingKindReadsItsRangeAndRefusesWhatIsPastIt) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  using W = std::function<void(TWriter&)>;
  auto ext = [](long double v) -> W { return [v](TWriter& w) { w.WriteFloat(v); }; };
  auto single = [](float v) -> W { return [v](TWriter& w) { w.WriteSingle(v); }; };
  auto integer = [](int64_t v) -> W { return [v](TWriter& w) { w.WriteInteger(v); }; };
  auto money = [](int64_t scaled) -> W { return [scaled](TWriter& w) { w.WriteCurrency(Currency::FromScaled(scaled)); }; };
  struct Case {
    const char* name;
    const char* literal;                   // the value in the text form
    W binary;                              // the same value written straight to the binary form
    std::optional<long double> expected;   // the value read; none: "Invalid property value"
  };
  const std::optional<long double> refused;
  const Case cases[] = {
      {"Real", "1.7976931348623157e308", ext(DBL_MAX), DBL_MAX},
      {"Real", "-1.7976931348623157e308", ext(-DBL_MAX), -DBL_MAX},
      {"Real", "1e400", ext(1e400L), refused},  // was read as +inf and saved as "inf"
      {"Real", "-1e400", ext(-1e400L), refused},
      {"Real", "1.8e308", ext(1.8e308L), refused},
      {"Real", "4.9406564584124654e-324", ext(std::numeric_limits<double>::denorm_min()),
       std::numeric_limits<double>::denorm_min()},
      {"Real", "1e-400", ext(1e-400L), 0.0L},  // below the smallest step: rounded, not past the range
      {"Real", "+INF", ext(inf), inf},
      {"Real", "-INF", ext(-inf), -inf},
      {"Real", "+NAN", ext(nan), nan},
      {"Real", "-9223372036854775808", integer(INT64_MIN), -9223372036854775808.0L},
      {"When", "1e400", ext(1e400L), refused},
      {"When", "1e300", ext(1e300L), 1e300},
      {"When", "-INFd", [](TWriter& w) { w.WriteDate(-std::numeric_limits<double>::infinity()); }, -inf},
      {"Any", "1e400", ext(1e400L), refused},
      {"Any", "-1.7976931348623157e308", ext(-DBL_MAX), -DBL_MAX},
      {"Short", "3.4028234663852886e38", ext(FLT_MAX), FLT_MAX},
      {"Short", "3.4028234663852886e38s", single(FLT_MAX), FLT_MAX},
      {"Short", "3.5e38", ext(3.5e38L), refused},
      {"Short", "-1e39", ext(-1e39L), refused},
      {"Short", "1e300", ext(1e300L), refused},
      {"Short", "+INFs", single(std::numeric_limits<float>::infinity()), inf},
      {"Short", "-INF", ext(-inf), -inf},
      {"Short", "9223372036854775807", integer(INT64_MAX), static_cast<float>(INT64_MAX)},
      {"Money", "922337203685477", integer(922337203685477), 9223372036854770000.0L},
      {"Money", "922337203685478", integer(922337203685478), refused},  // overflowed the ten-thousandths
      {"Money", "-922337203685477", integer(-922337203685477), -9223372036854770000.0L},
      {"Money", "-922337203685478", integer(-922337203685478), refused},
      {"Money", "9223372036854775807", integer(INT64_MAX), refused},
      {"Money", "1.5", ext(1.5L), 15000.0L},
      {"Money", "1e20", ext(1e20L), refused},  // was read as the most negative amount
      {"Money", "-1e20", ext(-1e20L), refused},
      {"Money", "+INF", ext(inf), refused},
      {"Money", "+NAN", ext(nan), refused},
      {"Money", "9223372036854775807c", money(INT64_MAX), 9223372036854775807.0L},
      {"Money", "-9223372036854775808c", money(INT64_MIN), -9223372036854775808.0L},
      // An amount written as a decimal, to its last place: the largest and the smallest amounts, and one
      // past each (once taken as the smallest, or the largest refused, through a double).
      {"Money", "922337203685477.5807", ext(922337203685477.5807L), 9223372036854775807.0L},
      {"Money", "-922337203685477.5808", ext(-922337203685477.5808L), -9223372036854775808.0L},
      {"Money", "922337203685477.5808", ext(922337203685477.5808L), refused},
      {"Money", "-922337203685477.5809", ext(-922337203685477.5809L), refused},
      {"Money", "900000000000000.1234", ext(900000000000000.1234L), 9000000000000001234.0L},  // once ...1024
      {"Money", "-1.23456", ext(-1.23456L), -12346.0L},  // rounded at the fourth place
      // An Extended holds what a double cannot: past a double's range, and every bit of its 64.
      {"Ext", "1e400", ext(1e400L), 1e400L},
      {"Ext", "-1.18973149535723176502e4932", ext(-LDBL_MAX), -LDBL_MAX},
      {"Ext", "0.1", ext(0.1L), 0.1L},
      {"Ext", "3.64519953188247460253e-4951", ext(std::numeric_limits<long double>::denorm_min()),
       std::numeric_limits<long double>::denorm_min()},
      {"Ext", "+INF", ext(inf), inf},
      {"Ext", "9223372036854775807", integer(INT64_MAX), 9223372036854775807.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.literal);
    const std::vector<FloatOutcome> outcomes{
        ReadFloatBinary(ObjectTextToBinary(TextForm(c.name, c.literal)), c.name),
        ReadFloatBinary(BinaryFormWith(c.name, c.binary), c.name)};
    for (const FloatOutcome& out : outcomes) {
      EXPECT_EQ(out.After, 5) << "the read lost its place after the value";
      if (c.expected) {
        ASSERT_TRUE(out.Errors.empty()) << out.Errors[0];
        EXPECT_TRUE(out.Value && SameFloat(*out.Value, *c.expected))
            << (out.Value ? std::to_string(static_cast<double>(*out.Value)) : "nothing");
      } else {
        EXPECT_EQ(out.Errors, std::vector<String>{"Error reading N." + String(c.name) + ": Invalid property value"});
      }
    }
  }
}

// Numbers the text form's own literals cannot hold stop its conversion with the parser's error: past the
// widest floating type, a Single's literal past a Single, a Currency's past 64 bits of ten-thousandths;
// and a string cannot hold both a byte kept as it was and a surrogate on its own.
TEST_P(FormNumbersTest, TextLiteralsPastTheirOwnTypeAreRefused) {
  RegisterNumberHolder();
  for (const char* literal : {"1e5000", "-1e5000", "1e39s", "-3.5e38s", "9223372036854775808c", "1e19c", "+INFc",
                              "+NANc", "1e400d", "#%FF#55296", "'a'#%FF + #55296"}) {
    SCOPED_TRACE(literal);
    EXPECT_THROW(ObjectTextToBinary(TextForm("Real", literal)), EParserError);
  }
  // The words that stand for infinities and NaN need their sign and take the suffix of their type; any
  // other spelling is an identifier or a stray sign, as before.
  EXPECT_EQ(ReadText(TextForm("Real", "INF"), "Real").Errors,
            std::vector<String>{"Error reading N.Real: Invalid property value"});
  for (const char* literal : {"+INFINITY", "-NANx", "+IN"}) {
    SCOPED_TRACE(literal);
    EXPECT_THROW(ObjectTextToBinary(TextForm("Real", literal)), EParserError);
  }
  EXPECT_TRUE(std::isinf(ReadFloatBinary(ObjectTextToBinary(TextForm("Real", "-inf")), "Real").Value.value_or(0)));
}

// Every floating value a property holds, infinities and NaN included, and a WideChar or WideString that
// holds surrogates without their partners, are written in both forms so that they read back as they were;
// the text form read and written again is the same text.
TEST_P(FormNumbersTest, FloatsAndLoneSurrogatesSurviveWritingAndReadingBack) {
  RegisterNumberHolder();
  const double inf = std::numeric_limits<double>::infinity();
  const double reals[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                          DBL_MAX, -DBL_MAX, std::numeric_limits<double>::denorm_min(), 0.1, -1e-300};
  const float shorts[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), FLT_MAX, -FLT_MAX,
                          std::numeric_limits<float>::denorm_min(), 0.1f, 3.0f, -1.5f};
  const int64_t moneys[] = {INT64_MAX, INT64_MIN, 1, -1, 9223372036854770000, 15000, 0, 7, -12345};
  const char16_t wides[] = {0xD800, 0xDFFF, 0xDBFF, 0xDC00, u'Ж', 0xFFFF, 0xFFFE, 0xD83D, 0xFFFD};
  const WideString words[] = {WideString{0xDC00, u'a', 0xD800, 0xD83D, 0xDE00, 0xD83D},
                              WideString{0xD800}, WideString(100, 0xDBFF), WideString{u'x', 0xDFFF, u'\''}};
  for (size_t i = 0; i < std::size(reals); ++i) {
    SCOPED_TRACE(i);
    auto* h = New<TNumberHolder>(nullptr);
    h->SetName("N");
    h->Real = reals[i];
    h->Short = shorts[i];
    h->Money = Currency::FromScaled(moneys[i]);
    h->When = reals[(i + 1) % std::size(reals)];
    h->Any = Variant(reals[(i + 2) % std::size(reals)]);
    h->WideLetter = wides[i];
    h->Words = words[i % std::size(words)];
    const String binary = ComponentToBinary(h);
    const String text = ComponentToText(h);
    EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(text)), text);
    for (const String& form : {binary, text}) {
      TComponent* c = ReadComponentFromText(form, nullptr);
      auto* back = dynamic_cast<TNumberHolder*>(c);
      ASSERT_NE(back, nullptr);
      for (const char* name : {"Real", "Short", "Money", "When", "Any"})
        EXPECT_TRUE(SameFloat(HeldFloat(back, name), HeldFloat(h, name))) << name << " in\n" << text;
      EXPECT_EQ(std::signbit(back->Real), std::signbit(h->Real)) << text;
      EXPECT_EQ(back->WideLetter, h->WideLetter) << text;
      EXPECT_TRUE(back->Words == h->Words) << text;
      c->Free();
    }
    h->Free();
  }
}

// Random bit patterns as doubles, singles and the binary form's 80-bit extended values: a value its
// property's type holds reads as itself from both forms; an extended value past a double's range is
// refused, one inside it reads as that value rounded to a double.
TEST_P(FormNumbersTest, RandomFloatsAreReadExactlyOrRefused) {
  RegisterNumberHolder();
  std::mt19937_64 rng(20261215);
  for (int i = 0; i < 1500; ++i) {
    const uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, 8);
    float f;
    const uint32_t fbits = static_cast<uint32_t>(bits >> 13);
    std::memcpy(&f, &fbits, 4);
    SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(d) + ", " + std::to_string(f));
    auto* h = New<TNumberHolder>(nullptr);
    h->SetName("N");
    h->Real = d;
    h->Short = f;
    for (const String& form : {ComponentToBinary(h), ComponentToText(h)}) {
      TComponent* c = ReadComponentFromText(form, nullptr);
      auto* back = static_cast<TNumberHolder*>(c);
      ASSERT_TRUE(SameFloat(back->Real, d) && std::signbit(back->Real) == std::signbit(d));
      ASSERT_TRUE(SameFloat(back->Short, f));
      c->Free();
    }
    h->Free();
    // An extended value of any exponent (a normalised mantissa: the integer bit set).
    uint8_t raw[10];
    const uint64_t mantissa = rng() | 0x8000000000000000ull;
    const uint16_t signExp = static_cast<uint16_t>(rng() % 0x7FFF) | ((rng() & 1) ? 0x8000 : 0);
    std::memcpy(raw, &mantissa, 8);
    std::memcpy(raw + 8, &signExp, 2);
    long double v = 0;
    std::memcpy(&v, raw, 10);
    const FloatOutcome out = ReadFloatBinary(BinaryFormWith("Real", [&](TWriter& w) { w.WriteFloat(v); }), "Real");
    ASSERT_EQ(out.After, 5);
    if (std::isinf(static_cast<double>(v)))
      ASSERT_EQ(out.Errors.size(), 1u);
    else
      ASSERT_TRUE(out.Value && *out.Value == static_cast<double>(v));
    // An Extended property takes it whole, and writes it back in both forms as it was.
    const FloatOutcome whole = ReadFloatBinary(BinaryFormWith("Ext", [&](TWriter& w) { w.WriteFloat(v); }), "Ext");
    ASSERT_EQ(whole.After, 5);
    ASSERT_TRUE(whole.Errors.empty()) << whole.Errors[0];
    ASSERT_TRUE(whole.Value && *whole.Value == v);
    auto* e = New<TNumberHolder>(nullptr);
    e->SetName("N");
    e->Ext = v;
    for (const String& form : {ComponentToBinary(e), ComponentToText(e)}) {
      TComponent* c = ReadComponentFromText(form, nullptr);
      ASSERT_EQ(static_cast<TNumberHolder*>(c)->Ext, v) << form;
      c->Free();
    }
    e->Free();
  }
}

// An amount as a decimal of four places in the text form (random amounts, many at the ends of the range)
// reads as exactly that amount, and one past the range is refused.
TEST_P(FormNumbersTest, RandomCurrencyDecimalsAreReadExactlyOrRefused) {
  RegisterNumberHolder();
  auto decimal = [](__int128 scaled) {
    const bool negative = scaled < 0;
    const auto magnitude = static_cast<unsigned __int128>(negative ? -scaled : scaled);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 10000),
                  static_cast<unsigned long long>(magnitude % 10000));
    return String(buf);
  };
  std::mt19937_64 rng(20261216);
  for (int i = 0; i < 1500; ++i) {
    __int128 scaled = 0;
    switch (rng() % 3) {
      case 0: scaled = static_cast<int64_t>(rng()); break;
      case 1: scaled = static_cast<int64_t>(rng()) >> (rng() % 60); break;
      default:  // an end of the range give or take three
        scaled = static_cast<__int128>((rng() & 1) ? INT64_MAX : INT64_MIN) + static_cast<int>(rng() % 7) - 3;
        break;
    }
    const bool holds = scaled >= INT64_MIN && scaled <= INT64_MAX;
    const String literal = decimal(scaled);
    SCOPED_TRACE(literal);
    const FloatOutcome out = ReadFloatBinary(ObjectTextToBinary(TextForm("Money", literal)), "Money");
    ASSERT_EQ(out.After, 5);
    if (holds)
      ASSERT_TRUE(out.Value && *out.Value == static_cast<long double>(static_cast<int64_t>(scaled)))
          << (out.Errors.empty() ? std::to_string(static_cast<double>(out.Value.value_or(0))) : out.Errors[0]);
    else
      ASSERT_EQ(out.Errors.size(), 1u);
  }
}

namespace {

// The bytes a value is stored in: an Extended's ten, a Double's eight, a Single's four.
template <class T>
std::string StoredBits(T v) {
  constexpr size_t size = std::is_same_v<T, long double> ? 10 : sizeof(T);
  std::string bits(size, '\0');
  std::memcpy(bits.data(), &v, size);
  return bits;
}

// Bit for bit the same value; NaN as NaN of the same sign (the text form names no payload).
template <class T>
bool SameStored(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return StoredBits(a) == StoredBits(b);
}

String ExtendedHex(long double v) {
  static const char* hex = "0123456789ABCDEF";
  String out;
  const std::string bits = StoredBits(v);
  for (size_t i = bits.size(); i-- > 0;) {
    out += hex[static_cast<uint8_t>(bits[i]) >> 4];
    out += hex[static_cast<uint8_t>(bits[i]) & 15];
  }
  return out;
}

long double NearestExtendedC(const char* literal) {
  long double v = 0;
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  v = strtold_l(literal, nullptr, c);
  freelocale(c);
  return v;
}

// The literal a property's line of a text form holds ("  Name = literal").
String LiteralInText(const String& text, const String& name) {
  const String key = "  " + name + " = ";
  const size_t at = text.find(key);
  if (at == String::npos) return String();
  const size_t start = at + key.size();
  return text.substr(start, text.find('\r', start) - start);
}

// Written in both forms and read back: each floating property holds the same bits it held.
void ExpectFloatsSurvive(TNumberHolder* h) {
  const String text = ComponentToText(h);
  for (const String& form : {ComponentToBinary(h), text}) {
    TComponent* c = ReadComponentFromText(form, nullptr);
    auto* back = dynamic_cast<TNumberHolder*>(c);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SameStored(back->Ext, h->Ext)) << ExtendedHex(back->Ext) << " from\n" << text;
    EXPECT_TRUE(SameStored(back->Real, h->Real)) << back->Real << " from\n" << text;
    EXPECT_TRUE(SameStored(back->When, h->When)) << back->When << " from\n" << text;
    EXPECT_TRUE(SameStored(back->Any.AsDouble(), h->Any.AsDouble())) << text;
    EXPECT_TRUE(SameStored(back->Short, h->Short)) << back->Short << " from\n" << text;
    EXPECT_EQ(back->Money.Value, h->Money.Value) << text;
    c->Free();
  }
}

}  // namespace

// A form's text is in the C notation under any locale: a point before the decimals, written and read.
TEST_P(FormNumbersTest, NumbersAreWrittenInTheCNotation) {
  RegisterNumberHolder();
  auto* h = New<TNumberHolder>(nullptr);
  h->SetName("N");
  h->Real = 0.5;
  h->Short = -1.5f;
  h->Money = Currency::FromScaled(15000);
  h->Ext = 1e4000L;
  h->When = 45000.25;
  h->Any = Variant(2.5);
  const String text = ComponentToText(h);
  for (const char* line : {"  Real = 0.5\r\n", "  Short = -1.5s\r\n", "  Money = 15000c\r\n", "  Ext = 1e+4000\r\n",
                           "  When = 45000.25d\r\n", "  Any = 2.5\r\n"})
    EXPECT_NE(text.find(line), String::npos) << line << "in\n" << text;
  EXPECT_EQ(text.find(','), String::npos) << text;
  ExpectFloatsSurvive(h);
  h->Free();
}

// Every class of floating value each floating property holds is written in both forms so that it reads
// back bit for bit: zeros of both signs, normal values, the denormal ones, the extremes of each type,
// the values a Double or a Single holds exactly held by an Extended (0.1 as a Double is not the
// Extended nearest to a tenth), Extendeds on either side of half a ten-thousandth, infinities and NaN.
// An Extended's text read as a Currency gives the amount the Extended itself gives.
TEST_P(FormNumbersTest, EveryClassOfFloatReadsBackBitForBit) {
  RegisterNumberHolder();
  using LD = std::numeric_limits<long double>;
  std::vector<long double> values = {
      0.0L, -0.0L, 1.0L, -1.0L, 0.5L, 0.1L, -0.1L, 1.0L / 3, 2.0L / 3, 1e-5L, 123456.789L,
      LD::max(), -LD::max(), LD::min(), -LD::min(), LD::denorm_min(), -LD::denorm_min(),
      std::nextafter(LD::min(), 0.0L), LD::min() / 3, 0x1p-16400L,
      0.1, -0.1, 1.0 / 3, DBL_MAX, -DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(),
      std::nextafter(DBL_MIN, 0.0), 1e300, 1e-300, 0x1p64L, -0x1p63L, 0x1p64L - 1, 0x1p53L + 1, 9007199254740993.0L,
      0.1f, FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(), 16777217.0L,
      LD::infinity(), -LD::infinity(), LD::quiet_NaN(), -LD::quiet_NaN()};
  // The Extendeds nearest to half a ten-thousandth and their neighbours, one of which is on the other
  // side of the half than its shortest text: the amounts in and at the ends of the Currency's range.
  for (const char* half : {"0.00005", "0.00015", "0.00025", "-0.00035", "1.23455", "-299107354379373.74955",
                           "922337203685477.58065", "922337203685477.58075", "-922337203685477.58085",
                           "-922337203685477.58075", "562949953421311.99995"}) {
    const long double v = NearestExtendedC(half);
    for (long double n : {std::nextafter(std::nextafter(v, -LD::infinity()), -LD::infinity()),
                          std::nextafter(v, -LD::infinity()), v, std::nextafter(v, LD::infinity()),
                          std::nextafter(std::nextafter(v, LD::infinity()), LD::infinity())})
      values.push_back(n);
  }
  for (const long double v : values) {
    SCOPED_TRACE(ExtendedHex(v));
    auto* h = New<TNumberHolder>(nullptr);
    h->SetName("N");
    h->Ext = v;
    const auto d = static_cast<double>(v);
    if (std::isnan(v) || static_cast<long double>(d) == v) {
      h->Real = d;
      h->When = d;
      h->Any = Variant(d);
    }
    const auto f = static_cast<float>(v);
    if (std::isnan(v) || static_cast<long double>(f) == v) h->Short = f;
    Currency amount;
    const bool isAmount = Currency::TryFromExtended(v, amount);
    if (isAmount) h->Money = amount;
    ExpectFloatsSurvive(h);
    // The Extended's literal as a Currency: the amount of the value itself, or refused as it is.
    const String literal = LiteralInText(ComponentToText(h), "Ext");
    if (std::isfinite(v) && v != 0) {
      ASSERT_FALSE(literal.empty());
      const FloatOutcome out = ReadFloatBinary(ObjectTextToBinary(TextForm("Money", literal)), "Money");
      if (isAmount)
        EXPECT_EQ(out.Value, static_cast<long double>(amount.Value)) << literal;
      else
        EXPECT_EQ(out.Errors.size(), 1u) << literal;
    }
    h->Free();
  }
}

// An amount in the text form is taken from its digits, rounded half to even at the fourth decimal as
// every Currency conversion of the runtime rounds, whatever number of decimals it has: not from the
// Extended that stands for the literal, which lies on the other side of a half for some.
TEST_P(FormNumbersTest, CurrencyLiteralsAreRoundedFromTheirDigits) {
  RegisterNumberHolder();
  struct Case {
    const char* literal;
    std::optional<int64_t> scaled;  // none: "Invalid property value"
  };
  const Case cases[] = {
      {"-299107354379373.74955322132", -2991073543793737496},  // its Extended is below the half
      {"-922337203685477.58084999", INT64_MIN},                 // once refused
      {"-922337203685477.58085", INT64_MIN},                    // half: to the even amount
      {"-922337203685477.580850001", std::nullopt},
      {"922337203685477.58074999999", INT64_MAX},
      {"922337203685477.58075", std::nullopt},  // half: to the even amount, one past the largest
      {"0.00015", 2},
      {"0.00025", 2},
      {"-0.00025", -2},
      {"0.000250000000000000000001", 3},
      {"0.00004999999999999999999", 0},
      {"0.00005", 0},
      {"1.23455", 12346},
      {"1.23445", 12344},
      {"1.2344500000000000000000000000000000000001", 12345},
      {"12345678.000050000000000000000000000000001e-3", 123456780},
      {"0.0000000000000000000000000000000000000005e40", 50000},
      {"-0.0", 0},
      {"1e-99999999999999999999999", 0},  // an exponent past 64 bits
      {"12.5e-99999999999999999999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const FloatOutcome out = ReadFloatBinary(ObjectTextToBinary(TextForm("Money", c.literal)), "Money");
    EXPECT_EQ(out.After, 5);
    if (c.scaled)
      EXPECT_EQ(out.Value, static_cast<long double>(*c.scaled)) << (out.Errors.empty() ? "" : out.Errors[0]);
    else
      EXPECT_EQ(out.Errors, std::vector<String>{"Error reading N.Money: Invalid property value"});
  }
  // Random amounts of five to twenty decimals, many at a half or near one and at the ends of the range:
  // each reads as the runtime's own conversion of the text gives it.
  const TFormatSettings dot;  // a point before the decimals
  std::mt19937_64 rng(20261217);
  for (int i = 0; i < 20000; ++i) {
    int64_t whole = 0;
    switch (rng() % 3) {
      case 0: whole = static_cast<int64_t>(rng() % 922337203685478); break;
      case 1: whole = static_cast<int64_t>(rng() % (int64_t{1} << (rng() % 50))); break;
      default: whole = 922337203685477 - static_cast<int64_t>(rng() % 3); break;
    }
    String literal = ((rng() & 1) ? "-" : "") + std::to_string(whole) + ".";
    for (int k = 0; k < 4; ++k) literal += static_cast<char>('0' + rng() % 10);
    const int more = 1 + static_cast<int>(rng() % 16);
    switch (rng() % 3) {
      case 0: literal += '5'; break;                                // a half
      case 1: literal += (rng() & 1) ? "4999999999" : "5000000001";  // next to one
      default: break;
    }
    for (int k = 0; k < more; ++k) literal += static_cast<char>('0' + rng() % 10);
    Currency expected;
    const bool holds = TryStrToCurr(literal, expected, dot);
    SCOPED_TRACE(literal);
    const FloatOutcome out = ReadFloatBinary(ObjectTextToBinary(TextForm("Money", literal)), "Money");
    ASSERT_EQ(out.After, 5);
    if (holds)
      ASSERT_EQ(out.Value, static_cast<long double>(expected.Value)) << (out.Errors.empty() ? "" : out.Errors[0]);
    else
      ASSERT_EQ(out.Errors.size(), 1u);
  }
}

// A literal with the suffix "c" is the amount in ten-thousandths: rounded from its digits, half to even,
// and refused where that is past 64 bits.
TEST_P(FormNumbersTest, TenThousandthsLiteralsAreRoundedFromTheirDigits) {
  RegisterNumberHolder();
  const std::pair<const char*, int64_t> taken[] = {
      {"1.5c", 2}, {"2.5c", 2}, {"-2.5c", -2}, {"2.5000000000000000000001c", 3}, {"15000c", 15000},
      {"9223372036854775807.4c", INT64_MAX}, {"-9223372036854775808.5c", INT64_MIN},
      {"9.2233720368547758074e18c", INT64_MAX}, {"1e-30c", 0}};
  for (const auto& [literal, scaled] : taken) {
    SCOPED_TRACE(literal);
    const FloatOutcome out = ReadFloatBinary(ObjectTextToBinary(TextForm("Money", literal)), "Money");
    EXPECT_EQ(out.Value, static_cast<long double>(scaled)) << (out.Errors.empty() ? "" : out.Errors[0]);
  }
  for (const char* literal : {"9223372036854775807.5c", "-9223372036854775808.6c", "1e30c", "-1e999999999999c",
                              "1e99999999999999999999999c", "0.000000000000000000000000000000000000001e60c"}) {
    SCOPED_TRACE(literal);
    EXPECT_THROW(ObjectTextToBinary(TextForm("Money", literal)), EParserError);
  }
}

// Extendeds around half a ten-thousandth at random amounts: each keeps its bits through its text, and
// its text read as a Currency gives the amount the Extended itself gives.
TEST_P(FormNumbersTest, ExtendedsNearAHalfKeepTheirBitsAndTheirAmount) {
  RegisterNumberHolder();
  std::mt19937_64 rng(20261218);
  for (int i = 0; i < 400; ++i) {
    const int64_t whole = static_cast<int64_t>(rng() % (int64_t{1} << (rng() % 50)));
    char half[64];
    std::snprintf(half, sizeof half, "%s%lld.%04d5", (rng() & 1) ? "-" : "", static_cast<long long>(whole),
                  static_cast<int>(rng() % 10000));
    long double v = NearestExtendedC(half);
    for (int step = 0; step < 2; ++step) v = std::nextafter(v, -std::numeric_limits<long double>::infinity());
    for (int step = 0; step < 5; ++step, v = std::nextafter(v, std::numeric_limits<long double>::infinity())) {
      SCOPED_TRACE(String(half) + " " + ExtendedHex(v));
      auto* h = New<TNumberHolder>(nullptr);
      h->SetName("N");
      h->Ext = v;
      const String text = ComponentToText(h);
      TComponent* c = ReadComponentFromText(text, nullptr);
      ASSERT_TRUE(SameStored(static_cast<TNumberHolder*>(c)->Ext, v)) << text;
      c->Free();
      h->Free();
      Currency amount;
      const bool isAmount = Currency::TryFromExtended(v, amount);
      const FloatOutcome out = ReadFloatBinary(ObjectTextToBinary(TextForm("Money", LiteralInText(text, "Ext"))), "Money");
      if (isAmount)
        ASSERT_EQ(out.Value, static_cast<long double>(amount.Value)) << text;
      else
        ASSERT_EQ(out.Errors.size(), 1u) << text;
    }
  }
}

// The numbers form damaged in many ways: the readers raise their errors or read it, nothing else.
TEST_P(FormNumbersTest, MutatedNumberFormsFailCleanly) {
  RegisterNumberHolder();
  auto* h = New<TNumberHolder>(nullptr);
  h->SetName("N");
  h->S8 = -5;
  h->U16 = 40000;
  h->S32 = -70000;
  h->U32 = 3000000000u;
  h->S64 = INT64_MAX;
  h->Letter = 'x';
  h->WideLetter = u'Ж';
  h->Shade = nsMedium;
  h->Marks = TNumberMarks{nmLeft};
  h->Bytes = TNumberBytes{3, 200};
  h->Code = 7;
  h->Real = 1e300;
  h->Short = -2.5f;
  h->Money = Currency::FromScaled(-9223372036854775807);
  h->Ext = -1e4000L;
  h->Words = WideString{u'a', 0xD800, u'b'};
  h->After = 1;
  const String binary = ComponentToBinary(h);
  const String text = ComponentToText(h);
  h->Free();
  auto read = [](const std::string& input) {
    TComponent* c = ReadComponentFromText(input, nullptr);
    if (c) c->Free();
  };
  mutation::Limits limits;
  limits.Inputs = 2000;
  limits.Numbers = true;
  mutation::Run(binary, read, limits);
  limits.Seed = 11;
  mutation::Run(text, read, limits);
  // An amount written as a decimal, the smallest there is, and an Extended of more places than a double's.
  limits.Seed = 12;
  mutation::Run("object N: TNumberHolder\n  Money = -922337203685477.5808\n  Ext = 0.1\n  After = 5\nend\n", read, limits);
  // An amount of many decimals near a half, one in ten-thousandths with an exponent, and the literals of
  // each suffix, as the writer gives them and as a hand writes them.
  limits.Seed = 13;
  mutation::Run("object N: TNumberHolder\n  Money = -299107354379373.74955322132\n  Ext = 0.10000000000000000555\n"
                "  Short = 0.1s\n  When = 45000.25d\n  Real = 1.5e-300\n  Money = 2.5e3c\n  After = 5\nend\n",
                read, limits);
}
