// The abstract table view, its items, options, filtering and styles. What lives where:
//   item options and styles   TcxCustomGridTableItemCustomOptions, ...Options, ...Styles
//   TcxCustomGridTableItem    caption, visibility, width, best fit, grouping and sorting, state,
//                             capabilities, editor properties, values, events, stored properties, assignment
//   view options              behavior, customize, data, selection, view
//   filtering                 filter MRU items, TcxCustomGridTableFiltering
//   background and styles     TcxCustomGridTableBackgroundBitmaps, TcxCustomGridTableViewStyles
//   TcxCustomGridTableView    life, items, loading and assigning, data controller notifications,
//                             IcxFilterControl, events, IcxGridDataOwner, clipboard, stored properties,
//                             the data navigator
#include "ui/grid/cxGridCustomTableView.h"

#include <algorithm>

#include "forms/Clipbrd.h"
#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxControls.h"
#include "ui/data/cxCustomData.h"
#include "ui/data/cxFilter.h"
#include "ui/editors/cxEdit.h"
#include "ui/grid/cxFilterControlDialog.h"
#include "ui/grid/cxFilterDialog.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridCustomViewInfo.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridTableRows.h"

namespace {

// Items of a table view take part in supported-operation tests only through their editor; an item without
// editor properties (no default repository items exist yet) can do everything the data controller can.
constexpr uint32_t kAllOperations = 0xFFFFFFFFu;

// A null AProperties answers with every bit set, so a mask test such as the `& 4` in CanFilter()
// or the `& 128` in CanSort() passes and only the options decide. CanAutoHeight() deliberately
// does not come through here: it reads the properties directly, and for it a missing editor means
// no.
uint32_t SupportedOperationsOf(TcxCustomEditProperties* AProperties) {
  return AProperties ? AProperties->GetSupportedOperations() : kAllOperations;
}

// The hourglass while the data controller regroups or re-sorts.
struct THourglass {
  // The push in the constructor is matched by the pop in the destructor, so the cursor comes back
  // on every way out of a scope, an exception included. Copying is deleted because a copy would
  // pop a second time for one push.
  THourglass() { PushHourglassCursor(); }
  ~THourglass() { PopHourglassCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// Stores first and notifies afterwards, so whoever is called through Changed() already reads the
// new value. An equal value returns silently, which lets the Assign methods call every setter
// without causing needless updates. T is deduced from the field and from the value, so both must
// have exactly the same type. Options with side effects of their own, such as closing an editor,
// have handwritten setters instead.
template <class T>
void SetTableOption(TcxCustomGridOptions* AOptions, T& AField, T AValue, TcxGridViewChangeKind AKind) {
  if (AField == AValue) return;
  AField = AValue;
  AOptions->Changed(AKind);
}

// The same compare, store and notify steps for an item's options. Changed() here goes to the item
// and from there to its view, so for an item that is in no view the value is stored and nobody is
// told.
template <class T>
void SetItemOption(TcxCustomGridTableItemCustomOptions* AOptions, T& AField, T AValue, TcxGridViewChangeKind AKind) {
  if (AField == AValue) return;
  AField = AValue;
  AOptions->Changed(AKind);
}

// Clamps counts, widths and offsets: -5 becomes 0, 7 stays 7. Setters apply it before comparing,
// so setting -5 on a field that already holds 0 counts as no change.
int32_t NonNegative(int32_t AValue) { return AValue < 0 ? 0 : AValue; }

// The criteria's stream form: what makes two remembered filters the same.
std::vector<uint8_t> CriteriaBytes(TcxDataFilterCriteria* ACriteria) {
  // The bytes are copied into the vector because the stream and its memory end with this function.
  // Two criteria are then equal exactly when their streams have the same length and the same
  // bytes.
  TMemoryStream stream;
  ACriteria->WriteData(&stream);
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(bytes, bytes + stream.Size());
}

// A cell text that would split a clipboard row or column: tabs become spaces and line breaks are dropped
// to single spaces, so that every row stays one line and every cell one column.
String ClipboardCellText(const String& AText) {
  // The text can only keep its length or shrink, so reserving the source size is enough. For
  // example "a\tb" gives "a b" and "a\r\nb" gives "a b", while "a\n\nb" holds two breaks and gives
  // two spaces between the letters.
  String result;
  result.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\t') {
      result += ' ';
    } else if (c == '\r' || c == '\n') {
      // A carriage return followed by a line feed is one break, so the line feed is skipped here.
      // Without this the pair would turn into two spaces.
      if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
      result += ' ';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

// ---- TcxCustomGridTableItemCustomOptions ---------------------------------------------------------------------------

TcxCustomGridTableView* TcxCustomGridTableItemCustomOptions::GridView() const { return FItem->GridView(); }

TPersistent* TcxCustomGridTableItemCustomOptions::GetOwner() { return FItem; }

// An item's options have no connection to the view of their own. Going through the item means that
// the notification is dropped when the item has no view, without a test in each setter.
void TcxCustomGridTableItemCustomOptions::Changed(TcxGridViewChangeKind AChangeKind) { FItem->Changed(AChangeKind); }

// The end of the Assign chain for item options. Descendants copy their own values first and then
// call up to here. A source of this family stops at this point; only a foreign or null source is
// handed to the inherited method.
void TcxCustomGridTableItemCustomOptions::Assign(TPersistent* Source) {
  if (!dynamic_cast<TcxCustomGridTableItemCustomOptions*>(Source)) inherited::Assign(Source);
}

// ---- TcxCustomGridTableItemOptions ---------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomGridTableItemOptions) {
  using C = TcxCustomGridTableItemOptions;
  // By the Delphi streaming convention Default() does not set anything: it names the value at
  // which the property is left out of the saved form. It therefore has to agree with the field's
  // initial value, or a form saved at the default would load with something else.
  prop("Editing", &C::Editing, &C::SetEditing).Default(true);
  prop("Filtering", &C::Filtering, &C::SetFiltering).Default(true);
  prop("FilteringMRUItemsList", &C::FilteringMRUItemsList, &C::SetFilteringMRUItemsList).Default(true);
  prop("Focusing", &C::Focusing, &C::SetFocusing).Default(true);
  prop("IncSearch", &C::IncSearch, &C::SetIncSearch).Default(true);
  prop("ShowEditButtons", &C::ShowEditButtons, &C::SetShowEditButtons).Default(isebDefault);
}

// Copies through the setters and not field by field, so that switching an option off also does
// what it does elsewhere: an open editor of the item closes, the focus moves on, a running search
// is cancelled. Values that are already equal cause nothing.
void TcxCustomGridTableItemOptions::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableItemOptions*>(Source)) {
    SetEditing(source->Editing());
    SetFiltering(source->Filtering());
    SetFilteringMRUItemsList(source->FilteringMRUItemsList());
    SetFocusing(source->Focusing());
    SetIncSearch(source->IncSearch());
    SetShowEditButtons(source->ShowEditButtons());
    SetGrouping(source->Grouping());
    SetMoving(source->Moving());
    SetSortByDisplayText(source->SortByDisplayText());
    SetSorting(source->Sorting());
  }
  inherited::Assign(Source);
}

void TcxCustomGridTableItemOptions::SetEditing(bool Value) {
  if (FEditing == Value) return;
  // The item stops editing while the option still reads true, and only then is the option switched
  // off. An item that is not being edited is left alone, so another item's open editor stays open.
  if (!Value && Item()->Editing()) Item()->SetEditing(false);
  FEditing = Value;
  Changed(vcProperty);
}

void TcxCustomGridTableItemOptions::SetFiltering(bool Value) {
  if (FFiltering == Value) return;
  FFiltering = Value;
  // The view's list of filterable items is computed once and kept, so it has to be rebuilt here,
  // after the field has its new value. An item without a view has no list to correct.
  if (GridView()) GridView()->RefreshFilterableItemsList();
  Changed(vcLayout);
}

void TcxCustomGridTableItemOptions::SetFilteringMRUItemsList(bool Value) {
  SetItemOption(this, FFilteringMRUItemsList, Value, vcProperty);
}

void TcxCustomGridTableItemOptions::SetFocusing(bool Value) {
  if (FFocusing == Value) return;
  // The field is stored before the focus is given up, the reverse of SetEditing().
  // SetFocused(false) looks for another item to focus, and by then CanFocus() already answers
  // false for this one.
  FFocusing = Value;
  if (!Value && Item()->Focused()) Item()->SetFocused(false);
  Changed(vcProperty);
}

void TcxCustomGridTableItemOptions::SetIncSearch(bool Value) {
  if (FIncSearch == Value) return;
  // A search running in this very item is ended before the option goes off, since otherwise the
  // controller would go on searching in an item that no longer allows it. A search in another item
  // is not touched.
  if (!Value && GridView() && GridView()->Controller() && GridView()->Controller()->IncSearchingItem() == Item())
    GridView()->Controller()->CancelIncSearching();
  FIncSearch = Value;
  Changed(vcProperty);
}

void TcxCustomGridTableItemOptions::SetShowEditButtons(TcxGridItemShowEditButtons Value) {
  SetItemOption(this, FShowEditButtons, Value, vcLayout);
}

void TcxCustomGridTableItemOptions::SetGrouping(bool Value) { SetItemOption(this, FGrouping, Value, vcProperty); }

void TcxCustomGridTableItemOptions::SetMoving(bool Value) { SetItemOption(this, FMoving, Value, vcProperty); }

void TcxCustomGridTableItemOptions::SetSortByDisplayText(TcxGridItemSortByDisplayText Value) {
  if (FSortByDisplayText == Value) return;
  FSortByDisplayText = Value;
  // Refreshes the data controller and does not call Changed(): the option alters what the rows are
  // sorted by, as GetSortByDisplayText() shows, so a new layout of the old row order would not be
  // enough.
  if (TcxCustomDataController* dc = Item()->DataController()) dc->Refresh();
}

void TcxCustomGridTableItemOptions::SetSorting(bool Value) { SetItemOption(this, FSorting, Value, vcProperty); }

// ---- TcxCustomGridTableItemStyles ----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomGridTableItemStyles) {
  using C = TcxCustomGridTableItemStyles;
  prop("Content", &C::Content, &C::SetContent);
  event("OnGetContentStyle", &C::OnGetContentStyle, &C::SetOnGetContentStyle);
}

TcxCustomGridTableItemStyles::TcxCustomGridTableItemStyles(TcxCustomGridTableItem* AItem)
    : TcxCustomGridStyles(AItem), FItem(AItem) {}

TcxCustomGridView* TcxCustomGridTableItemStyles::GetGridView() { return FItem->GridView(); }

void TcxCustomGridTableItemStyles::Assign(TPersistent* Source) {
  // The inherited part goes first here, unlike in the options classes, and this class then adds
  // its own content style and handler through their setters.
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxCustomGridTableItemStyles*>(Source)) {
    SetContent(source->Content());
    SetOnGetContentStyle(source->OnGetContentStyle());
  }
}

void TcxCustomGridTableItemStyles::SetOnGetContentStyle(TcxGridGetCellStyleEvent Value) {
  if (FOnGetContentStyle == Value) return;
  FOnGetContentStyle = Value;
  FItem->Changed(vcProperty);
}

void TcxCustomGridTableItemStyles::ValueChanged(int32_t Index) {
  inherited::ValueChanged(Index);
  // A style can bring another font, which changes the size of what the cells show, so the
  // notification is a layout change and not merely a property change.
  FItem->Changed(vcLayout);
}

void TcxCustomGridTableItemStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  inherited::GetDefaultParams(Index, AData, AParams);
  TcxCustomGridTableView* view = FItem->GridView();
  // This is where an item's content style falls back on the view. What the item's style leaves
  // open comes from the view's content parameters for the same record and item, which in turn fall
  // back on the painter's colours. Without a position in AData the record is null, and the view
  // then applies neither its handler nor its even and odd styles.
  if (Index == isContent && view) {
    auto* pos = dynamic_cast<TcxGridDataCellPos*>(AData);
    view->Styles()->GetRecordContentParams(pos ? pos->GridRecord : nullptr, FItem, AParams);
  }
}

void TcxCustomGridTableItemStyles::GetContentParams(TcxCustomGridRecord* ARecord, TcxViewParamsRec& AParams) {
  TcxStyle* style = nullptr;
  // The handler is asked only for a real record. CalculateBestFitWidth() passes null to get the
  // item's general font and colours, and for that call the handler stays silent and `style`
  // remains null.
  if (ARecord && FOnGetContentStyle.Assigned() && FItem->GridView()) FOnGetContentStyle(FItem->GridView(), ARecord, FItem, style);
  // The position lives on the stack and is handed down by address, as the AData that
  // GetDefaultParams() reads. Nothing that receives it may keep the pointer beyond this call.
  TcxGridDataCellPos pos(ARecord, FItem);
  ResolveViewParams(isContent, &pos, style, AParams);
}

// ---- TcxCustomGridTableItem ----------------------------------------------------------------------------------------

namespace {
// The setter a form's event line goes through: a different handler is stored and the view told (kind
// property; layout for a handler that picks the cells' editors).
template <class E>
auto ItemEventSetter(E TcxCustomGridTableItem::*AField, TcxGridViewChangeKind AKind = vcProperty) {
  // The returned function captures only the member pointer and the change kind, not an item, so
  // one setter serves all items of the class. TcxCustomGridTableItem::Assign() does not use it: it
  // writes the event fields directly and sends no notification for them.
  return [AField, AKind](TcxCustomGridTableItem& AItem, E AValue) {
    if (AItem.*AField == AValue) return;
    AItem.*AField = AValue;
    AItem.Changed(AKind);
  };
}
}  // namespace

RTL_PUBLISHED(TcxCustomGridTableItem) {
  using C = TcxCustomGridTableItem;
  prop("Caption", &C::Caption, &C::SetCaption).Stored(&C::IsCaptionStored);
  prop("DataBinding", &C::DataBinding, &C::SetDataBinding);
  // The class name has to be read before Properties. Setting it creates FProperties, while
  // SetProperties() only copies into an object that already exists and ignores the value
  // otherwise.
  prop("PropertiesClassName", &C::PropertiesClassName, &C::SetPropertiesClassName);
  prop("Properties", &C::Properties, &C::SetProperties);
  prop("RepositoryItem", &C::RepositoryItem, &C::SetRepositoryItem);
  prop("Visible", &C::Visible, &C::SetVisible).Stored(&C::IsVisibleStoredProp);
  event("PropertiesEvents", &C::PropertiesEvents, &C::PropertiesEvents);
  event("StylesEvents", &C::StylesEvents, &C::StylesEvents);
  prop("Tag", &C::Tag, &C::SetTag).Default(0);
  event("OnCustomDrawCell", &C::OnCustomDrawCell, ItemEventSetter(&C::OnCustomDrawCell));
  event("OnGetDataText", &C::OnGetDataText, ItemEventSetter(&C::OnGetDataText));
  event("OnGetDisplayText", &C::OnGetDisplayText, ItemEventSetter(&C::OnGetDisplayText));
  event("OnGetProperties", &C::OnGetProperties, ItemEventSetter(&C::OnGetProperties, vcLayout));
  event("OnGetStoredProperties", &C::OnGetStoredProperties, ItemEventSetter(&C::OnGetStoredProperties));
  event("OnGetStoredPropertyValue", &C::OnGetStoredPropertyValue, ItemEventSetter(&C::OnGetStoredPropertyValue));
  event("OnSetStoredPropertyValue", &C::OnSetStoredPropertyValue, ItemEventSetter(&C::OnSetStoredPropertyValue));
  event("OnUserFiltering", &C::OnUserFiltering, ItemEventSetter(&C::OnUserFiltering));
}

TcxCustomGridTableItem::TcxCustomGridTableItem(TComponent* AOwner) : TcxComponent(AOwner) {}

TcxCustomGridTableItem::~TcxCustomGridTableItem() = default;

// The options and styles are created here and not in the constructor, because a virtual call made
// during construction would stop at this class and a descendant could not choose its own classes
// through GetOptionsClass() and GetStylesClass().
void TcxCustomGridTableItem::AfterConstruction() {
  inherited::AfterConstruction();
  CreateSubClasses();
}

// Edit data is kept for one editor at a time. If the kept data belongs to another editor it is
// freed, and the result is then null: the caller must be ready for that and not take it for the
// old data.
TcxCustomEditData* TcxCustomGridTableItem::EditDataFor(TcxCustomEdit* AEdit) {
  if (FEditData && FEditData->Edit() != AEdit) FreeAndNil(FEditData);
  return FEditData;
}

void TcxCustomGridTableItem::BeforeDestruction() {
  // Set before anything else, because the next steps run through RefreshProperties() and
  // PropertiesChanged(). With the flag on, these fetch no default repository item, do not refresh
  // the data controller and do not announce a change for an item that is going away.
  FDestroying = true;
  SetRepositoryItem(nullptr);
  // Takes the item out of the view's lists and out of the data controller while its options,
  // styles and properties still exist, since RemoveItem() hides the item first and that can move
  // the focus.
  if (FGridView) FGridView->RemoveItem(this);
  ReleaseDefaultRepositoryItem();
  DestroySubClasses();
  if (FCachedEditViewData) DestroyEditViewData(FCachedEditViewData);
  FreeAndNil(FEditData);
  FreeAndNil(FEditStyle);
  // The style is gone whatever the count said. With the count at zero, a ReleaseEditStyle() that
  // still arrives from a cell returns at once and does not free it again.
  FEditStyleUsers = 0;
  // Cells still laid out for the item let go of it (and of its shared edit style, freed above).
  for (TcxGridTableDataCellViewInfo* cell : std::vector<TcxGridTableDataCellViewInfo*>(FCellViewInfos)) cell->ItemDestroyed();
  FCellViewInfos.clear();
  inherited::BeforeDestruction();
}

void TcxCustomGridTableItem::AddCellViewInfo(TcxGridTableDataCellViewInfo* ACellViewInfo) {
  FCellViewInfos.push_back(ACellViewInfo);
}

void TcxCustomGridTableItem::RemoveCellViewInfo(TcxGridTableDataCellViewInfo* ACellViewInfo) {
  // Searches from the back, so a cell added recently is found quickly. A reverse iterator's base()
  // points one element past the one it stands for, hence the std::next() before it; without that
  // the neighbour would be erased. A cell that is not in the list is ignored.
  auto it = std::find(FCellViewInfos.rbegin(), FCellViewInfos.rend(), ACellViewInfo);
  if (it != FCellViewInfos.rend()) FCellViewInfos.erase(std::next(it).base());
}

// Finds the cell that shows the focused record in this item, or null when there is no focused
// record or no part of the cell is on screen. CanEdit() depends on this: without such a cell,
// in-place editing is refused.
TcxGridTableDataCellViewInfo* TcxCustomGridTableItem::GetFocusedCellViewInfo() {
  TcxCustomGridRecord* record = FGridView ? FGridView->GetFocusedRecord() : nullptr;
  auto* info = FGridView ? dynamic_cast<TcxCustomGridTableViewInfo*>(FGridView->ViewInfo()) : nullptr;
  if (!record || !info) return nullptr;
  // On screen: some of the cell lies in the view's visible content.
  const RECT area = info->GetVisibleContentBounds();
  for (TcxGridTableDataCellViewInfo* cell : FCellViewInfos) {
    // Bounds of a cell that has not been calculated mean nothing yet, so such cells are passed
    // over before their rectangle is looked at.
    if (cell->GridRecord() != record || !cell->Calculated() || !cell->Visible()) continue;
    RECT shown{};
    const RECT bounds = cell->Bounds();
    // IntersectRect() returns false for an empty intersection, so a cell that merely touches the
    // edge of the visible area does not count as shown.
    if (IntersectRect(&shown, &bounds, &area)) return cell;
  }
  return nullptr;
}

