/*
 * Does exact decimal arithmetic and conversion on packed TBcd records. Most operations unpack
 * their operands with Read into a Dec, a string of digit characters with a count of decimals, work
 * on that string, and pack the result with Write or their own nibble loop. Write makes a result
 * fit by rounding away decimals, and reports failure only when the integer part alone is too long.
 * Conversions between Currency and TBcd try integer arithmetic first and take the Dec route for
 * what that cannot do exactly. Doubles enter and leave through locale-independent text.
 */
#include "rtl/FMTBcd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"

namespace {

// A decimal in working form: magnitude digits (leading zeros allowed) with `places` of them decimals.
struct Dec {
  bool neg = false;
  // Characters '0' to '9', most significant first; "01234" with places 2 is 12.34.
  std::string digits;
  int places = 0;
};

// Fraction has 32 bytes of two nibbles each, hence 64 digits; the places field has six bits, hence
// at most 63 decimals.
constexpr int kMaxDigits = 64;
constexpr int kMaxPlaces = 63;

// An empty digit string counts as zero too.
bool IsZero(const Dec& d) { return d.digits.find_first_not_of('0') == std::string::npos; }

// Drops leading zeros of the integer part.
void TrimLeading(Dec& d) {
  // Zeros after the point must stay, since they carry the value: "0005" with places 3 becomes
  // "005", still 0.005.
  size_t intDigits = d.digits.size() - static_cast<size_t>(d.places);
  size_t z = 0;
  while (z < intDigits && d.digits[z] == '0') ++z;
  d.digits.erase(0, z);
}

// Makes the number of decimals `places`: appends zeros or drops digits rounding half to even (or half
// away from zero, as the display formats do).
void SetPlaces(Dec& d, int places, bool halfAway = false) {
  // Adding decimals only appends zeros, so this direction is exact.
  if (places >= d.places) {
    d.digits.append(static_cast<size_t>(places - d.places), '0');
    d.places = places;
    return;
  }
  size_t drop = static_cast<size_t>(d.places - places);
  // Pads so that there are at least as many digits as decimals; otherwise the cut below could ask
  // for more digits than exist.
  if ((int)d.digits.size() < d.places) d.digits.insert(0, static_cast<size_t>(d.places) - d.digits.size(), '0');
  std::string kept = d.digits.substr(0, d.digits.size() - drop);
  std::string gone = d.digits.substr(d.digits.size() - drop);
  // Anything non-zero after the first dropped digit puts the value above the half, so a leading 5
  // then rounds up whatever the last kept digit is.
  bool restNonZero = gone.find_first_not_of('0', 1) != std::string::npos;
  int last = kept.empty() ? 0 : kept.back() - '0';
  // Going to no decimals, 2.5 stays 2 because 2 is even, 3.5 becomes 4 and 2.51 becomes 3; with
  // halfAway 2.5 becomes 3.
  bool up = gone[0] > '5' || (gone[0] == '5' && (halfAway || restNonZero || last % 2 != 0));
  if (up) {
    // Carries through trailing nines. When all kept digits are nines, or none are kept, a new
    // leading 1 is needed: 9.5 turns "9" into "0" and then "10".
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i >= 0)
      ++kept[i];
    else
      kept.insert(kept.begin(), '1');
  }
  d.digits = kept;
  d.places = places;
}

// Unpacks a record. The result has at least as many digits as decimals, which the subtractions of
// places from the digit count elsewhere rely on.
Dec Read(const TBcd& bcd) {
  Dec d;
  if (bcd.SignSpecialPlaces & 0x40) return d;  // the special (blank) value reads as zero
  // A Precision above 64 is capped so that the loop stays inside Fraction.
  int prec = std::min<int>(bcd.Precision, kMaxDigits);
  d.places = bcd.SignSpecialPlaces & 0x3F;
  d.neg = (bcd.SignSpecialPlaces & 0x80) != 0;
  d.digits.reserve(static_cast<size_t>(prec));
  for (int i = 0; i < prec; ++i) {
    // Even positions are the high nibble of a byte, odd ones the low nibble.
    int nib = (i % 2 == 0) ? bcd.Fraction[i / 2] >> 4 : bcd.Fraction[i / 2] & 0x0F;
    if (nib > 9) throw EBcdException("Invalid BCD value");
    d.digits += static_cast<char>('0' + nib);
  }
  // A record may have more places than digits: the single digit 5 with three places becomes "005",
  // that is 0.005.
  if (static_cast<int>(d.digits.size()) < d.places)
    d.digits.insert(0, static_cast<size_t>(d.places) - d.digits.size(), '0');
  return d;
}

