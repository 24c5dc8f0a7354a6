// The rows a dataset-bound controller holds are the dataset's rows, whatever way the dataset replaces them: a
// reopen inside DisableControls and EnableControls (a detail following its master, a refresh that reopens, a
// reload of the in-memory dataset from a file) tells the controls only that the layout changed. And the
// record an edit or a delete acts on is the one the controller shows focused, found in the dataset by its key
// or by the bookmark it was read with: where the dataset no longer holds it, nothing is changed and the
// controller says why. Over an SQL dataset on the embedded engine and over the in-memory dataset; without key
// fields, with them, and with them and smart refresh.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DBDataSupport.h"
#include "ScratchFolder.h"

// A namespace of its own: the sources of this folder share translation units.
namespace rowsshown {

enum class TStore { Firebird, Memory };
enum class TKeys { None, Key, KeyAndSmartRefresh };

constexpr int32_t kId = 0, kName = 1;  // the items of every controller here
constexpr int32_t kFocusedId = 4;      // the record focused before the dataset changes, on row 3

struct TWay {
  const char* Name;
  TStore Store;
  // Replaces the dataset's rows: ten rows of P become IDs 3..12 (3..10 renamed, 1 and 2 gone, 11 and 12 new).
  std::function<void(class RowsShownFixture&)> Replace;
};

class RowsShownFixture : public dbdata::FirebirdSuite {
public:
  static TFIBDatabase* Database() { return DB; }
  static TFIBTransaction* Transaction() { return TR; }
  void TearDown() override {
    Controllers.clear();
    if (MasterOwner) {
      Sql->SetDataSource(nullptr);
      MasterOwner->Free();
    }
    if (MemOwner) {
      Source->SetDataSet(nullptr);
      MemOwner->Free();
      MemOwner = nullptr;
    }
    FirebirdSuite::TearDown();
  }

  TDataSet* Open(TStore AStore) {
    FStore = AStore;
    if (AStore == TStore::Firebird) return DataSet = Sql = OpenDataSet();
    MemOwner = New<TComponent>(nullptr);
    Mem = New<TdxMemData>(MemOwner);
    for (const char* name : {"ID", "NAME", "QTY"}) {
      TField* f = std::string(name) == "NAME" ? static_cast<TField*>(New<TStringField>(MemOwner)) : New<TIntegerField>(MemOwner);
      if (auto* s = dynamic_cast<TStringField*>(f)) s->SetSize(40);
      f->SetFieldName(name);
      f->SetDataSet(Mem);
    }
    Mem->Open();
    for (int i = 1; i <= 10; ++i) {
      Mem->Append();
      Mem->FieldByName("ID")->SetAsInteger(i);
      Mem->FieldByName("NAME")->SetAsString("name" + std::to_string(i));
      Mem->FieldByName("QTY")->SetAsInteger(i * 10);
      Mem->Post();
    }
    Mem->First();
    Source->SetDataSet(Mem);
    return DataSet = Mem;
  }

  // The store's rows replaced behind the dataset: on the server through the test's transaction, for the
  // in-memory dataset as a text file it is then loaded from.
  void ChangeStoredRows() {
    if (FStore == TStore::Firebird) {
      Exec("DELETE FROM P WHERE ID < 3");
      Exec("UPDATE P SET NAME = 'new' || ID");
      Exec("INSERT INTO P VALUES (11, 'new11', 110)");
      Exec("INSERT INTO P VALUES (12, 'new12', 120)");
      return;
    }
    std::ofstream out(TextFile());
    out << "ID\tNAME\tQTY\r\n";
    for (int i = 3; i <= 12; ++i) out << i << "\tnew" << i << "\t" << i * 10 << "\r\n";
  }
  std::string TextFile() { return Dir.File("rows.txt"); }

  // The dataset's rows (ID, NAME) in its order, walked with its controls disabled.
  std::vector<std::pair<int, std::string>> DataSetRows() {
    std::vector<std::pair<int, std::string>> rows;
    DataSet->DisableControls();
    const TBookmark mark = DataSet->GetBookmark();
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
      rows.emplace_back(DataSet->FieldByName("ID")->AsInteger(), std::string(DataSet->FieldByName("NAME")->AsString()));
    DataSet->GotoBookmark(mark);
    DataSet->EnableControls();
    return rows;
  }
  static std::vector<std::pair<int, std::string>> ControllerRows(dbdata::BoundController& c) {
    std::vector<std::pair<int, std::string>> rows;
    for (int32_t r = 0; r < c.DC->GetRecordCount(); ++r)
      rows.emplace_back(c.DC->GetValue(r, kId).AsInteger(), std::string(VarToStr(c.DC->GetValue(r, kName))));
    return rows;
  }
  // The rows as stored, read past the dataset's buffers: ID to NAME.
  std::map<int, std::string> Stored() {
    std::map<int, std::string> rows;
    if (FStore == TStore::Firebird) {
      TFIBQuery* q = New<TFIBQuery>(nullptr);
      q->SetDatabase(DB);
      q->SetTransaction(TR);
      q->SQL()->SetText("SELECT ID, NAME FROM P ORDER BY ID");
      q->ExecQuery();
      for (; !q->Eof(); q->FetchNext()) rows[q->Fields(0)->GetAsVariant().AsInteger()] = q->Fields(1)->GetAsVariant().AsString();
      q->Free();
      return rows;
    }
    for (const auto& [id, name] : DataSetRows()) rows[id] = name;
    return rows;
  }