// True only when the focused cell is on screen and sticks out on at least one side. With a visible
// area from 0 to 100, a cell from 80 to 120 gives true, and one from 20 to 60 gives false. One
// from 120 to 160 also gives false, because GetFocusedCellViewInfo() finds nothing for it.
bool TcxCustomGridTableItem::IsFocusedCellPartlyVisible() {
  if (!CanScrollVisible()) return false;
  TcxGridTableDataCellViewInfo* cell = GetFocusedCellViewInfo();
  auto* info = FGridView ? dynamic_cast<TcxCustomGridTableViewInfo*>(FGridView->ViewInfo()) : nullptr;
  if (!cell || !info) return false;
  // The whole cell, not the part its editor would be cut to.
  const RECT r = cell->Bounds();
  const RECT area = info->GetVisibleContentBounds();
  return r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom;
}

// Asks the editor for its size with a null value, so the result depends on the editor and the font
// and not on any record. A result of 0 means that no height could be determined: no properties, no
// canvas, no style, or an editor that reports none.
int32_t TcxCustomGridTableItem::CalculateDefaultCellHeight(TcxCanvas* ACanvas, TFont* AFont) {
  TcxCustomEditProperties* properties = GetProperties();
  if (!properties || !ACanvas) return 0;
  TcxCustomEditStyle* style = AcquireEditStyle();
  if (!style) return 0;
  // Pairs with the AcquireEditStyle() above on every way out. If this call was the only user, the
  // style is freed again; if cells still hold it, it stays.
  ScopeExit release([this] { ReleaseEditStyle(); });
  if (AFont) style->SetFont(AFont);
  SIZE size{};
  properties->GetEditSize(ACanvas, style, true, Variant::Null(), TcxEditSizeProperties{}, size);
  // Two pixels are added to a real height, so 16 becomes 18. Zero is passed on as zero, so that
  // callers can still tell "no answer" from a very low cell.
  return size.cy == 0 ? 0 : size.cy + 2;
}

void TcxCustomGridTableItem::CreateSubClasses() {
  FOptions = CreateAs<TcxCustomGridTableItemOptions>(GetOptionsClass(), this);
  FStyles = CreateAs<TcxCustomGridTableItemStyles>(GetStylesClass(), this);
}

void TcxCustomGridTableItem::DestroySubClasses() {
  FreeAndNil(FProperties);
  // FCurrentProperties may be the object just freed, since ActualProperties() returns FProperties
  // when the item has its own. It is cleared together with it so that GetProperties() cannot hand
  // out a dead pointer.
  FCurrentProperties = nullptr;
  FreeAndNil(FStyles);
  FreeAndNil(FOptions);
}

TClass TcxCustomGridTableItem::GetOptionsClass() { return TcxCustomGridTableItemOptions::StaticClass(); }

TClass TcxCustomGridTableItem::GetStylesClass() { return TcxCustomGridTableItemStyles::StaticClass(); }

TComponent* TcxCustomGridTableItem::GetParentComponent() const { return FGridView; }

// Leaves the old view before entering the new one, because an item has only one index, one
// identifier and one data binding at a time. A parent that is not a table view leaves the item
// without a view.
void TcxCustomGridTableItem::SetParentComponent(TComponent* AParent) {
  if (FGridView) FGridView->RemoveItem(this);
  if (auto* view = dynamic_cast<TcxCustomGridTableView*>(AParent)) view->AddItem(this);
}

TcxCustomGridView* TcxCustomGridTableItem::GetGridView() { return FGridView; }

TcxCustomGridTableController* TcxCustomGridTableItem::Controller() const {
  return FGridView ? FGridView->Controller() : nullptr;
}

TcxCustomDataController* TcxCustomGridTableItem::DataController() const {
  return FGridView ? FGridView->DataController() : nullptr;
}

// Also true while the view loads or is being assigned, because BeforeAssign() opens the same
// loading bracket as ReadState(). SetWidth() and SetMinWidth() behave differently then: values
// arrive one by one and may not yet be checked against each other.
bool TcxCustomGridTableItem::IsLoading() const {
  return ComponentState().Contains(csLoading) || (FGridView && FGridView->IsLoadingItems());
}

bool TcxCustomGridTableItem::IsDestroyingItem() const { return FDestroying; }

// Goes through the deferring call. While a view is being assigned the position is only noted down
// and takes effect in AfterAssign(); at other times the item moves at once.
void TcxCustomGridTableItem::SetIndex(int32_t Value) {
  if (FGridView) FGridView->SetItemIndexDeferred(this, Value);
}

void TcxCustomGridTableItem::Changed(TcxGridViewChangeKind AChangeKind) {
  if (FGridView) FGridView->Changed(AChangeKind);
}

void TcxCustomGridTableItem::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // SetRepositoryItem() asks the repository item for this notification. When that item is freed
  // the reference is dropped here, and the item goes back to its own or its default properties.
  if (Operation == opRemove && AComponent == FRepositoryItem) SetRepositoryItem(nullptr);
}

// ---- caption ----

String TcxCustomGridTableItem::GetDefaultCaption() { return FDataBinding ? FDataBinding->GetDefaultCaption() : String(); }

// Until a caption is assigned, the default of the data binding is asked for on each call, so the
// shown caption follows a change of that default. The const_cast is needed only because
// GetDefaultCaption() is not const.
String TcxCustomGridTableItem::Caption() const {
  return FIsCaptionAssigned ? FCaption : const_cast<TcxCustomGridTableItem*>(this)->GetDefaultCaption();
}

// The comparison is with the caption as shown, not with FCaption. Setting the text that the
// default already gives therefore changes nothing, and the caption keeps following the default.
void TcxCustomGridTableItem::SetCaption(const String& Value) {
  if (Value == Caption()) return;
  FCaption = Value;
  FIsCaptionAssigned = true;
  CaptionChanged();
}

// A caption that was assigned but now equals the default is not stored. For example, an assigned
// "Price" is left out of the form as long as the default caption is also "Price".
bool TcxCustomGridTableItem::IsCaptionStored() const {
  return FIsCaptionAssigned && FCaption != const_cast<TcxCustomGridTableItem*>(this)->GetDefaultCaption();
}

void TcxCustomGridTableItem::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The flag is written only for a caption deliberately set to the empty text. Without it such an
  // item, once loaded, would look like one whose caption was never assigned, and its default
  // caption would show up in place of nothing.
  Filer->DefineProperty("IsCaptionAssigned", TReaderProc(this, &TcxCustomGridTableItem::ReadIsCaptionAssigned),
                        TWriterProc(this, &TcxCustomGridTableItem::WriteIsCaptionAssigned),
                        FIsCaptionAssigned && FCaption.empty());
}

void TcxCustomGridTableItem::ReadIsCaptionAssigned(TReader* Reader) { FIsCaptionAssigned = Reader->ReadBoolean(); }

void TcxCustomGridTableItem::WriteIsCaptionAssigned(TWriter* Writer) { Writer->WriteBoolean(FIsCaptionAssigned); }

void TcxCustomGridTableItem::CaptionChanged() {
  // The caption is visible in the view only if the item is shown or grouped; just then a new
  // layout is needed. For other items a property change is enough, but the customization form is
  // refreshed in either case, since it can list items the view does not show.
  Changed(IsVisibleInView() || GroupIndex() != -1 ? vcLayout : vcProperty);
  if (FGridView) FGridView->RefreshCustomizationForm();
}

// ---- visibility ----

void TcxCustomGridTableItem::SetVisible(bool Value) {
  // FVisible is stored before the view is told, because the view answers by rebuilding its visible
  // items list from the items' present state. An item without a view simply keeps the value until
  // it is added.
  if (FVisible == Value) return;
  FVisible = Value;
  if (FGridView) FGridView->ItemVisibilityChanged(this, Value);
}

void TcxCustomGridTableItem::SetHidden(bool Value) {
  if (FHidden == Value) return;
  FHidden = Value;
  HiddenChanged();
}

void TcxCustomGridTableItem::HiddenChanged() {
  if (FGridView) {
    FGridView->RefreshFilterableItemsList();
    FGridView->RefreshCustomizationForm();
  }
  Changed(vcProperty);
}

void TcxCustomGridTableItem::SetTag(int32_t Value) {
  if (FTag == Value) return;
  FTag = Value;
  Changed(vcProperty);
}

// ---- width ----

String TcxCustomGridTableItem::PropertiesClassName() const {
  // Only the item's own properties have a name here. An item that shows its values through a
  // repository item or through the binding's default properties gives an empty text.
  return FProperties ? String(FProperties->ClassName()) : String();
}

void TcxCustomGridTableItem::SetPropertiesClassName(const String& Value) {
  SetPropertiesClass(GetRegisteredEditProperties()->FindByClassName(Value));
}

int32_t TcxCustomGridTableItem::GetDefaultWidth() { return FDataBinding ? FDataBinding->GetDefaultWidth() : 64; }

int32_t TcxCustomGridTableItem::Width() const {
  return FIsWidthAssigned ? FWidth : const_cast<TcxCustomGridTableItem*>(this)->GetDefaultWidth();
}

void TcxCustomGridTableItem::SetWidth(int32_t Value) {
  // An item of fixed width may be set to any width from 0 up, since its MinWidth() is its width.
  // For the others, with a minimum of 20, setting 5 gives 20.
  const int32_t minimum = HasFixedWidth() ? 0 : FMinWidth;
  if (Value < minimum) Value = minimum;
  // While loading, a width equal to the present one is still recorded as assigned. A form that
  // says 64 has fixed the width at 64 even if that is also the default, and the item must not
  // follow the default later.
  if (!IsLoading() && Value == Width()) return;
  FWidth = Value;
  FIsWidthAssigned = true;
  Changed(vcSize);
}

// For an item of fixed width the minimum is the width itself, so nothing can shrink it. Code that
// wants the value as it was set, such as Assign(), has to read FMinWidth.
int32_t TcxCustomGridTableItem::MinWidth() const {
  auto* self = const_cast<TcxCustomGridTableItem*>(this);
  return self->HasFixedWidth() ? Width() : FMinWidth;
}

void TcxCustomGridTableItem::SetMinWidth(int32_t Value) {
  Value = NonNegative(Value);
  if (FMinWidth == Value) return;
  FMinWidth = Value;
  // While loading, Width may still follow in the form, so the present width is not yet compared
  // with the new minimum.
  if (IsLoading()) return;
  // Only one notification goes out either way: SetWidth() sends its own when it raises the width.
  // With a width of 50, a new minimum of 80 makes the width 80 and marks it as assigned.
  if (Width() < FMinWidth)
    SetWidth(FMinWidth);
  else
    Changed(vcSize);
}

void TcxCustomGridTableItem::SetBestFitMaxWidth(int32_t Value) {
  Value = NonNegative(Value);
  if (FBestFitMaxWidth == Value) return;
  FBestFitMaxWidth = Value;
  Changed(vcProperty);
}

// ---- best fit and the cells' editor pictures ----

TcxCustomEditStyle* TcxCustomGridTableItem::CreateEditStyle() {
  TcxCustomEditProperties* properties = GetProperties();
  if (!properties) return nullptr;
  // Direct access: the cells hand the style their resolved font and colours as they are, nothing inherited.
  auto* style = static_cast<TcxCustomEditStyle*>(properties->GetStyleClass().Create(this, true, cssNormal, nullptr));
  // The style follows the look of the grid control from here on. An item whose view has no control
  // yet gets a style without a master.
  if (FGridView && FGridView->Control()) style->LookAndFeel()->SetMaster(FGridView->Control()->LookAndFeel());
  return style;
}

// One edit style is shared by all cells and view data of the item and counted by its users. Every
// successful call needs one ReleaseEditStyle(). A null result, for an item without properties, is
// not counted and must not be released.
TcxCustomEditStyle* TcxCustomGridTableItem::AcquireEditStyle() {
  if (!FEditStyle) FEditStyle = CreateEditStyle();
  if (FEditStyle) ++FEditStyleUsers;
  return FEditStyle;
}

void TcxCustomGridTableItem::ReleaseEditStyle() {
  // A count of zero means that the style is already gone, as after BeforeDestruction(), so a late
  // release is ignored and the counter cannot fall below zero.
  if (FEditStyleUsers == 0) return;
  if (--FEditStyleUsers == 0) FreeAndNil(FEditStyle);
}

// The returned view data holds one use of the item's shared edit style, so it must be given back
// through DestroyEditViewData() and not simply freed. If the properties create no view data, that
// use is released at once.
TcxCustomEditViewData* TcxCustomGridTableItem::CreateEditViewData(TcxCustomEditProperties* AProperties) {
  if (!AProperties) return nullptr;
  TcxCustomEditStyle* style = AcquireEditStyle();
  if (!style) return nullptr;
  TcxCustomEditViewData* data = AProperties->CreateViewData(style, true);
  if (!data) {
    ReleaseEditStyle();
    return nullptr;
  }
  // The text a cell shows for its record passes through the item's OnGetDisplayText.
  data->OnGetDisplayText = Event<TObject*, String&>([this](TObject*, String& AText) {
    // The record is read when the text is asked for, not when the handler is made, so one cached
    // object can serve many records. During best fit there is no such record and OnGetDisplayText
    // is not called from here.
    if (FDisplayTextRecord && OnGetDisplayText.Assigned()) AText = DoGetDisplayText(FDisplayTextRecord, AText);
  });
  return data;
}

void TcxCustomGridTableItem::DestroyEditViewData(TcxCustomEditViewData*& AEditViewData) {
  if (!AEditViewData) return;
  // The view data goes before the style it was created with, because the release after it may free
  // that style. The caller's pointer is set to null, and a null pointer is accepted.
  FreeAndNil(AEditViewData);
  ReleaseEditStyle();
}

// Returns view data for drawing one cell, either the cached object or a new one. AIsNew tells
// which, and must be passed unchanged to ReleaseCellEditViewData(). The item remembers only one
// record for the display text, so the two calls have to enclose the work on one cell and may not
// be nested for the same item.
TcxCustomEditViewData* TcxCustomGridTableItem::GetCellEditViewData(TcxCustomEditProperties* AProperties, bool& AIsNew,
                                                                    TcxCustomGridRecord* ARecord) {
  FDisplayTextRecord = ARecord;
  // Properties shared with other items (a default repository item) answer their defaults (the alignment,
  // the display format) from the provider set last: this item's goes in before its cell is drawn.
  InitProperties(AProperties);
  // The cache is only for the item's common properties. With an OnGetProperties handler, or when
  // the properties given differ from the current ones, each cell may need another editor, so it
  // gets its own view data.
  AIsNew = OnGetProperties.Assigned() || AProperties != FCurrentProperties;
  if (AIsNew) return CreateEditViewData(AProperties);
  // Cached data made for earlier properties is replaced here. The cache never holds more than one
  // object, and it takes up one use of the shared edit style for as long as it lives.
  if (FCachedEditViewData && FCachedEditViewData->Properties != AProperties) DestroyEditViewData(FCachedEditViewData);
  if (!FCachedEditViewData) FCachedEditViewData = CreateEditViewData(AProperties);
  return FCachedEditViewData;
}

void TcxCustomGridTableItem::ReleaseCellEditViewData(TcxCustomEditViewData* AEditViewData, bool AIsNew) {
  // The record is forgotten for cached and new data alike, so that a later text request outside
  // drawing does not reach OnGetDisplayText with a record that may no longer exist.
  FDisplayTextRecord = nullptr;
  if (AIsNew) DestroyEditViewData(AEditViewData);
}

// Prepares the shared style for one cell. Because other cells use the same object, colours and
// button visibility are set again each time. A null font leaves the font that the style already
// has.
void TcxCustomGridTableItem::InitStyle(TcxCustomEditStyle* AStyle, const TcxViewParamsRec& AParams, bool AFocusedRecord) {
  AStyle->SetColor(AParams.Color);
  if (AParams.Font) AStyle->SetFont(AParams.Font);
  AStyle->SetTextColor(AParams.TextColor);
  AStyle->SetButtonTransparency(ShowButtons(AFocusedRecord) ? ebtNone : ebtHideInactive);
  AStyle->SetHotTrack(true);
}

// Measures the content of the records and adds the editor's frame. Zero means that nothing could
// be measured, for instance without properties, canvas or a place in the view. No limit is applied
// here; GetBestFitWidth() does that.
int32_t TcxCustomGridTableItem::CalculateBestFitWidth() {
  TcxCustomEditProperties* properties = GetProperties();
  if (!properties || !FGridView || !FGridView->ViewInfo() || FIndex < 0) return 0;
  TcxCanvas* canvas = FGridView->ViewInfo()->Canvas();
  if (!canvas) return 0;
  // Editors that show their value measure it; the others measure the display text.
  const bool byValues = properties->GetEditValueSource(false) == 0;
  TcxCustomEditViewData* data = CreateEditViewData(properties);
  if (!data) return 0;
  ScopeExit release([&] { DestroyEditViewData(data); });
  TcxViewParamsRec params;
  // With a null record neither the content handlers nor the even and odd styles come in, so all
  // records are measured with the item's general font.
  FStyles->GetContentParams(nullptr, params);
  InitStyle(FEditStyle, params, false);

  TcxCustomGridTableViewData* viewData = FGridView->ViewData();
  int32_t first = 0;
  int32_t last = viewData->RecordCount() - 1;
  // A limit of 0 measures all records. Otherwise the measured range starts at the top record: with
  // top record 40 and a limit of 25 it is 40 to 64, or 40 to 49 if the view has only 50 records.
  // Wider texts outside the range do not count.
  if (const int32_t count = FGridView->OptionsBehavior()->BestFitMaxRecordCount(); count > 0) {
    first = std::max(0, Controller()->TopRecordIndex());
    last = std::min(last, first + count - 1);
  }
  const TcxEditSizeProperties sizeRequest;
  int32_t widest = 0;
  for (int32_t i = first; i <= last; ++i) {
    TcxCustomGridRecord* record = viewData->GetRecord(i);
    // Records without cells, such as group rows, have no value for this item and would distort the
    // width.
    if (!record->GetHasCells()) continue;
    const Variant value = byValues ? record->GetValue(FIndex) : Variant(record->GetDisplayText(FIndex));
    SIZE size{0, 0};
    data->MeasureContentPart(canvas, value, size, sizeRequest);
    widest = std::max(widest, static_cast<int32_t>(size.cx));
  }
  SIZE frame{0, 0};
  SIZE minContent{0, 0};
  data->MeasureFramePart(canvas, sizeRequest, frame, nullptr, minContent);
  // The content is at least as wide as the editor's minimum. With a widest text of 80, a minimum
  // of 16 and a frame of 6 the sum is 86, and the two pixels added below make it 88. A sum of 0
  // stays 0.
  int32_t result = std::max(widest, static_cast<int32_t>(minContent.cx)) + frame.cx;
  if (result != 0) result += 2;
  return result;
}

int32_t TcxCustomGridTableItem::GetBestFitWidth() {
  const int32_t width = CalculateBestFitWidth();
  // A BestFitMaxWidth of 0 means no upper limit. With a limit of 200, a measured 260 gives 200 and
  // a measured 88 stays 88.
  return FBestFitMaxWidth != 0 ? std::min(width, FBestFitMaxWidth) : width;
}

void TcxCustomGridTableItem::ApplyBestFit() {
  if (!FGridView || FGridView->IsPattern()) return;
  PushHourglassCursor();
  ScopeExit pop([] { PopHourglassCursor(); });
  // The measured width still passes through SetWidth(), so MinWidth applies to it. SetWidth() says
  // nothing when the width is unchanged, which is why the size change is announced separately on
  // the next line.
  ForceWidth(GetBestFitWidth());
  Changed(vcSize);
  if (FGridView->Site()) FGridView->Site()->Invalidate();
}

// Sets the width while the controller regards this item as the one being sized. A layout that runs
// during the call then sees HasFixedWidthNow() answer true and can leave this width alone. The
// previous sizing item is put back afterwards, even if the setter throws, so the call may occur
// during a user's own resizing.
void TcxCustomGridTableItem::ForceWidth(int32_t Value) {
  TcxCustomGridTableController* controller = Controller();
  TcxCustomGridTableItem* saved = controller ? controller->SizingItem() : nullptr;
  if (controller) controller->SetSizingItem(this);
  ScopeExit restore([&] {
    if (controller) controller->SetSizingItem(saved);
  });
  SetWidth(Value);
}

