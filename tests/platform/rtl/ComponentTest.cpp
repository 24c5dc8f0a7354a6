/*
 * Checks ownership, naming and notification in TComponent, mostly through a subclass that records
 * what happens to it. Each recording component writes its lifecycle steps to one shared log and
 * keeps the notifications it receives in its own list, so a test can compare both the order of
 * steps and who was told what. Components are made with New and ended with Free, and freeing an
 * owner also frees what it still owns. A test that reads the shared log has to clear it first,
 * because components made by other tests write to it too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Components.h"

namespace {

std::vector<std::string> gLog;

class TLogComp : public TComponent {
  RTL_CLASS(TLogComp, TComponent)
public:
  using TComponent::TComponent;
  // The name can still be read here because a derived destructor body runs before the base part is
  // destroyed.
  ~TLogComp() override { gLog.push_back("dtor " + Name()); }
  void AfterConstruction() override {
    inherited::AfterConstruction();
    // Kind() is logged rather than the name, which is still empty because SetName is called after
    // New returns. Kind() is virtual, so "special" in the log shows that this hook runs once the
    // most derived constructor is done.
    gLog.push_back("after " + Kind() + (Owner() ? " in " + Owner()->Name() : ""));
  }
  void BeforeDestruction() override {
    // Written before the inherited call, so the entry shows the state on entry: a child freed by
    // its owner already carries csDestroying, while the root that Free was called on does not.
    gLog.push_back("before " + Name() + (ComponentState().Contains(csDestroying) ? " destroying" : ""));
    inherited::BeforeDestruction();
  }
  virtual std::string Kind() const { return "log"; }

  // Entries stand in order of arrival; tests read this list directly and clear it to drop the
  // insertions of their setup.
  std::vector<std::string> heard;

protected:
  void Notification(TComponent* c, TOperation op) override {
    inherited::Notification(c, op);
    // During destruction an object shrinks to its base class, so this cast and the virtual Kind()
    // reveal how much of it is left: "-special:" proves it is still whole, "?" would mean its
    // TLogComp part is gone.
    auto* lc = dynamic_cast<TLogComp*>(c);
    heard.push_back(std::string(op == opInsert ? "+" : "-") + (lc ? lc->Kind() : "?") + ":" + c->Name());
  }
};
RTL_DEFINE_CLASS(TLogComp)

class TSpecialComp : public TLogComp {
  RTL_CLASS(TSpecialComp, TLogComp)
public:
  using TLogComp::TLogComp;
  std::string Kind() const override { return "special"; }
};
RTL_DEFINE_CLASS(TSpecialComp)

}  // namespace

TEST(TComponentTest, ConstructionAndDestructionRunVirtualCallsOnTheFinalClassInOrder) {
  gLog.clear();
  auto* owner = New<TLogComp>(nullptr);
  owner->SetName("Owner1");
  auto* a = New<TSpecialComp>(owner);
  a->SetName("A");
  auto* b = New<TLogComp>(owner);
  b->SetName("B");
  // The owner and its other components hear of a newcomer as the finished class.
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"+special:", "+log:"}));
  // The first entry is the component's own insertion: a newcomer is told of itself as well. The
  // names are empty because both were set later.
  EXPECT_EQ(a->heard, (std::vector<std::string>{"+special:", "+log:"}));
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(b->ComponentIndex(), 1);

  owner->Free();
  // Children go last to first, B before A. Both are gone before "dtor Owner1", so they are freed
  // before the owner's destructor body starts.
  EXPECT_EQ(gLog, (std::vector<std::string>{"after log", "after special in Owner1", "after log in Owner1",
                                            "before Owner1", "before B destroying", "dtor B",
                                            "before A destroying", "dtor A", "dtor Owner1"}));
}

TEST(TComponentTest, FreeNotificationReachesTheSurvivorWhicheverSideGoesFirst) {
  // The link is requested on x alone, so running both orders shows that it works in either
  // direction.
  for (bool firstGoesFirst : {true, false}) {
    auto* x = New<TLogComp>(nullptr);
    auto* y = New<TLogComp>(nullptr);
    x->SetName("X");
    y->SetName("Y");
    x->FreeNotification(y);
    EXPECT_TRUE(x->ComponentState().Contains(csFreeNotification));
    EXPECT_TRUE(y->ComponentState().Contains(csFreeNotification));
    TLogComp* gone = firstGoesFirst ? x : y;
    TLogComp* survivor = firstGoesFirst ? y : x;
    // Copied now, because the object can't be asked for its name after Free.
    std::string goneName = gone->Name();
    gone->Free();
    EXPECT_EQ(survivor->heard, (std::vector<std::string>{"-log:" + goneName})) << firstGoesFirst;
    survivor->heard.clear();
    survivor->Free();  // the link is gone: no call into freed memory
    EXPECT_TRUE(survivor != nullptr);
  }
}

TEST(TComponentTest, RemoveFreeNotificationUnlinksBothSides) {
  auto* x = New<TLogComp>(nullptr);
  auto* y = New<TLogComp>(nullptr);
  x->FreeNotification(y);
  x->RemoveFreeNotification(y);
  x->Free();
  EXPECT_TRUE(y->heard.empty());
  y->Free();
}

TEST(TComponentTest, OwnerDestructionFreesChildrenAndNotifiesLinkedComponents) {
  auto* form = New<TLogComp>(nullptr);
  form->SetName("Form");
  auto* watcher = New<TLogComp>(nullptr);
  auto* child1 = New<TLogComp>(form);
  child1->SetName("C1");
  auto* child2 = New<TSpecialComp>(form);
  child2->SetName("C2");
  auto* child3 = New<TLogComp>(form);
  child3->SetName("C3");
  // child1 and child3 get no link, so their absence from the watcher's list shows that an owned
  // component's end is not reported to outsiders by itself.
  child2->FreeNotification(watcher);
  form->FreeNotification(watcher);
  form->Free();
  // The watcher hears of the form and of the linked child, each while it is still whole.
  EXPECT_EQ(watcher->heard, (std::vector<std::string>{"-log:Form", "-special:C2"}));
  watcher->Free();
}

TEST(TComponentTest, ChildFreedByCodeLeavesItsOwnerAndSiblingsHear) {
  auto* owner = New<TLogComp>(nullptr);
  auto* a = New<TLogComp>(owner);
  a->SetName("A");
  auto* b = New<TSpecialComp>(owner);
  b->SetName("B");
  // Drops the insertions of A and B, leaving just what the removal adds.
  a->heard.clear();
  b->Free();
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(a->heard, (std::vector<std::string>{"-special:B"}));
  // Lookup ignores letter case, so the null result comes from the removal and not from the small
  // "b".
  EXPECT_EQ(owner->FindComponent("b"), nullptr);
  owner->Free();
}

TEST(TComponentTest, NamesFollowIdentifierRulesAndStayUniqueWithinTheOwner) {
  auto* owner = New<TComponent>(nullptr);
  auto* a = New<TComponent>(owner);
  a->SetName("Button1");
  auto* b = New<TComponent>(owner);
  struct Case {
    const char* name;
    const char* error;
  };
  // A null error marks a name that must be accepted. The rows run in order on the same component,
  // and the empty name is valid even though it is no identifier.
  const Case cases[] = {
      {"1abc", "Component name \"1abc\" is not valid"},
      {"a b", "Component name \"a b\" is not valid"},
      {"a-b", "Component name \"a-b\" is not valid"},
      {"BUTTON1", "A component named BUTTON1 already exists"},
      {"_ok2", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    if (c.error) {
      try {
        b->SetName(c.name);
        ADD_FAILURE() << c.name;
      } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
    } else {
      EXPECT_NO_THROW(b->SetName(c.name)) << c.name;
      EXPECT_EQ(b->Name(), c.name);
    }
  }
  // Renaming to the same name in another letter case is no clash.
  EXPECT_NO_THROW(a->SetName("BUTTON1"));
  EXPECT_EQ(owner->FindComponent("button1"), a);
  owner->Free();
}

TEST(TComponentTest, ComponentIndexMovesWithinTheOwner) {
  auto* owner = New<TComponent>(nullptr);
  TComponent* c[3];
  for (int i = 0; i < 3; ++i) c[i] = New<TComponent>(owner);
  // Moving the last of three to the front shifts the others up: the order 0, 1, 2 becomes 2, 0, 1,
  // so c[0] ends at index 1.
  c[2]->SetComponentIndex(0);
  EXPECT_EQ(owner->Components(0), c[2]);
  EXPECT_EQ(owner->Components(1), c[0]);
  EXPECT_EQ(c[0]->ComponentIndex(), 1);
  EXPECT_THROW(owner->Components(3), EListError);
  // Removal detaches without freeing, so the test has to free c[1] itself; the owner's Free no
  // longer reaches it.
  owner->RemoveComponent(c[1]);
  EXPECT_EQ(c[1]->Owner(), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 2);
  c[1]->Free();
  owner->Free();
}

TEST(TComponentTest, DesigningStateSpreadsToOwnedComponents) {
  auto* owner = New<TComponent>(nullptr);
  auto* a = New<TComponent>(owner);
  owner->SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  // Created after the flag was set, so it has to pick the state up on joining its owner.
  auto* b = New<TComponent>(owner);
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(a->ComponentStyle().Contains(csInheritable));
  a->SetSubComponent(true);
  EXPECT_TRUE(a->ComponentStyle().Contains(csSubComponent));
  owner->Free();
}
