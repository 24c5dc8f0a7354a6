#pragma once
// The input side of every table view: the table controller turns keys and mouse actions into focus moves,
// selection changes, deleting, inserting and incremental search; the editing controller lays a pooled
// in-place editor over the focused cell, loads its value and writes it back through the item.
#include <cstdint>

#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCustomTableView.h"
#include "ui/grid/cxGridCustomViewController.h"

class TcxCustomEdit;
class TcxCustomEditData;
class TcxInplaceEditList;
class TcxGridEditingController;
class TcxCustomGridItemsCustomizationPopup;
class TcxGridFilterMRUItemsPopup;
class TcxGridFilterPopup;
class TcxCustomGridTableCustomizationForm;

// Shows the confirmation of a deletion: true when the user answered OK. Tests and the program may put
// their own in place; the default asks with a message box.
using TcxGridConfirmDeleteFunc = bool (*)(const String& ACaption, const String& AText);
TcxGridConfirmDeleteFunc SetGridConfirmDeleteFunc(TcxGridConfirmDeleteFunc AFunc);

// A drag resting on a record's expand button expands the record (not its details' records) after the grid's
// wait. The record is kept by its view and row: record objects may be made anew while the drag waits.
class TcxGridDragOpenInfoExpand : public TcxCustomGridDragOpenInfo {
  RTL_CLASS(TcxGridDragOpenInfoExpand, TcxCustomGridDragOpenInfo)
public:
  explicit TcxGridDragOpenInfoExpand(TcxCustomGridRecord* ARecord);
  ~TcxGridDragOpenInfoExpand() override;
  // The record now at the kept row (nil once the view is gone).
  TcxCustomGridRecord* GridRecord() const;
  bool IsSameInfo(TcxCustomGridDragOpenInfo* AInfo) override;
  void Run() override;

private:
  TcxGridListenerLink* FViewLink;
  int32_t FRowIndex;
  int32_t FRecordIndex;
};

class TcxCustomGridTableController : public TcxCustomGridController {
  RTL_CLASS(TcxCustomGridTableController, TcxCustomGridController)
public:
  explicit TcxCustomGridTableController(TcxCustomGridView* AGridView);
  ~TcxCustomGridTableController() override;
  void BeforeDestruction() override;

  TcxCustomGridTableView* GridView() const { return static_cast<TcxCustomGridTableView*>(TcxCustomGridController::GridView()); }
  TcxGridEditingController* EditingController() const { return FEditingController; }

  // ---- focus ----
  TcxCustomGridTableItem* FocusedItem() const { return FFocusedItem; }
  void SetFocusedItem(TcxCustomGridTableItem* AItem);
  TcxCustomGridRecord* FocusedRecord();
  int32_t FocusedRecordIndex() const;
  void SetFocusedRecordIndex(int32_t ARowIndex);
  void FocusFirstAvailableItem();
  bool FocusNextItem(int32_t AFocusedItemIndex, bool AGoForward, bool AGoOnCycle, bool AGoToNextRecordOnCycle);
  bool FocusNextCell(bool AGoForward);
  // Moves the focus one record on, into an expanded detail and out of a detail's ends with AGoIntoDetail;
  // true when a record got the focus (it may be a record of a detail or of the master view).
  bool FocusNextRecord(int32_t AFocusedRecordIndex, bool AGoForward, bool AGoIntoDetail, bool AGoOnCycle);
  int32_t FindNextItem(int32_t AFocusedItemIndex, bool AGoForward, bool AGoOnCycle, bool& ACycleChanged);
  int32_t FindNextRecord(int32_t AFocusedRecordIndex, bool AGoForward, bool AGoOnCycle, bool& ACycleChanged);
  void FocusFirstRecord();
  void FocusLastRecord(bool AGoIntoDetail = false);
  // Focuses ARecord's row (-1 for none); the table view's controller adds the new-item row.
  virtual void FocusRecord(TcxCustomGridRecord* ARecord);
  void GoToNext(bool AGoIntoDetail, bool ASelection);
  void GoToPrev(bool AGoIntoDetail, bool ASelection);
  bool IsStart();
  bool IsFinish();
  virtual void FocusNextPage(bool ASelection);
  virtual void FocusPrevPage(bool ASelection);
  virtual void FocusedItemChanged(TcxCustomGridTableItem* APrevFocusedItem);
  virtual void FocusedRecordChanged(int32_t APrevFocusedRowIndex, int32_t AFocusedRowIndex);
  // A detail view took the focus: its master row becomes the focused record here, without this view
  // taking the focus back.
  void DetailFocused(TcxCustomGridView* ADetailView) override;
  // With OptionsSelection.UnselectFocusedRecordOnExit, a focused record that is the only selected one is
  // unselected (the focus leaves this view).
  void UnselectFocusedRecordOnExit();
  // The item leaves the view: every reference to it goes.
  virtual void ItemRemoved(TcxCustomGridTableItem* AItem);

