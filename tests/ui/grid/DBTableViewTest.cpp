// The DB table view: columns bound to dataset fields by name, their captions, widths and default editors,
// the view kind's registration, and the view over an SQL dataset on the embedded engine: grid mode with a
// window of the rows that fit, record-number scrolling, and a check box column that posts at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridSuiteDatabase.h"
#include "GridTestSupport.h"
#include "ScratchDatabase.h"
#include "datasets/pZAZDataSet.h"
#include "dbaccess/pZAZDataInfo.h"
#include "memdata/dxmdaset.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/grid/cxGridCustomTableController.h"
#include "ui/grid/cxGridDBTableView.h"
#include "ui/grid/cxGridTableViewInfo.h"

namespace grid_test {
namespace {

// ---- over the in-memory dataset -----------------------------------------------------------------------------------

class DBTableViewMem : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Data = New<TdxMemData>(Form);
    AddField<TIntegerField>("ID");
    AddField<TStringField>("NAME", 20)->SetDisplayLabel("Имя");
    AddField<TBooleanField>("DONE");
    AddField<TIntegerField>("HIDDEN")->SetVisible(false);
    Data->Open();
    for (int i = 1; i <= 5; ++i) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(i);
      Data->FieldByName("NAME")->SetAsString("n" + std::to_string(i));
      Data->FieldByName("DONE")->SetAsBoolean(i % 2 == 0);
      Data->Post();
    }
    Data->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(Data);
    Grid = MakeGrid(400, 200);
    View = New<TcxGridDBTableView>(Form);
    View->SetName("V");
    View->SetParentComponent(Grid);
    AddLevel(Grid, View);
    View->DataController()->SetDataSource(Source);
  }

  template <class F>
  F* AddField(const String& AName, int32_t ASize = 0) {
    return AddFieldTo<F>(Data, AName, ASize);
  }
  template <class F>
  static F* AddFieldTo(TDataSet* ADataSet, const String& AName, int32_t ASize = 0) {
    F* f = New<F>(ADataSet);
    f->SetFieldName(AName);
    if (ASize) f->SetSize(ASize);
    f->SetDataSet(ADataSet);
    return f;
  }
  TcxGridDBColumn* Bind(const String& AFieldName) {
    TcxGridDBColumn* column = View->CreateColumn();
    column->DataBinding()->SetFieldName(AFieldName);
    return column;
  }
  std::vector<String> Texts(TcxGridDBColumn* AColumn) {
    std::vector<String> r;
    TcxCustomDataController* dc = AColumn->GridView()->DataController();
    for (int32_t row = 0; row < dc->GetRowCount(); ++row)
      r.push_back(dc->GetDisplayText(dc->GetRowInfo(row).RecordIndex, AColumn->Index()));
    return r;
  }

  TdxMemData* Data = nullptr;
  TDataSource* Source = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
};

TEST_F(DBTableViewMem, TheViewKindIsRegisteredAsDBTableAndItsClassesStream) {
  TcxRegisteredClasses* views = cxGridRegisteredViews();
  ASSERT_NE(views, nullptr);
  const int32_t index = views->IndexOfClass(TcxGridDBTableView::StaticClass());
  ASSERT_GE(index, 0);
  EXPECT_EQ(views->Descriptions(index), String("DB Table"));
  for (const char* name : {"TcxGridDBTableView", "TcxGridDBColumn", "TcxGridItemDBDataBinding"})
    EXPECT_NE(GetClass(name), nullptr) << name;
  EXPECT_EQ(View->GetItemClass(), TcxGridDBColumn::StaticClass());
  EXPECT_TRUE(dynamic_cast<TcxGridDBDataController*>(View->DataController()));
  EXPECT_TRUE(dynamic_cast<TcxGridItemDBDataBinding*>(Bind("ID")->DataBinding()));
  auto* design = dynamic_cast<IcxGridDataControllerDesign*>(View->DataController());
  ASSERT_NE(design, nullptr);
  EXPECT_TRUE(design->IsDataSetBound());
  EXPECT_TRUE(design->IsDataAvailable());
}

