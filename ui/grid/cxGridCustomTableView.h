/*
 * Control runs both ways between an item and its view. Settings live in small option and style
 * objects that pass changes to the item or the view, while the view keeps its items in three
 * vectors (whole, visible, filterable) and hands them to the data controller, the navigator and
 * the filter builder through three interfaces. Sub-objects are created through virtual class
 * functions, so a descendant can substitute its own; their pointers start null and must be filled
 * before the accessors are used. While items load or are assigned, positions and group and sort
 * indexes are parked in maps and applied once the whole set is there.
 */
#pragma once
// The views that show records against items: the item (a column of data bound to one field of the view's
// data controller), the option objects, filtering with its list of recently used filters, the styles, and
// the abstract table view that keeps the items in order and answers the data controller's questions. The
// table controller and the in-place editing controller live in cxGridCustomTableController.h.
#include <cstdint>
#include <map>
#include <vector>

#include "ui/grid/cxFilterControl.h"
#include "ui/grid/cxGridCustomView.h"
#include "ui/grid/cxGridDataController.h"
#include "ui/grid/cxGridRecords.h"
#include "ui/grid/cxNavigator.h"

class TcxCanvas;
class TcxCustomEditProperties;
class TcxCustomEditStyle;
class TcxCustomEditData;
class TcxCustomEditViewData;
class TcxEditRepositoryItem;
class TcxGridTableDataCellViewInfo;
class TcxCustomGridTableView;
class TcxCustomGridTableItem;
class TcxCustomGridTableController;
class TcxFilterCriteria;

using TcxCustomEditPropertiesClassRef = TClass;

// An item has three states where a plain flag would have two, because it can leave the choice
// open; isebDefault and isbtDefault come first and so have the value 0. The view's
// TcxGridShowEditButtons has no such value, as it is itself the setting an item can fall back on.
enum TcxGridItemShowEditButtons : uint8_t { isebDefault, isebNever, isebAlways };
enum TcxGridItemSortByDisplayText : uint8_t { isbtDefault, isbtOn, isbtOff };
enum TcxGridDragFocusing : uint8_t { dfNone, dfDragOver, dfDragDrop };
enum TcxGridShowEditButtons : uint8_t { gsebNever, gsebForFocusedRecord, gsebAlways };
enum TcxGridFilterPosition : uint8_t { fpTop, fpBottom };
enum TcxGridFilterVisible : uint8_t { fvNever, fvNonEmpty, fvAlways };
// The value lists are written out a second time here, so a value added to an enum above must be
// added to its line here too, in the same order.
RTL_ENUM(TcxGridItemShowEditButtons, isebDefault, isebNever, isebAlways)
RTL_ENUM(TcxGridItemSortByDisplayText, isbtDefault, isbtOn, isbtOff)
RTL_ENUM(TcxGridDragFocusing, dfNone, dfDragOver, dfDragDrop)
RTL_ENUM(TcxGridShowEditButtons, gsebNever, gsebForFocusedRecord, gsebAlways)
RTL_ENUM(TcxGridFilterPosition, fpTop, fpBottom)
RTL_ENUM(TcxGridFilterVisible, fvNever, fvNonEmpty, fvAlways)

// The messages of the table views (Russian, as the program speaks).
inline constexpr const char* scxGridConfirmationCaption = "Подтверждение";
inline constexpr const char* scxGridDeletingFocusedConfirmationText = "Удалить запись?";
inline constexpr const char* scxGridDeletingSelectedConfirmationText = "Удалить выделенные записи?";
// A group row deletes every record of its group: the question says how many and which group (the grouped
// column's caption and the group's value, as the group row shows them), in the count's form of the word.
inline constexpr const char* scxGridDeletingGroupConfirmationText1 = "Удалить %d запись группы \"%s\"?";
// The digit in the name is a sample count for the Russian plural. Counts such as 1, 21 and 101
// take text 1; 2 to 4 and 22 to 24 take text 2; 0, 5 to 20 and 25 take text 5. The last two digits
// decide before the last one does: 12 ends in 2 but takes text 5.
inline constexpr const char* scxGridDeletingGroupConfirmationText2 = "Удалить %d записи группы \"%s\"?";
// The three group texts take the same arguments in the same order, the count as an integer and
// then the group as a string, so the code that picks a form doesn't have to change what it passes.
// A reworded text must keep %d before %s.
inline constexpr const char* scxGridDeletingGroupConfirmationText5 = "Удалить %d записей группы \"%s\"?";

// ---- item options and styles ---------------------------------------------------------------------------------------

// The base of an item's option objects: changes go to the item.
class TcxCustomGridTableItemCustomOptions : public TPersistent {
  RTL_CLASS(TcxCustomGridTableItemCustomOptions, TPersistent)
public:
  using VirtualCtorArg = TcxCustomGridTableItem*;
  // The item is a plain pointer with no setter: an options object belongs to one item for its
  // whole life and must not outlive it.
  explicit TcxCustomGridTableItemCustomOptions(TcxCustomGridTableItem* AItem) : FItem(AItem) {}
  void Assign(TPersistent* Source) override;
  TcxCustomGridTableItem* Item() const { return FItem; }
  // Defined out of line because TcxCustomGridTableItem is only forward declared at this point. An
  // item starts without a view, so callers that may run before it is attached have to allow for
  // null.
  TcxCustomGridTableView* GridView() const;
  // The change kind says how much has to be redone, from a mere property change to a new size or
  // layout. A setter that reports too weak a kind leaves stale cells on screen; one that reports
  // too strong a kind costs a needless recalculation.
  virtual void Changed(TcxGridViewChangeKind AChangeKind);

protected:
  // The RTL walks this owner chain to build a persistent object's name path, which lets an object
  // that is not a component be found under its item.
  TPersistent* GetOwner() override;

private:
  TcxCustomGridTableItem* FItem;
};

class TcxCustomGridTableItemOptions : public TcxCustomGridTableItemCustomOptions {
  RTL_CLASS(TcxCustomGridTableItemOptions, TcxCustomGridTableItemCustomOptions)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridTableItemCustomOptions::TcxCustomGridTableItemCustomOptions;
  void Assign(TPersistent* Source) override;

  bool Editing() const { return FEditing; }
  // The getters here are inline but the setters are not: a write has to go through the setter so
  // that the change can be reported through Changed. Code that wrote the field directly would
  // leave the view showing the old state.
  void SetEditing(bool Value);
  bool Filtering() const { return FFiltering; }
  void SetFiltering(bool Value);
  bool FilteringMRUItemsList() const { return FFilteringMRUItemsList; }
  void SetFilteringMRUItemsList(bool Value);
  bool Focusing() const { return FFocusing; }
  void SetFocusing(bool Value);
  bool IncSearch() const { return FIncSearch; }
  void SetIncSearch(bool Value);
  TcxGridItemShowEditButtons ShowEditButtons() const { return FShowEditButtons; }
  void SetShowEditButtons(TcxGridItemShowEditButtons Value);
  bool Grouping() const { return FGrouping; }
  void SetGrouping(bool Value);
  bool Moving() const { return FMoving; }
  void SetMoving(bool Value);
  TcxGridItemSortByDisplayText SortByDisplayText() const { return FSortByDisplayText; }
  void SetSortByDisplayText(TcxGridItemSortByDisplayText Value);
  bool Sorting() const { return FSorting; }
  void SetSorting(bool Value);

private:
  // A setting that a form file does not mention keeps the value given here. Changing one of these
  // initial values therefore changes the behaviour of stored forms that are silent about it.
  bool FEditing = true;
  bool FFiltering = true;
  bool FFilteringMRUItemsList = true;
  bool FFocusing = true;
  bool FIncSearch = true;
  TcxGridItemShowEditButtons FShowEditButtons = isebDefault;
  bool FGrouping = true;
  bool FMoving = true;
  TcxGridItemSortByDisplayText FSortByDisplayText = isbtDefault;
  bool FSorting = true;
};

using TcxGridGetCellStyleEvent = Event<TcxCustomGridTableView*, TcxCustomGridRecord*, TcxCustomGridTableItem*, TcxStyle*&>;

class TcxCustomGridTableItemStyles : public TcxCustomGridStyles {
  RTL_CLASS(TcxCustomGridTableItemStyles, TcxCustomGridStyles)
  RTL_PUBLISHED_DECL
public:
  // The slot number under which the base class keeps the content style. A descendant that adds
  // styles must take numbers that don't collide with it, since GetStyleAt and SetStyleAt know a
  // slot by its number alone.
  static constexpr int32_t isContent = 0;
  using VirtualCtorArg = TcxCustomGridTableItem*;
  explicit TcxCustomGridTableItemStyles(TcxCustomGridTableItem* AItem);
  void Assign(TPersistent* Source) override;
  TcxCustomGridTableItem* Item() const { return FItem; }
  TcxCustomGridView* GetGridView() override;
  void GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) override;
  void ValueChanged(int32_t Index) override;
  // The item's content colours of a record: its event's style, its Content, then the view's.
  virtual void GetContentParams(TcxCustomGridRecord* ARecord, TcxViewParamsRec& AParams);

  // The slot is typed more loosely than TcxStyle, so the cast is checked: an empty slot, or one
  // holding another kind of style, comes back as null and callers must test for it.
  TcxStyle* Content() { return dynamic_cast<TcxStyle*>(GetStyleAt(isContent)); }
  void SetContent(TcxStyle* Value) { SetStyleAt(isContent, Value); }
  TcxGridGetCellStyleEvent OnGetContentStyle() const { return FOnGetContentStyle; }
  // This event sits behind a setter, unlike the item's own events, which are plain fields. A new
  // handler can recolour cells that are already painted, so its assignment is a change like any
  // other.
  void SetOnGetContentStyle(TcxGridGetCellStyleEvent Value);

private:
  TcxCustomGridTableItem* FItem;
  TcxGridGetCellStyleEvent FOnGetContentStyle;
};

