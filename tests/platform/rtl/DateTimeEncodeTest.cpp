/*
 * Checks the conversions between calendar fields, time stamps and TDateTime, which counts days
 * from 1899-12-30 and keeps the time of day as a fraction. Before that origin the fraction is
 * subtracted from the day, so many cases come in pairs, one on each side. Most tests encode fields
 * and decode them again, or compare against known day numbers. Invalid fields are tried both ways:
 * the Try form answers false, and the plain form throws EConvertError.
 */
#include <gtest/gtest.h>

#include "rtl/DateTime.h"

namespace {

// One calendar date with the day number and weekday it has to give; day 0 is Saturday, 1899-12-30.
struct DateCase {
  uint16_t y, m, d;
  double serial;
  uint16_t dow;  // 1 = Sunday
};

TEST(DateTimeEncodeTest, KnownDatesEncodeToTheirDayNumbers) {
  // 1900-03-01 is 61 because 1900-01-01 is 2 and January and February add 31 + 28 days; treating
  // 1900 as a leap year would give 62.
  const DateCase cases[] = {
      {1899, 12, 30, 0, 7},          {1899, 12, 29, -1, 6},   {1900, 1, 1, 2, 2},
      {1900, 3, 1, 61, 5},           {1858, 11, 17, -15018, 4}, {1970, 1, 1, 25569, 5},
      {2000, 1, 1, 36526, 7},        {2000, 2, 29, 36585, 3}, {2024, 1, 1, 45292, 2},
      {1, 1, 1, -693593, 2},         {9999, 12, 31, 2958465, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(DayOfWeek(c.serial), c.dow) << c.serial;
    uint16_t y, m, d, dow;
    // A time of day must not move the date, on either side of the origin.
    TDateTime withTime = c.serial >= 0 ? c.serial + 0.75 : c.serial - 0.75;
    // The return value tells whether the decoded year is a leap year.
    EXPECT_EQ(DecodeDateFully(withTime, y, m, d, dow), IsLeapYear(c.y));
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(dow, c.dow);
  }
}

TEST(DateTimeEncodeTest, EveryDayRoundTripsAndWeekdaysFollowEachOther) {
  // A fatal assertion returns from the function it stands in, here the lambda, so a failing day
  // ends its own check and the loops go on.
  auto check = [](int32_t serial) {
    uint16_t y, m, d;
    DecodeDate(serial, y, m, d);
    TDateTime back;
    ASSERT_TRUE(TryEncodeDate(y, m, d, back)) << serial;
    ASSERT_EQ(back, serial);
    // The modulo wraps Saturday to Sunday: 7 % 7 + 1 = 1.
    ASSERT_EQ(DayOfWeek(serial), (DayOfWeek(serial - 1) % 7) + 1) << serial;
  };
  // Day by day across the 1899 origin, 1900 (not leap) and 2000 (leap); sparser over the whole range.
  for (int32_t s = -40000; s <= 80000; ++s) check(s);
  // Starts one day after 0001-01-01, which is -693593, because the check also asks for the weekday
  // of the day before.
  for (int32_t s = -693592; s <= 2958465; s += 97) check(s);
}

TEST(DateTimeEncodeTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2023));
  // The first index is the leap-year flag and the second the month counted from 1.
  EXPECT_EQ(MonthDays[IsLeapYear(2024)][2], 29);
  EXPECT_EQ(MonthDays[IsLeapYear(2023)][2], 28);
  EXPECT_EQ(MonthDays[false][12], 31);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(DaysInAMonth(2000, 4), 30);
}

TEST(DateTimeEncodeTest, InvalidArgumentsAreConvertErrors) {
  const uint16_t badDates[][3] = {{0, 1, 1}, {10000, 1, 1}, {2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1},
                                  {2024, 0, 1}, {2024, 4, 31}, {2024, 1, 0}};
  for (const auto& b : badDates) {
    // 123 is a marker that shows a refused date leaves the output alone.
    TDateTime dt = 123;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], dt));
    EXPECT_EQ(dt, 123);
    try {
      EncodeDate(b[0], b[1], b[2]);
      ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2];
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
  }
  // Each row puts one field just past its largest value and keeps the others valid.
  const uint16_t badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
  for (const auto& b : badTimes) {
    TDateTime t;
    EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], t));
    try {
      EncodeTime(b[0], b[1], b[2], b[3]);
      ADD_FAILURE();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid argument to time encode");
    }
  }
}

