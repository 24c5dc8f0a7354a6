/*
 * Implements an edit whose value is a key picked from a drop-down list, with the shown text looked
 * up from that key unless the key is the text itself. The properties choose the list column,
 * search it by text and pass on changes of the list's data controller. The lookup data stands
 * between edit and list: it holds the current key and moves the list's focused row to match that
 * key or the typed text. Opening the popup leads to PrepareList, which takes a list lock that
 * CloseList gives back, so the two must stay paired.
 */
#include "ui/editors-more/cxLookupEdit.h"

#include <algorithm>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxMaskEdit.h"

namespace {

// GetLookupDataClass hands this function out with the class reference; the edit becomes the owner,
// which Edit() later casts back.
IcxTextEditLookupData* LookupEditCreateLookupData(TcxCustomTextEdit* AEdit) {
  return New<TcxCustomLookupEditLookupData>(AEdit);
}

// The lookup data raises the properties' lock count while it changes the list, so that the list's own
// change notifications are not passed back to the editor as property changes. Ending the bracket may
// move a grid-mode dataset and raise; the bracket closes on every way out.
auto LockLookupList(TcxCustomLookupEditProperties* AProperties) {
  // Callers pass ActiveProperties(), which may be null; then neither end of the bracket does
  // anything. The pointer is captured by value, so the same properties are unlocked even if the
  // edit's active properties change in between.
  if (AProperties) AProperties->BeginListUpdate();
  return EndOnExit([AProperties] {
    if (AProperties) AProperties->EndListUpdate();
  });
}

}  // namespace

// ---- TcxCustomLookupEditProperties ---------------------------------------------------------------------------

TcxCustomLookupEditProperties::TcxCustomLookupEditProperties(TPersistent* AOwner)
    : TcxCustomComboBoxProperties(AOwner) {}

void TcxCustomLookupEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  // Defaults, not changes: nobody listens yet.
  BeginUpdate();
  ScopeExit guard([&] { EndUpdate(false); });
  SetPopupHeight(0);
  SetPopupWidth(0);
  // With any style but lsEditList, LocateText puts the previous filter back when the typed text
  // matches nothing.
  SetDropDownListStyle(lsEditFixedList);
  SetPopupAutoSize(false);
  SetPopupSizeable(false);
  SetFixedListSelection(true);
}

void TcxCustomLookupEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomLookupEditProperties*>(Source);
  // A source of another class has none of the members read below, so the inherited assignment
  // alone decides what to take from it.
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  ScopeExit guard([&] { EndUpdate(); });
  inherited::Assign(Source);
  // An index that comes from the field binding is not overwritten. The setter clamps to this
  // object's own columns: a source index of 3 becomes 1 when the list here has two columns.
  if (!IsDefinedByField()) SetListFieldIndex(source->FListFieldIndex);
  FLockCount = source->FLockCount;
  SetIncrementalFiltering(source->FIncrementalFiltering);
}

TClass TcxCustomLookupEditProperties::GetContainerClass() const { return TcxCustomLookupEdit::StaticClass(); }

TcxTextEditLookupDataClass TcxCustomLookupEditProperties::GetLookupDataClass() {
  return TcxTextEditLookupDataClass{TcxCustomLookupEditLookupData::StaticClass(), &LookupEditCreateLookupData};
}

int32_t TcxCustomLookupEditProperties::GetEditValueSource(bool AEditFocused) const {
  (void)AEditFocused;
  // 1 stands for an edit value that is the text itself, 0 for one that is a key into the list. The
  // cast is needed because IsTextKey is not const.
  return const_cast<TcxCustomLookupEditProperties*>(this)->IsTextKey() ? 1 : 0;
}

uint32_t TcxCustomLookupEditProperties::GetSupportedOperations() {
  uint32_t result = inherited::GetSupportedOperations();
  // The extra bit is added only when values are keys; a text-key edit reports just the inherited
  // operations.
  if (GetEditValueSource(false) == 0) result |= 0x100;
  return result;
}

