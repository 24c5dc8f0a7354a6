// The field binding of the DB editors, its data link and defaults provider, and the DB editors.

#include "ui/editors-more/cxDBEdit.h"

#include <cstdio>
#include <cstdlib>

#include "rtl/EndOnExit.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/data/cxDB.h"
#include "ui/editors-more/detail/cxFieldChars.h"

namespace {

// The editor's stored edit value, written without the change notifications of its setter (the binding
// shows a field's formatted text beside the raw value).
struct TDBEditValueAccess : TcxCustomEdit {
  // Naming the field through the derived struct is what grants access to it; the result is still a
  // pointer to a TcxCustomEdit member, so UpdateFromField can apply it to the edit it holds
  // without a cast.
  static constexpr Variant TcxCustomEdit::*EditValueMember = &TDBEditValueAccess::FEditValue;
};

// A float rounded to a number of significant digits, as the field shows its bounds.
double RoundToSignificantDigits(double AValue, int32_t ADigits) {
  // A digit count outside 1 to 17 leaves the value as it is; 17 significant digits already
  // identify a double exactly, so a larger count could change nothing.
  if (ADigits <= 0 || ADigits > 17) return AValue;
  char text[64];
  // %g counts significant digits, not decimals: 1234.5678 with 6 digits is written as 1234.57 and
  // read back as that number. Both calls follow the same C locale, so the decimal point written is
  // the one strtod expects.
  std::snprintf(text, sizeof text, "%.*g", static_cast<int>(ADigits), AValue);
  return std::strtod(text, nullptr);
}

// Null is not a string and so is not "empty" here; WriteField then passes it to the field as a
// value.
bool IsEmptyStringValue(const Variant& AValue) { return VarIsStr(AValue) && VarToStr(AValue).empty(); }

}  // namespace

// ---- the defaults provider ----------------------------------------------------------------------------------

void TcxCustomDBEditDefaultValuesProvider::AfterConstruction() {
  inherited::AfterConstruction();
  FFreeNotificator = New<TcxFreeNotificator>(nullptr);
  // The notificator, not the provider, is what gets registered with the field; it passes the
  // removal on to FieldRemoved, so FField does not outlive its field.
  FFreeNotificator->OnComponentRemoved = Event<TComponent*>(this, &TcxCustomDBEditDefaultValuesProvider::FieldRemoved);
}

// The field is borrowed and stays alive; just the notificator belongs to the provider.
TcxCustomDBEditDefaultValuesProvider::~TcxCustomDBEditDefaultValuesProvider() { FreeAndNil(FFreeNotificator); }

void TcxCustomDBEditDefaultValuesProvider::FieldRemoved(TComponent* AComponent) {
  // The notice can concern a component other than the current field, hence the comparison. The
  // field is going away by itself, so there is no notification to cancel.
  if (AComponent == FField) FField = nullptr;
}

void TcxCustomDBEditDefaultValuesProvider::SetField(TField* AField) {
  // Returning early for the same field avoids registering for its notification twice. Otherwise
  // the old field's registration has to be cancelled before FField is overwritten, as the old
  // pointer is lost after that.
  if (AField == FField) return;
  if (FField) CancelFreeNotification(FFreeNotificator, FField);
  FField = AField;
  if (FField) RequestFreeNotification(FFreeNotificator, FField);
}

bool TcxCustomDBEditDefaultValuesProvider::IsDataAvailable() {
  // The gate for nearly all defaults below: a field alone is not enough, its dataset must also be
  // out of dsInactive. The order of the tests lets a null field or dataset simply give false.
  return FField && FField->DataSet() && FField->DataSet()->State() != dsInactive;
}

TAlignment TcxCustomDBEditDefaultValuesProvider::GetDefaultAlignment() {
  return IsDataAvailable() ? FField->Alignment() : inherited::GetDefaultAlignment();
}

uint8_t TcxCustomDBEditDefaultValuesProvider::GetDefaultBlobKind() {
  if (!IsDataAvailable()) return 0;
  // Types outside the five listed, ftBlob among them, give 0, the same answer as no data at all,
  // so a caller cannot tell the two cases apart by this result.
  switch (FField->DataType()) {
    case ftMemo:
    case ftFmtMemo:
      return 3;
    case ftGraphic:
      return 2;
    case ftParadoxOle:
    case ftDBaseOle:
      return 4;
    default:
      return 0;
  }
}

bool TcxCustomDBEditDefaultValuesProvider::GetDefaultCanModify() {
  if (!IsDataAvailable()) return false;
  // A lookup field that cannot be modified itself still counts as modifiable when
  // CanModifyLookupField accepts it. Read-only overrules both. The binding's PostData asks this
  // before it starts an edit.
  return !GetDefaultReadOnly() && (FField->CanModify() || (FField->Lookup() && CanModifyLookupField(FField)));
}

String TcxCustomDBEditDefaultValuesProvider::GetDefaultDisplayFormat() {
  if (!IsDataAvailable()) return inherited::GetDefaultDisplayFormat();
  auto* numeric = dynamic_cast<TNumericField*>(FField);
  // With data present, a field that is not numeric gives the empty format and not the inherited
  // one; HasDisplayFormatWithoutPattern builds on that.
  return numeric ? numeric->DisplayFormat() : String();
}