TEST_F(DBTableViewMem, CreateAllItemsMakesAColumnPerFieldNamedAfterTheViewAndTheField) {
  // A component of the owner already holds the first name: the column takes a number.
  auto* taken = New<TComponent>(Form);
  taken->SetName("VID");
  dynamic_cast<IcxGridDataControllerDesign*>(View->DataController())->CreateAllItems();
  // Every field of the dataset, in field order (the in-memory dataset has a record-number field too).
  ASSERT_EQ(View->ItemCount(), Data->Fields()->Count());
  for (int32_t i = 0; i < View->ItemCount(); ++i) {
    TField* field = Data->Fields()->Fields(i);
    SCOPED_TRACE(field->FieldName());
    const String name = field->FieldName() == "ID" ? String("VID1") : "V" + field->FieldName();
    EXPECT_EQ(View->Columns(i)->Name(), name);
    EXPECT_EQ(View->Columns(i)->DataBinding()->FieldName(), field->FieldName());
    EXPECT_EQ(View->Columns(i)->Visible(), field->Visible()) << "visible as the field is";
  }
  EXPECT_FALSE(View->GetColumnByFieldName("hidden")->Visible());
  // Captions come from the fields' display names; values are the dataset's.
  EXPECT_EQ(View->GetColumnByFieldName("NAME")->Caption(), String("Имя"));
  EXPECT_EQ(View->GetColumnByFieldName("ID")->Caption(), String("ID"));
  EXPECT_EQ(Texts(View->GetColumnByFieldName("NAME")), (std::vector<String>{"n1", "n2", "n3", "n4", "n5"}));
  EXPECT_EQ(View->GetColumnByFieldName("ID")->DataBinding()->Field(), Data->FieldByName("ID"));
}

TEST_F(DBTableViewMem, AColumnWithoutItsFieldShowsTheNameAndTakesTheRegistrysDefaultEditor) {
  TcxGridDBColumn* column = Bind("NOPE");
  EXPECT_EQ(column->DataBinding()->Field(), nullptr);
  EXPECT_EQ(column->Caption(), String("NOPE"));
  EXPECT_EQ(column->DataBinding()->GetFilterFieldName(), String());
  EXPECT_EQ(column->DataBinding()->GetDefaultWidth(), 64);
  ASSERT_NE(EditDBRepositoryItems()->ItemForField(nullptr), nullptr);
  EXPECT_EQ(column->GetProperties(), EditDBRepositoryItems()->ItemForField(nullptr)->Properties());
}

TEST_F(DBTableViewMem, DefaultEditorsFollowTheFieldTypeAndTheValueTypeOfUnboundItems) {
  TcxGridDBColumn* id = Bind("ID");
  TcxGridDBColumn* name = Bind("NAME");
  TcxGridDBColumn* done = Bind("DONE");
  const struct {
    TcxGridDBColumn* column;
    TFieldType type;
  } cases[] = {{id, ftInteger}, {name, ftString}, {done, ftBoolean}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column->DataBinding()->FieldName());
    TcxEditRepositoryItem* expected = EditDBRepositoryItems()->ItemForFieldType(c.type);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(c.column->DataBinding()->GetDefaultRepositoryItem(), expected);
    EXPECT_EQ(c.column->GetProperties(), expected->Properties());
  }
  EXPECT_TRUE(dynamic_cast<TcxCheckBoxProperties*>(done->GetProperties())) << "a Boolean field is a check box";
  // The check box shows the value's text of the check box ("Да"/"Нет" through its display texts).
  EXPECT_EQ(Texts(done)[1], Utf16ToUtf8(dynamic_cast<TcxCheckBoxProperties*>(done->GetProperties())->GetDisplayText(true)));
  // The field's width: "0" of the content font times the display width, plus 4.
  EXPECT_GT(name->DataBinding()->GetDefaultWidth(), 20 * 4);

  // An unbound table view's items take the data registry's item of their value type.
  auto* plain = New<TcxGridTableView>(Form);
  TcxGridColumn* text = plain->CreateColumn();
  TcxGridColumn* number = plain->CreateColumn();
  number->DataBinding()->SetValueType("TcxIntegerValueType");
  EXPECT_EQ(text->DataBinding()->GetDefaultRepositoryItem(),
            EditDataRepositoryItems()->ItemForValueType(TcxStringValueType::StaticClass()));
  EXPECT_EQ(number->DataBinding()->GetDefaultRepositoryItem(),
            EditDataRepositoryItems()->ItemForValueType(TcxIntegerValueType::StaticClass()));
  EXPECT_NE(text->GetProperties(), nullptr);
}

