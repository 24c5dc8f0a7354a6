// The row order of the SQL dataset: the sort information taken from the select's ORDER BY or made by a
// sort in memory over the cached rows, moving a posted row to its place, and the local filter (the
// filter text through the framework's expression parser, and OnFilterRecord) over the cached rows.
#include <cstring>
#include <map>
#include <utility>

#include "datasets/ZAZDataSet.h"
#include "db/DBCommon.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/SqlTxtRtns.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/VariantRtn.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {

// Unassigned values count as null throughout the filter and the sort comparison. Eval returns an
// unassigned value for a node class it doesn't handle and for an empty list, and both then follow
// the null rules.
bool IsNullOrEmptyKey(const Variant& v) { return VarIsNull(v) || VarIsEmpty(v); }

bool IsCalculatedKind(const TField* f) { return f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup; }

// Text without the characters below 33 at its ends.
String TrimControls(const String& s) {
  // Bytes are compared as unsigned, so the bytes of multi-byte UTF-8 characters (128 and up) are
  // kept at the ends. Text made only of blanks and control characters ends with a == b and gives
  // an empty string, which the filter code takes as no filter.
  size_t a = 0;
  size_t b = s.size();
  while (a < b && static_cast<uint8_t>(s[a]) < 33) ++a;
  while (b > a && static_cast<uint8_t>(s[b - 1]) < 33) --b;
  return s.substr(a, b - a);
}

[[noreturn]] void BadFilter() { DatabaseError("Incorrectly formed filter expression"); }
[[noreturn]] void ExpressionExpected(const String& found) {
  DatabaseErrorFmt("Expression expected but %s found", {found});
}

// Walks the filter data of the framework's parser against the dataset's current (filter) record.
class TFilterEvaluator {
public:
  using TDateParser = TDateTime (*)(const String& text, const String& format);
  // Data, field map and parser function all belong to the caller, and the first two are held by
  // reference, so they must outlive the evaluator. BufferPassesFilter builds one per row and
  // passes the same map each time, which keeps the field look-ups from row to row.
  TFilterEvaluator(const std::vector<uint8_t>& data, TDataSet* dataSet, std::map<String, TField*>& fields,
                   TDateParser dateParser)
      : FData(data), FDataSet(dataSet), FFields(fields), FDateParser(dateParser) {}

  // Node 0 is the root of the expression. A null result rejects the row, so a condition that comes
  // out unknown behaves as false.
  bool Matches() {
    const Variant v = Eval(0);
    if (IsNullOrEmptyKey(v)) return false;
    return v.AsBoolean();
  }

private:
  uint16_t Op(uint16_t node, int i) const { return ExprNodeOperand(FData, node, i); }

  // Evaluates a node by recursing into its operand nodes. Each call reads the dataset's fields
  // afresh, so the dataset must already be in the filter state with the wanted row in its filter
  // buffer.
  Variant Eval(uint16_t node) {
    const TCANOperator op = ExprNodeOperator(FData, node);
    switch (ExprNodeClass(FData, node)) {
      case nodeUNARY: return Unary(op, Eval(Op(node, 0)));
      case nodeBINARY: return Binary(op, node);
      case nodeCOMPARE: return Compare(op, node);
      case nodeFIELD: {
        if (op != coFIELD2) BadFilter();
        TField* f = Field(ExprLiteralString(FData, Op(node, 1)));
        if (f->DataType() == ftBCD && f->IsNull()) return Variant::Null();
        return f->AsVariant();
      }
      case nodeCONST:
        if (op != coCONST2) BadFilter();
        return ExprConstValue(FData, node);
      // List elements that are arrays themselves are flattened into one list. A list of one value
      // is returned bare and an empty one as unassigned, so callers can't count on getting an
      // array: coIN, DATE and SUBSTRING each test for it.
      case nodeLISTELEM: {
        std::vector<Variant> values;
        for (int i = 0; i < Op(node, 0); ++i) {
          const Variant v = Eval(Op(node, 1 + i));
          if (VarIsArray(v)) {
            for (int64_t k = VarArrayLowBound(v, 1); k <= VarArrayHighBound(v, 1); ++k) {
              const Variant e = VarArrayGet(v, {static_cast<int32_t>(k)});
              if (VarIsEmpty(e)) break;
              values.push_back(e);
            }
          } else {
            values.push_back(v);
          }
        }
        // The limit applies to the flattened list: 51 values pass, 52 raise the error.
        if (values.size() > 51) DatabaseError("Variant array index out of bounds");
        if (values.size() < 2) return values.empty() ? Variant() : values[0];
        return VarArrayOf(values);
      }
      case nodeFUNC: return Function(ExprLiteralString(FData, Op(node, 0)), Op(node, 1));
      default: return Variant();
    }
  }

  static Variant Unary(TCANOperator op, const Variant& v) {
    switch (op) {
      case coISBLANK: return Variant(IsNullOrEmptyKey(v));
      case coNOTBLANK: return Variant(!IsNullOrEmptyKey(v));
      // NOT of null is true, although null itself rejects a row. With A null, a filter on A alone
      // hides the row and NOT A shows it.
      case coNOT: return IsNullOrEmptyKey(v) ? Variant(true) : Variant(!v.AsBoolean());
      case coMINUS: return -v;
      case coUPPER: return Variant(AnsiUpperCase(VarToStr(v)));
      case coLOWER: return Variant(AnsiLowerCase(VarToStr(v)));
      default: return Variant();
    }
  }