// Tests for a whole-text match without moving the list's focus or touching the current key, unlike
// FindByText of the lookup data.
bool TcxCustomLookupEditProperties::FindLookupText(const String& AText) {
  const int32_t index = GetEffectiveListFieldIndex();
  return index >= 0 && GetListDataController() && FindRecordByText(index, AText, false) != -1;
}

void TcxCustomLookupEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                          bool AEditFocused) {
  // Text keys need no list lookup. A value defined by a field also takes the inherited path while
  // the edit is not focused; once it is focused, the text comes from the list by key.
  if (IsTextKey() || (IsDefinedByFieldInternal() && !AEditFocused))
    inherited::ConvertToDisplayValue(AEditValue, ADisplayValue, AEditFocused);
  else
    ADisplayValue = Variant(GetKeyDisplayText(AEditValue));
}

bool TcxCustomLookupEditProperties::IsSpecialLookupChar(uint16_t AKey, TShiftState AShift) {
  switch (AKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    // Alt with an arrow or page key is not treated as movement in the list.
    case VK_DOWN: return !AShift.Contains(ssAlt);
    case VK_END:
    // Home and End count only together with Ctrl; without it they are not reported as lookup keys.
    case VK_HOME: return AShift.Contains(ssCtrl);
    default: return false;
  }
}

void TcxCustomLookupEditProperties::LinkListDataController() {
  TcxCustomDataController* controller = GetListDataController();
  // Calling this again for the same controller does nothing, so the listener is not registered
  // twice.
  if (!controller || controller == FLinkedController) return;
  UnlinkListDataController();
  controller->AddDataChangedListener(this, TNotifyEvent(this, &TcxCustomLookupEditProperties::ListDataControllerChanged));
  FLinkedController = controller;
}

void TcxCustomLookupEditProperties::UnlinkListDataController() {
  if (!FLinkedController) return;
  // The removal names the same object and method as the registration in LinkListDataController;
  // change the two together.
  FLinkedController->RemoveDataChangedListener(
      this, TNotifyEvent(this, &TcxCustomLookupEditProperties::ListDataControllerChanged));
  FLinkedController = nullptr;
}

void TcxCustomLookupEditProperties::ListDataControllerChanged(TObject*) {
  // FInChange stops recursion when Changed() itself makes the list's controller report a change.
  // The other two tests drop notifications that arrive while the lookup data is changing the list
  // or the controller has locked its own.
  if (FInChange || IsListLocked() || IsListDataChangedLocked()) return;
  FInChange = true;
  ScopeExit guard([&] { FInChange = false; });
  Changed();
}

bool TcxCustomLookupEditProperties::IsListDataChangedLocked() {
  TcxCustomDataController* controller = GetListDataController();
  return controller && controller->IsDataChangedLocked();
}

// Searches from row 0 and returns a record index, not a row index; the two can differ once the
// list is sorted or filtered. The result is -1 for a missing controller, an item index out of
// range or no match.
int32_t TcxCustomLookupEditProperties::FindRecordByText(int32_t AItemIndex, const String& AText, bool APartialCompare) {
  TcxCustomDataController* controller = GetListDataController();
  if (!controller || AItemIndex < 0 || AItemIndex >= controller->GetItemCount()) return -1;
  const int32_t row = controller->FindRowByText(0, AItemIndex, AText, APartialCompare, false, true);
  return row < 0 ? -1 : controller->GetRowInfo(row).RecordIndex;
}

// Limits the index on reading and leaves the stored one alone: a stored 4 with three columns gives
// 2. Without columns the result is -1, which callers take as having nothing to search.
int32_t TcxCustomLookupEditProperties::GetEffectiveListFieldIndex() {
  const int32_t count = GetListColumnCount();
  if (count <= 0) return -1;
  return std::min(GetListFieldIndex(), count - 1);
}

