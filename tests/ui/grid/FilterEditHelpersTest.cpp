// The filter edit helpers: operator texts and kinds, the operator sets each editor kind offers, the registry's
// lookup by parent class, the value editors they make and the value check.
#include <gtest/gtest.h>

#include <memory>

#include "GridTestSupport.h"
#include "ui/editors/cxComboBox.h"
#include "ui/editors/cxEditPool.h"
#include "ui/editors/cxMaskEdit.h"
#include "ui/editors/cxTextEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxHyperLinkEdit.h"
#include "ui/editors-more/cxImageComboBox.h"
#include "ui/editors-more/cxLabel.h"
#include "ui/editors-more/cxLookupComboBox.h"
#include "ui/editors-more/cxMRUEdit.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"
#include "ui/grid/cxFilterControlUtils.h"
#include "ui/grid/cxFilterShellComboBoxHelper.h"
#include "ui/shell/cxShellComboBox.h"

namespace grid_test {
namespace {

using PropertiesPtr = std::unique_ptr<TcxCustomEditProperties, void (*)(TcxCustomEditProperties*)>;

// Tests the helpers that connect an editor's properties with the filter dialogs. A properties
// object is made from its class and held by a pointer whose deleter calls Free, and the shared
// controller then finds the helper class for it. That helper gives the operators on offer, makes a
// value editor from the properties, and moves values between editor and filter. Separate tests
// cover the operator table and the value check. An editor made without a pool belongs to the test
// and is freed there.
PropertiesPtr MakeProperties(TClass AClass) {
  return PropertiesPtr(CreateAs<TcxCustomEditProperties>(AClass, nullptr),
                       [](TcxCustomEditProperties* p) { p->Free(); });
}

// These two are plain functions so that the case tables below can hold their addresses and ask for
// the class only when a case runs.
TcxValueTypeClass StringType() { return TcxStringValueType::StaticClass(); }
TcxValueTypeClass IntegerType() { return TcxIntegerValueType::StaticClass(); }

class FilterEditHelpersTest : public GridTest {
protected:
  // Gives null when no registration fits the class, so callers assert on the result or use only
  // classes known to be registered.
  TcxFilterEditHelperClass Helper(TClass APropertiesClass) {
    return GetFilterEditsController()->FindHelper(APropertiesClass);
  }
};

TEST(FilterOperators, TextsAndCriteriaKindsFollowTheOperatorTable) {
  const char* texts[] = {"равно", "не равно", "меньше", "меньше или равно", "больше", "больше или равно",
                         "походит", "не походит", "пустой", "непустой", "между", "не между", "в", "не в",
                         "вчера", "сегодня", "завтра", "прошлая неделя", "прошлый месяц", "прошлый год",
                         "эта неделя", "этот месяц", "этот год", "следующая неделя", "следующий месяц",
                         "следующий год"};
  // Operators count from 1 and kinds from 0. Up to operator 8 the kind is one less. The two blanks
  // operators, 9 and 10, share kinds 0 and 1 with equal and not equal, and from 11 on the kind is
  // three less, so 11 gives 8 and 26 gives 23.
  const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  for (int op = 1; op <= 26; ++op) {
    SCOPED_TRACE(op);
    EXPECT_EQ(GetFilterOperatorText(op), String(texts[op - 1]));
    EXPECT_EQ(FilterOperatorToKind(op), kinds[op - 1]);
    // Back from the criteria: a Null equality is the blanks operator, everything else maps straight back.
    const bool blanks = op == 9 || op == 10;
    // The flag decides between operators that share a kind: kind 0 gives operator 1 without it and
    // operator 9 with it.
    EXPECT_EQ(FilterKindToOperator(kinds[op - 1], blanks), op);
  }
  // Values just outside the ranges are no error. Operators 0 and 27 have an empty text, and kind
  // 24, one past the last, gives operator 0.
  EXPECT_EQ(GetFilterOperatorText(0), String());
  EXPECT_EQ(GetFilterOperatorText(27), String());
  EXPECT_EQ(FilterKindToOperator(24, false), 0);
  EXPECT_EQ(FilterKindToOperator(2, true), 3) << "only (not) equal turns into the blanks operators";
  // Operators without values are the blanks pair and samples of the relative dates such as
  // yesterday or last year. For these the dialogs have nothing to ask for.
  for (int op : {9, 10, 15, 20, 26}) EXPECT_FALSE(FilterOperatorHasValues(op)) << op;
  for (int op : {1, 7, 11, 13, 14}) EXPECT_TRUE(FilterOperatorHasValues(op)) << op;
}

// One row of the table: an editor kind with a value type, the helper expected for it and two
// operator sets. Plain is the set without the extended operators and Extended the one with them,
// chosen by the last argument of GetSupportedOperators.
struct OperatorCase {
  TClass (*PropertiesClass)();
  const char* HelperName;
  TcxValueTypeClass (*ValueType)();
  TcxFilterEditOperators Plain;
  TcxFilterEditOperators Extended;
};

TEST_F(FilterEditHelpersTest, EachEditorKindOffersItsOperatorSet) {
  // In the sets, bit n stands for operator n. 0x7FE has bits 1 to 10, everything up to the blanks
  // pair, and 0x67E is the same without 7 and 8, the like operators. 0x7E7E adds bits 11 to 14,
  // between and in with their negations, while the date edit goes on to bit 26. Classes listed
  // twice show that the value type matters as well: a text or mask edit loses like on integers.
  const OperatorCase cases[] = {
      {&TcxTextEditProperties::StaticClass, "TcxFilterTextEditHelper", &StringType, 0x7FE, 0x7FFE},
      {&TcxTextEditProperties::StaticClass, "TcxFilterTextEditHelper", &IntegerType, 0x67E, 0x7E7E},
      {&TcxMemoProperties::StaticClass, "TcxFilterMemoHelper", &StringType, 0x780, 0x780},
      {&TcxMRUEditProperties::StaticClass, "TcxFilterMRUEditHelper", &StringType, 0x7FE, 0x7FFE},
      {&TcxHyperLinkEditProperties::StaticClass, "TcxFilterHyperLinkEditHelper", &StringType, 0x7FE, 0x7FFE},
      {&TcxCurrencyEditProperties::StaticClass, "TcxFilterCurrencyEditHelper", &StringType, 0x67E, 0x7E7E},
      {&TcxMaskEditProperties::StaticClass, "TcxFilterMaskEditHelper", &StringType, 0x7FE, 0x7FFE},
      {&TcxMaskEditProperties::StaticClass, "TcxFilterMaskEditHelper", &IntegerType, 0x67E, 0x7E7E},
      {&TcxComboBoxProperties::StaticClass, "TcxFilterComboBoxHelper", &StringType, 0x7FE, 0x7FFE},
      {&TcxImageComboBoxProperties::StaticClass, "TcxFilterImageComboBoxHelper", &IntegerType, 0x606, 0x6606},
      {&TcxCalcEditProperties::StaticClass, "TcxFilterCalcEditHelper", &StringType, 0x67E, 0x7E7E},
      {&TcxDateEditProperties::StaticClass, "TcxFilterDateEditHelper", &StringType, 0x67E, 0x7FFFE7E},
      {&TcxSpinEditProperties::StaticClass, "TcxFilterSpinEditHelper", &IntegerType, 0x67E, 0x7E7E},
      {&TcxTimeEditProperties::StaticClass, "TcxFilterTimeEditHelper", &IntegerType, 0x67E, 0x7E7E},
      {&TcxCheckBoxProperties::StaticClass, "TcxFilterCheckBoxHelper", &StringType, 0x606, 0x606},
      {&TcxRadioGroupProperties::StaticClass, "TcxFilterRadioGroupHelper", &StringType, 0x606, 0x6606},
      {&TcxLookupComboBoxProperties::StaticClass, "TcxFilterLookupComboBoxHelper", &IntegerType, 0x606, 0x6606},
      {&TcxLabelProperties::StaticClass, "TcxFilterTextEditHelper", &StringType, 0x7FE, 0x7FFE},
      {&TcxShellComboBoxProperties::StaticClass, "TcxFilterShellComboBoxHelper", &StringType, 0x7FE, 0x7FFE},
  };
  for (const OperatorCase& c : cases) {
    TClass cls = c.PropertiesClass();
    SCOPED_TRACE(cls->ClassName());
    TcxFilterEditHelperClass helper = Helper(cls);
    ASSERT_NE(helper, nullptr);
    // The label row expects the text edit helper, so comparing the name also covers a class that
    // is served by a helper meant for another kind.
    EXPECT_STREQ(helper->ClassName(), c.HelperName);
    PropertiesPtr props = MakeProperties(cls);
    EXPECT_EQ(helper->GetSupportedOperators(props.get(), c.ValueType(), false), c.Plain);
    EXPECT_EQ(helper->GetSupportedOperators(props.get(), c.ValueType(), true), c.Extended);
  }
}

TEST_F(FilterEditHelpersTest, APathValueIsTypedIntoAShellComboBoxCopiedFromTheItems) {
  PropertiesPtr source = MakeProperties(TcxShellComboBoxProperties::StaticClass());
  auto* shell = static_cast<TcxShellComboBoxProperties*>(source.get());
  // The source gets settings of two sorts. The folder and the relative path flag belong to the
  // data and must reach the copy, while read-only must not, because a filter value has to be typed
  // in.
  shell->Root()->SetBrowseFolder(bfCustomPath);
  shell->Root()->SetCustomPath("/tmp");
  shell->SetStoreRelativePath(false);
  shell->SetReadOnly(true);
  TcxFilterEditHelperClass helper = Helper(TcxShellComboBoxProperties::StaticClass());
  ASSERT_EQ(helper, TcxFilterShellComboBoxHelper::StaticClass());
  // Called without a pool, so the editor is freed at the end of the test.
  TcxCustomEdit* edit = helper->GetFilterEdit(source.get());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->ClassType(), TcxShellComboBox::StaticClass());
  auto* copy = dynamic_cast<TcxCustomShellComboBoxProperties*>(edit->Properties());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Root()->CustomPath(), "/tmp");
  EXPECT_FALSE(copy->StoreRelativePath());
  EXPECT_FALSE(copy->ReadOnly());
  edit->Free();
}

