// The custom filter dialog, built in code with the bounds of its original form.

#include "ui/grid/cxFilterDialog.h"

#include <algorithm>
#include <vector>

#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/data/cxFilter.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/editors-more/cxRadioGroup.h"

namespace {

// Builds a two-line filter form for one item, lets the user edit it modally and writes the result
// back into the criteria. AfterConstruction lays out the fixed controls; Initialize must follow,
// since it fills the operator lists, makes the value editors and loads the existing condition.
// Operators travel as the object pointer of each combo row, so this cast and the reverse one in
// LineOperator must stay a pair. FormCloseQuery stores the typed values in FValue1, FText1,
// FValue2 and FText2, which ApplyChanges reads afterwards. ShowFilterDialog runs this whole
// sequence, and IsFilterControlDialogNeeded tells whether existing criteria fit the form at all.
TObject* OperatorObject(TcxFilterEditOperator AOperator) {
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(AOperator));
}

String EmptyValueText() { return TranslateString("пусто"); }

// The parent is also the owner, so the form frees every control made here.
template <class T>
T* MakeChild(TWinControl* AParent, int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  T* control = New<T>(AParent);
  control->SetParent(AParent);
  control->SetBounds(ALeft, ATop, AWidth, AHeight);
  return control;
}

}  // namespace

void TcxFilterDialog::AfterConstruction() {
  TForm::AfterConstruction();
  // The placement below uses fixed coordinates for a client area of 414 by 175, so a moved control
  // has to stay inside it: Cancel, for instance, ends at 330 + 75 = 405.
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(414);
  SetClientHeight(175);
  lblTitle = MakeChild<TLabel>(this, 8, 8, 300, 16);
  // The caption is opaque and lies over the line: the line is made first so that the caption paints last.
  bvlLine = MakeChild<TBevel>(this, 8, 34, 396, 4);
  lblColumnCaption = MakeChild<TLabel>(this, 8, 27, 300, 16);
  lblColumnCaption->SetAutoSize(true);
  cbOperator1 = MakeChild<TcxComboBox>(this, 8, 46, 193, 21);
  // A fixed list keeps the combo on one of its rows, which LineOperator needs because it reads the
  // operator from the selected row.
  cbOperator1->Properties()->SetDropDownListStyle(lsFixedList);
  cbOperator1->SetTabOrder(0);
  cbOperator1->Properties()->OnChange = TNotifyEvent(this, &TcxFilterDialog::cbOperator1Click);
  // This hidden label only reserves the rectangle of the first value editor. The editor's class
  // depends on the item's properties, so Initialize makes it and copies these bounds.
  lblEdit1PlaceHolder = MakeChild<TLabel>(this, 208, 46, 193, 21);
  lblEdit1PlaceHolder->SetVisible(false);
  rbAnd = MakeChild<TcxRadioButton>(this, 56, 74, 60, 17);
  rbAnd->SetChecked(true);
  rbAnd->SetTabOrder(1);
  rbAnd->SetTag(1);
  rbOr = MakeChild<TcxRadioButton>(this, 120, 74, 65, 17);
  rbOr->SetTabOrder(2);
  rbOr->SetTag(1);
  cbOperator2 = MakeChild<TcxComboBox>(this, 8, 96, 193, 21);
  cbOperator2->Properties()->SetDropDownListStyle(lsFixedList);
  cbOperator2->SetTabOrder(3);
  cbOperator2->Properties()->OnChange = TNotifyEvent(this, &TcxFilterDialog::cbOperator2PropertiesChange);
  lblEdit2PlaceHolder = MakeChild<TLabel>(this, 208, 96, 193, 21);
  lblEdit2PlaceHolder->SetVisible(false);
  lblSingle = MakeChild<TLabel>(this, 8, 134, 230, 16);
  lblSeries = MakeChild<TLabel>(this, 8, 153, 230, 16);
  btnOK = MakeChild<TcxButton>(this, 248, 144, 75, 23);
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  btnOK->SetTabOrder(4);
  btnCancel = MakeChild<TcxButton>(this, 330, 144, 75, 23);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetTabOrder(5);
  SetActiveControl(cbOperator1);
  OnCloseQuery = TCloseQueryEvent(this, &TcxFilterDialog::FormCloseQuery);
}

