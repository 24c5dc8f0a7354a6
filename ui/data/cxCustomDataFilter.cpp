// The controller's filter: conditions bound to its fields, the value lists of the filter drop-downs, the
// incremental filter, and the order in which the row view applies them.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "rtl/EndOnExit.h"
#include "rtl/Filer.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxCustomData.h"
#include "ui/data/cxDataUtils.h"

namespace {
const char* const sFilterAll = "(Все)";
const char* const sFilterCustom = "(Выбор...)";
const char* const sFilterBlanks = "(Пустые)";
const char* const sFilterNonBlanks = "(Непустые)";
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Conditions

void TcxDataFilterCriteriaItem::AfterConstruction() {
  // The link never changes, so its field is found once instead of at every record.
  FField = dynamic_cast<TcxCustomDataField*>(ItemLink());
  TcxFilterCriteriaItem::AfterConstruction();
}

TcxCustomDataController* TcxDataFilterCriteriaItem::GetDataController() {
  // A condition stays in its criteria, so the controller is looked up once (every record asks).
  if (!FDataController) {
    FDataCriteria = dynamic_cast<TcxDataFilterCriteria*>(GetCriteria());
    FDataController = FDataCriteria ? FDataCriteria->DataController() : nullptr;
  }
  return FDataController;
}

TObject* TcxDataFilterCriteriaItem::GetItem() const { return FField ? FField->Item() : nullptr; }

void TcxDataFilterCriteriaItem::GetDataValue(int32_t ARecordIndex, Variant& AValue) {
  TcxCustomDataController* dc = FField ? GetDataController() : nullptr;
  AValue = dc ? dc->GetFilterDataValue(ARecordIndex, FField) : Null();
}

bool TcxDataFilterCriteriaItem::GetDataNumber(int32_t ARecordIndex, TcxFilterNumber& ANumber) {
  TcxCustomDataController* dc = FField ? GetDataController() : nullptr;
  if (!dc) return false;
  // Within a filtering pass the def is looked up once; outside one at every call.
  const uint32_t pass = FDataCriteria->FilteringPass();
  const TcxValueDef* def;
  if (pass != 0 && pass == FNumberPass) {
    def = FNumberDef;
  } else {
    def = dc->GetFilterNumberDef(FField);
    FNumberDef = def;
    FNumberPass = pass;
  }
  if (!def) return false;
  dc->ReadFilterNumber(def, ARecordIndex, ANumber);
  return true;
}

bool TcxDataFilterCriteriaItem::GetDataText(int32_t ARecordIndex, TcxTextRef& AText) {
  TcxCustomDataController* dc = FField ? GetDataController() : nullptr;
  return dc && dc->GetFilterDataTextRef(ARecordIndex, FField, AText);
}

String TcxDataFilterCriteriaItem::GetFieldCaption() {
  TcxCustomDataController* dc = GetDataController();
  if (!dc || !FField || !GetItem()) return String();
  return dc->GetItemCaption(FField->Index());
}

String TcxDataFilterCriteriaItem::GetFieldName() {
  TcxCustomDataController* dc = GetDataController();
  if (!dc || !FField || !GetItem()) return String();
  return dc->GetItemFilterName(FField->Index());
}

// ---------------------------------------------------------------------------------------------------
// The criteria

RTL_PUBLISHED(TcxDataFilterCriteria) {
  prop("Active", &TcxDataFilterCriteria::Active, &TcxDataFilterCriteria::SetActive).Default(false);
  event("OnGetValueList", &TcxDataFilterCriteria::OnGetValueList, &TcxDataFilterCriteria::OnGetValueList);
}

void TcxDataFilterCriteria::BeforeDestruction() {
  FDestroying = true;
  if (TcxDataFilterList* list = FDataController->FilterList()) list->Remove(this);
  FActive = false;
  TcxFilterCriteria::BeforeDestruction();
}

void TcxDataFilterCriteria::BeginFilteringPass() {
  FFilteringPass = ++FPassCount ? FPassCount : ++FPassCount;
  FNumberTests.clear();
  FTextTests.clear();
  FDirectTestsReady = false;
  TcxFilterCriteriaItemList* root = Root();
  const TcxFilterBoolOperatorKind kind = root->BoolOperatorKind();
  if (root->Count() == 0 || !(kind == fboAnd || (kind == fboOr && root->Count() == 1))) return;
  for (int32_t i = 0; i < root->Count(); ++i) {
    auto* item = dynamic_cast<TcxDataFilterCriteriaItem*>(root->Items(i));
    if (!item || !item->Field() || item->GetDataController() != FDataController) return;
    TcxFilterOperator* op = item->Operator();
    if (!op || op->AcceptsNull()) return;
    // The order EvaluateItem tries them in: a text test first, then a number test.
    if (op->TestsText()) {
      TcxValueDef* def = FDataController->GetFilterTextDef(item->Field());
      if (!def) return;
      FTextTests.push_back({def, op, &item->PreparedValue()});
      continue;
    }
    TcxValueDef* def = FDataController->GetFilterNumberDef(item->Field());
    TNumberTest t;
    if (!def || !op->NumberTest(item->PreparedValue(), t.Test)) return;
    const TcxValueTypeClass type = def->TypeClass();
    t.Def = def;
    t.Type = type == TcxIntegerValueType::StaticClass()    ? 0
             : type == TcxLargeIntValueType::StaticClass() ? 1
             : type == TcxFloatValueType::StaticClass()    ? 2
                                                            : 3;
    FNumberTests.push_back(t);
  }
  FDirectTestsReady = true;
}

namespace {

// A record's stored number in the form the filter compares it (a currency as a floating value).
inline void LoadFilterNumber(const char* ACell, uint8_t AType, TcxFilterNumber& ANumber) {
  ANumber.Null = false;
  ANumber.IsInteger = AType < 2;
  switch (AType) {
    case 0: {
      int32_t v;
      std::memcpy(&v, ACell, 4);
      ANumber.Integer = v;
      break;
    }
    case 1: std::memcpy(&ANumber.Integer, ACell, 8); break;
    case 2: std::memcpy(&ANumber.Float, ACell, 8); break;
    default: {
      int64_t v;
      std::memcpy(&v, ACell, 8);
      ANumber.Float = Currency::FromScaled(v).ToDouble();
    }
  }
}

// A number test of integer cells against integer operands: an interval of the cell's values (empty when
// the low end passes the high one), held or, for the negated kinds, not held.
struct TIntegerInterval {
  int64_t Low = 0, High = -1;
  bool Negated = false;
  bool From(const TcxFilterNumberTest& ATest) {
    const bool pair = ATest.Kind == TcxFilterNumberTest::Between || ATest.Kind == TcxFilterNumberTest::NotBetween;
    if (!ATest.Low.IsInteger || (pair && !ATest.High.IsInteger)) return false;
    const int64_t v = ATest.Low.Integer, lowest = INT64_MIN, highest = INT64_MAX;
    switch (ATest.Kind) {
      case TcxFilterNumberTest::Equal: Set(v, v, false); break;
      case TcxFilterNumberTest::NotEqual: Set(v, v, true); break;
      case TcxFilterNumberTest::Less: v == lowest ? Set(0, -1, false) : Set(lowest, v - 1, false); break;
      case TcxFilterNumberTest::LessEqual: Set(lowest, v, false); break;
      case TcxFilterNumberTest::Greater: v == highest ? Set(0, -1, false) : Set(v + 1, highest, false); break;
      case TcxFilterNumberTest::GreaterEqual: Set(v, highest, false); break;
      case TcxFilterNumberTest::Between: Set(v, ATest.High.Integer, false); break;
      default: Set(v, ATest.High.Integer, true); break;
    }
    return true;
  }
  void Set(int64_t ALow, int64_t AHigh, bool ANegated) {
    Low = ALow;
    High = AHigh;
    Negated = ANegated;
    Empty = ALow > AHigh;
    Span = static_cast<uint64_t>(AHigh) - static_cast<uint64_t>(ALow);
  }
  // One unsigned comparison, no branch: half the records on either side of a bound would defeat any
  // guess.
  bool Holds(int64_t AValue) const {
    const bool inside = !Empty && static_cast<uint64_t>(AValue) - static_cast<uint64_t>(Low) <= Span;
    return inside != Negated;
  }
  bool Empty = true;
  uint64_t Span = 0;
};

// A number test of floating cells, as TcxFilterNumberTest::Matches decides it: a floating cell compares
// as a floating value with any operand (a NaN is neither equal to nor less than anything).
struct TFloatTest {
  TcxFilterNumberTest::TKind Kind;
  double Low, High;
  static double Of(const TcxFilterNumber& ANumber) {
    return ANumber.IsInteger ? static_cast<double>(ANumber.Integer) : ANumber.Float;
  }
  explicit TFloatTest(const TcxFilterNumberTest& ATest) : Kind(ATest.Kind), Low(Of(ATest.Low)), High(Of(ATest.High)) {}
  bool Holds(double x) const {
    switch (Kind) {
      case TcxFilterNumberTest::Equal: return x == Low;
      case TcxFilterNumberTest::NotEqual: return !(x == Low);
      case TcxFilterNumberTest::Less: return x < Low;
      case TcxFilterNumberTest::LessEqual: return x == Low || x < Low;
      case TcxFilterNumberTest::Greater: return !(x == Low) && !(x < Low);
      case TcxFilterNumberTest::GreaterEqual: return !(x < Low);
      // (Low == x || Low < x) is Low <= x, NaN or not; & instead of &&, so that no branch guesses.
      case TcxFilterNumberTest::Between: return (Low <= x) & (x <= High);
      default: return !((Low <= x) & (x <= High));
    }
  }
};

}  // namespace

bool TcxDataFilterCriteria::MatchesTextTest(const TTextTest& ATest, const char* ABuffer) const {
  // What EvaluateItem decides: a Null text fails (a blank one too under the soft Null option); the text is
  // upper-cased for a case-insensitive criteria; a variant error fails under the soft comparison.
  if (ATest.Def->IsNullAt(ABuffer)) return false;
  std::string_view text;
  TcxStringValueType::TextOf(ATest.Def->DataOf(ABuffer), text);
  if ((Options() & fcoSoftNull) && text.empty()) return false;
  try {
    if (Options() & fcoCaseInsensitive) return ATest.Operator->MatchesText(AnsiUpperCase(String(text)), *ATest.Value);
    return ATest.Operator->MatchesText(text, *ATest.Value);
  } catch (const EVariantError&) {
    if (Options() & fcoSoftCompare) return false;
    throw;
  }
}

bool TcxDataFilterCriteria::MatchesDirectTests(int32_t ARecordIndex) const {
  return MatchesDirectTests(FDataController->DataStorage()->MainBuffer(ARecordIndex));
}

bool TcxDataFilterCriteria::MatchesDirectTests(const char* ABuffer) const {
  if (!ABuffer) return false;
  for (const TNumberTest& t : FNumberTests) {
    if (t.Def->IsNullAt(ABuffer)) return false;
    TcxFilterNumber n;
    LoadFilterNumber(t.Def->DataOf(ABuffer), t.Type, n);
    if (!t.Test.Matches(n)) return false;
  }
  for (const TTextTest& t : FTextTests)
    if (!MatchesTextTest(t, ABuffer)) return false;
  return true;
}

namespace {

// Keeps, in order, the records of AList that AKeep names or AMatches passes (given the record's buffer);
// records below 0 are decided by AOther. When the list holds every record in order (AAllInOrder), the
// storage's buffers are walked in that order without reading the list; otherwise the texts the records
// point to are asked for, through APrefetchText, a few records ahead.
template <class Matches, class Other, class PrefetchText>
size_t KeepRecords(std::vector<int32_t>& AList, int32_t AKeep, bool AAllInOrder,
                   const TcxDataStorage::TMainBuffers& ABuffers, Matches AMatches, Other AOther,
                   PrefetchText APrefetchText) {
  int32_t* list = AList.data();
  const size_t n = AList.size();
  size_t kept = 0;
  constexpr size_t kTextAhead = 8;
  if (AAllInOrder) {
    // The kept records are written over the list behind the walk.
    ABuffers.Walk(static_cast<int32_t>(n), [&](int32_t r, const char* b) {
      if (static_cast<size_t>(r) + kTextAhead < n) APrefetchText(ABuffers(r + static_cast<int32_t>(kTextAhead)));
      // Without a branch: a tenth kept or a half, the walk does not guess.
      list[kept] = r;
      kept += static_cast<size_t>(r == AKeep || AMatches(b));
    });
    return kept;
  }
  for (size_t i = 0; i < n; ++i) {
    if (i + kTextAhead < n && list[i + kTextAhead] >= 0) APrefetchText(ABuffers(list[i + kTextAhead]));
    const int32_t r = list[i];
    if (r == AKeep || (r >= 0 ? AMatches(ABuffers(r)) : AOther(r))) list[kept++] = r;
  }
  return kept;
}

// The walk over every record in order for one test of a stored integer cell against a non-empty
// interval: nothing else is asked of a record (the record being edited is put back afterwards), and
// the cell's place and the interval are plain locals, so the loop keeps them in registers instead of
// reading them from the test at every record.
template <class T, bool Negated>
size_t KeepIntegersInOrder(std::vector<int32_t>& AList, int32_t AKeep, const TcxDataStorage::TMainBuffers& ABuffers,
                           const TcxValueDef::TPlace& ACell, const TIntegerInterval& AInterval) {
  int32_t* const list = AList.data();
  const int32_t n = static_cast<int32_t>(AList.size());
  const int32_t nullByte = ACell.NullByte, dataOffset = ACell.DataOffset;
  const uint8_t nullMask = ACell.NullMask;
  const uint64_t low = static_cast<uint64_t>(AInterval.Low), span = AInterval.Span;
  int32_t* out = list;
  ABuffers.Walk(n, [&out, nullByte, dataOffset, nullMask, low, span](int32_t r, const char* b) {
    *out = r;
    if (!b) return;
    T v;
    std::memcpy(&v, b + dataOffset, sizeof v);
    const bool inside = static_cast<uint64_t>(static_cast<int64_t>(v)) - low <= span;
    // Without a branch on the value: a tenth kept or a half, the walk does not guess.
    out += (static_cast<unsigned char>(b[nullByte]) & nullMask) != 0 && inside != Negated;
  });
  size_t kept = static_cast<size_t>(out - list);
  if (AKeep >= 0 && AKeep < n) {
    int32_t* at = std::lower_bound(list, out, AKeep);
    if (at == out || *at != AKeep) {
      std::move_backward(at, out, out + 1);
      *at = AKeep;
      ++kept;
    }
  }
  return kept;
}

template <class T>
size_t KeepIntegersInOrder(std::vector<int32_t>& AList, int32_t AKeep, const TcxDataStorage::TMainBuffers& ABuffers,
                           const TcxValueDef::TPlace& ACell, const TIntegerInterval& AInterval) {
  return AInterval.Negated ? KeepIntegersInOrder<T, true>(AList, AKeep, ABuffers, ACell, AInterval)
                           : KeepIntegersInOrder<T, false>(AList, AKeep, ABuffers, ACell, AInterval);
}

}  // namespace

bool TcxDataFilterCriteria::FilterRecordList(std::vector<int32_t>& AList, int32_t AKeep, bool AAllInOrder) {
  if (!FDirectTestsReady) return false;
  const TcxDataStorage::TMainBuffers buffers = FDataController->DataStorage()->MainBuffers();
  auto other = [this](int32_t r) { return DoFilterRecord(r); };
  size_t kept;
  if (FTextTests.empty() && FNumberTests.size() == 1) {
    // One number test, the usual case: its def, type and operands are fixed for the walk, so the test
    // becomes a comparison of the cell with bounds taken out once.
    const TNumberTest t = FNumberTests[0];
    const TcxValueDef::TPlace cell = t.Def->Place();
    const auto none = [](const char*) {};
    TIntegerInterval interval;
    if (t.Type < 2 && interval.From(t.Test)) {
      if (AAllInOrder && !interval.Empty)
        kept = t.Type == 0 ? KeepIntegersInOrder<int32_t>(AList, AKeep, buffers, cell, interval)
                           : KeepIntegersInOrder<int64_t>(AList, AKeep, buffers, cell, interval);
      else if (t.Type == 0)
        kept = KeepRecords(AList, AKeep, AAllInOrder, buffers, [cell, interval](const char* b) {
          if (!b || cell.IsNullAt(b)) return false;
          int32_t v;
          std::memcpy(&v, cell.DataOf(b), 4);
          return interval.Holds(v);
        }, other, none);
      else
        kept = KeepRecords(AList, AKeep, AAllInOrder, buffers, [cell, interval](const char* b) {
          if (!b || cell.IsNullAt(b)) return false;
          int64_t v;
          std::memcpy(&v, cell.DataOf(b), 8);
          return interval.Holds(v);
        }, other, none);
    } else if (t.Type == 2) {
      const TFloatTest test(t.Test);
      kept = KeepRecords(AList, AKeep, AAllInOrder, buffers, [cell, test](const char* b) {
        if (!b || cell.IsNullAt(b)) return false;
        double v;
        std::memcpy(&v, cell.DataOf(b), 8);
        return test.Holds(v);
      }, other, none);
    } else {
      const uint8_t type = t.Type;
      const TcxFilterNumberTest test = t.Test;
      kept = KeepRecords(AList, AKeep, AAllInOrder, buffers, [cell, type, test](const char* b) {
        if (!b || cell.IsNullAt(b)) return false;
        TcxFilterNumber n;
        LoadFilterNumber(cell.DataOf(b), type, n);
        return test.Matches(n);
      }, other, none);
    }
  } else {
    // Texts are read where the records point: those are asked for too, once their buffers are near.
    const auto prefetchTexts = [this](const char* b) {
      if (!b) return;
      for (const TTextTest& t : FTextTests)
        if (!t.Def->IsNullAt(b)) __builtin_prefetch(TcxStringValueType::HolderOf(t.Def->DataOf(b)));
    };
    kept = KeepRecords(AList, AKeep, AAllInOrder, buffers, [this](const char* b) { return MatchesDirectTests(b); }, other,
                       prefetchTexts);
  }
  AList.resize(kept);
  return true;
}

void TcxDataFilterCriteria::SetActive(bool AValue) {
  if (FActive == AValue) return;
  FActive = AValue;
  Changed();
}

bool TcxDataFilterCriteria::IsFiltering() { return FActive && !IsEmpty() && !FDataController->IsGridMode(); }

void TcxDataFilterCriteria::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TcxDataFilterCriteria*>(ASource)) {
    BeginUpdate();
    EndOnExit unlock{[this] { EndUpdate(); }};
    TcxFilterCriteria::Assign(source);
    SetActive(source->Active());
  } else {
    TcxFilterCriteria::Assign(ASource);
  }
}