void TcxCustomLookupEditProperties::SetListFieldIndex(int32_t Value) {
  const int32_t count = GetListColumnCount();
  // Without columns every value is stored as 0. With three columns, 5 becomes 2 and -1 becomes 0,
  // and the comparison below uses the clamped value, so setting 5 twice reports one change.
  Value = count <= 0 ? 0 : std::clamp(Value, 0, count - 1);
  if (Value == FListFieldIndex) return;
  FListFieldIndex = Value;
  Changed();
}

void TcxCustomLookupEditProperties::CheckListFieldIndex() {
  const int32_t count = GetListColumnCount();
  // Lowers the stored index directly, without Changed(). A list that has no columns leaves the
  // index as it is.
  if (count > 0 && FListFieldIndex > count - 1) FListFieldIndex = count - 1;
}

void TcxCustomLookupEditProperties::SetIncrementalFiltering(bool Value) {
  if (Value == FIncrementalFiltering) return;
  FIncrementalFiltering = Value;
  Changed();
}

void TcxCustomLookupEditProperties::RemoveListFromParent() {
  // Only the parent link is cut; the control is not freed here. In the VCL a window control frees
  // the children it still holds, so a list that must outlive the popup has to leave it first.
  if (TWinControl* list = GetListControl()) list->SetParent(nullptr);
}

// ---- TcxCustomLookupEditLookupData ---------------------------------------------------------------------------

TcxCustomLookupEditLookupData::TcxCustomLookupEditLookupData(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {}

int32_t TcxCustomLookupEditLookupData::QueryInterface(const TGUID& iid, void** obj) {
  void* found = InterfaceByIID(iid);
  if (!found) return inherited::QueryInterface(iid, obj);
  // A null obj is allowed and merely asks whether the interface is supported.
  if (obj) *obj = found;
  return RTL_S_OK;
}

TcxCustomLookupEdit* TcxCustomLookupEditLookupData::Edit() const { return dynamic_cast<TcxCustomLookupEdit*>(Owner()); }

// Read afresh on each call, so a switch of the edit's active properties takes effect at once. The
// result is null when the owner is not a lookup edit or its properties are of another class, so
// callers must test it.
TcxCustomLookupEditProperties* TcxCustomLookupEditLookupData::ActiveProperties() const {
  TcxCustomLookupEdit* edit = Edit();
  return edit ? dynamic_cast<TcxCustomLookupEditProperties*>(edit->GetActiveProperties()) : nullptr;
}

TcxCustomDataController* TcxCustomLookupEditLookupData::DataController() const {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  return properties ? properties->GetListDataController() : nullptr;
}

bool TcxCustomLookupEditLookupData::CanResizeList(SIZE& ASize, int32_t AMaxHeight) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  // The bound is applied before the snap to rows, so FitListHeightToRows starts from a height
  // already within the limit. A bound of 0 or less means none.
  if (AMaxHeight > 0 && AMaxHeight < ASize.cy) ASize.cy = AMaxHeight;
  if (properties && properties->CanFitListHeight()) ASize.cy = properties->FitListHeightToRows(ASize.cy);
  return true;
}

bool TcxCustomLookupEditLookupData::CanResizeList(const SIZE& ASize) {
  // The popup asks without a bound and keeps its own size; snapping happens in the sizing rule.
  SIZE size = ASize;
  return CanResizeList(size, 0);
}

void TcxCustomLookupEditLookupData::SyncListIndex() {
  if (FVisible) CloseList();
}

void TcxCustomLookupEditLookupData::CloseList() {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  // Resetting the filter also takes a list lock, but a nested one that is released before the
  // method goes on.
  ResetListFilter();
  FVisible = false;
  if (!properties) return;
  properties->SetListEvents(TNotifyEvent(), TNotifyEvent(), TcxLookupListCloseUpEvent());
  properties->ListHidden();
  properties->ListClosing();
  // Gives back the lock PrepareList took. This method does not test FVisible itself, so a caller
  // has to know that the list was prepared; a surplus call would unbalance the lock count.
  properties->EndListUpdate();
}

void TcxCustomLookupEditLookupData::DetachList() {
  if (TcxCustomLookupEditProperties* properties = ActiveProperties()) properties->RemoveListFromParent();
}

