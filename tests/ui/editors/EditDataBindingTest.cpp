/*
 * Checks how an editor works with its data binding, first with the base binding, whose stored
 * value is the editor's own EditValue, then with a binding to item 0 of a data controller's
 * focused record. For the bound editor, the first typed change asks PostData() to open the
 * controller's edit, leaving the editor writes through SetStoredValue(), and UpdateDisplayValue()
 * brings the stored value back into view. The binding keeps no modified flag: it answers from the
 * controller's editing state, so posting or cancelling there also settles the binding. The
 * controller needs its records and focus, and the binding its controller, before the editor gets a
 * parent.
 */
#include "EditControlSupport.h"
#include "ui/data/cxData.h"

using namespace edctl_test;

namespace {

// ---- a binding to one value of a data controller --------------------------------------------------------------

class TEdBindDCProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TEdBindDCProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  bool IsDataBound() override { return true; }
};
RTL_DEFINE_CLASS(TEdBindDCProvider)

// Binds the editor to item 0 of the focused record, as a field binding does: editing starts the
// controller's edit (which stays pending until posted), posting writes the value and posts the record, and
// the shown value follows the stored one on entering and leaving.
class TEdBindDCBinding : public TcxEditDataBinding {
  RTL_CLASS(TEdBindDCBinding, TcxEditDataBinding)
public:
  using TcxEditDataBinding::TcxEditDataBinding;
  TClass GetDefaultValuesProviderClass() const override { return TEdBindDCProvider::StaticClass(); }
  // The fixture creates the editor before it assigns DC, so a read in between has to give Null
  // instead of going through a null pointer.
  void GetStoredValue(Variant& Value) override { Value = DC ? DC->GetEditValue(0, evsValue) : Null(); }
  // Counts the request before any refusal, so refused attempts are counted too. The answer is the
  // controller's state after Edit(), not an assumption that Edit() worked.
  bool PostData() override {
    ++EditRequests;
    if (!DC || RefuseEditing) return false;
    DC->Edit();
    return DC->IsEditing();
  }
  // Post() ends the controller's edit, and GetModified() turns false with it, so no separate mark
  // has to be cleared.
  void SetStoredValue(const Variant& Value) override {
    DC->Edit();
    DC->SetEditValue(0, Value, evsValue);
    DC->Post();
  }
  void UpdateDisplayValue() override { Edit()->SetEditValue(StoredValue()); }
  // The edit is pending while the controller edits the record for this editor.
  bool GetModified() override { return DC && DC->IsEditing(); }

  // Not owned: the fixture creates the controller and frees it after the editor whose binding
  // points to it.
  TcxDataController* DC = nullptr;
  // Makes PostData() answer false without touching the controller, so a test can see typing being
  // turned down.
  bool RefuseEditing = false;
  int EditRequests = 0;
};
RTL_DEFINE_CLASS(TEdBindDCBinding)

class TEdBindDCEdit : public TEdCtlEdit {
  RTL_CLASS(TEdBindDCEdit, TEdCtlEdit)
public:
  using TEdCtlEdit::TEdCtlEdit;
  TClass GetDataBindingClass() const override { return TEdBindDCBinding::StaticClass(); }
  TEdBindDCBinding* Binding() const { return static_cast<TEdBindDCBinding*>(DataBinding()); }
};
RTL_DEFINE_CLASS(TEdBindDCEdit)

class TEdBindItem : public TcxEditRepositoryItem {
  RTL_CLASS(TEdBindItem, TcxEditRepositoryItem)
public:
  using TcxEditRepositoryItem::TcxEditRepositoryItem;
  TClass GetPropertiesClass() const override { return TEdCtlProperties::StaticClass(); }
};
RTL_DEFINE_CLASS(TEdBindItem)

class EdBindTest : public EdCtlFixture {};

class EdBindControllerTest : public EdCtlFixture {
protected:
  void SetUp() override {
    EdCtlFixture::SetUp();
    DC = New<TcxDataController>(nullptr);
    DC->AddItem(&FItem);
    // The tests compare with integer variants by VarEqualsExact, so the item has to hold integers
    // and not the typed text.
    DC->ChangeValueTypeClass(0, TcxIntegerValueType::StaticClass());
    DC->SetRecordCount(2);
    DC->SetValue(0, 0, Variant(10));
    DC->SetValue(1, 0, Variant(20));
    DC->ChangeFocusedRecordIndex(0);
    Bound = New<TEdBindDCEdit>(Form);
    Bound->SetAutoSize(false);
    Bound->SetBounds(10, 50, 120, 24);
    Bound->Binding()->DC = DC;
    // Comes after DC is set because the first parent makes the editor show its stored value; with
    // DC still null, that would be Null and not 10.
    Bound->SetParent(Form);
    Idle();
  }
  // The editor goes first, while the controller its binding points to still exists; the base
  // fixture is torn down last.
  void TearDown() override {
    Bound->Free();
    DC->Free();
    EdCtlFixture::TearDown();
  }
  TcxDataController* DC = nullptr;
  TEdBindDCEdit* Bound = nullptr;

private:
  // Only gives AddItem() an object to stand for the item. As a member it outlives the controller,
  // which TearDown() frees.
  TObject FItem;
};

}  // namespace