bool TcxCustomGridTableItem::HasFixedWidthNow() {
  return (Controller() && Controller()->SizingItem() == this) || HasFixedWidth();
}

// The comparison is with the effective alignment, as for the caption: setting the value that
// already shows does not turn the default into an assigned one. The vertical setter works in the
// same way.
void TcxCustomGridTableItem::SetHeaderAlignmentHorz(TAlignment Value) {
  if (Value == HeaderAlignmentHorz()) return;
  FHeaderAlignmentHorz = Value;
  FIsHeaderAlignmentHorzAssigned = true;
  Changed(vcLayout);
}

void TcxCustomGridTableItem::SetHeaderAlignmentVert(TcxAlignmentVert Value) {
  if (Value == HeaderAlignmentVert()) return;
  FHeaderAlignmentVert = Value;
  FIsHeaderAlignmentVertAssigned = true;
  Changed(vcLayout);
}

// Clears only the "assigned" flags. The old values stay in their fields but are no longer read,
// because the getters go back to the defaults. A single size notification covers all of them.
void TcxCustomGridTableItem::RestoreDefaults() {
  FIsCaptionAssigned = false;
  FIsHeaderAlignmentHorzAssigned = false;
  FIsHeaderAlignmentVertAssigned = false;
  FIsWidthAssigned = false;
  Changed(vcSize);
}

// ---- grouping and sorting ----

int32_t TcxCustomGridTableItem::GroupIndex() const {
  TcxCustomDataController* dc = DataController();
  return dc && FIndex >= 0 ? dc->Groups()->GetItemGroupIndex(FIndex) : -1;
}

void TcxCustomGridTableItem::SetGroupIndex(int32_t Value) {
  // During loading the position is only noted, because the items it counts among may not exist
  // yet. EndItemsLoading() calls this setter again for it. A negative value is not deferred.
  if (FGridView && FGridView->DeferGroupIndex(this, Value)) return;
  TcxCustomDataController* dc = DataController();
  if (!dc || FIndex < 0 || Value == GroupIndex()) return;
  THourglass hourglass;
  // Remembers the visibility only on the way from ungrouped to grouped. When a grouped item merely
  // moves to another level the earlier answer must survive, since by then the visibility may have
  // been changed by the grouping.
  if (GroupIndex() == -1) FWasVisibleBeforeGrouping = Visible();
  dc->Groups()->ChangeGrouping(FIndex, Value);
}

int32_t TcxCustomGridTableItem::SortIndex() const {
  TcxCustomDataController* dc = DataController();
  return dc && FIndex >= 0 ? dc->GetItemSortingIndex(FIndex) : -1;
}

// Follows SetGroupIndex(): deferred while loading, ignored for an item without an index, and
// carried out by the data controller, which owns the sorting. An equal position does nothing, so
// no needless sorting takes place.
void TcxCustomGridTableItem::SetSortIndex(int32_t Value) {
  if (FGridView && FGridView->DeferSortIndex(this, Value)) return;
  TcxCustomDataController* dc = DataController();
  if (!dc || FIndex < 0 || Value == SortIndex()) return;
  THourglass hourglass;
  dc->ChangeItemSortingIndex(FIndex, Value);
}

TcxDataSortOrder TcxCustomGridTableItem::SortOrder() const {
  TcxCustomDataController* dc = DataController();
  return dc && FIndex >= 0 ? dc->GetItemSortOrder(FIndex) : soNone;
}

// Is not deferred during loading, unlike the two index setters, and passes the order on without
// comparing it with the present one. Code that restores both sets the order first and the sort
// index afterwards.
void TcxCustomGridTableItem::SetSortOrder(TcxDataSortOrder Value) {
  TcxCustomDataController* dc = DataController();
  if (!dc || FIndex < 0) return;
  THourglass hourglass;
  dc->ChangeSorting(FIndex, Value);
}

// ---- state ----

bool TcxCustomGridTableItem::Focused() const { return Controller() && Controller()->FocusedItem() == this; }

void TcxCustomGridTableItem::SetFocused(bool Value) {
  TcxCustomGridTableController* controller = Controller();
  if (!controller) return;
  if (Value) {
    controller->SetFocusedItem(this);
  } else if (Focused()) {
    // Giving up the focus means passing it on: the search for another item starts from this one's
    // place in the visible order, and only if none accepts it is the view left without a focused
    // item. An item that is not focused does nothing.
    if (!controller->FocusNextItem(FVisibleIndex, true, false, false)) controller->SetFocusedItem(nullptr);
  }
}

void TcxCustomGridTableItem::MakeFocused() { SetFocused(true); }

bool TcxCustomGridTableItem::Editing() const {
  return Controller() && Controller()->EditingController()->EditingItem() == this;
}

void TcxCustomGridTableItem::SetEditing(bool Value) {
  TcxCustomGridTableController* controller = Controller();
  if (!controller) return;
  if (Value)
    controller->EditingController()->SetEditingItem(this);
  else if (Editing())
    controller->EditingController()->SetEditingItem(nullptr);
}

bool TcxCustomGridTableItem::Filtered() { return FDataBinding && FDataBinding->GetFiltered(); }

void TcxCustomGridTableItem::SetFiltered(bool Value) {
  if (FDataBinding) FDataBinding->SetFiltered(Value);
}

// ---- capabilities ----

bool TcxCustomGridTableItem::CanAutoHeight() { return FCurrentProperties && (FCurrentProperties->GetSupportedOperations() & 2) != 0; }

// Several conditions must hold together: the item can take the focus, the view's and the item's
// own Editing options are on, a record is focused, and its cell is on screen. The data controller
// has the last word through its edit operations.
bool TcxCustomGridTableItem::CanEdit() {
  if (!FGridView) return false;
  TcxCustomGridRecord* focused = FGridView->GetFocusedRecord();
  if (!CanFocus(focused) || !FGridView->OptionsData()->Editing() || !FOptions->Editing()) return false;
  // Only a cell on screen is edited in place.
  if (!focused || !GetFocusedCellViewInfo()) return false;
  return (DataController()->GetEditOperations() & 16) != 0;
}

// With ACheckCustomizeOption false, only the editor and the item's own option count, and the
// view's customization option is left aside. With true, an item without a view still passes, as
// there is no view to forbid it.
bool TcxCustomGridTableItem::CanFilter(bool ACheckCustomizeOption) {
  if ((SupportedOperationsOf(FCurrentProperties) & 4) == 0 || !FOptions->Filtering()) return false;
  return !ACheckCustomizeOption || !FGridView || FGridView->OptionsCustomize()->ItemFiltering();
}

bool TcxCustomGridTableItem::CanFilterMRUValueItems() {
  return FGridView && FGridView->Filtering()->ItemMRUItemsList() && FOptions->FilteringMRUItemsList();
}

bool TcxCustomGridTableItem::CanFocus(TcxCustomGridRecord* ARecord) {
  (void)ARecord;
  return IsVisibleInView() && FGridView && FGridView->OptionsSelection()->CellSelect() && FOptions->Focusing();
}

// Asks for the same editor bit as CanSort(), so an editor that lacks it excludes both. They differ
// in the options only: each looks at its own switch in the view and in the item, and both switches
// must be on.
bool TcxCustomGridTableItem::CanGroup() {
  return (SupportedOperationsOf(FCurrentProperties) & 128) != 0 && FGridView && FGridView->OptionsCustomize()->ItemGrouping() &&
         FOptions->Grouping();
}

bool TcxCustomGridTableItem::CanSort() {
  return (SupportedOperationsOf(FCurrentProperties) & 128) != 0 && FGridView && FGridView->OptionsCustomize()->ItemSorting() &&
         FOptions->Sorting();
}

bool TcxCustomGridTableItem::CanIncSearch() {
  return (SupportedOperationsOf(FCurrentProperties) & 32) != 0 && FGridView && FGridView->OptionsBehavior()->IncSearch() &&
         FOptions->IncSearch();
}

bool TcxCustomGridTableItem::CanMove() { return FGridView && FGridView->OptionsCustomize()->ItemMoving() && FOptions->Moving(); }

// An item that is first and last among the visible ones is the only visible one, and has nowhere
// to go. An invisible item can still be moved, and so can any item when two or more are visible.
bool TcxCustomGridTableItem::CanReorder() {
  if (!CanMove()) return false;
  const int32_t count = FGridView->VisibleItemCount();
  return !(count > 0 && FGridView->VisibleItems(0) == this && FGridView->VisibleItems(count - 1) == this);
}

bool TcxCustomGridTableItem::CanHorzSize() { return !HasFixedWidth(); }

bool TcxCustomGridTableItem::CanInitEditing() {
  TcxCustomDataController* dc = DataController();
  return dc && dc->CanInitEditing(FIndex);
}

// The item's own setting wins; only isebDefault passes the question to the view. So with
// gsebForFocusedRecord in the view and isebAlways in the item, the buttons show in every record of
// that item. Without a view, a default setting means no buttons.
bool TcxCustomGridTableItem::ShowButtons(bool AFocusedRecord) {
  switch (FOptions->ShowEditButtons()) {
    case isebAlways: return true;
    case isebNever: return false;
    case isebDefault: break;
  }
  if (!FGridView) return false;
  switch (FGridView->OptionsView()->ShowEditButtons()) {
    case gsebAlways: return true;
    case gsebForFocusedRecord: return AFocusedRecord;
    case gsebNever: return false;
  }
  return false;
}

// ---- editor properties ----

void TcxCustomGridTableItem::SetPropertiesClass(TClass Value) {
  // Returns only if the class is unchanged and there is nothing to create. When the same class is
  // set but the properties object is missing, the method goes on and makes one.
  if (FPropertiesClass == Value && (FProperties || !Value)) return;
  // An editor that still works with the old properties is dropped before they are freed a few
  // steps later.
  if (Controller() && FProperties) Controller()->EditingController()->RemoveEdit(FProperties);
  FPropertiesClass = Value;
  // The current properties may be the own object about to be freed. If they come from a repository
  // item they stay as they are, and RefreshProperties() sorts it out below.
  if (FCurrentProperties == FProperties) FCurrentProperties = nullptr;
  // The kept view data points at the properties: it goes first, before a layout can reach it.
  if (FCachedEditViewData) DestroyEditViewData(FCachedEditViewData);
  FreeAndNil(FProperties);
  if (Value) {
    FProperties = CreateAs<TcxCustomEditProperties>(Value, this);
    // Later changes inside the new object come back through this event as
    // PropertiesValueChanged(), which discards the cached view data and updates the view.
    FProperties->OnPropertiesChanged = TNotifyEvent(this, &TcxCustomGridTableItem::PropertiesValueChanged);
  }
  RefreshProperties();
  PropertiesChanged();
}

// Copies values and never takes over the object passed in. If the item has no properties of its
// own, or the value is null, nothing happens: SetPropertiesClass() has to come first.
void TcxCustomGridTableItem::SetProperties(TcxCustomEditProperties* Value) {
  if (FProperties && Value) FProperties->Assign(Value);
}

void TcxCustomGridTableItem::SetRepositoryItem(TcxEditRepositoryItem* Value) {
  if (FRepositoryItem == Value) return;
  if (FRepositoryItem) {
    // The editor built on the old repository item's properties is removed before the reference
    // changes, and the free notification is withdrawn so that the old item's end no longer
    // concerns this one.
    if (Controller()) Controller()->EditingController()->RemoveEdit(FRepositoryItem->Properties());
    FRepositoryItem->RemoveFreeNotification(this);
  }
  FRepositoryItem = Value;
  if (FRepositoryItem) FRepositoryItem->FreeNotification(this);
  RefreshProperties();
  PropertiesChanged();
}

void TcxCustomGridTableItem::ReleaseDefaultRepositoryItem() {
  if (!FDefaultRepositoryItem) return;
  FDefaultRepositoryItem->RemoveFreeNotification(this);
  FDefaultRepositoryItem = nullptr;
}

// The order of choice is the repository item, then the item's own properties, then the default
// repository item of the data binding. Without a view the result is null. The default item is
// released at the start of each call and requested again only if it is needed, so its free
// notification never outlives its use.
TcxCustomEditProperties* TcxCustomGridTableItem::ActualProperties() {
  ReleaseDefaultRepositoryItem();
  if (!FGridView) return nullptr;
  if (!FRepositoryItem && FProperties) return FProperties;
  if (FRepositoryItem) return FRepositoryItem->Properties();
  if (FDestroying || !FDataBinding) return nullptr;
  FDefaultRepositoryItem = FDataBinding->GetDefaultRepositoryItem();
  if (!FDefaultRepositoryItem) return nullptr;
  FDefaultRepositoryItem->FreeNotification(this);
  return FDefaultRepositoryItem->Properties();
}

// Call this whenever one of the sources that ActualProperties() chooses from has changed; nothing
// else updates FCurrentProperties to a new choice. The data controller is refreshed along with it,
// except for an item being destroyed.
void TcxCustomGridTableItem::RefreshProperties() {
  FCurrentProperties = ActualProperties();
  if (!FDestroying && DataController()) DataController()->Refresh();
}

void TcxCustomGridTableItem::InitProperties(TcxCustomEditProperties* AProperties) {
  if (!AProperties) return;
  // The lock keeps this assignment from being reported as a change of the properties. A report
  // would reach PropertiesValueChanged(), which throws away the cached view data and asks for a
  // new layout, and this method runs each time a cell is about to be drawn.
  AProperties->LockChanged(true);
  ScopeExit unlock([&] { AProperties->LockChanged(false); });
  AProperties->SetDefaultValuesProvider(FDataBinding ? FDataBinding->DefaultValuesProvider() : nullptr);
}

TcxCustomEditProperties* TcxCustomGridTableItem::GetProperties() {
  InitProperties(FCurrentProperties);
  return FCurrentProperties;
}

TcxCustomEditProperties* TcxCustomGridTableItem::DoGetProperties(TcxCustomGridRecord* ARecord) {
  TcxCustomEditProperties* result = FCurrentProperties;
  // The handler starts with the item's current properties and may put others in their place for
  // this record, or none. Callers therefore have to accept null and properties that do not belong
  // to the item.
  if (OnGetProperties.Assigned()) OnGetProperties(this, ARecord, result);
  return result;
}

TcxCustomEditProperties* TcxCustomGridTableItem::GetPropertiesForRecord(TcxCustomGridRecord* ARecord) {
  TcxCustomEditProperties* result = DoGetProperties(ARecord);
  InitProperties(result);
  return result;
}

// While the item is being edited, the open editor's properties count, because they are what the
// user's input is handled with. Otherwise the answer is for the focused record, including whatever
// an OnGetProperties handler chooses for it.
TcxCustomEditProperties* TcxCustomGridTableItem::GetEditingProperties() {
  if (Editing()) {
    if (TcxCustomEdit* edit = Controller()->EditingController()->Edit()) return edit->ActiveProperties();
  }
  return GetPropertiesForRecord(FGridView ? FGridView->GetFocusedRecord() : nullptr);
}

void TcxCustomGridTableItem::PropertiesChanged() {
  // The kept picture data belongs to the properties as they were.
  if (FCachedEditViewData) DestroyEditViewData(FCachedEditViewData);
  if (FDestroying) return;
  if (FGridView) FGridView->RefreshFilterableItemsList();
  TcxCustomDataController* dc = DataController();
  // If the data controller re-sorts by this item because of the change, the update of the view is
  // left to it. Otherwise the cells may have another size, and a size change is announced here.
  if (dc && FIndex >= 0 && dc->RefreshItemSorting(FIndex)) return;
  Changed(vcSize);
}

void TcxCustomGridTableItem::PropertiesValueChanged(TObject* Sender) {
  (void)Sender;
  PropertiesChanged();
}

void TcxCustomGridTableItem::ValueTypeClassChanged() {
  // The remembered filter values belong to the old value type and could not be compared with
  // values of the new one, so they are dropped before the properties are refreshed.
  if (FDataBinding) FDataBinding->FilterMRUValueItems()->Clear();
  RefreshProperties();
  if (FProperties) FProperties->Changed();
}

// Called by the view alone, from AddItem() and RemoveItem(). The data binding lives exactly as
// long as the item is in a view, so settings made on it are lost when the item leaves. In both
// cases the properties are chosen anew, because their default comes from the binding.
void TcxCustomGridTableItem::SetGridView(TcxCustomGridTableView* Value) {
  FGridView = Value;
  if (Value) {
    if (!FDataBinding)
      if (TClass cls = Value->GetItemDataBindingClass()) {
        FDataBinding = CreateAs<TcxGridItemDataBinding>(cls, this);
        // The field starts with the binding's default value type.
        TcxCustomDataController* dc = Value->DataController();
        // Gives the field a value type only if it has none, so a type set earlier is not
        // overwritten. This needs an index and a field in the data controller already, which is
        // why AddItem() does both before it sets the view.
        if (FIndex >= 0 && FIndex < dc->GetItemCount() && !dc->GetItemValueTypeClass(FIndex))
          dc->ChangeValueTypeClass(FIndex, FDataBinding->GetDefaultValueTypeClass());
      }
  } else {
    FreeAndNil(FDataBinding);
  }
  RefreshProperties();
}

// ---- values ----

int32_t TcxCustomGridTableItem::EditValueSource() {
  TcxCustomEditProperties* properties = GetEditingProperties();
  // Without properties the edit value is exchanged as text. Reading and writing both use this
  // method, so a value is read in the same form in which it is written.
  return properties ? properties->GetEditValueSource(true) : evsText;
}

void TcxCustomGridTableItem::GetEditValue(Variant& AValue) {
  TcxCustomDataController* dc = DataController();
  // A focused row index of -1 means that no row is focused. The value is then null, the same as
  // for an item that is not in a view.
  if (!dc || dc->GetFocusedRowIndex() == -1 || FIndex < 0) {
    AValue = Null();
    return;
  }
  AValue = dc->GetEditValue(FIndex, static_cast<TcxDataEditValueSource>(EditValueSource()));
}

void TcxCustomGridTableItem::SetEditValue(const Variant& AValue) {
  if (TcxCustomDataController* dc = DataController())
    dc->SetEditValue(FIndex, AValue, static_cast<TcxDataEditValueSource>(EditValueSource()));
}

// ---- events fired for the data controller ----

void TcxCustomGridTableItem::DoGetDataText(int32_t ARecordIndex, String& AText) {
  if (OnGetDataText.Assigned()) OnGetDataText(this, ARecordIndex, AText);
}

void TcxCustomGridTableItem::DoCustomDrawCell(TcxCanvas* ACanvas, TcxGridTableDataCellViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawCell.Assigned()) OnCustomDrawCell(FGridView, ACanvas, AViewInfo, ADone);
}

String TcxCustomGridTableItem::DoGetDisplayText(TcxCustomGridRecord* ARecord, const String& AText) {
  String text = AText;
  if (OnGetDisplayText.Assigned()) OnGetDisplayText(this, ARecord, text);
  return text;
}

// The item's option decides if it says on or off. Only isbtDefault lets through the answer that
// the caller brings along.
bool TcxCustomGridTableItem::GetSortByDisplayText(bool ADefault) {
  switch (FOptions->SortByDisplayText()) {
    case isbtOn: return true;
    case isbtOff: return false;
    case isbtDefault: break;
  }
  return ADefault;
}

void TcxCustomGridTableItem::DoGetFilterDisplayText(const Variant& AValue, String& ADisplayText) {
  if (OnGetFilterDisplayText.Assigned()) OnGetFilterDisplayText(this, AValue, ADisplayText);
}

void TcxCustomGridTableItem::DoGetFilterValues(TcxDataFilterValueList* AValueList) {
  if (OnGetFilterValues.Assigned()) OnGetFilterValues(this, AValueList);
}

void TcxCustomGridTableItem::DoUserFiltering(const Variant& AValue, const String& ADisplayText) {
  if (OnUserFiltering.Assigned()) OnUserFiltering(this, AValue, ADisplayText);
}

// ---- stored properties ----

String TcxCustomGridTableItem::GetStoredObjectName() {
  // Has to agree with TcxCustomGridTableView::FindItemByStoredName(), which reads the name back by
  // the same switch: as a number when children are stored by identifier, as a component name
  // otherwise.
  return FGridView && FGridView->StoresChildrenByID() ? IntToStr(FID) : Name();
}

