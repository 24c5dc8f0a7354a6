// The custom filter dialog and the filter builder dialog over a table view, driven inside their modal loops:
// OK, Cancel and Apply paths, refused values and incomplete rows, filter files, remembered bounds, pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "GridTestSupport.h"
#include "ScratchFolder.h"
#include "ui/data/cxCustomData.h"
#include "ui/editors/cxButtons.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxEdit.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/grid/cxFilterControl.h"
#include "ui/grid/cxFilterControlDialog.h"
#include "ui/grid/cxFilterDialog.h"
#include "ui/grid/cxGridTableView.h"

namespace grid_test {
namespace {

// Tests two modal dialogs, the custom filter dialog for one column and the filter builder for the
// whole view. The call that shows a dialog blocks until it closes, so a test first queues a step
// with InDialog and then opens the dialog. The step runs inside the modal loop, finds the dialog
// as the active form, works its controls and closes it with a button. Results are checked after
// the call returns, mostly in the view's filter. Where a test keeps a seen flag, it proves that
// the step ran, since an ASSERT failing in a step leaves only the step.
class FilterDialogsTest : public GridTest {
protected:
  void SetUp() override {
    GridTest::SetUp();
    // The remembered bounds are static and outlive a dialog, so bounds left by an earlier test
    // would change where the builder opens.
    TfmFilterControlDialog::ForgetBounds();
    Grid = MakeGrid(400, 200);
    View = New<TcxGridTableView>(Form);
    View->SetParentComponent(Grid);
    for (const char* caption : {"Name", "Size"}) View->CreateColumn()->SetCaption(caption);
    View->Columns(1)->DataBinding()->SetValueType("TcxIntegerValueType");
    AddLevel(Grid, View);
    TcxCustomDataController* dc = View->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(3);
    // Record r gets the Size r + 1, so alpha is 1, beta 2 and al_pha 3. The underscore in the last
    // name is there for the wildcard test.
    const char* names[] = {"alpha", "beta", "al_pha"};
    for (int r = 0; r < 3; ++r) {
      dc->SetValue(r, 0, Variant(String(names[r])));
      dc->SetValue(r, 1, Variant(int32_t(r + 1)));
    }
    dc->EndUpdate();
    Idle();
  }
  TcxDataFilterCriteria* Filter() { return View->DataController()->Filter(); }
  template <class T>
  static T* Active() {
    return dynamic_cast<T*>(Screen->ActiveForm());
  }
  // Runs AStep inside the next modal loop.
  static void InDialog(std::function<void()> AStep) { headless::WhenIdle(std::move(AStep)); }
  // Opens the custom dialog the way a column would, with the column's own properties, caption and
  // value type. The result is true after OK and false after Cancel.
  bool ShowFor(int32_t AColumn) {
    TcxGridColumn* column = View->Columns(AColumn);
    return ShowFilterDialog(Filter(), column, column->GetProperties(), column->Caption(),
                            column->DataBinding()->GetValueTypeClass());
  }
  static void SelectOperator(TcxComboBox* ACombo, TcxFilterEditOperator AOperator) {
    // Each line of the operator list carries its operator number in the object slot. Looking the
    // line up by that number works whatever operators the column offers and in whatever order.
    ACombo->SetItemIndex(ACombo->Properties()->Items()->IndexOfObject(reinterpret_cast<TObject*>(intptr_t(AOperator))));
  }