  Variant Binary(TCANOperator op, uint16_t node) {
    // Null counts as false on either side. The right operand is evaluated only when the left one
    // doesn't settle the result, so an error in the right part doesn't surface for rows the left
    // part decides.
    if (op == coAND || op == coOR) {
      const Variant l = Eval(Op(node, 0));
      const bool left = !IsNullOrEmptyKey(l) && l.AsBoolean();
      if (op == coAND && !left) return Variant(false);
      if (op == coOR && left) return Variant(true);
      const Variant r = Eval(Op(node, 1));
      return Variant(!IsNullOrEmptyKey(r) && r.AsBoolean());
    }
    const Variant l = Eval(Op(node, 0));
    const Variant r = Eval(Op(node, 1));
    switch (op) {
      case coEQ: return Variant(l == r);
      case coNE: return Variant(!(l == r));
      case coGT: return Variant(l > r);
      case coLT: return Variant(l < r);
      case coGE: return Variant(l >= r);
      case coLE: return Variant(l <= r);
      case coADD: return l + r;
      case coSUB: return l - r;
      case coMUL: return l * r;
      case coDIV: return l / r;
      case coMOD:
      case coREM: return l % r;
      case coLIKE: return Variant(SQLLikeMatch(VarToStr(l), VarToStr(r)));
      // A list of one value arrives here without its array, so it is compared directly. For a real
      // array the first equal element ends the search, and an unassigned element marks the end of
      // the values.
      case coIN: {
        if (!VarIsArray(r)) return Variant(l == r);
        for (int64_t k = VarArrayLowBound(r, 1); k <= VarArrayHighBound(r, 1); ++k) {
          const Variant e = VarArrayGet(r, {static_cast<int32_t>(k)});
          if (VarIsEmpty(e)) break;
          if (l == e) return Variant(true);
        }
        return Variant(false);
      }
      case coASSIGN: return l;
      default: BadFilter();
    }
  }

  // Operand 0 is the case flag, operand 1 the length of a partial match, and operands 2 and 3 are
  // the nodes to compare. The values are compared as text, and operators other than equal, not
  // equal and LIKE are refused once both sides are non-null.
  Variant Compare(TCANOperator op, uint16_t node) {
    const bool caseInsensitive = Op(node, 0) != 0;
    const uint16_t partial = Op(node, 1);
    Variant l = Eval(Op(node, 2));
    Variant r = Eval(Op(node, 3));
    const bool ln = IsNullOrEmptyKey(l);
    const bool rn = IsNullOrEmptyKey(r);
    // Nulls are settled before any text is compared. With one side null only "not equal" holds;
    // with both null every operator except "not equal" holds, LIKE included.
    if (ln != rn) return Variant(op == coNE);
    if (ln) return Variant(op != coNE);
    String a = VarToStr(l);
    String b = VarToStr(r);
    if (caseInsensitive) {
      a = AnsiUpperCase(a);
      b = AnsiUpperCase(b);
    }
    // A partial length cuts both sides to the same number of characters: with 3, "Smithson" and
    // "Smi" both become "Smi" and match. LIKE is left out because its pattern has to be matched
    // whole.
    if (partial > 0 && op != coLIKE) {
      // The parser counts the pattern's characters, not its bytes.
      a = Utf8Copy(a, 1, partial);
      b = Utf8Copy(b, 1, partial);
    }
    switch (op) {
      case coEQ: return Variant(a == b);
      case coNE: return Variant(a != b);
      case coLIKE: return Variant(SQLLikeMatch(a, b));
      default: BadFilter();
    }
  }

