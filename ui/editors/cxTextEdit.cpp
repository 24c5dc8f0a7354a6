// The text editor's settings and the view that measures and paints its text.

#include <algorithm>
#include <utility>

#include "rtl/DateTime.h"
#include "rtl/EndOnExit.h"
#include "rtl/FMTBcd.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/FormatSettings.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxVariants.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxTextEdit.h"

namespace {

// The text of a String value, read where it is stored.
const String& VariantString(const Variant& AValue) { return *static_cast<const String*>(AValue.RawData().p); }

// The text of a value that is dropped next: a String value hands its text over instead of copying it.
String TakeVariantText(Variant& AValue) {
  // The move leaves the variant's own string in an unspecified state, so this suits a local that
  // goes out of scope right after, as in GetDisplayTextFor and EditValueToDisplayText. Any other
  // type is converted by VarToStr into a new text.
  if (AValue.VType() == varString) return std::move(*static_cast<String*>(AValue.RawData().p));
  return VarToStr(AValue);
}

// The height of a layout rectangle that holds exactly ALines rows of the canvas's font with AFlags: a layout
// breaks no rows past its rectangle, so a row count limited this way reads no more of a long text.
int32_t LimitedLayoutHeight(TcxCanvas* ACanvas, uint32_t AFlags, int32_t ALines) {
  TcxEditTextParams params;
  GetEditTextParamsOnCanvas(ACanvas->Canvas(), AFlags, params);
  // The product is taken in 64 bits because a large line limit times the row step could overflow
  // 32 bits. It is then cut to cxEditUnlimitedWidth, which fits the result type. A row step below
  // 1 counts as 1, so the height cannot collapse to zero for a positive line count.
  return static_cast<int32_t>(std::min<int64_t>(int64_t(std::max(params.RowStep, 1)) * ALines, cxEditUnlimitedWidth));
}

// Both messages are kept as plain literals and go through TranslateString at the moment they are
// needed, so the wording follows the translation in force then.
const char* const cxSEditValueOutOfBounds = "Значение выходит за допустимые границы";
const char* const cxSEditNumericValueConvertError = "Не могу преобразовать в число";

// The unit's state: the lookup data every text editor offers unless its properties name other.
struct TTextEditState {
  TcxTextEditLookupDataClass LookupDataClass;
};
// The state exists between StartTextEdit and FinishTextEdit. Code that may run outside that span
// has to use Get() and test the result, as GetDefaultTextEditLookupDataClass does.
TUnitState<TTextEditState> TextEditState;

// The state is created before the two registrations, so whatever they trigger can already ask for
// the lookup data class. FinishTextEdit goes the other way: it unregisters the class first and
// frees the state last.
void StartTextEdit() {
  TextEditState.Create();
  GetRegisteredEditProperties()->Register(TcxTextEditProperties::StaticClass(), cxSEditRepositoryTextItem);
  RegisterClasses({TcxTextEdit::StaticClass()});
}

void FinishTextEdit() {
  UnRegisterClasses({TcxTextEdit::StaticClass()});
  TextEditState.Free();
}

}  // namespace

// Being constinit, the unit record is filled in at compile time and does not depend on the order
// in which other sources run their static initialisers. The start and finish functions do their
// work only when they are called through it.
constinit const TUnit cxTextEditUnit{"cxTextEdit", {&cxEditUnit, &cxFormatsUnit}, &StartTextEdit, &FinishTextEdit};

// None after the unit's finish (properties freed later still ask).
TcxTextEditLookupDataClass GetDefaultTextEditLookupDataClass() {
  TTextEditState* st = TextEditState.Get();
  return st ? st->LookupDataClass : TcxTextEditLookupDataClass{};
}
// Unlike the getter above, this goes straight through the state, so it must be called after the
// unit's start and before its finish.
void SetDefaultTextEditLookupDataClass(TcxTextEditLookupDataClass AClass) { TextEditState->LookupDataClass = AClass; }

// ---- thousand separators -----------------------------------------------------------------------------------

namespace {

bool TextEditIsDigit(char32_t C) { return C >= U'0' && C <= U'9'; }

}  // namespace

// The counterpart of InsertThousandSeparators: it drops the separator wherever it occurs in the
// text, not just between digits.
String RemoveThousandSeparators(const String& AText) {
  const String& separator = FormatSettings().ThousandSeparator;
  // With no separator configured there is nothing to search for, and the text goes back unchanged.
  if (separator.empty()) return AText;
  return StringReplace(AText, separator, "", {rfReplaceAll});
}

// Separators go between digits only, so that a sign never gets one after it.
String InsertThousandSeparators(const String& AText) {
  const TFormatSettings& fs = FormatSettings();
  // The work is done on code points because the separator may take several bytes in UTF-8, such as
  // a no-break space. Indexes then count characters, and none is split.
  std::u32string separator = Utf8ToCodePoints(fs.ThousandSeparator);
  std::u32string text = Utf8ToCodePoints(AText);
  size_t first = 0;
  while (first < text.size() && text[first] == U' ') ++first;
  size_t last = text.size();
  while (last > first && text[last - 1] == U' ') --last;
  std::u32string leading = text.substr(0, first), trailing = text.substr(last);
  std::u32string body = text.substr(first, last - first);
  std::u32string exponent;
  // The exponent is set aside so that its digits are not grouped and its letter does not disturb
  // the count: 12345e1000 becomes 12,345e1000 with a comma as separator.
  size_t e = body.find_first_of(U"Ee");
  if (e != std::u32string::npos) {
    exponent = body.substr(e);
    body.resize(e);
  }
  // Separators already present are removed first, which makes the call repeatable: 1,234567 is
  // reduced to 1234567 and comes out as 1,234,567, and a text that is already grouped correctly
  // stays as it was.
  if (!separator.empty()) {
    std::u32string plain;
    for (size_t i = 0; i < body.size();) {
      if (body.compare(i, separator.size(), separator) == 0) {
        i += separator.size();
        continue;
      }
      plain += body[i++];
    }
    body = plain;
  }
  // The cast through unsigned char keeps a separator above 127 from turning into a huge code point
  // where char is signed. Without a decimal separator the whole body counts as the integer part.
  size_t decimal = body.find(static_cast<char32_t>(static_cast<unsigned char>(fs.DecimalSeparator)));
  size_t integerEnd = decimal == std::u32string::npos ? body.size() : decimal;
  std::u32string result;
  int32_t digitsToRight = 0;
  // The scan runs from right to left and counts the digits already passed. For -123456 the count
  // is 3 on reaching the 3, so a separator goes in before the 4. At the minus sign the count is 6,
  // but the sign is no digit, so the result is -123,456 and not -,123,456.
  for (size_t i = integerEnd; i > 0; --i) {
    char32_t c = body[i - 1];
    if (TextEditIsDigit(c) && digitsToRight > 0 && digitsToRight % 3 == 0 && i < integerEnd && TextEditIsDigit(body[i]))
      result.insert(0, separator);
    result.insert(result.begin(), c);
    // Any character that is not a digit starts the count anew, so each run of digits is grouped by
    // itself.
    digitsToRight = TextEditIsDigit(c) ? digitsToRight + 1 : 0;
  }
  result += body.substr(integerEnd);
  return Utf8FromCodePoints(leading + result + exponent + trailing);
}

// ---- TcxTextEditPropertiesValues ----------------------------------------------------------------------------