void TcxDataFilterCriteria::DefineProperties(TFiler* AFiler) {
  TcxFilterCriteria::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty("Criteria", TStreamProc(this, &TcxDataFilterCriteria::ReadData),
                               TStreamProc(this, &TcxDataFilterCriteria::WriteData), HasCriteriaData());
}

int32_t TcxDataFilterCriteria::GetIDByItemLink(TObject* AItemLink) {
  auto* field = dynamic_cast<TcxCustomDataField*>(AItemLink);
  return field && field->Item() ? FDataController->GetItemID(field->Item()) : -1;
}

TObject* TcxDataFilterCriteria::GetItemLinkByID(int32_t AID) {
  TObject* item = FDataController->FindItemByID(AID);
  return item ? FDataController->Fields()->FindByItem(item) : nullptr;
}

TcxFilterCriteriaItem* TcxDataFilterCriteria::CreateItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                         TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                         const String& ADisplayValue) {
  return New<TcxDataFilterCriteriaItem>(AParent, AItemLink, AOperatorKind, AValue, ADisplayValue);
}

TcxFilterValueList* TcxDataFilterCriteria::CreateValueListOfClass() { return CreateValueList(); }

TcxDataFilterValueList* TcxDataFilterCriteria::CreateValueList() { return New<TcxDataFilterValueList>(this); }