String TcxCustomDBEditDefaultValuesProvider::GetDefaultEditFormat() {
  if (!IsDataAvailable()) return inherited::GetDefaultEditFormat();
  auto* numeric = dynamic_cast<TNumericField*>(FField);
  return numeric ? numeric->EditFormat() : String();
}

String TcxCustomDBEditDefaultValuesProvider::GetDefaultEditMask() {
  return IsDataAvailable() ? FField->EditMask() : inherited::GetDefaultEditMask();
}

bool TcxCustomDBEditDefaultValuesProvider::GetDefaultIsFloatValue() {
  if (!IsDataAvailable()) return inherited::GetDefaultIsFloatValue();
  const TFieldType type = FField->DataType();
  return type == ftFloat || type == ftCurrency || type == ftBCD;
}

int32_t TcxCustomDBEditDefaultValuesProvider::GetDefaultMaxLength() {
  if (!IsDataAvailable()) return 0;
  const TFieldType type = FField->DataType();
  // Just the two string types take their length from the field. Without data the answer is 0,
  // while other types get the inherited default.
  return type == ftString || type == ftWideString ? FField->Size() : inherited::GetDefaultMaxLength();
}

double TcxCustomDBEditDefaultValuesProvider::GetDefaultMaxValue() {
  if (!IsDataAvailable()) return 0.0;
  if (auto* integer = dynamic_cast<TIntegerField*>(FField)) return integer->MaxValue();
  // The bound is rounded to the field's precision so that binary noise does not show: with 15
  // digits, 0.30000000000000004 becomes 0.3. Fields that are neither integer nor float give 0, as
  // does missing data; GetDefaultMinValue works the same way.
  if (auto* flt = dynamic_cast<TFloatField*>(FField)) return RoundToSignificantDigits(flt->MaxValue(), flt->Precision());
  return 0.0;
}

double TcxCustomDBEditDefaultValuesProvider::GetDefaultMinValue() {
  if (!IsDataAvailable()) return 0.0;
  if (auto* integer = dynamic_cast<TIntegerField*>(FField)) return integer->MinValue();
  if (auto* flt = dynamic_cast<TFloatField*>(FField)) return RoundToSignificantDigits(flt->MinValue(), flt->Precision());
  return 0.0;
}

int32_t TcxCustomDBEditDefaultValuesProvider::GetDefaultPrecision() {
  // There is no check for available data here: a dynamic_cast of a null field gives null and ends
  // at 15, and a field of an inactive dataset still reports its own precision.
  if (auto* flt = dynamic_cast<TFloatField*>(FField)) return flt->Precision();
  if (auto* bcd = dynamic_cast<TBCDField*>(FField)) return bcd->Precision();
  return 15;
}

bool TcxCustomDBEditDefaultValuesProvider::GetDefaultReadOnly() {
  return IsDataAvailable() ? FField->ReadOnly() : inherited::GetDefaultReadOnly();
}

bool TcxCustomDBEditDefaultValuesProvider::GetDefaultRequired() {
  return IsDataAvailable() ? FField->Required() : inherited::GetDefaultRequired();
}

bool TcxCustomDBEditDefaultValuesProvider::IsBlobData() {
  return IsDataAvailable() && dynamic_cast<TBlobField*>(FField) != nullptr;
}

bool TcxCustomDBEditDefaultValuesProvider::IsCurrencyData() {
  if (!IsDataAvailable()) return inherited::IsCurrencyData();
  if (auto* flt = dynamic_cast<TFloatField*>(FField)) return flt->IsCurrency();
  if (auto* bcd = dynamic_cast<TBCDField*>(FField)) return bcd->IsCurrency();
  return inherited::IsCurrencyData();
}

bool TcxCustomDBEditDefaultValuesProvider::HasDisplayFormat(bool AIsCurrencyValueAccepted) {
  if (!IsDataAvailable()) return false;
  // An OnGetText handler decides first, since it can format any kind of field. Being a currency
  // field counts just when the caller accepts that; after that the field's own DisplayFormat
  // decides. A currency float without a DisplayFormat thus gives true for true and false for
  // false.
  if (FField->OnGetText.Assigned()) return true;
  if (auto* flt = dynamic_cast<TFloatField*>(FField); flt && flt->IsCurrency() && AIsCurrencyValueAccepted) return true;
  if (auto* bcd = dynamic_cast<TBCDField*>(FField); bcd && bcd->IsCurrency() && AIsCurrencyValueAccepted) return true;
  if (auto* dt = dynamic_cast<TDateTimeField*>(FField); dt && !dt->DisplayFormat().empty()) return true;
  auto* numeric = dynamic_cast<TNumericField*>(FField);
  return numeric && !numeric->DisplayFormat().empty();
}

bool TcxCustomDBEditDefaultValuesProvider::HasDisplayFormatWithoutPattern() {
  // True when the text is formatted but no numeric pattern describes how: an OnGetText handler on
  // a field with no pattern, or a date field with its own DisplayFormat. Passing false keeps a
  // bare currency flag from counting.
  return HasDisplayFormat(false) && GetDefaultDisplayFormat().empty();
}