// ---- items ---------------------------------------------------------------------------------------------------------

using TcxGridGetDataTextEvent = Event<TcxCustomGridTableItem*, int32_t, String&>;
using TcxGridGetDisplayTextEvent = Event<TcxCustomGridTableItem*, TcxCustomGridRecord*, String&>;
using TcxGridGetPropertiesEvent = Event<TcxCustomGridTableItem*, TcxCustomGridRecord*, TcxCustomEditProperties*&>;
using TcxGridGetFilterDisplayTextEvent = Event<TcxCustomGridTableItem*, const Variant&, String&>;
using TcxGridGetFilterValuesEvent = Event<TcxCustomGridTableItem*, TcxDataFilterValueList*>;
using TcxGridItemGetStoredPropertiesEvent = Event<TcxCustomGridTableItem*, TStrings*>;
using TcxGridItemGetStoredPropertyValueEvent = Event<TcxCustomGridTableItem*, const String&, Variant&>;
using TcxGridItemSetStoredPropertyValueEvent = Event<TcxCustomGridTableItem*, const String&, const Variant&>;
using TcxGridUserFilteringEvent = Event<TcxCustomGridTableItem*, const Variant&, const String&>;
using TcxGridTableDataCellCustomDrawEvent =
    Event<TcxCustomGridTableView*, TcxCanvas*, TcxGridTableDataCellViewInfo*, bool&>;

// An item has three links that must not be confused: the owner given to the constructor, which
// governs its lifetime as a component; the view in FGridView, which lists and shows it; and the
// data binding, which ties it to a field. It can exist for a while with an owner but no view.
class TcxCustomGridTableItem : public TcxComponent, public IcxGridDataItem {
  RTL_CLASS(TcxCustomGridTableItem, TcxComponent)
  RTL_PUBLISHED_DECL
public:
  explicit TcxCustomGridTableItem(TComponent* AOwner);
  ~TcxCustomGridTableItem() override;
  // In C++ a virtual call made inside a constructor reaches only the class being constructed. Work
  // that depends on overrides such as GetOptionsClass or GetStylesClass has to wait until the
  // whole object exists, which is what this hook offers.
  void AfterConstruction() override;
  // The mirror of AfterConstruction: the derived parts are still intact here, so overrides can be
  // called. By the time the base destructor runs, those calls no longer reach the descendant.
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  // Together with HasParent this makes the streaming system write the item inside its view's
  // block, through the view's GetChildren, rather than beside it under the owner.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  // On reading, the streaming system calls this with the component whose block encloses the item,
  // which is how an item from a form file finds its view without any property naming it.
  void SetParentComponent(TComponent* AParent) override;

  TcxCustomGridTableView* GridView() const { return FGridView; }
  TcxCustomGridTableController* Controller() const;
  TcxCustomDataController* DataController() const;
  int32_t ID() const { return FID; }
  // Stores the number with no test for duplicates, so the caller has to keep IDs unique within the
  // view; FindItemByID can give one item per number. Unlike the indexes, the ID does not describe
  // a place and so stays put when items are reordered.
  void SetID(int32_t Value) { FID = Value; }
  int32_t Index() const { return FIndex; }
  void SetIndex(int32_t Value);
  // Counts places among the visible items, where Index counts among the whole list. With three
  // items of which the middle one is not shown, the last has Index 2 and VisibleIndex 1. Both
  // start at -1, before any list holds the item, so test before using either as a subscript.
  int32_t VisibleIndex() const { return FVisibleIndex; }
  bool IsLoading() const;
  bool IsDestroyingItem() const;

