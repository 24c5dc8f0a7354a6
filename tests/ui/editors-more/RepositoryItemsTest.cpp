// The repository item classes and the default items chosen per value type and per field type.

#include <gtest/gtest.h>

#include <vector>

#include "UnitsEnvironment.h"
#include "db/DB.h"
#include "winapi/Headless.h"
#include "rtl/ClassRegistry.h"
#include "rtl/ScopeExit.h"
#include "rtl/Units.h"
#include "ui/base/cxControls.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxMaskEdit.h"
#include "winapi/UtilWindow.h"

// Exercises which repository item answers a value type, a field type or a field, and how a
// registry orders, finds and drops its entries. It also checks that the as-is check of an edit
// value agrees with the converting one, and that starting the default items makes no window. Cases
// on this fixture run in a headless window system with the units started around them, and reach
// the shared registries through EditDataRepositoryItems and EditDBRepositoryItems. The window
// check stands outside the fixture because it must start the units in two stages, with handle
// probes around the second.
class RepositoryItemsTest : public ::testing::Test {
protected:
  // The window system has to run before the units start, since some of them make hidden windows;
  // TearDown undoes the two steps in reverse, while that system still runs.
  void SetUp() override {
    headless::Init(320, 240);
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
};

TEST_F(RepositoryItemsTest, DefaultItemPerValueType) {
  TcxEditDataRegisteredRepositoryItems* r = EditDataRepositoryItems();
  ASSERT_NE(r, nullptr);
  struct Case {
    TcxValueTypeClass type;
    TClass item;
  };
  const Case cases[] = {
      {TcxBooleanValueType::StaticClass(), TcxEditRepositoryCheckBoxItem::StaticClass()},
      {TcxCurrencyValueType::StaticClass(), TcxEditRepositoryCurrencyItem::StaticClass()},
      {TcxFMTBcdValueType::StaticClass(), TcxEditRepositoryCurrencyItem::StaticClass()},
      {TcxDateTimeValueType::StaticClass(), TcxEditRepositoryDateItem::StaticClass()},
      {TcxSQLTimeStampValueType::StaticClass(), TcxEditRepositoryDateItem::StaticClass()},
      {TcxStringValueType::StaticClass(), TcxEditRepositoryTextItem::StaticClass()},
      {TcxIntegerValueType::StaticClass(), TcxEditRepositoryTextItem::StaticClass()},
      {TcxFloatValueType::StaticClass(), TcxEditRepositoryTextItem::StaticClass()},
  };
  for (const Case& c : cases) {
    TcxEditRepositoryItem* item = r->ItemForValueType(c.type);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ClassType(), c.item) << c.type->ClassName();
    EXPECT_EQ(item->Repository(), GetDefaultEditRepository());
  }
  // The two date-like types get separate items.
  EXPECT_NE(r->ItemForValueType(TcxDateTimeValueType::StaticClass()),
            r->ItemForValueType(TcxSQLTimeStampValueType::StaticClass()));
  // Freeing the check box item: Boolean data falls back to the text item.
  r->ItemForValueType(TcxBooleanValueType::StaticClass())->Free();
  // The second lookup must not give back the freed pointer: freeing the item has to remove its
  // entry. This comes last because it changes the registry that the table above relies on.
  EXPECT_EQ(r->ItemForValueType(TcxBooleanValueType::StaticClass())->ClassType(),
            TcxEditRepositoryTextItem::StaticClass());
}

