// Master-detail links of the SQL datasets, the end-of-scroll notification, and what a dataset does
// when its connection or read transaction goes away.
#include <cmath>
#include <cstring>

#include "datasets/ZAZDataSet.h"
#include "dbaccess/FIBDecimals.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBTimer.h"
#include "dbaccess/FIBXSQLDA.h"
#include "dbaccess/StrUtil.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/Classes.h"
#include "rtl/GUID.h"

// --- the data link -------------------------------------------------------------------------------------------

TFIBDataLink::~TFIBDataLink() {
  // The dataset's pointer is cleared only while it still refers to this link, so a link that has
  // since been put in its place is not lost.
  if (FDetail && FDetail->FDataLink == this) FDetail->FDataLink = nullptr;
}

TDataSet* TFIBDataLink::DetailDataSet() const { return FDetail; }

// An opening master refreshes the detail through MasterRecordChanged, and a closing one goes to
// MasterClosed, which may close the detail as well.
void TFIBDataLink::ActiveChanged() {
  if (!FDetail) return;
  if (Active())
    FDetail->MasterRecordChanged();
  else
    FDetail->MasterClosed();
}

void TFIBDataLink::RecordChanged(TField* field) {
  // A non-null field means that one field changed, not the whole record, so it is ignored. A
  // record change reaches the detail only if a parameter value really differs, which saves a query
  // when the master moves between rows with equal keys.
  if (!FDetail || field || !FDetail->Active()) return;
  if (FDetail->MasterValuesChanged()) FDetail->MasterRecordChanged();
}

// --- construction hooks --------------------------------------------------------------------------------------

void TFIBCustomDataSet::InitMasterLinks() {
  using T = TFIBCustomDataSet;
  FLinkObject = New<TFIBBase>(this);
  FLinkObject->SetOnDatabaseDisconnecting(TNotifyEvent(this, &T::DoDatabaseDisconnecting));
  FLinkObject->SetOnDatabaseDisconnected(TNotifyEvent(this, &T::DoDatabaseDisconnected));
  FLinkObject->SetOnDatabaseFree(TNotifyEvent(this, &T::DoDatabaseFree));
  FLinkObject->SetOnTransactionEnding(TNotifyEvent(this, &T::DoTransactionEnding));
  FLinkObject->SetOnTransactionEnded(TNotifyEvent(this, &T::DoTransactionEnded));
  FLinkObject->SetOnTransactionFree(TNotifyEvent(this, &T::DoTransactionFree));
  // The select query reports the end of its transaction by itself, apart from the link object.
  // SelectTransactionEnding reads the remaining rows if needed before the cursor goes.
  FSelect->Base()->SetOnTransactionEnding(TNotifyEvent(this, &T::SelectTransactionEnding));
  FDataLink = New<TFIBDataLink>(this);
}

// The freed pointers become null, which the other methods test before they use a timer or the link
// object.
void TFIBCustomDataSet::ReleaseMasterLinks() {
  FreeAndNil(FMasterWaitTimer);
  FreeAndNil(FEndScrollTimer);
  FreeAndNil(FLinkObject);
}

void TFIBCustomDataSet::SyncLinkObject() {
  if (!FLinkObject) return;
  FLinkObject->SetDatabase(FDatabase);
  // Given a connection alone, the link would pick the connection's default transaction; the dataset's
  // own read transaction is the one it must hear about.
  FLinkObject->SetTransaction(FTransaction);
}

// --- master values ----------------------------------------------------------------------------------------

TDataSet* TFIBCustomDataSet::MasterDataSet() const {
  TDataSource* source = GetDataSource();
  return source ? source->DataSet() : nullptr;
}

// Calls visit for each parameter that has a master field of its name; parameters without one are
// skipped and keep their values. A visit that returns true stops the walk and makes the result
// true. With no master or no parameters the result is false.
template <class Visit>
bool TFIBCustomDataSet::ForEachMasterParam(Visit visit) {
  TDataSet* master = MasterDataSet();
  if (!master) return false;
  TFIBXSQLDA* params = FSelect->Params();
  TFIBXSQLDA* server = FSelect->ServerParams();
  if (params->Count() == 0 && server->Count() == 0) return false;
  auto fieldFor = [master](const String& name) -> TField* {
    // A name with the master prefix is looked up without its first four characters, any other name
    // as it stands.
    return master->FindField(HasMasterPrefix(name) ? name.substr(4) : name);
  };
  for (int32_t i = 0; i < params->Count(); ++i) {
    TFIBXSQLVAR* p = params->GetVar(i);
    if (TField* f = fieldFor(p->Name()))
      if (visit(p, f)) return true;
  }
  // Parameters that only the server text has (brought in by macros) follow the same rule.
  for (int32_t i = 0; i < server->Count(); ++i) {
    TFIBXSQLVAR* p = server->GetVar(i);
    // A parameter also present in the first list was visited there and is not visited twice.
    if (params->FindByName(p->Name())) continue;
    if (TField* f = fieldFor(p->Name()))
      if (visit(p, f)) return true;
  }
  return false;
}

