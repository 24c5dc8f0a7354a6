// Selection of the dataset-bound controller. In grid mode the controller's rows are the data link's
// window of buffered records, so a row index means another record after every scroll: the selection is
// kept as dataset bookmarks in dataset order, and range and whole-set selections walk the dataset.
#include <algorithm>

#include "rtl/EndOnExit.h"
#include "ui/data/cxDBData.h"

// ---------------------------------------------------------------------------------------------------
// The bookmark list

TcxDBDataController* TcxDBDataSelection::DBController() const {
  return static_cast<TcxDBDataController*>(DataController());
}

// The controller makes its selection before its provider and frees the provider first.
bool TcxDBDataSelection::InGridMode() const {
  TcxDBDataController* dc = DBController();
  // The tests short-circuit in this order, so IsGridMode is asked only once the controller, its
  // provider and its data mode controller all exist. Until then the selection behaves as the
  // inherited one.
  return dc && dc->DBProvider() && dc->DataModeController() && dc->IsGridMode();
}

// The provider is dereferenced without a test, so the lookups built on this order need grid mode,
// where one is present.
int32_t TcxDBDataSelection::Compare(const TBookmarkStr& A, const TBookmarkStr& B) const {
  return DBController()->DBProvider()->CompareBookmarks(A, B);
}

void TcxDBDataSelection::ClearAnchor() {
  TcxDataSelection::ClearAnchor();
  FSelectionAnchor.clear();
}

// The row is turned into its bookmark at once, because the index may mean another record after a
// scroll. A negative position appends. While FSyncingCount is set the list already holds the
// entries, and inserting here would double them.
void TcxDBDataSelection::InsertItem(int32_t APosition, int32_t ARowIndex, int32_t AIndex, int32_t ALevel) {
  if (!FSyncingCount && InGridMode()) {
    const TBookmarkStr bookmark = DBController()->GetRowBookmark(ARowIndex);
    InsertBookmark(APosition < 0 ? static_cast<int32_t>(FBookmarks.size()) : APosition, bookmark);
  }
  TcxDataSelection::InsertItem(APosition, ARowIndex, AIndex, ALevel);
}

void TcxDBDataSelection::ClearItems() {
  TcxDataSelection::ClearItems();
  // During a count sync the bookmarks are the source of the count, so they must survive a clear of
  // the inherited items.
  if (!FSyncingCount) FBookmarks.clear();
}

// A position outside the bookmark list goes to the inherited items alone, as happens outside grid
// mode when the list is empty.
void TcxDBDataSelection::DeleteItem(int32_t APosition) {
  if (!FSyncingCount && APosition >= 0 && APosition < static_cast<int32_t>(FBookmarks.size())) DeleteBookmark(APosition);
  TcxDataSelection::DeleteItem(APosition);
}

void TcxDBDataSelection::SetInternalCount(int32_t ACount) {
  FSyncingCount = true;
  // The flag is reset on an exception too; left set, it would stop later inserts and deletes from
  // reaching the bookmarks.
  EndOnExit reset{[this] { FSyncingCount = false; }};
  TcxDataSelection::SetInternalCount(ACount);
}

// In grid mode the position returned is an index into the bookmark list, found through the record
// the row shows now.
bool TcxDBDataSelection::FindByRowIndex(int32_t ARowIndex, int32_t& APosition) const {
  if (!InGridMode()) return TcxDataSelection::FindByRowIndex(ARowIndex, APosition);
  return FindBookmark(DBController()->GetRowBookmark(ARowIndex), APosition);
}

bool TcxDBDataSelection::FollowsRows() const { return !InGridMode(); }