// Each name added here needs its own branch in GetStoredPropertyValue() and in
// SetStoredPropertyValue(). A name without a branch goes to the stored property events, which is
// how names added by OnGetStoredProperties are served.
bool TcxCustomGridTableItem::GetStoredProperties(TStrings* AProperties) {
  AProperties->Add("AlignmentHorz");
  AProperties->Add("Index");
  AProperties->Add("Visible");
  AProperties->Add("SortOrder");
  AProperties->Add("SortIndex");
  if (OnGetStoredProperties.Assigned()) OnGetStoredProperties(this, AProperties);
  return true;
}

void TcxCustomGridTableItem::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "AlignmentHorz") {
    TcxCustomEditProperties* properties = GetProperties();
    // Enumerations are stored as their ordinal number. SetStoredPropertyValue() turns the number
    // back and checks its range, so the order of the enumeration values is part of the stored
    // format.
    AValue = Variant(static_cast<uint8_t>(properties ? properties->Alignment()->Horz() : taLeftJustify));
  } else if (AName == "Index") {
    AValue = Variant(FIndex);
  } else if (AName == "Visible") {
    AValue = Variant(Visible());
  } else if (AName == "SortOrder") {
    AValue = Variant(static_cast<uint8_t>(SortOrder()));
  } else if (AName == "SortIndex") {
    AValue = Variant(SortIndex());
  } else if (OnGetStoredPropertyValue.Assigned()) {
    OnGetStoredPropertyValue(this, AName, AValue);
  }
}

void TcxCustomGridTableItem::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName == "AlignmentHorz") {
    // A stored ordinal outside its enumeration is damaged data: the item keeps what it has.
    const int32_t ordinal = AValue.AsInteger();
    if (ordinal < taLeftJustify || ordinal > taCenter) return;
    const auto alignment = static_cast<TAlignment>(ordinal);
    TcxCustomEditProperties* properties = GetProperties();
    if (properties && properties->Alignment()->Horz() == alignment) return;
    // The item is using the default properties, which other items may share. It first gets its own
    // object of the same class with the same values, and only this copy is then changed. Setting
    // the alignment on the shared object would change it in those other items as well.
    if (!FProperties && !FRepositoryItem && properties) {
      SetPropertiesClass(properties->ClassType());
      FProperties->Assign(properties);
    }
    if (FProperties) FProperties->Alignment()->SetHorz(alignment);
  } else if (AName == "Index") {
    if (FGridView) FGridView->SetItemIndexDeferred(this, AValue.AsInteger());
  } else if (AName == "Visible") {
    SetVisible(AValue.AsBoolean());
  } else if (AName == "SortOrder") {
    const int32_t ordinal = AValue.AsInteger();
    // Only the ordinals from soNone to soDescending are accepted; for any other number the item
    // keeps its present order.
    if (ordinal >= soNone && ordinal <= soDescending) SetSortOrder(static_cast<TcxDataSortOrder>(ordinal));
  } else if (AName == "SortIndex") {
    SetSortIndex(AValue.AsInteger());
  } else if (OnSetStoredPropertyValue.Assigned()) {
    OnSetStoredPropertyValue(this, AName, AValue);
  }
}

// ---- assignment ----

void TcxCustomGridTableItem::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomGridTableItem*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // From here on a mixture of setters and direct copies is used. The caption, header alignment,
  // width and event fields are written directly and cause no notification, so the caller has to
  // see to it that the view is updated; AssignProperties() encloses the calls in BeginUpdate() and
  // EndUpdate().
  SetBestFitMaxWidth(source->BestFitMaxWidth());
  if (FDataBinding && source->DataBinding()) FDataBinding->Assign(source->DataBinding());
  FIsCaptionAssigned = source->FIsCaptionAssigned;
  FCaption = source->FCaption;
  // During a view's assignment a position of 0 or more is only noted down here and applied in
  // EndItemsLoading(), when all items are in place. The same goes for the sort index further down.
  SetGroupIndex(source->GroupIndex());
  FIsHeaderAlignmentHorzAssigned = source->FIsHeaderAlignmentHorzAssigned;
  FHeaderAlignmentHorz = source->FHeaderAlignmentHorz;
  FIsHeaderAlignmentVertAssigned = source->FIsHeaderAlignmentVertAssigned;
  FHeaderAlignmentVert = source->FHeaderAlignmentVert;
  SetHidden(source->Hidden());
  // Takes the field and not MinWidth(), which would return the whole width for an item of fixed
  // width and make that the minimum here.
  SetMinWidth(source->FMinWidth);
  FOptions->Assign(source->Options());
  // The class comes first because it creates the object that SetProperties() copies into. If the
  // source has no properties of its own, this removes those of this item, and the copy after it
  // does nothing.
  SetPropertiesClass(source->PropertiesClass());
  SetProperties(source->Properties());
  SetRepositoryItem(source->RepositoryItem());
  // The order is set before the sort index, so that the item is already sorted when it is given
  // its position among the sorted items.
  SetSortOrder(source->SortOrder());
  SetSortIndex(source->SortIndex());
  FStyles->Assign(source->Styles());
  SetTag(source->Tag());
  SetVisible(source->FVisible);
  // The width is copied late and as plain fields, since SetMinWidth() may have raised it in
  // between. The flag goes with it, so an item that follows its default width in the source does
  // so here too.
  FIsWidthAssigned = source->FIsWidthAssigned;
  FWidth = source->FWidth;
  OnGetDataText = source->OnGetDataText;
  OnGetDisplayText = source->OnGetDisplayText;
  OnGetProperties = source->OnGetProperties;
  OnGetFilterDisplayText = source->OnGetFilterDisplayText;
  OnGetFilterValues = source->OnGetFilterValues;
  OnGetStoredProperties = source->OnGetStoredProperties;
  OnGetStoredPropertyValue = source->OnGetStoredPropertyValue;
  OnSetStoredPropertyValue = source->OnSetStoredPropertyValue;
  OnUserFiltering = source->OnUserFiltering;
}

// ---- TcxCustomGridTableOptionsBehavior ----------------------------------------------------------------------------

#define CX_PUBLISH_BOOL_OPTION(Name, Default) prop(#Name, &C::Name, &C::Set##Name).Default(Default);

RTL_PUBLISHED(TcxCustomGridTableOptionsBehavior) {
  using C = TcxCustomGridTableOptionsBehavior;
  prop("AlwaysShowEditor", &C::AlwaysShowEditor, &C::SetAlwaysShowEditor).Default(false);
  prop("CellHints", &C::CellHints, &C::SetCellHints).Default(false);
  prop("CopyCaptionsToClipboard", &C::CopyCaptionsToClipboard, &C::SetCopyCaptionsToClipboard).Default(true);
  prop("DragDropText", &C::DragDropText, &C::SetDragDropText).Default(false);
  prop("DragFocusing", &C::DragFocusing, &C::SetDragFocusing).Default(dfNone);
  prop("DragHighlighting", &C::DragHighlighting, &C::SetDragHighlighting).Default(true);
  prop("DragOpening", &C::DragOpening, &C::SetDragOpening).Default(true);
  prop("DragScrolling", &C::DragScrolling, &C::SetDragScrolling).Default(true);
  prop("FocusCellOnTab", &C::FocusCellOnTab, &C::SetFocusCellOnTab).Default(false);
  prop("FocusFirstCellOnNewRecord", &C::FocusFirstCellOnNewRecord, &C::SetFocusFirstCellOnNewRecord).Default(false);
  prop("GoToNextCellOnEnter", &C::GoToNextCellOnEnter, &C::SetGoToNextCellOnEnter).Default(false);
  prop("ImmediateEditor", &C::ImmediateEditor, &C::SetImmediateEditor).Default(true);
  prop("IncSearch", &C::IncSearch, &C::SetIncSearch).Default(false);
  prop("IncSearchItem", &C::IncSearchItem, &C::SetIncSearchItem);
  prop("NavigatorHints", &C::NavigatorHints, &C::SetNavigatorHints).Default(false);
}

// The cast is unchecked and relies on these options being created for table views only, as
// TcxCustomGridTableView::GetOptionsBehaviorClass() does.
TcxCustomGridTableView* TcxCustomGridTableOptionsBehavior::TableView() const {
  return static_cast<TcxCustomGridTableView*>(GridView());
}

#define CX_DEFINE_BEHAVIOR_SETTER(Name, Default) \
  void TcxCustomGridTableOptionsBehavior::Set##Name(bool Value) { SetTableOption(this, F##Name, Value, vcProperty); }
// Generates one setter for each boolean in the list, all with the kind vcProperty. An option that
// needs extra steps, such as FocusCellOnTab or IncSearch, is written out by hand and must not be
// in the list, or its setter would be defined twice.
CX_TABLE_BEHAVIOR_BOOLS(CX_DEFINE_BEHAVIOR_SETTER)
#undef CX_DEFINE_BEHAVIOR_SETTER

void TcxCustomGridTableOptionsBehavior::SetBestFitMaxRecordCount(int32_t Value) {
  SetTableOption(this, FBestFitMaxRecordCount, NonNegative(Value), vcProperty);
}

void TcxCustomGridTableOptionsBehavior::SetDragFocusing(TcxGridDragFocusing Value) {
  SetTableOption(this, FDragFocusing, Value, vcProperty);
}

void TcxCustomGridTableOptionsBehavior::SetFocusCellOnTab(bool Value) {
  if (FFocusCellOnTab == Value) return;
  FFocusCellOnTab = Value;
  // Tab normally moves the focus to the next control. Only with ckTab among the site's keys does
  // the grid receive it, so the option has to be carried over to the site. Without a site there is
  // nothing to set yet.
  if (TcxGridSite* site = GridView()->Site()) {
    TcxControlKeys keys = site->Keys();
    if (Value)
      keys += ckTab;
    else
      keys -= ckTab;
    site->SetKeys(keys);
  }
  Changed(vcProperty);
}

void TcxCustomGridTableOptionsBehavior::SetIncSearch(bool Value) {
  if (FIncSearch == Value) return;
  // A search in progress is cancelled before the option is switched off, so that none is left
  // running in a view that no longer offers it.
  if (!Value && TableView()->Controller()) TableView()->Controller()->CancelIncSearching();
  FIncSearch = Value;
  Changed(vcProperty);
}

void TcxCustomGridTableOptionsBehavior::SetIncSearchItem(TcxCustomGridTableItem* Value) {
  SetTableOption(this, FIncSearchItem, Value, vcProperty);
}

void TcxCustomGridTableOptionsBehavior::Notification(TComponent* AComponent, TOperation AOperation) {
  // Writes the field directly, without a change notification, since the item is already on its way
  // out. RemoveItem() covers the other case, an item that leaves the view but goes on living.
  if (AOperation == opRemove && AComponent == FIncSearchItem) FIncSearchItem = nullptr;
}

void TcxCustomGridTableOptionsBehavior::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableOptionsBehavior*>(Source)) {
    SetAlwaysShowEditor(source->AlwaysShowEditor());
    SetBestFitMaxRecordCount(source->BestFitMaxRecordCount());
    SetCellHints(source->CellHints());
    SetCopyCaptionsToClipboard(source->CopyCaptionsToClipboard());
    SetDragDropText(source->DragDropText());
    SetDragFocusing(source->DragFocusing());
    SetDragHighlighting(source->DragHighlighting());
    SetDragOpening(source->DragOpening());
    SetDragScrolling(source->DragScrolling());
    SetFocusCellOnCycle(source->FocusCellOnCycle());
    SetFocusCellOnTab(source->FocusCellOnTab());
    SetFocusFirstCellOnNewRecord(source->FocusFirstCellOnNewRecord());
    SetGoToNextCellOnEnter(source->GoToNextCellOnEnter());
    SetImmediateEditor(source->ImmediateEditor());
    SetIncSearch(source->IncSearch());
    // The source's item belongs to the source's view: the own item with its identifier.
    TcxCustomGridTableItem* item = source->IncSearchItem();
    // Works only if this view's items already have the source's identifiers. AssignProperties() in
    // the view creates and numbers the items before it calls the inherited method. An identifier
    // that is not found gives no search item.
    SetIncSearchItem(item ? TableView()->FindItemByID(item->ID()) : nullptr);
    SetNavigatorHints(source->NavigatorHints());
    SetPullFocusing(source->PullFocusing());
  }
  inherited::Assign(Source);
}

// ---- TcxCustomGridTableOptionsCustomize --------------------------------------------------------------------------

#define CX_DEFINE_CUSTOMIZE_SETTER(Name, Default, Kind) \
  void TcxCustomGridTableOptionsCustomize::Set##Name(bool Value) { SetTableOption(this, F##Name, Value, Kind); }
// Generates the setters from the list that also feeds Assign(). The change kind is given per
// option, because some of these options alter the layout. Adding an option to the list is enough
// for it to be both set and copied.
CX_TABLE_CUSTOMIZE_BOOLS(CX_DEFINE_CUSTOMIZE_SETTER)
#undef CX_DEFINE_CUSTOMIZE_SETTER

void TcxCustomGridTableOptionsCustomize::SetItemsQuickCustomizationMaxDropDownCount(int32_t Value) {
  SetTableOption(this, FItemsQuickCustomizationMaxDropDownCount, NonNegative(Value), vcProperty);
}

void TcxCustomGridTableOptionsCustomize::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableOptionsCustomize*>(Source)) {
#define CX_COPY_CUSTOMIZE(Name, Default, Kind) Set##Name(source->Name());
    CX_TABLE_CUSTOMIZE_BOOLS(CX_COPY_CUSTOMIZE)
#undef CX_COPY_CUSTOMIZE
    SetItemsQuickCustomizationMaxDropDownCount(source->ItemsQuickCustomizationMaxDropDownCount());
  }
  inherited::Assign(Source);
}

// ---- TcxCustomGridTableOptionsData --------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomGridTableOptionsData) {
  using C = TcxCustomGridTableOptionsData;
  prop("Appending", &C::Appending, &C::SetAppending).Default(false);
  prop("CancelOnExit", &C::CancelOnExit, &C::SetCancelOnExit).Default(true);
  prop("Deleting", &C::Deleting, &C::SetDeleting).Default(true);
  prop("DeletingConfirmation", &C::DeletingConfirmation, &C::SetDeletingConfirmation).Default(true);
  prop("Editing", &C::Editing, &C::SetEditing).Default(true);
  prop("Inserting", &C::Inserting, &C::SetInserting).Default(true);
}

void TcxCustomGridTableOptionsData::SetAppending(bool Value) { SetTableOption(this, FAppending, Value, vcProperty); }

void TcxCustomGridTableOptionsData::SetCancelOnExit(bool Value) { SetTableOption(this, FCancelOnExit, Value, vcProperty); }

void TcxCustomGridTableOptionsData::SetDeleting(bool Value) {
  if (FDeleting == Value) return;
  FDeleting = Value;
  // The navigator asks the view through AllowsDelete() whether its button is enabled, so it has to
  // be refreshed when the permission changes. SetInserting() and SetEditing() do the same for
  // their buttons.
  static_cast<TcxCustomGridTableView*>(GridView())->NotifyStateChanged();
  Changed(vcProperty);
}

void TcxCustomGridTableOptionsData::SetDeletingConfirmation(bool Value) {
  SetTableOption(this, FDeletingConfirmation, Value, vcProperty);
}

void TcxCustomGridTableOptionsData::SetEditing(bool Value) {
  if (FEditing == Value) return;
  auto* view = static_cast<TcxCustomGridTableView*>(GridView());
  // The open editor is hidden while editing is still allowed, and only then does the option
  // change. CanEdit() checks this option, so no item can start editing afterwards.
  if (!Value && view->Controller()) view->Controller()->EditingController()->HideEdit(false);
  FEditing = Value;
  view->NotifyStateChanged();
  Changed(vcProperty);
}

void TcxCustomGridTableOptionsData::SetInserting(bool Value) {
  if (FInserting == Value) return;
  FInserting = Value;
  static_cast<TcxCustomGridTableView*>(GridView())->NotifyStateChanged();
  Changed(vcProperty);
}

void TcxCustomGridTableOptionsData::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableOptionsData*>(Source)) {
    SetAppending(source->Appending());
    SetCancelOnExit(source->CancelOnExit());
    SetDeleting(source->Deleting());
    SetDeletingConfirmation(source->DeletingConfirmation());
    SetEditing(source->Editing());
    SetInserting(source->Inserting());
  }
  inherited::Assign(Source);
}

// ---- TcxCustomGridTableOptionsSelection ---------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomGridTableOptionsSelection) {
  using C = TcxCustomGridTableOptionsSelection;
  // Stored(false) keeps this property out of saved forms, while a form that already contains it
  // can still be read.
  prop("HideFocusRect", &C::HideFocusRect, &C::SetHideFocusRect).Stored(false);
  prop("HideFocusRectOnExit", &C::HideFocusRectOnExit, &C::SetHideFocusRectOnExit).Default(true);
  prop("HideSelection", &C::HideSelection, &C::SetHideSelection).Default(false);
  prop("InvertSelect", &C::InvertSelect, &C::SetInvertSelect).Stored(&C::IsInvertSelectStored);
  prop("MultiSelect", &C::MultiSelect, &C::SetMultiSelect).Stored(&C::IsMultiSelectStored);
  prop("UnselectFocusedRecordOnExit", &C::UnselectFocusedRecordOnExit, &C::SetUnselectFocusedRecordOnExit).Default(true);
}

void TcxCustomGridTableOptionsSelection::SetCellSelect(bool Value) {
  if (FCellSelect == Value) return;
  FCellSelect = Value;
  if (auto* controller = static_cast<TcxCustomGridTableView*>(GridView())->Controller()) {
    // Selecting single cells needs a focused item, so one is chosen at once. When only whole
    // records are selected, a focused item would make no sense and is removed.
    if (Value)
      controller->FocusFirstAvailableItem();
    else
      controller->SetFocusedItem(nullptr);
  }
  Changed(vcProperty);
}

void TcxCustomGridTableOptionsSelection::SetHideFocusRectOnExit(bool Value) {
  SetTableOption(this, FHideFocusRectOnExit, Value, vcLayout);
}

void TcxCustomGridTableOptionsSelection::SetHideSelection(bool Value) { SetTableOption(this, FHideSelection, Value, vcLayout); }

void TcxCustomGridTableOptionsSelection::SetInvertSelect(bool Value) { SetTableOption(this, FInvertSelect, Value, vcLayout); }

// This option has no field here: the data controller holds it and is asked each time. Without a
// data controller the answer is false and the setter does nothing.
bool TcxCustomGridTableOptionsSelection::MultiSelect() const {
  TcxCustomDataController* dc = GridView()->DataController();
  return dc && dc->GetMultiSelect();
}

void TcxCustomGridTableOptionsSelection::SetMultiSelect(bool Value) {
  TcxCustomDataController* dc = GridView()->DataController();
  if (!dc || dc->GetMultiSelect() == Value) return;
  dc->ChangeMultiSelect(Value);
  Changed(vcProperty);
}

void TcxCustomGridTableOptionsSelection::SetUnselectFocusedRecordOnExit(bool Value) {
  SetTableOption(this, FUnselectFocusedRecordOnExit, Value, vcProperty);
}

void TcxCustomGridTableOptionsSelection::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableOptionsSelection*>(Source)) {
    SetCellSelect(source->CellSelect());
    SetHideFocusRectOnExit(source->HideFocusRectOnExit());
    SetHideSelection(source->HideSelection());
    SetInvertSelect(source->InvertSelect());
    SetMultiSelect(source->MultiSelect());
    SetUnselectFocusedRecordOnExit(source->UnselectFocusedRecordOnExit());
  }
  inherited::Assign(Source);
}

// ---- TcxCustomGridTableOptionsView --------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomGridTableOptionsView) {
  using C = TcxCustomGridTableOptionsView;
  prop("CellEndEllipsis", &C::CellEndEllipsis, &C::SetCellEndEllipsis).Default(false);
  prop("FocusRect", &C::FocusRect, &C::SetFocusRect).Default(true);
  prop("Navigator", &C::Navigator, &C::SetNavigator).Default(false);
  prop("NavigatorOffset", &C::NavigatorOffset, &C::SetNavigatorOffset).Default(50);
  prop("ShowEditButtons", &C::ShowEditButtons, &C::SetShowEditButtons).Default(gsebNever);
}