  // ---- published ----
  String Caption() const;
  void SetCaption(const String& Value);
  bool IsCaptionStored() const;
  // Tells a caption that was set, even to nothing, from one that was never set. FCaption alone
  // can't answer that, because both cases look like an empty string.
  bool IsCaptionAssigned() const { return FIsCaptionAssigned; }
  TcxGridItemDataBinding* DataBinding() const { return FDataBinding; }
  // Copies the settings into the existing binding; the pointer itself does not change hands, so
  // the caller still owns Value. A null on either side makes the call do nothing.
  void SetDataBinding(TcxGridItemDataBinding* Value) { if (FDataBinding && Value) FDataBinding->Assign(Value); }
  String PropertiesClassName() const;
  // The class as text, for form files, which can't hold a class reference. It must be applied
  // before the settings of the properties object, since those need an object of the right class to
  // be read into.
  void SetPropertiesClassName(const String& Value);
  TClass PropertiesClass() const { return FPropertiesClass; }
  void SetPropertiesClass(TClass Value);
  TcxCustomEditProperties* Properties() const { return FProperties; }
  void SetProperties(TcxCustomEditProperties* Value);
  TcxEditRepositoryItem* RepositoryItem() const { return FRepositoryItem; }
  void SetRepositoryItem(TcxEditRepositoryItem* Value);
  // GetVisible is virtual and not const, so the cast is what lets this stay a const accessor. An
  // override of GetVisible must therefore not change the item in ways a reader of Visible would
  // not expect.
  bool Visible() const { return const_cast<TcxCustomGridTableItem*>(this)->GetVisible(); }
  void SetVisible(bool Value);
  bool IsVisibleStoredProp() { return IsVisibleStored(); }
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value);
  TcxCustomGridTableItemOptions* Options() const { return FOptions; }
  // Copies into the options the item already has. There is no null test on FOptions, unlike in
  // SetDataBinding, so the sub-objects must exist first; SetStyles has the same condition.
  void SetOptions(TcxCustomGridTableItemOptions* Value) { FOptions->Assign(Value); }
  TcxCustomGridTableItemStyles* Styles() const { return FStyles; }
  void SetStyles(TcxCustomGridTableItemStyles* Value) { FStyles->Assign(Value); }

  // ---- column-level values (published by the column) ----
  int32_t BestFitMaxWidth() const { return FBestFitMaxWidth; }
  // The cap applies to best fit. With 120 here a measured width of 150 becomes 120 and one of 80
  // stays 80; with 0, the initial value, there is no cap and 150 stays.
  void SetBestFitMaxWidth(int32_t Value);
  int32_t GroupIndex() const;
  // The item has no field for its group index, sort index or sort order: that state is kept
  // outside it. During loading the view's DeferGroupIndex and DeferSortIndex can take the number
  // instead of having it applied at once.
  void SetGroupIndex(int32_t Value);
  // The flag decides, not the field: until an alignment has been assigned the answer is left,
  // whatever FHeaderAlignmentHorz holds.
  TAlignment HeaderAlignmentHorz() const { return FIsHeaderAlignmentHorzAssigned ? FHeaderAlignmentHorz : taLeftJustify; }
  void SetHeaderAlignmentHorz(TAlignment Value);
  // Both tests are needed. Center assigned by hand is stored; left assigned by hand is not, and
  // after a reload the item counts as unassigned, yet the getter still answers left, so nothing
  // visible is lost.
  bool IsHeaderAlignmentHorzStored() const { return FIsHeaderAlignmentHorzAssigned && FHeaderAlignmentHorz != taLeftJustify; }
  TcxAlignmentVert HeaderAlignmentVert() const { return FIsHeaderAlignmentVertAssigned ? FHeaderAlignmentVert : vaTop; }
  void SetHeaderAlignmentVert(TcxAlignmentVert Value);
  // The same rule as for the horizontal alignment, with top as the value that goes unstored.
  bool IsHeaderAlignmentVertStored() const { return FIsHeaderAlignmentVertAssigned && FHeaderAlignmentVert != vaTop; }
  bool Hidden() const { return const_cast<TcxCustomGridTableItem*>(this)->GetHidden(); }
  void SetHidden(bool Value);
  bool IsHiddenStoredProp() { return IsHiddenStored(); }
  int32_t MinWidth() const;
  void SetMinWidth(int32_t Value);
  int32_t SortIndex() const;
  void SetSortIndex(int32_t Value);
  TcxDataSortOrder SortOrder() const;
  void SetSortOrder(TcxDataSortOrder Value);
  // An order without a place in the sort sequence is not stored, and neither is a place without an
  // order: ascending with SortIndex -1 stays out of the form file, ascending with SortIndex 0 goes
  // in.
  bool IsSortOrderStored() const { return SortOrder() != soNone && SortIndex() != -1; }
  int32_t Width() const;
  void SetWidth(int32_t Value);
  // Follows the assigned flag and does not compare with the default, so a width set by hand to
  // exactly the default is still stored and survives a later change of that default.
  bool IsWidthStored() const { return FIsWidthAssigned; }
  bool WasVisibleBeforeGrouping() const { return FWasVisibleBeforeGrouping; }

  // ---- events ----
  TcxGridTableDataCellCustomDrawEvent OnCustomDrawCell;
  // Merely having a handler here changes an answer: HasDataTextHandler reports it through
  // IcxGridDataItem.
  TcxGridGetDataTextEvent OnGetDataText;
  TcxGridGetDisplayTextEvent OnGetDisplayText;
  TcxGridGetPropertiesEvent OnGetProperties;
  TcxGridGetFilterDisplayTextEvent OnGetFilterDisplayText;
  TcxGridGetFilterValuesEvent OnGetFilterValues;
  TcxGridItemGetStoredPropertiesEvent OnGetStoredProperties;
  TcxGridItemGetStoredPropertyValueEvent OnGetStoredPropertyValue;
  TcxGridItemSetStoredPropertyValueEvent OnSetStoredPropertyValue;
  TcxGridUserFilteringEvent OnUserFiltering;
  // Stored slots that only the form designer fills; nothing here reads them.
  TNotifyEvent PropertiesEvents;
  TNotifyEvent StylesEvents;

  // ---- state ----
  bool Focused() const;
  void SetFocused(bool Value);
  bool Editing() const;
  void SetEditing(bool Value);
  bool Filtered();
  void SetFiltered(bool Value);

  // ---- capabilities ----
  virtual bool CanAutoHeight();
  virtual bool CanEdit();
  // The argument separates what the item itself allows from what the view's customization options
  // let the user do. IsFilterable passes false, so an item can count as filterable even when
  // ItemFiltering in OptionsCustomize is off.
  virtual bool CanFilter(bool ACheckCustomizeOption);
  virtual bool CanFilterMRUValueItems();
  virtual bool CanFocus(TcxCustomGridRecord* ARecord);
  virtual bool CanGroup();
  virtual bool CanReorder();
  virtual bool CanHorzSize();
  virtual bool CanIncSearch();
  virtual bool CanInitEditing();
  virtual bool CanMove();
  virtual bool CanScrollVisible() { return true; }
  virtual bool CanSort();
  // A hook apart from Visible: a descendant can keep an item off the view for reasons of its own
  // without touching the stored flag.
  virtual bool IsVisibleInView() { return Visible(); }
  virtual bool IsFilterable() { return CanFilter(false); }
  // The text of the item's line in the customization form.
  virtual String GetCustomizationCaption() { return Caption(); }
  // Depends on Hidden and not on Visible, so an item the user has taken off the view is still
  // offered for putting back. With Visible false and Hidden false it is listed; with Hidden true
  // it is not, even while visible.
  virtual bool IsVisibleForCustomization() { return !Hidden(); }
  virtual bool HasFixedWidth() { return false; }
  virtual bool HasFixedWidthNow();
  virtual bool ShowButtons(bool AFocusedRecord);

  // ---- behaviour ----
  virtual void CaptionChanged();
  virtual void Changed(TcxGridViewChangeKind AChangeKind);
  virtual void HiddenChanged();
  virtual bool GetHidden() { return FHidden; }
  virtual bool GetVisible() { return FVisible; }
  // The stored tests read the fields and not the virtual getters. An override of GetHidden or
  // GetVisible that answers differently for the moment therefore doesn't leak into the form file.
  virtual bool IsHiddenStored() { return FHidden; }
  virtual bool IsVisibleStored() { return !FVisible; }
  virtual void PropertiesChanged();
  virtual void PropertiesValueChanged(TObject* Sender);
  virtual void SetGridView(TcxCustomGridTableView* Value);
  virtual void ForceWidth(int32_t Value);
  virtual TClass GetOptionsClass();
  virtual TClass GetStylesClass();
  virtual String GetDefaultCaption();
  virtual int32_t GetDefaultWidth();
  // Options() and Styles() return their pointers as they are and make nothing on demand, so this
  // has to run before anything reads them. A descendant that overrides it must call the inherited
  // one, and pair its additions with DestroySubClasses.
  virtual void CreateSubClasses();
  virtual void DestroySubClasses();
  virtual void MakeFocused();
  virtual void RestoreDefaults();
  // The data cell painter asks the item first and the view only when the item left ADone unset.
  virtual void DoCustomDrawCell(TcxCanvas* ACanvas, TcxGridTableDataCellViewInfo* AViewInfo, bool& ADone);
  virtual String DoGetDisplayText(TcxCustomGridRecord* ARecord, const String& AText);
  virtual TcxCustomEditProperties* DoGetProperties(TcxCustomGridRecord* ARecord);
  virtual void DoUserFiltering(const Variant& AValue, const String& ADisplayText);

  // ---- editor properties and values ----
  TcxCustomEditProperties* ActualProperties();
  // Has to run after a change of the properties object or of the repository item, because
  // FCurrentProperties and the view data built from it are kept between calls.
  void RefreshProperties();
  // The answer may differ from record to record when OnGetProperties has a handler, so a result
  // must not be reused for another record.
  TcxCustomEditProperties* GetPropertiesForRecord(TcxCustomGridRecord* ARecord);
  TcxCustomEditProperties* GetEditingProperties();
  void InitProperties(TcxCustomEditProperties* AProperties);
  void GetEditValue(Variant& AValue);
  void SetEditValue(const Variant& AValue);
  int32_t EditValueSource();

  // ---- best fit and the cells' editor pictures ----
  // The widest cell content of the measured records with its editor's frame, +2 (0 for no content).
  virtual int32_t CalculateBestFitWidth();
  // CalculateBestFitWidth capped at BestFitMaxWidth when that is set.
  int32_t GetBestFitWidth();
  virtual void ApplyBestFit();
  // One edit style per item shared by its cells, made on first use and freed when its last user lets go.
  TcxCustomEditStyle* AcquireEditStyle();
  // Pairs with AcquireEditStyle, one release for one acquire. If three cells acquire,
  // FEditStyleUsers is 3 and they share one style; the third release frees it. A missing release
  // keeps the style alive, and one too many takes it from cells still using it.
  void ReleaseEditStyle();
  virtual TcxCustomEditStyle* CreateEditStyle();
  // A plain look at the style: it neither makes one nor counts a user, so it is null before the
  // first AcquireEditStyle. Don't keep the pointer without acquiring.
  TcxCustomEditStyle* EditStyle() const { return FEditStyle; }
  // View data for AProperties on the item's edit style, in-place (nil without properties).
  TcxCustomEditViewData* CreateEditViewData(TcxCustomEditProperties* AProperties);
  // Takes the caller's pointer by reference, so that the variable itself can be cleared along with
  // the object and not be left pointing at freed view data.
  void DestroyEditViewData(TcxCustomEditViewData*& AEditViewData);
  // The kept view data of the current properties, unless OnGetProperties may pick others per record or
  // AProperties are not the current ones; then a new one (AIsNew) that ReleaseCellEditViewData frees.
  // ARecord is the record whose value the view data turns into text next: its display text passes through
  // OnGetDisplayText.
  TcxCustomEditViewData* GetCellEditViewData(TcxCustomEditProperties* AProperties, bool& AIsNew,
                                             TcxCustomGridRecord* ARecord = nullptr);
  // AIsNew must be the value GetCellEditViewData gave for this same object. A false for new view
  // data would leak it, and a true for the kept one would free what other cells still use.
  void ReleaseCellEditViewData(TcxCustomEditViewData* AEditViewData, bool AIsNew);
  // The style's colours and font from resolved parameters; buttons show as ShowButtons says.
  virtual void InitStyle(TcxCustomEditStyle* AStyle, const TcxViewParamsRec& AParams, bool AFocusedRecord);

  // ---- the data cells that show the item now ----
  void AddCellViewInfo(TcxGridTableDataCellViewInfo* ACellViewInfo);
  // A cell must be taken out before it is destroyed: the list holds bare pointers and would
  // otherwise hand out a dangling one through CellViewInfos.
  void RemoveCellViewInfo(TcxGridTableDataCellViewInfo* ACellViewInfo);
  int32_t CellViewInfoCount() const { return static_cast<int32_t>(FCellViewInfos.size()); }
  // The at call checks the bound and throws when it fails. A negative index is caught as well: -1
  // cast to size_t becomes the largest value of that type, far past the end.
  TcxGridTableDataCellViewInfo* CellViewInfos(int32_t AIndex) const { return FCellViewInfos.at(static_cast<size_t>(AIndex)); }
  // The item's cell in the focused record while it is on screen, else nil.
  virtual TcxGridTableDataCellViewInfo* GetFocusedCellViewInfo();
  // The focused record's cell reaches past the view's visible content on some side (an item that can be
  // scrolled into view only).
  virtual bool IsFocusedCellPartlyVisible();
  // The height of an empty in-place editor of the item in AFont, plus 2 (0 when it takes no height).
  virtual int32_t CalculateDefaultCellHeight(TcxCanvas* ACanvas, TFont* AFont);

  // ---- stored properties ----
  virtual String GetStoredObjectName();
  // The state an in-place editor keeps for this item between activations (made by the editor on its first
  // activation for the item, freed with the item or when another editor takes the item).
  TcxCustomEditData* EditDataFor(TcxCustomEdit* AEdit);
  // Only stores the pointer; the state held until then is not freed here, so it has to be disposed
  // of before a new one is set. Passing null detaches the state.
  void SetEditData(TcxCustomEditData* AData) { FEditData = AData; }

  virtual bool GetStoredProperties(TStrings* AProperties);
  virtual void GetStoredPropertyValue(const String& AName, Variant& AValue);
  virtual void SetStoredPropertyValue(const String& AName, const Variant& AValue);

  // ---- IcxGridDataItem ----
  int32_t GetID() override { return FID; }
  String GetCaption() override { return Caption(); }
  TcxCustomGridView* GetGridView() override;
  TcxGridItemDataBinding* GetDataBinding() override { return FDataBinding; }
  TcxCustomEditProperties* GetProperties() override;
  void DoGetDataText(int32_t ARecordIndex, String& AText) override;
  bool HasDataTextHandler() override { return OnGetDataText.Assigned(); }
  // ADefault is the view-wide answer, passed in by the caller so that an item left at isbtDefault
  // needs no knowledge of where it comes from.
  bool GetSortByDisplayText(bool ADefault) override;
  void ValueTypeClassChanged() override;
  // Nothing to do at this level; the interface requires the method, and a descendant can override
  // it to react.
  void BindingDataChanged() override {}
  void DoGetFilterDisplayText(const Variant& AValue, String& ADisplayText) override;
  void DoGetFilterValues(TcxDataFilterValueList* AValueList) override;
  bool GetFilteringMRUItemsList() override { return CanFilterMRUValueItems(); }
  bool GetVisible_() { return GetVisible(); }

protected:
  // The RTL calls this when a linked component is removed. The repository item is such a
  // component, with a life of its own, so the pointer to it has to be dropped here before it
  // dangles.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;
  // An item has no child components, so there is no order to keep; the casts to void just silence
  // warnings about unused parameters.
  void SetChildOrder(TComponent* Child, int32_t Order) override { (void)Child, (void)Order; }

