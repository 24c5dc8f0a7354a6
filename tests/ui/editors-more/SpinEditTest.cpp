// The spin edit on a headless form with real messages: stepping tables (the Int64 limits, bounds with and
// without wrapping, doubles), banker's rounding of the increment, the keys and the wheel, the auto-repeat of a
// held button on the test clock, the typing filter, validation of bad text, and the button layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <limits>
#include <vector>

#include "Artifacts.h"
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/Clock.h"
#include "rtl/Files.h"
#include "rtl/Filer.h"
#include "rtl/FormatSettings.h"
#include "rtl/SysUtils.h"
#include "ui/base/cxClasses.h"
#include "ui/base/cxControls.h"
#include "ui/base/cxLookAndFeels.h"
#include "ui/base/dxThemeManager.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors/cxContainer.h"
#include "ui/editors/cxEditPaintUtils.h"
#include "winapi/Headless.h"
#include "winapi/UxTheme.h"

namespace {

// Drives a real spin editor through key, mouse and wheel messages on a shown form and checks the
// value, the text, the posted value, the repeat timer and the painted pixels. The fixture builds
// the form and a second control to take the focus, Make adds the editor, and Press, TypeOver and
// ButtonCentre help turn a test step into user input. Idle lets queued messages run before a
// result is read. Regional settings start as the Russian ones, so doubles show a comma. The
// stepping cases are tables whose rows share one editor and set their start value before the key.
constexpr int64_t kSpinTestMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kSpinTestMin = std::numeric_limits<int64_t>::min();

class SpinEditTest : public ::testing::Test {
protected:
  // The Russian settings go in before the units start and the editor formats any text. The form is
  // shown because a control on a hidden form cannot take the focus, and Other sits at y 200, clear
  // of the editor that Make puts at the top.
  void SetUp() override {
    headless::Init(800, 600);
    SetFormatSettings(TFormatSettings::Russian());
    units_test::StartCaseUnits();
    Form = New<TForm>(Application, 0);
    Form->SetBounds(40, 40, 400, 300);
    Other = New<TEdit>(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 200, 100, 21);
    Form->Show();
    Idle();
  }
  // ThemedButtonsUseTheSpinParts turns the theme on; turning it off here keeps it from carrying
  // over into the next case.
  void TearDown() override {
    winapi::SetThemeActive(false);
    units_test::FinishCaseUnits();
    headless::Shutdown();
  }
  static void Idle() {
    Application->ProcessMessages();
    headless::RunUntilIdle();
  }
  // The 200 x 21 size is what the rectangles in ButtonGeometry are worked out for. AFocus is false
  // in cases that work through methods and pixels and send no keys.
  TcxSpinEdit* Make(bool AFocus = true) {
    auto* edit = New<TcxSpinEdit>(Form);
    edit->SetParent(Form);
    edit->SetBoundsRect(RECT{10, 10, 210, 31});
    Idle();
    if (AFocus) {
      edit->SetFocus();
      Idle();
    }
    return edit;
  }
  static void Key(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  // Replaces the text as the user would: everything selected, then typed.
  static void TypeOver(TcxSpinEdit* AEdit, const char* AText) {
    AEdit->SelectAll();
    headless::TypeText(AText);
    Idle();
  }
  static void Press(int AKey, bool ACtrl = false) {
    if (ACtrl) headless::KeyDown(VK_CONTROL);
    headless::KeyPress(AKey);
    if (ACtrl) headless::KeyUp(VK_CONTROL);
    Idle();
  }
  // Looks the button up by kind, not by index. The centre comes back in screen coordinates, which
  // the mouse calls take. A missing button is reported with ADD_FAILURE, since the fatal ASSERT
  // macros cannot be used in a function that returns a value.
  static POINT ButtonCentre(TcxSpinEdit* AEdit, int32_t AKind) {
    auto* vi = static_cast<TcxSpinEditViewInfo*>(AEdit->EditViewInfo());
    for (int32_t i = 0; i < vi->ButtonCount(); ++i)
      if (vi->ButtonKind(i) == AKind) {
        RECT r = vi->Button(i)->Bounds;
        return AEdit->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      }
    ADD_FAILURE() << "no button of kind " << AKind;
    return POINT{};
  }
  // Client coordinates, and an empty rectangle for a kind that is not shown: ButtonGeometry relies
  // on that to check that the fast buttons are absent.
  static RECT ButtonBounds(TcxSpinEdit* AEdit, int32_t AKind) {
    auto* vi = static_cast<TcxSpinEditViewInfo*>(AEdit->EditViewInfo());
    for (int32_t i = 0; i < vi->ButtonCount(); ++i)
      if (vi->ButtonKind(i) == AKind) return vi->Button(i)->Bounds;
    return RECT{};
  }
  TForm* Form = nullptr;
  TEdit* Other = nullptr;
};

// The dark (arrow) pixels inside a rectangle of a window: their bounding box and the widths of its first and
// last rows.
struct SpinArrowShape {
  RECT Box{0, 0, 0, 0};
  int32_t FirstRowWidth = 0;
  int32_t LastRowWidth = 0;
  bool Found = false;
};

// The first pass finds the bounding box of the black pixels, the second counts them in its top and
// bottom rows. Comparing the two widths tells which way a stacked arrow points: one pointing up is
// narrower in its first row than in its last. Without a black pixel Found stays false and the box
// stays empty, as with a disabled arrow.
SpinArrowShape SpinFindArrow(HWND AWindow, const RECT& R) {
  SpinArrowShape shape;
  auto dark = [&](int x, int y) { return (headless::Pixel(AWindow, x, y) & 0xFFFFFF) == 0; };
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x) {
      if (!dark(x, y)) continue;
      // The first hit seeds the box; starting from the zero rectangle would pin left and top to 0
      // through std::min.
      if (!shape.Found) shape.Box = RECT{x, y, x + 1, y + 1};
      shape.Found = true;
      shape.Box.left = std::min<LONG>(shape.Box.left, x);
      shape.Box.top = std::min<LONG>(shape.Box.top, y);
      shape.Box.right = std::max<LONG>(shape.Box.right, x + 1);
      shape.Box.bottom = std::max<LONG>(shape.Box.bottom, y + 1);
    }
  if (!shape.Found) return shape;
  for (int x = shape.Box.left; x < shape.Box.right; ++x) {
    shape.FirstRowWidth += dark(x, shape.Box.top);
    shape.LastRowWidth += dark(x, shape.Box.bottom - 1);
  }
  return shape;
}


TEST_F(SpinEditTest, NewEditorHoldsZeroAndTwoButtons) {
  TcxSpinEdit* edit = Make();
  EXPECT_EQ(edit->Properties()->Buttons()->Count(), 2);
  EXPECT_EQ(edit->Value().AsInt64(), 0);
  EXPECT_EQ(edit->InnerText(), "0");
  // A stand-alone editor has the data defaults of no field: integers.
  EXPECT_EQ(edit->Properties()->ValueType(), vtInt);
  EXPECT_TRUE(edit->GetHiddenStyleValues().Contains(svPopupBorderStyle));
  edit->Properties()->SpinButtons()->SetShowFastButtons(true);
  EXPECT_EQ(edit->Properties()->Buttons()->Count(), 4);
  edit->Properties()->SpinButtons()->SetShowFastButtons(false);
  EXPECT_EQ(edit->Properties()->Buttons()->Count(), 2);
}

// Steps through real key presses. A start given as text is typed (it may lie outside the bounds).
TEST_F(SpinEditTest, IntegerSteppingAtBoundsAndTypeLimits) {
  // Min and Max both 0 mean no bounds. The arrow keys step by 1, the page keys by 10. Wrapping
  // treats the two limits as neighbours: from the lowest Int64 a step of -10 reaches the highest
  // with its first unit and takes nine more, hence kSpinTestMax - 9. In 1..10 the cycle has ten
  // values, so a page step from 5 comes back to 5.
  struct Case {
    double Min, Max;
    bool Circular;
    int64_t Start;
    bool Typed;
    int Key;
    int64_t Expected;
  } cases[] = {
      // No bounds: the whole Int64 range; the limits hold instead of overflowing.
      {0, 0, false, kSpinTestMax, false, VK_UP, kSpinTestMax},
      {0, 0, false, kSpinTestMax, false, VK_PRIOR, kSpinTestMax},
      {0, 0, false, kSpinTestMax - 3, false, VK_PRIOR, kSpinTestMax},
      {0, 0, false, kSpinTestMax, false, VK_DOWN, kSpinTestMax - 1},
      {0, 0, false, kSpinTestMin, false, VK_DOWN, kSpinTestMin},
      {0, 0, false, kSpinTestMin + 3, false, VK_NEXT, kSpinTestMin},
      // Wrapping over the whole range.
      {0, 0, true, kSpinTestMax, false, VK_UP, kSpinTestMin},
      {0, 0, true, kSpinTestMin, false, VK_NEXT, kSpinTestMax - 9},
      // Bounds 1..10.
      {1, 10, false, 10, false, VK_UP, 10},
      {1, 10, true, 10, false, VK_UP, 1},
      {1, 10, false, 1, false, VK_DOWN, 1},
      {1, 10, true, 1, false, VK_DOWN, 10},
      {1, 10, false, 5, false, VK_PRIOR, 10},
      {1, 10, true, 5, false, VK_PRIOR, 5},
      {1, 10, true, 3, false, VK_NEXT, 3},
      {1, 10, false, 5, false, VK_UP, 6},
      // Typed values outside the bounds.
      {1, 10, false, 15, true, VK_DOWN, 10},
      {1, 10, false, 15, true, VK_UP, 15},
      {1, 10, true, 15, true, VK_UP, 1},
      {1, 10, false, -3, true, VK_UP, 1},
      {1, 10, false, -3, true, VK_DOWN, -3},
      {1, 10, true, -3, true, VK_DOWN, 10},
  };
  TcxSpinEdit* edit = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max << " circular " << c.Circular << " start " << c.Start
                                    << " key " << c.Key);
    edit->Properties()->SetMinValue(c.Min);
    edit->Properties()->SetMaxValue(c.Max);
    edit->Properties()->SetCircular(c.Circular);
    // Typed rows start outside 1..10. A step back towards the range lands on the nearer bound, so
    // 15 down gives 10 and not 14. A step further away leaves the value alone, 15 up stays 15,
    // unless wrapping sends it to the opposite bound, 1.
    if (c.Typed)
      TypeOver(edit, IntToStr(c.Start).c_str());
    else
      edit->SetValue(Variant(c.Start));
    Idle();
    String before = edit->InnerText();
    Press(c.Key);
    // The comparison is made in Int64 because a double would round kSpinTestMax and kSpinTestMax -
    // 3 to the same 2^63 and hide an error at the limit.
    EXPECT_EQ(edit->Value().AsInt64(), c.Expected);
    EXPECT_EQ(edit->InnerText(), IntToStr(c.Expected));
    if (c.Expected == c.Start) {
      EXPECT_EQ(edit->InnerText(), before);
    }
  }
}

