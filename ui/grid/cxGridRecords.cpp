// Record objects, the view data that makes them on first use, the record changes and the record hit tests.

#include "ui/grid/cxGridRecords.h"

#include <algorithm>

#include "rtl/Assert.h"
#include "rtl/SysUtils.h"
#include "ui/grid/cxGridCells.h"
#include "ui/grid/cxGridDataController.h"
#include "ui/grid/detail/RecordSlots.h"

namespace {

// Records sit between the data controller, which keeps values and row order, and the view, reached
// through IcxGridDataOwner for focus, selection and editing. FRecords has one slot per visible
// row: Refresh empties and resizes it, GetRecord fills a slot on demand, and RefreshRecords
// updates the existing objects in place. A record pointer is therefore good only until the next
// Refresh. Repainting starts at Invalidate, which hands a change to the view, and ends in
// TcxGridRecordChange::Run, which finds the record's view info, recalculates it and invalidates
// its bounds.
constexpr uint16_t kImeProcessKey = 229;
// Ctrl with a letter arrives as the letter's place in the alphabet: V is the 22nd, X the 24th.
constexpr char32_t kCtrlV = 22;
constexpr char32_t kCtrlX = 24;
constexpr char32_t kBackspace = 8;

}  // namespace

// ---- TcxCustomGridRecord ---------------------------------------------------------------------------------------

TcxCustomGridView* TcxCustomGridRecord::GridView() const { return FViewData->GridView(); }

TcxCustomDataController* TcxCustomGridRecord::DataController() const { return FViewData->DataController(); }

IcxGridDataOwner* TcxCustomGridRecord::DataOwner() const { return FViewData->DataOwner(); }

bool TcxCustomGridRecord::GetFocused() {
  IcxGridDataOwner* owner = DataOwner();
  return owner && owner->DrawRecordFocused(this);
}

bool TcxCustomGridRecord::GetSelectedDrawing() {
  IcxGridDataOwner* owner = DataOwner();
  return owner && owner->DrawRecordSelected(this);
}

// With 5 rows the last index is 4. The new-item record has index -1, so it counts as last only
// when there are no rows.
bool TcxCustomGridRecord::GetIsLast() { return FIndex == FViewData->RecordCount() - 1; }

// The parent of a top-level record in a detail view is a record of the master view. Deeper records
// scan upwards for the nearest lower level: with levels 0, 1, 2, 2, row 3 passes row 2 and returns
// row 1.
TcxCustomGridRecord* TcxCustomGridRecord::GetParentRecord() {
  if (FRowInfo.Level == 0) {
    TcxCustomGridView* view = GridView();
    if (!view->IsDetail()) return nullptr;
    TcxCustomGridView* master = view->MasterGridView();
    auto* masterData = master ? dynamic_cast<TcxCustomGridTableViewData*>(master->ViewData()) : nullptr;
    // The detail view knows its master by record index, not by row index, so the lookup has to go
    // through the data controller.
    return masterData ? masterData->GetRecordByRecordIndex(view->MasterRecordIndex()) : nullptr;
  }
  for (int32_t i = FIndex - 1; i >= 0; --i) {
    TcxCustomGridRecord* record = FViewData->GetRecord(i);
    if (record->Level() < FRowInfo.Level) return record;
  }
  return nullptr;
}

// The new-item record has no row to ask about, its index being -1, so being focused stands for
// being selected.
bool TcxCustomGridRecord::GetSelected() {
  if (IsNewItemRecord()) return DataController()->IsNewItemRowFocused();
  return DataController()->IsRowSelected(FIndex);
}

bool TcxCustomGridRecord::GetVisible() {
  if (IsNewItemRecord()) return true;
  TcxCustomGridCellViewInfo* viewInfo = ViewInfo();
  return viewInfo && viewInfo->GetVisible();
}

void TcxCustomGridRecord::SetSelected(bool Value) {
  if (IsNewItemRecord()) {
    if (DataController()->IsNewItemRowFocused() != Value) DataController()->SetNewItemRowFocused(Value);
    return;
  }
  if (IcxGridDataOwner* owner = DataOwner()) owner->ChangeRecordSelection(this, Value);
}

