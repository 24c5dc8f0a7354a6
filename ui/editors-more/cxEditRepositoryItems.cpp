// Repository items of the editor kinds and the registries of default items.

#include "ui/editors-more/cxEditRepositoryItems.h"

#include "rtl/ClassRegistry.h"
#include "rtl/TypInfo.h"

// Ties the name "Properties" to the item class's own typed getter and setter, which hide the base
// class's pair of the same names. Without them each item would be published with the base
// properties type.
#define CX_PUBLISH_REPOSITORY_ITEM(ItemClass) \
  RTL_PUBLISHED(ItemClass) { prop("Properties", &ItemClass::Properties, &ItemClass::SetProperties); }

CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryTextItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryButtonItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryImageItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryComboBoxItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryMaskItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryPopupItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryCalcItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryCurrencyItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryDateItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositorySpinItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryMemoItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryBlobItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryCheckBoxItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryTimeItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryHyperLinkItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryRadioGroupItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryImageComboBoxItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryMRUItem)
CX_PUBLISH_REPOSITORY_ITEM(TcxEditRepositoryLookupComboBoxItem)

#undef CX_PUBLISH_REPOSITORY_ITEM

// ---- TcxEditRegisteredRepositoryItems ---------------------------------------------------------------------------

namespace {

// Returns only the sign. A difference cast to 32 bits would lose the upper half of a 64-bit key:
// keys 0x100000000 apart would compare as equal.
int32_t CompareRepositoryKeys(TcxEditRepositoryItemKey A, TcxEditRepositoryItemKey B) {
  return A < B ? -1 : A > B ? 1 : 0;
}

}  // namespace

TcxEditRegisteredRepositoryItems::~TcxEditRegisteredRepositoryItems() = default;

// Entries are dropped here and not in the destructor, because DeleteEntry calls the virtual
// NamesItem and EntriesChanged, which in this class's destructor would no longer reach a derived
// class's overrides. FDestroying is set first, so that an EntriesChanged override can ask
// Destroying().
void TcxEditRegisteredRepositoryItems::BeforeDestruction() {
  FDestroying = true;
  ClearEntries(FDefaultEntries);
  ClearEntries(FEntries);
  inherited::BeforeDestruction();
}

// Goes from the back, so each erase takes the last element and the remaining indexes stay valid.
// Each entry goes through DeleteEntry, and not a plain clear(), so that the listener links are
// released too.
void TcxEditRegisteredRepositoryItems::ClearEntries(TcxEditRegisteredRepositoryItemsDataArray& AArray) {
  for (int32_t i = static_cast<int32_t>(AArray.size()) - 1; i >= 0; --i) DeleteEntry(AArray, i);
}

// Binary search over the descending order. With entries (30,-1), (20,5), (20,-1), (10,-1), a
// search for (20,-1) first looks at index 1, finds version 5 larger, moves right and hits index 2.
// With cxAnyRepositoryItemVersion the same search stops at index 1, as the key alone decides.
bool TcxEditRegisteredRepositoryItems::FindEntry(const TcxEditRegisteredRepositoryItemsDataArray& AArray,
                                                 TcxEditRepositoryItemKey AKey, int32_t AVersion, int32_t& AIndex) {
  int32_t low = 0, high = static_cast<int32_t>(AArray.size()) - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const TcxEditRegisteredRepositoryItemsData& e = AArray[static_cast<size_t>(mid)];
    int32_t c = CompareRepositoryKeys(AKey, e.Key);
    if (c == 0 && AVersion != cxAnyRepositoryItemVersion)
      c = AVersion < e.Version ? -1 : AVersion > e.Version ? 1 : 0;
    if (c == 0) {
      AIndex = mid;
      return true;
    }
    // Descending order: a larger key lies before.
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  // Here low is the index of the first entry smaller than the one sought, so inserting there keeps
  // the order. In the example above, key 25 ends with index 1, between 30 and 20; an empty array
  // gives 0.
  AIndex = low;
  return false;
}

