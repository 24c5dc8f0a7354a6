/*
 * Turns date, time and currency settings into the masks, regular expressions and display formats
 * kept by a format controller. ParseFormat reduces a format string to a list of typed items, and
 * the width, mask, display and regular expression builders each walk that list. Recompute runs the
 * whole chain from the current FormatSettings, first on construction and again when the settings
 * change. One controller, recorded in the unit state, serves the process; that state exists only
 * between StartFormats and FinishFormats. Listeners attach to a controller, which watches the
 * settings and the clock only while it has at least one.
 */
#include "ui/editors/cxFormats.h"

#include <algorithm>
#include <memory>

#include "rtl/Clock.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/editors/cxDateUtils.h"

namespace {


char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Only the text from s is upper-cased, so word must already be in capitals. The bounds test makes
// a word cut off by the end of s a mismatch.
bool SameAsciiText(const std::u32string& s, size_t at, const char* word) {
  for (size_t k = 0; word[k]; ++k)
    if (at + k >= s.size() || Upper(s[at + k]) != static_cast<char32_t>(word[k])) return false;
  return true;
}

String Written(const std::u32string& s, size_t at, size_t n) {
  String result;
  for (size_t k = 0; k < n; ++k) Utf8Append(result, s[at + k]);
  return result;
}

// One instance is passed through all nested expansions, so an AM/PM marker found inside an
// expanded LongTimeFormat still decides the hour style of the outer format.
struct ParseState {
  bool ampm = false;
  char32_t lastLetter = 0;
};

// Kinds as the parser assigns them: 0 literal text, 1 year, 2 month, 3 day, 4 hour, 5 minute, 6
// second, 7 a Z run, 8 AM/PM marker, 9 date separator, 10 time separator. Adjacent literals merge
// into one item, and separators may repeat.
void AddItem(TcxDateTimeFormatInfo& info, uint8_t kind, const String& data) {
  if (kind == 0) {
    if (!info.ItemList.empty() && info.ItemList.back().Kind == 0) {
      info.ItemList.back().Data += data;
      return;
    }
  } else if (kind != 9 && kind != 10 && info.KindPresent[kind]) {
    return;  // one item per kind: a second year or month is ignored
  }
  info.ItemList.push_back({kind, data});
  info.KindPresent[kind] = true;
}

// Walks the format by runs of the same letter, ignoring ASCII case, and calls itself for letters
// that stand for a whole setting. False means the format is rejected, and it passes up through
// every level.
bool ParseLevel(const String& format, TcxDateTimeFormatInfo& info, int level, ParseState& st) {
  // Settings can contain expanding letters themselves: a ShortDateFormat holding C would otherwise
  // recurse without end. Level 0 is the caller's format and level 1 a setting's.
  if (level >= 2) return true;  // a format reached two expansions deep adds nothing
  const std::u32string f = Utf8ToCodePoints(format.empty() ? String("C") : format);
  const TFormatSettings& fs = FormatSettings();
  size_t i = 0;
  while (i < f.size()) {
    const char32_t c = f[i];
    const char32_t u = Upper(c);
    size_t run = 1;
    while (i + run < f.size() && Upper(f[i + run]) == u) ++run;
    // Quoted text is taken verbatim up to the same quote character; without a closing quote it
    // runs to the end of the format.
    if (c == '"' || c == '\'') {
      size_t close = i + 1;
      while (close < f.size() && f[close] != c) ++close;
      AddItem(info, 0, Written(f, i + 1, close - i - 1));
      i = close < f.size() ? close + 1 : close;
      continue;
    }
    if (c == '/') {
      AddItem(info, 9, String());
      ++i;
      continue;
    }
    if (c == ':') {
      AddItem(info, 10, String());
      ++i;
      continue;
    }
    bool ok = true;
    switch (u) {
      case 'A':
        // The marker mixes letters, so the run counted above does not cover it; run is replaced by
        // the marker's length to step over it whole. The text keeps its spelling because later
        // code tells the three forms apart.
        if (SameAsciiText(f, i, "AM/PM") || SameAsciiText(f, i, "A/P") || SameAsciiText(f, i, "AMPM")) {
          const size_t n = SameAsciiText(f, i, "AM/PM") ? 5 : SameAsciiText(f, i, "A/P") ? 3 : 4;
          AddItem(info, 8, Written(f, i, n));
          st.ampm = true;
          run = n;
        } else if (run >= 4) {
          // Four or more A's act as DDDD. Setting run to 4 leaves a fifth A to be parsed on its
          // own, where it becomes literal text.
          AddItem(info, 3, "DDDD");
          run = 4;
        } else if (run == 3) {
          AddItem(info, 3, "DDD");
        } else {
          AddItem(info, 0, Written(f, i, run));
        }
        break;
      case 'C':
        // Short date, a space, then long time. Each C is expanded separately, so run goes back to
        // 1.
        run = 1;
        ok = ParseLevel(fs.ShortDateFormat, info, level + 1, st);
        if (ok) AddItem(info, 0, " ");
        if (ok) ok = ParseLevel(fs.LongTimeFormat, info, level + 1, st);
        break;
      // One to four D's are a day item, exactly five expand the short date setting, and six or
      // more the long date setting.
      case 'D':
        if (run <= 4)
          AddItem(info, 3, String(run, 'D'));
        else if (run == 5)
          ok = ParseLevel(fs.ShortDateFormat, info, level + 1, st);
        else
          ok = ParseLevel(fs.LongDateFormat, info, level + 1, st);
        break;
      case 'E':
      case 'Y': AddItem(info, 1, run > 2 ? "YYYY" : "YY"); break;
      // A G outside quotes rejects the whole format, even when it comes from an expanded setting.
      case 'G': return false;
      case 'H': AddItem(info, 4, String(std::min<size_t>(run, 2), 'H')); break;
      // M means minutes when the last letter handled was H: in "hh:mm" the colon leaves lastLetter
      // alone, so MM becomes NN. In "mm/yyyy" no H precedes it and it stays a month.
      case 'M':
        if (st.lastLetter == 'H')
          AddItem(info, 5, String(std::min<size_t>(run, 2), 'N'));
        else
          AddItem(info, 2, String(std::min<size_t>(run, 4), 'M'));
        break;
      case 'N': AddItem(info, 5, String(std::min<size_t>(run, 2), 'N')); break;
      case 'S': AddItem(info, 6, String(std::min<size_t>(run, 2), 'S')); break;
      case 'Z': AddItem(info, 7, String(std::min<size_t>(run, 3), 'Z')); break;
      case 'T': ok = ParseLevel(run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, info, level + 1, st); break;
      default:
        run = 1;
        AddItem(info, 0, Written(f, i, 1));
        break;
    }
    if (!ok) return false;
    // Runs after any nested parse, so the outer letter replaces whatever the expansion left: an M
    // following T is a month, even if the expanded time ended in H.
    if (u >= 'A' && u <= 'Z') st.lastLetter = u;
    i += run;
  }
  return true;
}

}  // namespace