String TcxCustomGridRecord::GetDisplayText(int32_t AIndex) {
  int32_t itemIndex = AIndex;
  return DataController()->GetRowDisplayText(FRowInfo, itemIndex);
}

int32_t TcxCustomGridRecord::GetValueCount() { return DataController()->GetItemCount(); }

Variant TcxCustomGridRecord::GetValue(int32_t AIndex) { return DataController()->GetRowValue(FRowInfo, AIndex); }

// Reads go by the row info, but writes go by the record index alone.
void TcxCustomGridRecord::SetDisplayText(int32_t AIndex, const String& Value) {
  DataController()->SetDisplayText(FRowInfo.RecordIndex, AIndex, Value);
}

void TcxCustomGridRecord::SetValue(int32_t AIndex, const Variant& Value) {
  DataController()->SetValue(FRowInfo.RecordIndex, AIndex, Value);
}

bool TcxCustomGridRecord::CanFocus() {
  IcxGridDataOwner* owner = DataOwner();
  return !owner || owner->CanFocusRecord(FRowInfo.RecordIndex);
}

void TcxCustomGridRecord::Invalidate(TObject* AItem) {
  GridView()->AddChange(New<TcxGridRecordChange>(GridView(), this, FRowInfo.RecordIndex, AItem));
}

// A key that is used up is set to 0; one left unchanged tells the caller that the record did not
// act on it.
void TcxCustomGridRecord::KeyDown(uint16_t& AKey, TShiftState AShift) {
  IcxGridDataOwner* owner = DataOwner();
  if (AKey == VK_RETURN || AKey == VK_F2 || AKey == kImeProcessKey) {
    // Enter may start editing with Shift alone held; F2 and the IME key need no modifiers at all.
    const bool shiftAllowed = AShift.Empty() || (AKey == VK_RETURN && AShift == TShiftState{ssShift});
    if (GetHasCells() && owner && owner->HasFocusedItem() && shiftAllowed) {
      const bool started = owner->StartFocusedItemEditing();
      // The IME key is passed on even when editing has started, so that later handling still sees
      // it.
      if (started && AKey != kImeProcessKey) AKey = 0;
    }
    return;
  }
  if (AKey == VK_ADD || AKey == VK_SUBTRACT) {
    if (!GetExpandable()) return;
    // Set even if the record is already in the wanted state, since the key is used up then too.
    // Once the record has expanded or collapsed, only the caller's AKey is written, because a
    // Refresh caused by it would free this object.
    FExpandKeyHandled = true;
    const bool expand = AKey == VK_ADD;
    if (expand != GetExpanded()) {
      if (expand)
        Expand(false);
      else
        Collapse(false);
    }
    AKey = 0;
  }
}

void TcxCustomGridRecord::KeyPress(char32_t& AKey) {
  // Backspace, Ctrl+V and Ctrl+X are control characters, not printable ones, and so are named one
  // by one.
  const bool typed = AKey == kBackspace || AKey == kCtrlV || AKey == kCtrlX || IsPrintableChar(AKey);
  if (!typed) return;
  IcxGridDataOwner* owner = DataOwner();
  if (GetHasCells() && owner && owner->HasFocusedItem()) {
    // The editor gets the character before it is cleared. Unlike in KeyDown, the key is used up
    // whatever the start of editing gives.
    owner->StartFocusedItemEditingByKey(AKey);
    AKey = 0;
  }
}

void TcxCustomGridRecord::Expand(bool ARecursive) {
  if (GetExpandable()) DoExpand(ARecursive);
}

void TcxCustomGridRecord::Collapse(bool ARecursive) {
  if (GetExpandable()) DoCollapse(ARecursive);
}

