// Summaries: footer values and texts over the filtered records, group values and group texts, selected
// records only, Null handling, and the events through which an application takes part.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "DataControllerSupport.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace summary_tests {

enum { kGroup, kInt, kFloat, kDate };

struct Summaries : RecordingController {
  TFormatSettings Saved = FormatSettings();
  Summaries() {
    TFormatSettings fs = Saved;
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    fs.ShortDateFormat = "dd.mm.yyyy";
    fs.DateSeparator = '.';
    SetFormatSettings(fs);
    AddItems({TcxStringValueType::StaticClass(), TcxIntegerValueType::StaticClass(), TcxFloatValueType::StaticClass(),
              TcxDateTimeValueType::StaticClass()});
    Fill({{"a", 10, 1.5, D(2026, 1, 1)},
          {"b", Null(), 2.25, D(2026, 1, 3)},
          {"a", 20, Null(), Null()},
          {"b", 4, -8.0, D(2026, 1, 5)},
          {"a", Null(), 0.5, D(2026, 1, 2)}});
  }
  ~Summaries() override { SetFormatSettings(Saved); }
  static Variant D(int y, int m, int d) { return VarFromDateTime(EncodeDate(uint16_t(y), uint16_t(m), uint16_t(d))); }
  TcxDataSummary* S() const { return DC->Summary(); }
  TcxDataSummaryItem* Footer(int32_t AItem, TcxSummaryKind AKind, const String& AFormat = String()) {
    return S()->FooterSummaryItems()->Add(AItem < 0 ? nullptr : DC->GetItem(AItem), spFooter, AKind, AFormat);
  }
  std::vector<std::string> FooterTexts() {
    std::vector<std::string> r;
    for (int32_t i = 0; i < S()->FooterSummaryItems()->Count(); ++i) r.push_back(S()->GetFooterSummaryText(i));
    return r;
  }
};

}  // namespace summary_tests

using namespace summary_tests;

TEST_F(Summaries, FooterKindsOverIntegersFloatsDatesAndNulls) {
  struct Case {
    int Item;
    TcxSummaryKind Kind;
    bool NullIgnore;
    const char* Text;
  } cases[] = {
      {kInt, skSum, false, "34.00"},        {kInt, skMin, false, "MIN=4.00"},     {kInt, skMax, false, "MAX=20.00"},
      {kInt, skCount, false, "5"},          {kInt, skCount, true, "3"},
      // The average counts Nulls in the divisor unless told to ignore them.
      {kInt, skAverage, false, "AVG=6.80"}, {kInt, skAverage, true, "AVG=11.33"},
      {kFloat, skSum, false, "-3.75"},      {kFloat, skMin, false, "MIN=-8.00"},  {kFloat, skAverage, true, "AVG=-0.94"},
      {kDate, skMin, false, "MIN=01.01.2026"}, {kDate, skMax, false, "MAX=05.01.2026"},
      {kDate, skAverage, true, "AVG=02.01.2026 18:00:00"},
      {kInt, skNone, false, "34"},  // no kind: the value as text... of nothing calculated
  };
  for (const Case& c : cases) {
    S()->BeginUpdate();
    S()->FooterSummaryItems()->Clear();
    S()->SetOptions(c.NullIgnore ? TcxSummaryOptions{soNullIgnore} : TcxSummaryOptions{});
    Footer(c.Item, c.Kind);
    S()->EndUpdate();
    if (c.Kind == skNone) {
      EXPECT_TRUE(VarIsEmpty(S()->GetFooterSummaryValue(0)) || VarIsNull(S()->GetFooterSummaryValue(0)));
      continue;
    }
    EXPECT_EQ(S()->GetFooterSummaryText(0), c.Text) << "item " << c.Item << " kind " << int(c.Kind);
  }
}

TEST_F(Summaries, NoRecordsNullFirstValueAndItemsWithoutField) {
  Footer(kInt, skSum);
  Footer(kInt, skCount);
  Footer(kFloat, skAverage, "0.0");
  Footer(-1, skCount);  // no field: never calculated
  DC->Filter()->AddItem(nullptr, DC->GetItem(kGroup), foEqual, "none", "none");
  DC->Filter()->SetActive(true);
  EXPECT_TRUE(VarIsNull(S()->GetFooterSummaryValue(0)));
  EXPECT_EQ(S()->GetFooterSummaryValue(1), Variant(0));
  EXPECT_TRUE(VarIsNull(S()->GetFooterSummaryValue(2)));
  EXPECT_TRUE(VarIsEmpty(S()->GetFooterSummaryValue(3)));
  EXPECT_EQ(FooterTexts(), (std::vector<std::string>{"", "0", "", "0"}));  // a count shows its Empty as 0
  EXPECT_TRUE(VarIsNull(S()->GetFooterSummaryValue(9)));
  // A sum whose first value is Null starts from 0.
  DC->Filter()->Clear();
  DC->Filter()->AddItem(nullptr, DC->GetItem(kGroup), foEqual, "b", "b");
  EXPECT_EQ(S()->GetFooterSummaryValue(0), Variant(4));
  EXPECT_EQ(FooterTexts(), (std::vector<std::string>{"4.00", "2", "-2.9", "0"}));
}