  // ---- top record and visibility ----
  int32_t TopRecordIndex() const { return FTopRecordIndex; }
  void SetTopRecordIndex(int32_t Value);
  virtual void CheckTopRecordIndex(int32_t& AIndex);
  void CheckTopRecordIndexNow();
  // Records shown in a page from ARecordIndex (the view infos of the rows answer; a fixed guess until then).
  virtual int32_t GetPageRecordCount(int32_t ARecordIndex, bool ADownwards);
  virtual int32_t GetMaxTopRecordIndex();
  // A top record index known to be no more than GetMaxTopRecordIndex without working it out, -1 for none.
  virtual int32_t GetMaxTopRecordIndexFloor() { return -1; }
  // Whether records are left out of view (the records' view infos count what shows).
  bool CanScrollRecords();
  void CheckFocusedRecordVisible() { MakeRecordVisible(FocusedRecord()); }
  // The view kinds that lay their items out sideways scroll so that AItem shows.
  virtual void MakeItemVisible(TcxCustomGridTableItem* AItem) { (void)AItem; }
  // Where the in-place editor of an item of the focused record goes, in site coordinates (the layout of
  // the view kind answers); empty while the cell is not on screen.
  virtual RECT GetEditBounds(TcxCustomGridTableItem* AItem) { (void)AItem; return RECT{}; }
  virtual void MakeRecordVisible(TcxCustomGridRecord* ARecord);

  // ---- the sized item (its width may break the usual rules meanwhile) ----
  TcxCustomGridTableItem* SizingItem() const { return FSizingItem; }
  void SetSizingItem(TcxCustomGridTableItem* Value) { FSizingItem = Value; }

  // ---- the item being dragged to another place (a column header), or nil ----
  TcxCustomGridTableItem* MovingItem() const { return FMovingItem; }
  void SetMovingItem(TcxCustomGridTableItem* Value) { FMovingItem = Value; }

  // ---- customization: the customization form (while customizing) and the quick customization popup ----
  TcxCustomGridTableCustomizationForm* CustomizationForm() const { return FCustomizationForm; }
  bool Customizing() const { return FCustomizationForm != nullptr; }
  // On: the form is made (not for a pattern view), placed and shown; off: it is freed.
  void SetCustomizing(bool Value);
  // Places the form at the site's bottom-right corner (180 by 300) and shows it.
  void ShowCustomizationForm();
  virtual TClass GetCustomizationFormClass();
  virtual void CalculateCustomizationFormBoundsRect(RECT& ABounds) { (void)ABounds; }
  // The form is going (closed by the user): customizing ends.
  void CustomizationFormDestroying(TcxCustomGridTableCustomizationForm* AForm);
  // A hit test of the form when P (site coordinates) lies over the shown form; nil otherwise.
  TcxCustomGridHitTest* GetCustomizationFormHitTest(POINT P);
  virtual TClass GetItemsCustomizationPopupClass();
  TcxCustomGridItemsCustomizationPopup* ItemsCustomizationPopup();
  bool HasItemsCustomizationPopup() const { return FItemsCustomizationPopup != nullptr; }
  bool IsItemsCustomizationPopupVisible() const;
  // The filter drop-downs: a column's values and the filter box's recent filters (made on first use).
  virtual TClass GetFilterPopupClass();
  virtual TClass GetFilterMRUItemsPopupClass();
  TcxGridFilterPopup* FilterPopup();
  TcxGridFilterMRUItemsPopup* FilterMRUItemsPopup();
  bool HasFilterPopup() const { return FFilterPopup != nullptr; }
  bool HasFilterMRUItemsPopup() const { return FFilterMRUItemsPopup != nullptr; }

