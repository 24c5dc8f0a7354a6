// The DB label over an in-memory dataset: the field's text of each record, changes made through the
// dataset, no data, the data link answer, and the AutoSize refusal inside a data-aware control grid.

#include <gtest/gtest.h>

#include "EditorScreen.h"
#include "db/DB.h"
#include "memdata/dxmdaset.h"
#include "ui/editors-more/cxDBLabel.h"

class DBLabelTest : public EditorScreenTest {
protected:
  DBLabelTest() : EditorScreenTest({&cxDBLabelUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    Data = New<TdxMemData>(Form);
    for (const char* name : {"RSFOLDER", "QTY"}) {
      TField* field = name[0] == 'R' ? static_cast<TField*>(New<TStringField>(Data)) : New<TIntegerField>(Data);
      field->SetFieldName(name);
      if (name[0] == 'R') field->SetSize(200);
      field->SetDataSet(Data);
    }
    Data->Open();
    for (auto [folder, qty] : {std::pair{"/srv/базы", 5}, std::pair{"/home/проект 2", 7}}) {
      Data->Append();
      Data->FieldByName("RSFOLDER")->SetAsString(folder);
      Data->FieldByName("QTY")->SetAsInteger(qty);
      Data->Post();
    }
    Data->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(Data);
  }
  TcxDBLabel* Make(const char* AField) {
    auto* label = New<TcxDBLabel>(Form);
    label->SetParent(Form);
    label->SetBounds(10, 10, 220, 21);
    label->DataBinding()->SetDataField(AField);
    label->DataBinding()->SetDataSource(Source);
    Idle();
    return label;
  }
  TdxMemData* Data = nullptr;
  TDataSource* Source = nullptr;
};

TEST_F(DBLabelTest, ShowsTheFieldOfTheCurrentRecord) {
  TcxDBLabel* label = Make("RSFOLDER");
  EXPECT_FALSE(label->AutoSize());
  EXPECT_EQ(label->Width(), 220);
  EXPECT_EQ(label->Caption(), "/srv/базы");
  Data->Next();
  Idle();
  EXPECT_EQ(label->Caption(), "/home/проект 2");
  // A change made through the dataset shows at once.
  Data->Edit();
  Data->FieldByName("RSFOLDER")->SetAsString("/mnt/копии");
  Data->Post();
  Idle();
  EXPECT_EQ(label->Caption(), "/mnt/копии");
  // A number shows as the field's text.
  TcxDBLabel* qty = Make("QTY");
  EXPECT_EQ(qty->Caption(), "7");
  // Without data the label is empty.
  Data->Close();
  Idle();
  EXPECT_EQ(label->Caption(), "");
  EXPECT_EQ(label->Width(), 220);
}

TEST_F(DBLabelTest, AnswersItsDataLinkAndRefusesAutoSizeInAControlGrid) {
  TcxDBLabel* label = Make("RSFOLDER");
  auto* link = reinterpret_cast<TDataLink*>(label->Perform(CM_GETDATALINK, 0, 0));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link, DataLinkOfEdit(label));
  EXPECT_EQ(link->DataSource(), Source);
  label->SetAutoSize(true);
  EXPECT_TRUE(label->AutoSize());
  label->SetAutoSize(false);
  link->SetDataSourceFixed(true);
  try {
    label->SetAutoSize(true);
    ADD_FAILURE() << "AutoSize was accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Operation not allowed in a DBCtrlGrid");
  }
  EXPECT_FALSE(label->AutoSize());
  link->SetDataSourceFixed(false);
}
