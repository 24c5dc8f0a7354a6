// The controller's filter: conditions on its fields narrowing the row view, the incremental filter, the
// value lists of the filter drop-downs, and the criteria's streams (binary, the "Criteria" property of
// the component stream) with damaged input.
#include <gtest/gtest.h>

#include <algorithm>

#include "DataControllerSupport.h"
#include "MutationLoop.h"
#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "ui/data/cxLike.h"

#include <limits>
#include <random>

namespace filter_tests {

// Items with captions; the filter names them by caption unless told otherwise.
class CaptionController : public TcxDataController {
  RTL_CLASS(CaptionController, TcxDataController)
public:
  using TcxDataController::TcxDataController;
  std::vector<String> Captions;
  String GetItemCaption(int32_t AItemIndex) override { return Captions.at(static_cast<size_t>(AItemIndex)); }
  String GetItemFilterName(int32_t AItemIndex) override { return AItemIndex == 0 ? "NAME" : GetItemCaption(AItemIndex); }
};
RTL_DEFINE_CLASS(CaptionController)

enum { kName, kAge, kPrice };

struct FilterController {
  CaptionController* C = New<CaptionController>(nullptr);
  std::vector<std::unique_ptr<TObject>> Cols;

  FilterController() {
    C->Captions = {"Имя", "Возраст", "Цена"};
    const TcxValueTypeClass types[] = {TcxStringValueType::StaticClass(), TcxIntegerValueType::StaticClass(),
                                       TcxFloatValueType::StaticClass()};
    for (TcxValueTypeClass t : types) {
      Cols.push_back(std::make_unique<TObject>());
      C->AddItem(Cols.back().get());
      C->ChangeValueTypeClass(static_cast<int32_t>(Cols.size()) - 1, t);
    }
    const std::vector<std::vector<Variant>> rows = {
        {"Анна", 30, 10.5}, {"борис", 25, Null()}, {"Вера", Null(), 7.0}, {"анатолий", 41, 12.0}, {Null(), 19, 3.0}};
    C->BeginUpdate();
    C->SetRecordCount(static_cast<int32_t>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) C->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), rows[r][c]);
    C->EndUpdate();
  }
  ~FilterController() { C->Free(); }

  std::vector<int32_t> Rows() const {
    std::vector<int32_t> r;
    for (int32_t i = 0; i < C->GetRowCount(); ++i) r.push_back(C->GetRowInfo(i).RecordIndex);
    return r;
  }
  TcxDataFilterCriteria* F() const { return C->Filter(); }
};

struct ControllerFilter : ::testing::Test, FilterController {};

String CriteriaBytes(TcxFilterCriteria* ACriteria) {
  TStringStream s;
  ACriteria->WriteData(&s);
  return s.DataString();
}

}  // namespace filter_tests

using namespace filter_tests;

TEST_F(ControllerFilter, ConditionsOnFieldsGiveTextsAndRows) {
  struct Case {
    int Item;
    TcxFilterOperatorKind Kind;
    Variant Value;
    const char* Display;
    TcxFilterCriteriaOptions Options;
    const char* Plain;
    const char* Caption;
    std::vector<int32_t> Rows;
  } cases[] = {
      {kAge, foGreater, 25, "25", 0, "(Возраст > 25)", "(Возраст > 25)", {0, 3}},
      {kAge, foBetween, VarArrayOf({19, 30}), "19;30", 0, "(Возраст BETWEEN 19 AND 30)", "(Возраст между 19 и 30)", {0, 1, 4}},
      {kName, foLike, "ан%", "ан%", fcoCaseInsensitive, "(NAME LIKE 'ан%')", "(Имя LIKE ан%)", {0, 3}},
      {kName, foLike, "%а%", "%а%", fcoShowOperatorDescription, "(NAME LIKE '%а%')", "(Имя содержит а)", {0, 2, 3}},
      {kName, foEqual, "O'Brien", "O'Brien", 0, "(NAME = 'O''Brien')", "(Имя = O'Brien)", {}},
      {kPrice, foEqual, Null(), "", 0, "(Цена = NULL)", "(Цена = пусто)", {1}},
      {kPrice, foNotEqual, Null(), "", fcoShowOperatorDescription, "(Цена <> NULL)", "(Цена непустой)", {0, 2, 3, 4}},
      {kAge, foInList, VarArrayOf({19, 41}), "19;41", 0, "(Возраст IN (19, 41))", "(Возраст в (19, 41))", {3, 4}},
      {kPrice, foLessEqual, 7, "7", 0, "(Цена <= 7)", "(Цена <= 7)", {2, 4}},
  };
  for (const Case& c : cases) {
    F()->BeginUpdate();
    F()->Clear();
    F()->SetOptions(c.Options);
    F()->AddItem(nullptr, C->GetItem(c.Item), c.Kind, c.Value, c.Display);  // an item object stands for its field
    F()->SetActive(true);
    F()->EndUpdate();
    EXPECT_EQ(F()->GetFilterText(), c.Plain);
    EXPECT_EQ(F()->GetFilterCaption(), c.Caption);
    EXPECT_EQ(Rows(), c.Rows) << c.Plain;
  }
  // Inactive, the same tree filters nothing.
  F()->SetActive(false);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(ControllerFilter, HandlerIncrementalFilterAndCriteriaApplyInOrder) {
  std::vector<int32_t> seenByHandler;
  C->OnFilterRecord = [&](TcxCustomDataController*, int32_t r, bool& accept) {
    seenByHandler.push_back(r);
    accept = r != 3;
  };
  C->Refresh();
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 4}));
  EXPECT_EQ(seenByHandler, (std::vector<int32_t>{4, 3, 2, 1, 0}));  // every record, from the last

  EXPECT_EQ(C->SetIncrementalFilter(kName, "А"), 0);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0}));
  EXPECT_TRUE(C->HasIncrementalFilter());
  EXPECT_FALSE(C->RefreshIncrementalFilter("А"));
  EXPECT_TRUE(C->RefreshIncrementalFilter("в"));
  EXPECT_EQ(Rows(), (std::vector<int32_t>{2}));
  EXPECT_EQ(C->SetIncrementalFilter(kName, "Ю"), -1);
  EXPECT_EQ(C->GetRowCount(), 0);
  EXPECT_THROW(C->SetIncrementalFilter(7, "x"), EcxInvalidDataControllerOperation);
  C->ResetIncrementalFilter();
  EXPECT_FALSE(C->HasIncrementalFilter());
  EXPECT_EQ(C->SetIncrementalFilter(kName, ""), 0);  // an empty text is no filter
  EXPECT_FALSE(C->HasIncrementalFilter());
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 4}));
  C->OnFilterRecord = nullptr;
  C->ResetIncrementalFilter();
  C->Refresh();

  // Setting Active to its current value does not refilter.
  F()->AddItem(nullptr, C->GetItem(kAge), foLess, 26, "26");
  int changes = 0;
  F()->OnChanged = [&](TObject*) { ++changes; };
  F()->SetActive(true);
  EXPECT_EQ(changes, 1);
  F()->SetActive(true);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 4}));
}

