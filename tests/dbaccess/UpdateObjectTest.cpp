// Update objects on their own: attaching, ordering per kind, and running against a real database.
#include <gtest/gtest.h>

#include "FIBDatabaseTest.h"
#include "dbaccess/FIBConditions.h"
#include "dbaccess/ZAZQuery.h"
#include "dbaccess/pZAZDatabase.h"
#include "dbaccess/pZAZUpdateObject.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

namespace {

// The smallest dataset-like owner of update objects: what the extended dataset offers them.
class Host : public TComponent, public IUpdateObjectHost {
  // Attaching and detaching an update object ends up in the two list calls below. DB and TR are
  // plain pointers set by the test, not owned.
  RTL_CLASS(Host, TComponent)
public:
  explicit Host(TComponent* AOwner) : TComponent(AOwner) {}
  void AddUpdateObject(TpZAZUpdateObject* object) override { Lists.Add(object); }
  void RemoveUpdateObject(TpZAZUpdateObject* object) override { Lists.Remove(object); }
  TFIBDatabase* UpdateObjectDatabase() override { return DB; }
  TFIBTransaction* UpdateObjectTransaction() override { return TR; }
  TUpdateObjectLists Lists;
  TFIBDatabase* DB = nullptr;
  TFIBTransaction* TR = nullptr;
};
RTL_DEFINE_CLASS(Host)

// The form the statements are stored with; its handlers note what they hear.
class TStatementsForm : public TComponent {
  RTL_CLASS(TStatementsForm, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  // Its components are stored with it, as a form's are.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    // A component with a parent is left to that parent, and one with another owner is not part of
    // this form, so neither is written here.
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
  // Keeps the order of events, so a test can compare the whole sequence and notice a missing or
  // extra one.
  std::vector<String> Heard;
  void QueryBeforeExecute(TObject*) { Heard.push_back("before execute"); }
  void QueryAfterExecute(TObject*) { Heard.push_back("after execute"); }
  void QuerySQLChanging(TObject*) { Heard.push_back("sql changing"); }
  void QueryExecuteError(TpZAZQuery*, EFIBError&, TDataAction& action) {
    Heard.push_back("execute error");
    // Choosing daAbort makes the failed ExecQuery end in EAbort instead of the server's error.
    action = daAbort;
  }
};
RTL_DEFINE_CLASS(TStatementsForm)
}  // namespace

// Gives the handlers names. The form text stores an event as such a name, and reading looks it up
// again to connect the handler.
RTL_PUBLISHED(TStatementsForm) {
  method("QueryBeforeExecute", &TStatementsForm::QueryBeforeExecute);
  method("QueryAfterExecute", &TStatementsForm::QueryAfterExecute);
  method("QuerySQLChanging", &TStatementsForm::QuerySQLChanging);
  method("QueryExecuteError", &TStatementsForm::QueryExecuteError);
}

namespace {

class UpdateObjects : public ::testing::Test {
protected:
  // Members are destroyed in reverse order, so Own goes before the folder that holds the database
  // file.
  TempDir Dir;
  Owned Own;
  TFIBDatabase* DB = nullptr;
  TFIBTransaction* TR = nullptr;
  // Freed by hand and not handed to Own, because a test may free it early; such a test must reset
  // it to null or set a new one.
  Host* H = nullptr;

  void SetUp() override {
    const String path = Dir.File("u.fdb");
    CreateDialectDatabase(path, 3);
    DB = Own(NewDatabase(path));
    TR = Own(NewTransaction(DB));
    DB->Open();
    TR->StartTransaction();
    // This row is the starting point of the expected texts: Rows gives "1:one " before a test
    // changes anything.
    ExecSQL(DB, TR, "INSERT INTO T VALUES (1, 'one')");
    H = New<Host>(nullptr);
    H->SetName("Host1");
    H->DB = DB;
    H->TR = TR;
  }
  void TearDown() override {
    if (H) H->Free();
  }

