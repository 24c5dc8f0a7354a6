/*
 * Holds a record filter as a tree of groups and conditions, tests records against it, writes it as
 * query text or as a caption for users, and streams it. Each condition owns an operator object,
 * made by a factory looked up by kind, which does the comparing and writes its part of the text. A
 * change in a node climbs to the criteria, where an update lock gathers changes; once the lock is
 * at zero the operators are prepared and OnChanged is raised. The value list at the end keeps its
 * plain values in comparison order, so that a condition's value can be found by binary search.
 */
#include "ui/data/cxFilter.h"

#include <algorithm>

#include "rtl/DateTime.h"
#include "rtl/EndOnExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxDataUtils.h"
#include "ui/data/cxLike.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

// While this is null the captions are used as written; once set, it receives each caption passed
// to FilterResourceText and supplies the text shown.
TcxFilterTextHook FilterTextHook = nullptr;

void FilterResourceText(const String& AText, String& AResult) {
  if (FilterTextHook != nullptr)
    FilterTextHook(AText, AResult);
  else
    AResult = AText;
}

String FilterResourceText(const String& AText) {
  String result;
  FilterResourceText(AText, result);
  return result;
}

namespace {

// These words go into display text, through FilterResourceText; query text uses the fixed words
// AND, OR, NOT and NULL instead.
constexpr const char* sAndWord = "и";
constexpr const char* sOrWord = "или";
constexpr const char* sNotWord = "не";
constexpr const char* sBlank = "пусто";

// Smallest stream records: a group (flag, kind, count) and a condition (flag, kind, text length, id, tag).
constexpr int64_t cxMinGroupRecord = 6;

// Being noreturn, this lets the stream readers treat the code after a failed check as unreachable.
[[noreturn]] void ReadFailure() { throw EReadError(cxSReadError); }

int32_t LowBound(const Variant& X) { return VarArrayLowBound(X, 1); }

// Bytes from 0x80 up belong to national characters, for which differing bytes do not settle that
// two texts differ. An empty text counts as ASCII.
bool IsAsciiText(std::string_view AText) {
  for (const char c : AText)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// CompareVariantValues, with Integer, Int64 and Double pairs compared directly (as the variant
// operators compare them) since a filter compares every record.
int32_t CompareFilterValues(const Variant& A, const Variant& B) {
  const TVarType a = VarType(A), b = VarType(B);
  const bool intA = a == varInteger || a == varInt64, intB = b == varInteger || b == varInt64;
  // Two integers stay 64-bit here: as doubles, 9007199254740993 and 9007199254740992 would turn
  // into the same number and compare equal.
  if (intA && intB) {
    const int64_t x = A.RawData().i64, y = B.RawData().i64;
    return x == y ? 0 : (x < y ? -1 : 1);
  }
  // At least one side is a Double by now, so the integer side, if there is one, is widened to
  // match it.
  if ((intA || a == varDouble) && (intB || b == varDouble)) {
    const double x = intA ? static_cast<double>(A.RawData().i64) : A.RawData().d;
    const double y = intB ? static_cast<double>(B.RawData().i64) : B.RawData().d;
    return x == y ? 0 : (x < y ? -1 : 1);
  }
  return CompareVariantValues(A, B);
}

// A condition's value as a number compared directly (an Integer, an Int64 or a Double); false for the
// kinds the general comparison takes.
bool ToFilterNumber(const Variant& V, TcxFilterNumber& ANumber) {
  // When the result is false, ANumber may already be partly written, so callers must not use it.
  // Currency values reach this as Double, because PrepareValue converts them beforehand.
  const TVarType t = VarType(V);
  ANumber.Null = false;
  ANumber.IsInteger = t == varInteger || t == varInt64;
  if (ANumber.IsInteger)
    ANumber.Integer = V.RawData().i64;
  else if (t == varDouble)
    ANumber.Float = V.RawData().d;
  else
    return false;
  return true;
}

// The test of one operand.
bool SingleNumberTest(const Variant& C, TcxFilterNumberTest::TKind AKind, TcxFilterNumberTest& ATest) {
  // The one operand goes into Low and High is left untouched, so a kind set through here must not
  // depend on High.
  if (!ToFilterNumber(C, ATest.Low)) return false;
  ATest.Kind = AKind;
  return true;
}

// The elements of a condition's array value, taken out once: reading an element of a variant array
// costs an allocation, and a filter reads them for every record.
class FilterArrayElements {
public:
  // The returned reference is to the kept vector, so it holds until the next call that refills it.
  // The elements are reused for as long as the condition confirms C as its prepared value at the
  // version remembered here.
  const std::vector<Variant>& Of(TcxFilterCriteriaItem* AItem, const Variant& C) {
    if (FKept && AItem->IsPreparedValue(C, FVersion)) return FElements;
    FElements.clear();
    // An array with no elements leaves the vector empty, and a value that is not an array counts
    // as one element. The index is 64-bit so that stepping past a high bound equal to the largest
    // 32-bit integer cannot overflow.
    if (VarIsArray(C))
      for (int64_t i = VarArrayLowBound(C, 1); i <= VarArrayHighBound(C, 1); ++i)
        FElements.push_back(C[static_cast<int32_t>(i)]);
    else
      FElements.push_back(C);
    // The version is noted after the copy. If C is not the condition's prepared value, FKept stays
    // false and the next call reads the elements again.
    FVersion = AItem->PreparedVersion();
    FKept = AItem->IsPreparedValue(C, FVersion);
    return FElements;
  }

private:
  std::vector<Variant> FElements;
  uint32_t FVersion = 0;
  bool FKept = false;
};
int32_t HighBound(const Variant& X) { return VarArrayHighBound(X, 1); }

std::vector<String> SplitNames(const String& ANames) {
  std::vector<String> names;
  size_t pos = 0;
  // The test is <= so that a trailing separator still yields a last, empty name: "A; B;" gives
  // "A", "B" and "". An empty text gives one empty name.
  while (pos <= ANames.size()) {
    const size_t next = ANames.find(';', pos);
    names.push_back(Trim(ANames.substr(pos, next == String::npos ? String::npos : next - pos)));
    if (next == String::npos) break;
    pos = next + 1;
  }
  return names;
}

class TcxFilterEqualOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterEqualOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  bool Matches(const Variant& R, const Variant& C) override { return CompareFilterValues(R, C) == 0; }
  // A text against a text: the same bytes are equal; two different ASCII texts never compare equal, so
  // only other texts (and other values) need the full comparison and a variant.
  bool TestsText() override { return true; }
  bool MatchesText(std::string_view R, const Variant& C) override {
    if (VarType(C) == varString) {
      const String& c = *static_cast<const String*>(C.RawData().p);
      if (R == std::string_view(c)) return true;
      if (IsAsciiText(R) && IsAsciiText(c)) return false;
    }
    return Matches(Variant(String(R)), C);
  }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override { return SingleNumberTest(C, TcxFilterNumberTest::Equal, ATest); }
  String Sign() override { return "="; }
  String DisplayCaption() override { return FilterResourceText("равно"); }
  // An array value holds one element for each field of the condition, which a plain "name = value"
  // cannot express, so the text is expanded by GetExpressionText.
  bool IsExpression() override { return VarIsArray(Condition()->Value()); }
  String GetExpressionText(const Variant& X) override {
    if (!VarIsArray(X)) return FormatValue(X);
    // Names and elements are paired by position: for the field name "A;B" and the values 1 and 2
    // the result is "(A = 1) AND (B = 2)". The counter n starts at zero whatever the array's low
    // bound is.
    const std::vector<String> names = SplitNames(Condition()->GetFieldName());
    String result;
    int32_t n = 0;
    for (int64_t i = LowBound(X); i <= HighBound(X); ++i, ++n) {
      if (n > 0) result += " AND ";
      const String name = n < static_cast<int32_t>(names.size()) ? names[n] : String();
      result += "(" + name + " = " + FormatValue(X[static_cast<int32_t>(i)]) + ")";
    }
    return result;
  }
};
RTL_DEFINE_CLASS(TcxFilterEqualOperator)

class TcxFilterNotEqualOperator : public TcxFilterEqualOperator {
  RTL_CLASS(TcxFilterNotEqualOperator, TcxFilterEqualOperator)
public:
  using TcxFilterEqualOperator::TcxFilterEqualOperator;
  bool Matches(const Variant& R, const Variant& C) override { return !TcxFilterEqualOperator::Matches(R, C); }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override { return SingleNumberTest(C, TcxFilterNumberTest::NotEqual, ATest); }
  String Sign() override { return "<>"; }
  String DisplayCaption() override { return FilterResourceText("не равно"); }
  String GetExpressionText(const Variant& X) override {
    // The brackets put the whole conjunction under NOT, so for two fields a difference in either
    // one is enough: "NOT ((A = 1) AND (B = 2))".
    return "NOT (" + TcxFilterEqualOperator::GetExpressionText(X) + ")";
  }
};
RTL_DEFINE_CLASS(TcxFilterNotEqualOperator)

class TcxFilterLessOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterLessOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  bool Matches(const Variant& R, const Variant& C) override { return CompareFilterValues(R, C) < 0; }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override { return SingleNumberTest(C, TcxFilterNumberTest::Less, ATest); }
  String Sign() override { return "<"; }
  String DisplayCaption() override { return FilterResourceText("меньше"); }
};
RTL_DEFINE_CLASS(TcxFilterLessOperator)

class TcxFilterLessEqualOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterLessEqualOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  // A three-way result below 1 is negative or zero, that is, less or equal.
  bool Matches(const Variant& R, const Variant& C) override { return CompareFilterValues(R, C) < 1; }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override { return SingleNumberTest(C, TcxFilterNumberTest::LessEqual, ATest); }
  String Sign() override { return "<="; }
  String DisplayCaption() override { return FilterResourceText("меньше или равно"); }
};
RTL_DEFINE_CLASS(TcxFilterLessEqualOperator)

class TcxFilterGreaterOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterGreaterOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  bool Matches(const Variant& R, const Variant& C) override { return CompareFilterValues(R, C) > 0; }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override { return SingleNumberTest(C, TcxFilterNumberTest::Greater, ATest); }
  String Sign() override { return ">"; }
  String DisplayCaption() override { return FilterResourceText("больше"); }
};
RTL_DEFINE_CLASS(TcxFilterGreaterOperator)

class TcxFilterGreaterEqualOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterGreaterEqualOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  bool Matches(const Variant& R, const Variant& C) override { return CompareFilterValues(R, C) >= 0; }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override { return SingleNumberTest(C, TcxFilterNumberTest::GreaterEqual, ATest); }
  String Sign() override { return ">="; }
  String DisplayCaption() override { return FilterResourceText("больше или равно"); }
};
RTL_DEFINE_CLASS(TcxFilterGreaterEqualOperator)

class TcxFilterLikeOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterLikeOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  bool Matches(const Variant& R, const Variant& C) override {
    // The call names its class to bypass virtual dispatch. TcxFilterNotLikeOperator overrides both
    // methods with a negation, and a virtual call from here would negate the result twice.
    if (VarType(R) == varString) return TcxFilterLikeOperator::MatchesText(*static_cast<const String*>(R.RawData().p), C);
    return TcxFilterLikeOperator::MatchesText(VarToStr(R), C);
  }
  bool TestsText() override { return true; }
  bool MatchesText(std::string_view R, const Variant& C) override {
    // The pattern is read once for all the records a filter tests.
    // The prepared value seen before: its pattern is the one compiled (wildcard changes re-prepare it).
    if (FPatternKept && Condition()->IsPreparedValue(C, FPatternVersion)) return FPattern.Matches(R);
    // The cast through unsigned char keeps a wildcard above 0x7F a small positive code; a signed
    // char would be extended to a huge one.
    const char32_t many = static_cast<unsigned char>(Criteria()->PercentWildcard());
    const char32_t one = static_cast<unsigned char>(Criteria()->UnderscoreWildcard());
    FPatternVersion = Condition()->PreparedVersion();
    // For a value other than the condition's prepared one this is false, and each call then falls
    // back on IsCompiled, which compares the pattern itself.
    FPatternKept = Condition()->IsPreparedValue(C, FPatternVersion);
    if (VarType(C) == varString) {
      const String& pattern = *static_cast<const String*>(C.RawData().p);
      // A new prepared version may carry the same pattern and wildcards as before, for example
      // after an unrelated option change, and then the compiled pattern stays in use.
      if (!FPattern.IsCompiled(pattern, many, one)) FPattern.Compile(pattern, many, one, 0);
    } else {
      const String pattern = VarToStr(C);
      if (!FPattern.IsCompiled(pattern, many, one)) FPattern.Compile(pattern, many, one, 0);
    }
    return FPattern.Matches(R);
  }
  String Sign() override { return "LIKE"; }
  String DisplayCaption() override {
    // The index is the result of StripLikeWildcards: 0 for no wildcard at either end, 1 for a
    // trailing one ("abc%", begins with), 2 for a leading one ("%abc", ends with), 3 for both
    // (contains). The order of the captions must follow it.
    static const char* const captions[] = {"походит", "начинается с", "кончается на", "содержит"};
    return FilterResourceText(captions[PatternKind()]);
  }
  void AdjustDisplayValue(String& AText) override {
    // With operator descriptions on, the caption already says "begins with" or "contains", so the
    // wildcards at the ends would only repeat it. Otherwise the sign LIKE is shown and the pattern
    // must stay whole.
    if (Criteria()->Options() & fcoShowOperatorDescription) StripLikeWildcards(AText, Criteria()->PercentWildcard());
  }

protected:
  int32_t PatternKind() {
    // StripLikeWildcards edits its argument, so it gets a copy; just its return value matters
    // here.
    String s = VarToStr(Condition()->Value());
    return StripLikeWildcards(s, Criteria()->PercentWildcard());
  }

private:
  TcxLikePattern FPattern;
  uint32_t FPatternVersion = 0;
  bool FPatternKept = false;
};
RTL_DEFINE_CLASS(TcxFilterLikeOperator)

class TcxFilterNotLikeOperator : public TcxFilterLikeOperator {
  RTL_CLASS(TcxFilterNotLikeOperator, TcxFilterLikeOperator)
public:
  using TcxFilterLikeOperator::TcxFilterLikeOperator;
  // Matches and MatchesText are both negated because EvaluateItem may enter through either, and
  // the inherited pair does not go through these overrides.
  bool Matches(const Variant& R, const Variant& C) override { return !TcxFilterLikeOperator::Matches(R, C); }
  bool MatchesText(std::string_view R, const Variant& C) override { return !TcxFilterLikeOperator::MatchesText(R, C); }
  String Sign() override { return "NOT LIKE"; }
  String DisplayCaption() override {
    // These stand in the same order as the captions of the positive operator, since PatternKind
    // indexes both tables.
    static const char* const captions[] = {"не походит", "начинается не с", "кончается не на", "не содержит"};
    return FilterResourceText(captions[PatternKind()]);
  }
};
RTL_DEFINE_CLASS(TcxFilterNotLikeOperator)

class TcxFilterBetweenOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterBetweenOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  bool Matches(const Variant& R, const Variant& C) override {
    if (!VarIsArray(C)) (void)C[LowBound(C)];  // not a pair: the variant error of reading one
    const std::vector<Variant>& bounds = FBounds.Of(Condition(), C);
    // With fewer than two elements there is no upper bound; reading the missing one raises the
    // variant error instead of letting bounds[1] run past the vector.
    if (bounds.size() < 2) (void)C[VarArrayIndexAt(C, 1, 1)];
    // Both ends belong to the range, and the bounds are not swapped: a pair of 5 and 1 matches
    // nothing.
    return CompareFilterValues(bounds[0], R) <= 0 && CompareFilterValues(R, bounds[1]) <= 0;
  }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override {
    if (!VarIsArray(C)) return false;  // Matches reports it
    const std::vector<Variant>& bounds = FBounds.Of(Condition(), C);
    // The direct test needs both bounds to be plain numbers. They may differ in type, such as 1
    // and 2.5, as each keeps its own integer flag; a date or a text in either place leaves the
    // work to Matches.
    if (bounds.size() < 2 || !ToFilterNumber(bounds[0], ATest.Low) || !ToFilterNumber(bounds[1], ATest.High)) return false;
    ATest.Kind = TcxFilterNumberTest::Between;
    return true;
  }
  String Sign() override { return "BETWEEN"; }
  String DisplayCaption() override { return FilterResourceText("между"); }
  bool HasDisplayCaption() override { return true; }
  // With translation off, the text is the native form "A BETWEEN 1 AND 5", whose value part comes
  // from FormatArray; with it on, GetExpressionText writes two comparisons.
  bool IsExpression() override { return Criteria()->TranslateBetween(); }
  bool FormatArray(const Variant& X, String& AText) override {
    // False tells FormatValue that X was not handled, and it goes on to format X as a single
    // value.
    if (!VarIsArray(X)) return false;
    AText = FormatValue(X[LowBound(X)]) + " AND " + FormatValue(X[VarArrayIndexAt(X, 1, 1)]);
    return true;
  }
  String GetExpressionText(const Variant& X) override {
    const String name = Condition()->GetFieldName();
    // A pair of 1 and 5 for field A gives "(A >= 1) AND (A <= 5)", with both ends included as in
    // Matches.
    return "(" + name + " >= " + FormatValue(X[LowBound(X)]) + ") AND (" + name + " <= " +
           FormatValue(X[VarArrayIndexAt(X, 1, 1)]) + ")";
  }
  // The display text is kept with semicolons and turned into words here: "1;5" becomes "1 и 5"
  // when no hook changes the words.
  void AdjustDisplayValue(String& AText) override { AText = BetweenDisplayText(ParseBetweenText(AText)); }