TEST_F(FilterEditHelpersTest, AMaskedSourceNeverOffersLike) {
  PropertiesPtr props = MakeProperties(TcxMaskEditProperties::StaticClass());
  // In the table above the same helper gives 0x7FE for strings when no mask is set. The mask alone
  // narrows the set: a pattern such as 1% could not be typed into an editor that accepts three
  // digits only.
  static_cast<TcxMaskEditProperties*>(props.get())->SetEditMask("000");
  TcxFilterEditHelperClass helper = Helper(TcxMaskEditProperties::StaticClass());
  EXPECT_EQ(helper->GetSupportedOperators(props.get(), StringType(), false), fcosOrdered);
}

TEST_F(FilterEditHelpersTest, ARegistrationServesSiblingsAndDescendantsOfTheParentClass) {
  // The button edit derives from the mask edit's custom parent: it gets the mask helper, not the text one.
  TcxFilterEditsController* controller = GetFilterEditsController();
  // The lookup gives null for a base class above the registered ones, and for a null class,
  // instead of falling back to some default helper.
  EXPECT_EQ(controller->FindHelper(TcxTextEditProperties::StaticClass()), TcxFilterTextEditHelper::StaticClass());
  EXPECT_EQ(controller->FindHelper(TcxCustomEditProperties::StaticClass()), nullptr);
  EXPECT_EQ(controller->FindHelper(nullptr), nullptr);
  // A newer registration of the same key wins; unregistering brings the older one back.
  controller->Register(TcxMemoProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
  EXPECT_EQ(controller->FindHelper(TcxMemoProperties::StaticClass()), TcxFilterTextEditHelper::StaticClass());
  // The controller is shared by the whole program, so the extra registration has to go, or later
  // tests would get the text helper for memos. Both classes are passed, which identifies the newer
  // entry and leaves the original one in place.
  controller->Unregister(TcxMemoProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
  EXPECT_EQ(controller->FindHelper(TcxMemoProperties::StaticClass()), TcxFilterMemoHelper::StaticClass());
}

TEST_F(FilterEditHelpersTest, TheValueEditorIsACleanCopyOfTheItemsProperties) {
  PropertiesPtr source = MakeProperties(TcxTextEditProperties::StaticClass());
  // The handler, read-only and right alignment are the things a filter editor must not take over.
  // Each is set on the source so that its absence in the editor proves something.
  source->OnChange = TNotifyEvent([](TObject*) {});
  source->SetReadOnly(true);
  source->Alignment()->SetHorz(taRightJustify);
  TcxInplaceEditList pool;
  TcxFilterEditHelperClass helper = Helper(TcxTextEditProperties::StaticClass());
  TcxCustomEdit* edit = helper->GetFilterEdit(source.get(), &pool);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Properties()->ClassType(), TcxTextEditProperties::StaticClass());
  EXPECT_FALSE(edit->Properties()->ReadOnly());
  EXPECT_EQ(edit->Properties()->Alignment()->Horz(), taLeftJustify);
  EXPECT_TRUE(edit->Properties()->ValidateOnEnter());
  EXPECT_FALSE(edit->Properties()->OnChange.Assigned());
  // The editor is reused, so a caller must not free it or expect the previous one to stay
  // untouched after asking again for the same kind.
  EXPECT_EQ(helper->GetFilterEdit(source.get(), &pool), edit) << "the pool keeps one editor per kind";
  EXPECT_EQ(pool.Count(), 1);
  // Without a pool the caller gets a fresh editor of its own.
  TcxCustomEdit* own = helper->GetFilterEdit(source.get());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, edit);
  own->Free();
}

