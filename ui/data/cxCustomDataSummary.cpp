// Summaries: footer values over the filtered records, one value array per group, their texts, and the
// collections of summary items that views edit.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "rtl/DateTime.h"
#include "rtl/EndOnExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxVariants.h"
#include "ui/data/cxCustomData.h"
#include "ui/data/cxDataUtils.h"

namespace cxdata {
// Variant addition of Integer, Int64 and Double values without the general dispatch, by the same rules
// (two Integers stay an Integer while the sum fits, an Int64 makes an Int64, a Double a Double); false
// for any other pair and for an Int64 overflow, which the general addition reports.
bool AddNumbers(Variant& AAccumulator, const Variant& AValue) {
  // Both types must be exactly one of the three; a date, currency or Null on either side reaches
  // the last return with the accumulator untouched, so that AccumulateValue can go on with the
  // general addition.
  const TVarType a = VarType(AAccumulator), b = VarType(AValue);
  const bool intA = a == varInteger || a == varInt64, intB = b == varInteger || b == varInt64;
  if (intA && intB) {
    int64_t sum;
    // An Integer is read through the same 64-bit member as an Int64, so an Integer variant has to
    // hold its value widened to 64 bits; SetRaw below stores it that way. On overflow the wrapped
    // result stays in the local.
    if (__builtin_add_overflow(AAccumulator.RawData().i64, AValue.RawData().i64, &sum)) return false;
    Variant::Data d;
    d.i64 = sum;
    // 2147483647 + 1 as two Integers gives 2147483648, which is stored as an Int64. From then on
    // the accumulator's own type makes narrow false, so the sum stays an Int64 even if later
    // negative values bring it back into range.
    const bool narrow = a == varInteger && b == varInteger && sum >= INT32_MIN && sum <= INT32_MAX;
    AAccumulator.SetRaw(narrow ? varInteger : varInt64, d);
    return true;
  }
  // Two whole numbers have left by now, so at least one side is a Double here and the other is
  // converted to it.
  if ((intA || a == varDouble) && (intB || b == varDouble)) {
    Variant::Data d;
    d.d = (intA ? static_cast<double>(AAccumulator.RawData().i64) : AAccumulator.RawData().d) +
          (intB ? static_cast<double>(AValue.RawData().i64) : AValue.RawData().d);
    AAccumulator.SetRaw(varDouble, d);
    return true;
  }
  return false;
}

// A summary item accumulated from stored cells of an integer, large integer, float, currency or date
// type, without a variant per record, by the same rules the variant path applies to such values (sums
// of Integers stay an Integer while they fit, an Int64 otherwise; dates add up as floating values and
// stay a date; Min and Max compare as the variant operators compare). Where those rules leave the simple
// case (a sum that starts with Null, an overflow) the item hands over to the variant path, which goes on
// from the state reached.
class TTypedSummary {
public:
  // The type decides both the width of the cell (four bytes for Integer, eight for the others) and
  // the accumulator used: FInt for Integer, LargeInt and Currency, FFloat for Float and DateTime.
  // With None an item can at most be counted.
  enum class TType : uint8_t { None, Integer, LargeInt, Float, Currency, DateTime };

  // Whether the item can be accumulated this way from the def, starting from the value accumulated so
  // far (Empty, or a value of the def's own type from an earlier range).
  bool Start(TcxSummaryKind AKind, bool ANullIgnore, const TcxValueDef* ADef, const Variant& AValue) {
    // A false answer may leave the fields half set, since some are filled before the last test.
    // The caller keeps the answer in isTyped and does not use a refused instance.
    FKind = AKind;
    FNullIgnore = ANullIgnore;
    FDef = ADef;
    // The classes are compared for identity: a value type derived from one of these five gives
    // None and is left to the variant path, because its cells or its rules may differ.
    const TcxValueTypeClass t = ADef->TypeClass();
    FType = t == TcxIntegerValueType::StaticClass()    ? TType::Integer
            : t == TcxLargeIntValueType::StaticClass() ? TType::LargeInt
            : t == TcxFloatValueType::StaticClass()    ? TType::Float
            : t == TcxCurrencyValueType::StaticClass() ? TType::Currency
            : t == TcxDateTimeValueType::StaticClass() ? TType::DateTime
                                                       : TType::None;
    // With Nulls ignored, a count needs just the Null test, so a def of any type will do.
    // Otherwise the item is refused here, and the walk or AccumulateValue counts the records.
    if (AKind == skCount) return ANullIgnore;  // a plain count is counted without reading anything
    if (FType == TType::None || AKind == skNone) return false;
    // An Empty value means that no earlier range gave one. A group of an upper level is
    // accumulated over several ranges, and each new range has to go on from the value the last one
    // left in AValue.
    FHas = !VarIsEmpty(AValue);
    if (!FHas) return true;
    const TVarType vt = VarType(AValue);
    switch (FType) {
      case TType::Integer:
        // A sum that outgrew the Integer range earlier comes back as an Int64. FWide remembers
        // this, so that Finish does not narrow it again.
        if (vt != varInteger && vt != varInt64) return false;
        FWide = vt == varInt64;
        FInt = AValue.RawData().i64;
        return true;
      case TType::LargeInt:
        // The raw member is read before its type is known to fit; on a mismatch the false return
        // discards it. This happens, for instance, when a Float sum that began with Null was left
        // as an Integer 0 by the variant path.
        FInt = AValue.RawData().i64;
        return vt == varInt64;
      case TType::Currency:
        FInt = AValue.RawData().i64;
        return vt == varCurrency;
      case TType::Float:
        FFloat = AValue.RawData().d;
        return vt == varDouble;
      default:
        FFloat = AValue.RawData().d;
        return vt == varDate;
    }
  }

  // One record (its buffer, nil for none); false hands the record and the rest over to the variant path.
  bool Add(const char* ABuffer, int32_t& ACount) {
    // A record without a buffer is treated as one whose cell is Null.
    const bool isNull = !ABuffer || FDef->IsNullAt(ABuffer);
    if (FNullIgnore && isNull) return true;
    if (FKind == skCount) {
      ++ACount;
      return true;
    }
    if (!FHas) {
      if (isNull) {
        // Sum and average start from an Integer 0: another type from then on.
        if (FKind == skSum || FKind == skAverage) return false;
        // The Null is counted although no value is held yet, as AccumulateValue does when it
        // leaves AValue Empty.
        ++ACount;  // Min and Max wait for the first value
        return true;
      }
      // The first value is taken over as it stands. Comparing it with the initial 0 instead would
      // make the minimum of 5 and 7 come out as 0.
      Load(ABuffer, FInt, FFloat);
      FHas = true;
    } else if (!isNull) {
      // Load fills one of the two, depending on the type; the other keeps its 0.
      int64_t i = 0;
      double d = 0;
      Load(ABuffer, i, d);
      switch (FKind) {
        case skSum:
        case skAverage:
          if (IsFloating()) {
            FFloat += d;
          } else {
            // The sum is formed in a local and the count is raised at the very end, so a refused
            // record has changed nothing and can be given to AccumulateValue without being taken
            // twice.
            int64_t sum;
            if (__builtin_add_overflow(FInt, i, &sum)) return false;  // the variant path reports it
            FInt = sum;
            // FWide is set here and not taken back. 2147483640 + 10 is 2147483650 and makes the
            // sum an Int64; adding -10 afterwards leaves it one, as AddNumbers would.
            if (FType == TType::Integer && (sum < INT32_MIN || sum > INT32_MAX)) FWide = true;
          }
          break;
        case skMin:
        case skMax: {
          // The variant operators: V < Value for Min, Value < V for Max (a NaN never replaces).
          const bool replaces = IsFloating() ? (FKind == skMin ? d < FFloat : FFloat < d)
                                             : (FKind == skMin ? i < FInt : FInt < i);
          if (replaces) {
            // Both members are copied without asking for the type: the one the type does not use
            // receives the 0 that i or d started with.
            FInt = i;
            FFloat = d;
          }
          break;
        }
        default: break;
      }
    }
    // Nulls get here too unless they are ignored, so they weigh on an average: 10, Null, 20 gives
    // 30 / 3 = 10, while with soNullIgnore it gives 30 / 2 = 15.
    ++ACount;
    return true;
  }