private:
  FilterArrayElements FBounds;
};
RTL_DEFINE_CLASS(TcxFilterBetweenOperator)

class TcxFilterNotBetweenOperator : public TcxFilterBetweenOperator {
  RTL_CLASS(TcxFilterNotBetweenOperator, TcxFilterBetweenOperator)
public:
  using TcxFilterBetweenOperator::TcxFilterBetweenOperator;
  bool Matches(const Variant& R, const Variant& C) override { return !TcxFilterBetweenOperator::Matches(R, C); }
  bool NumberTest(const Variant& C, TcxFilterNumberTest& ATest) override {
    // The inherited method fills in both bounds and sets the kind to Between, so the kind has to
    // be replaced after the call.
    if (!TcxFilterBetweenOperator::NumberTest(C, ATest)) return false;
    ATest.Kind = TcxFilterNumberTest::NotBetween;
    return true;
  }
  String Sign() override { return "NOT BETWEEN"; }
  String DisplayCaption() override { return FilterResourceText("не между"); }
  String GetExpressionText(const Variant& X) override {
    return "NOT (" + TcxFilterBetweenOperator::GetExpressionText(X) + ")";
  }
};
RTL_DEFINE_CLASS(TcxFilterNotBetweenOperator)

class TcxFilterInListOperator : public TcxFilterOperator {
  RTL_CLASS(TcxFilterInListOperator, TcxFilterOperator)
public:
  using TcxFilterOperator::TcxFilterOperator;
  bool Matches(const Variant& R, const Variant& C) override {
    // A single value (what an empty list text parses to) is a list of one.
    if (!VarIsArray(C)) return R == C;
    for (const Variant& element : FElements.Of(Condition(), C))
      if (R == element) return true;
    return false;
  }
  String Sign() override { return "IN"; }
  String DisplayCaption() override { return FilterResourceText("в"); }
  bool HasDisplayCaption() override { return true; }
  // With translation off, the list is written natively, as "A IN (1, 2)"; with it on, it becomes a
  // chain of equalities.
  bool IsExpression() override { return Criteria()->TranslateIn(); }
  bool FormatArray(const Variant& X, String& AText) override {
    if (!VarIsArray(X)) return false;
    AText = "(";
    for (int64_t i = LowBound(X); i <= HighBound(X); ++i) {
      // The comparison is with the low bound, not with zero, because a variant array may start at
      // another index.
      if (i > LowBound(X)) AText += ", ";
      AText += FormatValue(X[static_cast<int32_t>(i)]);
    }
    AText += ")";
    return true;
  }
  String GetExpressionText(const Variant& X) override {
    if (!VarIsArray(X)) return FormatValue(X);
    // The values 1 and 2 for field A give "(A = 1) OR (A = 2)".
    const String name = Condition()->GetFieldName();
    String result;
    for (int64_t i = LowBound(X); i <= HighBound(X); ++i) {
      if (i > LowBound(X)) result += " OR ";
      result += "(" + name + " = " + FormatValue(X[static_cast<int32_t>(i)]) + ")";
    }
    return result;
  }
  // The stored text "a;b" is shown as "(a, b)".
  void AdjustDisplayValue(String& AText) override { AText = ListDisplayText(ParseListText(AText)); }

private:
  FilterArrayElements FElements;
};
RTL_DEFINE_CLASS(TcxFilterInListOperator)

class TcxFilterNotInListOperator : public TcxFilterInListOperator {
  RTL_CLASS(TcxFilterNotInListOperator, TcxFilterInListOperator)
public:
  using TcxFilterInListOperator::TcxFilterInListOperator;
  bool Matches(const Variant& R, const Variant& C) override { return !TcxFilterInListOperator::Matches(R, C); }
  String Sign() override { return "NOT IN"; }
  String DisplayCaption() override { return FilterResourceText("не в"); }
  String GetExpressionText(const Variant& X) override {
    // Without the outer brackets NOT would apply to the first equality alone, and the others would
    // still be joined with OR.
    return "NOT (" + TcxFilterInListOperator::GetExpressionText(X) + ")";
  }
};
RTL_DEFINE_CLASS(TcxFilterNotInListOperator)

class TcxFilterNullOperator : public TcxFilterEqualOperator {
  RTL_CLASS(TcxFilterNullOperator, TcxFilterEqualOperator)
public:
  using TcxFilterEqualOperator::TcxFilterEqualOperator;
  // The condition's value plays no part. What counts as null is the criteria's decision, so under
  // fcoSoftNull a blank value matches too.
  bool Matches(const Variant& R, const Variant& /*C*/) override { return Condition()->IsNullValue(R); }
  String DisplayCaption() override { return FilterResourceText("пустой"); }
  // This lets EvaluateItem pass a Null record value on to Matches; for operators that do not
  // accept Null the record fails before that. The not-null operator inherits it and so gets to see
  // the Nulls it must reject.
  bool AcceptsNull() override { return true; }
  void AdjustDisplayValue(String& AText) override {
    // The caption says "empty" by itself. With the text cleared, GetItemText adds no value after
    // it.
    if (Criteria()->Options() & fcoShowOperatorDescription) AText.clear();
  }
};
RTL_DEFINE_CLASS(TcxFilterNullOperator)

class TcxFilterNotNullOperator : public TcxFilterNullOperator {
  RTL_CLASS(TcxFilterNotNullOperator, TcxFilterNullOperator)
public:
  using TcxFilterNullOperator::TcxFilterNullOperator;
  bool Matches(const Variant& R, const Variant& C) override { return !TcxFilterNullOperator::Matches(R, C); }
  // The inherited sign is "=", coming from the equal operator by way of the null operator, so the
  // negated form needs its own. With a Null value the text reads "A <> NULL".
  String Sign() override { return "<>"; }
  String DisplayCaption() override { return FilterResourceText("непустой"); }
};
RTL_DEFINE_CLASS(TcxFilterNotNullOperator)

TDateTime FirstOfMonth(int32_t AYear, int32_t AMonth) {
  // Month may run one or two past either end of the year.
  while (AMonth < 1) AMonth += 12, --AYear;
  while (AMonth > 12) AMonth -= 12, ++AYear;
  // EncodeDate needs a month from 1 to 12, so the loops carry the excess into the year first:
  // month 0 of 2024 becomes December 2023, and month 13 becomes January 2025.
  return EncodeDate(static_cast<uint16_t>(AYear), static_cast<uint16_t>(AMonth), 1);
}

enum class TPeriodUnit { Day, Week, Month, Year };

// One class serves the twelve periods: the unit and the offset from the current one say which.
class TcxFilterPeriodOperator : public TcxFilterDateOperator {
  RTL_CLASS(TcxFilterPeriodOperator, TcxFilterDateOperator)
public:
  // The caption pointer is stored, not the text, so it must outlive the operator; the literals in
  // cxPeriods do.
  TcxFilterPeriodOperator(TcxFilterCriteriaItem* ACondition, TPeriodUnit AUnit, int32_t AOffset, const char* ACaption)
      : TcxFilterDateOperator(ACondition), FUnit(AUnit), FOffset(AOffset), FCaption(ACaption) {}

  String DisplayCaption() override { return FilterResourceText(FCaption); }
  void Prepare() override {
    // The range is worked out from the current date at the time of this call and then stays as it
    // is until the operators are prepared again. It includes its start and excludes its end.
    const TDateTime d = DateOnly(Date());
    uint16_t year, month, day;
    DecodeDate(d, year, month, day);
    switch (FUnit) {
      case TPeriodUnit::Day:
        FRangeStart = d + FOffset;
        FRangeEnd = FRangeStart + 1;
        break;
      case TPeriodUnit::Week:
        // The offset counts whole weeks from the start of the current one: -1 starts seven days
        // before it, and 0 is the week that contains today.
        FRangeStart = WeekStart(d) + 7 * FOffset;
        FRangeEnd = FRangeStart + 7;
        break;
      case TPeriodUnit::Month:
        // Month numbers may leave the year here. For the next month in December they are 13 and
        // 14, which FirstOfMonth turns into the first days of January and February.
        FRangeStart = FirstOfMonth(year, month + FOffset);
        FRangeEnd = FirstOfMonth(year, month + FOffset + 1);
        break;
      case TPeriodUnit::Year:
        FRangeStart = EncodeDate(static_cast<uint16_t>(year + FOffset), 1, 1);
        // The end is January 1 of the following year, so all of December 31 lies inside the range.
        FRangeEnd = EncodeDate(static_cast<uint16_t>(year + FOffset + 1), 1, 1);
        break;
    }
  }

private:
  TPeriodUnit FUnit;
  int32_t FOffset;
  const char* FCaption;
};
RTL_DEFINE_CLASS(TcxFilterPeriodOperator)

}  // namespace

// ---- text helpers ----

void CollapseDoubledChar(String& S, char C) {
  const char pair[2] = {C, C};
  // One character of a pair is erased and the search starts over, so longer runs shrink to one as
  // well: "a%%%b" becomes "a%b".
  for (size_t pos; (pos = S.find(pair, 0, 2)) != String::npos;) S.erase(pos, 1);
}