void TcxFilterDialog::BeforeDestruction() {
  // The value editors were made without an owner.
  if (Edit1) Edit1->Free();
  if (Edit2) Edit2->Free();
  // Cleared before the base class tears the form down, so UpdateWildcardChars sees null and not a
  // freed editor if a combo still reports a change.
  Edit1 = Edit2 = nullptr;
  TForm::BeforeDestruction();
}

// Works from the row's object and not its index, because the second combo has an extra blank row:
// the same operator stands at row 0 in the first list and at row 1 in the second.
TcxFilterEditOperator TcxFilterDialog::LineOperator(TcxComboBox* ACombo) {
  const int32_t index = ACombo->ItemIndex();
  TStringList* items = ACombo->Properties()->Items();
  if (index < 0 || index >= items->Count()) return fcoNone;
  return static_cast<TcxFilterEditOperator>(reinterpret_cast<intptr_t>(items->Objects(index)));
}

// Loads one existing condition into a line. Anything that is not a plain condition, such as a
// nested group, fails the cast and leaves the line as Initialize preset it.
void TcxFilterDialog::ShowCondition(TcxComboBox* ACombo, TcxCustomEdit* AEdit, TObject* ACondition) {
  auto* condition = dynamic_cast<TcxFilterCriteriaItem*>(ACondition);
  if (condition == nullptr) return;
  // The kind alone is not enough to pick the row: whether the value is null is passed too, so that
  // a test against null can map to an operator of its own.
  const TcxFilterEditOperator op =
      FilterKindToOperator(condition->OperatorKind(), FCriteria->IsNullValue(condition->Value()));
  ACombo->SetItemIndex(ACombo->Properties()->Items()->IndexOfObject(OperatorObject(op)));
  FHelper->WriteEditValue(AEdit, FProperties, condition->Value());
}

