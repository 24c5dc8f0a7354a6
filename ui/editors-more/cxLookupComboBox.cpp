/*
 * Implements the lookup core's list operations by forwarding them to a grid that the properties
 * object creates, owns and frees. Columns, list options, list source and the sorting event live in
 * that grid, so the accessors here read and write the grid instead of keeping copies. A change to
 * the grid's options comes back through ListOptionsChanged and is passed on as Changed, which is
 * how the editors learn of it. The grid's data controller is linked once the grid exists and must
 * be unlinked before the grid goes. The unit start registers the properties and the control
 * classes.
 */
#include "ui/editors-more/cxLookupComboBox.h"

#include "db/DB.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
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
  // FinishLookupComboBox names the same two classes; a class added to one list belongs in the
  // other as well.
  RegisterClasses({TcxLookupComboBox::StaticClass(), TcxEditRepositoryLookupComboBoxItem::StaticClass()});
}

void FinishLookupComboBox() {
  UnRegisterClasses({TcxLookupComboBox::StaticClass(), TcxEditRepositoryLookupComboBoxItem::StaticClass()});
}

}  // namespace

RTL_PUBLISHED(TcxLookupComboBox) {
  prop("AutoSize", &TcxLookupComboBox::AutoSize, &TcxLookupComboBox::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxLookupComboBox::BeepOnEnter, &TcxLookupComboBox::SetBeepOnEnter).Default(true);
  prop("EditValue", &TcxLookupComboBox::EditValue, &TcxLookupComboBox::SetEditValue)
      .Stored(&TcxLookupComboBox::IsEditValueStored);
  prop("Properties", &TcxLookupComboBox::Properties, &TcxLookupComboBox::SetProperties);
  prop("Style", &TcxLookupComboBox::Style, &TcxLookupComboBox::SetStyle);
  prop("StyleDisabled", &TcxLookupComboBox::StyleDisabled, &TcxLookupComboBox::SetStyleDisabled);
  prop("StyleFocused", &TcxLookupComboBox::StyleFocused, &TcxLookupComboBox::SetStyleFocused);
  prop("StyleHot", &TcxLookupComboBox::StyleHot, &TcxLookupComboBox::SetStyleHot);
  event("OnEditing", &TcxLookupComboBox::OnEditing, &TcxLookupComboBox::OnEditing);
  prop("DragKind", &TcxLookupComboBox::DragKind, &TcxLookupComboBox::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxLookupComboBox::ImeMode, &TcxLookupComboBox::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxLookupComboBox::ImeName, &TcxLookupComboBox::SetImeName);
}

constinit const TUnit cxLookupComboBoxUnit{"cxLookupComboBox", {&cxComboBoxUnit}, &StartLookupComboBox,
                                           &FinishLookupComboBox};

// ---- TcxLookupComboBoxProperties -----------------------------------------------------------------------------

