/*
 * Adds handling of a lost server, connection settings kept in the registry, local cache files and
 * events to the plain connection and transaction classes. An error from the probe in
 * CheckConnection goes to DoOnLostConnect, where a handler may change the action; ClearHandles
 * then forgets the dead attachment, and a timer can call RestoreConnect until a connection is
 * back. Opening can load the cache files and closing can save them, through stores shared by the
 * whole process. Transactions wrap the inherited start and end in the database's events and their
 * own.
 */
#include "dbaccess/pZAZDatabase.h"

#include <ibase.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/FIBTimer.h"
#include "dbaccess/RegUtils.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDataInfo.h"
#include "dbaccess/pZAZDataSetInfo.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Files.h"
#include "rtl/MainLoop.h"
#include "rtl/StringLists.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace {

// ReadAliasParams and SaveAliasParams go by position: 0 is the database, 1 to 3 pair with
// AliasDpbCodes at the index minus one, and 4 is the dialect. Inserting a name would shift these.
const char* const AliasValueNames[] = {"Database Name", "user_name", "lc_ctype", "sql_role_name", "SQL_DIALECT"};
const int32_t AliasDpbCodes[] = {isc_dpb_user_name, isc_dpb_lc_ctype, isc_dpb_sql_role_name};

std::vector<String> AliasPath(const String& alias) { return {"Software", "Quendrake", "Aliases", alias}; }

bool IsLoading(const TComponent* c) { return c->ComponentState().Contains(csLoading); }
bool IsDesigning(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }

std::mutex gTerminateLock;
// A local static is built on first use, so initializers in other sources can register procedures
// whatever order they run in.
std::vector<TTerminateProc>& TerminateProcs() {
  static std::vector<TTerminateProc> procs;
  return procs;
}
// While this is nil, RestoreConnect ends the program without showing a message.
TLostConnectMessageProc gLostConnectMessage = nullptr;

String LibraryVersion() {
  return IntToStr(LibraryVersionMajor) + "." + IntToStr(LibraryVersionMinor) + ".0";
}