  Variant Function(const String& rawName, uint16_t arg) {
    const String name = AnsiUpperCase(rawName);
    // The argument is evaluated only inside the branch that needs it, so GETDATE and an unknown
    // function name never touch it.
    auto date = [&] { return VarToDateTime(Eval(arg)); };
    uint16_t y, m, d, h, n, s, ms;
    if (name == "UPPER") return Variant(AnsiUpperCase(VarToStr(Eval(arg))));
    if (name == "LOWER") return Variant(AnsiLowerCase(VarToStr(Eval(arg))));
    if (name == "TRIM") return Variant(TrimControls(VarToStr(Eval(arg))));
    if (name == "TRIMLEFT") return Variant(TrimLeft(VarToStr(Eval(arg))));
    if (name == "TRIMRIGHT") return Variant(TrimRight(VarToStr(Eval(arg))));
    if (name == "YEAR" || name == "MONTH" || name == "DAY") {
      DecodeDate(date(), y, m, d);
      return Variant(static_cast<int32_t>(name == "YEAR" ? y : name == "MONTH" ? m : d));
    }
    if (name == "HOUR" || name == "MINUTE" || name == "SECOND") {
      DecodeTime(date(), h, n, s, ms);
      return Variant(static_cast<int32_t>(name == "HOUR" ? h : name == "MINUTE" ? n : s));
    }
    if (name == "DATE") {
      const Variant v = Eval(arg);
      // With a single argument the result is the whole day number as an integer, which drops the
      // time of day, so two moments of one day compare equal.
      if (!VarIsArray(v)) return Variant(static_cast<int32_t>(VarToDateTime(v)));
      // DATE(text, format): the text read by the given short date format.
      if (!FDateParser) BadFilter();
      const int32_t low = VarArrayLowBound(v, 1);
      // The format must be present as a second element. The sum is done in 64 bits so that it
      // can't overflow at the top of the index range.
      if (int64_t{VarArrayHighBound(v, 1)} < int64_t{low} + 1) BadFilter();
      const String text = VarToStr(VarArrayGet(v, {low}));
      return Variant::FromDateTime(FDateParser(text, VarToStr(VarArrayGet(v, {VarArrayIndexAt(v, 1, 1)}))));
    }
    if (name == "GETDATE") return Variant::FromDateTime(Now());
    if (name == "SUBSTRING") {
      const Variant v = Eval(arg);
      if (!VarIsArray(v)) BadFilter();
      const int32_t low = VarArrayLowBound(v, 1);
      const String text = VarToStr(VarArrayGet(v, {low}));
      const Variant second = VarArrayGet(v, {VarArrayIndexAt(v, 1, 1)});
      int32_t start;
      int32_t length;
      // Start and length come either as separate numbers or as one text such as "2,3". With
      // "abcdef" both 2, 3 and "2,3" give "bcd". A numeric start without a length takes the rest
      // of the text.
      if (VarIsType(second, {varSmallint, varInteger, varSingle, varDouble})) {
        start = second.AsInteger();
        length = int64_t{VarArrayHighBound(v, 1)} >= int64_t{low} + 2 ? VarArrayGet(v, {VarArrayIndexAt(v, 1, 2)}).AsInteger()
                                                                   : INT32_MAX;
      } else {
        const String range = VarToStr(second);
        const size_t comma = range.find(',');
        if (comma == String::npos) ExpressionExpected(range);
        start = StrToInt(Trim(range.substr(0, comma)));
        length = StrToInt(Trim(range.substr(comma + 1)));
      }
      // A start below 1 moves to the first character without shortening the length: start -1 with
      // length 3 still gives characters 1 to 3.
      if (start < 1) start = 1;
      // Start and length count characters, as whoever wrote the filter counted them.
      if (start > Utf8Length(text) || length <= 0) return Variant(String());
      return Variant(Utf8Copy(text, start, length));
    }
    ExpressionExpected(rawName);
  }

  // The field of a name, from the cache after its first look-up (FieldByName fails for an unknown name).
  TField* Field(const String& name) {
    // The key is in upper case, so different spellings of a name in the filter share one entry.
    // CreateFilterParser clears the map when it installs a new parser.
    const String key = AnsiUpperCase(name);
    auto it = FFields.find(key);
    if (it != FFields.end()) return it->second;
    TField* f = FDataSet->FieldByName(name);
    FFields.emplace(key, f);
    return f;
  }

  const std::vector<uint8_t>& FData;
  TDataSet* FDataSet;
  std::map<String, TField*>& FFields;
  TDateParser FDateParser;
};

}  // namespace

// --- comparing and the sort information --------------------------------------------------------------------

int32_t TFIBCustomDataSet::CompareFieldValues(TField* field, const Variant& s1, const Variant& s2) {
  // A handler replaces the whole comparison, null handling included. Without one, null ranks below
  // every value; since QuickSortRows multiplies the result by the direction, nulls come first in
  // an ascending sort and last in a descending one.
  if (OnCompareFieldValues) return OnCompareFieldValues(field, s1, s2);
  const bool n1 = IsNullOrEmptyKey(s1);
  const bool n2 = IsNullOrEmptyKey(s2);
  if (n1 && n2) return 0;
  if (n1) return -1;
  if (n2) return 1;
  return CompareVariants(s1, s2);
}

// FSortInfo is a two-dimensional array with a row per order field and three columns: field name,
// ascending flag, nulls-first flag. Anything that isn't an array means there is no known order,
// and the count of 0 makes the loops over it do nothing.
int32_t TFIBCustomDataSet::OrderFieldCount() const {
  if (!VarIsArray(FSortInfo)) return 0;
  return VarArrayHighBound(FSortInfo, 1) - VarArrayLowBound(FSortInfo, 1) + 1;
}

bool TFIBCustomDataSet::AllOrderFieldsPresent() const {
  if (!VarIsArray(FSortInfo)) return false;
  for (int32_t i = 0; i < OrderFieldCount(); ++i)
    if (!FindField(VarToStr(VarArrayGet(FSortInfo, {i, 0})))) return false;
  return true;
}

// Joins the names with semicolons, as in "A;B", the field list that KeepSortOrder hands to
// LocateExt. The order matches the values built by SortKeyValue.
String TFIBCustomDataSet::OrderFieldNames() const {
  String names;
  for (int32_t i = 0; i < OrderFieldCount(); ++i) {
    if (i > 0) names += ";";
    names += VarToStr(VarArrayGet(FSortInfo, {i, 0}));
  }
  return names;
}

