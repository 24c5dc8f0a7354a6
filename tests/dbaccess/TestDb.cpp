/*
 * Creates, changes and counts rows in small Firebird databases through the client library's C
 * calls, and sets up the trace channel of the test process. CreateTestDatabase, ExecuteStatements
 * and CountRows each open a connection, work in transactions they commit, and detach, so no handle
 * is carried from one to the next. The status of each client call goes through Check. A test
 * environment registered at program start names the channel before the tests and removes its
 * shared objects after them.
 */
#include "TestDb.h"

#include <ibase.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/FIBSQLMonitor.h"
#include "rtl/NamedObjects.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {
IIBClientLibrary* Lib() { return GetClientLibraryByName(DefaultClientLibraryName).get(); }

void Check(ISC_STATUS status) {
  if (status != 0) RaiseServerError(Lib(), nullptr);
}

// Lays out the attach parameters as the client reads them: a version byte, then for each entry a
// tag, a length in one byte and the value. SYSDBA without a password takes 1 + 2 + 6 = 9 bytes. A
// value must fit the one-byte length, so at most 255 bytes.
String MakeDpb(const String& user, const String& password) {
  String dpb(1, static_cast<char>(isc_dpb_version1));
  auto add = [&](uint8_t tag, const String& v) {
    dpb += static_cast<char>(tag);
    dpb += static_cast<char>(v.size());
    dpb += v;
  };
  add(isc_dpb_user_name, user);
  if (!password.empty()) add(isc_dpb_password, password);
  return dpb;
}

// One transaction over one database: the client's transaction existence block.
struct Teb {
  // The client reads this block through a void pointer, so the order and types of the fields are
  // fixed by its interface.
  isc_db_handle* Db;
  long TpbLength;
  const char* Tpb;
};

void StartTransaction(isc_db_handle* db, isc_tr_handle* tr) {
  // No parameter bytes means the server's default kind of transaction.
  Teb teb{db, 0, nullptr};
  Check(Lib()->isc_start_multiple(StatusVector(), tr, static_cast<short>(1), static_cast<void*>(&teb)));
}

void Exec(isc_db_handle* db, isc_tr_handle* tr, const String& sql) {
  // Length 0 tells the client that the text ends at its null character; 3 is the SQL dialect.
  Check(Lib()->isc_dsql_execute_immediate(StatusVector(), db, tr, static_cast<unsigned short>(0), sql.c_str(),
                                          static_cast<unsigned short>(3), nullptr));
}
}  // namespace

