// The lookup combo box over an in-memory list on the headless screen: list sizes (column widths, rows
// snapped to whole rows), list field names, no columns, the open drop-down with typing and choosing a row,
// the editor-kind registration, the list source refusals, and a picture of it open.

#include <gtest/gtest.h>

#include <string>

#include "Artifacts.h"
#include "LookupComboScreen.h"
#include "LookupTestData.h"
#include "db/DB.h"
#include "memdata/dxmdaset.h"
#include "ui/data/cxDBData.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxDBEdit.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "winapi/Headless.h"

namespace {

class LookupComboBoxTest : public LookupComboScreenTest {
protected:
  LookupComboBoxTest() : LookupComboScreenTest({&cxLookupComboBoxUnit}) {}
  void SetUp() override {
    LookupComboScreenTest::SetUp();
    Form->SetBounds(40, 40, 420, 360);
    // The tests below rely on the key of a city being its place in this list, counted from 1: 3 is
    // "Барнаул", 7 is "Калуга", 9 is "Москва". They also rely on there being twelve rows, three of
    // which begin with "К".
    FillCityTable(List, {{"ARH", "Архангельск"}, {"AST", "Астрахань"}, {"BRN", "Барнаул"}, {"VLD", "Владимир"},
                         {"VRN", "Воронеж"}, {"KZN", "Казань"}, {"KLG", "Калуга"}, {"KRS", "Курск"},
                         {"MSK", "Москва"}, {"NSK", "Новосибирск"}, {"OMS", "Омск"}, {"PRM", "Пермь"}});
    // The list has to be filled before this call. Tests that need more than the name column set
    // the field names again.
    MakeCombo("NAME", 180);
    Idle();
  }
};

TEST_F(LookupComboBoxTest, PreferredWidthIsTheSumOfTheColumnWidths) {
  // The three names create the three columns, which must exist before their widths can be set.
  P()->SetListFieldNames("ID;CODE;NAME");
  const int32_t widths[] = {64, 80, 100};
  for (int32_t i = 0; i < 3; ++i) P()->ListColumns()->Items(i)->SetWidth(widths[i]);
  // 64 + 80 + 100 = 244; the properties and the lookup data must both report this sum.
  EXPECT_EQ(P()->GetListPreferredWidth(), 244);
  EXPECT_EQ(Combo->LookupData()->GetListPreferredSize().cx, 244);
}

TEST_F(LookupComboBoxTest, ListHeightSnapsToWholeRows) {
  // The row and header heights are read from the grid, so the expected sizes hold for whatever
  // font is in use.
  const int32_t row = Grid()->RowHeight();
  const int32_t header = Grid()->HeaderHeight();
  ASSERT_GT(row, 0);
  ASSERT_GT(header, 0);
  struct Case {
    int32_t Requested;
    int32_t Snapped;
  };
  // With a header of 20 and rows of 17, for example, a request of 87 (three rows and 16 pixels)
  // becomes 71, and a request of 21 grows to 37.
  const Case cases[] = {
      {header + 3 * row, header + 3 * row},
      {header + 3 * row + row - 1, header + 3 * row},
      {header + 1, header + row},              // at least one row
      {header + 40 * row, header + 12 * row},  // at most the rows there are
  };
  for (const Case& c : cases) {
    SIZE size{200, c.Requested};
    // The size is passed in and changed in place: the result says the resize may go on, and cy
    // then holds the snapped height.
    EXPECT_TRUE(Combo->LookupData()->CanResizeList(size, 0));
    EXPECT_EQ(size.cy, c.Snapped) << c.Requested;
  }
  // A smaller room replaces the request before snapping.
  SIZE size{200, header + 10 * row};
  // The room of two rows and 5 pixels wins over the ten rows asked for, and the 5 pixels are then
  // cut off.
  Combo->LookupData()->CanResizeList(size, header + 2 * row + 5);
  EXPECT_EQ(size.cy, header + 2 * row);
  // The preferred height is DropDownRows rows, fewer when the list is shorter.
  P()->SetDropDownRows(5);
  EXPECT_EQ(Combo->LookupData()->GetListPreferredSize().cy, header + 5 * row);
  // Thirty rows are allowed but the list has twelve, so twelve decide the height.
  P()->SetDropDownRows(30);
  EXPECT_EQ(Combo->LookupData()->GetListPreferredSize().cy, header + 12 * row);
}

TEST_F(LookupComboBoxTest, ListFieldNamesMakeColumnsInOrder) {
  P()->SetListFieldIndex(0);
  P()->SetListFieldNames("CODE;NAME");
  ASSERT_EQ(P()->ListColumns()->Count(), 2);
  EXPECT_EQ(P()->ListColumns()->Items(0)->FieldName(), "CODE");
  EXPECT_EQ(P()->ListColumns()->Items(1)->FieldName(), "NAME");
  // No caption was set, so the column shows its field name.
  EXPECT_EQ(P()->ListColumns()->Items(1)->Caption(), "NAME");
  // The list field index picks the column whose text the editor shows, so key 6 appears as a name
  // and not as a code.
  P()->SetListFieldIndex(1);
  Combo->SetEditValue(Variant(6));
  EXPECT_EQ(Combo->Text(), "Казань");
  P()->SetListFieldNames("CODE");
  // Index 1 no longer exists with a single column and falls back to 0. The key stays 6, so the
  // text turns from the name into the code.
  EXPECT_EQ(P()->ListFieldIndex(), 0);
  EXPECT_EQ(Combo->Text(), "KZN");
}

TEST_F(LookupComboBoxTest, NoColumnsNoTextNothingFound) {
  // An empty name list leaves no columns, which the effective index reports as -1.
  P()->SetListFieldNames("");
  EXPECT_EQ(P()->GetEffectiveListFieldIndex(), -1);
  Combo->SetEditValue(Variant(3));
  EXPECT_EQ(Combo->Text(), "");
  // "Ба" begins "Барнаул", so the name column would find it; the search fails only because there
  // is no column to search.
  String text = "Ба", tail;
  EXPECT_FALSE(Combo->LookupData()->LocateText(text, tail));
}

TEST_F(LookupComboBoxTest, OpenListFiltersWhileTypingAndChoosesARow) {
  Open();
  ASSERT_TRUE(Combo->DroppedDown());
  EXPECT_EQ(Grid()->Parent(), Combo->PopupWindow());
  EXPECT_TRUE(Combo->LookupData()->Visible());
  const int32_t fullHeight = Grid()->Height();
  // DropDownRows was not set here, so its default decides: eight of the twelve rows.
  EXPECT_EQ(fullHeight, Grid()->GetHeightForRows(8));
  headless::TypeText("к");
  Idle();
  EXPECT_EQ(Combo->Text(), "Казань");
  // The lower-case letter matches "Казань", "Калуга" and "Курск"; the first completes the text,
  // and the popup shrinks to three rows.
  EXPECT_EQ(Grid()->DataController()->GetRowCount(), 3);
  EXPECT_EQ(Grid()->Height(), Grid()->GetHeightForRows(3));
  headless::KeyPress(VK_DOWN);
  Idle();
  // "Калуга" follows "Казань" in the filtered list and in the full one, so the step gives the same
  // row either way.
  EXPECT_EQ(Combo->Text(), "Калуга");
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_FALSE(Combo->LookupData()->Visible());
  // Closing must undo what opening and typing did: the filter is gone, so all twelve rows are
  // back, and no lock on the properties remains.
  EXPECT_EQ(Grid()->DataController()->GetRowCount(), 12);
  EXPECT_EQ(P()->LockCount(), 0);
  ASSERT_FALSE(VarIsNull(Combo->EditValue()));
  EXPECT_EQ(Combo->EditValue().AsInteger(), 7);
}

TEST_F(LookupComboBoxTest, ClickOnARowChoosesIt) {
  Open();
  ASSERT_TRUE(Combo->DroppedDown());
  // Rows counts from 0, so this is the fourth row, the city with key 4. The point is worked out at
  // once, before any mouse message can make the grid lay out its rows anew.
  const TcxLookupGridRowViewInfo& row = Grid()->ViewInfo()->Rows[3];
  const POINT p = Grid()->ClientToScreen(POINT{20, (row.Bounds.top + row.Bounds.bottom) / 2});
  // The press and the release take no position, so the pointer has to be over the row first.
  headless::MouseMove(p.x, p.y);
  Idle();
  headless::MouseDown();
  Idle();
  // The press keeps the popup open (the editor keeps the focus); the release over the row chooses it.
  EXPECT_TRUE(Combo->DroppedDown());
  headless::MouseUp();
  Idle();
  EXPECT_FALSE(Combo->DroppedDown());
  EXPECT_EQ(Combo->Text(), "Владимир");
  EXPECT_EQ(Combo->EditValue().AsInteger(), 4);
}

TEST_F(LookupComboBoxTest, RegisteredAsAnEditorKind) {
  TcxRegisteredClasses* kinds = GetRegisteredEditProperties();
  bool found = false;
  // The place in the registry is not fixed, so the kind is searched for by its class; the flag
  // makes the test fail if it is not there at all.
  for (int32_t i = 0; i < kinds->Count(); ++i)
    if (kinds->Items(i) == TcxLookupComboBoxProperties::StaticClass()) {
      found = true;
      EXPECT_EQ(kinds->Descriptions(i), "LookupComboBox|Represents a lookup combo box control");
    }
  EXPECT_TRUE(found);
}

TEST_F(LookupComboBoxTest, ListSourceRefusedWhileALookupFieldDefinesIt) {
  auto* orders = New<TdxMemData>(Form);
  AddDataSetField<TIntegerField>(orders, "CITY_ID");
  auto* lookup = AddDataSetField<TStringField>(orders, "CITY_NAME", 40);
  // These settings make CITY_NAME a lookup: the value of CITY_ID is sought in the ID field of
  // List, and NAME is the result.
  lookup->SetFieldKind(fkLookup);
  lookup->SetKeyFields("CITY_ID");
  lookup->SetLookupDataSet(List);
  lookup->SetLookupKeyFields("ID");
  lookup->SetLookupResultField("NAME");
  auto* provider = New<TcxCustomDBEditDefaultValuesProvider>(nullptr);
  provider->SetField(lookup);
  P()->SetDefaultValuesProvider(provider);
  // After the provider is set, Changed makes the properties take their list from the field it
  // carries.
  P()->Changed();
  EXPECT_EQ(P()->ListSource(), nullptr);
  // While the field defines the list, a source set by hand would compete with it, so setting one
  // raises an error.
  EXPECT_THROW(P()->SetListSource(Source), EcxEditError);
  // The text of a key is still found, now through the field's definition: key 9 is "Москва".
  EXPECT_EQ(Combo->Properties()->GetKeyDisplayText(Variant(9)), "Москва");
  // The order matters: the field is taken out first, then the properties let go of the provider,
  // and only then is it freed. It has no owner, so the test must free it.
  provider->SetField(nullptr);
  P()->Changed();
  P()->SetDefaultValuesProvider(nullptr);
  provider->Free();
  EXPECT_FALSE(P()->IsDefinedByField());
}

TEST_F(LookupComboBoxTest, PictureOfTheOpenList) {
  P()->SetListFieldNames("CODE;NAME");
  P()->SetListFieldIndex(1);
  P()->ListColumns()->Items(0)->SetWidth(50);
  P()->ListColumns()->Items(1)->SetWidth(150);
  P()->SetDropDownRows(6);
  Combo->SetEditValue(Variant(3));
  Open();
  ASSERT_TRUE(Combo->DroppedDown());
  // From key 3 the step goes to key 4, "Владимир".
  headless::KeyPress(VK_DOWN);
  Idle();
  const std::string path = ArtifactPath("lookup-combo-box.png");
  // Only the saving is checked, not what the picture shows; it is taken before ClosePopup so that
  // the list is still open.
  EXPECT_TRUE(headless::SavePng(nullptr, path.c_str()));
  EXPECT_EQ(Combo->Text(), "Владимир");
  Combo->ClosePopup(false);
  Idle();
}

}  // namespace

