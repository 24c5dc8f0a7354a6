#include <gtest/gtest.h>

#include "MutationLoop.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxDataStorage.h"

namespace {

struct StorageFixture : ::testing::Test {
  TcxDataStorage* Storage = New<TcxDataStorage>();
  ~StorageFixture() override { Storage->Free(); }
};

}  // namespace

TEST(TcxValueTypeClassList, RegistersTheFourteenTypesFoundByCaptionAndClassName) {
  TcxValueTypeClassList* list = cxValueTypeClassList();
  const char* captions[] = {"String", "WideString", "Smallint", "Integer", "Word",         "Boolean", "Float",
                            "Currency", "DateTime", "LargeInt", "FMTBcd",  "SQLTimeStamp", "Variant", "Object"};
  ASSERT_EQ(list->Count(), 14);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(list->Items(i)->Caption(), captions[i]);
    EXPECT_EQ(list->FindByClassName(list->Items(i)->ClassName()), list->Items(i));
  }
  EXPECT_EQ(list->FindByCaption("String"), TcxStringValueType::StaticClass());
  EXPECT_EQ(list->FindByCaption("string"), nullptr);
  EXPECT_EQ(TcxValueType::StaticClass()->Caption(), "");
  EXPECT_TRUE(TcxObjectValueType::StaticClass()->InheritsFrom(TcxIntegerValueType::StaticClass()));
}

TEST(TcxValueType, CoerceVariantCastsOrRefuses) {
  Variant v = String("12");
  EXPECT_TRUE(TcxIntegerValueType::StaticClass()->CoerceVariant(v));
  EXPECT_EQ(v.VType(), varInteger);
  Variant bad = String("abc");
  EXPECT_FALSE(TcxIntegerValueType::StaticClass()->CoerceVariant(bad));
  Variant null = Null();
  EXPECT_TRUE(TcxIntegerValueType::StaticClass()->CoerceVariant(null));
}

TEST_F(StorageFixture, RecordWithoutBufferReadsNullAndSortsFirst) {
  TcxValueDef* def = Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, true, nullptr);
  Storage->ResizeTo(2);
  Storage->PutRecordValue(1, def, String("a"));
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(0, def)));
  EXPECT_EQ(Storage->RecordText(0, def), "");
  EXPECT_EQ(Storage->CompareRecords(0, 1, def), -1);
  EXPECT_EQ(Storage->CompareRecords(1, 0, def), 1);
  EXPECT_EQ(Storage->BufferOf(0), nullptr);
  EXPECT_EQ(Storage->IdOfRecord(0), 0);
  EXPECT_NE(Storage->BufferOf(0), nullptr);
}

TEST_F(StorageFixture, NullReleasesTheStringHolder) {
  TcxValueDef* def = Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, false, nullptr);
  Storage->AddRecord();
  Storage->PutRecordValue(0, def, String("Привет"));
  std::string_view text;
  EXPECT_TRUE(TcxStringValueType::TextOf(def->DataOf(Storage->BufferOf(0)), text));
  EXPECT_EQ(text, "Привет");
  Storage->PutRecordValue(0, def, Null());
  EXPECT_FALSE(TcxStringValueType::TextOf(def->DataOf(Storage->BufferOf(0)), text));
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(0, def)));
  Storage->PutRecordValue(0, def, String("снова"));
  EXPECT_EQ(VarToStr(Storage->RecordValue(0, def)), "снова");
}

TEST_F(StorageFixture, RecordIdsCountUpResetWhenEmptyAndFollowLoadedIds) {
  Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr);
  Storage->SetRecordIdsOn(true);
  Storage->ResizeTo(3);
  EXPECT_EQ(Storage->IdOfRecord(0), 1);
  EXPECT_EQ(Storage->IdOfRecord(2), 3);
  Storage->ResizeTo(0);
  Storage->AddRecord();
  EXPECT_EQ(Storage->IdOfRecord(0), 1);
  TMemoryStream s;
  StreamWriteBoolean(&s, false);
  StreamWriteInt32(&s, 10);
  StreamWriteBoolean(&s, true);
  s.SetPosition(0);
  Storage->LoadRecord(0, &s);
  EXPECT_EQ(Storage->IdOfRecord(0), 10);
  EXPECT_EQ(Storage->NextRecordId(), 11);
}

