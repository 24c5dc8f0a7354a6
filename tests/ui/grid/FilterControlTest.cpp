// The filter control over a table view: the tree read from and written to the view's filter, editing it by
// keys, clicks and the row menu, applying, the ".flt" stream with damaged files, and its picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "MutationLoop.h"
#include "rtl/Streams.h"
#include "rtl/StringLists.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxEdit.h"
#include "ui/grid/cxFilterControl.h"
#include "ui/grid/cxGridTableView.h"

namespace grid_test {
namespace {

// Drives a filter control linked to a three-column, four-row table view, calling its methods
// directly or sending keys and clicks through the headless backend. Data runs both ways: linking
// the view reads its filter criteria into a tree of rows, and applying writes the tree back. The
// tests read that tree by row index, where row 0 is the root and nested rows follow their group.
// The members are shared state, built in SetUp with the grid and view first, because the control
// links to the view. Idle after an input lets pending work finish before the checks.
class FilterControlTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    Grid = MakeGrid(400, 200);
    View = MakeView();
    Control = New<TcxFilterControl>(Form);
    Control->SetParent(Form);
    Control->SetBounds(0, 210, 560, 180);
    Control->Font()->SetName("DejaVu Sans");
    Control->Font()->SetHeight(-11);
    Control->SetLinkComponent(View);
    Idle();
  }

  // The Size column gets its integer value type before any value is stored, so its values compare
  // as numbers. The rows are chosen for the filters below: the last two names differ only in the
  // characters standing where the wildcards % and _ stand in the other, and both cities appear
  // twice.
  TcxGridTableView* MakeView() {
    auto* view = New<TcxGridTableView>(Form);
    view->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size", "City"}) view->CreateColumn()->SetCaption(caption);
    view->Columns(1)->DataBinding()->SetValueType("TcxIntegerValueType");
    AddLevel(Grid, view);
    TcxCustomDataController* dc = view->DataController();
    const std::vector<std::vector<Variant>> rows = {
        {Variant(String("beta")), Variant(int32_t(2)), Variant(String("Riga"))},
        {Variant(String("alpha")), Variant(int32_t(10)), Variant(String("Oslo"))},
        {Variant(String("it's 50%_off")), Variant(int32_t(1)), Variant(String("Riga"))},
        {Variant(String("it's 50X-off")), Variant(int32_t(5)), Variant(String("Oslo"))}};
    // The record count has to be set before SetValue can address a record. The update bracket
    // makes the whole fill one change.
    dc->BeginUpdate();
    dc->SetRecordCount(static_cast<int32_t>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) dc->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), rows[r][c]);
    dc->EndUpdate();
    return view;
  }

  TcxDataFilterCriteria* Filter() { return View->DataController()->Filter(); }
  // The row getters cast dynamically, so a row of the other kind comes back as null. A test that
  // isn't sure of the tree's shape asserts on the result before using it.
  TcxConditionViewInfo* Condition(int32_t ARow) { return dynamic_cast<TcxConditionViewInfo*>(Control->Rows(ARow)); }
  TcxGroupViewInfo* Group(int32_t ARow) { return dynamic_cast<TcxGroupViewInfo*>(Control->Rows(ARow)); }
  void Key(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  // Control is held down around the key press and released before Idle, so a later key is not
  // taken as a Ctrl combination.
  void CtrlKey(int AKey) {
    headless::KeyDown(VK_CONTROL);
    headless::KeyPress(AKey);
    headless::KeyUp(VK_CONTROL);
    Idle();
  }
  // A condition row whose values are set as a value editor would leave them.
  static void SetValues(TcxConditionViewInfo* ACondition, TcxFilterEditOperator AOperator,
                        const std::vector<std::pair<Variant, String>>& AValues) {
    // The operator is set first because it may bring its own number of values. Clearing after it
    // leaves exactly the values passed in.
    ACondition->SetOperator(AOperator);
    ACondition->Values.clear();
    for (const auto& v : AValues) ACondition->AddValue(v.first, v.second);
  }
  // The filter: Name like "a%" and (Size between 1 and 5 or City in (Riga, Oslo)).
  void BuildSample() {
    TcxDataFilterCriteria* filter = Filter();
    // The nested conditions are added to the group that AddItemList returns, while a null parent
    // means the root. The numbers are criteria kinds and not the control's operator values: 6 is
    // read back as fcoLike, 8 as fcoBetween and 10 as fcoInList. Kinds 8 and 10 take a variant
    // array, with the display texts joined by semicolons.
    filter->BeginUpdate();
    filter->Clear();
    filter->AddItem(nullptr, View->Columns(0), 6, Variant(String("a%")), "a%");
    TcxFilterCriteriaItemList* group = filter->Root()->AddItemList(fboOr);
    filter->AddItem(group, View->Columns(1), 8, VarArrayOf({Variant(int32_t(1)), Variant(int32_t(5))}), "1;5");
    filter->AddItem(group, View->Columns(2), 10, VarArrayOf({Variant(String("Riga")), Variant(String("Oslo"))}),
                    "Riga;Oslo");
    filter->EndUpdate();
  }
  std::string SavedFilter() {
    return mutation::Saved([&](TStream* s) { Control->SaveToStream(s); });
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
  TcxFilterControl* Control = nullptr;
};

TEST_F(FilterControlTest, AnEmptyFilterShowsOnlyTheRoot) {
  EXPECT_EQ(Control->RowCount(), 1);
  EXPECT_EQ(Control->GetFilterText(), String());
  EXPECT_EQ(Control->GetFilterCaption(), String());
  EXPECT_EQ(Control->Root()->Caption, String("<источник>"));
  EXPECT_EQ(Control->Root()->ButtonText, String("Фильтр"));
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtBoolOperator);
}

