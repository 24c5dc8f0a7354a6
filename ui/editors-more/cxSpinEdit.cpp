// The spin edit: number arithmetic that saturates instead of overflowing, the step keys, the wheel, the
// spin buttons with their auto-repeat, and their layout and painting.

#include "ui/editors-more/cxSpinEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rtl/ClassRegistry.h"
#include "rtl/EndOnExit.h"
#include "rtl/FormatSettings.h"
#include "rtl/Math.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxVariants.h"
#include "ui/base/dxThemeManager.h"
#include "ui/base/dxUxTheme.h"
#include "ui/editors/cxEditConsts.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/UxTheme.h"
#include "winapi/Windows.h"

namespace {

// The two Int64 limits serve as results of saturating conversions and as the effective bounds of
// an integer edit whose MinValue and MaxValue form no range.
constexpr int64_t kSpinInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kSpinInt64Min = std::numeric_limits<int64_t>::min();
// 2^63 as a double: the first double above the Int64 range.
constexpr double kSpinTwoPow63 = 9223372036854775808.0;

// Integer variants are told apart because they can be read as Int64 without passing through a
// double, which holds whole numbers exactly only up to 2^53. Booleans count as integers here;
// ConvertToDisplayValue takes them out again.
bool SpinIsIntegerVariant(const Variant& V) {
  switch (VarType(V)) {
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varBoolean: return true;
    default: return false;
  }
}

// The nearest Int64 of a double (ties to even); false when it lies outside the range (or is not a number).
bool SpinDoubleToInt64(double AValue, int64_t& AResult) {
  // NaN needs its own test, since comparisons with it are false and it would pass the range
  // checks. The limits are not symmetric: 2^63 itself is already too large, while -2^63 is exactly
  // the smallest Int64 and stays allowed.
  if (std::isnan(AValue) || AValue >= kSpinTwoPow63 || AValue < -kSpinTwoPow63) return false;
  AResult = Round(AValue);
  return true;
}

// Saturated: outside the range gives the nearer limit.
int64_t SpinSaturatedInt64(double AValue) {
  // NaN lies on neither side of the range, so there is no nearer limit to give and it becomes 0.
  // An infinity goes by its sign, and 1e19 gives the Int64 maximum.
  if (std::isnan(AValue)) return 0;
  int64_t result = 0;
  if (SpinDoubleToInt64(AValue, result)) return result;
  return AValue > 0 ? kSpinInt64Max : kSpinInt64Min;
}

// An integer variant is read directly and stays exact: 9007199254740993 sent through a double
// would come back as 9007199254740992. Everything else is read as a double and saturates.
int64_t SpinAsInt64(const Variant& V) {
  if (SpinIsIntegerVariant(V)) return V.AsInt64();
  return SpinSaturatedInt64(V.AsDouble());
}

// Key down and key up both ask here, so that a key which sets the pressed state on its way down
// also clears it on its way up.
bool SpinIsSpinKey(uint16_t Key) { return Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT; }

// A separator of 0 counts as a point. The cast through unsigned char keeps a separator above 127
// from turning into a huge character code by sign extension.
bool SpinIsCharDecimalSeparator(char32_t AChar) {
  char sep = FormatSettings().DecimalSeparator;
  return AChar == static_cast<char32_t>(static_cast<unsigned char>(sep ? sep : '.'));
}

}  // namespace

// ---- buttons settings -------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxSpinEditButtons) {
  prop("Position", &TcxSpinEditButtons::Position, &TcxSpinEditButtons::SetPosition).Default(sbpVert);
  prop("ShowFastButtons", &TcxSpinEditButtons::ShowFastButtons, &TcxSpinEditButtons::SetShowFastButtons)
      .Default(false);
}

// A source of another class is left to the base. The owner may be something other than editor
// properties, so the update block that brackets both setters is opened and closed only when the
// cast succeeds.
void TcxSpinEditButtons::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxSpinEditButtons*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  auto* properties = dynamic_cast<TcxCustomEditProperties*>(FOwner);
  if (properties) properties->BeginUpdate();
  EndOnExit update([&] { if (properties) properties->EndUpdate(); });
  SetPosition(source->FPosition);
  SetShowFastButtons(source->FShowFastButtons);
}

void TcxSpinEditButtons::SetPosition(TcxSpinEditButtonsPosition Value) {
  if (FPosition == Value) return;
  FPosition = Value;
  Changed();
}

void TcxSpinEditButtons::SetShowFastButtons(bool Value) {
  if (FShowFastButtons == Value) return;
  FShowFastButtons = Value;
  Changed();
}

// The owner does the real work: its Changed compares the number of buttons with ShowFastButtons
// and adds or removes the fast pair. With an owner of another class the new setting is stored and
// nobody is told.
void TcxSpinEditButtons::Changed() {
  if (auto* properties = dynamic_cast<TcxCustomEditProperties*>(FOwner)) properties->Changed();
}

// ---- assigned values --------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxSpinEditPropertiesValues) {
  prop("ValueType", &TcxSpinEditPropertiesValues::ValueType, &TcxSpinEditPropertiesValues::SetValueType)
      .Default(false);
}

// The update block encloses the base's copy as well as the ValueType flag. The cast is tested only
// after the base had its turn, so a source of the base kind still hands over the flags it has.
void TcxSpinEditPropertiesValues::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxSpinEditPropertiesValues*>(Source);
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  if (source) SetValueType(source->FValueType);
}

// Dropping the flag changes what ValueType() of the properties answers: it goes back to the data's
// default, or to float without a provider, while the stored field stays as it was.
void TcxSpinEditPropertiesValues::RestoreDefaults() {
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::RestoreDefaults();
  SetValueType(false);
}

void TcxSpinEditPropertiesValues::SetValueType(bool Value) {
  if (FValueType == Value) return;
  FValueType = Value;
  Changed();
}

// ---- properties -------------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxSpinEditProperties) {
  prop("Alignment", &TcxSpinEditProperties::GetAlignment, &TcxSpinEditProperties::SetAlignment)
      .Stored(&TcxSpinEditProperties::IsAlignmentStored);
  prop("AssignedValues", &TcxSpinEditProperties::AssignedValues, &TcxSpinEditProperties::SetAssignedValues);
  prop("AutoSelect", &TcxSpinEditProperties::AutoSelect, &TcxSpinEditProperties::SetAutoSelect).Default(true);
  prop("BeepOnError", &TcxSpinEditProperties::BeepOnError, &TcxSpinEditProperties::SetBeepOnError).Default(false);
  prop("CanEdit", &TcxSpinEditProperties::CanEdit, &TcxSpinEditProperties::SetCanEdit).Default(true);
  prop("DisplayFormat", &TcxSpinEditProperties::DisplayFormat, &TcxSpinEditProperties::SetDisplayFormat)
      .Stored(&TcxSpinEditProperties::IsDisplayFormatStored);
  prop("EchoMode", &TcxSpinEditProperties::EchoMode, &TcxSpinEditProperties::SetEchoMode).Default(eemNormal);
  prop("EditFormat", &TcxSpinEditProperties::EditFormat, &TcxSpinEditProperties::SetEditFormat)
      .Stored(&TcxSpinEditProperties::IsEditFormatStored);
  prop("ExceptionOnInvalidInput", &TcxSpinEditProperties::ExceptionOnInvalidInput,
       &TcxSpinEditProperties::SetExceptionOnInvalidInput)
      .Default(false);
  prop("HideSelection", &TcxSpinEditProperties::HideSelection, &TcxSpinEditProperties::SetHideSelection)
      .Default(true);
  prop("ImeMode", &TcxSpinEditProperties::ImeMode, &TcxSpinEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxSpinEditProperties::ImeName, &TcxSpinEditProperties::SetImeName);
  prop("ImmediatePost", &TcxSpinEditProperties::ImmediatePost, &TcxSpinEditProperties::SetImmediatePost)
      .Default(false);
  prop("Increment", &TcxSpinEditProperties::Increment, &TcxSpinEditProperties::SetIncrement)
      .Stored(&TcxSpinEditProperties::IsIncrementStored);
  prop("LargeIncrement", &TcxSpinEditProperties::LargeIncrement, &TcxSpinEditProperties::SetLargeIncrement)
      .Stored(&TcxSpinEditProperties::IsLargeIncrementStored);
  prop("MaxValue", &TcxSpinEditProperties::MaxValue, &TcxSpinEditProperties::SetMaxValue)
      .Stored(&TcxSpinEditProperties::IsMaxValueStored);
  prop("MinValue", &TcxSpinEditProperties::MinValue, &TcxSpinEditProperties::SetMinValue)
      .Stored(&TcxSpinEditProperties::IsMinValueStored);
  prop("PasswordChar", &TcxSpinEditProperties::PasswordChar, &TcxSpinEditProperties::SetPasswordChar)
      .Default(char(0));
  prop("ReadOnly", &TcxSpinEditProperties::GetReadOnly, &TcxSpinEditProperties::SetReadOnly)
      .Stored(&TcxSpinEditProperties::IsReadOnlyStored);
  prop("SpinButtons", &TcxSpinEditProperties::SpinButtons, &TcxSpinEditProperties::SetSpinButtons);
  prop("UseCtrlIncrement", &TcxSpinEditProperties::UseCtrlIncrement, &TcxSpinEditProperties::SetUseCtrlIncrement)
      .Default(false);
  prop("UseDisplayFormatWhenEditing", &TcxSpinEditProperties::UseDisplayFormatWhenEditing,
       &TcxSpinEditProperties::SetUseDisplayFormatWhenEditing)
      .Default(false);
  prop("UseLeftAlignmentOnEditing", &TcxSpinEditProperties::UseLeftAlignmentOnEditing,
       &TcxSpinEditProperties::SetUseLeftAlignmentOnEditing)
      .Stored(&TcxSpinEditProperties::IsUseLeftAlignmentOnEditingStored);
  prop("ValidateOnEnter", &TcxSpinEditProperties::ValidateOnEnter, &TcxSpinEditProperties::SetValidateOnEnter)
      .Default(true);
  prop("ValueType", &TcxSpinEditProperties::GetValueType, &TcxSpinEditProperties::SetValueType)
      .Stored(&TcxSpinEditProperties::IsValueTypeStored);
  event("OnChange", &TcxSpinEditProperties::OnChange, &TcxSpinEditProperties::OnChange);
  event("OnEditValueChanged", &TcxSpinEditProperties::OnEditValueChanged,
        &TcxSpinEditProperties::OnEditValueChanged);
  event("OnGetValue", &TcxSpinEditProperties::OnGetValue, &TcxSpinEditProperties::OnGetValue);
  event("OnValidate", &TcxSpinEditProperties::OnValidate, &TcxSpinEditProperties::OnValidate);
}