// A wrapping step longer than the cycle still lands inside the bounds (position modulo the cycle).
TEST_F(SpinEditTest, WrappingStepLongerThanTheRange) {
  TcxSpinEdit* edit = Make();
  edit->Properties()->SetMinValue(1);
  edit->Properties()->SetMaxValue(10);
  edit->Properties()->SetCircular(true);
  edit->Properties()->SetLargeIncrement(25);
  // The cycle 1..10 has 10 values and the step is 25. From 5, which is position 4 counted from
  // Min, page up gives 29, remainder 9, value 10. Page down gives -21, whose remainder must be
  // taken as 9 and not as the -1 that C++ yields, so again value 10. From 1, page down gives -25,
  // remainder 5, value 6.
  struct Case {
    int64_t Start;
    int Key;
    int64_t Expected;
  } cases[] = {{5, VK_PRIOR, 10}, {5, VK_NEXT, 10}, {10, VK_PRIOR, 5}, {1, VK_NEXT, 6}};
  for (const Case& c : cases) {
    edit->SetValue(Variant(c.Start));
    Idle();
    Press(c.Key);
    EXPECT_EQ(edit->Value().AsInt64(), c.Expected) << c.Start << " key " << c.Key;
  }
}

TEST_F(SpinEditTest, FloatStepping) {
  // The steps are 0.5 and 5. A wrap goes straight to the opposite bound and drops the overshoot:
  // in 0..1, 0.75 + 0.5 is 1.25 and becomes 0, not 0.25. Without wrapping the overshoot is cut at
  // the bound, so 9.75 + 0.5 gives 10.
  struct Case {
    double Min, Max;
    bool Circular;
    double Start;
    int Key;
    double Expected;
  } cases[] = {
      {0, 0, false, 1.25, VK_UP, 1.75},
      {0, 0, false, -0.25, VK_DOWN, -0.75},
      {0, 0, false, 1.25, VK_PRIOR, 6.25},
      {0, 10, false, 9.75, VK_UP, 10},
      {1, 10, true, 10, VK_UP, 1},
      {1, 10, true, 1, VK_DOWN, 10},
      // A fractional step past a bound wraps to the other bound rather than leaving the range.
      {0, 1, true, 0.75, VK_UP, 0},
      {0, 1, true, 0.25, VK_DOWN, 1},
      // The type-wide limit holds.
      {0, 0, false, 1.7e308, VK_PRIOR, 1.7e308},
  };
  TcxSpinEdit* edit = Make();
  edit->Properties()->SetValueType(vtFloat);
  edit->Properties()->SetIncrement(0.5);
  edit->Properties()->SetLargeIncrement(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max << " circular " << c.Circular << " start " << c.Start
                                    << " key " << c.Key);
    edit->Properties()->SetMinValue(c.Min);
    edit->Properties()->SetMaxValue(c.Max);
    edit->Properties()->SetCircular(c.Circular);
    edit->SetValue(Variant(c.Start));
    Idle();
    Press(c.Key);
    // The type is checked besides the number, since a whole result such as 10 must still be a
    // double.
    EXPECT_EQ(VarType(edit->Value()), varDouble);
    EXPECT_DOUBLE_EQ(edit->Value().AsDouble(), c.Expected);
  }
  // The regional decimal separator shows.
  edit->Properties()->SetMinValue(0);
  edit->Properties()->SetMaxValue(0);
  edit->SetValue(Variant(1.25));
  Press(VK_UP);
  EXPECT_EQ(edit->InnerText(), "1,75");
}