  // Kind and place are set before attaching, so the object enters the right list at the wanted
  // place. The fixture owns the result, so a test must not free it itself.
  TpZAZUpdateObject* Object(const String& name, TUpdateKind kind, int32_t place, const String& sql = String()) {
    auto* o = Own(New<TpZAZUpdateObject>(nullptr));
    o->SetName(name);
    o->SetKindUpdate(kind);
    o->SetOrderInList(place);
    o->SQL()->SetText(sql);
    o->SetDataSet(H);
    return o;
  }

  // Writes name and place in list order, such as "B@0 A@1 ", so that a gap or a wrong order shows
  // in one comparison.
  String Names(TUpdateKind kind) {
    String names;
    for (TpZAZUpdateObject* o : H->Lists.Items(kind)) names += o->Name() + "@" + std::to_string(o->OrderInList()) + " ";
    return names;
  }

  // Reads inside the fixture's transaction and therefore sees changes that are not yet committed.
  String Rows() {
    TFIBQuery* q = Own(New<TFIBQuery>(nullptr));
    q->SetDatabase(DB);
    q->SetTransaction(TR);
    q->SQL()->SetText("SELECT ID, NAME FROM T ORDER BY ID");
    q->ExecQuery();
    String rows;
    for (; !q->Eof(); q->FetchNext()) rows += q->Fields(0)->GetAsVariant().AsString() + ":" + q->Fields(1)->GetAsString() + " ";
    return rows;
  }
};

TEST_F(UpdateObjects, DefaultsAndOnlyHostsAccepted) {
  auto* o = Own(New<TpZAZUpdateObject>(nullptr));
  EXPECT_TRUE(o->ParamCheck());
  EXPECT_EQ(o->KindUpdate(), ukModify);
  EXPECT_TRUE(o->Active());
  EXPECT_EQ(o->ExecuteOrder(), oeBeforeDefault);
  EXPECT_EQ(o->OrderInList(), 0);
  o->SetKindUpdate(ukDelete);  // without a dataset only stored
  EXPECT_EQ(o->KindUpdate(), ukDelete);
  auto* plain = Own(New<TComponent>(nullptr));
  plain->SetName("Plain");
  // Caught by hand because the message is checked too. The refused component must leave the
  // dataset unset, as the line after the handler confirms.
  try {
    o->SetDataSet(plain);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Plain is not TpZAZDataSet");
  }
  EXPECT_EQ(o->DataSet(), nullptr);
  // Attached, it takes the host's connection and transaction.
  o->SetDataSet(H);
  EXPECT_EQ(o->Database(), DB);
  EXPECT_EQ(o->Transaction(), TR);
}

TEST_F(UpdateObjects, PlacesPerKindAreKeptDense) {
  // A place past the end is cut to the end, and an occupied one pushes the others back. B at 0
  // moves A to 1, C asking for 9 gets 2, and D asking for 3 in an empty list gets 0.
  Object("A", ukModify, 0);
  TpZAZUpdateObject* b = Object("B", ukModify, 0);
  Object("C", ukModify, 9);
  TpZAZUpdateObject* d = Object("D", ukInsert, 3);
  EXPECT_EQ(Names(ukModify), "B@0 A@1 C@2 ");
  EXPECT_EQ(Names(ukInsert), "D@0 ");
  // B is taken out before it is put back: A and C close up to 0 and 1, and B lands on 2.
  b->SetOrderInList(2);
  EXPECT_EQ(Names(ukModify), "A@0 C@1 B@2 ");
  // D keeps place 0 when it changes lists, so the three objects already there move back by one.
  d->SetKindUpdate(ukModify);  // joins the other list at its place
  EXPECT_EQ(Names(ukModify), "D@0 A@1 C@2 B@3 ");
  EXPECT_EQ(Names(ukInsert), "");
  b->SetDataSet(nullptr);
  EXPECT_EQ(Names(ukModify), "D@0 A@1 C@2 ");
  EXPECT_TRUE(H->Lists.HasActive(ukModify));
  EXPECT_FALSE(H->Lists.HasActive(ukDelete));
}

TEST_F(UpdateObjects, FreeingEitherSideUnlinks) {
  // Not handed to Own, since the test frees it itself a few lines down.
  auto* a = New<TpZAZUpdateObject>(nullptr);
  a->SetName("A");
  a->SetKindUpdate(ukDelete);
  a->SetDataSet(H);
  Object("B", ukDelete, 1);
  a->Free();  // leaves the host's list
  EXPECT_EQ(Names(ukDelete), "B@0 ");
  // Taken from the list while the host still exists; afterwards the pointer is the one way to see
  // that the object was detached.
  TpZAZUpdateObject* b = H->Lists.Items(ukDelete)[0];
  H->Free();
  // Keeps TearDown from freeing the host a second time.
  H = nullptr;
  EXPECT_EQ(b->DataSet(), nullptr);
  // Owned by the host: freed with it after leaving its list.
  Host* owner = New<Host>(nullptr);
  // The host is its owner here, so handing it to Own as well would have it freed twice.
  auto* owned = New<TpZAZUpdateObject>(owner);
  owned->SetDataSet(owner);
  EXPECT_EQ(owner->Lists.Items(ukModify).size(), 1u);
  owner->Free();
  // Recreate the fixture's host for TearDown symmetry.
  H = New<Host>(nullptr);
  // The earlier object still works without a dataset.
  EXPECT_FALSE(b->Runnable());  // no text
}

TEST_F(UpdateObjects, RunInListOrderWithParametersFromTheSource) {
  // Serves one row with the fields ID and NAME, from which the update objects fill their
  // parameters by name.
  TFIBQuery* source = Own(New<TFIBQuery>(nullptr));
  source->SetDatabase(DB);
  source->SetTransaction(TR);
  source->SQL()->SetText("SELECT 1 AS ID, CAST('neu' AS VARCHAR(10)) AS NAME FROM RDB$DATABASE");
  source->ExecQuery();

  // The source has no fields called NEW_NAME or OLD_ID; the values come from NAME and ID, so the
  // prefixes do not hinder the match. This object is attached first, yet place 1 makes it run
  // after First.
  Object("Second", ukModify, 1, "UPDATE T SET NAME = NAME || '+' || ?NEW_NAME WHERE ID = ?OLD_ID");
  Object("First", ukModify, 0, "UPDATE T SET NAME = ?NAME WHERE ID = ?ID");
  // If this one ran, the row would read "inactive"; switching it off must keep it out although it
  // has a place in the list.
  Object("Off", ukModify, 2, "UPDATE T SET NAME = 'inactive'")->SetActive(false);
  // A first line of "No Action" stops the statement below it from running.
  Object("None", ukModify, 3, "No Action\r\nUPDATE T SET NAME = 'never'");
  TpZAZUpdateObject* after = Object("After", ukModify, 0, "INSERT INTO T VALUES (?ID + 1, 'after')");
  // Same kind but another moment: it stays out of the first round and runs in the second.
  after->SetExecuteOrder(oeAfterDefault);

  // First turns "one" into "neu", then Second appends "+neu". The opposite order would leave just
  // "neu".
  H->Lists.Execute(ukModify, oeBeforeDefault, source, true);
  EXPECT_EQ(Rows(), "1:neu+neu ");
  // The parameter is 1, so the new row gets ID 2.
  H->Lists.Execute(ukModify, oeAfterDefault, source, true);
  EXPECT_EQ(Rows(), "1:neu+neu 2:after ");
  H->Lists.Execute(ukInsert, oeBeforeDefault, source, true);  // no objects of that kind
  EXPECT_EQ(Rows(), "1:neu+neu 2:after ");
}

TEST_F(UpdateObjects, ExecutionErrorsReachTheObjectsHandler) {
  TFIBQuery* source = Own(New<TFIBQuery>(nullptr));
  source->SetDatabase(DB);
  source->SetTransaction(TR);
  source->SQL()->SetText("SELECT 1 AS ID FROM RDB$DATABASE");
  source->ExecQuery();
  // The row from SetUp already has ID 1, so this insert fails at first.
  TpZAZUpdateObject* o = Object("Dup", ukInsert, 0, "INSERT INTO T VALUES (?ID, 'dup')");
  int calls = 0;
  o->OnExecuteError = TFIBQueryErrorEvent([&](TpZAZQuery*, EFIBError&, TDataAction& action) {
    ++calls;
    // The first call removes the blocking row and asks for another try. On the second call the
    // action is left alone, so the error goes on to the caller.
    if (calls == 1) {
      ExecSQL(DB, TR, "DELETE FROM T WHERE ID = 1");  // makes room and retries
      action = daRetry;
    }
  });
  H->Lists.Execute(ukInsert, oeBeforeDefault, source, true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Rows(), "1:dup ");
  // The row written by the retry now blocks the same insert, and this time the handler makes no
  // room.
  EXPECT_THROW(H->Lists.Execute(ukInsert, oeBeforeDefault, source, true), EFIBError);
  EXPECT_EQ(calls, 2);
}

// A form with a connection, a statement and an update object is written and read back; the components
// read behave by what was stored.
// A form with a connection, a statement and an update object is written and read back; the components
// read behave by what was stored.
TEST_F(UpdateObjects, StatementsAndUpdateObjectsTravelInForms) {
  // Reading creates components from class names in the text, so Host must be registered until the
  // form has been read.
  RegisterClasses({Host::StaticClass()});
  auto* written = Own(New<TStatementsForm>(nullptr));
  written->SetName("Form1");
  auto* db = New<TpZAZDatabase>(written);
  db->SetName("Database");
  // Points the stored connection at the fixture's database, so that the form read back can open
  // it.
  db->SetDBName(DB->DBName());
  db->DBParams()->Assign(DB->DBParams());
  auto* tr = New<TpZAZTransaction>(written);
  tr->SetName("Transaction");
  tr->SetDefaultDatabase(db);
  auto* host = New<Host>(written);
  host->SetName("Host1");
  auto* q = New<TpZAZQuery>(written);
  q->SetName("Query");
  q->SetDatabase(db);
  q->SetTransaction(tr);
  q->SQL()->SetText("SELECT ID, NAME FROM T");
  q->Conditions()->AddCondition("Second", "ID = 2", true);
  q->SetGoToFirstRecordOnExecute(false);
  // The third option is not stored: it must be missing from the text and from the options read
  // back.
  q->SetOptions({qoStartTransaction, qoAutoCommit, qoFreeHandleAfterExecute});
  q->SetDescription("rows of T");
  q->BeforeExecute = TNotifyEvent(written, &TStatementsForm::QueryBeforeExecute);
  q->AfterExecute = TNotifyEvent(written, &TStatementsForm::QueryAfterExecute);
  q->OnSQLChanging = TNotifyEvent(written, &TStatementsForm::QuerySQLChanging);
  q->OnExecuteError = TFIBQueryErrorEvent(written, &TStatementsForm::QueryExecuteError);
  auto* upd = New<TpZAZUpdateObject>(written);
  upd->SetName("Upd");
  upd->SetDatabase(db);
  upd->SetTransaction(tr);
  // The object is attached first and changes kind afterwards, so it moves between the host's lists
  // while attached.
  upd->SetDataSet(host);
  upd->SetKindUpdate(ukInsert);
  upd->SetExecuteOrder(oeAfterDefault);
  upd->SetParamCheck(false);
  upd->SQL()->SetText("INSERT INTO T VALUES (7, 'seven')");

  const String text = ComponentToText(written);
  for (const char* line : {"Database = Database", "Transaction = Transaction", "SQL.Strings = (", "qoAutoCommit = True",
                           "qoStartTransaction = True", "GoToFirstRecordOnExecute = False", "Conditions.Data = (",
                           "Description = 'rows of T'", "OnExecuteError = QueryExecuteError",
                           "BeforeExecute = QueryBeforeExecute", "OnSQLChanging = QuerySQLChanging",
                           "DataSet = Host1", "KindUpdate = ukInsert", "ExecuteOrder = oeAfterDefault",
                           "ParamCheck = False"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  // Defaults, the unstored option and the version text stay out.
  for (const char* absent : {"qoFreeHandleAfterExecute", "qoTrimCharFields", "About", "OrderInList", "Active = "})
    EXPECT_EQ(text.find(absent), String::npos) << absent << "\n" << text;

  auto* read = Own(New<TStatementsForm>(nullptr));
  ReadComponentFromText(text, read);
  UnRegisterClasses({Host::StaticClass()});
  // Writing the form read back must give the same text, which covers stored properties not checked
  // one by one below.
  EXPECT_EQ(ComponentToText(read), text);
  auto* rdb = dynamic_cast<TpZAZDatabase*>(read->FindComponent("Database"));
  auto* rtr = dynamic_cast<TpZAZTransaction*>(read->FindComponent("Transaction"));
  auto* rhost = dynamic_cast<Host*>(read->FindComponent("Host1"));
  auto* rq = dynamic_cast<TpZAZQuery*>(read->FindComponent("Query"));
  auto* rupd = dynamic_cast<TpZAZUpdateObject*>(read->FindComponent("Upd"));
  // A missing component or one of another class gives null here; stopping now protects the calls
  // that follow.
  ASSERT_TRUE(rdb && rtr && rhost && rq && rupd);
  EXPECT_EQ(rq->Database(), rdb);
  EXPECT_EQ(rq->Transaction(), rtr);
  EXPECT_EQ(rq->Options(), (TpZAZQueryOptions{qoStartTransaction, qoAutoCommit}));
  EXPECT_EQ(rq->Description(), "rows of T");
  ASSERT_NE(rq->Conditions()->FindCondition("Second"), nullptr);
  EXPECT_EQ(rq->Conditions()->FindCondition("Second")->Enabled(), true);
  EXPECT_EQ(rhost->Lists.Items(ukInsert), std::vector<TpZAZUpdateObject*>{rupd});
  EXPECT_EQ(rupd->ExecuteOrder(), oeAfterDefault);
  EXPECT_EQ(rupd->Database(), rdb);
  EXPECT_FALSE(rupd->ParamCheck());

  // The statement read runs as stored: its transaction started for it and committed after it, the
  // first row left unfetched, the stored conditions applied, the form's handlers heard.
  TR->Commit();
  // This is a second connection to the same file. It sees committed work, which is why the
  // fixture's transaction has just been committed.
  rdb->Open();
  rq->Conditions()->Apply();
  // Applying the conditions changes the statement text, so that event comes before anything is
  // run.
  EXPECT_EQ(read->Heard, std::vector<String>{"sql changing"});
  rq->ExecQuery();
  // The query started this transaction itself and committed it again, as its two stored options
  // ask.
  EXPECT_FALSE(rtr->InTransaction());
  EXPECT_EQ(read->Heard, (std::vector<String>{"sql changing", "before execute", "after execute"}));
  rtr->StartTransaction();
  rq->SQL()->SetText("SELECT NOPE FROM T");
  // Setting the text has just been noted as a change; clearing leaves the events of the failing
  // run alone.
  read->Heard.clear();
  EXPECT_THROW(rq->ExecQuery(), EAbort);
  // No "after execute" follows, because the run did not succeed.
  EXPECT_EQ(read->Heard, (std::vector<String>{"before execute", "execute error"}));
  // The update object runs with its host's inserts, after the host's own statement.
  TFIBQuery* source = Own(New<TFIBQuery>(nullptr));
  source->SetDatabase(rdb);
  source->SetTransaction(rtr);
  source->SQL()->SetText("SELECT 1 AS ID FROM RDB$DATABASE");
  source->ExecQuery();
  // The object is set to run after the default statement, so this round must skip it. Were it run
  // in both, row 7 would be inserted twice.
  rhost->Lists.Execute(ukInsert, oeBeforeDefault, source, true);
  rhost->Lists.Execute(ukInsert, oeAfterDefault, source, true);
  // Committed before the fixture starts a new transaction, so that Rows can see the inserted row
  // through the other connection.
  rtr->Commit();
  TR->StartTransaction();
  EXPECT_EQ(Rows(), "1:one 7:seven ");
  rdb->Close();
}

}  // namespace
