/*
 * Walks UTF-8 text one unit at a time and maps, classifies and re-encodes its code points. Reading
 * goes through Decode, which answers a length and a code point; the boundary, counting, copying
 * and conversion helpers advance by that length, and writing goes through Utf8Encode. Length 1 for
 * a byte of 0x80 or more is the sign of an invalid byte, which the validity check and the case
 * mapping rely on. Case and letter questions go to tables filled on first use for low code points
 * and to a scan of the constant range lists for the rest.
 */
#include "rtl/Utf8.h"

namespace {

inline bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the unit at pos; returns its length (0 past the end) and stores the code point.
size_t Decode(const char* p, size_t n, size_t pos, char32_t& cp) {
  if (pos >= n) {
    cp = 0;
    return 0;
  }
  // The lead byte alone fixes the length and the range of the second byte. C0, C1 and F5 to FF can
  // never start a well-formed sequence, so they fall to the last branch together with stray
  // continuation bytes.
  const unsigned char c = static_cast<unsigned char>(p[pos]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;        // overlong
    else if (c == 0xED) hi = 0x9F;   // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;        // overlong
    else if (c == 0xF4) hi = 0x8F;   // beyond U+10FFFF
  } else {
    cp = 0xFFFD;
    return 1;
  }
  // A sequence cut off by the end of the text gives up only its first byte; the bytes after it are
  // then decoded on their own. This test must come before the reads of p[pos + 1] and beyond.
  if (pos + len > n) {
    cp = 0xFFFD;
    return 1;
  }
  // lo and hi lie within 0x80..0xBF, so this one test also proves that the second byte is a
  // continuation byte. E0 80 fails it because 0x80 is below 0xA0.
  const unsigned char c1 = static_cast<unsigned char>(p[pos + 1]);
  if (c1 < lo || c1 > hi) {
    cp = 0xFFFD;
    return 1;
  }
  // Keeps the payload bits of the lead byte, then shifts in six bits per continuation byte. For E2
  // 82 AC: 0x02, then 0x82, then 0x20AC.
  char32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  v = (v << 6) | (c1 & 0x3F);
  for (size_t i = 2; i < len; ++i) {
    const unsigned char ci = static_cast<unsigned char>(p[pos + i]);
    if (!IsCont(ci)) {
      cp = 0xFFFD;
      return 1;
    }
    v = (v << 6) | (ci & 0x3F);
  }
  cp = v;
  return len;
}

struct PairRange {  // alternating upper/lower pairs starting with an upper-case letter at lo
  char32_t lo, hi;
};
struct OffsetRange {  // upper-case letters lo..hi whose lower case is cp + delta
  char32_t lo, hi;
  int32_t delta;
};
// The table decides the direction: kSingles is searched both ways, the two one-way tables by one
// member only.
struct Single {
  char32_t upper, lower;
};

// Each range has to start on a capital and end on its small letter, or the step to cp + 1 or cp -
// 1 would leave the range. The gaps are deliberate: U+0130 and U+0131 map to plain i and I, U+0138
// has no capital here, and U+0178 pairs with U+00FF.
constexpr PairRange kPairs[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177}, {0x0179, 0x017E},
    {0x0182, 0x0185}, {0x01A0, 0x01A5}, {0x01CD, 0x01DC}, {0x01DE, 0x01EF}, {0x01F8, 0x021F},
    {0x0222, 0x0233}, {0x0246, 0x024F}, {0x03D8, 0x03EF}, {0x0460, 0x0481}, {0x048A, 0x04BF},
    {0x04C1, 0x04CE}, {0x04D0, 0x052F}, {0x1E00, 0x1E95}, {0x1EA0, 0x1EFF},
};

// SlowToUpper shifts the same ranges by delta to find the small letters, so one row serves both
// directions: 0x10A0 + 0x1C60 gives 0x2D00. U+00D7, the multiplication sign, is left out between
// two rows.
constexpr OffsetRange kOffsets[] = {
    {0x0041, 0x005A, 32},  {0x00C0, 0x00D6, 32},  {0x00D8, 0x00DE, 32},  {0x0388, 0x038A, 37},
    {0x038E, 0x038F, 63},  {0x0391, 0x03A1, 32},  {0x03A3, 0x03AB, 32},  {0x0400, 0x040F, 80},
    {0x0410, 0x042F, 32},  {0x0531, 0x0556, 48},  {0x10A0, 0x10C5, 0x1C60}, {0xFF21, 0xFF3A, 32},
};

