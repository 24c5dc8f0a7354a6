/*
 * Runs one SQL statement on an InterBase or Firebird server through the client library's isc_dsql
 * calls. A text change passes SQLChanging, which drops the old handle, then SQLChanged, which
 * scans parameter and macro names into FUserSQLParams, where callers set values. Prepare derives
 * FProcessedSQL and FSQLParams from these and has Describe fit both blocks to the server's types.
 * ExecQuery sends one of the two blocks, chosen by FMacrosSubstituted, and FetchNext fills
 * FSQLRecord. CloseCursor ends a result set but keeps the statement, while FreeHandle drops both.
 * A failure must be raised, or its status vector saved, before the next client call overwrites it.
 */
#include "dbaccess/ZAZQuery.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

#include "dbaccess/FIBConditions.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/FIBSQLMonitor.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/SqlTxtRtns.h"
#include "dbaccess/StrUtil.h"
#include "rtl/Clock.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace {

// A dot, a dollar sign and a percent sign continue a name, so ":A.B" is the one name A.B. A zero
// byte does not, which is why ScanParams can use '\0' for the end of the text.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '#' || c == '%' || c == '.';
}

// Serves two purposes: it confirms that BEGIN is a whole word in ScanParams, and it is what
// BuildExecText skips when it walks back from a parameter to the operator in front of it. That
// second use is why the opening bracket belongs here and the closing one does not.
bool IsDelimiter(char c) {
  return c == 0 || c == 9 || c == 10 || c == 13 || c == ' ' || c == '(' || c == '-' || c == '/' || c == ';';
}

// The lines joined with CR LF after every line.
String LinesText(TStrings* lines) {
  String text;
  const int32_t n = lines->Count();
  for (int32_t i = 0; i < n; ++i) {
    text += lines->Strings(i);
    text += "\r\n";
  }
  return text;
}

// Turns it's into 'it''s', and an empty value into a pair of quotes, so the result is a complete
// literal in either case.
String QuotedMacroValue(const String& value) {
  // Embedded quotes are doubled so that the value stays one SQL string.
  String out = "'";
  for (char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

// The component or one of its owners is being read from a stream.
bool LoadingWithOwners(const TComponent* c) {
  for (; c; c = c->Owner())
    if (c->ComponentState().Contains(csLoading)) return true;
  return false;
}

int64_t VaxInteger(IIBClientLibrary* lib, const char* p, int16_t length) {
  return lib->isc_vax_integer(p, length);
}

}  // namespace

TFIBQuery::TFIBQuery(TComponent* AOwner) : TComponent(AOwner) {}

// FBase comes first because SetDatabase and SetTransaction below work through it. The parameter
// blocks, the conditions and the parser must exist before the first text change, since the two
// handlers put on FSQL use them.
void TFIBQuery::AfterConstruction() {
  TComponent::AfterConstruction();
  FBase = New<TFIBBase>(this);
  // These callbacks let the query close its cursor or free its handle while the connection or
  // transaction can still be used for it.
  FBase->SetOnDatabaseDisconnecting(TNotifyEvent(this, &TFIBQuery::DoBeforeDisconnect));
  FBase->SetOnTransactionEnding(TNotifyEvent(this, &TFIBQuery::DoBeforeTransactionEnd));
  FSQL = New<TStringList>();
  FSQL->SetOnChanging(TNotifyEvent(this, &TFIBQuery::SQLChanging));
  FSQL->SetOnChange(TNotifyEvent(this, &TFIBQuery::SQLChanged));
  FSQLParams = New<TFIBXSQLDA>(this, true);
  FSQLRecord = New<TFIBXSQLDA>(this, false);
  FUserSQLParams = New<TFIBXSQLDA>(this, true);
  FServerOnlyParams = New<TStringList>();
  FServerOnlyParams->SetSorted(true);
  FConditions = New<TConditions>(this);
  FParser = New<TSQLParser>();
  // An owner that is itself a database or a transaction becomes this query's connection. Both
  // casts give null for other owners and for no owner, and then nothing is set.
  if (auto* db = dynamic_cast<TFIBDatabase*>(Owner())) SetDatabase(db);
  if (auto* tr = dynamic_cast<TFIBTransaction*>(Owner())) SetTransaction(tr);
  // A statement newly placed in a designer starts from the library's design-time defaults; one read from a
  // stream gets what was stored, and one made by code keeps the published defaults.
  if (ComponentState().Contains(csDesigning) && !LoadingWithOwners(this)) {
    SetParamCheck(DefaultParamCheck);
    FGoToFirstRecordOnExecute = DefaultGoToFirstRecordOnExecute;
    FOptions = DefaultQueryOptions;
  }
}

// The server side is released here and not in the destructor, because closing and freeing still
// need FBase and its database to find the client library.
void TFIBQuery::BeforeDestruction() {
  try {
    if (FOpen) CloseCursor();
    if (FHandle) FreeHandle();
  } catch (const Exception&) {
    // A statement that goes away cannot report a server that no longer answers.
  }
  TComponent::BeforeDestruction();
}

// FreeAndNil leaves null pointers behind, and the null tests in Database, Transaction,
// SQLChanging, FreeHandle and GetFieldCount accept that half-dismantled state. Keep those tests if
// the order here changes.
TFIBQuery::~TFIBQuery() {
  FreeAndNil(FBase);
  FreeAndNil(FConditions);
  FreeAndNil(FSQL);
  FreeAndNil(FSQLParams);
  FreeAndNil(FSQLRecord);
  FreeAndNil(FUserSQLParams);
  FreeAndNil(FServerOnlyParams);
  FreeAndNil(FParser);
}

// Writes *obj on both paths, so a caller that gets RTL_E_NOINTERFACE holds null and not an old
// pointer.
int32_t TFIBQuery::QueryInterface(const TGUID& iid, void** obj) {
  if (void* p = InterfaceByIID(iid)) {
    *obj = p;
    return RTL_S_OK;
  }
  *obj = nullptr;
  return RTL_E_NOINTERFACE;
}

void TFIBQuery::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
}

// --- connection facts ---------------------------------------------------------------------------------------

TFIBDatabase* TFIBQuery::Database() const { return FBase ? FBase->Database() : nullptr; }
// Answers null once the destructor has freed FBase, as Database does.
TFIBTransaction* TFIBQuery::Transaction() const { return FBase ? FBase->Transaction() : nullptr; }

// A statement handle belongs to the connection it was allocated on, so it is freed through the old
// database's library before the new one is set. Setting the same database again returns early and
// keeps the prepared statement.
void TFIBQuery::SetDatabase(TFIBDatabase* value) {
  if (value == Database()) return;
  if (FPrepared || FHandle) FreeHandle();
  FBase->SetDatabase(value);
}

// The handle is kept here: a statement is tied to its connection, and the transaction handle is
// passed anew to each prepare and execute call.
void TFIBQuery::SetTransaction(TFIBTransaction* value) { FBase->SetTransaction(value); }

IIBClientLibrary* TFIBQuery::ClientLibrary() const {
  TFIBDatabase* db = Database();
  return db ? db->ClientLibrary() : nullptr;
}

// Without a database the answer is 3, so code that depends on the dialect works before a
// connection is assigned.
int32_t TFIBQuery::SQLDialect() const {
  TFIBDatabase* db = Database();
  return db ? db->SQLDialect() : 3;
}

// This and the next two answer false while no database is set.
bool TFIBQuery::UnicodeCharset() const {
  TFIBDatabase* db = Database();
  return db && db->IsUnicodeCharSet();
}

bool TFIBQuery::UnicodeOrNoneCharset() const {
  TFIBDatabase* db = Database();
  return db && db->IsUnicodeOrNoneCharSet();
}

bool TFIBQuery::UpperOldNames() const {
  TFIBDatabase* db = Database();
  return db && db->UpperOldNames();
}

// The transaction, if there is one, sees the status first and its Call decides the returned value,
// but the raise is decided on the original status. Callers pass raise as false when a positive
// code may be harmless, as FetchNext does with 100 for the end of the rows.
ISC_STATUS TFIBQuery::CheckStatus(ISC_STATUS status, bool raise) {
  TFIBTransaction* tr = Transaction();
  ISC_STATUS result = tr ? tr->Call(status, false) : status;
  if (raise && status > 0) RaiseServer();
  return result;
}

// The status vector must still describe the failure at this point. Callers that make a cleanup
// call first save the vector and copy it back.
void TFIBQuery::RaiseServer() { RaiseServerError(ClientLibrary(), this); }

// --- SQL text --------------------------------------------------------------------------------------------------

TStrings* TFIBQuery::SQL() const { return FSQL; }

// The list is copied into FSQL, whose handlers then run as for any other edit. Assigning the
// query's own list to itself is skipped.
void TFIBQuery::SetSQL(TStrings* value) {
  if (value != FSQL) FSQL->Assign(value);
}

void TFIBQuery::SetConditions(TConditions* value) {
  if (value != FConditions) FConditions->Assign(value);
}

// Runs before the text changes. At run time an open cursor makes it raise, which stops the change,
// while in a designer the cursor is just closed.
void TFIBQuery::SQLChanging(TObject*) {
  if (FOpen) {
    if (ComponentState().Contains(csDesigning)) CloseCursor();
    else RaiseClientError(28, {"change sql text", FullComponentName(this)});
  }
  if (FConditions && FConditions->State() == 0) {
    FConditions->RestorePrimarySQL();
    FConditions->ForgetPrimarySQL();
  }
  // The event comes before FreeHandle, so a handler that raises leaves the prepared statement as
  // it was.
  if (OnSQLChanging.Assigned()) OnSQLChanging(this);
  // The handle was prepared from the text that is about to go, and clearing FPrepared makes the
  // next Prepare build a new one.
  FreeHandle();
  FValuesChanged = false;
}