void TcxCustomGridTableOptionsView::SetCellAutoHeight(bool Value) { SetTableOption(this, FCellAutoHeight, Value, vcSize); }
void TcxCustomGridTableOptionsView::SetCellEndEllipsis(bool Value) { SetTableOption(this, FCellEndEllipsis, Value, vcLayout); }
void TcxCustomGridTableOptionsView::SetCellTextMaxLineCount(int32_t Value) {
  SetTableOption(this, FCellTextMaxLineCount, NonNegative(Value), vcSize);
}
void TcxCustomGridTableOptionsView::SetFocusRect(bool Value) { SetTableOption(this, FFocusRect, Value, vcLayout); }
// Does not call Changed() with a fixed kind like its neighbours but leaves the reaction to
// ItemCaptionAutoHeightChanged().
void TcxCustomGridTableOptionsView::SetItemCaptionAutoHeight(bool Value) {
  if (FItemCaptionAutoHeight == Value) return;
  FItemCaptionAutoHeight = Value;
  ItemCaptionAutoHeightChanged();
}
void TcxCustomGridTableOptionsView::SetItemCaptionEndEllipsis(bool Value) {
  SetTableOption(this, FItemCaptionEndEllipsis, Value, vcLayout);
}
void TcxCustomGridTableOptionsView::SetNavigator(bool Value) { SetTableOption(this, FNavigator, Value, vcSize); }
void TcxCustomGridTableOptionsView::SetNavigatorOffset(int32_t Value) {
  SetTableOption(this, FNavigatorOffset, NonNegative(Value), vcSize);
}
void TcxCustomGridTableOptionsView::SetShowEditButtons(TcxGridShowEditButtons Value) {
  SetTableOption(this, FShowEditButtons, Value, vcSize);
}

void TcxCustomGridTableOptionsView::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableOptionsView*>(Source)) {
    SetCellAutoHeight(source->CellAutoHeight());
    SetCellEndEllipsis(source->CellEndEllipsis());
    SetCellTextMaxLineCount(source->CellTextMaxLineCount());
    SetFocusRect(source->FocusRect());
    SetItemCaptionAutoHeight(source->ItemCaptionAutoHeight());
    SetItemCaptionEndEllipsis(source->ItemCaptionEndEllipsis());
    SetNavigator(source->Navigator());
    SetNavigatorOffset(source->NavigatorOffset());
    SetShowEditButtons(source->ShowEditButtons());
  }
  inherited::Assign(Source);
}

// ---- filter MRU items -----------------------------------------------------------------------------------------------

TcxGridFilterMRUItem::TcxGridFilterMRUItem(TcxCustomDataController* ADataController, TcxDataFilterCriteria* ACriteria)
    : FFilter(ADataController->CreateFilter()) {
  // The criteria are copied into a filter that the entry owns and frees itself. Later changes to
  // the view's current filter therefore do not alter what was remembered, and the caller may free
  // its own criteria after adding them.
  FFilter->Assign(ACriteria);
}

TcxGridFilterMRUItem::~TcxGridFilterMRUItem() { FreeObject(FFilter); }

bool TcxGridFilterMRUItem::MatchesCriteria(TcxDataFilterCriteria* ACriteria) {
  return ACriteria && CriteriaBytes(FFilter) == CriteriaBytes(ACriteria);
}

bool TcxGridFilterMRUItem::Matches(TcxMRUItem* AItem) {
  auto* item = dynamic_cast<TcxGridFilterMRUItem*>(AItem);
  // An entry of another class is never equal. Otherwise the stream forms of the two filters are
  // compared, so the same conditions count as the same entry even if they were entered at
  // different times.
  return item && MatchesCriteria(item->Filter());
}

void TcxGridFilterMRUItems::AddCriteria(TcxDataFilterCriteria* ACriteria) {
  // An empty filter is not worth remembering and is refused, as is a null one. The visible list is
  // rebuilt after adding, because it is a separate list of pointers into this one.
  if (!ACriteria || ACriteria->IsEmpty()) return;
  Add(New<TcxGridFilterMRUItem>(FFiltering->GridView()->DataController(), ACriteria));
  RefreshVisibleItems();
}

// The shown entries are those that differ from the filter in force, since choosing the current one
// would change nothing. This has to run after each change of the entries or of the current filter;
// FilterChanged() in the view takes care of the second. The filtering is told only if the number
// of shown entries has changed.
void TcxGridFilterMRUItems::RefreshVisibleItems() {
  const int32_t oldCount = VisibleCount();
  FVisibleItems.clear();
  TcxDataFilterCriteria* current = FFiltering->GridView()->DataController()->Filter();
  for (int32_t i = 0; i < Count(); ++i)
    if (!Items(i)->MatchesCriteria(current)) FVisibleItems.push_back(Items(i));
  if (VisibleCount() != oldCount) FFiltering->VisibleMRUItemsCountChanged(oldCount, VisibleCount());
}

// Called after an item has left the view, when remembered filters on that item may have become
// empty. It runs from the end so that deleting an entry does not shift the ones still to be
// checked.
void TcxGridFilterMRUItems::RemoveEmptyItems() {
  const int32_t oldCount = Count();
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (Items(i)->Filter()->IsEmpty()) Delete(i);
  if (Count() != oldCount) RefreshVisibleItems();
}

// ---- TcxCustomGridTableFiltering ----------------------------------------------------------------------------------

TcxCustomGridTableFiltering::TcxCustomGridTableFiltering(TcxCustomGridView* AGridView) : TcxCustomGridOptions(AGridView) {}

void TcxCustomGridTableFiltering::AfterConstruction() {
  inherited::AfterConstruction();
  // Created after construction, so that the class named by a descendant's GetMRUItemsClass() is
  // used. The limit is set at once, because the list must not take entries before it knows how
  // many to keep.
  FMRUItems = CreateAs<TcxGridFilterMRUItems>(GetMRUItemsClass(), this);
  UpdateMRUItemsLimit();
}

TClass TcxCustomGridTableFiltering::GetMRUItemsClass() { return TcxGridFilterMRUItems::StaticClass(); }

TcxCustomGridTableFiltering::~TcxCustomGridTableFiltering() { FreeObject(FMRUItems); }

TcxCustomGridTableView* TcxCustomGridTableFiltering::TableView() const {
  return static_cast<TcxCustomGridTableView*>(GridView());
}

void TcxCustomGridTableFiltering::UpdateMRUItemsLimit() {
  // The entry equal to the current filter is kept beside the shown ones; the largest count stays the limit.
  const int32_t count = FMRUItemsListCount;
  // A count of 5 keeps 6 entries, so that 5 remain to be shown when one of them equals the current
  // filter. A count of 0 keeps none. INT32_MAX is not increased, as that would overflow.
  FMRUItems->SetLimit(count > 0 ? (count < INT32_MAX ? count + 1 : count) : 0);
}

void TcxCustomGridTableFiltering::SetItemMRUItemsList(bool Value) { SetTableOption(this, FItemMRUItemsList, Value, vcProperty); }

void TcxCustomGridTableFiltering::SetItemMRUItemsListCount(int32_t Value) {
  Value = NonNegative(Value);
  if (FItemMRUItemsListCount == Value) return;
  FItemMRUItemsListCount = Value;
  TcxCustomGridTableView* view = TableView();
  for (int32_t i = 0; i < view->ItemCount(); ++i)
    if (TcxGridItemDataBinding* binding = view->Items(i)->DataBinding()) binding->UpdateFilterMRUValueItemsLimit();
  Changed(vcProperty);
}

void TcxCustomGridTableFiltering::SetCustomizeDialog(bool Value) { SetTableOption(this, FCustomizeDialog, Value, vcLayout); }
void TcxCustomGridTableFiltering::SetDropDownWidth(int32_t Value) {
  SetTableOption(this, FDropDownWidth, NonNegative(Value), vcProperty);
}
void TcxCustomGridTableFiltering::SetMaxDropDownCount(int32_t Value) {
  SetTableOption(this, FMaxDropDownCount, NonNegative(Value), vcProperty);
}
void TcxCustomGridTableFiltering::SetMRUItemsList(bool Value) { SetTableOption(this, FMRUItemsList, Value, vcSize); }
void TcxCustomGridTableFiltering::SetMRUItemsListCount(int32_t Value) {
  Value = NonNegative(Value);
  if (FMRUItemsListCount == Value) return;
  FMRUItemsListCount = Value;
  UpdateMRUItemsLimit();
  Changed(vcProperty);
}
void TcxCustomGridTableFiltering::SetMRUItemsListDropDownCount(int32_t Value) {
  SetTableOption(this, FMRUItemsListDropDownCount, NonNegative(Value), vcProperty);
}
void TcxCustomGridTableFiltering::SetPosition(TcxGridFilterPosition Value) { SetTableOption(this, FPosition, Value, vcLayout); }
void TcxCustomGridTableFiltering::SetVisible(TcxGridFilterVisible Value) { SetTableOption(this, FVisible, Value, vcSize); }

void TcxCustomGridTableFiltering::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableFiltering*>(Source)) {
    SetCustomizeDialog(source->CustomizeDialog());
    SetDropDownWidth(source->DropDownWidth());
    SetItemMRUItemsList(source->ItemMRUItemsList());
    SetItemMRUItemsListCount(source->ItemMRUItemsListCount());
    SetMaxDropDownCount(source->MaxDropDownCount());
    SetMRUItemsList(source->MRUItemsList());
    SetMRUItemsListCount(source->MRUItemsListCount());
    SetMRUItemsListDropDownCount(source->MRUItemsListDropDownCount());
    SetPosition(source->Position());
    SetVisible(source->Visible());
  }
  inherited::Assign(Source);
}

// Null stands for the filter now in force. The dialogs use this after they have changed that
// filter, so the new state is remembered and not the one from before.
void TcxCustomGridTableFiltering::AddFilterToMRUItems(TcxDataFilterCriteria* ACriteria) {
  FMRUItems->AddCriteria(ACriteria ? ACriteria : GridView()->DataController()->Filter());
}

void TcxCustomGridTableFiltering::RefreshVisibleMRUItems() { FMRUItems->RefreshVisibleItems(); }

bool TcxCustomGridTableFiltering::HasVisibleMRUItems() { return FMRUItemsList && FMRUItems->VisibleCount() != 0; }

void TcxCustomGridTableFiltering::VisibleMRUItemsCountChanged(int32_t AOldCount, int32_t ANewCount) {
  // Only the step between none and some matters, because it decides whether HasVisibleMRUItems()
  // is true and a list is offered at all. Going from 0 to 1 or from 1 to 0 changes the size; going
  // from 2 to 3 does not.
  if (FMRUItemsList && (AOldCount == 0 || ANewCount == 0)) Changed(vcSize);
}

void TcxCustomGridTableFiltering::RunCustomizeDialog(TcxCustomGridTableItem* AItem) {
  TcxCustomGridTableView* view = TableView();
  // The application's handler comes first and can replace the whole dialog. After that the choice
  // is between two built-in dialogs: the filter builder for the whole view, and the simple dialog
  // for one item.
  if (view->DoFilterDialogShow(AItem)) return;
  TcxDataFilterCriteria* filter = view->DataController()->Filter();
  TcxLookAndFeel* lookAndFeel = view->Control() ? view->Control()->LookAndFeel() : nullptr;
  // Without an item, or if the present filter is too complex for the simple dialog, the builder is
  // shown. OnFilterCustomization can still take its place. The result comes back through
  // ApplyBuilderFilter(), so nothing is activated here.
  if (AItem == nullptr || IsFilterControlDialogNeeded(filter)) {
    if (view->DoFilterCustomization()) return;
    ShowFilterControlDialog(view, lookAndFeel, TNotifyEvent(this, &TcxCustomGridTableFiltering::ApplyBuilderFilter),
                            view->OnFilterControlDialogShow());
    return;
  }
  TcxValueTypeClass valueType = AItem->DataBinding() ? AItem->DataBinding()->GetValueTypeClass() : nullptr;
  // The dialog edits the filter itself. Only when it is accepted is the filter switched on and
  // remembered. AItem cannot be null here, since that case has gone to the builder above.
  if (ShowFilterDialog(filter, AItem, AItem->GetProperties(), AItem->Caption(), valueType, lookAndFeel)) {
    filter->SetActive(true);
    AddFilterToMRUItems(nullptr);
  }
}

void TcxCustomGridTableFiltering::ApplyBuilderFilter(TObject*) {
  GridView()->DataController()->Filter()->SetActive(true);
  AddFilterToMRUItems(nullptr);
}

// ---- TcxCustomGridTableBackgroundBitmaps --------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomGridTableBackgroundBitmaps) {
  using C = TcxCustomGridTableBackgroundBitmaps;
  prop("Content", &C::Content, &C::SetContent).Stored(&C::IsContentStored);
  prop("FilterBox", &C::FilterBox, &C::SetFilterBox).Stored(&C::IsFilterBoxStored);
}

void TcxCustomGridTableBackgroundBitmaps::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TcxCustomGridTableBackgroundBitmaps*>(Source)) {
    SetContent(source->Content());
    SetFilterBox(source->FilterBox());
  }
  inherited::Assign(Source);
}

// Connects each background bitmap with the style that colours the same part. Other indexes are
// known to the ancestor, which is asked for them.
int32_t TcxCustomGridTableBackgroundBitmaps::GetStyleIndex(int32_t Index) {
  switch (Index) {
    case bbContent: return TcxCustomGridTableViewStyles::vsContent;
    case bbFilterBox: return TcxCustomGridTableViewStyles::vsFilterBox;
    default: return inherited::GetStyleIndex(Index);
  }
}

// ---- TcxCustomGridTableViewStyles ---------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCustomGridTableViewStyles) {
  using C = TcxCustomGridTableViewStyles;
  prop("Content", &C::Content, &C::SetContent);
  prop("ContentEven", &C::ContentEven, &C::SetContentEven);
  prop("ContentOdd", &C::ContentOdd, &C::SetContentOdd);
  prop("FilterBox", &C::FilterBox, &C::SetFilterBox);
  prop("Inactive", &C::Inactive, &C::SetInactive);
  prop("IncSearch", &C::IncSearch, &C::SetIncSearch);
  prop("Selection", &C::Selection, &C::SetSelection);
  event("OnGetContentStyle", &C::OnGetContentStyle, &C::SetOnGetContentStyle);
}

TcxCustomGridTableView* TcxCustomGridTableViewStyles::TableView() {
  return static_cast<TcxCustomGridTableView*>(GetGridView());
}

void TcxCustomGridTableViewStyles::Assign(TPersistent* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxCustomGridTableViewStyles*>(Source)) {
    // Copies all styles by index, so the indexes from vsContent to vsSelection must be contiguous.
    // A new style is copied only if its index lies between these two.
    for (int32_t i = vsContent; i <= vsSelection; ++i) SetStyleAt(i, source->GetStyleAt(i));
    SetOnGetContentStyle(source->OnGetContentStyle());
  }
}

void TcxCustomGridTableViewStyles::SetOnGetContentStyle(TcxGridGetCellStyleEvent Value) {
  if (FOnGetContentStyle == Value) return;
  FOnGetContentStyle = Value;
  GetGridView()->Changed(vcProperty);
}

// Supplies what the assigned styles leave open. The content and filter box parts take the
// painter's colours, even and odd rows fall back on the Content style, and selection starts from
// the parameters of the cell concerned.
void TcxCustomGridTableViewStyles::GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) {
  inherited::GetDefaultParams(Index, AData, AParams);
  TcxCustomLookAndFeelPainterClass painter = GetGridView()->LookAndFeelPainter();
  auto* pos = dynamic_cast<TcxGridDataCellPos*>(AData);
  switch (Index) {
    case vsContent:
      AParams.Color = painter->DefaultContentColor();
      AParams.TextColor = painter->DefaultContentTextColor();
      break;
    case vsContentEven:
    case vsContentOdd:
      ResolveViewParams(vsContent, AData, nullptr, AParams);
      break;
    case vsFilterBox:
      AParams.Color = painter->DefaultFilterBoxColor();
      AParams.TextColor = painter->DefaultFilterBoxTextColor();
      break;
    case vsInactive:
    case vsSelection:
      // The cell's own content parameters, with the painter's selection (or inactive) colours.
      if (FCellParams)
        AParams = *FCellParams;
      else if (pos)
        GetDataCellParams(pos->GridRecord, pos->Item, AParams);
      // The content's bitmap would cover the selection colour, so it is removed. The font is kept,
      // so a selected cell has the same text size as before.
      AParams.Bitmap = nullptr;
      AParams.Color = Index == vsSelection ? painter->DefaultSelectionColor() : painter->DefaultInactiveColor();
      AParams.TextColor = Index == vsSelection ? painter->DefaultSelectionTextColor() : painter->DefaultInactiveTextColor();
      break;
    case vsIncSearch:
      // clDefault leaves both colours open, so the highlighted search text gets no particular
      // colour unless a style sets one.
      AParams.Color = clDefault;
      AParams.TextColor = clDefault;
      break;
    default:
      break;
  }
}

// Chooses between the even, odd and plain content styles. A style from the handler is passed along
// in every case. With a null record there is neither a handler call nor a row parity, and the
// plain content style applies.
void TcxCustomGridTableViewStyles::GetContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                                    TcxViewParamsRec& AParams) {
  TcxStyle* style = nullptr;
  if (ARecord && FOnGetContentStyle.Assigned()) FOnGetContentStyle(TableView(), ARecord, AItem, style);
  TcxGridDataCellPos pos(ARecord, AItem);
  if (ARecord) {
    // The parity comes from the record's index in the view, starting at 0: the first row is even,
    // the second odd. If no style is assigned for that parity, the row uses the Content style, so
    // setting only ContentOdd colours every second row.
    const int32_t index = ARecord->Index() % 2 == 0 ? vsContentEven : vsContentOdd;
    if (GetStyleAt(index)) {
      ResolveViewParams(index, &pos, style, AParams);
      return;
    }
  }
  ResolveViewParams(vsContent, &pos, style, AParams);
}

void TcxCustomGridTableViewStyles::GetRecordContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                                          TcxViewParamsRec& AParams) {
  GetContentParams(ARecord, AItem, AParams);
}

// With an item its own styles are asked first, and they come back to the view through their
// defaults. Without one, as for a row as a whole, the view's record parameters are used directly.
void TcxCustomGridTableViewStyles::GetDataCellParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                                     TcxViewParamsRec& AParams) {
  if (AItem)
    AItem->Styles()->GetContentParams(ARecord, AParams);
  else
    GetRecordContentParams(ARecord, AItem, AParams);
}

void TcxCustomGridTableViewStyles::GetCellContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                                        bool ASelected, TcxViewParamsRec& AParams) {
  if (!ASelected) {
    GetDataCellParams(ARecord, AItem, AParams);
    return;
  }
  TcxViewParamsRec cell;
  GetDataCellParams(ARecord, AItem, cell);
  const TcxViewParamsRec* saved = FCellParams;
  // Points at a local variable, so it is valid only during the call to ResolveViewParams() and
  // must be reset before this method returns. The earlier value is put back and not null, so that
  // a nested call leaves the outer one intact.
  FCellParams = &cell;
  ScopeExit restore([&] { FCellParams = saved; });
  TcxGridDataCellPos pos(ARecord, AItem);
  // The selection colours are for a view the user is working in or a record highlighted by
  // dragging. In all other cases a selected cell gets the inactive colours.
  ResolveViewParams(TableView()->DrawRecordActive(ARecord) ? vsSelection : vsInactive, &pos, nullptr, AParams);
}

// ---- TcxCustomGridTableView: life --------------------------------------------------------------------------------

#define CX_TABLE_VIEW_PUBLISH_EVENT(Type, Name) event(#Name, &C::Name, &C::Set##Name);

