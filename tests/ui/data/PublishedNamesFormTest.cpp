// The names a dataset-bound controller's filter and summary publish, through a form as a view stores its
// data controller: the filter's change and value-list events, the summary's options and after-summary
// event, and a footer item bound to a dataset field by FieldName with its text event. The form is written
// by the streaming system and read into a new one (the text written again is the same, each value reads
// back equal, each event is bound to the new form's handler of the same name); bound to a dataset, the
// read controller sums the field the item names and raises each event. The summary items' own event
// travels in no form (a collection stores only its items) but is found through a property path.
#include <gtest/gtest.h>

#include <algorithm>

#include "DBDataSupport.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/TypInfo.h"

namespace data_names_test {

class TDataNamesForm : public TComponent {
  RTL_CLASS(TDataNamesForm, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  // Its components are stored with it, as a form's are.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
  std::vector<String> Heard;
  void FilterChanged(TObject*) { Heard.push_back("filter changed"); }
  void ValueList(TcxFilterCriteria*, int32_t AItemIndex, TcxDataFilterValueList*) {
    Heard.push_back("value list " + IntToStr(AItemIndex));
  }
  void AfterSummary(TcxDataSummary*) { Heard.push_back("after summary"); }
  void SummaryText(TcxDataSummaryItem*, const Variant&, bool AIsFooter, String& AText) {
    Heard.push_back(AIsFooter ? "footer text" : "group text");
    AText = "total " + AText;
  }
  void Summing(TcxDataSummaryItems*, const TcxSummaryEventArguments&, TcxSummaryEventOutArguments& AOut) {
    // Each row counts one more than it holds.
    AOut.Value = Variant(AOut.Value.AsInteger() + 1);
  }
};
RTL_DEFINE_CLASS(TDataNamesForm)

// Stores a dataset-bound controller's filter and summary as a view stores its data controller's.
class TSummaryHolder : public TComponent {
  RTL_CLASS(TSummaryHolder, TComponent)
  RTL_PUBLISHED_DECL
public:
  using TComponent::TComponent;
  std::unique_ptr<dbdata::BoundController> C = std::make_unique<dbdata::BoundController>();
};
RTL_DEFINE_CLASS(TSummaryHolder)

}  // namespace data_names_test

using data_names_test::TDataNamesForm;
using data_names_test::TSummaryHolder;

RTL_PUBLISHED(TDataNamesForm) {
  method("FilterChanged", &TDataNamesForm::FilterChanged);
  method("ValueList", &TDataNamesForm::ValueList);
  method("AfterSummary", &TDataNamesForm::AfterSummary);
  method("SummaryText", &TDataNamesForm::SummaryText);
  method("Summing", &TDataNamesForm::Summing);
}

RTL_PUBLISHED(TSummaryHolder) {
  using T = TSummaryHolder;
  prop("Filter", [](T& h) { return h.C->DC->Filter(); },
       [](T& h, TcxDBDataFilterCriteria* v) { h.C->DC->Filter()->Assign(v); });
  prop("Summary", [](T& h) { return h.C->DC->Summary(); }, [](T& h, TcxDataSummary* v) { h.C->DC->Summary()->Assign(v); });
}

namespace data_names_test {

class DataNamesFormTest : public dbdata::FirebirdSuite {
protected:
  void SetUp() override {
    FirebirdSuite::SetUp();
    RegisterClasses({TSummaryHolder::StaticClass()});
  }
  void TearDown() override {
    UnRegisterClasses({TSummaryHolder::StaticClass()});
    FirebirdSuite::TearDown();
  }
  // A holder on AForm whose controller has the dataset's three fields as items.
  static TSummaryHolder* MakeHolder(TDataNamesForm* AForm) {
    auto* holder = New<TSummaryHolder>(AForm);
    holder->SetName("View");
    for (const char* f : {"ID", "NAME", "QTY"}) holder->C->Bind(f);
    return holder;
  }
  // The read holder's controller gets its items as a view gets its columns, then the dataset.
  void BindTo(TSummaryHolder* AHolder) {
    if (AHolder->C->Items.empty())
      for (const char* f : {"ID", "NAME", "QTY"}) AHolder->C->Bind(f);
    Source->SetDataSet(OpenDataSet());
    AHolder->C->DC->SetDataSource(Source);
  }
};

TEST_F(DataNamesFormTest, FilterAndSummaryNamesGoThroughAFormAndTheirEventsFire) {
  FreeingPtr<TDataNamesForm> written(New<TDataNamesForm>(nullptr));
  written->SetName("Names");
  TSummaryHolder* holder = MakeHolder(written.get());
  TcxDBDataController* dc = holder->C->DC;
  auto* item = dynamic_cast<TcxDBDataSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
  ASSERT_NE(item, nullptr);
  item->SetFieldName("QTY");
  item->SetKind(skSum);
  item->OnGetText = TcxDataSummaryItemGetTextEvent(written.get(), &TDataNamesForm::SummaryText);
  dc->Summary()->SetOptions(TcxSummaryOptions{soNullIgnore});
  dc->Summary()->OnAfterSummary = TcxAfterSummaryEvent(written.get(), &TDataNamesForm::AfterSummary);
  dc->Filter()->OnChanged = TNotifyEvent(written.get(), &TDataNamesForm::FilterChanged);
  dc->Filter()->OnGetValueList = TcxDataFilterGetValueListEvent(written.get(), &TDataNamesForm::ValueList);

  const String text = ComponentToText(written.get());
  for (const char* line : {"Filter.OnChanged = FilterChanged", "Filter.OnGetValueList = ValueList",
                           "Summary.Options = [soNullIgnore]", "Summary.OnAfterSummary = AfterSummary",
                           "FieldName = 'QTY'", "Kind = skSum", "OnGetText = SummaryText"})
    EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;
  FreeingPtr<TDataNamesForm> read(New<TDataNamesForm>(nullptr));
  ReadComponentFromText(text, read.get());
  EXPECT_EQ(ComponentToText(read.get()), text);
  auto* rholder = dynamic_cast<TSummaryHolder*>(read->FindComponent("View"));
  ASSERT_NE(rholder, nullptr);
  TcxDBDataController* rdc = rholder->C->DC;
  TcxDataSummary* summary = rdc->Summary();
  EXPECT_EQ(GetSetProp(summary, "Options", true), GetSetProp(dc->Summary(), "Options", true));
  EXPECT_EQ(summary->Options, TcxSummaryOptions{soNullIgnore});
  ASSERT_EQ(summary->FooterSummaryItems()->Count(), 1);
  auto* ritem = dynamic_cast<TcxDBDataSummaryItem*>(summary->FooterSummaryItems()->Items(0));
  ASSERT_NE(ritem, nullptr);
  EXPECT_EQ(ritem->FieldName(), "QTY");
  EXPECT_EQ(GetStrProp(ritem, "FieldName"), GetStrProp(item, "FieldName"));
  EXPECT_EQ(ritem->Kind(), skSum);
  EXPECT_TRUE(GetMethodProp(ritem, "OnGetText") == FindMethod(read.get(), "SummaryText"));
  EXPECT_TRUE(GetMethodProp(summary, "OnAfterSummary") == FindMethod(read.get(), "AfterSummary"));
  EXPECT_TRUE(GetMethodProp(rdc->Filter(), "OnChanged") == FindMethod(read.get(), "FilterChanged"));
  EXPECT_TRUE(GetMethodProp(rdc->Filter(), "OnGetValueList") == FindMethod(read.get(), "ValueList"));

  // Bound to the dataset, the footer sums the field the item names (10 + 20 + ... + 100).
  read->Heard.clear();
  BindTo(rholder);
  EXPECT_EQ(VarToStr(summary->GetFooterSummaryValue(0)), "550");
  EXPECT_NE(std::find(read->Heard.begin(), read->Heard.end(), "after summary"), read->Heard.end());
  read->Heard.clear();
  EXPECT_EQ(summary->GetFooterSummaryText(0).rfind("total 550", 0), 0u) << summary->GetFooterSummaryText(0);
  EXPECT_EQ(read->Heard, std::vector<String>{"footer text"});
  // A filter change and a value list are reported.
  read->Heard.clear();
  rdc->Filter()->AddItem(nullptr, rholder->C->Items[2].get(), foGreater, Variant(int32_t(50)), "50");
  EXPECT_NE(std::find(read->Heard.begin(), read->Heard.end(), "filter changed"), read->Heard.end());
  read->Heard.clear();
  TcxDataFilterValueList* list = rdc->Filter()->CreateValueList();
  list->Load(2);
  list->Free();
  EXPECT_EQ(read->Heard, std::vector<String>{"value list 2"});
}

// The summary items' OnSummary, named through a property path, takes part in the summing.
TEST_F(DataNamesFormTest, SummaryItemsEventReadThroughAPropertyPathTakesPartInTheSum) {
  FreeingPtr<TDataNamesForm> written(New<TDataNamesForm>(nullptr));
  written->SetName("Names");
  TSummaryHolder* holder = MakeHolder(written.get());
  auto* item = dynamic_cast<TcxDBDataSummaryItem*>(holder->C->DC->Summary()->FooterSummaryItems()->Add());
  item->SetFieldName("QTY");
  item->SetKind(skSum);
  String text = ComponentToText(written.get());
  const size_t at = text.find("object View: TSummaryHolder");
  ASSERT_NE(at, String::npos) << text;
  text.insert(text.find('\n', at) + 1, "    Summary.FooterSummaryItems.OnSummary = Summing\r\n");
  FreeingPtr<TDataNamesForm> read(New<TDataNamesForm>(nullptr));
  ReadComponentFromText(text, read.get());
  auto* rholder = dynamic_cast<TSummaryHolder*>(read->FindComponent("View"));
  ASSERT_NE(rholder, nullptr);
  TcxDataSummaryItems* items = rholder->C->DC->Summary()->FooterSummaryItems();
  EXPECT_TRUE(GetMethodProp(items, "OnSummary") == FindMethod(read.get(), "Summing"));
  BindTo(rholder);
  // Ten rows, each counting one more.
  EXPECT_EQ(VarToStr(rholder->C->DC->Summary()->GetFooterSummaryValue(0)), "560");
}

}  // namespace data_names_test