TObject* TcxDataFilterCriteria::FieldOfLink(TObject* AItemLink) {
  if (AItemLink == nullptr || dynamic_cast<TcxCustomDataField*>(AItemLink)) return AItemLink;
  TcxCustomDataField* field = FDataController->Fields()->FindByItem(AItemLink);
  return field ? field : AItemLink;
}

TcxFilterCriteriaItem* TcxDataFilterCriteria::AddItem(TcxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                      TcxFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                      const String& ADisplayValue) {
  return TcxFilterCriteria::AddItem(AParent, FieldOfLink(AItemLink), AOperatorKind, AValue, ADisplayValue);
}

TcxFilterCriteriaItem* TcxDataFilterCriteria::FindItemByItemLink(TObject* AItemLink) {
  return TcxFilterCriteria::FindItemByItemLink(FieldOfLink(AItemLink));
}

void TcxDataFilterCriteria::CopyEvents(TPersistent* ASource) {
  TcxFilterCriteria::CopyEvents(ASource);
  if (auto* source = dynamic_cast<TcxDataFilterCriteria*>(ASource)) OnGetValueList = source->OnGetValueList;
}

void TcxDataFilterCriteria::DoChanged() {
  TcxCustomDataController* dc = FDataController;
  if (FDestroying || dc->IsDestroying() || dc->IsLoading()) return;
  if (dc->FilterList() && dc->FilterList()->Contains(this)) return;
  if (!dc->Provider()->HasSourceState() && dc->IsEditing()) dc->Post();
  dc->FilterChanged();
  TcxFilterCriteria::DoChanged();
}