  // ---- drag highlighting ----
  TcxCustomGridRecord* DragHighlightedRecord() const { return FDragHighlightedRecord; }
  void SetDragHighlightedRecord(TcxCustomGridRecord* Value);

  // ---- the vertical scroll bar ----
  // In grid mode one position before (after) the loaded window while the dataset has records there.
  virtual int32_t GetScrollBarOffsetBegin();
  virtual int32_t GetScrollBarOffsetEnd();
  // The data controller's record numbers when it scrolls by them, else the top record's place.
  virtual int32_t GetScrollBarPos();
  virtual int32_t GetScrollBarRange();
  virtual void SetScrollBarPos(int32_t Value);
  // A page or ACount records on: by record numbers when the data controller scrolls by them.
  virtual void ScrollPage(bool AForward);
  virtual void ScrollRecords(bool AForward, int32_t ACount);
  virtual void ShowNextPage();
  virtual void ShowPrevPage();

  // ---- scrolling while something is dragged ----
  // One step of data scrolling: 1 left, 2 right, 3 up, 4 down (nothing here; the view kinds scroll).
  virtual void ScrollData(int32_t ADirection) { (void)ADirection; }
  virtual bool CanScrollData(int32_t ADirection) { (void)ADirection; return false; }
  // While an item is dragged inside the grid (a column header, say), the data scrolls every 35 ms in
  // DragScrollDirection; the drag object hides its pictures around each step and the drop position follows.
  virtual int32_t GetScrollDataTimeInterval() { return 35; }
  // Sets the direction from the mouse point of an item drag (the view kinds that scroll sideways do).
  virtual void CheckDragScrollDirection(POINT P) { (void)P; }
  int32_t DragScrollDirection() const { return FDragScrollDirection; }
  void SetDragScrollDirection(int32_t Value);
  // While a platform drag is over the records, the top or last shown record scrolls every 20 ms.
  virtual int32_t GetDragScrollDirection(POINT P);
  virtual int32_t GetDragScrollInterval() { return 20; }
  int32_t DragOverScrollDirection() const { return FDragOverScrollDirection; }
  // The text a platform drag of records shows beside the cursor ('' unless OptionsBehavior.DragDropText).
  virtual String GetDragDropText(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem);
  virtual void GetDragDropTextViewParams(TcxViewParamsRec& AParams);
  const String& DragDropText() const { return FDragDropText; }
  void StartDrag(TDragObject*& ADragObject) override;
  bool HasDragImages() override { return true; }
  // The drag text's picture: the text 5 pixels inside three nested frames that start 25 pixels in.
  void GetDragImagesSize(SIZE& ASize) override;
  void DrawDragImage(TcxCanvas* ACanvas, const RECT& R) override;
  void BeforeDragAndDrop() override;
  void DragAndDropEnd(bool AAccepted) override;
  void DragOver(TObject* ASource, int32_t X, int32_t Y, TDragState AState, bool& AAccept) override;
  // What resting a drag at the hit element opens after the grid's wait: an expand button its record.
  virtual TcxCustomGridDragOpenInfo* GetDragOpenInfo(TcxCustomGridHitTest* AHitTest);
  // With OptionsBehavior.DragOpening the grid waits to open what lies under P; anything else stops the wait.
  void CheckDragOpen(POINT P, bool ALeaving);
  void BeforeStartDrag() override;
  bool CanBeginDrag(int32_t X, int32_t Y) override;
  bool IsDataFullyVisible(bool AIsCheckOnlyOneRow = false) override;
  void DragDrop(TObject* ASource, int32_t X, int32_t Y) override;
  void EndDrag(TObject* ATarget, int32_t X, int32_t Y) override;