TEST_F(SpinEditTest, IntegerIncrementsRoundHalfToEven) {
  // Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, and 0.5 becomes 0, so that the
  // key changes nothing. Rounding halves up would give 3 for 2.5 and truncating would give 3 for
  // 3.5; the pair tells the three methods apart.
  struct Case {
    double Increment;
    int Key;
    int64_t Expected;
  } cases[] = {{2.5, VK_UP, 2}, {3.5, VK_UP, 4}, {2.5, VK_DOWN, -2}, {3.5, VK_DOWN, -4}, {0.5, VK_UP, 0}, {1.5, VK_UP, 2}};
  TcxSpinEdit* edit = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Increment << " key " << c.Key);
    edit->Properties()->SetIncrement(c.Increment);
    edit->SetValue(Variant(0));
    Idle();
    Press(c.Key);
    EXPECT_EQ(edit->Value().AsInt64(), c.Expected);
  }
  edit->Properties()->SetLargeIncrement(2.5);
  edit->SetValue(Variant(0));
  Press(VK_PRIOR);
  EXPECT_EQ(edit->Value().AsInt64(), 2);
}

TEST_F(SpinEditTest, KeysWheelAndCtrlIncrement) {
  TcxSpinEdit* edit = Make();
  // From 0, the steps 1 + 1 + 10 make 12; then -10 and -1 leave 1.
  Press(VK_UP);
  Press(VK_UP);
  Press(VK_PRIOR);
  EXPECT_EQ(edit->Value().AsInt64(), 12);
  Press(VK_NEXT);
  Press(VK_DOWN);
  EXPECT_EQ(edit->Value().AsInt64(), 1);
  // The caret ends behind the new text.
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_TRUE(edit->ModifiedAfterEnter());

  // The wheel: towards the user steps down.
  POINT centre = edit->ClientToScreen(POINT{50, 10});
  // The pointer is put over the editor before the wheel turns. A turn of 120 is worth one step, so
  // 1 goes to 2 and two turns back end at 0.
  headless::MouseMove(centre.x, centre.y);
  headless::Wheel(120);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 2);
  headless::Wheel(-120);
  headless::Wheel(-120);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 0);

  // With UseCtrlIncrement the bare key moves the caret; Ctrl steps.
  edit->Properties()->SetUseCtrlIncrement(true);
  // The typed 5 has not been validated, so the steps below also show that a step starts from the
  // text on screen: Ctrl with up gives 6, Ctrl with page down 6 - 10 = -4.
  TypeOver(edit, "5");
  Press(VK_UP);
  EXPECT_EQ(edit->InnerText(), "5");
  Press(VK_UP, true);
  EXPECT_EQ(edit->InnerText(), "6");
  Press(VK_NEXT, true);
  EXPECT_EQ(edit->InnerText(), "-4");
}

