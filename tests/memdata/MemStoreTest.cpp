// The storage under the in-memory dataset: value order, the sort with its RecId tie-break, the bisecting
// search and lazily built indexes.
#include <gtest/gtest.h>

#include <cstring>

#include "memdata/detail/MemStore.h"
#include "rtl/Variants.h"

using namespace memdata;

namespace {

// Columns: 0 RecId (integer), 1 name (string, 20 bytes), 2 amount (largeint).
struct StoreFixture : ::testing::Test {
  TMemStore store;
  void SetUp() override {
    std::vector<TMemColumn> cols(3);
    cols[0].Kind = TMemKind::mkInteger;
    cols[0].DataSize = 4;
    cols[1].Kind = TMemKind::mkString;
    // One flag byte plus DataSize bytes make a slot, so the 21 here covers 20 bytes of text and a
    // terminating zero.
    cols[1].DataSize = 21;
    cols[2].Kind = TMemKind::mkLargeint;
    cols[2].DataSize = 8;
    store.SetLayout(cols, 1, 0);
  }
  // A record image; a null name or amount is given as nullptr / INT64_MIN.
  std::vector<uint8_t> Image(int32_t recId, const char* name, int64_t amount = INT64_MIN) {
    // The vector starts zeroed, so a column that is not written keeps flag byte 0 and reads as
    // null.
    std::vector<uint8_t> image(static_cast<size_t>(store.RecordSize()));
    SetSlotInt64(store.Column(0), image.data() + store.Column(0).Offset, recId);
    if (name) {
      uint8_t* slot = image.data() + store.Column(1).Offset;
      slot[0] = 1;
      // Only the text bytes are copied; the terminator is the zero already in the image. The
      // length is not checked, so a name must stay within 20 bytes or it runs into the amount
      // slot.
      std::memcpy(slot + 1, name, std::strlen(name));
    }
    if (amount != INT64_MIN) SetSlotInt64(store.Column(2), image.data() + store.Column(2).Offset, amount);
    return image;
  }
  // Appends a record.
  void Add(int32_t recId, const char* name, int64_t amount = INT64_MIN) {
    TMemRecord r = store.MakeRecord(Image(recId, name, amount).data(), nullptr);
    r.Bookmark = recId;
    store.Insert(store.Count(), r);
  }
  // Reads RecIds in current record order, so a test can compare a whole sort result at once.
  std::vector<int64_t> Order() const {
    std::vector<int64_t> ids;
    for (int32_t i = 0; i < store.Count(); ++i) ids.push_back(store.RecId(store.Record(i)));
    return ids;
  }
};

}  // namespace

// Each slot takes 1 + DataSize bytes with no padding: 0 + 5 = 5, 5 + 22 = 27, 27 + 9 = 36.
TEST_F(StoreFixture, LayoutPlacesEachFlagAfterThePreviousValue) {
  EXPECT_EQ(store.Column(0).Offset, 0);
  EXPECT_EQ(store.Column(1).Offset, 5);
  EXPECT_EQ(store.Column(2).Offset, 27);
  EXPECT_EQ(store.RecordSize(), 36);
}

TEST_F(StoreFixture, SortBreaksTiesByRecIdAndPutsNullsFirstInBothDirections) {
  Add(1, "b");
  Add(2, nullptr);
  Add(3, "a");
  Add(4, "b");
  Add(5, nullptr);
  Add(6, "a");
  store.Sort(1, false, false);
  EXPECT_EQ(Order(), (std::vector<int64_t>{2, 5, 3, 6, 1, 4}));
  // Descending reverses only the values: "b" now precedes "a", but nulls stay in front and equal
  // names still run by ascending RecId, 1 before 4 and 3 before 6.
  store.Sort(1, true, false);
  EXPECT_EQ(Order(), (std::vector<int64_t>{2, 5, 1, 4, 3, 6}));
}

TEST_F(StoreFixture, SortIsCaseSensitiveOnlyWhenAsked) {
  // Case-sensitive text puts a lower-case letter before its capital; ignoring case leaves the tie to RecId.
  Add(1, "B");
  Add(2, "b");
  Add(3, "a");
  // The last argument true means ignore case: "B" and "b" tie, so RecId puts 1 before 2. With
  // false below, "b" sorts ahead of "B" and 2 comes first.
  store.Sort(1, false, true);
  EXPECT_EQ(Order(), (std::vector<int64_t>{3, 1, 2}));
  store.Sort(1, false, false);
  EXPECT_EQ(Order(), (std::vector<int64_t>{3, 2, 1}));
}