// ---- the base binding ------------------------------------------------------------------------------------------

TEST_F(EdBindTest, BaseBindingAnswersFromTheEditor) {
  TcxEditDataBinding* binding = Edit->DataBinding();
  ASSERT_EQ(binding->ClassType(), TcxEditDataBinding::StaticClass());
  EXPECT_EQ(binding->Edit(), Edit);
  EXPECT_EQ(binding->GetDefaultValuesProvider(), Edit->Properties()->DefaultValuesProvider());
  EXPECT_EQ(binding->DefaultValuesProviderObject()->ClassType(), TcxCustomEditDefaultValuesProvider::StaticClass());
  EXPECT_TRUE(binding->CanModify());
  EXPECT_TRUE(binding->PostData());
  EXPECT_TRUE(binding->IsDataAvailable());
  EXPECT_FALSE(binding->IsInDesignMode());
  EXPECT_FALSE(binding->ExecuteAction(nullptr));
  EXPECT_FALSE(binding->UpdateAction(nullptr));
  EXPECT_FALSE(Edit->IsBoundToData());
  EXPECT_EQ(GetPersistentOwner(binding), Edit);

  Edit->SetEditValue(Variant(31));
  EXPECT_TRUE(VarEqualsExact(binding->StoredValue(), Variant(31)));
  Variant display;
  binding->GetDisplayValue(display);
  EXPECT_TRUE(VarEqualsExact(display, Variant(String("31"))));
  // Changes the text alone: 77 is shown while EditValue stays 31, and UpdateDisplayValue() then
  // brings 31 back.
  binding->SetDisplayValue(Variant(String("77")));
  EXPECT_EQ(Edit->DisplayText(), "77");
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(31))) << "showing is not storing";
  binding->UpdateDisplayValue();
  EXPECT_EQ(Edit->DisplayText(), "31");
}

TEST_F(EdBindTest, BaseBindingModifiedFollowsTheEditorAndPostingStoresNothing) {
  TcxEditDataBinding* binding = Edit->DataBinding();
  Edit->SetEditValue(Variant(4));
  FocusEdit(Edit);
  EXPECT_FALSE(binding->GetModified());
  // The digit lands after the 4, so the edit reads 42 from here on.
  Type("2");
  EXPECT_TRUE(binding->GetModified());
  // A stand-alone editor's post alone leaves the mark; the value stays in EditValue.
  Edit->PostEditValue(true);
  EXPECT_TRUE(binding->GetModified());
  EXPECT_TRUE(VarEqualsExact(Edit->EditValue(), Variant(42)));
  EXPECT_TRUE(VarEqualsExact(binding->StoredValue(), Variant(42)));
  // Leaving clears it; so does a value from the program.
  ClickOn(Other);
  EXPECT_FALSE(binding->GetModified());
  FocusEdit(Edit);
  Type("1");
  ASSERT_TRUE(binding->GetModified());
  Edit->SetEditValue(Variant(5));
  EXPECT_FALSE(binding->GetModified());
  // Reset through the binding is the editor's Esc.
  Type("9");
  // The editor was entered with 42, then got a typed 1, a 5 from the program and a typed 9.
  // Reset() goes back past all three to 42.
  binding->Reset();
  EXPECT_EQ(Edit->DisplayText(), "42") << "the value held on entering, not the one the program set since";
  EXPECT_FALSE(binding->GetModified());
}

TEST_F(EdBindTest, InplacePostingClearsTheModifiedMark) {
  TEdCtlEdit* edit = TcxCustomEdit::CreateInplace<TEdCtlEdit>(Form);
  edit->SetBounds(10, 50, 120, 20);
  edit->SetParent(Form);
  int posts = 0;
  edit->OnPostEditValue = TNotifyEvent([&](TObject*) { ++posts; });
  TcxCustomEditData* data = nullptr;
  edit->ActivateByKey(U'3', data);
  Idle();
  ASSERT_TRUE(edit->DataBinding()->GetModified());
  // Unlike the stand-alone editor in the test above, an in-place editor drops its mark on the post
  // itself, without losing the focus.
  edit->PostEditValue(true);
  EXPECT_EQ(posts, 1);
  EXPECT_FALSE(edit->DataBinding()->GetModified());
  EXPECT_FALSE(edit->Modified());
}

