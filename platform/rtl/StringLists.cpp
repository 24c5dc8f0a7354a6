/*
 * Implements an abstract list of strings with attached objects, and a concrete list that keeps
 * both in a vector. The base class builds text, delimited and name=value handling out of a few
 * virtual primitives such as Get, Insert, Delete and Clear, so a descendant gets them by supplying
 * those. Bulk changes are bracketed by BeginUpdate and EndUpdate, which must balance even when an
 * exception passes through. The concrete list can stay sorted, which allows binary search but
 * forbids changes that choose a position or replace a string, and it can own its objects and free
 * them.
 */
#include "rtl/StringLists.h"

#include <algorithm>

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace {

const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SListCapacityError = "List capacity out of bounds (%d)";
const char* const SDuplicateString = "String list does not allow duplicates";
const char* const SSortedListError = "Operation not allowed on sorted list";

// The comparer that Sort passes on. It goes through the list's own CompareStrings, so the sort
// order matches the one Find searches by.
int32_t StringListCompareStrings(TStringList* list, int32_t index1, int32_t index2) {
  return list->CompareStrings(list->Strings(index1), list->Strings(index2));
}

// Wraps s in quotes and doubles the quotes inside, so that ExtractQuoted can undo it: a"b becomes
// "a""b".
String QuotedString(const String& s, char quote) {
  String result(1, quote);
  for (char c : s) {
    result += c;
    if (c == quote) result += c;
  }
  result += quote;
  return result;
}

// Reads a quoted item at value[p] (the opening quote): doubled quotes stand for one; the item ends at the
// closing quote, or at the end of the text when there is none. Leaves p after the item.
String ExtractQuoted(const String& value, size_t& p, size_t end, char quote) {
  // For the text "a""b",c with p at 0 the result is a"b, and p ends at 6, on the comma.
  String result;
  ++p;
  while (p < end) {
    if (value[p] == quote) {
      if (p + 1 < end && value[p + 1] == quote) {
        result += quote;
        p += 2;
      } else {
        ++p;
        return result;
      }
    } else {
      result += value[p++];
    }
  }
  return result;
}

// The unsigned cast matters: where char is signed, bytes from 0x80 up would be negative and count
// as blanks.
bool IsBlank(char c) { return c != 0 && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TStrings

void TStrings::Error(const char* fmt, int32_t data) {
  // Only the first %d is replaced; messages without one ignore data.
  String msg(fmt);
  size_t p = msg.find("%d");
  if (p != String::npos) msg.replace(p, 2, std::to_string(data));
  throw EStringListError(msg);
}

int32_t TStrings::Add(const String& s) {
  int32_t result = GetCount();
  Insert(result, s);
  return result;
}

int32_t TStrings::AddObject(const String& s, TObject* obj) {
  int32_t result = Add(s);
  PutObject(result, obj);
  return result;
}

int32_t TStrings::AddPair(const String& name, const String& value) {
  return Add(name + FNameValueSeparator + value);
}

// The catch block here, as in the other bulk methods, ends the update before rethrowing. Without
// it the count would stay above zero and the list would never report a change again.
void TStrings::AddStrings(TStrings* strings) {
  BeginUpdate();
  try {
    for (int32_t i = 0; i < strings->GetCount(); ++i) AddObject(strings->Get(i), strings->GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(TPersistent* source) {
  if (auto* strings = dynamic_cast<TStrings*>(source)) {
    // Assigning a list to itself must stop here, since Clear would empty the source before it is
    // copied.
    if (strings == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(strings);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  inherited::Assign(source);
}

void TStrings::BeginUpdate() {
  // Only the outermost call reaches SetUpdateState, and it does so before the count rises, because
  // TStringList's Changing stays silent unless the count is zero. EndUpdate mirrors this by
  // lowering the count first.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

// Compares the strings exactly, without CompareStrings, so case matters here even where IndexOf
// ignores it. Objects are not compared.
bool TStrings::Equals(TStrings* strings) {
  int32_t n = GetCount();
  if (n != strings->GetCount()) return false;
  for (int32_t i = 0; i < n; ++i)
    if (Get(i) != strings->Get(i)) return false;
  return true;
}

void TStrings::Exchange(int32_t index1, int32_t index2) {
  BeginUpdate();
  try {
    // The first string and object are saved because the next two calls overwrite them.
    TObject* tempObject = GetObject(index1);
    String tempString = Get(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, tempString);
    PutObject(index2, tempObject);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::InsertObject(int32_t index, const String& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TStrings::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  BeginUpdate();
  try {
    String tempString = Get(curIndex);
    TObject* tempObject = GetObject(curIndex);
    Delete(curIndex);
    // newIndex counts positions after the removal: moving 0 to 2 in A, B, C deletes A, leaving B,
    // C, and inserts at 2, giving B, C, A.
    InsertObject(newIndex, tempString, tempObject);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int32_t TStrings::IndexOf(const String& s) {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int32_t TStrings::IndexOfName(const String& name) {
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    String s = Get(i);
    size_t p = s.find(FNameValueSeparator);
    // The name ends at the first separator, so a value may contain more of them. Items without a
    // separator never match.
    if (p != String::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(TObject* obj) {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

void TStrings::LoadFromFile(const String& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::SaveToFile(const String& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

void TStrings::LoadFromStream(TStream* stream) {
  BeginUpdate();
  try {
    // Loads from the current position, not from the beginning. The loop below accepts short reads
    // and stops at the first empty one, and the string is then cut to what arrived.
    int64_t size = stream->Size() - stream->Position();
    String s(static_cast<size_t>(size > 0 ? size : 0), '\0');
    size_t got = 0;
    while (got < s.size()) {
      int32_t n = stream->Read(s.data() + got, static_cast<int32_t>(std::min<size_t>(s.size() - got, INT32_MAX)));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    s.resize(got);
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first string.
    // Shorter text simply compares unequal.
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    SetTextStr(s);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SaveToStream(TStream* stream) {
  String s = GetTextStr();
  size_t done = 0;
  while (done < s.size()) {
    auto n = static_cast<int32_t>(std::min<size_t>(s.size() - done, INT32_MAX));
    stream->WriteBuffer(s.data() + done, n);
    done += static_cast<size_t>(n);
  }
}

String TStrings::Names(int32_t index) {
  String s = Get(index);
  size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::ValueFromIndex(int32_t index) {
  if (index < 0) return String();
  String s = Get(index);
  size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

// An empty value deletes the item. A negative index with a value appends a new item, whose name is
// empty.
void TStrings::SetValueFromIndex(int32_t index, const String& value) {
  if (!value.empty()) {
    if (index < 0) index = Add(String());
    Put(index, Names(index) + FNameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

String TStrings::Values(const String& name) {
  int32_t i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : String();
}

// Replaces the first item with this name or appends one, and an empty value removes it: with a=1
// in the list, setting a to 2 gives a=2 and setting it to an empty string deletes the line.
void TStrings::SetValues(const String& name, const String& value) {
  int32_t i = IndexOfName(name);
  if (!value.empty()) {
    if (i < 0) i = Add(String());
    Put(i, name + FNameValueSeparator + value);
  } else if (i >= 0) {
    Delete(i);
  }
}

String TStrings::CommaText() {
  // DelimitedText reads its delimiter and quote from the fields, so they are switched for the call
  // and restored on both the normal and the exception path. FStrictDelimiter is left alone and
  // still decides whether blanks cause quoting.
  char oldDelimiter = FDelimiter, oldQuote = FQuoteChar;
  FDelimiter = ',';
  FQuoteChar = '"';
  String result;
  try {
    result = DelimitedText();
  } catch (...) {
    FDelimiter = oldDelimiter;
    FQuoteChar = oldQuote;
    throw;
  }
  FDelimiter = oldDelimiter;
  FQuoteChar = oldQuote;
  return result;
}

void TStrings::SetCommaText(const String& value) {
  char oldDelimiter = FDelimiter, oldQuote = FQuoteChar;
  FDelimiter = ',';
  FQuoteChar = '"';
  try {
    // The change handler can run inside this call, at its final EndUpdate, and then still sees the
    // comma and double quote as the list's settings.
    SetDelimitedText(value);
  } catch (...) {
    FDelimiter = oldDelimiter;
    FQuoteChar = oldQuote;
    throw;
  }
  FDelimiter = oldDelimiter;
  FQuoteChar = oldQuote;
}

String TStrings::DelimitedText() {
  int32_t n = GetCount();
  // A single empty string is written as two quotes, because empty text reads back as a list with
  // no items.
  if (n == 1 && Get(0).empty()) return String(2, FQuoteChar);
  String result;
  for (int32_t i = 0; i < n; ++i) {
    String s = Get(i);
    bool quote = false;
    for (char c : s) {
      if (c == 0) break;
      // Blanks force quotes unless the delimiter is strict, since SetDelimitedText would otherwise
      // split there: the items a and b c give a,"b c".
      if (c == FQuoteChar || c == FDelimiter || (!FStrictDelimiter && IsBlank(c))) {
        quote = true;
        break;
      }
    }
    if (i > 0) result += FDelimiter;
    result += quote ? QuotedString(s, FQuoteChar) : s;
  }
  return result;
}

// Parses what DelimitedText writes. Without FStrictDelimiter, blanks separate items as well as the
// delimiter, so a b,c gives a, b and c. Two delimiters in a row give an empty item between them:
// a,,b has three.
void TStrings::SetDelimitedText(const String& value) {
  BeginUpdate();
  try {
    Clear();
    // The text ends at a NUL character, as a C string would.
    size_t end = value.find('\0');
    if (end == String::npos) end = value.size();
    size_t p = 0;
    auto skipBlanks = [&] {
      if (!FStrictDelimiter)
        while (p < end && IsBlank(value[p])) ++p;
    };
    skipBlanks();
    while (p < end) {
      String s;
      if (value[p] == FQuoteChar) {
        s = ExtractQuoted(value, p, end, FQuoteChar);
      } else {
        size_t p1 = p;
        while (p < end && (FStrictDelimiter || static_cast<unsigned char>(value[p]) > ' ') && value[p] != FDelimiter)
          ++p;
        s = value.substr(p1, p - p1);
      }
      Add(s);
      skipBlanks();
      if (p < end && value[p] == FDelimiter) {
        // A trailing delimiter closes one more, empty item.
        if (p + 1 == end) Add(String());
        ++p;
        skipBlanks();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Put(int32_t index, const String& s) {
  BeginUpdate();
  try {
    // The object is fetched before Delete removes its entry, so that the new string keeps it.
    TObject* tempObject = GetObject(index);
    Delete(index);
    InsertObject(index, s, tempObject);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TObject* TStrings::GetObject(int32_t) { return nullptr; }

void TStrings::PutObject(int32_t, TObject*) {}

// In the base class capacity is just the count, and setting it does nothing; a descendant with
// real storage overrides both.
int32_t TStrings::GetCapacity() { return GetCount(); }

void TStrings::SetCapacity(int32_t) {}

String TStrings::GetTextStr() {
  String result;
  for (int32_t i = 0, n = GetCount(); i < n; ++i) {
    result += Get(i);
    // The last item gets a line break too, so a trailing empty string survives a round trip
    // through SetTextStr.
    result += "\r\n";
  }
  return result;
}

void TStrings::SetTextStr(const String& value) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0, n = value.size();
    while (p < n) {
      size_t start = p;
      while (p < n && value[p] != '\r' && value[p] != '\n') ++p;
      Add(value.substr(start, p - start));
      // CR, LF and CR LF each end one line; LF followed by CR counts as two breaks. A break at the
      // very end adds no empty item.
      if (p < n && value[p] == '\r') ++p;
      if (p < n && value[p] == '\n') ++p;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SetUpdateState(bool) {}

int32_t TStrings::CompareStrings(const String& s1, const String& s2) { return AnsiCompareText(s1, s2); }

// ---------------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() { FreeObjects(); }

void TStringList::BeforeDestruction() {
  // Nobody listens to a list that is going away.
  FOnChange = nullptr;
  FOnChanging = nullptr;
  FreeObjects();
  inherited::BeforeDestruction();
}

void TStringList::FreeObjects() {
  if (!FOwnsObjects) return;
  for (Item& item : FList) {
    TObject* obj = item.FObject;
    // The entry is cleared before the object is freed, so no dangling pointer stays in the list.
    // It also makes a second pass harmless: the destructor calls this again after
    // BeforeDestruction.
    item.FObject = nullptr;
    if (obj) obj->Free();
  }
}

void TStringList::CheckIndex(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(FList.size())) Error(SListIndexError, index);
}

void TStringList::Changed() {
  // Silent inside an update block; SetUpdateState then fires one Changing at the start and one
  // Changed at the end for the whole batch.
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

int32_t TStringList::Add(const String& s) { return AddObject(s, nullptr); }

// Find leaves result at the insertion point in a sorted list. FDuplicates counts only there:
// dupIgnore returns the existing index without storing obj, and dupError never falls through
// because Error throws. InsertItem is called directly, since InsertObject refuses sorted lists.
int32_t TStringList::AddObject(const String& s, TObject* obj) {
  int32_t result;
  if (!FSorted) {
    result = static_cast<int32_t>(FList.size());
  } else if (Find(s, result)) {
    switch (FDuplicates) {
      case dupIgnore: return result;
      case dupError: Error(SDuplicateString, 0);
      case dupAccept: break;
    }
  }
  InsertItem(result, s, obj);
  return result;
}

// Does not check the index or the order; its callers must have done so.
void TStringList::InsertItem(int32_t index, const String& s, TObject* obj) {
  Changing();
  FList.insert(FList.begin() + index, Item{s, obj});
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  // The items are moved out first, so the list is already empty while the owned objects are being
  // freed.
  std::vector<Item> old;
  old.swap(FList);
  if (FOwnsObjects)
    for (Item& item : old)
      if (item.FObject) item.FObject->Free();
  Changed();
}

void TStringList::Delete(int32_t index) {
  CheckIndex(index);
  Changing();
  // Picked up before the erase and freed after it, so the list no longer refers to the object when
  // its destructor runs.
  TObject* obj = FOwnsObjects && !FMoving ? FList[static_cast<size_t>(index)].FObject : nullptr;
  FList.erase(FList.begin() + index);
  if (obj) obj->Free();
  Changed();
}

void TStringList::Exchange(int32_t index1, int32_t index2) {
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  // Swaps whole items, so each object stays with its string.
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
  Changed();
}

void TStringList::Insert(int32_t index, const String& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int32_t index, const String& s, TObject* obj) {
  if (FSorted) Error(SSortedListError, 0);
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > static_cast<int32_t>(FList.size())) Error(SListIndexError, index);
  InsertItem(index, s, obj);
}

void TStringList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(curIndex);
  // Checked against the count before the removal, so the largest allowed newIndex, count - 1,
  // becomes an append once the old entry is gone.
  CheckIndex(newIndex);
  BeginUpdate();
  try {
    Item item = FList[static_cast<size_t>(curIndex)];
    // The object moves with its string, so deleting the old line must not free it.
    FMoving = true;
    Delete(curIndex);
    FMoving = false;
    InsertObject(newIndex, item.FString, item.FObject);
  } catch (...) {
    FMoving = false;
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Binary search; the list must be ordered by CompareStrings. On failure index is where s belongs:
// b in a, c gives 1.
bool TStringList::Find(const String& s, int32_t& index) {
  bool result = false;
  int32_t l = 0, h = static_cast<int32_t>(FList.size()) - 1;
  while (l <= h) {
    int32_t i = l + (h - l) / 2;
    int32_t c = CompareStrings(FList[static_cast<size_t>(i)].FString, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        // Without accepted duplicates this ends the search at the match. With dupAccept it goes on
        // to the left and finds the first equal item: b in a, b, b, c gives index 1.
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  index = l;
  return result;
}

int32_t TStringList::IndexOf(const String& s) {
  if (!FSorted) {
    for (size_t i = 0; i < FList.size(); ++i)
      if (CompareStrings(FList[i].FString, s) == 0) return static_cast<int32_t>(i);
    return -1;
  }
  int32_t result;
  return Find(s, result) ? result : -1;
}

void TStringList::Sort() { CustomSort(StringListCompareStrings); }

void TStringList::CustomSort(TStringListSortCompare compare) {
  // A list marked sorted is left alone, because another comparer's order would break Find.
  if (FSorted || FList.size() <= 1) return;
  Changing();
  QuickSort(0, static_cast<int32_t>(FList.size()) - 1, compare);
  Changed();
}

// The platform's quicksort over indices, so that equal strings end up in the same order as there. The
// pivot is followed through the exchanges because the comparer sees indices, not values.
// As the list's quicksort, the smaller side by a call and the larger by the loop: the calls nest less than
// log2 of the count deep.
void TStringList::QuickSort(int32_t l, int32_t r, TStringListSortCompare compare) {
  while (l < r) {
    int32_t i = l;
    int32_t j = r;
    int32_t p = l + (r - l) / 2;
    // The scans stop at l and r as well as at the pivot, so even an inconsistent comparer can't
    // take them out of range. For c, a, b the pivot is a at index 1; the first pass swaps 0 and 1,
    // giving a, c, b, and p follows the pivot to 0.
    do {
      while (i < r && compare(this, i, p) < 0) ++i;
      while (j > l && compare(this, j, p) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(FList[static_cast<size_t>(i)], FList[static_cast<size_t>(j)]);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) QuickSort(l, j, compare);
      l = i;
    } else {
      if (i < r) QuickSort(i, r, compare);
      r = j;
    }
  }
}

void TStringList::SetSorted(bool v) {
  if (FSorted == v) return;
  // Must come before FSorted is set, because CustomSort returns at once on a sorted list.
  if (v) Sort();
  FSorted = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (FCaseSensitive == v) return;
  FCaseSensitive = v;
  if (FSorted) {
    // The order changes with the comparison.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

int32_t TStringList::CompareStrings(const String& s1, const String& s2) {
  return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

String TStringList::Get(int32_t index) {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].FString;
}

void TStringList::Put(int32_t index, const String& s) {
  // A new string in place could break the order Find relies on. In an unsorted list only the text
  // changes, and the object stays attached without the base version's delete and insert, which
  // would free an owned one.
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(index);
  Changing();
  FList[static_cast<size_t>(index)].FString = s;
  Changed();
}

TObject* TStringList::GetObject(int32_t index) {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].FObject;
}

// Allowed on sorted lists, as objects play no part in the order. The object that was there before
// is not freed.
void TStringList::PutObject(int32_t index, TObject* obj) {
  CheckIndex(index);
  Changing();
  FList[static_cast<size_t>(index)].FObject = obj;
  Changed();
}

int32_t TStringList::GetCount() { return static_cast<int32_t>(FList.size()); }

int32_t TStringList::GetCapacity() { return static_cast<int32_t>(FList.capacity()); }

void TStringList::SetCapacity(int32_t newCapacity) {
  // Also rejects negative values, which keeps the casts to size_t below meaningful.
  if (newCapacity < static_cast<int32_t>(FList.size())) Error(SListCapacityError, newCapacity);
  if (static_cast<size_t>(newCapacity) > FList.capacity()) {
    FList.reserve(static_cast<size_t>(newCapacity));
  } else if (static_cast<size_t>(newCapacity) < FList.capacity()) {
    // reserve never shrinks a vector, so the items are moved into a smaller one that then takes
    // its place.
    std::vector<Item> smaller;
    smaller.reserve(static_cast<size_t>(newCapacity));
    for (Item& item : FList) smaller.push_back(std::move(item));
    FList.swap(smaller);
  }
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TStrings)
RTL_DEFINE_CLASS(TStringList)