void CreateTestDatabase(const String& path, int32_t rows, const String& user, const String& password) {
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  String create = "CREATE DATABASE '" + path + "' USER '" + user + "'" +
                  (password.empty() ? String() : " PASSWORD '" + password + "'") +
                  " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
  // Both handles are still zero: creating a database needs no connection, and the statement fills
  // db with the new one.
  Exec(&db, &tr, create);
  auto start = [&] {
    StartTransaction(&db, &tr);
  };
  start();
  Exec(&db, &tr, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
  // The table has to be committed before rows are inserted, because the definition takes effect at
  // commit.
  Check(Lib()->isc_commit_transaction(StatusVector(), &tr));
  start();
  // IDs run from 0 to rows - 1: three rows get 0, 1 and 2, with the sum 3.
  if (rows > 0)
    Exec(&db, &tr,
         "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
             ") DO BEGIN INSERT INTO T VALUES (:I, 'row ' || :I); I = I + 1; END END");
  Check(Lib()->isc_commit_transaction(StatusVector(), &tr));
  Check(Lib()->isc_detach_database(StatusVector(), &db));
}

void ExecuteStatements(const String& path, const std::vector<String>& statements) {
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  const String dpb = MakeDpb("SYSDBA", String());
  Check(Lib()->isc_attach_database(StatusVector(), static_cast<short>(path.size()), path.c_str(), &db,
                                   static_cast<short>(dpb.size()), dpb.c_str()));
  for (const String& sql : statements) {
    // Committing after each statement lets a later one use a table that an earlier one created.
    StartTransaction(&db, &tr);
    Exec(&db, &tr, sql);
    Check(Lib()->isc_commit_transaction(StatusVector(), &tr));
  }
  Check(Lib()->isc_detach_database(StatusVector(), &db));
}

int64_t CountRows(const String& path, int64_t* idSum, const String& password) {
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  String dpb = MakeDpb("SYSDBA", password);
  Check(Lib()->isc_attach_database(StatusVector(), static_cast<short>(path.size()), path.c_str(), &db,
                                   static_cast<short>(dpb.size()), dpb.c_str()));
  StartTransaction(&db, &tr);
  // The descriptor ends in an array of column entries, so it lives in a raw buffer sized for two
  // of them.
  std::vector<char> mem(fbapi::XsqldaLength(2));
  auto* out = reinterpret_cast<fbapi::XSQLDA*>(mem.data());
  out->version = SQLDA_VERSION1;
  out->sqln = 2;
  out->sqld = 2;
  ISC_INT64 count = 0, sum = 0;
  short nulls[2] = {0, 0};
  ISC_INT64* values[2] = {&count, &sum};
  for (int i = 0; i < 2; ++i) {
    fbapi::XSQLVAR& v = out->sqlvar[i];
    // The added 1 marks the column as nullable, which makes the client write the null flag through
    // sqlind.
    v.sqltype = SQL_INT64 + 1;
    v.sqlscale = 0;
    v.sqllen = 8;
    v.sqldata = reinterpret_cast<char*>(values[i]);
    v.sqlind = &nulls[i];
  }
  // The casts fix both columns at the eight bytes prepared above, and COALESCE turns the null sum
  // of an empty table into 0.
  const char* sql = "SELECT CAST(COUNT(*) AS BIGINT), CAST(COALESCE(SUM(ID), 0) AS BIGINT) FROM T";
  Check(Lib()->isc_dsql_exec_immed2(StatusVector(), &db, &tr, static_cast<unsigned short>(0), sql,
                                    static_cast<unsigned short>(3), nullptr, out));
  Check(Lib()->isc_commit_transaction(StatusVector(), &tr));
  Check(Lib()->isc_detach_database(StatusVector(), &db));
  if (idSum) *idSum = sum;
  return count;
}

TestServer LoopbackServer() {
  TestServer s;
  // The test script's server listens on loopback at this port; the host name always carries it.
  const char* port = std::getenv("VORN_FB_SERVER_PORT");
  const char* pass = std::getenv("VORN_FB_SERVER_PASSWORD");
  // An empty password is accepted, a missing one is not; without both settings Server stays empty.
  if (port && *port && pass) {
    s.Server = String("localhost/") + port;
    s.Password = pass;
  }
  return s;
}

// The embedded engine and the character-set library it loads keep a few allocations for the life of
// the process; they are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libfbclient.so\nleak:libEngine12.so\nleak:_dlerror_run\n";
}

void UnlinkMonitorChannel(const String& base) {
  // The endings must agree with the names the monitor gives its objects, or they outlive the test.
  TNamedSharedMemory::Unlink(base + ".SharedMem");
  TNamedMutex::Unlink(base + ".Mutex");
  for (const char* s : {".WriteEvent", ".WriteFinishedEvent", ".ReadEvent", ".ReadFinishedEvent"})
    TNamedEvent::Unlink(base + s);
}

namespace {
// Every test process traces into a channel of its own, so that tests never meet a monitor of the
// machine or of another test, and leave no named objects behind.
class MonitorChannelEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    FChannel = "VORN.TEST.MONITOR." + std::to_string(getpid());
    SetMonitorChannel(FChannel);
  }
  void TearDown() override {
    // The monitor is shut down before the names it uses are removed.
    FinalizeSQLMonitor();
    UnlinkMonitorChannel(FChannel);
  }

private:
  String FChannel;
};
// Google Test takes ownership of the environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gMonitorEnvironment =
    ::testing::AddGlobalTestEnvironment(new MonitorChannelEnvironment);
}  // namespace
