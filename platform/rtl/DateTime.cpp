/*
 * Converts between calendar fields, text and the fractional-day TDateTime. Decoding goes through
 * DateTimeToTimeStamp, which rounds to whole milliseconds before splitting off the day, so the
 * date, time and weekday read from one value agree. Formatting walks the format string with a
 * TDateFormatter that decodes on demand and appends to the caller's string. Parsing moves a
 * TDateScanner along the text, and the Try functions accept a value only if the scanner has
 * reached the end; the StrTo and Def forms wrap them. Parsing a short or omitted year also reads
 * the clock through CurrentYear.
 */
#include "rtl/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rtl/Clock.h"
#include "rtl/Math.h"

// Row 0 is for common years and row 1 for leap years, so the bool from IsLeapYear serves directly
// as the index.
const TDayTable MonthDays[2] = {{{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}},
                                {{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}}};

namespace {

// Days in 1, 4, 100 and 400 years: 365, 1461, 36524 and 146097. A century drops one leap day and
// the 400-year cycle gets one back.
constexpr int32_t D1 = 365;
constexpr int32_t D4 = D1 * 4 + 1;
constexpr int32_t D100 = D4 * 25 - 1;
constexpr int32_t D400 = D100 * 4 + 1;

// Only a to z change, whatever the C locale, so the bytes of non-ASCII text pass through
// untouched.
char UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII case-insensitive "does text at p begin with word".
bool StartsWithI(const char* p, const char* end, const char* word) {
  // Text that ends before the word does is no match, while an empty word matches anywhere;
  // ScanString has to exclude that case itself.
  for (; *word; ++word, ++p)
    if (p >= end || UpCase(*p) != UpCase(*word)) return false;
  return true;
}

// Time-stamp day number (1 = 0001-01-01) to year, month, day; false before day 1.
bool DecodeDayNumber(int32_t t, uint16_t& year, uint16_t& month, uint16_t& day) {
  if (t <= 0) {
    year = month = day = 0;
    return false;
  }
  // From here t counts from zero. Day 146097 becomes 146096: the century quotient 4 is held to 3,
  // leaving 36524; 24 four-year blocks leave 1460; the year quotient 4 is held to 3, leaving 365.
  // That gives year 400, and the month loop ends at December 31.
  --t;
  int32_t y = 1;
  y += (t / D400) * 400;
  t %= D400;
  int32_t n = t / D100;
  if (n == 4) n = 3;  // the last day of a 400-year cycle
  y += n * 100;
  t -= n * D100;
  y += (t / D4) * 4;
  t %= D4;
  n = t / D1;
  if (n == 4) n = 3;  // the last day of a leap year
  y += n;
  t -= n * D1;
  // The table can be chosen only now that the year is final, because February's length depends on
  // it.
  const TDayTable& table = MonthDays[IsLeapYear(static_cast<uint16_t>(y))];
  int32_t m = 1;
  // The remaining t is smaller than the length of the year, so the loop stops by month 12 at the
  // latest.
  while (t >= table[m]) {
    t -= table[m];
    ++m;
  }
  year = static_cast<uint16_t>(y);
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(t + 1);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Formatting

class TDateFormatter {
public:
  TDateFormatter(TDateTime dt, const TFormatSettings& fs, String& out) : FDateTime(dt), FSettings(fs), FOut(out) {}

  void Append(const String& format) { AppendFormat(format.data(), format.data() + format.size()); }

private:
  TDateTime FDateTime;
  // Settings and output are held by reference, so both must outlive the formatter.
  const TFormatSettings& FSettings;
  String& FOut;
  // Nesting depth of AppendFormat: 1 for the caller's format, 2 for a format taken from the
  // settings. A third level appends nothing.
  int FLevel = 0;
  // Date and time are decoded at most once per formatter, and nested formats reuse the fields.
  bool FDateDecoded = false;
  bool FTimeDecoded = false;
  uint16_t FYear = 0, FMonth = 0, FDay = 0;
  uint16_t FHour = 0, FMin = 0, FSec = 0, FMSec = 0;

  void GetDate() {
    if (!FDateDecoded) DecodeDate(FDateTime, FYear, FMonth, FDay);
    FDateDecoded = true;
  }
  void GetTime() {
    if (!FTimeDecoded) DecodeTime(FDateTime, FHour, FMin, FSec, FMSec);
    FTimeDecoded = true;
  }
  void AppendNumber(unsigned value, int minDigits) {
    char buf[16];
    // Pads with zeros to minDigits but never cuts: 7 with width 3 gives 007, and 12 with width 1
    // gives 12.
    int n = std::snprintf(buf, sizeof buf, "%0*u", minDigits, value);
    FOut.append(buf, static_cast<size_t>(n));
  }
  // Day names are indexed from Sunday.
  const String& DayName(bool longName) {
    int dow = DayOfWeek(FDateTime) - 1;
    if (dow < 0) dow = 0;
    return longName ? FSettings.LongDayNames[static_cast<size_t>(dow)]
                    : FSettings.ShortDayNames[static_cast<size_t>(dow)];
  }

  // Nested formats (c, ddddd, dddddd, t, tt) expand one level deep only, so that a format naming
  // itself cannot recurse for ever.
  // The locale's marker texts; a locale without them (both empty) keeps the 24-hour clock under "AMPM".
  bool HasAmPmTexts() const { return !FSettings.TimeAMString.empty() || !FSettings.TimePMString.empty(); }

  void AppendFormat(const char* p, const char* end) {
    if (FLevel >= 2) return;
    ++FLevel;
    // Holds the last letter token of this level. Separators and quoted text leave it alone, so in
    // hh:mm the m still follows an h and means minutes.
    char lastToken = ' ';
    // Local to one level: a marker in a nested format does not affect the hours of the outer one.
    // Once set, it holds for the rest of this level.
    bool use12HourClock = false;
    while (p < end) {
      char starter = *p++;
      char token = UpCase(starter);
      if (IsAsciiLetter(token)) {
        // The replaced token is stored as the last one, so in h:m m the second m is a month again.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      auto getCount = [&] {
        // The starter is already consumed, hence the 1. Comparing with the starter rather than the
        // token keeps the count right for an m that was turned into minutes.
        int count = 1;
        while (p < end && UpCase(*p) == UpCase(starter)) {
          ++p;
          ++count;
        }
        return count;
      };
      switch (token) {
        case 'Y': {
          int count = getCount();
          GetDate();
          if (count <= 2)
            AppendNumber(FYear % 100u, 2);
          else
            AppendNumber(FYear, 4);
          break;
        }
        case 'M': {
          int count = getCount();
          GetDate();
          // A date before year 1 decodes to month 0. It prints as a number, but a name is left out
          // because the index would fall below the array.
          if (count <= 2)
            AppendNumber(FMonth, count);
          else if (FMonth >= 1)
            FOut += count == 3 ? FSettings.ShortMonthNames[FMonth - 1u] : FSettings.LongMonthNames[FMonth - 1u];
          break;
        }
        case 'D': {
          int count = getCount();
          if (count <= 2) {
            GetDate();
            AppendNumber(FDay, count);
          } else if (count <= 4) {
            FOut += DayName(count == 4);
          } else {
            // Five letters expand the short date format, six or more the long one. Both go back
            // through AppendFormat and so use up one level of nesting.
            Append(count == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat);
          }
          break;
        }
        case 'H': {
          int count = getCount();
          GetTime();
          // The hour is on the 12-hour clock when the next am/pm marker comes before the next hour
          // token; quoted text is passed over.
          bool quoted = false;
          // Looks ahead without moving p. An unquoted a that starts no marker also ends the search
          // and leaves the hour on the 24-hour clock.
          for (const char* q = p; q < end; ++q) {
            char c = *q;
            if ((c == 'A' || c == 'a') && !quoted) {
              if (StartsWithI(q, end, "AM/PM") || StartsWithI(q, end, "A/P") ||
                  (StartsWithI(q, end, "AMPM") && HasAmPmTexts()))
                use12HourClock = true;
              break;
            }
            if (c == 'H' || c == 'h') break;
            if (c == '\'' || c == '"') quoted = !quoted;
          }
          unsigned h = FHour;
          if (use12HourClock) {
            // Midnight shows as 12, 13 as 1 and 23 as 11; noon stays 12.
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          // Longer runs are consumed whole but pad to two digits only, so hhh prints like hh.
          AppendNumber(h, count > 2 ? 2 : count);
          break;
        }
        case 'N': {
          int count = getCount();
          GetTime();
          AppendNumber(FMin, count > 2 ? 2 : count);
          break;
        }
        case 'S': {
          int count = getCount();
          GetTime();
          AppendNumber(FSec, count > 2 ? 2 : count);
          break;
        }
        case 'Z': {
          int count = getCount();
          GetTime();
          // The value is a millisecond count, not a decimal fraction: 7 ms prints as 7, 07 or 007
          // for z, zz or zzz.
          AppendNumber(FMSec, count > 3 ? 3 : count);
          break;
        }
        case 'T': {
          int count = getCount();
          Append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat);
          break;
        }
        case 'A': {
          GetTime();
          // Steps back onto the letter already consumed, so the whole marker can be compared. The
          // later advances of p are therefore one less than the marker's length.
          const char* q = p - 1;
          if (StartsWithI(q, end, "AM/PM")) {
            // The marker's own letters, in the case the format wrote them.
            FOut.append(FHour >= 12 ? q + 3 : q, 2);
            p += 4;
            use12HourClock = true;
          } else if (StartsWithI(q, end, "A/P")) {
            FOut.append(FHour >= 12 ? q + 2 : q, 1);
            p += 2;
            use12HourClock = true;
          } else if (StartsWithI(q, end, "AMPM")) {
            FOut += FHour < 12 ? FSettings.TimeAMString : FSettings.TimePMString;
            p += 3;
            // Without the locale's texts nothing would tell the morning from the evening: 0-23 then.
            if (HasAmPmTexts()) use12HourClock = true;
          } else if (StartsWithI(q, end, "AAAA")) {
            // The four-letter form is tested before the three-letter one, which would match its
            // beginning as well.
            FOut += DayName(true);
            p += 3;
          } else if (StartsWithI(q, end, "AAA")) {
            FOut += DayName(false);
            p += 2;
          } else {
            FOut += starter;
          }
          break;
        }
        case 'C': {
          getCount();
          Append(FSettings.ShortDateFormat);
          GetTime();
          // Milliseconds alone do not bring out the time: 00:00:00.500 prints as the date only.
          if (FHour != 0 || FMin != 0 || FSec != 0) {
            FOut += ' ';
            Append(FSettings.LongTimeFormat);
          }
          break;
        }
        case '/':
          // A zero separator means none is set, and nothing is written for it.
          if (FSettings.DateSeparator != 0) FOut += FSettings.DateSeparator;
          break;
        case ':':
          if (FSettings.TimeSeparator != 0) FOut += FSettings.TimeSeparator;
          break;
        case '\'':
        case '"': {
          const char* start = p;
          while (p < end && *p != starter) ++p;
          // The literal ends at the same kind of quote that opened it, so the other kind can stand
          // inside. An unclosed literal runs to the end of the format.
          FOut.append(start, static_cast<size_t>(p - start));
          if (p < end) ++p;
          break;
        }
        default:
          FOut += starter;
          break;
      }
    }
    --FLevel;
  }
};

// ---------------------------------------------------------------------------------------------------
// Parsing

enum class TDateOrder { MDY, DMY, YMD };

// The order of the first day, month or year letter of the short date format.
TDateOrder GetDateOrder(const String& format) {
  // Only the first of the three letters decides: dd/mm/yyyy gives DMY. A format with none of them
  // falls back to MDY.
  for (char c : format) {
    switch (UpCase(c)) {
      case 'Y': return TDateOrder::YMD;
      case 'M': return TDateOrder::MDY;
      case 'D': return TDateOrder::DMY;
      default: break;
    }
  }
  return TDateOrder::MDY;
}

// A cursor over the text. A failed scan may already have moved Pos past blanks or earlier parts,
// so a caller that wants to try another reading starts a new scanner.
class TDateScanner {
public:
  TDateScanner(const String& s, const TFormatSettings& fs) : FText(s), FSettings(fs) {}

  size_t Pos = 0;
  bool AtEnd() const { return Pos >= FText.size(); }

  void ScanBlanks() {
    while (Pos < FText.size() && FText[Pos] == ' ') ++Pos;
  }

  // The whole run of digits: a number is never split, so "10000" is no year 1000 followed by an hour 0.
  // A value beyond what a date or time field can hold fails.
  bool ScanNumber(uint16_t& number, int& digits) {
    ScanBlanks();
    size_t i = Pos;
    unsigned n = 0;
    while (i < FText.size() && FText[i] >= '0' && FText[i] <= '9') {
      // The cap at 65536 sticks once reached, so a digit run of any length cannot overflow n and
      // still fails the check below.
      n = std::min(n * 10 + static_cast<unsigned>(FText[i] - '0'), 0x10000u);
      ++i;
    }
    if (i == Pos || n > 0xFFFFu) return false;
    // Leading zeros count as digits, and ScanDate relies on it: 0030 is the year 30, while 30 gets
    // a century added.
    digits = static_cast<int>(i - Pos);
    Pos = i;
    number = static_cast<uint16_t>(n);
    return true;
  }

  bool ScanChar(char c) {
    ScanBlanks();
    if (Pos < FText.size() && FText[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }

  bool ScanString(const String& symbol) {
    // An unset marker text must not match; otherwise each time would be read as having an AM
    // marker.
    if (symbol.empty()) return false;
    ScanBlanks();
    const char* p = FText.data() + Pos;
    if (!StartsWithI(p, FText.data() + FText.size(), symbol.c_str())) return false;
    Pos += symbol.size();
    return true;
  }

  bool ScanDate(TDateTime& date) {
    TDateOrder order = GetDateOrder(FSettings.ShortDateFormat);
    uint16_t n1 = 0, n2 = 0, n3 = 0, y = 0, m = 0, d = 0;
    int l1 = 0, l2 = 0, l3 = 0;
    if (!(ScanNumber(n1, l1) && ScanChar(FSettings.DateSeparator) && ScanNumber(n2, l2))) return false;
    if (ScanChar(FSettings.DateSeparator)) {
      if (!ScanNumber(n3, l3)) return false;
      int yearLen;
      // A year written with three or more digits first reads as year-month-day whatever the order.
      if (order == TDateOrder::YMD || l1 > 2) {
        y = n1, yearLen = l1, m = n2, d = n3;
      } else if (order == TDateOrder::MDY) {
        y = n3, yearLen = l3, m = n1, d = n2;
      } else {
        y = n3, yearLen = l3, m = n2, d = n1;
      }
      if (yearLen <= 2) {
        // With a window of 50 and the current year 2030 the base is 1980. The year 80 becomes
        // 1980; 79 first becomes 1979, lies below the base and moves to 2079. A window of 0 keeps
        // the century of the current year.
        int window = FSettings.TwoDigitYearCenturyWindow;
        int centuryBase = CurrentYear() - window;
        int year = y + centuryBase / 100 * 100;
        if (window > 0 && year < centuryBase) year += 100;
        y = static_cast<uint16_t>(year);
      }
    } else {
      // The year comes from the clock, so 29 February without a year is accepted only in a leap
      // year.
      y = CurrentYear();
      if (order == TDateOrder::MDY) {
        m = n1, d = n2;
      } else {
        d = n1, m = n2;
      }
    }
    // One further separator after a three-part date is accepted. Skipping the blanks lets AtEnd
    // succeed, or ScanTime start, right behind the date.
    ScanChar(FSettings.DateSeparator);
    ScanBlanks();
    return TryEncodeDate(y, m, d, date);
  }

  bool ScanTime(TDateTime& time) {
    // -1 means no marker seen, 0 means AM and 12 means PM. The marker after the time is looked for
    // only if none came before it.
    int baseHour = -1;
    if (ScanString(FSettings.TimeAMString) || ScanString("AM"))
      baseHour = 0;
    else if (ScanString(FSettings.TimePMString) || ScanString("PM"))
      baseHour = 12;
    if (baseHour >= 0) ScanBlanks();
    uint16_t hour = 0, min = 0, sec = 0, msec = 0;
    int digits = 0;
    if (!ScanNumber(hour, digits)) return false;
    // Minutes, seconds and milliseconds are each optional, so a lone 7 is 07:00. A separator that
    // is present must be followed by a number.
    if (ScanChar(FSettings.TimeSeparator)) {
      if (!ScanNumber(min, digits)) return false;
      if (ScanChar(FSettings.TimeSeparator)) {
        if (!ScanNumber(sec, digits)) return false;
        if (ScanChar(FSettings.DecimalSeparator))
          if (!ScanNumber(msec, digits)) return false;
      }
    }
    if (baseHour < 0) {
      if (ScanString(FSettings.TimeAMString) || ScanString("AM"))
        baseHour = 0;
      else if (ScanString(FSettings.TimePMString) || ScanString("PM"))
        baseHour = 12;
    }
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12. Turning 12 into 0 before adding the base makes 12
      // AM hour 0, 12 PM hour 12 and 7 PM hour 19.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour = static_cast<uint16_t>(hour + baseHour);
    }
    ScanBlanks();
    return TryEncodeTime(hour, min, sec, msec, time);
  }

private:
  const String& FText;
  const TFormatSettings& FSettings;
};

// Before day zero the time is subtracted to keep the sign rule: date -1 with time 0.25 gives
// -1.25, not -0.75.
TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

[[noreturn]] void ConvertError(const String& s, const char* what) {
  throw EConvertError("'" + s + "' is not a valid " + what);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

bool IsLeapYear(uint16_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

uint16_t DaysInAMonth(uint16_t year, uint16_t month) {
  if (month < 1 || month > 12) return 0;
  return MonthDays[IsLeapYear(year)][month];
}

bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const TDayTable& table = MonthDays[IsLeapYear(year)];
  if (day < 1 || day > table[month]) return false;
  int32_t days = day;
  for (int m = 1; m < month; ++m) days += table[m];
  int32_t i = year - 1;
  // Days of the full years before, plus the day of the year. For 1899-12-30, i is 1898: 692770 +
  // 474 - 18 + 4 + 364 = 693594, and subtracting DateDelta gives 0. The output is left alone on
  // failure.
  date = static_cast<TDateTime>(i * 365 + i / 4 - i / 100 + i / 400 + days - DateDelta);
  return true;
}

bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  // The largest sum is 86399999, which fits an int; dividing it once as a double gives 0.25 for
  // 06:00.
  time = static_cast<TDateTime>(hour * 3600000 + min * 60000 + sec * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, min, sec, msec, result)) throw EConvertError("Invalid argument to time encode");
  return result;
}

void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day) {
  // The result can be ignored, since a day before year 1 already sets the three fields to zero. A
  // time within half a millisecond of midnight may round into the neighbouring day.
  DecodeDayNumber(DateTimeToTimeStamp(date).Date, year, month, day);
}

void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec) {
  int32_t ms = DateTimeToTimeStamp(time).Time;
  hour = static_cast<uint16_t>(ms / 3600000);
  ms %= 3600000;
  min = static_cast<uint16_t>(ms / 60000);
  ms %= 60000;
  sec = static_cast<uint16_t>(ms / 1000);
  msec = static_cast<uint16_t>(ms % 1000);
}