TEST_F(ControllerFilter, RecordBeingInsertedStaysUntilPosted) {
  F()->AddItem(nullptr, C->GetItem(kAge), foGreater, 40, "40");
  F()->SetActive(true);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{3}));
  C->Append();
  C->SetEditValue(kAge, 1, evsValue);
  C->UpdateData();
  C->Refresh();
  EXPECT_EQ(C->GetRowCount(), 2);  // the new record fails the filter but is being edited
  C->Post();
  C->Refresh();
  EXPECT_EQ(Rows(), (std::vector<int32_t>{3}));
}

// A record being edited stays in the rows whatever a refresh meanwhile finds in it, for a condition on a
// stored number too (tested straight on the cells, the record put back in its place).
TEST_F(ControllerFilter, RecordBeingEditedStaysUntilPosted) {
  F()->AddItem(nullptr, C->GetItem(kAge), foBetween, VarArrayOf({20, 35}), "20 и 35");
  F()->SetActive(true);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1}));
  C->ChangeFocusedRecordIndex(1);
  C->Edit();
  C->SetEditValue(kAge, 99, evsValue);
  C->UpdateData();
  C->Refresh();
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1}));
  C->ChangeFocusedRecordIndex(0);  // the edit goes into the record
  C->Refresh();
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0}));
}

TEST_F(ControllerFilter, RemovingAFieldRemovesItsConditions) {
  F()->AddItem(nullptr, C->GetItem(kAge), foGreater, 20, "20");
  TcxFilterCriteriaItemList* g = F()->Root()->AddItemList(fboOr);
  F()->AddItem(g, C->GetItem(kPrice), foLess, 5, "5");
  F()->AddItem(g, C->GetItem(kName), foEqual, "Вера", "Вера");
  F()->SetActive(true);
  C->RemoveItem(C->GetItem(kPrice));
  EXPECT_EQ(F()->GetFilterText(), "(Возраст > 20) AND (NAME = 'Вера')");
}