// On failure info is emptied rather than left half filled, so a caller that ignores the result, as
// Recompute does, works with an empty item list.
bool TcxFormatController::ParseFormat(const String& format, TcxDateTimeFormatInfo& info) {
  info = TcxDateTimeFormatInfo();
  ParseState st;
  if (!ParseLevel(format, info, 0, st)) {
    info = TcxDateTimeFormatInfo();
    return false;
  }
  // The hour style is settled only after the full parse because the marker usually follows the
  // hour. "HH" becomes "12HH" with a marker and "24HH" without; TimeRegExpr reads this prefix.
  if (info.KindPresent[4]) {
    for (auto& item : info.ItemList)
      if (item.Kind == 4) item.Data = (st.ampm ? "12" : "24") + item.Data;
  } else if (info.KindPresent[8]) {
    // A marker has no use without an hour, so it is dropped, and its presence flag with it.
    std::erase_if(info.ItemList, [](const TcxDateTimeFormatItem& item) { return item.Kind == 8; });
    info.KindPresent[8] = false;
  }
  return true;
}

namespace {

int32_t AmPmLength() {
  const TFormatSettings& fs = FormatSettings();
  return std::max(Utf8Length(fs.TimeAMString), Utf8Length(fs.TimePMString));
}

bool IsAP(const String& data) { return SameText(data, "A/P"); }
bool IsAMPM(const String& data) { return SameText(data, "AM/PM"); }

}  // namespace

// Widths match the positions StandardMask emits: a single D still takes two, MMM and MMMM both
// take three, and kind 7 takes none. Change both functions together, or FindItemAtPos will point
// at the wrong item.
int32_t TcxFormatController::GetItemWidth(const TcxDateTimeFormatItem& item) {
  switch (item.Kind) {
    case 0: return Utf8Length(item.Data);
    case 1: return item.Data == "YY" ? 2 : 4;
    case 2:
    case 3: return item.Data.size() > 2 ? 3 : 2;
    case 4:
    case 5:
    case 6: return 2;
    case 8: return IsAP(item.Data) ? 1 : IsAMPM(item.Data) ? 2 : AmPmLength();
    case 9:
    case 10: return 1;
    default: return 0;
  }
}

