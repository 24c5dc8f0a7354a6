/*
 * Moves records between a flat image and one compact heap block each, compares and sorts their
 * values, and keeps ordered indexes over those blocks. SetLayout comes first, because each offset
 * used later is computed there. MakeRecord, AdoptRecord and StoreRecord measure an image's texts
 * to size the block and let WriteRecord fill it; LoadRecord goes the other way. The blocks are raw
 * malloc memory that owns wide strings and blobs through plain pointers, so copying a TMemRecord
 * copies no values and exactly one copy may be freed. Indexes know a record by its block's
 * address, so they must be told when a block moves or goes away.
 */
#include "memdata/detail/MemStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rtl/DateTime.h"
#include "rtl/FMTBcd.h"
#include "rtl/Variants.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace memdata {

namespace {

// Slots are packed, with a one-byte flag before each value, so a value may sit at an unaligned
// address. Copying the bytes out is valid there, where dereferencing a cast pointer would not be.
template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <class T>
int Cmp(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Reduces a string comparison of whatever magnitude to -1, 0 or 1, so that a descending sort can
// simply negate it.
int Sign(int32_t c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

Currency BcdAsCurrency(const uint8_t* p, bool& ok) {
  TBcd bcd;
  std::memcpy(&bcd, p, sizeof(TBcd));
  Currency c;
  ok = BCDToCurr(bcd, c);
  return c;
}

// The native value of the slots of two present values.
int CompareSlots(const TMemColumn& col, const uint8_t* a, const uint8_t* b, bool caseInsensitive) {
  // CompareValues has already ruled out nulls, so the flag bytes are skipped without a look.
  const uint8_t* pa = a + 1;
  const uint8_t* pb = b + 1;
  switch (col.Kind) {
    case TMemKind::mkString: break;  // compared as texts
    case TMemKind::mkWideString: {
      // A null pointer in a present slot reads as an empty text. Both sides are converted to UTF-8
      // on each call, which is the cost SortedOrder avoids by converting each text once.
      const WideString* wa = SlotWide(a);
      const WideString* wb = SlotWide(b);
      const String sa = wa ? Utf16ToUtf8(*wa) : String(), sb = wb ? Utf16ToUtf8(*wb) : String();
      return Sign(caseInsensitive ? AnsiCompareText(sa, sb) : AnsiCompareStr(sa, sb));
    }
    // Signedness matters here: the bytes FF FF are -1 in a mkSmallint column but 65535 in a mkWord
    // column, so the two kinds cannot share a case.
    case TMemKind::mkSmallint: return Cmp(Load<int16_t>(pa), Load<int16_t>(pb));
    case TMemKind::mkWord: return Cmp(Load<uint16_t>(pa), Load<uint16_t>(pb));
    case TMemKind::mkInteger:
    case TMemKind::mkDate:
    case TMemKind::mkTime: return Cmp(Load<int32_t>(pa), Load<int32_t>(pb));
    case TMemKind::mkLargeint: return Cmp(Load<int64_t>(pa), Load<int64_t>(pb));
    case TMemKind::mkBoolean: {
      bool x = false, y = false;
      // Any non-zero byte makes the value true, so 0x0001 and 0xFFFF compare equal although their
      // bytes differ. False sorts before true.
      for (int32_t i = 0; i < col.DataSize; ++i) {
        x = x || pa[i] != 0;
        y = y || pb[i] != 0;
      }
      return Cmp(int(x), int(y));
    }
    case TMemKind::mkFloat:
    case TMemKind::mkDateTime: return Cmp(Load<double>(pa), Load<double>(pb));
    case TMemKind::mkBCD: {
      bool oka = false, okb = false;
      Currency ca = BcdAsCurrency(pa, oka), cb = BcdAsCurrency(pb, okb);
      if (oka && okb) return Cmp(ca.Value, cb.Value);
      // Beyond Currency's range the exact comparison keeps the order.
      TBcd x, y;
      std::memcpy(&x, pa, sizeof(TBcd));
      std::memcpy(&y, pb, sizeof(TBcd));
      return BcdCompare(x, y);
    }
    case TMemKind::mkOther: return 0;
  }
  return 0;
}

// The bytes a text's length takes in a stored record: enough for the longest text the column holds.
uint8_t LengthBytesFor(int32_t dataSize) { return dataSize <= 0xFF ? 1 : (dataSize <= 0xFFFF ? 2 : 4); }

// The narrowing casts lose nothing: ImageTextLength caps n at the column's DataSize, and
// LengthBytesFor chose the width from that same size. A column of 300 bytes gets two length bytes,
// and n is at most 300. StoredLength reads the same widths back.
void StoreLength(uint8_t* p, uint8_t bytes, size_t n) {
  switch (bytes) {
    case 1: p[0] = static_cast<uint8_t>(n); break;
    case 2: { const uint16_t v = static_cast<uint16_t>(n); std::memcpy(p, &v, 2); break; }
    default: { const uint32_t v = static_cast<uint32_t>(n); std::memcpy(p, &v, 4); break; }
  }
}

// A text's bytes in a record image: up to its terminator, within the slot.
size_t ImageTextLength(const TMemColumn& col, const uint8_t* slot) {
  // A null text counts as empty even when old characters still follow its flag byte, so they never
  // reach a stored record.
  if (slot[0] == 0) return 0;
  // The bound covers a text that fills its slot and has no terminator. With a DataSize of 5, the
  // bytes "ab", zero, "xy" give 2, and five non-zero bytes give 5.
  return strnlen(reinterpret_cast<const char*>(slot + 1), static_cast<size_t>(col.DataSize));
}

}  // namespace

// The result only points into the image, so it holds good no longer than the image stays in place
// and unchanged.
TMemValue ImageValue(const TMemColumn& col, const uint8_t* image) {
  TMemValue v;
  const uint8_t* slot = image + col.Offset;
  v.Null = slot[0] == 0;
  if (col.Kind == TMemKind::mkString) {
    v.Text = reinterpret_cast<const char*>(slot + 1);
    v.Length = ImageTextLength(col, slot);
  } else {
    v.Slot = slot;
  }
  return v;
}

String ValueString(const TMemColumn& col, const TMemValue& value) {
  if (value.Null) return String();
  if (col.Kind == TMemKind::mkWideString) {
    const WideString* w = SlotWide(value.Slot);
    return w ? Utf16ToUtf8(*w) : String();
  }
  if (col.Kind == TMemKind::mkString) return String(value.Text, value.Length);
  return String();
}

// Does not look at the flag byte. Even a null wide slot must hold a valid or null pointer, because
// FreeImage and FreeValues delete whatever is found here.
WideString* SlotWide(const uint8_t* slot) { return Load<WideString*>(slot + 1); }

// Neither frees the pointer it overwrites nor touches the flag byte; both are left to the caller.
void SetSlotWide(uint8_t* slot, WideString* value) { std::memcpy(slot + 1, &value, sizeof(value)); }

int64_t SlotInt64(const TMemColumn& col, const uint8_t* slot) {
  const uint8_t* p = slot + 1;
  switch (col.Kind) {
    case TMemKind::mkSmallint: return Load<int16_t>(p);
    case TMemKind::mkWord: return Load<uint16_t>(p);
    case TMemKind::mkInteger: return Load<int32_t>(p);
    case TMemKind::mkLargeint: return Load<int64_t>(p);
    default: return 0;
  }
}

// Marks the slot as present and writes the value at the column's own width. Only the low bytes are
// kept, so 70000 written to a mkWord column becomes 4464.
void SetSlotInt64(const TMemColumn& col, uint8_t* slot, int64_t value) {
  uint8_t* p = slot + 1;
  slot[0] = 1;
  switch (col.Kind) {
    case TMemKind::mkSmallint: { int16_t v = static_cast<int16_t>(value); std::memcpy(p, &v, 2); break; }
    case TMemKind::mkWord: { uint16_t v = static_cast<uint16_t>(value); std::memcpy(p, &v, 2); break; }
    case TMemKind::mkInteger: { int32_t v = static_cast<int32_t>(value); std::memcpy(p, &v, 4); break; }
    case TMemKind::mkLargeint: std::memcpy(p, &value, 8); break;
    default: break;
  }
}

int CompareValues(const TMemColumn& col, const TMemValue& a, const TMemValue& b, bool caseInsensitive) {
  // Nulls are settled before any value bytes are read, since the bytes behind a cleared flag carry
  // no meaning.
  if (a.Null || b.Null) return a.Null == b.Null ? 0 : (a.Null ? -1 : 1);
  if (col.Kind == TMemKind::mkString) {
    const String sa(a.Text, a.Length), sb(b.Text, b.Length);
    return Sign(caseInsensitive ? AnsiCompareText(sa, sb) : AnsiCompareStr(sa, sb));
  }
  return CompareSlots(col, a.Slot, b.Slot, caseInsensitive);
}

TMemValue TMemKeySlot::Value() const {
  TMemValue v;
  // A key that was never filled has no bytes at all and counts as null too.
  v.Null = Bytes.empty() || Bytes[0] == 0;
  if (IsText) {
    v.Text = Text.data();
    v.Length = Text.size();
  } else {
    v.Slot = Bytes.data();
  }
  return v;
}

void MakeKeySlot(const TMemColumn& col, const Variant& value, TMemKeySlot& key) {
  // A text key needs only its flag byte, as its characters live in Text. The zero fill leaves the
  // flag cleared, so the early return for a null or empty variant yields a null key.
  key.Bytes.assign(col.Kind == TMemKind::mkString ? 1 : static_cast<size_t>(col.DataSize) + 1, 0);
  key.IsString = col.Kind == TMemKind::mkString || col.Kind == TMemKind::mkWideString;
  key.IsText = col.Kind == TMemKind::mkString;
  key.Text.clear();
  key.Wide.clear();
  if (VarIsNull(value) || VarIsEmpty(value)) return;
  uint8_t* slot = key.Bytes.data();
  uint8_t* p = slot + 1;
  slot[0] = 1;
  switch (col.Kind) {
    case TMemKind::mkString: key.Text = VarToStr(value); break;
    case TMemKind::mkWideString: {
      key.Wide = VarToWideStr(value);
      // The UTF-8 copy is what ValueMatchesAny compares with; the slot below serves ordered
      // comparison through CompareValues.
      key.Text = Utf16ToUtf8(key.Wide);
      // The slot takes the address of key.Wide itself rather than of a separate allocation. The
      // key must therefore stay where it is while its slot is in use, and this pointer must never
      // be deleted through the slot.
      SetSlotWide(slot, &key.Wide);
      break;
    }
    case TMemKind::mkSmallint:
    case TMemKind::mkWord:
    case TMemKind::mkInteger:
      SetSlotInt64(col, slot, value.AsInteger());
      break;
    case TMemKind::mkLargeint: SetSlotInt64(col, slot, value.AsInt64()); break;
    case TMemKind::mkBoolean: {
      const bool b = value.AsBoolean();
      std::memset(p, b ? 0xFF : 0, static_cast<size_t>(col.DataSize));
      break;
    }
    case TMemKind::mkFloat: {
      const double d = value.VType() == varCurrency ? value.AsCurrency().ToDouble() : value.AsDouble();
      std::memcpy(p, &d, 8);
      break;
    }
    case TMemKind::mkBCD: {
      const TBcd bcd = VarToBcd(value);
      std::memcpy(p, &bcd, std::min<size_t>(sizeof(TBcd), static_cast<size_t>(col.DataSize)));
      break;
    }
    case TMemKind::mkDate: {
      const int32_t d = DateTimeToDayNumber(VarToDateTime(value));
      std::memcpy(p, &d, 4);
      break;
    }
    case TMemKind::mkTime: {
      const int32_t t = DateTimeToTimeOfDayMSecs(VarToDateTime(value));
      std::memcpy(p, &t, 4);
      break;
    }
    case TMemKind::mkDateTime: {
      // The key takes the column's own form, a count of milliseconds held in a double, because the
      // match is then an exact comparison of two doubles. ValueToVariant undoes the same
      // conversion.
      const double ms = TimeStampToMSecs(DateTimeToTimeStamp(VarToDateTime(value)));
      std::memcpy(p, &ms, 8);
      break;
    }
    case TMemKind::mkOther: break;
  }
}

Variant ValueToVariant(const TMemColumn& col, const TMemValue& value) {
  if (value.Null) return Null();
  if (col.Kind == TMemKind::mkString) return Variant(ValueString(col, value));
  // Must come after the text case: a text value carries Text and Length and leaves Slot null.
  const uint8_t* p = value.Slot + 1;
  switch (col.Kind) {
    case TMemKind::mkString: break;
    case TMemKind::mkWideString: {
      const WideString* w = SlotWide(value.Slot);
      return Variant(w ? *w : WideString());
    }
    case TMemKind::mkSmallint: return Variant(Load<int16_t>(p));
    case TMemKind::mkWord: return Variant(Load<uint16_t>(p));
    case TMemKind::mkInteger: return Variant(Load<int32_t>(p));
    case TMemKind::mkLargeint: return Variant(Load<int64_t>(p));
    case TMemKind::mkBoolean: {
      bool b = false;
      for (int32_t i = 0; i < col.DataSize; ++i) b = b || p[i] != 0;
      return Variant(b);
    }
    case TMemKind::mkFloat: return Variant(Load<double>(p));
    case TMemKind::mkBCD: {
      TBcd bcd;
      std::memcpy(&bcd, p, sizeof(TBcd));
      return VarFMTBcdCreate(bcd);
    }
    case TMemKind::mkDate: {
      TTimeStamp ts;
      ts.Date = Load<int32_t>(p);
      return VarFromDateTime(TimeStampToDateTime(ts));
    }
    case TMemKind::mkTime: {
      TTimeStamp ts;
      // DateDelta is the day on which a date-time value is zero, so the variant ends up with the
      // time of day alone.
      ts.Date = DateDelta;
      ts.Time = Load<int32_t>(p);
      return VarFromDateTime(TimeStampToDateTime(ts));
    }
    case TMemKind::mkDateTime: return VarFromDateTime(TimeStampToDateTime(MSecsToTimeStamp(Load<double>(p))));
    case TMemKind::mkOther: break;
  }
  return Null();
}

bool ValueMatchesAny(const TMemColumn& col, const TMemValue& value, const TMemKeySlot& key, bool caseInsensitive,
                     bool partial) {
  const TMemValue k = key.Value();
  if (value.Null || k.Null) return value.Null == k.Null;
  if (key.IsString) {
    // Case-sensitive text matches byte for byte, without building a string per record.
    if (!caseInsensitive && col.Kind == TMemKind::mkString) {
      const size_t n = value.Length, len = key.Text.size();
      // The length test comes first, so the memcmp below cannot run past the value. For the value
      // "abcd", the key "ab" passes as a partial key (4 >= 2) and fails as a full one (4 != 2). An
      // empty partial key matches every value that is not null.
      if (partial ? n < len : n != len) return false;
      return std::memcmp(value.Text, key.Text.data(), len) == 0;
    }
    const String text = ValueString(col, value);
    if (!caseInsensitive) return partial ? AnsiStartsStr(key.Text, text) : text == key.Text;
    return partial ? AnsiStartsText(key.Text, text) : AnsiSameText(text, key.Text);
  }
  // Only kinds without text get here, so the case option has no bearing and false is passed.
  return CompareValues(col, value, k, false) == 0;
}

// ---------------------------------------------------------------------------------------------------
// TMemStore

TMemStore::~TMemStore() { Clear(); }

void TMemStore::SetLayout(std::vector<TMemColumn> columns, int32_t blobCount, int32_t recIdColumn) {
  // Has to run before the columns are replaced: freeing the old records finds their wide strings
  // and blobs through the old layout.
  Clear();
  FColumns = std::move(columns);
  FWideColumns.clear();
  FTextColumns.clear();
  FBlobCount = blobCount;
  // The blob pointers head the stored block, where the allocation keeps them aligned.
  int32_t offset = 0, stored = static_cast<int32_t>(sizeof(String*)) * blobCount;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TMemColumn& c = FColumns[i];
    if (c.Kind == TMemKind::mkWideString) {
      // The slot holds a pointer, so whatever size the caller gave for the text is replaced.
      c.DataSize = static_cast<int32_t>(sizeof(WideString*));
      FWideColumns.push_back(static_cast<int32_t>(i));
    }
    VORN_ASSERT(c.DataSize >= 0);
    // For one blob with 8-byte pointers, an integer column (DataSize 4) and a string column
    // (DataSize 41): the image offsets are 0 and 5 and the image takes 47 bytes. The stored
    // offsets are 8 and 13, the string takes a flag and one length byte, and the texts begin at
    // FFixedSize, 15.
    c.Offset = offset;
    c.StoredOffset = stored;
    c.MaxAutoInc = 0;
    offset += c.DataSize + 1;
    if (c.Kind == TMemKind::mkString) {
      c.LengthBytes = LengthBytesFor(c.DataSize);
      c.TextIndex = static_cast<int32_t>(FTextColumns.size());
      FTextColumns.push_back(static_cast<int32_t>(i));
      stored += 1 + c.LengthBytes;
    } else {
      c.LengthBytes = 0;
      c.TextIndex = -1;
      stored += c.DataSize + 1;
    }
  }
  FRecordSize = offset;
  FFixedSize = stored;
  FRecIdColumn = recIdColumn;
}

// Measures with the same ImageTextLength that WriteRecord copies by. The two must agree, or the
// texts would overrun the block allocated from this sum.
size_t TMemStore::ImageTextBytes(const uint8_t* image) const {
  size_t n = 0;
  for (int32_t i : FTextColumns) {
    const TMemColumn& c = FColumns[static_cast<size_t>(i)];
    n += ImageTextLength(c, image + c.Offset);
  }
  return n;
}

size_t TMemStore::TextLength(const TMemColumn& c, const uint8_t* data) const {
  return StoredLength(data + c.StoredOffset + 1, c.LengthBytes);
}

// The block does not record its own size, so it is added up from the length bytes. These must
// still be intact when this is called.
size_t TMemStore::StoredSize(const uint8_t* data) const {
  size_t n = static_cast<size_t>(FFixedSize);
  for (int32_t i : FTextColumns) n += TextLength(FColumns[static_cast<size_t>(i)], data);
  return n;
}

// Writes a record image's values into a block of StoredSize bytes. The block's old wide strings and
// blobs must have been freed or handed on.
void TMemStore::WriteRecord(uint8_t* data, const uint8_t* image, String* const* blobs, bool adopt) const {
  auto** slots = reinterpret_cast<String**>(data);
  for (int32_t b = 0; b < FBlobCount; ++b) {
    String* s = blobs ? blobs[b] : nullptr;
    // Clearing the source leaves the pointer with one owner, so freeing the image side later does
    // not free it twice. The const_cast is valid because only AdoptRecord adopts, and it receives
    // its arguments as non-const.
    if (adopt && blobs) const_cast<String**>(blobs)[b] = nullptr;
    else if (s) s = new String(*s);
    slots[b] = s;
  }
  // Runs through the texts in column order, with no gaps or terminators. Value finds a text by
  // adding up the lengths before it, so the order here and the order of FTextColumns must stay the
  // same.
  size_t text = static_cast<size_t>(FFixedSize);
  for (const TMemColumn& c : FColumns) {
    const uint8_t* from = image + c.Offset;
    uint8_t* to = data + c.StoredOffset;
    if (c.Kind == TMemKind::mkString) {
      const size_t n = ImageTextLength(c, from);
      to[0] = from[0] ? 1 : 0;
      StoreLength(to + 1, c.LengthBytes, n);
      if (n) std::memcpy(data + text, from + 1, n);
      text += n;
      continue;
    }
    // For a wide string this copies the image's pointer as well, so for a moment both sides hold
    // it. The lines below either clear the image's pointer or replace the block's with a copy.
    std::memcpy(to, from, static_cast<size_t>(c.DataSize) + 1);
    if (c.Kind == TMemKind::mkWideString) {
      WideString* w = SlotWide(from);
      if (adopt) SetSlotWide(const_cast<uint8_t*>(from), nullptr);
      else if (w) w = new WideString(*w);
      SetSlotWide(to, w);
    }
  }
}

TMemRecord TMemStore::MakeRecord(const uint8_t* image, String* const* blobs) const {
  TMemRecord rec;
  const size_t size = static_cast<size_t>(FFixedSize) + ImageTextBytes(image);
  // A layout with no columns and no blobs has size 0, and malloc(0) may return null, which would
  // be taken for a failed allocation.
  rec.Data = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
  if (!rec.Data) throw std::bad_alloc();
  WriteRecord(rec.Data, image, blobs, false);
  return rec;
}

TMemRecord TMemStore::AdoptRecord(uint8_t* image, String** blobs) const {
  TMemRecord rec;
  const size_t size = static_cast<size_t>(FFixedSize) + ImageTextBytes(image);
  rec.Data = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
  if (!rec.Data) throw std::bad_alloc();
  WriteRecord(rec.Data, image, blobs, true);
  return rec;
}

void TMemStore::StoreRecord(TMemRecord& rec, const uint8_t* image, String* const* blobs) const {
  const size_t size = static_cast<size_t>(FFixedSize) + ImageTextBytes(image);
  // The total decides, not the single texts: "ab" and "c" replaced by "a" and "bc" still fit in
  // place. The old values are freed before the new ones are read, so image and blobs must not
  // share pointers with rec.
  if (size == StoredSize(rec.Data)) {
    // The same bytes: written in place, so that the block stays where indexes know it.
    FreeValues(rec.Data);
    WriteRecord(rec.Data, image, blobs, false);
    return;
  }
  // The new block is complete before the old one is freed, so a failed allocation leaves rec as it
  // was. MakeRecord leaves the bookmark at 0, hence the copy. Any index over the old block then
  // needs TMemIndexData::Replace with both addresses.
  TMemRecord fresh = MakeRecord(image, blobs);
  fresh.Bookmark = rec.Bookmark;
  FreeRecord(rec);
  rec = fresh;
}

void TMemStore::LoadRecord(const TMemRecord& rec, uint8_t* image, String** blobs) const {
  // Deletes the wide strings the image holds now, so a fresh image must have its pointers zeroed
  // before its first load.
  FreeImage(image);
  const uint8_t* data = rec.Data;
  size_t text = static_cast<size_t>(FFixedSize);
  for (const TMemColumn& c : FColumns) {
    const uint8_t* from = data + c.StoredOffset;
    uint8_t* to = image + c.Offset;
    if (c.Kind == TMemKind::mkString) {
      const size_t n = TextLength(c, data);
      to[0] = from[0];
      if (n) std::memcpy(to + 1, data + text, n);
      // Clears the rest of the slot, which terminates the text and wipes what a longer earlier one
      // left. A text that fills the slot leaves nothing to clear.
      std::memset(to + 1 + n, 0, static_cast<size_t>(c.DataSize) - n);
      text += n;
      continue;
    }
    std::memcpy(to, from, static_cast<size_t>(c.DataSize) + 1);
    if (c.Kind == TMemKind::mkWideString) {
      const WideString* w = SlotWide(from);
      SetSlotWide(to, w ? new WideString(*w) : nullptr);
    }
  }
  if (blobs && FBlobCount > 0) CopyBlobs(blobs, Blobs(rec), FBlobCount);
}

// Texts are refused because their slot holds a length, not the characters. Other values have a
// fixed width, so a caller can change them in place without moving the block.
uint8_t* TMemStore::FixedSlot(int32_t col, uint8_t* data) const {
  const TMemColumn& c = FColumns[static_cast<size_t>(col)];
  VORN_ASSERT(c.Kind != TMemKind::mkString);
  return data + c.StoredOffset;
}

String** TMemStore::Blobs(const TMemRecord& rec) const {
  return FBlobCount > 0 ? reinterpret_cast<String**>(rec.Data) : nullptr;
}

void TMemStore::FreeImage(uint8_t* image) const {
  for (int32_t i : FWideColumns) {
    uint8_t* slot = image + FColumns[static_cast<size_t>(i)].Offset;
    delete SlotWide(slot);
    SetSlotWide(slot, nullptr);
  }
}

// Frees what the block points at but not the block. The pointers are cleared, so StoreRecord can
// refill it and a second call does no harm.
void TMemStore::FreeValues(uint8_t* data) const {
  for (int32_t i : FWideColumns) {
    uint8_t* slot = data + FColumns[static_cast<size_t>(i)].StoredOffset;
    delete SlotWide(slot);
    SetSlotWide(slot, nullptr);
  }
  if (FBlobCount > 0) FreeBlobs(reinterpret_cast<String**>(data), FBlobCount);
}

// Clears only the Data of the record passed in; other copies of that TMemRecord still hold the old
// address and must not be used.
void TMemStore::FreeRecord(TMemRecord& rec) const {
  if (!rec.Data) return;
  FreeValues(rec.Data);
  std::free(rec.Data);
  rec.Data = nullptr;
}

void TMemStore::SetBlob(String** slots, int32_t i, const String& value) {
  delete slots[i];
  slots[i] = value.empty() ? nullptr : new String(value);
}

void TMemStore::FreeBlobs(String** slots, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    delete slots[i];
    slots[i] = nullptr;
  }
}