TEST_F(DBTableViewMem, ALookupFieldTakesAPlainLookupComboBoxByDefault) {
  // Orders name a city by its number; the lookup field shows the city's name.
  auto* cities = New<TdxMemData>(Form);
  auto* id = AddFieldTo<TIntegerField>(cities, "ID");
  auto* name = AddFieldTo<TStringField>(cities, "NAME", 20);
  auto* code = AddFieldTo<TStringField>(cities, "CODE", 3);
  cities->Open();
  for (int i = 1; i <= 2; ++i) {
    cities->Append();
    id->SetAsInteger(i);
    name->SetAsString(i == 1 ? "Тверь" : "Псков");
    code->SetAsString(i == 1 ? "TVR" : "PSK");
    cities->Post();
  }
  auto* orders = New<TdxMemData>(Form);
  auto* cityId = AddFieldTo<TIntegerField>(orders, "CITY_ID");
  for (const char* result : {"NAME", "CODE"}) {
    auto* lookup = New<TStringField>(orders);
    lookup->SetFieldName(String("CITY_") + result);
    lookup->SetSize(20);
    lookup->SetFieldKind(fkLookup);
    lookup->SetKeyFields("CITY_ID");
    lookup->SetLookupDataSet(cities);
    lookup->SetLookupKeyFields("ID");
    lookup->SetLookupResultField(result);
    lookup->SetDataSet(orders);
  }
  orders->Open();
  for (int i : {2, 1}) {
    orders->Append();
    cityId->SetAsInteger(i);
    orders->Post();
  }
  orders->First();
  Source->SetDataSet(orders);

  TcxGridDBColumn* column = Bind("CITY_NAME");
  TcxEditRepositoryItem* item = column->DataBinding()->GetDefaultRepositoryItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item, EditDBRepositoryItems()->LookupRepositoryItem());
  EXPECT_EQ(item->ClassType(), TcxEditRepositoryLookupComboBoxItem::StaticClass());
  auto* properties = dynamic_cast<TcxLookupComboBoxProperties*>(column->GetProperties());
  ASSERT_NE(properties, nullptr) << "the column edits with the lookup combo box";
  EXPECT_EQ(properties, item->Properties());
  EXPECT_EQ(properties->ListOptions()->GridLines(), glNone);
  EXPECT_FALSE(properties->ListOptions()->ShowHeader());
  EXPECT_EQ(properties->DropDownListStyle(), lsEditFixedList);
  // The key column next to it keeps the mask item of its type.
  EXPECT_EQ(Bind("CITY_ID")->GetProperties(), EditDBRepositoryItems()->ItemForFieldType(ftInteger)->Properties());
  EXPECT_EQ(Texts(column), (std::vector<String>{"Псков", "Тверь"}));
  // Two lookup columns share the one item.
  TcxGridDBColumn* codes = Bind("CITY_CODE");
  EXPECT_EQ(codes->GetProperties(), properties);
  EXPECT_EQ(Texts(codes), (std::vector<String>{"PSK", "TVR"}));
  EXPECT_FALSE(properties->Grid()->HandleAllocated()) << "the shared list was never dropped down";
  // An editor's own properties given a column's defaults take their list from that column's lookup field.
  for (TcxGridDBColumn* c : {column, codes}) {
    SCOPED_TRACE(c->DataBinding()->FieldName());
    auto* own = New<TcxLookupComboBoxProperties>(nullptr);
    own->Assign(properties);
    own->SetDefaultValuesProvider(c->DataBinding()->DefaultValuesProvider());
    own->Changed();
    EXPECT_TRUE(own->IsDefinedByField());
    EXPECT_EQ(own->KeyFieldNames(), "ID");
    EXPECT_EQ(own->GetKeyDisplayText(Variant(2)), c == column ? String("Псков") : String("PSK"));
    own->SetDefaultValuesProvider(nullptr);
    own->Free();
  }
  // The cell's in-place editor is that lookup combo box, twice over (its state is kept by the column).
  auto* controller = static_cast<TcxCustomGridTableController*>(View->Controller());
  View->Site()->SetFocus();
  controller->SetFocusedRecordIndex(0);
  for (TcxGridDBColumn* c : {column, codes, column}) {
    SCOPED_TRACE(c->DataBinding()->FieldName());
    c->SetEditing(true);
    auto* edit = dynamic_cast<TcxLookupComboBox*>(controller->EditingController()->Edit());
    ASSERT_NE(edit, nullptr) << "a lookup combo box edits the cell";
    EXPECT_TRUE(edit->ActiveProperties()->IsDefinedByField());
    EXPECT_EQ(edit->ActiveProperties()->ListOptions()->GridLines(), glNone);
    EXPECT_EQ(edit->ActiveProperties()->GetKeyDisplayText(Variant(2)), c == column ? String("Псков") : String("PSK"));
    controller->EditingController()->HideEdit(false);
  }
}