TEST_F(RepositoryItemsTest, DefaultItemPerFieldType) {
  TcxEditDBRegisteredRepositoryItems* r = EditDBRepositoryItems();
  ASSERT_NE(r, nullptr);
  struct Case {
    TFieldType type;
    TClass item;
  };
  const Case cases[] = {
      {ftBoolean, TcxEditRepositoryCheckBoxItem::StaticClass()}, {ftDate, TcxEditRepositoryDateItem::StaticClass()},
      {ftDateTime, TcxEditRepositoryDateItem::StaticClass()},    {ftTimeStamp, TcxEditRepositoryDateItem::StaticClass()},
      {ftTime, TcxEditRepositoryTimeItem::StaticClass()},        {ftBlob, TcxEditRepositoryBlobItem::StaticClass()},
      {ftBytes, TcxEditRepositoryBlobItem::StaticClass()},       {ftMemo, TcxEditRepositoryMemoItem::StaticClass()},
      {ftGraphic, TcxEditRepositoryImageItem::StaticClass()},    {ftString, TcxEditRepositoryMaskItem::StaticClass()},
      {ftInteger, TcxEditRepositoryMaskItem::StaticClass()},     {ftFloat, TcxEditRepositoryMaskItem::StaticClass()},
      {ftLargeint, TcxEditRepositoryMaskItem::StaticClass()},    {ftFMTBcd, TcxEditRepositoryMaskItem::StaticClass()},
      {ftUnknown, TcxEditRepositoryMaskItem::StaticClass()},
  };
  // String and number types get a mask item here but a text item from the value type registry, so
  // the two tables cannot be merged.
  for (const Case& c : cases) {
    TcxEditRepositoryItem* item = r->ItemForFieldType(c.type);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ClassType(), c.item) << FieldTypeName(c.type);
  }
  // Types that share a class still get separate items.
  EXPECT_NE(r->ItemForFieldType(ftDate), r->ItemForFieldType(ftDateTime));

  // Fields: by kind and by the currency flag.
  auto* strings = New<TStringField>(nullptr);
  auto* floats = New<TFloatField>(nullptr);
  auto* money = New<TCurrencyField>(nullptr);
  auto* bcd = New<TBCDField>(nullptr);
  auto* lookup = New<TBooleanField>(nullptr);
  // As a plain Boolean field this one would get the check box item; the field kind has to be
  // looked at before the data type for the lookup item to win.
  lookup->SetFieldKind(fkLookup);
  EXPECT_EQ(r->ItemForField(nullptr), r->DefaultRepositoryItem());
  EXPECT_EQ(r->ItemForField(strings)->ClassType(), TcxEditRepositoryMaskItem::StaticClass());
  // This check has to run before SetCurrency(true) below: the same float field moves from the mask
  // item to the currency item once the flag is set.
  EXPECT_EQ(r->ItemForField(floats)->ClassType(), TcxEditRepositoryMaskItem::StaticClass());
  EXPECT_EQ(r->ItemForField(bcd)->ClassType(), TcxEditRepositoryMaskItem::StaticClass());
  EXPECT_TRUE(TcxEditDBRegisteredRepositoryItems::IsCurrencyField(money));
  floats->SetCurrency(true);
  EXPECT_TRUE(TcxEditDBRegisteredRepositoryItems::IsCurrencyField(floats));
  EXPECT_FALSE(TcxEditDBRegisteredRepositoryItems::IsCurrencyField(bcd));
  EXPECT_EQ(r->ItemForField(money), r->CurrencyRepositoryItem());
  EXPECT_EQ(r->ItemForField(money)->ClassType(), TcxEditRepositoryCurrencyItem::StaticClass());
  EXPECT_EQ(r->ItemForField(floats)->ClassType(), TcxEditRepositoryCurrencyItem::StaticClass());
  EXPECT_NE(EditDataRepositoryItems()->ItemForValueType(TcxCurrencyValueType::StaticClass()),
            EditDataRepositoryItems()->ItemForValueType(TcxFMTBcdValueType::StaticClass()));
  EXPECT_EQ(r->ItemForField(lookup), r->LookupRepositoryItem());
  EXPECT_EQ(r->ItemForField(lookup)->ClassType(), TcxEditRepositoryLookupComboBoxItem::StaticClass())
      << "a lookup field of Boolean type still gets the lookup item";
  // A registered currency item answers currency fields; a lookup item answers lookup fields of any type.
  auto* currencyItem = GetDefaultEditRepository()->CreateItem(TcxEditRepositorySpinItem::StaticClass());
  auto* lookupItem = GetDefaultEditRepository()->CreateItem(TcxEditRepositoryComboBoxItem::StaticClass());
  // The currency entry at version -1 is taken out first, so that freeing the new item later leaves
  // no currency entry at all. The lookup entry already present is left in place, so the new one at
  // version 0 has to outrank it.
  r->RemoveCurrencyEntry(-1);
  r->AddCurrencyEntry(0, currencyItem);
  r->AddLookupEntry(0, lookupItem);
  EXPECT_EQ(r->ItemForField(money), currencyItem);
  EXPECT_EQ(r->ItemForField(floats), currencyItem);
  EXPECT_EQ(r->ItemForField(lookup), lookupItem);
  currencyItem->Free();
  // With no currency entry left, a currency field falls to the general default item, not back to
  // the currency item it had at the start.
  EXPECT_EQ(r->ItemForField(money), r->DefaultRepositoryItem());
  // The list names TField* because the pointers have different types, from which the compiler
  // could not deduce one element type.
  for (TField* f : std::initializer_list<TField*>{strings, floats, money, bcd, lookup}) f->Free();
}