TEST_F(Summaries, GroupTextsWithDefaultAndCustomItems) {
  TcxDataGroupSummaryItems* items = S()->DefaultGroupSummaryItems();
  items->Add(DC->GetItem(kInt), spGroup, skSum);
  items->Add(nullptr, spGroup, skCount);
  items->Add(DC->GetItem(kFloat), spFooter, skMax);
  DC->Groups()->ChangeGrouping(kGroup, 0);
  DC->Groups()->FullExpand();
  ASSERT_EQ(DC->GetRowCount(), 7);
  EXPECT_EQ(S()->GetGroupSummaryText(0), "(SUM=30.00, COUNT=3)");
  EXPECT_EQ(S()->GetGroupSummaryText(1), "");  // a data row
  EXPECT_EQ(S()->GetGroupSummaryText(4), "(SUM=4.00, COUNT=2)");
  EXPECT_EQ(S()->GetGroupFooterItemIndex(0, DC->GetItem(kFloat)), 2);
  EXPECT_EQ(S()->GetGroupFooterSummaryText(5, 0, 2), "MAX=2.25");
  EXPECT_EQ(S()->GetGroupFooterSummaryText(5, 0, 7), "");

  // A leading empty piece leaves no separator; texts around the pieces are the collection's.
  items->SetSeparator(";");
  items->SetBeginText("[");
  items->SetEndText("");
  items->Items(0)->SetItemLink(DC->GetItem(kDate));
  items->Items(0)->SetKind(skMin);
  EXPECT_EQ(S()->GetGroupSummaryText(0), "[MIN=01.01.2026; COUNT=3");

  // A summary group for the grouping item replaces the default items.
  TcxDataSummaryGroup* group = S()->SummaryGroups()->Add();
  group->Links()->Add()->SetItemLink(DC->GetItem(kGroup));
  group->SummaryItems()->Add(DC->GetItem(kFloat), spGroup, skAverage, "avg 0.000");
  EXPECT_EQ(S()->GetGroupSummaryItems(0), group->SummaryItems());
  EXPECT_EQ(S()->GetGroupSummaryText(0), "(avg 0.667)");  // 2 / 3: the Null counts
  EXPECT_EQ(S()->GetGroupSummaryItems(1), nullptr);
}

TEST_F(Summaries, SelectedRecordsOnly) {
  Footer(kInt, skSum);
  Footer(kInt, skCount);
  S()->SetOptions({soSelectedRecords});
  DC->ChangeFocusedRowIndex(3);
  EXPECT_EQ(FooterTexts(), (std::vector<std::string>{"4.00", "1"}));  // single selection: the focused record
  DC->ChangeFocusedRowIndex(0);
  EXPECT_EQ(FooterTexts(), (std::vector<std::string>{"10.00", "1"}));
  DC->ChangeMultiSelect(true);
  DC->SelectRows(0, 2);
  EXPECT_EQ(FooterTexts(), (std::vector<std::string>{"30.00", "3"}));
  S()->SetOptions({});
  EXPECT_EQ(FooterTexts(), (std::vector<std::string>{"34.00", "5"}));
}