  // ---- grid mode ----
  // The view's size changed: once the layout has settled (a 1 ms timer), the grid-mode window is matched
  // to the rows that fit.
  void StartGridModeBufferCountUpdating();
  bool IsGridModeBufferCountUpdatePending() const { return FGridModeBufferCountUpdatingTimer != nullptr; }

  // ---- editing and data ----
  virtual bool CanAppend(bool ACheckOptions);
  virtual bool CanDelete(bool ACheckOptions);
  virtual bool CanEdit();
  virtual bool CanInsert(bool ACheckOptions);
  virtual bool IsCancelOnExit();
  virtual void CheckEdit();
  void CancelEditCheck() { FEditCheckPending = false; }
  virtual void CreateNewRecord(bool AAppend);
  virtual void DeleteSelection();
  // The question before the delete of a group row's records.
  String GroupDeletingConfirmationText(int32_t ARow);
  virtual void SelectAll();
  virtual void ClearSelection();

  // ---- multi-selection ----
  virtual bool CanMultiSelect(bool ARequireFocus = true);
  virtual bool CanMultiSelectWithoutEditor();
  bool IsMultiSelectKey(uint16_t AKey, TShiftState AShift, bool AFocusedRecordChanged);
  virtual bool SupportsAdditiveSelection() { return true; }
  virtual bool SupportsRecordSelectionToggling() { return true; }
  void InvalidateFocusedRecord();
  void InvalidateSelection();
  // Without records the records area shows the focus itself: it repaints when the focus comes or goes.
  void InvalidateEmptyRecordsArea();
  virtual void DoNormalSelection();
  virtual void DoRangeSelection(bool AReplace);
  virtual void SelectFocusedRecordOnly();
  virtual bool IsKeyForMultiSelect(uint16_t AKey, TShiftState AShift, bool AFocusedRecordChanged);
  virtual void MultiSelectKeyProcessed(uint16_t& AKey, TShiftState AShift);
  // A press on ARowIndex's record counts for the selection: the record is the focused one now, and the
  // descendants may leave out presses they handle otherwise.
  virtual bool IsMultiSelectMouseClick(int32_t ARowIndex, TMouseButton AButton, bool AOnSelectedCell);
  virtual void MultiSelectMouseDown(int32_t ARowIndex, TShiftState AShift);
  virtual void MultiSelectMouseUp(int32_t ARowIndex, TShiftState AShift);
  // While a press's selection is decided: whether it went down on a row indicator.
  bool IsSelectingByIndicator() const { return FSelectingByIndicator; }
  bool IsKeyForController(uint16_t AKey, TShiftState AShift);
  void ClearPendingSelectionClick() { FPendingClickRow = -1; }

  // ---- pull focusing: the focus follows the mouse while the left button is held ----
  virtual bool SupportsPullFocusing();
  bool IsPullFocusing() const { return FPullFocusing; }
  void StartPullFocusing(POINT P);
  void StopPullFocusing();
  // Focuses the record under the mouse (and the item of a cell hit); the range selection follows.
  virtual void DoPullFocusing(TcxGridRecordHitTest* AHitTest);
  // 3 before the records area, 4 after it, 0 inside.
  virtual int32_t GetPullFocusingScrollingDirection(POINT P);
  virtual void DoPullFocusingScrolling(int32_t ADirection);
  // The part of the site the records occupy (the rows' view infos narrow it; the client area until then).
  virtual RECT GetRecordsAreaBounds();
  int32_t PullFocusingScrollingDirection() const { return FPullFocusingScrollingDirection; }

  // ---- incremental search ----
  TcxCustomGridTableItem* IncSearchingItem();
  bool IsIncSearching();
  void SetIncSearchingText(const String& AText);
  void CancelIncSearching();
  virtual bool IncSearchKeyDown(uint16_t& AKey, TShiftState AShift);