  dbdata::BoundController& Controller(TKeys AKeys) {
    dbdata::BoundController& c = NewController({"ID", "NAME"});
    if (AKeys != TKeys::None) c.DC->SetKeyFieldNames("ID");
    c.DC->DataModeController()->SetSmartRefresh(AKeys == TKeys::KeyAndSmartRefresh);
    c.DC->ChangeFocusedRowIndex(kFocusedId - 1);
    EXPECT_EQ(c.FocusedText(kId), std::to_string(kFocusedId));
    EXPECT_EQ(DataSet->FieldByName("ID")->AsInteger(), kFocusedId);
    return c;
  }

  scratch::Folder Dir{"vorn-ui-data-rows"};
  TDataSet* DataSet = nullptr;
  TpZAZDataSet* Sql = nullptr;
  TComponent* MemOwner = nullptr;
  TComponent* MasterOwner = nullptr;
  TdxMemData* Mem = nullptr;
  TStore FStore = TStore::Firebird;
};

// ---------------------------------------------------------------------------------------------------
// Every way the dataset replaces its rows

const TWay kWays[] = {
    {"ReopenedInsideDisableControls", TStore::Firebird,
     [](RowsShownFixture& t) {
       t.ChangeStoredRows();
       t.DataSet->DisableControls();
       t.Sql->CloseOpen(false);
       t.DataSet->EnableControls();
     }},
    {"FullRefresh", TStore::Firebird,
     [](RowsShownFixture& t) {
       t.ChangeStoredRows();
       t.Sql->FullRefresh();
     }},
    {"ReopenedWithControlsEnabled", TStore::Firebird,
     [](RowsShownFixture& t) {
       t.ChangeStoredRows();
       t.DataSet->Close();
       t.DataSet->Open();
     }},
    // A detail of a master over the same table: the master on ID 3 gives the rows from ID 3 on.
    {"DetailFollowingItsMaster", TStore::Firebird,
     [](RowsShownFixture& t) {
       t.ChangeStoredRows();
       auto* master = New<TpZAZDataSet>(t.MasterOwner = New<TComponent>(nullptr));
       master->SetDatabase(RowsShownFixture::Database());
       master->SetTransaction(RowsShownFixture::Transaction());
       master->SelectSQL()->SetText("SELECT ID AS MID FROM P ORDER BY ID");
       auto* masterSource = New<TDataSource>(t.MasterOwner);
       masterSource->SetDataSet(master);
       master->Open();
       t.Sql->DisableControls();
       t.Sql->Close();
       t.Sql->SelectSQL()->SetText("SELECT ID, NAME, QTY FROM P WHERE ID >= :MID ORDER BY ID");
       t.Sql->SetDataSource(masterSource);
       t.Sql->Open();
       t.Sql->EnableControls();
       // The master moves: the detail reopens for it inside DisableControls and EnableControls.
       master->Next();
       master->Prior();
     }},
    {"LoadedFromAFile", TStore::Memory,
     [](RowsShownFixture& t) {
       t.ChangeStoredRows();
       t.Mem->ReadTextFile(t.TextFile());
     }},
};

struct TRowsCase {
  TWay Way;
  TKeys Keys;
};
void PrintTo(const TRowsCase& ACase, std::ostream* os) { *os << ACase.Way.Name << "/" << static_cast<int>(ACase.Keys); }

class DBDataRowsShown : public RowsShownFixture, public ::testing::WithParamInterface<TRowsCase> {};

TEST_P(DBDataRowsShown, AreTheDataSetsRowsAfterItReplacesThem) {
  const TRowsCase& param = GetParam();
  Open(param.Way.Store);
  dbdata::BoundController& c = Controller(param.Keys);
  param.Way.Replace(*this);
  const auto rows = DataSetRows();
  ASSERT_EQ(rows.size(), 10u);
  ASSERT_EQ(rows.front().first, 3);
  EXPECT_EQ(ControllerRows(c), rows);
  // The focus is the dataset's record.
  EXPECT_EQ(c.FocusedText(kId), std::to_string(DataSet->FieldByName("ID")->AsInteger()));
  // The focused row is the one an edit reaches.
  ASSERT_TRUE(c.DC->SetEditValue(kName, Variant(String("edited")), evsValue));
  c.DC->Post();
  const int focused = DataSet->FieldByName("ID")->AsInteger();
  std::map<int, std::string> expected;
  for (const auto& [id, name] : rows) expected[id] = id == focused ? "edited" : name;
  EXPECT_EQ(Stored(), expected);
}

std::vector<TRowsCase> RowsCases() {
  std::vector<TRowsCase> cases;
  for (const TWay& way : kWays)
    for (TKeys keys : {TKeys::None, TKeys::Key, TKeys::KeyAndSmartRefresh}) cases.push_back({way, keys});
  return cases;
}
std::string RowsCaseName(const ::testing::TestParamInfo<TRowsCase>& AInfo) {
  static const char* const keys[] = {"NoKeys", "Key", "KeyAndSmartRefresh"};
  return std::string(AInfo.param.Way.Name) + "_" + keys[static_cast<int>(AInfo.param.Keys)];
}
INSTANTIATE_TEST_SUITE_P(Ways, DBDataRowsShown, ::testing::ValuesIn(RowsCases()), RowsCaseName);

// ---------------------------------------------------------------------------------------------------
// The record an edit or a delete acts on, while the controls do not hear the dataset

enum class TAct { Delete, Edit };

struct TGuardCase {
  const char* Name;
  TStore Store;
  TKeys Keys;
  bool Reopened;  // the rows replaced (else the dataset only moved to its first record)
  TAct Act;
  // The record deleted or edited; 0: none, the operation refused with the controller's message.
  int ActsOn;
};
void PrintTo(const TGuardCase& ACase, std::ostream* os) { *os << ACase.Name; }

class DBDataActsOnTheRowShown : public RowsShownFixture, public ::testing::WithParamInterface<TGuardCase> {};

// A handler walks or reloads the dataset inside DisableControls and acts through the controller before
// EnableControls: the controller still shows record 4 focused. Moved only, the record is found again (by
// its key or its bookmark); reopened with other rows, only its key finds it: a bookmark of the earlier open
// names another record now, and the place among the rows shown names another one still. (An edit is not
// begun while the controls are disabled: the data link does not hear the dataset enter its edit state; the
// refusal comes first.)
TEST_P(DBDataActsOnTheRowShown, OrNothingAndSaysWhy) {
  const TGuardCase& param = GetParam();
  Open(param.Store);
  dbdata::BoundController& c = Controller(param.Keys);
  if (param.Reopened) ChangeStoredRows();
  std::map<int, std::string> before;
  DataSet->DisableControls();
  if (param.Reopened) {
    if (param.Store == TStore::Firebird)
      Sql->CloseOpen(false);
    else
      Mem->ReadTextFile(TextFile());
  }
  DataSet->First();
  before = Stored();
  String error;
  try {
    if (param.Act == TAct::Delete)
      c.DC->DeleteFocused();
    else {
      c.DC->SetEditValue(kName, Variant(String("edited")), evsValue);
      c.DC->Post();
    }
  } catch (const EcxInvalidDataControllerOperation& e) {
    error = e.Message();
  }
  if (DataSet->State() != dsBrowse) DataSet->Cancel();
  DataSet->EnableControls();
  std::map<int, std::string> expected = before;
  if (param.ActsOn == 0) {
    EXPECT_EQ(error, String(cxSDataRecordNotInDataSet));
  } else {
    EXPECT_EQ(error, String());
    if (param.Act == TAct::Delete)
      expected.erase(param.ActsOn);
    else
      expected[param.ActsOn] = "edited";
  }
  EXPECT_EQ(Stored(), expected);
  // The controller holds the dataset's rows afterwards.
  EXPECT_EQ(ControllerRows(c), DataSetRows());
}

const TGuardCase kGuardCases[] = {
    {"SqlMovedDelete", TStore::Firebird, TKeys::None, false, TAct::Delete, kFocusedId},
    {"SqlMovedDeleteByKey", TStore::Firebird, TKeys::Key, false, TAct::Delete, kFocusedId},
    {"SqlReopenedDelete", TStore::Firebird, TKeys::None, true, TAct::Delete, 0},
    {"SqlReopenedEdit", TStore::Firebird, TKeys::None, true, TAct::Edit, 0},
    {"SqlReopenedDeleteByKey", TStore::Firebird, TKeys::Key, true, TAct::Delete, kFocusedId},
    {"MemoryMovedDelete", TStore::Memory, TKeys::None, false, TAct::Delete, kFocusedId},
    {"MemoryReopenedDelete", TStore::Memory, TKeys::None, true, TAct::Delete, 0},
    {"MemoryReopenedEdit", TStore::Memory, TKeys::None, true, TAct::Edit, 0},
    {"MemoryReopenedDeleteByKey", TStore::Memory, TKeys::Key, true, TAct::Delete, kFocusedId},
};
INSTANTIATE_TEST_SUITE_P(Cases, DBDataActsOnTheRowShown, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<TGuardCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace rowsshown