// Call once per dialog: rows are appended to the combos without clearing them, and Edit1 and Edit2
// are overwritten by new editors. The pointers are kept, not copied, so the criteria, item and
// properties must outlive the dialog.
bool TcxFilterDialog::Initialize(TcxFilterCriteria* ACriteria, TObject* AItemLink, TcxCustomEditProperties* AProperties,
                                 const String& ACaption, TcxValueTypeClass AValueTypeClass,
                                 TcxLookAndFeel* ALookAndFeel) {
  TcxFilterEditsController* controller = GetFilterEditsController();
  FHelper = controller && AProperties ? controller->FindHelper(AProperties->ClassType()) : nullptr;
  // Leaves before any control is changed; null AProperties also ends here, because the helper is
  // then null.
  if (FHelper == nullptr || ACriteria == nullptr) return false;
  FCriteria = ACriteria;
  FItemLink = AItemLink;
  FProperties = AProperties;
  FValueTypeClass = AValueTypeClass;
  TcxFilterEditOperators operators = FHelper->GetSupportedOperators(AProperties, AValueTypeClass, false);
  // Criteria without LIKE support lose both like operators here, before the rows are built, so
  // neither can be preset or chosen.
  if (!ACriteria->SupportedLike()) operators &= ~fcosLikePair;
  SetCaption(TranslateString("Настройка фильтра"));
  lblTitle->SetCaption(TranslateString("Показать записи, в которых:"));
  btnOK->SetCaption(TranslateString("ОК"));
  btnCancel->SetCaption(TranslateString("Отмена"));
  lblSingle->SetCaption(String(" ") + String(1, ACriteria->UnderscoreWildcard()) + " " + TranslateString("- любой символ"));
  lblSeries->SetCaption(String(" ") + String(1, ACriteria->PercentWildcard()) + " " + TranslateString("- любая строка"));
  rbAnd->SetCaption(TranslateString("И"));
  rbOr->SetCaption(TranslateString("ИЛИ"));
  lblColumnCaption->SetTransparent(false);
  // The trailing space widens the opaque label, which leaves a gap between the text and the
  // visible part of the line.
  lblColumnCaption->SetCaption(ACaption + " ");
  TStringList* lines1 = cbOperator1->Properties()->Items();
  TStringList* lines2 = cbOperator2->Properties()->Items();
  // The blank row makes the second condition optional; ApplyChanges treats row 0 as no second
  // condition.
  lines2->AddObject(String(), OperatorObject(fcoNone));
  for (TcxFilterEditOperator op = 1; op <= fcoLast; ++op)
    if (FilterOperatorIn(operators, op)) {
      lines1->AddObject(GetFilterOperatorText(op), OperatorObject(op));
      lines2->AddObject(GetFilterOperatorText(op), OperatorObject(op));
    }
  // At least one row is asked for, even if no operator is supported and the list is empty.
  cbOperator1->Properties()->SetDropDownRows(std::max<int32_t>(1, lines1->Count()));
  cbOperator2->Properties()->SetDropDownRows(std::max<int32_t>(1, lines2->Count()));
  // Textual values start with the like operator when it is offered, others with equality; if
  // neither applies, the first row is taken.
  int32_t first = 0;
  if (FilterOperatorIn(operators, fcoLike) && AValueTypeClass && AValueTypeClass->IsTextual())
    first = lines1->IndexOfObject(OperatorObject(fcoLike));
  else if (FilterOperatorIn(operators, fcoEqual))
    first = lines1->IndexOfObject(OperatorObject(fcoEqual));
  cbOperator1->SetItemIndex(first);
  cbOperator2->SetItemIndex(0);
  Edit1 = FHelper->GetFilterEdit(AProperties);
  Edit1->SetParent(this);
  Edit1->SetBoundsRect(lblEdit1PlaceHolder->BoundsRect());
  // Places the editor between its combo and the radio buttons: the combo has 0, so Edit1 gets 1
  // and rbAnd 2. The later orders are read from the live controls, because each insertion can
  // shift its neighbours.
  Edit1->SetTabOrder(cbOperator1->TabOrder() + 1);
  rbAnd->SetTabOrder(Edit1->TabOrder() + 1);
  Edit2 = FHelper->GetFilterEdit(AProperties);
  Edit2->SetParent(this);
  Edit2->SetBoundsRect(lblEdit2PlaceHolder->BoundsRect());
  Edit2->SetTabOrder(cbOperator2->TabOrder() + 1);
  // Runs only after the rows and both editors exist, since ShowCondition selects a row and writes
  // into an editor.
  if (TcxFilterCriteriaItem* condition = ACriteria->FindItemByItemLink(AItemLink)) {
    ShowCondition(cbOperator1, Edit1, condition);
    TcxFilterCriteriaItemList* group = condition->Parent();
    // A condition directly under the root stands alone. Only a group of its own with at least two
    // members fills the second line.
    if (group && group != ACriteria->Root() && group->Count() > 1) {
      (group->BoolOperatorKind() == fboAnd ? rbAnd : rbOr)->SetChecked(true);
      // The condition that was found takes the first line and its partner the second, so the two
      // appear swapped when the one found is at index 1.
      TcxCustomFilterCriteriaItem* second = group->Items(0) == condition ? group->Items(1) : group->Items(0);
      ShowCondition(cbOperator2, Edit2, second);
    }
  }
  // Run explicitly after the presets, so the permitted characters and the hints match the final
  // rows whether or not setting an index raised the change event.
  UpdateWildcardChars(Edit1);
  UpdateWildcardChars(Edit2);
  UpdateWildcardLabels();
  if (ALookAndFeel) {
    for (TcxCustomEdit* edit : {static_cast<TcxCustomEdit*>(cbOperator1), static_cast<TcxCustomEdit*>(cbOperator2),
                                Edit1, Edit2})
      edit->Style()->LookAndFeel()->Assign(ALookAndFeel);
    rbAnd->LookAndFeel()->Assign(ALookAndFeel);
    rbOr->LookAndFeel()->Assign(ALookAndFeel);
    btnOK->LookAndFeel()->Assign(ALookAndFeel);
    btnCancel->LookAndFeel()->Assign(ALookAndFeel);
  }
  return true;
}