TEST_F(StorageFixture, AddingADefWidensRecordsAndDetachingTheOnlyOneDropsBuffers) {
  TcxValueDef* a = Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr);
  Storage->ResizeTo(2);
  Storage->PutRecordValue(0, a, 7);
  Storage->PutRecordValue(1, a, 8);
  TcxValueDef* b = Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, true, nullptr);
  EXPECT_EQ(Storage->RecordValue(0, a).AsInteger(), 7);
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(0, b)));
  Storage->PutRecordValue(1, b, String("x"));
  Storage->PutRecordText(1, b, "икс");
  EXPECT_EQ(Storage->RecordText(1, b), "икс");
  a->Free();
  EXPECT_EQ(VarToStr(Storage->RecordValue(1, b)), "x");
  b->Free();
  EXPECT_EQ(Storage->BufferOf(0), nullptr);
  EXPECT_EQ(Storage->BufferOf(1), nullptr);
}

TEST_F(StorageFixture, FreedInternalSlotIsReusedAndMirrorsMainDefs) {
  TcxValueDef* def = Storage->MainDefs()->Add(TcxFloatValueType::StaticClass(), true, false, nullptr);
  const int32_t a = Storage->NewInternalRecord();
  const int32_t b = Storage->NewInternalRecord();
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -2);
  Storage->PutRecordValue(a, def, 1.5);
  EXPECT_DOUBLE_EQ(Storage->RecordValue(a, def).AsDouble(), 1.5);
  Storage->FreeInternalRecord(a);
  EXPECT_EQ(Storage->NewInternalRecord(), -1);
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(-1, def)));
}

TEST_F(StorageFixture, ComparisonOrdersNullsFirstAndIntegersBySign) {
  TcxValueDef* def = Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr);
  Storage->ResizeTo(3);
  Storage->PutRecordValue(0, def, INT32_MIN);
  Storage->PutRecordValue(1, def, INT32_MAX);
  Storage->PutRecordValue(2, def, Null());
  EXPECT_LT(Storage->CompareRecords(0, 1, def), 0);
  EXPECT_LT(Storage->CompareRecords(2, 0, def), 0);
  EXPECT_EQ(Storage->CompareRecords(2, 2, def), 0);
}

// The object type keeps a full pointer: nothing is cut off on this platform, and the storage frees it.
TEST_F(StorageFixture, ObjectValueKeepsTheWholePointerAndOwnsTheObject) {
  TcxValueDef* def = Storage->MainDefs()->Add(TcxObjectValueType::StaticClass(), true, false, nullptr);
  EXPECT_EQ(def->ValueSize(), static_cast<int32_t>(sizeof(void*)));
  Storage->AddRecord();
  TObject* obj = New<TcxLookupList>();
  Storage->PutRecordValue(0, def, static_cast<int64_t>(reinterpret_cast<intptr_t>(obj)));
  const Variant v = Storage->RecordValue(0, def);
  EXPECT_EQ(reinterpret_cast<TObject*>(static_cast<intptr_t>(v.AsInt64())), obj);
  Storage->RemoveRecord(0);  // frees the object (the sanitizer build would report a leak otherwise)
}

