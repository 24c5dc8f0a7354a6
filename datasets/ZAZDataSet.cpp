// The SQL dataset. What lives where:
//   life and links        construction, database, transactions, data source, container
//   preparing             statements and field definitions
//   open and close, fetching, record buffers and navigation
//   field values          and calculated fields
//   ISQLObject, editing
//   the streamed option pseudo-properties, the field classes
#include "datasets/ZAZDataSet.h"

#include <ibase.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "dbaccess/FIBDecimals.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/FIBTimer.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/ServerDateTime.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"
#include "datasets/DSContainer.h"
#include "db/DBCommon.h"
#include "db/DBScreen.h"
#include "rtl/DateTime.h"
#include "rtl/FMTBcd.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/ScopeExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "rtl/Utf8.h"
#include "rtl/StringLists.h"

namespace {

// Milliseconds in a day. It turns a whole day count, as an integer-valued field hands it over,
// into the millisecond count a TIMESTAMP slot keeps: day 2 becomes 172800000.
constexpr double MSecsInDay = 86400000.0;

// Reads a value out of a record at whatever byte offset the layout gave it. The copy is needed
// because a slot need not be aligned for T, and reading through a cast pointer would be undefined
// behaviour. p must have sizeof(T) readable bytes.
template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The counterpart of Load for writing. T decides how many bytes are overwritten, so callers name
// it explicitly: Store<int32_t> for a length word must not become an 8-byte write because of its
// argument's type.
template <class T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Callers pass the negated column scale, which is zero or below for a column with decimals: scale
// -2 gives Power10(2) = 100, so a stored 1234 reads as 12.34.
double Power10(int32_t n) { return std::pow(10.0, n); }

// Expects the type without its lowest bit, which in a raw sqltype says that the column is
// nullable. The descriptors hold it stripped; a raw value has to be masked with ~1 first.
bool IsTextType(int16_t t) { return t == SQL_TEXT || t == SQL_VARYING; }

// The most bytes a character takes in a character set (the low byte of a text column's SQL subtype; the
// high byte is its collation): UNICODE_FSS 3, UTF8 and GB18030 4, the double-byte sets 2, every other
// set (NONE, OCTETS, ASCII, the single-byte sets) 1. A column's length in its descriptor is in bytes of
// the character set the descriptor reports: on a UTF8 connection that is UTF8 for every column but those
// of NONE and OCTETS.
int32_t BytesPerCharacter(int32_t sqlsubtype) {
  // The mask drops the collation. A UTF8 column reported with 80 bytes therefore holds 80 / 4 = 20
  // characters, which is the division InternalInitFieldDefs and CreateCache make for a field's
  // Size and a descriptor's CharLength.
  switch (sqlsubtype & 0xFF) {
    case 3: return 3;  // UNICODE_FSS
    case 4:            // UTF8
    case 69: return 4;  // GB18030
    case 5:            // SJIS_0208
    case 6:            // EUCJ_0208
    case 44:           // KSC_5601
    case 56:           // BIG_5
    case 57:           // GB_2312
    case 67:           // GBK
    case 68: return 2;  // CP943C
    default: return 1;
  }
}

// A BCD field that reads or writes its stored integer itself (the value times 10^Size).
const TFIBBCDField* RawBcdField(const TField* field) {
  // A null result, also given for a null field, a calculated BCD field or one without raw access,
  // tells GetFieldData and SetFieldData to exchange a TBcd through the buffer. Otherwise the
  // buffer is a plain 64-bit integer, so both directions must ask this same question.
  auto* bcd = dynamic_cast<const TFIBBCDField*>(field);
  return bcd && bcd->RawAccess() && bcd->FieldKind() == fkData ? bcd : nullptr;
}

// The range of what an integer column holds, as the platform's range error shows it.
[[noreturn]] void ColumnRangeError(TField* field, int64_t least, int64_t greatest, int32_t places) {
  // The limits are the raw integers of the column's width, shown at its number of decimals: a
  // SMALLINT with two places reports -327.68 and 327.67 rather than -32768 and 32767.
  DatabaseErrorFmt("%s must be between %s and %s",
                   {field->DisplayName(), ScaledInt64ToStr(places, least), ScaledInt64ToStr(places, greatest)});
}

// A text longer than its column is refused, naming the field and what the column holds, instead of being
// cut to the column's bytes without a word: a column of NONE or OCTETS holds as many bytes as its length
// (ten Cyrillic letters in a VARCHAR(20)), a column of UTF-8 as many characters.
void CheckTextFitsColumn(TField* field, const TFIBFieldDescr& d, const String& text) {
  // Both tests are needed for a UTF-8 column. With CharLength 10 and DataSize 40, eleven Latin
  // letters take 11 bytes and would pass the byte test, yet the column refuses them; the character
  // count catches this first and gives the clearer message.
  if (d.CountsUtf8) {
    const int32_t characters = Utf8Length(text);
    if (characters > d.CharLength)
      DatabaseErrorFmt("Value too long for field '%s': its column holds %d characters, the text has %d",
                       {field->DisplayName(), d.CharLength, characters});
  }
  if (text.size() > static_cast<size_t>(d.DataSize))
    DatabaseErrorFmt("Value too long for field '%s': its column holds %d bytes, the text takes %d",
                     {field->DisplayName(), static_cast<int32_t>(d.DataSize), static_cast<int32_t>(text.size())});
}

// Bit 7 of a row's status byte: the calculated values kept in the row are valid.
constexpr uint8_t CalcValuesCachedBit = 0x80;
// Marks a saved screen cursor as "nothing was changed".
constexpr TCursor NoSavedCursor = INT16_MIN;

// Fields of these kinds have no column of the select. Their values lie in the calculated area at
// the end of the record, so reads and writes branch off to GetCalcFieldData and SetCalcFieldData
// before a column is looked up.
bool IsCalcKind(const TField* f) { return f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup; }

// Shows the dataset's SQL cursor for the life of the scope.
class TScreenCursorScope {
public:
  // Scopes may nest, as when InternalOpen calls Prepare. The inner scope finds the SQL cursor
  // already showing and saves that one, so its end changes nothing and the outermost scope puts
  // the user's cursor back.
  explicit TScreenCursorScope(const TFIBCustomDataSet* ds) : FDataSet(ds) { ds->ShowSQLScreenCursor(FSaved); }
  ~TScreenCursorScope() { FDataSet->RestoreScreenCursor(FSaved); }
  TScreenCursorScope(const TScreenCursorScope&) = delete;
  TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

private:
  const TFIBCustomDataSet* FDataSet;
  TCursor FSaved = NoSavedCursor;
};

}  // namespace

TFIBCustomDataSet::TFIBCustomDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

// Frees the helper objects. The five statements are missing here because CreateOwnedStatement
// makes the dataset their owner, and the component base destroys what it owns. Detaching from
// transactions, container and master has happened before, in BeforeDestruction.
TFIBCustomDataSet::~TFIBCustomDataSet() {
  FreeAndNil(FCache);
  FreeAndNil(FDataLink);
  FreeAndNil(FFilterParser);
  FreeAndNil(FSQLs);
  FreeAndNil(FAutoUpdateOptions);
}

// The statements are made here and not in the constructor. The SQL accessors, UpdateTransaction
// and SetDatabase dereference them without a test, so nothing may use those before this has run.
void TFIBCustomDataSet::AfterConstruction() {
  TDataSet::AfterConstruction();
  FDelete = CreateOwnedStatement("DeleteQuery");
  FInsert = CreateOwnedStatement("InsertQuery");
  FRefresh = CreateOwnedStatement("RefreshQuery");
  FUpdate = CreateOwnedStatement("UpdateQuery");
  FSelect = CreateOwnedStatement("SelectQuery");
  FAutoUpdateOptions = New<TAutoUpdateOptions>(this);
  // Eight bytes: the 32-bit record number followed by the 32-bit slot of the ring, as
  // GetBookmarkData writes them and MoveToBookmarkSlot reads them back at offset 4.
  SetBookmarkSize(8);
  InitMasterLinks();
}

// The dataset is closed first, while its transactions, container and links are still attached.
// Then the handlers are taken off both transactions, which can outlive the dataset and would
// otherwise call into a destroyed object. UpdateTransaction reads the update statement, so this
// has to come before the statements are destroyed.
void TFIBCustomDataSet::BeforeDestruction() {
  if (Active()) SetActive(false);
  BindTransactionEvents(FTransaction, true, false);
  BindTransactionEvents(UpdateTransaction(), false, false);
  SetContainer(nullptr);
  FDataLink->SetDataSource(nullptr);
  ReleaseMasterLinks();
  TDataSet::BeforeDestruction();
}

// On failure the caller's pointer is cleared as well, so a value left over from an earlier query
// cannot be taken for an interface.
int32_t TFIBCustomDataSet::QueryInterface(const TGUID& iid, void** obj) {
  if (void* p = InterfaceByIID(iid)) {
    *obj = p;
    return RTL_S_OK;
  }
  *obj = nullptr;
  return RTL_E_NOINTERFACE;
}

TFIBQuery* TFIBCustomDataSet::CreateOwnedStatement(const String& name) {
  auto* q = New<TFIBQuery>(this);
  // Execution must not step onto the first row by itself: FetchRecord, RefreshRecord and
  // ExecModify each ask for it with their own FetchNext after ExecQuery.
  q->SetGoToFirstRecordOnExecute(false);
  q->SetParamCheck(true);
  q->SetName(name);
  return q;
}

// Moves the dataset and its five statements to another connection. This is refused while open,
// since the cursor belongs to the old connection; giving the same connection again does nothing
// and is allowed at that time too.
void TFIBCustomDataSet::SetDatabase(TFIBDatabase* value) {
  if (value == FDatabase) return;
  if (FIsOpen) RaiseClientError(28, {" change database ", FullComponentName(this)});
  FDatabase = value;
  for (TFIBQuery* q : {FSelect, FInsert, FUpdate, FDelete, FRefresh}) q->SetDatabase(value);
  // A prepared statement belongs to the connection it was prepared on. Clearing the flag makes the
  // next InternalOpen prepare again and rebuild the field definitions.
  FIsPrepared = false;
  // A connection with its own update transaction lends it to datasets that have none of their own.
  const bool loading = ComponentState().Contains(csLoading) || (value && value->ComponentState().Contains(csLoading));
  // While a form is loading nothing is adopted, because the stream may still bring the dataset's
  // own update transaction. An update transaction equal to the read transaction counts as having
  // none of its own.
  if (value && value->DefaultUpdateTransaction() && !loading &&
      (!UpdateTransaction() || UpdateTransaction() == FTransaction))
    SetUpdateTransaction(value->DefaultUpdateTransaction());
  SyncLinkObject();
}

// Sets the read transaction. Whether the writing statements follow is decided by comparing the
// select's transaction with the delete's before anything is changed; after the select statement
// has moved, that comparison would no longer say whether they were shared.
void TFIBCustomDataSet::SetTransaction(TFIBTransaction* value) {
  if (FIsOpen) RaiseClientError(28, {" change transaction ", FullComponentName(this)});
  // Statements that shared the read transaction keep sharing it; a separate update transaction stays.
  const bool shared = FSelect->Transaction() == FDelete->Transaction();
  // The old transaction is reached through the select statement, so its handlers come off before
  // the statement gets the new one. Both roles are removed, as one transaction may have been
  // serving for reading and for updates.
  BindTransactionEvents(FSelect->Transaction(), true, false);
  BindTransactionEvents(FSelect->Transaction(), false, false);
  FTransaction = value;
  if (value) value->FreeNotification(this);
  FSelect->SetTransaction(value);
  BindTransactionEvents(value, true, true);
  if (shared) {
    for (TFIBQuery* q : {FRefresh, FDelete, FInsert, FUpdate}) q->SetTransaction(value);
    BindTransactionEvents(value, false, true);
  } else {
    // With separate transactions the update side keeps its own. Binding it again does no harm,
    // since BindTransactionEvents removes a handler before adding it.
    BindTransactionEvents(FDelete->Transaction(), false, true);
    // With its own update transaction in place, the refresh statement follows the read transaction
    // only if it is set to run there.
    if (FRefreshTransactionKind == tkReadTransaction) FRefresh->SetTransaction(value);
  }
  SyncLinkObject();
}

TFIBTransaction* TFIBCustomDataSet::UpdateTransaction() const { return FUpdate->Transaction(); }

// Gives the three writing statements another transaction, and the refresh statement too when it is
// set to run in the update transaction. Null is accepted here; ExecModify and
// EnsureUpdateTransactionActive raise an error later if there is still none.
void TFIBCustomDataSet::SetUpdateTransaction(TFIBTransaction* value) {
  if (FRefreshTransactionKind == tkUpdateTransaction) FRefresh->SetTransaction(value);
  // Has to precede the loop: the delete statement is the way to the previous update transaction,
  // and once it has moved, the old handlers could not be found.
  BindTransactionEvents(FDelete->Transaction(), false, false);
  for (TFIBQuery* q : {FDelete, FInsert, FUpdate}) q->SetTransaction(value);
  if (value) {
    value->FreeNotification(this);
    BindTransactionEvents(value, false, true);
  }
}

// Moves the refresh statement at once and remembers the choice, so that later calls of
// SetTransaction and SetUpdateTransaction know which of the two it follows.
void TFIBCustomDataSet::SetRefreshTransactionKind(TTransactionKind value) {
  FRefresh->SetTransaction(value == tkReadTransaction ? FTransaction : UpdateTransaction());
  FRefreshTransactionKind = value;
}

// Registers (add) or only removes the four handlers of one role. The role, read or update, picks a
// separate set of methods, so a transaction that serves both carries eight handlers and removing
// one role leaves the other. A null transaction is ignored, which lets callers pass whatever is
// currently set.
void TFIBCustomDataSet::BindTransactionEvents(TFIBTransaction* tr, bool read, bool add) {
  if (!tr) return;
  using T = TFIBCustomDataSet;
  const TNotifyEvent beforeStart = read ? TNotifyEvent(this, &T::DoBeforeStartTransaction)
                                        : TNotifyEvent(this, &T::DoBeforeStartUpdateTransaction);
  const TNotifyEvent afterStart = read ? TNotifyEvent(this, &T::DoAfterStartTransaction)
                                       : TNotifyEvent(this, &T::DoAfterStartUpdateTransaction);
  const TEndTrEvent beforeEnd = read ? TEndTrEvent(this, &T::DoBeforeEndTransaction)
                                     : TEndTrEvent(this, &T::DoBeforeEndUpdateTransaction);
  const TEndTrEvent afterEnd = read ? TEndTrEvent(this, &T::DoAfterEndTransaction)
                                    : TEndTrEvent(this, &T::DoAfterEndUpdateTransaction);
  // Removed first: a handler is registered once, however often the same transaction is given again.
  tr->RemoveEvent(tekBeforeStart, beforeStart);
  tr->RemoveEvent(tekAfterStart, afterStart);
  tr->RemoveEndEvent(tekBeforeEnd, beforeEnd);
  tr->RemoveEndEvent(tekAfterEnd, afterEnd);
  // Without add the call ends here, with the handlers of this role gone.
  if (!add) return;
  tr->AddEvent(tekBeforeStart, beforeStart);
  tr->AddEvent(tekAfterStart, afterStart);
  tr->AddEndEvent(tekBeforeEnd, beforeEnd);
  tr->AddEndEvent(tekAfterEnd, afterEnd);
}

// This and the seven handlers after it pass a transaction's events on to the dataset's own events,
// when those are assigned. BindTransactionEvents decides which four of them a transaction calls.
void TFIBCustomDataSet::DoBeforeStartTransaction(TObject* sender) {
  if (BeforeStartTransaction.Assigned()) BeforeStartTransaction(sender);
}
void TFIBCustomDataSet::DoAfterStartTransaction(TObject* sender) {
  if (AfterStartTransaction.Assigned()) AfterStartTransaction(sender);
}
void TFIBCustomDataSet::DoBeforeEndTransaction(TFIBTransaction* sender, TTransactionAction action, bool force) {
  if (BeforeEndTransaction.Assigned()) BeforeEndTransaction(sender, action, force);
}
void TFIBCustomDataSet::DoAfterEndTransaction(TFIBTransaction* sender, TTransactionAction action, bool force) {
  if (AfterEndTransaction.Assigned()) AfterEndTransaction(sender, action, force);
}
void TFIBCustomDataSet::DoBeforeStartUpdateTransaction(TObject* sender) {
  if (BeforeStartUpdateTransaction.Assigned()) BeforeStartUpdateTransaction(sender);
}
void TFIBCustomDataSet::DoAfterStartUpdateTransaction(TObject* sender) {
  if (AfterStartUpdateTransaction.Assigned()) AfterStartUpdateTransaction(sender);
}
void TFIBCustomDataSet::DoBeforeEndUpdateTransaction(TFIBTransaction* sender, TTransactionAction action,
                                                     bool force) {
  if (BeforeEndUpdateTransaction.Assigned()) BeforeEndUpdateTransaction(sender, action, force);
}
void TFIBCustomDataSet::DoAfterEndUpdateTransaction(TFIBTransaction* sender, TTransactionAction action,
                                                    bool force) {
  if (AfterEndUpdateTransaction.Assigned()) AfterEndUpdateTransaction(sender, action, force);
}

