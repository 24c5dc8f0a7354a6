// The currency editor.

#include "ui/editors-more/cxCurrencyEdit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxVariants.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxFormats.h"

namespace {

// Removes every occurrence of the separator without checking the grouping, so with a comma as
// separator both "1,234" and "12,34" become "1234". An empty separator leaves nothing to search
// for and the text is returned unchanged.
String CurrencyStripThousands(const String& AText) {
  const String& thousands = FormatSettings().ThousandSeparator;
  return thousands.empty() ? AText : StringReplace(AText, thousands, "", TReplaceFlags{rfReplaceAll});
}

void StartCurrencyEdit() {
  GetRegisteredEditProperties()->Register(TcxCurrencyEditProperties::StaticClass(), cxSEditRepositoryCurrencyItem);
  RegisterClasses({TcxCurrencyEdit::StaticClass()});
}

}  // namespace

// constinit makes the compiler initialize this record statically, so it can be read before any
// dynamic initializer of the program has run.
constinit const TUnit cxCurrencyEditUnit{"cxCurrencyEdit", {&cxTextEditUnit}, &StartCurrencyEdit, nullptr};

// Parses the text after dropping the thousand separators. AValue is written on both paths, with 0
// on failure, so a caller that wants 0 for unreadable text may ignore the result, as Value() does.
bool TextToCurrency(const String& AText, double& AValue) {
  double value = 0;
  if (TextToFloat(CurrencyStripThousands(AText), value)) {
    const double magnitude = std::fabs(value);
    // Zero is let through on its own because it lies below the lower bound of the range. Infinity
    // fails the upper bound, and a NaN fails every comparison, so neither of them is ever returned
    // as a value.
    if (value == 0 || (magnitude >= 5e-324 && magnitude <= DBL_MAX)) {
      AValue = value;
      return true;
    }
  }
  AValue = 0;
  return false;
}

// ---- properties ------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCurrencyEditProperties) {
  prop("Alignment", &TcxCurrencyEditProperties::GetAlignment, &TcxCurrencyEditProperties::SetAlignment)
      .Stored(&TcxCurrencyEditProperties::IsAlignmentStored);
  prop("AssignedValues", &TcxCurrencyEditProperties::AssignedValues, &TcxCurrencyEditProperties::SetAssignedValues);
  prop("AutoSelect", &TcxCurrencyEditProperties::AutoSelect, &TcxCurrencyEditProperties::SetAutoSelect)
      .Default(true);
  prop("DecimalPlaces", &TcxCurrencyEditProperties::DecimalPlaces, &TcxCurrencyEditProperties::SetDecimalPlaces)
      .Default(2);
  prop("DisplayFormat", &TcxCurrencyEditProperties::DisplayFormat, &TcxCurrencyEditProperties::SetDisplayFormat)
      .Stored(&TcxCurrencyEditProperties::IsDisplayFormatStored);
  prop("EchoMode", &TcxCurrencyEditProperties::EchoMode, &TcxCurrencyEditProperties::SetEchoMode).Default(eemNormal);
  prop("EditFormat", &TcxCurrencyEditProperties::EditFormat, &TcxCurrencyEditProperties::SetEditFormat)
      .Stored(&TcxCurrencyEditProperties::IsEditFormatStored);
  prop("HideSelection", &TcxCurrencyEditProperties::HideSelection, &TcxCurrencyEditProperties::SetHideSelection)
      .Default(true);
  prop("MaxValue", &TcxCurrencyEditProperties::MaxValue, &TcxCurrencyEditProperties::SetMaxValue);
  prop("MinValue", &TcxCurrencyEditProperties::MinValue, &TcxCurrencyEditProperties::SetMinValue);
  prop("Nullable", &TcxCurrencyEditProperties::Nullable, &TcxCurrencyEditProperties::SetNullable).Default(true);
  prop("NullString", &TcxCurrencyEditProperties::NullString, &TcxCurrencyEditProperties::SetNullString);
  prop("PasswordChar", &TcxCurrencyEditProperties::PasswordChar, &TcxCurrencyEditProperties::SetPasswordChar)
      .Default(char(0));
  prop("ReadOnly", &TcxCurrencyEditProperties::GetReadOnly, &TcxCurrencyEditProperties::SetReadOnly)
      .Stored(&TcxCurrencyEditProperties::IsReadOnlyStored);
  prop("UseDisplayFormatWhenEditing", &TcxCurrencyEditProperties::UseDisplayFormatWhenEditing,
       &TcxCurrencyEditProperties::SetUseDisplayFormatWhenEditing)
      .Default(false);
  prop("UseThousandSeparator", &TcxCurrencyEditProperties::UseThousandSeparator,
       &TcxCurrencyEditProperties::SetUseThousandSeparator)
      .Default(false);
  prop("ValidateOnEnter", &TcxCurrencyEditProperties::ValidateOnEnter,
       &TcxCurrencyEditProperties::SetValidateOnEnter)
      .Default(true);
  event("OnChange", &TcxCurrencyEditProperties::OnChange, &TcxCurrencyEditProperties::OnChange);
  event("OnEditValueChanged", &TcxCurrencyEditProperties::OnEditValueChanged,
        &TcxCurrencyEditProperties::OnEditValueChanged);
  event("OnValidate", &TcxCurrencyEditProperties::OnValidate, &TcxCurrencyEditProperties::OnValidate);
  prop("ImeMode", &TcxCurrencyEditProperties::ImeMode, &TcxCurrencyEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxCurrencyEditProperties::ImeName, &TcxCurrencyEditProperties::SetImeName);
}

