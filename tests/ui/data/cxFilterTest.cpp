/*
 * Drives filter criteria trees from end to end: conditions and groups are built, evaluated against
 * rows held in memory, rendered as query text and as a Russian caption, and streamed out and back.
 * TestCriteria supplies what the tree needs from its surroundings, namely conditions, columns
 * looked up by id, and records, while TestCondition reads its value from the criteria's current
 * records. The fixture pins the clock to one moment, because the date period operators take their
 * ranges from it, and puts back the format settings that a test may replace. Tests without the
 * fixture cover the text routines, the wildcard matcher and a criteria that writes null tests in
 * SQL form.
 */
#include <gtest/gtest.h>

#include <map>

#include "MutationLoop.h"
#include "rtl/Clock.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxFilter.h"
#include "ui/data/cxLike.h"

namespace {

// An item link: a column with a stream id, a plain name and a caption.
class TestColumn : public TObject {
  RTL_CLASS(TestColumn, TObject)
public:
  TestColumn(int32_t AId, String AName, String ACaption) : Id(AId), Name(std::move(AName)), Caption(std::move(ACaption)) {}
  int32_t Id;
  String Name, Caption;
};
RTL_DEFINE_CLASS(TestColumn)

class TestCriteria;

class TestCondition : public TcxFilterCriteriaItem {
  RTL_CLASS(TestCondition, TcxFilterCriteriaItem)
public:
  using TcxFilterCriteriaItem::TcxFilterCriteriaItem;
  // Defined below TestCriteria, because the body needs that class to be complete.
  void GetDataValue(int32_t ARecordIndex, Variant& AValue) override;
  // An id the criteria does not know comes back as no link.
  String GetFieldCaption() override { return Column() ? Column()->Caption : String("?"); }
  String GetFieldName() override { return Column() ? Column()->Name : String("?"); }
  // The cast is unchecked, so an item link must be null or a TestColumn. Null is what an unknown
  // id gives, and the two name getters above test for it.
  TestColumn* Column() { return static_cast<TestColumn*>(ItemLink()); }
};
RTL_DEFINE_CLASS(TestCondition)

// Records are rows of values by column id.
class TestCriteria : public TcxFilterCriteria {
  RTL_CLASS(TestCriteria, TcxFilterCriteria)
public:
  // Plain pointers that the criteria does not free. The columns have to outlive it.
  std::vector<TestColumn*> Columns;
  std::vector<std::map<int32_t, Variant>> Records;

  int32_t GetIDByItemLink(TObject* AItemLink) override { return static_cast<TestColumn*>(AItemLink)->Id; }
  // A linear search that returns the first column with the id. Streams store the id and not the
  // pointer, so this lookup is what ties a loaded condition to its column again.
  TObject* GetItemLinkByID(int32_t AID) override {
    for (TestColumn* c : Columns)
      if (c->Id == AID) return c;
    return nullptr;
  }
  // Making TestCondition here is what lets the tree read from Records and name itself through the
  // columns. QueryCriteria overrides it again to swap in its own condition class.
  TcxFilterCriteriaItem* CreateItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                    TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                    const String& ADisplayValue) override {
    return New<TestCondition>(AParent, AItemLink, AOperatorKind, AValue, ADisplayValue);
  }
};
RTL_DEFINE_CLASS(TestCriteria)

void TestCondition::GetDataValue(int32_t ARecordIndex, Variant& AValue) {
  auto* criteria = static_cast<TestCriteria*>(GetCriteria());
  // A record index outside Records throws from at(), and a negative one does too, since the cast
  // turns it into a huge number. The map's operator[] adds a default Variant when the row has no
  // value for the column, so evaluating can change the record. Column() must not be null here.
  AValue = criteria->Records.at(static_cast<size_t>(ARecordIndex))[Column()->Id];
}

// Member order matters: Installer is built from Clock, so Clock is declared first and destroyed
// after it.
struct FilterFixture : ::testing::Test {
  TestColumn Name{1, "Name", "Имя"}, Age{2, "Age", "Возраст"}, Price{3, "Price", "Цена"}, When{4, "Date", "Дата"};
  TestCriteria* Criteria = New<TestCriteria>();
  // Noon on Thursday, 10 December 2026. The time of day is deliberately not midnight: a period
  // that forgot to drop it would start at noon and miss D(2026, 12, 10).
  TTestClock Clock{EncodeDate(2026, 12, 10) + 0.5};
  TClockInstaller Installer{Clock};
  TFormatSettings Saved = FormatSettings();

  FilterFixture() { Criteria->Columns = {&Name, &Age, &Price, &When}; }
  // The body runs before the members are destroyed, so the criteria is freed while the columns it
  // points to still exist.
  ~FilterFixture() override {
    Criteria->Free();
    SetFormatSettings(Saved);
  }
  // One record holding V in every column; evaluates a criteria of the single condition.
  bool Holds(TcxFilterOperatorKind AKind, const Variant& R, const Variant& C) {
    // Clear empties the tree and returns the root to AND, but leaves the options alone.
    // TextCaseRulesAndSoftOptions depends on that when it sets options before calling this.
    Criteria->Clear();
    Criteria->Records = {{{1, R}, {2, R}, {3, R}, {4, R}}};
    // The item gets an empty display text, which evaluation does not use.
    Criteria->AddItem(nullptr, &Name, AKind, C, "");
    return Criteria->EvaluateRecord(0);
  }
};