// Brings the parser, the parameter blocks and FProcessedSQL in line with the new text. It is also
// called directly, with null, to force a fresh scan.
void TFIBQuery::SQLChanged(TObject*) {
  const String text = LinesText(FSQL);
  FParser->SetSQL(text);
  // Inside BeginChangeSQL and EndChangeSQL only the parser follows each edit, so clause methods
  // see the current text, while the scan waits for the outermost EndChangeSQL.
  if (FChangeCount >= 1) return;
  ++FSQLVersion;
  // The value "-1" marks the main table as not yet worked out; GetMainTable tests for it.
  FMainTable = "-1";
  FScanParams = FParamCheck && FParser->IsDataStatement();
  if (FScanParams && FSQL->Count() > 0 && HasParamMarkers(text)) {
    ScanParams(text, true);
    // A marker does not guarantee a parameter: a colon after BEGIN in an EXECUTE BLOCK passes
    // HasParamMarkers but yields no entry. The text then goes out as it is. With entries present,
    // FProcessedSQL is left to BuildExecText.
    if (FUserSQLParams->Count() == 0) FProcessedSQL = text;
    FParsed = true;
    return;
  }
  // Nothing to scan: both blocks are emptied so that values of an earlier text cannot be sent
  // along with this one.
  FUserSQLParams->SetCount(0);
  FSQLParams->SetCount(0);
  FProcessedSQL = text;
  FreeHandle();
  FParsed = true;
}

// Calls nest. Each one needs its EndChangeSQL, since the count must be back at zero before the
// parameters are scanned.
void TFIBQuery::BeginChangeSQL() { ++FChangeCount; }

void TFIBQuery::EndChangeSQL() {
  // The count stops at zero, so an EndChangeSQL without a matching begin just scans the text once
  // more.
  if (FChangeCount > 0) --FChangeCount;
  if (FChangeCount == 0) SQLChanged(nullptr);
}

// With checking off, colons and macro characters go to the server as written, so the blocks are
// emptied and the handle made from the rewritten text is freed. With checking on, SQLChanged
// decides again whether the statement is one to scan.
void TFIBQuery::SetParamCheck(bool value) {
  FParamCheck = value;
  FScanParams = value;
  if (!value) {
    FUserSQLParams->SetCount(0);
    FSQLParams->SetCount(0);
    FProcessedSQL = LinesText(FSQL);
    FreeHandle();
  } else {
    SQLChanged(nullptr);
  }
}

String TFIBQuery::GetWhereClause(int32_t n) {
  int32_t pos = 0, endPos = 0;
  String text;
  FParser->WhereClause(n, pos, text, endPos);
  return text;
}

String TFIBQuery::GetMainWhereClause() {
  int32_t pos = 0, endPos = 0;
  String text;
  FParser->MainWhereClause(pos, endPos, text);
  return text;
}

// The parser returns the whole statement with the new clause, and storing it in FSQL fires both
// change handlers, so the handle is dropped and the parameters are scanned again. SetPlanClause
// works the same way.
void TFIBQuery::ReplaceMainWhereClause(const String& clause) { FSQL->SetText(FParser->SetMainWhereClause(clause)); }

String TFIBQuery::GetOrderClause() { return FParser->GetOrderClause(); }

// The edit is made between CancelApply and Apply, so applied conditions are put afresh on a text
// that already has the new order. The parser's text is read after CancelApply for the same reason.
void TFIBQuery::SetOrderClause(const String& order) {
  const bool applied = FConditions->Applied();
  if (applied) FConditions->CancelApply();
  FSQL->SetText(FParser->SetOrderClause(order));
  if (applied) FConditions->Apply();
}

void TFIBQuery::SetPlanClause(const String& plan) { FSQL->SetText(FParser->SetPlanClause(plan)); }

// Worked out on first use and kept until the text changes. SQLChanged writes the "-1" mark itself,
// so it has to run before the result is stored, not after.
String TFIBQuery::GetMainTable() {
  if (FMainTable == "-1") {
    SQLChanged(nullptr);
    FMainTable = MainTableFromSQL(FParser->SQL(), false);
  }
  return FMainTable;
}

// --- parameters -----------------------------------------------------------------------------------------------

TFIBXSQLDA* TFIBQuery::GetParams() {
  // A text not yet scanned is scanned on first access, so the block matches the SQL before a
  // caller stores values in it.
  if (!FParsed) SQLChanged(nullptr);
  return FUserSQLParams;
}

TFIBXSQLVAR* TFIBQuery::FindParam(const String& name) { return GetParams()->FindByName(name); }

// Raises when the name is unknown; FindParam gives null instead.
TFIBXSQLVAR* TFIBQuery::ParamByName(const String& name) {
  TFIBXSQLVAR* v = FindParam(name);
  // For a text that starts with EXECUTE, such as EXECUTE PROCEDURE P, a name missing from the
  // parameters is also looked up among the result columns, so output values can be read through
  // the same call.
  if (!v && StrStartsWith("EXECUTE ", AsciiUpperCase(TrimLeft(FParser->SQL())))) v = FindField(name);
  if (!v) throw Exception(Format("Parameter \"%s\" does not exist in %s", {name, FullComponentName(this)}));
  return v;
}

TFIBXSQLVAR* TFIBQuery::FindField(const String& name) { return FSQLRecord->FindByName(name); }

TFIBXSQLVAR* TFIBQuery::FieldByName(const String& name) {
  TFIBXSQLVAR* v = FindField(name);
  if (!v) RaiseClientError(41, {name});
  return v;
}

// Raises for a negative index and for one at or past the count. That includes index 0 while the
// statement is unprepared, as FreeHandle empties the record.
TFIBXSQLVAR* TFIBQuery::GetFieldByIndex(int32_t index) {
  if (index < 0 || index >= FSQLRecord->Count()) RaiseClientError(41, {"Field No: " + IntToStr(index)});
  return FSQLRecord->GetVar(index);
}

int32_t TFIBQuery::FieldIndex(const String& name) {
  TFIBXSQLVAR* v = FindField(name);
  return v ? v->Index() : -1;
}

// Finds the first result column that comes from the given table and column, whatever its alias;
// null if there is none.
TFIBXSQLVAR* TFIBQuery::FieldByOrigin(const String& relationName, const String& columnName) {
  // Names are compared in upper case unless the dialect is 3 or higher and UpperOldNames is off.
  // In dialect 1 "Orders" is looked up as ORDERS, while in dialect 3 with the setting off it must
  // match letter for letter.
  const bool upper = !(SQLDialect() >= 3 && !UpperOldNames());
  const String rel = upper ? AsciiUpperCase(relationName) : relationName;
  const String col = upper ? AsciiUpperCase(columnName) : columnName;
  for (int32_t i = 0; i < FSQLRecord->Count(); ++i) {
    TFIBXSQLVAR* v = FSQLRecord->GetVar(i);
    if (v->GetRelationName() == rel && v->GetSQLName() == col) return v;
  }
  return nullptr;
}

int32_t TFIBQuery::GetFieldCount() const { return FSQLRecord ? FSQLRecord->Count() : 0; }

int32_t TFIBQuery::ParamCount() { return GetParams()->Count(); }
String TFIBQuery::ParamName(int32_t index) { return GetParams()->GetVar(index)->Name(); }
int32_t TFIBQuery::FieldsCount() { return GetFieldCount(); }

// The index is -1 when the name is missing; ParamExist does the same.
bool TFIBQuery::FieldExist(const String& name, int32_t& index) {
  index = FieldIndex(name);
  return index >= 0;
}

bool TFIBQuery::ParamExist(const String& name, int32_t& index) {
  TFIBXSQLVAR* v = FindParam(name);
  index = v ? v->Index() : -1;
  return v != nullptr;
}

// The unnamed flag has no effect in either overload. An unknown name or an index out of range
// raises.
Variant TFIBQuery::FieldValue(const String& name, bool) { return FieldByName(name)->GetAsVariant(); }
Variant TFIBQuery::FieldValue(int32_t index, bool) { return GetFieldByIndex(index)->GetAsVariant(); }
Variant TFIBQuery::ParamValue(const String& name) { return ParamByName(name)->GetAsVariant(); }
Variant TFIBQuery::ParamValue(int32_t index) { return GetParams()->GetVar(index)->GetAsVariant(); }
void TFIBQuery::SetParamValue(int32_t index, const Variant& value) { GetParams()->GetVar(index)->SetAsVariant(value); }
String TFIBQuery::FieldName(int32_t index) { return GetFieldByIndex(index)->Name(); }

// Gives null for an index out of range and also for a macro, because a macro is text put into the
// statement and not a value that is sent with it.
TFIBXSQLVAR* TFIBQuery::ParamEntry(int32_t index) {
  TFIBXSQLDA* params = GetParams();
  if (index < 0 || index >= params->Count()) return nullptr;
  TFIBXSQLVAR* p = params->GetVar(index);
  return p->IsMacro ? nullptr : p;
}

// The tests run left to right, so a null parameter or a bad index gives false before
// GetFieldByIndex could raise. ParamValueToParam guards its copy in the same way.
bool TFIBQuery::FieldValueToParam(int32_t index, bool, TFIBXSQLVAR* param) {
  return param && index >= 0 && index < GetFieldCount() && param->SetAsEntryValue(GetFieldByIndex(index));
}

bool TFIBQuery::ParamValueToParam(int32_t index, TFIBXSQLVAR* param) {
  TFIBXSQLDA* params = GetParams();
  return param && index >= 0 && index < params->Count() && param->SetAsEntryValue(params->GetVar(index));
}

// --- parameter scanning and macros ------------------------------------------------------------------------