TEST(TcxValueTypes, RecordEncodingRoundTripsEveryStreamedType) {
  FreeingPtr<TcxDataStorage> storage(New<TcxDataStorage>());
  struct Case {
    TcxValueTypeClass Type;
    Variant Value;
  };
  const Case cases[] = {
      {TcxStringValueType::StaticClass(), String("Ёжик in Nebel")},
      {TcxWideStringValueType::StaticClass(), WideString(u"Широкий")},
      {TcxSmallintValueType::StaticClass(), int16_t(-1234)},
      {TcxIntegerValueType::StaticClass(), int32_t(-7)},
      {TcxWordValueType::StaticClass(), uint16_t(65000)},
      {TcxBooleanValueType::StaticClass(), true},
      {TcxFloatValueType::StaticClass(), 3.25},
      {TcxCurrencyValueType::StaticClass(), Variant(Currency::FromDouble(12.3456))},
      {TcxDateTimeValueType::StaticClass(), VarFromDateTime(45000.5)},
      {TcxLargeIntValueType::StaticClass(), int64_t(-9000000000LL)},
      {TcxVariantValueType::StaticClass(), String("var")},
  };
  std::vector<TcxValueDef*> defs;
  for (const Case& c : cases) defs.push_back(storage->MainDefs()->Add(c.Type, true, false, nullptr));
  storage->ResizeTo(2);
  for (size_t i = 0; i < defs.size(); ++i) storage->PutRecordValue(0, defs[i], cases[i].Value);
  TMemoryStream s;
  storage->SaveRecord(0, &s);
  storage->SaveRecord(1, &s);
  s.SetPosition(0);
  storage->LoadRecord(1, &s);
  for (size_t i = 0; i < defs.size(); ++i) {
    SCOPED_TRACE(cases[i].Type->Caption());
    EXPECT_EQ(storage->CompareRecords(0, 1, defs[i]), 0);
    EXPECT_EQ(VarToStr(storage->RecordValue(1, defs[i])), VarToStr(cases[i].Value));
  }
}

// Records written one after another lie one after another, each taking its record length and no more,
// so a walk over every record reads memory in order.
TEST_F(StorageFixture, RecordsFilledInOrderLieOneAfterAnother) {
  TcxValueDef* a = Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr);
  Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, false, nullptr);
  const int32_t length = Storage->MainDefs()->RecordLength();
  Storage->ResizeTo(1000);
  for (int32_t r = 0; r < 1000; ++r) Storage->PutRecordValue(r, a, r);
  int32_t adjacent = 0;
  for (int32_t r = 1; r < 1000; ++r) adjacent += Storage->BufferOf(r) - Storage->BufferOf(r - 1) == length;
  EXPECT_GE(adjacent, 990);  // a few steps into the next block
  // A record removed gives its buffer to the next one made.
  char* freed = Storage->BufferOf(500);
  Storage->RemoveRecord(500);
  EXPECT_EQ(Storage->EnsureBuffer(Storage->AddRecord()), freed);
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(999, a)));
  EXPECT_EQ(Storage->RecordValue(500, a).AsInteger(), 501);
}

// Texts of every length class round-trip, also when one replaces another of a different length, and
// compare byte-wise as before.
TEST_F(StorageFixture, TextsOfEveryLengthRoundTripAndReplaceEachOther) {
  TcxValueDef* def = Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, false, nullptr);
  const size_t lengths[] = {0, 1, 3, 4, 7, 8, 17, 254, 255, 256, 1019, 1020, 1024, 5000, 70000};
  std::vector<String> texts;
  for (size_t n : lengths) texts.push_back(String(n, static_cast<char>('a' + n % 26)));
  Storage->ResizeTo(static_cast<int32_t>(texts.size()));
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < texts.size(); ++i) {
      // Each round puts another record's text in: longer, shorter and equal ones replace each other.
      const String& t = texts[(i + static_cast<size_t>(round) * 5) % texts.size()];
      Storage->PutRecordValue(static_cast<int32_t>(i), def, t);
      EXPECT_EQ(VarToStr(Storage->RecordValue(static_cast<int32_t>(i), def)), t);
    }
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    const String a = VarToStr(Storage->RecordValue(static_cast<int32_t>(i), def));
    const String b = VarToStr(Storage->RecordValue(static_cast<int32_t>(i + 1), def));
    const int c = a.compare(b);
    EXPECT_EQ(Storage->CompareRecords(static_cast<int32_t>(i), static_cast<int32_t>(i + 1), def), c == 0 ? 0 : (c < 0 ? -1 : 1));
  }
  // A text set to part of itself.
  Storage->PutRecordValue(0, def, String("Привет, мир"));
  Storage->PutRecordValue(0, def, VarToStr(Storage->RecordValue(0, def)).substr(0, 12));
  EXPECT_EQ(VarToStr(Storage->RecordValue(0, def)), "Привет");
}