void TMemStore::CopyBlobs(String** dest, String* const* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    String* s = src ? src[i] : nullptr;
    delete dest[i];
    dest[i] = s ? new String(*s) : nullptr;
  }
}

// The list takes over the block, so the caller must not free it. An index equal to Count()
// appends.
void TMemStore::Insert(int32_t index, const TMemRecord& rec) {
  FRecords.insert(FRecords.begin() + index, rec);
}

void TMemStore::Delete(int32_t index) {
  FreeRecord(FRecords[static_cast<size_t>(index)]);
  FRecords.erase(FRecords.begin() + index);
}

void TMemStore::Clear() {
  for (TMemRecord& r : FRecords) FreeRecord(r);
  // The list's own block goes too: a closed dataset holds nothing of its rows.
  std::vector<TMemRecord>().swap(FRecords);
  for (TMemColumn& c : FColumns) c.MaxAutoInc = 0;
}

int32_t TMemStore::IndexOfBookmark(int32_t bookmark) const {
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i].Bookmark == bookmark) return static_cast<int32_t>(i);
  return -1;
}

void TMemStore::RenumberBookmarks() {
  for (size_t i = 0; i < FRecords.size(); ++i) FRecords[i].Bookmark = static_cast<int32_t>(i + 1);
}

// Gives 0 when there is no RecId column or its value is null, so such records tie with one another
// in the sort order.
int64_t TMemStore::RecId(const TMemRecord& rec) const {
  if (FRecIdColumn < 0) return 0;
  const TMemColumn& c = FColumns[static_cast<size_t>(FRecIdColumn)];
  const uint8_t* slot = rec.Data + c.StoredOffset;
  return slot[0] ? SlotInt64(c, slot) : 0;
}