TEST_F(Summaries, EventsAndPerItemAccess) {
  S()->FooterSummaryItems()->OnSummary = [](TcxDataSummaryItems*, const TcxSummaryEventArguments& args,
                                            TcxSummaryEventOutArguments& out) {
    if (args.RecordIndex == 0) out.Done = true;  // the handler counts record 0 itself: not at all
    if (VarIsNull(out.Value)) out.Value = 100;
  };
  Footer(kInt, skSum);
  EXPECT_EQ(S()->GetFooterSummaryText(0), "224.00");
  S()->FooterSummaryItems()->Items(0)->OnGetText = [](TcxDataSummaryItem*, const Variant&, bool AIsFooter, String& AText) {
    AText = (AIsFooter ? "F:" : "G:") + AText;
  };
  EXPECT_EQ(S()->GetFooterSummaryText(0), "F:224.00");
  int after = 0;
  S()->OnAfterSummary = [&](TcxDataSummary*) { ++after; };
  DC->SetValue(3, kInt, 5);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(S()->GetFooterSummaryText(0), "F:225.00");

  TcxDataSummaryItems* footer = S()->FooterSummaryItems();
  footer->SetItemKind(kFloat, spFooter, skMax);
  EXPECT_EQ(footer->Count(), 2);
  EXPECT_EQ(footer->GetItemKind(kFloat, spFooter), skMax);
  EXPECT_EQ(S()->GetFooterSummaryText(1), "MAX=100.00");  // the handler turns the Null of record 2 into 100
  footer->SetItemKind(kFloat, spFooter, skNone);  // empty again: the item goes
  EXPECT_EQ(footer->Count(), 1);
  EXPECT_THROW(footer->GetItemKind(9, spFooter), EcxInvalidDataControllerOperation);
  // Removing the item's field leaves the summary item without field.
  DC->RemoveItem(DC->GetItem(kInt));
  EXPECT_EQ(footer->Items(0)->Field(), nullptr);
  EXPECT_TRUE(VarIsEmpty(S()->GetFooterSummaryValue(0)));
}

// Footer and group summaries over stored numbers and dates are accumulated from the cells; with a
// handler attached to the collection (which takes nothing over) every value goes through the variant
// path. Both must give the same values of the same types, for every kind, with and without Null
// ignoring, over Nulls first, inside and throughout, records without a buffer, Integer sums that leave
// the Integer range, NaN, and overflows (which both report).
namespace summary_tests {

struct TypedSummaries : RecordingController {
  enum { kKey, kInteger, kLarge, kFloat, kMoney, kDate };
  TypedSummaries() {
    AddItems({TcxIntegerValueType::StaticClass(), TcxIntegerValueType::StaticClass(), TcxLargeIntValueType::StaticClass(),
              TcxFloatValueType::StaticClass(), TcxCurrencyValueType::StaticClass(), TcxDateTimeValueType::StaticClass()});
  }
  // Every kind and option over one item, footer and groups by kKey; the values as text with their type.
  std::vector<std::string> Results(int32_t AItem, bool AByVariants) {
    std::vector<std::string> r;
    TcxDataSummary* s = DC->Summary();
    for (const bool nullIgnore : {false, true}) {
      s->BeginUpdate();
      s->FooterSummaryItems()->Clear();
      s->DefaultGroupSummaryItems()->Clear();
      s->SetOptions(nullIgnore ? TcxSummaryOptions{soNullIgnore} : TcxSummaryOptions{});
      for (TcxSummaryKind k : {skSum, skMin, skMax, skCount, skAverage}) {
        s->FooterSummaryItems()->Add(DC->GetItem(AItem), spFooter, k);
        s->DefaultGroupSummaryItems()->Add(DC->GetItem(AItem), spGroup, k);
      }
      if (AByVariants) {
        s->FooterSummaryItems()->OnSummary = [](TcxDataSummaryItems*, const TcxSummaryEventArguments&,
                                                 TcxSummaryEventOutArguments&) {};
        s->DefaultGroupSummaryItems()->OnSummary = s->FooterSummaryItems()->OnSummary;
      } else {
        s->FooterSummaryItems()->OnSummary = {};
        s->DefaultGroupSummaryItems()->OnSummary = {};
      }
      auto text = [](const Variant& v) {
        if (VarIsNull(v)) return std::string("Null");
        if (VarIsEmpty(v)) return std::string("Empty");
        return std::to_string(VarType(v)) + ":" + VarToStr(v);
      };
      try {
        s->EndUpdate();
        for (int32_t i = 0; i < s->FooterSummaryItems()->Count(); ++i) r.push_back(text(s->GetFooterSummaryValue(i)));
        TcxDataGroups* groups = DC->DataControllerInfo()->DataGroups();
        for (int32_t g = 0; g < groups->Count(); ++g)
          for (const Variant& v : groups->Items(g).SummaryValues) r.push_back(text(v));
      } catch (const EVariantError& e) {
        r.push_back("error " + e.Message());
      }
    }
    s->BeginUpdate();
    s->FooterSummaryItems()->Clear();
    s->DefaultGroupSummaryItems()->Clear();
    s->EndUpdate();
    return r;
  }
};

}  // namespace summary_tests