// Closing a slot between others moves the values after it and releases what the closed cells held; the
// internal records follow their main defs.
TEST_F(StorageFixture, DetachingADefBetweenOthersKeepsTheirValues) {
  TcxValueDef* a = Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, true, nullptr);
  TcxValueDef* b = Storage->MainDefs()->Add(TcxVariantValueType::StaticClass(), true, true, nullptr);
  TcxValueDef* c = Storage->MainDefs()->Add(TcxFloatValueType::StaticClass(), true, false, nullptr);
  Storage->ResizeTo(300);
  const int32_t internal = Storage->NewInternalRecord();
  std::vector<int32_t> filled{internal};
  for (int32_t r = 0; r < 300; ++r)
    if (r % 3 != 0) filled.push_back(r);  // every third record stays without a buffer
  for (int32_t r : filled) {
    Storage->PutRecordValue(r, a, "a" + IntToStr(r));
    Storage->PutRecordText(r, a, "text " + IntToStr(r));
    Storage->PutRecordValue(r, b, String("variant"));
    Storage->PutRecordValue(r, c, r + 0.5);
  }
  b->Free();
  TcxValueDef* d = Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr);
  for (int32_t r : {internal, 1, 2, 3, 298, 299}) {
    SCOPED_TRACE(r);
    if (r >= 0 && r % 3 == 0) {
      EXPECT_EQ(Storage->BufferOf(r), nullptr);
      continue;
    }
    EXPECT_EQ(VarToStr(Storage->RecordValue(r, a)), "a" + IntToStr(r));
    EXPECT_EQ(Storage->RecordText(r, a), "text " + IntToStr(r));
    EXPECT_EQ(Storage->RecordValue(r, c).AsDouble(), r + 0.5);
    EXPECT_TRUE(VarIsNull(Storage->RecordValue(r, d)));
  }
}

// Dropping every record at once releases what cells own outside the storage (the sanitizer build
// reports any leak) and leaves records that can be filled again.
TEST_F(StorageFixture, DroppingEveryRecordReleasesOwnedCells) {
  TcxValueDef* obj = Storage->MainDefs()->Add(TcxObjectValueType::StaticClass(), true, false, nullptr);
  TcxValueDef* wide = Storage->MainDefs()->Add(TcxWideStringValueType::StaticClass(), true, false, nullptr);
  TcxValueDef* text = Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, false, nullptr);
  Storage->ResizeTo(50);
  for (int32_t r = 0; r < 50; ++r) {
    Storage->PutRecordValue(r, obj, static_cast<int64_t>(reinterpret_cast<intptr_t>(New<TcxLookupList>())));
    Storage->PutRecordValue(r, wide, WideString(u"широкий текст, длиннее короткой строки"));
    Storage->PutRecordValue(r, text, String(40, 'x'));
  }
  Storage->DropRecords(false);
  EXPECT_EQ(Storage->RecordCount(), 50);
  EXPECT_EQ(Storage->BufferOf(49), nullptr);
  Storage->PutRecordValue(49, text, String("again"));
  EXPECT_EQ(VarToStr(Storage->RecordValue(49, text)), "again");
  Storage->Reset(false);
  EXPECT_EQ(Storage->RecordCount(), 0);
}

// Switching record ids on changes the internal records' header too: the storage drops them (laid out
// under the old header their values would be read from the wrong places).
TEST_F(StorageFixture, RecordIdsOnDropInternalRecordsLaidOutWithoutThem) {
  TcxValueDef* def = Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr);
  int cleared = 0;
  Storage->OnInternalRecordsCleared = [&cleared](TObject*) { ++cleared; };
  const int32_t internal = Storage->NewInternalRecord();
  Storage->PutRecordValue(internal, def, 42);
  Storage->SetRecordIdsOn(true);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(Storage->InternalRecordCount(), 0);
  const int32_t again = Storage->NewInternalRecord();
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(again, def)));
  Storage->PutRecordValue(again, def, 7);
  EXPECT_EQ(Storage->RecordValue(again, def).AsInteger(), 7);
}