private:
  friend class TcxCustomGridTableView;
  // Part of the DefineProperties mechanism: the assigned flag has no published property of its
  // own, so it travels as a separate entry in the form file. Without it, a caption cleared on
  // purpose could not be told from one never set after a reload.
  void ReadIsCaptionAssigned(TReader* Reader);
  void WriteIsCaptionAssigned(TWriter* Writer);
  void ReleaseDefaultRepositoryItem();
  void SetVisibleIndex(int32_t Value) { FVisibleIndex = Value; }
  // Only records the number, and is meant for the view, which is a friend and keeps the list.
  // SetIndex is the request to move; calling this in its place would leave FIndex at odds with the
  // item's place in FItems.
  void DoSetIndex(int32_t Value) { FIndex = Value; }

  TcxCustomGridTableView* FGridView = nullptr;
  int32_t FID = 0;
  int32_t FIndex = -1;
  int32_t FVisibleIndex = -1;
  String FCaption;
  bool FIsCaptionAssigned = false;
  TcxGridItemDataBinding* FDataBinding = nullptr;
  TcxCustomGridTableItemOptions* FOptions = nullptr;
  TcxCustomGridTableItemStyles* FStyles = nullptr;
  TClass FPropertiesClass = nullptr;
  TcxCustomEditProperties* FProperties = nullptr;
  TcxEditRepositoryItem* FRepositoryItem = nullptr;
  // Kept apart from FRepositoryItem, so that a fallback obtained by the item is not mistaken for
  // one the user assigned; ReleaseDefaultRepositoryItem gives it back.
  TcxEditRepositoryItem* FDefaultRepositoryItem = nullptr;
  // A cached choice and not a further source: it points at properties that belong to another
  // object, so it must not be freed through this pointer and must be refreshed before its source
  // goes away.
  TcxCustomEditProperties* FCurrentProperties = nullptr;
  TcxCustomEditStyle* FEditStyle = nullptr;
  // The number of AcquireEditStyle calls not yet matched by ReleaseEditStyle. FEditStyle may be
  // freed once this returns to 0.
  int32_t FEditStyleUsers = 0;
  // Built on both the edit style and the current properties, so it must be destroyed before either
  // of them is freed or replaced.
  TcxCustomEditViewData* FCachedEditViewData = nullptr;
  // A borrowed pointer for the text being made. The kept view data serves many records in turn, so
  // the record has to be set anew for each; a stale one would give OnGetDisplayText the wrong
  // record.
  TcxCustomGridRecord* FDisplayTextRecord = nullptr;
  TcxCustomEditData* FEditData = nullptr;
  // Holds what was asked for, while GetVisible may be overridden to answer otherwise.
  // IsVisibleStored saves it just while it is false, so a form file that is silent stands for a
  // visible item.
  bool FVisible = false;
  bool FHidden = false;
  bool FWasVisibleBeforeGrouping = false;
  int32_t FWidth = 0;
  bool FIsWidthAssigned = false;
  int32_t FMinWidth = 20;
  int32_t FBestFitMaxWidth = 0;
  TAlignment FHeaderAlignmentHorz = taLeftJustify;
  bool FIsHeaderAlignmentHorzAssigned = false;
  TcxAlignmentVert FHeaderAlignmentVert = vaTop;
  bool FIsHeaderAlignmentVertAssigned = false;
  int32_t FTag = 0;
  bool FDestroying = false;
  // Cells currently laid out for this item, not owned by it. The contents change as records scroll
  // in and out, so don't hold an index into it across a layout.
  std::vector<TcxGridTableDataCellViewInfo*> FCellViewInfos;
};

// ---- view options --------------------------------------------------------------------------------------------------

