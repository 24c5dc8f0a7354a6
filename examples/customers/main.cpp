// customers [--check] DATABASE
//
// A form over a table and its detail: the SQL dataset over CUSTOMERS (its update, insert and delete
// statements generated from its select) and the grid's DB table view bound to it; below, the orders of the
// customer the upper grid stands on, a second SQL dataset whose select takes the customer's key through its
// data source, in a grid of its own, and an update object that notes every new order in ORDER_LOG. DATABASE
// is a Firebird database file opened on the embedded engine; the program makes it, with the tables and a few
// rows, when it is not there.
//
// With --check it does what a user would do in the grids (a new customer, a name typed into it, the row
// posted; an order added for that customer; the first customer chosen again, whose orders the lower grid
// then shows), then reads the rows back on a connection of its own and exits non-zero when one is not there.

#include <cstdio>
#include <cstring>

#include "datasets/pZAZDataSet.h"
#include "dbaccess/pZAZUpdateObject.h"
#include "db/DB.h"
#include "dbaccess/FIBDatabase.h"
#include "dbaccess/FIBErrors.h"
#include "dbaccess/IB_Intf.h"
#include "dbaccess/ZAZQuery.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "rtl/Files.h"
#include "rtl/ScopeExit.h"
#include "rtl/StringLists.h"
#include "rtl/Units.h"
#include "ui/grid/cxFilterControlUtils.h"
#include "ui/grid/cxGrid.h"
#include "ui/grid/cxGridCommon.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridFilterPopup.h"
#include "ui/grid/cxGridLevel.h"
#include "winapi/X11Backend.h"

