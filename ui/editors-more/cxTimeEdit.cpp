// The time editor: the format table, the typing rule of the time parts, the properties, the mask mode and
// the editor control, and the unit's start-up (registration, the format listener, the calendar's hook).

#include "ui/editors-more/cxTimeEdit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "rtl/ClassRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/EndOnExit.h"
#include "rtl/FormatSettings.h"
#include "rtl/Math.h"
#include "rtl/ObjLinks.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxGraphics.h"
#include "ui/base/cxVariants.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors/cxEditConsts.h"

namespace {

// A value of a type that holds no time, and a text that holds none at validation.
constexpr const char* cxSEditTimeConvertError = "Не могу преобразовать во время";
// Where the time digits of a text end, by TimeFormat.
constexpr int32_t kTimeEditDigitsEnd[3] = {8, 5, 2};

// ---- the format table ---------------------------------------------------------------------------------------

struct TimeEditFormatTable {
  // Rows by TimeFormat, columns by Use24HourFormat (false, true).
  std::array<std::array<TcxTimeEditFormat, 2>, 3> Cells{{
      {{{"hh:nn:ss ampm", "00:00:00 LL;1;0"}, {"hh:nn:ss", "00:00:00;1;0"}}},
      {{{"hh:nn ampm", "00:00 LL;1;0"}, {"hh:nn", "00:00;1;0"}}},
      {{{"hh ampm", "00 LL;1;0"}, {"hh", "00;1;0"}}},
  }};
  // Set once cxTimeEditRebuildMasks has filled in the 12-hour masks; cxTimeEditGetFormat tests it
  // and builds them on the first request if start-up has not done so yet.
  bool Built = false;
};

// The unit's state: the format table and the single format listener that rebuilds its 12-hour masks.
struct TTimeEditState {
  TimeEditFormatTable Table;
  TcxTimeEditFormatListener* FormatListener = nullptr;
};
TUnitState<TTimeEditState> TimeEditState;

// The state exists between StartTimeEdit and FinishTimeEdit, so the table may be reached within
// that span only.
TimeEditFormatTable& TimeEditTable() { return TimeEditState->Table; }

// The designator part of a 12-hour mask: what follows the time digits of a formatted time, each character
// but a blank taken by an any-character place. Both halves of the day are formatted and the longer is
// used, so that neither designator is cut short by the mask.
String TimeEditDesignatorMask() {
  std::u32string longest;
  // 1.5 is noon of a day and 1.0 its midnight, so the two passes give the afternoon and the
  // morning designator.
  for (TDateTime t : {TDateTime(1.5), TDateTime(1.0)}) {
    std::u32string s = Utf8ToCodePoints(FormatDateTime("hh:mm:ss AMPM", t));
    // The first eight characters are hh:mm:ss. The blank before the designator stays in the part,
    // so "12:00:00 PM" leaves " PM", which turns into " cc".
    std::u32string part = s.size() > 8 ? s.substr(8) : std::u32string();
    for (char32_t& c : part)
      if (c != U' ') c = U'c';
    while (!part.empty() && part.back() == U' ') part.pop_back();
    // On equal lengths the first one stays; since every non-blank is a "c" by now, it matters
    // little which half of the day supplied it.
    if (part.size() > longest.size()) longest = part;
  }
  return Utf8FromCodePoints(longest);
}

// Folds a to z alone; letters outside ASCII, as in a localized designator, must match exactly.
char32_t TimeEditUpperAscii(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }
bool TimeEditSameAscii(char32_t a, char32_t b) { return TimeEditUpperAscii(a) == TimeEditUpperAscii(b); }
// A character that is no digit, such as a blank in a half-filled part, counts as 0.
int32_t TimeEditDigit(char32_t c) { return c >= U'0' && c <= U'9' ? static_cast<int32_t>(c - U'0') : 0; }

// Typing inside the AM/PM part. Characters shared by both designators are matched before the place
// where they differ, the typed character picks the designator at that place, and after it just the
// character already shown is accepted. APosition and AInfo.Start count from 1, ACaret from 0.
TcxTimeEditTypingResult TimeEditCorrectDesignator(std::u32string& AText, char32_t& AChar, int32_t APosition,
                                                  const TcxTimeEditTimePartInfo& AInfo, int32_t& ACaret) {
  String am, pm;
  cxTimeEditGetAmPmStrings(AInfo.AmPmKind, am, pm);
  const std::u32string a = Utf8ToCodePoints(am), p = Utf8ToCodePoints(pm);
  // The cast wraps for a position before the part, but the next line returns before the index is
  // used. That line also keeps APosition within the text, which the reads and the width
  // calculation below rely on.
  const size_t index = static_cast<size_t>(APosition - AInfo.Start);  // 0-based inside the designator
  if (APosition < AInfo.Start || APosition > static_cast<int32_t>(AText.size())) return ttrRefuse;
  // The first place at which the two designators differ; equal ones have none, and every place then
  // counts as lying after it.
  size_t dividing = SIZE_MAX;
  const size_t common = std::min(a.size(), p.size());
  // For "AM" and "PM" the loop stops at 0; for two designators that begin with the same letter it
  // stops at 1 or later.
  for (size_t k = 0; k < common; ++k)
    if (!TimeEditSameAscii(a[k], p[k])) {
      dividing = k;
      break;
    }
  // One designator is the beginning of the other, or is empty: they part where the shorter one
  // ends. With "" and "PM" that is place 0, where just a P can match.
  if (dividing == SIZE_MAX && a.size() != p.size()) dividing = common;
  if (dividing != SIZE_MAX && index < dividing) {
    if (index >= a.size() || !TimeEditSameAscii(AChar, a[index])) return ttrRefuse;
    // The designator's own letter case replaces the typed one, so typing "a" gives "A" if the
    // setting is written that way.
    AChar = a[index];
    return ttrAccept;
  }
  // Nothing is left to choose here, so the key can merely confirm what the text shows and move on.
  if (dividing == SIZE_MAX || index > dividing) {
    const char32_t shown = AText[static_cast<size_t>(APosition - 1)];
    if (!TimeEditSameAscii(AChar, shown)) return ttrRefuse;
    AChar = shown;
    return ttrAccept;
  }
  // At the dividing place the key decides: typing "p" over the A of "10:20 AM" selects PM, and the
  // whole designator is rewritten to "10:20 PM". The morning string is tried first.
  const std::u32string* chosen = nullptr;
  if (index < a.size() && TimeEditSameAscii(AChar, a[index]))
    chosen = &a;
  else if (index < p.size() && TimeEditSameAscii(AChar, p[index]))
    chosen = &p;
  if (!chosen) return ttrRefuse;
  // The designator keeps the width the text gives it, so that the text still fits its mask.
  const size_t start = static_cast<size_t>(AInfo.Start - 1);
  // In "10:20 AM" the part starts at offset 6 of 8 characters, so the width is min(2, 2) = 2. A
  // shorter designator is padded with blanks, a longer one cut.
  const size_t width = std::min(std::max(a.size(), p.size()), AText.size() - start);
  std::u32string designator = *chosen;
  designator.resize(width, U' ');
  AText.replace(start, width, designator);
  // The caret goes behind the designator, but not past the end of the text.
  ACaret = std::min(AInfo.Start - 1 + AInfo.Length, static_cast<int32_t>(AText.size()));
  return ttrConsumed;
}

}  // namespace