  // Records in a row: how many were taken before the first that Add refused (ACountOf when none was).
  // Sums and averages keep their state in locals through the loop.
  int32_t AddAll(const char* const* ABuffers, int32_t ACountOf, int32_t& ACount) {
    // Min, Max and Count go through Add record by record. The index returned is that of the
    // refused record itself, which has not been taken; the caller has to resume with it, not with
    // the one after.
    if (FKind != skSum && FKind != skAverage) {
      for (int32_t k = 0; k < ACountOf; ++k)
        if (!Add(ABuffers[k], ACount)) return k;
      return ACountOf;
    }
    const TcxValueDef::TPlace cell = FDef->Place();
    int32_t count = ACount;
    bool has = FHas;
    int32_t k = 0;
    if (IsFloating()) {
      double sum = FFloat;
      // Up to the first value (a sum starting from Null is an Integer 0: the variant path's), then a
      // loop whose only chain from record to record is the addition.
      for (; k < ACountOf && !has; ++k) {
        const char* b = ABuffers[k];
        if (!b || cell.IsNullAt(b)) {
          if (FNullIgnore) continue;
          // Leaving the loop here keeps k on this Null and has at false, so the second loop is
          // skipped and the return value names this record as the first one refused.
          break;
        }
        std::memcpy(&sum, cell.DataOf(b), 8);  // the first value is the sum as it is (a -0 stays -0)
        // The loop still advances k before it tests has, so the second loop begins with the record
        // after this one and does not add the first value twice.
        has = true;
        ++count;
      }
      // Once there is a value nothing more is refused: a Null is merely counted or passed over,
      // and a floating sum has no overflow to report. So k ends at ACountOf.
      if (has)
        for (; k < ACountOf; ++k) {
          const char* b = ABuffers[k];
          if (!b || cell.IsNullAt(b)) {
            // The comparison gives 1 or 0, which raises the count for a Null that is not ignored
            // without another branch.
            count += !FNullIgnore;
            continue;
          }
          double d;
          std::memcpy(&d, cell.DataOf(b), 8);
          sum += d;
          ++count;
        }
      FFloat = sum;
    } else {
      int64_t sum = FInt;
      bool wide = FWide;
      const bool narrowType = FType == TType::Integer;
      // Unlike the floating loops, this one can stop at two places: at a Null before any value,
      // and at an overflow. In both cases k stays on the refused record, while sum and count
      // describe the records before it.
      for (; k < ACountOf; ++k) {
        const char* b = ABuffers[k];
        if (!b || cell.IsNullAt(b)) {
          if (FNullIgnore) continue;
          if (!has) break;
          ++count;
          continue;
        }
        int64_t v;
        if (narrowType) {
          // memcpy reads the cell without assuming that it is aligned in the record buffer. The
          // four bytes are then widened with their sign, so -1 stays -1 in the 64-bit sum.
          int32_t i;
          std::memcpy(&i, cell.DataOf(b), 4);
          v = i;
        } else {
          std::memcpy(&v, cell.DataOf(b), 8);
        }
        if (!has) {
          sum = v;
          has = true;
        } else {
          int64_t next;
          if (__builtin_add_overflow(sum, v, &next)) break;  // the variant path reports it
          sum = next;
          if (narrowType && !wide && (sum < INT32_MIN || sum > INT32_MAX)) wide = true;
        }
        ++count;
      }
      FInt = sum;
      FWide = wide;
    }
    // The state is written back after a refusal as well: the caller calls Finish next, and that
    // has to deliver the sum of the records taken so far.
    FHas = has;
    ACount = count;
    return k;
  }

  // The value accumulated so far, as the variant path holds it.
  void Finish(Variant& AValue) const {
    // Without a value AValue is left as it was, and CalculateFinalValue turns an Empty one into
    // Null. The result of a count lives in ACount alone and is put into the value there.
    if (!FHas || FKind == skCount) return;
    Variant::Data d;
    switch (FType) {
      case TType::Integer:
        d.i64 = FInt;
        AValue.SetRaw(FWide ? varInt64 : varInteger, d);
        break;
      case TType::LargeInt:
        d.i64 = FInt;
        AValue.SetRaw(varInt64, d);
        break;
      case TType::Currency:
        d.i64 = FInt;
        // The 64-bit integer of a currency cell goes into the variant unscaled, just as Start read
        // it from one. Sums and comparisons work on these integers directly because they share one
        // scale.
        AValue.SetRaw(varCurrency, d);
        break;
      case TType::Float:
        d.d = FFloat;
        AValue.SetRaw(varDouble, d);
        break;
      // DateTime is what remains: Start accepts None for a count alone, and counts have returned
      // above.
      default:
        d.d = FFloat;
        AValue.SetRaw(varDate, d);
        break;
    }
  }

private:
  bool IsFloating() const { return FType == TType::Float || FType == TType::DateTime; }
  // The buffer must exist and the cell must not be Null; Add tests both first. One of the two
  // outputs is written, so callers initialize them.
  void Load(const char* ABuffer, int64_t& AInt, double& AFloat) const {
    const char* cell = FDef->DataOf(ABuffer);
    switch (FType) {
      case TType::Integer: {
        int32_t v;
        std::memcpy(&v, cell, 4);
        AInt = v;
        break;
      }
      case TType::LargeInt:
      case TType::Currency: std::memcpy(&AInt, cell, 8); break;
      default: std::memcpy(&AFloat, cell, 8); break;
    }
  }

  TcxSummaryKind FKind = skNone;
  bool FNullIgnore = false;
  // Borrowed from the field, not owned. It must stay alive and keep its place in the record for
  // the whole walk.
  const TcxValueDef* FDef = nullptr;
  TType FType = TType::None;
  bool FHas = false;   // a value was accumulated (the variant path's value is not Empty)
  bool FWide = false;  // an Integer sum that left the Integer range is an Int64
  int64_t FInt = 0;
  double FFloat = 0;
};
}  // namespace cxdata

// ---------------------------------------------------------------------------------------------------
// Items

TObject* TcxCustomDataSummaryItem::ItemLink() const { return FField ? FField->Item() : nullptr; }

void TcxCustomDataSummaryItem::SetItemLink(TObject* AItem) {
  if (ItemLink() == AItem) return;
  // The update bracket holds the collection's notification until the new field is in place. The
  // guard ends it when an exception leaves the method, too.
  TCollection* collection = Collection();
  if (collection) collection->BeginUpdate();
  EndOnExit unlock{[collection] {
    if (collection) collection->EndUpdate();
  }};
  TcxCustomDataController* dc = GetDataController();
  // Without an item or a controller the field becomes nil, which unbinds the summary item.
  TcxCustomDataField* field = AItem && dc ? dc->Fields()->FindByItem(AItem) : nullptr;
  // This has to run before FField changes: a summary group link uses the call to take the field
  // away from other links that hold it, so that two links do not share it.
  BeforeFieldChange(field);
  FField = field;
  Changed(true);
}

