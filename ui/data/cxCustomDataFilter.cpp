// The controller's filter: conditions bound to its fields, the value lists of the filter drop-downs, the
// incremental filter, and the order in which the row view applies them.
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
  FNumberTestsReady = false;
  TcxFilterCriteriaItemList* root = Root();
  const TcxFilterBoolOperatorKind kind = root->BoolOperatorKind();
  if (root->Count() == 0 || !(kind == fboAnd || (kind == fboOr && root->Count() == 1))) return;
  for (int32_t i = 0; i < root->Count(); ++i) {
    auto* item = dynamic_cast<TcxDataFilterCriteriaItem*>(root->Items(i));
    if (!item || !item->Field() || item->GetDataController() != FDataController) return;
    TcxValueDef* def = FDataController->GetFilterNumberDef(item->Field());
    TcxFilterOperator* op = item->Operator();
    TNumberTest t;
    if (!def || !op || op->AcceptsNull() || !op->NumberTest(item->PreparedValue(), t.Test)) return;
    const TcxValueTypeClass type = def->TypeClass();
    t.Def = def;
    t.Type = type == TcxIntegerValueType::StaticClass()    ? 0
             : type == TcxLargeIntValueType::StaticClass() ? 1
             : type == TcxFloatValueType::StaticClass()    ? 2
                                                            : 3;
    FNumberTests.push_back(t);
  }
  FNumberTestsReady = true;
}

bool TcxDataFilterCriteria::MatchesNumberTests(int32_t ARecordIndex) const {
  // What EvaluateItem decides for each condition: a Null fails, a number is tested.
  const char* b = FDataController->DataStorage()->MainBuffer(ARecordIndex);
  if (!b) return false;
  for (const TNumberTest& t : FNumberTests) {
    if (t.Def->IsNullAt(b)) return false;
    const char* cell = t.Def->DataOf(b);
    TcxFilterNumber n;
    n.Null = false;
    n.IsInteger = t.Type < 2;
    switch (t.Type) {
      case 0: {
        int32_t v;
        std::memcpy(&v, cell, 4);
        n.Integer = v;
        break;
      }
      case 1: std::memcpy(&n.Integer, cell, 8); break;
      case 2: std::memcpy(&n.Float, cell, 8); break;
      default: {
        int64_t v;
        std::memcpy(&v, cell, 8);
        n.Float = Currency::FromScaled(v).ToDouble();
      }
    }
    if (!t.Test.Matches(n)) return false;
  }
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