// A pair of key and version occurs once per array. If it is already there, its index is returned
// and AItem is ignored: the old item stays, and the new one gets neither an entry nor a listener.
// To replace an item, remove the entry first.
int32_t TcxEditRegisteredRepositoryItems::InsertEntry(TcxEditRegisteredRepositoryItemsDataArray& AArray,
                                                      TcxEditRepositoryItemKey AKey, TcxEditRepositoryItem* AItem,
                                                      int32_t AVersion) {
  int32_t index = 0;
  if (FindEntry(AArray, AKey, AVersion, index)) return index;
  AArray.insert(AArray.begin() + index, TcxEditRegisteredRepositoryItemsData{AKey, AVersion, AItem});
  // A null item is accepted and makes an entry that has nothing to listen to; a lookup that
  // reaches it returns nullptr.
  if (AItem) AItem->AddListener(this);
  EntriesChanged();
  return index;
}

// Removes the entry and, when needed, the listener link, but never frees the item, which the
// registry does not own.
void TcxEditRegisteredRepositoryItems::DeleteEntry(TcxEditRegisteredRepositoryItemsDataArray& AArray,
                                                   int32_t AIndex) {
  // Read before the erase, which destroys or overwrites this element. The erase in turn has to
  // precede NamesItem, or the entry being deleted would still count as naming the item and the
  // link would never be released.
  TcxEditRepositoryItem* item = AArray[static_cast<size_t>(AIndex)].Item;
  AArray.erase(AArray.begin() + AIndex);
  // One listener link per item: it goes with the item's last entry.
  if (item && !NamesItem(item)) item->RemoveListener(this);
  EntriesChanged();
}

// A linear scan, since the arrays are sorted by key and version and not by item.
bool TcxEditRegisteredRepositoryItems::ArrayNamesItem(const TcxEditRegisteredRepositoryItemsDataArray& AArray,
                                                      TcxEditRepositoryItem* AItem) {
  for (const auto& e : AArray)
    if (e.Item == AItem) return true;
  return false;
}

// A derived class that adds arrays has to extend this, or DeleteEntry would drop the link while
// one of those arrays still names the item, and the item's removal would then leave a dangling
// pointer there.
bool TcxEditRegisteredRepositoryItems::NamesItem(TcxEditRepositoryItem* AItem) {
  return ArrayNamesItem(FEntries, AItem) || ArrayNamesItem(FDefaultEntries, AItem);
}

void TcxEditRegisteredRepositoryItems::RemoveItemFrom(TcxEditRegisteredRepositoryItemsDataArray& AArray,
                                                      TcxEditRepositoryItem* AItem) {
  // Backwards, because an erase shifts only the entries behind it, which have already been
  // checked; an item may stand under several keys or versions.
  for (int32_t i = static_cast<int32_t>(AArray.size()) - 1; i >= 0; --i)
    if (AArray[static_cast<size_t>(i)].Item == AItem) DeleteEntry(AArray, i);
}

// Reached from the item's own ItemRemoved notification. Deleting its last entry calls
// RemoveListener on that same item, so the item must still be usable at this point.
void TcxEditRegisteredRepositoryItems::RepositoryItemRemoved(TcxEditRepositoryItem* AItem) {
  RemoveItemFrom(FDefaultEntries, AItem);
  RemoveItemFrom(FEntries, AItem);
}

// Default entries all have key 0, so the front one has the highest version. With versions 3 and -1
// present, the item of 3 is returned; once that entry is removed, the item of -1 is the default
// again.
TcxEditRepositoryItem* TcxEditRegisteredRepositoryItems::DefaultRepositoryItem() {
  return FDefaultEntries.empty() ? nullptr : FDefaultEntries.front().Item;
}

TcxEditRepositoryItem* TcxEditRegisteredRepositoryItems::FindRepositoryItem(TcxEditRepositoryItemKey AKey) {
  int32_t index = 0;
  // Key 0 skips the search, so an entry put into FEntries under key 0 is not found from here.
  if (AKey != 0 && FindEntry(FEntries, AKey, cxAnyRepositoryItemVersion, index))
    return FEntries[static_cast<size_t>(index)].Item;
  return DefaultRepositoryItem();
}