TEST_F(DBTableViewMem, SettingTheSameFieldNameKeepsTheRememberedFilterValues) {
  TcxGridDBColumn* name = Bind("NAME");
  name->DataBinding()->FilterMRUValueItems()->Add(String("n1"), "n1");
  name->DataBinding()->SetFieldName("NAME");
  EXPECT_EQ(name->DataBinding()->FilterMRUValueItems()->Count(), 1);
  name->DataBinding()->SetFieldName("ID");
  EXPECT_EQ(name->DataBinding()->FilterMRUValueItems()->Count(), 0);
  EXPECT_EQ(Texts(name)[0], String("1"));
}

TEST_F(DBTableViewMem, AssigningABindingCopiesTheFieldName) {
  TcxGridDBColumn* a = Bind("NAME");
  TcxGridDBColumn* b = Bind("ID");
  b->SetDataBinding(a->DataBinding());
  EXPECT_EQ(b->DataBinding()->FieldName(), String("NAME"));
  EXPECT_TRUE(b->DataBinding()->IsValueTypeStored() == false);
}

// A grid of the kind the program's windows hold: a check column that posts at once and a sorted file name.
constexpr const char* kFileGridForm = R"(object Form: TForm
  Left = 0
  Top = 0
  Width = 300
  Height = 200
  object gFiles: TcxGrid
    Left = 0
    Top = 0
    Width = 300
    Height = 200
    Align = alClient
    object gFilesT: TcxGridDBTableView
      DataController.Options = [dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding, dcoImmediatePost]
      OptionsData.Deleting = False
      OptionsView.ColumnAutoWidth = True
      OptionsView.GroupByBox = False
      object gFilesTcheck: TcxGridDBColumn
        Caption = ''
        DataBinding.FieldName = 'DONE'
        PropertiesClassName = 'TcxCheckBoxProperties'
        Properties.ImmediatePost = True
        Options.Filtering = False
        Width = 24
      end
      object gFilesTname: TcxGridDBColumn
        Caption = 'Файл базы данных'
        DataBinding.FieldName = 'NAME'
        Options.Editing = False
        SortIndex = 0
        SortOrder = soDescending
      end
    end
    object gFilesL: TcxGridLevel
      GridView = gFilesT
    end
  end
end
)";