// ---------------------------------------------------------------------------------------------------
// Value lists

namespace {

// Values already offered to a value list, told apart by their exact contents: a record whose value (or,
// for a list by display text, whose display text) equals one seen before would only find its entry
// there, so neither its display text is built nor the sorted list searched for it.
struct TcxValueListSeenHash {
  using is_transparent = void;
  size_t operator()(std::string_view AText) const noexcept { return std::hash<std::string_view>{}(AText); }
};

class TcxValueListSeen {
public:
  // True for the first sighting of a text.
  bool AddText(std::string_view AText) {
    if (FTexts.find(AText) != FTexts.end()) return false;
    FTexts.emplace(AText);
    return true;
  }
  // True for the first sighting of a value; values of kinds not told apart here are always new.
  bool AddValue(const Variant& AValue) {
    const TVarType type = AValue.VType();
    uint64_t bits = 0;
    switch (type) {
      case varString: return AddText(std::string_view(VarToStr(AValue)));
      case varBoolean: bits = AValue.RawData().b; break;
      case varSingle: {
        uint32_t f;
        std::memcpy(&f, &AValue.RawData().f, 4);
        bits = f;
        break;
      }
      case varSmallint: case varInteger: case varDouble: case varCurrency: case varDate:
      case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
        std::memcpy(&bits, &AValue.RawData().i64, 8);
        break;
      default: return true;
    }
    return FScalars.emplace(type, bits).second;
  }

private:
  struct TScalarHash {
    size_t operator()(const std::pair<TVarType, uint64_t>& AKey) const noexcept {
      return std::hash<uint64_t>{}(AKey.second * 0x9E3779B97F4A7C15ull ^ AKey.first);
    }
  };
  std::unordered_set<std::string, TcxValueListSeenHash, std::equal_to<>> FTexts;
  std::unordered_set<std::pair<TVarType, uint64_t>, TScalarHash> FScalars;
};

}  // namespace