void TcxEditRegisteredRepositoryItems::AddDefaultEntry(int32_t AVersion, TcxEditRepositoryItem* AItem) {
  InsertEntry(FDefaultEntries, 0, AItem, AVersion);
}

void TcxEditRegisteredRepositoryItems::AddEntry(TcxEditRepositoryItemKey AKey, int32_t AVersion,
                                                TcxEditRepositoryItem* AItem) {
  InsertEntry(FEntries, AKey, AItem, AVersion);
}

// Does nothing when no default entry has this version, which is the case after its item has gone
// away and taken the entry along.
void TcxEditRegisteredRepositoryItems::RemoveDefaultEntry(int32_t AVersion) {
  int32_t index = 0;
  if (FindEntry(FDefaultEntries, 0, AVersion, index)) DeleteEntry(FDefaultEntries, index);
}

void TcxEditRegisteredRepositoryItems::RemoveEntry(TcxEditRepositoryItemKey AKey, int32_t AVersion) {
  int32_t index = 0;
  if (FindEntry(FEntries, AKey, AVersion, index)) DeleteEntry(FEntries, index);
}

// ---- TcxEditDBRegisteredRepositoryItems --------------------------------------------------------------------------

void TcxEditDBRegisteredRepositoryItems::BeforeDestruction() {
  // The base class goes first and sets FDestroying. An item that is also in the lookup or currency
  // array keeps its listener link through that step, because the NamesItem override still sees it,
  // and loses it with its last entry below.
  inherited::BeforeDestruction();
  ClearEntries(FLookupEntries);
  ClearEntries(FCurrencyEntries);
}

void TcxEditDBRegisteredRepositoryItems::RepositoryItemRemoved(TcxEditRepositoryItem* AItem) {
  inherited::RepositoryItemRemoved(AItem);
  RemoveItemFrom(FLookupEntries, AItem);
  RemoveItemFrom(FCurrencyEntries, AItem);
}

bool TcxEditDBRegisteredRepositoryItems::NamesItem(TcxEditRepositoryItem* AItem) {
  return inherited::NamesItem(AItem) || ArrayNamesItem(FLookupEntries, AItem) ||
         ArrayNamesItem(FCurrencyEntries, AItem);
}

// Like the default entries, these all have key 0, so the front is the highest version. Without a
// lookup entry the field is treated as one without a special item.
TcxEditRepositoryItem* TcxEditDBRegisteredRepositoryItems::LookupRepositoryItem() {
  return FLookupEntries.empty() ? DefaultRepositoryItem() : FLookupEntries.front().Item;
}

TcxEditRepositoryItem* TcxEditDBRegisteredRepositoryItems::CurrencyRepositoryItem() {
  return FCurrencyEntries.empty() ? DefaultRepositoryItem() : FCurrencyEntries.front().Item;
}

void TcxEditDBRegisteredRepositoryItems::RemoveLookupEntry(int32_t AVersion) {
  int32_t index = 0;
  if (FindEntry(FLookupEntries, 0, AVersion, index)) DeleteEntry(FLookupEntries, index);
}

void TcxEditDBRegisteredRepositoryItems::RemoveCurrencyEntry(int32_t AVersion) {
  int32_t index = 0;
  if (FindEntry(FCurrencyEntries, 0, AVersion, index)) DeleteEntry(FCurrencyEntries, index);
}

// A null field fails the cast and gives false. The variant's type is checked before AsBoolean, so
// a "currency" property of another type counts as false and is not converted.
bool TcxEditDBRegisteredRepositoryItems::IsCurrencyField(TField* AField) {
  if (!dynamic_cast<TNumericField*>(AField)) return false;
  const TPropInfo* info = GetPropInfo(AField, "currency");
  if (!info) return false;
  const Variant value = GetPropValue(AField, info);
  return VarType(value) == varBoolean && value.AsBoolean();
}