RTL_PUBLISHED(TcxCustomGridTableView) {
  using C = TcxCustomGridTableView;
  prop("NavigatorButtons", &C::NavigatorButtons, &C::SetNavigatorButtons);
  event("OnCanFocusRecord", &C::OnCanFocusRecord, &C::SetOnCanFocusRecord);
  event("OnCanSelectRecord", &C::OnCanSelectRecord, &C::SetOnCanSelectRecord);
  event("OnCellClick", &C::OnCellClick, &C::SetOnCellClick);
  event("OnCellDblClick", &C::OnCellDblClick, &C::SetOnCellDblClick);
  event("OnCustomDrawCell", &C::OnCustomDrawCell, &C::SetOnCustomDrawCell);
  event("OnCustomDrawPartBackground", &C::OnCustomDrawPartBackground, &C::SetOnCustomDrawPartBackground);
  event("OnEditing", &C::OnEditing, &C::SetOnEditing);
  event("OnEditChanged", &C::OnEditChanged, &C::SetOnEditChanged);
  event("OnEditValueChanged", &C::OnEditValueChanged, &C::SetOnEditValueChanged);
  event("OnEditKeyDown", &C::OnEditKeyDown, &C::SetOnEditKeyDown);
  event("OnEditKeyUp", &C::OnEditKeyUp, &C::SetOnEditKeyUp);
  event("OnEditKeyPress", &C::OnEditKeyPress, &C::SetOnEditKeyPress);
  event("OnFocusedItemChanged", &C::OnFocusedItemChanged, &C::SetOnFocusedItemChanged);
  event("OnFocusedRecordChanged", &C::OnFocusedRecordChanged, &C::SetOnFocusedRecordChanged);
  event("OnGetCellHeight", &C::OnGetCellHeight, &C::SetOnGetCellHeight);
  event("OnGetDragDropText", &C::OnGetDragDropText, &C::SetOnGetDragDropText);
  event("OnInitEdit", &C::OnInitEdit, &C::SetOnInitEdit);
  event("OnInitStoredObject", &C::OnInitStoredObject, &C::SetOnInitStoredObject);
  event("OnSelectionChanged", &C::OnSelectionChanged, &C::SetOnSelectionChanged);
  event("OnTopRecordIndexChanged", &C::OnTopRecordIndexChanged, &C::SetOnTopRecordIndexChanged);
}

#define CX_TABLE_VIEW_DEFINE_EVENT_SETTER(Type, Name)     \
  void TcxCustomGridTableView::Set##Name(Type Value) {    \
    if (F##Name == Value) return;                         \
    F##Name = Value;                                      \
    Changed(vcProperty);                                  \
  }
// Generates a setter for each event in the list, and AssignProperties() copies the events from the
// same list. OnGetCellHeight has a setter of its own, because a different handler can change row
// heights and needs vcSize.
CX_TABLE_VIEW_EVENTS(CX_TABLE_VIEW_DEFINE_EVENT_SETTER)
#undef CX_TABLE_VIEW_DEFINE_EVENT_SETTER

void TcxCustomGridTableView::SetOnGetCellHeight(TcxGridGetCellHeightEvent Value) {
  if (FOnGetCellHeight == Value) return;
  FOnGetCellHeight = Value;
  Changed(vcSize);
}

TcxCustomGridTableView::~TcxCustomGridTableView() = default;

void TcxCustomGridTableView::BeforeDestruction() {
  // Marks the view as being destroyed before its parts go, so that methods testing IsDestroying(),
  // such as UpdateFromDataController() and RefreshFilterableItemsList(), stop working on them.
  Destroying();
  if (TcxCustomGridTableController* controller = Controller()) controller->EditingController()->ForgetEditingItem();
  // The recently used filters are criteria of the data controller, which goes before the options do.
  if (FFiltering) FFiltering->MRUItems()->Clear();
  inherited::BeforeDestruction();
}

void TcxCustomGridTableView::CreateHandlers() {
  // The notifier exists before the inherited handlers are created, so it is there if their
  // creation leads to NotifyStateChanged(). The buttons have to wait until afterwards, because
  // their owner is the view info that the inherited call creates.
  FNavigatorNotifier = New<TcxNavigatorControlNotifier>();
  inherited::CreateHandlers();
  // The view info shows the navigator; the buttons act on this view and the view confirms deletions itself.
  auto* host = static_cast<TcxCustomGridTableViewInfo*>(ViewInfo());
  FNavigatorButtons = New<TcxNavigatorControlButtons>(static_cast<IcxNavigatorOwner*>(host));
  FNavigatorButtons->SetConfirmDelete(false);
  FNavigatorButtons->GetNavigatorSource = [this]() -> IcxNavigator* { return this; };
  FNavigatorNotifier->AddNavigator(host);
}

void TcxCustomGridTableView::DestroyHandlers() {
  // The items go first, while the controller, the view info and the data controller can still be
  // reached: freeing an item runs RemoveItem(), which uses them. The navigator is then signed off
  // before the view info that acts for it is destroyed.
  ClearItems();
  if (FNavigatorNotifier && ViewInfo()) FNavigatorNotifier->RemoveNavigator(static_cast<TcxCustomGridTableViewInfo*>(ViewInfo()));
  FreeAndNil(FNavigatorButtons);
  inherited::DestroyHandlers();
  FreeAndNil(FNavigatorNotifier);
}

void TcxCustomGridTableView::CreateOptions() {
  inherited::CreateOptions();
  FFiltering = CreateAs<TcxCustomGridTableFiltering>(GetFilteringClass(), this);
  FOptionsCustomize = CreateAs<TcxCustomGridTableOptionsCustomize>(GetOptionsCustomizeClass(), this);
}

void TcxCustomGridTableView::DestroyOptions() {
  FreeAndNil(FOptionsCustomize);
  // By this time the view must have no items left, because RemoveItem() uses FFiltering to clean
  // up the remembered filters.
  FreeAndNil(FFiltering);
  inherited::DestroyOptions();
}

TClass TcxCustomGridTableView::GetFilteringClass() { return TcxCustomGridTableFiltering::StaticClass(); }
TClass TcxCustomGridTableView::GetOptionsCustomizeClass() { return TcxCustomGridTableOptionsCustomize::StaticClass(); }
TClass TcxCustomGridTableView::GetBackgroundBitmapsClass() { return TcxCustomGridTableBackgroundBitmaps::StaticClass(); }
TClass TcxCustomGridTableView::GetOptionsBehaviorClass() { return TcxCustomGridTableOptionsBehavior::StaticClass(); }
TClass TcxCustomGridTableView::GetOptionsDataClass() { return TcxCustomGridTableOptionsData::StaticClass(); }
TClass TcxCustomGridTableView::GetOptionsSelectionClass() { return TcxCustomGridTableOptionsSelection::StaticClass(); }
TClass TcxCustomGridTableView::GetOptionsViewClass() { return TcxCustomGridTableOptionsView::StaticClass(); }
TClass TcxCustomGridTableView::GetStylesClass() { return TcxCustomGridTableViewStyles::StaticClass(); }

// This and the following casts narrow the base view's objects to their table classes. They are
// unchecked and hold because the class getters above name classes of exactly these families; a
// descendant that overrides a getter must return a class derived from the one here.
TcxCustomGridTableController* TcxCustomGridTableView::Controller() const {
  return static_cast<TcxCustomGridTableController*>(TcxCustomGridView::Controller());
}
TcxCustomGridTableOptionsBehavior* TcxCustomGridTableView::OptionsBehavior() const {
  return static_cast<TcxCustomGridTableOptionsBehavior*>(TcxCustomGridView::OptionsBehavior());
}
TcxCustomGridTableOptionsData* TcxCustomGridTableView::OptionsData() const {
  return static_cast<TcxCustomGridTableOptionsData*>(TcxCustomGridView::OptionsData());
}
TcxCustomGridTableOptionsSelection* TcxCustomGridTableView::OptionsSelection() const {
  return static_cast<TcxCustomGridTableOptionsSelection*>(TcxCustomGridView::OptionsSelection());
}
TcxCustomGridTableOptionsView* TcxCustomGridTableView::OptionsView() const {
  return static_cast<TcxCustomGridTableOptionsView*>(TcxCustomGridView::OptionsView());
}
TcxCustomGridTableViewStyles* TcxCustomGridTableView::Styles() const {
  return static_cast<TcxCustomGridTableViewStyles*>(TcxCustomGridView::Styles());
}

TClass TcxCustomGridTableView::GetItemDataBindingClass() {
  // The data controller decides which binding its items use. One that does not offer this
  // interface gives null, and SetGridView() then leaves the items without a binding.
  auto* info = dynamic_cast<IcxGridDataControllerInfo*>(DataController());
  return info ? info->GetItemDataBindingClass() : nullptr;
}

void TcxCustomGridTableView::Loaded() {
  inherited::Loaded();
  // Items that became visible during loading did not take the focus, as ItemVisibilityChanged()
  // skips that while loading. It is made up for here, once all items and their options have been
  // read.
  if (Controller() && !Controller()->FocusedItem()) Controller()->FocusFirstAvailableItem();
}

void TcxCustomGridTableView::ReadState(TReader* Reader) {
  BeginItemsLoading();
  // The bracket makes the group and sort positions read from the form wait until all items exist.
  // It is closed even if reading fails with an exception; otherwise the view would go on deferring
  // them for ever.
  ScopeExit end([this] { EndItemsLoading(); });
  inherited::ReadState(Reader);
}

void TcxCustomGridTableView::GetChildren(TGetChildProc Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  for (TcxCustomGridTableItem* item : FItems)
    if (item->Owner() == Root) Proc(item);
}

void TcxCustomGridTableView::SetChildOrder(TComponent* Child, int32_t Order) {
  if (auto* item = dynamic_cast<TcxCustomGridTableItem*>(Child); item && item->GridView() == this)
    SetItemIndexDeferred(item, Order);
  else
    inherited::SetChildOrder(Child, Order);
}

// Items named after the view are renamed with it: when "View1" becomes "Orders", an item
// "View1Price" becomes "OrdersPrice". Items with another prefix or another owner keep their names,
// and so do all items when the view had no name before.
void TcxCustomGridTableView::SetName(const String& Value) {
  const String oldName = Name();
  inherited::SetName(Value);
  if (oldName.empty() || oldName == Value || !Owner()) return;
  for (TcxCustomGridTableItem* item : FItems)
    if (item->Owner() == Owner() && item->Name().rfind(oldName, 0) == 0)
      item->SetName(Value + item->Name().substr(oldName.size()));
}

bool TcxCustomGridTableView::CanTabStop() {
  // During in-place editing the editor is the control that should hold the focus, so the grid
  // itself is not a stop for Tab at that time.
  return inherited::CanTabStop() && !(Controller() && Controller()->EditingController()->IsEditing());
}

void TcxCustomGridTableView::RestoreDefaults() {
  inherited::RestoreDefaults();
  BeginUpdate();
  EndOnExit end([this] { EndUpdate(); });
  for (TcxCustomGridTableItem* item : FItems) item->RestoreDefaults();
}

// ---- items ------------------------------------------------------------------------------------------------------

TcxCustomGridTableItem* TcxCustomGridTableView::FindItemByID(int32_t AID) const {
  for (TcxCustomGridTableItem* item : FItems)
    if (item->ID() == AID) return item;
  return nullptr;
}

TcxCustomGridTableItem* TcxCustomGridTableView::FindItemByName(const String& AName) const {
  for (TcxCustomGridTableItem* item : FItems)
    if (item->Name() == AName) return item;
  return nullptr;
}

// By identifier, a stored name that is not a number finds nothing and gives null. By name, an
// identifier plays no part. The switch has to stand as it did when the names were written.
TcxCustomGridTableItem* TcxCustomGridTableView::FindItemByStoredName(const String& AName) const {
  if (!FStoresChildrenByID) return FindItemByName(AName);
  int32_t id = 0;
  return TryStrToInt(AName, id) ? FindItemByID(id) : nullptr;
}

TcxCustomGridTableItem* TcxCustomGridTableView::CreateItem() {
  // The item gets the view's owner as its own. GetChildren() saves items by owner, so this makes
  // the new item part of the same form as the view.
  auto* item = CreateAs<TcxCustomGridTableItem>(GetItemClass(), Owner());
  AddItem(item);
  return item;
}

void TcxCustomGridTableView::ClearItems() {
  if (FItems.empty()) {
    FNextID = 0;
    return;
  }
  BeginUpdate();
  EndOnExit end([this] { EndUpdate(); });
  while (!FItems.empty()) FItems.back()->Free();
  // The view is empty, so no identifier is in use and numbering can begin again at 0.
  FNextID = 0;
}

