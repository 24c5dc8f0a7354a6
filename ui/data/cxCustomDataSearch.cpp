// Search and locate: the incremental search of a view, the prefix scan offered to lookup editors, and
// finding a record by field values loaded into an internal record.
#include <algorithm>

#include "rtl/EndOnExit.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/data/cxCustomData.h"
#include "ui/data/cxDataUtils.h"

namespace cxdata {

// The upper case of the first 2,048 code points (Latin, Greek, Cyrillic), looked up once.
const char32_t* UpperCaseTable() {
  static const std::vector<char32_t> table = [] {
    std::vector<char32_t> t(0x800);
    for (char32_t c = 0; c < 0x800; ++c) t[c] = UnicodeToUpper(c);
    return t;
  }();
  return table.data();
}

// The typed text, upper-cased once; each candidate is upper-cased only as far as the text reaches, so a
// scan over many long display texts does not convert them whole. Two-byte characters (Cyrillic, accented
// Latin) are decoded and upper-cased in place through the table; others go through the general routines.
// Nothing is allocated per candidate.
class TUpperPrefix {
public:
  explicit TUpperPrefix(const String& AText) : FPattern(AnsiUpperCase(AText)), FUpper(UpperCaseTable()) {
    // The text's first character as a code point, when it is a well-formed one.
    size_t len = 0;
    const char32_t first = FPattern.empty() ? 0 : Utf8CodePointAt(FPattern, 0, &len);
    FFirstKnown = len > 1 || (len == 1 && first < 0x80);
    FFirst = first;
    if (FPattern.empty()) return;
    // What FirstByteRejects decides for each first byte of a candidate, worked out once: an ASCII byte
    // upper-cased against the text's first byte; a well-formed two-byte character by a bit per possible
    // second byte (set when the character upper-cases to the text's first); anything else is left to
    // StartsIn.
    for (int c = 0; c < 0x100; ++c) {
      const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
      FKind[c] = c < 0x80 ? (FPattern[0] == u ? kPass : 0) : FFirstKnown && c >= 0xC2 && c <= 0xDF ? kLead : kPass;
    }
    for (int c = 0xC2; c <= 0xDF && FFirstKnown; ++c)
      for (int c2 = 0; c2 < 64; ++c2)
        if (FUpper[(static_cast<char32_t>(c & 0x1F) << 6) | static_cast<char32_t>(c2)] == FFirst)
          FSecond[c & 0x1F] |= uint64_t{1} << c2;
  }
  bool Empty() const { return FPattern.empty(); }
  bool StartsIn(std::string_view ACandidate) const {
    size_t p = 0, t = 0;
    const size_t n = ACandidate.size();
    const char* const text = ACandidate.data();
    while (p < FPattern.size()) {
      if (t >= n) return false;
      const unsigned char c = static_cast<unsigned char>(text[t]);
      if (c < 0x80) {
        const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
        if (FPattern[p] != u) return false;
        ++p;
        ++t;
        continue;
      }
      char folded[4];
      size_t size;
      if (IsTwoByte(text, n, t)) {
        size = Encode(UpperOfTwoByte(text + t), folded);
        t += 2;
      } else {
        size_t len = 0;
        const char32_t cp = Utf8CodePointAt(text, n, t, &len);
        size = Utf8Encode(UnicodeToUpper(cp), folded);
        t += len ? len : 1;
      }
      // At most four bytes, compared in place (a call to compare them costs more than they do).
      if (p + size > FPattern.size()) return false;
      for (size_t i = 0; i < size; ++i)
        if (FPattern[p + i] != folded[i]) return false;
      p += size;
    }
    return true;
  }
  // A look at the first character alone, cheap enough for every record of a long scan: True when the
  // candidate plainly does not start with the (non-empty) text; False when StartsIn has to decide. An
  // ASCII character and a two-byte one (Cyrillic, accented Latin) are upper-cased as StartsIn does and
  // compared with the text's first bytes; a longer one is left to StartsIn.
  //
  // Decided from tables without a branch on the kind of character: texts mix Latin and Cyrillic starts
  // at random, and a guess of which comes next would miss on most records of a long scan.
  bool FirstByteRejects(std::string_view ACandidate) const {
    if (ACandidate.empty()) return true;
    const unsigned c = static_cast<unsigned char>(ACandidate[0]);
    const unsigned c2 = ACandidate.size() > 1 ? static_cast<unsigned char>(ACandidate[1]) : 0;
    // Two well-formed encodings are equal when their code points are; a malformed one is StartsIn's.
    const unsigned continued = (c2 & 0xC0) == 0x80;
    const unsigned matches = static_cast<unsigned>(FSecond[c & 0x1F] >> (c2 & 0x3F)) & 1;
    const unsigned kind = FKind[c];
    return ((kind & kPass) | ((kind >> 1) & (matches | (continued ^ 1)))) == 0;
  }
  // Equality after upper-casing both (the whole-text comparison).
  bool Equals(const String& ACandidate) const { return AnsiUpperCase(ACandidate) == FPattern; }

private:
  // A well-formed two-byte sequence at t: what the table covers.
  static bool IsTwoByte(const char* AText, size_t ASize, size_t t) {
    const unsigned char c = static_cast<unsigned char>(AText[t]);
    return c >= 0xC2 && c <= 0xDF && t + 1 < ASize && (static_cast<unsigned char>(AText[t + 1]) & 0xC0) == 0x80;
  }
  char32_t UpperOfTwoByte(const char* AAt) const {
    return FUpper[(static_cast<char32_t>(static_cast<unsigned char>(AAt[0]) & 0x1F) << 6) |
                  (static_cast<unsigned char>(AAt[1]) & 0x3F)];
  }
  // The encoder, inline for the one- and two-byte characters the table gives.
  static size_t Encode(char32_t u, char* AOut) {
    if (u < 0x80) {
      AOut[0] = static_cast<char>(u);
      return 1;
    }
    if (u < 0x800) {
      AOut[0] = static_cast<char>(0xC0 | (u >> 6));
      AOut[1] = static_cast<char>(0x80 | (u & 0x3F));
      return 2;
    }
    return Utf8Encode(u, AOut);
  }
  enum : uint8_t { kPass = 1, kLead = 2 };  // FKind: 0 rejects at once
  String FPattern;
  const char32_t* FUpper;
  char32_t FFirst = 0;
  bool FFirstKnown = false;
  uint8_t FKind[256] = {};
  uint64_t FSecond[32] = {};
};

}  // namespace cxdata

