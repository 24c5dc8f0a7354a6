/*
 * Checks the conversions between scaled 64-bit integers, BCD records, doubles and decimal texts. A
 * scaled value is an integer with a count of decimals, so -12345 with 2 stands for -123.45. Most
 * tests are tables run by a loop, which prints the row on failure. A numeric conversion that
 * cannot fit its result returns false, and the tables then leave the result unread. Ties are
 * rounded to even when rescaling, away from zero in texts, and by the rule passed in for doubles.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "dbaccess/FIBDecimals.h"
#include "rtl/FMTBcd.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

// Texts below use "." and ","; the locale's separators are put in before comparing.
String Loc(const String& s) {
  // Done in one pass: where the locale uses "," for decimals, replacing first one sign and then
  // the other would change the separators just put in.
  String out;
  for (char c : s) {
    if (c == '.') out += FormatSettings().DecimalSeparator;
    else if (c == ',') out += FormatSettings().ThousandSeparator;
    else out += c;
  }
  return out;
}

TEST(FIBDecimals, ScaledIntegerAndBcdRoundTrip) {
  TBcd bcd;
  ASSERT_TRUE(ScaledInt64ToBcd(2, bcd, -12345));
  EXPECT_EQ(BcdToStrDot(bcd), "-123.45");
  int64_t v = 0;
  int32_t s = 0;
  ASSERT_TRUE(BcdToScaledInt64(bcd, v, s));
  EXPECT_EQ(v, -12345);
  EXPECT_EQ(s, 2);
  long double x = 0;
  ASSERT_TRUE(BcdToExtended(bcd, x));
  // Compared with a tolerance, as -123.45 has no exact binary form.
  EXPECT_NEAR(static_cast<double>(x), -123.45, 1e-12);
  TBcd other;
  ScaledInt64ToBcd(1, other, -1234);
  // The other value is -123.4, which is greater than -123.45, so the scales must be lined up
  // before comparing.
  EXPECT_EQ(CompareBcd(bcd, other), -1);
  EXPECT_EQ(CompareBcd(other, bcd), 1);
  EXPECT_EQ(CompareBcd(bcd, bcd), 0);
  ASSERT_TRUE(ScaledInt64ToBcd(0, bcd, INT64_MAX));
  ASSERT_TRUE(BcdToScaledInt64(bcd, v, s));
  EXPECT_EQ(v, INT64_MAX);
}

TEST(FIBDecimals, BcdTooLongForInt64Fails) {
  // Has 24 digits, where a 64-bit integer holds 19 at most.
  TBcd bcd = StrToBcd("123456789012345678901234");
  int64_t v = 0;
  int32_t s = 0;
  EXPECT_FALSE(BcdToScaledInt64(bcd, v, s));
  // The text form gives up on this record as well, with an empty text.
  EXPECT_EQ(BcdToStrDot(bcd), "");
}

// Every 64-bit integer comes out of a record at every scale, the least one included; zeros after the last
// significant decimal do not keep a value from fitting.
TEST(FIBDecimals, BcdGivesEverySixtyFourBitIntegerAtEveryScale) {
  for (int32_t places = 0; places <= 18; ++places) {
    for (int64_t raw : {INT64_MIN, -INT64_MAX, int64_t{-1}, int64_t{0}, int64_t{1}, INT64_MAX}) {
      TBcd bcd;
      ASSERT_TRUE(ScaledInt64ToBcd(places, bcd, raw));
      int64_t v = 0;
      // Starts at a value that is no scale, so a conversion that leaves it unset is noticed.
      int32_t s = -1;
      ASSERT_TRUE(BcdToScaledInt64(bcd, v, s)) << raw << " at " << places;
      int64_t back = 0;
      // The record may come back with fewer decimals than it was given, since zeros at the end are
      // dropped, so the value is brought to the original scale before comparing.
      ASSERT_TRUE(RescaleScaledInt64(v, s, places, back)) << raw << " at " << places;
      EXPECT_EQ(back, raw) << places;
    }
  }
  // With all seven decimals the integer would need five more digits than fit. Without the zeros it
  // is 9223372036854775807 at 2 decimals, just the largest value.
  TBcd padded = StrToBcd("92233720368547758.0700000", TFormatSettings::English());
  int64_t v = 0;
  int32_t s = 0;
  ASSERT_TRUE(BcdToScaledInt64(padded, v, s));
  EXPECT_EQ(v, INT64_MAX);
  EXPECT_EQ(s, 2);
  // One more than the largest value, and with no zeros after a decimal point to drop.
  EXPECT_FALSE(BcdToScaledInt64(StrToBcd("9223372036854775808", TFormatSettings::English()), v, s));
}

TEST(FIBDecimals, RescaleIsExactUpAndRoundsHalfToEvenDown) {
  // From 4 to 2 decimals, 12350 is 123.5 and goes to the even 124, 12250 is 122.5 and goes to 122,
  // and -12251 is past the tie and goes to -123. Going up multiplies, so INT64_MAX with one more
  // decimal is refused, and so is 19 decimals, as 10 to the 19th does not fit.
  struct Case {
    int64_t v;
    int32_t from, to;
    bool ok;
    int64_t result;
  } cases[] = {
      {12345, 2, 4, true, 1234500},       {12345, 4, 2, true, 123},           {12350, 4, 2, true, 124},
      {12250, 4, 2, true, 122},           {-12250, 4, 2, true, -122},         {-12251, 4, 2, true, -123},
      {INT64_MAX, 0, 1, false, 0},        {INT64_MIN, 18, 0, true, -9},       {INT64_MAX, 4, 0, true, 922337203685478},
      {922337203685477580, 0, 1, true, 9223372036854775800}, {1, 0, 19, false, 0},
  };
  for (const Case& c : cases) {
    int64_t r = 0;
    EXPECT_EQ(RescaleScaledInt64(c.v, c.from, c.to, r), c.ok) << c.v << " " << c.from << "->" << c.to;
    if (c.ok) {
      EXPECT_EQ(r, c.result) << c.v << " " << c.from << "->" << c.to;
    }
  }
}

// A double goes to a scaled integer as the decimal it shows: a whole double exactly, any other as its
// shortest decimal (0.1, not 0.1000000000000000055511...), rounded at the places by the rule asked for.
TEST(FIBDecimals, ADoubleIsScaledAsItsShortestDecimal) {
  constexpr auto Even = TRoundTies::ToEven;
  constexpr auto Away = TRoundTies::AwayFromZero;
  // The sum 0.1 + 0.2 shows as 0.30000000000000004: 18 places keep the final 4, while 16 places
  // leave 0.4 of a unit and round it off. At 18 places the limit lies near 9.223, so 9.0 and -9.2
  // fit but 9.3 does not. The value 5e-19 is there exactly half a unit, giving 1 away from zero
  // and 0 to even.
  struct Case {
    double v;
    int32_t places;
    TRoundTies ties;
    bool ok;
    int64_t result;
  } cases[] = {
      {0.1, 18, Even, true, 100000000000000000},
      {-0.1, 18, Away, true, -100000000000000000},
      {0.1, 16, Even, true, 1000000000000000},
      {1.0 / 3, 18, Even, true, 333333333333333300},
      {-1.0 / 3, 18, Away, true, -333333333333333300},
      {2.0 / 3, 16, Even, true, 6666666666666666},
      {0.1 + 0.2, 18, Even, true, 300000000000000040},
      {0.1 + 0.2, 16, Even, true, 3000000000000000},
      {123456789012.345678, 6, Even, true, 123456789012345670},
      {4503599627370495.5, 1, Even, true, 45035996273704955},
      {4503599627370495.5, 0, Even, true, 4503599627370496},
      {4503599627370494.5, 0, Even, true, 4503599627370494},
      {4503599627370494.5, 0, Away, true, 4503599627370495},
      // Ties of the shortest decimal, both rules, both signs; a positive exponent written with its sign.
      {2.5, 0, Even, true, 2},
      {2.5, 0, Away, true, 3},
      {-2.5, 0, Even, true, -2},
      {-2.5, 0, Away, true, -3},
      {0.125, 2, Even, true, 12},
      {0.125, 2, Away, true, 13},
      {2147483647.5, 0, Even, true, 2147483648},
      {2147483646.5, 0, Even, true, 2147483646},
      {-214748.36485, 4, Away, true, -2147483649},
      {5e-19, 18, Away, true, 1},
      {5e-19, 18, Even, true, 0},
      {4.9e-19, 18, Away, true, 0},
      {1e-300, 18, Away, true, 0},
      {-1e-300, 0, Away, true, 0},
      // Whole doubles are exact, at the ends of 64 bits too.
      {4611686018427387904.0, 0, Even, true, 4611686018427387904},
      {-9223372036854775808.0, 0, Even, true, INT64_MIN},
      {9223372036854775808.0, 0, Even, false, 0},
      {9.0, 18, Even, true, 9000000000000000000},
      {10.0, 18, Even, false, 0},
      {-9.2, 18, Even, true, -9200000000000000000},
      {9.3, 18, Even, false, 0},
      {922.3372036854776, 16, Even, false, 0},
      {922.337203685477, 16, Even, true, 9223372036854770000},
      {1e300, 0, Even, false, 0},
      {std::numeric_limits<double>::quiet_NaN(), 2, Even, false, 0},
      {std::numeric_limits<double>::infinity(), 0, Away, false, 0},
      {0.5, 19, Even, false, 0},
  };
  for (const Case& c : cases) {
    int64_t r = 0;
    char shown[40];
    // Seventeen significant digits are enough to tell any two doubles apart in a failure message.
    std::snprintf(shown, sizeof shown, "%.17g", c.v);
    EXPECT_EQ(DoubleToScaledInt64(c.v, c.places, c.ties, r), c.ok) << shown << " at " << c.places;
    if (c.ok) {
      EXPECT_EQ(r, c.result) << shown << " at " << c.places;
    }
  }
}

TEST(FIBDecimals, ScaledTexts) {
  // Zeros at the end are dropped, so 12500 at 2 gives "125", and missing places are filled, so 5
  // at 2 gives "0.05". INT64_MIN is included because its absolute value does not fit the type.
  struct Case {
    int32_t s;
    int64_t v;
    const char* text;
  } cases[] = {{2, 12500, "125"},   {2, 12550, "125.5"}, {2, 5, "0.05"},       {3, 1000, "1"},
               {0, 100, "100"},     {0, 0, "0"},         {4, -15, "-0.0015"}, {2, INT64_MIN, "-92233720368547758.08"},
               {0, INT64_MIN, "-9223372036854775808"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledInt64ToStrSep(c.s, '.', c.v), c.text) << c.v;
    EXPECT_EQ(ScaledInt64ToStr(c.s, c.v), Loc(c.text)) << c.v;
  }
  // Written as a subtraction because 9223372036854775808 alone is too large for a signed literal.
  EXPECT_EQ(Int64ToStr(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(Int64ToStr(1000000000000000000LL), "1000000000000000000");
}

TEST(FIBDecimals, RoundDecimalText) {
  // The count is an upper limit: "12" and "1.5" are not padded to 2 decimals. A carry may lengthen
  // the number, as 99.96 at 1 gives 100.0, and zeros made by rounding stay.
  struct Case {
    const char* in;
    int32_t n;
    const char* out;
  } cases[] = {{"9.995", 2, "10.00"}, {"0.1449", 2, "0.14"}, {"-1.005", 2, "-1.01"}, {"12", 2, "12"},
               {"1.5", 2, "1.5"},     {"2.5", 0, "3"},       {"0.4", 0, "0"},       {"99.96", 1, "100.0"}};
  for (const Case& c : cases) EXPECT_EQ(RoundDecimalText(Loc(c.in), c.n), Loc(c.out)) << c.in;
}

TEST(FIBDecimals, FormatDecimalText) {
  // The mask ".00" drops a leading zero but keeps the sign, so -0.5 gives "-.50". Text around the
  // digits is copied, a mask with no digit places puts its text behind the unchanged number, and
  // an empty mask returns the number as it is.
  struct Case {
    const char* mask;
    const char* number;
    const char* out;
  } cases[] = {
      {"#,##0.00", "12345.678", "12,345.68"},
      {"0.00 kg", "1.2345", "1.23 kg"},
      {".00", "0.5", ".50"},
      {".00", "-0.5", "-.50"},
      {"0.00", "7", "7.00"},
      {"#.##", "3", "3"},
      {"", "1.25", "1.25"},
      {"$ 0.0", "2.25", "$ 2.3"},
      {"#,##0.00", "-1234567.1", "-1,234,567.10"},
      {"kg", "5", "5kg"},
      {"#,##0", "1234.6", "1235"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDecimalText(c.mask, Loc(c.number)), Loc(c.out)) << c.mask << " " << c.number;
}

}  // namespace