TEST_F(SpinEditTest, HeldKeyShowsTheButtonPressed) {
  TcxSpinEdit* edit = Make();
  RECT up = ButtonBounds(edit, sskUp);
  SpinArrowShape normal = SpinFindArrow(edit->Handle(), up);
  ASSERT_TRUE(normal.Found);
  headless::KeyDown(VK_UP);
  Idle();
  // PressedState holds the button kind plus one, which leaves 0 free to mean that no button is
  // pressed.
  EXPECT_EQ(edit->PressedState(), sskUp + 1);
  SpinArrowShape pressed = SpinFindArrow(edit->Handle(), up);
  ASSERT_TRUE(pressed.Found);
  // A pressed button draws its arrow one pixel further right and down, so the move of the box
  // shows the state.
  EXPECT_EQ(pressed.Box.left, normal.Box.left + 1);
  EXPECT_EQ(pressed.Box.top, normal.Box.top + 1);
  headless::KeyUp(VK_UP);
  Idle();
  EXPECT_EQ(edit->PressedState(), 0);
  SpinArrowShape released = SpinFindArrow(edit->Handle(), up);
  EXPECT_EQ(released.Box.left, normal.Box.left);
  EXPECT_EQ(edit->Value().AsInt64(), 1);
}

TEST_F(SpinEditTest, HeldButtonRepeatsAfter400ThenEvery100Milliseconds) {
  // The test clock is installed before the button is pressed, so that the repeat timer runs on it
  // and not on real time.
  TScopedTestClock clock;
  TcxSpinEdit* edit = Make();
  POINT up = ButtonCentre(edit, sskUp);
  headless::MouseMove(up.x, up.y);
  headless::MouseDown();
  Idle();
  // The press itself steps at once; the timer adds steps at 400, 500, 600, 700 and 800
  // milliseconds, which makes 6. The checks at 399 and 499 catch an interval that is one
  // millisecond short.
  EXPECT_EQ(edit->Value().AsInt64(), 1);
  ASSERT_NE(edit->RepeatTimer(), nullptr);
  headless::AdvanceClock(399);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 1);
  headless::AdvanceClock(1);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 2);
  headless::AdvanceClock(99);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 2);
  headless::AdvanceClock(1);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 3);
  // One advance of 300 milliseconds must give three steps; a timer that merged its overdue ticks
  // would end at 4.
  headless::AdvanceClock(300);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 6);
  headless::MouseUp();
  Idle();
  EXPECT_EQ(edit->RepeatTimer(), nullptr);
  headless::AdvanceClock(1000);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 6);

  // The down button, then a key while it is held stops the repeat.
  POINT down = ButtonCentre(edit, sskDown);
  headless::MouseMove(down.x, down.y);
  headless::MouseDown();
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 5);
  // Shift does not step by itself, so the value staying at 5 shows that the key did nothing but
  // end the repeat.
  headless::KeyPress(VK_SHIFT);
  Idle();
  EXPECT_EQ(edit->RepeatTimer(), nullptr);
  headless::AdvanceClock(1000);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), 5);
  headless::MouseUp();
  Idle();

  // A read-only editor steps once and does not repeat.
  edit->Properties()->SetReadOnly(true);
  headless::MouseDown();
  Idle();
  EXPECT_EQ(edit->RepeatTimer(), nullptr);
  headless::MouseUp();
  Idle();
}

TEST_F(SpinEditTest, RepeatStopsOnFocusChangeAndDoubleClickAway) {
  TcxSpinEdit* edit = Make();
  POINT up = ButtonCentre(edit, sskUp);
  headless::MouseMove(up.x, up.y);
  headless::MouseDown();
  Idle();
  ASSERT_NE(edit->RepeatTimer(), nullptr);
  // The mouse button is still down while the focus leaves, so the editor has to drop the timer and
  // the captured button without waiting for a mouse-up message.
  Other->SetFocus();
  Idle();
  EXPECT_EQ(edit->RepeatTimer(), nullptr);
  EXPECT_EQ(edit->CapturedButton(), -1);
  int64_t value = edit->Value().AsInt64();
  headless::AdvanceClock(1000);
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), value);
  headless::MouseUp();
  Idle();
  // A double click on the text, not on a button, does not step.
  edit->SetFocus();
  Idle();
  value = edit->Value().AsInt64();
  POINT text = edit->ClientToScreen(POINT{40, 10});
  headless::DoubleClickAt(edit->Handle(), 40, 10);
  (void)text;
  Idle();
  EXPECT_EQ(edit->Value().AsInt64(), value);
  EXPECT_EQ(edit->RepeatTimer(), nullptr);
}

TEST_F(SpinEditTest, ReadOnlyRefusesStepsAndImmediatePostPostsThem) {
  TcxSpinEdit* edit = Make();
  edit->Properties()->SetReadOnly(true);
  Idle();
  Press(VK_UP);
  EXPECT_EQ(edit->Value().AsInt64(), 0);
  edit->Properties()->SetReadOnly(false);
  Idle();
  Press(VK_UP);
  // Value reads the text as it stands, while EditValue holds what was last posted. After a step
  // they differ, 1 against 0, until validation or ImmediatePost brings them together.
  EXPECT_EQ(edit->Value().AsInt64(), 1);
  EXPECT_EQ(edit->EditValue().AsInt64(), 0);  // not posted before validation
  edit->Properties()->SetImmediatePost(true);
  Press(VK_UP);
  EXPECT_EQ(edit->EditValue().AsInt64(), 2);
}