// ---------------------------------------------------------------------------------------------------
// Incremental search

int32_t TcxDataControllerSearch::GetItemIndex() {
  TcxCustomDataField* f = FDataController->IncrementalSearchField();
  return f ? f->Index() : -1;
}

bool TcxDataControllerSearch::GetSearching() { return FDataController->IncrementalSearching(); }

String TcxDataControllerSearch::GetSearchText() { return FDataController->IncrementalSearchText(); }

void TcxDataControllerSearch::SetItemIndex(int32_t AItemIndex) {
  FDataController->SetIncrementalSearchField(FDataController->Fields(AItemIndex));
}

void TcxDataControllerSearch::Cancel() {
  if (FLocked) return;
  if (FDataController->IncrementalSearching()) {
    FDataController->SetIncrementalSearchText(String());
    FDataController->SetIncrementalSearching(false);
    FDataController->Change(dccSearch);
  }
}

int32_t TcxDataControllerSearch::FindInRange(int32_t AFrom, int32_t ATo, bool AForward, const String& AText) {
  TcxCustomDataControllerInfo* info = FDataController->DataControllerInfo();
  TcxCustomDataField* field = FDataController->IncrementalSearchField();
  if (ATo == -1) ATo = AForward ? info->GetRecordListCount() - 1 : 0;
  const cxdata::TUpperPrefix prefix(AText);
  const std::vector<int32_t>& list = info->RecordList();
  TcxDataStorage* storage = FDataController->IsProviderMode() || FDataController->IsGridMode() ? nullptr
                                                                                                : FDataController->DataStorage();
  const int32_t step = AForward ? 1 : -1;
  // Stored texts that are the display texts are looked at where they are, straight in the records.
  if (const TcxValueDef* def = FDataController->GetSearchTextDef(field)) {
    // The scan reads the records and changes none: the buffers' view holds throughout.
    const TcxDataStorage::TMainBuffers buffers = storage->MainBuffers();
    const TcxValueDef::TPlace cell = def->Place();
    const bool empty = prefix.Empty();
    const auto inRange = [&](int32_t p) { return AForward ? p <= ATo : p >= ATo; };
    // A few dozen records at a time: their buffers are found, the texts they point to asked for all at
    // once, and then they are tested; so the scan waits for memory once per batch, not once per record.
    constexpr int32_t kChunk = 64;
    const char* texts[kChunk];
    for (int32_t p = AFrom; inRange(p);) {
      int32_t m = 0;
      for (int32_t q = p; m < kChunk && inRange(q); q += step) {
        const char* b = buffers(list[static_cast<size_t>(q)]);
        texts[m] = b && !cell.IsNullAt(b) ? static_cast<const char*>(TcxStringValueType::HolderOf(cell.DataOf(b))) : nullptr;
        __builtin_prefetch(texts[m]);
        ++m;
      }
      for (int32_t k = 0; k < m; ++k) {
        const std::string_view text = texts[k] ? cxdata::TTextHeap::View(texts[k]) : std::string_view();
        if (empty ? text.empty() : !prefix.FirstByteRejects(text) && prefix.StartsIn(text)) return p + k * step;
      }
      p += m * step;
    }
    return -1;
  }
  constexpr int32_t kAhead = 16;
  for (int32_t p = AFrom; AForward ? p <= ATo : p >= ATo; p += step) {
    // The records' buffers are asked for a few positions ahead (see the row view's filtering).
    const int32_t ahead = p + step * kAhead;
    if (storage && (AForward ? ahead <= ATo : ahead >= ATo)) __builtin_prefetch(storage->BufferOf(list[static_cast<size_t>(ahead)]));
    const int32_t r = list[static_cast<size_t>(p)];
    // Stored texts are looked at where they are; other display texts are made.
    TcxTextRef ref;
    String made;
    if (!FDataController->GetSearchDisplayTextRef(r, field, ref)) {
      made = FDataController->GetSearchDisplayText(r, field);
      ref.Text = made;
    }
    if (prefix.Empty() ? ref.Text.empty() : prefix.StartsIn(ref.Text)) return p;
  }
  return -1;
}

