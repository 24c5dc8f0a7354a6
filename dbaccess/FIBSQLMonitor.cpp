/*
 * Sends trace messages about statements, transactions, connections and services to monitors
 * through named shared memory. A trace method first asks whether a monitor wants its kind of
 * event, then builds the text and queues it. A writer thread takes the messages in order, copies
 * them piece by piece into the shared block and exchanges events with the readers for each piece.
 * Counters in that block hold the numbers of monitors and readers and the interest in each kind of
 * event. The hook is created on demand and must stop its writer before it releases the shared
 * objects.
 */
#include "dbaccess/FIBSQLMonitor.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "dbaccess/FIBErrors.h"
#include "dbaccess/FIBMiscellaneous.h"
#include "dbaccess/ZAZQuery.h"
#include "rtl/Components.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/NamedObjects.h"
#include "rtl/SysUtils.h"
#include "rtl/Threads.h"

namespace SB = SQLMonitorBlock;

// Owns the named objects of one channel. The pointers start as null because CreateSharedObjects
// deletes a partly filled instance when one of the objects cannot be made.
struct TFIBSQLMonitorHook::Shared {
  TNamedSharedMemory* Memory = nullptr;
  TNamedMutex* Mutex = nullptr;
  TNamedEvent* WriteEvent = nullptr;
  TNamedEvent* WriteFinishedEvent = nullptr;
  TNamedEvent* ReadEvent = nullptr;
  TNamedEvent* ReadFinishedEvent = nullptr;

  ~Shared() {
    FreeAndNil(ReadFinishedEvent);
    FreeAndNil(ReadEvent);
    FreeAndNil(WriteFinishedEvent);
    FreeAndNil(WriteEvent);
    FreeAndNil(Mutex);
    FreeAndNil(Memory);
  }
  char* Block() const { return static_cast<char*>(Memory->Memory()); }
  // Gives atomic access to a 32-bit field at a byte offset, since other threads and processes may
  // change the counters meanwhile. The offset must keep the field aligned, so use only multiples
  // of 4.
  std::atomic_ref<int32_t> Int(int32_t offset) const {
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(Block() + offset));
  }
};

