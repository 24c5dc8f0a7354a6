// The filter control's interaction: the focus moving over the rows' elements, adding and removing conditions,
// groups and in-list values, the in-place list of items and operators, the row menu and value editing.

#include <algorithm>

#include "forms/Menus.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPool.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxFilterControl.h"
#include "winapi/Windows.h"

namespace {

// The combo lists carry an integer in the object pointer of each string, so a choice can be
// identified whatever position sorting gave it. An index outside the list, such as the -1 of no
// selection, gives -1.
int32_t ListObjectOf(TStrings* AStrings, int32_t AIndex) {
  if (AIndex < 0 || AIndex >= AStrings->Count()) return -1;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(AStrings->Objects(AIndex)));
}

// These two operators let the user add and remove values, so their conditions end in an add-value
// element that the focus moves have to visit.
bool IsInListOperator(TcxFilterEditOperator AOperator) {
  return AOperator == fcoInList || AOperator == fcoNotInList;
}

}  // namespace

// ---- focus -------------------------------------------------------------------------------------------------------

void TcxCustomFilterControl::FocusElement(TcxCustomRowViewInfo* ARow, TcxFilterControlHitTest AKind, int32_t AValueIndex) {
  // A null row falls back to the root, so the focus has a row to stand on.
  FFocused.Row = ARow ? ARow : FRoot;
  FFocused.HitTest = AKind;
  // ValueIndex is meaningful only for a value and is -1 for other elements. An index outside the
  // condition's values becomes 0: asking for value 5 of 3 focuses the first one.
  if (AKind == fhtValue) {
    auto* condition = dynamic_cast<TcxConditionViewInfo*>(FFocused.Row);
    if (condition && AValueIndex >= 0 && AValueIndex < static_cast<int32_t>(condition->Values.size()))
      FFocused.ValueIndex = AValueIndex;
    else
      FFocused.ValueIndex = 0;
  } else {
    FFocused.ValueIndex = -1;
  }
  // The layout is calculated for the new focus before the control scrolls to it.
  FViewInfo->Calculate();
  MakeFocusedVisible();
}

namespace {

// The first element of a row: the group operator of a group, the item of a condition.
TcxFilterControlHitTest FirstElementOf(TcxCustomRowViewInfo* ARow) {
  return ARow->IsGroup() ? fhtBoolOperator : fhtItem;
}

}  // namespace

// Walks one row from left to right. For an in-list condition with two values the order is button,
// item, operator, value 0, value 1, add value. At the end of the row AWrap decides: Tab passes
// true and goes on to the next row, the Right key passes false and stays.
void TcxCustomFilterControl::FocusNextElement(bool AWrap) {
  TcxCustomRowViewInfo* row = FFocused.Row;
  auto* condition = dynamic_cast<TcxConditionViewInfo*>(row);
  switch (FFocused.HitTest) {
    case fhtButton: FocusElement(row, FirstElementOf(row)); break;
    case fhtItem: FocusElement(row, fhtOperator); break;
    case fhtOperator:
      if (condition && condition->HasValues()) FocusElement(row, fhtValue, 0);
      else if (AWrap) FocusNextRow(true);
      break;
    case fhtValue:
      if (condition && FFocused.ValueIndex + 1 < static_cast<int32_t>(condition->Values.size()))
        FocusElement(row, fhtValue, FFocused.ValueIndex + 1);
      else if (condition && IsInListOperator(condition->Operator))
        FocusElement(row, fhtAddValue);
      else if (AWrap)
        FocusNextRow(true);
      break;
    case fhtBoolOperator:
    case fhtAddValue:
      if (AWrap) FocusNextRow(true);
      break;
    case fhtAddCondition:
      // Without wrapping, the step from the add-condition element leads back to the start of the
      // last row; with wrapping the focus stays, as nothing follows it.
      if (!AWrap) FocusElement(FRows.back(), FirstElementOf(FRows.back()));
      break;
    default: break;
  }
}