// The name is matched exactly, including case. OrderPosition counts from 1 while the rows of
// FSortInfo count from 0. When the field isn't part of the order the result is false and info is
// left untouched.
bool TFIBCustomDataSet::GetSortInfoOfField(TField* field, TSortFieldInfo& info) const {
  for (int32_t i = 0; i < OrderFieldCount(); ++i) {
    if (VarToStr(VarArrayGet(FSortInfo, {i, 0})) != field->FieldName()) continue;
    info.SortField = field->FieldName();
    info.FieldIndex = field->Index();
    info.OrderPosition = i + 1;
    info.Ascending = VarArrayGet(FSortInfo, {i, 1}).AsBoolean();
    info.NullsFirst = VarArrayGet(FSortInfo, {i, 2}).AsBoolean();
    return true;
  }
  return false;
}

void TFIBCustomDataSet::GetSortFieldInfo(int32_t position, TSortFieldInfo& info) const {
  if (position < 1 || position > OrderFieldCount()) {
    info.SortField = "Unknown";
    info.OrderPosition = -1;
    info.FieldIndex = -1;
    info.Ascending = true;
    return;
  }
  info.SortField = VarToStr(VarArrayGet(FSortInfo, {position - 1, 0}));
  info.OrderPosition = position;
  TField* f = FindField(info.SortField);
  // The order can name a field the dataset doesn't have, for example the "NotPresented" entry made
  // by PrepareSortInfo; its index is then reported as -1.
  info.FieldIndex = f ? f->Index() : -1;
  info.Ascending = VarArrayGet(FSortInfo, {position - 1, 1}).AsBoolean();
  info.NullsFirst = VarArrayGet(FSortInfo, {position - 1, 2}).AsBoolean();
}

void TFIBCustomDataSet::PrepareSortInfo() {
  if (FOptions.Contains(poPersistentSorting) && VarIsArray(FSortInfo) && FLocalSortActive) return;
  // A reopen after a local sort without poPersistentSorting takes the order of the select again: the
  // rows arrive in the server's order.
  FSortInfo = OrderByToVariantArray(SelectSQL()->Text());
  FLocalSortActive = false;
  if (VarIsArray(FSortInfo)) {
    // An item without NULLS FIRST or LAST gets the server's placing: nulls first ascending, last
    // descending. Taken as "nulls last" they would send a sorted search the wrong way at a null row.
    TSQLParser* parser = New<TSQLParser>(SelectSQL()->Text());
    // The items of the ORDER BY text are matched by position to the rows of FSortInfo. For "A, B
    // DESC" neither item mentions NULLS, so each takes its ascending flag as its nulls-first flag:
    // true for A, false for B.
    const String list = parser->GetOrderClause();
    parser->Free();
    const TCharSet comma(",");
    for (int32_t i = 0; i < OrderFieldCount(); ++i)
      if (PosText("NULLS", ExtractWordByIndex(i + 1, list, comma)) == 0)
        VarArrayPut(FSortInfo, VarArrayGet(FSortInfo, {i, 1}), {i, 2});
  }
  // Rewrites each item to the name of a dataset field, because the rest of the sort code looks
  // fields up by that name.
  for (int32_t i = 0; i < OrderFieldCount(); ++i) {
    const String name = VarToStr(VarArrayGet(FSortInfo, {i, 0}));
    TField* field = nullptr;
    bool number = !name.empty();
    for (char c : name) number = number && c >= '0' && c <= '9';
    // A name made only of digits is a column position, as in ORDER BY 2. If no field has that
    // number a placeholder name is stored, which keeps the later items at their positions.
    if (number) {
      field = FieldByNumber(StrToIntDef(name, 0));
      VarArrayPut(FSortInfo, Variant(field ? field->FieldName() : String("NotPresented")), {i, 0});
      continue;
    }
    // By the select's column: its alias or, after a table prefix, its column name.
    const size_t dot = name.find('.');
    const String column = dot == String::npos ? name : name.substr(dot + 1);
    for (int32_t c = 0; c < FSelect->GetFieldCount() && !field; ++c) {
      TFIBXSQLVAR* v = FSelect->Fields(c);
      if (IdentifiersEqual(v->Name(), column) || IdentifiersEqual(v->GetSQLName(), column))
        field = FieldByNumber(c + 1);
    }
    if (!field) {
      // One item that can't be tied to a field discards the whole order. Keeping the remaining
      // items would claim an order the rows don't have.
      FSortInfo = Variant::Null();
      break;
    }
    VarArrayPut(FSortInfo, Variant(field->FieldName()), {i, 0});
  }
}

// Settles the order and the filter for an open. A local sort outlives a changed select only with
// poPersistentSorting and when all its fields still exist. The comparison needs the previous
// select text, so FSortSelectText is updated after it.
void TFIBCustomDataSet::OpenLocalOrderAndFilter() {
  const String select = SelectSQL()->Text();
  if (FLocalSortActive && select != FSortSelectText &&
      (!FOptions.Contains(poPersistentSorting) || !AllOrderFieldsPresent())) {
    FSortInfo = Variant::Null();
    FLocalSortActive = false;
  }
  FSortSelectText = select;
  if (FPrepareOptions.Contains(psGetOrderInfo)) PrepareSortInfo();
  else if (!(FOptions.Contains(poPersistentSorting) && FLocalSortActive)) FSortInfo = Variant::Null();
  // The parser is always rebuilt, since the fields may differ from those of the previous open.
  FreeAndNil(FFilterParser);
  FFilterParserText.clear();
  if (!TrimControls(Filter()).empty()) CreateFilterParser(Filter(), FilterOptions());
}