// Goes through Expand and Collapse, so it does nothing on a record that is not expandable.
void TcxCustomGridRecord::SetExpanded(bool Value) {
  if (GetExpanded() == Value) return;
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

bool TcxCustomGridRecord::IsNewItemRecord() const { return FViewData->NewItemRecord() == this; }

bool TcxCustomGridRecord::IsEditing() const { return FViewData->EditingRecord() == this; }

bool TcxCustomGridRecord::IsValid() const {
  return FRowInfo.RecordIndex >= 0 && FRowInfo.RecordIndex < DataController()->GetRecordCount();
}

bool TcxCustomGridRecord::Focused() const {
  IcxGridDataOwner* owner = DataOwner();
  return owner && owner->GetFocusedRecord() == this;
}

void TcxCustomGridRecord::MakeVisible() {
  if (IcxGridDataOwner* owner = DataOwner()) owner->MakeRecordVisible(this);
}

void TcxCustomGridRecord::Focus(bool AFocused) {
  if (IcxGridDataOwner* owner = DataOwner()) owner->SetFocusedRecord(AFocused ? this : nullptr);
}

// Takes only the row info again; FIndex stays, so it must still be a row of the data controller
// unless this is the new-item record.
void TcxCustomGridRecord::RefreshRecordInfo() {
  if (IsNewItemRecord())
    FRowInfo = TcxRowInfo{false, 0, DataController()->GetNewItemRecordIndex()};
  else
    FRowInfo = DataController()->GetRowInfo(FIndex);
}

// Counts how many levels end at this row. For a row of level 2 followed by one of level 0, both 0
// < 2 and 0 < 1 hold, giving 2; followed by level 1, only 1 < 2 holds, giving 1. The last row ends
// all its levels, and a level 0 row gives 0.
int32_t TcxCustomGridRecord::GetLastParentRecordCount() {
  int32_t result = 0;
  for (int32_t i = 0; i < FRowInfo.Level; ++i) {
    bool last = GetIsLast();
    if (!last) {
      TcxCustomGridRecord* next = FViewData->RecordAt(FIndex + 1);
      last = next && next->Level() < FRowInfo.Level - i;
    }
    if (!last) break;
    ++result;
  }
  return result;
}

// ---- TcxCustomGridTableViewData ----------------------------------------------------------------------------------

TcxCustomGridTableViewData::~TcxCustomGridTableViewData() = default;

// Records hold a plain pointer to this view data, so they are freed before the rest of it is torn
// down.
void TcxCustomGridTableViewData::BeforeDestruction() {
  DestroyNewItemRecord();
  DestroyRecords();
  inherited::BeforeDestruction();
}

IcxGridDataOwner* TcxCustomGridTableViewData::DataOwner() const { return dynamic_cast<IcxGridDataOwner*>(GridView()); }

TcxCustomGridRecord* TcxCustomGridTableViewData::GetRecord(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= RecordCount()) throw EListError("List index out of bounds (" + IntToStr(AIndex) + ")");
  // A reference to the slot, so that the assignment below stores the new record in FRecords.
  TcxCustomGridRecord*& record = FRecords[static_cast<size_t>(AIndex)];
  if (!record) {
    const TcxRowInfo info = DataController()->GetRowInfo(AIndex);
    record = GetRecordClass(info).Create(this, info, AIndex);
  }
  // A slot holds the record of its own row: the slots are emptied whenever the rows change.
  VORN_ASSERT(record->Index() == AIndex);
  return record;
}

TcxCustomGridRecord* TcxCustomGridTableViewData::RecordAt(int32_t AIndex) {
  return AIndex >= 0 && AIndex < RecordCount() ? GetRecord(AIndex) : nullptr;
}

// Tells whether the record object has been made, without making it as RecordAt would.
bool TcxCustomGridTableViewData::HasRecordAt(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < RecordCount() && FRecords[static_cast<size_t>(AIndex)] != nullptr;
}

TcxCustomGridRecord* TcxCustomGridTableViewData::GetRecordByRecordIndex(int32_t ARecordIndex) {
  TcxCustomDataController* dataController = DataController();
  // Tested before the range check, because the new-item record lives outside FRecords and has no
  // row index.
  if (FNewItemRecord && ARecordIndex == dataController->GetNewItemRecordIndex()) return FNewItemRecord;
  if (ARecordIndex < 0 || ARecordIndex >= dataController->GetRecordCount()) return nullptr;
  TcxCustomGridRecord* record = RecordAt(dataController->GetRowIndexByRecordIndex(ARecordIndex, false));
  // The row the data controller gives for a record shows that record.
  VORN_ASSERT(!record || record->RecordIndex() == ARecordIndex);
  return record;
}