// ---- the format table ---------------------------------------------------------------------------------------

const TcxTimeEditFormat& cxTimeEditGetFormat(TcxTimeEditTimeFormat ATimeFormat, bool AUse24HourFormat) {
  TimeEditFormatTable& table = TimeEditTable();
  if (!table.Built) cxTimeEditRebuildMasks();
  // The reference points into the table itself: a later rebuild changes the mask seen through it.
  // The row is capped at 2, the hours-only format.
  return table.Cells[std::min<size_t>(ATimeFormat, 2)][AUse24HourFormat ? 1 : 0];
}

// Rewrites the masks of the 12-hour column from the current format settings; the display formats
// and the 24-hour masks are constant. With a designator part of " cc" the first row becomes
// "00:00:00 cc;1;0". Repeating the call is harmless, as each mask is built anew from its digits.
void cxTimeEditRebuildMasks() {
  TimeEditFormatTable& table = TimeEditTable();
  const String designator = TimeEditDesignatorMask();
  static const char* const digits[3] = {"00:00:00", "00:00", "00"};
  for (size_t row = 0; row < 3; ++row) table.Cells[row][0].EditMask = String(digits[row]) + designator + ";1;0";
  table.Built = true;
}

// Seconds that one step changes a part by. The last entry is half a day, 12 * 3600 = 43200, and
// also serves any index above 3.
double cxTimeEditStep(TcxTimePart APart) {
  static const double steps[4] = {3600, 60, 1, 43200};
  return steps[std::min<size_t>(APart, 3)];
}

// Kind 0 gives one letter, 1 gives two, and any other kind takes the strings of the format
// settings, which may both be empty; Uses24HourClock deals with that case.
void cxTimeEditGetAmPmStrings(uint8_t AAmPmKind, String& AAm, String& APm) {
  switch (AAmPmKind) {
    case 0:
      // g++ 12 takes the string copy inlined here for one of 2^63 bytes or more (-O2 and above): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
      AAm = "A";
      APm = "P";
#pragma GCC diagnostic pop
      break;
    case 1:
      AAm = "AM";
      APm = "PM";
      break;
    default:
      AAm = FormatSettings().TimeAMString;
      APm = FormatSettings().TimePMString;
      break;
  }
}

// Decides what a typed key does to the part it falls in. ttrAccept means the caller still has to
// insert AChar at ACaret, ttrConsumed that AText already holds the result, ttrRefuse that the key
// is rejected. ACaret is an offset from 0, whereas APosition counts from 1.
TcxTimeEditTypingResult cxTimeEditCorrectTyping(std::u32string& AText, char32_t& AChar, int32_t APosition,
                                                const TcxTimeEditTimePartInfo& AInfo, int32_t& ACaret) {
  ACaret = APosition - 1;
  if (AInfo.Part == tpAMPM) return TimeEditCorrectDesignator(AText, AChar, APosition, AInfo, ACaret);
  const int32_t place = APosition - AInfo.Start;  // 0 the first digit, 1 the second
  // Places behind the two digits belong to no number and are left to the mask.
  if (place < 0 || place > 1) return ttrAccept;
  if (AChar < U'0' || AChar > U'9') return ttrRefuse;
  const size_t first = static_cast<size_t>(AInfo.Start - 1);
  // A part that is cut off at the end of the text is filled with zeros, so both of its digits can
  // be read and written below.
  if (AText.size() < first + 2) AText.resize(first + 2, U'0');
  char32_t digits[2] = {AText[first], AText[first + 1]};
  const char32_t previousFirst = digits[0];
  digits[place] = AChar;
  // Minutes and seconds run from 0 to 59; hours from 0 to 23, or from 1 to 12 on the 12-hour
  // clock, where 00 is therefore out of range.
  int32_t low = 0, high = 59;
  if (AInfo.Part == tpHour) {
    low = AInfo.Use24HourFormat ? 0 : 1;
    high = AInfo.Use24HourFormat ? 23 : 12;
  }
  const int32_t value = TimeEditDigit(digits[0]) * 10 + TimeEditDigit(digits[1]);
  // In range with the other digit kept: typing 3 over the second digit of "12" gives 13, which
  // fits the 24-hour clock, so the key goes in where it was typed.
  if (value >= low && value <= high) return ttrAccept;
  // From here on the number does not fit, and the caret goes to the second digit unless a branch
  // below says otherwise.
  ACaret = static_cast<int32_t>(first) + 1;
  if (place == 1) {
    // A second digit out of range: the part becomes a single digit, unless that would be zero.
    if (AChar == U'0') {
      ACaret = APosition - 1;
      return ttrRefuse;
    }
    // Typing 7 behind the 2 of "21" would give hour 27: the first digit becomes 0 and the 7 is
    // then inserted after it, giving "07".
    AText[first] = U'0';
    return ttrAccept;
  }
  // A 0 typed first is out of range just when the hour would read 00 on the 12-hour clock. The old
  // first digit moves to the second place: "10" becomes "01".
  if (AChar == U'0') {
    AText[first] = U'0';
    AText[first + 1] = previousFirst;
    return ttrConsumed;
  }
  // high / 10 is the largest usable first digit: 5 for minutes and seconds, 2 or 1 for hours.
  // Typing 7 at the start of the minutes "12" puts a 0 first and lets the 7 land on the second
  // place, giving "07".
  if (AChar > static_cast<char32_t>(U'0' + high / 10)) {
    // Too big for a first digit: it is meant as the only one.
    AText[first] = U'0';
    return ttrAccept;
  }
  // The digit is a possible first one but clashes with the old second: typing 2 over the 1 of hour
  // "19" would give 29, so the part becomes "20" and the caret waits on the 0.
  AText[first] = AChar;
  AText[first + 1] = U'0';
  return ttrConsumed;
}