TEST_F(SpinEditTest, PropertiesDefaultsAssignAndStreaming) {
  auto* alone = New<TcxSpinEditProperties>(nullptr);
  // Without any data defaults the values are doubles.
  EXPECT_EQ(alone->ValueType(), vtFloat);
  EXPECT_FALSE(alone->IsValueTypeStored());
  // Assigning the type it already has still marks it as stored: the flag records that the type was
  // set, not that it differs from the default.
  alone->SetValueType(vtFloat);
  EXPECT_TRUE(alone->IsValueTypeStored());
  alone->SetIncrement(2);
  alone->SetLargeIncrement(20);
  alone->SetCircular(true);
  alone->SetCanEdit(false);
  alone->SpinButtons()->SetPosition(sbpHorzRight);
  alone->SpinButtons()->SetShowFastButtons(true);
  EXPECT_EQ(alone->Buttons()->Count(), 4);
  EXPECT_EQ(alone->GetOutOfRangeAction(), sorWrap);

  TcxSpinEdit* edit = Make(false);
  // The settings are copied: alone is freed below while the editor goes on with its own object.
  // The copied vtFloat replaces the integers that a stand-alone editor has by default.
  edit->SetProperties(alone);
  TcxSpinEditProperties* p = edit->Properties();
  EXPECT_EQ(p->ValueType(), vtFloat);
  EXPECT_DOUBLE_EQ(p->Increment(), 2);
  EXPECT_DOUBLE_EQ(p->LargeIncrement(), 20);
  EXPECT_TRUE(p->Circular());
  EXPECT_FALSE(p->CanEdit());
  EXPECT_EQ(p->SpinButtons()->Position(), sbpHorzRight);
  EXPECT_EQ(p->Buttons()->Count(), 4);
  alone->Free();

  edit->SetName("Spin");
  edit->SetValue(Variant(2.5));
  // The written form uses a point, 2.5, although the regional separator is a comma, so the text
  // does not depend on the settings in force.
  String written = ComponentToText(edit);
  EXPECT_NE(written.find("Properties.Increment = 2"), String::npos) << written;
  EXPECT_NE(written.find("Properties.ValueType = vtFloat"), String::npos) << written;
  EXPECT_NE(written.find("Properties.SpinButtons.Position = sbpHorzRight"), String::npos) << written;
  EXPECT_NE(written.find("Value = 2.5"), String::npos) << written;
  edit->SetValue(Variant(0));
  edit->Properties()->SetIncrement(1);
  written = ComponentToText(edit);
  // A zero value and an increment of 1 are defaults and are left out of the stream. The search for
  // "Value =" does not match "ValueType =", nor does "Properties.Increment" match
  // "Properties.LargeIncrement".
  EXPECT_EQ(written.find("Value ="), String::npos) << written;
  EXPECT_EQ(written.find("Properties.Increment"), String::npos) << written;
}

TEST_F(SpinEditTest, FastButtonsStepByLargeIncrement) {
  TcxSpinEdit* edit = Make();
  edit->Properties()->SpinButtons()->SetShowFastButtons(true);
  Idle();
  // The value runs on from row to row: 0, 10, 20, 10, 11. The last row shows that the plain button
  // keeps its step of 1 beside the fast ones.
  for (auto [kind, expected] : {std::pair{sskFastUp, 10}, std::pair{sskFastUp, 20}, std::pair{sskFastDown, 10},
                                std::pair{sskUp, 11}}) {
    POINT p = ButtonCentre(edit, kind);
    headless::Click(p.x, p.y);
    Idle();
    EXPECT_EQ(edit->Value().AsInt64(), expected) << "kind " << kind;
  }
}

TEST_F(SpinEditTest, TypingIsFilteredToNumbers) {
  TcxSpinEdit* edit = Make();
  int beeps = headless::BeepCount();
  TypeOver(edit, "1a2b3");
  EXPECT_EQ(edit->InnerText(), "123");
  EXPECT_EQ(headless::BeepCount(), beeps + 2);
  EXPECT_TRUE(edit->IsTypedText());
  EXPECT_EQ(edit->Value().AsInt64(), 123);
  // Integers take signs and exponent letters, not separators.
  TypeOver(edit, "-4,5e");
  // The filter judges single characters, not the whole text: the comma is dropped, yet -45e stays
  // although it is no complete number. That is left to the parser.
  EXPECT_EQ(edit->InnerText(), "-45e");

  // Doubles: both "." and "," type the regional separator.
  edit->Properties()->SetValueType(vtFloat);
  TypeOver(edit, "1.5");
  EXPECT_EQ(edit->InnerText(), "1,5");
  TypeOver(edit, "2,25");
  EXPECT_EQ(edit->InnerText(), "2,25");
  EXPECT_DOUBLE_EQ(edit->Value().AsDouble(), 2.25);
  // Both marks are translated to the separator in force, so with a point set here a typed comma
  // comes out as a point. The Russian settings are put back for the rest of the case.
  TFormatSettings dot = TFormatSettings::Russian();
  dot.DecimalSeparator = '.';
  SetFormatSettings(dot);
  TypeOver(edit, "3,5");
  EXPECT_EQ(edit->InnerText(), "3.5");
  SetFormatSettings(TFormatSettings::Russian());

  // Without CanEdit nothing is typed, but the buttons and keys still spin.
  edit->Properties()->SetValueType(vtInt);
  // CanEdit off blocks typing and Backspace but not the steps, unlike ReadOnly, which refuses the
  // steps as well.
  edit->Properties()->SetCanEdit(false);
  edit->SetValue(Variant(7));
  Idle();
  TypeOver(edit, "99");
  EXPECT_EQ(edit->InnerText(), "7");
  Press(VK_BACK);
  EXPECT_EQ(edit->InnerText(), "7");
  Press(VK_UP);
  EXPECT_EQ(edit->InnerText(), "8");
}

class TSpinGetValueHandler : public TObject {
public:
  // There are three outcomes: "boom" raises, "ten" gives a value and clears AError, and other text
  // gets an error message and leaves AError as it came in, so the refusal stands.
  void GetValue(TObject*, const String& AText, Variant& AValue, String& AErrorText, bool& AError) {
    Texts.push_back(AText);
    if (AText == "boom") throw Exception("bad boom");
    if (AText == "ten") {
      AValue = Variant(10);
      AError = false;
    } else {
      AErrorText = "not a word I know";
    }
  }
  std::vector<String> Texts;
};