  // ---- the base controller's steps ----
  void AfterPaint() override;
  void BeforeFocusLeave() override;
  void DoEnter() override;
  void DoExit() override;
  TObject* GetPatternObject(TObject* AObject) override;
  bool CanFocusSite() override;
  void FocusLeave() override;
  void DoFocusEnter() override;
  void ControlFocusChanged() override;
  void CancelMouseOperations() override;
  bool HasFocusedChildControl() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void DoKeyDown(uint16_t& AKey, TShiftState AShift) override;
  void KeyPress(char32_t& AKey) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;

  // A click on a record's row (what a record hit test gives): focus and selection as a mouse press does;
  // AOnIndicator: the press went down on the row's indicator cell, AOnSelectedCell: on a cell shown selected.
  void RecordMouseDown(int32_t ARowIndex, TMouseButton AButton, TShiftState AShift, bool AOnIndicator = false,
                       bool AOnSelectedCell = false);

private:
  // Focuses ARecord in its own view (this one, a detail or the master); true when it got the focus.
  bool FocusRecordAcrossViews(TcxCustomGridRecord* ARecord);
  TcxGridEditingController* FEditingController = nullptr;
  TcxCustomGridTableItem* FFocusedItem = nullptr;
  TcxCustomGridTableItem* FSizingItem = nullptr;
  TcxCustomGridTableItem* FMovingItem = nullptr;
  TcxCustomGridTableCustomizationForm* FCustomizationForm = nullptr;
  TcxCustomGridItemsCustomizationPopup* FItemsCustomizationPopup = nullptr;
  TcxGridFilterPopup* FFilterPopup = nullptr;
  TcxGridFilterMRUItemsPopup* FFilterMRUItemsPopup = nullptr;
  void DestroyFilterPopups();
  void CustomizingChanged();
  void DestroyCustomizationWindows();
  String FDragDropText;
  TcxCustomGridRecord* FDragHighlightedRecord = nullptr;
  int32_t FTopRecordIndex = 0;
  bool FCheckingTopRecordIndex = false;
  int32_t FPendingClickRow = -1;
  bool FEditCheckPending = false;
  bool FAllowEditCheck = true;
  bool FFocusOnRecordFocusing = true;
  bool FCtrlSpaceHandled = false;
  bool FSelectingByIndicator = false;
  TcxCustomGridTableItem* FIncSearchingItem = nullptr;
  void PullFocusingScrollingTimerTick(TObject* Sender);
  void SetPullFocusingScrollingDirection(int32_t ADirection);
  bool FPullFocusing = false;
  POINT FPullFocusingPoint{};
  int32_t FPullFocusingLastRecord = -1;
  TcxCustomGridTableItem* FPullFocusingLastItem = nullptr;
  int32_t FPullFocusingScrollingDirection = 0;
  TcxTimer* FPullFocusingScrollingTimer = nullptr;
  bool FPullFocusingScrolling = false;
  void DragScrollTimerTick(TObject* Sender);
  void SetDragOverScrollDirection(int32_t ADirection);
  void DragOverScrollTimerTick(TObject* Sender);
  void GridModeBufferCountUpdatingTimerTick(TObject* Sender);
  TcxCustomGridRecord* RecordAt(POINT P);
  int32_t FDragScrollDirection = 0;
  TcxTimer* FDragScrollTimer = nullptr;
  int32_t FDragOverScrollDirection = 0;
  TcxTimer* FDragOverScrollTimer = nullptr;
  TcxTimer* FGridModeBufferCountUpdatingTimer = nullptr;
};

// The base of the table views' own drag objects (column headers and the like): the controller's drag
// scrolling calls BeforeScrolling and AfterScrolling around each step, so that pictures drawn over the
// grid can be taken away while the data moves under them.
class TcxCustomGridTableDragAndDropObject : public TcxCustomGridDragAndDropObject {
  RTL_CLASS(TcxCustomGridTableDragAndDropObject, TcxCustomGridDragAndDropObject)
public:
  using TcxCustomGridDragAndDropObject::TcxCustomGridDragAndDropObject;
  TcxCustomGridTableController* Controller() const {
    return static_cast<TcxCustomGridTableController*>(TcxCustomGridDragAndDropObject::Controller());
  }
  virtual void AfterScrolling() {}
  virtual void BeforeScrolling() {}
};