TEST_F(DBTableViewMem, AFormTextMakesTheGridItsViewAndBoundColumns) {
  auto* form = New<TForm>(Form, 0);
  TStringStream stream(ObjectTextToBinary(String(kFileGridForm)));
  ReadComponentFromStream(&stream, form);
  auto* view = dynamic_cast<TcxGridDBTableView*>(form->FindComponent("gFilesT"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->ItemCount(), 2);
  EXPECT_TRUE(view->DataController()->Options().Contains(dcoImmediatePost));
  TcxGridDBColumn* check = view->Columns(0);
  EXPECT_EQ(check->DataBinding()->FieldName(), String("DONE"));
  auto* props = dynamic_cast<TcxCheckBoxProperties*>(check->Properties());
  ASSERT_NE(props, nullptr);
  EXPECT_TRUE(props->ImmediatePost());
  EXPECT_EQ(view->Columns(1)->Caption(), String("Файл базы данных"));
  EXPECT_EQ(view->Columns(1)->SortIndex(), 0);
  view->DataController()->SetDataSource(Source);
  Idle();
  EXPECT_EQ(Texts(view->Columns(1)), (std::vector<String>{"n5", "n4", "n3", "n2", "n1"})) << "sorted by the column";
}

TEST_F(DBTableViewMem, AColumnThatFailsToReadLeavesNoPendingSortBehind) {
  // The sorted column reads its sort index, then fails on an unknown property: the reader frees it while
  // the view is still loading.
  String text = kFileGridForm;
  const String sorted = "        SortOrder = soDescending\n";
  text.insert(text.find(sorted) + sorted.size(), "        NoSuchProperty = 1\n");
  auto* form = New<TForm>(Form, 0);
  TStringStream stream(ObjectTextToBinary(text));
  // The view ends its loading (applying the sort indexes it collected) after the column is gone.
  EXPECT_THROW(ReadComponentFromStream(&stream, form), EReadError);
  EXPECT_EQ(form->FindComponent("gFilesT"), nullptr) << "what was read is freed";
}

// ---- grid mode: a window of the rows that fit, moved at its edges -----------------------------------------------

class DBTableViewMemGridMode : public DBTableViewMem {
protected:
  void SetUp() override {
    DBTableViewMem::SetUp();
    for (int i = 6; i <= 100; ++i) {
      Data->Append();
      Data->FieldByName("ID")->SetAsInteger(i);
      Data->Post();
    }
    Data->First();
    View->DataController()->SetDataSource(nullptr);
    Id = Bind("ID");
    View->DataController()->DataModeController()->SetGridMode(true);
    View->DataController()->SetDataSource(Source);
    Idle();
    Advance(20);
  }
  TcxCustomGridTableController* Controller() { return static_cast<TcxCustomGridTableController*>(View->Controller()); }
  int32_t Window() { return View->DataController()->GetRecordCount(); }
  int32_t CurrentId() { return Data->FieldByName("ID")->AsInteger(); }
  // The ID shown in the window's row.
  int32_t RowId(int32_t ARow) { return View->DataController()->GetValue(ARow, Id->Index()).AsInteger(); }

  TcxGridDBColumn* Id = nullptr;
};

TEST_F(DBTableViewMemGridMode, FocusMovesPastTheWindowsEdgesMoveTheWindowByOneRecord) {
  const int32_t window = Window();
  ASSERT_GT(window, 3);
  ASSERT_LT(window, 30) << "only the rows that fit are loaded";
  Controller()->FocusFirstRecord();
  EXPECT_EQ(CurrentId(), 1);
  for (int32_t i = 1; i < window; ++i) Controller()->GoToNext(false, false);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), window - 1);
  EXPECT_EQ(RowId(0), 1);
  EXPECT_FALSE(Controller()->IsFinish()) << "the dataset goes on past the window";
  EXPECT_EQ(RowId(0), 1) << "asking does not move the window";
  Controller()->GoToNext(false, false);
  EXPECT_EQ(Window(), window);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), window - 1);
  EXPECT_EQ(CurrentId(), window + 1);
  EXPECT_EQ(RowId(0), 2) << "the window moved by one record";
  // Back up to the window's first row, then one more: the window moves back.
  for (int32_t i = 1; i < window; ++i) Controller()->GoToPrev(false, false);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_FALSE(Controller()->IsStart());
  Controller()->GoToPrev(false, false);
  EXPECT_EQ(Controller()->FocusedRecordIndex(), 0);
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(RowId(0), 1);
  // The dataset learns that it is at its beginning only from a step that finds nothing before it.
  Controller()->GoToPrev(false, false);
  EXPECT_EQ(CurrentId(), 1) << "the dataset's first record stays focused";
  EXPECT_EQ(RowId(0), 1);
  EXPECT_TRUE(Controller()->IsStart());
}

TEST_F(DBTableViewMemGridMode, FirstAndLastGoToTheDataSetsEndsNotTheWindows) {
  Controller()->FocusLastRecord();
  EXPECT_EQ(CurrentId(), 100);
  EXPECT_TRUE(Controller()->IsFinish());
  EXPECT_EQ(RowId(Window() - 1), 100);
  Controller()->GoToNext(false, false);
  EXPECT_EQ(CurrentId(), 100);
  Controller()->FocusFirstRecord();
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(RowId(0), 1);
}

TEST_F(DBTableViewMemGridMode, ATopRecordOutsideTheWindowMovesTheDataSet) {
  // The cases run one after another over the same window: (top asked, first ID shown after it).
  struct Case {
    int32_t Top;
    int32_t FirstId;
  };
  const int32_t window = Window();
  const Case cases[] = {{5, 6}, {3, 9}, {-2, 7}, {-100, 1}, {1000, 100 - window + 1}};
  for (const Case& c : cases) {
    Controller()->SetTopRecordIndex(c.Top);
    Idle();
    EXPECT_EQ(Controller()->TopRecordIndex(), 0) << c.Top;
    EXPECT_EQ(RowId(0), c.FirstId) << c.Top;
    EXPECT_EQ(Window(), window) << c.Top;
  }
}

TEST_F(DBTableViewMemGridMode, ATallerViewWidensTheWindowOnceTheLayoutHasSettled) {
  const int32_t window = Window();
  Grid->SetBounds(Grid->Left(), Grid->Top(), 400, 400);
  Idle();
  EXPECT_EQ(Window(), window) << "the window follows only once the layout has settled";
  // The site's resize deferral and then the window's check run on timers (the system's shortest: 10 ms).
  Advance(30);
  EXPECT_FALSE(Controller()->IsGridModeBufferCountUpdatePending()) << "the timer lives only until it fires";
  EXPECT_GT(Window(), window);
  // Without a change of size nothing is scheduled.
  View->Changed(vcLayout);
  Idle();
  EXPECT_FALSE(Controller()->IsGridModeBufferCountUpdatePending());
}