// The sample gives five rows in depth-first order: 0 the root, 1 Name, 2 the OR group, 3 Size and
// 4 City. Linking the same view again makes the control read the filter that was built after
// SetUp. Comparing both text forms with the view's own criteria shows that nothing is lost in the
// tree.
TEST_F(FilterControlTest, TheTreeMirrorsTheLinksCriteriaAndBuildsTheirTextForm) {
  BuildSample();
  Control->SetLinkComponent(View);
  ASSERT_EQ(Control->RowCount(), 5);
  ASSERT_NE(Condition(1), nullptr);
  EXPECT_EQ(Condition(1)->ItemCaption, String("Name"));
  EXPECT_EQ(Condition(1)->Operator, fcoLike);
  ASSERT_NE(Group(2), nullptr);
  EXPECT_EQ(Group(2)->BoolOperator, fboOr);
  EXPECT_EQ(Group(2)->Level(), 1);
  EXPECT_EQ(Condition(3)->Operator, fcoBetween);
  ASSERT_EQ(Condition(3)->Values.size(), 2u);
  EXPECT_EQ(Condition(3)->Values[1].ValueText, String("5"));
  EXPECT_EQ(Condition(4)->Operator, fcoInList);
  ASSERT_EQ(Condition(4)->Values.size(), 2u);
  EXPECT_EQ(Condition(4)->Values[1].ValueText, String("Oslo"));
  EXPECT_EQ(Control->GetFilterText(), Filter()->GetFilterText());
  EXPECT_EQ(Control->GetFilterCaption(), Filter()->GetFilterCaption());
  EXPECT_TRUE(Control->AreRowsComplete());
}