namespace {

// A connection to the database file as SYSDBA (the embedded engine asks for no password).
void Connect(TFIBDatabase* db, const String& path) {
  db->SetDBName(path);
  db->SetSQLDialect(3);
  db->DBParams()->Add("user_name=SYSDBA");
  db->DBParams()->Add("lc_ctype=UTF8");
}

void Run(TFIBDatabase* db, TFIBTransaction* tr, const char* sql) {
  TFIBQuery* q = New<TFIBQuery>(nullptr);
  ScopeExit freeQuery([q] { q->Free(); });
  q->SetDatabase(db);
  q->SetTransaction(tr);
  q->SQL()->SetText(sql);
  q->ExecQuery();
}

// The database with its table, its generator and two rows.
void MakeDatabase(const String& path) {
  IIBClientLibrary* lib = GetClientLibraryByName(DefaultClientLibraryName).get();
  isc_db_handle handle = 0;
  isc_tr_handle none = 0;
  const String create = "CREATE DATABASE " + QuotedStr(path) + " USER 'SYSDBA' DEFAULT CHARACTER SET UTF8";
  if (lib->isc_dsql_execute_immediate(StatusVector(), &handle, &none, 0, create.c_str(), 3, nullptr))
    RaiseServerError(lib, nullptr);
  lib->isc_detach_database(StatusVector(), &handle);

  TFIBDatabase* db = New<TFIBDatabase>(nullptr);
  TFIBTransaction* tr = New<TFIBTransaction>(db);  // freed with the connection, its owner
  ScopeExit freeDb([db] { db->Free(); });
  Connect(db, path);
  tr->SetDefaultDatabase(db);
  db->Open();
  tr->StartTransaction();
  Run(db, tr, "CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), CITY VARCHAR(40))");
  Run(db, tr, "CREATE SEQUENCE GEN_CUSTOMERS_ID");
  Run(db, tr, "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER_ID INTEGER NOT NULL, ITEM VARCHAR(60), QTY INTEGER)");
  Run(db, tr, "CREATE SEQUENCE GEN_ORDERS_ID");
  Run(db, tr, "CREATE TABLE ORDER_LOG (ORDER_ID INTEGER NOT NULL, NOTE VARCHAR(100))");
  tr->CommitRetaining();
  Run(db, tr, "INSERT INTO CUSTOMERS VALUES (NEXT VALUE FOR GEN_CUSTOMERS_ID, 'Иванов И. И.', 'Тверь')");
  Run(db, tr, "INSERT INTO CUSTOMERS VALUES (NEXT VALUE FOR GEN_CUSTOMERS_ID, 'Петров П. П.', 'Казань')");
  Run(db, tr, "INSERT INTO ORDERS VALUES (NEXT VALUE FOR GEN_ORDERS_ID, 1, 'Самовар', 1)");
  Run(db, tr, "INSERT INTO ORDERS VALUES (NEXT VALUE FOR GEN_ORDERS_ID, 1, 'Чашка', 6)");
  Run(db, tr, "INSERT INTO ORDERS VALUES (NEXT VALUE FOR GEN_ORDERS_ID, 2, 'Скатерть', 2)");
  tr->Commit();
  db->Close();
}

// The first value of a query's first row, read on a connection of its own ("" when there is no row).
String Stored(const String& path, const String& sql, const String& name) {
  TFIBDatabase* db = New<TFIBDatabase>(nullptr);
  TFIBTransaction* tr = New<TFIBTransaction>(db);
  TFIBQuery* q = New<TFIBQuery>(db);
  ScopeExit freeDb([db] { db->Free(); });
  Connect(db, path);
  tr->SetDefaultDatabase(db);
  db->Open();
  tr->StartTransaction();
  q->SetDatabase(db);
  q->SetTransaction(tr);
  q->SQL()->SetText(sql);
  q->ParamByName("NAME")->SetAsString(name);
  q->ExecQuery();
  const String value = q->Eof() ? String() : q->Fields(0)->GetAsString();
  q->CloseCursor();
  tr->Commit();
  db->Close();
  return value;
}

// A grid with one DB table view over the data source, on the form.
TcxGridDBTableView* NewGridView(TForm* form, TDataSource* source, TAlign align) {
  auto* grid = New<TcxGrid>(form);
  grid->SetParent(form);
  grid->SetHeight(150);
  grid->SetAlign(align);
  auto* view = New<TcxGridDBTableView>(form);
  view->SetParentComponent(grid);
  auto* level = New<TcxGridLevel>(form);
  level->SetParentComponent(grid);
  level->SetGridView(view);
  view->DataController()->SetDataSource(source);
  return view;
}

// The form: the connection, its transaction, the datasets and the grids, all owned by the form.
struct CustomersForm {
  TForm* Form;
  TFIBDatabase* Database;
  TFIBTransaction* Transaction;
  TpZAZDataSet* Customers;
  TpZAZDataSet* Orders;
  TcxGridDBTableView* View;
  TcxGridDBTableView* OrdersView;

