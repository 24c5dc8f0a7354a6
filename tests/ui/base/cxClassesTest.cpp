/*
 * Checks the class registries, the sharing of widths, the recently-used and owning lists, the
 * object links and free notifications, and some small routines. Little classes declared at the top
 * serve as registry keys and answers, and helpers turn a list's or sharer's state into a vector
 * that can be compared in one step. Ownership is checked through FreedItems, a counter raised by
 * TKeyItem's destructor; two tests share it, so each sets it to 0 first. The tests of translation
 * and object links rely on state the cxClasses unit holds, so they start the unit before use and
 * finish it at the end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "UnitsEnvironment.h"
#include "rtl/StringLists.h"
#include "ui/base/cxClasses.h"

namespace {

// A small class tree for the registries: C <- A <- B <- D, and X apart.
class TRegC : public TObject {
  RTL_CLASS(TRegC, TObject)
};
RTL_DEFINE_CLASS(TRegC)
class TRegA : public TRegC {
  RTL_CLASS(TRegA, TRegC)
};
RTL_DEFINE_CLASS(TRegA)
class TRegB : public TRegA {
  RTL_CLASS(TRegB, TRegA)
};
RTL_DEFINE_CLASS(TRegB)
class TRegD : public TRegB {
  RTL_CLASS(TRegD, TRegB)
};
RTL_DEFINE_CLASS(TRegD)
class TRegX : public TObject {
  RTL_CLASS(TRegX, TObject)
};
RTL_DEFINE_CLASS(TRegX)
// Stand-ins for what a registration yields (painters, view-info classes).
class TImplA : public TObject {
  RTL_CLASS(TImplA, TObject)
};
RTL_DEFINE_CLASS(TImplA)
class TImplB : public TObject {
  RTL_CLASS(TImplB, TObject)
};
RTL_DEFINE_CLASS(TImplB)
class TImplC : public TObject {
  RTL_CLASS(TImplC, TObject)
};
RTL_DEFINE_CLASS(TImplC)
class TImplNew : public TObject {
  RTL_CLASS(TImplNew, TObject)
};
RTL_DEFINE_CLASS(TImplNew)

std::vector<TClass> ItemOrder(const TcxRegisteredClassList& list) {
  std::vector<TClass> order;
  for (int32_t i = 0; i < list.Count(); ++i) order.push_back(list.Items(i)->ItemClass);
  return order;
}

TEST(TcxRegisteredClassList, AncestorsComeFirstAndTheMostSpecificRegistrationAnswers) {
  auto* list = New<TcxRegisteredClassList>();
  list->AddRegistration(TRegA::StaticClass(), TImplA::StaticClass());
  list->AddRegistration(TRegB::StaticClass(), TImplB::StaticClass());
  list->AddRegistration(TRegC::StaticClass(), TImplC::StaticClass());
  // The registrations came in as A, B, C, but C is the ancestor of both others and has to stand
  // first; A precedes B for the same reason.
  EXPECT_EQ(ItemOrder(*list), (std::vector<TClass>{TRegC::StaticClass(), TRegA::StaticClass(), TRegB::StaticClass()}));

  struct TCase {
    TClass Item;
    TClass Expected;
  };
  // D was never registered and gets the answer of B, its nearest registered ancestor, not that of
  // A or C. X shares no registered ancestor, so it gets null.
  const TCase cases[] = {{TRegD::StaticClass(), TImplB::StaticClass()},
                         {TRegB::StaticClass(), TImplB::StaticClass()},
                         {TRegA::StaticClass(), TImplA::StaticClass()},
                         {TRegC::StaticClass(), TImplC::StaticClass()},
                         {TRegX::StaticClass(), nullptr}};
  for (const auto& c : cases) EXPECT_EQ(list->LookupRegisteredClass(c.Item), c.Expected) << c.Item->ClassName();

  // The newest registration of a class wins, and removing it brings the older one back.
  list->AddRegistration(TRegA::StaticClass(), TImplNew::StaticClass());
  EXPECT_EQ(list->LookupRegisteredClass(TRegA::StaticClass()), TImplNew::StaticClass());
  // A newer entry for A must not get in front of B's for a class derived from B: nearness in the
  // tree counts before age.
  EXPECT_EQ(list->LookupRegisteredClass(TRegD::StaticClass()), TImplB::StaticClass());
  // Removal goes by the pair of class and answer, so the older entry for A survives and the count
  // is back to 3.
  list->RemoveRegistration(TRegA::StaticClass(), TImplNew::StaticClass());
  EXPECT_EQ(list->LookupRegisteredClass(TRegA::StaticClass()), TImplA::StaticClass());
  EXPECT_EQ(list->Count(), 3);
  // Valid indexes end at 2, and one past them raises an error instead of reading beyond the list.
  EXPECT_THROW(list->Items(3), EListError);
  list->Free();
}

TEST(TcxRegisteredClasses, KeepsTheFirstDescriptionAndFindsByExactName) {
  auto* classes = New<TcxRegisteredClasses>(false);
  classes->Register(TRegA::StaticClass(), "A|first");
  classes->Register(TRegB::StaticClass(), "B|second");
  // Registering a class a second time changes nothing: the count stays at 2 and the first
  // description is kept.
  classes->Register(TRegA::StaticClass(), "A|again");
  ASSERT_EQ(classes->Count(), 2);
  EXPECT_EQ(classes->Descriptions(0), "A|first");
  EXPECT_EQ(classes->FindByClassName("TRegB"), TRegB::StaticClass());
  EXPECT_EQ(classes->FindByClassName("tregb"), nullptr);
  classes->Unregister(TRegA::StaticClass());
  EXPECT_EQ(classes->IndexOfClass(TRegA::StaticClass()), -1);
  // Unregistering closes the gap, so B moves from index 1 to 0. An index must not be kept across a
  // removal.
  EXPECT_EQ(classes->IndexOfClass(TRegB::StaticClass()), 0);
  classes->Free();
}

// One set of items with the widths expected for it, in the same order as the items; Name appears
// in the message when the case fails.
struct TAutoWidthCase {
  const char* Name;
  int32_t WidthToFill;
  std::vector<std::tuple<int32_t, int32_t, bool>> Items;  // requested, minimal, fixed
  std::vector<int32_t> Expected;
};

// The widths an auto-width object gives items of (requested, minimal, fixed) sharing AWidthToFill.
std::vector<int32_t> Shared(int32_t AWidthToFill, const std::vector<std::tuple<int32_t, int32_t, bool>>& AItems) {
  auto* obj = New<TcxAutoWidthObject>(static_cast<int32_t>(AItems.size()));
  obj->SetWidthToFill(AWidthToFill);
  for (auto [requested, minimal, fixed] : AItems) {
    TcxAutoWidthItem* item = obj->NewItem();
    // -1 marks an item whose width has not been worked out yet. An ASSERT can't be used here,
    // since it returns without a value and this function has one to return.
    EXPECT_EQ(item->CalculatedWidth, -1);
    item->RequestedWidth = requested;
    item->MinimalWidth = minimal;
    item->Fixed = fixed;
  }
  obj->Calculate();
  std::vector<int32_t> widths;
  for (int32_t i = 0; i < obj->Count(); ++i) widths.push_back(obj->ItemByIndex(i)->CalculatedWidth);
  obj->Free();
  return widths;
}

TEST(TcxAutoWidthObject, SharesTheWidth) {
  // In the second case equal shares would be 100, but the first item's minimum takes 150 and the
  // other two split the remaining 150. In the last, holding the first at 60 leaves 40 to share 10
  // to 80; the second's part of about 4 is under its 30, so it is held too and the third gets 10.
  // Thirds of 100 come out as 33, 34, 33, so rounding loses nothing.
  const TAutoWidthCase cases[] = {
      {"three equal", 300, {{100, 0, false}, {100, 0, false}, {100, 0, false}}, {100, 100, 100}},
      {"first held at its minimum", 300, {{100, 150, false}, {100, 0, false}, {100, 0, false}}, {150, 75, 75}},
      {"all fixed", 500, {{10, 0, true}, {20, 0, true}}, {10, 20}},
      {"fixed and open", 200, {{50, 0, true}, {100, 0, false}, {50, 0, false}}, {50, 100, 50}},
      {"rounded shares add up exactly", 100, {{1, 0, false}, {1, 0, false}, {1, 0, false}}, {33, 34, 33}},
      {"a minimum pushes the next one under its own", 100,
       {{10, 60, false}, {10, 30, false}, {80, 0, false}}, {60, 30, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(Shared(c.WidthToFill, c.Items), c.Expected) << c.Name;
}

// Widths a stored form may hold, at the ends of the integer range and adding up past it: the shares are
// worked out wide and come out as they would with room enough.
TEST(TcxAutoWidthObject, SharesWidthsAtTheEndsOfTheRange) {
  // Two requests of INT_MAX already add up past 32 bits, hence sums and products need a wider
  // type. Fixed items keep their width even when it exceeds the space, and the open one then falls
  // back to its minimum of 20. Requests that add up to 0 give no ratio to share by, so the widths
  // stay 0 and the 100 remains unfilled.
  const TAutoWidthCase cases[] = {
      {"one column as wide as the integer allows", 300, {{INT_MAX, 20, false}}, {300}},
      {"two that add past the range", 300, {{INT_MAX, 0, false}, {INT_MAX, 0, false}}, {150, 150}},
      {"a narrow one beside the widest", 400, {{INT_MAX, 0, false}, {100, 0, false}}, {400, 0}},
      {"two fixed at the top leave the rest its minimum", 300,
       {{INT_MAX, 0, true}, {INT_MAX, 0, true}, {100, 20, false}}, {INT_MAX, INT_MAX, 20}},
      {"a minimum at the top", 100, {{INT_MAX, INT_MAX, false}, {50, 0, false}}, {INT_MAX, 0}},
      {"requested widths at both ends", 100, {{INT_MIN, 0, false}, {INT_MAX, 0, false}}, {100, 0}},
      {"nothing to fill but the lowest", INT_MIN, {{100, 0, false}, {100, 0, false}}, {0, 0}},
      {"fixed at the bottom", INT_MAX, {{INT_MIN, 0, true}, {INT_MIN, 0, true}}, {INT_MIN, INT_MIN}},
      {"widths that add up to nothing", 100, {{0, 0, false}, {0, 0, false}}, {0, 0}},
      {"five that add to five billion", 1000,
       {{1000000000, 0, false}, {1000000000, 0, false}, {1000000000, 0, false}, {1000000000, 0, false},
        {1000000000, 0, false}},
       {200, 200, 200, 200, 200}},
  };
  for (const auto& c : cases) EXPECT_EQ(Shared(c.WidthToFill, c.Items), c.Expected) << c.Name;
}

// Random sets of widths from the ends of the range and between (a seeded loop): nothing overflows; with
// widths and minimums of no less than 0, a fixed item keeps its width, no other drops below its minimum,
// and the widths fill the space exactly unless every open item is held at its minimum.
TEST(TcxAutoWidthObject, AnyWidthsAreShared) {
  const int32_t kValues[] = {INT_MIN, INT_MIN + 1, -100, -1, 0, 1, 20, 100, 0xFFFFF, INT_MAX - 1, INT_MAX};
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so every run
  // tries the same sets and a reported round can be repeated.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 3000; ++round) {
    const int32_t fill = kValues[rng() % std::size(kValues)];
    std::vector<std::tuple<int32_t, int32_t, bool>> items(1 + rng() % 5);
    // Marks a set without negative numbers. The rules checked below hold for those alone; the
    // others still go through Shared, to show that it copes with them and returns a width per
    // item.
    bool plain = fill >= 0;
    for (auto& [requested, minimal, fixed] : items) {
      requested = kValues[rng() % std::size(kValues)];
      // About half of the minimums are 0, which leaves enough sets where the items are free to
      // stretch.
      minimal = rng() % 2 ? kValues[rng() % std::size(kValues)] : 0;
      fixed = rng() % 4 == 0;
      plain = plain && requested >= 0 && minimal >= 0;
    }
    const std::vector<int32_t> widths = Shared(fill, items);
    ASSERT_EQ(widths.size(), items.size());
    if (!plain) continue;
    // Up to five widths of INT_MAX are added here, which a 32-bit sum could not hold.
    int64_t sum = 0;
    // Stays true if the set has just fixed items, so their sum is not compared: nothing in such a
    // set can be stretched or shrunk to fit.
    bool allAtMinimum = true;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto [requested, minimal, fixed] = items[i];
      sum += widths[i];
      if (fixed) {
        EXPECT_EQ(widths[i], requested) << "round " << round << " item " << i;
        continue;
      }
      EXPECT_GE(widths[i], minimal) << "round " << round << " item " << i;
      allAtMinimum = allAtMinimum && widths[i] == minimal;
    }
    // One open item above its minimum means that there was space to give out, and then it must be
    // used up to the last pixel. With each at its minimum the sum may lie above the space, as with
    // a fixed INT_MAX in a space of 100, or below it if the requests are 0.
    if (!allAtMinimum) {
      EXPECT_EQ(sum, fill) << "round " << round;
    }
  }
}

// MRU entries that match by key and count how many of them were freed.
int FreedItems = 0;
class TKeyItem : public TcxMRUItem {
  RTL_CLASS(TKeyItem, TcxMRUItem)
public:
  explicit TKeyItem(int key) : Key(key) {}
  ~TKeyItem() override { ++FreedItems; }
  // The cast is unchecked, so a list that compares these items must hold nothing but TKeyItem.
  bool Matches(TcxMRUItem* AItem) override { return static_cast<TKeyItem*>(AItem)->Key == Key; }
  int Key;
};
RTL_DEFINE_CLASS(TKeyItem)

std::vector<int> Keys(TcxMRUItems* items) {
  std::vector<int> keys;
  for (int32_t i = 0; i < items->Count(); ++i) keys.push_back(static_cast<TKeyItem*>(items->Items(i))->Key);
  return keys;
}

TEST(TcxMRUItems, MatchMovesToTheFrontAndLimitTrims) {
  FreedItems = 0;
  auto* items = New<TcxMRUItems>();
  // Each new entry goes to the front, so the keys read backwards.
  for (int key = 1; key <= 5; ++key) items->Add(New<TKeyItem>(key));
  EXPECT_EQ(Keys(items), (std::vector<int>{5, 4, 3, 2, 1}));
  // Of the two entries with key 2 one remains, at the front, and the other is freed by the list.
  // The caller gives up its entry with Add and must not use it afterwards, since it may be the one
  // that goes.
  items->Add(New<TKeyItem>(2));  // matches index 3
  EXPECT_EQ(Keys(items), (std::vector<int>{2, 5, 4, 3, 1}));
  EXPECT_EQ(FreedItems, 1);
  // A negative limit is stored as 0, and 0 means no limit: the five entries stay.
  items->SetLimit(-5);
  EXPECT_EQ(items->Limit(), 0);
  EXPECT_EQ(items->Count(), 5);
  // Trimming takes the oldest entries from the end, 3 and 1, which brings the freed count to 3.
  // Adding 9 to the full list then pushes out 4, the fourth.
  items->SetLimit(3);
  EXPECT_EQ(Keys(items), (std::vector<int>{2, 5, 4}));
  items->Add(New<TKeyItem>(9));
  EXPECT_EQ(Keys(items), (std::vector<int>{9, 2, 5}));
  EXPECT_EQ(FreedItems, 4);
  items->Free();
  // Seven entries were created, five at the start and then 2 and 9, and each has been freed
  // exactly once.
  EXPECT_EQ(FreedItems, 7);
}

TEST(cxClassesRoutines, MakeUniqueComponentName) {
  auto* owner = New<TComponent>(nullptr);
  auto* parent = New<TComponent>(owner);
  parent->SetName("Grid");
  // The item's class matters, because its name without the leading T or the given prefix goes into
  // several of the expected names.
  auto* item = New<TcxFreeNotificator>(owner);
  struct TCase {
    const char* Name;
    TComponent* Parent;
    const char* BaseName;
    const char* Prefix;
    const char* Expected;
  };
  // A base that would begin with a digit gets the class name put in front. That also explains the
  // last case: once the non-ASCII letters are gone just "2" is left, so the 2 in the result comes
  // from the base and is no counter. An empty base does get a counter, starting from 1.
  const TCase cases[] = {
      {"digit-led base with a blank, prefix of the class name", nullptr, "1st col", "TcxFree", "Notificator1stcol"},
      {"empty base numbers from 1", nullptr, "", "", "cxFreeNotificator1"},
      {"prefix compared without case", nullptr, "", "tcxfree", "Notificator1"},
      {"plain base", nullptr, "Name_1", "", "Name_1"},
      {"parent's name first", parent, "Col", "", "GridCol"},
      {"non-ASCII letters dropped whole", nullptr, "Колонка2", "", "cxFreeNotificator2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeUniqueComponentName(owner, c.Parent, item, c.BaseName, c.Prefix), c.Expected) << c.Name;

  // Clashes with other components of the owner (not with the component itself) count up.
  auto* other1 = New<TComponent>(owner);
  other1->SetName("Column");
  auto* other2 = New<TComponent>(owner);
  // Names are compared without case, so COLUMN1 blocks Column1.
  other2->SetName("COLUMN1");
  item->SetName("Column2");
  // Column and Column1 are taken by others. Column2 is the item's own name and doesn't count as a
  // clash, so a component named once keeps its name when asked again.
  EXPECT_EQ(MakeUniqueComponentName(owner, nullptr, item, "Column", ""), "Column2");
  owner->Free();
}

TEST(cxClassesRoutines, TranslateStringUsesInstalledListsOnly) {
  units_test::StartCaseUnits({&cxClassesUnit});
  // Without lists the text comes back as it was, non-ASCII letters included.
  EXPECT_EQ(TranslateString("Текст"), "Текст");
  auto* sources = new TStringList;
  auto* targets = new TStringList;
  sources->Add("Cancel");
  targets->Add("Отмена");
  // The lists belong together by index: the target at the position of the source found is the
  // translation. The search minds the case, so "cancel" finds nothing and is returned unchanged.
  SetTranslationLists(sources, targets);
  EXPECT_EQ(TranslateString("Cancel"), "Отмена");
  EXPECT_EQ(TranslateString("cancel"), "cancel");
  SetTranslationLists(nullptr, nullptr);
  EXPECT_EQ(TranslateString("Cancel"), "Cancel");
  // The unit's finish frees the lists it was given; a restarted unit has none.
  SetTranslationLists(new TStringList, new TStringList);
  units_test::FinishCaseUnits();
  units_test::StartCaseUnits({&cxClassesUnit});
  EXPECT_EQ(TranslateString("Cancel"), "Cancel");
  units_test::FinishCaseUnits();
}

TEST(cxClassesRoutines, RangeMiddleIsTheFloorOfTheMean) {
  // Negative sums show the difference from plain integer division: -3 + 0 halves to -1.5, which
  // division would cut to -1, while the floor is -2. The last case overflows if the sum is formed
  // in 32 bits.
  const int32_t cases[][3] = {{1, 2, 1}, {2, 4, 3}, {0, 0, 0}, {-1, 0, -1}, {-3, 0, -2}, {-2, 0, -1}, {-5, 2, -2},
                              {INT32_MAX, INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(RangeMiddle(c[0], c[1]), c[2]) << c[0] << ", " << c[1];
}

TEST(cxClassesRoutines, MemoryStreamsEqual) {
  TMemoryStream a, b;
  EXPECT_TRUE(MemoryStreamsEqual(&a, &b));
  a.WriteBuffer("abc", 3);
  b.WriteBuffer("abd", 3);
  // Both streams stand at their end after writing, and the difference is still found, so the
  // comparison covers the contents and not just what follows the position.
  EXPECT_FALSE(MemoryStreamsEqual(&a, &b));
  // Writing at position 2 replaces the "d", so both hold "abc". Growing the stream to 4 afterwards
  // makes the sizes differ, which is enough for a false.
  b.SetPosition(2);
  b.WriteBuffer("c", 1);
  EXPECT_TRUE(MemoryStreamsEqual(&a, &b));
  b.WriteBuffer("", 0);
  b.SetSize(4);
  EXPECT_FALSE(MemoryStreamsEqual(&a, &b));
}

TEST(TcxObjectLink, ReadsNilOnceItsObjectIsGone) {
  // The live links are listed by the cxClasses unit.
  units_test::StartCaseUnits({&cxClassesUnit});
  auto* comp = New<TcxComponent>(nullptr);
  auto* plain = New<TcxMRUItems>();
  TcxObjectLink* compLink = AddObjectLink(comp);
  TcxObjectLink* plainLink = AddObjectLink(plain);
  TcxObjectLink* second = AddObjectLink(comp);
  EXPECT_EQ(ObjectLinkCount(), 3);
  EXPECT_EQ(compLink->Target(), comp);
  // A TcxComponent clears the links to itself when it is freed, both of them here. For the plain
  // object the test makes that call itself, and it has to come before Free.
  comp->Free();
  EXPECT_EQ(compLink->Target(), nullptr);
  EXPECT_EQ(second->Target(), nullptr);
  ResetObjectLinks(plain);
  EXPECT_EQ(plainLink->Target(), nullptr);
  plain->Free();
  // A link outlives its target and stays listed until it is removed, so whoever adds one must
  // remove it, even if it reads null by then.
  RemoveObjectLink(compLink);
  RemoveObjectLink(second);
  RemoveObjectLink(plainLink);
  EXPECT_EQ(ObjectLinkCount(), 0);
  // A link the unit's finish finds still listed is not carried over: a restarted unit lists none.
  auto* kept = New<TcxMRUItems>();
  TcxObjectLink* leftOver = AddObjectLink(kept);
  units_test::FinishCaseUnits();
  units_test::StartCaseUnits({&cxClassesUnit});
  EXPECT_EQ(ObjectLinkCount(), 0);
  // The restart dropped the link from the list but did not free it or clear its target. Its holder
  // can still read it and must still remove it, which works for an unlisted link too.
  EXPECT_EQ(leftOver->Target(), kept);
  RemoveObjectLink(leftOver);
  EXPECT_EQ(ObjectLinkCount(), 0);
  kept->Free();
  units_test::FinishCaseUnits();
}

TEST(TcxFreeNotificator, ReportsTheRemovedComponent) {
  auto* notificator = New<TcxFreeNotificator>(nullptr);
  std::vector<TComponent*> removed;
  notificator->OnComponentRemoved = [&removed](TComponent* c) { removed.push_back(c); };
  auto* watched = New<TComponent>(nullptr);
  auto* ignored = New<TComponent>(nullptr);
  RequestFreeNotification(notificator, watched);
  RequestFreeNotification(notificator, ignored);
  // A cancelled request must leave no trace: the component is freed below and may not appear in
  // the list. A request for null is accepted and does nothing.
  CancelFreeNotification(notificator, ignored);
  RequestFreeNotification(notificator, nullptr);
  // Kept for its address alone, which is compared after the component is gone and never followed.
  TComponent* watchedPtr = watched;
  watched->Free();
  ignored->Free();
  EXPECT_EQ(removed, std::vector<TComponent*>{watchedPtr});
  notificator->Free();
}

// A component that shows two companions to the designer.
class TLinkedComponent : public TcxComponent {
  RTL_CLASS(TLinkedComponent, TcxComponent)
public:
  using TcxComponent::TcxComponent;
  TComponent* First = nullptr;
  TComponent* Second = nullptr;

protected:
  // The order of adding decides the property: the first becomes FakeComponentLink1, the second
  // FakeComponentLink2, and with two collected the third stays null.
  void CollectFakeComponentLinks(TList* AList) override {
    AList->Add(First);
    AList->Add(Second);
  }
};
RTL_DEFINE_CLASS(TLinkedComponent)

TEST(TcxComponent, FakeLinksFollowTheCollectedComponentsAtDesignTime) {
  auto* owner = New<TComponent>(nullptr);
  auto* comp = New<TLinkedComponent>(owner);
  comp->First = New<TComponent>(owner);
  comp->Second = New<TComponent>(owner);
  comp->UpdateFakeComponentLinks();
  EXPECT_EQ(comp->FakeComponentLink1(), nullptr);  // only at design time
  comp->SetDesigning(true);
  // The links are not refreshed by the change of state, so the update is asked for again.
  comp->UpdateFakeComponentLinks();
  EXPECT_EQ(comp->FakeComponentLink1(), comp->First);
  EXPECT_EQ(comp->FakeComponentLink2(), comp->Second);
  EXPECT_EQ(comp->FakeComponentLink3(), nullptr);
  // Freeing a linked component clears its link without another update, so the designer never sees
  // a dangling pointer.
  comp->Second->Free();
  EXPECT_EQ(comp->FakeComponentLink2(), nullptr);
  owner->Free();
}

TEST(TcxInterfacedPersistent, AnswersItsOwner) {
  auto* owner = New<TComponent>(nullptr);
  auto* p = New<TcxInterfacedPersistent>(owner);
  EXPECT_EQ(GetPersistentOwner(p), owner);
  // The owner was created without an owner of its own, so the answer is null and not the component
  // itself.
  EXPECT_EQ(GetPersistentOwner(owner), nullptr);
  EXPECT_EQ(MakeSize(3, 4).cy, 4);
  p->Free();
  owner->Free();
}

TEST(TcxObjectList, ClearFreesEveryItem) {
  FreedItems = 0;
  auto* list = New<TcxObjectList>();
  list->Add(New<TKeyItem>(1));
  list->Add(New<TKeyItem>(2));
  EXPECT_EQ(static_cast<TKeyItem*>(list->Items(1))->Key, 2);
  // Clear empties the list but leaves it usable: the third item is added afterwards and freed
  // along with the list, for 3 in all.
  list->Clear();
  EXPECT_EQ(FreedItems, 2);
  list->Add(New<TKeyItem>(3));
  list->Free();
  EXPECT_EQ(FreedItems, 3);
}

}  // namespace
