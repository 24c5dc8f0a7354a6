// The dataset-bound lookup core over in-memory datasets: key <-> text through the key fields, keys of two
// fields, the grid-mode key -> text cache (a key asked twice locates the list once), a text key, binding
// to a lookup field with its refusals, and the circular-link refusal.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorScreen.h"
#include "LookupTestData.h"
#include "db/DB.h"
#include "memdata/dxmdaset.h"
#include "rtl/Variants.h"
#include "ui/data/cxDBData.h"
#include "ui/data/cxDataStorage.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxDBLookupEdit.h"

namespace {

// An in-memory dataset that counts its Locate calls and may name a master source.
class TCountingMemData : public TdxMemData {
  RTL_CLASS(TCountingMemData, TdxMemData)
public:
  using TdxMemData::TdxMemData;
  // The counter goes up before the search runs, so a Locate that finds nothing counts too. The
  // grid-mode test relies on this when it asks for key 99.
  bool Locate(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) override {
    ++Locates;
    return TdxMemData::Locate(AKeyFields, AKeyValues, AOptions);
  }
  // Master is the dataset's link upward. The circular-link test builds a chain from these answers,
  // and null means the dataset has no master.
  TDataSource* GetDataSource() const override { return Master; }
  int Locates = 0;
  TDataSource* Master = nullptr;
};
RTL_DEFINE_CLASS(TCountingMemData)

// DB lookup properties whose list columns are the items of their own dataset-bound controller.
class TTestDBLookupProperties : public TcxCustomDBLookupEditProperties {
  RTL_CLASS(TTestDBLookupProperties, TcxCustomDBLookupEditProperties)
public:
  // The controller has to exist before LinkListDataController runs, because GetListDataController
  // hands out DC, which is uninitialised until this assignment.
  explicit TTestDBLookupProperties(TPersistent* AOwner) : TcxCustomDBLookupEditProperties(AOwner) {
    DC = New<TcxDBDataController>(nullptr);
    LinkListDataController();
  }
  // DC was created without an owner, so it is freed here by hand, after the unlink and not before,
  // while the link still refers to a live object. Items goes later still, when the members are
  // destroyed.
  ~TTestDBLookupProperties() override {
    UnlinkListDataController();
    DC->Free();
  }
  int32_t GetListColumnCount() override { return static_cast<int32_t>(Items.size()); }
  TcxCustomDataController* GetListDataController() override { return DC; }
  TcxDBDataController* GetListDBDataController() override { return DC; }
  // The TObject is a bare identity that stands for the column in the controller. The name is set
  // by index, and the new item is the last one: adding a third column makes the size 3 and names
  // index 2.
  void AddListFieldColumn(const String& AName) override {
    Items.push_back(std::make_unique<TObject>());
    DC->AddItem(Items.back().get());
    DC->ChangeFieldName(static_cast<int32_t>(Items.size()) - 1, AName);
  }
  // Replaces all columns. Removal runs from the last item back, and each item leaves the
  // controller before pop_back destroys it, so DC is not left holding a deleted object. An empty
  // string ends with no columns.
  void SetListColumnFieldNames(const String& ANames) override {
    while (!Items.empty()) {
      DC->RemoveItem(Items.back().get());
      Items.pop_back();
    }
    String rest = ANames;
    // Takes one name per pass. For "CODE;NAME" the first pass finds the semicolon at 4, adds CODE
    // and keeps "NAME"; the second finds none, adds the whole rest and ends the loop. A trailing
    // semicolon adds no column, but two in a row would add one with an empty name.
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      AddListFieldColumn(rest.substr(0, semi));
      rest = semi == String::npos ? String() : rest.substr(semi + 1);
    }
  }
  TField* GetListColumnField(int32_t AIndex) override { return DC->GetItemField(AIndex); }
  String GetListColumnFieldName(int32_t AIndex) override { return DC->GetItemFieldName(AIndex); }
  // The comparison ignores case and the first match wins; -1 means that no column has the name.
  int32_t FindListColumnByFieldName(const String& AName) override {
    for (int32_t i = 0; i < GetListColumnCount(); ++i)
      if (SameText(GetListColumnFieldName(i), AName)) return i;
    return -1;
  }

  TcxDBDataController* DC;
  std::vector<std::unique_ptr<TObject>> Items;
};
RTL_DEFINE_CLASS(TTestDBLookupProperties)