// Allows the two wildcard characters in an editor only while its line uses a like operator. The
// null test matters because the combos' handlers are attached in AfterConstruction, before the
// editors exist; editors without text properties are skipped.
void TcxFilterDialog::UpdateWildcardChars(TcxCustomEdit* AEditor) {
  auto* properties = AEditor ? dynamic_cast<TcxCustomTextEditProperties*>(AEditor->Properties()) : nullptr;
  if (properties == nullptr || FCriteria == nullptr) return;
  const TcxFilterEditOperator op = LineOperator(AEditor == Edit1 ? cbOperator1 : cbOperator2);
  const bool like = op == fcoLike || op == fcoNotLike;
  properties->ValidChars().set(static_cast<unsigned char>(FCriteria->PercentWildcard()), like);
  properties->ValidChars().set(static_cast<unsigned char>(FCriteria->UnderscoreWildcard()), like);
}

void TcxFilterDialog::UpdateWildcardLabels() {
  auto likeLine = [&](TcxComboBox* ACombo) {
    const TcxFilterEditOperator op = LineOperator(ACombo);
    return op == fcoLike || op == fcoNotLike;
  };
  // The hints are shared by both lines, so one like operator on either line is enough to show
  // them.
  const bool visible = likeLine(cbOperator1) || likeLine(cbOperator2);
  lblSingle->SetVisible(visible);
  lblSeries->SetVisible(visible);
}

void TcxFilterDialog::cbOperator1Click(TObject*) {
  UpdateWildcardChars(Edit1);
  UpdateWildcardLabels();
}

void TcxFilterDialog::cbOperator2PropertiesChange(TObject*) {
  UpdateWildcardChars(Edit2);
  UpdateWildcardLabels();
}

// Takes the value by reference so that the check can work on the stored FValue1 or FValue2 that
// ApplyChanges will use.
void TcxFilterDialog::CheckValue(TcxComboBox* ACombo, TcxCustomEdit* AEditor, Variant& AValue) {
  CheckFilterValue(AEditor, AValue, LineOperator(ACombo), FHelper, FValueTypeClass);
}

void TcxFilterDialog::FormCloseQuery(TObject*, bool& CanClose) {
  // Any result other than OK closes without validation, so unfinished input never blocks Cancel.
  if (ModalResult() != mrOk) return;
  // Stays false through all the steps below, so an exception from validation, reading or checking
  // leaves the dialog open for correction.
  CanClose = false;
  Edit1->ValidateInput();
  Edit2->ValidateInput();
  // Takes the focus off the value editors before their values are read.
  if (btnOK->CanFocus()) btnOK->SetFocus();
  FHelper->ReadEditValue(Edit1, FProperties, FText1, FValue1);
  CheckValue(cbOperator1, Edit1, FValue1);
  // Reset first, so a second attempt after a failed close cannot keep the value or text of the
  // earlier one.
  FValue2 = Null();
  FText2.clear();
  if (cbOperator2->ItemIndex() >= 0) FHelper->ReadEditValue(Edit2, FProperties, FText2, FValue2);
  CheckValue(cbOperator2, Edit2, FValue2);
  CanClose = true;
}

void TcxFilterDialog::AddLine(TcxFilterCriteria* ACriteria, void* AParent, TcxFilterEditOperator AOperator,
                              const Variant& AValue, const String& AText) {
  if (AOperator == fcoNone) return;
  Variant value = AValue;
  String text = AText;
  // Tests for blank and non-blank ignore what was typed: they store null and show the word for
  // empty.
  if (AOperator == fcoBlanks || AOperator == fcoNonBlanks) {
    value = Null();
    text = EmptyValueText();
  } else if (VarIsNull(value) || (VarIsStr(value) && VarToStr(value).empty())) {
    // Only the display text is replaced here. An equality test against an empty string still
    // stores the empty string, not null.
    text = EmptyValueText();
  }
  // Like values are stored as typed: their wildcards are the criteria's own characters.
  ACriteria->AddItem(static_cast<TcxFilterCriteriaItemList*>(AParent), FItemLink,
                     static_cast<TcxFilterOperatorKind>(FilterOperatorToKind(AOperator)), value, text);
}

