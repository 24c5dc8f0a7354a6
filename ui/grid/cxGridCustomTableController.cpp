// The table controller (keys, mouse, selection, focus, deleting) and the in-place editing controller. What
// lives where:
//   drag-open        TcxGridDragOpenInfoExpand
//   the controller   life; focus; the vertical scroll bar; the top record; editing and data; multi-selection;
//                    incremental search; the base controller's steps; pull focusing; scrolling while something
//                    is dragged; grid mode
//   editing          TcxGridEditingController and the editor's events
#include "ui/grid/cxGridCustomTableController.h"

#include <algorithm>

#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditPool.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridTableRecords.h"
#include "ui/grid/cxGridTableRows.h"

namespace {

// Scrolling while the mouse pulls the focus beyond the records.
constexpr int32_t kPullFocusingScrollingInterval = 50;
// Where an editor whose cell left the view waits.
constexpr int32_t kEditParkedLeft = 30000;

// The controllers' timers exist only while their action runs: each is made when the action starts.
TcxTimer* NewControllerTimer(int32_t AInterval, TNotifyEvent AOnTimer) {
  // Callers keep the timer in a field and drop it with FreeAndNil, so a null field means that the
  // action is not running. The handler is a method of the controller, which must therefore free
  // the timer before it goes itself.
  TcxTimer* timer = New<TcxTimer>(nullptr);
  timer->SetInterval(AInterval);
  timer->SetOnTimer(AOnTimer);
  return timer;
}

// Only IDOK counts as consent: Cancel, a closed box and a box that could not be shown all come
// back as another value and leave the records alone.
bool DefaultConfirmDelete(const String& ACaption, const String& AText) {
  return Application->MessageBox(AText, ACaption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// The pointer lives in a function-local static, made at the first call, so setting a replacement
// does not depend on the start-up order of the sources. It is returned by reference because
// SetGridConfirmDeleteFunc assigns through it.
TcxGridConfirmDeleteFunc& ConfirmDeleteFunc() {
  static TcxGridConfirmDeleteFunc func = &DefaultConfirmDelete;
  return func;
}

// The shift keys that decide a selection click.
TShiftState SelectionShift(TShiftState AShift) {
  // Mouse-button and other flags are dropped so that callers can compare whole sets: a Ctrl press
  // with the left button held, {ssLeft, ssCtrl}, becomes {ssCtrl} and equals the set the selection
  // code tests for.
  TShiftState result;
  if (AShift.Contains(ssShift)) result += ssShift;
  if (AShift.Contains(ssAlt)) result += ssAlt;
  if (AShift.Contains(ssCtrl)) result += ssCtrl;
  return result;
}

// An exact match, not a "contains": Ctrl alone passes for ssCtrl, while Ctrl+Shift does not.
bool IsOnly(TShiftState AShift, TShiftStateItem AKey) { return SelectionShift(AShift) == TShiftState{AKey}; }

}  // namespace

// Passing null puts the default message box back, so the stored pointer can be called without a
// test. The former function is returned for a caller that wants to restore it afterwards.
TcxGridConfirmDeleteFunc SetGridConfirmDeleteFunc(TcxGridConfirmDeleteFunc AFunc) {
  TcxGridConfirmDeleteFunc old = ConfirmDeleteFunc();
  ConfirmDeleteFunc() = AFunc ? AFunc : &DefaultConfirmDelete;
  return old;
}

// ---- TcxGridDragOpenInfoExpand -----------------------------------------------------------------------------------

TcxGridDragOpenInfoExpand::TcxGridDragOpenInfoExpand(TcxCustomGridRecord* ARecord)
    : FViewLink(ARecord->GridView()->AddListenerLink()), FRowIndex(ARecord->Index()), FRecordIndex(ARecord->RecordIndex()) {}

// Pairs with the AddListenerLink in the constructor. The info holds the link and two indexes
// rather than a record pointer, because the record may be rebuilt while the drag is waiting over
// it.
TcxGridDragOpenInfoExpand::~TcxGridDragOpenInfoExpand() { TcxCustomGridView::RemoveListenerLink(FViewLink); }

TcxCustomGridRecord* TcxGridDragOpenInfoExpand::GridRecord() const {
  // A link whose view has gone yields null and the cast passes null on, so one test covers a lost
  // view and a view that is no table.
  auto* view = dynamic_cast<TcxCustomGridTableView*>(FViewLink->GridView());
  if (!view || view->IsDestroying()) return nullptr;
  // The row index finds the record and the record index proves it is still the same one. If a sort
  // or an expand above has put another record at row 5, the indexes differ and the result is null.
  TcxCustomGridRecord* record = view->ViewData()->RecordAt(FRowIndex);
  return record && record->RecordIndex() == FRecordIndex ? record : nullptr;
}

// The cast below is unchecked, so it relies on the inherited comparison having turned down infos
// of another class first.
bool TcxGridDragOpenInfoExpand::IsSameInfo(TcxCustomGridDragOpenInfo* AInfo) {
  if (!inherited::IsSameInfo(AInfo)) return false;
  auto* other = static_cast<TcxGridDragOpenInfoExpand*>(AInfo);
  return other->FViewLink->GridView() == FViewLink->GridView() && other->FRowIndex == FRowIndex &&
         other->FRecordIndex == FRecordIndex;
}

// The record is looked up when the wait ends, not when it began; a row that has gone or changed in
// between is simply not expanded.
void TcxGridDragOpenInfoExpand::Run() {
  if (TcxCustomGridRecord* record = GridRecord()) record->Expand(false);
}

// ---- TcxCustomGridTableController: life ----------------------------------------------------------------------

TcxCustomGridTableController::TcxCustomGridTableController(TcxCustomGridView* AGridView)
    : TcxCustomGridController(AGridView) {
  FEditingController = New<TcxGridEditingController>(this);
}

// The editing controller is freed here and not in BeforeDestruction, which still calls it to let
// go of the open editor.
TcxCustomGridTableController::~TcxCustomGridTableController() { FreeObject(FEditingController); }

// Everything that could call back into this object is stopped before the inherited steps: a zero
// direction frees the matching scroll timer, and StopPullFocusing does the same for its own. The
// editor is only unbound; its value is not validated or stored on this path.
void TcxCustomGridTableController::BeforeDestruction() {
  DestroyCustomizationWindows();
  DestroyFilterPopups();
  StopPullFocusing();
  SetDragScrollDirection(0);
  SetDragOverScrollDirection(0);
  FreeAndNil(FGridModeBufferCountUpdatingTimer);
  FEditingController->ForgetEditingItem();
  inherited::BeforeDestruction();
}

// Clears every pointer this controller keeps to an item that is going away. The fields are set
// directly, not through SetFocusedItem, so no focus event is raised for a half-removed item, and
// the editor is dropped without storing its value. A search running in the item is cancelled in
// the data controller too.
void TcxCustomGridTableController::ItemRemoved(TcxCustomGridTableItem* AItem) {
  FEditingController->ItemRemoved(AItem);
  if (FPullFocusingLastItem == AItem) FPullFocusingLastItem = nullptr;
  if (FEditingController->EditingItem() == AItem) FEditingController->ForgetEditingItem();
  if (FFocusedItem == AItem) FFocusedItem = nullptr;
  if (FSizingItem == AItem) FSizingItem = nullptr;
  if (FMovingItem == AItem) FMovingItem = nullptr;
  if (FIncSearchingItem == AItem) CancelIncSearching();
}

// ---- focus ---------------------------------------------------------------------------------------------------

TcxCustomGridRecord* TcxCustomGridTableController::FocusedRecord() {
  TcxCustomGridTableViewData* viewData = GridView()->ViewData();
  if (TcxCustomGridRecord* record = viewData->RecordAt(FocusedRecordIndex())) return record;
  // The new-item row has no row index: while it is selected, it is the focused record.
  TcxCustomGridRecord* newItem = viewData->HasNewItemRecord() ? viewData->NewItemRecord() : nullptr;
  // A new-item row that exists but is not selected does not count as focused, so the result is
  // null and callers must allow for that.
  return newItem && newItem->GetSelected() ? newItem : nullptr;
}

// The data controller owns the focused row and no copy is kept here. A post, a cancel or a dataset
// move can change it, which is why callers read it again after such a step.
int32_t TcxCustomGridTableController::FocusedRecordIndex() const { return DataController()->GetFocusedRowIndex(); }

void TcxCustomGridTableController::SetFocusedRecordIndex(int32_t ARowIndex) {
  TcxCustomGridTableView* view = GridView();
  // The view may refuse the record. An index without a record, such as -1, skips the question, so
  // clearing the focus is not subject to it.
  if (TcxCustomGridRecord* record = view->ViewData()->RecordAt(ARowIndex))
    if (!view->DoCanFocusRecord(record)) return;
  const int32_t previous = FocusedRecordIndex();
  // A false result for a different row means the data controller refused the move, and nothing
  // more happens. A false result for the row already focused goes on, so asking for it again still
  // scrolls it into view.
  if (!DataController()->ChangeFocusedRowIndex(ARowIndex) && previous != ARowIndex) return;
  // DetailFocused switches this off while the master row follows its detail: the row changes, but
  // the view neither scrolls here nor pulls the input focus away from the detail.
  if (!FFocusOnRecordFocusing) return;
  // Only the unchanged row is shown here; for a changed one FocusedRecordChanged takes the same
  // step.
  if (previous == ARowIndex) MakeRecordVisible(FocusedRecord());
  if (FocusedRecord()) view->SetFocused(true);
}

void TcxCustomGridTableController::SetFocusedItem(TcxCustomGridTableItem* AItem) {
  if (AItem == FFocusedItem) {
    if (AItem) MakeItemVisible(AItem);
    return;
  }
  // A null item passes without being asked, which is how the item focus is cleared.
  if (AItem && !AItem->CanFocus(FocusedRecord())) return;
  // The editor closes before FFocusedItem changes. If its value is refused, HideEdit leaves by
  // Abort and the focus stays on the old item with its editor still open.
  if (FEditingController->IsEditing()) FEditingController->HideEdit(true);
  TcxCustomGridTableItem* previous = FFocusedItem;
  FFocusedItem = AItem;
  FocusedItemChanged(previous);
  CheckEdit();
}

// Runs after FFocusedItem already holds the new item. A text search belongs to the item it began
// in, so it ends here; then both the old and the new cell of the focused record are repainted.
void TcxCustomGridTableController::FocusedItemChanged(TcxCustomGridTableItem* APrevFocusedItem) {
  TcxCustomGridTableView* view = GridView();
  if (view->IsDestroying() || view->IsLoading()) return;
  CancelIncSearching();
  if (FFocusedItem) MakeItemVisible(FFocusedItem);
  if (TcxCustomGridRecord* record = FocusedRecord()) {
    if (APrevFocusedItem) record->Invalidate(APrevFocusedItem);
    if (FFocusedItem) record->Invalidate(FFocusedItem);
  }
  // The state notice is sent only when item focus appears or disappears. A move from one item to
  // another is reported by the event below alone.
  if (!APrevFocusedItem || !FFocusedItem) view->NotifyStateChanged();
  view->DoFocusedItemChanged(APrevFocusedItem, FFocusedItem);
}

void TcxCustomGridTableController::FocusFirstAvailableItem() {
  bool cycled = false;
  const int32_t index = FindNextItem(-1, true, false, cycled);
  if (index != -1) SetFocusedItem(GridView()->VisibleItems(index));
}

void TcxCustomGridTableController::FocusedRecordChanged(int32_t APrevFocusedRowIndex, int32_t AFocusedRowIndex) {
  (void)APrevFocusedRowIndex;
  // Losing the focused row (-1) leaves the scroll position as it is.
  if (AFocusedRowIndex != -1) MakeRecordVisible(FocusedRecord());
}

// One cyclic search over 0..ACount-1 shared by items and records.
namespace {
template <class Test>
int32_t FindNextIndex(int32_t ACount, int32_t AFrom, bool AForward, bool ACycle, bool& ACycled, Test ATest) {
  // The search starts beside AFrom, not on it, and ACycled reports a wrap past an end. With 5
  // entries, going forward from 4 gives -1 without cycling; with cycling it goes on at 0 and sets
  // ACycled.
  ACycled = false;
  if (ACount <= 0) return -1;
  int32_t index;
  // A start outside the range means "from no entry". With 5 entries, forward from -1 begins at 0.
  // Backwards from -1 begins at 4 if cycling is allowed, without setting ACycled, and otherwise
  // finds nothing. Forward from 5 or more is past the end and can only wrap.
  if (AFrom < 0 || AFrom >= ACount) {
    if (AForward) {
      index = 0;
    } else if (ACycle || AFrom >= ACount) {
      index = ACount - 1;
    } else {
      return -1;
    }
    if (AFrom >= ACount && AForward) {
      if (!ACycle) return -1;
      ACycled = true;
    }
  } else {
    index = AFrom + (AForward ? 1 : -1);
    if (index < 0 || index >= ACount) {
      if (!ACycle) return -1;
      index = AForward ? 0 : ACount - 1;
      ACycled = true;
    }
  }
  // The first candidate marks the end of the loop, so a cyclic search tests AFrom itself last and
  // then stops. With 3 entries, forward from 1, the order is 2, 0, 1; without this mark a cycle
  // where no entry passes the test would run on forever.
  const int32_t start = index;
  do {
    if (ATest(index)) return index;
    index += AForward ? 1 : -1;
    if (index < 0 || index >= ACount) {
      if (!ACycle) return -1;
      index = AForward ? 0 : ACount - 1;
      ACycled = true;
    }
  } while (index != start);
  return -1;
}
}  // namespace

int32_t TcxCustomGridTableController::FindNextItem(int32_t AFocusedItemIndex, bool AGoForward, bool AGoOnCycle,
                                                   bool& ACycleChanged) {
  // Positions here are indexes among the visible items, with -1 for none, and not item indexes.
  // Whether an item can take the focus is asked for the focused record, which may be null.
  TcxCustomGridTableView* view = GridView();
  TcxCustomGridRecord* record = FocusedRecord();
  return FindNextIndex(view->VisibleItemCount(), AFocusedItemIndex, AGoForward, AGoOnCycle, ACycleChanged,
                       [&](int32_t i) { return view->VisibleItems(i)->CanFocus(record); });
}

int32_t TcxCustomGridTableController::FindNextRecord(int32_t AFocusedRecordIndex, bool AGoForward, bool AGoOnCycle,
                                                     bool& ACycleChanged) {
  TcxCustomGridTableView* view = GridView();
  // In grid mode only a window of the dataset is loaded: stepping past its edge first moves the window by
  // one record, so the record sought is the one that has just come in.
  TcxCustomDataController* dc = DataController();
  if (dc->IsGridMode() && AFocusedRecordIndex != -1) {
    const int32_t count = view->ViewData()->RecordCount();
    if (AGoForward && AFocusedRecordIndex == count - 1 && !dc->IsEOF()) {
      dc->MoveBy(1);
      // The correction makes the search below start at the record that came in. From row 19 of 20,
      // a window that stayed at 20 gives 19 - 1 = 18, so 19 is tested first; a window that grew to
      // 21 gives 19 - 0 = 19, so 20 is tested first.
      AFocusedRecordIndex -= count - view->ViewData()->RecordCount() + 1;
    } else if (!AGoForward && AFocusedRecordIndex == 0 && !dc->IsBOF()) {
      dc->MoveBy(-1);
      // The window moved back by one, so the record that was row 0 is now row 1 and the search
      // backwards starts at the new row 0.
      ++AFocusedRecordIndex;
    }
  }
  return FindNextIndex(view->ViewData()->RecordCount(), AFocusedRecordIndex, AGoForward, AGoOnCycle, ACycleChanged,
                       [&](int32_t i) { return view->ViewData()->GetRecord(i)->CanFocus(); });
}

bool TcxCustomGridTableController::FocusNextItem(int32_t AFocusedItemIndex, bool AGoForward, bool AGoOnCycle,
                                                 bool AGoToNextRecordOnCycle) {
  bool cycled = false;
  // The search may wrap even if the caller only wants to go to the next record, because the wrap
  // is what tells that the row's last item has been passed.
  int32_t index = FindNextItem(AFocusedItemIndex, AGoForward, AGoOnCycle || AGoToNextRecordOnCycle, cycled);
  if (index == -1) return false;
  if (cycled && AGoToNextRecordOnCycle) {
    // With no record to go to, the item focus stays where it is rather than jumping to the other
    // end of the same row.
    if (!FocusNextRecord(FocusedRecordIndex(), AGoForward, false, false)) return false;
    TcxCustomGridRecord* record = FocusedRecord();
    // A record without cells, such as a group row, ends the move: the record changed, which counts
    // as success, and the focused item is kept.
    if (!record || !record->GetHasCells()) return true;
    // Starting from -1 with cycling on gives the first focusable item going forward and the last
    // one going backwards, so the move enters the new record from the side it came from.
    index = FindNextItem(-1, AGoForward, true, cycled);
    if (index == -1) return true;
  }
  SetFocusedItem(GridView()->VisibleItems(index));
  return true;
}

// Returns whether the focus moved. In a record with cells it steps through the items and leaves
// the record only if FocusCellOnCycle is on; in a group row, or with cell selection off, it steps
// by whole records, again only with that option.
bool TcxCustomGridTableController::FocusNextCell(bool AGoForward) {
  TcxCustomGridTableView* view = GridView();
  TcxCustomGridRecord* record = FocusedRecord();
  const bool cycle = view->OptionsBehavior()->FocusCellOnCycle();
  if (record && record->GetHasCells() && view->OptionsSelection()->CellSelect()) {
    const int32_t from = FFocusedItem ? FFocusedItem->VisibleIndex() : -1;
    return FocusNextItem(from, AGoForward, false, cycle);
  }
  if (!cycle) return false;
  if (!FocusNextRecord(FocusedRecordIndex(), AGoForward, false, false)) return false;
  record = FocusedRecord();
  if (record && record->GetHasCells() && view->OptionsSelection()->CellSelect()) {
    // Coming from a row without cells onto one that has them, the focus enters at the first or the
    // last item, depending on the direction.
    bool cycled = false;
    const int32_t index = FindNextItem(-1, AGoForward, true, cycled);
    if (index != -1) SetFocusedItem(view->VisibleItems(index));
  }
  return true;
}

bool TcxCustomGridTableController::FocusNextRecord(int32_t AFocusedRecordIndex, bool AGoForward, bool AGoIntoDetail,
                                                   bool AGoOnCycle) {
  TcxCustomDataController* dc = DataController();
  TcxCustomGridTableView* view = GridView();
  if (dc->IsEditing()) {
    // The editor's text must reach the data controller first. Otherwise the edit state read next
    // would lack the modified bit and a changed record could be given up as untouched.
    FEditingController->UpdateValue();
    const int32_t state = dc->GetEditState();
    if (state & dceModified) {
      dc->Post();
      // Posting can move the record, for example to its sorted place, so the step is counted from
      // where it is now.
      AFocusedRecordIndex = FocusedRecordIndex();
    } else if (state == dceInsert) {
      // An untouched new record is given up when the move leaves it; the move is then done.
      if (AGoForward != dc->IsEOF()) {
        // This covers going forward while the dataset is short of its end and going backwards
        // while it is at its end. In the other two cases the new record stays and the search below
        // runs.
        dc->Cancel();
        return true;
      }
    }
  }
  // Grid mode, from no record: the first (last) record of the whole dataset, not of the loaded window.
  if (dc->IsGridMode() && AFocusedRecordIndex == -1) {
    if (AGoForward) {
      dc->GotoFirst();
      return FocusedRecordIndex() != -1;
    }
    // Backwards with neither flag set, nothing is loaded: the search below gets -1, may not cycle,
    // and so finds no record.
    if (AGoIntoDetail || AGoOnCycle) {
      dc->GotoLast();
      return FocusedRecordIndex() != -1;
    }
  }
  TcxCustomGridRecord* target = nullptr;
  // Forwards from a master row with open details, the move goes into them.
  if (AGoForward && AGoIntoDetail)
    if (TcxCustomGridRecord* current = view->ViewData()->RecordAt(AFocusedRecordIndex); current && current->GetExpanded())
      target = current->GetFirstFocusableChild();
  // A detail record found above skips the search in this view entirely.
  if (!target) {
    bool cycled = false;
    const int32_t index = FindNextRecord(AFocusedRecordIndex, AGoForward, AGoOnCycle, cycled);
    if (index == -1) {
      // Appending comes before going on in the master, so in a detail that allows it the step past
      // the last row makes a new record there.
      if (AGoForward && view->OptionsData()->Appending() && CanAppend(true)) {
        CreateNewRecord(true);
        return true;
      }
      // Past a detail's ends the move goes on in the master: backwards to the master row itself.
      if (AGoIntoDetail && view->IsDetail() && !dc->IsGridMode()) {
        // The master may be missing or be no table view; then there is no target and the move
        // fails with the focus unchanged.
        TcxCustomGridView* masterView = view->MasterGridView();
        auto* master = masterView ? dynamic_cast<TcxCustomGridTableController*>(masterView->Controller()) : nullptr;
        TcxCustomGridRecord* masterRecord = master ? master->GridView()->ViewData()->RecordAt(view->MasterRowIndex()) : nullptr;
        if (masterRecord) {
          // Forward, the master searches on from its row with the detail flag off; with it on, the
          // move would go straight back into the detail it has just left. Backwards past a master
          // row that cannot take the focus, the flag stays on so that the details of earlier rows
          // are entered from their end.
          if (AGoForward || !masterRecord->CanFocus())
            return master->FocusNextRecord(masterRecord->Index(), AGoForward, !AGoForward, AGoOnCycle);
          target = masterRecord;
        }
      }
    } else {
      target = view->ViewData()->GetRecord(index);
      // Backwards onto a master row with open details, the move ends on the last record inside them.
      if (!AGoForward && AGoIntoDetail && target->GetExpanded())
        if (TcxCustomGridRecord* last = target->GetLastFocusableChild(true)) target = last;
    }
  }
  if (!target) return false;
  return FocusRecordAcrossViews(target);
}

// Focuses a record that may belong to a master or a detail view and returns whether the focus
// really arrived there. Selection is settled in both the view that was left and the one that was
// entered.
bool TcxCustomGridTableController::FocusRecordAcrossViews(TcxCustomGridRecord* ARecord) {
  TcxCustomGrid* grid = GridView()->Control();
  auto* targetView = dynamic_cast<TcxCustomGridTableView*>(ARecord->GridView());
  TcxCustomGridTableController* target = targetView ? targetView->Controller() : nullptr;
  if (!target) return false;
  TcxCustomGridView* previousView = grid ? grid->FocusedView() : nullptr;
  // Focusing runs events that may close either view. The links are followed afterwards instead of
  // the view pointers, and they are removed on each way out, exceptions included.
  TcxGridListenerLink* previousLink = previousView ? previousView->AddListenerLink() : nullptr;
  TcxGridListenerLink* targetLink = targetView->AddListenerLink();
  ScopeExit unlink([&] {
    if (previousLink) TcxCustomGridView::RemoveListenerLink(previousLink);
    TcxCustomGridView::RemoveListenerLink(targetLink);
  });
  // Both facts are read before the focus moves, because the record object may no longer exist
  // afterwards.
  const bool newItem = ARecord->IsNewItemRecord();
  const int32_t row = ARecord->Index();
  target->FocusRecord(ARecord);
  if (!targetLink->GridView()) return false;
  // A new-item record has no row index to compare, so its arrival is judged by the kind of the
  // focused record instead.
  const bool focused = newItem ? target->FocusedRecord() && target->FocusedRecord()->IsNewItemRecord()
                               : target->FocusedRecordIndex() == row;
  // When the focus went to another view, the view left behind unselects its record as configured and the
  // view now focused starts its selection at its focused record.
  TcxCustomGridView* nowFocused = grid ? grid->FocusedView() : nullptr;
  if (nowFocused != previousView) {
    if (previousLink && previousLink->GridView())
      if (auto* left = dynamic_cast<TcxCustomGridTableView*>(previousLink->GridView()))
        if (left->Controller()) left->Controller()->UnselectFocusedRecordOnExit();
    if (auto* entered = dynamic_cast<TcxCustomGridTableView*>(nowFocused))
      if (TcxCustomGridTableController* controller = entered->Controller(); controller && controller->CanMultiSelect(false)) {
        // The anchor goes to the focused row before the selection is reduced to it.
        // SelectFocusedRecordOnly keeps an existing anchor, so the next Shift selection starts
        // from the row that was entered and not from an older one.
        if (controller->FocusedRecordIndex() != -1)
          controller->DataController()->SetSelectionAnchor(controller->FocusedRecordIndex());
        controller->SelectFocusedRecordOnly();
      }
  }
  return focused;
}

// Acts only when the selection is exactly the focused row. A larger selection, or a single
// selected row elsewhere, survives the exit.
void TcxCustomGridTableController::UnselectFocusedRecordOnExit() {
  TcxCustomDataController* dc = DataController();
  const int32_t row = FocusedRecordIndex();
  if (GridView()->OptionsSelection()->UnselectFocusedRecordOnExit() && CanMultiSelect(false) && row != -1 &&
      dc->GetSelectedCount() == 1 && dc->IsRowSelected(row))
    dc->ChangeRowSelection(row, false);
}

// A null record clears the focus.
void TcxCustomGridTableController::FocusRecord(TcxCustomGridRecord* ARecord) {
  SetFocusedRecordIndex(ARecord ? ARecord->Index() : -1);
}

void TcxCustomGridTableController::DetailFocused(TcxCustomGridView* ADetailView) {
  inherited::DetailFocused(ADetailView);
  // The detail knows its master by record index, which does not change with the row order; no row
  // may be showing that record, and then nothing follows.
  TcxCustomGridRecord* master = GridView()->ViewData()->GetRecordByRecordIndex(ADetailView->MasterRecordIndex());
  if (!master) return;
  // The master row follows the detail without taking the focus away from it.
  const bool saved = FFocusOnRecordFocusing;
  // The former value is restored instead of plain true, so a call inside another one does not
  // switch the flag on too early, and an exception on the way does not leave it off.
  FFocusOnRecordFocusing = false;
  ScopeExit restore([&] { FFocusOnRecordFocusing = saved; });
  FocusRecord(master);
}

// A move that fails leaves the selection alone. The same holds for GoToPrev and for the moves to
// the first and last record.
void TcxCustomGridTableController::GoToNext(bool AGoIntoDetail, bool ASelection) {
  if (FocusNextRecord(FocusedRecordIndex(), true, AGoIntoDetail, false) && ASelection && CanMultiSelect(false))
    SelectFocusedRecordOnly();
}

void TcxCustomGridTableController::GoToPrev(bool AGoIntoDetail, bool ASelection) {
  if (FocusNextRecord(FocusedRecordIndex(), false, AGoIntoDetail, false) && ASelection && CanMultiSelect(false))
    SelectFocusedRecordOnly();
}

void TcxCustomGridTableController::FocusFirstRecord() {
  if (FocusNextRecord(-1, true, false, false) && CanMultiSelect(false)) SelectFocusedRecordOnly();
}

// The search begins from no record, and backwards from -1 FindNextIndex only starts at the end
// when cycling is allowed; that is why the last argument is true here and false in
// FocusFirstRecord.
void TcxCustomGridTableController::FocusLastRecord(bool AGoIntoDetail) {
  if (FocusNextRecord(-1, false, AGoIntoDetail, true) && CanMultiSelect(false)) SelectFocusedRecordOnly();
}

// Questions only: unlike FindNextRecord they never move a grid-mode window (a record beyond its edge
// exists while the dataset is not at that end).
bool TcxCustomGridTableController::IsStart() {
  TcxCustomGridTableViewData* data = GridView()->ViewData();
  bool cycled = false;
  const int32_t focused = FocusedRecordIndex();
  if (DataController()->IsGridMode() && focused == 0 && !DataController()->IsBOF()) return false;
  // The answer is yes when no earlier row can take the focus, so rows in front that refuse it do
  // not count. With no focused record it is yes as well, as backwards from -1 nothing is found.
  return FindNextIndex(data->RecordCount(), focused, false, false, cycled,
                       [&](int32_t i) { return data->GetRecord(i)->CanFocus(); }) == -1;
}

bool TcxCustomGridTableController::IsFinish() {
  TcxCustomGridTableViewData* data = GridView()->ViewData();
  bool cycled = false;
  const int32_t focused = FocusedRecordIndex();
  if (DataController()->IsGridMode() && focused == data->RecordCount() - 1 && !DataController()->IsEOF()) return false;
  // With no focused record the search starts at row 0, so the answer is yes only if no row at all
  // can take the focus.
  return FindNextIndex(data->RecordCount(), focused, true, false, cycled,
                       [&](int32_t i) { return data->GetRecord(i)->CanFocus(); }) == -1;
}

// The first press goes to the last row of the page, the next ones turn the page. With a page of
// 20, top 0 and focus 5, the focus goes to 19; from 19 the top becomes 20 and the focus 39,
// provided there are enough rows.
void TcxCustomGridTableController::FocusNextPage(bool ASelection) {
  MakeRecordVisible(FocusedRecord());
  const int32_t page = std::max(1, GetPageRecordCount(FTopRecordIndex, true));
  int32_t last = FTopRecordIndex + page - 1;
  if (FocusedRecordIndex() >= last) {
    SetTopRecordIndex(FTopRecordIndex + page);
    // The top is read again because SetTopRecordIndex may have held it back. With 30 rows and a
    // page of 20, the request for 20 ends at 10, and the focus goes to row 29.
    last = std::min(FTopRecordIndex + page - 1, GridView()->ViewData()->RecordCount() - 1);
  }
  last = std::min(last, GridView()->ViewData()->RecordCount() - 1);
  if (last >= 0) SetFocusedRecordIndex(last);
  if (ASelection && CanMultiSelect(false)) SelectFocusedRecordOnly();
}

// The mirror image: from the middle of a page the focus goes to its top row, and from the top row
// the page turns first. With a page of 20, focus 25 under top 20 goes to 20, and then to 0.
void TcxCustomGridTableController::FocusPrevPage(bool ASelection) {
  MakeRecordVisible(FocusedRecord());
  const int32_t page = std::max(1, GetPageRecordCount(FTopRecordIndex, false));
  if (FocusedRecordIndex() <= FTopRecordIndex) SetTopRecordIndex(FTopRecordIndex - page);
  if (GridView()->ViewData()->RecordCount() > 0) SetFocusedRecordIndex(FTopRecordIndex);
  if (ASelection && CanMultiSelect(false)) SelectFocusedRecordOnly();
}

bool TcxCustomGridTableController::CanScrollRecords() {
  auto* info = dynamic_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  TcxCustomGridRecordsViewInfo* records = info ? info->RecordsViewInfo() : nullptr;
  return records && records->VisibleCount() < GridView()->ViewData()->RecordCount();
}

// Not simply the opposite of CanScrollRecords: without a view info for the records both answer no.
bool TcxCustomGridTableController::IsDataFullyVisible(bool AIsCheckOnlyOneRow) {
  (void)AIsCheckOnlyOneRow;
  auto* info = dynamic_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  TcxCustomGridRecordsViewInfo* records = info ? info->RecordsViewInfo() : nullptr;
  return records && records->VisibleCount() == GridView()->ViewData()->RecordCount();
}

// ---- the vertical scroll bar -------------------------------------------------------------------------------------

namespace {
// The interface is optional. A data controller that does not implement it gives null, and the
// scroll-bar methods below then do their own arithmetic.
IcxGridDataControllerInfo* GridDataInfo(TcxCustomDataController* ADataController) {
  return dynamic_cast<IcxGridDataControllerInfo*>(ADataController);
}
}  // namespace

// In grid mode one extra position stands for the records before the loaded window, and
// GetScrollBarOffsetEnd adds one for those after it. They leave the thumb room to move when the
// window itself fills the range.
int32_t TcxCustomGridTableController::GetScrollBarOffsetBegin() {
  TcxCustomDataController* dc = DataController();
  return dc->IsGridMode() && !dc->IsBOF() ? 1 : 0;
}

int32_t TcxCustomGridTableController::GetScrollBarOffsetEnd() {
  TcxCustomDataController* dc = DataController();
  return dc->IsGridMode() && !dc->IsEOF() ? 1 : 0;
}

// The data controller's info is asked first; its -1 means that it has no position to offer.
// Otherwise the position is the top record shifted by the leading extra place.
int32_t TcxCustomGridTableController::GetScrollBarPos() {
  if (IcxGridDataControllerInfo* info = GridDataInfo(DataController())) {
    const int32_t pos = info->GetScrollBarPos();
    if (pos != -1) return pos;
  }
  return GetScrollBarOffsetBegin() + FTopRecordIndex;
}

int32_t TcxCustomGridTableController::GetScrollBarRange() {
  if (IcxGridDataControllerInfo* info = GridDataInfo(DataController())) {
    const int32_t count = info->GetScrollBarRecordCount();
    if (count != -1) return count;
  }
  // For a window of 20 records in the middle of a dataset this is 1 + 20 + 1 = 22, with top record
  // 0 at position 1.
  return GetScrollBarOffsetBegin() + GridView()->ViewData()->RecordCount() + GetScrollBarOffsetEnd();
}

void TcxCustomGridTableController::SetScrollBarPos(int32_t Value) {
  if (IcxGridDataControllerInfo* info = GridDataInfo(DataController()))
    if (info->SetScrollBarPos(Value)) return;
  // Undoes the shift made in GetScrollBarPos. Dragging the thumb to position 0 before the
  // dataset's start gives index -1, which CheckTopRecordIndex turns into a move of the dataset by
  // one record.
  SetTopRecordIndex(DataController()->IsGridMode() ? Value - GetScrollBarOffsetBegin() : Value);
}

void TcxCustomGridTableController::ScrollPage(bool AForward) {
  // A true result means the data controller has scrolled the page itself; the top record must then
  // not be moved a second time.
  if (IcxGridDataControllerInfo* info = GridDataInfo(DataController()))
    if (info->DoScrollPage(AForward)) return;
  if (AForward)
    ShowNextPage();
  else
    ShowPrevPage();
}

void TcxCustomGridTableController::ScrollRecords(bool AForward, int32_t ACount) {
  if (IcxGridDataControllerInfo* info = GridDataInfo(DataController()))
    if (info->DoScroll(AForward)) return;
  SetTopRecordIndex(FTopRecordIndex + (AForward ? ACount : -ACount));
}

void TcxCustomGridTableController::ShowNextPage() {
  // At least one row is scrolled, so that a page in which not even one row fits whole does not
  // block the command.
  SetTopRecordIndex(FTopRecordIndex + std::max(1, GetPageRecordCount(FTopRecordIndex, true)));
}

void TcxCustomGridTableController::ShowPrevPage() {
  SetTopRecordIndex(FTopRecordIndex - std::max(1, GetPageRecordCount(FTopRecordIndex, true)));
}

// ---- top record ------------------------------------------------------------------------------------------------

int32_t TcxCustomGridTableController::GetPageRecordCount(int32_t ARecordIndex, bool ADownwards) {
  (void)ARecordIndex, (void)ADownwards;
  // Until the rows' view infos measure pages, a page counts twenty rows.
  return 20;
}

// The page is counted back from the last record, so that the last page is full: 50 records with a
// page of 20 give 30, which shows rows 30 to 49. Fewer records than a page give 0.
int32_t TcxCustomGridTableController::GetMaxTopRecordIndex() {
  const int32_t count = GridView()->ViewData()->RecordCount();
  return std::max(0, count - GetPageRecordCount(count - 1, false));
}

// Brings the index into the reachable range, moving the dataset in grid mode where the window ends
// too early. Both SetTopRecordIndex and CheckTopRecordIndexNow rely on it.
void TcxCustomGridTableController::CheckTopRecordIndex(int32_t& AIndex) {
  // Moving the dataset below can lead back here through the data change. The inner call leaves its
  // index alone, and the outer one finishes the job.
  if (FCheckingTopRecordIndex) return;
  FCheckingTopRecordIndex = true;
  ScopeExit done([this] { FCheckingTopRecordIndex = false; });
  // In grid mode an index outside the loaded window moves the dataset instead, by as many records as the
  // index overshoots, and the window's edge becomes the top.
  TcxCustomDataController* dc = DataController();
  const bool gridMode = dc->IsGridMode();
  const bool inserting = (dc->GetEditState() & dceInsert) != 0;
  if (AIndex < 0) {
    // Index -3 moves the dataset back by three records and leaves the top at 0. This does not
    // happen while a record is being inserted, since a dataset move would take the cursor off it.
    if (gridMode && !dc->IsBOF() && !inserting) dc->MoveBy(AIndex);
    AIndex = 0;
  }
  const int32_t count = GridView()->ViewData()->RecordCount();
  if (AIndex > count - 1) {
    // With 20 rows loaded, index 22 overshoots the last row 19 by three, so the dataset moves on
    // by three. The count is then read again because the window may have changed.
    if (gridMode && !dc->IsEOF() && count > 0) dc->MoveBy(AIndex - (count - 1));
    AIndex = std::max(0, GridView()->ViewData()->RecordCount() - 1);
  }
  if (AIndex <= 0) return;
  // Within what the layout on screen already proves to be reachable the maximum is not worked out (with rows
  // of their own heights that is a layout of the view's end).
  if (AIndex <= GetMaxTopRecordIndexFloor()) return;
  int32_t maximum = GetMaxTopRecordIndex();
  if (AIndex <= maximum) return;
  // The window is moved on by what the index exceeds the maximum, and the maximum is worked out
  // anew. While the pull scrolls, the focus move has already shifted the window, so only the limit
  // below applies.
  if (gridMode && !FPullFocusingScrolling && !dc->IsEOF() && !inserting) {
    dc->MoveBy(AIndex - maximum);
    maximum = GetMaxTopRecordIndex();
  }
  AIndex = std::max(0, std::min(AIndex, maximum));
}

// Works on a copy because the index is passed by reference while the field is still in use. Unlike
// SetTopRecordIndex, it neither redraws nor raises the event.
void TcxCustomGridTableController::CheckTopRecordIndexNow() {
  int32_t index = FTopRecordIndex;
  CheckTopRecordIndex(index);
  FTopRecordIndex = index;
}

void TcxCustomGridTableController::SetTopRecordIndex(int32_t Value) {
  // The limit is applied before the comparison, so scrolling further at the end of the data
  // compares equal and causes no redraw and no event.
  CheckTopRecordIndex(Value);
  if (FTopRecordIndex == Value) return;
  const int32_t delta = Value - FTopRecordIndex;
  FTopRecordIndex = Value;
  // A short scroll moves the picture; a long one lays the view out again.
  if (Value != -1 && GridView()->CanOffset(delta))
    GridView()->Offset(delta, 0, 0);
  else
    GridView()->InvalidateLayout(true);
  GridView()->DoTopRecordIndexChanged();
}

// Scrolls just as far as needed: a row above the top becomes the top, a row below the page becomes
// the last one, and a row already shown whole moves nothing. A record without a row index is
// ignored.
void TcxCustomGridTableController::MakeRecordVisible(TcxCustomGridRecord* ARecord) {
  if (!ARecord) return;
  const int32_t row = ARecord->Index();
  if (row < 0) return;
  if (row < FTopRecordIndex) {
    SetTopRecordIndex(row);
    return;
  }
  // Below what shows whole from the top: the row becomes the last one shown whole, as often as the rows'
  // heights need to settle.
  for (int32_t step = 0; step < 16; ++step) {
    const int32_t visible = GetPageRecordCount(FTopRecordIndex, true);
    if (visible <= 0) {
      // Not even one row fits whole: the row goes to the top, where as much of it as possible
      // shows.
      if (row > FTopRecordIndex) SetTopRecordIndex(row);
      break;
    }
    if (row < FTopRecordIndex + visible) break;
    const int32_t before = FTopRecordIndex;
    // With top 0, a page of 20 and row 25, the top becomes 25 - 20 + 1 = 6 and rows 6 to 25 show.
    // With rows of unequal height the page at the new top may be smaller, hence the loop.
    SetTopRecordIndex(row - GetPageRecordCount(row, false) + 1);
    // The limit on the top record stopped the scroll, so further rounds would change nothing.
    if (FTopRecordIndex == before) break;
  }
}

void TcxCustomGridTableController::SetDragHighlightedRecord(TcxCustomGridRecord* Value) {
  if (FDragHighlightedRecord == Value) return;
  TcxCustomGridRecord* previous = FDragHighlightedRecord;
  // The field changes before the repaints are asked for, so painting sees the new state of both
  // records. The old record is tested first, as it may have become invalid while it was
  // highlighted.
  FDragHighlightedRecord = Value;
  if (previous && previous->IsValid()) previous->Invalidate();
  if (Value) Value->Invalidate();
}

// ---- editing and data ----------------------------------------------------------------------------------------

bool TcxCustomGridTableController::CanAppend(bool ACheckOptions) {
  (void)ACheckOptions;
  TcxCustomDataController* dc = DataController();
  // Nothing is appended while a record is being edited. With the pull-focusing option on appending
  // is off too, since the pull scrolls by way of FocusNextRecord, which would otherwise add a
  // record on reaching the last row.
  return (dc->GetEditOperations() & dceoAppend) != 0 && !dc->IsEditing() && !GridView()->OptionsBehavior()->PullFocusing();
}

// With ACheckOptions false only the data controller's permission counts. The Delete key asks with
// the option, while DeleteSelection called from code does without it.
bool TcxCustomGridTableController::CanDelete(bool ACheckOptions) {
  return (DataController()->GetEditOperations() & dceoDelete) != 0 && (!ACheckOptions || GridView()->OptionsData()->Deleting());
}

bool TcxCustomGridTableController::CanEdit() {
  const int32_t ops = DataController()->GetEditOperations();
  return FFocusedItem && GridView()->OptionsData()->Editing() && (ops & dceoEdit) != 0 && (ops & dceoShowEdit) != 0;
}

bool TcxCustomGridTableController::CanInsert(bool ACheckOptions) {
  return (DataController()->GetEditOperations() & dceoInsert) != 0 && (!ACheckOptions || GridView()->OptionsData()->Inserting());
}

// The state must equal dceInsert exactly: a new record with the modified bit also set holds the
// user's input, so it is not cancelled.
bool TcxCustomGridTableController::IsCancelOnExit() {
  return GridView()->OptionsData()->CancelOnExit() && DataController()->GetEditState() == dceInsert;
}

void TcxCustomGridTableController::CheckEdit() {
  // The flag is cleared before the editor opens, so that a paint caused by opening it does not
  // start the check again.
  FEditCheckPending = false;
  if (FAllowEditCheck && GridView()->OptionsBehavior()->AlwaysShowEditor()) FEditingController->ShowEdit();
}

void TcxCustomGridTableController::CreateNewRecord(bool AAppend) {
  TcxCustomDataController* dc = DataController();
  // Read first, because appending or inserting moves the focus and may close the editor.
  const bool wasEditing = FEditingController->IsEditing();
  if (AAppend) {
    if (!CanAppend(false)) return;
    dc->Append();
  } else {
    if (!CanInsert(false)) return;
    dc->Insert();
    // After an append the selection is left to the caller: GoToNext, for one, selects the focused
    // record once FocusNextRecord has returned true.
    if (CanMultiSelect(false)) SelectFocusedRecordOnly();
  }
  // The state is checked because the data controller may not have started a new record; the item
  // focus is then left where it was.
  if ((dc->GetEditState() & dceInsert) && GridView()->OptionsBehavior()->FocusFirstCellOnNewRecord()) {
    bool cycled = false;
    const int32_t index = FindNextItem(-1, true, false, cycled);
    if (index != -1) SetFocusedItem(GridView()->VisibleItems(index));
    if (wasEditing) FEditingController->ShowEdit();
  }
}

void TcxCustomGridTableController::DeleteSelection() {
  if (!CanDelete(false)) return;
  TcxCustomDataController* dc = DataController();
  const int32_t selected = dc->GetSelectedCount();
  // A single selected row other than the focused one counts as a multiple deletion. Otherwise
  // DeleteFocused would remove the focused row instead of the one that is shown as selected.
  const bool multiple = CanMultiSelect(false) &&
                        (selected > 1 || (selected == 1 && dc->GetSelectedRowIndex(0) != FocusedRecordIndex()));
  if (GridView()->OptionsData()->DeletingConfirmation()) {
    // The question runs a message loop in which the view may be closed. The link tells that
    // afterwards, before the data controller is touched again.
    TcxGridListenerLink* link = GridView()->AddListenerLink();
    ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
    const int32_t row = dc->GetFocusedRowIndex();
    String text;
    if (multiple)
      text = TranslateString(scxGridDeletingSelectedConfirmationText);
    else if (row >= 0 && dc->GetRowInfo(row).Level < dc->Groups()->GetGroupingItemCount())
      text = GroupDeletingConfirmationText(row);
    else
      text = TranslateString(scxGridDeletingFocusedConfirmationText);
    const bool confirmed = ConfirmDeleteFunc()(TranslateString(scxGridConfirmationCaption), text);
    if (!confirmed || !link->GridView()) return;
  }
  if (multiple)
    dc->DeleteSelection();
  else
    dc->DeleteFocused();
}

// Builds the question for a group row from the number of its records, the group's caption and its
// value, in the plural form that fits the number.
String TcxCustomGridTableController::GroupDeletingConfirmationText(int32_t ARow) {
  TcxCustomDataController* dc = DataController();
  // Counted as the delete takes them: the group's records, every level below it included.
  std::vector<int32_t> records;
  dc->Groups()->GetGroupRecords(records, ARow);
  // std::unique only joins equal neighbours, so the sort has to come first for a record listed
  // twice to be counted once.
  std::sort(records.begin(), records.end());
  const auto count = static_cast<int64_t>(std::unique(records.begin(), records.end()) - records.begin());
  const TcxRowInfo info = dc->GetRowInfo(ARow);
  int32_t item = dc->Groups()->GetGroupingItemIndex(info.Level);
  String name;
  // An index outside the items leaves the name empty, and the question then carries the number
  // alone.
  if (item >= 0 && item < GridView()->ItemCount()) {
    const String caption = GridView()->Items(item)->Caption();
    name = caption + " : " + dc->GetRowDisplayText(info, item);
  }
  // The form depends on the last digit, except for 11 to 14. A count of 1 or 21 takes the first
  // form and 2 or 23 the second; 5, 11 and 112 take the last, because the tens check turns 11 and
  // 112 away.
  const int64_t tens = count % 100, ones = count % 10;
  const char* form = scxGridDeletingGroupConfirmationText5;
  if (ones == 1 && tens != 11)
    form = scxGridDeletingGroupConfirmationText1;
  else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
    form = scxGridDeletingGroupConfirmationText2;
  return Format(TranslateString(form), {count, name});
}

void TcxCustomGridTableController::SelectAll() { DataController()->SelectAll(); }

void TcxCustomGridTableController::ClearSelection() { DataController()->ClearSelection(); }

// ---- multi-selection -----------------------------------------------------------------------------------------

bool TcxCustomGridTableController::CanMultiSelect(bool ARequireFocus) {
  TcxCustomGridTableView* view = GridView();
  if (!view->OptionsSelection()->MultiSelect()) return false;
  // With ARequireFocus the view must be the one focused in its grid, so that a key or click does
  // not change the selection of another level. A view without a grid passes.
  return !ARequireFocus || !view->Control() || view->Control()->FocusedView() == view;
}

bool TcxCustomGridTableController::CanMultiSelectWithoutEditor() { return !FEditingController->IsEditing(); }

bool TcxCustomGridTableController::IsMultiSelectKey(uint16_t AKey, TShiftState AShift, bool AFocusedRecordChanged) {
  return CanMultiSelect(true) && IsKeyForMultiSelect(AKey, AShift, AFocusedRecordChanged);
}

void TcxCustomGridTableController::InvalidateFocusedRecord() {
  if (TcxCustomGridRecord* record = FocusedRecord()) record->Invalidate();
}

// Selected rows with no record in the view are skipped. The focused record is repainted separately
// because it need not be part of the selection.
void TcxCustomGridTableController::InvalidateSelection() {
  TcxCustomDataController* dc = DataController();
  for (int32_t i = 0; i < dc->GetSelectedCount(); ++i)
    if (TcxCustomGridRecord* record = GridView()->ViewData()->RecordAt(dc->GetSelectedRowIndex(i))) record->Invalidate();
  InvalidateFocusedRecord();
}

void TcxCustomGridTableController::DoNormalSelection() { SelectFocusedRecordOnly(); }

void TcxCustomGridTableController::DoRangeSelection(bool AReplace) {
  const int32_t row = FocusedRecordIndex();
  if (row == -1) return;
  // The second argument says whether the present selection is kept, hence the negation: replacing
  // means not keeping.
  DataController()->SelectFromAnchor(row, !AReplace);
}

void TcxCustomGridTableController::SelectFocusedRecordOnly() {
  TcxCustomDataController* dc = DataController();
  const int32_t row = FocusedRecordIndex();
  // The selection is already right, so no clearing and selecting anew takes place and no change is
  // reported.
  if (dc->GetSelectedCount() == 1 && dc->IsRowSelected(row)) return;
  // Clearing and selecting are bracketed so that the view takes them as one change and does not
  // show an empty selection in between.
  GridView()->BeginUpdate();
  ScopeExit end([this] { GridView()->EndUpdate(); });
  // Clearing the selection forgets its anchor; the anchor stays where the click or key put it.
  const int32_t anchor = dc->GetSelectionAnchorRowIndex();
  ClearSelection();
  if (row != -1) dc->ChangeRowSelection(row, true);
  if (anchor != -1) dc->SetSelectionAnchor(anchor);
}

// Space and the page keys count even if the focused record stays, as a page key at the end still
// has to settle the selection. Other keys count only if they moved the focus, and the copy keys
// Ctrl+Insert and Ctrl+C do not count then either.
bool TcxCustomGridTableController::IsKeyForMultiSelect(uint16_t AKey, TShiftState AShift, bool AFocusedRecordChanged) {
  if (AKey == VK_SPACE || AKey == VK_PRIOR || AKey == VK_NEXT) return true;
  if (!AFocusedRecordChanged) return false;
  const bool ctrl = IsOnly(AShift, ssCtrl);
  return !(ctrl && (AKey == VK_INSERT || AKey == 'C'));
}

void TcxCustomGridTableController::MultiSelectKeyProcessed(uint16_t& AKey, TShiftState AShift) {
  TcxCustomDataController* dc = DataController();
  const int32_t row = FocusedRecordIndex();
  if (AKey == VK_SPACE && IsOnly(AShift, ssCtrl)) {
    if (row != -1) dc->ChangeRowSelection(row, !dc->IsRowSelected(row));
    // Ctrl+Space is followed by a character message; the flag makes KeyPress swallow it, so it
    // does not start a search or reach the record.
    FCtrlSpaceHandled = true;
    return;
  }
  if (AShift.Contains(ssShift) && AKey != 0) {
    // The anchor is not moved here, so repeated Shift moves grow or shrink the same range.
    DoRangeSelection(true);
    return;
  }
  // A move without Shift sets a new anchor. With Ctrl alone only the focus and the anchor move,
  // and the selected rows stay as they are.
  if (row != -1) dc->SetSelectionAnchor(row);
  if (!IsOnly(AShift, ssCtrl)) SelectFocusedRecordOnly();
}

// RecordMouseDown has tried to focus the row before it asks. If the focus was refused, the indexes
// differ and the click does not select.
bool TcxCustomGridTableController::IsMultiSelectMouseClick(int32_t ARowIndex, TMouseButton AButton, bool AOnSelectedCell) {
  (void)AButton, (void)AOnSelectedCell;
  return CanMultiSelect(true) && ARowIndex != -1 && FocusedRecordIndex() == ARowIndex;
}

void TcxCustomGridTableController::MultiSelectMouseDown(int32_t ARowIndex, TShiftState AShift) {
  TcxCustomDataController* dc = DataController();
  const TShiftState shift = SelectionShift(AShift);
  const bool ctrl = shift == TShiftState{ssCtrl};
  // The anchor is set by a plain or Ctrl press, before any range is built. A Shift press keeps the
  // former anchor, as that is where its range begins.
  if (shift.Empty() || ctrl) dc->SetSelectionAnchor(ARowIndex);
  const bool selected = dc->IsRowSelected(ARowIndex);
  if (ctrl && SupportsRecordSelectionToggling()) {
    // A Ctrl press on a selected row waits for the release, so a drag started by this press still
    // carries the row. With an editor open or on a double click it is toggled at once.
    if (selected && !FEditingController->IsEditing() && !IsDblClick())
      FPendingClickRow = ARowIndex;
    else
      dc->ChangeRowSelection(ARowIndex, !selected);
  } else if (shift == TShiftState{ssShift} || (shift == TShiftState{ssShift, ssCtrl} && SupportsAdditiveSelection())) {
    // Shift replaces the selection by the range; Ctrl+Shift adds the range to it, if the
    // controller supports that.
    DoRangeSelection(!shift.Contains(ssCtrl));
  } else if (selected) {
    // A plain press on a selected row must not reduce the selection yet, or several rows could not
    // be dragged. MultiSelectMouseUp does so on release.
    FPendingClickRow = ARowIndex;
  } else {
    DoNormalSelection();
  }
}

// Finishes what MultiSelectMouseDown put off. The keys are those held at the release: Ctrl toggles
// the row, anything else leaves it as the only selected one.
void TcxCustomGridTableController::MultiSelectMouseUp(int32_t ARowIndex, TShiftState AShift) {
  if (FPendingClickRow == -1 || FPendingClickRow != ARowIndex) return;
  if (SelectionShift(AShift) == TShiftState{ssCtrl})
    DataController()->ChangeRowSelection(ARowIndex, !DataController()->IsRowSelected(ARowIndex));
  else
    SelectFocusedRecordOnly();
}

// Tells which keys an open editor hands on to the grid through EditAfterKeyDown. Left and Right
// are handed on only when the editor is open all the time, since otherwise they would be lost for
// moving between cells.
bool TcxCustomGridTableController::IsKeyForController(uint16_t AKey, TShiftState AShift) {
  (void)AShift;
  switch (AKey) {
    case VK_TAB: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN: case VK_INSERT:
      return true;
    case VK_LEFT: case VK_RIGHT:
      return GridView()->OptionsBehavior()->AlwaysShowEditor();
    default:
      return false;
  }
}

// ---- incremental search --------------------------------------------------------------------------------------

TcxCustomGridTableItem* TcxCustomGridTableController::IncSearchingItem() {
  TcxCustomGridTableView* view = GridView();
  if (FIncSearchingItem) return FIncSearchingItem;
  if (view->OptionsSelection()->CellSelect()) return FFocusedItem;
  if (TcxCustomGridTableItem* item = view->OptionsBehavior()->IncSearchItem()) return item;
  return view->VisibleItemCount() ? view->VisibleItems(0) : nullptr;
}

bool TcxCustomGridTableController::IsIncSearching() { return DataController()->Search()->GetSearching(); }

void TcxCustomGridTableController::SetIncSearchingText(const String& AText) {
  TcxDataControllerSearch* search = DataController()->Search();
  if (AText == search->GetSearchText()) return;
  TcxCustomGridTableItem* item = IncSearchingItem();
  if (!item) return;
  // Deleting the last letter ends the search rather than looking for an empty text.
  if (AText.empty()) {
    CancelIncSearching();
    return;
  }
  // The item is stored before Locate runs, which may move the focused record; IncSearchingItem
  // gives this item from then on.
  FIncSearchingItem = item;
  search->Locate(item->Index(), AText);
}

// Called on each change of the focused item and when the search item is removed. The data
// controller is tested for null, and its search is cancelled only if one is running.
void TcxCustomGridTableController::CancelIncSearching() {
  FIncSearchingItem = nullptr;
  if (TcxCustomDataController* dc = DataController())
    if (dc->Search()->GetSearching()) dc->Search()->Cancel();
}

// Handles the keys that mean something else during a search. A key that was used is set to 0, so
// the normal key handling that follows ignores it; plain Up and Down are left to move the focus.
bool TcxCustomGridTableController::IncSearchKeyDown(uint16_t& AKey, TShiftState AShift) {
  TcxDataControllerSearch* search = DataController()->Search();
  switch (AKey) {
    case VK_BACK: {
      // One character off, never one byte: a text cut inside a character matches nothing and would stay.
      String text = search->GetSearchText();
      text.resize(Utf8PrevBoundary(text, text.size()));
      SetIncSearchingText(text);
      AKey = 0;
      return true;
    }
    case VK_ESCAPE:
      CancelIncSearching();
      AKey = 0;
      return true;
    case VK_UP:
    case VK_DOWN:
      if (IsOnly(AShift, ssCtrl)) {
        search->LocateNext(AKey == VK_DOWN);
        AKey = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// ---- the base controller's steps -------------------------------------------------------------------------------

void TcxCustomGridTableController::AfterPaint() {
  inherited::AfterPaint();
  // Carries out the check put off by DoFocusEnter. By now the cells have been painted, so the
  // editor can be placed over one.
  if (FEditCheckPending) CheckEdit();
}

void TcxCustomGridTableController::BeforeFocusLeave() {
  TcxCustomGridTableView* view = GridView();
  // A value that is refused makes HideEdit leave by Abort, so the record is not posted. While the
  // view is being destroyed nothing is stored at all.
  FEditingController->HideEdit(!view->IsDestroying());
  if (!view->IsDestroying() && DataController()->IsEditing()) DataController()->PostEditingData();
}

void TcxCustomGridTableController::DoEnter() {
  inherited::DoEnter();
  CheckEdit();
}

// Leaving the grid cancels an untouched new record if CancelOnExit is on; otherwise pending input
// goes to the data controller. This is done before the inherited exit.
void TcxCustomGridTableController::DoExit() {
  if (IsCancelOnExit())
    DataController()->Cancel();
  else
    DataController()->UpdateData();
  inherited::DoExit();
}

TObject* TcxCustomGridTableController::GetPatternObject(TObject* AObject) {
  if (auto* item = dynamic_cast<TcxCustomGridTableItem*>(AObject)) {
    auto* pattern = dynamic_cast<TcxCustomGridTableView*>(GridView()->PatternGridView());
    // Items are matched by ID, since the pattern view has item objects of its own. Without a
    // pattern view the item stands for itself.
    return pattern ? pattern->FindItemByID(item->ID()) : item;
  }
  return AObject;
}

// The question matters only when the site already has the focus and an editor is open. It may then
// take the focus if editors are not meant to stay open and the editor's value passes its
// validation.
bool TcxCustomGridTableController::CanFocusSite() {
  if (!GridView()->Site() || !GridView()->Site()->Focused()) return true;
  if (!FEditingController->IsEditing()) return true;
  return !GridView()->OptionsBehavior()->AlwaysShowEditor() && FEditingController->Edit() &&
         FEditingController->Edit()->DoValidateEdit(false);
}

void TcxCustomGridTableController::FocusLeave() {
  inherited::FocusLeave();
  UnselectFocusedRecordOnExit();
  if (TcxCustomGridRecord* record = FocusedRecord()) record->Invalidate();
  InvalidateEmptyRecordsArea();
}

void TcxCustomGridTableController::DoFocusEnter() {
  // The focus coming back from the grid's own editor is not an entry into the grid, so the steps
  // below are skipped.
  if (!FEditingController->CanGridTakeFocus()) return;
  inherited::DoFocusEnter();
  if (TcxCustomGridRecord* record = FocusedRecord()) record->Invalidate();
  InvalidateEmptyRecordsArea();
  // The editor is not opened here, in the middle of the focus change, but after the next paint;
  // see AfterPaint.
  FEditCheckPending = true;
}

void TcxCustomGridTableController::ControlFocusChanged() {
  inherited::ControlFocusChanged();
  InvalidateSelection();
  InvalidateEmptyRecordsArea();
}

void TcxCustomGridTableController::InvalidateEmptyRecordsArea() {
  auto* info = dynamic_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  // An empty records area may look different with and without focus, and no record is there to
  // repaint it. During a calculation its bounds are not ready to be used.
  if (info && !info->IsCalculating() && info->IsRecordsAreaEmpty()) GridView()->InvalidateRect(info->GetRecordsAreaBounds());
}

void TcxCustomGridTableController::CancelMouseOperations() {
  inherited::CancelMouseOperations();
  StopPullFocusing();
  // The release that may still come must not carry out the postponed selection click of a press
  // that was cancelled.
  ClearPendingSelectionClick();
}

bool TcxCustomGridTableController::HasFocusedChildControl() {
  return inherited::HasFocusedChildControl() || FEditingController->EditHasFocus();
}

void TcxCustomGridTableController::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // Handling a key may close this view. After each step that can do so the link is asked, and the
  // key is set to 0 so that callers do not work on with it.
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  if (IsIncSearching()) {
    IncSearchKeyDown(AKey, AShift);
    if (!link->GridView()) {
      AKey = 0;
      return;
    }
  }
  // Read after the search has had the key, so a record reached by Ctrl+Down in a search is not
  // taken for a move of the focus by the key.
  const int32_t previousRow = FocusedRecordIndex();
  const int32_t previousTop = FTopRecordIndex;
  // The inherited handling may set AKey to 0 when it uses the key, but the selection step still
  // needs to know which key moved the focus.
  const uint16_t key = AKey;
  inherited::KeyDown(AKey, AShift);
  if (!link->GridView()) {
    AKey = 0;
    return;
  }
  uint16_t processed = key;
  if (IsMultiSelectKey(key, AShift, FocusedRecordIndex() != previousRow)) MultiSelectKeyProcessed(processed, AShift);
  if (!link->GridView()) {
    AKey = 0;
    return;
  }
  // Painted at once, so that a held key shows its scrolling step by step instead of leaving the
  // repaints waiting behind the key messages.
  if (FTopRecordIndex != previousTop && GridView()->Site()) GridView()->Site()->Update();
}

void TcxCustomGridTableController::DoKeyDown(uint16_t& AKey, TShiftState AShift) {
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  // The focused record sees the key first, for instance to expand itself. If it sets the key to 0,
  // none of the cases below applies.
  if (TcxCustomGridRecord* record = FocusedRecord()) {
    record->KeyDown(AKey, AShift);
    if (!link->GridView()) {
      AKey = 0;
      return;
    }
  }
  TcxCustomGridTableView* view = GridView();
  const TShiftState shift = SelectionShift(AShift);
  const bool none = shift.Empty();
  const bool onlyShift = shift == TShiftState{ssShift};
  const bool onlyCtrl = shift == TShiftState{ssCtrl};
  switch (AKey) {
    case VK_TAB:
      // The key is used up even if there is no further cell, so Tab does not leave the grid at the
      // last one while this option is on.
      if ((none || onlyShift) && view->OptionsBehavior()->FocusCellOnTab()) {
        FocusNextCell(none);
        AKey = 0;
      }
      break;
    case VK_RETURN:
      if ((none || onlyShift) && view->OptionsBehavior()->GoToNextCellOnEnter()) {
        FocusNextCell(none);
        AKey = 0;
      }
      break;
    case VK_ESCAPE:
      if (DataController()->IsEditing()) {
        DataController()->Cancel();
        // The cancel is checked, as the data controller may still be editing afterwards. If it
        // worked, the focused row is selected again.
        if (!DataController()->IsEditing() && CanMultiSelect(false) && FocusedRecordIndex() != -1)
          DataController()->ChangeRowSelection(FocusedRecordIndex(), true);
      }
      break;
    case VK_PRIOR:
      // No selection is asked for here: the page keys count as selection keys in any case, and
      // KeyDown settles it through MultiSelectKeyProcessed, where Shift and Ctrl are taken into
      // account.
      FocusPrevPage(false);
      break;
    case VK_NEXT:
      FocusNextPage(false);
      break;
    case VK_INSERT:
      // Plain Insert makes a record if the options allow it. Ctrl+Insert copies, but not with an
      // editor open, where the copy belongs to the editor's text.
      if (none && CanInsert(true))
        CreateNewRecord(false);
      else if (onlyCtrl && !FEditingController->IsEditing())
        view->CopyToClipboard(false);
      break;
    case VK_DELETE:
      if ((none || onlyCtrl) && CanDelete(true)) {
        DeleteSelection();
        AKey = 0;
      }
      break;
    case 'A':
      if (onlyCtrl) SelectAll();
      break;
    case 'C':
      if (onlyCtrl && !FEditingController->IsEditing()) view->CopyToClipboard(false);
      break;
    default:
      break;
  }
  if (!link->GridView()) AKey = 0;
}

void TcxCustomGridTableController::KeyPress(char32_t& AKey) {
  // This is the character of the Ctrl+Space that toggled the selection; it is swallowed once.
  if (FCtrlSpaceHandled) {
    FCtrlSpaceHandled = false;
    AKey = 0;
    return;
  }
  // Control characters other than backspace do not take part in a search. Backspace is only
  // swallowed here, since IncSearchKeyDown has already shortened the text on the key press.
  if (AKey == 8 || AKey > 31) {
    TcxCustomGridTableItem* item = IncSearchingItem();
    if (item && item->CanIncSearch() && !DataController()->IsEditing()) {
      if (AKey != 8) {
        String text = DataController()->Search()->GetSearchText();
        Utf8Append(text, AKey);
        SetIncSearchingText(text);
      }
      AKey = 0;
    }
  }
  if (AKey == 0) return;
  if (TcxCustomGridRecord* record = FocusedRecord()) {
    // The key that expanded the record also sends its character. The flag lets that one character
    // go unused, and is reset for the next.
    if (record->ExpandKeyHandled())
      record->SetExpandKeyHandled(false);
    else
      record->KeyPress(AKey);
  }
}

void TcxCustomGridTableController::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // A second press within the double-click time is no request to open the editor.
  FEditingController->StopEditShowingTimer();
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::MouseDown(AButton, AShift, X, Y);
  if (!link->GridView()) return;
  // The point is looked up after the inherited handling, which may have scrolled the view or
  // changed its layout.
  TcxCustomGridHitTest* hit = GridView()->ViewInfo()->GetHitTest(POINT{X, Y});
  auto* recordHit = dynamic_cast<TcxGridRecordHitTest*>(hit);
  // A press inside a detail view is that view's business, even though it lies within this view's
  // area.
  if (!recordHit || recordHit->GridView() != GridView()) return;
  // What the hit test says is read now: the shared hit test objects change with the next query.
  const bool onIndicator = recordHit->GetHitTestCode() == htRowIndicator;
  bool onSelectedCell = false;
  if (auto* cellHit = dynamic_cast<TcxGridRecordCellHitTest*>(recordHit))
    if (auto* item = dynamic_cast<TcxCustomGridTableItem*>(cellHit->Item()))
      onSelectedCell = recordHit->GridRecord() && recordHit->GridRecord()->GetSelected() &&
                       GridView()->IsCellSelectable(recordHit->GridRecord(), item, false, nullptr);
  RecordMouseDown(recordHit->GridRecord() ? recordHit->GridRecord()->Index() : -1, AButton, AShift, onIndicator,
                  onSelectedCell);
  if (!link->GridView()) return;
  // Only a plain left press with the mouse captured by the site, and not when the press may start a drag.
  if (AButton == mbLeft && AShift == TShiftState{ssLeft} && SupportsPullFocusing() && GridView()->DragMode() == dmManual &&
      Site() && Site()->HandleAllocated() && GetCapture() == Site()->Handle())
    StartPullFocusing(POINT{X, Y});
}

void TcxCustomGridTableController::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  inherited::MouseMove(AShift, X, Y);
  if (!FPullFocusing) return;
  const POINT p{X, Y};
  // A mouse message without any movement must not refocus the record; repainting or scrolling
  // under a resting mouse can bring one.
  if (p.x == FPullFocusingPoint.x && p.y == FPullFocusingPoint.y) return;
  FPullFocusingPoint = p;
  auto* recordHit = dynamic_cast<TcxGridRecordHitTest*>(GridView()->ViewInfo()->GetHitTest(p));
  if (recordHit && recordHit->GridView() == GridView() && recordHit->GridRecord()) {
    // Back over a record, the timed scrolling stops and the focus follows the mouse directly.
    // Outside the records the direction decides whether scrolling starts.
    SetPullFocusingScrollingDirection(0);
    DoPullFocusing(recordHit);
  } else {
    SetPullFocusingScrollingDirection(GetPullFocusingScrollingDirection(p));
  }
}

// ---- pull focusing -------------------------------------------------------------------------------------------------

bool TcxCustomGridTableController::SupportsPullFocusing() { return GridView()->OptionsBehavior()->PullFocusing(); }

void TcxCustomGridTableController::StartPullFocusing(POINT P) {
  FPullFocusing = true;
  FPullFocusingPoint = P;
  // The impossible row -1 makes the first record the mouse reaches count as new, so DoPullFocusing
  // extends the selection to it.
  FPullFocusingLastRecord = -1;
  FPullFocusingLastItem = nullptr;
}

void TcxCustomGridTableController::StopPullFocusing() {
  FPullFocusing = false;
  SetPullFocusingScrollingDirection(0);
}

// Focuses the record and the item under the mouse and stretches the selection from the anchor to
// them. Either focus step can run events that close the view, hence the link tests.
void TcxCustomGridTableController::DoPullFocusing(TcxGridRecordHitTest* AHitTest) {
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  SetFocusedRecordIndex(AHitTest->GridRecord()->Index());
  if (!link->GridView()) return;
  if (auto* cellHit = dynamic_cast<TcxGridRecordCellHitTest*>(AHitTest))
    if (auto* item = dynamic_cast<TcxCustomGridTableItem*>(cellHit->Item())) SetFocusedItem(item);
  if (!link->GridView()) return;
  // The range is built again only if the row or the item has changed, not for each small move
  // inside one cell.
  if (CanMultiSelect(false) && (FocusedRecordIndex() != FPullFocusingLastRecord || FFocusedItem != FPullFocusingLastItem))
    DoRangeSelection(true);
  FPullFocusingLastRecord = FocusedRecordIndex();
  FPullFocusingLastItem = FFocusedItem;
  if (Site()) Site()->Update();
}

RECT TcxCustomGridTableController::GetRecordsAreaBounds() { return GridView()->ViewInfo()->ClientBounds(); }

// 3 stands for up and 4 for down, as the scrolling methods read them. The bottom edge is already
// outside, and a mouse beside the records within their height gives 0.
int32_t TcxCustomGridTableController::GetPullFocusingScrollingDirection(POINT P) {
  const RECT area = GetRecordsAreaBounds();
  if (P.y < area.top) return 3;
  if (P.y >= area.bottom) return 4;
  return 0;
}

void TcxCustomGridTableController::SetPullFocusingScrollingDirection(int32_t ADirection) {
  // An unchanged direction keeps the running timer. Starting it anew on each mouse move would put
  // off its tick for as long as the mouse is moving.
  if (FPullFocusingScrollingDirection == ADirection) return;
  FPullFocusingScrollingDirection = ADirection;
  FreeAndNil(FPullFocusingScrollingTimer);
  if (ADirection == 0) return;
  FPullFocusingScrollingTimer = NewControllerTimer(
      kPullFocusingScrollingInterval, TNotifyEvent(this, &TcxCustomGridTableController::PullFocusingScrollingTimerTick));
}

void TcxCustomGridTableController::PullFocusingScrollingTimerTick(TObject*) {
  DoPullFocusingScrolling(FPullFocusingScrollingDirection);
}

void TcxCustomGridTableController::DoPullFocusingScrolling(int32_t ADirection) {
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  // The focus move itself shifts a grid-mode window; the top record must not shift it a second time.
  FPullFocusingScrolling = true;
  ScopeExit unlink([&] {
    // The controller goes with its view, so its field may be written only while the view is still
    // there.
    if (link->GridView()) FPullFocusingScrolling = false;
    TcxCustomGridView::RemoveListenerLink(link);
  });
  const int32_t count = GridView()->ViewData()->RecordCount();
  if (count == 0) return;
  const bool forward = ADirection == 4;
  // From the edge of what shows, one record further in the direction of the mouse.
  const int32_t edge = forward ? std::min(count - 1, FTopRecordIndex + std::max(1, GetPageRecordCount(FTopRecordIndex, true)) - 1)
                               : FTopRecordIndex;
  SetFocusedRecordIndex(edge);
  if (!link->GridView()) return;
  FocusNextRecord(FocusedRecordIndex(), forward, false, false);
  if (!link->GridView()) return;
  MakeRecordVisible(FocusedRecord());
  if (CanMultiSelect(false)) DoRangeSelection(true);
}

// ---- scrolling while something is dragged -------------------------------------------------------------------

void TcxCustomGridTableController::SetDragScrollDirection(int32_t Value) {
  // Unlike the other two scroll directions, this one frees and makes the timer on each call, even
  // if the direction is the same.
  FreeAndNil(FDragScrollTimer);
  FDragScrollDirection = Value;
  if (Value == 0) return;
  FDragScrollTimer =
      NewControllerTimer(GetScrollDataTimeInterval(), TNotifyEvent(this, &TcxCustomGridTableController::DragScrollTimerTick));
}

void TcxCustomGridTableController::DragScrollTimerTick(TObject*) {
  if (!CanScrollData(FDragScrollDirection)) return;
  auto* dragObject = IsDragAndDropInProgress() ? dynamic_cast<TcxCustomGridTableDragAndDropObject*>(GetDragAndDropObject())
                                               : nullptr;
  // The drag object is told before and after the scroll so that it can take its drawing off and
  // put it back. The site is painted in between, so AfterScrolling finds the scrolled picture on
  // the screen.
  if (dragObject) dragObject->BeforeScrolling();
  ScrollData(FDragScrollDirection);
  if (!dragObject) return;
  TcxGridSite* site = Site();
  if (!site) return;
  site->Update();
  dragObject->AfterScrolling();
  // The data moved under a resting mouse: the drop position is found again where the cursor is.
  POINT p{};
  GetCursorPos(&p);
  p = site->ScreenToClient(p);
  site->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

TcxCustomGridRecord* TcxCustomGridTableController::RecordAt(POINT P) {
  TcxCustomGridViewInfo* info = GridView()->ViewInfo();
  auto* hit = info ? dynamic_cast<TcxGridRecordHitTest*>(info->GetHitTest(P)) : nullptr;
  // A record of a detail view lying at the point is not this view's record, so the result is null.
  return hit && hit->GridView() == GridView() ? hit->GridRecord() : nullptr;
}

int32_t TcxCustomGridTableController::GetDragScrollDirection(POINT P) {
  TcxCustomGridRecord* record = RecordAt(P);
  if (!record) return 0;
  const int32_t index = record->Index();
  // The first shown row scrolls up and the last row of the page scrolls down: with top 10 and a
  // page of 20 these are rows 10 and 29. If only one row fits, it counts as the first.
  if (index == FTopRecordIndex) return 3;
  const int32_t page = std::max(1, GetPageRecordCount(FTopRecordIndex, true));
  if (index >= FTopRecordIndex + page - 1) return 4;
  return 0;
}

void TcxCustomGridTableController::SetDragOverScrollDirection(int32_t ADirection) {
  if (FDragOverScrollDirection == ADirection) return;
  FDragOverScrollDirection = ADirection;
  FreeAndNil(FDragOverScrollTimer);
  if (ADirection == 0) return;
  FDragOverScrollTimer =
      NewControllerTimer(GetDragScrollInterval(), TNotifyEvent(this, &TcxCustomGridTableController::DragOverScrollTimerTick));
}

// Up and down move the top record by one, with CheckTopRecordIndex holding it at the end of the
// data. Other directions go through the general ScrollData.
void TcxCustomGridTableController::DragOverScrollTimerTick(TObject*) {
  const int32_t direction = FDragOverScrollDirection;
  if (direction == 3) {
    if (FTopRecordIndex > 0) SetTopRecordIndex(FTopRecordIndex - 1);
  } else if (direction == 4) {
    SetTopRecordIndex(FTopRecordIndex + 1);
  } else if (CanScrollData(direction)) {
    ScrollData(direction);
  }
}

void TcxCustomGridTableController::DragOver(TObject* ASource, int32_t X, int32_t Y, TDragState AState, bool& AAccept) {
  inherited::DragOver(ASource, X, Y, AState, AAccept);
  TcxCustomGridTableOptionsBehavior* options = GridView()->OptionsBehavior();
  const POINT p{X, Y};
  const bool leaving = AState == dsDragLeave;
  // Leaving the view passes 0, which stops the scrolling. For the same reason the record is null
  // below, and that takes the highlight off.
  SetDragOverScrollDirection(!leaving && options->DragScrolling() ? GetDragScrollDirection(p) : 0);
  CheckDragOpen(p, leaving);
  TcxCustomGridRecord* record = leaving ? nullptr : RecordAt(p);
  if (options->DragHighlighting()) SetDragHighlightedRecord(record);
  if (record && options->DragFocusing() == dfDragOver) SetFocusedRecordIndex(record->Index());
}

void TcxCustomGridTableController::DragDrop(TObject* ASource, int32_t X, int32_t Y) {
  inherited::DragDrop(ASource, X, Y);
  if (GridView()->OptionsBehavior()->DragFocusing() != dfDragDrop) return;
  if (TcxCustomGridRecord* record = RecordAt(POINT{X, Y})) SetFocusedRecordIndex(record->Index());
}

void TcxCustomGridTableController::EndDrag(TObject* ATarget, int32_t X, int32_t Y) {
  // The drag may end outside the view without another DragOver, so highlight, scroll timer and the
  // wait for opening are ended here as well.
  SetDragHighlightedRecord(nullptr);
  SetDragOverScrollDirection(0);
  if (TcxCustomGrid* grid = GridView()->Control()) grid->Controller()->StopDragOpen();
  inherited::EndDrag(ATarget, X, Y);
}

TcxCustomGridDragOpenInfo* TcxCustomGridTableController::GetDragOpenInfo(TcxCustomGridHitTest* AHitTest) {
  // Only the expand button reacts to resting over it during a drag. The new info is handed to the
  // caller.
  if (AHitTest && AHitTest->GetHitTestCode() == htExpandButton)
    if (auto* hit = dynamic_cast<TcxGridRecordHitTest*>(AHitTest); hit && hit->GridRecord())
      return New<TcxGridDragOpenInfoExpand>(hit->GridRecord());
  return nullptr;
}

void TcxCustomGridTableController::CheckDragOpen(POINT P, bool ALeaving) {
  TcxCustomGrid* grid = GridView()->Control();
  if (!grid || !GridView()->OptionsBehavior()->DragOpening()) return;
  TcxCustomGridHitTest* hit = ALeaving || !ViewInfo() ? nullptr : ViewInfo()->GetHitTest(P);
  if (hit && !CanHandleHitTest(hit)) hit = nullptr;
  // Null is passed on as well when the mouse leaves or is over nothing that opens, so the grid's
  // controller learns that the former place no longer counts.
  grid->Controller()->StartDragOpen(hit ? GetDragOpenInfo(hit) : nullptr);
}

// No record stays in editing while it is dragged: changes are posted, and an edit without changes
// is given up.
void TcxCustomGridTableController::BeforeStartDrag() {
  inherited::BeforeStartDrag();
  TcxCustomDataController* dc = DataController();
  if (!dc->IsEditing()) return;
  if (dc->GetEditState() & dceModified)
    dc->Post();
  else
    dc->Cancel();
}

bool TcxCustomGridTableController::CanBeginDrag(int32_t X, int32_t Y) {
  if (!inherited::CanBeginDrag(X, Y) || !ViewInfo()) return false;
  return dynamic_cast<TcxGridRecordHitTest*>(ViewInfo()->GetHitTest(POINT{X, Y})) != nullptr;
}

String TcxCustomGridTableController::GetDragDropText(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem) {
  if (!GridView()->OptionsBehavior()->DragDropText()) return String();
  return GridView()->DoGetDragDropText(ARecord, AItem);
}

void TcxCustomGridTableController::GetDragDropTextViewParams(TcxViewParamsRec& AParams) {
  GridView()->Styles()->GetContentParams(FocusedRecord(), FFocusedItem, AParams);
}

void TcxCustomGridTableController::StartDrag(TDragObject*& ADragObject) {
  inherited::StartDrag(ADragObject);
  // With fewer than two selected rows the cursor for a single record is shown.
  if (TcxGridSite* site = Site())
    site->SetDragCursor(DataController()->GetSelectedCount() < 2 ? crcxDrag : crcxMultiDrag);
  // The text is fetched once, at the start; the size and the drawing of the drag image both use
  // this copy. With DragDropText off it is empty, and no image is made.
  FDragDropText = GetDragDropText(FocusedRecord(), FFocusedItem);
}

namespace {

constexpr int32_t kDragTextFrameIndent = 25;  // room for the cursor left of the text's frame
// Counted from the outer edge of the frame, whose three lines therefore leave two pixels clear
// beside the text.
constexpr int32_t kDragTextPadding = 5;

}  // namespace

void TcxCustomGridTableController::GetDragImagesSize(SIZE& ASize) {
  ASize = SIZE{0, 0};
  TcxGridSite* site = Site();
  if (FDragDropText.empty() || !site) return;
  TcxViewParamsRec params;
  GetDragDropTextViewParams(params);
  // Measured on a scratch bitmap, so the site's own canvas keeps its font.
  TBitmap* scratch = new TBitmap();
  ScopeExit freeScratch([&] { delete scratch; });
  TCanvas* canvas = scratch->Canvas();
  // The styles need not name a font; the site's own then applies.
  canvas->Font()->Assign(params.Font ? params.Font : site->Font());
  // The image is 25 + 2 * 5 = 35 pixels wider and 10 pixels higher than the text, matching the
  // places DrawDragImage uses.
  ASize = SIZE{canvas->TextWidth(FDragDropText) + kDragTextFrameIndent + 2 * kDragTextPadding,
               canvas->TextHeight(FDragDropText) + 2 * kDragTextPadding};
}

void TcxCustomGridTableController::DrawDragImage(TcxCanvas* ACanvas, const RECT& R) {
  if (FDragDropText.empty()) return;
  TcxViewParamsRec params;
  GetDragDropTextViewParams(params);
  ACanvas->SetBrushColor(params.Color);
  ACanvas->FillRect(R);
  RECT frame{R.left + kDragTextFrameIndent, R.top, R.right, R.bottom};
  // Three one-pixel frames, each one pixel further in, make a border three pixels thick.
  for (int32_t i = 0; i < 3; ++i) {
    ACanvas->FrameRect(frame, params.TextColor);
    InflateRect(&frame, -1, -1);
  }
  if (params.Font) ACanvas->Font()->Assign(params.Font);
  ACanvas->Font()->SetColor(params.TextColor);
  // A clear brush keeps the text from painting a background over the filled area; the solid brush
  // is put back for whatever is drawn next.
  ACanvas->Brush()->SetStyle(bsClear);
  const RECT text{R.left + kDragTextFrameIndent + kDragTextPadding, R.top + kDragTextPadding, R.right, R.bottom};
  ACanvas->DrawText(FDragDropText, text, tfAlignLeft | tfSingleLine);
  ACanvas->Brush()->SetStyle(bsSolid);
}

void TcxCustomGridTableController::BeforeDragAndDrop() {
  // The value is stored before the drag begins. If it is refused, Abort leaves here and the
  // inherited step does not start.
  if (FEditingController->IsEditing()) FEditingController->HideEdit(true);
  inherited::BeforeDragAndDrop();
}

void TcxCustomGridTableController::DragAndDropEnd(bool AAccepted) {
  SetDragScrollDirection(0);
  inherited::DragAndDropEnd(AAccepted);
  // Comes last, when the drag is over: BeforeDragAndDrop closed the editor, and a grid that keeps
  // its editor open gets it back.
  CheckEdit();
}

// ---- grid mode ---------------------------------------------------------------------------------------------------

void TcxCustomGridTableController::StartGridModeBufferCountUpdating() {
  // Several requests before the tick are served by the one timer already running.
  if (FGridModeBufferCountUpdatingTimer) return;
  FGridModeBufferCountUpdatingTimer =
      NewControllerTimer(1, TNotifyEvent(this, &TcxCustomGridTableController::GridModeBufferCountUpdatingTimerTick));
}

void TcxCustomGridTableController::GridModeBufferCountUpdatingTimerTick(TObject*) {
  TcxCustomGridViewInfo* info = GridView()->ViewInfo();
  // The timer is kept in this case, so the check is tried again at the next tick, once the
  // calculation is over.
  if (!info || info->IsCalculating()) return;
  // Freed before the check runs, so that a new request made during the check can start a timer of
  // its own.
  FreeAndNil(FGridModeBufferCountUpdatingTimer);
  if (auto* dataInfo = dynamic_cast<IcxGridDataControllerInfo*>(DataController())) dataInfo->CheckGridModeBufferCount();
}

void TcxCustomGridTableController::RecordMouseDown(int32_t ARowIndex, TMouseButton AButton, TShiftState AShift,
                                                   bool AOnIndicator, bool AOnSelectedCell) {
  if (ARowIndex == -1) return;
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  // A press with another button on a row already selected leaves the focus and the selection
  // alone, so a menu can act on the selected rows.
  if (AButton == mbLeft || !DataController()->IsRowSelected(ARowIndex)) SetFocusedRecordIndex(ARowIndex);
  if (!link->GridView()) return;
  if (!IsMultiSelectMouseClick(ARowIndex, AButton, AOnSelectedCell)) return;
  // Holds only while the selection is being worked out for this press, and is taken back even if
  // that step throws.
  FSelectingByIndicator = AOnIndicator;
  ScopeExit reset([&] {
    if (link->GridView()) FSelectingByIndicator = false;
  });
  MultiSelectMouseDown(ARowIndex, AShift);
}

void TcxCustomGridTableController::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  inherited::MouseUp(AButton, AShift, X, Y);
  if (!link->GridView()) return;
  StopPullFocusing();
  // The postponed click is carried out before it is cleared, and then cleared whatever the button
  // was, so it cannot act on a later release.
  if (AButton == mbLeft && FPendingClickRow != -1) MultiSelectMouseUp(FPendingClickRow, AShift);
  ClearPendingSelectionClick();
}

// ---- TcxGridEditingController ------------------------------------------------------------------------------------

TcxGridEditingController::TcxGridEditingController(TcxCustomGridTableController* AController) : FController(AController) {
  FEditList = New<TcxInplaceEditList>();
}

// The timer and the editor's handlers point at this object and are removed first. The editor came
// from FEditList, so it is unbound before the list goes.
TcxGridEditingController::~TcxGridEditingController() {
  StopEditShowingTimer();
  UnbindEdit();
  FreeObject(FEditList);
}

bool TcxGridEditingController::EditHasFocus() const { return FEdit && FEdit->Focused(); }

TcxCustomEditProperties* TcxGridEditingController::GetEditingProperties() {
  if (!FEditingItem) return nullptr;
  // The properties can differ from record to record, so they are asked for the focused record each
  // time.
  return FEditingItem->GetPropertiesForRecord(GridView()->GetFocusedRecord());
}

// Drops the editor without validating, storing the value or moving the focus; HideEdit is the way
// that does these things.
void TcxGridEditingController::ForgetEditingItem() {
  UnbindEdit();
  FEditingItem = nullptr;
}

// Undoes InitEdit: the editor's events are emptied, the properties get back their own handlers
// saved there, and the editor leaves the site. Calling it without an editor does nothing.
void TcxGridEditingController::UnbindEdit() {
  if (!FEdit) return;
  FEdit->OnAfterKeyDown = TKeyEvent();
  FEdit->OnEditing = TcxEditEditingEvent();
  FEdit->OnPostEditValue = TNotifyEvent();
  FEdit->OnExit = TNotifyEvent();
  FEdit->OnKeyDown = TKeyEvent();
  FEdit->OnKeyPress = TKeyPressEvent();
  FEdit->OnKeyUp = TKeyEvent();
  FEdit->OnFocusChanged = TNotifyEvent();
  if (TcxCustomEditProperties* properties = FEdit->Properties()) {
    // The properties may belong to the item and serve other editors, so their handlers are put
    // back, not just cleared. Left in place, they would go on calling this controller.
    properties->OnChange = FSavedOnChange;
    properties->OnEditValueChanged = FSavedOnEditValueChanged;
  }
  FSavedOnChange = TNotifyEvent();
  FSavedOnEditValueChanged = TNotifyEvent();
  if (!FEdit->IsDestroying() && FEdit->Parent()) FEdit->SetParent(nullptr);
  FEdit = nullptr;
  FEditProperties = nullptr;
}

void TcxGridEditingController::SetEditingItem(TcxCustomGridTableItem* AItem) {
  // Focusing the item and closing the old editor can lead back here; the inner call is ignored
  // while the outer one is under way.
  if (AItem == FEditingItem || FSettingEditingItem) return;
  FSettingEditingItem = true;
  ScopeExit done([this] { FSettingEditingItem = false; });
  if (AItem) {
    if (!AItem->CanEdit() || !GridView()->DoEditing(AItem)) return;
    AItem->MakeFocused();
    // The focus may have been refused or moved elsewhere by an event, and only the focused item
    // may be edited.
    if (FController->FocusedItem() != AItem) return;
  }
  HideEdit(false);
  FEditingItem = AItem;
  if (!AItem) return;
  try {
    // When PrepareEdit is the caller, it fetches the editor itself and only needs the item set.
    // Otherwise ShowEdit does the rest, and the item is given up again if no editor came of it.
    if (!FPreparing) {
      ShowEdit(AItem);
      if (!FEdit) FEditingItem = nullptr;
    }
  } catch (...) {
    FEditingItem = nullptr;
    throw;
  }
}

// Makes the editor ready for the item and returns whether the caller should activate it. A first
// call fetches and binds an editor; with the editor already open it only decides on a new
// activation.
bool TcxGridEditingController::PrepareEdit(TcxCustomGridTableItem* AItem, bool AOnMouseEvent) {
  FController->CancelEditCheck();
  if (FPreparing || FHiding || !AItem) return false;
  // FSettingEditingItem is part of the test because SetEditingItem stores the item before it calls
  // ShowEdit: the item already matches, but its editor is still to be fetched.
  if (FEditingItem != AItem || FSettingEditingItem || !FEdit) {
    FPreparing = true;
    ScopeExit done([this] { FPreparing = false; });
    // An editor opens only in a grid that holds the input focus.
    TcxGridSite* site = GridView()->Site();
    if (!site || !site->HandleAllocated() || GetFocus() != site->Handle()) return false;
    if (FEditingItem != AItem) {
      // The guard is lifted for this call, as SetEditingItem would otherwise return at once when
      // an outer call is still running.
      FSettingEditingItem = false;
      SetEditingItem(AItem);
    }
    if (FEditingItem != AItem) return false;
    // A cell cut by the view's edges is not edited: it is scrolled into view first.
    if (AItem->IsFocusedCellPartlyVisible()) {
      FEditingItem = nullptr;
      return false;
    }
    try {
      FEdit = FEditList->GetEdit(GetEditingProperties());
    } catch (...) {
      FEditingItem = nullptr;
      throw;
    }
    if (!FEdit) {
      FEditingItem = nullptr;
      return false;
    }
    InitEdit();
    return true;
  }
  // After a failed exit the editor keeps the focus: a click does not start editing it anew until a leave
  // succeeds.
  if (AOnMouseEvent && FErrorOnExit) return false;
  // An open editor is activated again by a click, so the caret can be placed, but from the
  // keyboard only if it does not have the focus yet.
  return FEdit && (AOnMouseEvent || !FEdit->Focused());
}

void TcxGridEditingController::PlaceEdit() {
  if (!FEdit || !FEditingItem) return;
  // An empty rectangle means that the cell is not on the screen at present.
  const RECT r = FController->GetEditBounds(FEditingItem);
  if (r.right > r.left && r.bottom > r.top) {
    FEdit->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The editor looks as the cell under it: its font and colours (a column's own content style too).
    if (TcxGridTableDataCellViewInfo* cell = FEditingItem->GetFocusedCellViewInfo())
      if (TcxCustomEditStyle* style = cell->GetEditStyle()) FEdit->TcxContainer::SetStyle(style);
  } else
    // Its cell went out of view: the editor waits far to the right, keeping its value and the focus.
    FEdit->SetBounds(kEditParkedLeft, FEdit->Top(), FEdit->Width(), FEdit->Height());
}

void TcxGridEditingController::InitEdit() {
  TcxCustomEditProperties* properties = FEdit->Properties();
  FEditProperties = properties;
  // The handlers are saved before they are replaced below. EditChanged and EditValueChanged go on
  // calling them, and UnbindEdit puts them back.
  FSavedOnChange = properties->OnChange;
  FSavedOnEditValueChanged = properties->OnEditValueChanged;
  if (TcxGridSite* site = GridView()->Site()) FEdit->SetParent(site);
  PlaceEdit();
  // The value is filled in before the handlers are attached, so loading it does not look like a
  // change made by the user.
  UpdateEditValue();
  FEdit->OnAfterKeyDown = TKeyEvent(this, &TcxGridEditingController::EditAfterKeyDown);
  FEdit->OnEditing = TcxEditEditingEvent(this, &TcxGridEditingController::EditEditing);
  FEdit->OnPostEditValue = TNotifyEvent(this, &TcxGridEditingController::EditPostEditValue);
  properties->OnChange = TNotifyEvent(this, &TcxGridEditingController::EditChanged);
  properties->OnEditValueChanged = TNotifyEvent(this, &TcxGridEditingController::EditValueChanged);
  FEdit->OnExit = TNotifyEvent(this, &TcxGridEditingController::EditExit);
  FEdit->OnKeyDown = TKeyEvent(this, &TcxGridEditingController::EditKeyDown);
  FEdit->OnKeyPress = TKeyPressEvent(this, &TcxGridEditingController::EditKeyPress);
  FEdit->OnKeyUp = TKeyEvent(this, &TcxGridEditingController::EditKeyUp);
  FEdit->OnFocusChanged = TNotifyEvent(this, &TcxGridEditingController::EditFocusChanged);
  // Raised last, so that the handler finds the editor placed, filled and bound, and its own
  // settings are not overwritten.
  GridView()->DoInitEdit(FEditingItem, FEdit);
}

template <class F>
void TcxGridEditingController::ActivateWithItemData(F AActivate) {
  // The editor fills the item's edit data on the first activation; the item keeps it for the next ones.
  TcxCustomGridTableItem* item = FEditingItem;
  // Activating runs events that may remove the item, so it is checked through this link before the
  // data is handed over.
  TObjectLink<TcxCustomGridTableItem> itemAlive(item);
  TcxCustomEditData* kept = item->EditDataFor(FEdit);
  TcxCustomEditData* data = kept;
  // If the item is still there it takes the data. If it has gone, data newly made by the editor is
  // freed here; the kept data was the item's and is left alone. This also applies if the
  // activation throws.
  ScopeExit keep([&] {
    if (itemAlive)
      item->SetEditData(data);
    else if (data != kept && data)
      data->Free();
  });
  AActivate(FEdit, data);
}

void TcxGridEditingController::ShowEdit(TcxCustomGridTableItem* AItem) {
  // Without an item given, the focused one is meant. ShowEditByKey and ShowEditByMouse follow the
  // same steps and differ only in how the editor is activated.
  if (!AItem) AItem = FController->FocusedItem();
  if (!PrepareEdit(AItem, false)) return;
  ActivateWithItemData([&](TcxCustomEdit* edit, TcxCustomEditData*& AData) { edit->Activate(AData); });
}

void TcxGridEditingController::ShowEditByKey(TcxCustomGridTableItem* AItem, char32_t AKey) {
  if (!AItem) AItem = FController->FocusedItem();
  if (!PrepareEdit(AItem, false)) return;
  ActivateWithItemData([&](TcxCustomEdit* edit, TcxCustomEditData*& AData) { edit->ActivateByKey(AKey, AData); });
}

void TcxGridEditingController::ShowEditByMouse(TcxCustomGridTableItem* AItem, TShiftState AShift, int32_t X, int32_t Y) {
  if (!AItem) AItem = FController->FocusedItem();
  if (!PrepareEdit(AItem, true)) return;
  ActivateWithItemData([&](TcxCustomEdit* edit, TcxCustomEditData*& AData) { edit->ActivateByMouse(AShift, X, Y, AData); });
}

// Opens the editor one double-click time after the click, so a second press can still prevent it:
// MouseDown stops the timer first. A new start replaces a wait already running.
void TcxGridEditingController::StartEditShowingTimer(TcxCustomGridTableItem* AItem) {
  StopEditShowingTimer();
  FEditShowingItem = AItem;
  FEditShowingTimer = NewControllerTimer(static_cast<int32_t>(GetDoubleClickTime()),
                                         TNotifyEvent(this, &TcxGridEditingController::EditShowingTimerTick));
}

void TcxGridEditingController::StopEditShowingTimer() {
  FreeAndNil(FEditShowingTimer);
  FEditShowingItem = nullptr;
}

void TcxGridEditingController::EditShowingTimerTick(TObject*) {
  // Copied first, as stopping the timer also clears the field.
  TcxCustomGridTableItem* item = FEditShowingItem;
  StopEditShowingTimer();
  if (item) item->SetEditing(true);
}

void TcxGridEditingController::ItemRemoved(TcxCustomGridTableItem* AItem) {
  // The tick would otherwise call an item that no longer exists.
  if (FEditShowingItem == AItem) StopEditShowingTimer();
}

// Closes the editor, with AAccept storing its value first. The order matters: validate, store,
// forget the item, move the focus, unbind.
void TcxGridEditingController::HideEdit(bool AAccept) {
  StopEditShowingTimer();
  if (!FEditingItem || FHiding) return;
  FHiding = true;
  ScopeExit done([this] { FHiding = false; });
  if (AAccept && FEdit) {
    // Abort leaves with the item and the editor still in place, so the user can correct the value.
    // FHiding is reset on the way out.
    if (!FEdit->DoValidateEdit(true)) Abort();
    UpdateValue();
    if (TcxCustomDataController* dc = GridView()->DataController()) dc->UpdateData();
    // The editor may have worked on other properties than the item's own, for example on ones
    // chosen for the record; what it gathered in them is carried over.
    if (FEditingItem->Properties() && FEdit->ActiveProperties() != FEditingItem->Properties())
      FEdit->ActiveProperties()->CopyExtraDataTo(FEditingItem->Properties());
  }
  TcxCustomGridTableView* view = GridView();
  const bool hadFocus = FEdit && FEdit->Focused();
  // Cleared before the focus moves: taking the focus from the editor raises its exit event, and
  // EditExit then finds nothing left to close.
  FEditingItem = nullptr;
  if (hadFocus) {
    FEdit->SetModified(false);
    // The site takes the focus back itself: the editor's losing it is no focus change of the grid's.
    FEdit->OnFocusChanged = TNotifyEvent();
    if (!view->IsDestroying() && view->Site() && view->Site()->CanFocus()) view->Site()->SetFocus();
  } else if (TcxCustomGridRecord* record = view->GetFocusedRecord()) {
    // When the editor had the focus, the site's focus change leads to the repaint; without it the
    // cell must be repainted here.
    record->Invalidate();
  }
  UnbindEdit();
  FErrorOnExit = false;
}

// Used when an editor is open and the focused record may have changed: a record without cells
// closes it without storing, any other gets an editor for the focused item.
void TcxGridEditingController::CheckEdit() {
  if (!FEditingItem) return;
  TcxCustomGridRecord* record = GridView()->GetFocusedRecord();
  if (!record || !record->GetHasCells())
    HideEdit(false);
  else
    ShowEdit(FController->FocusedItem());
}

void TcxGridEditingController::UpdateEditValue() {
  // The editor's text is not overwritten while it is closing, posting or just starting an edit;
  // the value read from the data at that moment would replace what the user typed.
  if (!FEditingItem || !FEdit || FHiding || FInitiatingEditing || FEdit->IsPosting()) return;
  // Loading a value from the data is no change by the user, so the change events are held back
  // meanwhile.
  FEdit->LockChangeEvents(true);
  ScopeExit unlock([this] { FEdit->LockChangeEvents(false, false); });
  Variant value;
  FEditingItem->GetEditValue(value);
  FEdit->SetEditValue(value);
  FEdit->SelectAll();
}

void TcxGridEditingController::UpdateValue() {
  // An editor that has not been touched writes nothing, so merely passing through a cell does not
  // mark the record as modified.
  if (!FEditingItem || !FEdit || !FEdit->ModifiedAfterEnter()) return;
  TcxCustomEdit* edit = FEdit;
  edit->DoValidateEdit(true);
  FEditingItem->SetEditValue(edit->EditValue());
  // A data controller that posts at once may have closed the editor: its record changed under it.
  if (FEdit == edit) edit->SetModifiedAfterEnter(false);
}

void TcxGridEditingController::RemoveEdit(TcxCustomEditProperties* AProperties) {
  if (!AProperties) return;
  // The editor counts as using these properties if it was bound with them or if they are the ones
  // now chosen for the record. It is unbound before its entry leaves the list.
  if (FEdit && (FEditProperties == AProperties || GetEditingProperties() == AProperties)) {
    UnbindEdit();
    FEditingItem = nullptr;
  }
  FEditList->RemoveByProperties(AProperties);
}

// While the editor has the focus the grid does not take it as its own entry. During HideEdit the
// move back to the site is intended, so it is allowed then.
bool TcxGridEditingController::CanGridTakeFocus() { return !(FEdit && FEdit->Focused() && !FHiding); }

// Decides whether the editor must close when the focused record changes. It may stay open only if
// the grid keeps its editor open and nothing could make the editor differ by record: its
// properties, its buttons or the view's editing events.
bool TcxGridEditingController::HideEditOnFocusedRecordChange() {
  TcxCustomGridTableView* view = GridView();
  if (!view->OptionsBehavior()->AlwaysShowEditor()) return true;
  if (!FEditingItem) return true;
  if (FEditingItem->OnGetProperties.Assigned()) return true;
  if (FEditingItem->ShowButtons(true) != FEditingItem->ShowButtons(false)) return true;
  if (TcxCustomEditProperties* properties = FEditingItem->GetProperties())
    if (properties->GetSupportedOperations() & 1) return true;
  return view->OnEditing().Assigned() || view->OnInitEdit().Assigned();
}

void TcxGridEditingController::HideEditOnFocusedRecordChangeIfNeeded() {
  if (IsEditing() && HideEditOnFocusedRecordChange()) HideEdit(true);
}

// ---- the editor's events ----

void TcxGridEditingController::EditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  (void)Sender;
  TcxCustomGridTableItem* item = FEditingItem;
  if (!item) return;
  TcxGridListenerLink* link = GridView()->AddListenerLink();
  ScopeExit unlink([&] { TcxCustomGridView::RemoveListenerLink(link); });
  // The cell may have been scrolled away while its editor kept the focus; the first key brings it
  // back into view.
  FController->MakeItemVisible(item);
  // The user's handler comes first. If it sets the key to 0, none of the cases below applies.
  GridView()->DoEditKeyDown(item, FEdit, Key, Shift);
  if (!link->GridView()) {
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_RETURN:
      // A refused value leaves by Abort, so the focus does not go on to the next cell and the
      // editor stays open.
      HideEdit(true);
      if (GridView()->OptionsBehavior()->GoToNextCellOnEnter()) {
        FController->FocusNextCell(!Shift.Contains(ssShift));
        ShowEdit(FController->FocusedItem());
      } else {
        FController->CheckEdit();
      }
      Key = 0;
      break;
    case VK_ESCAPE: {
      // Read before HideEdit, which unbinds the editor. Escape is used up only if it discarded a
      // change; otherwise the key stays alive for the next handler.
      const bool modified = FEdit && FEdit->ModifiedAfterEnter();
      HideEdit(false);
      FController->CheckEdit();
      if (modified) Key = 0;
      break;
    }
    case VK_DELETE:
      // Ctrl+Delete goes to the controller and deletes records even with an editor open, while
      // plain Delete stays with the text.
      if (SelectionShift(Shift) == TShiftState{ssCtrl}) FController->KeyDown(Key, Shift);
      break;
    default:
      break;
  }
}

void TcxGridEditingController::EditAfterKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  (void)Sender;
  // A key still other than 0 was not used by the editor, so the grid may have it if it is one of
  // the controller's keys.
  if (Key != 0 && FController->IsKeyForController(Key, Shift)) FController->KeyDown(Key, Shift);
}

void TcxGridEditingController::EditKeyPress(TObject* Sender, char32_t& Key) {
  (void)Sender;
  if (FEditingItem) GridView()->DoEditKeyPress(FEditingItem, FEdit, Key);
}

void TcxGridEditingController::EditKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  (void)Sender;
  if (FEditingItem) GridView()->DoEditKeyUp(FEditingItem, FEdit, Key, Shift);
}