TEST_F(ControllerFilter, ValueListHasSpecialEntriesThenSortedDistinctValues) {
  C->SetValue(1, kAge, 30);  // a duplicate
  auto texts = [&](int32_t AItem) {
    TcxDataFilterValueList* list = F()->CreateValueList();
    list->Load(AItem);
    std::vector<std::string> r;
    for (int32_t i = 0; i < list->Count(); ++i) r.push_back(std::to_string(list->GetItem(i).ItemKind) + ":" + list->GetItem(i).EntryText);
    list->Free();
    return r;
  };
  EXPECT_EQ(texts(kAge), (std::vector<std::string>{"0:(Все)", "1:(Выбор...)", "2:(Пустые)", "3:(Непустые)", "5:19", "5:30",
                                                   "5:41"}));
  C->SetValue(2, kAge, 50);
  EXPECT_EQ(texts(kAge), (std::vector<std::string>{"0:(Все)", "1:(Выбор...)", "5:19", "5:30", "5:41", "5:50"}));
  F()->SetMaxValueListCount(4);
  // Values come in record order (30, 30, 50, 41, 19); the list stops growing at the limit.
  EXPECT_EQ(texts(kAge), (std::vector<std::string>{"0:(Все)", "1:(Выбор...)", "5:30", "5:50"}));
  F()->SetMaxValueListCount(0);
  // The handler may change the list.
  F()->OnGetValueList = [](TcxFilterCriteria*, int32_t, TcxDataFilterValueList* AList) { AList->Add(fviMRU, 41, "41", false); };
  EXPECT_EQ(texts(kAge), (std::vector<std::string>{"6:41", "7:", "0:(Все)", "1:(Выбор...)", "5:19", "5:30", "5:41", "5:50"}));
}

TEST_F(ControllerFilter, ValueListKeepsOneEntryPerValueAsTheFilterComparesThem) {
  const char* names[] = {"Bob", "bob", "Bob", "Ann", "bob"};
  for (int32_t r = 0; r < 5 && r < C->GetRecordCount(); ++r) C->SetValue(r, kName, String(names[r]));
  auto values = [&] {
    TcxDataFilterValueList* list = F()->CreateValueList();
    list->Load(kName);
    std::vector<std::string> r;
    for (int32_t i = 0; i < list->Count(); ++i)
      if (list->GetItem(i).ItemKind == fviValue) r.push_back(list->GetItem(i).EntryText);
    list->Free();
    std::sort(r.begin(), r.end());
    return r;
  };
  ASSERT_GE(C->GetRecordCount(), 5);
  EXPECT_EQ(values(), (std::vector<std::string>{"Ann", "Bob", "bob"}));
  // Ignoring case, "bob" is "Bob" met before: the first one met stays.
  F()->SetOptions(fcoCaseInsensitive);
  EXPECT_EQ(values(), (std::vector<std::string>{"Ann", "Bob"}));
}

TEST_F(ControllerFilter, ValueListPreselectsTheEntryOfACondition) {
  TcxDataFilterValueList* list = F()->CreateValueList();
  list->Load(kAge);
  auto* eq = F()->AddItem(nullptr, C->GetItem(kAge), foEqual, 25, "25");
  auto* blank = F()->AddItem(nullptr, C->GetItem(kAge), foEqual, Null(), "");
  auto* nonBlank = F()->AddItem(nullptr, C->GetItem(kAge), foNotEqual, Null(), "");
  auto* gt = F()->AddItem(nullptr, C->GetItem(kAge), foGreater, 25, "25");
  auto* missing = F()->AddItem(nullptr, C->GetItem(kAge), foEqual, 99, "99");
  EXPECT_EQ(list->GetIndexByCriteriaItem(nullptr), -1);
  EXPECT_EQ(list->GetItem(list->GetIndexByCriteriaItem(eq)).EntryText, "25");
  EXPECT_EQ(list->GetIndexByCriteriaItem(blank), list->IndexOfKind(fviBlanks));
  EXPECT_EQ(list->GetIndexByCriteriaItem(nonBlank), list->IndexOfKind(fviNonBlanks));
  EXPECT_EQ(list->GetIndexByCriteriaItem(gt), list->IndexOfKind(fviCustom));
  EXPECT_EQ(list->GetIndexByCriteriaItem(missing), list->IndexOfKind(fviAll));
  list->Free();
}

TEST_F(ControllerFilter, BinaryStreamRoundTripMapsFieldsByItemId) {
  F()->Root()->SetBoolOperatorKind(fboOr);
  F()->AddItem(nullptr, C->GetItem(kName), foLike, "O'B%", "O'B%");
  TcxFilterCriteriaItemList* g = F()->Root()->AddItemList(fboNotAnd);
  F()->AddItem(g, C->GetItem(kAge), foBetween, VarArrayOf({20, 40}), "20;40");
  F()->AddItem(g, C->GetItem(kPrice), foInList, VarArrayOf({1.5, Null()}), "1,5;");
  const String bytes = CriteriaBytes(F());
  const String plain = F()->GetFilterText(), caption = F()->GetFilterCaption();

  // Another controller with the same items in the same order reads the same tree.
  FilterController other;
  TStringStream in(bytes);
  other.F()->ReadData(&in);
  EXPECT_EQ(other.F()->GetFilterText(), plain);
  EXPECT_EQ(other.F()->GetFilterCaption(), caption);
  EXPECT_EQ(CriteriaBytes(other.F()), bytes);
  EXPECT_EQ(static_cast<TcxDataFilterCriteriaItem*>(other.F()->Root()->Items(0))->Field(), other.C->Fields(kName));

  // The old format: a count without the marker, under an AND root.
  TStringStream old;
  StreamWriteInt32(&old, 1);
  StreamWriteBoolean(&old, false);
  StreamWriteByte(&old, foGreaterEqual);
  StreamWriteAnsiString(&old, "30");
  StreamWriteInt32(&old, kAge);
  StreamWriteVariant(&old, 30);
  old.SetPosition(0);
  other.F()->ReadData(&old);
  EXPECT_EQ(other.F()->GetFilterText(), "(Возраст >= 30)");
}