void TcxCustomLookupEditLookupData::PrepareList() {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomLookupEdit* edit = Edit();
  // The FVisible test keeps a second call from taking the list lock twice, since CloseList
  // releases it once.
  if (!properties || !edit || FVisible) return;
  properties->BeginListUpdate();
  properties->ListPreparing();
  properties->SetListEvents(TNotifyEvent(this, &TcxCustomLookupEditLookupData::ListClicked),
                            TNotifyEvent(this, &TcxCustomLookupEditLookupData::ListFocusedRowChanged),
                            TcxLookupListCloseUpEvent(this, &TcxCustomLookupEditLookupData::ListClosedUp));
  TcxContainerStyle* style = edit->GetCurrentStyle();
  properties->SetListStyle(edit->PopupControlsLookAndFeel(), style ? style->GetEffectiveColor() : clWindow,
                           style ? style->GetVisibleFont() : nullptr);
  properties->ListShown();
  // Must be set before SyncWithText, which refreshes the incremental filter and compares the
  // focused record's text only for a visible list.
  FVisible = true;
  // The key goes first and the text second. SyncWithText keeps a focused record whose text already
  // matches, so among records with equal texts the one named by the key stays focused.
  SyncList();
  SyncWithText();
}

void TcxCustomLookupEditLookupData::ListNotify(int32_t ANotification) {
  if (TcxCustomLookupEditProperties* properties = ActiveProperties()) properties->NotifyList(ANotification);
}

bool TcxCustomLookupEditLookupData::ContainsText(const String& AText) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  return properties && properties->FindLookupText(AText);
}

String TcxCustomLookupEditLookupData::GetDisplayText(const Variant& AKey) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  return properties ? properties->GetKeyDisplayText(AKey) : String();
}

TWinControl* TcxCustomLookupEditLookupData::GetListControl() {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  return properties ? properties->GetListActiveControl() : nullptr;
}

SIZE TcxCustomLookupEditLookupData::GetListPreferredSize() {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  if (!properties) return SIZE{0, 0};
  int32_t rows = properties->DropDownRows();
  // The popup is as tall as the rows it has, up to DropDownRows: a setting of 8 gives 3 rows for a
  // list of three, and an empty list still gets one row.
  if (TcxCustomDataController* controller = DataController()) rows = std::min(rows, controller->GetRowCount());
  rows = std::max(rows, 1);
  return SIZE{properties->GetListPreferredWidth(), properties->GetListHeightForRows(rows)};
}

void TcxCustomLookupEditLookupData::InitializeList(TWinControl* AParent) {
  if (TWinControl* list = GetListControl()) list->SetParent(AParent);
}

bool TcxCustomLookupEditLookupData::IsPointOverList(POINT AScreenPoint) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TWinControl* list = GetListControl();
  if (!properties || !list) return false;
  return properties->IsListRowAtPoint(list->ScreenToClient(AScreenPoint));
}

void TcxCustomLookupEditLookupData::SetListBounds(const RECT& ABounds) {
  TWinControl* list = GetListControl();
  if (!list) return;
  // The new size is set before the focused row is brought into view, so that the scrolling works
  // with the final height.
  list->SetBounds(ABounds.left, ABounds.top, ABounds.right - ABounds.left, ABounds.bottom - ABounds.top);
  list->HandleNeeded();
  if (TcxCustomLookupEditProperties* properties = ActiveProperties()) properties->MakeListFocusedRowVisible();
}

bool TcxCustomLookupEditLookupData::IsEmpty() {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomDataController* controller = DataController();
  // A list without a column to show counts as empty even if its controller holds records.
  return !(properties && properties->GetEffectiveListFieldIndex() >= 0 && controller &&
           controller->GetRecordCount() > 0);
}

void TcxCustomLookupEditLookupData::TakeListSelection() {
  TcxCustomDataController* controller = DataController();
  // Ignores a click that leaves no row or several rows selected. The key is stored before
  // DoSelectItem, so a handler of the event already reads the new one.
  if (!controller || !HasSingleFocusedSelection()) return;
  SetCurrentKeyFromRecord(controller->GetFocusedRecordIndex());
  DoSelectItem();
}