// Packs the value trimmed to its significant integer digits; false when it needs more than 64 digits
// before the point.
bool Write(Dec d, TBcd& out) {
  // Leading zeros go first so that they don't count against the 64 digits.
  TrimLeading(d);
  if (d.places > kMaxPlaces) SetPlaces(d, kMaxPlaces);
  if (static_cast<int>(d.digits.size()) > kMaxDigits) {
    // Trailing decimal zeros go first, then decimals are rounded away.
    while (d.places > 0 && d.digits.back() == '0') {
      d.digits.pop_back();
      --d.places;
    }
    // With 66 digits of which 3 are decimals the excess is 2, so one decimal is kept. An excess
    // larger than the number of decimals means the integer part itself is too long.
    int excess = static_cast<int>(d.digits.size()) - kMaxDigits;
    if (excess > 0) {
      if (excess > d.places) return false;
      SetPlaces(d, d.places - excess);
      TrimLeading(d);
      // A carry out of the rounding can add a digit in front; one more (zero) decimal then goes.
      if (static_cast<int>(d.digits.size()) > kMaxDigits && d.places > 0) SetPlaces(d, d.places - 1);
      if (static_cast<int>(d.digits.size()) > kMaxDigits) return false;
    }
  }
  // Zero can arrive here with no digits at all; it is stored as one digit, so Precision is at
  // least 1.
  if (d.digits.empty()) d.digits = "0";
  TBcd r;
  r.Precision = static_cast<uint8_t>(d.digits.size());
  // The sign is dropped from a zero, so a negative value rounded to nothing does not become a
  // negative zero.
  r.SignSpecialPlaces = static_cast<uint8_t>(d.places | ((d.neg && !IsZero(d)) ? 0x80 : 0));
  for (size_t i = 0; i < d.digits.size(); ++i) {
    uint8_t nib = static_cast<uint8_t>(d.digits[i] - '0');
    r.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
  }
  // The target is assigned only on success; after a false return it still holds its old value.
  out = r;
  return true;
}

void WriteOrOverflow(const Dec& d, TBcd& out) {
  if (!Write(d, out)) throw EBcdOverflowException("BCD overflow");
}

// Reads the whole text into d without limiting its length; fitting it into a record is left to
// Write. A point is accepted besides sep, but only one separator in all.
bool Parse(const String& text, char sep, Dec& d) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  d = Dec();
  if (i < n && (text[i] == '+' || text[i] == '-')) d.neg = text[i++] == '-';
  bool any = false, afterSep = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any = true;
      d.digits += c;
      if (afterSep) ++d.places;
    } else if ((c == sep || c == '.') && !afterSep) {
      afterSep = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) eneg = text[i++] == '-';
    if (i >= n) return false;
    int e = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      e = e * 10 + (text[i] - '0');
      // The cap keeps e from overflowing and bounds the zeros appended below.
      if (e > 1000) return false;
    }
    // The exponent only moves the point: "1.25e1" goes from two places to one, while "1.5e3" uses
    // up its one place and appends two zeros, giving "1500".
    if (eneg) {
      d.places += e;
    } else if (e <= d.places) {
      d.places -= e;
    } else {
      d.digits.append(static_cast<size_t>(e - d.places), '0');
      d.places = 0;
    }
  }
  // Text left over, such as a second separator or a letter, makes the parse fail.
  return i == n;
}

// Takes its own copy of d, which it trims at both ends.
String Format(Dec d, char sep) {
  TrimLeading(d);
  while (d.places > 0 && d.digits.back() == '0') {
    d.digits.pop_back();
    --d.places;
  }
  // Every zero ends up with no digits, so this also keeps a minus sign off a zero.
  if (d.digits.empty()) return "0";
  size_t intDigits = d.digits.size() - static_cast<size_t>(d.places);
  String s = d.neg ? "-" : "";
  s += intDigits ? d.digits.substr(0, intDigits) : "0";
  if (d.places > 0) {
    s += sep;
    s += d.digits.substr(intDigits);
  }
  return s;
}

