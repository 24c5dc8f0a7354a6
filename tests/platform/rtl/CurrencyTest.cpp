/*
 * Checks Currency, an amount held as a 64-bit count of ten-thousandths, in its text conversions,
 * arithmetic and range limits. FromScaled builds an amount from the raw count and Value reads it
 * back, so expectations are exact integers with no floating-point tolerance. The text tests use a
 * fixture that sets the Russian settings, where the decimal separator is a comma, and pass English
 * settings where a dot is wanted. The arithmetic tests involve no text and need no fixture.
 */
#include <gtest/gtest.h>

#include <limits>

#include "rtl/Currency.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

class CurrencyText : public ::testing::Test {
protected:
  // Calls without a settings argument read the process-wide settings, so they are set before each
  // test of this fixture.
  void SetUp() override { SetFormatSettings(TFormatSettings::Russian()); }
};

TEST_F(CurrencyText, CurrToStrIsExactWithoutTrailingZeros) {
  // The count is the amount times 10,000: 12345678 prints as 1234,5678, and 10 prints as 0,001
  // with the last zero dropped. The smallest count has no positive counterpart in 64 bits, so its
  // row fails if the sign is removed by plain negation.
  struct Case {
    int64_t scaled;
    const char* text;
  } cases[] = {
      {0, "0"},
      {10000, "1"},
      {15000, "1,5"},
      {-15000, "-1,5"},
      {1, "0,0001"},
      {-1, "-0,0001"},
      {12345678, "1234,5678"},
      {10, "0,001"},
      {std::numeric_limits<int64_t>::max(), "922337203685477,5807"},
      {std::numeric_limits<int64_t>::min(), "-922337203685477,5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(CurrToStr(Currency::FromScaled(c.scaled)), c.text) << c.scaled;
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-15000), TFormatSettings::English()), "-1.5");
}

TEST_F(CurrencyText, StrToCurrParsesExactlyAndRoundsHalfToEven) {
  // Digits past the fourth place decide the rounding: 0,00025 is 2.5 units and goes to the even 2,
  // while 0,000251 is 2.51 units and goes to 3. Exponents are applied before scaling, so 1,5E3 is
  // 1500, or 15000000 units. Leading zeros don't count towards overflow.
  struct Case {
    const char* text;
    int64_t scaled;
  } cases[] = {
      {"0", 0},
      {"1,5", 15000},
      {" -1,5 ", -15000},
      {"+2", 20000},
      {",5", 5000},
      {"5,", 50000},
      {"0,00005", 0},        // half, even neighbour 0
      {"0,00015", 2},        // half, even neighbour 2
      {"0,00025", 2},
      {"0,000251", 3},       // above half
      {"-0,00015", -2},
      {"1,5E3", 15000000},
      {"15e-1", 15000},
      {"922337203685477,5807", std::numeric_limits<int64_t>::max()},
      {"-922337203685477,5808", std::numeric_limits<int64_t>::min()},
      {"0000000000000000000000001", 10000},
      {"1234567890,1234", 12345678901234},
  };
  for (const auto& c : cases) {
    Currency v;
    // Fatal, since v holds no parsed result to compare after a refusal.
    ASSERT_TRUE(TryStrToCurr(c.text, v)) << c.text;
    EXPECT_EQ(v.Value, c.scaled) << c.text;
  }
}

TEST_F(CurrencyText, InvalidTextFailsWithThePlatformMessage) {
  // The dot fails because the separator is a comma here. 922337203685477,5808 is one unit above
  // the maximum, although the same digits with a minus sign are accepted as the minimum.
  for (const char* bad : {"", " ", "abc", "1.5", "1,5,0", "1e", "--1", "1 000", "922337203685477,5808", "1e30", "-"}) {
    Currency v;
    EXPECT_FALSE(TryStrToCurr(bad, v)) << bad;
  }
  try {
    StrToCurr("1.5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1.5' is not a valid floating point value");
  }
  // The text refused above is valid once the settings name the dot as separator.
  EXPECT_EQ(StrToCurr("1.5", TFormatSettings::English()).Value, 15000);
}

TEST_F(CurrencyText, TextRoundTripsEveryScale) {
  // Text carries all four places, so equality is exact: -99999 becomes -9,9999 and returns as the
  // same count.
  for (int64_t v : {int64_t(1), int64_t(-99999), int64_t(123456789012345), int64_t(-700000000000001)}) {
    Currency c = Currency::FromScaled(v);
    EXPECT_EQ(StrToCurr(CurrToStr(c)), c) << v;
  }
}