bool TcxCustomDBEditDefaultValuesProvider::IsValidChar(char32_t AChar) {
  return IsDataAvailable() ? cx_editors_more_detail::FieldAcceptsChar(FField, AChar) : inherited::IsValidChar(AChar);
}

// ---- the data link ------------------------------------------------------------------------------------------

void TcxEditFieldDataLink::SetFieldName(const String& AName) {
  if (AName == FFieldName) return;
  FFieldName = AName;
  // While the link is inactive the name is just stored; ActiveChanged or LayoutChanged looks it up
  // later.
  UpdateField();
}

void TcxEditFieldDataLink::UpdateField() {
  if (!FBinding) return;
  TField* field = nullptr;
  if (Active() && !FFieldName.empty()) {
    // A failed lookup leaves no field behind.
    FField = nullptr;
    // With FField cleared first, SetField sees a change even when the lookup finds the same field
    // again, so a renewed lookup always passes the defaults, the editing state and the value on to
    // the editor.
    FDataField = nullptr;
    TDataSet* dataSet = DataSet();
    field = dataSet->FindField(FFieldName);
    if (!field)
      DatabaseErrorFmt("Field '%s' not found", {FFieldName}, FControl ? FControl : static_cast<TComponent*>(dataSet));
  }
  // A null field here means that the link is inactive or the name is empty, and it unbinds the
  // editor.
  SetField(field);
}

void TcxEditFieldDataLink::SetField(TField* AField) {
  if (AField == FField) return;
  // FField is the field shown and edited; FDataField is the one whose changes RecordChanged reacts
  // to. They differ for a lookup field whose binding uses the key field: its value follows the
  // key, so the key is watched.
  FField = AField;
  FDataField = AField;
  if (AField && AField->Lookup() && FBinding->UsesLookupKeyField())
    FDataField = AField->DataSet() ? AField->DataSet()->FindField(AField->KeyFields()) : nullptr;
  // FField must be set before this call, because the binding reads the field back from the link
  // and hands it to the defaults provider. The editing state and the value follow, so they already
  // meet the new field's defaults.
  FBinding->DefaultValuesChanged();
  UpdateEditing();
  // Null stands for the whole record and passes the field test in RecordChanged, which forces the
  // editor to show the new field.
  RecordChanged(nullptr);
}

bool TcxEditFieldDataLink::CanModify() const {
  return !ReadOnly() && FField && (FField->CanModify() || (FField->Lookup() && CanModifyLookupField(FField)));
}

bool TcxEditFieldDataLink::Edit() {
  // The answer is FEditing, which UpdateEditing keeps up to date, and not the outcome of the base
  // call. When the field cannot be modified, no edit is requested from the dataset.
  if (CanModify()) TDataLink::Edit();
  return FEditing;
}

void TcxEditFieldDataLink::ClearModified() {
  if (!FBinding) return;
  // The flag survives while the binding refreshes. PostData and SetStoredValue start an edit
  // inside such a bracket, and the state change that follows would otherwise wipe out the mark of
  // a pending change.
  if (!FBinding->IsRefreshing()) FModified = false;
}

void TcxEditFieldDataLink::UpdateEditing() {
  if (!FBinding) return;
  // A dataset in edit mode is not enough: with a field that cannot be modified, the link counts as
  // not editing. Just a transition goes further, and FEditing is stored before the binding is
  // told, so that the binding reads the new state.
  const bool editing = TDataLink::Editing() && CanModify();
  if (editing == FEditing) return;
  FEditing = editing;
  ClearModified();
  FBinding->EditingStateChanged();
}

void TcxEditFieldDataLink::ActiveChanged() {
  if (!FBinding) return;
  // The editor shows the field once the refresh is over, also after a failed lookup (then it shows what is
  // left, nothing); the lookup's error is the one to report, not a second one from showing it.
  EndOnExit show([&] { FBinding->UpdateFromField(); });
  // SetField, called through UpdateField, asks for the value to be shown, but UpdateFromField
  // returns at once during a refresh. The editor is therefore filled once, at the end, instead of
  // halfway through the change.
  FBinding->BeginRefresh();
  // Locals are destroyed in reverse order, so this guard ends the refresh before the one declared
  // above it shows the field. With the two declarations swapped, UpdateFromField would still find
  // the refresh running and do nothing.
  ScopeExit end([&] {
    FBinding->EndRefresh();
    FModified = false;
  });
  UpdateField();
  FBinding->FieldPropertiesChanged();
}

void TcxEditFieldDataLink::EditingChanged() { UpdateEditing(); }

void TcxEditFieldDataLink::LayoutChanged() {
  TDataLink::LayoutChanged();
  // A layout change can replace the field objects, so the field is looked up again by name.
  UpdateField();
}

void TcxEditFieldDataLink::RecordChanged(TField* AField) {
  if (!FBinding) return;
  // Null means that the whole record may have changed. A named field matters just when it is the
  // watched one; changes to other fields of the record leave the editor alone.
  if (AField && AField != FDataField) return;
  FBinding->UpdateFromField();
  // The editor now shows the field's own value, so nothing is left to write. During a refresh
  // neither this call nor the one before it has an effect.
  ClearModified();
}