void TcxFilterDialog::ApplyChanges() {
  FCriteria->BeginUpdate();
  // The lock is released even if adding a condition raises, so the criteria do not stay locked.
  ScopeExit unlock([&] { FCriteria->EndUpdate(); });
  // Conditions on different items are combined with AND at the root; a chosen OR applies only
  // inside the group made below.
  FCriteria->Root()->SetBoolOperatorKind(fboAnd);
  // The old condition goes before the new one is added; otherwise the item would be filtered by
  // both.
  FCriteria->RemoveItemByItemLink(FItemLink);
  if (cbOperator2->ItemIndex() > 0) {
    TcxFilterCriteriaItemList* group = FCriteria->Root()->AddItemList(rbOr->Checked() ? fboOr : fboAnd);
    AddLine(FCriteria, group, LineOperator(cbOperator1), FValue1, FText1);
    AddLine(FCriteria, group, LineOperator(cbOperator2), FValue2, FText2);
  } else {
    AddLine(FCriteria, nullptr, LineOperator(cbOperator1), FValue1, FText1);
  }
}

bool ShowFilterDialog(TcxFilterCriteria* ACriteria, TObject* AItemLink, TcxCustomEditProperties* AProperties,
                      const String& ACaption, TcxValueTypeClass AValueTypeClass, TcxLookAndFeel* ALookAndFeel) {
  TcxFilterEditsController* controller = GetFilterEditsController();
  // The helper is looked up before the form is built, so an unsupported editor kind costs no
  // window.
  if (ACriteria == nullptr || AProperties == nullptr || controller == nullptr ||
      controller->FindHelper(AProperties->ClassType()) == nullptr)
    return false;
  auto* dialog = New<TcxFilterDialog>(Application);
  ScopeExit freeDialog([&] { dialog->Free(); });
  if (!dialog->Initialize(ACriteria, AItemLink, AProperties, ACaption, AValueTypeClass, ALookAndFeel)) return false;
  if (dialog->ShowModal() != mrOk) return false;
  // The criteria are touched only here, after OK; Cancel leaves them as they were.
  dialog->ApplyChanges();
  return true;
}

// Accepts only what Initialize can show: an AND root where each item appears once, either as one
// simple condition or as a group of exactly two on the same item. A > 1 AND (B = 2 OR B = 3) gives
// false; A > 1 AND A < 5 placed directly under the root gives true, because A is seen twice.
// ACriteria must not be null.
bool IsFilterControlDialogNeeded(TcxFilterCriteria* ACriteria) {
  TcxFilterCriteriaItemList* root = ACriteria->Root();
  if (root->BoolOperatorKind() != fboAnd) return true;
  std::vector<TObject*> seen;
  auto isSeen = [&](TObject* ALink) { return std::find(seen.begin(), seen.end(), ALink) != seen.end(); };
  // Relies on the order of the operator kinds: every kind declared after foNotLike counts as too
  // complex.
  auto simpleKind = [](TcxFilterCriteriaItem* AItem) { return AItem->OperatorKind() <= foNotLike; };
  for (int32_t i = 0; i < root->Count(); ++i) {
    TcxCustomFilterCriteriaItem* node = root->Items(i);
    if (!node->IsItemList()) {
      auto* item = static_cast<TcxFilterCriteriaItem*>(node);
      if (!simpleKind(item) || isSeen(item->ItemLink())) return true;
      seen.push_back(item->ItemLink());
      continue;
    }
    auto* group = static_cast<TcxFilterCriteriaItemList*>(node);
    if (group->Count() != 2 || (group->BoolOperatorKind() != fboAnd && group->BoolOperatorKind() != fboOr)) return true;
    auto* a = dynamic_cast<TcxFilterCriteriaItem*>(group->Items(0));
    auto* b = dynamic_cast<TcxFilterCriteriaItem*>(group->Items(1));
    if (!a || !b || !simpleKind(a) || !simpleKind(b) || a->ItemLink() != b->ItemLink() || isSeen(a->ItemLink()))
      return true;
    // Recorded once for the pair, so a later condition or group on the same item is found as a
    // repeat.
    seen.push_back(a->ItemLink());
  }
  return false;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxFilterDialog)