RTL_PUBLISHED(TcxTextEditPropertiesValues) {
  prop("DisplayFormat", &TcxTextEditPropertiesValues::DisplayFormat, &TcxTextEditPropertiesValues::SetDisplayFormat)
      .NoDefault()
      .Stored(&TcxTextEditPropertiesValues::IsDisplayFormatStored);
  prop("EditFormat", &TcxTextEditPropertiesValues::EditFormat, &TcxTextEditPropertiesValues::SetEditFormat)
      .NoDefault()
      .Stored(&TcxTextEditPropertiesValues::IsEditFormatStored);
  prop("MaxLength", &TcxTextEditPropertiesValues::MaxLength, &TcxTextEditPropertiesValues::SetMaxLength)
      .NoDefault();
  prop("MaxValue", &TcxTextEditPropertiesValues::MaxValue, &TcxTextEditPropertiesValues::SetMaxValue)
      .NoDefault()
      .Stored(&TcxTextEditPropertiesValues::IsMaxValueStored);
  prop("MinValue", &TcxTextEditPropertiesValues::MinValue, &TcxTextEditPropertiesValues::SetMinValue)
      .NoDefault()
      .Stored(&TcxTextEditPropertiesValues::IsMinValueStored);
}

// This copies just the flags that say which settings were given explicitly, not the settings
// themselves; TcxCustomTextEditProperties::Assign carries those over. The update bracket holds the
// single notifications of the setters together.
void TcxTextEditPropertiesValues::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxTextEditPropertiesValues*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  SetDisplayFormat(source->FDisplayFormat);
  SetEditFormat(source->FEditFormat);
  SetMaxLength(source->FMaxLength);
  SetMaxValue(source->FMaxValue);
  SetMinValue(source->FMinValue);
}

// Clearing a flag leaves the stored value in the properties untouched, but the getters stop
// reading it and go back to the provider's default.
void TcxTextEditPropertiesValues::RestoreDefaults() {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::RestoreDefaults();
  SetDisplayFormat(false);
  SetEditFormat(false);
  SetMaxLength(false);
  SetMaxValue(false);
  SetMinValue(false);
}

void TcxTextEditPropertiesValues::SetDisplayFormat(bool Value) {
  if (FDisplayFormat == Value) return;
  FDisplayFormat = Value;
  Changed();
}

void TcxTextEditPropertiesValues::SetEditFormat(bool Value) {
  if (FEditFormat == Value) return;
  FEditFormat = Value;
  Changed();
}

void TcxTextEditPropertiesValues::SetMaxLength(bool Value) {
  if (FMaxLength == Value) return;
  FMaxLength = Value;
  // A changed length flag is reported through TextSettingChanged, the same route SetMaxLength
  // takes, while the other flags call Changed. If the owner is not a text editor's properties
  // object, nothing is reported here.
  if (auto* properties = dynamic_cast<TcxCustomTextEditProperties*>(Properties())) properties->TextSettingChanged();
}

void TcxTextEditPropertiesValues::SetMaxValue(bool Value) {
  if (FMaxValue == Value) return;
  FMaxValue = Value;
  Changed();
}

void TcxTextEditPropertiesValues::SetMinValue(bool Value) {
  if (FMinValue == Value) return;
  FMinValue = Value;
  Changed();
}

// A set flag has to be written to the form only when the format is empty. A format with text sets
// the flag again through SetDisplayFormat when it is read back, whereas an explicitly empty one
// would otherwise look the same as one never given.
bool TcxTextEditPropertiesValues::IsDisplayFormatStored() const {
  auto* properties = dynamic_cast<TcxCustomTextEditProperties*>(
      const_cast<TcxTextEditPropertiesValues*>(this)->GetOwner());
  return FDisplayFormat && properties && properties->DisplayFormat().empty() &&
         IsPropertyPublished("DisplayFormat");
}

bool TcxTextEditPropertiesValues::IsEditFormatStored() const {
  auto* properties = dynamic_cast<TcxCustomTextEditProperties*>(
      const_cast<TcxTextEditPropertiesValues*>(this)->GetOwner());
  return FEditFormat && properties && properties->EditFormat().empty() && IsPropertyPublished("EditFormat");
}

// The same rule as for the formats, with 0 in place of the empty text: a maximum explicitly set to
// 0 can be told from a missing one by its flag alone. IsMinValueStored does the same for the
// minimum.
bool TcxTextEditPropertiesValues::IsMaxValueStored() const {
  auto* properties = dynamic_cast<TcxCustomTextEditProperties*>(
      const_cast<TcxTextEditPropertiesValues*>(this)->GetOwner());
  return FMaxValue && properties && properties->MaxValue() == 0 && IsPropertyPublished("MaxValue");
}

bool TcxTextEditPropertiesValues::IsMinValueStored() const {
  auto* properties = dynamic_cast<TcxCustomTextEditProperties*>(
      const_cast<TcxTextEditPropertiesValues*>(this)->GetOwner());
  return FMinValue && properties && properties->MinValue() == 0 && IsPropertyPublished("MinValue");
}

// ---- TcxCustomTextEditProperties ----------------------------------------------------------------------------

RTL_PUBLISHED(TcxTextEditProperties) {
  prop("AssignedValues", &TcxTextEditProperties::AssignedValues, &TcxTextEditProperties::SetAssignedValues);
  prop("CharCase", &TcxTextEditProperties::CharCase, &TcxTextEditProperties::SetCharCase).Default(ecNormal);
  prop("EchoMode", &TcxTextEditProperties::EchoMode, &TcxTextEditProperties::SetEchoMode).Default(eemNormal);
  prop("HideSelection", &TcxTextEditProperties::HideSelection, &TcxTextEditProperties::SetHideSelection)
      .Default(true);
  prop("ImeMode", &TcxTextEditProperties::ImeMode, &TcxTextEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxTextEditProperties::ImeName, &TcxTextEditProperties::SetImeName);
  prop("LookupItems", &TcxTextEditProperties::LookupItems, &TcxTextEditProperties::SetLookupItems);
  prop("LookupItemsSorted", &TcxTextEditProperties::LookupItemsSorted, &TcxTextEditProperties::SetLookupItemsSorted)
      .Default(false);
  // A getter that may answer with the provider's length has no fixed default to compare with, so
  // storing is decided by a method instead.
  prop("MaxLength", &TcxTextEditProperties::MaxLength, &TcxTextEditProperties::SetMaxLength)
      .NoDefault()
      .Stored(&TcxTextEditProperties::IsMaxLengthStored);
  prop("OEMConvert", &TcxTextEditProperties::OEMConvert, &TcxTextEditProperties::SetOEMConvert).Default(false);
  prop("PasswordChar", &TcxTextEditProperties::PasswordChar, &TcxTextEditProperties::SetPasswordChar)
      .Default(char(0));
  event("OnNewLookupDisplayText", &TcxTextEditProperties::OnNewLookupDisplayText,
        &TcxTextEditProperties::OnNewLookupDisplayText);
}

TcxCustomTextEditProperties::TcxCustomTextEditProperties(TPersistent* AOwner) : TcxCustomEditProperties(AOwner) {}

// The lookup list is created here and not in the constructor, so members that use FLookupItems,
// such as FindLookupText and Assign, need construction to have been completed. FListening records
// that the format listener was added and has to be taken off again.
void TcxCustomTextEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  FLookupItems = New<TStringList>();
  FLookupItems->SetOnChange(TNotifyEvent(this, &TcxCustomTextEditProperties::LookupItemsChanged));
  GetFormatController()->AddListener(this);
  FListening = true;
}