void TcxEditFieldDataLink::UpdateData() {
  if (!FBinding) return;
  // Without a pending change the field is not written, so a record can be saved without each bound
  // editor writing its value back.
  if (!FModified) return;
  if (FField) {
    // The flag tells SetStoredValue not to post, since the write already serves an update that the
    // dataset asked for. The guard resets it on an exception too; ClearModified is then skipped,
    // so the change stays pending for the next attempt.
    FWritingOnUpdate = true;
    ScopeExit done([this] { FWritingOnUpdate = false; });
    FBinding->WriteFieldOnUpdate();
  }
  ClearModified();
}

void TcxEditFieldDataLink::FocusControl(TField** AField) {
  // AField points to the requester's variable. Setting that variable to null marks the request as
  // taken; a link for another field, or one whose control cannot take the focus, leaves it
  // untouched for others.
  if (!AField || !*AField || *AField != FField) return;
  auto* control = dynamic_cast<TWinControl*>(FControl);
  if (!control || !control->CanFocus()) return;
  *AField = nullptr;
  control->SetFocus();
}

void TcxEditFieldDataLink::DataEvent(TDataEvent event, intptr_t info) {
  // The base class handles the event first, which can already call the handlers above; what
  // follows is extra work for deDataSetChange alone.
  TDataLink::DataEvent(event, info);
  if (event != deDataSetChange || !FBinding) return;
  FBinding->BeginRefresh();
  ScopeExit endRefresh([this] { FBinding->EndRefresh(); });
  FBinding->FieldPropertiesChanged();
  // The guard is there for an exception from FieldPropertiesChanged. On the normal path it must be
  // dismissed before the explicit call, or the same refresh would be ended twice.
  endRefresh.Dismiss();
  FBinding->EndRefresh();
  FModified = false;
}

// ---- the bindings -----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxDBEditDataBinding) {
  prop("DataSource", &TcxDBEditDataBinding::DataSource, &TcxDBEditDataBinding::SetDataSource);
  prop("DataField", &TcxDBEditDataBinding::DataField, &TcxDBEditDataBinding::SetDataField);
}

TcxDBEditDataBinding::TcxDBEditDataBinding(TcxCustomEdit* AEdit) : TcxEditDataBinding(AEdit) {}

// Error messages and focus requests name the control the user sees: the inner edit where there is one.
void TcxDBEditDataBinding::AfterConstruction() {
  inherited::AfterConstruction();
  TComponent* control = Edit();
  if (Edit()->InnerEdit() && Edit()->InnerEdit()->GetControl()) control = Edit()->InnerEdit()->GetControl();
  // The link exists from here on; the methods below use FDataLink without a null test, so they
  // must not be called earlier.
  FDataLink = New<TcxEditFieldDataLink>(this, control);
}

TcxDBEditDataBinding::~TcxDBEditDataBinding() {
  // The link is detached from the binding before it is freed. The null test covers a binding
  // destroyed before AfterConstruction created the link.
  if (FDataLink) FDataLink->Detach();
  FreeAndNil(FDataLink);
}

void TcxDBEditDataBinding::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxDBEditDataBinding*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The name goes first: on a binding that has no source yet it is merely stored, and setting the
  // source then looks up the right name. The other way round, the previous name would be looked up
  // in the new dataset.
  SetDataField(source->DataField());
  SetDataSource(source->DataSource());
  UpdateFromField();
}

void TcxDBEditDataBinding::SetDataSource(TDataSource* Value) {
  if (Value == FDataLink->DataSource()) return;
  FDataLink->SetDataSource(Value);
}

bool TcxDBEditDataBinding::CanModify() {
  TDataSource* source = DataSource();
  // This looks just at the source: it is already in an edit mode or may enter one by itself.
  // Whether the field accepts changes is answered by the defaults provider.
  return source && (source->AutoEdit() || dsEditModes.Contains(source->State()));
}

void TcxDBEditDataBinding::DefaultValuesChanged() {
  // The cast relies on GetDefaultValuesProviderClass, so an override must return a descendant of
  // TcxCustomDBEditDefaultValuesProvider. The provider gets the field before the inherited call,
  // which may already ask it for defaults.
  static_cast<TcxCustomDBEditDefaultValuesProvider*>(DefaultValuesProviderObject())->SetField(FDataLink->Field());
  inherited::DefaultValuesChanged();
}

bool TcxDBEditDataBinding::IsEditing() { return IsDataAvailable() && FDataLink->Editing(); }

bool TcxDBEditDataBinding::GetModified() { return IsEditing() && FDataLink->Modified(); }

TClass TcxDBEditDataBinding::GetDefaultValuesProviderClass() const {
  return TcxCustomDBEditDefaultValuesProvider::StaticClass();
}