void TcxCustomDataSummaryItem::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TcxCustomDataSummaryItem*>(ASource)) {
    TcxCustomDataController* dc = GetDataController();
    TObject* link = source->ItemLink();
    // The source's item belongs to the source's controller, so it is carried over by its ID and
    // looked up in this one. If the source has no item, or either side has no controller, this
    // item ends up unbound.
    SetItemLink(link && dc && source->GetDataController() ? dc->FindItemByID(source->GetDataController()->GetItemID(link))
                                                          : nullptr);
  } else {
    TCollectionItem::Assign(ASource);
  }
}

TcxDataSummaryItems* TcxDataSummaryItem::SummaryItems() const { return static_cast<TcxDataSummaryItems*>(Collection()); }

TcxCustomDataController* TcxDataSummaryItem::GetDataController() {
  TcxDataSummaryItems* items = SummaryItems();
  return items ? items->Summary()->DataController() : nullptr;
}

void TcxDataSummaryItem::BeforeDestruction() {
  // The check needs the item's index and its collection, so it comes before the inherited part of
  // the teardown. The controller may have no info object, and then there is no group order to
  // reset.
  TcxDataSummaryItems* items = SummaryItems();
  if (items) {
    TcxDataGroups* groups = items->Summary()->DataController()->DataControllerInfo()
                                ? items->Summary()->DataController()->DataControllerInfo()->DataGroups()
                                : nullptr;
    // A group order by this item ends with it.
    if (groups && groups->OrderingSummaryIndex == Index() && !items->IsFooterPosition(this)) groups->OrderingSummaryIndex = -1;
  }
  TcxCustomDataSummaryItem::BeforeDestruction();
}

void TcxDataSummaryItem::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TcxDataSummaryItem*>(ASource)) {
    TCollection* collection = Collection();
    // The link and the setters below each report a change; the bracket gathers these into one
    // update of the collection.
    if (collection) collection->BeginUpdate();
    EndOnExit unlock{[collection] {
      if (collection) collection->EndUpdate();
    }};
    TcxCustomDataSummaryItem::Assign(source);
    SetFormat(source->Format());
    SetKind(source->Kind());
    SetPosition(source->Position());
    // The handler is copied directly into the field and causes no notification of its own.
    OnGetText = source->OnGetText;
  } else {
    TcxCustomDataSummaryItem::Assign(ASource);
  }
}

// Forms keep the summary collections of a data controller; the item a summary item is bound to is
// published by the item classes of the controller kinds (the grid's name it a column).
RTL_PUBLISHED(TcxDataSummaryItem) {
  using C = TcxDataSummaryItem;
  prop("Format", &C::Format, &C::SetFormat);
  prop("Kind", &C::Kind, &C::SetKind).Default(skNone);
  prop("Position", &C::Position, &C::SetPosition).Stored(&C::IsPositionStored);
  event("OnGetText", &C::OnGetText, &C::OnGetText);
}

bool TcxDataSummaryItem::IsPositionStored() {
  TcxDataSummaryItems* items = SummaryItems();
  return items ? items->IsItemPositionStored(this) : FPosition != spGroup;
}

void TcxDataSummaryItem::SetFormat(const String& AValue) {
  if (FFormat == AValue) return;
  FFormat = AValue;
  // False passes this item to the collection's Update, which treats the change as one of display:
  // the text differs, the accumulated value does not.
  Changed(false);
}

void TcxDataSummaryItem::SetKind(TcxSummaryKind AValue) {
  if (FKind == AValue) return;
  FKind = AValue;
  // True reports the whole collection as changed, so the values are calculated again; a value
  // accumulated for one kind is of no use to another.
  Changed(true);
}

TcxSummaryPosition TcxDataSummaryItem::Position() {
  // In a collection the collection decides, so the result can differ from FPosition.
  // IsFooterPosition must therefore read StoredPosition: if it called Position, the two would call
  // each other without end.
  TcxDataSummaryItems* items = SummaryItems();
  if (!items) return FPosition;
  return items->IsFooterPosition(this) ? spFooter : spGroup;
}

void TcxDataSummaryItem::SetPosition(TcxSummaryPosition AValue) {
  if (FPosition == AValue) return;
  FPosition = AValue;
  Changed(false);
}

// A count in the group position works without a field because it counts records. A count without a
// field in the footer position is not calculated.
bool TcxDataSummaryItem::CanCalculate() { return GetDataField() != nullptr || (FKind == skCount && Position() == spGroup); }

String TcxDataSummaryItem::FormatValue(const Variant& AValue, bool AIsFooter) {
  String text;
  // A Null gives an empty text but does not return early: OnGetText is still called at the end and
  // can supply a text for it.
  if (VarIsNull(AValue)) {
    text.clear();
  } else if (FKind == skNone) {
    text = VarToStr(AValue);
  } else {
    const TVarType type = VarType(AValue);
    String format = FFormat;
    if (format.empty()) {
      // The numbers are the ones GetDefaultFormat expects: 1 for currency, 2 for a date, 0 for
      // anything else. An item without a format of its own has to be in a collection here, since
      // the collection supplies the default.
      const int32_t valueKind = IsCurrency(type) ? 1 : (type == varDate ? 2 : 0);
      format = SummaryItems()->GetDefaultFormat(valueKind, FKind, AIsFooter);
    }
    // Numbers and counts use the format as a number pattern. A date uses it as a prefix, which is
    // why the default for a date minimum is just "MIN=" and the date text follows it.
    if (type != varDate || FKind == skCount) {
      text = FormatFloat(format, AValue.AsDouble());
    } else {
      const TDateTime dt = VarToDateTime(AValue);
      // The whole part is the day and the fraction the time. So 45000 is shown as a date, 0.5 as a
      // time (noon), and 45000.5 as both. A plain 0 equals its whole part and is caught by the
      // first test, as a date.
      const double whole = std::trunc(dt);
      if (dt == whole)
        text = format + DateToStr(dt);
      else if (whole == 0)
        text = format + TimeToStr(dt);
      else
        text = format + DateTimeToStr(dt);
    }
  }
  if (OnGetText.Assigned()) OnGetText(this, AValue, AIsFooter, text);
  return text;
}

// ---------------------------------------------------------------------------------------------------
// Collections

TPersistent* TcxDataSummaryItems::GetOwner() { return FSummary; }

void TcxDataSummaryItems::Update(TCollectionItem* AItem) {
  TCollection::Update(AItem);
  // A changed item only repaints (format, position); a change of the whole collection recalculates.
  FSummary->Changed(AItem != nullptr);
}

void TcxDataSummaryItems::Assign(TPersistent* ASource) {
  TCollection::Assign(ASource);
  if (auto* source = dynamic_cast<TcxDataSummaryItems*>(ASource)) CopyEvents(source);
}

bool TcxDataSummaryItems::IsFooterPosition(TcxDataSummaryItem* AItem) {
  // The stored position, read without asking the collection again.
  return AItem->StoredPosition() == spFooter;
}

bool TcxDataSummaryItems::IsItemPositionStored(TcxDataSummaryItem* AItem) { return AItem->Position() != spGroup; }

TcxDataSummaryItem* TcxDataSummaryItems::FindItemByItemIndex(int32_t AItemIndex, TcxSummaryPosition APosition) {
  TcxCustomDataController* dc = FSummary->DataController();
  // The index is checked before it is used to fetch the field. If several items share field and
  // position, the first one in collection order is returned, and the getters and setters by item
  // index work on that one.
  dc->CheckItemRange(AItemIndex);
  TcxCustomDataField* field = dc->Fields(AItemIndex);
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->Field() == field && Items(i)->Position() == APosition) return Items(i);
  return nullptr;
}

