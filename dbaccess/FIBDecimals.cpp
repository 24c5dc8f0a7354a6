/*
 * Moves decimal values between packed decimal records, integers with a count of decimal places,
 * doubles and text. The integer with its places is the hub: records are unpacked into it before
 * they become text or a long double, and the text gets its separator by digit position alone.
 * Display formatting starts from such text, rounds it as text and fits the mask's literals around
 * it. The numeric conversions report a misfit with false, and their output counts only after true.
 */
#include "dbaccess/FIBDecimals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dbaccess/FIBMiscellaneous.h"
#include "rtl/SysUtils.h"

bool ScaledInt64ToBcd(int32_t s, TBcd& bcd, int64_t v) {
  // The record's digits are right-aligned, so the four-place form of v holds exactly v's digits; only
  // the places byte has to say s instead of 4.
  bool ok = CurrToBCD(Currency::FromScaled(v), bcd, 32, 4);
  // The low six bits take the places and the top bit the sign, so -1255 with 2 places gives 2 +
  // 128 = 130. The mask keeps bit 64 clear, which BcdToScaledInt64 would read as a blank record.
  bcd.SignSpecialPlaces = static_cast<uint8_t>((s & 63) | (v < 0 ? 128 : 0));
  return ok;
}

bool BcdToScaledInt64(const TBcd& bcd, int64_t& v, int32_t& s) {
  // Bit 64 stays in s, so a blank record returns true with s of 64 or more; callers have to test
  // for that before they use s as places.
  s = bcd.SignSpecialPlaces & 127;
  if (s >= 64) {
    v = 0;
    return true;
  }
  const bool negative = (bcd.SignSpecialPlaces & 128) != 0;
  // The digits as written, most significant first; the record may carry more of them than a 64-bit
  // integer holds, as leading zeros or as zeros after the last significant decimal.
  String digits;
  const int32_t precision = std::min<int32_t>(bcd.Precision, 64);
  for (int32_t i = 0; i < precision; ++i) {
    const int32_t nibble = i % 2 == 0 ? bcd.Fraction[i / 2] >> 4 : bcd.Fraction[i / 2] & 0x0F;
    if (nibble > 9) return false;
    if (!digits.empty() || nibble != 0) digits += static_cast<char>('0' + nibble);
  }
  int32_t places = s;
  // A negative value may reach 2^63, one more than the largest positive one.
  const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
  auto fits = [&](uint64_t& m) {
    if (digits.size() > 20) return false;
    m = 0;
    for (char c : digits) {
      const uint64_t d = static_cast<uint64_t>(c - '0');
      if (m > (UINT64_MAX - d) / 10) return false;
      m = m * 10 + d;
    }
    return m <= limit;
  };
  uint64_t m = 0;
  // Zeros after the last significant decimal say nothing: they go when the value does not fit with them.
  while (!fits(m)) {
    // Only a zero among the decimals may go: 1234567890123456789.00 has 21 digits, loses both
    // zeros and fits with 0 places. A zero of the whole part carries value, so there the
    // conversion fails.
    if (places == 0 || digits.empty() || digits.back() != '0') return false;
    digits.pop_back();
    --places;
  }
  s = places;
  // Negated as unsigned, because 2^63 has no positive int64_t form; 0 - 2^63 becomes INT64_MIN.
  v = negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
  return true;
}

bool RescaleScaledInt64(int64_t v, int32_t from, int32_t to, int64_t& result) {
  if (from < 0 || to < 0 || from > 18 || to > 18) return false;
  if (to >= from) {
    const __int128 r = static_cast<__int128>(v) * static_cast<__int128>(Int64Power10(to - from));
    if (r > INT64_MAX || r < INT64_MIN) return false;
    result = static_cast<int64_t>(r);
    return true;
  }
  const int64_t divisor = Int64Power10(from - to);
  int64_t q = v / divisor;
  const int64_t r = v % divisor;
  // Half to even: a remainder of exactly half goes to the even quotient.
  const __int128 twice = static_cast<__int128>(r < 0 ? -static_cast<__int128>(r) : r) * 2;
  // The quotient was cut toward zero, so rounding moves it away from zero by the sign of v. From 2
  // places to 1, 125 gives 12 with a tie and stays, 135 gives 13 and becomes 14, and -135 becomes
  // -14.
  if (twice > divisor || (twice == divisor && q % 2 != 0)) q += v < 0 ? -1 : 1;
  result = q;
  return true;
}