// One-to-one pairs outside the regular ranges.
constexpr Single kSingles[] = {
    {0x0178, 0x00FF}, {0x0181, 0x0253}, {0x0186, 0x0254}, {0x0187, 0x0188}, {0x0189, 0x0256},
    {0x018A, 0x0257}, {0x018B, 0x018C}, {0x018E, 0x01DD}, {0x018F, 0x0259}, {0x0190, 0x025B},
    {0x0191, 0x0192}, {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269}, {0x0197, 0x0268},
    {0x0198, 0x0199}, {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A7, 0x01A8},
    {0x01A9, 0x0283}, {0x01AC, 0x01AD}, {0x01AE, 0x0288}, {0x01AF, 0x01B0}, {0x01B1, 0x028A},
    {0x01B2, 0x028B}, {0x01B3, 0x01B4}, {0x01B5, 0x01B6}, {0x01B7, 0x0292}, {0x01B8, 0x01B9},
    {0x01BC, 0x01BD}, {0x01C4, 0x01C6}, {0x01C7, 0x01C9}, {0x01CA, 0x01CC}, {0x01F1, 0x01F3},
    {0x01F4, 0x01F5}, {0x0386, 0x03AC}, {0x038C, 0x03CC}, {0x03F7, 0x03F8}, {0x03FA, 0x03FB},
    {0x04C0, 0x04CF},
};

// Mappings that only go one way (title-case digraphs, dotted/dotless i, long s, final sigma, micro sign).
constexpr Single kToLowerOnly[] = {
    {0x0130, 0x0069}, {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC}, {0x01F2, 0x01F3}, {0x1E9E, 0x00DF},
};
constexpr Single kToUpperOnly[] = {
    {0x0049, 0x0131}, {0x0053, 0x017F}, {0x039C, 0x00B5}, {0x03A3, 0x03C2},
    {0x01C4, 0x01C5}, {0x01C7, 0x01C8}, {0x01CA, 0x01CB}, {0x01F1, 0x01F2},
};

struct Range {
  char32_t lo, hi;
};
constexpr Range kLetterRanges[] = {
    {0x00AA, 0x00AA}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02AF},
    {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x0386, 0x0386}, {0x0388, 0x03FF},
    {0x0400, 0x0481}, {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA},
    {0x0620, 0x064A}, {0x0671, 0x06D3}, {0x0904, 0x0939}, {0x0E01, 0x0E30}, {0x10A0, 0x10FF},
    {0x1100, 0x11FF}, {0x1E00, 0x1FFF}, {0x2D00, 0x2D25}, {0x3041, 0x3096}, {0x30A1, 0x30FA},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF21, 0xFF3A},
    {0xFF41, 0xFF5A}, {0xFF66, 0xFF9F},
};

char32_t SlowToLower(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  for (const auto& r : kOffsets)
    if (cp >= r.lo && cp <= r.hi) return static_cast<char32_t>(static_cast<int32_t>(cp) + r.delta);
  // Parity is counted from lo, not from zero, because some ranges start on an odd value: U+0139 is
  // at distance 0 and becomes U+013A, while U+013A is at distance 1 and stays.
  for (const auto& r : kPairs)
    if (cp >= r.lo && cp <= r.hi) return ((cp - r.lo) & 1) == 0 ? cp + 1 : cp;
  for (const auto& p : kSingles)
    if (p.upper == cp) return p.lower;
  for (const auto& p : kToLowerOnly)
    if (p.upper == cp) return p.lower;
  return cp;
}

char32_t SlowToUpper(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  for (const auto& r : kOffsets) {
    const char32_t lo = static_cast<char32_t>(static_cast<int32_t>(r.lo) + r.delta);
    const char32_t hi = static_cast<char32_t>(static_cast<int32_t>(r.hi) + r.delta);
    if (cp >= lo && cp <= hi) return static_cast<char32_t>(static_cast<int32_t>(cp) - r.delta);
  }
  for (const auto& r : kPairs)
    if (cp >= r.lo && cp <= r.hi) return ((cp - r.lo) & 1) == 1 ? cp - 1 : cp;
  for (const auto& p : kSingles)
    if (p.lower == cp) return p.upper;
  for (const auto& p : kToUpperOnly)
    if (p.lower == cp) return p.upper;
  return cp;
}

bool SlowIsLetter(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
  // U+03F6 is a symbol lying inside the Greek range, so it is excluded by hand.
  for (const auto& r : kLetterRanges)
    if (cp >= r.lo && cp <= r.hi) return cp != 0x03F6;
  return false;
}


