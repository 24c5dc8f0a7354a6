// The grid data controller and the item binding: the "Data" property of unbound records (round trip and
// damaged bytes), value types by name, display texts through the item, remembered filter values and the
// filter helpers.

#include <memory>

#include "GridTestSupport.h"
#include "MutationLoop.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "rtl/StringLists.h"
#include "ui/editors/cxEdit.h"

namespace grid_test {
namespace {

// Exercises a view's data controller and the bindings of its items on unbound records. The fixture
// builds a grid with one view of two items, text first and integer second, and FillTwoColumns
// gives it three records. The streaming tests write that view to binary, may swap the bytes of its
// data property with DataPayload and WithData, and read the result into a fresh view with
// ReadView. The other tests work on the live view: value types, display texts, remembered filter
// values, filter conditions and copying of records.
class GridDataControllerTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    // The class registry is shared by the whole process, so TearDown has to undo this
    // registration.
    RegisterClass(TTestView::StaticClass());
    Grid = MakeGrid();
    View = MakeView(Grid);
    View->SetName("View");
    View->SetValueTypes("TcxStringValueType,TcxIntegerValueType");
    AddLevel(Grid, View);
  }
  void TearDown() override {
    UnRegisterClass(TTestView::StaticClass());
    GridTest::TearDown();
  }
  void FillTwoColumns(TTestView* AView) {
    TcxCustomDataController* dc = AView->DataController();
    dc->SetRecordCount(3);
    const char* texts[] = {"один", "two", "три"};
    for (int32_t r = 0; r < 3; ++r) {
      dc->SetValue(r, 0, Variant(texts[r]));
      // Gives 1, 11 and 21 for records 0, 1 and 2. The values are all different, so a lost or
      // swapped record shows up in the checks.
      dc->SetValue(r, 1, Variant(r * 10 + 1));
    }
  }
  // A fresh view read from AText; the caller frees it.
  static TTestView* ReadView(const String& ABinary) {
    // No owner, so nothing else frees this view: on success that falls to the caller, on an
    // exception to the handler below.
    auto* view = New<TTestView>(nullptr);
    TStringStream stream(ABinary);
    try {
      ReadComponentFromStream(&stream, view);
    } catch (...) {
      // The caller has no pointer yet when the read fails, so the half-read view is freed here
      // before the exception goes on to the tests that expect it.
      view->Free();
      throw;
    }
    return view;
  }
  TcxGrid* Grid = nullptr;
  TTestView* View = nullptr;
};

// The binary form of a view with the bytes of its "Data" property replaced.
String WithData(const String& ABinary, const std::string& APayload) {
  const std::string name = "DataController.Data";
  const size_t at = ABinary.find(name);
  if (at == std::string::npos) return ABinary;
  const size_t valueAt = at + name.size();  // the value tag
  uint32_t size = 0;
  // The value is laid out as a one-byte tag, a four-byte size and then the bytes themselves, so
  // the size sits at valueAt + 1 and the bytes start at valueAt + 5. memcpy is used because the
  // offset need not be aligned.
  std::memcpy(&size, ABinary.data() + valueAt + 1, 4);
  std::string result = ABinary.substr(0, valueAt + 1);
  const uint32_t newSize = static_cast<uint32_t>(APayload.size());
  result.append(reinterpret_cast<const char*>(&newSize), 4);
  result += APayload;
  // Goes on after the old bytes, using the old size. With an old size of 60 and a new payload of 4
  // bytes, the result is 56 bytes shorter and everything behind the property is unchanged.
  result += ABinary.substr(valueAt + 5 + size);
  return result;
}

// Returns the property's bytes without tag and size. The property must be present, as it is for a
// view that has records; unlike WithData, this function does not test for a missing name.
std::string DataPayload(const String& ABinary) {
  const std::string name = "DataController.Data";
  const size_t valueAt = ABinary.find(name) + name.size();
  uint32_t size = 0;
  std::memcpy(&size, ABinary.data() + valueAt + 1, 4);
  return ABinary.substr(valueAt + 5, size);
}

TEST_F(GridDataControllerTest, DataRoundTripKeepsRecordsAndTypes) {
  FillTwoColumns(View);
  const String binary = ComponentToBinary(View);
  EXPECT_NE(ObjectBinaryToText(binary).find("DataController.Data = {"), std::string::npos);
  // The copy has no owner, so the smart pointer with FreeDeleter releases it even when an ASSERT
  // leaves the test early.
  std::unique_ptr<TTestView, FreeDeleter> copy(ReadView(binary));
  TcxCustomDataController* dc = copy->DataController();
  ASSERT_EQ(dc->GetRecordCount(), 3);
  EXPECT_EQ(dc->GetValue(0, 0).AsString(), "один");
  EXPECT_EQ(dc->GetValue(2, 0).AsString(), "три");
  EXPECT_EQ(dc->GetValue(1, 1).AsInteger(), 11);
  EXPECT_EQ(copy->Items[1]->Binding->ValueType(), "TcxIntegerValueType");
  EXPECT_FALSE(static_cast<TcxGridDataController*>(dc)->HasHeldData()) << "the held bytes go once loaded";
}

