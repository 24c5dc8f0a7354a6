// The four value formats of a list of check states.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rtl/FMTBcd.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/editors-more/cxCheckBox.h"

namespace {

// The caption formats count UTF-16 units, so that a caption keeps its length whatever the byte encoding.
WideString CheckCaptionOf(IcxCheckCaptionList* AItems, int32_t AIndex) {
  return Utf8ToUtf16(AItems->GetCaption(AIndex));
}

// With an empty separator the entries run together. The caption format can use that because each
// entry carries its own length.
String CheckListText(const std::vector<String>& AEntries, const char* ASeparator) {
  String s;
  for (size_t i = 0; i < AEntries.size(); ++i) {
    if (i > 0) s += ASeparator;
    s += AEntries[i];
  }
  return s;
}

// A run of decimal digits from APos; false for no digit or a number beyond 2147483647.
bool ReadCheckNumber(const WideString& AText, size_t& APos, int32_t& AValue) {
  // Every digit is range-checked before the next is read, so v stays small enough that the
  // multiplication by ten cannot overflow 64 bits.
  int64_t v = 0;
  size_t start = APos;
  while (APos < AText.size() && AText[APos] >= u'0' && AText[APos] <= u'9') {
    v = v * 10 + (AText[APos] - u'0');
    if (v > INT32_MAX) return false;
    ++APos;
  }
  if (APos == start) return false;
  AValue = static_cast<int32_t>(v);
  return true;
}

// Used lets one entry serve one item only, so two items with the same caption need two entries.
struct TCheckCaptionEntry {
  WideString Caption;
  bool Checked = false;
  bool Used = false;
};

// Text is a run of length:caption entries, the grayed ones first and the checked ones after a
// semicolon. "1:A;2:BC" reads one unit, A, as grayed, then two units, BC, as checked. Null and
// empty text both mean that nothing is marked.
bool DecodeCheckCaptions(const Variant& AValue, IcxCheckCaptionList* AItems, TcxCheckStates& AStates) {
  if (VarIsNull(AValue)) return true;
  if (!VarIsStr(AValue)) return false;
  const WideString text = VarToWideStr(AValue);
  std::vector<TCheckCaptionEntry> entries;
  bool checked = false;
  size_t pos = 0;
  while (pos < text.size()) {
    // Only a semicolon between entries is seen here, since the length carries pos over any inside
    // a caption. A second one falls through to the number reader and fails.
    if (text[pos] == u';' && !checked) {
      checked = true;
      ++pos;
      continue;
    }
    int32_t length = 0;
    if (!ReadCheckNumber(text, pos, length)) return false;
    if (pos >= text.size() || text[pos] != u':') return false;
    ++pos;
    // Comparing with what is left, instead of adding length to pos, cannot overflow. A caption cut
    // short is refused.
    if (static_cast<size_t>(length) > text.size() - pos) return false;
    entries.push_back({text.substr(pos, static_cast<size_t>(length)), checked, false});
    pos += static_cast<size_t>(length);
  }
  const int32_t count = static_cast<int32_t>(AStates.size());
  for (int32_t i = 0; i < count; ++i) {
    const String caption = Utf16ToUtf8(CheckCaptionOf(AItems, i));
    for (TCheckCaptionEntry& e : entries) {
      // Entries are matched by caption, ignoring case, not by position, so items may have been
      // reordered since the value was written.
      if (e.Used || !AnsiSameText(Utf16ToUtf8(e.Caption), caption)) continue;
      e.Used = true;
      AStates[static_cast<size_t>(i)] = e.Checked ? cbsChecked : cbsGrayed;
      break;
    }
  }
  // An entry that no item claimed makes the whole value invalid, and the caller then clears the
  // states set above.
  return std::all_of(entries.begin(), entries.end(), [](const TCheckCaptionEntry& e) { return e.Used; });
}

// Grayed indices come first, checked ones after the semicolon: "0,2;1" grays items 0 and 2 and
// checks item 1. An index given twice keeps its later state.
bool DecodeCheckIndices(const Variant& AValue, TcxCheckStates& AStates) {
  if (VarIsNull(AValue)) return true;
  if (!VarIsStr(AValue)) return false;
  const WideString text = VarToWideStr(AValue);
  const int32_t count = static_cast<int32_t>(AStates.size());
  bool checked = false;
  size_t pos = 0;
  bool expectNumber = true;  // at the start and after a separator
  while (pos < text.size()) {
    if (text[pos] == u';' && !checked) {
      checked = true;
      ++pos;
      expectNumber = true;
      continue;
    }
    if (!expectNumber) {
      if (text[pos] != u',') return false;
      ++pos;
      expectNumber = true;
      // Without this test "0," would end the loop and pass as valid.
      if (pos >= text.size() || text[pos] == u';') return false;  // a separator with nothing after it
      continue;
    }
    int32_t index = 0;
    if (!ReadCheckNumber(text, pos, index)) return false;
    // The number reader never yields a negative, so the upper bound alone keeps the write inside
    // AStates.
    if (index >= count) return false;
    AStates[static_cast<size_t>(index)] = checked ? cbsChecked : cbsGrayed;
    expectNumber = false;
  }
  return true;
}

bool CheckStatesIntegerOf(const Variant& AValue, int64_t& ABits) {
  if (VarIsNull(AValue)) {
    ABits = 0;
    return true;
  }
  // A variant conversion can raise; that is answered as false, like text that is no integer.
  try {
    if (VarIsStr(AValue)) return TryStrToInt64(VarToStr(AValue), ABits);
    if (VarIsNumeric(AValue) || VarType(AValue) == varDate || VarType(AValue) == VarFMTBcd()) {
      ABits = VarAsType(AValue, varInt64).AsInt64();
      return true;
    }
  } catch (const Exception&) {
  }
  return false;
}

// One digit per item, the ordinal of its state. Shorter text leaves the remaining items unchecked,
// and characters beyond the item count are not looked at.
bool DecodeCheckStatesString(const Variant& AValue, TcxCheckStates& AStates) {
  if (VarIsNull(AValue)) return true;
  if (!VarIsStr(AValue)) return false;
  const String text = VarToStr(AValue);
  const size_t n = std::min(text.size(), AStates.size());
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '2') return false;
    AStates[i] = static_cast<TcxCheckBoxState>(text[i] - '0');
  }
  return true;
}

}  // namespace