bool TFIBQuery::HasParamMarkers(const String& text) const {
  // The lexer hands out strings and comments as pieces of other kinds, so a colon in a literal
  // like '10:30' does not count as a marker. This spares the full scan for texts without markers.
  TSQLLexer lexer(text);
  TSQLPiece piece;
  while (lexer.Next(piece)) {
    if (piece.Kind != spCode) continue;
    const char c = text[piece.Start];
    if (c == ':' || c == '?' || c == FMacroChar) return true;
  }
  return false;
}

namespace {
// One occurrence of a name in the text, so a name used twice gives two of these. Start and End are
// inclusive and take in the marker: in "A = :ID" they are 5 and 7.
struct TScannedName {
  String Name;
  int32_t Start;  // 1-based
  int32_t End;    // 1-based
  // InWhere and Standalone together tell BuildExecText whether a null value may turn the
  // comparison into an IS NULL test. Quoted keeps the name's case, as unquoted names are put in
  // upper case.
  bool InWhere;
  bool Standalone;
  bool Quoted;
};

// True if no operator follows the parameter inside a WHERE clause, looking past white space. ":A +
// 1" gives false, and so does ":A - 1", but ":A -- note" gives true because two dashes start a
// comment. The end of the text counts as standing alone.
bool StandaloneAt(const String& text, size_t i, bool inWhere) {
  if (!inWhere) return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i >= text.size()) return true;
  const char c = text[i];
  const char next = i + 1 < text.size() ? text[i + 1] : '\0';
  if (c == '*' || c == '+' || c == '|') return false;
  if (c == '-') return next == '-';
  if (c == '/') return next == '*';
  return true;
}
}  // namespace

// Walks the text once with a small state machine. In user mode it builds FUserSQLParams, with
// macros as entries of their own. Otherwise it builds FSQLParams without macros and writes
// FProcessedSQL, where a parameter becomes a question mark padded with blanks: "ID = :ID" becomes
// "ID = ?" and two blanks. The length stays the same, so positions in both texts agree.
void TFIBQuery::ScanParams(const String& text, bool userMode) {
  enum { sNormal, sParam, sMacro } state = sNormal;
  const TSQLKind kind = FParser->SQLKind();
  const bool paramsAllowed = FParser->IsDataStatement();
  // EXECUTE PROCEDURE and EXECUTE BLOCK are scanned without looking for WHERE, so none of their
  // parameters is marked InWhere and their nulls are sent as nulls.
  const bool trackWhere = kind != sqkExecProc && kind != sqkExecBlock;
  const size_t n = text.size();
  String out;
  if (!userMode) out.reserve(n + 512);
  std::vector<TScannedName> names;
  bool inWhere = false, enabled = true, quotedName = false, doubled = false;
  // Counts the brackets opened since the WHERE keyword; below zero means that the bracket around
  // the whole subselect has closed.
  int32_t depth = 0;
  String name;
  size_t nameStart = 0;
  auto error = [&](const char* what) {
    RaiseClientError(51, {FullComponentName(this), String(what)});
  };
  // Takes 0-based indexes and stores 1-based ones. The argument after is where the search for a
  // following operator starts, which for a quoted name is behind its closing quote.
  auto finish = [&](size_t endIndex, size_t after, bool quoted) {
    names.push_back({name, static_cast<int32_t>(nameStart) + 1, static_cast<int32_t>(endIndex) + 1, inWhere,
                     StandaloneAt(text, after, inWhere), quoted});
    quotedName = false;
    state = sNormal;
  };
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    const char next = i + 1 < n ? text[i + 1] : '\0';
    switch (state) {
      case sNormal: {
        if (!enabled) break;
        if (trackWhere) {
          if (!inWhere) {
            // The helpers for WHERE take 1-based positions. The five letters are copied in one go
            // so that they are not examined again as single characters.
            if (IsWhereAt(text, static_cast<int32_t>(i) + 1)) {
              inWhere = true;
              depth = 0;
              if (!userMode) out.append(text, i, 5);
              i += 5;
              continue;
            }
          } else if (c == '(') {
            ++depth;
          } else if (c == ')') {
            // In "where A in (select B from T where C = :C) and D = :D" the inner bracket brings
            // the depth from 1 back to 0, so D still counts as inside. In "(select B from T where
            // C = 1)" the last bracket brings it to -1 and ends the clause.
            if (--depth < 0) inWhere = false;
          } else if (IsWhereClauseEnd(text, static_cast<int32_t>(i) + 1)) {
            inWhere = false;
          }
        }
        if (c == '\'' || c == '"' || (c == '-' && next == '-') || (c == '/' && next == '*')) {
          // Strings, quoted names and comments pass as they are; one the text ends inside is an error.
          TSQLLexer lexer(text, i);
          TSQLPiece piece;
          lexer.Next(piece);
          if (!piece.Closed)
            error(piece.Kind == spBlockComment ? "EOF in comment detected" : "EOF in string detected");
          if (!userMode) out.append(text, i, piece.End - i);
          i = piece.End;
          // Both characters open a name, and one must follow: a question mark standing alone leads
          // to the "Parameter name expected" error. In a text that is not a data statement the
          // marker is copied like any other character.
          continue;
        } else if ((c == ':' || c == '?') && paramsAllowed) {
          state = sParam;
          nameStart = i;
          name.clear();
          if (!userMode) out += '?';
          ++i;
          continue;
        } else if ((c == 'B' || c == 'b') && kind == sqkExecBlock && n - i >= 6 &&
                   AsciiUpperCase(text.substr(i + 1, 4)) == "EGIN" && IsDelimiter(text[i + 5])) {
          // The body of an EXECUTE BLOCK holds local variables, not parameters.
          enabled = false;
        } else if (c == FMacroChar) {
          state = sMacro;
          nameStart = i;
          // The stored name keeps its macro character, and its first character is how the code
          // below tells a macro from a parameter.
          name.assign(1, c);
          // If the macro character were @, then @@A B@ would be one macro whose name may hold
          // blanks and which runs to the next @, whereas @A would end at the first blank or
          // carriage return.
          doubled = next == FMacroChar;
          if (!userMode) out += c;
          ++i;
          if (doubled) {
            if (!userMode) out += next;
            ++i;
          }
          continue;
        }
        break;
      }
      case sParam:
      case sMacro: {
        // A quote counts as the start of a quoted name only directly after the marker. It is
        // written out as a blank to keep the length of the text.
        if (state == sParam && c == '"' && !quotedName && name.empty()) {
          quotedName = true;
          if (!userMode) out += ' ';
          ++i;
          continue;
        }
        bool append;
        // The end of a name is found by looking one character ahead, so a character refused here
        // is the first one after the marker, where a name is required.
        if (quotedName) append = true;
        else if (state == sParam) append = IsNameChar(c);
        else append = doubled ? c != FMacroChar : (c != ' ' && c != '\r');
        if (!append) {
          // While a form is being loaded an incomplete text is tolerated: the scan stops and the
          // previous block stays in place.
          if (OwnerChainLoading(this)) return;
          error("Parameter name expected");
        }
        name += c;
        if (!userMode) out += state == sParam ? ' ' : c;
        ++i;
        const char nx = i < n ? text[i] : '\0';
        // The closing quote is consumed here and included in the occurrence, so that replacing the
        // range removes it as well.
        if (quotedName) {
          if (nx == '"') {
            if (!userMode) out += ' ';
            ++i;
            finish(i - 1, i, true);
          }
        } else if (state == sParam) {
          // At the end of the text nx is a zero byte, which is no name character, so a parameter
          // there is finished here as well.
          if (!IsNameChar(nx)) {
            finish(i - 1, i, false);
            if (i < n) {
              // The character after a name is passed unexamined; a bracket still closes a level.
              if (inWhere && trackWhere && nx == ')' && --depth < 0) inWhere = false;
              if (!userMode) out += nx;
              ++i;
            }
          }
        } else if (!doubled) {
          // LinesText puts a CR LF after each line, the last one included, so a macro at the very
          // end of the SQL still finds the carriage return that ends it.
          if (nx == ' ' || nx == '\r') finish(i - 1, i, false);
        } else if (nx == FMacroChar) {
          if (!userMode) out += nx;
          ++i;
          finish(i - 1, i, false);
        }
        continue;
      }
    }
    if (!userMode) out += c;
    ++i;
  }
  // The text ran out inside a name, for instance after a lone marker or an unclosed quoted name.
  if (state == sParam || state == sMacro) {
    if (OwnerChainLoading(this)) return;
    error("Parameter name expected");
  }

  // Build the new block; entries of the previous one whose names reappear move over with their values.
  TFIBXSQLDA*& slot = userMode ? FUserSQLParams : FSQLParams;
  TFIBXSQLDA* previous = slot;
  int32_t count = 0;
  for (const TScannedName& s : names)
    if (userMode || s.Name[0] != FMacroChar) ++count;
  TFIBXSQLDA* block = New<TFIBXSQLDA>(this, true);
  block->SetCount(count);
  // The entries are about to move out of the old block, so lookups remembered there would point at
  // the wrong ones.
  previous->FNameCache.clear();
  int32_t idx = 0;
  for (const TScannedName& s : names) {
    const bool macro = s.Name[0] == FMacroChar;
    if (macro && !userMode) continue;
    String entryName, macroDefault;
    if (macro) {
      // The default part is split off and keeps its case; the name loses its macro character and
      // is put in upper case.
      SplitParamDefault(s.Name, FMacroChar, macroDefault, entryName);
      entryName = AsciiUpperCase(entryName.substr(1));
    } else {
      entryName = s.Quoted ? s.Name : AsciiUpperCase(s.Name);
    }
    TFIBXSQLVAR* kept = nullptr;
    auto it = previous->FNameIndex.find(TFIBXSQLDA::Key(entryName));
    // Each occurrence takes the first old entry still listed under its name and strikes it off, so
    // the next occurrence gets the next one. If A stood twice before and stands three times now,
    // two entries move over and the third is new.
    if (it != previous->FNameIndex.end() && !it->second.empty()) {
      const int32_t oldIndex = it->second.front();
      kept = previous->FVars[static_cast<size_t>(oldIndex)];
      previous->RemoveIndexOfName(entryName, oldIndex);
      // The raw entries trade places so that the value's type, buffer and indicator stay with the object.
      TFIBXSQLVAR* fresh = block->FVars[static_cast<size_t>(idx)];
      // The contents are swapped first and the pointers after. Each object then points into the
      // array of the block it now belongs to, and still finds its own data there.
      std::swap(*kept->FXSQLVAR, *fresh->FXSQLVAR);
      fbapi::XSQLVAR* oldSlot = kept->FXSQLVAR;
      kept->FXSQLVAR = fresh->FXSQLVAR;
      fresh->FXSQLVAR = oldSlot;
      block->FVars[static_cast<size_t>(idx)] = kept;
      // The unused new entry goes into the old block in exchange, so freeing the old block
      // destroys it, and no entry has two owners.
      previous->FVars[static_cast<size_t>(oldIndex)] = fresh;
      fresh->FParent = previous;
      fresh->FIndex = oldIndex;
      kept->FParent = block;
    }
    block->AddName(entryName, idx, s.Quoted);
    TFIBXSQLVAR* v = block->FVars[static_cast<size_t>(idx)];
    v->IsMacro = macro;
    v->InWhereClause = s.InWhere;
    v->Standalone = s.Standalone;
    v->TextStart = s.Start;
    v->TextEnd = s.End;
    if (macro) {
      // A leading # in the default asks for quoting and is not part of the value: "#abc" gives the
      // default abc, which enters the SQL as 'abc'.
      v->MacroQuoted = !macroDefault.empty() && macroDefault[0] == '#';
      v->MacroDefault = v->MacroQuoted ? macroDefault.substr(1) : macroDefault;
      // The default goes into new entries only; a macro that moved over keeps the value its caller
      // gave it.
      if (!kept) {
        FHoldValuesChanged = true;
        v->StoreString(v->MacroDefault, false);
        FHoldValuesChanged = false;
      }
    } else {
      v->MacroQuoted = false;
      v->MacroDefault.clear();
      if (!kept) {
        bool yes = true;
        v->ApplyAction(0, 0, &yes, TFIBXSQLVAR::saSetNull);
        // The low bit of sqltype says that the column may be null, the rest is the type. Clearing
        // the rest leaves the type open until a value is set or the server describes it.
        if (userMode) v->FXSQLVAR->sqltype &= 1;
        // A parameter that was never set is null too; this flag lets SaveParamValues tell it from
        // one deliberately set to null.
        v->Assigned = false;
      }
    }
    ++idx;
  }
  // A name written several times shares one value: new occurrences take the kept one's.
  for (auto& [key, list] : block->FNameIndex) {
    if (list.size() < 2) continue;
    TFIBXSQLVAR* source = nullptr;
    for (int32_t k : list) {
      TFIBXSQLVAR* v = block->FVars[static_cast<size_t>(k)];
      // If several occurrences hold a value, the last one in the list wins. If none does, they
      // stay null.
      if (v->Assigned && !v->GetIsNull()) source = v;
    }
    if (!source) continue;
    for (int32_t k : list) {
      TFIBXSQLVAR* v = block->FVars[static_cast<size_t>(k)];
      if (v != source) v->ApplyAction(0, 0, source->FXSQLVAR, TFIBXSQLVAR::saCopyRaw);
    }
  }
  slot = block;
  previous->Free();
  if (!userMode) FProcessedSQL = out;
}