// Returns 2 for a leading wildcard plus 1 for a trailing one, and removes them from S: "%abc%"
// becomes "abc" with 3, "abc%" becomes "abc" with 1. Wildcards inside the text stay, though
// doubled ones are collapsed.
int32_t StripLikeWildcards(String& S, char C) {
  CollapseDoubledChar(S, C);
  // A single character is kept even if it is the wildcard, so "%", or "%%" after collapsing,
  // returns 0. From here on S has at least two characters that are not both wildcards, and
  // removing one at the front cannot empty it.
  if (S.size() < 2) return 0;
  int32_t result = 0;
  // This is read before the front is erased, so both tests look at the same text.
  const bool last = S.back() == C;
  if (S.front() == C) {
    S.erase(0, 1);
    result = 2;
  }
  if (last) {
    S.pop_back();
    result += 1;
  }
  return result;
}

String NextListToken(const String& S, size_t& APosition) {
  if (APosition >= S.size()) {
    // A position beyond the size means that the list is used up, while a position equal to the
    // size still owes one empty token. Thus "a;" gives "a" and then "", but "a" gives one token.
    APosition = S.size() + 1;
    return String();
  }
  const size_t next = S.find(';', APosition);
  const size_t end = next == String::npos ? S.size() : next;
  String token = Trim(S.substr(APosition, end - APosition));
  APosition = end + 1;
  return token;
}

Variant ParseBetweenText(const String& S) {
  size_t pos = 0;
  const String first = NextListToken(S, pos);
  // A text without a semicolon gets an empty second value, and tokens after the second are
  // ignored: "1;5;9" gives "1" and "5". Both values are texts.
  const String second = pos <= S.size() ? NextListToken(S, pos) : String();
  return CreateVariantPair(Variant(first), Variant(second));
}

Variant ParseListText(const String& S) {
  // An empty text becomes a plain empty string, not an array, so users of the result must handle
  // both forms.
  if (S.empty()) return Variant(String());
  size_t pos = 0;
  Variant result = CreateVariantSingle(Variant(NextListToken(S, pos)));
  while (pos <= S.size()) AppendVariantToArray(result, Variant(NextListToken(S, pos)));
  return result;
}

// A Null is shown as a word; an empty text stays empty.
String ValueDisplayText(const Variant& X) { return VarIsNull(X) ? FilterResourceText(sBlank) : VarToStr(X); }

String BetweenDisplayText(const Variant& APair) {
  // A value that is not a pair is shown alone, without the joining word.
  if (!VarIsArray(APair)) return ValueDisplayText(APair);
  const int32_t low = LowBound(APair);
  return ValueDisplayText(APair[low]) + " " + FilterResourceText(sAndWord) + " " +
         ValueDisplayText(APair[VarArrayIndexAt(APair, 1, 1)]);
}

String ListDisplayText(const Variant& AArray) {
  if (!VarIsArray(AArray)) return "(" + ValueDisplayText(AArray) + ")";
  String result = "(";
  for (int64_t i = LowBound(AArray); i <= HighBound(AArray); ++i) {
    if (i > LowBound(AArray)) result += ", ";
    result += ValueDisplayText(AArray[static_cast<int32_t>(i)]);
  }
  return result + ")";
}

// ---- operators ----

String TcxFilterOperator::FormatValue(const Variant& X) {
  String text;
  // FormatArray calls back into this method for each element. Because of the early return, the
  // DoReserved6 call below runs once per element for an array, and not for the joined text.
  if (VarIsArray(X) && FormatArray(X, text)) return text;
  TcxFilterCriteria* criteria = Criteria();
  if (VarIsNull(X))
    text = "NULL";
  else if (VarType(X) == varDate)
    text = "'" + criteria->DateTimeValueToText(X) + "'";
  else if (VarIsStr(X))
    text = QuotedStr(VarToStr(X));  // apostrophes doubled: the value can neither end the literal nor add to it
  else if (VarType(X) == varBoolean)
    text = criteria->ValueToText(X);
  else
    text = VarToStr(X);
  criteria->DoReserved6(Condition(), X, text);
  return text;
}

// The condition's value is not used; the range set by Prepare decides. The end is excluded, so for
// "today" a time of 23:59 matches and the next midnight does not.
bool TcxFilterDateOperator::Matches(const Variant& R, const Variant& /*C*/) {
  if (Criteria()->IsNullValue(R)) return false;
  return VarFromDateTime(FRangeStart) <= R && R < VarFromDateTime(FRangeEnd);
}

String TcxFilterDateOperator::GetExpressionText(const Variant& /*AValue*/) {
  const String name = Condition()->GetFieldName();
  // This writes the same half-open range that Matches tests. The dates are those of the last
  // Prepare, so the text names fixed days and not a relative period.
  return "(" + name + " >= " + FormatValue(VarFromDateTime(FRangeStart)) + ") AND (" + name + " < " +
         FormatValue(VarFromDateTime(FRangeEnd)) + ")";
}

namespace {

class TcxFilterSQLNullOperator : public TcxFilterNullOperator {
  RTL_CLASS(TcxFilterSQLNullOperator, TcxFilterNullOperator)
public:
  using TcxFilterNullOperator::TcxFilterNullOperator;
  // The sign is followed by the formatted Null value, which makes "A IS NULL".
  String Sign() override { return "IS"; }
};
RTL_DEFINE_CLASS(TcxFilterSQLNullOperator)

class TcxFilterSQLNotNullOperator : public TcxFilterNotNullOperator {
  RTL_CLASS(TcxFilterSQLNotNullOperator, TcxFilterNotNullOperator)
public:
  using TcxFilterNotNullOperator::TcxFilterNotNullOperator;
  String Sign() override { return "IS NOT"; }
};
RTL_DEFINE_CLASS(TcxFilterSQLNotNullOperator)

template <class T>
TcxFilterOperator* Make(TcxFilterCriteriaItem* C) {
  // Each instance has the same signature whatever class it makes, so that its address fits the
  // table of factories.
  return New<T>(C);
}

struct TPeriod {
  TPeriodUnit Unit;
  int32_t Offset;
  const char* Caption;
};
// The order must follow the period kinds from foYesterday on, since MakePeriod uses a kind's
// distance from foYesterday as the index.
constexpr TPeriod cxPeriods[] = {
    {TPeriodUnit::Day, -1, "вчера"},           {TPeriodUnit::Day, 0, "сегодня"},
    {TPeriodUnit::Day, 1, "завтра"},           {TPeriodUnit::Week, -1, "прошлая неделя"},
    {TPeriodUnit::Month, -1, "прошлый месяц"}, {TPeriodUnit::Year, -1, "прошлый год"},
    {TPeriodUnit::Week, 0, "эта неделя"},      {TPeriodUnit::Month, 0, "этот месяц"},
    {TPeriodUnit::Year, 0, "этот год"},        {TPeriodUnit::Week, 1, "следующая неделя"},
    {TPeriodUnit::Month, 1, "следующий месяц"}, {TPeriodUnit::Year, 1, "следующий год"},
};

template <TcxFilterOperatorKind Kind>
TcxFilterOperator* MakePeriod(TcxFilterCriteriaItem* C) {
  // The kind is a template argument because a factory receives nothing but the condition. For
  // foThisWeek the index is 6, the entry for the current week with offset 0.
  const TPeriod& p = cxPeriods[Kind - foYesterday];
  return New<TcxFilterPeriodOperator>(C, p.Unit, p.Offset, p.Caption);
}

// Indexed by operator kind, so the order must be that of the enumeration. A kind added there
// without an entry here would leave a null pointer at the end of the table.
constexpr TcxFilterOperatorClass cxFilterOperatorClasses[cxFilterOperatorKindCount] = {
    &Make<TcxFilterEqualOperator>,       &Make<TcxFilterNotEqualOperator>,    &Make<TcxFilterLessOperator>,
    &Make<TcxFilterLessEqualOperator>,   &Make<TcxFilterGreaterOperator>,     &Make<TcxFilterGreaterEqualOperator>,
    &Make<TcxFilterLikeOperator>,        &Make<TcxFilterNotLikeOperator>,     &Make<TcxFilterBetweenOperator>,
    &Make<TcxFilterNotBetweenOperator>,  &Make<TcxFilterInListOperator>,      &Make<TcxFilterNotInListOperator>,
    &MakePeriod<foYesterday>,            &MakePeriod<foToday>,                &MakePeriod<foTomorrow>,
    &MakePeriod<foLastWeek>,             &MakePeriod<foLastMonth>,            &MakePeriod<foLastYear>,
    &MakePeriod<foThisWeek>,             &MakePeriod<foThisMonth>,            &MakePeriod<foThisYear>,
    &MakePeriod<foNextWeek>,             &MakePeriod<foNextMonth>,            &MakePeriod<foNextYear>,
    &Make<TcxFilterNullOperator>,        &Make<TcxFilterNotNullOperator>,
};

}  // namespace

