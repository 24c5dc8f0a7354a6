// The common controls: the list view and the tree view. What lives where:
//   list view    TListColumn and TListColumns, TListItem, TListItems, TCustomListView
//   tree view    TTreeNode, TTreeNodes, TCustomTreeView
#include "forms/ComCtrls.h"

#include <algorithm>
#include <cstring>

#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

RTL_PUBLISHED(TListColumn) {
  prop("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  prop("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize).Default(false);
  prop("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  // Read through StoredWidth rather than Width(), which asks the window in report view and would
  // give the momentary width of an auto-sized column.
  prop("Width", &TListColumn::StoredWidth, &TListColumn::SetWidth).Default(50);
}

RTL_PUBLISHED(TCustomListView) {
  prop("BorderStyle", &TCustomListView::BorderStyle, &TCustomListView::SetBorderStyle).Default(bsSingle);
  prop("Checkboxes", &TCustomListView::Checkboxes, &TCustomListView::SetCheckboxes).Default(false);
  prop("Columns", &TCustomListView::Columns, &TCustomListView::SetColumns);
  prop("ColumnClick", &TCustomListView::ColumnClick, &TCustomListView::SetColumnClick).Default(true);
  prop("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection).Default(true);
  prop("Items", &TCustomListView::Items, &TCustomListView::SetItems);
  prop("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages);
  prop("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect).Default(false);
  prop("OwnerData", &TCustomListView::OwnerData, &TCustomListView::SetOwnerData).Default(false);
  prop("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly).Default(false);
  prop("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect).Default(false);
  prop("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders).Default(true);
  prop("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages);
  prop("SortType", &TCustomListView::SortType, &TCustomListView::SetSortType).Default(stNone);
  prop("StateImages", &TCustomListView::StateImages, &TCustomListView::SetStateImages);
  // The default of true repeats what the constructor puts into FTabStop; a change to one needs the
  // same change to the other.
  prop("TabStop", &TCustomListView::TabStop, &TCustomListView::SetTabStop).Default(true);
  prop("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle).Default(vsIcon);
  event("OnChange", &TCustomListView::OnChange, &TCustomListView::OnChange);
  event("OnChanging", &TCustomListView::OnChanging, &TCustomListView::OnChanging);
  event("OnColumnClick", &TCustomListView::OnColumnClick, &TCustomListView::OnColumnClick);
  event("OnCompare", &TCustomListView::OnCompare, &TCustomListView::OnCompare);
  event("OnData", &TCustomListView::OnData, &TCustomListView::OnData);
  event("OnDataFind", &TCustomListView::OnDataFind, &TCustomListView::OnDataFind);
  event("OnDeletion", &TCustomListView::OnDeletion, &TCustomListView::OnDeletion);
  event("OnEdited", &TCustomListView::OnEdited, &TCustomListView::OnEdited);
  event("OnEditing", &TCustomListView::OnEditing, &TCustomListView::OnEditing);
  event("OnInsert", &TCustomListView::OnInsert, &TCustomListView::OnInsert);
  event("OnSelectItem", &TCustomListView::OnSelectItem, &TCustomListView::OnSelectItem);
}

RTL_PUBLISHED(TCustomTreeView) {
  prop("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false);
  prop("BorderStyle", &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle).Default(bsSingle);
  prop("ChangeDelay", &TCustomTreeView::ChangeDelay, &TCustomTreeView::SetChangeDelay).Default(0);
  prop("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true);
  prop("HotTrack", &TCustomTreeView::HotTrack, &TCustomTreeView::SetHotTrack).Default(false);
  prop("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages);
  prop("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19);
  prop("Items", &TCustomTreeView::Items, &TCustomTreeView::SetItems);
  prop("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false);
  prop("RightClickSelect", &TCustomTreeView::RightClickSelect, &TCustomTreeView::SetRightClickSelect).Default(false);
  prop("RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect).Default(false);
  prop("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true);
  prop("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true);
  prop("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true);
  prop("SortType", &TCustomTreeView::SortType, &TCustomTreeView::SetSortType).Default(stNone);
  prop("StateImages", &TCustomTreeView::StateImages, &TCustomTreeView::SetStateImages);
  prop("TabStop", &TCustomTreeView::TabStop, &TCustomTreeView::SetTabStop).Default(true);
  prop("ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips).Default(true);
  event("OnAddition", &TCustomTreeView::OnAddition, &TCustomTreeView::OnAddition);
  event("OnChange", &TCustomTreeView::OnChange, &TCustomTreeView::OnChange);
  event("OnChanging", &TCustomTreeView::OnChanging, &TCustomTreeView::OnChanging);
  event("OnCollapsed", &TCustomTreeView::OnCollapsed, &TCustomTreeView::OnCollapsed);
  event("OnCollapsing", &TCustomTreeView::OnCollapsing, &TCustomTreeView::OnCollapsing);
  event("OnCompare", &TCustomTreeView::OnCompare, &TCustomTreeView::OnCompare);
  event("OnDeletion", &TCustomTreeView::OnDeletion, &TCustomTreeView::OnDeletion);
  event("OnEdited", &TCustomTreeView::OnEdited, &TCustomTreeView::OnEdited);
  event("OnEditing", &TCustomTreeView::OnEditing, &TCustomTreeView::OnEditing);
  event("OnExpanded", &TCustomTreeView::OnExpanded, &TCustomTreeView::OnExpanded);
  event("OnExpanding", &TCustomTreeView::OnExpanding, &TCustomTreeView::OnExpanding);
  event("OnGetImageIndex", &TCustomTreeView::OnGetImageIndex, &TCustomTreeView::OnGetImageIndex);
  event("OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex, &TCustomTreeView::OnGetSelectedIndex);
}

RTL_MESSAGE(TCustomListView, CN_NOTIFY, CNNotify);
RTL_MESSAGE(TCustomListView, WM_GETDLGCODE, WMGetDlgCode);
RTL_MESSAGE(TCustomTreeView, CN_NOTIFY, CNNotify);
RTL_MESSAGE(TCustomTreeView, WM_GETDLGCODE, WMGetDlgCode);

namespace {

// The item states carried over when the window is made again. Overlay and state image are left out
// because WindowState rebuilds them from the item's own indexes.
constexpr UINT kKeptStates = LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED;

// Fills a window's text buffer of size bytes, terminator included. A cut that falls on a
// continuation byte steps back to the start of that character: "aé" is 3 bytes, so with size 3 the
// cut at 2 would split the é, and only "a" is copied. A null or empty buffer is left alone.
void CopyText(const String& s, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  // Never end inside a UTF-8 sequence.
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
}

// Overlays count from 0 here with -1 for none, while the window counts from 1 with 0 for none,
// hence the + 1.
UINT OverlayBits(int32_t overlay) { return overlay >= 0 ? INDEXTOOVERLAYMASK(static_cast<UINT>(overlay) + 1) : 0; }
// State images shift by one in the same way and sit from bit 12 up: index 0 gives 0x1000, index 1
// gives 0x2000, and -1 gives 0, no image.
UINT StateImageBits(int32_t state) { return state >= 0 ? (static_cast<UINT>(state) + 1) << 12 : 0; }

int Sign(int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// ===================================================================================================
// TListColumn, TListColumns

void TListColumn::Assign(TPersistent* source) {
  // The fields are copied directly instead of through the setters, so one Changed call covers all
  // four.
  if (auto* c = dynamic_cast<TListColumn*>(source)) {
    FCaption = c->FCaption;
    FWidth = c->FWidth;
    FAlignment = c->FAlignment;
    FAutoSize = c->FAutoSize;
    Changed(false);
    return;
  }
  inherited::Assign(source);
}

void TListColumn::SetCaption(const String& v) {
  if (FCaption == v) return;
  FCaption = v;
  Changed(false);
}

// In report view the user can drag the header, so the window's width is the true one there. It is
// not copied back into FWidth here; DestroyWnd does that. Without a window, or in another view,
// the stored number is the answer.
int32_t TListColumn::Width() {
  auto* cols = dynamic_cast<TListColumns*>(Collection());
  if (cols && cols->Owner()->HandleAllocated() && cols->Owner()->ViewStyle() == vsReport)
    return static_cast<int32_t>(::SendMessage(cols->Owner()->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
  return FWidth;
}

// Clamped like a window size: the columns' widths are summed into the header's and the rows' extent.
void TListColumn::SetWidth(int32_t v) {
  v = ClampWindowSize(v);
  if (FWidth == v) return;
  FWidth = v;
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Changed(false);
}

void TListColumn::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  Changed(false);
}

String TListColumn::GetDisplayName() { return FCaption.empty() ? inherited::GetDisplayName() : FCaption; }

TListColumns::TListColumns(TCustomListView* owner) : TCollection(TListColumn::StaticClass()), FOwner(owner) {}

TPersistent* TListColumns::GetOwner() { return FOwner; }

// A single changed item refreshes its own column; a null item stands for a change to the whole
// collection and rebuilds them all.
void TListColumns::Update(TCollectionItem* item) {
  if (item) FOwner->UpdateColumn(item->Index());
  else FOwner->UpdateColumns();
}

// Keeps the window's columns in step one at a time. The insert passes only a width, and
// UpdateColumn then fills in caption and alignment. Any action other than cnAdded deletes the
// window column at the item's index, so the item must still know its place when this runs.
void TListColumns::Notify(TCollectionItem* item, TCollectionNotification action) {
  inherited::Notify(item, action);
  if (!FOwner->HandleAllocated()) return;
  if (action == cnAdded) {
    LVCOLUMN c{};
    c.mask = LVCF_WIDTH;
    c.cx = static_cast<TListColumn*>(item)->StoredWidth();
    ::SendMessage(FOwner->Handle(), LVM_INSERTCOLUMN, static_cast<WPARAM>(item->Index()), reinterpret_cast<LPARAM>(&c));
    FOwner->UpdateColumn(item->Index());
  } else {
    ::SendMessage(FOwner->Handle(), LVM_DELETECOLUMN, static_cast<WPARAM>(item->Index()), 0);
  }
}

// ===================================================================================================
// TListItem

TListItem::TListItem(TListItems* owner) : FOwner(owner), FSubItems(New<TStringList>()) {
  // The string list reports its own edits, so code that changes the sub-items directly still
  // reaches the window through SubItemsChanged.
  FSubItems->SetOnChange(TNotifyEvent(this, &TListItem::SubItemsChanged));
}

TListItem::~TListItem() { FreeAndNil(FSubItems); }

TCustomListView* TListItem::ListView() const { return FOwner->Owner(); }

// Goes through the setters so that the window hears of each change. FData is stored directly,
// which means that copying the data does not by itself trigger a sort.
void TListItem::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TListItem*>(source)) {
    SetCaption(s->FCaption);
    FSubItems->Assign(s->FSubItems);
    SetImageIndex(s->FImageIndex);
    SetOverlayIndex(s->FOverlayIndex);
    SetStateIndex(s->FStateIndex);
    FData = s->FData;
    return;
  }
  inherited::Assign(source);
}

void TListItem::SetCaption(const String& v) {
  if (FCaption == v) return;
  FCaption = v;
  TCustomListView* lv = ListView();
  // FTempItem is the scratch item that OnData fills for owner-data rows. Setting its fields must
  // not repaint or sort, since the repaint would ask for the row's data all over again; the other
  // setters have the same guard.
  if (this == lv->FTempItem) return;
  Update();
  // A new caption can move the item, so its index may be different after this call.
  lv->SortIfNeeded();
}

void TListItem::SetImageIndex(int32_t v) {
  if (FImageIndex == v) return;
  FImageIndex = v;
  if (this != ListView()->FTempItem) Update();
}

void TListItem::SetOverlayIndex(int32_t v) {
  if (FOverlayIndex == v) return;
  FOverlayIndex = v;
  if (this != ListView()->FTempItem) ListView()->PushState(this, LVIS_OVERLAYMASK);
}

void TListItem::SetStateIndex(int32_t v) {
  if (FStateIndex == v) return;
  FStateIndex = v;
  if (this != ListView()->FTempItem) ListView()->PushState(this, LVIS_STATEIMAGEMASK);
}

void TListItem::SetData(void* v) {
  FData = v;
  // The default comparison looks at FData for stData and stBoth. Under stText or stNone new data
  // gives no reason to sort again.
  if (this != ListView()->FTempItem && ListView()->SortType() != stNone && ListView()->SortType() != stText)
    ListView()->SortIfNeeded();
}

UINT TListItem::WindowState() const { return OverlayBits(FOverlayIndex) | StateImageBits(FStateIndex); }

// The window is asked while it exists, because the user changes these bits there. FStates answers
// when there is no window or the item is not in the list.
bool TListItem::GetState(UINT bit) const {
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated() && FIndex >= 0)
    return (::SendMessage(lv->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(FIndex), bit) & bit) != 0;
  return (FStates & bit) != 0;
}

void TListItem::SetState(UINT bit, bool on) {
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated() && FIndex >= 0) {
    LVITEM it{};
    it.state = on ? bit : 0;
    it.stateMask = bit;
    // The window answers with LVN_ITEMCHANGING/LVN_ITEMCHANGED, which keep FStates.
    ::SendMessage(lv->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(FIndex), reinterpret_cast<LPARAM>(&it));
    return;
  }
  if (on) FStates |= bit;
  else FStates &= ~bit;
}

void TListItem::SubItemsChanged(TObject*) {
  TCustomListView* lv = ListView();
  if (this == lv->FTempItem || !lv->HandleAllocated() || FIndex < 0 || lv->OwnerData()) return;
  // Each sub-item's text is asked for when shown.
  for (int32_t i = 0; i < FSubItems->Count(); ++i) {
    LVITEM it{};
    // Column 0 shows the caption, so sub-item i belongs to column i + 1.
    it.iSubItem = i + 1;
    it.pszText = LPSTR_TEXTCALLBACK;
    ::SendMessage(lv->Handle(), LVM_SETITEMTEXT, static_cast<WPARAM>(FIndex), reinterpret_cast<LPARAM>(&it));
  }
  Update();
}

void TListItem::MakeVisible(bool) {
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) ::SendMessage(lv->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(FIndex), FALSE);
}

// The window edits a label only while it has the focus, so the control takes the focus first.
// False means that it could not be focused or that no editor opened, for example because CanEdit
// refused.
bool TListItem::EditCaption() {
  TCustomListView* lv = ListView();
  if (!lv->CanFocus()) return false;
  lv->SetFocus();
  return ::SendMessage(lv->Handle(), LVM_EDITLABEL, static_cast<WPARAM>(FIndex), 0) != 0;
}

void TListItem::CancelEdit() {
  TCustomListView* lv = ListView();
  // Asking to edit item -1 opens nothing and cancels the edit in progress.
  if (lv->HandleAllocated()) ::SendMessage(lv->Handle(), LVM_EDITLABEL, static_cast<WPARAM>(-1), 0);
}

RECT TListItem::DisplayRect(TDisplayCode code) const {
  // The message reads the wanted part from r.left and then overwrites r with the rectangle, so the
  // values of TDisplayCode have to match the window's own codes.
  RECT r{static_cast<LONG>(code), 0, 0, 0};
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated() || !::SendMessage(lv->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(FIndex), reinterpret_cast<LPARAM>(&r)))
    return RECT{0, 0, 0, 0};
  return r;
}

void TListItem::Update() {
  TCustomListView* lv = ListView();
  // Between BeginUpdate and EndUpdate single rows are not redrawn; EndUpdate invalidates the whole
  // window instead.
  if (lv->HandleAllocated() && FIndex >= 0 && lv->Items()->UpdateCount() == 0)
    ::SendMessage(lv->Handle(), LVM_REDRAWITEMS, static_cast<WPARAM>(FIndex), FIndex);
}

void TListItem::Delete() {
  // FDeleting stops a second deletion when an OnDeletion handler calls Delete on the very item
  // being removed.
  if (!FDeleting && this != ListView()->FTempItem) FOwner->Delete(FIndex);
}

// Freeing an item that is still in the list deletes it from the list.
void TListItem::BeforeDestruction() {
  // Delete and Clear set FDeleting before they free an item, so this branch serves items freed
  // directly by other code. IndexOf only repeats FIndex, so the slot itself is compared as well
  // before anything is removed.
  if (!FDeleting && FIndex >= 0 && FOwner->IndexOf(this) == FIndex && this != ListView()->FTempItem &&
      FIndex < static_cast<int32_t>(FOwner->FItems.size()) && FOwner->FItems[static_cast<size_t>(FIndex)] == this)
    FOwner->Remove(FIndex);
  inherited::BeforeDestruction();
}

// ===================================================================================================
// TListItems

TListItems::TListItems(TCustomListView* owner) : FOwner(owner) {}

TListItems::~TListItems() {
  // The vector is emptied and the items are marked before they are freed, so that their
  // BeforeDestruction does not reach back into a list being taken apart. OnDeletion is not raised
  // on this path.
  std::vector<TListItem*> items;
  items.swap(FItems);
  for (TListItem* item : items) {
    item->FDeleting = true;
    item->Free();
  }
}

void TListItems::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TListItems*>(source)) {
    // The update is held so that the copied items are sorted and repainted once, at EndUpdate,
    // instead of after each Add.
    BeginUpdate();
    Clear();
    for (TListItem* item : s->FItems) Add()->Assign(item);
    EndUpdate();
    return;
  }
  inherited::Assign(source);
}

int32_t TListItems::Count() const { return FOwner->OwnerData() ? FVirtualCount : static_cast<int32_t>(FItems.size()); }

// Takes effect only for an owner-data list; a negative count becomes 0. The number is kept in
// FVirtualCount even without a window, and CreateWnd hands it to the next one.
void TListItems::SetCount(int32_t v) {
  if (!FOwner->OwnerData()) return;
  FVirtualCount = std::max(v, 0);
  if (FOwner->HandleAllocated())
    ::SendMessage(FOwner->Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(FVirtualCount), 0);
}

TListItem* TListItems::Item(int32_t index) {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  // In owner-data mode the same FTempItem comes back on each call, refilled for index. A pointer
  // kept from Item(3) describes row 7 once Item(7) has been called.
  if (FOwner->OwnerData()) return FOwner->TempItem(index);
  return FItems[static_cast<size_t>(index)];
}

// FIndex caches an item's position, so each change to the vector must be followed by a renumbering
// from the first slot that moved. After item 2 of 5 is removed, the former items 3 and 4 become 2
// and 3.
void TListItems::Renumber(int32_t from) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < FItems.size(); ++i) FItems[i]->FIndex = static_cast<int32_t>(i);
}

TListItem* TListItems::Add() { return AddItem(nullptr, -1); }

TListItem* TListItems::Insert(int32_t index) { return AddItem(nullptr, index); }

// The order of steps matters. The item is in the vector and numbered before InsertIntoWindow uses
// FIndex, OnInsert sees an item that is already listed, and the sort comes last because it may
// move the item. An index out of range appends, which is how Add's -1 works.
TListItem* TListItems::AddItem(TListItem* item, int32_t index) {
  if (FOwner->OwnerData()) throw EListError("Cannot add items to an owner-data list");
  if (!item) item = New<TListItem>(this);
  else item->FOwner = this;
  if (index < 0 || index > static_cast<int32_t>(FItems.size())) index = static_cast<int32_t>(FItems.size());
  FItems.insert(FItems.begin() + index, item);
  Renumber(index);
  FOwner->InsertIntoWindow(item);
  FOwner->InsertItem(item);
  FOwner->SortIfNeeded();
  return item;
}

void TListItems::Delete(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(FItems.size()))
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  TListItem* item = FItems[static_cast<size_t>(index)];
  // Remove takes the item out of the list and marks it, so the Free that follows does not try to
  // remove it a second time.
  Remove(index);
  item->Free();
}

void TListItems::Remove(int32_t index) {
  TListItem* item = FItems[static_cast<size_t>(index)];
  // Marked before the event is raised, while the item is still listed and still in the window, so
  // OnDeletion can read its index and caption. FIndex becomes -1 at the very end, after which
  // GetState and Update treat the item as unlisted.
  item->FDeleting = true;
  FOwner->Delete(item);
  if (FOwner->HandleAllocated()) ::SendMessage(FOwner->Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  FItems.erase(FItems.begin() + index);
  Renumber(index);
  item->FIndex = -1;
}

void TListItems::Clear() {
  // An owner-data list holds no items to free, only a count to set to zero.
  if (FOwner->OwnerData()) {
    SetCount(0);
    return;
  }
  BeginUpdate();
  // The items are announced while they are all still listed. The window is then emptied before any
  // item is freed, because its rows carry the item pointers in lParam.
  for (TListItem* item : FItems) {
    item->FDeleting = true;
    FOwner->Delete(item);
  }
  if (FOwner->HandleAllocated()) ::SendMessage(FOwner->Handle(), LVM_DELETEALLITEMS, 0, 0);
  std::vector<TListItem*> gone;
  gone.swap(FItems);
  for (TListItem* item : gone) item->Free();  // FDeleting: already out of the list
  EndUpdate();
}

// Answers from the cached FIndex without a search. An item of another list, a null item and an
// owner-data list give -1.
int32_t TListItems::IndexOf(TListItem* item) const {
  return item && item->FOwner == this && !FOwner->OwnerData() ? item->FIndex : -1;
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

void TListItems::EndUpdate() {
  // Nested updates unwind here and only the outermost call acts; a surplus EndUpdate is ignored.
  // The list is sorted only if SortIfNeeded noted a request in FSortPending meanwhile.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  if (FOwner->FSortPending) FOwner->SortIfNeeded();
  if (FOwner->HandleAllocated()) ::InvalidateRect(FOwner->Handle(), nullptr, TRUE);
}

void TListItems::DefineProperties(TFiler* filer) {
  inherited::DefineProperties(filer);
  // The last argument says whether there is anything to write. Owner-data rows come from the
  // program's handler and are not stored.
  filer->DefineProperty("ItemList", TReaderProc(this, &TListItems::ReadItems), TWriterProc(this, &TListItems::WriteItems),
                        !FItems.empty() && !FOwner->OwnerData());
}

// Reads the fields in exactly the order WriteItems writes them: caption, image, state image,
// overlay, number of sub-items, then their texts. Both methods must change together, or stored
// lists are read out of step.
void TListItems::ReadItems(TReader* reader) {
  BeginUpdate();
  Clear();
  reader->ReadListBegin();
  while (!reader->EndOfList()) {
    TListItem* item = Add();
    item->SetCaption(reader->ReadString());
    item->SetImageIndex(reader->ReadInteger());
    item->SetStateIndex(reader->ReadInteger());
    item->SetOverlayIndex(reader->ReadInteger());
    int32_t subs = reader->ReadInteger();
    // Batched, so that SubItemsChanged is called at the end instead of after each string.
    item->FSubItems->BeginUpdate();
    for (int32_t i = 0; i < subs; ++i) item->FSubItems->Add(reader->ReadString());
    item->FSubItems->EndUpdate();
  }
  reader->ReadListEnd();
  EndUpdate();
}

void TListItems::WriteItems(TWriter* writer) {
  writer->WriteListBegin();
  for (TListItem* item : FItems) {
    writer->WriteString(item->FCaption);
    writer->WriteInteger(item->FImageIndex);
    writer->WriteInteger(item->FStateIndex);
    writer->WriteInteger(item->FOverlayIndex);
    writer->WriteInteger(item->FSubItems->Count());
    for (int32_t i = 0; i < item->FSubItems->Count(); ++i) writer->WriteString(item->FSubItems->Strings(i));
  }
  writer->WriteListEnd();
}

// ===================================================================================================
// TCustomListView

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(New<TListItems>(this)),
      FColumns(New<TListColumns>(this)),
      FLargeLink(New<TChangeLink>()),
      FSmallLink(New<TChangeLink>()),
      FStateLink(New<TChangeLink>()),
      FTempItem(nullptr) {
  FControlStyle = TControlStyle{csClickEvents, csDoubleClicks, csDisplayDragImage};
  FWidth = 250;
  FHeight = 150;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  // FTempItem has FItems as its owner, so it is made after it, but it is not one of its entries.
  // Owner-data rows are presented through it one at a time.
  FTempItem = New<TListItem>(FItems);
  for (TChangeLink* link : {FLargeLink, FSmallLink, FStateLink}) link->OnChange = TNotifyEvent(this, &TCustomListView::ImageListChange);
}

TCustomListView::~TCustomListView() {
  FreeAndNil(FLargeLink);
  FreeAndNil(FSmallLink);
  FreeAndNil(FStateLink);
  // Marked as deleting so that its destruction does not look for it in the list. It goes before
  // FItems, its owner.
  FTempItem->FDeleting = true;
  FTempItem->Free();
  FreeAndNil(FItems);
  FColumns->Free();
}

void TCustomListView::BeforeDestruction() {
  inherited::BeforeDestruction();
  // An image list may outlive this view, so the links come off while the view's fields are still
  // valid. Each link is taken off each list, so it does not matter which slot a list was in.
  for (TCustomImageList* images : {FLargeImages, FSmallImages, FStateImages})
    if (images) {
      images->UnRegisterChanges(FLargeLink);
      images->UnRegisterChanges(FSmallLink);
      images->UnRegisterChanges(FStateLink);
    }
}

void TCustomListView::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, WC_LISTVIEW);
  // Indexed by TViewStyle, so the entries must keep that type's order; SetViewStyle has the same
  // table. LVS_SHAREIMAGELISTS below stops the window from destroying the image lists along with
  // itself, as they belong to their components.
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  p.Style |= views[FViewStyle] | LVS_SHAREIMAGELISTS | WS_CLIPCHILDREN;
  if (!FMultiSelect) p.Style |= LVS_SINGLESEL;
  if (FOwnerData) p.Style |= LVS_OWNERDATA;
  if (!FReadOnly) p.Style |= LVS_EDITLABELS;
  if (!FHideSelection) p.Style |= LVS_SHOWSELALWAYS;
  if (!FColumnClick) p.Style |= LVS_NOSORTHEADER;
  if (!FShowColumnHeaders) p.Style |= LVS_NOCOLUMNHEADER;
  if (FBorderStyle == bsSingle) p.Style |= WS_BORDER;
}

void TCustomListView::CreateWnd() {
  inherited::CreateWnd();
  HWND h = FHandle;
  // The window is being filled from kept data, so OnChanging, OnChange and OnSelectItem stay
  // silent: a selection put back is not a new selection.
  FQuiet = true;
  DWORD ex = (FRowSelect ? LVS_EX_FULLROWSELECT : 0) | (FCheckboxes ? LVS_EX_CHECKBOXES : 0);
  ::SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES, static_cast<LPARAM>(ex));
  ::SendMessage(h, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(FLargeImages ? FLargeImages->Handle() : nullptr));
  ::SendMessage(h, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FSmallImages ? FSmallImages->Handle() : nullptr));
  ::SendMessage(h, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(FStateImages ? FStateImages->Handle() : nullptr));
  // Columns come before the items, whose sub-item texts need a column to belong to.
  UpdateColumns();
  if (FOwnerData) {
    ::SendMessage(h, LVM_SETITEMCOUNT, static_cast<WPARAM>(FItems->FVirtualCount), 0);
    for (auto [index, state] : FVirtualStates) {
      // The count may have been lowered while there was no window; states kept for rows past it
      // are dropped.
      if (index >= FItems->FVirtualCount) continue;
      LVITEM it{};
      it.state = state;
      it.stateMask = kKeptStates;
      ::SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
    }
  } else {
    for (TListItem* item : FItems->FItems) InsertIntoWindow(item);
  }
  FVirtualStates.clear();
  if (FSavedTop > 0) ::SendMessage(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(FSavedTop), FALSE);
  FSavedTop = 0;
  FQuiet = false;
}

void TCustomListView::DestroyWnd() {
  if (FHandle) {
    HWND h = FHandle;
    // The window goes; the items keep what it knew.
    if (::SendMessage(h, LVM_GETEDITCONTROL, 0, 0)) ::SendMessage(h, LVM_EDITLABEL, static_cast<WPARAM>(-1), 0);
    FSavedTop = static_cast<int32_t>(::SendMessage(h, LVM_GETTOPINDEX, 0, 0));
    if (FOwnerData) {
      // An owner-data list has no items to keep the states in, so rows with any of the kept states
      // are collected as pairs of index and state. CreateWnd applies the pairs and then clears
      // them.
      FVirtualStates.clear();
      for (int32_t i = static_cast<int32_t>(::SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL)); i >= 0;
           i = static_cast<int32_t>(::SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_ALL))) {
        UINT s = static_cast<UINT>(::SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), kKeptStates));
        if (s) FVirtualStates.emplace_back(i, s);
      }
    } else {
      for (TListItem* item : FItems->FItems)
        item->FStates = static_cast<UINT>(::SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(item->FIndex), kKeptStates));
    }
    for (int32_t i = 0; i < FColumns->Count(); ++i) {
      TListColumn* c = FColumns->Items(i);
      // ApplyColumnWidths works out auto widths afresh, so only a fixed column's width, which the
      // user may have dragged, is taken back into FWidth.
      if (!c->AutoSize() && FViewStyle == vsReport)
        c->FWidth = static_cast<int32_t>(::SendMessage(h, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    }
  }
  // Notifications sent by a window on its way out must not look like changes made by the user.
  FQuiet = true;
  inherited::DestroyWnd();
  FQuiet = false;
}

void TCustomListView::InsertIntoWindow(TListItem* item) {
  if (!HandleAllocated() || FOwnerData) return;
  LVITEM it{};
  // Text and images are left as callbacks: the window asks for them through LVN_GETDISPINFO, and
  // DisplayInfo answers from the item's fields. lParam carries the item pointer, by which later
  // notifications find the item without relying on an index.
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
  it.iItem = item->FIndex;
  it.pszText = LPSTR_TEXTCALLBACK;
  it.iImage = I_IMAGECALLBACK;
  it.lParam = reinterpret_cast<LPARAM>(item);
  it.state = item->WindowState() | (item->FStates & kKeptStates);
  it.stateMask = LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK | kKeptStates;
  // The flag is saved and put back rather than cleared, because CreateWnd calls this with FQuiet
  // already set and needs it to stay so.
  bool quiet = FQuiet;
  FQuiet = true;
  ::SendMessage(FHandle, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
  FQuiet = quiet;
  for (int32_t i = 0; i < item->FSubItems->Count(); ++i) {
    LVITEM sub{};
    sub.iSubItem = i + 1;
    sub.pszText = LPSTR_TEXTCALLBACK;
    ::SendMessage(FHandle, LVM_SETITEMTEXT, static_cast<WPARAM>(item->FIndex), reinterpret_cast<LPARAM>(&sub));
  }
}

// WindowState gives overlay and state image together, but only the bits in mask change in the
// window. The selection and focus bits there are not touched.
void TCustomListView::PushState(TListItem* item, UINT mask) {
  if (!HandleAllocated() || item->FIndex < 0) return;
  LVITEM it{};
  it.state = item->WindowState();
  it.stateMask = mask;
  ::SendMessage(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(item->FIndex), reinterpret_cast<LPARAM>(&it));
}

void TCustomListView::UpdateColumns() {
  if (!HandleAllocated()) return;
  // Deletes column 0 again and again until the message fails, which it does once no column is
  // left.
  while (::SendMessage(FHandle, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (int32_t i = 0; i < FColumns->Count(); ++i) {
    LVCOLUMN c{};
    c.mask = LVCF_WIDTH;
    c.cx = FColumns->Items(i)->StoredWidth();
    ::SendMessage(FHandle, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    UpdateColumn(i);
  }
  // While columns are still being added, the room is also shared out to columns the window does
  // not have yet. This last pass runs with all of them in place.
  ApplyColumnWidths();
}

void TCustomListView::UpdateColumn(int32_t index) {
  if (!HandleAllocated() || index < 0 || index >= FColumns->Count()) return;
  TListColumn* col = FColumns->Items(index);
  // Indexed by TAlignment, so the entries must keep the order of that type.
  static const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
  // The structure takes a non-const pointer, so a local copy of the caption is passed; it lives
  // until the message has been handled.
  String caption = col->Caption();
  LVCOLUMN c{};
  c.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
  c.fmt = formats[col->Alignment()];
  c.cx = col->StoredWidth();
  c.pszText = caption.data();
  ::SendMessage(FHandle, LVM_SETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c));
  if (col->AutoSize()) ApplyColumnWidths();
}

void TCustomListView::ApplyColumnWidths() {
  if (!HandleAllocated()) return;
  // Auto-sized columns share what the fixed ones leave of the client width.
  int32_t fixed = 0, autos = 0;
  for (int32_t i = 0; i < FColumns->Count(); ++i) {
    if (FColumns->Items(i)->AutoSize()) ++autos;
    else fixed += FColumns->Items(i)->StoredWidth();
  }
  if (autos == 0) return;
  RECT r{};
  ::GetClientRect(FHandle, &r);
  // With a client width of 305, fixed columns of 100 in all and two auto columns, the room is 205.
  // Each gets 102, and the remainder 205 % 2 = 1 goes to the first, giving 103 and 102 with no
  // pixel left over. When the fixed columns alone are too wide, the room is 0.
  int32_t room = std::max<int32_t>(0, r.right - fixed);
  int32_t k = 0;
  for (int32_t i = 0; i < FColumns->Count(); ++i) {
    if (!FColumns->Items(i)->AutoSize()) continue;
    int32_t w = room / autos + (k++ < room % autos ? 1 : 0);
    ::SendMessage(FHandle, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(std::max(w, 0), 0));
  }
}

void TCustomListView::Resize() {
  ApplyColumnWidths();
  inherited::Resize();
}

// While csLoading is set SortIfNeeded only notes the request, so streamed items arrive in stored
// order. Columns and sorting are brought up to date after the inherited call has finished the
// loading.
void TCustomListView::Loaded() {
  inherited::Loaded();
  UpdateColumns();
  SortIfNeeded();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // One image list may fill several slots, hence three separate tests with no else; a slot left
  // out would keep a pointer to a component that is going away.
  if (component == FLargeImages) SetLargeImages(nullptr);
  if (component == FSmallImages) SetSmallImages(nullptr);
  if (component == FStateImages) SetStateImages(nullptr);
}

namespace {
// Puts an image list into one of a view's slots: change link and free notification moved over, the window
// told through its set-image-list message.
void AttachImageList(TWinControl* view, TCustomImageList*& slot, TChangeLink* link, UINT message, WPARAM which,
                     TCustomImageList* v) {
  if (slot == v) return;
  if (slot) slot->UnRegisterChanges(link);
  // slot refers to the view's own field, so the new list is in place before the window is told.
  // FreeNotification below is what makes the view's Notification run when the list is destroyed,
  // so that the slot can be cleared.
  slot = v;
  if (v) {
    v->RegisterChanges(link);
    v->FreeNotification(view);
  }
  if (view->HandleAllocated()) {
    ::SendMessage(view->Handle(), message, which, reinterpret_cast<LPARAM>(v ? v->Handle() : nullptr));
    view->Invalidate();
  }
}
}  // namespace

void TCustomListView::SetImageList(TCustomImageList*& slot, TChangeLink* link, WPARAM which, TCustomImageList* v) {
  AttachImageList(this, slot, link, LVM_SETIMAGELIST, which, v);
}

void TCustomListView::ImageListChange(TObject* sender) {
  if (!HandleAllocated()) return;
  // The sender is the changed image list itself. Its handle is sent again for each slot it fills,
  // as one list may serve as both large and small images.
  auto* images = dynamic_cast<TCustomImageList*>(sender);
  if (!images) return;
  HIMAGELIST h = images->Handle();
  if (images == FLargeImages) ::SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(h));
  if (images == FSmallImages) ::SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(h));
  if (images == FStateImages) ::SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(h));
  Invalidate();
}

// The flag takes effect by making the window again, because CreateParams reads it at that point.
// DestroyWnd and CreateWnd carry selection, focus and column widths across.
void TCustomListView::SetStyleFlag(bool& flag, bool v) {
  if (flag == v) return;
  flag = v;
  RecreateWnd();
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (FViewStyle == v) return;
  FViewStyle = v;
  if (!HandleAllocated()) return;
  // The view type can change in a live window: only the LVS_TYPEMASK bits are swapped and the
  // other style bits stay. No window is made again, so selection and scroll state need no saving.
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  LONG style = ::GetWindowLong(FHandle, GWL_STYLE);
  ::SetWindowLong(FHandle, GWL_STYLE, static_cast<LONG>((static_cast<DWORD>(style) & ~LVS_TYPEMASK) | views[v]));
  ApplyColumnWidths();
  Invalidate();
}

void TCustomListView::SetOwnerData(bool v) {
  if (FOwnerData == v) return;
  // Cleared while FOwnerData still has its old value, because TListItems::Clear takes a different
  // path in each mode. After the switch it would only reset the count and leave the real items
  // behind.
  Clear();
  FItems->FVirtualCount = 0;
  FOwnerData = v;
  RecreateWnd();
}

void TCustomListView::SetRowSelect(bool v) {
  if (FRowSelect == v) return;
  FRowSelect = v;
  // The first argument is a mask, so only this one extended style changes and the check boxes stay
  // as they are.
  if (HandleAllocated())
    ::SendMessage(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, v ? LVS_EX_FULLROWSELECT : 0);
}

void TCustomListView::SetCheckboxes(bool v) {
  if (FCheckboxes == v) return;
  FCheckboxes = v;
  if (HandleAllocated()) ::SendMessage(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, v ? LVS_EX_CHECKBOXES : 0);
}

void TCustomListView::SetSortType(TSortType v) {
  if (FSortType == v) return;
  FSortType = v;
  SortIfNeeded();
}

void TCustomListView::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  RecreateWnd();
}

void TCustomListView::SortIfNeeded() {
  if (FSortType == stNone || FOwnerData) return;
  // During an update or while loading, the sort is only noted. EndUpdate or Loaded carries it out,
  // so adding 1000 items inside one update sorts once instead of 1000 times.
  if (FItems->FUpdateCount > 0 || ComponentState().Contains(csLoading)) {
    FSortPending = true;
    return;
  }
  FSortPending = false;
  AlphaSort();
}

// OnCompare, when set, decides alone and the sort type is not consulted. Otherwise stData compares
// the data pointers by value; the other types compare captions without regard to case, and stBoth
// lets the data decide between equal captions.
int32_t TCustomListView::DoCompare(TListItem* a, TListItem* b, int32_t data) {
  if (OnCompare) {
    int32_t result = 0;
    OnCompare(this, a, b, data, result);
    return result;
  }
  auto byData = [&] { return a->FData < b->FData ? -1 : a->FData > b->FData ? 1 : 0; };
  if (FSortType == stData) return byData();
  int32_t r = AnsiCompareText(a->FCaption, b->FCaption);
  if (r == 0 && FSortType == stBoth) r = byData();
  return r;
}

bool TCustomListView::AlphaSort() {
  return CustomSort(nullptr, 0);
}

bool TCustomListView::CustomSort(TLVCompare compare, LPARAM data) {
  if (FOwnerData) return false;
  auto& items = FItems->FItems;
  // A stable sort keeps items that compare equal in their former order.
  std::stable_sort(items.begin(), items.end(), [&](TListItem* a, TListItem* b) {
    int r = compare ? compare(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), data)
                    : DoCompare(a, b, static_cast<int32_t>(data));
    return r < 0;
  });
  // Must come between the two sorts, because the window's comparison below goes by the fresh
  // FIndex values and does not ask the caller's function again.
  FItems->Renumber(0);
  if (HandleAllocated()) {
    // The window takes the order the items now have.
    PFNLVCOMPARE byIndex = [](LPARAM a, LPARAM b, LPARAM) {
      return Sign(reinterpret_cast<TListItem*>(a)->Index() - reinterpret_cast<TListItem*>(b)->Index());
    };
    ::SendMessage(FHandle, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(byIndex));
  }
  return true;
}

// Sets each field back before OnData runs, so that a handler which fills in only the caption does
// not show the image or sub-items of the row asked for before. The index is set first because the
// handler needs it to know which row is wanted.
TListItem* TCustomListView::TempItem(int32_t index) {
  TListItem* t = FTempItem;
  t->FIndex = index;
  t->FCaption.clear();
  t->FSubItems->SetOnChange(nullptr);
  t->FSubItems->Clear();
  t->FSubItems->SetOnChange(TNotifyEvent(t, &TListItem::SubItemsChanged));
  t->FImageIndex = 0;
  t->FOverlayIndex = -1;
  t->FStateIndex = -1;
  t->FData = nullptr;
  OwnerDataFetch(t, TItemRequest{irText, irImage, irParam, irState});
  return t;
}

bool TCustomListView::OwnerDataFetch(TListItem* item, TItemRequest) {
  if (!OnData) return false;
  OnData(this, item);
  return true;
}

int32_t TCustomListView::OwnerDataFind(TItemFind find, const String& findString, POINT findPosition, void* findData,
                                       int32_t startIndex, TSearchDirection direction, bool wrap) {
  // -1, not found, stands unless the OnDataFind handler sets index.
  int32_t index = -1;
  if (OnDataFind) OnDataFind(this, find, findString, findPosition, findData, startIndex, direction, wrap, index);
  return index;
}

// Owner-data rows carry no pointer, so they are presented through FTempItem, and the range check
// turns away an index of -1, by which the window means all rows. For a normal list the pointer in
// lParam is used when present, else the index.
TListItem* TCustomListView::ItemOfNotify(int32_t index, LPARAM param) {
  if (FOwnerData) return index >= 0 && index < FItems->FVirtualCount ? TempItem(index) : nullptr;
  if (param) return reinterpret_cast<TListItem*>(param);
  return index >= 0 && index < static_cast<int32_t>(FItems->FItems.size()) ? FItems->FItems[static_cast<size_t>(index)] : nullptr;
}

void TCustomListView::DisplayInfo(NMLVDISPINFO* di) {
  LVITEM& it = di->item;
  TListItem* item = ItemOfNotify(it.iItem, it.lParam);
  if (!item) return;
  if (it.mask & LVIF_TEXT) {
    // Sub-item 0 is the caption, so column 2 reads Strings(1). A row with fewer sub-items than
    // there are columns shows empty text in the rest.
    int sub = it.iSubItem;
    String text = sub == 0 ? item->FCaption : sub - 1 < item->FSubItems->Count() ? item->FSubItems->Strings(sub - 1) : String();
    CopyText(text, it.pszText, it.cchTextMax);
  }
  if ((it.mask & LVIF_IMAGE) && it.iSubItem == 0) it.iImage = item->FImageIndex;
  if (it.mask & LVIF_STATE) {
    // Only the overlay and state image bits are replaced; whatever else the window passed in state
    // is handed back as it came.
    UINT mine = LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;
    it.state = (it.state & ~mine) | item->WindowState();
    it.stateMask |= mine;
  }
  if ((it.mask & LVIF_PARAM) && FOwnerData) it.lParam = 0;
}

void TCustomListView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  m.Result = 0;
  if (ComponentState().Contains(csDestroying)) return;
  switch (hdr->code) {
    case LVN_GETDISPINFO: DisplayInfo(reinterpret_cast<NMLVDISPINFO*>(hdr)); break;
    case LVN_ITEMCHANGING: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      // TRUE refuses the change. While FQuiet is set the program is putting states back, and no
      // handler may refuse that.
      if (FQuiet || nm->uChanged != LVIF_STATE) break;
      if (TListItem* item = ItemOfNotify(nm->iItem, nm->lParam); item && !CanChange(item, ctState)) m.Result = TRUE;
      break;
    }
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      TListItem* item = ItemOfNotify(nm->iItem, nm->lParam);
      if (!item) break;
      // FStates follows the window even when quiet; only the events below are held back.
      if (!FOwnerData) item->FStates = nm->uNewState & kKeptStates;
      if (FQuiet || nm->uChanged != LVIF_STATE) break;
      Change(item, ctState);
      bool was = (nm->uOldState & LVIS_SELECTED) != 0, now = (nm->uNewState & LVIS_SELECTED) != 0;
      // Fetched again because, in an owner-data list, an OnChange handler may have read another
      // row into the shared FTempItem.
      if (was != now) DoSelectItem(ItemOfNotify(nm->iItem, nm->lParam), now);
      break;
    }
    case LVN_BEGINLABELEDIT: {
      auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
      TListItem* item = ItemOfNotify(di->item.iItem, di->item.lParam);
      // TRUE forbids the edit, so the answer of CanEdit is turned round. A row for which no item
      // is found cannot be edited either.
      m.Result = item && CanEdit(item) ? FALSE : TRUE;
      break;
    }
    case LVN_ENDLABELEDIT: {
      auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
      TListItem* item = ItemOfNotify(di->item.iItem, di->item.lParam);
      // A null text means that the edit was cancelled, in which case OnEdited is not raised.
      if (item && di->item.pszText) {
        String s = di->item.pszText;
        Edit(item, s);
      }
      // The text stays ours: the window keeps asking for it.
      m.Result = FALSE;
      break;
    }
    case LVN_COLUMNCLICK: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      if (nm->iSubItem >= 0 && nm->iSubItem < FColumns->Count()) ColClick(FColumns->Items(nm->iSubItem));
      break;
    }
    default: break;
  }
}

void TCustomListView::WMGetDlgCode(TMessage& m) {
  DefaultHandler(m);
  // Enter and Esc belong to the label editor while it is open.
  if (IsEditing()) m.Result |= DLGC_WANTALLKEYS;
}

bool TCustomListView::CanChange(TListItem* item, TItemChange change) {
  // With no handler, or one that leaves allow alone, the change goes ahead.
  bool allow = true;
  if (OnChanging) OnChanging(this, item, change, allow);
  return allow;
}

void TCustomListView::Change(TListItem* item, TItemChange change) {
  if (OnChange) OnChange(this, item, change);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) {
  if (OnSelectItem) OnSelectItem(this, item, selected);
}

void TCustomListView::ColClick(TListColumn* column) {
  if (OnColumnClick) OnColumnClick(this, column);
}

bool TCustomListView::CanEdit(TListItem* item) {
  // ReadOnly refuses before the handler is asked, so OnEditing cannot open a label in a read-only
  // list.
  bool allow = !FReadOnly;
  if (allow && OnEditing) OnEditing(this, item, allow);
  return allow;
}

void TCustomListView::Edit(TListItem* item, String& s) {
  // The handler gets s by reference, and the caption takes whatever it leaves there. An owner-data
  // list has no item to store the text in, so its handler is the only one to receive it.
  if (OnEdited) OnEdited(this, item, s);
  if (!FOwnerData) item->SetCaption(s);
}

void TCustomListView::Delete(TListItem* item) {
  if (OnDeletion) OnDeletion(this, item);
}

void TCustomListView::InsertItem(TListItem* item) {
  if (OnInsert) OnInsert(this, item);
}

// When several rows are selected this is the first of them, whether the window answers or the kept
// states do.
TListItem* TCustomListView::Selected() {
  if (HandleAllocated()) {
    int32_t i = static_cast<int32_t>(::SendMessage(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return i >= 0 ? FItems->Item(i) : nullptr;
  }
  for (TListItem* item : FItems->FItems)
    if (item->FStates & LVIS_SELECTED) return item;
  return nullptr;
}

// Index -1 addresses all rows at once, so null clears the whole selection. A non-null item is only
// added to it when MultiSelect is on; the rows already selected stay selected.
void TCustomListView::SetSelected(TListItem* v) {
  if (v) {
    v->SetSelected(true);
    return;
  }
  if (HandleAllocated()) {
    LVITEM it{};
    it.stateMask = LVIS_SELECTED;
    ::SendMessage(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
  } else {
    for (TListItem* item : FItems->FItems) item->FStates &= ~LVIS_SELECTED;
  }
}

TListItem* TCustomListView::ItemFocused() {
  if (HandleAllocated()) {
    int32_t i = static_cast<int32_t>(::SendMessage(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    return i >= 0 ? FItems->Item(i) : nullptr;
  }
  for (TListItem* item : FItems->FItems)
    if (item->FStates & LVIS_FOCUSED) return item;
  return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* v) {
  // Only one row has the focus at a time, so null just takes it from that row.
  if (v) {
    v->SetFocused(true);
  } else if (TListItem* f = ItemFocused()) {
    f->SetFocused(false);
  }
}

int32_t TCustomListView::SelCount() {
  if (HandleAllocated()) return static_cast<int32_t>(::SendMessage(FHandle, LVM_GETSELECTEDCOUNT, 0, 0));
  int32_t n = 0;
  for (TListItem* item : FItems->FItems)
    if (item->FStates & LVIS_SELECTED) ++n;
  return n;
}

// The search starts after start and does not look at it; null begins before the first row. The
// states are combined, so a row must have all of those asked for. Directions other than sdAbove
// and sdBelow add no flag and simply go on by index.
TListItem* TCustomListView::GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states) {
  UINT flags = 0;
  if (states.Contains(isSelected)) flags |= LVNI_SELECTED;
  if (states.Contains(isFocused)) flags |= LVNI_FOCUSED;
  if (states.Contains(isCut)) flags |= LVNI_CUT;
  if (states.Contains(isDropHilited)) flags |= LVNI_DROPHILITED;
  if (direction == sdAbove) flags |= LVNI_ABOVE;
  if (direction == sdBelow) flags |= LVNI_BELOW;
  int32_t from = start ? start->FIndex : -1;
  int32_t i = static_cast<int32_t>(::SendMessage(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(from), static_cast<LPARAM>(flags)));
  return i >= 0 ? FItems->Item(i) : nullptr;
}

TListItem* TCustomListView::GetItemAt(int32_t x, int32_t y) {
  LVHITTESTINFO hi{};
  hi.pt = POINT{x, y};
  int32_t i = static_cast<int32_t>(::SendMessage(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)));
  return i >= 0 && (hi.flags & LVHT_ONITEM) ? FItems->Item(i) : nullptr;
}

THitTests TCustomListView::GetHitTestInfoAt(int32_t x, int32_t y) {
  LVHITTESTINFO hi{};
  hi.pt = POINT{x, y};
  ::SendMessage(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
  THitTests r;
  UINT f = hi.flags;
  if (f & LVHT_NOWHERE) r.Include(htNowhere);
  if (hi.iItem >= 0) {
    if (f & LVHT_ONITEMICON) r.Include(htOnIcon);
    if (f & LVHT_ONITEMLABEL) r.Include(htOnLabel);
    if (f & LVHT_ONITEMSTATEICON) r.Include(htOnStateIcon);
    // LVHT_ONITEM is the union of the three bits above, so htOnItem comes along with each of them.
    if (f & LVHT_ONITEM) r.Include(htOnItem);
  } else {
    // Outside every item the value of the state-icon bit means "above".
    if (f & LVHT_ABOVE) r.Include(htAbove);
    if (f & LVHT_BELOW) r.Include(htBelow);
    if (f & LVHT_TOLEFT) r.Include(htToLeft);
    if (f & LVHT_TORIGHT) r.Include(htToRight);
  }
  return r;
}

TListItem* TCustomListView::TopItem() {
  // The top index has a meaning only in the list and report views; the icon views have no top row.
  if (FViewStyle == vsIcon || FViewStyle == vsSmallIcon || FItems->Count() == 0) return nullptr;
  int32_t i = static_cast<int32_t>(::SendMessage(Handle(), LVM_GETTOPINDEX, 0, 0));
  return i >= 0 && i < FItems->Count() ? FItems->Item(i) : nullptr;
}

int32_t TCustomListView::VisibleRowCount() {
  return static_cast<int32_t>(::SendMessage(Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
}

TListItem* TCustomListView::FindCaption(int32_t startIndex, const String& value, bool partial, bool inclusive, bool wrap) {
  int32_t n = FItems->Count();
  if (FOwnerData) {
    int32_t i = OwnerDataFind(partial ? ifPartialString : ifExactString, value, POINT{0, 0}, nullptr,
                              inclusive ? startIndex : startIndex + 1, sdAll, wrap);
    return i >= 0 && i < n ? FItems->Item(i) : nullptr;
  }
  // Looks at up to n rows from first on. With 5 items, startIndex 3, not inclusive and wrapping,
  // the order is 4, 0, 1, 2, 3, so the starting row is tried last. Without wrap the search ends
  // after row 4. A startIndex of -1, not inclusive, begins at row 0.
  int32_t first = inclusive ? startIndex : startIndex + 1;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = first + k;
    if (i >= n) {
      if (!wrap) break;
      i -= n;
    }
    if (i < 0) continue;
    const String& c = FItems->FItems[static_cast<size_t>(i)]->FCaption;
    if (partial ? AnsiStartsText(value, c) : AnsiSameText(value, c)) return FItems->FItems[static_cast<size_t>(i)];
  }
  return nullptr;
}

TListItem* TCustomListView::FindData(int32_t startIndex, void* value, bool inclusive, bool wrap) {
  int32_t n = FItems->Count();
  if (FOwnerData) {
    int32_t i = OwnerDataFind(ifData, String(), POINT{0, 0}, value, inclusive ? startIndex : startIndex + 1, sdAll, wrap);
    return i >= 0 && i < n ? FItems->Item(i) : nullptr;
  }
  // The same walk as in FindCaption; the stored pointer is compared by value, not by what it
  // points to.
  int32_t first = inclusive ? startIndex : startIndex + 1;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = first + k;
    if (i >= n) {
      if (!wrap) break;
      i -= n;
    }
    if (i >= 0 && FItems->FItems[static_cast<size_t>(i)]->FData == value) return FItems->FItems[static_cast<size_t>(i)];
  }
  return nullptr;
}

bool TCustomListView::IsEditing() {
  return HandleAllocated() && ::SendMessage(FHandle, LVM_GETEDITCONTROL, 0, 0) != 0;
}

void TCustomListView::Scroll(int32_t dx, int32_t dy) {
  ::SendMessage(Handle(), LVM_SCROLL, static_cast<WPARAM>(dx), static_cast<LPARAM>(dy));
}

void TCustomListView::UpdateItems(int32_t first, int32_t last) {
  if (HandleAllocated()) ::SendMessage(FHandle, LVM_REDRAWITEMS, static_cast<WPARAM>(first), last);
}

// ===================================================================================================
// TTreeNode

TTreeNode::TTreeNode(TTreeNodes* owner) : FOwner(owner) {}

TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

// Copies the node's own fields but not its children; TTreeNodes::Assign walks the tree and calls
// this node by node. The cut mark and the expansion are not copied.
void TTreeNode::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TTreeNode*>(source)) {
    SetText(s->FText);
    FData = s->FData;
    SetImageIndex(s->FImageIndex);
    SetSelectedIndex(s->FSelectedIndex);
    SetOverlayIndex(s->FOverlayIndex);
    SetStateIndex(s->FStateIndex);
    SetHasChildren(s->FHasChildren);
    return;
  }
  inherited::Assign(source);
}

UINT TTreeNode::WindowState() const {
  return OverlayBits(FOverlayIndex) | StateImageBits(FStateIndex) | (FCut ? TVIS_CUT : 0);
}

// Hands the parts of mask to the window: TVIF_TEXT, TVIF_CHILDREN, TVIF_STATE (overlay, state image, cut).
void TTreeNode::Push(UINT mask) {
  TCustomTreeView* tv = TreeView();
  // FItemId is null while the node has no item in a window. The fields then simply keep the new
  // value, and InsertIntoWindow passes it on later.
  if (!tv->HandleAllocated() || !FItemId) return;
  TVITEM it{};
  it.mask = TVIF_HANDLE | mask;
  it.hItem = FItemId;
  // The structure takes a non-const pointer, so a copy is passed. Parts that are filled in below
  // but not named in mask are ignored by the window.
  String text = FText;
  it.pszText = text.data();
  it.cChildren = FHasChildren ? 1 : 0;
  it.state = WindowState();
  it.stateMask = TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK | TVIS_CUT;
  ::SendMessage(tv->Handle(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

void TTreeNode::SetText(const String& v) {
  if (FText == v) return;
  FText = v;
  Push(TVIF_TEXT);
  // A new text can change the node's place only among its siblings, so just that one level is
  // sorted; a null parent means the roots.
  TreeView()->SortIfNeeded(FParent);
}

void TTreeNode::SetData(void* v) {
  FData = v;
  TSortType st = TreeView()->SortType();
  if (st == stData || st == stBoth) TreeView()->SortIfNeeded(FParent);
}

// A changed image repaints the node's row (unchanged values repaint nothing: handlers of
// OnGetImageIndex set the index while the row is being painted).
void TTreeNode::RepaintRow() {
  TCustomTreeView* tv = TreeView();
  if (!tv->HandleAllocated() || !FItemId) return;
  // A node that is not on view gives an empty rectangle, so nothing is repainted for it.
  RECT r = DisplayRect(false);
  ::InvalidateRect(tv->Handle(), &r, TRUE);
}

void TTreeNode::SetImageIndex(int32_t v) {
  if (FImageIndex == v) return;
  // The window was given I_IMAGECALLBACK instead of the number, so a repaint is enough: it asks
  // for the index again through TVN_GETDISPINFO.
  FImageIndex = v;
  RepaintRow();
}

void TTreeNode::SetSelectedIndex(int32_t v) {
  if (FSelectedIndex == v) return;
  FSelectedIndex = v;
  RepaintRow();
}

void TTreeNode::SetOverlayIndex(int32_t v) {
  if (FOverlayIndex == v) return;
  FOverlayIndex = v;
  Push(TVIF_STATE);
}

void TTreeNode::SetStateIndex(int32_t v) {
  if (FStateIndex == v) return;
  FStateIndex = v;
  Push(TVIF_STATE);
}

void TTreeNode::SetCut(bool v) {
  if (FCut == v) return;
  FCut = v;
  Push(TVIF_STATE);
}

void TTreeNode::SetHasChildren(bool v) {
  // The flag may be true while there are no children yet. The node then shows a button, and Expand
  // still asks OnExpanding, whose handler can add the children at that moment.
  FHasChildren = v;
  Push(TVIF_CHILDREN);
  if (!v && FChildren.empty()) {
    // Nothing left to show: the node is no longer expanded.
    FExpanded = false;
    TCustomTreeView* tv = TreeView();
    if (tv->HandleAllocated() && FItemId) {
      TVITEM it{};
      it.mask = TVIF_HANDLE | TVIF_STATE;
      it.hItem = FItemId;
      // The expanded-once mark is cleared too, because the window sends no expanding notification
      // for a node that still carries it.
      it.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      ::SendMessage(tv->Handle(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
  }
}

bool TTreeNode::Expanded() const {
  TCustomTreeView* tv = TreeView();
  if (tv->HandleAllocated() && FItemId)
    return (::SendMessage(tv->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  return FExpanded;
}

void TTreeNode::SetExpanded(bool v) {
  if (v) Expand(false);
  else Collapse(false);
}

void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* tv = TreeView();
  if (!Expanded() && (FHasChildren || !FChildren.empty())) {
    // The events are asked here, not through the window's notifications, so that a refusal holds for
    // code as for the user; the window's own notifications are ignored meanwhile.
    tv->FManualNotify = true;
    try {
      if (tv->CanExpand(this)) {
        if (tv->HandleAllocated() && FItemId)
          ::SendMessage(tv->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(FItemId));
        else if (FHasChildren || !FChildren.empty())
          FExpanded = true;
        // Asked again, since the window does not expand a node that has gained no children;
        // OnExpanded is then not raised.
        if (Expanded()) tv->Expand(this);
      }
    } catch (...) {
      tv->FManualNotify = false;
      throw;
    }
    tv->FManualNotify = false;
  }
  // The recursion goes on even if this node was already expanded or was refused. It runs over a
  // copy of the child list, so a handler that adds nodes does not disturb the loop.
  if (recurse)
    for (TTreeNode* k : std::vector<TTreeNode*>(FChildren)) k->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  TCustomTreeView* tv = TreeView();
  // Children are collapsed before the node itself, so OnCollapsed is raised from the innermost
  // level outwards.
  if (recurse)
    for (TTreeNode* k : std::vector<TTreeNode*>(FChildren)) k->Collapse(true);
  if (!Expanded()) return;
  tv->FManualNotify = true;
  try {
    if (tv->CanCollapse(this)) {
      if (tv->HandleAllocated() && FItemId)
        ::SendMessage(tv->Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(FItemId));
      FExpanded = false;
      tv->Collapse(this);
    }
  } catch (...) {
    tv->FManualNotify = false;
    throw;
  }
  tv->FManualNotify = false;
}

bool TTreeNode::Selected() const { return TreeView()->Selected() == this; }

void TTreeNode::SetSelected(bool v) {
  TCustomTreeView* tv = TreeView();
  // False takes the selection away only if this node has it; another node's selection is left
  // alone.
  if (v) tv->SetSelected(this);
  else if (tv->Selected() == this) tv->SetSelected(nullptr);
}

bool TTreeNode::DropTarget() const { return const_cast<TCustomTreeView*>(TreeView())->DropTarget() == this; }

void TTreeNode::SetDropTarget(bool v) {
  TCustomTreeView* tv = TreeView();
  if (v) tv->SetDropTarget(this);
  else if (tv->DropTarget() == this) tv->SetDropTarget(nullptr);
}

// Visible here means that each ancestor is expanded. A node that is merely scrolled out of the
// window still counts as visible.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->Expanded()) return false;
  return true;
}

TTreeNode* TTreeNode::Item(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError("Tree node index out of bounds (" + IntToStr(index) + ")");
  return FChildren[static_cast<size_t>(index)];
}

int32_t TTreeNode::IndexOf(TTreeNode* child) const {
  auto it = std::find(FChildren.begin(), FChildren.end(), child);
  return it == FChildren.end() ? -1 : static_cast<int32_t>(it - FChildren.begin());
}

// Found by searching the siblings, not kept in a field as for list items, so the cost grows with
// the number of siblings. A node that is not attached anywhere gives -1.
int32_t TTreeNode::Index() const {
  const auto& sib = FParent ? FParent->FChildren : FOwner->FRoots;
  auto it = std::find(sib.begin(), sib.end(), this);
  return it == sib.end() ? -1 : static_cast<int32_t>(it - sib.begin());
}

int32_t TTreeNode::Level() const {
  int32_t n = 0;
  for (TTreeNode* p = FParent; p; p = p->FParent) ++n;
  return n;
}

int32_t TTreeNode::AbsoluteIndex() const {
  int32_t n = 0;
  for (TTreeNode* p = FOwner->GetFirstNode(); p; p = p->GetNext(), ++n)
    if (p == this) return n;
  return -1;
}

bool TTreeNode::HasAsParent(TTreeNode* node) const {
  for (TTreeNode* p = FParent; p; p = p->FParent)
    if (p == node) return true;
  return false;
}

TTreeNode* TTreeNode::getNextSibling() const {
  const auto& sib = FParent ? FParent->FChildren : FOwner->FRoots;
  auto it = std::find(sib.begin(), sib.end(), this);
  return it == sib.end() || it + 1 == sib.end() ? nullptr : *(it + 1);
}

TTreeNode* TTreeNode::getPrevSibling() const {
  const auto& sib = FParent ? FParent->FChildren : FOwner->FRoots;
  auto it = std::find(sib.begin(), sib.end(), this);
  return it == sib.end() || it == sib.begin() ? nullptr : *(it - 1);
}

// Depth-first order: the first child, else the next sibling, else the next sibling of the nearest
// ancestor that has one. For a root A with children B and D, and C under B, the walk goes A, B, C,
// D and then null.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

// The reverse of GetNext: the previous sibling's last and deepest descendant, else the parent. In
// a root A with children B and D, and C under B, D leads back to C and B leads back to A.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* p = getPrevSibling();
  if (!p) return FParent;
  while (!p->FChildren.empty()) p = p->FChildren.back();
  return p;
}

// A node hidden under a collapsed ancestor gives null. The children of a collapsed node are
// stepped over.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (!IsVisible()) return nullptr;
  if (!FChildren.empty() && Expanded()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* p = getPrevSibling();
  if (!p) return FParent;
  while (!p->FChildren.empty() && p->Expanded()) p = p->FChildren.back();
  return p;
}

void TTreeNode::MakeVisible() {
  TCustomTreeView* tv = TreeView();
  if (tv->HandleAllocated() && FItemId) {
    ::SendMessage(tv->Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItemId));
  } else {
    // Without a window the ancestors are only marked and OnExpanding is not asked.
    // InsertIntoWindow turns the marks into expanded items when a window is made.
    for (TTreeNode* p = FParent; p; p = p->FParent) p->FExpanded = true;
  }
}

void TTreeNode::Delete() {
  if (!FDeleting) Free();
}

// Freeing a node is deleting it: it leaves the window and its parent, its children go first, and each
// node is announced to OnDeletion once its children are gone.
void TTreeNode::BeforeDestruction() {
  // Set before anything else so that the children freed below see it. They then leave the window
  // and the sibling vector alone, because deleting this window item takes its whole subtree along
  // and FChildren has already been swapped out.
  FDeleting = true;
  TCustomTreeView* tv = TreeView();
  bool inDeletedParent = FParent && FParent->FDeleting;
  if (!inDeletedParent && !FOwner->FDestroying) {
    if (tv->HandleAllocated() && FItemId) ::SendMessage(tv->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(FItemId));
    auto& sib = FOwner->SiblingsOf(FParent);
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  std::vector<TTreeNode*> kids;
  kids.swap(FChildren);
  for (TTreeNode* k : kids) k->Free();
  if (!FOwner->FDestroying) tv->Delete(this);
  // While there is no window the view holds these three nodes as bare pointers, so a node that
  // dies has to withdraw itself, or CreateWnd would use a freed one.
  if (tv->FSavedSelected == this) tv->FSavedSelected = nullptr;
  if (tv->FSavedTop == this) tv->FSavedTop = nullptr;
  if (tv->FSavedDrop == this) tv->FSavedDrop = nullptr;
  FItemId = nullptr;
  // The last child to go tells its parent that none are left, which takes away the button and the
  // expansion. A parent that is itself being deleted needs no such update.
  if (!inDeletedParent && FParent && !FParent->FDeleting && FParent->FChildren.empty()) FParent->SetHasChildren(false);
  inherited::BeforeDestruction();
}

void TTreeNode::DeleteChildren() {
  TCustomTreeView* tv = TreeView();
  // The children go from the back, so erasing one from the vector does not move the others, and
  // sorting and repainting wait for EndUpdate.
  tv->Items()->BeginUpdate();
  while (!FChildren.empty()) FChildren.back()->Delete();
  tv->Items()->EndUpdate();
  FExpanded = false;
  SetHasChildren(false);
}

bool TTreeNode::EditText() {
  TCustomTreeView* tv = TreeView();
  if (!FItemId || !tv->CanFocus()) return false;
  tv->SetFocus();
  return ::SendMessage(tv->Handle(), TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(FItemId)) != 0;
}

void TTreeNode::EndEdit(bool cancel) {
  TCustomTreeView* tv = TreeView();
  if (tv->HandleAllocated()) ::SendMessage(tv->Handle(), TVM_ENDEDITLABELNOW, cancel ? TRUE : FALSE, 0);
}

void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  // A node placed under its own descendant would form a ring cut off from the roots, so this is
  // refused before anything has changed.
  if (destination == this || (destination && destination->HasAsParent(this)))
    throw EInvalidOperation("Cannot move a node into itself");
  TCustomTreeView* tv = TreeView();
  bool live = tv->HandleAllocated() && FItemId;
  bool wasSelected = live && Selected();
  if (live) {
    // The window loses the subtree quietly; it comes back at the new place with its expansion.
    std::function<void(TTreeNode*)> keep = [&](TTreeNode* n) {
      // Read before the window item is deleted; afterwards Expanded() can only fall back on
      // FExpanded.
      n->FExpanded = n->Expanded();
      for (TTreeNode* k : n->FChildren) keep(k);
    };
    keep(this);
    // Deleting the selected item makes the window move its selection elsewhere, and FQuiet keeps
    // that from reaching OnChanging and OnChange.
    ++tv->FQuiet;
    ::SendMessage(tv->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(FItemId));
    --tv->FQuiet;
    // All the subtree's handles died with the window item. With them set to null, a method called
    // before Attach works on the fields instead of addressing a dead item.
    std::function<void(TTreeNode*)> forget = [&](TTreeNode* n) {
      n->FItemId = nullptr;
      for (TTreeNode* k : n->FChildren) forget(k);
    };
    forget(this);
  }
  TTreeNode* oldParent = FParent;
  auto& oldSib = FOwner->SiblingsOf(FParent);
  // Taken out before the new position is worked out, so sizes and indexes no longer count this
  // node: the first of three siblings moved to the end by naAdd gets position 2, not 3.
  oldSib.erase(std::remove(oldSib.begin(), oldSib.end(), this), oldSib.end());
  if (oldParent && oldParent->FChildren.empty()) {
    oldParent->FExpanded = false;
    oldParent->SetHasChildren(false);
  }
  TTreeNode* parent = nullptr;
  size_t pos = 0;
  // destination is a sibling for naAdd, naAddFirst and naInsert, and the parent for the two child
  // modes. Null stands for the root level in each mode, and naInsert without a destination
  // appends.
  switch (mode) {
    case naAdd:
    case naAddFirst:
      parent = destination ? destination->FParent : nullptr;
      pos = mode == naAdd ? FOwner->SiblingsOf(parent).size() : 0;
      break;
    case naAddChild:
    case naAddChildFirst:
      parent = destination;
      pos = mode == naAddChild ? FOwner->SiblingsOf(parent).size() : 0;
      break;
    case naInsert:
      parent = destination ? destination->FParent : nullptr;
      pos = destination ? static_cast<size_t>(destination->Index()) : FOwner->SiblingsOf(parent).size();
      break;
  }
  FOwner->Attach(this, parent, pos);
  // The selection was lost with the old window item. It is put back quietly, since for the program
  // the selected node has not changed.
  if (wasSelected) {
    ++tv->FQuiet;
    ::SendMessage(tv->Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FItemId));
    --tv->FQuiet;
  }
}

bool TTreeNode::AlphaSort(bool recurse) { return CustomSort(nullptr, 0, recurse); }

bool TTreeNode::CustomSort(TTVCompare compare, LPARAM data, bool recurse) {
  TCustomTreeView* tv = TreeView();
  tv->SortNodes(FChildren, this,
                [&](TTreeNode* a, TTreeNode* b) {
                  // The caller's function gets the two nodes cast to LPARAM. AlphaSort passes a
                  // null function, which selects the view's DoCompare.
                  return compare ? compare(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), data)
                                 : tv->DoCompare(a, b, static_cast<int32_t>(data));
                },
                recurse);
  return true;
}

RECT TTreeNode::DisplayRect(bool textOnly) const {
  RECT r{0, 0, 0, 0};
  TCustomTreeView* tv = TreeView();
  if (!tv->HandleAllocated() || !FItemId) return r;
  // The message reads the item handle from the start of the same rectangle that it then fills with
  // the result. It fails for a node that is not on view, which gives the empty rectangle.
  TreeItemToRect(FItemId, &r);
  if (!::SendMessage(tv->Handle(), TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r))) return RECT{0, 0, 0, 0};
  return r;
}

// ===================================================================================================
// TTreeNodes

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}

TTreeNodes::~TTreeNodes() {
  // Tells the nodes to skip the window, their siblings and OnDeletion while the whole tree goes.
  // They still touch the view's saved node pointers, so the view's fields have to be alive at this
  // point.
  FDestroying = true;
  std::vector<TTreeNode*> roots;
  roots.swap(FRoots);
  for (TTreeNode* n : roots) n->Free();
}

void TTreeNodes::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TTreeNodes*>(source)) {
    BeginUpdate();
    Clear();
    // Each node is added with its text and data, so OnAddition sees both, and Assign then copies
    // the indexes. The recursion adds a parent before its children, which need it to attach to.
    std::function<void(TTreeNode*, TTreeNode*)> copy = [&](TTreeNode* from, TTreeNode* parent) {
      TTreeNode* n = AddChildObject(parent, from->Text(), from->Data());
      n->Assign(from);
      for (TTreeNode* k : from->FChildren) copy(k, n);
    };
    for (TTreeNode* n : s->FRoots) copy(n, nullptr);
    EndUpdate();
    return;
  }
  inherited::Assign(source);
}

int32_t TTreeNodes::Count() const {
  int32_t n = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext()) ++n;
  return n;
}