// The reverse of FocusNextElement. The button is the leftmost element, so only a wrapping move
// leaves the row from there, and it lands on the last element of the row above.
void TcxCustomFilterControl::FocusPrevElement(bool AWrap) {
  TcxCustomRowViewInfo* row = FFocused.Row;
  auto* condition = dynamic_cast<TcxConditionViewInfo*>(row);
  switch (FFocused.HitTest) {
    case fhtButton:
      if (AWrap) FocusPrevRow(true);
      break;
    case fhtAddCondition: FocusPrevRow(AWrap); break;
    case fhtBoolOperator:
    case fhtItem: FocusElement(row, fhtButton); break;
    case fhtOperator: FocusElement(row, fhtItem); break;
    case fhtValue:
      if (FFocused.ValueIndex > 0) FocusElement(row, fhtValue, FFocused.ValueIndex - 1);
      else FocusElement(row, fhtOperator);
      break;
    case fhtAddValue:
      // Steps back to the last value, index 2 of 3. If the condition has no values this passes -1,
      // which FocusElement turns into 0.
      if (condition) FocusElement(row, fhtValue, static_cast<int32_t>(condition->Values.size()) - 1);
      break;
    default: break;
  }
}

void TcxCustomFilterControl::FocusNextRow(bool AWrap) {
  const int32_t index = IndexOfRow(FFocused.Row);
  if (FFocused.HitTest == fhtAddCondition) return;
  // Past the last row comes the add-condition element, which is focused with the last row as its
  // row. A row missing from the flat list (index -1) is sent there too.
  if (index < 0 || index == RowCount() - 1) {
    FocusElement(FRows.back(), fhtAddCondition);
    return;
  }
  TcxCustomRowViewInfo* next = FRows[static_cast<size_t>(index + 1)];
  // Tab stops at the row's button first; the Down key skips it and lands on the group operator or
  // item.
  FocusElement(next, AWrap ? fhtButton : FirstElementOf(next));
}

void TcxCustomFilterControl::FocusPrevRow(bool AWrap) {
  TcxCustomRowViewInfo* target;
  if (FFocused.HitTest == fhtAddCondition) {
    // The add-condition element is stored with the last row, so moving up from it goes to that row
    // itself and not to the one before it.
    target = FRows.back();
  } else {
    const int32_t index = IndexOfRow(FFocused.Row);
    // Covers both the top row and a row that is not in the list; the focus stays where it is.
    if (index <= 0) return;
    target = FRows[static_cast<size_t>(index - 1)];
  }
  if (!AWrap) {
    FocusElement(target, FirstElementOf(target));
    return;
  }
  // A wrapping move enters the row from its right end: the operator of a group, the add-value
  // element of an in-list condition, the last value of another condition, or the operator where
  // there are no values.
  auto* condition = dynamic_cast<TcxConditionViewInfo*>(target);
  if (condition == nullptr) {
    FocusElement(target, fhtBoolOperator);
  } else if (condition->HasValues()) {
    if (IsInListOperator(condition->Operator)) FocusElement(target, fhtAddValue);
    else FocusElement(target, fhtValue, static_cast<int32_t>(condition->Values.size()) - 1);
  } else {
    FocusElement(target, fhtOperator);
  }
}

// ---- adding and removing -----------------------------------------------------------------------------------------

void TcxCustomFilterControl::AddCondition(TcxCustomRowViewInfo* ARow) {
  if (!HasItems()) return;
  // Null means the last row. A group receives the condition itself, while a condition passes it on
  // to the group it belongs to, so the new row becomes its sibling.
  TcxCustomRowViewInfo* target = ARow ? ARow : FRows.back();
  auto* group = dynamic_cast<TcxGroupViewInfo*>(target);
  if (group == nullptr) group = target->Parent();
  auto* condition = New<TcxConditionViewInfo>(this, group);
  // The condition starts without a chosen item; the user picks one through EditItem.
  condition->SetItem(-1);
  RebuildFlatList();
  FFocused.Row = condition;
  // The focus rests on the add-condition element while the layout is calculated and scrolled, so
  // that element is what is brought into view. It then moves to the new row's item, for which only
  // the focus rectangle has to be calculated again.
  FFocused.HitTest = fhtAddCondition;
  FFocused.ValueIndex = -1;
  FViewInfo->Calculate();
  RefreshScrollBars();
  MakeFocusedVisible();
  FFocused.HitTest = fhtItem;
  FViewInfo->CalculateFocusRect();
  Invalidate();
}