TEST_F(GridDataControllerTest, AViewWithoutRecordsWritesNoData) {
  const String text = ComponentToText(View);
  EXPECT_EQ(text.find("Data ="), std::string::npos) << text;
  std::unique_ptr<TTestView, FreeDeleter> copy(ReadView(ComponentToBinary(View)));
  EXPECT_EQ(copy->DataController()->GetRecordCount(), 0);
}

TEST_F(GridDataControllerTest, DamagedDataIsAStreamFormatError) {
  FillTwoColumns(View);
  const String binary = ComponentToBinary(View);
  const std::string payload = DataPayload(binary);
  struct TCase {
    const char* Name;
    std::string Payload;
  };
  std::string longer = payload;
  // The payload starts with its own four-byte length, which does not count itself. For a payload
  // of 100 bytes 96 follow the header, so writing 100 there claims 4 too many.
  const uint32_t tooLong = static_cast<uint32_t>(payload.size());  // claims 4 bytes more than follow
  std::memcpy(longer.data(), &tooLong, 4);
  // Strings with zero bytes are built with an explicit length, since a plain literal would end at
  // the first zero. The last case keeps the header and drops the final 6 bytes, so the unchanged
  // length claims more than is left.
  const TCase cases[] = {
      {"a length of 0: the held bytes lack the header", std::string("\0\0\0\0", 4)},
      {"a length beyond the bytes that follow", longer},
      {"a negative length", std::string("\xFF\xFF\xFF\xFF", 4) + payload.substr(4)},
      {"fewer than four bytes", std::string("\1\0", 2)},
      {"cut inside the records", payload.substr(0, 4) + payload.substr(4, payload.size() - 10)},
  };
  for (const TCase& c : cases) {
    try {
      // WithData writes an outer size that fits each damaged payload, so the surrounding stream
      // stays well formed and the error has to come from reading the data itself.
      TTestView* view = ReadView(WithData(binary, c.Payload));
      view->Free();
      ADD_FAILURE() << c.Name << ": read without an error";
    } catch (const Exception& e) {
      // Raised while the form is read, the reader names the property in front of the message.
      EXPECT_NE(e.Message().find("Неверный формат потока"), std::string::npos) << c.Name << ": " << e.Message();
    }
  }
}

TEST_F(GridDataControllerTest, DamagedDataEndsInBoundedTimeAndMemory) {
  FillTwoColumns(View);
  const String binary = ComponentToBinary(View);
  mutation::Limits limits;
  limits.Inputs = 800;
  mutation::Run(
      DataPayload(binary),
      [&](const std::string& payload) {
        // If the read throws, ReadView has already freed its view, so rejected inputs do not pile
        // up views over the run.
        TTestView* view = ReadView(WithData(binary, payload));
        view->Free();
      },
      limits);
}