void TcxDataFilterValueList::Load(int32_t AItemIndex) {
  auto* criteria = static_cast<TcxDataFilterCriteria*>(Criteria());
  TcxCustomDataController* dc = criteria->DataController();
  TcxCustomDataField* field = dc->Fields(AItemIndex);
  Clear();
  const bool byText = dc->IsItemSortedByText(AItemIndex);
  SetByDisplayText(byText);
  Add(fviAll, Null(), FilterResourceText(sFilterAll), false);
  Add(fviCustom, Null(), FilterResourceText(sFilterCustom), false);
  bool blanks = false;
  if (dc->IsGridMode()) {
    blanks = true;
  } else {
    // The entries are the distinct values in the list's order, each with the value and display text of
    // the first record that has it; once the list is full no value is added any more.
    TcxValueListSeen seen;
    const auto full = [this] { return CountLimit() != 0 && Count() >= CountLimit(); };
    TcxTextRef ref;
    for (int32_t r = 0; r < dc->GetRecordCount(); ++r) {
      if (byText) {
        // Equal values may show different texts: every record's text counts.
        const Variant value = dc->GetFilterDataValue(r, field);
        if (criteria->IsNullValue(value)) {
          blanks = true;
        } else if (!full()) {
          const String text = dc->GetFilterDisplayText(r, AItemIndex);
          if (seen.AddText(text)) Add(fviValue, value, text, false);
        }
        continue;
      }
      // A stored text is looked at in place; only its first sighting is made a value.
      if (dc->GetFilterDataTextRef(r, field, ref)) {
        if (ref.Null ? blanks : !seen.AddText(ref.Text)) continue;
        const Variant value = dc->GetFilterDataValue(r, field);
        if (criteria->IsNullValue(value))
          blanks = true;
        else if (!full())
          Add(fviValue, value, dc->GetFilterDisplayText(r, AItemIndex), false);
        continue;
      }
      const Variant value = dc->GetFilterDataValue(r, field);
      if (!seen.AddValue(value)) continue;
      if (criteria->IsNullValue(value))
        blanks = true;
      else if (!full())
        Add(fviValue, value, dc->GetFilterDisplayText(r, AItemIndex), false);
    }
  }
  if (blanks) {
    Add(fviBlanks, Null(), FilterResourceText(sFilterBlanks), false);
    Add(fviNonBlanks, Null(), FilterResourceText(sFilterNonBlanks), false);
  }
  if (criteria->OnGetValueList.Assigned()) criteria->OnGetValueList(criteria, AItemIndex, this);
}