TEST_F(ControllerFilter, ComponentStreamCarriesPropertiesAndTheCriteriaProperty) {
  F()->SetOptions(fcoCaseInsensitive | fcoSoftNull);
  F()->SetPercentWildcard('*');
  F()->SetMaxValueListCount(12);
  F()->AddItem(nullptr, C->GetItem(kAge), foLess, 26, "26");
  F()->AddItem(nullptr, C->GetItem(kName), foLike, "Б*", "Б*");
  F()->SetActive(true);
  TStringStream out;
  F()->SaveToStream(&out);
  const String text = ObjectBinaryToText(out.DataString());
  EXPECT_NE(text.find("Filter.Active = True"), String::npos) << text;
  EXPECT_NE(text.find("Filter.Options = [fcoCaseInsensitive, fcoSoftNull]"), String::npos) << text;
  EXPECT_NE(text.find("Filter.PercentWildcard = '*'"), String::npos) << text;
  EXPECT_NE(text.find("Filter.MaxValueListCount = 12"), String::npos) << text;
  EXPECT_NE(text.find("Filter.Criteria = {"), String::npos) << text;
  EXPECT_EQ(text.find("UnderscoreWildcard"), String::npos) << "defaults are not written";

  FilterController other;
  TStringStream in(out.DataString());
  other.F()->LoadFromStream(&in);
  EXPECT_TRUE(other.F()->Active());
  EXPECT_EQ(other.F()->Options(), fcoCaseInsensitive | fcoSoftNull);
  EXPECT_EQ(other.F()->PercentWildcard(), '*');
  EXPECT_EQ(other.F()->MaxValueListCount(), 12);
  EXPECT_EQ(other.F()->GetFilterText(), F()->GetFilterText());
  EXPECT_EQ(other.Rows(), (std::vector<int32_t>{1}));

  // An empty AND root writes no "Criteria"; reading it leaves the tree alone.
  F()->Clear();
  TStringStream empty;
  F()->SaveToStream(&empty);
  EXPECT_EQ(ObjectBinaryToText(empty.DataString()).find("Criteria"), String::npos);
}

TEST_F(ControllerFilter, DamagedComponentAndBinaryStreamsAreRefusedCleanly) {
  F()->SetOptions(fcoCaseInsensitive);
  F()->AddItem(nullptr, C->GetItem(kAge), foBetween, VarArrayOf({1, 2}), "1;2");
  TcxFilterCriteriaItemList* g = F()->Root()->AddItemList(fboNotOr);
  F()->AddItem(g, C->GetItem(kName), foLike, "Ж%", "Ж%");
  F()->AddItem(g, C->GetItem(kPrice), foEqual, Null(), "");
  F()->SetActive(true);
  const std::string component = mutation::Saved([&](TStream* s) { F()->SaveToStream(s); });
  const std::string binary = mutation::Saved([&](TStream* s) { F()->WriteData(s); });
  FilterController other;
  mutation::Limits limits;
  limits.Inputs = 1500;
  mutation::Run(component, [&](const std::string& bytes) {
    TStringStream s(bytes);
    other.F()->LoadFromStream(&s);
    (void)other.F()->GetFilterText();
    (void)other.Rows();
  }, limits);
  mutation::Run(binary, [&](const std::string& bytes) {
    TStringStream s(bytes);
    other.F()->ReadData(&s);
    (void)other.F()->GetFilterCaption();
    (void)other.Rows();
  }, limits);
}

namespace filter_tests {

// The LIKE rules character by character, as plainly as they can be said: a multiple wildcard takes any
// run of characters (none included), a single one exactly one character.
bool ReferenceLike(const std::u32string& t, size_t ti, const std::u32string& p, size_t pi) {
  if (pi == p.size()) return ti == t.size();
  if (p[pi] == U'%') {
    for (size_t k = ti; k <= t.size(); ++k)
      if (ReferenceLike(t, k, p, pi + 1)) return true;
    return false;
  }
  if (ti == t.size()) return false;
  return (p[pi] == U'_' || p[pi] == t[ti]) && ReferenceLike(t, ti + 1, p, pi + 1);
}

}  // namespace filter_tests