TcxFilterOperatorClass FilterOperatorClass(TcxFilterOperatorKind AKind) {
  // Raised before the lookup, so that a bad kind cannot read past the table.
  if (AKind >= cxFilterOperatorKindCount) throw EListError("filter operator kind out of range");
  return cxFilterOperatorClasses[AKind];
}

// These two have no kind of their own; a caller that needs IS and IS NOT in its text takes them
// here in place of the table's null operators.
TcxFilterOperatorClass FilterSQLNullOperatorClass() { return &Make<TcxFilterSQLNullOperator>; }
TcxFilterOperatorClass FilterSQLNotNullOperatorClass() { return &Make<TcxFilterSQLNotNullOperator>; }

// ---- nodes ----

void TcxCustomFilterCriteriaItem::BeforeDestruction() {
  // A node leaves its parent before it goes, so the parent keeps no pointer to a freed child and
  // reports the change.
  if (FParent != nullptr) FParent->RemoveItem(this);
  TObject::BeforeDestruction();
}

void TcxCustomFilterCriteriaItem::Changed() {
  // A node outside a tree has no criteria, and its changes go unreported.
  if (TcxFilterCriteria* criteria = GetCriteria()) criteria->Changed();
}

TcxFilterCriteria* TcxCustomFilterCriteriaItem::GetCriteria() {
  // The search climbs from parent to parent until the root group answers with its owner.
  return FParent != nullptr ? FParent->GetCriteria() : nullptr;
}

// This flag comes first in each node's record; ReadItem uses it to tell a group from a condition.
void TcxCustomFilterCriteriaItem::WriteData(TStream* AStream) { StreamWriteBoolean(AStream, IsItemList()); }

void TcxFilterCriteriaItemList::BeforeDestruction() {
  // The children go while this group is still attached, so that Clear can find the criteria and
  // lock it.
  Clear();
  TcxCustomFilterCriteriaItem::BeforeDestruction();
}

TcxFilterCriteria* TcxFilterCriteriaItemList::GetCriteria() {
  // The owner is set on the root group, which has no parent; other groups ask upwards.
  return FOwnerCriteria != nullptr ? FOwnerCriteria : TcxCustomFilterCriteriaItem::GetCriteria();
}

void TcxFilterCriteriaItemList::WriteData(TStream* AStream) {
  TcxCustomFilterCriteriaItem::WriteData(AStream);
  // The record is the flag, the kind and the number of children, followed by the children's own
  // records, depth first. ReadItem depends on this order.
  StreamWriteByte(AStream, FGroupOperator);
  StreamWriteInt32(AStream, Count());
  for (TcxCustomFilterCriteriaItem* child : FChildren) child->WriteData(AStream);
}

void TcxFilterCriteriaItemList::RemoveItem(TcxCustomFilterCriteriaItem* AItem) {
  const auto it = std::find(FChildren.begin(), FChildren.end(), AItem);
  // Removing a node that is not in the list does nothing and reports no change.
  if (it == FChildren.end()) return;
  FChildren.erase(it);
  Changed();
}

TcxFilterCriteriaItem* TcxFilterCriteriaItemList::AddItem(TObject* AItemLink, TcxFilterOperatorKind AOperatorKind,
                                                          const Variant& AValue, const String& ADisplayValue) {
  // The criteria creates the item and links it in, so the group must already belong to one.
  return GetCriteria()->AddItem(this, AItemLink, AOperatorKind, AValue, ADisplayValue);
}

TcxFilterCriteriaItemList* TcxFilterCriteriaItemList::AddItemList(TcxFilterBoolOperatorKind ABoolOperatorKind) {
  auto* group = New<TcxFilterCriteriaItemList>(this, ABoolOperatorKind);
  FChildren.push_back(group);
  Changed();
  return group;
}

void TcxFilterCriteriaItemList::Clear() {
  // Freeing a child makes it remove itself from FChildren in its BeforeDestruction, and this is
  // what ends the loop below. The lock turns the removals into a single report.
  TcxFilterCriteria* criteria = GetCriteria();
  if (criteria != nullptr) criteria->BeginUpdate();
  EndOnExit update([&] { if (criteria != nullptr) criteria->EndUpdate(); });
  while (!FChildren.empty()) FChildren.back()->Free();
}

TcxCustomFilterCriteriaItem* TcxFilterCriteriaItemList::Items(int32_t AIndex) const {
  // An index out of range gives null, not an error.
  return AIndex >= 0 && AIndex < Count() ? FChildren[static_cast<size_t>(AIndex)] : nullptr;
}

void TcxFilterCriteriaItemList::SetBoolOperatorKind(TcxFilterBoolOperatorKind AValue) {
  if (FGroupOperator == AValue) return;
  FGroupOperator = AValue;
  Changed();
}

void TcxFilterCriteriaItem::AfterConstruction() {
  TcxCustomFilterCriteriaItem::AfterConstruction();
  // The choice of operator depends on the value and on the criteria's idea of null, so it waits
  // until the item is constructed.
  RecreateOperator();
  // A null test created without a display text shows the word for blank.
  if (FDisplayValue.empty() && FOperatorObject->AcceptsNull()) FDisplayValue = FilterResourceText(sBlank);
}

void TcxFilterCriteriaItem::BeforeDestruction() {
  // This takes the item out of its group first, so a PrepareOperators run caused by the removal no
  // longer meets an item whose operator is going away.
  TcxCustomFilterCriteriaItem::BeforeDestruction();
  if (FOperatorObject != nullptr) {
    FOperatorObject->Free();
    FOperatorObject = nullptr;
  }
}

void TcxFilterCriteriaItem::WriteData(TStream* AStream) {
  TcxCustomFilterCriteriaItem::WriteData(AStream);
  StreamWriteByte(AStream, FConditionOperator);
  StreamWriteAnsiString(AStream, FDisplayValue);
  // The link is an object pointer, which means nothing in a stream, so its ID is written;
  // GetItemLinkByID turns it back on reading.
  StreamWriteInt32(AStream, GetCriteria()->GetIDByItemLink(FItemLink));
  StreamWriteVariant(AStream, FValue);
}

String TcxFilterCriteriaItem::GetDisplayValueText() {
  // The operator adjusts a copy, and the stored display text remains as given.
  String text = FDisplayValue;
  FOperatorObject->AdjustDisplayValue(text);
  return text;
}

String TcxFilterCriteriaItem::GetValueText(bool ADisplayForm) {
  return ADisplayForm ? GetDisplayValueText() : FOperatorObject->FormatValue(FValue);
}

TcxFilterOperatorClass TcxFilterCriteriaItem::GetOperatorClass() {
  const TcxFilterOperatorKind k = FConditionOperator;
  // The order comparisons and the kinds from foBetween up keep their own operator even with a null
  // value. Equal and like then become the null test, not equal and not like the not-null test. The
  // stored kind does not change: foEqual with a Null value still streams as foEqual but is tested
  // by the foNull operator.
  if ((k >= foLess && k <= foGreaterEqual) || k >= foBetween || !IsNullValue(FValue)) return FilterOperatorClass(k);
  return FilterOperatorClass(k == foNotEqual || k == foNotLike ? foNotNull : foNull);
}

void TcxFilterCriteriaItem::RecreateOperator() {
  if (FOperatorObject != nullptr) {
    // The pointer is cleared before the new operator is made, so an exception from the factory
    // leaves null and not a freed object.
    FOperatorObject->Free();
    FOperatorObject = nullptr;
  }
  FOperatorObject = GetOperatorClass()(this);
  Changed();
}

const Variant& TcxFilterCriteriaItem::PreparedValue() {
  TcxFilterCriteria* criteria = GetCriteria();
  // Whatever the prepared value or what operators keep of it depends on: the options and the wildcards.
  const int32_t options = criteria ? criteria->Options() | static_cast<unsigned char>(criteria->PercentWildcard()) << 8 |
                                         static_cast<unsigned char>(criteria->UnderscoreWildcard()) << 16
                                   : 0;
  if (FPreparedOptions != options) {
    // Preparing starts from the original value each time, because upper-casing cannot be undone
    // once case-insensitivity is switched off.
    FPreparedValue = FValue;
    if (criteria) criteria->PrepareValue(FPreparedValue);
    FPreparedOptions = options;
    // The new version tells operators that the array elements or the compiled pattern they keep
    // are out of date.
    ++FPreparedVersion;
  }
  return FPreparedValue;
}

bool TcxFilterCriteriaItem::IsNullValue(const Variant& AValue) {
  TcxFilterCriteria* criteria = GetCriteria();
  return criteria != nullptr ? criteria->IsNullValue(AValue) : VarIsNull(AValue);
}

// ---- criteria ----

TcxFilterCriteria::TcxFilterCriteria() {
  FRootGroup = New<TcxFilterCriteriaItemList>(nullptr, fboAnd);
  // The root has no parent to ask, so without this link no node in the tree could find the
  // criteria or report a change.
  FRootGroup->FOwnerCriteria = this;
}

