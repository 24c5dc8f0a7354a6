/*
 * Checks how repository items, their properties objects and their listeners behave together. A
 * repository creates items, each item owns one properties object, and a change to those properties
 * travels through the item to its listeners, which write short strings into a shared log. The
 * tests compare that log as a whole, so both the number and the order of notifications count. The
 * fixture starts the edit unit before each case and finishes it afterwards, because the default
 * repository and the registry of editor kinds live only between those two calls. The last test
 * compares the registration texts and needs no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitsEnvironment.h"
#include "EditSupport.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditConsts.h"
#include "winapi/Headless.h"

namespace {

using edit_test::Owned;

// What the listeners heard, in order: "<listener>:<event>:<item name>".
using TRepoLog = std::vector<std::string>;

// Stands in for an editor that uses a repository item.
class TRepoTestListener : public TInterfacedObject, public IcxEditRepositoryItemListener {
  RTL_CLASS(TRepoTestListener, TInterfacedObject)
  RTL_INTERFACES(IcxEditRepositoryItemListener)
public:
  // ALog is kept as a plain pointer, so the log has to outlive the listener and any item that may
  // still notify it.
  TRepoTestListener(TRepoLog* ALog, std::string AName) : FLog(ALog), FName(std::move(AName)) {}
  void ItemRemoved(TcxEditRepositoryItem* AItem) override { Record("removed", AItem); }
  void PropertiesChanged(TcxEditRepositoryItem* AItem) override { Record("changed", AItem); }

private:
  // The item's name is read during the call, so a removal notice works only while the dying item
  // still has its name. Listener "a" hearing a change of "Item1" adds "a:changed:Item1".
  void Record(const char* AEvent, TcxEditRepositoryItem* AItem) {
    FLog->push_back(FName + ":" + AEvent + ":" + std::string(AItem->Name().c_str()));
  }
  TRepoLog* FLog;
  std::string FName;
};
RTL_DEFINE_CLASS(TRepoTestListener)

// An editor that stops using the item as soon as it hears of a change.
class TRepoLeavingListener : public TRepoTestListener {
  RTL_CLASS(TRepoLeavingListener, TRepoTestListener)
public:
  using TRepoTestListener::TRepoTestListener;
  void PropertiesChanged(TcxEditRepositoryItem* AItem) override {
    // Recording comes first because it uses this object's fields, and the next call may destroy
    // the object.
    TRepoTestListener::PropertiesChanged(AItem);
    // The item's list may hold the last reference to this listener, so nothing here may touch a
    // member after this call.
    AItem->RemoveListener(this);
  }
};
RTL_DEFINE_CLASS(TRepoLeavingListener)

class TRepoTestProperties : public TcxCustomEditProperties {
  RTL_CLASS(TRepoTestProperties, TcxCustomEditProperties)
public:
  using TcxCustomEditProperties::TcxCustomEditProperties;
};
RTL_DEFINE_CLASS(TRepoTestProperties)

class TRepoTestItem : public TcxEditRepositoryItem {
  RTL_CLASS(TRepoTestItem, TcxEditRepositoryItem)
public:
  using TcxEditRepositoryItem::TcxEditRepositoryItem;
  // This override decides which class the item creates for Properties(); the first test checks
  // that the object really is a TRepoTestProperties.
  TClass GetPropertiesClass() const override { return TRepoTestProperties::StaticClass(); }
};
RTL_DEFINE_CLASS(TRepoTestItem)

class TRepoOtherKind : public TcxCustomEditProperties {
  RTL_CLASS(TRepoOtherKind, TcxCustomEditProperties)
public:
  using TcxCustomEditProperties::TcxCustomEditProperties;
};
RTL_DEFINE_CLASS(TRepoOtherKind)

// Receives the children a repository streams.
class TRepoChildCollector : public TObject {
public:
  // The signature has to fit TGetChildProc, through which the repository calls it once for each
  // child it passes on.
  void Add(TComponent* AChild) { Seen.push_back(AChild); }
  // Kept in the order received and not owned; the components belong to the repository or the form.
  std::vector<TComponent*> Seen;
};

class EditRepositoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(320, 240);
    units_test::StartCaseUnits({&cxEditUnit});  // no editor kinds registered
    // Comes after the unit start, and the new repository has no owner, so the fixture alone
    // decides when it is freed.
    Repository.reset(New<TcxEditRepository>(nullptr));
  }
  void TearDown() override {
    // Freeing the repository frees its items, and their listeners then write to Log. It is done
    // here because Log is declared after Repository and would be destroyed before it if this were
    // left to the fixture's destructor.
    Repository.reset();
    units_test::FinishCaseUnits();
  }
  // The repository owns the result, so the pointer is good only until the item or the repository
  // is freed. The name is set at once because log entries are told apart by it.
  TcxEditRepositoryItem* AddItem(const char* AName) {
    TcxEditRepositoryItem* item = Repository->CreateItem(TcxEditRepositoryItem::StaticClass());
    item->SetName(AName);
    return item;
  }
  // Registers a new listener and hands back a counted reference. The item's list keeps a reference
  // of its own, so a caller may drop the result and the listener still hears events, or keep it to
  // remove the listener later.
  IPtr<IcxEditRepositoryItemListener> Listen(TcxEditRepositoryItem* AItem, const char* AName) {
    IPtr<IcxEditRepositoryItemListener> listener(New<TRepoTestListener>(&Log, AName));
    AItem->AddListener(listener.get());
    return listener;
  }
  Owned<TcxEditRepository> Repository;
  TRepoLog Log;
};

TEST_F(EditRepositoryTest, ItemOwnsPropertiesOfItsKindAndJoinsTheRepository) {
  TcxEditRepositoryItem* item = Repository->CreateItem(TRepoTestItem::StaticClass());
  ASSERT_TRUE(item->Is<TRepoTestItem>());
  EXPECT_TRUE(item->Properties()->Is<TRepoTestProperties>());
  EXPECT_EQ(item->Properties()->Owner(), item);
  EXPECT_EQ(item->Owner(), Repository.get());
  ASSERT_EQ(Repository->Count(), 1);
  EXPECT_EQ(Repository->Items(0), item);
  EXPECT_TRUE(item->HasParent());
  EXPECT_EQ(item->GetParentComponent(), Repository.get());
  // With one item the only valid index is 0, and reading past the end raises an exception rather
  // than returning null.
  EXPECT_THROW(Repository->Items(1), EListError);
}

TEST_F(EditRepositoryTest, PropertiesChangeNotifiesEveryListenerLastAddedFirst) {
  TcxEditRepositoryItem* item = AddItem("Item1");
  auto a = Listen(item, "a");
  auto b = Listen(item, "b");
  auto c = Listen(item, "c");
  item->Properties()->SetAutoSelect(false);
  // The listeners joined as a, b, c and are called from the newest to the oldest.
  EXPECT_EQ(Log, (TRepoLog{"c:changed:Item1", "b:changed:Item1", "a:changed:Item1"}));

  Log.clear();
  item->RemoveListener(b.get());
  // The value goes from false back to true, so this is a real change and not a repeated write.
  // Taking out the middle listener must leave the order of the other two as it was.
  item->Properties()->SetAutoSelect(true);
  EXPECT_EQ(Log, (TRepoLog{"c:changed:Item1", "a:changed:Item1"}));
}

TEST_F(EditRepositoryTest, AListenerLeavingWhileNotifiedDoesNotSkipTheOthers) {
  TcxEditRepositoryItem* item = AddItem("Item1");
  auto a = Listen(item, "a");
  IPtr<IcxEditRepositoryItemListener> leaving(New<TRepoLeavingListener>(&Log, "x"));
  // The leaving listener is added between a and c, so the item has already called c and must still
  // reach a when the list shrinks under it.
  item->AddListener(leaving.get());
  leaving.reset();  // the item's list holds the last reference
  auto c = Listen(item, "c");
  item->Properties()->SetAutoSelect(false);
  // The leaver is logged once, for the change that made it go, and a is still called after it.
  // Three listeners minus the leaver gives the count of 2 below.
  EXPECT_EQ(Log, (TRepoLog{"c:changed:Item1", "x:changed:Item1", "a:changed:Item1"}));
  EXPECT_EQ(item->ListenerCount(), 2);
}

TEST_F(EditRepositoryTest, UpdateBracketsNotifyOnce) {
  TcxEditRepositoryItem* item = AddItem("Item1");
  auto a = Listen(item, "a");
  TcxCustomEditProperties* p = item->Properties();
  // Three properties are written inside the bracket and the log stays empty until EndUpdate, which
  // then sends one notice for all of them. Each BeginUpdate needs its EndUpdate, or the notice
  // stays held back.
  p->BeginUpdate();
  p->SetAutoSelect(false);
  p->SetButtonsViewStyle(bvsButtonsOnly);
  p->SetReadOnly(true);
  EXPECT_TRUE(Log.empty());
  p->EndUpdate();
  EXPECT_EQ(Log, (TRepoLog{"a:changed:Item1"}));
}

TEST_F(EditRepositoryTest, SetPropertiesAssignsIntoTheOwnedObjectAndNotifies) {
  TcxEditRepositoryItem* item = AddItem("Item1");
  TcxCustomEditProperties* own = item->Properties();
  auto a = Listen(item, "a");
  Owned<TcxCustomEditProperties> source(New<TcxCustomEditProperties>(nullptr));
  source->SetAutoSelect(false);
  // The values are copied into the object the item already has. Pointers taken from Properties()
  // earlier stay valid, and the source remains the caller's to free.
  item->SetProperties(source.get());
  EXPECT_EQ(item->Properties(), own);
  EXPECT_FALSE(own->AutoSelect());
  // Only asks for at least one notice; how many a whole assignment sends is left open.
  EXPECT_FALSE(Log.empty());
}

TEST_F(EditRepositoryTest, AddingAListenerTwiceKeepsOneEntry) {
  TcxEditRepositoryItem* item = AddItem("Item1");
  auto a = Listen(item, "a");
  // Adding is idempotent: the second call leaves the list at one entry, so a change is logged once
  // and one removal is enough to take the listener out.
  item->AddListener(a.get());
  EXPECT_EQ(item->ListenerCount(), 1);
  item->Properties()->SetAutoSelect(false);
  EXPECT_EQ(Log, (TRepoLog{"a:changed:Item1"}));
  item->RemoveListener(a.get());
  // Removing a listener that is no longer in the list does nothing.
  item->RemoveListener(a.get());
  EXPECT_EQ(item->ListenerCount(), 0);
}

TEST_F(EditRepositoryTest, FreeingAnItemTellsListenersAndLeavesTheRepository) {
  TcxEditRepositoryItem* keep = AddItem("Keep");
  TcxEditRepositoryItem* item = AddItem("Item1");
  auto a = Listen(item, "a");
  auto b = Listen(item, "b");
  // The item tells its listeners, newest first, and takes itself out of the repository, so the
  // repository never holds a dead pointer. From here on item must not be used.
  item->Free();
  EXPECT_EQ(Log, (TRepoLog{"b:removed:Item1", "a:removed:Item1"}));
  ASSERT_EQ(Repository->Count(), 1);
  EXPECT_EQ(Repository->Items(0), keep);
  // The list let go of its references: ours are the last.
  EXPECT_EQ(static_cast<TRepoTestListener*>(a.get())->RefCount(), 1);
}

TEST_F(EditRepositoryTest, FreeingTheRepositoryFreesItsItemsLastToFirst) {
  // One item owned elsewhere: the repository still frees it, and it leaves its owner.
  Owned<TComponent> form(New<TComponent>(nullptr));
  // Keeps the test's references alive past the freeing of the items. All three listeners are
  // called "l" because only the item names matter for the order.
  std::vector<IPtr<IcxEditRepositoryItemListener>> listeners;
  listeners.push_back(Listen(AddItem("A"), "l"));
  // The item joins the repository's list although the form is its owner, so list membership and
  // ownership are separate relations.
  TcxEditRepositoryItem* foreign = Repository->CreateItemWithOwner(TcxEditRepositoryItem::StaticClass(), form.get());
  foreign->SetName("B");
  listeners.push_back(Listen(foreign, "l"));
  listeners.push_back(Listen(AddItem("C"), "l"));
  // TearDown resets the same holder again, which is harmless once it is empty.
  Repository.reset();
  // Items were added as A, B, C and are freed from the end, whoever owns them.
  EXPECT_EQ(Log, (TRepoLog{"l:removed:C", "l:removed:B", "l:removed:A"}));
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(EditRepositoryTest, MovingAnItemBetweenRepositories) {
  Owned<TcxEditRepository> other(New<TcxEditRepository>(nullptr));
  TcxEditRepositoryItem* item = AddItem("Item1");
  // Setting a new parent is a move: the item leaves the first repository's list as it enters the
  // other, so it is never counted in both.
  item->SetParentComponent(other.get());
  EXPECT_EQ(Repository->Count(), 0);
  ASSERT_EQ(other->Count(), 1);
  EXPECT_EQ(item->Repository(), other.get());
  other->AddItem(item);  // already there: kept once
  EXPECT_EQ(other->Count(), 1);
  // A null parent detaches the item without freeing it, which is why it can still be asked for its
  // parent afterwards.
  item->SetParentComponent(nullptr);
  EXPECT_EQ(other->Count(), 0);
  EXPECT_FALSE(item->HasParent());
}

TEST_F(EditRepositoryTest, SetParentComponentRefusesANonRepository) {
  TcxEditRepositoryItem* item = AddItem("Item1");
  Owned<TComponent> stranger(New<TComponent>(nullptr));
  // The parent must be a repository. The refusal comes before anything is changed, so the item is
  // still listed where it was.
  EXPECT_THROW(item->SetParentComponent(stranger.get()), EInvalidCast);
  EXPECT_EQ(item->Repository(), Repository.get());
  EXPECT_EQ(Repository->Count(), 1);
}

TEST_F(EditRepositoryTest, GetChildrenPassesOnlyItemsOwnedByRoot) {
  Owned<TComponent> form(New<TComponent>(nullptr));
  AddItem("Own");
  TcxEditRepositoryItem* foreign = Repository->CreateItemWithOwner(TcxEditRepositoryItem::StaticClass(), form.get());
  TRepoChildCollector collect;
  // The second argument is the root being streamed. Both items are in the repository, but only the
  // one owned by the form is passed on; "Own" belongs to the repository itself and is left out.
  Repository->GetChildren(TGetChildProc(&collect, &TRepoChildCollector::Add), form.get());
  EXPECT_EQ(collect.Seen, (std::vector<TComponent*>{foreign}));
}

TEST_F(EditRepositoryTest, DefaultRepositoryIsMadeOnceAndFreedAtTheUnitsFinish) {
  TcxEditRepository* repository = GetDefaultEditRepository();
  ASSERT_NE(repository, nullptr);
  EXPECT_EQ(repository->Owner(), nullptr);
  // The first call creates the repository and later calls return the same object, so callers share
  // its items.
  EXPECT_EQ(GetDefaultEditRepository(), repository);
  TcxEditRepositoryItem* item = repository->CreateItem(TcxEditRepositoryItem::StaticClass());
  item->SetName("Shared");
  auto a = Listen(item, "a");
  // The repository has no owner, so finishing the unit is what frees it, and its item still
  // reports the removal. TearDown finishes the units a second time, which therefore has to be
  // harmless.
  units_test::FinishCaseUnits();
  EXPECT_EQ(Log, (TRepoLog{"a:removed:Shared"}));
}

TEST_F(EditRepositoryTest, RegistryKeepsOneEntryPerKind) {
  TcxRegisteredClasses* registry = GetRegisteredEditProperties();
  EXPECT_EQ(GetRegisteredEditProperties(), registry);
  EXPECT_FALSE(registry->StreamRegistration());
  EXPECT_EQ(registry->Count(), 0);
  registry->Register(TRepoTestProperties::StaticClass(), cxSEditRepositoryTextItem);
  registry->Register(TRepoOtherKind::StaticClass(), cxSEditRepositoryMaskItem);
  // Repeats the first registration, so three calls give two entries, and the first kind keeps
  // position 0.
  registry->Register(TRepoTestProperties::StaticClass(), cxSEditRepositoryTextItem);
  ASSERT_EQ(registry->Count(), 2);
  EXPECT_EQ(registry->Items(0), TRepoTestProperties::StaticClass());
  EXPECT_EQ(registry->Descriptions(0), String(cxSEditRepositoryTextItem));
  // Finishing drops the registry's contents, so after the restart it is fetched anew instead of
  // through the pointer taken above.
  units_test::FinishCaseUnits();
  units_test::StartCaseUnits({&cxEditUnit});
  EXPECT_EQ(GetRegisteredEditProperties()->Count(), 0);  // a fresh registry after a restart
}

TEST(EditRepositoryTexts, RegistrationTextsAreExact) {
  // Each text is a short name and a description joined by "|". The comparison is exact, down to
  // the full stop that only the MaskEdit text ends with.
  const std::pair<const char*, const char*> cases[] = {
      {cxSEditRepositoryBlobItem, "BlobEdit|Represents the BLOB editor"},
      {cxSEditRepositoryButtonItem, "ButtonEdit|Represents an edit control with embedded buttons"},
      {cxSEditRepositoryCalcItem, "CalcEdit|Represents an edit control with a dropdown calculator window"},
      {cxSEditRepositoryCheckBoxItem, "CheckBox|Represents a check box control that allows selecting an option"},
      {cxSEditRepositoryComboBoxItem, "ComboBox|Represents the combo box editor"},
      {cxSEditRepositoryCurrencyItem, "CurrencyEdit|Represents an editor enabling editing currency data"},
      {cxSEditRepositoryDateItem, "DateEdit|Represents an edit control with a dropdown calendar"},
      {cxSEditRepositoryHyperLinkItem, "HyperLink|Represents a text editor with hyperlink functionality"},
      {cxSEditRepositoryImageItem, "Image|Represents an image editor"},
      {cxSEditRepositoryImageComboBoxItem,
       "ImageComboBox|Represents an editor displaying the list of images and text strings within the dropdown "
       "window"},
      {cxSEditRepositoryLabelItem, "Label|Represents a Label"},
      {cxSEditRepositoryLookupComboBoxItem, "LookupComboBox|Represents a lookup combo box control"},
      {cxSEditRepositoryMaskItem, "MaskEdit|Represents a generic masked edit control."},
      {cxSEditRepositoryMemoItem, "Memo|Represents an edit control that allows editing memo data"},
      {cxSEditRepositoryMRUItem,
       "MRUEdit|Represents a text editor displaying the list of most recently used items (MRU) within a "
       "dropdown window"},
      {cxSEditRepositoryPopupItem, "PopupEdit|Represents an edit control with a dropdown list"},
      {cxSEditRepositoryRadioGroupItem, "RadioGroup|Represents a group of radio buttons"},
      {cxSEditRepositoryShellComboBoxItem, "ShellComboBox|Represents a combo box with a dropdown shell tree view"},
      {cxSEditRepositorySpinItem, "SpinEdit|Represents a spin editor"},
      {cxSEditRepositoryTextItem, "TextEdit|Represents a single line text editor"},
      {cxSEditRepositoryTimeItem, "TimeEdit|Represents an editor displaying time values"},
  };
  // Catches a row that was dropped from the table, which the loop alone would not notice.
  EXPECT_EQ(std::size(cases), 21u);
  // Compares the characters; comparing the pointers would only tell whether both are the same
  // literal.
  for (const auto& [actual, expected] : cases) EXPECT_STREQ(actual, expected);
}

}  // namespace