TcxCustomCurrencyEditProperties::TcxCustomCurrencyEditProperties(TPersistent* AOwner)
    : TcxCustomTextEditProperties(AOwner) {
  // The published ValidateOnEnter declares true as its default, so a new object has to start with
  // true for the two to agree.
  SetValidateOnEnter(true);
}

// A source of another class is left entirely to the inherited method. For a source of this class
// the inherited part is copied first and then the four settings added here; a setting added to
// this class later has to be copied here too.
void TcxCustomCurrencyEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomCurrencyEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  // Ends the update when the scope is left, even if one of the setters throws, so the bracket
  // opened by BeginUpdate stays balanced.
  EndOnExit update([&] { EndUpdate(true); });
  inherited::Assign(Source);
  SetDecimalPlaces(source->DecimalPlaces());
  SetNullable(source->Nullable());
  SetNullString(source->NullString());
  SetUseThousandSeparator(source->UseThousandSeparator());
}

// Each generated setter returns early on an equal value, so Changed is called only for a real
// change.
#define CX_CURRENCY_SETTER(Name, Type, Field)                      \
  void TcxCustomCurrencyEditProperties::Set##Name(Type Value) {    \
    if (Field == Value) return;                                     \
    Field = Value;                                                  \
    Changed();                                                      \
  }
CX_CURRENCY_SETTER(DecimalPlaces, int32_t, FDecimalPlaces)
CX_CURRENCY_SETTER(Nullable, bool, FNullable)
CX_CURRENCY_SETTER(NullString, const String&, FNullString)
CX_CURRENCY_SETTER(UseThousandSeparator, bool, FUseThousandSeparator)
#undef CX_CURRENCY_SETTER

TClass TcxCustomCurrencyEditProperties::GetContainerClass() const { return TcxCurrencyEdit::StaticClass(); }

String TcxCustomCurrencyEditProperties::GetDefaultDisplayFormat() {
  return GetFormatController()->CurrencyDisplayFormat();
}

// Blank values are settled here and the rest goes to the inherited formatting. While focused a
// blank shows as empty text, even when null is not allowed; otherwise it shows as NullString, or
// as a formatted 0 when FNullable is off.
void TcxCustomCurrencyEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                            bool AEditFocused) {
  // Empty text is tested besides the blank variants so that it is displayed like them and never
  // reaches the numeric formatting.
  if (IsBlankVariant(AEditValue) || (VarIsStr(AEditValue) && VarToStr(AEditValue).empty())) {
    if (AEditFocused)
      ADisplayValue = Variant(String());
    else if (FNullable)
      ADisplayValue = Variant(FNullString);
    else
      inherited::ConvertToDisplayValue(Variant(0.0), ADisplayValue, AEditFocused);
    return;
  }
  try {
    inherited::ConvertToDisplayValue(AEditValue, ADisplayValue, AEditFocused);
  } catch (const EConvertError&) {
    // A value that cannot be converted gives an empty text for editing but stays visible as its
    // raw text otherwise: "abc" is displayed as "abc".
    ADisplayValue = AEditFocused ? Variant(String()) : Variant(VarToStr(AEditValue));
  } catch (const EVariantError&) {
    ADisplayValue = AEditFocused ? Variant(String()) : Variant(VarToStr(AEditValue));
  }
}

void TcxCustomCurrencyEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                        IcxEditValidationSite* AEdit, bool& AError) {
  AError = false;
  inherited::CheckDisplayValue(ADisplayValue, AErrorText, AEdit, AError);
}

// Gives 1 only when unfocused with a provider that reports a display format without a pattern; a
// focused editor or an absent provider gives 0.
int32_t TcxCustomCurrencyEditProperties::GetEditValueSource(bool AEditFocused) const {
  if (AEditFocused) return 0;
  IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
  return provider && provider->HasDisplayFormatWithoutPattern() ? 1 : 0;
}