int32_t TcxFormatController::GetItemsWidth(const TcxDateTimeFormatInfo& info) {
  int32_t width = 0;
  for (const auto& item : info.ItemList) width += GetItemWidth(item);
  return width;
}

// Positions count from 1. For DD/MM/YYYY, position 4 passes the day (1-2) and the separator (3)
// and gives the month with start 4 and width 2. When the result is false the output arguments are
// left untouched.
bool TcxFormatController::FindItemAtPos(const TcxDateTimeFormatInfo& info, int32_t pos, uint8_t& kind,
                                        int32_t& start, int32_t& width, uint8_t& ampmStyle) {
  if (pos < 1) return false;
  int32_t at = 1;
  for (const auto& item : info.ItemList) {
    const int32_t w = GetItemWidth(item);
    // at never exceeds pos here, so the first item ending beyond pos contains it, and an item of
    // width 0 can never be chosen.
    if (at + w > pos) {
      kind = item.Kind;
      start = at;
      width = w;
      // Style 0 is A/P, 1 is AM/PM and 2 takes its text from the settings. Other kinds also report
      // 0, so check kind first.
      ampmStyle = item.Kind == 8 ? (IsAP(item.Data) ? 0 : IsAMPM(item.Data) ? 1 : 2) : 0;
      return true;
    }
    at += w;
  }
  return false;
}

// Builds the edit mask: DD/MM/YYYY gives "!99/99/9999;1; ". Time masks omit the leading "!", use 0
// instead of 9 for hours, minutes and seconds, and end in ";1;0".
String TcxFormatController::StandardMask(const TcxDateTimeFormatInfo& info, TcxMaskFor target) {
  if (info.ItemList.empty()) return String();
  String result = target == mfTime ? "" : "!";
  for (const auto& item : info.ItemList) {
    switch (item.Kind) {
      case 0:
        // Each literal character gets its own backslash, so a 9 or l in the text is not read as a
        // mask code.
        for (char32_t c : Utf8ToCodePoints(item.Data)) {
          result += '\\';
          Utf8Append(result, c);
        }
        break;
      case 1: result += item.Data == "YY" ? "99" : "9999"; break;
      case 2:
      case 3: result += item.Data.size() > 2 ? "lll" : "99"; break;
      case 4:
      case 5:
      case 6: result += target == mfTime ? "00" : "99"; break;
      case 8: result += IsAP(item.Data) ? "c" : IsAMPM(item.Data) ? "cc" : String(AmPmLength(), 'c'); break;
      case 9: result += '/'; break;
      case 10: result += ':'; break;
      default: break;
    }
  }
  return result + (target == mfTime ? ";1;0" : ";1; ");
}

// Normalises items to the mask's widths: D becomes "dd" and MMMM becomes "mmm". Minutes are
// written "nn", which does not depend on a preceding hour, and the 12 or 24 prefix is left out.
String TcxFormatController::DisplayFormat(const TcxDateTimeFormatInfo& info) {
  String result;
  for (const auto& item : info.ItemList) {
    switch (item.Kind) {
      case 0: result += "'" + item.Data + "'"; break;
      case 1: result += LowerCase(item.Data); break;
      case 2: result += item.Data.size() > 2 ? "mmm" : "mm"; break;
      case 3: result += item.Data.size() > 2 ? "ddd" : "dd"; break;
      case 4: result += "hh"; break;
      case 5: result += "nn"; break;
      case 6: result += "ss"; break;
      case 8: result += LowerCase(item.Data); break;
      case 9: result += '/'; break;
      case 10: result += ':'; break;
      default: break;
    }
  }
  return result;
}

namespace {

// A zero separator yields no pattern at all. A space is quoted, as in the date-time expression
// built by Recompute; other characters are escaped with a backslash.
String SeparatorRegExpr(char separator) {
  if (separator == 0) return String();
  if (separator == ' ') return "' '";
  return String("\\") + separator;
}

String TextRegExpr(const String& text) {
  String result;
  QuoteRegExprLiteral(result, text);
  return result;
}

}  // namespace