// Starts the update transaction only under poStartTransaction. Without that option, or without a
// transaction, nothing happens and no error is raised: the application is then expected to have
// started it.
void TFIBCustomDataSet::StartUpdateTransaction() {
  TFIBTransaction* tr = UpdateTransaction();
  if (tr && !tr->InTransaction() && FOptions.Contains(poStartTransaction)) tr->StartTransaction();
}

void TFIBCustomDataSet::AutoCommitUpdate() {
  TFIBTransaction* tr = UpdateTransaction();
  // Makes the change just written permanent when AutoCommit is on. A transaction that is not
  // running has nothing to commit.
  if (!FAutoCommit || !tr || !tr->InTransaction()) return;
  // When updates run in the read transaction, a plain commit would also close the select's open
  // cursor and cut off the rows not yet fetched. CommitRetaining keeps the transaction's context
  // and with it the cursor.
  if (tr == FTransaction || tr->TimeoutAction() == TACommitRetaining) tr->CommitRetaining();
  else tr->Commit();
}

// Stricter than StartUpdateTransaction: a missing transaction is an error, reported under the name
// of the owner where there is one, and the transaction is made active whatever the options say.
void TFIBCustomDataSet::EnsureUpdateTransactionActive() {
  TFIBTransaction* tr = UpdateTransaction();
  if (!tr) RaiseClientError(22, {FullComponentName(Owner() ? Owner() : this)});
  tr->EnsureActive();
}

// saved comes back as NoSavedCursor when there is nothing to undo: no SQL cursor is chosen
// (crDefault) or there is no screen. RestoreScreenCursor relies on that marker and must be given
// the same variable.
void TFIBCustomDataSet::ShowSQLScreenCursor(TCursor& saved) const {
  saved = NoSavedCursor;
  if (FSQLScreenCursor == crDefault || !DBScreenAvailable()) return;
  saved = DBScreenCursor();
  if (saved != FSQLScreenCursor) SetDBScreenCursor(FSQLScreenCursor);
}

void TFIBCustomDataSet::RestoreScreenCursor(TCursor saved) const {
  if (saved == NoSavedCursor || !DBScreenAvailable()) return;
  // A saved cursor equal to the SQL cursor means that an enclosing scope had set it already. It is
  // left showing for that scope to restore.
  if (saved != FSQLScreenCursor) SetDBScreenCursor(saved);
}

// A source that leads back to this dataset would make it its own master, directly or through
// others, and each move would trigger the next without end. Null detaches the dataset from its
// master.
void TFIBCustomDataSet::SetDataSource(TDataSource* value) {
  if (value && IsLinkedTo(value)) RaiseClientError(50, {FullComponentName(this)});
  FDataLink->SetDataSource(value);
}

TDataSource* TFIBCustomDataSet::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

// Keeps both sides in step: the old container forgets the dataset before the new one lists it. The
// free notification lets Notification clear FContainer if the container is destroyed first.
void TFIBCustomDataSet::SetContainer(TDataSetsContainer* value) {
  if (value == FContainer) return;
  if (FContainer) {
    FContainer->RemoveDataSet(this);
    FContainer->RemoveFreeNotification(this);
  }
  FContainer = value;
  if (value) {
    value->AddDataSet(this);
    value->FreeNotification(this);
  }
}

// Called when a component goes away. The pointers to the container and the read transaction are
// cleared here so that a later call does not use a freed object; operations other than removal
// need no reaction.
void TFIBCustomDataSet::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FContainer) FContainer = nullptr;
  if (component == FTransaction) FTransaction = nullptr;
}

TStrings* TFIBCustomDataSet::SelectSQL() const { return FSelect->SQL(); }
TStrings* TFIBCustomDataSet::InsertSQL() const { return FInsert->SQL(); }
TStrings* TFIBCustomDataSet::UpdateSQL() const { return FUpdate->SQL(); }
TStrings* TFIBCustomDataSet::DeleteSQL() const { return FDelete->SQL(); }
TStrings* TFIBCustomDataSet::RefreshSQL() const { return FRefresh->SQL(); }

// Null is returned for a value outside the five kinds. SetDataSetSQL uses the result without a
// test, so its kind has to be one of them.
TStrings* TFIBCustomDataSet::DataSetSQL(TDataSetSQLKind kind) {
  switch (kind) {
    case dskSelect: return SelectSQL();
    case dskUpdate: return UpdateSQL();
    case dskDelete: return DeleteSQL();
    case dskInsert: return InsertSQL();
    case dskRefresh: return RefreshSQL();
  }
  return nullptr;
}

void TFIBCustomDataSet::SetDataSetSQL(TDataSetSQLKind kind, TStrings* value) { DataSetSQL(kind)->Assign(value); }

// Without a connection there is nobody to ask, and dialect 3 is assumed.
int32_t TFIBCustomDataSet::ConnectionSQLDialect() { return FDatabase ? FDatabase->SQLDialect() : 3; }

// psSQLINT64ToBCD and psUseLargeIntField pick the field type of 64-bit columns in
// InternalInitFieldDefs, so they cannot change under fields that are bound to an open record. The
// test compares the old and the new value of just the type options; the others may change at that
// time.
void TFIBCustomDataSet::SetPrepareOptions(TpPrepareOptions value) {
  const TpPrepareOptions typeOptions{psUseBooleanField, psSQLINT64ToBCD, psUseLargeIntField};
  if ((value * typeOptions) != (FPrepareOptions * typeOptions) && FIsOpen)
    RaiseClientError(28, {"change psUseBooleanField or psSQLINT64ToBCD or psUseLargeIntField\r\n",
                          FullComponentName(this)});
  FPrepareOptions = value;
  // The definitions are rebuilt from the statement as it stands; a new prepare is not needed,
  // since the options change how columns are mapped and not the columns themselves.
  if (FIsPrepared) {
    FieldDefs()->Clear();
    InternalInitFieldDefs();
  }
}

// Completes a half-configured dataset: a missing connection is taken from the transaction, a
// missing transaction from the connection. What is still missing after both attempts is an error.
// The transaction is started here only under poStartTransaction.
void TFIBCustomDataSet::CheckDatabaseAndTransaction() {
  if (!FDatabase && FTransaction) SetDatabase(FTransaction->DefaultDatabase());
  if (!FTransaction && FDatabase) SetTransaction(FDatabase->DefaultTransaction());
  if (!FDatabase) RaiseClientError(22, {FullComponentName(this)});
  if (!FTransaction) RaiseClientError(22, {FullComponentName(this)});
  if (!FTransaction->InTransaction() && FOptions.Contains(poStartTransaction)) FTransaction->StartTransaction();
}

// --- preparing and field definitions ---------------------------------------------------------------------

void TFIBCustomDataSet::Prepare() {
  // Needs a connection, a transaction and a select text, checked in that order. A statement that
  // is prepared already is not prepared again, but the field definitions are rebuilt in either
  // case.
  TScreenCursorScope cursor(this);
  CheckDatabaseAndTransaction();
  if (StringsAreBlank(SelectSQL())) RaiseClientError(37, {"Prepare " + FullComponentName(this)});
  if (!FSelect->Prepared()) FSelect->Prepare();
  // Must be set before the call below: InternalInitFieldDefs calls Prepare when the flag is off,
  // and the two would call each other without end.
  FIsPrepared = true;
  InternalInitFieldDefs();
}

void TFIBCustomDataSet::UnPrepare() {
  for (TFIBQuery* q : {FSelect, FDelete, FInsert, FUpdate}) q->FreeHandle();
  // The next InternalOpen sees the cleared flag and goes through Prepare again.
  FIsPrepared = false;
}

void TFIBCustomDataSet::InternalInitFieldDefs() {
  // Translates the columns of the prepared select into field definitions. Called on an unprepared
  // dataset it hands over to Prepare, which comes back here once the statement's columns are
  // known.
  if (!FIsPrepared) {
    Prepare();
    return;
  }
  TFieldDefs* defs = FieldDefs();
  // Every BeginUpdate needs its EndUpdate, so the failure path below ends the update as well
  // before passing the error on.
  defs->BeginUpdate();
  try {
    defs->Clear();
    for (int32_t i = 0; i < FSelect->GetFieldCount(); ++i) {
      TFIBXSQLVAR* v = FSelect->Fields(i);
      const int32_t type = v->GetSQLType();
      const int32_t scale = v->GetSQLScale();
      TFieldType ft = ftUnknown;
      int32_t size = 0;
      switch (type) {
        case SQL_VARYING:
        case SQL_TEXT:
          ft = v->GetXSQLVAR()->sqlsubtype == 3 ? ftWideString : ftString;  // character set UNICODE_FSS
          // A text field's Size counts characters, as the column's declared length does; the descriptor
          // gives its length in bytes (the record keeps that many).
          size = v->GetSQLLen() / BytesPerCharacter(v->GetXSQLVAR()->sqlsubtype);
          // A 16-byte column of a GUID domain holds the GUID's bytes; the field shows its text.
          if (v->GetSQLLen() == 16 && FPrepareOptions.Contains(psUseGuidField) && IsGuidColumn(v)) {
            // The text of a GUID is 32 hexadecimal digits, 4 hyphens and 2 braces, hence 38
            // characters, although the column itself stores 16 bytes.
            ft = ftGuid;
            size = 38;
          }
          break;
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT:
          ft = ftFloat;
          break;
        case SQL_LONG:
        case SQL_SHORT:
          // Small integer columns with decimals are shown as floating numbers: a NUMERIC stored as
          // 1234 with scale -2 becomes 12.34. Without decimals the field takes the column's own
          // width.
          if (scale < 0) ft = ftFloat;
          else if (type == SQL_SHORT) ft = ftSmallint;
          else ft = ftInteger;
          break;
        case SQL_TIMESTAMP: ft = ftDateTime; break;
        case SQL_BLOB:
          ft = v->GetSQLSubtype() == 1 ? ftMemo : ftBlob;
          // What the record holds for a blob or an array is the server's 8-byte identifier, not
          // its contents.
          size = 8;
          break;
        case SQL_ARRAY:
          ft = ftBytes;
          size = 8;
          break;
        case SQL_TYPE_TIME: ft = ftTime; break;
        case SQL_TYPE_DATE: ft = ftDate; break;
        case SQL_INT64:
          if (scale < 0) {
            // Up to four decimals the field is BCD in any case. With more, as for scale -6, it is
            // BCD only when psSQLINT64ToBCD asks for it and otherwise a floating field, which
            // cannot show all digits of a large 64-bit value. Size then counts the decimals.
            ft = scale >= -4 || FPrepareOptions.Contains(psSQLINT64ToBCD) ? ftBCD : ftFloat;
            if (ft == ftBCD) size = -scale;
          } else {
            // A whole 64-bit number becomes a BCD field with Size 0 unless large integer fields
            // are asked for.
            ft = FPrepareOptions.Contains(psUseLargeIntField) ? ftLargeint : ftBCD;
          }
          break;
        case SQLTypeBoolean:
        case SQLTypeBoolean64: ft = ftBoolean; break;
        default: break;
      }
      // A column of a type not mapped above gets no definition and so no default field. It still
      // has its place in the record, because CreateCache lays out the statement's columns and not
      // the definitions.
      if (ft == ftUnknown) continue;
      // A persistent BCD field counts the column's places: the record holds the value at that scale.
      if (ft == ftBCD && !Active())
        if (auto* persistent = dynamic_cast<TBCDField*>(FindField(v->Name()));
            persistent && persistent->FieldKind() == fkData && persistent->Size() != size)
          persistent->SetSize(size);
      // A persistent text field takes its column's length in characters: one kept from a form made before
      // the column grew would show its values cut, and one wider than the column would take texts the
      // column refuses.
      if ((ft == ftString || ft == ftWideString) && !Active())
        if (auto* persistent = dynamic_cast<TStringField*>(FindField(v->Name()));
            persistent && persistent->FieldKind() == fkData && persistent->DataType() != ftGuid &&
            persistent->Size() != size)
          persistent->SetSize(size);
      TFieldDef* def = defs->AddFieldDef();
      def->SetName(v->Name());
      def->SetDataType(ft);
      def->SetSize(size);
      // The number is the 1-based column of the select and not the index among the definitions,
      // which may have gaps. ColumnOf and CreateCache get back to the column through it.
      def->SetFieldNo(i + 1);
    }
  } catch (...) {
    defs->EndUpdate();
    throw;
  }
  defs->EndUpdate();
}

// --- open and close ---------------------------------------------------------------------------------------

void TFIBCustomDataSet::CreateCache() {
  FreeBlobStreams();  // the rows are fetched again with empty slots
  // Builds everything whose size depends on the select's columns: the record layout with its
  // descriptors, the row cache, and the two full-size buffers for fetching and for old values. The
  // counters are reset at the end, so the dataset stands before its first row with nothing
  // fetched.
  std::vector<TFIBColumnInfo> columns;
  int32_t blobCount = 0;
  for (int32_t i = 0; i < FSelect->GetFieldCount(); ++i) {
    TFIBXSQLVAR* v = FSelect->Fields(i);
    TFieldDef* def = nullptr;
    for (int32_t k = 0; k < FieldDefs()->Count(); ++k)
      if (FieldDefs()->Items(k)->FieldNo() == i + 1) def = FieldDefs()->Items(k);
    const int16_t type = static_cast<int16_t>(v->GetXSQLVAR()->sqltype);
    // The raw type still carries the nullable bit, which has to be masked off before comparing.
    if ((type & ~1) == SQL_BLOB) ++blobCount;
    columns.push_back({type, static_cast<int16_t>(v->GetSQLScale()), static_cast<int16_t>(v->GetSQLLen()),
                       v->GetSQLName(), def ? def->DataType() : ftUnknown});
  }
  // The option is read once per open. Changing Options later must not alter how rows are
  // addressed, because the row size was computed with this answer.
  FCalcFieldsCached = FOptions.Contains(poCacheCalcFields);
  FLayout = BuildRecordLayout(columns, FDescrs, blobCount, CalcFieldsSize(), FCalcFieldsCached);
  for (int32_t i = 0; i < FDescrs.Count(); ++i) {
    TFIBFieldDescr* d = FDescrs.Items(i);
    if (!IsTextType(d->SQLType)) continue;
    const int32_t charset = FSelect->Fields(i)->GetXSQLVAR()->sqlsubtype & 0xFF;
    // Derived from the bytes: a UTF8 column with DataSize 80 gets CharLength 20.
    // CheckTextFitsColumn measures texts against it, and GetFieldData refuses a field whose Size
    // is below it.
    d->CharLength = d->DataSize / BytesPerCharacter(charset);
    d->CountsUtf8 = charset == 3 || charset == 4 ? 1 : 0;  // UNICODE_FSS, UTF8
  }
  FreeAndNil(FCache);
  FCache = New<TRecordsCache>(FBufferChunks, FLayout.LongColumnCount, FLayout.RowSize, FLayout.RecordBufferSize);
  FCache->AddBlock();
  for (int32_t i = 0; i < FDescrs.Count(); ++i) {
    const TFIBFieldDescr* d = FDescrs.Items(i);
    // The long text columns are declared before the first row is written. StringColumn counts from
    // 0 while the cache counts columns from 1, and the cache's offsets start at the status byte,
    // so the part of the record before it is subtracted.
    if (d->IsLongString) FCache->SetStringColumn(d->StringColumn + 1, d->Offset - CacheRowOffset, d->DataSize);
  }
  FFetchBuffer.assign(static_cast<size_t>(FLayout.RecordBufferSize), 0);
  FOldBuffer.assign(static_cast<size_t>(FLayout.RecordBufferSize), 0);
  FFetchedCount = 0;
  FHiddenCount = 0;
  // -1 stands for "before the first row"; the first gmNext of GetCachedRecord moves to 0 and
  // fetches that row.
  FCurrentIndex = -1;
  FCursorAtEnd = false;
  ResetCachedUpdates();
}