// Runs one step of forgetting a lost connection's state; nothing may stop the others.
template <class F>
void Swallow(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

void AddTerminateProc(TTerminateProc proc) {
  std::lock_guard<std::mutex> lock(gTerminateLock);
  TerminateProcs().push_back(proc);
}

// Adding does not look for duplicates, so a procedure added twice is called twice, and one removal
// drops both entries.
void RemoveTerminateProc(TTerminateProc proc) {
  std::lock_guard<std::mutex> lock(gTerminateLock);
  auto& procs = TerminateProcs();
  procs.erase(std::remove(procs.begin(), procs.end(), proc), procs.end());
}

// Calls the procedures in the order they were added; the first false stops the round and vetoes
// the ending. They run from a copy with the lock released, so a procedure may itself add or remove
// others without blocking on the mutex. With none registered the answer is true.
bool CallTerminateProcs() {
  std::vector<TTerminateProc> procs;
  {
    std::lock_guard<std::mutex> lock(gTerminateLock);
    procs = TerminateProcs();
  }
  for (TTerminateProc p : procs)
    if (!p()) return false;
  return true;
}

void SetLostConnectMessageProc(TLostConnectMessageProc proc) { gLostConnectMessage = proc; }

TpZAZDatabase::TpZAZDatabase(TComponent* AOwner)
    : TFIBDatabase(AOwner), FCacheSchemaOptions(New<TCacheSchemaOptions>()) {}

TpZAZDatabase::~TpZAZDatabase() {
  FreeAndNil(FRestoreTimer);
  FreeAndNil(FCacheSchemaOptions);
}

void TpZAZDatabase::BeforeDestruction() {
  // The inherited part closes the connection, which may still use the options and the timer.
  TFIBDatabase::BeforeDestruction();
  // The timer goes only after the close, since a close that finds the server gone can reach
  // DoOnLostConnect, which may enable it. Once freed, it cannot fire into an object being
  // destroyed.
  FreeAndNil(FRestoreTimer);
}

// Copies the settings into the object owned here, so the caller keeps `value`; nil changes
// nothing.
void TpZAZDatabase::SetCacheSchemaOptions(TCacheSchemaOptions* value) {
  if (!value) return;
  FCacheSchemaOptions->SetLocalCacheFile(value->LocalCacheFile());
  FCacheSchemaOptions->SetAutoSaveToFile(value->AutoSaveToFile());
  FCacheSchemaOptions->SetAutoLoadFromFile(value->AutoLoadFromFile());
  FCacheSchemaOptions->SetValidateAfterLoad(value->ValidateAfterLoad());
}

uint32_t TpZAZDatabase::WaitForRestoreConnect() const { return FRestoreTimer ? FRestoreTimer->Interval() : 0; }

// The timer's existence is the switch: 0 frees it and turns automatic reconnecting off, any other
// value becomes its interval in milliseconds. A new timer starts disabled until DoOnLostConnect
// enables it for laWaitRestore. It is created without an owner, so this class must free it.
void TpZAZDatabase::SetWaitForRestoreConnect(uint32_t value) {
  if (value == 0) {
    FreeAndNil(FRestoreTimer);
    return;
  }
  if (!FRestoreTimer) {
    FRestoreTimer = New<TFIBTimer>(nullptr);
    FRestoreTimer->SetEnabled(false);
    FRestoreTimer->SetInterval(30000);
    FRestoreTimer->SetOnTimer(TNotifyEvent(this, &TpZAZDatabase::RestoreConnect));
  }
  FRestoreTimer->SetInterval(value);
}

String TpZAZDatabase::About() const { return LibraryVersion() + " Release"; }

void TpZAZDatabase::DefineProperties(TFiler* filer) {
  TFIBDatabase::DefineProperties(filer);
  // The name older streams used for SaveAliasParamsAfterConnect: read, never written.
  filer->DefineProperty("SaveDBParams", TReaderProc(this, &TpZAZDatabase::ReadSaveDBParams), TWriterProc(), false);
}

void TpZAZDatabase::ReadSaveDBParams(TReader* reader) { FSaveAliasParamsAfterConnect = reader->ReadBoolean(); }

// A connected database refuses a new alias, because reading its values would change the name and
// parameters under the open connection; a form being loaded is exempt. An empty name is stored and
// leaves the parameters as they are.
void TpZAZDatabase::SetAliasName(const String& value) {
  if (!IsLoading(this) && Connected()) RaiseClientError(13, {FullComponentName(this)});
  FAliasName = value;
  if (!value.empty()) ReadAliasParams();
}

void TpZAZDatabase::Open() {
  if (Connected()) return;
  bool doConnect = true;
  // A handler that clears doConnect makes Open return without a connection and without an error,
  // so callers must look at Connected() afterwards, as RestoreConnect does.
  if (BeforeConnect.Assigned()) BeforeConnect(this, DBParams(), doConnect);
  if (!doConnect) return;
  TFIBDatabase::Open();
  const String& cacheFile = FCacheSchemaOptions->LocalCacheFile();
  // The file's existence is checked first because loading empties the shared caches even when
  // there is no file.
  if (FCacheSchemaOptions->AutoLoadFromFile() && !IsDesigning(this) && !cacheFile.empty() && FileExists(cacheFile))
    LoadSchemaCacheFromFile(cacheFile, FCacheSchemaOptions->ValidateAfterLoad());
  if (FSaveAliasParamsAfterConnect && !FAliasName.empty()) SaveAliasParams();
}

void TpZAZDatabase::CloseConnection(bool Force) {
  const String& cacheFile = FCacheSchemaOptions->LocalCacheFile();
  if (FCacheSchemaOptions->AutoSaveToFile() && !IsDesigning(this) && !cacheFile.empty())
    SaveSchemaCacheToFile(cacheFile);
  // The inherited close runs only when the server still answers. For a lost connection
  // CheckConnection has already gone through DoOnLostConnect, where laCloseConnect clears the
  // handles unless a handler chose otherwise.
  if (Connected() && CheckConnection(laCloseConnect)) TFIBDatabase::CloseConnection(Force);
}

// GetBaseLevel serves as a probe: its answer is dropped, and only an EFIBError counts as a lost
// connection, while other exceptions pass through. When the result is false for a lost connection,
// the chosen action has already been carried out.
bool TpZAZDatabase::CheckConnection(TOnLostConnectActions defaultAction) {
  if (!Connected()) return false;
  try {
    GetBaseLevel();
  } catch (EFIBError& e) {
    TOnLostConnectActions actions = defaultAction;
    DoOnLostConnect(e, actions);
    return false;
  }
  return true;
}

// Actions arrives holding the caller's default, and the switch acts on what the handler leaves in
// it. laIgnore keeps the handles as they are; laWaitRestore without a timer comes down to
// laCloseConnect.
void TpZAZDatabase::DoOnLostConnect(EFIBError& E, TOnLostConnectActions& Actions) {
  if (OnLostConnect.Assigned()) OnLostConnect(this, E, Actions);
  switch (Actions) {
    case laTerminateApp:
      ClearHandles();
      Terminate();
      break;
    case laCloseConnect:
      ClearHandles();
      break;
    case laIgnore:
      break;
    case laWaitRestore:
      ClearHandles();
      if (FRestoreTimer) FRestoreTimer->SetEnabled(true);
      break;
  }
}

void TpZAZDatabase::DoOnErrorRestoreConnect(EFIBError& E, TOnLostConnectActions& Actions) {
  if (OnErrorRestoreConnect.Assigned()) OnErrorRestoreConnect(this, E, Actions);
}

void TpZAZDatabase::DoAfterRestoreConnect() {
  if (AfterRestoreConnect.Assigned()) AfterRestoreConnect(this);
}

void TpZAZDatabase::Terminate() {
  if (CallTerminateProcs()) PostMainLoopQuit(0);
}

// Gives up the attachment first, then the queries, then the transactions. Each step has its own
// Swallow, so a failure in one does not keep the next from running. The query and transaction
// objects themselves are not freed.
void TpZAZDatabase::ClearHandles() {
  // The client library still holds its side of the dead attachment; a detach that fails on the server
  // releases it there (left alone, the library trips over it when the process ends).
  Swallow([&] {
    if (Handle()) Call(ClientLibrary()->isc_detach_database(StatusVector(), HandleAddress()), false);
  });
  // Covers a detach that failed and left the old value in place.
  Swallow([&] { *HandleAddress() = 0; });
  for (int32_t i = 0; i < LinkCount(); ++i) {
    TFIBQuery* q = nullptr;
    Swallow([&] {
      if (TFIBBase* link = GetLink(i)) q = dynamic_cast<TFIBQuery*>(link->Owner());
    });
    // Links whose owner is not a query, or that could not be fetched, are passed over.
    if (!q) continue;
    // The server side is gone with the attachment: drop the handle first so that closing and
    // unpreparing make no client call.
    Swallow([&] { q->ForgetHandle(); });
    Swallow([&] { q->CloseCursor(); });
    Swallow([&] { q->FreeHandle(); });
  }
  for (int32_t i = 0; i < TransactionCount(); ++i) {
    TFIBTransaction* tr = nullptr;
    Swallow([&] { tr = GetTransaction(i); });
    if (!tr || !tr->Active()) continue;
    // The mark comes before the ending so that EndTransaction already finds it set; no commit can
    // reach the server any more.
    Swallow([&] { tr->SetLost(true); });
    Swallow([&] { tr->EndTransaction(TACommit, true); });
  }
}

// A failed attempt leaves the timer enabled, so the next tick tries again. Of the handler's
// answers only laTerminateApp is acted on, and laIgnore stands when no handler is assigned. After
// success the timer stops before the AfterRestoreConnect handler runs.
void TpZAZDatabase::RestoreConnect(TObject*) {
  if (Connected()) return;
  TOnLostConnectActions actions = laIgnore;
  try {
    SetConnected(true);
    // A BeforeConnect handler may have declined: then the timer keeps trying.
    if (!Connected()) return;
    if (FRestoreTimer) FRestoreTimer->SetEnabled(false);
    DoAfterRestoreConnect();
  } catch (EFIBError& e) {
    DoOnErrorRestoreConnect(e, actions);
    if (actions == laTerminateApp) {
      // The box waits for the person in a message loop of its own, where the timer would keep trying
      // and stack a box for every tick: the program is ending, nothing is tried any more.
      if (FRestoreTimer) FRestoreTimer->SetEnabled(false);
      if (gLostConnectMessage) gLostConnectMessage(e.Message());
      Terminate();
    }
  }
}

// The stores go into sibling files: for "meta.dat" the other two are "meta.dt" and "meta.err". The
// main file's own extension must therefore be neither of those.
void TpZAZDatabase::SaveSchemaCacheToFile(const String& fileName) {
  ListTableInfo()->SaveToFile(fileName);
  ListDataSetInfo()->SaveToFile(ChangeFileExt(fileName, ".dt"));
  ListErrorMessages()->SaveToFile(ChangeFileExt(fileName, ".err"));
}

// The result speaks for the main file alone; the other two may be missing. `validate` reaches the
// table and dataset caches, while error messages have no such check.
bool TpZAZDatabase::LoadSchemaCacheFromFile(const String& fileName, bool validate) {
  const bool result = ListTableInfo()->LoadFromFile(fileName);
  ListDataSetInfo()->LoadFromFile(ChangeFileExt(fileName, ".dt"));
  ListErrorMessages()->LoadFromFile(ChangeFileExt(fileName, ".err"));
  ListTableInfo()->SetValidateAfterLoad(validate);
  ListDataSetInfo()->SetValidateAfterLoad(validate);
  return result;
}

// The registry values come back as a two-dimensional array: row 0 holds the values, row 1 whether
// each was found, and the columns follow AliasValueNames. The result says whether the database
// name was found; the other values are applied either way, and a missing one leaves the present
// setting.
bool TpZAZDatabase::ReadAliasParams() {
  const std::vector<String> names(std::begin(AliasValueNames), std::end(AliasValueNames));
  const Variant values = ReadRegValuesHKCU(AliasPath(FAliasName), names);
  if (VarArrayDimCount(values) != 2) return false;
  auto found = [&](int32_t i) {
    const Variant f = VarArrayGet(values, {1, i});
    return VarType(f) == varBoolean && f.AsBoolean();
  };
  auto value = [&](int32_t i) { return VarArrayGet(values, {0, i}).AsString(); };
  bool result = found(0);
  if (result) SetDBName(value(0));
  // For i = 1 this pairs user_name with the code at index 0, for i = 3 sql_role_name with the one
  // at index 2.
  for (int32_t i = 1; i <= 3; ++i)
    if (found(i)) SetDBParamByDPB(AliasDpbCodes[i - 1], value(i));
  if (found(4)) SetSQLDialect(StrToInt(value(4)));
  return result;
}

void TpZAZDatabase::SaveAliasParams() {
  const std::vector<String> names(std::begin(AliasValueNames), std::end(AliasValueNames));
  WriteRegValuesHKCU(AliasPath(FAliasName), names,
                     {Variant(DBName()), Variant(DBParamByDPB(isc_dpb_user_name)),
                      Variant(DBParamByDPB(isc_dpb_lc_ctype)), Variant(DBParamByDPB(isc_dpb_sql_role_name)),
                      Variant(IntToStr(SQLDialect()))});
}

TpZAZTransaction::TpZAZTransaction(TComponent* AOwner) : TFIBTransaction(AOwner) {}

// In the designer a newly placed transaction gets DefaultTPBMode. One created while its owner is
// loading is left alone, so the default does not interfere with the form's own setting.
void TpZAZTransaction::AfterConstruction() {
  TFIBTransaction::AfterConstruction();
  if (IsDesigning(this) && !(Owner() && IsLoading(Owner()))) FTPBMode = DefaultTPBMode;
}

String TpZAZTransaction::About() const { return LibraryVersion(); }

// At run time, or while loading, the name is only stored. In the designer it is looked up among
// the registered kinds, and a lookup that finds nothing leaves mode and parameters unchanged.
void TpZAZTransaction::SetUserKindTransaction(const String& value) {
  FUserKindTransaction = value;
  if (!IsDesigning(this) || IsLoading(this) || value == "NoUserKind") return;
  const String kind = FindRegKeyByValue(TransactionKindsKey, "Name", value);
  if (kind.empty()) return;
  const Variant params = ReadRegValuesHKCU({"Software", "Quendrake", "Transation Kinds", kind}, {"Params"});
  if (VarArrayDimCount(params) != 2) return;
  const Variant present = VarArrayGet(params, {1, 0});
  if (VarType(present) != varBoolean || !present.AsBoolean()) return;
  // Needed for the parameters set next to last: in the read committed and repeatable read modes
  // StartTransaction would replace them.
  FTPBMode = tpbDefault;
  TRParams()->SetText(VarArrayGet(params, {0, 0}).AsString());
}

void TpZAZTransaction::StartTransaction() {
  if (InTransaction()) return;
  // In these two modes the parameters are built anew at each start, replacing what TRParams held;
  // otherwise TRParams is used as it stands. The two differ only in the read_committed line.
  if (FTPBMode == tpbReadCommitted || FTPBMode == tpbRepeatableRead) {
    TStringList* lines = New<TStringList>();
    lines->Add("write");
    lines->Add("isc_tpb_nowait");
    lines->Add("rec_version");
    if (FTPBMode == tpbReadCommitted) lines->Add("read_committed");
    SetTRParams(lines);
    lines->Free();
  }
  // The database's handlers enclose the transaction's own. With a database of another class `db`
  // is nil and only the transaction's events fire. If the inherited start raises, neither After
  // event is reached.
  auto* db = dynamic_cast<TpZAZDatabase*>(DefaultDatabase());
  if (db && db->BeforeStartTransaction.Assigned()) db->BeforeStartTransaction(this);
  if (BeforeStart.Assigned()) BeforeStart(this);
  TFIBTransaction::StartTransaction();
  if (AfterStart.Assigned()) AfterStart(this);
  if (db && db->AfterStartTransaction.Assigned()) db->AfterStartTransaction(this);
}

// Nests the events as StartTransaction does. The database is looked up once, before the ending, so
// both of its events come from the same object.
void TpZAZTransaction::EndTransaction(TTransactionAction Action, bool Force) {
  auto* db = dynamic_cast<TpZAZDatabase*>(DefaultDatabase());
  if (db && db->BeforeEndTransaction.Assigned()) db->BeforeEndTransaction(this, Action, Force);
  if (BeforeEnd.Assigned()) BeforeEnd(this, Action, Force);
  TFIBTransaction::EndTransaction(Action, Force);
  if (AfterEnd.Assigned()) AfterEnd(this, Action, Force);
  if (db && db->AfterEndTransaction.Assigned()) db->AfterEndTransaction(this, Action, Force);
}

// Kind 0 announces a statement about to run and 1 one that has run; other values reach only the
// inherited part.
void TpZAZTransaction::NotifySQLExecute(TFIBQuery* statement, int32_t kind) {
  TFIBTransaction::NotifySQLExecute(statement, kind);
  if (kind == 0 && BeforeSQLExecute.Assigned()) BeforeSQLExecute(statement, statement->SQLType());
  if (kind == 1 && AfterSQLExecute.Assigned()) AfterSQLExecute(statement, statement->SQLType());
}

// Forms store and find properties and events under these names, so renaming one breaks the forms
// that use it.
RTL_PUBLISHED(TpZAZDatabase) {
  using T = TpZAZDatabase;
  prop("CacheSchemaOptions", &T::CacheSchemaOptions, &T::SetCacheSchemaOptions);
  prop("AliasName", &T::AliasName, &T::SetAliasName);
  // Stored whenever a timer exists, so that a timer at 30000 ms survives a form's round trip.
  prop("WaitForRestoreConnect", &T::WaitForRestoreConnect, &T::SetWaitForRestoreConnect)
      .Default(30000u)
      .Stored(&T::IsWaitForRestoreConnectStored);
  prop("SaveAliasParamsAfterConnect", &T::SaveAliasParamsAfterConnect, &T::SetSaveAliasParamsAfterConnect)
      .Default(true);
  event("BeforeConnect", &T::BeforeConnect, &T::BeforeConnect);
  event("AfterConnect", &T::OnConnect, &T::SetOnConnect);
  event("OnLostConnect", &T::OnLostConnect, &T::OnLostConnect);
  event("OnErrorRestoreConnect", &T::OnErrorRestoreConnect, &T::OnErrorRestoreConnect);
  event("AfterRestoreConnect", &T::AfterRestoreConnect, &T::AfterRestoreConnect);
  event("BeforeStartTransaction", &T::BeforeStartTransaction, &T::BeforeStartTransaction);
  event("AfterStartTransaction", &T::AfterStartTransaction, &T::AfterStartTransaction);
  event("BeforeEndTransaction", &T::BeforeEndTransaction, &T::BeforeEndTransaction);
  event("AfterEndTransaction", &T::AfterEndTransaction, &T::AfterEndTransaction);
  event("OnAcceptCacheSchema", &T::OnAcceptCacheSchema, &T::OnAcceptCacheSchema);
  prop("About", &T::About).Stored(false);
  // A second name for the BeforeConnect handler; Stored(false) keeps the same handler from being
  // written twice.
  event("OnLogin", &T::BeforeConnect, &T::BeforeConnect).Stored(false);
}

RTL_PUBLISHED(TpZAZTransaction) {
  using T = TpZAZTransaction;
  prop("TPBMode", &T::TPBMode, &T::SetTPBMode).Default(tpbReadCommitted);
  prop("TRParams", &T::TRParams, &T::SetTRParams).Stored(&T::IsTRParamsStored);
  prop("UserKindTransaction", &T::UserKindTransaction, &T::SetUserKindTransaction)
      .Stored(&T::IsUserKindTransactionStored);
  prop("About", &T::About).Stored(false);
  event("BeforeStart", &T::BeforeStart, &T::BeforeStart);
  event("AfterStart", &T::AfterStart, &T::AfterStart);
  event("BeforeEnd", &T::BeforeEnd, &T::BeforeEnd);
  event("AfterEnd", &T::AfterEnd, &T::AfterEnd);
  event("AfterSQLExecute", &T::AfterSQLExecute, &T::AfterSQLExecute);
  event("BeforeSQLExecute", &T::BeforeSQLExecute, &T::BeforeSQLExecute);
}

namespace {
// Form resources find the components by class name.
const bool kRegistered = [] {
  // Runs while the program's statics are initialized, because the constant takes its value from
  // this function.
  RegisterClasses({TpZAZDatabase::StaticClass(), TpZAZTransaction::StaticClass()});
  return true;
}();
}  // namespace

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TpZAZDatabase)
RTL_DEFINE_CLASS(TpZAZTransaction)