// The scripts most text uses (below U+0800: Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic) go through
// tables built once from the range lists; sorting and case-insensitive search call these per character.
constexpr char32_t kTableSize = 0x800;
// char16_t is wide enough because the mappings of code points below kTableSize stay below 0x10000;
// a new table row that breaks this would be truncated here. The constructor must call the Slow
// functions: the public ones would re-enter Tables() while its static is still being built.
struct CaseTables {
  char16_t lower[kTableSize];
  char16_t upper[kTableSize];
  bool letter[kTableSize];
  CaseTables() {
    for (char32_t c = 0; c < kTableSize; ++c) {
      lower[c] = static_cast<char16_t>(SlowToLower(c));
      upper[c] = static_cast<char16_t>(SlowToUpper(c));
      letter[c] = SlowIsLetter(c);
    }
  }
};
const CaseTables& Tables() {
  static const CaseTables t;
  return t;
}

}  // namespace

char32_t UnicodeToLower(char32_t cp) { return cp < kTableSize ? Tables().lower[cp] : SlowToLower(cp); }
char32_t UnicodeToUpper(char32_t cp) { return cp < kTableSize ? Tables().upper[cp] : SlowToUpper(cp); }
bool UnicodeIsLetter(char32_t cp) { return cp < kTableSize ? Tables().letter[cp] : SlowIsLetter(cp); }

size_t Utf8UnitLength(const String& s, size_t pos) {
  char32_t cp;
  return Decode(s.data(), s.size(), pos, cp);
}

char32_t Utf8CodePointAt(const String& s, size_t pos, size_t* len) {
  char32_t cp;
  const size_t l = Decode(s.data(), s.size(), pos, cp);
  if (len) *len = l;
  return cp;
}

char32_t Utf8CodePointAt(const char* data, size_t size, size_t pos, size_t* len) {
  char32_t cp;
  const size_t l = Decode(data, size, pos, cp);
  if (len) *len = l;
  return cp;
}

size_t Utf8NextBoundary(const String& s, size_t pos) {
  if (pos >= s.size()) return s.size();
  return pos + Utf8UnitLength(s, pos);
}

// Also accepts a position inside a sequence. With E2 82 AC, both 3 and 2 give 0.
size_t Utf8PrevBoundary(const String& s, size_t pos) {
  if (pos > s.size()) pos = s.size();
  if (pos == 0) return 0;
  // Every byte that is not a continuation byte starts a unit; look back for the nearest one.
  const size_t limit = pos >= 4 ? pos - 4 : 0;
  // Visits pos - 1 down to limit, at most four bytes, the longest sequence. If the unit found ends
  // before pos, the byte just before pos is a stray: for 'a' followed by 80, position 2 gives 1.
  for (size_t lead = pos; lead-- > limit;) {
    if (!IsCont(static_cast<unsigned char>(s[lead]))) {
      const size_t len = Utf8UnitLength(s, lead);
      return lead + len >= pos ? lead : pos - 1;
    }
  }
  return pos - 1;  // a run of stray continuation bytes: each is its own unit
}

size_t Utf8AlignBoundary(const String& s, size_t pos) {
  if (pos >= s.size()) return s.size();
  if (!IsCont(static_cast<unsigned char>(s[pos]))) return pos;
  const size_t prev = Utf8PrevBoundary(s, pos);
  // A continuation byte is inside a unit only if the previous unit reaches past pos; otherwise it
  // is a stray and is a boundary itself.
  return prev + Utf8UnitLength(s, prev) > pos ? prev : pos;
}

bool Utf8IsBoundary(const String& s, size_t pos) { return pos <= s.size() && Utf8AlignBoundary(s, pos) == pos; }

int32_t Utf8Length(const String& s) {
  int32_t n = 0;
  for (size_t i = 0; i < s.size(); i += Utf8UnitLength(s, i)) ++n;
  return n;
}

// Walks from the start, so the cost grows with the index. A negative index gives 0.
size_t Utf8ByteOffset(const String& s, int32_t cpIndex) {
  size_t pos = 0;
  for (int32_t i = 0; i < cpIndex && pos < s.size(); ++i) pos += Utf8UnitLength(s, pos);
  return pos;
}