// ---- TcxTimeEditMaskMode ---------------------------------------------------------------------------------------

int32_t TcxTimeEditMaskMode::DesignatorStart() {
  // Offset from 0 at which the AM/PM part begins, or the mask's length when there is none, so that
  // callers can use it as an end limit without a special case. GetTimePartStart counts from 1,
  // hence the subtraction.
  auto* properties = dynamic_cast<TcxCustomTimeEditProperties*>(GetActiveProperties());
  if (!properties || properties->Uses24HourClock()) return Length();
  return std::min(properties->GetTimePartStart(tpAMPM) - 1, Length());
}

// As the standard mask's, except that a wider selection is cleared before the typing rule sees the text and
// that the character goes where the rule puts the caret.
bool TcxTimeEditMaskMode::PressSymbol(char32_t& AChar) {
  TcxCustomMaskEdit* edit = Edit();
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  if (!inner) return false;
  const int32_t length = Utf8Length(EditText());
  int32_t position = SelStart();
  // Keys overwrite existing characters, so there is nothing to type onto at or behind the end of
  // the text or of the mask.
  if (length == 0 || position >= length || position >= Length()) return false;
  if (IsLiteralAt(position)) return TcxMaskEditStandardMode::PressSymbol(AChar);
  // The mask check and the typing rule work on a copy; AChar keeps the key as it came.
  char32_t c = AChar;
  if (!FMaskObject.Item(position)->Check(c)) return false;
  if (SelLength() > 1) {
    PressDelete();
    SetSelection(position, 1);
  }
  // The rule counts positions from 1. It may rewrite the text and move the caret, so neither may
  // be taken from the values read above.
  if (!edit->GetFlag233(c, position + 1)) return false;
  if (c == 0) {
    Beep();
    return false;
  }
  // Read again because the rule may have moved the caret: a 7 typed on the first minute digit
  // belongs on the second.
  position = SelStart();
  if (position >= Utf8Length(EditText())) return false;
  // Selecting one character makes the insertion an overwrite, which keeps the text at the length
  // of its mask.
  SetSelection(position, 1);
  inner->SetSelText(Utf8FromCodePoint(c));
  // The selection is put back on the written place so that PressRight starts from there and goes
  // on to the next one.
  SetSelection(position, 1);
  PressRight();
  return false;
}

// Unfilled places of the designator are shown as spaces instead of the mask's blank character;
// digits keep that character. Without a designator the standard text is returned as it is.
String TcxTimeEditMaskMode::GetFormattedText(const String& AText) {
  String formatted = TcxMaskEditStandardMode::GetFormattedText(AText);
  const int32_t start = DesignatorStart();
  if (start >= Length()) return formatted;
  std::u32string text = Utf8ToCodePoints(formatted);
  const char32_t blank = GetBlankChar();
  for (size_t i = static_cast<size_t>(start); i < text.size(); ++i)
    if (text[i] == blank && IsPlaceAt(static_cast<int32_t>(i))) text[i] = U' ';
  return Utf8FromCodePoints(text);
}

// Blanks the selected digits but stops before the designator and skips the literals. With "0" as
// the blank, deleting the first five characters of "12:34:56" leaves "00:00:56".
bool TcxTimeEditMaskMode::PressDelete() {
  TcxCustomMaskEdit* edit = Edit();
  IcxInnerTextEdit* inner = edit ? edit->GetInnerTextEdit() : nullptr;
  if (!inner) return false;
  const int32_t start = SelStart();
  std::u32string text = Utf8ToCodePoints(EditText());
  // The end can lie before the start when the selection begins inside the designator; the loop
  // then does not run, and the substring below is not taken.
  const int32_t end = std::min({start + SelLength(), static_cast<int32_t>(text.size()), DesignatorStart()});
  const char32_t blank = GetBlankChar();
  bool changed = false;
  for (int32_t i = start; i < end; ++i)
    if (IsPlaceAt(i) && text[static_cast<size_t>(i)] != blank) {
      text[static_cast<size_t>(i)] = blank;
      changed = true;
    }
  // The whole stretch is replaced in one go rather than place by place, and not at all when every
  // selected place was blank already.
  if (changed) {
    SetSelection(start, end - start);
    inner->SetSelText(Utf8FromCodePoints(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))));
  }
  SetSelection(start, 0);
  AdjustCursorPosition();
  return false;
}

// ---- TcxCustomTimeEditProperties ----------------------------------------------------------------------------------