// Plain code point order would fail here: it puts capitals before small letters and "ё" after "я".
// The expected order has "ё" between "Д" and "Я".
TEST_F(StoreFixture, CyrillicTextSortsAlphabetically) {
  Add(1, "ёж");
  Add(2, "Яблоко");
  Add(3, "арбуз");
  Add(4, "Дом");
  store.Sort(1, false, true);
  EXPECT_EQ(Order(), (std::vector<int64_t>{3, 4, 1, 2}));
}

// Cut to 32 bits the amounts would be 5, 7, 0 and 0, giving the order 3, 4, 1, 2, so the expected
// order needs the full 64-bit comparison.
TEST_F(StoreFixture, LargeintSortsValuesBeyond32Bits) {
  Add(1, "x", (int64_t{1} << 33) + 5);
  Add(2, "x", 7);
  Add(3, "x", -(int64_t{1} << 40));
  Add(4, "x", (int64_t{1} << 32));
  store.Sort(2, false, false);
  EXPECT_EQ(Order(), (std::vector<int64_t>{3, 2, 4, 1}));
}

TEST_F(StoreFixture, BisectFindsTheFirstOfARunOrWhereTheKeyBelongs) {
  for (auto [id, name] : std::vector<std::pair<int, const char*>>{{1, "a"}, {2, "c"}, {3, "c"}, {4, "e"}})
    Add(id, name);
  store.Sort(1, false, false);
  const TMemColumn& col = store.Column(1);
  // The search sees the records only through this callback, which maps a position to the value
  // there. The positions must already be sorted by the same column and options.
  auto at = [&](int32_t i) { return store.Value(1, store.Record(i).Data); };
  struct Case { const char* key; bool found; int32_t pos; };
  // The sorted names are a, c, c, e. "c" gives 1, the first of its run; "d" is missing and belongs
  // at 3, before "e"; "f" gives 4, which equals Count() and is not a valid record position.
  for (const Case& c : {Case{"c", true, 1}, Case{"a", true, 0}, Case{"d", false, 3}, Case{"f", false, 4},
                        Case{"0", false, 0}}) {
    TMemKeySlot key;
    MakeKeySlot(col, Variant(c.key), key);
    // Starting at -1, which no case expects, shows that the search sets the position even when the
    // key is not found.
    int32_t pos = -1;
    EXPECT_EQ(BisectValues(col, key.Value(), false, false, 0, store.Count(), at, pos), c.found) << c.key;
    EXPECT_EQ(pos, c.pos) << c.key;
  }
}

TEST_F(StoreFixture, IndexKeepsItsOrderAndFindsPositionsAfterRecordsMove) {
  Add(1, "c");
  Add(2, "a");
  Add(3, "b");
  TMemIndexData index;
  EXPECT_TRUE(index.Dirty());
  index.Build(store, 1, false, false);
  ASSERT_FALSE(index.Dirty());
  // PositionOf turns an index position into a record number. The names in order are a, b, c, held
  // by records 1, 2 and 0.
  EXPECT_EQ(index.PositionOf(store, 0), 1);
  EXPECT_EQ(index.PositionOf(store, 2), 0);
  // Records move under the index (a sort): positions are found again.
  store.Sort(1, true, false);
  // The store now runs c, b, a while the index still runs a, b, c, so index position 0 leads to
  // record 2 without a rebuild.
  EXPECT_EQ(index.PositionOf(store, 0), 2);
  EXPECT_EQ(index.PositionOf(store, 2), 0);
  EXPECT_TRUE(index.InOrder(store, store.Record(1).Data, 1, false, false));
  // An edit that breaks the order is seen, also when the edited record's block moves.
  const uint8_t* was = store.Record(1).Data;
  store.StoreRecord(store.Record(1), Image(3, "z").data(), nullptr);
  index.Replace(was, store.Record(1).Data);
  // The edited entry still sits between "a" and "c", where "z" does not belong.
  EXPECT_FALSE(index.InOrder(store, store.Record(1).Data, 1, false, false));
  store.StoreRecord(store.Record(1), Image(3, "longer than one").data(), nullptr);
  EXPECT_FALSE(index.InOrder(store, store.Record(1).Data, 1, false, false));
}