void TcxCustomFilterControl::AddGroup() {
  if (!HasItems()) return;
  // The new group is nested in the focused group, or in the group of the focused condition. It
  // starts with the And operator and gets a first condition at once, so it does not stay empty.
  auto* group = dynamic_cast<TcxGroupViewInfo*>(FFocused.Row);
  if (group == nullptr) group = FFocused.Row->Parent();
  auto* added = New<TcxGroupViewInfo>(this, group, fboAnd);
  RebuildFlatList();
  AddCondition(added);
}

void TcxCustomFilterControl::AddValue() {
  if (!HasItems()) return;
  TcxConditionViewInfo* condition = FocusedCondition();
  if (condition == nullptr) return;
  // The value is appended as Null with empty text and takes the focus at the last index: a third
  // value gets index 2.
  condition->AddValue(Null(), String());
  FFocused.HitTest = fhtValue;
  FFocused.ValueIndex = static_cast<int32_t>(condition->Values.size()) - 1;
  FViewInfo->Calculate();
  const RECT content = ContentRect();
  // Scrolls sideways so the widened row's end comes into view. With FLeftPos 0, a widest row of
  // 500 and a content width of 400 the result is 0 + 500 + 2 - 400 = 102; a row of 300 would give
  // -98, which is held at 0.
  FLeftPos = std::max(0, FLeftPos + FViewInfo->MaxRowWidth + 2 - (content.right - content.left));
  LayoutChanged();
}

void TcxCustomFilterControl::RemoveValue() {
  TcxConditionViewInfo* condition = FocusedCondition();
  if (condition == nullptr || FFocused.ValueIndex < 0 ||
      FFocused.ValueIndex >= static_cast<int32_t>(condition->Values.size()))
    return;
  condition->Values.erase(condition->Values.begin() + FFocused.ValueIndex);
  // The focus moves to the value on the left. After the first value is removed the index stays 0
  // and points at the value that moved up.
  if (FFocused.ValueIndex > 0) --FFocused.ValueIndex;
  LayoutChanged();
  MakeFocusedVisible();
}

void TcxCustomFilterControl::RemoveFocused() {
  TcxConditionViewInfo* condition = FocusedCondition();
  // A single value is removed on its own only from an in-list condition that keeps at least one
  // other. In the remaining cases the whole row goes.
  if (condition && FFocused.HitTest == fhtValue && IsInListOperator(condition->Operator) &&
      condition->Values.size() > 1) {
    RemoveValue();
    return;
  }
  RemoveRow();
}

void TcxCustomFilterControl::RemoveRow() {
  TcxCustomRowViewInfo* row = FFocused.Row;
  // The root has to exist for the focus and for new rows, so it is never removed; the menu clears
  // it instead.
  if (row == nullptr || row == FRoot) return;
  // The editor is closed without accepting while the focused condition still exists, because
  // EndValueEdit works on that condition.
  if (FValueEditor) EndValueEdit(false);
  // A group left without rows goes with its last row.
  while (row->Parent() != FRoot && row->Parent()->RowCount() == 1) row = row->Parent();
  // The position and the row above are looked up before the row is freed. After the climb above,
  // row may be an enclosing group, so the focus goes to the row before that group.
  const int32_t index = IndexOfRow(row);
  TcxCustomRowViewInfo* above = index > 0 ? FRows[static_cast<size_t>(index - 1)] : FRoot;
  row->Free();
  // The hot element may still point at a freed row, and UpdateHot reads it on the next mouse move,
  // so it is reset.
  FHot = TcxFilterControlHitTestInfo{};
  RebuildFlatList();
  FFocused.Row = above;
  FFocused.HitTest = FirstElementOf(above);
  FFocused.ValueIndex = -1;
  LayoutChanged();
  MakeFocusedVisible();
}