RTL_PUBLISHED(TcxTimeEditProperties) {
  // The defaults given here must agree with the values of a new object, or a property left at its
  // default would come back different after loading. The value type, the bounds and the edit mask
  // are absent because AfterConstruction sets them.
  prop("Alignment", &TcxTimeEditProperties::Alignment, &TcxTimeEditProperties::SetAlignment)
      .Stored(&TcxTimeEditProperties::IsAlignmentStored);
  prop("AssignedValues", &TcxTimeEditProperties::AssignedValues, &TcxTimeEditProperties::SetAssignedValues);
  prop("AutoCorrectHours", &TcxTimeEditProperties::AutoCorrectHours, &TcxTimeEditProperties::SetAutoCorrectHours)
      .Default(true);
  prop("AutoSelect", &TcxTimeEditProperties::AutoSelect, &TcxTimeEditProperties::SetAutoSelect).Default(true);
  prop("BeepOnError", &TcxTimeEditProperties::BeepOnError, &TcxTimeEditProperties::SetBeepOnError).Default(false);
  prop("Circular", &TcxTimeEditProperties::Circular, &TcxTimeEditProperties::SetCircular).Default(false);
  prop("HideSelection", &TcxTimeEditProperties::HideSelection, &TcxTimeEditProperties::SetHideSelection)
      .Default(true);
  prop("ImeMode", &TcxTimeEditProperties::ImeMode, &TcxTimeEditProperties::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxTimeEditProperties::ImeName, &TcxTimeEditProperties::SetImeName);
  prop("ImmediatePost", &TcxTimeEditProperties::ImmediatePost, &TcxTimeEditProperties::SetImmediatePost)
      .Default(false);
  prop("ReadOnly", &TcxTimeEditProperties::ReadOnly, &TcxTimeEditProperties::SetReadOnly)
      .Stored(&TcxTimeEditProperties::IsReadOnlyStored);
  prop("ShowDate", &TcxTimeEditProperties::ShowDate, &TcxTimeEditProperties::SetShowDate).Default(false);
  prop("TimeFormat", &TcxTimeEditProperties::TimeFormat, &TcxTimeEditProperties::SetTimeFormat)
      .Default(tfHourMinSec);
  prop("UseCtrlIncrement", &TcxTimeEditProperties::UseCtrlIncrement, &TcxTimeEditProperties::SetUseCtrlIncrement)
      .Default(false);
  prop("UseLeftAlignmentOnEditing", &TcxTimeEditProperties::UseLeftAlignmentOnEditing,
       &TcxTimeEditProperties::SetUseLeftAlignmentOnEditing)
      .Stored(&TcxTimeEditProperties::IsUseLeftAlignmentOnEditingStored);
  prop("Use24HourFormat", &TcxTimeEditProperties::Use24HourFormat, &TcxTimeEditProperties::SetUse24HourFormat)
      .Default(true);
  prop("UseTimeFormatWhenUnfocused", &TcxTimeEditProperties::UseTimeFormatWhenUnfocused,
       &TcxTimeEditProperties::SetUseTimeFormatWhenUnfocused)
      .Default(true);
  prop("ValidateOnEnter", &TcxTimeEditProperties::ValidateOnEnter, &TcxTimeEditProperties::SetValidateOnEnter)
      .Default(true);
  event("OnChange", &TcxTimeEditProperties::OnChange, &TcxTimeEditProperties::OnChange);
  event("OnEditValueChanged", &TcxTimeEditProperties::OnEditValueChanged, &TcxTimeEditProperties::OnEditValueChanged);
  event("OnValidate", &TcxTimeEditProperties::OnValidate, &TcxTimeEditProperties::OnValidate);
}

TcxCustomTimeEditProperties::TcxCustomTimeEditProperties(TPersistent* AOwner) : TcxCustomSpinEditProperties(AOwner) {}

// Fixes the number range that the inherited stepping works in: seconds of the day, from 0 to
// 86399, which is 23:59:59. The edit value itself remains a date-time; GetValue and SetValue of
// the editor convert between the two.
void TcxCustomTimeEditProperties::AfterConstruction() {
  inherited::AfterConstruction();
  BeginUpdate();
  // Ends the update on every way out, an exception included.
  EndOnExit update([&] { EndUpdate(false); });
  SetValueType(vtFloat);
  SetMinValue(0);
  SetMaxValue(86399);
  SetIgnoreMaskBlank(true);
  SetAlwaysShowBlanksAndLiterals(true);
  ApplyTableMask();
}

// Other kinds of source are left to the inherited method. For a time source the changes are
// gathered in one update, and the format goes through the setters so that a different format also
// brings its own mask.
void TcxCustomTimeEditProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxCustomTimeEditProperties*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  EndOnExit update([&] { EndUpdate(); });
  inherited::Assign(Source);
  FAutoCorrectHours = source->FAutoCorrectHours;
  SetShowDate(source->FShowDate);
  SetTimeFormat(source->FTimeFormat);
  SetUse24HourFormat(source->FUse24HourFormat);
  SetUseTimeFormatWhenUnfocused(source->FUseTimeFormatWhenUnfocused);
}

void TcxCustomTimeEditProperties::SetShowDate(bool Value) {
  if (FShowDate == Value) return;
  FShowDate = Value;
  Changed();
}

void TcxCustomTimeEditProperties::SetTimeFormat(TcxTimeEditTimeFormat Value) {
  if (FTimeFormat == Value) return;
  FTimeFormat = Value;
  // The mask has to follow the format before Changed tells others, or they would meet the new
  // format with the old mask.
  ApplyTableMask();
  Changed();
}

void TcxCustomTimeEditProperties::SetUse24HourFormat(bool Value) {
  if (FUse24HourFormat == Value) return;
  FUse24HourFormat = Value;
  ApplyTableMask();
  Changed();
}

void TcxCustomTimeEditProperties::SetUseTimeFormatWhenUnfocused(bool Value) {
  if (FUseTimeFormatWhenUnfocused == Value) return;
  FUseTimeFormatWhenUnfocused = Value;
  Changed();
}

// A 12-hour time without a designator would not tell morning from afternoon, so the 24-hour clock
// is used when both strings are empty. One non-empty string is enough for the 12-hour clock.
bool TcxCustomTimeEditProperties::Uses24HourClock() {
  if (FUse24HourFormat) return true;
  String am, pm;
  cxTimeEditGetAmPmStrings(GetAmPmKind(), am, pm);
  return am.empty() && pm.empty();
}

const TcxTimeEditFormat& TcxCustomTimeEditProperties::GetTimeFormatCell() {
  return cxTimeEditGetFormat(FTimeFormat, Uses24HourClock());
}

void TcxCustomTimeEditProperties::ApplyTableMask() { SetEditMask(GetTimeFormatCell().EditMask); }