// Bit 1 of the flags asks about the format, bit 2 about the kind. With 3, an empty format and
// skNone are both needed for True; with 2, a format of "0" is disregarded and skNone alone is
// enough.
bool TcxDataSummaryItems::IsEmptySummary(int32_t AFlags, const String& AFormat, TcxSummaryKind AKind) {
  return !(((AFlags & 1) && !AFormat.empty()) || ((AFlags & 2) && AKind != skNone));
}

TcxDataSummaryItem* TcxDataSummaryItems::Add(TObject* AItemLink, TcxSummaryPosition APosition, TcxSummaryKind AKind,
                                             const String& AFormat) {
  // The bracket covers creation and all four settings, so the collection does not report a half
  // configured item. The returned item belongs to the collection.
  BeginUpdate();
  EndOnExit unlock{[this] { EndUpdate(); }};
  TcxDataSummaryItem* item = Add();
  item->SetItemLink(AItemLink);
  item->SetPosition(APosition);
  item->SetKind(AKind);
  item->SetFormat(AFormat);
  return item;
}

String TcxDataSummaryItems::GetItemFormat(int32_t AItemIndex, TcxSummaryPosition APosition) {
  TcxDataSummaryItem* item = FindItemByItemIndex(AItemIndex, APosition);
  return item ? item->Format() : String();
}

TcxSummaryKind TcxDataSummaryItems::GetItemKind(int32_t AItemIndex, TcxSummaryPosition APosition) {
  TcxDataSummaryItem* item = FindItemByItemIndex(AItemIndex, APosition);
  return item ? item->Kind() : skNone;
}

void TcxDataSummaryItems::SetItemFormat(int32_t AItemIndex, TcxSummaryPosition APosition, const String& AValue) {
  TcxDataSummaryItem* item = FindItemByItemIndex(AItemIndex, APosition);
  if (!item) {
    // Clearing the format of an item that does not exist must not create one.
    if (AValue.empty()) return;
    item = Add(FSummary->DataController()->GetItem(AItemIndex), APosition, skNone);
  }
  item->SetFormat(AValue);
  // An item left with neither format nor kind is removed, so a pointer to it obtained earlier is
  // no longer valid. For example, setting "0.00" creates an item of kind skNone, and setting an
  // empty format afterwards frees it again.
  if (IsEmptySummary(3, item->Format(), item->Kind())) item->Free();
}

void TcxDataSummaryItems::SetItemKind(int32_t AItemIndex, TcxSummaryPosition APosition, TcxSummaryKind AValue) {
  TcxDataSummaryItem* item = FindItemByItemIndex(AItemIndex, APosition);
  if (!item) {
    // The mirror of SetItemFormat: skNone creates nothing, and an item that drops to skNone
    // survives as long as it has a format.
    if (AValue == skNone) return;
    item = Add(FSummary->DataController()->GetItem(AItemIndex), APosition, skNone);
  }
  item->SetKind(AValue);
  if (IsEmptySummary(3, item->Format(), item->Kind())) item->Free();
}

String TcxDataSummaryItems::GetDefaultFormat(int32_t AValueKind, TcxSummaryKind AKind, bool AIsFooter) {
  // skNone has no row in the tables; without this return the row index AKind - 1 would not point
  // at a row for it.
  if (AKind == skNone) return String();
  // Rows: sum, min, max, count, average; columns: currency, date, other.
  static const char* const group[5][3] = {{"SUM=%s;SUM=-%s", "SUM=", "SUM=0.00;SUM=-0.00"},
                                          {"MIN=%s;MIN=-%s", "MIN=", "MIN=0.00;MIN=-0.00"},
                                          {"MAX=%s;MAX=-%s", "MAX=", "MAX=0.00;MAX=-0.00"},
                                          {"COUNT=0", "COUNT=0", "COUNT=0"},
                                          {"AVG=%s;AVG=-%s", "AVG=", "AVG=0.00;AVG=-0.00"}};
  static const char* const footer[5][3] = {{"%s;-%s", "", "0.00;-0.00"},
                                           {"MIN=%s;MIN=-%s", "MIN=", "MIN=0.00;MIN=-0.00"},
                                           {"MAX=%s;MAX=-%s", "MAX=", "MAX=0.00;MAX=-0.00"},
                                           {"0", "0", "0"},
                                           {"AVG=%s;AVG=-%s", "AVG=", "AVG=0.00;AVG=-0.00"}};
  const int32_t column = AValueKind == 1 ? 0 : (AValueKind == 2 ? 1 : 2);
  // The rows have to follow the order of the kinds after skNone, because the kind minus one is the
  // row. A new kind needs a row in both tables.
  String format = (AIsFooter ? footer : group)[AKind - 1][column];
  // The placeholders stand for the positive and the negative section, hence the same number format
  // twice: with "0.00", "SUM=%s;SUM=-%s" becomes "SUM=0.00;SUM=-0.00". The count row has no
  // placeholder and comes out unchanged.
  if (AValueKind == 1) {
    const String number = CurrencyNumberFormat();
    format = ::Format(format, {number, number});
  }
  return format;
}

// Group items: texts around the pieces.

RTL_PUBLISHED(TcxDataGroupSummaryItems) {
  using C = TcxDataGroupSummaryItems;
  // The three texts are written to a form only when they differ from these literals. A form
  // without them relies on the fields starting with the same texts, so the two must be changed
  // together.
  prop("BeginText", &C::BeginText, &C::SetBeginText).Stored([](C& c) { return c.BeginText() != "("; });
  prop("EndText", &C::EndText, &C::SetEndText).Stored([](C& c) { return c.EndText() != ")"; });
  prop("Separator", &C::Separator, &C::SetSeparator).Stored([](C& c) { return c.Separator() != ","; });
}

TPersistent* TcxDataGroupSummaryItems::GetOwner() {
  // The items of a summary group are owned by that group; the default items were created without a
  // group and belong to the summary.
  return FSummaryGroup ? static_cast<TPersistent*>(FSummaryGroup) : static_cast<TPersistent*>(Summary());
}

void TcxDataGroupSummaryItems::Assign(TPersistent* ASource) {
  TcxDataSummaryItems::Assign(ASource);
  if (auto* source = dynamic_cast<TcxDataGroupSummaryItems*>(ASource)) {
    SetBeginText(source->BeginText());
    SetEndText(source->EndText());
    SetSeparator(source->Separator());
  }
}

// These texts surround finished values, so the change is reported as that of one item and nothing
// is accumulated again.
void TcxDataGroupSummaryItems::TextChanged() { Summary()->Changed(true); }

void TcxDataGroupSummaryItems::SetBeginText(const String& AValue) {
  if (FBeginText == AValue) return;
  FBeginText = AValue;
  TextChanged();
}

void TcxDataGroupSummaryItems::SetEndText(const String& AValue) {
  if (FEndText == AValue) return;
  FEndText = AValue;
  TextChanged();
}

void TcxDataGroupSummaryItems::SetSeparator(const String& AValue) {
  if (FSeparator == AValue) return;
  FSeparator = AValue;
  TextChanged();
}

String TcxDataGroupSummaryItems::GetGroupSummaryText(const TcxDataSummaryValues& AValues) {
  String text;
  for (int32_t i = 0; i < Count(); ++i) {
    TcxDataSummaryItem* item = Items(i);
    // Footer items are skipped, but i still counts them, because the value array has one entry per
    // item of the collection whatever its position.
    if (item->Position() != spGroup) continue;
    // The array can be shorter than the collection, for instance when it has not been calculated
    // for the current items; an Empty value stands in then.
    const Variant value = i < static_cast<int32_t>(AValues.size()) ? AValues[static_cast<size_t>(i)] : Variant();
    const String piece = item->FormatValue(value, false);
    if (text.empty())
      text = piece;
    else
      text += FSeparator + " " + piece;
  }
  // With "(", ")" and ",", the pieces "COUNT=3" and "SUM=5" give "(COUNT=3, SUM=5)". The outer
  // texts are added at the end and only around something, so a row without pieces does not show a
  // bare "()".
  if (!text.empty()) {
    if (!FBeginText.empty()) text = FBeginText + text;
    if (!FEndText.empty()) text += FEndText;
  }
  return text;
}