// The object stops listening before its destruction starts, so no format change reaches it half
// torn down. Clearing FListening keeps the destructor from removing the listener a second time.
void TcxCustomTextEditProperties::BeforeDestruction() {
  if (FListening) RemoveFormatChangeListener(this);
  FListening = false;
  inherited::BeforeDestruction();
}

TcxCustomTextEditProperties::~TcxCustomTextEditProperties() {
  // This takes effect for an object that is destroyed without BeforeDestruction having run.
  if (FListening) RemoveFormatChangeListener(this);
  // The handler is detached before the list is freed, so a change reported while the list empties
  // itself cannot call back into an object that is being destroyed.
  if (FLookupItems) FLookupItems->SetOnChange(TNotifyEvent());
  FreeAndNil(FLookupItems);
}

void TcxCustomTextEditProperties::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // Forms written by older versions carry the display-format flag under this name; nothing writes it.
  Filer->DefineProperty("IsDisplayFormatAssigned",
                        TReaderProc(this, &TcxCustomTextEditProperties::ReadIsDisplayFormatAssigned), TWriterProc(),
                        false);
}

void TcxCustomTextEditProperties::ReadIsDisplayFormatAssigned(TReader* Reader) {
  // A stored false is read, to move the reader past it, but changes nothing. It does not clear a
  // flag set by another property.
  if (Reader->ReadBoolean()) AssignedValues()->SetDisplayFormat(true);
}

// A source of another kind is left to the inherited method. For a matching one, the settings go
// through their setters inside one update, so listeners hear of the finished state and not of
// every step.
void TcxCustomTextEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomTextEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(true); });
  inherited::Assign(Source);
  SetCharCase(source->CharCase());
  SetEchoMode(source->EchoMode());
  SetFixedListSelection(source->FixedListSelection());
  SetHideCursor(source->HideCursor());
  SetHideSelection(source->HideSelection());
  SetImmediateUpdateText(source->ImmediateUpdateText());
  FExactMatch = source->FExactMatch;
  FValidChars = source->FValidChars;
  // Sorting is off while the lines are copied, so they go in as the source holds them. The
  // source's own setting follows once the list is complete.
  SetLookupItemsSorted(false);
  FLookupItems->Assign(source->LookupItems());
  SetLookupItemsSorted(source->LookupItemsSorted());
  TcxTextEditPropertiesValues* values = AssignedValues();
  TcxTextEditPropertiesValues* sourceValues = source->AssignedValues();
  // The flag is cleared first and the value copied only if the source had it assigned. Copying
  // without that test would take the default that the source gets from its provider and fix it
  // here as an explicit setting. The same pattern serves the four values that follow.
  values->SetDisplayFormat(false);
  if (sourceValues->DisplayFormat()) SetDisplayFormat(source->DisplayFormat());
  values->SetEditFormat(false);
  if (sourceValues->EditFormat()) SetEditFormat(source->EditFormat());
  values->SetMaxLength(false);
  if (sourceValues->MaxLength()) SetMaxLength(source->MaxLength());
  values->SetMaxValue(false);
  if (sourceValues->MaxValue()) SetMaxValue(source->MaxValue());
  values->SetMinValue(false);
  if (sourceValues->MinValue()) SetMinValue(source->MinValue());
  SetOEMConvert(source->OEMConvert());
  SetImeMode(source->ImeMode());
  SetImeName(source->ImeName());
  SetPasswordChar(source->PasswordChar());
  SetUseDisplayFormatWhenEditing(source->UseDisplayFormatWhenEditing());
  OnNewLookupDisplayText = source->OnNewLookupDisplayText;
}

// ---- the kind's answers ----

TcxCustomEditViewDataClass TcxCustomTextEditProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxCustomTextEditViewData>();
}

TClass TcxCustomTextEditProperties::GetViewInfoClass() const { return TcxCustomTextEditViewInfo::StaticClass(); }

uint32_t TcxCustomTextEditProperties::GetSupportedOperations() {
  // The two masks differ by 16 alone, which is added when there is at least one button. Both
  // contain the bit 2 that CalculateTextFlags tests before it considers breaking a single-line
  // text into rows.
  return Buttons()->Count() > 0 ? 190u : 174u;
}

bool TcxCustomTextEditProperties::CanResetEditValue() const {
  // The editing style is asked rather than FHideCursor, so the answer stays in step with
  // GetEditingStyle. The cast is needed because that method is not const.
  return const_cast<TcxCustomTextEditProperties*>(this)->GetEditingStyle() != esNoEdit;
}

void TcxCustomTextEditProperties::RestoreDefaultAlignment(TObject* Sender) {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(true); });
  inherited::RestoreDefaultAlignment(Sender);
}

void TcxCustomTextEditProperties::SetAlignment(TcxEditAlignment* Value) {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(true); });
  inherited::SetAlignment(Value);
}

void TcxCustomTextEditProperties::DisplayFormatChanged() {
  FDisplayFormatChanging = true;
  // The mark is true just while Changed runs, so code called from there can tell a display format
  // change from others. The scope guard also resets it when a listener throws; otherwise every
  // later change would look like a format change.
  ScopeExit restore([&] { FDisplayFormatChanging = false; });
  Changed();
}

String TcxCustomTextEditProperties::GetOutOfBoundsErrorText() { return TranslateString(cxSEditValueOutOfBounds); }

// Both sides are converted to upper case and compared whole, so case does not matter but a mere
// beginning does not match. The list is walked from the start, and the cost grows with its length.
bool TcxCustomTextEditProperties::FindLookupText(const String& AText) {
  String upper = AnsiUpperCase(AText);
  for (int32_t i = 0; i < FLookupItems->Count(); ++i)
    if (AnsiUpperCase(FLookupItems->Strings(i)) == upper) return true;
  return false;
}

int32_t TcxCustomTextEditProperties::GetDefaultMaxLength() {
  return DefaultValuesProvider() ? DefaultValuesProvider()->GetDefaultMaxLength() : 0;
}

TcxEditEditingStyle TcxCustomTextEditProperties::GetEditingStyle() { return FHideCursor ? esNoEdit : esEdit; }

TcxTextEditLookupDataClass TcxCustomTextEditProperties::GetLookupDataClass() { return GetDefaultTextEditLookupDataClass(); }

// A default lookup class counts too, so the answer can change when
// SetDefaultTextEditLookupDataClass is called, and it turns false after the unit's finish if no
// other class is given.
bool TcxCustomTextEditProperties::UsesLookupData() { return static_cast<bool>(GetLookupDataClass()); }

void TcxCustomTextEditProperties::LookupItemsChanged(TObject*) { Changed(); }

// Both ways of changing the maximum length, the value and its assigned flag, end here, which gives
// one place to react to such a change.
void TcxCustomTextEditProperties::TextSettingChanged() { Changed(); }

// The case of typed text follows the platform's Unicode mapping, so that Cyrillic letters change case as
// Latin ones do (the native edit does the same with what the user types).
void TcxCustomTextEditProperties::ApplyEchoModeAndCharCase(String& AText) {
  // The mask has one character per code point, not per byte: a Cyrillic word of 6 letters takes 12
  // bytes in UTF-8 and shows 6 marks. A password character of 0 means an asterisk. The letter case
  // is skipped, since no letter of the text is left.
  if (FEchoMode == eemPassword) {
    char32_t c = FPasswordChar ? static_cast<char32_t>(static_cast<unsigned char>(FPasswordChar)) : U'*';
    String masked;
    int32_t count = Utf8Length(AText);
    for (int32_t i = 0; i < count; ++i) Utf8Append(masked, c);
    AText = masked;
    return;
  }
  if (FCharCase == ecUpperCase)
    AText = Utf8UpperCase(AText);
  else if (FCharCase == ecLowerCase)
    AText = Utf8LowerCase(AText);
}