// The columns come before ListFieldIndex, which a form reads clamped to them; ListFieldNames is a view of the
// columns and is not stored. What a bound lookup field defines is not stored either: it comes from the field
// again, and a form that named it would be refused on reading.
RTL_PUBLISHED(TcxLookupComboBoxProperties) {
  using P = TcxLookupComboBoxProperties;
  // Shared by KeyFieldNames and ListFieldIndex, the two settings here whose storing depends only
  // on whether a lookup field defines them.
  const auto notDefinedByField = [](P& p) { return !p.IsDefinedByField(); };
  prop("Alignment", &P::GetAlignment, &P::SetAlignment).Stored(&P::IsAlignmentStored);
  prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  prop("AutoSelect", &P::AutoSelect, &P::SetAutoSelect).Default(true);
  prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  prop("CharCase", &P::CharCase, &P::SetCharCase).Default(ecNormal);
  prop("ClearKey", &P::ClearKey, &P::SetClearKey).Default(TShortCut(0));
  prop("DropDownAutoSize", &P::DropDownAutoSize, &P::SetDropDownAutoSize).Default(false);
  prop("DropDownHeight", &P::DropDownHeight, &P::SetDropDownHeight).Default(0);
  prop("DropDownListStyle", &P::DropDownListStyle, &P::SetDropDownListStyle).Default(lsEditFixedList);
  prop("DropDownRows", &P::DropDownRows, &P::SetDropDownRows).Default(8);
  prop("DropDownSizeable", &P::DropDownSizeable, &P::SetDropDownSizeable).Default(false);
  prop("DropDownWidth", &P::DropDownWidth, &P::SetDropDownWidth).Default(0);
  prop("GridMode", &P::GridMode, &P::SetGridMode).Default(false);
  prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
  prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  prop("ImeName", &P::ImeName, &P::SetImeName);
  prop("ImmediateDropDown", &P::ImmediateDropDown, &P::SetImmediateDropDown).Default(true);
  prop("ImmediatePost", &P::ImmediatePost, &P::SetImmediatePost).Default(false);
  prop("IncrementalFiltering", &P::IncrementalFiltering, &P::SetIncrementalFiltering).Default(true);
  prop("KeyFieldNames", &P::KeyFieldNames, &P::SetKeyFieldNames).Stored(notDefinedByField);
  prop("ListColumns", &P::ListColumns, &P::SetListColumns);
  prop("ListFieldIndex", &P::ListFieldIndex, &P::SetListFieldIndex).Default(0).Stored(notDefinedByField);
  prop("ListFieldNames", &P::ListFieldNames, &P::SetListFieldNames).Stored(false);
  prop("ListOptions", &P::ListOptions, &P::SetListOptions);
  // Needs no such condition: the getter already gives null while a lookup field defines the
  // properties, so the field's source does not show up here.
  prop("ListSource", &P::ListSource, &P::SetListSource);
  // There is no default value to compare with, so the Stored function alone decides whether the
  // value is written.
  prop("MaxLength", &P::MaxLength, &P::SetMaxLength).NoDefault().Stored(&P::IsMaxLengthStored);
  prop("OEMConvert", &P::OEMConvert, &P::SetOEMConvert).Default(false);
  prop("PopupAlignment", &P::PopupAlignment, &P::SetPopupAlignment).Default(taLeftJustify);
  prop("PostPopupValueOnTab", &P::PostPopupValueOnTab, &P::SetPostPopupValueOnTab).Default(false);
  prop("ReadOnly", &P::GetReadOnly, &P::SetReadOnly).NoDefault().Stored(&P::IsReadOnlyStored);
  prop("Revertable", &P::Revertable, &P::SetRevertable).Default(false);
  prop("UseLeftAlignmentOnEditing", &P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing)
      .NoDefault()
      .Stored(&P::IsUseLeftAlignmentOnEditingStored);
  prop("ValidateOnEnter", &P::ValidateOnEnter, &P::SetValidateOnEnter).Default(true);
  event("OnChange", &P::OnChange, &P::OnChange);
  event("OnCloseUp", &P::OnCloseUp, &P::OnCloseUp);
  event("OnEditValueChanged", &P::OnEditValueChanged, &P::OnEditValueChanged);
  event("OnInitPopup", &P::OnInitPopup, &P::OnInitPopup);
  event("OnNewLookupDisplayText", &P::OnNewLookupDisplayText, &P::OnNewLookupDisplayText);
  event("OnPopup", &P::OnPopup, &P::OnPopup);
  // Goes through a setter, unlike the other events, because the handler is kept in the grid's data
  // controller and not in a field of the properties.
  event("OnSortingChanged", &P::OnSortingChanged, &P::SetOnSortingChanged);
  event("OnValidate", &P::OnValidate, &P::OnValidate);
}


TcxLookupComboBoxProperties::TcxLookupComboBoxProperties(TPersistent* AOwner)
    : TcxCustomDBLookupEditProperties(AOwner) {
  // The grid has no owner and no parent until a drop-down puts it into its popup window.
  FGrid = New<TcxLookupDBGrid>(nullptr);
  // Set before any drop-down can show the grid, since it serves only as the content of a popup.
  FGrid->SetIsPopupControl(true);
  FGrid->Options()->OnChanged = TNotifyEvent(this, &TcxLookupComboBoxProperties::ListOptionsChanged);
  // Comes last because linking needs the list's data controller, and GetListDataController reaches
  // it through FGrid.
  LinkListDataController();
}

TcxLookupComboBoxProperties::~TcxLookupComboBoxProperties() {
  // The order matters: the link is undone while the grid's controller still exists, then the
  // options handler is cleared so that freeing the grid cannot call back into properties that are
  // being destroyed. The grid has no owner, so it has to be freed here.
  UnlinkListDataController();
  FGrid->Options()->OnChanged = TNotifyEvent();
  FGrid->Free();
  FGrid = nullptr;
}

// Any other source class is left to the inherited method. Between BeginUpdate and EndUpdate the
// single setters' notifications are held together, and the guard ends the update even when one of
// them throws.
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
  // SetListSource refuses a value while a lookup field defines the properties, so source and
  // columns are copied here only when no field does.
  if (!IsDefinedByField()) {
    SetListSource(source->ListSource());
    SetListColumns(source->ListColumns());
  }
  SetOnSortingChanged(source->OnSortingChanged());
  inherited::Assign(Source);
  // With a defining field the columns are copied after the inherited assignment instead of before
  // it; SetListColumns then brings the list field in line with the lookup field again.
  if (IsDefinedByField()) SetListColumns(source->ListColumns());
}

TClass TcxLookupComboBoxProperties::GetContainerClass() const { return TcxLookupComboBox::StaticClass(); }

