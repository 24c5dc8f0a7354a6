/*
 * Exercises the containers and small helpers of the database layer: the text hash, string lists
 * with attached objects, sorted integers, a table of string cells, event lists, and number, date
 * and variant routines. The list tests follow ownership closely, since a list frees the objects it
 * still holds while removed or refused ones stay with the caller. Many checks concern indexes,
 * which move when entries are inserted or deleted.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dbaccess/FIBCallBackList.h"
#include "dbaccess/FIBLists.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "rtl/Streams.h"
#include "rtl/Variants.h"

namespace {
// Counts destructor calls in an integer owned by the test, so the count can still be read after
// the probe is gone.
class TProbe : public TObject {
  RTL_CLASS(TProbe, TObject)
public:
  explicit TProbe(int* freed) : FFreed(freed) {}
  ~TProbe() override { ++*FFreed; }
  int* FFreed;
};
RTL_DEFINE_CLASS(TProbe)

// Two different texts of equal hash below 16 characters: moving one unit between neighbours changes
// the hash by a multiple of 37 minus 1.
std::pair<String, String> Collision() {
  // h(ab) = (a - 32) * 37 + b - 32 ... so "a" + 37 more in the first and 1 less in the second collide.
  String x = "A~", y = "B";
  // '~' is 126, so this appends 'Y' (89). "A~" gives 33 * 37 + 94 = 1315 and "BY" gives 34 * 37 +
  // 57 = 1315.
  y += static_cast<char>('~' - 37);
  return {x, y};
}
}  // namespace

TEST(TextHash, ShortAndLongRules) {
  EXPECT_EQ(TextHash(""), 0);
  EXPECT_EQ(TextHash("A"), 'A' - 32);
  EXPECT_EQ(TextHash("AB"), ('A' - 32) * 37 + 'B' - 32);
  // 16 characters: step 2, the odd positions only, with 39.
  String s16 = "abcdefghijklmnop";
  int32_t h = 0;
  // Indexes 0, 2, 4 and so on are the odd positions counted from one. The sum runs in unsigned
  // arithmetic because it may wrap, which is undefined for signed integers.
  for (size_t i = 0; i < 16; i += 2) h = static_cast<int32_t>(static_cast<uint32_t>(s16[i]) + static_cast<uint32_t>(h) * 39u - 32u);
  EXPECT_EQ(TextHash(s16), h);
  String changed = s16;
  changed[1] = 'Z';  // not sampled
  EXPECT_EQ(TextHash(changed), TextHash(s16));
  // One character fewer brings back the short rule, where every character counts, so the same
  // change now alters the hash.
  String s15 = s16.substr(0, 15), c15 = s15;
  c15[1] = 'Z';
  EXPECT_NE(TextHash(s15), TextHash(c15));
}

TEST(ObjStringList, HashedModeKeepsCollidingTextsFindable) {
  auto [x, y] = Collision();
  // The rest of the test means nothing unless the two texts really collide, hence the assertion.
  ASSERT_EQ(TextHash(x), TextHash(y));
  int freed = 0;
  auto* list = New<TObjStringList>(true);
  auto* ox = New<TProbe>(&freed);
  auto* oy = New<TProbe>(&freed);
  list->Add("SELECT * FROM T", New<TProbe>(&freed));
  int32_t ix = list->Add(x, ox);
  list->Add(y, oy);
  list->Add("select * from t", New<TProbe>(&freed));  // case counts in hashed mode
  EXPECT_EQ(list->Count(), 4);
  int32_t i;
  ASSERT_TRUE(list->Find(x, i));
  EXPECT_EQ(list->GetObject(i), ox);
  ASSERT_TRUE(list->Find(y, i));
  EXPECT_EQ(list->GetObject(i), oy);
  // Adding an existing text stores nothing and returns its index.
  auto* extra = New<TProbe>(&freed);
  // The index is looked up afresh, since later additions may have shifted the entry.
  ASSERT_TRUE(list->Find(x, ix));
  EXPECT_EQ(list->Add(x, extra), ix);
  EXPECT_EQ(list->Count(), 4);
  // The refused object was never taken over by the list, so the test must free it; this is the
  // first counted destructor call.
  extra->Free();
  EXPECT_EQ(freed, 1);
  // Removing leaves the object to the caller; the destructor frees the rest.
  list->Remove(y);
  EXPECT_FALSE(list->Find(y, i));
  EXPECT_TRUE(list->Find(x, i));
  list->Free();
  // One for extra and three for the entries still in the list; oy was removed earlier and is freed
  // by the test.
  EXPECT_EQ(freed, 4);
  oy->Free();
}

TEST(ObjStringList, SortedModeIgnoresCase) {
  auto* list = New<TObjStringList>(false);
  list->Add("beta", nullptr);
  list->Add("Alpha", nullptr);
  EXPECT_EQ(list->Add("ALPHA", nullptr), 0);
  EXPECT_EQ(list->Count(), 2);
  int32_t i;
  EXPECT_TRUE(list->Find("BETA", i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(list->Find("gamma", i));
  // After a failed search the index is the place where the text would be inserted, here behind
  // both entries.
  EXPECT_EQ(i, 2);
  list->Remove("alpha");
  EXPECT_EQ(list->Count(), 1);
  list->Free();
}

TEST(SortedList, AddFindShiftAndLast) {
  auto* list = New<TSortedList>();
  // An empty list answers -1 instead of failing.
  EXPECT_EQ(list->LastValue(), -1);
  // The second 5 is dropped, which leaves 1, 3, 5, 9. Adding 5 once more returns its existing
  // index, 2.
  for (int32_t v : {5, 1, 9, 5, 3}) list->Add(v);
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->Add(5), 2);
  int32_t i;
  EXPECT_FALSE(list->Find(4, i));
  EXPECT_EQ(i, 2);
  // The first argument is a value, not an index: entries from 4 upwards grow by 10, so 5 becomes
  // 15 and 9 becomes 19 while 1 and 3 stay.
  list->ShiftFrom(4, 10);
  EXPECT_EQ(list->GetValue(0), 1);
  EXPECT_EQ(list->GetValue(1), 3);
  EXPECT_EQ(list->GetValue(2), 15);
  EXPECT_EQ(list->LastValue(), 19);
  list->Remove(15);
  EXPECT_EQ(list->GetCount(), 3);
  list->Free();
}

TEST(StringCollection, GrowthCellsAndRowDeletion) {
  auto* table = New<TStringCollection>(2);
  // AddRow returns the new number of rows, not the index of the added row.
  EXPECT_EQ(table->AddRow(), 1);
  EXPECT_EQ(table->Capacity(), 128);
  // Fills the first 128 rows and adds one more, which raises the capacity by 64 to 192.
  for (int i = 1; i < 129; ++i) table->AddRow();
  EXPECT_EQ(table->Count(), 129);
  EXPECT_EQ(table->Capacity(), 192);
  table->SetCell(0, 0, "a");
  // Cells are addressed by column, then row. A length of -1 reads up to the terminating zero, 3
  // takes just "abc", and 0 further down stores an empty text.
  table->SetCellFromBuffer(1, 1, -1, "zero-terminated");
  table->SetCellFromBuffer(0, 2, 3, "abcdef");
  *table->CellPtr(1, 2) = "in place";
  String copy = table->GetCell(0, 2);
  copy[0] = 'X';  // cells never share storage
  EXPECT_EQ(table->GetCell(0, 2), "abc");
  table->DeleteRow(0);
  EXPECT_EQ(table->Count(), 128);
  // With row 0 gone each later row moves up by one, so the texts from rows 1 and 2 are now in rows
  // 0 and 1.
  EXPECT_EQ(table->GetCell(1, 0), "zero-terminated");
  EXPECT_EQ(table->GetCell(1, 1), "in place");
  EXPECT_EQ(table->GetCell(0, 127), "");
  table->SetCellFromBuffer(1, 0, 0, "x");
  EXPECT_EQ(table->GetCell(1, 0), "");
  table->Clear();
  EXPECT_EQ(table->Capacity(), 0);
  table->Free();
}

// Rows beyond the first thousands: cells keep their addresses as the table grows, deleting a row shifts
// the ones after it across storage boundaries, and a lowered capacity empties what it cut off.
TEST(StringCollection, LargeTablesKeepCellsInPlace) {
  auto* table = New<TStringCollection>(1);
  constexpr int32_t Rows = 3000;
  table->AddRow();
  table->SetCell(0, 0, "first, long enough to live outside the string itself");
  // The address is kept to prove that adding thousands of rows never moves a cell, which callers
  // holding a CellPtr depend on.
  const String* first = table->CellPtr(0, 0);
  for (int32_t r = 1; r < Rows; ++r) {
    table->AddRow();
    table->SetCell(0, r, std::to_string(r));
  }
  EXPECT_EQ(table->CellPtr(0, 0), first);
  EXPECT_EQ(*first, "first, long enough to live outside the string itself");
  table->DeleteRow(1000);
  EXPECT_EQ(table->Count(), Rows - 1);
  // Rows before 1000 still hold their own number and later ones hold the next: row 1024 reads
  // "1025". The sample takes both sides of the deletion, rows near multiples of 1024 and the last
  // row.
  for (int32_t r : {999, 1000, 1023, 1024, 2047, Rows - 2})
    EXPECT_EQ(table->GetCell(0, r), std::to_string(r < 1000 ? r : r + 1)) << r;
  // A capacity below the row count cuts the count as well.
  table->SetCapacity(1500);
  EXPECT_EQ(table->Count(), 1500);
  // Growing again must show empty cells, not the texts that were cut off.
  table->SetCapacity(Rows);
  EXPECT_EQ(table->GetCell(0, 1499), "1500");
  EXPECT_EQ(table->GetCell(0, 1500), "");
  EXPECT_EQ(table->GetCell(0, Rows - 1), "");
  table->Free();
}

namespace {
// Two methods of one signature let the test build events that differ only by object or only by
// method.
class THandlerOwner : public TComponent {
  RTL_CLASS(THandlerOwner, TComponent)
public:
  using TComponent::TComponent;
  void A(TObject*) {}
  void B(TObject*) {}
};
RTL_DEFINE_CLASS(THandlerOwner)
}  // namespace

TEST(CallBackList, AddOnceRemoveAndForgetFreedComponents) {
  auto* list = New<TNotifyEventList>(nullptr);
  auto* ds = New<THandlerOwner>(nullptr);
  auto* other = New<THandlerOwner>(nullptr);
  EXPECT_EQ(list->Add(TNotifyEvent(ds, &THandlerOwner::A)), 0);
  EXPECT_EQ(list->Add(TNotifyEvent(other, &THandlerOwner::A)), 1);
  EXPECT_EQ(list->Add(TNotifyEvent(ds, &THandlerOwner::B)), 2);
  // An event already listed, same object and same method, is not added twice; its index comes
  // back.
  EXPECT_EQ(list->Add(TNotifyEvent(ds, &THandlerOwner::A)), 0);
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Get(-1), nullptr);
  EXPECT_EQ(list->Get(3), nullptr);
  EXPECT_FALSE(list->GetEvent(3).Assigned());
  EXPECT_EQ(list->GetEvent(1), TNotifyEvent(other, &THandlerOwner::A));
  ds->Free();  // both of its entries go
  EXPECT_EQ(list->Count(), 1);
  // The surviving entry moved from index 1 to 0 when the entries of ds went.
  EXPECT_EQ(list->GetEvent(0), TNotifyEvent(other, &THandlerOwner::A));
  list->Remove(TNotifyEvent(other, &THandlerOwner::A));
  EXPECT_EQ(list->Count(), 0);
  list->Free();
  other->Free();
}

TEST(Miscellaneous, SmallRoutines) {
  EXPECT_TRUE(IsDefaultValueMacro("NOW"));
  EXPECT_FALSE(IsDefaultValueMacro("now"));
  EXPECT_FALSE(IsDefaultValueMacro(""));
  // Counts only digits before the decimal point and ignores the sign; a value below one has none.
  EXPECT_EQ(IntegerDigitCount(999.9L), 3);
  EXPECT_EQ(IntegerDigitCount(1000), 4);
  EXPECT_EQ(IntegerDigitCount(0.5L), 0);
  EXPECT_EQ(IntegerDigitCount(-12345), 5);
  EXPECT_EQ(RoundToDecimals(0, 2.5L), 2);
  EXPECT_EQ(RoundToDecimals(0, 3.5L), 3);  // the fraction alone is rounded: 0.5 to even is 0
  EXPECT_EQ(RoundToDecimals(2, 1.25L), 1.25L);
  // Half a day of milliseconds is noon. Day 0 must come out exactly one day before day 1 at the
  // same time of day.
  TDateTime day1 = SafeTimeStampToDateTime(MakeTimeStamp(1, MSecsPerDay / 2));
  EXPECT_EQ(SafeTimeStampToDateTime(MakeTimeStamp(0, MSecsPerDay / 2)), day1 - 1);
  EXPECT_EQ(DayNumberToDateTime(693594), 0.0);  // 1899-12-30
  // Bits are numbered from 0 at the low end, so bit 7 is 0x80.
  EXPECT_TRUE(ByteBitIsSet(0x80, 7));
  EXPECT_EQ(ChangeByteBit(0x80, 0, true), 0x81);
  EXPECT_EQ(ChangeByteBit(0x81, 7, false), 0x01);
  for (int i = 0; i < 20; ++i) {
    // The upper bound is exclusive: only 5, 6 and 7 may appear.
    int32_t r = RandomRange(5, 8);
    EXPECT_TRUE(r >= 5 && r < 8);
  }
  String digits = RandomDigits(25);
  EXPECT_EQ(digits.size(), 25u);
  EXPECT_EQ(digits.find_first_not_of("0123456789"), String::npos);
  // At both ends of the table the exponent is the index minus 18.
  EXPECT_EQ(E10[0], 1e-18);
  EXPECT_EQ(E10[36], 1e18);
}

TEST(Miscellaneous, FullComponentNameAndLoading) {
  auto* form = New<TComponent>(nullptr);
  form->SetName("Form1");
  auto* unnamed = New<TComponent>(form);
  EXPECT_EQ(FullComponentName(unnamed), "Form1");
  EXPECT_FALSE(OwnerChainLoading(unnamed));
  form->Free();
}


TEST(Miscellaneous, VariantArrayToStreamCopiesTheDataBlock) {
  auto* stream = New<TMemoryStream>();
  // The lower bound is 1, so the copy has to start at the first element rather than at index 0.
  Variant bytes = VarArrayCreate({1, 4}, varByte);
  for (int32_t i = 1; i <= 4; ++i) bytes[i] = i * 16;
  EXPECT_EQ(VariantArrayToStream(bytes, stream), 4);
  EXPECT_EQ(std::memcmp(stream->Memory(), "\x10\x20\x30\x40", 4), 0);
  Variant ints = VarArrayCreate({0, 1}, varInteger);
  ints[0] = 1;
  ints[1] = -2;
  // The comparison below reads from the start of the stream, so a second copy replaces the four
  // bytes of the first instead of following them.
  EXPECT_EQ(VariantArrayToStream(ints, stream), 8);
  const int32_t expected[2] = {1, -2};
  EXPECT_EQ(std::memcmp(stream->Memory(), expected, 8), 0);
  // A variant that is no array, or a missing stream, copies nothing and returns 0.
  EXPECT_EQ(VariantArrayToStream(Variant(5), stream), 0);
  EXPECT_EQ(VariantArrayToStream(bytes, nullptr), 0);
  stream->Free();
}
