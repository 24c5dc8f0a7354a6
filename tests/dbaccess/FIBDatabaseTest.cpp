/*
 * Runs the connection component against real Firebird files: opening and closing, parameter lines,
 * dialects, events, timers, streaming and value queries. The first fixture creates its files on
 * demand in a temporary folder and hands components to an Owned, which frees them last first after
 * the test body. DbRecorder turns callbacks into texts, so an order of events is checked by
 * comparing lists. FIBDatabaseQueriesTest works on one prepared database, and a test must call
 * Make before it touches DB or the pool. Expected failures go through RaisedMessage, which gives
 * an empty text when nothing is raised.
 */
#include "FIBDatabaseTest.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <cmath>
#include <cstdlib>

#include "dbaccess/FIBLoginDialog.h"
#include "dbaccess/pZAZQuery.h"
#include "rtl/DateTime.h"

namespace {

class FIBDatabaseTest : public ::testing::Test {
protected:
  TempDir Dir;
  // Declared after Dir and so destroyed before it: the components are freed while the folder
  // object that holds their database files still exists.
  Owned Own;
  // Creates the file on the first call and hands back the same path afterwards, so several
  // connections of one test share one database. The flag is set only after the creation succeeded.
  // Each test gets a fresh fixture, so nothing carries over.
  String Dialect3() {
    String p = Dir.File("d3.fdb");
    if (!FD3) CreateDialectDatabase(p, 3);
    FD3 = true;
    return p;
  }
  String Dialect1() {
    String p = Dir.File("d1.fdb");
    if (!FD1) CreateDialectDatabase(p, 1);
    FD1 = true;
    return p;
  }

private:
  bool FD3 = false, FD1 = false;
};

// Records the order in which a connection tells its link, handlers and events what happens.
class DbRecorder : public TComponent {
  RTL_CLASS(DbRecorder, TComponent)
public:
  using TComponent::TComponent;
  // Tests compare the whole list, so a missing, repeated or extra call fails as well as a wrong
  // order.
  std::vector<String> Log;
  void LinkBeforeConnect(TObject*) { Log.push_back("link before connect"); }
  void LinkAfterConnect(TObject*) { Log.push_back("link after connect"); }
  void LinkBeforeDisconnect(TObject*) { Log.push_back("link before disconnect"); }
  void LinkAfterDisconnect(TObject*) { Log.push_back("link after disconnect"); }
  void LinkDatabaseFree(TObject*) { Log.push_back("link database free"); }
  void OnConnect(TObject*) { Log.push_back("OnConnect"); }
  void AfterConnectA(TObject*) { Log.push_back("after connect A"); }
  void AfterConnectB(TObject*) { Log.push_back("after connect B"); }
  void BeforeDisconnectA(TObject*) { Log.push_back("before disconnect A"); }
  void BeforeDisconnectB(TObject*) { Log.push_back("before disconnect B"); }
  void DestroyA(TObject*) { Log.push_back("destroy A"); }
  void DestroyB(TObject*) { Log.push_back("destroy B"); }
  void BeforeDisconnect(TObject*) { Log.push_back("BeforeDisconnect"); }
  void AfterDisconnect(TObject*) { Log.push_back("AfterDisconnect"); }
  // Adds what holds at the moment of the call: " forced" when the end was forced and " active"
  // when the transaction still counts as running. A plain "transaction ended forced" therefore
  // also proves that it had already stopped.
  void TrAfterEnd(TFIBTransaction* tr, TTransactionAction, bool force) {
    Log.push_back(String("transaction ended") + (force ? " forced" : "") + (tr->Active() ? " active" : ""));
  }
  void Timeout(TObject*) { Log.push_back("OnTimeout"); }
  // Its message turns up again inside the text the connection raises for the failed event.
  void Raise(TObject*) { throw Exception("handler failed"); }
};
RTL_DEFINE_CLASS(DbRecorder)

TEST_F(FIBDatabaseTest, OpenWithoutNameFailsBeforeAnyCallback) {
  auto* db = Own(New<TFIBDatabase>(nullptr));
  auto* rec = Own(New<DbRecorder>(nullptr));
  // A local object is destroyed at the end of the body, before the fixture frees rec and db, so
  // the link does not outlive them.
  TFIBBase link(rec);
  link.SetOnDatabaseConnecting(TNotifyEvent(rec, &DbRecorder::LinkBeforeConnect));
  link.SetDatabase(db);
  EXPECT_EQ(RaisedMessage([&] { db->Open(); }), "Database name is missing.");
  // The link's connecting handler would have written an entry, so an empty list shows that the
  // name is checked before links are told.
  EXPECT_TRUE(rec->Log.empty());
  link.SetDatabase(nullptr);
}

TEST_F(FIBDatabaseTest, ConnectsAndDisconnectsInBothDialects) {
  // The dialect in use is the lower of the file's and the one asked for: a dialect 1 file asked
  // for 3 gives 1, and a dialect 3 file asked for 1 also gives 1.
  struct Case {
    bool dialect1;
    int asked;
    int expected;
  } cases[] = {{false, 3, 3}, {true, 3, 1}, {true, 1, 1}, {false, 1, 1}};
  for (const Case& c : cases) {
    auto* db = Own(NewDatabase(c.dialect1 ? Dialect1() : Dialect3(), "DB" + std::to_string(c.asked), c.asked));
    db->SetConnected(true);
    EXPECT_TRUE(db->Connected());
    EXPECT_NE(db->Handle(), 0u);
    // This is the dialect of the file itself, whatever was asked for; the next check is on the
    // dialect in use.
    EXPECT_EQ(db->GetDBSQLDialect(), c.dialect1 ? 1 : 3);
    EXPECT_EQ(db->SQLDialect(), c.expected) << c.dialect1 << " " << c.asked;
    EXPECT_EQ(db->UsesUpperCaseNames(), c.expected < 3);
    db->SetConnected(false);
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(db->Handle(), 0u);
  }
}

TEST_F(FIBDatabaseTest, SQLDialectAboveTheDatabasesIsRefused) {
  auto* db = Own(NewDatabase(Dialect1(), "DB1", 1));
  // Zero is refused while still closed. The value 3 is refused once the connection is open and the
  // file is known to be dialect 1, and the refused call leaves the old value in place.
  EXPECT_EQ(RaisedMessage([&] { db->SetSQLDialect(0); }), "SQL Dialect invalid");
  db->Open();
  EXPECT_EQ(RaisedMessage([&] { db->SetSQLDialect(3); }), "SQL Dialect invalid");
  EXPECT_EQ(db->SQLDialect(), 1);
}

TEST_F(FIBDatabaseTest, BadParametersRaiseTheirErrors) {
  struct Case {
    const char* line;  // extra parameter line, or a database name when it starts with "/"
    // Null picks the long client message in the loop below, which begins with the component's
    // name.
    const char* message;
  } cases[] = {
      {"bogus_name=1", "DPB Constant (bogus_name) is unknown."},
      {"/nonexistent-folder/none.fdb", nullptr},
  };
  for (const Case& c : cases) {
    auto* db = Own(NewDatabase(Dialect3(), "Bad"));
    // A database name replaces the one from the setup, while a parameter line is added behind
    // those already there.
    if (c.line[0] == '/')
      db->SetDBName(c.line);
    else
      db->DBParams()->Add(c.line);
    String msg = RaisedMessage([&] { db->Open(); });
    if (c.message)
      EXPECT_EQ(msg, c.message);
    else
      EXPECT_EQ(msg,
                "Bad:\r\nUnsuccessful execution caused by a system error that precludes successful execution "
                "of subsequent statements.I/O error during \"open\" operation for file "
                "\"/nonexistent-folder/none.fdb\".\r\nError while trying to open file.\r\nNo such file or "
                "directory.\r\n");
    // One case fails on the parameter lines, the other on opening the file; neither may leave a
    // handle behind.
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(db->Handle(), 0u);
  }
}

TEST_F(FIBDatabaseTest, ConnectingTwiceOrChangingParametersWhileOpenIsRefused) {
  auto* db = Own(NewDatabase(Dialect3()));
  db->Open();
  // One message serves for all four refusals: connecting again, editing the lines, and changing
  // the file or library name.
  const char* open = "Cannot perform operation -- DB is currently open.";
  EXPECT_EQ(RaisedMessage([&] { db->SetConnected(true); }), open);
  EXPECT_EQ(RaisedMessage([&] { db->DBParams()->Add("password=x"); }), open);
  EXPECT_EQ(RaisedMessage([&] { db->SetDBName("/other.fdb"); }), open);
  EXPECT_EQ(RaisedMessage([&] { db->SetLibraryName("other.so"); }), open);
  // Still the two lines of the setup: the refused Add left no third one.
  EXPECT_EQ(db->DBParams()->Count(), 2);
}

TEST_F(FIBDatabaseTest, AFailedParameterBuildIsNeverReusedByTheNextOpen) {
  auto* db = Own(NewDatabase(Dialect3()));
  db->Open();
  db->Close();
  db->DBParams()->Add("bogus_name=1");
  const String expected = "DPB Constant (bogus_name) is unknown.";
  EXPECT_EQ(RaisedMessage([&] { db->Open(); }), expected);
  // The stale block of the first connect must not be used for the second try.
  EXPECT_EQ(RaisedMessage([&] { db->Open(); }), expected);
  EXPECT_FALSE(db->Connected());
  // Index 2 is the bogus line, added behind the two of the setup. With it gone the same component
  // connects again, so the failures did no lasting harm.
  db->DBParams()->Delete(2);
  db->Open();
  EXPECT_TRUE(db->Connected());
}

TEST_F(FIBDatabaseTest, ParameterLinesAreFoundByWholeName) {
  auto* db = Own(New<TFIBDatabase>(nullptr));
  // Stands first on purpose of the search: a match by prefix would return 0 for "password" instead
  // of 2.
  db->DBParams()->Add("password_enc=abc");
  // The isc_dpb_ prefix and the letter case do not count: "user_name" and "USER_NAME" both find
  // this line at index 1.
  db->DBParams()->Add("isc_dpb_user_name=Anna");
  db->DBParams()->Add("PASSWORD=secret");
  // A line without an equals sign is still found by its name, at index 3.
  db->DBParams()->Add("lc_ctype");
  struct Case {
    const char* name;
    // The value -1 means no such line, which includes "user" as a mere part of user_name and the
    // empty name.
    int32_t index;
  } cases[] = {{"password", 2}, {"user_name", 1}, {"USER_NAME", 1}, {"password_enc", 0},
               {"lc_ctype", 3},  {"user", -1},     {"sql_role_name", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(db->IndexOfDBParam(c.name), c.index) << c.name;
  EXPECT_EQ(db->DBParamByDPB(isc_dpb_password), "secret");
  EXPECT_EQ(db->DBParamByDPB(isc_dpb_user_name), "Anna");
  // Codes 0 and 68 give an empty text here rather than an error.
  EXPECT_EQ(db->DBParamByDPB(0), "");
  EXPECT_EQ(db->DBParamByDPB(68), "");
  EXPECT_EQ(db->ConnectParams()->UserName(), "Anna");

  db->ConnectParams()->SetRoleName("ADMIN");
  // Four lines were there, at 0 to 3, so a parameter not yet present is appended at 4.
  EXPECT_EQ(db->DBParams()->Strings(4), "sql_role_name=ADMIN");
  db->SetDBParamByDPB(isc_dpb_password, "new");
  // An existing line is rewritten in its place under the lower-case name: "PASSWORD=secret"
  // becomes "password=new", still at index 2.
  EXPECT_EQ(db->DBParams()->Strings(2), "password=new");
  // An empty value removes the line, and only the one with the whole name: password_enc stays at
  // index 0.
  db->SetDBParamValue("password", "");
  EXPECT_EQ(db->IndexOfDBParam("password"), -1);
  EXPECT_EQ(db->DBParams()->Strings(0), "password_enc=abc");
}

// Static members carry the wanted answer into the hook and what it saw back out, since a static
// function has no object of its own. A test must set Result before each open, because the value
// outlives the test.
struct HookResult {
  static inline bool Result = false;
  static inline int Calls = 0;
  static inline String SeenDatabase;
  static bool Hook(const String& dbName, String& user, String& password, String& role) {
    ++Calls;
    SeenDatabase = dbName;
    // Refusing leaves the three reference arguments untouched, so a cancelled login has nothing to
    // write into the parameter lines.
    if (!Result) return false;
    user = "SYSDBA";
    password = "pw";
    role = "";
    return true;
  }
};

// Replaces the global login hook for the guard's lifetime and puts the former one back however the
// scope is left. Guards must end in reverse order of their creation, or an older hook is restored
// over a newer one.
class LoginHookGuard {
public:
  explicit LoginHookGuard(TLoginDialogHook hook) : FOld(LoginDialogHook) { LoginDialogHook = hook; }
  ~LoginHookGuard() { LoginDialogHook = FOld; }

private:
  TLoginDialogHook FOld;
};

TEST_F(FIBDatabaseTest, LoginHookDecidesAndWritesTheCredentials) {
  auto* db = Own(New<TFIBDatabase>(nullptr));
  db->SetDBName(Dialect3());
  db->DBParams()->Add("user_name=nobody");
  db->SetUseLoginPrompt(true);
  {
    // This guard ends with its block before the next one is made, so the second guard saves the
    // original hook and not the null set here.
    LoginHookGuard guard(nullptr);
    EXPECT_EQ(RaisedMessage([&] { db->Open(); }),
              "Unable to find Database login dialog. Please, add DIZIVOdoviVoz into USES statement of your project.");
  }
  LoginHookGuard guard(&HookResult::Hook);
  HookResult::Result = false;
  EXPECT_EQ(RaisedMessage([&] { db->Open(); }), "Operation cancelled at user's request.");
  EXPECT_FALSE(db->Connected());
  // A cancelled prompt must leave the lines exactly as they were, the user name included.
  EXPECT_EQ(db->DBParams()->Text(), "user_name=nobody\r\n");
  EXPECT_EQ(HookResult::SeenDatabase, db->DBName());

  HookResult::Result = true;
  db->Open();
  EXPECT_TRUE(db->Connected());
  // The user name is overwritten at index 0, and password and role are appended behind it.
  EXPECT_EQ(db->DBParams()->Count(), 3);
  EXPECT_EQ(db->DBParams()->Strings(0), "user_name=SYSDBA");
  EXPECT_EQ(db->DBParams()->Strings(1), "password=pw");
  // The empty role keeps its line here, whereas SetDBParamValue with an empty value removes one.
  EXPECT_EQ(db->DBParams()->Strings(2), "sql_role_name=");
}

TEST_F(FIBDatabaseTest, CharacterSetDecidesTheUnicodeFlags) {
  // UTF8 answers false to both questions; of these sets only UNICODE_FSS answers true to the
  // first.
  struct Case {
    const char* charSet;
    bool unicode;
    bool unicodeOrNone;
  } cases[] = {{"UTF8", false, false}, {"UNICODE_FSS", true, true}, {"NONE", false, true}, {"", false, true}};
  for (const Case& c : cases) {
    auto* db = Own(New<TFIBDatabase>(nullptr));
    db->SetDBName(Dialect3());
    db->DBParams()->Add("user_name=SYSDBA");
    // The empty case sets no character set at all, and its expected flags are the same as those of
    // NONE.
    if (*c.charSet) db->ConnectParams()->SetCharSet(c.charSet);
    // Asked while closed, the answer comes from the parameter lines; it must be the same again
    // once the connection is open.
    EXPECT_EQ(db->IsUnicodeCharSet(), c.unicode) << c.charSet;
    db->Open();
    EXPECT_EQ(db->IsUnicodeCharSet(), c.unicode) << c.charSet;
    EXPECT_EQ(db->IsUnicodeOrNoneCharSet(), c.unicodeOrNone) << c.charSet;
    // Changing the lines of a closed connection changes the answer; the open one keeps its own.
    db->Close();
    db->ConnectParams()->SetCharSet("UNICODE_FSS");
    EXPECT_TRUE(db->IsUnicodeCharSet());
  }
}

TEST_F(FIBDatabaseTest, OpenAndCloseNotifyInTheirOrder) {
  auto* rec = Own(New<DbRecorder>(nullptr));
  auto* db = Own(NewDatabase(Dialect3()));
  auto* tr = Own(NewTransaction(db));
  // A retaining rollback keeps a transaction going, yet Close has to end it for good: the log must
  // say "forced" without "active", and the transaction must be inactive afterwards.
  tr->SetTimeoutAction(TARollbackRetaining);
  tr->AddEndEvent(tekAfterEnd, TEndTrEvent(rec, &DbRecorder::TrAfterEnd));
  // Released at the end of the body, while rec and db still exist.
  auto link = std::make_unique<TFIBBase>(rec);
  link->SetOnDatabaseConnecting(TNotifyEvent(rec, &DbRecorder::LinkBeforeConnect));
  link->SetOnDatabaseConnected(TNotifyEvent(rec, &DbRecorder::LinkAfterConnect));
  link->SetOnDatabaseDisconnecting(TNotifyEvent(rec, &DbRecorder::LinkBeforeDisconnect));
  link->SetOnDatabaseDisconnected(TNotifyEvent(rec, &DbRecorder::LinkAfterDisconnect));
  link->SetDatabase(db);
  db->SetOnConnect(TNotifyEvent(rec, &DbRecorder::OnConnect));
  db->SetBeforeDisconnect(TNotifyEvent(rec, &DbRecorder::BeforeDisconnect));
  db->SetAfterDisconnect(TNotifyEvent(rec, &DbRecorder::AfterDisconnect));
  db->AddAfterConnectHandler(TNotifyEvent(rec, &DbRecorder::AfterConnectA));
  db->AddAfterConnectHandler(TNotifyEvent(rec, &DbRecorder::AfterConnectB));
  db->AddBeforeDisconnectHandler(TNotifyEvent(rec, &DbRecorder::BeforeDisconnectA));
  db->AddBeforeDisconnectHandler(TNotifyEvent(rec, &DbRecorder::BeforeDisconnectB));
  db->Open();
  tr->StartTransaction();
  db->Close();
  EXPECT_FALSE(tr->Active());
  // Added handlers run in the order they were added, both on connecting and on disconnecting. The
  // transaction ends only after the before-disconnect handlers, so these still find it running,
  // and before the links hear that the connection is going.
  const std::vector<String> expected = {
      "link before connect", "link after connect", "OnConnect", "after connect A", "after connect B",
      "BeforeDisconnect", "before disconnect A", "before disconnect B", "transaction ended forced",
      "link before disconnect", "link after disconnect", "AfterDisconnect"};
  EXPECT_EQ(rec->Log, expected);
}

TEST_F(FIBDatabaseTest, AFailingBeforeDisconnectKeepsTheConnection) {
  auto* rec = Own(New<DbRecorder>(nullptr));
  auto* db = Own(NewDatabase(Dialect3()));
  db->Open();
  db->SetBeforeDisconnect(TNotifyEvent(rec, &DbRecorder::Raise));
  // The handler's own message is wrapped with the component and event name; DB1 is the default
  // name from NewDatabase.
  EXPECT_EQ(RaisedMessage([&] { db->SetConnected(false); }), "Error of DB1.BeforeDisconnect. handler failed");
  EXPECT_TRUE(db->Connected());
  // Cleared, since otherwise the next Close would fail here again and not get as far as
  // AfterDisconnect.
  db->SetBeforeDisconnect(TNotifyEvent());
  db->SetAfterDisconnect(TNotifyEvent(rec, &DbRecorder::Raise));
  // The same failure after the disconnect is still reported, but it comes too late to keep the
  // connection.
  EXPECT_EQ(RaisedMessage([&] { db->Close(); }), "Error of DB1.AfterDisconnect. handler failed");
  EXPECT_FALSE(db->Connected());
}

TEST_F(FIBDatabaseTest, ClosedConnectionReportsItsFullName) {
  auto* owner = Own(New<TComponent>(nullptr));
  owner->SetName("MainForm");
  // Belongs to owner, which frees it, so it is not handed to Own.
  auto* db = New<TFIBDatabase>(owner);
  db->SetName("Conn");
  // The owner's name goes in front with a dot, which tells apart connections of the same name on
  // different forms.
  EXPECT_EQ(RaisedMessage([&] { db->CheckActive(); }), "MainForm.Conn: Cannot perform operation -- DB is not open.");
}

TEST_F(FIBDatabaseTest, IdleConnectionClosesOnTheSecondTick) {
  TestLoop clock;
  auto* rec = Own(New<DbRecorder>(nullptr));
  auto* db = Own(NewDatabase(Dialect3()));
  db->SetOnTimeout(TNotifyEvent(rec, &DbRecorder::Timeout));
  EXPECT_EQ(db->Timeout(), 0u);
  db->SetTimeout(1000);
  EXPECT_EQ(db->Timeout(), 1000u);
  db->Open();
  // The first tick only marks the connection idle; the next one closes it if no client call came
  // between. Here the tick at 1000 marks it, the call below clears the mark, the tick at 2000
  // marks it again and the one at 3000 closes it. An unused connection thus lasts between one and
  // two periods after its last call.
  clock.Elapse(1000);
  EXPECT_TRUE(db->Connected());
  EXPECT_TRUE(db->Idle());
  db->GetDBSQLDialect();  // a client call between the ticks keeps it alive
  clock.Elapse(1000);
  EXPECT_TRUE(db->Connected());
  clock.Elapse(1000);
  EXPECT_FALSE(db->Connected());
  // One entry for three ticks: the event belongs to the closing, not to each tick.
  EXPECT_EQ(rec->Log, std::vector<String>{"OnTimeout"});
  clock.Elapse(3000);  // closed connections stay closed and quiet
  EXPECT_EQ(rec->Log.size(), 1u);
  // Switches the timeout off while the clock still exists; as a local it is gone before the
  // fixture frees db.
  db->SetTimeout(0);
  EXPECT_EQ(db->Timeout(), 0u);
}

TEST_F(FIBDatabaseTest, DestroyingTellsLinksAndHandlersLastFirst) {
  auto* rec = Own(New<DbRecorder>(nullptr));
  // Not handed to Own, because the test frees it itself below and a second free would hit a dead
  // object.
  auto* db = NewDatabase(Dialect3());
  auto* tr = Own(NewTransaction(db));
  TFIBBase link(rec);
  link.SetOnDatabaseFree(TNotifyEvent(rec, &DbRecorder::LinkDatabaseFree));
  link.SetDatabase(db);
  // The transaction is attached to db but was not made its default, so the link gets none along
  // with the database and has to be given it.
  EXPECT_EQ(link.Transaction(), nullptr);
  link.SetTransaction(tr);
  db->AddDestroyHandler(TNotifyEvent(rec, &DbRecorder::DestroyA));
  db->AddDestroyHandler(TNotifyEvent(rec, &DbRecorder::DestroyB));
  db->Open();
  tr->StartTransaction();
  // Compared as a difference, so other connections alive in the process do not matter.
  const int32_t before = DatabaseCount();
  db->Free();
  EXPECT_EQ(DatabaseCount(), before - 1);
  // Destroy handlers run last added first, the reverse of the connect handlers, and the links are
  // told after them.
  EXPECT_EQ(rec->Log, (std::vector<String>{"destroy B", "destroy A", "link database free"}));
  EXPECT_EQ(link.Database(), nullptr);
  // The link drops its transaction together with the database, although tr itself lives on.
  EXPECT_EQ(link.Transaction(), nullptr);
  // The running transaction was ended and tr forgot the connection on both its default and its
  // list, so nothing points at the freed component when Own later frees tr.
  EXPECT_FALSE(tr->Active());
  EXPECT_EQ(tr->DefaultDatabase(), nullptr);
  EXPECT_EQ(tr->GetDatabaseCount(), 0);
}

TEST_F(FIBDatabaseTest, FinishingTheConnectionUnitClosesEveryConnectionStillOpen) {
  auto* rec = Own(New<DbRecorder>(nullptr));
  auto* a = Own(NewDatabase(Dialect3(), "A"));
  auto* b = Own(NewDatabase(Dialect3(), "B"));
  // Stays closed throughout, to show that finishing the unit copes with a connection that was not
  // opened.
  auto* idle = Own(NewDatabase(Dialect3(), "Idle"));
  // Only this connection has the handler, so one entry is expected although two are closed.
  a->SetBeforeDisconnect(TNotifyEvent(rec, &DbRecorder::BeforeDisconnect));
  StartUnits({&FIBDatabaseUnit});
  a->Open();
  b->Open();
  FinishUnits();
  EXPECT_FALSE(a->Connected());
  EXPECT_FALSE(b->Connected());
  EXPECT_FALSE(idle->Connected());
  // A normal close, with its events; the components themselves stay their owners'.
  EXPECT_EQ(rec->Log, std::vector<String>{"BeforeDisconnect"});
  EXPECT_FALSE(UnitStarted(FIBDatabaseUnit));
}

TEST_F(FIBDatabaseTest, NotSavePasswordKeepsThePasswordOutOfTheFormOnly) {
  // The run without the option shows that the word does reach the text; otherwise its absence in
  // the second run would prove nothing.
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "ddoNotSavePassword" : "default options");
    auto* db = Own(NewDatabase(Dialect3(), "Stored"));
    db->DBParams()->SetValues("password", "plumtrove");
    if (hide) db->SetDesignDBOptions({ddoStoreConnected, ddoNotSavePassword});
    const String text = ComponentToText(db);
    // Covers both runs: the word must be found exactly when hide is false.
    EXPECT_EQ(text.find("plumtrove") != String::npos, !hide) << text;
    EXPECT_NE(text.find("user_name=SYSDBA"), String::npos) << text;
    // The connection in memory still has it and still connects with it.
    EXPECT_EQ(db->ConnectParams()->Password(), "plumtrove");
    auto* read = Own(New<TFIBDatabase>(nullptr));
    ReadComponentFromText(text, read);
    // What was not stored reads back as empty, while the user name and the option itself survive.
    EXPECT_EQ(read->ConnectParams()->Password(), hide ? "" : "plumtrove");
    EXPECT_EQ(read->ConnectParams()->UserName(), "SYSDBA");
    EXPECT_EQ(read->DesignDBOptions().Contains(ddoNotSavePassword), hide);
  }
}

TEST_F(FIBDatabaseTest, DefaultTransactionJoinsBothSides) {
  auto* db = Own(NewDatabase(Dialect3()));
  auto* tr = Own(New<TFIBTransaction>(nullptr));
  db->SetDefaultTransaction(tr);
  // Setting one side fills the other: the transaction gets the connection as its default and as
  // entry 0 of its list.
  EXPECT_EQ(tr->DefaultDatabase(), db);
  EXPECT_EQ(tr->FindDatabase(db), 0);
  // The connection's own transaction holds the first slot.
  EXPECT_EQ(db->GetTransaction(0), db->InternalTransaction());
  EXPECT_EQ(db->GetTransaction(1), tr);
  EXPECT_EQ(db->FirstActiveTransaction(), nullptr);
  db->Open();
  tr->StartTransaction();
  // The connection's own transaction is attached too but not running, so only tr counts.
  EXPECT_EQ(db->ActiveTransactionCount(), 1);
  EXPECT_EQ(db->FirstActiveTransaction(), tr);
  tr->Commit();
  // Removing the transaction clears whatever pointed across.
  db->RemoveTransaction(1);
  EXPECT_EQ(db->DefaultTransaction(), nullptr);
  EXPECT_EQ(tr->DefaultDatabase(), nullptr);
  EXPECT_EQ(tr->GetDatabaseCount(), 0);
}

TEST_F(FIBDatabaseTest, DefaultDatabaseFollowsTheOption) {
  auto* a = Own(New<TFIBDatabase>(nullptr));
  auto* b = Own(New<TFIBDatabase>(nullptr));
  // At most one connection holds the option: giving it to b takes it away from a. When b gives it
  // up there is no default left, and a does not get it back.
  a->SetDesignDBOptions({ddoIsDefaultDatabase});
  EXPECT_EQ(GetDefaultDatabase(), a);
  b->SetDesignDBOptions({ddoIsDefaultDatabase, ddoStoreConnected});
  EXPECT_EQ(GetDefaultDatabase(), b);
  EXPECT_FALSE(a->DesignDBOptions().Contains(ddoIsDefaultDatabase));
  b->SetDesignDBOptions({});
  EXPECT_EQ(GetDefaultDatabase(), nullptr);
}

TEST_F(FIBDatabaseTest, ServerInformation) {
  auto* db = Own(NewDatabase(Dialect3()));
  db->Open();
  EXPECT_TRUE(db->IsFirebirdServer());
  EXPECT_EQ(db->GetServerMajorVersion(), 3);
  EXPECT_GE(db->ServerMinorVersion(), 0);
  // A minor version may well be 0, so only the build number has to be positive.
  EXPECT_GT(db->ServerBuild(), 0);
  EXPECT_FALSE(db->GetServerVersion().empty());
  EXPECT_FALSE(db->IsRemoteConnect());
  EXPECT_GT(db->GetBaseLevel(), 0);
  int32_t value = 0;
  EXPECT_TRUE(db->DatabaseInfoInteger(isc_info_db_sql_dialect, value));
  EXPECT_EQ(value, 3);
  // Embedded, the server's clock is this machine's.
  EXPECT_LT(std::fabs(db->ServerNow() - Now()), 60.0 / 86400);
  EXPECT_LT(std::fabs(db->TimeDifference()), 60.0 / 86400);
}

TEST_F(FIBDatabaseTest, ServerNowInDialect1) {
  auto* db = Own(NewDatabase(Dialect1(), "DB1", 1));
  db->Open();
  // In dialect 1 a DATE holds the time of day as well; a result cut to the day would miss the
  // one-minute limit except near midnight.
  EXPECT_LT(std::fabs(db->ServerNow() - Now()), 60.0 / 86400);
}

TEST_F(FIBDatabaseTest, IdentityOfTheClientLibrary) {
  auto* db = Own(New<TFIBDatabase>(nullptr));
  EXPECT_EQ(db->LibraryName(), DefaultClientLibraryName);
  IIBClientLibrary* lib = nullptr;
  // Has to stop the test on failure, since lib would stay null and the next line goes through it.
  ASSERT_EQ(db->QueryInterface(IIBClientLibrary::IID, reinterpret_cast<void**>(&lib)), RTL_S_OK);
  EXPECT_EQ(lib->GetLibraryName(), DefaultClientLibraryName);
  EXPECT_GE(lib->ClientMajorVersion(), 3);
  // Compares addresses: looking the library up by name must give the very object the connection
  // uses.
  EXPECT_EQ(db->ClientLibrary(), GetClientLibraryByName(DefaultClientLibraryName).get());
}

TEST_F(FIBDatabaseTest, RemoteAttachThroughTheLoopbackServer) {
  TestServer server = LoopbackServer();
  if (server.Server.empty()) GTEST_SKIP() << "no loopback server";
  // Host and port from the port alone: the server variable already carries the port when it is not the
  // standard one.
  server.Server = String("localhost/") + std::getenv("VORN_FB_SERVER_PORT");
  const String path = Dir.File("remote.fdb");
  CreateTestDatabase(server.Server + ":" + path, 0, "SYSDBA", server.Password);
  auto* db = Own(NewDatabase(server.Server + ":" + path, "Remote"));
  // Putting text in front of the right password gives a wrong one whatever the right one is.
  db->ConnectParams()->SetPassword("wrong" + server.Password);
  EXPECT_EQ(RaisedMessage([&] { db->Open(); }),
            "Remote:\r\nUnsuccessful execution caused by a system error that precludes successful execution "
            "of subsequent statements.Your user name and password are not defined. Ask your database administrator to set up a "
            "Firebird login.\r\n");
  EXPECT_FALSE(db->Connected());
  // The same component is used again, so a refused login must leave it able to connect.
  db->ConnectParams()->SetPassword(server.Password);
  db->Open();
  EXPECT_TRUE(db->IsRemoteConnect());
  EXPECT_EQ(db->GetServerMajorVersion(), 3);
}

}  // namespace