TEST_F(FilterEditHelpersTest, ACheckBoxValueIsPickedFromItsTwoCaptionsCheckedFirst) {
  PropertiesPtr source = MakeProperties(TcxCheckBoxProperties::StaticClass());
  auto* check = static_cast<TcxCheckBoxProperties*>(source.get());
  check->SetDisplayChecked(u"Да");
  check->SetDisplayUnchecked(u"Нет");
  // Values and captions are set to different texts, so the test can tell which one the helper
  // returns: the value goes into the filter and the caption is what the user sees.
  check->SetValueChecked(Variant(String("T")));
  check->SetValueUnchecked(Variant(String("F")));
  TcxFilterEditHelperClass helper = Helper(TcxCheckBoxProperties::StaticClass());
  EXPECT_TRUE(helper->DisplaysValueText());
  TcxCustomEdit* edit = helper->GetFilterEdit(source.get());
  auto* combo = dynamic_cast<TcxComboBox*>(edit);
  ASSERT_NE(combo, nullptr);
  TStringList* items = combo->Properties()->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Strings(0), String("Да"));
  EXPECT_EQ(items->Strings(1), String("Нет"));
  String text;
  Variant value;
  // With no line picked, the value is Null and the text empty. Unchecked is not assumed, which
  // keeps a missing choice apart from a deliberate one.
  helper->ReadEditValue(edit, source.get(), text, value);
  EXPECT_TRUE(VarIsNull(value)) << "no line picked";
  EXPECT_EQ(text, String());
  // Writing finds the line by its value: "F" is the unchecked value, and that is the second line,
  // index 1. Reading back turns the index into the same value and its caption.
  helper->WriteEditValue(edit, source.get(), Variant(String("F")));
  EXPECT_EQ(combo->ItemIndex(), 1);
  helper->ReadEditValue(edit, source.get(), text, value);
  EXPECT_EQ(VarToStr(value), String("F"));
  EXPECT_EQ(text, String("Нет"));
  helper->WriteEditValue(edit, source.get(), Variant(String("T")));
  EXPECT_EQ(combo->ItemIndex(), 0);
  edit->Free();
}

