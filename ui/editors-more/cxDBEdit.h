#pragma once
// Editors bound to one field of a dataset. The binding reads the field into the editor whenever the
// record, the dataset or the field changes, asks the dataset to edit when the user starts changing the
// value, writes the value back when the editor posts it or when the dataset collects pending values
// before its own post, and gives the editor its defaults (alignment, formats, bounds, read-only state)
// from the field. Everything it hears comes through a data link on the dataset's data source.

#include <cstdint>

#include "db/DB.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxImageComboBox.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxTextEdit.h"

class TcxFreeNotificator;
class TcxDBEditDataBinding;

// ---- defaults from a field ---------------------------------------------------------------------------------

class TcxCustomDBEditDefaultValuesProvider : public TcxCustomEditDefaultValuesProvider {
  RTL_CLASS(TcxCustomDBEditDefaultValuesProvider, TcxCustomEditDefaultValuesProvider)
public:
  using TcxCustomEditDefaultValuesProvider::TcxCustomEditDefaultValuesProvider;
  void AfterConstruction() override;
  ~TcxCustomDBEditDefaultValuesProvider() override;

  TField* Field() const { return FField; }
  // Watches the new field for its destruction (and stops watching the old one).
  void SetField(TField* AField);

  TAlignment GetDefaultAlignment() override;
  uint8_t GetDefaultBlobKind() override;
  bool GetDefaultCanModify() override;
  String GetDefaultDisplayFormat() override;
  String GetDefaultEditFormat() override;
  String GetDefaultEditMask() override;
  bool GetDefaultIsFloatValue() override;
  int32_t GetDefaultMaxLength() override;
  double GetDefaultMaxValue() override;
  double GetDefaultMinValue() override;
  int32_t GetDefaultPrecision() override;
  bool GetDefaultReadOnly() override;
  bool GetDefaultRequired() override;
  bool IsBlobData() override;
  bool IsCurrencyData() override;
  // A field whose dataset is open.
  bool IsDataAvailable() override;
  bool IsDataBound() override { return true; }
  bool HasDisplayFormat(bool AIsCurrencyValueAccepted) override;
  bool HasDisplayFormatWithoutPattern() override;
  bool IsValidChar(char32_t AChar) override;

private:
  void FieldRemoved(TComponent* AComponent);
  TField* FField = nullptr;
  TcxFreeNotificator* FFreeNotificator = nullptr;
};

// ---- the data link ------------------------------------------------------------------------------------------

class TcxEditFieldDataLink : public TDataLink {
  RTL_CLASS(TcxEditFieldDataLink, TDataLink)
public:
  TcxEditFieldDataLink(TcxDBEditDataBinding* ABinding, TComponent* AControl)
      : FBinding(ABinding), FControl(AControl) {}

  TComponent* Control() const { return FControl; }
  TField* Field() const { return FField; }
  // The field whose change refreshes the editor.
  TField* DataField() const { return FDataField; }
  const String& FieldName() const { return FFieldName; }
  // A different text (letter case counts) resolves the field anew.
  void SetFieldName(const String& AName);
  // The dataset is in an editing state and the field can be changed through this link.
  bool Editing() const { return FEditing; }
  bool Modified() const { return FModified; }
  void SetModified(bool AValue) { FModified = AValue; }
  // Not read-only, a field, and the field (or, for a lookup field, its key fields) can be changed.
  bool CanModify() const;
  // Asks the data source to edit when the field can be changed; answers Editing.
  bool Edit();
  // Reads the record again as a change of every field.
  void Reset() { RecordChanged(nullptr); }
  void DataEvent(TDataEvent event, intptr_t info) override;
  // The dataset is collecting pending values before its own post.
  bool WritingOnUpdate() const { return FWritingOnUpdate; }
  // The binding is going: what the link still hears while it leaves its data source reaches nobody.
  void Detach() { FBinding = nullptr; }

protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField** AField) override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;
  void UpdateData() override;

