/*
 * Tests the settings object behind an editor: when it reports changes, where its unassigned values
 * come from, what a copy carries over and how a typed value is validated. Reports are counted by a
 * handler on OnPropertiesChanged, and update brackets, the change lock and a dying owner each
 * alter that count. An unassigned alignment or read-only state is asked from the linked provider
 * at every read, so it can change without a setter call. Validation hands the value, the error
 * text and the failure flag by reference to the own handler and then to the repository item's,
 * with a small test site in the editor's role.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "UnitsEnvironment.h"
#include "EditSupport.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEdit.h"
#include "winapi/Headless.h"

namespace {

using edit_test::Owned;

// Compared exactly with the text the library returns, so a change of wording there has to be
// repeated here.
const char* const kInvalidValueText = "Введено неверное значение. Нажмите Esc для отмены";

// A kind that validates typed display values, as text editors do.
class TValidatingProperties : public TcxCustomEditProperties {
  RTL_CLASS(TValidatingProperties, TcxCustomEditProperties)
public:
  using TcxCustomEditProperties::TcxCustomEditProperties;
  // This switch turns CheckDisplayValue on. The base kind returns without calling a handler, as a
  // test below shows.
  bool NeedsDisplayValueValidation() const override { return true; }
};
RTL_DEFINE_CLASS(TValidatingProperties)

// A data source with defaults of its own.
class TTestProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TTestProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  // The getters read plain fields, so a test can change the answer after the provider has been
  // linked.
  TAlignment GetDefaultAlignment() override { return Alignment; }
  bool GetDefaultReadOnly() override { return ReadOnly; }
  bool GetDefaultCanModify() override { return CanModifyValue; }
  // Differs on purpose from the left alignment used without a provider, so the two sources can be
  // told apart.
  TAlignment Alignment = taRightJustify;
  bool ReadOnly = false;
  bool CanModifyValue = true;
};
RTL_DEFINE_CLASS(TTestProvider)

// The editor side of validation: its properties, an optional repository item and the text it shows.
class TTestSite : public IcxEditValidationSite {
public:
  // Handlers receive this address as their sender, which lets a test tell the site from the
  // properties object.
  TObject* GetValidationSender() override { return &Sender; }
  TcxCustomEditProperties* GetOwnProperties() override { return Own; }
  // Null means that the editor has no repository item, and then only the own handler is called.
  TcxCustomEditProperties* GetRepositoryItemProperties() override { return Item; }
  // This text replaces the value when validation fails and the handler did not supply another one.
  String GetCurrentDisplayText() override { return Shown; }
  TObject Sender;
  TcxCustomEditProperties* Own = nullptr;
  TcxCustomEditProperties* Item = nullptr;
  String Shown = "shown";
};

class EditPropertiesTest : public ::testing::Test {
protected:
  // The platform comes up first, then the units, and only then the object that needs both. The
  // counter is attached last, so nothing done during construction is counted.
  void SetUp() override {
    headless::Init(320, 240);
    units_test::StartCaseUnits();
    P.reset(New<TValidatingProperties>(nullptr));
    Count(P.get(), Changes);
  }
  void TearDown() override {
    // The object goes while the units are still running; the shutdown below follows the reverse
    // order of SetUp.
    P.reset();
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  // The handler keeps the counter's address, so the counter must be alive whenever the properties
  // can still report. Calling this again on the same object replaces the earlier handler.
  static void Count(TcxCustomEditProperties* AProperties, int& ACounter) {
    int* counter = &ACounter;
    AProperties->OnPropertiesChanged = TNotifyEvent([counter](TObject*) { ++*counter; });
  }
  Owned<TcxCustomEditProperties> P;
  int Changes = 0;
};

TEST_F(EditPropertiesTest, StartsWithTheDocumentedDefaultsAndJoinsTheInstanceList) {
  Owned<TcxCustomEditProperties> base(New<TcxCustomEditProperties>(nullptr));
  EXPECT_TRUE(base->AutoSelect());
  EXPECT_FALSE(base->BeepOnError());
  EXPECT_EQ(base->ButtonsViewStyle(), bvsNormal);
  EXPECT_EQ(base->ClearKey(), 0);
  EXPECT_EQ(base->ClickKey(), 0x400D);
  EXPECT_FALSE(base->ImmediatePost());
  EXPECT_TRUE(base->UseLeftAlignmentOnEditing());
  EXPECT_TRUE(base->UseMouseWheel());
  EXPECT_FALSE(base->ValidateOnEnter());
  EXPECT_EQ(base->Alignment()->Horz(), taLeftJustify);
  EXPECT_EQ(base->Alignment()->Vert(), taTopJustify);
  // A default value is readable without being stored; only an assignment makes it stored.
  EXPECT_FALSE(base->IsAlignmentStored());
  EXPECT_EQ(base->AssignedValues()->ClassType(), TcxCustomEditPropertiesValues::StaticClass());
  EXPECT_TRUE(base->GetStyleClass() == TcxContainerStyleClass::Of<TcxEditStyle>());
  EXPECT_EQ(base->GetValidationErrorText(), kInvalidValueText);
  EXPECT_EQ(base->GetEditValueSource(true), 0);
  EXPECT_EQ(base->GetSupportedOperations(), 0u);
  base->Buttons()->Add();
  // The answer is worked out from the current buttons: adding one turns 0 into 16.
  EXPECT_EQ(base->GetSupportedOperations(), 16u);

  const auto& list = EditPropertiesInstances();
  // Kept only to compare addresses. After the reset it points to a destroyed object and must not
  // be followed.
  TcxCustomEditProperties* raw = base.get();
  EXPECT_NE(std::find(list.begin(), list.end(), raw), list.end());
  base.reset();
  // The list is held by reference, so this sees the live one, from which the destructor has
  // removed the object.
  EXPECT_EQ(std::find(list.begin(), list.end(), raw), list.end());
}

TEST_F(EditPropertiesTest, EndUpdateWithoutBeginDoesNothing) {
  P->EndUpdate(true);
  // The count stops at 0. At -1 the next BeginUpdate would only bring it back to 0 and fail to
  // hold reports.
  EXPECT_EQ(P->UpdateCount(), 0);
  EXPECT_EQ(Changes, 0);
  // The stray EndUpdate left no debt: the next change is reported at once.
  P->SetAutoSelect(false);
  EXPECT_EQ(Changes, 1);
}

TEST_F(EditPropertiesTest, NestedBracketsReportOnceAtTheOutermostEnd) {
  P->BeginUpdate();
  P->BeginUpdate();
  P->SetAutoSelect(false);
  P->SetReadOnly(true);
  P->Buttons()->Add();
  P->EndUpdate(true);
  // The inner end only lowers the count from 2 to 1. The three changes are reported together when
  // it reaches 0.
  EXPECT_EQ(Changes, 0);
  P->EndUpdate(true);
  EXPECT_EQ(Changes, 1);

  P->BeginUpdate();
  P->SetAutoSelect(true);
  // False closes the bracket without a report, even though AutoSelect did change inside it.
  P->EndUpdate(false);
  EXPECT_EQ(Changes, 1);
}

TEST_F(EditPropertiesTest, SettersReportOnlyRealChanges) {
  struct Case {
    const char* name;
    void (*change)(TcxCustomEditProperties*);
    int expected;
  };
  // Setting ReadOnly to false counts as a change although it already reads false, because it goes
  // from unassigned to assigned. Editing a new button counts 2, one for Add and one for the
  // caption. RestoreDefaults reports even when there was nothing to restore.
  const Case cases[] = {
      {"AutoSelect to its value", [](TcxCustomEditProperties* p) { p->SetAutoSelect(true); }, 0},
      {"AutoSelect changed", [](TcxCustomEditProperties* p) { p->SetAutoSelect(false); }, 1},
      {"ButtonsViewStyle to its value", [](TcxCustomEditProperties* p) { p->SetButtonsViewStyle(bvsNormal); }, 0},
      {"ButtonsViewStyle changed", [](TcxCustomEditProperties* p) { p->SetButtonsViewStyle(bvsButtonsOnly); }, 1},
      {"UseLeftAlignmentOnEditing to its value",
       [](TcxCustomEditProperties* p) { p->SetUseLeftAlignmentOnEditing(true); }, 0},
      {"UseLeftAlignmentOnEditing changed",
       [](TcxCustomEditProperties* p) { p->SetUseLeftAlignmentOnEditing(false); }, 1},
      {"ReadOnly set once", [](TcxCustomEditProperties* p) { p->SetReadOnly(false); }, 1},
      {"ReadOnly set twice alike",
       [](TcxCustomEditProperties* p) {
         p->SetReadOnly(true);
         p->SetReadOnly(true);
       },
       1},
      {"a button added", [](TcxCustomEditProperties* p) { p->Buttons()->Add(); }, 1},
      {"a button edited", [](TcxCustomEditProperties* p) { p->Buttons()->Add()->SetCaption("x"); }, 2},
      {"RestoreDefaults", [](TcxCustomEditProperties* p) { p->RestoreDefaults(); }, 1},
  };
  for (const Case& c : cases) {
    // A new object per case keeps an assignment made by one row from hiding the change in the
    // next.
    Owned<TcxCustomEditProperties> p(New<TcxCustomEditProperties>(nullptr));
    int changes = 0;
    Count(p.get(), changes);
    c.change(p.get());
    EXPECT_EQ(changes, c.expected) << c.name;
  }
}

TEST_F(EditPropertiesTest, TheChangeLockAndADestroyingOwnerSilenceChanged) {
  P->LockChanged(true);
  EXPECT_TRUE(P->IsChangedLocked());
  P->SetAutoSelect(false);
  P->LockChanged(false);
  EXPECT_FALSE(P->IsChangedLocked());
  // A change made under the lock is lost, not postponed: releasing the lock reports nothing,
  // unlike the outermost EndUpdate(true).
  EXPECT_EQ(Changes, 0);

  Owned<TComponent> owner(New<TComponent>(nullptr));
  // Declared after its owner, so it is destroyed first and leaves the owner's list; in the other
  // order the owner would free it and the pointer would free it again.
  Owned<TcxCustomEditProperties> owned(New<TcxCustomEditProperties>(owner.get()));
  int changes = 0;
  Count(owned.get(), changes);
  owned->SetAutoSelect(false);
  // Only marks the owner as being destroyed; it still exists. The change before this is the one
  // counted, the change after it is silent.
  owner->Destroying();
  owned->SetAutoSelect(true);
  EXPECT_EQ(changes, 1);
}

TEST_F(EditPropertiesTest, SettingHorzToTheDefaultStillStoresIt) {
  ASSERT_EQ(P->Alignment()->Horz(), taLeftJustify);
  P->Alignment()->SetHorz(taLeftJustify);
  // Stored depends on having been assigned, not on differing from the default, so an explicit left
  // alignment will be written out.
  EXPECT_TRUE(P->IsAlignmentStored());
  EXPECT_TRUE(IsStoredProp(P->Alignment(), "Horz"));
  EXPECT_EQ(Changes, 1);
  // Already assigned with that value: nothing to report.
  P->Alignment()->SetHorz(taLeftJustify);
  EXPECT_EQ(Changes, 1);
}

TEST_F(EditPropertiesTest, AnUnassignedHorzFollowsTheProviderUntilSet) {
  Owned<TTestProvider> provider(New<TTestProvider>(nullptr));
  P->SetDefaultValuesProvider(provider.get());
  EXPECT_EQ(P->Alignment()->Horz(), taRightJustify);
  EXPECT_FALSE(P->IsAlignmentStored());
  // No setter of P is called here, so the next read shows that the provider is asked each time and
  // its answer is not kept.
  provider->Alignment = taCenter;
  EXPECT_EQ(P->Alignment()->Horz(), taCenter);

  P->Alignment()->SetHorz(taLeftJustify);
  provider->Alignment = taRightJustify;
  EXPECT_EQ(P->Alignment()->Horz(), taLeftJustify);

  P->RestoreDefaults();
  // RestoreDefaults drops the assigned value but keeps the link to the provider, so the alignment
  // follows it again and reads right.
  EXPECT_FALSE(P->IsAlignmentStored());
  EXPECT_EQ(P->Alignment()->Horz(), taRightJustify);

  // The vertical part alone makes the alignment stored, while the horizontal part goes on
  // following the provider.
  P->Alignment()->SetVert(taVCenter);
  EXPECT_TRUE(P->IsAlignmentStored());
  EXPECT_FALSE(P->Alignment()->IsHorzAssigned());
}

TEST_F(EditPropertiesTest, ReadOnlyWithoutProviderIsFalseAndNotStored) {
  EXPECT_FALSE(P->GetReadOnly());
  EXPECT_FALSE(P->IsReadOnlyStored());
  EXPECT_FALSE(IsStoredProp(P.get(), "ReadOnly"));
  // The value read stays the same; what changes is that it is now the object's own and no longer
  // open to a provider.
  P->SetReadOnly(false);
  EXPECT_FALSE(P->GetReadOnly());
  EXPECT_TRUE(P->IsReadOnlyStored());
  EXPECT_TRUE(IsStoredProp(P.get(), "ReadOnly"));
}

TEST_F(EditPropertiesTest, ReadOnlyAndCanModifyFollowTheProviderUnlessAssigned) {
  struct Case {
    int assigned;  // -1 not assigned, else the assigned value
    bool withProvider, providerReadOnly, providerCanModify;
    bool readOnly, canModify;
  };
  // An assigned ReadOnly decides both answers alone: in the row with 0 the provider says read-only
  // and forbids changes, yet the value can be modified. Unassigned, modifying needs a provider
  // that is not read-only and also allows it. With no provider the answers are false and true.
  const Case cases[] = {
      {-1, false, false, false, false, true}, {-1, true, false, true, false, true},
      {-1, true, false, false, false, false}, {-1, true, true, true, true, false},
      {0, true, true, false, false, true},    {1, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    Owned<TcxCustomEditProperties> p(New<TcxCustomEditProperties>(nullptr));
    // Declared after p, so it is freed first, while p still links to it; the link is cleared then,
    // as the next test checks.
    Owned<TTestProvider> provider(New<TTestProvider>(nullptr));
    provider->ReadOnly = c.providerReadOnly;
    provider->CanModifyValue = c.providerCanModify;
    if (c.withProvider) p->SetDefaultValuesProvider(provider.get());
    if (c.assigned >= 0) p->SetReadOnly(c.assigned == 1);
    // c refers to the array element itself, so the pointer difference prints the row's index.
    EXPECT_EQ(p->GetReadOnly(), c.readOnly) << &c - cases;
    EXPECT_EQ(p->CanModify(), c.canModify) << &c - cases;
  }
}

TEST_F(EditPropertiesTest, AFreedProviderUnlinksItselfFromEveryProperties) {
  Owned<TcxCustomEditProperties> other(New<TcxCustomEditProperties>(nullptr));
  Owned<TTestProvider> provider(New<TTestProvider>(nullptr));
  provider->ReadOnly = true;
  P->SetDefaultValuesProvider(provider.get());
  other->SetDefaultValuesProvider(provider.get());
  EXPECT_TRUE(P->GetReadOnly());
  // Both objects still link to the provider at this point. Their links must become null, or the
  // GetReadOnly below would call into freed memory.
  provider.reset();
  EXPECT_EQ(P->DefaultValuesProvider(), nullptr);
  EXPECT_EQ(other->DefaultValuesProvider(), nullptr);
  EXPECT_FALSE(P->GetReadOnly());
}

TEST_F(EditPropertiesTest, AssignCopiesSettingsOnceAndClearsALocalReadOnly) {
  Owned<TcxCustomEditProperties> source(New<TcxCustomEditProperties>(nullptr));
  int sourceChanges = 0;
  Count(source.get(), sourceChanges);
  source->SetAutoSelect(false);
  source->SetBeepOnError(true);
  source->SetClickKey(0x2000 | 'K');
  source->SetUseMouseWheel(false);
  source->SetValidateOnEnter(true);
  source->SetButtonsViewStyle(bvsButtonsAutoWidth);
  source->Buttons()->Add();
  source->Buttons()->Add();
  source->Alignment()->SetHorz(taCenter);
  int validations = 0;
  source->OnValidate = TcxEditValidateEvent([&](TObject*, Variant&, String&, bool&) { ++validations; });
  P->SetReadOnly(true);
  // SetReadOnly has just been counted, so the counter starts afresh for the copy.
  Changes = 0;

  P->Assign(source.get());
  // The copy is bracketed: all the settings, two buttons and the alignment together give one
  // report.
  EXPECT_EQ(Changes, 1);
  // The source never assigned ReadOnly, and that state is copied too, so the local true is cleared
  // and not merely overwritten.
  EXPECT_FALSE(P->IsReadOnlyStored());
  EXPECT_FALSE(P->GetReadOnly());
  EXPECT_FALSE(P->AutoSelect());
  EXPECT_TRUE(P->BeepOnError());
  EXPECT_EQ(P->ClickKey(), 0x2000 | 'K');
  EXPECT_FALSE(P->UseMouseWheel());
  EXPECT_TRUE(P->ValidateOnEnter());
  EXPECT_EQ(P->ButtonsViewStyle(), bvsButtonsAutoWidth);
  EXPECT_EQ(P->Buttons()->Count(), 2);
  EXPECT_EQ(P->Alignment()->Horz(), taCenter);
  EXPECT_TRUE(P->IsAlignmentStored());
  EXPECT_TRUE(P->OnValidate == source->OnValidate);
  // The destination keeps its own owner binding.
  P->SetAutoSelect(true);
  // The counter still belongs to P, so OnPropertiesChanged was not copied along with OnValidate.
  // The copy had left AutoSelect false, which makes this a real change.
  EXPECT_EQ(Changes, 2);

  // An explicit false now arrives as an assigned value, where the first copy left ReadOnly
  // unassigned with the same reading.
  source->SetReadOnly(false);
  P->Assign(source.get());
  EXPECT_TRUE(P->IsReadOnlyStored());
  EXPECT_FALSE(P->GetReadOnly());
}

TEST_F(EditPropertiesTest, BaseKindsDoNotCheckDisplayValues) {
  Owned<TcxCustomEditProperties> base(New<TcxCustomEditProperties>(nullptr));
  int fired = 0;
  base->OnValidate = TcxEditValidateEvent([&](TObject*, Variant&, String&, bool&) { ++fired; });
  Variant value("abc");
  String error;
  bool failed = false;
  // The value is left alone with no handler call and no error text, so no site is needed here.
  base->CheckDisplayValue(value, error, nullptr, failed);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(error, "");
}

TEST_F(EditPropertiesTest, CheckDisplayValueFillsTheTextAndFiresOnValidateWithoutFailing) {
  TTestSite site;
  site.Own = P.get();
  TObject* sender = nullptr;
  String seenText;
  // The handler takes the error text by reference and finds the default already filled in, so it
  // can keep or replace it.
  P->OnValidate = TcxEditValidateEvent([&](TObject* Sender, Variant&, String& AErrorText, bool&) {
    sender = Sender;
    seenText = AErrorText;
  });
  Variant value("typed");
  String error;
  bool failed = false;
  P->CheckDisplayValue(value, error, &site, failed);
  // A filled error text alone is no failure; only the flag decides, and this handler leaves it
  // false.
  EXPECT_FALSE(failed);
  EXPECT_EQ(error, kInvalidValueText);
  EXPECT_EQ(seenText, kInvalidValueText);
  EXPECT_EQ(sender, &site.Sender);
  EXPECT_EQ(VarToStr(value), "typed");

  // A text the caller brought is kept.
  error = "own text";
  P->CheckDisplayValue(value, error, &site, failed);
  EXPECT_EQ(error, "own text");
}

TEST_F(EditPropertiesTest, AFailingHandlerGetsTheShownTextBackUnlessItChangedTheValue) {
  struct Case {
    const char* name;
    const char* newValue;  // nullptr: the handler leaves the value alone
    const char* expected;
    bool modified;
  };
  // What counts is whether the value differs afterwards, not whether the handler wrote to it:
  // writing "typed" over "typed" still brings back "shown" and leaves modified false. Only "fixed"
  // survives as the handler's own replacement.
  const Case cases[] = {
      {"untouched", nullptr, "shown", false},
      {"set to the same text", "typed", "shown", false},
      {"changed", "fixed", "fixed", true},
  };
  for (const Case& c : cases) {
    TTestSite site;
    site.Own = P.get();
    P->OnValidate = TcxEditValidateEvent([&](TObject*, Variant& AValue, String&, bool& AError) {
      if (c.newValue) AValue = Variant(c.newValue);
      // Without the failure flag the shown text would not be brought back at all.
      AError = true;
    });
    Variant value("typed");
    String error;
    bool failed = false, modified = false;
    P->DoValidate(value, error, modified, &site, failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_EQ(VarToStr(value), c.expected) << c.name;
    EXPECT_EQ(modified, c.modified) << c.name;
  }
}

TEST_F(EditPropertiesTest, TheRepositoryItemsHandlerFiresAfterTheEditorsOwn) {
  Owned<TcxCustomEditProperties> item(New<TValidatingProperties>(nullptr));
  TTestSite site;
  site.Own = P.get();
  site.Item = item.get();
  String order;
  // This handler leaves the flag alone, so a later failure can only come from the item.
  P->OnValidate = TcxEditValidateEvent([&](TObject*, Variant&, String&, bool&) { order += "own;"; });
  item->OnValidate = TcxEditValidateEvent([&](TObject*, Variant&, String& AErrorText, bool& AError) {
    order += "item;";
    AErrorText = "from item";
    AError = true;
  });
  Variant value("typed");
  String error;
  bool failed = false;
  P->CheckDisplayValue(value, error, &site, failed);
  EXPECT_EQ(order, "own;item;");
  EXPECT_TRUE(failed);
  EXPECT_EQ(error, "from item");
  // A failure raised by the item has the same effect as one raised by the own handler: the shown
  // text replaces the typed one.
  EXPECT_EQ(VarToStr(value), "shown");

  // Only the item has a handler: it still fires.
  P->OnValidate = nullptr;
  order.clear();
  // The flag is passed in and out, so the true from the first call is cleared before the next.
  failed = false;
  P->CheckDisplayValue(value, error, &site, failed);
  EXPECT_EQ(order, "item;");
}

TEST_F(EditPropertiesTest, AreEditValuesEqualComparesDisplayForms) {
  EXPECT_TRUE(P->AreEditValuesEqual(Variant("a"), Variant("a")));
  EXPECT_FALSE(P->AreEditValuesEqual(Variant("a"), Variant("b")));
  // Two Null values count as equal, so comparing an empty value with another empty one finds no
  // difference.
  EXPECT_TRUE(P->AreEditValuesEqual(Variant(Null()), Variant(Null())));
}

}  // namespace