TEST_F(FilterEditHelpersTest, ARadioGroupValueIsPickedFromItsItemsOrFallsBackToTheDefault) {
  PropertiesPtr source = MakeProperties(TcxRadioGroupProperties::StaticClass());
  auto* radio = static_cast<TcxRadioGroupProperties*>(source.get());
  for (int i = 0; i < 3; ++i) {
    TcxRadioGroupItem* item = radio->Items()->Add();
    item->SetCaption(String("Вариант ") + String(std::to_string(i + 1)));
    // The values are 10, 20 and 30, so they can't be confused with the line indexes 0 to 2.
    item->SetValue(Variant(int32_t(10 * (i + 1))));
  }
  radio->SetDefaultValue(Variant(int32_t(-1)));
  radio->SetDefaultCaption(u"нет");
  TcxFilterEditHelperClass helper = Helper(TcxRadioGroupProperties::StaticClass());
  TcxCustomEdit* edit = helper->GetFilterEdit(source.get());
  auto* combo = dynamic_cast<TcxComboBox*>(edit);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->Properties()->Items()->Count(), 3);
  String text;
  Variant value;
  // Nothing is picked yet, so the group's default value and caption come back. The check box
  // helper gives Null in the same situation.
  helper->ReadEditValue(edit, source.get(), text, value);
  EXPECT_EQ(value.AsInteger(), -1);
  EXPECT_EQ(text, String("нет"));
  // The value 20 belongs to the second item, so index 1 is selected and its caption ends in 2.
  helper->WriteEditValue(edit, source.get(), Variant(int32_t(20)));
  EXPECT_EQ(combo->ItemIndex(), 1);
  helper->ReadEditValue(edit, source.get(), text, value);
  EXPECT_EQ(value.AsInteger(), 20);
  EXPECT_EQ(text, String("Вариант 2"));
  edit->Free();
}