// Time items are skipped, but literals are always written.
String TcxFormatController::DateRegExpr(const TcxDateTimeFormatInfo& info) {
  const TFormatSettings& fs = FormatSettings();
  String result;
  for (const auto& item : info.ItemList) {
    switch (item.Kind) {
      case 0: result += TextRegExpr(item.Data); break;
      case 1: result += item.Data == "YY" ? "\\d\\d" : "\\d\\d\\d\\d"; break;
      // Whatever the month format, both a number from 1 to 12 and a month name are accepted; the
      // length only picks long names (MMMM) or short ones.
      case 2: {
        const auto& names = item.Data.size() == 4 ? fs.LongMonthNames : fs.ShortMonthNames;
        result += "((0?[1-9]|1[012])|(";
        for (size_t m = 0; m < names.size(); ++m) {
          if (m > 0) result += "|";
          result += TextRegExpr(names[m]);
        }
        result += "))";
        break;
      }
      // The first branch covers 1-9, 01-09, 11-19 and 21-29, the second 10, 20 and 30, so 0 and 00
      // do not match.
      case 3: result += "([012]?[1-9]|[123]0|31)"; break;
      case 9: result += SeparatorRegExpr(fs.DateSeparator); break;
      default: break;
    }
  }
  return result;
}

String TcxFormatController::TimeRegExpr(const TcxDateTimeFormatInfo& info) {
  const TFormatSettings& fs = FormatSettings();
  String result;
  for (const auto& item : info.ItemList) {
    switch (item.Kind) {
      case 0: result += TextRegExpr(item.Data); break;
      case 4: result += item.Data.starts_with("12") ? "(0?[1-9]|1[012])" : "([01]?\\d|2[0-3])"; break;
      case 5:
      case 6: result += "[0-5]?\\d"; break;
      case 8:
        result += "(";
        if (IsAP(item.Data))
          result += "A|P";
        else if (IsAMPM(item.Data))
          result += "AM|PM";
        else
          result += TextRegExpr(fs.TimeAMString) + "|" + TextRegExpr(fs.TimePMString);
        // The marker may be left out of the typed time even when the format has one.
        result += ")?";
        break;
      case 10: result += SeparatorRegExpr(fs.TimeSeparator); break;
      default: break;
    }
  }
  return result;
}

// Joins a positive and a negative pattern with a semicolon: "$" with codes 0 and 0 and two
// decimals gives "$,0.00;($,0.00)". An unlisted code leaves its half empty.
String TcxFormatController::CurrencyFormatOf(const String& symbolText, uint8_t currencyFormat,
                                             uint8_t negCurrFormat, uint8_t decimals) {
  const String n = ",0." + String(decimals, '0');
  String s;
  for (char c : symbolText) {
    // Commas and points in the symbol are quoted to keep them apart from those of the number
    // pattern: "kr." becomes "kr'.'".
    if (c == ',' || c == '.')
      s += String("'") + c + "'";
    else
      s += c;
  }
  String positive;
  switch (currencyFormat) {
    case 0: positive = s + n; break;
    case 1: positive = n + s; break;
    case 2: positive = s + " " + n; break;
    case 3: positive = n + " " + s; break;
    default: break;
  }
  String negative;
  switch (negCurrFormat) {
    case 0: negative = "(" + s + n + ")"; break;
    case 1: negative = "-" + s + n; break;
    case 2: negative = s + "-" + n; break;
    case 3: negative = s + n + "-"; break;
    case 4: negative = "(" + n + s + ")"; break;
    case 5: negative = "-" + n + s; break;
    case 6: negative = n + "-" + s; break;
    case 7: negative = n + s + "-"; break;
    case 8: negative = "-" + n + " " + s; break;
    case 9: negative = "-" + s + " " + n; break;
    case 10: negative = n + " " + s + "-"; break;
    case 11: negative = s + " " + n + "-"; break;
    case 12: negative = s + " -" + n; break;
    case 13: negative = n + "- " + s; break;
    case 14: negative = "(" + s + " " + n + ")"; break;
    case 15: negative = "(" + n + " " + s + ")"; break;
    default: break;
  }
  return positive + ";" + negative;
}

// ---- the controller --------------------------------------------------------------------------------

namespace {
// The unit's state: the process controller, and the one the unit made itself when nobody else had.
struct TFormatsState {
  // Not owning: it points either at Own or at a controller created and owned elsewhere.
  TcxFormatController* Process = nullptr;
  std::unique_ptr<TcxFormatController> Own;
};
TUnitState<TFormatsState> FormatsState;

void StartFormats() { FormatsState.Create(); }

void FinishFormats() {
  // The controller's destructor looks up FormatsState to clear Process, so it has to run before
  // the state is freed.
  FormatsState->Own.reset();
  FormatsState.Free();
}
}  // namespace

constinit const TUnit cxFormatsUnit{"cxFormats", {}, &StartFormats, &FinishFormats};

// The first controller built while the unit state exists becomes the process one; later ones leave
// it in place.
TcxFormatController::TcxFormatController() {
  if (TFormatsState* st = FormatsState.Get(); st && !st->Process) st->Process = this;
  Recompute();
}