class TTestDBLookupEdit : public TcxCustomDBLookupEdit {
  RTL_CLASS(TTestDBLookupEdit, TcxCustomDBLookupEdit)
public:
  using TcxCustomDBLookupEdit::TcxCustomDBLookupEdit;
  // Names the properties class of this editor, which is what the unchecked cast in Props relies
  // on.
  TClass GetPropertiesClass() const override { return TTestDBLookupProperties::StaticClass(); }
  TTestDBLookupProperties* Props() const { return static_cast<TTestDBLookupProperties*>(Properties()); }
};
RTL_DEFINE_CLASS(TTestDBLookupEdit)

class DBLookupEditTest : public EditorScreenTest {
protected:
  void SetUp() override {
    EditorScreenTest::SetUp();
    // The tests address the rows by ID, counted from 1 in the order given here: 1 is Москва, 2
    // Санкт-Петербург, 3 Казань, 4 Сочи.
    Cities = New<TCountingMemData>(Form);
    FillCityTable(Cities, {{"MSK", "Москва"}, {"SPB", "Санкт-Петербург"}, {"KZN", "Казань"}, {"SPB2", "Сочи"}});
    CitySource = New<TDataSource>(Form);
    CitySource->SetDataSet(Cities);

    Edit = New<TTestDBLookupEdit>(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 160, 21);
    // The list side is bound first, then the shown field and the key. Tests that need another
    // layout call the same setters again on this editor.
    P()->DC->SetDataSource(CitySource);
    P()->SetListFieldNames("NAME");
    P()->SetKeyFieldNames("ID");
    Idle();
  }
  TTestDBLookupProperties* P() const { return Edit->Props(); }
  // The cast gives null when the editor holds lookup data of another class, so the first test
  // asserts the result before the others depend on it.
  TcxCustomDBLookupEditLookupData* Data() const {
    return dynamic_cast<TcxCustomDBLookupEditLookupData*>(Edit->LookupData());
  }

  TCountingMemData* Cities = nullptr;
  TDataSource* CitySource = nullptr;
  TTestDBLookupEdit* Edit = nullptr;
};

TEST_F(DBLookupEditTest, KeyFieldValueIsTheValueAndListFieldTheText) {
  ASSERT_NE(Data(), nullptr);
  Edit->SetEditValue(Variant(3));
  EXPECT_EQ(Edit->Text(), "Казань");
  Variant value;
  // The typed text is in lower case while the row has capitals, so the search from text to key
  // must ignore case. A text without a row gives Null and does not leave the earlier 2 in the
  // variable.
  Edit->DisplayToEditValue(Variant(String("санкт-петербург")), value);
  EXPECT_EQ(value.AsInteger(), 2);
  Edit->DisplayToEditValue(Variant(String("Тверь")), value);
  EXPECT_TRUE(VarIsNull(value));
  // The list column decides the text; the key stays the ID.
  P()->SetListFieldNames("CODE;NAME");
  EXPECT_EQ(P()->ListFieldNames(), "CODE;NAME");
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(4)), "SPB2");
  // Index 1 picks NAME from "CODE;NAME", so key 4 now reads Сочи where index 0 gave SPB2.
  P()->SetListFieldIndex(1);
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(4)), "Сочи");
  // Fewer columns move the stored index to the last one.
  P()->SetListFieldNames("CODE");
  EXPECT_EQ(P()->ListFieldIndex(), 0);
}

TEST_F(DBLookupEditTest, TwoFieldKeys) {
  P()->SetKeyFieldNames("ID;CODE");
  // The empty key of a two-field key is an array with bounds 0 to 1 and a Null in each place, not
  // a plain Null. Code that tests for an empty key has to handle both forms.
  const Variant null = P()->GetNullKey();
  ASSERT_TRUE(VarIsArray(null));
  EXPECT_EQ(VarArrayHighBound(null, 1), 1);
  EXPECT_TRUE(VarIsNull(VarArrayGet(null, {0})));
  EXPECT_TRUE(VarIsNull(VarArrayGet(null, {1})));

  // Record numbers count from 0, so record 1 is the row with ID 2 and code SPB. The key parts come
  // in the order of "ID;CODE".
  Data()->SetCurrentKeyFromRecord(1);
  const Variant key = Data()->GetCurrentKey();
  ASSERT_TRUE(VarIsArray(key));
  EXPECT_EQ(VarArrayGet(key, {0}).AsInteger(), 2);
  EXPECT_EQ(VarToStr(VarArrayGet(key, {1})), "SPB");
  EXPECT_EQ(P()->GetKeyDisplayText(key), "Санкт-Петербург");
  Edit->SetEditValue(key);
  EXPECT_EQ(Edit->Text(), "Санкт-Петербург");
  // Both parts exist in the table but in different rows: 2 belongs to SPB and MSK to ID 1. The key
  // must match as a whole, so the text is empty.
  EXPECT_EQ(P()->GetKeyDisplayText(VarArrayOf({Variant(2), Variant(String("MSK"))})), "");
}