// Binary search, valid only while the list stays in dataset order. On a miss APosition is where
// the bookmark belongs: with records 10, 20, 30 and 25 sought, 20 moves low to 2, 30 moves high to
// 1, and the result is false with position 2. An empty list gives position 0.
bool TcxDBDataSelection::FindBookmark(const TBookmarkStr& ABookmark, int32_t& APosition) const {
  int32_t low = 0, high = static_cast<int32_t>(FBookmarks.size()) - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t c = Compare(FBookmarks[static_cast<size_t>(middle)], ABookmark);
    if (c == 0) {
      APosition = middle;
      return true;
    }
    if (c < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  APosition = low;
  return false;
}

void TcxDBDataSelection::MergeBookmark(const TBookmarkStr& ABookmark) {
  int32_t position;
  if (!FindBookmark(ABookmark, position)) InsertBookmark(position, ABookmark);
}

// The position is clamped to the list but not checked against the order, so the caller must pass
// one that keeps the list sorted. The inherited item count is not touched: direct edits of the
// list have to be followed by SyncCount.
void TcxDBDataSelection::InsertBookmark(int32_t APosition, const TBookmarkStr& ABookmark) {
  APosition = std::clamp(APosition, 0, static_cast<int32_t>(FBookmarks.size()));
  FBookmarks.insert(FBookmarks.begin() + APosition, ABookmark);
}

// An anchor on the removed record goes with it, so no later range starts from a deselected entry.
// The position must be valid, as it is not checked here.
void TcxDBDataSelection::DeleteBookmark(int32_t APosition) {
  if (DBController()->DBProvider()->SameBookmarks(FBookmarks[static_cast<size_t>(APosition)], FSelectionAnchor))
    FSelectionAnchor.clear();
  FBookmarks.erase(FBookmarks.begin() + APosition);
}

void TcxDBDataSelection::SyncCount() { SetInternalCount(static_cast<int32_t>(FBookmarks.size())); }

bool TcxDBDataSelection::DropInvalidBookmarks() {
  TcxDBDataProvider* provider = DBController()->DBProvider();
  bool dropped = false;
  // Walked from the end, so an erased entry does not shift those still to be tested.
  for (int32_t i = static_cast<int32_t>(FBookmarks.size()) - 1; i >= 0; --i) {
    const TBookmarkStr& bookmark = FBookmarks[static_cast<size_t>(i)];
    if (bookmark.empty() || !provider->BookmarkValid(bookmark)) {
      // DeleteItem rather than DeleteBookmark keeps the inherited items in step with the list.
      DeleteItem(i);
      dropped = true;
    }
  }
  return dropped;
}

// ---------------------------------------------------------------------------------------------------
// The controller's selection in grid mode

TcxDataSelection* TcxDBDataController::CreateDataSelection() { return New<TcxDBDataSelection>(this); }

// The cast holds because CreateDataSelection makes this class.
TcxDBDataSelection* TcxDBDataController::DBSelection() const {
  return static_cast<TcxDBDataSelection*>(DataControllerInfo()->GetSelection());
}

namespace {

// The selection changed as a whole: one notification for the entries and one for the rows shown.
void NotifyBookmarkSelection(TcxDBDataController* AController) {
  AController->LockInfo();
  EndOnExit unlock{[AController] { AController->UnlockInfo(); }};
  AController->DBSelection()->Changed();
  AController->Change(dccLayout);
}

}  // namespace

TBookmarkStr TcxDBDataController::GetSelectionAnchorBookmark() {
  if (!IsGridMode()) RaiseControllerError(cxSDataNotInGridMode);
  return DBSelection()->SelectionAnchor();
}

Variant TcxDBDataController::GetSelectedRecordKey(int32_t ARecordIndex) {
  if (!IsGridMode()) return TcxCustomDataController::GetSelectedRecordKey(ARecordIndex);
  return Variant(GetRecordBookmark(ARecordIndex));
}

int32_t TcxDBDataController::GetSelectedRowIndex(int32_t I) const {
  auto* self = const_cast<TcxDBDataController*>(this);
  if (IsSingleSelection() || !self->IsGridMode()) return TcxCustomDataController::GetSelectedRowIndex(I);
  const std::vector<TBookmarkStr>& bookmarks = DBSelection()->Bookmarks();
  const int32_t rows = GetRowCount();
  // An empty window has to leave here, since the bounds test below reads the bookmarks of row 0
  // and row rows - 1.
  if (I < 0 || I >= static_cast<int32_t>(bookmarks.size()) || rows == 0) return -1;
  const TBookmarkStr& bookmark = bookmarks[static_cast<size_t>(I)];
  TcxDBDataProvider* p = DBProvider();
  // Outside the window no row shows it; inside, its row is found by walking the window.
  if (p->CompareBookmarks(bookmark, self->GetRowBookmark(0)) < 0 ||
      p->CompareBookmarks(bookmark, self->GetRowBookmark(rows - 1)) > 0)
    return -1;
  for (int32_t row = 0; row < rows; ++row)
    if (p->SameBookmarks(self->GetRowBookmark(row), bookmark)) return row;
  // Reached when the bookmark sorts within the window but matches none of its rows.
  return -1;
}

// Grid mode answers -1 even with an anchor set; whether there is one is told by
// IsSelectionAnchorSet, and which record it is by GetSelectionAnchorBookmark.
int32_t TcxDBDataController::GetSelectionAnchorRowIndex() const {
  if (const_cast<TcxDBDataController*>(this)->IsGridMode()) return -1;
  return TcxCustomDataController::GetSelectionAnchorRowIndex();
}

bool TcxDBDataController::IsSelectionAnchorSet() const {
  if (const_cast<TcxDBDataController*>(this)->IsGridMode()) return !DBSelection()->SelectionAnchor().empty();
  return TcxCustomDataController::IsSelectionAnchorSet();
}

void TcxDBDataController::SetSelectionAnchor(int32_t ARow) {
  if (!IsGridMode()) {
    TcxCustomDataController::SetSelectionAnchor(ARow);
    return;
  }
  DataControllerInfo()->CheckRowIndex(ARow);
  DBSelection()->SetSelectionAnchor(GetRowBookmark(ARow));
}

void TcxDBDataController::SelectAll() {
  if (!IsGridMode()) {
    TcxCustomDataController::SelectAll();
    return;
  }
  TDataSet* ds = GetDataSet();
  if (IsSingleSelection() || !ds || !ds->Active()) return;
  TcxDBDataProvider* p = DBProvider();
  TcxDBDataSelection* sel = DBSelection();
  // The walk moves the dataset itself, so the provider's notifications are held until the position
  // is back.
  p->LockNotify();
  try {
    p->SavePos();
    p->First();
    sel->ClearBookmarks();
    // Walked in dataset order: each bookmark goes to the end.
    for (; !ds->Eof(); ds->Next()) sel->InsertBookmark(static_cast<int32_t>(sel->Bookmarks().size()), ds->Bookmark());
    sel->SyncCount();
    p->RestorePos();
  } catch (...) {
    // A walk that fails halfway leaves an empty selection with a matching count, not a partial
    // one.
    sel->ClearBookmarks();
    sel->SyncCount();
    p->UnlockNotify();
    throw;
  }
  p->UnlockNotify();
  NotifyBookmarkSelection(this);
}

// The range is put in dataset order as start and end, whichever side the anchor is on. One-record
// changes are then edited into the list directly, and anything else is rebuilt by walking from
// start to end.
void TcxDBDataController::SelectFromAnchor(int32_t ARow, bool AKeepSelection) {
  if (!IsGridMode()) {
    TcxCustomDataController::SelectFromAnchor(ARow, AKeepSelection);
    return;
  }
  TDataSet* ds = GetDataSet();
  if (!ds || !ds->Active() || (ds->State() == dsInsert && ds->Eof())) return;
  TcxDBDataSelection* sel = DBSelection();
  // A copy, so edits of the selection below cannot change the range's end.
  const TBookmarkStr anchor = sel->SelectionAnchor();
  if (anchor.empty()) return;
  DataControllerInfo()->CheckRowIndex(ARow);
  const TBookmarkStr target = GetRowBookmark(ARow);
  TcxDBDataProvider* p = DBProvider();
  p->LockNotify();
  {
  EndOnExit unlock{[p] { p->UnlockNotify(); }};
  p->SavePos();
  const bool anchorFirst = p->CompareBookmarks(anchor, target) <= 0;
  const TBookmarkStr& start = anchorFirst ? anchor : target;
  const TBookmarkStr& end = anchorFirst ? target : anchor;
  auto same = [p](const TBookmarkStr& A, const TBookmarkStr& B) { return p->CompareBookmarks(A, B) == 0; };
  // The record next to a bookmark in dataset order (empty at either end).
  auto neighbour = [ds](const TBookmarkStr& ABookmark, bool AForward) {
    // This moves the dataset's cursor, which SavePos above and RestorePos below make good.
    ds->SetBookmark(ABookmark);
    if (AForward)
      ds->Next();
    else
      ds->Prior();
    return (AForward ? ds->Eof() : ds->Bof()) ? TBookmarkStr() : ds->Bookmark();
  };
  bool done = false;
  const std::vector<TBookmarkStr>& list = sel->Bookmarks();
  // A range that grew or shrank by one record at the moving end needs no walk.
  if (!AKeepSelection && !list.empty()) {
    const size_t n = list.size();
    if (same(start, end)) {
      sel->ClearBookmarks();
      sel->InsertBookmark(0, start);
      done = true;
    } else if (anchorFirst) {
      // Shrinking at the end: with 3, 4, 5 selected, anchor 3 and new target 4, the second last
      // entry is the new end, so only 5 is dropped.
      if (n >= 2 && same(list[n - 2], end) && same(list.front(), start)) {
        sel->DeleteBookmark(static_cast<int32_t>(n) - 1);
        done = true;
      } else if (same(list.front(), start)) {
        // Growing at the end: with 3, 4 selected and target 5, the record before 5 is the last
        // entry, so 5 is appended.
        const TBookmarkStr before = neighbour(end, false);
        if (!before.empty() && same(before, list.back())) {
          sel->InsertBookmark(static_cast<int32_t>(n), end);
          done = true;
        }
      }
    } else {
      // The mirror case, with the anchor last: from 3, 4, 5 with anchor 5 and target 4, only the
      // first entry goes. The anchor's own entry is never the one deleted, so DeleteBookmark
      // leaves the anchor set.
      if (n >= 2 && same(list[1], start) && same(list.back(), end)) {
        sel->DeleteBookmark(0);
        done = true;
      } else if (same(list.back(), end)) {
        const TBookmarkStr after = neighbour(start, true);
        if (!after.empty() && same(after, list.front())) {
          sel->InsertBookmark(0, start);
          done = true;
        }
      }
    }
  }
  if (!done) {
    try {
      if (!AKeepSelection) sel->ClearBookmarks();
      ds->SetBookmark(start);
      for (; !ds->Eof(); ds->Next()) {
        const TBookmarkStr bookmark = ds->Bookmark();
        // Merged, not appended: kept entries may lie inside the range or after it, and the list
        // must stay sorted without duplicates.
        sel->MergeBookmark(bookmark);
        // Tested after the merge, so the end record is included.
        if (same(bookmark, end)) break;
      }
    } catch (...) {
      sel->ClearBookmarks();
      sel->SyncCount();
      throw;
    }
  }
  // Needed on the short paths as well, since they too changed only the bookmarks.
  sel->SyncCount();
  p->RestorePos();
  }
  // Sent after the block above has closed, when the provider's notifications are unlocked again.
  NotifyBookmarkSelection(this);
}

bool TcxDBDataController::FocusSelectedRow(int32_t I) {
  if (!IsGridMode()) return TcxCustomDataController::FocusSelectedRow(I);
  TDataSet* ds = GetDataSet();
  if (!ds) return false;
  ds->SetBookmark(GetSelectedBookmark(I));
  return true;
}

// In grid mode a record is visited by making it the dataset's current one and passing the focused
// row to the callback. The row index therefore holds only during that call.
void TcxDBDataController::ForEachRow(bool ASelectedOnly, const TcxForEachRowProc& AProc) {
  if (!IsGridMode()) {
    TcxCustomDataController::ForEachRow(ASelectedOnly, AProc);
    return;
  }
  TDataSet* ds = GetDataSet();
  if (!ds || !ds->Active()) return;
  auto visitFocused = [&] {
    const int32_t row = GetFocusedRowIndex();
    if (row != -1) AProc(row, GetRowInfo(row));
  };
  if (ASelectedOnly) {
    if (IsSingleSelection()) {
      visitFocused();
      return;
    }
    // The callback may change the selection; the walk goes over the bookmarks it started with.
    const std::vector<TBookmarkStr> bookmarks = DBSelection()->Bookmarks();
    for (const TBookmarkStr& bookmark : bookmarks) {
      ds->SetBookmark(bookmark);
      visitFocused();
    }
    return;
  }
  TcxDBDataProvider* p = DBProvider();
  for (p->First(); !p->IsEOF(); p->Next()) visitFocused();
}

// ---------------------------------------------------------------------------------------------------
// Deleting the selected records of grid mode

void TcxDBDataProvider::DeleteSelection() {
  if (!IsGridMode() || !CanModify()) {
    TcxCustomDataProvider::DeleteSelection();
    return;
  }
  TDataSet* ds = DataSet();
  TcxDBDataSelection* sel = DBController()->DBSelection();
  ds->DisableControls();
  EndOnExit enable{[ds] { ds->EnableControls(); }};
  // Runs from the last entry down, so removing one leaves the indexes still to come unchanged.
  for (int32_t i = static_cast<int32_t>(sel->Bookmarks().size()) - 1; i >= 0; --i) {
    ds->SetBookmark(sel->Bookmarks()[static_cast<size_t>(i)]);
    ds->Delete();
    // The entry goes only after its record was deleted; if Delete throws, that record and those
    // before it stay selected.
    sel->DeleteItem(i);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxDBDataSelection)