  explicit CustomersForm(const String& path) {
    Form = New<TForm>(Application, 0);  // a form built in code, not read from a form file
    Form->SetCaption("Покупатели");
    Form->SetBounds(100, 100, 520, 420);
    Form->OnClose = TCloseEvent([](TObject*, TCloseAction&) { Application->Terminate(); });

    Database = New<TFIBDatabase>(Form);
    Connect(Database, path);
    Transaction = New<TFIBTransaction>(Form);
    Transaction->SetDefaultDatabase(Database);
    Database->Open();

    Customers = New<TpZAZDataSet>(Form);
    Customers->SetDatabase(Database);
    Customers->SetTransaction(Transaction);
    Customers->SelectSQL()->SetText("SELECT ID, NAME, CITY FROM CUSTOMERS ORDER BY ID");
    // The update, insert, delete and refresh statements are generated from the select for this table and
    // key; a new row takes its key from the generator as it is made. Each posted change is committed.
    TAutoUpdateOptions* autoUpdate = Customers->AutoUpdateOptions();
    autoUpdate->SetUpdateTableName("CUSTOMERS");
    autoUpdate->SetKeyFields("ID");
    autoUpdate->SetAutoReWriteSqls(true);
    autoUpdate->SetGeneratorName("GEN_CUSTOMERS_ID");
    autoUpdate->SetWhenGetGenID(wgOnNewRecord);
    TpZAZDsOptions options = Customers->Options();
    options.Include(poStartTransaction);
    Customers->SetOptions(options);
    Customers->SetAutoCommit(true);
    auto* source = New<TDataSource>(Form);
    source->SetDataSet(Customers);

    // The detail: the orders of the customer the first dataset stands on. The select's parameter ID takes
    // the master's field ID through the data source; the dataset reopens whenever the master moves.
    Orders = New<TpZAZDataSet>(Form);
    Orders->SetDatabase(Database);
    Orders->SetTransaction(Transaction);
    Orders->SelectSQL()->SetText("SELECT ID, CUSTOMER_ID, ITEM, QTY FROM ORDERS WHERE CUSTOMER_ID = :ID ORDER BY ID");
    Orders->SetDataSource(source);
    TAutoUpdateOptions* ordersUpdate = Orders->AutoUpdateOptions();
    ordersUpdate->SetUpdateTableName("ORDERS");
    ordersUpdate->SetKeyFields("ID");
    ordersUpdate->SetAutoReWriteSqls(true);
    ordersUpdate->SetGeneratorName("GEN_ORDERS_ID");
    ordersUpdate->SetWhenGetGenID(wgOnNewRecord);
    Orders->SetAutoCommit(true);
    // A new order is the current customer's.
    Orders->OnNewRecord = TDataSetNotifyEvent([this](TDataSet* orders) {
      orders->FieldByName("CUSTOMER_ID")->SetAsInteger(Customers->FieldByName("ID")->AsInteger());
    });
    // An update object: a statement of its own run with each insert of the dataset, after the dataset's
    // own, its parameters taken from the row's fields by name (NEW_ and OLD_ for the values after and
    // before the change). It runs in the dataset's update transaction, committed with the row.
    auto* logOrder = New<TpZAZUpdateObject>(Form);
    logOrder->SQL()->SetText("INSERT INTO ORDER_LOG (ORDER_ID, NOTE) VALUES (?ID, 'заказ: ' || ?ITEM)");
    logOrder->SetKindUpdate(ukInsert);
    logOrder->SetExecuteOrder(oeAfterDefault);
    logOrder->SetDataSet(Orders);
    auto* ordersSource = New<TDataSource>(Form);
    ordersSource->SetDataSet(Orders);

    View = NewGridView(Form, source, alTop);
    OrdersView = NewGridView(Form, ordersSource, alClient);
    Transaction->StartTransaction();
    Customers->Open();
    Orders->Open();
    // A column for each field of the dataset, captioned by the field (a column is as wide as its field's
    // display width unless told otherwise).
    dynamic_cast<IcxGridDataControllerDesign*>(View->DataController())->CreateAllItems();
    View->GetColumnByFieldName("ID")->SetVisible(false);
    View->GetColumnByFieldName("NAME")->SetCaption("Имя");
    View->GetColumnByFieldName("NAME")->SetWidth(240);
    View->GetColumnByFieldName("CITY")->SetCaption("Город");
    View->GetColumnByFieldName("CITY")->SetWidth(160);
    dynamic_cast<IcxGridDataControllerDesign*>(OrdersView->DataController())->CreateAllItems();
    OrdersView->GetColumnByFieldName("ID")->SetVisible(false);
    OrdersView->GetColumnByFieldName("CUSTOMER_ID")->SetVisible(false);
    OrdersView->GetColumnByFieldName("ITEM")->SetCaption("Товар");
    OrdersView->GetColumnByFieldName("ITEM")->SetWidth(240);
    OrdersView->GetColumnByFieldName("QTY")->SetCaption("Количество");
  }
};

// What a user does in the grids: a new customer, a name and a city typed in, the row posted; an order added
// for the new customer in the lower grid; the first customer chosen again in the upper grid.
bool AppendAndReadBack(CustomersForm& form, const String& path) {
  const String name = "Сидорова А. В.", city = "Новгород", item = "Чайник";
  TcxCustomDataController* rows = form.View->DataController();
  rows->Append();
  rows->SetEditValue(form.View->GetColumnByFieldName("NAME")->Index(), Variant(name), evsText);
  rows->SetEditValue(form.View->GetColumnByFieldName("CITY")->Index(), Variant(city), evsText);
  rows->Post();
  Application->ProcessMessages();
  const int32_t shown = rows->GetRecordCount();
  const String stored = Stored(path, "SELECT CITY FROM CUSTOMERS WHERE NAME = ?NAME", name);
  std::printf("rows shown: %d; the new row's city as stored: \"%s\"\n", shown, stored.c_str());

  TcxCustomDataController* orders = form.OrdersView->DataController();
  const int32_t ordersOfNew = orders->GetRecordCount();
  orders->Append();
  orders->SetEditValue(form.OrdersView->GetColumnByFieldName("ITEM")->Index(), Variant(item), evsText);
  orders->SetEditValue(form.OrdersView->GetColumnByFieldName("QTY")->Index(), Variant(String("2")), evsText);
  orders->Post();
  Application->ProcessMessages();
  const String orderedBy = Stored(path,
                                  "SELECT C.NAME FROM ORDERS O JOIN CUSTOMERS C ON C.ID = O.CUSTOMER_ID "
                                  "WHERE O.ITEM = ?NAME",
                                  item);
  const String logged = Stored(path,
                               "SELECT L.NOTE FROM ORDER_LOG L JOIN ORDERS O ON O.ID = L.ORDER_ID WHERE O.ITEM = ?NAME",
                               item);
  std::printf("orders of the new customer: %d; the new order's customer as stored: \"%s\", logged: \"%s\"\n",
              ordersOfNew, orderedBy.c_str(), logged.c_str());

  rows->ChangeFocusedRowIndex(0);
  Application->ProcessMessages();
  String firstOrders;
  for (int32_t r = 0; r < orders->GetRowCount(); ++r)
    firstOrders += (r ? ", " : "") +
                   orders->GetDisplayText(orders->GetRowInfo(r).RecordIndex, form.OrdersView->GetColumnByFieldName("ITEM")->Index());
  std::printf("the first customer's orders shown: %s\n", firstOrders.c_str());
  return shown == 3 && stored == city && ordersOfNew == 0 && orderedBy == name && logged == "заказ: " + item &&
         firstOrders == "Самовар, Чашка";
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: customers [--check] DATABASE\n");
    return 2;
  }
  const String path = ExpandFileName(argv[argc - 1]);
  // The embedded engine's lock files go to a folder of the user's own (before the client library loads).
  PrepareEmbeddedLockFolder();
  // The window system first: the units make windows, cursors and brushes on it.
  if (!winapi::InstallX11Backend()) {
    std::fprintf(stderr, "customers: cannot open the X display (DISPLAY)\n");
    return 2;
  }
  int status = 0;
  try {
    InstallDialogs();  // message boxes, and exceptions shown in them
    // Each library's units, and with them the units they need (the forms unit makes Application).
    StartUnits({&FIBDatabaseUnit, &cxGridUnit, &cxGridDBTableViewUnit, &cxFilterControlUtilsUnit,
                &cxGridFilterPopupUnit});
    Application->Initialize();
    Application->SetTitle("Покупатели");
    if (!FileExists(path)) MakeDatabase(path);
    CustomersForm form(path);
    form.Form->Show();
    if (check) {
      Application->ProcessMessages();
      status = AppendAndReadBack(form, path) ? 0 : 1;
    } else {
      Application->Run();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "customers: %s\n", e.Message().c_str());
    status = 1;
  }
  // The end, in this order: the forms (the connection closes with its form), the units in the reverse
  // order of their start, the window system, and the database engine's threads.
  if (Application) Application->DestroyComponents();
  FinishUnits();
  winapi::UninstallX11Backend();
  ShutdownClientLibraries();
  return status;
}