// Opens in a fixed order: prepared statement, field objects, parameters, execution, cache, local
// order and filter. A statement that is no select is merely executed; the method then returns
// without a cache and without touching FIsOpen.
void TFIBCustomDataSet::InternalOpen() {
  TScreenCursorScope cursor(this);
  if (!FIsPrepared || !FSelect->Prepared() || FieldDefs()->Count() == 0) Prepare();
  if (FSelect->SQLType() != SQLSelect && FSelect->SQLType() != SQLSelectForUpdate) {
    FSelect->ExecQuery();
    return;
  }
  // Field objects are created from the definitions only when the dataset has none of its own.
  SetDefaultFields(FieldCount() == 0);
  if (DefaultFields()) CreateFields();
  // Binding fixes the fields' offsets and the size of the calculated area, which CreateCache needs
  // for the record layout.
  BindFields(true);
  for (int32_t i = 0; i < FieldCount(); ++i) {
    auto* blob = dynamic_cast<TFIBBlobField*>(Fields()->Fields(i));
    // FieldNo is 1-based, so a blob field without a column yields -1 and is passed over. The
    // others take the sub type their column really has, in place of one stored with a persistent
    // field.
    const int32_t column = blob ? blob->FieldNo() - 1 : -1;
    if (blob && blob->FieldKind() == fkData && column >= 0 && column < FSelect->GetFieldCount())
      blob->SetSubType(FSelect->Fields(column)->GetSQLSubtype());
  }
  DoAskRecordCount();
  // The master's current values have to be in the parameters before the select runs, or the
  // details of another master row would be read.
  SetParamsFromMaster();
  FSelect->ExecQuery();
  FIsOpen = FSelect->Open();
  // Comes after the execution and before any fetch: FetchRecord writes straight into the cache and
  // takes its buffer size from the layout made here.
  CreateCache();
  OpenLocalOrderAndFilter();
  OpenCacheModel();
}

void TFIBCustomDataSet::DoAfterOpen() {
  // A reopen that was waiting for the master to come to rest is not needed any more, since the
  // dataset has just been opened.
  if (FMasterWaitTimer) FMasterWaitTimer->SetEnabled(false);
  ApplyFieldSettings();
  FillFieldInfoAfterOpen();
  TDataSet::DoAfterOpen();
  // The field settings and the application's AfterOpen handler have run by now, so the sort is
  // restored on fields in their final state. Fetching everything comes last.
  RestoreLocalSortAfterOpen();
  if (FOptions.Contains(poFetchAll)) FetchAll();
}

// The cursor is closed first and the handles, where the option asks for it, are freed last. The
// blob streams are released while the cache still exists. Clearing the descriptors makes ColumnOf
// answer -1, so a late field access finds no column in place of stale offsets.
void TFIBCustomDataSet::InternalClose() {
  if (FSelect->Open()) FSelect->CloseCursor();
  CloseCacheModel();
  FCurrentIndex = -1;
  FIsOpen = false;
  FFetchedCount = 0;
  FHiddenCount = 0;
  FreeBlobStreams();
  FreeAndNil(FCache);
  FFilterFields.clear();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FDescrs.Clear();
  if (FOptions.Contains(poFreeHandlesAfterClose)) UnPrepare();
}

// Rethrows the exception being handled, so it may be called only from inside a catch block;
// anywhere else a bare throw ends the program.
void TFIBCustomDataSet::InternalHandleException() { throw; }

// --- fetching ---------------------------------------------------------------------------------------------

void TFIBCustomDataSet::ReadRowFromStatement(TFIBXSQLDA* row, uint8_t* buffer, bool byName) {
  // Copies one row of the statement into a record buffer, column by column of the layout. The
  // select is read by position. A refresh statement may name its columns in another order or
  // return fewer, so it is read by name, and a column it lacks keeps the value the buffer already
  // has.
  for (int32_t i = 0; i < FDescrs.Count(); ++i) {
    TFIBXSQLVAR* var = byName ? row->FindByName(FSelect->Fields(i)->Name()) : row->GetVar(i);
    if (!var) continue;
    const TFIBFieldDescr* d = FDescrs.Items(i);
    const fbapi::XSQLVAR* x = var->GetXSQLVAR();
    if ((x->sqltype & ~1) != d->SQLType) continue;  // a refresh column of another type is not taken
    uint8_t* target = buffer + d->Offset;
    // Null needs both signs: the lowest bit of the type says that the column is nullable, and the
    // indicator is then -1.
    const bool isNull = (x->sqltype & 1) && x->sqlind && *x->sqlind == -1;
    // Has to happen before the new identifier overwrites the slot, while the old one can still be
    // compared with it.
    if (d->SQLType == SQL_BLOB) DropChangedBlobSlot(buffer, i, x->sqldata, isNull);
    buffer[NullFlagsOffset + i] = isNull ? 1 : 0;
    if (d->SubMsOffset >= 0) buffer[d->SubMsOffset] = 0;
    if (isNull) {
      // For a long text the length word says it all. Other slots are cleared completely, so no
      // bytes of an earlier value stay behind the null flag.
      if (d->IsLongString) Store<int32_t>(target, 0);
      else std::memset(target, 0, static_cast<size_t>(d->DataSize));
      continue;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(x->sqldata);
    switch (d->SQLType) {
      case SQL_TEXT:
      case SQL_VARYING: {
        int32_t length = x->sqllen;
        const uint8_t* chars = data;
        if (d->SQLType == SQL_VARYING) {
          // A VARCHAR arrives with a 16-bit length in front of its characters; a CHAR has none and
          // fills its whole declared length.
          length = Load<uint16_t>(data);
          chars = data + 2;
        } else if (d->Kind != 1) {
          // A multi-byte CHAR(n) comes padded to n times the widest character: keep its n characters.
          length = FixedTextLength(x->sqlsubtype, reinterpret_cast<const char*>(chars), length);
        }
        if (d->IsLongString) {
          // Fixed-length values come padded with blanks: the cache keeps them without.
          if (d->SQLType == SQL_TEXT)
            while (length > 0 && chars[length - 1] <= 32) --length;
          length = std::min<int32_t>(length, d->DataSize);
          // A long text is kept as a length word followed by its characters, the form the cache
          // uses too. The closing zero is written only if the slot has room for it, so readers
          // must go by the length.
          Store<int32_t>(target, length);
          std::memcpy(target + 4, chars, static_cast<size_t>(length));
          if (length < d->DataSize) target[4 + length] = 0;
        } else {
          length = std::min<int32_t>(length, d->DataSize);
          // A short text has no length word: GetFieldData and ColumnValue end it at the first zero
          // byte. The rest therefore has to be cleared, or a refresh that brings "ABC" over
          // "HELLO" would read back as "ABCLO".
          std::memcpy(target, chars, static_cast<size_t>(length));
          if (length < d->DataSize) std::memset(target + length, 0, static_cast<size_t>(d->DataSize - length));
        }
        break;
      }
      case SQL_TIMESTAMP: {
        const auto ts = Load<fbapi::ISC_TIMESTAMP>(data);
        // The slot keeps whole milliseconds, while the server counts in tenths of one. The
        // remainder goes into a byte of its own: 12345 ticks are stored as 1234 ms and 5.
        // ServerFormOfColumn puts the two together again, so a value that was not changed goes
        // back exactly as read.
        Store<double>(target, TServerTimeStamp::ToMSecs(ts));
        buffer[d->SubMsOffset] = static_cast<uint8_t>(ts.timestamp_time % server_datetime::TicksPerMSec);
        break;
      }
      case SQL_TYPE_DATE:
        Store<int32_t>(target, TServerDate::ToTimeStampDate(Load<ISC_DATE>(data)));
        break;
      case SQL_TYPE_TIME: {
        const auto t = Load<ISC_TIME>(data);
        Store<int32_t>(target, TServerTime::ToMSecs(t));
        buffer[d->SubMsOffset] = static_cast<uint8_t>(t % server_datetime::TicksPerMSec);
        break;
      }
      default:
        // Numbers, blob identifiers and the like are taken as they come, limited by the smaller of
        // the two lengths so that neither side is overrun.
        std::memcpy(target, data, static_cast<size_t>(std::min<int32_t>(d->DataSize, x->sqllen)));
        break;
    }
  }
}

// Takes one more row from the server into the cache. The result is false when the dataset is
// closed or the cursor is exhausted; the end is remembered, so the statement is not asked for
// another row after its last one.
bool TFIBCustomDataSet::FetchRecord() {
  if (FCursorAtEnd || !FIsOpen) return false;
  TFIBXSQLDA* row = FSelect->FetchNext();
  if (!row) {
    FCursorAtEnd = true;
    return false;
  }
  // Clears what the preceding row left in the shared buffer, including the calculated area and its
  // "cached" bit, which ReadRowFromStatement does not write.
  std::fill(FFetchBuffer.begin(), FFetchBuffer.end(), uint8_t{0});
  ReadRowFromStatement(row, FFetchBuffer.data(), false);
  FCache->WriteRow(CacheRowOf(FFetchedCount), FFetchBuffer.data() + CacheRowOffset, true);
  bool stop = false;
  // The handler is given the 0-based index of the new row, as the count goes up only afterwards.
  // It has to go up before Abort below, or the row already in the cache would be written over by
  // the next fetch.
  if (AfterFetchRecord.Assigned()) AfterFetchRecord(FSelect, FFetchedCount, stop);
  ++FFetchedCount;
  // The handler keeps the row it saw and ends the fetch.
  if (stop) Abort();
  return true;
}

void TFIBCustomDataSet::FetchAll() {
  if (!FIsOpen) return;
  TScreenCursorScope cursor(this);
  // If the end had been reached before, nothing new can arrive and the view needs no refresh. The
  // resynchronisation is also left out during an edit, whose buffer it would read again from the
  // cache.
  const bool wasEnd = FCursorAtEnd;
  while (FetchRecord()) {
  }
  if (!wasEnd && State() == dsBrowse) Resync({});
}

// --- record buffers and navigation -----------------------------------------------------------------------

TRecordBuffer TFIBCustomDataSet::AllocRecordBuffer() {
  // The parentheses at the end zero the buffer. It is allocated as an array of bytes, so
  // FreeRecordBuffer has to cast back to the same type before delete[].
  auto* b = new uint8_t[static_cast<size_t>(FLayout.RecordBufferSize)]();
  return reinterpret_cast<TRecordBuffer>(b);
}

void TFIBCustomDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] reinterpret_cast<uint8_t*>(buffer);
  buffer = nullptr;
}

// The platform's record size is 16 bits wide; a record holding long texts in place may be larger, so the
// dataset's own copies of a record take the layout's size (and the ring its GetRecordBufferSize).
uint16_t TFIBCustomDataSet::GetRecordSize() const { return static_cast<uint16_t>(FLayout.RecordBufferSize); }

bool TFIBCustomDataSet::RowIsVisible(int32_t position0) const {
  // The ring of a unidirectional dataset is neither filtered nor hidden from.
  if (FUniDirectional) return true;
  return IsStatusVisible(FCache->RowAddress(position0 + 1)[0]) && RowPassesFilter(position0);
}

// Steps the cache index and copies the row found there. Rows that are hidden or filtered out are
// stepped over in both directions, and moving forward fetches from the server as soon as the cache
// has no further row.
TGetResult TFIBCustomDataSet::GetCachedRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) {
  switch (getMode) {
    case gmNext:
      for (;;) {
        if (FCurrentIndex + 1 >= FFetchedCount && !FetchRecord()) {
          // At the end the index stands one past the last row, so that a following gmPrior arrives
          // at that last row.
          FCurrentIndex = FFetchedCount;
          return grEOF;
        }
        ++FCurrentIndex;
        if (RowIsVisible(FCurrentIndex)) break;
      }
      break;
    case gmPrior:
      for (;;) {
        if (FCurrentIndex <= 0) {
          FCurrentIndex = -1;
          return grBOF;
        }
        // The cap handles an index beyond the fetched rows: with 5 rows and the index at 5 the
        // step leads to 4, the last one.
        FCurrentIndex = std::min(FCurrentIndex, FFetchedCount) - 1;
        if (RowIsVisible(FCurrentIndex)) break;
      }
      break;
    case gmCurrent:
      if (FCurrentIndex < 0 || FCurrentIndex >= FFetchedCount || !RowIsVisible(FCurrentIndex)) {
        if (doCheck) DatabaseError("No Records", this);
        return grError;
      }
      break;
  }
  auto* b = reinterpret_cast<uint8_t*>(buffer);
  FCache->ReadRow(CacheRowOf(FCurrentIndex), b + CacheRowOffset, false);
  // The record number is the physical row, counted from 0, and not the position. Sorting or
  // inserting changes positions but not physical rows, so bookmarks and InternalSetToRecord still
  // find the row. For a unidirectional dataset the running index is stored instead.
  Store<int32_t>(b + RecordNumberOffset, FUniDirectional ? FCurrentIndex : FCache->PhysicalOfPosition(FCurrentIndex) - 1);
  b[BookmarkFlagOffset] = bfCurrent;
  // Has to come last: CachedCalcArea finds the cached row through the record number and the
  // bookmark flag that were set just before.
  GetCalcFields(buffer);
  return grOK;
}

// Copies the current row from the cache into a buffer of the caller's. Only the part from the
// status byte on is filled; the record number and the bookmark flag before it stay as they were.
// Outside the window or the fetched rows the answer is false.
bool TFIBCustomDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  if (LimitedCache()) {
    if (IsEmpty() || FCurrentIndex < FCacheWindow->FirstIndex || FCurrentIndex > FCacheWindow->LastIndex) return false;
    UpdateCursorPos();
    FCache->ReadRow(CacheRowOf(FCurrentIndex), reinterpret_cast<uint8_t*>(buffer) + CacheRowOffset, false);
    return true;
  }
  if (IsEmpty() || FCurrentIndex < 0 || FCurrentIndex >= FFetchedCount) return false;
  UpdateCursorPos();
  FCache->ReadRow(FCurrentIndex + 1, reinterpret_cast<uint8_t*>(buffer) + CacheRowOffset, false);
  return true;
}

int32_t TFIBCustomDataSet::GetRecordCount() const {
  // What counts depends on the mode: the rows fetched, for a limited cache; at most the size of
  // the ring, for a unidirectional dataset; otherwise the rows visible. With 100 rows fetched and
  // 3 hidden by deletion the answer is 97. Rows not yet fetched are not included.
  if (LimitedCache()) return FFetchedCount;
  if (FUniDirectional) return std::min(FFetchedCount, FBufferChunks);
  return FilterActive() ? FilteredRecordCount() : FFetchedCount - FHiddenCount;
}

int32_t TFIBCustomDataSet::RecNo() const {
  // Outside browsing and editing, for example during an insert, the record has no number and 0 is
  // returned.
  if (State() != dsBrowse && State() != dsEdit) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(ActiveBuffer());
  if (!b || !FCache) return 0;
  if (LimitedCache() || FUniDirectional) return Load<int32_t>(b + RecordNumberOffset) + 1;
  const int32_t position = FCache->PositionOfPhysical(Load<int32_t>(b + RecordNumberOffset) + 1);
  // While nothing is hidden or filtered the position is the number. Otherwise the visible rows up
  // to this one are counted, which takes time in proportion to the position: at position 3 with
  // position 1 hidden, positions 0, 2 and 3 count and the number is 3.
  if (FHiddenCount == 0 && !FilterActive()) return position + 1;
  int32_t visible = 0;
  for (int32_t p = 0; p <= position; ++p)
    if (RowIsVisible(p)) ++visible;
  return visible;
}

void TFIBCustomDataSet::SetRecNo(int32_t value) {
  CheckBrowseMode();
  if (LimitedCache()) {
    // Only rows of the window can be reached by number.
    if (value < 1 || value - 1 < FCacheWindow->FirstIndex || value - 1 > FCacheWindow->LastIndex) return;
    DoBeforeScroll();
    FCurrentIndex = value - 1;
    Resync({});
    DoAfterScroll();
    return;
  }
  // Walks the visible rows from the start and fetches as it goes, so a number beyond the rows
  // fetched so far can be reached. A number past the last row leaves the cursor where it is,
  // although all rows have been fetched by then.
  int32_t visible = 0;
  for (int32_t p = 0;; ++p) {
    if (p >= FFetchedCount && !FetchRecord()) return;
    if (!RowIsVisible(p)) continue;
    if (++visible == value) {
      DoBeforeScroll();
      FCurrentIndex = p;
      Resync({});
      DoAfterScroll();
      return;
    }
  }
}

void TFIBCustomDataSet::InternalFirst() {
  if (LimitedCache()) return LimitedFirst();
  // Stands before the first row; the next gmNext gives the first visible one.
  FCurrentIndex = -1;
}