TEST_F(RepositoryItemsTest, RegistryOrderVersionsAndListeners) {
  TcxEditRepository* repository = GetDefaultEditRepository();
  auto* a = repository->CreateItem(TcxEditRepositoryTextItem::StaticClass());
  auto* b = repository->CreateItem(TcxEditRepositoryMaskItem::StaticClass());
  auto* registry = New<TcxEditRegisteredRepositoryItems>();
  EXPECT_EQ(registry->FindRepositoryItem(5), nullptr);
  registry->AddEntry(5, 1, a);
  registry->AddEntry(5, 1, b);  // the same key and version: the first stays
  EXPECT_EQ(registry->FindRepositoryItem(5), a);
  // Keys far apart (pointer identities on 64 bits) still order correctly.
  const TcxEditRepositoryItemKey big = TcxEditRepositoryItemKey(1) << 62, small = -big;
  registry->AddEntry(big, 0, b);
  registry->AddEntry(small, 0, a);
  registry->AddEntry(7, 3, b);
  registry->AddEntry(7, 9, a);
  // Entries run from the highest key down and, within a key, from the highest version down: here
  // big/0, 7/9, 7/3, 5/1, small/0. The order is strict, so a second 5/1 entry left by the refused
  // AddEntry would fail the loop as well.
  const auto& e = registry->Entries();
  for (size_t i = 1; i < e.size(); ++i)
    EXPECT_TRUE(e[i - 1].Key > e[i].Key || (e[i - 1].Key == e[i].Key && e[i - 1].Version > e[i].Version));
  EXPECT_EQ(registry->FindRepositoryItem(big), b);
  EXPECT_EQ(registry->FindRepositoryItem(small), a);
  // Key 0 ignores the main entries.
  EXPECT_EQ(registry->FindRepositoryItem(0), nullptr);
  // The default entry is kept apart from the main ones: it answers key 0 and also a key without an
  // entry, such as 12345.
  registry->AddDefaultEntry(0, b);
  EXPECT_EQ(registry->FindRepositoryItem(0), b);
  EXPECT_EQ(registry->FindRepositoryItem(12345), b);
  // Item a stands in three entries (5/1, small/0 and 7/9) yet has one listener: the registry
  // subscribes once per item, not once per entry.
  EXPECT_EQ(a->ListenerCount(), 1);
  registry->RemoveEntry(7, 9);
  EXPECT_EQ(registry->FindRepositoryItem(7), b);
  registry->RemoveEntry(7, 3);
  EXPECT_EQ(registry->FindRepositoryItem(7), b);  // the default now
  // Freeing an item removes all of its entries.
  b->Free();
  // The null needs two removals: had the default entry for b survived, it would still have
  // answered for big.
  EXPECT_EQ(registry->FindRepositoryItem(big), nullptr);
  EXPECT_EQ(registry->DefaultRepositoryItem(), nullptr);
  registry->Free();
  // The registry has to unsubscribe when it goes before its items; otherwise freeing a on the next
  // line would notify an object that is gone.
  EXPECT_EQ(a->ListenerCount(), 0);
  a->Free();
}

TEST_F(RepositoryItemsTest, HyperLinkAndRadioGroupItemsHoldTheirProperties) {
  auto* repository = New<TcxEditRepository>(nullptr);
  // The classes are fetched by name, so this also fails when an item class is not registered under
  // it.
  for (const char* name : {"TcxEditRepositoryHyperLinkItem", "TcxEditRepositoryRadioGroupItem"}) {
    TClass itemClass = GetClass(name);
    ASSERT_NE(itemClass, nullptr) << name;
    TcxEditRepositoryItem* item = repository->CreateItem(itemClass);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Properties()->InheritsFrom(String(name) == "TcxEditRepositoryHyperLinkItem"
                                                     ? TcxHyperLinkEditProperties::StaticClass()
                                                     : TcxRadioGroupProperties::StaticClass()))
        << name;
  }
  repository->Free();
}

TEST_F(RepositoryItemsTest, LookupFieldsGetAPlainLookupComboBoxWithoutLinesOrHeader) {
  TcxEditRepositoryItem* item = EditDBRepositoryItems()->LookupRepositoryItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ClassType(), TcxEditRepositoryLookupComboBoxItem::StaticClass());
  EXPECT_EQ(item->Repository(), GetDefaultEditRepository());
  auto* properties = dynamic_cast<TcxLookupComboBoxProperties*>(item->Properties());
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->ListOptions()->GridLines(), glNone);
  EXPECT_FALSE(properties->ListOptions()->ShowHeader());
  EXPECT_EQ(properties->DropDownListStyle(), lsEditFixedList);
  EXPECT_NE(item, EditDBRepositoryItems()->DefaultRepositoryItem());
  // The list has not been shown: it has no window.
  EXPECT_FALSE(properties->Grid()->HandleAllocated());
}

