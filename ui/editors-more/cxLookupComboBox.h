#pragma once
// The lookup combo box: the dataset lookup editor whose drop-down is a lookup DB grid showing the records
// of ListSource; its value is the key of the chosen record and its text the record's list field. Its
// properties implement the lookup core's list operations on that grid.

#include <cstdint>

#include "rtl/Units.h"
#include "ui/editors-more/cxDBLookupEdit.h"
#include "ui/editors-more/cxLookupDBGrid.h"

class TDataSource;

class TcxLookupComboBoxProperties : public TcxCustomDBLookupEditProperties {
  RTL_CLASS(TcxLookupComboBoxProperties, TcxCustomDBLookupEditProperties)
  RTL_PUBLISHED_DECL
public:
  explicit TcxLookupComboBoxProperties(TPersistent* AOwner);
  ~TcxLookupComboBoxProperties() override;
  void Assign(TPersistent* Source) override;

  TClass GetContainerClass() const override;
  // ---- the list operations, on the grid ----
  int32_t GetListColumnCount() override { return FGrid->Columns()->Count(); }
  TWinControl* GetListControl() override { return FGrid; }
  TcxCustomDataController* GetListDataController() override { return FGrid->DataController(); }
  TcxDBDataController* GetListDBDataController() override { return FGrid ? FGrid->DBDataController() : nullptr; }
  // The sum of the column widths.
  int32_t GetListPreferredWidth() override;
  int32_t FitListHeightToRows(int32_t AHeight) override { return FGrid->FitHeightToRows(AHeight); }
  int32_t GetListHeightForRows(int32_t ARowCount) override { return FGrid->GetHeightForRows(ARowCount); }
  bool IsListRowAtPoint(POINT P) override { return FGrid->HitTest(P).Kind == lghtRow; }
  void SetListEvents(TNotifyEvent AClick, TNotifyEvent AFocusedRowChanged, TcxLookupListCloseUpEvent ACloseUp) override;
  void SetListStyle(TcxLookAndFeel* ALookAndFeel, TColor AColor, TFont* AFont) override;
  void ListShown() override { FGrid->SetPopupMouseMoveLock(true); }
  void ListHidden() override;
  void MakeListFocusedRowVisible() override { FGrid->MakeFocusedRowVisible(); }
  void BeginListColumnsUpdate() override { FGrid->BeginUpdate(); }
  void EndListColumnsUpdate() override { FGrid->EndUpdate(); }
  void AddListFieldColumn(const String& AFieldName) override;
  void SetListColumnFieldNames(const String& ANames) override { FGrid->SetFieldNames(ANames); }
  TField* GetListColumnField(int32_t AIndex) override;
  String GetListColumnFieldName(int32_t AIndex) override;
  int32_t FindListColumnByFieldName(const String& AFieldName) override;
  // Fires Changed.
  virtual void ListOptionsChanged(TObject* Sender);

  TcxLookupDBGrid* Grid() const { return FGrid; }
  TcxLookupDBGridColumns* ListColumns() const { return FGrid->Columns(); }
  void SetListColumns(TcxLookupDBGridColumns* Value);
  TcxLookupGridOptions* ListOptions() const { return FGrid->Options(); }
  void SetListOptions(TcxLookupGridOptions* Value);
  // Nil while the properties are defined by a lookup field.
  TDataSource* ListSource();
  void SetListSource(TDataSource* Value);
  // The grid data controller's sorting-changed event.
  TNotifyEvent OnSortingChanged() const;
  void SetOnSortingChanged(const TNotifyEvent& Value);

private:
  TcxLookupDBGrid* FGrid = nullptr;
};

class TcxCustomLookupComboBox : public TcxCustomDBLookupEdit {
  RTL_CLASS(TcxCustomLookupComboBox, TcxCustomDBLookupEdit)
public:
  using TcxCustomDBLookupEdit::TcxCustomDBLookupEdit;
  TClass GetPropertiesClass() const override { return TcxLookupComboBoxProperties::StaticClass(); }
  TcxLookupComboBoxProperties* Properties() const {
    return static_cast<TcxLookupComboBoxProperties*>(TcxCustomEdit::Properties());
  }
  TcxLookupComboBoxProperties* ActiveProperties() {
    return static_cast<TcxLookupComboBoxProperties*>(GetActiveProperties());
  }
};

class TcxLookupComboBox : public TcxCustomLookupComboBox {
  RTL_CLASS(TcxLookupComboBox, TcxCustomLookupComboBox)
  RTL_PUBLISHED_DECL
public:
  using VirtualCtorArg = TComponent*;
  using TcxCustomLookupComboBox::TcxCustomLookupComboBox;
  void SetProperties(TcxLookupComboBoxProperties* Value) { TcxCustomEdit::SetProperties(Value); }
};

// Registers the lookup combo box with the registry of editor kinds and its class for form streaming.
extern const TUnit cxLookupComboBoxUnit;