int32_t TcxCustomGridTableView::IndexOfItem(TObject* AItem) {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// Each item carries its position in FItems as its index. This has to follow every insertion,
// removal or move, since values, sorting and grouping are addressed by that index.
void TcxCustomGridTableView::RenumberItems() {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->DoSetIndex(static_cast<int32_t>(i));
}

// The order counts. The item gets its index and identifier first, then the data controller creates
// the field, and only then is the view set, because SetGridView() creates the binding and may give
// that field its value type.
void TcxCustomGridTableView::AddItem(TcxCustomGridTableItem* AItem) {
  FItems.push_back(AItem);
  RenumberItems();
  AItem->SetID(FNextID++);
  DataController()->AddItem(AItem);
  AItem->SetGridView(this);
  // RemoveItem() leaves an item invisible, so one that moves to another view is made visible again
  // here. This also brings it into the visible items list.
  AItem->SetVisible(true);
  RefreshFilterableItemsList();
}

// An item that is not in the list is ignored, so a second removal is harmless. Everything in the
// view that points at the item is cleared here: the search item, the focus, the pending positions,
// the data controller's field and the remembered filters.
void TcxCustomGridTableView::RemoveItem(TcxCustomGridTableItem* AItem) {
  if (IndexOfItem(AItem) == -1) return;
  if (OptionsBehavior() && OptionsBehavior()->IncSearchItem() == AItem) OptionsBehavior()->SetIncSearchItem(nullptr);
  // Hidden while it is still in the list and has its visible index. ItemVisibilityChanged() can
  // then end a search in it and pass the focus to its neighbour.
  AItem->SetVisible(false);
  FItems.erase(std::find(FItems.begin(), FItems.end(), AItem));
  AItem->DoSetIndex(-1);
  RenumberItems();
  if (Controller()) Controller()->ItemRemoved(AItem);
  // Frees the binding and lets the item choose its properties without a view. The item's pointer
  // to the view is null from here on, so whatever it still reports goes nowhere.
  AItem->SetGridView(nullptr);
  // An item freed while the view loads (a form whose item failed to read) or is assigned leaves no pending
  // index behind.
  for (TPendingIndexes* pending : {&FPendingGroupIndexes, &FPendingSortIndexes, &FPendingItemIndexes})
    std::erase_if(*pending, [AItem](const auto& AEntry) { return AEntry.second == AItem; });
  DataController()->RemoveItem(AItem);
  FFiltering->MRUItems()->RemoveEmptyItems();
  // Only the highest identifier is given back. With items 0, 1 and 2, removing 2 makes the next
  // item 2 again, while removing 1 leaves a gap and the next one is 3. Identifiers in use are thus
  // never handed out twice.
  if (AItem->ID() == FNextID - 1) --FNextID;
  RefreshFilterableItemsList();
  RefreshCustomizationForm();
}

int32_t TcxCustomGridTableView::ChangeItemIndex(TcxCustomGridTableItem* AItem, int32_t AIndex) {
  // Positions outside the list are moved to its ends: with five items, 9 becomes 4 and -1 becomes
  // 0. The inner maximum keeps the upper bound at 0 for an empty list, as std::clamp requires a
  // bound not below the lower one.
  AIndex = std::clamp(AIndex, 0, std::max(0, ItemCount() - 1));
  const int32_t current = AItem->Index();
  if (AIndex == current || current < 0) return current;
  FItems.erase(FItems.begin() + current);
  // The target is the position after the item has been taken out. In A B C D, moving A to 3 gives
  // B C D A.
  FItems.insert(FItems.begin() + AIndex, AItem);
  RenumberItems();
  if (AItem->Visible()) RefreshVisibleItemsList();
  // The data controller has its own view of the item order and is told last, when the indexes are
  // final.
  DataController()->UpdateItemIndexes();
  return AIndex;
}

void TcxCustomGridTableView::SetItemIndexDeferred(TcxCustomGridTableItem* AItem, int32_t AIndex) {
  // During an assignment the positions are collected by number and applied together in
  // AfterAssign(). If two items ask for the same position, the last one keeps it. A negative
  // position is not collected but goes straight to ChangeItemIndex(), which turns it into 0.
  if (FHasPendingItemIndexes && AIndex >= 0) {
    FPendingItemIndexes[AIndex] = AItem;
  } else {
    ChangeItemIndex(AItem, AIndex);
  }
}

void TcxCustomGridTableView::ItemVisibilityChanged(TcxCustomGridTableItem* AItem, bool AValue) {
  TcxCustomGridTableController* controller = Controller();
  if (AValue) {
    RefreshVisibleItemsList();
    AItem->Changed(vcSize);
    // The first item shown in a view without a focused one takes the focus. While loading, this
    // waits for Loaded(), so that the first item of the finished view gets it and not the first
    // one read.
    if (controller && !controller->FocusedItem() && !IsLoading()) AItem->SetFocused(true);
  } else {
    if (controller) {
      if (controller->IncSearchingItem() == AItem) controller->CancelIncSearching();
      if (controller->FocusedItem() == AItem) {
        const int32_t from = AItem->VisibleIndex();
        RefreshVisibleItemsList();
        // The list has just been rebuilt without the hidden item, so its successor now stands at
        // the old index, and the search starts one place before that. With A B C visible and B
        // hidden, B's index was 1; searching after 0 finds C.
        if (!controller->FocusNextItem(from - 1, true, false, false)) controller->SetFocusedItem(nullptr);
      }
    }
    // Needed when the hidden item was not the focused one, since the list has not been rebuilt on
    // that path. After a focus change it repeats the work with the same result.
    RefreshVisibleItemsList();
    AItem->Changed(vcSize);
  }
  RefreshCustomizationForm();
}

// The visible index and the list are always set together: an item in the list has its position
// there, any other has -1. IsVisibleInView() decides, which is more than the Visible property
// alone.
void TcxCustomGridTableView::RefreshVisibleItemsList() {
  FVisibleItems.clear();
  for (TcxCustomGridTableItem* item : FItems) {
    if (item->IsVisibleInView()) {
      item->SetVisibleIndex(static_cast<int32_t>(FVisibleItems.size()));
      FVisibleItems.push_back(item);
    } else {
      item->SetVisibleIndex(-1);
    }
  }
}

// Rebuilt from scratch on each call, so it may be called after any change that affects filtering.
// The filter control addresses the items by their position in this list, so those numbers hold
// only until the next rebuild.
void TcxCustomGridTableView::RefreshFilterableItemsList() {
  if (IsDestroying()) return;
  FFilterableItems.clear();
  for (TcxCustomGridTableItem* item : FItems)
    if (item->IsFilterable()) FFilterableItems.push_back(item);
}

void TcxCustomGridTableView::GetVisibleItemsList(std::vector<TcxCustomGridTableItem*>& AList) { AList = FVisibleItems; }

void TcxCustomGridTableView::GetItemsForClipboard(std::vector<TcxCustomGridTableItem*>& AList, bool AAllRecords) {
  (void)AAllRecords;
  GetVisibleItemsList(AList);
}

// ---- loading and assigning ----

void TcxCustomGridTableView::BeginItemsLoading() {
  // Brackets can be nested, as when a view is assigned during loading. Only the outermost one
  // empties the lists, so an inner one does not lose positions already noted.
  if (FItemsLoadingCount++ > 0) return;
  FPendingGroupIndexes.clear();
  FPendingSortIndexes.clear();
  FIsLoadingItems = true;
}

void TcxCustomGridTableView::EndItemsLoading() {
  if (FItemsLoadingCount == 0 || --FItemsLoadingCount > 0) return;
  // Switched off before the positions are applied. Otherwise SetGroupIndex() and SetSortIndex()
  // would put them back on the waiting list and they would never take effect. An end without a
  // beginning is ignored.
  FIsLoadingItems = false;
  ApplyLoadingIndexLists();
}

// A position read while loading is kept as it is: the items after this one are not read yet, so the
// item range is known only when loading ends. Applying it then goes through the setters, which keep
// every position inside the range as they do outside loading. A negative value is no position: it
// ungroups or unsorts at once, as -1 does.
bool TcxCustomGridTableView::DeferGroupIndex(TcxCustomGridTableItem* AItem, int32_t AIndex) {
  if (!FIsLoadingItems || AIndex < 0) return false;
  FPendingGroupIndexes[AIndex] = AItem;
  return true;
}

bool TcxCustomGridTableView::DeferSortIndex(TcxCustomGridTableItem* AItem, int32_t AIndex) {
  if (!FIsLoadingItems || AIndex < 0) return false;
  FPendingSortIndexes[AIndex] = AItem;
  return true;
}

void TcxCustomGridTableView::ApplyLoadingIndexLists() {
  TPendingIndexes groups;
  TPendingIndexes sorts;
  // The lists are emptied before any setter runs, so the loops work on copies that do not change
  // if a setter leads to new entries or removals. Items that are no longer in this view are
  // skipped.
  groups.swap(FPendingGroupIndexes);
  sorts.swap(FPendingSortIndexes);
  for (const auto& [position, item] : groups)
    if (item->GridView() == this) item->SetGroupIndex(position);
  for (const auto& [position, item] : sorts)
    if (item->GridView() == this) item->SetSortIndex(position);
}

void TcxCustomGridTableView::BeforeAssign(TcxCustomGridView* ASource) {
  inherited::BeforeAssign(ASource);
  // Opens the loading bracket that AfterAssign() closes. In between, item, group and sort
  // positions are only collected, because items are created and copied one after another.
  BeginItemsLoading();
  FPendingItemIndexes.clear();
  FHasPendingItemIndexes = true;
}

void TcxCustomGridTableView::AfterAssign(TcxCustomGridView* ASource) {
  // Scope exits run in reverse order: first EndItemsLoading(), which applies group and sort
  // positions, and then the inherited AfterAssign(). The loop that places the items runs before
  // both, so grouping and sorting meet the final item order.
  ScopeExit base([&] { inherited::AfterAssign(ASource); });
  TPendingIndexes pending;
  pending.swap(FPendingItemIndexes);
  FHasPendingItemIndexes = false;
  ScopeExit end([this] { EndItemsLoading(); });
  for (const auto& [position, item] : pending)
    if (item->GridView() == this) ChangeItemIndex(item, position);
}

void TcxCustomGridTableView::AssignProperties(TcxCustomGridView* ASource) {
  if (auto* source = dynamic_cast<TcxCustomGridTableView*>(ASource)) {
    BeginUpdate();
    EndOnExit end([this] { EndUpdate(); });
    for (int32_t i = 0; i < source->ItemCount(); ++i) {
      TcxCustomGridTableItem* sourceItem = source->Items(i);
      // Items are matched by identifier, not by name or position. An existing item is thus reused
      // with its component name, and a missing one is created and given the source's identifier in
      // place of the one AddItem() chose.
      TcxCustomGridTableItem* item = FindItemByID(sourceItem->ID());
      if (!item) {
        item = CreateItem();
        item->SetID(sourceItem->ID());
      }
      SetItemIndexDeferred(item, i);
      item->Assign(sourceItem);
    }
    for (int32_t i = ItemCount() - 1; i >= source->ItemCount(); --i) {
      // Items not in the source: the ones left after the source's were placed in front.
      TcxCustomGridTableItem* item = Items(i);
      if (!source->FindItemByID(item->ID())) item->Free();
    }
    // Items created later continue the source's numbering, so their identifiers cannot collide
    // with those just copied.
    FNextID = source->FNextID;
    FFiltering->Assign(source->Filtering());
    FNavigatorButtons->Assign(source->NavigatorButtons());
    FOptionsCustomize->Assign(source->OptionsCustomize());
#define CX_TABLE_VIEW_COPY_EVENT(Type, Name) Set##Name(source->Name());
    CX_TABLE_VIEW_EVENTS(CX_TABLE_VIEW_COPY_EVENT)
#undef CX_TABLE_VIEW_COPY_EVENT
    SetOnGetCellHeight(source->OnGetCellHeight());
  }
  // The inherited part comes after the items, because options may refer to items by identifier, as
  // the search item does.
  inherited::AssignProperties(ASource);
}

// ---- data controller notifications -------------------------------------------------------------------------------

void TcxCustomGridTableView::UpdateFromDataController(TcxUpdateControlInfo* AInfo) {
  if (IsDestroying()) return;
  if (dynamic_cast<TcxDataChangedInfo*>(AInfo)) {
    DataChanged();
  } else if (dynamic_cast<TcxLayoutChangedInfo*>(AInfo)) {
    DataLayoutChanged();
  } else if (auto* focused = dynamic_cast<TcxFocusedRecordChangedInfo*>(AInfo)) {
    FocusedRecordChanged(focused->PrevFocusedRowIndex, focused->FocusedRowIndex, focused->NewItemRowFocusingChanged);
  } else if (auto* selection = dynamic_cast<TcxSelectionChangedInfo*>(AInfo)) {
    SelectionChanged(selection);
  } else if (dynamic_cast<TcxSearchChangedInfo*>(AInfo)) {
    SearchChanged();
  } else if (auto* record = dynamic_cast<TcxUpdateRecordInfo*>(AInfo)) {
    RecordChanged(record->RecordIndex);
  }
  // Tested again, because the handlers called above can run application code that begins to
  // destroy the view.
  if (!IsDestroying()) NotifyStateChanged();
}

void TcxCustomGridTableView::DataChanged() {
  // The records are about to be rebuilt, so the record highlighted by dragging must not be kept.
  // The bindings are then initialized anew, and the rebuild itself is passed on as a change object
  // and not done here.
  if (Controller()) Controller()->SetDragHighlightedRecord(nullptr);
  for (TcxCustomGridTableItem* item : FItems)
    if (item->DataBinding()) item->DataBinding()->Init();
  AddChange(New<TcxGridDataChange>(this));
  if (Controller()) Controller()->EditingController()->UpdateEditValue();
}

void TcxCustomGridTableView::DataLayoutChanged() {
  // The rows have changed in arrangement but not in the data behind them, so the existing records
  // are refreshed and the sizes recalculated. An open editor then takes over the value of its
  // record.
  if (ViewData()) ViewData()->RefreshRecords();
  InvalidateSize(true);
  if (Controller()) Controller()->EditingController()->UpdateEditValue();
}

// The order is essential: the view info cache gets the new number of rows, the records are
// rebuilt, and the top record index is brought into the new range. Only then is the layout
// invalidated, since it starts from that index.
void TcxCustomGridTableView::ApplyDataChange() {
  const int32_t rows = DataController()->GetRowCount();
  ViewInfoCache()->SetCount(rows);
  ViewData()->Refresh(rows);
  if (Controller()) Controller()->CheckTopRecordIndexNow();
  InvalidateLayout(true);
  if (TcxCustomGrid* grid = Control()) grid->NotifyReceivers(gnkRecordCountChanged, nullptr);
}

void TcxCustomGridTableView::FocusedRecordChanged(int32_t APrevFocusedRowIndex, int32_t AFocusedRowIndex,
                                                  bool ANewItemRecordFocusingChanged) {
  TcxCustomGridTableController* controller = Controller();
  // The editor belongs to the record that is losing the focus, so this is settled before anything
  // else reacts to the new one.
  if (controller) controller->EditingController()->HideEditOnFocusedRecordChangeIfNeeded();
  TcxCustomDataController* dc = DataController();
  // If no anchor has been set yet, the first focused row becomes the start of a later range
  // selection. An index of -1 means that no row is focused and cannot serve as one.
  if (!dc->IsSelectionAnchorSet() && AFocusedRowIndex != -1) dc->SetSelectionAnchor(AFocusedRowIndex);
  AddChange(New<TcxGridFocusedRecordChange>(this, APrevFocusedRowIndex, AFocusedRowIndex, ANewItemRecordFocusingChanged));
  // In grid mode the scroll bar follows the dataset's cursor, which the focus has just moved: the ends
  // (first or last record reached) and the position change with it, without any layout.
  if (dc->IsGridMode() && controller && Site() && Site()->HandleAllocated()) controller->UpdateScrollBars();
  if (controller) {
    controller->FocusedRecordChanged(APrevFocusedRowIndex, AFocusedRowIndex);
    controller->EditingController()->UpdateEditValue();
  }
  if (TcxCustomGrid* grid = Control()) grid->NotifyReceivers(gnkFocusedRecordChanged, nullptr);
  // The application's handler comes last, when the controller, the editor and the grid's other
  // receivers already know the new record. It can therefore move the focus again without being
  // overtaken by the rest of this method.
  if (FOnFocusedRecordChanged.Assigned())
    FOnFocusedRecordChanged(this, ViewData()->RecordAt(APrevFocusedRowIndex), ViewData()->RecordAt(AFocusedRowIndex),
                            ANewItemRecordFocusingChanged);
}

void TcxCustomGridTableView::RecordChanged(int32_t ARecordIndex) {
  // A record with a row in the view is repainted alone. If none is found, for example in a
  // collapsed group, the change may still affect what is shown, so the whole layout is
  // invalidated.
  if (TcxCustomGridRecord* record = ViewData()->GetRecordByRecordIndex(ARecordIndex))
    record->Invalidate();
  else
    InvalidateLayout(true);
  if (Controller()) Controller()->EditingController()->UpdateEditValue();
}

void TcxCustomGridTableView::SelectionChanged(TcxSelectionChangedInfo* AInfo) {
  // A count of 0 means that the notice does not name the rows, so everything is drawn again.
  // Otherwise only the named rows are repainted, and those without a record in the view are
  // skipped.
  if (AInfo->GetCount() == 0) {
    InvalidateLayout(true);
  } else {
    for (int32_t i = 0; i < AInfo->GetCount(); ++i)
      if (TcxCustomGridRecord* record = ViewData()->RecordAt(AInfo->GetRowIndex(i))) record->Invalidate();
  }
  DoSelectionChanged();
}

void TcxCustomGridTableView::SearchChanged() {
  TcxCustomGridTableController* controller = Controller();
  if (!controller) return;
  // Only the searched item's cell in the focused record shows the search text, so only that is
  // repainted.
  if (TcxCustomGridRecord* record = GetFocusedRecord()) record->Invalidate(controller->IncSearchingItem());
}

void TcxCustomGridTableView::FilterChanged() { FFiltering->RefreshVisibleMRUItems(); }

void TcxCustomGridTableView::NotifyStateChanged() {
  // Refreshes the view's own navigator. The notifier may be null, since this can be called while
  // the handlers are being created or destroyed.
  if (FNavigatorNotifier) FNavigatorNotifier->RefreshNavigatorButtons();
  // A navigator bound to the grid shows the focused view.
  if (TcxCustomGrid* grid = Control(); grid && grid->FocusedView() == this && grid->NavigatorNotifier())
    grid->NavigatorNotifier()->RefreshNavigatorButtons();
}

// ---- IcxFilterControl ----------------------------------------------------------------------------------------------

String TcxCustomGridTableView::GetCaption(int32_t AIndex) { return FilterableItems(AIndex)->Caption(); }

TcxFilterCriteria* TcxCustomGridTableView::GetCriteria() { return DataController()->Filter(); }

// The link is the item's identifier and not its index, so it still points to the same item after
// the columns have been rearranged.
Variant TcxCustomGridTableView::GetItemLink(int32_t AIndex) { return Variant(FilterableItems(AIndex)->ID()); }

String TcxCustomGridTableView::GetFieldName(int32_t AIndex) {
  TcxGridItemDataBinding* binding = FilterableItems(AIndex)->DataBinding();
  return binding ? binding->GetFilterFieldName() : String();
}

TcxCustomEditProperties* TcxCustomGridTableView::GetProperties(int32_t AIndex) {
  return FilterableItems(AIndex)->GetProperties();
}

TcxValueTypeClass TcxCustomGridTableView::GetValueType(int32_t AIndex) {
  TcxGridItemDataBinding* binding = FilterableItems(AIndex)->DataBinding();
  return binding ? binding->GetValueTypeClass() : nullptr;
}

// ---- events ----

bool TcxCustomGridTableView::DoCanSelectRecord(int32_t ARecordIndex) {
  bool allow = true;
  if (FOnCanSelectRecord.Assigned()) FOnCanSelectRecord(this, ViewData()->RecordAt(ARecordIndex), allow);
  return allow;
}

bool TcxCustomGridTableView::DoCanFocusRecord(TcxCustomGridRecord* ARecord) {
  bool allow = true;
  if (FOnCanFocusRecord.Assigned()) FOnCanFocusRecord(this, ARecord, allow);
  return allow;
}

bool TcxCustomGridTableView::DoEditing(TcxCustomGridTableItem* AItem) {
  bool allow = true;
  if (FOnEditing.Assigned()) FOnEditing(this, AItem, allow);
  return allow;
}

void TcxCustomGridTableView::DoFocusedItemChanged(TcxCustomGridTableItem* APrevItem, TcxCustomGridTableItem* AFocusedItem) {
  if (FOnFocusedItemChanged.Assigned()) FOnFocusedItemChanged(this, APrevItem, AFocusedItem);
}

void TcxCustomGridTableView::DoGetCellHeight(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                             TcxCustomGridCellViewInfo* ACellViewInfo, int32_t& AHeight) {
  if (FOnGetCellHeight.Assigned()) FOnGetCellHeight(this, ARecord, AItem, ACellViewInfo, AHeight);
}

void TcxCustomGridTableView::DoSelectionChanged() {
  if (FOnSelectionChanged.Assigned()) FOnSelectionChanged(this);
}

void TcxCustomGridTableView::DoTopRecordIndexChanged() {
  if (FOnTopRecordIndexChanged.Assigned()) FOnTopRecordIndexChanged(this);
}

// The result tells whether the handler has dealt with the click. Without a handler it is false,
// and the caller goes on with its usual behaviour.
bool TcxCustomGridTableView::DoCellClick(TcxCustomGridCellViewInfo* ACellViewInfo, TMouseButton AButton, TShiftState AShift) {
  bool handled = false;
  if (FOnCellClick.Assigned()) FOnCellClick(this, ACellViewInfo, AButton, AShift, handled);
  return handled;
}

bool TcxCustomGridTableView::DoCellDblClick(TcxCustomGridCellViewInfo* ACellViewInfo, TMouseButton AButton, TShiftState AShift) {
  bool handled = false;
  if (FOnCellDblClick.Assigned()) FOnCellDblClick(this, ACellViewInfo, AButton, AShift, handled);
  return handled;
}

String TcxCustomGridTableView::DoGetDragDropText(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem) {
  // The handler receives the cell's display text and may alter it. If the record or the item is
  // missing it starts with an empty text and can still supply one.
  String text = ARecord && AItem ? ARecord->GetDisplayText(AItem->Index()) : String();
  if (FOnGetDragDropText.Assigned()) FOnGetDragDropText(this, ARecord, AItem, text);
  return text;
}

bool TcxCustomGridTableView::DoFilterCustomization() {
  bool done = false;
  if (FOnFilterCustomization.Assigned()) FOnFilterCustomization(this, done);
  return done;
}

bool TcxCustomGridTableView::DoFilterDialogShow(TcxCustomGridTableItem* AItem) {
  // True means that the handler has shown its own dialog or wants none; RunCustomizeDialog() then
  // stops without touching the filter.
  bool done = false;
  if (FOnFilterDialogShow.Assigned()) FOnFilterDialogShow(this, AItem, done);
  return done;
}

void TcxCustomGridTableView::DoEditChanged(TcxCustomGridTableItem* AItem) {
  if (FOnEditChanged.Assigned()) FOnEditChanged(this, AItem);
}

void TcxCustomGridTableView::DoEditValueChanged(TcxCustomGridTableItem* AItem) {
  if (FOnEditValueChanged.Assigned()) FOnEditValueChanged(this, AItem);
}

void TcxCustomGridTableView::DoEditKeyDown(TcxCustomGridTableItem* AItem, TObject* AEdit, uint16_t& AKey, TShiftState AShift) {
  if (FOnEditKeyDown.Assigned()) FOnEditKeyDown(this, AItem, AEdit, AKey, AShift);
}

void TcxCustomGridTableView::DoEditKeyUp(TcxCustomGridTableItem* AItem, TObject* AEdit, uint16_t& AKey, TShiftState AShift) {
  if (FOnEditKeyUp.Assigned()) FOnEditKeyUp(this, AItem, AEdit, AKey, AShift);
}

void TcxCustomGridTableView::DoEditKeyPress(TcxCustomGridTableItem* AItem, TObject* AEdit, char32_t& AKey) {
  if (FOnEditKeyPress.Assigned()) FOnEditKeyPress(this, AItem, AEdit, AKey);
}

void TcxCustomGridTableView::DoInitEdit(TcxCustomGridTableItem* AItem, TObject* AEdit) {
  if (FOnInitEdit.Assigned()) FOnInitEdit(this, AItem, AEdit);
}

void TcxCustomGridTableView::DoCustomDrawCell(TcxCanvas* ACanvas, TcxGridTableDataCellViewInfo* AViewInfo, bool& ADone) {
  if (FOnCustomDrawCell.Assigned()) FOnCustomDrawCell(this, ACanvas, AViewInfo, ADone);
}

void TcxCustomGridTableView::DoCustomDrawPartBackground(TcxCanvas* ACanvas, TcxCustomGridCellViewInfo* AViewInfo,
                                                        bool& ADone) {
  if (FOnCustomDrawPartBackground.Assigned()) FOnCustomDrawPartBackground(this, ACanvas, AViewInfo, ADone);
}

// A null item stands for all visible ones. The update bracket gathers their width changes into
// one, while a single item is fitted without it.
void TcxCustomGridTableView::ApplyBestFit(TcxCustomGridTableItem* AItem) {
  if (AItem) {
    AItem->ApplyBestFit();
    return;
  }
  BeginUpdate();
  EndOnExit end([this] { EndUpdate(); });
  // A copy: widths changing may not reorder the list, but a handler may hide an item.
  const std::vector<TcxCustomGridTableItem*> items = FVisibleItems;
  for (TcxCustomGridTableItem* item : items) item->ApplyBestFit();
}

// ---- IcxGridDataOwner --------------------------------------------------------------------------------------------

void TcxCustomGridTableView::UpdateEditingValue() {
  if (Controller()) Controller()->EditingController()->UpdateValue();
}

bool TcxCustomGridTableView::IsFirstRecordFocused() { return Controller() && Controller()->IsStart(); }

bool TcxCustomGridTableView::IsLastRecordFocused() { return Controller() && Controller()->IsFinish(); }

// "Focused" is meant broadly here: the grid itself, its in-place editor or one of its drop-downs.
// The selection is drawn with active or inactive colours according to this answer.
bool TcxCustomGridTableView::IsControlFocused() {
  TcxCustomGridTableController* controller = Controller();
  if (GridHasFocus()) return true;
  if (!controller) return false;
  if (controller->EditingController()->EditHasFocus()) return true;
  // The user works in one of the view's drop-downs: the view keeps its active look meanwhile.
  return (controller->HasFilterPopup() && controller->FilterPopup()->Visible()) ||
         (controller->HasFilterMRUItemsPopup() && controller->FilterMRUItemsPopup()->Visible()) ||
         controller->IsItemsCustomizationPopupVisible();
}

bool TcxCustomGridTableView::DrawRecordFocused(TcxCustomGridRecord* ARecord) {
  return ARecord && Controller() && Controller()->FocusedRecord() == ARecord && Focused();
}

bool TcxCustomGridTableView::DrawRecordSelected(TcxCustomGridRecord* ARecord) {
  if (!ARecord) return false;
  // In a view without the focus, a selected record is shown as such only with multiple selection
  // on, because a single selected record is merely the focused one. A record highlighted by
  // dragging is always drawn as selected.
  if (ARecord->GetSelected() && (Focused() || OptionsSelection()->MultiSelect())) return true;
  return Controller() && Controller()->DragHighlightedRecord() == ARecord;
}

bool TcxCustomGridTableView::DrawRecordActive(TcxCustomGridRecord* ARecord) {
  return IsControlFocused() || (Controller() && ARecord && Controller()->DragHighlightedRecord() == ARecord);
}

// Decides which cells of a selected record show the selection. Without cell selection all do. With
// InvertSelect all except the focused cell do. With single selection and no inversion only the
// focused cell does, and with multiple selection all do. In these last two cases a cell being
// edited is excluded.
bool TcxCustomGridTableView::IsCellSelectable(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                              bool AUseViewInfoState, TcxCustomGridCellViewInfo* ACellViewInfo) {
  (void)AUseViewInfoState, (void)ACellViewInfo;
  TcxCustomGridTableOptionsSelection* options = OptionsSelection();
  if (!options->CellSelect()) return true;
  const bool focusedRecord = ARecord && ARecord->Focused();
  const bool focusedCell = AItem && AItem->Focused() && focusedRecord;
  if (options->InvertSelect()) return !focusedCell;
  if (!options->MultiSelect() && !focusedCell) return false;
  if (focusedRecord && AItem && AItem->Editing()) return false;
  return true;
}

bool TcxCustomGridTableView::DrawCellSelected(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                                              bool AUseViewInfoState, TcxCustomGridCellViewInfo* ACellViewInfo) {
  // The cell decides first: only cells that show selection at all (data cells, a group row's caption) do,
  // and a caption shows it whatever the cell selection rules say.
  auto* cell = dynamic_cast<TcxGridTableCellViewInfo*>(ACellViewInfo);
  if (ACellViewInfo && !(cell && cell->CanShowSelection())) return false;
  if (!ARecord || !DrawRecordSelected(ARecord)) return false;
  if (!(cell && cell->AlwaysSelectable()) && !IsCellSelectable(ARecord, AItem, AUseViewInfoState, ACellViewInfo))
    return false;
  // Only a view that does not have the focus hides its selection, and only if HideSelection asks
  // for it. In a focused view the option has no effect.
  return IsControlFocused() || !OptionsSelection()->HideSelection();
}

bool TcxCustomGridTableView::CanFocusRecord(int32_t ARecordIndex) {
  return DoCanFocusRecord(ViewData()->RecordAt(ARecordIndex));
}

TcxCustomGridRecord* TcxCustomGridTableView::GetFocusedRecord() { return Controller() ? Controller()->FocusedRecord() : nullptr; }

void TcxCustomGridTableView::SetFocusedRecord(TcxCustomGridRecord* ARecord) {
  if (Controller()) Controller()->FocusRecord(ARecord);
}

void TcxCustomGridTableView::MakeRecordVisible(TcxCustomGridRecord* ARecord) {
  if (Controller()) Controller()->MakeRecordVisible(ARecord);
}

void TcxCustomGridTableView::ChangeRecordSelection(TcxCustomGridRecord* ARecord, bool ASelected) {
  if (ARecord) DataController()->ChangeRowSelection(ARecord->Index(), ASelected);
}

void TcxCustomGridTableView::MakeFocusedRecordVisible() {
  if (Controller()) Controller()->MakeRecordVisible(Controller()->FocusedRecord());
}

bool TcxCustomGridTableView::HasFocusedItem() { return Controller() && Controller()->FocusedItem(); }

bool TcxCustomGridTableView::StartFocusedItemEditing() {
  TcxCustomGridTableController* controller = Controller();
  if (!controller || !controller->FocusedItem()) return false;
  controller->FocusedItem()->SetEditing(true);
  // The focused item is asked for again, because starting to edit can be refused by a handler or
  // can move the focus. The result says whether an editor is really open.
  return controller->FocusedItem() && controller->FocusedItem()->Editing();
}

void TcxCustomGridTableView::StartFocusedItemEditingByKey(char32_t AKey) {
  if (TcxCustomGridTableController* controller = Controller())
    controller->EditingController()->ShowEditByKey(controller->FocusedItem(), AKey);
}

TcxCustomGridCellViewInfo* TcxCustomGridTableView::FindRecordViewInfo(TcxCustomGridRecord* ARecord) {
  return ARecord ? ARecord->ViewInfo() : nullptr;
}

bool TcxCustomGridTableView::GetRecordRepaintBounds(TcxCustomGridCellViewInfo* ARecordViewInfo, TObject* AItem, RECT& R) {
  (void)AItem;
  if (!ARecordViewInfo) return false;
  // What the record paints: a row's merged cells reach beyond its own bounds.
  ARecordViewInfo->GetVisibleBounds(R);
  return true;
}

// ---- clipboard ---------------------------------------------------------------------------------------------------

String TcxCustomGridTableView::GetClipboardText(bool AAllRecords) {
  std::vector<TcxCustomGridTableItem*> items;
  GetItemsForClipboard(items, AAllRecords);
  String text;
  auto appendLine = [&](const std::vector<String>& ACells) {
    for (size_t i = 0; i < ACells.size(); ++i) {
      if (i) text += '\t';
      text += ClipboardCellText(ACells[i]);
    }
    text += "\r\n";
  };
  if (OptionsBehavior()->CopyCaptionsToClipboard()) {
    std::vector<String> captions;
    for (TcxCustomGridTableItem* item : items) captions.push_back(item->Caption());
    appendLine(captions);
  }
  TcxCustomDataController* dc = DataController();
  // The number of grouping items separates group rows from data rows. When grouped by two items,
  // rows of level 0 and 1 are groups and data rows have level 2, so the test in the loop stops
  // after the first cell for the groups only.
  const int32_t groupingDepth = dc->Groups()->GetGroupingItemCount();
  auto addRow = [&](int32_t ARow) {
    const TcxRowInfo info = dc->GetRowInfo(ARow);
    std::vector<String> cells;
    for (TcxCustomGridTableItem* item : items) {
      int32_t index = item->Index();
      cells.push_back(dc->GetRowDisplayText(info, index));
      // A group row gives only its group text.
      if (info.Level < groupingDepth) break;
    }
    appendLine(cells);
  };
  if (AAllRecords) {
    for (int32_t row = 0; row < dc->GetRowCount(); ++row) addRow(row);
  } else {
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < dc->GetSelectedCount(); ++i) rows.push_back(dc->GetSelectedRowIndex(i));
    // The selected rows may come in the order in which they were selected. Sorting them gives the
    // order in which they stand in the view.
    std::sort(rows.begin(), rows.end());
    for (int32_t row : rows) addRow(row);
  }
  return text;
}