TEST_F(DBLookupEditTest, GridModeCachesKeyTexts) {
  P()->SetGridMode(true);
  ASSERT_TRUE(P()->GridMode());
  EXPECT_FALSE(P()->GetIncrementalFiltering());
  // The editor itself asks for the text of its (empty) value too; count from here.
  const int locates = Cities->Locates;
  // The cache may already hold entries at this point, so later checks compare with this count and
  // not with zero.
  const int32_t cached = P()->LookupList()->Count();
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(3)), "Казань");
  EXPECT_EQ(Cities->Locates, locates + 1);
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(3)), "Казань");
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(3)), "Казань");
  EXPECT_EQ(Cities->Locates, locates + 1);
  // An unknown key is answered (empty) and cached too.
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(99)), "");
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(99)), "");
  EXPECT_EQ(Cities->Locates, locates + 2);
  // Two new entries, for 3 and 99: a failed search takes an entry as a found one does.
  EXPECT_EQ(P()->LookupList()->Count(), cached + 2);
  // Any change empties the cache: the same key locates again.
  P()->Changed();
  // Read after Changed, so that searches made by the change itself are not charged to the next
  // question.
  const int afterChange = Cities->Locates;
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(3)), "Казань");
  EXPECT_EQ(Cities->Locates, afterChange + 1);
  // A key that names no record is answered without moving the list (in grid mode that would fetch it all).
  const int beforeNull = Cities->Locates;
  EXPECT_EQ(P()->GetKeyDisplayText(Null()), "");
  P()->SetKeyFieldNames("ID;CODE");
  // Taken after the key fields were switched, which may search on its own. From here the array of
  // Nulls must cost no Locate.
  const int beforeArray = Cities->Locates;
  EXPECT_EQ(P()->GetKeyDisplayText(P()->GetNullKey()), "");
  EXPECT_EQ(Cities->Locates, beforeArray);
  EXPECT_GE(beforeArray, beforeNull);
  P()->SetGridMode(false);
  // The cache list exists in grid mode and is gone once the mode is off, so LookupList may be null
  // for callers.
  EXPECT_EQ(P()->LookupList(), nullptr);
}