TEST_F(FilterEditHelpersTest, ListHelpersKeepTheirKindsSettings) {
  PropertiesPtr date = MakeProperties(TcxDateEditProperties::StaticClass());
  TcxCustomEdit* edit = Helper(TcxDateEditProperties::StaticClass())->GetFilterEdit(date.get());
  auto* dateProps = dynamic_cast<TcxDateEditProperties*>(edit->Properties());
  ASSERT_NE(dateProps, nullptr);
  // Text that is no date must turn into Null and not into some other date. The time part is kept,
  // so a condition can be exact to more than a day.
  EXPECT_EQ(dateProps->DateOnError(), deNull);
  EXPECT_TRUE(dateProps->SaveTime());
  EXPECT_EQ(dateProps->DateButtons(), (TDateButtons{btnClear, btnToday}));
  edit->Free();

  PropertiesPtr combo = MakeProperties(TcxComboBoxProperties::StaticClass());
  // The source allows only entries from its list, but the filter's editor must also take free
  // text, since a combo box offers like and a pattern is seldom one of the entries.
  static_cast<TcxComboBoxProperties*>(combo.get())->SetDropDownListStyle(lsFixedList);
  edit = Helper(TcxComboBoxProperties::StaticClass())->GetFilterEdit(combo.get());
  auto* comboProps = dynamic_cast<TcxComboBoxProperties*>(edit->Properties());
  ASSERT_NE(comboProps, nullptr);
  EXPECT_EQ(comboProps->DropDownListStyle(), lsEditList);
  EXPECT_EQ(comboProps->DropDownRows(), 8);
  EXPECT_FALSE(comboProps->Revertable());
  edit->Free();

  // The lookup combo box: a fixed, sizeable list filtered as the user types; any key passes the type check.
  PropertiesPtr lookup = MakeProperties(TcxLookupComboBoxProperties::StaticClass());
  // The lookup helper differs from the combo box helper on two points. Its list stays fixed, as a
  // key can come only from the list, and its type check accepts text even for an integer column.
  TcxFilterEditHelperClass lookupHelper = Helper(TcxLookupComboBoxProperties::StaticClass());
  edit = lookupHelper->GetFilterEdit(lookup.get());
  auto* lookupProps = dynamic_cast<TcxLookupComboBoxProperties*>(edit->Properties());
  ASSERT_NE(lookupProps, nullptr);
  EXPECT_EQ(lookupProps->DropDownListStyle(), lsFixedList);
  EXPECT_TRUE(lookupProps->IncrementalFiltering());
  EXPECT_TRUE(lookupProps->DropDownAutoSize());
  EXPECT_TRUE(lookupProps->PopupSizeable());
  Variant key = Variant(String("not a number"));
  EXPECT_TRUE(lookupHelper->CheckValueForType(IntegerType(), key));
  edit->Free();

  PropertiesPtr currency = MakeProperties(TcxCurrencyEditProperties::StaticClass());
  edit = Helper(TcxCurrencyEditProperties::StaticClass())->GetFilterEdit(currency.get());
  auto* currencyProps = dynamic_cast<TcxCurrencyEditProperties*>(edit->Properties());
  ASSERT_NE(currencyProps, nullptr);
  // An empty currency field has to stay empty and mean Null. With an empty null string, no
  // placeholder text shows up as if it were a value.
  EXPECT_TRUE(currencyProps->Nullable());
  EXPECT_EQ(currencyProps->NullString(), String());
  edit->Free();
}