// ---- activation --------------------------------------------------------------------------------------------------

void TcxCustomFilterControl::Activate(TcxFilterControlHitTest AKind, bool AByMouse) {
  switch (AKind) {
    case fhtButton: ShowRowMenu(); break;
    case fhtBoolOperator: EditBoolOperator(); break;
    case fhtItem: EditItem(); break;
    case fhtOperator: EditOperator(); break;
    // Kind 2 starts the editor from the mouse position, kind 0 starts it plainly from the
    // keyboard.
    case fhtValue: EditValue(AByMouse ? 2 : 0, 0); break;
    case fhtAddCondition: AddCondition(nullptr); break;
    case fhtAddValue: AddValue(); break;
    default: break;
  }
}

void TcxCustomFilterControl::ShowRowMenu() {
  if (!HasItems() || FRowMenu == nullptr) return;
  FEditingState = fesRowMenu;
  // Returns to idle when the popup ends, whether or not a command was chosen. A state that
  // something else set in the meantime is left alone.
  ScopeExit idle([&] {
    if (FEditingState == fesRowMenu) FEditingState = fesNone;
  });
  TMenuItem* items = FRowMenu->Items();
  const bool root = FFocused.Row == FRoot;
  // Items 2 and 3 are hidden only when the root is focused and has no rows, as there is nothing to
  // remove then.
  const bool visible = !root || FRoot->RowCount() > 0;
  items->Items(2)->SetVisible(visible);
  items->Items(3)->SetVisible(visible);
  // The caption follows the same root test that MenuClick makes for tag 3: clear everything on the
  // root, remove the row elsewhere.
  items->Items(3)->SetCaption(TranslateString(root ? "Очистить все" : "Удалить ряд"));
  POINT p{FFocused.Row->ButtonRect.left, FFocused.Row->ButtonRect.bottom};
  // The button rectangle is in client coordinates, but the popup takes screen coordinates.
  p = ClientToScreen(p);
  FRowMenu->Popup(p.x, p.y);
}

void TcxCustomFilterControl::MenuItemClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) MenuClick(static_cast<int32_t>(item->Tag()));
}

void TcxCustomFilterControl::MenuClick(int32_t ATag) {
  // The menu state ends before the command runs, so the command starts from an idle control.
  FEditingState = fesNone;
  switch (ATag) {
    case 0: AddCondition(FFocused.Row); break;
    case 1: AddGroup(); break;
    case 3:
      if (FFocused.Row == FRoot) Clear();
      else RemoveRow();
      break;
    default: break;
  }
}

// Places the shared combo over the edited element and drops it down. Callers set FEditingState and
// fill the list first: the state tells ComboCloseUp what the choice means, and the item count sets
// the number of rows.
void TcxCustomFilterControl::ShowCombo(const RECT& R, const String& AText) {
  // The combo is at least 60 wide and 4 higher than the element, so an element of 40 by 18 gets a
  // combo of 60 by 22.
  FCombo->SetBounds(R.left, R.top, std::max<int32_t>(R.right - R.left, 60), R.bottom - R.top + 4);
  // Shows up to 12 rows: 4 entries give 4 rows, 30 entries give 12 and a scrolling list.
  FCombo->Properties()->SetDropDownRows(std::min<int32_t>(12, FCombo->Properties()->Items()->Count()));
  // Visible comes before the focus call, since a hidden control cannot take the focus.
  FCombo->SetVisible(true);
  FCombo->SetEditValue(Variant(AText));
  if (FCombo->CanFocus()) FCombo->SetFocus();
  FCombo->SetDroppedDown(true);
}

void TcxCustomFilterControl::HideCombo() {
  if (FCombo == nullptr || !FCombo->Visible()) return;
  FCombo->SetVisible(false);
}