void TcxDataControllerSearch::FocusFoundRecord(int32_t APosition) {
  Lock();
  EndOnExit unlock{[this] { Unlock(); }};
  // The position is the record's place in the record list: its row follows from it without looking the
  // record up in a list of a million.
  FDataController->ChangeFocusedRowIndex(FDataController->DataControllerInfo()->GetRowIndexByRecordListIndex(APosition, true));
  FDataController->SelectFocusedRowOnly();
}

bool TcxDataControllerSearch::Locate(int32_t AItemIndex, const String& AText) {
  TcxCustomDataControllerInfo* info = FDataController->DataControllerInfo();
  if (AText.empty() || info->GetRecordListCount() == 0) return false;
  SetItemIndex(AItemIndex);
  bool found;
  if (FDataController->IsGridMode()) {
    found = FDataController->SearchInProvider(AText, true, false);
  } else {
    int32_t start = FDataController->GetRecordListIndexOfFocused();
    if (start < 0) start = 0;
    int32_t position = FindInRange(start, -1, true, AText);
    if (position == -1 && start > 0) position = FindInRange(0, start - 1, true, AText);
    found = position != -1;
    if (found) FocusFoundRecord(position);
  }
  if (found) {
    FDataController->SetIncrementalSearching(true);
    FDataController->SetIncrementalSearchText(AText);
    FDataController->Change(dccSearch);
    if (FDataController->GetMultiSelect()) FDataController->ResyncSelectionToFocus();
  }
  return found;
}

bool TcxDataControllerSearch::LocateNext(bool AForward) {
  const String text = GetSearchText();
  TcxCustomDataControllerInfo* info = FDataController->DataControllerInfo();
  if (!FDataController->IncrementalSearching() || text.empty() || !FDataController->IncrementalSearchField() ||
      info->GetRecordListCount() == 0)
    return false;
  bool found = false;
  if (FDataController->IsGridMode()) {
    found = FDataController->SearchInProvider(text, AForward, true);
  } else {
    const int32_t p = FDataController->GetRecordListIndexOfFocused();
    if (p < 0) return false;
    int32_t position = -1;
    if (AForward && p + 1 < info->GetRecordListCount())
      position = FindInRange(p + 1, -1, true, text);
    else if (!AForward && p - 1 >= 0)
      position = FindInRange(p - 1, -1, false, text);
    found = position != -1;
    if (found) FocusFoundRecord(position);
  }
  if (found && FDataController->GetMultiSelect()) FDataController->ResyncSelectionToFocus();
  return found;
}