// Compares magnitudes of two values brought to the same places.
int CompareMag(const std::string& a, const std::string& b) {
  // Once leading zeros are skipped, the longer magnitude is the larger, and equal lengths compare
  // as text.
  size_t za = a.find_first_not_of('0'), zb = b.find_first_not_of('0');
  std::string_view va = za == std::string::npos ? "" : std::string_view(a).substr(za);
  std::string_view vb = zb == std::string::npos ? "" : std::string_view(b).substr(zb);
  if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
  int c = va.compare(vb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Gives both values the same places and the same length, so that equal indexes mean equal powers
// of ten. Places only grow here, so nothing is rounded.
void Align(Dec& a, Dec& b) {
  int p = std::max(a.places, b.places);
  SetPlaces(a, p);
  SetPlaces(b, p);
  size_t n = std::max(a.digits.size(), b.digits.size());
  a.digits.insert(0, n - a.digits.size(), '0');
  b.digits.insert(0, n - b.digits.size(), '0');
}

std::string AddMag(const std::string& a, const std::string& b) {  // same length
  // The extra leading digit takes the final carry: 99 + 1 gives "100" from two-digit operands "99"
  // and "01".
  std::string r(a.size() + 1, '0');
  int carry = 0;
  for (size_t i = a.size(); i-- > 0;) {
    int s = (a[i] - '0') + (b[i] - '0') + carry;
    r[i + 1] = static_cast<char>('0' + s % 10);
    carry = s / 10;
  }
  r[0] = static_cast<char>('0' + carry);
  return r;
}

std::string SubMag(const std::string& a, const std::string& b) {  // same length, a >= b
  std::string r(a.size(), '0');
  int borrow = 0;
  for (size_t i = a.size(); i-- > 0;) {
    int s = (a[i] - '0') - (b[i] - '0') - borrow;
    borrow = s < 0;
    // Adding ten before the remainder brings a negative difference back into 0..9; the borrow is
    // taken from the next digit.
    r[i] = static_cast<char>('0' + (s + 10) % 10);
  }
  return r;
}

// Opposite signs subtract the smaller magnitude from the larger and take the larger one's sign: 5
// + -7.25 aligns to "500" and "725" and gives -2.25. Equal magnitudes give zero with a's sign,
// which Write clears.
Dec Sum(Dec a, Dec b) {
  Align(a, b);
  Dec r;
  r.places = a.places;
  if (a.neg == b.neg) {
    r.neg = a.neg;
    r.digits = AddMag(a.digits, b.digits);
  } else if (CompareMag(a.digits, b.digits) >= 0) {
    r.neg = a.neg;
    r.digits = SubMag(a.digits, b.digits);
  } else {
    r.neg = b.neg;
    r.digits = SubMag(b.digits, a.digits);
  }
  return r;
}

// Fixed settings for text this code writes itself with a point, so that the process-wide settings
// cannot affect reading it back.
const TFormatSettings& DotSettings() {
  static const TFormatSettings fs = TFormatSettings::English();
  return fs;
}

}  // namespace

bool TryStrToBcd(const String& text, TBcd& bcd) { return TryStrToBcd(text, bcd, FormatSettings()); }

// False covers both unreadable text and a number too long for the record; bcd is unchanged in
// either case.
bool TryStrToBcd(const String& text, TBcd& bcd, const TFormatSettings& fs) {
  Dec d;
  return Parse(text, fs.DecimalSeparator, d) && Write(d, bcd);
}

TBcd StrToBcd(const String& text) { return StrToBcd(text, FormatSettings()); }

TBcd StrToBcd(const String& text, const TFormatSettings& fs) {
  Dec d;
  // Bad text and overflow are told apart here by the exception type.
  if (!Parse(text, fs.DecimalSeparator, d)) throw EBcdException(text + " is not a valid BCD value");
  TBcd r;
  WriteOrOverflow(d, r);
  return r;
}

String BcdToStr(const TBcd& bcd) { return BcdToStr(bcd, FormatSettings()); }
String BcdToStr(const TBcd& bcd, const TFormatSettings& fs) { return Format(Read(bcd), fs.DecimalSeparator); }

String BcdToStrF(const TBcd& bcd, TFloatFormat format, int32_t precision, int32_t digits) {
  return BcdToStrF(bcd, format, precision, digits, FormatSettings());
}

String BcdToStrF(const TBcd& bcd, TFloatFormat format, int32_t precision, int32_t digits, const TFormatSettings& fs) {
  Dec d = Read(bcd);
  TrimLeading(d);
  // Keeps a negative or oversized digits argument within the number of places a record can have.
  digits = std::clamp(digits, 0, kMaxPlaces);
  switch (format) {
    case ffGeneral: {
      Dec t = d;
      while (t.places > 0 && t.digits.back() == '0') {
        t.digits.pop_back();
        --t.places;
      }
      // The exact text is used only if the significant digits fit the precision: 123.4500 counts
      // as five. Zeros right after the point count as well. Longer values go through a double at
      // the end.
      if (precision <= 0 || static_cast<int>(t.digits.size()) <= precision) return Format(d, fs.DecimalSeparator);
      break;
    }
    case ffFixed:
    case ffNumber: {
      // Display rounding differs from the arithmetic: with two digits 2.345 shows as 2.35, not
      // 2.34.
      SetPlaces(d, digits, true);
      TrimLeading(d);
      size_t intDigits = d.digits.size() - static_cast<size_t>(d.places);
      String ip = intDigits ? d.digits.substr(0, intDigits) : "0";
      if (format == ffNumber)
        for (size_t k = ip.size(); k > 3; k -= 3) ip.insert(k - 3, fs.ThousandSeparator);
      // Tested after rounding, so -0.004 with two digits shows as 0.00 without a sign.
      String s = (d.neg && !IsZero(d)) ? "-" + ip : ip;
      if (digits > 0) s += fs.DecimalSeparator + d.digits.substr(intDigits);
      return s;
    }
    case ffCurrency: {
      Currency c;
      // An amount that does not fit a Currency, or more than four digits, falls through to the
      // double formatting.
      if (digits <= 4 && BCDToCurr(bcd, c)) return CurrToStrF(c, ffCurrency, digits, fs);
      break;
    }
    default:
      break;
  }
  return FloatToStrF(BcdToDouble(bcd), format, precision, digits, fs);
}

bool CurrToBCD(Currency curr, TBcd& bcd, int32_t precision, int32_t decimals) {
  if (precision < 1 || precision > kMaxDigits || decimals < 0 || decimals > kMaxPlaces || decimals > precision)
    return false;
  // Datasets convert every value they read this way: the common case (no rounding, at most the four
  // decimals a Currency has) is packed straight from the scaled integer.
  if (decimals <= 4) {
    // Indexed by decimals: the divisor from ten-thousandths to units of the last kept decimal.
    static constexpr uint64_t kScale[] = {10000, 1000, 100, 10, 1};
    const bool neg = curr.Value < 0;
    // Negating as unsigned gives the right magnitude even for the smallest int64, which has no
    // positive counterpart.
    uint64_t n = neg ? 0 - static_cast<uint64_t>(curr.Value) : static_cast<uint64_t>(curr.Value);
    // 12.50 is 125000 and divides by 100 for two decimals, giving 1250. 12.345 leaves a remainder
    // and goes to the rounding path below, which gives 12.34.
    if (n % kScale[decimals] == 0) {
      n /= kScale[decimals];
      int32_t digits = 0;
      for (uint64_t m = n; m != 0; m /= 10) ++digits;
      if (digits > precision) return false;
      TBcd r;
      r.Precision = static_cast<uint8_t>(precision);
      r.SignSpecialPlaces = static_cast<uint8_t>(decimals | ((neg && n != 0) ? 0x80 : 0));
      // Fills from the last digit towards the front; the untouched leading nibbles are already
      // zero. With precision 6, 1250 becomes the bytes 00 12 50.
      for (int32_t i = precision - 1; i >= 0 && n != 0; --i, n /= 10) {
        const uint8_t nib = static_cast<uint8_t>(n % 10);
        r.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
      }
      bcd = r;
      return true;
    }
  }
  Dec d;
  d.neg = curr.Value < 0;
  uint64_t mag = d.neg ? 0 - static_cast<uint64_t>(curr.Value) : static_cast<uint64_t>(curr.Value);
  d.digits = std::to_string(mag);
  d.places = 4;
  SetPlaces(d, decimals);
  TrimLeading(d);
  // Checked after rounding, since a carry can add an integer digit.
  if (static_cast<int>(d.digits.size()) > precision) return false;
  // Right-aligned in exactly `precision` digits, as the callers that reinterpret the places expect.
  d.digits.insert(0, static_cast<size_t>(precision) - d.digits.size(), '0');
  TBcd r;
  r.Precision = static_cast<uint8_t>(precision);
  r.SignSpecialPlaces = static_cast<uint8_t>(decimals | ((d.neg && !IsZero(d)) ? 0x80 : 0));
  for (int i = 0; i < precision; ++i) {
    uint8_t nib = static_cast<uint8_t>(d.digits[i] - '0');
    r.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
  }
  bcd = r;
  return true;
}

bool BCDToCurr(const TBcd& bcd, Currency& curr) {
  // The common case (at most four decimals, a value that fits, valid nibbles) by integer arithmetic.
  const int places = bcd.SignSpecialPlaces & 0x3F;
  // Blank values and those with more than four places take the slower route through Read and text.
  if (!(bcd.SignSpecialPlaces & 0x40) && places <= 4) {
    static constexpr uint64_t kScale[] = {10000, 1000, 100, 10, 1};
    uint64_t n = 0;
    bool valid = true;
    const int precision = std::min<int>(bcd.Precision, kMaxDigits);
    for (int i = 0; i < precision && valid; ++i) {
      const int nib = (i % 2 == 0) ? bcd.Fraction[i / 2] >> 4 : bcd.Fraction[i / 2] & 0x0F;
      // Testing n before the multiplication keeps it from wrapping; a bad nibble also ends the
      // loop, and Read then raises the exception for it.
      valid = nib <= 9 && n <= static_cast<uint64_t>(INT64_MAX) / 10;
      n = n * 10 + static_cast<uint64_t>(nib);
    }
    // Dividing the limit instead of multiplying n avoids an overflow in the test itself.
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX) / kScale[places];
    if (valid && n <= limit) {
      const int64_t v = static_cast<int64_t>(n * kScale[places]);
      curr.Value = (bcd.SignSpecialPlaces & 0x80) ? -v : v;
      return true;
    }
  }
  // Also reached by the most negative Currency, whose magnitude is one more than the largest
  // positive one and so fails the limit above.
  Dec d = Read(bcd);
  return TryStrToCurr(Format(d, '.'), curr, DotSettings());
}