// The order decides: a lookup field gets the lookup item even if it is also a currency number, and
// a currency number gets the currency item whatever its data type. Only the rest go by data type.
TcxEditRepositoryItem* TcxEditDBRegisteredRepositoryItems::ItemForField(TField* AField) {
  if (!AField) return DefaultRepositoryItem();
  if (AField->FieldKind() == fkLookup) return LookupRepositoryItem();
  if (IsCurrencyField(AField)) return CurrencyRepositoryItem();
  return ItemForFieldType(AField->DataType());
}

// ---- start-up ------------------------------------------------------------------------------------------------------

namespace {

// Lower than any version from 0 up, so a default, lookup or currency entry added later with such a
// version sorts ahead of the start-up one and takes over, and removing it brings the start-up item
// back.
constexpr int32_t kStartupVersion = -1;

// The two pointers are set and cleared by separate units, so one may be null while the other is in
// use.
struct TRepositoryRegistriesState {
  TcxEditDataRegisteredRepositoryItems* Data = nullptr;
  TcxEditDBRegisteredRepositoryItems* DB = nullptr;
};
constinit TUnitState<TRepositoryRegistriesState> gRepositoryRegistries;

// Makes a new item on each call. Types that share an item class, such as ftBlob and ftBytes,
// therefore have separate items, and changing the properties of one leaves the other alone.
TcxEditRepositoryItem* NewDefaultItem(TClass AItemClass) {
  return GetDefaultEditRepository()->CreateItem(AItemClass);
}

// The lookup fields' item: a plain list without lines or header, and only the list's texts may be typed.
TcxEditRepositoryItem* NewLookupDefaultItem() {
  // The cast holds because the item was created from this very class just before; keep the two in
  // step.
  auto* item = static_cast<TcxEditRepositoryLookupComboBoxItem*>(
      NewDefaultItem(TcxEditRepositoryLookupComboBoxItem::StaticClass()));
  TcxLookupComboBoxProperties* properties = item->Properties();
  properties->ListOptions()->SetGridLines(glNone);
  properties->SetDropDownListStyle(lsEditFixedList);
  properties->ListOptions()->SetShowHeader(false);
  return item;
}

// Holds the functions and not their results, so the classes are asked for when the unit starts or
// finishes and not while static data is being initialized.
struct TValueTypeStartupEntry {
  TcxValueTypeClass (*ValueType)();
  TClass (*ItemClass)();
};
// Read by both start and finish, so a row added here is also removed again. A value type without a
// row gets the default text item.
const TValueTypeStartupEntry kValueTypeStartup[] = {
    {&TcxBooleanValueType::StaticClass, &TcxEditRepositoryCheckBoxItem::StaticClass},
    {&TcxCurrencyValueType::StaticClass, &TcxEditRepositoryCurrencyItem::StaticClass},
    {&TcxDateTimeValueType::StaticClass, &TcxEditRepositoryDateItem::StaticClass},
    {&TcxFMTBcdValueType::StaticClass, &TcxEditRepositoryCurrencyItem::StaticClass},
    {&TcxSQLTimeStampValueType::StaticClass, &TcxEditRepositoryDateItem::StaticClass},
};

struct TFieldTypeStartupEntry {
  TFieldType Type;
  TClass (*ItemClass)();
};
// Field types without a row, the numeric and string ones among them, get the default mask item,
// unless the field is a lookup or currency one.
const TFieldTypeStartupEntry kFieldTypeStartup[] = {
    {ftBoolean, &TcxEditRepositoryCheckBoxItem::StaticClass},
    {ftDate, &TcxEditRepositoryDateItem::StaticClass},
    {ftDateTime, &TcxEditRepositoryDateItem::StaticClass},
    {ftTimeStamp, &TcxEditRepositoryDateItem::StaticClass},
    {ftTime, &TcxEditRepositoryTimeItem::StaticClass},
    {ftBytes, &TcxEditRepositoryBlobItem::StaticClass},
    {ftVarBytes, &TcxEditRepositoryBlobItem::StaticClass},
    {ftBlob, &TcxEditRepositoryBlobItem::StaticClass},
    {ftFmtMemo, &TcxEditRepositoryBlobItem::StaticClass},
    {ftParadoxOle, &TcxEditRepositoryBlobItem::StaticClass},
    {ftDBaseOle, &TcxEditRepositoryBlobItem::StaticClass},
    {ftTypedBinary, &TcxEditRepositoryBlobItem::StaticClass},
    {ftMemo, &TcxEditRepositoryMemoItem::StaticClass},
    {ftGraphic, &TcxEditRepositoryImageItem::StaticClass},
};

void StartRepositoryItems() {
  RegisterClasses({TcxEditRepositoryItem::StaticClass(), TcxEditRepositoryTextItem::StaticClass(),
                   TcxEditRepositoryButtonItem::StaticClass(), TcxEditRepositoryImageItem::StaticClass(),
                   TcxEditRepositoryComboBoxItem::StaticClass(), TcxEditRepositoryMaskItem::StaticClass(),
                   TcxEditRepositoryPopupItem::StaticClass(), TcxEditRepositoryCalcItem::StaticClass(), TcxEditRepositoryCurrencyItem::StaticClass(),
                   TcxEditRepositoryDateItem::StaticClass(), TcxEditRepositorySpinItem::StaticClass(),
                   TcxEditRepositoryMemoItem::StaticClass(), TcxEditRepositoryBlobItem::StaticClass(),
                   TcxEditRepositoryCheckBoxItem::StaticClass(), TcxEditRepositoryTimeItem::StaticClass()});
  RegisterClasses({TcxEditRepositoryHyperLinkItem::StaticClass(), TcxEditRepositoryRadioGroupItem::StaticClass(),
                   TcxEditRepositoryImageComboBoxItem::StaticClass(), TcxEditRepositoryMRUItem::StaticClass()});
  // Has to happen before the other two units start, as they store their registries through this
  // state.
  gRepositoryRegistries.Create();
}

void FinishRepositoryItems() { gRepositoryRegistries.Free(); }

void StartDataRepositoryItems() {
  auto* registry = New<TcxEditDataRegisteredRepositoryItems>();
  gRepositoryRegistries->Data = registry;
  registry->AddDefaultEntry(kStartupVersion, NewDefaultItem(TcxEditRepositoryTextItem::StaticClass()));
  for (const TValueTypeStartupEntry& e : kValueTypeStartup)
    registry->AddValueTypeEntry(e.ValueType(), kStartupVersion, NewDefaultItem(e.ItemClass()));
}

void FinishDataRepositoryItems() {
  // The global pointer is cleared first, so EditDataRepositoryItems() already returns nullptr
  // while the entries are being taken out, and a second call returns at the check below.
  TcxEditDataRegisteredRepositoryItems* registry = std::exchange(gRepositoryRegistries->Data, nullptr);
  if (!registry) return;
  // Only start-up entries are removed by name; entries added under other versions are left to the
  // registry's BeforeDestruction.
  registry->RemoveDefaultEntry(kStartupVersion);
  for (const TValueTypeStartupEntry& e : kValueTypeStartup)
    registry->RemoveValueTypeEntry(e.ValueType(), kStartupVersion);
  registry->Free();
}

void StartDBRepositoryItems() {
  auto* registry = New<TcxEditDBRegisteredRepositoryItems>();
  gRepositoryRegistries->DB = registry;
  registry->AddDefaultEntry(kStartupVersion, NewDefaultItem(TcxEditRepositoryMaskItem::StaticClass()));
  registry->AddCurrencyEntry(kStartupVersion, NewDefaultItem(TcxEditRepositoryCurrencyItem::StaticClass()));
  // This item is made by its own function because it needs its list set up, where the others keep
  // their class's initial properties.
  registry->AddLookupEntry(kStartupVersion, NewLookupDefaultItem());
  for (const TFieldTypeStartupEntry& e : kFieldTypeStartup)
    registry->AddFieldTypeEntry(e.Type, kStartupVersion, NewDefaultItem(e.ItemClass()));
}

void FinishDBRepositoryItems() {
  // Same order as for the data registry: unpublish the pointer, take out the start-up entries,
  // then free.
  TcxEditDBRegisteredRepositoryItems* registry = std::exchange(gRepositoryRegistries->DB, nullptr);
  if (!registry) return;
  registry->RemoveDefaultEntry(kStartupVersion);
  registry->RemoveLookupEntry(kStartupVersion);
  registry->RemoveCurrencyEntry(kStartupVersion);
  for (const TFieldTypeStartupEntry& e : kFieldTypeStartup) registry->RemoveFieldTypeEntry(e.Type, kStartupVersion);
  registry->Free();
}

}  // namespace