int TMemStore::CompareRecords(int32_t col, const TMemRecord& a, const TMemRecord& b, bool desc,
                              bool caseInsensitive) const {
  const TMemColumn& c = FColumns[static_cast<size_t>(col)];
  const TMemValue va = Value(col, a.Data), vb = Value(col, b.Data);
  int r;
  if (va.Null || vb.Null)
    r = va.Null == vb.Null ? 0 : (va.Null ? -1 : 1);
  else {
    r = CompareValues(c, va, vb, caseInsensitive);
    // Only the value comparison is reversed, inside the branch without nulls. Descending, the
    // values 3, null, 7 come out as null, 7, 3, and the RecId tie-break below stays ascending.
    if (desc) r = -r;
  }
  if (r == 0) r = Cmp(RecId(a), RecId(b));
  return r;
}

std::vector<int32_t> TMemStore::SortedOrder(int32_t col, bool desc, bool caseInsensitive) const {
  // RecId makes the order total, so any correct sort gives the one result the quicksort would.
  std::vector<int32_t> order(FRecords.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  const TMemColumn& c = FColumns[static_cast<size_t>(col)];
  if (c.Kind != TMemKind::mkString && c.Kind != TMemKind::mkWideString) {
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return CompareRecords(col, FRecords[static_cast<size_t>(a)], FRecords[static_cast<size_t>(b)], desc,
                            caseInsensitive) < 0;
    });
    return order;
  }
  // Text is taken out of the records once rather than at every comparison.
  std::vector<String> texts(FRecords.size());
  std::vector<int64_t> ids(FRecords.size());
  std::vector<bool> nulls(FRecords.size());
  for (size_t i = 0; i < FRecords.size(); ++i) {
    const TMemValue v = Value(col, FRecords[i].Data);
    nulls[i] = v.Null;
    if (!nulls[i]) texts[i] = ValueString(c, v);
    ids[i] = RecId(FRecords[i]);
  }
  // Has to order exactly as CompareRecords does, since InOrder uses that method to check an index
  // built from this result.
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const size_t x = static_cast<size_t>(a), y = static_cast<size_t>(b);
    int r;
    if (nulls[x] || nulls[y])
      r = nulls[x] == nulls[y] ? 0 : (nulls[x] ? -1 : 1);
    else {
      r = caseInsensitive ? AnsiCompareText(texts[x], texts[y]) : AnsiCompareStr(texts[x], texts[y]);
      if (desc) r = -r;
    }
    if (r == 0) r = Cmp(ids[x], ids[y]);
    return r < 0;
  });
  return order;
}