void TcxGridEditingController::EditEditing(TObject* Sender, bool& CanEdit) {
  (void)Sender;
  // Starting to edit the record can make the data controller refresh its values. The flag keeps
  // UpdateEditValue from reloading the editor and selecting its whole text under the user's first
  // keystroke.
  FInitiatingEditing = true;
  ScopeExit done([this] { FInitiatingEditing = false; });
  CanEdit = FEditingItem && FEditingItem->CanInitEditing();
}

void TcxGridEditingController::EditChanged(TObject* Sender) {
  // The properties' own handler, displaced by InitEdit, runs first. The item is tested after it
  // because that handler may have closed the editor.
  if (FSavedOnChange.Assigned()) FSavedOnChange(Sender);
  if (FEditingItem) GridView()->DoEditChanged(FEditingItem);
}

void TcxGridEditingController::EditValueChanged(TObject* Sender) {
  if (FSavedOnEditValueChanged.Assigned()) FSavedOnEditValueChanged(Sender);
  if (FEditingItem) GridView()->DoEditValueChanged(FEditingItem);
}

void TcxGridEditingController::EditPostEditValue(TObject* Sender) {
  (void)Sender;
  UpdateValue();
}

void TcxGridEditingController::EditFocusChanged(TObject* Sender) {
  (void)Sender;
  // The editor is the grid's: its focus coming or going is the site's, which tells the grid (the view's
  // selection turns inactive when the focus leaves the grid from the editor).
  if (TcxGridSite* site = GridView()->Site()) site->FocusChanged();
}

void TcxGridEditingController::EditExit(TObject* Sender) {
  (void)Sender;
  // An exit caused by HideEdit itself is ignored, as the closing is already under way.
  if (!FEditingItem || FHiding) return;
  try {
    HideEdit(!FController->IsCancelOnExit());
  } catch (...) {
    // The value was refused on leaving: the editor gets the focus back, and FErrorOnExit keeps
    // clicks from activating it anew until HideEdit succeeds. The exception goes on, so the leave
    // is broken off for the caller too.
    if (FEditingItem && FEdit) {
      FEdit->SetFocus();
      FErrorOnExit = true;
    }
    throw;
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxGridDragOpenInfoExpand)
RTL_DEFINE_CLASS(TcxCustomGridTableController)
RTL_DEFINE_CLASS(TcxCustomGridTableDragAndDropObject)
RTL_DEFINE_CLASS(TcxGridEditingController)
