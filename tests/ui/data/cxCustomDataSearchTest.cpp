// Search and locate: the incremental search (wrap once, keep the current match, next and previous
// without wrap), the prefix and whole-text scans of lookup editors, and locating a record by key values.
#include <gtest/gtest.h>

#include <random>

#include "DataControllerSupport.h"
#include "rtl/Utf8.h"

namespace search_tests {

enum { kText, kKey };

struct Search : RecordingController {
  Search() {
    AddItems({TcxStringValueType::StaticClass(), TcxIntegerValueType::StaticClass()});
    //      0        1         2        3        4          5
    Fill({{"Ёлка"}, {"бор"}, {"Берёза"}, {"ель"}, {Null()}, {"борщ"}});
    for (int32_t r = 0; r < DC->GetRecordCount(); ++r) DC->SetValue(r, kKey, 100 + r);
    Log.clear();
  }
  TcxDataControllerSearch* S() const { return DC->Search(); }
};

}  // namespace search_tests

using namespace search_tests;

TEST_F(Search, FindRowByTextTable) {
  struct Case {
    int32_t Start;
    const char* Text;
    bool Partial, Wrap, Forward;
    int32_t Expected;
  } cases[] = {
      {0, "бо", true, false, true, 1},     {2, "бо", true, false, true, 5},   {2, "бор", false, false, true, -1},
      {0, "БОР", false, false, true, 1},   {3, "бор", false, true, true, 1},  {3, "бор", false, false, true, -1},
      {0, "ёл", true, false, true, 0},     {0, "е", true, true, false, 3},    {0, "е", true, false, false, -1},
      {5, "Ё", true, false, false, 0},     {4, "", false, false, true, 4},    {0, "x", true, true, true, -1},
      {6, "бор", true, true, true, -1},    {-1, "бор", true, true, true, -1}, {5, "бор", true, true, false, 5},
      // Backward with wrap from the last position tests nothing more after the first pass.
      {5, "Ё", true, true, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DC->FindRowByText(c.Start, kText, c.Text, c.Partial, c.Wrap, c.Forward), c.Expected)
        << c.Start << " '" << c.Text << "' partial " << c.Partial << " wrap " << c.Wrap << " forward " << c.Forward;
  EXPECT_THROW(DC->FindRowByText(0, 5, "a", true, false, true), EcxInvalidDataControllerOperation);
}

TEST_F(Search, LocateWrapsOnceAndKeepsAMatchingFocus) {
  DC->ChangeFocusedRowIndex(2);
  Log.clear();
  EXPECT_TRUE(S()->Locate(kText, "б"));  // the focused record itself matches
  EXPECT_EQ(DC->GetFocusedRowIndex(), 2);
  EXPECT_TRUE(S()->GetSearching());
  EXPECT_EQ(S()->GetSearchText(), "б");
  EXPECT_EQ(Joined(), "Search");
  EXPECT_TRUE(S()->Locate(kText, "бо"));
  EXPECT_EQ(DC->GetFocusedRowIndex(), 5);
  EXPECT_TRUE(S()->Locate(kText, "ёл"));  // wraps to the records before the focus
  EXPECT_EQ(DC->GetFocusedRowIndex(), 0);
  // A text nothing starts with leaves everything as it was.
  EXPECT_FALSE(S()->Locate(kText, "ёлкаx"));
  EXPECT_EQ(DC->GetFocusedRowIndex(), 0);
  EXPECT_EQ(S()->GetSearchText(), "ёл");
  EXPECT_FALSE(S()->Locate(kText, ""));
}

TEST_F(Search, LocateNextNeverWrapsAndFocusMovesEndTheSearch) {
  DC->ChangeFocusedRowIndex(0);
  ASSERT_TRUE(S()->Locate(kText, "Б"));
  EXPECT_EQ(DC->GetFocusedRowIndex(), 1);
  EXPECT_TRUE(S()->LocateNext(true));
  EXPECT_EQ(DC->GetFocusedRowIndex(), 2);
  EXPECT_TRUE(S()->LocateNext(true));
  EXPECT_EQ(DC->GetFocusedRowIndex(), 5);
  EXPECT_FALSE(S()->LocateNext(true));
  EXPECT_TRUE(S()->LocateNext(false));
  EXPECT_EQ(DC->GetFocusedRowIndex(), 2);
  EXPECT_TRUE(S()->LocateNext(false));
  EXPECT_FALSE(S()->LocateNext(false));
  EXPECT_EQ(DC->GetFocusedRowIndex(), 1);
  EXPECT_TRUE(S()->GetSearching());
  Log.clear();
  DC->ChangeFocusedRowIndex(3);  // a focus move the search did not make
  EXPECT_FALSE(S()->GetSearching());
  EXPECT_NE(Joined().find("Search"), std::string::npos);
  EXPECT_FALSE(S()->LocateNext(true));
}

TEST_F(Search, EmptyListsAndFilteredRows) {
  DC->Filter()->AddItem(nullptr, DC->GetItem(kKey), foGreater, 102, "102");
  DC->Filter()->SetActive(true);
  EXPECT_EQ(RowRecords(), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(DC->FindRowByText(0, kText, "бор", true, true, true), 2);  // positions of the row view
  EXPECT_FALSE(S()->Locate(kText, "Ёл"));
  DC->Filter()->AddItem(nullptr, DC->GetItem(kKey), foLess, 0, "0");
  EXPECT_EQ(DC->GetRowCount(), 0);
  EXPECT_EQ(DC->FindRowByText(0, kText, "", false, true, true), -1);
  EXPECT_FALSE(S()->Locate(kText, "б"));
  EXPECT_FALSE(S()->LocateNext(true));
}

TEST_F(Search, KeyLocateFindsTheFirstRecordWithTheValues) {
  TcxDataControllerKeyLocateObject locate(DC);
  EXPECT_EQ(locate.FindRecordIndex(), -1);  // nothing loaded
  TcxValueDefUnboundReader reader;
  reader.SetValue(DC->Fields(kKey)->GetValueDef(), 103);
  locate.ReadRecord(&reader);
  EXPECT_EQ(locate.FindRecordIndex(), -1);  // no key fields
  locate.KeyFields = {DC->Fields(kKey)};
  EXPECT_EQ(locate.FindRecordIndex(), 3);
  reader.SetValue(DC->Fields(kText)->GetValueDef(), "бор");
  locate.KeyFields = {DC->Fields(kText), DC->Fields(kKey)};
  locate.ReadRecord(&reader);
  EXPECT_EQ(locate.FindRecordIndex(), -1);
  reader.SetValue(DC->Fields(kKey)->GetValueDef(), 101);
  locate.ReadRecord(&reader);
  EXPECT_EQ(locate.FindRecordIndex(), 1);
  // A record's own values, read back through the record reader, find that record.
  TcxValueDefRecordReader own(DC, 5);
  locate.ReadRecord(&own);
  EXPECT_EQ(locate.FindRecordIndex(), 5);
}

// The scan over stored texts upper-cases two-byte characters from a table and the rest through the
// general routines: every typed prefix finds what upper-casing both whole texts would find.
TEST_F(Search, LocateMatchesWholeTextUpperCasingForEveryCharacterKind) {
  const std::vector<String> words = {"straße", "ſtar", "µm", "Ωmega", "éclair", "ÿes", "ǆa", "€uro", "日本", "ⅷ"};
  std::vector<std::vector<Variant>> rows;
  for (const String& w : words) rows.push_back({w});
  Fill(rows);
  const std::vector<String> typed = {"STRASSE", "STRAß", "str", "S", "ſ", "µ", "Μ", "ω", "É", "Ÿ", "Ǆ", "ǅ",
                                     "€", "日", "Ⅷ", "ⅷ", "e"};
  for (const String& t : typed) {
    int32_t expected = -1;
    for (int32_t r = 0; r < DC->GetRecordCount() && expected < 0; ++r) {
      const String whole = AnsiUpperCase(DC->GetDisplayText(r, kText));
      if (whole.compare(0, AnsiUpperCase(t).size(), AnsiUpperCase(t)) == 0) expected = r;
    }
    DC->ChangeFocusedRowIndex(0);
    const bool found = S()->Locate(kText, t);
    EXPECT_EQ(found, expected >= 0) << t;
    if (found) {
      EXPECT_EQ(DC->GetFocusedRecordIndex(), expected) << t;
    }
  }
}

// Seeded texts of Cyrillic and Latin syllables in both cases (the first character of a text decides most
// candidates at a look): each typed prefix focuses the first record from the focused one, wrapping once,
// whose whole upper-cased text starts with the upper-cased prefix; in a sorted and grouped view with
// every group closed the same record is found, its group opened and its row focused as focusing the
// record itself would.
TEST_F(Search, SeededPrefixesFocusTheFirstMatchFromTheFocusedRecord) {
  std::mt19937 rng(20261212);
  const char* const syllables[] = {"ка", "Ка", "ро", "ёж", "Ёж", "ЁЖ", "an", "AN", "Ma", "é", "É", "1", " "};
  std::vector<std::vector<Variant>> rows;
  for (int r = 0; r < 400; ++r) {
    if (r % 37 == 5) {
      rows.push_back({Null(), r % 4});
      continue;
    }
    String s;
    for (uint32_t k = 1 + rng() % 4; k > 0; --k) s += syllables[rng() % std::size(syllables)];
    rows.push_back({s, r % 4});
  }
  Fill(rows);
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "grouped" : "plain");
    if (grouped) {
      DC->ChangeSorting(kText, soDescending);
      DC->Groups()->ChangeGrouping(kKey, 0);
    }
    const std::vector<int32_t> list = DC->DataControllerInfo()->RecordList();
    for (int k = 0; k < 300; ++k) {
      if (grouped) DC->Groups()->FullCollapse();
      const int32_t from = static_cast<int32_t>(rng() % list.size());
      DC->ChangeFocusedRecordIndex(list[static_cast<size_t>(from)]);
      const int32_t start = DC->GetRecordListIndexOfFocused();
      ASSERT_GE(start, 0);
      String typed;
      for (uint32_t n = 1 + rng() % 2; n > 0; --n) typed += syllables[rng() % std::size(syllables)];
      typed = Utf8Copy(typed, 1, 1 + static_cast<int32_t>(rng() % 3));
      const String upper = AnsiUpperCase(typed);
      int32_t expected = -1;
      for (size_t i = 0; i < list.size() && expected < 0; ++i) {
        const int32_t r = list[(static_cast<size_t>(start) + i) % list.size()];
        if (AnsiUpperCase(DC->GetDisplayText(r, kText)).compare(0, upper.size(), upper) == 0) expected = r;
      }
      SCOPED_TRACE(typed);
      const bool found = S()->Locate(kText, typed);
      EXPECT_EQ(found, expected >= 0);
      if (!found) continue;
      EXPECT_EQ(DC->GetFocusedRecordIndex(), expected);
      EXPECT_EQ(DC->GetFocusedRowIndex(), DC->GetRowIndexByRecordIndex(expected, false)) << "the found row shows";
      S()->Cancel();
    }
  }
}