void TMemStore::Sort(int32_t col, bool desc, bool caseInsensitive) {
  const std::vector<int32_t> order = SortedOrder(col, desc, caseInsensitive);
  std::vector<TMemRecord> sorted(order.size());
  // order[i] is the old position of the record that moves to i, so {2, 0, 1} puts the third record
  // first. Only the small structs move; the blocks keep their addresses, so indexes still
  // recognise their records although remembered positions may be out of date.
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = FRecords[static_cast<size_t>(order[i])];
  FRecords.swap(sorted);
}

// ---------------------------------------------------------------------------------------------------
// TMemIndexData

void TMemIndexData::Build(const TMemStore& store, int32_t col, bool desc, bool caseInsensitive) {
  std::vector<int32_t> order = store.SortedOrder(col, desc, caseInsensitive);
  FRecords.resize(order.size());
  FPositions = std::move(order);
  // FRecords and FPositions run in parallel: entry i gives the block of the i-th record in sort
  // order and where it sat in the store.
  for (size_t i = 0; i < FPositions.size(); ++i) FRecords[i] = store.Record(FPositions[i]).Data;
  FDirty = false;
}

int32_t TMemIndexData::PositionOf(const TMemStore& store, int32_t i) const {
  const uint8_t* data = FRecords[static_cast<size_t>(i)];
  int32_t p = FPositions[static_cast<size_t>(i)];
  // The remembered position is only a hint, as inserts and sorts shift records. It is
  // range-checked, because Record asserts on a bad index, and trusted only if the same block is
  // still there. Otherwise the store is scanned, and -1 means the block is gone.
  if (p >= 0 && p < store.Count() && store.Record(p).Data == data) return p;
  for (int32_t k = 0; k < store.Count(); ++k)
    if (store.Record(k).Data == data) return k;
  return -1;
}