TcxFormatController::~TcxFormatController() {
  // The subscribed callbacks capture this, so they must be gone before the object is.
  Subscribe(false);
  if (TFormatsState* st = FormatsState.Get(); st && st->Process == this) st->Process = nullptr;
}

TcxFormatController* GetFormatController() {
  TFormatsState& st = *FormatsState;
  // The result is never null: the constructor registers the new object in st.Process. The state is
  // dereferenced unchecked, so call this only between StartFormats and FinishFormats.
  if (!st.Process) st.Own = std::make_unique<TcxFormatController>();
  return st.Process;
}

// Does nothing when there is no state or no controller, and does not create one just to remove a
// listener.
void RemoveFormatChangeListener(IcxFormatChangeListener* AListener) {
  if (TFormatsState* st = FormatsState.Get(); st && st->Process) st->Process->RemoveListener(AListener);
}

// Order matters: the item lists are parsed first, since every mask and expression below is built
// from them.
void TcxFormatController::Recompute() {
  const TFormatSettings& fs = FormatSettings();
  FCurrencyDisplayFormat = CurrencyFormatOf(fs.CurrencyString, fs.CurrencyFormat, fs.NegCurrFormat, fs.CurrencyDecimals);
  // Shifts the day number by one with wrap-around: 0 becomes 1 and 6 becomes 0.
  FFirstWeekDay = static_cast<uint8_t>((fs.FirstDayOfWeek + 1) % 7);
  ParseFormat(fs.ShortDateFormat, FDateItems);
  ParseFormat(fs.LongTimeFormat, FTimeItems);
  ParseFormat(fs.ShortDateFormat + " " + fs.LongTimeFormat, FDateTimeItems);
  FDateStandardMask = StandardMask(FDateItems, mfDate);
  FDateRegExprMask = DateRegExpr(FDateItems);
  AddSmartDateAlternatives(FDateRegExprMask, false);
  // Uses the separate date and time lists because both builders write literals; running both over
  // FDateTimeItems would emit each literal twice.
  FDateTimeRegExprMask = DateRegExpr(FDateItems) + "' '(" + TimeRegExpr(FTimeItems) + ")?";
  AddSmartDateAlternatives(FDateTimeRegExprMask, true);
  FDateTimeStandardMask = StandardMask(FDateTimeItems, mfDateTime);
  FDateMaskDisplayFormat = DisplayFormat(FDateItems);
  FDateTimeMaskDisplayFormat = DisplayFormat(FDateTimeItems);
}

// Zero in FSettingsSubscription means not subscribed. Both subscriptions are made and dropped
// together, so repeated calls with the same value change nothing.
void TcxFormatController::Subscribe(bool on) {
  if (on && FSettingsSubscription == 0) {
    FSettingsSubscription = AddFormatSettingsListener([this] { FormatSettingsChanged(); });
    FClockSubscription = AddClockListener([this] { TimeChanged(); });
  } else if (!on && FSettingsSubscription != 0) {
    RemoveFormatSettingsListener(FSettingsSubscription);
    RemoveClockListener(FClockSubscription);
    FSettingsSubscription = 0;
    FClockSubscription = 0;
  }
}

// Null and already registered listeners are ignored, so each is told once per change. Listeners
// are not owned and must be removed before they are destroyed.
void TcxFormatController::AddListener(IcxFormatChangeListener* listener) {
  if (!listener || std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end()) return;
  FListeners.push_back(listener);
  if (FListeners.size() == 1) Subscribe(true);
}

void TcxFormatController::RemoveListener(IcxFormatChangeListener* listener) {
  std::erase(FListeners, listener);
  if (FListeners.empty()) Subscribe(false);
}

void TcxFormatController::FormatSettingsChanged() {
  // Comes before the notifications so that listeners read the new masks and formats.
  Recompute();
  // A listener may remove itself while it is told.
  const std::vector<IcxFormatChangeListener*> listeners = FListeners;
  // The second lookup skips a listener that an earlier one removed during this round; one added
  // meanwhile waits for the next change.
  for (IcxFormatChangeListener* l : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), l) != FListeners.end()) l->FormatChanged();
}

// Reaches only listeners that also implement IcxTimeChangeListener. Formats do not depend on the
// clock, so nothing is recomputed.
void TcxFormatController::TimeChanged() {
  const std::vector<IcxFormatChangeListener*> listeners = FListeners;
  for (IcxFormatChangeListener* l : listeners)
    if (auto* t = dynamic_cast<IcxTimeChangeListener*>(l);
        t && std::find(FListeners.begin(), FListeners.end(), l) != FListeners.end())
      t->TimeChanged();
}