// ---------------------------------------------------------------------------------------------------
// Extra filters

TcxDataFilterCriteria* TcxDataFilterList::AddFilter() {
  TcxDataFilterCriteria* filter = FDataController->CreateFilter();
  FItems.push_back(filter);
  return filter;
}

void TcxDataFilterList::Clear() {
  while (!FItems.empty()) {
    TcxDataFilterCriteria* filter = FItems.back();
    FItems.pop_back();
    filter->Free();
  }
}

void TcxDataFilterList::Remove(TcxDataFilterCriteria* AFilter) {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == AFilter) {
      FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
}

bool TcxDataFilterList::Contains(const TcxDataFilterCriteria* AFilter) const {
  for (const TcxDataFilterCriteria* f : FItems)
    if (f == AFilter) return true;
  return false;
}

void TcxDataFilterList::RemoveFieldReferences(TcxCustomDataField* AField) {
  for (TcxDataFilterCriteria* f : FItems) f->RemoveItemByField(AField);
}

// ---------------------------------------------------------------------------------------------------
// The controller's side

int32_t TcxCustomDataController::SetIncrementalFilter(int32_t AItemIndex, const String& AText) {
  FIncrementalFilterField = Fields(AItemIndex);
  FIncrementalFilterText = AText;
  Refresh();
  return FDataControllerInfo->GetRecordListCount() > 0 ? FDataControllerInfo->GetRecordListItem(0) : -1;
}