bool DecodeDateFully(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dow) {
  int32_t t = DateTimeToTimeStamp(date).Date;
  if (!DecodeDayNumber(t, year, month, day)) {
    dow = 0;
    return false;
  }
  // The day number is positive here, so the remainder needs no correction: day 1 gives 2, a
  // Monday.
  dow = static_cast<uint16_t>(t % 7 + 1);
  return IsLeapYear(year);
}

uint16_t DayOfWeek(TDateTime date) {
  int32_t t = DateTimeToTimeStamp(date).Date;
  int32_t r = t % 7;
  // The remainder of a negative number is negative or zero in C++. Day -1 gives -1, is lifted to 6
  // and comes out as 7, Saturday.
  if (r < 0) r += 7;
  return static_cast<uint16_t>(r + 1);
}

TDateTime IncMonth(TDateTime date, int32_t numberOfMonths) {
  uint16_t year, month, day;
  DecodeDate(date, year, month, day);
  // Counts months from year 0 with January as 0, in 64 bits so that no numberOfMonths can overflow
  // it. January 2023 plus one is 24277, which splits into year 2023 and month 2.
  int64_t total = static_cast<int64_t>(year) * 12 + (month - 1) + numberOfMonths;
  // Rounds down for negative totals too, which keeps newMonth within 1 to 12: a total of -1 gives
  // year -1, month 12.
  int64_t newYear = total >= 0 ? total / 12 : (total - 11) / 12;
  uint16_t newMonth = static_cast<uint16_t>(total - newYear * 12 + 1);
  // Must come before the casts to 16 bits, which could wrap a year out of range into a valid one.
  if (newYear < 1 || newYear > 9999) throw EConvertError("Invalid argument to date encode");
  uint16_t days = DaysInAMonth(static_cast<uint16_t>(newYear), newMonth);
  // January 31 plus one month becomes February 28 or 29. The clamped day is not remembered, so
  // adding the months one at a time can give a different day than adding them at once.
  TDateTime result = EncodeDate(static_cast<uint16_t>(newYear), newMonth, day > days ? days : day);
  ReplaceTime(result, date);
  return result;
}