TEST_F(SpinEditTest, ValidationOfBadTextAndOutOfRangeValues) {
  TcxSpinEdit* edit = Make();
  // DoValidateEdit(true) reports bad input by raising; the lambda turns that into a string, and
  // "(passed)" marks a return without an exception.
  auto validationError = [&]() -> String {
    try {
      edit->DoValidateEdit(true);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(passed)";
  };
  // Text that is no number falls back to the last good value; validation reports the core's text.
  edit->SetValue(Variant(4));
  Idle();
  // Both characters get past the typing filter, but the exponent has no digits, so the text cannot
  // be parsed.
  TypeOver(edit, "1e");
  EXPECT_EQ(edit->Value().AsInt64(), 4);
  EXPECT_EQ(validationError(), "Введено неверное значение. Нажмите Esc для отмены");

  // With ExceptionOnInvalidInput the text itself raises.
  edit->Properties()->SetExceptionOnInvalidInput(true);
  TypeOver(edit, "e");
  // Reading Value raises now: the fallback to the last good value holds while
  // ExceptionOnInvalidInput is off.
  EXPECT_THROW(edit->Value(), Exception);
  EXPECT_EQ(validationError(), "Invalid numeric value");
  edit->Properties()->SetExceptionOnInvalidInput(false);

  // Outside the bounds.
  edit->Properties()->SetMinValue(1);
  edit->Properties()->SetMaxValue(10);
  TypeOver(edit, "15");
  EXPECT_EQ(validationError(), "Значение выходит за допустимые границы");
  TypeOver(edit, "7");
  EXPECT_EQ(validationError(), "(passed)");
  EXPECT_EQ(edit->EditValue().AsInt64(), 7);

  // OnGetValue converts what the parser refuses; with it every character may be typed.
  TSpinGetValueHandler handler;
  edit->Properties()->OnGetValue = TcxSpinEditGetValueEvent(&handler, &TSpinGetValueHandler::GetValue);
  TypeOver(edit, "ten");
  EXPECT_EQ(edit->InnerText(), "ten");
  EXPECT_EQ(validationError(), "(passed)");
  EXPECT_EQ(edit->EditValue().AsInt64(), 10);
  // Validation puts the number in place of the word. The 10 also equals the maximum, which is
  // still set, so the upper bound counts as inside the range.
  EXPECT_EQ(edit->InnerText(), "10");
  edit->Properties()->SetExceptionOnInvalidInput(true);
  TypeOver(edit, "eleven");
  EXPECT_EQ(validationError(), "not a word I know");
  EXPECT_FALSE(handler.Texts.empty());
  // A handler that raises: reading the value raises its message again; validation reports it.
  TypeOver(edit, "boom");
  try {
    edit->Value();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "bad boom");
  }
  EXPECT_EQ(validationError(), "bad boom");
}

// A shared spin definition, as a repository of the program would hold one.
class TSpinTestRepositoryItem : public TcxEditRepositoryItem {
  RTL_CLASS(TSpinTestRepositoryItem, TcxEditRepositoryItem)
public:
  using TcxEditRepositoryItem::TcxEditRepositoryItem;
  // Naming the properties class is what makes the item hold spin settings; the cast of
  // item->Properties() in the next case depends on it.
  TClass GetPropertiesClass() const override { return TcxSpinEditProperties::StaticClass(); }
};
RTL_DEFINE_CLASS(TSpinTestRepositoryItem)

class TSpinGetValueLog : public TObject {
public:
  // Leaves AError untouched, which counts as not having converted the text, so the handler of the
  // repository item is asked next.
  void Own(TObject*, const String&, Variant&, String&, bool&) { Calls.push_back("own"); }
  void Item(TObject*, const String& AText, Variant& AValue, String&, bool& AError) {
    Calls.push_back("item");
    if (AText == "seven") {
      AValue = Variant(7);
      AError = false;
    }
  }
  std::vector<String> Calls;
};

TEST_F(SpinEditTest, OnGetValueOfTheEditorThenOfItsRepositoryItem) {
  TcxSpinEdit* edit = Make();
  auto* repository = New<TcxEditRepository>(Form);
  auto* item = static_cast<TSpinTestRepositoryItem*>(repository->CreateItem(TSpinTestRepositoryItem::StaticClass()));
  TSpinGetValueLog log;
  edit->Properties()->OnGetValue = TcxSpinEditGetValueEvent(&log, &TSpinGetValueLog::Own);
  static_cast<TcxSpinEditProperties*>(item->Properties())->OnGetValue =
      TcxSpinEditGetValueEvent(&log, &TSpinGetValueLog::Item);
  edit->SetRepositoryItem(item);
  Idle();
  TypeOver(edit, "seven");
  EXPECT_EQ(edit->InnerText(), "seven");
  EXPECT_TRUE(edit->DoValidateEdit(true));
  EXPECT_EQ(edit->EditValue().AsInt64(), 7);
  // At least two calls are required, not exactly two, because the handlers may be asked again on a
  // later read; what matters is that the editor's own comes before the item's.
  ASSERT_GE(log.Calls.size(), 2u);
  EXPECT_EQ(log.Calls[0], "own");
  EXPECT_EQ(log.Calls[1], "item");
  edit->SetRepositoryItem(nullptr);
}