void TcxCustomDataController::ResetIncrementalFilter() {
  const bool wasActive = HasIncrementalFilter();
  FIncrementalFilterField = nullptr;
  FIncrementalFilterText.clear();
  if (wasActive && !IsDestroying()) Refresh();
}

bool TcxCustomDataController::RefreshIncrementalFilter(const String& AText) {
  if (!FIncrementalFilterField || AText == FIncrementalFilterText) return false;
  SetIncrementalFilter(FIncrementalFilterField->Index(), AText);
  return true;
}

bool TcxCustomDataController::IsIncrementalFilterMatch(int32_t ARecordIndex) {
  return TextMatches(GetFieldDisplayText(ARecordIndex, FIncrementalFilterField), FIncrementalFilterText, true);
}

TcxValueDef* TcxCustomDataController::GetFieldStoredDef(TcxCustomDataField* AField) {
  if (IsProviderMode() || IsGridMode()) return nullptr;
  TcxValueDef* def = AField->GetValueDef();
  return def && def->IsSlotted() ? def : nullptr;
}

TcxValueDef* TcxCustomDataController::GetFilterNumberDef(TcxCustomDataField* AField) {
  TcxValueDef* def = GetFieldStoredDef(AField);
  if (!def) return nullptr;
  const TcxValueTypeClass type = def->TypeClass();
  return type == TcxIntegerValueType::StaticClass() || type == TcxLargeIntValueType::StaticClass() ||
                 type == TcxCurrencyValueType::StaticClass() || type == TcxFloatValueType::StaticClass()
             ? def
             : nullptr;
}