void TcxCustomFilterControl::EditBoolOperator() {
  auto* group = dynamic_cast<TcxGroupViewInfo*>(FFocused.Row);
  if (!HasItems() || group == nullptr) return;
  FEditingState = fesBoolOperatorList;
  TStringList* items = FCombo->Properties()->Items();
  items->Clear();
  FCombo->Properties()->SetSorted(false);
  // The loop relies on the group operator kinds having the values 0 to 3. Each value is stored as
  // the string's object, and ComboCloseUp casts it back.
  for (int32_t i = 0; i < 4; ++i)
    items->AddObject(BoolOperatorText(static_cast<TcxFilterBoolOperatorKind>(i)),
                     reinterpret_cast<TObject*>(static_cast<intptr_t>(i)));
  FCombo->Style()->SetFont(FontBoolOperator());
  ShowCombo(group->BoolOperatorRect, BoolOperatorText(group->BoolOperator));
}

void TcxCustomFilterControl::EditOperator() {
  TcxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || condition == nullptr) return;
  FEditingState = fesOperatorList;
  FCombo->Style()->SetFont(FontCondition());
  // Sorting may still be on from the item list, so it is switched off before the operators are
  // filled in.
  FCombo->Properties()->SetSorted(false);
  FillOperatorList(FCombo->Properties()->Items());
  ShowCombo(condition->OperatorRect, condition->OperatorText);
}

void TcxCustomFilterControl::EditItem() {
  TcxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || condition == nullptr) return;
  FCombo->Style()->SetFont(FontItem());
  FEditingState = fesItemList;
  // Sorting is off while the list is filled and then set as FSortItems asks. The choice is read
  // from the string's object, so sorting does not change which item is meant.
  FCombo->Properties()->SetSorted(false);
  FillItemList(FCombo->Properties()->Items());
  FCombo->Properties()->SetSorted(FSortItems);
  ShowCombo(condition->ItemRect, condition->ItemCaption);
}

// Applies the chosen entry according to the state that opened the list, then ends the editing.
// Closing without a choice gives -1 and changes neither condition nor group, but the combo is
// still hidden and the control takes the focus back.
void TcxCustomFilterControl::ComboCloseUp() {
  const TcxFilterControlEditingState state = FEditingState;
  TStringList* items = FCombo->Properties()->Items();
  const int32_t chosen = ListObjectOf(items, FCombo->ItemIndex());
  TcxConditionViewInfo* condition = FocusedCondition();
  if (chosen >= 0) {
    switch (state) {
      case fesItemList:
        if (condition) {
          condition->SetItem(chosen);
          // After choosing an item the focus moves on to the operator. A textual item that
          // supports Like starts with it.
          FFocused.HitTest = fhtOperator;
          if (FilterOperatorIn(condition->SupportedOperators, fcoLike) && condition->ValueType &&
              condition->ValueType->IsTextual())
            condition->SetOperator(fcoLike);
        }
        break;
      case fesBoolOperatorList:
        if (auto* group = dynamic_cast<TcxGroupViewInfo*>(FFocused.Row))
          group->BoolOperator = static_cast<TcxFilterBoolOperatorKind>(chosen);
        break;
      case fesOperatorList:
        if (condition) {
          condition->SetOperator(chosen);
          // The values are reset for the new operator before HasValues is asked, and the focus
          // moves to the first value only if there is one.
          condition->ResetValues(true);
          if (condition->HasValues()) {
            FFocused.HitTest = fhtValue;
            FFocused.ValueIndex = 0;
          }
        }
        break;
      default: break;
    }
  }
  HideCombo();
  FEditingState = fesNone;
  LayoutChanged();
  MakeFocusedVisible();
  // The qualified call runs the base implementation directly and bypasses an override in this
  // class.
  if (CanFocus()) TWinControl::SetFocus();
}

void TcxCustomFilterControl::ComboExit(TObject*) {
  HideCombo();
  // Leaving the combo cancels the list without applying a choice. The range test relies on the
  // list states being neighbours in the enumeration; states outside it are kept.
  if (FEditingState >= fesItemList && FEditingState <= fesOperatorList) FEditingState = fesNone;
}