// A false answer means the text is not in the lookup list, and AValue is then left as it was. On
// success AValue holds a String in the configured case, whatever type it had before.
bool TcxCustomTextEditProperties::NormalizeEditValue(Variant& AValue, bool) {
  // A String value is checked where it is and kept unless its case changes: a long text is not copied.
  const bool isString = AValue.VType() == varString;
  String converted;
  if (!isString) converted = VarToStr(AValue);
  // For a String value this refers to the text inside AValue itself. The assignments below are
  // sound because the converted text is complete before AValue is overwritten; text must not be
  // read after them.
  const String& text = isString ? VariantString(AValue) : converted;
  if (!IsTextInLookup(text)) return false;
  if (FCharCase == ecUpperCase)
    AValue = Variant(Utf8UpperCase(text));
  else if (FCharCase == ecLowerCase)
    AValue = Variant(Utf8LowerCase(text));
  else if (!isString)
    AValue = Variant(std::move(converted));
  return true;
}

bool TcxCustomTextEditProperties::IsTextInLookup(const String& AText) {
  // An empty text is accepted in any style, so a list editor can be cleared even when its list has
  // no empty line.
  if (AText.empty()) return true;
  const TcxEditEditingStyle style = GetEditingStyle();
  // The conditions run from cheap to costly: the list is searched only for the two list styles and
  // only if lookup data is used. Every other editor accepts any text.
  return !((style == esEditList || style == esFixedList) && UsesLookupData() && !FindLookupText(AText));
}

// True means that the value's text already arrives formatted from the data side, and the callers
// then use it without applying a format of their own. Both the focused and the unfocused source
// must be 1, and a provider must be present.
bool TcxCustomTextEditProperties::IsDataFormatted(bool AEditFocused) {
  uint8_t options = GetDisplayFormatOptions();
  if (!(options & cxEditDisplayFormatApplies) || GetEditValueSource(true) != 1 || GetEditValueSource(false) != 1)
    return false;
  IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
  if (!provider) return false;
  // With the focus in the editor, the data's format counts only if the options allow it while
  // editing.
  if (AEditFocused && !(options & cxEditDisplayFormatWhileEditing)) return false;
  return provider->HasDisplayFormat(!(options & cxEditDisplayFormatWhileEditing));
}

// The text is made in two steps: the value becomes text, either as the data delivers it or through
// ConvertToDisplayValue, and then the echo mode and letter case are applied. A value that fails
// the lookup test is still shown, as plain text and without a number format.
String TcxCustomTextEditProperties::GetDisplayTextFor(const Variant& AEditValue, bool AEditFocused) {
  String text;
  if (IsDataFormatted(AEditFocused)) {
    text = VarToStr(AEditValue);
  } else {
    Variant display;
    if (IsEditValueValidAsIs(AEditValue, AEditFocused))
      ConvertToDisplayValue(AEditValue, display, AEditFocused);
    else if (VarType(AEditValue) == varDate)
      display = Variant(DateTimeToStr(VarToDateTime(AEditValue)));
    else
      display = Variant(VarToStr(AEditValue));
    text = TakeVariantText(display);
  }
  ApplyEchoModeAndCharCase(text);
  return text;
}

WideString TcxCustomTextEditProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
  return Utf8ToUtf16(GetDisplayTextFor(AEditValue, false));
}

// What NormalizeEditValue answers for the value, on its text where it is.
bool TcxCustomTextEditProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool) {
  if (VarIsNull(AEditValue) || !VarIsStr(AEditValue)) return true;
  if (AEditValue.VType() == varString) return IsTextInLookup(VariantString(AEditValue));
  return IsTextInLookup(VarToStr(AEditValue));
}

void TcxCustomTextEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                        bool AEditFocused) {
  // An editor without value bounds treats its value as text, and no number format is applied.
  if (!SupportsValueBounds()) {
    ADisplayValue = Variant(VarToStr(AEditValue));
    return;
  }
  // Null, unassigned and empty text all show as an empty text. This comes before the type check
  // below, which would otherwise reject null and unassigned values with an error.
  if (VarIsNull(AEditValue) || VarIsEmpty(AEditValue) || (VarIsStr(AEditValue) && VarToStr(AEditValue).empty())) {
    ADisplayValue = Variant(String());
    return;
  }
  if (!VarIsNumeric(AEditValue) && !VarIsStr(AEditValue) && !VarIsFMTBcd(AEditValue))
    throw EConvertError(TranslateString(cxSEditNumericValueConvertError));
  String text;
  if (AEditFocused) {
    bool isCurrency = false, fromData = false;
    String format;
    ResolveEditFormat(isCurrency, fromData, format, nullptr);
    int32_t precision = DefaultValuesProvider() ? DefaultValuesProvider()->GetDefaultPrecision() : 15;
    TBcd bcd;
    // While editing, the choices are tried in order: currency with the currency's decimals, then
    // the edit format, then the plain number. A currency text that cannot be read as a number
    // falls through to the next choice. BCD is used so that decimal digits do not pass through a
    // binary double.
    if (isCurrency && TryStrToBcd(VarToStr(AEditValue), bcd)) {
      text = BcdToStrF(bcd, ffFixed, precision, FormatSettings().CurrencyDecimals);
    } else if (!format.empty()) {
      text = FormatFloat(format, VarAsType(AEditValue, varDouble).AsDouble());
    } else {
      text = TryStrToBcd(VarToStr(AEditValue), bcd) ? BcdToStrF(bcd, ffGeneral, precision, 0) : VarToStr(AEditValue);
      // Separators are added to the plain number alone; a text made by an edit format already has
      // the grouping which that format asks for.
      if (IsThousandSeparatorUsed()) text = InsertThousandSeparators(text);
    }
  } else {
    String format = DisplayFormat();
    // Without the focus the display format decides. The value is converted to double for it, while
    // an empty format shows the value's own text with all its digits.
    text = format.empty() ? VarToStr(AEditValue) : FormatFloat(format, VarAsType(AEditValue, varDouble).AsDouble());
  }
  ADisplayValue = Variant(text);
}

bool TcxCustomTextEditProperties::AreEditValuesEqual(const Variant& AEditValue1, const Variant& AEditValue2) {
  // Values are compared by what the user sees without the focus. In an editor that formats numbers
  // with 0.00, the values 1.001 and 1.002 both show as 1.00 and count as equal.
  return AnsiCompareStr(GetDisplayTextFor(AEditValue1, false), GetDisplayTextFor(AEditValue2, false)) == 0;
}

// ---- effective values ----

String TcxCustomTextEditProperties::DisplayFormat() {
  if (AssignedValues()->DisplayFormat()) return FDisplayFormat;
  if (IcxEditDefaultValuesProvider* provider = DefaultValuesProvider()) {
    String format = provider->GetDefaultDisplayFormat();
    if (!format.empty()) return format;
  }
  return GetDefaultDisplayFormat();
}

void TcxCustomTextEditProperties::SetDisplayFormat(const String& Value) {
  // The flag is part of the test: setting an empty format for the first time equals the field's
  // content, yet it must still mark the format as assigned. The setters for the other assigned
  // values rely on the same test.
  if (AssignedValues()->DisplayFormat() && FDisplayFormat == Value) return;
  FDisplayFormat = Value;
  // Setting the flag notifies by itself, so it is wrapped in an update of its own, and the one
  // report of the whole change is the call to Changed at the end. The value is stored before that,
  // so listeners read the new format.
  BeginUpdate();
  AssignedValues()->SetDisplayFormat(true);
  EndUpdate(false);
  Changed();
}