  TcxGrid* Grid = nullptr;
  TcxGridTableView* View = nullptr;
};

// Covers the defaults for a string column with no filter yet: the first line starts with like, the
// second with no operator, and the hints for the two wildcards are visible. Cancel must leave the
// criteria empty.
TEST_F(FilterDialogsTest, AStringColumnOpensWithLikeAndTheWildcardHintsAndCancelChangesNothing) {
  bool seen = false;
  InDialog([&] {
    auto* d = Active<TcxFilterDialog>();
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->Caption(), String("Настройка фильтра"));
    EXPECT_EQ(d->lblTitle->Caption(), String("Показать записи, в которых:"));
    EXPECT_EQ(d->LineOperator(d->cbOperator1), fcoLike);
    EXPECT_EQ(d->cbOperator2->ItemIndex(), 0) << "the empty line";
    EXPECT_TRUE(d->lblSingle->Visible());
    EXPECT_EQ(d->lblSingle->Caption(), String(" _ - любой символ"));
    EXPECT_EQ(d->lblSeries->Caption(), String(" % - любая строка"));
    EXPECT_EQ(d->ClientWidth(), 414);
    EXPECT_TRUE(headless::SavePng(d->Handle(), ArtifactPath("custom-filter-dialog.png").c_str()));
    d->btnCancel->Click();
  });
  EXPECT_FALSE(ShowFor(0));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(Filter()->IsEmpty());
}

TEST_F(FilterDialogsTest, TwoLinesMakeAnOrGroupAndReopeningShowsThem) {
  // Kind 4 is "greater", so this condition reads Size > 1. It has to survive OK, which may replace
  // only the conditions of the Name column.
  Filter()->AddItem(nullptr, View->Columns(1), 4, Variant(int32_t(1)), "1");  // another column's condition stays
  InDialog([&] {
    auto* d = Active<TcxFilterDialog>();
    ASSERT_NE(d, nullptr);
    // The first operator is left alone, because a string column already opens with like.
    d->Edit1->SetEditValue(Variant(String("al_%")));
    SelectOperator(d->cbOperator2, fcoEqual);
    d->Edit2->SetEditValue(Variant(String("beta")));
    d->rbOr->SetChecked(true);
    d->btnOK->Click();
  });
  ASSERT_TRUE(ShowFor(0));
  TcxFilterCriteriaItemList* root = Filter()->Root();
  // The root keeps its AND with two entries: the Size condition that was there before and, after
  // it, a new OR group holding both lines of the dialog.
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->BoolOperatorKind(), fboAnd);
  auto* group = dynamic_cast<TcxFilterCriteriaItemList*>(root->Items(1));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->BoolOperatorKind(), fboOr);
  ASSERT_EQ(group->Count(), 2);
  auto* like = static_cast<TcxFilterCriteriaItem*>(group->Items(0));
  EXPECT_EQ(like->OperatorKind(), 6);
  EXPECT_EQ(VarToStr(like->Value()), String("al_%")) << "like values are stored as typed";
  // The Size condition lets through beta (2) and al_pha (3), and each of them meets one side of
  // the OR group. It is also what drops alpha, whose Size is 1, because al_% would fit that name
  // with p in the place of _.
  Filter()->SetActive(true);
  Idle();
  // "al_%" takes "_" as any one character: alpha does not match, al_pha does; beta by the second line.
  EXPECT_EQ(View->DataController()->GetRowCount(), 2);
  // Two conditions on one column still count as simple when they sit in a group of their own, so
  // the custom dialog can show them again. The second opening checks that both lines and the Or
  // button are restored from the group.
  EXPECT_FALSE(IsFilterControlDialogNeeded(Filter()));
  bool seen = false;
  InDialog([&] {
    auto* d = Active<TcxFilterDialog>();
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_TRUE(d->rbOr->Checked());
    EXPECT_EQ(d->LineOperator(d->cbOperator1), fcoLike);
    EXPECT_EQ(d->LineOperator(d->cbOperator2), fcoEqual);
    d->btnCancel->Click();
  });
  EXPECT_FALSE(ShowFor(0));
  EXPECT_TRUE(seen);
}