class TcxCustomGridTableOptionsBehavior : public TcxCustomGridOptionsBehavior {
  RTL_CLASS(TcxCustomGridTableOptionsBehavior, TcxCustomGridOptionsBehavior)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridOptionsBehavior::TcxCustomGridOptionsBehavior;
  void Assign(TPersistent* Source) override;
  TcxCustomGridTableView* TableView() const;

// One list drives both the accessors and the fields, so a name or a default can't drift between
// them. X(CellHints, false) yields CellHints(), SetCellHints(bool) and bool FCellHints = false. A
// new entry also needs a definition of its setter, as the expansion here only declares it.
#define CX_TABLE_BEHAVIOR_BOOLS(X)                                                                                  \
  X(AlwaysShowEditor, false) X(CellHints, false) X(CopyCaptionsToClipboard, true) X(DragDropText, false)             \
  X(DragHighlighting, true) X(DragOpening, true) X(DragScrolling, true) X(FocusCellOnCycle, false)                  \
  X(FocusFirstCellOnNewRecord, false) X(GoToNextCellOnEnter, false) X(ImmediateEditor, true)                       \
  X(NavigatorHints, false) X(PullFocusing, false)
// Default is not used in the accessors, but the parameter must be there because the list passes
// two arguments to whatever macro it is given.
#define CX_DECLARE_BOOL_OPTION(Name, Default) \
  bool Name() const { return F##Name; }       \
  void Set##Name(bool Value);
  CX_TABLE_BEHAVIOR_BOOLS(CX_DECLARE_BOOL_OPTION)
  int32_t BestFitMaxRecordCount() const { return FBestFitMaxRecordCount; }
  void SetBestFitMaxRecordCount(int32_t Value);
  TcxGridDragFocusing DragFocusing() const { return FDragFocusing; }
  void SetDragFocusing(TcxGridDragFocusing Value);
  bool FocusCellOnTab() const { return FFocusCellOnTab; }
  void SetFocusCellOnTab(bool Value);
  bool IncSearch() const { return FIncSearch; }
  void SetIncSearch(bool Value);
  TcxCustomGridTableItem* IncSearchItem() const { return FIncSearchItem; }
  void SetIncSearchItem(TcxCustomGridTableItem* Value);
  // This object is not a component and gets no removal notices from the RTL directly, so they have
  // to be passed on to it. They matter because of FIncSearchItem, which would otherwise keep
  // pointing at a destroyed item.
  void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
#define CX_DEFINE_BOOL_OPTION_FIELD(Name, Default) bool F##Name = Default;
  CX_TABLE_BEHAVIOR_BOOLS(CX_DEFINE_BOOL_OPTION_FIELD)
  int32_t FBestFitMaxRecordCount = 0;
  TcxGridDragFocusing FDragFocusing = dfNone;
  bool FFocusCellOnTab = false;
  bool FIncSearch = false;
  // Borrowed from the view's items; null means that no item has been named.
  TcxCustomGridTableItem* FIncSearchItem = nullptr;
};

class TcxCustomGridTableOptionsCustomize : public TcxCustomGridOptions {
  RTL_CLASS(TcxCustomGridTableOptionsCustomize, TcxCustomGridOptions)
public:
  using TcxCustomGridOptions::TcxCustomGridOptions;
  void Assign(TPersistent* Source) override;
// The third argument is the change kind that goes with the option: the entries with vcSize affect
// the size of something on screen, those with vcProperty do not. The two expansions in this header
// ignore it, but the list has to carry it so that a setter built from the same list can report the
// right kind.
#define CX_TABLE_CUSTOMIZE_BOOLS(X)                                                                                 \
  X(ItemFiltering, true, vcSize) X(ItemGrouping, true, vcProperty) X(ItemHiding, false, vcProperty)                 \
  X(ItemMoving, true, vcProperty) X(ItemSorting, true, vcProperty) X(ItemsQuickCustomization, false, vcSize)
// The suffix 3 stands apart from CX_DECLARE_BOOL_OPTION because these lists pass three arguments;
// both macros stay defined to the end of the header, so the names must differ.
#define CX_DECLARE_BOOL_OPTION3(Name, Default, Kind) \
  bool Name() const { return F##Name; }              \
  void Set##Name(bool Value);
  CX_TABLE_CUSTOMIZE_BOOLS(CX_DECLARE_BOOL_OPTION3)
  int32_t ItemsQuickCustomizationMaxDropDownCount() const { return FItemsQuickCustomizationMaxDropDownCount; }
  void SetItemsQuickCustomizationMaxDropDownCount(int32_t Value);

private:
#define CX_DEFINE_BOOL_OPTION_FIELD3(Name, Default, Kind) bool F##Name = Default;
  CX_TABLE_CUSTOMIZE_BOOLS(CX_DEFINE_BOOL_OPTION_FIELD3)
  int32_t FItemsQuickCustomizationMaxDropDownCount = 0;
};

class TcxCustomGridTableOptionsData : public TcxCustomGridOptionsData {
  RTL_CLASS(TcxCustomGridTableOptionsData, TcxCustomGridOptionsData)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridOptionsData::TcxCustomGridOptionsData;
  void Assign(TPersistent* Source) override;
  bool Appending() const { return FAppending; }
  void SetAppending(bool Value);
  bool CancelOnExit() const { return FCancelOnExit; }
  void SetCancelOnExit(bool Value);
  bool Deleting() const { return FDeleting; }
  void SetDeleting(bool Value);
  bool DeletingConfirmation() const { return FDeletingConfirmation; }
  void SetDeletingConfirmation(bool Value);
  bool Editing() const { return FEditing; }
  void SetEditing(bool Value);
  bool Inserting() const { return FInserting; }
  void SetInserting(bool Value);

private:
  // Appending is the one data option that starts off; the other five start on, so a new view
  // permits editing, inserting and deleting with a confirmation until told otherwise.
  bool FAppending = false;
  bool FCancelOnExit = true;
  bool FDeleting = true;
  bool FDeletingConfirmation = true;
  bool FEditing = true;
  bool FInserting = true;
};

class TcxCustomGridTableOptionsSelection : public TcxCustomGridOptionsSelection {
  RTL_CLASS(TcxCustomGridTableOptionsSelection, TcxCustomGridOptionsSelection)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridOptionsSelection::TcxCustomGridOptionsSelection;
  void Assign(TPersistent* Source) override;
  bool CellSelect() const { return FCellSelect; }
  bool HideFocusRectOnExit() const { return FHideFocusRectOnExit; }
  void SetHideFocusRectOnExit(bool Value);
  // The older name of HideFocusRectOnExit: read from old form files, never written.
  bool HideFocusRect() const { return HideFocusRectOnExit(); }
  // Writes through to the newer property, so there is one field and one notice. If a form file
  // held both names, the one read last would win.
  void SetHideFocusRect(bool Value) { SetHideFocusRectOnExit(Value); }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool InvertSelect() const { return FInvertSelect; }
  // There is no field for this among the private members: the state lives outside the options
  // object, so don't expect it to be settled before the view's other parts exist.
  bool MultiSelect() const;
  bool UnselectFocusedRecordOnExit() const { return FUnselectFocusedRecordOnExit; }
  void SetUnselectFocusedRecordOnExit(bool Value);
  // Tests for false because true is the initial value. It is virtual so that a descendant with
  // another default can decide anew what is worth storing.
  virtual bool IsInvertSelectStored() { return !FInvertSelect; }
  virtual bool IsMultiSelectStored() { return MultiSelect(); }
  // The three selection setters are virtual, while the others here are not, so a descendant can
  // tie further settings to them. Such an override still has to call the inherited setter, which
  // alone can reach the private fields.
  virtual void SetCellSelect(bool Value);
  virtual void SetInvertSelect(bool Value);
  virtual void SetMultiSelect(bool Value);

private:
  bool FCellSelect = true;
  bool FHideFocusRectOnExit = true;
  bool FHideSelection = false;
  bool FInvertSelect = true;
  bool FUnselectFocusedRecordOnExit = true;
};

class TcxCustomGridTableOptionsView : public TcxCustomGridOptionsView {
  RTL_CLASS(TcxCustomGridTableOptionsView, TcxCustomGridOptionsView)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomGridOptionsView::TcxCustomGridOptionsView;
  void Assign(TPersistent* Source) override;
  bool CellAutoHeight() const { return FCellAutoHeight; }
  // Automatic cell height makes rows differ in height, which bears on AllowsRecNoScrolling in the
  // view: a scroll position stands for a record number only while records are equally high.
  void SetCellAutoHeight(bool Value);
  bool CellEndEllipsis() const { return FCellEndEllipsis; }
  void SetCellEndEllipsis(bool Value);
  int32_t CellTextMaxLineCount() const { return FCellTextMaxLineCount; }
  void SetCellTextMaxLineCount(int32_t Value);
  bool FocusRect() const { return FFocusRect; }
  void SetFocusRect(bool Value);
  bool ItemCaptionAutoHeight() const { return FItemCaptionAutoHeight; }
  void SetItemCaptionAutoHeight(bool Value);
  bool ItemCaptionEndEllipsis() const { return FItemCaptionEndEllipsis; }
  void SetItemCaptionEndEllipsis(bool Value);
  bool Navigator() const { return FNavigator; }
  void SetNavigator(bool Value);
  int32_t NavigatorOffset() const { return FNavigatorOffset; }
  void SetNavigatorOffset(int32_t Value);
  TcxGridShowEditButtons ShowEditButtons() const { return FShowEditButtons; }
  void SetShowEditButtons(TcxGridShowEditButtons Value);
  // The change kind of the caption auto height (size here, layout in the table view's options).
  virtual void ItemCaptionAutoHeightChanged() { Changed(vcSize); }

private:
  bool FCellAutoHeight = false;
  bool FCellEndEllipsis = false;
  int32_t FCellTextMaxLineCount = 0;
  bool FFocusRect = true;
  bool FItemCaptionAutoHeight = false;
  bool FItemCaptionEndEllipsis = false;
  bool FNavigator = false;
  int32_t FNavigatorOffset = 50;
  TcxGridShowEditButtons FShowEditButtons = gsebNever;
};

// ---- filtering -----------------------------------------------------------------------------------------------------

// One recently used filter; two are the same when their criteria streams are equal byte for byte.
class TcxGridFilterMRUItem : public TcxMRUItem {
  RTL_CLASS(TcxGridFilterMRUItem, TcxMRUItem)
public:
  // Takes the data controller along with the criteria, because a criteria object works on the
  // fields of a particular controller and can't be built without one.
  TcxGridFilterMRUItem(TcxCustomDataController* ADataController, TcxDataFilterCriteria* ACriteria);
  ~TcxGridFilterMRUItem() override;
  // The argument has the base type because the list base class does the comparing. MatchesCriteria
  // answers the same question for bare criteria, without having to wrap them in an item first.
  bool Matches(TcxMRUItem* AItem) override;
  bool MatchesCriteria(TcxDataFilterCriteria* ACriteria);
  TcxDataFilterCriteria* Filter() const { return FFilter; }

private:
  TcxDataFilterCriteria* FFilter;
};

class TcxCustomGridTableFiltering;

class TcxGridFilterMRUItems : public TcxMRUItems {
  RTL_CLASS(TcxGridFilterMRUItems, TcxMRUItems)
public:
  using VirtualCtorArg = TcxCustomGridTableFiltering*;
  // The back pointer is the route from the list to the filtering options and through them to the
  // view; it is not owned.
  explicit TcxGridFilterMRUItems(TcxCustomGridTableFiltering* AFiltering) : FFiltering(AFiltering) {}
  // Hides the base version to give the precise type. The cast is unchecked, so nothing but
  // TcxGridFilterMRUItem objects may enter the list; adding through AddCriteria keeps that rule.
  TcxGridFilterMRUItem* Items(int32_t Index) const { return static_cast<TcxGridFilterMRUItem*>(TcxMRUItems::Items(Index)); }
  void AddCriteria(TcxDataFilterCriteria* ACriteria);
  // Rebuilds the visible subset from the whole list. It has to follow any addition or removal,
  // because FVisibleItems is not updated by itself.
  void RefreshVisibleItems();
  void RemoveEmptyItems();
  int32_t VisibleCount() const { return static_cast<int32_t>(FVisibleItems.size()); }
  // Its index counts in the visible subset and not in Items: if the first of three filters is left
  // out, VisibleItems(0) is the same object as Items(1).
  TcxGridFilterMRUItem* VisibleItems(int32_t Index) const { return FVisibleItems.at(static_cast<size_t>(Index)); }

private:
  TcxCustomGridTableFiltering* FFiltering;
  // Points at items that the base list holds. An item deleted there leaves a dangling pointer here
  // until RefreshVisibleItems runs.
  std::vector<TcxGridFilterMRUItem*> FVisibleItems;
};

class TcxCustomGridTableFiltering : public TcxCustomGridOptions {
  RTL_CLASS(TcxCustomGridTableFiltering, TcxCustomGridOptions)
public:
  explicit TcxCustomGridTableFiltering(TcxCustomGridView* AGridView);
  ~TcxCustomGridTableFiltering() override;
  // Makes the list of recently used filters of the class GetMRUItemsClass names.
  void AfterConstruction() override;
  // The result is needed after construction and not during it: called from the constructor, this
  // would ignore a descendant's override.
  virtual TClass GetMRUItemsClass();
  void Assign(TPersistent* Source) override;
  TcxCustomGridTableView* TableView() const;

  bool ItemMRUItemsList() const { return FItemMRUItemsList; }
  void SetItemMRUItemsList(bool Value);
  int32_t ItemMRUItemsListCount() const { return FItemMRUItemsListCount; }
  void SetItemMRUItemsListCount(int32_t Value);
  bool CustomizeDialog() const { return FCustomizeDialog; }
  void SetCustomizeDialog(bool Value);
  int32_t DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int32_t Value);
  int32_t MaxDropDownCount() const { return FMaxDropDownCount; }
  void SetMaxDropDownCount(int32_t Value);
  bool MRUItemsList() const { return FMRUItemsList; }
  void SetMRUItemsList(bool Value);
  int32_t MRUItemsListCount() const { return FMRUItemsListCount; }
  void SetMRUItemsListCount(int32_t Value);
  int32_t MRUItemsListDropDownCount() const { return FMRUItemsListDropDownCount; }
  void SetMRUItemsListDropDownCount(int32_t Value);
  TcxGridFilterPosition Position() const { return FPosition; }
  void SetPosition(TcxGridFilterPosition Value);
  TcxGridFilterVisible Visible() const { return FVisible; }
  void SetVisible(TcxGridFilterVisible Value);