namespace {

class FIBDatabaseQueriesTest : public ::testing::Test {
protected:
  // Leaves T with the rows 1 and 2 and G_ID at 41, the numbers the tests count from. The one
  // transaction component is started three times, as each Commit ends it.
  void Make(int dialect) {
    CreateDialectDatabase(Dir.File("q.fdb"), dialect);
    DB = Own(NewDatabase(Dir.File("q.fdb"), "DB1", dialect));
    DB->Open();
    TFIBTransaction* tr = Own(NewTransaction(DB, "Setup"));
    tr->StartTransaction();
    // A Cyrillic text, so that a test reading it back notices a wrong character set on the way in
    // or out.
    ExecSQL(DB, tr, "INSERT INTO T VALUES (1, 'один')");
    ExecSQL(DB, tr, "INSERT INTO T VALUES (2, 'two')");
    tr->Commit();
    tr->StartTransaction();
    ExecSQL(DB, tr, "CREATE GENERATOR G_ID");
    // A new generator has to be committed before the next transaction can set it.
    tr->Commit();
    tr->StartTransaction();
    ExecSQL(DB, tr, "SET GENERATOR G_ID TO 41");
    tr->Commit();
  }
  TCacheQueries* Pool() { return CacheList()->PoolOf(DB); }

  TempDir Dir;
  Owned Own;
  // Null until Make has run; Own frees the component, this is just a pointer to it.
  TFIBDatabase* DB = nullptr;
};

TEST_F(FIBDatabaseQueriesTest, QueryValueReadsOneFieldOrAllOfThem) {
  Make(3);
  const String sql = "SELECT ID, NAME, CAST(NULL AS INTEGER) FROM T WHERE ID = :ID";
  // Index -1 asks for the whole row as an array counted from 0, so three fields give a high bound
  // of 2. Any other index here picks one field, as 1 picks NAME below.
  Variant all = DB->QueryValue(sql, -1, {Variant(1)});
  ASSERT_TRUE(VarIsArray(all));
  EXPECT_EQ(VarArrayHighBound(all, 1), 2);
  EXPECT_EQ(VarArrayGet(all, {0}).AsInteger(), 1);
  EXPECT_EQ(VarArrayGet(all, {1}).AsString(), "один");
  EXPECT_TRUE(VarIsNull(VarArrayGet(all, {2})));
  // The statement went back to the pool, idle under its text.
  EXPECT_EQ(Pool()->IdleCount(), 1);
  // The same text with another value takes the idle statement out and puts it back, so the count
  // stays at 1.
  EXPECT_EQ(DB->QueryValue(sql, 1, {Variant(2)}).AsString(), "two");
  EXPECT_EQ(Pool()->IdleCount(), 1);
  // Without parameters the statement is freed instead.
  EXPECT_EQ(DB->QueryValue("SELECT COUNT(*) FROM T", 0).AsInteger(), 2);
  EXPECT_EQ(Pool()->IdleCount(), 1);
  EXPECT_EQ(Pool()->BusyCount(), 0);
  // Nothing selected: the result stays false.
  Variant none = DB->QueryValue("UPDATE T SET NAME = NAME WHERE ID = :ID", 0, {Variant(5)});
  EXPECT_EQ(none.AsBoolean(), false);
  // QueryValue started this transaction for itself and must also end it.
  EXPECT_FALSE(DB->InternalTransaction()->Active());
}

TEST_F(FIBDatabaseQueriesTest, AFailedQueryRollsBackAndRaises) {
  Make(3);
  // The first statement fails on an unknown column, the second only when it runs, on the existing
  // key 1. After either, the statement must be out of the busy count and the internal transaction
  // ended. The texts are the server's, so just their presence is checked.
  EXPECT_NE(RaisedMessage([&] { DB->QueryValue("SELECT NOPE FROM T", 0); }), "");
  EXPECT_NE(RaisedMessage([&] { DB->QueryValue("INSERT INTO T VALUES (:ID, 'dup')", 0, {Variant(1)}); }), "");
  EXPECT_FALSE(DB->InternalTransaction()->Active());
  EXPECT_EQ(Pool()->BusyCount(), 0);
}

// The parameter is the dialect of the database, passed on to Make.
class FIBGeneratorTest : public FIBDatabaseQueriesTest, public ::testing::WithParamInterface<int> {};

TEST_P(FIBGeneratorTest, ReadsAndStepsGenerators) {
  Make(GetParam());
  // A step of 0 reads without changing and the lower-case name finds G_ID. A step of 1 then
  // returns the value after stepping, 41 + 1 = 42.
  EXPECT_EQ(DB->GetGeneratorValue("g_id", 0, nullptr), 41);
  EXPECT_EQ(DB->GetGeneratorValue("G_ID", 1, nullptr), 42);
  EXPECT_EQ(DB->GetGeneratorValue("G_ID", 0, nullptr), 42);
  EXPECT_FALSE(DB->InternalTransaction()->Active());
  // With an active transaction of the connection, that one is used and left running.
  auto* tr = Own(NewTransaction(DB, "Work"));
  tr->StartTransaction();
  // With null passed, the running transaction of the connection is taken: 42 + 10 = 52.
  EXPECT_EQ(DB->GetGeneratorValue("G_ID", 10, nullptr), 52);
  EXPECT_TRUE(tr->Active());
  tr->Rollback();  // generators stand outside transactions
  EXPECT_EQ(DB->GetGeneratorValue("G_ID", 0, nullptr), 52);
  EXPECT_LT(std::fabs(DB->ServerNow() - Now()), 60.0 / 86400);
}

INSTANTIATE_TEST_SUITE_P(Dialects, FIBGeneratorTest, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "Dialect" + std::to_string(info.param); });