// With an edit format set, any value is accepted without being parsed. Otherwise its text must
// pass TextToCurrency, and an exception raised on the way counts as a refusal.
bool TcxCustomCurrencyEditProperties::IsCurrencyValue(const Variant& AValue) {
  if (!EditFormat().empty()) return true;
  try {
    double value = 0;
    return TextToCurrency(VarToStr(AValue), value);
  } catch (const Exception&) {
    return false;
  }
}

bool TcxCustomCurrencyEditProperties::NormalizeEditValue(Variant& AValue, bool) { return IsCurrencyValue(AValue); }

// What NormalizeEditValue answers for a text (it leaves the value as it is).
bool TcxCustomCurrencyEditProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool) {
  // Only text needs parsing; null and values of other types are accepted as they are.
  if (VarIsNull(AEditValue) || !VarIsStr(AEditValue)) return true;
  return IsCurrencyValue(AEditValue);
}

// ---- the editor -------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxCurrencyEdit) {
  prop("AutoSize", &TcxCurrencyEdit::AutoSize, &TcxCurrencyEdit::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxCurrencyEdit::BeepOnEnter, &TcxCurrencyEdit::SetBeepOnEnter).Default(true);
  prop("EditValue", &TcxCurrencyEdit::EditValue, &TcxCurrencyEdit::SetEditValue)
      .Stored(&TcxCurrencyEdit::IsEditValueStored);
  prop("Properties", &TcxCurrencyEdit::Properties, &TcxCurrencyEdit::SetProperties);
  prop("Style", &TcxCurrencyEdit::Style, &TcxCurrencyEdit::SetStyle);
  prop("StyleDisabled", &TcxCurrencyEdit::StyleDisabled, &TcxCurrencyEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxCurrencyEdit::StyleFocused, &TcxCurrencyEdit::SetStyleFocused);
  prop("StyleHot", &TcxCurrencyEdit::StyleHot, &TcxCurrencyEdit::SetStyleHot);
  // Value is a numeric view of the same data as EditValue, so it is not stored a second time.
  prop("Value", &TcxCurrencyEdit::Value, &TcxCurrencyEdit::SetValue).Stored(false);
  event("OnEditing", &TcxCurrencyEdit::OnEditing, &TcxCurrencyEdit::OnEditing);
  prop("BiDiMode", &TcxCurrencyEdit::BiDiMode, &TcxCurrencyEdit::SetBiDiMode).Stored(&TcxCurrencyEdit::IsBiDiModeStored);
  prop("DragKind", &TcxCurrencyEdit::DragKind, &TcxCurrencyEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxCurrencyEdit::ImeMode, &TcxCurrencyEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxCurrencyEdit::ImeName, &TcxCurrencyEdit::SetImeName);
  prop("ParentBiDiMode", &TcxCurrencyEdit::ParentBiDiMode, &TcxCurrencyEdit::SetParentBiDiMode).Default(true);
}

// Null, empty, unparsable text and a variant that cannot become a double all read as 0, so a
// caller that must tell a missing value from a real zero has to look at EditValue.
double TcxCustomCurrencyEdit::Value() {
  const Variant v = EditValue();
  if (VarIsNull(v) || VarIsEmpty(v)) return 0;
  if (VarIsStr(v)) {
    double value = 0;
    TextToCurrency(VarToStr(v), value);
    return value;
  }
  try {
    return v.AsDouble();
  } catch (const EVariantError&) {
    return 0;
  }
}

// Moves the number into the bounds that are set instead of refusing it: with bounds 0 and 100, 150
// is stored as 100 and -5 as 0. Bound 0 is the minimum and bound 1 the maximum.
void TcxCustomCurrencyEdit::SetValue(double AValue) {
  TcxCustomCurrencyEditProperties* properties = ActiveProperties();
  if (properties->HasValueBound(0) && AValue < properties->MinValue())
    AValue = properties->MinValue();
  else if (properties->HasValueBound(1) && AValue > properties->MaxValue())
    AValue = properties->MaxValue();
  ApplyEditValue(Variant(AValue));
}