TEST_F(StoreFixture, WideStringsAreCopiedAndFreedWithTheirRecords) {
  std::vector<TMemColumn> cols(1);
  cols[0].Kind = TMemKind::mkWideString;
  // This replaces the fixture's layout while the store is still empty. The slot holds a pointer to
  // the string, so DataSize becomes the pointer size although none was given.
  store.SetLayout(cols, 0, -1);
  EXPECT_EQ(store.Column(0).DataSize, static_cast<int32_t>(sizeof(void*)));
  std::vector<uint8_t> image(static_cast<size_t>(store.RecordSize()));
  WideString w = u"Привет";
  image[0] = 1;
  SetSlotWide(image.data(), &w);
  TMemRecord r = store.MakeRecord(image.data(), nullptr);
  // The record must point to its own copy. Sharing the address of the local w would leave the
  // store freeing a string it does not own.
  ASSERT_NE(SlotWide(store.FixedSlot(0, r.Data)), &w);
  EXPECT_EQ(ValueString(store.Column(0), store.Value(0, r.Data)), "Привет");
  store.Insert(0, r);
  store.Clear();  // the sanitizer build reports a leak if the copy stays
}

TEST_F(StoreFixture, IndexRemovalKeepsLaterPositions) {
  // Amounts run 4, 3, 2, 1, so index order is the reverse of record order.
  for (int i = 1; i <= 4; ++i) Add(i, "x", 5 - i);
  TMemIndexData index;
  index.Build(store, 2, false, false);  // by amount: records 3, 2, 1, 0
  const uint8_t* gone = store.Record(1).Data;
  // The index entry goes first, while the record's address is still valid. The index then holds
  // records 3, 2, 0, which Delete renumbers to 2, 1, 0.
  index.Remove(gone, 1);
  store.Delete(1);
  ASSERT_EQ(index.Count(), 3);
  EXPECT_EQ(index.PositionOf(store, 0), 2);
  EXPECT_EQ(index.PositionOf(store, 1), 1);
  EXPECT_EQ(index.PositionOf(store, 2), 0);
}

// Partial matching accepts a key that begins the stored text, not the reverse: "Мос" finds
// "Москва", but "Москва" does not find "Мос". Null matches only null, and an empty string is a
// value distinct from it.
TEST(MemKeySlot, KeysMatchStoredValuesByTheLocateRules) {
  TMemColumn str;
  str.Kind = TMemKind::mkString;
  str.DataSize = 21;
  auto slotOf = [&](const char* s) {
    std::vector<uint8_t> v(22);
    if (s) {
      v[0] = 1;
      std::memcpy(v.data() + 1, s, std::strlen(s));
    }
    return v;
  };
  struct Case { const char* stored; Variant key; bool ci; bool partial; bool match; };
  const Case cases[] = {
      {"Москва", Variant("Москва"), false, false, true},
      {"Москва", Variant("москва"), false, false, false},
      {"Москва", Variant("москва"), true, false, true},
      {"Москва", Variant("Мос"), false, false, false},
      {"Москва", Variant("Мос"), false, true, true},
      {"Москва", Variant("мос"), true, true, true},
      {"Мос", Variant("Москва"), false, true, false},
      {nullptr, Null(), false, false, true},
      {"", Null(), false, false, false},
      {nullptr, Variant(""), false, false, false},
  };
  for (const Case& c : cases) {
    TMemKeySlot key;
    MakeKeySlot(str, c.key, key);
    EXPECT_EQ(ValueMatches(str, ImageValue(str, slotOf(c.stored).data()), key, c.ci, c.partial), c.match)
        << (c.stored ? c.stored : "null") << " / " << VarToStr(c.key);
  }
  TMemColumn i32;
  i32.Kind = TMemKind::mkInteger;
  i32.DataSize = 4;
  TMemKeySlot k1, k2;
  // The key is converted to the column's type, so the text "42" and the number 42 give equal
  // integer slots.
  MakeKeySlot(i32, Variant("42"), k1);
  MakeKeySlot(i32, Variant(42), k2);
  EXPECT_TRUE(ValueMatches(i32, k1.Value(), k2, false, false));
  EXPECT_EQ(ValueToVariant(i32, k1.Value()).AsInteger(), 42);
}