TcxCustomSpinEditProperties::TcxCustomSpinEditProperties(TPersistent* AOwner)
    : TcxCustomMaskEditProperties(AOwner) {}

// The settings object is owned here. The test covers an object destroyed before AfterConstruction
// has created it.
TcxCustomSpinEditProperties::~TcxCustomSpinEditProperties() {
  if (FSpinButtons) FSpinButtons->Free();
}

// The settings object comes before the inherited call, so it exists for whatever that call sets
// off. The order of the two buttons is a contract: a button's index is cast straight to a step
// kind elsewhere, so 0 has to be down and 1 up, and the fast buttons later take 2 and 3.
void TcxCustomSpinEditProperties::AfterConstruction() {
  FSpinButtons = New<TcxSpinEditButtons>(this);
  inherited::AfterConstruction();
  BeginUpdate();
  Buttons()->Add();  // down
  Buttons()->Add();  // up
  EndUpdate(false);
}

void TcxCustomSpinEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomSpinEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  // The data provider link comes with the editor properties' own copy below.
  AssignedValues()->SetValueType(false);
  if (source->AssignedValues()->ValueType()) SetValueType(source->FValueType);
  inherited::Assign(Source);
  SetCanEdit(source->FCanEdit);
  SetCircular(source->FCircular);
  SetExceptionOnInvalidInput(source->FExceptionOnInvalidInput);
  SetIncrement(source->FIncrement);
  SetLargeIncrement(source->FLargeIncrement);
  FSpinButtons->Assign(source->FSpinButtons);
  SetUseCtrlIncrement(source->FUseCtrlIncrement);
  OnGetValue = source->OnGetValue;
}

// FChanging keeps a notification raised by adding or deleting buttons from starting another round
// of the same work. The FSpinButtons test covers calls that come before AfterConstruction has
// created the settings.
void TcxCustomSpinEditProperties::Changed() {
  if (!FChanging && FSpinButtons) UpdateButtonCount();
  inherited::Changed();
}

// Two buttons normally, four with the fast buttons.
void TcxCustomSpinEditProperties::UpdateButtonCount() {
  int32_t count = Buttons()->Count();
  bool fast = FSpinButtons->ShowFastButtons();
  // Only the exact counts 2 and 4 are acted on. Any other number is left alone, such as the empty
  // collection during construction or one to which further buttons were added.
  if ((fast && count == 2) || (!fast && count == 4)) {
    FChanging = true;
    BeginUpdate();
    // FChanging is cleared after EndUpdate, so that a notification sent by EndUpdate still finds
    // it set.
    EndOnExit update([&] {
      EndUpdate(false);
      FChanging = false;
    });
    if (fast) {
      Buttons()->Add();  // fast down
      Buttons()->Add();  // fast up
    } else {
      // The higher index goes first: deleting button 2 first would move fast up from 3 to 2, and
      // the second call would then miss it. Buttons 0 and 1 keep their places and so their step
      // kinds.
      Buttons()->Delete(3);
      Buttons()->Delete(2);
    }
  }
}

TClass TcxCustomSpinEditProperties::GetContainerClass() const { return TcxSpinEdit::StaticClass(); }

TcxCustomEditViewDataClass TcxCustomSpinEditProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxSpinEditViewData>();
}

TClass TcxCustomSpinEditProperties::GetViewInfoClass() const { return TcxSpinEditViewInfo::StaticClass(); }

// Circular wins over clamping. The answer matters to IncrementValue when a step passes a bound,
// and to GetNewValue when the value already lies outside and the step leads further away.
TcxSpinEditOutOfRangeAction TcxCustomSpinEditProperties::GetOutOfRangeAction() {
  if (FCircular) return sorWrap;
  return CanClampToBounds() ? sorClamp : sorReject;
}

// The type is resolved at each call: an assigned type first, then what the data provider reports,
// then float. Conversions, comparisons and bounds all ask here, so a new provider can change the
// arithmetic without any property being set.
TcxSpinEditValueType TcxCustomSpinEditProperties::ValueType() {
  if (AssignedValues()->ValueType()) return FValueType;
  if (IcxEditDefaultValuesProvider* provider = DefaultValuesProvider())
    return provider->GetDefaultIsFloatValue() ? vtFloat : vtInt;
  return vtFloat;
}

void TcxCustomSpinEditProperties::SetValueType(TcxSpinEditValueType Value) {
  // An equal value ends the call only if it was already assigned. Setting float on an edit that is
  // float by default still has to pin the type, or a provider for integer data would change it
  // later.
  if (AssignedValues()->ValueType() && FValueType == Value) return;
  FValueType = Value;
  BeginUpdate();
  AssignedValues()->SetValueType(true);
  EndUpdate(false);
  Changed();
}

void TcxCustomSpinEditProperties::SetCanEdit(bool Value) {
  if (FCanEdit == Value) return;
  FCanEdit = Value;
  Changed();
}

void TcxCustomSpinEditProperties::SetCircular(bool Value) {
  if (FCircular == Value) return;
  FCircular = Value;
  Changed();
}

void TcxCustomSpinEditProperties::SetExceptionOnInvalidInput(bool Value) {
  if (FExceptionOnInvalidInput == Value) return;
  FExceptionOnInvalidInput = Value;
  Changed();
}

void TcxCustomSpinEditProperties::SetIncrement(double Value) {
  if (FIncrement == Value) return;
  FIncrement = Value;
  Changed();
}

void TcxCustomSpinEditProperties::SetLargeIncrement(double Value) {
  if (FLargeIncrement == Value) return;
  FLargeIncrement = Value;
  Changed();
}

void TcxCustomSpinEditProperties::SetUseCtrlIncrement(bool Value) {
  if (FUseCtrlIncrement == Value) return;
  FUseCtrlIncrement = Value;
  Changed();
}

// ---- number arithmetic ----

Variant TcxCustomSpinEditProperties::GetTypeMaxValue() {
  // Stands in as the upper bound when MinValue and MaxValue do not form a range.
  return ValueType() == vtInt ? Variant(kSpinInt64Max) : Variant(cxSpinEditMaxFloat);
}

Variant TcxCustomSpinEditProperties::GetTypeMinValue() {
  return ValueType() == vtInt ? Variant(kSpinInt64Min) : Variant(cxSpinEditMinFloat);
}

Variant TcxCustomSpinEditProperties::ToValueType(const Variant& AValue) {
  // Anything that is not a number passes through unchanged, so callers can send a Null or an
  // unparsed text through here and still recognise it afterwards.
  if (!IsNumericVariant(AValue)) return AValue;
  if (ValueType() == vtFloat) return Variant(AValue.AsDouble());
  // A double beyond the Int64 range saturates: the platform's conversion would raise an overflow here.
  return Variant(SpinAsInt64(AValue));
}

// Unlike ToValueType this does not saturate: NaN and numbers beyond either end all become the
// Int64 minimum. For bounds this has a use: with MinValue 0 and MaxValue 1e19 the converted
// maximum falls below the minimum, and GetEffectiveMaxValue answers with the type's own maximum.
Variant TcxCustomSpinEditProperties::DoubleAsValueType(double AValue) {
  if (ValueType() == vtFloat) return Variant(AValue);
  int64_t result = 0;
  if (!SpinDoubleToInt64(AValue, result)) result = kSpinInt64Min;
  return Variant(result);
}