// Shortens the date rows of the tables; the casts fit EncodeDate's unsigned parameters.
Variant D(int y, int m, int d) { return VarFromDateTime(EncodeDate(uint16_t(y), uint16_t(m), uint16_t(d))); }

}  // namespace

// Covers runs of wildcards, empty text and backtracking. For "abcbc" LIKE "%bc" the first "bc"
// leaves "bc" over, so the matcher has to try again further on. "ж" against "_" shows that one
// wildcard takes a whole character, though the letter is two bytes in UTF-8. In the long row of
// "a" the text holds no "c", so a matcher that tried each split of the text among the wildcards
// would take very long to say no.
TEST(MatchLikePattern, WildcardsByCharacter) {
  struct Case {
    const char* Text;
    const char* Pattern;
    bool Expected;
  } cases[] = {
      {"", "%", true},          {"a", "a%%", true},        {"a", "a%", true},       {"abc", "a_c", true},
      {"ac", "a_c", false},     {"abc", "%b%", true},      {"abc", "%c", true},     {"abc", "%a", false},
      {"abc", "a%c%", true},    {"abc", "abc", true},      {"abc", "ABC", false},   {"", "", true},
      {"", "_", false},         {"abcbc", "%bc", true},    {"abxbc", "a%bc", true}, {"ab", "a%%b%%", true},
      {"Иванов", "Ив%", true},  {"Иванов", "_ванов", true}, {"ж", "_", true},       {"жж", "_", false},
      {"Иванов", "ив%", false}, {"ёлка", "е%", false},     {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "%a%a%a%a%a%a%a%a%c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchLikePattern(c.Text, c.Pattern, '%', '_'), c.Expected) << c.Text << " LIKE " << c.Pattern;
  // The escape character makes the following "%" literal, so the pattern accepts the text "50%"
  // and turns down "500".
  EXPECT_TRUE(LikeMatch("50%", "50!%", '%', '_', '!'));
  EXPECT_FALSE(LikeMatch("500", "50!%", '%', '_', '!'));
  // The wildcards are parameters: with '*' and '?' in use, a "%" in the text is an ordinary
  // character that '?' can match.
  EXPECT_TRUE(MatchLikePattern("a*c", "a*c", '*', '?'));
  EXPECT_TRUE(MatchLikePattern("a%c", "a?c", '*', '?'));
}

TEST_F(FilterFixture, OperatorTableAgainstTypicalValuesAndNulls) {
  const Variant n = Null();
  // Both ends belong to the range: 1 and 5 hold, 0 and 6 do not.
  const Variant between = VarArrayOf({1, 5});
  const Variant list = VarArrayOf({1, 2, 3});
  // R is the record's value and C the condition's. Null is not symmetric: 5 <> null holds, yet
  // null <> 5 does not, and NOT LIKE behaves the same way. Two nulls count as equal. The week rows
  // need settings in which a week starts on Monday, as nothing here sets the first day: 7 to 13
  // December is then this week and the 14th is the next.
  struct Case {
    TcxFilterOperatorKind Kind;
    Variant R, C;
    bool Expected;
  } cases[] = {
      {foEqual, 5, 5, true},           {foEqual, 5, 6, false},          {foEqual, n, 5, false},
      {foEqual, n, n, true},           {foEqual, "", n, false},         {foEqual, "Жук", "Жук", true},
      {foNotEqual, 5, 6, true},        {foNotEqual, 5, 5, false},       {foNotEqual, n, 5, false},
      {foNotEqual, 5, n, true},        {foNotEqual, n, n, false},
      {foLess, 4, 5, true},            {foLess, 5, 5, false},           {foLess, n, 5, false},
      {foLessEqual, 5, 5, true},       {foLessEqual, 6, 5, false},      {foGreater, 6, 5, true},
      {foGreater, 5, 5, false},        {foGreaterEqual, 5, 5, true},    {foGreaterEqual, 4, 5, false},
      // A text that is no number against a number: the number orders first, whichever side it is on.
      {foGreater, "Яков", "Анна", true}, {foLess, "abc", 5, false},     {foGreater, "abc", 5, true},
      {foLike, "Смирнов", "См%", true}, {foLike, "Смирнов", "%ов", true}, {foLike, "Смирнов", "Ив%", false},
      {foLike, n, "%", false},         {foLike, n, n, true},            {foNotLike, "Смирнов", "Ив%", true},
      {foNotLike, "Смирнов", "См%", false}, {foNotLike, n, "%", false},  {foNotLike, "x", n, true},
      {foBetween, 1, between, true},   {foBetween, 5, between, true},   {foBetween, 6, between, false},
      {foBetween, 0, between, false},  {foBetween, n, between, false},  {foNotBetween, 6, between, true},
      {foNotBetween, 3, between, false}, {foInList, 2, list, true},     {foInList, 4, list, false},
      {foInList, n, list, false},      {foNotInList, 4, list, true},    {foNotInList, 1, list, false},
      {foNull, n, n, true},            {foNull, 5, n, false},           {foNull, "", n, false},
      {foNotNull, 5, n, true},         {foNotNull, n, n, false},
      {foYesterday, D(2026, 12, 9), n, true},   {foYesterday, D(2026, 12, 10), n, false},
      {foToday, D(2026, 12, 10), n, true},      {foToday, VarFromDateTime(EncodeDate(2026, 12, 10) + 0.99), n, true},
      {foToday, D(2026, 12, 11), n, false},     {foToday, n, n, false},
      {foTomorrow, D(2026, 12, 11), n, true},   {foTomorrow, D(2026, 12, 12), n, false},
      {foLastWeek, D(2026, 11, 30), n, true},   {foLastWeek, D(2026, 12, 7), n, false},
      {foThisWeek, D(2026, 12, 7), n, true},    {foThisWeek, D(2026, 12, 13), n, true},
      {foThisWeek, D(2026, 12, 14), n, false},  {foNextWeek, D(2026, 12, 14), n, true},
      {foLastMonth, D(2026, 11, 30), n, true},  {foLastMonth, D(2026, 12, 1), n, false},
      {foThisMonth, D(2026, 12, 31), n, true},  {foNextMonth, D(2027, 1, 31), n, true},
      {foLastYear, D(2025, 6, 1), n, true},     {foThisYear, D(2026, 1, 1), n, true},
      {foNextYear, D(2027, 12, 31), n, true},   {foNextYear, D(2028, 1, 1), n, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Holds(c.Kind, c.R, c.C), c.Expected)
        << "kind " << int(c.Kind) << " R=" << VarToStr(c.R) << " C=" << (VarIsArray(c.C) ? "[..]" : VarToStr(c.C));
}

TEST_F(FilterFixture, SignsAndCaptionsOfTheTwentySixKinds) {
  // Rows are looked up by the numeric value of the kind, so their order must follow the enum. The
  // last two share their signs with foEqual and foNotEqual and differ in the caption.
  struct Case {
    const char* Sign;
    const char* Caption;
    bool HasCaption;
  } cases[] = {
      {"=", "равно", false},          {"<>", "не равно", false},      {"<", "меньше", false},
      {"<=", "меньше или равно", false}, {">", "больше", false},      {">=", "больше или равно", false},
      {"LIKE", "походит", false},     {"NOT LIKE", "не походит", false}, {"BETWEEN", "между", true},
      {"NOT BETWEEN", "не между", true}, {"IN", "в", true},           {"NOT IN", "не в", true},
      {"вчера", "вчера", false},      {"сегодня", "сегодня", false},  {"завтра", "завтра", false},
      {"прошлая неделя", "прошлая неделя", false}, {"прошлый месяц", "прошлый месяц", false},
      {"прошлый год", "прошлый год", false}, {"эта неделя", "эта неделя", false},
      {"этот месяц", "этот месяц", false}, {"этот год", "этот год", false},
      {"следующая неделя", "следующая неделя", false}, {"следующий месяц", "следующий месяц", false},
      {"следующий год", "следующий год", false}, {"=", "пустой", false}, {"<>", "непустой", false},
  };
  // The bound is the library's count, so the table needs a row for each kind; a new kind without
  // one would read past its end.
  for (int k = 0; k < cxFilterOperatorKindCount; ++k) {
    TcxFilterCriteriaItem* item = Criteria->AddItem(nullptr, &Name, TcxFilterOperatorKind(k), "x", "");
    // Makes an operator apart from the one the item holds, which is why the test frees it itself.
    // Operators obtained through Operator() further down are not freed.
    TcxFilterOperator* op = CreateFilterOperator(TcxFilterOperatorKind(k), item);
    EXPECT_EQ(op->Sign(), cases[k].Sign) << k;
    EXPECT_EQ(op->DisplayCaption(), cases[k].Caption) << k;
    EXPECT_EQ(op->HasDisplayCaption(), cases[k].HasCaption) << k;
    // foNull and foNotNull close the enum, so this comparison expects true for those two and false
    // for the rest.
    EXPECT_EQ(op->AcceptsNull(), k >= foNull) << k;
    op->Free();
  }
  // LIKE words follow the pattern's outer wildcards.
  const char* like[][3] = {{"abc%", "начинается с", "начинается не с"},
                           {"%abc", "кончается на", "кончается не на"},
                           {"%%abc%%", "содержит", "не содержит"},
                           {"a%c", "походит", "не походит"}};
  // The entries are the pattern, the foLike caption and the foNotLike caption. A run such as "%%"
  // counts as one outer wildcard, and "a%c" has none at its ends, so it keeps the general word.
  for (auto& l : like) {
    EXPECT_EQ(Criteria->AddItem(nullptr, &Name, foLike, l[0], "")->Operator()->DisplayCaption(), l[1]);
    EXPECT_EQ(Criteria->AddItem(nullptr, &Name, foNotLike, l[0], "")->Operator()->DisplayCaption(), l[2]);
  }
}

TEST_F(FilterFixture, TextCaseRulesAndSoftOptions) {
  EXPECT_FALSE(Holds(foLike, "abc", "A%"));
  EXPECT_FALSE(Holds(foEqual, "иванов", "ИВАНОВ"));
  // Takes effect on the conditions added afterwards by Holds, whose Clear does not reset it.
  Criteria->SetOptions(fcoCaseInsensitive);
  EXPECT_TRUE(Holds(foLike, "abc", "A%"));
  EXPECT_TRUE(Holds(foEqual, "иванов", "ИВАНОВ"));
  // Folding case has to work on Cyrillic letters as well, and "_" still stands for one character,
  // here "у".
  EXPECT_TRUE(Holds(foLike, "щука", "Щ_КА"));
  // Soft null: an empty string is a null value on both sides.
  EXPECT_FALSE(Holds(foEqual, "", Null()));
  Criteria->SetOptions(fcoSoftNull);
  EXPECT_TRUE(Holds(foEqual, "", Null()));
  EXPECT_TRUE(Holds(foEqual, Null(), ""));
  // With both sides taken as null they are equal, so "not equal" has to be false. In the next line
  // "x" is compared with a null, which holds as 5 <> null does in the operator table.
  EXPECT_FALSE(Holds(foNotEqual, "", Null()));
  EXPECT_TRUE(Holds(foNotEqual, "x", ""));
  EXPECT_FALSE(Holds(foGreater, "", "a"));
  // A conversion error of the platform's "=" raises unless soft compare is set.
  Criteria->SetOptions(0);
  // "abc" cannot be turned into a number to be compared with 1. The ordering operators do not
  // raise for such a pair: the operator table expects plain answers for "abc" against 5.
  EXPECT_THROW(Holds(foInList, "abc", VarArrayOf({1, 2})), EVariantError);
  Criteria->SetOptions(fcoSoftCompare);
  // Soft compare turns the failed conversion into "not equal", so no element matches and the list
  // test is false.
  EXPECT_FALSE(Holds(foInList, "abc", VarArrayOf({1, 2})));
  // Equality goes by value across numeric types: a Currency of 2.5 equals the double 2.5.
  EXPECT_TRUE(Holds(foEqual, Variant(Currency::FromDouble(2.5)), 2.5));
}

TEST_F(FilterFixture, DatePeriodsAroundWeekMonthAndYearEnds) {
  struct Case {
    TDateTime Today;
    int FirstDay;  // regional: 0 Monday, 6 Sunday
    TcxFilterOperatorKind Kind;
    // Start belongs to the period and End is the first moment after it. On Friday 2027-01-01 with
    // Monday-first weeks, this week starts on 28 December, so last week runs from the 21st up to
    // the 28th.
    TDateTime Start, End;
  } cases[] = {
      // Sunday 2026-12-13: Monday-first weeks start six days earlier, Sunday-first ones that day.
      {EncodeDate(2026, 12, 13), 0, foThisWeek, EncodeDate(2026, 12, 7), EncodeDate(2026, 12, 14)},
      {EncodeDate(2026, 12, 13), 6, foThisWeek, EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 20)},
      {EncodeDate(2026, 12, 14), 0, foThisWeek, EncodeDate(2026, 12, 14), EncodeDate(2026, 12, 21)},
      {EncodeDate(2026, 12, 14), 6, foThisWeek, EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 20)},
      {EncodeDate(2026, 12, 12), 6, foThisWeek, EncodeDate(2026, 12, 6), EncodeDate(2026, 12, 13)},
      {EncodeDate(2027, 1, 1), 0, foLastWeek, EncodeDate(2026, 12, 21), EncodeDate(2026, 12, 28)},
      {EncodeDate(2026, 12, 31), 6, foNextWeek, EncodeDate(2027, 1, 3), EncodeDate(2027, 1, 10)},
      {EncodeDate(2027, 1, 15), 0, foLastMonth, EncodeDate(2026, 12, 1), EncodeDate(2027, 1, 1)},
      {EncodeDate(2026, 12, 31), 0, foThisMonth, EncodeDate(2026, 12, 1), EncodeDate(2027, 1, 1)},
      {EncodeDate(2026, 12, 1), 0, foNextMonth, EncodeDate(2027, 1, 1), EncodeDate(2027, 2, 1)},
      {EncodeDate(2026, 11, 30), 0, foNextMonth, EncodeDate(2026, 12, 1), EncodeDate(2027, 1, 1)},
      {EncodeDate(2024, 2, 29), 0, foThisMonth, EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1)},
      {EncodeDate(2027, 1, 1), 0, foLastYear, EncodeDate(2026, 1, 1), EncodeDate(2027, 1, 1)},
      {EncodeDate(2026, 12, 31), 0, foThisYear, EncodeDate(2026, 1, 1), EncodeDate(2027, 1, 1)},
      {EncodeDate(2026, 12, 31), 0, foNextYear, EncodeDate(2027, 1, 1), EncodeDate(2028, 1, 1)},
      {EncodeDate(2027, 1, 1), 0, foYesterday, EncodeDate(2026, 12, 31), EncodeDate(2027, 1, 1)},
      {EncodeDate(2026, 12, 31), 0, foTomorrow, EncodeDate(2027, 1, 1), EncodeDate(2027, 1, 2)},
  };
  for (const Case& c : cases) {
    // Each round starts from the saved settings, so the first day of one case does not carry over
    // into the next.
    TFormatSettings fs = Saved;
    fs.FirstDayOfWeek = c.FirstDay;
    SetFormatSettings(fs);
    // Six in the evening: the expected bounds are whole days, so the operator must cut off the
    // time.
    Clock.SetNow(c.Today + 0.75);
    Criteria->Clear();
    // The cast holds because the table contains date period kinds and no others. Clock and
    // settings are in place before the operator is created and asked for its range.
    auto* op = static_cast<TcxFilterDateOperator*>(Criteria->AddItem(nullptr, &When, c.Kind, Null(), "")->Operator());
    EXPECT_EQ(op->RangeStart(), c.Start) << DateToStr(c.Today) << " kind " << int(c.Kind) << " first " << c.FirstDay;
    EXPECT_EQ(op->RangeEnd(), c.End) << DateToStr(c.Today) << " kind " << int(c.Kind) << " first " << c.FirstDay;
  }
}