TEST_F(FilterDialogsTest, EveryControlOfTheDialogTakesTheGridsLook) {
  TcxLookAndFeel* look = Grid->LookAndFeel();
  // The look is set to values that can be told apart in the check: an Office 11 kind with native
  // style off. The dialog must pass both on to each control listed below.
  look->SetKind(lfOffice11);
  look->SetNativeStyle(false);
  bool seen = false;
  InDialog([&] {
    auto* d = Active<TcxFilterDialog>();
    ASSERT_NE(d, nullptr);
    seen = true;
    struct Case {
      const char* Name;
      TcxLookAndFeel* LookAndFeel;
    } cases[] = {{"cbOperator1", d->cbOperator1->Style()->LookAndFeel()},
                 {"cbOperator2", d->cbOperator2->Style()->LookAndFeel()},
                 {"Edit1", d->Edit1->Style()->LookAndFeel()},
                 {"Edit2", d->Edit2->Style()->LookAndFeel()},
                 {"rbAnd", d->rbAnd->LookAndFeel()},
                 {"rbOr", d->rbOr->LookAndFeel()},
                 {"btnOK", d->btnOK->LookAndFeel()},
                 {"btnCancel", d->btnCancel->LookAndFeel()}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Name);
      EXPECT_EQ(c.LookAndFeel->Kind(), lfOffice11);
      EXPECT_FALSE(c.LookAndFeel->NativeStyle());
    }
    d->btnCancel->Click();
  });
  TcxGridColumn* column = View->Columns(0);
  // The dialog function is called directly here because ShowFor passes no look.
  EXPECT_FALSE(ShowFilterDialog(Filter(), column, column->GetProperties(), column->Caption(),
                                column->DataBinding()->GetValueTypeClass(), look));
  EXPECT_TRUE(seen);
}

TEST_F(FilterDialogsTest, ANumericColumnRefusesTextAndStoresBlanksAsNullEquality) {
  InDialog([&] {
    auto* d = Active<TcxFilterDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->LineOperator(d->cbOperator1), fcoEqual) << "no like for numbers";
    EXPECT_FALSE(d->lblSingle->Visible());
    d->Edit1->SetEditValue(Variant(String("abc")));
    // The close query is called by hand with the result already at mrOk. The exception then
    // arrives inside this step, where it can be caught, and not somewhere in the modal loop.
    d->SetModalResult(mrOk);
    bool canClose = true;
    try {
      d->FormCloseQuery(d, canClose);
      ADD_FAILURE() << "no error";
    } catch (const EcxFilterControlError& e) {
      EXPECT_EQ(e.Message(), String("Неверное значение"));
    }
    // The flag went in as true, so false here means that the handler refused the close before it
    // raised the error.
    EXPECT_FALSE(canClose);
    // Clears the mrOk set above, which would otherwise still stand as the dialog's result and
    // could end the loop before the second half of the test.
    d->SetModalResult(mrNone);
    SelectOperator(d->cbOperator1, fcoBlanks);
    d->Edit1->SetEditValue(Null());
    d->btnOK->Click();
  });
  ASSERT_TRUE(ShowFor(1));
  auto* item = dynamic_cast<TcxFilterCriteriaItem*>(Filter()->Root()->Items(0));
  ASSERT_NE(item, nullptr);
  // The criteria have no kind of their own for blanks. The operator is stored as kind 0, equality,
  // with a Null value, and only the display text names it.
  EXPECT_EQ(item->OperatorKind(), 0);
  EXPECT_TRUE(VarIsNull(item->Value()));
  EXPECT_EQ(item->DisplayValue(), String("пусто"));
}