void ReplaceTime(TDateTime& dateTime, TDateTime newTime) {
  dateTime = std::trunc(dateTime);
  // Only the size of the fraction counts; the sign is taken from the date being kept. Date -1 with
  // a time of 0.25 becomes -1.25.
  double t = std::fabs(Frac(newTime));
  dateTime = dateTime >= 0 ? dateTime + t : dateTime - t;
}

void ReplaceDate(TDateTime& dateTime, TDateTime newDate) {
  // Works on a copy because dateTime must still supply its time of day to ReplaceTime.
  TDateTime temp = newDate;
  ReplaceTime(temp, dateTime);
  dateTime = temp;
}

TDateTime Now() { return CurrentClock().Now(); }
// Date and Time each read the clock anew, so a pair of calls can straddle midnight. Code that
// needs both should split a single Now.
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() { return Frac(Now()); }

uint16_t CurrentYear() {
  uint16_t y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

TTimeStamp DateTimeToTimeStamp(TDateTime dateTime) {
  // Rounding comes before the split, so a carry reaches the day as well. For -1.25 the count is
  // -108000000; its absolute value splits into 1 day and 21600000 ms, giving 06:00 on day 693593.
  int64_t ms = Round(dateTime * MSecsPerDay);
  bool negative = ms < 0;
  if (negative) ms = -ms;
  TTimeStamp ts;
  ts.Time = static_cast<int32_t>(ms % MSecsPerDay);
  int64_t days = ms / MSecsPerDay;
  ts.Date = static_cast<int32_t>((negative ? -days : days) + DateDelta);
  return ts;
}

int32_t DateTimeToDayNumber(TDateTime dateTime) { return DateTimeToTimeStamp(std::trunc(dateTime)).Date; }

int32_t DateTimeToTimeOfDayMSecs(TDateTime dateTime) {
  // A Time of 0 is either a real midnight, with a fraction near 0, or a carry from the end of the
  // day, with a fraction near 1. The test against 0.5 tells them apart.
  const TTimeStamp ts = DateTimeToTimeStamp(dateTime);
  // Rounding to the millisecond carried the last half millisecond of a day into the next one.
  if (ts.Time == 0 && std::fabs(dateTime - std::trunc(dateTime)) > 0.5) return MSecsPerDay - 1;
  return ts.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  int64_t ms = Round(msecs);
  TTimeStamp ts;
  // No DateDelta here: the count uses the time stamp's own day numbers, as in TimeStampToMSecs.
  // 86400001 gives day 1 and 1 ms.
  ts.Date = static_cast<int32_t>(ms / MSecsPerDay);
  ts.Time = static_cast<int32_t>(ms % MSecsPerDay);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp) {
  if (timeStamp.Time < 0 || timeStamp.Date <= 0)
    throw EConvertError("'" + std::to_string(timeStamp.Date) + "." + std::to_string(timeStamp.Time) +
                        "' is not a valid timestamp");
  // One division of the whole millisecond count, so the result is the nearest double.
  int64_t ms = static_cast<int64_t>(timeStamp.Date - DateDelta) * MSecsPerDay;
  ms = ms >= 0 ? ms + timeStamp.Time : ms - timeStamp.Time;
  return static_cast<double>(ms) / MSecsPerDay;
}

double TimeStampToMSecs(const TTimeStamp& timeStamp) {
  return static_cast<double>(static_cast<int64_t>(timeStamp.Date) * MSecsPerDay + timeStamp.Time);
}

// ---------------------------------------------------------------------------------------------------

void DateTimeToString(String& result, const String& format, TDateTime dateTime, const TFormatSettings& settings) {
  result.clear();
  TDateFormatter f(dateTime, settings, result);
  // DateTimeToStr relies on this default by passing an empty format.
  f.Append(format.empty() ? String("C") : format);
}

void DateTimeToString(String& result, const String& format, TDateTime dateTime) {
  DateTimeToString(result, format, dateTime, FormatSettings());
}

String FormatDateTime(const String& format, TDateTime dateTime, const TFormatSettings& settings) {
  String result;
  DateTimeToString(result, format, dateTime, settings);
  return result;
}

String FormatDateTime(const String& format, TDateTime dateTime) {
  return FormatDateTime(format, dateTime, FormatSettings());
}

String DateToStr(TDateTime date, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, date, settings);
}
String DateToStr(TDateTime date) { return DateToStr(date, FormatSettings()); }