TEST_F(FilterFixture, TreeEvaluationWithAndOrNot) {
  // Records: Age 10, 25, 40.
  Criteria->Records = {{{2, 10}}, {{2, 25}}, {{2, 40}}};
  // Gives one digit per record in the order of Records, so "010" means that only Age 25 passes.
  auto result = [&] {
    String s;
    for (int32_t r = 0; r < 3; ++r) s += Criteria->EvaluateRecord(r) ? '1' : '0';
    return s;
  };
  EXPECT_EQ(result(), "111");
  // Age > 30 , Age < 20 under each root kind.
  const char* expected[] = {"000", "101", "111", "010"};
  // The kind is also the index into expected, so the strings follow the enum: AND, OR, NOT AND,
  // NOT OR. No age is both over 30 and under 20, hence "000" for AND and "111" for its negation.
  for (uint8_t kind = fboAnd; kind <= fboNotOr; ++kind) {
    Criteria->Clear();
    // Has to come after Clear, which would set the root back to AND.
    Criteria->Root()->SetBoolOperatorKind(kind);
    // Even the negated kinds let a record through while they have no children; the NOT does not
    // turn an empty group into false.
    EXPECT_EQ(result(), "111") << "an empty group holds, kind " << int(kind);
    Criteria->AddItem(nullptr, &Age, foGreater, 30, "");
    Criteria->AddItem(nullptr, &Age, foLess, 20, "");
    EXPECT_EQ(result(), expected[kind]) << int(kind);
  }
  // Age >= 20 AND NOT (Age > 30 OR Age < 20)  -> only 25; nested NOT AND of one child negates it.
  Criteria->Clear();
  Criteria->AddItem(nullptr, &Age, foGreaterEqual, 20, "");
  // The tree owns the group; the returned pointer is for adding to it.
  TcxFilterCriteriaItemList* g = Criteria->Root()->AddItemList(fboNotOr);
  g->AddItem(&Age, foGreater, 30, "");
  g->AddItem(&Age, foLess, 20, "");
  EXPECT_EQ(result(), "010");
  TcxFilterCriteriaItemList* n = Criteria->Root()->AddItemList(fboNotAnd);
  n->AddItem(&Age, foEqual, 25, "");
  // Age 25 was the one record left, and NOT (Age = 25) rules it out.
  EXPECT_EQ(result(), "000");
}