Variant TcxDBEditDataBinding::FieldValueForEdit() {
  if (!IsDataAvailable()) return Null();
  TField* field = Field();
  const bool focused = Edit()->IsEditFocused();
  const int32_t source = Edit()->GetActiveProperties()->GetEditValueSource(focused);
  // The value source is chosen by the editor's properties: 1 is the field's text, 2 its key
  // values, and others its plain value. A null field gives Null except for source 1, where the
  // field may still supply a text.
  if (field->IsNull() && source != 1) return Null();
  switch (source) {
    case 1:
      // A focused editor on a modifiable field gets the text meant for editing; otherwise the
      // display text is used, or a blob field's content as a string.
      if (focused && FDataLink->CanModify()) return Variant(field->Text());
      if (dynamic_cast<TBlobField*>(field)) return Variant(field->AsString());
      return Variant(field->DisplayText());
    case 2:
      // With several key names separated by semicolons the result is an array with one element for
      // each key, the shape that SetStoredValue takes back.
      if (!field->KeyFields().empty()) return field->DataSet()->FieldValues(field->KeyFields());
      return field->Value();
    default:
      return field->Value();
  }
}

void TcxDBEditDataBinding::GetStoredValue(Variant& Value) { Value = FieldValueForEdit(); }

void TcxDBEditDataBinding::Reset() {
  if (!IsDataAvailable()) return;
  FDataLink->Reset();
  Edit()->SelectAll();
}

void TcxDBEditDataBinding::SetDisplayValue(const Variant& Value) {
  // Without data the passed value is ignored and the editor is blank.
  SetInnerDisplayValue(IsDataAvailable() ? Value : Variant(String()));
}

bool TcxDBEditDataBinding::PostData() {
  IcxEditDefaultValuesProvider* provider = GetDefaultValuesProvider();
  if (provider && !provider->GetDefaultCanModify()) return false;
  // The refresh bracket protects what the user has just entered: starting the edit makes the
  // dataset report changes, and without the bracket UpdateFromField would put the old field value
  // back into the editor.
  BeginRefresh();
  ScopeExit endRefresh([this] { EndRefresh(); });
  FDataLink->Edit();
  const bool editing = FDataLink->Editing();
  // This just marks the change as pending and writes nothing; the value reaches the field later,
  // when the dataset calls UpdateData on the link.
  if (editing) FDataLink->SetModified(true);
  return editing;
}

// One field written: the empty text is no value for a field that does not hold text.
void TcxDBEditDataBinding::WriteField(TField* AField, const Variant& AValue) {
  const TFieldType type = Field()->DataType();
  // An emptied number or date editor thus sets its field to null instead of making the field
  // convert an empty text. String fields keep the empty text as a value.
  if (IsEmptyStringValue(AValue) && type != ftString && type != ftWideString)
    AField->Clear();
  else
    AField->SetValue(AValue);
}

// With ImmediatePost the value does not wait in the edited record: the dataset is posted at once (the
// check box and the protocol combo of a form post each change as it is made). A failed post leaves the
// dataset editing and the error goes to whoever changed the value.
void TcxDBEditDataBinding::SetStoredValue(const Variant& Value) {
  if (!IsDataAvailable()) return;
  {
    // Writing the field reports a record change, which would reload the editor in the middle of
    // the write; the bracket holds that off. The block ends before the posting below, so that what
    // the post reports does reach the editor.
    BeginRefresh();
    ScopeExit endRefresh([this] { EndRefresh(); });
    FDataLink->Edit();
    // If the dataset did not enter edit mode, the value is dropped without an error.
    if (!FDataLink->Editing()) return;
    TField* field = Field();
    TDataSet* dataSet = field->DataSet();
    const int32_t source = Edit()->GetActiveProperties()->GetEditValueSource(true);
    if (source == 1) {
      // The field itself turns the text into its value, the counterpart of reading Text() or
      // DisplayText() in FieldValueForEdit.
      field->SetText(VarToStr(Value));
    } else if (source == 2 && !field->KeyFields().empty()) {
      const String keys = field->KeyFields();
      if (Pos(";", keys) == 0) {
        WriteField(dataSet->FieldByName(keys), Value);
      } else {
        std::vector<String> names;
        String rest = keys;
        // Splits the key names with positions that count from 1. For "A; B" the first pass finds
        // the semicolon at 2, stores "A" and leaves " B"; the second finds none, stores the
        // trimmed "B" and ends the loop. A trailing semicolon adds no empty name.
        while (!rest.empty()) {
          const int32_t at = Pos(";", rest);
          names.push_back(Trim(at ? Copy(rest, 1, at - 1) : rest));
          rest = at ? Copy(rest, at + 1, Length(rest)) : String();
        }
        // Name i takes element i of Value, so Value has to be an array counted from 0 with an
        // element for each key name. Writing them one at a time lets WriteField apply its rule for
        // empty text to each.
        for (size_t i = 0; i < names.size(); ++i)
          WriteField(dataSet->FieldByName(names[i]), VarArrayGet(Value, std::vector<int32_t>{static_cast<int32_t>(i)}));
        dataSet->SetFieldValues(keys, Value);
      }
    } else {
      WriteField(field, Value);
    }
  }
  // The field is asked for again and tested for null, because writing can run field and dataset
  // handlers that change the binding.
  TDataSet* dataSet = Field() ? Field()->DataSet() : nullptr;
  if (Edit()->GetActiveProperties()->ImmediatePost() && dataSet && dsEditModes.Contains(dataSet->State()) &&
      !FDataLink->WritingOnUpdate()) {
    // The mark is cleared before posting: the dataset asks its links for pending data while it
    // posts, and UpdateData would otherwise validate and write the same value again.
    FDataLink->SetModified(false);
    dataSet->Post();
  }
}