class TcxGridEditingController : public TObject {
  RTL_CLASS(TcxGridEditingController, TObject)
public:
  explicit TcxGridEditingController(TcxCustomGridTableController* AController);
  ~TcxGridEditingController() override;

  TcxCustomGridTableController* Controller() const { return FController; }
  TcxCustomGridTableView* GridView() const { return FController->GridView(); }
  TcxInplaceEditList* EditList() const { return FEditList; }
  TcxCustomGridTableItem* EditingItem() const { return FEditingItem; }
  TcxCustomEdit* Edit() const { return FEdit; }
  bool IsEditing() const { return FEditingItem != nullptr; }
  bool EditHasFocus() const;
  TcxCustomEditProperties* GetEditingProperties();
  // Lays the editor over its cell (after every layout of the view); off the site while the cell is not shown.
  void PlaceEdit();

  void SetEditingItem(TcxCustomGridTableItem* AItem);
  // The view is going: the editing item is dropped without any writing back.
  void ForgetEditingItem();
  bool PrepareEdit(TcxCustomGridTableItem* AItem, bool AOnMouseEvent);
  void ShowEdit(TcxCustomGridTableItem* AItem = nullptr);
  void ShowEditByKey(TcxCustomGridTableItem* AItem, char32_t AKey);
  void ShowEditByMouse(TcxCustomGridTableItem* AItem, TShiftState AShift, int32_t X, int32_t Y);
  void HideEdit(bool AAccept);
  void CheckEdit();
  void UpdateEditValue();
  void UpdateValue();
  void RemoveEdit(TcxCustomEditProperties* AProperties);
  // A click that may be the first of a double click opens the editor only after the system's double-click
  // time; any press in the view meanwhile cancels it.
  void StartEditShowingTimer(TcxCustomGridTableItem* AItem);
  void StopEditShowingTimer();
  bool IsEditShowingPending() const { return FEditShowingTimer != nullptr; }
  // The item leaves the view: a pending display for it is dropped.
  virtual void ItemRemoved(TcxCustomGridTableItem* AItem);
  virtual bool CanGridTakeFocus();
  virtual bool HideEditOnFocusedRecordChange();
  // The last leave failed validation (the editor kept the focus); cleared when the editor is hidden.
  bool ErrorOnExit() const { return FErrorOnExit; }
  void HideEditOnFocusedRecordChangeIfNeeded();

protected:
  virtual void InitEdit();
  virtual void EditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  virtual void EditAfterKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  virtual void EditKeyPress(TObject* Sender, char32_t& Key);
  virtual void EditKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
  virtual void EditEditing(TObject* Sender, bool& CanEdit);
  virtual void EditChanged(TObject* Sender);
  virtual void EditValueChanged(TObject* Sender);
  virtual void EditPostEditValue(TObject* Sender);
  virtual void EditExit(TObject* Sender);
  virtual void EditFocusChanged(TObject* Sender);

private:
  // Runs one of the editor's activations with the editing item's edit data, which the item keeps.
  template <class F>
  void ActivateWithItemData(F AActivate);
  void UnbindEdit();
  void EditShowingTimerTick(TObject* Sender);
  TcxCustomGridTableController* FController;
  TcxTimer* FEditShowingTimer = nullptr;
  TcxCustomGridTableItem* FEditShowingItem = nullptr;
  TcxInplaceEditList* FEditList = nullptr;
  TcxCustomGridTableItem* FEditingItem = nullptr;
  TcxCustomEdit* FEdit = nullptr;
  TcxCustomEditProperties* FEditProperties = nullptr;
  TNotifyEvent FSavedOnChange;
  TNotifyEvent FSavedOnEditValueChanged;
  bool FSettingEditingItem = false;
  bool FPreparing = false;
  bool FHiding = false;
  bool FInitiatingEditing = false;
  bool FErrorOnExit = false;
};