// Works the record out afresh, and may create it. EditingRecord() returns the stored
// FEditingRecord, which only Refresh and RefreshRecords take again from here.
TcxCustomGridRecord* TcxCustomGridTableViewData::GetEditingRecord() {
  TcxCustomDataController* dataController = DataController();
  if (!dataController->IsEditing()) return nullptr;
  return GetRecordByRecordIndex(dataController->GetEditingRecordIndex());
}

void TcxCustomGridTableViewData::DestroyRecords() {
  // Cleared first, as it may point to a record that is about to be freed.
  FEditingRecord = nullptr;
  cx_grid_slots::FreeSlots(FRecords, [](TcxCustomGridRecord* ARecord) { FreeObject(ARecord); });
}

void TcxCustomGridTableViewData::CreateNewItemRecord() {
  TcxCustomGridRecordClass cls = GetNewItemRecordClass();
  if (!cls) return;
  FNewItemRecord = cls.Create(this, TcxRowInfo{}, -1);
  // Must follow the assignment: IsNewItemRecord compares with FNewItemRecord, and before it is set
  // the refresh would ask the data controller for row -1.
  FNewItemRecord->RefreshRecordInfo();
}

void TcxCustomGridTableViewData::DestroyNewItemRecord() {
  if (FEditingRecord == FNewItemRecord) FEditingRecord = nullptr;
  FreeAndNil(FNewItemRecord);
}

// Brings the new-item record in line with HasNewItemRecord; Refresh only replaces one that already
// exists.
void TcxCustomGridTableViewData::CheckNewItemRecord() {
  if (HasNewItemRecord()) {
    if (!FNewItemRecord) CreateNewItemRecord();
  } else
    DestroyNewItemRecord();
}

void TcxCustomGridTableViewData::Refresh(int32_t ARecordCount) {
  if (FNewItemRecord) {
    DestroyNewItemRecord();
    CreateNewItemRecord();
  }
  DestroyRecords();
  // A negative count is taken as no rows.
  cx_grid_slots::AssignSlots(FRecords, static_cast<size_t>(std::max(ARecordCount, 0)));
  // Needs the new slots in place, since the lookup goes through RecordAt and its range check. The
  // row being edited thus gets its object at once.
  FEditingRecord = GetEditingRecord();
  GridView()->InvalidateSize(GridView()->IsPattern(), false);
}

// Keeps the record objects, and so the pointers to them, where Refresh replaces them. It suits
// changes that leave the number of rows as it was. Empty slots need nothing, because GetRecord
// reads the row info when it fills them.
void TcxCustomGridTableViewData::RefreshRecords() {
  if (FNewItemRecord) FNewItemRecord->RefreshRecordInfo();
  for (TcxCustomGridRecord* record : FRecords)
    if (record) record->RefreshRecordInfo();
  FEditingRecord = GetEditingRecord();
}

// Runs from the end because collapsing removes rows after the record, which leaves the lower
// indexes still to be visited unchanged. RecordAt gives nil if the rows have shrunk below i.
void TcxCustomGridTableViewData::CollapseAll(bool ARecursive) {
  for (int32_t i = RecordCount() - 1; i >= 0; --i)
    if (TcxCustomGridRecord* record = RecordAt(i)) record->Collapse(ARecursive);
}

void TcxCustomGridTableViewData::ExpandAll(bool ARecursive) {
  // Expanding adds rows after the record; the count is read again each time.
  for (int32_t i = 0; i < RecordCount(); ++i)
    if (TcxCustomGridRecord* record = RecordAt(i)) record->Expand(ARecursive);
}

// ---- changes ---------------------------------------------------------------------------------------------------

void TcxGridDataChange::Run() {
  if (auto* owner = dynamic_cast<IcxGridDataOwner*>(GridView())) owner->ApplyDataChange();
}

bool TcxGridRecordChange::SameAs(TcxCustomGridChange* AChange) {
  if (!inherited::SameAs(AChange)) return false;
  auto* other = static_cast<TcxGridRecordChange*>(AChange);
  // The index is compared as well as the pointer, since a new record may be given the address of a
  // freed one.
  return other->FRecord == FRecord && other->FRecordIndex == FRecordIndex && other->FItem == FItem;
}