  TcxGridFilterMRUItems* MRUItems() const { return FMRUItems; }
  void AddFilterToMRUItems(TcxDataFilterCriteria* ACriteria = nullptr);
  virtual void RefreshVisibleMRUItems();
  virtual bool HasVisibleMRUItems();
  // Receives both counts, so that an override can tell a crossing of zero from other changes:
  // going from 0 to 1 may make a drop-down button appear, while going from 3 to 4 need not disturb
  // the layout.
  virtual void VisibleMRUItemsCountChanged(int32_t AOldCount, int32_t ANewCount);
  // The custom filter dialog for an item whose filter it can show, else the filter builder dialog.
  void RunCustomizeDialog(TcxCustomGridTableItem* AItem = nullptr);
  // The builder dialog's apply handler: the filter goes active and into the recently used ones.
  void ApplyBuilderFilter(TObject* Sender);

private:
  // Carries the limits from the options over to the list. It has to run whenever the settings it
  // draws on change, and once after the list is made, since the fields already hold values by
  // then.
  void UpdateMRUItemsLimit();
  bool FItemMRUItemsList = true;
  int32_t FItemMRUItemsListCount = 5;
  bool FCustomizeDialog = true;
  int32_t FDropDownWidth = 0;
  int32_t FMaxDropDownCount = 15;
  bool FMRUItemsList = true;
  int32_t FMRUItemsListCount = 10;
  int32_t FMRUItemsListDropDownCount = 0;
  TcxGridFilterPosition FPosition = fpBottom;
  TcxGridFilterVisible FVisible = fvNonEmpty;
  // Null until AfterConstruction has run, so a setter that can be called earlier must allow for
  // that.
  TcxGridFilterMRUItems* FMRUItems = nullptr;
};

// ---- bitmaps and styles --------------------------------------------------------------------------------------------

class TcxCustomGridTableBackgroundBitmaps : public TcxCustomGridBackgroundBitmaps {
  RTL_CLASS(TcxCustomGridTableBackgroundBitmaps, TcxCustomGridBackgroundBitmaps)
  RTL_PUBLISHED_DECL
public:
  // Numbering starts at 1, after the index that belongs to the base class. A descendant that adds
  // bitmaps has to go on from 3.
  static constexpr int32_t bbContent = 1;
  static constexpr int32_t bbFilterBox = 2;
  using TcxCustomGridBackgroundBitmaps::TcxCustomGridBackgroundBitmaps;
  void Assign(TPersistent* Source) override;
  // Bitmap and style numbers are separate series and must be translated: content is 1 in both, but
  // the filter box is bitmap 2 and style 4. An added bitmap needs its own case here, or it would
  // be paired with the wrong style.
  int32_t GetStyleIndex(int32_t Index) override;
  TBitmap* Content() { return GetValue(bbContent); }
  void SetContent(TBitmap* Value) { SetValue(bbContent, Value); }
  bool IsContentStored() const { return IsValueStored(bbContent); }
  TBitmap* FilterBox() { return GetValue(bbFilterBox); }
  void SetFilterBox(TBitmap* Value) { SetValue(bbFilterBox, Value); }
  bool IsFilterBoxStored() const { return IsValueStored(bbFilterBox); }
};

// The data of a cell's style request.
class TcxGridDataCellPos : public TObject {
  RTL_CLASS(TcxGridDataCellPos, TObject)
public:
  // Derives from TObject just so that it can travel through the AData argument of
  // GetDefaultParams, where the receiver casts it back. It borrows both pointers and is good for
  // the length of one request.
  TcxGridDataCellPos(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem) : GridRecord(ARecord), Item(AItem) {}
  TcxCustomGridRecord* GridRecord;
  TcxCustomGridTableItem* Item;
};

class TcxCustomGridTableViewStyles : public TcxCustomGridViewStyles {
  RTL_CLASS(TcxCustomGridTableViewStyles, TcxCustomGridViewStyles)
  RTL_PUBLISHED_DECL
public:
  // The numbers are slots in the base class's storage and start after the one the base class uses.
  // They must stay distinct, and a descendant continues from 8; two styles with one number would
  // overwrite each other.
  static constexpr int32_t vsContent = 1;
  static constexpr int32_t vsContentEven = 2;
  static constexpr int32_t vsContentOdd = 3;
  static constexpr int32_t vsFilterBox = 4;
  static constexpr int32_t vsInactive = 5;
  static constexpr int32_t vsIncSearch = 6;
  static constexpr int32_t vsSelection = 7;
  using TcxCustomGridViewStyles::TcxCustomGridViewStyles;
  void Assign(TPersistent* Source) override;
  // AData says what the request is about and may be of different classes for different indexes, so
  // it must be checked before use. For the selection style the starting point is FCellParams while
  // that is set.
  void GetDefaultParams(int32_t Index, TObject* AData, TcxViewParamsRec& AParams) override;
  TcxCustomGridTableView* TableView();

  virtual void GetContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, TcxViewParamsRec& AParams);
  virtual void GetRecordContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, TcxViewParamsRec& AParams);
  void GetDataCellParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, TcxViewParamsRec& AParams);
  // Works in two stages. The content parameters are resolved first; for a selected cell they are
  // then made available through FCellParams while the selection style resolves, so whatever that
  // style leaves open keeps the cell's own look. The pointer refers to data that lives just as
  // long as the call, so it has to be reset before returning.
  void GetCellContentParams(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, bool ASelected,
                            TcxViewParamsRec& AParams);

// Expands to a getter and setter pair: the Content line gives Content() and SetContent(), both on
// slot 1. The checked cast yields null for an empty slot, as in the item's styles.
#define CX_TABLE_VIEW_STYLE(Name, Index)                                   \
  TcxStyle* Name() { return dynamic_cast<TcxStyle*>(GetStyleAt(Index)); } \
  void Set##Name(TcxStyle* Value) { SetStyleAt(Index, Value); }
  CX_TABLE_VIEW_STYLE(Content, vsContent)
  CX_TABLE_VIEW_STYLE(ContentEven, vsContentEven)
  CX_TABLE_VIEW_STYLE(ContentOdd, vsContentOdd)
  CX_TABLE_VIEW_STYLE(FilterBox, vsFilterBox)
  CX_TABLE_VIEW_STYLE(Inactive, vsInactive)
  CX_TABLE_VIEW_STYLE(IncSearch, vsIncSearch)
  CX_TABLE_VIEW_STYLE(Selection, vsSelection)
  TcxGridGetCellStyleEvent OnGetContentStyle() const { return FOnGetContentStyle; }
  void SetOnGetContentStyle(TcxGridGetCellStyleEvent Value);

private:
  TcxGridGetCellStyleEvent FOnGetContentStyle;
  // The cell's content parameters, kept while a selection style resolves (its defaults start from them).
  const TcxViewParamsRec* FCellParams = nullptr;
};

// ---- the custom table view -----------------------------------------------------------------------------------------

using TcxGridAllowRecordEvent = Event<TcxCustomGridTableView*, TcxCustomGridRecord*, bool&>;
using TcxGridCellClickEvent = Event<TcxCustomGridTableView*, TcxCustomGridCellViewInfo*, TMouseButton, TShiftState, bool&>;
using TcxGridEditingEvent = Event<TcxCustomGridTableView*, TcxCustomGridTableItem*, bool&>;
using TcxGridItemEvent = Event<TcxCustomGridTableView*, TcxCustomGridTableItem*>;
using TcxGridEditKeyEvent = Event<TcxCustomGridTableView*, TcxCustomGridTableItem*, TObject*, uint16_t&, TShiftState>;
using TcxGridEditKeyPressEvent = Event<TcxCustomGridTableView*, TcxCustomGridTableItem*, TObject*, char32_t&>;
using TcxGridInitEditEvent = Event<TcxCustomGridTableView*, TcxCustomGridTableItem*, TObject*>;
using TcxGridFocusedItemChangedEvent = Event<TcxCustomGridTableView*, TcxCustomGridTableItem*, TcxCustomGridTableItem*>;
// Sender, ARecord, AItem, ACellViewInfo, var AHeight: a cell's measured height may be changed.
using TcxGridGetCellHeightEvent =
    Event<TcxCustomGridTableView*, TcxCustomGridRecord*, TcxCustomGridTableItem*, TcxCustomGridCellViewInfo*, int32_t&>;
using TcxGridFocusedRecordChangedEvent =
    Event<TcxCustomGridTableView*, TcxCustomGridRecord*, TcxCustomGridRecord*, bool>;
using TcxGridGetDragDropTextEvent = Event<TcxCustomGridTableView*, TcxCustomGridRecord*, TcxCustomGridTableItem*, String&>;
using TcxGridFilterCustomizationEvent = Event<TcxCustomGridTableView*, bool&>;
using TcxGridFilterDialogShowEvent = Event<TcxCustomGridTableView*, TcxCustomGridTableItem*, bool&>;
using TcxGridInitStoredObjectEvent = Event<TcxCustomGridTableView*, TObject*>;
using TcxGridPartCustomDrawBackgroundEvent = Event<TcxCustomGridTableView*, TcxCanvas*, TcxCustomGridCellViewInfo*, bool&>;