// Summary groups and their links.

TcxCustomDataController* TcxDataSummaryGroupItemLink::GetDataController() {
  auto* links = static_cast<TcxDataSummaryGroupItemLinks*>(Collection());
  return links ? links->SummaryGroup()->Summary()->DataController() : nullptr;
}

void TcxDataSummaryGroupItemLink::BeforeFieldChange(TcxCustomDataField* AField) {
  // Unbinding a link cannot collide with another one, so there is nothing to search.
  if (!AField) return;
  auto* links = static_cast<TcxDataSummaryGroupItemLinks*>(Collection());
  if (!links) return;
  TcxDataSummaryGroups* groups = links->SummaryGroup()->SummaryGroups();
  groups->BeginUpdate();
  EndOnExit unlock{[groups] { groups->EndUpdate(); }};
  // A grouping item belongs to one summary group at most.
  for (int32_t g = 0; g < groups->Count(); ++g) {
    TcxDataSummaryGroupItemLinks* other = groups->Items(g)->Links();
    for (int32_t i = 0; i < other->Count(); ++i)
      if (other->Items(i) != this && other->Items(i)->Field() == AField) {
        // The other link is unbound, not deleted, so the collections keep their length and the
        // loops their indexes.
        other->Items(i)->SetField(nullptr);
      }
  }
}

TPersistent* TcxDataSummaryGroupItemLinks::GetOwner() { return FSummaryGroup; }

void TcxDataSummaryGroupItemLinks::Update(TCollectionItem* AItem) {
  TCollection::Update(AItem);
  // A link decides which items a grouping level uses, so any change here asks for a full
  // recalculation, not for a repaint.
  FSummaryGroup->Summary()->Changed(false);
}

// An unbound link has a nil item, so asking for nil finds the first unbound link instead of giving
// -1. IndexOfField behaves the same way.
int32_t TcxDataSummaryGroupItemLinks::IndexOfItemLink(TObject* AItem) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->ItemLink() == AItem) return i;
  return -1;
}

int32_t TcxDataSummaryGroupItemLinks::IndexOfField(TcxCustomDataField* AField) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->Field() == AField) return i;
  return -1;
}

TcxDataSummaryGroupItemLink* TcxDataSummaryGroupItemLinks::FindByField(TcxCustomDataField* AField) const {
  const int32_t i = IndexOfField(AField);
  return i >= 0 ? Items(i) : nullptr;
}

RTL_PUBLISHED(TcxDataSummaryGroup) {
  using C = TcxDataSummaryGroup;
  prop("Links", &C::Links, &C::SetLinks);
  prop("SummaryItems", &C::SummaryItems, &C::SetSummaryItems);
}

// The collection is dereferenced at once to reach the summary and its item class, so a group
// cannot be created outside a TcxDataSummaryGroups. The items are made here, the links when they
// are first asked for.
TcxDataSummaryGroup::TcxDataSummaryGroup(TCollection* ACollection)
    : TCollectionItem(ACollection),
      FSummaryItems(New<TcxDataGroupSummaryItems>(static_cast<TcxDataSummaryGroups*>(ACollection)->Summary(),
                                                   static_cast<TcxDataSummaryGroups*>(ACollection)->Summary()->GetSummaryItemClass(),
                                                   this)) {}

TcxDataSummaryGroups* TcxDataSummaryGroup::SummaryGroups() const { return static_cast<TcxDataSummaryGroups*>(Collection()); }

TcxDataSummary* TcxDataSummaryGroup::Summary() const { return FSummaryItems->Summary(); }

TcxDataSummaryGroupItemLinks* TcxDataSummaryGroup::Links() {
  if (!FLinks) FLinks = New<TcxDataSummaryGroupItemLinks>(this, Summary()->GetSummaryGroupItemLinkClass());
  return FLinks;
}

void TcxDataSummaryGroup::BeforeDestruction() {
  TCollectionItem::BeforeDestruction();
  // The links go first: if their collection reports a change while it is being freed, it calls
  // Summary(), and that reads FSummaryItems.
  FreeAndNil(FLinks);
  FreeAndNil(FSummaryItems);
}

void TcxDataSummaryGroup::Assign(TPersistent* ASource) {
  if (auto* source = dynamic_cast<TcxDataSummaryGroup*>(ASource)) {
    Links()->Assign(source->Links());
    FSummaryItems->Assign(source->SummaryItems());
  } else {
    TCollectionItem::Assign(ASource);
  }
}

TPersistent* TcxDataSummaryGroups::GetOwner() { return FSummary; }

void TcxDataSummaryGroups::Update(TCollectionItem* AItem) {
  TCollection::Update(AItem);
  FSummary->Changed(false);
}