// Checks the rule that picks between the two dialogs. The simple one will do for an AND root with
// at most one direct condition per item and no range operator. Clear between the cases makes sure
// that each refusal comes from the one thing just added.
TEST(FilterDialogNeed, TheCustomDialogShowsOnlySimpleFilters) {
  // Built on a control's criteria, whose item links are plain tokens.
  auto* criteria = New<TcxFilterControlCriteria>(nullptr);
  TObject* a = criteria->LinkObject(Variant(int32_t(1)));
  TObject* b = criteria->LinkObject(Variant(int32_t(2)));
  EXPECT_FALSE(IsFilterControlDialogNeeded(criteria)) << "empty";
  criteria->AddItem(nullptr, a, 0, Variant(int32_t(1)), "1");
  criteria->AddItem(nullptr, b, 6, Variant(String("x%")), "x%");
  EXPECT_FALSE(IsFilterControlDialogNeeded(criteria));
  criteria->AddItem(nullptr, a, 1, Variant(int32_t(2)), "2");
  EXPECT_TRUE(IsFilterControlDialogNeeded(criteria)) << "a second condition on a";
  criteria->Clear();
  criteria->AddItem(nullptr, a, 8, VarArrayOf({Variant(int32_t(1)), Variant(int32_t(2))}), "1;2");
  EXPECT_TRUE(IsFilterControlDialogNeeded(criteria)) << "between";
  criteria->Clear();
  // The root's operator alone decides here, since the criteria hold no conditions after Clear.
  criteria->Root()->SetBoolOperatorKind(fboOr);
  EXPECT_TRUE(IsFilterControlDialogNeeded(criteria)) << "an OR root";
  criteria->Free();
}

TEST_F(FilterDialogsTest, TheBuilderAppliesAndCancelKeepsWhatWasApplied) {
  int applied = 0;
  bool seen = false;
  InDialog([&] {
    auto* d = Active<TfmFilterControlDialog>();
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->Caption(), String("Конструктор фильтра - [untitled.flt]"));
    EXPECT_EQ(d->btOk->Caption(), String("ОК"));
    d->FilterControl->AddCondition(nullptr);
    auto* condition = dynamic_cast<TcxConditionViewInfo*>(d->FilterControl->Rows(1));
    ASSERT_NE(condition, nullptr);
    // A new row on a string item starts with like, so equality is chosen before its single value
    // is filled in.
    condition->SetOperator(fcoEqual);
    condition->Values[0].Value = Variant(String("beta"));
    condition->Values[0].ValueText = "beta";
    d->acApplyExecute(d);
    d->btCancel->Click();
  });
  // The result is false because the dialog ended with Cancel, although the filter has changed. A
  // caller that needs to know about changes has to use the event, which fired once for Apply.
  EXPECT_FALSE(ShowFilterControlDialog(View, nullptr, TNotifyEvent([&](TObject*) { ++applied; })));
  EXPECT_TRUE(seen);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(Filter()->Root()->Count(), 1) << "Apply before Cancel stays applied";
}