void TcxDBEditDataBinding::UpdateDisplayValue() {
  // The click lock is held while the value is put in place and is released on an exception as
  // well.
  Edit()->LockClick(true);
  ScopeExit unlock([this] { Edit()->LockClick(false); });
  if (IsDataAvailable())
    FDataLink->Reset();
  else
    inherited::UpdateDisplayValue();
}

void TcxDBEditDataBinding::ClearWhenNoData() {
  if (!IsDataAvailable()) Edit()->SetEditValue(Null());
}

void TcxDBEditDataBinding::UpdateFromField() {
  // Whoever started the refresh is responsible for showing the field once it is over, as
  // ActiveChanged does.
  if (IsRefreshing()) return;
  TcxCustomEdit* edit = Edit();
  if (edit->IsDesigning() && !IsDataAvailable()) {
    ClearWhenNoData();
    return;
  }
  // While the user is in the editor, or when its properties do not use the field's format, the
  // value takes the normal path through the setter.
  if (edit->IsEditFocused() || !edit->GetActiveProperties()->UsesDataDisplayFormat()) {
    edit->SetEditValue(StoredValue());
    return;
  }
  TField* field = Field();
  // Otherwise the value and the text part ways. For a field holding 1234.5 that displays as
  // 1,234.50, the edit value is set to the number 1234.5, and the inner editor then gets the
  // formatted text, provided that the value source is the text.
  edit->*TDBEditValueAccess::EditValueMember = IsDataAvailable() && !field->IsNull() ? field->Value() : Null();
  edit->LockClick(true);
  ScopeExit unlock([edit] { edit->LockClick(false); });
  SetInnerDisplayValue(StoredValue());
}

void TcxDBEditDataBinding::EditingStateChanged() { Edit()->DataEditingStateChanged(); }

void TcxDBEditDataBinding::WriteFieldOnUpdate() {
  // An entry that fails validation is not written. This runs from UpdateData with WritingOnUpdate
  // set, so SetStoredValue leaves the posting to the dataset.
  if (IsDataAvailable() && Edit()->DoValidateEdit(true)) SetStoredValue(Edit()->EditValue());
}

void TcxDBTextEditDataBinding::SetDisplayValue(const Variant& Value) {
  if (IsDataAvailable())
    SetInnerDisplayValue(Value);
  else if (Edit()->IsDesigning())
    SetInnerDisplayValue(Variant(Edit()->Name()));
  else
    SetInnerDisplayValue(Variant(String()));
}

void TcxDBTextEditDataBinding::ClearWhenNoData() {
  if (IsDataAvailable()) return;
  Edit()->LockClick(true);
  ScopeExit unlock([this] { Edit()->LockClick(false); });
  // The empty text is just a filler; without data SetDisplayValue picks the control's name or a
  // blank itself. Unlike the base version, this leaves the edit value alone.
  SetDisplayValue(Variant(String()));
}

TDataLink* DataLinkOfEdit(TcxCustomEdit* AEdit) {
  auto* binding = AEdit ? dynamic_cast<TcxDBEditDataBinding*>(AEdit->DataBinding()) : nullptr;
  // Null when there is no edit or its binding is not a DB one; the message handler below then
  // answers 0.
  return binding ? binding->DataLink() : nullptr;
}

// ---- the editors --------------------------------------------------------------------------------------------

// Data-aware actions find an editor's data link by asking it.
#define CX_DB_EDIT_WNDPROC(Class)                                            \
  void Class::WndProc(TMessage& Message) {                                   \
    if (Message.Msg == CM_GETDATALINK) {                                     \
      Message.Result = reinterpret_cast<LRESULT>(DataLinkOfEdit(this));      \
      return;                                                                \
    }                                                                        \
    inherited::WndProc(Message);                                             \
  }

// Each generated WndProc answers the message itself and passes everything else on. The link
// pointer fits into the result because LRESULT has the size of a pointer. A DB editor without its
// line here would not be found by those actions.
CX_DB_EDIT_WNDPROC(TcxDBTextEdit)
CX_DB_EDIT_WNDPROC(TcxDBMemo)
CX_DB_EDIT_WNDPROC(TcxDBButtonEdit)
CX_DB_EDIT_WNDPROC(TcxDBCheckBox)
CX_DB_EDIT_WNDPROC(TcxDBImageComboBox)
#undef CX_DB_EDIT_WNDPROC