TEST(LikePattern, CompiledMatcherAgreesWithTheRulesOnSeededTexts) {
  // Cyrillic two-byte characters whose lead bytes repeat, ASCII, a three-byte character.
  const char* const pieces[] = {"к", "а", "ка", "a", "b", "€", "Ё"};
  std::mt19937 rng(20261211);
  auto text = [&](int maxLen) {
    String s;
    const int n = static_cast<int>(rng() % static_cast<unsigned>(maxLen + 1));
    for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
    return s;
  };
  for (int i = 0; i < 4000; ++i) {
    String pattern;
    const int n = static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) {
      const unsigned r = rng() % 10;
      pattern += r < 3 ? String("%") : r < 4 ? String("_") : String(pieces[rng() % std::size(pieces)]);
    }
    const String t = text(8);
    const bool expected = ReferenceLike(Utf8ToCodePoints(t), 0, Utf8ToCodePoints(pattern), 0);
    ASSERT_EQ(MatchLikePattern(t, pattern, U'%', U'_'), expected) << "text '" << t << "' pattern '" << pattern << "'";
  }
  // Malformed bytes are characters of their own on either side.
  EXPECT_TRUE(MatchLikePattern("a\xFF" "b", "a_b", U'%', U'_'));
  EXPECT_TRUE(MatchLikePattern("\xD0\xD0\xBA", "%к", U'%', U'_'));
  EXPECT_FALSE(MatchLikePattern("\xD0\xBA", "\xD0%", U'%', U'_'));
  EXPECT_TRUE(MatchLikePattern("\xD0x", "\xD0%", U'%', U'_'));
}

TEST_F(ControllerFilter, TextConditionsFollowCaseSoftNullAndWildcardChanges) {
  F()->AddItem(nullptr, C->GetItem(kName), foLike, "А%", "А%");
  F()->SetActive(true);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0}));
  F()->SetOptions(fcoCaseInsensitive);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 3}));
  F()->SetPercentWildcard('*');  // the same pattern now has no wildcard
  EXPECT_EQ(Rows(), (std::vector<int32_t>{}));
  F()->SetPercentWildcard('%');
  F()->Clear();
  F()->AddItem(nullptr, C->GetItem(kName), foNotLike, "%о%", "%о%");
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 2}));  // the Null name fails both LIKE and NOT LIKE
  C->SetValue(4, kName, "");
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 2, 4}));
  F()->SetOptions(fcoSoftNull);  // an empty text counts as Null
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 2}));
}

// Conditions on stored numbers compare the cells without a variant per record; a controller that gives
// no numbers that way (every record through its variant) must keep the same records, for every compare
// operator, every stored number type, Nulls, records without a buffer, NaN and condition values of the
// kinds compared directly and of others (which the general path takes).
namespace filter_tests {

// The records one condition on an item keeps, or the message of the error it raised.
struct KeptRecords {
  std::vector<int32_t> Records;
  std::string Error;
};

KeptRecords KeepByCondition(TcxDataController* AController, TObject* AItem, TcxFilterOperatorKind AKind,
                            const Variant& AValue) {
  KeptRecords r;
  try {
    TcxDataFilterCriteria* f = AController->Filter();
    f->BeginUpdate();
    f->Clear();
    f->AddItem(nullptr, AItem, AKind, AValue, String());
    f->SetActive(true);
    f->EndUpdate();
    r.Records = AController->DataControllerInfo()->RecordList();
  } catch (const Exception& e) {
    r.Error = e.Message();
  }
  return r;
}

class VariantOnlyController : public TcxDataController {
  RTL_CLASS(VariantOnlyController, TcxDataController)
public:
  using TcxDataController::TcxDataController;
  TcxValueDef* GetFilterNumberDef(TcxCustomDataField*) override { return nullptr; }
};
RTL_DEFINE_CLASS(VariantOnlyController)

}  // namespace filter_tests

TEST(TypedFilters, KeepTheRecordsTheVariantPathKeeps) {
  using namespace filter_tests;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Variant N = Null();
  const std::vector<std::vector<Variant>> columns = {
      {5, N, -3, INT32_MAX, 0, INT32_MIN, 7, 5},                                                      // Integer
      {int64_t(1) << 40, N, -2, 5, int64_t(-1) << 50, 0, 9, 3},                                      // LargeInt
      {1.5, N, -0.0, nan, 5.0, 1e300, -7.25, 2.0},                                                  // Float
      {Variant(Currency::FromDouble(1.5)), N, Variant(Currency::FromDouble(-3)), Variant(Currency::FromDouble(5)),
       Variant(Currency::FromDouble(0.0001)), Variant(Currency::FromDouble(2)), N, Variant(Currency::FromDouble(7))},
  };
  const TcxValueTypeClass types[] = {TcxIntegerValueType::StaticClass(), TcxLargeIntValueType::StaticClass(),
                                     TcxFloatValueType::StaticClass(), TcxCurrencyValueType::StaticClass()};
  const Variant values[] = {5, -3, 0, int64_t(1) << 40, 1.5, 2.0, nan, Variant(Currency::FromDouble(1.5)), String("5"),
                            VarFromDateTime(2.0), VarArrayOf({-3, 5}), VarArrayOf({0.5, int64_t(1) << 41}),
                            VarArrayOf({String("1"), 6}), VarArrayOf({nan, 9})};
  const TcxFilterOperatorKind kinds[] = {foEqual, foNotEqual, foLess, foLessEqual, foGreater, foGreaterEqual, foBetween,
                                         foNotBetween};
  for (size_t t = 0; t < std::size(types); ++t) {
    TObject item;
    TcxDataController* typed = New<TcxDataController>(nullptr);
    TcxDataController* general = New<VariantOnlyController>(nullptr);
    for (TcxDataController* dc : {typed, general}) {
      dc->AddItem(&item);
      dc->ChangeValueTypeClass(0, types[t]);
      dc->SetRecordCount(static_cast<int32_t>(columns[t].size()) + 1);  // the last record never gets a buffer
      for (size_t r = 0; r < columns[t].size(); ++r) dc->SetValue(static_cast<int32_t>(r), 0, columns[t][r]);
    }
    for (TcxFilterOperatorKind kind : kinds)
      for (const Variant& value : values) {
        SCOPED_TRACE(std::to_string(t) + " " + std::to_string(kind) + " " + (VarIsArray(value) ? String("array") : VarToStr(value)));
        const KeptRecords a = KeepByCondition(typed, &item, kind, value), b = KeepByCondition(general, &item, kind, value);
        EXPECT_EQ(a.Records, b.Records);
        EXPECT_EQ(a.Error, b.Error);
      }
    typed->Free();
    general->Free();
  }
}