bool DoubleToScaledInt64(double v, int32_t places, TRoundTies ties, int64_t& result) {
  if (!std::isfinite(v) || places < 0 || places > 18) return false;
  __int128 scaled = 0;
  if (std::trunc(v) == v) {
    // 2^63 is itself a double but no int64_t, hence the open upper bound; the cast below would be
    // undefined outside this range.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return false;
    scaled = static_cast<__int128>(static_cast<int64_t>(v)) * Int64Power10(places);
  } else {
    // The shortest digits d1 d2 ... dn and the exponent e of d1: the value is those digits times
    // 10^(e - n + 1). A fraction lies below 2^52, so e is at most 15; it may be far below zero.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific);
    const char* const end = written.ptr;
    const char* p = text;
    __int128 digits = 0;
    int32_t count = 0;
    for (; p < end && *p != 'e'; ++p) {
      if (*p == '.') continue;
      digits = digits * 10 + (*p - '0');
      ++count;
    }
    int32_t exponent = 0;
    if (p < end) ++p;  // the 'e'
    // from_chars takes a minus sign only.
    if (p < end && *p == '+') ++p;
    std::from_chars(p, end, exponent);
    // Relates the last digit to the last wanted place: 1.25 with places 1 has digits 125, count 3,
    // exponent 0 and shift -1. So 125 / 10 leaves 12 and a tie, giving 12 for ToEven and 13 for
    // AwayFromZero.
    const int32_t shift = exponent - count + 1 + places;
    if (shift >= 0) {
      // At most 17 digits and a shift of at most 33 stay within 128 bits; past 19 digits it cannot fit.
      if (count + shift > 19) return false;
      scaled = digits;
      for (int32_t i = 0; i < shift; ++i) scaled *= 10;
    } else if (-shift > count) {
      scaled = 0;  // below a tenth of the last place: no tie, nothing to round up
    } else {
      const __int128 divisor = Int64Power10(-shift);
      scaled = digits / divisor;
      const __int128 twice = digits % divisor * 2;
      if (twice > divisor || (twice == divisor && (ties == TRoundTies::AwayFromZero || scaled % 2 != 0))) ++scaled;
    }
    // The sign returns only after rounding, so both tie rules treat 1.25 and -1.25 alike.
    if (v < 0) scaled = -scaled;
  }
  if (scaled < INT64_MIN || scaled > INT64_MAX) return false;
  result = static_cast<int64_t>(scaled);
  return true;
}

int64_t Int64Power10(int32_t n) {
  int64_t p = 1;
  for (int32_t i = 0; i < n; ++i) p *= 10;
  return p;
}

bool BcdToExtended(const TBcd& bcd, long double& x) {
  int64_t v = 0;
  int32_t s = 0;
  if (!BcdToScaledInt64(bcd, v, s)) return false;
  x = static_cast<long double>(v);
  if (s >= 64) s = 0;
  if (s <= 18) {
    // E10 is read from index 18 for no places down to index 0 for 18 places; more places would
    // make the index negative, so they divide step by step.
    x *= E10[18 - s];
  } else {
    for (int32_t i = 0; i < s; ++i) x /= 10;
  }
  return true;
}

int32_t CompareBcd(const TBcd& a, const TBcd& b) {
  long double x = 0, y = 0;
  BcdToExtended(a, x);
  BcdToExtended(b, y);
  if (x == y) return 0;
  return x < y ? -1 : 1;
}

String BcdToStrDot(const TBcd& bcd) {
  int64_t v = 0;
  int32_t s = 0;
  if (!BcdToScaledInt64(bcd, v, s)) return String();
  return ScaledInt64ToStrSep(s >= 64 ? 0 : s, '.', v);
}

String Int64ToStr(int64_t v) { return std::to_string(v); }

