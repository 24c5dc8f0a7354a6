/*
 * Pins down the behaviour of the pointer lists: the order of notifications, error texts, growth,
 * ownership of objects, reference counts and locking. Most checks work through a log: list items
 * or the list itself append to a vector of strings, which is then compared as a whole, so a
 * missing, extra or misplaced event fails. The log has to be declared before whatever writes to
 * it, because destructors still append at the end of a scope. The last test feeds both sorts an
 * order chosen while they run and measures how deep their calls nest.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rtl/Interfaces.h"
#include "rtl/Lists.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"

#include "QuickSortAdversary.h"

namespace {

// Records every notification as "added:x", "deleted:x", "extracted:x" with x the pointed-to char.
class TLoggingList : public TList {
  RTL_CLASS(TLoggingList, TList)
public:
  std::vector<std::string>* log = nullptr;

protected:
  // The action serves as index into names, so the array must follow the order of the
  // TListNotification values. ptr is dereferenced without a check, which relies on the list not
  // notifying for nil.
  void Notify(void* ptr, TListNotification action) override {
    static const char* const names[] = {"added", "extracted", "deleted"};
    log->push_back(std::string(names[action]) + ":" + *static_cast<char*>(ptr));
  }
};
RTL_DEFINE_CLASS(TLoggingList)

// An object that reports its destruction.
class TTracked : public TObject {
  RTL_CLASS(TTracked, TObject)
public:
  // The log is borrowed, not owned, and must outlive the object, since the destructor writes to
  // it.
  TTracked(std::vector<std::string>* log, std::string name) : FLog(log), FName(std::move(name)) {}
  ~TTracked() override { FLog->push_back("freed:" + FName); }

private:
  std::vector<std::string>* FLog;
  std::string FName;
};
RTL_DEFINE_CLASS(TTracked)

class TTrackedChild : public TTracked {
  RTL_CLASS(TTrackedChild, TTracked)
public:
  using TTracked::TTracked;
};
RTL_DEFINE_CLASS(TTrackedChild)

std::string Message(const std::function<void()>& fn) {
  // Catches EListError alone; another exception type travels on and fails the test instead of
  // being turned into text.
  try {
    fn();
  } catch (const EListError& e) {
    return e.ClassName() + ": " + e.Message();
  }
  return "no error";
}

// The lists store the addresses of these, so the address is the identity of an item and the
// character is just its label in the logs.
char a = 'a', b = 'b', c = 'c', d = 'd';

std::string Chars(TList* list) {
  std::string s;
  // Nil entries show as '-', so the string has one character per slot and its length equals Count.
  for (int32_t i = 0; i < list->Count(); ++i) s += list->Items(i) ? *static_cast<char*>(list->Items(i)) : '-';
  return s;
}

}  // namespace

TEST(TListTest, NotifiesAdditionsAndRemovalsInOrderAndSkipsNil) {
  std::vector<std::string> log;
  auto* list = New<TLoggingList>();
  list->log = &log;
  list->Add(&a);
  list->Add(nullptr);
  list->Insert(0, &b);
  // The list goes from b,a,nil to b,c,nil. The old item is reported before the new one, hence
  // "deleted:a" ahead of "added:c" in the log.
  list->SetItems(1, &c);  // replaces a
  list->SetItems(1, &c);  // same item: nothing happens
  EXPECT_EQ(list->Extract(&b), &b);
  EXPECT_EQ(list->Extract(&d), nullptr);
  list->Add(&d);
  // Before the move the list is c,nil,d; taking c out and putting it at index 2 gives nil,d,c.
  list->Move(0, 2);  // moving is silent
  EXPECT_EQ(Chars(list), "-dc");
  EXPECT_EQ(list->Remove(&d), 1);
  list->Add(&a);
  list->Free();  // clears last item first
  EXPECT_EQ(log, (std::vector<std::string>{"added:a", "added:b", "deleted:a", "added:c", "extracted:b", "added:d",
                                           "deleted:d", "added:a", "deleted:a", "deleted:c"}));
}

TEST(TListTest, IndexAndBoundErrorsCarryTheOffendingValue) {
  TList list;
  list.Add(&a);
  list.Add(&b);
  // The number in brackets is the argument that was refused, or the index derived from it: Last on
  // an empty list asks for 0 - 1 = -1. The capacity of 1 is refused because two items are held.
  struct Case {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { list.Items(2); }, "EListError: List index out of bounds (2)"},
      {[&] { list.Items(-1); }, "EListError: List index out of bounds (-1)"},
      {[&] { list.SetItems(5, &c); }, "EListError: List index out of bounds (5)"},
      {[&] { list.Insert(3, &c); }, "EListError: List index out of bounds (3)"},
      {[&] { list.Delete(2); }, "EListError: List index out of bounds (2)"},
      {[&] { list.Exchange(0, 7); }, "EListError: List index out of bounds (7)"},
      {[&] { list.Move(0, 2); }, "EListError: List index out of bounds (2)"},
      {[&] { list.SetCapacity(1); }, "EListError: List capacity out of bounds (1)"},
      {[&] { list.SetCount(-1); }, "EListError: List count out of bounds (-1)"},
      {[&] { TList empty; empty.First(); }, "EListError: List index out of bounds (0)"},
      {[&] { TList empty; empty.Last(); }, "EListError: List index out of bounds (-1)"},
  };
  for (const Case& tc : cases) EXPECT_EQ(Message(tc.call), tc.expected);
  // The refused calls must have left both items in place.
  EXPECT_EQ(Chars(&list), "ab");
}

TEST(TListTest, SetCountPadsWithNilAndShrinksFromTheEnd) {
  std::vector<std::string> log;
  auto* list = New<TLoggingList>();
  list->log = &log;
  list->Add(&a);
  list->Add(&b);
  list->Add(&c);
  // The two padding slots are nil and so add nothing to the log. Shrinking from 5 to 1 passes them
  // silently, then reports c before b.
  list->SetCount(5);
  EXPECT_EQ(Chars(list), "abc--");
  list->SetCount(1);
  EXPECT_EQ(Chars(list), "a");
  EXPECT_EQ(log, (std::vector<std::string>{"added:a", "added:b", "added:c", "deleted:c", "deleted:b"}));
  list->Free();
}

TEST(TListTest, GrowsCapacityInThePlatformSteps) {
  TList list;
  std::vector<int32_t> capacities;
  // Each change of capacity is recorded once. The steps are 4 up to 12, then 16 up to 76, then a
  // quarter of the current size: 76 + 19 = 95. Eighty additions are enough to pass 76 and see that
  // last step.
  for (int i = 0; i < 80; ++i) {
    list.Add(nullptr);
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(TListTest, SortPackExchangeAndExpand) {
  TList list;
  // The array ends with a zero character, which the test in the loop keeps out of the list.
  char items[] = "dbacb";
  for (char& ch : items)
    if (ch) list.Add(&ch);
  list.Add(nullptr);
  // Has to come before Sort, because the comparison dereferences both pointers and could not take
  // the nil.
  list.Pack();
  list.Sort([](void* x, void* y) { return int32_t(*static_cast<char*>(x)) - *static_cast<char*>(y); });
  EXPECT_EQ(Chars(&list), "abbcd");
  list.Exchange(0, 4);
  EXPECT_EQ(Chars(&list), "dbbca");
  while (list.Count() < list.Capacity()) list.Add(nullptr);
  // The list is exactly full here, the state in which Expand has to make room.
  int32_t full = list.Capacity();
  EXPECT_EQ(list.Expand(), &list);
  EXPECT_GT(list.Capacity(), full);
}

TEST(TListTest, AssignOperatorsCombineLists) {
  struct Case {
    TListAssignOp op;
    const char* expected;
  } cases[] = {{laCopy, "bcd"}, {laAnd, "bc"}, {laOr, "abcd"}, {laXor, "ad"}, {laSrcUnique, "a"}, {laDestUnique, "d"}};
  // Fresh lists for each operator, since Assign changes dest. With dest abc and source bcd, b and
  // c are shared, a is found in dest alone and d in source alone, so the six results can be told
  // apart by operator, and laOr shows d appended after dest's own items.
  for (const Case& tc : cases) {
    TList dest, source;
    dest.Add(&a);
    dest.Add(&b);
    dest.Add(&c);
    source.Add(&b);
    source.Add(&c);
    source.Add(&d);
    dest.Assign(&source, tc.op);
    EXPECT_EQ(Chars(&dest), tc.expected) << "operator " << tc.op;
  }
}

TEST(TObjectListTest, FreesWhatItDeletesButNotWhatItHandsBack) {
  std::vector<std::string> log;
  auto* list = New<TObjectList>();
  // Plain objects outside the New and Free rule for components and interfaced objects, so a raw
  // new is fine here.
  auto* o1 = new TTracked(&log, "1");
  auto* o2 = new TTracked(&log, "2");
  auto* o3 = new TTracked(&log, "3");
  auto* o4 = new TTracked(&log, "4");
  auto* o5 = new TTracked(&log, "5");
  list->Add(o1);
  list->Add(o2);
  list->Add(o3);
  list->Add(o4);
  list->Delete(0);
  // Extract gives o2 back to the test. With o1 deleted and o3 removed next, o4 is at index 0 when
  // it is replaced.
  EXPECT_EQ(list->Extract(o2), o2);
  list->Remove(o3);
  list->SetItems(0, o5);  // replaces o4
  EXPECT_EQ(log, (std::vector<std::string>{"freed:1", "freed:3", "freed:4"}));
  list->Add(o2);
  // Ownership is looked at when an item is removed, not when it is added: o2 goes in under an
  // owning list and still survives. The test must then free it itself.
  list->SetOwnsObjects(false);
  list->Remove(o2);
  list->SetOwnsObjects(true);
  list->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"freed:1", "freed:3", "freed:4", "freed:5"}));
  o2->Free();
}

TEST(TObjectListTest, ClearFreesAndNonOwningListLeavesObjectsAlone) {
  std::vector<std::string> log;
  auto* kept = new TTracked(&log, "kept");
  {
    auto* list = New<TObjectList>(false);
    list->Add(kept);
    // Freeing a list that does not own its items leaves kept usable, so the owning list below can
    // take it over.
    list->Free();
  }
  EXPECT_TRUE(log.empty());
  auto* list = New<TObjectList>();
  list->Add(kept);
  list->Add(new TTracked(&log, "other"));
  list->Clear();
  // Clear works from the last item to the first, so "other" goes before "kept".
  EXPECT_EQ(log, (std::vector<std::string>{"freed:other", "freed:kept"}));
  list->Free();
}

TEST(TObjectListTest, FindInstanceOfExactOrInherited) {
  std::vector<std::string> log;
  TObjectList list;
  list.Add(new TTracked(&log, "base"));
  list.Add(new TTrackedChild(&log, "child"));
  // Arguments are the class, whether it must match exactly, and the start index. By default a
  // descendant counts too, so a search for TTracked from index 1 finds the child; an exact search
  // for TObject finds neither.
  EXPECT_EQ(list.FindInstanceOf(TTrackedChild::StaticClass()), 1);
  EXPECT_EQ(list.FindInstanceOf(TTracked::StaticClass()), 0);
  EXPECT_EQ(list.FindInstanceOf(TTracked::StaticClass(), false, 1), 1);
  EXPECT_EQ(list.FindInstanceOf(TObject::StaticClass(), true), -1);
}

TEST(TThreadListTest, DuplicatesModes) {
  auto* list = New<TThreadList>();
  list->Add(&a);
  list->Add(&a);  // dupIgnore by default
  // LockList hands out the inner list and keeps it locked, so even reading Count needs the
  // matching UnlockList.
  EXPECT_EQ(list->LockList()->Count(), 1);
  list->UnlockList();
  list->SetDuplicates(dupAccept);
  list->Add(&a);
  EXPECT_EQ(list->LockList()->Count(), 2);
  list->UnlockList();
  list->SetDuplicates(dupError);
  std::string msg = Message([&] { list->Add(&a); });
  // rfind with start 0 compares the beginning of the message and leaves the item's value after it
  // open.
  EXPECT_EQ(msg.rfind("EListError: List does not allow duplicates ($0", 0), 0u) << msg;
  // Two copies are held, as the refused Add changed nothing; Remove takes one of them.
  list->Remove(&a);
  EXPECT_EQ(list->LockList()->Count(), 1);
  list->UnlockList();
  list->Clear();
  EXPECT_EQ(list->LockList()->Count(), 0);
  list->UnlockList();
  list->Free();
}

TEST(TThreadListTest, ConcurrentAddsAllArrive) {
  auto* list = New<TThreadList>();
  // Sized before the threads start, so the addresses stay valid. The integers all have distinct
  // addresses, so the default mode that ignores duplicates drops none, and 4 * 500 = 2000 must
  // arrive.
  std::vector<std::vector<int>> values(4, std::vector<int>(500));
  std::vector<std::thread> threads;
  for (auto& v : values)
    threads.emplace_back([&list, &v] {
      for (int& x : v) list->Add(&x);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(list->LockList()->Count(), 2000);
  list->UnlockList();
  list->Free();
}

TEST(TListOfTest, TypedAccessorsOverTheSameList) {
  TListOf<char> list;
  list.Add(&b);
  list.Insert(0, &a);
  // Assigning to char* without a cast is part of the test: it compiles because the accessors
  // return the item type.
  char* first = list.First();
  EXPECT_EQ(*first, 'a');
  EXPECT_EQ(*list.Items(1), 'b');
  EXPECT_EQ(list.IndexOf(&b), 1);
  EXPECT_EQ(list.Extract(&a), &a);
  EXPECT_EQ(list.Count(), 1);
}

namespace {

class INamed : public virtual IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{5A0C6E2B-91D4-4F3A-8C7E-2B6D9F1A3E47}");
  virtual std::string Name() = 0;
};

class TNamed : public TInterfacedObject, public INamed {
  RTL_CLASS(TNamed, TInterfacedObject)
  RTL_INTERFACES(INamed)
public:
  TNamed(std::vector<std::string>* log, std::string name) : FLog(log), FName(std::move(name)) {}
  ~TNamed() override { FLog->push_back("freed:" + FName); }
  std::string Name() override { return FName; }

private:
  std::vector<std::string>* FLog;
  std::string FName;
};
RTL_DEFINE_CLASS(TNamed)

}  // namespace

TEST(TInterfaceListTest, HoldsOneReferencePerEntryAndDropsItOnRemoval) {
  std::vector<std::string> log;
  auto* list = New<TInterfaceList>();
  // x and y are raw pointers that hold no reference. Once the list has let go of its last one, the
  // object is gone and the pointer must not be used.
  auto* x = New<TNamed>(&log, "x");
  auto* y = New<TNamed>(&log, "y");
  IPtr<INamed> z(New<TNamed>(&log, "z"));
  list->Add(x);
  list->Add(x);  // duplicates are allowed, each with its own reference
  list->Insert(0, y);
  list->Add(z);
  list->Add(nullptr);
  EXPECT_EQ(x->RefCount(), 2);
  // _AddRef returns the new count: z itself, the list's entry and this call make 3. The _Release
  // below takes the extra one back.
  EXPECT_EQ(z.get()->_AddRef(), 3);
  z.get()->_Release();
  EXPECT_EQ(list->IndexOf(x), 1);
  IPtr<IInterface> first = list->First();
  EXPECT_EQ(dynamic_cast<INamed*>(first.get())->Name(), "y");
  EXPECT_EQ(list->Last(), nullptr);

  list->Delete(0);  // y lives on through `first`
  EXPECT_TRUE(log.empty());
  first.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"freed:y"}));
  // The list is now x,x,z,nil, so the first x is at 0. Removing it leaves one reference, held by
  // the entry that moved up to 0, which is then overwritten with nil; the slot itself stays, so
  // Count is 3.
  EXPECT_EQ(list->Remove(x), 0);
  EXPECT_EQ(x->RefCount(), 1);
  list->SetItems(0, nullptr);  // the last reference to x
  EXPECT_EQ(log, (std::vector<std::string>{"freed:y", "freed:x"}));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(Message([&] { list->Items(3); }), "EListError: List index out of bounds (3)");
  EXPECT_EQ(Message([&] { list->Delete(-1); }), "EListError: List index out of bounds (-1)");
  z.reset();
  EXPECT_EQ(log.size(), 2u);  // the list still holds z
  list->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"freed:y", "freed:x", "freed:z"}));
}

TEST(TInterfaceListTest, ConcurrentAddsAndRemovesKeepCountsRight) {
  std::vector<std::string> log;
  auto* list = New<TInterfaceList>();
  IPtr<INamed> shared(New<TNamed>(&log, "shared"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // A thread adds its 200 before it removes 100, so there is always an entry to remove. What
      // remains is 4 * (200 - 100) = 400.
      for (int i = 0; i < 200; ++i) list->Add(shared);
      for (int i = 0; i < 100; ++i) list->Remove(shared.get());
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(list->Count(), 400);
  list->Lock();
  // Cutting 400 entries to 1 must release 399 references. shared and the remaining entry then hold
  // 2, which _AddRef raises to 3.
  list->SetCount(1);
  list->Unlock();
  EXPECT_EQ(shared.get()->_AddRef(), 3);
  shared.get()->_Release();
  list->Clear();
  EXPECT_EQ(list->Capacity(), 0);
  list->Free();
  // shared still holds the object here, so its destructor has not yet written to the log.
  EXPECT_TRUE(log.empty());
}

namespace {
// The comparison lambdas capture nothing, so they reach the adversary through this pointer. It is
// set before each sort and cleared at the end.
quicksort::TQuickSortAdversary* gAdversary = nullptr;
}  // namespace

// Whatever the order of the items, the sorts' calls nest only as deep as log2 of the count: the smaller side
// of a partition is the one sorted by a call. Before, the left side was, and an order that always leaves the
// pivot greatest nested one call per item (a stack overflow for a long enough list).
TEST(QuickSortDepth, AnAdversarialOrderNestsTheCallsOnlyLogarithmicallyDeep) {
  constexpr int32_t kCount = 4000;
  // Taken as bytes, 65536 over 4000 items is about 16 per item, too little for one nested call
  // each, while some 12 levels (log2 of 4000) may use over 5000 apiece.
  constexpr uintptr_t kStackBound = 64 * 1024;
  std::vector<int32_t> ids(kCount);
  for (int32_t i = 0; i < kCount; ++i) ids[static_cast<size_t>(i)] = i;
  {
    quicksort::TQuickSortAdversary adversary(kCount);
    gAdversary = &adversary;
    TList list;
    for (int32_t& id : ids) list.Add(&id);
    // Called after the list is filled and directly before the sort, in the frame that starts it.
    adversary.MarkTop();
    list.Sort([](void* a, void* b) { return gAdversary->Compare(*static_cast<int32_t*>(a), *static_cast<int32_t*>(b)); });
    EXPECT_LT(adversary.Deepest, kStackBound) << "TList.Sort";
    // Shallow nesting is worth nothing if the order is wrong, so neighbours are compared by the
    // values the adversary ended up with.
    for (int32_t i = 1; i < kCount; ++i)
      EXPECT_LE(adversary.ValueOf(*static_cast<int32_t*>(list.Items(i - 1))),
                adversary.ValueOf(*static_cast<int32_t*>(list.Items(i))));
  }
  {
    quicksort::TQuickSortAdversary adversary(kCount);
    gAdversary = &adversary;
    TStringList list;
    // The object slot carries the item's number, not a real object. It moves with its string
    // during the sort, so an index can be turned back into the item it now holds. These values
    // must never be dereferenced.
    for (int32_t i = 0; i < kCount; ++i) list.AddObject(IntToStr(i), reinterpret_cast<TObject*>(static_cast<intptr_t>(i)));
    auto id = [](TStringList* l, int32_t index) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(l->Objects(index))); };
    adversary.MarkTop();
    list.CustomSort([](TStringList* l, int32_t a, int32_t b) {
      auto idOf = [l](int32_t index) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(l->Objects(index))); };
      return gAdversary->Compare(idOf(a), idOf(b));
    });
    EXPECT_LT(adversary.Deepest, kStackBound) << "TStringList.CustomSort";
    for (int32_t i = 1; i < kCount; ++i)
      EXPECT_LE(adversary.ValueOf(id(&list, i - 1)), adversary.ValueOf(id(&list, i)));
  }
  gAdversary = nullptr;
}