TEST_F(FIBDatabaseQueriesTest, AFailedGeneratorQueryRollsBackWhatItStarted) {
  Make(3);
  auto* tr = Own(NewTransaction(DB, "Work"));
  // The transaction is passed in without being started, so the call starts it and has to roll it
  // back when the query fails.
  EXPECT_NE(RaisedMessage([&] { DB->GetGeneratorValue("NO_SUCH_GENERATOR", 1, tr); }), "");
  EXPECT_FALSE(tr->Active());
  EXPECT_EQ(Pool()->BusyCount(), 0);
}

}  // namespace

#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

namespace {

TEST(FIBDatabasePublished, PropertiesInTheirOrder) {
  std::vector<String> db, tr;
  for (const TPropInfo* p : GetPropList(TFIBDatabase::StaticClass())) db.push_back(p->Name);
  for (const TPropInfo* p : GetPropList(TFIBTransaction::StaticClass())) tr.push_back(p->Name);
  // Only the end of each list is compared, because inherited properties come before a class's own.
  const std::vector<String> dbTail = {"Connected", "BlobSwapSupport", "DBName", "DBParams", "DefaultTransaction",
                                      "DefaultUpdateTransaction", "SQLDialect", "Timeout", "UseLoginPrompt",
                                      "OnTimeout", "UpperOldNames", "BeforeDisconnect", "AfterDisconnect",
                                      "ConnectParams", "SynchronizeTime", "DesignDBOptions", "OnConnect",
                                      "BeforeSaveBlobToSwap", "AfterSaveBlobToSwap", "AfterLoadBlobFromSwap",
                                      "BeforeLoadBlobFromSwap", "UseRepositories", "LibraryName"};
  const std::vector<String> trTail = {"Active", "DefaultDatabase", "Timeout", "TimeoutAction", "TRParams",
                                      "OnTimeout"};
  // Must hold before the subtraction from end() below, which would otherwise point before the
  // start of the list.
  ASSERT_GE(db.size(), dbTail.size());
  ASSERT_GE(tr.size(), trTail.size());
  EXPECT_EQ(std::vector<String>(db.end() - dbTail.size(), db.end()), dbTail);
  EXPECT_EQ(std::vector<String>(tr.end() - trTail.size(), tr.end()), trTail);
}

TEST(FIBDatabaseStreaming, AStreamedConnectionConnectsWhenLoaded) {
  TempDir dir;
  CreateDialectDatabase(dir.File("s.fdb"), 3);
  // Freed by hand at the end, while the local folder object still exists.
  auto* db = New<TFIBDatabase>(nullptr);
  // Connected comes before DBName in the text, so connecting has to wait until everything is read;
  // opening at once would fail for want of a name.
  const String text = "object DB1: TFIBDatabase\r\n"
                      "  Connected = True\r\n"
                      "  DBName = '" + dir.File("s.fdb") + "'\r\n"
                      "  DBParams.Strings = (\r\n"
                      "    'user_name=SYSDBA'\r\n"
                      "    'lc_ctype=UTF8')\r\n"
                      "  SQLDialect = 3\r\n"
                      "  LibraryName = '" + String(DefaultClientLibraryName) + "'\r\n"
                      "end\r\n";
  ReadComponentFromText(text, db);
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(db->Name(), "DB1");
  EXPECT_EQ(db->SQLDialect(), 3);
  // Written back: connected is stored, the default library name is not.
  const String written = ObjectBinaryToText(ComponentToBinary(db));
  EXPECT_NE(written.find("Connected = True"), String::npos) << written;
  // The name was given in the text read above, but it equals the default and so is not written.
  EXPECT_EQ(written.find("LibraryName"), String::npos) << written;
  db->Free();
}

}  // namespace

// The leak checker's walk over thread-local storage crashes at exit in some runs of this binary, once the
// embedded engine and its character-set libraries have loaded (a known weakness of the checker with
// libraries that bring thread-local data through dlopen). Thread-local roots are left out of the walk;
// every other leak is still reported.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
