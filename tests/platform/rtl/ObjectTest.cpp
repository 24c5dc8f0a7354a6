/*
 * Tests the runtime class system: creating objects through class references, checking types by
 * class and by name, and finding classes in a registry by their names. A small family under
 * TOwnedThing supplies the cases, with a descendant that overrides a method, an abstract one and
 * one whose construction fails at the end. The registry outlives a single test, so the tests that
 * register classes also unregister them before they finish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ClassRegistry.h"
#include "rtl/Persistent.h"
#include "rtl/System.h"

namespace {

// A family whose virtual constructor takes an owner, the way the component family does.
class TOwnedThing : public TPersistent {
  RTL_CLASS(TOwnedThing, TPersistent)
public:
  using VirtualCtorArg = TOwnedThing*;
  explicit TOwnedThing(TOwnedThing* owner) : FOwner(owner) {}
  void AfterConstruction() override {
    inherited::AfterConstruction();
    // Runs after the whole constructor chain, so the virtual call reaches the final class: a
    // TSpecialThing records "special". The same call in this class's constructor would give
    // "thing".
    FKindSeen = Kind();
  }
  virtual std::string Kind() const { return "thing"; }
  TOwnedThing* Owner() const { return FOwner; }
  const std::string& KindSeen() const { return FKindSeen; }

private:
  TOwnedThing* FOwner;
  std::string FKindSeen;
};
RTL_DEFINE_CLASS(TOwnedThing)

class TSpecialThing : public TOwnedThing {
  RTL_CLASS(TSpecialThing, TOwnedThing)
public:
  using TOwnedThing::TOwnedThing;
  std::string Kind() const override { return "special"; }
};
RTL_DEFINE_CLASS(TSpecialThing)

class TAbstractThing : public TOwnedThing {
  RTL_CLASS(TAbstractThing, TOwnedThing)
public:
  using TOwnedThing::TOwnedThing;
  virtual void Paint() = 0;
};
RTL_DEFINE_CLASS(TAbstractThing)

class TUnrelated : public TObject {
  RTL_CLASS(TUnrelated, TObject)
};
RTL_DEFINE_CLASS(TUnrelated)

class TFailingThing : public TOwnedThing {
  RTL_CLASS(TFailingThing, TOwnedThing)
public:
  using TOwnedThing::TOwnedThing;
  // Shared by all objects of the class, so a test that reads it sets it to zero first.
  static inline int Destroyed = 0;
  ~TFailingThing() override { ++Destroyed; }
  // By now the constructors have finished, so the object is complete and needs its destructor run.
  void AfterConstruction() override { throw EInvalidOperation("no"); }
};
RTL_DEFINE_CLASS(TFailingThing)

}  // namespace

TEST(TMetaClassTest, VirtualConstructorPassesTheOwnerAndReachesTheFinalClass) {
  TOwnedThing* owner = New<TOwnedThing>(nullptr);
  TClass cls = TSpecialThing::StaticClass();
  TOwnedThing* child = CreateAs<TOwnedThing>(cls, owner);
  EXPECT_EQ(child->ClassType(), cls);
  EXPECT_EQ(child->Owner(), owner);
  EXPECT_EQ(child->KindSeen(), "special");
  // Owner is a plain pointer here and frees nothing, so both objects are freed by hand.
  child->Free();
  owner->Free();
}

TEST(TMetaClassTest, AbstractClassesHaveNoFactory) {
  EXPECT_TRUE(TSpecialThing::StaticClass()->HasFactory());
  EXPECT_FALSE(TAbstractThing::StaticClass()->HasFactory());
  EXPECT_FALSE(TObject::StaticClass()->HasFactory());
  try {
    TAbstractThing::StaticClass()->Create();
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_NE(e.Message().find("TAbstractThing"), std::string::npos);
  }
}

TEST(TMetaClassTest, CreateAsRefusesClassesOutsideTheFamily) {
  EXPECT_THROW(CreateAs<TOwnedThing>(TUnrelated::StaticClass()), EInvalidCast);
  TUnrelated notAnOwner;
  // The class is in the family this time, but the constructor argument is not a TOwnedThing.
  EXPECT_THROW(TSpecialThing::StaticClass()->Create(&notAnOwner), EInvalidCast);
}

TEST(TMetaClassTest, ThrowingAfterConstructionDestroysTheObject) {
  TFailingThing::Destroyed = 0;
  EXPECT_THROW(TFailingThing::StaticClass()->Create(), EInvalidOperation);
  // The caller gets an exception and no pointer, so Create itself has to destroy the object, and
  // just once.
  EXPECT_EQ(TFailingThing::Destroyed, 1);
}

TEST(TObjectTest, IsAndFreeObjectOnNull) {
  TSpecialThing* t = New<TSpecialThing>(nullptr);
  TObject* o = t;
  EXPECT_TRUE(o->Is<TOwnedThing>());
  EXPECT_TRUE(o->Is<TPersistent>());
  EXPECT_FALSE(o->Is<TUnrelated>());
  EXPECT_TRUE(o->ClassNameIs("tspecialTHING"));
  // One letter short: the whole name must match, not only its beginning.
  EXPECT_FALSE(o->ClassNameIs("TSpecialThin"));
  FreeObject(o);
  FreeObject(nullptr);
}

TEST(ClassRegistryTest, FindsByNameCaseInsensitivelyWithAncestorsUpToTPersistent) {
  // Registering one class brings its ancestors in up to TPersistent; TObject stays outside.
  RegisterClass(TSpecialThing::StaticClass());
  EXPECT_EQ(GetClass("tspecialthing"), TSpecialThing::StaticClass());
  EXPECT_EQ(GetClass("TOwnedThing"), TOwnedThing::StaticClass());
  EXPECT_EQ(GetClass("TPersistent"), TPersistent::StaticClass());
  EXPECT_EQ(GetClass("TObject"), nullptr);
  RegisterClass(TSpecialThing::StaticClass());  // again: no error
  // The ancestors were registered along with the class, so they are named here as well to leave
  // nothing behind for later tests.
  UnRegisterClasses({TSpecialThing::StaticClass(), TOwnedThing::StaticClass(), TPersistent::StaticClass()});
  EXPECT_EQ(GetClass("TSpecialThing"), nullptr);
}

TEST(ClassRegistryTest, FindClassNamesTheMissingClass) {
  try {
    FindClass("TNoSuchThing");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TNoSuchThing not found");
  }
}

TEST(ClassRegistryTest, AnotherClassUnderATakenNameIsRefusedAliasesResolve) {
  RegisterClass(TUnrelated::StaticClass());
  RegisterClassAlias(TUnrelated::StaticClass(), "TOldUnrelated");
  EXPECT_EQ(FindClass("toldunrelated"), TUnrelated::StaticClass());
  try {
    // An alias competes for names with registered classes, so one that belongs to another class is
    // refused.
    RegisterClassAlias(TSpecialThing::StaticClass(), "TUnrelated");
    FAIL();
  } catch (const EFilerError& e) {
    EXPECT_EQ(e.Message(), "A class named TUnrelated already exists");
  }
  UnRegisterClass(TUnrelated::StaticClass());
  // Unregistering the class takes its alias away too.
  EXPECT_EQ(GetClass("TOldUnrelated"), nullptr);
}