TEST_F(FilterFixture, RemovingAnItemLinkDissolvesGroupsLeftWithOneChild) {
  int changes = 0;
  Criteria->OnChanged = [&](TObject*) { ++changes; };
  Criteria->AddItem(nullptr, &Name, foEqual, "a", "a");
  TcxFilterCriteriaItemList* g = Criteria->Root()->AddItemList(fboNotOr);
  g->AddItem(&Age, foGreater, 1, "1");
  g->AddItem(&Price, foLess, 2, "2");
  Criteria->AddItem(nullptr, &Name, foEqual, "b", "b");
  // Building the tree has raised notifications too, so the count starts again just before the
  // removal.
  changes = 0;
  Criteria->RemoveItemByItemLink(&Age);
  // Deleting the condition, dissolving the group and moving its remaining child are reported as a
  // single change.
  EXPECT_EQ(changes, 1);
  // The remaining child lands at the end of the root, behind Name = 'b', and not at the place
  // where its group stood.
  EXPECT_EQ(Criteria->GetFilterText(), "(Name = 'a') AND (Name = 'b') AND (Price < 2)");
  Criteria->RemoveItemByItemLink(&When);
  // No condition uses the When column, so nothing is removed and no change is reported.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Criteria->FindItemByItemLink(&Price)->Parent(), Criteria->Root());
}