void TFIBCustomDataSet::InternalLast() {
  if (LimitedCache()) return LimitedLast();
  // The last row is known only when the cursor is exhausted, so moving to the end fetches whatever
  // is left.
  if (!FCursorAtEnd && FIsOpen) {
    TScreenCursorScope cursor(this);
    try {
      while (FetchRecord()) {
      }
    } catch (...) {
      // The rows read before the failure stay on show: the buffers the move to the end emptied are
      // filled again from the last of them backwards before the failure goes on. (A ring that still
      // holds records was not emptied and keeps them.)
      FCurrentIndex = FFetchedCount;
      if (BufferRecordCount() == 0) {
        try {
          GetPriorRecord();
          GetPriorRecords();
        } catch (...) {
        }
      }
      throw;
    }
  }
  FCurrentIndex = FFetchedCount;
}

void TFIBCustomDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  // In the limited cache the record number is the row's index itself. Otherwise it is a physical
  // row, which the order map turns into the present position.
  const int32_t number = Load<int32_t>(reinterpret_cast<uint8_t*>(buffer) + RecordNumberOffset);
  FCurrentIndex = LimitedCache() ? number : FCache->PositionOfPhysical(number + 1);
}

void TFIBCustomDataSet::InternalGotoBookmark(const void* bookmark) {
  const auto* b = static_cast<const uint8_t*>(bookmark);
  // The ring is placed here and read once by the resynchronisation that follows (Resync), which enables
  // the controls and scroll events again.
  FReenableControlsOnResync = true;
  FBookmarkDisabledControls = true;
  DisableControls();
  DisableScrollEvents();
  try {
    // Works in two steps with Resync. Here the row is looked up, the active slot moved and the
    // index set; the Resync that follows reads the ring around it and enables controls and scroll
    // events. The flags set above tell that Resync what it has to finish.
    bool found = false;
    if (LimitedCache()) {
      found = LimitedGotoBookmark(b);
      if (found) {
        // Moving the slot may shift the index along with it, so the index found is kept and
        // written back afterwards. The branch below gets the same effect by setting the index
        // after the move.
        const int32_t index = FCurrentIndex;
        MoveToBookmarkSlot(b);
        FCurrentIndex = index;
      }
    } else {
      const int32_t physical = Load<int32_t>(b) + 1;
      const int32_t position = FCache->IsValidRow(physical) ? FCache->PositionOfPhysical(physical) : -1;
      found = position >= 0;
      if (found) {
        MoveToBookmarkSlot(b);
        FCurrentIndex = position;
      }
    }
    // A row that no longer exists leaves the ring as it is: the coming Resync is skipped but still
    // enables the controls.
    if (!found) FSkipNextResync = true;
  } catch (...) {
    // After a failure no Resync is to be counted on, so the controls and scroll events are enabled
    // here, in the reverse order of disabling.
    FReenableControlsOnResync = false;
    FBookmarkDisabledControls = false;
    EnableScrollEvents();
    EnableControls();
    throw;
  }
}

void TFIBCustomDataSet::MoveToBookmarkSlot(const uint8_t* bookmark) {
  // Only over the records the ring holds already: placing the slot reads no row.
  const int32_t held = BufferRecordCount();
  if (held <= 0) return;
  // The ring may be shorter now than when the bookmark was taken: slot 7 with 5 records held
  // becomes slot 4.
  const int32_t slot = std::clamp(Load<int32_t>(bookmark + 4), 0, held - 1);
  if (slot != ActiveRecord()) MoveBy(slot - ActiveRecord());
}

void TFIBCustomDataSet::Resync(TResyncMode mode) {
  // An ordinary call goes straight to the base. After InternalGotoBookmark it also has to end what
  // that method began, on success as well as on failure.
  if (!FReenableControlsOnResync) {
    TDataSet::Resync(mode);
    return;
  }
  // The move to a bookmark chose the slot: the row goes there, not to the middle the caller asks for.
  FReenableControlsOnResync = false;
  // The flag makes the enabling happen once per bookmark move, which keeps the disable and enable
  // counts in balance.
  auto reenable = [this] {
    if (!FBookmarkDisabledControls) return;
    FBookmarkDisabledControls = false;
    EnableScrollEvents();
    EnableControls();
  };
  try {
    if (FSkipNextResync)
      FSkipNextResync = false;
    else
      TDataSet::Resync({});
  } catch (...) {
    reenable();
    throw;
  }
  reenable();
}

// Fills the 8 bytes of a bookmark: the record number from the buffer and the ring slot of the
// active record. Both parts are read back by InternalGotoBookmark.
void TFIBCustomDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) {
  if (LimitedCache()) return LimitedBookmarkData(reinterpret_cast<uint8_t*>(buffer), static_cast<uint8_t*>(data));
  std::memset(data, 0, 8);
  std::memcpy(data, reinterpret_cast<uint8_t*>(buffer) + RecordNumberOffset, 4);
  // The slot of the ring the record is shown in: going back to the bookmark shows it there again.
  const int32_t slot = ActiveRecord();
  std::memcpy(static_cast<uint8_t*>(data) + 4, &slot, 4);
}

void TFIBCustomDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  // Only the record number is taken over; a buffer has no place for the slot.
  std::memcpy(reinterpret_cast<uint8_t*>(buffer) + RecordNumberOffset, data, 4);
}

TBookmarkFlag TFIBCustomDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(reinterpret_cast<uint8_t*>(buffer)[BookmarkFlagOffset]);
}

void TFIBCustomDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  reinterpret_cast<uint8_t*>(buffer)[BookmarkFlagOffset] = static_cast<uint8_t>(value);
}

bool TFIBCustomDataSet::BookmarkValid(const TBookmark& bookmark) {
  // The server is asked for a row the window does not hold.
  if (LimitedCache()) return bookmark.size() == static_cast<size_t>(BookmarkSize());
  // A bookmark is valid if its physical row still exists and is visible at present, so the
  // bookmark of a deleted or filtered row is refused although the row may still be in the cache.
  if (!FCache || bookmark.size() < 4) return false;
  const int32_t physical = Load<int32_t>(bookmark.data()) + 1;
  if (!FCache->IsValidRow(physical)) return false;
  return RowIsVisible(FCache->PositionOfPhysical(physical));
}

int32_t TFIBCustomDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // A missing bookmark sorts after every row.
  if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0 : (a.empty() ? 1 : -1);
  if (LimitedCache()) {
    const int32_t ia = Load<int32_t>(a.data()), ib = Load<int32_t>(b.data());
    return ia < ib ? -1 : ia > ib ? 1 : 0;
  }
  // Positions and not physical rows are compared, so the answer follows the current sort order and
  // may change when the rows are sorted anew.
  const int32_t pa = FCache->PositionOfPhysical(Load<int32_t>(a.data()) + 1);
  const int32_t pb = FCache->PositionOfPhysical(Load<int32_t>(b.data()) + 1);
  return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// --- field values -----------------------------------------------------------------------------------------

uint8_t* TFIBCustomDataSet::StateBuffer() const {
  // Picks the record that field reads and writes work on in the current state. Null is returned
  // while browsing an empty dataset, and callers must test for it. Old values come from the copy
  // taken when the edit began, or from the active record if there is none.
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : reinterpret_cast<uint8_t*>(ActiveBuffer());
    case dsCalcFields:
    case dsInternalCalc: return reinterpret_cast<uint8_t*>(CalcBuffer());
    case dsFilter: return const_cast<uint8_t*>(FFilterBuffer.data());
    case dsOldValue:
      return FHasOldBuffer ? const_cast<uint8_t*>(FOldBuffer.data()) : reinterpret_cast<uint8_t*>(ActiveBuffer());
    default: return reinterpret_cast<uint8_t*>(ActiveBuffer());
  }
}

int32_t TFIBCustomDataSet::ColumnOf(TField* field) const {
  // Gives the 0-based column of a data field, or -1 for null, for calculated and lookup fields and
  // for a number outside the descriptors. Callers test for the negative value before they index
  // the null flags.
  if (!field || field->FieldKind() != fkData) return -1;
  const int32_t column = field->FieldNo() - 1;
  return column >= 0 && column < FDescrs.Count() ? column : -1;
}

// Delivers a column's value in the form the field's type expects. False means null; with a null
// buffer the call only answers whether there is a value. Texts and GUIDs are handled first, and
// the rest is brought to either an integer or a double and then written as the field wants it.
bool TFIBCustomDataSet::GetFieldData(TField* field, void* buffer) {
  if (field && IsCalcKind(field)) return GetCalcFieldData(field, buffer);
  const uint8_t* rec = StateBuffer();
  const int32_t column = ColumnOf(field);
  if (!rec || column < 0 || !FCache) return false;
  // For a blob the answer is only whether it has contents; they are read through its stream and
  // not through this buffer.
  if (FDescrs.Items(column)->SQLType == SQL_BLOB) return BlobHasData(rec, column);
  if (rec[NullFlagsOffset + column]) return false;
  if (!buffer) return true;
  const TFIBFieldDescr* d = FDescrs.Items(column);
  const uint8_t* v = rec + d->Offset;
  switch (field->DataType()) {
    case ftGuid:
      if (d->Kind == 1) {
        TGUID guid;
        std::memcpy(&guid, v, sizeof guid);
        const String text = GUIDToString(guid);
        // The terminating zero is copied too, so the buffer needs 39 bytes for the 38 characters.
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
      }
      break;
    case ftString:
    case ftFixedChar:
    case ftWideString: {
      // A field narrower than its column would show its values cut, and an edit would post them so.
      if (field->Size() < d->CharLength) RaiseClientError(74, {Name(), field->FieldName()});
      int32_t length;
      const uint8_t* chars = v;
      if (d->IsLongString) {
        length = Load<int32_t>(v);
        chars = v + 4;
      } else {
        // A short text ends at its first zero byte, or fills the whole slot if there is none, in
        // which case it has no terminator at all.
        const void* zero = std::memchr(v, 0, static_cast<size_t>(d->DataSize));
        length = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - v) : d->DataSize;
      }
      if (FOptions.Contains(poTrimCharFields))
        while (length > 0 && chars[length - 1] == ' ') --length;
      if (field->DataType() == ftWideString) {
        // The caller's buffer must already hold a constructed WideString, since the result is
        // assigned to it and not copied in as bytes.
        const String text(reinterpret_cast<const char*>(chars), static_cast<size_t>(length));
        *static_cast<WideString*>(buffer) = Variant(text).AsWideString();
      } else {
        // One byte is kept for the terminating zero. If the cut would fall inside a UTF-8
        // character, the loop goes back to its start: "abcdé" takes 6 bytes, a buffer of 6 has
        // room for 5, byte 5 is the second half of the é, and so 4 bytes, "abcd", remain.
        auto n = std::min<size_t>(static_cast<size_t>(length), static_cast<size_t>(std::max(field->DataSize() - 1, 0)));
        // Never past the field's buffer, and then at a whole character.
        while (n > 0 && n < static_cast<size_t>(length) && (chars[n] & 0xC0) == 0x80) --n;
        std::memcpy(buffer, chars, n);
        static_cast<char*>(buffer)[n] = 0;
      }
      return true;
    }
    default: break;
  }
  int64_t integer = 0;
  double real = 0;
  bool isReal = false;
  switch (d->SQLType) {
    case SQL_SHORT: integer = Load<int16_t>(v); break;
    case SQL_LONG: integer = Load<int32_t>(v); break;
    case SQL_INT64: integer = Load<int64_t>(v); break;
    case SQL_FLOAT: real = Load<float>(v); isReal = true; break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: real = Load<double>(v); isReal = true; break;
    case SQLTypeBoolean:
    case SQLTypeBoolean64: integer = v[0]; break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: integer = Load<int32_t>(v); break;
    case SQL_TIMESTAMP: real = Load<double>(v); isReal = true; break;
    default:
      // A column type that is neither number, date nor Boolean is passed on as raw bytes, as many
      // as both sides hold.
      std::memcpy(buffer, v, static_cast<size_t>(std::min<int32_t>(d->DataSize, field->DataSize())));
      return true;
  }
  switch (field->DataType()) {
    case ftSmallint:
    case ftWord: Store<int16_t>(static_cast<uint8_t*>(buffer), static_cast<int16_t>(integer)); break;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: Store<int32_t>(static_cast<uint8_t*>(buffer), static_cast<int32_t>(integer)); break;
    case ftLargeint: Store<int64_t>(static_cast<uint8_t*>(buffer), integer); break;
    case ftBoolean: Store<int16_t>(static_cast<uint8_t*>(buffer), integer != 0 ? int16_t{1} : int16_t{0}); break;
    case ftFloat:
    case ftCurrency:
      // An integer column with decimals is divided here: 1234 at scale -2 gives 12.34.
      Store<double>(static_cast<uint8_t*>(buffer), isReal ? real : static_cast<double>(integer) / Power10(-d->Scale));
      break;
    case ftDateTime: Store<double>(static_cast<uint8_t*>(buffer), real); break;
    case ftBCD:
    case ftFMTBcd: {
      if (const TFIBBCDField* bcdField = RawBcdField(field)) {
        // The field's own read: the value times 10^Size.
        int64_t raw = 0;
        const int32_t places = bcdField->Size();
        const bool ok = isReal ? [&] {
          // The bounds are tested on the long double before the cast, because converting a value
          // outside the 64-bit range is undefined. The upper limit is exclusive: 2^63 itself does
          // not fit any more.
          const long double scaled = std::nearbyint(static_cast<long double>(real) * std::pow(10.0L, places));
          if (!std::isfinite(scaled) || scaled < -9223372036854775808.0L || scaled >= 9223372036854775808.0L)
            return false;
          raw = static_cast<int64_t>(scaled);
          return true;
        }()
                               : RescaleScaledInt64(integer, -d->Scale, places, raw);
        // The value is moved from the column's decimals to the field's: 125 with one place becomes
        // 1250 for a Size of 2. If the result does not fit into 64 bits, an error is raised
        // instead of a wrong number shown.
        if (!ok) DatabaseErrorFmt("Invalid value for field '%s'", {field->DisplayName()});
        Store<int64_t>(static_cast<uint8_t*>(buffer), raw);
        break;
      }
      TBcd bcd;
      if (isReal) bcd = DoubleToBcd(real);
      else ScaledInt64ToBcd(-d->Scale, bcd, integer);
      *static_cast<TBcd*>(buffer) = bcd;
      break;
    }
    // A combination of column and field type that is not provided for reads as null.
    default: return false;
  }
  return true;
}

void TFIBCustomDataSet::TextPastFieldSize(TField* field, const String& text) {
  // Explains why a text does not fit its field. If the column cannot hold it either,
  // CheckTextFitsColumn raises the message about the column; otherwise the field is the narrower
  // one and that is said. Fields that are not plain text columns return without an error.
  if (!field || IsCalcKind(field)) return;
  const int32_t column = ColumnOf(field);
  if (column < 0) return;
  const TFIBFieldDescr* d = FDescrs.Items(column);
  if (!IsTextType(d->SQLType) || d->IsDBKey || field->DataType() == ftGuid) return;
  CheckTextFitsColumn(field, *d, text);
  // The column would hold it, the field does not: a field made narrower than its column.
  DatabaseErrorFmt("Value too long for field '%s': the field holds %d characters, the text has %d",
                   {field->DisplayName(), field->Size(), Utf8Length(text)});
}