bool TFIBCustomDataSet::ParamDiffersFromField(TFIBXSQLVAR* param, TField* field) {
  // Null against a value is a difference, while two nulls are equal. After these two tests both
  // sides hold a value.
  if (field->IsNull() != param->GetIsNull()) return true;
  if (field->IsNull()) return false;
  // A master of this class passes its numbers and times as its column holds them (SetParamsFromMaster): a
  // parameter of that form is compared bit for bit, so keys that one field type could not tell apart
  // (BIGINTs past 2^53, NUMERIC(18,x), tenths of a millisecond) are still different keys.
  int32_t type = 0, length = 0;
  int16_t scale = 0;
  uint8_t bytes[8] = {};
  if (ServerFormOfField(field, type, scale, bytes, length)) {
    const fbapi::XSQLVAR* x = param->GetXSQLVAR();
    // SetParamsFromMaster passes the column's bytes, and a D_FLOAT is expected in the parameter as
    // a double, so that type is matched as one. If type, scale or length differ, the field type
    // below decides how to compare.
    const int32_t stored = type == SQLTypeDFloat ? SQLTypeDouble : type;
    if (param->GetSQLType() == stored && param->GetSQLScale() == scale && x->sqllen == length && x->sqldata)
      return std::memcmp(x->sqldata, bytes, static_cast<size_t>(length)) != 0;
  }
  switch (field->DataType()) {
    case ftString:
    case ftWideString: return field->AsString() != param->GetAsString();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean: return field->AsInteger() != param->GetAsInteger();
    case ftFloat:
    case ftCurrency: return field->AsFloat() != param->GetAsDouble();
    case ftBCD:
      if (field->Size() == 0) {
        // Whole numbers compare as integers: past 2^53 a double holds only every other one of them.
        const int32_t t = param->GetSQLType();
        if ((t == SQLTypeShort || t == SQLTypeLong || t == SQLTypeInt64) && param->GetSQLScale() == 0)
          return field->AsLargeInt() != param->GetAsInt64();
        // Only an INT64 with a scale gets here, since scale 0 returned above. Both sides are
        // compared as decimals: a field of 5 equals a parameter stored as 500 with scale -2.
        if (t == SQLTypeInt64) {
          TBcd own;
          ScaledInt64ToBcd(0, own, field->AsLargeInt());
          return CompareBcd(own, param->GetAsBcd()) != 0;
        }
        return static_cast<long double>(field->AsLargeInt()) != static_cast<long double>(param->GetAsDouble());
      }
      return CompareBcd(field->AsBCD(), param->GetAsBcd()) != 0;
    case ftDate:
    case ftTime:
    case ftDateTime: return field->AsDateTime() != param->GetAsDateTime();
    case ftLargeint: return field->AsLargeInt() != param->GetAsInt64();
    case ftGuid: {
      auto* guid = dynamic_cast<TGuidField*>(field);
      return !guid || !IsEqualGUID(guid->AsGuid(), param->GetAsGuid());
    }
    // Other types, blobs among them, count as unchanged, so they do not cause a refresh on their
    // own, though SetParamsFromMaster does copy blobs.
    default: return false;
  }
}

bool TFIBCustomDataSet::MasterValuesChanged() {
  // Parameter values that change the statement text (macros, null tests) need it built again.
  if (FSelect->Prepared() && FSelect->NeedsRebuild()) {
    FSelect->RebuildParams();
    return true;
  }
  return ForEachMasterParam([](TFIBXSQLVAR* p, TField* f) { return ParamDiffersFromField(p, f); });
}