TEST_F(FilterFixture, PlainAndDisplayTexts) {
  // Plain is built from Value and Caption from Display, so a condition with a value but no display
  // text reads "(Имя =)". Quotes inside a text value are doubled in Plain: O'Brien becomes
  // 'O''Brien', and a value holding quotes and brackets stays one literal. The caption shows its
  // text unquoted.
  struct Case {
    TestColumn* Column;
    TcxFilterOperatorKind Kind;
    Variant Value;
    // Pairs and lists are split at ";" and the parts trimmed, so "1;2; 3" reads "(1, 2, 3)". A
    // missing second part leaves its place blank, as in "между 10 и ".
    const char* Display;
    // fcoShowOperatorDescription puts the operator's words in place of its sign and takes the
    // outer wildcards off a LIKE text: "%abc%" becomes "содержит abc". For a null value the word
    // stands alone, without "пусто" after it.
    TcxFilterCriteriaOptions Options;
    // These switch the plain text from BETWEEN and IN to simple comparisons, for instance (Age =
    // 1) OR (Age = 2), with NOT around the whole for the negated kinds. The caption keeps its
    // wording.
    bool TranslateBetween, TranslateIn;
    const char* Plain;
    const char* Caption;
  };
  const Variant n = Null();
  const Case cases[] = {
      {&Name, foEqual, "Smith", "Smith", 0, false, false, "(Name = 'Smith')", "(Имя = Smith)"},
      {&Name, foEqual, "O'Brien", "O'Brien", 0, false, false, "(Name = 'O''Brien')", "(Имя = O'Brien)"},
      {&Name, foEqual, "x') OR (1=1", "", 0, false, false, "(Name = 'x'') OR (1=1')", "(Имя =)"},
      {&Price, foBetween, VarArrayOf({10, 20}), "10;20", 0, false, false, "(Price BETWEEN 10 AND 20)",
       "(Цена между 10 и 20)"},
      {&Price, foBetween, VarArrayOf({10, 20}), "10", 0, true, false, "((Price >= 10) AND (Price <= 20))",
       "(Цена между 10 и )"},
      {&Price, foNotBetween, VarArrayOf({10, 20}), "10;20", 0, true, false,
       "(NOT ((Price >= 10) AND (Price <= 20)))", "(Цена не между 10 и 20)"},
      {&Age, foInList, VarArrayOf({1, 2, 3}), "1;2; 3", 0, false, false, "(Age IN (1, 2, 3))", "(Возраст в (1, 2, 3))"},
      {&Age, foInList, VarArrayOf({1, 2, 3}), "1;2;3", 0, false, true, "((Age = 1) OR (Age = 2) OR (Age = 3))",
       "(Возраст в (1, 2, 3))"},
      {&Age, foNotInList, VarArrayOf({"a", "b"}), "a;b", 0, false, true, "(NOT ((Age = 'a') OR (Age = 'b')))",
       "(Возраст не в (a, b))"},
      {&When, foToday, n, "", 0, false, false, "((Date >= '2026-12-10') AND (Date < '2026-12-11'))", "(Дата сегодня)"},
      {&Name, foLike, "%abc%", "%abc%", fcoShowOperatorDescription, false, false, "(Name LIKE '%abc%')",
       "(Имя содержит abc)"},
      {&Name, foLike, "%abc%", "%abc%", 0, false, false, "(Name LIKE '%abc%')", "(Имя LIKE %abc%)"},
      {&Name, foNotLike, "ab%", "ab%", fcoShowOperatorDescription, false, false, "(Name NOT LIKE 'ab%')",
       "(Имя начинается не с ab)"},
      {&Name, foEqual, n, "", 0, false, false, "(Name = NULL)", "(Имя = пусто)"},
      {&Name, foEqual, n, "", fcoShowOperatorDescription, false, false, "(Name = NULL)", "(Имя пустой)"},
      {&Name, foNotEqual, n, "", 0, false, false, "(Name <> NULL)", "(Имя <> пусто)"},
      {&Age, foGreaterEqual, 18, "18", fcoShowOperatorDescription, false, false, "(Age >= 18)",
       "(Возраст больше или равно 18)"},
      {&Age, foEqual, true, "True", 0, false, false, "(Age = True)", "(Возраст = True)"},
  };
  // Decides how the foToday row writes its dates. Its range comes from the fixture's clock: from
  // 2026-12-10 up to, but not including, 2026-12-11.
  Criteria->SetDateTimeFormat("yyyy-mm-dd");
  for (const Case& c : cases) {
    Criteria->Clear();
    // Options and both switches outlive Clear, so each row sets its own before its text is
    // compared.
    Criteria->SetOptions(c.Options);
    Criteria->SetTranslateBetween(c.TranslateBetween);
    Criteria->SetTranslateIn(c.TranslateIn);
    Criteria->AddItem(nullptr, c.Column, c.Kind, c.Value, c.Display);
    EXPECT_EQ(Criteria->GetFilterText(), c.Plain);
    EXPECT_EQ(Criteria->GetFilterCaption(), c.Caption);
  }
  // Groups: words between children, NOT in front, empty groups.
  Criteria->Clear();
  Criteria->SetOptions(0);
  EXPECT_EQ(Criteria->GetFilterText(), "");
  Criteria->Root()->SetBoolOperatorKind(fboNotAnd);
  // An empty AND root gives no text at all, whereas a negated one still shows its NOT with empty
  // brackets.
  EXPECT_EQ(Criteria->GetFilterText(), "NOT ()");
  EXPECT_EQ(Criteria->GetFilterCaption(), "не ()");
  Criteria->Clear();
  Criteria->AddItem(nullptr, &Name, foEqual, "Smith", "Smith");
  // A nested group gets its own pair of brackets; the root is written without them.
  TcxFilterCriteriaItemList* g = Criteria->Root()->AddItemList(fboOr);
  g->AddItem(&Age, foGreater, 30, "30");
  g->AddItem(&Age, foLess, 20, "20");
  EXPECT_EQ(Criteria->GetFilterText(), "(Name = 'Smith') AND ((Age > 30) OR (Age < 20))");
  EXPECT_EQ(Criteria->GetFilterCaption(), "(Имя = Smith) и ((Возраст > 30) или (Возраст < 20))");
  g->SetBoolOperatorKind(fboNotOr);
  EXPECT_EQ(Criteria->GetFilterText(), "(Name = 'Smith') AND (NOT ((Age > 30) OR (Age < 20)))");
}