void TcxFilterCriteria::BeforeDestruction() {
  // Nothing is reported while the tree goes.
  ++FUpdateLock;
  FRootGroup->Free();
  FRootGroup = nullptr;
  TPersistent::BeforeDestruction();
}

void TcxFilterCriteria::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TcxFilterCriteria*>(ASource);
  // A source of another class is left to the inherited method.
  if (source == nullptr) {
    TPersistent::Assign(ASource);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  FDateTimeFormat = source->FDateTimeFormat;
  FMaxValueListCount = source->FMaxValueListCount;
  // Options must be in place before AssignItems: building an item picks its operator through
  // IsNullValue, which depends on fcoSoftNull.
  SetOptions(source->FOptions);
  SetPercentWildcard(source->FPercentWildcard);
  FTranslateBetween = source->FTranslateBetween;
  FTranslateIn = source->FTranslateIn;
  FSupportedLike = source->FSupportedLike;
  SetUnderscoreWildcard(source->FUnderscoreWildcard);
  AssignItems(source);
  // The lock is released after this, when the function returns, so the copied handler is the one
  // that hears of the assignment.
  CopyEvents(source);
}

void TcxFilterCriteria::CheckChanges() {
  if (!FChangePending || FUpdateLock != 0) return;
  // The flag is cleared before anything is called, so a handler that changes the filter again sets
  // it anew and causes a further report.
  FChangePending = false;
  // Period ranges are brought up to date before the handler runs, because it may well evaluate
  // records.
  PrepareOperators();
  DoChanged();
}

String TcxFilterCriteria::ValueToText(const Variant& AValue) { return VarToStr(AValue); }

String TcxFilterCriteria::DateTimeValueToText(const Variant& AValue) {
  return FDateTimeFormat.empty() ? VarToStr(AValue) : FormatDateTime(FDateTimeFormat, VarToDateTime(AValue));
}

String TcxFilterCriteria::GroupText(TcxFilterCriteriaItemList* AGroup, bool ADisplayForm) {
  // A negated group is joined with the same word as its plain form, and NOT is put around the
  // whole afterwards: a NotOr group of two conditions gives "NOT ((A = 1) OR (B = 2))".
  const char* word = (AGroup->BoolOperatorKind() == fboAnd || AGroup->BoolOperatorKind() == fboNotAnd)
                         ? (ADisplayForm ? sAndWord : "AND")
                         : (ADisplayForm ? sOrWord : "OR");
  const String separator = " " + (ADisplayForm ? FilterResourceText(word) : String(word)) + " ";
  String result;
  for (int32_t i = 0; i < AGroup->Count(); ++i) {
    if (i > 0) result += separator;
    TcxCustomFilterCriteriaItem* child = AGroup->Items(i);
    if (child->IsItemList())
      result += "(" + GroupText(static_cast<TcxFilterCriteriaItemList*>(child), ADisplayForm) + ")";
    else
      result += "(" + GetItemText(static_cast<TcxFilterCriteriaItem*>(child), ADisplayForm) + ")";
  }
  if (AGroup->BoolOperatorKind() == fboNotAnd || AGroup->BoolOperatorKind() == fboNotOr)
    result = (ADisplayForm ? FilterResourceText(sNotWord) : String("NOT")) + " (" + result + ")";
  return result;
}

String TcxFilterCriteria::BuildFilterText(bool ADisplayForm) { return GroupText(FRootGroup, ADisplayForm); }

String TcxFilterCriteria::GetItemText(TcxFilterCriteriaItem* AItem, bool ADisplayForm) {
  // An expression contains the field names and comparisons itself, so it replaces the whole name,
  // operator and value text. Display text does not take this way.
  if (!ADisplayForm && AItem->Operator()->IsExpression()) return AItem->Operator()->GetExpressionText(AItem->Value());
  const String value = GetItemValueText(AItem, ADisplayForm);
  String result = GetItemNameText(AItem, ADisplayForm) + " " + GetItemOperatorText(AItem, ADisplayForm);
  // An empty value, such as the cleared text of a null test, is left out together with its space.
  if (!value.empty()) result += " " + value;
  return result;
}

String TcxFilterCriteria::GetItemNameText(TcxFilterCriteriaItem* AItem, bool ADisplayForm) {
  return ADisplayForm ? AItem->GetFieldCaption() : AItem->GetFieldName();
}

String TcxFilterCriteria::GetItemOperatorText(TcxFilterCriteriaItem* AItem, bool ADisplayForm) {
  TcxFilterOperator* op = AItem->Operator();
  // Operators such as BETWEEN and IN show their caption in display text regardless of the option;
  // the others show their sign until descriptions are switched on.
  if (ADisplayForm && (op->HasDisplayCaption() || (FOptions & fcoShowOperatorDescription))) return op->DisplayCaption();
  return op->Sign();
}

String TcxFilterCriteria::GetItemValueText(TcxFilterCriteriaItem* AItem, bool ADisplayForm) {
  return AItem->GetValueText(ADisplayForm);
}

namespace {
void PrepareGroup(TcxFilterCriteriaItemList* AGroup) {
  for (int32_t i = 0; i < AGroup->Count(); ++i) {
    TcxCustomFilterCriteriaItem* child = AGroup->Items(i);
    if (child->IsItemList())
      PrepareGroup(static_cast<TcxFilterCriteriaItemList*>(child));
    else
      static_cast<TcxFilterCriteriaItem*>(child)->Operator()->Prepare();
  }
}

// The search goes depth first and returns the first match, so a link used by several conditions
// needs repeated calls, as RemoveItemByItemLink makes.
TcxFilterCriteriaItem* FindInGroup(TcxFilterCriteriaItemList* AGroup, TObject* AItemLink) {
  for (int32_t i = 0; i < AGroup->Count(); ++i) {
    TcxCustomFilterCriteriaItem* child = AGroup->Items(i);
    if (child->IsItemList()) {
      if (TcxFilterCriteriaItem* found = FindInGroup(static_cast<TcxFilterCriteriaItemList*>(child), AItemLink))
        return found;
    } else if (static_cast<TcxFilterCriteriaItem*>(child)->ItemLink() == AItemLink) {
      return static_cast<TcxFilterCriteriaItem*>(child);
    }
  }
  return nullptr;
}
}  // namespace

void TcxFilterCriteria::PrepareOperators() { PrepareGroup(FRootGroup); }

void TcxFilterCriteria::PrepareValue(Variant& AValue) {
  // The same conversion is applied to the condition's value and to record values, so that like is
  // compared with like. As a Double, a Currency value also qualifies for the direct number test.
  if (VarType(AValue) == varCurrency)
    AValue = Variant(AValue.AsDouble());
  else if (!VarIsArray(AValue) && VarIsStr(AValue) && (FOptions & fcoCaseInsensitive))
    AValue = Variant(AnsiUpperCase(VarToStr(AValue)));
}

void TcxFilterCriteria::DoChanged() {
  if (OnChanged.Assigned()) OnChanged(this);
}

void TcxFilterCriteria::CopyEvents(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TcxFilterCriteria*>(ASource)) OnChanged = source->OnChanged;
}

void TcxFilterCriteria::AssignItems(TcxFilterCriteria* ASource) {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  Clear();
  TMemoryStream stream;
  // Copying through a stream gives this criteria nodes of its own. Links travel as IDs and are
  // looked up again here, so they need not be the same objects as in the source.
  ASource->WriteData(&stream);
  stream.SetPosition(0);
  ReadData(&stream);
}

TcxFilterCriteriaItem* TcxFilterCriteria::AddItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                  TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                  const String& ADisplayValue) {
  if (AParent == nullptr) AParent = FRootGroup;
  // Constructing the item already reports a change through RecreateOperator. The lock holds the
  // report back until the item is in its group, where PrepareOperators can reach it.
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  TcxFilterCriteriaItem* item = CreateItem(AParent, AItemLink, AOperatorKind, AValue, ADisplayValue);
  AParent->FChildren.push_back(item);
  return item;
}

void TcxFilterCriteria::Changed() {
  // The flag stays set while the lock is held, so a number of changes under one lock end in one
  // report.
  FChangePending = true;
  CheckChanges();
}

TcxFilterCriteriaItem* TcxFilterCriteria::FindItemByItemLink(TObject* AItemLink) {
  return FindInGroup(FRootGroup, AItemLink);
}

void TcxFilterCriteria::RestoreDefaults() {
  // The lock joins the setters' reports into one. The date format and the value list limit are not
  // among the values reset.
  BeginUpdate();
  SetOptions(0);
  SetPercentWildcard('%');
  FSupportedLike = true;
  FTranslateBetween = false;
  FTranslateIn = false;
  SetUnderscoreWildcard('_');
  EndUpdate();
}

bool TcxFilterCriteria::IsNullValue(const Variant& AValue) {
  return (FOptions & fcoSoftNull) ? IsBlankVariant(AValue) : VarIsNull(AValue);
}