// No index is kept, so the tree is walked from the first root on each call. A loop that uses
// Item(i) for all nodes takes quadratic time; GetFirstNode with GetNext visits the same nodes in
// one pass.
TTreeNode* TTreeNodes::Item(int32_t index) const {
  int32_t k = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext(), ++k)
    if (k == index) return p;
  throw EListError("Tree node index out of bounds (" + IntToStr(index) + ")");
}

// InsertIntoWindow stored the node's address in the window item's lParam, and this reads it back.
// A null handle, a missing window or a handle the window rejects gives null.
TTreeNode* TTreeNodes::GetNode(HTREEITEM item) const {
  if (!item || !FOwner->HandleAllocated()) return nullptr;
  TVITEM it{};
  it.mask = TVIF_HANDLE | TVIF_PARAM;
  it.hItem = item;
  if (!::SendMessage(FOwner->Handle(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
  return reinterpret_cast<TTreeNode*>(it.lParam);
}

// The node enters the sibling vector first, because InsertIntoWindow looks there for the item it
// should follow. A position past the end is taken as the end. This also serves MoveTo, so no event
// is raised here.
TTreeNode* TTreeNodes::Attach(TTreeNode* node, TTreeNode* parent, size_t pos) {
  auto& sib = SiblingsOf(parent);
  pos = std::min(pos, sib.size());
  sib.insert(sib.begin() + static_cast<ptrdiff_t>(pos), node);
  node->FParent = parent;
  if (parent && !parent->FHasChildren) parent->SetHasChildren(true);
  FOwner->InsertIntoWindow(node);
  return node;
}

// relative is a sibling or a parent depending on mode, as in MoveTo. OnAddition is raised once the
// node is attached; the sort comes after it and may move the new node among its siblings.
TTreeNode* TTreeNodes::AddNode(TTreeNode* relative, const String& s, void* data, TNodeAttachMode mode) {
  auto* node = New<TTreeNode>(this);
  node->FText = s;
  node->FData = data;
  TTreeNode* parent = nullptr;
  size_t pos = 0;
  switch (mode) {
    case naAdd: parent = relative ? relative->FParent : nullptr; pos = SiblingsOf(parent).size(); break;
    case naAddFirst: parent = relative ? relative->FParent : nullptr; pos = 0; break;
    case naAddChild: parent = relative; pos = SiblingsOf(parent).size(); break;
    case naAddChildFirst: parent = relative; pos = 0; break;
    case naInsert:
      parent = relative ? relative->FParent : nullptr;
      pos = relative ? static_cast<size_t>(relative->Index()) : SiblingsOf(parent).size();
      break;
  }
  Attach(node, parent, pos);
  FOwner->Added(node);
  FOwner->SortIfNeeded(parent);
  return node;
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const String& s, void* data) { return AddNode(sibling, s, data, naAdd); }
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* sibling, const String& s, void* data) {
  return AddNode(sibling, s, data, naAddFirst);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const String& s, void* data) {
  return AddNode(parent, s, data, naAddChild);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* parent, const String& s, void* data) {
  return AddNode(parent, s, data, naAddChildFirst);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* sibling, const String& s, void* data) {
  return AddNode(sibling, s, data, naInsert);
}

void TTreeNodes::Clear() {
  // Roots are deleted from the back, each taking its subtree along and announcing its nodes, while
  // sorting and repainting wait for EndUpdate.
  BeginUpdate();
  while (!FRoots.empty()) FRoots.back()->Delete();
  EndUpdate();
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate() {
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  // Unlike the list view, the tree keeps no note of a pending sort. With a sort type set, all
  // levels are sorted each time the outermost update ends.
  if (FOwner->FSortType != stNone) FOwner->AlphaSort(true);
  if (FOwner->HandleAllocated()) FOwner->Invalidate();
}

void TTreeNodes::DefineProperties(TFiler* filer) {
  inherited::DefineProperties(filer);
  filer->DefineProperty("NodeList", TReaderProc(this, &TTreeNodes::ReadNodes), TWriterProc(this, &TTreeNodes::WriteNodes),
                        !FRoots.empty());
}

// Nodes arrive in the order of GetNext, each with its level, and last holds the path down to the
// latest one. Levels 0, 1, 1, 0 give a root with two children and then a second root.
void TTreeNodes::ReadNodes(TReader* reader) {
  BeginUpdate();
  Clear();
  std::vector<TTreeNode*> last;  // the latest node of each level
  reader->ReadListBegin();
  while (!reader->EndOfList()) {
    int32_t level = reader->ReadInteger();
    String text = reader->ReadString();
    // A node may lie at most one level below the one before it: 0 followed by 2 is rejected, as
    // there is no node at level 1 to hang it on.
    if (level < 0 || level > static_cast<int32_t>(last.size())) throw EReadError("Invalid tree node level");
    TTreeNode* node = AddChild(level > 0 ? last[static_cast<size_t>(level - 1)] : nullptr, text);
    node->SetImageIndex(reader->ReadInteger());
    node->SetSelectedIndex(reader->ReadInteger());
    node->SetStateIndex(reader->ReadInteger());
    node->SetOverlayIndex(reader->ReadInteger());
    // Cutting the path at this level forgets the deeper nodes of the branch just left, so a later
    // node cannot be attached to them.
    last.resize(static_cast<size_t>(level) + 1);
    last[static_cast<size_t>(level)] = node;
  }
  reader->ReadListEnd();
  EndUpdate();
}

// The level comes first, then the text and four indexes, in the order ReadNodes expects. Data, cut
// mark and expansion are not written.
void TTreeNodes::WriteNodes(TWriter* writer) {
  writer->WriteListBegin();
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) {
    writer->WriteInteger(n->Level());
    writer->WriteString(n->FText);
    writer->WriteInteger(n->FImageIndex);
    writer->WriteInteger(n->FSelectedIndex);
    writer->WriteInteger(n->FStateIndex);
    writer->WriteInteger(n->FOverlayIndex);
  }
  writer->WriteListEnd();
}

// ===================================================================================================
// TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TWinControl(AOwner),
      FNodes(New<TTreeNodes>(this)),
      FChangeTimer(New<TTimer>(nullptr)),
      FImageLink(New<TChangeLink>()),
      FStateLink(New<TChangeLink>()) {
  // The timer starts switched off; CNNotify starts it on a selection change when ChangeDelay is
  // above 0.
  FChangeTimer->SetEnabled(false);
  FChangeTimer->SetOnTimer(TNotifyEvent(this, &TCustomTreeView::ChangeTimer));
  FControlStyle = TControlStyle{csClickEvents, csDoubleClicks, csDisplayDragImage};
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FImageLink->OnChange = TNotifyEvent(this, &TCustomTreeView::ImageListChange);
  FStateLink->OnChange = TNotifyEvent(this, &TCustomTreeView::ImageListChange);
}

TCustomTreeView::~TCustomTreeView() {
  // The timer goes first, so that no delayed change report arrives while the rest is being taken
  // apart.
  FChangeTimer->Free();
  FreeAndNil(FImageLink);
  FreeAndNil(FStateLink);
  FreeAndNil(FNodes);
}

void TCustomTreeView::BeforeDestruction() {
  inherited::BeforeDestruction();
  for (TCustomImageList* images : {FImages, FStateImages})
    if (images) {
      images->UnRegisterChanges(FImageLink);
      images->UnRegisterChanges(FStateLink);
    }
}

void TCustomTreeView::CreateParams(TCreateParams& p) {
  inherited::CreateParams(p);
  CreateSubClass(p, WC_TREEVIEW);
  p.Style |= WS_CLIPCHILDREN;
  if (FShowButtons) p.Style |= TVS_HASBUTTONS;
  if (FShowLines) p.Style |= TVS_HASLINES;
  if (FShowRoot) p.Style |= TVS_LINESATROOT;
  // For labels, selection and tooltips the style says the opposite of the property, hence the
  // negated tests.
  if (!FReadOnly) p.Style |= TVS_EDITLABELS;
  if (!FHideSelection) p.Style |= TVS_SHOWSELALWAYS;
  if (FRowSelect) p.Style |= TVS_FULLROWSELECT;
  if (!FToolTips) p.Style |= TVS_NOTOOLTIPS;
  if (FHotTrack) p.Style |= TVS_TRACKSELECT;
  if (FAutoExpand) p.Style |= TVS_SINGLEEXPAND;
  if (FBorderStyle == bsSingle) p.Style |= WS_BORDER;
}

void TCustomTreeView::CreateWnd() {
  inherited::CreateWnd();
  HWND h = FHandle;
  // A counter here, where the list view has a flag. While it is above 0 the selections restored
  // below raise neither OnChanging nor OnChange.
  ++FQuiet;
  ::SendMessage(h, TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
  ::SendMessage(h, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
  ::SendMessage(h, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(FStateImages ? FStateImages->Handle() : nullptr));
  // InsertIntoWindow goes on to the children by itself, so the roots are enough. The saved nodes
  // get their handles in this pass and can be selected only after it.
  for (TTreeNode* n : FNodes->FRoots) InsertIntoWindow(n);
  if (FSavedSelected && FSavedSelected->FItemId)
    ::SendMessage(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FSavedSelected->FItemId));
  if (FSavedDrop && FSavedDrop->FItemId)
    ::SendMessage(h, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(FSavedDrop->FItemId));
  // Restored after the selection, because selecting a node may scroll the window and move the top
  // row away.
  if (FSavedTop && FSavedTop->FItemId)
    ::SendMessage(h, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(FSavedTop->FItemId));
  FSavedSelected = FSavedTop = FSavedDrop = nullptr;
  --FQuiet;
}

void TCustomTreeView::DestroyWnd() {
  // Without restoring, the nodes go with the window (each announced to OnDeletion).
  if (FHandle && !FCreateWndRestores && !ComponentState().Contains(csDestroying)) FNodes->Clear();
  if (FHandle) {
    if (::SendMessage(FHandle, TVM_GETEDITCONTROL, 0, 0)) ::SendMessage(FHandle, TVM_ENDEDITLABELNOW, TRUE, 0);
    // Expansion, selection, top node and drop target are known best to the window, so they are
    // copied out while the handle still answers. CreateWnd puts them back.
    for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNext()) n->FExpanded = n->Expanded();
    FSavedSelected = Selected();
    FSavedTop = TopItem();
    FSavedDrop = DropTarget();
  }
  ++FQuiet;
  inherited::DestroyWnd();
  --FQuiet;
  // The handles went with the window. Null makes Expanded, Push and DisplayRect rely on the nodes'
  // fields until CreateWnd gives out new ones.
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNext()) n->FItemId = nullptr;
}

void TCustomTreeView::InsertIntoWindow(TTreeNode* node) {
  if (!HandleAllocated()) return;
  auto& sib = FNodes->SiblingsOf(node->FParent);
  auto at = std::find(sib.begin(), sib.end(), node);
  TVINSERTSTRUCT is{};
  // The parent must already have its item, which the recursion below ensures by inserting a node
  // before its children. The node follows its previous sibling, or comes first if it has none; a
  // sibling without an item puts it at the end.
  is.hParent = node->FParent ? node->FParent->FItemId : TVI_ROOT;
  is.hInsertAfter = at == sib.begin() ? TVI_FIRST : (*(at - 1))->FItemId;
  if (!is.hInsertAfter) is.hInsertAfter = TVI_LAST;
  String text = node->FText;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
  is.item.pszText = text.data();
  is.item.iImage = I_IMAGECALLBACK;
  is.item.iSelectedImage = I_IMAGECALLBACK;
  is.item.cChildren = node->FHasChildren ? 1 : 0;
  is.item.lParam = reinterpret_cast<LPARAM>(node);
  is.item.state = node->WindowState();
  is.item.stateMask = TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK | TVIS_CUT;
  node->FItemId = reinterpret_cast<HTREEITEM>(::SendMessage(FHandle, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  for (TTreeNode* k : node->FChildren) InsertIntoWindow(k);
  if (node->FExpanded && node->FItemId) {
    // Expanded as it was: no one is asked again.
    TVITEM it{};
    it.mask = TVIF_HANDLE | TVIF_STATE;
    it.hItem = node->FItemId;
    it.state = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    it.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    ::SendMessage(FHandle, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
  }
}

void TCustomTreeView::Loaded() {
  inherited::Loaded();
  // SetSortType and SortIfNeeded do nothing while the form is loading, so the whole tree is sorted
  // here, once.
  if (FSortType != stNone) AlphaSort(true);
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FImages) SetImages(nullptr);
  if (component == FStateImages) SetStateImages(nullptr);
}

void TCustomTreeView::SetImageList(TCustomImageList*& slot, TChangeLink* link, WPARAM which, TCustomImageList* v) {
  AttachImageList(this, slot, link, TVM_SETIMAGELIST, which, v);
}

void TCustomTreeView::ImageListChange(TObject* sender) {
  if (!HandleAllocated()) return;
  auto* images = dynamic_cast<TCustomImageList*>(sender);
  if (images && images == FImages) ::SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images->Handle()));
  if (images && images == FStateImages) ::SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(images->Handle()));
  Invalidate();
}