TEST_F(DBLookupEditTest, GridModeTextSearchLocatesTheDataset) {
  P()->SetGridMode(true);
  // A hit also moves the dataset's current record, which is how the ID can be read next. The last
  // argument allows a partial match: "Санкт" finds ID 2 with true and gives -1 with false, where
  // the whole text must agree.
  EXPECT_GE(P()->FindRecordByText(0, "казань", false), 0);
  EXPECT_EQ(Cities->FieldByName("ID")->AsInteger(), 3);
  EXPECT_GE(P()->FindRecordByText(0, "Санкт", true), 0);
  EXPECT_EQ(Cities->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(P()->FindRecordByText(0, "Санкт", false), -1);
  // There is one list column, so column index 5 is out of range and answers -1 instead of failing.
  EXPECT_EQ(P()->FindRecordByText(5, "Казань", false), -1);
  // The searches above, failed ones included, must release each lock they take.
  EXPECT_EQ(P()->LockCount(), 0);
}

TEST_F(DBLookupEditTest, TextKeyMakesTheTextTheValue) {
  EXPECT_FALSE(P()->IsTextKey());
  // Key and list field are now the same column, so the conversion from text returns the text
  // itself and not an ID.
  P()->SetKeyFieldNames("NAME");
  EXPECT_TRUE(P()->IsTextKey());
  EXPECT_EQ(P()->GetEditValueSource(false), 1);
  Variant value;
  Edit->DisplayToEditValue(Variant(String("Казань")), value);
  EXPECT_EQ(VarToStr(value), "Казань");
}

class DBLookupFieldTest : public DBLookupEditTest {
protected:
  void SetUp() override {
    DBLookupEditTest::SetUp();
    Orders = New<TCountingMemData>(Form);
    AddDataSetField<TIntegerField>(Orders, "CITY_ID");
    LookupName = AddLookup(Orders, Cities);
    // The provider has no owner, so TearDown must free it.
    Provider = New<TcxCustomDBEditDefaultValuesProvider>(nullptr);
  }
  // The properties let go of the provider before it is freed, and both happen before the base
  // class takes the form down.
  void TearDown() override {
    P()->SetDefaultValuesProvider(nullptr);
    Provider->Free();
    DBLookupEditTest::TearDown();
  }
  // Builds a calculated name: a CITY_ID of 3 in AData is looked up as ID 3 in AList and yields its
  // NAME, Казань. AData needs its CITY_ID field first.
  TField* AddLookup(TDataSet* AData, TDataSet* AList) {
    auto* field = AddDataSetField<TStringField>(AData, "CITY_NAME", 40);
    field->SetFieldKind(fkLookup);
    field->SetKeyFields("CITY_ID");
    field->SetLookupDataSet(AList);
    field->SetLookupKeyFields("ID");
    field->SetLookupResultField("NAME");
    return field;
  }
  // The field goes into the provider before the properties see it, and Changed then makes them
  // take up the binding. A refusal leaves this method as an exception. Unbinding likewise needs a
  // Changed after the field is cleared.
  void Bind(TField* AField) {
    Provider->SetField(AField);
    P()->SetDefaultValuesProvider(Provider);
    P()->Changed();
  }
  TCountingMemData* Orders = nullptr;
  TField* LookupName = nullptr;
  TcxCustomDBEditDefaultValuesProvider* Provider = nullptr;
};

TEST_F(DBLookupFieldTest, LookupFieldDefinesListAndRefusesSettingsByHand) {
  // Starts from CODE for both settings, so that ID and NAME below can only have come from the
  // lookup field.
  P()->SetListFieldNames("CODE");
  P()->SetKeyFieldNames("CODE");
  Bind(LookupName);
  EXPECT_TRUE(P()->IsDefinedByField());
  EXPECT_EQ(P()->KeyFieldNames(), "ID");
  // Checks the name behind the index and not the index itself, since the position of the NAME
  // column is not fixed.
  EXPECT_EQ(P()->GetListColumnFieldName(P()->ListFieldIndex()), "NAME");
  EXPECT_EQ(P()->GetEditValueSource(true), 2);
  EXPECT_EQ(P()->GetEditValueSource(false), 1);
  EXPECT_EQ(P()->GetKeyDisplayText(Variant(1)), "Москва");
  try {
    P()->SetKeyFieldNames("CODE");
    FAIL() << "no refusal";
  } catch (const EcxEditError& e) {
    EXPECT_STREQ(e.what(), "Property already defined by lookup field");
  }
  // The list index is locked as well as the key field, and a refused setter leaves the earlier
  // values in place.
  EXPECT_THROW(P()->SetListFieldIndex(0), EcxEditError);
  EXPECT_EQ(P()->KeyFieldNames(), "ID");

  // The field going away frees the binding.
  LookupName->Free();
  LookupName = nullptr;
  // After the field is gone the provider is cleared too, and Changed lets the properties notice.
  // Setting the key by hand works again from then on.
  Provider->SetField(nullptr);
  P()->Changed();
  EXPECT_FALSE(P()->IsDefinedByField());
  P()->SetKeyFieldNames("CODE");
  EXPECT_EQ(P()->KeyFieldNames(), "CODE");
}

TEST_F(DBLookupFieldTest, CircularLinksAreRefused) {
  // A lookup field cannot name its own dataset (the field refuses that itself); a list that is one of the
  // edited dataset's masters, at any depth, is refused on binding.
  auto* grand = New<TCountingMemData>(Form);
  AddDataSetField<TIntegerField>(grand, "ID");
  auto* grandSource = New<TDataSource>(Form);
  grandSource->SetDataSet(grand);
  // The chain runs from each detail to Orders and from Orders to grand. The first case lists a
  // direct master, the second one that is two steps up, which a check of the nearest master alone
  // would miss.
  Orders->Master = grandSource;
  auto* ordersSource = New<TDataSource>(Form);
  ordersSource->SetDataSet(Orders);
  struct Case {
    const char* Name;
    TDataSet* List;
  };
  for (const Case& c : {Case{"master", Orders}, Case{"master's master", grand}}) {
    SCOPED_TRACE(c.Name);
    auto* detail = New<TCountingMemData>(Form);
    AddDataSetField<TIntegerField>(detail, "CITY_ID");
    detail->Master = ordersSource;
    TField* field = AddLookup(detail, c.List);
    try {
      Bind(field);
      FAIL() << "no refusal";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
    }
    // Nothing of the refused field was taken.
    EXPECT_FALSE(P()->IsDefinedByField());
    EXPECT_EQ(P()->KeyFieldNames(), "ID");
    // Clears the refused field before the next round, so that each case starts unbound.
    Provider->SetField(nullptr);
    P()->Changed();
    EXPECT_FALSE(P()->IsDefinedByField());
  }
  // A list that is not a master of the edited dataset is fine.
  Bind(LookupName);
  // LookupName belongs to Orders, whose one master is grand. Cities is not on that chain, so the
  // binding succeeds.
  EXPECT_TRUE(P()->IsDefinedByField());
}

}  // namespace