void TcxFilterCriteria::EndUpdate() {
  // Each BeginUpdate needs its own end; only the outermost one lets the pending change through.
  --FUpdateLock;
  CheckChanges();
}

void TcxFilterCriteria::Clear() {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  FRootGroup->Clear();
  // An empty filter has a plain And root, whatever kind it had before.
  FRootGroup->SetBoolOperatorKind(fboAnd);
}

void TcxFilterCriteria::RemoveItemByItemLink(TObject* AItemLink) {
  BeginUpdate();
  bool removed = false;
  // If nothing was removed, the lock is closed by CancelUpdate, so a search without a match does
  // not go through EndUpdate's report.
  EndOnExit update([&] { removed ? EndUpdate() : CancelUpdate(); });
  // The search starts again from the root after each removal, because groups may have been freed
  // or merged meanwhile and earlier positions no longer hold.
  while (TcxFilterCriteriaItem* item = FindItemByItemLink(AItemLink)) {
    TcxFilterCriteriaItemList* group = item->Parent();
    item->Free();
    removed = true;
    // The root stays even when it is empty or has a single child.
    if (group == FRootGroup) continue;
    if (group->Count() == 0) {
      group->Free();
    } else if (group->Count() == 1) {
      TcxCustomFilterCriteriaItem* child = group->FChildren.front();
      // The list is emptied before the group is freed, since the group's Clear would otherwise
      // destroy the child that is moving to the outer group.
      group->FChildren.clear();
      TcxFilterCriteriaItemList* outer = group->Parent();
      outer->FChildren.push_back(child);
      child->FParent = outer;
      group->Free();
    }
  }
}

bool TcxFilterCriteria::EvaluateRecord(int32_t ARecordIndex) { return EvaluateGroup(FRootGroup, ARecordIndex); }

bool TcxFilterCriteria::EvaluateGroup(TcxFilterCriteriaItemList* AGroup, int32_t ARecordIndex) {
  // An empty group matches each record, so a filter without conditions lets all of them through.
  bool result = true;
  const TcxFilterBoolOperatorKind kind = AGroup->BoolOperatorKind();
  for (int32_t i = 0; i < AGroup->Count(); ++i) {
    TcxCustomFilterCriteriaItem* child = AGroup->Items(i);
    // Each child is evaluated even when the result is already settled, so an error raised by a
    // later condition is not masked by an earlier one.
    const bool value = child->IsItemList() ? EvaluateGroup(static_cast<TcxFilterCriteriaItemList*>(child), ARecordIndex)
                                           : EvaluateItem(static_cast<TcxFilterCriteriaItem*>(child), ARecordIndex);
    if (i == 0) {
      // The first child seeds the result, already negated for the negated kinds, as there is no
      // starting value that would suit all four.
      result = (kind == fboNotAnd || kind == fboNotOr) ? !value : value;
    } else {
      // The negated kinds are folded child by child: not (a and b) is the same as not a or not b.
      // With NotAnd over true and false the seed is false, and then false or not false gives true.
      switch (kind) {
        case fboAnd: result = result && value; break;
        case fboOr: result = result || value; break;
        case fboNotAnd: result = result || !value; break;
        default: result = result && !value; break;
      }
    }
  }
  return result;
}

bool TcxFilterCriteria::EvaluateItem(TcxFilterCriteriaItem* AItem, int32_t ARecordIndex) {
  try {
    TcxFilterOperator* op = AItem->Operator();
    // Fetching the prepared value also renews its version after an option or wildcard change, so
    // this must come before the operator consults what it keeps.
    const Variant& c = AItem->PreparedValue();
    // Text read in place: PrepareValue's rules for text (upper case when case-insensitive), no copy
    // otherwise. A Null or (soft) blank text fails, as the general path below decides.
    TcxTextRef text;
    if (op->TestsText() && !op->AcceptsNull() && AItem->GetDataText(ARecordIndex, text)) {
      if (text.Null || ((FOptions & fcoSoftNull) && text.Text.empty())) return false;
      if (FOptions & fcoCaseInsensitive) return op->MatchesText(AnsiUpperCase(String(text.Text)), c);
      return op->MatchesText(text.Text, c);
    }
    // Stored numbers likewise, where the condition's value is one compared directly. A Null fails
    // unless the operator accepts Null, which the general path decides.
    TcxFilterNumber number;
    TcxFilterNumberTest test;
    // The operator is asked first, as it looks just at the condition; the record is read once the
    // direct test is known to apply.
    if (op->NumberTest(c, test) && AItem->GetDataNumber(ARecordIndex, number)) {
      if (number.Null) {
        if (!op->AcceptsNull()) return false;
      } else {
        return test.Matches(number);
      }
    }
    Variant r;
    AItem->GetDataValue(ARecordIndex, r);
    PrepareValue(r);
    // A null record value fails here unless the operator accepts Null, and this holds for negated
    // operators too: a Null matches neither LIKE nor NOT LIKE.
    return (op->AcceptsNull() || !IsNullValue(r)) && op->Matches(r, c);
  } catch (const EVariantError&) {
    // With soft comparison, values that cannot be compared make this condition false; an enclosing
    // negated group still inverts that. Without the option the error goes to the caller.
    if (FOptions & fcoSoftCompare) return false;
    throw;
  }
}

void TcxFilterCriteria::ReadItem(TStream* AStream, TcxFilterCriteriaItemList* AGroup, int32_t ADepth) {
  TcxCustomFilterCriteriaItem* node;
  if (StreamReadBoolean(AStream)) {
    const uint8_t kind = StreamReadByte(AStream);
    // The nesting limit bounds the recursion, which would otherwise go as deep as the stream asks.
    if (kind > fboNotOr || ADepth >= cxMaxFilterNesting) ReadFailure();
    TcxFilterCriteriaItemList* group = AGroup->AddItemList(kind);
    node = group;
    const int32_t count = StreamReadInt32(AStream);
    // Each child needs at least six bytes (flag 1, kind 1, count 4), so with 60 bytes left a count
    // above 10 cannot be true and is refused before the loop starts.
    if (count < 0 || count > (AStream->Size() - AStream->Position()) / cxMinGroupRecord) ReadFailure();
    for (int32_t i = 0; i < count; ++i) ReadItem(AStream, group, ADepth + 1);
  } else {
    const uint8_t kind = StreamReadByte(AStream);
    // Checked here so that a bad kind is reported as a read error and never reaches the operator
    // table.
    if (kind >= cxFilterOperatorKindCount) ReadFailure();
    // The fields are read in separate statements, in the order in which WriteData writes them; as
    // arguments of one call their order of evaluation would not be fixed.
    const String displayValue = StreamReadAnsiString(AStream);
    TObject* link = GetItemLinkByID(StreamReadInt32(AStream));
    const Variant value = StreamReadVariant(AStream);
    node = AddItem(AGroup, link, kind, value, displayValue);
  }
  node->PrepareOperator(AStream);
}

void TcxFilterCriteria::ReadData(TStream* AStream) {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  Clear();
  int32_t count = StreamReadInt32(AStream);
  // No real count is negative, so -1 marks the form in which the root's kind precedes the count.
  // Without the marker the number read is the count itself, and the root keeps the And that Clear
  // gave it.
  if (count == -1) {
    const uint8_t kind = StreamReadByte(AStream);
    if (kind > fboNotOr) ReadFailure();
    FRootGroup->SetBoolOperatorKind(kind);
    count = StreamReadInt32(AStream);
  }
  if (count < 0 || count > (AStream->Size() - AStream->Position()) / cxMinGroupRecord) ReadFailure();
  // The root's children are at depth 1, which is what the nesting limit counts from.
  for (int32_t i = 0; i < count; ++i) ReadItem(AStream, FRootGroup, 1);
}

void TcxFilterCriteria::WriteData(TStream* AStream) {
  // The root writes this marker in place of the group flag that nested groups begin with, and
  // ReadData expects it.
  StreamWriteInt32(AStream, -1);
  StreamWriteByte(AStream, FRootGroup->BoolOperatorKind());
  StreamWriteInt32(AStream, FRootGroup->Count());
  for (int32_t i = 0; i < FRootGroup->Count(); ++i) FRootGroup->Items(i)->WriteData(AStream);
}

void TcxFilterCriteria::SetDateTimeFormat(const String& AValue) {
  if (FDateTimeFormat == AValue) return;
  FDateTimeFormat = AValue;
  Changed();
}

void TcxFilterCriteria::SetOptions(TcxFilterCriteriaOptions AValue) {
  if (FOptions == AValue) return;
  // Prepared values are not touched here; each condition notices the new options by its key at the
  // next PreparedValue call.
  FOptions = AValue;
  Changed();
}

void TcxFilterCriteria::SetPercentWildcard(char AValue) {
  if (FPercentWildcard == AValue) return;
  FPercentWildcard = AValue;
  Changed();
}

void TcxFilterCriteria::SetUnderscoreWildcard(char AValue) {
  if (FUnderscoreWildcard == AValue) return;
  FUnderscoreWildcard = AValue;
  Changed();
}