// A dataset that cannot tell the number of the record it stands on (as a server's windowed cursor): the
// grid-mode scroll bar then says only whether records lie before and after the window.
class TUnnumberedMemData : public TdxMemData {
  RTL_CLASS(TUnnumberedMemData, TdxMemData)
public:
  using TdxMemData::TdxMemData;
  bool IsSequenced() override { return false; }
};
RTL_DEFINE_CLASS(TUnnumberedMemData)

TEST_F(DBTableViewMem, InGridModeEveryFocusMoveUpdatesTheScrollBarOfADataSetWithoutRecordNumbers) {
  View->DataController()->SetDataSource(nullptr);
  auto* data = New<TUnnumberedMemData>(Form);
  AddFieldTo<TIntegerField>(data, "ID");
  data->Open();
  for (int i = 1; i <= 100; ++i) {
    data->Append();
    data->FieldByName("ID")->SetAsInteger(i);
    data->Post();
  }
  data->First();
  Source->SetDataSet(data);
  Bind("ID");
  View->DataController()->DataModeController()->SetGridMode(true);
  View->DataController()->SetDataSource(Source);
  Idle();
  Advance(20);
  auto* controller = static_cast<TcxCustomGridTableController*>(View->Controller());
  TcxScrollBar* bar = View->Site()->VScrollBar();
  const int32_t window = View->DataController()->GetRecordCount();
  ASSERT_GT(window, 3);
  controller->FocusFirstRecord();
  Idle();
  ASSERT_TRUE(View->DataController()->IsBOF());
  EXPECT_EQ(bar->Position(), 0);
  const int32_t max = bar->Max();
  // One record on inside the window: the dataset left its first record, so there is a step before the
  // window now, and the bar shows it without any new layout.
  controller->GoToNext(false, false);
  Idle();
  ASSERT_EQ(controller->FocusedRecordIndex(), 1);
  ASSERT_FALSE(View->DataController()->IsBOF());
  EXPECT_EQ(bar->Position(), 1);
  EXPECT_EQ(bar->Max(), max + 1);
  // To the dataset's last record: no step after the window is left.
  controller->FocusLastRecord();
  Idle();
  ASSERT_TRUE(View->DataController()->IsEOF());
  EXPECT_EQ(bar->Max(), controller->GetScrollBarRange() - 1);
  EXPECT_EQ(bar->Position(), controller->GetScrollBarPos());
}

// ---- over an SQL dataset on the embedded engine -------------------------------------------------------------------

class DBTableViewFirebird : public GridTest {
protected:
  static inline GridSuiteDatabase Database;
  static inline TFIBDatabase* DB = nullptr;
  static inline TFIBTransaction* TR = nullptr;

  static void SetUpTestSuite() {
    // Row 2 may never be checked: the server refuses that post.
    Database.Open("vorn-ui-grid-db", "files.fdb",
                  {"CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, FILENAME VARCHAR(100), "
                   "CHECKED VARCHAR(1) DEFAULT 'F' CHECK (NOT (ID = 2 AND CHECKED = 'T')))"});
    DB = Database.DB;
    TR = Database.TR;
  }
  static void TearDownTestSuite() { Database.Close(); }