String TcxCustomTextEditProperties::EditFormat() {
  bool isCurrency = false, fromData = false;
  String format;
  ResolveEditFormat(isCurrency, fromData, format, nullptr);
  return format;
}

void TcxCustomTextEditProperties::SetEditFormat(const String& Value) {
  if (AssignedValues()->EditFormat() && FEditFormat == Value) return;
  FEditFormat = Value;
  BeginUpdate();
  AssignedValues()->SetEditFormat(true);
  EndUpdate(false);
  Changed();
}

int32_t TcxCustomTextEditProperties::MaxLength() {
  return AssignedValues()->MaxLength() ? FMaxLength : GetDefaultMaxLength();
}

void TcxCustomTextEditProperties::SetMaxLength(int32_t Value) {
  // A negative length is taken as 0 before the comparison, so -5 on an editor with an assigned
  // length of 0 changes nothing and sends no notification.
  Value = std::max(Value, 0);
  if (AssignedValues()->MaxLength() && FMaxLength == Value) return;
  FMaxLength = Value;
  BeginUpdate();
  AssignedValues()->SetMaxLength(true);
  EndUpdate(false);
  TextSettingChanged();
}

double TcxCustomTextEditProperties::MaxValue() {
  if (AssignedValues()->MaxValue()) return FMaxValue;
  // Without an assigned value and without a provider the bound is 0. Whether a 0 was set on
  // purpose can be seen only from AssignedValues.
  return DefaultValuesProvider() ? DefaultValuesProvider()->GetDefaultMaxValue() : 0.0;
}

void TcxCustomTextEditProperties::SetMaxValue(double Value) {
  if (AssignedValues()->MaxValue() && FMaxValue == Value) return;
  FMaxValue = Value;
  BeginUpdate();
  AssignedValues()->SetMaxValue(true);
  EndUpdate(false);
  Changed();
}

double TcxCustomTextEditProperties::MinValue() {
  if (AssignedValues()->MinValue()) return FMinValue;
  return DefaultValuesProvider() ? DefaultValuesProvider()->GetDefaultMinValue() : 0.0;
}

void TcxCustomTextEditProperties::SetMinValue(double Value) {
  if (AssignedValues()->MinValue() && FMinValue == Value) return;
  FMinValue = Value;
  BeginUpdate();
  AssignedValues()->SetMinValue(true);
  EndUpdate(false);
  Changed();
}

// ---- plain setters ----

