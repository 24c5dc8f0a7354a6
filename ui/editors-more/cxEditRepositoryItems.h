#pragma once
// One repository item class per editor kind, and the two registries that choose the editor of data that
// has none of its own: by the value type of unbound data, and by the type of a dataset field. The default
// items live in the default edit repository.

#include <cstdint>
#include <vector>

#include "db/DB.h"
#include "rtl/Units.h"
#include "ui/data/cxDataStorage.h"
#include "ui/editors-more/cxBlobEdit.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxHyperLinkEdit.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors-more/cxImageComboBox.h"
#include "ui/editors-more/cxMRUEdit.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxMaskEdit.h"
#include "ui/editors/cxPopupEdit.h"
#include "ui/editors/cxTextEdit.h"

// ---- repository item classes ---------------------------------------------------------------------------------

#define CX_DECLARE_REPOSITORY_ITEM(ItemClass, PropertiesClass)                                        \
  class ItemClass : public TcxEditRepositoryItem {                                                     \
    RTL_CLASS(ItemClass, TcxEditRepositoryItem)                                                        \
    RTL_PUBLISHED_DECL                                                                                 \
  public:                                                                                              \
    using TcxEditRepositoryItem::TcxEditRepositoryItem;                                                \
    TClass GetPropertiesClass() const override { return PropertiesClass::StaticClass(); }              \
    PropertiesClass* Properties() const {                                                              \
      return static_cast<PropertiesClass*>(TcxEditRepositoryItem::Properties());                       \
    }                                                                                                  \
    void SetProperties(PropertiesClass* Value) { TcxEditRepositoryItem::SetProperties(Value); }        \
  };

CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryTextItem, TcxTextEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryButtonItem, TcxButtonEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryImageItem, TcxImageProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryComboBoxItem, TcxComboBoxProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryMaskItem, TcxMaskEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryPopupItem, TcxPopupEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryCalcItem, TcxCalcEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryCurrencyItem, TcxCurrencyEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryDateItem, TcxDateEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositorySpinItem, TcxSpinEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryMemoItem, TcxMemoProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryBlobItem, TcxBlobEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryCheckBoxItem, TcxCheckBoxProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryTimeItem, TcxTimeEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryHyperLinkItem, TcxHyperLinkEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryRadioGroupItem, TcxRadioGroupProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryImageComboBoxItem, TcxImageComboBoxProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryMRUItem, TcxMRUEditProperties)
CX_DECLARE_REPOSITORY_ITEM(TcxEditRepositoryLookupComboBoxItem, TcxLookupComboBoxProperties)

#undef CX_DECLARE_REPOSITORY_ITEM

// ---- registries of default items -----------------------------------------------------------------------------

// A key is a value type's identity (its class pointer) or a field type: wide enough for a pointer and
// compared three-way, never by subtraction.
using TcxEditRepositoryItemKey = intptr_t;
struct TcxEditRegisteredRepositoryItemsData {
  TcxEditRepositoryItemKey Key = 0;
  int32_t Version = 0;
  TcxEditRepositoryItem* Item = nullptr;  // not owned
};
using TcxEditRegisteredRepositoryItemsDataArray = std::vector<TcxEditRegisteredRepositoryItemsData>;

// The Version that stands for any version in a search.
inline constexpr int32_t cxAnyRepositoryItemVersion = 2147483647;

// Entries {Key, Version, Item} kept in descending order of Key, then Version; a listener of every item it
// names, so that an item going away takes its entries with it.
class TcxEditRegisteredRepositoryItems : public TcxInterfacedPersistent, public IcxEditRepositoryItemListener {
  RTL_CLASS(TcxEditRegisteredRepositoryItems, TcxInterfacedPersistent)
  RTL_INTERFACES(IcxEditRepositoryItemListener)
public:
  TcxEditRegisteredRepositoryItems() : TcxInterfacedPersistent(nullptr) {}
  ~TcxEditRegisteredRepositoryItems() override;
  void BeforeDestruction() override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TcxInterfacedPersistent::QueryInterface(iid, obj);
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // ---- IcxEditRepositoryItemListener ----
  void ItemRemoved(TcxEditRepositoryItem* AItem) override { RepositoryItemRemoved(AItem); }
  void PropertiesChanged(TcxEditRepositoryItem* AItem) override { RepositoryItemPropertiesChanged(AItem); }

  virtual void RepositoryItemRemoved(TcxEditRepositoryItem* AItem);
  virtual void RepositoryItemPropertiesChanged(TcxEditRepositoryItem*) { EntriesChanged(); }
  virtual int32_t InsertEntry(TcxEditRegisteredRepositoryItemsDataArray& AArray, TcxEditRepositoryItemKey AKey,
                              TcxEditRepositoryItem* AItem, int32_t AVersion);
  virtual void EntriesChanged() {}
  virtual TcxEditRepositoryItem* DefaultRepositoryItem();
  // Key 0, or a key without entries, gives the default item.
  virtual TcxEditRepositoryItem* FindRepositoryItem(TcxEditRepositoryItemKey AKey);
  virtual void AddDefaultEntry(int32_t AVersion, TcxEditRepositoryItem* AItem);
  virtual void AddEntry(TcxEditRepositoryItemKey AKey, int32_t AVersion, TcxEditRepositoryItem* AItem);
  virtual void RemoveDefaultEntry(int32_t AVersion);
  virtual void RemoveEntry(TcxEditRepositoryItemKey AKey, int32_t AVersion);