TcxDataSummaryGroup* TcxDataSummaryGroups::FindSummaryGroupByItem(TObject* AItem) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->Links()->IndexOfItemLink(AItem) != -1) return Items(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The summary

RTL_PUBLISHED(TcxDataSummary) {
  using C = TcxDataSummary;
  prop("DefaultGroupSummaryItems", &C::DefaultGroupSummaryItems, &C::SetDefaultGroupSummaryItems);
  prop("FooterSummaryItems", &C::FooterSummaryItems, &C::SetFooterSummaryItems);
  prop("SummaryGroups", &C::SummaryGroups, &C::SetSummaryGroups);
  prop("Options", [](C& c) { return c.Options; }, &C::SetOptions).Default(TcxSummaryOptions{});
  event("OnAfterSummary", &C::OnAfterSummary, &C::OnAfterSummary);
}

// A collection's own properties travel in no form (only its items do): the event is set by the program or
// through a property path.
RTL_PUBLISHED(TcxDataSummaryItems) {
  event("OnSummary", &TcxDataSummaryItems::OnSummary, &TcxDataSummaryItems::OnSummary);
}

void TcxDataSummary::AfterConstruction() {
  TPersistent::AfterConstruction();
  // The item class comes from the data controller, so FDataController has to be set before this
  // runs. The nil group makes the summary itself the owner of these items.
  FDefaultGroupSummaryItems = New<TcxDataGroupSummaryItems>(this, GetSummaryItemClass(), nullptr);
  FFooterSummaryItems = New<TcxDataFooterSummaryItems>(this, GetSummaryItemClass());
  FSummaryGroups = New<TcxDataSummaryGroups>(this);
}

TCollectionItemClass TcxDataSummary::GetSummaryGroupItemLinkClass() { return FDataController->GetSummaryGroupItemLinkClass(); }

TCollectionItemClass TcxDataSummary::GetSummaryItemClass() { return FDataController->GetSummaryItemClass(); }

void TcxDataSummary::BeforeDestruction() {
  // Set before anything is freed: collections that report changes as they empty end in
  // UpdateController, which returns on this flag, and RemoveFieldSummaries does not touch lists
  // that are already gone.
  FDestroying = true;
  FreeAndNil(FSummaryGroups);
  FreeAndNil(FFooterSummaryItems);
  FreeAndNil(FDefaultGroupSummaryItems);
  TPersistent::BeforeDestruction();
}

void TcxDataSummary::Assign(TPersistent* ASource) {
  auto* source = dynamic_cast<TcxDataSummary*>(ASource);
  if (!source) {
    TPersistent::Assign(ASource);
    return;
  }
  // Each collection assigned below reports its change; under the lock count those reports are
  // dropped, and EndUpdate makes a single one at the end.
  BeginUpdate();
  EndOnExit unlock{[this] { EndUpdate(); }};
  FDefaultGroupSummaryItems->Assign(source->DefaultGroupSummaryItems());
  FFooterSummaryItems->Assign(source->FooterSummaryItems());
  FSummaryGroups->Assign(source->SummaryGroups());
  SetOptions(source->Options);
  CopyEvents(source);
}

void TcxDataSummary::BeginUpdate() {
  // Two locks are taken together: the controller's info is locked, and FLockCount silences
  // Changed. Each call needs exactly one EndUpdate or CancelUpdate.
  FDataController->LockInfo();
  ++FLockCount;
}

void TcxDataSummary::EndUpdate() {
  // The order matters: the count must drop first or Changed would return without effect, and the
  // change must be marked before the info is unlocked. In a nested bracket the count is still
  // above zero, so the outermost one does the reporting.
  --FLockCount;
  Changed(false);
  FDataController->UnlockInfo();
}

void TcxDataSummary::CancelUpdate() {
  // The way out of a bracket that changed nothing. The count drops last, so a Changed call set off
  // by the unlocking is still ignored.
  FDataController->UnlockInfo();
  --FLockCount;
}

void TcxDataSummary::Changed(bool AOneItem) {
  // A handler of OnAfterSummary may edit summary items; reacting to that would recalculate and
  // call the handler again.
  if (FInAfterSummary || FLockCount > 0) return;
  UpdateController(AOneItem);
}

void TcxDataSummary::UpdateController(bool AOneItem) {
  if (FDestroying || !FDataController->DataControllerInfo()) return;
  // The mark is set while the info is locked, and the guard releases the lock afterwards, so the
  // update can follow from the unlocking and not from the middle of the change.
  FDataController->LockInfo();
  EndOnExit unlock{[this] { FDataController->UnlockInfo(); }};
  FDataController->MarkInfoChanged(AOneItem);
}

void TcxDataSummary::SetOptions(TcxSummaryOptions AValue) {
  if (Options == AValue) return;
  Options = AValue;
  Changed(false);
}

void TcxDataSummary::RemoveFieldSummaries(TcxCustomDataField* AField) {
  if (FDestroying) return;
  BeginUpdate();
  // Both flags are needed to report a change: something was unbound, and the walk over the
  // collections reached its end. If no item used the field, the bracket is cancelled and nothing
  // is recalculated.
  bool changed = false;
  bool cleared = false;
  // A failure part way cancels the bracket, whatever was cleared before it.
  EndOnExit update{[&] { cleared && changed ? EndUpdate() : CancelUpdate(); }};
  auto clear = [&](TCollection* items) {
    // Items lose their field but stay in the collection, so indexes stay the same during the loop.
    // The cast works for all the collections passed in because summary items and group links share
    // this base class.
    for (int32_t i = 0; i < items->Count(); ++i) {
      auto* item = static_cast<TcxCustomDataSummaryItem*>(items->Items(i));
      if (item->Field() == AField) {
        item->SetField(nullptr);
        changed = true;
      }
    }
  };
  clear(FFooterSummaryItems);
  clear(FDefaultGroupSummaryItems);
  for (int32_t g = 0; g < FSummaryGroups->Count(); ++g) {
    clear(FSummaryGroups->Items(g)->SummaryItems());
    clear(FSummaryGroups->Items(g)->Links());
  }
  cleared = true;
}

int32_t TcxDataSummary::GetSummaryRecordIndex(int32_t APosition) {
  TcxCustomDataControllerInfo* info = FDataController->DataControllerInfo();
  const int32_t r = info->GetRecordListItem(APosition);
  if (!Options.Contains(soSelectedRecords)) return r;
  // The result -1 leaves the record out of the summary. With multiple selection the selected
  // records count; without it the summary covers the focused record at most.
  if (FDataController->GetMultiSelect()) return info->GetSelection()->IsRecordSelected(r) ? r : -1;
  return r == FDataController->GetFocusedRecordIndex() ? r : -1;
}

void TcxDataSummary::PrepareValues(TcxDataSummaryItems* AItems, TcxDataSummaryValues& AValues,
                                   TcxDataSummaryCountValues& ACounts) {
  const size_t n = static_cast<size_t>(AItems->Count());
  // Empty means that nothing was accumulated yet and is kept apart from Null. Calling this again
  // is what separates one group's values from the next.
  AValues.assign(n, Variant());
  ACounts.assign(n, 0);
}

void TcxDataSummary::AccumulateValue(TcxDataSummaryItem* AItem, int32_t ARecordIndex, int32_t& ACount, Variant& AValue) {
  if (!AItem->CanCalculate()) return;
  // A plain count needs no value: every record counts, Nulls included.
  if (AItem->Kind() == skCount && !Options.Contains(soNullIgnore) && !AItem->SummaryItems()->OnSummary.Assigned()) {
    ++ACount;
    return;
  }
  TcxCustomDataField* field = AItem->GetDataField();
  // Without a field the value is Null, but the event below still sees the record and can supply a
  // value.
  Variant v = field ? FDataController->GetFieldValue(ARecordIndex, field) : Variant(Null());
  bool done = false;
  TcxDataSummaryItems* items = AItem->SummaryItems();
  if (items->OnSummary.Assigned()) {
    TcxSummaryEventArguments args{ARecordIndex, AItem};
    TcxSummaryEventOutArguments out{v, AValue, ACount, false};
    items->OnSummary(items, args, out);
    // What the handler changed is read back even when it sets Done. Done then skips the built-in
    // step including the count, so such a handler has to keep CountValue itself.
    AValue = out.SummaryValue;
    ACount = out.CountValue;
    v = out.Value;
    done = out.Done;
  }
  const TcxSummaryKind kind = AItem->Kind();
  const bool isNull = VarIsNull(v);
  if (done || kind == skNone || (Options.Contains(soNullIgnore) && isNull)) return;
  if (VarIsEmpty(AValue)) {
    // Null followed by 2.5: a sum starts as Integer 0 and becomes Double 2.5, while a minimum
    // stays Empty at the Null and then takes 2.5. In both cases the count is 2 when Nulls are not
    // ignored. A count stores no value at all.
    if (kind != skCount && !(isNull && (kind == skMin || kind == skMax))) {
      AValue = v;
      if (isNull && (kind == skSum || kind == skAverage)) AValue = Variant(int32_t(0));
    }
  } else if (!isNull && !VarIsNull(AValue)) {
    // Reached when both sides are real values. An accumulated value that a handler set to Null is
    // not added to, but the record is still counted.
    switch (kind) {
      case skSum:
      case skAverage: {
        if (cxdata::AddNumbers(AValue, v)) break;
        // Dates add up to a date, so that their average is one.
        const bool isDate = VarType(AValue) == varDate;
        // The general addition handles what AddNumbers declined, such as currency and dates, and
        // reports an Int64 overflow in its own way.
        AValue = AValue + v;
        if (isDate && VarType(AValue) != varDate) AValue = VarFromDateTime(AValue.AsDouble());
        break;
      }
      case skMin:
        if (v < AValue) AValue = v;
        break;
      case skMax:
        if (v > AValue) AValue = v;
        break;
      default: break;
    }
  }
  ++ACount;
}

void TcxDataSummary::CalculateRecordRange(TcxDataSummaryItems* AItems, TcxDataSummaryValues& AValues,
                                          TcxDataSummaryCountValues& ACounts, int32_t AFrom, int32_t ATo) {
  // Both ends of the range are positions in the record list and are included, so AFrom 0 with ATo
  // -1, as for an empty list, takes no record. AValues and ACounts are continued, not reset;
  // PrepareValues has to come before the first range.
  const int32_t n = AItems->Count();
  if (n == 0) return;
  std::vector<TcxDataSummaryItem*> items(static_cast<size_t>(n));
  // The item pointers are fetched once for the whole walk, so the collection must not gain or lose
  // items until it ends.
  for (int32_t i = 0; i < n; ++i) items[static_cast<size_t>(i)] = AItems->Items(i);
  // Items over stored numbers and dates are accumulated from the cells (only where this class's own
  // AccumulateValue would do the accumulating, and no handler takes a part in it).
  std::vector<cxdata::TTypedSummary> typed(static_cast<size_t>(n));
  std::vector<uint8_t> isTyped(static_cast<size_t>(n), 0);
  TcxDataStorage* storage = FDataController->DataStorage();
  if (ClassType() == TcxDataSummary::StaticClass() && !AItems->OnSummary.Assigned())
    for (int32_t i = 0; i < n; ++i) {
      TcxDataSummaryItem* item = items[static_cast<size_t>(i)];
      TcxCustomDataField* field = item->CanCalculate() ? item->GetDataField() : nullptr;
      TcxValueDef* def = field ? FDataController->GetFieldStoredDef(field) : nullptr;
      isTyped[static_cast<size_t>(i)] =
          def && typed[static_cast<size_t>(i)].Start(item->Kind(), Options.Contains(soNullIgnore), def, AValues[static_cast<size_t>(i)]);
    }
  const std::vector<int32_t>& list = FDataController->DataControllerInfo()->RecordList();
  const bool walksStorage = !FDataController->IsProviderMode() && !FDataController->IsGridMode();
  // This class's own walk over every record of the list: each position's record is the list's (no
  // selection to consult), its buffer is read from the storage's view, and an item that counts every
  // record, or one that cannot be calculated, is decided once for the walk instead of at each record.
  const bool ownWalk = walksStorage && ClassType() == TcxDataSummary::StaticClass() && !Options.Contains(soSelectedRecords);
  // kAccumulate is the default and lets AccumulateValue decide at each record; the other two are
  // set just for this class's own walk. An item accumulated from its cells takes precedence over
  // this choice while isTyped is set.
  enum : uint8_t { kAccumulate, kPlainCount, kSkip };
  std::vector<uint8_t> how(static_cast<size_t>(n), kAccumulate);
  if (ownWalk)
    for (int32_t i = 0; i < n; ++i) {
      TcxDataSummaryItem* item = items[static_cast<size_t>(i)];
      if (!item->CanCalculate())
        how[static_cast<size_t>(i)] = kSkip;
      else if (item->Kind() == skCount && !Options.Contains(soNullIgnore) && !AItems->OnSummary.Assigned())
        how[static_cast<size_t>(i)] = kPlainCount;
    }
  constexpr int32_t kAhead = 16;
  // Summing reads the records and makes, removes or lays out none.
  const TcxDataStorage::TMainBuffers buffers = walksStorage ? storage->MainBuffers() : TcxDataStorage::TMainBuffers();
  if (ownWalk) {
    // A few hundred records at a time: their buffers are found once and asked for from memory together
    // (so the first item's loop does not wait for each record in turn), then each item takes them in a
    // loop of its own while they are still in the cache. Without a summary handler the items see nothing of
    // one another, and each still takes the records in their order.
    constexpr int32_t kChunk = 256;
    const char* chunk[kChunk];
    int32_t records[kChunk];
    for (int32_t from = AFrom; from <= ATo; from += kChunk) {
      // The last chunk takes what is left: 600 records are walked as 256, 256 and 88.
      const int32_t m = std::min(kChunk, ATo - from + 1);
      for (int32_t k = 0; k < m; ++k) {
        const int32_t r = list[static_cast<size_t>(from + k)];
        records[k] = r;
        // The storage's view is indexed by ordinary record numbers; a negative one is looked up
        // through the storage itself.
        chunk[k] = r >= 0 ? buffers(r) : storage->BufferOf(r);
        __builtin_prefetch(chunk[k]);
      }
      for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        // The position in the chunk from which the variant path has to take over, 0 for an item
        // that was not accumulated from its cells.
        int32_t k = 0;
        if (isTyped[i]) {
          // If AddAll returns 40 of 256, records 0 to 39 are in the state. Finish hands that value
          // over, AccumulateValue goes on with record 40, and because isTyped is cleared the item
          // stays on the variant path for the later chunks.
          k = typed[i].AddAll(chunk, m, ACounts[i]);
          if (k == m) continue;
          typed[i].Finish(AValues[i]);  // the variant path goes on from the record refused
          isTyped[i] = 0;
        }
        if (how[i] == kPlainCount)
          ACounts[i] += m - k;
        else if (how[i] == kAccumulate)
          for (; k < m; ++k) AccumulateValue(items[i], records[k], ACounts[i], AValues[i]);
      }
    }
  } else
  for (int32_t p = AFrom; p <= ATo; ++p) {
    // The records' buffers are asked for a few positions ahead (see the row view's filtering).
    if (walksStorage && p + kAhead <= ATo) __builtin_prefetch(buffers(list[static_cast<size_t>(p + kAhead)]));
    const int32_t r = ownWalk ? list[static_cast<size_t>(p)] : GetSummaryRecordIndex(p);
    // The record is not selected, or not the focused one, and does not take part in any item.
    if (r == -1) continue;
    const char* buffer = !walksStorage ? nullptr : ownWalk && r >= 0 ? buffers(r) : storage->BufferOf(r);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
      if (isTyped[i]) {
        if (typed[i].Add(buffer, ACounts[i])) continue;
        typed[i].Finish(AValues[i]);  // the variant path goes on from here
        isTyped[i] = 0;
      }
      if (how[i] == kPlainCount)
        ++ACounts[i];
      else if (how[i] == kAccumulate)
        AccumulateValue(items[i], r, ACounts[i], AValues[i]);
    }
  }
  // Items that were not handed over still hold their result in their own state. Without this step
  // it would be lost, and the next range of the same group would start from the old value.
  for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    if (isTyped[i]) typed[i].Finish(AValues[i]);
}

