#include "dbaccess/StrUtil.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <tuple>
#include <utility>
#include <vector>

#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

namespace {
char AsciiUp(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLow(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsAsciiUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

int32_t CompareAsciiText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiUp(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUp(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

const char* const kFunctionWords[] = {"AVG", "CAST", "COUNT", "GEN_ID", "MAX", "MIN", "SUM", "UPPER", "IIF",
                                      "SUBSTRING"};
const char* const kKeywords[] = {
    "ACTIVE", "ADD", "AFTER", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "ASCENDING", "AT", "AUTO", "AUTODDL",
    "BASED", "BASENAME", "BASE_NAME", "BEFORE", "BEGIN", "BETWEEN", "BLOBEDIT", "BUFFER", "BY", "CASE", "CACHE",
    "CHARACTER_LENGTH", "CHAR_LENGTH", "CHECK", "CHECK_POINT_LEN", "CHECK_POINT_LENGTH", "COLLATE", "COLLATION",
    "COLUMN", "COMMIT", "COMMITED", "COMPILETIME", "COMPUTED", "CROSS", "CLOSE", "CONDITIONAL", "CONNECT",
    "CONSTRAINT", "CONTAINING", "CONTINUE", "CREATE", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURSOR", "DATABASE", "DAY", "DB_KEY", "DEBUG", "DEC", "DECLARE", "DEFAULT", "DELETE",
    "DESC", "DESCENDING", "DESCRIBE", "DESCRIPTOR", "DISCONNECT", "DISTINCT", "DO", "DOMAIN", "DROP", "ECHO",
    "EDIT", "ELSE", "END", "ENTRY_POINT", "ESCAPE", "EVENT", "EXCEPTION", "EXECUTE", "EXISTS", "EXIT", "EXTERN",
    "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILE", "FILTER", "FOR", "FOREIGN", "FOUND", "FROM", "FULL",
    "FUNCTION", "GDSCODE", "GENERATOR", "GLOBAL", "GOTO", "GRANT", "GROUP", "GROUP_COMMIT_WAIT",
    "GROUP_COMMIT_WAIT_TIME", "HAVING", "HELP", "HOUR", "IF", "IMMEDIATE", "IN", "INACTIVE", "INDEX",
    "INDICATOR", "INIT", "INNER", "INPUT", "INPUT_TYPE", "INSERT", "INT", "INTO", "IS", "ISOLATION", "ISQL",
    "JOIN", "KEY", "LC_MESSAGES", "LC_TYPE", "LEFT", "LENGTH", "LEV", "LEVEL", "LIKE", "LOGFILE",
    "LOG_BUFFER_SIZE", "LOG_BUF_SIZE", "LONG", "MANUAL", "MAXIMUM", "MAXIMUM_SEGMENT", "MAX_SEGMENT", "MERGE",
    "MESSAGE", "MINIMUM", "MINUTE", "MODULE_NAME", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NO",
    "NOAUTO", "NOT", "NULL", "NUM_LOG_BUFFS", "NUM_LOG_BUFFERS", "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN",
    "OPTION", "OR", "ORDER", "OUTER", "OUTPUT", "OUTPUT_TYPE", "OVERFLOW", "PAGE", "PAGELENGTH", "PAGES",
    "PAGE_SIZE", "PARAMETER", "PASSWORD", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PREPARE", "PROCEDURE",
    "PROTECTED", "PRIMARY", "PRIVILEGES", "PUBLIC", "QUIT", "RAW_PARTITIONS", "READ", "REAL", "RECORD_VERSION",
    "REFERENCES", "RELEASE", "RESERV", "RESERVING", "RETAIN", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE",
    "RIGHT", "ROLLBACK", "ROWS", "RUNTIME", "SAVEPOINT", "SCHEMA", "SECOND", "SEGMENT", "SELECT", "SEQUENCE",
    "SET", "SHADOW", "SHARED", "SHELL", "SHOW", "SINGULAR", "SIZE", "SNAPSHOT", "SOME", "SORT", "SQL", "SQLCODE",
    "SQLERROR", "SQLWARNING", "STABILITY", "STARTING", "STARTS", "STATEMENT", "STATIC", "STATISTICS",
    "SUB_TYPE", "SUSPEND", "TABLE", "TERMINATOR", "THEN", "TO", "TRANSACTION", "TRANSLATE", "TRANSLATION",
    "TRIGGER", "TRIM", "TRUE", "TYPE", "UNCOMMITTED", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "USER", "USING",
    "VALUE", "VALUES", "VARIABLE", "VARYING", "VERSION", "VIEW", "WAIT", "WEEKDAY", "WHEN", "WHENEVER", "WHERE",
    "WHILE", "WITH", "WORK", "WRITE", "YEAR", "YEARDAY", "FIRST", "SKIP", "RECREATE", "CURRENT_USER",
    "CURRENT_ROLE", "PLANONLY", "LIMIT", "SECONDS", "PERCENT", "TIES", "NEW", "OLD", "CURRENT_CONNECTION",
    "CURRENT_TRANSACTION", "INSERTING", "UPDATING", "DELETING", "ROW_COUNT", "FREE_IT"};
const char* const kTypeNames[] = {"BLOB",    "CHAR",      "CHARACTER", "DATE",     "DECIMAL", "DOUBLE",
                                  "FLOAT",   "INTEGER",   "NUMERIC",   "SMALLINT", "TIME",    "TIMESTAMP",
                                  "VARCHAR", "INT64",     "BIGINT",    "BOOLEAN",  "CSTRING"};

// The sorted words and, per pair of leading letters, the range of words that begin with it; a lookup
// then compares against a handful of words only.
struct ReservedWordTable {
  std::vector<String> Words;
  struct Range {
    uint16_t First = 1;
    uint16_t Last = 0;
  };
  Range Index[26][26];

  ReservedWordTable() {
    for (const char* w : kFunctionWords) Words.emplace_back(w);
    for (const char* w : kKeywords) Words.emplace_back(w);
    for (const char* w : kTypeNames) Words.emplace_back(w);
    std::sort(Words.begin(), Words.end(),
              [](const String& a, const String& b) { return CompareAsciiText(a, b) < 0; });
    int prevA = -1, prevB = -1;
    for (size_t i = 0; i < Words.size(); ++i) {
      const int a = AsciiUp(Words[i][0]) - 'A';
      const int b = Words[i].size() > 1 ? AsciiUp(Words[i][1]) - 'A' : -1;
      if (a != prevA || b != prevB) {
        if (prevA >= 0 && prevB >= 0 && prevB < 26) Index[prevA][prevB].Last = static_cast<uint16_t>(i - 1);
        if (a >= 0 && a < 26 && b >= 0 && b < 26) Index[a][b].First = static_cast<uint16_t>(i);
        prevA = a;
        prevB = b;
      }
    }
    if (prevA >= 0 && prevB >= 0 && prevB < 26) Index[prevA][prevB].Last = static_cast<uint16_t>(Words.size() - 1);
  }

  // first and second are upper-case letters.
  bool Contains(const String& name, char first, char second) const {
    const Range& r = Index[first - 'A'][second - 'A'];
    int lo = r.First, hi = r.Last;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      const int c = CompareAsciiText(Words[static_cast<size_t>(mid)], name);
      if (c == 0) return true;
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return false;
  }
};

const ReservedWordTable& Reserved() {
  static const ReservedWordTable table;
  return table;
}

// Built before any library code runs, as the table is read from any thread afterwards.
[[maybe_unused]] const ReservedWordTable& gReservedAtStart = Reserved();

bool HasPrefix3(const String& name, const char* prefix) {
  return name.size() > 4 && AsciiUp(name[0]) == prefix[0] && AsciiUp(name[1]) == prefix[1] &&
         AsciiUp(name[2]) == prefix[2] && name[3] == '_';
}

using View = std::string_view;

// Bytes of the character that starts the text: a wildcard for one character takes all of them.
size_t FirstCharSize(View s) {
  if (s.empty()) return 0;
  const auto lead = static_cast<uint8_t>(s[0]);
  const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return 1;
  return n;
}

// The characters of a text, each one number made of its bytes: a character of several bytes never
// equals a single-byte one, and a byte that starts no well-formed sequence is a character of its own.
std::vector<uint32_t> CharsOf(View s) {
  std::vector<uint32_t> chars;
  chars.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = FirstCharSize(s.substr(i));
    uint32_t c = 0;
    for (size_t k = 0; k < n; ++k) c = (c << 8) | static_cast<uint8_t>(s[i + k]);
    chars.push_back(c);
    i += n;
  }
  return chars;
}

// WildcardMatch's answer on two texts whose runs of wildcards are collapsed, both of which may hold
// "*" (any run of characters) and "?" (one character). The rules, read from a pair of places x in a and
// y in b (a[x..] the rest of a):
//   true when b[y..] is "*", a[x..] is "*" or a[x..] equals b[y..]; else false when either is used up;
//   a star of a at x: true when a[x+1..] matches b[y'..] for some y' >= y (before b's end) where b[y'] is
//   "*", "?" or a[x+1]; else, a star of b at y: the same with the roles swapped; else the first
//   characters pass when they are equal or either is "?", and the rest must match.
// Taken as written, those rules try every place for every star in turn: 14 "*a" against 28 letters
// took seconds, and each character a level of recursion (a long text overflowed the stack). Here the
// places visited are walked without recursion, and a star is worked on once, from the earliest place
// it can be reached at (a star of a at x reached with b at y can do all it could do reached later in b:
// its choices then are a subset). Between two stars both texts move on a character at a time, so:
//   - from a star of a, the places of b it may take are tried in order until one reaches a's next star
//     (that is the earliest the next star can be reached from here); every star of b from y on is
//     reached at once with a at x+1, earlier in a than any place a run from here could reach it; a's
//     last run can only end with b at one place;
//   - the same with the roles swapped from a star of b.
// Stars are taken in order of x + y, so each is taken once, with its earliest place. Time: a few steps
// a character for texts of many stars; at most the product of the lengths for long runs between stars
// that almost match everywhere. Memory: a few words a character.
class TWildcardPair {
public:
  TWildcardPair(View a, View b) : A(a), B(b) {
    size_t tail = 0;
    while (tail < A.C.size() && tail < B.C.size() && A.C[A.C.size() - 1 - tail] == B.C[B.C.size() - 1 - tail]) ++tail;
    FTail = static_cast<int32_t>(tail);
  }

  bool Match() {
    if (Final(0, 0)) return true;
    int32_t x = 0, y = 0;
    Run(x, y);
    if (x == A.Size() && y == B.Size()) return true;
    if (A.IsStar(x))
      Offer(A, x, y);
    else if (B.IsStar(y))
      Offer(B, y, x);
    else
      return false;
    while (!FQueue.empty()) {
      const auto [key, ofB, star] = FQueue.top();
      FQueue.pop();
      TText& own = ofB ? B : A;
      const size_t s = static_cast<size_t>(star);
      // A star offered again earlier in the other text is in the queue once more: its later places go.
      if (own.Done[s] || key != int64_t{star} + own.Entry[s]) continue;
      own.Done[s] = true;
      const int32_t entry = own.Entry[s];
      if (ofB ? FromStar(B, A, star, entry, true) : FromStar(A, B, star, entry, false)) return true;
    }
    return false;
  }

private:
  static constexpr uint32_t kStar = '*', kOne = '?';
  static constexpr int32_t kNone = INT32_MAX;

  struct TText {
    std::vector<uint32_t> C;
    std::vector<int32_t> NextStar;  // the first star at or after a place (Size() when none), for 0 .. Size()
    std::vector<int32_t> Entry;     // a star's earliest known place on the other text
    std::vector<int32_t> Direct;    // of those, the earliest a star of the other text gives it
    std::vector<bool> Done;
    // (character, place) of every character but "*", ordered: where a star of the other text may go on.
    std::vector<std::pair<uint32_t, int32_t>> Index;
    bool Indexed = false;

    explicit TText(View s) : C(CharsOf(s)) {
      const size_t n = C.size();
      NextStar.resize(n + 1);
      NextStar[n] = static_cast<int32_t>(n);
      for (size_t p = n; p-- > 0;) NextStar[p] = C[p] == kStar ? static_cast<int32_t>(p) : NextStar[p + 1];
      Entry.assign(n, kNone);
      Direct.assign(n, kNone);
      Done.assign(n, false);
    }
    int32_t Size() const { return static_cast<int32_t>(C.size()); }
    uint32_t At(int32_t p) const { return C[static_cast<size_t>(p)]; }
    bool IsStar(int32_t p) const { return p < Size() && At(p) == kStar; }
    // The places from AFrom on whose character is ACh, in order; Take gives the next or false.
    struct TPlaces {
      const std::pair<uint32_t, int32_t>* Next[2];
      const std::pair<uint32_t, int32_t>* End[2];
      bool Take(int32_t& AAt) {
        const int k = Next[0] == End[0] ? 1 : Next[1] == End[1] ? 0 : Next[0]->second < Next[1]->second ? 0 : 1;
        if (Next[k] == End[k]) return false;
        AAt = (Next[k]++)->second;
        return true;
      }
    };
    TPlaces PlacesOf(uint32_t ACh, int32_t AFrom) {
      if (!Indexed) {
        Index.reserve(C.size());
        for (size_t p = 0; p < C.size(); ++p)
          if (C[p] != kStar) Index.emplace_back(C[p], static_cast<int32_t>(p));
        std::sort(Index.begin(), Index.end());
        Indexed = true;
      }
      TPlaces r;
      const auto* first = Index.data();
      const auto* last = first + Index.size();
      // The places of ACh, and of "?" (looked for once when ACh is "?": no star is in the index).
      const uint32_t chars[2] = {ACh, ACh == kOne ? kStar : kOne};
      for (int k = 0; k < 2; ++k) {
        r.Next[k] = std::lower_bound(first, last, std::make_pair(chars[k], AFrom));
        r.End[k] = std::lower_bound(first, last, std::make_pair(chars[k], kNone));
      }
      return r;
    }
  };

  // A place pair the rules answer true for at once.
  bool Final(int32_t x, int32_t y) const {
    const int32_t na = A.Size(), nb = B.Size();
    return (y == nb - 1 && B.At(y) == kStar) || (x == na - 1 && A.At(x) == kStar) ||
           (na - x == nb - y && na - x <= FTail);
  }

  // Both texts on, a character at a time, up to a star of either, a mismatch or the end of either.
  void Run(int32_t& x, int32_t& y) const {
    const int32_t na = A.Size(), nb = B.Size();
    while (x < na && y < nb) {
      const uint32_t p = A.At(x), q = B.At(y);
      if (p == kStar || q == kStar || (p != q && p != kOne && q != kOne)) break;
      ++x;
      ++y;
    }
  }

  void Offer(TText& AText, int32_t AStar, int32_t AEntry) {
    const size_t s = static_cast<size_t>(AStar);
    if (AText.Done[s] || AEntry >= AText.Entry[s]) return;
    AText.Entry[s] = AEntry;
    FQueue.push({int64_t{AStar} + AEntry, &AText == &B, AStar});
  }

  // A star of S at AStar, reached with the other text O at AEntry (S is b when AOfB). True when a place
  // pair the rules answer true for is reached from there.
  bool FromStar(TText& S, TText& O, int32_t AStar, int32_t AEntry, bool AOfB) {
    const int32_t ns = S.Size(), no = O.Size();
    if (AOfB ? Final(AEntry, AStar) : Final(AStar, AEntry)) return true;
    if (AEntry == no) return false;
    // Here S goes on after the star (S[AStar..] is not "*"). Every star of O from AEntry on is reached
    // with S just after this star (O's closing star answers true when it is taken).
    for (int32_t t = O.NextStar[static_cast<size_t>(AEntry)]; t < no; t = O.NextStar[static_cast<size_t>(t) + 1]) {
      int32_t& direct = O.Direct[static_cast<size_t>(t)];
      if (direct <= AStar + 1) break;  // so are all later ones
      direct = AStar + 1;
      Offer(O, t, AStar + 1);
    }
    const uint32_t next = S.At(AStar + 1);
    const int32_t end = S.NextStar[static_cast<size_t>(AStar) + 1], length = end - (AStar + 1);
    const auto run = [&](int32_t& s, int32_t& o) {
      if (AOfB)
        Run(o, s);
      else
        Run(s, o);
    };
    if (end == ns) {
      // S's last run: it can only end with O at one place.
      const int32_t o0 = no - length;
      if (o0 < AEntry || o0 >= no) return false;
      const uint32_t c = O.At(o0);
      if (c == kStar || (c != next && c != kOne)) return false;
      int32_t s = AStar + 1, o = o0;
      run(s, o);
      return s == ns && o == no;
    }
    TText::TPlaces places = O.PlacesOf(next, AEntry);
    for (int32_t o0; places.Take(o0);) {
      int32_t s = AStar + 1, o = o0;
      run(s, o);
      if (s != end) continue;  // a mismatch, O's end, or a star of O (taken directly above)
      if (AOfB && o < no && O.At(o) == kStar) continue;  // a star of a first: taken directly above
      Offer(S, end, o);
      break;  // a later place would reach S's next star later
    }
    return false;
  }

  TText A, B;
  int32_t FTail = 0;
  // (x + y, a star of b, its place), the least first.
  using TItem = std::tuple<int64_t, bool, int32_t>;
  std::priority_queue<TItem, std::vector<TItem>, std::greater<TItem>> FQueue;
};

// Matches a text against a mask in characters: `any` stands for any run of characters (also none), `one`
// for exactly one. One pass over the text; on a mismatch the text goes back to one character past where
// the last `any` began to match and tries again from there, so the time is at most the product of the
// two lengths, however many `any` the mask holds.
bool Mask(View text, View pattern, char any, char one) {
  const std::vector<uint32_t> s = CharsOf(text);
  const std::vector<uint32_t> p = CharsOf(pattern);
  const auto anyChar = static_cast<uint8_t>(any);
  const auto oneChar = static_cast<uint8_t>(one);
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t i = 0, j = 0;
  size_t lastAny = kNone, resumeAt = 0;
  while (i < s.size()) {
    if (j < p.size() && p[j] == anyChar) {
      lastAny = j++;
      resumeAt = i;
    } else if (j < p.size() && (p[j] == oneChar || p[j] == s[i])) {
      ++i;
      ++j;
    } else if (lastAny != kNone) {
      j = lastAny + 1;
      i = ++resumeAt;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == anyChar) ++j;
  return j == p.size();
}

String UpperFor(const String& s, bool locale) { return locale ? AnsiUpperCase(s) : AsciiUpperCase(s); }

String ReplaceAll(const String& s, const String& oldText, const String& newText, const String& searchIn,
                  const String& searchFor) {
  if (oldText.empty()) return s;
  size_t at = searchIn.find(searchFor);
  if (at == String::npos) return s;
  String result;
  size_t from = 0;
  while (at != String::npos) {
    result.append(s, from, at - from);
    result += newText;
    from = at + searchFor.size();
    at = searchIn.find(searchFor, from);
  }
  result.append(s, from, String::npos);
  return result;
}
}  // namespace

int32_t PCharLength(const char* s) { return s ? static_cast<int32_t>(std::strlen(s)) : 0; }

bool IsBlankStr(const String& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return IsBlankChar(c); });
}

bool StringsAreBlank(TStrings* lines) {
  for (int32_t i = 0; i < lines->Count(); ++i)
    if (!IsBlankStr(lines->Strings(i))) return false;
  return true;
}

String TrimStr(const String& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void TrimStrInPlace(String& s) { s = TrimStr(s); }

void TrimRightInPlace(String& s) {
  size_t e = s.size();
  while (e > 0 && IsBlankChar(s[e - 1])) --e;
  s.resize(e);
}

String CopyStr(const String& s, int32_t index, int32_t count) {
  if (count <= 0 || index < 1 || static_cast<size_t>(index) > s.size()) return String();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void CopyStrInto(const String& s, String& target, int32_t index, int32_t count) {
  if (count <= 0 || index < 1 || static_cast<size_t>(index) > s.size()) {
    target.clear();
    return;
  }
  target.assign(s, static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

String ReplicateChar(char ch, int32_t count) { return count > 0 ? String(static_cast<size_t>(count), ch) : String(); }

String AsciiUpperCase(const String& s) {
  String r = s;
  for (char& c : r) c = AsciiUp(c);
  return r;
}

void AsciiUpperCaseRange(String& s, int32_t from, int32_t to) {
  const int32_t len = static_cast<int32_t>(s.size());
  if (to == 0 || to > len) to = len;
  for (int32_t i = std::max(from, 1); i <= to; ++i) s[static_cast<size_t>(i - 1)] = AsciiUp(s[static_cast<size_t>(i - 1)]);
}

void AsciiLowerCaseInPlace(String& s) {
  for (char& c : s) c = AsciiLow(c);
}

bool StrEquals(const String& a, const String& b, bool exact) {
  if (exact) return a == b;
  if (a.size() != b.size()) return false;
  // Only letters fold: "0" and "P" lie 32 codes apart too, and must stay different.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && AsciiUp(a[i]) != AsciiUp(b[i])) return false;
  return true;
}

bool EqualStrings(bool caseInsensitive, const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  return caseInsensitive ? AnsiSameText(a, b) : a == b;
}

bool IsStrInArray(const String& s, std::initializer_list<String> items) {
  return std::find(items.begin(), items.end(), s) != items.end();
}

bool StrStartsWith(const String& prefix, const String& s) { return s.compare(0, prefix.size(), prefix) == 0; }

int32_t CharPos(char ch, const String& s) {
  const size_t p = s.find(ch);
  return p == String::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t CharPosFrom(char ch, const String& s, int32_t from) {
  if (from < 1 || static_cast<size_t>(from) > s.size()) return 0;
  const size_t p = s.find(ch, static_cast<size_t>(from - 1));
  return p == String::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t FirstPosOfChars(const TCharSet& chars, const String& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (chars.Contains(s[i])) return static_cast<int32_t>(i + 1);
  return 0;
}

int32_t PosText(const String& sub, const String& s) { return Pos(AsciiUpperCase(sub), AsciiUpperCase(s)); }

int32_t PosFrom(const String& sub, const String& s, int32_t from) {
  return PosInRange(sub, s, from, static_cast<int32_t>(s.size()));
}

int32_t PosInRange(const String& sub, const String& s, int32_t from, int32_t to) {
  const int32_t len = static_cast<int32_t>(s.size());
  if (to > len) to = len;
  if (from < 1) from = 1;
  if (sub.empty() || from > to) return 0;
  const View range = View(s).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
  const size_t p = range.find(sub);
  return p == View::npos ? 0 : static_cast<int32_t>(p) + from;
}

int32_t PosWordBounded(const String& sub, const String& s, const TCharSet& before, const TCharSet& after) {
  if (sub.empty()) return 0;
  size_t from = 0;
  while (true) {
    const size_t p = s.find(sub, from);
    if (p == String::npos) return 0;
    const size_t end = p + sub.size();
    if ((p == 0 || before.Contains(s[p - 1])) && (end == s.size() || after.Contains(s[end])))
      return static_cast<int32_t>(p + 1);
    from = end;
  }
}

int32_t PosWordText(const String& sub, const String& s, const TCharSet& before, bool locale, const TCharSet& after) {
  return PosWordBounded(UpperFor(sub, locale), UpperFor(s, locale), before, after);
}

String ReplaceAllStr(const String& s, const String& oldText, const String& newText) {
  return ReplaceAll(s, oldText, newText, s, oldText);
}

String ReplaceAllText(const String& s, const String& oldText, const String& newText, bool locale) {
  const String upper = UpperFor(s, locale);
  // Locale case mapping may change byte lengths; positions are then only meaningful in the upper copy.
  if (upper.size() != s.size()) return ReplaceAll(upper, oldText, newText, upper, UpperFor(oldText, locale));
  return ReplaceAll(s, oldText, newText, upper, UpperFor(oldText, locale));
}

int32_t CountWords(const String& s, const TCharSet& delimiters) {
  int32_t count = 0;
  bool inWord = false;
  for (char c : s) {
    if (delimiters.Contains(c))
      inWord = false;
    else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

String ExtractWordByIndex(int32_t n, const String& s, const TCharSet& delimiters) {
  int32_t count = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && delimiters.Contains(s[i])) ++i;
    if (i >= s.size()) break;
    const size_t start = i;
    while (i < s.size() && !delimiters.Contains(s[i])) ++i;
    if (++count == n) return s.substr(start, i - start);
  }
  if (count == 0 && n == 1) return s;
  return String();
}

String ValuePart(const String& line) {
  const size_t p = line.find('=');
  return p == String::npos ? String() : line.substr(p + 1);
}

void SplitNameValue(const String& line, String& name, String& value) {
  const size_t p = line.find('=');
  if (p == String::npos) {
    name = line;
    value.clear();
  } else {
    name = line.substr(0, p);
    value = line.substr(p + 1);
  }
}

String RemoveOuterQuotes(const String& s) {
  auto white = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
  size_t e = s.size();
  while (e > 0 && white(s[e - 1])) --e;
  if (e == 0) return s;
  const char quote = s[e - 1];
  if (quote != '\'' && quote != '"') return s;
  const char other = quote == '\'' ? '"' : '\'';
  const size_t closing = e - 1;
  for (size_t i = 0; i < closing; ++i) {
    if (white(s[i]) || s[i] == other) continue;
    if (s[i] == quote) return s.substr(i + 1, closing - i - 1);
    return s;
  }
  return s;
}

void DeleteEmptyLines(TStrings* lines) {
  for (int32_t i = lines->Count() - 1; i >= 0; --i)
    if (lines->Strings(i).empty()) lines->Delete(i);
}

void ListDifference(TStrings* a, TStrings* b, TStrings* target) {
  target->Clear();
  auto* sortedB = dynamic_cast<TStringList*>(b);
  const bool useFind = sortedB && sortedB->Sorted();
  for (int32_t i = 0; i < a->Count(); ++i) {
    const String line = a->Strings(i);
    int32_t index = -1;
    const bool found = useFind ? sortedB->Find(line, index) : b->IndexOf(line) >= 0;
    if (!found) target->AddObject(line, a->Objects(i));
  }
}

bool HasOldPrefix(const String& name) { return HasPrefix3(name, "OLD"); }
bool HasNewPrefix(const String& name) { return HasPrefix3(name, "NEW"); }
bool HasMasterPrefix(const String& name) { return HasPrefix3(name, "MAS"); }

bool NeedsQuoting(const String& name, bool lowerCaseAllowed) {
  if (name.empty() || name[0] == '"') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    (i > 0 && (c == '#' || c == '$' || c == '%' || c == '_')) ||
                    (lowerCaseAllowed && c >= 'a' && c <= 'z');
    if (!ok) return true;
  }
  if (name[0] >= '0' && name[0] <= '9') return true;
  if (name.size() == 1) return false;
  if (name[1] >= '0' && name[1] <= '9') return false;
  const char first = lowerCaseAllowed ? AsciiUp(name[0]) : name[0];
  const char second = lowerCaseAllowed ? AsciiUp(name[1]) : name[1];
  if (!IsAsciiUpperLetter(first) || !IsAsciiUpperLetter(second)) return false;
  return Reserved().Contains(name, first, second);
}

String QuoteIdentifier(const String& name) {
  String r;
  r.reserve(name.size() + 2);
  r += '"';
  for (char c : name) {
    r += c;
    if (c == '"') r += '"';
  }
  r += '"';
  return r;
}

String UnquoteIdentifier(const String& identifier) {
  if (identifier.size() < 2 || identifier.front() != '"' || identifier.back() != '"') return identifier;
  String r;
  r.reserve(identifier.size() - 2);
  for (size_t i = 1; i + 1 < identifier.size(); ++i) {
    r += identifier[i];
    if (identifier[i] == '"' && identifier[i + 1] == '"' && i + 2 < identifier.size()) ++i;
  }
  return r;
}

String FormatIdentifier(int32_t dialect, const String& name, bool lowerCaseAllowed) {
  if (dialect == 1) return AsciiUpperCase(TrimStr(name));
  if (name.empty() || name[0] == '"') return name;
  if (NeedsQuoting(name, lowerCaseAllowed)) return QuoteIdentifier(name);
  return AsciiUpperCase(name);
}

String QuoteIdentifierIfNeeded(int32_t dialect, const String& name) {
  if (dialect == 1) return AsciiUpperCase(TrimStr(name));
  return NeedsQuoting(name, false) ? QuoteIdentifier(name) : name;
}

int32_t ReservedWordCount() { return static_cast<int32_t>(Reserved().Words.size()); }
const String& ReservedWord(int32_t index) { return Reserved().Words.at(static_cast<size_t>(index)); }
bool IsReservedWord(const String& word) {
  if (word.size() < 2) return false;
  const char a = AsciiUp(word[0]), b = AsciiUp(word[1]);
  return IsAsciiUpperLetter(a) && IsAsciiUpperLetter(b) && Reserved().Contains(word, a, b);
}

String CollapseWildcards(const String& s) {
  if (s.size() < 2) return s;
  String r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '*') {
      r += s[i++];
      continue;
    }
    size_t j = i;
    while (j < s.size() && (s[j] == '*' || s[j] == '?')) ++j;
    r += '*';
    if (j == s.size() && s[j - 1] == '?') r += '?';
    i = j;
  }
  return r;
}

bool WildcardMatch(const String& a, const String& b) {
  return TWildcardPair(CollapseWildcards(a), CollapseWildcards(b)).Match();
}

int32_t IndexOfWildcard(TStrings* lines, const String& value, bool caseSensitive) {
  const String v = caseSensitive ? value : AnsiUpperCase(value);
  for (int32_t i = 0; i < lines->Count(); ++i) {
    const String line = caseSensitive ? lines->Strings(i) : AnsiUpperCase(lines->Strings(i));
    if (WildcardMatch(line, v)) return i;
  }
  return -1;
}

bool MaskMatch(const String& s, const String& mask, char anyChars, char oneChar) {
  const String collapsed = CollapseWildcards(mask);
  return s == collapsed || Mask(s, collapsed, anyChars, oneChar);
}

// SQL's LIKE without an escape character: "*" and "?" are characters as any other, so the pattern is
// matched as written.
bool SQLLikeMatch(const String& value, const String& pattern) { return Mask(value, pattern, '%', '_'); }

TDateTime StrToDateTimeFmt(const String& text, const String& shortDateFormat) {
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = shortDateFormat;
  return StrToDateTime(text, fs);
}

String MonthNamesToNumbers(const String& s) {
  static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  static const char* const kNumbers[12] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
  String r = s;
  const char sep = FormatSettings().DateSeparator;
  for (char& c : r)
    if (c == '-') c = sep;
  for (int i = 0; i < 12; ++i)
    if (r.find(kMonths[i]) != String::npos) return ReplaceAllStr(r, kMonths[i], kNumbers[i]);
  return r;
}

String LocalizeDateTimeText(const String& text, int32_t kind) {
  if (IsBlankStr(text)) return String();
  const TFormatSettings& user = FormatSettings();
  // A private copy instead of swapping the process-wide settings, so other threads are not disturbed.
  TFormatSettings fs = user;
  String source = text;
  if (kind == 0 || kind == 1) {
    if (source.find('.') != String::npos) {
      fs.DateSeparator = '.';
      fs.ShortDateFormat = "dd.mm.yyyy";
    } else if (source.find('/') != String::npos) {
      fs.DateSeparator = '/';
      fs.ShortDateFormat = "mm/dd/yyyy";
    } else if (source.find('-') != String::npos) {
      source = MonthNamesToNumbers(source);
      fs.ShortDateFormat = String("dd") + user.DateSeparator + "mm" + user.DateSeparator + "yyyy";
    } else {
      return AsciiUpperCase(text);
    }
  }
  fs.TimeSeparator = ':';
  fs.ShortTimeFormat = "h:m:s";
  switch (kind) {
    case 1:
      return DateToStr(StrToDate(source, fs), user);
    case 2:
      return TimeToStr(StrToTime(source, fs), user);
    default:
      return DateTimeToStr(StrToDateTime(source, fs), user);
  }
}