// Puts macro values and IS NULL tests into the user's text and rescans the result, which fills
// FSQLParams and FProcessedSQL. With markSubstitution false, FMacrosSubstituted stays as it was,
// but the rescan still takes place.
String TFIBQuery::BuildExecText(bool markSubstitution) {
  String s = FParser->SQL();
  int32_t delta = 0;
  if (markSubstitution) FMacrosSubstituted = false;
  const bool forceIsNull = !FOptions.Contains(qoNoForceIsNull);
  for (int32_t k = 0; k < FUserSQLParams->Count(); ++k) {
    TFIBXSQLVAR* v = FUserSQLParams->GetVar(k);
    // Recorded positions refer to the original text and the entries are in text order, so delta,
    // the growth caused by the replacements so far, brings each one up to date.
    const int32_t start = v->TextStart + delta;  // 1-based
    const int32_t end = v->TextEnd + delta;
    if (start < 1 || end > static_cast<int32_t>(s.size())) continue;
    if (v->IsMacro) {
      const String value = v->GetAsString();
      const String text = v->MacroQuoted ? QuotedMacroValue(value) : value;
      s.replace(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1), text);
      delta += static_cast<int32_t>(text.size()) - (end - start + 1);
      // The raw value is kept, without added quotes, because NeedsRebuild compares it with the raw
      // value of the next run.
      v->SavedValue = Variant(value);
      if (markSubstitution) FMacrosSubstituted = true;
      continue;
    }
    // In SQL a comparison with NULL is never true, so "A = :A" with a null value would find no
    // rows. The test is rewritten unless the option forbids it, and only where the parameter is
    // the whole right side inside a WHERE.
    if (!forceIsNull || !v->GetIsNull() || !v->InWhereClause || !v->Standalone) continue;
    // In "WHERE A = :A" the parameter spans 11 to 12, and the walk back over the blank stops at
    // the = in position 9. Positions 9 to 12 are replaced by " IS NULL ", nine characters for
    // four, so delta grows by 5.
    int32_t p = start - 1;
    int32_t brackets = 0;
    while (p >= 1 && IsDelimiter(s[static_cast<size_t>(p - 1)])) {
      if (s[static_cast<size_t>(p - 1)] == '(') ++brackets;
      --p;
    }
    // Both the operator and the character before it are read below, so at least two characters
    // must be left.
    if (p < 2) continue;
    const char op = s[static_cast<size_t>(p - 1)];
    const char before = s[static_cast<size_t>(p - 2)];
    int32_t from = 0;
    const char* replacement = nullptr;
    // The operators !=, ^= and ~= become IS NOT NULL, as <> does below. Comparisons such as <= and
    // >= have no null form and stay as they are.
    if (op == '=') {
      if (before == '!' || before == '^' || before == '~') {
        from = p - 1;
        replacement = " IS NOT NULL ";
      } else if (before != '<' && before != '>') {
        from = p;
        replacement = " IS NULL ";
      }
    } else if (op == '>' && before == '<') {
      from = p - 1;
      replacement = " IS NOT NULL ";
    }
    if (!replacement) continue;
    // Brackets opened between the operator and the name close after it: they go too, or nothing does.
    int32_t to = end;
    int32_t closing = brackets;
    int32_t q = end + 1;
    // "A = (:A)" loses both brackets along with the operator. If something other than white space
    // comes before the closing bracket, the loop stops and the comparison is left alone.
    while (closing > 0 && q <= static_cast<int32_t>(s.size())) {
      const char c = s[static_cast<size_t>(q - 1)];
      if (c == ')') {
        --closing;
        to = q;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        break;
      }
      ++q;
    }
    if (closing > 0) continue;
    s.replace(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1), replacement);
    delta += static_cast<int32_t>(std::strlen(replacement)) - (to - from + 1);
    v->SavedValue = Null();
    // The flag covers these rewrites as well as macros: the statement now has fewer parameters
    // than the user's block, so values have to be matched by name and no longer by position.
    if (markSubstitution) FMacrosSubstituted = true;
  }
  ScanParams(s, false);
  return s;
}

// The SQL depends on macro values and on whether a standalone WHERE parameter is null, not on
// other values. Changing A from 5 to 7 reuses the prepared statement, but changing it from 5 to
// null needs a new text.
bool TFIBQuery::NeedsRebuild() {
  if (!FPrepared || FValuesChanged) return true;
  for (int32_t k = 0; k < FUserSQLParams->Count(); ++k) {
    TFIBXSQLVAR* v = FUserSQLParams->GetVar(k);
    if (v->IsMacro) {
      if (v->GetAsString() != VarToStr(v->SavedValue)) return true;
    } else if (v->Standalone && v->InWhereClause && v->GetIsNull() != VarIsNull(v->SavedValue)) {
      return true;
    }
  }
  return false;
}

// Does nothing in a designer. Elsewhere the cursor and the handle go first, since the text they
// were made from is being replaced.
void TFIBQuery::RebuildParams() {
  if (ComponentState().Contains(csDesigning)) return;
  CloseCursor();
  FreeHandle();
  BuildExecText(true);
  FValuesChanged = false;
}

// Entries that were never assigned are passed over, so their SavedValue stays as it was, which
// RestoreParamValues relies on.
void TFIBQuery::SaveParamValues(TFIBXSQLDA* block) {
  for (int32_t k = 0; k < block->Count(); ++k) {
    TFIBXSQLVAR* v = block->GetVar(k);
    if (v->Assigned) v->SavedValue = v->GetIsNull() ? Null() : v->GetAsVariant();
  }
}