TEST_F(SpinEditTest, EditValueChecksAndValueProperty) {
  TcxSpinEdit* edit = Make(false);
  TcxCustomSpinEditProperties* p = edit->Properties();
  struct Case {
    // For an integer editor, text holding a whole number is valid and 2.5 is not. An empty string
    // is refused while Null passes, so the two must not be treated as one.
    Variant Value;
    bool Valid;
  } cases[] = {{Variant(String("12")), true}, {Variant(2.5), false}, {Variant(String()), false},
               {Variant(String("x")), false}, {Null(), true},         {Variant(3), true}};
  for (const Case& c : cases) {
    Variant v = c.Value;
    EXPECT_EQ(p->IsEditValueValid(v, false), c.Valid) << VarToStr(c.Value);
  }
  p->SetValueType(vtFloat);
  Variant half(2.5);
  EXPECT_TRUE(p->IsEditValueValid(half, false));
  p->SetValueType(vtInt);
  // Setting Value ignores what is not a number; Null shows as 0 clamped into the bounds.
  edit->SetValue(Variant(String("abc")));
  EXPECT_EQ(edit->Value().AsInt64(), 0);
  p->SetMinValue(3);
  p->SetMaxValue(8);
  edit->SetEditValue(Null());
  EXPECT_EQ(edit->Value().AsInt64(), 3);
  edit->SetValue(Variant(5));
  EXPECT_EQ(edit->EditValue().AsInt64(), 5);
  EXPECT_TRUE(edit->IsValueStored());
  edit->SetValue(Variant(0));
  // Zero is what the stream leaves out, whatever the bounds: here 0 lies outside 3..8 and still
  // counts as not stored.
  EXPECT_FALSE(edit->IsValueStored());
}

TEST_F(SpinEditTest, ButtonGeometry) {
  // The default font on the 200x21 editor: content 17 pixels high, arrows of 3 rows, small buttons
  // 3 * 4 - 3 = 9 wide, fast ones 14, stacked ones the system's button width (16).
  struct Case {
    // The content runs from 2 to 198 across and from 2 to 19 down. Buttons fill it from the right:
    // a stacked pair starts at 198 - 16 = 182, or at 184 - 16 = 168 when a fast button of 14
    // stands outside it. The 17 rows split into 8 for up and 9 for down. The client range is what
    // the buttons leave over, cut on both sides for sbpHorzLeftRight.
    TcxSpinEditButtonsPosition Position;
    bool Fast;
    RECT Down, Up, FastDown, FastUp;
    int32_t ClientLeft, ClientRight;
  } cases[] = {
      {sbpVert, false, {182, 10, 198, 19}, {182, 2, 198, 10}, {}, {}, 2, 182},
      {sbpVert, true, {168, 10, 184, 19}, {168, 2, 184, 10}, {154, 2, 168, 19}, {184, 2, 198, 19}, 2, 154},
      {sbpHorzRight, false, {180, 2, 189, 19}, {189, 2, 198, 19}, {}, {}, 2, 180},
      {sbpHorzRight, true, {166, 2, 175, 19}, {175, 2, 184, 19}, {152, 2, 166, 19}, {184, 2, 198, 19}, 2, 152},
      {sbpHorzLeftRight, false, {2, 2, 11, 19}, {189, 2, 198, 19}, {}, {}, 11, 189},
      {sbpHorzLeftRight, true, {16, 2, 25, 19}, {175, 2, 184, 19}, {2, 2, 16, 19}, {184, 2, 198, 19}, 25, 175},
  };
  TcxSpinEdit* edit = Make(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << int(c.Position) << " fast " << c.Fast);
    edit->Properties()->SpinButtons()->SetPosition(c.Position);
    edit->Properties()->SpinButtons()->SetShowFastButtons(c.Fast);
    Idle();
    auto* vi = static_cast<TcxSpinEditViewInfo*>(edit->EditViewInfo());
    EXPECT_EQ(vi->ArrowSize, 3);
    auto same = [](const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; };
    EXPECT_TRUE(same(ButtonBounds(edit, sskDown), c.Down));
    EXPECT_TRUE(same(ButtonBounds(edit, sskUp), c.Up));
    EXPECT_TRUE(same(ButtonBounds(edit, sskFastDown), c.FastDown));
    EXPECT_TRUE(same(ButtonBounds(edit, sskFastUp), c.FastUp));
    EXPECT_EQ(vi->ClientRect.left, c.ClientLeft);
    EXPECT_EQ(vi->ClientRect.right, c.ClientRight);
    // Arrows point up and down when stacked, left and right side by side; fast buttons show two.
    SpinArrowShape up = SpinFindArrow(edit->Handle(), c.Up);
    SpinArrowShape down = SpinFindArrow(edit->Handle(), c.Down);
    ASSERT_TRUE(up.Found && down.Found);
    // Stacked arrows are 5 wide and 3 high; side by side they lie turned, 3 wide and 5 high. There
    // the row widths are not compared, and the check is that down stands left of up.
    if (c.Position == sbpVert) {
      EXPECT_LT(up.FirstRowWidth, up.LastRowWidth);
      EXPECT_GT(down.FirstRowWidth, down.LastRowWidth);
      EXPECT_EQ(up.Box.right - up.Box.left, 5);
      EXPECT_EQ(up.Box.bottom - up.Box.top, 3);
    } else {
      EXPECT_EQ(up.Box.right - up.Box.left, 3);
      EXPECT_EQ(up.Box.bottom - up.Box.top, 5);
      EXPECT_LT(down.Box.left, up.Box.left);
    }
    if (c.Fast) {
      SpinArrowShape fast = SpinFindArrow(edit->Handle(), c.FastUp);
      ASSERT_TRUE(fast.Found);
      // The two arrows of a fast button stand one behind the other, so its box measures 3 + 3 = 6
      // along the direction they point.
      if (c.Position == sbpVert)
        EXPECT_EQ(fast.Box.bottom - fast.Box.top, 6);
      else
        EXPECT_EQ(fast.Box.right - fast.Box.left, 6);
    }
  }
}