// Each unit names the units of the editor kinds whose items it makes at its start.
constinit const TUnit cxEditRepositoryItemsUnit{
    "cxEditRepositoryItems", {&cxCheckBoxUnit, &cxCurrencyEditUnit, &cxImageComboBoxUnit, &cxMRUEditUnit},
    &StartRepositoryItems, &FinishRepositoryItems};
// Naming cxEditRepositoryItemsUnit puts the creation of the shared state ahead of this start. The
// DB unit names it for the same reason, but neither registry unit names the other, so either can
// run alone.
constinit const TUnit cxEditDataRepositoryItemsUnit{"cxEditDataRepositoryItems",
                                                    {&cxEditRepositoryItemsUnit, &cxTextEditUnit, &cxCalendarUnit},
                                                    &StartDataRepositoryItems, &FinishDataRepositoryItems};
constinit const TUnit cxEditDBRepositoryItemsUnit{
    "cxEditDBRepositoryItems",
    {&cxEditRepositoryItemsUnit, &cxMaskEditUnit, &cxCalendarUnit, &cxTimeEditUnit, &cxBlobEditUnit, &cxMemoUnit,
     &cxImageUnit, &cxLookupComboBoxUnit},
    &StartDBRepositoryItems, &FinishDBRepositoryItems};