int32_t Utf8CodePointIndex(const String& s, size_t byteOffset) {
  int32_t n = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t next = pos + Utf8UnitLength(s, pos);
    // Stops at the unit that holds byteOffset. In "a" followed by a two-byte letter, offsets 1 and
    // 2 both give 1; an offset at or past the end gives the full count.
    if (next > byteOffset) break;
    pos = next;
    ++n;
  }
  return n;
}

// An index below 1 is raised to 1 without shortening count. The end is found by stepping, not by
// adding index and count, so a huge count cannot overflow.
String Utf8Copy(const String& s, int32_t index, int32_t count) {
  if (index < 1) index = 1;
  if (count <= 0) return String();
  const size_t from = Utf8ByteOffset(s, index - 1);
  size_t to = from;
  for (int32_t i = 0; i < count && to < s.size(); ++i) to += Utf8UnitLength(s, to);
  return s.substr(from, to - from);
}

bool Utf8IsValid(const String& s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    const size_t len = Decode(s.data(), s.size(), i, cp);
    // Testing the code point for U+FFFD would be wrong, since a properly encoded U+FFFD is valid
    // and has length 3.
    if (len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
    i += len;
  }
  return true;
}

size_t Utf8Encode(char32_t cp, char* out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void Utf8Append(String& s, char32_t cp) {
  char bytes[4];
  s.append(bytes, Utf8Encode(cp, bytes));
}

String Utf8FromCodePoint(char32_t cp) {
  String s;
  Utf8Append(s, cp);
  return s;
}

WideString Utf8ToUtf16(const String& s) {
  WideString r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len;
    const char32_t cp = Utf8CodePointAt(s, i, &len);
    if (cp >= 0x10000) {
      // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600 and
      // becomes D83D DE00.
      const char32_t v = cp - 0x10000;
      r += static_cast<char16_t>(0xD800 + (v >> 10));
      r += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      r += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return r;
}

String Utf16ToUtf8(const WideString& s) {
  String r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Only a high surrogate directly followed by a low one is joined, and the bounds test guards
    // the read of s[i + 1]. The extra ++i skips the consumed partner.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    Utf8Append(r, c);  // lone surrogates become U+FFFD
  }
  return r;
}

// A title-case digraph such as U+01C5 changes in both directions, so it counts as upper and as
// lower case.
bool UnicodeIsUpper(char32_t cp) { return UnicodeToLower(cp) != cp; }
// U+00DF and U+0138 are small letters that UnicodeToUpper leaves unchanged, so they have to be
// named.
bool UnicodeIsLower(char32_t cp) { return UnicodeToUpper(cp) != cp || cp == 0xDF || cp == 0x138; }

bool UnicodeIsDigit(char32_t cp) {
  return (cp >= '0' && cp <= '9') || (cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06F0 && cp <= 0x06F9) ||
         (cp >= 0x0966 && cp <= 0x096F) || (cp >= 0xFF10 && cp <= 0xFF19);
}

bool UnicodeIsLetterOrDigit(char32_t cp) { return UnicodeIsLetter(cp) || UnicodeIsDigit(cp); }

// The no-break spaces U+00A0 and U+202F count as spaces; the zero-width space U+200B does not.
bool UnicodeIsSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

namespace {
template <class Map>
String MapCase(const String& s, Map map) {
  String r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The cast to char is sound because both maps keep ASCII within ASCII.
    if (c < 0x80) {
      r += static_cast<char>(map(c));
      ++i;
      continue;
    }
    char32_t cp;
    const size_t len = Decode(s.data(), s.size(), i, cp);
    // c is at least 0x80 here, so length 1 means an invalid byte. Copying it raw avoids turning it
    // into the three bytes of U+FFFD.
    if (len == 1)
      r += s[i];  // an invalid byte stays as it is
    else
      Utf8Append(r, map(cp));
    i += len;
  }
  return r;
}
}  // namespace

String Utf8UpperCase(const String& s) { return MapCase(s, UnicodeToUpper); }
String Utf8LowerCase(const String& s) { return MapCase(s, UnicodeToLower); }

std::u32string Utf8ToCodePoints(const String& s) {
  std::u32string result;
  result.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    result.push_back(Utf8CodePointAt(s, i, &len));
    i += len ? len : 1;
  }
  return result;
}

// Does not restore invalid bytes read by Utf8ToCodePoints: each arrives as U+FFFD and is written
// as three bytes.
String Utf8FromCodePoints(const std::u32string& cps) {
  String result;
  result.reserve(cps.size());
  for (char32_t c : cps) Utf8Append(result, c);
  return result;
}