// Decides by trial: it builds the text as it would stand after the key replaces the selection,
// then checks the decimals and parses the whole. The control's own text is not changed. With an
// edit format set every character passes.
bool TcxCustomCurrencyEdit::IsValidChar(char32_t AChar) {
  TcxCustomCurrencyEditProperties* properties = ActiveProperties();
  if (!properties->EditFormat().empty()) return true;
  // The cast through unsigned char keeps a separator above 127 from being sign-extended into a
  // huge code point that no key could match.
  const char32_t decimal = static_cast<unsigned char>(FormatSettings().DecimalSeparator);
  const std::u32string thousands = Utf8ToCodePoints(FormatSettings().ThousandSeparator);
  const bool isThousands = properties->UseThousandSeparator() && thousands.size() == 1 && AChar == thousands[0];
  const bool candidate = (AChar >= U'0' && AChar <= U'9') || AChar == U'+' || AChar == U'-' || AChar == U'e' ||
                         AChar == U'E' || AChar == decimal || isThousands;
  if (!candidate) return false;
  std::u32string text = Utf8ToCodePoints(Text());
  const int32_t length = static_cast<int32_t>(text.size());
  const int32_t start = std::clamp(SelStart(), 0, length);
  // Clamping keeps the erase and the insert inside the text. With 5 characters, a start of 4 and a
  // selection of 3, only 1 character is removed.
  const int32_t count = std::clamp(SelLength(), 0, length - start);
  text.erase(static_cast<size_t>(start), static_cast<size_t>(count));
  // A minus alone is not yet a number and would fail the parse below, so it is accepted here as
  // the start of a negative one.
  if (AChar == U'-' && text.empty()) return true;
  text.insert(text.begin() + start, AChar);
  const size_t point = text.find(decimal);
  if (point != std::u32string::npos) {
    size_t end = text.find_first_of(U"eE", point);
    if (end == std::u32string::npos) end = text.size();
    // Counts the characters between the decimal separator and the exponent or the end. With 2
    // places, "12.345" gives 6 - 2 - 1 = 3 and is refused, while "1.25e3" gives 4 - 1 - 1 = 2 and
    // passes. The signed cast keeps the comparison with DecimalPlaces from being made unsigned.
    if (static_cast<int64_t>(end - point - 1) > properties->DecimalPlaces()) return false;
  }
  double value = 0;
  // The range counts as well as the syntax: adding a 5 to "1e30" gives "1e305", which fits a
  // double, but one more 5 gives "1e3055", which is refused.
  return TextToCurrency(Utf8FromCodePoints(text), value);
}

void TcxCustomCurrencyEdit::KeyPress(char32_t& Key) {
  TcxCustomCurrencyEditProperties* properties = ActiveProperties();
  const std::u32string thousands = Utf8ToCodePoints(FormatSettings().ThousandSeparator);
  const bool isThousands = properties->UseThousandSeparator() && thousands.size() == 1 && Key == thousands[0];
  // Either point or comma enters the decimal separator, unless that key is the thousand separator
  // in use. This must come before IsValidChar, which knows only the configured separator. With a
  // decimal comma and a thousand point, the point key becomes a comma while UseThousandSeparator
  // is off and stays a point while it is on.
  if (!isThousands && (Key == U'.' || Key == U','))
    Key = static_cast<unsigned char>(FormatSettings().DecimalSeparator);
  // Codes below 32, such as Backspace, are editing commands rather than text and go to the
  // inherited handler unchecked. A refused character is zeroed and never gets there.
  if (Key >= 32 && !IsValidChar(Key)) {
    Key = 0;
    MessageBeep(0);
    return;
  }
  inherited::KeyPress(Key);
}

void TcxCustomCurrencyEdit::PasteFromClipboard() {
  if (CanModify()) inherited::PasteFromClipboard();
}

// Turns the displayed text back into a value. Empty text, the null text and text that does not
// parse all take the same way out: null when Nullable is set, else a default Currency.
void TcxCustomCurrencyEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  TcxCustomCurrencyEditProperties* properties = ActiveProperties();
  const String text = VarToStr(ADisplayValue);
  double value = 0;
  // The comparison with NullString comes before parsing, so a NullString of "0" yields null in a
  // nullable editor, not the number 0. It uses the untrimmed text; only the parse ignores
  // surrounding blanks.
  if (!text.empty() && text != properties->NullString() && TextToCurrency(Trim(text), value))
    AEditValue = Variant(value);
  else if (properties->Nullable())
    AEditValue = Null();
  else
    AEditValue = Variant(Currency());
}

void TcxCustomCurrencyEdit::PropertiesChanged(TObject* Sender) {
  // The display is rebuilt only without focus, so that a property change does not replace the text
  // being typed. The binding is tested because it may be absent when the notification arrives.
  if (!Focused() && DataBinding()) DataBinding()->UpdateDisplayValue();
  inherited::PropertiesChanged(Sender);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomCurrencyEditProperties)
RTL_DEFINE_CLASS(TcxCurrencyEditProperties)
RTL_DEFINE_CLASS(TcxCustomCurrencyEdit)
RTL_DEFINE_CLASS(TcxCurrencyEdit)