// Describing overwrites the entries' types and lengths. Setting the saved values again converts
// them to the types the server asked for.
void TFIBQuery::RestoreParamValues(TFIBXSQLDA* block) {
  for (int32_t k = 0; k < block->Count(); ++k) {
    TFIBXSQLVAR* v = block->GetVar(k);
    const int32_t t = v->GetSQLType();
    // These entries hold the id of a server object and not the data itself, so there is no value
    // to convert.
    if (t == SQLTypeBlob || t == SQLTypeArray) continue;
    if (VarIsEmpty(v->SavedValue)) {
      // Without a saved value the type changes from varying to fixed text, as varying data needs a
      // two-byte length in front. The low bit, which allows null, is kept.
      if (t == SQLTypeVarying) v->FXSQLVAR->sqltype = static_cast<ISC_SHORT>(SQLTypeText | (v->FXSQLVAR->sqltype & 1));
    } else {
      try {
        v->SetAsVariant(v->SavedValue);
      } catch (const EFIBClientError&) {
        // A double the column described now cannot take stays in the entry, refused if it is ever sent.
        const TVarType vt = v->SavedValue.VType() & varTypeMask;
        if (vt != varDouble && vt != varSingle) throw;
      }
    }
  }
}

// --- prepare ---------------------------------------------------------------------------------------------------

void TFIBQuery::StartTransactionIfNeeded() {
  TFIBTransaction* tr = Transaction();
  // Without the option an inactive transaction is left alone, and the CheckTransaction call in
  // Prepare or ExecQuery has to deal with it.
  if (FOptions.Contains(qoStartTransaction) && tr && !tr->Active()) tr->StartTransaction();
}

String TFIBQuery::TraceName() const {
  if (Owner() && !Owner()->Name().empty()) return Owner()->Name() + "." + Name();
  return Name();
}

// May be called repeatedly: it closes an open cursor, rebuilds the text if macro or null states
// changed, and returns early if the statement is still valid. The transaction is started before it
// is checked, because the option allows an inactive one at this point.
void TFIBQuery::Prepare() {
  if (FOpen) CloseCursor();
  FBase->CheckDatabase();
  StartTransactionIfNeeded();
  FBase->CheckTransaction();
  if (FScanParams && GetParams()->Count() > 0) {
    if (!FParsed) SQLChanged(nullptr);
    if (NeedsRebuild()) {
      FreeHandle();
      BuildExecText(true);
      FValuesChanged = false;
    }
  } else {
    // Text is UTF-8 already, so a Unicode connection takes the parser's text as it is.
    FProcessedSQL = FParser->SQL();
  }
  // This test has to follow the rebuild, whose FreeHandle clears FPrepared.
  if (FPrepared) return;
  IIBClientLibrary* lib = ClientLibrary();
  // The cached aliases describe the columns of the previous statement.
  FRelationAliases.clear();
  FAliasesFilled = false;
  if (IsBlankStr(FProcessedSQL)) RaiseClientError(37, {"Prepare"});
  try {
    CheckStatus(lib->isc_dsql_alloc_statement2(StatusVector(), FBase->GetDBHandle(), &FHandle), true);
    // One column slot is enough for the first call: the server reports the real number in sqld,
    // and Describe enlarges the array if needed.
    FSQLRecord->SetCount(1);
    const String text = FProcessedSQL + "\r\n";
    // A length of 0 tells the client to read up to the terminating zero of the string.
    CheckStatus(lib->isc_dsql_prepare(StatusVector(), FBase->GetTRHandle(), &FHandle, 0, text.c_str(),
                                      static_cast<unsigned short>(SQLDialect()), FSQLRecord->AsXSQLDA()),
                true);
    char item = isc_info_sql_stmt_type;
    char buffer[8] = {};
    CheckStatus(lib->isc_dsql_sql_info(StatusVector(), &FHandle, 1, &item, sizeof buffer, buffer), true);
    if (buffer[0] != isc_info_sql_stmt_type) RaiseClientError(0);
    // The answer is the item byte, a length in two bytes and the number itself, so at most five of
    // the eight bytes are left for the number.
    const int16_t length = static_cast<int16_t>(VaxInteger(lib, buffer + 1, 2));
    if (length < 0 || length > static_cast<int16_t>(sizeof buffer - 3)) RaiseClientError(0);
    FSQLType = static_cast<TFIBSQLTypes>(VaxInteger(lib, buffer + 3, length));
    if (FSQLType == SQLSelectForUpdate) {
      // The name is made once and used again when the statement is prepared anew, so statements
      // that refer to the cursor by name stay valid.
      if (FCursorName.empty()) FCursorName = RandomDigits(10);
      CheckStatus(lib->isc_dsql_set_cursor_name(StatusVector(), &FHandle, FCursorName.c_str(), 0), true);
    }
    switch (FSQLType) {
      case SQLGetSegment:
      case SQLPutSegment:
      case SQLStartTransaction:
        // These types are refused: the handle is freed first, and the raise leaves the switch, so
        // control does not run on into Describe.
        FreeHandle();
        RaiseClientError(2);
      case SQLSelect:
      case SQLInsert:
      case SQLUpdate:
      case SQLDelete:
      case SQLExecProcedure:
      case SQLSelectForUpdate: Describe(); break;
      // Statements of other types return no columns, so the single slot is taken away again.
      default: FSQLRecord->SetCount(0); break;
    }
    FPrepared = true;
    ++FPrepareCount;
    // FetchNext calls this library directly, the same one that allocated the handle.
    FLibrary = lib;
    if (TFIBSQLMonitorHook* hook = MonitorHook()) hook->TracePrepare(this);
  } catch (const Exception& e) {
    if (TFIBSQLMonitorHook* hook = MonitorHook(); hook && IsTraceEnabled())
      hook->SendTrace(TraceName() + ": [Prepare] " + e.Message(), tfQPrepare);
    // A handle that was allocated before the failure is released. An error while doing so is
    // dropped, so that the caller gets the one that made the prepare fail.
    if (FHandle) {
      try {
        FreeHandle();
      } catch (const Exception&) {
      }
    }
    FPrepared = false;
    throw;
  }
}

// Fits the parameters and result columns to what the server reports. If the text went out without
// substitutions, entry i of both blocks is the same parameter, and the user's block is adjusted
// here because it is the one sent. Otherwise AlignUserParams does the matching by name.
void TFIBQuery::Describe() {
  IIBClientLibrary* lib = ClientLibrary();
  const unsigned short dialect = static_cast<unsigned short>(SQLDialect());
  TFIBXSQLDA* input = FMacrosSubstituted ? FSQLParams : FUserSQLParams;
  if (input->Count() > 0 && FSQLParams->Count() > 0) {
    // The next call overwrites the types, so the values are saved now and put back by
    // RestoreParamValues below.
    if (!FMacrosSubstituted) SaveParamValues(FSQLParams);
    CheckStatus(lib->isc_dsql_describe_bind(StatusVector(), &FHandle, dialect, FSQLParams->AsXSQLDA()), true);
    if (input == FUserSQLParams) {
      const int32_t n = std::min(FUserSQLParams->Count(), FSQLParams->Count());
      for (int32_t i = 0; i < n; ++i) {
        TFIBXSQLVAR* user = FUserSQLParams->GetVar(i);
        fbapi::XSQLVAR* server = FSQLParams->GetVar(i)->FXSQLVAR;
        fbapi::XSQLVAR* x = user->FXSQLVAR;
        const int32_t st = server->sqltype & ~1;
        // A null carries no data to convert, so the entry takes over the server's type as a whole,
        // with the nullable bit set and a zeroed buffer of the right size. A varying column needs
        // two more bytes for its length, and a size of 0 still gets one byte.
        if (user->GetIsNull()) {
          x->sqltype = static_cast<ISC_SHORT>(server->sqltype | 1);
          x->sqlscale = server->sqlscale;
          x->sqllen = server->sqllen;
          x->sqlsubtype = server->sqlsubtype;
          std::free(x->sqldata);
          const size_t size = static_cast<size_t>(server->sqllen) + (st == SQLTypeVarying ? 2 : 0);
          x->sqldata = static_cast<ISC_SCHAR*>(std::calloc(size == 0 ? 1 : size, 1));
          user->ApplyAction(0, 0, &kTrue, TFIBXSQLVAR::saSetNull);
        } else if ((st == SQLTypeBlob || st == SQLTypeArray) && user->GetSQLType() != st && !user->BlobContents) {
          // The value was set before the column was known to be a blob or array. It is read as
          // text first, because the type decides how the buffer is read, and stored again once the
          // new type is in place.
          const String text = user->GetAsString();
          x->sqltype = server->sqltype;
          x->sqllen = server->sqllen;
          x->sqlsubtype = server->sqlsubtype;
          user->DescribedType = st;
          FSQLParams->GetVar(i)->DescribedType = st;
          user->SetAsString(text);
        } else if ((st == SQLTypeBoolean || st == SQLTypeBoolean64) &&
                   (user->GetSQLType() == SQLTypeShort || user->GetSQLType() == SQLTypeLong)) {
          // The server converts no integer to BOOLEAN.
          const uint8_t b = user->GetAsInteger() != 0 ? 1 : 0;
          user->ApplyAction(st, 1, &b, TFIBXSQLVAR::saSetValue);
        }
      }
    }
  }
  FSQLParams->AfterDescribe();
  if (!FMacrosSubstituted) RestoreParamValues(FSQLParams);
  if (FSQLType == SQLSelect || FSQLType == SQLExecProcedure || FSQLType == SQLSelectForUpdate) {
    const int32_t n = FSQLRecord->AsXSQLDA() ? FSQLRecord->AsXSQLDA()->sqld : 0;
    // A query with five columns reports 5 for the one slot given, so the array grows and the
    // server is asked again. With one column or none the first answer was already complete.
    if (n > FSQLRecord->Count()) {
      FSQLRecord->SetCount(n);
      CheckStatus(lib->isc_dsql_describe(StatusVector(), &FHandle, dialect, FSQLRecord->AsXSQLDA()), true);
    } else {
      FSQLRecord->SetCount(n);
    }
    FSQLRecord->AfterDescribe();
    // Each ARRAY result column gets the accessor that reads and writes its slices.
    for (int32_t i = 0; i < FSQLRecord->Count(); ++i) FSQLRecord->GetVar(i)->UpdateArrayAccessor();
  } else {
    FSQLRecord->SetCount(0);
  }
  if (FMacrosSubstituted) AlignUserParams();
}