namespace {
std::mutex gHookLock;
std::mutex gChannelLock;
std::atomic<TFIBSQLMonitorHook*> gHook{nullptr};
// Once set, MonitorHook creates no further hook and the writer ends as soon as its queue is empty.
std::atomic<bool> gFinalizing{false};
String gChannel = DefaultMonitorChannel;

// One queued message. The time is taken at construction, so it tells when the event was traced,
// not when the writer got round to sending it.
class TFIBTraceObject : public TObject {
  RTL_CLASS(TFIBTraceObject, TObject)
public:
  TFIBTraceObject(TFIBTraceFlag kind, String text) : FDataType(kind), FText(std::move(text)), FTimeStamp(Now()) {}
  TFIBTraceFlag FDataType;
  String FText;
  TDateTime FTimeStamp;
};
RTL_DEFINE_CLASS(TFIBTraceObject)

// Characters a monitor cannot show become "#$" and two hex digits; tab, LF and CR stay.
String EscapeTraceText(const String& text) {
  String out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    // The unsigned copy keeps bytes above 127 from counting as negative, so they pass unchanged.
    // Byte 27 becomes "#$1B".
    if (c < 32 && c != 9 && c != 10 && c != 13) {
      static const char hex[] = "0123456789ABCDEF";
      out += "#$";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Owns the trace objects from Enqueue until they are written or discarded. Any thread may enqueue,
// but only this thread removes entries while it runs.
class TMonitorWriterThread : public TThread {
  RTL_CLASS(TMonitorWriterThread, TThread)
public:
  explicit TMonitorWriterThread(TFIBSQLMonitorHook::Shared* shared) : TThread(false), FShared(shared) {}
  ~TMonitorWriterThread() override {
    // Stop can end the loop with messages still queued; they are freed here unsent.
    for (TFIBTraceObject* o : FQueue) o->Free();
  }

  void Enqueue(TFIBTraceObject* obj) {
    std::lock_guard<std::mutex> lock(FQueueLock);
    FQueue.push_back(obj);
  }
  void Stop() { FStop = true; }

protected:
  void Execute() override {
    for (;;) {
      bool queued;
      {
        std::lock_guard<std::mutex> lock(FQueueLock);
        queued = !FQueue.empty();
      }
      // Termination or finalizing alone lets the queue run empty first, whereas Stop ends the loop
      // even with messages waiting.
      if (!(((!Terminated() && !gFinalizing) || queued) && !FStop)) break;
      // Without monitors the queue is emptied rather than kept, so it cannot grow while nobody
      // listens.
      if (FShared->Int(SB::MonitorCount).load() == 0) {
        DiscardAll();
        Sleep(50);
      } else if (!queued) {
        Sleep(50);
      } else {
        WriteFirst();
      }
    }
  }

private:
  void DiscardAll() {
    std::deque<TFIBTraceObject*> gone;
    {
      std::lock_guard<std::mutex> lock(FQueueLock);
      // Swapping keeps the lock short: the objects are freed outside it and Enqueue is not held up
      // meanwhile.
      gone.swap(FQueue);
    }
    for (TFIBTraceObject* o : gone) o->Free();
  }

  void WriteFirst() {
    TFIBTraceObject* obj;
    {
      std::lock_guard<std::mutex> lock(FQueueLock);
      // The object stays at the front until it has been sent. The reference remains valid without
      // the lock because no other code removes entries while the thread runs.
      obj = FQueue.front();
    }
    // This hold lasts for the whole text, so pieces from another process cannot get in between.
    // Each piece takes the mutex once more and Handshake gives that hold back, which needs a mutex
    // that its owner may take repeatedly. The release at the end of the method matches this first
    // wait.
    FShared->Mutex->WaitFor(INFINITE);
    // Asked again because the last monitor may have left while the mutex was awaited; the message
    // is then dropped.
    if (FShared->Int(SB::MonitorCount).load() > 0) {
      String text = EscapeTraceText(obj->FText);
      size_t pos = 0;
      do {
        // A text 10 bytes longer than TextSize goes out as one full piece and one of 10 bytes.
        // Kind and time stamp are written again with each piece.
        size_t len = std::min<size_t>(SB::TextSize, text.size() - pos);
        FShared->Mutex->WaitFor(INFINITE);
        char* block = FShared->Block();
        FShared->Int(SB::Kind).store(obj->FDataType);
        std::memcpy(block + SB::TimeStamp, &obj->FTimeStamp, sizeof(double));
        FShared->Int(SB::Length).store(static_cast<int32_t>(len));
        std::memcpy(block + SB::Text, text.data() + pos, len);
        Handshake();
        pos += len;
      } while (pos < text.size());
    }
    {
      std::lock_guard<std::mutex> lock(FQueueLock);
      FQueue.pop_front();
    }
    obj->Free();
    FShared->Mutex->Release();
  }

  // Passes one filled block to the readers: wait until they are ready, announce the data, wait
  // until they have read it, then close the round. The caller must hold the mutex for this piece;
  // it is released here.
  void Handshake() {
    auto monitors = FShared->Int(SB::MonitorCount);
    auto readers = FShared->Int(SB::ReaderCount);
    // A monitor that does not answer within a second counts as gone.
    while (FShared->ReadEvent->WaitFor(1000) == wrTimeout) {
      // With 3 monitors and 1 reader, a timeout leaves 2 monitors; 1 equals 2 - 1, so the writer
      // sets the event itself. Otherwise the count falls with each timeout until it reaches zero,
      // so absent monitors do not block the writer for good.
      if (monitors.load() > 0) monitors.fetch_sub(1);
      if (readers.load() == monitors.load() - 1 || monitors.load() == 0) FShared->ReadEvent->SetEvent();
    }
    // Both resets must come before WriteEvent is set. A ReadFinishedEvent left over from the last
    // round would end the wait below at once, and the next piece could overwrite text still being
    // read.
    FShared->WriteFinishedEvent->ResetEvent();
    FShared->ReadFinishedEvent->ResetEvent();
    FShared->WriteEvent->SetEvent();
    while (FShared->ReadFinishedEvent->WaitFor(1000) == wrTimeout) {
      // Each further second without an answer writes off one reader. With 2 silent readers the
      // count goes from 2 to 1 and then to 0, where the writer sets the event to end its own wait.
      if (readers.load() == 0)
        FShared->ReadFinishedEvent->SetEvent();
      else if (readers.fetch_sub(1) - 1 == 0)
        FShared->ReadFinishedEvent->SetEvent();
    }
    // WriteEvent is withdrawn before the round is declared finished, so a reader released by
    // WriteFinishedEvent does not find the old announcement still set.
    FShared->WriteEvent->ResetEvent();
    FShared->WriteFinishedEvent->SetEvent();
    FShared->Mutex->Release();
  }

  TFIBSQLMonitorHook::Shared* FShared;
  std::mutex FQueueLock;
  std::deque<TFIBTraceObject*> FQueue;
  std::atomic<bool> FStop{false};
};
RTL_DEFINE_CLASS(TMonitorWriterThread)

String ApplicationName() {
  String exe = ParamStr(0);
  size_t slash = exe.find_last_of('/');
  return slash == String::npos ? exe : exe.substr(slash + 1);
}
}  // namespace

// The name is read when a hook creates its shared objects. Set it before the first call of
// MonitorHook, as a hook already connected stays on its old channel.
void SetMonitorChannel(const String& base) {
  std::lock_guard<std::mutex> lock(gChannelLock);
  gChannel = base;
}

String MonitorChannel() {
  std::lock_guard<std::mutex> lock(gChannelLock);
  return gChannel;
}

TFIBSQLMonitorHook::TFIBSQLMonitorHook() {
  // Failure is not passed on to the caller; the hook exists but is switched off.
  if (!CreateSharedObjects()) SetEnabled(false);
}

TFIBSQLMonitorHook::~TFIBSQLMonitorHook() {
  // The writer uses FShared until it has ended, so it has to be stopped before the shared objects
  // are deleted.
  StopWriter();
  delete FShared;
}

// Ends the writer and drops what it has not yet sent. The pointer is taken over under the lock, so
// two concurrent callers cannot free the same thread. The wait happens outside the lock because a
// handshake may take seconds.
void TFIBSQLMonitorHook::StopWriter() {
  TThread* w;
  {
    std::lock_guard<std::mutex> lock(FWriterLock);
    w = FWriter;
    FWriter = nullptr;
  }
  if (!w) return;
  static_cast<TMonitorWriterThread*>(w)->Stop();
  w->Terminate();
  w->WaitFor();
  w->Free();
}

bool TFIBSQLMonitorHook::WriterRunning() const {
  std::lock_guard<std::mutex> lock(FWriterLock);
  return FWriter != nullptr;
}

// Fills a local instance and hands it to FShared only when it is complete, so a failed attempt
// leaves no half-made channel behind.
bool TFIBSQLMonitorHook::CreateSharedObjects() {
  auto* shared = new Shared;
  try {
    String base = MonitorChannel();
    try {
      shared->Memory = New<TNamedSharedMemory>(base + ".SharedMem", SB::Size);
    } catch (const EOSError& e) {
      RaiseClientError(feCannotCreateSharedResource, {e.ErrorCode()});
    }
    try {
      shared->Mutex = New<TNamedMutex>(base + ".Mutex");
      shared->WriteEvent = New<TNamedEvent>(base + ".WriteEvent", true, false);
      shared->WriteFinishedEvent = New<TNamedEvent>(base + ".WriteFinishedEvent", true, true);
      shared->ReadEvent = New<TNamedEvent>(base + ".ReadEvent", true, false);
      shared->ReadFinishedEvent = New<TNamedEvent>(base + ".ReadFinishedEvent", true, false);
    } catch (const EOSError& e) {
      RaiseClientError(feCannotCreateSharedResource, {e.ErrorCode()});
    }
    // Only the process that created the memory clears the counters; one that joins later would
    // otherwise wipe out the monitors already registered. Kind lies within the same range of
    // offsets but is not a counter.
    if (shared->Memory->Created())
      for (int32_t off = SB::TransactionCounter; off <= SB::MonitorCount; off += 4)
        if (off != SB::Kind) shared->Int(off).store(0);
    // SendTrace and the writer's loop compare with exactly zero, so a negative count would be
    // taken for monitors being present.
    if (shared->Int(SB::MonitorCount).load() < 0) shared->Int(SB::MonitorCount).store(0);
    if (shared->Int(SB::ReaderCount).load() < 0) shared->Int(SB::ReaderCount).store(0);
  } catch (const Exception&) {
    delete shared;
    return false;
  }
  FShared = shared;
  FSharedCreated = true;
  return true;
}

int32_t TFIBSQLMonitorHook::GetMonitorCount() const {
  return FShared ? FShared->Int(SB::MonitorCount).load() : 0;
}

// Switching on starts no thread, since SendTrace creates the writer when it has a message.
// Switching off discards messages still queued.
void TFIBSQLMonitorHook::SetEnabled(bool value) {
  FActive = value;
  if (!value) StopWriter();
}

void TFIBSQLMonitorHook::SendTrace(const String& text, TFIBTraceFlag kind) {
  if (!FSharedCreated && !CreateSharedObjects()) {
    SetEnabled(false);
    return;
  }
  // With no monitor left, the message is dropped and the thread is ended; a later message starts a
  // new one.
  if (GetMonitorCount() == 0) {
    StopWriter();
    return;
  }
  String full = "\r\n[Application: " + ApplicationName() + "]\r\n" + text;
  // Held over both creation and queuing, so StopWriter cannot take and free the thread between the
  // two steps.
  std::lock_guard<std::mutex> lock(FWriterLock);
  if (!FWriter) FWriter = New<TMonitorWriterThread>(FShared);
  static_cast<TMonitorWriterThread*>(FWriter)->Enqueue(New<TFIBTraceObject>(kind, std::move(full)));
}

// The cheap test that callers make before they build any costly text. A negative offset stands for
// events without a counter of their own, such as those of services. A positive monitor count also
// proves that FShared is set, which the last line needs.
bool TFIBSQLMonitorHook::Wanted(int32_t counterOffset) const {
  if (!FActive || !IsTraceEnabled() || GetMonitorCount() <= 0) return false;
  return counterOffset < 0 || FShared->Int(counterOffset).load() > 0;
}

void TFIBSQLMonitorHook::TraceService(TComponent* service, const char* what) {
  if (!Wanted(-1)) return;
  SendTrace(service->Name() + ": [" + what + "]", tfService);
}

void TFIBSQLMonitorHook::TraceConnect(TComponent* database) {
  if (Wanted(SB::ConnectCounter)) SendTrace(database->Name() + ": [Connect]", tfConnect);
}

void TFIBSQLMonitorHook::TraceDisconnect(TComponent* database) {
  if (Wanted(SB::ConnectCounter)) SendTrace(database->Name() + ": [Disconnect]", tfConnect);
}

void TFIBSQLMonitorHook::TraceTransaction(TComponent* transaction, const String& text) {
  if (Wanted(SB::TransactionCounter)) SendTrace(transaction->Name() + text, tfTransact);
}

void TFIBSQLMonitorHook::TraceTransactionStart(TComponent* transaction, int64_t id) {
  TraceTransaction(transaction, ": [Start transaction](" + IntToStr(id) + ")");
}

void TFIBSQLMonitorHook::TraceCommit(TComponent* transaction, int64_t id) {
  TraceTransaction(transaction, ": [Commit (Hard commit)](" + IntToStr(id) + ")");
}

void TFIBSQLMonitorHook::TraceSavepoint(TComponent* transaction, int64_t id, const String& savepoint,
                                        int32_t operation) {
  static const char* const ops[3] = {" [SetSavePoint(", " [RollBackToSavePoint(", " [ReleaseSavePoint("};
  // Values 0 to 2 pick the wording and others trace nothing. Operation 0 with id 7 and savepoint
  // SP1 adds: Transaction(7) - [SetSavePoint("SP1")].
  if (operation < 0 || operation > 2) return;
  TraceTransaction(transaction,
                   ": Transaction(" + IntToStr(id) + ") -" + ops[operation] + "\"" + savepoint + "\")]");
}

void TFIBSQLMonitorHook::TraceCommitRetaining(TComponent* transaction, int64_t id) {
  TraceTransaction(transaction, ": [Commit retaining (Soft commit)](" + IntToStr(id) + ")");
}

void TFIBSQLMonitorHook::TraceRollback(TComponent* transaction, int64_t id) {
  TraceTransaction(transaction, ": [Rollback](" + IntToStr(id) + ")");
}

void TFIBSQLMonitorHook::TraceRollbackRetaining(TComponent* transaction, int64_t id) {
  TraceTransaction(transaction, ": [Rollback retaining (Soft rollback)](" + IntToStr(id) + ")");
}

void TFIBSQLMonitorHook::TraceServiceAttach(TComponent* service) { TraceService(service, "Attach"); }
void TFIBSQLMonitorHook::TraceServiceDetach(TComponent* service) { TraceService(service, "Detach"); }
void TFIBSQLMonitorHook::TraceServiceQuery(TComponent* service) { TraceService(service, "Query"); }
void TFIBSQLMonitorHook::TraceServiceStart(TComponent* service) { TraceService(service, "Start"); }

// Returns the shared hook, creating it on first use. The first load spares later calls the lock,
// and the second, under the lock, catches a hook that another thread has just made. The result is
// null once finalizing has begun and no hook is left, so callers must test it.
TFIBSQLMonitorHook* MonitorHook() {
  TFIBSQLMonitorHook* hook = gHook.load();
  if (hook || gFinalizing) return hook;
  std::lock_guard<std::mutex> lock(gHookLock);
  hook = gHook.load();
  if (!hook && !gFinalizing) gHook = hook = New<TFIBSQLMonitorHook>();
  return hook;
}

bool IsTraceEnabled() { return true; }

void FinalizeSQLMonitor() {
  // Set before the hook is taken away, so later calls of MonitorHook do not create another. The
  // exchange makes a repeated call find null and do nothing.
  gFinalizing = true;
  TFIBSQLMonitorHook* hook = gHook.exchange(nullptr);
  if (hook) hook->Free();
}

namespace {
// Runs the clean-up at program end. Being defined after the locks and the channel name, this
// object is destroyed before them, so they still exist while the writer is stopped.
struct MonitorFinalizer {
  ~MonitorFinalizer() { FinalizeSQLMonitor(); }
} gMonitorFinalizer;
}  // namespace

// --- statements ----------------------------------------------------------------------------------------------

namespace {
String StatementTraceName(TFIBQuery* statement) { return statement->Name(); }

// Formats one parameter for the trace. A value that cannot be read gives a placeholder, so the
// rest of the message is kept.
String TraceParamValue(TFIBXSQLVAR* v) {
  try {
    if (v->GetIsNull()) return "<NULL>";
    switch (v->GetSQLType()) {
      case 452:
      // The quotes make empty values and trailing blanks visible.
      case 448: return "'" + v->GetAsString() + "'";
      case 520: {
        // Contents held in memory are only marked as a blob; otherwise the two halves of the
        // blob's id are shown.
        if (v->BlobContents) return "<BLOB>";
        const fbapi::ISC_QUAD q = v->GetAsQuad();
        return "<BLOB> (BLOB_ID=" + IntToStr(static_cast<int32_t>(q.gds_quad_high)) + "," +
               UIntToStr(static_cast<uint32_t>(q.gds_quad_low)) + ")";
      }
      case 540: return "<ARRAY>";
      default: return v->GetAsString();
    }
  } catch (const Exception&) {
    return "<Can't print value>";
  }
}
}  // namespace

void TFIBSQLMonitorHook::TracePrepare(TFIBQuery* statement) {
  if (!Wanted(SB::PrepareCounter)) return;
  String text = StatementTraceName(statement) + ": [Prepare] " + statement->SQL()->Text() + "\r\n";
  // A plan that cannot be fetched is replaced by a note, and the statement text is still sent.
  try {
    text += "  Plan: " + statement->GetPlan();
  } catch (const Exception&) {
    text += "  Plan: Can't retrieve plan ";
  }
  SendTrace(text, tfQPrepare);
}

void TFIBSQLMonitorHook::TraceExecute(TFIBQuery* statement) {
  if (!Wanted(SB::ExecuteCounter)) return;
  String name = statement->Name();
  if (statement->Owner()) name = statement->Owner()->Name() + "." + name;
  String text = name + ": [Execute] " + statement->SQL()->Text();
  TFIBXSQLDA* params = statement->Params();
  for (int32_t i = 0; i < params->Count(); ++i)
    text += "\r\n  " + params->GetVar(i)->Name() + " = " + TraceParamValue(params->GetVar(i));
  const TFIBSQLTypes t = statement->SQLType();
  // The row count is added only for statements that change rows. If reading it fails, that line is
  // left out and the trace goes on.
  if (t == SQLInsert || t == SQLUpdate || t == SQLDelete) {
    try {
      text += "\r\nRows Affected:  " + IntToStr(statement->GetRowsAffected());
    } catch (const Exception&) {
    }
  }
  text += "\r\nExecute tick count " + UIntToStr(statement->CallTime());
  SendTrace(text, tfQExecute);
}

void TFIBSQLMonitorHook::TraceFetch(TFIBQuery* statement) {
  if (!Wanted(SB::FetchCounter)) return;
  String text = "\r\n" + StatementTraceName(statement) + ": [Fetch] " + statement->SQL()->Text();
  TFIBXSQLDA* row = statement->GetCurrentRow();
  // The row may be null, in which case no columns are listed.
  for (int32_t i = 0; row && i < row->Count(); ++i) {
    TFIBXSQLVAR* v = row->GetVar(i);
    String value;
    // The handler sits inside the loop, so one unreadable column does not cost the others.
    try {
      value = v->GetIsNull() ? String("NULL") : v->GetAsString();
    } catch (const Exception&) {
      value = "<Can't print value>";
    }
    text += v->Name() + " = " + value + "\r\n";
  }
  if (statement->EofFlag()) text += "\r\n  End of file reached";
  SendTrace(text, tfQFetch);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TFIBSQLMonitorHook)