namespace {
// -1, 0, 1 for two numeric values of one value type.
int32_t SpinCompare(const Variant& A, const Variant& B, TcxSpinEditValueType AType) {
  // Integers are compared as Int64, since neighbours above 2^53 may be the same number as doubles.
  if (AType == vtInt) {
    int64_t a = SpinAsInt64(A), b = SpinAsInt64(B);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  double a = A.AsDouble(), b = B.AsDouble();
  return a < b ? -1 : a > b ? 1 : 0;
}
}  // namespace

// MaxValue counts only if it is greater than MinValue after conversion to the value type. 0 and 10
// give 10, while 0 and 0 mean no limit and give the type's maximum. For an integer edit 0.2 and
// 0.4 both round to 0, so they form no range either.
Variant TcxCustomSpinEditProperties::GetEffectiveMaxValue() {
  Variant max = DoubleAsValueType(MaxValue());
  if (SpinCompare(max, DoubleAsValueType(MinValue()), ValueType()) <= 0) return GetTypeMaxValue();
  return ToValueType(max);
}

// Makes the same comparison as GetEffectiveMaxValue from the other side, so both bounds fall back
// to the type's limits together and a half-open range does not arise from an unusable pair.
Variant TcxCustomSpinEditProperties::GetEffectiveMinValue() {
  Variant min = DoubleAsValueType(MinValue());
  if (SpinCompare(min, DoubleAsValueType(MaxValue()), ValueType()) >= 0) return GetTypeMinValue();
  return ToValueType(min);
}

// Without a usable MinValue and MaxValue the limits of the type are compared, so the answer is
// then true as well; it does not tell whether bounds were configured.
bool TcxCustomSpinEditProperties::HasDistinctEffectiveBounds() {
  return SpinCompare(GetEffectiveMinValue(), GetEffectiveMaxValue(), ValueType()) < 0;
}

// Each bound is looked at by itself here, so a single defined bound is enough, unlike with the
// effective bounds. A bound is returned as the double it is stored as; GetZeroClampedValue
// converts it to the value type afterwards.
Variant TcxCustomSpinEditProperties::ClampToDefinedBounds(const Variant& AValue) {
  if (!IsNumericVariant(AValue)) return AValue;
  double v = AValue.AsDouble();
  if (HasValueBound(0) && v < MinValue()) return Variant(MinValue());
  if (HasValueBound(1) && v > MaxValue()) return Variant(MaxValue());
  return AValue;
}

// The number an empty edit stands for: 0, moved to the nearest defined bound. With a defined
// MinValue of 5 it is 5, with a defined MaxValue of -3 it is -3.
Variant TcxCustomSpinEditProperties::GetZeroClampedValue() { return ToValueType(ClampToDefinedBounds(Variant(0))); }

bool TcxCustomSpinEditProperties::ParseNumber(const String& AText, Variant& AValue) {
  // Set before parsing, so that each failing return leaves Null rather than an old value of the
  // caller.
  AValue = Null();
  if (ValueType() == vtInt) {
    int64_t value = 0;
    if (!TryStrToInt64(AText, value)) return false;
    AValue = Variant(value);
    return true;
  }
  double value = 0;
  // The range test is written as a negated "inside", because NaN fails both comparisons and is
  // refused that way. "Less than or greater than" would let it through.
  if (!TextToFloat(AText, value) || !(value >= cxSpinEditMinFloat && value <= cxSpinEditMaxFloat)) return false;
  AValue = Variant(value);
  return true;
}

// Text becomes a value in three stages: empty text is Null, or the clamped zero for a required
// field; then the number parser tries; then the OnGetValue handlers get the text. If all fail the
// result is false, and AValue carries the editor's last internal value, or Null without an editor.
// ARaise lets failures leave as exceptions instead.
bool TcxCustomSpinEditProperties::TextToValue(const String& AText, bool ARaise, String& AErrorText, Variant& AValue,
                                              TcxCustomSpinEdit* AEdit) {
  AErrorText.clear();
  if (AText.empty()) {
    IcxEditDefaultValuesProvider* provider = DefaultValuesProvider();
    AValue = provider && provider->GetDefaultRequired() ? GetZeroClampedValue() : Null();
    return true;
  }
  bool ok = ParseNumber(AText, AValue);
  if (!ok) {
    // With an editor, its own properties and those of its repository item are both asked, in this
    // order, so each can have a handler. The loop does not stop at an accepted value, so the later
    // handler's value replaces the earlier one.
    std::vector<TcxCustomSpinEditProperties*> sources;
    if (AEdit) {
      if (auto* own = dynamic_cast<TcxCustomSpinEditProperties*>(AEdit->GetOwnProperties())) sources.push_back(own);
      if (auto* item = dynamic_cast<TcxCustomSpinEditProperties*>(AEdit->GetRepositoryItemProperties()))
        sources.push_back(item);
    } else {
      sources.push_back(this);
    }
    for (TcxCustomSpinEditProperties* source : sources) {
      if (!source->OnGetValue) continue;
      // Preset to true: a handler that does not clear it has not accepted the text, and its value
      // is ignored.
      bool error = true;
      Variant value;
      try {
        source->OnGetValue(AEdit ? static_cast<TObject*>(AEdit) : this, AText, value, AErrorText, error);
      } catch (const EAbort&) {
        // EAbort is the silent exception and goes on unchanged in either mode, instead of being
        // turned into an error text.
        throw;
      } catch (const Exception& e) {
        // With ARaise the handler's message goes on in a plain Exception. Otherwise it becomes the
        // error text, and the search ends as failed even if an earlier source had accepted the
        // text.
        if (ARaise) throw Exception(e.Message());
        AErrorText = e.Message();
        error = true;
        ok = false;
        break;
      }
      if (!error) {
        AValue = value;
        ok = true;
      }
    }
  }
  if (!ok) {
    // A text supplied by a handler takes precedence over the standard message. Without
    // ExceptionOnInvalidInput the text is emptied again, so the caller learns of the failure from
    // the result alone.
    if (AErrorText.empty()) AErrorText = TranslateString(cxSSpinEditInvalidNumericValue);
    if (!FExceptionOnInvalidInput) AErrorText.clear();
    if (ARaise && FExceptionOnInvalidInput) throw Exception(AErrorText);
    AValue = AEdit ? AEdit->InternalValue() : Variant(Null());
  }
  // Runs for all non-empty texts, because a handler may return a number of the other type, such as
  // a double for an integer edit.
  AValue = ToValueType(AValue);
  return ok;
}

// Gives bound minus value: zero or negative towards the minimum, zero or positive towards the
// maximum, as long as the value lies inside. IncrementValue can then compare a step with the room
// left instead of adding first and overflowing.
Variant TcxCustomSpinEditProperties::SaturatedDistanceToBound(const Variant& AValue, bool AToMax) {
  Variant bound = AToMax ? GetEffectiveMaxValue() : GetEffectiveMinValue();
  if (ValueType() == vtInt) {
    int64_t result = 0;
    int64_t b = SpinAsInt64(bound), v = SpinAsInt64(AValue);
    // With no lower bound and a value of 5, the Int64 minimum less 5 does not fit. The sign of the
    // true result is known from comparing the two operands, so the limit on that side is taken.
    if (__builtin_sub_overflow(b, v, &result)) result = b > v ? kSpinInt64Max : kSpinInt64Min;
    return Variant(result);
  }
  double result = bound.AsDouble() - AValue.AsDouble();
  return Variant(std::clamp(result, cxSpinEditMinFloat, cxSpinEditMaxFloat));
}

// Expects a value inside the bounds; GetNewValue deals with the others. The step is compared with
// the room on both sides before anything is added. With bounds 0 to 10, value 8 and step 3 the
// room is -8 to 2, so 3 does not fit: rejecting returns false and leaves 8, clamping gives 10 and
// wrapping gives 0.
bool TcxCustomSpinEditProperties::IncrementValue(Variant& AValue, double AIncrement) {
  Variant increment = ToValueType(Variant(AIncrement));
  Variant lo = SaturatedDistanceToBound(AValue, false);
  Variant hi = SaturatedDistanceToBound(AValue, true);
  TcxSpinEditValueType type = ValueType();
  if (SpinCompare(lo, increment, type) <= 0 && SpinCompare(increment, hi, type) <= 0) {
    if (type == vtInt) {
      int64_t sum = 0;
      if (__builtin_add_overflow(SpinAsInt64(AValue), SpinAsInt64(increment), &sum))
        sum = SpinAsInt64(increment) > 0 ? kSpinInt64Max : kSpinInt64Min;
      AValue = Variant(sum);
    } else {
      AValue = Variant(AValue.AsDouble() + increment.AsDouble());
    }
    return true;
  }
  // At this point the step has left the range on exactly one side, so not being below means being
  // above.
  const bool below = SpinCompare(increment, lo, type) < 0;
  switch (GetOutOfRangeAction()) {
    case sorReject: return false;
    case sorClamp: AValue = below ? GetEffectiveMinValue() : GetEffectiveMaxValue(); return true;
    case sorWrap: break;
  }
  // Wrapping moves around the cycle min..max of max - min + 1 values. The position is taken modulo the
  // cycle, so that a step longer than the cycle still lands inside the bounds.
  if (type == vtInt) {
    // The full Int64 range has 2^64 values, a cycle length that fits no 64-bit integer, so the
    // whole calculation is done in 128 bits.
    const __int128 min = SpinAsInt64(GetEffectiveMinValue());
    const __int128 max = SpinAsInt64(GetEffectiveMaxValue());
    const __int128 cycle = max - min + 1;
    __int128 position = (static_cast<__int128>(SpinAsInt64(AValue)) - min + SpinAsInt64(increment)) % cycle;
    // The remainder keeps the sign of the dividend in C++. With bounds 0 to 10, value 2 and step
    // -5 the position is -3; adding the cycle of 11 gives 8.
    if (position < 0) position += cycle;
    AValue = Variant(static_cast<int64_t>(min + position));
    return true;
  }
  const double min = GetEffectiveMinValue().AsDouble();
  const double max = GetEffectiveMaxValue().AsDouble();
  const double cycle = max - min + 1;
  // With the type's full range the width can overflow to infinity, and no position in the cycle
  // can be computed. The value then stops at the bound it passed.
  if (!std::isfinite(cycle)) {
    AValue = below ? Variant(min) : Variant(max);
    return true;
  }
  double position = std::fmod(AValue.AsDouble() - min + increment.AsDouble(), cycle);
  if (position < 0) position += cycle;
  // A fractional step can land in the last unit of the cycle, past the maximum: passing a bound wraps to the
  // other bound then, as a whole step would.
  if (min + position > max)
    AValue = Variant(below ? max : min);
  else
    AValue = Variant(min + position);
  return true;
}

// ---- the core's questions ----

Variant TcxCustomSpinEditProperties::NormalizeEditValue(const Variant& AValue) {
  // A blank value becomes plain 0 here, without regard to the bounds; GetZeroClampedValue is the
  // one that respects them. Text that holds no number is returned as it came, so that the caller
  // can still see it.
  if (IsBlankVariant(AValue)) return ToValueType(Variant(0));
  if (VarIsStr(AValue)) {
    Variant parsed;
    if (ParseNumber(VarToStr(AValue), parsed)) return ToValueType(parsed);
    return AValue;
  }
  return ToValueType(AValue);
}

// Shared by the two validity questions; only one of them wants the normalized value, hence the
// optional pointer. Numbers go through their text and the parser too, so an integer edit refuses
// 1.5 instead of rounding it. The bounds are not tested here.
bool TcxCustomSpinEditProperties::CheckEditValue(const Variant& AEditValue, Variant* ANormalized) {
  try {
    if (VarIsStr(AEditValue) || IsNumericVariant(AEditValue)) {
      Variant parsed;
      if (!ParseNumber(VarToStr(AEditValue), parsed)) return false;
      Variant normalized = NormalizeEditValue(parsed);
      if (ANormalized) *ANormalized = std::move(normalized);
      return true;
    }
    // Null and date values skip the parser and are accepted directly in their normalized form.
    // Kinds of value that neither branch names end in false.
    if (VarIsNull(AEditValue) || IsDateTimeVariant(AEditValue)) {
      Variant normalized = NormalizeEditValue(AEditValue);
      if (ANormalized) *ANormalized = std::move(normalized);
      return true;
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    return false;
  }
  return false;
}

// The caller's value is replaced only on success; after a refusal it is unchanged.
bool TcxCustomSpinEditProperties::IsEditValueValid(Variant& AEditValue, bool) {
  Variant normalized;
  if (!CheckEditValue(AEditValue, &normalized)) return false;
  AEditValue = std::move(normalized);
  return true;
}

bool TcxCustomSpinEditProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool) {
  return CheckEditValue(AEditValue, nullptr);
}

// Numeric text must parse, or the value is refused. A number outside the effective bounds is not
// refused here: it is passed on as text in the parser's reading. Reporting it is left to
// CheckDisplayValue.
bool TcxCustomSpinEditProperties::NormalizeEditValue(Variant& AValue, bool AEditFocused) {
  if (!inherited::NormalizeEditValue(AValue, AEditFocused)) return false;
  String text = VarToStr(AValue);
  if (text.empty() || !ValidatesNumericText()) return true;
  Variant number;
  try {
    if (!ParseNumber(text, number)) return false;
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    return false;
  }
  if (HasDistinctEffectiveBounds()) {
    TcxSpinEditValueType type = ValueType();
    if (SpinCompare(number, GetEffectiveMinValue(), type) < 0 || SpinCompare(number, GetEffectiveMaxValue(), type) > 0)
      AValue = Variant(VarToStr(number));
  }
  return true;
}

int32_t TcxCustomSpinEditProperties::GetEditValueSource(bool AEditFocused) const {
  return !AEditFocused && !AssignedValues()->DisplayFormat() ? 1 : 0;
}

// An edit without a value shows the clamped zero, formatted as it would be without the focus.
Variant TcxCustomSpinEditProperties::GetEmptyDisplayValue() {
  Variant display;
  ConvertToDisplayValue(GetZeroClampedValue(), display, false);
  return display;
}

// An integer value is written with all its digits: the general number form with 15 digits of precision
// would round the large ones (the Int64 maximum would show as 9.22337203685478E18).
void TcxCustomSpinEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                        bool AEditFocused) {
  // Booleans count as integers for the helper but are excluded here. They go to the inherited
  // conversion, as do floats, currency and everything with a format of its own.
  if (ValueType() == vtInt && SpinIsIntegerVariant(AEditValue) && VarType(AEditValue) != varBoolean) {
    bool isCurrency = false, fromData = false;
    String format;
    if (AEditFocused)
      ResolveEditFormat(isCurrency, fromData, format, nullptr);
    else
      format = DisplayFormat();
    if (format.empty() && !isCurrency) {
      ADisplayValue = Variant(IntToStr(AEditValue.AsInt64()));
      return;
    }
  }
  inherited::ConvertToDisplayValue(AEditValue, ADisplayValue, AEditFocused);
}

void TcxCustomSpinEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                    IcxEditValidationSite* AEdit, bool& AError) {
  auto* edit = dynamic_cast<TcxCustomSpinEdit*>(AEdit);
  Variant value;
  // Only text the user typed is parsed. Otherwise the internal value is used, because the text
  // shown may be a formatted, shortened form: a value of 3.14159 shown with two decimals would
  // come back as 3.14.
  if (!edit || edit->IsTypedText()) {
    if (!TextToValue(VarToStr(ADisplayValue), false, AErrorText, value, edit)) AError = true;
  } else {
    value = edit->InternalValue();
  }
  if (!AError) {
    // An accepted empty text still ends as a number: the clamped zero is what gets displayed and
    // tested against the bounds.
    if (VarIsNull(value) || VarIsEmpty(value)) value = GetZeroClampedValue();
    value = ToValueType(value);
    ADisplayValue = Variant(edit ? edit->GetDisplayTextForValue(value) : GetDisplayTextFor(value, true));
    // The display value is rebuilt before this test, so a number out of bounds is reported while
    // it stands in its normalized form. It is not clamped here.
    if (HasDistinctEffectiveBounds() && IsNumericVariant(value)) {
      TcxSpinEditValueType type = ValueType();
      if (SpinCompare(value, GetEffectiveMinValue(), type) < 0 ||
          SpinCompare(value, GetEffectiveMaxValue(), type) > 0) {
        AError = true;
        AErrorText = TranslateString(cxSSpinEditValueOutOfBounds);
      }
    }
  }
  // The core's validation, past the text and mask checks (the value checks above replace them).
  TcxCustomEditProperties::CheckDisplayValue(ADisplayValue, AErrorText, AEdit, AError);
}

// ---- the editor control -----------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxSpinEdit) {
  prop("AutoSize", &TcxSpinEdit::AutoSize, &TcxSpinEdit::SetAutoSize).Default(true);
  // Published by every text editor a form holds.
  prop("DragKind", &TcxSpinEdit::DragKind, &TcxSpinEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxSpinEdit::ImeMode, &TcxSpinEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxSpinEdit::ImeName, &TcxSpinEdit::SetImeName);
  prop("BeepOnEnter", &TcxSpinEdit::BeepOnEnter, &TcxSpinEdit::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxSpinEdit::Properties, &TcxSpinEdit::SetProperties);
  prop("Style", &TcxSpinEdit::Style, &TcxSpinEdit::SetStyle);
  prop("StyleDisabled", &TcxSpinEdit::StyleDisabled, &TcxSpinEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxSpinEdit::StyleFocused, &TcxSpinEdit::SetStyleFocused);
  prop("StyleHot", &TcxSpinEdit::StyleHot, &TcxSpinEdit::SetStyleHot);
  prop("Value", &TcxSpinEdit::Value, &TcxSpinEdit::SetValueProp).Stored(&TcxSpinEdit::IsValueStored);
  event("OnEditing", &TcxSpinEdit::OnEditing, &TcxSpinEdit::OnEditing);
}

TcxCustomSpinEdit::TcxCustomSpinEdit(TComponent* AOwner) : TcxCustomMaskEdit(AOwner) {}

void TcxCustomSpinEdit::AfterConstruction() {
  inherited::AfterConstruction();
  FEditValue = Variant(0);
  FInternalValue = Variant(0);
  // 0 means that no step key is held; otherwise the field holds the step kind plus 1, because the
  // kind for down is itself 0.
  FPressedState = 0;
}

// The timer goes first, so that no tick reaches an edit that is being taken apart.
void TcxCustomSpinEdit::BeforeDestruction() {
  if (FTimer) {
    FTimer->Free();
    FTimer = nullptr;
  }
  inherited::BeforeDestruction();
}