bool TcxCustomLookupEditLookupData::HasSingleFocusedSelection() {
  TcxCustomDataController* controller = DataController();
  return controller && controller->GetSelectedCount() == 1 &&
         controller->IsRowSelected(controller->GetFocusedRowIndex());
}

void TcxCustomLookupEditLookupData::SetCurrentKey(const Variant& AKey) {
  FCurrentKey = AKey;
  SyncList();
}

void TcxCustomLookupEditLookupData::SetCurrentKeyFromRecord(int32_t ARecordIndex) {
  // In this class the key of a record is its index, and a negative index (no record) becomes Null.
  // SyncFocusWithKey reads the key back the same way, so the two must agree.
  FCurrentKey = ARecordIndex < 0 ? Null() : Variant(ARecordIndex);
}

void TcxCustomLookupEditLookupData::SyncFocusWithKey() {
  TcxCustomDataController* controller = DataController();
  if (!controller) return;
  auto lock = LockLookupList(ActiveProperties());
  int32_t record = -1;
  if (!VarIsNull(FCurrentKey) && !VarIsEmpty(FCurrentKey)) {
    // The key may be the edit's own value and need not convert to a number; such a key names no
    // record.
    try {
      record = FCurrentKey.AsInteger();
    } catch (const EVariantError&) {
      record = -1;
    }
  }
  // An index outside the records clears the focus instead of being passed on: key 7 in a list of
  // five records gives -1.
  controller->ChangeFocusedRecordIndex(record >= 0 && record < controller->GetRecordCount() ? record : -1);
}

void TcxCustomLookupEditLookupData::SyncList() {
  SyncFocusWithKey();
  if (TcxCustomLookupEditProperties* properties = ActiveProperties()) properties->MakeListFocusedRowVisible();
}

void TcxCustomLookupEditLookupData::ResetListFilter() {
  TcxCustomDataController* controller = DataController();
  // Without an active filter the method returns before taking the lock, so no list update is
  // started for nothing.
  if (!controller || !controller->IncrementalFilterField()) return;
  auto lock = LockLookupList(ActiveProperties());
  controller->ResetIncrementalFilter();
}

void TcxCustomLookupEditLookupData::SetFocusedSelected(bool ASelected) {
  TcxCustomDataController* controller = DataController();
  if (!controller) return;
  if (controller->IsSingleSelection()) {
    controller->SetFocusedSelected(ASelected);
    return;
  }
  // In a multi-select list the old selection is cleared first, so at most the focused row ends up
  // selected, the state HasSingleFocusedSelection tests for.
  controller->ClearSelection();
  const int32_t row = controller->GetFocusedRowIndex();
  if (ASelected && row >= 0) controller->ChangeRowSelection(row, true);
}

// Accepts only a whole-text match. On success it moves both the focus and the current key;
// DisplayToEditValue relies on that and reads the key right afterwards. On failure it takes away
// the selection and does not assign the key.
bool TcxCustomLookupEditLookupData::FindByText(const String& AText) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomDataController* controller = DataController();
  const int32_t index = properties ? properties->GetEffectiveListFieldIndex() : -1;
  if (index < 0 || !controller) return false;
  auto lock = LockLookupList(properties);
  const int32_t record = properties->FindRecordByText(index, AText, false);
  if (record == -1) {
    SetFocusedSelected(false);
    return false;
  }
  controller->ChangeFocusedRecordIndex(record);
  SetCurrentKeyFromRecord(record);
  SetFocusedSelected(true);
  return true;
}