void TcxCustomTimeEditProperties::DisplayFormatChanged() {
  // The masks of the table are made before the mask is read, whichever listener hears the change first.
  cxTimeEditRebuildMasks();
  {
    // The inner block closes the update before the inherited handler runs.
    BeginUpdate();
    EndOnExit end([&] { EndUpdate(false); });
    ApplyTableMask();
  }
  inherited::DisplayFormatChanged();
}

// First character of a part, counted from 1. Hours, minutes and seconds stand at 1, 4 and 7 in
// every format that has them; the designator starts after the digits and one blank, at 10, 7 or 4.
int32_t TcxCustomTimeEditProperties::GetTimePartStart(TcxTimePart APart) {
  switch (APart) {
    case tpHour: return 1;
    case tpMin: return 4;
    case tpSec: return 7;
    default: return 10 - 3 * static_cast<int32_t>(FTimeFormat);
  }
}

// Finds the part under a position counted from 1 by looking at the letter of the display format
// there. A separator belongs to the part after it: position 3 of "HH:NN:SS" is the colon, so the
// answer is the minutes.
TcxTimePart TcxCustomTimeEditProperties::GetTimePart(int32_t APosition) {
  if (MaxLength() > 0) APosition = std::min(APosition, MaxLength());
  if (!Uses24HourClock() && APosition > kTimeEditDigitsEnd[FTimeFormat]) return tpAMPM;
  const String format = UpperCase(GetTimeFormatCell().DisplayFormat);
  const int32_t length = static_cast<int32_t>(format.size());
  auto at = [&](int32_t p) { return p >= 1 && p <= length ? format[static_cast<size_t>(p - 1)] : '\0'; };
  // A position behind the text counts as its last character, so a caret at the end still has a
  // part to step.
  APosition = std::clamp(APosition, 1, length);
  char c = at(APosition);
  if (c != 'H' && c != 'N' && c != 'S') c = at(APosition + 1);
  if (c == 'H') return tpHour;
  if (c == 'N') return tpMin;
  return tpSec;
}

void TcxCustomTimeEditProperties::GetTimePartInfo(int32_t APosition, TcxTimeEditTimePartInfo& AInfo) {
  AInfo.Part = GetTimePart(APosition);
  AInfo.Start = GetTimePartStart(AInfo.Part);
  AInfo.Length = GetTimePartLength();
  AInfo.AmPmKind = GetAmPmKind();
  AInfo.Use24HourFormat = Uses24HourClock();
}

// Whatever mask kind is asked for, a time is edited by the time mask mode.
TcxMaskEditModeClass TcxCustomTimeEditProperties::GetModeClass(TcxEditMaskKind) {
  return TcxMaskEditModeClass::Of<TcxTimeEditMaskMode>();
}

TClass TcxCustomTimeEditProperties::GetContainerClass() const { return TcxTimeEdit::StaticClass(); }

// Trailing blanks go, as one remains when the designator for this half of the day is empty.
String TcxCustomTimeEditProperties::FormatTime(TDateTime AValue) {
  return TrimRight(FormatDateTime(GetTimeFormatCell().DisplayFormat, AValue));
}

// Reads a text, a date or a number of days. AResult is written on success alone; a failed
// conversion answers false instead of raising.
bool TcxCustomTimeEditProperties::TryValueToDateTime(const Variant& AValue, TDateTime& AResult) {
  TDateTime value = 0;
  if (VarIsStr(AValue)) {
    if (!TryStrToDateTime(VarToStr(AValue), value)) return false;
  } else if (IsDateTimeVariant(AValue) || IsNumericVariant(AValue)) {
    try {
      value = VarAsType(AValue, varDouble).AsDouble();
    } catch (const Exception&) {
      return false;
    }
  } else {
    return false;
  }
  // Beyond the calendar a value has no time of day to show.
  if (!std::isfinite(value) || value < MinDateTime || value >= MaxDateTime + 1) return false;
  AResult = value;
  return true;
}

void TcxCustomTimeEditProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                        bool AEditFocused) {
  // No value still needs digits to type over, so a focused editor shows midnight, "00:00:00" on
  // the 24-hour clock, and an unfocused one stays empty.
  if (VarIsNull(AEditValue) || VarIsEmpty(AEditValue)) {
    ADisplayValue = Variant(AEditFocused ? FormatTime(0) : String());
    return;
  }
  if (!IsDateTimeVariant(AEditValue) && !IsNumericVariant(AEditValue) && !VarIsStr(AEditValue))
    throw EConvertError(TranslateString(cxSEditTimeConvertError));
  // A value that cannot be read is shown as no value (an empty time to type into while editing): showing
  // the clock's time instead would let it pass for data.
  TDateTime value = 0;
  String text = AEditFocused ? FormatTime(0) : String();
  // While focused the text must fit the mask, so the table format wins over all else. Otherwise
  // the date is shown if asked for and present: 0.5 has no whole day and is shown as a time alone.
  if (TryValueToDateTime(AEditValue, value)) {
    try {
      if (AEditFocused)
        text = FormatTime(value);
      else if (FShowDate && Trunc(value) != 0)
        text = TrimRight(DateTimeToStr(value));
      else if (FUseTimeFormatWhenUnfocused)
        text = FormatTime(value);
      else
        text = TrimRight(TimeToStr(value));
    } catch (const Exception&) {
      // A formatting failure falls back to the same text as an unreadable value.
      text = AEditFocused ? FormatTime(0) : String();
    }
  }
  ADisplayValue = Variant(text);
}

Variant TcxCustomTimeEditProperties::GetEmptyDisplayValue() { return Variant(FormatTime(0)); }

// Turns a readable text into the time text of the current format, dropping any date in it; a text
// that cannot be read is refused. Values that are not text pass unchanged.
bool TcxCustomTimeEditProperties::NormalizeEditValue(Variant& AValue, bool) {
  if (!VarIsStr(AValue)) return true;
  TDateTime value = 0;
  if (!TryStrToDateTime(VarToStr(AValue), value)) return false;
  AValue = Variant(FormatTime(value));
  return true;
}

// Unlike the spin editor's check, this one leaves the value as it is; it is not turned into a
// number.
bool TcxCustomTimeEditProperties::IsEditValueValid(Variant& AEditValue, bool AEditFocused) {
  return IsEditValueValidAsIs(AEditValue, AEditFocused);
}

