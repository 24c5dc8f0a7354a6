/*
 * Checks string helpers against literal inputs and expected results: trimming, searching,
 * replacing, word splitting, list handling, identifier quoting, wildcard and LIKE matching, and
 * date text. Larger tests loop over a table of cases and print the failing input. The wildcard
 * matcher gets more: a recursive model in wildcard_rules gives the expected answer for exhaustive
 * and random pairs, and long inputs are held to processor-time limits. The date tests read the
 * process-wide format settings, so their expected texts are built from those settings instead of
 * being written out.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dbaccess/StrUtil.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

namespace {
// Owns its list from construction until the destructor frees it. Keep it as a plain local and hand
// out L; a copy would hold the same pointer and free it again.
struct Lines {
  TStringList* L = New<TStringList>();
  Lines(std::initializer_list<const char*> items) {
    for (const char* s : items) L->Add(s);
  }
  ~Lines() { L->Free(); }
};
}  // namespace

TEST(StrUtil, TrimAndCopy) {
  // The control character \x01 goes together with the blanks, so trimming is not limited to white
  // space.
  EXPECT_EQ(TrimStr(" \t\r\nabc \x01"), "abc");
  EXPECT_EQ(TrimStr("   "), "");
  // Positions count from 1: start 2, length 3 takes b, c and d.
  EXPECT_EQ(CopyStr("abcdef", 2, 3), "bcd");
  // A length past the end is cut to what is left: from position 5 of six characters that is two,
  // not ten.
  EXPECT_EQ(CopyStr("abcdef", 5, 10), "ef");
  EXPECT_EQ(CopyStr("abcdef", 7, 1), "");
  EXPECT_EQ(CopyStr("abcdef", 1, 0), "");
  String t = "xx";
  CopyStrInto("abcdef", t, 3, 2);
  EXPECT_EQ(t, "cd");
  EXPECT_EQ(ReplicateChar('-', 3), "---");
  EXPECT_EQ(ReplicateChar('-', -1), "");
  String u = "abcdef";
  // The two numbers are the first and last position, both included, not a start and a length: 2 to
  // 3 changes b and c.
  AsciiUpperCaseRange(u, 2, 3);
  EXPECT_EQ(u, "aBCdef");
  // A last position of 0 means up to the end of the text, so e and f change.
  AsciiUpperCaseRange(u, 5, 0);
  EXPECT_EQ(u, "aBCdEF");
  EXPECT_EQ(AsciiUpperCase("abc\xd0\xb0"), "ABC\xd0\xb0");  // only ASCII letters change
}

TEST(StrUtil, StrEqualsFoldsLettersOnly) {
  // The symbol pairs are neighbours of the letter range: @ (64) and ` (96) stand just before A and
  // a, [ (91) and { (123) just after Z and z. Folding by the 32 bit without first checking for a
  // letter would call them equal.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"abc", "ABC", true}, {"aBc", "AbC", true}, {"0", "P", false},  // 48 and 80 are 32 apart
      {"@", "`", false},    {"[", "{", false},    {"abc", "abd", false}, {"abc", "ab", false},
  };
  for (const Case& c : cases) EXPECT_EQ(StrEquals(c.a, c.b, false), c.equal) << c.a << " " << c.b;
  // The flag here has the opposite sense of the one below: true compares case exactly in
  // StrEquals, while a leading true makes EqualStrings ignore it, for Cyrillic letters too.
  EXPECT_FALSE(StrEquals("abc", "ABC", true));
  EXPECT_TRUE(EqualStrings(true, "Привет", "пРИВЕТ"));
  EXPECT_FALSE(EqualStrings(false, "abc", "ABC"));
}

TEST(StrUtil, Searching) {
  // The result is counted from the beginning of the text, not from the start position: searching
  // from 3, the next a stands at 4.
  EXPECT_EQ(CharPosFrom('a', "banana", 3), 4);
  EXPECT_EQ(CharPosFrom('a', "banana", 7), 0);
  EXPECT_EQ(FirstPosOfChars(TCharSet("xn"), "banana"), 3);
  EXPECT_EQ(PosText("NaN", "banana"), 3);
  // A match must lie wholly inside the range. "an" at 4 ends at 5, so the range 3 to 5 finds it
  // and 3 to 4 does not.
  EXPECT_EQ(PosInRange("an", "banana", 3, 5), 4);
  EXPECT_EQ(PosInRange("an", "banana", 3, 4), 0);
  // An empty search text is not found, although an empty prefix counts as present in StrStartsWith
  // below.
  EXPECT_EQ(PosInRange("", "banana", 1, 6), 0);
  EXPECT_EQ(PosFrom("na", "banana", 4), 5);
  const TCharSet blanks(" ,");
  // The ID at 2 follows an X and is passed over; the one at 6 follows a blank and ends with the
  // text, and the end counts as a boundary.
  EXPECT_EQ(PosWordBounded("ID", "XID, ID", blanks, blanks), 6);
  EXPECT_EQ(PosWordBounded("ID", "IDX ID", blanks, blanks), 5);
  EXPECT_EQ(PosWordText("id", "a Id", blanks, false, blanks), 3);
  EXPECT_TRUE(StrStartsWith("", "abc"));
  EXPECT_FALSE(StrStartsWith("abcd", "abc"));
}

TEST(StrUtil, Replacing) {
  // Matches are taken from the left and do not overlap: the first two letters become b and the
  // third is left over.
  EXPECT_EQ(ReplaceAllStr("aaa", "aa", "b"), "ba");
  // An empty search text leaves the input as it is, so there is no endless insertion.
  EXPECT_EQ(ReplaceAllStr("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAllStr("a.b.c", ".", ".."), "a..b..c");  // inserted text is not searched again
  EXPECT_EQ(ReplaceAllText("Select x FROM t from", "from", "in", false), "Select x in t in");
}

TEST(StrUtil, Words) {
  const TCharSet delims(" ,");
  // The comma and the blank after it make one gap, not an empty word between them.
  EXPECT_EQ(CountWords("one, two", delims), 2);
  EXPECT_EQ(ExtractWordByIndex(2, "one, two", delims), "two");
  EXPECT_EQ(ExtractWordByIndex(3, "one, two", delims), "");
  // A text of delimiters alone comes back whole for word 1, unlike an index past the last word,
  // which gives an empty text.
  EXPECT_EQ(ExtractWordByIndex(1, "   ", delims), "   ");
  String name, value;
  // The first equals sign splits, so later ones stay in the value.
  SplitNameValue("a=b=c", name, value);
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "b=c");
  // Without an equals sign the whole text is the name, and the value left by the previous call
  // must be emptied.
  SplitNameValue("abc", name, value);
  EXPECT_EQ(name, "abc");
  EXPECT_EQ(value, "");
  EXPECT_EQ(ValuePart("x"), "");
}

TEST(StrUtil, RemoveOuterQuotes) {
  // Blanks around a quoted text go with the quotes, but a text of blanks alone keeps them. A
  // single quote character is not a pair and stays.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  'abc'  ", "abc"}, {"'abc\"", "'abc\""}, {"\"'abc'", "abc"}, {"''", ""},
      {"'", "'"},           {"abc", "abc"},       {"   ", "   "},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoveOuterQuotes(c.in), c.out) << c.in;
}

TEST(StrUtil, Prefixes) {
  EXPECT_TRUE(HasOldPrefix("old_ID"));
  // The prefix alone is refused: a name has to follow it. Case does not matter, as old_ID above
  // shows.
  EXPECT_FALSE(HasOldPrefix("OLD_"));
  EXPECT_FALSE(HasNewPrefix("NEWX"));
  EXPECT_TRUE(HasMasterPrefix("Mas_ID"));
}

TEST(StrUtil, Lists) {
  Lines a{"a", "", "b", " ", "c"};
  // Removes the line of length zero but keeps the one holding a blank, so four of five remain.
  // StringsAreBlank is looser and takes a line of blanks as blank.
  DeleteEmptyLines(a.L);
  EXPECT_EQ(a.L->Count(), 4);
  EXPECT_FALSE(StringsAreBlank(a.L));
  Lines blank{"", "  "};
  EXPECT_TRUE(StringsAreBlank(blank.L));
  Lines b{"c", "a"};
  Lines target{"old"};
  // The target is emptied first, so "old" is gone, and the remaining lines keep the order they
  // have in the first list.
  ListDifference(a.L, b.L, target.L);
  EXPECT_EQ(target.L->Text(), "b\r\n \r\n");
  b.L->SetSorted(true);
  // The same difference with a sorted second list must give the same two lines. Without emptying
  // the target the count would be 4.
  ListDifference(a.L, b.L, target.L);
  EXPECT_EQ(target.L->Count(), 2);
}

TEST(StrUtil, ReservedWordsTable) {
  EXPECT_EQ(ReservedWordCount(), 305);
  // Strictly smaller at each step proves both the order and the absence of duplicates, without
  // regard to case.
  for (int32_t i = 1; i < ReservedWordCount(); ++i)
    EXPECT_LT(CompareText(ReservedWord(i - 1), ReservedWord(i)), 0) << ReservedWord(i);
  // Every word is found through the two-letter index, whatever its pair.
  for (int32_t i = 0; i < ReservedWordCount(); ++i) EXPECT_TRUE(IsReservedWord(ReservedWord(i))) << ReservedWord(i);
  // The spelling with one m is itself accepted as reserved, so correcting it here would test a
  // different word.
  EXPECT_TRUE(IsReservedWord("commited"));
  EXPECT_FALSE(IsReservedWord("ORDERS"));
}

TEST(StrUtil, NeedsQuoting) {
  // An empty name and one already in quotes need nothing. Allowing lower case lets abc pass, but
  // select is still quoted because it is reserved. A digit or underscore is accepted inside a
  // name, not as its first character.
  struct Case {
    const char* name;
    bool lowerAllowed;
    bool quote;
  } cases[] = {
      {"", false, false},      {"ABC", false, false},   {"A", false, false},      {"A_B", false, false},
      {"A#1", false, false},   {"1ABC", false, true},   {"_ABC", false, true},    {"A B", false, true},
      {"abc", false, true},    {"abc", true, false},    {"SELECT", false, true},  {"WHERE", false, true},
      {"ORDER", false, true},  {"select", true, true},  {"\"x y\"", false, false}, {"A1", false, false},
      {"INT64", false, true},  {"GEN_ID", false, true}, {"FREE_IT", false, true}, {"ZZ", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(NeedsQuoting(c.name, c.lowerAllowed), c.quote) << c.name;
}

TEST(StrUtil, FormatIdentifierPerDialect) {
  EXPECT_EQ(FormatIdentifier(3, "MyTable", true), "MYTABLE");
  EXPECT_EQ(FormatIdentifier(3, "MyTable", false), "\"MyTable\"");
  // A reserved word is quoted in its own case even where the flag would otherwise fold the name to
  // upper case.
  EXPECT_EQ(FormatIdentifier(3, "Order", true), "\"Order\"");
  EXPECT_EQ(FormatIdentifier(3, "\"Done\"", false), "\"Done\"");
  // In dialect 1 the name is trimmed and put in upper case, and gets no quotes even with a blank
  // inside.
  EXPECT_EQ(FormatIdentifier(1, "  my table ", false), "MY TABLE");
  EXPECT_EQ(QuoteIdentifierIfNeeded(3, "ID"), "ID");
  EXPECT_EQ(QuoteIdentifierIfNeeded(3, "id"), "\"id\"");
  EXPECT_EQ(QuoteIdentifierIfNeeded(3, "USER"), "\"USER\"");
  EXPECT_EQ(QuoteIdentifierIfNeeded(1, " id "), "ID");
}

TEST(StrUtil, CollapseWildcards) {
  // A question mark behind a star is dropped when a literal follows, so "a*?b" becomes "a*b", but
  // is kept at the end of the text. A later star absorbs it: "a*?*" becomes "a*".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a**b", "a*b"}, {"a*?b", "a*b"}, {"a*?", "a*?"}, {"a*?*", "a*"}, {"?*", "?*"}, {"*", "*"}};
  for (const Case& c : cases) EXPECT_EQ(CollapseWildcards(c.in), c.out) << c.in;
}

TEST(StrUtil, WildcardMatch) {
  // Either argument may hold the wildcards, and both may at once: "ab*" and "a*" match.
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"a*c", "abc", true},  {"a?c", "abbc", false}, {"ab*", "a*", true}, {"*", "xyz", true},
      {"abc", "abc", true},  {"abc", "abd", false},  {"a?c", "abc", true}, {"", "a", false},
      {"*.txt", "f.txt", true}, {"*.txt", "f.doc", false},
      // "?" stands for one character, whatever its bytes.
      {"Ж?к", "Жук", true},    {"Жук", "Ж?к", true},   {"Ж?к", "Жаук", false}, {"??к", "Жук", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.a, c.b), c.match) << c.a << " " << c.b;
  EXPECT_TRUE(MaskMatch("ЁЖИК", "?Ж*", '*', '?'));
  // Two question marks take the first two letters, so the mask wants its literal in third place,
  // where the text has another letter.
  EXPECT_FALSE(MaskMatch("ЁЖИК", "??Ж*", '*', '?'));
  Lines masks{"*.GDB", "*.fdb"};
  EXPECT_EQ(IndexOfWildcard(masks.L, "db.gdb", false), 0);
  // With case respected neither mask fits: the first differs in case and the second in its
  // letters, hence -1.
  EXPECT_EQ(IndexOfWildcard(masks.L, "db.gdb", true), -1);
  EXPECT_EQ(IndexOfWildcard(masks.L, "x.FDB", false), 1);
}

// The rules of WildcardMatch taken literally, recursively (as the library once answered): fine on short
// texts, exponential on long ones. Texts here are well-formed UTF-8; "?" takes one character.
namespace wildcard_rules {
using View = std::string_view;
// Stepping past the end gives an empty view, where substr would throw.
View Tail(View s, size_t from) { return from >= s.size() ? View() : s.substr(from); }
// Reads the length from the first byte, so the view must not be empty: 0xD0, which begins "ж",
// gives 2.
size_t CharSize(View s) {
  const auto lead = static_cast<uint8_t>(s[0]);
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}
size_t FirstWildcard(View s) {
  const size_t at = s.find_first_of("*?");
  return at == View::npos ? s.size() : at;
}
// Strips equal literal runs, then tries the places where a star on either side may stop. Recursion
// ends because each call shortens at least one text.
bool Match(View a, View b) {
  // This test must precede the one for empty texts, since a star matches nothing at all and two
  // empty texts are equal. It also returns for a lone star, which guarantees that a[1] and b[1]
  // exist below.
  if (b == "*" || a == "*" || a == b) return true;
  if (a.empty() || b.empty()) return false;
  const bool aw = a[0] == '*' || a[0] == '?', bw = b[0] == '*' || b[0] == '?';
  if (!aw && !bw) {
    // For "abc" and "a?c" the literal runs are 3 and 1 long, so one letter is compared and the
    // rest goes on as "bc" and "?c". Neither side begins with a wildcard here, so n is at least 1.
    const size_t n = std::min(FirstWildcard(a), FirstWildcard(b));
    if (a.substr(0, n) != b.substr(0, n)) return false;
    return Match(Tail(a, n), Tail(b, n));
  }
  // The star may cover nothing, hence i starts at 0. A stop is tried where b has a wildcard or the
  // byte after the star: "*c" against "abc" goes on at the c. With "?" after the star, just a
  // wildcard in b qualifies, so "*?" against "abc" is false.
  if (a[0] == '*') {
    for (size_t i = 0; i < b.size(); ++i)
      if ((b[i] == '*' || b[i] == '?' || b[i] == a[1]) && Match(Tail(a, 1), Tail(b, i))) return true;
    return false;
  }
  if (b[0] == '*') {
    for (size_t i = 0; i < a.size(); ++i)
      if ((a[i] == '*' || a[i] == '?' || a[i] == b[1]) && Match(Tail(a, i), Tail(b, 1))) return true;
    return false;
  }
  if (a[0] == b[0] || a[0] == '?' || b[0] == '?')
    return Match(Tail(a, a[0] == '?' ? 1 : CharSize(a)), Tail(b, b[0] == '?' ? 1 : CharSize(b)));
  return false;
}
}  // namespace wildcard_rules

// Both sides may hold wildcards: every pair of short texts of a few characters (two Cyrillic ones sharing
// their first byte), stars and question marks, and many longer random pairs, answer as the rules do.
TEST(StrUtil, WildcardMatchAnswersAsItsRules) {
  const char* const pieces[] = {"a", "ж", "*", "?"};
  // Grows by length: the slice from "from" to "to" holds the texts of the previous length, each
  // extended by four pieces. That makes 1 + 4 + 16 + 64 + 256 = 341 texts and 116,281 pairs.
  std::vector<std::string> texts{""};
  for (size_t from = 0, length = 1; length <= 4; ++length) {
    const size_t to = texts.size();
    for (size_t i = from; i < to; ++i)
      for (const char* p : pieces) texts.push_back(texts[i] + p);
    from = to;
  }
  int64_t matches = 0;
  for (const std::string& a : texts)
    for (const std::string& b : texts) {
      const bool expected = wildcard_rules::Match(CollapseWildcards(a), CollapseWildcards(b));
      ASSERT_EQ(WildcardMatch(a, b), expected) << a << " | " << b;
      matches += expected;
    }
  EXPECT_GT(matches, 10000);  // both answers are common
  const char* const more[] = {"a", "b", "ж", "з", "*", "?", "ab", "*a", "?ж"};
  // A fixed seed gives the same pairs in each run, so a failure can be repeated.
  std::mt19937 rng(20261218);
  const auto random = [&] {
    std::string s;
    for (size_t n = rng() % 12; n-- > 0;) s += more[rng() % std::size(more)];
    return s;
  };
  for (int i = 0; i < 40000; ++i) {
    const std::string a = random(), b = random();
    ASSERT_EQ(WildcardMatch(a, b), wildcard_rules::Match(CollapseWildcards(a), CollapseWildcards(b))) << a << " | " << b;
  }
  // "?" is one character of several bytes, and a byte that is no character's start is a character of its own:
  // it is no part of another one (the rules on bytes let it match half of "ж").
  EXPECT_TRUE(WildcardMatch("?", "ж"));
  EXPECT_TRUE(WildcardMatch("*ж", "жж"));
  EXPECT_FALSE(WildcardMatch("\xD0?", "ж"));
  EXPECT_FALSE(WildcardMatch("*\xB6", "ж"));
  EXPECT_TRUE(WildcardMatch("\xD0?", "\xD0x"));
}

// Long texts against many stars or question marks, in either place, answer in time linear in the texts
// and without a recursion per character. The bounds are on the processor time of the calls alone: 0.5 s
// for the short texts the rules taken literally take 4 s (14 "*a" then "b" against 28 letters) and a
// minute (16) on; 2 s for the long ones, on which they overflowed the stack (70,000 "*a" against 200,000
// letters); each call takes at most some 0.2 s here under the sanitizers on a loaded machine.
TEST(StrUtil, WildcardMatchOnLongTextsInLinearTime) {
  const auto repeat = [](const char* piece, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  // Thread processor time leaves out waiting and the work of other processes, so a busy machine
  // does not fail the limits.
  const auto cpu = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  const std::string letters = repeat("a", 200000), cyrillic = repeat("я", 200000);
  struct Case {
    std::string Pattern, Text;
    bool Match;
  } cases[] = {
      {repeat("*a", 14) + "b", repeat("a", 28), false},
      {repeat("*a", 16) + "b", repeat("a", 32), false},
      {repeat("*a", 70000), letters, true},
      {repeat("*a", 100000), letters, true},
      {repeat("*a", 100000) + "b", letters, false},
      {repeat("*a", 100000) + "b", letters + "b", true},
      {repeat("?", 200000), letters, true},
      {repeat("?", 200000), cyrillic, true},
      {repeat("?", 200000) + "?", letters, false},
      {"*" + repeat("?", 100000), letters, false},
      {"*" + repeat("a", 100000) + "b", letters, false},
      {repeat("*я", 100000) + "ы", cyrillic, false},
      {repeat("*a?", 60000), letters, true},
  };
  double worst = 0;
  for (const Case& c : cases)
    for (const bool patternFirst : {true, false}) {
      SCOPED_TRACE(c.Pattern.substr(0, 12) + "... (" + std::to_string(c.Pattern.size()) + " bytes) against " +
                   std::to_string(c.Text.size()) + " bytes" + (patternFirst ? "" : ", the other way round"));
      // Both strings are built before the clock is read, so copying them is not charged to the
      // matcher.
      const String a = patternFirst ? c.Pattern : c.Text, b = patternFirst ? c.Text : c.Pattern;
      const double start = cpu();
      const bool match = WildcardMatch(a, b);
      const double took = cpu() - start;
      EXPECT_EQ(match, c.Match);
      // The tighter limit applies to the two cases with texts of 28 and 32 letters.
      EXPECT_LT(took, c.Text.size() < 100 ? 0.5 : 2.0);
      worst = std::max(worst, took);
    }
  RecordProperty("worst_seconds", std::to_string(worst));
  // The first match of a list, as IndexOfWildcard asks it.
  Lines masks{"*b", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*ab", "?*a"};
  EXPECT_EQ(IndexOfWildcard(masks.L, letters, true), 2);
}

TEST(StrUtil, SQLLikeMatch) {
  // Case counts, so "A%" misses "abc". "%bc" on "abcabc" must go past the first bc to the one that
  // ends the text.
  struct Case {
    const char* value;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "a%", true}, {"abc", "%c", true},  {"abc", "a_c", true},  {"", "%", true},    {"", "", true},
      {"a", "", false},    {"abc", "A%", false}, {"abc", "a_", false},  {"abcabc", "%bc", true},
      {"abc", "%b%", true}, {"abc", "%x%", false},
      // "_" stands for one character, whatever its bytes.
      {"Иван", "Ив_н", true}, {"Иван", "И_н", false}, {"Иван", "____", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SQLLikeMatch(c.value, c.pattern), c.match) << c.value << " " << c.pattern;
}

TEST(StrUtil, LocalizeDateTimeText) {
  const TFormatSettings& user = FormatSettings();
  const String dec31 = DateToStr(EncodeDate(2005, 12, 31), user);
  // Dots mean day first and slashes month first; both come out in the user's own date format.
  EXPECT_EQ(LocalizeDateTimeText("31.12.2005", 1), dec31);
  EXPECT_EQ(LocalizeDateTimeText("12/31/2005", 1), dec31);
  EXPECT_EQ(LocalizeDateTimeText("01-JAN-2005", 1), DateToStr(EncodeDate(2005, 1, 1), user));
  EXPECT_EQ(LocalizeDateTimeText("today", 1), "TODAY");
  EXPECT_EQ(LocalizeDateTimeText("  ", 0), "");
  EXPECT_EQ(LocalizeDateTimeText("13:45:10", 2), TimeToStr(EncodeTime(13, 45, 10, 0), user));
  EXPECT_EQ(MonthNamesToNumbers("01-FEB-2005"), String("01") + user.DateSeparator + "02" + user.DateSeparator + "2005");
}

TEST(StrUtil, DateParsingLeavesTheSharedSettingsAlone) {
  const String before = FormatSettings().ShortDateFormat;
  EXPECT_THROW(StrToDateTimeFmt("not a date", "mm/dd/yyyy"), EConvertError);
  EXPECT_EQ(FormatSettings().ShortDateFormat, before);
  // Formatting on another thread meanwhile sees the user's settings throughout.
  const String expected = DateToStr(EncodeDate(2020, 2, 1));
  // A plain bool is enough: the other thread alone writes it, and it is read after join.
  bool stable = true;
  std::thread other([&] {
    for (int i = 0; i < 2000; ++i)
      if (DateToStr(EncodeDate(2020, 2, 1)) != expected) stable = false;
  });
  for (int i = 0; i < 2000; ++i) LocalizeDateTimeText("12/31/2005", 1);
  other.join();
  EXPECT_TRUE(stable);
  // The slash in the format stands for the user's date separator, so the text is put together with
  // that separator.
  EXPECT_EQ(StrToDateTimeFmt(String("2") + FormatSettings().DateSeparator + "1" + FormatSettings().DateSeparator + "2020", "m/d/yyyy"), EncodeDate(2020, 2, 1));
}