// Completes typed text from the first record that begins with it. AText goes in as typed and comes
// back in the record's own spelling, and ATail receives the rest. When nothing matches, both are
// left untouched.
bool TcxCustomLookupEditLookupData::LocateText(String& AText, String& ATail) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomDataController* controller = DataController();
  const int32_t index = properties ? properties->GetEffectiveListFieldIndex() : -1;
  if (index < 0 || !controller) return false;
  auto lock = LockLookupList(properties);
  int32_t record;
  // Filtering applies only to an open list; with the list closed, typing just searches for the
  // text as a prefix.
  if (FVisible && properties->GetIncrementalFiltering()) {
    if (AText.empty()) {
      controller->ResetIncrementalFilter();
      record = properties->FindRecordByText(index, AText, true);
    } else {
      // Read before SetIncrementalFilter replaces it, as it is needed for going back.
      const String previous = controller->GetIncrementalFilterText();
      record = controller->SetIncrementalFilter(index, AText);
      // Nothing matches: a fixed list keeps what the previous text let through.
      if (record == -1 && properties->DropDownListStyle() != lsEditList) {
        // An empty previous text means there was no filter to return to. If "Lo" was filtering and
        // "Lox" finds nothing, the "Lo" filter returns, but record stays -1 and the method still
        // reports failure.
        if (previous.empty())
          controller->ResetIncrementalFilter();
        else
          controller->SetIncrementalFilter(index, previous);
      }
    }
    // The filter may have changed the number of rows, so the popup is fitted again whether or not
    // a record was found.
    AdjustListHeight();
  } else {
    record = properties->FindRecordByText(index, AText, true);
  }
  if (record == -1) {
    SetFocusedSelected(false);
    return false;
  }
  controller->ChangeFocusedRecordIndex(record);
  SetCurrentKeyFromRecord(record);
  const String text = controller->GetDisplayText(record, index);
  // Lengths are counted in characters, not bytes, and positions start at 1. Typing "Lon" for
  // "London" gives typed = 3, so AText becomes "Lon" and ATail "don"; the length passed for the
  // tail is simply large enough to reach the end.
  const int32_t typed = Utf8Length(AText);
  AText = Utf8Copy(text, 1, typed);
  ATail = Utf8Copy(text, typed + 1, Utf8Length(text));
  // Acts on the focused row, so it has to follow the move of the focus.
  SetFocusedSelected(true);
  return true;
}

void TcxCustomLookupEditLookupData::SyncWithText() {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomLookupEdit* edit = Edit();
  TcxCustomDataController* controller = DataController();
  if (!properties || !edit || !controller || properties->InListChange()) return;
  const int32_t index = properties->GetEffectiveListFieldIndex();
  if (index < 0) return;
  auto lock = LockLookupList(properties);
  const String text = edit->Text();
  // RefreshIncrementalFilter is the last operand because it acts on the list: it runs only for a
  // visible list that already has a filter, and the height is adjusted only when it returns true.
  if (FVisible && properties->GetIncrementalFiltering() && controller->IncrementalFilterField() &&
      controller->RefreshIncrementalFilter(text))
    AdjustListHeight();
  bool found = false;
  const int32_t focused = controller->GetFocusedRecordIndex();
  // The comparison ignores case. If records 4 and 9 both read "Smith" and 9 is focused, it stays;
  // a search from the first row could jump to 4 and change the key.
  if (FVisible && focused >= 0 && AnsiCompareText(controller->GetDisplayText(focused, index), text) == 0) {
    found = true;
  } else if (!text.empty()) {
    // An empty text names no record; searching the list for one would walk (in grid mode: fetch) it all.
    const int32_t record = properties->FindRecordByText(index, text, false);
    found = record != -1;
    if (found) {
      controller->ChangeFocusedRecordIndex(record);
      SetCurrentKeyFromRecord(record);
    }
  }
  // Without a match the focused row stays where it is but loses its selection.
  SetFocusedSelected(found);
}