void TCustomTreeView::SetStyleFlag(bool& flag, bool v) {
  if (flag == v) return;
  flag = v;
  RecreateWnd();
}

int32_t TCustomTreeView::Indent() {
  // The window keeps the indent above a minimum of its own, so its answer may differ from the
  // value that was set and replaces it.
  if (HandleAllocated()) FIndent = static_cast<int32_t>(::SendMessage(FHandle, TVM_GETINDENT, 0, 0));
  return FIndent;
}

// Clamped like a window size: the indent is multiplied by a node's level in the layout.
void TCustomTreeView::SetIndent(int32_t v) {
  FIndent = ClampWindowSize(v);
  if (HandleAllocated()) ::SendMessage(FHandle, TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
}

void TCustomTreeView::SetSortType(TSortType v) {
  if (FSortType == v) return;
  FSortType = v;
  if (v != stNone && !ComponentState().Contains(csLoading)) AlphaSort(true);
}

void TCustomTreeView::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  RecreateWnd();
}

// Without a window the saved node is the selection, and SetSelected stores it there for CreateWnd
// to apply. TopItem and DropTarget follow the same pattern with their own saved nodes.
TTreeNode* TCustomTreeView::Selected() {
  if (!HandleAllocated()) return FSavedSelected;
  return FNodes->GetNode(reinterpret_cast<HTREEITEM>(::SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* v) {
  if (!HandleAllocated()) {
    FSavedSelected = v;
    return;
  }
  ::SendMessage(FHandle, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(v ? v->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::TopItem() {
  if (!HandleAllocated()) return FSavedTop;
  return FNodes->GetNode(reinterpret_cast<HTREEITEM>(::SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* v) {
  if (!HandleAllocated()) {
    FSavedTop = v;
    return;
  }
  if (v) ::SendMessage(FHandle, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(v->FItemId));
}

TTreeNode* TCustomTreeView::DropTarget() {
  if (!HandleAllocated()) return FSavedDrop;
  return FNodes->GetNode(reinterpret_cast<HTREEITEM>(::SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)));
}

void TCustomTreeView::SetDropTarget(TTreeNode* v) {
  if (!HandleAllocated()) {
    FSavedDrop = v;
    return;
  }
  ::SendMessage(FHandle, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(v ? v->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::GetNodeAt(int32_t x, int32_t y) {
  TVHITTESTINFO hi{};
  hi.pt = POINT{x, y};
  auto item = reinterpret_cast<HTREEITEM>(::SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)));
  return FNodes->GetNode(item);
}

THitTests TCustomTreeView::GetHitTestInfoAt(int32_t x, int32_t y) {
  TVHITTESTINFO hi{};
  hi.pt = POINT{x, y};
  ::SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
  THitTests r;
  static const std::pair<UINT, THitTest> map[] = {
      {TVHT_ABOVE, htAbove},         {TVHT_BELOW, htBelow},           {TVHT_NOWHERE, htNowhere},
      {TVHT_ONITEMBUTTON, htOnButton}, {TVHT_ONITEMICON, htOnIcon},     {TVHT_ONITEMINDENT, htOnIndent},
      {TVHT_ONITEMLABEL, htOnLabel},   {TVHT_ONITEMRIGHT, htOnRight},   {TVHT_ONITEMSTATEICON, htOnStateIcon},
      {TVHT_TOLEFT, htToLeft},         {TVHT_TORIGHT, htToRight}};
  // The bits in the table do not overlap, so each is tested by itself. TVHT_ONITEM joins icon,
  // label and state icon, so it is tested apart and comes in addition to one of them.
  for (auto [bit, ht] : map)
    if (hi.flags & bit) r.Include(ht);
  if (hi.flags & TVHT_ONITEM) r.Include(htOnItem);
  return r;
}

bool TCustomTreeView::IsEditing() { return HandleAllocated() && ::SendMessage(FHandle, TVM_GETEDITCONTROL, 0, 0) != 0; }

void TCustomTreeView::FullExpand() {
  for (TTreeNode* n : std::vector<TTreeNode*>(FNodes->FRoots)) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n : std::vector<TTreeNode*>(FNodes->FRoots)) n->Collapse(true);
}

void TCustomTreeView::SortNodes(std::vector<TTreeNode*>& nodes, TTreeNode* parent,
                                const std::function<int(TTreeNode*, TTreeNode*)>& cmp, bool recurse) {
  // The vector is sorted first; the window is then sorted by Index(), which already sees the new
  // order, so cmp is not asked twice. Equal nodes keep their former order.
  std::stable_sort(nodes.begin(), nodes.end(), [&](TTreeNode* a, TTreeNode* b) { return cmp(a, b) < 0; });
  // A parent without a window item has no children in the window to arrange, but its vector has
  // been sorted all the same.
  if (HandleAllocated() && (!parent || parent->FItemId)) {
    // The window takes the order the nodes now have.
    TVSORTCB sc{};
    sc.hParent = parent ? parent->FItemId : TVI_ROOT;
    sc.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) {
      return Sign(reinterpret_cast<TTreeNode*>(a)->Index() - reinterpret_cast<TTreeNode*>(b)->Index());
    };
    ::SendMessage(FHandle, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&sc));
  }
  if (recurse)
    for (TTreeNode* n : nodes) SortNodes(n->FChildren, n, cmp, true);
}

void TCustomTreeView::SortIfNeeded(TTreeNode* parent) {
  if (FSortType == stNone || FNodes->FUpdateCount > 0 || ComponentState().Contains(csLoading)) return;
  SortNodes(FNodes->SiblingsOf(parent), parent, [this](TTreeNode* a, TTreeNode* b) { return DoCompare(a, b, 0); }, false);
}

bool TCustomTreeView::AlphaSort(bool recurse) { return CustomSort(nullptr, 0, recurse); }

bool TCustomTreeView::CustomSort(TTVCompare compare, LPARAM data, bool recurse) {
  SortNodes(FNodes->FRoots, nullptr,
            [&](TTreeNode* a, TTreeNode* b) {
              return compare ? compare(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), data)
                             : DoCompare(a, b, static_cast<int32_t>(data));
            },
            recurse);
  return true;
}

// OnCompare decides alone when it is set. Otherwise stData compares the data pointers, and the
// other types compare texts without regard to case, with stBoth letting the data settle a tie.
int32_t TCustomTreeView::DoCompare(TTreeNode* a, TTreeNode* b, int32_t data) {
  if (OnCompare) {
    int32_t result = 0;
    OnCompare(this, a, b, data, result);
    return result;
  }
  auto byData = [&] { return a->FData < b->FData ? -1 : a->FData > b->FData ? 1 : 0; };
  if (FSortType == stData) return byData();
  int32_t r = AnsiCompareText(a->FText, b->FText);
  if (r == 0 && FSortType == stBoth) r = byData();
  return r;
}

void TCustomTreeView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  m.Result = 0;
  if (ComponentState().Contains(csDestroying)) return;
  switch (hdr->code) {
    case TVN_GETDISPINFO: {
      auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(di->item.lParam);
      if (!node) break;
      if (di->item.mask & TVIF_IMAGE) {
        // The handler runs first and may set the node's image index; the field is read afterwards,
        // so the new value is the one shown. The selected image works the same way.
        GetImageIndex(node);
        di->item.iImage = node->FImageIndex;
      }
      if (di->item.mask & TVIF_SELECTEDIMAGE) {
        GetSelectedIndex(node);
        di->item.iSelectedImage = node->FSelectedIndex;
      }
      break;
    }
    case TVN_SELCHANGING: {
      if (FQuiet) break;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      // TRUE keeps the selection where it is. A null node reaches the handler when the selection
      // is being cleared.
      if (!CanChange(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam))) m.Result = TRUE;
      break;
    }
    case TVN_SELCHANGED: {
      if (FQuiet) break;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      if (FChangeDelay > 0) {
        // Switching the timer off and on starts the wait again. With a delay of 200, stepping
        // quickly through five nodes gives one OnChange, raised by ChangeTimer 200 milliseconds
        // after the last step.
        FChangeTimer->SetEnabled(false);
        FChangeTimer->SetInterval(static_cast<uint32_t>(FChangeDelay));
        FChangeTimer->SetEnabled(true);
      } else {
        Change(node);
      }
      break;
    }
    case TVN_ITEMEXPANDING: {
      // TTreeNode's Expand and Collapse set FManualNotify and raise the events themselves; without
      // this test a call from code would ask the handler twice. What passes here comes from the
      // user.
      if (FQuiet || FManualNotify) break;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      if (!node) break;
      bool allow = nm->action == TVE_EXPAND ? CanExpand(node) : CanCollapse(node);
      m.Result = allow ? FALSE : TRUE;
      break;
    }
    case TVN_ITEMEXPANDED: {
      if (FQuiet || FManualNotify) break;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      if (!node) break;
      if (nm->action == TVE_EXPAND) {
        // The field follows the window, so the expansion is still known once the window has gone.
        node->FExpanded = true;
        Expand(node);
      } else {
        node->FExpanded = false;
        Collapse(node);
      }
      break;
    }
    case TVN_BEGINLABELEDIT: {
      auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(di->item.lParam);
      m.Result = node && CanEdit(node) ? FALSE : TRUE;
      break;
    }
    case TVN_ENDLABELEDIT: {
      auto* di = reinterpret_cast<NMTVDISPINFO*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(di->item.lParam);
      if (node && di->item.pszText) {
        String s = di->item.pszText;
        Edit(node, s);
      }
      m.Result = FALSE;  // the node hands the text to the window itself
      break;
    }
    case NM_RCLICK:
      if (FRightClickSelect) {
        // The notification carries no position, so the cursor's place is used, turned from screen
        // into client coordinates. The selection goes through the window, so OnChanging can still
        // refuse it.
        POINT p{};
        ::GetCursorPos(&p);
        ::ScreenToClient(FHandle, &p);
        if (TTreeNode* node = GetNodeAt(p.x, p.y)) SetSelected(node);
      }
      break;
    default: break;
  }
}

void TCustomTreeView::WMGetDlgCode(TMessage& m) {
  DefaultHandler(m);
  if (IsEditing()) m.Result |= DLGC_WANTALLKEYS;
}

void TCustomTreeView::SetChangeDelay(int32_t v) { FChangeDelay = std::max(v, 0); }

void TCustomTreeView::ChangeTimer(TObject*) {
  // The report names the selection where it stopped (a node deleted meanwhile is not named).
  FChangeTimer->SetEnabled(false);
  Change(Selected());
}

bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* node) {
  if (OnExpanded) OnExpanded(this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, node, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* node) {
  if (OnCollapsed) OnCollapsed(this, node);
}

bool TCustomTreeView::CanEdit(TTreeNode* node) {
  bool allow = !FReadOnly;
  if (allow && OnEditing) OnEditing(this, node, allow);
  return allow;
}

void TCustomTreeView::Edit(TTreeNode* node, String& s) {
  // The handler may change s. SetText then stores the result, passes it to the window and sorts
  // the siblings, so the node can change its place after an edit.
  if (OnEdited) OnEdited(this, node, s);
  node->SetText(s);
}

void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion) OnDeletion(this, node);
}

void TCustomTreeView::Added(TTreeNode* node) {
  if (OnAddition) OnAddition(this, node);
}

void TCustomTreeView::GetImageIndex(TTreeNode* node) {
  // The handler answers by setting the node's image index; without a handler the stored index is
  // shown.
  if (OnGetImageIndex) OnGetImageIndex(this, node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, node);
}

// Registers the two finished controls and not their TCustom bases. UnRegisterComCtrls must name
// the same classes.
void RegisterComCtrls() { RegisterClasses({TListView::StaticClass(), TTreeView::StaticClass()}); }
void UnRegisterComCtrls() { UnRegisterClasses({TListView::StaticClass(), TTreeView::StaticClass()}); }

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TListColumn)
RTL_DEFINE_CLASS(TListColumns)
RTL_DEFINE_CLASS(TListItem)
RTL_DEFINE_CLASS(TListItems)
RTL_DEFINE_CLASS(TCustomListView)
RTL_DEFINE_CLASS(TListView)
RTL_DEFINE_CLASS(TTreeNode)
RTL_DEFINE_CLASS(TTreeNodes)
RTL_DEFINE_CLASS(TCustomTreeView)
RTL_DEFINE_CLASS(TTreeView)