String TimeToStr(TDateTime time, const TFormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, time, settings);
}
String TimeToStr(TDateTime time) { return TimeToStr(time, FormatSettings()); }

String DateTimeToStr(TDateTime dateTime, const TFormatSettings& settings) {
  return FormatDateTime(String(), dateTime, settings);
}
String DateTimeToStr(TDateTime dateTime) { return DateTimeToStr(dateTime, FormatSettings()); }

// ---------------------------------------------------------------------------------------------------

bool TryStrToDate(const String& s, TDateTime& value, const TFormatSettings& settings) {
  TDateScanner sc(s, settings);
  TDateTime date;
  // Leftover text makes the whole parse fail, and value is assigned only after both checks pass.
  if (!sc.ScanDate(date) || !sc.AtEnd()) return false;
  value = date;
  return true;
}

bool TryStrToTime(const String& s, TDateTime& value, const TFormatSettings& settings) {
  TDateScanner sc(s, settings);
  TDateTime time;
  if (!sc.ScanTime(time) || !sc.AtEnd()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(const String& s, TDateTime& value, const TFormatSettings& settings) {
  {
    TDateScanner sc(s, settings);
    TDateTime date = 0, time = 0;
    // The date reading is tried first, so it wins where the date and time separators are the same
    // character.
    if (sc.ScanDate(date) && (sc.AtEnd() || (sc.ScanTime(time) && sc.AtEnd()))) {
      value = Combine(date, time);
      return true;
    }
  }
  // Starts over from the beginning of the text with a new scanner, since the attempt above has
  // moved its own.
  return TryStrToTime(s, value, settings);
}

bool TryStrToDate(const String& s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings()); }
bool TryStrToTime(const String& s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings()); }
bool TryStrToDateTime(const String& s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings()); }