String ScaledInt64ToStrSep(int32_t s, char separator, int64_t v) {
  if (v == 0) return "0";
  String text = Int64ToStr(v);
  // Returns before the trimming below, which would turn the whole number 100 into 1.
  if (s <= 0) return text;
  String sign;
  if (text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  // k counts the whole digits. With s = 3, -5 gives k = -2 and so two zeros after the separator:
  // -0.005.
  int32_t k = static_cast<int32_t>(text.size()) - s;
  String result;
  if (k > 0) {
    result = sign + text.substr(0, static_cast<size_t>(k)) + separator + text.substr(static_cast<size_t>(k));
  } else {
    result = sign + "0" + separator + String(static_cast<size_t>(-k), '0') + text;
  }
  // Stops at the separator so that zeros of the whole part stay: 10000 with s = 2 goes from 100.00
  // to 100.
  while (!result.empty() && result.back() == '0') {
    result.pop_back();
    if (!result.empty() && result.back() == separator) {
      result.pop_back();
      break;
    }
  }
  return result;
}

String ScaledInt64ToStr(int32_t s, int64_t v) {
  return ScaledInt64ToStrSep(s, FormatSettings().DecimalSeparator, v);
}

String RoundDecimalText(const String& text, int32_t n) {
  if (n < 0) n = 0;
  String sign;
  String s = text;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  char sep = FormatSettings().DecimalSeparator;
  size_t pos = s.find(sep);
  if (pos == String::npos || s.size() - pos - 1 <= static_cast<size_t>(n)) return text;
  size_t keep = pos + static_cast<size_t>(n) + 1;  // up to the n-th decimal (or the separator)
  // The first dropped digit alone decides, and it is read before the cut. With the sign set aside,
  // -2.5 rounds to -3.
  bool up = s[keep] >= '5';
  s.resize(keep);
  if (n == 0) s.pop_back();
  if (up) {
    int32_t i = static_cast<int32_t>(s.size()) - 1;
    // Carries the increment left across nines and the separator: 9.96 to one decimal is cut to
    // 9.9, turns into 0.0 and gets a 1 in front, 10.0.
    for (; i >= 0; --i) {
      char& c = s[static_cast<size_t>(i)];
      if (c == sep) continue;
      if (c == '9') {
        c = '0';
        continue;
      }
      if (c >= '0' && c <= '8') ++c;
      break;
    }
    if (i < 0) s.insert(s.begin(), '1');
  }
  return sign + s;
}

namespace {
bool IsFormatChar(char c) { return c == '#' || c == '0' || c == ',' || c == '.'; }
}  // namespace

String FormatDecimalText(const String& mask, const String& number) {
  String result = number;
  String m = mask;
  while (!m.empty() && (m.back() == ' ' || m.back() == '\t')) m.pop_back();
  if (m.empty()) return result;
  const TFormatSettings& fs = FormatSettings();
  const char sep = fs.DecimalSeparator;
  // Suffix and the format section.
  int32_t lastFmt = -1;
  for (int32_t i = static_cast<int32_t>(m.size()) - 1; i >= 0; --i) {
    if (IsFormatChar(m[static_cast<size_t>(i)])) {
      lastFmt = i;
      break;
    }
  }
  if (lastFmt < 0) return result + mask;
  // Cut from mask, not from m, so blanks at the end of the mask reach the output.
  String suffix = mask.substr(static_cast<size_t>(lastFmt) + 1);
  String section = m.substr(0, static_cast<size_t>(lastFmt) + 1);
  String prefix;
  if (section.size() > 1 && !IsFormatChar(section[0])) {
    size_t f = 0;
    while (f < section.size() && !IsFormatChar(section[f])) ++f;
    prefix = section.substr(0, f);
  }
  const int32_t e = static_cast<int32_t>(section.size());
  const size_t dot = section.find('.');
  const int32_t b = dot == String::npos ? 0 : static_cast<int32_t>(dot) + 1;
  int32_t maxDec = 0, minDec = 0;
  String litBefore, litAfter;
  if (b > 0) {
    maxDec = e - b;
    // The last 0 behind the point sets how many decimals are padded, less the literals ahead of
    // it: .0x0 asks for two.
    for (int32_t i = e; i > b; --i) {
      if (section[static_cast<size_t>(i - 1)] == '0') {
        minDec = i - b;
        for (int32_t j = b + 1; j < i; ++j)
          if (!IsFormatChar(section[static_cast<size_t>(j - 1)])) --minDec;
        break;
      }
    }
    if (b >= 3 && !IsFormatChar(section[static_cast<size_t>(b - 2)])) {
      int32_t j = b - 1;
      while (j >= 1 && !IsFormatChar(section[static_cast<size_t>(j - 1)])) --j;
      litBefore = section.substr(static_cast<size_t>(j), static_cast<size_t>(b - 1 - j));
    }
    if (b < e && !IsFormatChar(section[static_cast<size_t>(b)])) {
      int32_t j = b + 1;
      while (j <= e && !IsFormatChar(section[static_cast<size_t>(j - 1)])) ++j;
      litAfter = section.substr(static_cast<size_t>(b), static_cast<size_t>(j - 1 - b));
    }
  } else if (result.find(sep) != String::npos) {
    // No point in the mask: a whole number.
    result = RoundDecimalText(result, 0);
  }
  size_t sp = result.find(sep);
  if (sp == String::npos && minDec > 0) {
    result += sep;
    sp = result.size() - 1;
  }
  if (sp != String::npos) {
    int32_t dec = static_cast<int32_t>(result.size() - sp - 1);
    if (dec >= minDec) {
      if (dec > maxDec) result = RoundDecimalText(result, maxDec);
    } else {
      result += String(static_cast<size_t>(minDec - dec), '0');
    }
  }
  sp = result.find(sep);
  if (sp != String::npos) {
    // The literal behind the separator goes in first, as inserting before the separator moves it.
    result.insert(sp + 1, litAfter);
    result.insert(sp, litBefore);
    sp += litBefore.size();
  }
  if (m.find(',') != String::npos && sp != String::npos && !fs.ThousandSeparator.empty()) {
    size_t start = (!result.empty() && result[0] == '-') ? 1 : 0;
    size_t lastDigit = sp - litBefore.size();  // one past the last integer digit
    // Works from the right so that positions still to visit do not move; start keeps a separator
    // from following the minus. With a comma, -123456.5 becomes -123,456.5.
    for (size_t p = lastDigit; p > start + 3; p -= 3) result.insert(p - 3, fs.ThousandSeparator);
  }
  if (b == 1) {
    if (result.size() >= 2 && result[0] == '0' && result[1] == sep) {
      result.erase(0, 1);
    } else if (result.size() >= 3 && result[0] == '-' && result[1] == '0' && result[2] == sep) {
      result.erase(1, 1);
    }
  }
  if (!result.empty() && result.back() == sep) result.pop_back();
  return prefix + result + suffix;
}