// Three interfaces let the data controller, the navigator and the filter builder talk to the view
// without knowing its class. Most of their answers are passed on to virtual methods declared
// earlier, so a descendant changes behaviour there and not in the interface methods.
class TcxCustomGridTableView : public TcxCustomGridView,
                               public IcxGridDataOwner,
                               public IcxNavigator,
                               public IcxFilterControl {
  RTL_CLASS(TcxCustomGridTableView, TcxCustomGridView)
  RTL_PUBLISHED_DECL
public:
  // Does no more than call the base constructor. The handlers and options come from CreateHandlers
  // and CreateOptions, which are virtual and so could not reach a descendant from here; until then
  // pointers such as FFiltering are null.
  explicit TcxCustomGridTableView(TComponent* AOwner) : TcxCustomGridView(AOwner) {}
  ~TcxCustomGridTableView() override;
  void BeforeDestruction() override;
  // The streaming system calls this once the whole form has been read. References to components
  // that come later in the file can be relied on from here on, but not earlier.
  void Loaded() override;
  // Reads the view's own properties and then its items, so the items arrive one by one while it
  // runs; their stored positions can't be honoured until it has finished with them.
  void ReadState(TReader* Reader) override;
  // Reports the items as children of the view, the counterpart of HasParent in the item. An item
  // left out here would be missing from the saved form.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int32_t Order) override;
  void SetName(const String& Value) override;

  TcxCustomGridTableController* Controller() const;
  // An unchecked cast that hides the base accessor. A descendant that supplies its own view data
  // class must derive it from TcxCustomGridTableViewData, or the pointer would be used as
  // something it is not.
  TcxCustomGridTableViewData* ViewData() const { return static_cast<TcxCustomGridTableViewData*>(TcxCustomGridView::ViewData()); }
  TcxCustomGridTableOptionsBehavior* OptionsBehavior() const;
  TcxCustomGridTableOptionsData* OptionsData() const;
  TcxCustomGridTableOptionsSelection* OptionsSelection() const;
  TcxCustomGridTableOptionsView* OptionsView() const;
  TcxCustomGridTableViewStyles* Styles() const;
  TcxCustomGridTableFiltering* Filtering() const { return FFiltering; }
  // Assignment copies the settings, the list object stays the same. FFiltering must exist already,
  // as there is no null test.
  void SetFiltering(TcxCustomGridTableFiltering* Value) { FFiltering->Assign(Value); }
  // The buttons of the navigator the view shows under its rows (OptionsView.Navigator).
  TcxNavigatorControlButtons* NavigatorButtons() const { return FNavigatorButtons; }
  void SetNavigatorButtons(TcxNavigatorControlButtons* Value) { FNavigatorButtons->Assign(Value); }
  TcxCustomGridTableOptionsCustomize* OptionsCustomize() const { return FOptionsCustomize; }

  // ---- items ----
  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  // Bound-checked through at, so a wrong index, negative ones included, throws rather than reading
  // past the vector. The same holds for the visible and filterable lists.
  TcxCustomGridTableItem* Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  int32_t VisibleItemCount() const { return static_cast<int32_t>(FVisibleItems.size()); }
  TcxCustomGridTableItem* VisibleItems(int32_t Index) const { return FVisibleItems.at(static_cast<size_t>(Index)); }
  // The filterable list is a separate selection and not a part of the visible one, so an item that
  // is not shown can still be offered in the filter builder.
  int32_t FilterableItemCount() const { return static_cast<int32_t>(FFilterableItems.size()); }
  TcxCustomGridTableItem* FilterableItems(int32_t Index) const { return FFilterableItems.at(static_cast<size_t>(Index)); }
  TcxCustomGridTableItem* FindItemByID(int32_t AID) const;
  TcxCustomGridTableItem* FindItemByName(const String& AName) const;
  // Searches by the name under which the item's settings are stored, which need not be its
  // component name; it has to agree with the item's GetStoredObjectName, or restored settings
  // would miss their item.
  TcxCustomGridTableItem* FindItemByStoredName(const String& AName) const;
  TcxCustomGridTableItem* CreateItem();
  void ClearItems();
  int32_t NextID() const { return FNextID; }
  bool IsLoadingItems() const { return FIsLoadingItems; }
  // Calls may nest, which is why there is a counter beside the flag. After two begins and one end
  // the count is 1 and loading goes on; the second end brings it to 0, and that is when the
  // recorded positions are applied. An unpaired begin would leave them waiting.
  void BeginItemsLoading();
  void EndItemsLoading();
  // Records the position instead of moving the item at once. When the item meant for place 5 is
  // read second, there is no place 5 yet, and moving it to the end would be undone by the items
  // that follow.
  void SetItemIndexDeferred(TcxCustomGridTableItem* AItem, int32_t AIndex);
  // While items load: a group or sort index recorded for later (false: apply it now).
  bool DeferGroupIndex(TcxCustomGridTableItem* AItem, int32_t AIndex);
  // The reading order of items is not their sort order. If the item with sort index 1 is read
  // before the one with 0, applying at once would put the first in place 0; the map gives them
  // back as 0, then 1.
  bool DeferSortIndex(TcxCustomGridTableItem* AItem, int32_t AIndex);
  // The tests of a storage engine set these; nothing in the program does.
  bool StoresChildrenByID() const { return FStoresChildrenByID; }
  void SetStoresChildrenByID(bool Value) { FStoresChildrenByID = Value; }
  bool StoreFilter() const { return FStoreFilter; }
  void SetStoreFilter(bool Value) { FStoreFilter = Value; }
  bool StoreSummaries() const { return FStoreSummaries; }
  void SetStoreSummaries(bool Value) { FStoreSummaries = Value; }

  // ---- overridable ----
  virtual void AddItem(TcxCustomGridTableItem* AItem);
  virtual void RemoveItem(TcxCustomGridTableItem* AItem);
  virtual int32_t ChangeItemIndex(TcxCustomGridTableItem* AItem, int32_t AIndex);
  // The grid's visible list is derived from the items' visibility, so an override has to call the
  // inherited method or see to the refresh itself.
  virtual void ItemVisibilityChanged(TcxCustomGridTableItem* AItem, bool AValue);
  virtual void RefreshVisibleItemsList();
  void RefreshFilterableItemsList();
  // The customization form lists the items anew.
  virtual void RefreshCustomizationForm();
  virtual TClass GetItemClass() = 0;
  virtual TClass GetItemDataBindingClass();
  // Fills the caller's vector and leaves FVisibleItems alone. This is the place to change which
  // items are shown and in what order, while RefreshVisibleItemsList deals with taking over the
  // result.
  virtual void GetVisibleItemsList(std::vector<TcxCustomGridTableItem*>& AList);
  virtual void GetItemsForClipboard(std::vector<TcxCustomGridTableItem*>& AList, bool AAllRecords);
  virtual void DataChanged();
  virtual void DataLayoutChanged();
  virtual void FocusedRecordChanged(int32_t APrevFocusedRowIndex, int32_t AFocusedRowIndex, bool ANewItemRecordFocusingChanged);
  virtual void RecordChanged(int32_t ARecordIndex);
  virtual void SelectionChanged(TcxSelectionChangedInfo* AInfo);
  virtual void SearchChanged();
  virtual bool DoCanSelectRecord(int32_t ARecordIndex);
  virtual bool DoCanFocusRecord(TcxCustomGridRecord* ARecord);
  virtual bool DoEditing(TcxCustomGridTableItem* AItem);
  virtual void DoFocusedItemChanged(TcxCustomGridTableItem* APrevItem, TcxCustomGridTableItem* AFocusedItem);
  virtual void DoSelectionChanged();
  virtual void DoGetCellHeight(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem,
                               TcxCustomGridCellViewInfo* ACellViewInfo, int32_t& AHeight);
  virtual void DoTopRecordIndexChanged();
  // Whether a scroll by ARecordCountDelta records can move the painted picture instead of laying out and
  // painting everything again; Offset moves the layout and the picture (both in the table view info's unit).
  virtual bool CanOffset(int32_t ARecordCountDelta);
  // Whether every record takes one height, so that a scroll position can stand for a record number.
  virtual bool AllowsRecNoScrolling();
  void Offset(int32_t ARecordCountDelta, int32_t DX, int32_t DY);
  virtual bool DoCellClick(TcxCustomGridCellViewInfo* ACellViewInfo, TMouseButton AButton, TShiftState AShift);
  virtual bool DoCellDblClick(TcxCustomGridCellViewInfo* ACellViewInfo, TMouseButton AButton, TShiftState AShift);
  virtual String DoGetDragDropText(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem);
  virtual bool DoFilterCustomization();
  virtual bool DoFilterDialogShow(TcxCustomGridTableItem* AItem);
  virtual void DoEditChanged(TcxCustomGridTableItem* AItem);
  virtual void DoEditValueChanged(TcxCustomGridTableItem* AItem);
  // The key comes by reference so that a handler can swallow it: by the usual convention it is set
  // to 0, and what runs afterwards must look at the changed value.
  virtual void DoEditKeyDown(TcxCustomGridTableItem* AItem, TObject* AEdit, uint16_t& AKey, TShiftState AShift);
  virtual void DoEditKeyUp(TcxCustomGridTableItem* AItem, TObject* AEdit, uint16_t& AKey, TShiftState AShift);
  virtual void DoEditKeyPress(TcxCustomGridTableItem* AItem, TObject* AEdit, char32_t& AKey);
  virtual void DoInitEdit(TcxCustomGridTableItem* AItem, TObject* AEdit);
  virtual void DoCustomDrawCell(TcxCanvas* ACanvas, TcxGridTableDataCellViewInfo* AViewInfo, bool& ADone);
  virtual void DoCustomDrawPartBackground(TcxCanvas* ACanvas, TcxCustomGridCellViewInfo* AViewInfo, bool& ADone);
  virtual TClass GetFilteringClass();
  virtual TClass GetOptionsCustomizeClass();
  // Goes with GetSummaryItemClass and GetSummaryGroupItemLinkClass, which return null here. A
  // descendant that supports summaries has to override them together, so that a true is not
  // followed by a null class.
  virtual bool HasSummaryClasses() { return false; }
  virtual void ApplyBestFit(TcxCustomGridTableItem* AItem = nullptr);
  void NotifyStateChanged();

  // ---- painting predicates ----
  virtual bool DrawRecordActive(TcxCustomGridRecord* ARecord);
  virtual bool IsCellSelectable(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, bool AUseViewInfoState,
                                TcxCustomGridCellViewInfo* ACellViewInfo);
  virtual bool DrawCellSelected(TcxCustomGridRecord* ARecord, TcxCustomGridTableItem* AItem, bool AUseViewInfoState,
                                TcxCustomGridCellViewInfo* ACellViewInfo);
  // The grid control, its editor or one of the controller's drop-downs has the focus.
  bool IsControlFocused();

  // ---- IcxNavigator: the data navigator's questions and button actions ----
  bool AllowsDelete() override;
  bool AllowsEdit() override;
  bool AllowsInsert() override;
  bool IsDataActive() override;
  bool AtFirst() override;
  bool HasBookmark() override;
  bool InEditState() override;
  bool AtLast() override;
  void DropBookmark() override;
  void RunButtonAction(int32_t AIndex) override;
  // Null until the notifier has been created and again once it is gone, so a navigator has to ask
  // anew rather than keep the pointer beyond the view's handlers.
  TcxNavigatorControlNotifier* GetChangeNotifier() override { return FNavigatorNotifier; }
  bool AcceptsButtonActions() override { return true; }
  TcxNavigatorControlNotifier* NavigatorNotifier() const { return FNavigatorNotifier; }

  // ---- IcxFilterControl: the filterable items ----
  String GetCaption(int32_t AIndex) override;
  // Sets the meaning of AIndex for this whole interface: it counts in the filterable list and not
  // in Items. With three items of which the second can't be filtered, the count is 2 and index 1
  // means Items(2).
  int32_t GetCount() override { return FilterableItemCount(); }
  TcxFilterCriteria* GetCriteria() override;
  Variant GetItemLink(int32_t AIndex) override;
  String GetFieldName(int32_t AIndex) override;
  TcxCustomEditProperties* GetProperties(int32_t AIndex) override;
  TcxValueTypeClass GetValueType(int32_t AIndex) override;

  // ---- clipboard and stored properties ----
  // The rows (or only the selected ones) as text: tabs between cells, CR LF after each row.
  String GetClipboardText(bool AAllRecords);
  void CopyToClipboard(bool AAllRecords);
  bool ListStoredProperties(TStrings* ANames) override;
  void ReadStoredValue(const String& AName, Variant& AValue) override;
  void WriteStoredValue(const String& AName, const Variant& AValue) override;
  TObject* MakeStoredChild(const String& AObjectName, const String& AClassName) override;
  void ListStoredChildren(TStringList* AChildren) override;

  // ---- editing a copy of the layout ----
  // The copy can be edited freely (appending, deleting, editing, inserting, cell selection, a navigator)
  // and each of its items remembers which of this view's items it stands for.
  void PrepareLayoutView(TcxCustomGridView* ALayoutView) override;
  // Applies the edited copy: each remembered item takes its copy's settings (keeping its own Tag) and
  // its copy's position.
  void AssignLayout(TcxCustomGridView* ALayoutView) override;

  // ---- the base view's steps ----
  void CreateHandlers() override;
  // The counterpart of CreateHandlers. What is freed here may still be pointed at by others, so
  // links are to be cut first and the pointers cleared afterwards, since accessors hand them out
  // untested.
  void DestroyHandlers() override;
  void CreateOptions() override;
  void DestroyOptions() override;
  void BeforeAssign(TcxCustomGridView* ASource) override;
  void AssignProperties(TcxCustomGridView* ASource) override;
  // The last of three steps, after BeforeAssign and AssignProperties. Item positions recorded
  // while assigning use the same pending maps as loading, and can be settled once the copied items
  // are all there.
  void AfterAssign(TcxCustomGridView* ASource) override;
  bool CanTabStop() override;
  void UpdateFromDataController(TcxUpdateControlInfo* AInfo) override;
  // Names the controller class that the rest of the view is written against; a descendant's
  // replacement has to derive from TcxGridDataController.
  TClass GetDataControllerClass() override { return TcxGridDataController::StaticClass(); }
  TClass GetBackgroundBitmapsClass() override;
  TClass GetOptionsBehaviorClass() override;
  TClass GetOptionsDataClass() override;
  TClass GetOptionsSelectionClass() override;
  TClass GetOptionsViewClass() override;
  TClass GetStylesClass() override;
  void RestoreDefaults() override;

  // ---- IcxGridDataOwner ----
  int32_t GetItemCount() override { return ItemCount(); }
  // Hands the item out as a TObject because the interface knows nothing of item classes. The order
  // is that of Items, so an index from the data controller's side can be used on either.
  TObject* GetItem(int32_t AIndex) override { return Items(AIndex); }
  int32_t IndexOfItem(TObject* AItem) override;
  // Passes the number on unchanged, even though the receiving parameter is called a record index:
  // no translation from row to record happens at this point. Override DoCanSelectRecord, not this.
  bool CanSelectRecord(int32_t ARowIndex) override { return DoCanSelectRecord(ARowIndex); }
  // Null means that there is no summary class at this level, in keeping with HasSummaryClasses
  // answering false.
  TCollectionItemClass GetSummaryItemClass() override { return nullptr; }
  TCollectionItemClass GetSummaryGroupItemLinkClass() override { return nullptr; }
  void FilterChanged() override;
  void UpdateEditingValue() override;
  bool IsFirstRecordFocused() override;
  bool IsLastRecordFocused() override;
  // This and the count below go straight to FFiltering with no null test, so the filtering options
  // have to be created before the data controller can ask, and must outlast its last question.
  bool GetFilterMRUItemsList() override { return FFiltering->ItemMRUItemsList(); }
  int32_t GetFilterMRUItemsListCount() override { return FFiltering->ItemMRUItemsListCount(); }
  bool DrawRecordFocused(TcxCustomGridRecord* ARecord) override;
  bool DrawRecordSelected(TcxCustomGridRecord* ARecord) override;
  bool CanFocusRecord(int32_t ARecordIndex) override;
  TcxCustomGridRecord* GetFocusedRecord() override;
  void SetFocusedRecord(TcxCustomGridRecord* ARecord) override;
  void MakeRecordVisible(TcxCustomGridRecord* ARecord) override;
  void ChangeRecordSelection(TcxCustomGridRecord* ARecord, bool ASelected) override;
  void MakeFocusedRecordVisible() override;
  bool HasFocusedItem() override;
  bool StartFocusedItemEditing() override;
  void StartFocusedItemEditingByKey(char32_t AKey) override;
  void ApplyDataChange() override;
  TcxCustomGridCellViewInfo* FindRecordViewInfo(TcxCustomGridRecord* ARecord) override;
  bool GetRecordRepaintBounds(TcxCustomGridCellViewInfo* ARecordViewInfo, TObject* AItem, RECT& R) override;

  // ---- events ----
#define CX_TABLE_VIEW_EVENTS(X)                                                                                     \
  X(TcxGridAllowRecordEvent, OnCanFocusRecord) X(TcxGridAllowRecordEvent, OnCanSelectRecord)                        \
  X(TcxGridCellClickEvent, OnCellClick) X(TcxGridCellClickEvent, OnCellDblClick) X(TcxGridEditingEvent, OnEditing)  \
  X(TcxGridTableDataCellCustomDrawEvent, OnCustomDrawCell) X(TcxGridPartCustomDrawBackgroundEvent, OnCustomDrawPartBackground) \
  X(TcxGridItemEvent, OnEditChanged) X(TcxGridItemEvent, OnEditValueChanged) X(TcxGridEditKeyEvent, OnEditKeyDown)  \
  X(TcxGridEditKeyEvent, OnEditKeyUp) X(TcxGridEditKeyPressEvent, OnEditKeyPress)                                   \
  X(TcxGridFocusedItemChangedEvent, OnFocusedItemChanged) X(TcxGridFocusedRecordChangedEvent, OnFocusedRecordChanged) \
  X(TcxGridGetDragDropTextEvent, OnGetDragDropText) X(TcxGridInitEditEvent, OnInitEdit)                             \
  X(TcxGridInitStoredObjectEvent, OnInitStoredObject) X(TNotifyEvent, OnSelectionChanged)                           \
  X(TNotifyEvent, OnTopRecordIndexChanged) X(TNotifyEvent, OnCustomization) X(TNotifyEvent, OnFilterControlDialogShow) \
  X(TcxGridFilterCustomizationEvent, OnFilterCustomization) X(TcxGridFilterDialogShowEvent, OnFilterDialogShow)
// The list is expanded twice, here for accessors and further down for fields. X(TNotifyEvent,
// OnCustomization) gives OnCustomization(), SetOnCustomization() and the field FOnCustomization.
// The helper macros are undefined after use, but the list stays defined, so setters can be
// generated from it too.
#define CX_TABLE_VIEW_DECLARE_EVENT(Type, Name) \
  Type Name() const { return F##Name; }         \
  void Set##Name(Type Value);
  CX_TABLE_VIEW_EVENTS(CX_TABLE_VIEW_DECLARE_EVENT)
#undef CX_TABLE_VIEW_DECLARE_EVENT
  // Rows take heights of their own while a handler is assigned: a change of it is a change of size.
  TcxGridGetCellHeightEvent OnGetCellHeight() const { return FOnGetCellHeight; }
  void SetOnGetCellHeight(TcxGridGetCellHeightEvent Value);

private:
  // Empties the pending maps into the real order. A map is walked by ascending key, so lower
  // places are filled first and a later step doesn't push aside what an earlier one placed.
  void ApplyLoadingIndexLists();
  // Restores the rule that an item's Index equals its place in FItems. It has to follow every
  // insertion, removal and move: taking the item at 3 to the front shifts those at 0, 1 and 2 to
  // 1, 2 and 3.
  void RenumberItems();
  // The order here is the items' Index. The two vectors below hold some of the same pointers, so
  // an item that leaves this one must leave them as well.
  std::vector<TcxCustomGridTableItem*> FItems;
  std::vector<TcxCustomGridTableItem*> FVisibleItems;
  std::vector<TcxCustomGridTableItem*> FFilterableItems;
  // Source of IDs for new items. It has to stay above the IDs in use, also after items with stored
  // IDs have been taken in, or two items could share a number.
  int32_t FNextID = 0;
  bool FIsLoadingItems = false;
  int32_t FItemsLoadingCount = 0;
  // Item per recorded position while loading or assigning. The positions come from stored forms and
  // may be anything: kept sparse, so that a huge one costs one entry, not a list that long.
  using TPendingIndexes = std::map<int32_t, TcxCustomGridTableItem*>;
  // A map keeps one entry per key, so two items that name the same position can't both stay
  // recorded. The entries are bare pointers: an item removed during loading has to be taken out of
  // these maps too.
  TPendingIndexes FPendingGroupIndexes;
  TPendingIndexes FPendingSortIndexes;
  TPendingIndexes FPendingItemIndexes;
  bool FHasPendingItemIndexes = false;
  TcxCustomGridTableFiltering* FFiltering = nullptr;
  TcxNavigatorControlButtons* FNavigatorButtons = nullptr;
  TcxCustomGridTableOptionsCustomize* FOptionsCustomize = nullptr;
  TcxNavigatorControlNotifier* FNavigatorNotifier = nullptr;
  bool FStoresChildrenByID = false;
  bool FStoreFilter = false;
  bool FStoreSummaries = false;
// The second expansion of the event list. The fields are private, so a change of handler has to
// pass through its setter.
#define CX_TABLE_VIEW_EVENT_FIELD(Type, Name) Type F##Name;
  CX_TABLE_VIEW_EVENTS(CX_TABLE_VIEW_EVENT_FIELD)
#undef CX_TABLE_VIEW_EVENT_FIELD
  TcxGridGetCellHeightEvent FOnGetCellHeight;
};