// Each visit returns false, so the walk covers all matching parameters. An unsupported field type
// raises, and the parameters set before it keep their new values.
void TFIBCustomDataSet::SetParamsFromMaster() {
  ForEachMasterParam([](TFIBXSQLVAR* p, TField* f) {
    if (f->IsNull()) {
      p->SetIsNull(true);
      return false;
    }
    // Numbers and times of a master of this class go as its column holds them, not as its field does.
    int32_t type = 0, length = 0;
    int16_t scale = 0;
    uint8_t bytes[8] = {};
    if (ServerFormOfField(f, type, scale, bytes, length)) {
      p->SetAsColumnValue(type, scale, length, bytes);
      return false;
    }
    switch (f->DataType()) {
      case ftString: p->SetAsString(f->AsString()); break;
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftBoolean: p->SetAsInteger(f->AsInteger()); break;
      case ftFloat:
      case ftCurrency: p->SetAsDouble(f->AsFloat()); break;
      case ftBCD:
        // A BCD field without decimals travels as a 64-bit integer, the same form
        // ParamDiffersFromField reads back when it compares whole numbers.
        if (f->Size() == 0)
          p->SetAsInt64(f->AsLargeInt());
        else
          p->SetAsBcd(f->AsBCD());
        break;
      case ftDate: p->SetAsDate(f->AsDateTime()); break;
      case ftTime: p->SetAsTime(f->AsDateTime()); break;
      case ftDateTime: p->SetAsDateTime(f->AsDateTime()); break;
      case ftBlob: {
        TStream* stream = f->DataSet()->CreateBlobStream(f, bmRead);
        try {
          // The blob stream belongs to this code and is freed on both paths, also when loading
          // raises.
          p->LoadFromStream(stream);
        } catch (...) {
          stream->Free();
          throw;
        }
        stream->Free();
        break;
      }
      case ftWideString: p->SetAsVariant(f->AsVariant()); break;
      case ftLargeint: p->SetAsInt64(f->AsLargeInt()); break;
      case ftGuid: {
        auto* guid = dynamic_cast<TGuidField*>(f);
        if (!guid) RaiseClientError(1, {});
        p->SetAsGuid(guid->AsGuid());
        break;
      }
      default: RaiseClientError(1, {});
    }
    return false;
  });
}

// --- following the master ---------------------------------------------------------------------------------

void TFIBCustomDataSet::MasterRecordChanged() {
  auto* fibMaster = dynamic_cast<TFIBCustomDataSet*>(MasterDataSet());
  // The flag is set while the master reopens because of its own master. In a chain A, B, C with a
  // wait of 200 ms each, C then follows as soon as B's timer fires, not another 200 ms later.
  const bool masterReopening = fibMaster && fibMaster->FMasterRefreshRunning;
  if (!FMasterWaitTimer || FMasterWaitTimer->Interval() == 0) {
    RefreshForMaster();
  } else if (!masterReopening) {
    // Every move restarts the wait, so the refresh follows the last move of a quick run.
    FMasterWaitTimer->SetEnabled(false);
    FMasterWaitTimer->SetEnabled(true);
  } else {
    // A master that reopens for its own master has stopped moving: no reason to wait again.
    FMasterRefreshRunning = true;
    // The flag is held during the refresh so that details of this dataset see it and skip their
    // own wait in turn. It must be cleared on failure too, or they would never wait again.
    try {
      RefreshForMaster();
    } catch (...) {
      FMasterRefreshRunning = false;
      throw;
    }
    FMasterRefreshRunning = false;
  }
}

void TFIBCustomDataSet::MasterWaitTimerFired(TObject*) {
  FMasterRefreshRunning = true;
  try {
    RefreshForMaster();
  } catch (...) {
    FMasterRefreshRunning = false;
    throw;
  }
  FMasterRefreshRunning = false;
}

void TFIBCustomDataSet::RefreshForMaster() {
  // Stopping the timer first makes the wait fire once: this refresh already covers whatever was
  // pending.
  if (FMasterWaitTimer) FMasterWaitTimer->SetEnabled(false);
  DisableControls();
  try {
    // A closed detail is opened only under dcForceOpen, and one without select text is left alone.
    // The scroll event is sent in each case, after the controls are enabled again.
    if (!StringsAreBlank(SelectSQL()) && (Active() || FDetailConditions.Contains(dcForceOpen))) CloseOpen(false);
  } catch (...) {
    EnableControls();
    DataEvent(deDataSetScroll, 0);
    throw;
  }
  EnableControls();
  DataEvent(deDataSetScroll, 0);
}

void TFIBCustomDataSet::MasterClosed() {
  if (FDetailConditions.Contains(dcIgnoreMasterClose) || !Active()) return;
  try {
    Close();
  } catch (...) {
    // If the detail cannot close, the master's cursor is closed before the error goes on to the
    // caller.
    if (auto* fibMaster = dynamic_cast<TFIBCustomDataSet*>(MasterDataSet())) fibMaster->CloseCursor();
    throw;
  }
}