namespace {

TEST_F(LookupComboBoxTest, TypedCharactersAreCheckedByTheListFieldNotTheBoundField) {
  // An editor bound to a key field of integers gets that field's defaults: alone, it takes digits only.
  auto* edited = New<TdxMemData>(Form);
  AddDataSetField<TIntegerField>(edited, "CITY");
  edited->Open();
  auto* provider = New<TcxCustomDBEditDefaultValuesProvider>(nullptr);
  provider->SetField(edited->FieldByName("CITY"));
  P()->SetDefaultValuesProvider(provider);
  // Asked directly, the provider refuses the letter, so when the combo accepts it below, the
  // answer cannot come from the bound field.
  EXPECT_FALSE(provider->IsValidChar('M'));
  // What is typed is the list field's text: names take letters, an ID list field takes digits only.
  EXPECT_TRUE(Combo->IsValidChar(U'M'));
  P()->SetListFieldNames("ID");
  EXPECT_FALSE(Combo->IsValidChar(U'M'));
  EXPECT_TRUE(Combo->IsValidChar(U'7'));
  Combo->SetFocus();
  Idle();
  headless::TypeText("M5");
  Idle();
  // The letter is dropped and the digit passes, so real typing follows the same rule as
  // IsValidChar.
  EXPECT_EQ(Combo->Text(), "5");
  // Without a list field every character goes.
  P()->SetListFieldNames("");
  EXPECT_TRUE(Combo->IsValidChar(U'M'));
  // The properties must let go of the provider before it is freed.
  P()->SetDefaultValuesProvider(nullptr);
  provider->Free();
}

}  // namespace
