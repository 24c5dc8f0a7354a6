/*
 * Checks packed decimal values of up to 64 digits: parsing, printing, rounding, comparison,
 * arithmetic, and conversion to and from currency, doubles, integers and variants. Most checks go
 * in through StrToBcd and out through BcdToStr, so an expected result can be read as plain text; a
 * few look at the packed bytes themselves. The fixture installs Russian format settings before
 * each test, which is why the decimal sign is a comma throughout. Currency conversions are also
 * compared with the text route over thousands of generated values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "NumericLocale.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"

namespace {

class BcdTest : public ::testing::Test {
protected:
  // The texts expected below depend on these settings: the decimal comma, the no-break space
  // between thousands and the "р." after currency amounts.
  void SetUp() override { SetFormatSettings(TFormatSettings::Russian()); }
};

// Spells out the stored digits, leading zeros included, which BcdToStr would drop. Two digits
// share a byte, high half first: digit 0 is Fraction[0] >> 4, digit 1 is Fraction[0] & 15, digit 2
// starts Fraction[1].
std::string Nibbles(const TBcd& b) {
  std::string s;
  for (int i = 0; i < b.Precision; ++i) s += char('0' + ((i % 2 == 0) ? b.Fraction[i / 2] >> 4 : b.Fraction[i / 2] & 15));
  return s;
}

TEST_F(BcdTest, StrToBcdPacksDigitsSignAndPlaces) {
  TBcd b = StrToBcd("-123,45");
  EXPECT_EQ(b.Precision, 5);
  EXPECT_EQ(b.SignSpecialPlaces, 0x80 | 2);
  // Digits are packed from the left, so the five digits 12345 fill two bytes and the high half of
  // a third, whose low half stays 0.
  EXPECT_EQ(b.Fraction[0], 0x12);
  EXPECT_EQ(b.Fraction[1], 0x34);
  EXPECT_EQ(b.Fraction[2], 0x50);
  // BcdPrecision counts the digits before the comma, here 5 - 2 = 3, whereas the Precision field
  // counts all that are stored.
  EXPECT_EQ(BcdPrecision(b), 3);
  EXPECT_EQ(BcdScale(b), 2);
}

TEST_F(BcdTest, TextRoundTrips) {
  // Printing gives one canonical form: zero loses its sign, and leading zeros and trailing
  // decimals disappear.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"007", "7"},
      {"1,50", "1,5"},
      {"-0,001", "-0,001"},
      {",5", "0,5"},
      {"1.25", "1,25"},  // the dot is accepted too
      {"1,5E3", "1500"},
      {"12345678901234567890123456789012,123456789", "12345678901234567890123456789012,123456789"},
      {"-9999999999999999999999999999999999999999999999999999999999999999",
       "-9999999999999999999999999999999999999999999999999999999999999999"},  // 64 digits
  };
  for (const auto& c : cases) EXPECT_EQ(BcdToStr(StrToBcd(c.in)), c.out) << c.in;
  // The settings passed here affect the output alone; the input is still parsed with the comma.
  EXPECT_EQ(BcdToStr(StrToBcd("-2,5"), TFormatSettings::English()), "-2.5");
}

TEST_F(BcdTest, InvalidTextAndOverflowThrowTheirTexts) {
  TBcd b;
  // The Try form reports bad text by returning false, while StrToBcd throws for it.
  for (const char* bad : {"", "abc", "1,2,3", "1e", "--5"}) EXPECT_FALSE(TryStrToBcd(bad, b)) << bad;
  try {
    StrToBcd("12x");
    FAIL();
  } catch (const EBcdException& e) {
    EXPECT_EQ(e.Message(), "12x is not a valid BCD value");
  }
  // All three inputs from here on have 65 digits, one too many. Whole digits can't be given up, so
  // this one throws. In the second, the dropped 5 is an exact tie and goes to the even 0 before
  // it, leaving 1. In the third, 60 nines before the comma carry into a 1 with 60 zeros, which is
  // 61 digits.
  std::string tooLong(65, '9');
  EXPECT_THROW(StrToBcd(tooLong), EBcdOverflowException);
  // Extra decimals beyond 64 digits are rounded away instead.
  EXPECT_EQ(BcdToStr(StrToBcd("1," + std::string(63, '0') + "5")), "1");
  // Rounding that carries into a new digit still fits.
  EXPECT_EQ(BcdToStr(StrToBcd(std::string(60, '9') + "," + std::string(5, '9'))), "1" + std::string(60, '0'));
}

TEST_F(BcdTest, CurrencyRoundTripsRightAlignedInThePrecision) {
  // scaled counts ten-thousandths, so 15000 is 1.5. digits is the stored number padded with zeros
  // on the left to the full precision. The smallest int64_t is included because its magnitude has
  // no positive int64_t counterpart.
  struct Case {
    int64_t scaled;
    int precision, decimals;
    const char* digits;
    const char* text;
  } cases[] = {
      {15000, 32, 4, "00000000000000000000000000015000", "1,5"},
      {-15000, 32, 4, "00000000000000000000000000015000", "-1,5"},
      {-12345678, 18, 4, "000000000012345678", "-1234,5678"},
      {std::numeric_limits<int64_t>::max(), 19, 4, "9223372036854775807", "922337203685477,5807"},
      {std::numeric_limits<int64_t>::min(), 32, 4, "00000000000009223372036854775808", "-922337203685477,5808"},
      {12345, 10, 2, "0000000123", "1,23"},   // 1.2345 -> 1.23
      {12350, 10, 2, "0000000124", "1,24"},   // 1.235 -> 1.24 (half to even)
      {12250, 10, 2, "0000000122", "1,22"},   // 1.225 -> 1.22 (half to even)
      {10000, 8, 6, "01000000", "1"},
  };
  for (const auto& c : cases) {
    TBcd b;
    ASSERT_TRUE(CurrToBCD(Currency::FromScaled(c.scaled), b, c.precision, c.decimals)) << c.scaled;
    EXPECT_EQ(b.Precision, c.precision);
    EXPECT_EQ(BcdScale(b), c.decimals);
    EXPECT_EQ((b.SignSpecialPlaces & 0x80) != 0, c.scaled < 0);
    EXPECT_EQ(Nibbles(b), c.digits) << c.scaled;
    EXPECT_EQ(BcdToStr(b), c.text);
    Currency back;
    ASSERT_TRUE(BCDToCurr(b, back));
    // With fewer than four decimals the value was rounded on the way in and can't come back
    // unchanged: 12345 at two decimals returns as 12300.
    if (c.decimals >= 4) {
      EXPECT_EQ(back.Value, c.scaled);
    }
  }
  TBcd b;
  EXPECT_FALSE(CurrToBCD(Currency::FromInt(100000), b, 8, 4));  // 9 digits needed
}

// Values a dataset reads (exact at the field's decimals) convert both ways as their texts do, at every
// precision from the least that holds them: the integer fast paths agree with the text conversions.
TEST_F(BcdTest, CurrencyAndBcdAgreeWithTheirTextsAcrossMagnitudes) {
  // A fixed seed yields the same values in every run, so a failure can be repeated. The unsigned
  // arithmetic in next wraps by definition.
  uint64_t seed = 20261211;
  auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
  for (int n = 0; n < 4000; ++n) {
    const int decimals = static_cast<int>(next() >> 61) % 5;  // 0..4
    const int magnitude = static_cast<int>((next() >> 40) % 19);
    // Dropping one bit keeps the number within the positive range of int64_t, so the later
    // negation can't overflow. The loop then divides by ten up to 18 times, which spreads the
    // values from many digits down to few.
    int64_t scaled = static_cast<int64_t>(next() >> 1);
    for (int k = 0; k < magnitude; ++k) scaled /= 10;
    // unit[d] is the smallest step at d decimals, in ten-thousandths. At two decimals it is 100,
    // and 12345 becomes 12300.
    static const int64_t unit[] = {10000, 1000, 100, 10, 1};
    scaled -= scaled % unit[decimals];  // exact at the decimals
    if (n % 2) scaled = -scaled;
    const Currency c = Currency::FromScaled(scaled);
    const String text = CurrToStr(c);
    SCOPED_TRACE(text + " at " + std::to_string(decimals));
    int wholeDigits = 0;
    // The magnitude is taken in unsigned arithmetic and the four decimals are cut off. A value
    // below 1 counts no whole digits, so 0.5 at one decimal needs a precision of just 1.
    for (uint64_t w = (scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled)) / 10000; w; w /= 10)
      ++wholeDigits;
    const TBcd viaText = StrToBcd(text);
    for (int precision = std::max(decimals, 1); precision <= 22; ++precision) {
      TBcd b;
      // The rule CurrToBCD must follow: 12.5 at one decimal needs 2 + 1 = 3 digits, so precision 2
      // is refused and 3 accepted.
      const bool fits = wholeDigits + decimals <= precision;
      ASSERT_EQ(CurrToBCD(c, b, precision, decimals), fits) << precision;
      if (!fits) continue;
      EXPECT_EQ(BcdToStr(b), text);
      // The two may store different precision and places, as the text carries no trailing zeros;
      // comparison must go by value.
      EXPECT_EQ(BcdCompare(b, viaText), 0);
      Currency back;
      ASSERT_TRUE(BCDToCurr(b, back));
      EXPECT_EQ(back.Value, scaled);
    }
  }
  // An invalid digit still fails as before, also where the fast path would read it.
  TBcd bad = StrToBcd("12,5");
  bad.Fraction[0] = 0xA2;
  Currency c;
  EXPECT_THROW(BCDToCurr(bad, c), EBcdException);
}

TEST_F(BcdTest, BcdToCurrReinterpretsPlacesAndRejectsOverflow) {
  TBcd b;
  ASSERT_TRUE(CurrToBCD(Currency::FromScaled(-12345), b));
  b.SignSpecialPlaces = 0x80 | 2;  // same digits, now 123.45
  Currency c;
  ASSERT_TRUE(BCDToCurr(b, c));
  EXPECT_EQ(c.Value, -1234500);
  // In ten-thousandths these are 0.5 and 1.5, both ties, and they go to the even neighbours 0 and
  // 2.
  EXPECT_TRUE(BCDToCurr(StrToBcd("0,00005"), c));
  EXPECT_EQ(c.Value, 0);
  EXPECT_TRUE(BCDToCurr(StrToBcd("0,00015"), c));
  EXPECT_EQ(c.Value, 2);
  // The largest currency value is 922337203685477.5807, so this whole number lies just above it
  // and must be refused, not wrapped.
  EXPECT_FALSE(BCDToCurr(StrToBcd("922337203685478"), c));
}

// A double's digits are the same under a process locale whose decimal sign is a comma (the program's
// users' locale, taken from the environment at its start).
TEST_F(BcdTest, DoublesGiveTheirDigitsUnderACommaLocale) {
  const std::string name = numeric_locale::CommaLocale();
  if (name.empty()) GTEST_SKIP() << "no locale with a decimal comma is installed here, and localedef could not make one";
  numeric_locale::Scoped locale(name);
  ASSERT_TRUE(locale.Ok()) << name;
  // Confirms that the C library really uses the comma now; without that, the checks below would
  // pass without testing anything.
  ASSERT_STREQ(localeconv()->decimal_point, ",");
  EXPECT_EQ(BcdToStr(DoubleToBcd(0.1)), "0,1");
  EXPECT_EQ(BcdToStr(DoubleToBcd(-1.0 / 3)), "-0,333333333333333");
  EXPECT_EQ(BcdToStr(DoubleToBcd(1e20)), "100000000000000000000");
  EXPECT_EQ(BcdToStr(DoubleToBcd(-1234.5)), "-1234,5");
  EXPECT_EQ(BcdToStr(DoubleToBcd(2.5e-7)), "0,00000025");
}

TEST_F(BcdTest, NumbersAndComparison) {
  EXPECT_EQ(BcdToStr(IntegerToBcd(std::numeric_limits<int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(BcdToStr(DoubleToBcd(0.1)), "0,1");
  // A double gives at most 15 significant digits, which is also why 0.1 comes out as 0,1 and not
  // as its long binary expansion.
  EXPECT_EQ(BcdToStr(DoubleToBcd(-1.0 / 3)), "-0,333333333333333");
  EXPECT_EQ(BcdToStr(DoubleToBcd(1e20)), "100000000000000000000");
  EXPECT_EQ(BcdScale(DoubleToBcd(1.5)), 1);
  EXPECT_EQ(BcdScale(DoubleToBcd(0)), 0);
  EXPECT_EQ(BcdPrecision(DoubleToBcd(-1234.5)), 4);
  EXPECT_DOUBLE_EQ(BcdToDouble(StrToBcd("-123,456")), -123.456);
  EXPECT_EQ(BcdToInteger(StrToBcd("2,5")), 2);
  // Passing true cuts the decimals off; rounding would have given -3.
  EXPECT_EQ(BcdToInteger(StrToBcd("-2,7"), true), -2);

  struct Case {
    const char* a;
    const char* b;
    int r;
  } cases[] = {
      {"1,5", "1,50", 0}, {"-0", "0", 0}, {"-1", "1", -1}, {"-2", "-1", -1},
      {"10", "9,999", 1}, {"0,001", "0,0009", 1}, {"123456789012345678901234567890", "123456789012345678901234567891", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BcdCompare(StrToBcd(c.a), StrToBcd(c.b)), c.r) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign of the result. The last pair differs in its 30th
    // digit, which a comparison through double would miss.
    EXPECT_EQ(BcdCompare(StrToBcd(c.b), StrToBcd(c.a)), -c.r) << c.b << " vs " << c.a;
  }
}

TEST_F(BcdTest, FormattedText) {
  // A value that rounds to zero loses its minus sign. The literals are split after \xA0 because a
  // hex escape would otherwise swallow the digits that follow.
  struct Case {
    const char* value;
    TFloatFormat format;
    int precision, digits;
    const char* text;
  } cases[] = {
      {"-1234567,125", ffGeneral, 0, 0, "-1234567,125"},
      {"12345678901234567890,5", ffGeneral, 0, 0, "12345678901234567890,5"},
      {"1234567,125", ffFixed, 0, 2, "1234567,13"},  // half away from zero, as the float formats
      {"-1234567,125", ffNumber, 0, 2, "-1\xC2\xA0" "234\xC2\xA0" "567,13"},
      {"-0,001", ffFixed, 0, 2, "0,00"},
      {"999,999", ffNumber, 0, 0, "1\xC2\xA0" "000"},
      {"12345678901234567890,5", ffFixed, 0, 1, "12345678901234567890,5"},
      {"-1234,5", ffCurrency, 0, 2, "-1\xC2\xA0" "234,50 р."},
  };
  for (const auto& c : cases) EXPECT_EQ(BcdToStrF(StrToBcd(c.value), c.format, c.precision, c.digits), c.text) << c.value;
}

TEST_F(BcdTest, NormalizeSetsPrecisionAndScale) {
  TBcd out;
  ASSERT_TRUE(NormalizeBcd(StrToBcd("-12,345"), out, 10, 2));
  EXPECT_EQ(out.Precision, 10);
  EXPECT_EQ(BcdScale(out), 2);
  EXPECT_EQ(BcdToStr(out), "-12,34");  // 12.345 -> 12.34 (half to even)
  // Five whole digits and two decimals need 7 places, one more than the 6 given.
  EXPECT_FALSE(NormalizeBcd(StrToBcd("12345"), out, 6, 2));
}

// Covers mixed signs, a carry into a new digit and a difference of zero, with operands too long
// for a 64-bit integer among them.
TEST_F(BcdTest, ArithmeticIsExact) {
  struct Case {
    const char* a;
    const char* b;
    const char* sum;
    const char* diff;
    const char* prod;
  } cases[] = {
      {"1,5", "2,25", "3,75", "-0,75", "3,375"},
      {"-1,5", "2,25", "0,75", "-3,75", "-3,375"},
      {"0,1", "0,2", "0,3", "-0,1", "0,02"},
      {"99999999999999999999", "1", "100000000000000000000", "99999999999999999998", "99999999999999999999"},
      {"-3", "-3", "-6", "0", "9"},
  };
  for (const auto& c : cases) {
    TBcd r;
    BcdAdd(StrToBcd(c.a), StrToBcd(c.b), r);
    EXPECT_EQ(BcdToStr(r), c.sum) << c.a << " + " << c.b;
    BcdSubtract(StrToBcd(c.a), StrToBcd(c.b), r);
    EXPECT_EQ(BcdToStr(r), c.diff) << c.a << " - " << c.b;
    BcdMultiply(StrToBcd(c.a), StrToBcd(c.b), r);
    EXPECT_EQ(BcdToStr(r), c.prod) << c.a << " * " << c.b;
  }
  TBcd r;
  // The product of two 40-digit numbers of nines has 80 digits, beyond the 64 that fit.
  EXPECT_THROW(BcdMultiply(StrToBcd(std::string(40, '9')), StrToBcd(std::string(40, '9')), r), EBcdOverflowException);
}

TEST_F(BcdTest, VariantKind) {
  Variant v = VarFMTBcdCreate(StrToBcd("-12,5"));
  EXPECT_TRUE(VarIsFMTBcd(v));
  EXPECT_EQ(VarType(v), VarFMTBcd());
  // The generic numeric test says no to this kind, although the conversions, comparisons and
  // addition below work with it.
  EXPECT_FALSE(VarIsNumeric(v));
  EXPECT_EQ(VarToStr(v), "-12,5");
  EXPECT_DOUBLE_EQ(v.AsDouble(), -12.5);
  EXPECT_EQ(v.AsCurrency().Value, -125000);
  EXPECT_EQ(v.AsInteger(), -12);  // half to even
  EXPECT_EQ(BcdToStr(VarToBcd(Variant("3,25"))), "3,25");
  EXPECT_EQ(BcdToStr(VarToBcd(Variant(int64_t(-7)))), "-7");
  EXPECT_EQ(BcdToStr(VarToBcd(Variant(Currency::FromScaled(5)))), "0,0005");
  EXPECT_EQ(BcdToStr(VarToBcd(VarAsType(Variant(2.5), VarFMTBcd()))), "2,5");
  // Null is not taken as zero; the conversion throws.
  EXPECT_THROW(VarToBcd(Null()), EVariantTypeCastError);

  Variant copy = v;
  EXPECT_TRUE(copy == v);
  EXPECT_TRUE(v < Variant(-12));
  EXPECT_TRUE(v == Variant("-12,5"));
  // Adding an integer keeps the decimal kind, so the sum stays exact.
  Variant sum = v + Variant(1);
  EXPECT_TRUE(VarIsFMTBcd(sum));
  EXPECT_EQ(VarToStr(sum), "-11,5");
  EXPECT_EQ(VarToStr(VarFMTBcdCreate(1.23456, 10, 2)), "1,23");
}

}  // namespace