bool TFIBCustomDataSet::MasterWaitPending() const { return FMasterWaitTimer && FMasterWaitTimer->Enabled(); }

void TFIBCustomDataSet::FlushMasterWait() {
  TDataSet* master = MasterDataSet();
  if (!master || !MasterWaitPending()) return;
  // The master is flushed first, because its own refresh may change the values this dataset
  // depends on. Only then can the comparison tell whether a refresh is needed.
  if (auto* fibMaster = dynamic_cast<TFIBCustomDataSet*>(master)) fibMaster->FlushMasterWait();
  if (MasterValuesChanged()) RefreshForMaster();
  // When the values are unchanged RefreshForMaster does not run, so the pending timer has to be
  // stopped here.
  if (FMasterWaitTimer) FMasterWaitTimer->SetEnabled(false);
}

void TFIBCustomDataSet::RefreshMaster() {
  if (TDataSet* master = MasterDataSet()) master->Refresh();
}

// --- detail conditions and timers ---------------------------------------------------------------------------

TDetailConditions TFIBCustomDataSet::DetailConditions() const {
  TDetailConditions result = FDetailConditions;
  // The wait condition is derived from the timer and not stored. With an interval of 0 it reads as
  // off even if it was set, which agrees with MasterRecordChanged refreshing at once.
  if (FMasterWaitTimer && FMasterWaitTimer->Interval() != 0)
    result.Include(dcWaitEndMasterScroll);
  else
    result.Exclude(dcWaitEndMasterScroll);
  return result;
}

void TFIBCustomDataSet::SetDetailConditions(TDetailConditions value) {
  FDetailConditions = value;
  FDetailConditions.Exclude(dcWaitEndMasterScroll);
  if (value.Contains(dcWaitEndMasterScroll)) {
    EnsureMasterWaitTimer();
    FMasterWaitTimer->SetInterval(static_cast<uint32_t>(FMasterWaitInterval));
  } else {
    // Freeing the timer also drops a refresh that was still waiting for it.
    FreeAndNil(FMasterWaitTimer);
  }
}

void TFIBCustomDataSet::SetMasterWaitInterval(int32_t value) {
  // A negative interval becomes 0, since the timers take an unsigned value and a negative one
  // would turn into a huge wait. Both existing timers take the new interval at once.
  FMasterWaitInterval = value < 0 ? 0 : value;
  if (FMasterWaitTimer) FMasterWaitTimer->SetInterval(static_cast<uint32_t>(FMasterWaitInterval));
  if (FEndScrollTimer) FEndScrollTimer->SetInterval(static_cast<uint32_t>(FMasterWaitInterval));
}

// Creates the timer once, stopped and with interval 0; the caller sets the interval and
// MasterRecordChanged starts it.
void TFIBCustomDataSet::EnsureMasterWaitTimer() {
  if (FMasterWaitTimer) return;
  FMasterWaitTimer = New<TFIBTimer>(nullptr);
  FMasterWaitTimer->SetEnabled(false);
  FMasterWaitTimer->SetInterval(0);
  FMasterWaitTimer->SetOnTimer(TNotifyEvent(this, &TFIBCustomDataSet::MasterWaitTimerFired));
}

void TFIBCustomDataSet::EnsureEndScrollTimer() {
  if (FEndScrollTimer) return;
  FEndScrollTimer = New<TFIBTimer>(nullptr);
  FEndScrollTimer->SetEnabled(false);
  FEndScrollTimer->SetInterval(0);
  FEndScrollTimer->SetOnTimer(TNotifyEvent(this, &TFIBCustomDataSet::EndScrollTimerFired));
}

// The timer exists only while a handler is assigned, so DoAfterScroll needs no more than the
// pointer to know whether to start a wait.
void TFIBCustomDataSet::SetOnEndScroll(const TDataSetNotifyEvent& value) {
  if (!value.Assigned()) {
    FreeAndNil(FEndScrollTimer);
  } else {
    EnsureEndScrollTimer();
    FEndScrollTimer->SetInterval(static_cast<uint32_t>(FMasterWaitInterval));
  }
  FOnEndScroll = value;
}