// Returns nullptr before the data unit has started and after it has finished, so callers must
// check. Exists() is asked first because the state itself is there only between its Create and
// Free.
TcxEditDataRegisteredRepositoryItems* EditDataRepositoryItems() {
  return gRepositoryRegistries.Exists() ? gRepositoryRegistries->Data : nullptr;
}

TcxEditDBRegisteredRepositoryItems* EditDBRepositoryItems() {
  return gRepositoryRegistries.Exists() ? gRepositoryRegistries->DB : nullptr;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxEditRepositoryTextItem)
RTL_DEFINE_CLASS(TcxEditRepositoryButtonItem)
RTL_DEFINE_CLASS(TcxEditRepositoryImageItem)
RTL_DEFINE_CLASS(TcxEditRepositoryComboBoxItem)
RTL_DEFINE_CLASS(TcxEditRepositoryMaskItem)
RTL_DEFINE_CLASS(TcxEditRepositoryPopupItem)
RTL_DEFINE_CLASS(TcxEditRepositoryCalcItem)
RTL_DEFINE_CLASS(TcxEditRepositoryCurrencyItem)
RTL_DEFINE_CLASS(TcxEditRepositoryDateItem)
RTL_DEFINE_CLASS(TcxEditRepositorySpinItem)
RTL_DEFINE_CLASS(TcxEditRepositoryMemoItem)
RTL_DEFINE_CLASS(TcxEditRepositoryBlobItem)
RTL_DEFINE_CLASS(TcxEditRepositoryCheckBoxItem)
RTL_DEFINE_CLASS(TcxEditRepositoryTimeItem)
RTL_DEFINE_CLASS(TcxEditRepositoryHyperLinkItem)
RTL_DEFINE_CLASS(TcxEditRepositoryRadioGroupItem)
RTL_DEFINE_CLASS(TcxEditRepositoryImageComboBoxItem)
RTL_DEFINE_CLASS(TcxEditRepositoryMRUItem)
RTL_DEFINE_CLASS(TcxEditRepositoryLookupComboBoxItem)
RTL_DEFINE_CLASS(TcxEditRegisteredRepositoryItems)
RTL_DEFINE_CLASS(TcxEditDataRegisteredRepositoryItems)
RTL_DEFINE_CLASS(TcxEditDBRegisteredRepositoryItems)