// The result of StripLikeWildcards adds 1 for a trailing and 2 for a leading wildcard, so "%abc%"
// gives 3. Text made of wildcards alone gives 0 and shrinks to a single one.
TEST(FilterTextRoutines, StripCollapseAndParse) {
  struct Case {
    const char* In;
    int Result;
    const char* Out;
  } cases[] = {{"%abc%", 3, "abc"}, {"abc%%%", 1, "abc"}, {"%abc", 2, "abc"}, {"a%c", 0, "a%c"},
               {"%", 0, "%"},       {"%%", 0, "%"},       {"", 0, ""},         {"%ж%", 3, "ж"}};
  for (const Case& c : cases) {
    // The routine edits its argument in place, so it works on a copy and both result and text can
    // be checked.
    String s = c.In;
    EXPECT_EQ(StripLikeWildcards(s, '%'), c.Result) << c.In;
    EXPECT_EQ(s, c.Out) << c.In;
  }
  EXPECT_EQ(ListDisplayText(ParseListText(" a ; b;c")), "(a, b, c)");
  EXPECT_EQ(VarToStr(ParseListText("")), "");
  EXPECT_EQ(BetweenDisplayText(CreateVariantPair(Null(), 5)), "пусто и 5");
  EXPECT_EQ(BetweenDisplayText(ParseBetweenText("1 ; 2")), "1 и 2");
}