// Used when the sent text differs from the user's. Values stay in FUserSQLParams, are looked up by
// name and get a type that can be copied to the matching server entry.
void TFIBQuery::AlignUserParams() {
  FServerOnlyParams->Clear();
  for (int32_t i = 0; i < FUserSQLParams->Count(); ++i) {
    TFIBXSQLVAR* user = FUserSQLParams->GetVar(i);
    auto it = FSQLParams->FNameIndex.find(TFIBXSQLDA::Key(user->Name()));
    // A parameter that became an IS NULL test, like a macro, usually has no entry on the server
    // side and needs no adjustment.
    if (it == FSQLParams->FNameIndex.end() || it->second.empty()) continue;
    TFIBXSQLVAR* server = FSQLParams->FVars[static_cast<size_t>(it->second.front())];
    const int32_t st = server->GetSQLType();
    const int32_t ut = user->GetSQLType();
    if ((st == SQLTypeTimeStamp || st == SQLTypeDate) &&
        (ut == SQLTypeFloat || ut == SQLTypeDouble || ut == SQLTypeDFloat)) {
      // A number given for a date column is read as a date value and stored as such.
      user->SetAsDateTime(user->GetAsFloat());
    } else if ((st == SQLTypeBlob || st == SQLTypeArray) && st != ut && !user->BlobContents) {
      user->FXSQLVAR->sqlsubtype = server->FXSQLVAR->sqlsubtype;
      // A null takes the blob type by storing an id and is then marked null again; the order
      // matters, since storing a value ends the null state.
      if (user->GetIsNull()) {
        user->SetAsQuad(server->GetAsQuad());
        user->SetIsNull(true);
      } else if (st != SQLTypeArray) {
        user->DescribedType = st;
        user->SetAsString(user->GetAsString());
      }
    }
  }
  // A macro value may bring in parameters of its own: if it expands to "ID = :X", then X is found
  // in the sent text but not in the user's. Such names are collected in this list.
  for (int32_t i = 0; i < FSQLParams->Count(); ++i) {
    const String& name = FSQLParams->GetVar(i)->Name();
    if (FUserSQLParams->FNameIndex.find(TFIBXSQLDA::Key(name)) == FUserSQLParams->FNameIndex.end())
      FServerOnlyParams->Add(name);
  }
}

// --- execute and fetch ----------------------------------------------------------------------------------------

void TFIBQuery::WriteBlobParams() {
  // FreeBlobParams clears this flag, so statements without pending blob data skip the loop.
  if (!FBlobParams) return;
  for (int32_t i = 0; i < FUserSQLParams->Count(); ++i) {
    TFIBXSQLVAR* v = FUserSQLParams->GetVar(i);
    if (!v->BlobContents) continue;
    StartTransactionIfNeeded();
    const String data(static_cast<const char*>(v->BlobContents->Memory()),
                      static_cast<size_t>(v->BlobContents->Size()));
    const fbapi::ISC_QUAD id = WriteBlob(data);
    // From here on the entry holds the id of the written blob, which is what the server expects as
    // the parameter's value.
    v->SetAsQuad(id);
  }
}

void TFIBQuery::FreeBlobParams() {
  for (int32_t i = 0; i < FUserSQLParams->Count(); ++i) FreeAndNil(FUserSQLParams->GetVar(i)->BlobContents);
  FBlobParams = false;
}

// Runs the statement: prepare if needed, write blob data, pick the input block, execute by type,
// then commit and clean up as the options ask. The steps after the try block run only on success,
// so after a failure the values stay marked as changed and pending blobs are not freed here.
void TFIBQuery::ExecQuery() {
  if (BeforeExecute.Assigned()) BeforeExecute(this);
  FSQLRecord->ClearValues();
  StartTransactionIfNeeded();
  const bool withParams = FScanParams && GetParams()->Count() > 0;
  // With parameters Prepare is called each time, because it finds out whether a macro or a null
  // changed the text. If nothing did, it comes back without a call to prepare the statement again.
  if (withParams || !FPrepared) Prepare();
  FBase->CheckTransaction();
  // Doubles set before the columns were known are checked against them before anything is sent.
  FUserSQLParams->CheckUncheckedDoubles();
  // This has to follow Prepare, which may just have turned a text into blob contents, and precede
  // AssignValues, so that the ids are there to be copied.
  WriteBlobParams();
  TFIBXSQLDA* input;
  // After a substitution the user's block no longer fits the statement, so the values are copied
  // to the server's block and that one is sent.
  if (withParams && FMacrosSubstituted) {
    FSQLParams->AssignValues(FUserSQLParams);
    FSQLParams->CheckUncheckedDoubles();
    input = FSQLParams;
  } else {
    if (FUserSQLParams->HasDeferred()) FUserSQLParams->ApplyDeferred();
    input = FUserSQLParams;
  }
  fbapi::XSQLDA* in = input->Count() > 0 ? input->AsXSQLDA() : nullptr;
  IIBClientLibrary* lib = ClientLibrary();
  TFIBTransaction* tr = Transaction();
  const unsigned short dialect = static_cast<unsigned short>(SQLDialect());
  const uint32_t start = GetTickCount();
  try {
    tr->NotifySQLExecute(this, 0);
    switch (FSQLType) {
      case SQLSelect:
      case SQLSelectForUpdate:
        // Needed for a statement without parameters, which reaches this point without passing
        // through Prepare.
        if (FOpen) CloseCursor();
        CheckStatus(lib->isc_dsql_execute(StatusVector(), FBase->GetTRHandle(), &FHandle, dialect, in), true);
        FOpen = true;
        FBOF = true;
        FEOF = false;
        FRecordCount = 0;
        FSQLRecord->ClearValues();
        // Fetching at once means that an empty result shows as Eof right after execution.
        if (FGoToFirstRecordOnExecute) FetchNext();
        break;
      case SQLExecProcedure:
        // A procedure's single output row comes back with the call itself. No cursor is opened, so
        // FOpen stays false and FetchNext is not needed.
        CheckStatus(lib->isc_dsql_execute2(StatusVector(), FBase->GetTRHandle(), &FHandle, dialect, in,
                                           FSQLRecord->Count() > 0 ? FSQLRecord->AsXSQLDA() : nullptr),
                    true);
        FProcExecuted = true;
        break;
      default:
        CheckStatus(lib->isc_dsql_execute(StatusVector(), FBase->GetTRHandle(), &FHandle, dialect, in), true);
        break;
    }
    FCallTime = GetTickCount() - start;
    if (TFIBSQLMonitorHook* hook = MonitorHook()) hook->TraceExecute(this);
    // These are the values NeedsRebuild compares with before the next run.
    if (withParams) SaveParamValues(FUserSQLParams);
    tr->NotifySQLExecute(this, 1);
  } catch (const Exception& e) {
    FCallTime = GetTickCount() - start;
    if (TFIBSQLMonitorHook* hook = MonitorHook(); hook && IsTraceEnabled()) {
      hook->TraceExecute(this);
      hook->SendTrace(TraceName() + ": [Execute] " + e.Message(), tfQExecute);
    }
    throw;
  }
  if (FOptions.Contains(qoAutoCommit)) {
    // A retaining commit keeps the transaction context and an open cursor, whereas a plain commit
    // ends them, and DoBeforeTransactionEnd closes the cursor.
    if (tr->TimeoutAction() == TACommitRetaining) tr->CommitRetaining();
    else tr->Commit();
  }
  FUserSQLParams->ResetModified();
  FValuesChanged = false;
  FreeBlobParams();
  // With a cursor open the handle is still needed for fetching; GetEof frees it once the end is
  // reached.
  if (!FOpen && FOptions.Contains(qoFreeHandleAfterExecute)) FreeHandle();
  if (AfterExecute.Assigned()) AfterExecute(this);
}

// Returns FSQLRecord filled with the next row, or null at the end. The end is tested before the
// open state, so a repeated call after the last row gives null again and does not raise.
TFIBXSQLDA* TFIBQuery::FetchNext() {
  if (FEOF) return nullptr;
  if (!FOpen) RaiseClientError(29, {"fetch next record", FullComponentName(this)});
  if (FetchHook.Assigned()) {
    bool stop = false;
    FetchHook(FRecordCount, stop);
    // A hook that asks to stop ends the fetch with an Abort exception before the server is called,
    // so the cursor stays where it was.
    if (stop && !OwnerChainLoading(this)) Abort();
  }
  TFIBXSQLDA* result = nullptr;
  ISC_STATUS* status = StatusVector();
  const ISC_STATUS r = CheckStatus(
      FLibrary->isc_dsql_fetch(status, &FHandle, static_cast<unsigned short>(SQLDialect()), FSQLRecord->AsXSQLDA()),
      false);
  if (r == 0) {
    ++FRecordCount;
    FBOF = false;
    result = FSQLRecord;
  } else if (r == 100 || StatusVectorContains({isc_dsql_cursor_err})) {
    FEOF = true;
  } else {
    // Closing the cursor writes the status vector: keep the fetch's error for the exception.
    ISC_STATUS saved[StatusVectorLength];
    std::memcpy(saved, status, sizeof saved);
    try {
      CloseCursor();
    } catch (const Exception&) {
    }
    std::memcpy(status, saved, sizeof saved);
    RaiseServer();
  }
  if (TFIBSQLMonitorHook* hook = MonitorHook()) hook->TraceFetch(this);
  return result;
}