TEST_F(SpinEditTest, ThemedButtonsUseTheSpinParts) {
  winapi::SetThemeActive(true);
  TcxSpinEdit* edit = Make(false);
  edit->Style()->LookAndFeel()->SetNativeStyle(true);
  struct Case {
    TcxSpinEditButtonsPosition Position;
    int32_t DownPart, UpPart, FastDownPart, FastUpPart;
    bool Delimiter;
  } cases[] = {{sbpVert, 2, 1, 4, 3, true}, {sbpHorzRight, 4, 3, 4, 3, true}, {sbpHorzLeftRight, 4, 3, 4, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << int(c.Position));
    edit->Properties()->SpinButtons()->SetPosition(c.Position);
    edit->Properties()->SpinButtons()->SetShowFastButtons(true);
    Idle();
    auto* vi = static_cast<TcxSpinEditViewInfo*>(edit->EditViewInfo());
    ASSERT_TRUE(vi->NativeTheme);
    // The array is indexed by button kind below, so the order down, up, fast down, fast up has to
    // match the values of the kinds.
    const int32_t expected[4] = {c.DownPart, c.UpPart, c.FastDownPart, c.FastUpPart};
    for (int32_t i = 0; i < vi->ButtonCount(); ++i) {
      EXPECT_EQ(vi->Button(i)->Data.NativePart, expected[vi->ButtonKind(i)]) << "kind " << vi->ButtonKind(i);
      EXPECT_EQ(vi->Button(i)->Data.NativeState, 1);
    }
    // IsRectEmpty gives non-zero for an empty rectangle, so comparing with 0 asks whether a line
    // is there. It is absent in sbpHorzLeftRight, where up and down stand at opposite ends and
    // share no edge.
    EXPECT_EQ(IsRectEmpty(&vi->DelimiterLine) == 0, c.Delimiter);
    // Half the content height wide (a text line of 13 rows, 4 of offsets, less 1: 16, so 8), the up button
    // one pixel less beside another button.
    RECT up = ButtonBounds(edit, sskUp);
    if (c.Position == sbpVert) {
      RECT down = ButtonBounds(edit, sskDown);
      // The one row of pixels between the two buttons belongs to the delimiter line, which starts
      // where the up button ends.
      EXPECT_EQ(down.top, up.bottom + 1);
      EXPECT_EQ(vi->DelimiterLine.top, up.bottom);
    } else {
      EXPECT_EQ(up.right - up.left, 7);
    }
  }
  edit->Properties()->SpinButtons()->SetShowFastButtons(false);
  edit->Properties()->SpinButtons()->SetPosition(sbpVert);
  Idle();
  // The theme paints the face: the up button is not the editor's background.
  RECT up = ButtonBounds(edit, sskUp);
  EXPECT_NE(headless::Pixel(edit->Handle(), (up.left + up.right) / 2, up.top + 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(SpinEditTest, DisabledArrowsAreEmbossed) {
  TcxSpinEdit* edit = Make(false);
  edit->SetEnabled(false);
  Idle();
  RECT up = ButtonBounds(edit, sskUp);
  SpinArrowShape shape = SpinFindArrow(edit->Handle(), up);
  EXPECT_FALSE(shape.Found);  // no black: shadow and highlight only
  TColor shadow = ColorToRGB(clBtnShadow);
  // A TColor keeps red in its lowest byte while a headless pixel keeps it in the third, so the
  // shadow colour is put together anew before the comparison.
  const uint32_t shadowPixel = (uint32_t(GetRValue(shadow)) << 16) | (uint32_t(GetGValue(shadow)) << 8) |
                               uint32_t(GetBValue(shadow));
  // Missing black alone would also fit an arrow that was not drawn at all, so a shadow pixel is
  // asked for too.
  bool sawShadow = false;
  for (int y = up.top; y < up.bottom; ++y)
    for (int x = up.left; x < up.right; ++x)
      if ((headless::Pixel(edit->Handle(), x, y) & 0xFFFFFF) == shadowPixel) sawShadow = true;
  EXPECT_TRUE(sawShadow);
}

TEST_F(SpinEditTest, PicturesOfTheButtonLayouts) {
  std::vector<TcxSpinEdit*> edits;
  int32_t top = 10;
  // Makes six editors, one for each position with and without fast buttons, 28 pixels apart. The
  // last starts at 150 and ends at 171, above the control at 200.
  for (auto position : {sbpVert, sbpHorzRight, sbpHorzLeftRight})
    for (bool fast : {false, true}) {
      auto* edit = New<TcxSpinEdit>(Form);
      edit->SetParent(Form);
      edit->SetBoundsRect(RECT{10, top, 210, top + 21});
      edit->Properties()->SpinButtons()->SetPosition(position);
      edit->Properties()->SpinButtons()->SetShowFastButtons(fast);
      edit->SetValue(Variant(top));
      top += 28;
    }
  Idle();
  const String dir = ArtifactDir();
  // The check covers the saving alone; the picture is not compared with a stored one.
  EXPECT_TRUE(headless::SavePng(Form->Handle(), (String(dir) + "/spin_edit_layouts.png").c_str()));
}

TEST_F(SpinEditTest, RegistersTheKindOnce) {
  units_test::StartCaseUnits({&cxSpinEditUnit});  // started already: starting again registers nothing
  TcxRegisteredClasses* kinds = GetRegisteredEditProperties();
  int32_t index = kinds->IndexOfClass(TcxSpinEditProperties::StaticClass());
  ASSERT_GE(index, 0);
  EXPECT_EQ(kinds->Descriptions(index), "SpinEdit|Represents a spin editor");
  int32_t count = 0;
  // IndexOfClass gives a single index, so a second registration would go unnoticed there; counting
  // by description finds it.
  for (int32_t i = 0; i < kinds->Count(); ++i) count += kinds->Descriptions(i) == "SpinEdit|Represents a spin editor";
  EXPECT_EQ(count, 1);
}

}  // namespace