Variant EncodeCheckStates(const TcxCheckStates& AStates, IcxCheckCaptionList* AItems,
                          TcxCheckStatesValueFormat AFormat) {
  const int32_t count = static_cast<int32_t>(AStates.size());
  switch (AFormat) {
    case cvfCaptions:
    case cvfIndices: {
      std::vector<String> grayed, checked;
      for (int32_t i = 0; i < count; ++i) {
        TcxCheckBoxState state = AStates[static_cast<size_t>(i)];
        if (state == cbsUnchecked) continue;
        String entry;
        if (AFormat == cvfIndices) {
          entry = IntToStr(i);
        } else {
          WideString caption = AItems ? CheckCaptionOf(AItems, i) : WideString();
          entry = IntToStr(static_cast<int64_t>(caption.size())) + ":" + Utf16ToUtf8(caption);
        }
        (state == cbsChecked ? checked : grayed).push_back(entry);
      }
      const char* separator = AFormat == cvfIndices ? "," : "";
      String value = CheckListText(grayed, separator);
      // The semicolon is written only when something is checked, so all unchecked gives empty text
      // and a lone checked item 1 gives ";1" in the index format.
      if (!checked.empty()) value += ";" + CheckListText(checked, separator);
      return Variant(value);
    }
    case cvfInteger: {
      uint64_t bits = 0;
      // The cap keeps the shift below 64, beyond which it is undefined. Only checked items set a
      // bit, so a grayed one reads back as unchecked.
      for (int32_t i = 0; i < std::min(count, cxCheckStatesIntegerCapacity); ++i)
        if (AStates[static_cast<size_t>(i)] == cbsChecked) bits |= uint64_t(1) << i;
      return Variant(static_cast<int64_t>(bits));
    }
    case cvfStatesString: {
      String value;
      for (TcxCheckBoxState state : AStates) value.push_back(static_cast<char>('0' + static_cast<int>(state)));
      return Variant(value);
    }
  }
  return Null();
}

bool DecodeCheckStates(const Variant& AValue, IcxCheckCaptionList* AItems, TcxCheckStatesValueFormat AFormat,
                       TcxCheckStates& AStates) {
  const int32_t count = AItems ? std::max(AItems->GetCount(), 0) : 0;
  // The decoders rely on this: they take the item count from the size and write only the items the
  // value names.
  AStates.assign(static_cast<size_t>(count), cbsUnchecked);
  bool valid = false;
  try {
    switch (AFormat) {
      case cvfCaptions:
        valid = DecodeCheckCaptions(AValue, AItems, AStates);
        break;
      case cvfIndices:
        valid = DecodeCheckIndices(AValue, AStates);
        break;
      case cvfInteger: {
        int64_t bits = 0;
        valid = CheckStatesIntegerOf(AValue, bits);
        // Bit i belongs to item i, so 5 checks items 0 and 2. The unsigned cast keeps item 63
        // readable when the stored number is negative.
        if (valid)
          for (int32_t i = 0; i < std::min(count, cxCheckStatesIntegerCapacity); ++i)
            AStates[static_cast<size_t>(i)] = (static_cast<uint64_t>(bits) >> i) & 1 ? cbsChecked : cbsUnchecked;
        break;
      }
      case cvfStatesString:
        valid = DecodeCheckStatesString(AValue, AStates);
        break;
    }
  } catch (const Exception&) {
    valid = false;
  }
  // A decoder may have set some states before it met the bad part, so they are all cleared.
  if (!valid) std::fill(AStates.begin(), AStates.end(), cbsUnchecked);
  return valid;
}

// Exactly 64 items still pass and 65 raise. The text formats have no such limit.
void CheckStatesFormatFits(TcxCheckStatesValueFormat AFormat, int32_t ACount) {
  if (AFormat == cvfInteger && ACount > cxCheckStatesIntegerCapacity)
    throw EcxEditError(Format("Формат целого числа хранит отметки не более чем %d элементов, а их %d",
                              {cxCheckStatesIntegerCapacity, ACount}));
}