// Asking has a side effect: with qoFreeHandleAfterExecute set, reaching the end releases the
// cursor and the statement.
bool TFIBQuery::GetEof() {
  if (FEOF && FOpen && FOptions.Contains(qoFreeHandleAfterExecute)) {
    CloseCursor();
    FreeHandle();
  }
  // CloseCursor resets FEOF, so after the release above it is the second test that keeps the
  // answer true.
  return FEOF || !FOpen;
}

// Ends the result set but keeps the statement prepared for another execution. Without a handle, an
// open cursor or a library, just the flags are reset.
void TFIBQuery::CloseCursor() {
  ISC_STATUS r = 0;
  IIBClientLibrary* lib = ClientLibrary();
  if (FHandle && FOpen && lib && (FSQLType == SQLSelect || FSQLType == SQLSelectForUpdate)) {
    r = CheckStatus(lib->isc_dsql_free_statement(StatusVector(), &FHandle, DSQL_close), false);
    // These two errors say that there is no cursor left to close, which is the state wanted, so
    // they count as success.
    if (r > 0 && StatusVectorContains({isc_bad_stmt_handle, isc_dsql_cursor_close_err})) r = 0;
    if (r > 0) {
      // The server may still hold the cursor open, and the statement's next execution would fail
      // ("Attempt to reopen an open cursor"): it is dropped and prepared anew when used again. The
      // status vector keeps the close's failure for the error raised below.
      ISC_STATUS scratch[StatusVectorLength] = {};
      lib->isc_dsql_free_statement(scratch, &FHandle, DSQL_drop);
      FHandle = 0;
      FPrepared = false;
    }
  }
  // The flags are reset before the raise below, so the query counts as closed even when the caller
  // gets an exception.
  FBOF = false;
  FEOF = false;
  FOpen = false;
  FProcExecuted = false;
  if (r > 0) RaiseServer();
}

// Drops the statement on the server and empties the result columns. The parameter blocks stay, so
// values survive into the next Prepare. As in CloseCursor, the state is reset before an error is
// raised.
void TFIBQuery::FreeHandle() {
  if (FSQLRecord) FSQLRecord->SetCount(0);
  ISC_STATUS r = 0;
  IIBClientLibrary* lib = ClientLibrary();
  if (FHandle && lib) {
    r = CheckStatus(lib->isc_dsql_free_statement(StatusVector(), &FHandle, DSQL_drop), false);
    if (r > 0 && StatusVectorContains({isc_bad_stmt_handle})) r = 0;
  }
  FPrepared = false;
  FHandle = 0;
  FOpen = false;
  FBOF = false;
  FEOF = false;
  if (r > 0) RaiseServer();
}

void TFIBQuery::DoBeforeDisconnect(TObject*) {
  if (FHandle) {
    try {
      // An error from closing is ignored so that FreeHandle still gets its turn.
      CloseCursor();
    } catch (const Exception&) {
    }
    FreeHandle();
  }
}

void TFIBQuery::DoBeforeTransactionEnd(TObject*) {
  TFIBTransaction* tr = Transaction();
  // Only a full commit or rollback closes the cursor; in other states, such as a retaining commit,
  // it stays open.
  if (FOpen && tr && (tr->State() == trsRollingBack || tr->State() == trsCommitting)) CloseCursor();
}

// --- server information -------------------------------------------------------------------------------------

TFIBRecordsInfo ParseRecordsInfo(IIBClientLibrary* lib, const char* answer, size_t size) {
  // The answer is one records item that holds several counts, each made of an item byte, a
  // two-byte length and the number. An update count of length 4 with the bytes 3, 0, 0, 0 sets
  // Updated to 3. Wanted stays 0 for a complete answer and otherwise says how large a buffer to
  // bring.
  TFIBRecordsInfo counts;
  if (size == 0 || answer[0] == isc_info_end) return counts;
  // The server marks an answer that its buffer could not hold; more room is the only remedy.
  if (answer[0] == isc_info_truncated) {
    counts.Wanted = size + 1;
    return counts;
  }
  if (answer[0] != isc_info_sql_records) RaiseClientError(0);
  // The records item announces its length in the two bytes after it (low first): an item longer than the
  // buffer was cut, and is asked for again with the room it announced and the end item after it.
  const size_t announced =
      size < 3 ? 0 : static_cast<size_t>(static_cast<uint8_t>(answer[1]) | static_cast<uint8_t>(answer[2]) << 8);
  if (size < 3 || 3 + announced > size) {
    // For a buffer of 255 bytes and an announced length of 300 this asks for 304: three bytes of
    // header, the item and one byte for the end item. It is at least one more than the present
    // size.
    counts.Wanted = std::max(size + 1, 3 + announced + 1);
    return counts;
  }
  const char* p = answer + 3;
  const char* end = answer + size;
  while (p < end && *p != isc_info_end) {
    const char what = *p;
    // Each count is an item, a length of two bytes and that many bytes of number: a length is read only
    // where it lies within the answer, and a number only where it ends within it.
    if (end - p < 3) RaiseClientError(0);
    // The length's two bytes, low first, read here rather than by the client library, whose reads a
    // sanitizer does not see.
    const auto length = static_cast<int16_t>(static_cast<uint8_t>(p[1]) | static_cast<uint8_t>(p[2]) << 8);
    if (length < 0 || length > end - p - 3) RaiseClientError(0);
    const int64_t value = VaxInteger(lib, p + 3, length);
    switch (what) {
      case isc_info_req_select_count: counts.Selected = value; break;
      case isc_info_req_insert_count: counts.Inserted = value; break;
      case isc_info_req_update_count: counts.Updated = value; break;
      case isc_info_req_delete_count: counts.Deleted = value; break;
      default: RaiseClientError(0);
    }
    // Steps over the three header bytes and the number; the length check above keeps p within the
    // answer.
    p += 3 + length;
  }
  return counts;
}

// Calls ask with larger and larger buffers until the parsed answer is complete. The first size is
// brought into the range from 1 to kLargestInfoAnswer, so the parser gets at least one byte.
TFIBRecordsInfo ReadRecordsInfo(IIBClientLibrary* lib, size_t first,
                                const std::function<void(char* buffer, size_t size)>& ask) {
  std::vector<char> buffer(std::clamp<size_t>(first, 1, kLargestInfoAnswer), 0);
  for (;;) {
    ask(buffer.data(), buffer.size());
    const TFIBRecordsInfo counts = ParseRecordsInfo(lib, buffer.data(), buffer.size());
    if (counts.Wanted == 0) return counts;
    // Every new ask at least doubles the buffer, up to the largest an information call takes: a server that
    // keeps saying its answer does not fit is refused after a few asks, whatever length it announces.
    if (buffer.size() >= kLargestInfoAnswer) RaiseClientError(0);
    // If 255 bytes were too few and 304 are wanted, the next buffer has 510. It is refilled with
    // zeros, so nothing of the previous answer is read again.
    buffer.assign(std::min(std::max(counts.Wanted, buffer.size() * 2), kLargestInfoAnswer), 0);
  }
}

int32_t TFIBQuery::GetRowsAffected() {
  if (!FPrepared) Prepare();
  IIBClientLibrary* lib = ClientLibrary();
  char item = isc_info_sql_records;
  const TFIBRecordsInfo counts = ReadRecordsInfo(lib, 255, [&](char* buffer, size_t size) {
    CheckStatus(lib->isc_dsql_sql_info(StatusVector(), &FHandle, 1, &item, static_cast<short>(size), buffer), true);
  });
  // An UPDATE reports its update count alone, even if its triggers inserted rows. Types without a
  // case of their own, such as EXECUTE PROCEDURE, report the sum of the four counts.
  switch (FSQLType) {
    case SQLSelect: return static_cast<int32_t>(counts.Selected);
    case SQLInsert: return static_cast<int32_t>(counts.Inserted);
    case SQLUpdate: return static_cast<int32_t>(counts.Updated);
    case SQLDelete: return static_cast<int32_t>(counts.Deleted);
    default: return static_cast<int32_t>(counts.Selected + counts.Inserted + counts.Updated + counts.Deleted);
  }
}

String TFIBQuery::GetPlan() {
  // Gives an empty text for an unprepared statement and for types without a plan, so asking
  // neither prepares nor raises.
  if (!FPrepared || !(FSQLType == SQLSelect || FSQLType == SQLUpdate || FSQLType == SQLDelete ||
                      FSQLType == SQLExecProcedure || FSQLType == SQLSelectForUpdate))
    return String();
  IIBClientLibrary* lib = ClientLibrary();
  char item = isc_info_sql_get_plan;
  std::vector<char> buffer(16385);
  CheckStatus(lib->isc_dsql_sql_info(StatusVector(), &FHandle, 1, &item, static_cast<short>(buffer.size() - 1),
                                     buffer.data()),
              true);
  if (buffer[0] != isc_info_sql_get_plan) return String();
  const int16_t length = static_cast<int16_t>(VaxInteger(lib, buffer.data() + 1, 2));
  // The answer's own length, kept within what came.
  const size_t taken = std::min(static_cast<size_t>(std::max<int16_t>(length, 0)), buffer.size() - 3);
  return TrimStr(String(buffer.data() + 3, taken));
}