TcxContainerStyleValues TcxCustomSpinEdit::GetHiddenStyleValues() const {
  return inherited::GetHiddenStyleValues() + TcxContainerStyleValues{svPopupBorderStyle};
}

// AfterConstruction starts the edit at 0, so only another value has to be stored.
bool TcxCustomSpinEdit::IsValueStored() { return !VariantValuesEqualEx(GetValue(), Variant(0)); }

// Returns the step with its sign, negative for the two down kinds. For an integer edit it is
// rounded before the sign is applied, with ties to even: 2.5 steps by 2, and 0.4 becomes 0 and
// does not move the value.
double TcxCustomSpinEdit::GetIncrement(TcxSpinEditStepKind AKind) {
  TcxCustomSpinEditProperties* properties = ActiveProperties();
  double result = AKind == sskFastDown || AKind == sskFastUp ? properties->LargeIncrement() : properties->Increment();
  if (properties->ValueType() == vtInt) result = static_cast<double>(SpinSaturatedInt64(result));
  return AKind == sskDown || AKind == sskFastDown ? -result : result;
}

// With the focus, typed text is parsed and otherwise the internal value counts; what is not a
// number becomes 0. Without the focus the edit value counts, and the fallback is the clamped zero
// instead. Parsing typed text can raise when ExceptionOnInvalidInput is set, which
// ClampToValueBounds avoids by parsing for itself.
Variant TcxCustomSpinEdit::GetValue() {
  TcxCustomSpinEditProperties* properties = ActiveProperties();
  Variant value;
  if (IsEditFocused()) {
    if (FIsTypedText)
      DisplayToEditValue(Variant(Text()), value);
    else
      value = FInternalValue;
    if (!IsNumericVariant(value)) value = Variant(0);
  } else {
    value = EditValue();
    // A text value counts by the number it holds; one that holds none is treated like Null.
    if (VarIsStr(value)) {
      Variant parsed;
      value = properties->ParseNumber(VarToStr(value), parsed) ? parsed : Variant(Null());
    }
    if (!IsNumericVariant(value)) value = properties->GetZeroClampedValue();
  }
  return properties->ToValueType(value);
}

String TcxCustomSpinEdit::GetDisplayTextForValue(const Variant& AValue) {
  return ActiveProperties()->GetDisplayTextFor(AValue, IsEditFocused());
}

// Values that are not numbers are ignored without an error. The validity check also normalizes the
// local copy, so what gets applied already has the value type.
void TcxCustomSpinEdit::SetValue(const Variant& AValue) {
  if (!IsNumericVariant(AValue)) return;
  Variant value = AValue;
  if (ActiveProperties()->IsEditValueValid(value, IsEditFocused())) ApplyEditValue(value);
}

// False means that the step leads nowhere. A value outside the bounds is not stepped but brought
// in: with bounds 1 to 10 and value 0, up gives 1, and down gives 10 when wrapping and fails
// otherwise. Value 15 goes down to 10, not to 14. Only a value inside goes through IncrementValue.
bool TcxCustomSpinEdit::GetNewValue(TcxSpinEditStepKind AKind, Variant& AValue) {
  TcxCustomSpinEditProperties* properties = ActiveProperties();
  TcxSpinEditValueType type = properties->ValueType();
  const bool up = AKind == sskUp || AKind == sskFastUp;
  const bool wrap = properties->GetOutOfRangeAction() == sorWrap;
  AValue = GetValue();
  Variant min = properties->GetEffectiveMinValue();
  Variant max = properties->GetEffectiveMaxValue();
  if (SpinCompare(AValue, min, type) < 0) {
    if (up)
      AValue = min;
    else if (wrap)
      AValue = max;
    else
      return false;
  } else if (SpinCompare(AValue, max, type) > 0) {
    if (!up)
      AValue = max;
    else if (wrap)
      AValue = min;
    else
      return false;
  } else if (!properties->IncrementValue(AValue, GetIncrement(AKind))) {
    return false;
  }
  AValue = properties->ToValueType(AValue);
  return true;
}

// Keys, wheel, button presses and timer ticks all step through here. Asking for permission and
// changing the text can run handlers that destroy the edit, so the alive link is tested after them
// before any member is touched. The result tells whether the displayed text changed.
bool TcxCustomSpinEdit::DoIncrement(TcxSpinEditStepKind AKind) {
  bool changed = false;
  cx_edit_detail::TAliveLink alive(this);
  WithEditChangeEventsLocked([&] {
    Variant value;
    if (!DoEditing() || !alive) return;
    if (!GetNewValue(AKind, value)) return;
    String oldText = Text();
    int32_t selStart = SelStart(), selLength = SelLength();
    String newText = GetDisplayTextForValue(value);
    // The exact number is stored before the text is replaced. The text may show it shortened, and
    // the next step has to start from the number.
    FInternalValue = value;
    bool savedAction = KeyboardAction();
    SetKeyboardAction(true);
    {
      // The flag is restored on leaving the block even when setting the text raises, but only if
      // the edit still exists.
      ScopeExit restore([&] {
        if (alive) SetKeyboardAction(savedAction);
      });
      SetInnerEditDisplayValue(Variant(newText));
    }
    if (!alive) return;
    // Texts are compared, not values. A step too small to show in the display format leaves the
    // edit unmarked, although the internal value has moved on.
    changed = oldText != newText;
    if (!changed) return;
    SetModifiedAfterEnter(true);
    if (ActiveProperties()->KeepsSelectionOnIncrement())
      SetSelection(selStart, selLength);
    else
      SetSelection(Utf8Length(Text()), 0);
    if (ActiveProperties()->ImmediatePost() && CanPostEditValue() && DoValidateEdit(true)) {
      if (!alive) return;
      PostEditValue(false);
      if (alive) RefreshDisplayFromEditValue();
    }
  });
  return changed;
}

// ---- press state and auto-repeat ----

void TcxCustomSpinEdit::InvalidateSpinButtons() {
  if (!HandleAllocated() || !EditViewInfo()) return;
  TcxCustomEditViewInfo* vi = EditViewInfo();
  // Only the button rectangles are marked for painting, without erasing the background, so that a
  // repeating step does not redraw the whole edit.
  for (int32_t i = 0; i < vi->ButtonCount(); ++i) ::InvalidateRect(Handle(), &vi->Button(i)->Bounds, FALSE);
}

void TcxCustomSpinEdit::SetPressedState(int32_t Value) {
  if (FPressedState == Value) return;
  // The state is stored even without a window, since the view data reads it for the look of the
  // buttons. Only the visible refresh needs the handle.
  FPressedState = Value;
  if (!HandleAllocated() || IsEditDestroying()) return;
  UpdateStateAtCursor();
  InvalidateSpinButtons();
}

void TcxCustomSpinEdit::StopTracking() {
  FCapturedButton = -1;
  SetPressedState(0);
  if (FTimer) {
    // The field is emptied before the timer is freed, so that code called from there finds no
    // timer to free a second time.
    TcxTimer* timer = FTimer;
    FTimer = nullptr;
    timer->Free();
  }
  // Comes last, because ReleaseCapture notifies the window, which should find the tracking state
  // already cleared. A capture held by another window is left alone.
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

void TcxCustomSpinEdit::TimerTick(TObject*) {
  if (!FTimer) return;
  // The first tick comes after the longer initial delay; from then on the repeat interval applies.
  FTimer->SetInterval(cxSpinEditRepeatInterval);
  TcxCustomEditViewInfo* vi = EditViewInfo();
  // Without a pressed button the tick does nothing but leaves the timer running, so the repeat can
  // go on when a button is pressed again. RefreshContainer ends it once the mouse capture is gone
  // too.
  if (!vi || vi->PressedButton < 0) return;
  int32_t index = ButtonIndexOfVisible(vi->PressedButton);
  // Further buttons after the four spin buttons do not step. Nothing may follow this call, as the
  // step can destroy the edit.
  if (index >= 0 && index <= sskFastUp) DoIncrement(static_cast<TcxSpinEditStepKind>(index));
}

void TcxCustomSpinEdit::DoButtonDown(int32_t AVisibleIndex) {
  inherited::DoButtonDown(AVisibleIndex);
  // While a step key is held, the mouse does not start a second series of steps.
  if (FPressedState != 0) return;
  // Hidden buttons shift the visible numbering: with down hidden, visible button 0 is button 1,
  // which is up. The step kind has to come from the real index.
  int32_t index = ButtonIndexOfVisible(AVisibleIndex);
  if (index < 0 || index > sskFastUp) return;
  // Set before the first step, so that a StopTracking during that step, such as after a focus
  // change in a handler, can be recognised by the -1 afterwards and no timer is started.
  FCapturedButton = index;
  cx_edit_detail::TAliveLink alive(this);
  DoIncrement(static_cast<TcxSpinEditStepKind>(index));
  if (!alive || FCapturedButton < 0) return;
  if (ActiveProperties()->ReadOnly() || !DataBinding()->CanModify()) return;
  if (FTimer) FTimer->Free();
  // Created without an owner, so the edit has to free it itself; StopTracking, the step keys and
  // BeforeDestruction do.
  FTimer = New<TcxTimer>(nullptr);
  FTimer->SetOnTimer(TNotifyEvent(this, &TcxCustomSpinEdit::TimerTick));
  FTimer->SetInterval(cxSpinEditFirstRepeatInterval);
}

void TcxCustomSpinEdit::DoButtonUp(int32_t AVisibleIndex) { inherited::DoButtonUp(AVisibleIndex); }

void TcxCustomSpinEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::MouseUp(Button, Shift, X, Y);
  if (alive && (FCapturedButton >= 0 || FTimer)) StopTracking();
}