// Writes a field's value into the active record and announces the change. Checks that can refuse a
// text run before the record is touched; numbers are checked while converting, and the null flag
// is put back if that fails. From the checks on, a null buffer means "store null", whatever the
// caller passed.
void TFIBCustomDataSet::SetFieldData(TField* field, const void* buffer) {
  if (field && IsCalcKind(field)) {
    SetCalcFieldData(field, buffer);
    return;
  }
  const TDataSetState st = State();
  // Raises unless the dataset is being edited or inserted into and has a statement for it, so a
  // read-only dataset never gets as far as changing its buffer.
  CheckEditInsertState();
  uint8_t* rec = StateBuffer();
  const int32_t column = ColumnOf(field);
  if (!rec || column < 0) return;
  const TFIBFieldDescr* d = FDescrs.Items(column);
  uint8_t* v = rec + d->Offset;
  String text;
  const bool isText = IsTextType(d->SQLType);
  if (buffer && isText) {
    // The text is taken out of the field's buffer first, because both the rule for empty strings
    // and the length checks need it in the form the record stores.
    text = field->DataType() == ftWideString ? Variant(*static_cast<const WideString*>(buffer)).AsString()
                                             : String(static_cast<const char*>(buffer));
    const auto* fibField = dynamic_cast<const TFIBStringField*>(field);
    // A field of the library's own class carries its flag; any other takes the dataset's prepare option.
    bool emptyIsNull = FPrepareOptions.Contains(psSetEmptyStrToNull);
    if (fibField) emptyIsNull = fibField->EmptyStrToNull();
    // Where the column takes no null and gives no other default, null would only be refused by the
    // server: the empty text is kept.
    if (text.empty() && emptyIsNull && !ColumnKeepsEmptyText(column)) buffer = nullptr;
  }
  TGUID guid{};
  const bool guidBytes = buffer && isText && d->Kind == 1 && field->DataType() == ftGuid;
  if (guidBytes) {
    // Clearing the text of a GUID field means null, as there is no empty GUID text to convert.
    if (text.empty()) buffer = nullptr;
    else guid = StringToGUID(text);
  }
  // A text the column cannot hold is refused before anything of the record changes (a DB_KEY's bytes are
  // the server's, never a text).
  if (buffer && isText && !guidBytes && !d->IsDBKey) CheckTextFitsColumn(field, *d, text);
  const uint8_t wasNull = rec[NullFlagsOffset + column];
  // The tenth of a millisecond read with a TIME or TIMESTAMP stays only as long as the value does.
  uint8_t before[8] = {};
  // Keeps the old value so that the scope exit can see whether it was changed.
  if (d->SubMsOffset >= 0) std::memcpy(before, v, std::min<size_t>(sizeof before, static_cast<size_t>(d->DataSize)));
  // Runs on every way out, errors included. A control that writes back the same time leaves 1234
  // ms unchanged, and the separately kept tenths survive; a different time or a change of the null
  // flag resets them to 0, as they belonged to the old value.
  ScopeExit keepSubMs([&] {
    if (d->SubMsOffset >= 0 &&
        (rec[NullFlagsOffset + column] != wasNull ||
         std::memcmp(before, v, std::min<size_t>(sizeof before, static_cast<size_t>(d->DataSize))) != 0))
      rec[d->SubMsOffset] = 0;
  });
  rec[NullFlagsOffset + column] = buffer ? 0 : 1;
  if (guidBytes && buffer) {
    std::memcpy(v, &guid, sizeof guid);
  } else if (!buffer) {
    if (d->IsLongString) Store<int32_t>(v, 0);
    else std::memset(v, 0, static_cast<size_t>(d->DataSize));
  } else if (isText) {
    int32_t length = std::min<int32_t>(static_cast<int32_t>(text.size()), d->DataSize);
    // Only a DB_KEY's text can be longer than its column here; it too ends at a whole character.
    while (length > 0 && length < static_cast<int32_t>(text.size()) &&
           (static_cast<uint8_t>(text[static_cast<size_t>(length)]) & 0xC0) == 0x80)
      --length;
    if (d->IsLongString) {
      Store<int32_t>(v, length);
      v += 4;
    }
    std::memcpy(v, text.data(), static_cast<size_t>(length));
    // The unused rest is cleared, since a short text is ended by its first zero byte and
    // ColumnUnchanged compares the whole slot.
    if (length < d->DataSize) std::memset(v + length, 0, static_cast<size_t>(d->DataSize - length));
  } else {
    try {
      const auto* in = static_cast<const uint8_t*>(buffer);
      // The value to store: an integer carrying `places` decimals, or a floating value.
      int64_t integer = 0;
      int32_t places = -d->Scale;
      double real = 0;
      bool isReal = false;
      const bool toFloat = d->SQLType == SQL_DOUBLE || d->SQLType == SQL_FLOAT || d->SQLType == SQL_D_FLOAT;
      switch (field->DataType()) {
        case ftSmallint:
        case ftWord:
        // These types carry whole numbers, so the places are 0 whatever the column's scale is; the
        // conversion to the column's scale follows below.
        case ftBoolean: integer = Load<int16_t>(in); places = 0; break;
        case ftInteger:
        case ftAutoInc:
        case ftDate:
        case ftTime: integer = Load<int32_t>(in); places = 0; break;
        case ftLargeint: integer = Load<int64_t>(in); places = 0; break;
        case ftFloat:
        case ftCurrency:
        case ftDateTime: real = Load<double>(in); isReal = true; break;
        case ftBCD:
        case ftFMTBcd: {
          if (const TFIBBCDField* bcdField = RawBcdField(field)) {
            integer = Load<int64_t>(in);
            places = bcdField->Size();
            break;
          }
          const TBcd& bcd = *static_cast<const TBcd*>(buffer);
          int32_t s = 0;
          // A BCD value is taken as an exact integer when it has at most 18 decimals and fits into
          // 64 bits. Otherwise, and for floating columns, it goes through a double.
          if (toFloat || !BcdToScaledInt64(bcd, integer, s) || s > 18) {
            real = BcdToDouble(bcd);
            isReal = true;
          } else {
            places = s;
          }
          break;
        }
        default: std::memcpy(v, in, static_cast<size_t>(d->DataSize)); break;
      }
      // An integer column takes the value at its own scale, and only what its width holds: a value past
      // it is refused, never wrapped round to another number.
      auto scaled = [&](int64_t least, int64_t greatest) -> int64_t {
        // Brings the value to the column's scale and tests it against the width. For a SMALLINT
        // with two places, 5 becomes 500 and is stored, while 400 becomes 40000, exceeds 32767 and
        // is refused with the limits -327.68 and 327.67.
        const int32_t columnPlaces = -d->Scale;
        int64_t result = 0;
        if (isReal) {
          // The decimal the double shows (0.1, not the tail of its binary value), rounded half to even.
          if (!DoubleToScaledInt64(real, std::clamp(columnPlaces, 0, 18), TRoundTies::ToEven, result))
            ColumnRangeError(field, least, greatest, columnPlaces);
        } else if (!RescaleScaledInt64(integer, std::clamp(places, 0, 18), std::clamp(columnPlaces, 0, 18), result)) {
          ColumnRangeError(field, least, greatest, columnPlaces);
        }
        if (result < least || result > greatest) ColumnRangeError(field, least, greatest, columnPlaces);
        return result;
      };
      auto asReal = [&] {
        if (isReal) return real;
        TBcd bcd;
        ScaledInt64ToBcd(places, bcd, integer);
        return BcdToDouble(bcd);
      };
      switch (d->SQLType) {
        case SQL_SHORT: Store<int16_t>(v, static_cast<int16_t>(scaled(INT16_MIN, INT16_MAX))); break;
        case SQL_LONG: Store<int32_t>(v, static_cast<int32_t>(scaled(INT32_MIN, INT32_MAX))); break;
        case SQL_INT64: Store<int64_t>(v, scaled(INT64_MIN, INT64_MAX)); break;
        case SQL_FLOAT: {
          const double x = asReal();
          // A finite number beyond the range of a 4-byte float, such as 1e39, is refused.
          // Infinities and NaN pass the test and are stored as they are.
          if (std::isfinite(x) && std::fabs(x) > FLT_MAX)
            DatabaseErrorFmt("%s must be between %s and %s",
                             {field->DisplayName(), FloatToStr(-FLT_MAX), FloatToStr(FLT_MAX)});
          Store<float>(v, static_cast<float>(x));
          break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: Store<double>(v, asReal()); break;
        // A date-time field delivers the milliseconds the slot keeps. An integer-valued field
        // delivers a day number, which is multiplied up to the same unit.
        case SQL_TIMESTAMP: Store<double>(v, isReal ? real : static_cast<double>(integer) * MSecsInDay); break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: Store<int32_t>(v, static_cast<int32_t>(integer)); break;
        case SQLTypeBoolean:
        case SQLTypeBoolean64: v[0] = integer != 0 ? 1 : 0; break;
        default: break;
      }
    } catch (...) {
      // A refused value leaves the column as it was.
      rec[NullFlagsOffset + column] = wasNull;
      throw;
    }
  }
  // No change event while values are being computed, filtered or written as new values; a handler
  // reacting to it could start the same work again.
  if (st != dsCalcFields && st != dsFilter && st != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

void TFIBCustomDataSet::CheckEditInsertState() const {
  CheckActive();
  // While a new or old value is being accessed, the dataset's state is temporarily dsNewValue or
  // dsOldValue. The state it had before, kept by SetStateFieldValue, then decides whether writing
  // is allowed.
  const TDataSetState st = State() == dsNewValue || State() == dsOldValue ? FStateBeforeValue : State();
  auto* self = const_cast<TFIBCustomDataSet*>(this);
  if (st == dsEdit) {
    if (!CanEdit()) RaiseClientError(46, {FullComponentName(self)});
  } else if (st == dsInsert) {
    if (!CanInsert()) RaiseClientError(44, {FullComponentName(self)});
  } else {
    RaiseClientError(42, {FullComponentName(self)});
  }
}

// --- calculated fields ---------------------------------------------------------------------------------------

uint8_t* TFIBCustomDataSet::CachedCalcArea(const uint8_t* buffer) const {
  // Finds the place in the cached row where calculated values are kept, or null if there is none:
  // caching is off, no calculated fields exist, or the buffer is not that of an existing row. The
  // area closes the row, so with a row size of 120 and 20 calculated bytes it begins at 100.
  if (!FCalcFieldsCached || !FCache || CalcFieldsSize() == 0 || buffer[BookmarkFlagOffset] != bfCurrent)
    return nullptr;
  const int32_t physical = Load<int32_t>(buffer + RecordNumberOffset) + 1;
  if (!FCache->IsValidRow(physical)) return nullptr;
  return FCache->RowAddress(FCache->PositionOfPhysical(physical) + 1) + FLayout.RowSize - CalcFieldsSize();
}

void TFIBCustomDataSet::GetCalcFields(TRecordBuffer buffer) {
  // Computes the calculated fields of a buffer, or does without when the row already holds them.
  // Nothing is done while computing is suppressed or there is nothing to compute.
  if (FCalcSuppression > 0 || (CalcFieldsSize() == 0 && !InternalCalcFields()) || !buffer) return;
  auto* b = reinterpret_cast<uint8_t*>(buffer);
  // Values computed from an edit in progress are never kept: the row holds the posted values.
  const bool editing = State() == dsEdit || State() == dsInsert;
  uint8_t* cached = editing ? nullptr : CachedCalcArea(b);
  if (!cached) {
    TDataSet::GetCalcFields(buffer);
    return;
  }
  // The bit came with the row when it was copied from the cache, and the calculated values came
  // along with it, so the handlers need not run again.
  if (b[CacheRowOffset] & CalcValuesCachedBit) return;
  // The bit is set after the computation, in the buffer and in the cached row. If a handler
  // throws, neither is marked and the next read computes the values again.
  TDataSet::GetCalcFields(buffer);
  b[CacheRowOffset] |= CalcValuesCachedBit;
  std::memcpy(cached, b + FLayout.CalcFieldsOffset, static_cast<size_t>(CalcFieldsSize()));
  // The status byte sits right before the row's other bytes: cached - (RowSize - calc size) is the row.
  (cached - (FLayout.RowSize - CalcFieldsSize()))[0] |= CalcValuesCachedBit;
}

void TFIBCustomDataSet::ClearCalcFields(TRecordBuffer buffer) {
  if (buffer && CalcFieldsSize() > 0)
    std::memset(reinterpret_cast<uint8_t*>(buffer) + FLayout.CalcFieldsOffset, 0, static_cast<size_t>(CalcFieldsSize()));
}

bool TFIBCustomDataSet::GetCalcFieldData(TField* field, void* buffer) {
  // In the calculated area each field has one byte saying whether there is a value, followed by
  // the value itself. As in GetFieldData, false means null and a null buffer only asks.
  const uint8_t* rec = StateBuffer();
  std::vector<uint8_t> oldValues;
  if (State() == dsOldValue && rec) {
    // The calculated values of the old record: computed on a copy of the old values.
    oldValues.assign(rec, rec + FLayout.RecordBufferSize);
    // Computing in the base points FCalcBuffer at the buffer it is given. That is a local copy
    // here, so the pointer has to be put back on both ways out, or it would refer to freed memory
    // afterwards.
    const TRecordBuffer saveCalc = FCalcBuffer;
    try {
      TDataSet::GetCalcFields(reinterpret_cast<TRecordBuffer>(oldValues.data()));
    } catch (...) {
      FCalcBuffer = saveCalc;
      throw;
    }
    FCalcBuffer = saveCalc;
    // The copy was declared outside this block because rec goes on pointing into it until the
    // value has been read.
    rec = oldValues.data();
  }
  if (!rec || !FCache) return false;
  const uint8_t* v = rec + FLayout.CalcFieldsOffset + field->Offset();
  if (!v[0]) return false;
  if (!buffer) return true;
  if (field->DataType() == ftWideString) {
    const auto* text = reinterpret_cast<const char*>(v + 1);
    *static_cast<WideString*>(buffer) =
        Variant(String(text, strnlen(text, static_cast<size_t>(field->DataSize())))).AsWideString();
  } else {
    std::memcpy(buffer, v + 1, static_cast<size_t>(field->DataSize()));
  }
  return true;
}

void TFIBCustomDataSet::SetCalcFieldData(TField* field, const void* buffer) {
  CheckActive();
  uint8_t* rec = StateBuffer();
  if (!rec || !FCache) return;
  uint8_t* v = rec + FLayout.CalcFieldsOffset + field->Offset();
  const auto size = static_cast<size_t>(field->DataSize());
  v[0] = buffer ? 1 : 0;
  // The whole slot is cleared first, so a shorter text leaves nothing of the longer one and a null
  // value leaves no bytes behind.
  std::memset(v + 1, 0, size);
  if (buffer) {
    if (field->DataType() == ftString || field->DataType() == ftFixedChar || field->DataType() == ftWideString) {
      const String text = field->DataType() == ftWideString
                              ? Variant(*static_cast<const WideString*>(buffer)).AsString()
                              : String(static_cast<const char*>(buffer), strnlen(static_cast<const char*>(buffer), size));
      // The last byte stays zero as the terminator. Wide texts are stored as ordinary strings too,
      // which is why GetCalcFieldData converts them back.
      size_t n = std::min(text.size(), size > 0 ? size - 1 : 0);
      // A cut never splits a character.
      while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
      std::memcpy(v + 1, text.data(), n);
    } else {
      std::memcpy(v + 1, buffer, size);
    }
  }
  const TDataSetState st = State();
  if (st != dsCalcFields && st != dsFilter && st != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

Variant TFIBCustomDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  // A record being inserted has no old values.
  if (State() == dsInsert && state == dsOldValue) return Variant::Null();
  // A calculated field keeps no separate new and current values, so both are its present value.
  // Its old value goes through the base and comes back to GetCalcFieldData, which computes it from
  // the old record.
  if (IsCalcKind(field)) {
    switch (state) {
      case dsNewValue:
      case dsCurValue: return field->AsVariant();
      case dsOldValue: return TDataSet::GetStateFieldValue(dsOldValue, field);
      default: return Variant::Null();
    }
  }
  return TDataSet::GetStateFieldValue(state, field);
}

void TFIBCustomDataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  // Has to be noted before the base switches the state; CheckEditInsertState needs to know whether
  // an edit or an insert is under way.
  FStateBeforeValue = State();
  TDataSet::SetStateFieldValue(state, field, value);
}

// Gives a column's value straight from a record, without a field object and without its trimming
// or type. A missing record or a set null flag gives Null.
Variant TFIBCustomDataSet::ColumnValue(int32_t column, const uint8_t* rec) const {
  if (!rec || rec[NullFlagsOffset + column]) return Variant::Null();
  const TFIBFieldDescr* d = FDescrs.Items(column);
  const uint8_t* v = rec + d->Offset;
  const double scaleFactor = Power10(-d->Scale);
  switch (d->SQLType) {
    case SQL_TEXT:
    case SQL_VARYING: {
      if (d->IsLongString)
        return Variant(String(reinterpret_cast<const char*>(v + 4), static_cast<size_t>(Load<int32_t>(v))));
      // GUID bytes may hold zeros.
      if (d->Kind == 1) return Variant(String(reinterpret_cast<const char*>(v), static_cast<size_t>(d->DataSize)));
      const void* zero = std::memchr(v, 0, static_cast<size_t>(d->DataSize));
      const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - v) : static_cast<size_t>(d->DataSize);
      return Variant(String(reinterpret_cast<const char*>(v), n));
    }
    case SQL_SHORT:
      return d->Scale < 0 ? Variant(Load<int16_t>(v) / scaleFactor) : Variant(static_cast<int32_t>(Load<int16_t>(v)));
    case SQL_LONG: return d->Scale < 0 ? Variant(Load<int32_t>(v) / scaleFactor) : Variant(Load<int32_t>(v));
    case SQL_INT64: {
      const int64_t raw = Load<int64_t>(v);
      if (d->Scale == 0) return Variant(raw);
      // Up to 4 places a currency value carries the number exactly, as long as it fits.
      if (d->Scale >= -4) {
        // A currency counts in ten-thousandths, so the stored integer is raised to four places: at
        // scale -2 the factor is 100, and 1234 becomes 123400, which is 12.34. The test by
        // division keeps the product from overflowing; a number too large for it takes the BCD way
        // below.
        int64_t factor = 1;
        for (int32_t i = 0; i < 4 + d->Scale; ++i) factor *= 10;
        if (raw <= INT64_MAX / factor && raw >= INT64_MIN / factor) return Variant(Currency::FromScaled(raw * factor));
      }
      TBcd bcd;
      ScaledInt64ToBcd(-d->Scale, bcd, Load<int64_t>(v));
      return VarFMTBcdCreate(bcd);
    }
    case SQL_FLOAT: return Variant(static_cast<double>(Load<float>(v)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Variant(Load<double>(v));
    case SQL_TIMESTAMP: return Variant::FromDateTime(TimeStampToDateTime(MSecsToTimeStamp(Load<double>(v))));
    case SQL_TYPE_DATE: {
      TTimeStamp ts;
      // A DATE slot holds the day number in the timestamp's own counting, a TIME slot the
      // milliseconds of the day, so each fills its half of the structure.
      ts.Date = Load<int32_t>(v);
      return Variant::FromDateTime(TimeStampToDateTime(ts));
    }
    case SQL_TYPE_TIME: {
      TTimeStamp ts;
      ts.Date = 693594;  // the day of TDateTime 0
      ts.Time = Load<int32_t>(v);
      return Variant::FromDateTime(TimeStampToDateTime(ts));
    }
    case SQLTypeBoolean:
    case SQLTypeBoolean64: return Variant(v[0] != 0);
    default: return Variant::Null();
  }
}

TField* TFIBCustomDataSet::FindFieldCached(const String& name) {
  // Tries the name as given and then, if it begins with a quote, the identifier inside the quotes.
  // Null is returned when neither is found.
  if (TField* f = FindField(name)) return f;
  if (name.size() > 1 && name.front() == '"') return FindField(UnquoteIdentifier(name));
  return nullptr;
}

// --- ISQLObject --------------------------------------------------------------------------------------------

int32_t TFIBCustomDataSet::ParamCount() { return FSelect->ParamCount(); }
String TFIBCustomDataSet::ParamName(int32_t index) { return FSelect->ParamName(index); }
int32_t TFIBCustomDataSet::FieldsCount() { return FieldCount(); }

// index is written only when the field exists; otherwise the caller's value stays.
bool TFIBCustomDataSet::FieldExist(const String& name, int32_t& index) {
  TField* f = FindFieldCached(name);
  if (f) index = f->Index();
  return f != nullptr;
}

bool TFIBCustomDataSet::ParamExist(const String& name, int32_t& index) { return FSelect->ParamExist(name, index); }

Variant TFIBCustomDataSet::FieldValue(const String& name, bool old) {
  TField* f = FindFieldCached(name);
  if (!f) DatabaseErrorFmt("Field '%s' not found", {name}, this);
  Variant own;
  // While the dataset's own statements take their parameters, some columns are answered from the
  // record and not through the field; see OwnParamValue.
  if (OwnParamValue(f, old, own)) return own;
  return old ? f->OldValue() : f->Value();
}

Variant TFIBCustomDataSet::FieldValue(int32_t index, bool old) {
  TField* f = Fields()->Fields(index);
  // By index an inserted record has no old values of its own: the new ones stand in.
  const bool useOld = old && State() != dsInsert;
  Variant own;
  if (OwnParamValue(f, useOld, own)) return own;
  return useOld ? f->OldValue() : f->Value();
}

bool TFIBCustomDataSet::OwnParamValue(TField* field, bool old, Variant& value) {
  // Takes effect only while ExecModify sets the parameters of a statement. False leaves the caller
  // to use the field's value.
  if (!FAssigningOwnParams) return false;
  const int32_t column = ColumnOf(field);
  if (column < 0) return false;
  const TFIBFieldDescr* d = FDescrs.Items(column);
  if (d->SQLType == SQL_BLOB || d->SQLType == SQL_ARRAY) {
    // A placeholder: AssignBlobParams and AssignArrayParams set these parameters right afterwards.
    value = Variant::Null();
    return true;
  }
  if (d->Kind == 1) {
    // A GUID column takes its 16 bytes, not the text its field shows.
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(ActiveBuffer());
    // For the old value of an inserted record there is no source, hence Null. Otherwise the copy
    // taken when the edit began is used, or the active record if no copy exists.
    if (old) rec = State() == dsInsert ? nullptr : FHasOldBuffer ? FOldBuffer.data() : rec;
    value = ColumnValue(column, rec);
    return true;
  }
  return false;
}

Variant TFIBCustomDataSet::ParamValue(const String& name) { return FSelect->ParamValue(name); }
Variant TFIBCustomDataSet::ParamValue(int32_t index) { return FSelect->ParamValue(index); }
void TFIBCustomDataSet::SetParamValue(int32_t index, const Variant& value) { FSelect->SetParamValue(index, value); }
String TFIBCustomDataSet::FieldName(int32_t index) { return Fields()->Fields(index)->FieldName(); }

TFIBXSQLVAR* TFIBCustomDataSet::ParamEntry(int32_t index) { return FSelect->ParamEntry(index); }
bool TFIBCustomDataSet::ParamValueToParam(int32_t index, TFIBXSQLVAR* param) {
  return FSelect->ParamValueToParam(index, param);
}

// Passes a field's column to a parameter as the server delivered it, without going through the
// field. False means that the parameter was left untouched.
bool TFIBCustomDataSet::FieldValueToParam(int32_t index, bool old, TFIBXSQLVAR* param) {
  if (!param || index < 0 || index >= FieldCount()) return false;
  const int32_t column = ColumnOf(Fields()->Fields(index));
  if (column < 0) return false;
  // A GUID field shows its column's bytes as text: the bytes go, edited or not.
  const uint8_t* rec = RecordForParam(column, old, FDescrs.Items(column)->Kind == 1);
  return rec && ParamAsRead(param, column, rec);
}

// Chooses the record whose bytes may go to a parameter unaltered, or null when the field has to be
// asked. During an edit that is the active record only as long as the column still equals its old
// value; edited lifts this condition. States other than browse, edit and insert have no such
// record.
const uint8_t* TFIBCustomDataSet::RecordForParam(int32_t column, bool old, bool edited) const {
  const TDataSetState st = State();
  if (st != dsBrowse && st != dsEdit && st != dsInsert) return nullptr;
  const auto* rec = reinterpret_cast<const uint8_t*>(ActiveBuffer());
  if (!rec || (st == dsBrowse && IsEmpty())) return nullptr;
  const uint8_t* before = FOldBuffer.data();
  // Old values of another record, or of an edit that was cancelled, are no values of this one.
  const bool oldRow = FHasOldBuffer && FOldBufferIsRow &&
                      Load<int32_t>(before + RecordNumberOffset) == Load<int32_t>(rec + RecordNumberOffset);
  // An inserted record has no old values of its own: its new ones stand in, as FieldValue gives them.
  if (old && st != dsInsert) return oldRow ? before : st == dsBrowse ? rec : nullptr;
  // Browsing, the record is the row as read (or as last posted).
  if (st == dsBrowse || edited) return rec;
  return oldRow && ColumnUnchanged(column, rec, before) ? rec : nullptr;
}

// --- editing ----------------------------------------------------------------------------------------------

bool TFIBCustomDataSet::CanEdit() const { return !StringsAreBlank(UpdateSQL()) || CurrentRowIsCachedInsert(); }
bool TFIBCustomDataSet::CanInsert() const { return !StringsAreBlank(InsertSQL()); }
bool TFIBCustomDataSet::CanDelete() const { return !StringsAreBlank(DeleteSQL()); }
bool TFIBCustomDataSet::GetCanModify() const { return CanEdit() || CanInsert() || CanDelete(); }

// A before-event handler may close the dataset; going on would edit, delete or cancel a record that is gone.
void TFIBCustomDataSet::CheckStillOpen(const char* handler) {
  if (!Active()) RaiseClientError(29, {String("continue after ") + handler, FullComponentName(this)});
}

void TFIBCustomDataSet::DoBeforeEdit() {
  // The checks run in this order for a reason: a pending master scroll is dealt with first, then a
  // dataset without an update statement stops silently, and the array identifiers are kept only
  // once the handler has run and the dataset is known to be open.
  FlushMasterWait();
  if (!CanEdit()) Abort();
  TDataSet::DoBeforeEdit();
  CheckStillOpen("BeforeEdit");
  KeepArrayIdentifiers();
}

void TFIBCustomDataSet::DoBeforePost() {
  // A call outside an edit or insert is ignored, so the application's handler does not run without
  // a record to post.
  if (State() != dsEdit && State() != dsInsert) return;
  TDataSet::DoBeforePost();
  CheckStillOpen("BeforePost");
}

void TFIBCustomDataSet::DoBeforeCancel() {
  TDataSet::DoBeforeCancel();
  CheckStillOpen("BeforeCancel");
}

void TFIBCustomDataSet::DoBeforeInsert() {
  FlushMasterWait();
  if (!CanInsert()) Abort();
  TDataSet::DoBeforeInsert();
}

void TFIBCustomDataSet::DoBeforeDelete() {
  FlushMasterWait();
  if (!CanDelete()) Abort();
  TDataSet::DoBeforeDelete();
  CheckStillOpen("BeforeDelete");
}

void TFIBCustomDataSet::InternalInitRecord(TRecordBuffer buffer) {
  auto* b = reinterpret_cast<uint8_t*>(buffer);
  // An empty record is all zero with each column's null flag set to 1. The calculated fields use
  // the opposite sign, where 0 means no value, so the zero fill makes them null as well.
  std::memset(b, 0, static_cast<size_t>(FLayout.RecordBufferSize));
  std::memset(b + NullFlagsOffset, 1, static_cast<size_t>(FDescrs.Count()));
}

void TFIBCustomDataSet::InternalEdit() {
  // Takes the record as it is before the first change. The update statement's old values, the
  // comparison in RecordForParam and OldValue draw on this copy.
  std::memcpy(FOldBuffer.data(), ActiveBuffer(), FOldBuffer.size());
  FHasOldBuffer = true;
  FOldBufferIsRow = true;
  SaveOriginalValues();
}

void TFIBCustomDataSet::InternalInsert() {
  // For a new record the old values are all null. FOldBufferIsRow stays off, so RecordForParam
  // does not mistake this empty record for a row.
  InternalInitRecord(reinterpret_cast<TRecordBuffer>(FOldBuffer.data()));
  FHasOldBuffer = true;
  FOldBufferIsRow = false;
}

void TFIBCustomDataSet::DoOnNewRecord() {
  // Default values are filled in before the application's OnNewRecord handler, which can therefore
  // see and replace them.
  InitNewRecordValues();
  TDataSet::DoOnNewRecord();
}

// Runs one of the writing statements for the active record: transaction, preparation, parameters,
// execution. An empty text or one whose first line is "No Action" does nothing and is no error, so
// a post then changes the cache alone.
void TFIBCustomDataSet::ExecModify(TFIBQuery* query) {
  if (StringsAreBlank(query->SQL()) || query->SQL()->Strings(0) == "No Action") return;
  TFIBTransaction* tr = query->Transaction();
  if (!tr) RaiseClientError(22, {FullComponentName(query)});
  // A statement may run in a transaction other than the update transaction. It is then started
  // here by the same rule, only under poStartTransaction.
  if (tr == UpdateTransaction()) StartUpdateTransaction();
  else if (!tr->InTransaction() && FOptions.Contains(poStartTransaction)) tr->StartTransaction();
  if (!query->Prepared()) query->Prepare();
  {
    // Blob and array parameters take the row's identifiers right after: reading their contents for the
    // values would load (and write anew) every blob and array of the row.
    const bool saved = FAssigningOwnParams;
    FAssigningOwnParams = true;
    // The earlier value is restored and not simply false, so nested runs work; the scope exit does
    // it after an error too.
    ScopeExit restore([&] { FAssigningOwnParams = saved; });
    AssignSQLObjectParams(query, {this});
  }
  AssignBlobParams(query);
  AssignArrayParams(query);
  query->ExecQuery();
  // A statement that returns a row leaves its cursor open after execution. One row is taken and
  // the cursor closed, so that the statement can be executed again.
  if (query->Open()) {
    query->FetchNext();
    query->CloseCursor();
  }
}

// Two nulls are equal whatever their bytes are. A long text is compared over its length, which is
// first checked against the slot so that no bytes outside are read. Other slots can be compared
// whole, because reading and writing both clear the part behind a short text.
bool TFIBCustomDataSet::ColumnUnchanged(int32_t column, const uint8_t* rec, const uint8_t* old) const {
  const TFIBFieldDescr* d = FDescrs.Items(column);
  if (rec[NullFlagsOffset + column] != old[NullFlagsOffset + column]) return false;
  if (rec[NullFlagsOffset + column]) return true;
  const uint8_t* a = rec + d->Offset;
  const uint8_t* b = old + d->Offset;
  if (d->IsLongString) {
    const int32_t length = Load<int32_t>(a);
    return length == Load<int32_t>(b) && length >= 0 && length <= d->DataSize &&
           std::memcmp(a + 4, b + 4, static_cast<size_t>(length)) == 0;
  }
  return std::memcmp(a, b, static_cast<size_t>(d->DataSize)) == 0;
}

bool TFIBCustomDataSet::ServerFormOfColumn(int32_t column, const uint8_t* rec, int32_t& type, int16_t& scale,
                                           uint8_t (&bytes)[8], int32_t& length) const {
  // Writes a value into bytes in the server's own binary form, so that it reaches a parameter
  // without rounding or conversion to text. Numbers, timestamps and times have such a form here;
  // for null, texts, dates, blobs and Booleans the answer is false and the caller takes another
  // way.
  if (!rec || column < 0 || column >= FDescrs.Count() || rec[NullFlagsOffset + column]) return false;
  const TFIBFieldDescr* d = FDescrs.Items(column);
  const uint8_t* v = rec + d->Offset;
  type = d->SQLType;
  scale = 0;
  switch (d->SQLType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      // Only integer columns carry a scale; the fall-through then copies their bytes just as for
      // floating ones.
      scale = d->Scale;
      [[fallthrough]];
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      length = d->DataSize;
      std::memcpy(bytes, v, static_cast<size_t>(length));
      return true;
    case SQL_TIMESTAMP: {
      fbapi::ISC_TIMESTAMP ts = TServerTimeStamp::FromTimeStamp(MSecsToTimeStamp(Load<double>(v)));
      // Adds the tenths kept apart by ReadRowFromStatement: 1234 ms give 12340 ticks, and the kept
      // 5 makes 12345. Without it a comparison with the value on the server would miss the row.
      ts.timestamp_time += rec[d->SubMsOffset] % server_datetime::TicksPerMSec;
      length = sizeof ts;
      std::memcpy(bytes, &ts, sizeof ts);
      return true;
    }
    case SQL_TYPE_TIME: {
      const ISC_TIME t = TServerTime::FromMSecs(Load<int32_t>(v)) + rec[d->SubMsOffset] % server_datetime::TicksPerMSec;
      length = sizeof t;
      std::memcpy(bytes, &t, sizeof t);
      return true;
    }
    default: return false;
  }
}

bool TFIBCustomDataSet::ServerFormOfField(TField* field, int32_t& type, int16_t& scale, uint8_t (&bytes)[8],
                                          int32_t& length) {
  // Works for a field of any dataset of this family: the field's own dataset is asked, not this
  // one. A closed dataset, a calculated field or a state without an active record gives false.
  auto* ds = dynamic_cast<TFIBCustomDataSet*>(field ? field->DataSet() : nullptr);
  if (!ds || !ds->Active() || field->FieldKind() != fkData) return false;
  const TDataSetState st = ds->State();
  if (st != dsBrowse && st != dsEdit && st != dsInsert) return false;
  return ds->ServerFormOfColumn(ds->ColumnOf(field), reinterpret_cast<const uint8_t*>(ds->ActiveBuffer()), type,
                                scale, bytes, length);
}

void TFIBCustomDataSet::SetParamFromColumn(TFIBXSQLVAR* param, int32_t column, const uint8_t* rec) {
  int32_t type = 0, length = 0;
  int16_t scale = 0;
  uint8_t bytes[8] = {};
  // The exact form is preferred; what has none goes as a Variant. A missing record or column sets
  // the parameter to Null.
  if (ServerFormOfColumn(column, rec, type, scale, bytes, length)) param->SetAsColumnValue(type, scale, length, bytes);
  else param->SetAsVariant(column >= 0 && rec ? ColumnValue(column, rec) : Variant::Null());
}

// Like SetParamFromColumn, but it refuses where the raw column would differ from what the field
// stands for. False then means that the parameter has not been set and the field's value should be
// used.
bool TFIBCustomDataSet::ParamAsRead(TFIBXSQLVAR* param, int32_t column, const uint8_t* rec) {
  int32_t type = 0, length = 0;
  int16_t scale = 0;
  uint8_t bytes[8] = {};
  if (ServerFormOfColumn(column, rec, type, scale, bytes, length)) {
    param->SetAsColumnValue(type, scale, length, bytes);
    return true;
  }
  const TFIBFieldDescr* d = FDescrs.Items(column);
  if (d->SQLType == SQL_BLOB) {
    // A blob nobody opened goes as its identifier: its field's value would load it to write it anew, and
    // an empty one would come back as no blob. An opened one goes as its field has it.
    if (BlobStreamOf(rec, column)) return false;
    if (rec[NullFlagsOffset + column]) {
      param->SetIsNull(true);
    } else {
      fbapi::ISC_QUAD id;
      std::memcpy(&id, rec + d->Offset, sizeof id);
      param->SetAsQuad(id);
    }
    return true;
  }
  if (rec[NullFlagsOffset + column] || !IsTextType(d->SQLType) || d->IsDBKey || d->Kind == 2) return false;
  // The text as read: a field that trims its value would drop the trailing blanks of a VARCHAR.
  param->SetAsString(ColumnValue(column, rec).AsString());
  return true;
}

void TFIBCustomDataSet::PostOnServer(bool inserting) {
  ExecModify(inserting ? FInsert : FUpdate);
  // Applying cached updates commits once, at the end, not after every row.
  if (!FCachedUpdates) AutoCommitUpdate();
}

void TFIBCustomDataSet::DeleteOnServer() {
  ExecModify(FDelete);
  if (!FCachedUpdates) AutoCommitUpdate();
}

// Leaves the action at daFail, which makes WithErrorAction pass the error on. The same goes for
// the deletion counterpart.
void TFIBCustomDataSet::DoOnPostError(EDatabaseError&, TDataAction&) {}

void TFIBCustomDataSet::DoOnDeleteError(EDatabaseError&, TDataAction&) {}

template <class Step>
void TFIBCustomDataSet::WithErrorAction(void (TFIBCustomDataSet::*handler)(EDatabaseError&, TDataAction&),
                                        Step step) {
  // Runs the step until it succeeds or the handler gives up. daFail rethrows the original error
  // and daAbort ends silently; with another answer the step runs again, so it must be repeatable.
  // Errors that are not database errors pass straight through.
  for (;;) {
    try {
      step();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      (this->*handler)(e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TFIBCustomDataSet::InternalPost() {
  // Forgets the error an earlier post may have left for DoAfterPost.
  FPostRefreshError = nullptr;
  TDataSet::InternalPost();
  TScreenCursorScope cursor(this);
  auto* b = reinterpret_cast<uint8_t*>(ActiveBuffer());
  const bool inserting = State() == dsInsert;
  // Has to be determined before the cached row is overwritten with the posted values.
  FSortKeyChangedOnPost = SortKeyChanged();
  if (inserting && !CanInsert()) RaiseClientError(44, {FullComponentName(this)});
  if (!inserting && !CanEdit()) RaiseClientError(46, {FullComponentName(this)});
  ProcessBlobStreams(b, 0, false, false, nullptr);
  // With cached updates the server is not contacted: the change is noted in the cache and sent
  // when the updates are applied.
  if (FCachedUpdates) return PostToCache(inserting);
  // The server first: a refused post leaves the cache and the edit state as they were.
  WithErrorAction(&TFIBCustomDataSet::DoOnPostError, [&] { PostOnServer(inserting); });
  if (LimitedCache()) return LimitedPost(inserting);
  // The written blobs are the streams' contents now; the next change starts new old values.
  ProcessBlobStreams(b, 1, true, false, nullptr);
  ProcessBlobStreams(b, 3, false, false, nullptr);
  if (inserting) {
    InsertIntoCache(b, cusUnmodified);
  } else {
    b[CacheRowOffset] = cusUnmodified;
    // The status is set in the buffer first, since it is written to the cache together with the
    // values.
    FCache->WriteRow(CacheRowOf(FCurrentIndex), b + CacheRowOffset, false);
  }
  // From now on the posted values are the old values the refresh statement looks for.
  std::memcpy(FOldBuffer.data(), b, FOldBuffer.size());
  FHasOldBuffer = true;
  FOldBufferIsRow = true;
  if (FOptions.Contains(poRefreshAfterPost)) {
    // The row is written and in the cache now: a failed re-read must not undo the post, or the
    // dataset would stay in insert mode and a retry would write the row a second time. The post
    // completes and its error is raised at the end (DoAfterPost).
    try {
      RefreshRecord();
    } catch (...) {
      FPostRefreshError = std::current_exception();
    }
  }
  // The edit is over. The copy is no longer valid as old values, also if the re-read failed.
  FHasOldBuffer = false;
}

// A new record goes into the cache where it was inserted (after the last row when appended) and becomes the
// current row.
void TFIBCustomDataSet::InsertIntoCache(uint8_t* buffer, uint8_t status) {
  int32_t position;
  // For a record added at the end the remaining rows are fetched first. Otherwise later fetches
  // would place them after the new record, and it would end up in the middle.
  if (GetBookmarkFlag(ActiveBuffer()) == bfEOF || FCurrentIndex < 0) {
    InternalLast();
    position = FFetchedCount;
  } else {
    position = std::min(FCurrentIndex, FFetchedCount);
  }
  buffer[CacheRowOffset] = status;
  // InsertRowAt counts from 0 and WriteRow from 1, so position 3 is written as row 4. The rows
  // behind move down by one position, while their physical rows and bookmarks stay the same.
  FCache->InsertRowAt(position);
  FCache->WriteRow(position + 1, buffer + CacheRowOffset, true);
  ++FFetchedCount;
  FCurrentIndex = position;
  // Gives the buffer the number of its new physical row, so that a bookmark taken from it leads
  // back here.
  Store<int32_t>(buffer + RecordNumberOffset, FCache->PhysicalOfPosition(position) - 1);
}

void TFIBCustomDataSet::RefreshRecord() {
  // Reads the current record again through the refresh statement. Without such a statement, with
  // "No Action" or before the first row it does nothing.
  if (StringsAreBlank(RefreshSQL()) || RefreshSQL()->Strings(0) == "No Action" || FCurrentIndex < 0) return;
  TScreenCursorScope cursor(this);
  TFIBTransaction* tr = FRefresh->Transaction();
  if (tr && !tr->InTransaction() && FOptions.Contains(poStartTransaction)) tr->StartTransaction();
  if (!FRefresh->Prepared()) FRefresh->Prepare();
  const bool hadOld = FHasOldBuffer;
  const bool hadOldRow = FOldBufferIsRow;
  // The statement looks for the row by its old values. Outside an edit none are kept, so the
  // active record stands in while the parameters are set and the former state is then restored.
  if (!hadOld) {
    std::memcpy(FOldBuffer.data(), ActiveBuffer(), FOldBuffer.size());
    FHasOldBuffer = true;
    FOldBufferIsRow = true;
  }
  AssignSQLObjectParams(FRefresh, {this});
  FHasOldBuffer = hadOld;
  FOldBufferIsRow = hadOldRow;
  FRefresh->ExecQuery();
  struct Closer {
    TFIBQuery* q;
    // Closes the cursor when an error leaves the method. Exceptions are swallowed because a second
    // one thrown while the first is under way would end the program.
    ~Closer() {
      try {
        if (q->Open()) q->CloseCursor();
      } catch (...) {
      }
    }
  } closer{FRefresh};
  auto* b = reinterpret_cast<uint8_t*>(ActiveBuffer());
  bool hidden = false;
  if (TFIBXSQLDA* row = FRefresh->FetchNext()) {
    // Read by name, so columns the refresh statement does not return keep their present values.
    ReadRowFromStatement(row, b, true);
    b[CacheRowOffset] &= static_cast<uint8_t>(~CalcValuesCachedBit);  // the kept calculated values are stale
    FCache->WriteRow(CacheRowOf(FCurrentIndex), b + CacheRowOffset, false);
  } else if (FOptions.Contains(poRefreshDeletedRecord) && !LimitedCache() && !FUniDirectional) {
    // Gone on the server: the row leaves the view as RemoveCurrentFromCache takes it out (this may run
    // in the middle of a post, where that operation is refused).
    HideActiveRow();
    hidden = true;
  }
  // On the way out of a failure the closer above closes the cursor quietly; here its close is an
  // error like any other.
  if (FRefresh->Open()) FRefresh->CloseCursor();
  // Only when browsing is the view read again; in the middle of a post or an edit that would
  // replace the active buffer.
  if (!hidden && State() == dsBrowse) Resync({});
}

void TFIBCustomDataSet::InternalDelete() {
  if (!CanDelete()) RaiseClientError(47, {FullComponentName(this)});
  TScreenCursorScope cursor(this);
  if (FCachedUpdates) return DeleteInCache();
  // The delete statement identifies the row by its old values, which are those of the record as it
  // stands. The flag is cleared again whether or not the deletion succeeds.
  std::memcpy(FOldBuffer.data(), ActiveBuffer(), FOldBuffer.size());
  FHasOldBuffer = true;
  FOldBufferIsRow = true;
  try {
    WithErrorAction(&TFIBCustomDataSet::DoOnDeleteError, [&] { DeleteOnServer(); });
  } catch (...) {
    FHasOldBuffer = false;
    throw;
  }
  FHasOldBuffer = false;
  if (LimitedCache()) return LimitedDelete();
  // The row stays in the cache under a status that hides it, and RowIsVisible passes over it.
  // Positions, physical rows and bookmarks of the others are not disturbed; the hidden count
  // corrects GetRecordCount and makes RecNo count visible rows.
  FCache->RowAddress(FCurrentIndex + 1)[0] = cusDeletedApplied;
  ++FHiddenCount;
}

// Refresh re-reads the current record only: re-running the select would drop every pending cached change
// and the rows fetched so far. CloseOpen reads everything anew.
void TFIBCustomDataSet::InternalRefresh() {
  if (!FIsOpen) return;
  RefreshRecord();
}

// Reopens and puts the cursor back on the same record, found by the key fields' values (by every data field
// but blobs when none are named; then the record is re-read first so that its values are the server's).
void TFIBCustomDataSet::ReopenKeepingPosition(const String& keyFields) {
  // The ring no longer holds the rows before the current one: there is no place to return to.
  if (FUniDirectional) RaiseClientError(53);
  if (!Active()) {
    Open();
    return;
  }
  CheckBrowseMode();
  String names;
  std::vector<Variant> values;
  // Without rows there is no place to return to, and the dataset is simply reopened.
  bool reposition = FFetchedCount > 0 && !IsEmpty();
  if (reposition && keyFields.empty()) {
    // Without key fields a refresh statement is required, as the values compared must be the ones
    // the reopened select will deliver. If it is missing, the dataset opens on its first record.
    reposition = !StringsAreBlank(RefreshSQL());
    if (reposition) RefreshRecord();
  }
  if (reposition) {
    if (!keyFields.empty()) {
      std::vector<TField*> list;
      GetFieldList(list, keyFields);
      for (TField* f : list) values.push_back(f->AsVariant());
      names = keyFields;
    } else {
      for (int32_t i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()->Fields(i);
        if (f->FieldKind() != fkData || dynamic_cast<TBlobField*>(f)) continue;
        // The names are joined by semicolons, as in "ID;NAME", and the values are collected in the
        // same order, since the search pairs them by position.
        names += (names.empty() ? "" : ";") + f->FieldName();
        values.push_back(f->AsVariant());
      }
      reposition = !values.empty();
    }
  }
  DisableControls();
  try {
    // A single key is searched for by its plain value, several by an array of values. If no row
    // matches, the cursor stays where the reopening put it.
    CloseOpen(false);
    if (reposition)
      LocateInCache(names, values.size() == 1 ? values[0] : VarArrayOf(values), {}, true, 0, false);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TFIBCustomDataSet::FullRefresh() {
  if (LimitedCache() && Active()) return LimitedRefresh(true, true);
  ReopenKeepingPosition(String());
}

void TFIBCustomDataSet::CloseOpen(bool fetchAll) {
  TScreenCursorScope cursor(this);
  // The field objects outlive the reopen, so that links and handlers bound to them stay valid.
  const bool defaults = DefaultFields();
  // InternalClose destroys the fields when they count as default fields. Switching the flag off
  // for the duration keeps them; it is restored also when reopening fails.
  SetDefaultFields(false);
  try {
    if (Active()) Close();
    Open();
    if (fetchAll) FetchAll();
  } catch (...) {
    SetDefaultFields(defaults);
    throw;
  }
  SetDefaultFields(defaults);
}

// --- streamed option pseudo-properties ----------------------------------------------------------------------

namespace {

// Says which of the dataset's three option sets an entry belongs to, and with it the enumeration
// its Bit is cast to.
enum TOptionSet : uint8_t { osPrepare, osDetail, osOptions };

// Ties the name in a form file to one member of one option set. Bit is the member's ordinal and
// has a meaning only together with Set, because the three enumerations overlap in their numbers.
struct TOptionProperty {
  const char* Name;
  TOptionSet Set;
  uint8_t Bit;
};

// In the order they are defined; a default-on member is written only when cleared, others when set.
const TOptionProperty OptionProperties[] = {
    {"poUseBooleanField", osPrepare, psUseBooleanField},
    {"poUseGuidField", osPrepare, psUseGuidField},
    {"poUseLargeIntField", osPrepare, psUseLargeIntField},
    {"poImportDefaultValues", osPrepare, pfImportDefaultValues},
    {"poGetOrderInfo", osPrepare, psGetOrderInfo},
    {"poSupportUnicodeBlobs", osPrepare, psSupportUnicodeBlobs},
    {"poSetRequiredFields", osPrepare, pfSetRequiredFields},
    {"poSetReadOnlyFields", osPrepare, pfSetReadOnlyFields},
    {"poSQLINT64ToBCD", osPrepare, psSQLINT64ToBCD},
    {"poApplyRepositary", osPrepare, psApplyRepositary},
    {"poAskRecordCount", osPrepare, psAskRecordCount},
    {"poCanEditComputedFields", osPrepare, psCanEditComputedFields},
    {"poEmptyStrToNull", osPrepare, psSetEmptyStrToNull},
    {"WaitEndMasterScroll", osDetail, dcWaitEndMasterScroll},
    {"dcForceMasterRefresh", osDetail, dcForceMasterRefresh},
    {"dcForceOpen", osDetail, dcForceOpen},
    {"dcIgnoreMasterClose", osDetail, dcIgnoreMasterClose},
    {"oTrimCharFields", osOptions, poTrimCharFields},
    {"oCacheCalcFields", osOptions, poCacheCalcFields},
    {"oRefreshAfterPost", osOptions, poRefreshAfterPost},
    {"oRefreshDeletedRecord", osOptions, poRefreshDeletedRecord},
    {"oStartTransaction", osOptions, poStartTransaction},
    {"oAutoFormatFields", osOptions, poAutoFormatFields},
    {"oProtectedEdit", osOptions, poProtectedEdit},
    {"oKeepSorting", osOptions, poKeepSorting},
    {"oPersistentSorting", osOptions, poPersistentSorting},
    {"oVisibleRecno", osOptions, poVisibleRecno},
    {"oNoForceIsNull", osOptions, poNoForceIsNull},
    {"oFetchAll", osOptions, poFetchAll},
};

// These two sets decide what is written to a form: a member that equals its default here is left
// out. Changing one changes which properties appear in stored forms.
const TpZAZDsOptions StreamedDsDefaults{poTrimCharFields, poRefreshAfterPost, poStartTransaction, poAutoFormatFields};
const TpPrepareOptions StreamedPrepareDefaults{pfImportDefaultValues, psUseBooleanField, psGetOrderInfo,
                                             psSetEmptyStrToNull};

bool OptionBit(const TFIBCustomDataSet* ds, const TOptionProperty& p) {
  switch (p.Set) {
    case osPrepare: return ds->PrepareOptions().Contains(static_cast<TpPrepareOption>(p.Bit));
    case osDetail: return ds->DetailConditions().Contains(static_cast<TDetailCondition>(p.Bit));
    case osOptions: return ds->Options().Contains(static_cast<TpZAZDsOption>(p.Bit));
  }
  return false;
}

bool DefaultBit(const TOptionProperty& p) {
  switch (p.Set) {
    case osPrepare: return StreamedPrepareDefaults.Contains(static_cast<TpPrepareOption>(p.Bit));
    // The detail conditions are all off by default, so they are written whenever they are set.
    case osDetail: return false;
    case osOptions: return StreamedDsDefaults.Contains(static_cast<TpZAZDsOption>(p.Bit));
  }
  return false;
}

// Changes one member on a copy and hands the whole set to the setter, so the setter's checks apply
// here too: SetPrepareOptions refuses a change of the type options while the dataset is open.
void SetOptionBit(TFIBCustomDataSet* ds, const TOptionProperty& p, bool on) {
  switch (p.Set) {
    case osPrepare: {
      TpPrepareOptions v = ds->PrepareOptions();
      on ? v.Include(static_cast<TpPrepareOption>(p.Bit)) : v.Exclude(static_cast<TpPrepareOption>(p.Bit));
      ds->SetPrepareOptions(v);
      break;
    }
    case osDetail: {
      TDetailConditions v = ds->DetailConditions();
      on ? v.Include(static_cast<TDetailCondition>(p.Bit)) : v.Exclude(static_cast<TDetailCondition>(p.Bit));
      ds->SetDetailConditions(v);
      break;
    }
    case osOptions: {
      TpZAZDsOptions v = ds->Options();
      on ? v.Include(static_cast<TpZAZDsOption>(p.Bit)) : v.Exclude(static_cast<TpZAZDsOption>(p.Bit));
      ds->SetOptions(v);
      break;
    }
  }
}

}  // namespace

void TFIBCustomDataSet::DefineProperties(TFiler* filer) {
  TDataSet::DefineProperties(filer);
  const bool reading = dynamic_cast<TReader*>(filer) != nullptr;
  // When a form is read in the designer, the options start from the streamed defaults, because
  // members equal to these are missing from the form. This happens once per dataset; a repetition
  // would discard the options read in the meantime.
  if (reading && ComponentState().Contains(csDesigning) && !FOptionsResetDone) {
    FOptions = StreamedDsDefaults;
    FPrepareOptions = StreamedPrepareDefaults;
    FDetailConditions = TDetailConditions();
    FOptionsResetDone = true;
  }
  // Accepted when reading and not written: there is no writer and the property reports no data.
  filer->DefineProperty(
      "BufferChunks", TReaderProc([this](TReader* r) { SetBufferChunks(r->ReadInteger()); }), TWriterProc(), false);
  auto* ancestor = dynamic_cast<TFIBCustomDataSet*>(filer->Ancestor());
  for (const TOptionProperty& p : OptionProperties) {
    bool hasData = false;
    // With an ancestor, an inherited form writes only what differs from it. Without one, the
    // comparison is with the defaults.
    if (!reading) hasData = ancestor ? OptionBit(ancestor, p) != OptionBit(this, p) : OptionBit(this, p) != DefaultBit(p);
    // The callbacks keep a reference to the table entry. That is sound because the table is static
    // and outlives the filer.
    filer->DefineProperty(
        p.Name, TReaderProc([this, &p](TReader* r) { SetOptionBit(this, p, r->ReadBoolean()); }),
        TWriterProc([this, &p](TWriter* w) { w->WriteBoolean(OptionBit(this, p)); }), hasData);
  }
  // The value is read and dropped. It has to be read all the same, or the reader would take it for
  // the beginning of the next property.
  filer->DefineProperty("ObjectView", TReaderProc([](TReader* r) { r->ReadBoolean(); }), TWriterProc(), false);
}

// --- field classes ------------------------------------------------------------------------------------------

TClass TFIBCustomDataSet::GetFieldClass(TFieldType type) const {
  switch (type) {
    case ftString:
    case ftFixedChar: return TFIBStringField::StaticClass();
    case ftWideString: return TFIBWideStringField::StaticClass();
    case ftSmallint: return TFIBSmallIntField::StaticClass();
    case ftInteger: return TFIBIntegerField::StaticClass();
    case ftLargeint: return TFIBLargeIntField::StaticClass();
    case ftFloat: return TFIBFloatField::StaticClass();
    case ftBCD: return TFIBBCDField::StaticClass();
    case ftDate: return TFIBDateField::StaticClass();
    case ftTime: return TFIBTimeField::StaticClass();
    case ftDateTime: return TFIBDateTimeField::StaticClass();
    case ftBoolean: return TFIBBooleanField::StaticClass();
    case ftBlob: return TFIBBlobField::StaticClass();
    case ftMemo: return TFIBMemoField::StaticClass();
    case ftBytes: return TFIBArrayField::StaticClass();
    case ftGuid: return TFIBGuidField::StaticClass();
    default: return TDataSet::GetFieldClass(type);
  }
}

void TFIBStringField::SetDataSet(TDataSet* value) {
  TStringField::SetDataSet(value);
  // The flag is copied when the field joins the dataset. A later change of the dataset's option
  // does not reach fields that are already attached, and detaching leaves the flag as it is.
  if (auto* ds = dynamic_cast<TFIBCustomDataSet*>(value))
    FEmptyStrToNull = ds->PrepareOptions().Contains(psSetEmptyStrToNull);
}

String TFIBStringField::GetAsString() const {
  // A DB_KEY column reads as hexadecimal groups of 8 digits, one per 4 bytes.
  auto* ds = dynamic_cast<TFIBCustomDataSet*>(DataSet());
  const int32_t column = FieldNo() - 1;
  if (ds && FieldKind() == fkData && column >= 0 && column < ds->FieldDescrs().Count() &&
      ds->FieldDescrs().Items(column)->IsDBKey) {
    std::vector<char> raw(static_cast<size_t>(DataSize()) + 1, 0);
    if (ds->IsEmpty() || !const_cast<TFIBStringField*>(this)->GetData(raw.data())) return String();
    String text;
    // An 8-byte key gives two groups and thus 16 digits. Bytes beyond the last full group of four
    // are not shown.
    for (int32_t i = 0; i + 4 <= Size(); i += 4) text += Format("%-8.8x", {Load<uint32_t>(reinterpret_cast<uint8_t*>(&raw[static_cast<size_t>(i)]))});
    return text;
  }
  return TStringField::GetAsString();
}

int32_t TFIBFloatField::Scale() const {
  // Two values are markers of a kind: -15 lets calculated fields be rounded at 15 decimals, and
  // 100 says that no column is known, which SetAsFloat takes as "do not round".
  if (FieldKind() != fkData) return -15;
  auto* ds = dynamic_cast<TFIBCustomDataSet*>(DataSet());
  const int32_t column = FieldNo() - 1;
  if (!ds || column < 0 || column >= ds->FieldDescrs().Count()) return 100;
  return ds->FieldDescrs().Items(column)->Scale;
}

void TFIBFloatField::SetAsFloat(double v) {
  const int32_t scale = Scale();
  // Rounds to the column's decimals before storing, so the field shows at once what will be
  // posted: with scale -2, 12.347 becomes 12.35. Columns without decimals are left to the
  // conversion in SetFieldData.
  if (FRoundByScale && scale != 0 && scale != 100 && scale < 0)
    v = static_cast<double>(RoundToDecimals(-scale, v));
  TFloatField::SetAsFloat(v);
}

void TFIBBooleanField::SetAsString(const String& v) {
  // "1" and "0" are understood besides the field's own two words, whose case does not matter. Any
  // other text is left to the base class.
  if (v == "1" || AnsiSameText(v, FStringTrue)) SetAsBoolean(true);
  else if (v == "0" || AnsiSameText(v, FStringFalse)) SetAsBoolean(false);
  else TBooleanField::SetAsString(v);
}

String TFIBBooleanField::GetAsString() const {
  // Null reads as an empty text, so it can be told apart from the word for false.
  if (IsNull()) return String();
  return GetAsBoolean() ? FStringTrue : FStringFalse;
}

RTL_PUBLISHED(TFIBStringField) { prop("EmptyStrToNull", &TFIBStringField::EmptyStrToNull, &TFIBStringField::SetEmptyStrToNull).Default(false); }

RTL_PUBLISHED(TFIBFloatField) { prop("RoundByScale", &TFIBFloatField::RoundByScale, &TFIBFloatField::SetRoundByScale).Default(true); }

RTL_PUBLISHED(TFIBBooleanField) {
  prop("StringTrue", &TFIBBooleanField::StringTrue, &TFIBBooleanField::SetStringTrue)
      .Stored(&TFIBBooleanField::IsStringTrueStored);
  prop("StringFalse", &TFIBBooleanField::StringFalse, &TFIBBooleanField::SetStringFalse)
      .Stored(&TFIBBooleanField::IsStringFalseStored);
}

// Every dataset of this family publishes its three option sets; the sets travel as the Boolean
// pseudo-properties of DefineProperties, never as sets.
RTL_PUBLISHED(TFIBCustomDataSet) {
  using T = TFIBCustomDataSet;
  event("OnCompareFieldValues", &T::OnCompareFieldValues, &T::OnCompareFieldValues);
  prop("Options", &T::Options, &T::SetOptions).Stored(false);
  prop("PrepareOptions", &T::PrepareOptions, &T::SetPrepareOptions).Stored(false);
  prop("DetailConditions", &T::DetailConditions, &T::SetDetailConditions).Stored(false);
}

// The statement texts are edited in place: a streamed list is copied into the statement's own.
RTL_PUBLISHED(TFIBDataSet) {
  using T = TFIBDataSet;
  // An open dataset is stored open only when its connection is stored connected.
  prop("Active", &T::Active, &T::SetActive).Default(false).Stored([](T& d) {
    return d.Active() && d.Database() && d.Database()->IsConnectedStored();
  });
  prop("SelectSQL", &T::SelectSQL, [](T& d, TStrings* v) { d.SelectSQL()->Assign(v); });
  prop("InsertSQL", &T::InsertSQL, [](T& d, TStrings* v) { d.InsertSQL()->Assign(v); });
  prop("UpdateSQL", &T::UpdateSQL, [](T& d, TStrings* v) { d.UpdateSQL()->Assign(v); });
  prop("DeleteSQL", &T::DeleteSQL, [](T& d, TStrings* v) { d.DeleteSQL()->Assign(v); });
  prop("RefreshSQL", &T::RefreshSQL, [](T& d, TStrings* v) { d.RefreshSQL()->Assign(v); });
  prop("CachedUpdates", &T::CachedUpdates, &T::SetCachedUpdates).Default(false);
  prop("UpdateRecordTypes", &T::UpdateRecordTypes, &T::SetUpdateRecordTypes)
      .Default(TFIBUpdateRecordTypes{cusUnmodified, cusModified, cusInserted});
  event("OnUpdateError", &T::OnUpdateError, &T::OnUpdateError);
  event("OnUpdateRecord", &T::OnUpdateRecord, &T::OnUpdateRecord);
  prop("Database", &T::Database, &T::SetDatabase);
  prop("Transaction", &T::Transaction, &T::SetTransaction);
  prop("UpdateTransaction", &T::UpdateTransaction, &T::SetUpdateTransaction).Stored(&T::IsUpdateTransactionStored);
  prop("RefreshTransactionKind", &T::RefreshTransactionKind, &T::SetRefreshTransactionKind).Default(tkReadTransaction);
  prop("AutoCommit", &T::AutoCommit, &T::SetAutoCommit).Default(false);
  prop("CacheModelOptions", &T::CacheModelOptions, &T::SetCacheModelOptions);
  prop("Conditions", &T::Conditions, &T::SetConditions);
  prop("AutoUpdateOptions", &T::AutoUpdateOptions, &T::SetAutoUpdateOptions);
  prop("UniDirectional", &T::UniDirectional, &T::SetUniDirectional).Default(false);
  event("BeforeFetchRecord", &T::BeforeFetchRecord, &T::BeforeFetchRecord);
  event("AfterFetchRecord", &T::AfterFetchRecord, &T::AfterFetchRecord);
  event("OnGetRecordError", &T::OnGetRecordError, &T::OnGetRecordError);
  prop("SQLScreenCursor", &T::SQLScreenCursor, [](T& d, TCursor v) { d.SetSQLScreenCursor(v); }).Default(crDefault);
  prop("DataSource", [](T& d) { return d.DataSource(); }, &T::SetDataSource);
  prop("Container", &T::Container, &T::SetContainer);
  prop("FieldOriginRule", &T::FieldOriginRule, &T::SetFieldOriginRule).Default(forTableAndFieldName);
  prop("AllowedUpdateKinds", &T::AllowedUpdateKinds, &T::SetAllowedUpdateKinds)
      .Default(TUpdateKinds{ukModify, ukInsert, ukDelete});
  // The texts travel one by one above.
  prop("SQLs", [](T& d) { return d.SQLs(); }, [](T& d, TSQLs* v) { d.SetSQLs(v); }).Stored(false);
  event("OnFieldChange", &T::OnFieldChange, &T::OnFieldChange);
  event("OnEnableControls", &T::OnEnableControls, &T::OnEnableControls);
  event("OnDisableControls", &T::OnDisableControls, &T::OnDisableControls);
  event("BeforeStartTransaction", &T::BeforeStartTransaction, &T::BeforeStartTransaction);
  event("AfterStartTransaction", &T::AfterStartTransaction, &T::AfterStartTransaction);
  event("BeforeEndTransaction", &T::BeforeEndTransaction, &T::BeforeEndTransaction);
  event("AfterEndTransaction", &T::AfterEndTransaction, &T::AfterEndTransaction);
  event("BeforeStartUpdateTransaction", &T::BeforeStartUpdateTransaction, &T::BeforeStartUpdateTransaction);
  event("AfterStartUpdateTransaction", &T::AfterStartUpdateTransaction, &T::AfterStartUpdateTransaction);
  event("BeforeEndUpdateTransaction", &T::BeforeEndUpdateTransaction, &T::BeforeEndUpdateTransaction);
  event("AfterEndUpdateTransaction", &T::AfterEndUpdateTransaction, &T::AfterEndUpdateTransaction);
  event("OnEndScroll", &T::OnEndScroll, &T::SetOnEndScroll);
  event("OnFillClientBlob", &T::OnFillClientBlob, &T::OnFillClientBlob);
  event("DatabaseDisconnecting", &T::DatabaseDisconnecting, &T::DatabaseDisconnecting);
  event("DatabaseDisconnected", &T::DatabaseDisconnected, &T::DatabaseDisconnected);
  event("DatabaseFree", &T::DatabaseFree, &T::DatabaseFree);
  event("TransactionEnding", &T::TransactionEnding, &T::TransactionEnding);
  event("TransactionEnded", &T::TransactionEnded, &T::TransactionEnded);
  event("TransactionFree", &T::TransactionFree, &T::TransactionFree);
}

namespace {
// Form resources find the datasets and their field classes by class name.
const bool kZAZDataSetRegistered = [] {
  // Runs during static initialisation; the constant exists only to trigger the registration.
  // Without it, reading a form would not find these classes by name.
  RegisterClasses({TFIBDataSet::StaticClass(), TFIBStringField::StaticClass(), TFIBWideStringField::StaticClass(),
                   TFIBIntegerField::StaticClass(), TFIBSmallIntField::StaticClass(),
                   TFIBLargeIntField::StaticClass(), TFIBFloatField::StaticClass(), TFIBBCDField::StaticClass(),
                   TFIBDateField::StaticClass(), TFIBTimeField::StaticClass(), TFIBDateTimeField::StaticClass(),
                   TFIBBooleanField::StaticClass(), TFIBArrayField::StaticClass(),
                   TFIBGuidField::StaticClass()});
  return true;
}();
}  // namespace

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFIBStringField)
RTL_DEFINE_CLASS(TFIBWideStringField)
RTL_DEFINE_CLASS(TFIBIntegerField)
RTL_DEFINE_CLASS(TFIBSmallIntField)
RTL_DEFINE_CLASS(TFIBLargeIntField)
RTL_DEFINE_CLASS(TFIBFloatField)
RTL_DEFINE_CLASS(TFIBBCDField)
RTL_DEFINE_CLASS(TFIBDateField)
RTL_DEFINE_CLASS(TFIBTimeField)
RTL_DEFINE_CLASS(TFIBDateTimeField)
RTL_DEFINE_CLASS(TFIBBooleanField)
RTL_DEFINE_CLASS(TFIBCustomDataSet)
RTL_DEFINE_CLASS(TFIBDataSet)