// ---------------------------------------------------------------------------------------------------
// The controller's scans

int32_t TcxCustomDataController::GetRecordListIndexOfFocused() const {
  const int32_t r = GetFocusedRecordIndex();
  if (r < 0) return -1;
  if (!FDataControllerInfo->IsGrouped()) {
    const int32_t row = GetFocusedRowIndex();
    if (row >= 0 && row < FDataControllerInfo->GetRecordListCount() && FDataControllerInfo->GetRecordListItem(row) == r)
      return row;
  }
  return FDataControllerInfo->IndexOfRecord(r);
}

int32_t TcxCustomDataController::FindRowByText(int32_t AStartIndex, int32_t AItemIndex, const String& AText,
                                               bool APartialCompare, bool AWrap, bool AForward) {
  TcxCustomDataField* field = Fields(AItemIndex);
  const int32_t count = FDataControllerInfo->GetRecordListCount();
  if (AStartIndex < 0 || AStartIndex >= count) return -1;
  const cxdata::TUpperPrefix pattern(AText);
  const std::vector<int32_t>& list = FDataControllerInfo->RecordList();
  auto matches = [&](int32_t p) {
    const String text = GetFieldDisplayText(list[static_cast<size_t>(p)], field);
    if (pattern.Empty()) return text.empty();
    return APartialCompare ? pattern.StartsIn(text) : pattern.Equals(text);
  };
  if (AForward) {
    for (int32_t p = AStartIndex; p < count; ++p)
      if (matches(p)) return p;
    if (AWrap && AStartIndex != 0)
      for (int32_t p = 0; p < AStartIndex; ++p)
        if (matches(p)) return p;
  } else {
    for (int32_t p = AStartIndex; p >= 0; --p)
      if (matches(p)) return p;
    if (AWrap)
      for (int32_t p = count - 1; p > AStartIndex; --p)
        if (matches(p)) return p;
  }
  return -1;
}