TEST(DateTimeEncodeTest, TimesRoundTripToTheMillisecond) {
  for (uint16_t h : {0, 1, 11, 12, 13, 23})
    for (uint16_t n : {0, 1, 30, 59})
      for (uint16_t s : {0, 29, 59})
        for (uint16_t ms : {0, 1, 499, 500, 999}) {
          TDateTime t = EncodeTime(h, n, s, ms);
          // The same time is added after the origin and subtracted before it, and both have to
          // decode to the same fields. A fraction of a day can't hold most milliseconds exactly,
          // so decoding has to round.
          for (TDateTime dt : {EncodeDate(2005, 3, 7) + t, EncodeDate(1850, 6, 1) - t}) {
            uint16_t h2, n2, s2, ms2;
            DecodeTime(dt, h2, n2, s2, ms2);
            ASSERT_EQ(h2, h);
            ASSERT_EQ(n2, n);
            ASSERT_EQ(s2, s);
            ASSERT_EQ(ms2, ms);
          }
        }
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
}

TEST(DateTimeEncodeTest, BeforeTheOriginTheFractionIsTheAbsoluteTimeOfDay) {
  // 1899-12-29 06:00 is -1 - 0.25, not -1 + 0.25.
  TDateTime dt = -1.25;
  uint16_t y, m, d, h, n, s, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, n, s, ms);
  EXPECT_EQ(y, 1899);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(DayOfWeek(dt), 6);

  // Between -1 and 0 the day is the origin day itself.
  DecodeDate(-0.75, y, m, d);
  // With no whole day to subtract, the fraction alone gives the time: 0.75 of a day is 18:00 on
  // 1899-12-30.
  DecodeTime(-0.75, h, n, s, ms);
  EXPECT_EQ(d, 30);
  EXPECT_EQ(h, 18);

  TTimeStamp ts = DateTimeToTimeStamp(dt);
  // DateDelta is the time-stamp day of the origin, so -1.25 gives the day before it and 0.25 *
  // 86400000 = 21600000 milliseconds.
  EXPECT_EQ(ts.Date, DateDelta - 1);
  EXPECT_EQ(ts.Time, 6 * 3600000);
  EXPECT_EQ(TimeStampToDateTime(ts), dt);
}