void TcxDataSummary::CalculateFinalValue(TcxDataSummaryItem* AItem, Variant& AValue, int32_t ACount) {
  if (!AItem->CanCalculate()) return;
  // A calculable item that met no value ends as Null, which FormatValue shows as an empty text.
  // Items that cannot be calculated have returned above and stay Empty.
  if (VarIsEmpty(AValue)) AValue = Null();
  if (AItem->Kind() == skCount) {
    // The count replaces whatever is in the value, so a handler influences a count through
    // CountValue and not through SummaryValue.
    AValue = Variant(ACount);
  } else if (AItem->Kind() == skAverage && ACount > 0 && !VarIsNull(AValue)) {
    // The division yields a plain number, so the type is noted first and restored afterwards: the
    // dates 45000 and 45002 add up to 90002, and half of that is the date 45001.
    const bool isDate = VarType(AValue) == varDate;
    AValue = AValue / Variant(ACount);
    if (isDate) AValue = VarFromDateTime(AValue.AsDouble());
  }
}

void TcxDataSummary::FinishValues(TcxDataSummaryItems* AItems, const TcxDataSummaryCountValues& ACounts,
                                  TcxDataSummaryValues& AResult, TcxDataSummaryValues& AValues) {
  for (int32_t i = 0; i < AItems->Count(); ++i)
    CalculateFinalValue(AItems->Items(i), AValues[static_cast<size_t>(i)], ACounts[static_cast<size_t>(i)]);
  // The values were made final in place, an average already divided, so they must not be
  // accumulated further; the group walk calls PrepareValues before it starts the next group.
  AResult = AValues;
}

