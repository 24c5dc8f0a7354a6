/*
 * Exercises the mask automaton directly, with no editor around it: a pattern is compiled,
 * characters are fed with Next and taken back with Prev, and Accepting tells whether the text so
 * far is complete. The match tables go through Matches, the error tables through the helpers that
 * turn a raised error list into text, and the closing tests press on size, time and damaged input.
 * A pattern must be compiled before anything is fed, and switches such as case insensitivity are
 * set ahead of the compile. The fixture's regional settings are global, and masks holding ':' or
 * '/' are matched while they are in force.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "ui/editors/cxRegExpr.h"
#include "rtl/FormatSettings.h"
#include "rtl/Streams.h"
#include "rtl/Utf8.h"
#include "MutationLoop.h"

namespace {

// Feeds the whole text from the start; true when every character is accepted and the end is final.
bool Matches(TcxRegExpr& re, const String& text) {
  // Starting over here lets one automaton be matched several times, as the oversized mask test
  // does with a text and then the same text plus '#'.
  re.Reset();
  for (size_t i = 0; i < text.size();) {
    size_t len = 0;
    // Next may rewrite the character it is given, so it gets a local copy. The step is the code
    // point's byte length: the Cyrillic letters of the table advance by two bytes each.
    char32_t c = Utf8CodePointAt(text, i, &len);
    if (!re.Next(c)) return false;
    i += len;
  }
  // Catches text that stops too early: "ab" against abc has both characters accepted but ends
  // short, while "abd" has already failed at 'd'.
  return re.Accepting();
}

// The errors of a failed compile, one formatted error per line.
String CompileErrors(const String& source) {
  // An empty result means that the pattern compiled. Only the mask's own error type is turned into
  // text; any other exception goes on to the calling test.
  TcxRegExpr re;
  try {
    re.Compile(source);
  } catch (const EcxRegExprError& e) {
    String result;
    for (int32_t i = 0; i < e.Errors()->Count(); ++i) {
      // The line break goes between errors only, so a single error compares equal to its bare
      // text.
      if (i > 0) result += "\n";
      result += e.Errors()->Item(i).Formatted();
    }
    return result;
  }
  return String();
}

// Reports the first error only, which is enough for a source that cannot be read at all.
String CompileErrorsOf(TStream* stream) {
  TcxRegExpr re;
  try {
    re.Compile(stream);
  } catch (const EcxRegExprError& e) {
    return e.Errors()->Item(0).Formatted();
  }
  return String();
}

class RegExprTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The separators are set one by one, so the tests don't depend on the preset. The decimal
    // comma is what lets \p match "," in the match table.
    TFormatSettings fs = TFormatSettings::English();
    fs.TimeSeparator = ':';
    fs.DateSeparator = '/';
    fs.DecimalSeparator = ',';
    SetFormatSettings(fs);
  }
  // Puts the Russian preset in force, not whatever was set before the test.
  void TearDown() override { SetFormatSettings(TFormatSettings::Russian()); }
};

struct MatchCase {
  const char* pattern;
  const char* text;
  bool match;
};

TEST_F(RegExprTest, MatchTable) {
  // Some rows pin rules that are easy to break. A bare space in a mask is dropped, a quoted one is
  // kept, and a doubled quote inside quotes is one quote. A group with optional content is not
  // complete at the end of the text with nothing typed: x(a?) refuses "x", though x(a)? takes it.
  // The same kind of group can be passed over when more follows, so (a?)b takes "b".
  const MatchCase cases[] = {
      {"abc", "abc", true},         {"abc", "ab", false},          {"abc", "abd", false},
      {"a b", "ab", true},          {"'a b'", "a b", true},        {"''''", "'", true},
      {"a|bc", "bc", true},         {"a|bc", "a", true},           {"a|bc", "b", false},
      {"a*", "", true},             {"a*", "aaaa", true},          {"a+", "", false},
      {"a+", "aaa", true},          {"a?b", "b", true},            {"a?b", "ab", true},
      {"x{2,4}", "x", false},       {"x{2,4}", "xx", true},        {"x{2,4}", "xxxx", true},
      {"x{2,4}", "xxxxx", false},   {"x{2,}", "xxxxxxxx", true},   {"x{2,}", "x", false},
      {"x{3}", "xxx", true},        {"x{3}", "xxxx", false},       {"(ab)\\1", "abab", true},
      {"(ab)\\1", "ab", false},     {"x(a?)", "x", false},         {"x(a)?", "x", true},
      {"(a?)b", "b", true},         {"(a?)", "", false},           {"[a-]", "-", true},
      {"[-a]", "-", true},          {"[.]", ".", true},            {"[.]", "x", false},
      {"[^abc]", "d", true},        {"[^abc]", "b", false},        {"[a-c]x", "bx", true},
      {"\\d\\d:\\d\\d", "12:34", true}, {"\\d/\\d", "1/2", true},  {"\\w+", "ab_9", true},
      {"\\w+", "Привет", true},     {"\\W", "a", false},           {"\\s", " ", true},
      {"\\S", " ", false},          {"\\D", "5", false},           {".", "я", true},
      {"\\x41", "A", true},         {"\\p", ",", true},            {"\\t", "\t", true},
      {"\\(\\)", "()", true},       {"[а-я]+", "жук", true},       {"[а-я]+", "Жук", false},
      {"(a*){1,}", "aaa", true},    {"(a*){1,}", "", false},        {"(a*){1,}b", "b", true},
      {"((a|b)c)+", "acbcac", true}, {"a(b|c)*d", "abcbd", true},  {"a(b|c)*d", "abxd", false},
  };
  for (const auto& c : cases) {
    TcxRegExpr re;
    re.Compile(c.pattern);
    EXPECT_EQ(Matches(re, c.text), c.match) << c.pattern << " on \"" << c.text << "\"";
  }
}

TEST_F(RegExprTest, CaseInsensitiveTakesTheMasksCase) {
  TcxRegExpr re;
  re.SetCaseInsensitive(true);
  re.Compile("ABCЖ");
  String typed;
  for (char32_t c : std::u32string(U"abcж")) {
    ASSERT_TRUE(re.Next(c));
    // Next has replaced the character with the mask's own, so this collects "ABCЖ" from lower-case
    // typing.
    typed += Utf8FromCodePoint(c);
  }
  EXPECT_EQ(typed, "ABCЖ");
  EXPECT_TRUE(re.Accepting());

  // The switch survives a new compile, and a set of single characters also imposes its case: 'A'
  // comes back as 'a'.
  re.Compile("[abc]");
  char32_t a = 'A';
  EXPECT_TRUE(re.Next(a));
  EXPECT_EQ(a, U'a');

  re.Compile("[A-Z]");  // ranges stay case-sensitive
  char32_t lower = 'q';
  EXPECT_FALSE(re.Next(lower));
}

TEST_F(RegExprTest, IncrementalStepsAndRefusalsLeaveTheAutomaton) {
  TcxRegExpr re;
  re.Compile("\\d+x");
  EXPECT_TRUE(re.IsStart());
  char32_t c = '1';
  EXPECT_TRUE(re.Next(c));
  EXPECT_FALSE(re.Accepting());
  char32_t bad = 'y';
  EXPECT_FALSE(re.Next(bad));  // refused: nothing moved
  c = 'x';
  EXPECT_TRUE(re.Next(c));
  EXPECT_TRUE(re.Accepting());
  EXPECT_TRUE(re.Prev());
  EXPECT_FALSE(re.Accepting());
  // Two steps back undo 'x' and '1' and reach the start, which shows that the refused 'y' left no
  // step behind. A third has nothing to undo and returns false.
  EXPECT_TRUE(re.Prev());
  EXPECT_TRUE(re.IsStart());
  EXPECT_FALSE(re.Prev());

  re.Reset();
  EXPECT_EQ(re.NextText("1a2Bx"), "12x");  // refused characters are skipped
  EXPECT_TRUE(re.Accepting());
}

TEST_F(RegExprTest, ForcedLiteralsInsertAndRollBack) {
  TcxRegExpr re;
  String inserted;
  int removed = 0;
  re.OnAutoInsert = [&](char32_t c) { inserted += Utf8FromCodePoint(c); };
  re.OnAutoRemove = [&] { ++removed; };
  re.Compile("\\d\\d:\\d\\d");
  // Nothing is inserted yet, because the mask opens with a digit that has to be typed.
  re.SetUpdateOn(true);
  EXPECT_EQ(inserted, "");
  char32_t c = '1';
  re.Next(c);
  c = '2';
  re.Next(c);
  EXPECT_EQ(inserted, ":");  // the regional time separator follows the two digits at once
  EXPECT_TRUE(re.Prev());    // the separator goes first, then the second digit
  EXPECT_EQ(removed, 1);
  // After the step back only '1' remains, so '3' is the second digit again and brings a new
  // separator. The string gathers insertions and is never cut back, hence "::".
  c = '3';
  EXPECT_TRUE(re.Next(c));
  EXPECT_EQ(inserted, "::");

  // An expression that starts with literals inserts them when updates are switched on, or at compile.
  TcxRegExpr id;
  String lead;
  id.OnAutoInsert = [&](char32_t ch) { lead += Utf8FromCodePoint(ch); };
  id.Compile("'ID-'\\d+");
  id.SetUpdateOn(true);
  EXPECT_EQ(lead, "ID-");
  lead.clear();
  // Updates are still on from the lines above, so this time the compile itself inserts the
  // literals.
  id.Compile("'ID-'\\d+");
  EXPECT_EQ(lead, "ID-");
}

TEST_F(RegExprTest, ErrorTexts) {
  // Positions count from 1 and point at the offending character: in a** it is the second star, for
  // a bad {3,1} the opening brace. A CR LF pair is one line break and restarts the count, so the
  // last star of "ab\r\ncd**" is Line2, Char4. Some errors, such as a missing ')', carry no
  // position.
  const std::pair<const char*, const char*> cases[] = {
      {"", "The source stream is empty"},
      {"  ", "The source stream is empty"},
      {"a**", "Line1, Char3: The '*' quantifier cannot be applied here"},
      {"(a*)*", "Line1, Char5: The '*' quantifier cannot be applied here"},
      {"(a?)+", "Line1, Char5: The '+' quantifier cannot be applied here"},
      {"x?{2}", "Line1, Char3: The parameter quantifier cannot be applied here"},
      {"a{3,1}", "Line1, Char2: Incorrect parameter quantifier"},
      {"{2}", "Line1, Char1: Incorrect parameter quantifier"},
      {"*a", "Line1, Char1: Illegal quantifier '*'"},
      {"\\1(a)", "Line1, Char1: Too big reference number"},
      {"a|", "The alternative should not be empty"},
      {"|a", "Line1, Char1: The alternative should not be empty"},
      {"()", "Line1, Char2: The block should not be empty"},
      {"(a", "Missing ')'"},
      {"a)", "Unnecessary ')'"},
      {")(", "Line1, Char1: Illegal ')'"},
      {"[]", "Line1, Char2: Can't create empty enumeration"},
      {"[^]", "Line1, Char3: Can't create empty enumeration"},
      {"[z-a]", "Line1, Char4: The starting character of the subrange must be less than the finishing one"},
      {"[a-a]", "Line1, Char4: The starting character of the subrange must be less than the finishing one"},
      {"[a-c-e]", "Line1, Char5: Illegal '-'"},
      {"[ab", "Line1, Char4: Missing ']'"},
      {"a{2", "Line1, Char4: Missing '}'"},
      {"a{x}", "Line1, Char3: Illegal 'x'"},
      {"a{'}", "Line1, Char3: Illegal ' ' '"},
      {"'ab", "Line1, Char4: Missing ' ' '"},
      {"\\ a", "Line1, Char2: The space character is not allowed after '\\'"},
      {"\\x4", "Line1, Char4: Hexadecimal number expected"},
      {"\\x4g", "Line1, Char4: Hexadecimal number expected but 'g' found"},
      {"ab\r\ncd**", "Line2, Char4: The '*' quantifier cannot be applied here"},
      {"a{100000}", "Line1, Char2: The expression is too complex"},
  };
  for (const auto& [pattern, text] : cases) EXPECT_EQ(CompileErrors(pattern), text) << pattern;
}

TEST_F(RegExprTest, ErrorsAreCollectedAndUseBeforeCompileRaises) {
  // Parsing goes on after the first error: the stray star is reported at 1 and the empty block at
  // its closing bracket, character 5.
  EXPECT_EQ(CompileErrors("*a|()"), "Line1, Char1: Illegal quantifier '*'\nLine1, Char5: The block should not be empty");
  TcxRegExpr re;
  char32_t c = 'a';
  EXPECT_THROW(re.Next(c), Exception);
  try {
    re.Accepting();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Regular expression is not compiled");
  }
  // A failed compile leaves the automaton uncompiled, yet the same object can be used for the next
  // pattern.
  EXPECT_THROW(re.Compile("(("), EcxRegExprError);
  EXPECT_FALSE(re.IsCompiled());
  re.Compile("a");  // a later compile starts clean
  EXPECT_TRUE(re.IsCompiled());
  EXPECT_EQ(re.Errors().Count(), 0);

  TStringStream stream("\\d+");
  re.Compile(&stream);
  EXPECT_EQ(re.GetSource(), "\\d+");
  EXPECT_EQ(CompileErrorsOf(nullptr), "The source stream is not assigned");
}

// A repeating bound on a group that can be empty used to loop for ever over its empty moves; state sets
// are now walked once per step and hold each state once, so long inputs stay linear per character.
TEST_F(RegExprTest, EmptyGroupWithOpenBoundStaysBounded) {
  TcxRegExpr re;
  // Both inner groups can match nothing, so the outer one could repeat without taking a character.
  // Each "ab" also forces an empty turn: (b*){2,} needs two rounds and has one 'b' to share
  // between them.
  re.Compile("x((a*){1,}(b*){2,}){1,}c");
  const auto start = mutation::ThreadTime();
  String text = "x";
  for (int i = 0; i < 1000; ++i) text += "ab";
  text += "c";
  EXPECT_TRUE(Matches(re, text));
  EXPECT_LT(mutation::ThreadTime() - start, std::chrono::seconds(5));
}

// Masks that outgrow the compile budget, in states or in nesting depth, are refused with one error and
// free what they had built; masks just inside the bounds compile and match. A group refused for the budget
// used to be freed while a later back-reference still pointed at it.
TEST_F(RegExprTest, OversizedMasksAreRefusedCleanly) {
  const String tooComplex = "The expression is too complex";
  // Builds 'a' inside the given number of brackets: depth 2 gives ((a)).
  auto nested = [](int depth) { return String(depth, '(') + "a" + String(depth, ')'); };
  // The position shows where the budget ran out. In (a{20000})\1\1 it is 13, the second reference,
  // so the group and one repeat of it still fit. Too deep a nesting stops at bracket 501 however
  // many follow. In the last row 1 + 499 + 1 + 499 characters stand before the reference, which
  // puts it at 1001.
  const std::pair<String, String> refused[] = {
      {"a{99999}(b)\\1", "Line1, Char2: " + tooComplex},
      {"a{99999}((b)c)\\2\\1", "Line1, Char2: " + tooComplex},
      {"(a{20000})\\1\\1", "Line1, Char13: " + tooComplex},
      {"x{1,502}", "Line1, Char2: " + tooComplex},
      {"(x{1,500})+?", "Line1, Char12: " + tooComplex},
      {nested(TcxRegExpr::MaxDepth + 1), "Line1, Char501: " + tooComplex},
      {nested(200000), "Line1, Char501: " + tooComplex},
      {"(" + nested(TcxRegExpr::MaxDepth - 1) + "\\1)", "Line1, Char1001: " + tooComplex},
  };
  // The patterns run to hundreds of thousands of characters, so a failure message shows only the
  // first 40.
  for (const auto& [pattern, text] : refused) EXPECT_EQ(CompileErrors(pattern), text) << pattern.substr(0, 40);

  String serial;  // a long run of groups that can be empty: a long chain of empty moves
  for (int i = 0; i < 30000; ++i) serial += "(a?)";
  // These sit at or near the limits: x{1,501} compiles where x{1,502} above is refused. In the
  // last row two of the 30000 groups take an 'a' each and the others are passed over empty.
  const std::pair<String, String> accepted[] = {
      {nested(TcxRegExpr::MaxDepth) + "\\1", "aa"},
      {"x{1,501}", String(501, 'x')},
      {"x{3,450}y", "xxxy"},
      {serial + "b", "aab"},
  };
  for (const auto& [pattern, text] : accepted) {
    TcxRegExpr re;
    re.Compile(pattern);
    EXPECT_TRUE(Matches(re, text)) << pattern.substr(0, 40);
    // One character too many must be refused, so a mask that accepts just anything would not pass.
    EXPECT_FALSE(Matches(re, text + "#")) << pattern.substr(0, 40);
  }
}

// Damaged copies of masks with back-references and large repeat counts: each compiles or lists its errors,
// and a compiled one then takes typed text, steps back and fills in literals without fault.
TEST_F(RegExprTest, MutationLoopOverMasks) {
  const char* const masks[] = {
      "(\\d{1,3})(\\.(\\d{1,3})){3}\\1\\3",
      "((a|b){2,5}c)+\\1\\2x{3,}",
      "'ID-'\\d{4}(-\\d{2}){2,3}\\1:\\d\\d/(x)?",
      "([A-Z]{1,20}|\\w{300})\\1(q{2000})\\2",
      "(x(y(z)?)*){400}\\3\\2\\1[^a-c]{2,}",
  };
  mutation::Limits limits;
  limits.Inputs = 500;
  for (const char* mask : masks) {
    SCOPED_TRACE(mask);
    mutation::Run(
        mask,
        [](const std::string& input) {
          TcxRegExpr re;
          // Both switches follow from the input's length, so the same damaged mask always runs
          // with the same settings.
          re.SetUpdatesEnabled(input.size() % 2 == 0);
          re.SetCaseInsensitive(input.size() % 3 == 0);
          // A refused mask leaves the lambda here by exception, so the steps below run on compiled
          // masks only. That also covers empty input, which is refused and never reaches the
          // division by its size.
          re.Compile(input);
          for (size_t i = 0; i < 64; ++i) {
            // Typed text is drawn from the mask's own bytes in strides of seven, which gives its
            // digits and literals a chance to be accepted. The unsigned cast keeps bytes above 127
            // from turning into huge code points.
            char32_t c = static_cast<unsigned char>(input[(i * 7) % input.size()]);
            if (i % 5 == 4)
              re.Prev();
            else
              re.Next(c);
          }
          re.Accepting();
          // Continues from wherever the steps above ended, as there is no reset in between.
          re.NextText(input.substr(0, 32));
        },
        limits);
    ++limits.Seed;
  }
}

// Random patterns from the mask alphabet and random inputs: compiling either succeeds or lists errors,
// matching never crashes and each input finishes within its own bound.
TEST_F(RegExprTest, SeededFuzzLoop) {
  // Whole constructs are mixed with loose brackets, broken escapes and huge counts, so both the
  // parser's errors and the complexity budget are reached.
  const char* atoms[] = {"a", "b", "\\d", "\\w", ".", "(", ")", "|", "*", "+", "?", "{2}", "{1,}", "{0,3}",
                         "[a-c]", "[^x]", "'q'", "\\1", "\\2", ":", "/", "[", "]", "-", "{", "}", "\\x4",
                         "ж", "''", " ", "\\", "{,}", "{9,1}", "(a*)", "{3,}", "^", ",", "{40000}", "{1,600}",
                         "{2,250}", "{99999,}", "\\3"};
  // The fixed seed makes a failure repeatable. Each draw shifts the ones after it, so adding or
  // reordering draws changes the patterns that follow.
  std::mt19937 rng(20261211);
  int compiled = 0;
  for (int iteration = 0; iteration < 10000; ++iteration) {
    String pattern;
    const int n = 1 + static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) pattern += atoms[rng() % std::size(atoms)];
    TcxRegExpr re;
    re.SetUpdatesEnabled(rng() % 2 == 0);
    re.SetCaseInsensitive(rng() % 2 == 0);
    try {
      re.Compile(pattern);
    } catch (const EcxRegExprError& e) {
      // A refusal must name at least one error. Exceptions of other types are not caught here and
      // fail the test.
      ASSERT_GT(e.Errors()->Count(), 0) << pattern;
      continue;
    }
    ++compiled;
    for (int input = 0; input < 4; ++input) {
      const auto start = mutation::ThreadTime();
      // Four inputs share one compiled automaton, so each has to begin from the start state.
      re.Reset();
      const int len = static_cast<int>(rng() % 60);
      for (int i = 0; i < len; ++i) {
        const char32_t alphabet[] = {'a', 'b', 'c', '1', ':', '/', 'q', 'x', U'ж', ' '};
        char32_t c = alphabet[rng() % std::size(alphabet)];
        // About one step in five goes back, possibly at the very start, where there is nothing to
        // undo. Results are ignored: only crashes, exceptions and time count here.
        if (rng() % 5 == 0)
          re.Prev();
        else
          re.Next(c);
      }
      re.Accepting();
      ASSERT_LT(mutation::ThreadTime() - start, std::chrono::seconds(2)) << pattern;
    }
  }
  // Guards against a loop that proves nothing because nearly every pattern was refused: more than
  // 500 of the 10000 must compile.
  EXPECT_GT(compiled, 500);
}

}  // namespace