TEST_F(FilterFixture, TranslationHookReachesEveryDisplayWord) {
  FilterTextHook = [](const String& AText, String& AResult) { AResult = "<" + AText + ">"; };
  Criteria->AddItem(nullptr, &Name, foEqual, Null(), "");
  Criteria->AddItem(nullptr, &When, foLastMonth, Null(), "");
  const String caption = Criteria->GetFilterCaption();
  // The hook is not part of the fixture, so it would stay set for later tests. The caption is
  // taken while it is active, and the hook is cleared before the check.
  FilterTextHook = nullptr;
  // The words for null, "and" and the period pass through the hook, while the sign "=" and the
  // column captions do not.
  EXPECT_EQ(caption, "(Имя = <пусто>) <и> (Дата <прошлый месяц>)");
}

namespace {
// Returns what WriteData produces as a string, so that two criteria can be compared byte by byte.
String Bytes(TcxFilterCriteria* C) { return mutation::Saved([&](TStream* s) { C->WriteData(s); }); }
}  // namespace

TEST_F(FilterFixture, StreamRoundTripKeepsTreeAndTexts) {
  Criteria->Root()->SetBoolOperatorKind(fboNotOr);
  Criteria->AddItem(nullptr, &Name, foLike, "O'Br%", "O'Br%");
  TcxFilterCriteriaItemList* g = Criteria->Root()->AddItemList(fboNotAnd);
  // Mixes a double with a Currency, and the list below mixes a number, a null and a text, so the
  // stream has to keep the type of each element.
  g->AddItem(&Price, foBetween, VarArrayOf({1.5, Variant(Currency::FromDouble(20))}), "1,5;20");
  g->AddItemList(fboOr)->AddItem(&When, foEqual, D(2026, 1, 2), "02.01.2026");
  g->AddItem(&Age, foInList, VarArrayOf({1, Null(), "ё"}), "1;;ё");
  Criteria->AddItem(nullptr, &Name, foNotEqual, Null(), "");
  Criteria->AddItem(nullptr, &When, foNextWeek, Null(), "");
  const String bytes = Bytes(Criteria);
  // The leading int32 of -1 marks this format, since the old one starts with a count of items. The
  // byte after it is the root kind, 3 for NOT OR. The check comes before the copy is allocated, so
  // stopping here leaks nothing.
  ASSERT_EQ(bytes.substr(0, 5), String("\xFF\xFF\xFF\xFF\x03", 5));

  TestCriteria* copy = New<TestCriteria>();
  // Must be set before ReadData, which finds the columns by their ids.
  copy->Columns = Criteria->Columns;
  TStringStream in(bytes);
  copy->ReadData(&in);
  // The reader has to stop exactly at the end of its own data, or whatever followed in a shared
  // stream would be misread.
  EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(copy->GetFilterText(), Criteria->GetFilterText());
  EXPECT_EQ(copy->GetFilterCaption(), Criteria->GetFilterCaption());
  // Stricter than the texts: a value that came back with another type could print the same but
  // would be written differently.
  EXPECT_EQ(Bytes(copy), bytes);
  // Assign travels through the same stream.
  copy->Clear();
  copy->Assign(Criteria);
  EXPECT_EQ(Bytes(copy), bytes);
  copy->Free();
}

TEST_F(FilterFixture, OldFormatStreamLoadsUnderAnAndRoot) {
  // Set to OR beforehand so that the AND expected below has to come from the load and not from the
  // initial state.
  Criteria->Root()->SetBoolOperatorKind(fboOr);
  TStringStream s;
  // The old format opens with the number of conditions. Each entry is then a Boolean, the kind
  // byte, a text, the column id and the value; id 2 leads back to Age.
  StreamWriteInt32(&s, 2);
  for (int v : {7, 8}) {
    StreamWriteBoolean(&s, false);
    StreamWriteByte(&s, foGreater);
    StreamWriteAnsiString(&s, IntToStr(v));
    StreamWriteInt32(&s, 2);
    StreamWriteVariant(&s, v);
  }
  // Writing has left the position at the end, so the stream is rewound before it is read.
  s.SetPosition(0);
  Criteria->ReadData(&s);
  EXPECT_EQ(Criteria->Root()->BoolOperatorKind(), fboAnd);
  EXPECT_EQ(Criteria->GetFilterText(), "(Age > 7) AND (Age > 8)");
}

