// The item editor.

#include "ui/barcontrols/dxBarItemEd.h"

#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/bars/dxBarCommon.h"

namespace {

// Label and field of a row share one Y; the label sits three pixels lower, so its text lines up
// with the text inside the 21-pixel field. The row at Y = 38 has its label at 41 and its field at
// 38.
TLabel* ItemEdLabel(TForm* AForm, const char* AName, const char* AText, int32_t Y) {
  auto* label = New<TLabel>(AForm);
  label->SetName(AName);
  label->SetBounds(10, Y + 3, 70, 16);
  label->SetCaption(AText);
  label->SetParent(AForm);
  return label;
}

template <class T>
T* ItemEdField(TForm* AForm, const char* AName, int32_t Y) {
  T* field = New<T>(AForm);
  field->SetName(AName);
  field->SetBounds(84, Y, 196, 21);
  field->SetParent(AForm);
  return field;
}

}  // namespace

TdxBarItemAddEditor::TdxBarItemAddEditor(TComponent* AOwner, TdxBarManager* AManager, int32_t ACategory)
    : TForm(AOwner, 0), FBarManager(AManager) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetCaption("Add Item");
  LName = ItemEdLabel(this, "LName", "Name:", 10);
  LCaption = ItemEdLabel(this, "LCaption", "Caption:", 38);
  LType = ItemEdLabel(this, "LType", "Type:", 66);
  LCategory = ItemEdLabel(this, "LCategory", "Category:", 94);
  Edit1 = ItemEdField<TEdit>(this, "Edit1", 10);
  Edit2 = ItemEdField<TEdit>(this, "Edit2", 38);
  Edit2->SetText("New Item");
  ComboBox1 = ItemEdField<TComboBox>(this, "ComboBox1", 66);
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->SetDropDownCount(100);
  ComboBox2 = ItemEdField<TComboBox>(this, "ComboBox2", 94);
  ComboBox2->SetStyle(csDropDownList);
  BOk = New<TButton>(this);
  BOk->SetName("BOk");
  BOk->SetBounds(124, 128, 75, 25);
  BOk->SetCaption("OK");
  BOk->SetDefault(true);
  BOk->SetParent(this);
  BOk->OnClick = TNotifyEvent([this](TObject*) { OkClick(); });
  BCancel = New<TButton>(this);
  BCancel->SetName("BCancel");
  BCancel->SetBounds(205, 128, 75, 25);
  BCancel->SetCaption("Cancel");
  BCancel->SetCancel(true);
  // A modal result on the button is enough to close the dialog, whereas OK needs a handler because
  // making the item can fail.
  BCancel->SetModalResult(mrCancel);
  BCancel->SetParent(this);
  TStrings* categories = AManager->Categories();
  for (int32_t i = 0; i < categories->Count(); ++i) ComboBox2->Items()->Add(categories->Strings(i));
  // A category outside the manager's list falls back to the first one.
  ComboBox2->SetItemIndex(ACategory >= 0 && ACategory < categories->Count() ? ACategory : 0);
  // The classes are added in registry order, so the combo's ItemIndex can be passed straight to
  // GetDesignItemClass.
  for (int32_t i = 0; i < GetDesignItemClassCount(); ++i) ComboBox1->Items()->Add(GetDesignItemClass(i)->ClassName());
  ComboBox1->SetItemIndex(0);
  ComboBox1->OnChange = TNotifyEvent([this](TObject*) { ProposeName(); });
  // The first class was selected before the handler was attached, so the first name has to be
  // proposed explicitly.
  ProposeName();
  SetActiveControl(Edit1);
}

void TdxBarItemAddEditor::AfterConstruction() {
  TForm::AfterConstruction();
  // The client area ends ten pixels past the last controls: 84 + 196 + 10 = 290 across and 128 +
  // 25 + 10 = 163 down.
  SetClientWidth(290);
  SetClientHeight(163);
}

void TdxBarItemAddEditor::ProposeName() {
  const int32_t index = ComboBox1->ItemIndex();
  if (index < 0 || index >= GetDesignItemClassCount()) return;
  Edit1->SetText(FBarManager->MakeUniqueItemName(GetDesignItemClass(index)));
}

void TdxBarItemAddEditor::OkClick() {
  const int32_t index = ComboBox1->ItemIndex();
  if (index < 0 || index >= GetDesignItemClassCount()) return;
  TComponent* owner = FBarManager->OwnerForm() ? static_cast<TComponent*>(FBarManager->OwnerForm()) : FBarManager->Owner();
  // Declared outside the try block so that the handler can free an item whose name, category or
  // caption was refused; it is still null when the construction itself threw.
  TdxBarItem* item = nullptr;
  try {
    item = CreateAs<TdxBarItem>(GetDesignItemClass(index), owner);
    item->SetName(Edit1->Text());
    item->SetCategory(ComboBox2->ItemIndex());
    item->SetCaption(Edit2->Text());
  } catch (const Exception& E) {
    if (item) item->Free();
    // The user learns why the item was not made (the name, mostly) before a new name is proposed.
    const String title = Application ? Application->Title() : String();
    MessageBox(nullptr, E.Message().c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    ProposeName();
    return;
  }
  FBarManager->Modified();
  // Recorded only after every setter has succeeded, so CreatedItem cannot return an item that was
  // freed on failure.
  FItem = item;
  SetModalResult(mrOk);
}

TdxBarItem* AddBarItem(TdxBarManager* AManager, int32_t ACategory) {
  if (!AManager) return nullptr;
  auto* editor = New<TdxBarItemAddEditor>(Application, AManager, ACategory);
  ScopeExit free([&] { editor->Free(); });
  if (editor->ShowModal() != mrOk) return nullptr;
  // The return value is read before the scope guard frees the editor. The item outlives the dialog
  // because its owner is the manager's form or the manager's owner.
  return editor->CreatedItem();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TdxBarItemAddEditor)