void TcxCustomSpinEdit::FocusChanged() {
  cx_edit_detail::TAliveLink alive(this);
  inherited::FocusChanged();
  // The pressed state is cleared too: once the focus is elsewhere, the release of a held step key
  // no longer arrives here.
  if (alive && (FCapturedButton >= 0 || FTimer || FPressedState != 0)) StopTracking();
}

void TcxCustomSpinEdit::DblClick() {
  POINT p{};
  GetCursorPos(&p);
  bool onButton = false;
  if (HandleAllocated() && EditViewInfo()) {
    p = ScreenToClient(p);
    for (int32_t i = 0; i < EditViewInfo()->ButtonCount(); ++i)
      if (PtInRect(&EditViewInfo()->Button(i)->Data.VisibleRect, p)) onButton = true;
  }
  // In fast clicking, every second press arrives as a double click. Over a button it must not end
  // the tracking, or that press would lose its repeat; anywhere else the tracking stops.
  if (!onButton) StopTracking();
  inherited::DblClick();
}

bool TcxCustomSpinEdit::RefreshContainer(POINT P, uint8_t AButton, TShiftState AShift, bool AIsMouseEvent) {
  cx_edit_detail::TAliveLink alive(this);
  bool result = inherited::RefreshContainer(P, AButton, AShift, AIsMouseEvent);
  if (!alive) return result;
  TcxCustomEditViewInfo* vi = EditViewInfo();
  // Both conditions are needed. With the capture still held, the mouse may only have slid off the
  // button and can return, so the timer stays.
  if (FTimer && vi && vi->PressedButton < 0 && !(HandleAllocated() && GetCapture() == Handle())) StopTracking();
  return result;
}

void TcxCustomSpinEdit::InitializeViewData(TcxCustomEditViewData* AViewData) { inherited::InitializeViewData(AViewData); }

bool TcxCustomSpinEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, POINT MousePos) {
  if (WheelDelta != 0 && CanHandleMouseWheel(Shift)) {
    // One message makes one step, however large the delta. It counts as handled even when the
    // value could not move, so that the wheel does not go on to scroll a parent when the value
    // stands at its bound.
    DoIncrement(WheelDelta < 0 ? sskDown : sskUp);
    return true;
  }
  return inherited::DoMouseWheel(Shift, WheelDelta, MousePos);
}

// ---- keys and characters ----

void TcxCustomSpinEdit::DoEditKeyDown(uint16_t& Key, TShiftState Shift) {
  // Starts as "not typed" for each key and is set again below for keys that may change the text.
  // InnerEditChanged then takes it over for the change that follows.
  FIsTypedTextAction = false;
  TcxCustomSpinEditProperties* properties = ActiveProperties();
  // With UseCtrlIncrement the four keys step only together with Ctrl; without it they go on to the
  // text editor as usual.
  if (SpinIsSpinKey(Key) && (!properties->UseCtrlIncrement() || Shift.Contains(ssCtrl))) {
    if (!ModifiedAfterEnter() && !DoEditing()) {
      Key = 0;
      return;
    }
    TcxSpinEditStepKind kind = Key == VK_UP ? sskUp : Key == VK_DOWN ? sskDown : Key == VK_PRIOR ? sskFastUp : sskFastDown;
    cx_edit_detail::TAliveLink alive(this);
    SetPressedState(kind + 1);
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    // A mouse repeat is ended piece by piece here rather than by StopTracking, which would also
    // clear the pressed state just set for the key.
    FCapturedButton = -1;
    if (FTimer) {
      FTimer->Free();
      FTimer = nullptr;
    }
    DoIncrement(kind);
    if (alive) Key = 0;
    return;
  }
  if (FCapturedButton >= 0 || FTimer || FPressedState != 0) StopTracking();
  // Escape is the exception because it takes an entry back: the text it restores is not typed, so
  // it must not be parsed in place of the internal value.
  if (Key != VK_ESCAPE) FIsTypedTextAction = true;
  // With CanEdit off the text is locked against typing, while the step keys have already been
  // handled above. The key is still reported through DoAfterKeyDown before it is swallowed.
  if (!properties->CanEdit() && IsModifyingKey(Key, Shift)) {
    DoAfterKeyDown(Key, Shift);
    Key = 0;
    return;
  }
  inherited::DoEditKeyDown(Key, Shift);
}

// Ends the pressed look of the button, which CanPressButton waits for before the mouse may press
// one again.
void TcxCustomSpinEdit::DoEditKeyUp(uint16_t& Key, TShiftState Shift) {
  if (SpinIsSpinKey(Key)) StopTracking();
  inherited::DoEditKeyUp(Key, Shift);
}

void TcxCustomSpinEdit::DoEditKeyPress(char32_t& Key) {
  // Point and comma both become the current decimal separator, so either key works under any
  // regional setting. With a comma as separator, "1.5" is entered as "1,5".
  if (Key == U'.' || Key == U',') {
    char sep = FormatSettings().DecimalSeparator;
    if (sep) Key = static_cast<char32_t>(static_cast<unsigned char>(sep));
  }
  // Other control characters skip the check and reach the inherited handler. Backspace is named
  // because it changes the text and is refused when CanEdit is off.
  if (IsPrintableChar(Key) || Key == 8 || Key == U'.') {
    if (IsValidChar(Key)) {
      FIsTypedTextAction = true;
    } else {
      Key = 0;
      MessageBeep(0);
      return;
    }
  }
  inherited::DoEditKeyPress(Key);
}

bool TcxCustomSpinEdit::IsValidChar(char32_t AChar) {
  TcxCustomSpinEditProperties* properties = ActiveProperties();
  bool handler = properties->OnGetValue.Assigned();
  if (auto* own = dynamic_cast<TcxCustomSpinEditProperties*>(GetOwnProperties()))
    handler = handler || own->OnGetValue.Assigned();
  // A handler for OnGetValue may understand texts that are no plain numbers, so its presence lifts
  // the character filter. It does so only while typing is allowed at all.
  if (properties->CanEdit() && handler) return true;
  if (!properties->CanEdit() && (AChar == 8 || AChar >= 32)) return false;
  if (AChar < 32) return true;
  if (AChar < 256 && properties->ValidChars()[AChar]) return true;
  if (properties->ValueType() == vtFloat && SpinIsCharDecimalSeparator(AChar)) return true;
  // Characters above ASCII get this far only if neither ValidChars nor the decimal separator
  // admits them; the tests that follow work on a single char.
  if (AChar >= 128) return false;
  char c = static_cast<char>(AChar);
  if (properties->ValueType() == vtFloat) return IsNumericChar(c, 2);
  return IsNumericChar(c, 0) || c == 'e' || c == 'E';
}

// ---- text and values ----

void TcxCustomSpinEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  String error;
  // Raising is allowed here, yet an unreadable text raises only with ExceptionOnInvalidInput or
  // when an OnGetValue handler itself throws. Otherwise the result is the last internal value.
  ActiveProperties()->TextToValue(VarToStr(ADisplayValue), true, error, AEditValue, this);
}

void TcxCustomSpinEdit::RefreshDisplayFromEditValue() {
  Variant value = EditValue();
  TcxCustomSpinEditProperties* properties = ActiveProperties();
  // Set before the inherited call rebuilds the display. IsEditValueValid normalizes the local copy
  // in passing, so the internal value is a number of the value type; an edit value that is refused
  // gives the clamped zero.
  FInternalValue = properties->IsEditValueValid(value, IsEditFocused()) ? value : properties->GetZeroClampedValue();
  inherited::RefreshDisplayFromEditValue();
}

void TcxCustomSpinEdit::RefreshEditValueFromDisplay() {
  cx_edit_detail::TAliveLink alive(this);
  inherited::RefreshEditValueFromDisplay();
  // After typed text has become the edit value, the internal value follows it, so that the next
  // step starts from the accepted number.
  if (alive) FInternalValue = ActiveProperties()->ToValueType(EditValue());
}

void TcxCustomSpinEdit::InnerEditChanged(TObject* Sender) {
  // The typed mark holds for one change only. A text set by code, as DoIncrement does, finds it
  // cleared and is recorded as not typed, which makes GetValue and CheckDisplayValue use the exact
  // internal value.
  FIsTypedText = FIsTypedTextAction;
  FIsTypedTextAction = false;
  inherited::InnerEditChanged(Sender);
}

void TcxCustomSpinEdit::PasteFromClipboard() {
  if (!ActiveProperties()->CanEdit() && KeyboardAction()) return;
  // Pasted text has to be parsed like typed text. The mark is reset on the way out as well,
  // because a paste that changes nothing never reaches InnerEditChanged to use it up.
  FIsTypedTextAction = true;
  ScopeExit restore([&] { FIsTypedTextAction = false; });
  inherited::PasteFromClipboard();
}