void TcxCustomLookupEditLookupData::Navigate(TcxEditLookupNavigation ADirection, bool AWrap) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomDataController* controller = DataController();
  if (!properties || !controller || controller->GetRecordCount() == 0) return;
  {
    auto lock = LockLookupList(properties);
    // Movement runs over the whole list, so the filter is dropped before the row count is read
    // below; a count taken earlier would be that of the filtered rows.
    ResetListFilter();
    AdjustListHeight();
    properties->BeginListUpdate();
    ScopeExit endUpdate([&] { properties->EndListUpdate(); });
    const int32_t last = controller->GetRowCount() - 1;
    // A page is never more rows than the list has: a stored DropDownRows may be as large as the
    // integer allows.
    const int32_t page = std::clamp(properties->DropDownRows(), 1, std::max(last + 1, 1));
    if (ADirection == lnFirst) {
      controller->ChangeFocusedRowIndex(0);
    } else if (ADirection == lnLast) {
      controller->ChangeFocusedRowIndex(last);
    } else {
      // Starts from the row of the current key, which may not be the focused one after the filter
      // was reset. First and last need no starting point and skip this.
      SyncList();
      const int32_t row = controller->GetFocusedRowIndex();
      if (ADirection == lnNext || ADirection == lnPageDown) {
        // Wrapping happens only from the last row. With last = 9, row 7 and a page of 8, the
        // target is min(9, 15) = 9. With no focused row, the first is taken. The sum is formed in
        // 64 bits so that it cannot overflow.
        if (row >= last && AWrap)
          controller->ChangeFocusedRowIndex(0);
        else
          controller->ChangeFocusedRowIndex(static_cast<int32_t>(
              std::min<int64_t>(last, row < 0 ? 0 : int64_t{row} + (ADirection == lnNext ? 1 : page))));
      } else {
        // The mirror case: row 3 with a page of 8 gives max(0, -5) = 0, and row 0 wraps to the
        // last row if allowed. A row of -1 means no focus and goes to the last row even without
        // wrapping.
        if (row <= 0 && row != -1 && AWrap)
          controller->ChangeFocusedRowIndex(last);
        else
          controller->ChangeFocusedRowIndex(
              row < 0 ? last : std::max(0, row - (ADirection == lnPrevious ? 1 : page)));
      }
    }
  }
  // Runs after the block above has released its locks. The key and the selection are settled
  // before DoSelectItem, so its handler sees the final state.
  SetCurrentKeyFromRecord(controller->GetFocusedRecordIndex());
  SetFocusedSelected(controller->GetFocusedRowIndex() >= 0);
  DoSelectItem();
}

void TcxCustomLookupEditLookupData::AdjustListHeight() {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomLookupEdit* edit = Edit();
  TcxCustomDataController* controller = DataController();
  if (!FVisible || !properties || !edit || !edit->PopupWindow() || !controller) return;
  const int32_t rows = std::max(std::min(controller->GetRowCount(), properties->DropDownRows()), 1);
  TWinControl* list = GetListControl();
  // An unchanged height ends here, which spares a new popup layout for every typed character.
  if (!list || properties->GetListHeightForRows(rows) == list->ClientHeight()) return;
  // A size the user has given the popup is kept. PreparePopupLayout is used instead of
  // PreparePopup because the list is already prepared and only the layout has to be redone.
  if (!edit->PopupWindow()->SizeChangedByMouse && !edit->PopupSizeChanged()) edit->PreparePopupLayout();
}

void TcxCustomLookupEditLookupData::DoCurrentKeyChanged() {
  if (OnCurrentKeyChanged) OnCurrentKeyChanged(this);
}

void TcxCustomLookupEditLookupData::DoSelectItem() {
  if (OnSelectItem) OnSelectItem(this);
}

void TcxCustomLookupEditLookupData::ListClicked(TObject*) { TakeListSelection(); }

void TcxCustomLookupEditLookupData::ListClosedUp(TObject*, bool AAccept) {
  // Passes the list's accept or cancel on to the edit, which closes the popup.
  if (TcxCustomLookupEdit* edit = Edit()) edit->ClosePopup(AAccept);
}

// ---- TcxCustomLookupEdit -------------------------------------------------------------------------------------

void TcxCustomLookupEdit::BeforeDestruction() {
  // Done before the inherited teardown, while the lookup data and the properties can still be
  // reached: closing releases the list lock and the event handlers, and detaching keeps the list
  // from being freed with its parent.
  if (TcxCustomLookupEditLookupData* lookup = LookupData()) {
    if (lookup->Visible()) lookup->CloseList();
    lookup->DetachList();
  }
  inherited::BeforeDestruction();
}