RTL_PUBLISHED(TcxDBTextEdit) {
  // Default names the value that is left out when a form is stored, so it has to match what a new
  // editor starts with; otherwise a form would read back differently.
  prop("AutoSize", &TcxDBTextEdit::AutoSize, &TcxDBTextEdit::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxDBTextEdit::BeepOnEnter, &TcxDBTextEdit::SetBeepOnEnter).Default(true);
  prop("DataBinding", &TcxDBTextEdit::DataBinding, &TcxDBTextEdit::SetDataBinding);
  prop("Properties", &TcxDBTextEdit::Properties, &TcxDBTextEdit::SetProperties);
  prop("Style", &TcxDBTextEdit::Style, &TcxDBTextEdit::SetStyle);
  prop("StyleDisabled", &TcxDBTextEdit::StyleDisabled, &TcxDBTextEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxDBTextEdit::StyleFocused, &TcxDBTextEdit::SetStyleFocused);
  prop("StyleHot", &TcxDBTextEdit::StyleHot, &TcxDBTextEdit::SetStyleHot);
  event("OnEditing", &TcxDBTextEdit::OnEditing, &TcxDBTextEdit::OnEditing);
  event("OnMouseEnter", &TcxDBTextEdit::OnMouseEnterControl, &TcxDBTextEdit::OnMouseEnterControl);
  event("OnMouseLeave", &TcxDBTextEdit::OnMouseLeaveControl, &TcxDBTextEdit::OnMouseLeaveControl);
  prop("DragKind", &TcxDBTextEdit::DragKind, &TcxDBTextEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxDBTextEdit::ImeMode, &TcxDBTextEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxDBTextEdit::ImeName, &TcxDBTextEdit::SetImeName);
  event("OnEndDock", &TcxDBTextEdit::OnEndDock, &TcxDBTextEdit::OnEndDock);
  event("OnStartDock", &TcxDBTextEdit::OnStartDock, &TcxDBTextEdit::OnStartDock);
}

RTL_PUBLISHED(TcxDBMemo) {
  prop("DataBinding", &TcxDBMemo::DataBinding, &TcxDBMemo::SetDataBinding);
  prop("Properties", &TcxDBMemo::Properties, &TcxDBMemo::SetProperties);
  prop("Style", &TcxDBMemo::Style, &TcxDBMemo::SetStyle);
  prop("StyleDisabled", &TcxDBMemo::StyleDisabled, &TcxDBMemo::SetStyleDisabled);
  prop("StyleFocused", &TcxDBMemo::StyleFocused, &TcxDBMemo::SetStyleFocused);
  prop("StyleHot", &TcxDBMemo::StyleHot, &TcxDBMemo::SetStyleHot);
  event("OnEditing", &TcxDBMemo::OnEditing, &TcxDBMemo::OnEditing);
  event("OnMouseEnter", &TcxDBMemo::OnMouseEnterControl, &TcxDBMemo::OnMouseEnterControl);
  event("OnMouseLeave", &TcxDBMemo::OnMouseLeaveControl, &TcxDBMemo::OnMouseLeaveControl);
  prop("DragKind", &TcxDBMemo::DragKind, &TcxDBMemo::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxDBMemo::ImeMode, &TcxDBMemo::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxDBMemo::ImeName, &TcxDBMemo::SetImeName);
  event("OnEndDock", &TcxDBMemo::OnEndDock, &TcxDBMemo::OnEndDock);
  event("OnStartDock", &TcxDBMemo::OnStartDock, &TcxDBMemo::OnStartDock);
}

RTL_PUBLISHED(TcxDBButtonEdit) {
  prop("AutoSize", &TcxDBButtonEdit::AutoSize, &TcxDBButtonEdit::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxDBButtonEdit::BeepOnEnter, &TcxDBButtonEdit::SetBeepOnEnter).Default(true);
  prop("DataBinding", &TcxDBButtonEdit::DataBinding, &TcxDBButtonEdit::SetDataBinding);
  prop("Properties", &TcxDBButtonEdit::Properties, &TcxDBButtonEdit::SetProperties);
  prop("Style", &TcxDBButtonEdit::Style, &TcxDBButtonEdit::SetStyle);
  prop("StyleDisabled", &TcxDBButtonEdit::StyleDisabled, &TcxDBButtonEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxDBButtonEdit::StyleFocused, &TcxDBButtonEdit::SetStyleFocused);
  prop("StyleHot", &TcxDBButtonEdit::StyleHot, &TcxDBButtonEdit::SetStyleHot);
  event("OnEditing", &TcxDBButtonEdit::OnEditing, &TcxDBButtonEdit::OnEditing);
  event("OnMouseEnter", &TcxDBButtonEdit::OnMouseEnterControl, &TcxDBButtonEdit::OnMouseEnterControl);
  event("OnMouseLeave", &TcxDBButtonEdit::OnMouseLeaveControl, &TcxDBButtonEdit::OnMouseLeaveControl);
  prop("DragKind", &TcxDBButtonEdit::DragKind, &TcxDBButtonEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxDBButtonEdit::ImeMode, &TcxDBButtonEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxDBButtonEdit::ImeName, &TcxDBButtonEdit::SetImeName);
  event("OnEndDock", &TcxDBButtonEdit::OnEndDock, &TcxDBButtonEdit::OnEndDock);
  event("OnStartDock", &TcxDBButtonEdit::OnStartDock, &TcxDBButtonEdit::OnStartDock);
}

// A new editor has one ellipsis button; one read from a form has exactly the stored buttons.
void TcxDBButtonEdit::ReadState(TReader* Reader) {
  // Clearing must come before the inherited call, which reads the stored buttons. It is done once,
  // because an inherited form reads its state once for each level, and clearing again would drop
  // the buttons read from the ancestor.
  if (!FIsFirstReadDone) {
    Properties()->Buttons()->Clear();
    GetActiveProperties()->Buttons()->Clear();
    FIsFirstReadDone = true;
  }
  inherited::ReadState(Reader);
}