namespace {

int ThreadTopLevelCount() {
  int count = 0;
  // The lambda captures nothing, which is what lets it convert to a plain callback pointer; the
  // counter travels through the LPARAM instead. Returning TRUE keeps the enumeration going.
  EnumThreadWindows(
      GetCurrentThreadId(), [](HWND, LPARAM counter) -> BOOL {
        ++*reinterpret_cast<int*>(counter);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// A fresh message window, freed at once: the window system numbers its handles in creation order, so two
// probes bracket every window made between them, message windows included.
uintptr_t ProbeHandle() {
  HWND probe = AllocateHWnd(TWndMethod());
  DeallocateHWnd(probe);
  return reinterpret_cast<uintptr_t>(probe);
}

}  // namespace

// Starting the default items makes no window of any kind: a window made then would belong to whatever window
// system runs at that moment and outlive it when a case restarts the window system under started units.
// The units below the items keep their own hidden windows; they are started first.
// The check the display paths ask, on the value as it is, answers as the check that may bring the value to
// the kind's own form (a spin editor's number), for every registered kind, the list, mask, currency-format and
// float settings that change the answers, and values of every sort.
TEST_F(RepositoryItemsTest, EveryKindChecksAValueAsIsAsItsCheckDoes) {
  // The values include near misses: "1e400" is written as a number but exceeds the range of a
  // double, "PLUM" differs from a list entry in case, and the unassigned variant, Null and the
  // empty string are three separate values.
  const Variant values[] = {Variant(),
                            Variant::Null(),
                            Variant(String()),
                            Variant(String("12")),
                            Variant(String("2.5")),
                            Variant(String("1e400")),
                            Variant(String("plum")),
                            Variant(String("PLUM")),
                            Variant(String("12:30")),
                            Variant(String("01.02.2024")),
                            Variant(WideString(u"7")),
                            Variant(3),
                            Variant(2.5),
                            Variant(true),
                            Variant(false),
                            Variant::FromDateTime(45000.5)};
  std::vector<std::pair<String, TcxCustomEditProperties*>> kinds;
  // The guard is set up before the first object is made, so the properties are freed on a failed
  // ASSERT too.
  ScopeExit freeKinds([&] {
    for (auto& k : kinds) k.second->Free();
  });
  TcxRegisteredClasses* registered = GetRegisteredEditProperties();
  ASSERT_GE(registered->Count(), 10);
  for (int32_t i = 0; i < registered->Count(); ++i)
    kinds.emplace_back(registered->Items(i)->ClassName(),
                       CreateAs<TcxCustomEditProperties>(registered->Items(i)));
  auto* list = New<TcxComboBoxProperties>(nullptr);
  kinds.emplace_back("fixed list", list);
  list->SetDropDownListStyle(lsFixedList);
  list->Items()->Add("plum");
  list->Items()->Add("12");
  auto* masked = New<TcxMaskEditProperties>(nullptr);
  kinds.emplace_back("masked", masked);
  masked->SetMaskKind(emkStandard);
  masked->SetEditMask("99");
  auto* currency = New<TcxCurrencyEditProperties>(nullptr);
  kinds.emplace_back("currency with an edit format", currency);
  currency->SetEditFormat("0.00");
  auto* spin = New<TcxSpinEditProperties>(nullptr);
  kinds.emplace_back("float spin", spin);
  spin->SetValueType(vtFloat);
  for (auto& [name, properties] : kinds)
    for (bool focused : {false, true})
      for (const Variant& value : values) {
        // IsEditValueValid may rewrite its argument, so it works on a copy; the as-is check and
        // the next kind get the untouched value.
        Variant changed = value;
        EXPECT_EQ(properties->IsEditValueValidAsIs(value, focused), properties->IsEditValueValid(changed, focused))
            << name << " " << VarToStr(value) << (focused ? " focused" : "");
      }
}

TEST(RepositoryItemsStartup, StartingTheDefaultItemsMakesNoWindow) {
  headless::Init(320, 240);
  units_test::StartCaseUnits({&cxEditRepositoryItemsUnit, &cxTextEditUnit, &cxMaskEditUnit, &cxCalendarUnit,
                              &cxTimeEditUnit, &cxBlobEditUnit, &cxMemoUnit, &cxImageUnit, &cxLookupComboBoxUnit});
  // The two measures differ: the count sees windows that are still open, while the probes also
  // catch one that was made and destroyed in between.
  const int topLevels = ThreadTopLevelCount();
  const uintptr_t before = ProbeHandle();
  units_test::StartCaseUnits({&cxEditDataRepositoryItemsUnit, &cxEditDBRepositoryItemsUnit});
  const uintptr_t after = ProbeHandle();
  const uintptr_t next = ProbeHandle();
  // Two probes in a row give the handle distance with nothing made between them, and the distance
  // across the start must equal it. A window made during the start would push after further away
  // from before.
  EXPECT_EQ(after - before, next - after) << "windows were made while the items started";
  EXPECT_EQ(ThreadTopLevelCount(), topLevels);
  ASSERT_NE(EditDBRepositoryItems(), nullptr);
  ASSERT_NE(EditDBRepositoryItems()->LookupRepositoryItem(), nullptr);
  EXPECT_EQ(cxSettingsController()->Window(), nullptr);
  units_test::FinishCaseUnits();
  headless::Shutdown();
}