// Several conditions: an AND of number conditions is tested straight on the cells, an OR and a mix with
// a text condition go condition by condition; each keeps what the variant path keeps.
TEST(TypedFilters, GroupsOfConditionsKeepTheSameRecords) {
  using namespace filter_tests;
  TObject number, text;
  TcxDataController* typed = New<TcxDataController>(nullptr);
  TcxDataController* general = New<VariantOnlyController>(nullptr);
  for (TcxDataController* dc : {typed, general}) {
    dc->AddItem(&number);
    dc->AddItem(&text);
    dc->ChangeValueTypeClass(0, TcxFloatValueType::StaticClass());
    dc->ChangeValueTypeClass(1, TcxStringValueType::StaticClass());
    dc->SetRecordCount(41);
    for (int32_t r = 0; r < 40; ++r) {
      dc->SetValue(r, 0, r % 7 == 3 ? Null() : Variant(r * 0.5 - 4));
      dc->SetValue(r, 1, String(r % 2 ? "odd" : "even"));
    }
  }
  for (const TcxFilterBoolOperatorKind kind : {fboAnd, fboOr, fboNotAnd, fboNotOr})
    for (const bool withText : {false, true}) {
      SCOPED_TRACE(std::to_string(kind) + (withText ? " with text" : ""));
      std::vector<int32_t> kept[2];
      int side = 0;
      for (TcxDataController* dc : {typed, general}) {
        TcxDataFilterCriteria* f = dc->Filter();
        f->BeginUpdate();
        f->Clear();
        TcxFilterCriteriaItemList* group = f->Root();
        group->SetBoolOperatorKind(kind);
        f->AddItem(group, &number, foGreaterEqual, 1, String());
        f->AddItem(group, &number, foNotBetween, VarArrayOf({3.5, 6}), String());
        if (withText) f->AddItem(group, &text, foEqual, "odd", String());
        f->SetActive(true);
        f->EndUpdate();
        kept[side++] = dc->DataControllerInfo()->RecordList();
      }
      EXPECT_EQ(kept[0], kept[1]);
      EXPECT_FALSE(kept[0].empty());
    }
  typed->Free();
  general->Free();
}

namespace value_list_tests {

// A controller whose stored texts are not looked at in place (every value comes as a variant), whose
// list may go by display text, and whose display texts may differ between records of one value.
class TextController : public TcxDataController {
  RTL_CLASS(TextController, TcxDataController)
public:
  using TcxDataController::TcxDataController;
  bool InPlace = true;
  bool ByText = false;
  bool TextPerRecord = false;
  bool GetFilterDataTextRef(int32_t ARecordIndex, TcxCustomDataField* AField, TcxTextRef& AText) override {
    return InPlace && TcxDataController::GetFilterDataTextRef(ARecordIndex, AField, AText);
  }
  TcxValueDef* GetFilterTextDef(TcxCustomDataField* AField) override {
    return InPlace ? TcxDataController::GetFilterTextDef(AField) : nullptr;
  }
  bool IsItemSortedByText(int32_t) override { return ByText; }
  String GetFilterDisplayText(int32_t ARecordIndex, int32_t AItemIndex) override {
    const String text = TcxDataController::GetFilterDisplayText(ARecordIndex, AItemIndex);
    return TextPerRecord ? text + "#" + IntToStr(ARecordIndex % 3) : text;
  }
};
RTL_DEFINE_CLASS(TextController)

// The value and blanks entries of a list (type, value, text), which it frees.
std::vector<std::string> EntriesOf(TcxFilterValueList* AList) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    const TcxFilterValueItem& e = AList->GetItem(i);
    if (e.ItemKind == fviBlanks)
      r.push_back("blanks");
    else if (e.ItemKind == fviValue)
      r.push_back(std::to_string(VarType(e.ItemValue)) + ":" + VarToStr(e.ItemValue) + ":" + e.EntryText);
  }
  AList->Free();
  return r;
}

