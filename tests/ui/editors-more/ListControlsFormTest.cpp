// Form round trips of the list controls: the lookup combo box with its properties, the list box and the
// check list box with its entries. Each form is written, read into a new form of the same class and
// written again (the two texts are equal); the control that was read then behaves as its stored settings
// say, with the form's handlers bound to its events by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorScreen.h"
#include "LookupTestData.h"
#include "db/DB.h"
#include "forms/ImgList.h"
#include "memdata/dxmdaset.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Filer.h"
#include "ui/editors-more/cxCheckListBox.h"
#include "ui/editors-more/cxListBox.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "winapi/Headless.h"

namespace list_forms_test {

// The form the controls are streamed with; its handlers write what they hear.
class TListControlsForm : public TForm {
  RTL_CLASS(TListControlsForm, TForm)
  RTL_PUBLISHED_DECL
public:
  using TForm::TForm;
  std::vector<std::string> Heard;
  int32_t Draws = 0;
  void SortingChanged(TObject*) { Heard.push_back("sorting"); }
  void MeasureItem(TWinControl*, int32_t, int32_t& AHeight) { AHeight = 30; }
  void DrawItem(TcxListBox*, TcxCanvas*, int32_t, RECT, TOwnerDrawState) { ++Draws; }
  void ClickCheck(TObject*, int32_t AIndex, TcxCheckBoxState APrev, TcxCheckBoxState ANew) {
    Heard.push_back("check " + std::to_string(AIndex) + ": " + std::to_string(APrev) + "->" + std::to_string(ANew));
  }
  void EditValueChanged(TObject*) { Heard.push_back("value"); }
};
RTL_DEFINE_CLASS(TListControlsForm)

}  // namespace list_forms_test

using list_forms_test::TListControlsForm;

RTL_PUBLISHED(TListControlsForm) {
  method("SortingChanged", &TListControlsForm::SortingChanged);
  method("MeasureItem", &TListControlsForm::MeasureItem);
  method("DrawItem", &TListControlsForm::DrawItem);
  method("ClickCheck", &TListControlsForm::ClickCheck);
  method("EditValueChanged", &TListControlsForm::EditValueChanged);
}

namespace list_forms_test {

class ListControlsFormTest : public EditorScreenTest {
protected:
  ListControlsFormTest() : EditorScreenTest({&cxLookupComboBoxUnit, &cxListBoxUnit, &cxCheckListBoxUnit}) {}
  void SetUp() override {
    EditorScreenTest::SetUp();
    RegisterClasses({TListControlsForm::StaticClass(), TImageList::StaticClass()});
    Written = New<TListControlsForm>(Application, 0);
    Written->SetName("ListControls");
    Written->SetBounds(40, 40, 420, 340);
  }
  void TearDown() override {
    if (Read) Read->Free();
    Written->Free();
    UnRegisterClasses({TListControlsForm::StaticClass(), TImageList::StaticClass()});
    EditorScreenTest::TearDown();
  }
  // Writes the form, reads it into a new one and shows that; the text written again must not differ.
  String RoundTrip() {
    const String text = ComponentToText(Written);
    // Owned by nobody: the name it reads must not meet the written form's among the application's.
    Read = New<TListControlsForm>(nullptr, 0);
    ReadComponentFromText(text, Read);
    EXPECT_EQ(ComponentToText(Read), text);
    Read->Show();
    Idle();
    return text;
  }
  template <class T>
  T* ReadOne(const char* AName) {
    auto* c = dynamic_cast<T*>(Read->FindComponent(AName));
    EXPECT_NE(c, nullptr) << AName;
    return c;
  }
  static bool Has(const String& AText, const char* ALine) { return AText.find(ALine) != String::npos; }
  // A control of the written form, named, at its top left.
  template <class T>
  T* Place(const char* AName, int32_t AWidth, int32_t AHeight) {
    auto* c = New<T>(Written);
    c->SetName(AName);
    c->SetParent(Written);
    c->SetBounds(10, 10, AWidth, AHeight);
    return c;
  }

