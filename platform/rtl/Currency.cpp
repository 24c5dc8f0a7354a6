#include "rtl/Currency.h"

#include <limits>

#include "rtl/System.h"

namespace {

using i128 = __int128;

[[noreturn]] void Overflow() { throw EMathError("Floating point overflow"); }

Currency Checked(i128 v) {
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) Overflow();
  return Currency::FromScaled(static_cast<int64_t>(v));
}

// n / d rounded half to even; d is not zero.
i128 DivRoundEven(i128 n, i128 d) {
  i128 q = n / d;
  i128 r = n % d;
  if (r == 0) return q;
  i128 r2 = r < 0 ? -r : r;
  i128 d2 = d < 0 ? -d : d;
  bool away = 2 * r2 > d2 || (2 * r2 == d2 && (q % 2 != 0));
  if (away) q += ((n < 0) != (d < 0)) ? -1 : 1;
  return q;
}

Currency FromLongDouble(long double v) {
  long double r = std::nearbyint(v);
  // 2^63 exactly is out of range; anything at or beyond it overflows.
  if (!(r < 9223372036854775808.0L && r >= -9223372036854775808.0L)) Overflow();
  return Currency::FromScaled(static_cast<int64_t>(r));
}

}  // namespace

void Currency::RangeError(bool notANumber) {
  if (notANumber) throw EMathError("Invalid floating point operation");
  Overflow();
}

bool Currency::TryFromInt(int64_t v, Currency& out) {
  if (v > MaxWhole || v < MinWhole) return false;
  out = FromScaled(v * 10000);
  return true;
}

bool Currency::TryFromDouble(double v, Currency& out) { return TryFromExtended(v, out); }

bool Currency::TryFromExtended(long double v, Currency& out) {
  if (!std::isfinite(v)) return false;
  if (v == 0) {
    out = Currency();
    return true;
  }
  using limits = std::numeric_limits<long double>;
  i128 scaled = 0;
  if constexpr (limits::radix == 2 && limits::digits <= 64) {
    // |v| = q * 2^(e - 64) with q the significand as a 64-bit integer (its top bit set); times 10,000
    // that is n * 2^-k with n below 2^78, rounded here exactly.
    int e = 0;
    const long double m = std::frexp(std::fabs(v), &e);  // [0.5, 1)
    const auto q = static_cast<uint64_t>(std::ldexp(m, 64));
    const int k = 64 - e;
    // q * 10,000 is at least 2^63 * 10,000: with no fraction bits left the amount is past the range.
    if (k <= 0) return false;
    const i128 n = static_cast<i128>(q) * 10000;
    if (k >= 100) {
      scaled = 0;  // below half a ten-thousandth
    } else {
      scaled = n >> k;
      const i128 rest = n - (scaled << k);
      const i128 half = static_cast<i128>(1) << (k - 1);
      if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
    }
    if (std::signbit(v)) scaled = -scaled;
  } else {
    // A wider significand: the product's rounding lies far below a ten-thousandth for every amount in
    // the range.
    const long double r = std::nearbyint(v * 10000.0L);
    if (!(r < 0x1p63L && r >= -0x1p63L)) return false;
    scaled = static_cast<i128>(static_cast<int64_t>(r));
  }
  if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min()) return false;
  out = FromScaled(static_cast<int64_t>(scaled));
  return true;
}

Currency Currency::FromDouble(double v) {
  Currency c;
  if (!TryFromDouble(v, c)) RangeError(std::isnan(v));
  return c;
}

Currency Currency::MulInt(Currency a, int64_t b) { return Checked(static_cast<i128>(a.Value) * b); }
Currency operator*(Currency a, double b) { return FromLongDouble(static_cast<long double>(a.Value) * b); }
Currency operator*(Currency a, Currency b) { return Checked(DivRoundEven(static_cast<i128>(a.Value) * b.Value, 10000)); }
Currency Currency::DivInt(Currency a, int64_t b) {
  if (b == 0) throw EZeroDivide("Floating point division by zero");
  return Checked(DivRoundEven(a.Value, b));
}
Currency operator/(Currency a, double b) {
  if (b == 0) throw EZeroDivide("Floating point division by zero");
  return FromLongDouble(static_cast<long double>(a.Value) / b);
}