void TcxCustomFilterControl::ComboKeyDown(TObject*, uint16_t& Key, TShiftState) {
  // Space picks the entry as Enter does. ComboKeyPress swallows the matching character so it is
  // not typed into the combo as well.
  if (Key == VK_SPACE) Key = VK_RETURN;
}

void TcxCustomFilterControl::ComboKeyPress(TObject*, char32_t& Key) {
  if (Key == U' ') Key = 0;
}

// ---- value editing -----------------------------------------------------------------------------------------------

void TcxCustomFilterControl::PrepareValueEditor() {
  // The caller has to make sure that a condition with values is focused, as EditValue does; the
  // pointer is used here without a check.
  TcxConditionViewInfo* condition = FocusedCondition();
  FEditingState = fesValue;
  // A ValueIndex of -1, which goes with a focus outside the values, edits the first value.
  // EndValueEdit applies the same rule, so the result returns to the value it came from.
  const int32_t index = std::max(0, FFocused.ValueIndex);
  TcxCustomEdit* editor = condition->Helper->GetFilterEdit(condition->GetItemProperties(), FEditPool);
  FValueEditor = editor;
  condition->Helper->WriteEditValue(editor, condition->GetItemProperties(), condition->Values.at(static_cast<size_t>(index)).Value);
  // Like and not like take the criteria's own wildcard characters as typed.
  if (auto* text = dynamic_cast<TcxCustomTextEditProperties*>(editor->Properties())) {
    const bool like = condition->Operator == fcoLike || condition->Operator == fcoNotLike;
    // The casts keep a negative char from turning into a huge position in the character set.
    const unsigned char percent = static_cast<unsigned char>(FCriteria->PercentWildcard());
    const unsigned char underscore = static_cast<unsigned char>(FCriteria->UnderscoreWildcard());
    // The flag is written for other operators too, which clears what an earlier Like edit may have
    // left on an editor from the pool.
    text->ValidChars().set(percent, like);
    text->ValidChars().set(underscore, like);
  }
  editor->SetParent(this);
  editor->Style()->SetFont(FontValue());
  editor->Style()->SetColor(clWindow);
  const RECT& r = condition->Values.at(static_cast<size_t>(index)).ValueRect;
  // A narrow or empty value still gets an editor of the minimum width.
  editor->SetBounds(r.left, r.top, std::max<int32_t>(r.right - r.left, FViewInfo->MinValueWidth), r.bottom - r.top);
  editor->OnExit = TNotifyEvent(this, &TcxCustomFilterControl::ValueEditorExit);
  editor->OnKeyDown = TKeyEvent(this, &TcxCustomFilterControl::ValueEditorKeyDown);
}

// AKind tells how editing began: 1 passes on the typed character, 2 the mouse position, anything
// else just activates the editor.
void TcxCustomFilterControl::EditValue(int32_t AKind, char32_t AKey) {
  TcxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || condition == nullptr || !condition->HasValues()) return;
  // Scrolling comes first because PrepareValueEditor takes the editor's bounds from the value's
  // rectangle.
  MakeFocusedVisible();
  PrepareValueEditor();
  TcxCustomEditData* data = nullptr;
  switch (AKind) {
    case 1: FValueEditor->ActivateByKey(AKey, data); break;
    // The shift state and mouse point were stored in FFocused when MouseDown copied the hot
    // element.
    case 2: FValueEditor->ActivateByMouse(FFocused.Shift, FFocused.Mouse.x, FFocused.Mouse.y, data); break;
    default: FValueEditor->Activate(data); break;
  }
}