int32_t TcxLookupComboBoxProperties::GetListPreferredWidth() {
  // Each column as the list lays it out (a stored width up to the top of the integer range counts as the
  // largest extent), summed wide.
  int64_t width = 0;
  // Columns of 100, 80 and 64 pixels give 244. The 64-bit sum keeps several columns of the largest
  // extent from overflowing before the total is bounded.
  for (int32_t i = 0; i < FGrid->Columns()->Count(); ++i)
    width += cxBoundedExtent(FGrid->Columns()->Items(i)->Width());
  return cxBoundedTotalExtent(width);
}

void TcxLookupComboBoxProperties::SetListEvents(TNotifyEvent AClick, TNotifyEvent AFocusedRowChanged,
                                                TcxLookupListCloseUpEvent ACloseUp) {
  // Replaces all three handlers at once; empty events detach the previous receiver.
  FGrid->OnClick = AClick;
  FGrid->OnFocusedRowChanged = AFocusedRowChanged;
  FGrid->OnCloseUp = ACloseUp;
}

void TcxLookupComboBoxProperties::SetListStyle(TcxLookAndFeel* ALookAndFeel, TColor AColor, TFont* AFont) {
  // The look and feel is linked as the grid's master, while the font is copied. A null font leaves
  // the grid's own font as it was.
  FGrid->LookAndFeel()->SetMaster(ALookAndFeel);
  FGrid->SetColor(AColor);
  if (AFont) FGrid->Font()->Assign(AFont);
}

// Counterpart of ListShown, which turns the popup mouse lock on. Capture is looked at only when
// the grid has a window, and is given up because a hidden list that kept it would go on taking the
// mouse input meant for other windows.
void TcxLookupComboBoxProperties::ListHidden() {
  if (FGrid->HandleAllocated() && FGrid->MouseCapture()) FGrid->SetMouseCapture(false);
  FGrid->SetPopupMouseMoveLock(false);
}

// Makes the field the first list column. An empty name or one that a column already has, compared
// without regard to case, changes nothing. In an empty list the added column is already first, so
// no reordering is needed.
void TcxLookupComboBoxProperties::AddListFieldColumn(const String& AFieldName) {
  if (AFieldName.empty() || FGrid->Columns()->ColumnByFieldName(AFieldName)) return;
  TcxLookupDBGridColumn* column = FGrid->Columns()->Add();
  column->SetFieldName(AFieldName);
  if (column->Index() != 0) {
    // The data controller's items keep the columns' order: the new column's item moves with it.
    const String names = AFieldName + ";" + ListFieldNames().substr(0, ListFieldNames().rfind(';'));
    // With columns "Name;City" and the new field "Code", ListFieldNames now ends in ";Code";
    // cutting at the last semicolon and putting the name in front gives "Code;Name;City". An index
    // other than 0 guarantees that there is a semicolon to find. SetFieldNames clears and rebuilds
    // the columns, so the column pointer must not be used after this call.
    FGrid->SetFieldNames(names);
  }
}

TField* TcxLookupComboBoxProperties::GetListColumnField(int32_t AIndex) {
  // An index outside the columns, including the -1 that FindListColumnByFieldName returns for an
  // unknown name, gives null, so callers can pass a search result straight in.
  // GetListColumnFieldName answers with an empty string in the same cases.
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
  // The two steps that follow depend on the final set of columns: the list field is matched to the
  // lookup field first, and ListFieldIndex is checked last because the new set may be shorter than
  // the old one.
  FGrid->Columns()->Assign(Value);
  SyncListFieldWithLookupField();
  CheckListFieldIndex();
}

// The values go into the grid's own options object, the one whose OnChanged the constructor
// hooked; the passed object is not kept.
void TcxLookupComboBoxProperties::SetListOptions(TcxLookupGridOptions* Value) { FGrid->Options()->Assign(Value); }

TDataSource* TcxLookupComboBoxProperties::ListSource() {
  return IsDefinedByField() ? nullptr : FGrid->DataSource();
}

TNotifyEvent TcxLookupComboBoxProperties::OnSortingChanged() const {
  return FGrid->DataController()->OnSortingChanged;
}

void TcxLookupComboBoxProperties::SetOnSortingChanged(const TNotifyEvent& Value) {
  FGrid->DataController()->OnSortingChanged = Value;
}

void TcxLookupComboBoxProperties::SetListSource(TDataSource* Value) {
  // Both checks come before the grid is touched, so a refused source leaves the current one in
  // place. Null detaches the list and cannot form a circle, so it skips the second check.
  CheckNotDefinedByField();
  if (Value) CheckCircularLink(Value);
  FGrid->SetDataSource(Value);
  Changed();
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxLookupComboBoxProperties)
RTL_DEFINE_CLASS(TcxCustomLookupComboBox)
RTL_DEFINE_CLASS(TcxLookupComboBox)