// ---- published properties and the component stream ----

namespace cxFilterStreaming {
// The option bits as the form format names them.
enum class TcxFilterCriteriaOption : uint8_t { fcoCaseInsensitive, fcoShowOperatorDescription, fcoSoftNull, fcoSoftCompare };
// The names must stand in the order of the option bits, because the Options property passes the
// number across unchanged and a bit is named by its position.
RTL_ENUM(TcxFilterCriteriaOption, fcoCaseInsensitive, fcoShowOperatorDescription, fcoSoftNull, fcoSoftCompare)
using TcxFilterCriteriaOptions = Set<TcxFilterCriteriaOption>;
}  // namespace cxFilterStreaming

RTL_PUBLISHED(TcxFilterCriteria) {
  using StreamedOptions = cxFilterStreaming::TcxFilterCriteriaOptions;
  // The defaults given in this block for the options and the wildcards are the values
  // RestoreDefaults sets, and the two should be kept in step.
  prop("MaxValueListCount", &TcxFilterCriteria::MaxValueListCount, &TcxFilterCriteria::SetMaxValueListCount).Default(0);
  prop("Options", [](TcxFilterCriteria& c) { return StreamedOptions::FromInt(c.Options()); },
       [](TcxFilterCriteria& c, StreamedOptions v) { c.SetOptions(static_cast<uint8_t>(v.ToInt())); })
      .Default(StreamedOptions());
  prop("PercentWildcard", &TcxFilterCriteria::PercentWildcard, &TcxFilterCriteria::SetPercentWildcard).Default('%');
  prop("UnderscoreWildcard", &TcxFilterCriteria::UnderscoreWildcard, &TcxFilterCriteria::SetUnderscoreWildcard)
      .Default('_');
  event("OnChanged", &TcxFilterCriteria::OnChanged, &TcxFilterCriteria::OnChanged);
}

RTL_PUBLISHED(TFilterWrapper) { prop("Filter", &TFilterWrapper::Filter, &TFilterWrapper::SetFilter); }

void TcxFilterCriteria::SaveToStream(TStream* AStream) {
  // The component stream functions work on a component, so a temporary wrapper carries the
  // criteria as its published Filter property.
  TFilterWrapper* wrapper = New<TFilterWrapper>(nullptr);
  EndOnExit release{[wrapper] { wrapper->Free(); }};
  wrapper->SetFilter(this);
  WriteComponentToStream(AStream, wrapper);
}

void TcxFilterCriteria::LoadFromStream(TStream* AStream) {
  BeginUpdate();
  // Guards run in reverse order of declaration: the wrapper is released first, and then the lock
  // ends and the loaded filter is reported.
  EndOnExit unlock{[this] { EndUpdate(); }};
  TFilterWrapper* wrapper = New<TFilterWrapper>(nullptr);
  EndOnExit release{[wrapper] { wrapper->Free(); }};
  wrapper->SetFilter(this);
  ReadComponentFromStream(AStream, wrapper);
}

TcxFilterValueList* TcxFilterCriteria::CreateValueListOfClass() { return New<TcxFilterValueList>(this); }

// ---- value list ----

int32_t TcxFilterValueList::IndexOfKind(uint8_t AKind) const {
  // The first entry of the kind counts; -1 means that there is none.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].ItemKind == AKind) return static_cast<int32_t>(i);
  return -1;
}

int32_t TcxFilterValueList::SeparatorIndex() const {
  size_t i = 0;
  while (i < FItems.size() && FItems[i].ItemKind == fviMRU) ++i;
  // The separator counts only directly after the leading run of fviMRU entries, which may be
  // empty; anything else there gives -1.
  return i < FItems.size() && FItems[i].ItemKind == fviMRUSeparator ? static_cast<int32_t>(i) : -1;
}

int32_t TcxFilterValueList::FirstValueIndex() const {
  // With no plain values the result is Count(), which still serves as an insertion position and
  // gives Find an empty range.
  int32_t i = 0;
  while (i < Count() && FItems[static_cast<size_t>(i)].ItemKind != fviValue) ++i;
  return i;
}

int32_t TcxFilterValueList::CompareWithItem(int32_t AIndex, const Variant& AValue, const String& ADisplayText) {
  const TcxFilterValueItem& item = FItems.at(static_cast<size_t>(AIndex));
  // The sign is that of the entry relative to the given value, so negative means that the entry
  // sorts before it. Find relies on this direction.
  if (FByDisplayText) {
    if (FCriteria->Options() & fcoCaseInsensitive)
      return AnsiCompareStr(AnsiUpperCase(item.EntryText), AnsiUpperCase(ADisplayText));
    return AnsiCompareStr(item.EntryText, ADisplayText);
  }
  // Both sides are prepared as for record evaluation, so with case-insensitivity "abc" and "ABC"
  // are the same value in the list.
  Variant a, b;
  FCriteria->PrepareValue(item.ItemValue, a);
  FCriteria->PrepareValue(AValue, b);
  return CompareVariantValues(a, b);
}

bool TcxFilterValueList::Find(const Variant& AValue, const String& ADisplayText, int32_t& AIndex) {
  const int32_t separator = SeparatorIndex();
  if (separator >= 0) {
    // Entries before the separator are in the order they were added, not sorted, so they are
    // searched one by one.
    for (int32_t i = 0; i < separator; ++i)
      if (FItems[static_cast<size_t>(i)].ItemKind == fviMRU && CompareWithItem(i, AValue, ADisplayText) == 0) {
        AIndex = i;
        return true;
      }
  }
  // The binary search needs the entries from the first plain value to the end to be in comparison
  // order.
  int32_t low = FirstValueIndex(), high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int32_t c = CompareWithItem(middle, AValue, ADisplayText);
    if (c < 0) {
      low = middle + 1;
    } else {
      if (c == 0) {
        found = true;
        // On a match low becomes the middle and high falls below it, which ends the loop with the
        // index of the match in low. Without a match low is the insertion point: for 10, 20, 30 at
        // indexes 0 to 2, searching for 25 ends with 2.
        low = middle;
      }
      high = middle - 1;
    }
  }
  AIndex = low;
  return found;
}

void TcxFilterValueList::Add(uint8_t AKind, const Variant& AValue, const String& ADisplayText, bool AAppend) {
  TcxFilterValueItem entry{AKind, AValue, ADisplayText};
  int32_t position;
  if (AKind == fviMRU) {
    // The new entry goes just before the separator, after the earlier ones of its kind. The first
    // such entry creates the separator at the front and then takes index 0.
    position = SeparatorIndex();
    if (position < 0) {
      FItems.insert(FItems.begin(), TcxFilterValueItem{fviMRUSeparator, Null(), String()});
      position = 0;
    }
  } else if (AKind != fviValue) {
    // Special entries go before the first plain value and so keep the order in which they were
    // added.
    position = FirstValueIndex();
  } else if (AAppend) {
    // Appending skips the limit, the duplicate check and the search, so the caller must supply
    // values in order or Find will miss them.
    position = Count();
  } else {
    // A limit of 0 means no limit. The count covers all entries, the special ones and the
    // separator included.
    if (CountLimit() != 0 && Count() >= CountLimit()) return;
    // The search serves two purposes: it drops a value already in the list, and otherwise sets the
    // position that keeps the order.
    if (Find(AValue, ADisplayText, position)) return;
  }
  FItems.insert(FItems.begin() + position, std::move(entry));
}

int32_t TcxFilterValueList::GetIndexByCriteriaItem(TcxFilterCriteriaItem* AItem) {
  if (AItem == nullptr) return -1;
  // Null tests are dealt with first, wherever the condition stands in the tree, since they have
  // entries of their own.
  if (AItem->IsNullValue(AItem->Value()) && (AItem->OperatorKind() == foEqual || AItem->OperatorKind() == foNotEqual))
    return IndexOfKind(AItem->OperatorKind() == foEqual ? fviBlanks : fviNonBlanks);
  // The list can express just a top-level equality; a nested condition or another operator is
  // shown by the custom entry.
  if (AItem->Parent() != FCriteria->Root() || AItem->OperatorKind() != foEqual) return IndexOfKind(fviCustom);
  int32_t index;
  if (Find(AItem->Value(), AItem->DisplayValue(), index)) return index;
  // A value that is not listed falls back on the entry for all, or on -1 if the list has no such
  // entry.
  return IndexOfKind(fviAll);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomFilterCriteriaItem)
RTL_DEFINE_CLASS(TcxFilterCriteriaItemList)
RTL_DEFINE_CLASS(TcxFilterCriteriaItem)
RTL_DEFINE_CLASS(TcxFilterOperator)
RTL_DEFINE_CLASS(TcxFilterDateOperator)
RTL_DEFINE_CLASS(TcxFilterCriteria)
RTL_DEFINE_CLASS(TcxFilterValueList)
RTL_DEFINE_CLASS(TFilterWrapper)
