/*
 * Keeps rows in memory as raw byte vectors beside a parallel vector of row ids, while the base
 * class drives one cursor over them. GetRecord moves the cursor, copies a row with its id into a
 * buffer, has calculated fields filled and applies the filter. Field reads and writes then go
 * through Slot, which picks the buffer by dataset state, and posting copies the data part of the
 * active buffer back into the rows. Bookmarks hold ids rather than positions, so they survive
 * inserts and deletes elsewhere.
 */
#pragma once
// A small array-backed dataset implementing the record-buffer protocol, for the framework's tests.
// Stored record: per data field a null flag byte and DataSize bytes; the record buffer adds a 4-byte
// bookmark (the row id), a bookmark flag and the calculated area.
#include <cstring>
#include <vector>

#include "db/DB.h"

class TArrayDataSet : public TDataSet {
  RTL_CLASS(TArrayDataSet, TDataSet)
public:
  explicit TArrayDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

  int32_t FailPosts = 0;    // InternalPost raises this many times
  // Counted down by InternalDelete, one raise per call, before any row is touched.
  int32_t FailDeletes = 0;
  bool ReadOnlyDataSet = false;

  int32_t StoredCount() const { return static_cast<int32_t>(FRows.size()); }

  int32_t GetRecordCount() const override { return static_cast<int32_t>(FRows.size()); }
  // Follows the cursor: 0 before the first row, count + 1 past the last.
  int32_t RecNo() const override { return FCursor + 1; }

  bool Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) override {
    CheckBrowseMode();
    int32_t row = FindRow(keyFields, keyValues, options);
    if (row < 0) return false;
    // FindRow does not move the cursor, so a miss returns above with the position unchanged and no
    // scroll events.
    DoBeforeScroll();
    FCursor = row;
    // FCursor has to be set by now, because the buffers are refilled from it through GetRecord.
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
    return true;
  }

  Variant Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) override {
    int32_t row = FindRow(keyFields, keyValues, TLocateOptions());
    if (row < 0) return Null();
    return WithRow(row, [&] { return FieldValues(resultFields); });
  }