TEST_F(TypedSummaries, AgreeWithTheVariantPathOverEveryTypeKindAndNullPattern) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Variant N = Null();
  struct Column {
    int32_t Item;
    std::vector<Variant> Values;
  };
  const Column columns[] = {
      {kInteger, {N, 5, INT32_MAX, 7, N, -3, INT32_MIN, INT32_MIN, 1}},  // Null first; leaves the Integer range
      {kInteger, {4, N, -9, 12, N, N, 0, 2, 3}},
      {kInteger, {N, N, N, N, N, N, N, N, N}},
      {kLarge, {int64_t(1) << 40, N, -(int64_t(1) << 41), 3, 5, N, 8, 9, 10}},
      {kLarge, {INT64_MAX, 1, N, 2, 3, 4, 5, 6, 7}},  // the sum overflows: both report it
      {kFloat, {1.5, N, -0.0, 2.25, nan, 1e300, -1e300, N, 0.1}},
      {kFloat, {N, 0.5, 0.25, N, 3.0, 2.0, 1.0, 0.125, N}},
      {kMoney, {Variant(Currency::FromDouble(12.34)), N, Variant(Currency::FromDouble(-5.5)),
                Variant(Currency::FromDouble(100)), N, Variant(Currency::FromDouble(0.0001)),
                Variant(Currency::FromDouble(7)), Variant(Currency::FromDouble(8)), Variant(Currency::FromDouble(9))}},
      {kDate, {VarFromDateTime(45000.25), N, VarFromDateTime(45001.5), VarFromDateTime(1.75), N,
               VarFromDateTime(-2.5), VarFromDateTime(45002), VarFromDateTime(0.5), VarFromDateTime(7)}},
      {kDate, {N, VarFromDateTime(3), N, VarFromDateTime(1), VarFromDateTime(2), N, N, N, N}},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.Item);
    DC->BeginUpdate();
    DC->SetRecordCount(0);
    DC->SetRecordCount(static_cast<int32_t>(c.Values.size()) + 1);  // the last record never gets a buffer
    for (int32_t r = 0; r < static_cast<int32_t>(c.Values.size()); ++r) {
      DC->SetValue(r, kKey, r % 3);
      DC->SetValue(r, c.Item, c.Values[static_cast<size_t>(r)]);
    }
    DC->EndUpdate();
    DC->Groups()->ChangeGrouping(kKey, 0);
    const std::vector<std::string> typed = Results(c.Item, false);
    EXPECT_EQ(typed, Results(c.Item, true));
    DC->Groups()->ClearGrouping();
    EXPECT_EQ(Results(c.Item, false), Results(c.Item, true));
  }
}

// Many records, taken a batch at a time: every item still takes them in their order, an item that hands
// over to the variant path in the middle of a batch (a Null before the first value, an overflow) goes on
// from the record it refused, and the values and their types agree with the variant path's, over the
// footer and over groups whose ranges start and end inside batches.
TEST_F(TypedSummaries, ManyRecordsAcrossBatchesAgreeWithTheVariantPath) {
  const int32_t kCount = 1300;
  struct Column {
    int32_t Item;
    std::function<Variant(int32_t)> Value;
  };
  const Column columns[] = {
      {kInteger, [](int32_t r) { return r % 97 == 5 ? Variant(Null()) : Variant(INT32_MAX - r * 7919); }},
      {kInteger, [](int32_t r) { return r < 300 ? Variant(Null()) : Variant(r % 11 - 5); }},  // Null before the first
      {kLarge, [](int32_t r) { return r == 700 ? Variant(INT64_MAX) : Variant(int64_t(r) * 3); }},  // overflows
      {kFloat, [](int32_t r) { return r % 13 == 0 ? Variant(Null()) : Variant(1.0 / (r + 1)); }},
      {kDate, [](int32_t r) { return r % 7 == 0 ? Variant(Null()) : VarFromDateTime(45000 + r * 0.25); }},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.Item);
    DC->BeginUpdate();
    DC->SetRecordCount(0);
    DC->SetRecordCount(kCount);
    for (int32_t r = 0; r < kCount; ++r) {
      DC->SetValue(r, kKey, (r / 37) % 5);
      DC->SetValue(r, c.Item, c.Value(r));
    }
    DC->EndUpdate();
    EXPECT_EQ(Results(c.Item, false), Results(c.Item, true));
    DC->Groups()->ChangeGrouping(kKey, 0);
    EXPECT_EQ(Results(c.Item, false), Results(c.Item, true));
    DC->Groups()->ClearGrouping();
  }
}