TDateTime StrToDate(const String& s, const TFormatSettings& settings) {
  TDateTime v;
  // ConvertError never returns, so v is read only after a successful parse has set it.
  if (!TryStrToDate(s, v, settings)) ConvertError(s, "date");
  return v;
}
TDateTime StrToTime(const String& s, const TFormatSettings& settings) {
  TDateTime v;
  if (!TryStrToTime(s, v, settings)) ConvertError(s, "time");
  return v;
}
TDateTime StrToDateTime(const String& s, const TFormatSettings& settings) {
  TDateTime v;
  if (!TryStrToDateTime(s, v, settings)) ConvertError(s, "date and time");
  return v;
}
TDateTime StrToDate(const String& s) { return StrToDate(s, FormatSettings()); }
TDateTime StrToTime(const String& s) { return StrToTime(s, FormatSettings()); }
TDateTime StrToDateTime(const String& s) { return StrToDateTime(s, FormatSettings()); }

TDateTime StrToDateDef(const String& s, TDateTime def, const TFormatSettings& settings) {
  TDateTime v;
  // Any failure yields def, including empty text, and the caller cannot tell it from a parsed
  // value equal to def.
  return TryStrToDate(s, v, settings) ? v : def;
}
TDateTime StrToTimeDef(const String& s, TDateTime def, const TFormatSettings& settings) {
  TDateTime v;
  return TryStrToTime(s, v, settings) ? v : def;
}
TDateTime StrToDateTimeDef(const String& s, TDateTime def, const TFormatSettings& settings) {
  TDateTime v;
  return TryStrToDateTime(s, v, settings) ? v : def;
}
TDateTime StrToDateDef(const String& s, TDateTime def) { return StrToDateDef(s, def, FormatSettings()); }
TDateTime StrToTimeDef(const String& s, TDateTime def) { return StrToTimeDef(s, def, FormatSettings()); }
TDateTime StrToDateTimeDef(const String& s, TDateTime def) { return StrToDateTimeDef(s, def, FormatSettings()); }