bool TcxCustomTimeEditProperties::IsEditValueValidAsIs(const Variant& AEditValue, bool AEditFocused) {
  if (VarIsNull(AEditValue) || VarIsEmpty(AEditValue)) return true;
  if (VarIsStr(AEditValue)) {
    // Checked on a copy, since NormalizeEditValue rewrites the text it is given.
    Variant value = AEditValue;
    return NormalizeEditValue(value, AEditFocused);
  }
  return IsDateTimeVariant(AEditValue) || IsNumericVariant(AEditValue);
}

void TcxCustomTimeEditProperties::CheckDisplayValue(Variant& ADisplayValue, String& AErrorText,
                                                    IcxEditValidationSite* AEdit, bool& AError) {
  // Fills in the message just where the caller has set none.
  if (AErrorText.empty()) AErrorText = TranslateString(cxSEditTimeConvertError);
  // Neither the number check of the spin editor nor the mask's completeness: a time text is always whole.
  TcxCustomEditProperties::CheckDisplayValue(ADisplayValue, AErrorText, AEdit, AError);
}

int32_t TcxCustomTimeEditProperties::GetEditValueSource(bool AEditFocused) const {
  return const_cast<TcxCustomTimeEditProperties*>(this)->HasDataDisplayFormat(AEditFocused) ? 1 : 0;
}

// ---- TcxCustomTimeEdit ----------------------------------------------------------------------------------------------

RTL_PUBLISHED(TcxTimeEdit) {
  prop("AutoSize", &TcxTimeEdit::AutoSize, &TcxTimeEdit::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxTimeEdit::BeepOnEnter, &TcxTimeEdit::SetBeepOnEnter).Default(true);
  // Published by every text editor a form holds.
  prop("DragKind", &TcxTimeEdit::DragKind, &TcxTimeEdit::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxTimeEdit::ImeMode, &TcxTimeEdit::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxTimeEdit::ImeName, &TcxTimeEdit::SetImeName);
  prop("EditValue", &TcxTimeEdit::EditValue, &TcxTimeEdit::SetEditValue).Stored(&TcxTimeEdit::IsEditValueStored);
  prop("Properties", &TcxTimeEdit::Properties, &TcxTimeEdit::SetProperties);
  prop("Style", &TcxTimeEdit::Style, &TcxTimeEdit::SetStyle);
  prop("StyleDisabled", &TcxTimeEdit::StyleDisabled, &TcxTimeEdit::SetStyleDisabled);
  prop("StyleFocused", &TcxTimeEdit::StyleFocused, &TcxTimeEdit::SetStyleFocused);
  prop("StyleHot", &TcxTimeEdit::StyleHot, &TcxTimeEdit::SetStyleHot);
  // Not stored, because it is derived from EditValue.
  prop("Time", &TcxTimeEdit::Time, &TcxTimeEdit::SetTime).Stored(false);
  event("OnEditing", &TcxTimeEdit::OnEditing, &TcxTimeEdit::OnEditing);
}

TcxCustomTimeEdit::TcxCustomTimeEdit(TComponent* AOwner) : TcxCustomSpinEdit(AOwner) {}

void TcxCustomTimeEdit::AfterConstruction() {
  inherited::AfterConstruction();
  // The component's name is no time: it must not become the text.
  SetControlStyle(ControlStyle() - csSetCaption);
}

String TcxCustomTimeEdit::ReadText() { return DisplayText(); }

bool TcxCustomTimeEdit::WriteText(const String& AText) { return TrySetDisplayText(AText); }

// Reads the shown text as seconds since midnight by fixed places: hours at offset 0, minutes at 3,
// seconds at 6. "01:30:00 PM" gives 3600 + 1800 + 43200 = 48600.
double TcxCustomTimeEdit::SecondsOfText(const String& AText) {
  TcxCustomTimeEditProperties* properties = ActiveProperties();
  const std::u32string text = Utf8ToCodePoints(AText);
  auto number = [&](size_t from) {
    int32_t n = 0;
    // Blanks and missing characters are skipped, so a half-filled part yields the digit it has and
    // an empty one 0.
    for (size_t i = from; i < from + 2; ++i)
      if (i < text.size() && text[i] >= U'0' && text[i] <= U'9') n = n * 10 + static_cast<int32_t>(text[i] - U'0');
    return n;
  };
  const bool clock24 = properties->Uses24HourClock();
  int32_t hours = number(0);
  // 12 is the zero hour of each half of the day: 12 AM counts as 0, and 12 PM gets its 43200 from
  // the designator below.
  if (!clock24) hours %= 12;
  const int32_t minutes = properties->TimeFormat() != tfHour ? number(3) : 0;
  const int32_t seconds = properties->TimeFormat() == tfHourMinSec ? number(6) : 0;
  double result = hours * 3600.0 + minutes * 60.0 + seconds;
  if (!clock24) {
    String am, pm;
    cxTimeEditGetAmPmStrings(properties->GetAmPmKind(), am, pm);
    const String text = TrimRight(AText);
    if (!pm.empty() && text.size() >= pm.size() && text.compare(text.size() - pm.size(), pm.size(), pm) == 0)
      result += 43200;
  }
  return result;
}

// Parses the shown text as a time of day. On the 12-hour clock digits and designator are separated
// first and joined again with one blank, and a text that does not parse gives midnight.
TDateTime TcxCustomTimeEdit::TextToTime(const String& AText) {
  TcxCustomTimeEditProperties* properties = ActiveProperties();
  const bool clock24 = properties->Uses24HourClock();
  String text = AText, rest;
  if (!clock24) {
    const int32_t cut = kTimeEditDigitsEnd[properties->TimeFormat()];
    text = Utf8Copy(AText, 0, cut);
    rest = Utf8Copy(AText, cut, Utf8Length(AText));
  }
  // Hours alone are given minutes so that they read as a time: "14" becomes "14:00". The test
  // needs the designator cut off already, and it is appended afterwards: "02", "02:00", "02:00
  // PM".
  if (Utf8Length(text) == 2) text += String(1, FormatSettings().TimeSeparator) + "00";
  if (!clock24) {
    String am, pm;
    cxTimeEditGetAmPmStrings(properties->GetAmPmKind(), am, pm);
    text += " " + (!am.empty() && Pos(am, rest) > 0 ? am : pm);
  }
  TDateTime time = 0;
  if (!TryStrToTime(text, time)) time = 0;
  return time;
}