// The values go in as 10 and 5, which is already ascending as text, since "10" sorts before "5".
// Getting 5 and 10 back therefore shows a numeric comparison, and the display text "5;10" shows
// that the texts are swapped along with the values.
TEST_F(FilterControlTest, BetweenValuesAreWrittenInAscendingOrder) {
  Control->AddCondition(nullptr);
  TcxConditionViewInfo* condition = Condition(1);
  condition->SetItem(1);
  SetValues(condition, fcoBetween, {{Variant(int32_t(10)), "10"}, {Variant(int32_t(5)), "5"}});
  ASSERT_TRUE(Control->BuildCriteria());
  auto* item = dynamic_cast<TcxFilterCriteriaItem*>(Control->Criteria()->Root()->Items(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->OperatorKind(), 8);
  EXPECT_EQ(item->Value()[0].AsInteger(), 5);
  EXPECT_EQ(item->Value()[1].AsInteger(), 10);
  EXPECT_EQ(item->DisplayValue(), String("5;10"));
}

// One long session in which each step starts from the focus the previous one left, so steps can't
// be reordered or removed on their own. Left and Right move between the parts of a row, Up and
// Down between rows and the add button below the last one.
TEST_F(FilterControlTest, KeysAddConditionsMoveTheFocusAndRemoveRows) {
  // Keys go to the focused window, so the control takes the focus before the first key is sent.
  Control->SetFocus();
  Idle();
  Key(VK_INSERT);
  ASSERT_EQ(Control->RowCount(), 2);
  EXPECT_EQ(Control->FocusedInfo().Row, Control->Rows(1));
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtItem);
  EXPECT_EQ(Condition(1)->ItemCaption, String("Name"));
  EXPECT_EQ(Condition(1)->Operator, fcoLike) << "a string item starts with like";
  Key(VK_RIGHT);
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtOperator);
  Key(VK_RIGHT);
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtValue);
  Key(VK_DOWN);
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtAddCondition) << "down from the last row";
  Key(VK_UP);
  EXPECT_EQ(Control->FocusedInfo().Row, Control->Rows(1));
  Key(VK_LEFT);
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtButton);
  Key(VK_LEFT);
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtButton) << "left on a row button does nothing";
  // A nested group through the row menu, then Ctrl+Delete on its only condition takes the group too.
  Control->MenuClick(1);
  // The menu command adds a group together with a first condition inside it, so the two rows
  // become four: root, the old condition, the group at level 1 and its condition at level 2. The
  // focus lands on the new condition, which the next key relies on.
  ASSERT_EQ(Control->RowCount(), 4);
  EXPECT_NE(Group(2), nullptr);
  EXPECT_EQ(Control->FocusedInfo().Row, Control->Rows(3));
  EXPECT_EQ(Control->Rows(3)->Level(), 2);
  // Deleting the last condition of a group removes the group as well, so the count drops by two,
  // from 4 to 2, and no empty group is left behind.
  CtrlKey(VK_DELETE);
  EXPECT_EQ(Control->RowCount(), 2);
  EXPECT_EQ(Control->FocusedInfo().Row, Control->Rows(1));
  // "Очистить все" on the root's menu.
  Key(VK_UP);
  EXPECT_EQ(Control->FocusedInfo().Row, Control->Root());
  Control->MenuClick(3);
  EXPECT_EQ(Control->RowCount(), 1);
}