protected:
  // The trailing () zero-fills the buffer. Its size depends on FRecSize, so InternalOpen must have
  // laid out the record first.
  TRecordBuffer AllocRecordBuffer() override { return new uint8_t[BufferSize()](); }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    delete[] buffer;
    buffer = nullptr;
  }
  uint16_t GetRecordSize() const override { return static_cast<uint16_t>(FRecSize); }
  bool IsCursorOpen() const override { return FOpen; }
  bool GetCanModify() const override { return !ReadOnlyDataSet; }

  // FRows is not cleared here or on close, so rows survive reopening; the data fields must
  // therefore keep their order and sizes while rows are stored.
  void InternalOpen() override {
    if (FieldCount() == 0) {
      SetDefaultFields(true);
      CreateFields();
    } else {
      InitFieldDefsFromFields();
    }
    BindFields(true);
    FRecSize = 0;
    FOffsets.clear();
    // Every field gets an entry so that FOffsets can be indexed by Index(), but only data fields
    // advance the offset. A first field of 4 bytes sits at 0 and the next starts at 5, after flag
    // and value.
    for (TField* f : *Fields()) {
      FOffsets.push_back(FRecSize);
      if (f->FieldKind() == fkData) FRecSize += f->DataSize() + 1;
    }
    SetBookmarkSize(4);
    FCursor = -1;
    FOpen = true;
  }

  void InternalClose() override {
    BindFields(false);
    // Only fields built by InternalOpen are destroyed; persistent ones stay. The flag must be read
    // before it is reset below.
    if (DefaultFields()) DestroyFields();
    SetDefaultFields(false);
    FOpen = false;
  }

  // For gmNext and gmPrior the loop steps over rows the filter rejects until one is accepted or an
  // end is reached.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override {
    const int32_t n = static_cast<int32_t>(FRows.size());
    for (;;) {
      switch (mode) {
        case gmCurrent:
          if (FCursor < 0 || FCursor >= n) return grError;
          break;
        case gmNext:
          if (FCursor >= n - 1) {
            // Parked one past the last row, so a following gmPrior returns the last row.
            FCursor = n;
            return grEOF;
          }
          ++FCursor;
          break;
        case gmPrior:
          if (FCursor <= 0) {
            FCursor = -1;
            return grBOF;
          }
          --FCursor;
          break;
      }
      Fill(buffer, FCursor);
      // Fill has to come first, as the filter handler reads its fields from this buffer.
      if (Accepted(buffer)) return grOK;
      // gmCurrent does not move, so another pass would test the same rejected row forever.
      if (mode == gmCurrent) return grError;
    }
  }

  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = static_cast<int32_t>(FRows.size()); }
  void InternalSetToRecord(TRecordBuffer buffer) override { FCursor = IndexOfId(IdOfBuffer(buffer)); }
  // Zeroing the flag bytes makes each data field null; the bookmark, its flag and the calculated
  // area are left alone.
  void InternalInitRecord(TRecordBuffer buffer) override { std::memset(buffer, 0, FRecSize); }
  void InternalGotoBookmark(const void* bookmark) override {
    int32_t id;
    std::memcpy(&id, bookmark, 4);
    int32_t i = IndexOfId(id);
    // Raised when the row was deleted, before FCursor changes.
    if (i < 0) DatabaseError("Bookmark not found", this);
    FCursor = i;
  }
  void GetBookmarkData(TRecordBuffer buffer, void* data) override { std::memcpy(data, buffer + FRecSize, 4); }
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override { std::memcpy(buffer + FRecSize, data, 4); }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    return static_cast<TBookmarkFlag>(buffer[FRecSize + 4]);
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override { buffer[FRecSize + 4] = flag; }
  void ClearCalcFields(TRecordBuffer buffer) override {
    std::memset(buffer + FRecSize + 5, 0, CalcFieldsSize());
  }

  void InternalPost() override {
    // The base call and the forced failure both precede any change to rows or ids, so a retry
    // starts from the same data.
    TDataSet::InternalPost();
    if (FailPosts > 0) {
      --FailPosts;
      DatabaseError("Post failed");
    }
    std::vector<uint8_t> data(ActiveBuffer(), ActiveBuffer() + FRecSize);
    if (State() == dsEdit) {
      // The id stays, so bookmarks to an edited row remain valid.
      FRows[FCursor] = data;
      return;
    }
    int32_t id = ++FLastId;
    if (GetBookmarkFlag(ActiveBuffer()) == bfEOF || FCursor < 0 || FCursor >= static_cast<int32_t>(FRows.size())) {
      FRows.push_back(data);
      FIds.push_back(id);
      FCursor = static_cast<int32_t>(FRows.size()) - 1;
    } else {
      // The new row takes the cursor's index and pushes the old one down, so FCursor already
      // points at it. With rows 1, 2, 3 and FCursor 1, the result is 1, new, 2, 3.
      FRows.insert(FRows.begin() + FCursor, data);
      FIds.insert(FIds.begin() + FCursor, id);
    }
    // Lets InternalSetToRecord find the new row from the active buffer.
    SetBookmarkData(ActiveBuffer(), &id);
  }

  void InternalAddRecord(const void* buffer, bool append) override {
    auto* b = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> data(b, b + FRecSize);
    int32_t id = ++FLastId;
    if (append || FCursor < 0) {
      FRows.push_back(data);
      FIds.push_back(id);
      FCursor = static_cast<int32_t>(FRows.size()) - 1;
    } else {
      // A cursor past the end also works: inserting at begin() + size() appends.
      FRows.insert(FRows.begin() + FCursor, data);
      FIds.insert(FIds.begin() + FCursor, id);
    }
  }

  void InternalDelete() override {
    if (FailDeletes > 0) {
      --FailDeletes;
      DatabaseError("Delete failed");
    }
    FRows.erase(FRows.begin() + FCursor);
    FIds.erase(FIds.begin() + FCursor);
    // After the erase the same index names the following row; deleting the last of three moves the
    // cursor from 2 to 1, and deleting the only row leaves -1.
    if (FCursor >= static_cast<int32_t>(FRows.size())) FCursor = static_cast<int32_t>(FRows.size()) - 1;
  }

  bool GetFieldData(TField* field, void* buffer) override {
    uint8_t* slot = Slot(field);
    if (!slot || !slot[0]) return false;
    // A null buffer only asks whether the field has a value.
    if (buffer) std::memcpy(buffer, slot + 1, field->DataSize());
    return true;
  }

  void SetFieldData(TField* field, const void* buffer) override {
    uint8_t* slot = Slot(field);
    if (!slot) DatabaseError("Dataset not in edit or insert mode", this);
    slot[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(slot + 1, buffer, field->DataSize());
    else std::memset(slot + 1, 0, field->DataSize());
    // Values written during calculation or filtering are not edits, so they announce no field
    // change.
    if (State() != dsCalcFields && State() != dsFilter)
      DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
  }

private:
  // The 5 is the 4-byte id plus the flag byte; Slot and ClearCalcFields use the same offset.
  int32_t BufferSize() const { return FRecSize + 5 + CalcFieldsSize(); }

  uint8_t* Slot(TField* field) {
    TRecordBuffer buf;
    switch (State()) {
      case dsFilter: buf = FFilterBuffer; break;
      case dsOldValue:
        // Until the post, FRows still holds the bytes from before the edit, so the old value is
        // read straight from storage.
        if (State() == dsOldValue && FCursor >= 0 && FCursor < static_cast<int32_t>(FRows.size()) &&
            field->FieldKind() == fkData)
          return FRows[FCursor].data() + FOffsets[field->Index()];
        buf = ActiveBuffer();
        break;
      default: buf = GetActiveRecBuf(); break;
    }
    if (!buf) return nullptr;
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup)
      return buf + FRecSize + 5 + field->Offset();
    return buf + FOffsets[field->Index()];
  }

  void Fill(TRecordBuffer buffer, int32_t row) {
    std::memcpy(buffer, FRows[row].data(), FRecSize);
    std::memcpy(buffer + FRecSize, &FIds[row], 4);
    buffer[FRecSize + 4] = bfCurrent;
    // Comes last, since calculations read the data bytes just copied.
    GetCalcFields(buffer);
  }

  // Slot reads FFilterBuffer in dsFilter state, so both are switched around the handler and put
  // back even when it throws. A handler that leaves accept alone keeps the record.
  bool Accepted(TRecordBuffer buffer) {
    if (!Filtered() || !OnFilterRecord().Assigned()) return true;
    bool accept = true;
    TRecordBuffer save = FFilterBuffer;
    FFilterBuffer = buffer;
    TDataSetState old = SetTempState(dsFilter);
    try {
      OnFilterRecord()(this, accept);
    } catch (...) {
      RestoreState(old);
      FFilterBuffer = save;
      throw;
    }
    RestoreState(old);
    FFilterBuffer = save;
    return accept;
  }

  int32_t IdOfBuffer(TRecordBuffer b) const {
    int32_t id;
    std::memcpy(&id, b + FRecSize, 4);
    return id;
  }
  // Inserts leave the ids unsorted, hence the linear scan.
  int32_t IndexOfId(int32_t id) const {
    for (size_t i = 0; i < FIds.size(); ++i)
      if (FIds[i] == id) return static_cast<int32_t>(i);
    return -1;
  }

  // Runs fn with the fields reading a temporary copy of the row. Only data bytes are copied, so
  // calculated and lookup slots stay null. The previous filter buffer is saved, which allows
  // nesting.
  template <class F>
  auto WithRow(int32_t row, F fn) -> decltype(fn()) {
    std::vector<uint8_t> temp(BufferSize());
    std::memcpy(temp.data(), FRows[row].data(), FRecSize);
    TRecordBuffer save = FFilterBuffer;
    FFilterBuffer = temp.data();
    TDataSetState old = SetTempState(dsFilter);
    try {
      auto r = fn();
      RestoreState(old);
      FFilterBuffer = save;
      return r;
    } catch (...) {
      RestoreState(old);
      FFilterBuffer = save;
      throw;
    }
  }

  // Returns the first matching row in storage order, without consulting the filter, or -1.
  int32_t FindRow(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
    std::vector<TField*> keys;
    GetFieldList(keys, keyFields);
    for (int32_t row = 0; row < static_cast<int32_t>(FRows.size()); ++row) {
      bool match = WithRow(row, [&] {
        for (size_t k = 0; k < keys.size(); ++k) {
          // A single key may come as a plain value; several keys need an array in field order.
          Variant want = keys.size() == 1 && !VarIsArray(keyValues) ? keyValues : keyValues[static_cast<int32_t>(k)];
          Variant have = keys[k]->AsVariant();
          if (VarIsNull(want) || VarIsNull(have)) {
            // Null matches only null.
            if (VarIsNull(want) != VarIsNull(have)) return false;
            continue;
          }
          if (VarIsStr(want)) {
            String a = VarToStr(have), b = VarToStr(want);
            // The stored text is cut to the wanted length: "row3" becomes "row" and matches "row".
            if (options.Contains(loPartialKey)) a = a.substr(0, b.size());
            bool eq = options.Contains(loCaseInsensitive) ? AnsiSameText(a, b) : a == b;
            if (!eq) return false;
          } else if (!VarSameValue(have, want)) {
            return false;
          }
        }
        return true;
      });
      if (match) return row;
    }
    return -1;
  }

  std::vector<std::vector<uint8_t>> FRows;
  // Parallel to FRows: both must be inserted into and erased from at the same index.
  std::vector<int32_t> FIds;
  std::vector<int32_t> FOffsets;
  int32_t FRecSize = 0;
  int32_t FCursor = -1;
  // Only grows, even across reopening, so a deleted row's id is not handed out again.
  int32_t FLastId = 0;
  bool FOpen = false;
  // Borrowed, and set only while Accepted or WithRow is running.
  TRecordBuffer FFilterBuffer = nullptr;
};
RTL_DEFINE_CLASS_INLINE(TArrayDataSet)