// Joins the typed time with the date remembered by AssignEditValue. In a negative date-time the
// fraction still counts forward from midnight, so it is subtracted: day -1 at 06:00 is -1.25.
// Midnight without a date gives a plain 0.
void TcxCustomTimeEdit::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  const TDateTime time = TextToTime(VarToStr(ADisplayValue));
  const double value = FSavedDate >= 0 ? FSavedDate + time : FSavedDate - time;
  AEditValue = value != 0 ? VarFromDateTime(value) : Variant(0);
}

// Remembers the day of the new value so that later typing and stepping change its time alone:
// 45000.75 leaves 45000. Null, invalid and unreadable values reset the day to 0. This is done
// before the inherited assignment, so code called from there meets the new day.
void TcxCustomTimeEdit::AssignEditValue(const Variant& Value) {
  Variant value = Value;
  TDateTime date = 0;
  if (!VarIsNull(value) && ActiveProperties()->IsEditValueValid(value, IsEditFocused()) &&
      TcxCustomTimeEditProperties::TryValueToDateTime(Value, date))
    FSavedDate = Trunc(date);
  else
    FSavedDate = 0;
  inherited::AssignEditValue(Value);
}

// While focused the typed text counts, otherwise the edit value. The absolute fraction is the time
// of day before day 0 as well: -1.25 gives 0.25, that is 06:00.
TDateTime TcxCustomTimeEdit::GetTime() {
  TDateTime value = 0;
  if (IsEditFocused()) {
    value = TextToTime(DisplayText());
  } else if (!TcxCustomTimeEditProperties::TryValueToDateTime(EditValue(), value)) {
    value = 0;
  }
  return std::fabs(Frac(value));
}

// Takes the time of day from the argument and keeps the remembered date; a date in the argument is
// dropped.
void TcxCustomTimeEdit::SetTime(TDateTime Value) {
  const double time = std::fabs(Frac(Value));
  SetEditValue(VarFromDateTime(FSavedDate >= 0 ? FSavedDate + time : FSavedDate - time));
}

// Seconds since midnight, the unit of the bounds and steps, and not the date-time held as edit
// value.
Variant TcxCustomTimeEdit::GetValue() { return Variant(SecondsOfText(DisplayText())); }

void TcxCustomTimeEdit::SetValue(const Variant& Value) {
  if (!IsNumericVariant(Value)) return;
  // Seconds become a fraction of a day: 43200 * 1000 / 86400000 = 0.5, noon.
  SetTime(VarAsType(Value, varDouble).AsDouble() * 1000 / MSecsPerDay);
}

String TcxCustomTimeEdit::GetDisplayTextForValue(const Variant& AValue) {
  Variant display;
  ActiveProperties()->ConvertToDisplayValue(VarFromDateTime(VarAsType(AValue, varDouble).AsDouble() * 1000 / MSecsPerDay),
                                            display, IsEditFocused());
  return VarToStr(display);
}

// The step depends on the part at the caret. On the designator the direction of the button is
// ignored: below noon half a day is added, otherwise taken off, so 48600 goes to 5400 and the
// result stays within the day.
double TcxCustomTimeEdit::GetIncrement(TcxSpinEditStepKind AKind) {
  TcxCustomTimeEditProperties* properties = ActiveProperties();
  const TcxTimePart part = properties->GetTimePart(SelStart() + 1);
  if (part == tpAMPM)
    return SecondsOfText(DisplayText()) < 43200 ? cxTimeEditStep(tpAMPM) : -cxTimeEditStep(tpAMPM);
  double step = cxTimeEditStep(part);
  const bool fast = AKind == sskFastDown || AKind == sskFastUp;
  // Fast steps move minutes and seconds by ten, 600 or 10 seconds; hours keep their single step.
  if (fast && part != tpHour) step *= 10;
  return AKind == sskDown || AKind == sskFastDown ? -step : step;
}

// Steps the part at the caret and then selects it again. Part and selection are worked out
// beforehand, since the step replaces the text and may move the caret.
bool TcxCustomTimeEdit::DoIncrement(TcxSpinEditStepKind AKind) {
  TcxCustomTimeEditProperties* properties = ActiveProperties();
  const TcxTimePart part = properties->GetTimePart(SelStart() + 1);
  int32_t start = 0, length = 1;
  if (part == tpAMPM) {
      const std::u32string text = Utf8ToCodePoints(DisplayText());
    // Starts behind the digits and passes over the blanks, so the selection covers the designator
    // alone.
    size_t first = static_cast<size_t>(kTimeEditDigitsEnd[properties->TimeFormat()]);
    while (first < text.size() && text[first] == U' ') ++first;
    start = static_cast<int32_t>(first);
    String am, pm;
    cxTimeEditGetAmPmStrings(properties->GetAmPmKind(), am, pm);
    // The designator the step turns the text into.
    length = Utf8Length(SecondsOfText(DisplayText()) >= 43200 ? am : pm);
  } else {
    start = properties->GetTimePartStart(part);  // the part's last digit (0-based)
  }
  // The step can run handlers that destroy the editor; the link tells whether it may still be
  // touched afterwards.
  TObjectLink<TcxCustomTimeEdit> alive(this);
  const bool changed = inherited::DoIncrement(AKind);
  if (alive) SetSelection(start, length);
  return changed;
}