void TcxCustomSpinEdit::CutToClipboard() {
  if (!ActiveProperties()->CanEdit() && KeyboardAction()) return;
  inherited::CutToClipboard();
}

void TcxCustomSpinEdit::ClampToValueBounds() {
  TcxCustomSpinEditProperties* properties = ActiveProperties();
  if (!properties->HasDistinctEffectiveBounds()) return;
  TcxSpinEditValueType type = properties->ValueType();
  // A text that is no number is left for validation to report: a property change must not raise.
  Variant value;
  if (IsEditFocused() && FIsTypedText) {
    String error;
    if (!properties->TextToValue(Text(), false, error, value, this) || !IsNumericVariant(value)) return;
  } else {
    value = GetValue();
  }
  Variant min = properties->GetEffectiveMinValue();
  Variant max = properties->GetEffectiveMaxValue();
  if (SpinCompare(value, min, type) < 0)
    SetValue(min);
  else if (SpinCompare(value, max, type) > 0)
    SetValue(max);
}

void TcxCustomSpinEdit::PropertiesChanged(TObject* Sender) {
  cx_edit_detail::TAliveLink alive(this);
  inherited::PropertiesChanged(Sender);
  if (!alive || IsEditDestroying()) return;
  // Only a value the user has already modified follows new bounds. A value that merely came from
  // the data stays as it is, and nothing is changed at design time.
  if (!ComponentState().Contains(csDesigning) && ModifiedAfterEnter()) ClampToValueBounds();
}

// ---- view info --------------------------------------------------------------------------------------------------

void TcxSpinEditViewInfo::Assign(TObject* Source) {
  inherited::Assign(Source);
  if (auto* source = dynamic_cast<TcxSpinEditViewInfo*>(Source)) {
    ArrowSize = source->ArrowSize;
    ButtonsPosition = source->ButtonsPosition;
    DelimiterLine = source->DelimiterLine;
    NativeTheme = source->NativeTheme;
  }
}

void TcxSpinEditViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  if (!IsRectEmpty(&DelimiterLine)) OffsetRect(&DelimiterLine, DX, DY);
}

// Gives the step kind of a visible button, or -1 for an index out of range and for further buttons
// after the spin buttons. Painting and layout use the -1 to leave those to the base.
int32_t TcxSpinEditViewInfo::ButtonKind(int32_t AVisibleIndex) const {
  if (AVisibleIndex < 0 || AVisibleIndex >= ButtonCount()) return -1;
  int32_t index = Button(AVisibleIndex)->Data.ButtonIndex;
  return index >= 0 && index <= sskFastUp ? index : -1;
}

void TcxSpinEditViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  inherited::PaintBackground(ACanvas);
  // Fills the one pixel between two natively drawn buttons; without a theme the rectangle is
  // empty.
  if (!IsRectEmpty(&DelimiterLine)) FillRectWithBrush(ACanvas->Handle(), DelimiterLine, GetSolidBrush(BackgroundColor));
}

void TcxSpinEditViewInfo::DrawButtonContent(TcxCanvas* ACanvas, int32_t AIndex, const RECT& ARect,
                                            TColor AContentColor, TColor ABackgroundColor) {
  int32_t kind = ButtonKind(AIndex);
  if (kind < 0) {
    inherited::DrawButtonContent(ACanvas, AIndex, ARect, AContentColor, ABackgroundColor);
    return;
  }
  if (ARect.right <= ARect.left || ARect.bottom <= ARect.top) return;
  const TcxEditButtonViewInfoData& d = Button(AIndex)->Data;
  if (d.NativePart != 0) return;  // the theme drew the whole button
  FillRectWithBrush(ACanvas->Handle(), ARect, GetSolidBrush(ABackgroundColor));
  const bool up = kind == sskUp || kind == sskFastUp;
  const bool fast = kind == sskFastUp || kind == sskFastDown;
  // Side by side, right stands for up and left for down; stacked, the arrows point the way they
  // step.
  TcxPainterArrowDirection direction =
      ButtonsPosition == sbpVert ? (up ? padUp : padDown) : (up ? padRight : padLeft);
  const bool pressed = d.State == cxEditButtonStatePressed;
  if (d.State == cxEditButtonStateDisabled) {
    // Embossed: a light copy one pixel down and right under the shadow copy.
    RECT shifted = ARect;
    OffsetRect(&shifted, 1, 1);
    DrawArrows(ACanvas, ArrowSize, shifted, direction, fast, false, clBtnHighlight);
    DrawArrows(ACanvas, ArrowSize, ARect, direction, fast, false, clBtnShadow);
    return;
  }
  DrawArrows(ACanvas, ArrowSize, ARect, direction, fast, pressed, AContentColor);
}

void TcxSpinEditViewInfo::DrawButton(TcxCanvas* ACanvas, int32_t AIndex) {
  const TcxEditButtonViewInfoData& d = Button(AIndex)->Data;
  // One theme part covers the whole button, arrow included. Further buttons and those laid out
  // without a theme take the inherited path.
  if (NativeTheme && d.NativePart != 0 && ButtonKind(AIndex) >= 0) {
    if (HTHEME theme = OpenTheme(totSpin)) {
      DrawThemeBackgroundRect(theme, ACanvas->Handle(), d.NativePart, d.NativeState, Button(AIndex)->Bounds);
      return;
    }
  }
  inherited::DrawButton(ACanvas, AIndex);
}

// ---- view data --------------------------------------------------------------------------------------------------

