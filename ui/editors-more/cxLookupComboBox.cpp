#include "ui/editors-more/cxLookupComboBox.h"

#include "db/DB.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/data/cxDBData.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors/cxEdit.h"

namespace {

constexpr const char* cxSEditRepositoryLookupComboBoxItem = "LookupComboBox|Represents a lookup combo box control";

void StartLookupComboBox() {
  GetRegisteredEditProperties()->Register(TcxLookupComboBoxProperties::StaticClass(),
                                          cxSEditRepositoryLookupComboBoxItem);
  RegisterClasses({TcxLookupComboBox::StaticClass(), TcxEditRepositoryLookupComboBoxItem::StaticClass()});
}

void FinishLookupComboBox() {
  UnRegisterClasses({TcxLookupComboBox::StaticClass(), TcxEditRepositoryLookupComboBoxItem::StaticClass()});
}

}  // namespace

constinit const TUnit cxLookupComboBoxUnit{"cxLookupComboBox", {&cxComboBoxUnit}, &StartLookupComboBox,
                                           &FinishLookupComboBox};

// ---- TcxLookupComboBoxProperties -----------------------------------------------------------------------------

TcxLookupComboBoxProperties::TcxLookupComboBoxProperties(TPersistent* AOwner)
    : TcxCustomDBLookupEditProperties(AOwner) {
  // The grid has no owner and no parent until a drop-down puts it into its popup window.
  FGrid = New<TcxLookupDBGrid>(nullptr);
  FGrid->SetIsPopupControl(true);
  FGrid->Options()->OnChanged = TNotifyEvent(this, &TcxLookupComboBoxProperties::ListOptionsChanged);
  LinkListDataController();
}

TcxLookupComboBoxProperties::~TcxLookupComboBoxProperties() {
  UnlinkListDataController();
  FGrid->Options()->OnChanged = TNotifyEvent();
  FGrid->Free();
  FGrid = nullptr;
}

void TcxLookupComboBoxProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxLookupComboBoxProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  ScopeExit guard([&] { EndUpdate(); });
  SetGridMode(source->GridMode());
  SetListOptions(source->ListOptions());
  if (!IsDefinedByField()) {
    SetListSource(source->ListSource());
    SetListColumns(source->ListColumns());
  }
  FGrid->DataController()->OnSortingChanged = source->FGrid->DataController()->OnSortingChanged;
  inherited::Assign(Source);
  if (IsDefinedByField()) SetListColumns(source->ListColumns());
}

TClass TcxLookupComboBoxProperties::GetContainerClass() const { return TcxLookupComboBox::StaticClass(); }

int32_t TcxLookupComboBoxProperties::GetListPreferredWidth() {
  // Each column as the list lays it out (a stored width up to the top of the integer range counts as the
  // largest extent), summed wide.
  int64_t width = 0;
  for (int32_t i = 0; i < FGrid->Columns()->Count(); ++i)
    width += cxBoundedExtent(FGrid->Columns()->Items(i)->Width());
  return cxBoundedTotalExtent(width);
}

void TcxLookupComboBoxProperties::SetListEvents(TNotifyEvent AClick, TNotifyEvent AFocusedRowChanged,
                                                TcxLookupListCloseUpEvent ACloseUp) {
  FGrid->OnClick = AClick;
  FGrid->OnFocusedRowChanged = AFocusedRowChanged;
  FGrid->OnCloseUp = ACloseUp;
}

void TcxLookupComboBoxProperties::SetListStyle(TcxLookAndFeel* ALookAndFeel, TColor AColor, TFont* AFont) {
  FGrid->LookAndFeel()->SetMaster(ALookAndFeel);
  FGrid->SetColor(AColor);
  if (AFont) FGrid->Font()->Assign(AFont);
}

void TcxLookupComboBoxProperties::ListHidden() {
  if (FGrid->HandleAllocated() && FGrid->MouseCapture()) FGrid->SetMouseCapture(false);
  FGrid->SetPopupMouseMoveLock(false);
}

void TcxLookupComboBoxProperties::AddListFieldColumn(const String& AFieldName) {
  if (AFieldName.empty() || FGrid->Columns()->ColumnByFieldName(AFieldName)) return;
  TcxLookupDBGridColumn* column = FGrid->Columns()->Add();
  column->SetFieldName(AFieldName);
  if (column->Index() != 0) {
    // The data controller's items keep the columns' order: the new column's item moves with it.
    const String names = AFieldName + ";" + ListFieldNames().substr(0, ListFieldNames().rfind(';'));
    FGrid->SetFieldNames(names);
  }
}

TField* TcxLookupComboBoxProperties::GetListColumnField(int32_t AIndex) {
  return AIndex >= 0 && AIndex < FGrid->Columns()->Count() ? FGrid->Columns()->Items(AIndex)->Field() : nullptr;
}

String TcxLookupComboBoxProperties::GetListColumnFieldName(int32_t AIndex) {
  return AIndex >= 0 && AIndex < FGrid->Columns()->Count() ? FGrid->Columns()->Items(AIndex)->FieldName() : String();
}

int32_t TcxLookupComboBoxProperties::FindListColumnByFieldName(const String& AFieldName) {
  TcxLookupDBGridColumn* column = FGrid->Columns()->ColumnByFieldName(AFieldName);
  return column ? column->Index() : -1;
}

void TcxLookupComboBoxProperties::ListOptionsChanged(TObject*) { Changed(); }

void TcxLookupComboBoxProperties::SetListColumns(TcxLookupDBGridColumns* Value) {
  FGrid->Columns()->Assign(Value);
  SyncListFieldWithLookupField();
  CheckListFieldIndex();
}

void TcxLookupComboBoxProperties::SetListOptions(TcxLookupGridOptions* Value) { FGrid->Options()->Assign(Value); }

TDataSource* TcxLookupComboBoxProperties::ListSource() {
  return IsDefinedByField() ? nullptr : FGrid->DataSource();
}

void TcxLookupComboBoxProperties::SetListSource(TDataSource* Value) {
  CheckNotDefinedByField();
  if (Value) CheckCircularLink(Value);
  FGrid->SetDataSource(Value);
  Changed();
}