// Applies the typing rule to the text in the inner editor. False means the key is refused, with
// nothing changed; true with AChar set to 0 means the text already contains the result; otherwise
// the caller inserts AChar at the new caret.
bool TcxCustomTimeEdit::GetFlag233(char32_t& AChar, int32_t APosition) {
  IcxInnerTextEdit* inner = GetInnerTextEdit();
  if (!inner) return true;
  TcxTimeEditTimePartInfo info;
  ActiveProperties()->GetTimePartInfo(APosition, info);
  const String before = InnerText();
  std::u32string text = Utf8ToCodePoints(before);
  int32_t caret = APosition - 1;
  const TcxTimeEditTypingResult result = cxTimeEditCorrectTyping(text, AChar, APosition, info, caret);
  if (result == ttrRefuse) return false;
  const String after = Utf8FromCodePoints(text);
  // The text is written back before the caret is set, since replacing it may move the caret, and
  // is left alone when the rule changed nothing.
  if (after != before) SetInnerText(after);
  inner->SetSelStart(caret);
  // One character is selected so that the next key overwrites it; at the end of the text there is
  // none to select.
  inner->SetSelLength(caret < static_cast<int32_t>(text.size()) ? 1 : 0);
  if (result == ttrConsumed) AChar = 0;
  return true;
}

void TcxCustomTimeEdit::ApplyDisplayValue(const Variant& ADisplayValue) {
  // The mask would lay the blank out over the designator places: an empty 12-hour text goes in as it is.
  if (VarToStr(ADisplayValue).empty() && !ActiveProperties()->Uses24HourClock()) {
    TcxCustomTextEdit::ApplyDisplayValue(ADisplayValue);
    return;
  }
  inherited::ApplyDisplayValue(ADisplayValue);
}

// An unfocused editor gets its text made anew here, as a changed format or date setting alters how
// the same value reads. A focused one is left out, so that typing in progress is not replaced.
void TcxCustomTimeEdit::PropertiesChanged(TObject* Sender) {
  if (DataBinding() && !IsEditDestroying() && !IsEditFocused() && HandleAllocated()) {
    DataBinding()->UpdateDisplayValue();
    if (IcxInnerTextEdit* inner = GetInnerTextEdit()) {
      inner->SetSelStart(Utf8Length(DisplayText()));
      inner->SetSelLength(0);
    }
  }
  inherited::PropertiesChanged(Sender);
}

// ---- TcxTimeEditFormatListener ----------------------------------------------------------------------------------

TcxTimeEditFormatListener::TcxTimeEditFormatListener(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {}

// Registered once fully constructed and removed before destruction begins, so the controller does
// not call a half-made or dying object.
void TcxTimeEditFormatListener::AfterConstruction() {
  inherited::AfterConstruction();
  GetFormatController()->AddListener(this);
}

void TcxTimeEditFormatListener::BeforeDestruction() {
  RemoveFormatChangeListener(this);
  inherited::BeforeDestruction();
}

// Serves the table even when no time editor exists; DisplayFormatChanged of the properties may
// rebuild it again for the same change, which does no harm.
void TcxTimeEditFormatListener::FormatChanged() { cxTimeEditRebuildMasks(); }

// ---- start-up ---------------------------------------------------------------------------------------------------

namespace {

// The calendar's time editor: a time editor made with the calendar as owner, wrapping at midnight.
class TimeEditCalendarAdapter : public TcxCalendarTimeEditor {
public:
  TimeEditCalendarAdapter(TcxCustomCalendar* ACalendar, TNotifyEvent AOnChange) {
    FEdit = New<TcxTimeEdit>(ACalendar);
    FEdit->Properties()->SetCircular(true);
    FEdit->Properties()->OnChange = AOnChange;
  }
  TWinControl* Control() override { return FEdit; }
  TDateTime Time() override { return FEdit->Time(); }
  void SetTime(TDateTime Value) override { FEdit->SetTime(Value); }
  // The width of an editor showing the widest time of its format, buttons and border included.
  int32_t ContentWidth() override {
    // Measures 23:59:59 with the active properties, so the width follows the time format and the
    // clock in force, with the designator on the 12-hour clock.
    TcxTimeEditProperties* properties = FEdit->ActiveProperties();
    SIZE size{0, 0};
    TcxEditSizeProperties request;
    properties->GetEditSize(GetContainerScreenCanvas(), FEdit->Style(), false,
                            VarFromDateTime(EncodeTime(23, 59, 59, 0)), request, size);
    return size.cx;
  }

private:
  // Belongs to the calendar it was made with; the adapter does not free it.
  TcxTimeEdit* FEdit;
};

}  // namespace

namespace {
void StartTimeEdit() {
  // The state comes first: the listener is kept in it and the rebuild writes to its table.
  TTimeEditState& st = TimeEditState.Create();
  GetRegisteredEditProperties()->Register(TcxTimeEditProperties::StaticClass(), cxSEditRepositoryTimeItem);
  RegisterClasses({TcxTimeEdit::StaticClass()});
  st.FormatListener = New<TcxTimeEditFormatListener>(nullptr);
  cxTimeEditRebuildMasks();
  SetCalendarTimeEditorFactory([](TcxCustomCalendar* ACalendar, TNotifyEvent AOnChange) -> TcxCalendarTimeEditor* {
    return new TimeEditCalendarAdapter(ACalendar, AOnChange);
  });
}

// Calendars made afterwards get no time editor.
void FinishTimeEdit() {
  // Taken back first, so that no calendar can ask for an editor while the rest is being removed.
  SetCalendarTimeEditorFactory(nullptr);
  UnRegisterClasses({TcxTimeEdit::StaticClass()});
  // Must go before the state: the listener unsubscribes as it is destroyed, and a format change
  // reaching it later would rebuild a table that no longer exists.
  FreeAndNil(TimeEditState->FormatListener);
  TimeEditState.Free();
}
}  // namespace

// Names the units this one builds on: the spin editor it descends from, the calendar that takes
// its factory, and the formats whose controller the listener joins.
constinit const TUnit cxTimeEditUnit{"cxTimeEdit", {&cxSpinEditUnit, &cxCalendarUnit, &cxFormatsUnit}, &StartTimeEdit,
                                     &FinishTimeEdit};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxTimeEditMaskMode)
RTL_DEFINE_CLASS(TcxCustomTimeEditProperties)
RTL_DEFINE_CLASS(TcxTimeEditProperties)
RTL_DEFINE_CLASS(TcxCustomTimeEdit)
RTL_DEFINE_CLASS(TcxTimeEdit)
RTL_DEFINE_CLASS(TcxTimeEditFormatListener)