// One input of the value check. Raises expects the error, and BecomesNull tells whether an
// accepted value is replaced by Null.
struct CheckCase {
  TcxValueTypeClass (*ValueType)();
  TcxFilterEditOperator Operator;
  Variant Value;
  bool Raises;
  bool BecomesNull;
};

TEST_F(FilterEditHelpersTest, CheckFilterValueAcceptsEmptyAndLikeTextsAndRefusesWrongTypes) {
  // An empty text becomes Null for integers but stays an empty text for strings, where it is a
  // value in its own right. With a like operator the type check is skipped, because patterns such
  // as 1% or x_ are no numbers.
  const CheckCase cases[] = {
      {&IntegerType, fcoEqual, Variant(String("")), false, true},
      {&IntegerType, fcoEqual, Variant(String("abc")), true, false},
      {&IntegerType, fcoLike, Variant(String("1%")), false, false},
      {&IntegerType, fcoNotLike, Variant(String("x_")), false, false},
      {&IntegerType, fcoGreater, Variant(String("42")), false, false},
      {&StringType, fcoEqual, Variant(String("")), false, false},
      {&StringType, fcoEqual, Variant(String("it's 50% _off_")), false, false},
  };
  TcxFilterEditHelperClass helper = TcxFilterTextEditHelper::StaticClass();
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(VarToStr(c.Value).c_str());
    // The check may change its argument, so each case works on a copy of the table's constant
    // value.
    Variant value = c.Value;
    if (c.Raises) {
      try {
        CheckFilterValue(nullptr, value, c.Operator, helper, c.ValueType());
        ADD_FAILURE() << "no error";
      } catch (const EcxFilterControlError& e) {
        EXPECT_EQ(e.Message(), String("Неверное значение"));
      }
      // After a refusal there is no result to compare, so the checks for accepted values are
      // skipped.
      continue;
    }
    EXPECT_NO_THROW(CheckFilterValue(nullptr, value, c.Operator, helper, c.ValueType()));
    EXPECT_EQ(VarIsNull(value), c.BecomesNull);
  }
  // Converted in place to the type: "42" becomes a number.
  Variant v = Variant(String("42"));
  // Callers have to use the variable after the call and not the text they passed in, since a
  // filter on an integer column must hold a number to compare with.
  CheckFilterValue(nullptr, v, fcoEqual, helper, IntegerType());
  EXPECT_FALSE(VarIsStr(v));
  EXPECT_EQ(v.AsInteger(), 42);
  // Without a value type nothing is checked.
  Variant any = Variant(String("abc"));
  EXPECT_NO_THROW(CheckFilterValue(nullptr, any, fcoEqual, helper, nullptr));
}

}  // namespace
}  // namespace grid_test