void TcxCustomDataController::ReadFilterNumber(const TcxValueDef* ADef, int32_t ARecordIndex, TcxFilterNumber& ANumber) const {
  // An internal record (< 0) is never filtered; its def would be another one.
  const char* b = ARecordIndex >= 0 ? FDataStorage->MainBuffer(ARecordIndex) : nullptr;
  ANumber.Null = !b || ADef->IsNullAt(b);
  if (ANumber.Null) return;
  const TcxValueTypeClass type = ADef->TypeClass();
  const bool integer = type == TcxIntegerValueType::StaticClass(), large = type == TcxLargeIntValueType::StaticClass();
  const bool money = type == TcxCurrencyValueType::StaticClass();
  const char* cell = ADef->DataOf(b);
  ANumber.IsInteger = integer || large;
  if (integer) {
    int32_t v;
    std::memcpy(&v, cell, 4);
    ANumber.Integer = v;
  } else if (large) {
    std::memcpy(&ANumber.Integer, cell, 8);
  } else if (money) {
    int64_t v;
    std::memcpy(&v, cell, 8);
    ANumber.Float = Currency::FromScaled(v).ToDouble();
  } else {
    std::memcpy(&ANumber.Float, cell, 8);
  }
}

TcxValueDef* TcxCustomDataController::GetStoredTextDef(TcxCustomDataField* AField) {
  if (IsProviderMode() || IsGridMode()) return nullptr;
  TcxValueDef* def = AField->GetValueDef();
  if (!def || def->KeepsText() || def->TypeClass() != TcxStringValueType::StaticClass()) return nullptr;
  return def;
}

bool TcxCustomDataController::GetStoredTextRef(int32_t ARecordIndex, TcxCustomDataField* AField, TcxTextRef& AText) {
  TcxValueDef* def = ARecordIndex >= 0 ? GetStoredTextDef(AField) : nullptr;
  if (!def) return false;
  const void* ref = nullptr;
  AText.Null = !FDataStorage->CompareRef(ARecordIndex, def, ref);
  AText.Text = TcxStringValueType::RefText(ref);
  return true;
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxDataFilterCriteriaItem)
RTL_DEFINE_CLASS(TcxDataFilterCriteria)
RTL_DEFINE_CLASS(TcxDataFilterValueList)
RTL_DEFINE_CLASS(TcxDataFilterList)