TEST_F(FilterDialogsTest, TheBuilderRefusesOkWhileARowIsIncomplete) {
  // Without a caption the first column can't complete a row. The condition added in the step takes
  // that column and so stays incomplete.
  View->Columns(0)->SetCaption("");
  int applied = 0;
  InDialog([&] {
    auto* d = Active<TfmFilterControlDialog>();
    ASSERT_NE(d, nullptr);
    d->FilterControl->AddCondition(nullptr);
    EXPECT_FALSE(d->FilterControl->AreRowsComplete());
    try {
      d->btOk->Click();
      ADD_FAILURE() << "no error";
    } catch (const EcxFilterControlError& e) {
      // The message names the row by its index under the root, which is 1 for the only condition.
      EXPECT_NE(e.Message().find("строке 1"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(d->ModalResult(), mrNone) << "the dialog stays open";
    d->btCancel->Click();
  });
  // Neither the refused OK nor the Cancel may reach the view, so the event count stays at 0 and
  // the criteria stay empty.
  EXPECT_FALSE(ShowFilterControlDialog(View, nullptr, TNotifyEvent([&](TObject*) { ++applied; })));
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(Filter()->IsEmpty());
}

TEST_F(FilterDialogsTest, TheBuilderSavesAndOpensFilesAndADamagedFileLeavesTheTree) {
  const scratch::Folder dir("vorn-flt");
  const String good = dir.File("names.flt");
  const String bad = dir.File("damaged.flt");
  Filter()->AddItem(nullptr, View->Columns(0), 6, Variant(String("a%")), "a%");
  InDialog([&] {
    auto* d = Active<TfmFilterControlDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FilterControl->RowCount(), 2);
    d->SaveFile(good);
    EXPECT_EQ(d->Caption(), String("Конструктор фильтра - [") + good + "]");
    std::string bytes;
    {
      std::ifstream in(good, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Guards the cut below: more than 8 bytes less 5 leaves at least 4, so the damaged file is
    // shortened but not empty.
    ASSERT_GT(bytes.size(), 8u);
    bytes.resize(bytes.size() - 5);  // cut short
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before OpenFile reads it.
    std::ofstream(bad, std::ios::binary) << bytes;
    // The tree is emptied first so that both outcomes can be seen: one row if the damaged file
    // changed nothing, two once the good file has been read.
    d->FilterControl->Clear();
    EXPECT_THROW(d->OpenFile(bad), EcxFilterControlError);
    EXPECT_EQ(d->FilterControl->RowCount(), 1) << "the cleared tree stays as it was";
    d->OpenFile(good);
    EXPECT_EQ(d->FilterControl->RowCount(), 2);
    EXPECT_TRUE(headless::SavePng(d->Handle(), ArtifactPath("filter-builder-dialog.png").c_str()));
    d->btCancel->Click();
  });
  ShowFilterControlDialog(View, nullptr, TNotifyEvent());
}

TEST_F(FilterDialogsTest, TheBuilderRemembersItsBoundsAndKeepsItsMinimumSize) {
  int32_t left, top, width, height;
  InDialog([&] {
    auto* d = Active<TfmFilterControlDialog>();
    ASSERT_NE(d, nullptr);
    // The first opening is centred on the 800 x 600 screen of the headless backend.
    EXPECT_NEAR(d->Left() + d->Width() / 2, 400, 1);
    // A tolerance of one pixel allows for the halving of odd sizes.
    EXPECT_NEAR(d->Top() + d->Height() / 2, 300, 1);
    // Asks for less than the minimum on purpose. The dialog must widen 100 to at least 520 and
    // raise the height to at least 165. The size set next is above both limits, so it is the one
    // remembered.
    d->SetBounds(30, 40, 100, 100);
    EXPECT_GE(d->Width(), 520);
    EXPECT_GE(d->Height(), 165);
    d->SetBounds(30, 40, 600, 300);
    d->btCancel->Click();
  });
  ShowFilterControlDialog(View, nullptr, TNotifyEvent());
  // The bounds are stored when the dialog closes, after Cancel too, and the next opening uses them
  // instead of centring.
  TfmFilterControlDialog::GetRememberedBounds(left, top, width, height);
  EXPECT_EQ(width, 600);
  bool seen = false;
  InDialog([&] {
    auto* d = Active<TfmFilterControlDialog>();
    ASSERT_NE(d, nullptr);
    seen = true;
    EXPECT_EQ(d->Left(), 30);
    EXPECT_EQ(d->Top(), 40);
    EXPECT_EQ(d->Width(), 600);
    EXPECT_EQ(d->Height(), 300);
    d->btCancel->Click();
  });
  ShowFilterControlDialog(View, nullptr, TNotifyEvent());
  EXPECT_TRUE(seen);
  // The grid unit keeps the bounds: its finish forgets them, and a restarted unit opens the builder centred.
  Form->Free();
  // The form was freed before the units are finished, and its pointer is cleared so that nothing
  // in the fixture refers to it afterwards. The view and grid made for it are not used from here
  // on.
  Form = nullptr;
  units_test::FinishCaseUnits();
  units_test::StartCaseUnits();
  TfmFilterControlDialog::GetRememberedBounds(left, top, width, height);
  // A value of -1 in all four places means that no bounds are remembered.
  EXPECT_EQ(std::vector<int32_t>({left, top, width, height}), std::vector<int32_t>({-1, -1, -1, -1}));
}

}  // namespace
}  // namespace grid_test