private:
  void UpdateField();
  void SetField(TField* AField);
  void UpdateEditing();
  // Clears Modified unless the binding itself is writing or re-reading.
  void ClearModified();

  TcxDBEditDataBinding* FBinding;
  TComponent* FControl;
  bool FEditing = false;
  bool FModified = false;
  bool FWritingOnUpdate = false;
  TField* FField = nullptr;
  TField* FDataField = nullptr;
  String FFieldName;
};

// ---- the bindings -----------------------------------------------------------------------------------------

class TcxDBEditDataBinding : public TcxEditDataBinding {
  RTL_CLASS(TcxDBEditDataBinding, TcxEditDataBinding)
  RTL_PUBLISHED_DECL
public:
  explicit TcxDBEditDataBinding(TcxCustomEdit* AEdit);
  void AfterConstruction() override;
  ~TcxDBEditDataBinding() override;

  // Any DB editor's binding (text, check box, ...) may be copied: field name and data source.
  void Assign(TPersistent* Source) override;
  bool CanModify() override;
  void DefaultValuesChanged() override;
  bool GetModified() override;
  void GetStoredValue(Variant& Value) override;
  void Reset() override;
  void SetDisplayValue(const Variant& Value) override;
  bool PostData() override;
  void SetStoredValue(const Variant& Value) override;
  bool IsInDesignMode() override { return false; }
  TClass GetDefaultValuesProviderClass() const override;
  void UpdateDisplayValue() override;
  void ClearWhenNoData() override;

  virtual void UpdateFromField();
  virtual void FieldPropertiesChanged() { DefaultValuesChanged(); }
  virtual void EditingStateChanged();
  virtual bool UsesLookupKeyField() { return false; }
  virtual void WriteFieldOnUpdate();

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  String DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
  TcxEditFieldDataLink* DataLink() const { return FDataLink; }
  TField* Field() const { return FDataLink->Field(); }

  void BeginRefresh() { ++FRefreshCount; }
  void EndRefresh() {
    if (FRefreshCount > 0) --FRefreshCount;
  }
  bool IsRefreshing() const { return FRefreshCount > 0; }
  bool IsEditing();

private:
  // The value the field gives the editor for the editor's focus state.
  Variant FieldValueForEdit();
  void WriteField(TField* AField, const Variant& AValue);

  TcxEditFieldDataLink* FDataLink = nullptr;
  int32_t FRefreshCount = 0;
};

// The binding of the editors that show text: without data they show nothing.
class TcxDBTextEditDataBinding : public TcxDBEditDataBinding {
  RTL_CLASS(TcxDBTextEditDataBinding, TcxDBEditDataBinding)
public:
  using TcxDBEditDataBinding::TcxDBEditDataBinding;
  void SetDisplayValue(const Variant& Value) override;
  void ClearWhenNoData() override;
};

// The data link of an editor's binding, or nullptr (the answer to CM_GETDATALINK).
TDataLink* DataLinkOfEdit(TcxCustomEdit* AEdit);

// ---- the editors --------------------------------------------------------------------------------------------