TEST(TcxLookupList, FindReportsTheInsertionPlace) {
  TcxLookupList list;
  int32_t index = -1;
  EXPECT_FALSE(list.Find(5, index));
  EXPECT_EQ(index, 0);
  list.Insert(0, 1, "one");
  list.Insert(1, 3, "three");
  EXPECT_TRUE(list.Find(3, index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(2, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.Items(1).DisplayText, "three");
}

TEST(TcxValueTypes, DamagedRecordsFailInBoundedMemory) {
  FreeingPtr<TcxDataStorage> storage(New<TcxDataStorage>());
  for (TcxValueTypeClass t : {TcxStringValueType::StaticClass(), TcxWideStringValueType::StaticClass(),
                              TcxVariantValueType::StaticClass(), TcxFloatValueType::StaticClass()})
    storage->MainDefs()->Add(t, true, true, nullptr);
  storage->ResizeTo(1);
  for (int32_t i = 0; i < 4; ++i) {
    storage->PutRecordValue(0, storage->MainDefs()->Defs(i), i == 3 ? Variant(1.5) : Variant(String("значение")));
    storage->PutRecordText(0, storage->MainDefs()->Defs(i), "текст");
  }
  const std::string valid = mutation::Saved([&](TStream* s) { storage->SaveRecord(0, s); });
  mutation::Limits limits;
  limits.Inputs = 1500;
  mutation::RunStream(valid, [&](TStream* s) { storage->LoadRecord(0, s); }, limits);
}

// A record's value flags are bits: one flag byte holds the in-use mark of an internal record and seven
// cells' flags, the eighth cell takes another byte. Defs coming and going under filled records move every
// kept cell and its flag (null or not) and the record ID to their new places.
TEST_F(StorageFixture, ValueFlagsArePackedBitsThatMoveWithTheirCells) {
  Storage->SetRecordIdsOn(true);
  std::vector<TcxValueDef*> defs;
  for (int i = 0; i < 7; ++i) defs.push_back(Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr));
  EXPECT_EQ(Storage->MainDefs()->RecordLength(), 1 + 4 + 7 * 4);
  Storage->ResizeTo(20);
  const int32_t internal = Storage->NewInternalRecord();
  auto filled = [](int32_t r, int i) { return (r + i) % 3 != 0; };
  std::vector<int32_t> records{internal};
  for (int32_t r = 0; r < 20; ++r) records.push_back(r);
  for (int32_t r : records)
    for (int i = 0; i < 7; ++i)
      if (filled(r, i)) Storage->PutRecordValue(r, defs[static_cast<size_t>(i)], r * 100 + i);
  std::vector<int32_t> ids;
  for (int32_t r = 0; r < 20; ++r) ids.push_back(Storage->IdOfRecord(r));
  auto check = [&](int from) {
    for (int32_t r : records)
      for (int i = from; i < 7; ++i) {
        SCOPED_TRACE(testing::Message() << "record " << r << " def " << i);
        const Variant v = Storage->RecordValue(r, defs[static_cast<size_t>(i)]);
        if (filled(r, i))
          EXPECT_EQ(v.AsInteger(), r * 100 + i);
        else
          EXPECT_TRUE(VarIsNull(v));
      }
    for (int32_t r = 0; r < 20; ++r) EXPECT_EQ(Storage->IdOfRecord(r), ids[static_cast<size_t>(r)]);
  };
  check(0);
  // The eighth cell's flag opens a second flag byte.
  TcxValueDef* eighth = Storage->MainDefs()->Add(TcxStringValueType::StaticClass(), true, false, nullptr);
  EXPECT_EQ(Storage->MainDefs()->RecordLength(), 2 + 4 + 7 * 4 + 8);
  check(0);
  for (int32_t r : records) EXPECT_TRUE(VarIsNull(Storage->RecordValue(r, eighth)));
  Storage->PutRecordValue(3, eighth, String("eight"));
  Storage->PutRecordValue(internal, eighth, String("internal"));
  // The first def goes: every flag moves down a bit, back into one byte.
  defs[0]->Free();
  EXPECT_EQ(Storage->MainDefs()->RecordLength(), 1 + 4 + 6 * 4 + 8);
  check(1);
  EXPECT_EQ(VarToStr(Storage->RecordValue(3, eighth)), "eight");
  EXPECT_EQ(VarToStr(Storage->RecordValue(internal, eighth)), "internal");
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(4, eighth)));
  // The internal record is still in use: the next one made is another.
  EXPECT_NE(Storage->NewInternalRecord(), internal);
}