// The list as it is built record by record: every non-null record's value offered with its own text.
std::vector<std::string> ListOfEveryRecord(TcxDataController* AController, int32_t AItem) {
  TcxDataFilterCriteria* criteria = AController->Filter();
  TcxFilterValueList* list = New<TcxFilterValueList>(criteria);
  list->SetByDisplayText(AController->IsItemSortedByText(AItem));
  list->Add(fviAll, Null(), "all", false);
  list->Add(fviCustom, Null(), "custom", false);
  bool blanks = false;
  for (int32_t r = 0; r < AController->GetRecordCount(); ++r) {
    const Variant value = AController->GetFilterDataValue(r, AController->Fields(AItem));
    if (criteria->IsNullValue(value))
      blanks = true;
    else
      list->Add(fviValue, value, AController->GetFilterDisplayText(r, AItem), false);
  }
  if (blanks) list->Add(fviBlanks, Null(), "blanks", false);
  return EntriesOf(list);
}

std::vector<std::string> LoadedList(TcxDataController* AController, int32_t AItem) {
  TcxDataFilterValueList* list = AController->Filter()->CreateValueList();
  list->Load(AItem);
  return EntriesOf(list);
}

}  // namespace value_list_tests

// The list offers each distinct value once, with the value and text of its first record, in the list's
// order, up to the limit: the same entries as offering every record's value in turn, whether texts are
// looked at in place or come as variants, the list goes by value or by display text, texts differ only
// in case, blank texts count as null, and equal values show different texts.
TEST(ValueList, DistinctValuesAreTheEntriesOfOfferingEveryRecord) {
  using namespace value_list_tests;
  std::mt19937 rng(4242);
  const char* const words[] = {"alpha", "Alpha", "ALPHA", "beta", "", "Гамма", "гамма", "delta", " ", "b"};
  const double numbers[] = {1.5, -0.0, 0.0, 2.0, 1e10, -3.25};
  TObject text, integer, floating;
  TextController* c = New<TextController>(nullptr);
  ScopeExit release([c] { c->Free(); });
  c->AddItem(&text);
  c->AddItem(&integer);
  c->AddItem(&floating);
  c->ChangeValueTypeClass(0, TcxStringValueType::StaticClass());
  c->ChangeValueTypeClass(1, TcxIntegerValueType::StaticClass());
  c->ChangeValueTypeClass(2, TcxFloatValueType::StaticClass());
  const int32_t kRecords = 400;
  c->BeginUpdate();
  c->SetRecordCount(kRecords + 1);  // the last record never gets a buffer
  for (int32_t r = 0; r < kRecords; ++r) {
    const bool null = rng() % 9 == 0;
    c->SetValue(r, 0, null ? Null() : Variant(String(words[rng() % std::size(words)])));
    c->SetValue(r, 1, rng() % 11 == 0 ? Null() : Variant(static_cast<int32_t>(rng() % 40) - 20));
    c->SetValue(r, 2, rng() % 7 == 0 ? Null() : Variant(numbers[rng() % std::size(numbers)]));
  }
  c->EndUpdate();
  const TcxFilterCriteriaOptions options[] = {0, fcoCaseInsensitive, fcoSoftNull, fcoCaseInsensitive | fcoSoftNull};
  for (int32_t item = 0; item < 3; ++item)
    for (const bool inPlace : {true, false})
      for (const bool byText : {false, true})
        for (const bool perRecord : {false, true})
          for (const TcxFilterCriteriaOptions o : options)
            for (const int32_t limit : {0, 5}) {
              SCOPED_TRACE(std::to_string(item) + " " + std::to_string(inPlace) + std::to_string(byText) +
                           std::to_string(perRecord) + " " + std::to_string(o) + " " + std::to_string(limit));
              c->InPlace = inPlace;
              c->ByText = byText;
              c->TextPerRecord = perRecord;
              c->Filter()->SetOptions(o);
              c->Filter()->SetMaxValueListCount(limit);
              const std::vector<std::string> loaded = LoadedList(c, item);
              EXPECT_EQ(loaded, ListOfEveryRecord(c, item));
              if (limit == 0 && !perRecord) {
                EXPECT_GE(loaded.size(), 4u);
              }
            }
}