TBcd DoubleToBcd(double value) {
  if (!std::isfinite(value)) throw EBcdException("Invalid BCD value");
  // 15 significant digits, as the float text routines show them; in the C notation whatever the
  // process's locale (a printf of the number would put a comma there under a Russian one).
  char buf[40];
  // One digit before the point and 14 after make 15: 0.1 arrives as 1.00000000000000e-01 and is
  // trimmed to digit 1 with one place.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  Dec d;
  Parse(String(buf, res.ptr), '.', d);
  while (d.places > 0 && d.digits.back() == '0') {
    d.digits.pop_back();
    --d.places;
  }
  TBcd r;
  // A huge double such as 1e300 needs more than 64 integer digits and raises the overflow
  // exception; a tiny one such as 1e-100 rounds to zero.
  WriteOrOverflow(d, r);
  return r;
}

double BcdToDouble(const TBcd& bcd) {
  Dec d = Read(bcd);
  TrimLeading(d);
  if (d.digits.empty()) return 0.0;
  // Digits and a negative exponent, 123.45 as "12345e-2", let from_chars round once, straight to
  // the nearest double, without regard to locale.
  std::string s = d.digits + "e-" + std::to_string(d.places);
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return d.neg ? -v : v;
}

TBcd IntegerToBcd(int64_t value) {
  Dec d;
  d.neg = value < 0;
  d.digits = std::to_string(d.neg ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
  TBcd r;
  // The result can be ignored: an int64 has at most 19 digits, so Write cannot fail.
  Write(d, r);
  return r;
}

int32_t BcdToInteger(const TBcd& bcd, bool truncate) {
  Dec d = Read(bcd);
  if (truncate) {
    // Cuts the decimals off without rounding, so -2.9 becomes -2.
    d.digits.resize(d.digits.size() - static_cast<size_t>(d.places));
    d.places = 0;
  } else {
    SetPlaces(d, 0);
  }
  TrimLeading(d);
  // No int32 has more than ten digits, and ten digits always fit the int64 used for the exact
  // range test below.
  if (d.digits.size() > 10) throw EBcdOverflowException("BCD overflow");
  int64_t v = d.digits.empty() ? 0 : std::stoll(d.digits);
  if (d.neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) throw EBcdOverflowException("BCD overflow");
  return static_cast<int32_t>(v);
}

int32_t BcdPrecision(const TBcd& bcd) {
  Dec d = Read(bcd);
  TrimLeading(d);
  // Only digits before the point remain in the count, so 0.05 gives 0.
  return static_cast<int32_t>(d.digits.size()) - d.places;
}

int32_t BcdScale(const TBcd& bcd) { return (bcd.SignSpecialPlaces & 0x40) ? 0 : bcd.SignSpecialPlaces & 0x3F; }

bool NormalizeBcd(const TBcd& in, TBcd& out, int32_t precision, int32_t places) {
  // False here means impossible limits, for instance more places than digits in all.
  if (precision < 1 || precision > kMaxDigits || places < 0 || places > kMaxPlaces || places > precision) return false;
  Dec d = Read(in);
  SetPlaces(d, places);
  TrimLeading(d);
  if (static_cast<int>(d.digits.size()) > precision) return false;
  // Pads to the full precision: 12.345 with precision 6 and two places is stored as 001234.
  d.digits.insert(0, static_cast<size_t>(precision) - d.digits.size(), '0');
  TBcd r;
  r.Precision = static_cast<uint8_t>(precision);
  r.SignSpecialPlaces = static_cast<uint8_t>(places | ((d.neg && !IsZero(d)) ? 0x80 : 0));
  for (int i = 0; i < precision; ++i) {
    uint8_t nib = static_cast<uint8_t>(d.digits[i] - '0');
    r.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
  }
  out = r;
  return true;
}

int32_t BcdCompare(const TBcd& a, const TBcd& b) {
  Dec x = Read(a), y = Read(b);
  // A zero's sign bit is ignored, so a stored negative zero equals a plain one.
  bool xneg = x.neg && !IsZero(x), yneg = y.neg && !IsZero(y);
  if (xneg != yneg) return xneg ? -1 : 1;
  Align(x, y);
  int c = CompareMag(x.digits, y.digits);
  // Among negatives the larger magnitude is the smaller number.
  return xneg ? -c : c;
}

void BcdAdd(const TBcd& a, const TBcd& b, TBcd& out) { WriteOrOverflow(Sum(Read(a), Read(b)), out); }

void BcdSubtract(const TBcd& a, const TBcd& b, TBcd& out) {
  Dec nb = Read(b);
  // Subtraction is addition with b's sign flipped.
  nb.neg = !nb.neg;
  WriteOrOverflow(Sum(Read(a), nb), out);
}

void BcdMultiply(const TBcd& a, const TBcd& b, TBcd& out) {
  Dec x = Read(a), y = Read(b);
  // Long multiplication: a product of m and n digits never needs more than m + n.
  std::vector<int> acc(x.digits.size() + y.digits.size(), 0);
  for (size_t i = x.digits.size(); i-- > 0;)
    for (size_t j = y.digits.size(); j-- > 0;) acc[i + j + 1] += (x.digits[i] - '0') * (y.digits[j] - '0');
  // Carries are settled in one pass from the right. For 12 times 34 the columns 0, 3, 10, 8 become
  // 0, 4, 0, 8.
  for (size_t k = acc.size(); k-- > 1;) {
    acc[k - 1] += acc[k] / 10;
    acc[k] %= 10;
  }
  Dec r;
  r.neg = x.neg != y.neg;
  // The places add up and can exceed 63; Write then rounds the surplus away.
  r.places = x.places + y.places;
  for (int v : acc) r.digits += static_cast<char>('0' + v);
  WriteOrOverflow(r, out);
}

Variant VarFMTBcdCreate(double value, uint16_t precision, uint16_t scale) {
  TBcd b = DoubleToBcd(value), n;
  // Limits that NormalizeBcd rejects, such as a scale above the precision, raise the same
  // exception as a value that is too large.
  if (!NormalizeBcd(b, n, precision, scale)) throw EBcdOverflowException("BCD overflow");
  return VarFMTBcdCreate(n);
}

Variant VarFMTBcdCreate(const String& value, uint16_t precision, uint16_t scale) {
  // Uses the process-wide format settings for the decimal separator.
  TBcd b = StrToBcd(value), n;
  if (!NormalizeBcd(b, n, precision, scale)) throw EBcdOverflowException("BCD overflow");
  return VarFMTBcdCreate(n);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EBcdException)
RTL_DEFINE_CLASS(EBcdOverflowException)