TEST_F(FilterFixture, DamagedStreamsAreRefusedCleanly) {
  auto load = [&](const String& bytes) {
    TStringStream s(bytes);
    Criteria->ReadData(&s);
  };
  // Builds the start of a stream in the new format: the -1 marker, an AND root and the number of
  // children it claims to hold.
  auto header = [](int32_t count) {
    TStringStream s;
    StreamWriteInt32(&s, -1);
    StreamWriteByte(&s, 0);
    StreamWriteInt32(&s, count);
    return s.DataString();
  };
  // Counts that are huge or negative have to end in a read error.
  EXPECT_THROW(load(header(0x7FFFFFFF)), EReadError);
  EXPECT_THROW(load(header(-5)), EReadError);
  // The zero byte announces a condition. Valid kinds run from 0 to 25, so 26 is the first one to
  // be refused.
  EXPECT_THROW(load(header(1) + String("\0\x1A", 2)), EReadError);  // operator kind 26
  EXPECT_THROW(load(String("\xFF\xFF\xFF\xFF\x04\0\0\0\0", 9)), EReadError);  // root kind 4
  // Groups nested past the limit.
  String deep = header(1);
  // Each six bytes open one more group: 1 for a group, 0 for AND, and a little-endian int32 child
  // count of 1.
  for (int i = 0; i < cxMaxFilterNesting + 5; ++i) deep += String("\x01\x00\x01\x00\x00\x00", 6);
  EXPECT_THROW(load(deep), EReadError);
  // A failed read keeps what it read and releases the update lock.
  int changes = 0;
  Criteria->OnChanged = [&](TObject*) { ++changes; };
  TStringStream good;
  Criteria->Clear();
  Criteria->AddItem(nullptr, &Age, foEqual, 1, "1");
  Criteria->AddItem(nullptr, &Age, foEqual, 2, "2");
  Criteria->WriteData(&good);
  changes = 0;
  // Dropping the last three bytes cuts into the second condition, so the first has been read in
  // full when the error is raised.
  EXPECT_THROW(load(good.DataString().substr(0, good.DataString().size() - 3)), EReadError);
  EXPECT_EQ(Criteria->GetFilterText(), "(Age = 1)");
  // A notification can get out only if the failed read has ended its update. The number of them is
  // left open.
  EXPECT_GE(changes, 1);
  Criteria->OnChanged = nullptr;

  Criteria->Clear();
  Criteria->AddItem(nullptr, &Name, foLike, "Жу%", "Жу%");
  TcxFilterCriteriaItemList* g = Criteria->Root()->AddItemList(fboNotOr);
  g->AddItem(&Price, foBetween, VarArrayOf({1, 2}), "1;2");
  g->AddItem(&When, foToday, Null(), "");
  // The sample tree has a text condition, a negated group, a value pair and a null value. The
  // callback renders both texts as well, so whatever tree a read leaves behind must also be
  // printable.
  mutation::RunStream(Bytes(Criteria), [&](TStream* s) {
    Criteria->ReadData(s);
    (void)Criteria->GetFilterText();
    (void)Criteria->GetFilterCaption();
  });
}

namespace {

// A condition of a criteria whose text goes to a query: null tests in SQL form.
class QueryCondition : public TestCondition {
  RTL_CLASS(QueryCondition, TestCondition)
public:
  using TestCondition::TestCondition;
  // The base class picks the operator class from kind and value together: foEqual with a null
  // value already yields the class of foNull. Comparing the class rather than the kind therefore
  // catches these cases too, and other classes pass through unchanged.
  TcxFilterOperatorClass GetOperatorClass() override {
    TcxFilterOperatorClass c = TestCondition::GetOperatorClass();
    if (c == FilterOperatorClass(foNull)) return FilterSQLNullOperatorClass();
    if (c == FilterOperatorClass(foNotNull)) return FilterSQLNotNullOperatorClass();
    return c;
  }
};
RTL_DEFINE_CLASS(QueryCondition)

class QueryCriteria : public TestCriteria {
  RTL_CLASS(QueryCriteria, TestCriteria)
public:
  TcxFilterCriteriaItem* CreateItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                    TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                    const String& ADisplayValue) override {
    return New<QueryCondition>(AParent, AItemLink, AOperatorKind, AValue, ADisplayValue);
  }
};
RTL_DEFINE_CLASS(QueryCriteria)

}  // namespace

TEST(FilterSQLNullOperators, QueryFormSaysIsAndIsNotAndEvaluatesAsNullTests) {
  TestColumn custno{1, "CUSTNO", "Клиент"};
  QueryCriteria* c = New<QueryCriteria>();
  c->Columns = {&custno};
  // Record 0 holds null and record 1 holds 7, so a null test and its negation each accept exactly
  // one of them.
  c->Records = {{{1, Null()}}, {{1, 7}}};
  c->AddItem(nullptr, &custno, foEqual, Null(), "");
  EXPECT_EQ(c->GetFilterText(), "(CUSTNO IS NULL)");
  EXPECT_TRUE(c->EvaluateRecord(0));
  EXPECT_FALSE(c->EvaluateRecord(1));
  c->Clear();
  // foNotLike with a null value also ends up as the "not null" class, like foNotEqual would in a
  // plain condition.
  c->AddItem(nullptr, &custno, foNotLike, Null(), "");
  EXPECT_EQ(c->GetFilterText(), "(CUSTNO IS NOT NULL)");
  // The caption takes over the SQL sign but shows the null value by its display word.
  EXPECT_EQ(c->GetFilterCaption(), "(Клиент IS NOT пусто)");
  EXPECT_FALSE(c->EvaluateRecord(0));
  EXPECT_TRUE(c->EvaluateRecord(1));
  c->Clear();
  c->AddItem(nullptr, &custno, foEqual, 7, "7");
  // A condition with a real value keeps the ordinary operator and text.
  EXPECT_EQ(c->GetFilterText(), "(CUSTNO = 7)");
  c->Free();
}
