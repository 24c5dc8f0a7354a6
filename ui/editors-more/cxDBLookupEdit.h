#pragma once
// The lookup core bound to a list dataset: the list's data controller reads a dataset, the editor's value
// is the value of the list's key fields and its text the value of a list column's field. An editor bound
// to a lookup field takes list source, keys and list field from that field's definition (and refuses them
// by hand); a list that would read the edited dataset itself or one of its masters is refused. Grid mode
// keeps only a window of list records loaded and caches key -> text answers.

#include <cstdint>

#include "ui/editors-more/cxLookupEdit.h"

class TcxDBDataController;
class TcxFreeNotificator;
class TcxLookupList;
class TDataSet;
class TDataSource;
class TField;

inline constexpr const char* cxSEditorLookupFieldDefined = "Property already defined by lookup field";
inline constexpr const char* cxSEditorCircularDataLink = "Circular datalinks are not allowed";

class TcxCustomDBLookupEditProperties : public TcxCustomLookupEditProperties {
  RTL_CLASS(TcxCustomDBLookupEditProperties, TcxCustomLookupEditProperties)
public:
  explicit TcxCustomDBLookupEditProperties(TPersistent* AOwner);
  ~TcxCustomDBLookupEditProperties() override;
  void Assign(TPersistent* Source) override;
  void Changed() override;

  TClass GetContainerClass() const override;
  TcxTextEditLookupDataClass GetLookupDataClass() override;
  int32_t GetEditValueSource(bool AEditFocused) const override;
  bool IsDefinedByFieldInternal() override { return FLookupField != nullptr; }
  bool IsTextKey() override;
  TAlignment GetDefaultHorzAlignment() override;
  int32_t GetDefaultMaxLength() override;
  bool GetIncrementalFiltering() override;
  int32_t GetListFieldIndex() override;
  void SetListFieldIndex(int32_t Value) override;
  Variant GetNullKey() override;
  void BeginListUpdate() override;
  void EndListUpdate() override;
  int32_t FindRecordByText(int32_t AItemIndex, const String& AText, bool APartialCompare) override;
  String GetKeyDisplayText(const Variant& AKey) override;

  // ---- the list-column operations a lookup kind supplies, in slot order ----
  virtual void BeginListColumnsUpdate() {}
  virtual void AddListFieldColumn(const String& AFieldName) { (void)AFieldName; }
  virtual void SetListColumnFieldNames(const String& ANames) { (void)ANames; }
  virtual void EndListColumnsUpdate() {}
  virtual TField* GetListColumnField(int32_t AIndex) { (void)AIndex; return nullptr; }
  virtual String GetListColumnFieldName(int32_t AIndex) { (void)AIndex; return String(); }
  virtual int32_t FindListColumnByFieldName(const String& AFieldName) { (void)AFieldName; return -1; }
  virtual TcxDBDataController* GetListDBDataController() { return nullptr; }
  // Binds to (or lets go of) the lookup field the editor's data binding reads.
  virtual void SyncWithLookupField();
  // A bound lookup field's result field gets a list column when no column shows it.
  virtual void SyncListFieldWithLookupField();
  virtual void LookupFieldFreed(TComponent* AComponent);

  bool GridMode() const { return FLookupList != nullptr; }
  void SetGridMode(bool Value);
  String KeyFieldNames();
  void SetKeyFieldNames(const String& Value);
  String ListFieldNames();
  void SetListFieldNames(const String& Value);
  TField* LookupField() const { return FLookupField; }
  // Raises the circular-link error when the list source would read the lookup field's own dataset or one
  // of its masters.
  void CheckCircularLink(TDataSource* AListSource);
  // The cache of key -> text answers (grid mode only).
  TcxLookupList* LookupList() const { return FLookupList; }
  // The field of the list column whose text is the editor's (nil when none).
  TField* GetListField();

protected:
  // Raises the refusal for settings a bound lookup field defines.
  void CheckNotDefinedByField();
  TDataSet* ListDataSet();
  bool FromField() const { return FFromField; }

private:
  TField* GetBoundLookupField();

  TcxLookupList* FLookupList = nullptr;
  TField* FLookupField = nullptr;
  TcxFreeNotificator* FFreeNotificator = nullptr;
  TDataSource* FLookupSource = nullptr;
  bool FFromField = false;
  int32_t FLocateCount = 0;
};

class TcxCustomDBLookupEditLookupData : public TcxCustomLookupEditLookupData {
  RTL_CLASS(TcxCustomDBLookupEditLookupData, TcxCustomLookupEditLookupData)
public:
  using TcxCustomLookupEditLookupData::TcxCustomLookupEditLookupData;
  void SetCurrentKeyFromRecord(int32_t ARecordIndex) override;
  void SyncFocusWithKey() override;
};

class TcxCustomDBLookupEdit : public TcxCustomLookupEdit {
  RTL_CLASS(TcxCustomDBLookupEdit, TcxCustomLookupEdit)
public:
  using TcxCustomLookupEdit::TcxCustomLookupEdit;
  TClass GetPropertiesClass() const override { return TcxCustomDBLookupEditProperties::StaticClass(); }
  TcxCustomDBLookupEditProperties* ActiveProperties() {
    return static_cast<TcxCustomDBLookupEditProperties*>(GetActiveProperties());
  }
  // What is typed is the list field's text: the list field's character test decides (any character
  // without one), not the test of the field the editor is bound to.
  bool IsValidChar(char32_t AChar) override;
};