void TcxCustomGridTableView::CopyToClipboard(bool AAllRecords) { Clipboard()->SetAsText(GetClipboardText(AAllRecords)); }

// ---- stored properties -------------------------------------------------------------------------------------------

namespace {
constexpr const char* kFilterMRUItemPrefix = "FilterMRUItem";
}  // namespace

// Prepares a copy of the view in which the layout is edited. Editing, navigation and cell
// selection are switched on so that the user can see and try all parts, whatever the original
// allows.
void TcxCustomGridTableView::PrepareLayoutView(TcxCustomGridView* ALayoutView) {
  inherited::PrepareLayoutView(ALayoutView);
  auto* copy = dynamic_cast<TcxCustomGridTableView*>(ALayoutView);
  if (!copy) return;
  TcxCustomGridTableOptionsData* data = copy->OptionsData();
  data->SetAppending(true);
  data->SetDeleting(true);
  data->SetEditing(true);
  data->SetInserting(true);
  copy->OptionsSelection()->SetCellSelect(true);
  copy->OptionsView()->SetNavigator(true);
  const int32_t count = std::min(copy->ItemCount(), ItemCount());
  // Links each copied item to its original by identifier. The pairs are formed by position, so
  // this has to run before the copy's items are rearranged. AssignLayout() uses the link to find
  // the way back.
  for (int32_t i = 0; i < count; ++i) copy->Items(i)->DataBinding()->SetLayoutItemID(Items(i)->ID());
}

void TcxCustomGridTableView::AssignLayout(TcxCustomGridView* ALayoutView) {
  inherited::AssignLayout(ALayoutView);
  auto* copy = dynamic_cast<TcxCustomGridTableView*>(ALayoutView);
  if (!copy || copy == this) return;
  // Copy order: placing each item at its copy's index in turn leaves this view's items in the copy's order.
  for (int32_t i = 0; i < copy->ItemCount(); ++i) {
    TcxCustomGridTableItem* source = copy->Items(i);
    TcxCustomGridTableItem* item = FindItemByID(source->DataBinding()->LayoutItemID());
    if (!item) continue;
    // The original's tag belongs to the application and is kept across the assignment, which would
    // otherwise replace it with the copy's.
    const int32_t tag = item->Tag();
    item->Assign(source);
    item->SetTag(tag);
    // The copy can contain more items than this view, so the position is limited to the last one
    // here.
    item->SetIndex(std::min(source->Index(), ItemCount() - 1));
  }
}

bool TcxCustomGridTableView::ListStoredProperties(TStrings* ANames) {
  if (FStoreFilter) {
    ANames->Add("FilterActive");
    ANames->Add("Filter");
    if (FFiltering->MRUItemsList())
      for (int32_t i = FFiltering->MRUItems()->Count() - 1; i >= 0; --i) ANames->Add(kFilterMRUItemPrefix + IntToStr(i));
  }
  return inherited::ListStoredProperties(ANames);
}

void TcxCustomGridTableView::ReadStoredValue(const String& AName, Variant& AValue) {
  TcxCustomDataController* dc = DataController();
  if (AName == "FilterActive") {
    AValue = Variant(dc->Filter()->Active());
  } else if (AName == "Filter") {
    TMemoryStream stream;
    // Filters are binary data, and a stored property has to be text, so the stream is written as
    // hexadecimal digits. WriteStoredValue() reverses this.
    dc->Filter()->WriteData(&stream);
    AValue = Variant(StreamToHexString(&stream));
  } else if (AName.rfind(kFilterMRUItemPrefix, 0) == 0 && AName.size() > std::char_traits<char>::length(kFilterMRUItemPrefix)) {
    const int32_t index = StrToInt(AName.substr(std::char_traits<char>::length(kFilterMRUItemPrefix)));
    // An entry that no longer exists leaves AValue as it was. The length test above makes sure
    // that there is something after the prefix to convert.
    if (index < 0 || index >= FFiltering->MRUItems()->Count()) return;
    TMemoryStream stream;
    FFiltering->MRUItems()->Items(index)->Filter()->WriteData(&stream);
    AValue = Variant(StreamToHexString(&stream));
  } else {
    inherited::ReadStoredValue(AName, AValue);
  }
}

void TcxCustomGridTableView::WriteStoredValue(const String& AName, const Variant& AValue) {
  TcxCustomDataController* dc = DataController();
  if (AName == "FilterActive") {
    dc->Filter()->SetActive(StrToBoolean(AValue.AsString()));
  } else if (AName == "Filter") {
    TMemoryStream stream;
    HexStringToStream(AValue.AsString(), &stream);
    // Writing has left the position at the end of the stream. Without going back to the start,
    // ReadData() would find nothing to read.
    stream.SetPosition(0);
    dc->Filter()->ReadData(&stream);
  } else if (AName.rfind(kFilterMRUItemPrefix, 0) == 0) {
    TMemoryStream stream;
    HexStringToStream(AValue.AsString(), &stream);
    stream.SetPosition(0);
    TcxDataFilterCriteria* criteria = dc->CreateFilter();
    // The criteria serve only to read the stream. AddCriteria() makes its own copy and refuses
    // empty ones, so this object is freed in any case.
    ScopeExit free([&] { criteria->Free(); });
    criteria->ReadData(&stream);
    FFiltering->MRUItems()->AddCriteria(criteria);
  } else {
    inherited::WriteStoredValue(AName, AValue);
  }
}

namespace {
constexpr const char* kFooterSummaryItemPrefix = "FooterSummaryItem";
constexpr const char* kDefaultGroupSummaryItemPrefix = "DefaultGroupSummaryItem";
constexpr const char* kSummaryGroupPrefix = "SummaryGroup";

bool HasPrefix(const String& AName, const char* APrefix) { return AName.rfind(APrefix, 0) == 0; }

void ListSummaryItems(TStringList* AChildren, const String& APrefix, TcxDataSummaryItems* AItems) {
  for (int32_t i = 0; i < AItems->Count(); ++i) AChildren->AddObject(APrefix + IntToStr(i), AItems->Items(i));
}

// The group number of a "SummaryGroup<g>[_...]" name, -1 when the characters there are not a number.
int32_t StoredSummaryGroupIndex(const String& AName) {
  const size_t start = std::char_traits<char>::length(kSummaryGroupPrefix);
  const size_t end = AName.find('_', start);
  const String digits = AName.substr(start, end == String::npos ? String::npos : end - start);
  int32_t index = -1;
  if (!TryStrToInt(digits, index) || index < 0) return -1;
  return index;
}
}  // namespace

// The names listed here are what MakeStoredChild() later takes apart, so both have to change
// together. Each group is listed before its items and links, because these can be created only in
// a group that already exists.
void TcxCustomGridTableView::ListStoredChildren(TStringList* AChildren) {
  for (TcxCustomGridTableItem* item : FItems) AChildren->AddObject(item->GetStoredObjectName(), item);
  if (!FStoreSummaries) return;
  TcxDataSummary* summary = DataController()->Summary();
  ListSummaryItems(AChildren, kFooterSummaryItemPrefix, summary->FooterSummaryItems());
  ListSummaryItems(AChildren, kDefaultGroupSummaryItemPrefix, summary->DefaultGroupSummaryItems());
  TcxDataSummaryGroups* groups = summary->SummaryGroups();
  for (int32_t g = 0; g < groups->Count(); ++g) {
    const String name = kSummaryGroupPrefix + IntToStr(g);
    AChildren->AddObject(name, groups->Items(g));
    ListSummaryItems(AChildren, name + "_Item", groups->Items(g)->SummaryItems());
    TcxDataSummaryGroupItemLinks* links = groups->Items(g)->Links();
    for (int32_t i = 0; i < links->Count(); ++i) AChildren->AddObject(name + "_Link" + IntToStr(i), links->Items(i));
  }
}

TObject* TcxCustomGridTableView::MakeStoredChild(const String& AObjectName, const String& AClassName) {
  TObject* result = nullptr;
  if (AClassName == GetItemClass()->ClassName()) {
    TcxCustomGridTableItem* item = CreateItem();
    // When children are stored by identifier the stored name is a number, which is no valid
    // component name, so it is not assigned.
    if (!FStoresChildrenByID) item->SetName(AObjectName);
    result = item;
  } else if (FStoreSummaries) {
    TcxDataSummary* summary = DataController()->Summary();
    if (HasPrefix(AObjectName, kFooterSummaryItemPrefix)) {
      result = summary->FooterSummaryItems()->Add();
    } else if (HasPrefix(AObjectName, kDefaultGroupSummaryItemPrefix)) {
      result = summary->DefaultGroupSummaryItems()->Add();
    } else if (HasPrefix(AObjectName, kSummaryGroupPrefix)) {
      const int32_t g = StoredSummaryGroupIndex(AObjectName);
      TcxDataSummaryGroups* groups = summary->SummaryGroups();
      // Tells "SummaryGroup<g>_Item<i>" and "SummaryGroup<g>_Link<i>" from the plain group name.
      // The prefix contains neither word, so a match can only come from the part after it.
      const bool item = AObjectName.find("Item") != String::npos;
      const bool link = AObjectName.find("Link") != String::npos;
      if (g < 0) {
        result = nullptr;
      } else if (item || link) {
        // An item or link of a group that does not exist is not created, and the result stays
        // null. The group is not made up for here, since that would shift the numbers of those
        // that follow.
        if (g < groups->Count())
          result = item ? static_cast<TObject*>(groups->Items(g)->SummaryItems()->Add())
                        : static_cast<TObject*>(groups->Items(g)->Links()->Add());
      } else {
        // The new group is appended, and the number in its name is not used. The numbers are
        // therefore right again only if the groups arrive in the order in which they were listed.
        result = groups->Add();
      }
    }
  }
  // The application can complete a newly created object before its stored properties are set. For
  // a name that produced nothing, the event is not raised.
  if (result && FOnInitStoredObject.Assigned()) FOnInitStoredObject(this, result);
  return result;
}

// ---- the data navigator -------------------------------------------------------------------------------------------

bool TcxCustomGridTableView::AllowsDelete() { return Controller()->CanDelete(true); }
bool TcxCustomGridTableView::AllowsEdit() { return Controller()->CanEdit(); }
bool TcxCustomGridTableView::AllowsInsert() { return Controller()->CanInsert(true); }
bool TcxCustomGridTableView::IsDataActive() { return DataController()->Active(); }
bool TcxCustomGridTableView::AtFirst() { return Controller()->IsStart(); }
bool TcxCustomGridTableView::AtLast() { return Controller()->IsFinish(); }
bool TcxCustomGridTableView::HasBookmark() { return DataController()->IsBookmarkAvailable(); }
bool TcxCustomGridTableView::InEditState() { return DataController()->IsEditing(); }
void TcxCustomGridTableView::DropBookmark() { DataController()->ClearBookmarkAndNotify(); }

// The number is the button's fixed position in the navigator, so the cases may not be renumbered
// on their own. Unknown numbers do nothing.
void TcxCustomGridTableView::RunButtonAction(int32_t AIndex) {
  TcxCustomGridTableController* controller = Controller();
  TcxCustomDataController* dc = DataController();
  switch (AIndex) {
    case 0: controller->FocusFirstRecord(); break;
    case 1: controller->FocusPrevPage(true); break;
    case 2: controller->GoToPrev(false, true); break;
    case 3: controller->GoToNext(false, true); break;
    case 4: controller->FocusNextPage(true); break;
    case 5: controller->FocusLastRecord(); break;
    case 6: controller->CreateNewRecord(false); break;
    case 7: controller->DeleteSelection(); break;
    case 8:
      // The record is put into edit state first, and then the focused item opens its editor.
      // Without a focused item the record is still being edited, only without an editor on screen.
      dc->Edit();
      if (TcxCustomGridTableItem* item = controller->FocusedItem()) item->SetEditing(true);
      break;
    case 9:
      // The text in an open editor is handed to the data controller before the record is posted.
      // The other way round, the last input would be missing from the posted record.
      controller->EditingController()->UpdateValue();
      dc->Post();
      break;
    case 10: dc->Cancel(); break;
    case 11: dc->RefreshSource(); break;
    case 12: dc->SaveBookmarkAndNotify(); break;
    case 13:
      if (dc->IsBookmarkAvailable()) dc->GotoBookmark();
      break;
    // The null item leads to the filter builder for the whole view and not to the dialog for a
    // single item.
    case 14: FFiltering->RunCustomizeDialog(nullptr); break;
    default: break;
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomGridTableItemCustomOptions)
RTL_DEFINE_CLASS(TcxCustomGridTableItemOptions)
RTL_DEFINE_CLASS(TcxCustomGridTableItemStyles)
RTL_DEFINE_CLASS(TcxCustomGridTableItem)
RTL_DEFINE_CLASS(TcxCustomGridTableOptionsBehavior)
RTL_DEFINE_CLASS(TcxCustomGridTableOptionsCustomize)
RTL_DEFINE_CLASS(TcxCustomGridTableOptionsData)
RTL_DEFINE_CLASS(TcxCustomGridTableOptionsSelection)
RTL_DEFINE_CLASS(TcxCustomGridTableOptionsView)
RTL_DEFINE_CLASS(TcxGridFilterMRUItem)
RTL_DEFINE_CLASS(TcxGridFilterMRUItems)
RTL_DEFINE_CLASS(TcxCustomGridTableFiltering)
RTL_DEFINE_CLASS(TcxCustomGridTableBackgroundBitmaps)
RTL_DEFINE_CLASS(TcxGridDataCellPos)
RTL_DEFINE_CLASS(TcxCustomGridTableViewStyles)
RTL_DEFINE_CLASS(TcxCustomGridTableView)