void TcxSpinEditViewData::CalculateButtonsViewInfo(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                   TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                   TMouseButton AButton, POINT AMousePos) {
  // The base has to run first, since it sets the State from which the theme state is derived
  // below.
  inherited::CalculateButtonsViewInfo(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxSpinEditViewInfo*>(AViewInfo);
  if (!vi) return;
  HTHEME theme = vi->NativeTheme ? OpenTheme(totSpin) : nullptr;
  for (int32_t i = 0; i < vi->ButtonCount(); ++i) {
    TcxEditButtonViewInfoData& d = vi->Button(i)->Data;
    const int32_t kind = vi->ButtonKind(i);
    // Without a theme the native fields of spin buttons are reset, because a part left from an
    // earlier layout would keep DrawButtonContent from painting the arrow. Further buttons keep
    // what the base gave them.
    if (!theme || kind < 0) {
      if (kind >= 0) {
        d.NativePart = 0;
        d.NativeState = 0;
        d.NativePartiallyTransparent = false;
      }
      continue;
    }
    const bool up = kind == sskUp || kind == sskFastUp;
    const bool fast = kind == sskFastUp || kind == sskFastDown;
    // The fast buttons stand beside the stacked pair at full height, so they take the horizontal
    // parts even in the vertical layout.
    d.NativePart = vi->ButtonsPosition == sbpVert && !fast ? (up ? 1 : 2) : (up ? 3 : 4);
    static constexpr int32_t kSpinStates[] = {4, 1, 3, 2};  // by disabled, normal, pressed, hot
    // The table is indexed by the button state; a state beyond hot is treated as normal, so the
    // index stays inside its four entries.
    d.NativeState = kSpinStates[d.State <= cxEditButtonStateHot ? d.State : cxEditButtonStateNormal];
    d.NativePartiallyTransparent = IsThemeBackgroundPartiallyTransparent(theme, d.NativePart, d.NativeState) != 0;
  }
}

bool TcxSpinEditViewData::CanPressButton(TcxCustomEditViewInfo*, int32_t) {
  auto* edit = dynamic_cast<TcxCustomSpinEdit*>(Edit);
  // A step key being held blocks the mouse. View data without a spin edit, as when a cell is only
  // painted, has no such state and does not block.
  return !edit || edit->PressedState() == 0;
}

bool TcxSpinEditViewData::IsButtonPressed(TcxCustomEditViewInfo* AViewInfo, int32_t AButtonVisibleIndex) {
  auto* edit = dynamic_cast<TcxCustomSpinEdit*>(Edit);
  if (!edit || edit->PressedState() == 0) return false;
  // Shows the button of a held step key as pressed. The state is the kind plus 1, so state 2
  // belongs to button 1, which is up.
  return AViewInfo->Button(AButtonVisibleIndex)->Data.ButtonIndex == edit->PressedState() - 1;
}

// The width follows the height of a text line, not the bounds: an editor measured on unlimited bounds gets
// buttons of its real size.
int32_t TcxSpinEditViewData::GetSmallButtonWidth(TcxCanvas* ACanvas, TcxSpinEditViewInfo* AViewInfo,
                                                 const RECT& AContent) {
  int64_t height = int64_t(AContent.bottom) - AContent.top;
  if (ACanvas) {
    ACanvas->SetFont(AViewInfo->Font ? AViewInfo->Font : Style->GetVisibleFont());
    height = int64_t(ACanvas->TextHeight("Zg")) + GetTextOffsets().y + ContentOffset.top + ContentOffset.bottom - 1;
  }
  // Bounds can be inverted or practically unlimited; the limits keep the later 32-bit sizes from
  // going negative or overflowing.
  height = std::clamp<int64_t>(height, 0, 1 << 20);
  // Half the height, rounded up: a height of 17 gives 9. Without a theme the width comes from the
  // arrow instead, and its size is stored in the view info for painting: an arrow 3 high gives 4 *
  // 3 - 3 = 9.
  if (AViewInfo->NativeTheme) return static_cast<int32_t>((height + 1) / 2);
  int32_t buttonWidth = AViewInfo->ButtonCount() > 0 ? GetButtonWidth(ACanvas, AViewInfo->Button(0)) : 0;
  SIZE arrow{};
  CalcArrowSize(SIZE{buttonWidth + 2, static_cast<LONG>(height / 2 + 2)}, padUp, arrow);
  AViewInfo->ArrowSize = arrow.cy;
  return arrow.cy * 4 - 3;
}

void TcxSpinEditViewData::CalculateButtonViewInfo(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, RECT& ARect,
                                                  int32_t AIndex) {
  inherited::CalculateButtonViewInfo(ACanvas, AViewInfo, ARect, AIndex);
  auto* vi = dynamic_cast<TcxSpinEditViewInfo*>(AViewInfo);
  if (!vi) return;
  TcxEditButtonViewInfoData& d = vi->Button(AIndex)->Data;
  const int32_t kind = vi->ButtonKind(AIndex);
  d.NativeStyle = vi->NativeTheme;
  // Only the down buttons move to the left edge, and only in the layout that splits the pair.
  d.LeftAlignment = vi->ButtonsPosition == sbpHorzLeftRight && (kind == sskDown || kind == sskFastDown);
}

// All spin buttons are laid out when the last visible one (the first one the base asks for) is placed.
void TcxSpinEditViewData::CalculateButtonBounds(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, RECT& ARect,
                                                int32_t AIndex) {
  auto* vi = dynamic_cast<TcxSpinEditViewInfo*>(AViewInfo);
  if (!vi) {
    inherited::CalculateButtonBounds(ACanvas, AViewInfo, ARect, AIndex);
    return;
  }
  if (AIndex != AViewInfo->ButtonCount() - 1) return;
  TcxCustomSpinEditProperties* properties = SpinProperties();
  const TcxSpinEditButtonsPosition position = properties->SpinButtons()->Position();
  vi->ButtonsPosition = position;
  vi->DelimiterLine = RECT{};
  vi->NativeTheme = NativeStyle && OpenTheme(totSpin) != nullptr;
  // All rectangles are emptied first, so that after the early return below, or for a button that
  // gets no place, nothing remains from an earlier layout.
  for (TcxEditButtonViewInfo* b : vi->ButtonsInfo) {
    b->Bounds = RECT{};
    b->Data.VisibleRect = RECT{};
    b->Data.NativeStyle = vi->NativeTheme;
  }
  if (ARect.right <= ARect.left || ARect.bottom <= ARect.top) return;

  // The visible button of each kind (-1 when hidden). The base fills in the button indexes one by one,
  // from the last, so they are read from the buttons themselves here.
  int32_t byKind[4] = {-1, -1, -1, -1};
  TcxEditButtons* buttons = properties->Buttons();
  // Maps step kinds to visible positions. With down hidden and the other three shown, up is
  // visible 0, fast down 1 and fast up 2, while down keeps -1 and is skipped by the placing
  // helpers.
  for (int32_t i = 0, visible = 0; i < buttons->Count() && visible < vi->ButtonCount(); ++i) {
    if (!buttons->Items(i)->Visible()) continue;
    if (i <= sskFastUp) byKind[i] = visible;
    ++visible;
  }

  // ARect shrinks with each button placed. The original is kept for the full height of the buttons
  // and for clipping their visible parts.
  const RECT room = ARect;
  const int32_t small = GetSmallButtonWidth(ACanvas, vi, room);
  if (vi->NativeTheme) {
    // The arrow still needs a size for the fallback painting.
    SIZE arrow{};
    CalcArrowSize(SIZE{small + 2, (room.bottom - room.top) / 2 + 2}, padUp, arrow);
    vi->ArrowSize = arrow.cy;
  }
  // One and a half times the small width, rounded up: 9 gives 14. The product is formed in 64 bits
  // so that it cannot overflow.
  const int32_t fast = static_cast<int32_t>((int64_t(small) * 3 + 1) / 2);
  const int32_t normal = vi->ButtonCount() > 0 ? GetButtonWidth(ACanvas, vi->Button(0)) : small;

  auto place = [&](int32_t AKind, const RECT& ABounds) {
    int32_t i = byKind[AKind];
    if (i < 0) return;
    TcxEditButtonViewInfo* b = vi->Button(i);
    b->Bounds = ABounds;
    IntersectRect(&b->Data.VisibleRect, &ABounds, &room);
  };
  // Cuts a strip off the right end of the remaining area. The first button taken becomes the
  // rightmost and the last one the leftmost, so the calls below must go from the outside inwards.
  // The area never gets a negative width; a button that no longer fits is clipped through its
  // VisibleRect.
  auto takeRight = [&](int32_t AKind, int32_t AWidth) {
    if (byKind[AKind] < 0) return;
    place(AKind, RECT{ARect.right - AWidth, room.top, ARect.right, room.bottom});
    ARect.right = std::max(ARect.left, ARect.right - AWidth);
    if (RightSideRightmostButtonIndex < 0) RightSideRightmostButtonIndex = byKind[AKind];
    RightSideLeftmostButtonIndex = byKind[AKind];
  };
  // The mirror image of takeRight: the first button taken is the leftmost one.
  auto takeLeft = [&](int32_t AKind, int32_t AWidth) {
    if (byKind[AKind] < 0) return;
    place(AKind, RECT{ARect.left, room.top, ARect.left + AWidth, room.bottom});
    ARect.left = std::min(ARect.right, ARect.left + AWidth);
    if (LeftSideLeftmostButtonIndex < 0) LeftSideLeftmostButtonIndex = byKind[AKind];
    LeftSideRightmostButtonIndex = byKind[AKind];
  };

  takeRight(sskFastUp, fast);
  if (position == sbpVert) {
    const int32_t left = ARect.right - normal;
    // With an odd height the lower button gets the extra row: 0 to 21 splits into 0 to 10 and 10
    // to 21. With a theme, row 10 becomes the delimiter line and the lower button starts at 11.
    const int32_t middle = room.top + (room.bottom - room.top) / 2;
    const int32_t gap = vi->NativeTheme ? 1 : 0;
    place(sskUp, RECT{left, room.top, ARect.right, middle});
    place(sskDown, RECT{left, middle + gap, ARect.right, room.bottom});
    if (vi->NativeTheme) vi->DelimiterLine = RECT{left, middle, ARect.right, middle + 1};
    for (int32_t kind : {sskUp, sskDown}) {
      if (byKind[kind] < 0) continue;
      if (RightSideRightmostButtonIndex < 0) RightSideRightmostButtonIndex = byKind[kind];
      RightSideLeftmostButtonIndex = byKind[kind];
    }
    // The pair stands in one column, so its width is taken off once for both.
    ARect.right = std::max(ARect.left, left);
    takeRight(sskFastDown, fast);
  } else {
    takeRight(sskUp, vi->NativeTheme ? small - 1 : small);
    if (position == sbpHorzRight) {
      if (vi->NativeTheme && byKind[sskDown] >= 0) {
        vi->DelimiterLine = RECT{ARect.right - 1, room.top, ARect.right, room.bottom};
      }
      takeRight(sskDown, small);
      takeRight(sskFastDown, fast);
    } else {
      // The fast button goes first here too, so that it ends up at the outer left edge with down
      // inside it.
      takeLeft(sskFastDown, fast);
      takeLeft(sskDown, small);
    }
  }
}

// ---- registration -----------------------------------------------------------------------------------------------

namespace {
// The properties class is registered with its repository name, so that the kind can be offered in
// lists of editors; the classes are registered so that they can be found by name.
void StartSpinEdit() {
  GetRegisteredEditProperties()->Register(TcxSpinEditProperties::StaticClass(), cxSEditRepositorySpinItem);
  RegisterClasses({TcxSpinEdit::StaticClass(), TcxSpinEditProperties::StaticClass()});
}
void FinishSpinEdit() { UnRegisterClasses({TcxSpinEdit::StaticClass(), TcxSpinEditProperties::StaticClass()}); }
}  // namespace

// Names the mask edit unit as a dependency, since the classes here derive from its classes. With
// constinit the record is ready before any dynamic initialisation runs, so other units can refer
// to it whatever their order.
constinit const TUnit cxSpinEditUnit{"cxSpinEdit", {&cxMaskEditUnit}, &StartSpinEdit, &FinishSpinEdit};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxSpinEditButtons)
RTL_DEFINE_CLASS(TcxSpinEditPropertiesValues)
RTL_DEFINE_CLASS(TcxCustomSpinEditProperties)
RTL_DEFINE_CLASS(TcxSpinEditProperties)
RTL_DEFINE_CLASS(TcxSpinEditViewInfo)
RTL_DEFINE_CLASS(TcxSpinEditViewData)
RTL_DEFINE_CLASS(TcxCustomSpinEdit)
RTL_DEFINE_CLASS(TcxSpinEdit)