void TcxDataSummary::CalculateFooterSummary() {
  TcxDataSummaryValues values;
  TcxDataSummaryCountValues counts;
  PrepareValues(FFooterSummaryItems, values, counts);
  // In grid mode nothing is accumulated from records here. FinishValues still runs, so the result
  // has one entry per footer item: Null for a calculable one, or 0 for a count.
  if (!FDataController->IsGridMode())
    CalculateRecordRange(FFooterSummaryItems, values, counts, 0,
                         FDataController->DataControllerInfo()->GetRecordListCount() - 1);
  FinishValues(FFooterSummaryItems, counts, FFooterSummaryValues, values);
}

void TcxDataSummary::CalculateGroupSummary() {
  TcxDataGroups* groups = FDataController->DataControllerInfo()->DataGroups();
  const int32_t levels = groups->LevelCount();
  // One pass per level over the flat group list, which has to name a group before its subgroups.
  // With two levels and the list A, A1 (0..4), A2 (5..9), B, B1 (10..12), the first pass adds 0..4
  // and 5..9 to A and finishes it on meeting B; the second pass gives each subgroup its own range.
  for (int32_t level = 0; level < levels; ++level) {
    TcxDataGroupSummaryItems* items = GetGroupSummaryItems(level);
    TcxDataSummaryValues values;
    TcxDataSummaryCountValues counts;
    int32_t current = -1;
    for (int32_t g = 0; g < groups->Count(); ++g) {
      const TcxDataGroupInfo& info = groups->Items(g);
      if (info.Level == level) {
        // Meeting the next group of this level completes the previous one. The last group has no
        // successor and is finished after the loop.
        if (current != -1) FinishValues(items, counts, groups->Items(current).SummaryValues, values);
        PrepareValues(items, values, counts);
        current = g;
      }
      // Records are taken through the groups of the deepest level alone, since the range of an
      // upper group would add the same records again. On the deepest level the current group is
      // this one.
      if (info.Level == levels - 1 && current != -1)
        CalculateRecordRange(items, values, counts, info.FirstIndex, info.LastIndex);
    }
    if (current != -1) FinishValues(items, counts, groups->Items(current).SummaryValues, values);
  }
  // Sorting by a summary needs the values just stored, so it comes last, and it is done for a
  // single grouping level only.
  if (groups->OrderingSummaryIndex != -1 && levels == 1) groups->SortBySummary();
}

void TcxDataSummary::DoAfterSummary() {
  if (!OnAfterSummary.Assigned()) return;
  // While the controller is loading the event is put off: the pending flag records that it is
  // still owed.
  if (FDataController->IsLoading()) {
    FDataController->SetAfterSummaryPending(true);
    return;
  }
  FDataController->SetAfterSummaryPending(false);
  if (FDataController->IsPattern()) return;
  // While the handler runs Changed is ignored; the guard lifts this even if the handler raises an
  // exception.
  FInAfterSummary = true;
  EndOnExit reset{[this] { FInAfterSummary = false; }};
  OnAfterSummary(this);
}

Variant TcxDataSummary::GetFooterSummaryValue(int32_t AIndex) {
  // An index outside the calculated values gives Null, so an item added since the last calculation
  // has an empty value and not a stale one.
  return IsValidArrayIndex(FFooterSummaryValues, AIndex) ? FFooterSummaryValues[static_cast<size_t>(AIndex)] : Variant(Null());
}

String TcxDataSummary::GetFooterSummaryText(int32_t AIndex) {
  return FFooterSummaryItems->Items(AIndex)->FormatValue(GetFooterSummaryValue(AIndex), true);
}

const TcxDataSummaryValues* TcxDataSummary::GetGroupSummaryValues(int32_t AGroupIndex) {
  if (AGroupIndex < 0) return nullptr;
  // This points into the group itself and is no copy: the next group calculation overwrites it.
  // The index has to name an existing group, as only negative ones are turned away here.
  return &FDataController->DataControllerInfo()->DataGroups()->Items(AGroupIndex).SummaryValues;
}

TcxDataGroupSummaryItems* TcxDataSummary::GetGroupSummaryItems(int32_t ALevel) {
  TcxDataGroups* groups = FDataController->DataControllerInfo()->DataGroups();
  if (ALevel < 0 || ALevel >= groups->LevelCount()) return nullptr;
  // The first summary group linked to the level's field supplies the items; a level without such a
  // group uses the default ones. Values and texts of a level must both come through here, or the
  // indexes would refer to different collections.
  TcxCustomDataField* field = groups->Fields(ALevel);
  for (int32_t g = 0; g < FSummaryGroups->Count(); ++g)
    if (FSummaryGroups->Items(g)->Links()->IndexOfField(field) != -1) return FSummaryGroups->Items(g)->SummaryItems();
  return FDefaultGroupSummaryItems;
}

String TcxDataSummary::GetGroupSummaryText(int32_t ARow) {
  TcxDataGroups* groups = FDataController->DataControllerInfo()->DataGroups();
  int32_t groupIndex = -1;
  if (groups->FindByRowIndex(ARow, groupIndex) == -1 || groupIndex < 0) return String();
  const TcxDataGroupInfo& info = groups->Items(groupIndex);
  // The row search can land on a group that merely contains the row, such as that of a record; a
  // text is given for the group's own row alone.
  if (info.RowIndex != ARow) return String();
  TcxDataGroupSummaryItems* items = GetGroupSummaryItems(info.Level);
  if (!items || info.SummaryValues.empty()) return String();
  return items->GetGroupSummaryText(info.SummaryValues);
}

int32_t TcxDataSummary::GetGroupFooterItemIndex(int32_t ALevel, TObject* AItem) {
  TcxDataGroupSummaryItems* items = GetGroupSummaryItems(ALevel);
  if (!items) return -1;
  // The index returned counts all items of the collection, not just the footer ones, so it fits
  // the group's value array and can be passed to GetGroupFooterSummaryText.
  for (int32_t i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Position() == spFooter && items->Items(i)->ItemLink() == AItem) return i;
  return -1;
}

String TcxDataSummary::GetGroupFooterSummaryText(int32_t ARow, int32_t ALevel, int32_t AIndex) {
  TcxDataGroups* groups = FDataController->DataControllerInfo()->DataGroups();
  const int32_t groupIndex = groups->GroupIndexByRowIndex(ARow, ALevel);
  if (groupIndex < 0) return String();
  const TcxDataSummaryValues& values = groups->Items(groupIndex).SummaryValues;
  TcxDataGroupSummaryItems* items = GetGroupSummaryItems(ALevel);
  // The index is tested against the values and the items separately, because the two can differ in
  // length when items changed after the last calculation.
  if (!items || !IsValidArrayIndex(values, AIndex) || AIndex >= items->Count()) return String();
  return items->Items(AIndex)->FormatValue(values[static_cast<size_t>(AIndex)], true);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxCustomDataSummaryItem)
RTL_DEFINE_CLASS(TcxDataSummaryItem)
RTL_DEFINE_CLASS(TcxDataSummaryItems)
RTL_DEFINE_CLASS(TcxDataGroupSummaryItems)
RTL_DEFINE_CLASS(TcxDataSummaryGroupItemLink)
RTL_DEFINE_CLASS(TcxDataSummaryGroupItemLinks)
RTL_DEFINE_CLASS(TcxDataSummaryGroup)
RTL_DEFINE_CLASS(TcxDataSummaryGroups)
RTL_DEFINE_CLASS(TcxDataSummary)
