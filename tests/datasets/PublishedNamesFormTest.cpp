// The dataset core's OnCompareFieldValues and AutoUpdateOptions through a form: written by the streaming
// system and read into a new form (the text written again is the same, the values read back equal, the
// handler is bound to the new form's method of the same name); the read dataset's local sort then orders
// its rows by the form's handler.
#include <gtest/gtest.h>

#include "DataSetServicesSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

namespace dataset_names_test {

class TDataSetNamesForm : public TComponent {
  RTL_CLASS(TDataSetNamesForm, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  // Its components are stored with it, as a form's are.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
  int32_t Compared = 0;
  // Names by their last letter.
  int32_t CompareByLastLetter(TField*, const Variant& S1, const Variant& S2) {
    ++Compared;
    const String a = VarToStr(S1), b = VarToStr(S2);
    const char x = a.empty() ? 0 : a.back(), y = b.empty() ? 0 : b.back();
    return x < y ? -1 : x > y ? 1 : 0;
  }
};
RTL_DEFINE_CLASS(TDataSetNamesForm)

}  // namespace dataset_names_test

using dataset_names_test::TDataSetNamesForm;

RTL_PUBLISHED(TDataSetNamesForm) { method("CompareByLastLetter", &TDataSetNamesForm::CompareByLastLetter); }

namespace dataset_names_test {

class DataSetNamesFormTest : public dss::ServicesTest {};

TEST_F(DataSetNamesFormTest, CompareHandlerAndAutoUpdateOptionsGoThroughAFormAndTheHandlerSorts) {
  FreeingPtr<TDataSetNamesForm> written(New<TDataSetNamesForm>(nullptr));
  written->SetName("Names");
  auto* ds = New<TFIBDataSet>(written.get());
  ds->SetName("dsT");
  ds->SelectSQL()->SetText("SELECT ID, NAME FROM T ORDER BY ID");
  TAutoUpdateOptions* au = ds->AutoUpdateOptions();
  au->SetUpdateTableName("T");
  au->SetKeyFields("ID");
  au->SetGeneratorName("G_T");
  au->SetWhenGetGenID(wgBeforePost);
  au->SetAutoReWriteSqls(true);
  SetMethodProp(ds, "OnCompareFieldValues", FindMethod(written.get(), "CompareByLastLetter"));

  RegisterClasses({TFIBDataSet::StaticClass()});
  const String text = ComponentToText(written.get());
  for (const char* line : {"AutoUpdateOptions.UpdateTableName = 'T'", "AutoUpdateOptions.KeyFields = 'ID'",
                           "AutoUpdateOptions.GeneratorName = 'G_T'", "AutoUpdateOptions.WhenGetGenID = wgBeforePost",
                           "AutoUpdateOptions.AutoReWriteSqls = True", "OnCompareFieldValues = CompareByLastLetter"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  FreeingPtr<TDataSetNamesForm> read(New<TDataSetNamesForm>(nullptr));
  ReadComponentFromText(text, read.get());
  EXPECT_EQ(ComponentToText(read.get()), text);
  auto* rds = dynamic_cast<TFIBDataSet*>(read->FindComponent("dsT"));
  ASSERT_NE(rds, nullptr);
  TAutoUpdateOptions* rau = rds->AutoUpdateOptions();
  for (const char* name : {"UpdateTableName", "KeyFields", "GeneratorName", "WhenGetGenID", "AutoReWriteSqls"})
    EXPECT_EQ(VarToStr(GetPropValue(rau, name)), VarToStr(GetPropValue(au, name))) << name;
  EXPECT_EQ(rau->UpdateTableName(), "T");
  EXPECT_EQ(rau->WhenGetGenID(), wgBeforePost);
  EXPECT_TRUE(GetMethodProp(rds, "OnCompareFieldValues") == FindMethod(read.get(), "CompareByLastLetter"));

  // The read dataset sorts its names (row1 .. row5, with row3 renamed 'rowA') by their last letters.
  TR->StartTransaction();
  Exec("UPDATE T SET NAME = 'rowA' WHERE ID = 3");
  rds->SetDatabase(DB);
  rds->SetTransaction(TR);
  rds->Open();
  rds->DoSort({"NAME"}, {false});
  EXPECT_GT(read->Compared, 0);
  std::vector<String> names;
  for (rds->First(); !rds->Eof(); rds->Next()) names.push_back(rds->FieldByName("NAME")->AsString());
  EXPECT_EQ(names, (std::vector<String>{"rowA", "row5", "row4", "row2", "row1"}));
  rds->Close();
  UnRegisterClasses({TFIBDataSet::StaticClass()});
}

// The extended dataset tells the library's version through its published About, which no form stores.
TEST_F(DataSetNamesFormTest, TheExtendedDataSetTellsItsVersionAndNeverStoresIt) {
  FreeingPtr<TDataSetNamesForm> written(New<TDataSetNamesForm>(nullptr));
  written->SetName("Names");
  auto* ds = New<TpZAZDataSet>(written.get());
  ds->SetName("dsT");
  ASSERT_TRUE(IsPublishedProp(ds, "About"));
  EXPECT_EQ(GetStrProp(ds, "About"), "6.25.0 Release");
  const String text = ComponentToText(written.get());
  EXPECT_NE(text.find("object dsT: TpZAZDataSet"), String::npos) << text;
  EXPECT_EQ(text.find("About"), String::npos) << text;
}

}  // namespace dataset_names_test