// Closes the value editor, storing its value if AAccept is set. Without an open editor it only
// resets the state, so repeated calls do no harm to the values.
void TcxCustomFilterControl::EndValueEdit(bool AAccept) {
  FValueError = false;
  FEditingState = fesNone;
  if (FValueEditor == nullptr) return;
  TcxCustomEdit* editor = FValueEditor;
  TcxConditionViewInfo* condition = FocusedCondition();
  if (AAccept && condition) {
    // Pending input is validated before the value is read from the editor.
    editor->ValidateInput();
    String text;
    Variant value;
    condition->Helper->ReadEditValue(editor, condition->GetItemProperties(), text, value);
    try {
      CheckFilterValue(editor, value, condition->Operator, condition->Helper, condition->ValueType);
    } catch (...) {
      // A refused value keeps the editor open: the state returns to value editing, and FValueError
      // makes MouseDown ignore clicks until a later EndValueEdit resets it.
      FValueError = true;
      FEditingState = fesValue;
      throw;
    }
    const int32_t index = std::max(0, FFocused.ValueIndex);
    // The value is stored only if its index still exists in the condition.
    if (index < static_cast<int32_t>(condition->Values.size())) {
      condition->Values[static_cast<size_t>(index)].Value = value;
      condition->Values[static_cast<size_t>(index)].ValueText = text;
    }
  }
  // The field is cleared and the handlers are removed before the editor loses its parent. Should
  // that make it lose the focus, ValueEditorExit finds no editor and does not end the edit twice.
  // The editor came from the pool and is not freed here.
  FValueEditor = nullptr;
  editor->OnExit = nullptr;
  editor->OnKeyDown = nullptr;
  editor->SetParent(nullptr);
  LayoutChanged();
  MakeFocusedVisible();
}

void TcxCustomFilterControl::ValueEditorExit(TObject*) {
  if (FValueEditor == nullptr) return;
  try {
    EndValueEdit(true);
  } catch (...) {
    // The edit failed and the editor is still open, so it takes the focus back before the error is
    // passed on.
    if (FValueEditor && FValueEditor->CanFocus()) FValueEditor->SetFocus();
    throw;
  }
}

void TcxCustomFilterControl::ValueEditorKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  // If accepting the value throws, the rest of the key's handling is skipped, so the focus does
  // not move off a refused value.
  auto backToControl = [&](bool AAccept) {
    EndValueEdit(AAccept);
    if (CanFocus()) TWinControl::SetFocus();
  };
  switch (Key) {
    case VK_UP:
    case VK_DOWN: {
      // Up and Down accept the value and are then handled by the control as a row move. A copy is
      // passed because KeyDown takes the key by reference.
      uint16_t key = Key;
      backToControl(true);
      KeyDown(key, Shift);
      Key = 0;
      break;
    }
    case VK_TAB:
      // Without FWantTabs the key is left alone here and the value is not accepted by this
      // handler.
      if (!FWantTabs) break;
      backToControl(true);
      if (Shift.Contains(ssShift)) FocusPrevElement(true);
      else FocusNextElement(true);
      Key = 0;
      break;
    case VK_RETURN:
      backToControl(true);
      Key = 0;
      break;
    case VK_ESCAPE: backToControl(false); break;
    case VK_DELETE:
      if (Shift.Contains(ssCtrl)) {
        // The edit is dropped first; RemoveFocused then removes this value or, if it is the only
        // one, the row.
        backToControl(false);
        RemoveFocused();
        Key = 0;
      }
      break;
    default: break;
  }
}

// ---- keys and mouse ----------------------------------------------------------------------------------------------

void TcxCustomFilterControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  TcxControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_TAB:
      if (Shift.Contains(ssCtrl)) {
        // Ctrl+Tab leaves the control for the next one in its parent, and adding Shift reverses
        // the direction. Plain Tab stays within the elements.
        if (TWinControl* parent = Parent()) parent->SelectNext(this, !Shift.Contains(ssShift), true);
      } else if (Shift.Contains(ssShift)) {
        FocusPrevElement(true);
      } else {
        FocusNextElement(true);
      }
      Key = 0;
      break;
    // Arrow keys move without wrapping: Left and Right stop at the row's ends, Up and Down land on
    // a row's first element after the button.
    case VK_LEFT: FocusPrevElement(false); break;
    case VK_RIGHT: FocusNextElement(false); break;
    case VK_UP: FocusPrevRow(false); break;
    case VK_DOWN: FocusNextRow(false); break;
    case VK_INSERT:
      // Insert works only without modifier keys, while removing needs Ctrl+Delete; Delete alone
      // does nothing here.
      if (Shift.Empty()) AddCondition(FFocused.Row);
      break;
    case VK_DELETE:
      if (Shift.Contains(ssCtrl)) RemoveFocused();
      break;
    default: break;
  }
}