TEST_F(EdBindTest, DefaultValuesChangedWithARepositoryItemRefreshesOnlyThatEditor) {
  TcxEditDataBinding* binding = Edit->DataBinding();
  // Without an item: the editor's own properties report the change as usual.
  int changed = Edit->PropertiesChangedCount;
  binding->DefaultValuesChanged();
  EXPECT_EQ(Edit->PropertiesChangedCount, changed + 1);

  TcxEditRepositoryItem* item = GetDefaultEditRepository()->CreateItem(TEdBindItem::StaticClass());
  auto* second = New<TEdCtlEdit>(Form);
  second->SetParent(Form);
  Edit->SetRepositoryItem(item);
  second->SetRepositoryItem(item);
  int itemNotices = 0;
  TNotifyEvent notify = item->Properties()->OnPropertiesChanged;
  // The wrapper counts a notice and passes it on to the handler it replaced, so the item still
  // works as usual while being watched. The old handler is put back before the counter goes out of
  // scope.
  item->Properties()->OnPropertiesChanged = TNotifyEvent([&](TObject* Sender) {
    ++itemNotices;
    notify(Sender);
  });
  changed = Edit->PropertiesChangedCount;
  int secondChanged = second->PropertiesChangedCount;
  binding->DefaultValuesChanged();
  EXPECT_EQ(Edit->PropertiesChangedCount, changed + 1);
  EXPECT_EQ(second->PropertiesChangedCount, secondChanged);
  EXPECT_EQ(itemNotices, 0);
  // A count other than zero would mean that the shared properties were left locked, holding back
  // later changes for both editors.
  EXPECT_EQ(item->Properties()->UpdateCount(), 0);
  item->Properties()->OnPropertiesChanged = notify;
  second->Free();
  item->Free();
}

// ---- a binding to a data controller ------------------------------------------------------------------------------

TEST_F(EdBindControllerTest, ShowsTheStoredValueAndWritesTheEditThroughTheController) {
  EXPECT_TRUE(Bound->IsBoundToData());
  EXPECT_EQ(Bound->DisplayText(), "10") << "the first parent shows the stored value";
  FocusEdit(Bound);
  Type("5");
  EXPECT_EQ(Bound->Binding()->EditRequests, 1) << "asked once, before the first change";
  EXPECT_TRUE(DC->IsEditing());
  Type("6");
  EXPECT_EQ(Bound->Binding()->EditRequests, 1);
  EXPECT_TRUE(VarEqualsExact(DC->GetValue(0, 0), Variant(10))) << "nothing is written before leaving";
  // Losing the focus writes the edit: 10 with 5 and 6 typed behind it is 1056. Only the focused
  // record 0 changes; record 1 keeps 20.
  ClickOn(Other);
  EXPECT_TRUE(VarEqualsExact(DC->GetValue(0, 0), Variant(1056)));
  EXPECT_TRUE(VarEqualsExact(DC->GetValue(1, 0), Variant(20)));
  EXPECT_FALSE(DC->IsEditing());
  EXPECT_EQ(Bound->DisplayText(), "1056");
  EXPECT_FALSE(Bound->ModifiedAfterEnter());
  EXPECT_TRUE(Errors.empty());

  // Another record: entering shows its value.
  DC->ChangeFocusedRecordIndex(1);
  FocusEdit(Bound);
  EXPECT_EQ(Bound->DisplayText(), "20");
}

TEST_F(EdBindControllerTest, EscRestoresTheStoredValueAndARefusedEditTypesNothing) {
  FocusEdit(Bound);
  Type("7");
  ASSERT_EQ(Bound->DisplayText(), "107");
  DC->SetEditValue(0, Variant(11), evsValue);  // the record's value moved on meanwhile
  Press(VK_ESCAPE);
  EXPECT_EQ(Bound->DisplayText(), "11") << "Esc shows what is stored, not what was there on entering";
  EXPECT_FALSE(Bound->ModifiedAfterEnter());
  // Drops the pending 11, so the record holds 10 again. The editor goes on showing 11 until it is
  // left, which is when it reads the stored value once more.
  DC->Cancel();

  Bound->Binding()->RefuseEditing = true;
  Type("8");
  EXPECT_EQ(Bound->DisplayText(), "11");
  EXPECT_FALSE(Bound->ModifiedAfterEnter());
  ClickOn(Other);
  EXPECT_TRUE(VarEqualsExact(DC->GetValue(0, 0), Variant(10)));
  EXPECT_EQ(Bound->DisplayText(), "10");
}

// Leaving with "10z" reports one error and keeps the focus in the editor. Backspace makes it "10"
// again, and the second attempt to leave succeeds without adding an error.
TEST_F(EdBindControllerTest, AWrongValueIsNeverWritten) {
  FocusEdit(Bound);
  Type("z");
  ClickOn(Other);
  EXPECT_EQ(Errors, std::vector<std::string>{kEdCtlInvalidValue});
  EXPECT_TRUE(Bound->Focused());
  EXPECT_TRUE(VarEqualsExact(DC->GetValue(0, 0), Variant(10)));
  Press(VK_BACK);
  ClickOn(Other);
  EXPECT_TRUE(Other->Focused());
  EXPECT_TRUE(VarEqualsExact(DC->GetValue(0, 0), Variant(10)));
  EXPECT_EQ(Errors.size(), 1u);
}