int32_t TcxCustomDataController::LocateRecordByFields(int32_t ARecordIndex, const std::vector<TcxCustomDataField*>& AFields) {
  if (AFields.empty()) return -1;
  for (int32_t r = 0; r < GetRecordCount(); ++r) {
    bool equal = true;
    for (TcxCustomDataField* f : AFields)
      if (CompareByField(r, ARecordIndex, f) != 0) {
        equal = false;
        break;
      }
    if (equal) return r;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------------
// Readers and locate objects

Variant TcxValueDefUnboundReader::ReadDefValue(TcxValueDef* ADef) {
  if (auto* internal = dynamic_cast<TcxInternalValueDef*>(ADef)) ADef = internal->MainDef();
  for (size_t i = 0; i < FDefs.size(); ++i)
    if (FDefs[i] == ADef) return i < FValues.size() && FValues[i] ? *FValues[i] : Variant(Null());
  return Null();
}

bool TcxValueDefUnboundReader::SkipsDef(TcxValueDef* ADef) { return IsValueDefInternal(ADef); }

void TcxValueDefUnboundReader::SetValue(TcxValueDef* ADef, const Variant& AValue) {
  size_t i = 0;
  while (i < FDefs.size() && FDefs[i] != ADef) ++i;
  if (i == FDefs.size()) FDefs.push_back(ADef);
  if (FValues.size() < FDefs.size()) FValues.resize(FDefs.size(), nullptr);
  if (!FValues[i])
    FValues[i] = new Variant(AValue);
  else
    *FValues[i] = AValue;
}

void TcxValueDefUnboundReader::Truncate(int32_t ACount) {
  if (ACount < 0) ACount = 0;
  while (static_cast<int32_t>(FValues.size()) > ACount) {
    delete FValues.back();
    FValues.pop_back();
  }
}

Variant TcxValueDefRecordReader::ReadDefValue(TcxValueDef* ADef) {
  auto* field = dynamic_cast<TcxCustomDataField*>(ADef->Link());
  return field ? FDataController->GetFieldValue(FRecordIndex, field) : Variant(Null());
}

String TcxValueDefRecordReader::ReadDefText(TcxValueDef* ADef) {
  auto* field = dynamic_cast<TcxCustomDataField*>(ADef->Link());
  if (!field || field->IsInternal()) return String();
  return FDataController->GetFieldDisplayText(FRecordIndex, field);
}

bool TcxValueDefRecordReader::SkipsDef(TcxValueDef* ADef) { return IsValueDefInternal(ADef); }

void TcxDataControllerLocateObject::ReleaseRecord() {
  if (FRecordIndex == 0) return;
  FDataController->DataStorage()->FreeInternalRecord(FRecordIndex);
  FRecordIndex = 0;
}

void TcxDataControllerLocateObject::ReadRecord(TcxValueDefReader* AReader) {
  if (FRecordIndex == 0) FRecordIndex = FDataController->DataStorage()->NewInternalRecord();
  FDataController->DataStorage()->FillRecord(FRecordIndex, AReader, true);
}

int32_t TcxDataControllerKeyLocateObject::FindRecordIndex() {
  if (FRecordIndex == 0) return -1;
  return FDataController->LocateRecordByFields(FRecordIndex, KeyFields);
}

int32_t TcxCustomDataController::LocateGroupRecord(int32_t ARecordIndex, int32_t ALevelCount) {
  TcxCustomDataControllerInfo* info = DataControllerInfo();
  ALevelCount = std::min(ALevelCount, info->GroupingFieldList()->Count());
  if (ALevelCount <= 0) return -1;
  int32_t low = 0, high = info->GetRecordListCount() - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t record = info->GetRecordListItem(middle);
    int32_t c = 0;
    for (int32_t level = 0; level < ALevelCount && c == 0; ++level) c = info->CompareGroupRecords(record, ARecordIndex, level);
    if (c == 0) return record;
    if (c < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return -1;
}

void TcxDataControllerGroupLocateObject::AfterConstruction() {
  TcxDataControllerLocateObject::AfterConstruction();
  TcxGroupingFieldList* grouping = FDataController->DataControllerInfo()->GroupingFieldList();
  for (int32_t i = 0; i < grouping->Count(); ++i) {
    TcxCustomDataField* f = grouping->Items(i).Field;
    FGroupingFields.push_back(f);
    if (FDataController->IsFieldSortByDisplayText(f)) FBinarySearch = false;
  }
  PrepareComparedFields();
}

void TcxDataControllerGroupLocateObject::PrepareComparedFields() {
  FComparedFields.assign(FGroupingFields.begin(),
                         FGroupingFields.begin() + std::min<ptrdiff_t>(FLevel + 1, static_cast<ptrdiff_t>(FGroupingFields.size())));
}

void TcxDataControllerGroupLocateObject::SetLevel(int32_t ALevel) {
  if (FLevel == ALevel) return;
  FLevel = ALevel;
  if (!FBinarySearch) PrepareComparedFields();
}

int32_t TcxDataControllerGroupLocateObject::FindRecordIndex() {
  if (FRecordIndex == 0) return -1;
  if (FBinarySearch) return FDataController->LocateGroupRecord(FRecordIndex, FLevel + 1);
  const bool saved = FDataController->CompareByValue();
  FDataController->SetCompareByValue(true);
  struct TRestore {
    TcxCustomDataController* DC;
    bool Saved;
    ~TRestore() { DC->SetCompareByValue(Saved); }
  } restore{FDataController, saved};
  return FDataController->LocateRecordByFields(FRecordIndex, FComparedFields);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxDataControllerSearch)
RTL_DEFINE_CLASS(TcxValueDefUnboundReader)
RTL_DEFINE_CLASS(TcxValueDefRecordReader)
RTL_DEFINE_CLASS(TcxDataControllerLocateObject)
RTL_DEFINE_CLASS(TcxDataControllerKeyLocateObject)
RTL_DEFINE_CLASS(TcxDataControllerGroupLocateObject)