TEST(CurrencyArithmetic, ProductsAndQuotientsRoundHalfToEvenAtFourPlaces) {
  EXPECT_EQ((Currency::FromScaled(15001) * 3).Value, 45003);
  // An unsigned factor on the left must not turn the negative amount into a large positive one.
  EXPECT_EQ((uint8_t(2) * Currency::FromScaled(-7)).Value, -14);
  EXPECT_EQ((Currency::FromScaled(1) * 0.5).Value, 0);   // 0.00005 -> 0
  EXPECT_EQ((Currency::FromScaled(3) * 0.5).Value, 2);   // 0.00015 -> 0.0002
  EXPECT_EQ((Currency::FromScaled(10000) * 1.5).Value, 15000);
  // 10000 / 3 is 3333.33 units, which rounds down to 3333.
  EXPECT_EQ((Currency::FromScaled(10000) / 3).Value, 3333);
  EXPECT_EQ((Currency::FromScaled(5) / int64_t(2)).Value, 2);   // 2.5 -> 2
  EXPECT_EQ((Currency::FromScaled(7) / int64_t(2)).Value, 4);   // 3.5 -> 4
  // Ties go to the even neighbour on the negative side as well: -3.5 gives -4.
  EXPECT_EQ((Currency::FromScaled(-7) / int64_t(2)).Value, -4);
  EXPECT_EQ((Currency::FromScaled(20000) / 0.5).Value, 40000);
  // Multiplying two counts applies the scale twice, so one factor of 10,000 comes out again: 15000
  // * 15000 / 10000 = 22500, which is 2.25.
  EXPECT_EQ((Currency::FromScaled(15000) * Currency::FromScaled(15000)).Value, 22500);  // 1.5 * 1.5
  EXPECT_EQ((Currency::FromScaled(1) * Currency::FromScaled(5000)).Value, 0);  // 0.00005 -> 0
}

TEST(CurrencyArithmetic, OverflowAndZeroDivisorThrow) {
  Currency big = Currency::FromScaled(std::numeric_limits<int64_t>::max());
  EXPECT_THROW(big * 2, EMathError);
  EXPECT_THROW(big * 2.0, EMathError);
  EXPECT_THROW(Currency::FromInt(1) / 0, EZeroDivide);
  EXPECT_THROW(Currency::FromInt(1) / 0.0, EZeroDivide);
}

// An integer or a double whose amount does not fit 64 bits of ten-thousandths has no Currency: the
// conversions throw (the Try forms answer false) rather than keep a wrapped or a most negative amount.
TEST(CurrencyArithmetic, ConversionsPastTheRangeThrow) {
  // The largest whole amount that fits: the limit is 9223372036854775807 units, and one more whole
  // unit of currency would need 9223372036854780000.
  EXPECT_EQ(Currency::FromInt(922337203685477).Value, 9223372036854770000);
  EXPECT_EQ(Currency::FromInt(-922337203685477).Value, -9223372036854770000);
  EXPECT_THROW(Currency::FromInt(922337203685478), EMathError);
  EXPECT_THROW(Currency::FromInt(-922337203685478), EMathError);
  EXPECT_THROW(Currency::FromInt(std::numeric_limits<int64_t>::max()), EMathError);
  EXPECT_EQ(Currency::FromDouble(100000000000000.0).Value, 1000000000000000000);
  // The double's own value times 10,000, exactly: near the ends of the range a double steps by 0.125, so
  // the nearest double to the smallest amount (-922337203685477.625) is past it; a large amount keeps
  // the places its double has (900000000000000.125 is not read as ...1024, as a rounded product gave).
  EXPECT_EQ(Currency::FromDouble(-922337203685477.5).Value, -9223372036854775000);
  EXPECT_EQ(Currency::FromDouble(922337203685477.5).Value, 9223372036854775000);
  EXPECT_EQ(Currency::FromDouble(900000000000000.125).Value, 9000000000000001250);
  EXPECT_EQ(Currency::FromDouble(0.00125).Value, 13) << "the double 0.00125 is a little more than the decimal";
  // 922337203685477.6 is stored as the nearest double, 922337203685477.625, or 9223372036854776250
  // units, which is above the maximum.
  for (double v : {1e20, -1e20, 922337203685477.6, -922337203685477.5808, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(v);
    try {
      Currency::FromDouble(v);
      ADD_FAILURE() << "converted";
    } catch (const EMathError& e) {
      EXPECT_EQ(e.Message(), "Floating point overflow");
    }
    // 7 is a marker: a failed conversion has to leave the target as it was.
    Currency c = Currency::FromScaled(7);
    EXPECT_FALSE(Currency::TryFromDouble(v, c));
    EXPECT_EQ(c.Value, 7);
  }
  try {
    // NaN is an invalid operation rather than an overflow, so it has a message of its own.
    Currency::FromDouble(std::numeric_limits<double>::quiet_NaN());
    ADD_FAILURE() << "converted";
  } catch (const EMathError& e) {
    EXPECT_EQ(e.Message(), "Invalid floating point operation");
  }
  Currency c;
  EXPECT_FALSE(Currency::TryFromInt(922337203685478, c));
  EXPECT_TRUE(Currency::TryFromInt(-922337203685477, c));
  EXPECT_EQ(c.Value, -9223372036854770000);
}

}  // namespace