void TFIBCustomDataSet::DoAfterScroll() {
  // While scroll events are disabled, neither the ordinary event nor the end-of-scroll wait is
  // triggered.
  if (FScrollEventsDisabled > 0) return;
  TDataSet::DoAfterScroll();
  if (FEndScrollTimer) {
    // Switching off and on restarts the interval, so a quick run of moves ends in one notification
    // after the last of them.
    FEndScrollTimer->SetEnabled(false);
    FEndScrollTimer->SetEnabled(true);
  }
}

void TFIBCustomDataSet::DoAfterDelete() {
  TDataSet::DoAfterDelete();
  // With cached updates the deletion has not reached the server yet, so rereading the master would
  // show nothing new.
  if (FDetailConditions.Contains(dcForceMasterRefresh) && !FCachedUpdates) RefreshMaster();
}

void TFIBCustomDataSet::EndScrollTimerFired(TObject*) {
  // The timer is stopped before the handler runs, so it does not fire again until another scroll
  // starts it.
  if (FEndScrollTimer) FEndScrollTimer->SetEnabled(false);
  if (FOnEndScroll.Assigned()) FOnEndScroll(this);
}

// --- connection and transaction events ---------------------------------------------------------------------

bool TFIBCustomDataSet::HardEndOfReadTransaction() const {
  // Only a full commit or rollback counts; in other transaction states the dataset stays as it is.
  return FTransaction && (FTransaction->State() == trsRollingBack || FTransaction->State() == trsCommitting);
}

void TFIBCustomDataSet::SelectTransactionEnding(TObject*) {
  TFIBTransaction* tr = FSelect->Transaction();
  if (!FSelect->Open() || !tr || (tr->State() != trsRollingBack && tr->State() != trsCommitting)) return;
  // Rows of cached updates must outlive the transaction: whatever the server still has is read now.
  if (FCachedUpdates && FIsOpen) {
    // The rows must be read before CloseCursor, because afterwards the server has none left to
    // give. FCursorAtEnd then records that no more will come.
    while (FetchRecord()) {
    }
  }
  FSelect->CloseCursor();
  FCursorAtEnd = true;
}

void TFIBCustomDataSet::DoTransactionEnding(TObject* sender) {
  // The user's handler runs first, while the dataset is still open and can be read.
  if (TransactionEnding.Assigned()) TransactionEnding(sender);
  if (!HardEndOfReadTransaction() || !Active()) return;
  // Keeping the rows is pointless in a dataset that is being destroyed or designed, so it closes
  // even with cached updates.
  const bool leaving = ComponentState().Contains(csDestroying) || ComponentState().Contains(csDesigning);
  if (!FCachedUpdates || leaving) {
    Close();
    return;
  }
  // The query's own event may already have read the rest and closed the cursor, in which case
  // there is nothing left to fetch.
  if (FSelect->Open()) {
    while (FetchRecord()) {
    }
    FSelect->CloseCursor();
  }
  FCursorAtEnd = true;
  // The view is resynchronized only while browsing, so a record being edited or inserted is not
  // disturbed.
  if (State() == dsBrowse) Resync({});
}

void TFIBCustomDataSet::DoTransactionEnded(TObject* sender) {
  if (TransactionEnded.Assigned()) TransactionEnded(sender);
}

void TFIBCustomDataSet::DoDatabaseDisconnecting(TObject* sender) {
  if (Active()) {
    // Pending cached updates keep the dataset open without a connection: the remaining rows are
    // fetched while the server can still answer. Without them the dataset closes.
    if (FCachedUpdates) {
      if (FSelect->Open()) {
        while (FetchRecord()) {
        }
        FSelect->CloseCursor();
      }
      FCursorAtEnd = true;
    } else {
      Close();
    }
  }
  // A prepared statement does not survive its connection, so it has to be prepared again after
  // reconnecting. The user's handler is called after this, when the dataset has already settled.
  FIsPrepared = false;
  if (DatabaseDisconnecting.Assigned()) DatabaseDisconnecting(sender);
}

void TFIBCustomDataSet::DoDatabaseDisconnected(TObject* sender) {
  if (DatabaseDisconnected.Assigned()) DatabaseDisconnected(sender);
}

void TFIBCustomDataSet::DoDatabaseFree(TObject* sender) {
  // The handler is called before the pointer is cleared, so it can still reach the connection
  // through the dataset.
  if (DatabaseFree.Assigned()) DatabaseFree(sender);
  // The connection is going: nothing may keep pointing at it.
  FDatabase = nullptr;
  FIsPrepared = false;
}

void TFIBCustomDataSet::DoTransactionFree(TObject* sender) {
  if (TransactionFree.Assigned()) TransactionFree(sender);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFIBDataLink)