  const TcxEditRegisteredRepositoryItemsDataArray& Entries() const { return FEntries; }
  const TcxEditRegisteredRepositoryItemsDataArray& DefaultEntries() const { return FDefaultEntries; }

protected:
  // The index of (AKey, AVersion), or false with the insertion index.
  static bool FindEntry(const TcxEditRegisteredRepositoryItemsDataArray& AArray, TcxEditRepositoryItemKey AKey, int32_t AVersion,
                        int32_t& AIndex);
  void DeleteEntry(TcxEditRegisteredRepositoryItemsDataArray& AArray, int32_t AIndex);
  void RemoveItemFrom(TcxEditRegisteredRepositoryItemsDataArray& AArray, TcxEditRepositoryItem* AItem);
  // Whether any entry still names the item (the listener link goes with the last one).
  virtual bool NamesItem(TcxEditRepositoryItem* AItem);
  static bool ArrayNamesItem(const TcxEditRegisteredRepositoryItemsDataArray& AArray, TcxEditRepositoryItem* AItem);
  void ClearEntries(TcxEditRegisteredRepositoryItemsDataArray& AArray);
  bool Destroying() const { return FDestroying; }

private:
  TcxEditRegisteredRepositoryItemsDataArray FEntries;
  TcxEditRegisteredRepositoryItemsDataArray FDefaultEntries;
  bool FDestroying = false;
};

// Keyed by value type (the value type class).
class TcxEditDataRegisteredRepositoryItems : public TcxEditRegisteredRepositoryItems {
  RTL_CLASS(TcxEditDataRegisteredRepositoryItems, TcxEditRegisteredRepositoryItems)
public:
  TcxEditDataRegisteredRepositoryItems() = default;
  static TcxEditRepositoryItemKey KeyOf(TcxValueTypeClass AValueType) {
    return reinterpret_cast<TcxEditRepositoryItemKey>(AValueType);
  }
  TcxEditRepositoryItem* ItemForValueType(TcxValueTypeClass AValueType) {
    return FindRepositoryItem(KeyOf(AValueType));
  }
  void AddValueTypeEntry(TcxValueTypeClass AValueType, int32_t AVersion, TcxEditRepositoryItem* AItem) {
    AddEntry(KeyOf(AValueType), AVersion, AItem);
  }
  void RemoveValueTypeEntry(TcxValueTypeClass AValueType, int32_t AVersion) {
    RemoveEntry(KeyOf(AValueType), AVersion);
  }
};

// Keyed by field type, with a lookup item and a currency item beside.
class TcxEditDBRegisteredRepositoryItems : public TcxEditRegisteredRepositoryItems {
  RTL_CLASS(TcxEditDBRegisteredRepositoryItems, TcxEditRegisteredRepositoryItems)
public:
  TcxEditDBRegisteredRepositoryItems() = default;
  void BeforeDestruction() override;
  void RepositoryItemRemoved(TcxEditRepositoryItem* AItem) override;

  // nullptr: the default item; a lookup field: the lookup item; a currency number: the currency item.
  TcxEditRepositoryItem* ItemForField(TField* AField);
  TcxEditRepositoryItem* ItemForFieldType(TFieldType AType) { return FindRepositoryItem(AType & 0x7F); }
  TcxEditRepositoryItem* LookupRepositoryItem();
  TcxEditRepositoryItem* CurrencyRepositoryItem();
  void AddFieldTypeEntry(TFieldType AType, int32_t AVersion, TcxEditRepositoryItem* AItem) {
    AddEntry(AType & 0x7F, AVersion, AItem);
  }
  void AddLookupEntry(int32_t AVersion, TcxEditRepositoryItem* AItem) {
    InsertEntry(FLookupEntries, 0, AItem, AVersion);
  }
  void AddCurrencyEntry(int32_t AVersion, TcxEditRepositoryItem* AItem) {
    InsertEntry(FCurrencyEntries, 0, AItem, AVersion);
  }
  void RemoveFieldTypeEntry(TFieldType AType, int32_t AVersion) { RemoveEntry(AType & 0x7F, AVersion); }
  void RemoveLookupEntry(int32_t AVersion);
  void RemoveCurrencyEntry(int32_t AVersion);

  bool NamesItem(TcxEditRepositoryItem* AItem) override;
  // The field's class publishes "currency" and it is true.
  static bool IsCurrencyField(TField* AField);

private:
  TcxEditRegisteredRepositoryItemsDataArray FLookupEntries;
  TcxEditRegisteredRepositoryItemsDataArray FCurrencyEntries;
};

// The process-wide registries, made with their default items when their units start.
TcxEditDataRegisteredRepositoryItems* EditDataRepositoryItems();
TcxEditDBRegisteredRepositoryItems* EditDBRepositoryItems();

// Registers the item classes for form streaming and fills both registries; finishing removes the start-up
// entries and frees the registries (the items stay in the default repository).
extern const TUnit cxEditRepositoryItemsUnit;
extern const TUnit cxEditDataRepositoryItemsUnit;
extern const TUnit cxEditDBRepositoryItemsUnit;