void TFIBCustomDataSet::RestoreLocalSortAfterOpen() {
  if (!FOptions.Contains(poPersistentSorting) || !FLocalSortActive || !VarIsArray(FSortInfo)) return;
  // Fields and directions are copied out first because DoSort builds FSortInfo anew. DoSort also
  // returns to the row that was current, so First is needed afterwards to start at the top of the
  // sorted rows.
  std::vector<TSortFieldRef> fields;
  std::vector<bool> ordering;
  for (int32_t i = 0; i < OrderFieldCount(); ++i) {
    fields.emplace_back(FieldByName(VarToStr(VarArrayGet(FSortInfo, {i, 0})))->Index());
    ordering.push_back(VarArrayGet(FSortInfo, {i, 1}).AsBoolean());
  }
  DoSort(fields, ordering);
  First();
}

// --- sorting in memory --------------------------------------------------------------------------------------

void TFIBCustomDataSet::DoSort(const std::vector<TSortFieldRef>& fields, const std::vector<bool>& ordering) {
  // The sort compares and moves cached rows, so a pending edit has to be posted into the cache
  // before it.
  if (State() == dsEdit || State() == dsInsert) Post();
  try {
    SortCachedRows(fields, ordering);
  } catch (...) {
    // A sort that fails midway may already have swapped rows, so the dataset is resynchronised on
    // this path too before the error goes on.
    ResyncAfterReorder();
    throw;
  }
  ResyncAfterReorder();
}

void TFIBCustomDataSet::SortCachedRows(const std::vector<TSortFieldRef>& refs, const std::vector<bool>& ordering) {
  if (!Active()) RaiseClientError(29, {"do local sorting", FullComponentName(this)});
  int16_t cursor = 0;
  ShowSQLScreenCursor(cursor);
  // The bookmark is taken before anything moves, so that restore can find the same row at its new
  // position.
  const TBookmark bookmark = IsEmpty() ? TBookmark() : GetBookmark();
  DisableControls();
  auto restore = [&] {
    if (!bookmark.empty() && BookmarkValid(bookmark)) GotoBookmark(bookmark);
    RestoreScreenCursor(cursor);
    EnableControls();
  };
  std::vector<TField*> fields;
  std::vector<int32_t> directions;
  try {
    // Fetches all remaining rows, because a sort over part of them would put later arrivals out of
    // order.
    while (FetchRecord()) {
    }
    FFilteredRecords.clear();
    Variant info = VarArrayCreate({0, static_cast<int32_t>(refs.size()) - 1, 0, 2}, varVariant);
    for (size_t i = 0; i < refs.size(); ++i) {
      const TSortFieldRef& ref = refs[i];
      TField* f = nullptr;
      switch (ref.Kind) {
        case TSortFieldRef::kIndex: f = Fields()->Fields(ref.Index); break;
        case TSortFieldRef::kName: f = FindField(ref.Name); break;
        // A field object of another dataset is treated as missing, which leads to the exception
        // below.
        case TSortFieldRef::kField: f = ref.Field && ref.Field->DataSet() == this ? ref.Field : nullptr; break;
        case TSortFieldRef::kVariant:
          // Booleans count as ordinal too and are excluded, so that true or false isn't taken as a
          // field index.
          if (VarIsOrdinal(ref.Value) && ref.Value.VType() != varBoolean) f = Fields()->Fields(ref.Value.AsInteger());
          else if (VarIsStr(ref.Value)) f = FindField(ref.Value.AsString());
          break;
      }
      if (!f) throw Exception("Can't sort. Invalid parameter: Fields[" + IntToStr(static_cast<int32_t>(i)) + "]");
      // Directions may be fewer than the fields; the missing ones are ascending.
      const bool ascending = i < ordering.size() ? ordering[i] : true;
      VarArrayPut(info, Variant(f->FieldName()), {static_cast<int32_t>(i), 0});
      VarArrayPut(info, Variant(ascending), {static_cast<int32_t>(i), 1});
      VarArrayPut(info, Variant(false), {static_cast<int32_t>(i), 2});
      fields.push_back(f);
      directions.push_back(ascending ? 1 : -1);
    }
    FSortInfo = info;
    FLocalSortActive = true;
  } catch (...) {
    FSortInfo = Variant::Null();
    RestoreScreenCursor(cursor);
    EnableControls();
    throw;
  }
  try {
    if (FFetchedCount >= 2 && !fields.empty()) QuickSortRows(fields, directions, 0, FFetchedCount - 1);
  } catch (...) {
    // The rows may be partly sorted here, so the order information is dropped instead of
    // describing an order that wasn't reached.
    FSortInfo = Variant::Null();
    restore();
    throw;
  }
  restore();
}