// Records inserted and removed anywhere in a large storage (the record list is kept in pieces of a few
// thousand) keep every other record's value in order, as a plain array of them would.
TEST_F(StorageFixture, InsertsAndRemovalsAnywhereKeepTheOrderOfTheRest) {
  TcxValueDef* a = Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr);
  std::vector<int32_t> expected;
  for (int32_t r = 0; r < 20000; ++r) {
    Storage->PutRecordValue(Storage->AddRecord(), a, r);
    expected.push_back(r);
  }
  // Places on both sides of the boundaries between pieces, the first and the last.
  const int32_t places[] = {0, 1, 8191, 8192, 8193, 16383, 16384, 12345, 19999, 20000};
  int32_t next = 100000;
  for (const int32_t at : places) {
    const int32_t clamped = std::min(at, Storage->RecordCount());
    Storage->PutRecordValue(Storage->InsertEmptyRecord(clamped), a, next);
    expected.insert(expected.begin() + clamped, next++);
  }
  for (const int32_t at : places) {
    const int32_t clamped = std::min(at, Storage->RecordCount() - 1);
    Storage->RemoveRecord(clamped);
    expected.erase(expected.begin() + clamped);
    Storage->RemoveRecord(0);
    expected.erase(expected.begin());
  }
  ASSERT_EQ(Storage->RecordCount(), static_cast<int32_t>(expected.size()));
  for (int32_t r = 0; r < Storage->RecordCount(); ++r)
    ASSERT_EQ(Storage->RecordValue(r, a).AsInteger(), expected[static_cast<size_t>(r)]) << "record " << r;
  EXPECT_THROW(Storage->BufferOf(Storage->RecordCount()), std::out_of_range);
  // A record with no buffer yet reads null wherever it was inserted.
  Storage->InsertEmptyRecord(8192);
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(8192, a)));
  EXPECT_EQ(Storage->RecordValue(8193, a).AsInteger(), expected[8192]);
}

// Records longer than the first blocks of the record heap (a block holds at least two of them) keep
// their values, wherever the blocks and handles fall.
TEST_F(StorageFixture, LongRecordsKeepTheirValuesAcrossBlocks) {
  std::vector<TcxValueDef*> defs;
  for (int32_t i = 0; i < 1500; ++i) defs.push_back(Storage->MainDefs()->Add(TcxIntegerValueType::StaticClass(), true, false, nullptr));
  ASSERT_GT(Storage->MainDefs()->RecordLength(), 4096);
  for (int32_t r = 0; r < 40; ++r) {
    Storage->AddRecord();
    for (int32_t i = 0; i < 1500; i += 499) Storage->PutRecordValue(r, defs[static_cast<size_t>(i)], r * 10000 + i);
  }
  Storage->RemoveRecord(3);
  Storage->PutRecordValue(Storage->AddRecord(), defs[0], -1);
  for (int32_t r = 0; r < 39; ++r)
    for (int32_t i = 0; i < 1500; i += 499)
      ASSERT_EQ(Storage->RecordValue(r, defs[static_cast<size_t>(i)]).AsInteger(), (r < 3 ? r : r + 1) * 10000 + i);
  EXPECT_EQ(Storage->RecordValue(39, defs[0]).AsInteger(), -1);
  EXPECT_TRUE(VarIsNull(Storage->RecordValue(39, defs[499])));
}