RTL_PUBLISHED(TcxDBCheckBox) {
  prop("AutoSize", &TcxDBCheckBox::AutoSize, &TcxDBCheckBox::SetAutoSize).Default(true);
  prop("Caption", &TcxDBCheckBox::Caption, &TcxDBCheckBox::SetCaption);
  prop("DataBinding", &TcxDBCheckBox::DataBinding, &TcxDBCheckBox::SetDataBinding);
  prop("Properties", &TcxDBCheckBox::Properties, &TcxDBCheckBox::SetProperties);
  prop("Style", &TcxDBCheckBox::Style, &TcxDBCheckBox::SetStyle);
  prop("StyleDisabled", &TcxDBCheckBox::StyleDisabled, &TcxDBCheckBox::SetStyleDisabled);
  prop("StyleFocused", &TcxDBCheckBox::StyleFocused, &TcxDBCheckBox::SetStyleFocused);
  prop("StyleHot", &TcxDBCheckBox::StyleHot, &TcxDBCheckBox::SetStyleHot);
  event("OnClick", &TcxDBCheckBox::OnClick, &TcxDBCheckBox::OnClick);
  event("OnEditing", &TcxDBCheckBox::OnEditing, &TcxDBCheckBox::OnEditing);
  event("OnMouseEnter", &TcxDBCheckBox::OnMouseEnterControl, &TcxDBCheckBox::OnMouseEnterControl);
  event("OnMouseLeave", &TcxDBCheckBox::OnMouseLeaveControl, &TcxDBCheckBox::OnMouseLeaveControl);
  prop("DragKind", &TcxDBCheckBox::DragKind, &TcxDBCheckBox::SetDragKind).Default(dkDrag);
  prop("ParentBackground", &TcxDBCheckBox::ParentBackground, &TcxDBCheckBox::SetParentBackground).Default(true);
  event("OnEndDock", &TcxDBCheckBox::OnEndDock, &TcxDBCheckBox::OnEndDock);
  event("OnStartDock", &TcxDBCheckBox::OnStartDock, &TcxDBCheckBox::OnStartDock);
}

RTL_PUBLISHED(TcxDBImageComboBox) {
  using E = TcxDBImageComboBox;
  prop("AutoSize", &E::AutoSize, &E::SetAutoSize).Default(true);
  prop("BeepOnEnter", &E::BeepOnEnter, &E::SetBeepOnEnter).Default(true);
  prop("DataBinding", &E::DataBinding, &E::SetDataBinding);
  prop("Properties", &E::Properties, &E::SetProperties);
  prop("Style", &E::Style, &E::SetStyle);
  prop("StyleDisabled", &E::StyleDisabled, &E::SetStyleDisabled);
  prop("StyleFocused", &E::StyleFocused, &E::SetStyleFocused);
  prop("StyleHot", &E::StyleHot, &E::SetStyleHot);
  event("OnEditing", &E::OnEditing, &E::OnEditing);
  prop("DragKind", &E::DragKind, &E::SetDragKind).Default(dkDrag);
  prop("ImeMode", &E::ImeMode, &E::SetImeMode).Default(imDontCare);
  prop("ImeName", &E::ImeName, &E::SetImeName);
}

// ---- registration -------------------------------------------------------------------------------------------

namespace {
void StartDBEdit() {
  // Registered classes can be created by name when a form is read. A new editor belongs both here
  // and in FinishDBEdit, so that what is registered is also taken back.
  RegisterClasses({TcxDBTextEdit::StaticClass(), TcxDBMemo::StaticClass(), TcxDBButtonEdit::StaticClass(),
                   TcxDBCheckBox::StaticClass(), TcxDBImageComboBox::StaticClass()});
}
void FinishDBEdit() {
  UnRegisterClasses({TcxDBTextEdit::StaticClass(), TcxDBMemo::StaticClass(), TcxDBButtonEdit::StaticClass(),
                     TcxDBCheckBox::StaticClass(), TcxDBImageComboBox::StaticClass()});
}
}  // namespace

// constinit has the record filled in at compile time, so other units can refer to it whatever the
// order in which the source files are initialized.
constinit const TUnit cxDBEditUnit{"cxDBEdit",
                                   {&cxButtonEditUnit, &cxMemoUnit, &cxCheckBoxUnit, &cxImageComboBoxUnit},
                                   &StartDBEdit,
                                   &FinishDBEdit};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomDBEditDefaultValuesProvider)
RTL_DEFINE_CLASS(TcxEditFieldDataLink)
RTL_DEFINE_CLASS(TcxDBEditDataBinding)
RTL_DEFINE_CLASS(TcxDBTextEditDataBinding)
RTL_DEFINE_CLASS(TcxDBTextEdit)
RTL_DEFINE_CLASS(TcxDBMemo)
RTL_DEFINE_CLASS(TcxDBButtonEdit)
RTL_DEFINE_CLASS(TcxDBCheckBox)
RTL_DEFINE_CLASS(TcxDBImageComboBox)