// The day and the time of day of a value as a DATE or a TIME takes them: a value in the last half
// millisecond of a day keeps its day and becomes the day's last millisecond, never the next midnight.
TEST(DateTimeEncodeTest, TheDayAndTheTimeOfDayNeverRoundIntoTheNextDay) {
  const TDateTime day = EncodeDate(2026, 12, 18);
  // 0.1 ms before midnight is 86399999.9 ms, which plain rounding would turn into a full day; it
  // has to stay at 86399999. At 1.6 ms before midnight the value is 86399998.4 and gives 86399998.
  const struct {
    TDateTime Value;
    int32_t Day, TimeOfDay;
  } cases[] = {
      {day, DateTimeToTimeStamp(day).Date, 0},
      {day + 0.5, DateTimeToTimeStamp(day).Date, 43200000},
      {day + 1.0 - 0.1 / MSecsPerDay, DateTimeToTimeStamp(day).Date, MSecsPerDay - 1},  // 23:59:59.9999
      {day + 1.0 - 0.6 / MSecsPerDay, DateTimeToTimeStamp(day).Date, MSecsPerDay - 1},  // 23:59:59.9994
      {day + 1.0 - 1.6 / MSecsPerDay, DateTimeToTimeStamp(day).Date, MSecsPerDay - 2},
      {day + 0.4 / MSecsPerDay, DateTimeToTimeStamp(day).Date, 0},
      {1.0 - 0.1 / MSecsPerDay, DateDelta, MSecsPerDay - 1},
      // Before 1899-12-30 the time of day counts away from zero.
      {-1.0 - (1.0 - 0.1 / MSecsPerDay), DateDelta - 1, MSecsPerDay - 1},
      {-1.25, DateDelta - 1, 6 * 3600000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(DateTimeToDayNumber(c.Value), c.Day);
    EXPECT_EQ(DateTimeToTimeOfDayMSecs(c.Value), c.TimeOfDay);
  }
}

TEST(DateTimeEncodeTest, TimeStampConversions) {
  // The time comes first in TTimeStamp and the day second.
  EXPECT_EQ(DateTimeToTimeStamp(0), (TTimeStamp{0, DateDelta}));
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)), (TTimeStamp{0, 1}));
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(2005, 3, 7) + 0.5), (TTimeStamp{43200000, 732012}));
  // The millisecond count is rounded, not truncated.
  EXPECT_EQ(DateTimeToTimeStamp(EncodeTime(0, 0, 0, 1)).Time, 1);
  EXPECT_EQ(DateTimeToTimeStamp(EncodeTime(23, 59, 59, 999)).Time, MSecsPerDay - 1);
  // Unlike the day and time-of-day functions tested above, this conversion does carry: 0.4 ms
  // before midnight becomes time 0 of the next day.
  EXPECT_EQ(DateTimeToTimeStamp(1.0 - 0.4 / MSecsPerDay), (TTimeStamp{0, DateDelta + 1}));

  TTimeStamp ts{43200000, 732012};
  // The result is a whole number far below 2^53, so a double holds it exactly and equality is
  // sound.
  EXPECT_EQ(TimeStampToMSecs(ts), 732012.0 * 86400000.0 + 43200000.0);
  EXPECT_EQ(MSecsToTimeStamp(TimeStampToMSecs(ts)), ts);
  EXPECT_EQ(TimeStampToDateTime(ts), EncodeDate(2005, 3, 7) + 0.5);

  // Day 1 at noon ends in .5; a day-0 time stamp is refused.
  EXPECT_EQ(TimeStampToDateTime(TTimeStamp{43200000, 1}), -693593.5);
  try {
    TimeStampToDateTime(TTimeStamp{43200000, 0});
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    // The message shows the day, a dot and then the milliseconds.
    EXPECT_EQ(e.Message(), "'0.43200000' is not a valid timestamp");
  }
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, 5}), EConvertError);
}

TEST(DateTimeEncodeTest, IncMonthClampsTheDayAndKeepsTheTime) {
  // A start date, the months to add and the expected date. The day is cut back only if the target
  // month is shorter: January 31 plus one month gives February 28 or 29, while October 31 plus 14
  // months stays on the 31st.
  const struct {
    uint16_t y, m, d;
    int32_t n;
    uint16_t ey, em, ed;
  } cases[] = {
      {2005, 1, 31, 1, 2005, 2, 28},   {2004, 1, 31, 1, 2004, 2, 29},  {2005, 3, 31, -1, 2005, 2, 28},
      {2005, 12, 15, 1, 2006, 1, 15},  {2005, 1, 15, -13, 2003, 12, 15}, {2005, 1, 15, 0, 2005, 1, 15},
      {2004, 2, 29, 12, 2005, 2, 28},  {2005, 5, 31, -24, 2003, 5, 31}, {2005, 10, 31, 14, 2006, 12, 31},
  };
  for (const auto& c : cases) {
    TDateTime r = IncMonth(EncodeDate(c.y, c.m, c.d) + 0.75, c.n);
    EXPECT_EQ(r, EncodeDate(c.ey, c.em, c.ed) + 0.75) << c.y << "-" << c.m << "-" << c.d << " " << c.n;
  }
  // Crossing the origin flips the sign of the fraction: 06:00 on 1899-11-30 is -30.25, and a month
  // later it is 0.25. The month count defaults to 1.
  EXPECT_EQ(IncMonth(EncodeDate(1899, 11, 30) - 0.25), EncodeDate(1899, 12, 30) + 0.25);
}

TEST(DateTimeEncodeTest, ReplaceDateAndTime) {
  TDateTime dt = EncodeDate(2005, 3, 7) + 0.25;
  // Just the time of the second value is taken; its 1990 date is ignored.
  ReplaceTime(dt, EncodeDate(1990, 1, 1) + 0.75);
  EXPECT_EQ(dt, EncodeDate(2005, 3, 7) + 0.75);
  ReplaceDate(dt, EncodeDate(1850, 6, 1));
  // 18:00 was +0.75 on the old date and has to become -0.75 on a date before the origin.
  EXPECT_EQ(dt, EncodeDate(1850, 6, 1) - 0.75);
}

}  // namespace