void TcxCustomLookupEdit::InitializeEdit() {
  inherited::InitializeEdit();
  SetWidth(145);
}

void TcxCustomLookupEdit::BeginPosting() {
  inherited::BeginPosting();
  // Holds back the list's notifications while the value is posted, so they do not return as
  // property changes. EndPosting releases in the reverse order, before its inherited call.
  if (TcxCustomLookupEditProperties* properties = ActiveProperties()) properties->BeginListUpdate();
}

void TcxCustomLookupEdit::EndPosting() {
  if (TcxCustomLookupEditProperties* properties = ActiveProperties()) properties->EndListUpdate();
  inherited::EndPosting();
}

void TcxCustomLookupEdit::PropertiesChanged(TObject* Sender) {
  // Text the user is still typing in a focused edit is not replaced by the text of the old value.
  if (!(Focused() && ModifiedAfterEnter()) && DataBinding() && !IsEditDestroying()) RefreshDisplayFromEditValue();
  inherited::PropertiesChanged(Sender);
}

void TcxCustomLookupEdit::BeforeRepositoryItemChange() {
  // Has to happen before the change: afterwards ActiveProperties() may return other properties,
  // and the old list would keep its parent.
  if (TcxCustomLookupEditProperties* properties = ActiveProperties()) properties->RemoveListFromParent();
}

bool TcxCustomLookupEdit::CanDropDown() {
  TcxCustomLookupEditLookupData* lookup = LookupData();
  return lookup && lookup->GetListControl() != nullptr;
}

void TcxCustomLookupEdit::CalculatePopupSize(SIZE& ASize) {
  TcxCustomLookupEditLookupData* lookup = LookupData();
  ASize = lookup ? lookup->GetListPreferredSize() : SIZE{0, 0};
}

void TcxCustomLookupEdit::DropDown() {
  inherited::DropDown();
  // The edit value becomes the current key on every opening, which drops a key left over from an
  // earlier search.
  if (TcxCustomLookupEditLookupData* lookup = LookupData()) lookup->SetCurrentKey(EditValue());
}

void TcxCustomLookupEdit::PreparePopup() {
  inherited::PreparePopup();
  if (TcxCustomLookupEditLookupData* lookup = LookupData()) lookup->PrepareList();
}

// Calls the combo box's version directly and so skips PrepareList, which belongs to opening the
// list.
void TcxCustomLookupEdit::PreparePopupLayout() { TcxCustomComboBox::PreparePopup(); }

void TcxCustomLookupEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomLookupEditLookupData* lookup = LookupData();
  if (!properties || !lookup || properties->IsTextKey()) {
    AEditValue = ADisplayValue;
    return;
  }
  // The current key is tried before any search. If keys 4 and 9 both show "Smith" and 9 was
  // picked, the text still matches 9, while a search could return 4. Text that matches no record
  // yields the null key.
  const Variant key = lookup->GetCurrentKey();
  const String text = VarToStr(ADisplayValue);
  if (properties->GetKeyDisplayText(key) == text)
    AEditValue = key;
  else if (lookup->FindByText(text))
    AEditValue = lookup->GetCurrentKey();
  else
    AEditValue = properties->GetNullKey();
}

void TcxCustomLookupEdit::RefreshDisplayFromEditValue() {
  inherited::RefreshDisplayFromEditValue();
  TcxCustomLookupEditProperties* properties = ActiveProperties();
  TcxCustomLookupEditLookupData* lookup = LookupData();
  if (!properties || !lookup) return;
  // The inherited refresh already showed the key's text (ConvertToDisplayValue); an open list follows the key.
  if (HasPopupWindow()) lookup->SetCurrentKey(EditValue());
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomLookupEditProperties)
RTL_DEFINE_CLASS(TcxCustomLookupEditLookupData)
RTL_DEFINE_CLASS(TcxCustomLookupEdit)