class TcxDBTextEdit : public TcxCustomTextEdit {
  RTL_CLASS(TcxDBTextEdit, TcxCustomTextEdit)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomTextEdit::TcxCustomTextEdit;
  void WndProc(TMessage& Message) override;
  TClass GetPropertiesClass() const override { return TcxTextEditProperties::StaticClass(); }
  TClass GetDataBindingClass() const override { return TcxDBTextEditDataBinding::StaticClass(); }
  TcxTextEditProperties* Properties() const { return static_cast<TcxTextEditProperties*>(TcxCustomEdit::Properties()); }
  void SetProperties(TcxTextEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
  TcxDBTextEditDataBinding* DataBinding() const {
    return static_cast<TcxDBTextEditDataBinding*>(TcxCustomEdit::DataBinding());
  }
  void SetDataBinding(TcxDBTextEditDataBinding* Value) { DataBinding()->Assign(Value); }
};

class TcxDBMemo : public TcxCustomMemo {
  RTL_CLASS(TcxDBMemo, TcxCustomMemo)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomMemo::TcxCustomMemo;
  void WndProc(TMessage& Message) override;
  TClass GetPropertiesClass() const override { return TcxMemoProperties::StaticClass(); }
  TClass GetDataBindingClass() const override { return TcxDBTextEditDataBinding::StaticClass(); }
  TcxMemoProperties* Properties() const { return static_cast<TcxMemoProperties*>(TcxCustomEdit::Properties()); }
  void SetProperties(TcxMemoProperties* Value) { TcxCustomEdit::SetProperties(Value); }
  TcxDBTextEditDataBinding* DataBinding() const {
    return static_cast<TcxDBTextEditDataBinding*>(TcxCustomEdit::DataBinding());
  }
  void SetDataBinding(TcxDBTextEditDataBinding* Value) { DataBinding()->Assign(Value); }
};

class TcxDBButtonEdit : public TcxCustomButtonEdit {
  RTL_CLASS(TcxDBButtonEdit, TcxCustomButtonEdit)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomButtonEdit::TcxCustomButtonEdit;
  void WndProc(TMessage& Message) override;
  TClass GetPropertiesClass() const override { return TcxButtonEditProperties::StaticClass(); }
  TClass GetDataBindingClass() const override { return TcxDBTextEditDataBinding::StaticClass(); }
  TcxButtonEditProperties* Properties() const {
    return static_cast<TcxButtonEditProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxButtonEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
  TcxDBTextEditDataBinding* DataBinding() const {
    return static_cast<TcxDBTextEditDataBinding*>(TcxCustomEdit::DataBinding());
  }
  void SetDataBinding(TcxDBTextEditDataBinding* Value) { DataBinding()->Assign(Value); }

protected:
  void ReadState(TReader* Reader) override;

private:
  bool FIsFirstReadDone = false;
};

class TcxDBCheckBox : public TcxCustomCheckBox {
  RTL_CLASS(TcxDBCheckBox, TcxCustomCheckBox)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomCheckBox::TcxCustomCheckBox;
  void WndProc(TMessage& Message) override;
  TClass GetPropertiesClass() const override { return TcxCheckBoxProperties::StaticClass(); }
  TClass GetDataBindingClass() const override { return TcxDBEditDataBinding::StaticClass(); }
  TcxCheckBoxProperties* Properties() const { return static_cast<TcxCheckBoxProperties*>(TcxCustomEdit::Properties()); }
  void SetProperties(TcxCheckBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
  TcxDBEditDataBinding* DataBinding() const { return static_cast<TcxDBEditDataBinding*>(TcxCustomEdit::DataBinding()); }
  void SetDataBinding(TcxDBEditDataBinding* Value) { DataBinding()->Assign(Value); }
};

class TcxDBImageComboBox : public TcxCustomImageComboBox {
  RTL_CLASS(TcxDBImageComboBox, TcxCustomImageComboBox)
  RTL_PUBLISHED_DECL
public:
  using TcxCustomImageComboBox::TcxCustomImageComboBox;
  void WndProc(TMessage& Message) override;
  TClass GetPropertiesClass() const override { return TcxImageComboBoxProperties::StaticClass(); }
  TClass GetDataBindingClass() const override { return TcxDBTextEditDataBinding::StaticClass(); }
  TcxImageComboBoxProperties* Properties() const {
    return static_cast<TcxImageComboBoxProperties*>(TcxCustomEdit::Properties());
  }
  void SetProperties(TcxImageComboBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
  TcxDBTextEditDataBinding* DataBinding() const {
    return static_cast<TcxDBTextEditDataBinding*>(TcxCustomEdit::DataBinding());
  }
  void SetDataBinding(TcxDBTextEditDataBinding* Value) { DataBinding()->Assign(Value); }
};

// Registers the DB editor classes for form streaming.
extern const TUnit cxDBEditUnit;