// An equal condition on a text field read in place keeps the records that the same condition on the
// records' variants keeps: texts equal byte for byte, differing in case (with and without
// case-insensitive filtering), non-ASCII letters, blanks under soft null, and values that are not text.
TEST(TextFilters, EqualInPlaceKeepsTheRecordsTheVariantPathKeeps) {
  using namespace value_list_tests;
  const Variant texts[] = {String("City 7"), String("city 7"), String("CITY 7"), String("Гамма"), String("гамма"),
                           String(""),       Null(),           String("12"),     String("12.0"),  String("City 70")};
  const Variant values[] = {String("City 7"), String("city 7"), String("ГАММА"), String("гамма"), String(""),
                            String("12"),     12,               12.0,             String("City")};
  const TcxFilterCriteriaOptions options[] = {0, fcoCaseInsensitive, fcoSoftNull, fcoSoftCompare};
  TObject item;
  TextController* inPlace = New<TextController>(nullptr);
  TextController* variants = New<TextController>(nullptr);
  ScopeExit release([&] {
    inPlace->Free();
    variants->Free();
  });
  variants->InPlace = false;
  for (TextController* c : {inPlace, variants}) {
    c->AddItem(&item);
    c->ChangeValueTypeClass(0, TcxStringValueType::StaticClass());
    c->SetRecordCount(static_cast<int32_t>(std::size(texts)));
    for (size_t r = 0; r < std::size(texts); ++r) c->SetValue(static_cast<int32_t>(r), 0, texts[r]);
  }
  for (const TcxFilterCriteriaOptions o : options)
    for (const Variant& value : values) {
      SCOPED_TRACE(std::to_string(o) + " " + VarToStr(value).c_str());
      inPlace->Filter()->SetOptions(o);
      variants->Filter()->SetOptions(o);
      const KeptRecords a = KeepByCondition(inPlace, &item, foEqual, value);
      const KeptRecords b = KeepByCondition(variants, &item, foEqual, value);
      EXPECT_EQ(a.Records, b.Records);
      EXPECT_EQ(a.Error, b.Error);
      if (o == 0 && VarToStr(value) == "City 7") {
        EXPECT_EQ(a.Records, (std::vector<int32_t>{0}));
      }
    }
}

// LIKE and NOT LIKE on a text field tested straight on the records' cells keep the records the same
// conditions on the records' variants keep: seeded texts of Cyrillic and Latin syllables in both cases,
// empty and Null texts, a record without a buffer, patterns with leading, inner and trailing wildcards
// and single-character ones, under every option; alone, and ANDed with a number condition.
TEST(TextFilters, LikeInPlaceKeepsTheRecordsTheVariantPathKeeps) {
  using namespace value_list_tests;
  std::mt19937 rng(20261212);
  const char* const syllables[] = {"ка", "Ка", "КА", "ро", "ов", "an", "AN", "ёж", "Ёж", "x ", "_", "%"};
  TObject text, number;
  TextController* inPlace = New<TextController>(nullptr);
  TextController* variants = New<TextController>(nullptr);
  ScopeExit release([&] {
    inPlace->Free();
    variants->Free();
  });
  variants->InPlace = false;
  const int32_t kRecords = 300;
  std::vector<Variant> texts;
  for (int32_t r = 0; r < kRecords; ++r) {
    if (rng() % 13 == 0) {
      texts.push_back(Null());
      continue;
    }
    String s;
    for (uint32_t k = rng() % 6; k > 0; --k) s += syllables[rng() % std::size(syllables)];
    texts.push_back(s);
  }
  for (TextController* c : {inPlace, variants}) {
    c->AddItem(&text);
    c->AddItem(&number);
    c->ChangeValueTypeClass(0, TcxStringValueType::StaticClass());
    c->ChangeValueTypeClass(1, TcxIntegerValueType::StaticClass());
    c->SetRecordCount(kRecords + 1);  // the last record never gets a buffer
    for (int32_t r = 0; r < kRecords; ++r) {
      c->SetValue(r, 0, texts[static_cast<size_t>(r)]);
      c->SetValue(r, 1, r % 5);
    }
  }
  const char* const patterns[] = {"%ка%", "Ка%", "%ов", "_а%", "%", "", "%ё%", "КА", "%а_", "%\\_%", "x%an"};
  const TcxFilterCriteriaOptions options[] = {0, fcoCaseInsensitive, fcoSoftNull, fcoCaseInsensitive | fcoSoftNull};
  int kept = 0;
  for (const TcxFilterCriteriaOptions o : options)
    for (const char* pattern : patterns)
      for (const TcxFilterOperatorKind kind : {foLike, foNotLike})
        for (const bool withNumber : {false, true}) {
          SCOPED_TRACE(std::to_string(o) + " " + pattern + " " + std::to_string(kind) + (withNumber ? " and number" : ""));
          std::vector<int32_t> result[2];
          int side = 0;
          for (TextController* c : {inPlace, variants}) {
            TcxDataFilterCriteria* f = c->Filter();
            f->BeginUpdate();
            f->Clear();
            f->SetOptions(o);
            f->AddItem(nullptr, &text, kind, String(pattern), String());
            if (withNumber) f->AddItem(nullptr, &number, foGreater, 1, String());
            f->SetActive(true);
            f->EndUpdate();
            result[side++] = c->DataControllerInfo()->RecordList();
          }
          EXPECT_EQ(result[0], result[1]);
          kept += static_cast<int>(result[0].size());
        }
  EXPECT_GT(kept, 1000) << "the patterns keep records";
}