void TcxCustomTextEditProperties::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetEchoMode(TcxEditEchoMode Value) {
  if (FEchoMode == Value) return;
  FEchoMode = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetFixedListSelection(bool Value) {
  if (FFixedListSelection == Value) return;
  FFixedListSelection = Value;
  // The setting has an effect to report only in a fixed list; in other styles it is stored
  // silently and is there if the style changes later.
  if (GetEditingStyle() == esFixedList) Changed();
}

void TcxCustomTextEditProperties::SetHideCursor(bool Value) {
  if (FHideCursor == Value) return;
  FHideCursor = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetImeMode(TImeMode Value) {
  if (FImeMode == Value) return;
  FImeMode = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetImeName(const TImeName& Value) {
  if (FImeName == Value) return;
  FImeName = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetImmediateUpdateText(bool Value) {
  if (FImmediateUpdateText == Value) return;
  FImmediateUpdateText = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetUseDisplayFormatWhenEditing(bool Value) {
  if (FUseDisplayFormatWhenEditing == Value) return;
  FUseDisplayFormatWhenEditing = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetOEMConvert(bool Value) {
  if (FOEMConvert == Value) return;
  FOEMConvert = Value;
  Changed();
}

void TcxCustomTextEditProperties::SetPasswordChar(char Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  Changed();
}

// The style is not stored but derived from two settings. The button styles win, so a hidden cursor
// shows up in the answer only when the buttons have neither of the two special styles.
TcxTextEditViewStyle TcxCustomTextEditProperties::ViewStyle() const {
  switch (ButtonsViewStyle()) {
    case bvsButtonsOnly: return vsButtonsOnly;
    case bvsButtonsAutoWidth: return vsButtonsAutoWidth;
    default: return FHideCursor ? vsHideCursor : vsNormal;
  }
}

void TcxCustomTextEditProperties::SetViewStyle(TcxTextEditViewStyle Value) {
  if (ViewStyle() == Value) return;
  // The table is indexed by the enumeration value, so its order must follow TcxTextEditViewStyle,
  // and a new style needs an entry here. The first two entries are equal because those styles
  // differ only in the cursor, which is set separately.
  static constexpr TcxEditButtonsViewStyle byStyle[] = {bvsNormal, bvsNormal, bvsButtonsOnly, bvsButtonsAutoWidth};
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(true); });
  SetButtonsViewStyle(byStyle[Value]);
  // Every style but the normal one hides the cursor, the two button styles included. Both settings
  // change inside one update, so no listener sees the new button style with the old cursor
  // setting.
  SetHideCursor(Value != vsNormal);
}

// ---- TcxCustomTextEditViewInfo ------------------------------------------------------------------------------

namespace {

// System colours are resolved to real ones first, because flipping the bits of a symbolic colour
// number would give nonsense. The flip turns 0x0000FF into 0xFFFF00, and black into white.
TColor TextEditInverseColor(TColor AColor) { return static_cast<TColor>(ColorToRGB(AColor) ^ 0xFFFFFF); }

}  // namespace

// The text and its kept layout belong together: DrawText reuses the rows until InvalidateTextOut
// is called. A new text therefore has to come in through SetText and not by writing to Text alone.
void TcxCustomTextEditViewInfo::SetText(const String& AText) {
  Text = AText;
  InvalidateTextOut();
}

void TcxCustomTextEditViewInfo::SetText(String&& AText) {
  Text = std::move(AText);
  InvalidateTextOut();
}

void TcxCustomTextEditViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  // The mode is 0 without the combo box look, 2 for the styles in which the text cannot be typed
  // freely, and 1 for an editable combo box.
  int32_t comboMode = !ComboBoxStyle ? 0 : (EditingStyle == esFixedList || EditingStyle == esNoEdit) ? 2 : 1;
  PaintEditButtons(ACanvas, !Transparent && !DrawSelectionBar, comboMode);
  RECT r = ClientRect;
  // The one-pixel ring between the border and the text is the editor's own background.
  if (!IsInplace && !NativeStyle && !Transparent && EditingStyle != esNoEdit) {
    ACanvas->FrameRect(r, BackgroundColor);
    InflateRect(&r, -1, -1);
  }
  // An owner's drawing takes the place of the selection bar and the text, within the rectangle
  // inside the ring. The focus frame further down is still drawn over it.
  if (IsOwnerDrawing && OnDrawOwner) {
    OnDrawOwner(ACanvas, r);
  } else {
    if (DrawSelectionBar) {
      ACanvas->Brush()->SetColor(clHighlight);
      ACanvas->FillRect(r);
    }
    // The text is left out while the inner edit is visible, because that control shows the text
    // itself and painting both would double it.
    if (!(InnerEditVisible && InnerEditShown)) DrawText(ACanvas);
  }
  if (!IsInplace && !InnerEditShown && Focused && !HasPopupWindow) {
    ACanvas->Font()->SetColor(DrawSelectionBar ? clHighlightText : clBtnText);
    ACanvas->Brush()->SetColor(DrawSelectionBar ? clHighlight : BackgroundColor);
    ACanvas->DrawFocusRect(r);
  }
}

void TcxCustomTextEditViewInfo::DrawText(TcxCanvas* ACanvas) {
  if (Text.empty()) return;
  if (Font) ACanvas->Font()->Assign(Font);
  ACanvas->Font()->SetColor(DrawSelectionBar ? clHighlightText : TextColor);
  PrepareCanvasFont(ACanvas);
  TcxTextOutData& data = TextOutData;
  // Taking the parameters selects the canvas's font into the device context: a kept layout needs that too,
  // or a canvas shared with other painting (a grid's) draws the text in whatever font it used last.
  GetEditTextParamsOnCanvas(ACanvas->Canvas(), DrawTextFlags, data.TextParams);
  HDC dc = ACanvas->Handle();
  // The layout is worked out at the first paint after an invalidation and kept for later ones, so
  // repainting a long text does not break it into rows again. A change to the text, the rectangle
  // or the flags must therefore call InvalidateTextOut.
  if (!data.Initialized) {
    data.TextRect = TextOutRect;
    data.TextRows.clear();
    data.RowCount = 0;
    bool allFit = BreakEditTextRows(dc, Text, data.TextRect, MaxLineCount, data.RowCount, data.TextRows,
                                    data.TextParams);
    if (MaxLineCount > 0 && data.RowCount > MaxLineCount) data.RowCount = MaxLineCount;
    data.RowCount = PlaceEditTextRows(dc, data.TextRect, data.TextParams, data.TextRows, data.RowCount);
    // The ellipsis on the last row is forced when the line limit cut the text, that is, when the
    // limit is reached and not everything fitted, and then only if the parameters ask for an end
    // ellipsis.
    data.ForceEndEllipsis = MaxLineCount > 0 && data.RowCount >= MaxLineCount && !allFit &&
                            data.TextParams.EndEllipsis;
    data.Initialized = true;
  }
  // The selection is counted in code points and taken over at each paint, so moving it needs no
  // new layout. A part past the end is cut off: with 5 characters, a start of 3 and a length of 4,
  // the length becomes 2.
  int32_t length = Utf8Length(Text);
  data.SelStart = SelStart;
  data.SelLength = SelLength;
  if (data.SelStart < 0 || data.SelStart > length) data.SelLength = 0;
  if (data.SelStart + data.SelLength > length) data.SelLength = length - data.SelStart;
  data.SelTextColor = SelTextColor;
  data.SelBkColor = SelBackgroundColor;
  DrawEditTextRows(dc, data.TextRect, data.TextParams, data.ForceEndEllipsis, data.SelTextColor, data.SelBkColor,
                   data.SelLength, data.SelStart, data.RowCount, data.TextRows);
}

void TcxCustomTextEditViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&TextOutRect, DX, DY);
  // The kept layout is moved along with the rectangles instead of being thrown away, since a shift
  // changes no line break. Rows and text rectangle must move by the same amount, or the text would
  // be drawn at its old place.
  OffsetRect(&TextOutData.TextRect, DX, DY);
  for (TcxEditTextRow& row : TextOutData.TextRows) {
    row.Left += DX;
    row.Top += DY;
  }
}

bool TcxCustomTextEditViewInfo::NeedShowHintInRect(TcxCanvas* ACanvas, POINT P, const RECT& AVisibleBounds,
                                                   String& AText, bool& AIsMultiLine, RECT& ATextRect) {
  // The results are reset before any test, so a false answer leaves an empty text and rectangle
  // and nothing from an earlier call.
  AText.clear();
  AIsMultiLine = false;
  ATextRect = RECT{};
  RECT r = TextOutRect;
  // An empty visible rectangle means that there is no limit, not that nothing is visible. The
  // checks against the visible bounds are then skipped, and the text is compared with its own
  // rectangle alone.
  bool limited = !IsRectEmpty(&AVisibleBounds);
  if (limited) IntersectRect(&r, &r, &AVisibleBounds);
  if (!ACanvas || !PtInRect(&r, P) || Text.empty()) return false;
  if (Font) ACanvas->Font()->Assign(Font);
  PrepareCanvasFont(ACanvas);
  HDC dc = ACanvas->Handle();
  // Laid out from the left, so that an unlimited width places no row far off; the alignment is applied
  // below when the rows are compared with the visible bounds.
  uint32_t flags = (DrawTextFlags & ~(TOF_VERT_MASK | TOF_HORZ_MASK)) | TOF_CALCROWCOUNT;
  uint32_t horz = DrawTextFlags & TOF_HORZ_MASK;
  bool wraps = (flags & TOF_WORDBREAK) && !(flags & TOF_SINGLELINE);
  RECT layout = TextOutRect;
  // The height is open, so that rows below the editor are counted too. A text that does not wrap
  // also gets an open width, and its true extent can be measured instead of being cut at the
  // editor's edge.
  layout.bottom = cxEditUnlimitedWidth;
  if (!wraps) layout.right = cxEditUnlimitedWidth;
  TcxEditTextParams params;
  GetEditTextParams(dc, flags, params);
  // A row below the visible bounds asks for the hint whatever follows it: the layout stops just past them.
  if (limited && wraps && AVisibleBounds.bottom < layout.bottom - 2 * params.RowStep)
    layout.bottom = std::max(AVisibleBounds.bottom, layout.top) + 2 * std::max(params.RowStep, 1);
  TcxTextRows rows;
  int32_t rowCount = 0;
  bool allFit = BreakEditTextRows(dc, Text, layout, 0, rowCount, rows, params);
  rowCount = PlaceEditTextRows(dc, layout, params, rows, rowCount);
  bool need = !allFit;
  for (int32_t i = 0; i < rowCount && !need; ++i) {
    const TcxEditTextRow& row = rows[static_cast<size_t>(i)];
    // Trailing blanks do not make a row too wide.
    String shown(row.Start, static_cast<size_t>(row.ByteLength));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    SIZE size{};
    GetEditTextExtent(dc, shown.data(), static_cast<int32_t>(shown.size()), size, params.ExpandTabs);
    int32_t width = TextOutRect.right - TextOutRect.left;
    if (size.cx > width) need = true;
    // The left edge is worked out from the alignment. In a rectangle from 10 to 110, a row 60 wide
    // starts at 10 when left-aligned, at 50 when right-aligned and at 30 when centred. Its right
    // edge is then compared with the visible bounds.
    int32_t left = TextOutRect.left;
    if (horz == TOF_RIGHT) left = TextOutRect.right - size.cx;
    if (horz == TOF_CENTER_HORZ) left = TextOutRect.left + (width - size.cx) / 2;
    if (limited && left + size.cx > AVisibleBounds.right) need = true;
    if (limited && row.Top + row.Height > AVisibleBounds.bottom) need = true;
  }
  if (!need) return false;
  AText = Text;
  ATextRect = TextOutRect;
  AIsMultiLine = !(DrawTextFlags & TOF_SINGLELINE);
  return true;
}

// ---- TcxCustomTextEditViewData ------------------------------------------------------------------------------

void TcxCustomTextEditViewData::InitializeFromProperties() {
  inherited::InitializeFromProperties();
  // The answer is fixed here for the current focus state and read by EditValueToDisplayText, so
  // this has to run again before texts are made for another state or other properties.
  IsValueFormattedByData = TextProperties()->IsDataFormatted(IsFocusedForText());
}

void TcxCustomTextEditViewData::EditValueToDisplayText(const Variant& AEditValue, String& AText) {
  TcxCustomTextEditProperties* properties = TextProperties();
  bool focused = IsFocusedForText();
  AText.clear();
  // The guard runs as the method leaves, when AText has been filled by either branch, so both get
  // the mask and the letter case. It refers to AText itself and therefore sees the final text.
  EndOnExit restore([&] { properties->ApplyEchoModeAndCharCase(AText); });
  if (IsValueFormattedByData) {
    AText = VarToStr(AEditValue);
  } else {
    Variant display;
    if (properties->IsEditValueValidAsIs(AEditValue, focused))
      properties->ConvertToDisplayValue(AEditValue, display, focused);
    else if (VarType(AEditValue) == varDate)
      display = Variant(DateTimeToStr(VarToDateTime(AEditValue)));
    else
      display = Variant(VarToStr(AEditValue));
    AText = TakeVariantText(display);
  }
}

void TcxCustomTextEditViewData::GetTextOffsets(RECT& AOffsets) {
  bool right = HorzAlignment == taRightJustify;
  // The base offsets for a standalone left-aligned editor are 1, 1, 1 and 3. A fixed list aligned
  // to the top gets 2, 2, 1 and 2: the row moves down by one pixel, but top and bottom still add
  // up to 4, so the text area keeps its height.
  AOffsets = RECT{1, 1, right ? 2 : 1, IsInplace ? 1 : 3};
  if (!IsInplace) {
    TcxEditEditingStyle style = TextProperties()->GetEditingStyle();
    if (style == esFixedList || style == esNoEdit) {
      AOffsets.left += 1;
      if (VertAlignment == taTopJustify) {
        AOffsets.top += 1;
        AOffsets.bottom -= 1;
      }
    }
  }
}

uint32_t TcxCustomTextEditViewData::GetDrawTextFlags() {
  // Left and top have no flag of their own and are what remains when none is added. The text
  // starts as a single line; CalculateTextFlags may lift that afterwards.
  uint32_t flags = TOF_KEEP_LEFT | TOF_KEEP_TOP | TOF_SINGLELINE;
  switch (HorzAlignment) {
    case taRightJustify: flags |= TOF_RIGHT; break;
    case taCenter: flags |= TOF_CENTER_HORZ; break;
    default: break;
  }
  switch (VertAlignment) {
    case taBottomJustify: flags |= TOF_BOTTOM; break;
    case taVCenter: flags |= TOF_CENTER_VERT; break;
    default: break;
  }
  return flags;
}

// A single-line editor may still wrap when its options allow it. The text is laid out once on
// trial, and the flags switch to several rows only if it really needs more than one. The method
// reads Text and TextOutRect of the view info, so both must be set before.
void TcxCustomTextEditViewData::CalculateTextFlags(TcxCanvas* ACanvas, TcxCustomTextEditViewInfo* AViewInfo) {
  TcxCustomTextEditProperties* properties = TextProperties();
  if (!properties->IsMultiLine() && (properties->GetSupportedOperations() & 2) && (PaintOptions & 2)) {
    TFont* font = Style->DirectAccessMode() ? Style->Font() : Style->GetVisibleFont();
    if (font) {
      uint32_t flags = GetDrawTextFlags();
      if ((AViewInfo->PaintOptions & 2) && ACanvas && !AViewInfo->Text.empty()) {
        RECT offsets{};
        GetTextOffsets(offsets);
        // The offsets that CalculateEditRects took off are added back, which gives the full client
        // width again. From that the inherited offsets and the content offsets are subtracted, the
        // way GetValueContentSize adds them, with one pixel more for right alignment.
        int32_t width = (AViewInfo->TextOutRect.right - AViewInfo->TextOutRect.left) + offsets.left + offsets.right -
                        inherited::GetTextOffsets().x - ContentOffset.left - ContentOffset.right +
                        (HorzAlignment == taRightJustify ? 1 : 0);
        ACanvas->Font()->Assign(font);
        RECT r{0, 0, std::max(width, 0), cxEditUnlimitedWidth};
        // Only whether the text takes more than one row, and more than the rows that fit, matters here: the
        // layout stops one row past what fits.
        const int32_t rowHeight = std::max(ACanvas->TextHeight("Zg"), 1);
        const int32_t fitting = std::max(AViewInfo->TextOutRect.bottom - AViewInfo->TextOutRect.top, 0) / rowHeight;
        // In an area 40 high with rows of 16, two rows fit and three are counted, enough to see
        // that the text is too tall. The minimum of 2 is needed for very low areas, where a limit
        // of 1 could never show that the text wraps.
        const int32_t counted = std::max(fitting + 1, 2);
        const uint32_t countFlags = (flags & ~TOF_SINGLELINE) | TOF_WORDBREAK | TOF_FULLROWS | TOF_CALCROWCOUNT;
        r.bottom = LimitedLayoutHeight(ACanvas, countFlags, counted);
        int32_t rows = EditTextOutOnCanvas(ACanvas->Canvas(), AViewInfo->Text, r, 0, 0, counted, countFlags);
        if (rows > 1) {
          flags = (flags & ~TOF_SINGLELINE) | TOF_WORDBREAK | TOF_FULLROWS;
          // A text taller than its area loses the vertical alignment and starts at the top, so its
          // beginning stays visible. With 3 rows of 16 in a height of 40, centring would push the
          // first row out at the top.
          if (rows * rowHeight > AViewInfo->TextOutRect.bottom - AViewInfo->TextOutRect.top)
            flags &= ~TOF_VERT_MASK;
        }
      }
      AViewInfo->DrawTextFlags = flags;
    }
  } else {
    AViewInfo->DrawTextFlags = GetDrawTextFlags();
  }
  // The ellipsis is added after both branches, so it applies to wrapped and single-line text
  // alike.
  if (PaintOptions & 4) AViewInfo->DrawTextFlags |= TOF_END_ELLIPSIS;
  AViewInfo->ComboBoxStyle = IsComboBoxStyle();
}

// This takes the value's plain text, with no number format or lookup test, and applies just the
// mask and the letter case. SetDrawTextFromValue is the way to the formatted text.
void TcxCustomTextEditViewData::PrepareDrawText(const Variant& AEditValue, TcxCustomTextEditViewInfo* AViewInfo) {
  String text = VarToStr(AEditValue);
  TextProperties()->ApplyEchoModeAndCharCase(text);
  AViewInfo->SetText(text);
}

void TcxCustomTextEditViewData::InitSelectionColors(TcxCustomTextEditViewInfo* AViewInfo) {
  AViewInfo->SelStart = SelStart;
  AViewInfo->SelLength = SelLength;
  // With nothing selected the colours are not worked out, and the view info keeps whatever colours
  // it had.
  if (SelLength == 0) return;
  // If one of the two colours is given, the other is its inverse, so the text stays readable. If
  // neither is given, the system's highlight colours are used, except on a background that already
  // is the highlight colour: there white on black keeps the selection visible.
  if (SelBackgroundColor == clDefault) {
    if (SelTextColor != clDefault) {
      AViewInfo->SelTextColor = SelTextColor;
      AViewInfo->SelBackgroundColor = TextEditInverseColor(SelTextColor);
    } else if (Style->Color() == clHighlight) {
      AViewInfo->SelTextColor = clWhite;
      AViewInfo->SelBackgroundColor = clBlack;
    } else {
      AViewInfo->SelTextColor = clHighlightText;
      AViewInfo->SelBackgroundColor = clHighlight;
    }
  } else {
    AViewInfo->SelBackgroundColor = SelBackgroundColor;
    AViewInfo->SelTextColor = SelTextColor != clDefault ? SelTextColor : TextEditInverseColor(SelBackgroundColor);
  }
}

void TcxCustomTextEditViewData::SetDrawTextFromValue(const Variant& AEditValue,
                                                     TcxCustomTextEditViewInfo* AViewInfo) {
  String text;
  GetValueDisplayText(AEditValue, text);
  AViewInfo->SetText(std::move(text));
  // The selection is taken from the view data after the text, so the two set on the view info
  // belong to the same call.
  InitSelectionColors(AViewInfo);
}

void TcxCustomTextEditViewData::Calculate(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, RECT& AExtent) {
  inherited::Calculate(ACanvas, AViewInfo, AExtent);
  if (!IsInplace && IsComboBoxStyle() && IsNativeThemePartAvailable(NativeStyle, totComboBox)) AExtent.right -= 1;
}

void TcxCustomTextEditViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                   TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                   TMouseButton AButton, POINT AMousePos) {
  // The inherited calculation has to come first, because the text rectangle is derived from the
  // ClientRect of the view info.
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* viewInfo = static_cast<TcxCustomTextEditViewInfo*>(AViewInfo);
  viewInfo->DrawSelectionBar = false;
  viewInfo->EditingStyle = TextProperties()->GetEditingStyle();
  viewInfo->InnerEditShown = IsInnerEditUsed();
  viewInfo->HasPopupWindow = IsPopupWindowOpen();
  RECT offsets{};
  GetTextOffsets(offsets);
  viewInfo->TextOutRect = viewInfo->ClientRect;
  ShrinkRectByBorders(viewInfo->TextOutRect, offsets);
  viewInfo->MaxLineCount = MaxLineCount;
  // The rectangle, the line limit and the flags all shape the layout, so the kept rows are dropped
  // here. CalculateTextFlags follows last because it reads the new TextOutRect.
  viewInfo->InvalidateTextOut();
  CalculateTextFlags(ACanvas, viewInfo);
}