  void SetUp() override {
    GridTest::SetUp();
    TR->StartTransaction();
    scratch::Exec(DB, TR, "DELETE FROM F");
    scratch::Exec(DB, TR,
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(RowCount()) +
                      ") DO BEGIN INSERT INTO F VALUES (:I, 'db' || :I || '.gdb', 'F'); I = I + 1; END END");
    DataSet = New<TpZAZDataSet>(nullptr);
    DataSet->SetDatabase(DB);
    DataSet->SetTransaction(TR);
    // The server counts the rows, so that the scroll bar's range needs no fetch of every row.
    TpPrepareOptions options = DataSet->PrepareOptions();
    options.Include(psAskRecordCount);
    DataSet->SetPrepareOptions(options);
    DataSet->SelectSQL()->SetText("SELECT ID, FILENAME, CHECKED FROM F ORDER BY ID");
    DataSet->UpdateSQL()->SetText("UPDATE F SET FILENAME = ?FILENAME, CHECKED = ?CHECKED WHERE ID = ?OLD_ID");
    DataSet->RefreshSQL()->SetText("SELECT ID, FILENAME, CHECKED FROM F WHERE ID = ?OLD_ID");
    Source = New<TDataSource>(Form);
    Source->SetDataSet(DataSet);
    DataSet->Open();
    Grid = MakeGrid(400, 200);
    View = New<TcxGridDBTableView>(Form);
    View->SetParentComponent(Grid);
    Check = View->CreateColumn();
    Check->DataBinding()->SetFieldName("CHECKED");
    Check->SetPropertiesClass(TcxCheckBoxProperties::StaticClass());
    auto* props = static_cast<TcxCheckBoxProperties*>(Check->Properties());
    props->SetValueChecked(String("T"));
    props->SetValueUnchecked(String("F"));
    props->SetImmediatePost(true);
    Name = View->CreateColumn();
    Name->DataBinding()->SetFieldName("FILENAME");
    Name->SetWidth(150);
    AddLevel(Grid, View);
    // The program's file grids post each change of a row at once, as the check box posts each toggle.
    TcxDataControllerOptions dcOptions = View->DataController()->Options();
    dcOptions.Include(dcoImmediatePost);
    View->DataController()->SetOptions(dcOptions);
    SavedOnException = Application->OnException;
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Errors.push_back(E->Message()); });
  }
  void TearDown() override {
    Application->OnException = SavedOnException;
    GridTest::TearDown();
    DataSet->Free();
    if (TR->InTransaction()) TR->Rollback();
  }
  virtual int RowCount() const { return 5; }

  Variant Scalar(const String& sql) {
    TFIBQuery* q = New<TFIBQuery>(nullptr);
    q->SetDatabase(DB);
    q->SetTransaction(TR);
    q->SQL()->SetText(sql);
    q->ExecQuery();
    Variant v = q->Eof() ? Variant::Null() : q->Fields(0)->GetAsVariant();
    q->Free();
    return v;
  }
  TcxCustomGridTableController* Controller() { return static_cast<TcxCustomGridTableController*>(View->Controller()); }
  // Focuses the row and the check column, opens the pooled check box there and clicks it.
  void ClickCheck(int32_t ARow) {
    // A click on the cell gives the grid the keyboard first: editors open only there.
    View->Site()->SetFocus();
    Controller()->SetFocusedRecordIndex(ARow);
    Check->SetFocused(true);
    Controller()->EditingController()->ShowEdit(Check);
    TcxCustomEdit* edit = Controller()->EditingController()->Edit();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(dynamic_cast<TcxCheckBox*>(edit)) << edit->ClassName();
    edit->SetBounds(0, 0, 20, 18);
    Idle();
    headless::ClickAt(edit->Handle(), 9, 9);
    Idle();
  }

  TpZAZDataSet* DataSet = nullptr;
  TDataSource* Source = nullptr;
  TcxGrid* Grid = nullptr;
  TcxGridDBTableView* View = nullptr;
  TcxGridDBColumn* Check = nullptr;
  TcxGridDBColumn* Name = nullptr;
  TExceptionEvent SavedOnException;
  std::vector<String> Errors;
};

TEST_F(DBTableViewFirebird, TheRowsOfTheDataSetAreShownAndPainted) {
  View->DataController()->SetDataSource(Source);
  Idle();
  ASSERT_EQ(View->DataController()->GetRecordCount(), 5);
  EXPECT_EQ(View->DataController()->GetDisplayText(2, Name->Index()), String("db3.gdb"));
  EXPECT_EQ(Name->Caption(), String("FILENAME"));
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  ASSERT_EQ(info->RecordsViewInfo()->Count(), 5);
  EXPECT_EQ(info->RowsViewInfo()->DataRows(4)->Cells(1)->Text(), String("db5.gdb"));
  HWND site = View->Site()->Handle();
  UpdateWindow(site);
  Idle();
  EXPECT_TRUE(headless::SavePng(site, ArtifactPath("db-table-view.png").c_str()));
}

TEST_F(DBTableViewFirebird, AClickOnTheCheckBoxPostsAtOnceAndReopeningShowsIt) {
  View->DataController()->SetDataSource(Source);
  Idle();
  ClickCheck(0);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? String() : Errors[0]);
  EXPECT_EQ(DataSet->State(), dsBrowse) << "posted at once";
  EXPECT_EQ(VarToStr(Scalar("SELECT CHECKED FROM F WHERE ID = 1")), String("T"));
  DataSet->Close();
  DataSet->Open();
  Idle();
  EXPECT_EQ(VarToStr(View->DataController()->GetValue(0, Check->Index())), String("T"));
}