void TMemIndexData::Remove(const uint8_t* data, int32_t recordPos) {
  size_t w = 0;
  for (size_t i = 0; i < FRecords.size(); ++i) {
    if (FRecords[i] == data) continue;
    FRecords[w] = FRecords[i];
    // Entries behind the deleted record close up by one. With positions {4, 1, 3}, removing the
    // record at 1 leaves {3, 2}. The order of the index itself does not change.
    FPositions[w] = FPositions[i] > recordPos ? FPositions[i] - 1 : FPositions[i];
    ++w;
  }
  FRecords.resize(w);
  FPositions.resize(w);
}

// Swaps the address but leaves the entry at its place, even if the edit changed the indexed value;
// InOrder tells whether that place still fits.
void TMemIndexData::Replace(const uint8_t* was, const uint8_t* now) {
  if (was == now) return;
  for (const uint8_t*& d : FRecords)
    if (d == was) d = now;
}

// Looks only at the two neighbours, which is enough when this record alone has changed since the
// index was in order. A record not in the index gives false.
bool TMemIndexData::InOrder(const TMemStore& store, const uint8_t* data, int32_t col, bool desc,
                            bool caseInsensitive) const {
  size_t i = 0;
  while (i < FRecords.size() && FRecords[i] != data) ++i;
  if (i == FRecords.size()) return false;
  // Wraps a bare block address so that CompareRecords accepts it. That method reads only Data and
  // writes nothing, so the missing bookmark and the const_cast do not matter, and the wrapper must
  // not be freed.
  auto recOf = [&](const uint8_t* d) {
    TMemRecord r;
    r.Data = const_cast<uint8_t*>(d);
    return r;
  };
  const TMemRecord self = recOf(data);
  if (i > 0 && store.CompareRecords(col, recOf(FRecords[i - 1]), self, desc, caseInsensitive) > 0) return false;
  if (i + 1 < FRecords.size() && store.CompareRecords(col, self, recOf(FRecords[i + 1]), desc, caseInsensitive) > 0)
    return false;
  return true;
}

}  // namespace memdata