bool TcxGridRecordChange::IsCoveredBy(TcxCustomGridChange* AChange) {
  // Without this test, two changes that have no view would match as nil with nil.
  if (!GridView()) return false;
  if (auto* layout = dynamic_cast<TcxGridLayoutChange*>(AChange)) return layout->GridView() == GridView();
  if (auto* size = dynamic_cast<TcxGridSizeChange*>(AChange)) return size->GridView() == GridView();
  return false;
}

void TcxGridRecordChange::Run() {
  TcxCustomGridView* view = GridView();
  auto* owner = dynamic_cast<IcxGridDataOwner*>(view);
  if (!owner) return;
  // The change may run after a refresh, so FRecord serves here only as a key for the search; nil
  // means there is nothing on screen to repaint.
  TcxCustomGridCellViewInfo* recordViewInfo = owner->FindRecordViewInfo(FRecord);
  if (!recordViewInfo) return;
  if (FItem) {
    // The item may have left the view since the change was made. Its membership is checked by
    // pointer first, because the cast below reads the object itself.
    if (owner->IndexOfItem(FItem) == -1) return;
    auto* item = dynamic_cast<IcxGridDataItem*>(FItem);
    if (!item || !item->GetVisible()) return;
  }
  if (!view->IsVisible()) return;
  // The record's look depends on its state (focused, selected, its values): its layout is taken again
  // before the repaint, or the row would paint with the colours of its previous state.
  recordViewInfo->Recalculate();
  RECT r{};
  // The bounds are asked for after the recalculation, so they fit the new layout; a false result
  // leaves the screen as it is.
  if (owner->GetRecordRepaintBounds(recordViewInfo, FItem, r)) view->InvalidateRect(r);
}

void TcxGridFocusedRecordChange::Run() {
  TcxCustomGridView* view = GridView();
  auto* owner = dynamic_cast<IcxGridDataOwner*>(view);
  auto* viewData = dynamic_cast<TcxCustomGridTableViewData*>(view->ViewData());
  if (!owner || !viewData || !view->IsVisible()) return;
  // Comes before the repaints because it may scroll, which changes what is on screen.
  owner->MakeFocusedRecordVisible();
  // A row index of -1, or one past the end after a refresh, gives nil and is skipped.
  if (TcxCustomGridRecord* previous = viewData->RecordAt(FPrevFocusedRowIndex)) previous->Invalidate();
  if (TcxCustomGridRecord* focused = viewData->RecordAt(FFocusedRowIndex)) focused->Invalidate();
  if (FNewItemRowFocusingChanged && viewData->NewItemRecord()) viewData->NewItemRecord()->Invalidate();
}

// ---- TcxGridRecordHitTest ----------------------------------------------------------------------------------------

TcxCustomGridRecord* TcxGridRecordHitTest::GridRecord() const {
  if (!FViewData) return nullptr;
  // The flag is needed because the new-item record's index is -1, which RecordAt would turn into
  // nil.
  if (FIsNewItemRecord) return FViewData->NewItemRecord();
  return FViewData->RecordAt(FRecordIndex);
}

void TcxGridRecordHitTest::SetGridRecord(TcxCustomGridRecord* Value) {
  if (!Value) {
    FViewData = nullptr;
    FRecordIndex = -1;
    FIsNewItemRecord = false;
    return;
  }
  // Only the view data, the index and the flag are kept. GridRecord looks the record up at each
  // call, so after a refresh it gives whatever record is then at that row, or nil if the row is
  // gone.
  FViewData = Value->ViewData();
  FRecordIndex = Value->Index();
  FIsNewItemRecord = Value->IsNewItemRecord();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridRecord)
RTL_DEFINE_CLASS(TcxCustomGridTableViewData)
RTL_DEFINE_CLASS(TcxGridDataChange)
RTL_DEFINE_CLASS(TcxGridRecordChange)
RTL_DEFINE_CLASS(TcxGridFocusedRecordChange)
RTL_DEFINE_CLASS(TcxGridFilterDropDownButtonHitTest)
RTL_DEFINE_CLASS(TcxGridFilterCustomizeButtonHitTest)
RTL_DEFINE_CLASS(TcxGridRecordHitTest)
RTL_DEFINE_CLASS(TcxGridRecordCellHitTest)
RTL_DEFINE_CLASS(TcxGridExpandButtonHitTest)
RTL_DEFINE_CLASS(TcxGridCustomizationFormHitTest)