TEST_F(GridDataControllerTest, AnUnregisteredValueTypeIsAClearError) {
  TcxGridItemDataBinding* binding = View->Items[0]->Binding;
  const int changes = View->Items[0]->ValueTypeChanges;
  try {
    binding->SetValueType("TcxNoSuchValueType");
    FAIL() << "no error";
  } catch (const EcxInvalidDataControllerOperation& e) {
    EXPECT_NE(e.Message().find("TcxNoSuchValueType"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(binding->ValueType(), "TcxStringValueType") << "the item keeps its value type";
  binding->SetValueType("TcxFloatValueType");
  EXPECT_EQ(binding->ValueType(), "TcxFloatValueType");
  // The string type is the default, so a float type has to be written to the stream, and going
  // back to string below makes it unstored again.
  EXPECT_TRUE(binding->IsValueTypeStored());
  binding->SetValueType("TcxStringValueType");
  EXPECT_FALSE(binding->IsValueTypeStored());
  // Two changes succeeded, to float and back to string. The refused name must not have notified
  // the item.
  EXPECT_EQ(View->Items[0]->ValueTypeChanges, changes + 2);
}

TEST_F(GridDataControllerTest, ChangingTheValueTypeForgetsTheRememberedFilterValues) {
  TcxGridItemDataBinding* binding = View->Items[1]->Binding;
  binding->FilterMRUValueItems()->Add(Variant(1), "1");
  binding->SetValueType("TcxFloatValueType");
  EXPECT_EQ(binding->FilterMRUValueItems()->Count(), 0);
}

TEST_F(GridDataControllerTest, RememberedFilterValuesAreUniqueMostRecentFirstAndLimited) {
  TcxGridFilterMRUValueItems* items = View->Items[1]->Binding->FilterMRUValueItems();
  EXPECT_EQ(items->Limit(), 5) << "the view's option";
  for (int32_t v : {1, 2, 3}) items->Add(Variant(v), IntToStr(v));
  // The list is 3, 2, 1 before this call. The float 2.0 equals the integer 2, so that entry moves
  // to the front, giving 2, 3, 1 rather than a fourth entry.
  items->Add(Variant(2.0), "2.0");  // equal by variant comparison
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(items->Items(0)->Value.AsInteger(), 2);
  EXPECT_EQ(items->Items(1)->Value.AsInteger(), 3);
  // Ten more values pass through a list limited to 5, which leaves 19, 18, 17, 16, 15 with the
  // older ones pushed out.
  for (int32_t v = 10; v < 20; ++v) items->Add(Variant(v), IntToStr(v));
  EXPECT_EQ(items->Count(), 5);
  EXPECT_EQ(items->Items(0)->Value.AsInteger(), 19);
}

TEST_F(GridDataControllerTest, DisplayTextPassesThroughTheItemsHandler) {
  FillTwoColumns(View);
  // The handler receives the text already made from the value and edits it in place, so record 1
  // turns from "two" into "two#1".
  View->Items[0]->OnGetDataText = [](int32_t ARecordIndex, String& AText) { AText += "#" + IntToStr(ARecordIndex); };
  EXPECT_EQ(View->DataController()->GetDisplayText(1, 0), "two#1");
  EXPECT_EQ(View->DataController()->GetItemCaption(1), "Item1");
  EXPECT_EQ(View->DataController()->GetItemID(View->Items[1]), 1);
  auto* provider = View->Items[0]->Binding->DefaultValuesProvider();
  EXPECT_TRUE(provider->HasDisplayFormat(false)) << "an OnGetDataText handler counts as a display format";
  EXPECT_FALSE(View->Items[1]->Binding->DefaultValuesProvider()->HasDisplayFormat(true));
}

TEST_F(GridDataControllerTest, AddToFilterFillsTheTextAndReplacesOnRequest) {
  TcxGridItemDataBinding* binding = View->Items[1]->Binding;
  binding->AddToFilter(nullptr, foEqual, Variant(5), "", false);
  // The last argument is false, so this condition joins the first one. The empty display text is
  // filled in from the value.
  TcxFilterCriteriaItem* second = binding->AddToFilter(nullptr, foNotEqual, Variant(7), "", false);
  EXPECT_EQ(second->DisplayValue(), "7");
  TcxDataFilterCriteria* filter = View->DataController()->Filter();
  EXPECT_EQ(filter->Root()->Count(), 2);
  // With true as the last argument the item's two earlier conditions are replaced, and the count
  // falls from 2 to 1.
  binding->AddToFilter(nullptr, foEqual, Null(), "", true);
  EXPECT_EQ(filter->Root()->Count(), 1);
  EXPECT_TRUE(binding->GetFiltered());
  binding->SetFiltered(true);
  EXPECT_TRUE(binding->GetFiltered());
  binding->SetFiltered(false);
  EXPECT_FALSE(binding->GetFiltered());
}

TEST_F(GridDataControllerTest, FilterStringsShowRememberedValuesOnlyWhereTheViewAndItemAllow) {
  FillTwoColumns(View);
  TcxGridItemDataBinding* binding = View->Items[1]->Binding;
  binding->FilterMRUValueItems()->Add(Variant(11), "11");
  std::unique_ptr<TcxDataFilterValueList> values(View->DataController()->Filter()->CreateValueList());
  TStringList lines;
  binding->GetFilterStrings(&lines, values.get());
  // The two lists run in parallel: the line at an index belongs to the value at the same index.
  ASSERT_EQ(lines.Count(), values->Count());
  EXPECT_GE(values->IndexOfKind(fviMRUSeparator), 0);
  EXPECT_GE(values->IndexOfKind(fviMRU), 0);
  View->FilterMRUItemsList = false;
  // The same lists are passed again. Finding no remembered entries now shows that the call refills
  // them instead of appending.
  binding->GetFilterStrings(&lines, values.get());
  EXPECT_EQ(values->IndexOfKind(fviMRUSeparator), -1);
  EXPECT_EQ(values->IndexOfKind(fviMRU), -1);
}

TEST_F(GridDataControllerTest, AssignDataCopiesTheRecords) {
  FillTwoColumns(View);
  TTestView* other = MakeView(Grid);
  // Gives the target the same item types in the same order as the source, so each copied value
  // lands in a matching column.
  other->SetValueTypes("TcxStringValueType,TcxIntegerValueType");
  static_cast<TcxGridDataController*>(other->DataController())->AssignData(View->DataController());
  EXPECT_EQ(other->DataController()->GetRecordCount(), 3);
  EXPECT_EQ(other->DataController()->GetValue(2, 1).AsInteger(), 21);
}

}  // namespace
}  // namespace grid_test