TEST_F(FilterControlTest, ClickingAnOperatorOffersTheItemsOperatorsAndTheChoiceFitsTheValues) {
  Control->AddCondition(nullptr);
  TcxConditionViewInfo* condition = Condition(1);
  condition->SetItem(1);  // Size, an integer: no like
  EXPECT_EQ(condition->Operator, fcoEqual);
  Idle();
  // The rectangle is read only after Idle, once the new row has been laid out. The click then
  // lands in the middle of the operator text.
  const RECT r = condition->OperatorRect;
  headless::ClickAt(Control->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Idle();
  ASSERT_EQ(Control->EditingState(), fesOperatorList);
  TStringList* items = Control->InplaceCombo()->Properties()->Items();
  std::vector<String> texts;
  for (int32_t i = 0; i < items->Count(); ++i) texts.push_back(items->Strings(i));
  // Operators are listed in their numeric order, leaving out the two like operators that an
  // integer item doesn't support. That makes twelve lines, and between, the ninth, has index 8
  // below.
  const std::vector<String> expected = {"равно", "не равно", "меньше", "меньше или равно", "больше",
                                        "больше или равно", "пустой", "непустой", "между", "не между", "в", "не в"};
  EXPECT_EQ(texts, expected);
  Control->InplaceCombo()->SetItemIndex(8);  // между
  // Setting the index in code does not close a drop-down list as a user's pick would, so the
  // close-up handler is called by hand. It takes over the choice, hides the combo box and moves
  // the focus to the value.
  Control->ComboCloseUp();
  EXPECT_EQ(condition->Operator, fcoBetween);
  EXPECT_EQ(condition->Values.size(), 2u) << "between gets its second value";
  EXPECT_EQ(Control->FocusedInfo().HitTest, fhtValue);
  EXPECT_EQ(Control->EditingState(), fesNone);
  EXPECT_FALSE(Control->InplaceCombo()->Visible());
}

TEST_F(FilterControlTest, TypingOnAValueEditsItAndEscapeKeepsTheOldValue) {
  Control->SetFocus();
  Key(VK_INSERT);
  TcxConditionViewInfo* condition = Condition(1);
  SetValues(condition, fcoEqual, {{Variant(String("beta")), "beta"}});
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  ASSERT_EQ(Control->FocusedInfo().HitTest, fhtValue);
  // The first character both opens the editor and becomes its text, replacing the old "beta". The
  // rest is typed into the open editor, so "o" and "slo" make "oslo", which Return stores.
  headless::TypeText("o");
  Idle();
  ASSERT_NE(Control->ValueEditor(), nullptr);
  EXPECT_EQ(Control->EditingState(), fesValue);
  headless::TypeText("slo");
  Key(VK_RETURN);
  EXPECT_EQ(Control->ValueEditor(), nullptr);
  EXPECT_EQ(VarToStr(condition->Values[0].Value), String("oslo"));
  headless::TypeText("x");
  Idle();
  ASSERT_NE(Control->ValueEditor(), nullptr);
  Key(VK_ESCAPE);
  EXPECT_EQ(Control->ValueEditor(), nullptr);
  EXPECT_EQ(VarToStr(condition->Values[0].Value), String("oslo"));
}

TEST_F(FilterControlTest, ApplyingCopiesTheTreeIntoTheViewAndFiresTheEvent) {
  int applied = 0;
  Control->OnApplyFilter = TNotifyEvent([&](TObject* Sender) {
    EXPECT_EQ(Sender, Control);
    ++applied;
  });
  Control->AddCondition(nullptr);
  // Read as a pattern, this value would also match "it's 50X-off", with % taking the X and _ the
  // dash, and two rows would pass. As an equality it must match its own row alone, which is why
  // one visible row is expected after the filter is switched on.
  SetValues(Condition(1), fcoEqual, {{Variant(String("it's 50%_off")), "it's 50%_off"}});
  Control->ApplyFilter();
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(Filter()->Root()->Count(), 1);
  Filter()->SetActive(true);
  Idle();
  // The quote, "%" and "_" of an equality value match literally.
  EXPECT_EQ(View->DataController()->GetRowCount(), 1);
  EXPECT_EQ(Control->RowCount(), 2) << "the tree is rebuilt from what the view holds";
  EXPECT_EQ(Control->GetFilterText(), Filter()->GetFilterText());
}

TEST_F(FilterControlTest, AnIncompleteRowRefusesToApplyAndNamesTheRow) {
  // A condition whose item has no caption counts as incomplete. The caption is cleared before the
  // control reads the filter, so the City row comes into the tree without one.
  View->Columns(2)->SetCaption("");
  BuildSample();
  Control->SetLinkComponent(View);
  const String before = Filter()->GetFilterText();
  int applied = 0;
  Control->OnApplyFilter = TNotifyEvent([&](TObject*) { ++applied; });
  // The sample's City condition (row 4 under the root) has lost its caption; a new row on Name is complete.
  Control->AddCondition(nullptr);
  // The sample's five rows plus the new one, which goes to the end of the root as row 5. Row
  // indexes count the root as 0, so the City row is the 4 named in the error message.
  ASSERT_EQ(Control->RowCount(), 6);
  EXPECT_TRUE(Control->Rows(5)->IsReady());
  EXPECT_FALSE(Control->Rows(4)->IsReady());
  EXPECT_FALSE(Control->AreRowsComplete());
  try {
    Control->ApplyFilter();
    FAIL() << "no error";
  } catch (const EcxFilterControlError& e) {
    EXPECT_EQ(e.Message(), String("Условие в строке 4 не заполнено: выберите поле и оператор"));
  }
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(Filter()->GetFilterText(), before);
  // Saving obeys the same rule as applying: a tree with an incomplete row can't be written to a
  // file either.
  TStringStream stream;
  EXPECT_THROW(Control->SaveToStream(&stream), EcxFilterControlError);
}

TEST_F(FilterControlTest, TheLinkGoingAwayUnlinksTheControl) {
  BuildSample();
  Control->SetLinkComponent(View);
  TComponent* other = New<TComponent>(Form);
  Control->SetLinkComponent(other);
  EXPECT_EQ(Control->LinkComponent(), View) << "a component without the link contract is ignored";
  // Freeing the view must make the control drop its link and its conditions by itself. The
  // fixture's pointer is cleared too, since Filter would otherwise go through a freed view.
  View->Free();
  View = nullptr;
  EXPECT_EQ(Control->LinkComponent(), nullptr);
  EXPECT_EQ(Control->RowCount(), 1);
  EXPECT_FALSE(Control->HasItems());
  // Forces a repaint with no link, which would fail if drawing still reached for the view.
  Control->Invalidate();
  Idle();
  other->Free();
}

TEST_F(FilterControlTest, ANullStringSetBeforeTheWindowIsKept) {
  auto* control = New<TcxFilterControl>(Form);
  EXPECT_EQ(control->NullString(), String("<пусто>"));
  EXPECT_FALSE(control->IsNullStringStored());
  // The text is set while the control has no parent and so no window. HandleNeeded then creates
  // the window, and that step must not bring back the default. Only a text other than the default
  // counts as stored.
  control->SetNullString("(нет)");
  control->SetParent(Form);
  control->HandleNeeded();
  EXPECT_EQ(control->NullString(), String("(нет)"));
  EXPECT_TRUE(control->IsNullStringStored());
  control->Free();
}

TEST_F(FilterControlTest, AFilterFileRoundTripsAndOneNamingOtherItemsIsRefused) {
  BuildSample();
  Control->SetLinkComponent(View);
  const String text = Control->GetFilterText();
  const std::string saved = SavedFilter();
  Control->Clear();
  ASSERT_EQ(Control->RowCount(), 1);
  TStringStream in(saved);
  Control->LoadFromStream(&in);
  EXPECT_EQ(Control->RowCount(), 5);
  EXPECT_EQ(Control->GetFilterText(), text);
  // A view whose items carry other IDs: the file is refused and the tree stays as it was.
  TcxGridTableView* other = New<TcxGridTableView>(Form);
  other->SetParentComponent(Grid);
  other->CreateColumn()->SetCaption("Only");
  for (int i = 0; i < 5; ++i) other->Columns(0)->SetID(100 + i);
  auto* second = New<TcxFilterControl>(Form);
  second->SetParent(Form);
  second->SetLinkComponent(other);
  // Gives the second control a tree of its own. With two rows present, a refused file that had
  // cleared the tree would show up in the count.
  second->AddCondition(nullptr);
  const String kept = second->GetFilterText();
  TStringStream again(saved);
  try {
    second->LoadFromStream(&again);
    FAIL() << "no error";
  } catch (const EcxFilterControlError& e) {
    EXPECT_EQ(e.Message(), String("Не могу построить фильтр из источника"));
  }
  EXPECT_EQ(second->RowCount(), 2);
  EXPECT_EQ(second->GetFilterText(), kept);
  second->Free();
  other->Free();
}

TEST_F(FilterControlTest, DamagedFilterFilesFailCleanlyAndLeaveTheTree) {
  BuildSample();
  Control->SetLinkComponent(View);
  const std::string saved = SavedFilter();
  const String text = Control->GetFilterText();
  mutation::Limits limits;
  limits.Inputs = 1500;
  mutation::Run(
      saved,
      [&](const std::string& bytes) {
        TStringStream in(bytes);
        try {
          Control->LoadFromStream(&in);
        } catch (const Exception& e) {
          // Whatever the damage, the error must be the filter control's own type. Any other
          // exception from a lower layer is reported with its message. The rethrow after the
          // checks hands the refusal on to mutation::Run.
          EXPECT_TRUE(dynamic_cast<const EcxFilterControlError*>(&e) != nullptr) << e.Message();
          EXPECT_EQ(Control->GetFilterText(), text) << "a refused file leaves the tree";
          throw;
        }
        // An accepted file rebuilt the tree: put the sample back for the next input.
        TStringStream back(saved);
        // A refused input leaves through the rethrow and needs no restoring. An accepted one may
        // have changed the tree, and the comparison with the sample's text would then fail for the
        // next refused input.
        Control->LoadFromStream(&back);
      },
      limits);
}

TEST_F(FilterControlTest, PictureOfNestedGroups) {
  BuildSample();
  Control->SetLinkComponent(View);
  // The control is made taller than in SetUp, 230 instead of 180, so that all six rows show
  // without scrolling.
  Control->SetBounds(0, 0, 560, 230);
  // Passing the group's row adds the condition inside that group and not at the root.
  Control->AddCondition(Control->Rows(2));
  Control->SetFocus();
  Idle();
  ASSERT_EQ(Control->RowCount(), 6);
  Control->Repaint();
  Idle();
  EXPECT_EQ(Control->TopRow(), 0) << "the whole tree fits";
  const RECT button = Control->Rows(3)->ButtonRect;
  EXPECT_GT(button.left, Control->Rows(2)->ButtonRect.left) << "a nested row is indented";
  EXPECT_TRUE(headless::SavePng(Control->Handle(), ArtifactPath("filter-control-nested-groups.png").c_str()));
}

}  // namespace
}  // namespace grid_test