TEST_F(DBTableViewFirebird, AFailedPostKeepsTheEditAndReportsTheError) {
  View->DataController()->SetDataSource(Source);
  Idle();
  ClickCheck(1);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("CHECK"), String::npos) << Errors[0];
  EXPECT_EQ(DataSet->State(), dsEdit) << "the row keeps its change";
  EXPECT_EQ(DataSet->FieldByName("CHECKED")->AsString(), String("T"));
  EXPECT_EQ(VarToStr(Scalar("SELECT CHECKED FROM F WHERE ID = 2")), String("F"));
}

class DBTableViewGridMode : public DBTableViewFirebird {
protected:
  int RowCount() const override { return 300; }
};

TEST_F(DBTableViewGridMode, TheWindowHoldsTheRowsThatFitAndTheScrollBarStandsForRecordNumbers) {
  View->DataController()->DataModeController()->SetGridMode(true);
  View->DataController()->SetDataSource(Source);
  Idle();
  Advance(20);
  TcxGridDBDataController* dc = View->DataController();
  auto* info = static_cast<TcxGridTableViewInfo*>(View->ViewInfo());
  const int32_t rowHeight = info->RowsViewInfo()->DataRowHeight();
  const RECT rows = info->RecordsViewInfo()->Bounds();
  const int32_t fit = (rows.bottom - rows.top + rowHeight - 1) / rowHeight;
  ASSERT_GT(fit, 3);
  EXPECT_EQ(dc->GetRecordCount(), fit) << "the window is what the view shows, not every row";
  EXPECT_TRUE(dc->UsesRecNoScrolling());
  EXPECT_EQ(dc->GetScrollBarPos(), 0);
  EXPECT_EQ(dc->GetScrollBarRecordCount(), 300 + fit - 1);
  // A page down moves the dataset by a page.
  EXPECT_TRUE(dc->DoScrollPage(true));
  Idle();
  EXPECT_GT(dc->GetRecNo(), 1);
  EXPECT_EQ(dc->GetScrollBarPos(), dc->GetRecNo() - 1);
  // Dragging the thumb to 150 and then to 0 moves to record numbers 151 and 1.
  EXPECT_TRUE(dc->SetScrollBarPos(150));
  Idle();
  EXPECT_EQ(DataSet->FieldByName("ID")->AsInteger(), 151);
  EXPECT_TRUE(dc->SetScrollBarPos(0));
  Idle();
  EXPECT_EQ(dc->GetRecNo(), 1);
  EXPECT_EQ(DataSet->FieldByName("ID")->AsInteger(), 1);
  // A taller grid widens the window.
  Grid->SetBounds(10, 10, 400, 380);
  Idle();
  Advance(20);
  EXPECT_GT(dc->GetRecordCount(), fit);
}

TEST_F(DBTableViewGridMode, KeysPastTheWindowsEdgesFetchTheNextRowsOfTheServersDataSet) {
  View->DataController()->DataModeController()->SetGridMode(true);
  View->DataController()->SetDataSource(Source);
  Idle();
  Advance(20);
  auto* controller = static_cast<TcxCustomGridTableController*>(View->Controller());
  TcxGridDBDataController* dc = View->DataController();
  const int32_t window = dc->GetRecordCount();
  ASSERT_LT(window, 300);
  controller->FocusFirstRecord();
  for (int32_t i = 0; i < window + 5; ++i) controller->GoToNext(false, false);
  EXPECT_EQ(DataSet->FieldByName("ID")->AsInteger(), window + 6);
  EXPECT_EQ(dc->GetRecordCount(), window) << "the window keeps its size while it moves";
  EXPECT_EQ(controller->FocusedRecordIndex(), window - 1);
  controller->FocusLastRecord();
  EXPECT_EQ(DataSet->FieldByName("ID")->AsInteger(), 300);
  // A top record past the window's end moves the dataset, not the view's rows.
  controller->FocusFirstRecord();
  controller->SetTopRecordIndex(40);
  Idle();
  EXPECT_EQ(controller->TopRecordIndex(), 0);
  EXPECT_EQ(VarToStr(dc->GetValue(0, Name->Index())), String("db41.gdb"));
}

}  // namespace
}  // namespace grid_test