// A negative requested width asks for the width the text would like, at the height of one row. Any
// other width is kept, and the height the text needs within it is worked out. In both cases the
// inherited size is the lower limit.
void TcxCustomTextEditViewData::GetValueContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, SIZE& ASize,
                                                    const TcxEditSizeProperties& ASizeRequest) {
  SIZE inheritedSize{};
  inherited::GetValueContentSize(ACanvas, AEditValue, inheritedSize, ASizeRequest);
  ASize = SIZE{0, 0};
  if (!ACanvas) return;
  String text;
  EditValueToDisplayText(AEditValue, text);
  ACanvas->Font()->Assign(Style->GetVisibleFont());
  uint32_t flags = GetDrawTextFlags();
  int32_t rowHeight = ACanvas->TextHeight("Zg");
  TcxEditEditingStyle style = TextProperties()->GetEditingStyle();
  // This makes up for the extra pixel that GetTextOffsets adds on the left for these two styles,
  // except under a native combo box theme.
  int32_t correction = 0;
  if (!IsInplace && (style == esFixedList || style == esNoEdit) &&
      !(IsComboBoxStyle() && IsNativeThemePartAvailable(NativeStyle, totComboBox)))
    correction = 1;
  if (ASizeRequest.Width < 0) {
    int32_t width = 0;
    if (flags & TOF_SINGLELINE) {
      // A single line is measured directly, while a text of several rows has to be broken at its
      // line ends first to find the widest row. No width limit applies there, so rows end only
      // where the text itself ends them.
      width = text.empty() ? 0 : ACanvas->TextWidth(text);
    } else if (!text.empty()) {
      TcxEditTextParams params;
      GetEditTextParamsOnCanvas(ACanvas->Canvas(), flags | TOF_CALCRECT, params);
      RECT r{0, 0, cxEditUnlimitedWidth, cxEditUnlimitedWidth};
      TcxTextRows rows;
      int32_t rowCount = 0;
      // Rows past the line limit are never shown: they are not laid out either.
      BreakEditTextRowsOnCanvas(ACanvas->Canvas(), text, r, std::max(ASizeRequest.MaxLineCount, 0), rowCount, rows,
                                params);
      if (ASizeRequest.MaxLineCount > 0) rowCount = std::min(rowCount, ASizeRequest.MaxLineCount);
      width = GetEditTextRowsMaxWidth(rows, rowCount);
    }
    ASize.cx = width + correction + inherited::GetTextOffsets().x;
    ASize.cy = rowHeight;
  } else {
    ASize.cx = ASizeRequest.Width;
    // The text gets less room than was asked for: a width of 100 leaves 98 in an inplace editor.
    // The height must be measured with this smaller width, or a word that just fits here would
    // wrap when painted.
    int32_t layoutWidth = ASizeRequest.Width - (IsInplace ? 2 : 0) - correction;
    bool allowZeroHeight = (PaintOptions & 1) != 0;
    if (layoutWidth > 0 && !text.empty()) {
      uint32_t f = flags | TOF_CALCROWCOUNT;
      // For a given width even a single-line text is measured as if it wrapped, so that a host can
      // make its row tall enough. The vertical alignment has no meaning in a rectangle of open
      // height and is removed.
      if (f & TOF_SINGLELINE) f = (f & ~TOF_SINGLELINE) | TOF_WORDBREAK | TOF_FULLROWS;
      f &= ~TOF_VERT_MASK;
      RECT r{0, 0, layoutWidth, cxEditUnlimitedWidth};
      // With a line limit (a host that shows no more lines) the layout stops there: a long text costs no
      // more than the lines that count.
      // The line ends alone make as many rows as that: then the text is not laid out at all.
      int32_t rows = 0;
      if (ASizeRequest.MaxLineCount > 0 && EditTextHasLineEnds(text, ASizeRequest.MaxLineCount)) {
        rows = ASizeRequest.MaxLineCount;
      } else {
        if (ASizeRequest.MaxLineCount > 0) r.bottom = LimitedLayoutHeight(ACanvas, f, ASizeRequest.MaxLineCount);
        // The limit is passed to the layout and applied again to its result, so the count stays
        // within the limit even if the layout reports a further row.
        rows = EditTextOutOnCanvas(ACanvas->Canvas(), text, r, 0, 0, std::max(ASizeRequest.MaxLineCount, 0), f);
        if (ASizeRequest.MaxLineCount > 0) rows = std::min(rows, ASizeRequest.MaxLineCount);
      }
      ASize.cy = rows * rowHeight;
    } else if (text.empty()) {
      // An empty text keeps the height of one row unless the paint option with bit 1 permits an
      // empty height.
      ASize.cy = allowZeroHeight ? 0 : rowHeight;
    } else {
      // Here there is text but no room for it. The content width is 0, and one row is reported
      // instead of an endless number of wrapped ones.
      ASize.cx = 0;
      ASize.cy = rowHeight;
    }
  }
  // A height of 0 stays 0 here, because adding the offsets would give an empty content a height
  // again. The comparison with the inherited size below can still raise it.
  if (ASize.cy > 0) ASize.cy += inherited::GetTextOffsets().y;
  ASize.cx = std::max(ASize.cx, inheritedSize.cx);
  ASize.cy = std::max(ASize.cy, inheritedSize.cy);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxTextEditPropertiesValues)
RTL_DEFINE_CLASS(TcxCustomTextEditProperties)
RTL_DEFINE_CLASS(TcxTextEditProperties)
RTL_DEFINE_CLASS(TcxCustomTextEditViewInfo)
RTL_DEFINE_CLASS(TcxCustomTextEditViewData)