// Fills one alias per result column. Firebird 2 and later is asked for the aliases, and for other
// servers they are searched for in the SQL text.
void TFIBQuery::FillRelationAliases() {
  FAliasesFilled = true;
  const int32_t n = FSQLRecord->Count();
  FRelationAliases.assign(static_cast<size_t>(n), String());
  TFIBDatabase* db = Database();
  if (db && db->IsFirebirdServer() && db->GetServerMajorVersion() >= 2) {
    IIBClientLibrary* lib = ClientLibrary();
    // For each column the answer first gives its number, counted from 1, and then the alias, so
    // seq has to be remembered from one item to the next.
    const char items[] = {isc_info_sql_select, isc_info_sql_describe_vars, isc_info_sql_sqlda_seq,
                          isc_info_sql_relation_alias, isc_info_sql_describe_end};
    std::vector<char> buffer(32767);
    CheckStatus(lib->isc_dsql_sql_info(StatusVector(), &FHandle, sizeof items, items,
                                       static_cast<short>(buffer.size()), buffer.data()),
                true);
    const char* p = buffer.data();
    const char* end = p + buffer.size();
    int32_t seq = 0;
    while (p < end && *p != isc_info_end && *p != isc_info_truncated) {
      const char what = *p++;
      // These two items stand alone without a length, so the next byte is already another item.
      if (what == isc_info_sql_select || what == isc_info_sql_describe_end) continue;
      if (end - p < 2) break;
      const int16_t length = static_cast<int16_t>(VaxInteger(lib, p, 2));
      p += 2;
      // A length beyond the answer ends the reading (and a negative one would walk back).
      if (length < 0 || length > end - p) break;
      // An alias goes to the column last announced; a number outside 1 to n is ignored. Aliases
      // are cut at 31 characters.
      if (what == isc_info_sql_sqlda_seq) seq = static_cast<int32_t>(VaxInteger(lib, p, length));
      else if (what == isc_info_sql_relation_alias && seq >= 1 && seq <= n)
        FRelationAliases[static_cast<size_t>(seq - 1)] = String(p, static_cast<size_t>(std::min<int16_t>(length, 31)));
      p += length;
    }
    // A column for which no alias came, also because the answer was cut short, falls back to its
    // table name.
    for (int32_t i = 0; i < n; ++i)
      if (FRelationAliases[static_cast<size_t>(i)].empty())
        FRelationAliases[static_cast<size_t>(i)] = FSQLRecord->GetVar(i)->GetRelationName();
  } else {
    const String text = FProcessedSQL;
    for (int32_t i = 0; i < n; ++i) {
      const String rel = FSQLRecord->GetVar(i)->GetRelationName();
      // A computed column has no table, so its alias stays empty.
      if (!rel.empty()) FRelationAliases[static_cast<size_t>(i)] = AliasOfTable(text, QuoteIdentifierIfNeeded(3, rel));
    }
  }
}

String TFIBQuery::FieldRelationAlias(int32_t index) {
  // Prepare must come first, since it clears the cached aliases.
  if (!FPrepared) Prepare();
  if (!FAliasesFilled) FillRelationAliases();
  if (index < 0 || index >= static_cast<int32_t>(FRelationAliases.size())) return String();
  return FRelationAliases[static_cast<size_t>(index)];
}

String TFIBQuery::FieldRelationAlias(const String& name) {
  if (!FPrepared) Prepare();
  TFIBXSQLVAR* v = FindField(name);
  return v ? FieldRelationAlias(v->Index()) : String();
}

// --- blobs ---------------------------------------------------------------------------------------------------

String TFIBQuery::ReadBlob(const fbapi::ISC_QUAD& id) {
  // Opens the blob, appends its segments until the end is reported and closes it again; needs a
  // library, and starts a transaction if the option allows.
  IIBClientLibrary* lib = ClientLibrary();
  if (!lib) RaiseClientError(21);
  StartTransactionIfNeeded();
  isc_blob_handle blob = 0;
  // The call takes a pointer to a changeable id, so it gets a copy of the constant argument.
  fbapi::ISC_QUAD quad = id;
  CheckStatus(lib->isc_open_blob2(StatusVector(), FBase->GetDBHandle(), FBase->GetTRHandle(), &blob, &quad, 0,
                                  nullptr),
              true);
  String data;
  char segment[32768];
  while (true) {
    unsigned short got = 0;
    const ISC_STATUS r = lib->isc_get_segment(StatusVector(), &blob, &got, sizeof segment, segment);
    // isc_segment means that the segment was longer than the buffer and its rest comes with the
    // next call. Both cases simply append what arrived.
    if (r == 0 || r == isc_segment) {
      data.append(segment, got);
      continue;
    }
    if (r == isc_segstr_eof) break;
    ISC_STATUS saved[StatusVectorLength];
    std::memcpy(saved, StatusVector(), sizeof saved);
    // The blob is closed before raising so that it does not stay open, and because this overwrites
    // the status vector, the vector is saved before and put back after.
    lib->isc_close_blob(StatusVector(), &blob);
    std::memcpy(StatusVector(), saved, sizeof saved);
    RaiseServer();
  }
  CheckStatus(lib->isc_close_blob(StatusVector(), &blob), true);
  return data;
}

// Returns the id under which the new blob can be sent as a parameter. Unlike ReadBlob it starts no
// transaction, so WriteBlobParams does that first.
fbapi::ISC_QUAD TFIBQuery::WriteBlob(const String& data) {
  IIBClientLibrary* lib = ClientLibrary();
  if (!lib) RaiseClientError(21);
  isc_blob_handle blob = 0;
  fbapi::ISC_QUAD id{};
  CheckStatus(lib->isc_create_blob2(StatusVector(), FBase->GetDBHandle(), FBase->GetTRHandle(), &blob, &id, 0,
                                    nullptr),
              true);
  size_t pos = 0;
  while (pos < data.size()) {
    // A segment's length is a 16-bit number, so long data is split: 70000 bytes go out as 32767,
    // 32767 and 4466. Empty data gives a blob without segments.
    const unsigned short chunk = static_cast<unsigned short>(std::min<size_t>(data.size() - pos, 32767));
    if (lib->isc_put_segment(StatusVector(), &blob, chunk, data.data() + pos)) {
      ISC_STATUS saved[StatusVectorLength];
      std::memcpy(saved, StatusVector(), sizeof saved);
      // Cancelling discards the half-written blob, where closing would keep it.
      lib->isc_cancel_blob(StatusVector(), &blob);
      std::memcpy(StatusVector(), saved, sizeof saved);
      RaiseServer();
    }
    pos += chunk;
  }
  CheckStatus(lib->isc_close_blob(StatusVector(), &blob), true);
  return id;
}

// The runtime's metaclasses of the classes whose home is this source.
// --- streaming ----------------------------------------------------------------------------------------------

namespace {
// Pairs the name of a stored property with its option. The names are part of saved forms, so
// changing one makes forms written earlier unreadable for that option.
struct TStoredQueryOption {
  const char* Name;
  TpZAZQueryOption Option;
};
// Options missing from this table, such as qoFreeHandleAfterExecute, are not written by
// DefineProperties and have to be set in code.
constexpr TStoredQueryOption StoredQueryOptions[] = {{"qoAutoCommit", qoAutoCommit},
                                                     {"qoStartTransaction", qoStartTransaction},
                                                     {"qoTrimCharFields", qoTrimCharFields},
                                                     {"qoNoForceIsNull", qoNoForceIsNull}};
}  // namespace

// Stores each option of the table as a boolean property of its own, and serves reading and writing
// alike, depending on the filer.
void TFIBQuery::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  const bool reading = dynamic_cast<TReader*>(filer) != nullptr;
  // A statement read in the designer starts from no options: the stored ones are all it has.
  if (reading && ComponentState().Contains(csDesigning) && !FDesignOptionsReset) {
    FOptions = TpZAZQueryOptions();
    // The reset happens once per query, so a second pass, as for an inherited form, adds to what
    // the first one read.
    FDesignOptionsReset = true;
  }
  auto* ancestor = dynamic_cast<TFIBQuery*>(filer->Ancestor());
  for (const TStoredQueryOption& o : StoredQueryOptions) {
    const bool set = FOptions.Contains(o.Option);
    // Without an ancestor an option is written only if set. With one it is written only if it
    // differs, so an option that the ancestor has and this query lacks is stored as false.
    const bool hasData = ancestor ? ancestor->FOptions.Contains(o.Option) != set : set;
    // The callbacks outlive this turn of the loop, so they capture a copy of the option.
    const TpZAZQueryOption option = o.Option;
    filer->DefineProperty(
        o.Name, TReaderProc([this, option](TReader* r) {
          if (r->ReadBoolean()) FOptions.Include(option);
          else FOptions.Exclude(option);
        }),
        TWriterProc([this, option](TWriter* w) { w->WriteBoolean(FOptions.Contains(option)); }), hasData);
  }
}

RTL_PUBLISHED(TFIBQuery) {
  using T = TFIBQuery;
  prop("Database", &T::Database, [](T& q, TFIBDatabase* v) { q.SetDatabase(v); });
  prop("Transaction", &T::Transaction, &T::SetTransaction);
  prop("SQL", &T::SQL, &T::SetSQL);
  // A value equal to the declared default is left out of the stream, so this default has to agree
  // with the one a new query starts with. The same holds for GoToFirstRecordOnExecute.
  prop("ParamCheck", &T::ParamCheck, &T::SetParamCheck).Default(true);
  prop("GoToFirstRecordOnExecute", &T::GoToFirstRecordOnExecute, &T::SetGoToFirstRecordOnExecute).Default(true);
  // The set as a whole is not stored, because DefineProperties writes the options one by one.
  prop("Options", &T::Options, &T::SetOptions).Stored(false);
  prop("Conditions", &T::Conditions, &T::SetConditions);
  event("OnSQLChanging", &T::OnSQLChanging, &T::OnSQLChanging);
  event("TransactionEnding", &T::TransactionEnding, &T::TransactionEnding);
  event("TransactionEnded", &T::TransactionEnded, &T::TransactionEnded);
  event("OnBatching", &T::OnBatching, &T::OnBatching);
  event("OnBatchError", &T::OnBatchError, &T::OnBatchError);
}

RTL_DEFINE_CLASS(TFIBQuery)