// Sorts the cached positions l to r, counted from 0 and both included, by partitioning around the
// keys of the middle row. Only positions in the cache are swapped. Rows with equal keys aren't
// guaranteed to keep their order.
void TFIBCustomDataSet::QuickSortRows(const std::vector<TField*>& fields, const std::vector<int32_t>& directions,
                                      int32_t l, int32_t r) {
  const size_t n = fields.size();
  auto keysAt = [&](int32_t position, std::vector<Variant>& keys) {
    keys.resize(n);
    for (size_t k = 0; k < n; ++k) GetCachedFieldValue(fields[k], position + 1, keys[k]);
  };
  // An unreadable or incomparable value counts as equal.
  auto compare = [&](int32_t position, std::vector<Variant>& keys, const std::vector<Variant>& pivot) {
    try {
      keysAt(position, keys);
      for (size_t k = 0; k < n; ++k)
        if (const int32_t c = CompareFieldValues(fields[k], keys[k], pivot[k])) return c * directions[k];
    } catch (const Exception&) {
    }
    return 0;
  };
  // Used only to skip pointless swaps. Keys that can't be compared count as different here, so the
  // swap is made.
  auto equal = [&](const std::vector<Variant>& a, const std::vector<Variant>& b) {
    for (size_t k = 0; k < n; ++k) {
      try {
        if (!VariantsEqual(a[k], b[k])) return false;
      } catch (const Exception&) {
        return false;
      }
    }
    return true;
  };
  std::vector<Variant> pivot, vi, vj;
  // The smaller side by a call and the larger by the loop: the calls nest less than log2 of the rows deep.
  while (l < r) {
    int32_t i = l;
    int32_t j = r;
    try {
      // The keys are copied, so the pivot stays the same when its row is swapped away. The sum is
      // unsigned because two large positions could overflow a signed 32-bit one.
      keysAt(static_cast<int32_t>((static_cast<uint32_t>(l) + static_cast<uint32_t>(r)) >> 1), pivot);
    } catch (const Exception&) {
      pivot.assign(n, Variant::Null());
    }
    do {
      while (i < FFetchedCount && compare(i, vi, pivot) < 0) ++i;
      while (j >= 0 && compare(j, vj, pivot) > 0) --j;
      if (i <= j) {
        // At this point vi and vj hold the keys read by the last comparisons, those of rows i and
        // j, so nothing has to be read again.
        if (i != j && !equal(vi, vj)) FCache->SwapPositions(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    // For rows 0 to 9 with j = 2 and i = 4, the left part spans 2 and the right part 5: the call
    // takes 0 to 2 and the loop goes on with 4 to 9.
    if (j - l < r - i) {
      if (l < j) QuickSortRows(fields, directions, l, j);
      l = i;
    } else {
      if (i < r) QuickSortRows(fields, directions, i, r);
      r = j;
    }
  }
}

void TFIBCustomDataSet::MoveRecord(int32_t fromRecNo, int32_t toRecNo) {
  if (toRecNo <= 0) toRecNo = 1;
  // Record numbers count from 1 and cache positions from 0. A target beyond the fetched rows first
  // fetches the rest and is then limited to the last row, so a large number moves the record to
  // the end.
  if (toRecNo > FFetchedCount) {
    while (FetchRecord()) {
    }
    toRecNo = std::min(toRecNo, FFetchedCount);
  }
  FCache->MovePosition(fromRecNo - 1, toRecNo - 1);
  Resync({});
}

// --- a posted row in sort order -----------------------------------------------------------------------------

Variant TFIBCustomDataSet::SortKeyValue() {
  const int32_t n = OrderFieldCount();
  bool calcDone = false;
  std::vector<Variant> values;
  for (int32_t i = 0; i < n; ++i) {
    TField* f = FieldByName(VarToStr(VarArrayGet(FSortInfo, {i, 0})));
    if (IsCalculatedKind(f) && !calcDone) {
      GetCalcFields(ActiveBuffer());
      calcDone = true;
    }
    values.push_back(f->Value());
  }
  // A single key is passed bare and several as an array. There must be at least one order field,
  // which KeepSortOrder checks through HasOrderInfo before calling.
  return n == 1 ? values[0] : VarArrayOf(values);
}

Variant TFIBCustomDataSet::RecordValuesArray() {
  std::vector<Variant> values;
  for (TField* f : *Fields()) values.push_back(f->Value());
  return VarArrayOf(values);
}

// Compares current with old field values, so it has to run while the edit or insert is still in
// progress. Calculated fields are computed at most once, when the first one in the order is met.
bool TFIBCustomDataSet::SortKeyChanged() {
  if (!HasOrderInfo() || !(FOptions.Contains(poKeepSorting) || LimitedCache())) return false;
  bool calcDone = false;
  for (int32_t i = 0; i < OrderFieldCount(); ++i) {
    TField* f = FindField(VarToStr(VarArrayGet(FSortInfo, {i, 0})));
    if (!f) continue;
    if (IsCalculatedKind(f) && !calcDone) {
      GetCalcFields(ActiveBuffer());
      calcDone = true;
    }
    // An inserted row has no earlier place in the order, so it always needs one.
    if (State() == dsInsert) return true;
    if (!VariantsEqual(f->Value(), f->OldValue())) return true;
  }
  return false;
}

void TFIBCustomDataSet::DoAfterPost() {
  if (FSortKeyChangedOnPost) {
    // The flag is cleared first, so an exception from KeepSortOrder doesn't cause the move to be
    // tried again after a later post.
    FSortKeyChangedOnPost = false;
    KeepSortOrder();
  }
  TDataSet::DoAfterPost();
  // A stored refresh error is raised only after the row has been placed and the inherited step has
  // run. The exchange empties the member, so the error is raised once.
  if (FPostRefreshError) std::rethrow_exception(std::exchange(FPostRefreshError, nullptr));
}

void TFIBCustomDataSet::KeepSortOrder() {
  if (IsEmpty() || !HasOrderInfo()) return;
  // Without poKeepSorting the row stays where it is. The rows may no longer follow the order, so
  // the order information is given up.
  if (!FOptions.Contains(poKeepSorting)) {
    FSortInfo = Variant::Null();
    return;
  }
  // Positions in the cache's row order, not visible record numbers: hidden and filtered rows keep
  // their places in the order too. The filter is set aside without resynchronising while the place
  // is searched.
  const bool wasFiltered = Filtered();
  // Brings FCurrentIndex to the active record, since the starting position is read from it in the
  // next step.
  UpdateCursorPos();
  const int32_t from = FCurrentIndex;
  DisableControls();
  FRepositionRecNo = from + 1;
  // The inherited setter is called directly because this class's own one clears the filtered
  // records and resynchronises, which would disturb the position during the search. The finish
  // step restores the filter the same way, on success and on failure.
  TDataSet::SetFiltered(false);
  auto finish = [&] {
    FRepositionRecNo = -1;
    TDataSet::SetFiltered(wasFiltered);
    EnableControls();
  };
  try {
    const Variant key = SortKeyValue();
    const Variant before = RecordValuesArray();
    FNearestIndex = -1;
    const bool found = LocateExt(OrderFieldNames(), key, {LocateInSortOrder, LocateNearest});
    bool same = false;
    if (found) {
      try {
        // If the search lands on a row with the same field values as the posted one, the row is
        // taken to be in place already and isn't moved.
        same = VarArraysEqual(before, RecordValuesArray(), FieldCount() - 1);
      } catch (const Exception&) {
      }
    }
    int32_t place = found ? FCurrentIndex : FNearestIndex;
    if (same || place < 0) place = from;
    // Taking the row out shifts the rows behind it down by one. From 2 with place 5 the target is
    // 4; from 5 with place 2 it stays 2. When place equals from, nothing moves.
    const int32_t to = from < place ? place - 1 : place;
    if (to != from) FCache->MovePosition(from, to);
    FCurrentIndex = to;
    Resync({});
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// --- resynchronising after a change of order or visibility --------------------------------------------------

void TFIBCustomDataSet::ResyncAfterReorder() {
  // The setters call this at any time, so a closed dataset or one being destroyed is passed over
  // quietly.
  if (ComponentState().Contains(csDestroying) || !Active()) return;
  CheckBrowseMode();
  ResyncViaBookmark();
}

void TFIBCustomDataSet::ResyncViaBookmark() {
  const TBookmark bookmark = IsEmpty() ? TBookmark() : GetBookmark();
  // End of file is noted beforehand because going to a bookmark clears it. Next, called on the
  // last row, brings it back, so a loop that tests Eof still ends.
  const bool eof = Eof();
  DisableControls();
  try {
    if (!bookmark.empty() && BookmarkValid(bookmark)) {
      GotoBookmark(bookmark);
      if (eof) Next();
    } else {
      First();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

// --- the local filter ---------------------------------------------------------------------------------------

void TFIBCustomDataSet::CreateFilterParser(const String& text, TFilterOptions options) {
  const String trimmed = TrimControls(text);
  if (trimmed.empty()) {
    FreeAndNil(FFilterParser);
    FFilterParserText = text;
    return;
  }
  // The framework's parser accepts calculated fields only as internal ones. The kind setter refuses an
  // open dataset, so the switch is made (both ways) under a momentarily inactive state.
  std::vector<TField*> calculated;
  auto switchKinds = [&](TFieldKind kind) {
    const TDataSetState saved = SetTempState(dsInactive);
    for (TField* f : calculated) f->SetFieldKind(kind);
    RestoreState(saved);
  };
  // Only fields that are plain calculated ones are collected. Those already internal stay out of
  // the list, otherwise the way back would turn them into calculated fields.
  for (TField* f : *Fields())
    if (f->FieldKind() == fkCalculated) calculated.push_back(f);
  switchKinds(fkInternalCalc);
  auto restore = [&] { switchKinds(fkCalculated); };
  TExprParser* parser = nullptr;
  try {
    parser = New<TExprParser>(this, trimmed, options, TParserOptions{poExtSyntax});
  } catch (const EDatabaseError& e) {
    restore();
    DatabaseError("Can't parse Filter for: \r\n" + e.Message());
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // The old parser is freed only once the new one exists, so a filter that can't be parsed leaves
  // the previous parser and its text in force.
  FreeAndNil(FFilterParser);
  FFilterFields.clear();
  FFilterParser = parser;
  // The text is stored untrimmed because SetFilterData and SetFiltered compare it with the filter
  // property to see whether the parser is current.
  FFilterParserText = text;
}

// Parsing comes before the text and options are stored, so on an active dataset a malformed filter
// raises its error with the old properties intact. On a closed dataset the parser is just dropped,
// and OpenLocalOrderAndFilter builds it at the next open.
void TFIBCustomDataSet::SetFilterData(const String& text, TFilterOptions options) {
  if (Active()) {
    CheckBrowseMode();
    if (!(FFilterParser && FFilterParserText == text && options == FilterOptions()))
      CreateFilterParser(text, options);
  } else {
    FreeAndNil(FFilterParser);
  }
  TDataSet::SetFilterText(text);
  TDataSet::SetFilterOptions(options);
  if (Active() && Filtered()) {
    FFilteredRecords.clear();
    First();
  }
}

void TFIBCustomDataSet::SetFilterText(const String& value) { SetFilterData(value, FilterOptions()); }

void TFIBCustomDataSet::SetFilterOptions(TFilterOptions value) { SetFilterData(Filter(), value); }

void TFIBCustomDataSet::SetFiltered(bool value) {
  FFilteredRecords.clear();
  // The parser may lag behind the filter text, so it is brought up to date before filtering is
  // switched and the rows are evaluated with it.
  if (Active() && FFilterParserText != Filter()) SetFilterData(Filter(), FilterOptions());
  TDataSet::SetFiltered(value);
  ResyncAfterReorder();
}

void TFIBCustomDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
  TDataSet::SetOnFilterRecord(value);
  if (Filtered()) ResyncAfterReorder();
}

bool TFIBCustomDataSet::RecordIsVisible(TRecordBuffer buffer) {
  auto* b = reinterpret_cast<uint8_t*>(buffer);
  // The row status is tested first, so hidden rows cost no filter evaluation.
  if (!IsStatusVisible(b[CacheRowOffset])) return false;
  if (!FilterActive()) return true;
  // The row is evaluated in a copy, because computing its calculated fields writes into the
  // buffer. If the caller already passes the filter buffer the copy is skipped: a vector can't be
  // assigned from its own range.
  if (b != FFilterBuffer.data()) {
    FFilterBuffer.assign(b, b + FLayout.RecordBufferSize);
    b = FFilterBuffer.data();
  }
  return BufferPassesFilter(b);
}

// Expects b to be the filter buffer, as both callers arrange. Calculated fields come first since
// the filter may refer to them; then the parsed filter, the event and the hook follow, each asked
// only while the row is still accepted. The saved state is restored on an exception too.
bool TFIBCustomDataSet::BufferPassesFilter(uint8_t* b) {
  const TDataSetState saved = SetTempState(dsFilter);
  bool accept = true;
  try {
    GetCalcFields(reinterpret_cast<TRecordBuffer>(b));
    if (FFilterParser)
      accept = TFilterEvaluator(FFilterParser->FilterData(), this, FFilterFields, &StrToDateTimeFmt).Matches();
    if (accept && OnFilterRecord().Assigned()) OnFilterRecord()(this, accept);
    if (accept) FilterRecordHook(accept);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return accept;
}

bool TFIBCustomDataSet::EvaluateRowFilter(int32_t position0) const {
  auto* self = const_cast<TFIBCustomDataSet*>(this);
  const auto size = static_cast<size_t>(FLayout.RecordBufferSize);
  if (self->FFilterBuffer.size() != size) self->FFilterBuffer.assign(size, 0);
  uint8_t* b = self->FFilterBuffer.data();
  // Clears what the previous row left behind, such as calculated values, before the cached row is
  // read in.
  std::memset(b, 0, size);
  FCache->ReadRow(position0 + 1, b + CacheRowOffset, false);
  // position0 counts from 0 while the cache counts its rows from 1, hence the + 1 in the read and
  // the - 1 here. The record number stored in the buffer is the physical row, not the position in
  // the sort order.
  const int32_t physical = FCache->PhysicalOfPosition(position0) - 1;
  std::memcpy(b + RecordNumberOffset, &physical, sizeof physical);
  b[BookmarkFlagOffset] = bfCurrent;
  return self->BufferPassesFilter(b);
}

// Counts fetched rows only and tests every one of them on each call, so the cost grows with the
// cache.
int32_t TFIBCustomDataSet::FilteredRecordCount() const {
  int32_t count = 0;
  for (int32_t p = 0; p < FFetchedCount; ++p)
    if (RowIsVisible(p)) ++count;
  return count;
}

// Rebuilds the list of visible positions, counted from 1, on each call. An empty list can also
// mean that no filter is active. The result refers to a member that sorting and filter changes
// clear, so it shouldn't be held across them.
const std::vector<int32_t>& TFIBCustomDataSet::FilteredRecords() {
  FFilteredRecords.clear();
  if (!FilterActive() || !FCache) return FFilteredRecords;
  for (int32_t p = 0; p < FFetchedCount; ++p)
    if (RowIsVisible(p)) FFilteredRecords.push_back(p + 1);
  return FFilteredRecords;
}