  TListControlsForm* Written = nullptr;
  TListControlsForm* Read = nullptr;
};

// ---- the lookup combo box ----------------------------------------------------------------------------------

TEST_F(ListControlsFormTest, LookupComboBoxKeepsItsListSettings) {
  auto* source = New<TDataSource>(Written);
  source->SetName("Cities");
  auto* combo = Place<TcxLookupComboBox>("City", 200, 21);
  TcxLookupComboBoxProperties* p = combo->Properties();
  p->SetListSource(source);
  p->SetKeyFieldNames("ID");
  p->SetListFieldNames("CODE;NAME");
  p->SetListFieldIndex(1);
  p->ListColumns()->Items(0)->SetWidth(50);
  p->ListColumns()->Items(1)->SetCaption("Город");
  p->ListOptions()->SetShowHeader(false);
  p->ListOptions()->SetAnsiSort(true);
  p->SetDropDownRows(4);
  p->SetIncrementalFiltering(false);
  p->SetDropDownListStyle(lsEditList);
  p->SetGridMode(true);
  p->SetOnSortingChanged(TNotifyEvent(Written, &TListControlsForm::SortingChanged));
  combo->SetEditValue(Variant(3));

  const String text = RoundTrip();
  for (const char* line : {"Properties.KeyFieldNames = 'ID'", "Properties.ListColumns = <", "FieldName = 'CODE'",
                           "Width = 50", "Properties.ListFieldIndex = 1", "Properties.ListOptions.ShowHeader = False",
                           "Properties.ListOptions.AnsiSort = True", "Properties.ListSource = Cities",
                           "Properties.DropDownRows = 4", "Properties.IncrementalFiltering = False",
                           "Properties.DropDownListStyle = lsEditList", "Properties.GridMode = True",
                           "Properties.OnSortingChanged = SortingChanged", "EditValue = 3"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  // A view of the columns, and the defaults, are not written.
  for (const char* line : {"ListFieldNames", "ValidateOnEnter", "ImmediateDropDown", "AutoSelect", "DropDownWidth"})
    EXPECT_FALSE(Has(text, line)) << line << "\n" << text;

  auto* list = New<TdxMemData>(Form);
  FillCityTable(list, {{"ARH", "Архангельск"}, {"AST", "Астрахань"}, {"BRN", "Барнаул"}, {"VLD", "Владимир"},
                       {"VRN", "Воронеж"}, {"KZN", "Казань"}});
  auto* copy = ReadOne<TcxLookupComboBox>("City");
  ASSERT_NE(copy, nullptr);
  TcxLookupComboBoxProperties* q = copy->Properties();
  EXPECT_EQ(q->ListSource(), Read->FindComponent("Cities"));
  q->ListSource()->SetDataSet(list);
  Idle();
  // The key 3 shows the name of the third city: the stored list field index picks the second column.
  EXPECT_EQ(copy->Text(), "Барнаул");
  EXPECT_TRUE(q->GridMode());
  EXPECT_FALSE(q->IncrementalFiltering());
  EXPECT_TRUE(q->ListOptions()->AnsiSort());
  TcxLookupDBGrid* grid = q->Grid();
  ASSERT_EQ(q->ListColumns()->Count(), 2);
  EXPECT_EQ(q->ListColumns()->Items(0)->Width(), 50);
  EXPECT_EQ(q->ListColumns()->Items(1)->Caption(), "Город");
  // Without the header the list is as high as its rows; open, it shows the stored four rows.
  EXPECT_EQ(grid->HeaderHeight(), 0);
  copy->SetFocus();
  Idle();
  copy->DropDown();
  Idle();
  ASSERT_TRUE(copy->DroppedDown());
  EXPECT_EQ(grid->Height(), 4 * grid->RowHeight());
  // The form's handler hears the list sorted by a column.
  grid->HeaderClick(q->ListColumns()->Items(1), TShiftState{});
  EXPECT_EQ(Read->Heard, (std::vector<std::string>{"sorting"}));
  copy->ClosePopup(false);
  Idle();
}

// ---- the list box --------------------------------------------------------------------------------------------

TEST_F(ListControlsFormTest, ListBoxKeepsItsItemsStyleAndHandlers) {
  auto* box = Place<TcxListBox>("Names", 180, 120);
  box->SetListStyle(lbOwnerDrawVariable);
  box->SetSorted(true);
  box->SetAutoComplete(false);
  box->SetTabWidth(40);
  box->SetScrollWidth(300);
  box->GetStyle()->SetColor(clYellow);
  for (const char* s : {"Бета", "Бор", "Альфа"}) box->Items()->Add(s);
  box->SetOnMeasureItem(TcxListBoxMeasureItemEvent(Written, &TListControlsForm::MeasureItem));
  box->OnDrawItem = TcxListBoxDrawItemEvent(Written, &TListControlsForm::DrawItem);
  box->SetIntegralHeight(true);  // last: the rows are measured by then

  const String text = RoundTrip();
  for (const char* line : {"ListStyle = lbOwnerDrawVariable", "Sorted = True", "AutoComplete = False",
                           "TabWidth = 40", "ScrollWidth = 300", "IntegralHeight = True", "Style.Color = 65535",
                           "OnMeasureItem = MeasureItem", "OnDrawItem = DrawItem"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;

  auto* copy = ReadOne<TcxListBox>("Names");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Items()->Strings(0), "Альфа");  // sorted
  // The stored handlers measure and draw the rows.
  const RECT first = copy->ItemRect(0);
  EXPECT_EQ(first.bottom - first.top, 30);
  EXPECT_GT(Read->Draws, 0);
  EXPECT_EQ(copy->InnerListBox()->TabWidth(), 40);
  EXPECT_EQ(copy->GetStyle()->Color(), clYellow);
  // Whole rows: the three measured ones and, below them, one of ItemHeight in the 120 pixels asked for.
  RECT border{};
  copy->GetBorderExtent(border);
  EXPECT_EQ(copy->Height() - border.top - border.bottom, 3 * 30 + copy->ItemHeight());
  // Without AutoComplete each letter searches on its own: "бо" stops at "Бета".
  copy->SetFocus();
  Idle();
  headless::TypeText("бо");
  Idle();
  EXPECT_EQ(copy->ItemIndex(), 1);
  copy->SetAutoComplete(true);
  copy->SetItemIndex(0);
  headless::TypeText("бо");
  Idle();
  EXPECT_EQ(copy->ItemIndex(), 2);
}

// ---- the check list box --------------------------------------------------------------------------------------

TEST_F(ListControlsFormTest, CheckListBoxKeepsItsEntriesFormatAndHandlers) {
  auto* images = New<TImageList>(Written);
  images->SetName("Pictures");
  auto* box = Place<TcxCheckListBox>("Checks", 200, 150);
  box->SetEditValueFormat(cvfStatesString);
  box->SetAllowGrayed(true);
  box->SetAllowDblClickToggle(false);
  box->SetImages(images);
  box->SetTabWidth(12);
  const struct {
    const char* Text;
    TcxCheckBoxState State;
    bool Enabled;
    int32_t ImageIndex, Tag;
  } entries[] = {{"Альфа", cbsChecked, true, -1, 0}, {"Бета", cbsGrayed, false, 0, 0}, {"Гамма", cbsUnchecked, true, 1, 7}};
  for (const auto& e : entries) {
    TcxCheckListBoxItem* item = box->Items()->Add();
    item->SetText(e.Text);
    item->SetState(e.State);
    item->SetEnabled(e.Enabled);
    item->SetImageIndex(e.ImageIndex);
    item->SetTag(e.Tag);
  }
  box->SetOnClickCheck(TcxClickCheckEvent(Written, &TListControlsForm::ClickCheck));
  box->OnEditValueChanged = TNotifyEvent(Written, &TListControlsForm::EditValueChanged);

  const String text = RoundTrip();
  for (const char* line : {"EditValueFormat = cvfStatesString", "AllowGrayed = True", "AllowDblClickToggle = False",
                           "Images = Pictures", "TabWidth = 12", "Items = <", "State = cbsGrayed", "Enabled = False",
                           "ImageIndex = 1", "Tag = 7", "OnClickCheck = ClickCheck",
                           "OnEditValueChanged = EditValueChanged"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  EXPECT_FALSE(Has(text, "EditValue =")) << text;
  // The format comes before the entries, so that a grayed state is read into a format that keeps it.
  EXPECT_LT(text.find("EditValueFormat"), text.find("Items = <"));

  auto* copy = ReadOne<TcxCheckListBox>("Checks");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Items()->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TcxCheckListBoxItem* item = copy->Items()->GetItem(i);
    EXPECT_EQ(item->Text(), entries[i].Text);
    EXPECT_EQ(item->State(), entries[i].State);
    EXPECT_EQ(item->Enabled(), entries[i].Enabled);
    EXPECT_EQ(item->ImageIndex(), entries[i].ImageIndex);
    EXPECT_EQ(item->Tag(), entries[i].Tag);
  }
  EXPECT_EQ(copy->Images(), Read->FindComponent("Pictures"));
  EXPECT_EQ(VarToStr(copy->EditValue()), VarToStr(box->EditValue()));
  // The stored handler hears a click on a check; the grayed step is allowed in this format.
  Read->Heard.clear();
  auto* inner = copy->InnerCheckListBox();
  const RECT check = inner->GetCheckRect(inner->ItemRect(2), false);
  const POINT at = inner->ClientToScreen(POINT{(check.left + check.right) / 2, (check.top + check.bottom) / 2});
  headless::Click(at.x, at.y);
  Idle();
  EXPECT_EQ(Read->Heard, (std::vector<std::string>{"value", "check 2: 0->2"}));
  // Double clicks on a text do not toggle: AllowDblClickToggle was stored off.
  const RECT row = inner->ItemRect(0);
  headless::DoubleClickAt(inner->Handle(), row.right - 10, (row.top + row.bottom) / 2);
  Idle();
  EXPECT_EQ(copy->Items()->GetItem(0)->State(), cbsChecked);
}

}  // namespace list_forms_test