void TcxCustomFilterControl::KeyPress(char32_t& Key) {
  TcxControl::KeyPress(Key);
  // Enter and Space activate the focused element. Another character on a value opens its editor
  // and is handed over, so typing can start at once; Escape (27) and an already consumed key (0)
  // are left out.
  if (Key == U'\r' || Key == U' ') {
    Activate(FFocused.HitTest, false);
  } else if (Key != 27 && Key != 0 && FFocused.HitTest == fhtValue) {
    EditValue(1, Key);
  }
}

void TcxCustomFilterControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TcxControl::MouseDown(Button, Shift, X, Y);
  // While a refused value is open, clicks do not move the focus.
  if (FValueError || !HasItems()) return;
  FViewInfo->GetHitTestInfo(Shift, POINT{X, Y}, FHot);
  if (FHot.HitTest == fhtNone || FEditingState != fesNone || Button != mbLeft) return;
  // The whole hit is copied, including the shift state and point that EditValue passes to the
  // editor.
  FFocused = FHot;
  FViewInfo->Calculate();
  MakeFocusedVisible();
  Activate(FFocused.HitTest, true);
}

void TcxCustomFilterControl::UpdateHot(const POINT& P, TShiftState Shift) {
  const TcxFilterControlHitTestInfo old = FHot;
  FViewInfo->GetHitTestInfo(Shift, P, FHot);
  // The hand cursor appears over any element, although only the four kinds below change their look
  // when hot.
  SetCursor(IsHotTrackingAllowed() && FHot.HitTest != fhtNone ? crHandPoint : crDefault);
  auto looksHot = [](TcxFilterControlHitTest k) {
    return k == fhtButton || k == fhtValue || k == fhtAddCondition || k == fhtAddValue;
  };
  if (!looksHot(old.HitTest) && !looksHot(FHot.HitTest)) return;
  if (old.Row == FHot.Row && old.HitTest == FHot.HitTest && old.ValueIndex == FHot.ValueIndex) return;
  // The old row may have been removed since the last move, so it is looked up in the list before
  // it is used.
  if (old.Row != FHot.Row && old.Row && IndexOfRow(old.Row) >= 0 && looksHot(old.HitTest))
    FViewInfo->InvalidateRow(old.Row);
  if (FHot.Row && looksHot(FHot.HitTest)) FViewInfo->InvalidateRow(FHot.Row);
  FViewInfo->UpdateAddConditionState();
}

void TcxCustomFilterControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TcxControl::MouseMove(Shift, X, Y);
  UpdateHot(POINT{X, Y}, Shift);
}

void TcxCustomFilterControl::MouseLeave(TControl* AControl) {
  TcxControl::MouseLeave(AControl);
  // Only the kind is cleared, which is enough for no element to count as hot.
  FHot.HitTest = fhtNone;
  LayoutChanged();
}

void TcxCustomFilterControl::FocusChanged() {
  TcxControl::FocusChanged();
  // Converting the cursor position needs a window handle, so without one the hot element stays as
  // it was. It is found again here because hot tracking can depend on the focus.
  if (HandleAllocated()) {
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    FViewInfo->GetHitTestInfo(TShiftState{}, p, FHot);
  }
  LayoutChanged();
}

bool TcxCustomFilterControl::HasFocusInside() {
  // The value editor and the combo count as part of the control, so opening one does not look like
  // losing the focus.
  return Focused() || (FValueEditor && FValueEditor->Focused()) || (FCombo && FCombo->Focused());
}

bool TcxCustomFilterControl::IsHotTrackingAllowed() {
  // Hot tracking needs an enabled control with items, and the focus inside it unless
  // FHotTrackOnUnfocused is set.
  return Enabled() && (FHotTrackOnUnfocused || HasFocusInside()) && HasItems();
}
